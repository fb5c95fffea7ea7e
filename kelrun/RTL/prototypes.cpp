// Prototype images of the value classes 0 to 20 and the untyped class AnyType.
#include <cstring>
#include <initializer_list>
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

const kelSlotTable kAnyTypeTable = [] {
    kelSlotTable t{};
    kelFillDatumDefaults(t);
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
kelSmallInt gSmallInt;
kelLongInt gLongInt;
kelNumber gNumber;
kelLogical gLogical;

void buildPrototypes() {
    if (gPrototypesBuilt) return;
    gPrototypesBuilt = true;
    kelInitAnyType(&gAnyType);
    kelInitSmallInt(&gSmallInt);
    kelInitLongInt(&gLongInt);
    kelInitNumber(&gNumber);
    kelInitLogical(&gLogical);
    for (int id = 0; id < kEntries; ++id) {
        gInit[id].value = nullptr;
        gInit[id].size = std::uint32_t(kelDatumSize(unsigned(id)));
    }
    for (int id : {0, 1, 13, 15}) {
        gInit[id].value = &gAnyType;
        gInit[id].size = sizeof(kelAnyType);
    }
    gInit[kelClassValueProp].size = 54;
    gInit[kelClassSmallInt].value = &gSmallInt;
    gInit[kelClassLongInt].value = &gLongInt;
    gInit[kelClassNumber].value = &gNumber;
    gInit[kelClassLogical].value = &gLogical;
    // The remaining classes (Point, Binary, Ole, OleAuto, Graphic, Memo, String, DateTime, Time,
    // Date, Currency, ValueProp, UIObject) are not built yet: their entries stay without a prototype.
}
}  // namespace

const kelSlotTable* kelAnyTypeTable() { return &kAnyTypeTable; }

void kelInitAnyType(kelDatum* v) {
    std::memset(static_cast<void*>(v), 0, sizeof(kelAnyType));
    v->table = &kAnyTypeTable;
    v->classId = kelClassAnyType;
    v->flags = kelFlagOwnsStorage;
}

extern "C" kelInitEntry* kelGetInitializationArray() {
    buildPrototypes();
    if (!gRestBuilt) {
        gRestBuilt = true;
        // The default-format tables are resolved with the format catalogue, which is not built yet.
        kelInitTemporaries();
    }
    return &gInit[0];
}

const kelSlotTable* kelPrototypeTableOf(unsigned classId) {
    if (classId >= unsigned(kEntries)) return nullptr;
    buildPrototypes();
    return gInit[classId].value ? gInit[classId].value->table : nullptr;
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
    if (!e.value) return 0;  // class not built yet
    std::memcpy(static_cast<void*>(v), static_cast<const void*>(e.value), e.size);
    v->flags = std::uint8_t(v->flags & ~kelFlagFixedClass);
    return 1;
}
