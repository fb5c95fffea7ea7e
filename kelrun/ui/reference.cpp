// The UIObject value's behaviour: it is attached to the object it names before every use, its
// own value is the object's Value property (read into its value cache, written back on
// assignment), its properties are the object's, "=" compares the objects designated, and the
// compiler's dotted paths bind it by name. The built-in references (self, active, container,
// subject and the two last-clicked objects) are the same record under tables of their own that
// find their object afresh on every use. The forms engine does the lookups and the property
// traffic through the display services.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/display.h"

namespace krreference {

using D = kelDatum;
// A text a message names, kept past the frame that raised or logged it (the message is written
// when the script's error is reported).
const char* kept(const char* text) {
  static char slots[4][261];
  static int next = 0;
  char* slot = slots[next++ & 3];
  std::snprintf(slot, sizeof slots[0], "%s", text ? text : "");
  return slot;
}
constexpr std::int32_t kValueProperty = 88;
constexpr int kBuiltinKinds = 6;

kelReference* ref(D* v) { return static_cast<kelReference*>(v); }
D* cacheOf(D* v) { return &ref(v)->valueCache; }
const kelDisplayServices* services() { return kelGetDisplayServices(); }

[[noreturn]] void notBuilt(const char* what) {
  kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
  e.text = what;
  kelRaise(e);
}
const kelDisplayServices* need(const char* what) {
  const kelDisplayServices* s = services();
  if (!s || !s->attach || !s->getProperty || !s->setProperty || !s->bindByName) notBuilt(what);
  return s;
}

// Tables of the built-in references, one per kind (1 self ... 6 lastMouseRightClicked).
const kelSlotTable* gBuiltin[kBuiltinKinds + 1] = {};

bool attach(D* v, int flags) {
  const kelDisplayServices* s = services();
  if (!s || !s->attach) {
    if (flags & 2) notBuilt("UIObject");
    return false;
  }
  return s->attach(ref(v), kelReferenceKindOf(v), flags);
}
std::uint32_t objectOf(D* v) {
  attach(v, 2);
  return ref(v)->object;
}
// The object whose Value is read or written.
std::uint32_t valueObjectOf(D* v) {
  attach(v, 2 | kAttachForValue);
  return ref(v)->object;
}
// A fresh value cache: what the last read left goes.
D* freshCache(D* v) {
  D* c = cacheOf(v);
  if (c->table.handle) kelDestroy(c);
  kelInitAnyType(c);
  return c;
}
// The designated object's Value read into the cache; answers the cache.
D* readValue(D* v, void* = nullptr) {
  const std::uint32_t object = valueObjectOf(v);
  D* c = freshCache(v);
  need("UIObject")->getProperty(object, kValueProperty, c);
  return c;
}
// Writes a (resolved) value into the Value property.
int writeValue(D* v, D* value) {
  const std::uint32_t object = valueObjectOf(v);
  return need("UIObject")->setProperty(object, kValueProperty, value) == 0;
}
// The value reference: attached, the cache itself (the dispatchers write results there and the
// commit stores it).
D* valueReference(D* v, void*) {
  if (!attach(v, 2 | kAttachForValue)) {
    kelClearAssigned(cacheOf(v));
    kelScriptError e{kelMsgClass, kErrObjectNotFound};
    e.text = kept(kelReference::nameOf(ref(v)));
    kelRaise(e);
  }
  return cacheOf(v);
}

// ---- Slots ---------------------------------------------------------------------------------

void clear(D* v) { kelReference::reset(ref(v)); }
void destructor(D* v, int flags) {
  kelReference::reset(ref(v));
  D* c = cacheOf(v);
  if (c->table.handle) kelDestroy(c);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// A copy names the same object with a name and a cache of its own.
D* copyImageTo(D* v, void* storage) {
  auto* t = static_cast<kelReference*>(storage);
  std::memcpy(storage, static_cast<void*>(v), sizeof(kelReference));
  t->name = 0;
  kelReference::setName(t, kelReference::nameOf(ref(v)));
  kelInitAnyType(&t->valueCache);
  return t;
}
int valueClassId(D* v) { return kelValueClassId(readValue(v)); }
// Commit: the cache, marked assigned, written into the Value property.
void markAssigned(D* v) {
  v->flags = std::uint8_t((v->flags | kelFlagAssigned) & ~(kelFlagBlank | kelFlagError));
  if (!attach(v, 2 | kAttachForValue)) return;
  D* c = cacheOf(v);
  c->flags |= kelFlagAssigned;
  writeValue(v, c);
}
void setBlank(D* v) {
  kelSetToBlankValue(freshCache(v));
  markAssigned(v);
}
void setNull(D* v) {
  kelSetToNullValue(freshCache(v));
  markAssigned(v);
}
int assign(D* t, D* s, int) {
  attach(t, 2 | kAttachForValue);
  return writeValue(t, kelResolveOperand(s));
}
// A property record, taken into a holder of its own and written as it is; with flag 0x01 the
// record's data goes with it (and is freed here), else it stays its owner's.
int assignValueProp(D* t, std::uint8_t* record, int flags) {
  attach(t, 2 | kAttachForValue);
  kelValueProp holder;
  kelInitValueProp(&holder);
  std::uint8_t work[32];
  std::memcpy(work, record, sizeof work);
  if (!(flags & 1)) work[8] = std::uint8_t(work[8] & ~0x08);
  kelSlotOf<int (*)(D*, std::uint8_t*, int)>(&holder, kelSlotAssignValueProp)(&holder, work, 0);
  if (flags & 1) record[8] = std::uint8_t(record[8] & ~0x08);
  struct Release {
    kelValueProp* h;
    ~Release() { kelDestroy(h); }
  } release{&holder};
  return writeValue(t, &holder);
}
template <void (*Init)(D*)>
struct Temp {
  D* v() { return reinterpret_cast<D*>(storage); }
  Temp() { Init(v()); }
  ~Temp() { kelDestroy(v()); }
  alignas(8) unsigned char storage[64];
};
int assignString(D* t, const char* text) {
  Temp<kelInitString> s;
  kelAssignString(s.v(), text ? text : "");
  return assign(t, s.v(), 0);
}
int assignDouble(D* t, double d) {
  Temp<kelInitNumber> n;
  kelAssignDouble(n.v(), d);
  return assign(t, n.v(), 0);
}
int assignLong(D* t, std::int32_t n) {
  Temp<kelInitLongInt> l;
  kelAssignLong(l.v(), n);
  return assign(t, l.v(), 0);
}
int attachSlot(D* v, std::uint32_t, int flags) { return attach(v, flags) ? 1 : 0; }
// Attached without raising, as an unattached value reads; a path that found nothing when it was
// bound raises as its Value would.
bool attachQuietly(D* v) {
  if (attach(v, 0)) return true;
  if (ref(v)->bindingFlags & kelBoundByPath) attach(v, 2 | kAttachForValue);
  return false;
}
// Fill a property record: the Value when attached, else a blank record of type 0.
void toValueProp(D* v, std::uint8_t* record) {
  if (!attachQuietly(v)) {
    std::memset(record, 0, 32);
    record[8] = 0x01;
    return;
  }
  D* c = readValue(v);
  kelSlotOf<void (*)(D*, std::uint8_t*)>(c, kelSlotToValueProp)(c, record);
}
// The reads into a value of another class: the Value read, then its own read into the target;
// unattached, the target takes this value's state with 0x08 added.
template <int Slot>
int storeInto(D* s, D* t) {
  if (!attachQuietly(s)) {
    t->flags = std::uint8_t(s->flags | 0x08);
    return 0;
  }
  D* c = readValue(s);
  return kelSlotOf<int (*)(D*, D*)>(c, Slot)(c, t);
}
template <int First, int... I>
void fillStores(kelSlotTable& t, std::integer_sequence<int, I...>) {
  ((t.slot[First + I] = kelAsSlot(&storeInto<First + I>)), ...);
}

bool isReference(const D* v) { return v && v->classId == kelClassUIObject && kelReferenceKindOf(v) >= 0; }

// "=" and "<>": between two UIObject values, whether they designate the same object; with
// another value, the Value compared.
template <int Slot, bool Equal>
int compare(D* l, D* r, D* z) {
  if (!isReference(r)) {
    D* h = readValue(l);
    return kelSlotOf<int (*)(D*, D*, D*)>(h, Slot)(h, r, z);
  }
  if (!kelCheckOperands(l, r, z) || !kelIsPlainAssigned(z)) return 1;
  const std::uint32_t a = objectOf(l), b = objectOf(r);
  D* result = kelResolve(z);
  if (!kelIsFixedClass(result)) kelRetype(result, kelClassLogical);
  kelAssignLong(result, (a == b) == Equal ? 1 : 0);
  return 1;
}

// Properties: the receiver attached (raising), the value resolved, the object's property.
int putProperty(D* v, std::int32_t id, D* value) {
  const std::uint32_t object = id == kValueProperty ? valueObjectOf(v) : objectOf(v);
  need("UIObject properties")->setProperty(object, id, kelResolveOperand(value));
  return 1;
}
int getProperty(D* v, std::int32_t id, D* destination) {
  const std::uint32_t object = id == kValueProperty ? valueObjectOf(v) : objectOf(v);
  need("UIObject properties")->getProperty(object, id, kelResolve(destination));
  return 1;
}

// kel$bind and kel$bindConst: the receiver attached, the result bound by the name within the
// receiver's object.
int bindSlot(D* receiver, D* name, D* result) {
  if (!attach(receiver, 2)) {
    kelClearAssigned(result);
    return 0;
  }
  return kelBindNamedObject(name, ref(receiver)->object, result);
}

// kel$dup into another UIObject value: the source attached first.
int dupSlot(D* source, D* destination) {
  if (!attach(source, 2)) return 0;
  kelReference::dup(ref(source), destination);
  return 1;
}

// Built-in references attach afresh every time; the rest of their behaviour is the plain one.
const kelSlotTable* builtinTable(int kind, const kelSlotTable& plain) {
  static kelSlotTable tables[kBuiltinKinds + 1];
  tables[kind] = plain;
  gBuiltin[kind] = &tables[kind];
  return gBuiltin[kind];
}

}  // namespace krreference

using namespace krreference;

void kelFillUIObjectSlots(kelSlotTable& t) {
  t.slot[kelSlotDestructor] = kelAsSlot(&destructor);
  t.slot[kelSlotClear] = kelAsSlot(&clear);
  t.slot[kelSlotCopyImageTo] = kelAsSlot(&copyImageTo);
  t.slot[kelSlotValueClassId] = kelAsSlot(&valueClassId);
  t.slot[kelSlotMarkAssigned] = kelAsSlot(&markAssigned);
  t.slot[kelSlotSetToBlankValue] = kelAsSlot(&setBlank);
  t.slot[kelSlotSetToNullValue] = kelAsSlot(&setNull);
  t.slot[kelSlotAssign] = kelAsSlot(&assign);
  t.slot[kelSlotAssignValueProp] = kelAsSlot(&assignValueProp);
  t.slot[kelSlotAssignString] = kelAsSlot(&assignString);
  t.slot[kelSlotAssignDouble] = kelAsSlot(&assignDouble);
  t.slot[kelSlotAssignLong] = kelAsSlot(&assignLong);
  t.slot[kelSlotAttach] = kelAsSlot(&attachSlot);
  t.slot[kelSlotResolve] = kelAsSlot(&valueReference);
  t.slot[kelSlotResolveOperand] = kelAsSlot(&readValue);
  t.slot[kelSlotToValueProp] = kelAsSlot(&toValueProp);
  fillStores<kelSlotStoreIntoBinary>(
      t, std::make_integer_sequence<int, kelSlotStoreIntoLogical - kelSlotStoreIntoBinary + 1>());
  kelFillForwardingSlots<&readValue>(t);
  t.slot[kelSlotOpEqual] = kelAsSlot(&compare<kelSlotOpEqual, true>);
  t.slot[kelSlotOpNotEqual] = kelAsSlot(&compare<kelSlotOpNotEqual, false>);
  t.slot[kelSlotPutPropertyAny] = kelAsSlot(&putProperty);
  t.slot[kelSlotPutPropertyAny + 1] = kelAsSlot(&putProperty);
  t.slot[kelSlotPutPropertyObject] = kelAsSlot(&putProperty);
  t.slot[kelSlotGetPropertyAny] = kelAsSlot(&getProperty);
  t.slot[kelSlotGetPropertyAny + 1] = kelAsSlot(&getProperty);
  t.slot[kelSlotGetPropertyObject] = kelAsSlot(&getProperty);
  for (int s = kelSlotBindAny; s <= kelSlotBindAny + 4; ++s) t.slot[s] = kelAsSlot(&bindSlot);
  t.slot[364] = kelAsSlot(&dupSlot);
  for (int kind = 1; kind <= kBuiltinKinds; ++kind) builtinTable(kind, t);
}

std::uint32_t kelDesignatedObject(kelDatum* v, std::uint32_t self) {
  if (!v || !v->table.handle) return 0;
  switch (v->classId) {
    case kelClassUIObject:
    case kelClassForm:
    case kelClassReport:
    case kelClassScript:
    case kelClassTableView: break;
    default: return 0;
  }
  using AttachSlot = int (*)(D*, std::uint32_t, int);
  if (!kelSlotOf<AttachSlot>(v, kelSlotAttach)(v, self, 2)) return 0;
  return ref(v)->object;
}

int kelBindNamedObject(kelDatum* name, std::uint32_t within, kelDatum* result) {
  char text[261] = {};
  if (!name || !kelArgToString(name, text, int(sizeof text))) {
    kelScriptError e{kelMsgClass, 34840};
    e.texts[0] = "String";
    e.texts[1] = "bind";
    e.texts[2] = "objectName";
    e.number = 27431;
    kelRaise(e);
  }
  if (!result || result->classId != kelClassUIObject) kelValueInternalError(34818, "reference", __LINE__);
  auto* r = ref(result);
  if (r->valueCache.table.handle) kelClear(&r->valueCache);
  kelReference::retypeAs(kelClassUIObject, r);
  try {
    return need("UIObject")->bindByName(r, within, text) ? 1 : 0;
  } catch (const kelScriptError& e) {
    // A path whose last name finds nothing may end in a property name the writer got wrong: the
    // value keeps the path and its use tells which it was (its Value read or written, or a
    // property of an object that is not there). A single name from an object (not from a
    // document) stands within that object.
    const bool single = !std::strchr(text, '.');
    const kelDisplayServices* s = need("UIObject");
    if (e.messageId != kErrObjectNotFound || (single && (!s->documentOf || s->documentOf(within) == within))) throw;
    kelReference::attachTo(r, text, within, 0, kelClassUIObject);
    r->bindingFlags |= kelBoundByPath;
    return 0;
  }
}

int kelReferenceKindOf(const kelDatum* v) {
  if (!v) return -1;
  static const kelSlotTable* plain = [] {
    kelUIObject fresh;
    kelInitUIObject(&fresh);
    return fresh.table.get();
  }();
  if (v->table.get() == plain) return 0;
  for (int kind = 1; kind <= kBuiltinKinds; ++kind)
    if (gBuiltin[kind] && v->table.get() == gBuiltin[kind]) return kind;
  return -1;
}

const kelSlotTable* kelBuiltinReferenceTable(int kind) {
  return kind >= 1 && kind <= kBuiltinKinds ? gBuiltin[kind] : nullptr;
}

bool kelAttachReference(kelDatum* v, int flags) { return isReference(v) && attach(v, flags); }

std::uint32_t kelObjectNamed(const char* name, int* kind) {
  kelUIObject scratch;
  kelInitUIObject(&scratch);
  struct Release {
    kelUIObject* v;
    ~Release() { kelDestroy(v); }
  } release{&scratch};
  auto* ref = static_cast<kelReference*>(static_cast<kelDatum*>(&scratch));
  kelReference::setName(ref, name);
  if (!kelAttachReference(&scratch, 0)) return 0;
  if (kind) *kind = kelReferenceKindOf(&scratch);
  return ref->object;
}

int kelUIObjectConstant(void* storage, const void* image) {
  auto* v = static_cast<kelReference*>(storage);
  kelInitUIObject(v);
  kelReference::setName(v, static_cast<const char*>(image));
  v->flags |= 0x20;
  return int(sizeof(kelReference));
}
