// Prototype images of the value classes 0 to 20 and the untyped class AnyType.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/cells.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/display.h"
#include "RTL/olevariant.h"

namespace krprototypes {
// Holds one ready-built image for each class id from 0 to 20, so that a value can be given a class
// by copying bytes. The images are static objects, initialized once by buildPrototypes and listed
// with their sizes in an array indexed by class id; the functions that read the array run that
// step first. The code also supplies the slot table of the untyped class and a second table by
// class id with the constructors for default values and for compiled constants.
const kelClassDescription kAnyTypeDesc{kelClassAnyType, "AnyType"};

const kelClassDescription* atDesc(kelDatum*) { return &kAnyTypeDesc; }
void atClear(kelDatum* v) { kelSetUnassigned(v); }
// The same size is answered by this class's row in kelValueClassConstructors, so the two must
// change together.
int atSize(kelDatum*) { return 62; }
// An untyped value has no empty value other than blank.
void atBlank(kelDatum* v) {
  // A blank value counts as assigned as well, so both marks are set.
  v->flags |= kelFlagBlank;
  kelMarkAssigned(v);
}
int atHasLinkWords(kelDatum*) { return 1; }
void atGetLinkWords(kelDatum* v, std::uint32_t* a, std::uint32_t* b) {
  auto* at = static_cast<kelAnyType*>(v);
  // Either pointer may be null when the caller wants just one of the words.
  if (a) *a = at->link1;
  if (b) *b = at->link2;
}
void atSetLinkWords(kelDatum* v, std::uint32_t a, std::uint32_t b) {
  auto* at = static_cast<kelAnyType*>(v);
  at->link1 = a;
  at->link2 = b;
}

void atDestructor(kelDatum* v, int flags) {
  kelSetUnassigned(v);
  // The base table goes in before the storage is released. Freeing depends on bit 0 of flags, and
  // such storage must come from malloc; the static prototypes must never be destroyed with that
  // bit.
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}

const kelSlotTable kAnyTypeTable = [] {
  kelSlotTable t{};
  // Defaults come first because the assignments below overwrite some of them.
  kelFillDatumDefaults(t);
  t.slot[kelSlotDestructor] = kelAsSlot(&atDestructor);
  t.slot[kelSlotClassDescription] = kelAsSlot(&atDesc);
  t.slot[kelSlotClear] = kelAsSlot(&atClear);
  t.slot[kelSlotObjectSize] = kelAsSlot(&atSize);
  t.slot[kelSlotSetToBlankValue] = kelAsSlot(&atBlank);
  t.slot[kelSlotSetToNullValue] = kelAsSlot(&atBlank);
  t.slot[kelSlotHasLinkWords] = kelAsSlot(&atHasLinkWords);
  t.slot[kelSlotGetLinkWords] = kelAsSlot(&atGetLinkWords);
  t.slot[kelSlotSetLinkWords] = kelAsSlot(&atSetLinkWords);
  kelFillVariantSlots(t, kelClassAnyType);
  return t;
}();

constexpr int kEntries = 21;
// Static storage starts zeroed, so an id that has not been registered has a null value pointer,
// which kelPrototypeTableOf tests for.
kelInitEntry gInit[kEntries];
bool gPrototypesBuilt = false;
// Kept apart from the first flag because looking up a table or an image needs only the prototypes,
// without the default formats and temporaries.
bool gRestBuilt = false;

// Static homes of the prototypes, built once and never freed.
kelAnyType gAnyType;
kelPoint gPoint;
kelBinary gBinary;
kelOle gOle;
kelOleAuto gOleAuto;
kelGraphic gGraphic;
kelMemo gMemo;
kelAnnn gString;
kelDateTime gDateTime;
kelTime gTime;
kelDate gDate;
kelMoney gCurrency;
kelNumber gNumber;
kelLongInt gLongInt;
kelSmallInt gSmallInt;
kelLogical gLogical;
kelValueProp gValueProp;
kelUIObject gUIObject;

// Initializes the prototype in place and registers its address, so the object must live as long as
// the program. The recorded size is the number of bytes AnyTypeImageOf copies.
template <class T>
void put(unsigned id, T& prototype, void (*init)(kelDatum*)) {
  init(&prototype);
  gInit[id].value = &prototype;
  gInit[id].size = sizeof(T);
}

void buildPrototypes() {
  if (gPrototypesBuilt) return;
  // Set before the work starts, so that an initializer that comes back here returns at once and
  // does not recurse. Such a nested caller sees only the entries registered so far.
  gPrototypesBuilt = true;
  // Ids 0, 13 and 15 have no class of their own: they give the one AnyType.
  for (unsigned id : {0u, 1u, 13u, 15u}) put(id, gAnyType, &kelInitAnyType);
  put(kelClassPoint, gPoint, &kelInitPoint);
  put(kelClassBinary, gBinary, &kelInitBinary);
  put(kelClassOle, gOle, &kelInitOle);
  put(kelClassOleAuto, gOleAuto, &kelInitOleAuto);
  put(kelClassGraphic, gGraphic, &kelInitGraphic);
  put(kelClassMemo, gMemo, &kelInitMemo);
  put(kelClassString, gString, &kelInitString);
  put(kelClassDateTime, gDateTime, &kelInitDateTime);
  put(kelClassTime, gTime, &kelInitTime);
  put(kelClassDate, gDate, &kelInitDate);
  put(kelClassCurrency, gCurrency, &kelInitCurrency);
  put(kelClassNumber, gNumber, &kelInitNumber);
  put(kelClassLongInt, gLongInt, &kelInitLongInt);
  put(kelClassSmallInt, gSmallInt, &kelInitSmallInt);
  put(kelClassLogical, gLogical, &kelInitLogical);
  put(kelClassValueProp, gValueProp, &kelInitValueProp);
  put(kelClassUIObject, gUIObject, &kelInitUIObject);
}
}  // namespace krprototypes

const kelSlotTable* kelAnyTypeTable() { return &krprototypes::kAnyTypeTable; }

void kelInitAnyType(kelDatum* v) {
  kelInitHeader(v, &krprototypes::kAnyTypeTable, kelClassAnyType, 0x10, sizeof(kelAnyType));
}

extern "C" kelInitEntry* kelGetInitializationArray() {
  krprototypes::buildPrototypes();
  if (!krprototypes::gRestBuilt) {
    // Set before the two calls for the same reason: either may ask for the array again and gets it
    // with the prototypes complete.
    krprototypes::gRestBuilt = true;
    kelResolveDefaultFormats();
    kelInitTemporaries();
  }
  return &krprototypes::gInit[0];
}

const kelSlotTable* kelPrototypeTableOf(unsigned classId) {
  // Guards the array bound: id 20 is the last entry, and 21 answers null.
  if (classId >= unsigned(krprototypes::kEntries)) return nullptr;
  krprototypes::buildPrototypes();
  return krprototypes::gInit[classId].value ? krprototypes::gInit[classId].value->table.get() : nullptr;
}

extern "C" int AnyTypeImageOf(kelDatum* v, unsigned classId) {
  // Refuses values of the object classes and, as target, UIObject and the ids above it. A refused
  // value is left untouched.
  if (v->classId >= kelFirstObjectClass || classId >= unsigned(kelClassUIObject)) return 0;
  krprototypes::buildPrototypes();
  unsigned cur = v->classId;
  // These classes are cleared first because the copy below would overwrite whatever their images
  // refer to without releasing it.
  if ((cur >= 3 && cur <= 8) || cur == 19 || cur == 20) kelClear(v);
  if (classId == cur) {
    // For the same class only the state is reset and no image is copied, so the payload of a
    // LongInt holding 5 keeps its bytes but is no longer assigned.
    v->flags = std::uint8_t(v->flags & ~(kelFlagFixedClass | kelFlagAssigned | kelFlagBlank | kelFlagError));
    return 1;
  }
  const kelInitEntry& e = krprototypes::gInit[classId];
  // A raw copy that replaces the whole image, slot table and class id included. The storage at v
  // must have room for the target class, since the size comes from the prototype and not from v.
  // Targets 0, 13 and 15 yield an AnyType image.
  std::memcpy(static_cast<void*>(v), static_cast<const void*>(e.value), e.size);
  // The copy brings the prototype's flags along; the fixed-class mark is removed so that the value
  // can change class again.
  v->flags = std::uint8_t(v->flags & ~kelFlagFixedClass);
  return 1;
}

// Constructor pairs of the value classes, as the class records of the vocabulary list them.
namespace krprototypes {
// Builds in storage the caller provides and answers that storage; null storage gives null and
// builds nothing.
template <void (*Init)(kelDatum*)>
void* constructDefault(void* storage) {
  if (!storage) return nullptr;
  Init(static_cast<kelDatum*>(storage));
  return storage;
}
// Classes without a constant form build their default value and ignore the initial value.
template <void (*Init)(kelDatum*), int Size>
int constructIgnoringInitial(void* storage, const void*) {
  // Without storage nothing is built, but the size is still answered.
  if (storage) Init(static_cast<kelDatum*>(storage));
  return Size;
}
// Classes that have no constant form answer 0: nothing is built.
int noConstantForm(void*, const void*) { return 0; }

// The constant images the compiler writes after a datum list: SmallInt 16 bits; LongInt,
// Logical, Date and Time 32 bits; Number, Currency and DateTime a 10-byte extended real; String
// the 32-bit index of its text among the running module's string constants. Each answers the
// value's image size.
std::int32_t imageWord(const void* image) {
  std::int32_t n;
  // Copied bytewise because the image need not be aligned for a 32-bit read.
  std::memcpy(&n, image, 4);
  return n;
}
// The 80-bit extended real (64-bit mantissa with its integer bit, 15-bit exponent, sign) as
// the nearest double.
double imageReal(const void* image) {
  const auto* p = static_cast<const unsigned char*>(image);
  std::uint64_t mantissa;
  std::uint16_t top;
  // The mantissa takes the first 8 bytes and the sign with the exponent the last 2, both low byte
  // first as on x86.
  std::memcpy(&mantissa, p, 8);
  std::memcpy(&top, p + 8, 2);
  const bool negative = (top & 0x8000) != 0;
  const int exponent = top & 0x7FFF;
  // The mantissa is read as an integer, so its weight of 2^63 and the exponent bias of 16383 are
  // both taken off. For 2.5 the mantissa is 1.25 * 2^63 and the exponent 16384: 1.25 * 2^63 *
  // 2^(16384 - 16383 - 63) = 2.5.
  double d;
  // An exponent of all ones marks the special values. The shift drops the explicit integer bit, so
  // any fraction bit left means NaN and none means infinity.
  if (exponent == 0x7FFF)
    d = (mantissa << 1) ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
  else
    d = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  // The sign is stored apart from the mantissa and applied last, which also keeps a negative zero.
  return negative ? -d : d;
}
int smallIntConstant(void* storage, const void* image) {
  std::int16_t n;
  std::memcpy(&n, image, 2);
  kelInitSmallIntWith(static_cast<kelDatum*>(storage), n);
  return 8;
}
int longIntConstant(void* storage, const void* image) {
  kelInitLongIntWith(static_cast<kelDatum*>(storage), imageWord(image));
  return 10;
}
int logicalConstant(void* storage, const void* image) {
  kelInitLogicalWith(static_cast<kelDatum*>(storage), imageWord(image));
  return 10;
}
int numberConstant(void* storage, const void* image) {
  kelInitNumberWith(static_cast<kelDatum*>(storage), imageReal(image));
  return 16;
}
int currencyConstant(void* storage, const void* image) {
  kelInitCurrencyWith(static_cast<kelDatum*>(storage), imageReal(image));
  return 16;
}
template <class T, void (*Init)(kelDatum*), int Size>
int dateConstant(void* storage, const void* image) {
  auto* v = static_cast<kelDatum*>(storage);
  // The header and defaults go in first, since initializing after the store would overwrite the
  // payload.
  Init(v);
  // The type of the payload field picks the image format at compile time: a double field reads the
  // 10-byte real, any other the 32-bit word.
  if constexpr (std::is_same_v<decltype(T::value), double>)
    static_cast<T*>(v)->value = imageReal(image);
  else
    static_cast<T*>(v)->value = imageWord(image);
  // The payload was written directly, past the class's own stores, so the value has to be marked
  // assigned by hand.
  v->flags |= kelFlagAssigned;
  return Size;
}
// A String constant is loaded from the running module into a buffer of 300 bytes; when it
// cannot be loaded the loader raises the internal error and nothing is built.
int stringConstant(void* storage, const void* image) {
  char text[300];
  kelLoadStringConst(static_cast<std::uint32_t>(imageWord(image)), text, sizeof text);
  kelInitConstString(static_cast<kelDatum*>(storage), text);
  return 26;
}
void* noConstructor(void*) { return nullptr; }

// Erases the signature so that both kinds of constructor fit one table. Callers must cast back to
// the exact type: void*(void*) for the first of a pair, int(void*, const void*) for the second.
template <class F>
kelEntryPoint entry(F f) {
  return reinterpret_cast<kelEntryPoint>(f);
}
}  // namespace krprototypes

#define KEL_PAIR(init, constant) \
  { krprototypes::entry(&krprototypes::constructDefault<&init>), krprototypes::entry(&constant) }
// The size becomes a template argument, so it must be a compile-time constant.
#define KEL_PAIR_PLAIN(init, size)                                                \
  {                                                                               \
    krprototypes::entry(&krprototypes::constructDefault<&init>),                  \
        krprototypes::entry(&krprototypes::constructIgnoringInitial<&init, size>) \
  }
// The row number is the class id, so rows must not be moved or left out; 0, 13 and 15 keep
// placeholder rows that build nothing. The dateConstant arguments stand in extra parentheses
// because the preprocessor would otherwise split them at their template commas.
const kelEntryPoint kelValueClassConstructors[21][2] = {
    {krprototypes::entry(&krprototypes::noConstructor),
     krprototypes::entry(&krprototypes::noConstantForm)},  // 0: no class of its own
    KEL_PAIR_PLAIN(kelInitAnyType, 62),
    KEL_PAIR(kelInitPoint, krprototypes::noConstantForm),
    KEL_PAIR_PLAIN(kelInitBinary, 18),
    KEL_PAIR_PLAIN(kelInitOle, 34),
    KEL_PAIR_PLAIN(kelInitOleAuto, 34),
    KEL_PAIR_PLAIN(kelInitGraphic, 18),
    KEL_PAIR_PLAIN(kelInitMemo, 18),
    KEL_PAIR(kelInitString, krprototypes::stringConstant),
    KEL_PAIR(kelInitDateTime, (krprototypes::dateConstant<kelDateTime, &kelInitDateTime, 14>)),
    KEL_PAIR(kelInitTime, (krprototypes::dateConstant<kelTime, &kelInitTime, 10>)),
    KEL_PAIR(kelInitDate, (krprototypes::dateConstant<kelDate, &kelInitDate, 10>)),
    KEL_PAIR(kelInitCurrency, krprototypes::currencyConstant),
    {krprototypes::entry(&krprototypes::noConstructor), krprototypes::entry(&krprototypes::noConstantForm)},  // 13
    KEL_PAIR(kelInitNumber, krprototypes::numberConstant),
    {krprototypes::entry(&krprototypes::noConstructor), krprototypes::entry(&krprototypes::noConstantForm)},  // 15
    KEL_PAIR(kelInitLongInt, krprototypes::longIntConstant),
    KEL_PAIR(kelInitSmallInt, krprototypes::smallIntConstant),
    KEL_PAIR(kelInitLogical, krprototypes::logicalConstant),
    KEL_PAIR_PLAIN(kelInitValueProp, 54),
    KEL_PAIR(kelInitUIObject, kelUIObjectConstant),
};
#undef KEL_PAIR
#undef KEL_PAIR_PLAIN
