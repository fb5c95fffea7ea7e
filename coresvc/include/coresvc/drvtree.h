// The drive tree control of the file dialogs (class CORESVCDrvTreeClass32): its messages and
// the notifications it sends its parent with the chosen folder relative to its root.
#pragma once
#include <windows.h>

#define DTM_SETROOT (WM_USER + 27)  // lParam: root text, or a code below 0x10000 for none
#define DTM_SETPATH (WM_USER + 28)  // lParam: a path to show and select
#define DTN_SELCHANGED (WM_USER + 29)
#define DTN_OPENED (WM_USER + 30)
// lParam: a buffer of 260 characters for the selection's path relative to the root; answers
// 1 when there is a selection.
#define DTM_GETSELECTED (WM_USER + 31)
