// Printer rules: solid rectangles, lines and boxes drawn by the printer itself through the
// DRAWPATTERNRECT escape, one escape for each rule.
#include <cstring>
#include "coresvc/printing.h"

namespace {

// The 24-byte rule block: position, size, style 0, pattern 0, and the lines word.
void SendRule(HDC dc, LONG x, LONG y, LONG width, LONG height, LONG lines) {
  BYTE block[24] = {};
  LONG head[4] = {x, y, width, height};
  std::memcpy(block, head, sizeof head);
  std::memcpy(block + 20, &lines, 4);
  Escape(dc, DRAWPATTERNRECT, sizeof block, reinterpret_cast<LPCSTR>(block), nullptr);
}

LONG Limit(LONG value, LONG most) { return value < 0 ? 0 : (value > most ? most : value); }

}  // namespace

SRVAPI int prnQueryPCL(HDC dc) {
  int escape = DRAWPATTERNRECT;
  return Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr) > 0 ? 1 : 0;
}

SRVAPI int prnFillRect(HDC dc, const LONG* rect) {
  if (rect == nullptr || rect[0] == rect[2] || rect[1] == rect[3]) return 0;
  SendRule(dc, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], 0);
  return 0;
}

// Ends given in either order make the same rule, from the smaller coordinate.
SRVAPI int prnDrawLine(HDC dc, LONG x1, LONG y1, LONG x2, LONG y2, LONG thickness) {
  if (thickness == 0 || (x1 != x2 && y1 != y2) || (x1 == x2 && y1 == y2)) return 0;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  LONG width = x2 - x1, height = y2 - y1;
  if (x1 == x2) {
    width += thickness;
  } else {
    height += thickness;
  }
  SendRule(dc, x1, y1, width, height, 100);
  return 0;
}

SRVAPI int prnDrawBox(HDC dc, const LONG* box, LONG w) {
  if (box == nullptr) return 0;
  RECT clip;
  if (GetClipBox(dc, &clip) == COMPLEXREGION) return 1;
  LONG top = Limit(box[1] + w - clip.top, w);
  LONG left = Limit(box[0] + w - clip.left, w);
  LONG bottom = Limit(clip.bottom - (box[3] + w), w);
  LONG right = Limit(clip.right - (box[2] + w), w);
  LONG x0 = box[0] > clip.left ? box[0] : clip.left, y0 = box[1] > clip.top ? box[1] : clip.top;
  LONG x1 = box[2] < clip.right ? box[2] : clip.right, y1 = box[3] < clip.bottom ? box[3] : clip.bottom;
  if (top != 0) prnDrawLine(dc, x0, y0, x1, y0, top);
  if (left != 0) prnDrawLine(dc, x0, y0, x0, y1, left);
  if (right != 0) prnDrawLine(dc, x1, y0, x1, y1, right);
  if (bottom != 0) prnDrawLine(dc, x0, y1, x1 + right, y1, bottom);
  return 0;
}
