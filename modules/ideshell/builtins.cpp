// The trace of built-in event methods: before the forms engine runs one on an object of a
// running form, the tracer writes "object:method" and the event's own description as one line,
// when the tracer's built-ins choice includes the method.
#include <cstdio>

#include "coresvc/appinfo.h"
#include "ideshell/ideshell.h"
#include "kelexec/kelexec.h"
#include "kelrun/ui/events.h"
#include "kelrun/ui/trace.h"
#include "objsvc/methods.h"
#include "objsvc/objsvc.h"

namespace idebuiltins {

// The highest event id the built-ins choice knows; the stringList change event has its own flag.
constexpr std::uint32_t kLastTracedEvent = 4731, kStringListChange = 32;

bool MethodTraced(const KelTracer* t, std::uint32_t eventId) {
  if (eventId > kLastTracedEvent) return false;
  if (eventId == kStringListChange) return t->app && (t->app->traceOptions & TRACE_STRINGLIST);
  return (t->tracedMethods >> (eventId % 32)) & 1u;
}

}  // namespace idebuiltins

using namespace idebuiltins;

extern "C" IDESHELLAPI void TraceBuiltIn(std::uint32_t formHandle, std::uint32_t selfHandle, std::uint32_t eventId,
                                         kelBasicEvent* event) {
  UIObject* form = UIOfromHandle(formHandle);
  UIObject* self = UIOfromHandle(selfHandle);
  if (!form || !self || !event) return;
  KelTracer* t = GetTracer(nullptr, true);
  if (!t || !MethodTraced(t, eventId)) return;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  kelexec::kelSetSelf(selfHandle);
  // The pre-filter pass of an event (the form seeing it on its way to the target) is traced
  // only with the form-prefilter option.
  if ((t->app->traceOptions & TRACE_PREFILTER) || !kelEventIsPreFilter(event)) {
    char objectName[64] = "";
    UIOgetName(self, objectName);
    char method[260] = "";
    const DsvtDocumentInfo* d = DsvtDocumentOf(form);
    DsvtUnMangledNameForMethodId(d ? d->catalog : nullptr, eventId, method);
    if (!method[0]) {
      const char* builtin = dsvtBuiltinName(int(eventId));
      std::snprintf(method, sizeof method, "%s", builtin ? builtin : "");
    }
    // Each part goes through the run time's trace: collected while the window is hidden.
    kelTraceWrite("%s:%s", objectName, method);
    kelEventDebugImage(event);
    kelTraceWrite("\n");
  }
  kelexec::kelRestoreEnv(&saved);
}
