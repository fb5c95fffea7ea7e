// A report's print run: the printer paper that best matches the report's page, the order in
// which the pages of a range come out (increments, page-range texts, backwards printing, copies
// with and without collation), and the pages composed and drawn on the printer's pages.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/fonts.h"
#include "coresvc/printing.h"
#include "internal.h"
#include "layoutrt/formprint.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportrun.h"

namespace layoutrt {
int RMmatchPaper(std::int32_t width, std::int32_t height, const std::int32_t (*papers)[2], int count,
                 int* orientation) {
  const double shortSide = std::min(width, height), longSide = std::max(width, height);
  if (orientation) *orientation = height > width ? 1 : 2;
  int best = -1;
  double bestScore = 0;
  for (int i = 0; i < count; ++i) {
    const double w = papers[i][0], h = papers[i][1];
    if (w == shortSide && h == longSide) return i;
    const double dx = std::fabs(w - shortSide), dy = std::fabs(h - longSide);
    double score = std::floor(std::fabs(dx / 1000 - dy / 1000)) + dx / 1000 * (longSide / 1000) +
                   dy / 1000 * (shortSide / 1000);
    score = std::min(score, 2147483647.0);
    // A paper smaller than the page in either direction scores below 0.
    if (shortSide - w > 0.001 || longSide - h > 0.001) score = -score;
    const bool better = best < 0 || (score > 0 && (bestScore <= 0 || score < bestScore)) ||
                        (score <= 0 && bestScore <= 0 && score > bestScore);
    if (better) {
      best = i;
      bestScore = score;
    }
  }
  if (best < 0 || std::fabs(bestScore) > 10) return -1;
  return best;
}

int RMprintOrder(const char* range, std::int32_t first, std::int32_t last, std::int32_t increment, int backwards,
                 int copies, int collate, std::int32_t pageCount, std::vector<std::int32_t>* pages) {
  pages->clear();
  const bool text = range && *range;
  if (text) {
    LONG a = first, b = last;
    prnGetPageRangeExtent(range, &a, &b);
    first = a;
    last = b;
  }
  if (first < 1) first = 1;
  if (pageCount > 0 && pageCount < first) return 34073;
  if (last == 0 || (pageCount > 0 && last > pageCount)) last = pageCount;
  if (last < first) return 34073;
  const std::int32_t step = increment < 1 ? 1 : increment;
  std::vector<std::int32_t> order;
  if (!backwards) {
    for (std::int32_t p = first; p <= last;) {
      order.push_back(p);
      const std::int32_t next = text ? prnGetNextPageFromPageRange(range, p, first, last, step) : p + step;
      if (next <= p) break;
      p = next;
    }
  } else {
    // Backwards from the last page on the increment's grid (the range's extent ends in it).
    std::int32_t p = last - (last - first) % step;
    while (p >= first && p <= last) {
      order.push_back(p);
      const std::int32_t next = text ? prnGetNextPageFromPageRange(range, p, first, last, -step) : p - step;
      if (next >= p) break;
      p = next;
    }
  }
  const int n = copies < 1 ? 1 : copies;
  if (collate)
    for (int c = 0; c < n; ++c) pages->insert(pages->end(), order.begin(), order.end());
  else
    for (std::int32_t p : order) pages->insert(pages->end(), std::size_t(n), p);
  return 0;
}
}  // namespace layoutrt

namespace layoutrt {
namespace lrreportprint {
constexpr int kBusyPrint = 34080, kCancelledPrint = 34050, kPastEndPrint = 34054, kNotPrintedPrint = 33091;
constexpr std::uint8_t kBackwards = 0x8, kPrinterCopies = 0x10;

// The print settings of a report that no caller gave: the design's own.
void settingsOf(const FormMgr* f, PrintOptions* o) {
  std::memset(o, 0, sizeof *o);
  o->copies = WORD(f->printCopies ? f->printCopies : 1);
  o->step = 1;
  o->firstPage = f->printFirst;
  o->lastPage = f->printLast;
  o->firstNumber = f->printFirstNumber > 0 ? f->printFirstNumber : 1;
  if (f->printFlags & kBackwards) o->flags |= kBackwards;
  o->marginLeft = f->margins.left;
  o->marginTop = f->margins.top;
  o->marginRight = f->margins.right;
  o->marginBottom = f->margins.bottom;
  o->pageWidth = f->pageWidth;
  o->pageHeight = f->pageHeight;
  o->orientation = WORD(f->orientation);
  o->collate = 1;
}

// Composes the report to its end so that its page count is known: 0 or the composer's error.
int composeToEnd(RMpageComposer& composer) {
  RMcomposedPage scratch;
  for (std::int32_t i = std::max(composer.cachedPages() - 1, 0); composer.pageCount() == 0; ++i) {
    const int rc = composer.fetch(i, &scratch);
    if (rc == kPastEndPrint) break;
    if (rc) return rc;
  }
  return 0;
}
// The report print dialog over the options, with the progress window out of its way: 0 to
// print, kCancelledPrint when the user printed nothing, or the dialog's error (logged). What
// the user chose is the design's print settings from then on; a file named for print to file
// is the job's output.
int askOptions(UIManager* page, UIManager* design, HWND owner, std::int32_t pageCount, PrintOptions* o) {
  FormMgr* f = FMrecord(design);
  if (pageCount == 1) {
    o->flags |= 0x1;
    o->firstPage = o->lastPage = 1;
  } else if (pageCount > 1 && o->lastPage == 0 && o->firstPage <= 1 && !o->pageRange[0]) {
    // Every page: the dialog shows the report's last page, known by now, as the range's end.
    o->flags |= 0x4;
    o->firstPage = 1;
    o->lastPage = pageCount;
  }
  // Print to file offers the report's file beside it as a PDF, else its master table's.
  const auto* d = static_cast<const FormDocument*>(static_cast<const UIObject*>(design));
  FMofferPrintFile(d->filePath, o);
  if (f->dataModel) FMofferPrintFile(f->dataModel->fullName, o);
  RMremoveProgress(page);
  const int answer = prnPrintDialog(owner, o);
  RMshowProgress(page, 0);
  if (answer == PRN_ERR_CANCEL || answer == PRN_ERR_NOPRINTNOW) return kCancelledPrint;
  if (answer != 0 && answer != PRN_ERR_PRINT) {
    FMerror(page, nullptr, answer, 1);
    return answer;
  }
  f->printCopies = o->copies;
  f->printFirst = o->firstPage;
  f->printLast = o->lastPage;
  f->printFlags = (f->printFlags & ~std::uint32_t(kBackwards)) | (o->flags & kBackwards);
  f->printFirstNumber = o->firstNumber;
  if (o->output[0]) prnPrinterSetOutput(o->output);
  return 0;
}

int printPages(UIManager* page, UIManager* design, RMpageComposer& composer, const PrintOptions* given);
}  // namespace lrreportprint

void RMprintSettingsOf(UIManager* design, PrintOptions* options) {
  if (const FormMgr* f = FMrecord(design)) lrreportprint::settingsOf(f, options);
}

int RMprintRun(UIManager* page, const PrintOptions* given) {
  namespace rp = lrreportprint;
  RMrunData* data = RMrunDataOf(page);
  RMrunRecord* rec = data ? RMrunOf(page) : nullptr;
  UIManager* design = rec ? rec->partner : nullptr;
  FormMgr* f = FMrecord(design);
  if (!data || !data->composer || !f) return 33026;
  if (RMprogressBusy(page)) {
    FMerror(page, nullptr, rp::kBusyPrint, 1);
    return rp::kBusyPrint;
  }
  RMpageComposer& composer = *data->composer;
  const bool cancelled = (f->runState & 0x4000) != 0;
  auto changed = [&] { return !cancelled && (RMrunOf(design)->runFlags & 0x80); };
  // The progress window is up for the whole run; a cancel there stops it at the next page.
  // Data that changed before it are not read from the old run (its records may be gone).
  // The pages composed and drawn for the print set the page number the report's fields read;
  // the preview's page number comes back with the rest of its screen state.
  int rc = rp::kCancelledPrint;
  if (!changed()) {
    RMrunRecord* shown = RMrunOf(page);
    const std::int32_t pageNumber = shown->pageNumber;
    RMshowProgress(page, 0);
    rc = rp::printPages(page, design, composer, given);
    RMremoveProgress(page);
    shown->pageNumber = pageNumber;
    // The preview shows its page again, as it was before the pages were drawn for the printer.
    if (page->window) InvalidateRect(page->window, nullptr, FALSE);
  }
  if (rc && changed()) {
    // The data changed under the print: the print stops, the run starts again and shows its
    // first page (or, when it cannot, the report goes back to design).
    return RMrestartAfterOutput(page);
  }
  if (rc == rp::kCancelledPrint) f->runState &= ~0x4000u;
  return rc;
}

namespace lrreportprint {
int printPages(UIManager* page, UIManager* design, RMpageComposer& composer, const PrintOptions* given) {
  namespace rp = lrreportprint;
  FormMgr* f = FMrecord(design);
  if (int rc = rp::composeToEnd(composer)) return rc;
  PrintOptions o;
  if (given)
    o = *given;
  else
    rp::settingsOf(f, &o);
  const auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(design));
  HWND owner = page->window ? page->window : doc->owner;
  // The application's printer is set up on its first use. Fonts that have not heard of a
  // printer yet (set up here or elsewhere) are told of it: until then they make screen fonts,
  // whose pixels would print far too small on the printer's.
  if (!prnPrinterInstalled()) prnInitPrinter(owner);
  if (prnPrinterInstalled() && fonGetIC(FON_PRINTER) == fonGetIC(FON_SCREEN)) fonPrinterChange(owner);
  // The user adjusts the print in the report print dialog unless the caller's options say
  // otherwise.
  if (!given || given->reportDialog)
    if (int rc = rp::askOptions(page, design, owner, composer.pageCount(), &o)) return rc;
  // A file named in the dialog is this print's only: a job that does not start leaves it to none.
  struct NamedOutput {
    bool named;
    ~NamedOutput() {
      if (named) prnPrinterSetOutput(nullptr);
    }
  } named{(!given || given->reportDialog) && o.output[0]};
  std::vector<std::int32_t> order;
  // A printer that makes the copies itself gets each page once.
  const int copies = (o.flags & rp::kPrinterCopies) ? 1 : o.copies;
  if (int rc = RMprintOrder(o.pageRange[0] ? o.pageRange : nullptr, o.firstPage, o.lastPage, o.step,
                            (o.flags & rp::kBackwards) != 0, copies, o.collate != 0, composer.pageCount(), &order)) {
    FMerror(page, nullptr, rc, 1);
    return rc;
  }
  if (int rc = prnSetPrintLayout(owner, &o)) {
    FMerror(page, nullptr, rc, 1);
    return rc;
  }
  HDC dc = nullptr;
  if (int rc = prnBeginPrint(owner, 0, nullptr, nullptr, nullptr, &dc)) {
    if (rc == PRN_ERR_CANCEL) return rp::kNotPrintedPrint;
    FMerror(page, nullptr, rc, 1);
    return rc;
  }
  if (!dc) return 0;
  // The page document draws on the printer's pages at the printer's scale; the printer's page
  // begins at its printable corner, so the paper is scrolled by that corner's offset. Its screen
  // state comes back afterwards.
  const HDC screen = page->dc;
  const std::int32_t scaleX = page->scaleX, scaleY = page->scaleY, scrollX = page->scrollX, scrollY = page->scrollY;
  const std::uint32_t managerFlags = page->managerFlags;
  page->dc = dc;
  page->managerFlags |= kUIMgrPrinter;
  auto twips = [](int pixels, int perInch) { return perInch > 0 ? std::int32_t(std::int64_t(pixels) * 1440 / perInch) : 0; };
  page->scrollX = twips(GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, LOGPIXELSX));
  page->scrollY = twips(GetDeviceCaps(dc, PHYSICALOFFSETY), GetDeviceCaps(dc, LOGPIXELSY));
  UIMcomputeScaleFactors(page, dc, 0);
  int result = 0;
  for (std::int32_t n : order) {
    RMcomposedPage composed;
    if ((result = composer.fetch(n - 1, &composed)) != 0) break;
    if ((result = prnNewPage(dc)) < 0) break;
    RMdrawPage(page, composed);
    if ((result = prnEndPage(dc)) < 0) break;
    result = 0;
    if (!checkForCancel(design)) {
      result = rp::kCancelledPrint;
      break;
    }
  }
  page->dc = screen;
  page->scaleX = scaleX;
  page->scaleY = scaleY;
  page->scrollX = scrollX;
  page->scrollY = scrollY;
  page->managerFlags = managerFlags;
  prnEndPrint(owner, dc, result < 0 ? result : 0);
  if (result > 0 && result != rp::kCancelledPrint) FMerror(page, nullptr, result, 1);
  return result < 0 ? 33026 : result;
}
}  // namespace lrreportprint
}  // namespace layoutrt
