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
#include "layoutrt/band.h"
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
    {277, 0, nullptr, 0x901},
    {146, 0, nullptr, 0xD01},
    {147, 0, nullptr, 0xD01},
    {175, 0, nullptr, 0xD01},
    {145, 0, nullptr, 0xD01},
    {151, 0, nullptr, 0xF03},
    {82, 0, nullptr, 0x501},
    {163, 0, nullptr, 0xD01},
    {166, 0, nullptr, 0x501},
    {167, 0, nullptr, 0x501},
    {209, 0, nullptr, 0x501},
    {189, 0, nullptr, 0x787},
    {179, 0, nullptr, 0xD01},
    {180, 0, nullptr, 0xD01},
    {186, 0, nullptr, 0xD01},
    {57, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x307},
    {58, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x307},
    {37, 0, nullptr, 0xB07},
    {2, 0, nullptr, 0xB07},
    {134, 0, nullptr, 0x101},
    {190, 0, nullptr, 0x703},
    {191, 0, nullptr, 0x703},
    {192, 0, nullptr, 0x703},
    {193, 0, nullptr, 0x703},
    {194, 0, nullptr, 0x703},
    {195, 0, nullptr, 0x703},
    {196, 0, nullptr, 0x703},
    {197, 0, nullptr, 0xB03},
    {139, 0, nullptr, 0x307},
    {204, 0, nullptr, 0x703},
    {207, 0, nullptr, 0x703},
    {208, 0, nullptr, 0x501},
    {212, 0, nullptr, 0x307},
    {75, 0, nullptr, 0x303},
    {214, 0, nullptr, 0x303},
    {216, 0, nullptr, 0x303},
    {218, 0, nullptr, 0x327},
    {7, 0, nullptr, 0x323},
    {226, 0, nullptr, 0x323},
    {246, 0, nullptr, 0xF03},
    {233, 0, nullptr, 0x303},
    {232, 0, nullptr, 0x303},
    {231, 0, nullptr, 0x303},
    {230, 0, nullptr, 0x303},
    {106, 0, nullptr, 0x303},
    {229, 0, nullptr, 0x303},
    {228, 0, nullptr, 0x303},
    {258, 0, nullptr, 0x703},
    {285, 0, nullptr, 0x703},
    {286, 0, nullptr, 0x703},
    {287, 0, nullptr, 0x703},
    {292, 0, nullptr, 0x303},
    {293, 0, nullptr, 0x303},
    {296, 0, nullptr, 0x303},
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
  notifyChanged(d, 292);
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
    if (e.id == 37) e.choices = PRchoiceTable("PRcolorValue");
  return gFormProperties;
}

int fmPutProperty(UIObject* o, std::uint32_t code, void* value) {
  auto* d = static_cast<FormDocument*>(o);
  FormMgr* f = d->record;
  const std::uint32_t id = code & 0xFFFF;
  if (!f || code > 0xFFFF) return parentPut()(o, code, value);
  auto on = [&] { return logicalIn(value, id); };
  TableLink* link = currentLink(d, f);
  std::uint32_t& ws = f->windowStyle;
  switch (id) {
    case 32: return kPRReadOnly;
    case 35: {
      const int rc = parentPut()(o, code, value);
      if (!rc)
        if (DsvtDocumentInfo* info = DsvtDocumentOf(d)) info->state |= kDocNeedsCompile;
      return rc;
    }
    case 57:
    case 58: {
      const int rc = parentPut()(o, code, value);
      // Not built: the design frame and the zoom are laid out again with the document windows.
      if (!rc) notifyChanged(d, id);
      return rc;
    }
    case 106:
      setBit(f->displayFlags, kFMDispShowGrid, on());
      invalidateAll(d);
      break;
    case 139:
      // Not built: fitting the window to the document comes with the document windows.
      setBit(f->documentFlags, kFMDocSizeToFit, on());
      break;
    case 151:
      if (link) setBit(link->recordState, layoutrt::kRecChanged, on());
      break;
    case 214:
      if (link)
        if (int rc = FMsetLinkFlag(f->activeObject, link, on() ? 1 : 0)) return rc;
      break;
    case 189: setBit(f->documentFlags, kFMDocDialog, on()); break;
    case 190: setBit(ws, kFMWsMinimize, on()); break;
    case 191: setBit(ws, kFMWsMaximize, on()); break;
    case 195: setBit(ws, kFMWsControlMenu, on()); break;
    case 196: setBit(ws, kFMWsThickFrame, on()); break;
    case 204: setBit(ws, kFMWsModal, on()); break;
    case 192:
      if (!on()) {
        if ((ws & kFMWsBorderKind) == kFMWsBorder) ws &= ~kFMWsBorderKind;
      } else {
        ws = (ws & ~(kFMWsBorderKind | kFMWsDialogFrame)) | kFMWsBorder;
      }
      break;
    case 193: ws = (ws & ~kFMWsBorderKind) | (on() ? kFMWsCaption : 0); break;
    case 194:
      if (!on()) {
        ws &= ~kFMWsDialogFrame;
        if (!(ws & kFMWsBorderKind)) ws |= kFMWsBorder;
      } else {
        ws |= kFMWsDialogFrame;
        if ((ws & kFMWsBorderKind) == kFMWsBorder) ws &= ~kFMWsBorderKind;
      }
      break;
    case 197: {
      if (f->titleStringId) return 0;
      const char* text = static_cast<const char*>(value);
      std::free(f->title);
      f->title = nullptr;
      if (text && *text) {
        char kept[128];
        std::snprintf(kept, sizeof kept, "%s", text);
        f->title = static_cast<char*>(std::malloc(std::strlen(kept) + 1));
        if (!f->title) return kFMOutOfMemory;
        std::strcpy(f->title, kept);
      }
      FMsetTitle(d, nullptr);
      break;
    }
    case 207: setBit(f->documentFlags, kFMDocNoMouseActivate, !on()); break;
    case 212:
      // Not built: rebuilding the active document's menu (DSGNbuildMenu).
      setBit(f->documentFlags, kFMDocNoStandardMenu, !on());
      break;
    case 216: {
      const std::uint32_t before = f->state & kFMStModified;
      setBit(f->state, kFMStModified, on());
      if ((f->state & kFMStModified) != before) FMsetTitle(d, nullptr);
      break;
    }
    case 218:
      if (!isReport(d)) return kPRNotValid;
      setBit(f->displayFlags, kFMDispNoGroupRepeats, on());
      break;
    case 222:
    case 223:
    case 224:
    case 225: {
      if (d->cls->key != 19) return kPRCannotAccess;
      const std::int32_t v = *static_cast<const std::int32_t*>(value);
      if (v < 0) return kPRIllegalValue;
      LongRect& p = f->printable;
      if (id == 222 || id == 223) {
        const std::int32_t needed = pagesExtent(d);
        if (id == 222) {
          if (v != p.left) {
            if (p.right - v < needed) return kPRIllegalValue;
            const std::int32_t dx = v - p.left;
            p.left = v;
            RMfitBandsToPage(d, dx, 0);
          }
        } else {
          if (f->pageWidth - v - p.left < needed) return kPRIllegalValue;
          p.right = f->pageWidth - v;
        }
      } else if (id == 224) {
        if (p.bottom - v < 361) return kPRIllegalValue;
        p.top = v;
      } else {
        if (f->pageHeight - v - p.top < 361) return kPRIllegalValue;
        p.bottom = f->pageHeight - v;
      }
      break;
    }
    case 226: {
      if (!isReport(d)) {
        UIObject* page = firstPage(d);
        return page ? parentPutOf(page)(page, 32, value) : kPRCannotAccess;
      }
      if (d->cls->key != 19) return kPRCannotAccess;
      const auto* size = static_cast<const std::int32_t*>(value);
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
      RMfitBandsToPage(d, p.left - oldLeft, 0);
      // Not built: the zoom applied again after the change.
      break;
    }
    case 228:
      // Not built: the report's refresh options need the report engine's data-model caps.
      if ((f->documentFlags & (kFMDocReport | kFMDocDesign)) != (kFMDocReport | kFMDocDesign)) return kPRCannotAccess;
      return kPRCannotAccess;
    case 229:
      if (!(f->documentFlags & kFMDocDesign)) return kPRCannotAccess;
      setBit(f->displayFlags, kFMDispScreen, !on());
      d->screenLayout = on() ? 0 : 1;
      invalidateAll(d);
      break;
    case 230: setBit(f->displayFlags, kFMDispSnap, on()); break;
    case 231: {
      const auto* p = static_cast<const std::int32_t*>(value);
      // Not built: the desktop's screen page size (CFGloadPageSize); the document's own size
      // bounds the grid.
      const std::int32_t maxX = f->pageWidth / 2, maxY = f->pageHeight / 2;
      if (p[0] < 2 || p[1] < 2 || p[0] > maxX || p[1] > maxY) return kPRIllegalValue;
      f->gridX = p[0];
      f->gridY = p[1];
      if (f->displayFlags & kFMDispShowGrid) invalidateAll(d);
      break;
    }
    case 232:
      // Not built: grouping the selection (the designer's selection and groups).
      return kPRCannotAccess;
    case 233:
      // Not built: saving the designer preference (CFGframePref).
      setBit(f->displayFlags, kFMDispFrameObjects, on());
      invalidateAll(d);
      break;
    case 246: {
      if (isReport(d)) return kPRNotValid;
      const std::uint16_t tiling = *static_cast<const std::uint16_t*>(value);
      std::uint32_t flags = f->displayFlags;
      if (tiling == 0)
        flags &= ~(kFMDispStacked | kFMDispHorizontal);
      else if (tiling == 8192)
        flags = (flags & ~kFMDispHorizontal) | kFMDispStacked;
      else if (tiling == 16384)
        flags = (flags & ~kFMDispStacked) | kFMDispHorizontal;
      else
        return kPRIllegalValue;
      SetPageView(d, flags);
      break;
    }
    case 254: setBit(f->optionFlags, kFMOptToolbar, on()); break;
    case 258: setBit(f->optionFlags, kFMOptMouseMove, on()); break;
    case 285:
    case 286: {
      char* field = id == 285 ? f->htmlAction : f->htmlMethod;
      if (int rc = putText(field, 128, value)) return rc;
      break;
    }
    case 292: return putStringListFile(d, static_cast<const char*>(value));
    case 293: {
      const std::int32_t n = *static_cast<const std::int32_t*>(value);
      if (n < 0) return kPRIllegalValue;
      f->titleStringId = std::uint32_t(n);
      notifyChanged(d, id);
      return FMapplyStringListText(d);
    }
    case 37: f->colour = *static_cast<const std::uint32_t*>(value); break;
    case 2: {
      // The pattern compound: pattern number and its style byte.
      const auto* b = static_cast<const std::uint8_t*>(value);
      std::memcpy(&f->pattern, b, 4);
      f->patternStyle = b[4];
      break;
    }
    case 75: setBit(f->documentFlags, 0x2000, on()); break;
    case 287: setBit(f->optionFlags, 0x10, on()); break;
    case 296: setBit(f->optionFlags, kFMOptStringListRefresh, on()); break;
    case 277:
    case 146:
    case 147:
    case 175:
    case 145:
    case 82:
    case 163:
    case 166:
    case 167:
    case 209:
    case 179:
    case 180:
    case 186:
    case 134:
    case 208: return kPRReadOnly;
    default: return parentPut()(o, code, value);
  }
  notifyChanged(d, id);
  return 0;
}

int fmGetProperty(UIObject* o, std::uint32_t code, void* value) {
  auto* d = static_cast<FormDocument*>(o);
  FormMgr* f = d->record;
  const std::uint32_t id = code & 0xFFFF;
  if (!f || code > 0xFFFF) return parentGet()(o, code, value);
  const std::uint32_t ws = f->windowStyle;
  const bool dialog = (f->documentFlags & kFMDocDialog) != 0;
  TableLink* link = currentLink(d, f);
  auto flag = [&](bool v) {
    logicalOut(value, id, v);
    return 0;
  };
  switch (id) {
    // Record properties: false without a current table link (in design mode there is none).
    case 82: return flag(link && (layoutrt::linkRun(link).runState & layoutrt::kRunEnds));
    case 151: return flag(link && (link->recordState & layoutrt::kRecChanged) && (link->recordState & TLR_LOCKED));
    case 163: return flag(link && (link->recordState & TLR_LOCKED));
    case 180: return flag(link && layoutrt::FMlinkTreeHasFlag(link));
    case 186: return flag(link && FMrecDeleted(link));
    case 208: return flag(link && (layoutrt::linkRun(link).runState & layoutrt::kRunGuard));
    case 214: return flag(link && !(link->linkOptions & layoutrt::kLinkNoAutoAppend));
    // The active object's own mark: it shows no record (a field past the last record).
    case 179: return flag(link && f->activeObject && (static_cast<UIContainer*>(f->activeObject)->state & 0x400));
    case 146: *static_cast<std::int32_t*>(value) = link ? std::int32_t(FMnumberRecords(link)) : 0; return 0;
    case 147: *static_cast<std::int32_t*>(value) = link ? std::int32_t(FMseqNo(link)) : 0; return 0;
    case 175: *static_cast<std::int32_t*>(value) = link ? std::int32_t(FMrecNo(link)) : 0; return 0;
    case 134: textOut(value, f->dataModel && f->dataModel->tableName ? f->dataModel->tableName : ""); return 0;
    case 106: *static_cast<std::int32_t*>(value) = std::int32_t(f->displayFlags & kFMDispShowGrid); return 0;
    case 139: return flag(f->documentFlags & kFMDocSizeToFit);
    case 145: return flag(f->runState & kFMRunEditing);
    case 166: return flag(f->runState & kFMRunFieldView);
    case 167: return flag(f->runState & kFMRunMemoView);
    case 209: return flag(f->runState & kFMRunPersistView);
    case 189: return flag(dialog);
    case 190: return flag(dialog && (ws & kFMWsMinimize));
    case 191: return flag(dialog && (ws & kFMWsMaximize));
    case 192: return flag(dialog && (ws & kFMWsBorderKind) == kFMWsBorder);
    case 193: return flag(dialog && (ws & kFMWsBorderKind) == kFMWsCaption);
    case 194: return flag(dialog && (ws & kFMWsDialogFrame));
    case 195: return flag(dialog && (ws & kFMWsControlMenu));
    case 196: return flag(dialog && (ws & kFMWsThickFrame));
    case 204: return flag(dialog && (ws & kFMWsModal));
    case 197:
      if (f->title) {
        textOut(value, f->title);
      } else {
        char caption[256] = {};
        if (f->frame) GetWindowTextA(f->frame, caption, sizeof caption);
        textOut(value, caption);
      }
      return 0;
    case 207: return flag(!(dialog && (f->documentFlags & kFMDocNoMouseActivate)));
    case 212: return flag(!(f->documentFlags & kFMDocNoStandardMenu));
    case 216: return flag(f->state & kFMStModified);
    case 218:
      if (!isReport(d)) return kPRNotValid;
      return flag(f->displayFlags & kFMDispNoGroupRepeats);
    case 222:
    case 223:
    case 224:
    case 225: {
      if (!isReport(d)) return kPRNotValid;
      const std::int32_t v = id == 222   ? f->printable.left
                             : id == 223 ? f->pageWidth - f->printable.right
                             : id == 224 ? f->printable.top
                                         : f->pageHeight - f->printable.bottom;
      *static_cast<std::int32_t*>(value) = v;
      return 0;
    }
    case 226: {
      auto* p = static_cast<std::int32_t*>(value);
      p[0] = f->pageWidth;
      p[1] = f->pageHeight;
      return 0;
    }
    case 228: {
      if (!isReport(d)) return kPRNotValid;
      const std::uint32_t bits = f->documentFlags & kFMDocRefreshBits;
      const std::int16_t n = bits == 0x80 ? 1 : bits == 0x20 ? 2 : bits == 0x40 ? 3 : bits == 0x140 ? 4 : 0;
      *static_cast<std::int16_t*>(value) = n;
      return 0;
    }
    case 229: return flag(!(f->displayFlags & kFMDispScreen));
    case 230: *static_cast<std::int16_t*>(value) = std::int16_t(f->displayFlags & kFMDispSnap); return 0;
    case 231: {
      auto* p = static_cast<std::int32_t*>(value);
      p[0] = f->gridX;
      p[1] = f->gridY;
      return 0;
    }
    case 232: return kPRWriteOnly;
    case 233: *static_cast<std::int16_t*>(value) = std::int16_t(f->displayFlags & kFMDispFrameObjects); return 0;
    case 246:
      *static_cast<std::uint16_t*>(value) = (f->displayFlags & kFMDispHorizontal) ? 16384
                                            : (f->displayFlags & kFMDispStacked)  ? 8192
                                                                                  : 0;
      return 0;
    case 254: return flag(f->optionFlags & kFMOptToolbar);
    case 258: return flag(f->optionFlags & kFMOptMouseMove);
    case 277: textOut(value, ""); return 0;  // Not built: the current page (pages).
    case 285: textOut(value, f->htmlAction, 128); return 0;
    case 286: textOut(value, f->htmlMethod, 128); return 0;
    case 287: return flag(f->optionFlags & 0x10);
    case 292: textOut(value, f->stringListFile, 261); return 0;
    case 293: *static_cast<std::int32_t*>(value) = std::int32_t(f->titleStringId); return 0;
    case 296: return flag(f->optionFlags & kFMOptStringListRefresh);
    case 37: *static_cast<std::uint32_t*>(value) = f->colour; return 0;
    case 2: {
      auto* b = static_cast<std::uint8_t*>(value);
      std::memcpy(b, &f->pattern, 4);
      b[4] = f->patternStyle;
      return 0;
    }
    case 75: return flag(f->documentFlags & 0x2000);
    default: return parentGet()(o, code, value);
  }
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
