// Input masks (pictures): which characters may be typed where in a field, with fixed
// characters filled in, choices, optional and repeated parts. A picture compiles into a small
// tree in a scratch area and checks a typed text character by character: the text fits, is a
// valid beginning, or is wrong. Letter and digit classes and case changes follow the engine's
// language driver of the field's table.
#pragma once
#include "coresvc/coresvcapi.h"
#include "win32/types.h"
#include "zqe/zqe.h"

// Results.
#define PIX_FITS 0
#define PIX_NO_FIT (-1)      // the text does not fit (or a picture with a syntax error)
#define PIX_BEGINNING (-2)   // a valid beginning
#define PIX_NO_MEMORY (-3)   // no scratch area to be had, or a picture too large for it
#define PIX_NO_DRIVER (-4)   // no language driver
#define PIX_INCOMPLETE (-5)  // the final text is incomplete
#define PIX_SYNTAX_ERROR 1   // pixCheckPicture: the picture does not compile

// Conversion flags of pixMatchPicture: bits 0 and 3, or bits 1 and 2, set: the text is
// converted through the driver first (bit 0 clear: from the driver's character set to ANSI;
// set: from ANSI to the driver's) and the output back.
#define PIX_TEXT_LIMIT 255     // characters of a text, and of every part built while matching
#define PIX_SCRATCH_SIZE 8192  // bytes for a compiled picture (13 a node, 8 a list cell)

// The built-in pictures, each a zero-terminated picture other modules read.
SRVAPI const char* _numberpix;
SRVAPI const char* _intpix;
SRVAPI const char* _unsignedpix;
SRVAPI const char* _dBaseIntPix;
SRVAPI const char* _typepix;
SRVAPI const char* _arangepix;

// Builds the number picture from the user's decimal point and thousands separator.
SRVAPI void pixInit(void);
// WM_WININICHANGE with lParam null or "[intl]" rebuilds the number picture.
SRVAPI void pixMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
SRVAPI int pixCheckPicture(hZqeLd driver, const char* picture);
// output has room for PIX_TEXT_LIMIT + 1 bytes.
SRVAPI int pixMatchPicture(hZqeLd driver, const char* picture, char* output, const char* text, DWORD flags,
                           BOOL complete);
