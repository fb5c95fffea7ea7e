// The designer's calls for the families below it, registered when the library loads.
#include "designcalls.h"

#include "layoutrt/designtools.h"
#include "layoutrt/selection.h"

namespace lrdesignregister {
const FMdesignCalls kDesignCalls = {FOBSelect,       FOBselectAll,       FOBrefreshTearOff, FOBchildAtPoint,
                                    FOBsetCursor,    FOBdrawNibs,        FOBsnapToGrid,     FOBnewBounds,
                                    FOBboundsChange, FOBpageBreakFits,   FOBcomputeExtent,  FOBobjectIndex,
                                    FOBobjectAt,     FMestimateFieldSize, DSGNformRunToolBar};
[[gnu::constructor]] void announce() { FMsetDesignCalls(&kDesignCalls); }
}  // namespace lrdesignregister
