// Event values: the ten event classes, their slot tables and constructors, the prototypes that
// the run time hands to the design-object runtime, the default and pass-on steps, and the
// script methods of the classes.
#include "kelrun/ui/events.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/apputil.h"
#include "coresvc/errstack.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/trace.h"
#include "RTL/multitext.h"
#include "RTL/numeric.h"
#include "RTL/strprocs.h"
#include "deskproto/messages.h"

namespace krevents {
using D = kelDatum;
using A = kelDatum* const*;

const kelEventHost* gHost = nullptr;
const kelEventRuntime* gRuntime = nullptr;

std::uint32_t realSelf() { return gHost && gHost->realSelf ? gHost->realSelf() : 0; }
std::uint32_t currentSelf() { return gHost && gHost->currentSelf ? gHost->currentSelf() : 0; }

kelBasicEvent* ev(D* v) { return static_cast<kelBasicEvent*>(v); }
bool isValueKind(unsigned id) { return id == kelClassValueEvent || id == kelClassStatusEvent; }
std::uint8_t* valueRecord(D* v) {
  return v->classId == kelClassValueEvent ? static_cast<kelValueEvent*>(v)->value
                                          : static_cast<kelStatusEvent*>(v)->value;
}
// A blank property record: no type yet, nothing assigned.
void blankRecord(std::uint8_t* r) {
  std::memset(r, 0, kelRec::Size);
  kelRec::setWord(r, kelRec::Flags, kelRec::Unassigned);
}

// ---- Slot tables -------------------------------------------------------------------------------

struct ClassInfo {
  unsigned id;
  int size;
  kelClassDescription desc;
};
const ClassInfo kClasses[10] = {
    {kelClassEvent, 38, {kelClassEvent, "Event"}},
    {kelClassMouseEvent, 54, {kelClassMouseEvent, "MouseEvent"}},
    {kelClassKeyEvent, 54, {kelClassKeyEvent, "KeyEvent"}},
    {kelClassActionEvent, 46, {kelClassActionEvent, "ActionEvent"}},
    {kelClassMenuEvent, 46, {kelClassMenuEvent, "MenuEvent"}},
    {kelClassValueEvent, 70, {kelClassValueEvent, "ValueEvent"}},
    {kelClassStatusEvent, 70, {kelClassStatusEvent, "StatusEvent"}},
    {kelClassMoveEvent, 42, {kelClassMoveEvent, "MoveEvent"}},
    {kelClassErrorEvent, 38, {kelClassErrorEvent, "ErrorEvent"}},
    {kelClassTimerEvent, 38, {kelClassTimerEvent, "TimerEvent"}},
};
const ClassInfo& infoOf(unsigned id) { return kClasses[id - kelClassEvent]; }

const kelClassDescription* descOf(D* v) { return &infoOf(v->classId).desc; }
int sizeOf(D* v) { return infoOf(v->classId).size; }
int classIdOf(D* v) { return v->classId; }

// Clearing takes the state bits back. A value or status event that owns what its property
// record holds (a script local) frees it; events the forms engine builds leave that to it.
void clearEvent(D* v) {
  if (isValueKind(v->classId) && (v->flags & kelFlagOwnsStorage)) {
    kelFreeValueProp(valueRecord(v));
    blankRecord(valueRecord(v));
  }
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
}
void destroyEvent(D* v, int flags) {
  clearEvent(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// An event is not copied by image into another value.
kelDatum* refuseCopy(D*, void*) { kelValueInternalError(34818, "kelevent", __LINE__); }

kelSlotTable makeTable() {
  kelSlotTable t{};
  kelFillDatumDefaults(t);
  t.slot[kelSlotClassDescription] = kelAsSlot(&descOf);
  t.slot[kelSlotDestructor] = kelAsSlot(&destroyEvent);
  t.slot[kelSlotClear] = kelAsSlot(&clearEvent);
  t.slot[kelSlotObjectSize] = kelAsSlot(&sizeOf);
  t.slot[kelSlotCopyImageTo] = kelAsSlot(&refuseCopy);
  t.slot[kelSlotGetClassId] = kelAsSlot(&classIdOf);
  t.slot[kelSlotValueClassId] = kelAsSlot(&classIdOf);
  return t;
}
// One table serves the ten classes: the routines read the class from the value.
const kelSlotTable kEventTable = makeTable();

// ---- Construction ------------------------------------------------------------------------------

void* build(void* storage, unsigned id) {
  if (!storage) return nullptr;
  auto* e = static_cast<kelBasicEvent*>(storage);
  kelInitHeader(e, &kEventTable, std::uint8_t(id), kelFlagFixedClass, std::size_t(infoOf(id).size));
  e->methodId = -1;
  e->target = e->handler = e->defaultOwner = realSelf();
  if (isValueKind(id)) blankRecord(valueRecord(e));
  return storage;
}

// The class records' pair, for script locals: the local owns what its property record comes to
// hold, and the frame's end clears it.
template <unsigned Id>
void* constructLocal(void* storage, std::uintptr_t) {
  build(storage, Id);
  if (storage) static_cast<D*>(storage)->flags |= kelFlagAssigned | kelFlagOwnsStorage;
  return storage;
}
template <unsigned Id>
int constructLocalSized(void* storage, const void*) {
  constructLocal<Id>(storage, 0);
  return infoOf(Id).size;
}
int noHook() { return 0; }
void release(void* storage) { kelDestroy(static_cast<D*>(storage)); }

template <unsigned Id>
const kelEntryPoint kHooks[4] = {
    reinterpret_cast<kelEntryPoint>(&constructLocal<Id>),
    reinterpret_cast<kelEntryPoint>(&constructLocalSized<Id>),
    reinterpret_cast<kelEntryPoint>(&noHook),
    reinterpret_cast<kelEntryPoint>(&release),
};

template <unsigned Id>
void install() {
  kelExternalClassDefinition* c = kelBuiltinClassInfo[Id];
  if (c && c->classId == int(Id)) {
    c->classConstructors = kHooks<Id>;
    c->cConstructors = 4;
  }
}
void installClasses() {
  install<kelClassEvent>();
  install<kelClassMouseEvent>();
  install<kelClassKeyEvent>();
  install<kelClassActionEvent>();
  install<kelClassMenuEvent>();
  install<kelClassValueEvent>();
  install<kelClassStatusEvent>();
  install<kelClassMoveEvent>();
  install<kelClassErrorEvent>();
  install<kelClassTimerEvent>();
}
struct Installer {
  Installer() { installClasses(); }
} gInstaller;

// ---- Prototypes --------------------------------------------------------------------------------

bool gBuilt = false;
bool gHandedOut = false;  // between RTLInit and RTLFini
kelBasicEvent gBasic;
kelMouseEvent gMouse;
kelKeyEvent gKey;
kelActionEvent gAction;
kelMenuEvent gMenu;
kelValueEvent gValue;
kelStatusEvent gStatus;
kelMoveEvent gMove;
kelErrorEvent gError;
kelTimerEvent gTimer;
EventImage gImages[kelEventKinds];

void buildPrototypes() {
  if (gBuilt) return;
  gBuilt = true;
  installClasses();
  const struct {
    kelBasicEvent* image;
    unsigned id;
  } kinds[kelEventKinds] = {{&gBasic, kelClassEvent},        {&gMouse, kelClassMouseEvent},
                            {&gKey, kelClassKeyEvent},       {&gAction, kelClassActionEvent},
                            {&gMenu, kelClassMenuEvent},     {&gValue, kelClassValueEvent},
                            {&gStatus, kelClassStatusEvent}, {&gMove, kelClassMoveEvent},
                            {&gError, kelClassErrorEvent},   {&gTimer, kelClassTimerEvent}};
  for (int k = 0; k < kelEventKinds; ++k) {
    build(kinds[k].image, kinds[k].id);
    gImages[k] = {kinds[k].image, std::uint32_t(infoOf(kinds[k].id).size)};
  }
}

// ---- Arguments and results ---------------------------------------------------------------------

// An argument converted to a class through a scratch value: it is resolved against the current
// self and must be assigned (34832 otherwise); false when the conversion fails.
template <class T>
bool argAs(D* arg, void (*init)(D*), T* out) {
  T n;
  init(&n);
  D* v = kelResolveOperand(arg);
  if (!kelCheckAssigned(v)) return false;
  const bool ok = kelAssign(&n, v, 0) != 0 && kelIsAssigned(&n);
  if (ok) *out = n;
  return ok;
}
bool argSmall(D* arg, std::int16_t* out) {
  kelSmallInt n;
  if (!argAs(arg, kelInitSmallInt, &n)) return false;
  *out = n.value;
  return true;
}
bool argLong(D* arg, std::int32_t* out) {
  kelLongInt n;
  if (!argAs(arg, kelInitLongInt, &n)) return false;
  *out = n.value;
  return true;
}
bool argLogical(D* arg, bool* out) {
  kelLogical n;
  if (!argAs(arg, kelInitLogical, &n)) return false;
  *out = n.value != 0;
  return true;
}

bool takes(D* result, unsigned classId) {
  if (!result) return false;
  if (result->classId == classId) return true;
  return kelRetype(result, classId) && result->classId == classId;
}
int storeSmall(D* r, std::int32_t n) { return takes(r, kelClassSmallInt) ? kelAssignLong(r, std::int16_t(n)) : 0; }
int storeLong(D* r, std::int32_t n) { return takes(r, kelClassLongInt) ? kelAssignLong(r, n) : 0; }
int storeLogical(D* r, bool b) { return takes(r, kelClassLogical) ? kelAssignLong(r, b ? 1 : 0) : 0; }
int storeString(D* r, const char* text) { return takes(r, kelClassString) ? kelAssignString(r, text) : 0; }

// 34890: the object named could not be found from the running object.
[[noreturn]] void objectNotFound(const char* name) {
  kelScriptError e{kelMsgClass, 34890};
  e.text = name;
  kelRaise(e);
}
[[noreturn]] void notBuilt(const char* what) {
  kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
  e.text = what;
  kelRaise(e);
}

// ---- Methods of Event --------------------------------------------------------------------------

// The newest entry of the running form's error stack, when it has one.
bool newestEntry(DWORD* code, LONG* isError, LPSTR* text) {
  APInfo* app = gHost && gHost->app ? gHost->app() : nullptr;
  if (!app) app = AppGetInfo();
  if (!app || app->errorStack.count == 0) return false;
  return GetErrorStack(app, 0, code, isError, text, nullptr) != 0 || *code != 0;
}

int runDefault(int, A a, D*) {
  kelBasicEvent* e = ev(a[0]);
  if (e->methodId == -1) return 1;  // built but never dispatched
  // Not built: the design-object runtime owns the built-in handlers; until it registers, no
  // object has one and the default runs nothing.
  if (gRuntime && gRuntime->runDefault) gRuntime->runDefault(realSelf(), e);
  DWORD code = 0;
  LONG isError = 0;
  LPSTR text = nullptr;
  if (newestEntry(&code, &isError, &text) && isError == 1 && gHost && gHost->failMethod) gHost->failMethod();
  return 1;
}
int passEvent(int, A a, D*) {
  // Not built: passing up the container chain is the design-object runtime's.
  if (gRuntime && gRuntime->passEvent) gRuntime->passEvent(realSelf(), ev(a[0]));
  return 1;
}
// Attaching a UIObject variable to an event's object: bound directly to it, by its full name.
int attach(D* variable, std::uint32_t object, const char* missing) {
  if (!object) {
    kelClear(variable);
    objectNotFound(missing);
  }
  if (!variable || kelReferenceKindOf(variable) < 0) kelValueInternalError(34818, "events", __LINE__);
  kelReference::attachTo(static_cast<kelReference*>(variable), nullptr, 0, object, kelClassUIObject);
  return 1;
}
int getTarget(int, A a, D*) { return attach(a[1], ev(a[0])->target, "Target"); }
int isTargetValid(int, A a, D* r) { return storeLogical(r, ev(a[0])->target != 0); }
int isTargetSelf(int, A a, D* r) { return storeLogical(r, ev(a[0])->target == currentSelf()); }
int isFirstTime(int, A a, D* r) { return storeLogical(r, !(ev(a[0])->eventFlags & kelEventDelivered)); }
int isFromUI(int, A a, D* r) { return storeLogical(r, (ev(a[0])->eventFlags & kelEventFromUI) != 0); }
int isPreFilter(int, A a, D* r) {
  return storeLogical(r, kelEventIsPreFilter(ev(a[0])) != 0);
}
int errorCode(int, A a, D* r) { return storeSmall(r, std::int16_t(std::uint16_t(ev(a[0])->errorCode))); }
int setErrorCode(int, A a, D*) {
  std::int16_t n;
  if (argSmall(a[1], &n)) ev(a[0])->errorCode = std::int32_t(std::uint16_t(n));
  return 1;
}
int reason(int, A a, D* r) { return storeSmall(r, ev(a[0])->reason); }
int setReason(int, A a, D*) {
  std::int16_t n;
  if (argSmall(a[1], &n)) ev(a[0])->reason = n;
  return 1;
}

// ---- MouseEvent and KeyEvent -------------------------------------------------------------------

kelMouseEvent* mouse(D* v) { return static_cast<kelMouseEvent*>(v); }
kelKeyEvent* key(D* v) { return static_cast<kelKeyEvent*>(v); }
std::uint32_t& stateOf(D* v) { return v->classId == kelClassKeyEvent ? key(v)->keyState : mouse(v)->mouseState; }

int getX(int, A a, D* r) { return storeLong(r, mouse(a[0])->x); }
int getY(int, A a, D* r) { return storeLong(r, mouse(a[0])->y); }
int setX(int, A a, D*) {
  std::int32_t n;
  if (argLong(a[1], &n)) mouse(a[0])->x = n;
  return 1;
}
int setY(int, A a, D*) {
  std::int32_t n;
  if (argLong(a[1], &n)) mouse(a[0])->y = n;
  return 1;
}
int getMousePosition(int c, A a, D*) {
  kelMouseEvent* m = mouse(a[0]);
  if (c < 3) {  // (var Point)
    D* p = kelResolveOperand(a[1]);
    if (!takes(p, kelClassPoint)) return 0;
    static_cast<kelPoint*>(p)->x = m->x;
    static_cast<kelPoint*>(p)->y = m->y;
    kelMarkAssigned(p);
    return 1;
  }
  storeLong(kelResolveOperand(a[1]), m->x);
  return storeLong(kelResolveOperand(a[2]), m->y);
}
int setMousePosition(int c, A a, D*) {
  kelMouseEvent* m = mouse(a[0]);
  if (c < 3) {  // (Point): only a value that converts to a Point
    kelPoint p;
    if (argAs(a[1], kelInitPoint, &p)) m->x = p.x, m->y = p.y;
    return 1;
  }
  std::int32_t n;
  if (argLong(a[1], &n)) m->x = n;
  if (argLong(a[2], &n)) m->y = n;
  return 1;
}
template <std::uint32_t Bit>
int isDown(int, A a, D* r) {
  return storeLogical(r, (stateOf(a[0]) & Bit) != 0);
}
template <std::uint32_t Bit>
int setDown(int, A a, D*) {
  bool b;
  if (argLogical(a[1], &b)) stateOf(a[0]) = b ? stateOf(a[0]) | Bit : stateOf(a[0]) & ~Bit;
  return 1;
}
int isInside(int, A a, D* r) { return storeLogical(r, mouse(a[0])->inside != 0); }
int setInside(int, A a, D*) {
  bool b;
  if (argLogical(a[1], &b)) mouse(a[0])->inside = b ? 1 : 0;
  return 1;
}
// The object under the event's point; over no object the target's document, and without a
// target none.
int getObjectHit(int, A a, D* r) {
  const kelMouseEvent* e = mouse(a[0]);
  const kelDisplayServices* s = kelGetDisplayServices();
  std::uint32_t hit = e->target && s && s->objectHit ? s->objectHit(e) : 0;
  if (!hit && e->target) hit = s && s->documentOf ? s->documentOf(e->target) : 0;
  kelClear(a[1]);
  storeLogical(r, hit != 0);
  return attach(a[1], hit, "objectHit");
}

int charOf(int, A a, D* r) {
  const char text[2] = {char(key(a[0])->charCode & 0xFF), 0};
  return storeString(r, text);
}
int vCharOf(int, A a, D* r) {
  char name[64] = {};
  kelVirtualKeyName(name, key(a[0])->virtualKey);
  return storeString(r, name);
}
int charAnsiCode(int, A a, D* r) { return storeSmall(r, key(a[0])->charCode); }
int vCharCode(int, A a, D* r) { return storeSmall(r, key(a[0])->virtualKey); }
// The first character of a non-empty text as a signed 8-bit code; 0 otherwise.
std::int32_t firstCharacter(D* arg) {
  D* v = kelResolveOperand(arg);
  if (!kelIsAssigned(v)) return 0;
  char text[4] = {};
  if (!kelArgToString(v, text, sizeof text)) return 0;
  return std::int8_t(text[0]);
}
int setChar(int, A a, D*) {
  key(a[0])->charCode = 0;
  key(a[0])->charCode = firstCharacter(a[1]);
  return 1;
}
int setVChar(int, A a, D*) {
  key(a[0])->virtualKey = 0;
  key(a[0])->virtualKey = firstCharacter(a[1]);
  return 1;
}
int setVCharCode(int, A a, D*) {
  std::int16_t n;
  if (argSmall(a[1], &n)) key(a[0])->virtualKey = std::uint8_t(n);
  return 1;
}

// ---- ActionEvent and MenuEvent -----------------------------------------------------------------

kelActionEvent* action(D* v) { return static_cast<kelActionEvent*>(v); }
kelMenuEvent* menu(D* v) { return static_cast<kelMenuEvent*>(v); }
// The desktop window the run-time environment records, else the application's, else the one
// that owns the focus window.
HWND desktop() {
  if (gHost && gHost->desktop)
    if (HWND w = gHost->desktop()) return w;
  if (HWND w = AppGetDesktop()) return w;
  return GetDesktop(GetFocus());
}
int actionId(int, A a, D* r) { return storeSmall(r, action(a[0])->actionId); }
int setActionId(int, A a, D*) {
  std::int16_t n;
  if (argSmall(a[1], &n)) action(a[0])->actionId = n;
  return 1;
}
int actionClass(int, A a, D* r) { return storeSmall(r, action(a[0])->actionId >> 8); }

constexpr int kMenuControl = 2;
constexpr UINT kRealMenuId = WM_GETREALMENUID, kFakeMenuId = WM_GETFAKEMENUID;
std::int32_t menuIdOf(const kelMenuEvent* m) {
  if (m->reason == kMenuControl && std::uint32_t(m->menuId) > 0xEFFF) return std::int16_t(m->menuId & 0xFFF0);
  HWND d = desktop();
  return d ? std::int16_t(SendMessageA(d, kRealMenuId, WPARAM(std::uint32_t(m->menuId)), 0)) : 0;
}
int menuId(int, A a, D* r) { return storeSmall(r, menuIdOf(menu(a[0]))); }
int setMenuId(int, A a, D*) {
  std::int16_t n;
  if (!argSmall(a[1], &n)) return 1;
  HWND d = desktop();
  menu(a[0])->menuId = d ? std::int32_t(SendMessageA(d, kFakeMenuId, WPARAM(std::uint16_t(n)), 0)) : 0;
  return 1;
}
int menuData(int, A a, D* r) { return storeLong(r, menu(a[0])->menuData); }
int setMenuData(int, A a, D*) {
  std::int32_t n;
  if (argLong(a[1], &n)) menu(a[0])->menuData = n;
  return 1;
}
int menuChoice(int, A a, D* r) {
  kelMenuEvent* m = menu(a[0]);
  HMENU hmenu = nullptr;
  UINT item = UINT(m->menuId);
  if (m->reason == kMenuControl) {
    // Not built: the frame window of the running self's document is the forms engine's; the
    // desktop's frame carries the system menu until it is.
    if (HWND d = desktop()) hmenu = GetSystemMenu(d, FALSE);
    item &= ~0xFu;
  } else if (HWND d = desktop()) {
    hmenu = reinterpret_cast<HMENU>(SendMessageA(d, WM_CHANGEMENU, 4, 0));
  }
  char text[128] = {};
  if (hmenu) GetMenuStringA(hmenu, item, text, 127, MF_BYCOMMAND);
  return storeString(r, text);
}

// ---- ValueEvent, StatusEvent and MoveEvent -----------------------------------------------------

int newValue(int, A a, D* r) {
  const std::uint8_t* rec = valueRecord(a[0]);
  const std::int32_t type = kelRec::word(rec, kelRec::Type);
  if (type == 0 || (kelRec::word(rec, kelRec::Flags) & kelRec::Unassigned)) {
    kelClear(r);
    return 1;
  }
  std::uint8_t copy[kelRec::Size];
  if (!kelOwnRecordCopy(rec, copy)) {
    kelClear(r);
    return 0;
  }
  const unsigned cls = kelValuePropClassIdOfType(type, kelRec::word(rec, kelRec::Subtype));
  if (!kelIsFixedClass(r)) kelRetype(r, cls);
  return kelSlotOf<int (*)(D*, std::uint8_t*, int)>(r, kelSlotAssignValueProp)(r, copy, 1);
}
int setNewValue(int, A a, D*) {
  std::uint8_t* rec = valueRecord(a[0]);
  D* v = kelResolveOperand(a[1]);
  if (!kelCheckAssigned(v)) return 0;
  if (v->table->slot[kelSlotToValueProp] == kelDatumTable()->slot[kelSlotToValueProp]) {
    kelConversionErrorClasses(nullptr, v->classId, kelClassValueProp, 0);
    return 0;
  }
  std::uint8_t source[kelRec::Size], out[kelRec::Size];
  kelSlotOf<void (*)(D*, std::uint8_t*)>(v, kelSlotToValueProp)(v, source);
  const std::int32_t type = kelRec::word(rec, kelRec::Type);
  const std::int32_t from = kelRec::word(source, kelRec::Type);
  if (type == 0 || type == from) {
    if (!kelOwnRecordCopy(source, out)) return 0;
  } else if (!kelFillFromValueProp(source, out, type, kelRec::format(rec))) {
    return 0;  // the field keeps its value
  }
  kelFreeValueProp(rec);
  std::memcpy(rec, out, kelRec::Size);
  return 1;
}
int getDestination(int, A a, D*) { return attach(a[1], static_cast<kelMoveEvent*>(a[0])->destination, "Destination"); }

// The routines by method name, without case.
const struct {
  const char* name;
  kelRoutine routine;
} kRoutines[] = {
    {"kel$default", runDefault},
    {"kel$pass", passEvent},
    {"GetTarget", getTarget},
    {"IsTargetValid", isTargetValid},
    {"IsTargetSelf", isTargetSelf},
    {"IsFirstTime", isFirstTime},
    {"IsFromUI", isFromUI},
    {"IsPreFilter", isPreFilter},
    {"ErrorCode", errorCode},
    {"SetErrorCode", setErrorCode},
    {"Reason", reason},
    {"SetReason", setReason},
    {"X", getX},
    {"Y", getY},
    {"setX", setX},
    {"setY", setY},
    {"getMousePosition", getMousePosition},
    {"setMousePosition", setMousePosition},
    {"isShiftKeyDown", isDown<kelStateShift>},
    {"isControlKeyDown", isDown<kelStateControl>},
    {"isAltKeyDown", isDown<kelStateAlt>},
    {"isLeftDown", isDown<kelStateLeft>},
    {"isRightDown", isDown<kelStateRight>},
    {"isMiddleDown", isDown<kelStateMiddle>},
    {"setShiftKeyDown", setDown<kelStateShift>},
    {"setControlKeyDown", setDown<kelStateControl>},
    {"setAltKeyDown", setDown<kelStateAlt>},
    {"setLeftDown", setDown<kelStateLeft>},
    {"setRightDown", setDown<kelStateRight>},
    {"setMiddleDown", setDown<kelStateMiddle>},
    {"isInside", isInside},
    {"setInside", setInside},
    {"GetObjectHit", getObjectHit},
    {"Char", charOf},
    {"VChar", vCharOf},
    {"CharAnsiCode", charAnsiCode},
    {"VCharCode", vCharCode},
    {"SetChar", setChar},
    {"SetVChar", setVChar},
    {"SetVCharCode", setVCharCode},
    {"ActionClass", actionClass},
    {"Data", menuData},
    {"SetData", setMenuData},
    {"MenuChoice", menuChoice},
    {"newValue", newValue},
    {"setNewValue", setNewValue},
    {"statusValue", newValue},
    {"setStatusValue", setNewValue},
    {"GetDestination", getDestination},
};
// System.tracerWrite(text, ...): the texts collected (up to 255 characters) and a line end, to
// the script tracer.
int tracerWrite(int cArgs, A a, D*) {
  if (cArgs < 1 || cArgs > 64) kelValueInternalError(34818, "kelevent", __LINE__);
  kelTracerMultiText text(currentSelf());
  for (int i = 0; i < cArgs; ++i)
    if (!text.appendValue(a[i])) return 0;
  kelTraceWrite("%s\n", text.text());
  return 1;
}

// System.WinDebugWrite(text, ...): the texts collected (up to 255 characters) and CR LF, to the
// debugger output.
int winDebugWrite(int cArgs, A a, D*) {
  if (cArgs < 1 || cArgs > 64) kelValueInternalError(34818, "kelevent", __LINE__);
  kelDebugMultiText text(currentSelf());
  for (int i = 0; i < cArgs; ++i)
    if (!text.appendValue(a[i])) return 0;
  const std::string line = std::string(text.text(), text.length()) + "\r\n";
  OutputDebugStringA(line.c_str());
  return 1;
}

// Id and SetId read the action or the menu id by class.
kelRoutine routineFor(unsigned classId, const char* name) {
  if (strcasecmp(name, "Id") == 0) return classId == kelClassMenuEvent ? kelRoutine(menuId) : kelRoutine(actionId);
  if (strcasecmp(name, "SetId") == 0)
    return classId == kelClassMenuEvent ? kelRoutine(setMenuId) : kelRoutine(setActionId);
  for (const auto& r : kRoutines)
    if (strcasecmp(r.name, name) == 0) return r.routine;
  return nullptr;
}

// ---- Debug images ------------------------------------------------------------------------------

constexpr kelConstantId kMoveReasons = 22, kValueReasons = 27, kStatusReasons = 20, kMenuCommands = 10;
const char* constantName(kelConstantId group, std::int32_t value) {
  const std::uint16_t v = std::uint16_t(value);
  return kelLookupConstantName(group, kelClassSmallInt, &v);
}
// A constant's name, else its number.
std::string nameOrNumber(kelConstantId group, std::int32_t value) {
  if (const char* n = constantName(group, value)) return n;
  return std::to_string(value);
}
std::string fullName(std::uint32_t object) {
  char name[260] = {};
  if (object && gRuntime && gRuntime->fullName) gRuntime->fullName(object, name, sizeof name);
  return name;
}
std::string stateText(std::uint32_t bits) {
  std::string t;
  const struct {
    std::uint32_t bit;
    const char* text;
  } order[] = {{kelStateShift, "+Shift"},
               {kelStateControl, "+Control"},
               {kelStateAlt, "+Alt"},
               {kelStateLeft, "+LeftButton"},
               {kelStateRight, "+RightButton"}};
  for (const auto& o : order)
    if (bits & o.bit) t += o.text;
  return t;
}
void baseImage(kelBasicEvent* e) {
  kelTraceWrite(", self = \"%s\"", fullName(e->handler).c_str());
  kelTraceWrite(", target=\"%s\"", e->target ? fullName(e->target).c_str() : "No Target");
}
// The text of a value or status event's value, as a String; empty when it is not assigned.
std::string valueText(D* v) {
  kelAnyType any;
  kelInitAnyType(&any);
  D* args[] = {v};
  std::string text;
  try {
    newValue(1, args, &any);
    char buffer[64] = {};
    if (kelIsAssigned(&any) && kelArgToString(&any, buffer, sizeof buffer)) text = buffer;
  } catch (const kelScriptError&) {}
  kelDestroy(&any);
  return text;
}
}  // namespace krevents

const kelRoutineBinding* kelEventBindings(int* count) {
  static const std::vector<kelRoutineBinding> all = [] {
    std::vector<kelRoutineBinding> v;
    for (const krevents::ClassInfo& k : krevents::kClasses) {
      const kelExternalClassDefinition* c = kelBuiltinClassInfo[k.id];
      if (!c || c->classId != int(k.id)) continue;
      for (int i = 0; i < c->cMethods; ++i) {
        const kelMethodEntry& m = c->classMethods[i];
        if (m.methodFlags & kelMethodVirtual) continue;
        if (kelRoutine r = krevents::routineFor(k.id, m.methodName))
          v.push_back({std::uint8_t(k.id), std::uint8_t(m.methodNumber), m.methodName, r});
      }
    }
    v.push_back({kelClassSystem, 157, "tracerWrite", krevents::tracerWrite});
    v.push_back({kelClassSystem, 160, "WinDebugWrite", krevents::winDebugWrite});
    return v;
  }();
  *count = int(all.size());
  return all.data();
}

int kelEventIsPreFilter(const kelBasicEvent* e) {
  // A first delivery is on its way to the target, unless the target is the document itself,
  // where the event has arrived. Without a runtime no target owns a window.
  if (!e) return 0;
  const bool document = krevents::gRuntime && krevents::gRuntime->ownsWindow && krevents::gRuntime->ownsWindow(e->target);
  return !(e->eventFlags & kelEventDelivered) && !document ? 1 : 0;
}

void kelEventDebugImage(kelDatum* v) {
  if (!v || v->classId < kelClassEvent || v->classId > kelClassTimerEvent) return;
  kelBasicEvent* e = krevents::ev(v);
  switch (v->classId) {
    case kelClassActionEvent: {
      const std::int32_t id = krevents::action(v)->actionId;
      const char* name = nullptr;
      for (kelConstantId g = 5; g <= 10 && !name; ++g) name = krevents::constantName(g, id);
      if (name)
        kelTraceWrite("(%s)", name);
      else
        kelTraceWrite("(%d)", int(id));
      krevents::baseImage(e);
      return;
    }
    case kelClassKeyEvent: {
      krevents::baseImage(e);
      char key[64] = {};
      kelVirtualKeyName(key, static_cast<kelKeyEvent*>(v)->virtualKey);
      kelTraceWrite(", reason=%s, state=%s, vKey=%s, char='%c'",
                    krevents::nameOrNumber(krevents::kMoveReasons, e->reason).c_str(),
                    krevents::stateText(static_cast<kelKeyEvent*>(v)->keyState).c_str(), key,
                    char(static_cast<kelKeyEvent*>(v)->charCode & 0xFF));
      return;
    }
    case kelClassMouseEvent: {
      krevents::baseImage(e);
      kelMouseEvent* m = krevents::mouse(v);
      kelTraceWrite(", reason=%s, state=%s, x=%ld, y=%ld, %s",
                    krevents::nameOrNumber(krevents::kMoveReasons, e->reason).c_str(),
                    krevents::stateText(m->mouseState).c_str(), long(m->x), long(m->y),
                    m->inside ? "inside target" : "outside target");
      return;
    }
    case kelClassMoveEvent: {
      krevents::baseImage(e);
      const std::uint32_t to = static_cast<kelMoveEvent*>(v)->destination;
      kelTraceWrite(", reason = %s, destination=\"%s\"",
                    krevents::nameOrNumber(krevents::kMoveReasons, e->reason).c_str(),
                    to ? krevents::fullName(to).c_str() : "None");
      return;
    }
    case kelClassMenuEvent: {
      krevents::baseImage(e);
      kelMenuEvent* m = krevents::menu(v);
      const char* reasonText = m->reason == 0 ? "Menu" : m->reason == 1 ? "DeskTop" : m->reason == 2 ? "System" : " ";
      HWND d = krevents::desktop();
      std::int32_t id =
          d ? std::int16_t(SendMessageA(d, krevents::kRealMenuId, WPARAM(std::uint32_t(m->menuId)), 0)) : 0;
      if (m->reason == krevents::kMenuControl) id &= ~0xF;
      if (const char* name = krevents::constantName(krevents::kMenuCommands, id))
        kelTraceWrite(", reason = %s, id = %s", reasonText, name);
      else
        kelTraceWrite(", reason = %s, id = %d", reasonText, int(id));
      return;
    }
    case kelClassValueEvent: {
      krevents::baseImage(e);
      std::string text = krevents::valueText(v);
      if (text.size() > 28) text = text.substr(0, 27) + "...";
      kelTraceWrite(", reason=%s, val=\"%s\"", krevents::nameOrNumber(krevents::kValueReasons, e->reason).c_str(),
                    text.c_str());
      return;
    }
    case kelClassStatusEvent:
      krevents::baseImage(e);
      kelTraceWrite(", reason=%s", krevents::nameOrNumber(krevents::kStatusReasons, e->reason).c_str());
      return;
    case kelClassErrorEvent: {
      krevents::baseImage(e);
      // With an empty error stack there is no entry to show: code 0, a warning, no text.
      DWORD code = 0;
      LONG isError = 0;
      LPSTR text = nullptr;
      if (!krevents::newestEntry(&code, &isError, &text)) code = 0, isError = 0, text = nullptr;
      kelTraceWrite(", err=%d, %s, \"%s\"", int(code), isError ? "Critical" : "Warning", text ? text : "");
      return;
    }
    default: krevents::baseImage(e); return;
  }
}

void kelSetEventHost(const kelEventHost* host) { krevents::gHost = host; }
std::uint32_t kelHostCurrentSelf() { return krevents::currentSelf(); }
HWND kelHostDesktop() { return krevents::desktop(); }
APInfo* kelHostApp() {
  APInfo* app = krevents::gHost && krevents::gHost->app ? krevents::gHost->app() : nullptr;
  return app ? app : AppGetInfo();
}

const kelEventRuntime* kelCurrentEventRuntime() { return krevents::gRuntime; }

void kelSetEventRuntime(const kelEventRuntime* runtime) {
  krevents::gRuntime = runtime;
  if (krevents::gRuntime && krevents::gRuntime->initImages && krevents::gHandedOut)
    krevents::gRuntime->initImages(krevents::gImages, kelEventKinds);
}

int RTLInit() {
  krevents::buildPrototypes();
  krevents::gHandedOut = true;
  // Not built: the design-object runtime takes the table when it registers.
  return krevents::gRuntime && krevents::gRuntime->initImages
             ? krevents::gRuntime->initImages(krevents::gImages, kelEventKinds)
             : 0;
}

int RTLFini() {
  krevents::buildPrototypes();
  krevents::gHandedOut = false;
  return krevents::gRuntime && krevents::gRuntime->initImages ? krevents::gRuntime->initImages(nullptr, 0) : 0;
}

const EventImage* kelEventImages() {
  krevents::buildPrototypes();
  return krevents::gImages;
}

void* kelBasicEventConstruct(void* s) { return krevents::build(s, kelClassEvent); }
void* kelMouseEventConstruct(void* s) { return krevents::build(s, kelClassMouseEvent); }
void* kelKeyEventConstruct(void* s) { return krevents::build(s, kelClassKeyEvent); }
void* kelActionEventConstruct(void* s) { return krevents::build(s, kelClassActionEvent); }
void* kelMenuEventConstruct(void* s) { return krevents::build(s, kelClassMenuEvent); }
void* kelValueEventConstruct(void* s) { return krevents::build(s, kelClassValueEvent); }
void* kelStatusEventConstruct(void* s) { return krevents::build(s, kelClassStatusEvent); }
void* kelMoveEventConstruct(void* s) { return krevents::build(s, kelClassMoveEvent); }
void* kelErrorEventConstruct(void* s) { return krevents::build(s, kelClassErrorEvent); }
void* kelTimerEventConstruct(void* s) { return krevents::build(s, kelClassTimerEvent); }

void kelEventDestruct(void* event) {
  if (event) krevents::destroyEvent(static_cast<krevents::D*>(event), 0);
}
