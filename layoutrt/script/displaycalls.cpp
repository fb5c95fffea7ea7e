// The script side's calls for the families below it, registered when the library loads.
#include "displaycalls.h"

#include "layoutrt/display.h"

namespace lrdisplayregister {
void endWait(HWND formWindow, HWND waitedWindow) {
  if (kelWaitRecord* r = kelWaitRecordOf(formWindow);
      r && r->waiting && r->waitedWindow == std::uint32_t(HandleToULong(waitedWindow)))
    r->waiting = 0;
}

const FMdisplayCalls kDisplayCalls = {KelLoadDisplay, DSGNopenDesign, FDMdeferForcedClose, endWait};
[[gnu::constructor]] void announce() { FMsetDisplayCalls(&kDisplayCalls); }
}  // namespace lrdisplayregister
