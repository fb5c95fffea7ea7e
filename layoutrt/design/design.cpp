// New and opened documents: CreateDesignManager with its page set-up (the printer's page, the
// screen's, or the paper of the user's language), the screen page of FMscreenDimensions and the
// small document-kind services.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "coresvc/printing.h"
#include "coresvc/tablelink.h"
#include "internal.h"
#include "layoutrt/band.h"
#include "layoutrt/commands.h"
#include "layoutrt/convert.h"
#include "layoutrt/data.h"
#include "layoutrt/designwin.h"
#include "layoutrt/records.h"
#include "kelexec/kelexec.h"
#include "maker/menuflags.h"

namespace layoutrt {
namespace {
// Every link of the tree works in the document's database session.
void setLinkSession(TableLink* link, void* session) {
  for (; link; link = link->next) {
    link->session = static_cast<VNMSession*>(session);
    setLinkSession(link->firstOneToOne, session);
    setLinkSession(link->firstOneToMany, session);
  }
}
const char* classOfKind(int kind) {
  switch (kind) {
    case 1: return "Form";
    case 2:
    case 3: return "Report";
    case 4: return "Script";
    case 5: return "Library";
    default: return nullptr;
  }
}

// "ScrollBarsInForms" of the desktop's "Properties": "True" gives both scroll bars, another
// value none, no value leaves them.
void applyScrollBarSetting(HWND desktop, UIManager* d) {
  LPSTR value = coresvc::ReadDesktopSetting(desktop, "Properties", "ScrollBarsInForms");
  if (!value) return;
  const bool on = compareNoCase(value, "True") == 0;
  fastfree(value);
  constexpr std::uint32_t bars = 0x04 | 0x10 | 0x08 | 0x20;
  d->scrollFlags = on ? d->scrollFlags | bars : d->scrollFlags & ~bars;
}

void takeLayout(FormMgr* f, const FMpageLayout& l) {
  f->pageWidth = l.pageWidth;
  f->pageHeight = l.pageHeight;
  f->printable = l.printable;
  f->margins = l.margins;
}

// The 720-twip printable area inside a page.
void halfInchInside(FormMgr* f) { f->printable = LongRect{720, 720, f->pageWidth - 720, f->pageHeight - 720}; }

void setScreenLayout(FormDocument* d, bool screen) {
  d->screenLayout = screen ? 1 : 0;
  FormMgr* f = d->record;
  f->displayFlags = screen ? f->displayFlags | kFMDispScreen : f->displayFlags & ~kFMDispScreen;
}
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

void FMpaperOfLanguage(LANGID language, std::int32_t* width, std::int32_t* height) {
  const int primary = language & 0x3FF, sub = language >> 10;
  const bool letter = primary == 9 && (sub == 1 || sub == 4);
  *width = letter ? 12240 : 11908;
  *height = letter ? 15840 : 16833;
}

void FMscreenDimensions(HWND desktop, FMpageLayout* layout) {
  // The desktop's own screen page setting, else the desktop's document area less its scroll bars.
  std::int32_t size[2] = {};
  if (CFGloadPageSize(desktop, size, 1)) {
    layout->pageWidth = size[0];
    layout->pageHeight = size[1];
  } else {
    int dpiX = 96, dpiY = 96;
    RECT r{};
    FMdesktopArea(desktop, &dpiX, &dpiY, &r);
    const std::int32_t w = std::int32_t(r.right - r.left) - 2 * GetSystemMetrics(SM_CXVSCROLL);
    const std::int32_t h = std::int32_t(r.bottom - r.top);
    layout->pageWidth = std::max<std::int32_t>(std::int32_t(std::int64_t(w) * 1440 / dpiX), 2880);
    layout->pageHeight = std::max<std::int32_t>(std::int32_t(std::int64_t(h) * 1440 / dpiY), 2880);
  }
  const LongRect& m = layout->margins;
  layout->printable.left = m.left;
  layout->printable.top = m.top;
  layout->printable.right = layout->pageWidth - m.right > 0 ? layout->pageWidth - m.right : layout->pageWidth;
  layout->printable.bottom = layout->pageHeight - m.bottom > 0 ? layout->pageHeight - m.bottom : layout->pageHeight;
}

namespace {
// The objects of a document asked for as a report that it never shows (neither visible nor the
// window manager) are taken out of it with everything they hold: detached from the document and
// marked as gone from it, then destroyed (nothing of this edition lays them out again).
void setAsideHidden(UIManager* document) {
  std::vector<UIObject*> hidden;
  UIOenumerate(
      document,
      [](UIObject* o, void* data) -> std::uint16_t {
        if (!(o->objectFlags & (kUIOManager | kUIOVisible)) && o->container)
          static_cast<std::vector<UIObject*>*>(data)->push_back(o);
        return 0;
      },
      &hidden, 0, 1);
  for (UIObject* o : hidden) {
    // An object inside another one set aside goes with it.
    bool inside = false;
    for (UIObject* c = o->container; c && !inside; c = c->container)
      inside = std::find(hidden.begin(), hidden.end(), c) != hidden.end();
    if (inside) continue;
    UIOenumerate(
        o,
        [](UIObject* each, void*) -> std::uint16_t {
          if (const auto detach = UIop<void (*)(UIObject*)>(each, kFOSlotDetach)) detach(each);
          each->modeBits |= 0x20;
          return 0;
        },
        nullptr, 0, 1);
    o->objectFlags &= kUIOStoredBits;
    UIOdestroy(o);
  }
}

// The name (and full path) a new document is saved under: a name in the working folder without
// its alias, as a document read from there has it.
void nameNewDocument(HWND desktop, FormDocument* d, const char* name) {
  char stripped[264] = {}, work[264], path[300] = {};
  VNMstripProject(desktop, name, stripped);
  if (!stripped[0]) std::snprintf(stripped, sizeof stripped, "%s", name);
  std::memcpy(work, stripped, sizeof work);
  if (VNMfullPathname(AppGetDefaultSession(), work, path) != 0 || !path[0]) std::snprintf(path, sizeof path, "%s", work);
  FMsetDocumentPath(d, stripped, path);
  d->record->state |= kFMStModified;
}

// A document read as the other kind: a report wanted as a form, a form wanted as a report.
UIManager* convertToWanted(UIManager* document, int wantedKind) {
  FormMgr* f = FMrecord(document);
  if (!f) return document;
  const std::uint32_t type = static_cast<FormDocument*>(static_cast<UIObject*>(document))->documentType;
  const bool report = (f->documentFlags & kFMDocReport) != 0;
  UIManager* converted = document;
  if (wantedKind == DOCKIND_FORM && report) {
    converted = ConvertReportToForm(document);
  } else if (wantedKind == DOCKIND_REPORT && !report) {
    if (type != DOCKIND_NONE && type != DOCKIND_FORM) {
      FMerror(document, nullptr, 34066, 1);
      UIOdestroy(document);
      return nullptr;
    }
    converted = ConvertFormToReport(document);
  } else {
    return document;
  }
  if (!converted) {
    UIOdestroy(document);
    return nullptr;
  }
  // A form become a report shows its band labels as the design preference asks for them.
  if (wantedKind == DOCKIND_REPORT) {
    const FormMgr* r = FMrecord(converted);
    if (r && RMbandLabelsWanted(converted) != ((r->documentFlags & kFMDocBandLabels) != 0))
      ToggleBandLables(converted);
  }
  return converted;
}
}  // namespace

UIManager* CreateDesignManager(HWND desktop, const char* path, int loadOption, int kind, int wantedKind,
                               const FMnewDesignSpec* spec, const char* defaultName) {
  (void)loadOption;
  HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  kelexec::ResetMethodCache();
  RegisterFormObjects(desktop);
  UIManager* document = nullptr;
  if (path && *path) {
    document = LoadForm(desktop, path, kFMDetect, kind, nullptr);
    // Asked for as a report from the desktop, the document leaves out what it never shows.
    if (document && IsAsReport()) setAsideHidden(document);
    document = convertToWanted(document, wantedKind);
    if (document) {
      CFGloadDsgnConfig(document);
      if (FormMgr* f = FMrecord(document)) {
        f->windowState |= 0x800;
        const bool changed = kind != wantedKind && wantedKind != 0;
        f->state = changed ? f->state | kFMStModified : f->state & ~kFMStModified;
      }
    }
    SetCursor(cursor);
    return document;
  }
  const char* cls = classOfKind(kind);
  if (!cls) {
    OutputDebugStringA("CreateDesignMgr: bad type\r\n");
    SetCursor(cursor);
    return nullptr;
  }
  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
  if (!o) {
    SetCursor(cursor);
    return nullptr;
  }
  auto* d = static_cast<FormDocument*>(o);
  FormMgr* f = d->record;
  d->owner = desktop;
  d->session = AppGetDefaultSession();
  d->window = desktop;
  d->managerFlags |= kUIMgrNoWindow;
  f->windowState |= kFMWinDocument;
  f->documentFlags |= kFMDocDesign;
  d->documentType = std::uint32_t(kind);
  applyScrollBarSetting(desktop, d);
  if (spec) {
    f->dataModel = spec->dataModel;
    if (f->dataModel) {
      FMsetLinkOwner(f->dataModel, f);
      setLinkSession(f->dataModel, d->session);
    }
    f->pageWidth = spec->layout.pageWidth;
    f->pageHeight = spec->layout.pageHeight;
    f->printable = spec->layout.printable;
    f->margins = spec->layout.margins;
    if (kind == DOCKIND_REPORT) {
      PrinterSettings settings{};
      f->orientation = prnGetPrinterSettings(desktop, &settings) == 0 ? settings.orientation : 1;
    }
    if (spec->gridUnits) FMsetGridUnits(f, spec->gridUnits);
    setScreenLayout(d, spec->layout.kind != 2);
    d->styleSheet = spec->styleSheet;
  } else {
    FMpageLayout layout{};
    int printer = PRN_ERR_NOPRINTER;
    if (kind == DOCKIND_REPORT || kind == DOCKIND_MAIL_MERGE) {
      PrintLayout pl{};
      printer = prnGetPrintLayout(desktop, &pl);
      if (printer == 0) {
        layout.pageWidth = pl.pageWidth;
        layout.pageHeight = pl.pageHeight;
        layout.margins = LongRect{pl.marginLeft, pl.marginTop, pl.marginRight, pl.marginBottom};
        takeLayout(f, layout);
        halfInchInside(f);
        setScreenLayout(d, false);
      }
    }
    if (printer != 0) {
      FMscreenDimensions(desktop, &layout);
      takeLayout(f, layout);
      setScreenLayout(d, true);
    }
    d->styleSheet = 0xFFFF;
    if (kind == DOCKIND_REPORT || kind == DOCKIND_MAIL_MERGE) {
      PrinterSettings settings{};
      f->orientation = prnGetPrinterSettings(desktop, &settings) == 0 ? settings.orientation : 1;
      if (printer == PRN_ERR_NOPRINTER) {
        FMpaperOfLanguage(GetUserDefaultLangID(), &f->pageWidth, &f->pageHeight);
        halfInchInside(f);
        setScreenLayout(d, false);
      }
    }
  }
  if (kind == DOCKIND_FORM) {
    if (!FormPageAdd(d)) {
      UIOdestroy(d);
      SetCursor(cursor);
      return nullptr;
    }
  }
  // A new report starts with the default design: its five bands.
  if (kind == DOCKIND_REPORT && RMdesignMode(d) != 0) {
    UIOdestroy(d);
    SetCursor(cursor);
    return nullptr;
  }
  if (DsvtDocumentInfo* info = DsvtDocumentOf(d)) info->state |= kDocNeedsCompile;
  // A document made over tables opens them for design at once; a table that cannot be opened
  // is reported and the document stays, so that its data model can be put right.
  if (spec) FMopenAllTables(d);
  // A document made with a field list is laid out from it: a form on its first page, a report
  // in its record band.
  if (spec && f->dataModel && spec->fieldList && spec->fieldCount > 0) {
    const FMlinkBindingList list{std::uint32_t(spec->fieldCount), static_cast<FMlinkBindings*>(spec->fieldList)};
    UIObject* container = kind == DOCKIND_FORM ? FormPageNth(d, 1) : static_cast<UIObject*>(FMrecordBand(d));
    if (container) FMbuildDefaultLayout(f->dataModel, container, spec->layoutFlags, &list);
    // A report's record band keeps the height of what was laid out in it, its labels as the
    // design preference asks for them.
    if (container && kind != DOCKIND_FORM) {
      SetBandHeightToContents(container);
      if (RMbandLabelsWanted(d) != ((f->documentFlags & kFMDocBandLabels) != 0)) ToggleBandLables(d);
    }
  }
  if (kind == DOCKIND_FORM || kind == DOCKIND_REPORT || kind == DOCKIND_MAIL_MERGE)
    d->documentType = (f->documentFlags & kFMDocReport) ? DOCKIND_REPORT : DOCKIND_FORM;
  // A new document made for a name is saved under it (its file does not exist yet: it has
  // changes to save).
  if (defaultName && *defaultName) nameNewDocument(desktop, d, defaultName);
  SetCursor(cursor);
  return d;
}

int FMdesignToFileType(int documentType) {
  switch (documentType) {
    case DOCKIND_FORM: return 3;
    case DOCKIND_REPORT: return 4;
    case DOCKIND_SCRIPT: return 6;
    case DOCKIND_LIBRARY: return 22;
    default: return 0;
  }
}

int FMtoolBarResId(UIManager* document, int mode) {
  const auto* d = static_cast<const FormDocument*>(static_cast<UIObject*>(document));
  const std::uint32_t type = d ? d->documentType : 0;
  switch (mode) {
    case 2: return type == DOCKIND_FORM ? 7000 : type == DOCKIND_REPORT ? 7002 : type == DOCKIND_LIBRARY ? 7007 : 0;
    case 1: return type == DOCKIND_FORM ? 7001 : type == DOCKIND_REPORT ? 7004 : 0;
    case 3: return type == DOCKIND_REPORT ? 7003 : 0;
    default: return 0;
  }
}

int FMctnClass(UIManager* document) {
  const auto* d = static_cast<const FormDocument*>(static_cast<UIObject*>(document));
  switch (d ? d->documentType : DOCKIND_NONE) {
    case DOCKIND_REPORT: return 28;
    case DOCKIND_SCRIPT: return 29;
    case DOCKIND_LIBRARY: return 30;
    default: return 27;
  }
}

void FMsetNeedsCompile(UIManager* document, int on) {
  if (DsvtDocumentInfo* info = DsvtDocumentOf(document))
    info->state = on ? info->state | kDocNeedsCompile : info->state & ~kDocNeedsCompile;
  if (FormMgr* f = FMrecord(document)) f->state = on ? f->state | kFMStNeedsCompile : f->state & ~kFMStNeedsCompile;
}

bool FMcompileWithDebug(UIManager* document) {
  const FormMgr* f = document ? FMrecord(document) : nullptr;
  return f && (f->state & kFMStCompileWithDebug);
}

void FMsetCompileWithDebug(UIManager* document, bool on) {
  FormMgr* f = document ? FMrecord(document) : nullptr;
  if (!f) return;
  f->state = on ? f->state | kFMStCompileWithDebug : f->state & ~kFMStCompileWithDebug;
  FMsetNeedsCompile(document, 1);
  FMdirtyDesign(document);
  constexpr UINT kCompileWithDebugItem = 15184;
  SetMenuFlag(kCompileWithDebugItem, on ? MF_CHECKED : MF_UNCHECKED);
}

