// Printing forms: the print dialog or the stored settings, the passes for the copies, the
// walk over the page range (forwards or in reverse), and each page of the form drawn through
// its own draw operation on a printed page at the printer's scale.
#include <cstring>
#include <string>

#include "coresvc/printing.h"
#include "internal.h"
#include "layoutrt/formprint.h"

namespace layoutrt {
namespace {
constexpr int kNotPrinted = 33091;
constexpr std::uint32_t kPrinting = 0x1;
constexpr std::uint8_t kSinglePage = 0x1, kReverse = 0x8, kPrinterCopies = 0x10;

void fillOptions(UIManager* form, const FormMgr* f, PrintOptions* o) {
  std::memset(o, 0, sizeof *o);
  o->copies = f->printCopies ? f->printCopies : 1;
  o->step = 1;
  o->firstPage = f->printFirst;
  o->lastPage = f->printLast;
  o->firstNumber = f->printFirstNumber > 0 ? f->printFirstNumber : 1;
  if (f->printFlags & kReverse) o->flags |= kReverse;
  o->marginLeft = f->margins.left;
  o->marginTop = f->margins.top;
  o->marginRight = f->margins.right;
  o->marginBottom = f->margins.bottom;
  o->callerA = f->printWords[0];
  o->callerB = f->printWords[1];
  o->pageWidth = f->pageWidth;
  o->pageHeight = f->pageHeight;
  const auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(form));
  o->orientation = WORD(d->screenLayout ? 0 : f->orientation);
  if (f->pageCount <= 1) o->flags |= kSinglePage;
}
void storeOptions(FormMgr* f, const PrintOptions* o) {
  f->printCopies = o->copies;
  f->printFirst = o->firstPage;
  f->printLast = o->lastPage;
  f->printFlags = (f->printFlags & ~std::uint32_t(kReverse)) | (o->flags & kReverse);
  f->margins = LongRect{o->marginLeft, o->marginTop, o->marginRight, o->marginBottom};
  f->printWords[0] = o->callerA;
  f->printWords[1] = o->callerB;
  f->printFirstNumber = o->firstNumber;
}

// The form's state while it draws to the printer, put back afterwards.
struct Saved {
  HDC dc;
  std::int32_t dcCount;
  std::int32_t scrollX, scrollY;
  std::int32_t scaleX, scaleY;
  std::uint32_t managerFlags;
};
Saved prepare(UIManager* m, FormMgr* f, HDC dc) {
  Saved s{m->dc, f->dcCount, m->scrollX, m->scrollY, m->scaleX, m->scaleY, m->managerFlags};
  m->dc = dc;
  f->dcCount = 1;
  f->windowState |= kPrinting;
  m->managerFlags |= kUIMgrPrinter;
  UIMcomputeScaleFactors(m, dc, 0);
  return s;
}
void restore(UIManager* m, FormMgr* f, const Saved& s) {
  m->dc = s.dc;
  f->dcCount = s.dcCount;
  m->scrollX = s.scrollX;
  m->scrollY = s.scrollY;
  m->scaleX = s.scaleX;
  m->scaleY = s.scaleY;
  m->managerFlags = s.managerFlags;
  f->windowState &= ~kPrinting;
  // What the window was asked to paint while the pages were drawn was left owed (the printer's
  // scale and fonts were the document's then): it is drawn now, at the screen's.
  if (m->window) InvalidateRect(m->window, nullptr, FALSE);
}

// Draws page n of the form on the printer's page.
void drawPage(UIManager* m, const FormMgr* f, UIObject* page) {
  const auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(m));
  std::int32_t x = page->left, y = page->top;
  if (!d->screenLayout) x += f->margins.left, y += f->margins.top;
  m->scrollX = x;
  m->scrollY = y;
  const LongRect area{page->left - x, page->top - y, page->left - x + page->width, page->top - y + page->height};
  auto* p = static_cast<FormPage*>(page);
  const std::uint32_t mark = p->pageState;
  p->pageState |= kFPCurrentPage;
  UIop<UIOdrawOp>(page, kSlotDraw)(page, &area);
  p->pageState = mark;
}
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

void FMofferPrintFile(const char* path, PrintOptions* o) {
  if (!path || !path[0] || o->output[0]) return;
  std::string name = path;
  std::size_t slash = name.find_last_of("\\/:");
  // The file's own name as the folder holds it, whatever case it was typed in.
  WIN32_FIND_DATAA found{};
  HANDLE search = std::strpbrk(path, "*?") ? INVALID_HANDLE_VALUE : FindFirstFileA(path, &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    name = name.substr(0, slash == std::string::npos ? 0 : slash + 1) + found.cFileName;
    slash = name.find_last_of("\\/:");
  }
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  name += ".pdf";
  if (name.size() < sizeof o->output) std::memcpy(o->output, name.c_str(), name.size() + 1);
}

int FMprintPagesOf(UIManager* form, const PrintOptions* o, HDC dc, int collated) {
  FormMgr* f = FMrecord(form);
  if (!f || !dc || !o) return -1;
  int count = 0;
  for (UIObject* p = form->first; p; p = p->next)
    if (p->cls->key == kFMTypePage) ++count;
  const char* range = o->pageRange[0] ? o->pageRange : nullptr;
  LONG first = o->firstPage > 0 ? o->firstPage : 1;
  LONG last = o->lastPage > 0 ? o->lastPage : count;
  if (last < first) last = first;
  LONG step = o->step ? o->step : 1;
  const int copies = o->copies ? o->copies : 1;
  const int passes = (o->flags & kPrinterCopies) ? 1 : copies;
  LONG start = first;
  if (o->flags & kReverse) {
    step = -step;
    start = prnGetNextPageFromPageRange(range, last - 1, first, last, -step) == last
                ? last
                : prnGetNextPageFromPageRange(range, last, first, last, step);
  }
  const Saved saved = prepare(form, f, dc);
  int result = 0;
  bool any = false;
  auto printOne = [&](LONG n) {
    UIObject* page = n >= 1 && n <= count ? FormPageNth(form, int(n)) : nullptr;
    if (!page || (n > 1 && FormPageByObject(form, page) != n)) return true;
    if (any && (result = prnEndPage(dc)) < 0) return false;
    if ((result = prnNewPage(dc)) < 0) return false;
    any = true;
    drawPage(form, f, page);
    return true;
  };
  // One walk over the range; the visitor answers false to stop.
  auto walk = [&](auto&& visit) {
    LONG n = start;
    for (int guard = 0; guard < 100000; ++guard) {
      if (n < first || n > last) return true;
      if (!visit(n)) return false;
      const LONG next = prnGetNextPageFromPageRange(range, n, first, last, step);
      if (next == n) return true;
      n = next;
    }
    return true;
  };
  if (collated) {
    for (int pass = 0; pass < passes; ++pass)
      if (!walk(printOne)) break;
  } else {
    walk([&](LONG n) {
      for (int pass = 0; pass < passes; ++pass)
        if (!printOne(n)) return false;
      return true;
    });
  }
  if (any && result >= 0) result = prnEndPage(dc);
  restore(form, f, saved);
  return result;
}

int FMprint(UIManager* form) {
  FormMgr* f = FMrecord(form);
  if (!f || (f->windowState & kFMWinPrinting)) return 0;
  const auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(form));
  HWND owner = d->owner ? d->owner : form->window;
  PrintOptions o;
  fillOptions(form, f, &o);
  FMofferPrintFile(d->filePath, &o);
  // The copies the printer makes itself come back as the count.
  LONG copyLimit = 0;
  if (int rc = prnEnumPrinterCaps(owner, nullptr, nullptr, &copyLimit, DC_COPIES)) return rc;
  if (copyLimit > 1) o.flags |= kPrinterCopies;
  HDC dc = nullptr;
  const int rc = prnPrint(owner, 0, &o, nullptr, nullptr, nullptr, &dc);
  if (rc == PRN_ERR_CANCEL) return kNotPrinted;
  if (rc && rc != PRN_ERR_NOPRINTNOW) {
    FMerror(form, nullptr, rc, 1);
    return rc;
  }
  storeOptions(f, &o);
  if (rc == PRN_ERR_NOPRINTNOW) return kNotPrinted;
  LONG first = 0, last = 0;
  prnGetPageRangeExtent(o.pageRange, &first, &last);
  if (o.pageRange[0]) o.firstPage = first ? first : 1, o.lastPage = last;
  if (dc) {
    const int last = FMprintPagesOf(form, &o, dc, o.collate ? 1 : 0);
    prnEndPrint(owner, dc, last < 0 ? last : 0);
  }
  f->printFirstNumber = 1;
  form->modeBits &= ~0x10u;
  return 0;
}

int FMnoDlgPrintForm(UIManager* form, PrintOptions* given, ABORTPROC abortProc, DLGPROC abortDlg, LPCSTR templateName) {
  FormMgr* f = FMrecord(form);
  if (!f || (f->windowState & kFMWinPrinting)) return 0;
  const auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(form));
  HWND owner = d->owner ? d->owner : form->window;
  PrintOptions local;
  PrintOptions* o = given;
  if (!o) {
    fillOptions(form, f, &local);
    o = &local;
  }
  if (int rc = prnSetPrintLayout(owner, o)) {
    FMerror(form, nullptr, rc, 1);
    return rc;
  }
  HDC dc = nullptr;
  const int rc = prnBeginPrint(owner, 0, abortProc, abortDlg, templateName, &dc);
  if (rc == PRN_ERR_CANCEL) return kNotPrinted;
  if (rc) {
    FMerror(form, nullptr, rc, 1);
    return rc;
  }
  storeOptions(f, o);
  if (!dc) return 0;
  UIFontCache cache{};
  UIinitGDIcache(form, &cache);
  // Without the dialog's range text, so the copies come out collated.
  PrintOptions walk = *o;
  walk.pageRange[0] = 0;
  walk.flags &= ~kPrinterCopies;
  const int last = FMprintPagesOf(form, &walk, dc, 1);
  UIdiscardGDIcache(form, &cache);
  prnEndPrint(owner, dc, last < 0 ? last : 0);
  f->printFirstNumber = 1;
  return 0;
}
