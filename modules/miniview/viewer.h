// The viewer's window, as the module entry makes and brings it forward.
#pragma once
#include "miniview/miniview.h"

// Makes the viewer as an MDI child of the desktop (window: the desktop or its MDI client);
// answers the viewer or null.
HWND CreateViewer(HWND window, const ViewerReference* reference);
// The desktop's View|Project Viewer: brings the viewer forward, or makes it.
void OpenViewer(HWND window);
