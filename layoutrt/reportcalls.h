// The report run's calls that the families below it make: the documents switch a report's
// modes and turn its pages, the placed objects ask whether they fit on a page and set up their
// page operations, and a field asks whether its group's header was placed, through this table,
// which the run mode registers when the library loads. Until it is there no report runs: a mode
// change or a page turn answers kFMNotReport, a document is no report and has no page document
// or partner, an object fits, a link is its own, and no group's header was placed.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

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
};
void FMsetReportCalls(const FMreportCalls* calls);
// The registered calls, or the ones of no report.
const FMreportCalls& FMreportCallsOf();
