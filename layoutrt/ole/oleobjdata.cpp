// The OLE object and the form's data model: the notices it answers (its binding, a data source
// whose table went or was renamed, redraws for the tables it depends on, the mode changes that
// show or hide its control), the refresh of a bound control from its field, the data source set
// from a table and field, and the rule of when a control's window is shown.
#include <cstdlib>
#include <string>
#include <vector>

#include "coresvc/tablelink.h"
#include "layoutrt/data.h"
#include "layoutrt/runcodes.h"
#include "nativectl.h"
#include "objsvc/props.h"
#include "oleobj.h"
#include "oleobjsite.h"
#include "shapeops.h"
#include "win32/oleauto.h"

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

namespace lroledata {
// A value as the variant a control's property takes: logicals, whole numbers, numbers and
// texts as they are, any other value as its text. False when it cannot be converted.
bool variantOf(ValueProp* v, VARIANT* out) {
  VariantInit(out);
  if (!v || (v->flags & kVPBlank)) return true;  // a blank value is an empty variant
  switch (v->type) {
    case kVTLogical:
      out->vt = VT_BOOL;
      out->boolVal = VPget<std::int32_t>(v) ? VARIANT_TRUE : VARIANT_FALSE;
      return true;
    case kVTShort:
      out->vt = VT_I4;
      out->lVal = VPget<std::int16_t>(v);
      return true;
    case kVTByte:
      out->vt = VT_I4;
      out->lVal = VPget<std::uint8_t>(v);
      return true;
    case kVTLong:
      out->vt = VT_I4;
      out->lVal = VPget<std::int32_t>(v);
      return true;
    case kVTNumber:
    case kVTNumber5:
      out->vt = VT_R8;
      out->dblVal = VPget<double>(v);
      return true;
    default: break;
  }
  ValueProp text{};
  NewValueProp(&text);
  const char* t = v->type == kVTText ? VPtext(v) : nullptr;
  if (v->type != kVTText) {
    if (ConvertValueProp(v, &text, kVTText, 0, nullptr) || text.type != kVTText) {
      FreeValueProp(&text);
      return false;
    }
    t = VPtext(&text);
  }
  if (!t) t = "";
  const int n = MultiByteToWideChar(CP_ACP, 0, t, -1, nullptr, 0);
  std::vector<WCHAR> wide(std::size_t(n > 0 ? n : 1), 0);
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, t, -1, wide.data(), n);
  FreeValueProp(&text);
  out->vt = VT_BSTR;
  out->bstrVal = SysAllocString(wide.data());
  return out->bstrVal != nullptr;
}

// A control's variant as a value: logicals, whole numbers, numbers and texts; any other kind
// by its text; empty and null variants blank.
int valueOf(const VARIANT& in, ValueProp* v) {
  NewValueProp(v);
  VARIANT x;
  VariantInit(&x);
  const VARTYPE vt = VARTYPE(in.vt & ~VT_BYREF);
  if (vt == VT_EMPTY || vt == VT_NULL) {
    v->flags |= kVPBlank;
    return 0;
  }
  if (vt == VT_BOOL || vt == VT_I1 || vt == VT_UI1 || vt == VT_I2 || vt == VT_UI2 || vt == VT_I4 || vt == VT_INT) {
    if (FAILED(VariantChangeType(&x, &in, 0, VT_I4))) return kPRIllegalValue;
    v->type = vt == VT_BOOL ? kVTLogical : kVTLong;
    VPset<std::int32_t>(v, vt == VT_BOOL ? (x.lVal ? 1 : 0) : x.lVal);
    return 0;
  }
  if (vt == VT_R4 || vt == VT_R8 || vt == VT_UI4 || vt == VT_UINT || vt == VT_CY) {
    if (FAILED(VariantChangeType(&x, &in, 0, VT_R8))) return kPRIllegalValue;
    v->type = kVTNumber;
    VPset<double>(v, x.dblVal);
    return 0;
  }
  if (FAILED(VariantChangeType(&x, &in, 0, VT_BSTR))) return kPRIllegalValue;
  const int n = WideCharToMultiByte(CP_ACP, 0, x.bstrVal, int(SysStringLen(x.bstrVal)), nullptr, 0, nullptr, nullptr);
  char* text = static_cast<char*>(std::malloc(std::size_t(n > 0 ? n : 0) + 1));
  if (!text) {
    VariantClear(&x);
    return kFMOutOfMemory;
  }
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, x.bstrVal, int(SysStringLen(x.bstrVal)), text, n, nullptr, nullptr);
  text[n > 0 ? n : 0] = 0;
  VariantClear(&x);
  v->type = kVTText;
  v->flags = kVPOwns;
  VPset(v, text);
  return 0;
}
}  // namespace lroledata

int FMoleControlValue(UIObject* o, ValueProp* value, bool put) {
  if (!isOle(o) || !asOle(o)->held || !value) return kPRCannotAccess;
  FormOle* x = asOle(o);
  OleHeld* h = x->held;
  auto* site = dynamic_cast<olesite::ControlSite*>(h->site);
  IDispatch* control = site && h->hasBoundProperty ? site->controlDispatch() : nullptr;
  if (!control) {
    // Without a bound property the control has no value: a read is blank, a write is kept nowhere.
    if (!put) {
      NewValueProp(value);
      value->flags |= kVPBlank;
    }
    return 0;
  }
  int rc = 0;
  if (put) {
    VARIANT arg;
    if (!lroledata::variantOf(value, &arg)) {
      control->Release();
      return kPRIllegalValue;
    }
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS p{&arg, &named, 1, 1};
    x->oleState |= kOleStWritingValue;
    const HRESULT hr = control->Invoke(h->boundProperty, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
    x->oleState &= ~kOleStWritingValue;
    VariantClear(&arg);
    if (FAILED(hr)) rc = kPRIllegalValue;
  } else {
    if (!(x->oleState & kOleStWritingValue)) FMoleRefreshBound(o);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const HRESULT hr = control->Invoke(h->boundProperty, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    if (FAILED(hr)) {
      NewValueProp(value);
      value->flags |= kVPBlank;
    } else {
      rc = lroledata::valueOf(result, value);
    }
    VariantClear(&result);
  }
  control->Release();
  return rc;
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
