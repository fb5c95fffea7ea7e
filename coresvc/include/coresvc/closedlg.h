// Questions around documents: whether a directory change may close every desktop window, and
// one line of text asked of the user.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"

// Nonzero when the working (working != 0) or private directory may change: nothing would be
// lost, the warning is off, or the user agreed.
SRVAPI LONG CanCloseAll(HWND window, LONG working);
// 1 with the typed text (at most `maximum` characters) in `text`, which has room for
// maximum + 1; 0 on Cancel, the text unchanged.
SRVAPI LONG GetUserString(HWND owner, LPCSTR title, LPCSTR prompt, LPSTR text, DWORD maximum);
// Asks whether a changed (or new) document is saved: IDYES, IDNO, or IDCANCEL (do not close).
// Null message and question take the standard texts; Help sends the context to the desktop.
SRVAPI LONG QuerySaveDialogWithHelp(HWND document, LONG changed, LPCSTR message, LPCSTR question, LONG helpContext);
