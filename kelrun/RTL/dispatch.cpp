// Operator dispatch with promotion: the generic operator slots compute in the class that the
// promotion table gives for the two operand classes, through static temporaries built once.
#include <cstring>
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/slots.h"
#include "RTL/numprocs.h"

namespace {
using D = kelDatum;

// The array is indexed by the operator kind, so the order of the entries is the numbering itself:
// moving or inserting one renames the operators after it in error texts. Its length of 30 is also
// the bound tested in kelOperatorName.
const char* const kOperatorNames[30] = {"New",
                                        "NewConst",
                                        "NewArray",
                                        "Delete",
                                        "Cast",
                                        "= (assignment)",
                                        "+",
                                        "-",
                                        "*",
                                        "/",
                                        "%",
                                        "AND",
                                        "OR",
                                        "<",
                                        ">",
                                        "<=",
                                        ">=",
                                        "= (equality)",
                                        "<>",
                                        "-",
                                        "NOT",
                                        "Increment",
                                        "Decrement",
                                        "[]",
                                        "[]<",
                                        "Put Property",
                                        "Put Property",
                                        "Get Property",
                                        "Reference bind",
                                        "Abs"};

// T0 to T4 (AnyType) and S0 to S2 (String), built once, cleared after each operation that used them.
kelAnyType gTemp[5];
kelAnnn gText[3];
// A bit is set here for a temporary handed out since the last clearing: bits 0 to 4 stand for
// gTemp[0] to gTemp[4], bits 5 to 7 for gText[0] to gText[2]. T2 and S0 together give 0x04 | 0x20
// = 0x24.
std::uint16_t gUsed = 0;
bool gTempsBuilt = false;

// The bit is set before the caller touches the temporary, so if an error leaves the operation half
// way the mark remains and the next Start still clears it. Taking &gTemp[i] directly would skip
// that.
D* temp(int i) {
  gUsed = std::uint16_t(gUsed | (1u << i));
  return &gTemp[i];
}
D* text(int i) {
  gUsed = std::uint16_t(gUsed | (0x20u << i));
  return &gText[i];
}
// The mask limits the work to temporaries that were handed out, and it is reset last. The
// temporaries stay built; they lose their values but can be used again at once.
void clearTemporaries() {
  if (!gUsed) return;
  for (int i = 0; i < 5; ++i)
    if (gUsed & (1u << i)) kelClear(&gTemp[i]);
  for (int i = 0; i < 3; ++i)
    if (gUsed & (0x20u << i)) kelClear(&gText[i]);
  gUsed = 0;
}

// Converting into a temporary of class f: the temporary is made fixed for the conversion, so
// that it is converted into rather than re-typed by it.
void promote(D* x, D* t, unsigned f) {
  // The old flag is saved and only that one bit is put back at the end, so changes that the
  // conversion makes to the other flag bits of t survive.
  std::uint8_t fixed = t->flags & kelFlagFixedClass;
  kelRetype(t, f);
  t->flags |= kelFlagFixedClass;
  kelConvertInto(x, t);
  t->flags = std::uint8_t((t->flags & ~kelFlagFixedClass) | fixed);
}

// The result computed in T2 goes into the real result, re-typed and held fixed meanwhile.
void storeFromT2(D* z, unsigned f) {
  // Because the flag is restored to what it was, a fixed result stays fixed and a free one stays
  // free. T2 must still hold its value here, so this has to run before clearTemporaries.
  std::uint8_t fixed = z->flags & kelFlagFixedClass;
  kelRetype(z, f);
  z->flags |= kelFlagFixedClass;
  kelConvertInto(&gTemp[2], z);
  z->flags = std::uint8_t((z->flags & ~kelFlagFixedClass) | fixed);
}

// The byte right behind the kelDatum header is read by memcpy, so the payload's class does not
// matter. For two error operands passErrorState uses this byte as their rank.
std::uint8_t firstPayloadByte(const D* v) {
  std::uint8_t b;
  std::memcpy(&b, reinterpret_cast<const unsigned char*>(v) + sizeof(kelDatum), 1);
  return b;
}
// The state travels as flags plus one payload byte, and nothing else of d's value is copied. Both
// parts are needed, since the byte is what a later operation ranks the state by.
void takeState(D* z, const D* d) {
  kelSetStateFlags(z, d->flags);
  std::uint8_t b = firstPayloadByte(d);
  std::memcpy(reinterpret_cast<unsigned char*>(z) + sizeof(kelDatum), &b, 1);
}

// The result takes the state of the dominant operand.
void passErrorState(D* z, D* l, D* r) {
  kelRetype(z, kelClassSmallInt);
  D* d;
  // With two errors the larger byte wins and the left operand wins a tie: bytes 3 and 5 pick r, 5
  // and 5 pick l. With a single error that operand is taken, whatever the other one holds.
  if (kelIsError(l) && kelIsError(r))
    d = firstPayloadByte(r) > firstPayloadByte(l) ? r : l;
  else if (kelIsError(l) || kelIsError(r))
    d = kelIsError(l) ? l : r;
  else if (kelIsBlank(l) && kelIsBlank(r))
    d = firstPayloadByte(r) > firstPayloadByte(l) ? r : l;
  else if (kelIsBlank(l) || kelIsBlank(r))
    d = kelIsBlank(l) ? l : r;
  else
    d = r;
  takeState(z, d);
}

// The common start: resolve the result and the operands; an unassigned operand fails the result.
bool unassigned(const D* v) { return !kelIsAssigned(v) && !kelIsError(v); }
// An operand in the error state passes this check, because unassigned() excludes it; it is handled
// later by copying its state to the result. For an unassigned one the result is marked before the
// error is raised, so it does not keep its old value as if the operation had worked.
void checkOperand(D* x, D* z) {
  if (unassigned(x)) {
    kelSetErrorState(z);
    kelValueError(kelMsgClass, 34832);
  }
}
// A property-value operand (the answer of a method that answers AnyType, or a property read)
// takes the class its record stands for before it combines.
void concrete(D* x) {
  if (x->classId == kelClassValueProp) kelValuePropResolve(x);
}

// A promoted class that is no value class (the untyped pairs) does not combine either.
unsigned promotedClass(int kind, unsigned b, unsigned c) {
  // Zero means that the table has no common class for the pair. What comes back is therefore from
  // 1 up to just below kelFirstObjectClass, and the callers compare it with the operand classes
  // without testing it again.
  unsigned f = kelPromotion(b, c);
  if (f == 0 || f >= unsigned(kelFirstObjectClass)) kelOperatorError(kind, b, c);
  return f;
}

// Constructing this at the top of a dispatcher clears what an operation that ended in an error
// left in the temporaries. They are shared by the dispatchers, so a dispatch must not begin while
// another one still needs its own temporaries.
struct Start {
  Start() {
    kelGetInitializationArray();
    clearTemporaries();
  }
};
}  // namespace

void kelInitTemporaries() {
  // A second call returns here, so values already built are not initialized over. The flag is set
  // before the loops, which also makes a call arriving during the building return at once.
  if (gTempsBuilt) return;
  gTempsBuilt = true;
  for (kelAnyType& t : gTemp) kelInitAnyType(&t);
  for (kelAnnn& s : gText) kelInitString(&s);
}

// The answer is the bit mask, not a count: T3 and T4 in use give 0x08 | 0x10 = 0x18, and zero
// means that no temporary is waiting to be cleared.
std::uint16_t kelTemporariesInUse() { return gUsed; }

// The table is 32 by 32 as used here; a class number of 32 or more yields 0, the same answer as a
// pair with no common class, so callers need one test for both.
unsigned kelPromotion(unsigned left, unsigned right) {
  return left < 32 && right < 32 ? kelPromotionTable[left][right] : 0;
}

// A kind outside the table gives an empty text and never a null pointer, so the error records can
// take the answer unchecked.
const char* kelOperatorName(int kind) { return kind >= 0 && kind < 30 ? kOperatorNames[kind] : ""; }

void kelOperatorError(int kind, unsigned leftClass, unsigned rightClass) {
  kelScriptError e{kelMsgClass, 34838};
  e.text = kelOperatorName(kind);
  e.classA = leftClass;
  e.classB = rightClass;
  kelRaise(e);
}

void kelOperatorClassError(int kind, unsigned classId) {
  kelScriptError e{kelMsgClass, 34836};
  e.text = kelOperatorName(kind);
  e.classA = classId;
  kelRaise(e);
}

// classA is the class the result has and classB the one the operation needed to store; swapping
// them would reverse the message's meaning.
void kelResultClassError(kelDatum* result, unsigned classId) {
  kelScriptError e{kelMsgClass, 34837};
  e.classA = result->classId;
  e.classB = classId;
  kelRaise(e);
}

// This leads from an operator kind to the slot that computes when the operands already share a
// class. Kinds without such a slot, the unary ones among them, give -1, which kelDispatchBinary
// turns into an error before any slot is called.
int kelSameSlotOf(int kind) {
  switch (kind) {
    case kelOpAdd: return kelSlotOpAddSame;
    case kelOpSubtract: return kelSlotOpSubtractSame;
    case kelOpMultiply: return kelSlotOpMultiplySame;
    case kelOpDivide: return kelSlotOpDivideSame;
    case kelOpAnd: return kelSlotOpAndSame;
    case kelOpOr: return kelSlotOpOrSame;
    case kelOpLess: return kelSlotOpLessSame;
    case kelOpGreater: return kelSlotOpGreaterSame;
    case kelOpLessEqual: return kelSlotOpLessEqualSame;
    case kelOpGreaterEqual: return kelSlotOpGreaterEqualSame;
    case kelOpEqual: return kelSlotOpEqualSame;
    case kelOpNotEqual: return kelSlotOpNotEqualSame;
    default: return -1;
  }
}

int kelDispatchBinary(int kind, kelDatum* l, kelDatum* r, kelDatum* z) {
  int slot = kelSameSlotOf(kind);
  if (slot < 0) kelValueError(kelMsgClass, 34819);
  return kelCallBinary(slot, l, r, z);
}

// Here r comes first in the call and the converted left operand second. Subtraction and division
// have slots of their own for this order, because plain swapping changes their outcome: 7 - 2 is 5
// but 2 - 7 is -5. A kind that is not one of the four listed, such as AND, raises the error.
int kelDispatchReversed(int kind, kelDatum* r, kelDatum* promotedLeft, kelDatum* z) {
  int slot;
  switch (kind) {
    case kelOpAdd: slot = kelSlotOpAddSame; break;
    case kelOpSubtract: slot = kelSlotOpSubtractReversed; break;
    case kelOpMultiply: slot = kelSlotOpMultiplySame; break;
    case kelOpDivide: slot = kelSlotOpDivideReversed; break;
    default: kelValueError(kelMsgClass, 34819);
  }
  return kelCallBinary(slot, r, promotedLeft, z);
}

// The operand and the result may be the same value: kelNegationDispatch passes one value as both
// after promoting into it.
int kelDispatchNegate(int kind, kelDatum* x, kelDatum* z) {
  if (kind != kelOpNegate) kelValueError(kelMsgClass, 34819);
  return kelCallUnary(kelSlotOpNegateSame, x, z);
}

int kelDispatchNot(int kind, kelDatum* x, kelDatum* z) {
  if (kind != kelOpNot) kelValueError(kelMsgClass, 34819);
  return kelCallUnary(kelSlotOpNotSame, x, z);
}

int kelArithmeticDispatch(int kind, kelDatum* l, kelDatum* r, kelDatum* result) {
  Start start;
  D* z = kelResolve(result);
  l = kelResolveOperand(l);
  r = kelResolveOperand(r);
  checkOperand(l, z);
  checkOperand(r, z);
  concrete(l);
  concrete(r);
  // The classes are read after concrete(), which can change the class of an operand. Read earlier,
  // they would select the promotion for the record instead of for the value it stands for.
  unsigned b = l->classId, c = r->classId;
  unsigned f = promotedClass(kind, b, c);

  D* a;
  // A result that is also an operand must not be re-typed before the operand has been read, so the
  // work goes to T2 and storeFromT2 brings it back afterwards.
  if (z == l || z == r) {
    a = temp(2);
    kelRetype(a, f);
  } else if (kelIsFixedClass(z)) {
    // A lower class number is the one promoted to. With a fixed result of class 5, f = 5 computes
    // straight into it, f = 7 computes in T2 and is converted to 5 afterwards, and f = 3 is
    // refused, since the value would need a class that the result cannot take.
    if (f == z->classId) {
      a = z;
    } else if (f < z->classId) {
      kelResultClassError(z, f);
    } else {
      a = temp(2);
      kelRetype(a, f);
    }
  } else {
    kelRetype(z, f);
    a = z;
  }

  // An error operand skips the computation altogether. The state goes straight to z, even where T2
  // was prepared, and the T2 store below is not reached.
  if (kelIsError(l) || kelIsError(r)) {
    passErrorState(z, l, r);
  } else {
    // Memo operands are not combined as Memos: both are brought to String, the String slot writes
    // its text to S2, and a takes it from there.
    if (f == kelClassMemo) {
      D* s0 = text(0);
      D* s1 = text(1);
      D* s2 = text(2);
      kelAssign(s0, l, 0);
      kelAssign(s1, r, 0);
      kelDispatchBinary(kind, s0, s1, s2);
      // The result is held to its class (Memo) while it takes the text.
      std::uint8_t fixed = a->flags & kelFlagFixedClass;
      a->flags |= kelFlagFixedClass;
      kelAssign(a, s2, 0);
      a->flags = std::uint8_t((a->flags & ~kelFlagFixedClass) | fixed);
    } else {
      // An operand needs converting when f is below its own class. With b = 6, c = 8 and f = 6, pl
      // is false and pr is true, so r alone goes through T4 and l is passed as it is.
      bool pl = f < b, pr = f < c;
      if (pl && pr) {
        D* t3 = temp(3);
        D* t4 = temp(4);
        promote(l, t3, f);
        promote(r, t4, f);
        kelDispatchBinary(kind, t3, t4, a);
      } else if (pl) {
        D* t3 = temp(3);
        promote(l, t3, f);
        kelDispatchReversed(kind, r, t3, a);
      } else if (pr) {
        D* t4 = temp(4);
        promote(r, t4, f);
        kelDispatchBinary(kind, l, t4, a);
      } else {
        kelDispatchBinary(kind, l, r, a);
      }
    }
    if (a == &gTemp[2]) storeFromT2(z, f);
  }
  // The mark is set on the result argument as the caller passed it, not on z, which is what
  // kelResolve made of it.
  kelMarkAssigned(result);
  clearTemporaries();
  return 1;
}

int kelComparisonDispatch(int kind, kelDatum* l, kelDatum* r, kelDatum* result) {
  Start start;
  D* z = kelResolve(result);
  l = kelResolveOperand(l);
  r = kelResolveOperand(r);
  checkOperand(l, z);
  checkOperand(r, z);
  concrete(l);
  concrete(r);
  unsigned e = promotedClass(kind, l->classId, r->classId);
  // A result that is also an operand takes the outcome through T2, so that re-typing it does
  // not clear the operand before it is read.
  D* a = z;
  if (z == l || z == r) {
    a = temp(2);
    kelRetype(a, kelClassLogical);
  } else if (!kelIsFixedClass(z)) {
    kelRetype(z, kelClassLogical);
  } else if (z->classId != kelClassLogical) {
    kelResultClassError(z, e);
  }

  if (kelIsError(l) || kelIsError(r)) {
    passErrorState(z, l, r);
  } else {
    // Texts are compared as Strings here too, but the outcome is a truth value, so it goes
    // directly into a and S2 is not needed.
    if (e == kelClassMemo) {
      D* s0 = text(0);
      D* s1 = text(1);
      kelAssign(s0, l, 0);
      kelAssign(s1, r, 0);
      kelDispatchBinary(kind, s0, s1, a);
    } else if (e < l->classId) {
      D* t3 = temp(3);
      promote(l, t3, e);
      kelDispatchBinary(kind, t3, r, a);
    } else if (e < r->classId) {
      D* t4 = temp(4);
      promote(r, t4, e);
      kelDispatchBinary(kind, l, t4, a);
    } else {
      kelDispatchBinary(kind, l, r, a);
    }
    // The class given is Logical and not e: e is the class the operands were compared in, whereas
    // T2 holds the outcome of the comparison.
    if (a != z) storeFromT2(z, kelClassLogical);
  }
  kelMarkAssigned(result);
  clearTemporaries();
  return 1;
}

int kelNegationDispatch(kelDatum* operand, kelDatum* result) {
  Start start;
  D* z = kelResolve(result);
  D* x = kelResolveOperand(operand);
  checkOperand(x, z);
  concrete(x);
  unsigned e = x->classId;
  D* a;
  if (z == x) {
    a = temp(2);
    kelRetype(a, e);
  } else if (kelIsFixedClass(z)) {
    a = z;
    unsigned f = z->classId;
    // For a fixed result of another class the promotion of both classes decides. With f = 7 and an
    // operand of class 9 that promote to 7, the work is done in z itself; a promoted class above f
    // goes through T2, and one below f raises the result error.
    if (f != e) {
      e = kelPromotion(f, e);
      if (e == 0 || e >= unsigned(kelFirstObjectClass)) kelOperatorError(kelOpNegate, f, x->classId);
      if (e > f) {
        a = temp(2);
        kelRetype(a, e);
      } else if (e < f) {
        kelResultClassError(z, e);
      }
    }
  } else {
    kelRetype(z, e);
    a = z;
  }
  if (kelIsError(x)) {
    takeState(z, x);
  } else {
    // The operand is converted into a and then negated there in place, so no further temporary is
    // needed and x itself keeps its value.
    if (e < x->classId) {
      promote(x, a, e);
      kelDispatchNegate(kelOpNegate, a, a);
    } else {
      kelDispatchNegate(kelOpNegate, x, a);
    }
    if (a == &gTemp[2]) storeFromT2(z, e);
  }
  kelMarkAssigned(result);
  clearTemporaries();
  return 1;
}

int kelNotDispatch(kelDatum* operand, kelDatum* result) {
  Start start;
  D* z = kelResolve(result);
  D* x = kelResolveOperand(operand);
  checkOperand(x, z);
  concrete(x);
  // NOT has no promotion step: an operand of another class is refused rather than converted. This
  // is also why the case z == x can go on below without re-typing, as its class is known to be
  // Logical by then.
  if (x->classId != kelClassLogical) kelOperatorClassError(kelOpNot, x->classId);
  // NOT x into x itself keeps its class (Logical), so it is not re-typed (which would clear it).
  if (z != x && !kelIsFixedClass(z))
    kelRetype(z, kelClassLogical);
  else if (z->classId != kelClassLogical)
    kelResultClassError(z, kelClassLogical);
  if (kelIsError(x)) {
    takeState(z, x);
  } else {
    kelDispatchNot(kelOpNot, x, z);
  }
  kelMarkAssigned(result);
  clearTemporaries();
  return 1;
}
