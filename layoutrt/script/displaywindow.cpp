// The windows of a Form value's document as scripts move, size, show, hide and query them, with
// a Form and of the running form: positions in twips, the window states, bringing a document to
// the front, turning its pages, its file name, icon and window handles, the desktop's standard
// toolbar, and the user-interface commands sent to the form as a whole.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/forms.h"
#include "deskproto/messages.h"
#include "deskproto/scripttoolbar.h"
#include "displayint.h"
#include "kelrun/RTL/common.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "layoutrt/status.h"
#include "win32/shellapi.h"
#include "win32/user.h"

#ifndef WM_MDIACTIVATE
#define WM_MDIACTIVATE 0x0222
#endif

namespace lrdisplaywindow {
using namespace layoutrt::display;
using A = kelDatum* const*;

constexpr std::uint32_t kWinStyleMaximize = 0x01000000, kWinStyleMinimize = 0x20000000;
constexpr std::uint32_t kOpenedAsDialog = 0x1000, kHiddenDocument = 0x4000;  // the document's window state
constexpr std::uint32_t kShowPending = 0x4000;                              // the document's show word
constexpr std::uint32_t kChildVisibility = 24;  // WM_CHILDNOTIFY: a document window changed visibility
constexpr int kUnassigned = 34832, kCannotConvert = 34837, kErrFileNotFound = 35063;

// Set only while minimize shows the window: the form window is not activated then.
bool gMinimizing = false;

// What a window method acts on: the Form value's document (the open check raising first), or
// the running form's when the method has no Form.
struct Target {
  kelDisplay* value = nullptr;
  UIManager* document = nullptr;
  HWND frame = nullptr;
  std::uint8_t classId = kelClassForm;
};
Target formTarget(A a) {
  Target t;
  t.value = kelDisplayOf(a[0]);
  if (!t.value) kelexec::kelTFInternalError(34818, ".\\ui\\display", __LINE__);
  kelDisplay::checkOpen(t.value, 1);
  t.document = documentOf(t.value->scope);
  t.frame = t.document ? frameOf(t.document) : kelDisplay::frameOf(t.value);
  t.classId = t.value->classId;
  return t;
}
Target selfTarget() {
  Target t;
  t.document = runningForm();
  t.frame = t.document ? frameOf(t.document) : nullptr;
  return t;
}
template <bool WithForm>
Target targetOf(A a) {
  return WithForm ? formTarget(a) : selfTarget();
}
bool alive(HWND w) { return w && IsWindow(w); }

// An assigned value as a LongInt (numbers cut toward zero, a text of digits read); false when
// it has none.
bool toLong(kelDatum* v, std::int32_t& out) {
  if (!v || !kelIsAssigned(v)) return false;
  switch (v->classId) {
    case kelClassSmallInt: out = kelSmallIntValue(v); return true;
    case kelClassLongInt: out = kelLongIntValue(v); return true;
    case kelClassLogical: out = std::int32_t(static_cast<kelLogical*>(v)->value); return true;
    case kelClassNumber: {
      const double d = static_cast<kelNumber*>(v)->value;
      if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
      out = std::int32_t(d);
      return true;
    }
    case kelClassString: {
      char text[64] = {};
      if (!kelArgToString(v, text, int(sizeof text))) return false;
      char* end = nullptr;
      errno = 0;
      const long n = std::strtol(text, &end, 10);
      if (end == text || *end || errno || n < INT32_MIN || n > INT32_MAX) return false;
      out = std::int32_t(n);
      return true;
    }
    default: return false;
  }
}

HWND desktopOf(const Target& t) {
  if (HWND d = kelexec::kelRunDesktop()) return d;
  if (HWND d = t.frame ? GetDesktop(t.frame) : nullptr) return d;
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}
HWND mdiClientOf(HWND desktop) {
  return desktop ? reinterpret_cast<HWND>(SendMessageA(desktop, WM_GETMDICLIENT, 0, 0)) : nullptr;
}

// Twips and pixels with the desktop window's resolution.
struct Scale {
  int x = 96, y = 96;
  explicit Scale(HWND desktop) {
    if (HDC dc = GetDC(desktop)) {
      if (int v = GetDeviceCaps(dc, LOGPIXELSX); v > 0) x = v;
      if (int v = GetDeviceCaps(dc, LOGPIXELSY); v > 0) y = v;
      ReleaseDC(desktop, dc);
    }
  }
  static int toPixels(std::int32_t twips, int dpi) {
    const std::int64_t n = std::int64_t(twips) * dpi;
    return int((n >= 0 ? n + 720 : n - 720) / 1440);
  }
  static std::int32_t toTwips(int pixels, int dpi) {
    const std::int64_t n = std::int64_t(pixels) * 1440;
    return std::int32_t((n >= 0 ? n + dpi / 2 : n - dpi / 2) / dpi);
  }
};

void assignLong(kelDatum* variable, std::int32_t n) {
  kelDatum* v = variable ? kelResolveOperand(variable) : nullptr;
  if (!v) return;
  kelRetype(v, kelClassLongInt);
  kelAssignLong(v, n);
}
// A query's Logical result: a variable of another fixed class cannot take it.
int logicalResult(kelDatum* r, bool value) {
  if (r && r->classId != kelClassLogical && r->classId != kelClassAnyType) {
    kelScriptError e{kelMsgClass, kCannotConvert};
    e.classA = r->classId;
    e.classB = kelClassLogical;
    kelRaise(e);
  }
  return answer(r, value);
}
int stringResult(kelDatum* r, const char* text) {
  if (!r) return 1;
  if (r->classId != kelClassString && r->classId != kelClassAnyType) {
    kelScriptError e{kelMsgClass, kCannotConvert};
    e.classA = r->classId;
    e.classB = kelClassString;
    kelRaise(e);
  }
  kelRetype(r, kelClassString);
  kelAssignString(r, text ? text : "");
  return 1;
}

// The show operation of display values: the window shown with a show command (0 hides it), the
// command taken from the style the document was opened with unless it asks for a state itself.
void showWindow(const Target& t, int command) {
  // The desktop window of an Application value has no document to show.
  if (t.classId == kelClassApplication) {
    if (alive(t.frame)) ShowWindow(t.frame, command);
    return;
  }
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  HWND frame = t.frame;
  FormMgr* f = FMrecord(t.document);
  const std::uint32_t openStyle = t.value ? t.value->openStyle : 0;
  if (command == SW_HIDE) {
    const bool enabled = alive(frame) && IsWindowEnabled(frame);
    if (alive(frame)) EnableWindow(frame, FALSE);
    APactivateNextWindow(frame);
    if (enabled && alive(frame)) EnableWindow(frame, TRUE);
  } else {
    if (f) f->windowState &= ~kHiddenDocument;
    if (alive(frame)) EnableWindow(frame, TRUE);
    if (HWND form = formWindowOf(t.document); alive(form)) EnableWindow(form, TRUE);
    if (command != SW_SHOWMAXIMIZED && command != SW_SHOWMINIMIZED) {
      if (openStyle & kWinStyleMaximize)
        command = SW_SHOWMAXIMIZED;
      else if (openStyle & kWinStyleMinimize)
        command = SW_SHOWMINIMIZED;
    }
  }
  if (alive(frame)) {
    if (command == SW_HIDE && IsZoomed(frame)) ShowWindow(frame, SW_SHOWNORMAL);
    ShowWindow(frame, command);
  }
  if (f) f->showWord &= ~kShowPending;
  HWND desktop = desktopOf(t);
  if (desktop) APupdateWindow(desktop);
  if (command != SW_HIDE && !gMinimizing) {
    HWND focus = GetFocus();
    HWND client = mdiClientOf(desktop);
    if (focus && (focus == client || focus == desktop)) {
      if (HWND form = formWindowOf(t.document); alive(form)) APactivateWindow(form);
    }
  }
  kelexec::kelRestoreEnv(&saved);
}

// A document window's change of visibility, for the desktop's window list.
void tellVisibility(const Target& t) {
  HWND desktop = desktopOf(t);
  HWND client = mdiClientOf(desktop);
  if (client && GetParent(t.frame) == client)
    SendMessageA(desktop, WM_CHILDNOTIFY, kChildVisibility, reinterpret_cast<LPARAM>(t.frame));
}

template <bool WithForm>
int minimize(int, A a, kelDatum*) {
  const Target t = targetOf<WithForm>(a);
  gMinimizing = true;
  try {
    showWindow(t, SW_MINIMIZE);
  } catch (...) {
    gMinimizing = false;
    throw;
  }
  gMinimizing = false;
  return 1;
}
template <bool WithForm>
int maximize(int, A a, kelDatum*) {
  showWindow(targetOf<WithForm>(a), SW_SHOWMAXIMIZED);
  return 1;
}
template <bool WithForm>
int hide(int, A a, kelDatum*) {
  const Target t = targetOf<WithForm>(a);
  const int enabled = t.document ? kelDisableFrame(t.document) : 0;
  showWindow(t, SW_HIDE);
  if (alive(t.frame)) tellVisibility(t);
  if (t.document) kelEnableFrame(t.document, enabled);
  return 1;
}
template <bool WithForm>
int show(int, A a, kelDatum*) {
  const Target t = targetOf<WithForm>(a);
  const bool wasVisible = alive(t.frame) && IsWindowVisible(t.frame);
  showWindow(t, SW_SHOW);
  if (alive(t.frame) && !IsZoomed(t.frame)) showWindow(t, SW_RESTORE);
  if (!wasVisible && alive(t.frame)) tellVisibility(t);
  return 1;
}

template <bool WithForm>
int isIconic(int, A a, kelDatum* r) {
  const Target t = targetOf<WithForm>(a);
  return logicalResult(r, alive(t.frame) && IsIconic(t.frame));
}
template <bool WithForm>
int isMaximized(int, A a, kelDatum* r) {
  const Target t = targetOf<WithForm>(a);
  return logicalResult(r, alive(t.frame) && IsZoomed(t.frame));
}
template <bool WithForm>
int isVisible(int, A a, kelDatum* r) {
  const Target t = targetOf<WithForm>(a);
  return logicalResult(r, alive(t.frame) && IsWindowVisible(t.frame));
}

// bringToTop: nothing while a dialog box of the desktop is up; a hidden or iconic window is
// shown first.
void bringToFront(const Target& t) {
  APInfo* app = AppGetInfo();
  if (app && (app->flags & APF_MODAL)) return;
  HWND frame = t.frame;
  if (!alive(frame)) return;
  if (!IsWindowVisible(frame) || IsIconic(frame)) showWindow(t, SW_SHOWNORMAL);
  HWND desktop = GetDesktop(frame);
  if ((t.classId == kelClassForm || t.classId == kelClassReport) && t.document) {
    KelSetWindowFocus(t.document);
    if (HWND form = formWindowOf(t.document); alive(form)) SetForegroundWindow(form);
    if (desktop) SendMessageA(desktop, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
    return;
  }
  if (desktop) {
    EnableWindow(desktop, TRUE);
    SetForegroundWindow(desktop);
  }
  BringWindowToTop(frame);
  EnableWindow(frame, TRUE);
  SetForegroundWindow(frame);
  if (desktop) SendMessageA(desktop, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
  SetFocus(frame);
}
template <bool WithForm>
int bringToTop(int, A a, kelDatum*) {
  bringToFront(targetOf<WithForm>(a));
  return 1;
}
int moveTo(int, A a, kelDatum* r) {
  const Target t = formTarget(a);
  answer(r, true);
  bringToFront(t);
  return 1;
}

// getPosition: the frame window's rectangle in twips, a dialog's in screen coordinates, any
// other document's relative to the desktop's document area.
template <bool WithForm>
int getPosition(int, A a, kelDatum*) {
  const Target t = targetOf<WithForm>(a);
  kelDatum* const* out = a + (WithForm ? 1 : 0);
  RECT rc{};
  if (alive(t.frame)) GetWindowRect(t.frame, &rc);
  POINT corner{rc.left, rc.top};
  const FormMgr* f = FMrecord(t.document);
  const bool dialog = f && (f->windowState & kOpenedAsDialog);
  HWND desktop = desktopOf(selfTarget());
  if (!desktop) desktop = desktopOf(t);
  if (t.classId != kelClassApplication && (t.classId == kelClassTableView || !dialog))
    if (HWND client = mdiClientOf(desktop)) ScreenToClient(client, &corner);
  const Scale s(desktop);
  assignLong(out[0], Scale::toTwips(corner.x, s.x));
  assignLong(out[1], Scale::toTwips(corner.y, s.y));
  assignLong(out[2], Scale::toTwips(rc.right - rc.left, s.x));
  assignLong(out[3], Scale::toTwips(rc.bottom - rc.top, s.y));
  return 1;
}

// setPosition: the four values (each assigned, then taken as LongInt; nothing happens when one
// does not convert) become the frame window's rectangle; a maximized or minimized window is put
// back to its normal state first.
template <bool WithForm>
int setPosition(int, A a, kelDatum*) {
  const Target t = targetOf<WithForm>(a);
  kelDatum* const* in = a + (WithForm ? 1 : 0);
  std::int32_t c[4] = {};
  for (int i = 0; i < 4; ++i) {
    kelDatum* v = in[i] ? kelResolveOperand(in[i]) : nullptr;
    if (!v || !kelIsAssigned(v)) fail(kUnassigned);
  }
  for (int i = 0; i < 4; ++i)
    if (!toLong(kelResolveOperand(in[i]), c[i])) return 1;
  HWND desktop = desktopOf(t);
  const Scale s(desktop);
  const int x = Scale::toPixels(c[0], s.x), y = Scale::toPixels(c[1], s.y);
  const int w = Scale::toPixels(c[2], s.x), h = Scale::toPixels(c[3], s.y);
  if (t.value) {
    t.value->left = x;
    t.value->top = y;
    t.value->width = w;
    t.value->height = h;
  }
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  if (alive(t.frame)) {
    if (IsWindowVisible(t.frame)) ShowWindow(t.frame, SW_SHOWNORMAL);
    MoveWindow(t.frame, x, y, w, h, TRUE);
  }
  kelexec::kelRestoreEnv(&saved);
  return 1;
}

// MoveToPage(page): page 0 does nothing; a code of the forms engine is logged as a warning.
template <bool WithForm>
int moveToPage(int, A a, kelDatum* r) {
  const Target t = targetOf<WithForm>(a);
  kelDatum* v = a[WithForm ? 1 : 0] ? kelResolveOperand(a[WithForm ? 1 : 0]) : nullptr;
  if (!v || !kelIsAssigned(v)) fail(kUnassigned);
  std::int32_t page = 0;
  if (!toLong(v, page) || page < INT16_MIN || page > INT16_MAX) fail(kCannotConvert);
  if (!t.document || page == 0) return 1;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  const int code = FormPageGoto(t.document, page);
  kelexec::kelRestoreEnv(&saved);
  if (code != 0) warn(code);
  return answer(r, code == 0);
}

// getFileName: the document's file name; without a Form, of the real self's document.
template <bool WithForm>
int getFileName(int, A a, kelDatum* r) {
  UIManager* document = WithForm ? formTarget(a).document : realSelfForm();
  const char* name = document ? static_cast<FormDocument*>(static_cast<UIObject*>(document))->fileName : nullptr;
  return stringResult(r, name);
}

// setIcon(file[, index]): the icon read from the file (its name taken in the desktop's session)
// becomes the icon of the frame window's class; a file without icons warns that it is missing.
// The answer is True.
template <bool WithForm>
int setIcon(int n, A a, kelDatum* r) {
  const Target t = targetOf<WithForm>(a);
  kelDatum* const* in = a + (WithForm ? 1 : 0);
  const int given = n - (WithForm ? 1 : 0);
  std::string name;
  if (!argText(in[0], name)) return answer(r, true);
  std::int32_t index = 0;
  if (given > 1 && in[1]) {
    kelDatum* v = kelResolveOperand(in[1]);
    if (v && kelIsAssigned(v) && !toLong(v, index)) index = 0;
  }
  if (t.value && t.document && t.classId != kelClassForm && t.classId != kelClassReport) return answer(r, true);
  HWND desktop = desktopOf(t);
  char path[VNM_PATH_MAX + 1] = {};
  VNMSession* session = desktop ? VNMgetSession(desktop) : nullptr;
  if (!session || VNMfullPathname(session, name.data(), path) != 0 || !path[0])
    std::snprintf(path, sizeof path, "%s", name.c_str());
  HINSTANCE module = desktop ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(desktop, GWLP_HINSTANCE)) : nullptr;
  HICON icon = ExtractIconA(module, path, UINT(index));
  if (icon == reinterpret_cast<HICON>(std::uintptr_t(1)))
    warn(kErrFileNotFound, path);
  else if (icon && alive(t.frame))
    SetClassLongPtrA(t.frame, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
  return answer(r, true);
}

template <bool Client, bool WithForm>
int windowHandle(int, A a, kelDatum* r) {
  const Target t = targetOf<WithForm>(a);
  HWND w = Client ? formWindowOf(t.document) : t.frame;
  if (r) {
    kelRetype(r, kelClassLongInt);
    kelAssignLong(r, std::int32_t(HandleToLong(w)));
  }
  return 1;
}

// An Application value's window handles: the desktop window of the running environment (no
// open check), and the MDI client inside it as the desktop's information item 1 gives it.
int applicationHandle(int, A, kelDatum* r) {
  kelClearErrorStack();
  HWND desktop = desktopOf(Target{});
  if (r) {
    kelRetype(r, kelClassLongInt);
    kelAssignLong(r, std::int32_t(HandleToLong(desktop)));
  }
  return 1;
}
int applicationClientHandle(int, A a, kelDatum* r) {
  kelClearErrorStack();
  const Target t = formTarget(a);
  HWND client = nullptr;
  if (alive(t.frame) && SendMessageA(t.frame, WM_GETDESKINFOLEN, DESKINFO_MDICLIENT, 0) == LRESULT(sizeof client))
    SendMessageA(t.frame, WM_GETDESKINFO, DESKINFO_MDICLIENT, reinterpret_cast<LPARAM>(&client));
  if (!client) client = mdiClientOf(t.frame);
  if (r) {
    kelRetype(r, kelClassLongInt);
    kelAssignLong(r, std::int32_t(HandleToLong(client)));
  }
  return 1;
}

// The desktop's standard toolbar.
constexpr char kStandardToolbar[] = "Standard";
int isToolBarShowing(int, A, kelDatum* r) {
  std::int32_t showing = 0;
  char name[sizeof kStandardToolbar];
  std::memcpy(name, kStandardToolbar, sizeof name);
  deskproto::ToolbarQuery query{&showing, name};
  if (HWND d = desktopOf(selfTarget()))
    SendMessageA(d, WM_SCRIPTTOOLBAR, deskproto::kToolbarIsVisible, reinterpret_cast<LPARAM>(&query));
  return answer(r, showing != 0);
}
template <int Code>
int showOrHideToolBar(int, A, kelDatum*) {
  char name[sizeof kStandardToolbar];
  std::memcpy(name, kStandardToolbar, sizeof name);
  if (HWND d = desktopOf(selfTarget())) SendMessageA(d, WM_SCRIPTTOOLBAR, Code, reinterpret_cast<LPARAM>(name));
  return 1;
}

// Commands to the whole form run the UIObject method of the same name on the value.
constexpr std::uint16_t uiObjectMethod(int number) { return std::uint16_t(kelClassUIObject * 256 + number); }
// The form's document as a UIObject value of its own, for the UIObject methods: they attach
// their receiver as an object of a form, which a Form value is not.
struct DocumentObject {
  alignas(8) unsigned char storage[sizeof(kelReference)];
  kelReference* ref() { return reinterpret_cast<kelReference*>(storage); }
  explicit DocumentObject(UIManager* document) {
    kelInitUIObject(ref());
    if (document) kelReference::attachTo(ref(), nullptr, 0, handleOf(document), 0);
  }
  ~DocumentObject() { kelDestroy(ref()); }
  DocumentObject(const DocumentObject&) = delete;
  DocumentObject& operator=(const DocumentObject&) = delete;
};
int onDocument(std::uint16_t method, int n, A a, kelDatum* r) {
  const Target t = formTarget(a);
  DocumentObject receiver(t.document);
  kelDatum* args[8] = {};
  const int count = n < 8 ? n : 8;
  for (int i = 0; i < count; ++i) args[i] = a[i];
  args[0] = receiver.ref();
  return kelCallProcedure(method, count, args, r);
}
template <int Number>
int asUIObject(int n, A a, kelDatum* r) {
  return onDocument(uiObjectMethod(Number), n, a, r);
}
constexpr int kUIObjectAction = 114, kUIObjectMenuAction = 115, kUIObjectPostAction = 116,
              kUIObjectKeyPhysical = 122, kUIObjectMouseEnter = 123;
// menuAction: in design mode the command goes to the form window as a menu command.
int menuAction(int n, A a, kelDatum* r) {
  const Target t = formTarget(a);
  if (!t.document || !inDesign(t.document)) return onDocument(uiObjectMethod(kUIObjectMenuAction), n, a, r);
  std::int32_t command = 0;
  if (!toLong(a[1] ? kelResolveOperand(a[1]) : nullptr, command) || command < INT16_MIN || command > INT16_MAX)
    return answer(r, false);
  if (HWND form = formWindowOf(t.document); alive(form))
    SendMessageA(form, WM_COMMAND, WPARAM(std::uint16_t(command)), 0);
  return answer(r, true);
}

constexpr std::uint8_t Fm = kelClassForm, Rp = kelClassReport, Ap = kelClassApplication;
const kelRoutineBinding kBindings[] = {
    {Fm, 30, "setPosition", setPosition<true>},
    {Fm, 31, "setPosition", setPosition<true>},
    {Fm, 32, "setPosition", setPosition<false>},
    {Fm, 33, "getPosition", getPosition<true>},
    {Fm, 34, "getPosition", getPosition<false>},
    {Fm, 40, "setIcon", setIcon<true>},
    {Fm, 41, "setIcon", setIcon<true>},
    {Fm, 42, "setIcon", setIcon<false>},
    {Fm, 43, "getFileName", getFileName<true>},
    {Fm, 44, "getFileName", getFileName<false>},
    {Fm, 46, "isIconic", isIconic<true>},
    {Fm, 47, "isIconic", isIconic<false>},
    {Fm, 48, "isMaximized", isMaximized<true>},
    {Fm, 49, "isMaximized", isMaximized<false>},
    {Fm, 50, "isMinimized", isIconic<true>},
    {Fm, 51, "isMinimized", isIconic<false>},
    {Fm, 52, "isVisible", isVisible<true>},
    {Fm, 53, "isVisible", isVisible<false>},
    {Fm, 56, "minimize", minimize<true>},
    {Fm, 57, "minimize", minimize<false>},
    {Fm, 58, "maximize", maximize<true>},
    {Fm, 59, "maximize", maximize<false>},
    {Fm, 60, "show", show<true>},
    {Fm, 61, "show", show<false>},
    {Fm, 62, "hide", hide<true>},
    {Fm, 63, "hide", hide<false>},
    {Fm, 64, "bringToTop", bringToTop<true>},
    {Fm, 65, "bringToTop", bringToTop<false>},
    {Fm, 66, "action", asUIObject<kUIObjectAction>},
    {Fm, 67, "menuAction", menuAction},
    {Fm, 68, "postAction", asUIObject<kUIObjectPostAction>},
    {Fm, 72, "KeyPhysical", asUIObject<kUIObjectKeyPhysical>},
    {Fm, 73, "MouseEnter", asUIObject<kUIObjectMouseEnter>},
    {Fm, 74, "MouseExit", asUIObject<kUIObjectMouseEnter + 1>},
    {Fm, 75, "MouseMove", asUIObject<kUIObjectMouseEnter + 2>},
    {Fm, 76, "MouseDown", asUIObject<kUIObjectMouseEnter + 3>},
    {Fm, 77, "MouseUp", asUIObject<kUIObjectMouseEnter + 4>},
    {Fm, 78, "MouseDouble", asUIObject<kUIObjectMouseEnter + 5>},
    {Fm, 79, "MouseRightDown", asUIObject<kUIObjectMouseEnter + 6>},
    {Fm, 80, "MouseRightUp", asUIObject<kUIObjectMouseEnter + 7>},
    {Fm, 81, "MouseRightDouble", asUIObject<kUIObjectMouseEnter + 8>},
    {Fm, 82, "MoveToPage", moveToPage<false>},
    {Fm, 83, "MoveToPage", moveToPage<true>},
    {Fm, 84, "moveTo", moveTo},
    {Fm, 91, "isSpeedBarShowing", isToolBarShowing},
    {Fm, 92, "isToolBarShowing", isToolBarShowing},
    {Fm, 93, "hideSpeedBar", showOrHideToolBar<2>},
    {Fm, 94, "hideToolBar", showOrHideToolBar<2>},
    {Fm, 95, "showSpeedBar", showOrHideToolBar<1>},
    {Fm, 96, "showToolBar", showOrHideToolBar<1>},
    {Fm, 149, "windowHandle", windowHandle<false, true>},
    {Fm, 150, "windowHandle", windowHandle<false, false>},
    {Fm, 151, "windowClientHandle", windowHandle<true, true>},
    {Fm, 152, "windowClientHandle", windowHandle<true, false>},
    // The Report's window methods are the Form's.
    {Rp, 30, "getPosition", getPosition<true>},
    {Rp, 31, "setPosition", setPosition<true>},
    {Rp, 32, "setPosition", setPosition<true>},
    {Rp, 36, "getFileName", getFileName<true>},
    {Rp, 37, "setIcon", setIcon<true>},
    {Rp, 38, "isIconic", isIconic<true>},
    {Rp, 39, "isMaximized", isMaximized<true>},
    {Rp, 40, "isMinimized", isIconic<true>},
    {Rp, 41, "isVisible", isVisible<true>},
    {Rp, 44, "minimize", minimize<true>},
    {Rp, 45, "maximize", maximize<true>},
    {Rp, 46, "show", show<true>},
    {Rp, 47, "hide", hide<true>},
    {Rp, 48, "bringToTop", bringToTop<true>},
    {Rp, 78, "MoveToPage", moveToPage<true>},
    {Rp, 65, "getFileName", getFileName<true>},
    {Rp, 67, "windowHandle", windowHandle<false, true>},
    {Rp, 68, "windowClientHandle", windowHandle<true, true>},
    // The Application runs the Form's window methods on the desktop window.
    {Ap, 0, "setPosition", setPosition<true>},
    {Ap, 1, "setPosition", setPosition<true>},
    {Ap, 2, "getPosition", getPosition<true>},
    {Ap, 5, "setIcon", setIcon<true>},
    {Ap, 6, "setIcon", setIcon<true>},
    {Ap, 7, "isIconic", isIconic<true>},
    {Ap, 8, "isMaximized", isMaximized<true>},
    {Ap, 9, "isMinimized", isIconic<true>},
    {Ap, 10, "isVisible", isVisible<true>},
    {Ap, 11, "minimize", minimize<true>},
    {Ap, 12, "maximize", maximize<true>},
    {Ap, 13, "show", show<true>},
    {Ap, 14, "hide", hide<true>},
    {Ap, 15, "bringToTop", bringToTop<true>},
    {Ap, 16, "windowHandle", applicationHandle},
    {Ap, 17, "windowClientHandle", applicationClientHandle},
};
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace lrdisplaywindow
