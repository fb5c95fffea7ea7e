// Converting between forms and reports: a form's pages become one record band with page breaks
// between them, a report's record band is cut into pages at its page breaks.
#include <algorithm>
#include <vector>

#include "coresvc/printing.h"
#include "internal.h"
#include "bandcalls.h"
#include "layoutrt/convert.h"
#include "layoutrt/data.h"

namespace layoutrt {
namespace lrconvert {
constexpr std::uint32_t kTypeBand = 16, kTypePageBreak = 26;
constexpr int kNoPrinter = 35845;
constexpr std::uint32_t kNoInteraction = 0x4000;  // document option: errors unseen, nobody asked

FormDocument* docOf(UIManager* d) { return static_cast<FormDocument*>(static_cast<UIObject*>(d)); }
std::vector<UIObject*> childrenOf(UIObject* c) {
  std::vector<UIObject*> out;
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) out.push_back(o);
  return out;
}
void moveTo(UIObject* o, UIObject* into) {
  if (o->container) UICinsertChild(o->container, o, 0, nullptr, 0);
  UICinsertChild(into, o, 1, nullptr, 0);
}
// The record band of a report: its first band of kind 0.
UIObject* recordBand(UIManager* report) { return FMbandCallsOf().recordBand(report); }
void outOfMemory(UIManager* d) { FMerror(d, nullptr, kFMOutOfMemory, 1); }

// The settings a converted document takes from its source.
void copySettings(UIManager* from, UIManager* to, std::uint32_t type) {
  FormDocument* s = docOf(from);
  FormDocument* t = docOf(to);
  FormMgr* a = s->record;
  FormMgr* b = t->record;
  t->owner = s->owner;
  t->session = s->session;
  t->window = s->window;
  t->managerFlags |= s->managerFlags & kUIMgrNoWindow;
  t->screenLayout = s->screenLayout;
  t->scaleX = s->scaleX;
  t->scaleY = s->scaleY;
  b->windowState |= kFMWinDocument;
  b->zoom = a->zoom;
  b->zoomScale = a->zoomScale;
  b->state = (b->state & ~0x1u) | (a->state & 0x1u);
  b->displayFlags = a->displayFlags;
  b->designFlags2 = a->designFlags2;
  b->rulerFlags = a->rulerFlags;
  b->pageWidth = a->pageWidth;
  b->pageHeight = a->pageHeight;
  b->printable = a->printable;
  b->margins = a->margins;
  b->orientation = a->orientation;
  std::copy(std::begin(a->designValue), std::end(a->designValue), std::begin(b->designValue));
  b->runState = (b->runState & ~0x8u) | (a->runState & 0x8u);
  t->documentType = type;
}

// The printable area of a converted report, fitted to its objects and the printer's borders.
void fitPrintable(UIManager* report, std::int32_t least, std::int32_t most) {
  FormMgr* f = docOf(report)->record;
  LongRect& p = f->printable;
  if (least < 0) least = 720;
  if (p.left > least || p.left < 0) p.left = least;
  if (most > p.right) p.right = most;
  if (p.right < f->pageWidth - p.left) p.right = f->pageWidth - p.left;
  LONG border[4] = {};
  if (prnGetBorder(docOf(report)->owner, border) != 0) border[0] = border[1] = border[2] = border[3] = 250;
  f->margins = LongRect{border[0], border[1], border[2], border[3]};
  if (border[1] > p.top) p.top = border[1];
  if (f->pageHeight - border[3] < p.bottom) p.bottom = f->pageHeight - border[3];
  if (f->pageHeight - p.top > p.bottom) p.bottom = f->pageHeight - p.top;
  std::int32_t shift = 0;
  bool changed = false;
  if (p.left < border[0]) {
    shift = border[0] - p.left;
    p.left = border[0];
    changed = true;
  }
  if (most + shift > f->pageWidth - border[2]) {
    if (most + shift > p.right) p.right = most + shift;
    changed = true;
  }
  if (!changed) return;
  f->pageWidth = p.right + border[2];
  // Every band's objects move right by the shift.
  for (UIObject* band = report->first; band; band = band->next)
    if (band->cls->key == kTypeBand)
      for (UIObject* o : childrenOf(band)) o->left += shift;
}

// Opens the source's tables for the converted document. A table that cannot be opened is
// reported and the conversion goes on (its data model can be put right in design), unless the
// document may not ask the user anything: then the conversion stops without a word.
bool tablesOpen(UIManager* source) {
  const FormMgr* f = FMrecord(source);
  return FMopenAllTables(source) == 0 || !(f->state & kNoInteraction);
}

void notifyLink(UIObject* o, TableLink* root, std::uint32_t code) {
  FOnotice n{};
  n.link = root;
  n.code = code;
  if (o->objectFlags & kUIOManager)
    FMnotify(static_cast<UIManager*>(o), &n);
  else
    FOnotify(o, &n);
}
}  // namespace lrconvert
}  // namespace layoutrt

using namespace layoutrt;

void SetBandHeightToContents(UIObject* band) {
  if (!band) return;
  std::int32_t bottom = 0;
  for (UIObject* o = static_cast<UIContainer*>(band)->first; o; o = o->next) bottom = std::max(bottom, o->top + o->height);
  // A band's label strip below its objects stays when the labels show.
  std::int32_t stripTop = 0, stripBottom = 0;
  FMbandCallsOf().labelStrips(band, &stripTop, &stripBottom);
  bottom += stripBottom;
  LongRect r{band->left, band->top, band->left + band->width, band->top + bottom + 100};
  if (UIObject* c = band->container)
    UIop<UICsetChildBoundsOp>(c, kSlotSetChildBounds)(c, band, &r);
  else
    band->height = bottom + 100;
}

UIManager* ConvertFormToReport(UIManager* form) {
  FormMgr* f = FMrecord(form);
  if (!f) return nullptr;
  auto* report = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
  FormMgr* r = FMrecord(report);
  if (!r) {
    if (report) UIOdestroy(report);
    lrconvert::outOfMemory(form);
    return nullptr;
  }
  lrconvert::copySettings(form, report, 2);
  r->documentFlags |= kFMDocReport | kFMDocDesign;
  r->displayFlags &= ~(kFMDispStacked | kFMDispHorizontal);
  r->designFlags2 = (r->designFlags2 & ~std::uint32_t(0x2000 | 0x1)) | 0x4200;
  if (lrconvert::docOf(form)->screenLayout) {
    PrintLayout layout{};
    const int rc = prnGetPrintLayout(lrconvert::docOf(form)->owner, &layout);
    if ((rc == 0 && prnPrinterInstalled()) || rc == lrconvert::kNoPrinter) {
      r->pageWidth = layout.pageWidth;
      r->pageHeight = layout.pageHeight;
      lrconvert::docOf(report)->screenLayout = 0;
    }
  }
  // The report's default design gives it its bands; the labels it shows without a data model
  // are hidden again.
  if (FMbandCallsOf().designMode(report)) {
    UIOdestroy(report);
    return nullptr;
  }
  FMbandCallsOf().toggleLabels(report);
  if (!lrconvert::tablesOpen(form)) {
    UIOdestroy(report);
    return nullptr;
  }
  UIObject* band = FMbandCallsOf().recordBand(report);
  if (!band) {
    UIOdestroy(report);
    lrconvert::outOfMemory(form);
    return nullptr;
  }
  // The pages leave the form, every one of them.
  std::vector<UIObject*> pages;
  for (UIObject* o : lrconvert::childrenOf(form))
    if (o->cls->key == kFMTypePage) pages.push_back(o);
  for (UIObject* p : pages) UICinsertChild(form, p, 0, nullptr, 0);
  r->dataModel = f->dataModel;
  r->lastLoaded = f->lastLoaded;
  f->dataModel = f->lastLoaded = nullptr;
  std::int32_t offset = 0, least = f->pageWidth, most = 0;
  bool failed = false;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    UIObject* page = pages[i];
    if (i > 0 && !failed) {
      UIObject* pageBreak = CreateObjectOfClass(0, FindUIClassInfo("PageBreak"));
      if (!pageBreak) {
        failed = true;
      } else {
        pageBreak->left = 0;
        pageBreak->top = offset;
        pageBreak->width = band->width - 1;
        pageBreak->height = 1;
        UICinsertChild(band, pageBreak, 1, nullptr, 0);
      }
    }
    for (UIObject* o : lrconvert::childrenOf(page)) {
      lrconvert::moveTo(o, band);
      o->top += offset;
      least = std::min(least, o->left);
      most = std::max(most, o->left + o->width);
    }
    offset += page->height;
    UIOdestroy(page);
  }
  FMsetLinkOwner(r->dataModel, r);
  if (r->dataModel) lrconvert::notifyLink(band, r->dataModel, 6);
  if (failed) {
    UIOdestroy(report);
    lrconvert::outOfMemory(form);
    return nullptr;
  }
  UIOdestroy(form);
  lrconvert::fitPrintable(report, least, most);
  SetBandHeightToContents(band);
  // Not built: the after-conversion pass of the objects and dropping compiled methods but
  // calculated ones (dsvtScrubAllButCalc) come with those classes and the compiler's records.
  report->managerFlags |= kFMMgrConverting;
  lrconvert::notifyLink(band, r->dataModel, 11);
  report->managerFlags &= ~kFMMgrConverting;
  FMdiscardObjectCaches(report, nullptr);
  FMsetNeedsCompile(report, 1);
  return report;
}

UIManager* ConvertReportToForm(UIManager* report) {
  FormMgr* r = FMrecord(report);
  if (!r) return nullptr;
  UIObject* band = lrconvert::recordBand(report);
  auto* form = band ? static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form"))) : nullptr;
  FormMgr* f = FMrecord(form);
  if (!f) {
    if (form) UIOdestroy(form);
    lrconvert::outOfMemory(report);
    return nullptr;
  }
  lrconvert::copySettings(report, form, 1);
  f->documentFlags = (f->documentFlags & ~kFMDocReport) | kFMDocDesign;
  UIObject* first = FormPageAdd(form);
  if (!first) {
    UIOdestroy(form);
    lrconvert::outOfMemory(report);
    return nullptr;
  }
  if (!lrconvert::tablesOpen(report)) {
    UIOdestroy(form);
    return nullptr;
  }
  f->dataModel = r->dataModel;
  f->lastLoaded = r->lastLoaded;
  std::vector<std::int32_t> breaks;
  for (UIObject* o : lrconvert::childrenOf(band)) {
    if (o->cls->key == lrconvert::kTypePageBreak) {
      breaks.push_back(o->top);
      UICinsertChild(band, o, 0, nullptr, 0);
      UIOdestroy(o);
    } else {
      lrconvert::moveTo(o, first);
    }
  }
  r->dataModel = r->lastLoaded = nullptr;
  FMsetLinkOwner(f->dataModel, f);
  if (f->dataModel) lrconvert::notifyLink(form, f->dataModel, 6);
  UIOdestroy(report);
  // Cut the page at the breaks in ascending order; a page that gets nothing ends the cutting.
  std::int32_t cut = 0;
  UIObject* previous = first;
  while (!breaks.empty()) {
    std::size_t smallest = 0;
    for (std::size_t i = 1; i < breaks.size(); ++i)
      if (breaks[i] < breaks[smallest]) smallest = i;
    std::swap(breaks[0], breaks[smallest]);
    const std::int32_t at = breaks[0];
    UIObject* page = FormPageAdd(form);
    if (!page) break;
    bool any = false;
    for (UIObject* o : lrconvert::childrenOf(previous))
      if (o->top > at - cut) {
        lrconvert::moveTo(o, page);
        o->top -= at - cut;
        any = true;
      }
    cut = at;
    breaks[0] = breaks.back();
    breaks.pop_back();
    if (!any) {
      UICinsertChild(form, page, 0, nullptr, 0);
      UIOdestroy(page);
      break;
    }
    previous = page;
  }
  // Not built: the after-conversion pass of the objects and the form's new layout come with
  // those classes.
  lrconvert::notifyLink(form, f->dataModel, 11);
  FMdiscardObjectCaches(form, nullptr);
  FMsetNeedsCompile(form, 1);
  return form;
}
