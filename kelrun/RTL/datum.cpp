// Behaviour shared by every script value: state rules, re-typing, assignment, conversion and
// the default slots of the value base, most of which refuse with the message the script sees.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/ui/view.h"
#include "windows.h"
#include "RTL/olevariant.h"

namespace {
using D = kelDatum;

// Offsets in the 32-byte property-value record.
constexpr int kRecType = 0, kRecFlags = 8, kRecFormat = 16, kRecData = 22;
// dAssignValueProp sets both bits on a record whose type word is 0, while dToValueProp sets just
// one of them.
constexpr std::int32_t kRecBlank = 0x1, kRecError = 0x2;

// Words are copied bytewise because a record is a plain byte array with no promised alignment, and
// a cast to an int pointer would also break the aliasing rules.
std::int32_t recWord(const std::uint8_t* r, int at) {
  std::int32_t w;
  std::memcpy(&w, r + at, 4);
  return w;
}
void setRecWord(std::uint8_t* r, int at, std::int32_t w) { std::memcpy(r + at, &w, 4); }

// Control never comes back from here, which is why the refusing slots below can have a result type
// and no return statement. number carries an extra figure for the message, such as the property id
// in dPropertyRefused.
[[noreturn]] void raise(int id, const char* text, unsigned a, unsigned b, int number = 0, int category = kelMsgClass) {
  kelScriptError e{category, id};
  e.text = text;
  e.classA = a;
  e.classB = b;
  e.number = number;
  kelRaise(e);
}

// The class that a binary refusal names for the right operand.
unsigned otherClass(D* r) { return r ? kelMessageClassOf(r) : 0; }

// 0 -----------------------------------------------------------------------------------------
const kelClassDescription* dClassDescription(D*) { return nullptr; }
// Puts the base table back, so a slot call made after this point reaches base behaviour and not
// that of the derived class. Bit 0 of flags also frees the storage, so it may be set only for a
// value that came from malloc. kelDestroy passes 0 and leaves the storage with its owner.
void dDestructor(D* v, int flags) {
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// Drops only the assigned, blank and error bits. The class id, the fixed-class bit and the payload
// bytes stay as they are.
void dClear(D* v) { kelSetUnassigned(v); }
// With this size the base dCopyImageTo copies no bytes, so a class that wants its image copied
// must supply its own size slot.
int dObjectSize(D*) { return 0; }
// Copies the raw image, header included, so storage needs room for kelObjectSize(v) bytes.
// Pointers inside the payload are copied as they are; what they point to is not duplicated.
D* dCopyImageTo(D* v, void* storage) {
  std::memcpy(storage, static_cast<void*>(v), std::size_t(kelObjectSize(v)));
  return static_cast<D*>(storage);
}
int dGetClassId(D* v) { return v->classId; }
// The blank bit is left alone, so a blank value that is marked assigned is still blank.
void dMarkAssigned(D* v) { v->flags = std::uint8_t((v->flags | kelFlagAssigned) & ~kelFlagError); }
void dReservedHook(D*, void*) {}
void dDump(D*) {}
D* dResolve(D* v, void*) { return v; }

// A value that resolves to itself has no other value to pass the request on to, so only a debug
// line is written. Otherwise the resolved value is cleared first and then blanked through its own
// slot.
void dSetToBlankValue(D* v) {
  D* z = kelResolve(v);
  if (z == v) {
    OutputDebugStringA("Object does not support setToBlankValue");
  } else {
    kelClear(z);
    kelSetToBlankValue(z);
    kelMarkAssigned(v);
  }
  // Set on v itself in both branches, so kelIsBlank(v) answers without resolving v again.
  v->flags |= kelFlagBlank;
}
// Works like dSetToBlankValue, but v does not get the blank bit and is marked assigned in both
// branches.
void dSetToNullValue(D* v) {
  D* z = kelResolve(v);
  if (z == v) {
    OutputDebugStringA("Object does not support setToNullValue");
  } else {
    kelClear(z);
    kelSetToNullValue(z);
  }
  kelMarkAssigned(v);
}

// Least form of the conversions that run through a property-value record.
// Not built: the record conversion of the data services, so the numeric classes convert among
// each other and the text classes among each other; every other pair is a conversion error.
bool isText(unsigned c) { return c == kelClassString || c == kelClassMemo; }
// Tries the cheapest route first: numeric payloads, Currency to numeric, text to text, then a
// property record, and last the conversion error. The state of s must have been checked by the
// caller, since only class ids, payloads and tables are looked at here.
int storeDirect(D* t, D* s, int flags) {
  double d;
  if (kelNumericPayload(s, &d) && (kelNumericPayload(t, &d) || t->classId == kelClassCurrency)) {
    // The test above used d as scratch and left the target's old payload in it, so the source has
    // to be read again. Storing 7 into a LongInt that holds 3 would otherwise store 3.
    kelNumericPayload(s, &d);
    if (s->classId == kelClassNumber) return kelAssignDouble(t, d);
    return kelAssignLong(t, std::int32_t(d));  // an integer or Logical payload: in range
  }
  // Currency holds millionths in its value field, so 2500000 becomes 2.5 here.
  if (s->classId == kelClassCurrency && kelNumericPayload(t, &d))
    return kelAssignDouble(t, static_cast<const kelMoney*>(s)->value / 1000000.0);
  if (isText(s->classId) && isText(t->classId)) return kelAssignString(t, kelTextOf(s));
  // Classes that write and read property records of their own meet through one.
  const kelSlotTable* base = kelDatumTable();
  // Both sides must have replaced the base slot. The base writer produces only an empty record,
  // and the base store would re-type the target instead of converting to its class.
  if (s->table->slot[kelSlotToValueProp] != base->slot[kelSlotToValueProp] &&
      t->table->slot[kelSlotAssignValueProp] != base->slot[kelSlotAssignValueProp]) {
    std::uint8_t r[32];
    kelSlotOf<void (*)(D*, std::uint8_t*)>(s, kelSlotToValueProp)(s, r);
    return kelSlotOf<int (*)(D*, std::uint8_t*, int)>(t, kelSlotAssignValueProp)(t, r, flags);
  }
  // Reached when no route fits. The report can log instead of raising, depending on flags, so 0
  // must still tell the caller that nothing was stored.
  kelConversionErrorClasses(nullptr, s->classId, t->classId, flags);
  return 0;
}

// The target's slot runs this, but the source's class decides the route. A result of 0 means the
// target did not take the value.
int dAssign(D* t, D* s, int flags) {
  s = kelResolveOperand(s);
  // Done before the target is re-typed, so a source that is unassigned or in error leaves the
  // target's old value and class untouched.
  if (!kelCheckAssigned(s)) return 0;
  // A target that is not fixed takes on the class of the source, so it normally ends in the
  // same-class switch below. A fixed target, or one of an object class, keeps its class and is
  // converted by storeDirect.
  if (!kelIsFixedClass(t)) kelRetype(t, s->classId);
  // Comes after the re-typing so that a blank is stored as a blank of the source's class.
  if (kelIsBlank(s)) {
    kelSetToBlankValue(t);
    return 1;
  }
  if (t->classId == s->classId) {
    switch (s->classId) {
      case kelClassString: return kelAssignString(t, kelTextOf(s));
      case kelClassCurrency: return kelAssignDouble(t, static_cast<kelMoney*>(s)->value / 1000000.0);
      case kelClassNumber: return kelAssignDouble(t, static_cast<kelNumber*>(s)->value);
      case kelClassLongInt: return kelAssignLong(t, static_cast<kelLongInt*>(s)->value);
      case kelClassSmallInt: return kelAssignLong(t, static_cast<kelSmallInt*>(s)->value);
      // Any nonzero Logical is stored as 1, so a payload of 7 arrives as 1.
      case kelClassLogical: return kelAssignLong(t, std::int32_t(static_cast<kelLogical*>(s)->value != 0));
      default: break;
    }
  }
  return storeDirect(t, s, flags);
}

int callAssignValueProp(D* t, std::uint8_t* record, int flags) {
  return kelSlotOf<int (*)(D*, std::uint8_t*, int)>(t, kelSlotAssignValueProp)(t, record, flags);
}

// Storing a property-value record: a fixed value of a class without its own store cannot take it.
int dAssignValueProp(D* t, std::uint8_t* p, int flags) {
  if (kelIsFixedClass(t)) {
    // The state is set before the error is raised, because the raise does not return and the value
    // would otherwise keep its old state when a handler goes on.
    kelSetErrorState(t);
    kelValueInternalError(34818, __FILE__, __LINE__);
  }
  kelRetype(t, kelClassValueProp);
  // If the table still has this very function in the slot, the call at the end would come straight
  // back here without end, so it stops with an internal error.
  if (t->table->slot[kelSlotAssignValueProp] == kelDatumTable()->slot[kelSlotAssignValueProp])
    kelValueInternalError(34818, __FILE__, __LINE__);
  // Works on a copy so that the caller's record is never changed.
  std::uint8_t work[32];
  std::memcpy(work, p, 32);
  // A record of type 0 carries no usable data, so everything but its flags is wiped. Incoming
  // flags of 0 become 0x3, blank and error together.
  if (recWord(p, kRecType) == 0) {
    std::memset(work, 0, sizeof work);
    setRecWord(work, kRecFlags, recWord(p, kRecFlags) | kRecBlank | kRecError);
  }
  return callAssignValueProp(t, work, flags | 1);
}

// Typed stores of the base: re-type to the wanted class and store there; a fixed value of
// another class reaches its own record store with a record of the datum.
template <int Slot>
bool ownSlot(D* v) {
  // Tells whether the class of v replaced the base function. The typed stores ask this after
  // kelRetype, since dispatching to a slot that is still the base one would recurse forever.
  return v->table->slot[Slot] != kelDatumTable()->slot[Slot];
}
// kelRetype normally swaps in the String table, and the second dispatch then lands in that class's
// own store. A fixed value of another class keeps its table, so the text goes to it in a record of
// type 8, the type that kelValuePropClassIdOfType maps to String.
int dAssignString(D* v, const char* text) {
  kelRetype(v, kelClassString);
  if (ownSlot<kelSlotAssignString>(v)) return kelAssignString(v, text);
  std::uint8_t r[32] = {};
  setRecWord(r, kRecType, 8);
  // The pointer goes into the record, not the characters, so text must stay valid until the record
  // store has returned.
  std::memcpy(r + kRecData, &text, sizeof text);
  return callAssignValueProp(v, r, 0);
}
// Same scheme as dAssignString with a record of type 5. The double takes bytes 22 to 29 of the 32,
// and the default format goes along as a 16-bit value.
int dAssignDouble(D* v, double d) {
  kelRetype(v, kelClassNumber);
  if (ownSlot<kelSlotAssignDouble>(v)) return kelAssignDouble(v, d);
  std::uint8_t r[32] = {};
  setRecWord(r, kRecType, 5);
  std::uint16_t format = std::uint16_t(fmtGetDefaultFormat(3));
  std::memcpy(r + kRecFormat, &format, 2);
  std::memcpy(r + kRecData, &d, 8);
  return callAssignValueProp(v, r, 0);
}
// Same scheme with a record of type 3 and a 4-byte integer in the data area.
int dAssignLong(D* v, std::int32_t n) {
  kelRetype(v, kelClassLongInt);
  if (ownSlot<kelSlotAssignLong>(v)) return kelAssignLong(v, n);
  std::uint8_t r[32] = {};
  setRecWord(r, kRecType, 3);
  std::uint16_t format = std::uint16_t(fmtGetDefaultFormat(4));
  std::memcpy(r + kRecFormat, &format, 2);
  std::memcpy(r + kRecData, &n, 4);
  return callAssignValueProp(v, r, 0);
}

// There is one such function for each parameter list, so that a slot can be filled with one whose
// signature fits the call.
int dZeroPair(D*, D*) { return 0; }
int dZero(D*) { return 0; }
int dZeroLongPair(D*, std::int32_t, std::int32_t) { return 0; }
int dZeroShortPair(D*, std::int16_t, std::int16_t) { return 0; }
int dZeroDoublePair(D*, double, double) { return 0; }
int dZeroAttach(D*, void*, void*) { return 0; }

// kelCheckSelf settles the state of t first and stops on a source in error; an unassigned source
// raises there. Only then is a value moved, so a return without a store still leaves t in a
// defined state.
void dConvertInto(D* s, D* t) {
  if (!kelCheckSelf(s, t)) return;
  if (t->classId == kelClassUIObject) {
    kelAssign(t, s, 0);
    return;
  }
  // kelCheckSelf answers 1 for a blank source too, so the blank must be caught here before
  // storeDirect reads a payload that has no meaning.
  if (kelIsBlank(s)) {
    kelSetToBlankValue(t);
    return;
  }
  // A fixed target or one of an object class keeps its class, and storeDirect then has to convert
  // or report.
  if (!kelIsFixedClass(t) && t->classId < kelFirstObjectClass) kelRetype(t, s->classId);
  storeDirect(t, s, 0);
}

// The type word stays 0, which dAssignValueProp treats as a record without data. Any state other
// than error is written as blank.
void dToValueProp(D* v, std::uint8_t* record) {
  std::memset(record, 0, 32);
  setRecWord(record, kRecFlags, kelIsError(v) ? kRecError : kRecBlank);
}

// The source writes itself into a record and the target's own record store takes it from there.
// Classes with an id above that of the UI object are refused before any state is touched.
int dStoreIntoUIObject(D* s, D* t) {
  if (s->classId > kelClassUIObject) raise(34835, nullptr, s->classId, t->classId);
  if (!kelCheckSelf(s, t)) return 0;
  std::uint8_t r[32];
  kelSlotOf<void (*)(D*, std::uint8_t*)>(s, kelSlotToValueProp)(s, r);
  return callAssignValueProp(t, r, 0);
}
// The target is cleared before the raise, so a script that handles the error does not go on with
// the old value.
int dStoreIntoRefused(D* s, D* t) {
  kelClear(t);
  raise(34835, nullptr, s->classId, t->classId);
}
// The target is not consulted; the source's class fills both places in the message.
int dStoreStructured(D* s, D*) { raise(34838, kelOperatorName(kelOpAssignment), s->classId, s->classId); }

// Increment and decrement.
kelSmallInt gOne;
// Builds the shared SmallInt 1 on first use, with the class id showing whether that has happened.
// It is handed out as a plain pointer, so callers may use it only as a right operand and must not
// store into it.
D* one() {
  if (gOne.classId != kelClassSmallInt) {
    kelInitSmallInt(&gOne);
    kelAssignLong(&gOne, 1);
  }
  return &gOne;
}
// v is both left operand and result, so the dispatcher is asked to write v + 1 over its own input.
int dIncrementByOne(D* v) { return kelArithmeticDispatch(kelOpAdd, v, one(), v); }
int dDecrementByOne(D* v) { return kelArithmeticDispatch(kelOpSubtract, v, one(), v); }
int dIncrementBy(D* v, D* step) { return kelArithmeticDispatch(kelOpAdd, v, step, v); }
int dDecrementBy(D* v, D* step) { return kelArithmeticDispatch(kelOpSubtract, v, step, v); }
// Passes the class-specific step slots on to the general one, so a class that replaces only
// kelSlotIncrementBy changes these as well.
int dIncrementForward(D* v, D* step) { return kelCallStep(kelSlotIncrementBy, v, step); }
int dDecrementForward(D* v, D* step) { return kelCallStep(kelSlotDecrementBy, v, step); }
int dIncrementRefused(D* v, D* step) { raise(34838, kelOperatorName(kelOpIncrement), v->classId, otherClass(step)); }
int dDecrementRefused(D* v, D* step) { raise(34838, kelOperatorName(kelOpDecrement), v->classId, otherClass(step)); }

// Generic operator slots: the dispatchers.
template <int Kind>
int dArithmetic(D* l, D* r, D* z) {
  return kelArithmeticDispatch(Kind, l, r, z);
}
template <int Kind>
int dComparison(D* l, D* r, D* z) {
  return kelComparisonDispatch(Kind, l, r, z);
}
int dNegate(D* x, D* z) { return kelNegationDispatch(x, z); }
int dNot(D* x, D* z) { return kelNotDispatch(x, z); }

// Refusals: the operator's name, the receiver's class and the other class.
template <int Kind>
int dRefuseBinary(D* l, D* r, D*) {
  raise(34838, kelOperatorName(Kind), l->classId, otherClass(r));
}
template <int Kind>
int dRefuseUnary(D* x, D*) {
  raise(34838, kelOperatorName(Kind), x->classId, x->classId);
}
int dInternalBinary(D*, D*, D*) { kelValueInternalError(34818, __FILE__, __LINE__); }
// A container slot called on a value of another class.
std::intptr_t dNoClassSlot() { kelValueInternalError(34818, __FILE__, __LINE__); }

// Properties and binding.
int dPutPropertyAny(D*, std::int32_t, D*) { kelValueInternalError(34818, __FILE__, __LINE__); }
int dPropertyRefused(D* v, std::int32_t id, D*) { raise(34887, nullptr, v->classId, 0, id); }
int dPutPropertyObject(D* v, std::int32_t id, D* value) { return kelCallProperty(kelSlotPutPropertyAny, v, id, value); }
// Goes through the general slot of v, so a class that replaces that one slot serves object results
// too.
int dGetPropertyObject(D* v, std::int32_t id, D* result) {
  return kelCallProperty(kelSlotGetPropertyAny, v, id, result);
}
int dBindRefused(D* v, D*) { raise(34841, nullptr, v->classId, 0); }
int dBindInternal(D*, D*) { kelValueInternalError(34818, __FILE__, __LINE__); }

// Formatting and viewing.
int dFormatValue(D* v, const char*, char* buffer, int size) {
  kelScriptError e{kelMsgClass, 35057};
  e.classA = v->classId;
  kelLogWarning(e);
  if (buffer && size > 0) buffer[0] = '\0';
  return 0;
}
// The view operations: the dialog of the value's class, or the message that it has none.
int dView(D* v) { return kelViewValue(v, kelViewPlain, nullptr, nullptr); }
int dViewWithTitle(D* v, const char* title) { return kelViewValue(v, kelViewTitle, title, nullptr); }
int dViewWithTitleValue(D* v, D* title) { return kelViewValue(v, kelViewTitleValue, nullptr, title); }

int dHasLinkWords(D*) { return 0; }
// Either output may be null when the caller wants just one of the words.
void dGetLinkWords(D*, std::uint32_t* a, std::uint32_t* b) {
  if (a) *a = 0;
  if (b) *b = 0;
}
void dSetLinkWords(D*, std::uint32_t, std::uint32_t) {}

// OLE conversions: no VARIANT form in the base; the checked store and the release are the
// same for every class (olevariant.cpp).
int dToVariant(D* v, void*) { raise(38924, nullptr, v->classId, 0, 0, 152); }
int dVariantNothing(D*, void*) { return 0; }

template <class F>
void fill(kelSlotTable& t, int first, int last, F f) {
  for (int s = first; s <= last; ++s) t.slot[s] = kelAsSlot(f);
}

// Built on the first call, so kelDatumTable also works for static objects that are set up before
// this file's own. Filling the table must not ask for kelDatumTable itself, because entering this
// initialization again is undefined behaviour.
const kelSlotTable& datumTable() {
  static const kelSlotTable table = [] {
    kelSlotTable t{};
    kelFillDatumDefaults(t);
    return t;
  }();
  return table;
}
}  // namespace

// A derived class calls this first and then overwrites the slots it supports. Tests such as
// ownSlot compare addresses with this table, so a slot left alone counts as not supported. Order
// matters inside as well: ranges are filled first and single exceptions afterwards.
void kelFillDatumDefaults(kelSlotTable& t) {
  t.slot[kelSlotClassDescription] = kelAsSlot(&dClassDescription);
  t.slot[kelSlotDestructor] = kelAsSlot(&dDestructor);
  t.slot[kelSlotClear] = kelAsSlot(&dClear);
  t.slot[kelSlotObjectSize] = kelAsSlot(&dObjectSize);
  t.slot[kelSlotCopyImageTo] = kelAsSlot(&dCopyImageTo);
  t.slot[kelSlotGetClassId] = kelAsSlot(&dGetClassId);
  t.slot[kelSlotValueClassId] = kelAsSlot(&dGetClassId);
  t.slot[kelSlotMarkAssigned] = kelAsSlot(&dMarkAssigned);
  t.slot[kelSlotReservedHook] = kelAsSlot(&dReservedHook);
  t.slot[kelSlotDump] = kelAsSlot(&dDump);
  t.slot[kelSlotSetToBlankValue] = kelAsSlot(&dSetToBlankValue);
  t.slot[kelSlotSetToNullValue] = kelAsSlot(&dSetToNullValue);
  t.slot[kelSlotAssign] = kelAsSlot(&dAssign);
  t.slot[kelSlotAssignValueProp] = kelAsSlot(&dAssignValueProp);
  t.slot[kelSlotAssignString] = kelAsSlot(&dAssignString);
  t.slot[kelSlotAssignDouble] = kelAsSlot(&dAssignDouble);
  t.slot[kelSlotAssignLong] = kelAsSlot(&dAssignLong);
  fill(t, 17, 18, &dZeroPair);
  fill(t, 19, 22, &dZero);
  t.slot[23] = kelAsSlot(&dZeroLongPair);
  t.slot[24] = kelAsSlot(&dZeroShortPair);
  t.slot[25] = kelAsSlot(&dZeroDoublePair);
  t.slot[kelSlotAttach] = kelAsSlot(&dZeroAttach);
  t.slot[kelSlotResolve] = kelAsSlot(&dResolve);
  t.slot[kelSlotResolveOperand] = kelAsSlot(&dResolve);
  t.slot[kelSlotConvertInto] = kelAsSlot(&dConvertInto);
  t.slot[kelSlotToValueProp] = kelAsSlot(&dToValueProp);
  t.slot[kelSlotStoreIntoUIObject] = kelAsSlot(&dStoreIntoUIObject);
  fill(t, 32, 44, &dStoreIntoRefused);
  fill(t, 45, 49, &dStoreStructured);
  t.slot[kelSlotIncrementByOne] = kelAsSlot(&dIncrementByOne);
  t.slot[kelSlotIncrementBy] = kelAsSlot(&dIncrementBy);
  fill(t, 52, 60, &dIncrementForward);
  // Must follow the range fill above, which has just put the forwarding function into slot 54.
  // Slot 65 is handled the same way for decrement.
  t.slot[54] = kelAsSlot(&dIncrementRefused);
  t.slot[kelSlotDecrementByOne] = kelAsSlot(&dDecrementByOne);
  t.slot[kelSlotDecrementBy] = kelAsSlot(&dDecrementBy);
  fill(t, 63, 71, &dDecrementForward);
  t.slot[65] = kelAsSlot(&dDecrementRefused);
  // Slots 73 to 101 are the 29 variants of addition for particular operands, and they all refuse
  // until a class replaces them. The general slot, 72, lies outside the range and gets its
  // dispatcher further down.
  fill(t, 73, 101, &dRefuseBinary<kelOpAdd>);
  fill(t, 103, 131, &dRefuseBinary<kelOpSubtract>);
  t.slot[kelSlotOpSubtractSpare] = kelAsSlot(&dInternalBinary);
  t.slot[kelSlotOpSubtractReversed] = kelAsSlot(&dRefuseBinary<kelOpSubtract>);
  fill(t, 135, 163, &dRefuseBinary<kelOpMultiply>);
  fill(t, 165, 193, &dRefuseBinary<kelOpDivide>);
  t.slot[kelSlotOpDivideSpare] = kelAsSlot(&dInternalBinary);
  t.slot[kelSlotOpDivideReversed] = kelAsSlot(&dRefuseBinary<kelOpDivide>);
  fill(t, 197, 198, &dRefuseBinary<kelOpAnd>);
  fill(t, 200, 201, &dRefuseBinary<kelOpOr>);
  fill(t, 203, 219, &dRefuseBinary<kelOpGreater>);
  fill(t, 221, 237, &dRefuseBinary<kelOpLess>);
  fill(t, 239, 255, &dRefuseBinary<kelOpGreaterEqual>);
  fill(t, 257, 273, &dRefuseBinary<kelOpLessEqual>);
  fill(t, 275, 293, &dRefuseBinary<kelOpEqual>);
  fill(t, 295, 313, &dRefuseBinary<kelOpNotEqual>);
  t.slot[kelSlotOpAdd] = kelAsSlot(&dArithmetic<kelOpAdd>);
  t.slot[kelSlotOpSubtract] = kelAsSlot(&dArithmetic<kelOpSubtract>);
  t.slot[kelSlotOpMultiply] = kelAsSlot(&dArithmetic<kelOpMultiply>);
  t.slot[kelSlotOpDivide] = kelAsSlot(&dArithmetic<kelOpDivide>);
  // And and Or go through the comparison dispatcher, not the arithmetic one.
  t.slot[kelSlotOpAnd] = kelAsSlot(&dComparison<kelOpAnd>);
  t.slot[kelSlotOpOr] = kelAsSlot(&dComparison<kelOpOr>);
  t.slot[kelSlotOpGreater] = kelAsSlot(&dComparison<kelOpGreater>);
  t.slot[kelSlotOpLess] = kelAsSlot(&dComparison<kelOpLess>);
  t.slot[kelSlotOpGreaterEqual] = kelAsSlot(&dComparison<kelOpGreaterEqual>);
  t.slot[kelSlotOpLessEqual] = kelAsSlot(&dComparison<kelOpLessEqual>);
  t.slot[kelSlotOpEqual] = kelAsSlot(&dComparison<kelOpEqual>);
  t.slot[kelSlotOpNotEqual] = kelAsSlot(&dComparison<kelOpNotEqual>);
  t.slot[kelSlotOpNot] = kelAsSlot(&dNot);
  fill(t, 315, 316, &dRefuseUnary<kelOpNot>);
  t.slot[kelSlotOpNegate] = kelAsSlot(&dNegate);
  fill(t, 318, 331, &dRefuseUnary<kelOpNegate>);
  fill(t, 332, 333, &dRefuseUnary<kelOpAbs>);
  t.slot[334] = kelAsSlot(&dPutPropertyAny);
  t.slot[335] = kelAsSlot(&dPropertyRefused);
  t.slot[336] = kelAsSlot(&dPutPropertyObject);
  t.slot[337] = kelAsSlot(&dPropertyRefused);
  t.slot[338] = kelAsSlot(&dPropertyRefused);
  t.slot[339] = kelAsSlot(&dGetPropertyObject);
  fill(t, 340, 344, &dBindRefused);
  fill(t, 345, 346, &dBindInternal);
  t.slot[kelSlotFormatValue] = kelAsSlot(&dFormatValue);
  t.slot[kelSlotView] = kelAsSlot(&dView);
  t.slot[kelSlotViewWithTitle] = kelAsSlot(&dViewWithTitle);
  t.slot[kelSlotViewWithTitleValue] = kelAsSlot(&dViewWithTitleValue);
  t.slot[kelSlotHasLinkWords] = kelAsSlot(&dHasLinkWords);
  t.slot[kelSlotGetLinkWords] = kelAsSlot(&dGetLinkWords);
  t.slot[kelSlotSetLinkWords] = kelAsSlot(&dSetLinkWords);
  fill(t, 354, 355, &dToVariant);
  fill(t, 356, 357, &dVariantNothing);
  t.slot[kelSlotReleaseVariant] = kelAsSlot(&kelOleReleaseVariant);
  t.slot[kelSlotFromVariant] = kelAsSlot(&kelOleFromVariant);
  // The class-specific slots of the containers: no other class has them.
  fill(t, 360, kelSlotCount - 1, &dNoClassSlot);
}

// Starts from the defaults and then lays the class's own functions over them, so the order of the
// two steps cannot be swapped. One classId function serves both class id slots.
void kelFillHandleClassSlots(kelSlotTable& t, const kelHandleClassSlots& s) {
  kelFillDatumDefaults(t);
  t.slot[kelSlotClassDescription] = s.description;
  t.slot[kelSlotDestructor] = s.destructor;
  t.slot[kelSlotClear] = s.clear;
  t.slot[kelSlotObjectSize] = s.objectSize;
  t.slot[kelSlotCopyImageTo] = s.refuseCopy;
  t.slot[kelSlotGetClassId] = s.classId;
  t.slot[kelSlotValueClassId] = s.classId;
  // dup decides for the whole group: without it the link slots keep the base versions, which
  // report no links, and the two copy slots keep their default. With it the three link functions
  // must be supplied too.
  if (s.dup) {
    t.slot[kelSlotHasLinkWords] = s.hasLinks;
    t.slot[kelSlotGetLinkWords] = s.getLinks;
    t.slot[kelSlotSetLinkWords] = s.setLinks;
    t.slot[360] = s.dup;
    t.slot[kelSlotStoreIntoArrayCopy] = s.dup;
  }
  // Relies on the property slots being numbered without a gap from the first to the last named
  // here.
  for (int p = kelSlotPutPropertyAny; p <= kelSlotGetPropertyObject; ++p) t.slot[p] = s.refuseProperty;
}

const kelSlotTable* kelDatumTable() { return &datumTable(); }

// size is the full image size, header included. The wipe must come first, as it covers the header
// fields too; it also leaves the payload zeroed.
void kelInitHeader(kelDatum* v, const kelSlotTable* t, std::uint8_t id, std::uint8_t flags, std::size_t size) {
  std::memset(static_cast<void*>(v), 0, size);
  v->table = t;
  v->classId = id;
  v->flags = flags;
}

void kelDestroy(kelDatum* v) { kelSlotOf<void (*)(D*, int)>(v, kelSlotDestructor)(v, 0); }

// Slot calls.
void kelClear(kelDatum* v) { kelSlotOf<kelVoidSlot>(v, kelSlotClear)(v); }
// The wrappers from here on cast a slot to the signature its function was registered with. The
// compiler cannot check this, so a changed slot function needs the same change in its wrapper.
int kelObjectSize(kelDatum* v) { return kelSlotOf<kelIntSlot>(v, kelSlotObjectSize)(v); }
int kelGetClassId(kelDatum* v) { return kelSlotOf<kelIntSlot>(v, kelSlotGetClassId)(v); }
int kelValueClassId(kelDatum* v) { return kelSlotOf<kelIntSlot>(v, kelSlotValueClassId)(v); }
void kelMarkAssigned(kelDatum* v) { kelSlotOf<kelVoidSlot>(v, kelSlotMarkAssigned)(v); }
void kelSetToBlankValue(kelDatum* v) { kelSlotOf<kelVoidSlot>(v, kelSlotSetToBlankValue)(v); }
void kelSetToNullValue(kelDatum* v) { kelSlotOf<kelVoidSlot>(v, kelSlotSetToNullValue)(v); }
int kelAssign(kelDatum* t, kelDatum* s, int flags) {
  return kelSlotOf<int (*)(D*, D*, int)>(t, kelSlotAssign)(t, s, flags);
}
int kelAssignString(kelDatum* v, const char* text) {
  return kelSlotOf<int (*)(D*, const char*)>(v, kelSlotAssignString)(v, text);
}
int kelAssignDouble(kelDatum* v, double d) { return kelSlotOf<int (*)(D*, double)>(v, kelSlotAssignDouble)(v, d); }
int kelAssignLong(kelDatum* v, std::int32_t n) {
  return kelSlotOf<int (*)(D*, std::int32_t)>(v, kelSlotAssignLong)(v, n);
}
kelDatum* kelResolve(kelDatum* v) { return kelSlotOf<D* (*)(D*, void*)>(v, kelSlotResolve)(v, nullptr); }
kelDatum* kelResolveOperand(kelDatum* v) { return kelSlotOf<D* (*)(D*, void*)>(v, kelSlotResolveOperand)(v, nullptr); }
// Dispatches on the source, unlike kelAssign, which runs the slot of the target.
void kelConvertInto(kelDatum* s, kelDatum* t) { kelSlotOf<void (*)(D*, D*)>(s, kelSlotConvertInto)(s, t); }
int kelHasLinkWords(kelDatum* v) { return kelSlotOf<kelIntSlot>(v, kelSlotHasLinkWords)(v); }
void kelGetLinkWords(kelDatum* v, std::uint32_t* a, std::uint32_t* b) {
  kelSlotOf<void (*)(D*, std::uint32_t*, std::uint32_t*)>(v, kelSlotGetLinkWords)(v, a, b);
}
void kelSetLinkWords(kelDatum* v, std::uint32_t a, std::uint32_t b) {
  kelSlotOf<void (*)(D*, std::uint32_t, std::uint32_t)>(v, kelSlotSetLinkWords)(v, a, b);
}
// The left operand's table picks the function, so exchanging the operands can reach a different
// one.
int kelCallBinary(int slot, kelDatum* l, kelDatum* r, kelDatum* z) {
  return kelSlotOf<kelBinarySlot>(l, slot)(l, r, z);
}
int kelCallUnary(int slot, kelDatum* x, kelDatum* z) { return kelSlotOf<kelUnarySlot>(x, slot)(x, z); }
int kelCallStep(int slot, kelDatum* v, kelDatum* step) { return kelSlotOf<kelStepSlot>(v, slot)(v, step); }
int kelCallByOne(int slot, kelDatum* v) { return kelSlotOf<kelIntSlot>(v, slot)(v); }
int kelCallStore(int slot, kelDatum* s, kelDatum* t) { return kelSlotOf<kelStoreSlot>(s, slot)(s, t); }
int kelCallProperty(int slot, kelDatum* v, std::int32_t id, kelDatum* other) {
  return kelSlotOf<kelPropertySlot>(v, slot)(v, id, other);
}
int kelFormatValue(kelDatum* v, const char* spec, char* buffer, int size) {
  return kelSlotOf<int (*)(D*, const char*, char*, int)>(v, kelSlotFormatValue)(v, spec, buffer, size);
}
int kelView(kelDatum* v) { return kelSlotOf<kelIntSlot>(v, kelSlotView)(v); }
const kelClassDescription* kelClassDescriptionOf(kelDatum* v) {
  return kelSlotOf<const kelClassDescription* (*)(D*)>(v, kelSlotClassDescription)(v);
}

// Also serves as a test for the numeric classes: on false *out is left untouched, on true it is
// overwritten. A Logical gives 0 or 1 whatever nonzero value it holds.
bool kelNumericPayload(const kelDatum* v, double* out) {
  switch (v->classId) {
    case kelClassSmallInt: *out = static_cast<const kelSmallInt*>(v)->value; return true;
    case kelClassLongInt: *out = static_cast<const kelLongInt*>(v)->value; return true;
    case kelClassNumber: *out = static_cast<const kelNumber*>(v)->value; return true;
    case kelClassLogical: *out = static_cast<const kelLogical*>(v)->value != 0; return true;
    default: return false;
  }
}

// Gives 0 for a type without a class here. Type 5 with subtype 21 is Currency, while the same type
// with any other subtype is Number.
unsigned kelValuePropClassIdOfType(std::int32_t type, std::int32_t subtype) {
  switch (type) {
    case 1: return kelClassLogical;
    case 2:
    case 13: return kelClassSmallInt;
    case 3: return kelClassLongInt;
    case 4:
    case 5: return subtype == 21 ? kelClassCurrency : kelClassNumber;
    case 6: return kelClassDate;
    case 7: return kelClassTime;
    case 8:
    case 16: return kelClassString;
    case 9: return kelClassMemo;
    case 10: return kelClassGraphic;
    case 11: return kelClassOle;
    case 12: return kelClassPoint;
    case 15: return kelClassDateTime;
    case 20: return kelClassBinary;
    default: return 0;
  }
}

// The subtype is passed as 0, so a record of type 4 or 5 is always named as Number in messages.
unsigned kelMessageClassOf(kelDatum* v) {
  if (v->classId != kelClassValueProp) return v->classId;
  const std::uint8_t* r = static_cast<kelValueProp*>(v)->record;
  return kelValuePropClassIdOfType(recWord(r, kRecType), 0);
}

// Clearing comes first because the base clear drops the error bit, which would undo the state set
// here.
void kelSetErrorState(kelDatum* v) {
  kelClear(v);
  v->flags = std::uint8_t((v->flags & ~kelFlagAssigned) | kelFlagError);
}

// Empties v and gives it class c. Object classes are refused untouched, but a fixed value of
// another class has already lost its old value when 0 comes back, so callers must not count on it
// after a refusal.
int kelRetype(kelDatum* v, unsigned c) {
  if (v->classId >= kelFirstObjectClass) return 0;
  if (kelIsAssigned(v)) kelClear(v);
  // Needed besides the clear above, which is skipped for a value that is in error or blank without
  // being assigned.
  kelSetUnassigned(v);
  if (c == v->classId && c < unsigned(kelFirstObjectClass)) return 1;
  if (kelIsFixedClass(v)) return 0;
  return AnyTypeImageOf(v, c);
}

// A value in the error state was reported when it entered that state, so it gives 0 silently.
int kelCheckAssigned(kelDatum* v) {
  if (kelIsError(v)) return 0;
  if (kelIsAssigned(v)) return 1;
  kelValueInternalError(34832, __FILE__, __LINE__);
}

// Unassigned operands come before errors, and errors before blanks. Returning 1 does not promise a
// payload: a blank operand also gives 1, with the result already set, so callers must test for
// blank before they calculate.
int kelResolveOperandStates(kelDatum* l, kelDatum* r, kelDatum* z, int kind) {
  kelDatum* zr = kelResolve(z);
  // A failed operand has assigned clear too; it is the error rule, not the unassigned one, that
  // applies to it (no second message).
  auto unassigned = [](const kelDatum* v) { return !kelIsAssigned(v) && !kelIsError(v); };
  if (unassigned(l) || unassigned(r)) {
    // The result is emptied before the raise so that it cannot keep a value from an earlier
    // calculation.
    kelClear(zr);
    kelValueError(kelMsgClass, 34832);
  }
  if (kelIsError(l) || kelIsError(r)) {
    kelClear(zr);
    return 0;
  }
  if (kelIsBlank(l) || kelIsBlank(r)) {
    // In arithmetic a blank operand gives a blank result, or the null value when blanks count as
    // zero. Comparisons give the null value regardless of that setting, and the unary kind always
    // gives blank.
    bool blank = kind == kelCheckArithmetic ? !kelIsBlankZero() : kind != kelCheckComparison;
    if (blank)
      kelSetToBlankValue(z);
    else
      kelSetToNullValue(z);
    return 1;
  }
  // Only the state is settled at this point; the caller still has to write the payload.
  kelSetPlainAssigned(z);
  return 1;
}

int kelResolveOperandState(kelDatum* s, kelDatum* t, int kind) { return kelResolveOperandStates(s, s, t, kind); }

// Two plainly assigned operands skip the full rules, which would end in the same state. Anything
// else takes the long way with the arithmetic rules for blanks.
int kelCheckOperands(kelDatum* l, kelDatum* r, kelDatum* z) {
  if (kelIsPlainAssigned(l) && kelIsPlainAssigned(r)) {
    kelSetPlainAssigned(z);
    return 1;
  }
  return kelResolveOperandStates(l, r, z, kelCheckArithmetic);
}

// The form of kelCheckOperands for one operand: s stands on both sides, and t receives the
// resulting state.
int kelCheckSelf(kelDatum* s, kelDatum* t) {
  if (kelIsPlainAssigned(s)) {
    kelSetPlainAssigned(t);
    return 1;
  }
  return kelResolveOperandState(s, t, kelCheckArithmetic);
}
