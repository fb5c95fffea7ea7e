// The document's texts on the desktop's status line: the areas of its mode, texts shown directly
// or through the status event of run mode, errors reported once per object state, and the
// clearing of the error stack before a new user action.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/forms.h"
#include "internal.h"
#include "kelrun/ui/events.h"
#include "layoutrt/data.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "layoutrt/status.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"
#include "deskproto/messages.h"
#include "designcalls.h"

namespace lrstatus {
constexpr UINT kSetStatus = WM_SETSTATUS, kStatusFormat = WM_STATUSFORMAT;
constexpr std::uint32_t kStatusMethod = 29;
constexpr std::uint32_t kLeaveStatusAlone = 0x5800;
constexpr std::uint32_t kNoModeIndicators = 0x1000;  // manager flag: the mode areas stay empty
constexpr std::uint32_t kLayoutAreas = 0x200;     // display flag: design shows three areas
constexpr std::uint32_t kNoTextFlag = 0x1;        // value flag: the status event carries no text

// The objects whose status event is running: a text they show goes straight to the status line.
std::vector<const UIObject*>& inStatusEvent() {
  static std::vector<const UIObject*> objects;
  return objects;
}
bool insideStatusEvent(const UIObject* o) {
  const auto& v = inStatusEvent();
  return std::find(v.begin(), v.end(), o) != v.end();
}

HWND desktopOf(UIManager* d) {
  const auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(d));
  if (doc->owner) return doc->owner;
  if (APInfo* app = AppGetInfo()) return app->hwndDesktop;
  return nullptr;
}
}  // namespace lrstatus

using namespace layoutrt;

void FMsetStatusText(UIManager* document, const char* text, int area, std::uint32_t) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  if (document->managerFlags & (kUIMgrNoWindow | kFMMgrMemoWindow)) return;
  APInfo* app = AppGetInfo();
  // The area already shows this text (or, for none, is empty).
  if (app && APhasStatusMsg(app, area, text && *text ? text : nullptr)) return;
  HWND desktop = lrstatus::desktopOf(document);
  if (desktop) SendMessageA(desktop, lrstatus::kSetStatus, WPARAM((area << 8) | 1), LPARAM(text ? text : ""));
}

void FMshowStatus(UIManager* document, const char* text) {
  if (!FMrecord(document) || !lrstatus::desktopOf(document) || (document->managerFlags & lrstatus::kLeaveStatusAlone))
    return;
  FMsetStatusText(document, text, 0, 0);
}

void FMshowStatusId(UIManager* document, int id) {
  char text[128];
  loadText(unsigned(id), text, sizeof text);
  FMshowStatus(document, text);
}

void FMcallStatusReason(UIManager* document, UIObject* object, const char* text, int reason) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  APInfo* app = AppGetInfo();
  if (app && APhasStatusMsg(app, reason, text && *text ? text : nullptr)) return;
  UIObject* o = object ? object : f->activeObject ? f->activeObject : static_cast<UIObject*>(document);
  // Until the compiled module is initialised no event can be raised: the text goes to the line.
  if (!(f->runState & kFMRunMode) || !(f->run.runFlags & kFDMModuleInit) || lrstatus::insideStatusEvent(o)) {
    FMsetStatusText(document, text, reason, 0);
    return;
  }
  if (reason == 0 && (f->run.deferFlags & kFDMStatusHeld)) return;
  lrstatus::inStatusEvent().push_back(o);
  kelStatusEvent event;
  NewStatusEvent(&event);
  event.target = UIOhandle(o);
  event.reason = reason;
  auto* value = reinterpret_cast<ValueProp*>(event.value);
  PRbufferToValueProp(kVTText, value, text ? text : "");
  if (!text || !*text) value->flags |= lrstatus::kNoTextFlag;
  // The form sees the event first and passes it to the object; the built-in default of the
  // running form shows the text on the status line.
  FMrunCalls().callMethod(o, lrstatus::kStatusMethod, &event);
  FreeValueProp(value);
  kelEventDestruct(&event);
  auto& v = lrstatus::inStatusEvent();
  v.erase(std::find(v.begin(), v.end(), o));
  if (reason == 0) f->errorState &= ~kFMErrButtonHelp;
}

void FMcallStatus(UIManager* document, UIObject* object, const char* text) {
  FMcallStatusReason(document, object, text, 0);
}

void FMcallStatusID(UIManager* document, UIObject* object, int id) {
  char text[256];
  loadText(unsigned(id), text, sizeof text);
  FMcallStatusReason(document, object, text, 0);
}

void FMformatStatusLine(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || (document->managerFlags & kFMMgrMemoWindow)) return;
  HWND desktop = lrstatus::desktopOf(document);
  if (!desktop) return;
  std::int32_t widths[3] = {1, 0, 0};
  int areas = 1;
  const bool design = !(f->runState & kFMRunMode);
  if (f->documentFlags & kFMDocReport) {
    // A report has the main area only.
  } else if (design) {
    if (f->displayFlags & lrstatus::kLayoutAreas) {
      widths[0] = 12, widths[1] = 7, widths[2] = 1;
      areas = 3;
    }
  } else {
    char edit[64], locked[64];
    widths[0] = loadText(28162, edit, sizeof edit) + 1;
    widths[1] = loadText(28164, locked, sizeof locked) + 1;
    widths[2] = 1;
    areas = 3;
  }
  SendMessageA(desktop, lrstatus::kStatusFormat, WPARAM(areas), LPARAM(widths));
}

// The mode indicators: nothing in design mode; in run mode area 1 "Edit " or "View", area 2
// "Locked " while the active record is locked, area 3 the view (memo, persistent field, field).
void FMupdateModeWindow(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || !(f->runState & kFMRunMode) || (document->managerFlags & lrstatus::kNoModeIndicators)) return;
  char text[64];
  auto show = [&](int area, int id) {
    text[0] = 0;
    if (id) loadText(unsigned(id), text, sizeof text);
    FMcallStatusReason(document, nullptr, text, area);
  };
  show(1, (f->runState & kFMRunEditing) ? 28162 : 28410);
  show(2, FDMrecordLocked(document) ? 28164 : 0);
  show(3, (f->runState & kFMRunMemoView)      ? 28316
          : (f->runState & kFMRunPersistView) ? 28317
          : (f->runState & kFMRunFieldView)   ? 28163
                                              : 0);
}

void FDMsetFieldView(UIManager* document, bool on) {
  FormMgr* f = FMrecord(document);
  if (!f || (!on && (f->runState & kFMRunPersistView))) return;
  if (bool(f->runState & kFMRunFieldView) == on) return;
  f->runState ^= kFMRunFieldView;
  FMupdateModeWindow(document);
  FMdesignCallsOf().runToolbar(document);
}

void FMclearStatusReasons(UIManager* document) {
  FMcallStatusReason(document, nullptr, "", 0);
  FMcallStatusReason(document, nullptr, "", 1);
}

int FMreportObjectErrorOnce(UIManager* document, UIObject* object, FMobjectState* state, int code, int errorFlag) {
  if (!state) return 0;
  state->code = code;
  if (!code || state->reported) return 0;
  FMerror(document, object, code, errorFlag);
  state->reported = 1;
  return 1;
}

void FDMclearErrors(UIManager* document) {
  FormMgr* f = FMrecord(document);
  APInfo* app = AppGetInfo();
  if (!f || !app) return;
  const bool held = (f->run.deferFlags & kFDMStatusHeld) != 0;
  f->run.deferFlags &= ~kFDMStatusHeld;
  ClearErrorStack(app);
  f->errorState &= ~kFMErrHolding;
  // The warning that held the main area is gone: the record status comes back soon.
  if (held) FDMupdateRecordStatusSoon(document, nullptr);
}
