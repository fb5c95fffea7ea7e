// The check of objects outside a record that take their data through it, which decides who is
// told when the record's table changes, and the small services the record containers share.
#include <algorithm>
#include <vector>

#include "coresvc/tablelink.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "recordsint.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrrecordlayout {

bool holdsRecord(UIObject* o) {
  if (!o) return false;
  if (o->cls && o->cls->key == kFMTypeRecord) return true;
  if (!(o->objectFlags & kUIOContainer)) return false;
  // Objects of class types 32 and 33 keep their own objects out of the search.
  if (o->cls && (o->cls->key == 32 || o->cls->key == 33)) return false;
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next)
    if (holdsRecord(c)) return true;
  return false;
}
bool within(const UIObject* container, const UIObject* o) {
  for (const UIObject* p = o; p; p = p->container)
    if (p == container) return true;
  return false;
}
struct Outside {
  UIObject* moved;
  std::vector<UIObject*> found;
};
std::uint16_t collect(UIObject* o, void* data) {
  auto* s = static_cast<Outside*>(data);
  if (o == s->moved) return 0xFFFF;  // what lies inside is not outside it
  if (!DescendedFrom(o, kFMTypeFormObj)) return 0;
  const UIObject* owner = static_cast<FormObj*>(o)->dataOwner;
  if (owner && within(s->moved, owner)) s->found.push_back(o);
  return 0;
}
TableLink* topOf(TableLink* link) {
  while (link && link->source) link = link->source;
  return link;
}
}  // namespace lrrecordlayout
}  // namespace layoutrt

using namespace layoutrt;
using namespace layoutrt::lrrecordlayout;

int FOBrebindMovedFields(UIObject* o) {
  if (!o || !o->container || !holdsRecord(o)) return 0;
  UIObject* c = o->container;
  UIObject* governing = nullptr;
  TableLink* link = nullptr;
  if (FMrecord(c)) {
    governing = c;
    link = FMrecord(c)->dataModel;
  } else if (DescendedFrom(c, kFMTypeFormObj)) {
    FOnotice n{};
    n.code = 13;
    FOnotify(c, &n);
    governing = n.object;
    link = topOf(n.link);
  }
  if (!governing) return 0;
  Outside s{o, {}};
  UIOenumerate(governing, collect, &s, 0, 1);
  if (s.found.empty()) return 0;
  // An object whose table does not lie under the governing table cannot find its data any more.
  for (UIObject* f : s.found) {
    FOnotice n{};
    n.code = 3;
    FOnotify(f, &n);
    TableLink* own = topOf(n.link);
    if (own && link && own != link && FMtableLinkLevel(own, link, 1) == 0 && FMtableLinkLevel(link, own, 1) == 0)
      return 2;
  }
  return 1;
}

UIObject* layoutrt::rcRebindScope(UIObject* o) {
  if (!FOBrebindMovedFields(o)) return nullptr;
  // The form governs the objects of its pages; a container names what governs its own.
  UIObject* scope = o->container;
  if (FMrecord(scope)) return scope;
  FOnotice n{};
  n.code = 13;
  FOnotify(scope, &n);
  return n.object;
}

void layoutrt::rcTellRebind(UIObject* target, TableLink* link) {
  FOnotice n{};
  n.code = 11;
  n.link = link;
  if (FMrecord(target))
    FMnotify(static_cast<UIManager*>(target), &n);
  else
    FOnotify(target, &n);
}

void layoutrt::rcTellRecordCount(UIObject* to, std::uint32_t count, UIObject* object) {
  if (!to || !DescendedFrom(to, kFMTypeFormObj)) return;
  FOnotice n{};
  n.code = 17;
  n.value = count;
  n.object = object;
  FOnotify(to, &n);
}

bool layoutrt::rcRunningReport(const UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && (f->documentFlags & kFMDocReport) && !(f->documentFlags & kFMDocDesign);
}

bool layoutrt::rcIsRootLink(const UIObject* o, TableLink* link) {
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && link && f->dataModel && topOf(link) == f->dataModel;
}

std::int32_t layoutrt::rcRowsThatFit(const FormTable* t) {
  const FormRecord* row = t->rowRecord;
  if (!row || row->height <= 0) return 1;
  return std::max<std::int32_t>(1, (t->height - row->top) / row->height);
}
