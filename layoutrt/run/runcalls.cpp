// The run mode's calls for the families below it, registered when the library loads.
#include "runcalls.h"

#include "layoutrt/runmode.h"

namespace lrrunregister {
const FMrunModeCalls kRunModeCalls = {
    KELmoveTo,          FDMdoAction,  FMcallMethod, FMrunScript,     FDMdeferPaint, FDMdisableOtherWindows,
    FDMmodalDialogWait, FMcheckClose, FOBisInside,  FMmapMoveAction, FOBmoveAction, KELdispatchKeyPhysical,
    KELdestroyToolTips};
[[gnu::constructor]] void announce() { FMsetRunModeCalls(&kRunModeCalls); }
}  // namespace lrrunregister
