// The report run's calls that the families below it make: the documents switch a report's
// modes and turn its pages, the placed objects ask whether they fit on a page, set up their page
// operations and are placed on pages by the placed-object base, whose continuations they release
// and duplicate, the record containers read the run's data and give its warnings, and a field
// asks whether its group's header was placed, through this table, which the run mode registers
// when the library loads. Until it is there no report runs: a mode change, a page turn or an
// object placed on a page answers kFMNotReport, a document is no report and has no page
// document, partner or data run, an object fits and has no page copy, a link is its own, no
// group's header was placed, no continuation is there to release or duplicate, and a warning or
// a check for cancel lets the run go on.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

namespace objsvc {
class ReportRun;
}

// The answer of the report calls while no report can run.
constexpr int kFMNotReport = 34055;

struct FMreportCalls {
  int (*canInstantiate)(UIObject* object, UIObject* target, std::int32_t height);  // Can_Instantiate
  void (*setupPlacedOps)(UIClassInfo* c);                                          // RMsetupPlacedOps
  int (*modeChange)(UIManager* document, int mode, int goBack, const char* file);  // RMmodeChange
  UIManager* (*pageDocument)(UIManager* document);                                 // RMpageDocument
  bool (*shownPage)(UIManager* document, std::int32_t* current, std::int32_t* count);
  int (*gotoPage)(UIManager* page, std::int32_t n, int relative);                 // RMgotoPage
  int (*isPrintOnly)(UIManager* document);                                        // RMisPrintOnly
  int (*iconPrint)(UIManager* document, HWND owner);                              // RMiconPrint
  TableLink* (*remapTable)(UIManager* document, TableLink* link, int direction);  // RPremapTable
  std::int32_t (*reportPageValue)(UIManager* design, bool count);                 // RMreportPageValue
  UIManager* (*partner)(UIManager* document);  // the other document of a running report, or none
  // Whether the running report composes its groups and placed the header of a group on the
  // record being placed (a field of the group shows then while group repeats are removed).
  bool (*groupPlaced)(UIManager* document, const void* group);
  // The placed-object base's composing of an object onto a page, whether an object shows on
  // pages through a copy of its own, and the continuations its compose operation answers
  // released (with the discard flag asked for, which the objects whose states go with it read
  // back) and duplicated by the object's class.
  int (*placeOnPage)(UIObject* o, void* continuation, std::int32_t room, std::int32_t x, std::int32_t y,
                     UIObject* target, UIObject** copy, void** outContinuation);  // RMplaceOnPage
  bool (*hasPageCopy)(UIObject* o);                                               // RMhasPageCopy
  void (*releaseState)(UIObject* o, void* state, bool discard);                   // RMreleaseState
  bool (*releaseDiscards)();                                                      // RMreleaseDiscards
  void* (*duplicateState)(UIObject* o, void* state);                              // RMduplicateState
  // The data run of a running report, for its design document; null outside a run.
  objsvc::ReportRun* (*reportRun)(UIManager* design);
  // A warning of the run in the status line when still allowed (a clipping warning once a run);
  // 1 when the run may go on, 0 when it was cancelled.
  int (*printError)(UIManager* document, int ignored, int beep, int id);  // PrintError
  // Lets the run's progress window take its messages: 1 when the run may go on, 0 when it was
  // cancelled or its data changed.
  int (*checkForCancel)(UIManager* document);  // checkForCancel
  // Whether the running report's pages are composed only to be written as RTF, with none of the
  // report's scripts started: nothing but the writer sees what the pages hold then.
  bool (*pagesOnlyWritten)(UIManager* design);
};
void FMsetReportCalls(const FMreportCalls* calls);
// The registered calls, or the ones of no report.
const FMreportCalls& FMreportCallsOf();
