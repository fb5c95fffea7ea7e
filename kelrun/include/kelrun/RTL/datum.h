// Script values: packed images of a class table reference, class id, state flags and payload.
// Values change class in place by copying a prototype image over them, so they are plain
// records with a table of operation slots rather than C++ classes with virtual functions.
// Images are stored records of fixed width on every target: where a value refers to memory it
// keeps a 32-bit handle into one of the value layer's handle tables (handles.h), never a
// pointer, and every use resolves the handle; a stale or unknown handle raises the internal
// error 34818 instead of reaching freed memory.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstddef>
#include <cstdint>
#include "kelrun/kelclass.h"
#include "kelrun/RTL/handles.h"

struct kelDatum;
using kelSlot = void (*)();

// The handle of a slot table in the table of slot tables, given on the table's first use. A
// copy of a table is another table: it starts without a handle of its own.
struct kelSlotTableRegistration {
  mutable std::uint32_t handle = 0;
  kelSlotTableRegistration() = default;
  kelSlotTableRegistration(const kelSlotTableRegistration&) {}
  kelSlotTableRegistration& operator=(const kelSlotTableRegistration&) { return *this; }
};
struct kelSlotTable {
  kelSlot slot[kelSlotCount];
  kelSlotTableRegistration registration;
};

// The value layer's handle tables.
kelHandleTable<const kelSlotTable>& kelSlotTables();  // class slot tables (never released)
KELCPPAPI kelHandleTable<char>& kelStringBuffers();   // String text buffers
KELCPPAPI kelHandleTable<char>& kelMemoTexts();       // Memo texts
KELCPPAPI kelHandleTable<void>& kelBinaryRecords();   // Binary contents (Blob records)
kelHandleTable<void>& kelGraphicRecords();            // Graphic bitmap records
kelHandleTable<const void>& kelPropertyEntries();     // property catalogue entries of ValueProp

// The handle of a slot table (registered on first use); 0 for none.
KELCPPAPI std::uint32_t kelSlotTableHandle(const kelSlotTable* t);
// Takes a slot table that goes away out of the table of slot tables: values still referring
// to it then raise the internal error.
KELCPPAPI void kelReleaseSlotTable(const kelSlotTable* t);
// The slot table of a handle; raises the internal error for 0, a stale or an unknown handle.
const kelSlotTable* kelSlotTableOf(std::uint32_t handle);

#pragma pack(push, 1)
// The class slot table field of a value: a 32-bit handle that reads like the table's address.
struct kelTableRef {
  std::uint32_t handle;
  const kelSlotTable* get() const { return kelSlotTableOf(handle); }
  const kelSlotTable* operator->() const { return get(); }
  const kelSlotTable& operator*() const { return *get(); }
  kelTableRef& operator=(const kelSlotTable* t) {
    handle = kelSlotTableHandle(t);
    return *this;
  }
};
#pragma pack(pop)
static_assert(sizeof(kelTableRef) == 4);

// Slot numbers used by the value layer itself.
enum kelSlotNumbers {
  kelSlotClassDescription = 0,
  kelSlotDestructor = 1,
  kelSlotClear = 2,
  kelSlotObjectSize = 3,
  kelSlotCopyImageTo = 4,
  kelSlotGetClassId = 5,
  kelSlotValueClassId = 6,
  kelSlotMarkAssigned = 7,
  kelSlotReservedHook = 8,
  kelSlotDump = 9,
  kelSlotSetToBlankValue = 10,
  kelSlotSetToNullValue = 11,
  kelSlotAssign = 12,
  kelSlotAssignValueProp = 13,
  kelSlotAssignString = 14,
  kelSlotAssignDouble = 15,
  kelSlotAssignLong = 16,
  kelSlotSetDatePart = 17,
  kelSlotSetTimePart = 18,
  kelSlotAssignLongPair = 23,
  kelSlotAttach = 26,
  kelSlotResolve = 27,
  kelSlotResolveOperand = 28,
  kelSlotConvertInto = 29,
  kelSlotToValueProp = 30,
  kelSlotStoreIntoUIObject = 31,
  kelSlotStoreIntoBinary = 32,
  kelSlotStoreIntoLogical = 44,
  kelSlotStoreIntoPoint = 45,
  kelSlotStoreIntoArrayCopy = 49,
  kelSlotIncrementByOne = 50,
  kelSlotIncrementBy = 51,
  kelSlotDecrementByOne = 61,
  kelSlotDecrementBy = 62,
  kelSlotOpAdd = 72,
  kelSlotOpAddSame = 73,
  kelSlotOpSubtract = 102,
  kelSlotOpSubtractSame = 103,
  kelSlotOpSubtractSpare = 132,
  kelSlotOpSubtractReversed = 133,
  kelSlotOpMultiply = 134,
  kelSlotOpMultiplySame = 135,
  kelSlotOpDivide = 164,
  kelSlotOpDivideSame = 165,
  kelSlotOpDivideSpare = 194,
  kelSlotOpDivideReversed = 195,
  kelSlotOpAnd = 196,
  kelSlotOpAndSame = 197,
  kelSlotOpOr = 199,
  kelSlotOpOrSame = 200,
  kelSlotOpGreater = 202,
  kelSlotOpGreaterSame = 203,
  kelSlotOpLess = 220,
  kelSlotOpLessSame = 221,
  kelSlotOpGreaterEqual = 238,
  kelSlotOpGreaterEqualSame = 239,
  kelSlotOpLessEqual = 256,
  kelSlotOpLessEqualSame = 257,
  kelSlotOpEqual = 274,
  kelSlotOpEqualSame = 275,
  kelSlotOpNotEqual = 294,
  kelSlotOpNotEqualSame = 295,
  kelSlotOpNot = 314,
  kelSlotOpNotSame = 315,
  kelSlotOpNegate = 317,
  kelSlotOpNegateSame = 318,
  kelSlotOpAbs = 332,
  kelSlotPutPropertyAny = 334,
  kelSlotPutPropertyObject = 336,
  kelSlotGetPropertyAny = 337,
  kelSlotGetPropertyObject = 339,
  kelSlotBindAny = 340,
  kelSlotFormatValue = 347,
  kelSlotView = 348,
  kelSlotViewWithTitle = 349,
  kelSlotViewWithTitleValue = 350,
  kelSlotHasLinkWords = 351,
  kelSlotGetLinkWords = 352,
  kelSlotSetLinkWords = 353,
  kelSlotToVariant = 354,
  kelSlotToVariantRef = 355,
  kelSlotUpdateVariantRef = 356,
  kelSlotStoreFromVariant = 357,
  kelSlotReleaseVariant = 358,
  kelSlotFromVariant = 359,
  // Slots of the display classes' own operations (other classes give these numbers other uses).
  kelSlotDisplayDup = 371,  // Form, Report and Script: kel$dup into another display value
  kelSlotLibraryDup = 379,  // Library: kel$dup into another Library value
};

// Operator kinds (the operator-name table).
enum kelOperatorKind {
  kelOpAssignment = 5,
  kelOpAdd = 6,
  kelOpSubtract = 7,
  kelOpMultiply = 8,
  kelOpDivide = 9,
  kelOpAnd = 11,
  kelOpOr = 12,
  kelOpLess = 13,
  kelOpGreater = 14,
  kelOpLessEqual = 15,
  kelOpGreaterEqual = 16,
  kelOpEqual = 17,
  kelOpNotEqual = 18,
  kelOpNegate = 19,
  kelOpNot = 20,
  kelOpIncrement = 21,
  kelOpDecrement = 22,
  kelOpAbs = 29,
};

// Class description record: class id and name. It lives in memory only (slot 0 answers its
// address), so it has the natural layout.
struct kelClassDescription {
  std::uint8_t classId;
  const char* name;
};

#pragma pack(push, 1)
struct kelDatum {
  kelTableRef table;  // handle in kelSlotTables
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
struct kelPoint : kelDatum {
  std::int32_t x;
  std::int32_t y;
};
struct kelDate : kelDatum {
  std::int32_t value;  // day number
};
struct kelTime : kelDatum {
  std::int32_t value;  // milliseconds since midnight
};
struct kelDateTime : kelDatum {
  double value;  // timestamp
};
struct kelMoney : kelDatum {
  double value;  // amount times 1 000 000, integral
  std::uint8_t spare[2];
};
// String: length, capacity and the text buffer (capacity + 1 bytes), then the link words.
struct kelAnnn : kelDatum {
  std::int32_t length;
  std::int32_t capacity;
  std::uint32_t text;  // handle in kelStringBuffers, 0 before the first assignment
  std::uint32_t link1;
  std::uint32_t link2;
};
// Memo, Binary and Graphic: one reference to their contents, then the link words.
struct kelMemo : kelDatum {
  std::uint32_t text;  // handle in kelMemoTexts, 0 when there is none
  std::uint32_t link1;
  std::uint32_t link2;
};
struct kelBinary : kelDatum {
  std::uint32_t blob;  // handle in kelBinaryRecords
  std::uint32_t link1;
  std::uint32_t link2;
};
struct kelGraphic : kelDatum {
  std::uint32_t bitmap;  // handle in kelGraphicRecords
  std::uint32_t link1;
  std::uint32_t link2;
};
// Ole and OleAuto: their own 20-byte state, then the link words.
struct kelOle : kelDatum {
  std::uint8_t state[20];
  std::uint32_t link1;
  std::uint32_t link2;
};
struct kelOleAuto : kelDatum {
  std::uint8_t state[20];
  std::uint32_t link1;
  std::uint32_t link2;
};
// The property-value holder: property entry, property id, the 32-byte record, the link words.
struct kelValueProp : kelDatum {
  std::uint32_t propEntry;  // handle in kelPropertyEntries, 0 for none
  std::uint32_t propId;
  std::uint8_t record[32];  // type at 0, subtype at 4, flags at 8
  std::uint32_t link1;
  std::uint32_t link2;
};
struct kelUIObject : kelDatum {
  std::uint8_t state[84];
  std::uint32_t link1;
  std::uint32_t link2;
};
// Record: the field count, then handles of its fields (values, names and classes), then the
// pair words.
struct kelRecord : kelDatum {
  std::uint32_t count;
  std::uint32_t values;   // handle in kelRecordFields, 0 when the Record has no fields
  std::uint32_t names;    // the same handle while the fields have names
  std::uint32_t classes;  // the same handle
  std::uint32_t pair1;
  std::uint32_t pair2;
};
#pragma pack(pop)

static_assert(sizeof(kelDatum) == 6 && offsetof(kelDatum, classId) == 4 && offsetof(kelDatum, flags) == 5);
// The payload follows the 6-byte header directly; the images derive from the header, so their
// field offsets are checked by the tests rather than here.
static_assert(sizeof(kelSmallInt) == 8 && sizeof(kelLongInt) == 10 && sizeof(kelLogical) == 10);
static_assert(sizeof(kelNumber) == 16 && sizeof(kelAnyType) == 62 && sizeof(kelPoint) == 14);
static_assert(sizeof(kelDate) == 10 && sizeof(kelTime) == 10 && sizeof(kelDateTime) == 14);
static_assert(sizeof(kelMoney) == 16 && sizeof(kelAnnn) == 26 && sizeof(kelMemo) == 18);
static_assert(sizeof(kelBinary) == 18 && sizeof(kelGraphic) == 18 && sizeof(kelOle) == 34);
static_assert(sizeof(kelOleAuto) == 34 && sizeof(kelValueProp) == 54 && sizeof(kelUIObject) == 98);
static_assert(sizeof(kelClassDescription) == 16 && sizeof(kelRecord) == 30);

// The message class of the run time's own messages (the resource library's texts with their
// typed placeholders): the category of kelScriptError and of the run-time error functions.
constexpr int kelMsgClass = 136;

// Fault raised inside the interpreter; unwinds to the nearest try block or interpreter frame.
// The placeholders the message takes: a text (operator, method or property name), up to two
// class ids and a number (property id, format code, reason id).
struct KELCPPAPI kelScriptError {
  int category;
  int messageId;
  const char* text = nullptr;
  unsigned classA = 0;
  unsigned classB = 0;
  int number = 0;
  int number2 = 0;  // messages with more numbers (an index and its limit, a range and a size)
  int number3 = 0;
  // Messages with more texts (a parameter's class, kind, method and name): the texts in the
  // order the message names them; unset, the message names `text`.
  const char* texts[4] = {};
};

// Operand-check kinds of the operand rules.
enum kelOperandKind { kelCheckUnary = 0, kelCheckArithmetic = 1, kelCheckComparison = 4 };

// Constructors: build an empty value of the class in caller storage (room for its image size).
KELCPPAPI void kelInitSmallInt(kelDatum* storage);
KELCPPAPI void kelInitLongInt(kelDatum* storage);
KELCPPAPI void kelInitNumber(kelDatum* storage);
KELCPPAPI void kelInitLogical(kelDatum* storage);
KELCPPAPI void kelInitAnyType(kelDatum* storage);
KELCPPAPI void kelInitPoint(kelDatum* storage);
KELCPPAPI void kelInitBinary(kelDatum* storage);
KELCPPAPI void kelInitOle(kelDatum* storage);
KELCPPAPI void kelInitOleAuto(kelDatum* storage);
KELCPPAPI void kelInitGraphic(kelDatum* storage);
KELCPPAPI void kelInitMemo(kelDatum* storage);
KELCPPAPI void kelInitString(kelDatum* storage);
KELCPPAPI void kelInitDateTime(kelDatum* storage);
KELCPPAPI void kelInitTime(kelDatum* storage);
KELCPPAPI void kelInitDate(kelDatum* storage);
KELCPPAPI void kelInitCurrency(kelDatum* storage);
KELCPPAPI void kelInitValueProp(kelDatum* storage);
KELCPPAPI void kelInitUIObject(kelDatum* storage);
// Constructors with a value: fixed class and assigned (a Logical holds 1 for any nonzero n).
KELCPPAPI void kelInitSmallIntWith(kelDatum* storage, std::int16_t n);
KELCPPAPI void kelInitLongIntWith(kelDatum* storage, std::int32_t n);
KELCPPAPI void kelInitNumberWith(kelDatum* storage, double d);
KELCPPAPI void kelInitLogicalWith(kelDatum* storage, std::int32_t n);
KELCPPAPI void kelInitCurrencyWith(kelDatum* storage, double amount);
// Destroys a value in place: its clear work, then the value base's table is put back.
KELCPPAPI void kelDestroy(kelDatum* v);

// Slot tables of the classes built here.
KELCPPAPI const kelSlotTable* kelDatumTable();
const kelSlotTable* kelAnyTypeTable();

// Slot calls.
KELCPPAPI void kelClear(kelDatum* v);
KELCPPAPI int kelObjectSize(kelDatum* v);
KELCPPAPI int kelGetClassId(kelDatum* v);
KELCPPAPI int kelValueClassId(kelDatum* v);
KELCPPAPI void kelMarkAssigned(kelDatum* v);
KELCPPAPI void kelSetToBlankValue(kelDatum* v);
KELCPPAPI void kelSetToNullValue(kelDatum* v);
KELCPPAPI int kelAssign(kelDatum* target, kelDatum* source, int flags);
KELCPPAPI int kelAssignString(kelDatum* v, const char* text);
KELCPPAPI int kelAssignDouble(kelDatum* v, double d);
KELCPPAPI int kelAssignLong(kelDatum* v, std::int32_t n);
KELCPPAPI kelDatum* kelResolve(kelDatum* v);
KELCPPAPI kelDatum* kelResolveOperand(kelDatum* v);
KELCPPAPI void kelConvertInto(kelDatum* source, kelDatum* target);
KELCPPAPI int kelHasLinkWords(kelDatum* v);
KELCPPAPI void kelGetLinkWords(kelDatum* v, std::uint32_t* first, std::uint32_t* second);
KELCPPAPI void kelSetLinkWords(kelDatum* v, std::uint32_t first, std::uint32_t second);
KELCPPAPI int kelCallBinary(int slot, kelDatum* left, kelDatum* right, kelDatum* result);
KELCPPAPI int kelCallUnary(int slot, kelDatum* operand, kelDatum* result);
KELCPPAPI int kelCallStep(int slot, kelDatum* value, kelDatum* step);      // slots 51-60, 62-71
KELCPPAPI int kelCallByOne(int slot, kelDatum* value);                     // slots 50, 61
KELCPPAPI int kelCallStore(int slot, kelDatum* source, kelDatum* target);  // slots 31-49
KELCPPAPI int kelCallProperty(int slot, kelDatum* value, std::int32_t propertyId, kelDatum* other);  // 334-339
KELCPPAPI int kelFormatValue(kelDatum* v, const char* spec, char* buffer, int size);
KELCPPAPI int kelView(kelDatum* v);
KELCPPAPI const kelClassDescription* kelClassDescriptionOf(kelDatum* v);

// State accessors.
inline bool kelIsAssigned(const kelDatum* v) { return (v->flags & kelFlagAssigned) != 0; }
inline bool kelIsBlank(const kelDatum* v) { return (v->flags & kelFlagBlank) != 0; }
inline bool kelIsError(const kelDatum* v) { return (v->flags & kelFlagError) != 0; }
inline bool kelIsFixedClass(const kelDatum* v) { return (v->flags & kelFlagFixedClass) != 0; }
inline bool kelIsString(const kelDatum* v) { return v->classId == kelClassString; }
inline bool kelIsValueProp(const kelDatum* v) { return v->classId == kelClassValueProp; }
inline void kelSetBlank(kelDatum* v) { v->flags |= kelFlagBlank; }
inline void kelSetFixedClass(kelDatum* v) { v->flags |= kelFlagFixedClass; }
inline void kelClearAssigned(kelDatum* v) { v->flags = std::uint8_t(v->flags & ~kelFlagAssigned); }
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
// Assigned, blank and error cleared.
inline void kelSetPlainAssigned(kelDatum* v) {
  v->flags = std::uint8_t((v->flags | kelFlagAssigned) & ~(kelFlagBlank | kelFlagError));
}
// Puts the value into the error state: cleared, assigned off, error on.
KELCPPAPI void kelSetErrorState(kelDatum* v);

// Payload accessors.
inline std::int16_t kelSmallIntValue(const kelDatum* v) { return static_cast<const kelSmallInt*>(v)->value; }
inline std::int32_t kelLongIntValue(const kelDatum* v) { return static_cast<const kelLongInt*>(v)->value; }
// The text of a String or Memo ("" when it holds none).
KELCPPAPI const char* kelTextOf(const kelDatum* v);
// What the handles of a value's image refer to: null when the field is 0; a stale or unknown
// handle raises the internal error 34818.
inline char* kelStringBufferOf(const kelAnnn* s) {
  if (!s->text) return nullptr;
  char* p = kelStringBufferTable.get(s->text);
  if (__builtin_expect(p == nullptr, 0)) kelBadHandle(__LINE__);
  return p;
}
KELCPPAPI char* kelMemoTextOf(const kelMemo* m);
KELCPPAPI void* kelBinaryRecordOf(const kelBinary* b);
KELCPPAPI void* kelGraphicRecordOf(const kelGraphic* g);
KELCPPAPI const void* kelPropertyEntryOf(const kelValueProp* p);
// Hands a record to a Binary or Graphic value (which must hold none) or takes it back out
// (0 is left in the field). Attaching fails (answer 0) only when the table is full.
KELCPPAPI int kelAttachBinaryRecord(kelBinary* b, void* record);
KELCPPAPI void* kelDetachBinaryRecord(kelBinary* b);
KELCPPAPI int kelAttachGraphicRecord(kelGraphic* g, void* record);
KELCPPAPI void* kelDetachGraphicRecord(kelGraphic* g);
// Points a ValueProp at a property catalogue entry (null for none). An entry has one handle
// however many holders refer to it; kelForgetPropertyEntry takes it out when the catalogue
// goes away, so that holders still referring to it raise the internal error.
KELCPPAPI void kelSetPropertyEntry(kelValueProp* p, const void* entry);
KELCPPAPI void kelForgetPropertyEntry(const void* entry);

// Base behaviour of every value.
KELCPPAPI int kelRetype(kelDatum* v, unsigned classId);
KELCPPAPI int kelCheckAssigned(kelDatum* v);
int kelCheckOperands(kelDatum* left, kelDatum* right, kelDatum* result);
KELCPPAPI int kelResolveOperandStates(kelDatum* left, kelDatum* right, kelDatum* result, int kind);
int kelResolveOperandState(kelDatum* source, kelDatum* target, int kind);
int kelCheckSelf(kelDatum* source, kelDatum* target);
KELCPPAPI int kelSmallIntAssign(kelDatum* v, std::int32_t n);
// The class a property-value type stands for (0 for none).
KELCPPAPI unsigned kelValuePropClassIdOfType(std::int32_t type, std::int32_t subtype);
// The class a value counts as in messages: a ValueProp counts as the class of its record's type.
KELCPPAPI unsigned kelMessageClassOf(kelDatum* v);

// Error reporting of the value layer (category 136 unless given); flag 4 logs instead of raising.
[[noreturn]] KELCPPAPI void kelRaise(const kelScriptError& e);
void kelLogWarning(const kelScriptError& e);
void kelRaiseOrLog(const kelScriptError& e, int flags);
[[noreturn]] void kelValueError(int category, int messageId);
[[noreturn]] KELCPPAPI void kelValueInternalError(int messageId, const char* file, int line);
void kelValueWarning(int category, int messageId);
void kelReport(int messageId, int flags);
void kelConversionError(kelDatum* v, std::int32_t typeA, std::int32_t typeB, int flags);
void kelConversionErrorClasses(kelDatum* v, unsigned classA, unsigned classB, int flags);
void kelReportClassMismatch(kelDatum* v, kelDatum* x, kelDatum* y, int flags);
int kelResultConversionError(kelDatum* result, kelDatum* other, unsigned classId, int flags);
void kelParameterError(const char* className, const char* kind, const char* method, const char* parameter, int reasonId,
                       int flags);
void kelReasonError(int reasonId, int flags);
void kelFormatSpecError(const char* name, const char* spec, int formatCode, int flags);
// 34883 (set) or 34884 (get) naming the property, the object and the object's type.
[[noreturn]] KELCPPAPI void kelRaisePropertyError(int code, const char* propertyName, std::int32_t propertyId,
                                                  const char* objectName, const char* objectType);
KELCPPAPI void kelSetPropertyError(kelDatum* object, const char* propertyName, std::int32_t propertyId);
KELCPPAPI void kelGetPropertyError(kelDatum* object, const char* propertyName, std::int32_t propertyId);
[[noreturn]] void kelNotInVarevurError();
// Frees the entries of the running script's error stack, when it has any.
KELCPPAPI void kelClearErrorStack();
// Set while the error stack holds entries: a caller on a hot path clears it only then.
KELCPPAPI extern bool kelErrorStackHeld;
inline void kelClearErrorStackIfHeld() {
  if (kelErrorStackHeld) kelClearErrorStack();
}
// The warnings the value layer logged since the stack was last cleared, oldest first; while a
// script runs each also stands on its form's error stack (kelWarningOnStack).
KELCPPAPI int kelWarningCount();
KELCPPAPI const kelScriptError& kelWarningAt(int index);
KELCPPAPI bool kelWarningOnStack(int index);
extern "C" __attribute__((visibility("default"))) int kelLoadStringConst(int id, char* buffer, int size);
// Blank-as-zero setting of the application record.
KELCPPAPI void kelSetBlankAsZero(bool on);
KELCPPAPI bool kelIsBlankZero();

// Prototype table and dispatch.
// An entry of the initialization array. It lives in memory only and is read through this
// declaration, so it has the natural layout.
struct kelInitEntry {
  kelDatum* value;
  std::uint32_t size;
};
static_assert(sizeof(kelInitEntry) == 16 && offsetof(kelInitEntry, size) == 8);
extern "C" __attribute__((visibility("default"))) kelInitEntry* kelGetInitializationArray();
extern "C" __attribute__((visibility("default"))) int AnyTypeImageOf(kelDatum* v, unsigned classId);
KELCPPAPI unsigned kelPromotion(unsigned left, unsigned right);
KELCPPAPI const char* kelOperatorName(int kind);
[[noreturn]] void kelOperatorError(int kind, unsigned leftClass, unsigned rightClass);
[[noreturn]] void kelOperatorClassError(int kind, unsigned classId);
[[noreturn]] void kelResultClassError(kelDatum* result, unsigned classId);
KELCPPAPI int kelDispatchBinary(int kind, kelDatum* left, kelDatum* right, kelDatum* result);
int kelDispatchReversed(int kind, kelDatum* right, kelDatum* promotedLeft, kelDatum* result);
int kelDispatchNegate(int kind, kelDatum* operand, kelDatum* result);
KELCPPAPI int kelDispatchNot(int kind, kelDatum* operand, kelDatum* result);
KELCPPAPI int kelArithmeticDispatch(int kind, kelDatum* left, kelDatum* right, kelDatum* result);
int kelComparisonDispatch(int kind, kelDatum* left, kelDatum* right, kelDatum* result);
int kelNegationDispatch(kelDatum* operand, kelDatum* result);
int kelNotDispatch(kelDatum* operand, kelDatum* result);
// Which dispatcher temporaries the operation in progress uses (0 between operations).
KELCPPAPI std::uint16_t kelTemporariesInUse();

// Random numbers of the drand48 family.
KELCPPAPI double kelRandom();
KELCPPAPI void kelSeedRandom(std::uint32_t seed);

// Default formats by value kind (0 none, 1 Logical ... 9 DateTime); query mode picks the second table.
extern "C" __attribute__((visibility("default"))) int fmtSetQueryMode(int mode);
KELCPPAPI int fmtGetDefaultFormat(int kind);
