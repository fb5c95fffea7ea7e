// A document's way into and out of run mode as far as its windows are concerned: the dialog of
// the script run time (KelLoadDialog), the end of a dialog's modal wait (KelExitModal), resizing
// an open window after its properties changed, and the steps that the run-mode and data layer
// takes for the document (entering and leaving run mode, the tables), in their least form.
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/errstack.h"
#include "coresvc/forms.h"
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "layoutrt/calc.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/summary.h"
#include "internal.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runmode.h"
#include "layoutrt/status.h"
#include "objsvc/methods.h"

namespace layoutrt {
namespace {
constexpr int kModalWord = FORM_WORD_MODAL;
constexpr UINT kEndModalWait = 7372;
constexpr std::uint32_t kFromDocument = 0x2000;
constexpr std::int32_t kDefault = std::int32_t(CW_USEDEFAULT);
}  // namespace

int enterRunMode(UIManager* document) { return FDMdataMode(document); }

int leaveRunMode(UIManager* document, int force) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  FDMexitDataMode(document, force);
  f->runState &= ~kFMRunMode;
  syncDesktopRecord(document);
  if (DsvtDocumentInfo* info = DsvtDocumentOf(document)) info->runFlags &= ~std::uint32_t(0x1 | 0x4);
  f->errorState &= ~kFMErrCancelPending;
  return 0;
}

int openAllTables(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  if (f->run.runFlags & kFDMTablesOpen) return 0;
  return FMopenAllTables(document);
}

int closeAllTables(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  FMcloseAllTables(document);
  f->run.runFlags &= ~kFDMTablesOpen;
  return 0;
}
}  // namespace layoutrt

using namespace layoutrt;

void KelExitModal(UIManager* document) {
  HWND window = document ? document->window : nullptr;
  auto* record = window ? reinterpret_cast<FMmodalRecord*>(GetWindowLongPtrA(window, kModalWord)) : nullptr;
  if (!record) return;
  if (record->waiting && IsWindow(record->waiting))
    SendMessageA(record->waiting, kEndModalWait, reinterpret_cast<WPARAM>(window), 0);
  record->waiting = nullptr;
  if (record->opener && IsWindow(record->opener))
    if (auto* outer = reinterpret_cast<FMmodalRecord*>(GetWindowLongPtrA(record->opener, kModalWord)))
      outer->opener = nullptr;
  if (record->openerDocument && record->opener && IsWindow(record->opener)) APactivateWindowOrNext(record->opener);
  HeapFree(GetProcessHeap(), 0, record);
  SetWindowLongPtrA(window, kModalWord, 0);
}

UIManager* KelLoadDialog(HWND desktop, const char* file, const FMplacement* placement, const char* defaultName,
                         const char* tableText, int linkFlag) {
  if (!placement) return nullptr;
  UIManager* document =
      CreateDesignManager(desktop, file, 0, 1, 1, nullptr, tableText ? nullptr : defaultName);
  FormMgr* f = FMrecord(document);
  if (!f) return nullptr;
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  d->owner = desktop;
  f->runState |= 0x10;  // opened by the script run time as a dialog: its own modal wait
  f->state &= ~kFMStModified;
  // The master table is the answer of the given query or SQL text instead of the saved table.
  if (FMuseDataModelQuery(document, tableText, linkFlag) != 0) {
    UIOdestroy(document);
    return nullptr;
  }
  f->windowStyle |= std::uint32_t(placement->style);
  return FMopenAsDialog(document, placement) ? document : nullptr;
}

void ResizeDocumentWindow(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || !f->frame || !IsWindow(f->frame)) return;
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  FMplacement at{std::int32_t(f->windowStyle | kFromDocument), kDefault, kDefault, kDefault, kDefault};
  RECT r{};
  GetWindowRect(f->frame, &r);
  POINT corner{r.left, r.top};
  HWND parent = GetParent(f->frame);
  if (!(f->windowState & kFMWinTopLevel)) {
    at.style |= std::int32_t(WS_CHILD);
    HWND client = nullptr;
    if (d->owner) SendMessageA(d->owner, WM_GETDESKINFO, DESKINFO_MDICLIENT, reinterpret_cast<LPARAM>(&client));
    ScreenToClient(client ? client : parent, &corner);
  }
  FMwinSizeAndStyle(document, &at, f->frame, 0);
  MoveWindow(f->frame, corner.x, corner.y, at.width, at.height, TRUE);
  FMzoom(document, f->zoom);
}

// ---------------------------------------------------------------------------------------------
// Entering and leaving run mode, the modal wait, the deferred close and the deferred update.
namespace layoutrt {
namespace {
constexpr int kManagerWord = FORM_WORD_RECORD;
constexpr UINT kRulerName = 7007, kShowRunToolbar = 7464, kCloseCommand = 7400, kExitCommand = 7521;
constexpr std::uint32_t kHiddenWaiting = kFMWinHidden | kFMWinDestroying;
constexpr std::uint32_t kDesignOpened = 0x10, kNoWait = 0x2000;  // run state: the caller waits itself

std::uint32_t& documentMode(UIManager* d) { return d->objectFlags; }
constexpr std::uint32_t kSuspendPaint = 0x2000;

int kindOf(UIManager* document) { return int(static_cast<FormDocument*>(static_cast<UIObject*>(document))->documentType); }

void idleTick(void* owner) {
  if (auto* m = static_cast<UIManager*>(owner)) FDMidleTick(m);
}

// The entry's failure: back to design with the tables closed and the module released.
int failEntry(UIManager* document, FormMgr* f, int rc) {
  FMreleaseDC(document);
  FMcloseAllTables(document);
  f->run.runFlags &= ~kFDMTablesOpen;
  FMlogError(document, rc, 1);
  // What did not compile, and where, goes on top of the refusal.
  if (rc == kFDMSyntaxErrors) dsvtLogCompileError(document, 1);
  FMcloseErrors(document);
  if (rc == kFDMSyntaxErrors) f->run.modeFlags |= kFDMCompileErrors;
  f->run.runFlags &= ~(kFDMModuleInit | kFDMRunning);
  f->run.modeFlags &= ~(kFDMEntering | kFDMOpening);
  f->runState &= ~kFMRunMode;
  syncDesktopRecord(document);
  f->documentFlags |= kFMDocDesign;
  documentMode(document) &= ~kSuspendPaint;
  return rc;
}

struct DisabledWindows {
  HWND desktop, form;
  std::vector<HWND> windows;
};
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

UIManager* FDMdocumentOfWindow(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  auto* m = reinterpret_cast<UIManager*>(GetWindowLongPtrA(window, kManagerWord));
  return m && FMrecord(m) ? m : nullptr;
}

int FDMdataMode(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  const int kind = kindOf(document);
  const std::uint32_t runFlagsBefore = f->run.runFlags;
  FMclearUndoStack(document);
  if (APInfo* app = AppGetInfo()) ClearErrorStack(app);
  FMopenErrors(document);
  FMgetDC(document);
  f->activeObject = nullptr;
  f->run.mouseWithinObject = f->run.mouseDownObject = f->run.rightDownObject = nullptr;
  f->run.scrollBarObject = nullptr;
  f->run.disabledWindows = nullptr;
  documentMode(document) |= kSuspendPaint;
  f->run.windowBits = (f->run.windowBits | kFDMModeSwitch) & ~(kFDMFormArrived | kFDMFormFocused);
  f->run.runFlags = (f->run.runFlags & ~(kFDMModuleInit | kFDMTablesOpen | kFDMTimerNotify | kFDMChildrenOpen)) | kFDMRunning;
  f->runState &= ~(kFMRunFieldView | kFMRunMemoView | kFMRunEditing);
  if (f->runState & kFMRunPersistView) f->runState |= kFMRunFieldView;
  f->run.deferFlags &= ~(0xFFu | kFDMKeyDownGuard);
  f->run.mouseFlags &= ~0xFFFu;
  f->run.modeFlags = (f->run.modeFlags | kFDMEntering) &
                     ~(kFDMClosing | kFDMEventsOn | kFDMCloseRequested | kFDMExitRequested | kFDMDesignRequested |
                       kFDMUpdatePosted | kFDMOpening | kFDMCursorSet | kFDMCompileErrors);
  if (f->dataModel) FMsetRecMode(f->dataModel, 0x1, 0x6);
  f->documentFlags &= ~kFMDocDesign;
  f->run.arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
  f->runState |= kFMRunMode;
  syncDesktopRecord(document);
  // The status line is laid out for the desktop's active document: a document entering run mode
  // behind another (a library a method loads while a table window is active) leaves it alone;
  // it lays the line out itself when it gets the focus.
  {
    APInfo* app = AppGetInfo();
    HWND active = app && app->hwndDesktop ? APgetActiveChild(app->hwndDesktop) : nullptr;
    if (!active || active == f->frame) FMformatStatusLine(document);
  }
  // Every link shows one record a set, on no copy, for no record region, until a region claims it.
  eachTreeLink(f->dataModel, [](TableLink* l) {
    FDMlinkRun& run = linkRun(l);
    run.setSize = 1;
    run.copy = -1;
    l->boundObject = nullptr;
    // The saved automatic-append setting is the run's.
    if (l->linkOptions & kLinkNoAutoAppend)
      run.runState |= kRunNoAppend;
    else
      run.runState &= ~kRunNoAppend;
  });
  if (f->run.runWord & kFDMReopenTables) {
    FMcloseAllTables(document);
    if (f->run.runFlags & kFDMWindowShown)
      if (int rc = FMopenAllTables(document)) return failEntry(document, f, rc);
  }
  // The methods: compiled when they changed since the last compile; the compile binds them.
  DsvtDocumentInfo* info = DsvtDocumentOf(document);
  if (info && (info->state & kDocNeedsCompile) && dsvtHasAnyKel(document)) {
    int errors = 0;
    kelexec::kelDLLComp* writer = nullptr;
    const int rc = dsvtCompile(document, 0, &errors, 1, &writer);
    if (errors) return failEntry(document, f, kFDMSyntaxErrors);
    if (rc) return failEntry(document, f, rc);
  }
  FMcloseAllTables(document);
  f->run.runFlags |= kFDMModuleInit;
  const char* runClass = kind == 4 ? "Script" : kind == 5 ? "Library" : "FormData";
  UIClassInfo* cls = FindUIClassInfo(runClass);
  if (!cls || FMchangeClass(document, cls)) return failEntry(document, f, kFMInternal);
  if (int rc = FMcheckBindings(document)) return failEntry(document, f, rc);
  documentMode(document) &= ~kSuspendPaint;
  f->run.windowBits |= kFDMDataReady;
  FMframeMessage(document, kRulerName, 0, 0);
  if (kind != 4 && kind != 5) FMsetTitle(document, nullptr);
  f->run.modeFlags |= kFDMOpening;
  int rc = 0;
  if (kind == 1) {
    kelBasicEvent e;
    NewBasicEvent(&e);
    e.eventFlags = kEvfEngine;
    FMcallMethod(document, kEvInit, &e);
    rc = e.errorCode;
    kelEventDestruct(&e);
  } else {
    rc = KELopenAll(document);
  }
  f->run.modeFlags &= ~kFDMOpening;
  if (!rc && ((f->windowState & kFMWinDestroying) && document->window && !IsWindow(document->window)))
    rc = kFDMCancelled;
  if (!rc && (f->run.runWord & kFDMCancelledRun)) rc = kFDMCancelled;
  if (!rc && !(f->run.runFlags & kFDMTablesOpen)) rc = FDMopenForRun(document);
  if (rc) return failEntry(document, f, rc);
  FFregisterFormSummaries(document);
  f->run.modeFlags |= kFDMEventsOn;
  if (kind != 4 && kind != 5) {
    APInfo* app = AppGetInfo();
    if (app && app->hwndDesktop) UIOtimerSetDirect(app->hwndDesktop, document, idleTick, 1000, 1);
  }
  FMreleaseDC(document);
  FMcloseErrors(document);
  if (kind == 4) {
    if (!(f->run.runFlags & kFDMLoadedByScript)) {
      APInfo* app = AppGetInfo();
      if (app && app->hwndDesktop && (f->run.runFlags & kFDMWindowShown)) UpdateWindow(app->hwndDesktop);
      HWND window = document->window;
      FMrunScript(document);
      FDMexitDataMode(document, 1);
      if (window) KelDestroyDisplay(window, 0);
    }
    return 0;
  }
  f->run.windowBits = (f->run.windowBits & ~kFDMModeSwitch) | kFDMDataReady;
  if (document->window) {
    InvalidateRect(document->window, nullptr, TRUE);
    UpdateWindow(document->window);
  }
  FMgetDC(document);
  // Every link of the data model that has not arrived yet arrives on its record, depth first;
  // a one-to-one link arrives with the top of its tuple.
  auto arrive = [&](auto&& self, TableLink* l) -> void {
    for (; l; l = l->next) {
      if (tupleTop(l) == l && !(linkRun(l).runState & kRunArrived)) FDMarriveRecord(nullptr, l);
      self(self, l->firstOneToOne);
      self(self, l->firstOneToMany);
    }
  };
  arrive(arrive, f->dataModel);
  if (!f->activeObject) {
    f->run.windowBits |= kFDMMoveGuard;
    FDMfieldNavigate(document, kActFieldForward, nullptr);
    f->run.windowBits &= ~kFDMMoveGuard;
    if (!(f->run.windowBits & kFDMFormArrived)) {
      bool taken = false;
      for (int n = 1; !taken; ++n) {
        UIObject* page = FormPageNth(document, n);
        if (!page || FormPageByObject(document, page) != n) break;
        taken = KELmoveTo(document, page, 3) == 0;
      }
      if (!taken) KELmoveTo(document, document, 3);
    }
  }
  f->run.modeFlags &= ~kFDMEntering;
  f->run.runFlags &= ~kFDMSkipWait;
  FMreleaseDC(document);
  if (!(f->windowState & kHiddenWaiting) && document->window &&
      (GetFocus() == document->window || (f->run.runFlags & kFDMWindowShown))) {
    // The run-mode toolbar comes up through the form's own command, which its methods see;
    // not when a script of the form has suppressed the toolbar.
    const DsvtDocumentInfo* info = DsvtDocumentOf(document);
    if (!(info && kelexec::kelIsToolbarInhibited(info->environment)))
      SendMessageA(document->window, WM_COMMAND, kShowRunToolbar, 0);
    FMupdateModeWindow(document);
  }
  if ((f->windowState & kFMWinPopup) && (f->windowStyle & kFMWsModal) && !(f->runState & (kDesignOpened | kNoWait)) &&
      !(runFlagsBefore & (kFDMLoadedByScript | kFDMSkipWait)))
    FDMmodalDialogWait(document, 1);
  return 0;
}

int FDMexitDataMode(UIManager* document, int force) {
  FormMgr* f = FMrecord(document);
  if (!f) return 1;
  FMgetDC(document);
  if (formHasFocus(f))
    FMclearStatusReasons(document);
  // An edited record is posted first; when it cannot be, leaving is refused unless forced, and
  // a forced leave discards it.
  if (f->dataModel && FMfindEditedLink(f->dataModel) && FDMdoAction(document, document, kActDataUnlockRecord)) {
    if (!force) {
      FMreleaseDC(document);
      return 0;
    }
    FDMdoAction(document, document, kActDataCancelRecord);
  }
  KelExitModal(document);
  if (f->documentFlags & kFMDocDesign) {
    FMreleaseDC(document);
    return 1;
  }
  if (f->run.modeFlags & (kFDMClosing | kFDMDesignRequested)) force = 1;
  if (!(f->run.modeFlags & kFDMClosing)) {
    if (FDMcanDepartAll(document) && !force) {
      char text[256] = {};
      loadText(28296, text, sizeof text);
      if (MessageBoxA(document->window, text, nullptr, MB_YESNO) == IDYES) force = 1;
      if (!force) {
        FMreleaseDC(document);
        if (f->run.runWord & kFDMModalWait) FDMdisableOtherWindows(document, 0);
        return 0;
      }
    }
  }
  if (f->run.modeFlags & kFDMEventsOn) {
    UIObject* from = f->activeObject ? f->activeObject : static_cast<UIObject*>(document);
    KELdepart(from, nullptr, document, 4);
    KELcloseAll(document);
    f->run.modeFlags &= ~(kFDMEventsOn | kFDMOpening);
  }
  if (APInfo* app = AppGetInfo(); app && app->hwndDesktop) UIOtimerKill(app->hwndDesktop, document, 1);
  if (f->run.runFlags & kFDMTablesOpen) {
    FOnotice n{};
    n.code = 33;
    FMnotify(document, &n);
  }
  f->run.windowBits |= kFDMModeSwitch;
  FMreleaseDC(document);
  f->activeObject = nullptr;
  f->run.scrollBarObject = f->run.mouseWithinObject = f->run.mouseDownObject = f->run.rightDownObject = nullptr;
  FMcloseAllTables(document);
  f->run.runFlags &= ~(kFDMModuleInit | kFDMTablesOpen | kFDMRunning | kFDMChildrenOpen);
  f->run.windowBits &= ~(kFDMFormArrived | kFDMFormFocused);
  f->documentFlags |= kFMDocDesign;
  f->run.modeFlags &= ~kFDMClosing;
  FDMdisableOtherWindows(document, 1);
  HWND focus = GetFocus();
  if (document->window && focus && IsChild(document->window, focus)) SetFocus(document->window);
  return 1;
}

int FDMopenForRun(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  if (f->run.runWord & kFDMCancelledRun) return kFDMCancelled;
  f->run.windowBits &= ~(kFDMModeSwitch | kFDMDataReady);
  f->run.modeFlags |= kFDMBusyOpening;
  int rc = FMopenAllTables(document);
  f->run.modeFlags &= ~kFDMBusyOpening;
  f->run.windowBits |= kFDMDataReady;
  if (f->run.runWord & kFDMCancelledRun) rc = kFDMCancelled;
  if (!rc && !(f->run.runFlags & kFDMTablesOpen)) {
    FOnotice n{};
    n.code = 30;
    FMnotify(document, &n);
    f->run.runFlags |= kFDMTablesOpen;
  }
  f->run.windowBits &= ~kFDMUpdatePending;
  FDMdeferPaint(document);
  FDMcollectHotKeys(document);
  return rc;
}

void FDMmodalDialogWait(UIManager* document, int keepOnMessage) {
  FormMgr* f = FMrecord(document);
  if (!f || !document->window) return;
  HWND window = document->window;
  APInfo* app = AppGetInfo();
  HWND desktop = app ? app->hwndDesktop : nullptr;
  const bool nested = (f->run.runWord & kFDMModalWait) != 0;
  HWND client = nullptr;
  if (desktop) SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_MDICLIENT, reinterpret_cast<LPARAM>(&client));
  if (!nested) {
    FDMdisableOtherWindows(document, 0);
    f->run.runWord |= kFDMModalWait;
  }
  if (HWND frame = f->frame; frame && IsWindow(frame)) {
    EnableWindow(frame, TRUE);
    if (IsIconic(frame) || !IsWindowVisible(frame)) ShowWindow(frame, SW_SHOWNORMAL);
    BringWindowToTop(frame);
  }
  SetFocus(window);
  MSG m{};
  while (IsWindow(window) && GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (!keepOnMessage && m.message == kEndModalWait && m.hwnd == window) break;
    // The document is read again from the window at every step: the wait survives its end.
    UIManager* d = FDMdocumentOfWindow(window);
    FormMgr* now = FMrecord(d);
    if (!now || !(now->run.runWord & kFDMModalWait)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
      break;
    }
    // The frame's accelerators stay with the wait: the desktop's MDI system keys first.
    if (!(client && TranslateMDISysAccel(client, &m))) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  if (m.message == WM_QUIT) PostQuitMessage(int(m.wParam));
  UIManager* d = FDMdocumentOfWindow(window);
  if (!nested && d) FDMdisableOtherWindows(d, 1);
  if (FormMgr* now = FMrecord(d)) now->run.runWord &= ~kFDMModalWait;
}

namespace {
struct DisableVisit {
  DisabledWindows* record;
  HWND own;
};
void disableOne(DisabledWindows* r, HWND w) {
  if (!w || !IsWindow(w)) return;
  const bool wasEnabled = IsWindowEnabled(w) != 0;
  EnableWindow(w, FALSE);
  if (wasEnabled) r->windows.push_back(w);
}
LONG CALLBACK visitForm(HWND w, LONG_PTR user) {
  auto* v = reinterpret_cast<DisableVisit*>(user);
  if (w == v->own) return 1;
  UIManager* d = FDMdocumentOfWindow(w);
  const FormMgr* f = FMrecord(d);
  if (f && !(f->windowState & kFMWinTopLevel)) return 1;  // blocked with the desktop
  disableOne(v->record, w);
  return 1;
}
}  // namespace

void FDMdisableOtherWindows(UIManager* document, int enable) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  auto* r = static_cast<DisabledWindows*>(f->run.disabledWindows);
  if (enable) {
    if (!r) return;
    for (HWND w : r->windows)
      if (IsWindow(w)) EnableWindow(w, TRUE);
    delete r;
    f->run.disabledWindows = nullptr;
    return;
  }
  if (r) return;
  APInfo* app = AppGetInfo();
  r = new DisabledWindows{app ? app->hwndDesktop : nullptr, document->window, {}};
  f->run.disabledWindows = r;
  if (r->desktop) disableOne(r, r->desktop);
  DisableVisit visit{r, document->window};
  APenumForms(nullptr, visitForm, reinterpret_cast<LONG_PTR>(&visit));
}

int FMcheckClose(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  const bool inUse = UICinUse(document) != 0;
  if ((document->objectFlags & kUIODeferred) && !inUse) OutputDebugStringA("FMcheckClose: delete cleanup now.\r\n");
  if (!(f->run.modeFlags & (kFDMExitRequested | kFDMCloseRequested)) || (f->run.modeFlags & (kFDMBusy | kFDMCloseDeferred)) ||
      inUse)
    return 0;
  HWND window = document->window;
  if (f->run.modeFlags & kFDMExitRequested) {
    f->run.modeFlags &= ~kFDMExitRequested;
    if (window) PostMessageA(window, WM_COMMAND, kExitCommand, 0);
  } else {
    f->run.modeFlags &= ~kFDMCloseRequested;
    if (window && IsWindow(window)) PostMessageA(window, WM_COMMAND, kCloseCommand, 1);
  }
  return 1;
}

void FDMdeferPaint(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || !(f->run.runFlags & kFDMTablesOpen) || (f->run.windowBits & kFDMUpdatePending)) return;
  if (f->documentFlags & (kFMDocDesign | kFMDocReport)) return;
  f->run.windowBits |= kFDMUpdatePending;
  if (!(f->run.runFlags & kFDMUpdating) && !(f->run.modeFlags & kFDMUpdatePosted) && document->window &&
      PostMessageA(document->window, kFDMDeferredUpdate, 0, 0))
    f->run.modeFlags |= kFDMUpdatePosted;
}

void FDMdeferredUpdate(UIManager* document, int keepBracket) {
  FormMgr* f = FMrecord(document);
  if (!f || !(f->run.windowBits & kFDMUpdatePending) || !(f->run.modeFlags & kFDMEventsOn) ||
      (f->run.modeFlags & kFDMClosing) || (f->run.runFlags & kFDMUpdating))
    return;
  f->run.runFlags |= kFDMUpdating;
  const bool painting = (f->run.windowBits & kFDMPainting) != 0;
  if (!painting) FMgetDC(document);
  // The tables are read inside one refresh bracket. Each round recalculates the dirty summaries,
  // then tells the graphs and crosstabs that depend on the data, then every object (notice 34);
  // an object may ask for another round.
  FDMenterRefresh(f->dataModel);
  while ((f->run.windowBits & kFDMUpdatePending) && !(f->run.modeFlags & kFDMClosing)) {
    f->run.windowBits &= ~kFDMUpdatePending;
    FFrecalcSummaries(f->dataModel);
    FLnotifyDependents(document);
    FOnotice n{};
    n.code = 34;
    FMnotify(document, &n);
  }
  // Painting closes the bracket it was left open for.
  TableLink* root = f->dataModel;
  const bool open = root && (root->recordState & TLR_BRACKET);
  if (!keepBracket && open) FDMexitRefresh(root);
  if (keepBracket && !open) FDMenterRefresh(root);
  if (!painting) FMreleaseDC(document);
  f->run.runFlags &= ~kFDMUpdating;
  if ((f->run.windowBits & kFDMRepaintAll) && document->window) InvalidateRect(document->window, nullptr, FALSE);
}

namespace {
bool within(const RECT& r, POINT p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// Whether the mouse has left a form that has the focus while it was over one of its objects:
// outside the form window's client area, or, for a form inside the desktop, outside the desktop
// or outside the object it was over (edges count as inside). No mouse message tells of that.
bool mouseHasLeft(UIManager* document, FormMgr* f) {
  HWND window = document->window;
  if (!window || !f->run.mouseWithinObject) return false;
  HWND focus = GetFocus();
  if (!focus || (focus != window && !IsChild(window, focus))) return false;
  POINT screen{};
  if (!GetCursorPos(&screen)) return false;
  POINT p = screen;
  ScreenToClient(window, &p);
  RECT client{};
  GetClientRect(window, &client);
  if (!within(client, p)) return true;
  if (f->windowState & kFMWinTopLevel) return false;
  const APInfo* app = AppGetInfo();
  RECT desktop{};
  if (app && app->hwndDesktop && GetWindowRect(app->hwndDesktop, &desktop) && !within(desktop, screen)) return true;
  UIObject* o = f->run.mouseWithinObject;
  if (o->objectFlags & kUIOManager) return false;
  LongPoint at{p.x, p.y};
  UIop<UIMpointsOp>(document, kSlotPix2Pos)(document, &at, &at, 1);
  LongRect bounds{};
  GlobalObjectBounds(o, &bounds);
  return at.x < bounds.left || at.x > bounds.right || at.y < bounds.top || at.y > bounds.bottom;
}
}  // namespace

void FDMidleTick(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || !(f->run.modeFlags & kFDMEventsOn)) return;
  FDMserveRecordStatus(document);
  if (mouseHasLeft(document, f)) FDMmouseLeave(document);
  if (f->run.runFlags & kFDMTimerNotify) {
    FOnotice n{};
    n.code = 35;
    FMnotify(document, &n);
  }
}
