// The Group: several objects of one container bound into one, selected and moved together,
// with the document's Group and Ungroup commands; and the design grid that coordinates snap to
// while objects are moved, resized or pasted.
#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "objsvc/props.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrgroup {
// Binds selected objects of one container into a Group, dissolves groups again, and rounds
// coordinates to the design grid. Both commands walk the document's object tree for selected
// objects; grouping first asks FMcanGroupSelection for the common container and united bounds.
// Objects change container by being read in page coordinates, taken out, repositioned and
// inserted, so they stay in place on the page. The group's class replaces four operations and
// falls back on the base ones. Grid intervals are kept in sixteenths of a twip, which the snapping
// functions and the interval calculation must agree on.
constexpr std::uint32_t kTypeGroup = 15;
constexpr std::uint32_t kGrouping = 0x800;  // design word: a group is being made
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
PRpropEntry gGroupProperties[] = {
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {56, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
};
#pragma GCC diagnostic pop
const std::uint16_t kRefusedPut[] = {53, 54, 55, 97, 127, 139, 141, 144, 181, 187};
// Property 33 is refused only for reading; putting it still reaches the base operation.
const std::uint16_t kRefusedGet[] = {33, 53, 54, 55, 97, 127, 139, 141, 144, 181, 187};

UIObject* groupCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  static_cast<FormObj*>(o)->formFlags &= ~(kFOEditsText | kFOContainObjects);
  o->layoutFlags |= kFOFitWidth | kFOFitHeight | kFOBreakable | kFOInvisible;
  return o;
}
UIObject* groupHitTest(UIObject* o, LongPoint p) {
  LongRect r;
  ObjectBounds(o, &r);
  if (!LongPtInRect(&p, &r)) return nullptr;
  const std::uint32_t s = static_cast<FormObj*>(o)->selectState;
  // The group normally answers for its whole area, hiding its members. Only with state bit 0x10
  // set and bit 0x1 clear does the base hit test get to look further.
  if ((s & 0x10) && !(s & 0x1)) return baseOp<UIOhitTestOp>(kSlotHitTest)(o, p);
  return o;
}
int groupPut(UIObject* o, std::uint32_t code, void* value) {
  if (refusedId(code, kRefusedPut, int(std::size(kRefusedPut)))) return kPRNotValid;
  return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
}
int groupGet(UIObject* o, std::uint32_t code, void* value) {
  if (refusedId(code, kRefusedGet, int(std::size(kRefusedGet)))) return kPRNotValid;
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}

bool selected(const UIObject* o) {
  return DescendedFrom(o, kFMTypeFormObj) && (static_cast<const FormObj*>(o)->selectState & kFOSelSelected);
}
bool passedOver(const UIObject* o) { return (o->modeBits & 0x2) || !selected(o); }

// Every placed object of the document, depth first; the visitor answers false to stop.
template <typename F>
bool walk(UIObject* c, F&& f) {
  if (!(c->objectFlags & kUIOContainer)) return true;
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o;) {
    // The next sibling is read first because the visitor may move the object to another container.
    // The object's own children are visited afterwards, wherever it now is.
    UIObject* next = o->next;
    if (DescendedFrom(o, kFMTypeFormObj) && !f(o)) return false;
    if (!walk(o, f)) return false;
    o = next;
  }
  return true;
}
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division truncates towards zero, so an inexact negative quotient is lowered by one: -160 /
  // 2880 gives -1, not 0.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
std::int32_t snap(std::int32_t c, std::int32_t origin, std::int32_t interval) {
  if (interval <= 0) return c;
  // With origin 0 and interval 2880 (180 twips), 80 snaps to 0 and 90 to 180, since adding half an
  // interval rounds halves up. Flooring keeps the steps even below the origin: -100 goes to -180.
  // A zero or negative interval turns snapping off.
  const std::int64_t q = floorDiv((std::int64_t(c) - origin) * 16 + interval / 2, interval);
  return std::int32_t(origin + floorDiv(q * interval, 16));
}
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  // A zero divisor gives -1. In a grid interval this ends up negative, which snap treats as no
  // grid.
  if (c == 0) return -1;
  const std::int64_t p = std::int64_t(a) * b;
  return std::int32_t((p + (p < 0 ? -c / 2 : c / 2)) / c);
}
}  // namespace lrgroup

void setupGroup(UIClassInfo* c) {
  c->flags = 0x801;
  c->properties = lrgroup::gGroupProperties;
  c->propertyCount = int(std::size(lrgroup::gGroupProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrgroup::groupCreate);
  c->ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(lrgroup::groupHitTest);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrgroup::groupPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrgroup::groupGet);
}
}  // namespace layoutrt

using namespace layoutrt;

int FMcanGroupSelection(UIManager* document, FMgroupInfo* info) {
  FMgroupInfo local{};
  FMgroupInfo& g = info ? *info : local;
  g = FMgroupInfo{};
  g.mode = 1;
  if (!document) return 0;
  bool stopped = false;
  lrgroup::walk(document, [&](UIObject* o) {
    if (lrgroup::passedOver(o)) return true;
    g.last = o;
    if (o->cls->key == lrgroup::kTypeGroup) ++g.groups;
    LongRect b;
    GlobalObjectBounds(o, &b);
    // The first selected object fixes the container. A selected object inside another selected one
    // has a different container, so such a selection is refused.
    if (!g.container) {
      g.container = o->container;
    } else if (o->container != g.container || (g.container->modeBits & 0x2) ||
               (static_cast<FormObj*>(o)->formFlags & kFONotCopyable)) {
      stopped = true;
      return false;
    }
    if (g.count)
      UnionLongRect(&g.bounds, &g.bounds, &b);
    else
      g.bounds = b;
    ++g.count;
    return true;
  });
  if (stopped || g.count == 0) return 0;
  // A single group answers -1, telling it apart from a selection that cannot be grouped (0) and
  // one that can (1).
  if (g.count == 1) return g.groups == 1 ? -1 : 0;
  return 1;
}

int FMgroupSelection(UIManager* document) {
  FMgroupInfo g{};
  if (FMcanGroupSelection(document, &g) != 1) return kFMInternal;
  UIObject* group = FMcreateObjectOfClass(document, FMclassByName("Group"));
  if (!group) return kFMOutOfMemory;
  UIObject* c = g.container;
  // The group's place in its container's coordinates: the united page bounds less the
  // container's own.
  LongRect inner{};
  // A manager's children are already in page coordinates, so nothing is subtracted. In a container
  // at 400, united bounds starting at 1000 put the group at 600.
  if (c->objectFlags & kUIOManager)
    inner = LongRect{0, 0, 0, 0};
  else
    GlobalObjectBounds(c, &inner);
  group->left = g.bounds.left - inner.left;
  group->top = g.bounds.top - inner.top;
  group->width = g.bounds.right - g.bounds.left + 30;
  group->height = g.bounds.bottom - g.bounds.top + 30;
  // The container is asked before the undo copy and any change to the document, so a refusal only
  // has to destroy the new group.
  if (int rc = UIop<UICcanContainOp>(c, kSlotCanContain)(c, group, 1)) {
    UIOdestroy(group);
    return rc;
  }
  FormMgr* f = FMrecord(document);
  f->designFlags2 |= lrgroup::kGrouping;
  // The undo copy must be taken while the objects are still in their old places.
  FMcloneToUndoStack(document, nullptr);
  UICinsertChild(c, group, 1, nullptr, 0);
  lrgroup::walk(document, [&](UIObject* o) {
    // Objects already moved have the group as container, so the walk does not take them again when
    // it descends into the group.
    if (o == group || lrgroup::passedOver(o) || o->container != c) return true;
    LongRect at;
    // The page position is read before the object is taken out, since it depends on the container.
    // An object at 1300 in bounds starting at 1000 gets left 300 within the group.
    GlobalObjectBounds(o, &at);
    UICinsertChild(c, o, 0, nullptr, 0);
    o->left = at.left - g.bounds.left;
    o->top = at.top - g.bounds.top;
    UICinsertChild(group, o, 1, nullptr, 0);
    selectPlaced(static_cast<FormObj*>(o), 0);
    return true;
  });
  f->designFlags2 &= ~lrgroup::kGrouping;
  selectPlaced(static_cast<FormObj*>(group), 3);
  return 0;
}

int FMungroupSelection(UIManager* document) {
  if (!document) return 0;
  FormMgr* f = FMrecord(document);
  // Groups are collected first because ungrouping relinks the very lists the walk follows. Inner
  // groups that this releases and selects are not dissolved unless they were selected from the
  // start.
  std::vector<UIObject*> groups;
  lrgroup::walk(document, [&](UIObject* o) {
    if (o->cls->key == lrgroup::kTypeGroup && !lrgroup::passedOver(o)) groups.push_back(o);
    return true;
  });
  for (UIObject* group : groups) {
    if (dsvtHasKelMethods(group)) {
      char format[160] = {}, caption[32] = {}, name[256] = {}, text[512];
      loadText(28253, format, sizeof format);
      loadText(28116, caption, sizeof caption);
      UIOgetName(group, name);
      std::snprintf(text, sizeof text, format, name);
      // Answering No keeps only this group; the rest are still processed.
      if (MessageBoxA(document->window, text, caption, MB_YESNO | MB_ICONWARNING) == IDNO) continue;
    }
    selectPlaced(static_cast<FormObj*>(group), 0);
    if (f && (f->designFlags2 & 0x2)) {
      UIop<UIOinvalidateOp>(group, kSlotInvalidate)(group, nullptr, 0);
      group->modeBits |= 0x2000;
    }
    UIObject* c = group->container;
    // The loop ends only because each pass takes the first child out of the group.
    while (UIObject* child = static_cast<UIContainer*>(group)->first) {
      LongRect at, into{};
      GlobalObjectBounds(child, &at);
      if (!(c->objectFlags & kUIOManager)) GlobalObjectBounds(c, &into);
      UICinsertChild(group, child, 0, nullptr, 0);
      child->left = at.left - into.left;
      child->top = at.top - into.top;
      // The group is passed as the reference for the child's place in the container, so it must
      // remain there until its last child has moved.
      UICinsertChild(c, child, 1, group, 0);
      if (DescendedFrom(child, kFMTypeFormObj)) selectPlaced(static_cast<FormObj*>(child), 3);
    }
    FMdeleteToUndoStack(document, group);
  }
  return 0;
}

std::int32_t FMsnapToGridX(UIManager* document, std::int32_t x) {
  const FormMgr* f = FMrecord(document);
  return f ? lrgroup::snap(x, f->gridOrigin[0], f->gridX) : x;
}
std::int32_t FMsnapToGridY(UIManager* document, std::int32_t y) {
  const FormMgr* f = FMrecord(document);
  return f ? lrgroup::snap(y, f->gridOrigin[1], f->gridY) : y;
}
void FMsnapPointToGrid(UIManager* document, LongPoint* p) {
  p->x = FMsnapToGridX(document, p->x);
  p->y = FMsnapToGridY(document, p->y);
}
std::uint32_t FMsnapRectToGrid(UIManager* document, LongRect* r, std::uint32_t edges) {
  auto one = [&](std::uint32_t bit, std::int32_t& v, bool x) {
    if (!(edges & bit)) return;
    const std::int32_t was = v;
    v = x ? FMsnapToGridX(document, v) : FMsnapToGridY(document, v);
    // An edge already on the grid loses its bit, so the result names the edges that really moved.
    // Edges not asked for are left alone.
    if (v == was) edges &= ~bit;
  };
  one(0x1, r->left, true);
  one(0x2, r->right, true);
  one(0x4, r->top, false);
  one(0x8, r->bottom, false);
  return edges;
}
void FMgridSetInterval(std::int32_t* interval, int units, int major, int subdivisions) {
  // The factor 16 gives sixteenths of a twip, so 1 inch in 8 parts is 180 * 16 = 2880. Units 2
  // scales inches to centimetres: 23040 becomes 9071, about 566.9 twips, a fraction whole twips
  // would lose.
  std::int32_t v = lrgroup::mulDiv(1440, major, subdivisions) * 16;
  if (units == 2) v = lrgroup::mulDiv(v, 100, 254);
  interval[0] = interval[1] = v;
}
void FMsetDocumentGridUnits(UIManager* document, int units) {
  if (FormMgr* f = FMrecord(document)) FMsetGridUnits(f, units);
}
int FMgridCalculateInterval(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  // If any of the three settings is zero there is nothing to compute from, so the grid is set up
  // through units 0 instead.
  if (f->gridUnits && f->gridMajor && f->gridSubdivisions) {
    std::int32_t v[2];
    FMgridSetInterval(v, f->gridUnits, f->gridMajor, f->gridSubdivisions);
    f->gridX = v[0];
    f->gridY = v[1];
  } else {
    FMsetGridUnits(f, 0);
  }
  return 0;
}
