// Document actions by file-object kind.
#include "coresvc/appauto.h"

#include <new>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/forms.h"
#include "coresvc/fsselect.h"

namespace {

const DWORD kNoHandler = SRVERR_NOT_SUPPORTED;

// A null record, a kind outside 0 to AP_FILEOBJ_KINDS - 1 and an empty slot all come back as
// nullptr, so callers need only one test. The range check must stay ahead of the array access.
AppAuto* Slot(APInfo* app, LONG kind) {
  if (!app || kind < 0 || kind >= AP_FILEOBJ_KINDS) return nullptr;
  return app->autoObjects[kind];
}

// The file-object kind of a document name in the default session; a name whose kind cannot be
// told keeps kind 0.
LONG KindOfName(APInfo* app, LPCSTR name) {
  // The answer is forced into the slot range here, and without a record the look-up runs with a
  // null session.
  const LONG kind = VNMfileObjFromName(app ? app->session : nullptr, nullptr, name, 0);
  return kind >= 0 && kind < AP_FILEOBJ_KINDS ? kind : 0;
}

// Brings the desktop forward for the action and puts it back afterwards.
class DesktopForward {
 public:
  explicit DesktopForward(APInfo* app) : desktop_(app ? app->hwndDesktop : nullptr) {
    if (!desktop_ || !IsWindow(desktop_)) return;
    // A file dialog open on the desktop is ended first.
    fcTerminateOpenFileDialogs(desktop_);
    // Restoring and then hiding leaves the desktop no longer iconic but still out of sight while
    // the handler works. The flag is set only on this path, so a desktop that was not minimised is
    // left as it is at the end.
    if (IsIconic(desktop_)) {
      ShowWindow(desktop_, SW_RESTORE);
      ShowWindow(desktop_, SW_HIDE);
      wasMinimised_ = true;
    }
    SetForegroundWindow(desktop_);
  }
  ~DesktopForward() {
    // The desktop is minimised again only if it is still hidden. If the handler made it visible,
    // for example to show a document, it stays open.
    if (wasMinimised_ && IsWindow(desktop_) && !IsWindowVisible(desktop_)) ShowWindow(desktop_, SW_MINIMIZE);
  }

 private:
  HWND desktop_;
  bool wasMinimised_ = false;
};

// Finds the handler for a kind and runs the call on it. The guard object comes first, so the
// desktop is forward during the name look-up and the handler's work, and is put back only after
// the call has its result.
template <class Call>
DWORD Dispatch(APInfo* app, LONG kind, LPCSTR name, bool nameDecides, Call call) {
  DesktopForward forward(app);
  // Only kind 0 lets the name choose. With a name of kind 3, a request for kind 0 goes to slot 3,
  // while a request for kind 5 stays with slot 5.
  if (kind == 0 && nameDecides && name) kind = KindOfName(app, name);
  AppAuto* handler = Slot(app, kind);
  if (!handler) return kNoHandler;
  return call(handler);
}

}  // namespace

DWORD AppAuto::Identify(APInfo*, HWND, LONG*) { return kNoHandler; }
DWORD AppAuto::New(APInfo*, HWND*) { return kNoHandler; }
DWORD AppAuto::Attach(APInfo*, LPCSTR, HWND*) { return kNoHandler; }

// The desktop opens the document itself and answers the message with the new window's handle. That
// handle is tested after the yield, so a window that closed in the meantime counts as not opened.
// The result is written only on success.
DWORD AppAuto::Open(APInfo* app, LPCSTR name, HWND* result) {
  if (!app) return kNoHandler;
  HWND opened = (HWND)SendMessageA(app->hwndDesktop, WM_DODEFAULT, 0, (LPARAM)name);
  APyield(nullptr, 1000);
  if (!opened || !IsWindow(opened)) return kNoHandler;
  if (result) *result = opened;
  return 0;
}

DWORD AppAuto::Design(APInfo*, LPCSTR, HWND*) { return kNoHandler; }
DWORD AppAuto::Print(APInfo*, LPCSTR, HWND*) { return kNoHandler; }

DWORD AppAuto::Close(APInfo*, HWND window) {
  // Sent, not posted, so the window has handled the request on return. The answer is 0 even if the
  // window chose to stay open.
  SendMessageA(window, WM_CLOSE, 0, 0);
  return 0;
}

DWORD AppAuto::Save(APInfo*, HWND, LPCSTR) { return kNoHandler; }
DWORD AppAuto::InfoStructure(APInfo*, LPCSTR, HWND*) { return kNoHandler; }
DWORD AppAuto::Restructure(APInfo*, LPCSTR, HWND*) { return kNoHandler; }
DWORD AppAuto::Export(APInfo*, LPCSTR, HWND*) { return kNoHandler; }
DWORD AppAuto::Sort(APInfo*, LPCSTR, HWND*) { return kNoHandler; }
DWORD AppAuto::Add(APInfo*, LPCSTR, HWND*) { return kNoHandler; }
DWORD AppAuto::Empty(APInfo*, LPCSTR, HWND*) { return kNoHandler; }
DWORD AppAuto::Subtract(APInfo*, LPCSTR, HWND*) { return kNoHandler; }
DWORD AppAuto::DropTarget(APInfo*, HWND) { return kNoHandler; }

// Copy, rename and delete go to the handler of the generic kind 0. A plain handler in
// slot 0 would pass them to itself for ever, so the base operation of slot 0's own
// handler answers that the action is not supported.
#define PASS_TO_GENERIC(operation)                                   \
  DWORD AppAuto::operation(APInfo* app, LPCSTR name, HWND* result) { \
    AppAuto* generic = Slot(app, 0);                                 \
    if (!generic || generic == this) return kNoHandler;              \
    return generic->operation(app, name, result);                    \
  }
// A handler in slot 4 that does not override Copy reaches slot 0's Copy. If slot 0 holds a plain
// AppAuto, that call finds itself as the generic handler and answers kNoHandler.
PASS_TO_GENERIC(Copy)
PASS_TO_GENERIC(Rename)
PASS_TO_GENERIC(doDelete)
#undef PASS_TO_GENERIC

AppAuto::~AppAuto() = default;

// The slot takes ownership: the handler must come from new, because it is deleted when the slot is
// registered again or released. A null handler installs a plain AppAuto with the default answers.
// If that allocation fails the slot stays empty, and dispatching to it answers kNoHandler.
SRVAPI DWORD AppAutoRegister(APInfo* app, LONG kind, AppAuto* handler) {
  if (!app || kind < 0 || kind >= AP_FILEOBJ_KINDS) return 0;
  delete app->autoObjects[kind];
  app->autoObjects[kind] = nullptr;
  if (!handler) handler = new (std::nothrow) AppAuto;
  app->autoObjects[kind] = handler;
  return 0;
}

// Actions on a window alone pass no name, so kind 0 here means slot 0 itself.
SRVAPI DWORD AppAuto_Identify(APInfo* app, LONG kind, HWND window, LONG* fileObject) {
  return Dispatch(app, kind, nullptr, false, [&](AppAuto* h) { return h->Identify(app, window, fileObject); });
}
SRVAPI DWORD AppAuto_New(APInfo* app, LONG kind, HWND* result) {
  return Dispatch(app, kind, nullptr, false, [&](AppAuto* h) { return h->New(app, result); });
}
SRVAPI DWORD AppAuto_Close(APInfo* app, LONG kind, HWND window) {
  return Dispatch(app, kind, nullptr, false, [&](AppAuto* h) { return h->Close(app, window); });
}
SRVAPI DWORD AppAuto_DropTarget(APInfo* app, LONG kind, HWND window) {
  return Dispatch(app, kind, nullptr, false, [&](AppAuto* h) { return h->DropTarget(app, window); });
}
SRVAPI DWORD AppAuto_Save(APInfo* app, LONG kind, HWND window, LPCSTR name) {
  return Dispatch(app, kind, name, true, [&](AppAuto* h) { return h->Save(app, window, name); });
}

#define NAMED_DISPATCH(function, operation)                                                              \
  SRVAPI DWORD function(APInfo* app, LONG kind, LPCSTR name, HWND* result) {                             \
    return Dispatch(app, kind, name, true, [&](AppAuto* h) { return h->operation(app, name, result); }); \
  }
NAMED_DISPATCH(AppAuto_Attach, Attach)
NAMED_DISPATCH(AppAuto_Open, Open)
NAMED_DISPATCH(AppAuto_Design, Design)
NAMED_DISPATCH(AppAuto_Print, Print)
NAMED_DISPATCH(AppAuto_InfoStructure, InfoStructure)
NAMED_DISPATCH(AppAuto_Restructure, Restructure)
NAMED_DISPATCH(AppAuto_Export, Export)
NAMED_DISPATCH(AppAuto_Sort, Sort)
NAMED_DISPATCH(AppAuto_Add, Add)
NAMED_DISPATCH(AppAuto_Empty, Empty)
NAMED_DISPATCH(AppAuto_Subtract, Subtract)
NAMED_DISPATCH(AppAuto_Copy, Copy)
NAMED_DISPATCH(AppAuto_Rename, Rename)
NAMED_DISPATCH(AppAuto_Delete, doDelete)
#undef NAMED_DISPATCH

namespace coresvc {
// The loop variable is a reference, so the null goes into the record's own array and a later
// dispatch finds an empty slot. The record must exist, as it is not tested here.
void ReleaseAutoObjects(APInfo* app) {
  for (AppAuto*& slot : app->autoObjects) {
    delete slot;
    slot = nullptr;
  }
}
}  // namespace coresvc
