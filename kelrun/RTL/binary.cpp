// The Binary and Graphic values: one scheme of storage, conversion and refused operators over a
// record each owns (a Blob for Binary, a bitmap record for Graphic), and Binary's file and size
// procedures. The bitmap records come with the drawing services' picture records, which are not
// built yet: a Graphic holds one only when it is handed one, and its blank value holds none.
#include <cstdlib>
#include <cstring>
#include <string>
#include "coresvc/appinfo.h"
#include "coresvc/blob.h"
#include "coresvc/dbsvc.h"
#include "RTL/numeric.h"
#include "kelrun/RTL/strings.h"
#include "RTL/strprocs.h"

namespace {
using D = kelDatum;

constexpr std::int32_t kBinaryType = 20, kGraphicType = 10;
const kelClassDescription kBinaryDesc{kelClassBinary, "Binary"};
const kelClassDescription kGraphicDesc{kelClassGraphic, "Graphic"};

// The class-specific part of the scheme.
struct BinaryClass {
    static constexpr unsigned id = kelClassBinary;
    static constexpr std::int32_t type = kBinaryType;
    static constexpr int storeSlot = 32;
    static const kelClassDescription* description() { return &kBinaryDesc; }
    static void* record(D* v) { return kelBinaryRecordOf(static_cast<kelBinary*>(v)); }
    static void* detach(D* v) { return kelDetachBinaryRecord(static_cast<kelBinary*>(v)); }
    static void attach(D* v, void* r) {
        if (!kelAttachBinaryRecord(static_cast<kelBinary*>(v), r)) {
            Blob_free(static_cast<Blob*>(r));
            kelTFError(136, 34822);
        }
    }
    static void freeRecord(void* r) { Blob_free(static_cast<Blob*>(r)); }
    static void* newEmpty() {
        Blob* b = Blob_new();
        if (!b) kelTFError(136, 34822);
        return b;
    }
    // A copy of the record that the value owns on its own.
    static void* copy(const void* r) {
        Blob* b = Blob_new();
        if (!b) kelTFError(136, 34822);
        if (!Blob_clone(b, static_cast<const Blob*>(r), 1)) {
            Blob_free(b);
            kelTFError(136, 34822);
        }
        return b;
    }
};
struct GraphicClass {
    static constexpr unsigned id = kelClassGraphic;
    static constexpr std::int32_t type = kGraphicType;
    static constexpr int storeSlot = 33;
    static const kelClassDescription* description() { return &kGraphicDesc; }
    static void* record(D* v) { return kelGraphicRecordOf(static_cast<kelGraphic*>(v)); }
    static void* detach(D* v) { return kelDetachGraphicRecord(static_cast<kelGraphic*>(v)); }
    static void attach(D* v, void* r) {
        if (!kelAttachGraphicRecord(static_cast<kelGraphic*>(v), r)) kelTFError(136, 34822);
    }
    static void freeRecord(void* r) {
        if (r) {
            kelScriptError e{136, kelErrNotAvailableYet};
            e.text = "Freeing a picture";
            kelRaise(e);
        }
    }
    static void* newEmpty() { return nullptr; }
    static void* copy(const void*) {
        kelScriptError e{136, kelErrNotAvailableYet};
        e.text = "Copying a picture";
        kelRaise(e);
    }
};

std::uint32_t& link1(D* v) { return static_cast<kelBinary*>(v)->link1; }
std::uint32_t& link2(D* v) { return static_cast<kelBinary*>(v)->link2; }

template <class C>
const kelClassDescription* desc(D*) {
    return C::description();
}
int size(D*) { return 18; }
template <class C>
void clear(D* v) {
    C::freeRecord(C::detach(v));
    kelSetUnassigned(v);
}
template <class C>
void destructor(D* v, int flags) {
    clear<C>(v);
    v->table = kelDatumTable();
    if (flags & 1) std::free(v);
}
template <class C>
void null(D* v) {
    clear<C>(v);
    if (void* r = C::newEmpty()) C::attach(v, r);
    kelMarkAssigned(v);
}
template <class C>
void blank(D* v) {
    null<C>(v);
    v->flags |= kelFlagBlank;
}
template <class C>
int assign(D* t, D* s, int flags) {
    s = kelResolveOperand(s);
    if (!kelCheckAssigned(s)) {
        kelClearAssigned(t);
        return 0;
    }
    return reinterpret_cast<int (*)(D*, D*, int)>(kelDatumTable()->slot[kelSlotAssign])(t, s, flags);
}
template <class C>
void toValueProp(D* v, std::uint8_t* record) {
    std::memset(record, 0, kelRec::Size);
    kelRec::setWord(record, kelRec::Flags, kelStateToValuePropFlags(v->flags));
    kelRec::setWord(record, kelRec::Type, C::type);
    void* r = C::record(v);
    std::memcpy(record + kelRec::Data, &r, sizeof r);
}
void* recordOf(const std::uint8_t* p) {
    void* r = nullptr;
    std::memcpy(&r, p + kelRec::Data, sizeof r);
    return r;
}
template <class C>
int assignValueProp(D* v, std::uint8_t* p, int flags) {
    if (C::record(v)) clear<C>(v);
    std::int32_t type = kelRec::word(p, kelRec::Type);
    if (kelRec::isBlank(p)) {
        blank<C>(v);
        return 1;
    }
    int result = 1;
    if (type == C::type) {
        void* r = recordOf(p);
        if (flags & 1) {
            // The record passes to the value; the holder of the record no longer frees it.
            std::memset(p + kelRec::Data, 0, sizeof r);
            if (r) C::attach(v, r);
        } else if (r) {
            C::attach(v, C::copy(r));
        }
        kelSetPlainAssigned(v);
    } else {
        std::uint8_t out[kelRec::Size];
        if (!kelFillFromValueProp(p, out, C::type, 0)) {
            kelClearAssigned(v);
            result = 0;
        } else if (kelRec::isBlank(out)) {
            blank<C>(v);
        } else {
            if (void* r = recordOf(out)) C::attach(v, r);
            kelSetPlainAssigned(v);
        }
    }
    if (flags & 1) kelFreeValueProp(p);
    if (!result) kelConversionErrorClasses(nullptr, kelValuePropClassIdOfType(type, 0), C::id, flags);
    return result;
}
template <class C>
D* copyImageTo(D* v, void* storage);
template <class C>
int intoSame(D* s, D* t) {
    std::uint8_t r[kelRec::Size];
    toValueProp<C>(s, r);
    return kelSlotOf<int (*)(D*, std::uint8_t*, int)>(t, kelSlotAssignValueProp)(t, r, 0);
}
template <class C>
void convertInto(D* s, D* t) {
    if (kelIsPlainAssigned(s)) {
        t->flags = std::uint8_t((t->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError)) |
                                (s->flags & (kelFlagAssigned | kelFlagBlank)));
    } else if (!kelResolveOperandState(s, t, kelCheckArithmetic)) {
        return;
    }
    if (!kelIsFixedClass(t) && t->classId != C::id) {
        kelClear(t);
        copyImageTo<C>(s, t);
        t->flags = std::uint8_t((s->flags & ~kelFlagFixedClass) | kelFlagOwnsStorage);
        return;
    }
    if (t->classId == C::id) {
        intoSame<C>(s, t);
        return;
    }
    if (t->classId == kelClassUIObject) {
        kelConvertIntoUIObject(s, t);
        return;
    }
    kelConvertRefused(s, t);
}
template <int Kind>
int refused(D* l, D* r, D*) {
    kelScriptError e{136, 34838};
    e.text = kelOperatorName(Kind);
    e.classA = kelMessageClassOf(l);
    e.classB = kelMessageClassOf(r);
    kelRaise(e);
}
template <int Kind>
int refusedUnary(D* x, D*) {
    kelScriptError e{136, 34838};
    e.text = kelOperatorName(Kind);
    e.classA = x->classId;
    e.classB = x->classId;
    kelRaise(e);
}
int hasLinks(D*) { return 1; }
void getLinks(D* v, std::uint32_t* a, std::uint32_t* b) {
    if (a) *a = link1(v);
    if (b) *b = link2(v);
}
void setLinks(D* v, std::uint32_t a, std::uint32_t b) {
    link1(v) = a;
    link2(v) = b;
}

#define KS(f) kelAsSlot(&f)
template <class C>
kelSlotTable makeTable() {
    kelSlotTable t{};
    kelFillDatumDefaults(t);
    t.slot[kelSlotClassDescription] = KS(desc<C>);
    t.slot[kelSlotDestructor] = KS(destructor<C>);
    t.slot[kelSlotClear] = KS(clear<C>);
    t.slot[kelSlotObjectSize] = KS(size);
    t.slot[kelSlotCopyImageTo] = KS(copyImageTo<C>);
    t.slot[kelSlotSetToBlankValue] = KS(blank<C>);
    t.slot[kelSlotSetToNullValue] = KS(null<C>);
    t.slot[kelSlotAssign] = KS(assign<C>);
    t.slot[kelSlotAssignValueProp] = KS(assignValueProp<C>);
    t.slot[kelSlotConvertInto] = KS(convertInto<C>);
    t.slot[kelSlotToValueProp] = KS(toValueProp<C>);
    t.slot[C::storeSlot] = KS(intoSame<C>);
    t.slot[kelSlotOpAnd] = KS(refused<kelOpAnd>);
    t.slot[kelSlotOpOr] = KS(refused<kelOpOr>);
    t.slot[kelSlotOpGreater] = KS(refused<kelOpGreater>);
    t.slot[kelSlotOpLess] = KS(refused<kelOpLess>);
    t.slot[kelSlotOpGreaterEqual] = KS(refused<kelOpGreaterEqual>);
    t.slot[kelSlotOpLessEqual] = KS(refused<kelOpLessEqual>);
    t.slot[kelSlotOpEqual] = KS(refused<kelOpEqual>);
    t.slot[kelSlotOpNotEqual] = KS(refused<kelOpNotEqual>);
    t.slot[kelSlotOpNot] = KS(refusedUnary<kelOpNot>);
    t.slot[kelSlotOpNegate] = KS(refusedUnary<kelOpNegate>);
    t.slot[kelSlotHasLinkWords] = KS(hasLinks);
    t.slot[kelSlotGetLinkWords] = KS(getLinks);
    t.slot[kelSlotSetLinkWords] = KS(setLinks);
    return t;
}
#undef KS
const kelSlotTable kBinaryTable = makeTable<BinaryClass>();
const kelSlotTable kGraphicTable = makeTable<GraphicClass>();

template <class C>
D* copyImageTo(D* v, void* storage) {
    D* t = static_cast<D*>(storage);
    if (C::id == kelClassBinary)
        kelInitBinary(t);
    else
        kelInitGraphic(t);
    if (!kelIsAssigned(v)) return t;
    std::uint8_t r[kelRec::Size];
    toValueProp<C>(v, r);
    assignValueProp<C>(t, r, 0);
    t->flags = v->flags;
    return t;
}

// Binary procedures ------------------------------------------------------------------------------
using A = kelDatum* const*;
[[noreturn]] void parameterError(const char* method, const char* parameter, int reason) {
    kelParameterError("Binary", "Method", method, parameter, reason, 0);
    kelTFError1(34818, __FILE__, __LINE__);
}
bool begin(D* r, unsigned c) {
    kelClearErrorStack();
    kelRetype(r, c);
    return r->classId == c;
}
std::string fileName(D* v) {
    kelScratchString s;
    kelAssign(&s, v, 0);
    std::string name(kelTextOf(&s));
    APInfo* app = AppGetInfo();
    if (!app || !app->session || name.empty()) return name;
    char in[260], out[260] = "";
    std::strncpy(in, name.c_str(), sizeof in - 1);
    in[sizeof in - 1] = '\0';
    if (VNMfullPathname(app->session, in, out) || !out[0]) return name;
    return out;
}
int readFromFile(int, A a, D* r) {
    if (!begin(r, kelClassLogical)) return 0;
    kelAssignLong(r, 0);
    D* self = kelResolveOperand(a[0]);
    kelRetype(self, kelClassBinary);
    if (self->classId != kelClassBinary) return 1;
    kelClear(self);
    std::string path = fileName(a[1]);
    if (path.empty()) parameterError("readFromFile", "fileName", 27440);
    Blob* blob = Blob_new();
    if (!blob) kelTFError(136, 34822);
    if (!Blob_readBlobFile(blob, path.c_str())) {
        Blob_free(blob);
        kelReasonError(27443, 4);
        return 1;
    }
    BinaryClass::attach(self, blob);
    kelSetPlainAssigned(self);
    return kelAssignLong(r, 1);
}
int writeToFile(int, A a, D* r) {
    if (!begin(r, kelClassLogical)) return 0;
    kelAssignLong(r, 0);
    D* self = kelResolveOperand(a[0]);
    if (!kelCheckAssigned(self)) return 1;
    if (self->classId != kelClassBinary) parameterError("writeToFile", "value", 27437);
    std::string path = fileName(a[1]);
    if (path.empty()) parameterError("writeToFile", "fileName", 27440);
    Blob* blob = static_cast<Blob*>(BinaryClass::record(self));
    if (!blob) return 1;
    if (!Blob_writeBlobFile(blob, path.c_str())) {
        kelReasonError(27442, 4);
        return 1;
    }
    return kelAssignLong(r, 1);
}
int sizeOf(int, A a, D* r) {
    if (!begin(r, kelClassLongInt)) return 0;
    kelAssignLong(r, 0);
    D* self = kelResolveOperand(a[0]);
    if (!kelCheckAssigned(self)) return 1;
    const Blob* blob = self->classId == kelClassBinary ? static_cast<const Blob*>(BinaryClass::record(self)) : nullptr;
    return kelAssignLong(r, blob ? std::int32_t(blob->size) : 0);
}

constexpr std::uint8_t Bn = kelClassBinary;
const kelRoutineBinding kBindings[] = {
    {Bn, 0, "readFromFile", readFromFile},
    {Bn, 1, "writeToFile", writeToFile},
    {Bn, 8, "size", sizeOf},
};
}  // namespace

void kelInitBinary(kelDatum* v) { kelInitHeader(v, &kBinaryTable, kelClassBinary, 0x11, sizeof(kelBinary)); }
void kelInitGraphic(kelDatum* v) { kelInitHeader(v, &kGraphicTable, kelClassGraphic, 0x11, sizeof(kelGraphic)); }

const kelRoutineBinding* kelBinaryBindings(int* count) {
    *count = int(sizeof kBindings / sizeof kBindings[0]);
    return kBindings;
}
