// The bitmap push-button class "RunBtnII32" and its two messages of its own.
// A window of the class made with style bit 0x100 reads its description from its creation
// data as a dialog template gives it: the data follows its 16-bit size word, and it is read
// only when that word covers all 28 bytes.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

#define RBM_GETATTR (WM_USER + 5)
#define RBM_SETATTR (WM_USER + 6)

SRVAPI BOOL BtnCCCGrayStringProc(HDC dc, LPARAM data, int count);
