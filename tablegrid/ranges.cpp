// Data-dependent range lists of a column: nodes holding their own copies of the ranges, kept
// in the order that decides between overlapping ranges; values compared by the field's type,
// texts under the table's language driver.
#include <cstdlib>
#include <cstring>

#include "coresvc/dbsvc.h"
#include "tgview.h"
#include "vrplat/lebytes.h"

namespace tablegrid {

namespace le = vrplat::le;

// Type 0 qualifies only with a nonzero subtype. A refused type gets size 0 below, so
// RangeDuplicate gives null and RangeListInsert leaves its list as it was.
bool FieldAllowsRanges(const ZqeFieldDesc& d) {
  switch (d.type) {
    case 0: return d.subType != 0;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13: return true;
    default: return false;
  }
}

// Bytes taken by one bound. These widths must agree with what RangeCompareValues reads for the
// same type, such as 8 for the types it compares as doubles.
LONG RangeValueSize(const ZqeFieldDesc& d) {
  if (!FieldAllowsRanges(d)) return 0;
  switch (d.type) {
    case 1: return 256;
    case 4:
    case 5:
    case 12: return 2;
    case 7:
    case 8:
    case 11: return 8;
    default: return 4;
  }
}

// Both bounds keep their full slots even when blank or absent, so a 2-byte type takes the head
// plus 4 bytes and a text the head plus 512.
LONG RangeRecordSize(const ZqeFieldDesc& d) {
  LONG n = RangeValueSize(d);
  return n ? RANGE_HEAD_SIZE + 2 * n : 0;
}

// Null stands for a blank bound, which RangeCompareValues sorts below every value.
const BYTE* RangeLowBound(const BYTE* r) { return r[RANGE_FLAGS] & RANGE_LOW_BLANK ? nullptr : r + RANGE_HEAD_SIZE; }
const BYTE* RangeHighBound(const BYTE* r, const ZqeFieldDesc& d) {
  BYTE f = r[RANGE_FLAGS];
  if ((f & RANGE_LOW_BLANK) && (f & RANGE_HIGH_BLANK)) return nullptr;
  return r + RANGE_HEAD_SIZE + RangeValueSize(d);
}

namespace {

// Comparing instead of subtracting cannot overflow, and a double holds every 32-bit integer
// exactly.
int Sign(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

int CompareText(const char* a, const char* b, hZqeLd ld) {
  char x[257], y[257];
  // At most 256 characters are copied and a terminator added, so a text filling its whole slot
  // still ends.
  lstrcpynA(x, a, 257);
  lstrcpynA(y, b, 257);
  char cx[257], cy[257];
  // Both texts are converted or neither is, since a converted text set against an unconverted one
  // would compare in different character sets.
  bool converted = VNMansiToOemLd(x, cx, ld) == 0 && VNMansiToOemLd(y, cy, ld) == 0;
  const char* p = converted ? cx : x;
  const char* q = converted ? cy : y;
  if (ld) return Engine().ldStrnCmp(ld, p, q, 256);
  return std::strcmp(p, q);
}

}  // namespace

int RangeCompareValues(const void* a, const void* b, const ZqeFieldDesc& d, hZqeLd ld) {
  // Null sorts first: null against a value gives -1, two nulls give 0.
  if (!a || !b) return a ? 1 : b ? -1 : 0;
  const BYTE* x = static_cast<const BYTE*>(a);
  const BYTE* y = static_cast<const BYTE*>(b);
  switch (d.type) {
    case 1: return CompareText(reinterpret_cast<const char*>(x), reinterpret_cast<const char*>(y), ld);
    case 4:
    case 5: return Sign(SHORT(le::Get16(x)), SHORT(le::Get16(y)));
    case 12: return Sign(le::Get16(x), le::Get16(y));
    case 0:
    case 13: return Sign(le::Get32(x), le::Get32(y));
    case 2:
    case 6:
    case 10: return Sign(LONG(le::Get32(x)), LONG(le::Get32(y)));
    default: {
      double p, q;
      // Copying the bytes avoids reading a double from an address in the record that may not be
      // aligned for one.
      std::memcpy(&p, x, 8);
      std::memcpy(&q, y, 8);
      return Sign(p, q);
    }
  }
}

// The caller owns the copy and releases it with free. Null means no range, a type without ranges,
// or no memory.
BYTE* RangeDuplicate(const BYTE* range, const ZqeFieldDesc& d) {
  LONG size = RangeRecordSize(d);
  if (!range || !size) return nullptr;
  BYTE* copy = static_cast<BYTE*>(std::malloc(size_t(size)));
  if (copy) std::memcpy(copy, range, size_t(size));
  return copy;
}

// Orders by low bound, then by high bound: 1 to 5 without the 5 comes before 1 to 5 with it, and
// both before 1 with no upper limit.
int RangeCompare(const BYTE* a, const BYTE* b, const ZqeFieldDesc& d, hZqeLd ld) {
  int c = RangeCompareValues(RangeLowBound(a), RangeLowBound(b), d, ld);
  if (c) return c;
  bool ai = a[RANGE_FLAGS] & RANGE_LOW_INCLUDED, bi = b[RANGE_FLAGS] & RANGE_LOW_INCLUDED;
  // A range including its low bound starts earlier, so it goes first.
  if (ai != bi) return ai ? -1 : 1;
  bool an = a[RANGE_FLAGS] & RANGE_NO_HIGH, bn = b[RANGE_FLAGS] & RANGE_NO_HIGH;
  if (an || bn) return an == bn ? 0 : an ? 1 : -1;
  c = RangeCompareValues(RangeHighBound(a, d), RangeHighBound(b, d), d, ld);
  if (c) return c;
  ai = a[RANGE_FLAGS] & RANGE_HIGH_INCLUDED;
  bi = b[RANGE_FLAGS] & RANGE_HIGH_INCLUDED;
  return ai == bi ? 0 : ai ? 1 : -1;
}

// With 10 included and 20 excluded, 10 is inside and 20 is not. The result is the record passed
// in, not a copy.
const BYTE* RangeContains(const void* value, const BYTE* r, const ZqeFieldDesc& d, hZqeLd ld) {
  BYTE f = r[RANGE_FLAGS];
  int c = RangeCompareValues(value, RangeLowBound(r), d, ld);
  if (c < 0 || (c == 0 && !(f & RANGE_LOW_INCLUDED))) return nullptr;
  if (f & RANGE_NO_HIGH) return r;
  c = RangeCompareValues(value, RangeHighBound(r, d), d, ld);
  if (c > 0 || (c == 0 && !(f & RANGE_HIGH_INCLUDED))) return nullptr;
  return r;
}

// Bounds are compared by value rather than by bytes, so leftover bytes behind a text's terminator
// make no difference.
bool RangeEqual(const BYTE* a, const BYTE* b, const ZqeFieldDesc& d, hZqeLd ld) {
  if (a[RANGE_FLAGS] != b[RANGE_FLAGS] || std::memcmp(a, b, 10) != 0) return false;  // colours and font
  if (RangeCompareValues(RangeLowBound(a), RangeLowBound(b), d, ld)) return false;
  return (a[RANGE_FLAGS] & RANGE_NO_HIGH) || RangeCompareValues(RangeHighBound(a, d), RangeHighBound(b, d), d, ld) == 0;
}

// The count receives the nodes passed, which is the new node's zero-based position; when memory
// runs out, list and count stay untouched.
RangeNode* RangeListInsert(RangeNode* list, const BYTE* range, const ZqeFieldDesc& d, hZqeLd ld, LONG* count) {
  BYTE* copy = RangeDuplicate(range, d);
  if (!copy) return list;
  RangeNode* node = static_cast<RangeNode*>(std::malloc(sizeof(RangeNode)));
  if (!node) {
    std::free(copy);
    return list;
  }
  node->range = copy;
  LONG passed = 0;
  RangeNode** link = &list;
  // Going past equal ranges puts a duplicate behind the older one.
  while (*link && RangeCompare(copy, (*link)->range, d, ld) >= 0) {
    link = &(*link)->next;
    ++passed;
  }
  node->next = *link;
  *link = node;
  if (count) *count = passed;
  return list;
}

// Removes just the first equal range. Pointers that RangeListFind gave into that node die with it.
RangeNode* RangeListRemove(RangeNode* list, const BYTE* range, const ZqeFieldDesc& d, hZqeLd ld) {
  for (RangeNode** link = &list; *link; link = &(*link)->next) {
    if (RangeEqual((*link)->range, range, d, ld)) {
      RangeNode* gone = *link;
      *link = gone->next;
      std::free(gone->range);
      std::free(gone);
      break;
    }
  }
  return list;
}

// The first match in list order wins: with 1 to 10 and 5 to 8, the value 6 gets 1 to 10. The list
// keeps ownership of the result.
const BYTE* RangeListFind(const RangeNode* list, const void* value, const ZqeFieldDesc& d, hZqeLd ld) {
  for (; list; list = list->next)
    if (RangeContains(value, list->range, d, ld)) return list->range;
  return nullptr;
}

RangeNode* RangeListCopy(const RangeNode* list, const ZqeFieldDesc& d, hZqeLd ld) {
  RangeNode* copy = nullptr;
  // A range whose copy finds no memory is left out and the rest still follow.
  for (; list; list = list->next) copy = RangeListInsert(copy, list->range, d, ld, nullptr);
  return copy;
}

// The next link is read after the call, so the function must not free the node it is visiting.
void RangeListForEach(RangeNode* list, void (*function)(BYTE* range, void* arguments), void* arguments) {
  for (; list; list = list->next) function(list->range, arguments);
}

// Returns null so that the caller can clear its list pointer in the same statement.
RangeNode* RangeListFree(RangeNode* list) {
  while (list) {
    RangeNode* next = list->next;
    std::free(list->range);
    std::free(list);
    list = next;
  }
  return nullptr;
}

}  // namespace tablegrid
