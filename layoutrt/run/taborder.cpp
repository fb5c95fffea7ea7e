// Record and field actions of placed objects in run mode: the routing of an action up through
// the containers, the reading order, and each container's move action (explicit next-tab links,
// the cached tab order of its children, the geometric search of the arrow keys).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "internal.h"
#include "layoutrt/runmode.h"

namespace lrtaborder {
// Turns a tab, group or arrow action into a focus move by asking containers from the inside out.
// FDMbubbleAction starts from the active object's place in the tree and calls the record action op
// of one container after another until an answer is neither "not handled" nor "no move".
// FOBmoveAction does the work for a single container: it tries an explicit link, then walks a
// candidate list taken from the cached orderList or made by buildList. The form's activeObject,
// its stale bit and the objects' mode bits are shared state, and ops called on candidates can
// change them during a walk.
constexpr std::uint32_t kTabGroup = 0x200;  // container flag: a tab group

bool isPlaced(const UIObject* o) { return o && DescendedFrom(o, kFMTypeFormObj); }
bool isContainer(const UIObject* o) { return o && (o->objectFlags & kUIOContainer); }
UIObject* firstChild(UIObject* o) { return isContainer(o) ? static_cast<UIContainer*>(o)->first : nullptr; }
std::uint32_t scrollFlagsOf(const UIObject* o) {
  return isContainer(o) ? static_cast<const UIContainer*>(o)->scrollFlags : 0;
}
bool tabStop(const UIObject* o) { return isPlaced(o) && (static_cast<const FormObj*>(o)->formFlags & kFOTabStop); }
// A page that a form shown one page at a time does not show lies on the page shown, and it and
// its objects are out of reach until it is shown.
bool visible(const UIObject* o) {
  // Compares against the whole kFMPageHidden mask, so an object with only part of that mask set
  // still counts as visible.
  return (o->objectFlags & kUIOVisible) && (o->modeBits & kFMPageHidden) != kFMPageHidden;
}
bool deleted(const UIObject* o) { return (o->objectFlags & kUIODeferred) != 0; }
bool disabled(const UIObject* o) { return (o->modeBits & kUIMDisabled) != 0; }
bool arrivedBit(const UIObject* o) { return (o->modeBits & kUIMArrived) != 0; }
bool forwardish(int a) { return a != kActFieldBackward && a != kActFieldGroupBackward; }
bool groupAction(int a) { return a == kActFieldGroupForward || a == kActFieldGroupBackward; }
// This and tabAction are range checks, so the action codes between the two ends must stay
// contiguous and in order.
bool moveAction(int a) { return a >= kActMoveLeft && a <= kActMoveDown; }
bool tabAction(int a) { return a >= kActFieldForward && a <= kActFieldGroupBackward; }

int moveMode(UIObject* o) {
  FormMgr* f = FMrecord(UIOmanager(o));
  return f && (f->run.modeFlags & kFDMEntering) ? 3 : 1;
}
int moveFocus(UIObject* target) { return KELmoveTo(UIOmanager(target), target, moveMode(target)); }

// Whether the object's tree, along visible objects, holds a tab stop (or, for group actions, a
// tab group).
bool holdsStop(UIObject* o, bool group) {
  // An invisible object hides its whole subtree. Disabled objects are not filtered here;
  // FOBmoveAction tests for them when it reaches a candidate.
  if (!visible(o)) return false;
  // A tab group counts for the single-step actions too, even if no tab stop lies inside it.
  if (group ? (scrollFlagsOf(o) & kTabGroup) : (tabStop(o) || (scrollFlagsOf(o) & kTabGroup))) return true;
  for (UIObject* c = firstChild(o); c; c = c->next)
    if (holdsStop(c, group)) return true;
  return false;
}

// The in-place quicksort over index ranges on an explicit stack, the last element the pivot.
template <typename Before>
void quicksort(std::vector<UIObject*>& v, std::size_t count, Before before) {
  if (count < 2) return;
  std::vector<std::pair<long, long>> stack{{0, long(count) - 1}};
  while (!stack.empty()) {
    auto [lo, hi] = stack.back();
    stack.pop_back();
    while (lo < hi) {
      UIObject* pivot = v[std::size_t(hi)];
      long i = lo, j = hi - 1;
      for (;;) {
        while (i <= j && before(v[std::size_t(i)], pivot)) ++i;
        while (j >= i && !before(v[std::size_t(j)], pivot)) --j;
        if (i >= j) break;
        std::swap(v[std::size_t(i)], v[std::size_t(j)]);
      }
      // Here i is the first slot whose element does not go before the pivot, so the swap puts the
      // pivot in its final place and neither part includes it again.
      std::swap(v[std::size_t(i)], v[std::size_t(hi)]);
      // The larger part waits on the stack, the smaller is sorted next.
      if (i - lo > hi - i) {
        // Deferring the larger part keeps the stack logarithmic in the count, even when the pivots
        // split badly.
        stack.push_back({lo, i - 1});
        lo = i + 1;
      } else {
        stack.push_back({i + 1, hi});
        hi = i - 1;
      }
    }
  }
}

// The geometric search: positions inside the object's own coordinates.
struct Box {
  long x, y, w, h;
};
// Adds the offsets of the containers between o and top; top's own position is left out. Boxes can
// be compared only if they were made with the same top.
Box boxIn(UIObject* o, UIObject* top) {
  Box b{o->left, o->top, o->width, o->height};
  for (UIObject* c = o->container; c && c != top; c = c->container) {
    b.x += c->left;
    b.y += c->top;
  }
  return b;
}
// The candidate must start beyond the reference and overlap it by less than half of either size.
// For a move right from x 0, width 100, a candidate of width 100 at x 60 overlaps by 40 and
// passes; at x 40 it overlaps by 60 and fails. A gap gives a negative overlap and passes.
bool inDirection(int a, const Box& c, const Box& r) {
  switch (a) {
    case kActMoveRight: return c.x > r.x && r.x + r.w - c.x < c.w / 2 && r.x + r.w - c.x < r.w / 2;
    case kActMoveLeft: return c.x < r.x && c.x + c.w - r.x < c.w / 2 && c.x + c.w - r.x < r.w / 2;
    case kActMoveDown: return c.y > r.y && r.y + r.h - c.y < c.h / 2 && r.y + r.h - c.y < r.h / 2;
    case kActMoveUp: return c.y < r.y && c.y + c.h - r.y < c.h / 2 && c.y + c.h - r.y < r.h / 2;
    default: return false;
  }
}
// A before B in the geometric order of a move along one axis from R.
bool geometricBefore(int a, Box A, Box B, const Box& R) {
  const bool horizontal = a == kActMoveLeft || a == kActMoveRight;
  auto along = [&](const Box& b) { return horizontal ? b.x : b.y; };
  auto start = [&](const Box& b) { return horizontal ? b.y : b.x; };
  auto length = [&](const Box& b) { return horizontal ? b.h : b.w; };
  // d is how much farther B lies along the move than A. When it is negative the boxes are swapped,
  // so the rules below can take A as the nearer or level one; invert turns the answer back.
  long d = (a == kActMoveRight || a == kActMoveDown) ? along(B) - along(A) : along(A) - along(B);
  bool invert = false;
  if (d < 0) {
    std::swap(A, B);
    d = -d;
    invert = true;
  }
  const long rs = start(R), re = start(R) + length(R);
  auto containsOrWithin = [&](const Box& b) {
    const long s = start(b), e = start(b) + length(b);
    return (s <= rs && e >= re) || (s >= rs && e <= re);
  };
  // Sideways distance from R's span: positive when apart, minus the overlap when they partly cover
  // each other. With R at 0 to 100, a span of 120 to 150 gives 20 and a span of 80 to 150 gives
  // -20.
  auto gap = [&](const Box& b) {
    const long s = start(b), e = start(b) + length(b);
    if (s > rs) return s - std::min(e, re);
    if (e < rs) return rs - e;
    return rs - std::min(e, re);
  };
  bool first;
  if (containsOrWithin(A)) {
    first = true;
  } else if (containsOrWithin(B)) {
    const long g = gap(A);
    // B lines up with R and A does not, so the nearer A keeps its lead only if it overlaps R by at
    // least half of its own length or of R's. An A at 80 to 140 against R at 0 to 100 overlaps by
    // 20 and loses to B.
    first = !(g > 0 || (std::labs(g) < std::labs(length(A)) / 2 && std::labs(g) < std::labs(length(R)) / 2));
  } else {
    const long ga = gap(A), gb = gap(B);
    // With neither lined up, B wins if it is closer sideways by more than it is farther along.
    // Gaps of 40 for A and 10 for B with d 20 put B first; with d 35 A stays first.
    first = !(gb < ga && d < ga - gb && d < std::labs(ga) + length(A));
  }
  return invert ? !first : first;
}

struct Candidates {
  std::vector<UIObject*> list;
  // Index of the first entry to try. A value of -1 or the list's size means there is nothing to
  // try.
  long start = 0;
  bool cached = false;
};

// Gathers tab stops at any depth below o that lie in the direction of the move. A stop that
// qualifies is not searched further; one that does not is still searched for stops inside it.
void collectGeometric(UIObject* o, UIObject* current, UIObject* active, UIObject* top, int action, const Box& ref,
                      std::vector<UIObject*>& out) {
  for (UIObject* c = firstChild(o); c; c = c->next) {
    if (!visible(c)) continue;
    // The subtree of current adds nothing but the active object itself, which buildList looks for
    // at the head of the sorted list.
    if (current && (c == current || FOBisInside(current, c))) {
      if (active && (active == c || FOBisInside(c, active))) out.push_back(active);
      continue;
    }
    if (tabStop(c)) {
      if (inDirection(action, boxIn(c, top), ref)) {
        out.push_back(c);
        continue;
      }
    }
    collectGeometric(c, current, active, top, action, ref, out);
  }
}

// For tab actions the list holds direct children of o that contain a stop, not the stops
// themselves; FOBmoveAction passes the action down into them. For arrow actions it holds the
// stops, sorted from the active object outward.
Candidates buildList(UIObject* o, UIObject* current, int action) {
  Candidates r;
  FormMgr* f = FMrecord(UIOmanager(o));
  UIObject* active = f ? f->activeObject : nullptr;
  // Without an active object there is no reference box, so an arrow move falls back to the forward
  // tab order.
  if (!active && moveAction(action)) action = kActFieldForward;
  if (tabAction(action)) {
    const bool group = groupAction(action);
    // current stays in the list even if it holds no stop, because its index gives the starting
    // point.
    for (UIObject* c = firstChild(o); c; c = c->next)
      if (c == current || holdsStop(c, group)) r.list.push_back(c);
    const std::size_t n = r.list.size();
    quicksort(r.list, n, [](UIObject* a, UIObject* b) { return FOBfollows(b, a) != 0; });
    const bool forward = forwardish(action);
    if (current) {
      // The defaults lie outside the list, so nothing is tried if current is not found. In a list
      // A, B, C with current B, forward starts at 2 and backward at 0.
      long at = forward ? long(n) : -1;
      for (std::size_t i = 0; i < n; ++i) {
        if (r.list[i] == current) {
          at = forward ? long(i) + 1 : long(i) - 1;
          break;
        }
        if (group && (forward ? !FOBfollows(current, r.list[i]) : FOBfollows(current, r.list[i]) != 0)) {
          at = forward ? long(i) : long(i) - 1;
          break;
        }
      }
      r.start = at;
    } else {
      r.start = forward ? 0 : long(n) - 1;
    }
    // Index 1 is past the end of a one-entry list, in both directions. A group action from a
    // current that is no tab group gets 0 instead, so the sole entry is still tried.
    if (n == 1) r.start = (current && (!group || (scrollFlagsOf(current) & kTabGroup))) ? 1 : 0;
    if (!group && (action == kActFieldForward || action == kActFieldBackward) && isPlaced(o)) {
      // The extra zeroed slot is the null that ends the list for FOBmoveAction. The object owns
      // the array through orderList, and it must come from the C heap because the next rebuild
      // releases it with free. If the allocation fails, the list is still used, just not cached.
      auto* cache = static_cast<UIObject**>(std::calloc(n + 1, sizeof(UIObject*)));
      if (cache) {
        std::copy(r.list.begin(), r.list.end(), cache);
        auto* p = static_cast<FormObj*>(o);
        std::free(p->orderList);
        p->orderList = cache;
        r.cached = true;
        if (f) f->state &= ~kFMStCachesStale;
      }
    }
    return r;
  }
  // Geometric: the active object is the reference.
  if (!active) return r;
  const Box ref = boxIn(active, o);
  collectGeometric(o, current, active, o, action, ref, r.list);
  quicksort(r.list, r.list.size(), [&](UIObject* a, UIObject* b) {
    return geometricBefore(action, boxIn(a, o), boxIn(b, o), ref);
  });
  r.start = (!r.list.empty() && r.list[0] == active) ? 1 : 0;
  return r;
}
}  // namespace lrtaborder

using namespace layoutrt;

int FMmapMoveAction(int action) {
  switch (action) {
    case kActFieldLeft: return kActMoveLeft;
    case kActFieldRight: return kActMoveRight;
    case kActFieldUp: return kActMoveUp;
    case kActFieldDown: return kActMoveDown;
    default: return action;
  }
}

UIObject* FOBfindRecordScope(UIObject* object) {
  if (!object) return nullptr;
  UIObject* o = object;
  while (o->container && !(lrtaborder::scrollFlagsOf(o) & kUICRecordScope)) o = o->container;
  return o;
}

// Tells whether a comes after b in reading order. It compares raw positions, so both must share a
// container. Equal positions give 0 both ways.
int FOBfollows(UIObject* a, UIObject* b) {
  const long al = a->left, at = a->top, ar = a->left + a->width, ab = a->top + a->height;
  const long bl = b->left, bt = b->top, br = b->left + b->width, bb = b->top + b->height;
  if (at > bt) {
    if (al >= bl || at >= bb) return 1;
    // a starts lower but further left, so the overlap decides whether they share a row. With b
    // from 0 to 20, an a starting at 15 overlaps by 5, under half, and follows; at 5 it overlaps
    // by 15, and the right edges decide.
    const long overlap = bb - at;
    if (overlap < (bb - bt) / 2) return 1;
    return ar >= br ? 1 : 0;
  }
  if (al <= bl || bt >= ab) return 0;
  const long overlap = ab - bt;
  if (overlap < (ab - at) / 2) return 0;
  return br < ar ? 1 : 0;
}

int FDMbubbleAction(UIObject* object, UIObject* fromChild, int action) {
  if (!object) return kFDMNotHandled;
  action = FMmapMoveAction(action);
  UIManager* document = UIOmanager(object);
  FormMgr* f = FMrecord(document);
  // Without a child the route has to start at the active object's branch or, failing that, at the
  // object's own container. Only a root with no active object inside goes on to the op with a null
  // child.
  if (!fromChild) {
    UIObject* active = f ? f->activeObject : nullptr;
    if (active && active != object && FOBisInside(object, active)) {
      UIObject* child = active;
      while (child->container != object) child = child->container;
      return FDMbubbleAction(object, child, action);
    }
    if (object->container) return FDMbubbleAction(object->container, object, action);
  }
  int rc = UIop<UICrecordActionOp>(object, kSlotRecordAction)(object, fromChild, action);
  if (rc != kFDMNotHandled && rc != kFDMNoMove) return rc;
  if (object->objectFlags & kUIOManager) {
    if (!fromChild) return object->cls->key == kFMTypeFormData ? kFDMCannotMove : rc;
    // The top was reached from a child without a move, so the action is tried once more with no
    // current. An op built on FOBmoveAction then starts from the first or last entry, which wraps
    // the tab order around.
    return UIop<UICrecordActionOp>(object, kSlotRecordAction)(object, nullptr, action);
  }
  // At a record scope a group action is first tried as a single step one level up. The result
  // counts only if the active object changed or is gone; otherwise the group action itself climbs
  // on.
  if (lrtaborder::groupAction(action) && (lrtaborder::scrollFlagsOf(object) & kUICRecordScope) && object->container) {
    auto* doc = static_cast<UIContainer*>(document);
    doc->state &= ~0x10u;
    UIObject* before = f ? f->activeObject : nullptr;
    const int single = action == kActFieldGroupForward ? kActFieldForward : kActFieldBackward;
    const int tried = FDMbubbleAction(object->container, object, single);
    UIObject* after = f ? f->activeObject : nullptr;
    if (after != before || !after) return tried;
    doc->state |= 0x10u;
  }
  if (!object->container) return rc;
  return FDMbubbleAction(object->container, object, action);
}

int FOBmoveAction(UIObject* object, UIObject* current, int action) {
  action = FMmapMoveAction(action);
  int answer = kFDMNotHandled;
  if (!lrtaborder::moveAction(action) && !lrtaborder::tabAction(action)) return answer;
  if (current && FOBisInside(object, current)) {
    std::vector<UIObject*> between;
    // Containers between current and object get their turn first, innermost outward. For X in B in
    // A in object, B is asked with X, then A with B, and current ends as A, a direct child of
    // object.
    for (UIObject* c = current->container; c && c != object; c = c->container) between.push_back(c);
    UIObject* path = current;
    for (UIObject* c : between) {
      const int rc = UIop<UICrecordActionOp>(c, kSlotRecordAction)(c, path, action);
      if (rc != kFDMNotHandled && rc != kFDMNoMove) return rc;
      path = c;
    }
    current = path;
  }
  // Explicit links.
  if (current && lrtaborder::isPlaced(current) && (action == kActFieldForward || action == kActFieldBackward)) {
    auto* p = static_cast<FormObj*>(current);
    UIObject* link = action == kActFieldForward ? p->nextTab : p->prevTab;
    // A link to an object already arrived at is ignored, and a link that gives "no move" falls
    // through to the ordinary order.
    if (link && !lrtaborder::arrivedBit(link)) {
      const int rc = lrtaborder::moveFocus(link);
      if (rc != kFDMNoMove) return rc;
    }
  }
  lrtaborder::Candidates c;
  auto* placed = lrtaborder::isPlaced(object) ? static_cast<FormObj*>(object) : nullptr;
  FormMgr* f = FMrecord(UIOmanager(object));
  const bool stale = f && (f->state & kFMStCachesStale);
  bool forward = lrtaborder::forwardish(action);
  if (placed && placed->orderList && !stale && (action == kActFieldForward || action == kActFieldBackward)) {
    auto** cache = static_cast<UIObject**>(placed->orderList);
    for (UIObject** p = cache; *p; ++p) c.list.push_back(*p);
    c.cached = true;
    long at = -1;
    for (std::size_t i = 0; i < c.list.size(); ++i)
      if (c.list[i] == current) at = long(i);
    if (action == kActFieldForward) {
      c.start = at < 0 ? 0 : at + 1;
    } else {
      // Nothing precedes the first child, so the caller can pass the action to the next container.
      if (at == 0) return kFDMNotHandled;
      c.start = at < 0 ? long(c.list.size()) - 1 : at - 1;
    }
  } else {
    c = lrtaborder::buildList(object, current, action);
    if (lrtaborder::moveAction(action)) forward = true;
  }
  void* cacheAtStart = placed ? placed->orderList : nullptr;
  for (long i = c.start; i >= 0 && i < long(c.list.size()); i += forward ? 1 : -1) {
    // A call on an earlier candidate may have rebuilt this container's order; a changed pointer
    // ends the walk, since the copied list may be out of date.
    if (c.cached && placed && placed->orderList != cacheAtStart) break;
    UIObject* candidate = c.list[std::size_t(i)];
    if (candidate->cls->key == kFMTypeEditRegion && candidate->container) candidate = candidate->container;
    if (lrtaborder::deleted(candidate)) continue;
    // These states are tested at the time of use because a cached list may be older than they are.
    // A candidate that cannot take focus itself gets the action with no current, and a group
    // action becomes a single step inside it.
    if (!lrtaborder::tabStop(candidate) || lrtaborder::disabled(candidate) || !lrtaborder::visible(candidate)) {
      const int passed = lrtaborder::groupAction(action)
                             ? (lrtaborder::forwardish(action) ? kActFieldForward : kActFieldBackward)
                             : action;
      answer = UIop<UICrecordActionOp>(candidate, kSlotRecordAction)(candidate, nullptr, passed);
      if (answer != kFDMNotHandled && answer != kFDMNoMove) return answer;
      continue;
    }
    if (lrtaborder::arrivedBit(candidate)) return current ? kFDMNotHandled : 0;
    answer = lrtaborder::moveFocus(candidate);
    // Only "no move" lets the walk go on; any other result, errors included, is the final answer.
    if (answer != kFDMNoMove) return answer;
  }
  return answer;
}

// Lists the other tab stops in the same record, or in the whole form if no record encloses the
// object. The order is that of the child lists, not the reading order, and visibility plays no
// part.
int FOBgetNextTabList(FOBnextTabRequest* request) {
  if (!request || !request->object) return kFMInternal;
  UIObject* o = request->object;
  if (!lrtaborder::tabStop(o)) return 33859;
  UIObject* scope = nullptr;
  for (UIObject* c = o->container; c && !scope; c = c->container)
    if (c->cls->key == kFMTypeRecord) scope = c;
  if (!scope) scope = UIOmanager(o);
  std::vector<UIObject*> found;
  std::vector<UIObject*> stack;
  for (UIObject* c = lrtaborder::firstChild(scope); c; c = c->next) stack.push_back(c);
  // Children go on the stack in reverse, so the first child is popped first and the walk is depth
  // first.
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    UIObject* c = stack.back();
    stack.pop_back();
    if (c == o) continue;
    if (lrtaborder::tabStop(c)) {
      found.push_back(c);
      continue;
    }
    std::vector<UIObject*> kids;
    for (UIObject* k = lrtaborder::firstChild(c); k; k = k->next) kids.push_back(k);
    for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack.push_back(*k);
  }
  auto* list = static_cast<UIObject**>(std::malloc((found.size() + 1) * sizeof(UIObject*)));
  if (!list) return kFMOutOfMemory;
  // Stays -1 when the object has no explicit next link or the link's target is not in the list.
  request->current = -1;
  UIObject* next = static_cast<FormObj*>(o)->nextTab;
  for (std::size_t i = 0; i < found.size(); ++i) {
    list[i] = found[i];
    if (found[i] == next) request->current = int(i);
  }
  list[found.size()] = nullptr;
  // The caller takes over the malloc'd array. Its length leaves out the closing null, and an empty
  // result is still a valid array.
  request->list = list;
  request->length = int(found.size());
  return 0;
}
