// An object's own table link: a record that shows its own records of a table (a copy among
// repeated records) reads them through a copy of the link it was given, added to the form's data
// model beside that link, so that moving in one copy leaves the others where they stand.
#include <algorithm>

#include "coresvc/tablelink.h"
#include "dataint.h"
#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"
#include "recordcalls.h"

namespace {

// The copy's record number: a repeated record's row; 0 for any other object.
std::int32_t recordNumberOf(UIObject* object) {
  if (!object || !object->cls || object->cls->key != kFMTypeRecord) return 0;
  return FMrecordCallsOf().recordRow(object);
}

}  // namespace

int FMaddObjectTableLink(UIObject* object, TableLink* link) {
  using namespace layoutrt;
  UIManager* document = object ? UIOmanager(object) : nullptr;
  FormMgr* f = FMrecord(document);
  if (!f || !f->dataModel || !link) return kFMInternal;
  // The copy owns its name and link fields: it stays in the data model after the object goes.
  TableLink* copy = CloneTableLink(link, link->master, 0x21);
  if (!copy) return 33025;
  if (!link->master) FMaddTableLink(copy, f->dataModel, 0);
  // The copy and its subtree take the next numbers of the form's links.
  DWORD last = 0;
  eachTreeLink(f->dataModel, [&](TableLink* l) {
    if (l != copy) last = std::max(last, l->linkId);
  });
  copy->linkId = ++last;
  eachTreeLink(copy->firstOneToOne, [&](TableLink* l) { l->linkId = ++last; });
  eachTreeLink(copy->firstOneToMany, [&](TableLink* l) { l->linkId = ++last; });
  FOnotice n{copy, 0, std::uint32_t(recordNumberOf(object)), object, 7, nullptr, nullptr};
  FMnotify(document, &n);
  return 0;
}
