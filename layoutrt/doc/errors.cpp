// A document's error bracket: errors are logged on the desktop's error stack inside a bracket and
// shown when the outermost bracket closes.
#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "internal.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runcodes.h"
#include "layoutrt/status.h"
#include "runcalls.h"
#include "objsvc/methods.h"

namespace lrerrors {
constexpr int kCancelled = 33091;  // "User selected Cancel.": never an error to show
constexpr std::uint32_t kErrorMethod = 28;
constexpr UINT kModeSwitchCommand = 7400;
// OK and Cancel: a running form offers no Design button (the design answer, 102, comes only
// from a dialog given a design label of its own).
constexpr DWORD kShowOptions = ERRDLG_FORCE | ERRDLG_OK | ERRDLG_CANCEL;
constexpr std::uint32_t kSuspendPaint = 0x2000, kDeferPaint = 0x8000;

// In run mode the first entry of the stack goes to the active object's error method (the
// document's when none is active) as an error event; the stack is not shown by itself.
void deliverErrorEvent(UIManager* document, FormMgr* f, APInfo* app) {
  DWORD code = 0;
  LONG isError = 0;
  GetErrorStack(app, 0, &code, &isError, nullptr, nullptr);
  UIObject* target = f->activeObject ? f->activeObject : static_cast<UIObject*>(document);
  kelErrorEvent event;
  NewErrorEvent(&event);
  event.target = UIOhandle(target);
  event.reason = isError ? 1 : 2;
  event.errorCode = std::int32_t(code);
  FMdeliverEvent(target, kErrorMethod, &event);
  kelEventDestruct(&event);
}
}  // namespace lrerrors

void FMdeliverEvent(UIObject* target, std::uint32_t method, kelBasicEvent* event) {
  FormMgr* f = target ? FMrecord(UIOmanager(target)) : nullptr;
  if (!f || !event) return;
  // The form sees the event first once its module runs; before that the target's own method.
  if (f->run.runFlags & kFDMModuleInit)
    FMrunCalls().callMethod(target, method, event);
  else
    dsvtCallMethod(target, method, event);
}

void FMopenErrors(UIManager* document) {
  FormMgr* f = FMrecord(document);
  APInfo* app = AppGetInfo();
  if (!f || !app) return;
  OpenErrorStack(app);
  ++f->errorDepth;
}

int FMcloseErrors(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || f->errorDepth <= 0) return -1;
  APInfo* app = AppGetInfo();
  int rc = 0;
  if (!app) {
    rc = 0;
  } else if (f->runState & kFMRunMode) {
    // The event goes out at the outermost close, as the dialog does in design mode.
    rc = int(CloseErrorStackNoShow(app, nullptr));
    if (rc == 0 && app->errorStack.count > 0) {
      lrerrors::deliverErrorEvent(document, f, app);
      ClearErrorStack(app);
    }
  } else {
    rc = int(CloseErrorStack(app));
  }
  if (--f->errorDepth < 0) f->errorDepth = 0;
  return rc;
}

void FMlogError(UIManager* document, int code, int errorFlag) {
  FormMgr* f = FMrecord(document);
  APInfo* app = AppGetInfo();
  if (!f || !app || code == lrerrors::kCancelled || code == 0) return;
  LogErrorStack(app, DWORD(code), errorFlag ? 1 : 0);
  f->errorState |= kFMErrHolding;
}

int FMerror(UIManager* document, UIObject*, int code, int errorFlag) {
  if (!FMrecord(document) || code == lrerrors::kCancelled) return 0;
  FMopenErrors(document);
  FMlogError(document, code, errorFlag);
  return FMcloseErrors(document);
}

int FMsubstituteError(int code, int specific) {
  return code == kFMInternal || (code >= 33902 && code <= 33926) ? specific : code;
}

void FMdisplayError(UIManager* document, void* errorEvent) {
  FormMgr* f = FMrecord(document);
  APInfo* app = AppGetInfo();
  if (!f || !app) return;
  document->objectFlags &= ~lrerrors::kSuspendPaint;
  document->deferral &= ~lrerrors::kDeferPaint;
  if (document->window) UpdateWindow(document->window);
  if (app->hwndDesktop) UpdateWindow(app->hwndDesktop);
  if (f->errorState & (kFMErrShowing | kFMErrCancelPending)) {
    ClearErrorStack(app);
    return;
  }
  f->errorState |= kFMErrShowing;
  const auto* event = static_cast<const kelBasicEvent*>(errorEvent);
  if (event && app->errorStack.count > 0) {
    // The newest entry takes its error flag from the event (a script may have changed it).
    DWORD code = 0;
    LPSTR text = nullptr;
    LONG native = 0;
    GetErrorStack(app, 0, &code, nullptr, &text, &native);
    const std::int32_t reason = event->reason;
    SetErrorStack(app, 0, code, reason == 1 ? 1 : 0, text, native);
  }
  const LONG answer = ShowErrorStack(app, lrerrors::kShowOptions);
  f->errorState &= ~kFMErrShowing;
  if (answer == ERRDLG_DESIGN_ANSWER) {
    FMcancelRunMode(document);
    f->errorState |= kFMErrStoppedByError;
  }
}

void FMcancelRunMode(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || !(f->runState & kFMRunMode) || (f->errorState & kFMErrCancelPending)) return;
  f->errorState |= kFMErrCancelPending;
  // While the cancel is pending, events run the classes' built-in handlers only.
  if (DsvtDocumentInfo* info = DsvtDocumentOf(document)) info->runFlags |= 0x1;
  HWND window = document->window;
  if (window) PostMessageA(window, WM_COMMAND, lrerrors::kModeSwitchCommand, 1);
}

int FMeventFailed(void*, void* event) {
  const auto* e = static_cast<const kelBasicEvent*>(event);
  if (!e) return 0;
  const std::int32_t code = e->errorCode;
  return code != 0 ? 1 : 0;
}
