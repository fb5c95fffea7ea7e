// The preview of a running report: the page document shows one composed page at a time in the
// report window, drawn from the design's band objects with the records the page was composed
// with; its keys and menu commands move between pages. Also the operations of the three report
// document classes.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "coresvc/tablelink.h"
#include "internal.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/summary.h"
#include "objsvc/reportdata.h"
#include "zqe/zqe.h"
#include "deskproto/commands.h"

namespace layoutrt {
namespace lrpreview {
constexpr int kPastEnd = 34054, kBusy = 34080, kCancelled = 34050;
constexpr std::uint32_t kRunFailed = 0x4000;
constexpr std::uint32_t kTypeReport = 19, kTypeReportData = 20, kTypeReportPrint = 21;
constexpr std::uint32_t kFirstPage = 7451, kLastPage = 7452, kNextPage = 7453, kPreviousPage = 7454, kToolFirst = 7420,
                        kToolPrevious = 7421, kToolPrevious2 = 7422, kToolNext = 7423, kToolNext2 = 7424,
                        kToolLast = 7425, kClose = 7522, kPrint = DESKCMD_FILE_PRINT, kNothing = 7101;
constexpr UINT kPageShownQuery = 7013;

UIOpSlot parentOp(UIObject* o, int slot) {
  for (UIClassInfo* c = o->cls ? o->cls->parent : nullptr; c; c = c->parent)
    if (c->ops[slot]) return c->ops[slot];
  return nullptr;
}
template <typename Op>
Op parent(UIObject* o, int slot) {
  return reinterpret_cast<Op>(parentOp(o, slot));
}

// Pixels of a rectangle of a document's coordinates at its scroll position.
RECT pixelsOf(UIManager* m, const LongRect& r) {
  LongPoint in[2] = {{r.left - m->scrollX, r.top - m->scrollY}, {r.right - m->scrollX, r.bottom - m->scrollY}}, out[2];
  UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, out, in, 2);
  return RECT{out[0].x, out[0].y, out[1].x, out[1].y};
}

// While a band is drawn, the design's master shows the record the band was composed with; the
// master's own record comes back afterwards. A run that reads its own copy or answer of the
// master gives its fields to the design master field by field.
class ShownRecord {
 public:
  ShownRecord(objsvc::ReportRun* run, const std::vector<std::uint8_t>& values) {
    TableLink* runLink = run && run->master() ? run->master()->link() : nullptr;
    design_ = run ? run->designMaster() : nullptr;
    if (!runLink || !design_ || !design_->recordBuffer || values.empty()) return;
    const std::size_t size = design_->cursorProps.recBufSize;
    saved_.assign(design_->recordBuffer, design_->recordBuffer + size);
    if (runLink == design_) {
      std::memcpy(design_->recordBuffer, values.data(), std::min(size, values.size()));
      return;
    }
    const std::size_t runSize = runLink->cursorProps.recBufSize;
    if (!runLink->cursor || !design_->cursor || values.size() < runSize) return;
    std::vector<BYTE> field(values.size() + 8);
    ZqeInitRecord(design_->cursor, design_->recordBuffer);
    const WORD designFields = design_->cursorProps.fields, runFields = runLink->cursorProps.fields;
    const WORD fields = std::min(designFields, runFields);
    for (WORD i = 1; i <= fields; ++i) {
      WORD blank = 0;
      const WORD from = run->runField(design_, i);
      if (ZqeGetField(runLink->cursor, from, values.data(), field.data(), &blank) != ZQE_OK) continue;
      ZqePutField(design_->cursor, i, design_->recordBuffer, blank ? nullptr : field.data());
    }
  }
  ~ShownRecord() {
    if (!saved_.empty()) std::memcpy(design_->recordBuffer, saved_.data(), saved_.size());
  }
  ShownRecord(const ShownRecord&) = delete;
  ShownRecord& operator=(const ShownRecord&) = delete;

 private:
  TableLink* design_ = nullptr;
  std::vector<BYTE> saved_;
};

// While a band is drawn, its summary fields show the values the run kept for the instances the
// band was composed in; their own entries come back afterwards.
class ShownSummaries {
 public:
  explicit ShownSummaries(const std::vector<RMshownSummary>& summaries) : entries_(summaries.size()) {
    saved_.reserve(summaries.size());
    for (std::size_t i = 0; i < summaries.size(); ++i) {
      FormField* f = summaries[i].field;
      entries_[i].flags = kSummaryShown;
      entries_[i].shown = summaries[i].value;
      saved_.push_back({f, f->binding.summaryEntry});
      f->binding.summaryEntry = &entries_[i];
    }
  }
  ~ShownSummaries() {
    for (auto& [field, entry] : saved_) field->binding.summaryEntry = entry;
  }
  ShownSummaries(const ShownSummaries&) = delete;
  ShownSummaries& operator=(const ShownSummaries&) = delete;

 private:
  std::vector<SummaryEntry> entries_;
  std::vector<std::pair<FormField*, SummaryEntry*>> saved_;
};

// The progress window of a page move, up while pages are composed. A move cancelled there
// keeps the page shown, and the run may go on from it.
class Progress {
 public:
  explicit Progress(UIManager* page) : page_(page) { RMshowProgress(page, 0); }
  ~Progress() { RMremoveProgress(page_); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  int failed(int rc) {
    const RMrunRecord* rec = RMrunOf(page_);
    if (FormMgr* f = rec && rec->partner ? FMrecord(rec->partner) : nullptr; f && rc == kCancelled)
      f->runState &= ~kRunFailed;
    return rc;
  }

 private:
  UIManager* page_;
};

// Shows the page the run holds as shown.
void invalidate(UIManager* page) {
  if (page->window) InvalidateRect(page->window, nullptr, TRUE);
}

int pageKey(UIManager* page, WPARAM key) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (key) {
    case VK_F3: return shift ? RMgotoPage(page, -2, 1) : 0;
    case VK_F4: return shift ? RMgotoPage(page, 0, 1) : 0;
    default: break;
  }
  // Digits 1-9 show those pages, 0 page 10.
  if (key >= '0' && key <= '9') return RMgotoPage(page, key == '0' ? 9 : std::int32_t(key - '1'), 0);
  return 0;
}

// ---- ReportPrint ---------------------------------------------------------------------------
void pageDraw(UIObject* o, const LongRect* area) {
  auto* page = static_cast<UIManager*>(o);
  parent<UIOdrawOp>(o, kSlotDraw)(o, area);
  RMrunData* data = RMrunDataOf(page);
  if (data && data->hasShown) RMdrawPage(page, data->shown);
}

LRESULT pageWndProc(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_F3 || wParam == VK_F4 || (wParam >= '0' && wParam <= '9')) {
        // The character that goes with the key is not typed anywhere.
        MSG typed{};
        PeekMessageA(&typed, window, WM_CHAR, WM_CHAR, PM_REMOVE);
        pageKey(m, wParam);
        return 0;
      }
      if (wParam == VK_TAB || wParam == VK_ESCAPE || wParam == VK_SPACE || wParam == VK_DELETE || wParam == 'F' ||
          wParam == 'M' || wParam == VK_F2 || wParam == VK_F6)
        return 0;
      break;
    case WM_DESTROY: {
      // The report goes with its window: back to design, then the design document is gone.
      UIManager* design = RMrunOf(m)->partner;
      RMmodeChange(m, 0, 0, nullptr);
      if (design) UIOdestroy(design);
      return 0;
    }
    case kPageShownQuery: {
      const RMrunRecord* rec = RMrunOf(m);
      return rec && (rec->runFlags & 0x8) ? 1 : 4;
    }
    default: break;
  }
  return parent<UIMwndProcOp>(m, kSlotWndProc)(m, window, message, wParam, lParam);
}

int pageMenu(UIObject* o, std::uint32_t command, std::uint32_t b) {
  auto* page = static_cast<UIManager*>(o);
  switch (command) {
    case kFirstPage:
    case kToolFirst: return RMgotoPage(page, 0, 0);
    case kLastPage:
    case kToolLast: return RMgotoPage(page, -1, 0);
    case kNextPage:
    case kToolNext:
    case kToolNext2: return RMgotoPage(page, 0, 1);
    case kPreviousPage:
    case kToolPrevious:
    case kToolPrevious2: return RMgotoPage(page, -2, 1);
    case kNothing: return 0;
    case kPrint: return RMprintRun(page, nullptr);
    case kClose: {
      // The report closes: back to design, then the design document goes with the window.
      UIManager* design = RMrunOf(page)->partner;
      RMmodeChange(page, 0, 0, nullptr);
      if (design) return UIop<UIOmenuCommandOp>(design, kSlotMenuCommand)(design, command, b);
      return 0;
    }
    default: break;
  }
  return parent<UIOmenuCommandOp>(o, kSlotMenuCommand)(o, command, b);
}

// A page document destroyed with its run still on ends the run first.
int pageDestroy(UIObject* o) {
  auto* page = static_cast<UIManager*>(o);
  if (RMrunRecord* rec = RMrunOf(page); rec && rec->partner) {
    RMrunOf(rec->partner)->partner = nullptr;
    rec->partner = nullptr;
  }
  if (RMrunRecord* rec = RMrunOf(page)) rec->data.reset();
  return parent<UIOdestroyOp>(o, kSlotDestroy)(o);
}

// A design document destroyed while it runs takes its page document with it.
int designDestroy(UIObject* o) {
  auto* design = static_cast<UIManager*>(o);
  if (RMrunRecord* rec = RMrunOf(design); rec && rec->partner) {
    UIManager* page = rec->partner;
    rec->partner = nullptr;
    if (page->window == nullptr) {
      RMrunOf(page)->partner = nullptr;
    } else {
      // The page document holds the window: the design takes it back to be destroyed with it.
      RMrunOf(page)->partner = nullptr;
      UIMattachWindow(design, page->window);
      page->window = nullptr;
    }
    UIOdestroy(page);
    RMremoveRunBands(design);
  }
  return parent<UIOdestroyOp>(o, kSlotDestroy)(o);
}
}  // namespace lrpreview

using namespace lrpreview;

int RMgotoPage(UIManager* page, std::int32_t n, int relative) {
  RMrunData* data = RMrunDataOf(page);
  if (!data || !data->composer) return 33026;
  RMpageComposer& composer = *data->composer;
  const std::int32_t shown = data->hasShown ? data->shown.index : -1;
  // A move back from the first page stays on it.
  if (relative && (n += shown + 1) < 0) n = -2;
  if (n == -1 && composer.pageCount() == 0) {
    if (RMprogressBusy(page)) {
      FMerror(page, nullptr, lrpreview::kBusy, 1);
      return lrpreview::kBusy;
    }
    // The last page of a report whose end is not known yet: composed up to the end under the
    // progress window.
    lrpreview::Progress progress(page);
    RMcomposedPage next;
    std::int32_t at = std::max(composer.cachedPages() - 1, 0);
    for (;; ++at) {
      const std::int32_t before = composer.pageCount();
      if (before && at >= before) break;
      const int rc = composer.fetch(at, &next);
      if (rc == lrpreview::kPastEnd) break;
      if (rc) return progress.failed(rc);
    }
    n = composer.pageCount() - 1;
  } else if (n == -1) {
    n = composer.pageCount() - 1;
  }
  if (n < 0) {
    MessageBeep(0);
    n = 0;
  }
  if (data->hasShown && n == shown) return 0;
  if (composer.pageCount() && n >= composer.pageCount()) {
    FMerror(page, nullptr, lrpreview::kPastEnd, 1);
    return lrpreview::kPastEnd;
  }
  if (RMprogressBusy(page)) {
    FMerror(page, nullptr, lrpreview::kBusy, 1);
    return lrpreview::kBusy;
  }
  RMcomposedPage composed;
  {
    lrpreview::Progress progress(page);
    if (int rc = composer.fetch(n, &composed)) return progress.failed(rc);
  }
  data->shown = std::move(composed);
  data->hasShown = true;
  RMshowPageStatus(page, data->shown.number, composer.pageCount());
  lrpreview::invalidate(page);
  return 0;
}

void RMdrawPage(UIManager* page, const RMcomposedPage& composed) {
  RMrunRecord* rec = RMrunOf(page);
  RMrunData* data = rec ? rec->data.get() : nullptr;
  UIManager* design = rec ? rec->partner : nullptr;
  FormMgr* p = FMrecord(page);
  if (!design || !p || !page->dc) return;
  // The paper.
  const RECT paper = lrpreview::pixelsOf(page, LongRect{0, 0, p->pageWidth, p->pageHeight});
  FillRect(page->dc, &paper, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (!(page->managerFlags & kUIMgrPrinter)) FrameRect(page->dc, &paper, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The design's objects draw through the page document's device context, scale and clip, each
  // band's objects at the band's place on the page as the page is scrolled.
  const HDC dc = design->dc;
  const std::int32_t scaleX = design->scaleX, scaleY = design->scaleY;
  const LongRect clip = design->clip;
  const std::uint32_t managerFlags = design->managerFlags;
  design->dc = page->dc;
  design->scaleX = page->scaleX;
  design->scaleY = page->scaleY;
  design->clip = page->clip;
  design->managerFlags = (managerFlags & ~kUIMgrPrinter) | (page->managerFlags & kUIMgrPrinter);
  for (const RMplacedBand& placed : composed.bands) {
    if (placed.height <= 0) continue;
    const ReportBand* b = placed.band;
    // Bands stand from the page's left margin, as their tops from its top margin.
    const std::int32_t left = p->printable.left + b->left - page->scrollX;
    const LongRect area{left, placed.top - page->scrollY, left + b->width, placed.top + placed.height - page->scrollY};
    lrpreview::ShownRecord record(data ? data->data : nullptr, placed.values);
    lrpreview::ShownSummaries summaries(placed.summaries);
    UIop<UIOdrawOp>(placed.band, kSlotDraw)(placed.band, &area);
  }
  design->dc = dc;
  design->scaleX = scaleX;
  design->scaleY = scaleY;
  design->clip = clip;
  design->managerFlags = managerFlags;
}

void RMsetupReportClass(UIClassInfo* cls) {
  if (!cls) return;
  switch (cls->key) {
    case lrpreview::kTypeReport:
    case lrpreview::kTypeReportData: cls->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(lrpreview::designDestroy); break;
    case lrpreview::kTypeReportPrint:
      cls->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(lrpreview::pageDestroy);
      cls->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrpreview::pageDraw);
      cls->ops[kSlotWndProc] = reinterpret_cast<UIOpSlot>(lrpreview::pageWndProc);
      cls->ops[kSlotMenuCommand] = reinterpret_cast<UIOpSlot>(lrpreview::pageMenu);
      break;
    default: break;
  }
}
}  // namespace layoutrt
