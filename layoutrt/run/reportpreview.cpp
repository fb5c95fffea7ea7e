// The preview of a running report: the page document shows one composed page at a time in the
// report window, drawn from the copies its bands hold (and the design's objects that show
// themselves, with the records and values the page was composed with); its keys and menu
// commands move between pages. Also the operations of the three report document classes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "coresvc/apputil.h"
#include "coresvc/fsselect.h"
#include "coresvc/tablelink.h"
#include "internal.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "deskproto/messages.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportpublish.h"
#include "reportchart.h"
#include "reportcrosstab.h"
#include "reportshown.h"
#include "objsvc/reportdata.h"
#include "objsvc/scroll_forms.h"
#include "zqe/zqe.h"
#include "deskproto/commands.h"
#include "deskproto/documents.h"
#include "designwindowcalls.h"

namespace layoutrt {
namespace lrpreview {
constexpr int kPastEnd = 34054, kBusy = 34080, kCancelled = 34050;
constexpr std::uint32_t kRunFailed = 0x4000;
constexpr std::uint32_t kTypeReport = 19, kTypeReportData = 20, kTypeReportPrint = 21;
constexpr std::uint32_t kFirstPage = 7451, kLastPage = 7452, kNextPage = 7453, kPreviousPage = 7454,
                        kToolFirst = 7420, kToolPrevious = 7421, kToolPrevious2 = 7422, kToolNext = 7423,
                        kToolNext2 = 7424, kToolLast = 7425, kClose = 7522, kPrint = DESKCMD_FILE_PRINT, kNothing = 7101;
constexpr std::uint32_t kSave = DESKCMD_FILE_SAVE, kSaveAs = DESKCMD_FILE_SAVE_AS, kMaximise = 30646, kPublishNothing = 30612;
constexpr std::uint32_t kMaximised = 0x100000;
constexpr int kLargestZoom = 5;
constexpr UINT kPageShownQuery = 7013, kFrameToolbar = 7014;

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

// Saving the report from its preview: the run ends and the design is saved under its name, or
// (Save As, or a report without a name) under the name asked for in the save dialog, which the
// design then takes with its title. 1 when saved, else 0.
int savePreviewed(UIManager* page, std::uint32_t command) {
  UIManager* design = RMrunOf(page)->partner;
  const auto* doc = design ? static_cast<FormDocument*>(static_cast<UIObject*>(design)) : nullptr;
  if (!doc) return 0;
  HWND desktop = doc->owner ? doc->owner : page->window ? GetDesktop(page->window) : nullptr;
  if (RMmodeChange(page, 0, 0, nullptr)) return 0;
  if (command == kSaveAs || !doc->fileName || !*doc->fileName) {
    // The dialog offers the report's file name, else its title.
    char name[FS_NAME_MAX] = {};
    const FormMgr* f = FMrecord(design);
    const char* offered = doc->fileName && *doc->fileName ? doc->fileName : f && f->title ? f->title : "";
    std::snprintf(name, sizeof name, "%s", offered);
    const int kind = doc->documentType ? int(doc->documentType) : DOCKIND_REPORT;
    if (!FMdesignWindowCallsOf().saveDesignDialog(desktop, desktop, name, kind) || !name[0]) return 0;
    FMsetDocumentPath(design, name, name);
  }
  if (!SaveDesign(design, 0)) return 0;
  FMsetModified(design, 0);
  FMsetTitle(design, nullptr);
  char format[128] = {}, kind[64] = {}, line[320] = {};
  if (loadText(28195, format, sizeof format) <= 0) std::strcpy(format, "%s successfully saved.");
  if (loadText(doc->documentType == 3 ? 28313 : 28312, kind, sizeof kind) <= 0)
    std::strcpy(kind, doc->documentType == 3 ? "Mail Merge" : "Report");
  std::snprintf(line, sizeof line, format, kind);
  if (HWND desktop = design->window ? GetDesktop(design->window) : nullptr)
    SendMessageA(desktop, WM_SETSTATUS, 257, LPARAM(line));
  RMrunOf(design)->runFlags &= ~0x1000u;
  return 1;
}

// The maximised preview: the report window maximised at the largest zoom, or back as it was.
int gKeptZoom = 0;
bool gWasMaximised = false;
void togglePreviewMaximised(UIManager* page) {
  RMrunRecord* rec = RMrunOf(page);
  FormMgr* p = FMrecord(page);
  HWND frame = p ? p->frame : nullptr;
  if (rec->runFlags & kMaximised) {
    if (frame && !gWasMaximised) ShowWindow(frame, SW_RESTORE);
    FMzoom(page, gKeptZoom);
    rec->runFlags &= ~kMaximised;
  } else {
    gKeptZoom = p ? p->zoom : 0;
    gWasMaximised = frame && IsZoomed(frame);
    if (frame) ShowWindow(frame, SW_SHOWMAXIMIZED);
    FMzoom(page, kLargestZoom);
    rec->runFlags |= kMaximised;
  }
  if (frame) SendMessageA(frame, kFrameToolbar, 1, 0);
}

// The help context of a command of the preview, or 0 for a command that has none.
int previewHelpContext(std::uint32_t command) {
  if (command >= 7301 && command <= 7308) return 1350;
  if (command >= 7451 && command <= 7455) return 1351;
  switch (command) {
    case 0: return 1338;
    case 7105: return 1058;
    case 7215: return 1039;
    case 7322: return 1346;
    case 7327: return 1344;
    case 7329: return 1353;
    case 7416: return 1361;
    case 7520: return 1358;
    case 30638: return 1040;
    case 30642: return 1021;
    default: return 0;
  }
}

// ---- ReportPrint ---------------------------------------------------------------------------
using ScrollBarOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
constexpr std::uint32_t kBarsPresentH = 0x4, kBarsPresentV = 0x8, kBarsShownH = 0x10, kBarsShownV = 0x20;

// The report window's own scroll bars stand in its client area, right of and below the page.
void pageInnerRect(UIObject* o, LongRect* r) {
  LongPoint bars{};
  if (!UICgetScrollBarSize(o, &bars)) return;
  r->right -= bars.x;
  r->bottom -= bars.y;
}

void pageDraw(UIObject* o, const LongRect* area) {
  auto* page = static_cast<UIManager*>(o);
  parent<UIOdrawOp>(o, kSlotDraw)(o, area);
  RMrunData* data = RMrunDataOf(page);
  if (!page->dc) return;
  LongRect inner{0, 0, page->width, page->height};
  pageInnerRect(o, &inner);
  LongPoint in[2] = {{inner.left, inner.top}, {inner.right, inner.bottom}}, px[2] = {};
  UIop<UIMpointsOp>(page, kSlotPos2Pix)(page, px, in, 2);
  const int saved = SaveDC(page->dc);
  IntersectClipRect(page->dc, px[0].x, px[0].y, px[1].x, px[1].y);
  if (data && data->hasShown) RMdrawPage(page, data->shown);
  RestoreDC(page->dc, saved);
  // The bars over what the page left.
  auto bar = UIop<ScrollBarOp>(o, kSlotScrollBar);
  const std::uint32_t flags = static_cast<UIContainer*>(o)->scrollFlags;
  if ((flags & (kBarsPresentH | kBarsShownH)) == (kBarsPresentH | kBarsShownH))
    bar(o, kSBHorizontal | 13, 0, 0, nullptr);
  if ((flags & (kBarsPresentV | kBarsShownV)) == (kBarsPresentV | kBarsShownV)) bar(o, kSBVertical | 13, 0, 0, nullptr);
}

// The left button on the report window's scroll bars: a press on a bar tracks it (an arrow or
// the page beside the thumb scrolls at once and again while held, the thumb follows the mouse)
// until the release. False for a message that is not the bars'.
bool barMouse(UIManager* page, HWND window, UINT message, LPARAM lParam) {
  FormMgr* f = FMrecord(page);
  if (!f) return false;
  LongPoint px{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}, at{};
  UIop<UIMpointsOp>(page, kSlotPix2Pos)(page, &at, &px, 1);
  const bool tracking = f->mouseObject == page;
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    if (tracking) return true;
    const std::uint32_t hit = std::uint32_t(UIop<ScrollBarOp>(page, kSlotScrollBar)(
                                  page, kSBHorizontal | kSBVertical | 12, at.x, at.y, nullptr)) &
                              (kSBHorizontal | kSBVertical | 0xF);
    if (!hit) return false;
    f->mouseObject = page;
    f->scrollHit = hit;
    SetCapture(window);
    FMgetDC(page);
    FMscrolling(page, at, 0);
    FMreleaseDC(page);
    return true;
  }
  if (!tracking) return false;
  const bool release = message == WM_LBUTTONUP;
  FMgetDC(page);
  FMscrolling(page, at, release ? 2 : 1);
  FMreleaseDC(page);
  if (release && GetCapture() == window) ReleaseCapture();
  return true;
}

// The scrolling keys: Page Up, Page Down, End and Home scroll the page a screen or to its edge,
// down the page (across it with Control), the arrows a line. A vertical key that finds the page
// at its edge goes on to the next page, shown from its top (from its bottom on the last page),
// or the previous one, shown from its bottom (from its top on the first page).
void scrollKey(UIManager* page, HWND window, WPARAM key) {
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  std::uint32_t code = 0;
  bool vertical = true;
  switch (key) {
    case VK_PRIOR: code = 2, vertical = !control; break;
    case VK_NEXT: code = 3, vertical = !control; break;
    case VK_END: code = 7, vertical = !control; break;
    case VK_HOME: code = 6, vertical = !control; break;
    case VK_LEFT: code = 0, vertical = false; break;
    case VK_UP: code = 0; break;
    case VK_RIGHT: code = 1, vertical = false; break;
    case VK_DOWN: code = 1; break;
    default: return;
  }
  const std::uint32_t axis = vertical ? kSBVertical : kSBHorizontal;
  auto bar = UIop<ScrollBarOp>(page, kSlotScrollBar);
  const std::int32_t x = page->scrollX, y = page->scrollY;
  FMgetDC(page);
  bar(page, axis | code, 0, 0, nullptr);
  const bool moved = page->scrollX != x || page->scrollY != y;
  if (moved || !vertical || code > 3) {
    FMreleaseDC(page);
    return;
  }
  const RMrunData* data = RMrunDataOf(page);
  const std::int32_t shown = data && data->hasShown ? data->shown.index : 0;
  const std::int32_t count = data && data->composer ? data->composer->pageCount() : 0;
  const bool forward = code == 1 || code == 3;
  const bool edge = forward ? count && shown >= count - 1 : shown == 0;
  bar(page, kSBVertical | ((forward != edge) ? 6u : 7u), 0, 0, nullptr);
  FMreleaseDC(page);
  // The page may end its run: nothing of it is used after the move.
  SendMessageA(window, WM_COMMAND, forward ? kNextPage : kPreviousPage, 0);
}

LRESULT pageWndProc(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      if (barMouse(m, window, message, lParam)) return 0;
      break;
    case WM_SIZE: {
      // The page keeps to the window's new size: its scroll extents, and a position inside them.
      const LRESULT answer = parent<UIMwndProcOp>(m, kSlotWndProc)(m, window, message, wParam, lParam);
      FMupdateScrollExtents(m);
      return answer;
    }
    case WM_KEYDOWN:
      if (wParam >= VK_PRIOR && wParam <= VK_DOWN) {
        scrollKey(m, window, wParam);
        return 0;
      }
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
    case WM_SETFOCUS: {
      // The form's handling divides the status line again for the report: the page shown is
      // said again.
      const LRESULT answer = parent<UIMwndProcOp>(m, kSlotWndProc)(m, window, message, wParam, lParam);
      RMshowShownPageStatus(m);
      return answer;
    }
    case WM_DESTROY: {
      // The report goes with its window: back to design, then the design document is gone.
      UIManager* design = RMrunOf(m)->partner;
      RMmodeChange(m, 0, 0, nullptr);
      if (design) UIOdestroy(design);
      return 0;
    }
    case WM_HELPKEY: {
      // The desktop shows the help page of the command asked about; other kinds of request
      // get the general page.
      HWND desktop = GetDesktop(window);
      if (!desktop) return 0;
      if (wParam > 1) {
        SendMessageA(desktop, WM_DOHELP, 0, 216);
      } else if (const int context = previewHelpContext(std::uint32_t(lParam))) {
        SendMessageA(desktop, WM_DOHELP, 0, context);
      }
      return 1;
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
    case kSave:
    case kSaveAs: return savePreviewed(page, command);
    case kMaximise: togglePreviewMaximised(page); return 0;
    case kPublishNothing: return 0;  // a kind with neither name nor output
    case kClose: {
      // The report closes: back to design, then the design document goes with the window.
      UIManager* design = RMrunOf(page)->partner;
      RMmodeChange(page, 0, 0, nullptr);
      if (design) return UIop<UIOmenuCommandOp>(design, kSlotMenuCommand)(design, command, b);
      return 0;
    }
    default: break;
  }
  if (const int* offered = RMpublishKinds(command, true)) {
    int kinds[4] = {};
    for (int i = 0; i < 3 && offered[i]; ++i) kinds[i] = offered[i];
    return RMpublishToFile(page, nullptr, 0, kinds);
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

namespace {
// Restarts of one page move when its data keeps changing.
constexpr int kRestarts = 3;
bool dataChanged(UIManager* page) {
  UIManager* design = RMrunOf(page)->partner;
  return design && (RMrunOf(design)->runFlags & 0x80);
}
// Cancelled at the progress window (or failed): no restart then.
bool runCancelled(UIManager* page) {
  UIManager* design = RMrunOf(page)->partner;
  const FormMgr* f = design ? FMrecord(design) : nullptr;
  return f && (f->runState & 0x4000);
}
// Composes the report up to its end, so that its last page and page count are known.
int composeToEnd(RMpageComposer& composer) {
  RMcomposedPage next;
  for (std::int32_t at = std::max(composer.cachedPages() - 1, 0);; ++at) {
    const std::int32_t before = composer.pageCount();
    if (before && at >= before) return 0;
    const int rc = composer.fetch(at, &next);
    if (rc == lrpreview::kPastEnd) return 0;
    if (rc) return rc;
  }
}
// Runs a composition of the page document's run; when the data changed while it ran and nobody
// cancelled, the run starts again and the composition runs on the new one. Data that changed
// before it are not read from the old run at all (its records may be gone): the run starts
// again first. Its answer, or the restart's.
// *lost is set when the run cannot go on: a restart failed, or a restarted run was cancelled
// before it had a page to show.
template <class Compose>
int composeRestarting(UIManager* page, Compose compose, bool* lost) {
  const bool cancelled = runCancelled(page);
  RMrunData* data = RMrunDataOf(page);
  int rc = !cancelled && dataChanged(page) ? lrpreview::kCancelled : compose(*data->composer);
  for (int again = 0; !cancelled && !runCancelled(page) && again < kRestarts && dataChanged(page); ++again) {
    if ((rc = RMrestartRun(page))) {
      *lost = true;
      break;
    }
    data = RMrunDataOf(page);
    rc = data && data->composer ? compose(*data->composer) : lrpreview::kCancelled;
  }
  data = RMrunDataOf(page);
  if (rc == lrpreview::kCancelled && (!data || !data->hasShown)) *lost = true;
  return rc;
}

// A run that cannot go on: the report goes back to design and its window closes (through its
// MDI client when it is a document window). The page document is gone afterwards.
int closeReport(UIManager* page, int rc) {
  const FormMgr* p = FMrecord(page);
  HWND window = page->window;
  HWND frame = p && p->frame ? p->frame : window;
  RMmodeChange(page, 0, 0, nullptr);
  HWND client = frame ? GetParent(frame) : nullptr;
  char kind[16] = {};
  if (client && frame != window && GetClassNameA(client, kind, sizeof kind) && !lstrcmpiA(kind, "MDIClient"))
    PostMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame), 0);
  else if (window && IsWindow(window))
    PostMessageA(window, WM_CLOSE, 0, 0);
  return rc;
}
}  // namespace

int RMgotoPage(UIManager* page, std::int32_t n, int relative) {
  RMrunData* data = RMrunDataOf(page);
  if (!data || !data->composer) return 33026;
  const std::int32_t shown = data->hasShown ? data->shown.index : -1;
  // The first page of a run is the preview's start, which goes back to design itself when it
  // fails; a move of a preview under way closes the report when its run cannot go on.
  const bool previewing = data->hasShown;
  // A move back from the first page stays on it.
  if (relative && (n += shown + 1) < 0) n = -2;
  if (n == -1 && data->composer->pageCount() == 0) {
    if (RMprogressBusy(page)) {
      FMerror(page, nullptr, lrpreview::kBusy, 1);
      return lrpreview::kBusy;
    }
    // The last page of a report whose end is not known yet: composed up to the end under the
    // progress window.
    bool lost = false;
    int rc = 0;
    {
      lrpreview::Progress progress(page);
      if ((rc = composeRestarting(page, composeToEnd, &lost))) rc = progress.failed(rc);
    }
    if (lost && previewing) return closeReport(page, rc);
    if (rc) return rc;
    data = RMrunDataOf(page);
    n = data->composer->pageCount() - 1;
  } else if (n == -1) {
    n = data->composer->pageCount() - 1;
  }
  if (n < 0) {
    MessageBeep(0);
    n = 0;
  }
  if (data->hasShown && n == data->shown.index) return 0;
  if (data->composer->pageCount() && n >= data->composer->pageCount()) {
    FMerror(page, nullptr, lrpreview::kPastEnd, 1);
    return lrpreview::kPastEnd;
  }
  if (RMprogressBusy(page)) {
    FMerror(page, nullptr, lrpreview::kBusy, 1);
    return lrpreview::kBusy;
  }
  RMcomposedPage composed;
  bool lost = false;
  int rc = 0;
  {
    lrpreview::Progress progress(page);
    if ((rc = composeRestarting(
             page, [&](RMpageComposer& c) { return c.fetch(n, &composed); }, &lost)))
      rc = progress.failed(rc);
  }
  if (lost && previewing) return closeReport(page, rc);
  data = RMrunDataOf(page);
  // The run started again and ends before the page asked for: its first page is shown instead
  // (the composer has logged the move past the end).
  if (rc == lrpreview::kPastEnd && !data->hasShown) {
    if (const int first = RMgotoPage(page, 0, 0)) return first;
    return rc;
  }
  if (rc) return rc;
  data->shown = std::move(composed);
  data->hasShown = true;
  RMshowShownPageStatus(page);
  lrpreview::invalidate(page);
  return 0;
}

void RMshowShownPageStatus(UIManager* page) {
  const RMrunData* data = RMrunDataOf(page);
  if (data && data->hasShown && data->composer) RMshowPageStatus(page, data->shown.number, data->composer->pageCount());
}

void RMdrawPage(UIManager* page, const RMcomposedPage& composed) {
  RMrunRecord* rec = RMrunOf(page);
  RMrunData* data = rec ? rec->data.get() : nullptr;
  UIManager* design = rec ? rec->partner : nullptr;
  FormMgr* p = FMrecord(page);
  if (!design || !p || !page->dc) return;
  rec->pageNumber = composed.number;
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
  // Fonts open at the zoom of the document that draws: the page's, not the design's.
  FormMgr* df = FMrecord(design);
  const std::int32_t zoomScale = df ? df->zoomScale : 0;
  if (df) df->zoomScale = p->zoomScale;
  design->dc = page->dc;
  design->scaleX = page->scaleX;
  design->scaleY = page->scaleY;
  design->clip = page->clip;
  design->managerFlags = (managerFlags & ~kUIMgrPrinter) | (page->managerFlags & kUIMgrPrinter);
  KELbeginTextRun(page->dc);
  for (const RMplacedBand& placed : composed.bands) {
    if (placed.height <= 0) continue;
    const ReportBand* b = placed.band;
    // Bands stand from the page's left margin, as their tops from its top margin.
    const std::int32_t left = p->printable.left + b->left - page->scrollX;
    const LongRect area{left, placed.top - page->scrollY, left + b->width, placed.top + placed.height - page->scrollY};
    if (placed.copies) {
      // The band's copies, then the design's objects it shows as themselves, with its values.
      UIop<UIOdrawOp>(placed.copies.get(), kSlotDraw)(placed.copies.get(), &area);
      if (placed.drawn.empty()) continue;
      RMshownRecord record(data ? data->data : nullptr, placed.values);
      RMshownSummaries summaries(placed.summaries);
      RMshownCharts charts(placed.charts);
      RMshownCrosstabs crosstabs(placed.crosstabs);
      for (const RMdrawnObject& d : placed.drawn) {
        const LongRect at{area.left + d.x, area.top + d.y, area.left + d.x + d.object->width,
                          area.top + d.y + d.object->height};
        UIop<UIOdrawOp>(d.object, kSlotDraw)(d.object, &at);
      }
      continue;
    }
    RMshownRecord record(data ? data->data : nullptr, placed.values);
    RMshownSummaries summaries(placed.summaries);
    RMshownCharts charts(placed.charts);
    RMshownCrosstabs crosstabs(placed.crosstabs);
    UIop<UIOdrawOp>(placed.band, kSlotDraw)(placed.band, &area);
  }
  KELendTextRun();
  if (df) df->zoomScale = zoomScale;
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
      cls->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(lrpreview::pageInnerRect);
      cls->ops[kSlotWndProc] = reinterpret_cast<UIOpSlot>(lrpreview::pageWndProc);
      cls->ops[kSlotMenuCommand] = reinterpret_cast<UIOpSlot>(lrpreview::pageMenu);
      break;
    default: break;
  }
}
}  // namespace layoutrt
