// Images drawn in a state (normal, disabled, mono) and grey text: text, bitmaps, icons and the
// caller's drawing, through a monochrome mask for the disabled and mono states.
#include <cstring>
#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

// The characters of a DST_TEXT: none without a text, and never past its end, whatever the
// count says.
int TextCount(const char* text, WPARAM wData) {
  // A null text counts as zero characters, so both drawing and measuring can pass an empty string
  // in its place.
  if (!text) return 0;
  // A count of zero means the whole string. Otherwise the count is only an upper limit: 10 for
  // "abc" gives 3, and 2 gives 2.
  return wData ? int(strnlen(text, size_t(wData))) : int(std::strlen(text));
}

COLORREF BrushColour(HBRUSH brush, COLORREF fallback) {
  LOGBRUSH log{};
  // A hatched or pattern brush has no single colour to give, so it yields the fallback just as a
  // null brush does.
  if (brush && GetObjectA(brush, sizeof(log), &log) == sizeof(log) && log.lbStyle == BS_SOLID) return log.lbColor;
  return fallback;
}

// Draws the image into a white picture in black: the mask of what it covers.
HBITMAP Mask(HDC dc, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int cx, int cy, UINT type) {
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
  if (!memory || !mask) {
    if (memory) DeleteDC(memory);
    if (mask) DeleteObject(mask);
    return nullptr;
  }
  // The new bitmap's bits are undefined until the white fill below, which has to come before any
  // drawing.
  HGDIOBJ old = SelectObject(memory, mask);
  PatBlt(memory, 0, 0, cx, cy, WHITENESS);
  SetTextColor(memory, RGB(0, 0, 0));
  SetBkMode(memory, TRANSPARENT);
  // The memory DC starts with its own default font. Taking the caller's keeps the drawn text in
  // step with the size Extent measured on that DC.
  HGDIOBJ font = SelectObject(memory, GetCurrentObject(dc, OBJ_FONT));
  RECT box{0, 0, cx, cy};
  switch (type) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
      const char* text = reinterpret_cast<const char*>(data);
      int count = TextCount(text, wData);
      DrawTextA(memory, text ? text : "", count, &box,
                DT_SINGLELINE | DT_LEFT | DT_TOP | (type == DST_TEXT ? DT_NOPREFIX : 0));
      break;
    }
    case DST_BITMAP: {
      // Pixels that are not the background's white become ink.
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ previous = SelectObject(source, reinterpret_cast<HBITMAP>(data));
      // A blit from colour to monochrome turns pixels equal to the source's background colour to 1
      // and the rest to 0, so this must be set before the copy.
      SetBkColor(source, RGB(255, 255, 255));
      BitBlt(memory, 0, 0, cx, cy, source, 0, 0, SRCCOPY);
      SelectObject(source, previous);
      DeleteDC(source);
      break;
    }
    case DST_ICON: DrawIconEx(memory, 0, 0, reinterpret_cast<HICON>(data), cx, cy, 0, nullptr, DI_NORMAL); break;
    default:
      if (proc) proc(memory, data, wData, cx, cy);
      break;
  }
  SelectObject(memory, font);
  // The mask must leave this DC before PaintMask can select it into another one. The caller then
  // owns it and deletes it.
  SelectObject(memory, old);
  DeleteDC(memory);
  return mask;
}

// Paints the black pixels of the mask in one colour at (x, y).
void PaintMask(HDC dc, HBITMAP mask, int x, int y, int cx, int cy, COLORREF colour) {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, mask);
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ previous = SelectObject(dc, brush);
  // A monochrome source takes the target's colours: 0 bits become its text colour, 1 bits its
  // background. Black and white make them all zeros or all ones, which the raster operation below
  // relies on to choose between brush and target.
  COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), bk = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, x, y, cx, cy, memory, 0, 0, 0x00B8074A);  // where the mask is black, the brush
  SetTextColor(dc, text);
  SetBkColor(dc, bk);
  SelectObject(dc, previous);
  DeleteObject(brush);
  SelectObject(memory, old);
  DeleteDC(memory);
}

// Caller-drawn images have no size that can be measured here and come back as 0 by 0.
SIZE Extent(HDC dc, LPARAM data, WPARAM wData, UINT type) {
  SIZE size{0, 0};
  if (type == DST_TEXT || type == DST_PREFIXTEXT) {
    const char* text = reinterpret_cast<const char*>(data);
    GetTextExtentPoint32A(dc, text ? text : "", TextCount(text, wData), &size);
  } else if (type == DST_BITMAP) {
    BITMAP b{};
    if (GetObjectA(reinterpret_cast<HBITMAP>(data), sizeof(b), &b)) size = SIZE{b.bmWidth, b.bmHeight};
  } else if (type == DST_ICON) {
    size = SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  }
  return size;
}

}  // namespace

WINBASEAPI BOOL WINAPI DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int x, int y,
                                  int cx, int cy, UINT flags) {
  // The low four bits are the type and the next eight the state: DST_TEXT | DSS_MONO is 0x0081,
  // giving type 1 and state 0x80.
  UINT type = flags & 0x000F;
  if (!dc || type > DST_BITMAP || (type == DST_COMPLEX && !proc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only a zero side is filled in: a 32 by 32 bitmap with cx 0 and cy 20 is drawn 32 by 20, cut
  // off and not scaled.
  if (cx == 0 || cy == 0) {
    SIZE size = Extent(dc, data, wData, type);
    if (cx == 0) cx = size.cx;
    if (cy == 0) cy = size.cy;
  }
  if (cx <= 0 || cy <= 0) return TRUE;
  UINT state = flags & 0x0FF0;
  // Text has no branch in here. It falls through to the mask and is painted in the DC's text
  // colour.
  if (state == DSS_NORMAL || state == DSS_UNION) {
    if (type == DST_BITMAP) {
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(source, reinterpret_cast<HBITMAP>(data));
      BOOL done = BitBlt(dc, x, y, cx, cy, source, 0, 0, SRCCOPY);
      SelectObject(source, old);
      DeleteDC(source);
      return done;
    }
    if (type == DST_ICON) return DrawIconEx(dc, x, y, reinterpret_cast<HICON>(data), cx, cy, 0, nullptr, DI_NORMAL);
    if (type == DST_COMPLEX) {
      POINT origin;
      // Moving the origin lets the procedure draw from (0, 0), just as it does into the mask.
      OffsetViewportOrgEx(dc, x, y, &origin);
      BOOL done = proc(dc, data, wData, cx, cy);
      SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
      return done;
    }
  }
  HBITMAP mask = Mask(dc, proc, data, wData, cx, cy, type);
  if (!mask) return FALSE;
  if (state & DSS_DISABLED) {
    // The highlight goes first, one pixel down and right, so that the shadow covers it where they
    // overlap. With x 10 and y 20, mask pixel (3, 4) is highlighted at (14, 25) and shadowed at
    // (13, 24).
    PaintMask(dc, mask, x + 1, y + 1, cx, cy, GetSysColor(COLOR_BTNHIGHLIGHT));
    PaintMask(dc, mask, x, y, cx, cy, GetSysColor(COLOR_BTNSHADOW));
  } else {
    COLORREF colour = state & DSS_MONO ? BrushColour(brush, GetTextColor(dc)) : GetTextColor(dc);
    PaintMask(dc, mask, x, y, cx, cy, colour);
  }
  DeleteObject(mask);
  return TRUE;
}

namespace {

// Carries the caller's procedure and count through DrawStateA's single wData. It lives on
// GrayStringA's stack, which suffices because the drawing ends before DrawStateA returns.
struct GrayCall {
  GRAYSTRINGPROC proc;
  int count;
};

BOOL CALLBACK GrayThrough(HDC dc, LPARAM data, WPARAM wData, int, int) {
  auto* call = reinterpret_cast<const GrayCall*>(wData);
  return call->proc(dc, data, call->count);
}

}  // namespace

WINBASEAPI BOOL WINAPI GrayStringA(HDC dc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int count, int x, int y,
                                   int cx, int cy) {
  if (!dc || (!proc && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Settling the colour here makes a missing or patterned brush give the system's grey. DrawStateA
  // alone would fall back to the DC's text colour.
  COLORREF colour = BrushColour(brush, GetSysColor(COLOR_GRAYTEXT));
  HBRUSH solid = CreateSolidBrush(colour);
  BOOL done;
  if (proc) {
    GrayCall call{proc, count};
    if (cx == 0 || cy == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      DeleteObject(solid);
      return FALSE;
    }
    done =
        DrawStateA(dc, solid, GrayThrough, data, reinterpret_cast<WPARAM>(&call), x, y, cx, cy, DST_COMPLEX | DSS_MONO);
  } else {
    // A count of zero or less is passed as 0, which TextCount takes as the whole string.
    done = DrawStateA(dc, solid, nullptr, data, WPARAM(count > 0 ? count : 0), x, y, cx, cy, DST_TEXT | DSS_MONO);
  }
  DeleteObject(solid);
  return done;
}
