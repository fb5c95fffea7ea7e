// Reports for the script run time: a report file previewed in a window of its own, and a report
// (a file, or a document a script holds) printed with a script's print options.
#pragma once
#include <windows.h>

#include "kelrun/FORM/printinfo.h"
#include "layoutrt/layoutrt.h"

struct PrintOptions;

// Opens a report file and runs it in preview (restart option 0..4 as RMsetRestartOption; a
// query text makes the master table given count as none): 0 with the page document in `out`,
// 34053 when the run was interrupted because its data changed, 33025 when the document cannot
// be made, 34051 (no document) when its window or its run did not open.
LRTAPI int KelPreviewReport(HWND owner, const FMplacement* placement, const char* fileName, UIManager** out,
                            int restart, const char* master, const char* query, int isSql);
// Prints a report: the document given (its design or page document; it is left as it was), else
// the file, opened for the print and closed again. Options with first and last page 0 print
// nothing (0); 35845 without a printer; 34080 while the document's progress window is up; 34055
// for a document that is not a report or no document and no file; 33025 when the document
// cannot be made; else the print run's answer.
LRTAPI int KelPrintReport(HWND owner, const char* fileName, UIManager* document, int restart,
                          const ReportPrintInfo* options, const char* master, const char* query, int isSql);

namespace layoutrt {
// A script's print options laid over print settings: each option that is set replaces its
// setting; copies 1, and the flags of form feed, waiting, backwards printing, printer copies
// and panels as the options say.
LRTAPI void RMapplyPrintInfo(const ReportPrintInfo& options, PrintOptions* settings);
}  // namespace layoutrt
