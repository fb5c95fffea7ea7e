// A record's layout from its table's fields (a Record bound to a table by its TableName gets a
// field for each field of the table), and the check of objects outside a record that take their
// data through it, which decides who is told when the record's table changes.
#include <algorithm>
#include <vector>

#include "coresvc/tablelink.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/runmode.h"
#include "layoutrt/selection.h"
#include "recordsint.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrrecordlayout {
constexpr int kCouldNotFit = 33810, kNoLink = 33026;
constexpr std::int32_t kMarginLimit = 144;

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

int FMlayoutRecord(TableLink* link, UIObject* container, std::uint32_t style, const FMlinkBindingList* list) {
  if (!link) return kNoLink;
  UIManager* d = container ? shapeForm(container) : nullptr;
  FormMgr* f = FMrecord(d);
  if (!f || !list) return kRCCannotAccess;
  const FMlinkBindings* entry = nullptr;
  for (std::uint32_t i = 0; i < list->count && !entry; ++i)
    if (list->entries[i].link == link) entry = &list->entries[i];
  if (!entry || entry->count == 0) return 0;
  // The margins and gaps of the container.
  const std::int32_t w = container->width, h = container->height;
  const std::int32_t gapX = std::min(w / 256, kMarginLimit), gapY = std::min(h / 256, kMarginLimit);
  std::int32_t x = std::min(w / 64, kMarginLimit), y = std::min(h / 64, kMarginLimit);
  if (!(style & kFMLayoutIgnoreHeld))
    for (UIObject* c = static_cast<UIContainer*>(container)->first; c; c = c->next) y = std::max(y, c->top + c->height + gapY);
  LongRect usable{0, 0, w, h};
  UIop<UICinnerRectOp>(container, kSlotInnerRect)(container, &usable);
  const std::int32_t lineStart = x;
  std::int32_t wrap = y;
  FMopenErrors(d);
  int rc = 0;
  for (std::uint32_t i = 0; i < entry->count; ++i) {
    const FieldBinding& b = entry->bindings[i];
    if (!b.fieldNumber) continue;
    FormField* field = FFfield(FMcreateObjectOfClass(d, FMclassByName("Field")));
    if (!field) {
      FMlogError(d, kFMOutOfMemory, 1);
      rc = kFMOutOfMemory;
      break;
    }
    FFsetDisplayType(field, kFDEdit);
    if (FFdefineField(field, &b)) {
      UIOdestroy(field);
      continue;
    }
    LongPoint size = FMestimateFieldSize(d, int(field->font), lrtable::bindingCharacters(b));
    LongRect inner{0, 0, 10000, 10000};
    UIop<UICinnerRectOp>(field, kSlotInnerRect)(field, &inner);
    size.x += inner.left + (10000 - inner.right);
    size.y += inner.top + (10000 - inner.bottom);
    // Across, then on the next line when the field would pass the right edge.
    if (x > lineStart && x + size.x > usable.right) {
      x = lineStart;
      y = wrap;
    }
    if (x >= usable.right || y >= usable.bottom) {
      FMlogError(d, kCouldNotFit, 0);
      UIOdestroy(field);
      continue;
    }
    // Fitted into what is left of the container.
    size.x = std::min(size.x, usable.right - x);
    size.y = std::min(size.y, usable.bottom - y);
    field->left = x;
    field->top = y;
    field->width = std::max<std::int32_t>(1, size.x);
    field->height = std::max<std::int32_t>(1, size.y);
    UICinsertChild(container, field, 1, nullptr, 0);
    field->dataOwner = container->cls->key == kFMTypeRecord ? container : nullptr;
    x += field->width + gapX;
    wrap = std::max(wrap, field->top + field->height + gapY);
  }
  FOBcomputeExtent(container);
  FMcloseErrors(d);
  return rc;
}
