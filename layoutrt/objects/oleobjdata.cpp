// The OLE object and the form's data model: the notices it answers (its binding, a data source
// whose table went or was renamed, redraws for the tables it depends on, the mode changes that
// show or hide its control), the refresh of a bound control from its field, the data source set
// from a table and field, and the rule of when a control's window is shown.
#include <string>

#include "coresvc/tablelink.h"
#include "layoutrt/data.h"
#include "layoutrt/runmode.h"
#include "nativectl.h"
#include "objsvc/props.h"
#include "oleobj.h"
#include "oleobjsite.h"
#include "shapeops.h"

namespace layoutrt {
namespace lroledata {

TableLink* boundLink(FormOle* x) {
  return x->boundLink ? FMtableFromID(shapeForm(x), x->boundLink) : nullptr;
}

// Whether the data source's table depends on the notified table.
bool dependsOn(FormOle* x, TableLink* notified) {
  TableLink* bound = boundLink(x);
  return bound && notified && FMdependsOnTable(bound, notified);
}

void redraw(UIObject* o) {
  if (shapeForm(o)) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}

// Shows or hides the object's control window by the rule.
void followVisibility(UIObject* o) {
  FormOle* x = asOle(o);
  if (!x->held || !x->held->native || !x->held->native->driver()) return;
  HWND w = x->held->native->driver()->window();
  if (!w || !IsWindow(w)) return;
  ShowWindow(w, FMoleControlShown(o) ? SW_SHOWNA : SW_HIDE);
}

void tellMode(UIObject* o, DWORD userMode) {
  auto* control = dynamic_cast<olesite::ControlSite*>(asOle(o)->held->site);
  if (control) control->ambientChanged(userMode);
  followVisibility(o);
}

using NotifyOp = std::uint32_t (*)(UIObject*, FOnotice*);

std::uint32_t oleNotify(UIObject* o, FOnotice* n) {
  FormOle* x = asOle(o);
  const auto base = [&] { return baseOp<NotifyOp>(kFOSlotNotify)(o, n); };
  if (!x->held) return base();
  OleHeld* h = x->held;
  switch (n->code) {
    case 3:  // the object's binding
      n->link = boundLink(x);
      n->field = x->boundField;
      return 0;
    case 10:
      n->link = boundLink(x);
      n->field = x->boundField;
      if (n->report) n->report(o, n);
      return 0;
    case 22:  // bind this object's data source again
      if (n->object == o && !h->dataSource.empty()) {
        const std::string source = h->dataSource;
        FMolePutDataSource(o, source.c_str());
      }
      return base();
    case 30:
      x->oleState |= kOleStVisibilityPending;
      if (x->boundLink) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 1);
      return base();
    case 33: {  // back to design: the control sees the design mode
      x->oleState &= ~kOleStVisibilityPending;
      FormMgr* f = FMrecord(shapeForm(o));
      const std::uint32_t was = f ? f->documentFlags : 0;
      if (f) f->documentFlags |= kFMDocDesign;
      tellMode(o, 0);
      if (f) f->documentFlags = was;
      return base();
    }
    case 43:  // the form runs: the control sees the run mode
      if (x->oleState & kOleStVisibilityPending) tellMode(o, 1);
      return base();
    case 6:
    case 12: {
      // A data source whose table left the data model, or was renamed, is cleared.
      if (!h->dataSource.empty()) {
        TableLink* bound = boundLink(x);
        const std::size_t open = h->dataSource.find('['), dot = h->dataSource.rfind('.');
        const std::string table = open == std::string::npos || dot == std::string::npos || dot < open
                                      ? std::string()
                                      : h->dataSource.substr(open + 1, dot - open - 1);
        if (!bound || !bound->tableName || compareNoCase(bound->tableName, table.c_str()) != 0)
          FMolePutDataSource(o, "");
      }
      return base();
    }
    case 21:
    case 26:
    case 27:
    case 28:
    case 31:
    case 36:
    case 37:
    case 38:
    case 40:
    case 42:
      if (dependsOn(x, n->link)) {
        x->oleState |= kOleStRebind;
        redraw(o);
      }
      return base();
    case 24:
    case 25:
    case 41:
      if (dependsOn(x, n->link)) {
        x->oleState |= kOleStRebind;
        redraw(o);
        return 0;
      }
      return base();
    default: return base();
  }
}

}  // namespace lroledata

void FMsetupOleData(UIClassInfo* c) { c->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(lroledata::oleNotify); }

int FMoleControlShown(UIObject* o) {
  if (!isOle(o)) return 0;
  UIManager* m = shapeForm(o);
  const FormMgr* f = FMrecord(m);
  if (!m || !f) return 0;
  FormOle* x = asOle(o);
  const bool documentSite = x->held && x->held->site && !dynamic_cast<olesite::ControlSite*>(x->held->site);
  if (documentSite || x->kind == kOleKindDocument) return 1;
  if (m->modeBits & 0x21) return 0;
  if (!(f->documentFlags & kFMDocDesign) && !(o->objectFlags & kUIOVisible)) return 0;
  return 1;
}

// A bound control takes its field's value before it is drawn or read, once each time it is
// to be bound again.
void FMoleRefreshBound(UIObject* o) {
  if (!isOle(o) || !asOle(o)->held) return;
  FormOle* x = asOle(o);
  if (x->kind == kOleKindDocument || !x->boundLink || !x->boundField || !(x->oleState & kOleStRebind)) return;
  const FormMgr* f = FMrecord(shapeForm(o));
  if (!f || !(f->run.runFlags & kFDMTablesOpen)) return;
  x->oleState &= ~kOleStRebind;
  TableLink* link = lroledata::boundLink(x);
  if (!link) return;
  // The link's current record is the one the form shows: its buffer is read as it is.
  ValueProp v{};
  NewValueProp(&v);
  if (FMrecBufGetValuePropRPOnly(link, nullptr, x->boundField, &v) == 0) {
    x->oleState |= kOleStReadingBound;
    UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, kPRidValue, &v);
    x->oleState &= ~kOleStReadingBound;
  }
  FreeValueProp(&v);
}

}  // namespace layoutrt

using namespace layoutrt;

int OLE2dataSourceFromField(UIObject* o, TableLink* link, std::uint16_t field) {
  if (!isOle(o) || !link) return 0;
  char name[256] = {};
  if (!shapeForm(o) || FMfieldName(link, field, name) != 0) return 0;
  const std::string text = std::string("[") + (link->tableName ? link->tableName : "") + "." + name + "]";
  return FMolePutDataSource(o, text.c_str());
}

// Shows or hides the control windows of every OLE object in a container by the rule.
void OLE2updateVisibility(UIObject* container) {
  if (!container) return;
  auto visit = [](UIObject* o, void*) -> std::uint16_t {
    if (isOle(o)) lroledata::followVisibility(o);
    return 0;
  };
  UIOenumerate(container, visit, nullptr, 1, 1);
}
