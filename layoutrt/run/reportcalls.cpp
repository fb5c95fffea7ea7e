// The report run's calls for the families below it, registered when the library loads.
#include "reportcalls.h"

#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportplace.h"
#include "layoutrt/reportrun.h"

namespace lrreportregister {
using namespace layoutrt;
UIManager* partner(UIManager* document) { return RMrunOf(document)->partner; }
// The list is live only while a page is composed: RMpageComposer::compose adds each group header
// it places, empties the list at a record band, and clears the flag on leaving, so outside
// composition the answer is false.
bool groupPlaced(UIManager* document, const void* group) {
  const RMrunRecord* run = RMrunOf(document);
  if (!run || !run->composesGroups) return false;
  for (const void* g : run->groupEntries)
    if (g == group) return true;
  return false;
}
// The run hangs on the page document, not the design; a null design, no page document or no run
// data gives null.
objsvc::ReportRun* reportRun(UIManager* design) {
  UIManager* page = design ? RMpageDocument(design) : nullptr;
  RMrunData* data = page ? RMrunDataOf(page) : nullptr;
  return data ? data->data : nullptr;
}
bool pagesOnlyWritten(UIManager* design) {
  UIManager* page = design ? RMpageDocument(design) : nullptr;
  RMrunData* data = page ? RMrunDataOf(page) : nullptr;
  // The composer comes from the page document's data, but the script bit from the design's own
  // record: scriptState 1 passes, 3 does not.
  return data && data->composer && data->composer->composeFor() == RMcomposeFor::FileRtf &&
         !(RMrunOf(design)->scriptState & 0x2);
}
// Entries are matched by position, so their order must follow the fields of FMreportCalls.
const FMreportCalls kReportCalls = {
    Can_Instantiate, RMsetupPlacedOps, RMmodeChange,    RMpageDocument,    RMshownPage,      RMgotoPage,
    RMisPrintOnly,   RMiconPrint,      RPremapTable,    RMreportPageValue, partner,          groupPlaced,
    RMplaceOnPage,   RMhasPageCopy,    RMreleaseState,  RMreleaseDiscards, RMduplicateState, reportRun,
    PrintError,      checkForCancel,   pagesOnlyWritten};
// Passes the table's address, which stays valid because the table has static storage.
[[gnu::constructor]] void announce() { FMsetReportCalls(&kReportCalls); }
}  // namespace lrreportregister
