// The UIObject methods that act on a form's object as an object: binding a value to an object
// (self, another value, a name, a document, a name in a document), reading and writing its
// properties by name, its timers, the colour words, whether the built-in references have anything
// to designate, and the names of the objects inside it.
#include <cstdio>
#include <cstring>

#include "kelrun/RTL/array.h"
#include "kelrun/RTL/library.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"

namespace krobjmethods {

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

kelReference* ref(D* v) { return static_cast<kelReference*>(v); }
const kelDisplayServices* forms() { return kelGetDisplayServices(); }
[[noreturn]] void notBuilt(const char* what) {
  kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
  e.text = what;
  kelRaise(e);
}
int answer(D* r, bool b) {
  if (!r) return 1;
  kelRetype(r, kelClassLogical);
  kelAssignLong(r, b ? 1 : 0);
  return 1;
}
// The receiver, attached (raising).
std::uint32_t receiver(D* v) {
  if (!v || !kelAttachReference(v, 2)) kelValueInternalError(34818, "objmethods", __LINE__);
  return ref(v)->object;
}
// The UIObject variable a method binds (its by-reference argument).
kelReference* variable(D* v) {
  if (!v || kelReferenceKindOf(v) < 0) kelValueInternalError(34818, "objmethods", __LINE__);
  return ref(v);
}
bool text(D* arg, char* buffer, int size) {
  D* v = kelResolveOperand(arg);
  if (!kelCheckAssigned(v)) return false;
  return kelArgToString(v, buffer, size) != 0;
}
bool whole(D* arg, std::int32_t* out) {
  D* v = kelResolveOperand(arg);
  if (!kelCheckAssigned(v)) return false;
  kelLongInt n;
  kelInitLongInt(&n);
  kelAssign(&n, v, 0);
  if (!kelIsPlainAssigned(&n)) return false;
  *out = n.value;
  return true;
}
[[noreturn]] void objectNotFound(const char* name) {
  kelScriptError e{kelMsgClass, kErrObjectNotFound};
  e.text = kept(name);
  kelRaise(e);
}
void logNotFound(const char* name) {
  kelScriptError e{kelMsgClass, kErrObjectNotFound};
  e.text = kept(name);
  kelLogWarning(e);
}

// ---- attach ------------------------------------------------------------------------------

// attach(var UIObject): bound directly to the running self.
int attachSelf(int, A a, D* r) {
  const std::uint32_t self = kelHostCurrentSelf();
  if (!self) objectNotFound("Self");
  kelReference::attachTo(variable(a[0]), nullptr, 0, self, kelClassUIObject);
  return answer(r, true);
}
// attach(var UIObject, UIObject): the other value's designation, attached first.
int attachToReference(int, A a, D* r) {
  kelReference* v = variable(a[0]);
  D* other = a[1];
  if (!kelAttachReference(other, 2)) return answer(r, false);
  kelReference* o = ref(other);
  const std::uint32_t object = o->object, scope = o->scope;
  kelReference::attachTo(v, kelReference::nameOf(o), scope, object, kelClassUIObject);
  return answer(r, true);
}
// attach(var UIObject, name): the name looked up relative to the running self; a built-in word
// makes the value that reference. Not found logs 34890 and answers false.
bool attachByName(kelReference* v, const char* name) {
  int kind = 0;
  const std::uint32_t object = kelObjectNamed(name, &kind);
  if (!object) {
    logNotFound(name);
    return false;
  }
  kelReference::attachTo(v, name, kelHostCurrentSelf(), object, kind > 0 ? kind : kelClassUIObject);
  return true;
}
int attachName(int, A a, D* r) {
  char name[261] = {};
  if (!kelHostCurrentSelf() || !text(a[1], name, int(sizeof name))) return answer(r, false);
  return answer(r, attachByName(variable(a[0]), name));
}
// attach(var UIObject, Form or Report): the document itself; with a name, the object of that
// name within it.
int attachDocument(int, A a, D* r) {
  kelDisplay* d = kelDisplayOf(a[1]);
  if (!d || !kelDisplay::isOpen(d, 0)) return answer(r, false);
  kelReference::attachTo(variable(a[0]), nullptr, 0, d->scope, kelClassUIObject);
  return answer(r, true);
}
int attachNameInDocument(int, A a, D* r) {
  kelDisplay* d = kelDisplayOf(a[1]);
  char name[261] = {};
  if (!d || !d->object || !text(a[2], name, int(sizeof name))) return answer(r, false);
  const kelDisplayServices* f = forms();
  if (!f || !f->bindByName) notBuilt("attach");
  try {
    return answer(r, f->bindByName(variable(a[0]), d->object, name));
  } catch (const kelScriptError& e) {
    if (e.messageId != kErrObjectNotFound) throw;
    logNotFound(name);
    return answer(r, false);
  }
}

// ---- Properties by name ------------------------------------------------------------------

// The id of the property named; 0 logs 34893 (the caller raises its own error).
std::uint32_t propertyId(D* arg, char* name) {
  const kelDisplayServices* f = forms();
  if (!f || !f->propertyIdOf || !f->getProperty || !f->setProperty) notBuilt("UIObject properties");
  if (!text(arg, name, 261)) name[0] = 0;
  const std::uint32_t id = name[0] ? f->propertyIdOf(name) : 0;
  if (!id) {
    kelScriptError e{kelMsgClass, 34893};
    e.text = kept(name);
    kelLogWarning(e);
  }
  return id;
}
int setProperty(int, A a, D*) {
  const std::uint32_t object = receiver(a[0]);
  static char name[261];  // the raised message names it after this frame has gone
  const std::uint32_t id = propertyId(a[1], name);
  if (!id) kelSetPropertyError(a[0], name, 0);
  forms()->setProperty(object, std::int32_t(id), kelResolveOperand(a[2]));
  return 1;
}
template <bool AsString>
int getProperty(int, A a, D* r) {
  const std::uint32_t object = receiver(a[0]);
  static char name[261];  // the raised message names it after this frame has gone
  const std::uint32_t id = propertyId(a[1], name);
  if (!id) {
    if (r && kelIsAssigned(r)) kelClear(kelResolve(r));
    kelGetPropertyError(a[0], name, 0);
  }
  if (!r) return 1;
  if (AsString) kelRetype(r, kelClassString);
  forms()->getProperty(object, std::int32_t(id), kelResolve(r));
  return 1;
}

// ---- Timers ------------------------------------------------------------------------------

int timer(std::uint32_t object, D* period, D* repeat) {
  std::int32_t ms = 0, again = 1;
  if (!whole(period, &ms)) return 1;
  if (repeat && !whole(repeat, &again)) return 1;
  const kelDisplayServices* f = forms();
  if (!f || !f->setTimer) notBuilt("setTimer");
  f->setTimer(object, std::uint32_t(ms < 0 ? 0 : ms), again != 0);
  return 1;
}
int setTimer(int, A a, D*) { return timer(receiver(a[0]), a[1], nullptr); }
int setTimerRepeat(int, A a, D*) { return timer(receiver(a[0]), a[1], a[2]); }
int killTimer(int, A a, D*) {
  const std::uint32_t object = receiver(a[0]);
  const kelDisplayServices* f = forms();
  if (!f || !f->killTimer) notBuilt("killTimer");
  f->killTimer(object);
  return 1;
}

// ---- Colours -----------------------------------------------------------------------------

int rgb(int, A a, D* r) {
  std::int32_t c[3];
  for (int i = 0; i < 3; ++i)
    if (!whole(a[i], &c[i])) return 1;
  if (!r) return 1;
  kelRetype(r, kelClassLongInt);
  kelAssignLong(r, std::int32_t(std::uint32_t(c[2]) * 65536u + std::uint32_t(c[1]) * 256u + std::uint32_t(c[0])));
  return 1;
}
int getrgb(int, A a, D*) {
  std::int32_t colour = 0;
  if (!whole(a[0], &colour)) return 1;
  const std::int32_t parts[3] = {colour & 255, (colour / 256) & 255, (colour / 65536) & 255};
  for (int i = 0; i < 3; ++i) {
    D* v = kelResolve(a[i + 1]);
    kelRetype(v, kelClassSmallInt);
    kelAssignLong(v, parts[i]);
  }
  return 1;
}

// ---- Validity of the built-in references -------------------------------------------------

template <int Kind>
int builtinValid(int, A, D* r) {
  kelUIObject scratch;
  kelInitUIObject(&scratch);
  kelReference::retypeAs(Kind, ref(&scratch));
  bool valid = false;
  try {
    valid = kelAttachReference(&scratch, 0);
  } catch (const kelScriptError&) {
    valid = false;
  }
  kelDestroy(&scratch);
  return answer(r, valid);
}

// ---- Methods by name ----------------------------------------------------------------------

// A method name: unassigned raises 34832; false when it gives no text (an empty text is a name).
bool methodName(D* arg, char* buffer) {
  D* v = kelResolveOperand(arg);
  if (!kelCheckAssigned(v)) return false;
  if (v->classId == kelClassString || v->classId == kelClassMemo) {
    std::snprintf(buffer, 261, "%s", kelTextOf(v));
    return true;
  }
  return !kelIsBlank(v) && kelArgToString(v, buffer, 261) != 0;
}
const kelDisplayServices* methodServices() {
  const kelDisplayServices* f = forms();
  if (!f || !f->execMethod || !f->methodSource || !f->setMethodSource || !f->deleteMethodSource)
    notBuilt("methods by name");
  return f;
}
int execOn(std::uint32_t object, D* nameArg) {
  char name[261] = {};
  if (!methodName(nameArg, name)) return 1;
  methodServices()->execMethod(object, name);
  return 1;
}
int execMethodSelf(int, A a, D*) {
  const std::uint32_t self = kelHostCurrentSelf();
  if (!self) objectNotFound("Self");
  return execOn(self, a[0]);
}
// The object a method-source call is about: a UIObject value's object, the document of an
// open Form, Report or Script value, or a Library value's library document.
std::uint32_t sourceOwner(D* v) {
  if (v && v->classId == kelClassLibrary) {
    const std::uint32_t document = kelLibraryDocument(v);
    if (!document) objectNotFound("Library");
    return document;
  }
  if (kelDisplay* d = kelDisplayOf(v)) {
    kelDisplay::checkOpen(d, 1);
    return d->scope;
  }
  return receiver(v);
}
int execMethod(int, A a, D*) { return execOn(sourceOwner(a[0]), a[1]); }
int methodGet(int, A a, D* r) {
  const std::uint32_t object = sourceOwner(a[0]);
  if (r) kelRetype(r, kelClassString);
  char name[261] = {};
  if (!methodName(a[1], name)) return 1;
  const char* source = methodServices()->methodSource(object, name);
  if (source && r) kelAssignString(r, source);
  return 1;
}
int methodSet(int, A a, D* r) {
  const std::uint32_t object = sourceOwner(a[0]);
  answer(r, false);
  char name[261] = {};
  if (!methodName(a[1], name)) return 1;
  D* source = kelResolveOperand(a[2]);
  if (!kelCheckAssigned(source)) return 1;
  kelAnnn text;
  kelInitString(&text);
  struct Release {
    kelAnnn* t;
    ~Release() { kelDestroy(t); }
  } release{&text};
  try {
    kelAssign(&text, source, 0);
  } catch (const kelScriptError&) {
    return 1;
  }
  return answer(r, methodServices()->setMethodSource(object, name, kelTextOf(&text)));
}
int methodDelete(int, A a, D* r) {
  const std::uint32_t object = sourceOwner(a[0]);
  answer(r, false);
  char name[261] = {};
  if (!methodName(a[1], name)) return 1;
  return answer(r, methodServices()->deleteMethodSource(object, name));
}
int methodEdit(int, A, D* r) { return answer(r, false); }

// ---- Twips and pixels ----------------------------------------------------------------------

// twipsToPixels and pixelsToTwips with the scale of the object's form; the Point must be assigned.
template <bool ToPixels>
int convert(int, A a, D* r) {
  const std::uint32_t object = receiver(a[0]);
  D* p = kelResolveOperand(a[1]);
  if (!kelCheckAssigned(p)) return 1;
  if (p->classId != kelClassPoint) kelValueInternalError(34818, "objmethods", __LINE__);
  std::int32_t x = static_cast<kelPoint*>(p)->x, y = static_cast<kelPoint*>(p)->y;
  const kelDisplayServices* f = forms();
  if (!f || !f->convertPoint) notBuilt(ToPixels ? "twipsToPixels" : "pixelsToTwips");
  if (!f->convertPoint(object, ToPixels, &x, &y) || !r) return 1;
  kelRetype(r, kelClassPoint);
  auto* out = static_cast<kelPoint*>(r);
  out->x = x;
  out->y = y;
  kelSetPlainAssigned(r);
  return 1;
}

// ---- Position, stacking, the mouse ---------------------------------------------------------

constexpr std::int32_t kPositionProperty = 31, kSizeProperty = 32, kVisibleProperty = 50;

// A property of the object read into a Point.
void readPoint(std::uint32_t object, std::int32_t id, std::int32_t* x, std::int32_t* y) {
  const kelDisplayServices* f = forms();
  if (!f || !f->getProperty) notBuilt("getPosition");
  kelPoint p;
  kelInitPoint(&p);
  kelRetype(&p, kelClassPoint);
  f->getProperty(object, id, &p);
  *x = p.x, *y = p.y;
  kelDestroy(&p);
}
void writePoint(std::uint32_t object, std::int32_t id, std::int32_t x, std::int32_t y) {
  kelPoint p;
  kelInitPoint(&p);
  p.x = x, p.y = y;
  kelSetPlainAssigned(&p);
  forms()->setProperty(object, id, &p);
  kelDestroy(&p);
}
// A by-reference argument made a LongInt of the value.
void storeLong(D* arg, std::int32_t n) {
  D* v = kelResolve(arg);
  if (!v) return;
  kelRetype(v, kelClassLongInt);
  kelAssignLong(v, n);
}
void storePoint(D* arg, std::int32_t x, std::int32_t y) {
  D* v = kelResolve(arg);
  if (!v) return;
  kelRetype(v, kelClassPoint);
  if (v->classId != kelClassPoint) kelValueInternalError(34818, "objmethods", __LINE__);
  static_cast<kelPoint*>(v)->x = x;
  static_cast<kelPoint*>(v)->y = y;
  kelSetPlainAssigned(v);
}
// getPosition(var x, var y, var width, var height): Position and Size in twips.
int getPosition(int, A a, D*) {
  const std::uint32_t object = receiver(a[0]);
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  readPoint(object, kPositionProperty, &x, &y);
  readPoint(object, kSizeProperty, &w, &h);
  storeLong(a[1], x), storeLong(a[2], y), storeLong(a[3], w), storeLong(a[4], h);
  return 1;
}
// setPosition(x, y, width, height): hidden while it moves, then shown as it was; the form itself
// stays where it is.
int setPosition(int, A a, D*) {
  std::int32_t v[4] = {};
  for (int i = 0; i < 4; ++i) {
    D* arg = kelResolveOperand(a[i + 1]);
    if (!kelCheckAssigned(arg) || !whole(arg, &v[i])) return 1;
  }
  const std::uint32_t object = receiver(a[0]);
  const kelDisplayServices* f = forms();
  if (!f || !f->getProperty || !f->setProperty || !f->documentOf) notBuilt("setPosition");
  if (f->documentOf(object) == object) return 1;
  kelLogical visible;
  kelInitLogical(&visible);
  kelRetype(&visible, kelClassLogical);
  f->getProperty(object, kVisibleProperty, &visible);
  kelLogical hidden;
  kelInitLogical(&hidden);
  kelAssignLong(&hidden, 0);
  f->setProperty(object, kVisibleProperty, &hidden);
  writePoint(object, kSizeProperty, v[2], v[3]);
  writePoint(object, kPositionProperty, v[0], v[1]);
  f->setProperty(object, kVisibleProperty, &visible);
  kelDestroy(&hidden);
  kelDestroy(&visible);
  return 1;
}
bool boundsOf(std::uint32_t object, std::int32_t* rect, const char* method) {
  const kelDisplayServices* f = forms();
  if (!f || !f->objectBounds) notBuilt(method);
  return f->objectBounds(object, rect);
}
// GetBoundingBox(var topLeft, var bottomRight): the rectangle in twips of the top window.
int getBoundingBox(int, A a, D*) {
  std::int32_t r[4] = {};
  if (!boundsOf(receiver(a[0]), r, "GetBoundingBox")) return 1;
  storePoint(a[1], r[0], r[1]);
  storePoint(a[2], r[2], r[3]);
  return 1;
}
// ConvertPointWithRespectTo(other, p, var out): a point of this object as a point of the other.
int convertPointTo(int, A a, D*) {
  const std::uint32_t object = receiver(a[0]);
  const std::uint32_t other = receiver(a[1]);
  D* p = kelResolveOperand(a[2]);
  if (!kelCheckAssigned(p)) return 1;
  if (p->classId != kelClassPoint) kelValueInternalError(34818, "objmethods", __LINE__);
  std::int32_t mine[4] = {}, theirs[4] = {};
  if (!boundsOf(object, mine, "ConvertPointWithRespectTo") || !boundsOf(other, theirs, "ConvertPointWithRespectTo"))
    return 1;
  storePoint(a[3], static_cast<kelPoint*>(p)->x + mine[0] - theirs[0], static_cast<kelPoint*>(p)->y + mine[1] - theirs[1]);
  return 1;
}
template <bool Front>
int restack(int, A a, D*) {
  const std::uint32_t object = receiver(a[0]);
  const kelDisplayServices* f = forms();
  if (!f || !f->restack) notBuilt(Front ? "bringToFront" : "sendToBack");
  f->restack(object, Front);
  return 1;
}
template <int Which>
int mouseOn(int, A a, D* r) {
  const std::uint32_t object = receiver(a[0]);
  const kelDisplayServices* f = forms();
  if (!f || !f->mouseOn) notBuilt("hasMouse");
  return answer(r, f->mouseOn(object, Which));
}

// ---- EnumObjectNames ---------------------------------------------------------------------

// The full names of an object and every object inside it, the object first, into an Array.
void listNames(std::uint32_t object, D* arrayArg) {
  const kelDisplayServices* f = forms();
  if (!f || !f->objectNames) notBuilt("EnumObjectNames");
  D* array = kelResolve(arrayArg);
  if (!array || array->classId != kelClassArray) kelValueInternalError(34818, "objmethods", __LINE__);
  kelArrayReSize(array, 0);
  f->objectNames(
      object, [](void* a, const char* name) { kelArrayAddText(static_cast<D*>(a), name); }, array);
}
int enumObjectNamesOfForm(int, A a, D*) {
  kelDisplay* d = kelDisplayOf(a[0]);
  if (d && d->object) listNames(d->object, a[1]);
  return 1;
}
int enumObjectNames(int, A a, D*) {
  listNames(receiver(a[0]), a[1]);
  return 1;
}
int enumObjectNamesOfSelf(int, A a, D*) {
  const std::uint32_t self = kelHostCurrentSelf();
  const kelDisplayServices* f = forms();
  const std::uint32_t document = self && f && f->documentOf ? f->documentOf(self) : 0;
  if (document) listNames(document, a[0]);
  return 1;
}

constexpr std::uint8_t U = kelClassUIObject;
const kelRoutineBinding kBindings[] = {
    {U, 100, "setProperty", setProperty},
    {U, 101, "getProperty", getProperty<false>},
    {U, 102, "getPropertyAsString", getProperty<true>},
    {U, 103, "attach", attachSelf},
    {U, 104, "attach", attachToReference},
    {U, 105, "attach", attachName},
    {U, 106, "attach", attachDocument},
    {U, 107, "attach", attachNameInDocument},
    {U, 108, "attach", attachDocument},
    {U, 109, "attach", attachNameInDocument},
    {U, 132, "hasMouse", mouseOn<0>},
    {U, 133, "wasLastClicked", mouseOn<1>},
    {U, 134, "wasLastRightClicked", mouseOn<2>},
    {U, 136, "IsContainerValid", builtinValid<3>},
    {U, 137, "IsLastMouseClickedValid", builtinValid<5>},
    {U, 138, "IsLastMouseRightClickedValid", builtinValid<6>},
    {U, 139, "getPosition", getPosition},
    {U, 140, "setPosition", setPosition},
    {U, 141, "setPosition", setPosition},
    {U, 142, "setTimer", setTimer},
    {U, 143, "setTimer", setTimerRepeat},
    {U, 144, "killTimer", killTimer},
    {U, 147, "bringToFront", restack<true>},
    {U, 148, "sendToBack", restack<false>},
    {U, 169, "GetBoundingBox", getBoundingBox},
    {U, 170, "ConvertPointWithRespectTo", convertPointTo},
    {U, 180, "EnumObjectNames", enumObjectNamesOfForm},
    {U, 181, "EnumObjectNames", enumObjectNames},
    {U, 182, "EnumObjectNames", enumObjectNamesOfSelf},
    {U, 184, "rgb", rgb},
    {U, 185, "getrgb", getrgb},
    {U, 186, "execMethod", execMethodSelf},
    {U, 191, "twipsToPixels", convert<true>},
    {U, 192, "pixelsToTwips", convert<false>},
    {U, 187, "execMethod", execMethod},
    {U, 188, "methodGet", methodGet},
    {U, 189, "methodSet", methodSet},
    {U, 190, "methodDelete", methodDelete},
    {U, 221, "methodEdit", methodEdit},
    {kelClassForm, 104, "methodGet", methodGet},
    {kelClassForm, 105, "methodSet", methodSet},
    {kelClassForm, 106, "methodDelete", methodDelete},
    {kelClassForm, 159, "methodEdit", methodEdit},
    {kelClassLibrary, 11, "methodGet", methodGet},
    {kelClassLibrary, 12, "methodSet", methodSet},
    {kelClassLibrary, 13, "methodDelete", methodDelete},
    {kelClassLibrary, 18, "execMethod", execMethod},
    {kelClassLibrary, 26, "methodEdit", methodEdit},
    {kelClassScript, 9, "methodGet", methodGet},
    {kelClassScript, 10, "methodSet", methodSet},
    {kelClassScript, 11, "methodDelete", methodDelete},
    {kelClassScript, 19, "methodEdit", methodEdit},
};

}  // namespace krobjmethods

const kelRoutineBinding* kelObjectMethodBindings(int* count) {
  *count = int(sizeof krobjmethods::kBindings / sizeof krobjmethods::kBindings[0]);
  return krobjmethods::kBindings;
}
