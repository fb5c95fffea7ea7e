// Order and key ranges of a filter structure: the order mode and index, the explicit range
// a user sets, a link's range turned into field expressions, and the range derived from
// the field expressions so that the engine scans only the keys the filters can match.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fltcomp.h"
#include "coresvc/fltstruct.h"
#include "coresvc/fmttyped.h"
#include "idxlist.h"
#include "coresvc/tablelink.h"

using namespace coresvc::flt;

namespace {

// The largest derived range in bytes, counting the terminator of each text.
constexpr size_t kDeriveArea = 1536;

// A view of one compiled block.
struct Tree {
  // Nodes refer to each other by byte offsets into this area, and constants by offsets into the
  // literal area behind it.
  const BYTE* nodes;
  size_t nodeSize;
  const BYTE* lits;
  size_t litSize;
  // A read past the end gives 0 instead of touching foreign memory; memcpy is used because an
  // offset need not be aligned.
  WORD W(size_t off) const {
    WORD v = 0;
    if (off + 2 <= nodeSize) std::memcpy(&v, nodes + off, 2);
    return v;
  }
  DWORD D(size_t off) const {
    DWORD v = 0;
    if (off + 4 <= nodeSize) std::memcpy(&v, nodes + off, 4);
    return v;
  }
  // Vouches only for the two leading DWORDs, class and operator. Operands lie behind them and rely
  // on the bounds test in W.
  bool Valid(size_t off) const { return off + 8 <= nodeSize; }
};

bool TreeOf(const BYTE* block, Tree* t) {
  if (!block) return false;
  WORD size, nodeStart, litStart;
  std::memcpy(&size, block + 2, 2);
  std::memcpy(&nodeStart, block + 6, 2);
  std::memcpy(&litStart, block + 8, 2);
  // The starts must rise from the 10 byte header to the total size. With nodes at 10, literals at
  // 60 and size 80 there are 50 bytes of nodes and 20 of literals.
  if (nodeStart < 10 || litStart < nodeStart || litStart > size) return false;
  *t = Tree{block + nodeStart, size_t(litStart - nodeStart), block + litStart, size_t(size - litStart)};
  return true;
}

// What the filters say about one key field. DeriveRange can use only Exact and Bounded; Excluded
// narrows nothing and ends the range just as None does.
enum class Kind { None, Exact, Excluded, Bounded };
struct Bound {
  Kind kind = Kind::None;
  // Set by the first equality, after which further candidates for the field are ignored.
  bool frozen = false;
  std::string exact, low, high;
  bool hasLow = false, hasHigh = false;
};

// Whether the subtree at off names field k.
bool Names(const Tree& t, size_t off, WORD k, int depth = 0) {
  // The depth limit ends the walk even when offsets form a loop; what lies deeper counts as not
  // naming the field.
  if (depth > 500 || !t.Valid(off)) return false;
  DWORD cls = t.D(off);
  // The class decides where the operands are: a field node (4) has its number at 8, class 1 one
  // child at 8, class 2 children at 8 and 10, class 3 at 12 and 14.
  if (cls == 4) return t.W(off + 8) == k;
  if (cls == 1) return Names(t, t.W(off + 8), k, depth + 1);
  if (cls == 2) return Names(t, t.W(off + 8), k, depth + 1) || Names(t, t.W(off + 10), k, depth + 1);
  if (cls == 3) return Names(t, t.W(off + 12), k, depth + 1) || Names(t, t.W(off + 14), k, depth + 1);
  return false;
}

// The value text of a constant node for a key field of the given descriptor.
std::string ValueText(const Tree& t, size_t off, const ZqeFieldDesc& f) {
  WORD type = t.W(off + 8), size = t.W(off + 10), lit = t.W(off + 12);
  // An empty result means no usable value, which leaves that side of the range open.
  if (lit >= t.litSize) return std::string();
  const BYTE* p = t.lits + lit;
  size_t room = t.litSize - lit;
  char buffer[256] = {};
  // Refuses a literal that would reach beyond the literal area.
  auto read = [&](void* v, size_t n) {
    if (room < n) return false;
    std::memcpy(v, p, n);
    return true;
  };
  switch (f.type) {
    case ZQE_FLD_ALPHA: {
      // Here and in the cases below the constant must have the field's own type; nothing is
      // converted.
      if (type != ZQE_FLD_ALPHA) return std::string();
      size_t n = strnlen(reinterpret_cast<const char*>(p), room);
      // length counts the terminator, so a length of 21 allows 20 characters; with length 0 the
      // declared units1 applies.
      size_t max = f.length ? size_t(f.length) - 1 : size_t(f.units1);
      if (n > max) n = max;
      (void)size;
      return std::string(reinterpret_cast<const char*>(p), n);
    }
    case ZQE_FLD_SHORT: {
      SHORT v;
      if (type != ZQE_FLD_SHORT || !read(&v, 2)) return std::string();
      FormatShortInt(buffer, nullptr, v, 0);
      return buffer;
    }
    case ZQE_FLD_USHORT: {
      WORD v;
      if (type != ZQE_FLD_USHORT || !read(&v, 2)) return std::string();
      FormatLongInt(buffer, nullptr, LONG(v), 0);
      return buffer;
    }
    case ZQE_FLD_LONG: {
      LONG v;
      if (type != ZQE_FLD_LONG || !read(&v, 4)) return std::string();
      FormatLongInt(buffer, nullptr, v, 0);
      return buffer;
    }
    case ZQE_FLD_ULONG: {
      DWORD v;
      if (type != ZQE_FLD_ULONG || !read(&v, 4)) return std::string();
      // Values above 0x7FFFFFFF would turn negative as a LONG, so 3000000000 is formatted through
      // a double.
      if (v <= 0x7FFFFFFF)
        FormatLongInt(buffer, nullptr, LONG(v), 0);
      else
        FormatDouble(buffer, nullptr, double(v), 0);
      return buffer;
    }
    case ZQE_FLD_NUMBER: {
      double v;
      if (type != ZQE_FLD_NUMBER || !read(&v, 8)) return std::string();
      FormatDouble(buffer, nullptr, v, 0);
      return buffer;
    }
  }
  return std::string();
}

// Reads one candidate: a comparison of field k with a constant, possibly below not nodes.
void Candidate(const Tree& t, size_t off, bool negated, WORD k, const ZqeFieldDesc& f, Bound& b) {
  int depth = 0;
  // Strips the not nodes above the comparison. Each one flips negated, so two of them cancel out.
  while (t.Valid(off) && t.D(off) == 1 && t.D(off + 4) == 9 && depth++ < 500) {
    negated = !negated;
    off = t.W(off + 8);
  }
  if (!t.Valid(off) || t.D(off) != 2) return;
  DWORD op = t.D(off + 4);
  // Only the six comparisons 3 to 8 can give a bound; and, or and other operators end here.
  if (op < 3 || op > 8) return;
  size_t l = t.W(off + 8), r = t.W(off + 10), c;
  auto isField = [&](size_t n) { return t.Valid(n) && t.D(n) == 4 && t.W(n + 8) == k; };
  auto isConst = [&](size_t n) { return t.Valid(n) && t.D(n) == 5; };
  if (isField(l) && isConst(r)) {
    c = r;
  } else if (isConst(l) && isField(r)) {
    c = l;
    // mirrored: k stands second
    static const DWORD kMirror[9] = {0, 0, 0, 3, 4, 6, 5, 8, 7};
    // With the constant first the operator turns round: 100 >= k is 7 and becomes 8, k <= 100.
    op = kMirror[op];
  } else {
    return;
  }
  if (negated) {
    static const DWORD kComplement[9] = {0, 0, 0, 4, 3, 8, 7, 6, 5};
    // A negated comparison becomes its opposite: not (k > 5) is 5 and becomes 8, k <= 5.
    op = kComplement[op];
  }
  if (b.frozen) return;
  std::string v = ValueText(t, c, f);
  switch (op) {
    case 3:  // equal
      b.kind = Kind::Exact;
      b.exact = v;
      b.frozen = true;
      break;
    case 4: b.kind = Kind::Excluded; break;
    // Strict and inclusive comparisons give the same bound. For k > 5 the range still admits 5,
    // and the installed filter removes it. A second lower bound replaces the first, which is sound
    // because both conditions must hold.
    case 5:  // greater
    case 7:  // greater or equal
      b.kind = Kind::Bounded;
      b.low = v;
      b.hasLow = true;
      break;
    case 6:  // less
    case 8:  // less or equal
      b.kind = Kind::Bounded;
      b.high = v;
      b.hasHigh = true;
      break;
  }
}

// Walks and nodes, and or nodes below an odd number of not nodes.
void Collect(const Tree& t, size_t off, bool negated, WORD k, const ZqeFieldDesc& f, Bound& b, int depth = 0) {
  if (depth > 500 || !t.Valid(off)) return;
  DWORD cls = t.D(off), op = t.D(off + 4);
  // Both sides of an and must hold, so each may narrow the range. Not (a or b) equals not a and
  // not b, hence the second case. A plain or is not entered: k = 1 or k = 2 fixes no single value.
  if (cls == 2 && ((op == 10 && !negated) || (op == 11 && negated))) {
    Collect(t, t.W(off + 8), negated, k, f, b, depth + 1);
    Collect(t, t.W(off + 10), negated, k, f, b, depth + 1);
    return;
  }
  if (cls == 1 && op == 9) {
    // A not above an and or an or is carried down by flipping negated; any other not is left for
    // Candidate to strip.
    size_t child = t.W(off + 8);
    if (t.Valid(child) && t.D(child) == 2 && (t.D(child + 4) == 10 || t.D(child + 4) == 11))
      return Collect(t, child, !negated, k, f, b, depth + 1);
  }
  if (Names(t, off, k)) Candidate(t, off, negated, k, f, b);
}

// Each text, even an empty one, ends in a zero byte, because readers find their place in the range
// by counting texts.
void Append(std::string& buffer, const std::string& text) {
  buffer += text;
  buffer += '\0';
}

}  // namespace

namespace coresvc::flt {

// The range derived from the compiled field expressions for the target's key fields; the
// structure's range when any value is known (not explicit), none otherwise.
WORD DeriveRange(TableLink* link, FilterStruct* fs, const ZqeIndexDesc* target) {
  // The old range is freed before anything is checked, so a caller that still needs it must detach
  // it first, as Reconcile does.
  fastfree(fs->range);
  fs->range = nullptr;
  fs->rangeLength = 0;
  fs->partial = 0;
  if (!link || !link->fieldDescs || !target) return 0;
  std::vector<Tree> trees;
  for (DWORD i = 0; i < fs->fieldCount; i++) {
    Tree t;
    // Works on compiled blocks alone: changed texts must have been compiled before, and a slot
    // without a valid block adds no condition.
    if (fs->slots[i] && TreeOf(fs->slots[i]->compiled, &t)) trees.push_back(t);
  }
  // Layout: one text per leading key field with an exact value, then the low and the high text of
  // the next field. For A = 5 and B >= 10 on the key A, B the texts are 5, 10 and an empty one, 6
  // bytes with terminators.
  std::string buffer;
  bool exactAppended = false, any = false;
  for (WORD i = 0; i < target->keyFieldCount && i < 16; i++) {
    WORD k = target->keyFields[i];
    if (k < 1 || k > link->cursorProps.fields) break;
    const ZqeFieldDesc& f = link->fieldDescs[k - 1];
    Bound b;
    // The field expressions all apply together, so each tree may add to the same bound, starting
    // at its root at offset 0.
    for (const Tree& t : trees) Collect(t, 0, false, k, f, b);
    bool last = i + 1 == target->keyFieldCount;
    if (b.kind == Kind::Exact) {
      Append(buffer, b.exact);
      any |= !b.exact.empty();
      exactAppended = true;
      // Every key field is exact; two empty texts keep the closing low and high pair in place.
      if (last) {
        Append(buffer, "");
        Append(buffer, "");
        break;
      }
      continue;
    }
    if (b.kind == Kind::Bounded) {
      Append(buffer, b.low);
      Append(buffer, b.high);
      any |= !b.low.empty() || !b.high.empty();
      // Keys are sorted by later fields only within one value of this field, so nothing behind a
      // bounded field can narrow the range.
      break;
    }
    // An unbounded field ends the exact run with an open pair; without exact values before it
    // there is no range at all.
    if (exactAppended) {
      Append(buffer, "");
      Append(buffer, "");
    }
    break;
  }
  // Nothing but empty texts would restrict nothing.
  if (!any) return 0;
  if (buffer.size() > kDeriveArea) return 0;  // beyond the work area: no range rather than a cut one
  char* range = static_cast<char*>(fastmalloc(DWORD(buffer.size() + 1)));
  if (!range) return SRVERR_OUT_OF_MEMORY;
  std::memcpy(range, buffer.data(), buffer.size());
  range[buffer.size()] = 0;
  fs->range = range;
  fs->rangeLength = LONG(buffer.size());
  return 0;
}

}  // namespace coresvc::flt

SRVAPI int FLsetFilterIndex(FilterStruct* fs, unsigned mode, ZqeIndexDesc* desc) {
  if (!fs) return 0;
  mode &= FLT_ORDER_MASK;
  // Keep leaves everything as it was, the index included. The other modes are only noted here;
  // Reconcile acts on them at the next switch.
  if (mode == FLT_ORDER_KEEP) return 0;
  fs->flags = (fs->flags & ~DWORD(FLT_ORDER_MASK)) | mode;
  if (mode != FLT_ORDER_OWN) return 0;
  TableLink* link = fs->link;
  const ZqeIndexDesc* current = fs->index ? fs->index : link ? &link->indexDesc : nullptr;
  // Range values belong to the key fields of one index, so a different index discards them, while
  // choosing the same one keeps them. The descriptor is stored by pointer and must stay alive
  // until the filter is applied.
  if (!MTDsameIndex(link, desc, current)) {
    fs->index = desc;
    fastfree(fs->range);
    fs->range = nullptr;
    fs->rangeLength = 0;
    fs->flags &= ~DWORD(FLT_EXPLICIT_RANGE | FLT_RANGE_CHANGED);
  }
  return 0;
}

SRVAPI int FLgetFilterIndex(FilterStruct* fs, unsigned* flags, ZqeIndexDesc** desc) {
  if (!fs) return 0;
  // The link's own descriptor is remembered in the structure, so a later change of the link's
  // index shows through this pointer.
  if (!fs->index && fs->link) fs->index = &fs->link->indexDesc;
  if (flags) *flags = fs->flags;
  if (desc) *desc = fs->index;
  return 0;
}

SRVAPI int FLsetOrderRange(FilterStruct* fs, char* buffer, unsigned length, int partial) {
  if (!fs) return 0;
  fastfree(fs->range);
  fs->range = nullptr;
  fs->rangeLength = 0;
  fs->partial = 0;
  // Two empty texts take 2 bytes, so only a longer buffer can hold a value. It is then taken over
  // and later released with fastfree, so it must come from fastmalloc; a shorter one stays with
  // the caller.
  if (length > 2) {
    fs->range = buffer;
    fs->rangeLength = LONG(length);
    fs->partial = partial;
    // An explicit range also selects the structure's own order and keeps DeriveRange from
    // replacing it.
    fs->flags = (fs->flags & ~DWORD(FLT_ORDER_MASK)) | FLT_ORDER_OWN | FLT_EXPLICIT_RANGE | FLT_RANGE_CHANGED;
  } else {
    // Removing the range is a change too: the mark makes the next switch clear the link's range.
    fs->flags = (fs->flags & ~DWORD(FLT_EXPLICIT_RANGE)) | FLT_RANGE_CHANGED;
  }
  return 0;
}

SRVAPI WORD FLgetOrderRange(FilterStruct* fs, char** buffer, unsigned* length, int* partial) {
  if (buffer) *buffer = nullptr;
  if (length) *length = 0;
  if (partial) *partial = 0;
  // A range derived from the field filters is not reported, only one that was set explicitly.
  if (!fs || !(fs->flags & FLT_EXPLICIT_RANGE) || !fs->range || fs->rangeLength <= 0) return 0;
  // The caller gets its own copy and must free it with fastfree.
  char* copy = static_cast<char*>(fastmalloc(DWORD(fs->rangeLength) + 1));
  if (!copy) return SRVERR_OUT_OF_MEMORY;
  std::memcpy(copy, fs->range, size_t(fs->rangeLength));
  copy[fs->rangeLength] = 0;
  if (buffer)
    *buffer = copy;
  else
    fastfree(copy);
  if (length) *length = unsigned(fs->rangeLength);
  if (partial) *partial = fs->partial;
  return 0;
}

namespace {

// Turns a value into a string literal of the expression language; 5" becomes "5\"".
std::string Quoted(const std::string& v) {
  std::string out = "\"";
  for (char c : v) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

SRVAPI WORD FLappendRangeToFilter(TableLink* link, FilterStruct* fs, APInfo* app) {
  if (!link || !fs || !link->rangeValues || link->rangeValuesSize < 3) return 0;
  std::vector<std::string> texts;
  const char* p = reinterpret_cast<const char*>(link->rangeValues);
  size_t size = link->rangeValuesSize, at = 0;
  // Splits the range at its zero bytes; strnlen keeps the last text inside the buffer even if it
  // lacks a terminator.
  while (at < size) {
    size_t n = strnlen(p + at, size - at);
    texts.emplace_back(p + at, n);
    at += n + 1;
  }
  if (texts.size() < 2) return 0;
  const ZqeIndexDesc& ix = link->indexDesc;
  // The last two texts are the low and high bound. From 5, 10 and an empty text, one exact value
  // remains.
  size_t exacts = texts.size() - 2;
  auto current = [&](WORD k) {
    const char* e = FLgetFldFilterExpr(fs, k);
    return std::string(e ? e : "");
  };
  int position = 0;
  WORD k = 0;
  for (size_t i = 0; i < exacts; i++) {
    if (i >= ix.keyFieldCount || i >= 16) return 0;
    k = ix.keyFields[i];
    // An empty text means no value for that field. "Blank" is a value like any other.
    if (texts[i].empty()) continue;
    std::string e = current(k);
    // An existing expression is kept and joined with and: >3 and the value 5 give (>3) AND "5".
    std::string text = (e.empty() ? "" : "(" + e + ") AND ") + Quoted(texts[i]);
    WORD r = FLsetFldFilterExpr(fs, app, k, text.c_str(), &position);
    if (r) return r;
  }
  if (exacts >= ix.keyFieldCount || exacts >= 16) return 0;
  k = ix.keyFields[exacts];
  const char* ops[2] = {">= \"", "<= \""};
  for (int side = 0; side < 2; side++) {
    const std::string& v = texts[exacts + size_t(side)];
    // An empty bound is open on that side and adds nothing.
    if (v.empty()) continue;
    std::string e = current(k);
    std::string q = Quoted(v);
    // The operator already carries the opening quote, so the one from Quoted is cut off. Bounds 10
    // and 20 on an empty field give (>= "10") first. The second pass reads that back and stores
    // ((>= "10")) AND ( <= "20").
    std::string text = "(" + (e.empty() ? "" : e + ") AND ( ") + ops[side] + q.substr(1) + ")";
    WORD r = FLsetFldFilterExpr(fs, app, k, text.c_str(), &position);
    if (r) return r;
  }
  return 0;
}
