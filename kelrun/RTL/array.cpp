// The Array value: elements of one class constructed in place in blocks of at most 16 KB, so
// that growing re-allocates only the last block and the table of block pointers; the methods of
// the script language over it.
#include "kelrun/RTL/array.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/cells.h"
#include "kelrun/RTL/handles.h"
#include "RTL/numeric.h"
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/strings.h"
#include "windows.h"
#include "RTL/olevariant.h"

namespace krarray {
using D = kelDatum;
using Ar = kelArray;

// Keeps an Array's elements as images in malloc'ed blocks and finds element i by division: block i
// / perBlock, place i % perBlock. The Array value itself holds a handle, counts and sizes, while
// the block pointers live in a Blocks object reached through one shared handle table. Script calls
// arrive through kBindings and compiled operators through kArrayTable; both come down to the
// kelArray functions, which take 0-based positions where scripts count from 1. Between calls,
// places below count hold constructed elements, and places from count up to allocated are raw
// memory that must be constructed before use.
const kelClassDescription kArrayDesc{kelClassArray, "Array"};
// A block holds as many whole elements as fit and the rest goes unused: at 24 bytes an element
// that is 682 places, or 16368 bytes.
constexpr std::uint32_t kBlockSize = 16384;

// Holds plain malloc pointers that its destructor does not free, so whoever deletes a Blocks must
// first pass each pointer to std::free. Growing the vector moves the pointers, not the blocks, so
// elements outside the last block keep their addresses.
struct Blocks {
  std::vector<unsigned char*> block;
};
// A function-local static is built on first use, so an Array created during static initialization
// of another source file still finds the table ready.
kelHandleTable<Blocks>& tables() {
  static kelHandleTable<Blocks> t;
  return t;
}

Ar* arr(D* v) { return static_cast<Ar*>(v); }
const Ar* arr(const D* v) { return static_cast<const Ar*>(v); }
// Handle 0 means that no storage has been allocated and gives null. A nonzero handle that the
// table cannot resolve is a broken Array and raises 34818.
Blocks* blocksOf(const D* v) {
  std::uint32_t h = arr(v)->table;
  if (!h) return nullptr;
  Blocks* b = tables().get(h);
  if (!b) kelValueInternalError(34818, __FILE__, __LINE__);
  return b;
}

[[noreturn]] void raiseNumbers(int id, int a, int b = 0, int c = 0, unsigned classA = 0, unsigned classB = 0) {
  kelScriptError e{kelMsgClass, id};
  e.number = a;
  e.number2 = b;
  e.number3 = c;
  e.classA = classA;
  e.classB = classB;
  kelRaise(e);
}
[[noreturn]] void outOfMemory() { kelValueError(kelMsgClass, 34822); }
[[noreturn]] void classMismatch(unsigned a, unsigned b) {
  kelScriptError e{kelMsgClass, 34838};
  e.text = kelOperatorName(kelOpEqual);
  e.classA = a;
  e.classB = b;
  kelRaise(e);
}

// Element construction by class: the value classes of the prototype table.
using Init = void (*)(D*);
// Null means that elements of this class cannot be constructed in place. Class 0 is treated like
// kelClassAnyType, so an Array with no stated element class holds values of any type.
Init initOf(unsigned c) {
  switch (c) {
    case kelClassPoint: return &kelInitPoint;
    case kelClassBinary: return &kelInitBinary;
    case kelClassOle: return &kelInitOle;
    case kelClassOleAuto: return &kelInitOleAuto;
    case kelClassGraphic: return &kelInitGraphic;
    case kelClassMemo: return &kelInitMemo;
    case kelClassString: return &kelInitString;
    case kelClassDateTime: return &kelInitDateTime;
    case kelClassTime: return &kelInitTime;
    case kelClassDate: return &kelInitDate;
    case kelClassCurrency: return &kelInitCurrency;
    case kelClassNumber: return &kelInitNumber;
    case kelClassLongInt: return &kelInitLongInt;
    case kelClassSmallInt: return &kelInitSmallInt;
    case kelClassLogical: return &kelInitLogical;
    case kelClassValueProp: return &kelInitValueProp;
    case kelClassUIObject: return &kelInitUIObject;
    case 0:
    case kelClassAnyType:
    case 13:
    case 15: return &kelInitAnyType;
    default: return nullptr;
  }
}
// Turns the null of initOf into a script error. kelArrayAllocate calls it before it sizes or
// allocates anything, so a refused class costs no memory.
Init checkedInit(unsigned c) {
  Init f = initOf(c);
  if (!f) {
    kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
    e.text = "An Array of objects";
    kelRaise(e);
  }
  return f;
}

// Checks the block but not the element: i may lie at or beyond count, which construct and
// kelArrayInsertAt rely on to reach places being filled. With 16-byte elements perBlock is 1024,
// so i = 2100 gives block 2, place 52. Callers that take an index from outside compare it with
// count first.
D* place(D* a, std::uint32_t i) {
  const Ar* x = arr(a);
  Blocks* b = blocksOf(a);
  std::uint32_t k = i / x->perBlock;
  if (!b || k >= b->block.size() || !b->block[k]) return nullptr;
  return reinterpret_cast<D*>(b->block[k] + std::size_t(i % x->perBlock) * x->elementSize);
}
void construct(D* a, std::uint32_t i) {
  D* e = place(a, i);
  checkedInit(arr(a)->elementClass)(e);
}
// An element whose slot table handle is 0 is passed over, since kelDestroy would have no table to
// work through.
void destroyAt(D* a, std::uint32_t i) {
  D* e = place(a, i);
  if (e && e->table.handle) kelDestroy(e);
}

// Blocks for n places of s bytes: full blocks and a last one of the rest.
void layout(std::uint32_t s, std::uint64_t n, std::uint32_t* per, std::uint64_t* blocks, std::uint32_t* last) {
  *per = kBlockSize / s;
  *blocks = n / *per + 1;
  *last = std::uint32_t(n - (*blocks - 1) * *per);
}
}  // namespace krarray

std::uint32_t kelArrayCount(const kelDatum* a) { return krarray::arr(a)->count; }
bool kelArrayIsResizable(const kelDatum* a) { return krarray::arr(a)->resizable == 1; }

// Destroys the elements from last to first, then frees the blocks, then the Blocks object. The
// element class, element size and perBlock stay, so kelArrayReSize can allocate again later. A
// second call finds table at 0 and frees nothing. The Array ends up unassigned, so callers that
// want an empty but valid Array call kelMarkAssigned afterwards.
void kelArrayReleaseStorage(kelDatum* a) {
  krarray::Ar* x = krarray::arr(a);
  if (x->table) {
    for (std::uint32_t i = x->count; i-- > 0;) krarray::destroyAt(a, i);
    krarray::Blocks* b = krarray::tables().release(x->table);
    if (b)
      for (unsigned char* p : b->block) {
        // Must come before the free: cells made by kelArrayIndexCell are tied to this block's
        // address, which malloc may hand out again.
        kelForgetReferenceCells(p, x->blockBytes);
        std::free(p);
      }
    delete b;
  }
  x->table = 0;
  x->blockCount = 0;
  x->count = 0;
  x->allocated = 0;
  x->lastCount = 0;
  kelClearAssigned(a);
}

// Drops the old contents first, so nothing survives the call, and leaves the resizable flag alone.
// The handle is stored once all the blocks exist; a failure before that leaves an empty Array with
// table 0.
void kelArrayAllocate(kelDatum* a, unsigned c, std::uint32_t n) {
  kelArrayReleaseStorage(a);
  krarray::Init init = krarray::checkedInit(c);
  std::uint32_t s = std::uint32_t(kelDatumSize(c));
  if (!s) kelValueInternalError(34818, __FILE__, __LINE__);
  std::uint32_t per, last;
  std::uint64_t blocks;
  krarray::layout(s, n, &per, &blocks, &last);
  // The count is still 64-bit here, so the limit is tested before it is narrowed for blockCount.
  if (blocks > kelArrayBlockLimit) kelValueInternalError(34944, __FILE__, __LINE__);
  krarray::Ar* x = krarray::arr(a);
  x->elementSize = s;
  x->elementClass = c;
  x->perBlock = per;
  x->blockBytes = s * per;
  auto* b = new krarray::Blocks;
  // The null fill lets the failure paths below free every entry, because std::free ignores a null
  // pointer.
  b->block.assign(std::size_t(blocks), nullptr);
  for (std::size_t k = 0; k + 1 < blocks; ++k) {
    b->block[k] = static_cast<unsigned char*>(std::malloc(x->blockBytes));
    if (!b->block[k]) {
      for (unsigned char* p : b->block) std::free(p);
      delete b;
      krarray::outOfMemory();
    }
  }
  // The last block is cut to the elements it needs. When n is a multiple of perBlock, last is 0
  // and room for one element is taken, so a null result means failure and nothing else.
  b->block.back() = static_cast<unsigned char*>(std::malloc(std::size_t(s) * (last ? last : 1)));
  if (!b->block.back()) {
    for (unsigned char* p : b->block) std::free(p);
    delete b;
    kelValueInternalError(34945, __FILE__, __LINE__);
  }
  x->table = krarray::tables().add(b);
  // A handle of 0 already stands for "no storage", so it cannot name a stored Blocks and is taken
  // as failure.
  if (!x->table) {
    for (unsigned char* p : b->block) std::free(p);
    delete b;
    krarray::outOfMemory();
  }
  x->blockCount = std::uint32_t(blocks);
  x->lastCount = last;
  x->allocated = n;
  x->count = 0;
  // Runs after the handle and perBlock are set, because place needs both. count rises one element
  // at a time, so it covers just the elements already constructed if the loop is cut short.
  for (std::uint32_t i = 0; i < n; ++i) {
    init(krarray::place(a, i));
    x->count = i + 1;
  }
  kelMarkAssigned(a);
}

void kelInitArray(kelDatum* v) { kelInitArrayOf(v, kelClassAnyType, 0); }

// Checks i against count, not allocated, and reports the position 1-based, as scripts see it. If
// kelRaiseOrLog returns for the given flags the answer is null, so callers that pass flags other
// than 0 must be ready for that.
kelDatum* kelArrayElementAt(kelDatum* a, std::uint32_t i, int flags) {
  krarray::D* e = i < krarray::arr(a)->count ? krarray::place(a, i) : nullptr;
  if (e) return e;
  kelScriptError err{kelMsgClass, 34948};
  err.number = int(i + 1);
  err.number2 = int(krarray::arr(a)->count);
  kelRaiseOrLog(err, flags);
  return nullptr;
}

// Sets the element count to n, keeping the elements below it. Shrinking to a nonzero size keeps
// the blocks, so growing again up to allocated constructs elements without any allocation. Size 0
// gives all storage back. A fixed Array raises 34947, even when n equals the present count.
int kelArrayReSize(kelDatum* a, std::uint32_t n) {
  krarray::Ar* x = krarray::arr(a);
  if (!kelArrayIsResizable(a)) {
    kelScriptError e{kelMsgClass, 34947};
    e.text = "reSize";
    kelRaise(e);
  }
  // Releasing clears the assigned mark, so it is set again: an Array of size 0 is a value, not an
  // unassigned one.
  if (n == 0) {
    kelArrayReleaseStorage(a);
    kelMarkAssigned(a);
    return 1;
  }
  if (n == x->count) return 1;
  if (n < x->count) {
    while (x->count > n) krarray::destroyAt(a, --x->count);
    return 1;
  }
  // Covers an Array made with size 0: it has an element class but no blocks yet.
  if (!x->table) {
    kelArrayAllocate(a, x->elementClass, n);
    return 1;
  }
  // With 16-byte elements, growing from 1000 to 2500 gives 3 blocks and last = 452. Block 0 is
  // enlarged from 16000 to 16384 bytes, then one block of 16384 bytes and one of 7232 are added.
  if (n > x->allocated) {
    std::uint32_t s = x->elementSize;
    if (std::uint64_t(n) * s > 0x7FFFFFFFu) kelValueInternalError(34944, __FILE__, __LINE__);
    std::uint32_t per, last;
    std::uint64_t blocks;
    krarray::layout(s, n, &per, &blocks, &last);
    if (blocks > kelArrayBlockLimit) kelValueInternalError(34944, __FILE__, __LINE__);
    krarray::Blocks* b = krarray::blocksOf(a);
    // The last block becomes a full one (its elements move with it: images hold handles).
    std::size_t lastIndex = b->block.size() - 1;
    // If more blocks follow, the present last block must become full size, because place assumes
    // perBlock places in every block but the last. Otherwise it takes just the new rest.
    std::size_t want = blocks - 1 > lastIndex ? x->blockBytes : std::size_t(s) * (last ? last : 1);
    // Comes before realloc, which may move the block and leave its cells pointing at the old
    // address.
    kelForgetReferenceCells(b->block[lastIndex], x->blockBytes);
    unsigned char* grown = static_cast<unsigned char*>(std::realloc(b->block[lastIndex], want));
    // The old pointer is still in the vector at this point, and a failed realloc leaves the old
    // block intact, so the existing elements survive the error.
    if (!grown) krarray::outOfMemory();
    b->block[lastIndex] = grown;
    while (b->block.size() < blocks) {
      bool isLast = b->block.size() + 1 == blocks;
      std::size_t bytes = isLast ? std::size_t(s) * (last ? last : 1) : x->blockBytes;
      unsigned char* p = static_cast<unsigned char*>(std::malloc(bytes));
      if (!p) krarray::outOfMemory();
      b->block.push_back(p);
    }
    x->blockCount = std::uint32_t(blocks);
    x->lastCount = last;
    x->allocated = n;
  }
  krarray::Init init = krarray::checkedInit(x->elementClass);
  while (x->count < n) init(krarray::place(a, x->count++));
  return 1;
}

// k may be negative, which shrinks the Array. The sum is formed in 64 bits so that a result below
// 0 or above 0x7FFFFFFF is caught before the cast to unsigned.
int kelArrayGrow(kelDatum* a, std::int64_t k) {
  std::int64_t n = std::int64_t(krarray::arr(a)->count) + k;
  if (n < 0 || n > 0x7FFFFFFF) kelValueInternalError(34944, __FILE__, __LINE__);
  return kelArrayReSize(a, std::uint32_t(n));
}

// Swaps the raw images without constructing, converting or destroying anything, so what an element
// holds moves with it and keeps one owner. Works on fixed Arrays too, as count does not change.
int kelArrayExchangeAt(kelDatum* a, std::uint32_t i, std::uint32_t j) {
  std::uint32_t n = krarray::arr(a)->count;
  // Reports whichever index is out of range, the first one if both are, as a 1-based position.
  if (i >= n || j >= n) krarray::raiseNumbers(34948, int((i >= n ? i : j) + 1), int(n));
  if (i == j) return 1;
  std::vector<unsigned char> work(krarray::arr(a)->elementSize);
  krarray::D* x = krarray::place(a, i);
  krarray::D* y = krarray::place(a, j);
  std::memcpy(work.data(), static_cast<void*>(x), work.size());
  std::memcpy(static_cast<void*>(x), static_cast<void*>(y), work.size());
  std::memcpy(static_cast<void*>(y), work.data(), work.size());
  return 1;
}

// The element keeps its own class and the value is converted into it. An unassigned value gives 0
// and leaves the element as it was; a bad index raises before the value is looked at.
int kelArrayStoreAt(kelDatum* a, std::uint32_t i, kelDatum* value) {
  krarray::D* e = kelArrayElementAt(a, i, 0);
  krarray::D* v = kelResolveOperand(value);
  if (!kelCheckAssigned(v)) return 0;
  kelConvertInto(v, e);
  return 1;
}

// Stores a value that was already taken into record form, which is how the insert functions carry
// a value across a resize.
int kelArrayStoreRecordAt(kelDatum* a, std::uint32_t i, std::uint8_t* record) {
  krarray::D* e = kelArrayElementAt(a, i, 0);
  return kelSlotOf<int (*)(krarray::D*, std::uint8_t*, int)>(e, kelSlotAssignValueProp)(e, record, 0);
}

namespace krarray {
// value = element through the value's generic "=" into a Logical: an assigned, non-blank true.
bool equalTo(D* value, D* element) {
  // Unassigned elements match nothing, and the comparison operator is not called for them.
  if (!kelIsPlainAssigned(element)) return false;
  kelLogical z;
  kelInitLogical(&z);
  kelDatum* v = kelResolveOperand(value);
  kelCallBinary(kelSlotOpEqual, v, element, &z);
  return kelIsPlainAssigned(&z) && z.value != 0;
}
// Classes above kelClassUIObject cannot be compared or stored by value here. Both the declared
// element class and the class of the resolved operand are tested.
void checkClasses(D* a, D* value) {
  unsigned c = arr(a)->elementClass;
  unsigned vc = kelResolveOperand(value)->classId;
  if (c > kelClassUIObject || vc > kelClassUIObject) classMismatch(c, vc);
}
}  // namespace krarray

// The class check runs even for an empty Array, unlike kelArrayIndexOfRange, which answers -1 for
// one before checking.
std::int32_t kelArrayCountOf(kelDatum* a, kelDatum* value) {
  krarray::checkClasses(a, value);
  std::int32_t n = 0;
  for (std::uint32_t i = 0; i < krarray::arr(a)->count; ++i)
    if (krarray::equalTo(value, krarray::place(a, i))) ++n;
  return n;
}

// Searches the half-open range from..to-1 and gives the 0-based position of the first match, or
// -1. With 5 elements, from 2 to 2 is a valid empty range, while from 5 to 5 raises 34946 because
// from must name an existing element.
std::int64_t kelArrayIndexOfRange(kelDatum* a, kelDatum* value, std::int64_t from, std::int64_t to) {
  std::int64_t n = krarray::arr(a)->count;
  if (n == 0) return -1;
  if (from >= n || to > n || to < from || from < 0) krarray::raiseNumbers(34946, int(from), int(to), int(n));
  krarray::checkClasses(a, value);
  for (std::int64_t i = from; i < to; ++i)
    if (krarray::equalTo(value, krarray::place(a, std::uint32_t(i)))) return i;
  return -1;
}

std::int64_t kelArrayIndexOf(kelDatum* a, kelDatum* value) { return kelArrayIndexOfRange(a, value, 0, krarray::arr(a)->count); }

namespace krarray {
int insertValueAt(D* a, std::uint32_t i, D* value) {
  checkClasses(a, value);
  D* v = kelResolveOperand(value);
  std::uint8_t record[kelRec::Size];
  // The value is copied into a record before room is made. It may itself be an element of this
  // Array, and kelArrayInsertAt moves images and may reallocate the last block, after which v
  // could point at something else.
  kelSlotOf<void (*)(D*, std::uint8_t*)>(v, kelSlotToValueProp)(v, record);
  if (!kelArrayInsertAt(a, i, 1)) return 0;
  kelArrayStoreRecordAt(a, i, record);
  return 1;
}
}  // namespace krarray

int kelArrayInsertFirst(kelDatum* a, kelDatum* value) { return krarray::insertValueAt(a, 0, value); }
int kelArrayAddLast(kelDatum* a, kelDatum* value) { return krarray::insertValueAt(a, krarray::arr(a)->count, value); }

int kelArrayAddText(kelDatum* a, const char* text) {
  kelScratchString s;
  kelAssignString(&s, text);
  return kelArrayAddLast(a, &s);
}

// Destroys the range, then closes the gap by moving the later images down. The blocks stay
// allocated, and the images left above the new count are not destroyed, since they now live n
// places lower.
int kelArrayRemoveRange(kelDatum* a, std::uint32_t start, std::uint32_t n) {
  krarray::Ar* x = krarray::arr(a);
  if (!kelArrayIsResizable(a)) return 0;
  // A start above 0 in a filled Array is lenient: with 5 elements, start 3 and n 10 remove two,
  // and start 7 removes nothing. From start 0 the length must fit, so n 10 raises 34948 for
  // element 10.
  if (x->count && start) {
    if (start >= x->count) return 1;
    if (n > x->count - start) n = x->count - start;
  } else if (std::uint64_t(start) + n > x->count) {
    kelArrayElementAt(a, std::uint32_t(std::uint64_t(start) + n - 1), 0);  // raises 34948
  }
  if (!n) return 1;
  for (std::uint32_t i = start; i < start + n; ++i) krarray::destroyAt(a, i);
  std::uint32_t s = x->elementSize;
  // Goes upward so that each image is read before a later step overwrites its place.
  for (std::uint32_t i = start + n; i < x->count; ++i)
    std::memcpy(static_cast<void*>(krarray::place(a, i - n)), static_cast<void*>(krarray::place(a, i)), s);
  x->count -= n;
  return 1;
}

// Opens k fresh elements at i. With 3 elements, i = 1 and k = 2, the Array grows to 5, new
// elements 4 and 3 are destroyed, images 2 and 1 move to 4 and 3, and places 1 and 2 are
// constructed. Earlier element pointers may no longer hold afterwards.
int kelArrayInsertAt(kelDatum* a, std::uint32_t i, std::uint32_t k) {
  krarray::Ar* x = krarray::arr(a);
  if (!kelArrayIsResizable(a)) return 0;
  // An insert beyond the end first fills the space up to i with newly constructed elements.
  if (i > x->count) kelArrayReSize(a, i);
  std::uint32_t old = x->count;
  // Room at the end, then the images from i on move up by k places (moved, not copied).
  kelArrayReSize(a, old + k);
  std::uint32_t s = x->elementSize;
  // The elements that kelArrayReSize has just constructed are destroyed because moved images are
  // about to overwrite them, and anything they held would be lost.
  for (std::uint32_t m = old + k; m-- > old;) krarray::destroyAt(a, m);
  // Goes downward, so an image is moved up before its own place receives another one.
  for (std::uint32_t m = old; m-- > i;)
    std::memcpy(static_cast<void*>(krarray::place(a, m + k)), static_cast<void*>(krarray::place(a, m)), s);
  // The places still carry the bytes of images that now live higher up. They are constructed over,
  // not destroyed, as destroying them would release what the moved elements hold.
  for (std::uint32_t m = i; m < i + k; ++m) krarray::construct(a, m);
  return 1;
}

// Copies by value: the target keeps its element class and each element is converted into it. With
// equal counts the existing elements are reused, so a fixed Array can be a target; with different
// counts a fixed one raises 34949.
int kelArrayCopyFrom(kelDatum* a, kelDatum* other) {
  krarray::Ar* x = krarray::arr(a);
  krarray::Ar* y = krarray::arr(other);
  // Copying an Array onto itself, or onto one with the same blocks, must stop here, since clearing
  // the target would destroy the source.
  if (x == y || (x->table && x->table == y->table)) return 1;
  if (x->count != y->count) {
    if (!kelArrayIsResizable(a)) kelValueInternalError(34949, __FILE__, __LINE__);
    kelArrayClearElements(a);
    if (y->count) kelArrayAllocate(a, x->elementClass, y->count);
  }
  for (std::uint32_t i = 0; i < y->count; ++i) {
    krarray::D* s = krarray::place(other, i);
    krarray::D* t = krarray::place(a, i);
    if (s->classId > kelClassUIObject) kelValueInternalError(34961, __FILE__, __LINE__);
    if (kelIsAssigned(s))
      kelConvertInto(kelResolveOperand(s), t);
    else
      kelClear(t);
  }
  kelMarkAssigned(a);
  return 1;
}

int kelArrayAppend(kelDatum* a, kelDatum* other) {
  // Both counts are read before growing, so an Array appended to itself copies just its old
  // elements: with 3 elements, 0 to 2 go to 3 to 5. The places are looked up after the growth,
  // when the blocks have settled.
  std::uint32_t old = krarray::arr(a)->count, n = krarray::arr(other)->count;
  if (!kelArrayGrow(a, n)) return 0;
  for (std::uint32_t j = 0; j < n; ++j) {
    krarray::D* s = krarray::place(other, j);
    krarray::D* t = krarray::place(a, old + j);
    if (kelIsAssigned(s))
      kelConvertInto(kelResolveOperand(s), t);
    else
      kelClear(t);
  }
  return 1;
}

// Has two outcomes: a fixed Array keeps its size with every element cleared, while a resizable one
// also gives up its storage and ends with size 0, still assigned.
void kelArrayClearElements(kelDatum* a) {
  krarray::Ar* x = krarray::arr(a);
  if (!x->table) return;
  for (std::uint32_t i = 0; i < x->count; ++i) kelClear(krarray::place(a, i));
  if (kelArrayIsResizable(a)) {
    kelArrayReleaseStorage(a);
    kelMarkAssigned(a);
  }
}

namespace krarray {
// The 0-based element number of a script index (1-based), raising 34832 / 34948.
std::uint32_t scriptIndex(kelDatum* a, kelDatum* index) {
  D* v = kelResolveOperand(index);
  if (!kelIsAssigned(v)) kelValueInternalError(34832, __FILE__, __LINE__);
  std::int64_t i;
  if (v->classId == kelClassNumber) {
    // The fraction is cut after subtracting 1, so index 2.7 gives 1.7 and then element 1.
    double d = static_cast<kelNumber*>(v)->value - 1.0;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. The cast to integer below needs a value in range.
    if (!(d > -2147483649.0 && d < 2147483648.0)) raiseNumbers(34948, 0, int(arr(a)->count));
    i = std::int64_t(d);
  } else {
    kelLongInt n;
    kelInitLongInt(&n);
    if (!kelAssign(&n, v, 0)) kelValueInternalError(34832, __FILE__, __LINE__);
    i = std::int64_t(n.value) - 1;
  }
  if (i < 0 || i >= std::int64_t(arr(a)->count)) raiseNumbers(34948, int(i + 1), int(arr(a)->count));
  return std::uint32_t(i);
}
}  // namespace krarray

kelDatum* kelArrayIndex(kelDatum* a, kelDatum* index) { return kelArrayElementAt(a, krarray::scriptIndex(a, index), 0); }

// Gives a reference cell for the element instead of its address, made from the start of its block,
// the bytes in use there and the element. With 1024 places a block and 2500 elements, index 2101
// falls in block 2, where 2500 - 2048 = 452 places are in use.
std::uint32_t kelArrayIndexCell(kelDatum* a, kelDatum* index) {
  const std::uint32_t i = krarray::scriptIndex(a, index);
  krarray::D* e = kelArrayElementAt(a, i, 0);
  const krarray::Ar* x = krarray::arr(a);
  const std::uint32_t per = x->perBlock, count = x->count, k = i / per;
  const std::uint32_t places = std::min(per, count - k * per);
  return kelReferenceCell(krarray::blocksOf(a)->block[k], places * x->elementSize, e);
}

// Slots -------------------------------------------------------------------------------------
namespace krarray {
const kelClassDescription* desc(D*) { return &kArrayDesc; }
int size(D*) { return int(sizeof(Ar)); }
int classId(D*) { return kelClassArray; }
void clear(D* v) {
  kelArrayReleaseStorage(v);
  kelSetUnassigned(v);
}
// v->table is the slot table of the base datum, not the block handle that arr(v)->table means. Bit
// 0 of flags says that the value itself came from malloc and is to be freed too.
void destructor(D* v, int flags) {
  kelArrayReleaseStorage(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// The copy starts empty and resizable so that kelArrayCopyFrom may allocate its elements. It takes
// the source's flag last; set earlier, a fixed source would make the copy fail with 34949.
D* copyImageTo(D* v, void* storage) {
  D* t = static_cast<D*>(storage);
  kelInitArrayOf(t, arr(v)->elementClass, 0);
  arr(t)->resizable = 1;
  kelArrayCopyFrom(t, v);
  arr(t)->resizable = arr(v)->resizable;
  return t;
}
void dump(D* v) {
  char head[160];
  kelFormatStateDump(v, kArrayDesc.name, head, sizeof head);
  OutputDebugStringA(head);
  if (arr(v)->elementClass > kelClassUIObject) classMismatch(arr(v)->elementClass, kelClassAnyType);
  char line[64];
  std::snprintf(line, sizeof line, " : size = %u\r\n", unsigned(std::uint16_t(arr(v)->count)));
  OutputDebugStringA(line);
  for (std::uint32_t i = 0; i < arr(v)->count; ++i) {
    std::snprintf(line, sizeof line, "  %8lu: ", static_cast<unsigned long>(i));
    OutputDebugStringA(line);
    D* e = place(v, i);
    if (e)
      kelSlotOf<void (*)(D*)>(e, kelSlotDump)(e);
    else
      OutputDebugStringA("<<null>>\r\n");
  }
  OutputDebugStringA("EndArray\r\n");
}
void convertInto(D* s, D* t) { kelResultConversionError(t, s, t->classId, 0); }
// An Array has no record form. insertNear asks for the record before it makes room, so this error
// leaves the target Array unchanged.
void toValueProp(D* v, std::uint8_t*) {
  kelScriptError e{kelMsgClass, 34837};
  e.classA = v->classId;
  e.classB = kelClassValueProp;
  kelRaise(e);
}
// The slot passes source first and target second, while kelArrayCopyFrom takes the target first.
int intoArray(D* s, D* t) {
  if (!kelCheckSelf(s, t)) return 0;
  if (t->classId != kelClassArray) kelResultClassError(t, kelClassArray);
  return kelArrayCopyFrom(t, s);
}
// Element-wise operators.
template <int Generic>
int elementwise(D* a, D* b, D* r) {
  if (b->classId != kelClassArray || r->classId != kelClassArray) {
    kelSetErrorState(r);
    kelValueError(kelMsgClass, 34836);
  }
  std::uint32_t n = arr(a)->count;
  if (arr(b)->count != n) kelValueInternalError(34949, __FILE__, __LINE__);
  if (arr(r)->count != n) {
    if (!kelArrayIsResizable(r)) kelValueInternalError(34949, __FILE__, __LINE__);
    kelArrayClearElements(r);
    kelArrayAllocate(r, arr(r)->elementClass, n);
  }
  for (std::uint32_t i = 0; i < n; ++i) kelCallBinary(Generic, place(a, i), place(b, i), place(r, i));
  return 1;
}
template <int Generic, bool Invert>
int compareAll(D* a, D* b, D* r) {
  if (b->classId != kelClassArray) {
    kelSetErrorState(r);
    kelValueError(kelMsgClass, 34836);
  }
  std::uint32_t n = arr(a)->count;
  if (arr(b)->count != n) kelValueInternalError(34949, __FILE__, __LINE__);
  for (std::uint32_t i = 0; i < n; ++i) {
    kelCallBinary(Generic, place(a, i), place(b, i), r);
    if (r->classId == kelClassLogical && static_cast<kelLogical*>(r)->value == 0) break;
  }
  if (Invert && r->classId == kelClassLogical)
    static_cast<kelLogical*>(r)->value = static_cast<kelLogical*>(r)->value ? 0 : 1;
  return 1;
}
int hasLinks(D*) { return 1; }
void getLinks(D* v, std::uint32_t* a, std::uint32_t* b) {
  if (a) *a = arr(v)->link1;
  if (b) *b = arr(v)->link2;
}
void setLinks(D* v, std::uint32_t a, std::uint32_t b) {
  arr(v)->link1 = a;
  arr(v)->link2 = b;
}

// The index operators of compiled code ("[]" and "[]<", slots 393-396): the cell of the
// element that a script index names.
std::intptr_t indexRef(D* a, D* index) { return std::intptr_t(kelArrayIndexCell(a, index)); }

#define KS(f) kelAsSlot(&f)
// The heap slots are filled first, so the Array's own entries below replace whatever that step put
// in the same places.
const kelSlotTable kArrayTable = [] {
  kelSlotTable t{};
  KEL_FILL_HEAP_SLOTS(t);
  t.slot[kelSlotGetClassId] = KS(classId);
  t.slot[kelSlotDump] = KS(dump);
  t.slot[kelSlotConvertInto] = KS(convertInto);
  t.slot[kelSlotToValueProp] = KS(toValueProp);
  t.slot[46] = KS(intoArray);
  t.slot[72] = t.slot[96] = KS(elementwise<72>);
  t.slot[102] = t.slot[126] = KS(elementwise<102>);
  t.slot[134] = t.slot[158] = KS(elementwise<134>);
  t.slot[164] = t.slot[188] = KS(elementwise<164>);
  t.slot[202] = t.slot[214] = KS((compareAll<202, false>));
  t.slot[220] = t.slot[232] = KS((compareAll<220, false>));
  t.slot[238] = t.slot[250] = KS((compareAll<238, false>));
  t.slot[256] = t.slot[268] = KS((compareAll<256, false>));
  t.slot[274] = t.slot[287] = KS((compareAll<274, false>));
  // Reuses comparison 274 with the answer flipped, so these slots are the exact opposite of 274
  // and 287.
  t.slot[294] = t.slot[307] = KS((compareAll<274, true>));
  t.slot[kelSlotHasLinkWords] = KS(hasLinks);
  t.slot[kelSlotGetLinkWords] = KS(getLinks);
  t.slot[kelSlotSetLinkWords] = KS(setLinks);
  for (int n = 393; n <= 396; ++n) t.slot[n] = KS(indexRef);
  kelFillVariantSlots(t, kelClassArray);
  return t;
}();
#undef KS
}  // namespace krarray

// Size 0 makes a resizable Array without storage, and any other size a fixed one with all elements
// constructed. Since kelArrayAllocate begins by releasing the blocks that table names, table must
// be 0 by then; no line here sets it, so that rests on kelInitHeader.
void kelInitArrayOf(kelDatum* v, unsigned elementClass, std::uint32_t n) {
  kelInitHeader(v, &krarray::kArrayTable, kelClassArray, 0x13, sizeof(kelArray));
  krarray::Ar* x = krarray::arr(v);
  x->elementClass = elementClass;
  x->elementSize = std::uint32_t(kelDatumSize(elementClass));
  // An element class without a size gives perBlock 0 here instead of dividing by 0.
  x->perBlock = x->elementSize ? krarray::kBlockSize / x->elementSize : 0;
  x->blockBytes = x->elementSize * x->perBlock;
  x->resizable = n == 0 ? 1 : 0;
  if (n) kelArrayAllocate(v, elementClass, n);
  kelMarkAssigned(v);
}

// Methods ---------------------------------------------------------------------------------------
namespace krarray {
using A = kelDatum* const*;
[[noreturn]] void fixedRefused(const char* name) {
  kelScriptError e{kelMsgClass, 34947};
  e.text = name;
  kelRaise(e);
}
void requireResizable(D* a, const char* name) {
  if (!kelArrayIsResizable(a)) fixedRefused(name);
}
// The second call raises in case kelParameterError returns, which keeps the noreturn promise that
// callers such as readLong rely on.
[[noreturn]] void parameterError(const char* method, const char* parameter, int reason) {
  kelParameterError("Array", "Method", method, parameter, reason, 0);
  kelValueInternalError(34818, __FILE__, __LINE__);
}
std::int32_t readLong(D* v, const char* method, const char* parameter) {
  kelLongInt n;
  kelInitLongInt(&n);
  if (!kelAssign(&n, v, 4)) parameterError(method, parameter, 27428);
  return n.value;
}
void checkIndex(D* a, std::int64_t i, const char* method, const char* parameter) {
  if (i < 1) parameterError(method, parameter, 27418);
  if (i > std::int64_t(kelArrayCount(a))) parameterError(method, parameter, 27419);
}
// upper is set for removal, where the range must lie inside the Array: with 5 elements, index 4
// and n 2 pass and n 3 is refused. For inserting it is false, as kelArrayInsertAt can start beyond
// the end. The sum is 64-bit and cannot wrap.
void checkRange(D* a, std::int64_t i, std::int64_t n, const char* method, bool upper) {
  if (i < 1) parameterError(method, "index", 27418);
  if (n < 1) parameterError(method, "nElements", 27418);
  if (upper && i + n - 1 > std::int64_t(kelArrayCount(a))) parameterError(method, "nElements", 27421);
}
D* self(A a) { return kelResolveOperand(a[0]); }
// A result whose class may change becomes a ValueProp with a Long record written straight into it.
// One of fixed class gets the number by normal assignment from a LongInt. A null r means that the
// caller wants no result.
void storeLongResult(std::int64_t n, D* r) {
  if (!r) return;
  if (!kelIsFixedClass(r) && kelRetype(r, kelClassValueProp) && r->classId == kelClassValueProp) {
    auto* p = static_cast<kelValueProp*>(r);
    std::memset(p->record, 0, sizeof p->record);
    kelRec::setWord(p->record, kelRec::Type, kelRec::Long);
    kelRec::setWord(p->record, kelRec::Data, std::int32_t(n));
    kelMarkAssigned(r);
    return;
  }
  kelLongInt v;
  kelInitLongIntWith(&v, std::int32_t(n));
  kelAssign(r, &v, 0);
}
void storeTruth(D* r, bool b) {
  kelRetype(r, kelClassLogical);
  if (r->classId != kelClassLogical) kelResultConversionError(r, r, kelClassLogical, 0);
  kelAssignLong(r, b ? 1 : 0);
}

int isResizeable(int, A a, D* r) {
  kelClearErrorStack();
  storeTruth(r, kelArrayIsResizable(self(a)));
  return 1;
}
// Changes the flag alone. Elements and storage stay, so a fixed Array made resizable can grow from
// its present contents.
int setResizeable(int, A a, D*) {
  kelClearErrorStack();
  kelLogical b;
  kelInitLogical(&b);
  kelAssign(&b, a[1], 0);
  arr(self(a))->resizable = b.value ? 1 : 0;
  return 1;
}
int setSize(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  requireResizable(x, "setSize");
  std::int32_t n = readLong(a[1], "setSize", "size");
  // Must precede the cast: -1 would turn into 4294967295 as an unsigned size.
  if (n < 0) parameterError("setSize", "size", 27418);
  return kelArrayReSize(x, std::uint32_t(n));
}
// A negative amount shrinks: from 5 elements, -2 leaves 3, and -6 is refused because the result
// would be below 0.
int grow(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  requireResizable(x, "grow");
  std::int64_t n = std::int64_t(kelArrayCount(x)) + readLong(a[1], "grow", "grow");
  if (n < 0) parameterError("setSize", "grow", 27418);
  return kelArrayReSize(x, std::uint32_t(n));
}
int sizeOf(int, A a, D* r) {
  kelClearErrorStack();
  storeLongResult(kelArrayCount(self(a)), r);
  return 1;
}
int exchange(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  std::int32_t i = readLong(a[1], "exchange", "index1"), j = readLong(a[2], "exchange", "index2");
  checkIndex(x, i, "exchange", "index1");
  checkIndex(x, j, "exchange", "index2");
  return kelArrayExchangeAt(x, std::uint32_t(i - 1), std::uint32_t(j - 1));
}
int countOf(int, A a, D* r) {
  kelClearErrorStack();
  kelRetype(r, kelClassSmallInt);
  storeLongResult(kelArrayCountOf(self(a), a[1]), r);
  return 1;
}
int indexOf(int, A a, D* r) {
  kelClearErrorStack();
  kelRetype(r, kelClassSmallInt);
  // Adding 1 turns the 0-based position into a script index and the -1 of a failed search into 0.
  storeLongResult(kelArrayIndexOf(self(a), a[1]) + 1, r);
  return 1;
}
int contains(int, A a, D* r) {
  kelClearErrorStack();
  storeTruth(r, kelArrayIndexOf(self(a), a[1]) != -1);
  return 1;
}
template <bool First>
int addOne(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  // Raises an error naming the script method for a fixed Array; without it, kelArrayInsertAt would
  // just return 0.
  requireResizable(x, First ? "insertFirst" : "addLast");
  return First ? kelArrayInsertFirst(x, a[1]) : kelArrayAddLast(x, a[1]);
}
int removeOne(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  requireResizable(x, "remove");
  std::int32_t i = readLong(a[1], "remove", "index1");
  checkIndex(x, i, "remove", "index1");
  return kelArrayRemoveRange(x, std::uint32_t(i - 1), 1);
}
int removeRange(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  requireResizable(x, "remove");
  std::int32_t i = readLong(a[1], "remove", "index"), n = readLong(a[2], "remove", "nElements");
  checkRange(x, i, n, "remove", true);
  return kelArrayRemoveRange(x, std::uint32_t(i - 1), std::uint32_t(n));
}
template <bool All>
int removeItem(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  requireResizable(x, All ? "removeAllItems" : "removeItem");
  if (!All) {
    std::int64_t i = kelArrayIndexOf(x, a[1]);
    // Removes the first match. Nothing found gives 0, whereas removeAllItems answers 1 in that
    // case.
    return i < 0 ? 0 : kelArrayRemoveRange(x, std::uint32_t(i), 1);
  }
  if (!kelArrayCount(x)) return 1;
  checkClasses(x, a[1]);
  // Searches again from the start after each removal, as later elements have moved down. Removing
  // 4 from {4, 7, 4} takes position 0, then position 1 of {7, 4}, and ends when the search gives
  // -1.
  for (std::int64_t i; (i = kelArrayIndexOf(x, a[1])) >= 0;) kelArrayRemoveRange(x, std::uint32_t(i), 1);
  return 1;
}
int insertOne(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  requireResizable(x, "insert");
  std::int32_t i = readLong(a[1], "insert", "index1");
  // The index must name an existing element, so this form cannot insert into an empty Array or
  // just past the end; insertRange can.
  checkIndex(x, i, "insert", "index1");
  return kelArrayInsertAt(x, std::uint32_t(i - 1), 1);
}
int insertRange(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  requireResizable(x, "insert");
  std::int32_t i = readLong(a[1], "insert", "index"), n = readLong(a[2], "insert", "nElements");
  checkRange(x, i, n, "insert", false);
  return kelArrayInsertAt(x, std::uint32_t(i - 1), std::uint32_t(n));
}
template <int Offset>
int insertNear(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  requireResizable(x, Offset ? "insertAfter" : "insertBefore");
  std::int64_t i = kelArrayIndexOf(x, a[1]);
  if (i < 0) return 0;
  D* v = kelResolveOperand(a[2]);
  std::uint8_t record[kelRec::Size];
  kelSlotOf<void (*)(D*, std::uint8_t*)>(v, kelSlotToValueProp)(v, record);
  if (!kelArrayInsertAt(x, std::uint32_t(i + Offset), 1)) return 0;
  kelArrayStoreRecordAt(x, std::uint32_t(i + Offset), record);
  return 1;
}
// Replaces just the first match, and works on fixed Arrays because the size stays the same.
int replaceItem(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  std::int64_t i = kelArrayIndexOf(x, a[1]);
  if (i < 0) return 0;
  return kelArrayStoreAt(x, std::uint32_t(i), a[2]);
}
int append(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  requireResizable(x, "append");
  D* other = kelResolveOperand(a[1]);
  // An argument that is not an Array is ignored and still counts as success.
  if (other->classId != kelClassArray) return 1;
  return kelArrayAppend(x, other);
}
int empty(int, A a, D*) {
  kelClearErrorStack();
  kelArrayClearElements(self(a));
  return 1;
}
// Converts one value into each existing element without changing the size, so it works on fixed
// Arrays and does nothing on an empty one.
int fill(int, A a, D*) {
  kelClearErrorStack();
  D* x = self(a);
  D* v = kelResolveOperand(a[1]);
  if (!kelCheckAssigned(v)) return 0;
  for (std::uint32_t i = 0; i < kelArrayCount(x); ++i) kelConvertInto(v, place(x, i));
  return 1;
}

constexpr std::uint8_t Ay = kelClassArray;
// Several ids may share a name. The three exchange entries use one function, because readLong
// converts whatever class the indexes have, while Insert and Remove have separate functions for
// one and two arguments.
const kelRoutineBinding kBindings[] = {
    {Ay, 2, "isResizeable", isResizeable},
    {Ay, 3, "setResizeable", setResizeable},
    {Ay, 4, "setSize", setSize},
    {Ay, 5, "grow", grow},
    {Ay, 6, "size", sizeOf},
    {Ay, 7, "exchange", exchange},
    {Ay, 8, "exchange", exchange},
    {Ay, 9, "exchange", exchange},
    {Ay, 10, "countOf", countOf},
    {Ay, 11, "IndexOf", indexOf},
    {Ay, 12, "Contains", contains},
    {Ay, 13, "insertFirst", addOne<true>},
    {Ay, 14, "addLast", addOne<false>},
    {Ay, 15, "Remove", removeOne},
    {Ay, 16, "Remove", removeRange},
    {Ay, 17, "RemoveItem", removeItem<false>},
    {Ay, 18, "RemoveAllItems", removeItem<true>},
    {Ay, 19, "Insert", insertOne},
    {Ay, 20, "Insert", insertRange},
    {Ay, 21, "InsertBefore", insertNear<0>},
    {Ay, 22, "InsertAfter", insertNear<1>},
    {Ay, 23, "ReplaceItem", replaceItem},
    {Ay, 24, "Append", append},
    {Ay, 25, "Empty", empty},
    {Ay, 26, "Fill", fill},
};
}  // namespace krarray

const kelRoutineBinding* kelArrayBindings(int* count) {
  *count = int(sizeof krarray::kBindings / sizeof krarray::kBindings[0]);
  return krarray::kBindings;
}

// The class record's constructors: a default Array in given storage (answers the storage), and
// one from the compiler's image of a declaration (element class byte, 32-bit size; size 0 gives
// a resizable Array), answering the image size.
namespace krarray {
// Null storage is handed back as null, with nothing constructed.
void* constructArray(void* storage, std::uintptr_t) {
  if (storage) kelInitArray(static_cast<D*>(storage));
  return storage;
}
int arrayFromImage(void* storage, const void* image) {
  const auto* p = static_cast<const unsigned char*>(image);
  std::uint32_t n;
  // The size starts at byte 1 and so may be unaligned, which is why it is copied out rather than
  // read through a pointer. Class byte 0 with size 10 gives a fixed Array of 10 elements of any
  // type.
  std::memcpy(&n, p + 1, 4);
  kelInitArrayOf(static_cast<D*>(storage), p[0] ? p[0] : unsigned(kelClassAnyType), n);
  return int(sizeof(Ar));
}
}  // namespace krarray
const kelEntryPoint kelArrayConstructors[2] = {reinterpret_cast<kelEntryPoint>(&krarray::constructArray),
                                               reinterpret_cast<kelEntryPoint>(&krarray::arrayFromImage)};
