// The report run's calls for the families below it, registered when the library loads.
#include "reportcalls.h"

#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportplace.h"
#include "layoutrt/reportrun.h"

namespace lrreportregister {
using namespace layoutrt;
UIManager* partner(UIManager* document) { return RMrunOf(document)->partner; }
const FMreportCalls kReportCalls = {Can_Instantiate, RMsetupPlacedOps,  RMmodeChange,  RMpageDocument,
                                    RMshownPage,     RMgotoPage,        RMisPrintOnly, RMiconPrint,
                                    RPremapTable,    RMreportPageValue, partner};
[[gnu::constructor]] void announce() { FMsetReportCalls(&kReportCalls); }
}  // namespace lrreportregister
