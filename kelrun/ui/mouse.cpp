// The mouse, the desktop window and window messages for scripts: cursor shapes by constant,
// handle or file, the cursor position in twips, messages sent and posted, and the desktop's
// menu and application bar.
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/resload.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"
#include "sys/sysvalues.h"
#include "win32/file.h"
#include "win32/gdi.h"
#include "win32/user.h"
#include "deskproto/messages.h"

namespace kelsys {

namespace krmouse {

using D = kelDatum;
using A = kelDatum* const*;

constexpr UINT kMsgChangeMenu = WM_CHANGEMENU;  // the desktop puts its own menu back
constexpr UINT kMsgToolbars = WM_SCRIPTTOOLBAR;    // the desktop's bars: 17 the text bar, 20 show, 21 hide, 22 visible?

// The shapes and the cursors they show: the system's (0 as module) or the resource library's.
struct Shape {
  std::int32_t value;
  int cursor;
  bool system;
};
constexpr Shape kShapes[] = {{32512, 32512, true}, {32513, 32513, true}, {32514, 32514, true},
                             {32515, 32515, true}, {32516, 32516, true}, {32640, 32646, true},
                             {32642, 32642, true}, {32643, 32643, true}, {32644, 32644, true},
                             {32645, 32645, true}, {32648, 32648, true}, {14001, 14001, false},
                             {20027, 20027, false}, {20042, 20042, false}, {28001, 28001, false}};
HCURSOR gCursorCache[sizeof kShapes / sizeof kShapes[0]] = {};

HWND desktop() {
  APInfo* app = AppGetInfo();
  HWND d = app ? app->hwndDesktop : nullptr;
  return d && IsWindow(d) ? d : nullptr;
}

// The cursor of a shape number: a shape's own (loaded once), else the number as a handle.
HCURSOR shapeCursor(std::int32_t value) {
  for (std::size_t i = 0; i < sizeof kShapes / sizeof kShapes[0]; ++i) {
    if (kShapes[i].value != value) continue;
    if (!gCursorCache[i])
      gCursorCache[i] = APloadCursor(kShapes[i].system ? 0 : 1, MAKEINTRESOURCEA(kShapes[i].cursor));
    return gCursorCache[i];
  }
  return reinterpret_cast<HCURSOR>(std::intptr_t(value));
}

// The cursor of a shape argument: a LongInt by its shape or handle, a String a cursor file.
HCURSOR argumentCursor(D* arg) {
  D* v = kelResolveOperand(arg);
  if (!kelIsAssigned(v) || kelIsBlank(v)) return nullptr;
  if (v->classId == kelClassLongInt || v->classId == kelClassSmallInt) return shapeCursor(longArg(v));
  if (v->classId != kelClassString) return nullptr;
  std::string name = textArg(v);
  if (name.size() > 260) name.resize(260);
  std::string full;
  if (expandName(name, &full) != 0) full = name;
  const DWORD attributes = GetFileAttributesA(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    warn(35063, full.c_str());
    return nullptr;
  }
  // A file's cursor is its own, not kept in the cache.
  return static_cast<HCURSOR>(LoadImageA(nullptr, full.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
}

// The persistent cursor of the current self's form, which the forms engine keeps and shows:
// set with the cursor, or cleared with the arrow as the form's cursor.
void setPersistent(D* persist, HCURSOR cursor) {
  D* v = kelResolveOperand(persist);
  if (!v || !kelIsAssigned(v)) return;
  Temp flag(kelInitLogical);
  convertArg(v, flag.v());
  const bool on = static_cast<kelLogical*>(flag.v())->value != 0;
  const kelDisplayServices* forms = kelGetDisplayServices();
  if (forms && forms->setPersistentCursor)
    forms->setPersistentCursor(kelHostCurrentSelf(), on ? 1 : 0, on ? cursor : shapeCursor(32512));
}

int setShape(D* shape, D* persist, D* r, bool fromFile) {
  if (fromFile)
    (void)textArg(shape);
  else
    (void)longArg(shape);
  HCURSOR cursor = argumentCursor(shape);
  if (persist) setPersistent(persist, cursor);
  if (!cursor) return 1;
  HCURSOR previous = SetCursor(cursor);
  return setLong(r, std::int32_t(reinterpret_cast<std::intptr_t>(previous)));
}
// isMousePersistent(): whether the current self's form keeps its cursor.
int isMousePersistent(int, A, D* r) {
  const kelDisplayServices* forms = kelGetDisplayServices();
  int on = 0;
  if (forms && forms->persistentCursor && !forms->persistentCursor(kelHostCurrentSelf(), &on)) on = 0;
  return setLogical(r, on != 0);
}

// setNewShell(yesNo): the new look of the controls and dialogs, where the system has the new shell.
int setNewShell(int, A a, D*) {
  if (!IsNewShell()) return 1;
  Temp flag(kelInitLogical);
  convertArg(a[0], flag.v());
  SetNewShell(static_cast<kelLogical*>(flag.v())->value != 0 ? 1 : 0);
  return 1;
}

int setMouseShape(int, A a, D* r) { return setShape(a[0], nullptr, r, false); }
int setMouseShapePersist(int, A a, D* r) { return setShape(a[0], a[1], r, false); }
int setMouseShapeFromFile(int, A a, D* r) { return setShape(a[0], nullptr, r, true); }
int setMouseShapeFromFilePersist(int, A a, D* r) { return setShape(a[0], a[1], r, true); }

// Twips and pixels of the screen: 1440 twips to the inch, the screen's pixels per inch.
int screenDpi(int index) {
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, index) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}
std::int32_t toPixels(std::int32_t twips, int dpi) { return std::int32_t((std::int64_t(twips) * dpi) / 1440); }
std::int32_t toTwips(std::int32_t pixels, int dpi) { return std::int32_t((std::int64_t(pixels) * 1440) / dpi); }

int setPoint(D* r, std::int32_t x, std::int32_t y) {
  if (!r) return 1;
  kelRetype(r, kelClassPoint);
  static_cast<kelPoint*>(r)->x = x;
  static_cast<kelPoint*>(r)->y = y;
  kelSetPlainAssigned(r);
  return 1;
}
kelPoint pointArg(D* arg) {
  Temp t(kelInitPoint);
  convertArg(arg, t.v());
  return *static_cast<kelPoint*>(t.v());
}

int setMousePositionPoint(int, A a, D*) {
  const kelPoint p = pointArg(a[0]);
  SetCursorPos(toPixels(p.x, screenDpi(LOGPIXELSX)), toPixels(p.y, screenDpi(LOGPIXELSY)));
  return 1;
}
int setMousePosition(int, A a, D*) {
  const std::int32_t x = smallArg(a[0]), y = smallArg(a[1]);
  SetCursorPos(toPixels(x, screenDpi(LOGPIXELSX)), toPixels(y, screenDpi(LOGPIXELSY)));
  return 1;
}
int getMousePosition(int, A, D* r) {
  POINT p{};
  GetCursorPos(&p);
  return setPoint(r, toTwips(p.x, screenDpi(LOGPIXELSX)), toTwips(p.y, screenDpi(LOGPIXELSY)));
}
int twipsToPixels(int, A a, D* r) {
  const kelPoint p = pointArg(a[0]);
  return setPoint(r, toPixels(p.x, screenDpi(LOGPIXELSX)), toPixels(p.y, screenDpi(LOGPIXELSY)));
}
int pixelsToTwips(int, A a, D* r) {
  const kelPoint p = pointArg(a[0]);
  return setPoint(r, toTwips(p.x, screenDpi(LOGPIXELSX)), toTwips(p.y, screenDpi(LOGPIXELSY)));
}

HWND windowArg(D* arg) { return reinterpret_cast<HWND>(std::intptr_t(longArg(arg))); }

int winPostMessage(int, A a, D* r) {
  HWND w = windowArg(a[0]);
  UINT msg = UINT(longArg(a[1]));
  WPARAM wp = WPARAM(DWORD(longArg(a[2])));
  LPARAM lp = LPARAM(longArg(a[3]));
  // The text-formatting bar's command goes to the desktop as its bar request.
  if (msg == WM_COMMAND && wp == 7903) {
    msg = kMsgToolbars;
    wp = 17;
    lp = 0;
  }
  return setLogical(r, PostMessageA(w, msg, wp, lp) != 0);
}
int winSendMessage(int, A a, D* r) {
  HWND w = windowArg(a[0]);
  const UINT msg = UINT(longArg(a[1]));
  const WPARAM wp = WPARAM(DWORD(longArg(a[2])));
  const LPARAM lp = LPARAM(longArg(a[3]));
  return setLong(r, std::int32_t(SendMessageA(w, msg, wp, lp)));
}
int winGetMessageId(int, A a, D* r) {
  const std::string name = textArg(a[0]);
  return setSmall(r, std::int32_t(TraceFindMsgId(name.c_str())));
}
int desktopMenu(int, A, D*) {
  if (HWND d = desktop()) SendMessageA(d, kMsgChangeMenu, 0, 0);
  return 1;
}
int showApplicationBar(int, A a, D* r) {
  Temp t(kelInitLogical);
  convertArg(a[0], t.v());
  const bool show = static_cast<kelLogical*>(t.v())->value != 0;
  if (HWND d = desktop()) SendMessageA(d, kMsgToolbars, show ? 20 : 21, 0);
  return setLogical(r, true);
}
int isAppBarVisible(int, A, D* r) {
  HWND d = desktop();
  return setLogical(r, d && SendMessageA(d, kMsgToolbars, 22, 0) != 0);
}

constexpr std::uint8_t Sys = kelClassSystem;
const kelRoutineBinding kBindings[] = {
    {Sys, 25, "DesktopMenu", desktopMenu},
    {Sys, 50, "SetMouseShape", setMouseShape},
    {Sys, 51, "SetMouseShape", setMouseShapePersist},
    {Sys, 52, "SetMouseShapeFromFile", setMouseShapeFromFile},
    {Sys, 53, "SetMouseShapeFromFile", setMouseShapeFromFilePersist},
    {Sys, 54, "isMousePersistent", isMousePersistent},
    {Sys, 55, "SetMouseScreenPosition", setMousePositionPoint},
    {Sys, 56, "SetMouseScreenPosition", setMousePosition},
    {Sys, 57, "GetMouseScreenPosition", getMousePosition},
    {Sys, 64, "setNewShell", setNewShell},
    {Sys, 113, "twipsToPixels", twipsToPixels},
    {Sys, 114, "pixelsToTwips", pixelsToTwips},
    {Sys, 179, "WinPostMessage", winPostMessage},
    {Sys, 180, "WinSendMessage", winSendMessage},
    {Sys, 181, "WinGetMessageId", winGetMessageId},
    {Sys, 224, "ShowApplicationBar", showApplicationBar},
    {Sys, 225, "IsAppBarVisible", isAppBarVisible},
};

}  // namespace krmouse

const kelRoutineBinding* kelMouseAndWindowBindings(int* count) {
  *count = int(sizeof krmouse::kBindings / sizeof krmouse::kBindings[0]);
  return krmouse::kBindings;
}

}  // namespace kelsys
