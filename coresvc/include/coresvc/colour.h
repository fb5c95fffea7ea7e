// The names of the Windows system colours and the colour dialog.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

// The name of system colour 1 to 24 ("clDesktop" ...), the empty string for any other index.
SRVAPI LPCSTR GetSysColorString(int index);
// Runs the modal colour dialog on the colour value (a system colour has bit 31 set and its
// index in the low bits); 1 and the chosen value stored on OK, 0 and the value untouched else.
SRVAPI BOOL DLGrgbDialog(HWND owner, DWORD* colour);

// The Custom page's arithmetic, by model (117 red, green, blue; 118 hue, saturation, value;
// 119 cyan, magenta, yellow): the three components of a colour, the colour of three
// components, and a component after a scroll-bar code (with the thumb's position).
SRVCPPAPI void ColourToComponents(LONG model, COLORREF colour, int components[3]);
SRVCPPAPI COLORREF ComponentsToColour(LONG model, const int components[3]);
SRVCPPAPI int ScrollComponent(LONG model, int component, int code, int value, int thumb);
