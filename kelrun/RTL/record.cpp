// Record: a fixed list of named fields of declared classes, built from the compiler's record
// descriptor; copied and compared field by field between Records of one structure, indexed by
// field number and looked up by name. The fields live in a block of the value layer that the
// image refers to through a handle.
#include "RTL/record.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include "coresvc/fastmem.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/cells.h"
#include "kelrun/RTL/dynarray.h"
#include "DB/keldb.h"
#include "RTL/numeric.h"
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/routines.h"
#include "windows.h"

struct kelRecordBlock {
  std::uint32_t count = 0;
  kelDatum** values = nullptr;
  char** names = nullptr;
  std::uint8_t* classes = nullptr;
};

kelHandleTable<kelRecordBlock>& kelRecordFields() {
  static kelHandleTable<kelRecordBlock> table;
  return table;
}

namespace krrecord {
using D = kelDatum;
const kelClassDescription kRecordDesc{kelClassRecord, "Record"};

kelRecord* rec(D* v) { return static_cast<kelRecord*>(v); }
kelRecordBlock* blockOf(D* v) {
  std::uint32_t h = rec(v)->values;
  if (!h) return nullptr;
  kelRecordBlock* b = kelRecordFields().get(h);
  if (!b) kelValueInternalError(34818, __FILE__, __LINE__);  // a stale image
  return b;
}

bool equalNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

void freeBlock(kelRecordBlock* b) {
  for (std::uint32_t i = 0; i < b->count; ++i) {
    if (b->values && b->values[i]) {
      kelForgetReferenceCells(b->values[i], 1);
      kelClear(b->values[i]);
      fastfree(b->values[i]);
    }
    if (b->names && b->names[i]) fastfree(b->names[i]);
  }
  fastfree(b->values);
  fastfree(b->names);
  fastfree(b->classes);
  delete b;
}

// Storage of a class's image size for a field, zero-filled.
D* fieldStorage(unsigned classId) {
  const int size = kelDatumSize(classId);
  if (classId == 0 || size <= 0) kelValueInternalError(34818, __FILE__, __LINE__);
  D* v = static_cast<D*>(fastmalloc(DWORD(size)));
  if (!v) kelValueError(kelMsgClass, 34822);
  return v;
}

const unsigned char* buildFields(D* v, const unsigned char* p, int depth);

// A field value: the default value of its class in storage of the class's image size, read from
// the descriptor at p (which moves past the field's shape when it has one). The classes of the
// value layer are built from their prototypes; an Array, a DynArray and a Record from their
// shape, or empty when the descriptor names only their class; the object classes by their own
// constructors.
D* newField(std::uint8_t classByte, const unsigned char*& p, int depth) {
  const unsigned classId = classByte & kelClassIdMask;
  const bool shaped = (classByte & kelShapedField) != 0;
  const bool container = classId == kelClassArray || classId == kelClassDynArray || classId == kelClassRecord;
  if (shaped && !container) kelValueInternalError(34818, __FILE__, __LINE__);
  if (classId <= kelClassUIObject) {
    D* v = fieldStorage(classId);
    const kelInitEntry& e = kelGetInitializationArray()[classId];
    const int size = kelDatumSize(classId);
    std::memcpy(static_cast<void*>(v), static_cast<const void*>(e.value), e.size < std::uint32_t(size) ? e.size : size);
    if (classId != kelClassAnyType) v->flags |= kelFlagFixedClass;
    return v;
  }
  D* v = fieldStorage(classId);
  try {
    if (classId == kelClassRecord) {
      if (shaped)
        p = buildFields(v, p, depth + 1);
      else
        kelInitRecord(v);
    } else if (classId == kelClassArray || classId == kelClassDynArray) {
      const kelEntryPoint* ctors = classId == kelClassArray ? kelArrayConstructors : kelDynArrayConstructors;
      if (shaped) {
        reinterpret_cast<int (*)(void*, const void*)>(ctors[1])(v, p);
        p += 5;  // the element class byte and the 32-bit size
      } else {
        reinterpret_cast<void* (*)(void*, std::uintptr_t)>(ctors[0])(v, 0);
      }
    } else {
      const int built = kelConstructObjectValue(int(classId), v, 0);
      if (built == 0) kelValueInternalError(34818, __FILE__, __LINE__);
      if (built < 0) {
        kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
        e.text = GetRtlClassInfo()[classId]->className;
        kelRaise(e);
      }
      return v;
    }
  } catch (...) {
    fastfree(v);
    throw;
  }
  v->flags |= kelFlagFixedClass;
  return v;
}

// The structure check: the same fields block, or the same count, names (without regard to
// case) and classes, each a class of the value layer.
bool sameStructure(D* target, D* source) {
  if (rec(target)->values && rec(target)->values == rec(source)->values) return true;
  kelRecordBlock* t = blockOf(target);
  kelRecordBlock* s = blockOf(source);
  bool same = rec(target)->count == rec(source)->count;
  for (std::uint32_t i = 0; same && i < rec(target)->count; ++i) {
    if (!t || !s) {
      same = false;
      break;
    }
    same = t->classes[i] == s->classes[i] && t->classes[i] <= kelClassUIObject &&
           equalNoCase(t->names[i] ? t->names[i] : "", s->names[i] ? s->names[i] : "");
  }
  if (!same) kelValueError(kelMsgClass, 34961);
  return true;
}

void copyFields(D* source, D* target) {
  if (!sameStructure(target, source)) return;
  kelRecordBlock* s = blockOf(source);
  kelRecordBlock* t = blockOf(target);
  if (!s || !t || s == t) return;
  for (std::uint32_t i = 0; i < s->count; ++i) {
    D* from = s->values[i];
    D* to = t->values[i];
    if (!kelIsAssigned(from)) {
      kelClear(to);
    } else if (from->classId != kelClassUIObject) {
      kelConvertInto(kelResolveOperand(from), to);
    } else {
      kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
      e.text = "Copying an object field";
      kelRaise(e);
    }
  }
}

// Equality and inequality field by field; a record type without fields compares unequal.
int compareRecords(D* l, D* r, D* z, bool equality) {
  kelRetype(z, kelClassLogical);
  if (z->classId != kelClassLogical) kelResultClassError(z, kelClassLogical);
  kelAssignLong(z, equality ? 0 : 1);
  if (!sameStructure(l, r)) return 1;
  kelRecordBlock* a = blockOf(l);
  kelRecordBlock* b = blockOf(r);
  if (!a || !b) return 1;
  for (std::uint32_t i = 0; i < a->count; ++i) {
    D* x = a->values[i];
    D* y = b->values[i];
    if (!x || !y) continue;
    if (x->classId > kelClassUIObject || y->classId > kelClassUIObject) {
      kelAssignLong(z, equality ? 0 : 1);
      kelOperatorError(kelOpEqual, x->classId > kelClassUIObject ? x->classId : y->classId, kelClassAnyType);
    }
    kelComparisonDispatch(equality ? kelOpEqual : kelOpNotEqual, x, y, z);
    bool t = static_cast<kelLogical*>(z)->value != 0;
    if (equality ? !t : t) break;
  }
  return 1;
}
int recordEqual(D* l, D* r, D* z) { return compareRecords(l, r, z, true); }
int recordNotEqual(D* l, D* r, D* z) { return compareRecords(l, r, z, false); }
template <bool Equality>
int equalityWithAny(D* l, D* r, D* z) {
  if (r->classId != kelClassRecord) {
    kelMarkFailed(z);
    kelOperatorClassError(Equality ? kelOpEqual : kelOpNotEqual, r->classId);
  }
  return compareRecords(l, r, z, Equality);
}

const kelClassDescription* desc(D*) { return &kRecordDesc; }
int size(D*) { return 30; }
void clear(D* v) {
  kelRecord* r = rec(v);
  if (r->values) {
    kelRecordBlock* b = kelRecordFields().release(r->values);
    if (b) freeBlock(b);
  }
  r->count = 0;
  r->values = r->names = r->classes = 0;
  kelClearAssigned(v);
  v->flags = std::uint8_t(v->flags & ~(kelFlagBlank | kelFlagError));
}
void destructor(D* v, int flags) {
  clear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
D* copyImageTo(D* v, void* storage) {
  D* t = static_cast<D*>(storage);
  kelCopyHeader(v, t);
  copyFields(v, t);
  return t;
}
void dump(D* v) {
  char text[160];
  kelFormatStateDump(v, "Record", text, sizeof text);
  OutputDebugStringA(text);
  std::snprintf(text, sizeof text, " : nFields = %u\r\n", unsigned(rec(v)->count));
  OutputDebugStringA(text);
  kelRecordBlock* b = blockOf(v);
  if (b && b->names) {
    for (std::uint32_t i = 0; i < b->count; ++i) {
      std::snprintf(text, sizeof text, "  %s: ", b->names[i] ? b->names[i] : "");
      OutputDebugStringA(text);
      kelSlotOf<void (*)(D*)>(b->values[i], kelSlotDump)(b->values[i]);
    }
  }
  OutputDebugStringA("EndRecord\r\n");
}
void convertInto(D* s, D* t) {
  kelMarkFailed(t);
  kelScriptError e{kelMsgClass, 34837};
  e.classA = s->classId;
  e.classB = t->classId;
  kelRaise(e);
}
void toValueProp(D* v, std::uint8_t*) {
  kelScriptError e{kelMsgClass, 34837};
  e.classA = v->classId;
  e.classB = kelClassValueProp;
  kelRaise(e);
}
int intoArray(D* s, D* t) {
  kelMarkFailed(t);
  kelScriptError e{kelMsgClass, 34837};
  e.classA = s->classId;
  e.classB = t->classId;
  kelRaise(e);
}
int intoRecord(D* s, D* t) {
  if (kelIsPlainAssigned(s)) {
    kelSetPlainAssigned(t);
  } else if (!kelResolveOperandState(s, t, kelCheckUnary)) {
    return 0;
  }
  copyFields(s, t);
  return 1;
}
int hasPair(D*) { return 1; }
// The pair words are handed out second first, and taken in the same order.
void getPair(D* v, std::uint32_t* a, std::uint32_t* b) {
  if (a) *a = rec(v)->pair2;
  if (b) *b = rec(v)->pair1;
}
void setPair(D* v, std::uint32_t a, std::uint32_t b) {
  rec(v)->pair2 = a;
  rec(v)->pair1 = b;
}

// The element operators of compiled code ("[]" and "[]<" by field number, slot 366): the cell
// of the field.
std::intptr_t fieldRef(D* v, D* number) {
  D* n = kelResolveOperand(number);
  if (!kelCheckAssigned(n)) kelValueInternalError(34832, __FILE__, __LINE__);
  kelSmallInt index;
  kelInitSmallInt(&index);
  if (!kelAssign(&index, n, 0)) kelValueInternalError(34832, __FILE__, __LINE__);
  D* field = kelRecordFieldByNumber(v, index.value);
  // The field's storage is of its declared class (an AnyType field holds any value class).
  const std::uint32_t size = std::uint32_t(kelDatumSize(blockOf(v)->classes[index.value - 1]));
  return std::intptr_t(kelReferenceCell(field, size, field));
}

#define KS(f) kelAsSlot(&f)
const kelSlotTable kRecordTable = [] {
  kelSlotTable t{};
  KEL_FILL_HEAP_SLOTS(t);
  t.slot[kelSlotDump] = KS(dump);
  t.slot[kelSlotConvertInto] = KS(convertInto);
  t.slot[kelSlotToValueProp] = KS(toValueProp);
  t.slot[46] = KS(intoArray);
  t.slot[48] = KS(intoRecord);
  t.slot[360] = kelAsSlot(&kelRecordStoreIntoCursor);
  t.slot[kelSlotOpEqual] = KS(equalityWithAny<true>);
  t.slot[kelSlotOpNotEqual] = KS(equalityWithAny<false>);
  t.slot[289] = KS(recordEqual);
  t.slot[309] = KS(recordNotEqual);
  t.slot[kelSlotHasLinkWords] = KS(hasPair);
  t.slot[kelSlotGetLinkWords] = KS(getPair);
  t.slot[kelSlotSetLinkWords] = KS(setPair);
  t.slot[366] = KS(fieldRef);
  return t;
}();
#undef KS

void initEmpty(D* v) { kelInitHeader(v, &kRecordTable, kelClassRecord, 0x13, sizeof(kelRecord)); }
}  // namespace krrecord

void kelInitRecord(kelDatum* v) { krrecord::initEmpty(v); }

namespace krrecord {
// Nested record types deeper than this are not made by the compiler.
constexpr int kMaxNesting = 64;

// Builds v from the descriptor at p; answers the byte after it.
const unsigned char* buildFields(D* v, const unsigned char* p, int depth) {
  if (depth > kMaxNesting) kelValueInternalError(34818, __FILE__, __LINE__);
  initEmpty(v);
  std::uint32_t n;
  std::memcpy(&n, p, 4);
  p += 4;
  if (n == 0) return p;
  if (n > 0x10000) kelValueInternalError(34818, __FILE__, __LINE__);
  auto* b = new (std::nothrow) kelRecordBlock;
  if (!b) kelValueError(kelMsgClass, 34822);
  b->values = static_cast<D**>(fastmalloc(DWORD(n * sizeof(D*))));
  b->names = static_cast<char**>(fastmalloc(DWORD(n * sizeof(char*))));
  b->classes = static_cast<std::uint8_t*>(fastmalloc(DWORD(n)));
  if (!b->values || !b->names || !b->classes) {
    freeBlock(b);
    kelValueError(kelMsgClass, 34822);
  }
  std::memset(b->values, 0, n * sizeof(D*));
  std::memset(b->names, 0, n * sizeof(char*));
  try {
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint8_t classByte = *p++;
      b->classes[i] = classByte & kelClassIdMask;
      const char* name = reinterpret_cast<const char*>(p);
      std::size_t len = std::strlen(name);
      p += len + 1;
      b->names[i] = static_cast<char*>(fastmalloc(DWORD(len + 1)));
      if (!b->names[i]) kelValueError(kelMsgClass, 34822);
      std::memcpy(b->names[i], name, len + 1);
      b->values[i] = newField(classByte, p, depth);
      b->count = i + 1;
    }
  } catch (...) {
    freeBlock(b);
    throw;
  }
  std::uint32_t h = kelRecordFields().add(b);
  if (!h) {
    freeBlock(b);
    kelValueError(kelMsgClass, 34822);
  }
  kelRecord* r = rec(v);
  r->count = n;
  r->values = r->names = r->classes = h;
  return p;
}
}  // namespace krrecord

int kelInitRecordFrom(kelDatum* v, const void* descriptor) {
  if (!descriptor) kelValueInternalError(34818, __FILE__, __LINE__);
  krrecord::buildFields(v, static_cast<const unsigned char*>(descriptor), 0);
  return 1;
}

std::uint32_t kelRecordFieldCount(kelDatum* v) { return krrecord::rec(v)->count; }

kelDatum* kelRecordFieldAt(kelDatum* v, std::uint32_t index) {
  kelRecordBlock* b = krrecord::blockOf(v);
  if (!b || index >= krrecord::rec(v)->count) kelValueInternalError(34818, __FILE__, __LINE__);
  return b->values[index];
}

const char* kelRecordFieldName(kelDatum* v, std::uint32_t index) {
  kelRecordBlock* b = krrecord::blockOf(v);
  if (!b || index >= krrecord::rec(v)->count) kelValueInternalError(34818, __FILE__, __LINE__);
  return b->names[index];
}

kelDatum* kelRecordFieldByNumber(kelDatum* v, std::int16_t number) {
  std::int32_t n = number;
  if (n < 1 || std::uint32_t(n) > krrecord::rec(v)->count) {
    kelScriptError e{kelMsgClass, 34960};
    e.number = n;
    kelRaise(e);
  }
  return kelRecordFieldAt(v, std::uint32_t(n - 1));
}

kelDatum* kelRecordFieldByName(kelDatum* v, const char* name) {
  kelRecordBlock* b = krrecord::blockOf(v);
  if (!b || !b->names || !name) return nullptr;
  for (std::uint32_t i = 0; i < b->count; ++i)
    if (b->names[i] && krrecord::equalNoCase(b->names[i], name)) return b->values[i];
  return nullptr;
}

kelDatum* kelRecordReadField(kelDatum* v, const char* name, kelDatum* receiver, int* found) {
  *found = 0;
  kelDatum* f = kelRecordFieldByName(v, name);
  if (f && kelIsAssigned(f) && kelAssign(receiver, f, 0)) *found = 1;
  return f;
}

int kelRecordStoreField(kelDatum* v, std::uint32_t index, kelDatum* value) {
  if (!kelCheckAssigned(value)) return 0;
  kelConvertInto(kelResolveOperand(value), kelRecordFieldAt(v, index));
  return 1;
}

int kelRecordStoreFieldRecord(kelDatum* v, std::uint32_t index, std::uint8_t* record) {
  kelDatum* f = kelRecordFieldAt(v, index);
  return kelSlotOf<int (*)(krrecord::D*, std::uint8_t*, int)>(f, kelSlotAssignValueProp)(f, record, 0);
}

// t = r: the cursor's copy from a Record, once the Record passes the operand check.
int kelRecordStoreIntoCursor(kelDatum* v, kelDatum* cursor) {
  if (kelIsPlainAssigned(v))
    kelSetPlainAssigned(cursor);
  else if (!kelResolveOperandState(v, cursor, kelCheckUnary))
    return 0;
  return keldb::kelCursorFromRecord(cursor, v);
}

// The class record's constructors: an empty Record, and one from the compiler's record
// descriptor (answering the image size).
namespace krrecord {
void* constructRecord(void* storage, std::uintptr_t) {
  if (storage) kelInitRecord(static_cast<D*>(storage));
  return storage;
}
int recordFromImage(void* storage, const void* descriptor) {
  kelInitRecordFrom(static_cast<D*>(storage), descriptor);
  return int(sizeof(kelRecord));
}
}  // namespace krrecord
const kelEntryPoint kelRecordConstructors[2] = {reinterpret_cast<kelEntryPoint>(&krrecord::constructRecord),
                                                reinterpret_cast<kelEntryPoint>(&krrecord::recordFromImage)};
