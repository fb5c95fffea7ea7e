// Action and menu commands delivered to an object of a running form as a user's would be: an
// event filled from the prototypes, run through the forms engine's method call, so that the
// object's own method, its containers' methods and the built-in default all see it.
#include <windows.h>

#include <cstdio>

#include "DB/keldb.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"
#include "sys/envsave.h"

namespace krsimulate {

constexpr std::uint32_t kMethodAction = 19, kMethodMenuAction = 20;
constexpr int kStoppedAtRequest = 34864, kNotRunning = 33093;
constexpr std::int32_t kMenuControl = 2;
constexpr unsigned kTaskList = 0xF130, kScreenSaver = 0xF140;

// Runs the event on the object with the interpreter's state saved around it; a refusal goes to
// the error stack as a warning, which stops the script only when it traps warnings (or when
// the user asked it to stop).
int deliver(std::uint32_t object, std::uint32_t method, kelBasicEvent* event) {
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  if (h && h->clearStack) h->clearStack();
  event->target = event->handler = object;
  const kelDisplayServices* forms = kelGetDisplayServices();
  if (!forms || !forms->callMethodUI) {
    event->errorCode = kNotRunning;  // without the forms engine no form runs to receive it
    return kNotRunning;
  }
  {
    kelsys::SavedEnv saved;
    forms->callMethodUI(object, method, event);
  }
  const int code = event->errorCode;
  if (code && h) {
    // The event's code may be of any kind, and an engine's code would take its text from the
    // argument list: none is given, said by an empty one.
    if (code == kStoppedAtRequest)
      h->error(0, code, nullptr);
    else
      h->warning(0, code, nullptr);
    h->failOrTrap();
  }
  return code;
}

}  // namespace krsimulate

int UI_ddt_action(std::uint32_t object, unsigned action) {
  kelActionEvent e;
  kelActionEventConstruct(&e);
  e.actionId = std::int32_t(action);
  e.methodId = std::int32_t(krsimulate::kMethodAction);
  const int code = krsimulate::deliver(object, krsimulate::kMethodAction, &e);
  kelEventDestruct(&e);
  return code;
}

int UI_ddt_menu_action(std::uint32_t object, unsigned menuId) {
  // The task list and the screen saver are the window system's: the desktop carries them out.
  if (menuId == krsimulate::kTaskList || menuId == krsimulate::kScreenSaver) {
    if (HWND desktop = kelHostDesktop()) PostMessageA(desktop, WM_SYSCOMMAND, WPARAM(menuId), 0);
    return 0;
  }
  kelMenuEvent e;
  kelMenuEventConstruct(&e);
  e.menuId = std::int32_t(menuId);
  e.reason = 0;
  const unsigned family = menuId & ~0xFu;
  if (family >= 0xF000 && family <= 0xF150) e.reason = krsimulate::kMenuControl;
  const int code = krsimulate::deliver(object, krsimulate::kMethodMenuAction, &e);
  kelEventDestruct(&e);
  return code;
}

// ---- The UIObject methods that simulate input ---------------------------------------------------

namespace krsimulate {

using D = kelDatum;
using A = D* const*;
// A text a message names, kept past the frame that raised or logged it (the message is written
// when the script's error is reported).
const char* kept(const char* text) {
  static char slots[4][261];
  static int next = 0;
  char* slot = slots[next++ & 3];
  std::snprintf(slot, sizeof slots[0], "%s", text ? text : "");
  return slot;
}
constexpr std::uint32_t kMethodMouseEnter = 8, kMethodKeyPhysical = 17, kMethodKeyChar = 18, kMethodPushButton = 22,
                        kMethodRun = 25, kMethodMouseClick = 30;
constexpr unsigned kPostedAction = 7374;

int answer(D* r, bool b) {
  if (!r) return 1;
  kelRetype(r, kelClassLogical);
  kelAssignLong(r, b ? 1 : 0);
  return 1;
}
// The receiver attached (raising); its object.
std::uint32_t receiver(D* v) {
  // A Form value is its own receiver: its document, once it is open.
  if (kelDisplay* d = v ? kelDisplayOf(v) : nullptr) {
    kelDisplay::checkOpen(d, 1);
    return d->scope;
  }
  if (!v || !kelAttachReference(v, 2)) kelValueInternalError(34818, "simulate", __LINE__);
  return static_cast<kelReference*>(v)->object;
}
// An argument converted to a whole number; unassigned raises 34832, one that does not convert
// answers false.
bool whole(D* arg, std::int32_t* out) {
  D* v = kelResolveOperand(arg);
  if (!kelCheckAssigned(v)) return false;
  kelLongInt n;
  kelInitLongInt(&n);
  try {
    kelAssign(&n, v, 0);
  } catch (const kelScriptError&) {
    return false;
  }
  if (!kelIsPlainAssigned(&n)) return false;
  *out = n.value;
  return true;
}
bool text(D* arg, char* buffer, int size) {
  D* v = kelResolveOperand(arg);
  if (!kelCheckAssigned(v)) return false;
  return kelArgToString(v, buffer, size) != 0;
}

// One keyChar event from a character code: its key and shift state as the keyboard layout
// gives them; a character without a key arrives with virtual key 255 and state 0x2C.
int keyCharCode(std::uint32_t object, std::int32_t code) {
  SHORT scan = VkKeyScanA(char(code & 0xFF));
  if (scan == 0x7FFF) scan = SHORT(code);
  const unsigned high = (unsigned(std::uint16_t(scan)) >> 8) & 0xFF;
  std::uint32_t state = 0;
  if (high & 0x01) state |= kelStateShift;
  if (high & 0x02) state |= kelStateControl;
  if (high & 0x40) state |= kelStateAlt | kelStateControl;
  if (high & 0x80) state |= kelStateAlt | kelStateControl | kelStateShift;
  kelKeyEvent e;
  kelKeyEventConstruct(&e);
  e.virtualKey = std::uint8_t(scan & 0xFF);
  e.charCode = code;
  e.keyState = state;
  e.methodId = std::int32_t(kMethodKeyChar);
  const int rc = deliver(object, kMethodKeyChar, &e);
  kelEventDestruct(&e);
  return rc;
}
int keyEvent(std::uint32_t object, std::uint32_t method, std::int32_t charCode, std::int32_t key, std::int32_t state) {
  kelKeyEvent e;
  kelKeyEventConstruct(&e);
  e.virtualKey = key;
  e.charCode = charCode;
  e.keyState = std::uint32_t(state);
  if (method == kMethodKeyChar) e.methodId = std::int32_t(method);
  const int rc = deliver(object, method, &e);
  kelEventDestruct(&e);
  return rc;
}
int basicEvent(std::uint32_t object, std::uint32_t method) {
  kelBasicEvent e;
  kelBasicEventConstruct(&e);
  e.methodId = std::int32_t(method);
  const int rc = deliver(object, method, &e);
  kelEventDestruct(&e);
  return rc;
}

// Action and MenuAction with a receiver; action and menuAction on the current self, or on an
// object named relative to it (nothing found logs 34890 and answers false).
template <bool Menu>
int sendTo(std::uint32_t object, D* arg, D* r) {
  answer(r, false);
  std::int32_t n = 0;
  if (!whole(arg, &n)) return 1;
  const int rc = Menu ? UI_ddt_menu_action(object, unsigned(std::int16_t(n)))
                      : UI_ddt_action(object, unsigned(std::int32_t(std::int16_t(n))));
  return answer(r, rc == 0);
}
template <bool Menu>
int onReceiver(int, A a, D* r) {
  return sendTo<Menu>(receiver(a[0]), a[1], r);
}
template <bool Menu>
int onSelf(int, A a, D* r) {
  return sendTo<Menu>(kelHostCurrentSelf(), a[0], r);
}
template <bool Menu>
int onNamed(int, A a, D* r) {
  answer(r, false);
  char name[261] = {};
  if (!text(a[0], name, int(sizeof name))) return 1;
  const std::uint32_t object = kelObjectNamed(name);
  if (!object) {
    kelScriptError e{kelMsgClass, kErrObjectNotFound};
    e.text = kept(name);
    kelLogWarning(e);
    return 1;
  }
  return sendTo<Menu>(object, a[1], r);
}

// PostAction: posted to the window of the object's document, which performs it later; an object
// whose document has gone gets nothing.
int postAction(int, A a, D*) {
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  if (h && h->clearStack) h->clearStack();
  const std::uint32_t object = receiver(a[0]);
  std::int32_t n = 0;
  if (!whole(a[1], &n)) return 1;
  const kelDisplayServices* forms = kelGetDisplayServices();
  if (forms && forms->postAction) forms->postAction(object, std::int16_t(n));
  return 1;
}

// KeyChar forms: a String, each character in turn until one is refused (a first line feed goes
// as a carriage return); characters with a state; one character code; or the three words.
int keyString(int, A a, D* r) {
  const std::uint32_t object = receiver(a[0]);
  answer(r, false);
  char chars[1024] = {};
  if (!text(a[1], chars, int(sizeof chars))) return 1;
  int rc = 0;
  for (int i = 0; chars[i] && rc == 0; ++i) {
    const std::int32_t c = (i == 0 && chars[i] == '\n') ? '\r' : std::int32_t(std::uint8_t(chars[i]));
    rc = keyCharCode(object, c);
  }
  return answer(r, rc == 0);
}
int keyStringState(int, A a, D* r) {
  const std::uint32_t object = receiver(a[0]);
  answer(r, false);
  std::int32_t state = 0;
  char chars[1024] = {};
  if (!whole(a[2], &state) || !text(a[1], chars, int(sizeof chars))) return 1;
  int rc = 0;
  for (int i = 0; chars[i] && rc == 0; ++i) {
    const std::int32_t c = std::int32_t(std::int8_t(chars[i]));
    rc = keyEvent(object, kMethodKeyChar, c, c, std::int16_t(state));
  }
  return answer(r, rc == 0);
}
int keyCode(int, A a, D* r) {
  const std::uint32_t object = receiver(a[0]);
  answer(r, false);
  std::int32_t c = 0;
  if (!whole(a[1], &c)) return 1;
  return answer(r, keyCharCode(object, std::int16_t(c)) == 0);
}
int keyCodeOnSelf(int, A a, D* r) {
  answer(r, false);
  std::int32_t c = 0;
  if (!whole(a[0], &c)) return 1;
  return answer(r, keyCharCode(kelHostCurrentSelf(), std::int16_t(c)) == 0);
}
template <std::uint32_t Method, bool Small>
int keyWords(std::uint32_t object, A words, D* r) {
  answer(r, false);
  std::int32_t ansi = 0, key = 0, state = 0;
  if (!whole(words[0], &ansi) || !whole(words[1], &key) || !whole(words[2], &state)) return 1;
  if (Small) ansi = std::int16_t(ansi), key = std::int16_t(key), state = std::int16_t(state);
  return answer(r, keyEvent(object, Method, ansi, key, state) == 0);
}
int keyCharWords(int, A a, D* r) { return keyWords<kMethodKeyChar, false>(receiver(a[0]), a + 1, r); }
int keyPhysical(int, A a, D* r) { return keyWords<kMethodKeyPhysical, true>(receiver(a[0]), a + 1, r); }
int keyPhysicalOnSelf(int, A a, D* r) { return keyWords<kMethodKeyPhysical, true>(kelHostCurrentSelf(), a, r); }

// The mouse methods, 8 (mouseEnter) to 16 (mouseRightDouble): inside when the point lies within
// the object (twips, relative to it).
int mouse(std::uint32_t object, std::uint32_t method, A xyState, D* r) {
  answer(r, false);
  std::int32_t x = 0, y = 0, state = 0;
  if (!whole(xyState[0], &x) || !whole(xyState[1], &y) || !whole(xyState[2], &state)) return 1;
  std::int32_t width = -1, height = -1;
  const kelDisplayServices* forms = kelGetDisplayServices();
  if (forms && forms->objectExtent) forms->objectExtent(object, &width, &height);
  kelMouseEvent e;
  kelMouseEventConstruct(&e);
  e.x = x;
  e.y = y;
  e.mouseState = std::uint32_t(std::int16_t(state));
  e.inside = (x >= 0 && x <= width && y >= 0 && y <= height) ? 1 : 0;
  const int rc = deliver(object, method, &e);
  kelEventDestruct(&e);
  return answer(r, rc == 0);
}
template <std::uint32_t Method>
int mouseOn(int, A a, D* r) {
  return mouse(receiver(a[0]), Method, a + 1, r);
}
template <std::uint32_t Method>
int mouseOnSelf(int, A a, D* r) {
  return mouse(kelHostCurrentSelf(), Method, a, r);
}
int pushButton(int, A a, D* r) { return answer(r, basicEvent(receiver(a[0]), kMethodPushButton) == 0); }
int mouseClick(int, A a, D* r) { return answer(r, basicEvent(receiver(a[0]), kMethodMouseClick) == 0); }

// moveTo: the focus to the object (nothing moves when it already holds or contains the focus);
// a failure is logged, not raised.
int moveToObject(std::uint32_t object, D* r) {
  answer(r, false);
  const kelDisplayServices* forms = kelGetDisplayServices();
  if (!forms || !forms->moveFocusTo) return 1;
  return answer(r, forms->moveFocusTo(object) == 0);
}
int moveTo(int, A a, D* r) { return moveToObject(receiver(a[0]), r); }
// moveTo(Form, name): the focus to the object of that name in the form.
int moveToInForm(int, A a, D* r) {
  const std::uint32_t document = receiver(a[0]);
  answer(r, false);
  char name[261] = {};
  if (!text(a[1], name, int(sizeof name))) return 1;
  const kelDisplayServices* forms = kelGetDisplayServices();
  if (!forms || !forms->bindByName) return 1;
  kelUIObject found;
  kelInitUIObject(&found);
  struct Release {
    kelUIObject* v;
    ~Release() { kelDestroy(v); }
  } release{&found};
  auto* ref = static_cast<kelReference*>(static_cast<kelDatum*>(&found));
  if (!forms->bindByName(ref, document, name)) return 1;
  return moveToObject(ref->object, r);
}
int moveToNamed(int, A a, D* r) {
  answer(r, false);
  char name[261] = {};
  if (!text(a[0], name, int(sizeof name))) return 1;
  const std::uint32_t object = kelObjectNamed(name);
  return object ? moveToObject(object, r) : 1;
}

// run: the run method of the current self, or of the receiver's object, with the self as target.
int runOn(std::uint32_t object) {
  kelBasicEvent e;
  kelBasicEventConstruct(&e);
  e.target = kelHostCurrentSelf();
  const kelDisplayServices* forms = kelGetDisplayServices();
  int rc = kNotRunning;
  if (forms && forms->callMethodUI) {
    kelsys::SavedEnv saved;
    forms->callMethodUI(object, kMethodRun, &e);
    rc = e.errorCode;
  }
  kelEventDestruct(&e);
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  if (rc && h) {
    h->warning(0, rc, nullptr);  // no text for the code's arguments, as above
    h->failOrTrap();
  }
  return 1;
}
int runSelf(int, A, D*) { return runOn(kelHostCurrentSelf()); }
int runReceiver(int, A a, D*) { return runOn(receiver(a[0])); }

constexpr std::uint8_t U = kelClassUIObject;
const kelRoutineBinding kBindings[] = {
    {U, 110, "moveTo", moveToNamed},
    {U, 111, "moveTo", moveTo},
    {U, 112, "PushButton", pushButton},
    {U, 113, "MouseClick", mouseClick},
    {U, 114, "Action", onReceiver<false>},
    {U, 115, "MenuAction", onReceiver<true>},
    {U, 116, "PostAction", postAction},
    {U, 118, "KeyChar", keyString},
    {U, 119, "KeyChar", keyStringState},
    {U, 120, "KeyChar", keyCode},
    {U, 121, "KeyChar", keyCharWords},
    {U, 122, "KeyPhysical", keyPhysical},
    {kelClassForm, 69, "KeyChar", keyString},
    {kelClassForm, 70, "KeyChar", keyCharWords},
    {kelClassForm, 71, "KeyChar", keyStringState},
    {kelClassForm, 85, "moveTo", moveToInForm},
    {U, 123, "MouseEnter", mouseOn<kMethodMouseEnter>},
    {U, 124, "MouseExit", mouseOn<kMethodMouseEnter + 1>},
    {U, 125, "MouseMove", mouseOn<kMethodMouseEnter + 2>},
    {U, 126, "MouseDown", mouseOn<kMethodMouseEnter + 3>},
    {U, 127, "MouseUp", mouseOn<kMethodMouseEnter + 4>},
    {U, 128, "MouseDouble", mouseOn<kMethodMouseEnter + 5>},
    {U, 129, "MouseRightDown", mouseOn<kMethodMouseEnter + 6>},
    {U, 130, "MouseRightUp", mouseOn<kMethodMouseEnter + 7>},
    {U, 131, "MouseRightDouble", mouseOn<kMethodMouseEnter + 8>},
    {U, 149, "run", runSelf},
    {U, 150, "run", runReceiver},
    {U, 151, "action", onSelf<false>},
    {U, 152, "action", onSelf<false>},
    {U, 153, "action", onNamed<false>},
    {U, 154, "menuAction", onSelf<true>},
    {U, 155, "menuAction", onSelf<true>},
    {U, 156, "menuAction", onNamed<true>},
    {U, 157, "keyChar", keyCodeOnSelf},
    {U, 158, "keyChar", keyCodeOnSelf},
    {U, 159, "keyPhysical", keyPhysicalOnSelf},
    {U, 160, "mouseEnter", mouseOnSelf<kMethodMouseEnter>},
    {U, 161, "mouseExit", mouseOnSelf<kMethodMouseEnter + 1>},
    {U, 162, "mouseMove", mouseOnSelf<kMethodMouseEnter + 2>},
    {U, 163, "mouseDown", mouseOnSelf<kMethodMouseEnter + 3>},
    {U, 164, "mouseUp", mouseOnSelf<kMethodMouseEnter + 4>},
    {U, 165, "mouseDouble", mouseOnSelf<kMethodMouseEnter + 5>},
    {U, 166, "mouseRightDown", mouseOnSelf<kMethodMouseEnter + 6>},
    {U, 167, "mouseRightUp", mouseOnSelf<kMethodMouseEnter + 7>},
    {U, 168, "mouseRightDouble", mouseOnSelf<kMethodMouseEnter + 8>},
};

}  // namespace krsimulate

const kelRoutineBinding* kelSimulateBindings(int* count) {
  *count = int(sizeof krsimulate::kBindings / sizeof krsimulate::kBindings[0]);
  return krsimulate::kBindings;
}
