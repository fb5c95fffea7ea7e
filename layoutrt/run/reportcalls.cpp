// The report run's calls for the families below it, registered when the library loads.
#include "reportcalls.h"

#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportplace.h"
#include "layoutrt/reportrun.h"

namespace lrreportregister {
using namespace layoutrt;
const FMreportCalls kReportCalls = {Can_Instantiate, RMsetupPlacedOps, RMmodeChange, RMpageDocument, RMshownPage,
                                    RMgotoPage,      RMisPrintOnly,    RMiconPrint,  RPremapTable,   RMreportPageValue};
[[gnu::constructor]] void announce() { FMsetReportCalls(&kReportCalls); }
}  // namespace lrreportregister
