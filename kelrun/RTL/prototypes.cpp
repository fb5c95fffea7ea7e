// Prototype images of the value classes 0 to 20 and the untyped class AnyType.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/slots.h"

namespace {
const kelClassDescription kAnyTypeDesc{kelClassAnyType, "AnyType"};

const kelClassDescription* atDesc(kelDatum*) { return &kAnyTypeDesc; }
void atClear(kelDatum* v) { kelSetUnassigned(v); }
int atSize(kelDatum*) { return 62; }
// An untyped value has no empty value other than blank.
void atBlank(kelDatum* v) {
    v->flags |= kelFlagBlank;
    kelMarkAssigned(v);
}
int atHasLinkWords(kelDatum*) { return 1; }
void atGetLinkWords(kelDatum* v, std::uint32_t* a, std::uint32_t* b) {
    auto* at = static_cast<kelAnyType*>(v);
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
    v->table = kelDatumTable();
    if (flags & 1) std::free(v);
}

const kelSlotTable kAnyTypeTable = [] {
    kelSlotTable t{};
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
    return t;
}();

constexpr int kEntries = 21;
kelInitEntry gInit[kEntries];
bool gPrototypesBuilt = false;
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

template <class T>
void put(unsigned id, T& prototype, void (*init)(kelDatum*)) {
    init(&prototype);
    gInit[id].value = &prototype;
    gInit[id].size = sizeof(T);
}

void buildPrototypes() {
    if (gPrototypesBuilt) return;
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
}  // namespace

const kelSlotTable* kelAnyTypeTable() { return &kAnyTypeTable; }

void kelInitAnyType(kelDatum* v) { kelInitHeader(v, &kAnyTypeTable, kelClassAnyType, 0x10, sizeof(kelAnyType)); }

extern "C" kelInitEntry* kelGetInitializationArray() {
    buildPrototypes();
    if (!gRestBuilt) {
        gRestBuilt = true;
        kelResolveDefaultFormats();
        kelInitTemporaries();
    }
    return &gInit[0];
}

const kelSlotTable* kelPrototypeTableOf(unsigned classId) {
    if (classId >= unsigned(kEntries)) return nullptr;
    buildPrototypes();
    return gInit[classId].value ? gInit[classId].value->table.get() : nullptr;
}

extern "C" int AnyTypeImageOf(kelDatum* v, unsigned classId) {
    if (v->classId >= kelFirstObjectClass || classId >= unsigned(kelClassUIObject)) return 0;
    buildPrototypes();
    unsigned cur = v->classId;
    if ((cur >= 3 && cur <= 8) || cur == 19 || cur == 20) kelClear(v);
    if (classId == cur) {
        v->flags = std::uint8_t(v->flags & ~(kelFlagFixedClass | kelFlagAssigned | kelFlagBlank | kelFlagError));
        return 1;
    }
    const kelInitEntry& e = gInit[classId];
    std::memcpy(static_cast<void*>(v), static_cast<const void*>(e.value), e.size);
    v->flags = std::uint8_t(v->flags & ~kelFlagFixedClass);
    return 1;
}

// Constructor pairs of the value classes, as the class records of the vocabulary list them.
namespace {
template <void (*Init)(kelDatum*)>
void* constructDefault(void* storage) {
    if (!storage) return nullptr;
    Init(static_cast<kelDatum*>(storage));
    return storage;
}
// Classes without a constant form build their default value and ignore the initial value.
template <void (*Init)(kelDatum*), int Size>
int constructIgnoringInitial(void* storage, const void*) {
    if (storage) Init(static_cast<kelDatum*>(storage));
    return Size;
}
// The constant forms of the scalar, text and date classes are read by the interpreter's
// constant pool, which is not built yet.
int constantFormNotBuilt(void*, const void*) {
    std::fprintf(stderr, "kelrun: constants of this value class are not built yet\n");
    return 0;
}
void* noConstructor(void*) { return nullptr; }

template <class F>
kelEntryPoint entry(F f) {
    return reinterpret_cast<kelEntryPoint>(f);
}
}  // namespace

#define KEL_PAIR(init) {entry(&constructDefault<&init>), entry(&constantFormNotBuilt)}
#define KEL_PAIR_PLAIN(init, size) {entry(&constructDefault<&init>), entry(&constructIgnoringInitial<&init, size>)}
const kelEntryPoint kelValueClassConstructors[21][2] = {
    {entry(&noConstructor), entry(&constantFormNotBuilt)},  // 0: no class of its own
    KEL_PAIR_PLAIN(kelInitAnyType, 62),
    KEL_PAIR(kelInitPoint),
    KEL_PAIR_PLAIN(kelInitBinary, 18),
    KEL_PAIR_PLAIN(kelInitOle, 34),
    KEL_PAIR_PLAIN(kelInitOleAuto, 34),
    KEL_PAIR_PLAIN(kelInitGraphic, 18),
    KEL_PAIR_PLAIN(kelInitMemo, 18),
    KEL_PAIR(kelInitString),
    KEL_PAIR(kelInitDateTime),
    KEL_PAIR(kelInitTime),
    KEL_PAIR(kelInitDate),
    KEL_PAIR(kelInitCurrency),
    {entry(&noConstructor), entry(&constantFormNotBuilt)},  // 13
    KEL_PAIR(kelInitNumber),
    {entry(&noConstructor), entry(&constantFormNotBuilt)},  // 15
    KEL_PAIR(kelInitLongInt),
    KEL_PAIR(kelInitSmallInt),
    KEL_PAIR(kelInitLogical),
    KEL_PAIR_PLAIN(kelInitValueProp, 54),
    KEL_PAIR(kelInitUIObject),
};
#undef KEL_PAIR
#undef KEL_PAIR_PLAIN
