// The System procedures that reach the interpreter: the error stack, Fail, message boxes,
// Message, sleep, Execute, the global values, profiling, constants and the small switches.
// They join the class library's routine registry when the interpreter loads.
#include <strings.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/ansidrv.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/forms.h"
#include "coresvc/strutil.h"
#include "kelenv.h"
#include "kelexec/kelexec.h"
#include "kelexec/sysprocs.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/sys/system.h"
#include "win32/module.h"
#include "win32/profile.h"
#include "win32/sysinfo.h"
#include "win32/time.h"

extern char** environ;

namespace kelexec {

namespace {

using D = kelDatum;
using A = kelDatum* const*;
constexpr std::uint8_t Sys = kelClassSystem;

// A value of a built-in class held for one conversion.
struct Temp {
  alignas(8) unsigned char storage[72] = {};
  D* v() { return reinterpret_cast<D*>(storage); }
  explicit Temp(void (*init)(D*)) { init(v()); }
  ~Temp() { kelDestroy(v()); }
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;
};

// An argument converted into a value of a class through the value model's assignment: an
// unassigned argument raises 34832, an unsuitable one the conversion error.
void convert(D* arg, D* into) {
  D* v = kelResolveOperand(arg);
  if (!kelIsAssigned(v) && !kelIsError(v)) {
    kelScriptError e{kelMsgClass, kErrUnassigned};
    kelRaise(e);
  }
  kelAssign(into, v, 0);
}
std::string textOf(D* arg) {
  Temp t(kelInitString);
  convert(arg, t.v());
  return kelTextOf(t.v());
}
std::int32_t longOf(D* arg) {
  Temp t(kelInitLongInt);
  convert(arg, t.v());
  return kelLongIntValue(t.v());
}
std::int32_t smallOf(D* arg) {
  Temp t(kelInitSmallInt);
  convert(arg, t.v());
  return kelSmallIntValue(t.v());
}
bool logicalOf(D* arg) {
  Temp t(kelInitLogical);
  convert(arg, t.v());
  return static_cast<kelLogical*>(t.v())->value != 0;
}
double numberOf(D* arg) {
  Temp t(kelInitNumber);
  convert(arg, t.v());
  return static_cast<kelNumber*>(t.v())->value;
}
// The text of an argument, or false when it has none (unassigned, or no text form).
bool tryText(D* arg, std::string* out) {
  try {
    *out = textOf(arg);
    return true;
  } catch (const kelScriptError&) {
    return false;
  }
}

int setLogical(D* r, bool b) {
  if (!r) return 1;
  kelRetype(r, kelClassLogical);
  kelAssignLong(r, b ? 1 : 0);
  return 1;
}
int setLong(D* r, std::int32_t n, int classId = kelClassLongInt) {
  if (!r) return 1;
  kelRetype(r, classId);
  kelAssignLong(r, n);
  return 1;
}
int setText(D* r, const char* t) {
  if (!r) return 1;
  kelRetype(r, kelClassString);
  kelAssignString(r, t);
  return 1;
}
int setFalse(D* r) { return setLogical(r, false); }

APInfo* app() { return kelAPInfo(); }

// ---- Error stack --------------------------------------------------------------------------------

// Fail(): fails with the logged error; without one, 34821 says so.
int fail0(int, A, D*) {
  if (kelTFErrorCode() == 0) kelTFError(kelMsgClass, 34821);
  kelTFFail();
  return 0;
}
// Logs an entry on the error stack of the form that the real self belongs to (the running
// form's when the form services name none), unless that stack holds more than 10 entries.
void logOnRealSelfsForm(int severity, int code, const char* text) {
  std::uint32_t object = kelRealSelf();
  if (!object) object = _get_gEnv()->self;
  const kelFormServices* fs = kelGetFormServices();
  const std::uint32_t form = fs && fs->managerOf && object ? fs->managerOf(object) : 0;
  APInfo* a = form && fs->appOf ? fs->appOf(form) : nullptr;
  if (!a) a = app();
  if (!a || a->errorStack.count > 10) return;
  if (a->errorStack.nesting == 0) OpenErrorStack(a);
  OpenErrorStack(a);
  LogErrorStackString(a, DWORD(code), severity, text);
  CloseErrorStack(a);
}
// Logs (code, text) on the stack of the real self's form, as an error or a warning; false
// when an argument cannot be read.
bool logPair(A a, int severity) {
  std::string text;
  if (!tryText(a[1], &text)) return false;
  std::int32_t code = 0;
  try {
    code = smallOf(a[0]);
  } catch (const kelScriptError&) {
    return false;
  }
  if (text.size() > 260) text.resize(260);
  logOnRealSelfsForm(severity, int(std::uint16_t(code)), text.c_str());
  return true;
}
int fail2(int, A a, D*) {
  if (logPair(a, 1)) kelTFFail();
  return 1;
}
int errorLog(int, A a, D*) {
  logPair(a, 0);
  return 1;
}
int errorCode(int, A, D* r) { return setLong(r, std::int16_t(kelTFErrorCode()), kelClassSmallInt); }
int errorNativeCode(int, A, D* r) { return setLong(r, kelTFNativeCode()); }
int errorMessage(int, A, D* r) { return setText(r, kelTFErrorMsg()); }
int errorHasErrorCode(int, A a, D* r) {
  std::int32_t code = 0;
  try {
    code = smallOf(a[0]);
  } catch (const kelScriptError&) {
    return 1;  // the result stays unassigned
  }
  return setLogical(r, HasStackedError(app(), DWORD(std::uint16_t(code)), nullptr) != 0);
}
int errorHasNativeErrorCode(int, A a, D* r) {
  std::int32_t code = 0;
  try {
    code = longOf(a[0]);
  } catch (const kelScriptError&) {
    return 1;
  }
  return setLogical(r, HasStackedNative(app(), code, nullptr) != 0);
}
int errorTrapOnWarnings(int, A a, D*) {
  kelTFTrapOnWarnings(logicalOf(a[0]) ? 1 : 0);
  return 1;
}
int errorIsTrapOnWarnings(int, A, D* r) {
  kelEnvironment* env = kelRunEnvironment();
  return setLogical(r, env && (env->scriptOptions & 1));
}
int errorPop(int, A, D* r) {
  APInfo* a = app();
  const bool popped = a && PopErrorStack(a) != 0;
  return setLogical(r, popped && a->errorStack.count > 0);
}
int errorClear(int, A, D*) {
  kelTFClearStack();
  return 1;
}
// ErrorShow([topHelp[, bottomHelp]]): the stack's dialog; True for Yes or OK. The stack moves to
// the previous-stack slot.
int errorShow(int n, A a, D* r) {
  kelSavedEnv saved;
  kelSaveEnv(&saved);
  int answer = 8;
  std::string texts[2];
  bool readable = true;
  for (int i = 0; i < n && i < 2; ++i) {
    readable = readable && tryText(a[i], &texts[i]);
    if (texts[i].size() > 260) texts[i].resize(260);
  }
  try {
    if (r) kelRetype(r, kelClassLogical);
  } catch (const kelScriptError&) {
    readable = false;
  }
  if (readable && app() && app()->errorStack.count > 0)
    answer = int(ShowErrorStackDialog(app(), 12, n > 0 ? texts[0].c_str() : nullptr, n > 1 ? texts[1].c_str() : nullptr,
                                      nullptr, nullptr));
  kelRestoreEnv(&saved);
  return setLogical(r, answer == IDYES || answer == IDOK);
}

// ---- Message boxes ------------------------------------------------------------------------------

const char* resultText(int code) {
  switch (code) {
    case IDOK: return "Ok";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    default: return "No";
  }
}
// The text of a caption or message argument: "<N/A>" when it is unassigned or has no text.
std::string boxText(D* arg) {
  D* v = kelResolveOperand(arg);
  if (!kelIsAssigned(v)) return "<N/A>";
  kelScratchString scratch;
  D* t = nullptr;
  try {
    t = kelAsString(v, &scratch);
  } catch (const kelScriptError&) {
    t = nullptr;
  }
  if (!t) return "<N/A>";
  const char* s = kelStringText(t);
  return s ? std::string(s, kelStringLength(t)) : std::string();
}
std::string withoutControls(std::string s) {
  std::string out;
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 32) out += c;
  return out;
}

// The running form's nested-loop bit, which defers a close asked for while a modal wait runs;
// the form closes afterwards.
struct CloseDeferral {
  std::uint32_t* flags = nullptr;
  std::uint32_t old = 0;
  CloseDeferral() {
    const kelFormServices* fs = kelGetFormServices();
    const std::uint32_t form = _get_gEnv()->form;
    flags = fs && fs->documentFlags && form ? fs->documentFlags(form) : nullptr;
    if (flags) old = *flags, *flags |= 0x20;
  }
  ~CloseDeferral() {
    if (flags) *flags = (*flags & ~0x20u) | (old & 0x20u);
  }
};

HWND frameWindow() {
  const kelFormServices* fs = kelGetFormServices();
  const std::uint32_t form = _get_gEnv()->form;
  HWND w = fs && fs->windowOf && form ? fs->windowOf(form) : nullptr;
  return w ? w : _get_gEnv()->window;
}

// Shows a message box for the running form and answers the button code. Paint messages that
// arrive just before the box are held back and repainted afterwards; an exit request that is
// dispatched meanwhile is not posted a second time.
int messageBox(D* captionArg, D* textArg, UINT style) {
  const std::string caption = boxText(captionArg);
  const std::string text = boxText(textArg);
  kelSavedEnv saved;
  kelSaveEnv(&saved);
  const std::string shownCaption = withoutControls(caption);
  HWND frame = frameWindow();
  HWND desktop = kelRunDesktop();
  int code = 0;
  std::vector<HWND> painted;
  {
    CloseDeferral deferral;
    YieldNow(desktop, 100);
    const BOOL wasEnabled = frame ? IsWindowEnabled(frame) : FALSE;
    HWND focus = GetFocus();
    if (frame) EnableWindow(frame, FALSE);
    if (desktop) APupdateWindow(desktop);
    MSG msg;
    for (int i = 0; i < 20 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      kelRestoreEnv(&saved);
      if (msg.message == WM_PAINT && msg.hwnd) {
        if (painted.size() < 20) painted.push_back(msg.hwnd);
        ValidateRect(msg.hwnd, nullptr);
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    kelRestoreEnv(&saved);
    HWND owner = desktop ? VNMgetFocusWindow(desktop) : nullptr;
    if (!owner) owner = frame;
    const bool ownerIsForm = owner && APgetForm(owner) != nullptr;
    code = MessageBoxA(owner, text.c_str(), shownCaption.c_str(), style);
    if (frame) EnableWindow(frame, wasEnabled);
    kelRestoreEnv(&saved);
    YieldNow(desktop, 100);
    if (ownerIsForm) {
      if (focus && IsWindow(focus))
        APactivateWindowOrNext(focus);
      else if (desktop)
        APactivateNextWindow(desktop);
    }
  }
  for (auto it = painted.rbegin(); it != painted.rend(); ++it)
    if (IsWindow(*it)) InvalidateRect(*it, nullptr, TRUE);
  kelRestoreEnv(&saved);
  YieldNow(desktop, 10);
  kelRestoreEnv(&saved);
  if (desktop) UpdateWindow(desktop);
  return code;
}
template <UINT Style>
int msgNoAnswer(int, A a, D*) {
  messageBox(a[0], a[1], Style);
  return 1;
}
template <UINT Style>
int msgAnswer(int, A a, D* r) {
  if (r) kelRetype(r, kelClassString);
  const int code = messageBox(a[0], a[1], Style);
  return setText(r, resultText(code));
}

// Message(value, ...): the texts joined (up to 255 characters) to the status line.
int message(int n, A a, D*) {
  if (n == 0) return 1;
  if (n < 0 || n > 64) kelTFError(kelMsgClass, 34818);
  std::string text;
  for (int i = 0; i < n; ++i) {
    D* v = kelResolveOperand(a[i]);
    const unsigned c = v->classId;
    if (c > kelClassLogical && c != kelClassValueProp && c != kelClassUIObject && c != kelClassDDE && c != 67) {
      kelScriptError e{kelMsgClass, 34837};
      e.classA = c;
      e.classB = kelClassAnyType;
      kelRaise(e);
    }
    if (!kelIsAssigned(v)) {
      text += "<N/A>";
    } else if (!kelIsBlank(v)) {
      char buffer[261] = {};
      if (!kelArgToString(v, buffer, sizeof buffer)) continue;
      kelScratchString scratch;
      D* t = nullptr;
      try {
        t = kelAsString(v, &scratch);
      } catch (const kelScriptError&) {
        t = nullptr;
      }
      if (t && kelStringText(t)) text.append(kelStringText(t), kelStringLength(t));
    }
    if (text.size() >= 255) break;
  }
  if (text.size() > 255) text.resize(255);
  text = withoutControls(text);
  kelSetStatusText(text.c_str());
  return 1;
}

// ---- sleep --------------------------------------------------------------------------------------

// Lets messages through: one (ms < 0 with once) or all that come until ms have passed. The exit
// request of the desktop ends the wait and is posted again so that the desktop still closes.
void pump(bool once, double ms) {
  HWND frame = frameWindow();
  HWND desktop = kelRunDesktop();
  const bool hadFocus = frame && APhasFocus(frame);
  kelSavedEnv saved;
  kelSaveEnv(&saved);
  {
    CloseDeferral deferral;
    if (desktop) APupdateWindow(desktop);
    const DWORD start = GetTickCount();
    MSG msg;
    for (;;) {
      if (!once && double(DWORD(GetTickCount() - start)) >= ms) break;
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        kelRestoreEnv(&saved);
        if (desktop && APhasExitMsg(desktop, &msg, 1)) break;
        kelCheckBreak();
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      } else if (!once) {
        Sleep(1);
      }
      if (once) break;
    }
    kelRestoreEnv(&saved);
  }
  if (hadFocus && !GetFocus() && frame) APactivateWindow(frame);
}
int sleep0(int, A, D*) {
  pump(true, 0);
  return 1;
}
int sleep1(int, A a, D*) {
  const double ms = numberOf(a[0]);
  if (!(ms > 0)) return 1;  // 0, negative and not a number: nothing to wait for
  pump(false, ms);
  return 1;
}

// ---- Execute ------------------------------------------------------------------------------------

int execute(int n, A a, D* r) {
  setFalse(r);
  std::string command;
  {
    D* v = kelResolveOperand(a[0]);
    Temp t(kelInitString);
    try {
      convert(v, t.v());
    } catch (const kelScriptError& e) {
      if (e.messageId == kErrUnassigned) throw;
      kelScriptError c{kelMsgClass, 34835};
      c.classA = kelMessageClassOf(v);
      c.classB = kelClassString;
      kelRaise(c);
    }
    command = kelTextOf(t.v());
  }
  if (command.size() > 260) command.resize(260);
  const bool wait = n > 1 ? logicalOf(a[1]) : false;
  const int show = n > 2 ? smallOf(a[2]) : 1;
  const int rc = Spawn(_get_gEnv()->window, command.c_str(), wait ? 1 : 0, show);
  if (rc == 0) return setLogical(r, true);
  kelTFError(kelMsgClass, 34874, ".");
}

// ---- Global values, profiling, small switches -------------------------------------------------------

Temp* gGlobals[3] = {};
template <int N>
int global(int, A, D* r) {
  if (gGlobals[N] && r) kelAssign(r, gGlobals[N]->v(), 0);
  return 1;
}
template <int N>
int setGlobal(int, A a, D*) {
  if (!gGlobals[N]) gGlobals[N] = new Temp(kelInitAnyType);  // kept for the process
  kelAssign(gGlobals[N]->v(), kelResolveOperand(a[0]), 0);
  return 1;
}

struct {
  DWORD start = 0, stop = 0;
  bool running = false;
} gProfile;
int startProfiling(int, A, D*) {
  gProfile.stop = 0;
  gProfile.running = true;
  gProfile.start = GetTickCount();
  return 1;
}
int stopProfiling(int, A, D*) {
  if (gProfile.running) gProfile.stop = GetTickCount(), gProfile.running = false;
  return 1;
}
// While profiling still runs, the time so far.
int getProfilingTime(int, A, D* r) {
  const DWORD end = gProfile.running ? GetTickCount() : gProfile.stop;
  return setLong(r, std::int32_t(end - gProfile.start));
}

int beep(int, A, D*) {
  MessageBeep(0);
  return 1;
}
int sound(int, A a, D*) {
  const std::int32_t freq = longOf(a[0]);
  const std::int32_t duration = longOf(a[1]);
  Beep(DWORD(freq), DWORD(duration));
  return 1;
}
int cpuClock(int, A, D* r) { return setLong(r, std::int32_t(GetTickCount())); }
int cpuClockNumber(int, A, D* r) {
  if (!r) return 1;
  kelRetype(r, kelClassNumber);
  kelAssignDouble(r, double(GetTickCount()));
  return 1;
}
int startUpTime(int, A, D* r) { return setLong(r, std::int32_t(kelStartUpTime())); }
int version(int, A, D* r) { return setText(r, "11.00.233"); }
int debug(int, A, D*) { return 1; }

bool gExtendedCharacters = false;
int enableExtendedCharacters(int, A a, D* r) {
  const bool on = logicalOf(a[0]);
  setLogical(r, gExtendedCharacters);
  gExtendedCharacters = on;
  return 1;
}
// Form.disablePreviousError(yesNo): the previous state of the switch, then the new one.
bool gPreviousErrorDisabled = false;
int disablePreviousError(int, A a, D* r) {
  const bool on = logicalOf(a[0]);
  setLogical(r, gPreviousErrorDisabled);
  gPreviousErrorDisabled = on;
  return 1;
}
// Form.disableBreakMessage(yesNo): True when the Ctrl+Break watcher was off; True stops it, False
// starts it.
int disableBreakMessage(int, A a, D* r) {
  const bool on = logicalOf(a[0]);
  setLogical(r, !kelWatcherRunning());
  if (on)
    DeactivateCtrlBreak(app());
  else
    ActivateCtrlBreak(app());
  return 1;
}

std::int32_t gSqlUpdates = 0;
int sqlUpdates(int, A a, D*) {
  gSqlUpdates = logicalOf(a[0]) ? 1 : 0;
  return 1;
}
int languageDriver(int, A, D* r) {
  char name[64] = {};
  ansiGetName(name);
  return setText(r, name);
}
template <int Key>
int keyDown(int, A, D* r) {
  return setLogical(r, (GetAsyncKeyState(Key) & 0x8000) != 0);
}
int openSQLEditor(int, A, D* r) { return setFalse(r); }

// isTableCorrupt(tableName[, errorName]): the engine's table-utility library checks the table.
// The library is looked for in the program folder only.
int isTableCorrupt(int n, A a, D* r) {
  setFalse(r);
  std::string names[2] = {textOf(a[0]), n > 1 ? textOf(a[1]) : std::string()};
  VNMSession* session = app() ? app()->session : nullptr;
  char full[2][VNM_PATH_MAX + 1] = {};
  for (int i = 0; i < n && i < 2; ++i) {
    std::strncpy(full[i], names[i].c_str(), VNM_PATH_MAX);
    char out[VNM_PATH_MAX + 1] = {};
    if (session && VNMfullPathname(session, full[i], out) == 0) std::strcpy(full[i], out);
  }
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path);
  const std::size_t slash = folder.find_last_of("\\/");
  if (slash == std::string::npos) return 1;
  const std::string library = folder.substr(0, slash + 1) + "ZQUTIL32.DLL";
  if (GetFileAttributesA(library.c_str()) == INVALID_FILE_ATTRIBUTES) return 1;
  HMODULE m = LoadLibraryA(library.c_str());
  if (!m) return 1;
  typedef WORD(WINAPI * Init)(WORD*);
  typedef WORD(WINAPI * Exit)(WORD);
  typedef WORD(WINAPI * Verify)(WORD, const char*, const char*, const char*, int, int, DWORD*);
  auto init = reinterpret_cast<Init>(reinterpret_cast<void (*)()>(GetProcAddress(m, "TUInit")));
  auto exit = reinterpret_cast<Exit>(reinterpret_cast<void (*)()>(GetProcAddress(m, "TUExit")));
  auto verify = reinterpret_cast<Verify>(reinterpret_cast<void (*)()>(GetProcAddress(m, "TUVerifyTable")));
  bool corrupt = false;
  if (init && exit && verify) {
    WORD handle = 0;
    init(&handle);
    DWORD problems = 0;
    const WORD status = verify(handle, full[0], "VANDREL", n > 1 ? full[1] : nullptr, 0, 0, &problems);
    exit(handle);
    corrupt = status != 0 || problems != 0;
  }
  FreeLibrary(m);
  return setLogical(r, corrupt);
}

// ---- Constants ------------------------------------------------------------------------------------

int constantNameToValue(int, A a, D* r) {
  const std::string name = textOf(a[0]);
  kelSearchConstantReturn found{};
  if (kelLookupConstant(name.c_str(), &found) != 0 || !found.constantValue) {
    kelTFWarning(kelMsgClass, 34952);
    if (r) kelClear(r);
    return 1;
  }
  // The constant's value in its class (Number, LongInt, SmallInt or Logical).
  if (!r) return 1;
  const unsigned char* p = static_cast<const unsigned char*>(found.constantValue);
  switch (found.constantClass) {
    case kelClassNumber: {
      double d;
      std::memcpy(&d, p, 8);
      kelRetype(r, kelClassNumber);
      kelAssignDouble(r, d);
      break;
    }
    case kelClassLongInt: {
      std::int32_t n;
      std::memcpy(&n, p, 4);
      setLong(r, n);
      break;
    }
    case kelClassSmallInt: {
      std::int16_t n;
      std::memcpy(&n, p, 2);
      setLong(r, n, kelClassSmallInt);
      break;
    }
    default: setLogical(r, p[0] != 0); break;
  }
  return 1;
}
int constantValueToName(int, A a, D* r) {
  setFalse(r);
  const std::string group = textOf(a[0]);
  kelConstantId id = 0;
  if (!kelLookupConstantsGroup(group.c_str(), &id)) {
    kelTFWarning(kelMsgClass, 34951, group.c_str());
    return 1;
  }
  D* v = kelResolveOperand(a[1]);
  const char* name = nullptr;
  if (kelIsPlainAssigned(v)) {
    switch (v->classId) {
      case kelClassString: name = kelLookupConstantName(id, kelClassString, kelTextOf(v)); break;
      case kelClassSmallInt: {
        const std::int16_t n = kelSmallIntValue(v);
        name = kelLookupConstantName(id, kelClassSmallInt, &n);
        break;
      }
      case kelClassLongInt: {
        const std::int32_t n = kelLongIntValue(v);
        name = kelLookupConstantName(id, kelClassLongInt, &n);
        break;
      }
      case kelClassLogical: {
        const std::uint32_t n = static_cast<kelLogical*>(v)->value;
        name = kelLookupConstantName(id, kelClassLogical, &n);
        break;
      }
      case kelClassNumber:
      case kelClassCurrency: {
        const double d = static_cast<kelNumber*>(v)->value;
        name = kelLookupConstantName(id, v->classId, &d);
        break;
      }
      default: break;
    }
  }
  if (!name) {
    kelTFWarning(kelMsgClass, 34952);
    return 1;
  }
  Temp text(kelInitString);
  kelAssignString(text.v(), name);
  kelAssign(kelResolveOperand(a[2]), text.v(), 0);
  return setLogical(r, true);
}

// ---- Profile and environment strings, the user level ------------------------------------------

// A profile file's name: an alias path (":ALIAS:name") is expanded through the desktop's session,
// as every name is when always is set.
std::string profileName(const std::string& given, bool always) {
  std::string name = given.substr(0, 260);
  if (!always && (name.empty() || name[0] != ':')) return name;
  VNMSession* s = app() ? app()->session : nullptr;
  char in[VNM_PATH_MAX + 1] = {}, out[VNM_PATH_MAX + 1] = {};
  std::memcpy(in, name.data(), name.size());
  if (s && VNMfullPathname(s, in, out) == 0) name = out;
  return name;
}
int writeProfileString(int, A a, D* r) {
  setFalse(r);
  const std::string file = profileName(textOf(a[0]), false);
  const std::string section = textOf(a[1]), key = textOf(a[2]), value = textOf(a[3]);
  const BOOL ok = WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
  return setLogical(r, ok != 0);
}
int readProfileString(int, A a, D* r) {
  setText(r, "");
  const std::string file = profileName(textOf(a[0]), true);
  const std::string section = textOf(a[1]), key = textOf(a[2]);
  std::vector<char> buffer(2048, 0);
  const DWORD n =
      GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(), DWORD(buffer.size()), file.c_str());
  if (n > 0) setText(r, buffer.data());
  return 1;
}

// The environment strings of the application: its own, kept for the process, over the process's.
Temp* gEnvironment = nullptr;
D* environmentOverlay() {
  if (!gEnvironment) gEnvironment = new Temp(kelInitDynArray);
  return gEnvironment->v();
}
int writeEnvironmentString(int, A a, D* r) {
  setFalse(r);
  D* key = kelResolveOperand(a[0]);
  D* value = kelResolveOperand(a[1]);
  if (!kelIsAssigned(key) || !kelIsAssigned(value)) return 1;
  std::string k;
  if (!tryText(key, &k) || k.empty()) return 1;
  k.resize(std::min<std::size_t>(k.size(), 260));
  return setLogical(r, kelDynSetItem(environmentOverlay(), k.c_str(), value) != 0);
}
// A process environment entry as name and value: the name runs from the entry's start to the
// first "=" or blank after the leading blanks, the value from after the "=" and its blanks.
// false for an entry without "=", which has no split.
bool splitEntry(const char* entry, std::string* name, std::string* value) {
  std::string e(entry);
  if (e.size() > 511) e.resize(511);
  const std::size_t eq = e.find('=');
  if (eq == std::string::npos) return false;
  std::size_t end = 0;
  while (end < eq && (e[end] == ' ' || e[end] == '\t')) ++end;
  while (end < eq && e[end] != ' ' && e[end] != '\t') ++end;
  *name = e.substr(0, end);
  std::size_t v = eq + 1;
  while (v < e.size() && (e[v] == ' ' || e[v] == '\t')) ++v;
  *value = e.substr(v);
  return true;
}
int readEnvironmentString(int, A a, D* r) {
  if (r) kelRetype(r, kelClassString);
  std::string key;
  if (!tryText(a[0], &key) || key.empty()) return setText(r, "");
  key.resize(std::min<std::size_t>(key.size(), 260));
  std::vector<char> upper(key.begin(), key.end());
  upper.push_back('\0');
  ansiStrUpper(upper.data());
  if (D* v = kelDynFind(environmentOverlay(), upper.data())) {
    std::string text;
    if (tryText(v, &text)) return setText(r, text.c_str());
  }
  for (char** e = environ; e && *e; ++e) {
    std::string name, value;
    if (splitEntry(*e, &name, &value) && strcasecmp(name.c_str(), upper.data()) == 0) return setText(r, value.c_str());
  }
  return setText(r, "");
}
int enumEnvironmentStrings(int, A a, D* r) {
  setLogical(r, true);
  D* d = kelResolveOperand(a[0]);
  kelDynEmpty(d);
  kelDynAssignFrom(d, environmentOverlay(), true);
  Temp t(kelInitString);
  for (char** e = environ; e && *e; ++e) {
    std::string name, value;
    if (!splitEntry(*e, &name, &value)) continue;  // an entry without "=" is skipped
    kelAssignString(t.v(), value.c_str());
    kelDynSetItem(d, name.c_str(), t.v());
  }
  return 1;
}

int setUserLevel(int, A a, D*) {
  std::string text;
  if (!app() || !tryText(a[0], &text)) return 1;
  int level = kelGetUserLevel();
  if (strcasecmp(text.c_str(), "Beginner") == 0)
    level = 3;
  else if (strcasecmp(text.c_str(), "Intermediate") == 0)
    level = 2;
  else if (strcasecmp(text.c_str(), "Advanced") == 0 || strcasecmp(text.c_str(), "Advance") == 0)
    level = 1;
  else if (strcasecmp(text.c_str(), "Undocumented") == 0)
    level = 0;
  if (level != kelGetUserLevel() && app()->hwndDesktop)
    coresvc::WriteDesktopSetting(app()->hwndDesktop, "Properties", "Level", text.c_str());
  kelSetUserLevel(level);
  return 1;
}
int getUserLevel(int, A, D* r) {
  if (r) kelRetype(r, kelClassString);
  if (!app()) return 1;
  static const char* const kNames[] = {"Undocumented", "Advanced", "Intermediate", "Beginner"};
  const int level = kelGetUserLevel();
  return setText(r, level >= 0 && level <= 3 ? kNames[level] : "Advanced");
}

const kelRoutineBinding kBindings[] = {
    {Sys, 0, "beep", beep},
    {Sys, 1, "sound", sound},
    {Sys, 2, "cpuClockTime", cpuClock},
    {Sys, 3, "cpuClockTime", cpuClockNumber},
    {Sys, 4, "EnableExtendedCharacters", enableExtendedCharacters},
    {Sys, 18, "WriteProfileString", writeProfileString},
    {Sys, 19, "ReadProfileString", readProfileString},
    {Sys, 20, "WriteEnvironmentString", writeEnvironmentString},
    {Sys, 21, "ReadEnvironmentString", readEnvironmentString},
    {Sys, 22, "EnumEnvironmentStrings", enumEnvironmentStrings},
    {Sys, 23, "Fail", fail0},
    {Sys, 24, "Fail", fail2},
    {Sys, 26, "ErrorCode", errorCode},
    {Sys, 27, "ErrorNativeCode", errorNativeCode},
    {Sys, 28, "ErrorMessage", errorMessage},
    {Sys, 29, "ErrorHasErrorCode", errorHasErrorCode},
    {Sys, 30, "ErrorHasNativeErrorCode", errorHasNativeErrorCode},
    {Sys, 31, "ErrorTrapOnWarnings", errorTrapOnWarnings},
    {Sys, 32, "ErrorIsTrapOnWarnings", errorIsTrapOnWarnings},
    {Sys, 33, "isErrorTrapOnWarnings", errorIsTrapOnWarnings},
    {Sys, 34, "ErrorLog", errorLog},
    {Sys, 35, "ErrorPop", errorPop},
    {Sys, 36, "ErrorClear", errorClear},
    {Sys, 37, "ErrorShow", errorShow},
    {Sys, 38, "ErrorShow", errorShow},
    {Sys, 39, "ErrorShow", errorShow},
    {Sys, 40, "Global1", global<0>},
    {Sys, 41, "SetGlobal1", setGlobal<0>},
    {Sys, 42, "Global2", global<1>},
    {Sys, 43, "SetGlobal2", setGlobal<1>},
    {Sys, 44, "Global3", global<2>},
    {Sys, 45, "SetGlobal3", setGlobal<2>},
    {Sys, 63, "startUpTime", startUpTime},
    {Sys, 67, "version", version},
    {Sys, 72, "startProfiling", startProfiling},
    {Sys, 73, "stopProfiling", stopProfiling},
    {Sys, 74, "getProfilingTime", getProfilingTime},
    {Sys, 75, "sleep", sleep0},
    {Sys, 76, "sleep", sleep1},
    {Sys, 77, "MsgInfo", msgNoAnswer<MB_ICONINFORMATION | MB_OK>},
    {Sys, 78, "MsgStop", msgNoAnswer<MB_ICONSTOP | MB_OK>},
    {Sys, 79, "MsgQuestion", msgAnswer<MB_ICONQUESTION | MB_YESNO>},
    {Sys, 80, "MsgyesNoCancel", msgAnswer<MB_YESNOCANCEL>},
    {Sys, 81, "MsgAbortRetryIgnore", msgAnswer<MB_ABORTRETRYIGNORE>},
    {Sys, 82, "MsgRetryCancel", msgAnswer<MB_RETRYCANCEL>},
    {Sys, 83, "debug", debug},
    {Sys, 84, "Execute", execute},
    {Sys, 85, "Execute", execute},
    {Sys, 86, "Execute", execute},
    {Sys, 116, "Message", message},
    {Sys, 161, "constantNameToValue", constantNameToValue},
    {Sys, 162, "constantValueToName", constantValueToName},
    {Sys, 182, "GetLanguageDriver", languageDriver},
    {Sys, 195, "setUserLevel", setUserLevel},
    {Sys, 196, "getUserLevel", getUserLevel},
    {Sys, 197, "SQLupdates", sqlUpdates},
    {Sys, 226, "isTableCorrupt", isTableCorrupt},
    {Sys, 227, "isTableCorrupt", isTableCorrupt},
    {Sys, 230, "openSQLEditor", openSQLEditor},
    {Sys, 233, "isAltKeyDown", keyDown<VK_MENU>},
    {Sys, 234, "isShiftKeyDown", keyDown<VK_SHIFT>},
    {Sys, 235, "isControlKeyDown", keyDown<VK_CONTROL>},
    {kelClassForm, 153, "disableBreakMessage", disableBreakMessage},
    {kelClassForm, 154, "disablePreviousError", disablePreviousError},
};

std::string gStatus;
DWORD gStartUp = GetTickCount();

}  // namespace

void kelSetStatusText(const char* text) {
  gStatus = text ? text : "";
  // Not built: the form engine's status entry, which lets the active object's status event see
  // the text before the status line shows it; until it comes the text goes to the desktop's
  // first status slot.
  APInfo* a = app();
  if (a && a->statusSlots && a->statusSlotCount > 0) {
    std::strncpy(a->statusSlots[0], gStatus.c_str(), sizeof a->statusSlots[0] - 1);
    a->statusSlots[0][sizeof a->statusSlots[0] - 1] = '\0';
  }
}
const char* kelLastStatusText() { return gStatus.c_str(); }
DWORD kelStartUpTime() { return gStartUp; }
bool kelExtendedCharacters() { return gExtendedCharacters; }
std::int32_t kelSqlUpdates() { return gSqlUpdates; }

void kelAddSystemProcedures() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace kelexec
