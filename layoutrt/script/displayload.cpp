// Opening design documents for the script run time and the experts: the document created from
// its file, then opened in design mode, in run mode or as a dialog (KelLoadDisplay); reports
// previewed and printed for scripts (KelPreviewReport, KelPrintReport); a form opened from a file
// in run mode (LoadFormFromEXE); the "cannot be edited" message.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "coresvc/appinfo.h"
#include "coresvc/printing.h"
#include "deskproto/messages.h"
#include "internal.h"
#include "layoutrt/display.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportrun.h"
#include "layoutrt/reportscript.h"
#include "layoutrt/runmode.h"
#include "objsvc/objsvc.h"
#include "designwindowcalls.h"
#include "layoutrt/docwindow.h"

namespace lrdisplayload {
constexpr std::uint32_t kScriptLoaded = 0x10;  // run state: a script opened the document
constexpr std::uint32_t kHiddenWindow = 0x4000;

// The document a handle still designates, or null once it is gone.
UIManager* alive(std::uint32_t handle) {
  UIObject* o = handle ? UIOfromHandle(handle) : nullptr;
  return o && (o->objectFlags & kUIOManager) && FMrecord(o) ? static_cast<UIManager*>(o) : nullptr;
}
// The frame of a document opened in a desktop without a document area: a plain child window of
// the desktop whose work area is the document's window; the document ends with it.
constexpr char kFrameClass[] = "VR-ScriptRun";
constexpr int kWorkArea = 1;
LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (HWND work = GetDlgItem(window, kWorkArea)) MoveWindow(work, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      break;
    case WM_DESTROY:
      if (HWND work = GetDlgItem(window, kWorkArea)) SendMessageA(work, WM_COMMAND, 7522, 0);
      break;
    case WM_PARENTNOTIFY:
      if (LOWORD(wParam) == WM_DESTROY && HIWORD(wParam) == kWorkArea) PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Whether the desktop has a document area of its own (an MDI client); a program that embeds the
// forms engine has none.
bool hasDocumentArea(HWND desktop) {
  HWND client = desktop ? reinterpret_cast<HWND>(SendMessageA(desktop, WM_GETMDICLIENT, 0, 0)) : nullptr;
  char cls[32] = {};
  if (client) GetClassNameA(client, cls, int(sizeof cls));
  return client && strcasecmp(cls, "MDIClient") == 0;
}

// The document in a frame of its own in a desktop without a document area, run (mode flags 0) or
// in design (2): the frame, or null when the document's window could not be made; the document's
// window into `work` when asked.
HWND openInFrame(HWND desktop, UIManager* document, int modeFlags, const FMplacement* at, HWND* work = nullptr) {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = frameProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kFrameClass;
    return RegisterClassA(&wc) != 0;
  }();
  RECT r{};
  GetClientRect(desktop, &r);
  HWND frame = registered ? CreateWindowExA(0, kFrameClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, r.right, r.bottom,
                                            desktop, nullptr, nullptr, nullptr)
                          : nullptr;
  HWND own = nullptr;
  if (!work) work = &own;
  if (!frame) return *work = CreateFormMgrWindow(desktop, nullptr, 1, document, modeFlags, at);
  *work = CreateFormMgrWindow(frame, nullptr, kWorkArea, document, modeFlags, nullptr);
  if (!*work) {
    DestroyWindow(frame);
    return nullptr;
  }
  if (IsWindowVisible(*work)) ShowWindow(frame, SW_SHOW);
  return frame;
}

// Run mode in the desktop's document area. A desktop without a document area of its own gets
// the document in a frame of its own.
HWND openRun(HWND desktop, UIManager* document, const FMplacement* at) {
  if (hasDocumentArea(desktop)) return DSGNopenRun(desktop, document, at);
  const FormMgr* f = FMrecord(document);
  if (f && (f->documentFlags & kFMDocDialog)) return FMopenAsDialog(document, nullptr);
  return openInFrame(desktop, document, 0, at);
}
}  // namespace lrdisplayload

using namespace layoutrt;

void CantEditMessage(HWND window, int kind) {
  char name[80] = {};
  if (kind == DOCKIND_FORM || kind == DOCKIND_REPORT || kind == DOCKIND_LIBRARY)
    FMgetObjectClassNameFromType(kind, name, int(sizeof name));
  else
    loadText(kind == DOCKIND_SCRIPT ? 7004 : 7021, name, int(sizeof name));
  char format[256] = {};
  loadText(7022, format, int(sizeof format));
  char text[400] = {};
  std::snprintf(text, sizeof text, format[0] ? format : "%s", name);
  MessageBoxA(window, text, nullptr, MB_OK);
}

HWND DSGNopenDesign(HWND desktop, UIManager* document, const FMplacement* placement) {
  if (!document) return nullptr;
  const auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  if ((d->documentFlags & kFMDelivered) || DSGNisRunOnly(desktop)) {
    CantEditMessage(desktop, int(d->documentType));
    UIOdestroy(document);
    return nullptr;
  }
  // A desktop with a document area gets a design window; a program that embeds the forms engine
  // (no document area) has the document in a frame of its own, which it closes with, as it runs;
  // the answer is the document's window.
  if (lrdisplayload::hasDocumentArea(desktop)) return FMdesignWindowCallsOf().openWindow(desktop, document, 2, placement);
  HWND work = nullptr;
  return lrdisplayload::openInFrame(desktop, document, 2, placement, &work) ? work : nullptr;
}

UIManager* KelLoadDisplay(HWND desktop, int mode, const char* fileName, int kind, const FMplacement* placement,
                          const char* tableName, const char* extraText, int extraFlag) {
  if (extraText && !*extraText) extraText = nullptr;
  if (extraText || (tableName && !*tableName)) tableName = nullptr;
  UIManager* document = CreateDesignManager(desktop, fileName, 0, kind, kind, nullptr, nullptr);
  FormMgr* f = FMrecord(document);
  if (!f) return nullptr;
  // The master table the document is opened with takes the place of its saved one.
  if (tableName && FMuseDataModelTable(document, tableName) != 0) {
    UIOdestroy(document);
    return nullptr;
  }
  // A query or SQL text feeds the master link: its answer takes the saved table's place when
  // the document runs.
  if (FMuseDataModelQuery(document, extraText, extraFlag) != 0) {
    UIOdestroy(document);
    return nullptr;
  }
  f->runState |= lrdisplayload::kScriptLoaded;
  f->run.runFlags |= kFDMLoadedByScript;
  FMplacement at = placement ? *placement
                             : FMplacement{kLoadDisplayDefaultStyle, std::int32_t(CW_USEDEFAULT),
                                           std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT),
                                           std::int32_t(CW_USEDEFAULT)};
  const std::uint32_t handle = UIOhandle(document);
  // A print-only report is shown in its report window (mode 1) or printed at once, without a
  // window (mode 3).
  const bool report = RMisPrintOnly(document) != 0;
  switch (mode) {
    case kLoadDisplayRun:
      if (report) {
        if (lrdisplayload::hasDocumentArea(desktop))
          DSGNopenView(desktop, document, &at);
        else
          lrdisplayload::openRun(desktop, document, &at);
        break;
      }
      if (kind == DOCKIND_LIBRARY) {
        // A library runs hidden; Not built: the toolbar option it clears (the run toolbar).
        f->windowState |= lrdisplayload::kHiddenWindow;
      }
      lrdisplayload::openRun(desktop, document, &at);
      break;
    case kLoadDisplayDesign: DSGNopenDesign(desktop, document, &at); break;
    case kLoadDisplayRunDirect:
      if (report)
        RMiconPrint(document, desktop);
      else
        lrdisplayload::openRun(desktop, document, &at);
      break;
    default: break;
  }
  UIManager* opened = lrdisplayload::alive(handle);
  // A report out of design runs in its report window over its page document, which the script
  // gets.
  if (report && opened && !(FMrecord(opened)->documentFlags & kFMDocDesign))
    if (UIManager* page = RMpageDocument(opened)) return page;
  return opened;
}

int LoadFormFromEXE(HWND desktop, const char* name) {
  UIManager* document = CreateDesignManager(desktop, name, 3, 1, 1, nullptr, nullptr);
  if (!document) return 0;
  return DSGNopenRun(desktop, document, nullptr) ? 1 : 0;
}

namespace lrdisplayload {
constexpr int kNoMemory = 33025, kCorrupt = 34051, kDataChanged = 34053, kNotReport = 34055, kBusy = 34080,
              kNoPrinter = 35845;

// A report's document made from its file for a script: the master table given taking the place
// of its own, or a query or SQL text feeding its master instead; marked as opened by a script,
// its restart option set. Null, with the code, when it cannot be made.
UIManager* scriptReport(HWND owner, const char* fileName, int restart, const char* master, const char* query,
                        int isSql, int* rc) {
  if (query && *query) master = nullptr;
  if (master && !*master) master = nullptr;
  const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
  int kind = dot ? DSGNobjTypeFromExtension(dot + 1) : 0;
  if (kind != DOCKIND_REPORT && kind != DOCKIND_MAIL_MERGE) kind = DOCKIND_REPORT;
  UIManager* document = CreateDesignManager(owner, fileName, 0, kind, kind, nullptr, nullptr);
  FormMgr* f = FMrecord(document);
  if (!f) {
    *rc = kNoMemory;
    return nullptr;
  }
  if (master && FMuseDataModelTable(document, master) != 0) {
    UIOdestroy(document);
    *rc = kNoMemory;
    return nullptr;
  }
  if (FMuseDataModelQuery(document, query, isSql) != 0) {
    UIOdestroy(document);
    *rc = kNoMemory;
    return nullptr;
  }
  f->runState |= kScriptLoaded;
  f->run.runFlags |= kFDMLoadedByScript;
  RMsetRestartOption(document, restart);
  *rc = 0;
  return document;
}
}  // namespace lrdisplayload

int KelPreviewReport(HWND owner, const FMplacement* placement, const char* fileName, UIManager** out, int restart,
                     const char* master, const char* query, int isSql) {
  if (out) *out = nullptr;
  int rc = 0;
  UIManager* document = lrdisplayload::scriptReport(owner, fileName, restart, master, query, isSql, &rc);
  if (!document) return rc;
  const FMplacement at = placement ? *placement
                                   : FMplacement{kLoadDisplayDefaultStyle, std::int32_t(CW_USEDEFAULT),
                                                 std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT),
                                                 std::int32_t(CW_USEDEFAULT)};
  const std::uint32_t handle = UIOhandle(document);
  if (lrdisplayload::hasDocumentArea(owner))
    DSGNopenView(owner, document, &at);
  else
    lrdisplayload::openRun(owner, document, &at);
  UIManager* opened = lrdisplayload::alive(handle);
  if (!opened) return lrdisplayload::kCorrupt;
  FormMgr* f = FMrecord(opened);
  UIManager* page = (f->documentFlags & kFMDocDesign) ? nullptr : RMpageDocument(opened);
  if (!page) {
    // The run did not start: the report goes with its window.
    if (opened->window && IsWindow(opened->window)) DestroyWindow(opened->window);
    if (UIManager* left = lrdisplayload::alive(handle)) UIOdestroy(left);
    return lrdisplayload::kCorrupt;
  }
  if (out) *out = page;
  return (f->runState & 0x4000) ? lrdisplayload::kDataChanged : 0;
}

int KelPrintReport(HWND owner, const char* fileName, UIManager* document, int restart, const ReportPrintInfo* info,
                   const char* master, const char* query, int isSql) {
  if (info && info->startPage == 0 && info->endPage == 0) return 0;
  if (!prnIsPrinterAvailable()) return lrdisplayload::kNoPrinter;
  const bool given = document != nullptr;
  if (given) {
    if (RMprogressBusy(document)) return lrdisplayload::kBusy;
    if (!RMisPrintOnly(document)) return lrdisplayload::kNotReport;
  } else if (!fileName || !*fileName) {
    return lrdisplayload::kNotReport;
  }
  int rc = 0;
  // A report the script holds prints over its own master: a text changes only a report opened
  // here for the print, which goes with it.
  UIManager* report = given ? document : lrdisplayload::scriptReport(owner, fileName, restart, master, query, isSql, &rc);
  if (!report) return rc;
  // A page document prints from its run; its design document gives the report's settings.
  UIManager* page = RMpageDocument(report);
  UIManager* design = report;
  if (page) {
    RMrunRecord* run = RMrunOf(page);
    if (run && run->partner) design = run->partner;
  }
  FormMgr* f = FMrecord(design);
  const std::uint32_t keptFlags = f->documentFlags;
  if (given) RMsetRestartOption(design, restart);
  PrintOptions o{};
  RMprintSettingsOf(design, &o);
  if (info) RMapplyPrintInfo(*info, &o);
  const bool toFile = info && info->printToFile[0];
  if (toFile) prnPrinterSetOutput(info->printToFile);
  if (!page && (f->documentFlags & kFMDocDesign))
    rc = RMprintFromDesign(design, &o);
  else if (page)
    rc = RMprintRun(page, &o);
  else
    rc = lrdisplayload::kNotReport;
  if (toFile) prnPrinterSetOutput(nullptr);
  if (given) {
    if (FormMgr* back = lrdisplayload::alive(UIOhandle(design)) ? FMrecord(design) : nullptr)
      back->documentFlags = (back->documentFlags & ~std::uint32_t(0x1F0)) | (keptFlags & 0x1F0);
  } else if (UIManager* left = lrdisplayload::alive(UIOhandle(report))) {
    UIOdestroy(left);
  }
  if (owner) SendMessageA(owner, WM_SETSTATUS, 1, 0);
  return rc;
}

namespace layoutrt {
void RMapplyPrintInfo(const ReportPrintInfo& p, PrintOptions* o) {
  auto set16 = [](std::uint16_t v) { return v != kPrintUnset16; };
  auto set32 = [](std::int32_t v) { return v != kPrintUnset32; };
  constexpr std::uint8_t kFormFeed = 0x2, kWaitEachPage = 0x4, kBackwards = 0x8, kPrinterCopies = 0x10,
                         kPanels = 0x60;
  o->flags = std::uint8_t(o->flags & ~(kFormFeed | kWaitEachPage | kBackwards | kPrinterCopies | kPanels));
  if (p.useFormFeed) o->flags |= kFormFeed;
  if (p.waitEachPage) o->flags |= kWaitEachPage;
  if (p.printBackwards) o->flags |= kBackwards;
  if (p.printerMakesCopies) o->flags |= kPrinterCopies;
  if (set16(p.panelOptions)) o->flags |= std::uint8_t((p.panelOptions & 3) << 5);
  o->copies = WORD(set16(p.nCopies) && p.nCopies > 0 ? p.nCopies : 1);
  if (set32(p.startPage)) o->firstPage = p.startPage;
  if (set32(p.endPage)) o->lastPage = p.endPage;
  if (set32(p.startPageNum)) o->firstNumber = p.startPageNum;
  if (set16(p.pageIncrement) && p.pageIncrement > 0) o->step = p.pageIncrement;
  if (set16(p.orient) && p.orient != 0) o->orientation = p.orient;
  if (set32(p.paperWidth) && set32(p.paperHeight)) {
    o->pageWidth = p.paperWidth;
    o->pageHeight = p.paperHeight;
  }
  if (set16(p.showDialog)) o->reportDialog = p.showDialog;
  if (set32(p.scale)) o->scale = p.scale;
  if (set32(p.paperBin)) o->source = p.paperBin;
  if (set32(p.printQuality)) o->quality = p.printQuality;
  if (set32(p.color)) o->colour = p.color;
  if (set32(p.duplex)) o->duplex = p.duplex;
  if (set32(p.paperSize)) o->paper = p.paperSize;
  std::snprintf(o->output, sizeof o->output, "%.*s", int(sizeof p.printToFile), p.printToFile);
  if (set16(p.collate)) o->collate = p.collate;
  if (set16(p.fontOption)) o->trueType = p.fontOption;
  std::snprintf(o->pageRange, sizeof o->pageRange, "%.*s", int(sizeof p.pageRanges), p.pageRanges);
}
}  // namespace layoutrt
