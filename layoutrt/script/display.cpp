// Display values over documents of the forms engine: the services the run time's Form, Report,
// Script and Library values call, the open operation from an open request, and the methods
// create, load, open, openAsDialog, run, design, save, deliver, close, writeText, attach,
// isDesign and isDelivered.
#include <cstdio>
#include <cstring>
#include <functional>
#include <strings.h>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/forms.h"
#include "displayint.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/events.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportrun.h"
#include "layoutrt/reportscript.h"
#include "layoutrt/status.h"
#include "designwindowcalls.h"

namespace layoutrt::display {

// Turns a handle into a document and answers null for 0, for an object that is not a manager and
// for a manager without a form record. The code below keeps handles across yields and asks here
// again instead of trusting a pointer.
UIManager* documentOf(std::uint32_t handle) {
  UIObject* o = handle ? UIOfromHandle(handle) : nullptr;
  return o && (o->objectFlags & kUIOManager) && FMrecord(o) ? static_cast<UIManager*>(o) : nullptr;
}
std::uint32_t resolveReference(kelDatum* value) {
  // Quiet: a designation that no longer holds answers no object here, as a name not found does.
  try {
    if (!value || !kelAttachReference(value, 0)) return 0;
  } catch (const kelScriptError& e) {
    // Only the not-found error becomes a quiet 0; other script errors travel on to the caller.
    if (e.messageId != kErrObjectNotFound) throw;
    return 0;
  }
  return static_cast<kelReference*>(value)->object;
}
// The form whose script is executing, found from the environment's self object. Null outside a
// script or when self belongs to a manager without a form record.
UIManager* runningForm() {
  kelexec::kelRunEnv* env = kelexec::_get_gEnv();
  UIObject* self = env && env->self ? UIOfromHandle(env->self) : nullptr;
  UIManager* m = self ? UIOmanager(self) : nullptr;
  return m && FMrecord(m) ? m : nullptr;
}
// Starts from the real self instead of the environment's self, and falls back to runningForm when
// that leads to no form.
UIManager* realSelfForm() {
  UIObject* self = UIOfromHandle(kelexec::kelRealSelf());
  UIManager* m = self ? UIOmanager(self) : nullptr;
  return m && FMrecord(m) ? m : runningForm();
}
HWND frameOf(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return nullptr;
  // A document without a separate frame is its own frame, so callers can enable, stack or measure
  // the result without telling the two cases apart.
  return f->frame ? f->frame : document->window;
}
// The slot lives in the document's script environment, so it is null before there is one, and a
// pointer taken here should not be kept beyond it.
kelDatum* returnSlotOf(UIManager* document) {
  DsvtDocumentInfo* info = document ? DsvtDocumentOf(document) : nullptr;
  return info && info->environment ? kelexec::kelReturnSlot(info->environment) : nullptr;
}
bool inDesign(UIManager* document) {
  FormMgr* f = FMrecord(document);
  return f && (f->documentFlags & kFMDocDesign);
}
bool runStarted(UIManager* document) {
  FormMgr* f = FMrecord(document);
  // Open tables are the sign that the run has begun; run uses this to avoid starting twice, and
  // save and deliver to refuse.
  return f && (f->run.runFlags & kFDMTablesOpen);
}
bool delivered(UIManager* document) {
  // This reads the flag word of the FormDocument. The FormMgr record has a field of the same name,
  // used by inDesign, with flags of its own; the two must not be mixed.
  return document && (static_cast<FormDocument*>(static_cast<UIObject*>(document))->documentFlags & kFMDelivered);
}
bool closeDeferred(UIManager* document) {
  FormMgr* f = FMrecord(document);
  return f && (f->run.modeFlags & kFDMCloseDeferred);
}
UIManager* openDocumentOf(kelDisplay* v) {
  kelDisplay::isOpen(v, 1);
  return documentOf(v->scope);
}
bool argText(kelDatum* value, std::string& out) {
  // Room for 260 characters and the closing zero. When the conversion fails, out keeps its old
  // content.
  char text[261] = {};
  if (!value || !kelArgToString(value, text, int(sizeof text))) return false;
  out = text;
  return true;
}
// The desktop of the running script comes first, and the application's own window serves when no
// script supplies one. The answer can still be null.
HWND desktopWindow() {
  if (HWND w = kelexec::kelRunDesktop()) return w;
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}
void warn(int code, const char* text) {
  if (text)
    kelexec::kelTFWarning(kelMsgClass, code, text);
  else
    kelexec::kelTFWarning(kelMsgClass, code);
}
// Callers put no handling after it: openDisplay would go on to open a window with a refused style
// if this returned. Without a text the second call is made, so no null is handed on as a message
// insert.
void fail(int code, const char* text) {
  if (text) kelexec::kelTFError(kelMsgClass, code, text);
  kelexec::kelTFError(kelMsgClass, code);
}
// Methods store False through this right at their start and overwrite it on success, so every
// early return 1 already carries a defined answer. A call without a result slot is accepted.
int answer(kelDatum* result, bool value) {
  if (!result) return 1;
  kelRetype(result, kelClassLogical);
  kelAssignLong(result, value ? 1 : 0);
  return 1;
}

}  // namespace layoutrt::display

using namespace layoutrt;
using namespace layoutrt::display;

// Close deferral and drawing contexts around modal waits.
int kelBlockFormClose(UIManager* document) {
  // Returns the earlier state so that blocks can nest. If an outer wait got 0 and an inner one 1,
  // the inner unblock with 1 leaves the flag set, and only the outer one with 0 clears it.
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  const int before = (f->run.modeFlags & kFDMCloseDeferred) ? 1 : 0;
  f->run.modeFlags |= kFDMCloseDeferred;
  return before;
}
void kelUnblockFormClose(UIManager* document, int previous) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  f->run.modeFlags &= ~kFDMCloseDeferred;
  if (previous) f->run.modeFlags |= kFDMCloseDeferred;
  // A close asked for during the wait was held back by the flag, so it has to be looked at again
  // once the flag has been put back.
  FMcheckClose(document);
}
int kelReleaseDrawing(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || f->dcCount <= 0) return 0;
  // The count is read once, before the releases, because the loop must not depend on a field that
  // releasing may change. The caller hands the returned number to kelRetakeDrawing.
  const int count = f->dcCount;
  for (int i = 0; i < count && !FMreleaseDC(document); ++i) {
  }
  return count;
}
void kelRetakeDrawing(UIManager* document, int count) {
  for (int i = 0; i < count; ++i) FMgetDC(document);
}
int kelDisableFrame(UIManager* document) {
  HWND frame = frameOf(document);
  if (!frame || !IsWindow(frame)) return 0;
  // The state before disabling is returned for kelEnableFrame: a frame that was already disabled
  // gives 0 and so stays disabled afterwards.
  const int enabled = IsWindowEnabled(frame) ? 1 : 0;
  EnableWindow(frame, FALSE);
  return enabled;
}
void kelEnableFrame(UIManager* document, int state) {
  HWND frame = frameOf(document);
  if (frame && IsWindow(frame)) EnableWindow(frame, state ? TRUE : FALSE);
}

namespace {

// Style bits that each kind of window refuses. openDisplay tests them after it has set or cleared
// the child bit to suit the kind, so the order of those steps matters.
constexpr std::uint32_t kDialogForbidden = 0x4E009FFDu, kWindowForbidden = 0x8ECF9FFFu;
constexpr int kErrUserCancelled = 33091;

// Services the run time's display values call.
std::uint32_t serviceDocumentOf(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  UIManager* m = o ? UIOmanager(o) : nullptr;
  return m ? UIOhandle(m) : 0;
}
HWND serviceFrameOf(std::uint32_t document) { return frameOf(documentOf(document)); }
std::uint16_t serviceIdOf(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  return o ? o->fileNumber : 0;
}
bool serviceFullName(std::uint32_t object, char* buffer, int size) {
  UIObject* o = UIOfromHandle(object);
  if (!o || size <= 0) return false;
  // The full name is built in a local buffer first and then cut to the caller's size, always with
  // a closing zero. A size of 0 or less was refused above, as it leaves no room even for that.
  char full[256] = {};
  UIOfullName(o, nullptr, full);
  std::snprintf(buffer, std::size_t(size), "%s", full);
  return true;
}

// Opens a document (forms, scripts, libraries; reports loaded for design).
UIManager* openDisplay(kelOpenInfo* request, std::uint32_t& style) {
  // Opens the document while protecting the form whose script asked for it: the caller's drawing
  // contexts are given back and its close is deferred for the time of the call, and both are
  // undone afterwards. The style is passed by reference because the child bit is adjusted here.
  UIManager* caller = realSelfForm();
  // The dialog style bit alone is enough to take the dialog path, even when the script used plain
  // open.
  if (style & kWinStyleDialog) request->asDialog = 1;
  FMplacement at{std::int32_t(style), request->left, request->top, request->width, request->height};
  for (std::int32_t* c : {&at.left, &at.top, &at.width, &at.height})
    if (*c == kWinNotSet) *c = std::int32_t(CW_USEDEFAULT);
  // An SQL text wins over a query string. Both travel in the same parameter, and the last argument
  // of the loading calls says which of the two it is.
  const char* query = request->SQLString ? request->SQLString : request->queryString;
  UIManager* document = nullptr;
  if (request->asDialog) {
    style &= ~kWinStyleChild;
    if (style & kDialogForbidden) fail(kErrBadWinStyle);
    at.style = std::int32_t(style);
    int drawing = 0, blocked = 0;
    if (caller) {
      // The dialog's modal wait runs inside the call below, and the caller's window can receive
      // messages meanwhile. Without the block a close could destroy the form whose script is still
      // executing.
      drawing = kelReleaseDrawing(caller);
      blocked = kelBlockFormClose(caller);
    }
    document = KelLoadDialog(request->desktopWindow, request->name, &at, request->masterTable, query,
                             request->SQLString != nullptr);
    if (caller) {
      kelUnblockFormClose(caller, blocked);
      kelRetakeDrawing(caller, drawing);
    }
  } else {
    style |= kWinStyleChild;
    if (style & kWindowForbidden) fail(kErrBadWinStyle);
    at.style = std::int32_t(style);
    kelexec::kelSavedEnv saved{};
    kelexec::kelSaveEnv(&saved);
    int drawing = 0, blocked = 0;
    if (caller) {
      drawing = kelReleaseDrawing(caller);
      blocked = kelBlockFormClose(caller);
    }
    const std::uint32_t kind = std::uint32_t(request->kind);
    // Reports and mail merges go through the preview unless they are loaded for design; other
    // kinds, and those two in design mode, use KelLoadDisplay.
    if ((kind == DOCKIND_REPORT || kind == DOCKIND_MAIL_MERGE) && request->mode != kLoadDisplayDesign) {
      // A report opened to run is previewed; a code of the report engine is a warning.
      const int rc = KelPreviewReport(request->desktopWindow, &at, request->name, &document, request->restartOptions,
                                      request->masterTable, query, request->SQLString != nullptr);
      if (rc) {
        warn(rc);
        // The preview may have filled the pointer before it reported its code, so it is dropped
        // here and serviceOpen sees a plain failure.
        document = nullptr;
      }
    } else {
      document = KelLoadDisplay(request->desktopWindow, request->mode, request->name, int(kind), &at,
                                request->masterTable, query, request->SQLString != nullptr);
    }
    if (caller) {
      kelUnblockFormClose(caller, blocked);
      kelRetakeDrawing(caller, drawing);
    }
    kelexec::kelRestoreEnv(&saved);
  }
  // The trip through the handle lets only a document with a form record through; anything else
  // becomes null.
  return documentOf(handleOf(document));
}

// Carries out an open for a display value: it lets go of the old document, turns the request into
// pixels and styles, opens, lets messages run, and binds the value only after the new document has
// proved usable. The value and the request both receive the converted numbers.
bool serviceOpen(kelDisplay* v, kelOpenInfo* request) {
  HWND desktop = desktopWindow();
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  kelDisplay::clear(v);
  v->style = std::int32_t(kWinStyleDefault);
  v->left = v->top = v->width = v->height = kWinNotSet;
  std::uint32_t style = request->style ? std::uint32_t(request->style) : kWinStyleDefault;
  // Twips to pixels (96 per inch), each taken as a signed 16-bit number.
  auto pixels = [](std::int32_t twips) {
    // The division drops the fraction and uses a fixed 96 per inch: 1440 twips give 96 and 1000
    // give 66. The 16-bit step wraps large values, so 600000 twips, which are 40000 pixels, become
    // -25536. The not-set mark passes through unchanged and is turned into the window default
    // later.
    return twips == kWinNotSet ? kWinNotSet : std::int32_t(std::int16_t(std::int32_t((std::int64_t(twips) * 96) / 1440)));
  };
  v->left = pixels(request->left);
  v->top = pixels(request->top);
  v->width = pixels(request->width);
  v->height = pixels(request->height);
  // Two styles are kept: openStyle is the one asked for, while style has the visible bit set, or
  // cleared when the hidden bit is given.
  v->openStyle = style;
  v->style = std::int32_t((style & kWinStyleHidden) ? style & ~kWinStyleVisible : style | kWinStyleVisible);
  request->left = v->left;
  request->top = v->top;
  request->width = v->width;
  request->height = v->height;
  request->desktopWindow = desktop;
  UIManager* document = nullptr;
  try {
    document = openDisplay(request, style);
  } catch (...) {
    // The environment must be put back on the way out too, because fail in openDisplay leaves by
    // an exception.
    kelexec::kelRestoreEnv(&saved);
    throw;
  }
  kelexec::kelRestoreEnv(&saved);
  // The yield may run a close of the new document: it is found again by its handle.
  const std::uint32_t opened = handleOf(document);
  // Messages handled here may destroy the document, so the pointer from before this line must not
  // be used after it.
  kelexec::YieldNow(desktop, 100);
  document = documentOf(opened);
  const char* name = request->name ? request->name : "";

  if (!document) {
    // The engine destroyed a document whose methods did not compile before answering.
    warn(kErrCannotOpenDesign, name);
    return false;
  }
  FormMgr* f = FMrecord(document);
  // A document whose window did not open (its run mode refused it) goes with its failure.
  auto discard = [&] {
    // The window is used for closing only if it still belongs to this document; otherwise the
    // object is destroyed directly.
    if (document->window && IsWindow(document->window) && FDMdocumentOfWindow(document->window) == document)
      KelDestroyDisplay(document->window, 0);
    else
      UIOdestroy(document);
  };
  // Checked before the value is bound, so a document with compile errors is removed without the
  // value having pointed to it.
  if (f->run.modeFlags & kFDMCompileErrors) {
    kelexec::kelTFLog(kelMsgClass, kErrCompileErrors);
    warn(kErrCannotOpenDesign, name);
    discard();
    return false;
  }
  // Bound before the check because hasDocumentWindow asks the value, not the document.
  kelDisplay::bindDocument(v, handleOf(document));
  bool ok = kelDisplay::hasDocumentWindow(v);
  if (!ok) {
    warn(kErrCannotOpenDesign, name);
    // The value is emptied before the document goes, so it does not keep the handle of a destroyed
    // object.
    kelDisplay::clear(v);
    discard();
    return false;
  }
  // A form opened to run must have its tables open by now. If not, the answer is False, yet the
  // value stays bound and the document stays open. Reports are exempt because they run in a
  // preview.
  if (ok && request->mode == kLoadDisplayRun && !(f->documentFlags & kFMDocReport) && !runStarted(document)) {
    warn(kErrCannotOpenDesign, name);
    ok = false;
  }
  request->document = handleOf(document);
  request->desktopWindow = frameOf(document);
  return ok;
}

bool serviceClose(kelDisplay* v) {
  // Waiting messages are handled first, so a close that is already under way finishes before the
  // value is asked whether it is open.
  kelexec::YieldNow(desktopWindow(), 100);
  // A document that closed itself meanwhile (a script ending with close) answers False.
  if (!kelDisplay::isOpen(v, 0)) return false;
  UIManager* document = documentOf(v->scope);
  bool accepted = false;
  if (document && kelDisplay::hasDocumentWindow(v)) {
    // A form held in a modal wait may not be destroyed beneath that wait, so the script gets an
    // error instead of a False.
    if (closeDeferred(document)) fail(kErrFormWaiting);
    kelexec::kelSavedEnv saved{};
    kelexec::kelSaveEnv(&saved);
    accepted = KelDestroyDisplay(document->window, 0) != 0;
    kelexec::kelRestoreEnv(&saved);
    kelexec::YieldNow(desktopWindow(), 100);
  }
  // A refused close leaves the value bound, and the script can go on using the document.
  if (accepted) kelDisplay::clear(v);
  return accepted;
}

// A Script value's clear closes a document opened for a script.
bool serviceCloseScript(kelDisplay* v) {
  UIManager* document = documentOf(v->scope);
  FormMgr* f = FMrecord(document);
  // Only documents marked as loaded by a script, as create does, are closed when the value is
  // cleared. Others merely lose this value.
  if (!f || !(f->run.runFlags & kFDMLoadedByScript)) return false;
  // Clearing a value has no way to report an error, so a failing close, including the one for a
  // waiting form, is turned into False.
  try {
    return serviceClose(v);
  } catch (...) {
    return false;
  }
}

// Declared ahead because the service table below needs its address, while the body calls waitOn,
// which is declared near the end.
kelDatum* serviceWait(kelDisplay* v);

// The persistent cursor of an object's form: the flag in its mouse word, the cursor the form
// shows over itself (a set without a cursor keeps the one it has).
FormMgr* formOfObject(std::uint32_t object) {
  UIObject* o = UIOfromHandle(object);
  return o ? FMrecord(UIOmanager(o)) : nullptr;
}
bool servicePersistentCursor(std::uint32_t object, int* persistent) {
  FormMgr* f = formOfObject(object);
  if (!f) return false;
  *persistent = (f->run.mouseFlags & kFDMPersistentCursor) ? 1 : 0;
  return true;
}
bool serviceSetPersistentCursor(std::uint32_t object, int persistent, HCURSOR cursor) {
  FormMgr* f = formOfObject(object);
  if (!f) return false;
  if (persistent)
    f->run.mouseFlags |= kFDMPersistentCursor;
  else
    f->run.mouseFlags &= ~kFDMPersistentCursor;
  if (cursor) f->run.arrowCursor = cursor;
  return true;
}

// What the key player and the listings ask of a running document: its form window and active
// object, a simulated event on one of its objects, and the device it is laid out for.
HWND serviceFormWindowOf(std::uint32_t document) { return formWindowOf(documentOf(document)); }
std::uint32_t serviceActiveObjectOf(std::uint32_t document) {
  FormMgr* f = FMrecord(documentOf(document));
  return f && f->activeObject ? UIOhandle(f->activeObject) : 0;
}
void serviceCallMethodUI(std::uint32_t object, std::uint32_t method, kelBasicEvent* event) {
  UIObject* o = object ? UIOfromHandle(object) : nullptr;
  if (!o) {
    // A missing object is reported in the event itself, since there is no return value. Without an
    // event the call is silently dropped.
    if (event) event->errorCode = kFDMNotRunning;
    return;
  }
  FMcallMethodUI(o, method, event);
}
// The form window knows its objects by their numbers in the document's catalogue.
bool servicePostAction(std::uint32_t object, int action) {
  // Posts instead of calling, so the action runs once the window handles its messages; True means
  // that it was queued, not that it was carried out.
  UIObject* o = object ? UIOfromHandle(object) : nullptr;
  UIManager* document = o ? UIOmanager(o) : nullptr;
  HWND window = formWindowOf(document);
  if (!window || !IsWindow(window)) return false;
  const std::uint32_t number = (o->objectFlags & kUIOContainer) ? static_cast<UIContainer*>(o)->number : 0;
  // The first parameter carries the object's number cut to 16 bits, or 0 for an object that is no
  // container. The second has the action in the low word and the event kind in the high word.
  return PostMessageA(window, kFDMObjectAction, WPARAM(number & 0xFFFF),
                      LPARAM(MAKELONG(std::uint16_t(action), kEvAction))) != 0;
}
int serviceLayoutDevice(std::uint32_t object) {
  UIObject* o = object ? UIOfromHandle(object) : nullptr;
  UIManager* document = o ? UIOmanager(o) : nullptr;
  if (!document || !FMrecord(document)) return 0;
  // 1 stands for a document laid out for the screen and 2 for another layout; 0 above means there
  // is no form document.
  return static_cast<FormDocument*>(static_cast<UIObject*>(document))->screenLayout ? 1 : 2;
}

// The hit test of the form under a mouse event's point, on a copy of the event.
std::uint32_t serviceObjectHit(const kelMouseEvent* event) {
  if (!event) return 0;
  // The hit test gets a copy because the target is replaced below, and the script's event must
  // keep its own.
  kelMouseEvent copy;
  std::memcpy(&copy, event, sizeof copy);
  // The copy's point is measured from the object that the event's own point belongs to.
  copy.target = UIOhandle(mousePointOwner(event));
  return UIOhandle(FDMhitTestEvent(&copy));
}

bool serviceObjectBounds(std::uint32_t object, std::int32_t* rect) {
  UIObject* o = UIOfromHandle(object);
  if (!o) return false;
  LongRect r{};
  GlobalObjectBounds(o, &r);
  // The caller provides room for four numbers, in the order left, top, right, bottom. They stay
  // untouched when the object is not found.
  rect[0] = r.left, rect[1] = r.top, rect[2] = r.right, rect[3] = r.bottom;
  return true;
}
void serviceRestack(std::uint32_t object, bool front) {
  UIObject* o = UIOfromHandle(object);
  if (!o) return;
  // A document is moved among the windows of the desktop, while any other object is moved within
  // its container's list of children.
  if (o->objectFlags & kUIOManager) {
    UIManager* m = static_cast<UIManager*>(o);
    HWND w = frameOf(m) ? frameOf(m) : m->window;
    if (front) BringWindowToTop(w);
    else SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    return;
  }
  UIObject* c = o->container;
  if (!c) return;
  // Taken out and put back to change its place: added at the end for the front, or inserted before
  // the first child for the back. The object must therefore leave the list before it is entered
  // again.
  UICremoveObject(c, o);
  if (front) UICaddObject(c, o, 1);
  else UICinsertObject(c, o, static_cast<UIContainer*>(c)->first);
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  // The repaint is forced at once unless screen updates are being held back; then the invalidated
  // area waits for a later update.
  if (!gScreenUpdatesDelayed)
    if (UIManager* document = UIOmanager(o)) UIop<UIMupdateWindowOp>(document, kSlotUpdateWindow)(document);
}
bool serviceMouseOn(std::uint32_t object, int which) {
  UIObject* o = UIOfromHandle(object);
  if (!o) return false;
  return (which == 0 ? KELmouseWithin(o) : which == 1 ? KELmouseClicked(o) : KELmouseRightClicked(o)) != 0;
}

// Filled by position, so the order must match the members of kelDisplayServices. Several entries
// have the same signature, and swapping two of those would compile without a word.
const kelDisplayServices kServices{serviceDocumentOf,
                                   serviceFrameOf,
                                   serviceIdOf,
                                   serviceFullName,
                                   serviceOpen,
                                   serviceClose,
                                   serviceWait,
                                   serviceCloseScript,
                                   servicePersistentCursor,
                                   serviceSetPersistentCursor,
                                   resolveReference,
                                   serviceFormWindowOf,
                                   serviceActiveObjectOf,
                                   serviceCallMethodUI,
                                   servicePostAction,
                                   serviceLayoutDevice,
                                   serviceAttach,
                                   serviceGetProperty,
                                   serviceSetProperty,
                                   serviceBindByName,
                                   serviceObjectExtent,
                                   serviceMoveFocusTo,
                                   servicePropertyIdOf,
                                   serviceSetTimer,
                                   serviceKillTimer,
                                   serviceExecMethod,
                                   serviceMethodSource,
                                   serviceSetMethodSource,
                                   serviceDeleteMethodSource,
                                   serviceLinkFacts,
                                   serviceObjectTable,
                                   serviceObjectNames,
                                   serviceConvertPoint,
                                   serviceResyncTo,
                                   serviceBeginRecordChange,
                                   serviceEndRecordChange,
                                   desktopWindow,
                                   serviceObjectHit,
                                   serviceObjectBounds,
                                   serviceRestack,
                                   serviceMouseOn};
[[gnu::constructor]] void announce() { kelSetDisplayServices(&kServices); }

// Arguments.
kelDisplay* valueOf(kelDatum* const* a) {
  kelDisplay* v = kelDisplayOf(a[0]);
  if (!v) kelexec::kelTFInternalError(34818, ".\\ui\\display", __LINE__);
  return v;
}
// Accepts the small and long integers, numbers and logicals; text is not converted. A number loses
// its fraction, so 2.9 becomes 2. When the answer is false, out keeps its value, which openRecord
// relies on for its defaults.
bool longArg(kelDatum* value, std::int32_t& out) {
  kelDatum* v = value ? kelResolveOperand(value) : nullptr;
  if (!v || !kelIsAssigned(v)) return false;
  switch (v->classId) {
    case kelClassSmallInt: out = kelSmallIntValue(v); return true;
    case kelClassLongInt: out = kelLongIntValue(v); return true;
    case kelClassNumber: out = std::int32_t(static_cast<kelNumber*>(v)->value); return true;
    case kelClassLogical: out = std::int32_t(static_cast<kelLogical*>(v)->value); return true;
    default: return false;
  }
}

// Fills a request from (name [, style [, x, y, w, h]]) and opens it.
int openWith(int n, kelDatum* const* a, kelDatum* r, int mode, int asDialog, int restart) {
  // n counts the value itself: 2 is a name alone, 3 adds a style and 7 adds the four coordinates.
  // A missing or unusable argument ends the method with False before anything is opened.
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  std::string name;
  if (!argText(n > 1 ? a[1] : nullptr, name)) return 1;
  kelOpenInfo request{};
  // The request only points into the local string, so name must stay alive and unchanged until
  // openDocument has returned.
  request.name = name.c_str();
  request.mode = mode;
  request.asDialog = asDialog;
  request.restartOptions = restart;
  request.kind = kelDisplay::documentKind(v);
  request.left = request.top = request.width = request.height = kWinNotSet;
  if (n > 2 && !longArg(a[2], request.style)) return 1;
  if (n > 6) {
    // The four are read into a local array first, so one bad coordinate does not leave the value
    // half changed. They are still twips here; serviceOpen converts them.
    std::int32_t c[4];
    for (int i = 0; i < 4; ++i)
      if (!longArg(a[3 + i], c[i])) return 1;
    v->left = request.left = c[0];
    v->top = request.top = c[1];
    v->width = request.width = c[2];
    v->height = request.height = c[3];
  }
  if (asDialog && n == 2) {
    request.style = std::int32_t(kWinStyleDialogDefault);
    v->style = std::int32_t(kWinStyleDialogDefault);
  }
  return answer(r, kelDisplay::openDocument(v, &request));
}

int load(int n, kelDatum* const* a, kelDatum* r) { return openWith(n, a, r, kLoadDisplayDesign, 0, 2); }
int openRecord(kelDatum* const* a, kelDatum* r, bool asDialog);
// open(name) takes a Record given in the name's place as the open request's record.
int open(int n, kelDatum* const* a, kelDatum* r) {
  // A single argument may be a name or a Record, so its class decides at run time which way the
  // request is filled.
  kelDatum* given = n == 2 && a[1] ? kelResolveOperand(a[1]) : nullptr;
  if (given && given->classId == kelClassRecord) return openRecord(a, r, false);
  return openWith(n, a, r, kLoadDisplayRun, 0, 2);
}
int openAsDialog(int n, kelDatum* const* a, kelDatum* r) {
  return openWith(n, a, r, n == 2 ? kLoadDisplayDesign : kLoadDisplayRun, 1, 0);
}

// The Record forms: keys looked up by name; a missing one keeps its default.
kelDatum* recordField(kelDatum* record, const char* key) {
  return record && record->classId == kelClassRecord ? kelRecordFieldByName(record, key) : nullptr;
}
// Fills the request from named fields where openWith uses positions. Each field is optional except
// NAME, and since the coordinates are read one by one, a Record may give X alone and leave the
// others unset.
int openRecord(kelDatum* const* a, kelDatum* r, bool asDialog) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  kelDatum* record = kelResolveOperand(a[1]);
  kelOpenInfo request{};
  request.mode = kLoadDisplayRun;
  request.asDialog = asDialog ? 1 : 0;
  request.kind = kelDisplay::documentKind(v);
  request.restartOptions = asDialog ? 0 : 2;
  request.left = request.top = request.width = request.height = kWinNotSet;
  request.style = asDialog ? std::int32_t(kWinStyleDialogDefault) : 0;
  // These strings back the pointers stored in the request, so they are declared at this level and
  // last until the document is open.
  std::string name, master, query, sql;
  auto text = [&](const char* key, std::string& out) {
    kelDatum* f = recordField(record, key);
    return f && argText(f, out);
  };
  auto number = [&](const char* key, std::int32_t& out) {
    kelDatum* f = recordField(record, key);
    return f && longArg(f, out);
  };
  if (!asDialog) {
    std::int32_t restart = 2;
    if (number("RESTARTOPTIONS", restart)) {
      // The option must lie from 0 to 4. A value outside raises an error, where a field of an
      // unusable type simply leaves the default 2.
      if (restart < 0 || restart > 4) fail(kErrBadRestartOption);
      request.restartOptions = restart;
    }
  }
  if (text("MASTERTABLE", master)) request.masterTable = master.c_str();
  if (text("QUERYSTRING", query)) request.queryString = query.c_str();
  if (text("SQLSTRING", sql)) request.SQLString = sql.c_str();
  number("X", request.left);
  number("Y", request.top);
  number("W", request.width);
  number("H", request.height);
  // WINSTYLE is looked at only when STYLE is missing or unusable, so STYLE wins if both are given.
  if (!number("STYLE", request.style)) number("WINSTYLE", request.style);
  if (!text("NAME", name)) {
    warn(kErrCannotOpenDesign, "");
    return 1;
  }
  request.name = name.c_str();
  return answer(r, kelDisplay::openDocument(v, &request));
}
int openRecordForm(int, kelDatum* const* a, kelDatum* r) { return openRecord(a, r, false); }
int openRecordDialog(int, kelDatum* const* a, kelDatum* r) { return openRecord(a, r, true); }

// Builds an empty document of the value's kind, opens it in a design window and binds the value if
// it is still there afterwards. The wait cursor is shown meanwhile and the earlier one put back on
// both paths.
int create(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  kelDisplay::clear(v);
  answer(r, false);
  HWND desktop = desktopWindow();
  const int kind = kelDisplay::documentKind(v);
  HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  UIManager* document = CreateDesignManager(desktop, nullptr, 0, kind, kind, nullptr, nullptr);
  bool ok = false;
  if (FormMgr* f = FMrecord(document)) {
    // Marks the document as made by a script, which lets serviceCloseScript close it when a Script
    // value is cleared.
    f->run.runFlags |= kFDMLoadedByScript;
    // A desktop that only runs refuses the design and closes the document.
    const std::uint32_t handle = handleOf(document);
    DSGNopenDesign(desktop, document, nullptr);
    kelexec::kelRestoreEnv(&saved);
    kelexec::YieldNow(desktop, 50);
    // Looked up again because the design call or the yield may have closed it. Without a document
    // the value stays empty and the answer is False.
    if ((document = documentOf(handle))) kelDisplay::bindDocument(v, handle);
    ok = kelDisplay::hasDocumentWindow(v);
  } else {
    kelexec::kelRestoreEnv(&saved);
  }
  SetCursor(cursor);
  return answer(r, ok);
}

// A report goes to its preview and a form enters data mode. A document that already runs answers
// True without being started again.
int run(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  UIManager* document = openDocumentOf(v);
  if (!document) return 1;
  FormMgr* f = FMrecord(document);
  if (f->documentFlags & kFMDocReport) {
    // A report runs in its preview; the value then holds the page document of the run.
    if (!inDesign(document)) return answer(r, true);
    kelexec::kelSavedEnv saved{};
    kelexec::kelSaveEnv(&saved);
    int rc = RMmodeChange(document, 2, 0, nullptr);
    UIManager* page = RMpageDocument(document);
    // No error code and no page document either means that the run was given up, so it is reported
    // as a cancel instead of a success.
    if (!rc && !page) rc = kErrUserCancelled;
    kelexec::kelRestoreEnv(&saved);
    if (rc) {
      warn(rc);
      return 1;
    }
    kelDisplay::bindDocument(v, handleOf(page));
    return answer(r, true);
  }
  if (runStarted(document)) return answer(r, true);
  UIManager* running = runningForm();
  // A form cannot start itself from its own script; the False stored at the start is the answer.
  if (running == document) return 1;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  // The form whose script calls run must survive the other form's start, so its close is deferred
  // and the former state restored right after.
  const int blocked = running ? kelBlockFormClose(running) : 0;
  const int rc = FDMdataMode(document);
  if (running) kelUnblockFormClose(running, blocked);
  kelexec::kelRestoreEnv(&saved);
  if (rc) warn(rc);
  return answer(r, rc == 0);
}

int design(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  UIManager* document = openDocumentOf(v);
  // A delivered document is refused without a warning: the False from the start stands.
  if (!document || delivered(document)) return 1;
  if (inDesign(document)) return answer(r, true);
  FormMgr* f = FMrecord(document);
  if (f->documentFlags & kFMDocReport) {
    // A running report goes back to design through its page document; the value then holds
    // the design document.
    UIManager* page = RMpageDocument(document);
    RMrunRecord* run = page ? RMrunOf(page) : nullptr;
    UIManager* designDocument = run && run->partner ? run->partner : nullptr;
    if (!page || !designDocument) return 1;
    // The handle is taken before the mode change, which may destroy documents, and the value is
    // bound to the design document only if that handle still leads to one.
    const std::uint32_t kept = handleOf(designDocument);
    kelexec::kelSavedEnv saved{};
    kelexec::kelSaveEnv(&saved);
    const int rc = RMmodeChange(page, 0, 0, nullptr);
    kelexec::kelRestoreEnv(&saved);
    if (rc == 0 && documentOf(kept)) kelDisplay::bindDocument(v, kept);
    kelexec::YieldNow(desktopWindow(), 50);
    return answer(r, rc == 0);
  }
  // A form already closing is not sent the command. SendMessage returns after the window has
  // handled it, and the yield lets messages posted meanwhile run.
  if (!(f->run.modeFlags & kFDMClosing)) SendMessageA(document->window, WM_COMMAND, 7520, 1);
  kelexec::YieldNow(desktopWindow(), 50);
  return answer(r, true);
}

int save(int n, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  UIManager* document = openDocumentOf(v);
  if (!document) return 1;
  std::string name;
  const bool named = n > 1 && argText(a[1], name);
  // A name that was given but cannot be used ends the method, so the document is not saved under
  // its old name by mistake.
  if (n > 1 && !named) return 1;
  if (!inDesign(document) || runStarted(document)) {
    warn(kErrSaveInViewMode);
    return 1;
  }
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  bool ok = false;
  if (named) {
    // The path is set before the save so that SaveDesign writes to the new name; the document
    // keeps that name afterwards.
    FMsetDocumentPath(document, name.c_str(), name.c_str());
  }
  ok = SaveDesign(document, 1) != 0;
  kelexec::kelRestoreEnv(&saved);
  return answer(r, ok);
}

int deliver(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  // Starts as an error so that a document that is not open, not in design or already running
  // answers False without a warning. A warning comes only from an attempt that failed.
  int code = kFMInternal;
  if (kelDisplay::isOpen(v, 0)) {
    UIManager* document = documentOf(v->scope);
    if (document && inDesign(document) && !runStarted(document)) {
      kelexec::kelSavedEnv saved{};
      kelexec::kelSaveEnv(&saved);
      code = FMdeliverToDLL(desktopWindow(), document, nullptr);
      kelexec::kelRestoreEnv(&saved);
      if (code) warn(code);
    }
  }
  return answer(r, code == 0);
}

int close(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  // A value without a document gets a warning and False here; the rest of the work is left to
  // closeDocument, which also copes with a refused close.
  if (!v->scope) {
    warn(kErrDocumentNotOpen);
    return answer(r, false);
  }
  return answer(r, kelDisplay::closeDocument(v));
}

int writeText(int n, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  std::string name;
  UIManager* document = kelDisplay::isOpen(v, 0) ? documentOf(v->scope) : nullptr;
  if (!document || n < 2 || !argText(a[1], name)) return 1;
  FormMgr* f = FMrecord(document);
  // Reports write their text through a mode change and other documents through the design window's
  // table of calls. Both answer 0 for success.
  if (f->documentFlags & kFMDocReport) return answer(r, RMmodeChange(document, 3, 1, name.c_str()) == 0);
  return answer(r, FMdesignWindowCallsOf().writeAsTextFile(document, name.c_str()) == 0);
}

int isDesign(int, kelDatum* const* a, kelDatum* r) {
  kelDisplay* v = valueOf(a);
  // The open check comes first, so a value whose document is gone answers False without an error.
  return answer(r, kelDisplay::isOpen(v, 0) && inDesign(documentOf(v->scope)));
}
int isDelivered(int, kelDatum* const* a, kelDatum* r) {
  kelDisplay* v = valueOf(a);
  return answer(r, kelDisplay::isOpen(v, 0) && delivered(documentOf(v->scope)));
}

// isCompileWithDebug() and setCompileWithDebug(yes): the document's compile-with-debug option.
// A value that does not convert to Logical changes nothing.
int isCompileWithDebug(int, kelDatum* const* a, kelDatum* r) {
  kelDisplay* v = valueOf(a);
  return answer(r, kelDisplay::isOpen(v, 0) && FMcompileWithDebug(documentOf(v->scope)));
}
int setCompileWithDebug(int n, kelDatum* const* a, kelDatum* r) {
  kelDisplay* v = valueOf(a);
  kelDisplay::checkOpen(v, 1);
  kelLogical on;
  // Initialised before kelAssign, which converts the argument into this local. The document is
  // touched only after a successful conversion, while the answer is True in both cases.
  kelInitLogical(&on);
  if (n > 1 && a[1] && kelAssign(&on, a[1], 4))
    if (UIManager* document = documentOf(v->scope)) FMsetCompileWithDebug(document, on.value != 0);
  return answer(r, true);
}

// attach(title): the first registered document whose title matches without case.
struct TitleSearch {
  std::string wanted;
  UIManager* found = nullptr;
};
bool titleMatches(UIManager* document, const std::string& wanted) {
  FormMgr* f = FMrecord(document);
  if (!f) return false;
  // An empty title matches whichever form document comes first in the desktop's list.
  if (wanted.empty()) return true;
  if (f->title && *f->title) {
    std::string w = wanted;
    // The trailing " *" is cut from the wanted title before it is compared with the document's
    // own: "Orders *" finds the document titled "Orders". The caption comparison below uses the
    // wanted text as it was given.
    if (w.size() >= 2 && w.compare(w.size() - 2, 2, " *") == 0) w.resize(w.size() - 2);
    return strcasecmp(f->title, w.c_str()) == 0;
  }
  char text[511] = {};
  HWND frame = frameOf(document);
  if (frame) GetWindowTextA(frame, text, int(sizeof text));
  return strcasecmp(text, wanted.c_str()) == 0;
}
// Every document with a live form window, in the order of the desktop's list of forms.
LONG visitForm(HWND window, LONG_PTR data) {
  // The pointer leads to a function object owned by the caller of eachDocument, so it is good only
  // during the enumeration.
  auto* visit = reinterpret_cast<const std::function<bool(UIManager*)>*>(data);
  if (!IsWindow(window)) return 0;
  UIManager* d = FDMdocumentOfWindow(window);
  // The two conventions are opposite: a visitor returns true to go on, while the enumeration stops
  // at a nonzero answer. Windows without a document are passed over.
  return d && !(*visit)(d) ? 1 : 0;
}
void eachDocument(const std::function<bool(UIManager*)>& visit) {
  APenumForms(nullptr, visitForm, reinterpret_cast<LONG_PTR>(&visit));
}

}  // namespace

UIManager* layoutrt::display::documentByTitle(const std::string& title) {
  UIManager* found = nullptr;
  eachDocument([&](UIManager* d) {
    if (!titleMatches(d, title)) return true;
    found = d;
    return false;
  });
  return found;
}

UIManager* layoutrt::display::attachTitleArgument(int n, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  answer(r, false);
  std::string title;
  // Without an argument the title stays empty and so matches the first document. A title that
  // cannot be converted ends the search without the not-open warning.
  if (n > 1 && !argText(a[1], title)) return nullptr;
  UIManager* found = documentByTitle(title);
  if (!found) warn(kErrDocumentNotOpenWarn);
  return found;
}

namespace {
int attachTitle(int n, kelDatum* const* a, kelDatum* r) {
  kelDisplay* v = valueOf(a);
  UIManager* found = attachTitleArgument(n, a, r);
  // The value is rebound only when something was found, so a failed attach leaves it with its
  // earlier document.
  if (!found) return 1;
  kelDisplay::bindDocument(v, handleOf(found));
  return answer(r, true);
}
int attachRunning(int, kelDatum* const* a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  // Uses the form of the running script, so no title is needed; outside a form's script the answer
  // is False and the value is unchanged.
  UIManager* form = runningForm();
  if (!form) return answer(r, false);
  kelDisplay::bindDocument(v, handleOf(form));
  return answer(r, true);
}

}  // namespace

namespace layoutrt::display {
int formWait(int, kelDatum* const* a, kelDatum* r);
int formReturn(int n, kelDatum* const* a, kelDatum* r);
int formCaller(int, kelDatum* const* a, kelDatum* r);
int systemClose(int n, kelDatum* const* a, kelDatum* r);
int systemExit(int, kelDatum* const* a, kelDatum* r);
int scriptRun(int, kelDatum* const* a, kelDatum* r);
int systemPlay(int, kelDatum* const* a, kelDatum* r);
int systemExecuteString(int n, kelDatum* const* a, kelDatum* r);
kelDatum* waitOn(kelDisplay* v);
}  // namespace layoutrt::display

namespace {
kelDatum* serviceWait(kelDisplay* v) { return waitOn(v); }

constexpr std::uint8_t Fm = kelClassForm, Rp = kelClassReport, Sc = kelClassScript, Sy = kelClassSystem;
// Rows are keyed by class and number, and the name may repeat for overloads. Several numbers share
// one function, which tells the overloads apart by n or by the argument's class, so a row's number
// and function must be changed together.
const kelRoutineBinding kBindings[] = {
    {Fm, 0, "isCompileWithDebug", isCompileWithDebug},
    {Fm, 1, "setCompileWithDebug", setCompileWithDebug},
    {Fm, 10, "create", create},
    {Fm, 11, "open", open},
    {Fm, 12, "open", open},
    {Fm, 13, "open", open},
    {Fm, 14, "open", openRecordForm},
    {Fm, 15, "load", load},
    {Fm, 16, "load", load},
    {Fm, 17, "load", load},
    {Fm, 18, "openAsDialog", openAsDialog},
    {Fm, 19, "openAsDialog", openAsDialog},
    {Fm, 20, "openAsDialog", openAsDialog},
    {Fm, 21, "openAsDialog", openRecordDialog},
    {Fm, 22, "save", save},
    {Fm, 23, "save", save},
    {Fm, 24, "writeText", writeText},
    {Fm, 25, "deliver", deliver},
    {Fm, 26, "run", run},
    {Fm, 27, "design", design},
    {Fm, 28, "close", close},
    {Fm, 29, "wait", formWait},
    {Fm, 54, "isDesign", isDesign},
    {Fm, 55, "isDelivered", isDelivered},
    {Fm, 86, "attach", attachTitle},
    {Fm, 87, "attach", attachRunning},
    {Fm, 88, "formReturn", formReturn},
    {Fm, 89, "formReturn", formReturn},
    {Fm, 90, "formCaller", formCaller},
    {Rp, 2, "create", create},
    {Rp, 3, "open", open},
    {Rp, 4, "open", open},
    {Rp, 5, "open", openRecordForm},
    {Rp, 6, "open", open},
    {Rp, 7, "load", load},
    {Rp, 8, "load", load},
    {Rp, 9, "load", load},
    {Rp, 10, "save", save},
    {Rp, 11, "save", save},
    {Rp, 12, "writeText", writeText},
    {Rp, 15, "run", run},
    {Rp, 16, "design", design},
    {Rp, 17, "deliver", deliver},
    {Rp, 28, "close", close},
    {Rp, 29, "wait", formWait},
    {Rp, 42, "isDesign", isDesign},
    {Rp, 43, "isDelivered", isDelivered},
    {Rp, 66, "isDesign", isDesign},
    {Sc, 1, "create", create},
    {Sc, 2, "deliver", deliver},
    {Sc, 3, "isDelivered", isDelivered},
    {Sc, 8, "load", load},
    {Sc, 12, "close", close},
    {Sc, 13, "save", save},
    {Sc, 14, "save", save},
    {Sc, 15, "run", scriptRun},
    {Sc, 16, "attach", attachRunning},
    {Sc, 17, "isCompileWithDebug", isCompileWithDebug},
    {Sc, 18, "setCompileWithDebug", setCompileWithDebug},
    {Sy, 87, "close", systemClose},
    {Sy, 88, "close", systemClose},
    {Sy, 89, "exit", systemExit},
    {Sy, 98, "play", systemPlay},
    {Sy, 99, "executeString", systemExecuteString},
    {Sy, 100, "executeString", systemExecuteString},
};
// Runs at library load like announce above. The two do not depend on each other's order: one
// registers the method table, the other the service table.
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace
