// Helpers of the numeric value classes inside the value layer: the 32-byte property-value
// record, the guarded floating-point computation and the mathematical error flag, typed payload
// readers and the state steps that every operator of these classes takes.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include "kelrun/RTL/slots.h"

struct RichTextStore;

// The property-value record: type at 0, subtype at 4, flags at 8, format handle at 16 and the
// datum at 22.
namespace kelRec {
constexpr int Type = 0, Subtype = 4, Flags = 8, Format = 16, Data = 22, Size = 32;
constexpr std::int32_t Blank = 0x1, Failed = 0x2, Unassigned = 0x4, Owns = 0x8;
// Types of the record that the numeric classes read.
constexpr std::int32_t Logical = 1, Short = 2, Long = 3, Float = 4, Double = 5, Date = 6, Time = 7, Text = 8, Memo = 9,
                       Graphic = 10, Stamp = 15;
inline std::int32_t word(const std::uint8_t* r, int at) {
  std::int32_t w;
  std::memcpy(&w, r + at, 4);
  return w;
}
inline void setWord(std::uint8_t* r, int at, std::int32_t w) { std::memcpy(r + at, &w, 4); }
inline std::int16_t shortDatum(const std::uint8_t* r) {
  std::int16_t w;
  std::memcpy(&w, r + Data, 2);
  return w;
}
inline double doubleDatum(const std::uint8_t* r) {
  double d;
  std::memcpy(&d, r + Data, 8);
  return d;
}
inline void setDouble(std::uint8_t* r, double d) { std::memcpy(r + Data, &d, 8); }
inline void setFormat(std::uint8_t* r, int handle) {
  std::uint16_t h = std::uint16_t(handle);
  std::memcpy(r + Format, &h, 2);
}
inline int format(const std::uint8_t* r) {
  std::uint16_t h;
  std::memcpy(&h, r + Format, 2);
  return h;
}
inline bool isBlank(const std::uint8_t* r) { return (word(r, Flags) & Blank) != 0; }
}  // namespace kelRec

// The record flags of a value's state: not assigned 0x04, blank 0x01, failed 0x02.
std::int32_t kelStateToValuePropFlags(std::uint8_t state);
// An empty record with the value's state flags, the type, and the default format of a kind.
void kelNewValueProp(std::uint8_t* record, const kelDatum* v, std::int32_t type, int formatKind);
// Converts a record into one of the wanted type with a format (the data services' record
// conversion). Answers 1 and fills `out`, or 0 after logging the converter's code. A source
// flagged unassigned raises 34832.
int kelFillFromValueProp(const std::uint8_t* source, std::uint8_t* out, std::int32_t wantedType, int format);
// Makes the record a text record owning a copy of the text, or a memo record owning a store
// of the engine holding it (flag 0x8); false when memory runs out (the record unchanged then).
KELTESTAPI bool kelCopyTextRecord(std::uint8_t* record, const char* text, std::int32_t type);
// A record's own copy of another: a text's characters, a memo's store with its formatting;
// other data is lent. False when memory runs out.
bool kelOwnRecordCopy(const std::uint8_t* from, std::uint8_t* to);
// The characters of a text or memo record (empty for none).
std::string kelRecordText(const std::uint8_t* record);
// Frees what a record owns (flag 1 of the record stores): the text of a text record, the store
// of a memo record, the bitmap of a picture, with 0x8.
void kelFreeValueProp(std::uint8_t* record);

// The stores of the engine that memo records carry, allocated as a block of their own (freed
// by esFreeStore and free, as the stores of the Text library are): one holding n characters of
// a text, a copy of one with its formatting (a new empty one for none), their release, and the
// characters of one. The makers answer null when memory runs out.
RichTextStore* kelNewMemoStore(const char* text, std::size_t n);
KELTESTAPI RichTextStore* kelCopyMemoStore(const RichTextStore* store);
KELTESTAPI void kelFreeMemoStore(RichTextStore* store);
KELTESTAPI std::string kelMemoStoreText(const RichTextStore* store);

// The mathematical error flag: set by a guarded computation that the floating-point status
// shows failed (domain, pole, overflow, underflow), taken back by kelMathErrorPending.
extern KELTESTAPI std::int32_t kelMathErrorFlag;
int kelMathErrorPending();
// Floating-point status cleared (exceptions stay masked, as on this target they always are).
void kelFloatBegin();
// The floating-point exception flags cleared, and nothing else.
void kelFloatClearStatus();
// 34834 when the status shows an overflow since kelFloatBegin.
void kelFloatCheckOverflow();
// 34834 when a product or quotient of finite operands overflowed: its result is infinite
// (rounding is always to nearest). Read from the result, with no floating-point status.
[[noreturn]] void kelOverflowError();
inline void kelCheckOverflowOf(double result, double a, double b) {
  if (__builtin_expect(std::isinf(result), 0) && std::isfinite(a) && std::isfinite(b)) kelOverflowError();
}
// The full guard of a mathematical function: 34834 on overflow, else 34848 with the function's
// name and reason 27545 when the status shows a domain, pole or underflow error. The flag is
// cleared at kelFloatBegin, so an earlier failure never reaches a later computation.
void kelFloatCheckMath(const char* name);
// Raises 34848 with a name and reason 27545.
[[noreturn]] void kelMathError(const char* name);
// A double whose exponent bits are all zero: zero or subnormal.
bool kelIsZeroOrSubnormal(double d);

// Payload readers by the value's own class (SmallInt, LongInt, Number, Logical, Currency as its
// amount, Date, Time, DateTime); false for other classes.
KELTESTAPI bool kelIntegerPayload(const kelDatum* v, std::int64_t* out);
double kelDoubleOf(const kelDatum* v);
// Stores into a result of a known class; any other class is a fault of the caller.
void kelExpectClass(const kelDatum* v, unsigned classId);

// The two-operand state step: 1 when the operator must compute (the result not blank).
bool kelStartBinary(kelDatum* l, kelDatum* r, kelDatum* z, int kind);
// The one-operand state step of the given kind: 1 when the operator must compute.
bool kelStartUnary(kelDatum* x, kelDatum* z, int kind);
// Clears a result that is not blank and raises 34849; a blank result stays blank (answer 1).
int kelDivideByZero(kelDatum* z);
// A Logical outcome into a comparison result.
int kelStoreTruth(kelDatum* z, bool b);
// A text record (type Text, the text's address in the data words) for the value-property path.
inline void kelSetTextRecord(std::uint8_t* r, const char* text) {
  kelRec::setWord(r, kelRec::Type, kelRec::Text);
  std::memcpy(r + kelRec::Data, &text, sizeof text);
}

// The defaults and the slots of a value class's own life and assignment, filled from the
// routines of these names in the class's file: desc, destructor, clear, size, dump, blank, null,
// assignValueProp, assignString, assignDouble, assignLong, convertInto and toValueProp.
#define KEL_FILL_VALUE_SLOTS(t)                                     \
  do {                                                              \
    kelFillDatumDefaults(t);                                        \
    (t).slot[kelSlotClassDescription] = kelAsSlot(&desc);           \
    (t).slot[kelSlotDestructor] = kelAsSlot(&destructor);           \
    (t).slot[kelSlotClear] = kelAsSlot(&clear);                     \
    (t).slot[kelSlotObjectSize] = kelAsSlot(&size);                 \
    (t).slot[kelSlotDump] = kelAsSlot(&dump);                       \
    (t).slot[kelSlotSetToBlankValue] = kelAsSlot(&blank);           \
    (t).slot[kelSlotSetToNullValue] = kelAsSlot(&null);             \
    (t).slot[kelSlotAssignValueProp] = kelAsSlot(&assignValueProp); \
    (t).slot[kelSlotAssignString] = kelAsSlot(&assignString);       \
    (t).slot[kelSlotAssignDouble] = kelAsSlot(&assignDouble);       \
    (t).slot[kelSlotAssignLong] = kelAsSlot(&assignLong);           \
    (t).slot[kelSlotConvertInto] = kelAsSlot(&convertInto);         \
    (t).slot[kelSlotToValueProp] = kelAsSlot(&toValueProp);         \
  } while (0)

// The comparison operator Kind (kelOpLess ... kelOpNotEqual) over two values; every 32-bit
// payload is exact as a double.
template <int Kind>
bool kelCompareAs(double a, double b) {
  switch (Kind) {
    case kelOpLess: return a < b;
    case kelOpGreater: return a > b;
    case kelOpLessEqual: return a <= b;
    case kelOpGreaterEqual: return a >= b;
    case kelOpEqual: return a == b;
    default: return a != b;
  }
}
// The common part of a convertInto: the state step, then a target that is free and of another
// class becomes a copy of the source (answer 2); 0 stops; 1 goes on by the target's class.
int kelConvertStart(kelDatum* s, kelDatum* t);
// The refusal of convertInto: the target cleared and failed, then 34837.
[[noreturn]] void kelConvertRefused(kelDatum* s, kelDatum* t);
// The debug dump: the common state part, then the class's own text (null: none).
void kelWriteDump(kelDatum* v, const char* payloadText);
// The UIObject target of a convertInto: its put-property-any with property 88.
int kelConvertIntoUIObject(kelDatum* s, kelDatum* t);
// The general store into a result held to its class meanwhile, so that the value is converted
// into the result's class instead of re-typing a free result to the value's.
int kelAssignHeld(kelDatum* result, kelDatum* value, int flags);
// Amount x into the Currency encoding: floor(x * 1 000 000 + 0.5), 34834 on overflow (nothing
// stored then).
double kelMoneyEncode(double x);

// The formatValue of a class: the caller's buffer is emptied, the formatter writes into 256
// bytes of its own (the size the formatters fill) and the text is copied into the buffer, cut to
// its size and terminated. Answers the formatter's code.
template <class F>
int kelFormatThrough(char* buffer, int size, F format) {
  if (buffer && size > 0) buffer[0] = '\0';
  char local[256] = "";
  int code = int(format(local));
  local[sizeof local - 1] = '\0';
  if (buffer && size > 0) {
    std::size_t n = std::strlen(local);
    if (n > std::size_t(size - 1)) n = std::size_t(size - 1);
    std::memcpy(buffer, local, n);
    buffer[n] = '\0';
  }
  return code;
}
