// The designer's calls for the families below it, registered when the library loads.
#include "designcalls.h"

#include "layoutrt/clipboard.h"
#include "layoutrt/designtools.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/selection.h"

namespace lrdesignregister {
int objectsToBitmap(UIManager* document, HBITMAP* picture, int count, UIObject* const* objects, bool own) {
  return FMobjectsToBitmap(document, picture, count, objects, own);
}
const FMdesignCalls kDesignCalls = {FOBSelect,          FOBselectAll,       FOBrefreshTearOff,  FOBchildAtPoint,
                                    FOBsetCursor,       FOBdrawNibs,        FOBsnapToGrid,      FOBnewBounds,
                                    FOBboundsChange,    FOBpageBreakFits,   FOBcomputeExtent,   FOBobjectIndex,
                                    FOBobjectAt,        FMestimateFieldSize, FDMcutObject,      FDMcopyObject,
                                    FDMpasteIntoObject, AfterClone,         FMLoadNativeObject, objectsToBitmap,
                                    CTRLaddMenuInfo,    CTRLgetMenuInfo,    FMbaseMenuStep,     FMapplyMenuProperty,
                                    FDMinspectObject,   FMpropertyDialogForObject, DSGNformRunToolBar};
[[gnu::constructor]] void announce() { FMsetDesignCalls(&kDesignCalls); }
}  // namespace lrdesignregister
