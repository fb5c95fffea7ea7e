// The words of a report run that the report manager keeps beside its documents: the other
// document of the pair, the progress window, the run flags and the once-per-run warnings; the
// progress window, the cancel check and the page status text.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "layoutrt/layoutrt.h"

namespace layoutrt {
struct RMrunData;
struct RMrunRecord {
  UIManager* partner = nullptr;
  HWND progress = nullptr;
  // 0x8 page document shown in the report window, 0x80 data changed, 0x100 band labels hidden
  // for the run, 0x1000 no status text, 0x10000 file output
  std::uint32_t runFlags = 0;
  std::uint32_t printOnce = 0;  // 0x1 clipping warnings, 0x2 page-width warning
  std::uint32_t scriptState = 0;  // design document: 0x2 the report's scripts are started
  // Page document: the number (1 on the first page) of the page being drawn or written, which
  // the report's page-number fields show.
  std::int32_t pageNumber = 0;
  // When the progress window last took its messages (GetTickCount), 0 before the first time.
  std::uint32_t lastPoll = 0;
  // Page document: the run's data, its page composer and the page shown.
  std::shared_ptr<RMrunData> data;
  // Design document while its bands are laid out on pages: the composer places the group
  // headers (composesGroups), and the groups whose headers it placed since the last record band.
  bool composesGroups = false;
  std::vector<const void*> groupEntries;
};
// The run record of a document (made on first use, forgotten with the document).
LRTAPI RMrunRecord* RMrunOf(UIManager* document);
// What a running report's Page Number (false) or Number of Pages (true) field shows, for the
// report's design document: the page being drawn or written counted from the report's first
// page number, or the number of pages once known (0 before); -1 when the document is not a
// running report.
LRTAPI std::int32_t RMreportPageValue(UIManager* design, bool count);
// The progress window (dialog 28004, mode 1: a layout reset) of the document and its partner;
// the existing one when it is up.
LRTAPI HWND RMshowProgress(UIManager* document, int mode);
LRTAPI void RMremoveProgress(UIManager* document);
// 34080 while the document's progress window is up (every new run is refused then), else 0.
LRTAPI int RMprogressBusy(UIManager* document);
// Lets the progress window take its messages; 1 when the run may go on, 0 when it was cancelled
// (run state 0x4000) or its data changed.
LRTAPI int checkForCancel(UIManager* document);
// Allows each of the clipping and page-width warnings once in a run.
LRTAPI void RMstartWarnings(UIManager* document);
// A warning of the run (28115, 28117, 28130) in the desktop's status line when still allowed;
// answers checkForCancel.
LRTAPI int PrintError(UIManager* document, int ignored, int beep, int id);
// "Page n" or "Page n of m" in the progress window, else in the desktop's status line.
LRTAPI void RMshowPageStatus(UIManager* document, std::int32_t page, std::int32_t pageCount);
// The printer paper (width, height in twips) that best matches a page: its index, or -1 when
// none comes within the match's limit (the page's own size is then sent as a custom paper); the
// page's orientation (1 portrait, 2 landscape).
LRTAPI int RMmatchPaper(std::int32_t width, std::int32_t height, const std::int32_t (*papers)[2], int count,
                        int* orientation);
// The page numbers a print run prints, in order, for a report of known page count: the range
// (first and last page, 0 to the end, or a page-range text), every increment-th page, backwards
// from the last when asked, each copy of the whole range in turn when collated, else each page
// its copies in a row. 0, or 34073 when the range begins past the end of the report.
LRTAPI int RMprintOrder(const char* range, std::int32_t first, std::int32_t last, std::int32_t increment,
                        int backwards, int copies, int collate, std::int32_t pageCount,
                        std::vector<std::int32_t>* pages);
}  // namespace layoutrt
