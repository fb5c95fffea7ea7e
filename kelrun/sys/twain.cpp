// Twain: a script value that acquires images from the scanner sources of the system through
// the scanner link scanlink.dll (the desktop's, else that of the program folder); and the System procedures that drive
// the script tracer.
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/bitmap.h"
#include "coresvc/forms.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/sys/picturetarget.h"
#include "kelrun/sys/twainlink.h"
#include "kelrun/ui/trace.h"
#include "sys/envsave.h"
#include "sys/sysvalues.h"
#include "win32/memory.h"
#include "win32/module.h"
#include "win32/twain.h"
#include "win32/user.h"

namespace kelsys {

namespace krtwain {

using D = kelDatum;
using A = kelDatum* const*;

// ---- the scanner link ----------------------------------------------------------------------

constexpr UINT kAcquired = 1624;  // posted to the desktop window when an acquisition ends

// The link: the desktop's block when it registered one, else scanlink.dll bound on first use
// from the program folder only (never the current directory or a search path).
TwainLinkTable gLink{};
bool gBound = false, gOwned = false;
const TwainLinkTable* gDesktopLink = nullptr;
std::string gFolder;

TwainLinkTable& link() {
  if (gBound) return gLink;
  gBound = true;
  if (gDesktopLink) {
    gLink = *gDesktopLink;
    return gLink;
  }
  std::string folder = gFolder;
  if (folder.empty()) {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    char* slash = n && n < sizeof path ? std::strrchr(path, '\\') : nullptr;
    if (slash) folder.assign(path, slash);
  }
  const std::string file = folder + "\\scanlink.dll";
  if (folder.empty() || GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) return gLink;
  APInfo* app = AppGetInfo();
  gOwned = BindScanLink(file.c_str(), app ? app->hwndDesktop : nullptr, &gLink);
  return gLink;
}

// Lets go of the link bound here (the desktop's is the desktop's to end).
void unbind() {
  if (gBound && gOwned && gLink.library) {
    gLink.exit();
    FreeLibrary(gLink.library);
  }
  gLink = TwainLinkTable{};
  gBound = gOwned = false;
}

// ---- the value -----------------------------------------------------------------------------

#pragma pack(push, 1)
struct kelTwain : kelDatum {
  std::uint32_t usable;  // 1 when the link was available when the value was made, or at open
  char source[kTwainNameSize];
  std::int32_t session;  // 0 when closed
};
#pragma pack(pop)
static_assert(sizeof(kelTwain) == 46);

kelTwain* twainOf(D* v) {
  v = kelResolveOperand(v);
  if (!v || v->classId != kelClassTwain) kelValueInternalError(34818, "keltwain", __LINE__);
  return static_cast<kelTwain*>(v);
}

void leave() {
  if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->failOrTrap();
}

// A session to work with: without the application record nothing is done; a closed value or a
// link without sources warns (which fails the method while warnings are trapped).
bool check(D* v) {
  if (!AppGetInfo()) return false;
  if (!twainOf(v)->session) {
    warn(34928);
    leave();
    return false;
  }
  if (!link().available) {
    warn(34929);
    leave();
    return false;
  }
  return true;
}

int openM(int, A a, D* r) {
  setLogical(r, false);
  APInfo* app = AppGetInfo();
  if (!app) return 1;
  TwainLinkTable& l = link();
  if (!l.available) {
    warn(34929);
    leave();
    return 1;
  }
  kelTwain* t = twainOf(a[0]);
  if (t->session) l.closeSession(t->session);
  t->session = 0;
  if (const LONG s = l.openSession(app->hwndDesktop, "Vandrel")) {
    t->session = s;
    t->usable = 1;
    t->flags |= kelFlagAssigned;
    setLogical(r, true);
  }
  return 1;
}
void closeSession(kelTwain* t, D* r) {
  bool closed = false;
  if (t->usable && gBound && gLink.available && t->session) {
    closed = gLink.closeSession(t->session) != 0;
    if (closed) {
      t->session = 0;
      t->flags = std::uint8_t(t->flags & ~kelFlagAssigned);
    }
  }
  if (r) setLogical(r, closed);
}
int closeM(int, A a, D* r) {
  closeSession(twainOf(a[0]), r);
  return 1;
}

int enumSources(int, A a, D* r) {
  setLogical(r, false);
  D* dyn = kelResolveOperand(a[1]);
  if (dyn->classId != kelClassDynArray) raise(34818);
  if (!check(a[0])) return 1;
  kelDynEmpty(dyn);
  const LONG session = twainOf(a[0])->session;
  const LONG n = gLink.getSourceCount(session);
  for (LONG i = 1; i <= n; ++i) {
    char name[kTwainNameSize] = {};
    if (!gLink.getSourceByIndex(session, name, sizeof name, int(i))) break;
    Temp t(kelInitString);
    kelAssignString(t.v(), name);
    kelDynSetItem(dyn, std::to_string(i).c_str(), t.v());
  }
  return setLogical(r, true);
}
template <bool Default>
int getSource(int, A a, D* r) {
  setText(r, "");
  if (!check(a[0])) return 1;
  char name[kTwainNameSize] = {};
  const LONG session = twainOf(a[0])->session;
  const LONG ok = Default ? gLink.getDefaultSource(session, name, sizeof name) : gLink.getSource(session, name, sizeof name);
  return setText(r, ok ? name : "");
}
int sourceCount(int, A a, D* r) {
  if (!check(a[0])) return 1;
  return setLong(r, gLink.getSourceCount(twainOf(a[0])->session));
}
int setSource(int, A a, D* r) {
  setLogical(r, false);
  if (!check(a[0])) return 1;
  std::string name;
  tryTextArg(a[1], &name);  // a value without text is no name
  kelTwain* t = twainOf(a[0]);
  const bool ok = gLink.setSessionSource(t->session, name.c_str()) != 0;
  if (ok) {
    std::memset(t->source, 0, sizeof t->source);
    std::memcpy(t->source, name.data(), name.size() < sizeof t->source ? name.size() : sizeof t->source - 1);
  }
  return setLogical(r, ok);
}
int selectSource(int, A a, D* r) {
  setLogical(r, false);
  if (!check(a[0])) return 1;
  APInfo* app = AppGetInfo();
  HWND child = app ? APgetActiveChild(app->hwndDesktop) : nullptr;
  if (child) EnableWindow(child, FALSE);
  const LONG answer = gLink.selectSource(twainOf(a[0])->session);
  if (child) {
    EnableWindow(child, TRUE);
    SetFocus(child);
  }
  return setLogical(r, answer != 0);
}
int isAssignedM(int, A a, D* r) { return setLogical(r, twainOf(a[0])->session != 0); }
int isAvailable(int, A, D* r) { return setLogical(r, AppGetInfo() && link().available); }

// The completion routines: the picture goes to the Graphic value, the end to the desktop.
void WINAPI toGraphic(TwainNotice* result) {
  bool ok = result->kind == TWAIN_DELIVERED && result->dib;
  if (ok && result->dib) {
    const SIZE_T size = GlobalSize(result->dib);
    const void* bytes = GlobalLock(result->dib);
    BitmapRec* b = Bitmap_new();
    Temp g(kelInitGraphic);
    ok = b && bytes && Bitmap_fromPacked(b, bytes, size) &&
         kelAttachGraphicRecord(static_cast<kelGraphic*>(g.v()), b);
    if (!ok && b) Bitmap_free(b);
    if (ok) {
      kelSetPlainAssigned(g.v());
      try {
        kelAssign(static_cast<D*>(result->user), g.v(), 0);
      } catch (const kelScriptError&) {
        ok = false;  // a conversion error is only logged
      }
    }
    GlobalUnlock(result->dib);
  }
  if (result->dib) GlobalFree(result->dib);
  APInfo* app = AppGetInfo();
  PostMessageA(app ? app->hwndDesktop : nullptr, kAcquired, ok ? 1 : 0, 0);
}
void WINAPI toFile(TwainNotice* result) {
  if (result->dib) GlobalFree(result->dib);
  APInfo* app = AppGetInfo();
  PostMessageA(app ? app->hwndDesktop : nullptr, kAcquired, result->kind == TWAIN_DELIVERED ? 1 : 0, 0);
}

// Waits for the end of an acquisition with the desktop (and its active child) disabled,
// offering every message to the link first; the answer is the end's success.
bool wait(D* v) {
  if (!check(v)) return false;
  APInfo* app = AppGetInfo();
  HWND desktop = app->hwndDesktop;
  HWND child = APgetActiveChild(desktop);
  if (child) EnableWindow(child, FALSE);
  if (desktop) EnableWindow(desktop, FALSE);
  MSG msg{};
  WPARAM answer = 0;
  for (;;) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) break;
    answer = msg.wParam;
    if (msg.message == kAcquired && msg.hwnd == desktop) break;
    if (!gLink.processMessage(&msg, desktop)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (desktop) EnableWindow(desktop, TRUE);
  if (child) {
    EnableWindow(child, TRUE);
    SetFocus(child);
  }
  return answer != 0;
}

bool showUIArg(D* a) {
  Temp t(kelInitLogical);
  convertArg(a, t.v());
  return static_cast<kelLogical*>(t.v())->value != 0;
}

int acquireGraphic(A a, D* target, D* r) {
  setLogical(r, false);
  if (!check(a[0])) return 1;
  const bool ui = showUIArg(a[2]);
  if (!gLink.acquire(twainOf(a[0])->session, TWAIN_TO_MEMORY, ui, nullptr, toGraphic, target)) return 1;
  return setLogical(r, wait(a[0]));
}
int acquireToGraphic(int, A a, D* r) { return acquireGraphic(a, kelResolveOperand(a[1]), r); }
int acquireToFile(int, A a, D* r) {
  D* first = kelResolveOperand(a[1]);
  if (first->classId == kelClassGraphic) return acquireGraphic(a, first, r);
  setLogical(r, false);
  const std::string name = textArg(a[1]);  // the value model's conversion error when it has no text
  if (name.empty()) raiseParameter("Twain", "acquire", "filename", 27440);
  if (!check(a[0])) return 1;
  std::string full;
  if (expandName(name, &full)) return 1;
  const bool ui = showUIArg(a[2]);
  if (!gLink.acquire(twainOf(a[0])->session, TWAIN_TO_FILE, ui, full.c_str(), toFile, nullptr)) return 1;
  return setLogical(r, wait(a[0]));
}
// Into a graphic object, or a field object of a form in edit mode: the picture is written as
// the object's Value through the forms engine.
const kelPictureTargetServices* gTargets = nullptr;

void WINAPI toObject(TwainNotice* result) {
  bool ok = result->kind == TWAIN_DELIVERED && result->dib && gTargets;
  if (ok) {
    const SIZE_T size = GlobalSize(result->dib);
    const void* bytes = GlobalLock(result->dib);
    BitmapRec* b = Bitmap_new();
    ok = b && bytes && Bitmap_fromPacked(b, bytes, size) &&
         gTargets->putPicture(std::uint32_t(reinterpret_cast<std::uintptr_t>(result->user)), b);
    if (b) Bitmap_free(b);
    GlobalUnlock(result->dib);
  }
  if (result->dib) GlobalFree(result->dib);
  APInfo* app = AppGetInfo();
  PostMessageA(app ? app->hwndDesktop : nullptr, kAcquired, ok ? 1 : 0, 0);
}
int acquireToObject(int, A a, D* r) {
  setLogical(r, false);
  if (!check(a[0])) return 1;
  // The UIObject value stands for its object (resolving it would read the object's Value).
  const std::uint32_t object = gTargets ? gTargets->attach(a[1]) : 0;
  if (!object) return 1;
  const int type = gTargets->objectType(object);
  if (type == kelObjectTypeField && !gTargets->inEditMode(object)) {
    warn(34933);
    leave();
    return 1;
  }
  if (type != kelObjectTypeGraphic && type != kelObjectTypeField) {
    warn(34934);
    leave();
    return 1;
  }
  const bool ui = showUIArg(a[2]);
  if (!gLink.acquire(twainOf(a[0])->session, TWAIN_TO_MEMORY, ui, nullptr, toObject,
                     reinterpret_cast<void*>(std::uintptr_t(object))))
    return 1;
  return setLogical(r, wait(a[0]));
}

void clearTwain(D* v) {
  closeSession(static_cast<kelTwain*>(v), nullptr);
  static_cast<kelTwain*>(v)->session = 0;
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
}
void destructor(D* v, int flags) {
  clearTwain(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
kelDatum* refuseCopy(D*, void*) { kelValueInternalError(34818, "keltwain", __LINE__); }
int refuseProperty(D*, std::int32_t, D*) { kelValueInternalError(34818, "keltwain", __LINE__); }
int classIdOf(D*) { return kelClassTwain; }
int sizeOf(D*) { return int(sizeof(kelTwain)); }
const kelClassDescription kDesc{kelClassTwain, "Twain"};
const kelClassDescription* descOf(D*) { return &kDesc; }

const kelSlotTable kTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clearTwain), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty)});
  return t;
}();

void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<D*>(storage), &kTable, kelClassTwain, kelFlagFixedClass, sizeof(kelTwain));
  static_cast<kelTwain*>(storage)->usable = gBound && gLink.available ? 1 : 0;
  return storage;
}
const kelConstructorHooks<kelClassTwain, sizeof(kelTwain), &construct> gInstaller;

// ---- the tracer ----------------------------------------------------------------------------

// Every operation but clearing the tracer runs with the environment saved (the tracer's window
// can run other scripts meanwhile).
template <void (*kelTracerHooks::*Op)()>
int tracer(int, A, D*) {
  const kelTracerHooks* t = kelGetTracerHooks();
  if (!t || !(t->*Op)) return 1;
  if constexpr (Op == &kelTracerHooks::clear) {
    (t->*Op)();
    return 1;
  }
  SavedEnv env;
  (t->*Op)();
  return 1;
}
int tracerSave(int, A a, D*) {
  std::string name;
  const kelTracerHooks* t = kelGetTracerHooks();
  if (!tryTextArg(a[0], &name) || !t || !t->save) return 1;
  if (name.size() > 260) name.resize(260);
  SavedEnv env;
  t->save(name.c_str());
  return 1;
}

constexpr std::uint8_t T = kelClassTwain;
constexpr std::uint8_t Sys = kelClassSystem;
const kelRoutineBinding kBindings[] = {
    {T, 0, "open", openM},
    {T, 1, "close", closeM},
    {T, 2, "enumSourceNames", enumSources},
    {T, 3, "getSource", getSource<false>},
    {T, 4, "getDefaultSource", getSource<true>},
    {T, 5, "getSourceCount", sourceCount},
    {T, 6, "setSource", setSource},
    {T, 7, "acquire", acquireToObject},
    {T, 8, "acquire", acquireToFile},
    {T, 9, "acquire", acquireToGraphic},
    {T, 10, "showSelectSourceDlg", selectSource},
    {T, 11, "isAssigned", isAssignedM},
    {T, 12, "isTwainAvailable", isAvailable},
    {Sys, 152, "tracerOn", tracer<&kelTracerHooks::on>},
    {Sys, 153, "tracerOff", tracer<&kelTracerHooks::off>},
    {Sys, 154, "tracerShow", tracer<&kelTracerHooks::show>},
    {Sys, 155, "tracerHide", tracer<&kelTracerHooks::hide>},
    {Sys, 156, "tracerToTop", tracer<&kelTracerHooks::toTop>},
    {Sys, 158, "tracerClear", tracer<&kelTracerHooks::clear>},
    {Sys, 159, "tracerSave", tracerSave},
};

}  // namespace krtwain

}  // namespace kelsys

void kelSetPictureTargetServices(const kelPictureTargetServices* services) { kelsys::krtwain::gTargets = services; }
void kelSetTwainLink(const TwainLinkTable* link) {
  kelsys::krtwain::unbind();
  kelsys::krtwain::gDesktopLink = link;
}
const kelPictureTargetServices* kelGetPictureTargetServices() { return kelsys::krtwain::gTargets; }

namespace kelsys {

void kelTwainSetLinkFolder(const char* folder) {
  krtwain::unbind();
  krtwain::gFolder = folder ? folder : "";
}

const kelRoutineBinding* kelScannerAndTracerBindings(int* count) {
  *count = int(sizeof krtwain::kBindings / sizeof krtwain::kBindings[0]);
  return krtwain::kBindings;
}

}  // namespace kelsys
