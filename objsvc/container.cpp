// The UIContainer base class: child lists, the walk over object trees, name scopes with
// lookups by dotted path and unique names, and the container's operations.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/biostream.h"
#include "coresvc/drawprim.h"
#include "internal.h"
#include "objsvc/scroll_forms.h"
#include "vrplat/lebytes.h"

namespace objsvc {

namespace {
// The first number of an entry is the code that uicPutProperty and uicGetProperty switch on. Code
// 278 has offset 0 because no field backs it: both methods work it out from the kUIMDisabled mode
// bit. The length must agree with propertyCount in gUIContainerClass.
const PRpropEntry kContainerProperties[5] = {
    {63, offsetof(UIContainer, manager), nullptr, 0x1101},
    {33, offsetof(UIContainer, scrollX), nullptr, 0x1303},
    {34, offsetof(UIContainer, extentW), nullptr, 0x1101},
    {64, offsetof(UIContainer, first), nullptr, 0x101},
    {278, 0, nullptr, 0x303},
};

// UICisUniqueName refuses these before any lookup, compared without regard to case.
const char* const kReservedNames[6] = {"SELF",   "SUBJECT",          "CONTAINER",
                                       "ACTIVE", "LASTMOUSECLICKED", "LASTMOUSERIGHTCLICKED"};

UIObject* lastChild(UIContainer* c) { return c->first ? c->first->prev : nullptr; }

// Path lookup state of one component.
struct FindState {
  const char* component;
  // This object is not compared itself, but its children are still walked.
  UIObject* excluded;
  UIObject* found;
  // True lets the search go on inside objects that open a scope of their own; false stops at their
  // border.
  bool descend;
};

// The answers steer uicEnumerate: 0 goes on, 0xFFFF leaves out the children of this object, and
// any other value, here 0xFFFE, ends the whole walk.
std::uint16_t findCallback(UIObject* o, void* data) {
  auto* f = static_cast<FindState*>(data);
  if (o == f->excluded) return 0;
  if (nameIsNoCase(o, f->component)) {
    f->found = o;
    return 0xFFFE;
  }
  // The name of a scope was compared above and belongs to the outer scope; the names inside belong
  // to the scope itself, so its children are left out unless descend is set.
  if (!opensScope(o)) return 0;
  return f->descend ? 0 : 0xFFFF;
}

// Resolves a dotted path one component at a time, each search starting from the object the last
// one found. For "A.B" it looks for A from start, then for B below A. One component that is not
// found makes the whole path fail.
UIObject* findPath(UIObject* start, const char* path, int recurse, int includeSelf, bool descend, int mode) {
  if (!start || !path || !*path) return nullptr;
  UIObject* current = start;
  const char* p = path;
  bool firstComponent = true;
  for (;;) {
    const char* dot = std::strchr(p, '.');
    const size_t n = dot ? size_t(dot - p) : std::strlen(p);
    char component[256];
    // A component is cut at 255 characters, which leaves the last byte of the buffer for the
    // terminator.
    const size_t kept = n < 255 ? n : 255;
    std::memcpy(component, p, kept);
    component[kept] = 0;
    // With includeSelf the start itself may match the first component. From the second component
    // on, the current object is excluded, so "A.A" means an A inside A and not the same object
    // twice.
    FindState f{component, (firstComponent && includeSelf) ? nullptr : current, nullptr, descend};
    UIOenumerate(current, findCallback, &f, mode, recurse);
    if (!f.found && firstComponent && f.excluded == current && includeSelf && nameIsNoCase(current, component))
      f.found = current;
    if (!f.found) return nullptr;
    current = f.found;
    // Modes 5 and 6 follow the object just found, so the next component is searched in the mode
    // its own bit asks for. Any other starting mode, such as the 0 of UICfindNameAbsolute, stays
    // as it is.
    if (mode == 5 && (current->modeBits & kUIMLookupMode6))
      mode = 6;
    else if (mode == 6 && !(current->modeBits & kUIMLookupMode6))
      mode = 5;
    if (!dot) return current;
    p = dot + 1;
    firstComponent = false;
  }
}

// The scope a name below the container belongs to.
UIObject* scopeOf(UIObject* c) {
  // The container itself is the answer when it opens a scope; without any scope on the way up, the
  // top of the tree is.
  UIObject* s = c;
  while (s->container && !opensScope(s)) s = s->container;
  return s;
}

// The path of a name in a scope, "SCOPE.NAME" in capitals, cut at 255 characters. A scope
// without a path (a window manager that has no name) is searched for the name alone: an empty
// first step would find nothing, and every name would pass for free.
void scopedLookup(UIObject* scope, const char* name, char* lookup) {
  char path[256];
  UIOpathName(scope, scope, path);
  size_t at = 0;
  for (const char* p = path; *p && at < 255; ++p) lookup[at++] = *p;
  // The dot is written only after a non-empty scope path and only while there is room, so the
  // terminator below lands at index 255 at the latest.
  if (at > 0 && at < 255) lookup[at++] = '.';
  for (const char* p = name; *p && at < 255; ++p) lookup[at++] = *p;
  lookup[at] = 0;
  upperAnsi(lookup);
}

// A container that opens a scope has to look at its direct children only. Any other shares its
// names with the rest of the enclosing scope, so the full path is searched from that scope, which
// counts itself because the path starts with its name.
bool nameFree(UIObject* c, const char* text) {
  if (opensScope(c)) return UICfindName(c, text, 0, 0) == nullptr;
  UIObject* scope = scopeOf(c);
  char lookup[256];
  scopedLookup(scope, text, lookup);
  return UICfindName(scope, lookup, 1, 1) == nullptr;
}

// Without recursion the child's own enumerate operation is not called, so the tests it would make,
// for the skip bit and for mode 4, are repeated here before the callback.
std::uint16_t childEnum(UIObject* child, UIOenumProc cb, void* data, int mode, int recurse) {
  if (recurse) return UIOenumerate(child, cb, data, mode, recurse);
  if (child->modeBits & kUIMSkipEnum) return 0xFFFF;
  if (mode == 4 && !UIOisNamed(child)) return 0;
  return cb(child, data);
}

// Modes 2 and 3 visit the children before the object, modes 1 and 3 take the children from last to
// first, and mode 4 passes over unnamed objects but still visits their children.
std::uint16_t uicEnumerate(UIObject* o, UIOenumProc cb, void* data, int mode, int recurse) {
  // The calling loop reads 0xFFFF as "go on with the next sibling", so one skipped subtree does
  // not end the walk.
  if (o->modeBits & kUIMSkipEnum) return 0xFFFF;
  UIContainer* c = asContainer(o);
  const bool selfFirst = mode != 2 && mode != 3;
  const bool reverse = mode == 1 || mode == 3;
  if (selfFirst && !(mode == 4 && !UIOisNamed(o))) {
    const std::uint16_t r = cb(o, data);
    // The callback asked to leave out the children. That is settled here, so the caller gets a
    // plain 0 and carries on.
    if (r == 0xFFFF) return 0;
    if (r) return r;
  }
  UIObject* first = c->first;
  if (first) {
    UIObject* child = reverse ? first->prev : first;
    for (;;) {
      // The neighbour is read before the callback runs, since the callback may unlink or destroy
      // the child. Backwards the end must be tested by hand: the prev of the first child is the
      // last child, not null.
      UIObject* after = reverse ? (child == first ? nullptr : child->prev) : child->next;
      const std::uint16_t r = childEnum(child, cb, data, mode, recurse);
      if (r && r != 0xFFFF) return r;
      if (!after) break;
      child = after;
    }
  }
  if (!selfFirst) {
    const std::uint16_t r = cb(o, data);
    // The children have already been visited, so a request to leave them out has no effect left
    // and becomes 0.
    return r == 0xFFFF ? 0 : r;
  }
  return 0;
}

// The answer 1 ends the walk at the first object in use, which is all UICinUse needs to know.
std::uint16_t inUseCallback(UIObject* o, void*) { return o->inUse > 0 ? 1 : 0; }

// Mode 0 visits a container before its children, so the container's bit is settled by the time a
// visible child copies it.
std::uint16_t visibilityCallback(UIObject* o, void* data) {
  UIObject* start = static_cast<UIObject*>(data);
  if (o->objectFlags & kUIOVisible) {
    if (o->container && o != start) {
      o->modeBits = (o->modeBits & ~kUIMHiddenByContainer) | (o->container->modeBits & kUIMHiddenByContainer);
    }
    return 0;
  }
  o->modeBits |= kUIMHiddenByContainer;
  // A hidden object below the start cuts off its subtree. For the start the walk goes on, because
  // its children have yet to take over the bit.
  return o == start ? 0 : 0xFFFF;
}
}  // namespace

UIObject* uicCreate(UIClassInfo* cls) {
  UIObject* o = uioCreate(cls);
  if (!o) return nullptr;
  o->objectFlags |= kUIOContainer;
  // With kUICExtentIsInner set, uicBoundsChanged makes the scroll extent equal to the inner area
  // and does not measure the children.
  static_cast<UIContainer*>(o)->scrollFlags = kUICExtentIsInner | kUICExtentFromChildren;
  return o;
}

int uicDestroy(UIObject* o) {
  UIContainer* c = asContainer(o);
  UIManager* m = c->manager;
  // While the manager defers destroys, the object is only marked and stays linked in its
  // container, and the answer is still 0. Callers that need to know whether it is really gone must
  // check its handle, as destroyFromBottom does.
  if (m && (m->deferral & kUIDefDestroy) && !(o->modeBits & (0x20 | 0x40))) {
    o->objectFlags |= kUIODestroyed | kUIODeferred;
    m->deferral |= kUIDefDestroyedWait;
    return 0;
  }
  // The children go first, while this object and its manager pointer are still whole; the number
  // is given up next, and the base class ends the object last.
  if (c->first) UICemptyContainer(o);
  if (isManager(o))
    uidDeleteList(static_cast<UIManager*>(o));
  else if (m)
    forgetNumber(m, c);
  return uioDestroy(o);
}

namespace {
// Reads a 24-byte little-endian record after the base class's data, in phase 1 only. The offsets
// must match uicSave byte for byte.
int uicLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = uioLoad(o, s, 1)) return rc;
  std::uint8_t b[24];
  if (int rc = readStream(s, b, 24)) return rc;
  auto u16 = [&](int at) { return vrplat::le::Get16(b + at); };
  auto i32 = [&](int at) { return std::int32_t(vrplat::le::Get32(b + at)); };
  UIContainer* c = asContainer(o);
  // For now manager and first hold file numbers dressed up as pointers. They must not be followed
  // until uicResolveIds has replaced them.
  c->manager = reinterpret_cast<UIManager*>(std::uintptr_t(u16(0)));
  c->first = reinterpret_cast<UIObject*>(std::uintptr_t(u16(2)));
  c->scrollFlags = u16(4);
  c->scrollX = i32(6);
  c->scrollY = i32(10);
  c->extentW = i32(14);
  c->extentH = i32(18);
  c->number = u16(22);
  // The name field serves two purposes: a text pointer for a named object, otherwise the object's
  // number.
  if (!UIOisNamed(o)) o->name = c->number;
  return 0;
}

// Turns the file numbers left by uicLoad into pointers. Numbers count from 1, so number 1 is
// table[0], and 0 means no object.
int uicResolveIds(UIObject* o, UIObject* const* table, std::uint32_t count) {
  int rc = uioResolveIds(o, table, count);
  UIContainer* c = asContainer(o);
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(c->first);
  const std::uintptr_t manager = reinterpret_cast<std::uintptr_t>(c->manager);
  c->first = first && first <= count ? table[first - 1] : nullptr;
  c->manager = manager && manager <= count ? static_cast<UIManager*>(table[manager - 1]) : nullptr;
  // A number beyond the table gives a null pointer and an error code, but the remaining steps
  // still run, so the object ends up with usable links.
  if ((first && first > count) || (manager && manager > count)) rc = 33918;
  // A manager is its own manager, whatever the file says. For the others, a reference to something
  // that is not a manager is dropped before the catalogue is touched.
  if (isManager(o)) c->manager = static_cast<UIManager*>(o);
  if (c->manager && !isManager(c->manager)) c->manager = nullptr;
  if (!isManager(o) && c->manager) uidCatalog(c->manager, o);
  // Loading ends here; from now on the naming and layout code that tests this bit treats the
  // object like any other.
  o->modeBits &= ~kUIMLoading;
  return rc;
}
}  // namespace

// The base class writes its part first, in every phase; the container's record follows in phase 1
// only, which is when uicLoad reads it.
int uicSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = uioSave(o, s, phase)) return rc;
  if (phase != 1) return 0;
  UIContainer* c = asContainer(o);
  std::uint16_t first = 0;
  if (c->first) first = (c->first->modeBits & kUIMNotStored) ? UIOid(c->first, 1) : c->first->fileNumber;
  std::uint8_t b[24];
  auto p16 = [&](int at, std::uint32_t v) { vrplat::le::Put16(b + at, std::uint16_t(v)); };
  auto p32 = [&](int at, std::int32_t v) { vrplat::le::Put32(b + at, std::uint32_t(v)); };
  p16(0, c->manager ? c->manager->fileNumber : 0);
  p16(2, first);
  p16(4, c->scrollFlags);
  p32(6, c->scrollX);
  p32(10, c->scrollY);
  p32(14, c->extentW);
  p32(18, c->extentH);
  p16(22, c->number);
  return writeStream(s, b, 24);
}

// Copies the container and, unless flag 0x1 is set, its whole tree. Flag 0x20 leaves the scroll
// position out and flag 0x8 leaves out children that are not stored.
UIObject* uicClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = uioClone(o, flags, target);
  if (!copy) return nullptr;
  UIContainer* src = asContainer(o);
  UIContainer* dst = asContainer(copy);
  // A copied manager must refer to itself and not to the original. Any other copy that has no
  // manager yet takes the target's, or the source's when there is no target.
  if (isManager(copy))
    dst->manager = static_cast<UIManager*>(copy);
  else if (!dst->manager)
    dst->manager = target ? UIOmanager(target) : src->manager;
  if (!(flags & 0x20)) {
    dst->scrollX = src->scrollX;
    dst->scrollY = src->scrollY;
  }
  dst->extentW = src->extentW;
  dst->extentH = src->extentH;
  dst->scrollFlags = src->scrollFlags;
  if (!(flags & 0x1)) {
    // An unnamed container may need a name because of what lies inside it, so UICuniqueName can
    // decide only when all children are in. The bit holds naming back during the loop, and the
    // check then runs once for the finished copy.
    const bool defer = copy->container && !UIOisNamed(copy) && !(copy->modeBits & kUIMLoading) && !keepsNames(copy);
    if (defer) copy->modeBits |= kUIMNamingDeferred;
    for (UIObject* child = src->first; child; child = child->next) {
      // Children that are waiting to be destroyed are not copied.
      if ((child->objectFlags & kUIODeferred) || ((flags & 0x8) && (child->modeBits & kUIMNotStored))) continue;
      // Each child is cloned through its own class with the copy as target; flag 0x4 is not passed
      // down.
      UIObject* c2 = UIop<UIOcloneOp>(child, kSlotClone)(child, flags & ~0x4u, copy);
      // One failed child undoes everything: the partial copy is destroyed along with the children
      // already cloned.
      if (!c2) {
        UIOdestroy(copy);
        return nullptr;
      }
    }
    if (defer) {
      copy->modeBits &= ~kUIMNamingDeferred;
      if (copy->container) UICuniqueName(copy->container, copy);
    }
  }
  return copy;
}

void uicChildOrigin(UIObject* c, UIObject* child, LongPoint* out) {
  // The child's place less its container's scrolling, then the container's own origin: up the
  // containers that place their children this way, until a window manager (origin 0, 0), the
  // top of the tree (its own place) or a container that places its children its own way.
  const UIContainer* k = asContainer(c);
  // Example: a child at (10, 5) in a container at (100, 50) scrolled by (0, 20) starts as (10,
  // -15). If that container lies in an unscrolled manager using this same operation, the result is
  // (110, 35).
  std::int32_t x = child->left - k->scrollX, y = child->top - k->scrollY;
  for (UIObject* at = c; !isManager(at);) {
    UIObject* up = at->container;
    if (!up) {
      x += at->left;
      y += at->top;
      break;
    }
    const auto op = UIop<UICchildOriginOp>(up, kSlotChildOrigin);
    // As long as the classes above use this very function, the loop stands in for the recursion.
    // The first different operation is called once and answers for everything above it, so the
    // loop ends there.
    if (op != &uicChildOrigin) {
      LongPoint origin{at->left, at->top};
      op(up, at, &origin);
      x += origin.x;
      y += origin.y;
      break;
    }
    const UIContainer* u = asContainer(up);
    x += at->left - u->scrollX;
    y += at->top - u->scrollY;
    at = up;
  }
  out->x = x;
  out->y = y;
}

void uicInnerRect(UIObject* o, LongRect* r) {
  // The shown bars take their widths off the inner area; a window manager's bars are its
  // window's own, outside the client area.
  if (isManager(o)) return;
  LongPoint bars{};
  if (!UICgetScrollBarSize(o, &bars)) return;
  // Only the right and bottom edges move in, so the top left corner still serves as the starting
  // point for the children's coordinates.
  r->right -= bars.x;
  r->bottom -= bars.y;
}

// Gives the part of the container where children can show, narrowed by every container above, and
// returns 0 when nothing is left. With origin it also reports where the children's (0, 0) lies.
int uicChildClipRect(UIObject* c, LongRect* out, LongPoint* origin) {
  LongRect r;
  GlobalObjectBounds(c, &r);
  // A manager's children are measured from its client area, so its own left and top do not count.
  if (isManager(c)) r = {0, 0, c->width, c->height};
  UIop<UICinnerRectOp>(c, kSlotInnerRect)(c, &r);
  const UIContainer* k = asContainer(c);
  // Taken before the clipping below: a left edge cut off by an outer container must not shift the
  // children's coordinates.
  if (origin) *origin = {r.left - k->scrollX, r.top - k->scrollY};
  if (c->container) {
    LongRect outer;
    if (!UIop<UICchildClipRectOp>(c->container, kSlotChildClipRect)(c->container, &outer, nullptr)) {
      *out = r;
      return 0;
    }
    if (!IntersectLongRect(out, &r, &outer)) return 0;
    return 1;
  }
  *out = r;
  return r.left <= r.right && r.top <= r.bottom;
}

// With insert 0 the child is taken out, otherwise it goes in front of before, or at the end when
// that is null. keepPlace recalculates left and top so that the child stays where it is in the
// window.
int uicInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keepPlace) {
  LongRect window{};
  // Measured first, because the place in the window can no longer be worked out once the links
  // have changed.
  if (keepPlace) GlobalObjectBounds(child, &window);
  if (!insert) {
    if (keepPlace) {
      // Without a container the child has nothing to be relative to, so it keeps window
      // coordinates.
      child->left = window.left;
      child->top = window.top;
    }
    UICremoveObject(c, child);
    return 0;
  }
  // A child has one set of sibling links, so it must leave its old container, by that container's
  // own operation, before it is linked here.
  if (child->container) UICinsertChild(child->container, child, 0, nullptr, keepPlace);
  if (keepPlace) {
    LongPoint origin{0, 0};
    LongPoint zero{0, 0};
    // A probe at (0, 0) yields the window position of the container's coordinate origin. With an
    // origin of (100, 30), a child at (110, 35) in the window gets (10, 5).
    UIObject probe{};
    probe.left = zero.x;
    probe.top = zero.y;
    uicChildOrigin(c, &probe, &origin);
    child->left = window.left - origin.x;
    child->top = window.top - origin.y;
  }
  // The name is settled before the child is linked, so the search for a clash does not meet the
  // child itself in this container.
  if (!(child->modeBits & (kUIMLoading | kUIMNamingDeferred)) && !keepsNames(c)) UICuniqueName(c, child);
  UICinsertObject(c, child, before);
  // Has to follow the linking: uicModeChange finds the new manager through child->container.
  UIop<UIOmodeChangeOp>(child, kSlotModeChange)(child, 0);
  LongRect r;
  ObjectBounds(child, &r);
  // The present bounds are passed as the previous ones. The size then counts as unchanged, so
  // uicBoundsChanged shifts no grandchildren but still works out the extent.
  UIop<UIOboundsChangedOp>(child, kSlotBoundsChanged)(child, &r);
  return 0;
}

namespace {
void uicDraw(UIObject* o, const LongRect* area) {
  o->modeBits &= ~kUIMRepaintPending;
  UIContainer* c = asContainer(o);
  UIManager* m = c->manager;
  LongRect rest = *area;
  // The manager's clip counts only when it has a width; an area wholly outside it draws nothing.
  if (m && m->clip.right > m->clip.left && !IntersectLongRect(&rest, &rest, &m->clip)) return;
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &rest);
  // Drawn from first to last, so later children lie on top. uicHitTest searches in the opposite
  // order to match.
  for (UIObject* child = c->first; child; child = child->next) {
    const bool shown = (child->objectFlags & kUIOVisible) || (m && (m->managerFlags & kUIMgrShowHidden));
    if (!shown || (child->objectFlags & kUIODestroyed)) continue;
    // Placed from the full area and not from the clipped rest, otherwise a partial repaint would
    // shift the children.
    LongRect placed{area->left - c->scrollX + child->left, area->top - c->scrollY + child->top, 0, 0};
    placed.right = placed.left + child->width;
    placed.bottom = placed.top + child->height;
    LongRect meet;
    if (!IntersectLongRect(&meet, &placed, &rest)) continue;
    UIop<UIOdrawOp>(child, kSlotDraw)(child, &placed);
  }
  // The shown scroll bars, unless the whole manager area is being drawn inside the bars.
  if (o->objectFlags & kUIODrawnByContainer) return;
  const bool whole = m && rest.left == m->clip.left && rest.top == m->clip.top && rest.right == m->clip.right &&
                     rest.bottom == m->clip.bottom;
  if (whole) return;
  auto bar = UIop<int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, void*)>(o, kSlotScrollBar);
  if (c->scrollFlags & kUICBarShownH) bar(o, 0x800D, 0, 0, nullptr);
  if (c->scrollFlags & kUICBarShownV) bar(o, 0x400D, 0, 0, nullptr);
}

UIObject* uicHitTest(UIObject* o, LongPoint p) {
  LongRect r;
  ObjectBounds(o, &r);
  if (!LongPtInRect(&p, &r)) return nullptr;
  UIContainer* c = asContainer(o);
  // From the coordinates of o's container to those of its content. With o at left 100 and scrollX
  // 20, a point at x 110 becomes 30.
  LongPoint inner{p.x - o->left + c->scrollX, p.y - o->top + c->scrollY};
  if (UIObject* first = c->first) {
    // Begins with the last child, which is drawn on top; the container itself is the answer when
    // no child takes the point.
    UIObject* child = first->prev;
    for (;;) {
      if (UIObject* hit = UIop<UIOhitTestOp>(child, kSlotHitTest)(child, inner)) return hit;
      if (child == first) break;
      child = child->prev;
    }
  }
  return o;
}

void uicMoved(UIObject* o) {
  for (UIObject* child = asContainer(o)->first; child; child = child->next) UIop<UIOmovedOp>(child, kSlotMoved)(child);
}

void uicBoundsChanged(UIObject* o, const LongRect* previous) {
  UIContainer* c = asContainer(o);
  UIManager* m = c->manager;
  if (m && !(m->managerFlags & kUIMgrNoChildMoves) && !(o->modeBits & kUIMLoading) && previous) {
    // A pure move gives 0, since the children travel with their container. When the left edge
    // moves from 100 to 90 and the width grows from 50 to 60, dx is 10, and the children move
    // right by that much to keep their place in the window.
    std::int32_t dx = (previous->right - previous->left == o->width) ? 0 : previous->left - o->left;
    std::int32_t dy = (previous->bottom - previous->top == o->height) ? 0 : previous->top - o->top;
    if (dx && dx >= c->scrollX) dx -= c->scrollX;
    if (dy && dy >= c->scrollY) dy -= c->scrollY;
    if (dx || dy) {
      // The flag is up exactly while the children are being shifted, so code called from the loop
      // can recognise it.
      m->managerFlags |= kUIMgrMovingChildren;
      for (UIObject* child = c->first; child; child = child->next) {
        LongRect r{child->left + dx, child->top + dy, child->left + dx + child->width, child->top + dy + child->height};
        UIop<UICsetChildBoundsOp>(o, kSlotSetChildBounds)(o, child, &r);
      }
      m->managerFlags &= ~kUIMgrMovingChildren;
    }
  }
  if (!(c->scrollFlags & (kUICExtentFromChildren | kUICExtentIsInner)) || (o->modeBits & kUIMLoading)) {
    // Not built: the scrolling machine keeps the scroll position inside the content here.
  } else {
    // Runs after the shift above, as the extent depends on where the children ended up. It starts
    // as the inner area and grows to the farthest right and bottom edges of the children unless it
    // is fixed to the inner area.
    LongRect inner{0, 0, o->width, o->height};
    UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &inner);
    c->extentW = inner.right - inner.left > 0 ? inner.right - inner.left : 0;
    c->extentH = inner.bottom - inner.top > 0 ? inner.bottom - inner.top : 0;
    if (!(c->scrollFlags & kUICExtentIsInner)) {
      for (UIObject* child = c->first; child; child = child->next) {
        if (child->left + child->width > c->extentW) c->extentW = child->left + child->width;
        if (child->top + child->height > c->extentH) c->extentH = child->top + child->height;
      }
    }
  }
  uioBoundsChanged(o, previous);
}

int uicPutProperty(UIObject* o, std::uint32_t code, void* value) {
  UIContainer* c = asContainer(o);
  // A prototype, or an object without a manager, has nothing on screen to repaint.
  const bool repaint = !(o->objectFlags & kUIOPrototype) && UIOmanager(o);
  auto invalidate = [&] {
    if (repaint) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  };
  switch (code) {
    case 33: {
      auto* p = static_cast<LongPoint*>(value);
      // The scroll position is limited to extent less size: an extent of 300 and a width of 200
      // allow 0 to 100, and content smaller than the object allows only 0. The limited value is
      // written back into the caller's LongPoint.
      const std::int32_t maxX = c->extentW - o->width > 0 ? c->extentW - o->width : 0;
      const std::int32_t maxY = c->extentH - o->height > 0 ? c->extentH - o->height : 0;
      p->x = p->x < 0 ? 0 : p->x > maxX ? maxX : p->x;
      p->y = p->y < 0 ? 0 : p->y > maxY ? maxY : p->y;
      notifyProperty(o, 33);
      return PRdefaultPut(o, code, value);
    }
    case 50: {
      // Invalidated before and after the change, so the area is reported both in the old state and
      // in the new one.
      invalidate();
      if (*static_cast<std::uint16_t*>(value))
        o->objectFlags |= kUIOVisible;
      else
        o->objectFlags &= ~kUIOVisible;
      UICsetVisibility(o);
      invalidate();
      notifyProperty(o, 50);
      return 0;
    }
    case 278: {
      invalidate();
      const bool on = *static_cast<std::uint32_t*>(value) != 0;
      if (on)
        UIOresetModeBits(o, kUIMDisabled);
      else
        UIOsetModeBits(o, kUIMDisabled);
      // The native window, where there is one, has to follow the mode bit.
      if (o->childWindow) EnableWindow(o->childWindow, on);
      invalidate();
      notifyProperty(o, 278);
      return 0;
    }
    default: return uioPutProperty(o, code, value);
  }
}

int uicGetProperty(UIObject* o, std::uint32_t code, void* value) {
  if (code == 278) {
    *static_cast<std::uint32_t*>(value) = (o->modeBits & kUIMDisabled) ? 0 : 1;
    return 0;
  }
  return uioGetProperty(o, code, value);
}

int uicModeChange(UIObject* o, int phase) {
  UIContainer* c = asContainer(o);
  if (!isManager(o)) {
    // Null when the object has just left its container: it is then taken out of the old catalogue
    // and entered in none.
    UIManager* to = o->container ? managerOf(o->container) : nullptr;
    // An object that stays in its manager's catalogue under its number keeps its entry as it is
    // (taken out and entered again, it would come back under the same number).
    if (!to || to != c->manager || !c->number || UIDtoUIO(to, c->number) != o) {
      // The old entry must go while c->manager still points to the old manager.
      if (c->manager && c->number) uidUncatalog(c->manager, o);
      c->manager = to;
      if (c->manager) uidCatalog(c->manager, o);
    }
  } else {
    c->manager = static_cast<UIManager*>(o);
  }
  uioModeChange(o, phase);
  // The children come after this object because each one asks managerOf about its container, which
  // must have its new manager by then. The first error ends the loop.
  for (UIObject* child = c->first; child; child = child->next)
    if (int rc = UIop<UIOmodeChangeOp>(child, kSlotModeChange)(child, phase)) return rc;
  return 0;
}

// Returns 0 when the child may go in. Without check every object is accepted; with it the geometry
// decides.
int uicCanContain(UIObject* c, UIObject* child, int check) {
  if (!check) return 0;
  LongRect r, area;
  if (child->container == c->container) {
    ObjectBounds(child, &r);
  } else {
    GlobalObjectBounds(child, &r);
  }
  area = {0, 0, c->width, c->height};
  OffsetLongRect(&area, c->left, c->top);
  UIop<UICinnerRectOp>(c, kSlotInnerRect)(c, &area);
  const bool inside = r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
  // Bounds that exactly equal the inner area are refused as well; the child has to be smaller in
  // at least one direction.
  return inside && !EqualLongRect(&r, &area) ? 0 : kUIDoesNotFit;
}

void uicSetChildBounds(UIObject*, UIObject* child, const LongRect* r) {
  LongRect previous;
  // The old bounds are kept because the bounds-changed operation compares the old size with the
  // new one.
  ObjectBounds(child, &previous);
  child->left = r->left;
  child->top = r->top;
  child->width = r->right - r->left;
  child->height = r->bottom - r->top;
  UIop<UIOboundsChangedOp>(child, kSlotBoundsChanged)(child, &previous);
}

std::uint16_t refusedCallback(UIObject* o, void* data) {
  auto* c = static_cast<UIObject*>(data);
  // Check 0 leaves the geometry out. uicCanContain then accepts everything, so a refusal comes
  // from a class with an operation of its own.
  return UIop<UICcanContainOp>(c, kSlotCanContain)(c, o, 0) ? 1 : 0;
}

// A move or resize of a child in design mode: flag 8 pulled horizontally, 0x10 vertically,
// 1 pulled back inside, 2 the request leaves the container (re-parent), 4 it is held at the edge.
int uicChildMoveRequest(UIObject* c, UIObject* child, LongPoint* delta, LongRect* request, int mode) {
  UIContainer* k = asContainer(c);
  LongRect inner{0, 0, c->width, c->height};
  UIop<UICinnerRectOp>(c, kSlotInnerRect)(c, &inner);
  const std::int32_t innerW = inner.right - inner.left, innerH = inner.bottom - inner.top;
  const bool fitted = k->scrollFlags & kUICExtentIsInner;
  const std::int32_t extW = fitted ? innerW : k->extentW, extH = fitted ? innerH : k->extentH;
  UIManager* m = k->manager;
  // The limits are the whole content or just the visible part. With an inner width of 200, an
  // extent of 500 and scrollX 50, that is 0 to 500 or 50 to 250.
  const bool whole = !m || (m->managerFlags & kUIMgrWholeContent);
  const std::int32_t leftLimit = whole ? 0 : k->scrollX, topLimit = whole ? 0 : k->scrollY;
  const std::int32_t rightLimit = whole ? extW : k->scrollX + innerW;
  const std::int32_t bottomLimit = whole ? extH : k->scrollY + innerH;
  LongRect r = *request;
  // A request may come mirrored, with left greater than right. The tests work on the normalized
  // rectangle, and the edges are swapped back when the result is written.
  const bool swapX = r.left > r.right, swapY = r.top > r.bottom;
  NormalizeLongRect(&r);
  // An unchanged size means a move, where both edges shift together; in a resize only the edge
  // that crossed the limit is pulled back.
  const bool sameSize = r.right - r.left == child->width && r.bottom - r.top == child->height;
  LongPoint d = *delta;
  int flags = 0;
  bool leaves = false, partly = false;
  // Handles one direction. A move to -5..15 with limit 0 is pulled by 5: it becomes 0..20, the
  // delta grows by 5, and because -5 lies before the content, the child counts as leaving.
  auto axis = [&](std::int32_t& lo, std::int32_t& hi, std::int32_t& dv, std::int32_t loLimit, std::int32_t hiLimit,
                  std::int32_t contentEdge, std::int32_t strip, int flag) {
    if (lo < loLimit) {
      flags |= flag;
      if (lo < 0 || hi < loLimit) leaves = true;
      const std::int32_t by = loLimit - lo;
      dv += by;
      lo = loLimit;
      if (sameSize) hi += by;
    } else if (hi > hiLimit) {
      flags |= flag;
      // Past the far edge there is a tolerance as wide as the scroll bar strip. With limit and
      // content edge at 200 and a strip of 16, a right edge at 210 is only partly outside, while
      // 216 leaves.
      if (!(lo < hiLimit && hi < contentEdge + strip)) leaves = true;
      if (hi > contentEdge) partly = true;
      const std::int32_t by = hi - hiLimit;
      dv -= by;
      hi = hiLimit;
      if (sameSize) lo -= by;
    }
  };
  axis(r.left, r.right, d.x, leftLimit, rightLimit, extW, c->width - innerW, 8);
  axis(r.top, r.bottom, d.y, topLimit, bottomLimit, extH, c->height - innerH, 0x10);
  if (leaves) {
    // One object anywhere in the child's tree that this container refuses is enough to hold the
    // child here. A class with key 19 is not asked.
    const bool refused = c->cls->key != 19 && UIOenumerate(child, refusedCallback, c, 0, 1) != 0;
    flags |= (mode == 1 || refused) ? 4 : 2;
  } else if (flags & 0x18) {
    flags |= partly ? 4 : 1;
  }
  // The child wants to leave, so the outer container has its say, with the rectangle translated
  // into its coordinates. If it holds the child at its own edge (4), its corrected rectangle is
  // translated back and passed on.
  if ((flags & 2) && !(flags & 4)) {
    UIObject* outer = c->container;
    if (outer && outer != c) {
      LongRect moved = *request;
      OffsetLongRect(&moved, c->left - k->scrollX, c->top - k->scrollY);
      LongPoint outerDelta = *delta;
      const int answer =
          UIop<UICchildMoveRequestOp>(outer, kSlotChildMoveRequest)(outer, child, &outerDelta, &moved, 0);
      if (answer & 4) {
        flags |= 4;
        OffsetLongRect(&moved, -(c->left - k->scrollX), -(c->top - k->scrollY));
        *request = moved;
        *delta = outerDelta;
      }
    }
  } else if (flags & 4) {
    *request = {swapX ? r.right : r.left, swapY ? r.bottom : r.top, swapX ? r.left : r.right, swapY ? r.top : r.bottom};
    *delta = d;
  }
  return flags;
}

// These codes go through the children from first to last, all others from last to first.
bool forwardAction(int code) {
  return code == 2816 || code == 2049 || code == 2051 || code == 2053 || code == 2818 || code == 2824 || code == 2826;
}

int uicRecordAction(UIObject* o, UIObject* start, int code) {
  UIContainer* c = asContainer(o);
  const bool forward = forwardAction(code);
  UIObject* first = c->first;
  // Backwards the walk must stop at the first child by comparison, since its prev leads round to
  // the last.
  auto step = [&](UIObject* from) -> UIObject* {
    if (forward) return from->next;
    return from == first ? nullptr : from->prev;
  };
  // The search begins with the neighbour of start, or at the end of the list that fits the
  // direction when there is no start.
  UIObject* child = start ? step(start) : (forward ? first : (first ? first->prev : nullptr));
  for (; child; child = step(child)) {
    const int r = UIop<UICrecordActionOp>(child, kSlotRecordAction)(child, nullptr, code);
    if (r != kUINotHandled) return r;
  }
  // Below the manager an unanswered action goes back to the caller; wrapping round to the other
  // end happens only in the manager.
  if (!isManager(o)) return kUINotHandled;
  if (!start) return kUIWrappedAround;
  // The second round covers what the first left out, up to but not including start. With children
  // A, B, C, start B and a forward code, C is asked first, then A.
  for (child = forward ? first : (first ? first->prev : nullptr); child && child != start; child = step(child)) {
    const int r = UIop<UICrecordActionOp>(child, kSlotRecordAction)(child, nullptr, code);
    if (r != kUINotHandled) return r;
  }
  return kUIWrappedAround;
}

void uicOutline(UIObject* o, int on) {
  // Inversion works as a toggle, so a repeated call with the same state must do nothing, or it
  // would wipe out the frame it should keep.
  if (bool(o->modeBits & kUIMOutline) == bool(on)) return;
  o->modeBits ^= kUIMOutline;
  // A dotted frame drawn by inversion: the second call takes it away again.
  UIManager* m = UIOmanager(o);
  // Without a device context the mode bit has still changed, but nothing is drawn.
  if (!m || !m->dc) return;
  LongRect r;
  GlobalObjectBounds(o, &r);
  LongPoint in[2] = {{r.left, r.top}, {r.right, r.bottom}}, px[2];
  UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, px, in, 2);
  const RECT frame{px[0].x, px[0].y, px[1].x, px[1].y};
  UIxorRect(m->dc, &frame);
}
}  // namespace

// Operations are stored under one common pointer type. Each must be called through UIop with its
// real signature, so a changed parameter list here has to be matched at every call. Only the
// address of gUIObjectClass is used, so the order in which the globals are initialized does not
// matter.
UIClassInfo gUIContainerClass = [] {
  UIClassInfo c{};
  c.className = "UIContainer";
  c.key = 1;
  c.parent = &gUIObjectClass;
  c.objectSize = sizeof(UIContainer);
  c.slotCount = 36;
  c.propertyCount = 5;
  c.properties = kContainerProperties;
  c.flags = kUIClassNoCompilerNames;
  c.version = c.oldestVersion = c.minReader = 1;
  c.ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(uicCreate);
  c.ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(uicDestroy);
  c.ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(uicLoad);
  c.ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(uicResolveIds);
  c.ops[kSlotSave] = reinterpret_cast<UIOpSlot>(uicSave);
  c.ops[kSlotClone] = reinterpret_cast<UIOpSlot>(uicClone);
  c.ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(uicDraw);
  c.ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(uicHitTest);
  c.ops[kSlotMoved] = reinterpret_cast<UIOpSlot>(uicMoved);
  c.ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(uicBoundsChanged);
  c.ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(uicPutProperty);
  c.ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(uicGetProperty);
  c.ops[kSlotEnumerate] = reinterpret_cast<UIOpSlot>(uicEnumerate);
  c.ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(uicModeChange);
  c.ops[kSlotOutline] = reinterpret_cast<UIOpSlot>(uicOutline);
  c.ops[kSlotChildOrigin] = reinterpret_cast<UIOpSlot>(uicChildOrigin);
  c.ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(uicCanContain);
  c.ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(uicInsertChild);
  c.ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(uicChildMoveRequest);
  c.ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(uicSetChildBounds);
  c.ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(uicInnerRect);
  c.ops[kSlotRecordAction] = reinterpret_cast<UIOpSlot>(uicRecordAction);
  c.ops[kSlotChildClipRect] = reinterpret_cast<UIOpSlot>(uicChildClipRect);
  c.ops[kSlotScrollBar] = reinterpret_cast<UIOpSlot>(UIScrollBar);
  c.ops[kSlotScrollIntoView] = reinterpret_cast<UIOpSlot>(UICscrollIntoView);
  return c;
}();

}  // namespace objsvc

using namespace objsvc;

// The parent class must be registered first; if either registration fails, the result is null.
UIClassInfo* UICregister() {
  if (!UIOregister()) return nullptr;
  char text[29];
  loadString(4401, text, sizeof text);
  return RegisterUIClass(&gUIContainerClass, text[0] ? text : nullptr) == 0 ? &gUIContainerClass : nullptr;
}

// Keeps the list's rule: next ends in null, while the prev of the first child points to the last,
// so appending needs no walk. The object must already be out of any other list, as its old links
// are overwritten.
void UICaddObject(UIObject* c, UIObject* o, int atEnd) {
  UIContainer* k = asContainer(c);
  if (!k || !o) return;
  UIObject* first = k->first;
  if (!first) {
    k->first = o;
    o->next = nullptr;
    o->prev = o;
  } else if (atEnd) {
    UIObject* last = first->prev;
    last->next = o;
    o->prev = last;
    o->next = nullptr;
    first->prev = o;
  } else {
    o->next = first;
    // The last child must be read from first->prev before that link is turned to the new object.
    o->prev = first->prev;
    first->prev = o;
    k->first = o;
  }
  o->container = c;
}

void UICinsertObject(UIObject* c, UIObject* o, UIObject* before) {
  UIContainer* k = asContainer(c);
  if (!k || !o) return;
  if (!before || !k->first) return UICaddObject(c, o, 1);
  // Going in front of the first child changes the head of the list, which the plain linking below
  // does not do.
  if (before == k->first) return UICaddObject(c, o, 0);
  // From here on before must be a child of this container, as its links are used directly.
  UIObject* p = before->prev;
  p->next = o;
  o->prev = p;
  o->next = before;
  before->prev = o;
  o->container = c;
}

void UICremoveObject(UIObject* c, UIObject* o) {
  UIContainer* k = asContainer(c);
  // An object that belongs to another container is left alone.
  if (!k || !o || o->container != c) return;
  unlinkChild(k, o);
}

namespace objsvc {
namespace {
// The insert-child operations declared to take a child out plainly, besides the container's own.
constexpr int kPlainRemovals = 4;
// Filled from the front without gaps, so a null entry ends the search.
UICinsertChildOp gPlainRemovals[kPlainRemovals] = {};
// The container whose children are going one after another (UICemptyContainer) when its class
// takes a child out plainly: each child that goes unlinks itself without asking the class.
UIObject* gEmptyingPlain = nullptr;

bool plainRemoval(const UIObject* c) {
  const auto op = reinterpret_cast<UICinsertChildOp>(c->cls->ops[kSlotInsertChild]);
  bool plain = op == uicInsertChild;
  for (int i = 0; !plain && i < kPlainRemovals && gPlainRemovals[i]; ++i) plain = op == gPlainRemovals[i];
  return plain;
}
}  // namespace

// The object must have a container. The short way is equal to the class's operation for plain
// classes; a class with more to do on removal still gets its call.
void uicTakeOut(UIObject* o) {
  UIObject* c = o->container;
  if (c == gEmptyingPlain || plainRemoval(c))
    unlinkChild(static_cast<UIContainer*>(c), o);
  else
    reinterpret_cast<UICinsertChildOp>(c->cls->ops[kSlotInsertChild])(c, o, 0, nullptr, 0);
}
}  // namespace objsvc

// Null, the container's own operation and repeated entries are ignored. Once the table is full, a
// further operation is simply not entered, and its removals go through the class call as before.
void UICdeclarePlainRemoval(UICinsertChildOp op) {
  if (!op || op == uicInsertChild) return;
  for (UICinsertChildOp& slot : gPlainRemovals) {
    if (slot == op) return;
    if (!slot) {
      slot = op;
      return;
    }
  }
}

namespace {
// The emptyings under way in this thread, one inside another, and how many of them go by calls:
// below that depth the objects of a tree go from the bottom up in a loop, so that destroying a
// tree made in memory, however deep, takes no more stack than this.
thread_local int gEmptyingDepth = 0;
constexpr int kEmptyingCalls = 256;

// Destroys an object and its tree from the bottom up: each time the first object at the end of
// the chain of first children, which has no children to empty. An object whose destruction is
// put off (its document defers destroys) stays: the rest then goes the usual way.
// The walk down starts again from the container of the object that went, not from the top, so a
// chain of n containers goes in n steps, not n * n.
void destroyFromBottom(UIObject* o) {
  UIObject* from = o;
  for (;;) {
    UIObject* at = from;
    while (UIContainer* k = asContainer(at)) {
      if (!k->first) break;
      at = k->first;
    }
    if (at == o) {
      UIOdestroy(o);
      return;
    }
    UIObject* const above = at->container;
    // Handles are taken beforehand because neither pointer may be followed after the destroy; a
    // handle that still yields the same pointer shows that the object is there.
    const std::uint32_t handle = UIOhandle(at), aboveHandle = UIOhandle(above);
    UIObject* const outer = gEmptyingPlain;
    // Set for the container of the object about to go and restored afterwards, since an emptying
    // further out relies on its own value.
    gEmptyingPlain = plainRemoval(above) ? above : nullptr;
    UIOdestroy(at);
    gEmptyingPlain = outer;
    // The object is still there, so its destroy was put off. Walking down again would reach it for
    // ever, hence the ordinary call for the rest.
    if (UIOfromHandle(handle) == at) {
      UIOdestroy(o);
      return;
    }
    // Its container lies inside `o` (or is `o`); should the destroy have taken it too, the walk
    // starts from the top again.
    from = above && UIOfromHandle(aboveHandle) == above ? above : o;
  }
}
}  // namespace

void UICemptyContainer(UIObject* c) {
  UIContainer* k = asContainer(c);
  if (!k) return;
  // Emptyings nest: a child that goes empties its own children first.
  UIObject* const outer = gEmptyingPlain;
  gEmptyingPlain = k->first && plainRemoval(c) ? c : nullptr;
  ++gEmptyingDepth;
  UIObject* child = k->first;
  while (child) {
    // Read before the destroy, which may free the child. Following next, instead of taking the
    // first child again, also gets past children whose destroy is put off and which stay in the
    // list.
    UIObject* next = child->next;
    // Up to 256 nested emptyings go by recursion; deeper ones change to the loop, which bounds the
    // use of the stack.
    if (gEmptyingDepth > kEmptyingCalls)
      destroyFromBottom(child);
    else
      UIOdestroy(child);
    child = next;
  }
  --gEmptyingDepth;
  gEmptyingPlain = outer;
}

UIObject* UICfindName(UIObject* c, const char* path, int recurse, int includeSelf) {
  if (!c) return nullptr;
  return findPath(c, path, recurse, includeSelf, false, (c->modeBits & kUIMLookupMode6) ? 6 : 5);
}

// Unlike UICfindName this also looks inside nested scopes. Mode 5 is tried first, and mode 0 only
// when that finds nothing.
UIObject* UICfindNameAbsolute(UIObject* c, const char* path) {
  if (UIObject* o = findPath(c, path, 1, 1, true, 5)) return o;
  return findPath(c, path, 1, 1, true, 0);
}

int UICisUniqueName(UIObject* c, UIObject* o, const char* name) {
  // A missing container or an empty name cannot clash, so it counts as unique.
  if (!c || !name || !*name) return 1;
  for (const char* r : kReservedNames)
    if (compareNoCase(name, r) == 0) return 0;
  if (opensScope(c)) {
    UIObject* found = UICfindName(c, name, 0, 0);
    return !found || found == o;
  }
  UIObject* scope = scopeOf(c);
  char lookup[256];
  scopedLookup(scope, name, lookup);
  UIObject* found = UICfindName(scope, lookup, 1, 1);
  // Finding the object itself is no clash, nor is a hit that insideObj places within it.
  return !found || found == o || (o && insideObj(o, found, nullptr));
}

// Replaces the end of the name with the first free number: "Button12" becomes "Button1" if that is
// free, then "Button2" and so on. The caller's buffer must hold 256 bytes, and a refusal leaves it
// unchanged.
int UICgetUniqueName(UIObject* c, char* name) {
  if (!c || !name) return kUIRefused;
  char base[256];
  std::snprintf(base, sizeof base, "%s", name);
  // Cut before the last run of digits (the digits and what follows them go).
  size_t end = std::strlen(base);
  size_t runStart = end;
  // Searches from the end for a digit and then back to the start of its run, so "Tab3x" is cut to
  // "Tab". A name without digits is kept whole.
  for (size_t i = end; i > 0; --i) {
    if (std::isdigit(static_cast<unsigned char>(base[i - 1]))) {
      runStart = i - 1;
      while (runStart > 0 && std::isdigit(static_cast<unsigned char>(base[runStart - 1]))) --runStart;
      break;
    }
  }
  base[runStart] = 0;
  char text[256];
  for (int n = 1; n <= 32766; ++n) {
    // 249 characters and at most five digits make 254, which fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "%.*s%d", 249, base, n);
    if (nameFree(c, text)) {
      std::strcpy(name, text);
      return 0;
    }
  }
  // No free suffix: the name is left as it was and the request refused.
  return kUIRefused;
}

// Returns 1 only when the object received a new name. 0 covers a name that was already fine,
// naming that is held back, and failure alike.
int UICuniqueName(UIObject* c, UIObject* o) {
  if (!c || !o || (o->objectFlags & kUIOKeepName)) return 0;
  if ((c->modeBits | o->modeBits) & (kUIMLoading | kUIMNamingDeferred)) return 0;
  if (UIOisNamed(o)) {
    if (UICisUniqueName(c, o, UIOnameText(o))) return 0;
    char text[256];
    std::snprintf(text, sizeof text, "%s", UIOnameText(o));
    if (UICgetUniqueName(c, text)) return 0;
    // Copied before the old text is freed, so that running out of memory leaves the object with
    // its old name.
    char* copy = heapCopy(text);
    if (!copy) return 0;
    std::free(reinterpret_cast<char*>(o->name));
    o->name = reinterpret_cast<std::uintptr_t>(copy);
    return 1;
  }
  // An unnamed object: when a named object inside it clashes with a path of the top container,
  // the unnamed object gets a name of its own, which opens a scope.
  const UIContainer* k = asContainer(o);
  if (!k) return 0;
  // The top container is found only for a child that opens a scope: an object added deep in a
  // tree would otherwise walk up the whole tree each time.
  UIObject* top = nullptr;
  for (UIObject* child = k->first; child; child = child->next) {
    if (!opensScope(child)) continue;
    if (!top)
      for (top = c; top->container;) top = top->container;
    char path[256];
    UIOpathName(child, top, path);
    // Hides the child from the walk during the lookup, so that a hit means another object with the
    // same path. The bit must be cleared straight afterwards, or later walks would miss the child.
    child->modeBits |= kUIMSkipEnum;
    UIObject* found = UICfindName(top, path, 1, 1);
    child->modeBits &= ~kUIMSkipEnum;
    if (found && found != child) {
      char text[256];
      std::snprintf(text, sizeof text, "%s", o->cls->className);
      if (UICgetUniqueName(c, text)) return 0;
      char* copy = heapCopy(text);
      if (!copy) return 0;
      // Nothing is freed here: the object was unnamed, so the field held no text of its own.
      o->name = reinterpret_cast<std::uintptr_t>(copy);
      return 1;
    }
  }
  return 0;
}

int UICinUse(UIObject* c) { return c && UIOenumerate(c, inUseCallback, nullptr, 0, 1) ? 1 : 0; }

// The container is passed as data too, so the callback can tell the start of the walk from the
// objects below it.
void UICsetVisibility(UIObject* c) {
  if (c) UIOenumerate(c, visibilityCallback, c, 0, 1);
}
