// The events of a running document: how an event travels (the form sees it first, then passes
// it once to its target), the raisers of action, menu and key events, the run-mode command
// table, and the form's own default handling of each event.
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "deskproto/commands.h"
#include "deskproto/messages.h"
#include "coresvc/apputil.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "designcalls.h"
#include "internal.h"
#include "designcalls.h"
#include "designwindowcalls.h"
#include "kelrun/ui/events.h"
#include "kelrun/ui/trace.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runmode.h"
#include "layoutrt/status.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"

namespace layoutrt {
namespace {
constexpr UINT kMenuEventMessage = WM_MENUEVENT, kMenuCommandMessage = WM_DESKMENUCOMMAND, kDesktopMenuCommand = WM_MENUEVENTEX;

struct CommandRow {
  std::uint32_t command;
  int action;
};
const CommandRow kRunCommands[] = {
#define LRT_RUN_COMMAND(command, action) {command, action},
#include "tables/runcommands.inc"
#undef LRT_RUN_COMMAND
};
static_assert(sizeof kRunCommands / sizeof kRunCommands[0] == 44);

// The targets of the events that the form is handling on their behalf: the dispatcher records
// the form as each handler's owner, so the real target is kept here while the form's method runs.
struct PendingTarget {
  const kelBasicEvent* event;
  std::uint32_t target;
};
std::vector<PendingTarget>& pendingTargets() {
  static std::vector<PendingTarget> v;
  return v;
}

// The tracer's line for a built-in event method about to run on an object of the form; nothing
// while no tracer is registered.
void traceBuiltIn(UIManager* form, UIObject* self, std::uint32_t method, kelBasicEvent* event) {
  const kelTracerHooks* t = kelGetTracerHooks();
  if (t && t->builtIn) t->builtIn(UIOhandle(form), UIOhandle(self), method, event);
}

// The target's own method for an event that the form passes on.
void callOnTarget(UIObject* target, kelBasicEvent* event) {
  const auto method = std::uint32_t(event->methodId);
  // The target handles it from here: the trace's self is the target, not the form.
  event->handler = UIOhandle(target);
  traceBuiltIn(UIOmanager(target), target, method, event);
  dsvtCallMethod(target, method, event);
}

// The form's own method for the event, with the target kept.
void callOnForm(UIManager* form, std::uint32_t method, kelBasicEvent* event, UIObject* target) {
  pendingTargets().push_back({event, UIOhandle(target)});
  int fromScript = 0;
  const DsvtHandler* h = dsvtFindMethod(form, method, event, &fromScript);
  if (h && fromScript) {
    const DsvtDocumentInfo* d = DsvtDocumentOf(form);
    if (d && (d->runFlags & 0x5)) {
      h = dsvtFindBaseMethod(form, method, event);
      fromScript = 0;
    }
  }
  if (h) {
    event->target = UIOhandle(target);
    traceBuiltIn(form, form, method, event);
    UIop<UIOcallHandlerOp>(form, kSlotCallHandler)(form, h, event, fromScript);
  }
  pendingTargets().pop_back();
}

std::int32_t errorOf(const kelBasicEvent* e) {
  const std::int32_t code = e->errorCode;
  return code;
}
std::uint32_t flagsOf(const kelBasicEvent* e) {
  const std::uint32_t flags = e->eventFlags;
  return flags;
}

// The stack check of the action, menu, key, error and status events: 1 when the stack is low
// (the event then carries 34820, reported).
bool stackLow(UIManager* document, kelBasicEvent* e) {
  if (CheckStack() == 0) return false;
  e->errorCode = kFDMStackOverflow;
  FMerror(document, nullptr, kFDMStackOverflow, 1);
  return true;
}

// Passes the event once to its target: 1 when it went to another object (whose handling may
// bring it back to the form with the passed flag set), 0 when the form handles it itself.
bool passOnce(UIManager* form, kelBasicEvent* e) {
  if (flagsOf(e) & kEvfPassed) return false;
  e->eventFlags = flagsOf(e) | kEvfPassed;
  UIObject* target = UIOfromHandle(realTarget(e));
  if (!target || target == form) return false;
  callOnTarget(target, e);
  return true;
}

// The status event: the text in its area (its reason) unless the status line is held.
void showStatusEvent(UIManager* document, kelBasicEvent* e) {
  FormMgr* f = FMrecord(document);
  if (!f || (f->run.deferFlags & kFDMStatusHeld)) return;
  auto* s = reinterpret_cast<kelStatusEvent*>(e);
  const auto* value = reinterpret_cast<const ValueProp*>(s->value);
  const char* text = nullptr;
  char converted[256];
  if (value->type == kVTText) {
    text = VPtext(value);
  } else {
    // A value of another kind is shown as its text; one that has none is not shown.
    if (PRgetValueAsText(const_cast<ValueProp*>(value), converted, sizeof converted)) return;
    text = converted;
  }
  const std::int32_t area = e->reason;
  FMsetStatusText(document, text ? text : "", area, 0);
}

int menuDefault(UIManager* document, kelMenuEvent* e);

void errorDefault(UIManager* document, kelBasicEvent* e) {
  APInfo* app = AppGetInfo();
  if (stackLow(document, e)) return;
  const std::int32_t code = e->errorCode, reason = e->reason;
  if (!FDMerrorIsSilent(code, reason)) FMdisplayError(document, e);
  if (app) ClearErrorStack(app);
}

void openDefault(UIManager* document, kelBasicEvent* e) {
  passOnce(document, e);
  FormMgr* f = FMrecord(document);
  if (!f || errorOf(e)) return;
  if (!(f->run.runFlags & kFDMTablesOpen)) {
    if (int rc = FDMopenForRun(document)) {
      e->errorCode = rc;
      return;
    }
  }
  FOchildrenEvent(document, e);
  if (!errorOf(e) && !(f->run.runFlags & kFDMChildrenOpen)) {
    f->run.runFlags |= kFDMChildrenOpen;
    FOnotice n{};
    n.code = 43;
    FMnotify(document, &n);
  }
}

void initDefault(UIManager* document, kelBasicEvent* e) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  if (f->stringListFile && *f->stringListFile) {
    if (int rc = FMLoadStringList(document)) {
      e->errorCode = rc;
      return;
    }
    if (int rc = FMsendStringListChange(document, 0)) {
      e->errorCode = rc;
      return;
    }
  }
  if (int rc = KELopenAll(document)) e->errorCode = rc;
}
}  // namespace

std::uint32_t realTarget(const kelBasicEvent* e) {
  for (auto i = pendingTargets().rbegin(); i != pendingTargets().rend(); ++i)
    if (i->event == e) return i->target;
  const std::uint32_t t = e->target;
  return t;
}

// The form's default handling of every event it sees (the Form and FormData lists).
void formEventDefault(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  UIManager* document = UIOmanager(o);
  FormMgr* f = FMrecord(document);
  if (!e || !f) return;
  const std::uint32_t method = std::uint32_t(e->methodId);
  // Outside run mode only the error event has a default: the document shows its stack.
  if (!(f->runState & kFMRunMode) && method != kEvError) return;
  switch (method) {
    case kEvAction:
      if (errorOf(e) || (!(flagsOf(e) & kEvfPassed) && stackLow(document, e))) return;
      if (passOnce(document, e)) return;
      FDMformAction(document, reinterpret_cast<kelActionEvent*>(e));
      return;
    case kEvMenuAction:
      if (errorOf(e) || (!(flagsOf(e) & kEvfPassed) && stackLow(document, e))) return;
      if (passOnce(document, e)) return;
      menuDefault(document, reinterpret_cast<kelMenuEvent*>(e));
      return;
    case kEvKeyPhysical:
      if (errorOf(e) || (!(flagsOf(e) & kEvfPassed) && stackLow(document, e))) return;
      if (passOnce(document, e)) return;
      KELdispatchKeyPhysical(UIOfromHandle(realTarget(e)), reinterpret_cast<kelKeyEvent*>(e));
      return;
    case kEvKeyChar:
      if (errorOf(e) || (!(flagsOf(e) & kEvfPassed) && stackLow(document, e))) return;
      if (passOnce(document, e)) return;
      FDMformKeyChar(document, reinterpret_cast<kelKeyEvent*>(e));
      return;
    case kEvError:
      if (!(f->runState & kFMRunMode)) {
        FMdisplayError(document, e);
        return;
      }
      if (!(flagsOf(e) & kEvfPassed) && passOnce(document, e)) return;
      errorDefault(document, e);
      return;
    case kEvStatus:
      if (errorOf(e) || (!(flagsOf(e) & kEvfPassed) && stackLow(document, e))) return;
      if (passOnce(document, e)) return;
      showStatusEvent(document, e);
      return;
    case kEvInit: initDefault(document, e); return;
    case kEvOpen: openDefault(document, e); return;
    case kEvClose:
      passOnce(document, e);
      if (!errorOf(e)) FOchildrenEvent(document, e);
      return;
    case kEvMouseEnter:
      FDMpassToTarget(e);
      if (f->run.arrowCursor) SetCursor(f->run.arrowCursor);
      return;
    case 11:  // mouseDown
      if (flagsOf(e) & kEvfPassed) return;  // routed already: passed back up by its object
      f->run.mouseDownObject = UIOfromHandle(realTarget(e));
      FDMmouseRoute(document, e);
      return;
    case 14:  // mouseRightDown
      if (flagsOf(e) & kEvfPassed) return;
      f->run.rightDownObject = UIOfromHandle(realTarget(e));
      FDMmouseRoute(document, e);
      return;
    case 10:  // mouseMove
    case 13:  // mouseDouble
    case 15:  // mouseRightUp
    case 16:  // mouseRightDouble
      if (!(flagsOf(e) & kEvfPassed)) FDMmouseRoute(document, e);
      return;
    case 12: {  // mouseUp: a release on the object pressed, under the pointer, is a click
      if (flagsOf(e) & kEvfPassed) return;
      FDMmouseRoute(document, e);
      UIObject* object = UIOfromHandle(realTarget(e));
      if (object && !errorOf(e) && (flagsOf(e) & kEvfPassed) && KELmouseClicked(object) && KELmouseWithin(object)) {
        kelMouseEvent click;
        std::memcpy(&click, e, sizeof click);
        FDMretargetMouseEvent(object, &click);
        click.errorCode = 0;
        click.eventFlags &= ~kEvfPassed;
        FMcallMethod(object, kEvMouseClick, &click);
      }
      return;
    }
    case kEvMouseClick:
      FDMpassToTarget(e);
      f->run.mouseDownObject = nullptr;
      return;
    case kEvProc: return;
    case kEvStringListChange:
      FDMpassToTarget(e);
      if (!errorOf(e)) {
        FMapplyStringListText(document);
        FO_ddt_stringListChange(document, e);
      }
      return;
    default:
      // The focus, timer and value events pass to their target.
      FDMpassToTarget(e);
      return;
  }
}

namespace {
// The form's menu handler.
int menuDefault(UIManager* document, kelMenuEvent* e) {
  FormMgr* f = FMrecord(document);
  const std::uint32_t command = std::uint32_t(e->menuId) & 0xFFFF;
  const std::int32_t parameter = e->menuData;
  HWND window = document->window;
  switch (command) {
    case 7102:
      // Not built: in-place OLE objects (none is ever active here).
      if (int rc = FDMcanDepartAll(document)) e->errorCode = rc;
      return errorOf(e);
    case 7400:
    case 7522:
    case DESKCMD_FILE_SAVE:
    case DESKCMD_FILE_SAVE_AS:
      if (window) PostMessageA(window, WM_COMMAND, command, parameter);
      return 0;
    case DESKCMD_FILE_WORKING_DIR:
    case DESKCMD_FILE_PRIVATE_DIR:
    case DESKCMD_WINDOW_CLOSE_ALL:
      if (APInfo* app = AppGetInfo(); app && app->hwndDesktop)
        PostMessageA(app->hwndDesktop, kMenuEventMessage, command, 0);
      return 0;
    default: break;
  }
  if (command >= 10240 && command <= 10539) {
    if (f->menuObject) e->errorCode = FMdesignCallsOf().applyMenuProperty(document, f->activeObject, command);
    return errorOf(e);
  }
  if (FDMcommandAction(document, e)) return errorOf(e);
  const std::int32_t reason = e->reason;
  auto formCommand = [&](UINT message) {
    auto wnd = reinterpret_cast<UIMwndProcOp>(FindUIClassInfo("Form")->ops[kSlotWndProc]);
    if (window) wnd(document, window, message, command, parameter);
  };
  if (reason == 0) {
    if (command == 7462 || command == 7464) formCommand(WM_COMMAND);
    else
      FMdesignWindowCallsOf().formCommand(document, command, parameter);
    return errorOf(e);
  }
  if (reason == 2) {
    if ((command & 0xFFF0) == SC_CLOSE) {
      if (!(f->run.modeFlags & kFDMBusy) || (f->run.modeFlags & kFDMClosing)) KelDestroyDisplay(window, 0);
    } else {
      formCommand(WM_SYSCOMMAND);
    }
    return errorOf(e);
  }
  // A desktop menu event: the desktop carries it out, or hands it back (-2) to the form.
  APInfo* app = AppGetInfo();
  HWND desktop = app ? app->hwndDesktop : nullptr;
  const bool bracket = f->errorDepth > 0;
  if (bracket) FMcloseErrors(document);
  // The record is handed over: the desktop frees it.
  auto* record = desktop ? static_cast<DeskCommandTarget*>(fastmalloc(sizeof(DeskCommandTarget))) : nullptr;
  if (record) *record = DeskCommandTarget{parameter, f->frame};
  const LRESULT answer =
      record ? SendMessageA(desktop, kDesktopMenuCommand, command, reinterpret_cast<LPARAM>(record)) : -2;
  if (answer == -2) formCommand(kMenuCommandMessage);
  if (bracket) FMopenErrors(document);
  return errorOf(e);
}

// Raises an action on an object of a running document.
int raiseAction(UIManager* document, UIObject* object, int code, int reason, std::uint32_t value, std::uint32_t flags) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  if (!object) object = f->activeObject ? f->activeObject : static_cast<UIObject*>(document);
  kelActionEvent e;
  NewActionEvent(&e);
  e.actionId = code;
  e.reason = reason;
  e.actionData = value;
  e.eventFlags = kEvfEngine | flags;
  f->run.windowBits &= ~kFDMReportInEvent;
  FMgetDC(document);
  FMcallMethod(object, kEvAction, &e);
  FMreleaseDC(document);
  const int rc = e.errorCode;
  kelEventDestruct(&e);
  return rc;
}
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

void FDMpassToTarget(kelBasicEvent* e) {
  if (!e) return;
  const std::int32_t code = e->errorCode;
  if (code && !(e->methodId == std::int32_t(kEvError) && (code == 8705 || code == 8706))) return;
  if (flagsOf(e) & kEvfPassed) return;
  e->eventFlags = flagsOf(e) | kEvfPassed;
  UIObject* target = UIOfromHandle(realTarget(e));
  if (!target || (target->objectFlags & kUIOManager)) return;
  callOnTarget(target, e);
}

int FDMerrorIsSilent(int code, int) {
  return code == 8705 || code == 8706 || code == kFDMCannotMove || (code >= 33902 && code <= 33927) ? 1 : 0;
}

int FDMcommandToAction(std::uint32_t command) {
  for (const CommandRow& r : kRunCommands)
    if (r.command == command) return r.action;
  return 0;
}

int FDMdoAction(UIManager* document, UIObject* object, int code) { return raiseAction(document, object, code, 0, 0, 0); }
int FDMdoActionEx(UIManager* document, UIObject* object, int code, int reason, std::uint32_t value) {
  return raiseAction(document, object, code, reason, value, 0);
}
int FDMdoActionFlags(UIManager* document, UIObject* object, int code, std::uint32_t flags) {
  return raiseAction(document, object, code, 0, 0, flags);
}

int FDMcommandAction(UIManager* document, kelMenuEvent* e) {
  if (!e) return 0;
  const int action = FDMcommandToAction(std::uint32_t(e->menuId) & 0xFFFF);
  if (!action) return 0;
  UIObject* target = UIOfromHandle(realTarget(e));
  e->errorCode = FDMdoActionFlags(document, target, action, kEvfFromMenu);
  return 1;
}

int FDMmenuEvent(UIManager* document, UINT source, std::uint32_t command, LPARAM parameter) {
  FormMgr* f = FMrecord(document);
  if (!f || !(f->run.modeFlags & kFDMEventsOn)) return 0;
  FMopenErrors(document);
  // A pop-up menu that a script of the form is showing takes its commands first.
  const DsvtDocumentInfo* info = DsvtDocumentOf(document);
  if (info && kelexec::kelCallMenu(info->environment, WPARAM(command), parameter)) {
    FMcloseErrors(document);
    return 0;
  }
  kelMenuEvent e;
  NewMenuEvent(&e);
  e.eventFlags = kEvfEngine;
  e.menuId = std::int32_t(command & 0xFFFF);
  e.menuData = std::int32_t(parameter);
  const bool system = command >= 0xF000 && command <= 0xF150;
  e.reason = system ? 2 : source == WM_COMMAND ? 0 : source == kMenuEventMessage ? 1 : 2;
  UIObject* target = f->activeObject ? f->activeObject : static_cast<UIObject*>(document);
  FMcallMethod(target, kEvMenuAction, reinterpret_cast<kelBasicEvent*>(&e));
  const int rc = e.errorCode;
  kelEventDestruct(&e);
  FMcloseErrors(document);
  // Edit Data and Field View show on the run toolbar's buttons.
  constexpr std::uint32_t kEditData = 7409, kFieldView = 7704;
  if ((command & 0xFFFF) == kEditData || (command & 0xFFFF) == kFieldView)
    FMdesignCallsOf().runToolbar(document);
  return rc;
}

int FDMkeyEvent(UIManager* document, int virtualKey, int character, std::uint32_t modifiers, LPARAM parameter) {
  FormMgr* f = FMrecord(document);
  if (!f || !(f->run.modeFlags & kFDMEventsOn)) return 0;
  FMopenErrors(document);
  FMgetDC(document);
  kelKeyEvent e;
  NewKeyEvent(&e);
  e.reason = 1;
  e.eventFlags = kEvfEngine;
  e.virtualKey = virtualKey;
  e.charCode = character;
  e.keyState = modifiers;
  e.messageParam = std::uint32_t(parameter);
  UIObject* target = f->activeObject ? f->activeObject : static_cast<UIObject*>(document);
  FMcallMethod(target, kEvKeyPhysical, reinterpret_cast<kelBasicEvent*>(&e));
  const int rc = e.errorCode;
  kelEventDestruct(&e);
  FMreleaseDC(document);
  FMcloseErrors(document);
  return rc;
}

void FMcallMethod(UIObject* object, std::uint32_t method, kelBasicEvent* event) {
  if (!object || !event) return;
  UIManager* form = UIOmanager(object);
  FormMgr* f = FMrecord(form);
  if (!f || !(f->run.runFlags & kFDMModuleInit)) {
    event->errorCode = kFDMNotRunning;
    return;
  }
  event->eventFlags = flagsOf(event) & ~kEvfPassed;
  callOnForm(form, method, event, object);
  event->target = UIOhandle(object);
}

int FMcallMethodDirect(UIManager* document, std::uint32_t method, kelBasicEvent* event) {
  if (!document || !event) return 0;
  event->target = UIOhandle(document);
  dsvtCallMethod(document, method, event);
  return event->errorCode;
}

void FMcallMethodUI(UIObject* object, std::uint32_t method, kelBasicEvent* event) {
  if (!object || !event) return;
  UIManager* form = UIOmanager(object);
  FormMgr* f = FMrecord(form);
  if (!f || (f->documentFlags & kFMDocDesign)) {
    event->errorCode = kFDMNotRunning;
    return;
  }
  if (CheckStack()) {
    event->errorCode = kFDMStackOverflow;
    FMerror(form, nullptr, kFDMStackOverflow, 1);
    return;
  }
  FMgetDC(form);
  event->eventFlags = (flagsOf(event) | kEvfFromScript) & ~kEvfPassed;
  FMcallMethod(object, method, event);
  FMreleaseDC(form);
}

int FMrunScript(UIManager* document) {
  if (!document) return kFMInternal;
  kelBasicEvent e;
  NewBasicEvent(&e);
  e.target = UIOhandle(document);
  dsvtCallMethod(document, kEvRun, &e);
  const int rc = e.errorCode;
  kelEventDestruct(&e);
  return rc;
}
