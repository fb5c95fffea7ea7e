// Long rectangles (32-bit twips), object bounds in container and window coordinates, and the
// diagnostic entry points that do nothing in this system.
#include "internal.h"

using namespace objsvc;

int LongPtInRect(const LongPoint* p, const LongRect* r) {
  return p->x >= r->left && p->x <= r->right && p->y >= r->top && p->y <= r->bottom;
}

int EqualLongRect(const LongRect* a, const LongRect* b) {
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

void InflateLongRect(LongRect* r, std::int32_t dx, std::int32_t dy) {
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}

void OffsetLongRect(LongRect* r, std::int32_t dx, std::int32_t dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

void NormalizeLongRect(LongRect* r) {
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
}

int IntersectLongRect(LongRect* out, const LongRect* a, const LongRect* b) {
  const LongRect x{a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
                   a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
  out->left = x.left;
  out->right = x.right;
  if (x.right < x.left) return 0;
  out->top = x.top;
  out->bottom = x.bottom;
  return x.top <= x.bottom;
}

void UnionLongRect(LongRect* out, const LongRect* a, const LongRect* b) {
  *out = {a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
          a->right > b->right ? a->right : b->right, a->bottom > b->bottom ? a->bottom : b->bottom};
}

void ObjectBounds(const UIObject* o, LongRect* out) {
  std::int32_t width = o->width;
  if (std::strcmp(o->cls->className, "Text") == 0) {
    // Not built: the Text class's vertical scroll bar; until it exists the bar takes no width.
  }
  *out = {o->left, o->top, o->left + width, o->top + o->height};
}

void GlobalObjectBounds(UIObject* o, LongRect* out) {
  LongPoint origin{o->left, o->top};
  if (o->container) UIop<UICchildOriginOp>(o->container, kSlotChildOrigin)(o->container, o, &origin);
  *out = {origin.x, origin.y, origin.x + o->width, origin.y + o->height};
}

int ScrollObjectOffsets(UIObject* o, std::int32_t* dx, std::int32_t* dy) {
  *dx = *dy = 0;
  if (!o->container) return 0;
  LongRect a, c;
  GlobalObjectBounds(o, &a);
  GlobalObjectBounds(o->container, &c);
  if (a.left < c.left) *dx = a.left - c.left;
  if (a.right > c.right) *dx = a.right - c.right;
  if (a.top < c.top) *dy = a.top - c.top;
  if (a.bottom > c.bottom) *dy = a.bottom - c.bottom;
  return *dx || *dy;
}

int insideObj(const UIObject* outer, const UIObject* o, const UIObject* stop) {
  for (const UIObject* p = o; p; p = p->container) {
    if (p == outer) return 1;
    if (p == stop || isManager(p)) return 0;
  }
  return 0;
}

void DumpObjects() {}
void CheckObjects() {}
void ProfOpen() {}
void ProfEnter() {}
void ProfExit() {}
void ProfClose() {}
