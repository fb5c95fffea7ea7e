// The properties of a document: its class's property list and the rules its set and get
// operations apply (window style, title, grid, page tiling, publishing, string list ...).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/tablelink.h"
#include "coresvc/titles.h"
#include "dataint.h"
#include "designwindowcalls.h"
#include "layoutrt/data.h"
#include "internal.h"
#include "objsvc/props.h"

namespace layoutrt {
namespace {
constexpr std::uint32_t kStringListMissing = 39426;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The 54 entries of the Form's property list, in their order.
PRpropEntry gFormProperties[] = {
    {kPRidCurrentPage, 0, nullptr, 0x901},
    {kPRidNRecords, 0, nullptr, 0xD01},
    {kPRidSeqNo, 0, nullptr, 0xD01},
    {kPRidRecNo, 0, nullptr, 0xD01},
    {kPRidEditing, 0, nullptr, 0xD01},
    {kPRidTouched, 0, nullptr, 0xF03},
    {kPRidFlyAway, 0, nullptr, 0x501},
    {kPRidLocked, 0, nullptr, 0xD01},
    {kPRidFieldView, 0, nullptr, 0x501},
    {kPRidMemoView, 0, nullptr, 0x501},
    {kPRidPersistView, 0, nullptr, 0x501},
    {kPRidDialogForm, 0, nullptr, 0x787},
    {kPRidBlankRecord, 0, nullptr, 0xD01},
    {kPRidInserting, 0, nullptr, 0xD01},
    {kPRidDeleted, 0, nullptr, 0xD01},
    {kPRidHorizontalScrollBar, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x307},
    {kPRidVerticalScrollBar, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x307},
    {kPRidColor, 0, nullptr, 0xB07},
    {kPRidPattern, 0, nullptr, 0xB07},
    {kPRidTableName, 0, nullptr, 0x101},
    {kPRidMinimizeButton, 0, nullptr, 0x703},
    {kPRidMaximizeButton, 0, nullptr, 0x703},
    {kPRidBorder, 0, nullptr, 0x703},
    {kPRidCaption, 0, nullptr, 0x703},
    {kPRidDialogFrame, 0, nullptr, 0x703},
    {kPRidControlMenu, 0, nullptr, 0x703},
    {kPRidThickFrame, 0, nullptr, 0x703},
    {kPRidTitle, 0, nullptr, 0xB03},
    {kPRidSizeToFit, 0, nullptr, 0x307},
    {kPRidModal, 0, nullptr, 0x703},
    {kPRidMouseActivate, 0, nullptr, 0x703},
    {kPRidRefresh, 0, nullptr, 0x501},
    {kPRidStandardMenu, 0, nullptr, 0x307},
    {kPRidDesktopForm, 0, nullptr, 0x303},
    {kPRidAutoAppend, 0, nullptr, 0x303},
    {kPRidDesignModified, 0, nullptr, 0x303},
    {kPRidRemoveGroupRepeats, 0, nullptr, 0x327},
    {kPRidMargins, 0, nullptr, 0x323},
    {kPRidPageSize, 0, nullptr, 0x323},
    {kPRidPageTiling, 0, nullptr, 0xF03},
    {kPRidFrameObjects, 0, nullptr, 0x303},
    {kPRidGroupObjects, 0, nullptr, 0x303},
    {kPRidGridValue, 0, nullptr, 0x303},
    {kPRidSnapToGrid, 0, nullptr, 0x303},
    {kPRidShowGrid, 0, nullptr, 0x303},
    {kPRidPrinterDocument, 0, nullptr, 0x303},
    {kPRidRefreshOption, 0, nullptr, 0x303},
    {kPRidSeeMouseMove, 0, nullptr, 0x703},
    {kPRidHTMLAction, 0, nullptr, 0x703},
    {kPRidHTMLMethod, 0, nullptr, 0x703},
    {kPRidHTMLFormParams, 0, nullptr, 0x703},
    {kPRidStringListFileName, 0, nullptr, 0x303},
    {kPRidTitleStringID, 0, nullptr, 0x303},
    {kPRidStringListForceRefresh, 0, nullptr, 0x303},
};
#pragma GCC diagnostic pop
static_assert(sizeof gFormProperties / sizeof gFormProperties[0] == 54);

UIOpropertyOp parentPut() { return reinterpret_cast<UIOpropertyOp>(FindUIClassInfo("UIManager")->ops[kSlotPutProperty]); }
UIOpropertyOp parentGet() { return reinterpret_cast<UIOpropertyOp>(FindUIClassInfo("UIManager")->ops[kSlotGetProperty]); }

void textOut(void* value, const char* text, std::size_t room = 256) {
  std::snprintf(static_cast<char*>(value), room, "%s", text ? text : "");
}
void setBit(std::uint32_t& word, std::uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; }

// Not built: the application's notifications (property changed, document renamed) of the
// notification registries; the design mark (FMdirtyDesign) does nothing in this edition.
void notifyChanged(FormDocument*, std::uint32_t) {}
// The table link the record properties speak of: in run mode the active object's (the data
// model's root without one); in design mode none.
TableLink* currentLink(FormDocument* d, FormMgr* f) {
  if (!(f->runState & kFMRunMode)) return nullptr;
  return f->activeObject ? layoutrt::objectLink(d, f->activeObject) : f->dataModel;
}

void invalidateAll(FormDocument* d) {
  if (d->window) UIop<UIOinvalidateOp>(d, kSlotInvalidate)(d, nullptr, 0);
}

// The document's first page, or null.
UIObject* firstPage(FormDocument* d) {
  UIObject* first = d->first;
  for (UIObject* c = first; c; c = c->next == first ? nullptr : c->next)
    if (c->cls->key == kFMTypePage) return c;
  return nullptr;
}
UIOpropertyOp parentPutOf(UIObject* o) { return UIop<UIOpropertyOp>(o, kSlotPutProperty); }
// The right edge of the objects on the pages: the width the printable area must keep.
std::int32_t pagesExtent(FormDocument* d) {
  std::int32_t right = 0;
  UIObject* first = d->first;
  for (UIObject* page = first; page; page = page->next == first ? nullptr : page->next) {
    auto* c = static_cast<UIContainer*>(page);
    UIObject* f = (page->objectFlags & kUIOContainer) ? c->first : nullptr;
    for (UIObject* o = f; o; o = o->next == f ? nullptr : o->next) right = std::max(right, o->left + o->width);
  }
  return right;
}

bool isReport(const FormDocument* d) { return (d->record->documentFlags & kFMDocReport) != 0; }

int putText(char* field, std::size_t room, const void* value) {
  const char* text = static_cast<const char*>(value);
  if (!text) text = "";
  if (std::strlen(text) > room - 1) return kPRIllegalValue;
  std::snprintf(field, room, "%s", text);
  return 0;
}

// The string-list file: empty or "Blank" is none; another name must be an existing file.
int putStringListFile(FormDocument* d, const char* text) {
  FormMgr* f = d->record;
  if (!text) text = "";
  char* name = nullptr;
  if (*text && compareNoCase(text, "Blank") != 0) {
    if (std::strlen(text) >= 261) return kPRIllegalValue;
    char given[261], full[261] = {};
    std::snprintf(given, sizeof given, "%s", text);
    auto* session = static_cast<VNMSession*>(d->session ? d->session : AppGetDefaultSession());
    if (!session || VNMfullPathname(session, given, full) != 0) std::snprintf(full, sizeof full, "%s", text);
    if (GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES) {
      if (APInfo* app = AppGetInfo()) {
        OpenErrorStack(app);
        LogErrorStack(app, kStringListMissing, 1);
        CloseErrorStackNoShow(app, nullptr);
      }
      return int(kStringListMissing);
    }
    name = static_cast<char*>(std::malloc(std::strlen(full) + 1));
    if (!name) return kFMOutOfMemory;
    std::strcpy(name, full);
  }
  std::free(f->stringListFile);
  f->stringListFile = name;
  notifyChanged(d, kPRidStringListFileName);
  if (FMCheckStringList(d)) {
    int rc = FMLoadStringList(d);
    if (!rc) rc = FMSetSLIDTextAll(d);
    if (rc) {
      if (APInfo* app = AppGetInfo()) {
        OpenErrorStack(app);
        LogErrorStack(app, DWORD(rc), 1);
        CloseErrorStackNoShow(app, nullptr);
      }
      return rc;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The document's own properties, one setter and one getter each; the table at the end says which
// property takes which. Each is called with a property id of the catalog (no component code).
struct FormCall {
  FormDocument* d;
  FormMgr* f;
  std::uint32_t id;
  void* value;
  TableLink* link;  // the record properties' table link (currentLink)
  bool on() const { return logicalIn(value, id); }
  int flag(bool v) const {
    logicalOut(value, id, v);
    return 0;
  }
  std::int32_t number() const { return *static_cast<const std::int32_t*>(value); }
  std::int32_t* numbers() const { return static_cast<std::int32_t*>(value); }
  // A value of two numbers (a size, a grid).
  int pair(std::int32_t x, std::int32_t y) const {
    numbers()[0] = x;
    numbers()[1] = y;
    return 0;
  }
  bool dialog() const { return (f->documentFlags & kFMDocDialog) != 0; }
};
using FormPropertyFn = int (*)(const FormCall& c);

// A put that took: those who follow the document are told.
int changed(const FormCall& c) {
  notifyChanged(c.d, c.id);
  return 0;
}
int readOnly(const FormCall&) { return kPRReadOnly; }

// A logical kept as one bit of the document's words (Inverted: the bit marks false).
template <std::uint32_t FormMgr::*Word, std::uint32_t Bit, bool Inverted = false>
int putBit(const FormCall& c) {
  setBit(c.f->*Word, Bit, c.on() != Inverted);
  return changed(c);
}
template <std::uint32_t FormMgr::*Word, std::uint32_t Bit, bool Inverted = false>
int getBit(const FormCall& c) {
  return c.flag(((c.f->*Word & Bit) != 0) != Inverted);
}
// The window-style logicals read true only on a dialog.
template <std::uint32_t Bit>
int getDialogStyle(const FormCall& c) {
  return c.flag(c.dialog() && (c.f->windowStyle & Bit));
}

int putName(const FormCall& c) {
  const int rc = parentPut()(c.d, c.id, c.value);
  if (!rc)
    if (DsvtDocumentInfo* info = DsvtDocumentOf(c.d)) info->state |= kDocNeedsCompile;
  return rc;
}
int putScrollBar(const FormCall& c) {
  const int rc = parentPut()(c.d, c.id, c.value);
  // Not built: the design frame and the zoom are laid out again with the document windows.
  if (!rc) notifyChanged(c.d, c.id);
  return rc;
}

// A logical of the display bits that the document's whole window shows.
template <std::uint32_t Bit>
int putShownBit(const FormCall& c) {
  setBit(c.f->displayFlags, Bit, c.on());
  invalidateAll(c.d);
  return changed(c);
}
int getShowGrid(const FormCall& c) {
  *c.numbers() = std::int32_t(c.f->displayFlags & kFMDispShowGrid);
  return 0;
}
// Not built: fitting the window to the document comes with the document windows.
int putSizeToFit(const FormCall& c) { return putBit<&FormMgr::documentFlags, kFMDocSizeToFit>(c); }

// Record properties: false without a current table link (in design mode there is none).
int putTouched(const FormCall& c) {
  if (c.link) setBit(c.link->recordState, layoutrt::kRecChanged, c.on());
  return changed(c);
}
int getTouched(const FormCall& c) {
  return c.flag(c.link && (c.link->recordState & layoutrt::kRecChanged) && (c.link->recordState & TLR_LOCKED));
}
int putAutoAppend(const FormCall& c) {
  if (c.link)
    if (int rc = FMsetLinkFlag(c.f->activeObject, c.link, c.on() ? 1 : 0)) return rc;
  return changed(c);
}
int getAutoAppend(const FormCall& c) { return c.flag(c.link && !(c.link->linkOptions & layoutrt::kLinkNoAutoAppend)); }
int getFlyAway(const FormCall& c) {
  return c.flag(c.link && (layoutrt::linkRun(c.link).runState & layoutrt::kRunEnds));
}
int getLocked(const FormCall& c) { return c.flag(c.link && (c.link->recordState & TLR_LOCKED)); }
int getInserting(const FormCall& c) { return c.flag(c.link && layoutrt::FMlinkTreeHasFlag(c.link)); }
int getDeleted(const FormCall& c) { return c.flag(c.link && FMrecDeleted(c.link)); }
int getRefresh(const FormCall& c) {
  return c.flag(c.link && (layoutrt::linkRun(c.link).runState & layoutrt::kRunGuard));
}
// The active object's own mark: it shows no record (a field past the last record).
int getBlankRecord(const FormCall& c) {
  return c.flag(c.link && c.f->activeObject &&
                (static_cast<UIContainer*>(c.f->activeObject)->state & kFFStateNoRecord));
}
int getNRecords(const FormCall& c) {
  *c.numbers() = c.link ? std::int32_t(FMnumberRecords(c.link)) : 0;
  return 0;
}
int getSeqNo(const FormCall& c) {
  *c.numbers() = c.link ? std::int32_t(FMseqNo(c.link)) : 0;
  return 0;
}
int getRecNo(const FormCall& c) {
  *c.numbers() = c.link ? std::int32_t(FMrecNo(c.link)) : 0;
  return 0;
}
int getTableName(const FormCall& c) {
  textOut(c.value, c.f->dataModel && c.f->dataModel->tableName ? c.f->dataModel->tableName : "");
  return 0;
}

// The window's border: Border, Caption and DialogFrame share the border bits.
int putBorder(const FormCall& c) {
  std::uint32_t& ws = c.f->windowStyle;
  if (!c.on()) {
    if ((ws & kFMWsBorderKind) == kFMWsBorder) ws &= ~kFMWsBorderKind;
  } else {
    ws = (ws & ~(kFMWsBorderKind | kFMWsDialogFrame)) | kFMWsBorder;
  }
  return changed(c);
}
int getBorder(const FormCall& c) { return c.flag(c.dialog() && (c.f->windowStyle & kFMWsBorderKind) == kFMWsBorder); }
int putCaption(const FormCall& c) {
  std::uint32_t& ws = c.f->windowStyle;
  ws = (ws & ~kFMWsBorderKind) | (c.on() ? kFMWsCaption : 0);
  return changed(c);
}
int getCaption(const FormCall& c) { return c.flag(c.dialog() && (c.f->windowStyle & kFMWsBorderKind) == kFMWsCaption); }
int putDialogFrame(const FormCall& c) {
  std::uint32_t& ws = c.f->windowStyle;
  if (!c.on()) {
    ws &= ~kFMWsDialogFrame;
    if (!(ws & kFMWsBorderKind)) ws |= kFMWsBorder;
  } else {
    ws |= kFMWsDialogFrame;
    if ((ws & kFMWsBorderKind) == kFMWsBorder) ws &= ~kFMWsBorderKind;
  }
  return changed(c);
}

int putTitle(const FormCall& c) {
  FormMgr* f = c.f;
  if (f->titleStringId) return 0;
  const char* text = static_cast<const char*>(c.value);
  std::free(f->title);
  f->title = nullptr;
  if (text && *text) {
    char kept[128];
    std::snprintf(kept, sizeof kept, "%s", text);
    f->title = static_cast<char*>(std::malloc(std::strlen(kept) + 1));
    if (!f->title) return kFMOutOfMemory;
    std::strcpy(f->title, kept);
  }
  FMsetTitle(c.d, nullptr);
  return changed(c);
}
int getTitle(const FormCall& c) {
  if (c.f->title) {
    textOut(c.value, c.f->title);
  } else {
    char caption[256] = {};
    if (c.f->frame) GetWindowTextA(c.f->frame, caption, sizeof caption);
    textOut(c.value, caption);
  }
  return 0;
}

int getMouseActivate(const FormCall& c) {
  return c.flag(!(c.dialog() && (c.f->documentFlags & kFMDocNoMouseActivate)));
}
// Not built: rebuilding the active document's menu (DSGNbuildMenu).
int putStandardMenu(const FormCall& c) { return putBit<&FormMgr::documentFlags, kFMDocNoStandardMenu, true>(c); }

int putDesignModified(const FormCall& c) {
  const std::uint32_t before = c.f->state & kFMStModified;
  setBit(c.f->state, kFMStModified, c.on());
  if ((c.f->state & kFMStModified) != before) FMsetTitle(c.d, nullptr);
  return changed(c);
}
int putRemoveGroupRepeats(const FormCall& c) {
  if (!isReport(c.d)) return kPRNotValid;
  return putBit<&FormMgr::displayFlags, kFMDispNoGroupRepeats>(c);
}
int getRemoveGroupRepeats(const FormCall& c) {
  if (!isReport(c.d)) return kPRNotValid;
  return c.flag(c.f->displayFlags & kFMDispNoGroupRepeats);
}

// The report's margins: each keeps the objects on the pages inside the printable area and at
// least a quarter inch (361) of height.
int putMargin(const FormCall& c) {
  FormDocument* d = c.d;
  FormMgr* f = c.f;
  if (d->cls->key != 19) return kPRCannotAccess;
  const std::int32_t v = c.number();
  if (v < 0) return kPRIllegalValue;
  LongRect& p = f->printable;
  if (c.id == kPRidLeft || c.id == kPRidRight) {
    const std::int32_t needed = pagesExtent(d);
    if (c.id == kPRidLeft) {
      if (v != p.left) {
        if (p.right - v < needed) return kPRIllegalValue;
        const std::int32_t dx = v - p.left;
        p.left = v;
        FMdesignWindowCallsOf().fitBandsToPage(d, dx, 0);
      }
    } else {
      if (f->pageWidth - v - p.left < needed) return kPRIllegalValue;
      p.right = f->pageWidth - v;
    }
  } else if (c.id == kPRidTop) {
    if (p.bottom - v < 361) return kPRIllegalValue;
    p.top = v;
  } else {
    if (f->pageHeight - v - p.top < 361) return kPRIllegalValue;
    p.bottom = f->pageHeight - v;
  }
  return changed(c);
}
int getMargin(const FormCall& c) {
  if (!isReport(c.d)) return kPRNotValid;
  const FormMgr* f = c.f;
  *c.numbers() = c.id == kPRidLeft    ? f->printable.left
                 : c.id == kPRidRight ? f->pageWidth - f->printable.right
                 : c.id == kPRidTop   ? f->printable.top
                                      : f->pageHeight - f->printable.bottom;
  return 0;
}

int putPageSize(const FormCall& c) {
  FormDocument* d = c.d;
  FormMgr* f = c.f;
  if (!isReport(d)) {
    UIObject* page = firstPage(d);
    return page ? parentPutOf(page)(page, kPRidSize, c.value) : kPRCannotAccess;
  }
  if (d->cls->key != 19) return kPRCannotAccess;
  const std::int32_t* size = c.numbers();
  if (size[0] < 361 || size[1] < 361) return kPRIllegalValue;
  LongRect& p = f->printable;
  const std::int32_t oldLeft = p.left;
  const std::int32_t rightMargin = f->pageWidth - p.right, bottomMargin = f->pageHeight - p.bottom;
  p.right = std::min(std::max(p.left + 1440, size[0] - rightMargin), size[0]);
  p.bottom = std::min(std::max(p.top + 1440, size[1] - bottomMargin), size[1]);
  if (p.right - 1440 <= p.left) p.left = std::max(p.right - 1440, 0);
  if (p.bottom - 1440 <= p.top) p.top = std::max(p.bottom - 1440, 0);
  f->pageWidth = size[0];
  f->pageHeight = size[1];
  FMdesignWindowCallsOf().fitBandsToPage(d, p.left - oldLeft, 0);
  // Not built: the zoom applied again after the change.
  return changed(c);
}
int getPageSize(const FormCall& c) { return c.pair(c.f->pageWidth, c.f->pageHeight); }

// What a report run does when the data it reads change (0 lock the tables, 1 run from copies,
// 2 ignore changes, 3 restart, 4 restart or return): options the data model cannot give are
// refused.
int putRefreshOption(const FormCall& c) {
  if ((c.f->documentFlags & (kFMDocDesign | kFMDocReport)) != (kFMDocDesign | kFMDocReport)) return kPRCannotAccess;
  const std::uint32_t caps = FMdesignWindowCallsOf().dataModelCaps(c.f->dataModel);
  std::uint32_t bits = 0;
  switch (*static_cast<const std::int16_t*>(c.value)) {
    case 0: bits = 0x10; break;
    case 1: bits = (caps & 0x80) ? 0x80 : 0; break;
    case 2: bits = 0x20; break;
    case 3: bits = (caps & 0x40) ? 0x40 : 0; break;
    case 4: bits = (caps & 0x40) ? 0x140 : 0; break;
    default: break;
  }
  if (!bits) return kPRIllegalValue;
  c.f->documentFlags = (c.f->documentFlags & ~kFMDocRefreshBits) | bits;
  return changed(c);
}
int getRefreshOption(const FormCall& c) {
  if (!isReport(c.d)) return kPRNotValid;
  const std::uint32_t bits = c.f->documentFlags & kFMDocRefreshBits;
  const std::int16_t n = bits == 0x80 ? 1 : bits == 0x20 ? 2 : bits == 0x40 ? 3 : bits == 0x140 ? 4 : 0;
  *static_cast<std::int16_t*>(c.value) = n;
  return 0;
}

int putPrinterDocument(const FormCall& c) {
  if (!(c.f->documentFlags & kFMDocDesign)) return kPRCannotAccess;
  setBit(c.f->displayFlags, kFMDispScreen, !c.on());
  c.d->screenLayout = c.on() ? 0 : 1;
  invalidateAll(c.d);
  return changed(c);
}
int getSnapToGrid(const FormCall& c) {
  *static_cast<std::int16_t*>(c.value) = std::int16_t(c.f->displayFlags & kFMDispSnap);
  return 0;
}
int putGridValue(const FormCall& c) {
  const std::int32_t* p = c.numbers();
  FormMgr* f = c.f;
  // Not built: the desktop's screen page size (CFGloadPageSize); the document's own size bounds
  // the grid.
  const std::int32_t maxX = f->pageWidth / 2, maxY = f->pageHeight / 2;
  if (p[0] < 2 || p[1] < 2 || p[0] > maxX || p[1] > maxY) return kPRIllegalValue;
  f->gridX = p[0];
  f->gridY = p[1];
  if (f->displayFlags & kFMDispShowGrid) invalidateAll(c.d);
  return changed(c);
}
int getGridValue(const FormCall& c) { return c.pair(c.f->gridX, c.f->gridY); }
// Not built: grouping the selection (the designer's selection and groups).
int putGroupObjects(const FormCall&) { return kPRCannotAccess; }
int getGroupObjects(const FormCall&) { return kPRWriteOnly; }
// Not built: saving the designer preference (CFGframePref) when FrameObjects is put.
int getFrameObjects(const FormCall& c) {
  *static_cast<std::int16_t*>(c.value) = std::int16_t(c.f->displayFlags & kFMDispFrameObjects);
  return 0;
}

int putPageTiling(const FormCall& c) {
  if (isReport(c.d)) return kPRNotValid;
  const std::uint16_t tiling = *static_cast<const std::uint16_t*>(c.value);
  std::uint32_t flags = c.f->displayFlags;
  if (tiling == 0)
    flags &= ~(kFMDispStacked | kFMDispHorizontal);
  else if (tiling == 8192)
    flags = (flags & ~kFMDispHorizontal) | kFMDispStacked;
  else if (tiling == 16384)
    flags = (flags & ~kFMDispStacked) | kFMDispHorizontal;
  else
    return kPRIllegalValue;
  SetPageView(c.d, flags);
  return changed(c);
}
int getPageTiling(const FormCall& c) {
  const std::uint32_t flags = c.f->displayFlags;
  *static_cast<std::uint16_t*>(c.value) = (flags & kFMDispHorizontal) ? 16384 : (flags & kFMDispStacked) ? 8192 : 0;
  return 0;
}

int putHtml(const FormCall& c) {
  char* field = c.id == kPRidHTMLAction ? c.f->htmlAction : c.f->htmlMethod;
  if (int rc = putText(field, 128, c.value)) return rc;
  return changed(c);
}
int getHtml(const FormCall& c) {
  textOut(c.value, c.id == kPRidHTMLAction ? c.f->htmlAction : c.f->htmlMethod, 128);
  return 0;
}
int putStringList(const FormCall& c) { return putStringListFile(c.d, static_cast<const char*>(c.value)); }
int getStringList(const FormCall& c) {
  textOut(c.value, c.f->stringListFile, 261);
  return 0;
}
int putTitleStringId(const FormCall& c) {
  const std::int32_t n = c.number();
  if (n < 0) return kPRIllegalValue;
  c.f->titleStringId = std::uint32_t(n);
  notifyChanged(c.d, c.id);
  return FMapplyStringListText(c.d);
}
int getTitleStringId(const FormCall& c) {
  *c.numbers() = std::int32_t(c.f->titleStringId);
  return 0;
}
int putColor(const FormCall& c) {
  c.f->colour = *static_cast<const std::uint32_t*>(c.value);
  return changed(c);
}
int getColor(const FormCall& c) {
  *static_cast<std::uint32_t*>(c.value) = c.f->colour;
  return 0;
}
// The pattern compound: pattern number and its style byte.
int putPattern(const FormCall& c) {
  const auto* b = static_cast<const std::uint8_t*>(c.value);
  std::memcpy(&c.f->pattern, b, 4);
  c.f->patternStyle = b[4];
  return changed(c);
}
int getPattern(const FormCall& c) {
  auto* b = static_cast<std::uint8_t*>(c.value);
  std::memcpy(b, &c.f->pattern, 4);
  b[4] = c.f->patternStyle;
  return 0;
}
// Not built: the current page (pages).
int getCurrentPage(const FormCall& c) {
  textOut(c.value, "");
  return 0;
}

struct FormAccess {
  std::uint32_t id;
  FormPropertyFn put;  // null: the UIManager class
  FormPropertyFn get;  // null: the UIManager class
};
const FormAccess kFormAccess[] = {
    {kPRidSize, readOnly, nullptr},
    {kPRidName, putName, nullptr},
    {kPRidHorizontalScrollBar, putScrollBar, nullptr},
    {kPRidVerticalScrollBar, putScrollBar, nullptr},
    {kPRidShowGrid, putShownBit<kFMDispShowGrid>, getShowGrid},
    {kPRidSizeToFit, putSizeToFit, getBit<&FormMgr::documentFlags, kFMDocSizeToFit>},
    {kPRidTouched, putTouched, getTouched},
    {kPRidAutoAppend, putAutoAppend, getAutoAppend},
    {kPRidDialogForm, putBit<&FormMgr::documentFlags, kFMDocDialog>, getBit<&FormMgr::documentFlags, kFMDocDialog>},
    {kPRidMinimizeButton, putBit<&FormMgr::windowStyle, kFMWsMinimize>, getDialogStyle<kFMWsMinimize>},
    {kPRidMaximizeButton, putBit<&FormMgr::windowStyle, kFMWsMaximize>, getDialogStyle<kFMWsMaximize>},
    {kPRidControlMenu, putBit<&FormMgr::windowStyle, kFMWsControlMenu>, getDialogStyle<kFMWsControlMenu>},
    {kPRidThickFrame, putBit<&FormMgr::windowStyle, kFMWsThickFrame>, getDialogStyle<kFMWsThickFrame>},
    {kPRidModal, putBit<&FormMgr::windowStyle, kFMWsModal>, getDialogStyle<kFMWsModal>},
    {kPRidBorder, putBorder, getBorder},
    {kPRidCaption, putCaption, getCaption},
    {kPRidDialogFrame, putDialogFrame, getDialogStyle<kFMWsDialogFrame>},
    {kPRidTitle, putTitle, getTitle},
    {kPRidMouseActivate, putBit<&FormMgr::documentFlags, kFMDocNoMouseActivate, true>, getMouseActivate},
    {kPRidStandardMenu, putStandardMenu, getBit<&FormMgr::documentFlags, kFMDocNoStandardMenu, true>},
    {kPRidDesignModified, putDesignModified, getBit<&FormMgr::state, kFMStModified>},
    {kPRidRemoveGroupRepeats, putRemoveGroupRepeats, getRemoveGroupRepeats},
    {kPRidLeft, putMargin, getMargin},
    {kPRidRight, putMargin, getMargin},
    {kPRidTop, putMargin, getMargin},
    {kPRidBottom, putMargin, getMargin},
    {kPRidPageSize, putPageSize, getPageSize},
    {kPRidRefreshOption, putRefreshOption, getRefreshOption},
    {kPRidPrinterDocument, putPrinterDocument, getBit<&FormMgr::displayFlags, kFMDispScreen, true>},
    {kPRidSnapToGrid, putBit<&FormMgr::displayFlags, kFMDispSnap>, getSnapToGrid},
    {kPRidGridValue, putGridValue, getGridValue},
    {kPRidGroupObjects, putGroupObjects, getGroupObjects},
    {kPRidFrameObjects, putShownBit<kFMDispFrameObjects>, getFrameObjects},
    {kPRidPageTiling, putPageTiling, getPageTiling},
    {kPRidStandardToolbar, putBit<&FormMgr::optionFlags, kFMOptToolbar>, getBit<&FormMgr::optionFlags, kFMOptToolbar>},
    {kPRidSeeMouseMove, putBit<&FormMgr::optionFlags, kFMOptMouseMove>, getBit<&FormMgr::optionFlags, kFMOptMouseMove>},
    {kPRidHTMLAction, putHtml, getHtml},
    {kPRidHTMLMethod, putHtml, getHtml},
    {kPRidHTMLFormParams, putBit<&FormMgr::optionFlags, 0x10>, getBit<&FormMgr::optionFlags, 0x10>},
    {kPRidStringListFileName, putStringList, getStringList},
    {kPRidTitleStringID, putTitleStringId, getTitleStringId},
    {kPRidStringListForceRefresh, putBit<&FormMgr::optionFlags, kFMOptStringListRefresh>,
     getBit<&FormMgr::optionFlags, kFMOptStringListRefresh>},
    {kPRidColor, putColor, getColor},
    {kPRidPattern, putPattern, getPattern},
    {kPRidDesktopForm, putBit<&FormMgr::documentFlags, 0x2000>, getBit<&FormMgr::documentFlags, 0x2000>},
    {kPRidCurrentPage, readOnly, getCurrentPage},
    {kPRidNRecords, readOnly, getNRecords},
    {kPRidSeqNo, readOnly, getSeqNo},
    {kPRidRecNo, readOnly, getRecNo},
    {kPRidEditing, readOnly, getBit<&FormMgr::runState, kFMRunEditing>},
    {kPRidFlyAway, readOnly, getFlyAway},
    {kPRidLocked, readOnly, getLocked},
    {kPRidFieldView, readOnly, getBit<&FormMgr::runState, kFMRunFieldView>},
    {kPRidMemoView, readOnly, getBit<&FormMgr::runState, kFMRunMemoView>},
    {kPRidPersistView, readOnly, getBit<&FormMgr::runState, kFMRunPersistView>},
    {kPRidBlankRecord, readOnly, getBlankRecord},
    {kPRidInserting, readOnly, getInserting},
    {kPRidDeleted, readOnly, getDeleted},
    {kPRidTableName, readOnly, getTableName},
    {kPRidRefresh, readOnly, getRefresh},
};
}  // namespace

std::uint32_t catalogSize(std::uint32_t id) {
  return id < std::uint32_t(PRgetPropertyCatalogCount()) ? PRgetPropertyCatalog()[id].size : 0;
}
bool logicalIn(const void* value, std::uint32_t id) {
  if (catalogSize(id) == 4) return *static_cast<const std::int32_t*>(value) != 0;
  return *static_cast<const std::int16_t*>(value) != 0;
}
void logicalOut(void* value, std::uint32_t id, bool on) {
  if (catalogSize(id) == 4)
    *static_cast<std::int32_t*>(value) = on ? 1 : 0;
  else
    *static_cast<std::int16_t*>(value) = on ? 1 : 0;
}

const PRpropEntry* formPropertyList(int* count) {
  *count = int(sizeof gFormProperties / sizeof gFormProperties[0]);
  for (PRpropEntry& e : gFormProperties)
    if (e.id == kPRidColor) e.choices = PRchoiceTable("PRcolorValue");
  return gFormProperties;
}

int fmPutProperty(UIObject* o, std::uint32_t code, void* value) {
  auto* d = static_cast<FormDocument*>(o);
  FormMgr* f = d->record;
  if (!f || code > 0xFFFF) return parentPut()(o, code, value);
  const FormAccess* a = propertyRowOf<kFormAccess>(code);
  if (!a || !a->put) return parentPut()(o, code, value);
  return a->put(FormCall{d, f, code, value, currentLink(d, f)});
}

int fmGetProperty(UIObject* o, std::uint32_t code, void* value) {
  auto* d = static_cast<FormDocument*>(o);
  FormMgr* f = d->record;
  if (!f || code > 0xFFFF) return parentGet()(o, code, value);
  const FormAccess* a = propertyRowOf<kFormAccess>(code);
  if (!a || !a->get) return parentGet()(o, code, value);
  return a->get(FormCall{d, f, code, value, currentLink(d, f)});
}
}  // namespace layoutrt

using namespace layoutrt;

int DSGNbuildTitle(UIManager* document, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  if (f->title && f->title[0]) {
    std::snprintf(buffer, std::size_t(size), "%s", f->title);
    return int(std::strlen(buffer));
  }
  const auto* d = static_cast<const FormDocument*>(static_cast<UIObject*>(document));
  // The kind: its design name in design mode, else the name of the document's kind ("Form",
  // "Report", "Mail Merge", "Library") whatever class it runs as; a kind without such a name
  // (a script) shows its class.
  char kind[64] = {};
  const bool designing = (f->documentFlags & kFMDocDesign) != 0;
  int type = d->documentType;
  if (type != 3 && type != 4 && type != 5) type = (f->documentFlags & kFMDocReport) ? 2 : 1;
  const bool named = designing ? loadText(7000 + d->documentType, kind, sizeof kind) > 0
                               : FMgetObjectClassNameFromType(type, kind, 40) == 0 && kind[0];
  if (!named)
    std::snprintf(kind, 40, "%s", document->cls && document->cls->className ? document->cls->className : "");
  char name[MAX_PATH + 1] = {};
  if (d->fileName) {
    std::snprintf(name, sizeof name, "%s", d->fileName);
    ExpandAndLegalizeFileName(static_cast<VNMSession*>(d->session), name);
  }
  FormatWindowTitle(d->owner ? d->owner : d->window, TITLE_SHORTEN, kind, name, buffer, size);
  return int(std::strlen(buffer));
}

void FMsetTitle(UIManager* document, const char* text) {
  FormMgr* f = FMrecord(document);
  if (!f || (document->managerFlags & (kUIMgrNoWindow | kUIMgrDestroyed)) || !f->frame || !IsWindow(f->frame) ||
      (f->optionFlags & kFMOptTitleFixed))
    return;
  char caption[520] = {};
  if (text) {
    std::snprintf(caption, sizeof caption, "%s", text);
  } else if (f->title) {
    std::snprintf(caption, sizeof caption, "%s", f->title);
  } else {
    char built[520] = {};
    DSGNbuildTitle(document, built, sizeof built);
    std::snprintf(caption, sizeof caption, "%s", built);
    if ((f->runState & kFMRunMode) && (f->runState & kFMRunEditing)) {
      char format[128];
      if (loadText(28288, format, sizeof format) <= 0) std::strcpy(format, "%s [Data Entry]");
      std::snprintf(caption, sizeof caption, format, built);
    }
    if ((f->documentFlags & kFMDocDesign) && (f->state & kFMStModified)) {
      char format[128];
      if (loadText(28289, format, sizeof format) <= 0) std::strcpy(format, "%s *");
      std::snprintf(caption, sizeof caption, format, built);
    }
  }
  SetWindowTextA(f->frame, caption);
}
