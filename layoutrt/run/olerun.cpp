// The OLE object in a running form: its native control follows the document's mode, and the
// control's events reach the object's script methods through an event sink. The sink's
// services are the script side of a control event: the catalog entry of an event's method
// (oleGetDsvt) and the call of that method with the event's arguments (ocxInvoke).
#include <cstring>
#include <new>
#include <string>

#include "eventsink.h"
#include "kelexec/kelexec.h"
#include "kelrun/RTL/oleevents.h"
#include "nativectl.h"
#include "objsvc/methods.h"
#include "oleobj.h"
#include "oleobjsite.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrolerun {

bool formRuns(void* object) {
  auto* o = static_cast<UIObject*>(object);
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && !(f->documentFlags & kFMDocDesign) && (f->runState & kFMRunMode);
}

// The method entry of the object's script method for an event: its id when the object has a
// method of the event's name, with the catalog entry that the event's parameters make.
void* oleGetDsvt(void* object, const char* name, ITypeInfo* info, const FUNCDESC* desc) {
  auto* o = static_cast<UIObject*>(object);
  if (!isOle(o) || !asOle(o)->held || !name || !*name) return nullptr;
  std::string entry;
  if (!kelOleEventEntry(info, desc, entry)) return nullptr;
  std::uint32_t id = kDsvtNone;
  if (!dsvtFindDsvtIndexOf(o, name, &id, 0) || id == kDsvtNone) return nullptr;
  OleHeld* h = asOle(o)->held;
  h->methods.push_back(OleEventMethod{id, entry});
  return &h->methods.back();
}

struct Call {
  UIObject* object;
  const DsvtHandler* handler;
};
// Runs the compiled method: the arguments' cells from the last parameter to the first, the
// object, then the result's cell.
void runMethod(void* context, kelDatum* const* args, int count, kelDatum* result) {
  const Call& c = *static_cast<const Call*>(context);
  constexpr std::uint32_t kValueBytes = 62;
  std::vector<std::uint32_t> cells, mapped;
  for (int i = count - 1; i >= 0; --i) {
    std::uint32_t cell = kelexec::kelCellAddressOf(args[i]);
    if (!cell) mapped.push_back(cell = kelexec::kelMapArea(args[i], kValueBytes, true));
    cells.push_back(cell);
  }
  cells.push_back(c.object->handle);
  std::uint32_t resultCell = kelexec::kelCellAddressOf(result);
  if (!resultCell) mapped.push_back(resultCell = kelexec::kelMapArea(result, kValueBytes, true));
  cells.push_back(resultCell);
  const DWORD failure = kelexec::kelCallMethodGuarded(&c.handler->method, 0, cells.data(), int(cells.size()));
  for (std::uint32_t m : mapped)
    if (m) kelexec::kelUnmapArea(m);
  if (failure) throw kelScriptError{0, int(failure)};
}

void ocxInvoke(const nwc::SinkCall& call) {
  auto* o = static_cast<UIObject*>(call.object);
  const auto* m = static_cast<const OleEventMethod*>(call.method);
  if (!o || !m) return;
  int fromScript = 0;
  const DsvtHandler* h = dsvtGetMethodPtr(o, m->id, &fromScript);
  if (!h || !fromScript || h->kind != kHandlerScript) return;
  Call c{o, h};
  kelOleEvent ev;
  ev.entry = m->entry.c_str();
  ev.params = call.params;
  ev.result = call.result;
  ev.argumentError = call.argumentError;
  ev.run = runMethod;
  ev.context = &c;
  ++o->inUse;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  kelexec::kelSetSelf(o->handle);
  kelOleDeliverEvent(ev);
  kelexec::kelRestoreEnv(&saved);
  if (o->inUse > 0) --o->inUse;
}

const nwc::SinkServices kServices = {formRuns, oleGetDsvt, ocxInvoke};

}  // namespace lrolerun

namespace lrolerun {
olesite::ControlSite* controlSiteOf(const OleHeld* h) {
  auto* c = dynamic_cast<olesite::ControlSite*>(h->site);
  return c && c->hasControl() ? c : nullptr;
}

// A new sink for the object's script methods connected to its ActiveX control's events, its
// entries from the control's events type information: the sink (held by the site), or null.
nwc::EventSink* connectControlEvents(olesite::ControlSite* site, UIObject* o) {
  IID events{};
  if (FAILED(site->eventsInterface(&events))) return nullptr;
  auto* sink = new (std::nothrow) nwc::EventSink(events, o, &kServices);
  if (!sink) return nullptr;
  ITypeInfo* info = site->eventsTypeInfo();
  sink->build(info);
  if (info) info->Release();
  const HRESULT hr = site->connectEvents(sink);
  sink->Release();
  return SUCCEEDED(hr) ? sink : nullptr;
}
}  // namespace lrolerun

void FMoleDisconnectEvents(UIObject* o) {
  if (!isOle(o) || !asOle(o)->held) return;
  OleHeld* h = asOle(o)->held;
  if (h->native && h->sink) h->native->disconnect();
  if (olesite::ControlSite* c = lrolerun::controlSiteOf(h); c && h->sink) c->connectEvents(nullptr);
  h->sink = nullptr;
  h->methods.clear();
}

void FMoleFollowMode(UIObject* o) {
  if (!isOle(o) || !asOle(o)->held) return;
  OleHeld* h = asOle(o)->held;
  // An ActiveX control's events stay connected from its creation: the sink runs nothing
  // while the form is not running.
  if (olesite::ControlSite* control = lrolerun::controlSiteOf(h); control && !h->native) {
    if (!h->sink) h->sink = lrolerun::connectControlEvents(control, o);
    return;
  }
  if (!h->native || !h->native->driver() || !h->native->driver()->window()) return;
  if (lrolerun::formRuns(o)) {
    if (!h->sink) h->sink = nwc::ConnectFormEvents(h->native, o, &lrolerun::kServices);
  } else {
    FMoleDisconnectEvents(o);
  }
}

}  // namespace layoutrt

using namespace layoutrt;

// The event information of an OLE object's control: from the sink connected to its native
// control or its ActiveX control while its form runs.
static nwc::EventSink* sinkOf(UIObject* o) { return isOle(o) && asOle(o)->held ? asOle(o)->held->sink : nullptr; }
int OLE2GetEventTypeInfo(UIObject* o, ITypeInfo** out) {
  if (!out) return 0;
  *out = nullptr;
  nwc::EventSink* sink = sinkOf(o);
  if (!sink || !sink->typeInfo()) return 0;
  *out = sink->typeInfo();
  (*out)->AddRef();
  return 1;
}
int OLE2GetEventCount(UIObject* o) {
  nwc::EventSink* sink = sinkOf(o);
  return sink ? int(sink->entries().size()) : 0;
}
const void* OLE2GetEventMap(UIObject* o) {
  nwc::EventSink* sink = sinkOf(o);
  return sink ? &sink->entries() : nullptr;
}
// The entries stay with the sink for as long as it is connected: nothing is to be released.
void OLE2releaseEventMap(UIObject*) {}

namespace layoutrt {

int FMoleModeChange(UIObject* o, int phase) {
  const int rc = baseOp<UIOmodeChangeOp>(kSlotModeChange)(o, phase);
  if (phase && isOle(o)) {
    // The methods may have changed with the mode: the sink finds them again.
    FMoleDisconnectEvents(o);
    FMoleAttachControl(o);
    if (!asOle(o)->held || !asOle(o)->held->native) FMoleFollowMode(o);
  }
  return rc;
}

}  // namespace layoutrt
