// Hyperlinks in texts: the address tests, the link colour, opening a link and the browser
// registered for a kind of link.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

SRVAPI LONG isValidURL(LPCSTR text);
SRVAPI LONG isValidEmailAddress(LPCSTR text);
// 0 for every text while the desktop setting "DisableHyperlinks" is "True".
SRVAPI LONG IsHyperlink(LPCSTR text);
SRVAPI COLORREF GetHyperlinkColor(void);
// Opens the link: through the desktop without a browser command, else by starting the command
// with the link as one argument of its own (a command's "%1" and what follows are dropped).
// With force a text that is no hyperlink is handed on too, but a text of no address kind (a
// path, a file: link) only after the user confirms. Texts longer than the work buffers are
// refused. Nonzero when the link was handed on.
SRVAPI LONG StartBrowser(LPCSTR link, LPCSTR browser, LONG force);
SRVAPI void GetDefaultBrowser(LPCSTR link, LPSTR command, int size);
