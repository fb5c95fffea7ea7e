// Script values: packed images of a class table pointer, class id, state flags and payload.
// Values change class in place by copying a prototype image over them, so they are plain
// records with a table of operation slots rather than C++ classes with virtual functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include "Include/kelclass.h"

struct kelDatum;
using kelSlot = void (*)();
struct kelSlotTable {
    kelSlot slot[kelSlotCount];
};

// Slot numbers used by the value layer itself.
enum kelSlotNumbers {
    kelSlotClassDescription = 0, kelSlotClear = 2, kelSlotObjectSize = 3, kelSlotCopyImageTo = 4,
    kelSlotGetClassId = 5, kelSlotValueClassId = 6, kelSlotMarkAssigned = 7, kelSlotReservedHook = 8,
    kelSlotSetToBlankValue = 10, kelSlotSetToNullValue = 11, kelSlotAssign = 12, kelSlotAssignDouble = 15,
    kelSlotAssignLong = 16, kelSlotResolve = 27, kelSlotResolveOperand = 28, kelSlotConvertInto = 29,
    kelSlotOpAdd = 72, kelSlotOpAddSame = 73, kelSlotOpSubtract = 102, kelSlotOpSubtractSame = 103,
    kelSlotOpSubtractReversed = 133, kelSlotOpMultiply = 134, kelSlotOpMultiplySame = 135,
    kelSlotOpDivide = 164, kelSlotOpDivideSame = 165, kelSlotOpDivideReversed = 195,
    kelSlotHasLinkWords = 351, kelSlotGetLinkWords = 352, kelSlotSetLinkWords = 353,
};

#pragma pack(push, 1)
// Class description record: class id and name.
struct kelClassDescription {
    std::uint8_t classId;
    const char* name;
};

struct kelDatum {
    const kelSlotTable* table;
    std::uint8_t classId;
    std::uint8_t flags;
};
struct kelSmallInt : kelDatum {
    std::int16_t value;
};
struct kelLongInt : kelDatum {
    std::int32_t value;
};
struct kelLogical : kelDatum {
    std::uint32_t value;
};
struct kelNumber : kelDatum {
    double value;
    std::uint8_t spare[2];
};
struct kelAnyType : kelDatum {
    std::uint8_t area[48];
    std::uint32_t link1;
    std::uint32_t link2;
};
#pragma pack(pop)

static_assert(sizeof(kelDatum) == 6 && offsetof(kelDatum, classId) == 4 && offsetof(kelDatum, flags) == 5);
// The payload follows the 6-byte header directly (checked in the tests).
static_assert(sizeof(kelSmallInt) == 8);
static_assert(sizeof(kelLongInt) == 10);
static_assert(sizeof(kelLogical) == 10);
static_assert(sizeof(kelNumber) == 16);
static_assert(sizeof(kelAnyType) == 62);
static_assert(sizeof(kelClassDescription) == 5);

// Fault raised inside the interpreter; unwinds to the nearest try block or interpreter frame.
struct kelScriptError {
    int category;
    int messageId;
};

// Operand-check kinds of the operand rules.
enum kelOperandKind { kelCheckUnary = 0, kelCheckArithmetic = 1, kelCheckComparison = 4 };

// Constructors: build an empty value of the class in caller storage (room for its image size).
void kelInitSmallInt(kelDatum* storage);
void kelInitLongInt(kelDatum* storage);
void kelInitNumber(kelDatum* storage);
void kelInitLogical(kelDatum* storage);
void kelInitAnyType(kelDatum* storage);

// Slot tables of the classes built here.
const kelSlotTable* kelDatumTable();
const kelSlotTable* kelAnyTypeTable();

// Slot calls.
void kelClear(kelDatum* v);
int kelObjectSize(kelDatum* v);
int kelGetClassId(kelDatum* v);
int kelValueClassId(kelDatum* v);
void kelMarkAssigned(kelDatum* v);
void kelSetToBlankValue(kelDatum* v);
void kelSetToNullValue(kelDatum* v);
int kelAssign(kelDatum* target, kelDatum* source, int flags);
int kelAssignDouble(kelDatum* v, double d);
int kelAssignLong(kelDatum* v, std::int32_t n);
kelDatum* kelResolve(kelDatum* v);
kelDatum* kelResolveOperand(kelDatum* v);
void kelConvertInto(kelDatum* source, kelDatum* target);
int kelHasLinkWords(kelDatum* v);
int kelCallBinary(int slot, kelDatum* left, kelDatum* right, kelDatum* result);
const kelClassDescription* kelClassDescriptionOf(kelDatum* v);

// State accessors.
inline bool kelIsAssigned(const kelDatum* v) { return (v->flags & kelFlagAssigned) != 0; }
inline bool kelIsBlank(const kelDatum* v) { return (v->flags & kelFlagBlank) != 0; }
inline bool kelIsError(const kelDatum* v) { return (v->flags & kelFlagError) != 0; }
inline bool kelIsFixedClass(const kelDatum* v) { return (v->flags & kelFlagFixedClass) != 0; }
inline void kelSetUnassigned(kelDatum* v) {
    v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
}
// Replaces the state bits, keeping the value's own fixed-class bit.
inline void kelSetStateFlags(kelDatum* v, std::uint8_t f) {
    v->flags = std::uint8_t((f & ~kelFlagFixedClass) | (v->flags & kelFlagFixedClass));
}
// Exactly assigned among assigned, blank and error.
inline bool kelIsPlainAssigned(const kelDatum* v) {
    return (v->flags & (kelFlagAssigned | kelFlagBlank | kelFlagError)) == kelFlagAssigned;
}
// Puts the value into the error state: cleared, assigned off, error on.
void kelSetErrorState(kelDatum* v);

// Base behaviour of every value.
int kelRetype(kelDatum* v, unsigned classId);
int kelCheckAssigned(kelDatum* v);
int kelCheckOperands(kelDatum* left, kelDatum* right, kelDatum* result);
int kelResolveOperandStates(kelDatum* left, kelDatum* right, kelDatum* result, int kind);
int kelResolveOperandState(kelDatum* source, kelDatum* target, int kind);
int kelCheckSelf(kelDatum* source, kelDatum* target);
int kelSmallIntAssign(kelDatum* v, std::int32_t n);

// Error reporting of the value layer (category 136); flag 4 logs instead of raising.
[[noreturn]] void kelTFError(int category, int messageId);
[[noreturn]] void kelTFError1(int messageId, const char* file, int line);
void kelTFWarning(int category, int messageId);
void kelReport(int messageId, int flags);
void kelConversionErrorClasses(kelDatum* v, unsigned classA, unsigned classB, int flags);
// Blank-as-zero setting of the application record.
void kelSetBlankAsZero(bool on);
bool kelIsBlankZero();

// Prototype table and dispatch.
#pragma pack(push, 1)
struct kelInitEntry {
    kelDatum* value;
    std::uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(kelInitEntry) == 8);
extern "C" kelInitEntry* kelGetInitializationArray();
extern "C" int AnyTypeImageOf(kelDatum* v, unsigned classId);
// The slot table of a class id below 20, or none when that class is not built.
const kelSlotTable* kelPrototypeTableOf(unsigned classId);
unsigned kelPromotion(unsigned left, unsigned right);
const char* kelOperatorName(int kind);
int kelArithmeticDispatch(int kind, kelDatum* left, kelDatum* right, kelDatum* result);

// Random numbers of the drand48 family.
double kelRandom();
void kelSeedRandom(std::uint32_t seed);

// Default formats by value kind (0 none, 1 Logical ... 9 DateTime); query mode picks the second table.
extern "C" int fmtSetQueryMode(int mode);
int fmtGetDefaultFormat(int kind);
