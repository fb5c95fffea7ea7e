// Drawing primitives of forms, reports and the system's controls: the colour convention
// (0x80000000 | index is a system colour, resolved when drawn; bit 30 of a fill colour marks a
// transparent fill), frame lines (FrameRec) and fill patterns (the pattern byte), boxes with
// fifteen frame styles, 3-D edges, ellipses, polygons, arcs, brushes and pens; the caret
// helpers; the scroll-bar parts; buttons, check glyphs, outline rectangles and off-screen
// drawing records. Every GDI object a primitive makes is deleted before it returns.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

#pragma pack(push, 1)
struct FrameRec {
  BYTE style;    // FRAME_* below
  DWORD colour;  // colour value of the line
  SHORT width;   // device units; 0 or less draws one pixel
};
#pragma pack(pop)
static_assert(sizeof(FrameRec) == 7, "FrameRec layout");

// Frame styles: 0 to 4 the Windows pen styles, then these.
#define FRAME_NONE 5
#define FRAME_DOUBLE 6
#define FRAME_THICK_THIN 7
#define FRAME_THIN_THICK 8
#define FRAME_SHADOW 9
#define FRAME_SUNKEN 10
#define FRAME_RAISED 11
#define FRAME_FIELD 12
#define FRAME_ETCHED 13
#define FRAME_FIELD_LIGHT 14

// Pattern byte: bits 0-1 the kind, bits 2-7 the index.
#define PATTERN_SOLID 0
#define PATTERN_HATCH 1
#define PATTERN_BITMAP 2
#define PATTERN_BYTE(kind, index) BYTE(((index) << 2) | (kind))

#define COLOUR_SYSTEM(index) (0x80000000u | (index))
#define COLOUR_TRANSPARENT 0x40000000u

// Colours, brushes and pens.
SRVAPI COLORREF UIresolveColour(DWORD colour);
SRVAPI HBRUSH UIgetBrush(DWORD fill, DWORD pattern, BYTE patternByte);
SRVAPI HBRUSH UIsolidBrush(DWORD colour);
SRVAPI HPEN UIframePen(FrameRec frame);
SRVAPI void UIcolorChange(void);

// Boxes and shapes.
SRVAPI int DrawBox(HDC dc, RECT* rect, DWORD fill, DWORD pattern, BYTE patternByte, FrameRec frame);
SRVAPI int UIinnerBox(RECT* rect, int style, int xWidth, int yWidth);
SRVAPI void UIdraw3dFrame(HDC dc, int style, RECT* rect, int width);
SRVAPI int DrawEllipse(HDC dc, const RECT* rect, DWORD fill, DWORD pattern, BYTE patternByte, FrameRec frame);
SRVAPI int DrawPolygon(HDC dc, DWORD fill, DWORD pattern, BYTE patternByte, FrameRec frame, const POINT* points,
                       int count, int fillMode);
SRVAPI int DrawEllLine(HDC dc, int x0, int y0, int x1, int y1, FrameRec frame);
SRVAPI int DrawPolyLine(HDC dc, const POINT* points, int count, FrameRec frame);
SRVAPI void UIropFrameRect(HDC dc, const RECT* rect, DWORD rop);
SRVAPI RECT* UInormalizeRect(RECT* rect);
SRVAPI BOOL UIblitButtonBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, int sourceX, int sourceY,
                               DWORD rop);

// The caret, shared by every editing window through the application record's hide count.
SRVAPI BOOL UIhideCaret(HWND window);
SRVAPI BOOL UIshowCaret(HWND window);
SRVAPI void UIchangeCaretUse(HWND window, int hide);
SRVAPI void UIcreateCaret(HWND window, int width, int height);
SRVAPI BOOL UIdestroyCaret(void);

// Scroll-bar parts drawn inside a window.
struct ScrollBarDraw {
  DWORD style;  // 0x4000 a vertical bar
  LONG boxStart;
  DWORD options;  // 0x8 a size grip in the size box
  LONG hasBox;
  LONG boxLength;
  // Drawing fields (SCRLdrawInit fills them, SCRLdrawDestroy clears them).
  HBRUSH trackBrush;
  HBRUSH faceBrush;
  HBRUSH shadowBrush;
  HBRUSH highlightBrush;
  LONG_PTR spare1[3];
  UINT firstArrow;
  UINT secondArrow;
  LONG_PTR spare2[3];
};
#define SCRL_VERTICAL 0x4000
SRVAPI int SCRLdrawInit(HWND ignored, ScrollBarDraw* bar);
SRVAPI int SCRLdrawDestroy(HWND ignored, ScrollBarDraw* bar);
SRVAPI BOOL SCRLdrawArrow(HDC dc, ScrollBarDraw* bar, RECT* rect, UINT flags);
SRVAPI void SCRLdrawThumb(HDC dc, ScrollBarDraw* bar, const RECT* track, const RECT* thumb);
SRVAPI void SCRLdrawPage(HDC dc, const RECT* track, const RECT* thumb, int vertical, int part);

// Buttons, glyphs, outlines and off-screen drawing.
struct BitmapDC {
  HDC hdc;
  HBITMAP oldBitmap;
  HBITMAP bitmap;
  LONG width;
  LONG height;
};
#define BUTTON_CHECKED 0x01
#define BUTTON_DISABLED 0x02
#define BUTTON_PUSHED 0x10
#define BUTTON_3D 0x20
#define BUTTON_FRAMED 0x40
#define UIBUTTON_PUSHED 0x01
#define UIBUTTON_DISABLED 0x02
#define UIBUTTON_NOFRAME 0x04
#define UIBUTTON_BITMAP 0x08
SRVAPI int UIdrawBitmapCenter(HDC dc, const RECT* rect, DWORD key, UINT cells, UINT cell);
SRVAPI int DrawButton(HDC dc, BOOL scaled, RECT* rect, int width, int height, int kind, int look, UINT state);
SRVAPI int UIdrawButton(HDC dc, const RECT* rect, LPCSTR label, UINT flags);
SRVAPI int UIxorRect(HDC dc, const RECT* rect);
SRVAPI int UIredrawRect(HDC dc, const RECT* oldRect, const RECT* newRect);
SRVAPI int UIpaintRect(HDC dc, const RECT* rect, DWORD colour);
SRVAPI int UIcreateBitmapDC(HDC reference, BitmapDC* record, int width, int height);
SRVAPI int UIdeleteBitmapDC(BitmapDC* record);
SRVAPI int UIdrawBitmap(HDC destination, HDC source, const RECT* rect);
// Lets the user drag the window with the left mouse button, its picture (solid) or its outline
// following the mouse; point: the mouse position on entry (screen), the window's new upper-left
// corner on return (within the screen). The window itself is not moved.
SRVAPI int UIpinTrackMouse(HWND window, POINT* point, BOOL solid);
// Frees the check glyphs (the library's drawing services shut down).
SRVAPI void UIfreeCheckGlyphs(void);
