// Moving and resizing placed objects in design mode: the edge offsets snapped to the grid, the
// new rectangle of a move or nib drag (pins, children that hold a container's edges, the least
// size), whether a container takes a child, the child move request, embedding siblings after a
// change of bounds, the landing test, the content extent and the children in a rectangle.
#include <algorithm>

#include "coresvc/fonts.h"
#include "internal.h"
#include "layoutrt/band.h"
#include "layoutrt/embed.h"
#include "layoutrt/field.h"
#include "layoutrt/selection.h"
#include "layoutrt/shapes.h"

namespace layoutrt {
namespace lrmoving {
// Refusals that foCanContain answers with; 0 means that the container takes the child.
constexpr int kCannotEmbed = 33883, kBreakCrosses = 34065, kConstraints = 33882;
constexpr std::uint32_t kTypePageBreak = 26;
// These pins hold an object on one axis of a move in FOBsnapToGrid, and either of them keeps a
// sibling out of the re-embedding in foBoundsChanged. Nib drags do not look at them.
constexpr std::uint32_t kDesignPinX = 0x800, kDesignPinY = 0x1000;

// Answers null when the object's manager has no form record. Callers hand that null to FMrecord
// again and test only the record.
UIManager* formOf(UIObject* o) {
  UIManager* m = static_cast<UIContainer*>(o)->manager;
  return FMrecord(m) ? m : nullptr;
}
FormObj* placed(UIObject* o) { return o && DescendedFrom(o, kFMTypeFormObj) ? static_cast<FormObj*>(o) : nullptr; }
// Calls through this operation table run the inherited behaviour. Going through the object's own
// slot from inside an override would enter the override again.
UIClassInfo* base() { return formObjClass()->parent; }
// The comparisons are strict, so rectangles that only touch do not overlap: 0 to 100 and 100 to
// 200 are apart.
bool overlaps(const LongRect& a, const LongRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
template <typename F>
void eachChild(UIObject* o, F&& f) {
  // The next link is read after f returns, so f must not unlink or move the child it is given. A
  // caller that needs to do so collects the children first, as foBoundsChanged does.
  if (!(o->objectFlags & kUIOContainer)) return;
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) f(c);
}
// The width a report's objects are laid out across: its widest band (forms never ask).
std::int32_t contentWidth(UIManager* m) {
  // Stays 0 without a manager or a band.
  std::int32_t w = 0;
  for (UIObject* b = m ? m->first : nullptr; b; b = b->next)
    if (FMasBand(b)) w = std::max(w, b->width);
  return w;
}
bool hasChildren(UIObject* o) { return (o->objectFlags & kUIOContainer) && static_cast<UIContainer*>(o)->first; }

// Which edges a nib moves: left, top, right, bottom.
void nibEdges(int kind, bool e[4]) {
  // Corner nibs move two edges and side nibs one: 4, the top-right corner, sets top and right,
  // while 5 sets only right.
  e[0] = kind == 2 || kind == 8 || kind == 9;
  e[1] = kind == 2 || kind == 3 || kind == 4;
  e[2] = kind == 4 || kind == 5 || kind == 6;
  e[3] = kind == 6 || kind == 7 || kind == 8;
}
}  // namespace lrmoving

int foCanContain(UIObject* o, UIObject* child, int inserting) {
  FormObj* p = lrmoving::placed(o);
  // The object's own flags are tested first, then the inherited rule, and only then the checks for
  // an insertion.
  if (!(p->formFlags & kFOContainObjects) || (o->objectFlags & kUIODeferred)) return lrmoving::kCannotEmbed;
  if (int rc = reinterpret_cast<UICcanContainOp>(lrmoving::base()->ops[kSlotCanContain])(o, child, inserting))
    return rc;
  if (inserting) {
    // Only a container about as wide as the report is tested against page breaks, with 3 twips of
    // tolerance: with a widest band of 9000 the test starts at a width of 8997.
    if (o->width >= lrmoving::contentWidth(lrmoving::formOf(o)) - 3) {
      // Both positions are taken globally because the child may still lie in another container,
      // where its own top would count from a different origin.
      LongRect at{}, inside{};
      GlobalObjectBounds(child, &at);
      GlobalObjectBounds(o, &inside);
      if (!FOBpageBreakFits(child, o, at.top - inside.top)) return lrmoving::kBreakCrosses;
    }
    // A child that is already in this container keeps its bindings, so the rebinding check is only
    // for newcomers.
    if (child->container != o && !FOBcheckRebindInto(o, child)) return lrmoving::kConstraints;
    return 0;
  }
  // Outside an insertion the one further refusal is for a child whose owner is this very object.
  const FormObj* c = lrmoving::placed(child);
  return c && c->owner == o ? kFMInternal : 0;
}

int foChildMoveRequest(UIObject* o, UIObject* child, LongPoint* delta, LongRect* r, int keep) {
  // The offset and rectangle are changed in place below, so the given values are kept for the
  // second attempt.
  const LongPoint givenDelta = *delta;
  const LongRect givenRect = *r;
  UIManager* m = lrmoving::formOf(o);
  const FormMgr* f = FMrecord(m);
  auto* cc = static_cast<UIContainer*>(child);
  // Bit 0x8 marks a nib drag, as FOBdragBy sets it. Only a child with children of its own is
  // corrected here, and only along an axis on which it scrolls.
  if (f && (f->documentFlags & kFMDocDesign) && (f->interactionFlags & 0x8) && lrmoving::hasChildren(child)) {
    if ((cc->scrollFlags & kUICScrollsH) && r->left >= r->right) {
      // Keeps at least one twip of width when the edges meet or cross. A right edge dragged from
      // 120 by -30 lands at 90 with left at 100: the overlap is 11, right becomes 101 and the
      // offset -19, which again matches the edge's real movement. A positive offset moves the left
      // edge back in the same way.
      const std::int32_t overlap = r->left - r->right + 1;
      if (delta->x <= 0)
        r->right = r->left + 1, delta->x += overlap;
      else
        r->left = r->right - 1, delta->x -= overlap;
    }
    if ((cc->scrollFlags & kUICScrollsV) && r->top >= r->bottom) {
      const std::int32_t overlap = r->top - r->bottom + 1;
      if (delta->y <= 0)
        r->bottom = r->top + 1, delta->y += overlap;
      else
        r->top = r->bottom - 1, delta->y -= overlap;
    }
  }
  // The inherited operation works on the corrected rectangle and may change it and the offset
  // further.
  const int answer =
      reinterpret_cast<UICchildMoveRequestOp>(lrmoving::base()->ops[kSlotChildMoveRequest])(o, child, delta, r, keep);
  // When no container would take the child at the new place, the request is repeated from the
  // given values with keep set. That second pass cannot come back here, because this branch needs
  // keep to be 0.
  if ((answer & 0x2) && !keep && !FOBcanEmbedAt(child, r)) {
    *delta = givenDelta;
    *r = givenRect;
    return UIop<UICchildMoveRequestOp>(o, kSlotChildMoveRequest)(o, child, delta, r, 1);
  }
  return answer;
}

void foBoundsChanged(UIObject* o, const LongRect* previous) {
  // The inherited handling runs first and unconditionally; everything after it depends on the
  // state of the form.
  reinterpret_cast<UIOboundsChangedOp>(lrmoving::base()->ops[kSlotBoundsChanged])(o, previous);
  UIManager* m = lrmoving::formOf(o);
  FormMgr* f = FMrecord(m);
  if (!f || (f->interactionFlags & (0x4000 | 0x10))) return;
  // 0x4 stands for a move and 0x8 for a resize, the bits that FOBdragBy sets for the length of a
  // drag.
  const bool dragging = (f->interactionFlags & (0x4 | 0x8)) != 0;
  if ((f->documentFlags & kFMDocDesign) && !(m->managerFlags & kUIMgrMovingChildren) && !(f->state & 0x80) &&
      dragging && (lrmoving::placed(o)->formFlags & kFOContainObjects) && o->container) {
    // Embedding can move a sibling into the changed object and so alter the chain being walked.
    // The candidates are therefore gathered first and embedded afterwards.
    std::vector<UIObject*> siblings;
    lrmoving::eachChild(o->container, [&](UIObject* s) {
      const FormObj* p = lrmoving::placed(s);
      if (s == o || !p || !(p->formFlags & kFOAutoEmbed) ||
          (s->objectFlags & (lrmoving::kDesignPinX | lrmoving::kDesignPinY)))
        return;
      // During a move the other selected objects are passed over; during a resize they remain
      // candidates.
      if ((p->selectState & kFOSelSelected) && (f->interactionFlags & 0x4)) return;
      siblings.push_back(s);
    });
    for (UIObject* s : siblings) FMautoEmbedSelf(s, 2, o);
  }
  // An object with methods marks the form for compiling when its bounds change while bit 0x2 is
  // set.
  if ((f->interactionFlags & 0x2) && dsvtHasKelMethods(o)) FMsetNeedsCompile(m, 1);
}

int foNewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out) { return FOBnewBounds(o, kind, offset, out); }
}  // namespace layoutrt

using namespace layoutrt;

// The last parameter is the object's top relative to the container, not its current top, so a
// place can be tested before the object is moved there.
int FOBpageBreakFits(UIObject* object, UIObject* container, std::int32_t a) {
  UIManager* m = container ? lrmoving::formOf(container) : nullptr;
  const FormMgr* f = FMrecord(m);
  if (!object || !f || !(f->documentFlags & kFMDocReport)) return 1;
  if (object->cls->key == lrmoving::kTypePageBreak) {
    // A break lies in a breakable container outside the page bands, across no object there.
    if (!(container->layoutFlags & kFOBreakable)) return 0;
    // The nearest enclosing band decides, and the search ends there.
    for (UIObject* up = container; up && up != static_cast<UIObject*>(m); up = up->container)
      if (const ReportBand* b = FMasBand(up)) {
        if (b->bandKind == kBandPage) return 0;
        break;
      }
    bool fits = true;
    lrmoving::eachChild(container, [&](UIObject* c) {
      // A break may lie exactly on an edge: for an object with top 100 and height 50, offsets 100
      // and 150 fit and 120 does not.
      if (c != object && c->top < a && a < c->top + c->height) fits = false;
    });
    return fits ? 1 : 0;
  }
  // Any other object may not span a break of the container, nor one inside a breakable object
  // as wide as the report that it overlaps.
  const std::int32_t wide = lrmoving::contentWidth(m) - 3;
  bool fits = true;
  lrmoving::eachChild(container, [&](UIObject* c) {
    // eachChild cannot be stopped early, so the remaining children are skipped once one has
    // failed. The object itself is skipped because it may already be a child here.
    if (!fits || c == object) return;
    const std::int32_t b = c->top;
    if (c->cls->key == lrmoving::kTypePageBreak) {
      // Touching is allowed here too: an object at 100 with height 50 accepts breaks at 100 and
      // 150, but none between them.
      if (a < b && b < a + object->height) fits = false;
    } else if (c->width >= wide && b < a + object->height && a < b + c->height && (c->layoutFlags & kFOBreakable) &&
               (c->objectFlags & kUIOContainer)) {
      // The offset is converted to the inner container: 500 in this one is 200 inside a child
      // whose top is 300. It is negative when the object begins above that child.
      if (!FOBpageBreakFits(object, c, a - b)) fits = false;
    }
  });
  return fits ? 1 : 0;
}

void FOBsnapToGrid(UIObject* o, int kind, const LongPoint* offset, std::int32_t e[4]) {
  e[0] = e[1] = e[2] = e[3] = 0;
  UIManager* m = lrmoving::formOf(o);
  const FormMgr* f = FMrecord(m);
  LongRect b;
  GlobalObjectBounds(o, &b);
  // With the scroll position added, edges are snapped in document coordinates, so scrolling does
  // not shift the grid. Only differences are handed back, so the added amount cancels out.
  if (m) OffsetLongRect(&b, m->scrollX, m->scrollY);
  const bool snapping = f && (f->displayFlags & kFMDispSnap);
  auto sx = [&](std::int32_t v) { return snapping ? FMsnapToGridX(m, v) : v; };
  auto sy = [&](std::int32_t v) { return snapping ? FMsnapToGridY(m, v) : v; };
  LongPoint d = *offset;
  if (kind == 1) {
    if (o->objectFlags & lrmoving::kDesignPinX) d.x = 0;
    if (o->objectFlags & lrmoving::kDesignPinY) d.y = 0;
    // One snapped edge gives the offset for both sides, so a move keeps the size. If left 130
    // moved by 25 snaps from 155 to 160, both edges get 30. An axis without movement is not
    // snapped, so a purely horizontal drag leaves an off-grid top alone.
    if (d.x) e[0] = e[2] = sx(b.left + d.x) - b.left;
    if (d.y) e[1] = e[3] = sy(b.top + d.y) - b.top;
    return;
  }
  bool moves[4];
  lrmoving::nibEdges(kind, moves);
  // In a nib drag each moving edge is snapped by its own position, and the others keep an offset
  // of 0.
  if (d.x && moves[0]) e[0] = sx(b.left + d.x) - b.left;
  if (d.x && moves[2]) e[2] = sx(b.right + d.x) - b.right;
  if (d.y && moves[1]) e[1] = sy(b.top + d.y) - b.top;
  if (d.y && moves[3]) e[3] = sy(b.bottom + d.y) - b.bottom;
}

int FOBboundsChange(const LongRect& before, const LongRect& after, LongPoint* offset) {
  int mask = 0;
  if (after.left != before.left) mask |= 0x1;
  if (after.right != before.right) mask |= 0x2;
  if (after.top != before.top) mask |= 0x4;
  if (after.bottom != before.bottom) mask |= 0x8;
  // The right edge is used when the left one stood still, which gives 0 if neither moved. A right
  // edge going from 300 to 280 alone gives mask 0x2 and offset -20; a move of both edges by 20
  // gives 0x3 and 20.
  offset->x = (mask & 0x1) ? after.left - before.left : after.right - before.right;
  offset->y = (mask & 0x4) ? after.top - before.top : after.bottom - before.bottom;
  return mask;
}

int FOBnewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out) {
  std::int32_t e[4];
  FOBsnapToGrid(o, kind, offset, e);
  LongRect before;
  // These bounds may have another origin than the global ones used for snapping. The edge offsets
  // are differences, so they apply to either.
  ObjectBounds(o, &before);
  *out = LongRect{before.left + e[0], before.top + e[1], before.right + e[2], before.bottom + e[3]};
  // Moves and objects without children skip the limits below.
  if (kind >= 2 && kind <= 9 && lrmoving::hasChildren(o)) {
    const FormMgr* f = FMrecord(lrmoving::formOf(o));
    auto* c = static_cast<UIContainer*>(o);
    if (c->scrollFlags & kUICExtentIsInner) {
      // The children hold the edges that move inwards: the content keeps its place, so the
      // left and top edges stop at the children's nearest edge and the right and bottom edges
      // at their farthest, less the frame.
      LongRect inner{0, 0, o->width, o->height}, all{};
      UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &inner);
      FOBchildrenUnion(o, nullptr, &all);
      // Brings the children's union from scrolled content coordinates into those of the object's
      // own rectangle, where the inner rectangle is measured.
      OffsetLongRect(&all, inner.left - c->scrollX, inner.top - c->scrollY);
      const std::int32_t insetR = o->width - inner.right, insetB = o->height - inner.bottom;
      // Only edges moving inwards are limited. With the old left at 1000, the inner left at 20 and
      // the nearest child at 120, the left edge stops at 1100, even if the drag asked for 1150.
      if (e[0] > 0) out->left = std::min(out->left, before.left + std::max(0, all.left - inner.left));
      if (e[1] > 0) out->top = std::min(out->top, before.top + std::max(0, all.top - inner.top));
      if (e[2] < 0) out->right = std::max(out->right, before.left + all.right + insetR);
      if (e[3] < 0) out->bottom = std::max(out->bottom, before.top + all.bottom + insetB);
    } else {
      const std::int32_t least = f && f->minInvalidW > 0 ? f->minInvalidW : 0;
      const bool leftSide = kind == 2 || kind == 8 || kind == 9, topSide = kind == 2 || kind == 3 || kind == 4;
      // The dragged side gives way and the opposite one stays: with right at 500 and a least width
      // of 40, a left edge dragged to 480 is put back to 460.
      if (out->left >= out->right - least) {
        if (leftSide)
          out->left = out->right - least;
        else
          out->right = out->left + least;
      }
      if (out->top >= out->bottom) {
        if (topSide)
          out->top = out->bottom - least;
        else
          out->bottom = out->top + least;
      }
    }
  }
  // The offset is worked out again from the limited rectangle, so the caller gets the distance
  // really covered.
  return FOBboundsChange(before, *out, offset);
}

int FOBdragBy(UIObject* o, int kind, LongPoint offset) {
  UIManager* m = lrmoving::formOf(o);
  FormMgr* f = FMrecord(m);
  if (!f || !o->container) return kFMInternal;
  // The drag bits and the mouse object are set only while the operations below run, since
  // foChildMoveRequest and foBoundsChanged read the bits. Both are put back afterwards.
  const std::uint32_t kept = f->interactionFlags;
  f->interactionFlags |= kind == 1 ? 0x4 : 0x8;
  UIObject* mouse = f->mouseObject;
  f->mouseObject = o;
  LongRect r;
  UIop<FOnewBoundsOp>(o, kFOSlotNewBounds)(o, kind, &offset, &r);
  UIObject* c = o->container;
  // A move may take the object out of its container when it lands in another one; a resize
  // keeps it inside.
  UIop<UICchildMoveRequestOp>(c, kSlotChildMoveRequest)(c, o, &offset, &r, kind == 1 ? 0 : 1);
  // Invalidated here for the old place and again at the end for the new one.
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  UIop<UICsetChildBoundsOp>(c, kSlotSetChildBounds)(c, o, &r);
  // Restored before the embedding, so bounds changed by it count as part of a drag only if the
  // caller's own flags say so.
  f->interactionFlags = kept;
  f->mouseObject = mouse;
  // Dropped where it lies: the innermost container that takes it holds it.
  FMautoEmbedSelf(o, 2, nullptr);
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return 0;
}

// Tries a place without moving the child for good: the fields are written directly, the landing is
// asked for, and the old values are put back before any return.
int FOBcanEmbedAt(UIObject* child, const LongRect* r) {
  LongRect at = *r;
  NormalizeLongRect(&at);
  // The right and bottom members hold the width and height here, not edges.
  const LongRect was{child->left, child->top, child->width, child->height};
  child->left = at.left, child->top = at.top, child->width = at.right - at.left, child->height = at.bottom - at.top;
  UIObject* landing = FMautoEmbedSelf(child, 1, nullptr);
  child->left = was.left, child->top = was.top, child->width = was.right, child->height = was.bottom;
  // Landing on the document itself does not count as being embedded.
  if (!landing || (landing->objectFlags & kUIOManager)) return 0;
  const FormMgr* f = FMrecord(lrmoving::formOf(child));
  if (f && (f->documentFlags & kFMDocReport)) return 1;
  // Not built: the governing object of bound fields and their rebinding (the data binding of
  // placed objects); an object lands wherever a container takes it.
  return 1;
}

void FOBcomputeExtent(UIObject* o) {
  auto* c = static_cast<UIContainer*>(o);
  LongRect inner{0, 0, o->width, o->height};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &inner);
  // The visible inner size is the least extent, so few or small children never make the content
  // smaller than the view.
  std::int32_t w = inner.right - inner.left, h = inner.bottom - inner.top;
  lrmoving::eachChild(o, [&](UIObject* k) {
    if (k->objectFlags & kUIODeferred) return;
    // One twip is added past the far edge: a child at 100 with width 50 needs an extent of 151.
    w = std::max(w, k->left + k->width + 1);
    h = std::max(h, k->top + k->height + 1);
  });
  c->extentW = w;
  c->extentH = h;
}

UIObject* FOBchildInRect(UIObject* o, const LongRect* r) {
  UIObject* found = nullptr;
  int n = 0;
  lrmoving::eachChild(o, [&](UIObject* k) {
    LongRect b;
    ObjectBounds(k, &b);
    if (lrmoving::overlaps(b, *r)) found = k, ++n;
  });
  // Answers an object only when it is the single one touched; none and several both give null.
  return n == 1 ? found : nullptr;
}

int FOBchildrenUnion(UIObject* o, const LongRect* r, LongRect* out) {
  bool any = false;
  lrmoving::eachChild(o, [&](UIObject* k) {
    LongRect b;
    ObjectBounds(k, &b);
    // A null rectangle takes in all children.
    if (r && !lrmoving::overlaps(b, *r)) return;
    if (any)
      UnionLongRect(out, out, &b);
    else
      *out = b, any = true;
  });
  // Without a child the result is an empty rectangle at the corner of the one asked for, or at the
  // origin.
  if (!any) *out = r ? LongRect{r->left, r->top, r->left, r->top} : LongRect{0, 0, 0, 0};
  return any ? 1 : 0;
}

int FOBcountChildrenInRect(UIObject* o, const LongRect* r) {
  int n = 0;
  lrmoving::eachChild(o, [&](UIObject* k) {
    LongRect b;
    ObjectBounds(k, &b);
    if (lrmoving::overlaps(b, *r)) ++n;
  });
  return n;
}

namespace layoutrt::lrmoving {
// Positions of a container's tree: the container first, each object before its children;
// internal objects are not counted, their contents are.
template <typename F>
bool numbered(UIObject* o, int& position, F&& f) {
  // With an internal B that holds C, a container numbers as container 1, A 2, C 3. A true answer
  // from f ends the whole walk.
  const FormObj* p = placed(o);
  if (!(p && (p->selectState & kFOSelInternal))) {
    ++position;
    if (f(o, position)) return true;
  }
  if (o->objectFlags & kUIOContainer)
    for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next)
      if (numbered(c, position, f)) return true;
  return false;
}
}  // namespace layoutrt::lrmoving

int FOBobjectIndex(UIObject* container, UIObject* o) {
  int position = 0, found = 0;
  lrmoving::numbered(container, position, [&](UIObject* x, int at) { return x == o ? (found = at, true) : false; });
  // Positions start at 1, so 0 can mean not found; the answer is then the last position given out,
  // the number of counted objects.
  return found ? found : position;
}

UIObject* FOBobjectAt(UIObject* container, int wanted) {
  // A position below 1 or past the last object gives null.
  int position = 0;
  UIObject* found = nullptr;
  lrmoving::numbered(container, position,
                     [&](UIObject* x, int at) { return at == wanted ? (found = x, true) : false; });
  return found;
}

LongPoint FMestimateFieldSize(UIManager* document, int fontId, int characters) {
  // The printer when the design is drawn for it, else the screen (the font catalogue's
  // contexts 2 and 1).
  const int context = document && (document->managerFlags & kUIMgrPrinter) ? 2 : 1;
  const FontId id = FontId(fontId <= 0 ? 1 : fontId);
  const TEXTMETRICA* tm = fonGetTextMetrics(id, context);
  int dpiX = 96, dpiY = 96;
  fonLogPixels(context, &dpiX, &dpiY);
  if (!tm || dpiX <= 0 || dpiY <= 0) return LongPoint{0, 0};
  // Two characters of room are added, and 64-bit arithmetic keeps the product from overflowing.
  // Eight characters of average width 6 at 96 dpi give 10 * 6 * 1440 / 96 = 900 twips.
  const std::int64_t w = std::int64_t(characters + 2) * tm->tmAveCharWidth * 1440 / dpiX;
  // Half the divisor is added first, so the height is rounded to the nearest twip, whereas the
  // width is cut off.
  const std::int64_t h = (std::int64_t(tm->tmHeight) * 1440 + dpiY / 2) / dpiY;
  return LongPoint{std::int32_t(w), std::int32_t(h)};
}
