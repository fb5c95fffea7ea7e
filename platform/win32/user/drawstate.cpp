// Items drawn in a state (normal, disabled, mono, union) and grey text: the item is drawn in
// black on white into a monochrome mask of its size, and the mask's black pixels are then
// painted in the state's colours.
#include <cstring>

#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/gditext.h"
#include "win32/user.h"

namespace {

// Draws the item into a white monochrome bitmap in black; false when the item would not draw.
bool DrawItemMask(HDC mem, UINT type, DRAWSTATEPROC output, LPARAM lData, WPARAM wData, int cx, int cy, UINT flags) {
  RECT all{0, 0, cx, cy};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(mem, RGB(0, 0, 0));
  SetBkMode(mem, TRANSPARENT);
  switch (type) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
      const char* text = reinterpret_cast<const char*>(lData);
      if (!text) return false;
      int length = wData ? int(wData) : int(std::strlen(text));
      if (output) return output(mem, lData, wData, cx, cy) != FALSE;
      UINT format = DT_SINGLELINE | DT_LEFT | DT_TOP | (type == DST_TEXT ? DT_NOPREFIX : 0);
      if (flags & DSS_HIDEPREFIX) format |= DT_HIDEPREFIX;
      if (flags & DSS_PREFIXONLY) format |= DT_PREFIXONLY;
      if (flags & DSS_RIGHT) format = (format & ~UINT(DT_LEFT)) | DT_RIGHT;
      DrawTextA(mem, text, length, &all, format);
      return true;
    }
    case DST_ICON: return DrawIconEx(mem, 0, 0, reinterpret_cast<HICON>(lData), cx, cy, 0, nullptr, DI_NORMAL) != FALSE;
    case DST_BITMAP: {
      HDC src = CreateCompatibleDC(mem);
      HGDIOBJ old = SelectObject(src, reinterpret_cast<HBITMAP>(lData));
      BitBlt(mem, 0, 0, cx, cy, src, 0, 0, SRCCOPY);
      SelectObject(src, old);
      DeleteDC(src);
      return true;
    }
    case DST_COMPLEX: return output && output(mem, lData, wData, cx, cy) != FALSE;
    default: return false;
  }
}

// Paints the mask's black pixels at (x, y) with the brush.
void PaintMask(HDC dc, HDC mask, int x, int y, int cx, int cy, HBRUSH brush) {
  HGDIOBJ old = SelectObject(dc, brush);
  COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
  // Where the mask is black the brush, where it is white the destination: (mask AND dest) OR
  // (NOT mask AND brush) is the ternary operation 0xB8074A.
  BitBlt(dc, x, y, cx, cy, mask, 0, 0, 0x00B8074A);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  SelectObject(dc, old);
}

}  // namespace

extern "C" {

WINBASEAPI BOOL WINAPI DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC output, LPARAM lData, WPARAM wData, int x, int y,
                                  int cx, int cy, UINT flags) {
  UINT type = flags & 0x000F;
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if ((cx == 0 || cy == 0) && (type == DST_TEXT || type == DST_PREFIXTEXT) && lData) {
    SIZE size{};
    const char* text = reinterpret_cast<const char*>(lData);
    GetTextExtentPoint32A(dc, text, wData ? int(wData) : int(std::strlen(text)), &size);
    if (!cx) cx = size.cx;
    if (!cy) cy = size.cy;
  } else if ((cx == 0 || cy == 0) && type == DST_BITMAP && lData) {
    BITMAP bm{};
    GetObjectA(reinterpret_cast<HBITMAP>(lData), sizeof bm, &bm);
    if (!cx) cx = bm.bmWidth;
    if (!cy) cy = bm.bmHeight;
  } else if ((cx == 0 || cy == 0) && type == DST_ICON) {
    if (!cx) cx = GetSystemMetrics(SM_CXICON);
    if (!cy) cy = GetSystemMetrics(SM_CYICON);
  }
  if (cx <= 0 || cy <= 0) return FALSE;
  UINT state = flags & 0x0FF0 & ~UINT(DSS_HIDEPREFIX | DSS_PREFIXONLY);
  if (state == DSS_NORMAL && type != DST_BITMAP && type != DST_ICON && output == nullptr && type != DST_COMPLEX) {
    // Plain text draws straight in the context's own colours and font.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
    HGDIOBJ oldBitmap = SelectObject(mem, mask);
    HGDIOBJ oldFont = SelectObject(mem, GetCurrentObject(dc, OBJ_FONT));
    bool drawn = DrawItemMask(mem, type, output, lData, wData, cx, cy, flags);
    SelectObject(mem, oldFont);
    if (drawn) {
      HBRUSH ink = CreateSolidBrush(GetTextColor(dc));
      PaintMask(dc, mem, x, y, cx, cy, ink);
      DeleteObject(ink);
    }
    SelectObject(mem, oldBitmap);
    DeleteObject(mask);
    DeleteDC(mem);
    return drawn;
  }
  if (state == DSS_NORMAL && (type == DST_BITMAP || type == DST_ICON || type == DST_COMPLEX)) {
    if (type == DST_ICON) return DrawIconEx(dc, x, y, reinterpret_cast<HICON>(lData), cx, cy, 0, nullptr, DI_NORMAL);
    if (type == DST_COMPLEX) {
      POINT origin;
      SetViewportOrgEx(dc, x, y, &origin);
      BOOL r = output ? output(dc, lData, wData, cx, cy) : FALSE;
      SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
      return r;
    }
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, reinterpret_cast<HBITMAP>(lData));
    BitBlt(dc, x, y, cx, cy, src, 0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
    return TRUE;
  }
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
  HGDIOBJ oldBitmap = SelectObject(mem, mask);
  HGDIOBJ oldFont = SelectObject(mem, GetCurrentObject(dc, OBJ_FONT));
  bool drawn = DrawItemMask(mem, type, output, lData, wData, cx, cy, flags);
  SelectObject(mem, oldFont);
  if (drawn) {
    if (state & DSS_DISABLED) {
      // Embossed: the highlight one pixel down and right, the shadow in place.
      PaintMask(dc, mem, x + 1, y + 1, cx, cy, GetSysColorBrush(COLOR_3DHILIGHT));
      PaintMask(dc, mem, x, y, cx, cy, GetSysColorBrush(COLOR_3DSHADOW));
    } else if (state & DSS_UNION) {
      // Dithered with the highlight colour: every other pixel of the item.
      static const WORD kChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
      HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
      HBRUSH dither = CreatePatternBrush(pattern);
      COLORREF text = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
      COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
      PaintMask(dc, mem, x, y, cx, cy, dither);
      SetTextColor(dc, text);
      SetBkColor(dc, back);
      DeleteObject(dither);
      DeleteObject(pattern);
    } else {
      // Mono (and any other state): the item in the brush's colour, the text colour without one.
      HBRUSH ink = brush ? brush : CreateSolidBrush(GetTextColor(dc));
      PaintMask(dc, mem, x, y, cx, cy, ink);
      if (!brush) DeleteObject(ink);
    }
  }
  SelectObject(mem, oldBitmap);
  DeleteObject(mask);
  DeleteDC(mem);
  return drawn;
}

WINBASEAPI BOOL WINAPI GrayStringA(HDC dc, HBRUSH brush, GRAYSTRINGPROC output, LPARAM lData, int count, int x, int y,
                                   int cx, int cy) {
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const char* text = reinterpret_cast<const char*>(lData);
  if (!output && !text) return FALSE;
  if (!output && count == 0) count = int(std::strlen(text));
  if ((cx == 0 || cy == 0) && !output) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text, count, &size);
    if (!cx) cx = size.cx;
    if (!cy) cy = size.cy;
  }
  if (cx <= 0 || cy <= 0) return FALSE;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
  HGDIOBJ oldBitmap = SelectObject(mem, mask);
  HGDIOBJ oldFont = SelectObject(mem, GetCurrentObject(dc, OBJ_FONT));
  RECT all{0, 0, cx, cy};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(mem, RGB(0, 0, 0));
  SetBkMode(mem, TRANSPARENT);
  BOOL drawn = output ? output(mem, lData, count) : TextOutA(mem, 0, 0, text, count);
  SelectObject(mem, oldFont);
  if (drawn) {
    // Grey text: the system's grey text colour, or the brush when the caller gives one.
    HBRUSH ink = brush ? brush : GetSysColorBrush(COLOR_GRAYTEXT);
    PaintMask(dc, mem, x, y, cx, cy, ink);
  }
  SelectObject(mem, oldBitmap);
  DeleteObject(mask);
  DeleteDC(mem);
  return drawn;
}

}  // extern "C"
