// The numeric scalar classes SmallInt, LongInt, Number and Logical: storage, state slots and the
// same-class arithmetic that the promotion dispatcher calls.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include "kelrun/RTL/slots.h"

namespace {
constexpr int kOutOfRange = 33539;  // "Number is out of range for the given type."
constexpr int kFormatCategory = 131;
constexpr int kDivideByZero = 34849;
constexpr int kOverflow = 34834;

const kelClassDescription kSmallIntDesc{kelClassSmallInt, "SmallInt"};
const kelClassDescription kLongIntDesc{kelClassLongInt, "LongInt"};
const kelClassDescription kNumberDesc{kelClassNumber, "Number"};
const kelClassDescription kLogicalDesc{kelClassLogical, "Logical"};

void setPlainAssigned(kelDatum* v) {
    v->flags = std::uint8_t((v->flags | kelFlagAssigned) & ~(kelFlagBlank | kelFlagError));
}
// Payload zero and the given state: blank (assigned + blank) or empty (assigned).
template <class T>
void setZero(kelDatum* v, bool blank) {
    static_cast<T*>(v)->value = 0;
    setPlainAssigned(v);
    if (blank) v->flags |= kelFlagBlank;
}

// Common start of a same-class operator: 1 when the result must be computed.
bool startBinary(kelDatum* l, kelDatum* r, kelDatum* z) {
    if (!kelCheckOperands(l, r, z)) return false;
    return !kelIsBlank(z);
}

[[noreturn]] void divideByZero(kelDatum* z) {
    kelClear(z);
    kelTFError(136, kDivideByZero);
}

// SmallInt ------------------------------------------------------------------------------
const kelClassDescription* siDesc(kelDatum*) { return &kSmallIntDesc; }
int siSize(kelDatum*) { return 8; }
void siBlank(kelDatum* v) { setZero<kelSmallInt>(v, true); }
void siNull(kelDatum* v) { setZero<kelSmallInt>(v, false); }
int siAssignLong(kelDatum* v, std::int32_t n) { return kelSmallIntAssign(v, n); }
int siAssignDouble(kelDatum* v, double d) {
    if (!(d >= -32768.0 && d <= 32767.0)) kelTFError(136, kOverflow);  // NaN fails too
    return kelSmallIntAssign(v, std::int32_t(d));
}
// 16-bit result stored wrapped first, then checked.
int siStore(kelDatum* z, std::int32_t wide) {
    static_cast<kelSmallInt*>(z)->value = std::int16_t(std::uint16_t(std::uint32_t(wide)));
    if (wide < -32768 || wide > 32767) kelTFError(kFormatCategory, kOutOfRange);
    return 1;
}
std::int32_t si(kelDatum* v) { return static_cast<kelSmallInt*>(v)->value; }
int siAdd(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? siStore(z, si(l) + si(r)) : 1; }
int siSub(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? siStore(z, si(l) - si(r)) : 1; }
int siSubRev(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? siStore(z, si(r) - si(l)) : 1; }
int siMul(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? siStore(z, si(l) * si(r)) : 1; }
int siDivide(kelDatum* z, std::int32_t a, std::int32_t b) {
    if (b == 0) divideByZero(z);
    // -32768 / -1 wraps back to -32768 without an error.
    static_cast<kelSmallInt*>(z)->value = std::int16_t(std::uint16_t(std::uint32_t(a / b)));
    return 1;
}
int siDiv(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? siDivide(z, si(l), si(r)) : 1; }
int siDivRev(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? siDivide(z, si(r), si(l)) : 1; }

// LongInt -------------------------------------------------------------------------------
const kelClassDescription* liDesc(kelDatum*) { return &kLongIntDesc; }
int liSize(kelDatum*) { return 10; }
void liBlank(kelDatum* v) { setZero<kelLongInt>(v, true); }
void liNull(kelDatum* v) { setZero<kelLongInt>(v, false); }
int liAssignLong(kelDatum* v, std::int32_t n) {
    static_cast<kelLongInt*>(v)->value = n;
    setPlainAssigned(v);
    return 1;
}
int liAssignDouble(kelDatum* v, double d) {
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) kelTFError(136, kOverflow);  // NaN fails too
    return liAssignLong(v, std::int32_t(d));
}
std::int64_t li(kelDatum* v) { return static_cast<kelLongInt*>(v)->value; }
bool outOfLong(std::int64_t w) {
    return w < std::numeric_limits<std::int32_t>::min() || w > std::numeric_limits<std::int32_t>::max();
}
// 32-bit result stored wrapped first, then checked.
int liStore(kelDatum* z, std::int64_t wide) {
    static_cast<kelLongInt*>(z)->value = std::int32_t(std::uint32_t(std::uint64_t(wide)));
    if (outOfLong(wide)) kelTFError(kFormatCategory, kOutOfRange);
    return 1;
}
int liAdd(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? liStore(z, li(l) + li(r)) : 1; }
int liSub(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? liStore(z, li(l) - li(r)) : 1; }
int liSubRev(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? liStore(z, li(r) - li(l)) : 1; }
// A product out of range is refused before anything is stored.
int liMul(kelDatum* l, kelDatum* r, kelDatum* z) {
    if (!startBinary(l, r, z)) return 1;
    std::int64_t p = li(l) * li(r);
    if (outOfLong(p)) kelTFError(kFormatCategory, kOutOfRange);
    return liStore(z, p);
}
int liDivide(kelDatum* z, std::int64_t a, std::int64_t b) {
    if (b == 0) divideByZero(z);
    return liStore(z, a / b);  // INT_MIN / -1 wraps and is reported out of range
}
int liDiv(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? liDivide(z, li(l), li(r)) : 1; }
int liDivRev(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? liDivide(z, li(r), li(l)) : 1; }

// Number --------------------------------------------------------------------------------
const kelClassDescription* nuDesc(kelDatum*) { return &kNumberDesc; }
int nuSize(kelDatum*) { return 16; }
void nuBlank(kelDatum* v) { setZero<kelNumber>(v, true); }
void nuNull(kelDatum* v) { setZero<kelNumber>(v, false); }
int nuAssignDouble(kelDatum* v, double d) {
    static_cast<kelNumber*>(v)->value = d;
    setPlainAssigned(v);
    return 1;
}
int nuAssignLong(kelDatum* v, std::int32_t n) { return nuAssignDouble(v, n); }
double nu(kelDatum* v) { return static_cast<kelNumber*>(v)->value; }
int nuStore(kelDatum* z, double d) {
    static_cast<kelNumber*>(z)->value = d;
    return 1;
}
int nuAdd(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? nuStore(z, nu(l) + nu(r)) : 1; }
int nuSub(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? nuStore(z, nu(l) - nu(r)) : 1; }
int nuSubRev(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? nuStore(z, nu(r) - nu(l)) : 1; }
int nuMul(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? nuStore(z, nu(l) * nu(r)) : 1; }
int nuDivide(kelDatum* z, double a, double b) {
    if (b == 0.0) divideByZero(z);
    return nuStore(z, a / b);
}
int nuDiv(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? nuDivide(z, nu(l), nu(r)) : 1; }
int nuDivRev(kelDatum* l, kelDatum* r, kelDatum* z) { return startBinary(l, r, z) ? nuDivide(z, nu(r), nu(l)) : 1; }

// Logical -------------------------------------------------------------------------------
const kelClassDescription* loDesc(kelDatum*) { return &kLogicalDesc; }
int loSize(kelDatum*) { return 10; }
void loBlank(kelDatum* v) { setZero<kelLogical>(v, true); }
void loNull(kelDatum* v) { setZero<kelLogical>(v, false); }
int loAssignLong(kelDatum* v, std::int32_t n) {
    static_cast<kelLogical*>(v)->value = n != 0 ? 1 : 0;
    setPlainAssigned(v);
    return 1;
}
int loAssignDouble(kelDatum* v, double d) { return loAssignLong(v, d != 0.0 ? 1 : 0); }

// Comparisons: operand rule of kind 4 (a blank operand compares as its zero, the result is
// never blank), then the Logical outcome.
bool startComparison(kelDatum* l, kelDatum* r, kelDatum* z) {
    if (kelIsPlainAssigned(l) && kelIsPlainAssigned(r)) {
        kelSetPlainAssigned(z);
        return true;
    }
    return kelResolveOperandStates(l, r, z, kelCheckComparison) != 0;
}
int storeTruth(kelDatum* z, bool b) {
    if (z->classId == kelClassLogical) {
        static_cast<kelLogical*>(z)->value = b ? 1 : 0;
        kelSetPlainAssigned(z);
        return 1;
    }
    return kelAssignLong(z, b ? 1 : 0);
}
double numeric(kelDatum* v) {
    double d = 0;
    kelNumericPayload(v, &d);
    return d;
}
template <int Kind>
bool compare(double a, double b) {
    switch (Kind) {
    case kelOpLess: return a < b;
    case kelOpGreater: return a > b;
    case kelOpLessEqual: return a <= b;
    case kelOpGreaterEqual: return a >= b;
    case kelOpEqual: return a == b;
    default: return a != b;
    }
}
// Integer and floating payloads compare exactly as doubles (every 32-bit integer is exact).
template <int Kind>
int compareSame(kelDatum* l, kelDatum* r, kelDatum* z) {
    if (!startComparison(l, r, z)) return 1;
    return storeTruth(z, compare<Kind>(numeric(l), numeric(r)));
}

// Logical AND, OR and NOT.
bool truth(kelDatum* v) { return static_cast<kelLogical*>(v)->value != 0; }
int logicalAnd(kelDatum* l, kelDatum* r, kelDatum* z) {
    if (!startComparison(l, r, z)) return 1;
    return storeTruth(z, truth(l) && truth(r));
}
int logicalOr(kelDatum* l, kelDatum* r, kelDatum* z) {
    if (!startComparison(l, r, z)) return 1;
    return storeTruth(z, truth(l) || truth(r));
}
// Unary rule of kind 0: a blank operand gives a blank result.
bool startUnary(kelDatum* x, kelDatum* z) {
    if (kelIsPlainAssigned(x)) {
        kelSetPlainAssigned(z);
        return true;
    }
    return kelResolveOperandState(x, z, kelCheckUnary) != 0 && !kelIsBlank(z);
}
int logicalNot(kelDatum* x, kelDatum* z) {
    if (!startUnary(x, z)) return 1;
    return storeTruth(z, !truth(x));
}

// Negation in the operand's own class; the negation of the smallest integer wraps and reports.
int siNegate(kelDatum* x, kelDatum* z) { return startUnary(x, z) ? siStore(z, -si(x)) : 1; }
int liNegate(kelDatum* x, kelDatum* z) { return startUnary(x, z) ? liStore(z, -li(x)) : 1; }
int nuNegate(kelDatum* x, kelDatum* z) { return startUnary(x, z) ? nuStore(z, -nu(x)) : 1; }

void destructor(kelDatum* v, int flags) {
    kelClear(v);
    v->table = kelDatumTable();
    if (flags & 1) std::free(v);
}

struct Ops {
    kelSlot desc, size, blank, null, assignLong, assignDouble, add, sub, subRev, mul, div, divRev, negate;
    int sameVariant;  // the typed slot of the pair (class, class) in the "+" run, 0 when none
};
// The comparison runs: the same-class slot and the typed variants at the given offsets into
// each run. The numeric comparison reads each payload by its own class, so it serves the mixed
// numeric pairs as well.
void setComparisons(kelSlotTable& t, std::initializer_list<int> variantOffsets) {
    const int same[6] = {kelSlotOpGreaterSame, kelSlotOpLessSame, kelSlotOpGreaterEqualSame, kelSlotOpLessEqualSame,
                         kelSlotOpEqualSame, kelSlotOpNotEqualSame};
    const kelSlot fns[6] = {kelAsSlot(&compareSame<kelOpGreater>), kelAsSlot(&compareSame<kelOpLess>),
                            kelAsSlot(&compareSame<kelOpGreaterEqual>), kelAsSlot(&compareSame<kelOpLessEqual>),
                            kelAsSlot(&compareSame<kelOpEqual>), kelAsSlot(&compareSame<kelOpNotEqual>)};
    const int firstOfRun[6] = {202, 220, 238, 256, 274, 294};
    for (int i = 0; i < 6; ++i) {
        t.slot[same[i]] = fns[i];
        for (int offset : variantOffsets) t.slot[firstOfRun[i] + offset] = fns[i];
    }
}
kelSlotTable makeTable(const Ops& o) {
    kelSlotTable t{};
    kelFillDatumDefaults(t);
    t.slot[kelSlotClassDescription] = o.desc;
    t.slot[kelSlotDestructor] = kelAsSlot(&destructor);
    t.slot[kelSlotObjectSize] = o.size;
    t.slot[kelSlotSetToBlankValue] = o.blank;
    t.slot[kelSlotSetToNullValue] = o.null;
    t.slot[kelSlotAssignLong] = o.assignLong;
    t.slot[kelSlotAssignDouble] = o.assignDouble;
    if (o.add) {
        t.slot[kelSlotOpAddSame] = o.add;
        t.slot[kelSlotOpSubtractSame] = o.sub;
        t.slot[kelSlotOpSubtractReversed] = o.subRev;
        t.slot[kelSlotOpMultiplySame] = o.mul;
        t.slot[kelSlotOpDivideSame] = o.div;
        t.slot[kelSlotOpDivideReversed] = o.divRev;
        t.slot[kelSlotOpNegateSame] = o.negate;
        // Typed variants of the pair (class, class): "+" at sameVariant, "-" 30 higher, "*" and
        // "/" at their own places.
        t.slot[o.sameVariant] = o.add;
        t.slot[o.sameVariant + 30] = o.sub;
    }
    return t;
}
#define KS(f) kelAsSlot(&f)
const kelSlotTable kSmallIntTable = [] {
    kelSlotTable t = makeTable({KS(siDesc), KS(siSize), KS(siBlank), KS(siNull), KS(siAssignLong), KS(siAssignDouble),
                                KS(siAdd), KS(siSub), KS(siSubRev), KS(siMul), KS(siDiv), KS(siDivRev), KS(siNegate),
                                92});
    t.slot[154] = KS(siMul);  // SmallInt * SmallInt
    t.slot[184] = KS(siDiv);
    t.slot[324] = KS(siNegate);
    setComparisons(t, {5, 7, 8});  // against LongInt, Number, SmallInt
    return t;
}();
const kelSlotTable kLongIntTable = [] {
    kelSlotTable t = makeTable({KS(liDesc), KS(liSize), KS(liBlank), KS(liNull), KS(liAssignLong), KS(liAssignDouble),
                                KS(liAdd), KS(liSub), KS(liSubRev), KS(liMul), KS(liDiv), KS(liDivRev), KS(liNegate),
                                77});
    t.slot[139] = KS(liMul);  // LongInt * LongInt
    t.slot[169] = KS(liDiv);
    t.slot[321] = KS(liNegate);
    setComparisons(t, {5, 7, 8});  // against LongInt, Number, SmallInt
    return t;
}();
const kelSlotTable kNumberTable = [] {
    kelSlotTable t = makeTable({KS(nuDesc), KS(nuSize), KS(nuBlank), KS(nuNull), KS(nuAssignLong), KS(nuAssignDouble),
                                KS(nuAdd), KS(nuSub), KS(nuSubRev), KS(nuMul), KS(nuDiv), KS(nuDivRev), KS(nuNegate),
                                85});
    t.slot[147] = KS(nuMul);  // Number * Number
    t.slot[177] = KS(nuDiv);
    t.slot[323] = KS(nuNegate);
    setComparisons(t, {5, 7, 8});
    return t;
}();
const kelSlotTable kLogicalTable = [] {
    kelSlotTable t = makeTable({KS(loDesc), KS(loSize), KS(loBlank), KS(loNull), KS(loAssignLong), KS(loAssignDouble),
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0});
    setComparisons(t, {4});  // Logical against Logical
    t.slot[kelSlotOpAndSame] = KS(logicalAnd);
    t.slot[198] = KS(logicalAnd);
    t.slot[kelSlotOpOrSame] = KS(logicalOr);
    t.slot[201] = KS(logicalOr);
    t.slot[kelSlotOpNotSame] = KS(logicalNot);
    t.slot[316] = KS(logicalNot);
    return t;
}();
#undef KS
}  // namespace

int kelSmallIntAssign(kelDatum* v, std::int32_t n) {
    if (n < -32768 || n > 32767) kelTFError(136, kOverflow);
    static_cast<kelSmallInt*>(v)->value = std::int16_t(n);
    setPlainAssigned(v);
    return 1;
}

void kelInitSmallInt(kelDatum* v) { kelInitHeader(v, &kSmallIntTable, kelClassSmallInt, 0x01, sizeof(kelSmallInt)); }
void kelInitLongInt(kelDatum* v) { kelInitHeader(v, &kLongIntTable, kelClassLongInt, 0x01, sizeof(kelLongInt)); }
void kelInitNumber(kelDatum* v) { kelInitHeader(v, &kNumberTable, kelClassNumber, 0x01, sizeof(kelNumber)); }
void kelInitLogical(kelDatum* v) { kelInitHeader(v, &kLogicalTable, kelClassLogical, 0x01, sizeof(kelLogical)); }
