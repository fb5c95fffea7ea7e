// Behaviour shared by every script value: state rules, re-typing, assignment, conversion and
// the default slots of the value base.
#include <cstring>
#include "kelrun/RTL/slots.h"
#include "windows.h"

namespace {
using VoidSlot = void (*)(kelDatum*);
using IntSlot = int (*)(kelDatum*);

const kelClassDescription* dClassDescription(kelDatum*) { return nullptr; }
void dClear(kelDatum* v) { kelSetUnassigned(v); }
int dObjectSize(kelDatum* v) { return kelDatumSize(v->classId); }
kelDatum* dCopyImageTo(kelDatum* v, void* storage) {
    std::memcpy(storage, v, std::size_t(kelObjectSize(v)));
    return static_cast<kelDatum*>(storage);
}
int dGetClassId(kelDatum* v) { return v->classId; }
void dMarkAssigned(kelDatum* v) { v->flags = std::uint8_t((v->flags | kelFlagAssigned) & ~kelFlagError); }
void dReservedHook(kelDatum*) {}
kelDatum* dResolve(kelDatum* v, void*) { return v; }

void dSetToBlankValue(kelDatum* v) {
    kelDatum* z = kelResolve(v);
    if (z == v) {
        OutputDebugStringA("Object does not support setToBlankValue");
    } else {
        kelClear(z);
        kelSetToBlankValue(z);
        kelMarkAssigned(v);
    }
    v->flags |= kelFlagBlank;
}
void dSetToNullValue(kelDatum* v) {
    kelDatum* z = kelResolve(v);
    if (z == v) {
        OutputDebugStringA("Object does not support setToNullValue");
    } else {
        kelClear(z);
        kelSetToNullValue(z);
    }
    kelMarkAssigned(v);
}

// Stores a numeric source into the target through the target's own store slots. Least form of
// the conversion through a ValueProp record, which is not built yet: only the numeric classes
// convert; any other pair is a conversion error.
int storeNumeric(kelDatum* target, kelDatum* source, int flags) {
    double d;
    if (!kelNumericPayload(source, &d) || !kelNumericPayload(target, &d)) {
        kelConversionErrorClasses(nullptr, source->classId, target->classId, flags);
        return 0;
    }
    kelNumericPayload(source, &d);
    if (source->classId == kelClassNumber) return kelAssignDouble(target, d);
    return kelAssignLong(target, std::int32_t(d));
}

int dAssign(kelDatum* t, kelDatum* s, int flags) {
    s = kelResolveOperand(s);
    if (!kelCheckAssigned(s)) return 0;
    if (!kelIsFixedClass(t)) kelRetype(t, s->classId);
    if (kelIsBlank(s)) {
        kelSetToBlankValue(t);
        return 1;
    }
    if (t->classId == s->classId) {
        switch (s->classId) {
        case kelClassNumber: return kelAssignDouble(t, static_cast<kelNumber*>(s)->value);
        case kelClassLongInt: return kelAssignLong(t, static_cast<kelLongInt*>(s)->value);
        case kelClassSmallInt: return kelAssignLong(t, static_cast<kelSmallInt*>(s)->value);
        case kelClassLogical: return kelAssignLong(t, std::int32_t(static_cast<kelLogical*>(s)->value));
        default: break;
        }
    }
    return storeNumeric(t, s, flags);
}

// Typed stores of the base re-type the value to the wanted class and store there. A fixed value
// of a class without its own store cannot take the value (the record path is not built yet).
int dAssignDouble(kelDatum* v, double d) {
    kelRetype(v, kelClassNumber);
    if (v->table->slot[kelSlotAssignDouble] != kelDatumTable()->slot[kelSlotAssignDouble])
        return kelAssignDouble(v, d);
    kelSetErrorState(v);
    kelTFError1(34818, __FILE__, __LINE__);
}
int dAssignLong(kelDatum* v, std::int32_t n) {
    kelRetype(v, kelClassLongInt);
    if (v->table->slot[kelSlotAssignLong] != kelDatumTable()->slot[kelSlotAssignLong])
        return kelAssignLong(v, n);
    kelSetErrorState(v);
    kelTFError1(34818, __FILE__, __LINE__);
}

void dConvertInto(kelDatum* s, kelDatum* t) {
    if (!kelCheckSelf(s, t)) return;
    if (t->classId == kelClassUIObject) {
        kelAssign(t, s, 0);
        return;
    }
    if (kelIsBlank(s)) {
        kelSetToBlankValue(t);
        return;
    }
    double d;
    if (!kelNumericPayload(s, &d)) kelConversionErrorClasses(nullptr, s->classId, t->classId, 0);
    if (t->classId < kelFirstObjectClass) kelRetype(t, s->classId);
    storeNumeric(t, s, 0);
}


int dOpAdd(kelDatum* l, kelDatum* r, kelDatum* z) { return kelArithmeticDispatch(6, l, r, z); }
int dOpSubtract(kelDatum* l, kelDatum* r, kelDatum* z) { return kelArithmeticDispatch(7, l, r, z); }
int dOpMultiply(kelDatum* l, kelDatum* r, kelDatum* z) { return kelArithmeticDispatch(8, l, r, z); }
int dOpDivide(kelDatum* l, kelDatum* r, kelDatum* z) { return kelArithmeticDispatch(9, l, r, z); }
int dOpAddSame(kelDatum* l, kelDatum* r, kelDatum*) { kelOperatorError(6, l->classId, r->classId); }
int dOpSubtractSame(kelDatum* l, kelDatum* r, kelDatum*) { kelOperatorError(7, l->classId, r->classId); }
int dOpMultiplySame(kelDatum* l, kelDatum* r, kelDatum*) { kelOperatorError(8, l->classId, r->classId); }
int dOpDivideSame(kelDatum* l, kelDatum* r, kelDatum*) { kelOperatorError(9, l->classId, r->classId); }

int dHasLinkWords(kelDatum*) { return 0; }
void dGetLinkWords(kelDatum*, std::uint32_t* a, std::uint32_t* b) {
    if (a) *a = 0;
    if (b) *b = 0;
}
void dSetLinkWords(kelDatum*, std::uint32_t, std::uint32_t) {}

const kelSlotTable& datumTable() {
    static const kelSlotTable table = [] {
        kelSlotTable t{};
        kelFillDatumDefaults(t);
        return t;
    }();
    return table;
}
}  // namespace

// The defaults that the value base supplies so far; the remaining slots (property access,
// binding, formats, view, OLE, the typed operator variants) come with the classes that need them.
void kelFillDatumDefaults(kelSlotTable& t) {
    t.slot[kelSlotClassDescription] = kelAsSlot(&dClassDescription);
    t.slot[kelSlotClear] = kelAsSlot(&dClear);
    t.slot[kelSlotObjectSize] = kelAsSlot(&dObjectSize);
    t.slot[kelSlotCopyImageTo] = kelAsSlot(&dCopyImageTo);
    t.slot[kelSlotGetClassId] = kelAsSlot(&dGetClassId);
    t.slot[kelSlotValueClassId] = kelAsSlot(&dGetClassId);
    t.slot[kelSlotMarkAssigned] = kelAsSlot(&dMarkAssigned);
    t.slot[kelSlotReservedHook] = kelAsSlot(&dReservedHook);
    t.slot[kelSlotSetToBlankValue] = kelAsSlot(&dSetToBlankValue);
    t.slot[kelSlotSetToNullValue] = kelAsSlot(&dSetToNullValue);
    t.slot[kelSlotAssign] = kelAsSlot(&dAssign);
    t.slot[kelSlotAssignDouble] = kelAsSlot(&dAssignDouble);
    t.slot[kelSlotAssignLong] = kelAsSlot(&dAssignLong);
    t.slot[kelSlotResolve] = kelAsSlot(&dResolve);
    t.slot[kelSlotResolveOperand] = kelAsSlot(&dResolve);
    t.slot[kelSlotConvertInto] = kelAsSlot(&dConvertInto);
    t.slot[kelSlotOpAdd] = kelAsSlot(&dOpAdd);
    t.slot[kelSlotOpSubtract] = kelAsSlot(&dOpSubtract);
    t.slot[kelSlotOpMultiply] = kelAsSlot(&dOpMultiply);
    t.slot[kelSlotOpDivide] = kelAsSlot(&dOpDivide);
    t.slot[kelSlotOpAddSame] = kelAsSlot(&dOpAddSame);
    t.slot[kelSlotOpSubtractSame] = kelAsSlot(&dOpSubtractSame);
    t.slot[kelSlotOpSubtractReversed] = kelAsSlot(&dOpSubtractSame);
    t.slot[kelSlotOpMultiplySame] = kelAsSlot(&dOpMultiplySame);
    t.slot[kelSlotOpDivideSame] = kelAsSlot(&dOpDivideSame);
    t.slot[kelSlotOpDivideReversed] = kelAsSlot(&dOpDivideSame);
    t.slot[kelSlotHasLinkWords] = kelAsSlot(&dHasLinkWords);
    t.slot[kelSlotGetLinkWords] = kelAsSlot(&dGetLinkWords);
    t.slot[kelSlotSetLinkWords] = kelAsSlot(&dSetLinkWords);
}

const kelSlotTable* kelDatumTable() { return &datumTable(); }

// Slot calls.
void kelClear(kelDatum* v) { kelSlotOf<VoidSlot>(v, kelSlotClear)(v); }
int kelObjectSize(kelDatum* v) { return kelSlotOf<IntSlot>(v, kelSlotObjectSize)(v); }
int kelGetClassId(kelDatum* v) { return kelSlotOf<IntSlot>(v, kelSlotGetClassId)(v); }
int kelValueClassId(kelDatum* v) { return kelSlotOf<IntSlot>(v, kelSlotValueClassId)(v); }
void kelMarkAssigned(kelDatum* v) { kelSlotOf<VoidSlot>(v, kelSlotMarkAssigned)(v); }
void kelSetToBlankValue(kelDatum* v) { kelSlotOf<VoidSlot>(v, kelSlotSetToBlankValue)(v); }
void kelSetToNullValue(kelDatum* v) { kelSlotOf<VoidSlot>(v, kelSlotSetToNullValue)(v); }
int kelAssign(kelDatum* t, kelDatum* s, int flags) {
    return kelSlotOf<int (*)(kelDatum*, kelDatum*, int)>(t, kelSlotAssign)(t, s, flags);
}
int kelAssignDouble(kelDatum* v, double d) {
    return kelSlotOf<int (*)(kelDatum*, double)>(v, kelSlotAssignDouble)(v, d);
}
int kelAssignLong(kelDatum* v, std::int32_t n) {
    return kelSlotOf<int (*)(kelDatum*, std::int32_t)>(v, kelSlotAssignLong)(v, n);
}
kelDatum* kelResolve(kelDatum* v) {
    return kelSlotOf<kelDatum* (*)(kelDatum*, void*)>(v, kelSlotResolve)(v, nullptr);
}
kelDatum* kelResolveOperand(kelDatum* v) {
    return kelSlotOf<kelDatum* (*)(kelDatum*, void*)>(v, kelSlotResolveOperand)(v, nullptr);
}
void kelConvertInto(kelDatum* s, kelDatum* t) {
    kelSlotOf<void (*)(kelDatum*, kelDatum*)>(s, kelSlotConvertInto)(s, t);
}
int kelHasLinkWords(kelDatum* v) { return kelSlotOf<IntSlot>(v, kelSlotHasLinkWords)(v); }
int kelCallBinary(int slot, kelDatum* l, kelDatum* r, kelDatum* z) {
    return kelSlotOf<kelBinarySlot>(l, slot)(l, r, z);
}
const kelClassDescription* kelClassDescriptionOf(kelDatum* v) {
    return kelSlotOf<const kelClassDescription* (*)(kelDatum*)>(v, kelSlotClassDescription)(v);
}

bool kelNumericPayload(const kelDatum* v, double* out) {
    switch (v->classId) {
    case kelClassSmallInt: *out = static_cast<const kelSmallInt*>(v)->value; return true;
    case kelClassLongInt: *out = static_cast<const kelLongInt*>(v)->value; return true;
    case kelClassNumber: *out = static_cast<const kelNumber*>(v)->value; return true;
    case kelClassLogical: *out = static_cast<const kelLogical*>(v)->value; return true;
    default: return false;
    }
}

void kelSetErrorState(kelDatum* v) {
    kelClear(v);
    v->flags = std::uint8_t((v->flags & ~kelFlagAssigned) | kelFlagError);
}

int kelRetype(kelDatum* v, unsigned c) {
    if (v->classId >= kelFirstObjectClass) return 0;
    if (kelIsAssigned(v)) kelClear(v);
    kelSetUnassigned(v);
    if (c == v->classId && c < unsigned(kelFirstObjectClass)) return 1;
    if (kelIsFixedClass(v)) return 0;
    return AnyTypeImageOf(v, c);
}

// A value in the error state was reported when it entered that state, so it gives 0 silently.
int kelCheckAssigned(kelDatum* v) {
    if (kelIsError(v)) return 0;
    if (kelIsAssigned(v)) return 1;
    kelTFError1(34832, __FILE__, __LINE__);
}

int kelResolveOperandStates(kelDatum* l, kelDatum* r, kelDatum* z, int kind) {
    kelDatum* zr = kelResolve(z);
    auto unassigned = [](const kelDatum* v) { return !kelIsAssigned(v) && !kelIsError(v); };
    if (unassigned(l) || unassigned(r)) {
        kelClear(zr);
        kelTFError(136, 34832);
    }
    if (kelIsError(l) || kelIsError(r)) {
        kelClear(zr);
        return 0;
    }
    if (kelIsBlank(l) || kelIsBlank(r)) {
        bool blank = kind == kelCheckArithmetic ? !kelIsBlankZero() : kind != kelCheckComparison;
        if (blank)
            kelSetToBlankValue(z);
        else
            kelSetToNullValue(z);
        return 1;
    }
    z->flags = std::uint8_t((z->flags | kelFlagAssigned) & ~(kelFlagBlank | kelFlagError));
    return 1;
}

int kelResolveOperandState(kelDatum* s, kelDatum* t, int kind) { return kelResolveOperandStates(s, s, t, kind); }

int kelCheckOperands(kelDatum* l, kelDatum* r, kelDatum* z) {
    if (kelIsPlainAssigned(l) && kelIsPlainAssigned(r)) {
        z->flags = std::uint8_t((z->flags | kelFlagAssigned) & ~(kelFlagBlank | kelFlagError));
        return 1;
    }
    return kelResolveOperandStates(l, r, z, kelCheckArithmetic);
}

int kelCheckSelf(kelDatum* s, kelDatum* t) {
    if (kelIsPlainAssigned(s)) {
        t->flags = std::uint8_t((t->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError)) | kelFlagAssigned);
        return 1;
    }
    return kelResolveOperandState(s, t, kelCheckArithmetic);
}
