// Automatic embedding: the innermost container of a document that accepts an object placed over
// it, and moving the object there.
#include "coresvc/appinfo.h"
#include "internal.h"
#include "layoutrt/embed.h"

namespace layoutrt {
namespace lrembed {
// Walks the container tree depth first and remembers the last container that accepts the object,
// so a nested one replaces the one around it. FMautoEmbedSelf starts the walk, marks the form as
// searching meanwhile, and moves the object only if bit 2 of its flags is set. visit decides on
// one container and visitChildren goes on below it until the search is stopped.
constexpr std::uint32_t kTypeGroup = 15;
constexpr std::uint32_t kSearching = 0x40000000;  // interaction flag: a container is being sought

// An object counts as within itself.
bool within(const UIObject* o, const UIObject* outer) {
  for (; o; o = o->container)
    if (o == outer) return true;
  return false;
}
bool intersects(UIObject* a, UIObject* b) {
  LongRect x{}, y{};
  GlobalObjectBounds(a, &x);
  GlobalObjectBounds(b, &y);
  // Strict comparisons: areas that only share an edge do not intersect.
  return x.left < y.right && y.left < x.right && x.top < y.bottom && y.top < x.bottom;
}
// Zero means the child is accepted.
int canContain(UIObject* c, UIObject* child, int check) {
  return UIop<UICcanContainOp>(c, kSlotCanContain)(c, child, check);
}

struct Search {
  UIObject* object;
  UIObject* found = nullptr;
  int flags;
  bool stopped = false;
  const FormMgr* form;
};

// True means the page is skipped: in stacked display, a page not holding the object is open only
// if it is current and the object sits directly in a manager.
bool shownPageOnly(const Search& s, UIObject* page) {
  if (!s.form || !(s.form->displayFlags & kFMDispStacked) || page->cls->key != kFMTypePage) return false;
  if (within(s.object, page)) return false;
  const bool inForm = s.object->container && (s.object->container->objectFlags & kUIOManager);
  return !inForm || !(static_cast<FormPage*>(page)->pageState & kFPCurrentPage);
}

void visit(Search& s, UIObject* c);
void visitChildren(Search& s, UIObject* c) {
  if (!(c->objectFlags & kUIOContainer)) return;
  for (UIObject* k = static_cast<UIContainer*>(c)->first; k && !s.stopped; k = k->next) visit(s, k);
}
void visit(Search& s, UIObject* c) {
  // A manager is never itself a candidate.
  if (c->objectFlags & kUIOManager) return visitChildren(s, c);
  const bool destroyed = (c->objectFlags & kUIODestroyed) && !(c->objectFlags & kUIODrawnByContainer);
  // Returning here skips the whole subtree, so the object cannot land in itself or its own
  // descendants.
  if (destroyed || (c->modeBits & 0x31000) || shownPageOnly(s, c) || c == s.object) return;
  if (!(c->objectFlags & kUIOContainer)) return;
  UIObject* current = s.object->container;
  bool taken = false;
  if (c != current) {
    // If the current container refuses the object even unchecked, only containers inside it
    // qualify, and none if it is a group. Bit 1 of the flags drops this test.
    const bool held = !(s.flags & 1) && current && canContain(current, s.object, 0) != 0 &&
                      (!within(c, current) || current->cls->key == kTypeGroup);
    taken = !held && canContain(c, s.object, 1) == 0;
  } else if (!(s.flags & 1)) {
    // A move by nothing asks the current container whether the object may stay where it is.
    LongPoint none{0, 0};
    LongRect r{};
    ObjectBounds(s.object, &r);
    const int answer = UIop<UICchildMoveRequestOp>(c, kSlotChildMoveRequest)(c, s.object, &none, &r, 0);
    if (answer & 0x4) {
      s.found = nullptr;
      s.stopped = true;
      return;
    }
    taken = !(answer & 0x2);
  }
  if (taken) {
    s.found = c;
  } else if (!within(s.object, c) && !(static_cast<UIContainer*>(c)->scrollFlags & kUICExtentIsInner) &&
             !intersects(c, s.object)) {
    // Nothing below is searched when the container neither holds nor touches the object and lacks
    // the extent flag.
    return;
  }
  visitChildren(s, c);
}
}  // namespace lrembed
}  // namespace layoutrt

using namespace layoutrt;

UIObject* FMautoEmbedSelf(UIObject* object, int flags, UIObject* first) {
  if (!object) return nullptr;
  const auto* p = DescendedFrom(object, kFMTypeFormObj) ? static_cast<FormObj*>(object) : nullptr;
  if (!p || !(p->formFlags & kFOAutoEmbed)) return object->container;
  UIManager* d = static_cast<UIContainer*>(object)->manager;
  FormMgr* f = FMrecord(d);
  if (!first) first = d;
  if (!first) return object->container;
  // The earlier state of the bit is kept, so a nested search does not clear the mark of an outer
  // one.
  const std::uint32_t mark = f ? f->interactionFlags & lrembed::kSearching : 0;
  if (f) f->interactionFlags |= lrembed::kSearching;
  lrembed::Search s{object, nullptr, flags, false, f};
  lrembed::visit(s, first);
  if (f) f->interactionFlags = (f->interactionFlags & ~lrembed::kSearching) | mark;
  if (!(flags & 2) || !s.found || s.found == object->container) return s.found;
  // Into the container found, at the same place on the form.
  LongRect at{}, into{};
  // Both places are read before the object changes container, as its left and top are relative:
  // 500 on the form in a container at 300 becomes 200.
  GlobalObjectBounds(object, &at);
  GlobalObjectBounds(s.found, &into);
  if (object->container) UICinsertChild(object->container, object, 0, nullptr, 0);
  object->left = at.left - into.left;
  object->top = at.top - into.top;
  UICinsertChild(s.found, object, 1, nullptr, 0);
  // Follows the insertion because it climbs from the new container; under a selected ancestor the
  // object loses its own selection.
  for (UIObject* c = object->container; c; c = c->container)
    if (!(c->objectFlags & kUIOManager) && DescendedFrom(c, kFMTypeFormObj) &&
        (static_cast<FormObj*>(c)->selectState & kFOSelSelected)) {
      static_cast<FormObj*>(object)->selectState &= ~kFOSelSelected;
      break;
    }
  return s.found;
}
