// Pages of a form: adding, counting and finding them, showing one, the change between one page at
// a time and the tiled views, and the document's tiling of its pages as they come, go and move.
#include <algorithm>
#include <cstring>

#include "coresvc/biostream.h"
#include "internal.h"
#include "reportcalls.h"
#include "designwindowcalls.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "objsvc/methods.h"
#include "objsvc/scroll_forms.h"

namespace layoutrt {
namespace lrpages {
bool isPage(const UIObject* o) { return o && o->cls->key == kFMTypePage; }

UIObject* nextOf(UIObject* o) { return o->next; }

FormDocument* documentOf(UIObject* form) {
  return form && DescendedFrom(form, kFMTypeForm) ? static_cast<FormDocument*>(form) : nullptr;
}

bool onePageAtATime(const FormMgr* f) { return (f->displayFlags & kFMDispStacked) != 0; }
bool acrossTiling(const FormMgr* f) { return (f->displayFlags & kFMDispHorizontal) != 0; }
bool isReportDoc(const FormMgr* f) { return (f->documentFlags & kFMDocReport) != 0; }

// The leading edge (top, or left across) and the extent in the tiling direction.
std::int32_t leading(const UIObject* o, bool across) { return across ? o->left : o->top; }
std::int32_t trailing(const UIObject* o, bool across) { return across ? o->left + o->width : o->top + o->height; }

void setBounds(FormDocument* d, UIObject* child, const LongRect& r) {
  UIop<UICsetChildBoundsOp>(d, kSlotSetChildBounds)(d, child, &r);
}
void invalidate(UIObject* o) {
  if (UIManager* m = UIOmanager(o); m && m->window) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}
// Moves a page along the tiling direction by `delta`, repainting where it was and where it is.
void shift(FormDocument* d, UIObject* page, std::int32_t delta, bool across) {
  LongRect r{page->left, page->top, page->left + page->width, page->top + page->height};
  OffsetLongRect(&r, across ? delta : 0, across ? 0 : delta);
  invalidate(page);
  setBounds(d, page, r);
  invalidate(page);
}

int countPages(UIObject* form) {
  int n = 0;
  for (UIObject* o = static_cast<UIContainer*>(form)->first; o; o = nextOf(o))
    if (isPage(o)) ++n;
  return n;
}

// Marks every page as one of several (or the single page as alone).
void markSeveral(UIObject* form, int count) {
  for (UIObject* o = static_cast<UIContainer*>(form)->first; o; o = nextOf(o))
    if (isPage(o)) {
      auto* p = static_cast<FormObj*>(o);
      p->windowState = count > 1 ? p->windowState | kFMPageSeveral : p->windowState & ~kFMPageSeveral;
    }
}

void makeCurrent(FormPage* page, bool current, bool hideOthers) {
  if (current) {
    page->pageState |= kFPCurrentPage;
    page->modeBits &= ~kFMPageHidden;
  } else {
    page->pageState &= ~kFPCurrentPage;
    if (hideOthers) {
      page->modeBits |= kFMPageHidden;
      page->windowState &= ~kFMPageDisplayed;
    }
  }
}
}  // namespace lrpages

// The page record (22): colour, pattern colour, pattern style, page state; older versions hold
// the colour only (1, 2) or no page state (3).
int pageSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  auto* p = static_cast<FormPage*>(o);
  std::uint8_t b[11];
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
  };
  put32(0, p->colour);
  put32(4, p->patternColour);
  b[8] = p->patternStyle;
  b[9] = std::uint8_t(p->pageState);
  b[10] = std::uint8_t(p->pageState >> 8);
  BIORECORD r{};
  r.tag = 22;
  r.shortLength = 15;
  int rc = bioOpenRecord(s, &r);
  if (!rc) rc = bioWrite(s, b, 11);
  if (!rc) rc = bioCloseRecord(s, &r);
  return rc ? rc : FOBtagEndOfRecord(s);
}

int pageLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  auto* p = static_cast<FormPage*>(o);
  if (phase != 1) {
    p->windowState |= 0x80000;
    return 0;
  }
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  const int version = FMgetLoadVersion(kFMTypePage);
  if (version == 0) return kFMContinueRead;
  std::uint8_t b[64];
  for (;;) {
    if (FMrecordBytesLeft(s) <= 0) break;
    BIORECORD r{};
    if (int rc = bioOpenRecord(s, &r)) return rc;
    const LONG length = r.shortLength > 0 ? r.shortLength : r.longLength;
    LONG n = length - (bioGetPosition(s) - r.start);
    if (n < 0 || n > FMrecordBytesLeft(s)) return BIOERR_RECLEN;
    const LONG take = n < LONG(sizeof b) ? n : LONG(sizeof b);
    if (take > 0) {
      if (int rc = bioRead(s, b, take)) return rc;
      if (s->transferCount != take) return BIOERR_READ;
    }
    if (n > take)
      if (int rc = bioSeekForRead(s, n - take)) return rc;
    if (int rc = bioCloseRecord(s, &r)) return rc;
    if (r.tag == 0) break;
    if (r.tag != 22) continue;
    auto get32 = [&](int at) { return std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24); };
    if (take < 4) return BIOERR_RECLEN;
    p->colour = get32(0);
    p->patternStyle = 0;
    if (version >= 3) {
      if (take < 9) return BIOERR_RECLEN;
      p->patternColour = get32(4);
      p->patternStyle = b[8];
    }
    if (version >= 4) {
      if (take < 11) return BIOERR_RECLEN;
      p->pageState = std::uint32_t(b[9] | b[10] << 8);
    }
  }
  p->windowState &= ~0x10u;
  if (version < 2 && p->left == 0 && p->top == 0) {
    if (p->modeBits & 0x2000)
      p->modeBits &= ~0x2000u;
    else
      p->pageState |= kFPCurrentPage;
  }
  p->windowState |= kFMPageSeveral | 0x80000;
  return 0;
}

int pageResolveIds(UIObject* o, UIObject* const* table, std::uint32_t count) {
  return resolvePlacedPart(o, table, count);
}

// After a document's objects are linked: a single page is alone.
void pagesLinked(UIManager* document) { lrpages::markSeveral(document, lrpages::countPages(document)); }

// The document keeps its pages end to end after `page` moved or changed size.
void retileAfter(FormDocument* d, UIObject* page) {
  FormMgr* f = d->record;
  if (!f || (d->managerFlags & kUIMgrDestroyed) || (f->state & kFMStTilingHeld)) return;
  if (!lrpages::isReportDoc(f) && lrpages::onePageAtATime(f)) return;
  const bool across = !lrpages::isReportDoc(f) && lrpages::acrossTiling(f);
  const std::uint32_t saved = d->managerFlags;
  d->managerFlags |= kUIMgrWholeContent;
  UIObject* first = d->first;
  UIObject* before = nullptr;
  for (UIObject* o = first; o && o != page; o = lrpages::nextOf(o))
    if (lrpages::isPage(o)) before = o;
  UIObject* after = nullptr;
  for (UIObject* o = lrpages::nextOf(page); o; o = lrpages::nextOf(o))
    if (lrpages::isPage(o)) {
      after = o;
      break;
    }
  const std::int32_t want = before ? lrpages::trailing(before, across) : 0;
  if (lrpages::leading(page, across) != want) lrpages::shift(d, page, want - lrpages::leading(page, across), across);
  // The next page's own bounds change re-tiles after it, so the change runs down the chain.
  if (after && lrpages::leading(after, across) != lrpages::trailing(page, across))
    lrpages::shift(d, after, lrpages::trailing(page, across) - lrpages::leading(after, across), across);
  // Not built: the scroll bars are marked for repainting and the zoom applied again with the
  // document windows.
  d->managerFlags = saved;
}

int fmInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keepPlace) {
  auto* d = static_cast<FormDocument*>(c);
  FormMgr* f = d->record;
  auto parent = reinterpret_cast<UICinsertChildOp>(FindUIClassInfo("UIManager")->ops[kSlotInsertChild]);
  const bool tiles = f && lrpages::isPage(child) && (lrpages::isReportDoc(f) || !lrpages::onePageAtATime(f));
  const bool across = f && !lrpages::isReportDoc(f) && lrpages::acrossTiling(f);
  std::int32_t edge = 0;
  UIObject* followers = nullptr;
  bool wasCurrent = false;
  UIObject* previousPage = nullptr;
  if (!insert && lrpages::isPage(child) && child->container == c) {
    edge = lrpages::leading(child, across);
    followers = child->next;
    wasCurrent = (static_cast<FormPage*>(child)->pageState & kFPCurrentPage) != 0;
    for (UIObject* o = d->first; o && o != child; o = lrpages::nextOf(o))
      if (lrpages::isPage(o)) previousPage = o;
  }
  const int rc = parent(c, child, insert, before, keepPlace);
  if (!f) return rc;
  if (tiles && insert) {
    retileAfter(d, child);
  } else if (tiles && !insert) {
    for (UIObject* o = followers; o; o = lrpages::nextOf(o))
      if (lrpages::isPage(o)) {
        if (lrpages::leading(o, across) != edge) lrpages::shift(d, o, edge - lrpages::leading(o, across), across);
        break;
      }
  }
  if (lrpages::isPage(child)) {
    const int count = lrpages::countPages(c);
    if (!lrpages::isReportDoc(f)) f->pageCount = std::uint32_t(count);
    if (!insert) {
      // The page that goes leaves a current page behind it: the previous one, or the next for
      // the first; a single page left is current and shown.
      UIObject* next = nullptr;
      for (UIObject* o = followers; o; o = lrpages::nextOf(o))
        if (lrpages::isPage(o)) {
          next = o;
          break;
        }
      if (count == 1) {
        auto* only = static_cast<FormPage*>(FormPageNth(d, 1));
        lrpages::makeCurrent(only, true, false);
        only->windowState |= kFMPageDisplayed;
      } else if (wasCurrent && (previousPage || next)) {
        lrpages::makeCurrent(static_cast<FormPage*>(previousPage ? previousPage : next), true, false);
      }
    }
    lrpages::markSeveral(c, count);
  }
  // Not built: the scroll extents (FMupdateScrollExtents) and the application's notification.
  return rc;
}

void fmSetChildBounds(UIObject* c, UIObject* child, const LongRect* r) {
  auto parent = reinterpret_cast<UICsetChildBoundsOp>(FindUIClassInfo("UIManager")->ops[kSlotSetChildBounds]);
  parent(c, child, r);
  auto* d = static_cast<FormDocument*>(c);
  FormMgr* f = d->record;
  if (!f || !lrpages::isPage(child) || (f->interactionFlags & 0x10)) return;
  retileAfter(d, child);
}
}  // namespace layoutrt

using namespace layoutrt;

UIObject* FormPageAdd(UIManager* form) {
  FormDocument* d = lrpages::documentOf(form);
  if (!d || !d->record) return nullptr;
  FormMgr* f = d->record;
  UIObject* page = FMcreateObjectOfClass(form, FindUIClassInfo("Page"));
  if (!page) return nullptr;
  page->width = f->pageWidth;
  page->height = f->pageHeight;
  UIObject* last = nullptr;
  for (UIObject* o = d->first; o; o = lrpages::nextOf(o)) last = o;
  if (!lrpages::isReportDoc(f) && lrpages::onePageAtATime(f)) {
    page->left = page->top = 0;
    static_cast<FormObj*>(page)->windowState &= ~kFMPageDisplayed;
  } else if (last) {
    const bool across = !lrpages::isReportDoc(f) && lrpages::acrossTiling(f);
    page->left = across ? last->left + last->width : last->left;
    page->top = across ? last->top : last->top + last->height;
    if (across)
      d->extentW = std::max(d->extentW, page->left + page->width);
    else
      d->extentH = std::max(d->extentH, page->top + page->height);
  }
  if (UICinsertChild(d, page, 1, nullptr, 0) != 0) {
    UIOdestroy(page);
    return nullptr;
  }
  const int count = lrpages::countPages(d);
  if (count == 1) lrpages::makeCurrent(static_cast<FormPage*>(page), true, false);
  if (count > 1) FormPageGoto(form, count);
  return page;
}

int FormPageByObject(UIManager* form, UIObject* page) {
  if (!form || !lrpages::isPage(page)) return 0;
  int n = 0;
  for (UIObject* o = form->first; o; o = lrpages::nextOf(o))
    if (lrpages::isPage(o)) {
      ++n;
      if (o == page) return n;
    }
  return 0;
}

UIObject* FormPageNth(UIManager* form, int n) {
  if (!form) return nullptr;
  UIObject* last = nullptr;
  int i = 0;
  for (UIObject* o = form->first; o; o = lrpages::nextOf(o))
    if (lrpages::isPage(o)) {
      last = o;
      if (++i == n) return o;
    }
  return last;
}

int FormPageCurrent(UIManager* form) {
  if (!form) return 0;
  int n = 0;
  for (UIObject* o = form->first; o; o = lrpages::nextOf(o))
    if (lrpages::isPage(o)) {
      ++n;
      if (static_cast<FormPage*>(o)->pageState & kFPCurrentPage) return n;
    }
  return 0;
}

void ShowPage(UIManager* form, int n) {
  FormDocument* d = lrpages::documentOf(form);
  if (!d || !d->record) return;
  FormMgr* f = d->record;
  UIObject* chosen = FormPageNth(form, n);
  if (!chosen) return;
  const bool single = !lrpages::isReportDoc(f) && lrpages::onePageAtATime(f);
  const bool design = (f->documentFlags & kFMDocDesign) != 0;
  for (UIObject* o = form->first; o; o = lrpages::nextOf(o)) {
    if (!lrpages::isPage(o)) continue;
    lrpages::makeCurrent(static_cast<FormPage*>(o), o == chosen, single);
    // The designer's active object does not stay on a page that is put away. In run mode the
    // active object is the focus, which only the focus moves change.
    if (design && o != chosen && f->activeObject && FMrunCalls().isInside(o, f->activeObject))
      FMdesignWindowCallsOf().activate(form, nullptr, LongPoint{});
  }
  // Not built: the designer's selection of the pages and the OLE objects' visibility.
  if (single) {
    // One page at a time: the chosen page is laid out and the form shows it afresh.
    static_cast<FormObj*>(chosen)->windowState |= kFMPageDisplayed;
    if (form->window) InvalidateRect(form->window, nullptr, TRUE);
  } else if (form->window && f->frame) {
    // Tiled: the form's own window scrolls to the page's top-left corner.
    UIop<int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*)>(form, kSlotScrollBar)(
        form, kSBHorizontal | kSBVertical | 11, chosen->left, chosen->top, nullptr);
  }
  if (form->window) UpdateWindow(form->window);
}

int FormPageGoto(UIManager* form, int n) {
  FormDocument* d = lrpages::documentOf(form);
  if (!d || !d->record) return kFMInternal;
  FormMgr* f = d->record;
  if (n == FormPageCurrent(form)) return 0;
  if (!(f->documentFlags & kFMDocDesign) && (f->runState & kFMRunMode) && (f->run.modeFlags & kFDMEventsOn)) {
    // A running form goes to a page by moving the focus there; the page's arrive shows it and
    // sends the focus on to its first field.
    UIObject* page = FormPageNth(form, n < 1 ? 1 : n);
    if (!page || FormPageByObject(form, page) == FormPageCurrent(form)) return kFDMInvalidPage;
    return FMrunCalls().moveTo(form, page, 2);
  }
  if (lrpages::isReportDoc(d->record)) {
    // A running report shows page n of its preview, through its page document.
    UIManager* page = (d->record->documentFlags & kFMDocDesign) ? nullptr : FMreportCallsOf().pageDocument(form);
    if (!page) return 34055;
    if (n <= 0) return 34054;
    return FMreportCallsOf().gotoPage(page, n - 1, 0);
  }
  ShowPage(form, n);
  return 0;
}

void SetPageView(UIManager* form, std::uint32_t view) {
  FormDocument* d = lrpages::documentOf(form);
  if (!d || !d->record) return;
  FormMgr* f = d->record;
  view &= kFMDispStacked | kFMDispHorizontal;
  if ((f->displayFlags & (kFMDispStacked | kFMDispHorizontal)) == view) return;
  const int current = FormPageCurrent(form);
  if (view & kFMDispStacked) {
    f->displayFlags |= kFMDispStacked;
    for (UIObject* o = form->first; o; o = lrpages::nextOf(o))
      if (lrpages::isPage(o)) {
        auto* p = static_cast<FormPage*>(o);
        if (p->pageState & kFPCurrentPage) {
          p->modeBits &= ~kUIMNotDrawn;
        } else {
          p->windowState &= ~kFMPageDisplayed;
          p->modeBits |= kUIMNotDrawn;
        }
      }
  } else {
    f->displayFlags &= ~kFMDispStacked;
  }
  f->displayFlags = (view & kFMDispHorizontal) ? f->displayFlags | kFMDispHorizontal : f->displayFlags & ~kFMDispHorizontal;
  if (!(view & kFMDispStacked)) {
    // Tiled: every page laid out end to end from the first, all of them shown.
    UIObject* first = FormPageNth(form, 1);
    if (first) {
      LongRect r{first->left, first->top, first->left + first->width, first->top + first->height};
      LongRect start{0, 0, first->width, first->height};
      if (!EqualLongRect(&r, &start)) lrpages::setBounds(d, first, start);
      retileAfter(d, first);
    }
    form->modeBits &= ~kUIMNotDrawn;
    for (UIObject* o = form->first; o; o = lrpages::nextOf(o)) {
      o->modeBits &= ~kFMPageHidden;
      if (lrpages::isPage(o)) static_cast<FormObj*>(o)->windowState |= kFMPageDisplayed;
    }
  }
  // Show the page that was current again (whatever its number now shows).
  for (UIObject* o = form->first; o; o = lrpages::nextOf(o))
    if (lrpages::isPage(o)) static_cast<FormPage*>(o)->pageState &= ~kFPCurrentPage;
  ShowPage(form, current ? current : 1);
}

void ResizeFirstPage(UIManager* form) {
  FormDocument* d = lrpages::documentOf(form);
  if (!d || !d->record) return;
  UIObject* first = FormPageNth(form, 1);
  if (!first) return;
  FormMgr* f = d->record;
  LongRect r{first->left, first->top, first->left + std::int32_t(f->pageWidth), first->top + std::int32_t(f->pageHeight)};
  // The later pages take the first page's size, end to end after it (or on it, one page at a
  // time); the document's own tiling is held while they are placed.
  const std::uint32_t held = f->state & kFMStTilingHeld;
  f->state |= kFMStTilingHeld;
  lrpages::setBounds(d, first, r);
  const bool tiled = lrpages::isReportDoc(f) || !lrpages::onePageAtATime(f);
  const bool across = !lrpages::isReportDoc(f) && lrpages::acrossTiling(f);
  for (UIObject* o = lrpages::nextOf(first); o; o = lrpages::nextOf(o)) {
    if (!lrpages::isPage(o)) continue;
    if (tiled) OffsetLongRect(&r, across ? f->pageWidth : 0, across ? 0 : f->pageHeight);
    lrpages::invalidate(o);
    lrpages::setBounds(d, o, r);
    lrpages::invalidate(o);
  }
  f->state = (f->state & ~kFMStTilingHeld) | held;
}

void MoveCurrentPageLast(UIManager* form) {
  FormDocument* d = lrpages::documentOf(form);
  if (!d || !d->record) return;
  const int n = FormPageCurrent(form);
  const int count = lrpages::countPages(form);
  if (n < 1 || n >= count) return;
  FMclearUndoStack(form);
  UIObject* page = FormPageNth(form, n);
  if (UICinsertChild(d, page, 0, nullptr, 0) != 0) return;
  // Taken out, it stops being current (its neighbour took that over); it comes back last.
  lrpages::makeCurrent(static_cast<FormPage*>(page), false, lrpages::onePageAtATime(d->record));
  if (UICinsertChild(d, page, 1, nullptr, 0) != 0) return;
  // The page that now holds the old number is shown.
  FormPageGoto(form, n);
}

namespace layoutrt {
namespace lrpages {
// A page that the focus reaches is shown; when it is the move's destination itself, the focus
// goes on into its first field.
void pageArrive(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  auto* form = static_cast<UIManager*>(o->container);
  FormMgr* f = FMrecord(form);
  if (!f) return;
  ShowPage(form, FormPageByObject(form, o));
  const auto* move = reinterpret_cast<kelMoveEvent*>(e);
  const std::int32_t reason = e->reason;
  if (UIOfromHandle(move->destination) != o || f->activeObject != o || reason < 1 || reason > 3) return;
  const std::uint32_t before = f->run.windowBits;
  f->run.windowBits |= kFDMGroupMove;
  UIop<UICrecordActionOp>(o, kSlotRecordAction)(o, nullptr, kActFieldForward);
  f->run.windowBits = (f->run.windowBits & ~kFDMGroupMove) | (before & kFDMGroupMove);
}
// A click on the page itself of a tiled form brings the focus to the page.
void pageMouseClick(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  auto* form = static_cast<UIManager*>(o->container);
  const FormMgr* f = FMrecord(form);
  if (f && !e->errorCode && !(o->modeBits & kUIMArrived) && UIOfromHandle(e->target) == o && !onePageAtATime(f))
    FMrunCalls().moveTo(form, o, 1);
  dsvtPass(o, e);
}
}  // namespace lrpages

void FMsetupPageEvents() {
  FMsetOwnHandler(kFMTypePage, kEvArrive, lrpages::pageArrive);
  FMsetOwnHandler(kFMTypePage, kEvMouseClick, lrpages::pageMouseClick);
}
}  // namespace layoutrt
