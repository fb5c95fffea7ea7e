// The UIObject methods that act on a form's object as an object: binding a value to an object
// (self, another value, a name, a document, a name in a document), reading and writing its
// properties by name, its timers, the colour words, whether the built-in references have anything
// to designate, and the names of the objects inside it.
#include <cstdio>
#include <cstring>

#include "kelrun/RTL/array.h"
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
  kelScriptError e{136, kelErrNotAvailableYet};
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
  if (!v || !kelAttachReference(v, 2)) kelTFInternalError(34818, "objmethods", __LINE__);
  return ref(v)->object;
}
// The UIObject variable a method binds (its by-reference argument).
kelReference* variable(D* v) {
  if (!v || kelReferenceKindOf(v) < 0) kelTFInternalError(34818, "objmethods", __LINE__);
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
  kelScriptError e{136, kErrObjectNotFound};
  e.text = kept(name);
  kelRaise(e);
}
void logNotFound(const char* name) {
  kelScriptError e{136, kErrObjectNotFound};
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
    kelScriptError e{136, 34893};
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
int execMethod(int, A a, D*) { return execOn(receiver(a[0]), a[1]); }
int methodGet(int, A a, D* r) {
  const std::uint32_t object = receiver(a[0]);
  if (r) kelRetype(r, kelClassString);
  char name[261] = {};
  if (!methodName(a[1], name)) return 1;
  const char* source = methodServices()->methodSource(object, name);
  if (source && r) kelAssignString(r, source);
  return 1;
}
int methodSet(int, A a, D* r) {
  const std::uint32_t object = receiver(a[0]);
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
  const std::uint32_t object = receiver(a[0]);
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
  if (p->classId != kelClassPoint) kelTFInternalError(34818, "objmethods", __LINE__);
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

// ---- EnumObjectNames ---------------------------------------------------------------------

// The full names of an object and every object inside it, the object first, into an Array.
void listNames(std::uint32_t object, D* arrayArg) {
  const kelDisplayServices* f = forms();
  if (!f || !f->objectNames) notBuilt("EnumObjectNames");
  D* array = kelResolve(arrayArg);
  if (!array || array->classId != kelClassArray) kelTFInternalError(34818, "objmethods", __LINE__);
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
    {U, 136, "IsContainerValid", builtinValid<3>},
    {U, 137, "IsLastMouseClickedValid", builtinValid<5>},
    {U, 138, "IsLastMouseRightClickedValid", builtinValid<6>},
    {U, 142, "setTimer", setTimer},
    {U, 143, "setTimer", setTimerRepeat},
    {U, 144, "killTimer", killTimer},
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
};

}  // namespace krobjmethods

const kelRoutineBinding* kelObjectMethodBindings(int* count) {
  *count = int(sizeof krobjmethods::kBindings / sizeof krobjmethods::kBindings[0]);
  return krobjmethods::kBindings;
}
