// What the framework's sources share among themselves.
#pragma once
class CWnd;

// The window object whose creation runs on this thread: the framework's window procedure
// attaches it to the first window that it meets without an object.
CWnd*& VrCreatingWindow();
