// Rectangle helpers. A rectangle is empty when its right is not past its left or its
// bottom not past its top; results that are empty are set to all zeros.
#include <algorithm>
#include "win32/errors.h"
#include "win32/user.h"

namespace {
// Equal edges count as empty too: {5, 0, 5, 9} has no width.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

WINBASEAPI BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

WINBASEAPI BOOL WINAPI CopyRect(LPRECT to, const RECT* from) {
  if (to == nullptr || from == nullptr) return FALSE;
  *to = *from;
  return TRUE;
}

// Each side moves by the full amount, so the width changes by twice dx and the height by twice dy.
// Negative amounts shrink, and the edges may cross: {0, 0, 10, 10} with dx -6 gets left 6 and
// right 4, which Empty then reports as empty.
WINBASEAPI BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

WINBASEAPI BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

// A null pointer counts as empty; testing it first keeps Empty from dereferencing it.
WINBASEAPI BOOL WINAPI IsRectEmpty(const RECT* rect) { return rect == nullptr || Empty(*rect) ? TRUE : FALSE; }

WINBASEAPI BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
  if (rect == nullptr) return FALSE;
  // The right and bottom edges lie outside, so rectangles that share an edge never both hold a
  // point: {0, 0, 10, 10} holds (9, 9) but not (10, 5).
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom ? TRUE
                                                                                                          : FALSE;
}

WINBASEAPI BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Built in a local so that `out` may be `a` or `b`. Rectangles that only touch, such as {0, 0,
  // 10, 10} and {10, 0, 20, 10}, give left 10 and right 10, which is empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (Empty(r)) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *out = r;
  return TRUE;
}

// An empty rectangle adds nothing to the union.
WINBASEAPI BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return FALSE;
  bool ea = Empty(*a), eb = Empty(*b);
  if (ea && eb) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  // Without these cases an all-zero rectangle would stretch the union to the origin.
  if (ea) {
    *out = *b;
  } else if (eb) {
    *out = *a;
  } else {
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

// `a` less `b` when that leaves a rectangle (b covers a whole side of a); else `a`.
WINBASEAPI BOOL WINAPI SubtractRect(LPRECT out, const RECT* a, const RECT* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return FALSE;
  RECT r = *a;
  if (Empty(r)) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  RECT cut;
  if (IntersectRect(&cut, a, b)) {
    // The overlap spans the full height, so only a left or right strip can go: {0, 0, 10, 10} less
    // {0, 0, 4, 10} leaves {4, 0, 10, 10}. A band in the middle touches neither side and changes
    // nothing.
    if (cut.top == r.top && cut.bottom == r.bottom) {
      if (cut.left == r.left)
        r.left = cut.right;
      else if (cut.right == r.right)
        r.right = cut.left;
    } else if (cut.left == r.left && cut.right == r.right) {
      if (cut.top == r.top)
        r.top = cut.bottom;
      else if (cut.bottom == r.bottom)
        r.bottom = cut.top;
    }
  }
  // When b covers all of a, the first branch moves left onto right, which ends up here.
  if (Empty(r)) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *out = r;
  return TRUE;
}
