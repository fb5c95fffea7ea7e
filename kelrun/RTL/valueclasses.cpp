// The value classes whose prototypes the initialization array holds besides the numeric
// scalars and AnyType: their images, constructors and the slots every one of them answers for
// itself (description, size, clear, blank and null values, link words). Their conversions,
// operators and methods come with each class.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fenv.h>
#include <memory>
#include "coresvc/blob.h"
#include "kelrun/RTL/numprocs.h"
#include "kelrun/RTL/slots.h"

namespace {
using D = kelDatum;

const kelClassDescription kBinaryDesc{kelClassBinary, "Binary"};
const kelClassDescription kOleDesc{kelClassOle, "OleBlob"};
const kelClassDescription kOleAutoDesc{kelClassOleAuto, "OleAuto"};
const kelClassDescription kGraphicDesc{kelClassGraphic, "Graphic"};
const kelClassDescription kMemoDesc{kelClassMemo, "Memo"};
const kelClassDescription kStringDesc{kelClassString, "String"};
const kelClassDescription kUIObjectDesc{kelClassUIObject, "UIObject"};

template <const kelClassDescription* Desc>
const kelClassDescription* desc(D*) {
    return Desc;
}
template <class T>
int size(D*) {
    return int(sizeof(T));
}
// The destructor of every class: its own clear work, then the value base's.
void destructor(D* v, int flags) {
    kelClear(v);
    v->table = kelDatumTable();
    if (flags & 1) std::free(v);
}
template <class T>
int hasLinks(D*) {
    return 1;
}
template <class T>
void getLinks(D* v, std::uint32_t* a, std::uint32_t* b) {
    auto* t = static_cast<T*>(v);
    if (a) *a = t->link1;
    if (b) *b = t->link2;
}
template <class T>
void setLinks(D* v, std::uint32_t a, std::uint32_t b) {
    auto* t = static_cast<T*>(v);
    t->link1 = a;
    t->link2 = b;
}

// Scalars: the blank and null values hold the class's zero.
template <class T>
void zeroBlank(D* v) {
    std::memset(reinterpret_cast<unsigned char*>(v) + sizeof(kelDatum), 0, sizeof(T::value));
    kelSetPlainAssigned(v);
    v->flags |= kelFlagBlank;
}
template <class T>
void zeroNull(D* v) {
    std::memset(reinterpret_cast<unsigned char*>(v) + sizeof(kelDatum), 0, sizeof(T::value));
    kelSetPlainAssigned(v);
}

// Texts: String keeps length, capacity and a buffer; Memo keeps one text. The buffers live in
// the value layer's tables; the images keep their handles.
// Clearing releases the buffer. A stale handle (an image copied from a value since cleared)
// owns nothing: clearing only drops it.
void stringClear(D* v) {
    auto* s = static_cast<kelAnnn*>(v);
    if (s->text) std::free(kelStringBuffers().release(s->text));
    s->text = 0;
    s->length = 0;
    s->capacity = 0;
    kelSetUnassigned(v);
}
bool stringStore(D* v, const char* text, std::size_t n) {
    auto* s = static_cast<kelAnnn*>(v);
    if (n > 0x7FFFFFF0u) kelTFError(136, 34822);
    char* buffer = kelStringBufferOf(s);
    if (!buffer || std::size_t(s->capacity) < n) {
        // The text may lie in the old buffer (a String stored into itself): copy before moving.
        char* grown = static_cast<char*>(std::malloc(n + 1));
        if (!grown) kelTFError(136, 34822);
        if (n) std::memcpy(grown, text, n);
        grown[n] = '\0';
        if (buffer) {
            kelStringBuffers().set(s->text, grown);
            std::free(buffer);
        } else {
            s->text = kelStringBuffers().add(grown);
            if (!s->text) {
                std::free(grown);
                kelTFError(136, 34822);
            }
        }
        s->capacity = std::int32_t(n);
    } else {
        if (n) std::memmove(buffer, text, n);
        buffer[n] = '\0';
    }
    s->length = std::int32_t(n);
    return true;
}
int stringAssignString(D* v, const char* text) {
    if (!text) text = "";
    stringStore(v, text, std::strlen(text));
    kelSetPlainAssigned(v);
    if (!*text) v->flags |= kelFlagBlank;
    return 1;
}
void stringBlank(D* v) {
    stringStore(v, "", 0);
    kelSetPlainAssigned(v);
    v->flags |= kelFlagBlank;
}
void stringNull(D* v) {
    stringStore(v, "", 0);
    kelSetPlainAssigned(v);
}
// String + String: the two texts joined.
int stringAdd(D* l, D* r, D* z) {
    if (!kelCheckOperands(l, r, z) || kelIsBlank(z)) return 1;
    auto* a = static_cast<kelAnnn*>(l);
    auto* b = static_cast<kelAnnn*>(r);
    const char* ta = kelTextOf(l);
    const char* tb = kelTextOf(r);
    std::size_t n = std::size_t(a->length) + std::size_t(b->length);
    std::unique_ptr<char, decltype(&std::free)> joined(static_cast<char*>(std::malloc(n + 1)), &std::free);
    if (!joined) kelTFError(136, 34822);
    std::memcpy(joined.get(), ta, std::size_t(a->length));
    std::memcpy(joined.get() + a->length, tb, std::size_t(b->length));
    joined.get()[n] = '\0';
    if (z->classId == kelClassString)
        stringStore(z, joined.get(), n);
    else
        kelAssignString(z, joined.get());
    kelSetPlainAssigned(z);
    return 1;
}

// Binary owns its Blob record: clearing frees it.
void binaryClear(D* v) {
    Blob_free(static_cast<Blob*>(kelDetachBinaryRecord(static_cast<kelBinary*>(v))));
    kelSetUnassigned(v);
}

void memoClear(D* v) {
    auto* m = static_cast<kelMemo*>(v);
    if (m->text) std::free(kelMemoTexts().release(m->text));
    m->text = 0;
    kelSetUnassigned(v);
}
void memoStore(D* v, const char* text) {
    auto* m = static_cast<kelMemo*>(v);
    char* old = kelMemoTextOf(m);
    std::size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (!copy) kelTFError(136, 34822);
    std::memcpy(copy, text, n + 1);
    if (old) {
        kelMemoTexts().set(m->text, copy);
        std::free(old);
    } else {
        m->text = kelMemoTexts().add(copy);
        if (!m->text) {
            std::free(copy);
            kelTFError(136, 34822);
        }
    }
}
int memoAssignString(D* v, const char* text) {
    memoStore(v, text ? text : "");
    kelSetPlainAssigned(v);
    if (!text || !*text) v->flags |= kelFlagBlank;
    return 1;
}
void memoBlank(D* v) {
    memoStore(v, "");
    kelSetPlainAssigned(v);
    v->flags |= kelFlagBlank;
}
void memoNull(D* v) {
    memoStore(v, "");
    kelSetPlainAssigned(v);
}

int uiObjectClassId(D*) { return kelClassUIObject; }

struct Common {
    const kelClassDescription* (*description)(D*);
    int (*objectSize)(D*);
    void (*clear)(D*);
    void (*blank)(D*);
    void (*null)(D*);
    bool links;
};
template <class T>
kelSlotTable makeTable(const Common& c) {
    kelSlotTable t{};
    kelFillDatumDefaults(t);
    t.slot[kelSlotClassDescription] = kelAsSlot(c.description);
    t.slot[kelSlotDestructor] = kelAsSlot(&destructor);
    t.slot[kelSlotObjectSize] = kelAsSlot(c.objectSize);
    if (c.clear) t.slot[kelSlotClear] = kelAsSlot(c.clear);
    if (c.blank) t.slot[kelSlotSetToBlankValue] = kelAsSlot(c.blank);
    if (c.null) t.slot[kelSlotSetToNullValue] = kelAsSlot(c.null);
    if constexpr (requires(T v) { v.link1; }) {
        if (c.links) {
            t.slot[kelSlotHasLinkWords] = kelAsSlot(&hasLinks<T>);
            t.slot[kelSlotGetLinkWords] = kelAsSlot(&getLinks<T>);
            t.slot[kelSlotSetLinkWords] = kelAsSlot(&setLinks<T>);
        }
    }
    return t;
}

const kelSlotTable kBinaryTable =
    makeTable<kelBinary>({&desc<&kBinaryDesc>, &size<kelBinary>, &binaryClear, nullptr, nullptr, true});
const kelSlotTable kOleTable = makeTable<kelOle>({&desc<&kOleDesc>, &size<kelOle>, nullptr, nullptr, nullptr, true});
const kelSlotTable kOleAutoTable =
    makeTable<kelOleAuto>({&desc<&kOleAutoDesc>, &size<kelOleAuto>, nullptr, nullptr, nullptr, true});
const kelSlotTable kGraphicTable =
    makeTable<kelGraphic>({&desc<&kGraphicDesc>, &size<kelGraphic>, nullptr, nullptr, nullptr, true});
const kelSlotTable kMemoTable = [] {
    kelSlotTable t = makeTable<kelMemo>({&desc<&kMemoDesc>, &size<kelMemo>, &memoClear, &memoBlank, &memoNull, true});
    t.slot[kelSlotAssignString] = kelAsSlot(&memoAssignString);
    return t;
}();
const kelSlotTable kStringTable = [] {
    kelSlotTable t =
        makeTable<kelAnnn>({&desc<&kStringDesc>, &size<kelAnnn>, &stringClear, &stringBlank, &stringNull, true});
    t.slot[kelSlotAssignString] = kelAsSlot(&stringAssignString);
    t.slot[kelSlotOpAddSame] = kelAsSlot(&stringAdd);
    t.slot[74] = kelAsSlot(&stringAdd);  // String + String
    return t;
}();
const kelSlotTable kUIObjectTable = [] {
    kelSlotTable t =
        makeTable<kelUIObject>({&desc<&kUIObjectDesc>, &size<kelUIObject>, nullptr, nullptr, nullptr, true});
    t.slot[kelSlotGetClassId] = kelAsSlot(&uiObjectClassId);
    return t;
}();
}  // namespace

const char* kelTextOf(const kelDatum* v) {
    const char* t = nullptr;
    if (v->classId == kelClassString) t = kelStringBufferOf(static_cast<const kelAnnn*>(v));
    if (v->classId == kelClassMemo) t = kelMemoTextOf(static_cast<const kelMemo*>(v));
    return t ? t : "";
}

void kelInitBinary(kelDatum* v) { kelInitHeader(v, &kBinaryTable, kelClassBinary, 0x11, sizeof(kelBinary)); }
void kelInitOle(kelDatum* v) { kelInitHeader(v, &kOleTable, kelClassOle, 0x11, sizeof(kelOle)); }
void kelInitOleAuto(kelDatum* v) { kelInitHeader(v, &kOleAutoTable, kelClassOleAuto, 0x11, sizeof(kelOleAuto)); }
void kelInitGraphic(kelDatum* v) { kelInitHeader(v, &kGraphicTable, kelClassGraphic, 0x11, sizeof(kelGraphic)); }
void kelInitMemo(kelDatum* v) { kelInitHeader(v, &kMemoTable, kelClassMemo, 0x11, sizeof(kelMemo)); }
void kelInitString(kelDatum* v) { kelInitHeader(v, &kStringTable, kelClassString, 0x11, sizeof(kelAnnn)); }
void kelInitUIObject(kelDatum* v) { kelInitHeader(v, &kUIObjectTable, kelClassUIObject, 0x13, sizeof(kelUIObject)); }
