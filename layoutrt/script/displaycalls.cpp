// The script side's calls for the families below it, registered when the library loads.
#include "displaycalls.h"

#include "layoutrt/display.h"

namespace lrdisplayregister {
const FMdisplayCalls kDisplayCalls = {KelLoadDisplay, DSGNopenDesign, FDMdeferForcedClose};
[[gnu::constructor]] void announce() { FMsetDisplayCalls(&kDisplayCalls); }
}  // namespace lrdisplayregister
