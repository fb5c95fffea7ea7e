// The event sink of controls on forms (see eventsink.h).
#include "eventsink.h"

#include "nativectl.h"
#include "win32/ole.h"

namespace layoutrt::nwc {
namespace {
// Turns a control's events into calls of the form object's script methods. ConnectFormEvents makes
// a sink, has build() fill its table from the events type information and only then connects it,
// so the table is ready for the first event. Invoke looks up the event's member id there and
// passes the arguments to the services' invoke. The table keeps each event's method as found when
// it was built, so refresh() must run after the form's methods change. The sink is reference
// counted and holds its own reference on the type information.
std::string narrow(BSTR b) {
  std::string out;
  if (!b) return out;
  for (const WCHAR* p = b; *p; ++p) out += *p < 0x80 ? char(*p) : '?';
  return out;
}
VARTYPE baseOf(const TYPEDESC& d) {
  // A pointer parameter is reduced by one level only: a pointer to a VT_I4 gives VT_I4, and other
  // types give their own tag.
  if (d.vt == VT_PTR && d.lptdesc) return d.lptdesc->vt;
  return d.vt;
}
}  // namespace

EventSink::EventSink(const IID& events, void* object, const SinkServices* services)
    : events_(events), object_(object), services_(services) {}
EventSink::~EventSink() {
  if (info_) info_->Release();
}
ULONG EventSink::Release() {
  const ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}
HRESULT EventSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IDispatch || iid == IID_IUnknown || iid == events_) {
    AddRef();
    *out = static_cast<IDispatch*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
HRESULT EventSink::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}
HRESULT EventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT EventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) {
  if (ids) ids[0] = 0;
  return E_NOTIMPL;
}
HRESULT EventSink::Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* exception, UINT* argumentError) {
  if (iid != IID_NULL) return E_INVALIDARG;
  VARIANT local;
  if (!result) result = &local;
  VariantInit(result);
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  // An event that comes while the form is not running is answered with S_OK, as is one without an
  // entry or a method, so the control sees no failure.
  if (!services_ || !services_->running || !services_->running(object_)) return S_OK;
  for (const Entry& e : entries_) {
    if (e.id != member) continue;
    if (e.method && services_->invoke)
      services_->invoke(SinkCall{object_, e.method, params, result, exception, argumentError});
    break;
  }
  return S_OK;
}

int EventSink::build(ITypeInfo* info) {
  if (!info) return 0;
  // The new reference is taken before the old one is dropped, so building again from the same type
  // information cannot free it in between.
  info->AddRef();
  if (info_) info_->Release();
  info_ = info;
  entries_.clear();
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr)) || !attr) return 0;
  const UINT functions = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < functions; ++i) {
    FUNCDESC* d = nullptr;
    if (FAILED(info->GetFuncDesc(i, &d)) || !d) continue;
    if (d->wFuncFlags & FUNCFLAG_FRESTRICTED) {
      info->ReleaseFuncDesc(d);
      continue;
    }
    Entry e{};
    e.id = d->memid;
    // The position in the type information, not in entries_: skipped restricted events make the
    // two differ, and refresh() needs this one to fetch the description again.
    e.index = i;
    // One slot more than the parameters, for the event's own name. An event with two parameters
    // gets three slots, and slot j describes parameter j - 1.
    const UINT count = UINT(d->cParams) + 1;
    std::vector<BSTR> names(count, nullptr);
    UINT got = 0;
    info->GetNames(d->memid, names.data(), count, &got);
    for (UINT j = 0; j < count; ++j) {
      e.names.push_back(j < got ? narrow(names[j]) : std::string());
      if (names[j]) SysFreeString(names[j]);
    }
    e.types.assign(count, 0);
    e.baseTypes.assign(count, 0);
    e.descs.assign(count, TYPEDESC{});
    for (UINT j = 1; j < count; ++j) {
      const TYPEDESC& t = d->lprgelemdescParam[j - 1].tdesc;
      e.types[j] = t.vt;
      e.baseTypes[j] = baseOf(t);
      e.descs[j] = t;
      // What a reference or an array points at belongs to the released description.
      if (t.vt == VT_PTR || t.vt == VT_CARRAY) e.descs[j].lptdesc = nullptr;
    }
    e.method = methodOf(e, d);
    info->ReleaseFuncDesc(d);
    entries_.push_back(std::move(e));
  }
  return 1;
}
void* EventSink::methodOf(const Entry& e, const FUNCDESC* d) const {
  if (!services_ || !services_->method) return nullptr;
  return services_->method(object_, e.names.empty() ? "" : e.names[0].c_str(), info_, d);
}
void EventSink::refresh() {
  if (!info_) return;
  for (Entry& e : entries_) {
    FUNCDESC* d = nullptr;
    if (FAILED(info_->GetFuncDesc(e.index, &d)) || !d) continue;
    e.method = methodOf(e, d);
    info_->ReleaseFuncDesc(d);
  }
}

EventSink* ConnectFormEvents(NativeSite* site, void* object, const SinkServices* services) {
  if (!site || !site->driver()) return nullptr;
  auto* sink = new EventSink(site->driver()->eventsIid, object, services);
  ITypeInfo* info = ControlEventsTypeInfo();
  sink->build(info);
  if (info) info->Release();
  const HRESULT hr = site->connect(sink);
  // Drops the creation reference. After a successful connect the site's reference keeps the sink
  // alive, so the pointer returned is not one the caller may release.
  sink->Release();
  return SUCCEEDED(hr) ? sink : nullptr;
}

}  // namespace layoutrt::nwc
