// The report run's calls for the families below it, as the run mode registers them.
#include "reportcalls.h"

namespace lrreportcalls {
// Keeps the one table of report functions that callers reach through FMreportCallsOf. Until
// FMsetReportCalls is given a table, they get kLeast, whose functions do no report work and mostly
// answer with zero, null, false or kFMNotReport. Callers therefore need no test for a missing
// table.
int fits(UIObject*, UIObject*, std::int32_t) { return 0; }
void noPageOps(UIClassInfo*) {}
int noMode(UIManager*, int, int, const char*) { return kFMNotReport; }
UIManager* noPage(UIManager*) { return nullptr; }
// Leaves both numbers unwritten, so they count only when the answer is true.
bool noShownPage(UIManager*, std::int32_t*, std::int32_t*) { return false; }
int noTurn(UIManager*, std::int32_t, int) { return kFMNotReport; }
int notPrintOnly(UIManager*) { return 0; }
int noPrint(UIManager*, HWND) { return kFMNotReport; }
TableLink* sameLink(UIManager*, TableLink* link, int) { return link; }
std::int32_t noPageValue(UIManager*, bool) { return -1; }
UIManager* noPartner(UIManager*) { return nullptr; }
bool noGroup(UIManager*, const void*) { return false; }
// Both out pointers are nulled before the refusal, so a caller never reads leftovers from them.
int notPlaced(UIObject*, void*, std::int32_t, std::int32_t, std::int32_t, UIObject*, UIObject** copy,
              void** outContinuation) {
  *copy = nullptr;
  *outContinuation = nullptr;
  return kFMNotReport;
}
bool noPageCopy(UIObject*) { return false; }
void noRelease(UIObject*, void*, bool) {}
bool noDiscards() { return false; }
void* noDuplicate(UIObject*, void*) { return nullptr; }
objsvc::ReportRun* noRun(UIManager*) { return nullptr; }
// Answers 1, not 0 like its neighbours.
int goOn(UIManager*, int, int, int) { return 1; }
int notCancelled(UIManager*) { return 1; }
bool notOnlyWritten(UIManager*) { return false; }

// The entries are matched by position, so their order must follow the fields of FMreportCalls.
const FMreportCalls kLeast = {fits,      noPageOps,  noMode,      noPage,    noShownPage, noTurn,       notPrintOnly,
                              noPrint,   sameLink,   noPageValue, noPartner, noGroup,     notPlaced,    noPageCopy,
                              noRelease, noDiscards, noDuplicate, noRun,     goOn,        notCancelled, notOnlyWritten};
const FMreportCalls* gCalls = nullptr;
}  // namespace lrreportcalls

// Only the pointer is kept: the table must outlive its use. Null brings kLeast back.
void FMsetReportCalls(const FMreportCalls* calls) { lrreportcalls::gCalls = calls; }
const FMreportCalls& FMreportCallsOf() {
  return lrreportcalls::gCalls ? *lrreportcalls::gCalls : lrreportcalls::kLeast;
}
