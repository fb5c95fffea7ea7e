// Dialog routines every dialog of the system uses: text updates, exact searches in lists,
// showing items, telling controls apart, and the list box whose horizontal extent follows its
// widest item.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"

// Sets a dialog item's text only when it differs; 1 when it changed it.
SRVAPI int UpdateText(HWND dialog, int id, LPCSTR text);
SRVAPI int SetTextIDS(HWND dialog, HINSTANCE module, int id, int stringId);
// A warning box (caption "Warning") with the text, or the resource string of the id.
SRVAPI int DLGwarnUser(HWND owner, HINSTANCE module, UINT stringId, LPCSTR text);
// kind 0 a list box, 1 a combo box: the index of the exact text (case ignored) or -1; other
// kinds answer 0.
SRVAPI int DLGfindStringExact(HWND control, LPCSTR text, int kind);
// The previous visibility, or -1 when the item does not exist.
SRVAPI int ShowDlgItem(HWND dialog, int id, int show);
// 1 combo box, 2 static text, 5 anything else.
SRVAPI int DLGgetControlClass(HWND window);
SRVAPI int DLGmeasureList(HWND window, MEASUREITEMSTRUCT* item);
// A masked copy of a two-row icon strip of the resource library: the upper row (pure blue
// shows through) over the colour, the lower row (magenta shows through) over the highlight
// colour. The caller owns the bitmap; the size, when asked, is the width and half the height.
SRVAPI HBITMAP DLGcreateBitmapMask(HWND window, COLORREF colour, UINT bitmapId, SIZE* size);
// Draws an owner-drawn arrow button whose caption is one of "<", "^", ">", "V" and "D";
// 0, or 33026 for another caption or an image that cannot be drawn.
SRVAPI int DLGdrawButton(const DRAWITEMSTRUCT* item);
// Draws an item of a drive or alias list: its text after the device kind's icon (kind 0: none).
SRVAPI void DLGdrawDeviceIcon(const DRAWITEMSTRUCT* item, LPCSTR text, LONG kind);

// The extent-tracking list box: init and reset answer 0 or 33025 (out of memory).
SRVAPI int DLGinitHLB(HWND list);
SRVAPI int DLGresetHLB(HWND list);
SRVAPI LRESULT DLGaddStringHLB(HWND list, LPCSTR text);
SRVAPI LRESULT DLGinsertStringHLB(HWND list, int index, LPCSTR text);
// Appends a tab and the icon's character to `text` (room for two more) and inserts it.
SRVAPI LRESULT DLGinsertIconStringHLB(HWND list, int index, LPSTR text, int icon);
SRVAPI LRESULT DLGdeleteStringHLB(HWND list, int index);
SRVAPI void DLGdestroyHLB(HWND list);
