// The table links of a running report: the objects of the report's design name the links of its
// data model, while the run may read other links for them (its answer or copied tables). The
// run's table map turns one into the other.
#include "coresvc/tablelink.h"
#include "layoutrt/reportmode.h"
#include "objsvc/reportdata.h"
#include "shapeops.h"

namespace layoutrt {

TableLink* RPremapTable(UIManager* document, TableLink* link, int direction) {
  if (!link || !document) return link;
  UIManager* page = RMpageDocument(document);
  RMrunData* run = page ? RMrunDataOf(page) : nullptr;
  if (!run || !run->data) return link;
  return direction == 0 ? run->data->runLink(link) : run->data->designLink(link);
}

TableLink* RPrunTableOf(UIObject* object, TableLink* link) {
  UIManager* m = object ? shapeForm(object) : nullptr;
  const FormMgr* f = FMrecord(m);
  if (!f || !(f->documentFlags & kFMDocReport) || (f->documentFlags & kFMDocDesign)) return link;
  return RPremapTable(m, link, 0);
}

}  // namespace layoutrt
