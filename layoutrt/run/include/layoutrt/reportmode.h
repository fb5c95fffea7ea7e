// A report's modes: its design document and, while it runs, the page document that shows its
// composed pages in the report window; entering and leaving a run, moving between its pages,
// and printing them.
#pragma once
#include <cstdint>
#include <memory>

#include "layoutrt/reportcompose.h"
#include "layoutrt/reportrun.h"

struct PrintOptions;
struct TableLink;
namespace objsvc {
class ReportRun;
}

namespace layoutrt {
// What a run of a report holds beside its page document: the run's data over the report's data
// model, the composer of its pages, and the page shown.
struct RMrunData {
  objsvc::ReportRun* data = nullptr;  // owned
  std::unique_ptr<RMpageComposer> composer;
  RMcomposedPage shown;
  bool hasShown = false;
  RMrunData() = default;
  RMrunData(const RMrunData&) = delete;
  RMrunData& operator=(const RMrunData&) = delete;
  ~RMrunData();
};

// Modes of a report: 0 design, 1 print, 2 preview (the run shown in the report window), 7
// preview maximised, 8 nothing; 3 a text file, 4 an RTF file, 5, 6 and 9-12 the export document
// type set before (SetExportDocType) into the file named. Called
// on the design document in design and on the page document while the report runs. 0, 34080
// while a progress window is up, or the run's error (logged); a failed start leaves the report
// in design with run state 0x4000 set.
LRTAPI int RMmodeChange(UIManager* document, int mode, int goBack, const char* file);
// The page document of a running report's design document (the document itself when it is the
// page document), or null outside a run.
LRTAPI UIManager* RMpageDocument(UIManager* document);
// After the run's data changed (run flag 0x80 of the design): the status line says the report
// was interrupted, and the run starts again over the page document with a new data run and page
// cache. 0, or the error of the new start (the page document then has no run data).
LRTAPI int RMrestartRun(UIManager* page);
// After the run's data changed under a print or file output of the page document: the run
// starts again and shows its first page, 34053. When it cannot, a report shown in its window goes
// back to design (the page document is gone then) and the error is answered, logged, with run
// state 0x4000 set; a run made for an output from design stays for its caller to leave.
LRTAPI int RMrestartAfterOutput(UIManager* page);
// The run of a page document, or null.
LRTAPI RMrunData* RMrunDataOf(UIManager* page);
// The status text of the page the preview shows ("Page 2 of 3"), when it shows one.
LRTAPI void RMshowShownPageStatus(UIManager* page);
// A running report's page shown, counted from 1 (1 before the first is shown), and its number of
// pages (0 until the end of the report is known); false, with nothing set, outside a run.
LRTAPI bool RMshownPage(UIManager* document, std::int32_t* current, std::int32_t* count);
// Shows a page of a running report: absolute pages count from 0, -1 the last one; relative 0 the
// next page, -2 the previous one. 0, 34054 past the end (logged; the page shown stays), 34080
// while the progress window is up, or the composer's error.
LRTAPI int RMgotoPage(UIManager* page, std::int32_t n, int relative);
// Draws a composed page of a run into the page document's device context: its paper, and every
// placed band's objects at the band's place on the page with the record it was composed with.
LRTAPI void RMdrawPage(UIManager* page, const RMcomposedPage& composed);
// Prints a running report (called on its page document) with the options given, or the design's
// print settings when none: each page of the range composed and drawn on a printed page in the
// order of the range, copies and backwards printing. 0, 34050 cancelled, 34073 when the range
// begins past the end, or the print layer's or composer's error (logged).
LRTAPI int RMprintRun(UIManager* page, const PrintOptions* options);
// Prints a report in design with the options given (its own print settings when none) from a run
// made for the print, ended afterwards: 0, 34055 for a document that is not a report in design,
// or as RMprintRun.
LRTAPI int RMprintFromDesign(UIManager* design, const PrintOptions* options);
// A report's own print settings as print options (copies, range, numbering, margins, page size,
// orientation, backwards printing, collation).
LRTAPI void RMprintSettingsOf(UIManager* design, PrintOptions* options);
// Whether a document is a report, which the desktop opens only to print or to preview (never
// in run mode as a form): 1 or 0.
LRTAPI int RMisPrintOnly(UIManager* document);
// Prints a report opened only for printing, without a window of its own, for its owner window
// (the desktop), then destroys it: its run made for the print, every page of its print settings
// printed; the owner's status line is cleared and the keyboard focus goes back where it was.
// 0, 34080 while its progress window is up (the report is kept then), 34055 for a document that
// is not a report in design, or the print's error (logged).
LRTAPI int RMiconPrint(UIManager* document, HWND owner);
// The table link a running report reads for a link of its design's data model (direction 0), or
// the design's link of a link the run reads (any other direction; a link the run does not map
// answers itself). A null link, or a document that does not run, answers the link unchanged.
LRTAPI TableLink* RPremapTable(UIManager* document, TableLink* link, int direction);
// The table an object of a report reads: while its report runs (out of design) the run's link
// for the design's, else the link itself (also for a null object).
LRTAPI TableLink* RPrunTableOf(UIObject* object, TableLink* link);
// The report document classes (Report, ReportData, ReportPrint): their own operations.
LRTAPI void RMsetupReportClass(UIClassInfo* cls);
}  // namespace layoutrt
