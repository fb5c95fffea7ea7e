// Field references of a TCursor: `tc.Name`, `tc."Name"` and `tc.(n)` turn a UIObject value in
// place into a field binding, a value that stands for one field of the cursor's current record.
// Reading the binding reads the field, assigning to it writes the field (the cursor must be in
// edit mode), and its Value property does the same.
//
// The binding keeps the handle of the cursor's native object, not the TCursor value: a binding
// whose cursor has been cleared finds no object and reports the cursor as not open.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "DB/args.h"
#include "DB/keldb.h"
#include "RTL/numprocs.h"
#include "kelrun/RTL/slots.h"

namespace keldb {
namespace krbinding {

using D = kelDatum;
constexpr std::uint8_t kBindingClassId = 67;  // what the binding's class-id slot answers
constexpr std::int32_t kValueProperty = 88;

#pragma pack(push, 1)
// Over a UIObject image: the header, the binding's own words, the link words at the end.
struct FieldBinding : kelDatum {
  std::uint32_t cursor;     // handle of the TCursor's object; 0 when unbound
  std::uint32_t reference;  // the reference word, copied with the binding
  std::uint16_t field;      // 1-based field of the cursor's table; 0 when unbound
  kelAnyType holder;        // the value of the last read
  std::uint8_t spare[12];
  std::uint32_t link1;
  std::uint32_t link2;
};
#pragma pack(pop)
static_assert(sizeof(FieldBinding) == sizeof(kelUIObject));

FieldBinding* fb(D* v) { return static_cast<FieldBinding*>(v); }
D* holderOf(D* v) { return &fb(v)->holder; }
bool bound(D* v) { return fb(v)->cursor && fb(v)->field; }

const kelClassDescription kBindingDesc{kelClassUIObject, "TCursor Reference"};

// The cursor of a bound binding, checked open with the method name of the operation: a closed
// or cleared cursor logs 35095 and raises 35073 naming it.
CursorObj* openCursor(D* v, const char* method) {
  CursorObj* c = cursorOfHandle(fb(v)->cursor);
  if (!c || !c->isOpen()) {
    kelWarnCode(kMsgClass, kCursorNotOpen);
    kelRaiseCode(kMsgClass, kCtxTCursor, method);
  }
  return c;
}

// A fresh holder: what the last read left goes.
void resetHolder(D* v) {
  kelDestroy(holderOf(v));
  kelInitAnyType(holderOf(v));
}

// Reads the bound field of the current record into the holder and answers the holder. A failed
// read is the code's warning (the running script decides whether that unwinds).
D* resolve(D* v, void* = nullptr) {
  D* h = holderOf(v);
  if (!bound(v)) return h;
  CursorObj* c = openCursor(v, "fieldValue");
  resetHolder(v);
  const int r = c->readField(fb(v)->field, h);
  if (r) {
    if (r == kReadNonexistent || r == 35156)
      kelWarnCode(kMsgClass, r);
    else
      kelWarnResult(r);
    kelMethodLeave();
  }
  return h;
}

// Writes a value into the bound field; nothing for an unbound binding. Outside edit mode the
// assignment forms clear the cursor (which closes it) and raise 35092; the Value property
// raises 35092 and leaves the cursor open.
int write(D* v, D* value, bool assignment) {
  if (!bound(v)) return 0;
  CursorObj* c = openCursor(v, "setValue");
  if (!c->editMode) {
    if (assignment) c->close(false);
    kelRaiseCode(kMsgClass, kNotInEdit);
  }
  const int r = c->storeField(fb(v)->field, value);
  if (r) {
    kelWarnCode(kelResultClass(r), r);
    kelMethodLeave();
    return 0;
  }
  return 1;
}

// A script value in local storage for the typed stores.
// ---- The binding's slots ------------------------------------------------------------------------

const kelClassDescription* desc(D*) { return &kBindingDesc; }
void clear(D* v) {
  resetHolder(v);
  fb(v)->cursor = 0;
  fb(v)->field = 0;
  kelSetUnassigned(v);
}
void destructor(D* v, int flags) {
  kelDestroy(holderOf(v));
  fb(v)->cursor = 0;
  fb(v)->field = 0;
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
int size(D*) { return int(sizeof(FieldBinding)); }
// A copy designates the same field; the holder is the original's alone.
D* copyImageTo(D* v, void* storage) {
  std::memcpy(storage, static_cast<void*>(v), sizeof(FieldBinding));
  kelInitAnyType(holderOf(static_cast<D*>(storage)));
  return static_cast<D*>(storage);
}
int classId(D*) { return kBindingClassId; }
int valueClassId(D* v) { return resolve(v)->classId; }
void markAssigned(D* v) {
  v->flags = std::uint8_t((v->flags | kelFlagAssigned) & ~kelFlagError);
  if (!bound(v)) return;
  D* h = holderOf(v);
  h->flags |= kelFlagAssigned;
  write(v, h, true);
}
void setBlank(D* v) {
  D* h = holderOf(v);
  kelSetToBlankValue(h);
  write(v, h, true);
  kelClearAssigned(h);
}
void setNull(D* v) {
  D* h = holderOf(v);
  kelSetToNullValue(h);
  write(v, h, true);
}
int assign(D* t, D* s, int) {
  s = kelResolveOperand(s);
  if (!kelCheckAssigned(s)) return 0;
  return write(t, s, true);
}
// A property record: taken into a holder, resolved to the value it stands for, written.
int assignValueProp(D* t, std::uint8_t* record, int) {
  Temp p(kelInitValueProp);
  kelSlotOf<int (*)(D*, std::uint8_t*, int)>(p.v(), kelSlotAssignValueProp)(p.v(), record, 0);
  kelValuePropResolve(p.v());
  return write(t, p.v(), true);
}
int assignString(D* t, const char* text) {
  Temp s(kelInitString);
  kelAssignString(s.v(), text ? text : "");
  return write(t, s.v(), true);
}
int assignDouble(D* t, double d) {
  Temp n(kelInitNumber);
  kelAssignDouble(n.v(), d);
  return write(t, n.v(), true);
}
int assignLong(D* t, std::int32_t n) {
  Temp l(kelInitLongInt);
  kelAssignLong(l.v(), n);
  return write(t, l.v(), true);
}
void convertInto(D* s, D* t) {
  if (!bound(s)) {
    kelClear(t);
    return;
  }
  D* h = resolve(s);
  kelConvertInto(h, t);
}
void toValueProp(D* v, std::uint8_t* record) {
  D* h = resolve(v);
  kelSlotOf<void (*)(D*, std::uint8_t*)>(h, kelSlotToValueProp)(h, record);
}
int putProperty(D* v, std::int32_t id, D* value) {
  if (id != kValueProperty) {
    kelScriptError e{kMsgClass, 34887};
    e.classA = kelClassTCursor;
    e.number = id;
    kelRaise(e);
  }
  value = kelResolveOperand(value);
  if (!kelCheckAssigned(value)) return 0;
  return write(v, value, false);
}
int getProperty(D* v, std::int32_t id, D* target) {
  if (id != kValueProperty) {
    kelScriptError e{kMsgClass, 34887};
    e.classA = kelClassTCursor;
    e.number = id;
    kelRaise(e);
  }
  if (!bound(v)) return 0;
  kelConvertInto(resolve(v), target);
  return 1;
}
int formatValue(D* v, const char* spec, char* buffer, int size) {
  return kelFormatValue(resolve(v), spec, buffer, size);
}
int hasLinks(D*) { return 1; }
void getLinks(D* v, std::uint32_t* a, std::uint32_t* b) {
  if (a) *a = fb(v)->link1;
  if (b) *b = fb(v)->link2;
}
void setLinks(D* v, std::uint32_t a, std::uint32_t b) {
  fb(v)->link1 = a;
  fb(v)->link2 = b;
}

// The stores into other values (slots 31 to 49): the field is read; a target of a fixed class
// other than the field's takes the value with conversion, any other target takes it as it is.
int storeInto(D* s, D* t) {
  D* h = resolve(s);
  if (kelIsFixedClass(t) && t->classId != h->classId && t->classId != kelClassUIObject) {
    if (!kelIsAssigned(h) && !kelIsError(h)) kelValueInternalError(34832, "refbind", __LINE__);
    kelAssign(t, h, 0);
  } else {
    kelConvertInto(h, t);
  }
  return 1;
}

const kelSlotTable& bindingTable() {
  static const kelSlotTable table = [] {
    kelSlotTable t{};
    kelFillDatumDefaults(t);
    t.slot[kelSlotClassDescription] = kelAsSlot(&desc);
    t.slot[kelSlotDestructor] = kelAsSlot(&destructor);
    t.slot[kelSlotClear] = kelAsSlot(&clear);
    t.slot[kelSlotObjectSize] = kelAsSlot(&size);
    t.slot[kelSlotCopyImageTo] = kelAsSlot(&copyImageTo);
    t.slot[kelSlotGetClassId] = kelAsSlot(&classId);
    t.slot[kelSlotValueClassId] = kelAsSlot(&valueClassId);
    t.slot[kelSlotMarkAssigned] = kelAsSlot(&markAssigned);
    t.slot[kelSlotSetToBlankValue] = kelAsSlot(&setBlank);
    t.slot[kelSlotSetToNullValue] = kelAsSlot(&setNull);
    t.slot[kelSlotAssign] = kelAsSlot(&assign);
    t.slot[kelSlotAssignValueProp] = kelAsSlot(&assignValueProp);
    t.slot[kelSlotAssignString] = kelAsSlot(&assignString);
    t.slot[kelSlotAssignDouble] = kelAsSlot(&assignDouble);
    t.slot[kelSlotAssignLong] = kelAsSlot(&assignLong);
    t.slot[kelSlotResolve] = kelAsSlot(&resolve);
    t.slot[kelSlotResolveOperand] = kelAsSlot(&resolve);
    t.slot[kelSlotConvertInto] = kelAsSlot(&convertInto);
    t.slot[kelSlotToValueProp] = kelAsSlot(&toValueProp);
    for (int n = kelSlotStoreIntoUIObject; n <= kelSlotStoreIntoArrayCopy; ++n) t.slot[n] = kelAsSlot(&storeInto);
    // The operators, whose slots the compiler takes from AnyType's: the field is read and the
    // value read answers the slot, as an AnyType variable holding it would.
    kelFillForwardingSlots<&resolve>(t);
    t.slot[kelSlotPutPropertyAny] = kelAsSlot(&putProperty);
    t.slot[kelSlotGetPropertyAny] = kelAsSlot(&getProperty);
    t.slot[kelSlotFormatValue] = kelAsSlot(&formatValue);
    t.slot[kelSlotHasLinkWords] = kelAsSlot(&hasLinks);
    t.slot[kelSlotGetLinkWords] = kelAsSlot(&getLinks);
    t.slot[kelSlotSetLinkWords] = kelAsSlot(&setLinks);
    return t;
  }();
  return table;
}

// Turns a UIObject value in place into an unbound binding: its contents are cleared, the
// binding's image goes over it, and its link words stay.
D* makeBinding(D* target) {
  if (!target || target->classId != kelClassUIObject) kelValueInternalError(34818, "refbind", __LINE__);
  std::uint32_t a = 0, b = 0;
  kelGetLinkWords(target, &a, &b);
  kelClear(target);
  kelInitHeader(target, &bindingTable(), kelClassUIObject, kelFlagFixedClass, sizeof(FieldBinding));
  kelInitAnyType(holderOf(target));
  fb(target)->link1 = a;
  fb(target)->link2 = b;
  return target;
}

const char* tableNameOf(CursorObj* c) {
  if (c->link && c->link->tableName) return c->link->tableName;
  return c->tableName.c_str();
}

// The cursor a binding is made on: open, else 35095 and 35073 naming the assignment.
CursorObj* bindingCursor(D* cursor) {
  CursorObj* c = cursorOf(kelResolveOperand(cursor));
  if (!c->isOpen()) {
    kelWarnCode(kMsgClass, kCursorNotOpen);
    kelRaiseCode(kMsgClass, kCtxTCursor, "assignment");
  }
  return c;
}

void bindTo(D* cursor, CursorObj* c, WORD n, D* target) {
  fb(target)->cursor = cursorHandleOf(kelResolveOperand(cursor));
  fb(target)->field = n;
  target->flags |= kelFlagAssigned;
  (void)c;
}

// Whether a selector names anything: unassigned raises 34832; a blank one binds nothing.
bool selectorGiven(D* s) {
  if (!kelIsAssigned(s) && !kelIsError(s)) kelValueInternalError(34832, "refbind", __LINE__);
  return kelIsAssigned(s) && !kelIsBlank(s);
}

void bindName(D* cursor, const char* name, D* target) {
  makeBinding(target);
  if (!name || !*name) return;
  CursorObj* c = bindingCursor(cursor);
  const WORD n = FMfieldNumber(c->link, name, 1);
  if (!n) {
    kelWarnCode2(kMsgClass, 35090, name, tableNameOf(c));
    kelRaiseCode(kMsgClass, 35156);
  }
  bindTo(cursor, c, n, target);
}

void bindNumber(D* cursor, std::int32_t number, D* target) {
  makeBinding(target);
  CursorObj* c = bindingCursor(cursor);
  if (number < 1 || number > c->fieldCount()) {
    kelWarnCodeNumberText(kMsgClass, 35091, number, tableNameOf(c));
    kelRaiseCode(kMsgClass, 35156);
  }
  bindTo(cursor, c, WORD(number), target);
}

// Slot 341 (and 343): by name.
int bindByName(D* cursor, D* name, D* target) {
  D* s = kelResolveOperand(name);
  if (!selectorGiven(s)) return 0;
  if (s->classId == kelClassString) {
    // A name given as a String (the field named in the code) needs no conversion.
    const std::string text(kelTextOf(s));
    bindName(cursor, text.c_str(), target);
    return 1;
  }
  Temp text(kelInitString);
  kelAssign(text.v(), s, 0);
  bindName(cursor, kelTextOf(text.v()), target);
  return 1;
}
// Slot 342 (and 344): by number.
int bindByNumber(D* cursor, D* number, D* target) {
  D* s = kelResolveOperand(number);
  if (!selectorGiven(s)) return 0;
  Temp n(kelInitLongInt);
  kelAssign(n.v(), s, 0);
  if (!kelIsPlainAssigned(n.v())) kelValueInternalError(34832, "refbind", __LINE__);
  bindNumber(cursor, kelLongIntValue(n.v()), target);
  return 1;
}
// Slot 340: a number binds by number, anything else by its text; a value that converts to
// neither leaves the target unassigned.
int bindAny(D* cursor, D* key, D* target) {
  D* s = kelResolveOperand(key);
  const unsigned c = s->classId;
  if (c == kelClassSmallInt || c == kelClassLongInt || c == kelClassNumber) {
    if (!selectorGiven(s)) return 0;
    Temp n(kelInitSmallInt);
    try {
      kelAssign(n.v(), s, 0);
    } catch (const kelScriptError&) {
      kelSetUnassigned(target);
      return 0;
    }
    if (!kelIsPlainAssigned(n.v())) {
      kelSetUnassigned(target);
      return 0;
    }
    bindNumber(cursor, kelSmallIntValue(n.v()), target);
    return 1;
  }
  if (!selectorGiven(s)) return 0;
  Temp text(kelInitString);
  try {
    kelAssign(text.v(), s, 0);
  } catch (const kelScriptError&) {
    kelSetUnassigned(target);
    return 0;
  }
  if (!kelIsAssigned(text.v())) {
    kelSetUnassigned(target);
    return 0;
  }
  bindName(cursor, kelTextOf(text.v()), target);
  return 1;
}

}  // namespace krbinding

void kelInstallFieldBindHooks(kelSlotTable& t) {
  t.slot[kelSlotBindAny] = kelAsSlot(&krbinding::bindAny);
  t.slot[341] = kelAsSlot(&krbinding::bindByName);
  t.slot[342] = kelAsSlot(&krbinding::bindByNumber);
  t.slot[343] = kelAsSlot(&krbinding::bindByName);
  t.slot[344] = kelAsSlot(&krbinding::bindByNumber);
}

}  // namespace keldb
