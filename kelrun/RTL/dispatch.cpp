// Operator dispatch with promotion: the generic operator slots compute in the class that the
// promotion table gives for the two operand classes.
#include <cstring>
#include "kelrun/RTL/slots.h"

namespace {
struct Promotion {
    unsigned char left, right, result;
};
// Generated from the promotion table; do not edit by hand.
const Promotion kPromotions[] = {
    {1, 1, 20},
    {2, 2, 2},
    {3, 3, 3},
    {4, 4, 4},
    {5, 5, 5},
    {6, 6, 6},
    {7, 7, 7},
    {7, 8, 7},
    {8, 7, 7},
    {8, 8, 8},
    {9, 9, 9},
    {9, 10, 9},
    {9, 11, 9},
    {9, 14, 9},
    {9, 16, 9},
    {9, 17, 9},
    {10, 9, 9},
    {10, 10, 10},
    {10, 14, 10},
    {10, 16, 10},
    {10, 17, 10},
    {11, 9, 9},
    {11, 11, 11},
    {11, 14, 11},
    {11, 16, 11},
    {11, 17, 11},
    {12, 12, 12},
    {12, 14, 12},
    {12, 16, 12},
    {12, 17, 12},
    {13, 12, 12},
    {13, 14, 12},
    {13, 16, 12},
    {13, 17, 12},
    {14, 9, 9},
    {14, 10, 10},
    {14, 11, 11},
    {14, 12, 12},
    {14, 14, 14},
    {14, 16, 14},
    {14, 17, 14},
    {15, 12, 12},
    {15, 14, 12},
    {15, 16, 12},
    {15, 17, 12},
    {16, 9, 9},
    {16, 10, 10},
    {16, 11, 11},
    {16, 12, 12},
    {16, 14, 14},
    {16, 16, 16},
    {16, 17, 16},
    {17, 9, 9},
    {17, 10, 10},
    {17, 11, 11},
    {17, 12, 12},
    {17, 14, 14},
    {17, 16, 16},
    {17, 17, 17},
    {18, 18, 18},
    {19, 19, 20},
};

const char* const kOperatorNames[30] = {"New", "NewConst", "NewArray", "Delete", "Cast", "= (assignment)", "+",
    "-", "*", "/", "%", "AND", "OR", "<", ">", "<=", ">=", "= (equality)", "<>", "-", "NOT", "Increment",
    "Decrement", "[]", "[]<", "Put Property", "Put Property", "Get Property", "Reference bind", "Abs"};

// Dispatcher temporaries: T0 to T4, built once, cleared after each operation that used them.
kelAnyType gTemp[5];
std::uint16_t gUsed = 0;
bool gTempsBuilt = false;

kelDatum* temp(int i) {
    gUsed = std::uint16_t(gUsed | (1u << i));
    return &gTemp[i];
}
void clearTemporaries() {
    if (!gUsed) return;
    for (int i = 0; i < 5; ++i)
        if (gUsed & (1u << i)) kelClear(&gTemp[i]);
    gUsed = 0;
}

void promote(kelDatum* x, kelDatum* t, unsigned f) {
    std::uint8_t fixed = t->flags & kelFlagFixedClass;
    kelRetype(t, f);
    t->flags |= kelFlagFixedClass;
    kelConvertInto(x, t);
    t->flags = std::uint8_t((t->flags & ~kelFlagFixedClass) | fixed);
}

int sameSlot(int kind) {
    switch (kind) {
    case 6: return kelSlotOpAddSame;
    case 7: return kelSlotOpSubtractSame;
    case 8: return kelSlotOpMultiplySame;
    case 9: return kelSlotOpDivideSame;
    default: kelTFError(136, 34819);
    }
}
int reversedSlot(int kind) {
    switch (kind) {
    case 6: return kelSlotOpAddSame;
    case 7: return kelSlotOpSubtractReversed;
    case 8: return kelSlotOpMultiplySame;
    case 9: return kelSlotOpDivideReversed;
    default: kelTFError(136, 34819);
    }
}

std::uint8_t firstPayloadByte(const kelDatum* v) {
    std::uint8_t b;
    std::memcpy(&b, reinterpret_cast<const unsigned char*>(v) + sizeof(kelDatum), 1);
    return b;
}

// The result takes the state of the dominant operand.
void passErrorState(kelDatum* z, kelDatum* l, kelDatum* r) {
    kelRetype(z, kelClassSmallInt);
    kelDatum* d;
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
    kelSetStateFlags(z, d->flags);
    std::uint8_t b = firstPayloadByte(d);
    std::memcpy(reinterpret_cast<unsigned char*>(z) + sizeof(kelDatum), &b, 1);
}
}  // namespace

void kelInitTemporaries() {
    if (gTempsBuilt) return;
    gTempsBuilt = true;
    for (kelAnyType& t : gTemp) kelInitAnyType(&t);
    // The String work values S0 to S2 of Memo operations come with the String class.
}

unsigned kelPromotion(unsigned left, unsigned right) {
    for (const Promotion& p : kPromotions)
        if (p.left == left && p.right == right) return p.result;
    return 0;
}

const char* kelOperatorName(int kind) { return kind >= 0 && kind < 30 ? kOperatorNames[kind] : ""; }

void kelOperatorError(int, unsigned, unsigned) { kelTFError(136, 34838); }
void kelResultClassError(kelDatum*, unsigned) { kelTFError(136, 34837); }

int kelArithmeticDispatch(int kind, kelDatum* l, kelDatum* r, kelDatum* result) {
    kelGetInitializationArray();
    clearTemporaries();
    kelDatum* z = kelResolve(result);
    l = kelResolveOperand(l);
    r = kelResolveOperand(r);
    auto unassigned = [](const kelDatum* v) { return !kelIsAssigned(v) && !kelIsError(v); };
    if (unassigned(l) || unassigned(r)) {
        kelSetErrorState(z);
        kelTFError(136, 34832);
    }
    unsigned b = l->classId, c = r->classId;
    unsigned f = kelPromotion(b, c);
    if (f == 0 || f >= unsigned(kelFirstObjectClass)) kelOperatorError(kind, b, c);

    kelDatum* a;
    kelDatum* t2 = &gTemp[2];
    if (z == l || z == r) {
        a = temp(2);
        kelRetype(a, f);
    } else if (kelIsFixedClass(z)) {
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

    if (kelIsError(l) || kelIsError(r)) {
        passErrorState(z, l, r);
    } else {
        // f is Memo (7) only for String and Memo operands, whose classes are not built yet.
        bool pl = f < b, pr = f < c;
        if (pl && pr) {
            kelDatum* t3 = temp(3);
            kelDatum* t4 = temp(4);
            promote(l, t3, f);
            promote(r, t4, f);
            kelCallBinary(sameSlot(kind), t3, t4, a);
        } else if (pl) {
            kelDatum* t3 = temp(3);
            promote(l, t3, f);
            kelCallBinary(reversedSlot(kind), r, t3, a);
        } else if (pr) {
            kelDatum* t4 = temp(4);
            promote(r, t4, f);
            kelCallBinary(sameSlot(kind), l, t4, a);
        } else {
            kelCallBinary(sameSlot(kind), l, r, a);
        }
        if (a == t2) {
            std::uint8_t fixed = z->flags & kelFlagFixedClass;
            kelRetype(z, f);
            z->flags |= kelFlagFixedClass;
            kelConvertInto(t2, z);
            z->flags = std::uint8_t((z->flags & ~kelFlagFixedClass) | fixed);
        }
    }
    kelMarkAssigned(result);
    clearTemporaries();
    return 1;
}
