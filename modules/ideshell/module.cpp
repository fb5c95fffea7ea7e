// The module entry: the desktop's start registers the tracer with the script run time's hook
// tables, its stop takes them back and closes the tracer windows.
#include "ideshell/ideshell.h"
#include "kelrun/ui/trace.h"
#include "deskproto/modules.h"

void ReleaseSqlTrace();

namespace ideshellmodule {

int gStarts = 0;

const kelTracerHooks kTracer = {TracerOn, TracerOff, TracerShow, TracerHide, TracerToTop, TracerClear, TracerSave,
                               TraceBuiltIn};
const kelSqlTraceHooks kSqlTrace = {registerSqlTrace, setSqlTraceOptions};

}  // namespace ideshellmodule

using namespace ideshellmodule;

extern "C" IDESHELLAPI LRESULT DriftalEntry(HWND, UINT code, WPARAM, LPARAM) {
  switch (code) {
    case DRIFTAL_START:
      if (gStarts++ == 0) {
        kelSetTracerHooks(&kTracer);
        kelSetTraceSink(TracerWriteText);
        kelSetSqlTraceHooks(&kSqlTrace);
      }
      return DRIFTAL_HANDSHAKE;
    case DRIFTAL_STOP:
      if (gStarts > 0 && --gStarts == 0) {
        kelSetSqlTraceHooks(nullptr);
        kelSetTraceSink(nullptr);
        kelSetTracerHooks(nullptr);
        ReleaseSqlTrace();
        ReleaseTracers();
      }
      return 0;
    default: return 0;
  }
}
