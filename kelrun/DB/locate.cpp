// Locate of a TCursor: finding a record by field values, or by field values and a pattern on
// one more field, with a read-only clone of the cursor that the search moves. The clone may
// take a better index, a range of key values or a direct key lookup; only a record found
// moves the cursor. The search is kept between calls, so locateNext and locatePrior go on
// from the cursor's record with what the first call built.
#include "DB/locate.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "DB/engine.h"
#include "RTL/pattern.h"
#include "kelrun/RTL/array.h"

namespace keldb {

LocateValue::LocateValue() { kelInitAnyType(v()); }
LocateValue::~LocateValue() { kelDestroy(v()); }

LocateState::~LocateState() {
  if (!search) return;
  if (patternFilter) Engine().dropFilter(search, patternFilter);
  if (exactFilter) Engine().dropFilter(search, exactFilter);
  Engine().closeCursor(&search);
}

namespace krlocate {

enum : WORD {
  kIllegalArgument = 35139,
  kWrongArgCount = 35136,
  kNoArguments = 35135,
  kLocateFailed = 35134,
  kLocateError = 35078,
  kNotAField = 35090,
  kIllegalLocateField = 35161,
};

// A value in local storage of a class, destroyed when it goes out of scope.
struct Held {
  alignas(8) unsigned char storage[72] = {};
  kelDatum* v() { return reinterpret_cast<kelDatum*>(storage); }
  explicit Held(void (*init)(kelDatum*)) { init(v()); }
  ~Held() { kelDestroy(v()); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// The value class a field's values read as (none: the value is compared as it is).
using InitFn = void (*)(kelDatum*);
InitFn classOfField(const ZqeFieldDesc* d) {
  if (!d) return nullptr;
  switch (d->type) {
    case ZQE_FLD_ALPHA: return kelInitString;
    case ZQE_FLD_SHORT: return kelInitSmallInt;
    case ZQE_FLD_LONG:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_ULONG: return kelInitLongInt;
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_BCD:
    case ZQE_FLD_FLOATIEEE: return d->subType == ZQE_SUB_MONEY ? kelInitCurrency : kelInitNumber;
    case ZQE_FLD_LOGICAL: return kelInitLogical;
    case ZQE_FLD_DATE: return kelInitDate;
    case ZQE_FLD_TIME: return kelInitTime;
    case ZQE_FLD_TIMESTAMP: return kelInitDateTime;
    default: return nullptr;
  }
}

bool blankValue(kelDatum* v) {
  kelDatum* x = kelResolveOperand(v);
  return !kelIsAssigned(x) || kelIsBlank(x);
}

// The text of a value for a pattern (a value of another class through its text form); false
// when it has none.
bool textOf(kelDatum* v, std::string* out) {
  kelDatum* x = kelResolveOperand(v);
  if (x->classId == kelClassString || x->classId == kelClassMemo) {
    *out = kelTextOf(x);
    return true;
  }
  Held s(kelInitString);
  try {
    kelAssign(s.v(), x, 0);
  } catch (const kelScriptError&) {
    return false;
  }
  if (!kelIsAssigned(s.v())) return false;
  *out = kelTextOf(s.v());
  return true;
}

// The fixed text a pattern's matches begin with, for a partial key range and a filter: in
// the simple style the text before the first wildcard or special character; in the advanced
// style only a pattern anchored with "^" and without a choice has one, and it ends before a
// character that a repeat makes optional.
bool linkHasRange(const TableLink* l) {
  if (!l->rangeValues || !l->rangeValuesSize) return false;
  for (DWORD i = 0; i < l->rangeValuesSize; ++i)
    if (l->rangeValues[i]) return true;
  return false;
}

}  // namespace krlocate

// ---- The search ----------------------------------------------------------------------------

namespace krlocate {

struct PatternSearch {
  kelPattern* pattern = nullptr;  // none in blank mode
  bool blankMode = false;
  bool advanced = false;  // the wildcard style it was compiled in
  std::string prefix;     // the pattern's fixed leading text
};

// The search of one call: the cursor, its state, the values converted to the fields' classes.
class Search {
 public:
  Search(CursorObj* c, LocateState* st, const PatternSearch* p, bool ignoreCase)
      : c_(c), st_(st), p_(p), ignoreCase_(ignoreCase) {}

  // Converts the exact values into their fields' classes; false (with the comparison error
  // 35108) when one does not convert.
  bool convert(const std::vector<WORD>& fields, kelDatum* const* values, std::size_t exact, int* err) {
    for (std::size_t i = 0; i < exact; ++i) {
      kelDatum* want = kelResolveOperand(values[i]);
      InitFn init = classOfField(FMfldDesc(c_->link, fields[i]));
      auto held = std::make_unique<LocateValue>();
      if (blankValue(want) || !init) {
        if (!blankValue(want)) kelAssign(held->v(), want, 0);
      } else {
        Held typed(init);
        bool ok = true;
        try {
          kelAssign(typed.v(), want, 0);
        } catch (const kelScriptError&) {
          ok = false;
        }
        if (!ok || !kelIsAssigned(typed.v())) {
          *err = kDifferentTypes;
          return false;
        }
        kelAssign(held->v(), typed.v(), 0);
      }
      converted_.push_back(std::move(held));
    }
    return true;
  }
  kelDatum* value(int i) { return converted_[std::size_t(i)]->v(); }

  // Whether the record in `record` (read from the clone) matches: the fields still compared,
  // then the pattern on the last field.
  bool matches(const std::vector<WORD>& fields, BYTE* record, int* err) {
    TableLink* l = c_->link;
    BYTE* keptBuffer = l->recordBuffer;
    const DWORD keptState = l->recordState;
    const hZqeCur keptCursor = l->cursor;
    l->recordBuffer = record;
    l->cursor = st_->search;
    l->recordState |= TLR_CURRENT;
    bool match = true;
    try {
      for (int i : st_->compare) {
        if (!match) break;
        Held got(kelInitAnyType);
        if (c_->readField(fields[std::size_t(i)], got.v()) != 0) {
          // In a pattern search an exact field that cannot be read counts as matching.
          match = p_ != nullptr;
          continue;
        }
        kelDatum* want = value(i);
        const bool wantBlank = blankValue(want), gotBlank = blankValue(got.v());
        if (wantBlank || gotBlank) {
          match = wantBlank && gotBlank;
          continue;
        }
        int e = 0;
        match = kelValuesEqual(&e, kelResolveOperand(got.v()), kelResolveOperand(want), ignoreCase_) == 1;
        if (e) {
          *err = e;
          match = false;
        }
      }
      if (match && p_) {
        Held got(kelInitAnyType);
        if (c_->readField(fields.back(), got.v()) != 0) {
          match = false;
        } else if (blankValue(got.v())) {
          match = p_->blankMode;
        } else if (p_->blankMode) {
          match = false;
        } else {
          std::string text;
          match = textOf(got.v(), &text);
          if (match) {
            p_->pattern->setIgnoreCase(ignoreCase_);
            match = p_->pattern->exec(text.c_str(), text.size());
            // A Ctrl+Break the user confirmed during the match stops the script.
            if (p_->pattern->matchError() == 34864) kelValueError(kMsgClass, 34864);
          }
        }
      }
    } catch (...) {
      l->recordBuffer = keptBuffer;
      l->cursor = keptCursor;
      l->recordState = keptState;
      throw;
    }
    l->recordBuffer = keptBuffer;
    l->cursor = keptCursor;
    l->recordState = keptState;
    return match;
  }

 private:
  CursorObj* c_;
  LocateState* st_;
  const PatternSearch* p_;
  bool ignoreCase_;
  std::vector<std::unique_ptr<LocateValue>> converted_;
};

// Whether the remembered search goes on with these fields and values.
bool sameSearch(const LocateState* st, LocateState::Kind kind, const std::vector<WORD>& fields, kelDatum* const* values,
                bool ignoreCase, bool advanced) {
  if (st->kind != kind || st->ignoreCase != ignoreCase || st->fields.empty() || st->fields != fields) return false;
  // A pattern's fixed start, which a range or a filter may hold, depends on its style.
  if (kind == LocateState::kPattern && st->advanced != advanced) return false;
  // A search whose path was built from its values goes on only with the same values.
  if (!st->rangeSet && !st->keyLookup && !st->switched && !st->exactFilter && !st->patternFilter) return true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    kelDatum* a = kelResolveOperand(values[i]);
    kelDatum* b = kelResolveOperand(st->values[i]->v());
    const bool ab = blankValue(a), bb = blankValue(b);
    if (ab || bb) {
      if (ab != bb) return false;
      continue;
    }
    if (a->classId != b->classId) return false;
    int err = 0;
    if (kelValuesEqual(&err, a, b, false) != 1) return false;
  }
  return true;
}

}  // namespace krlocate

void CursorObj::endLocate() {
  delete locateState;
  locateState = nullptr;
}

namespace krlocate {

// The key fields of the clone's current index (none for a table without one).
bool indexOfClone(hZqeCur search, ZqeIndexDesc* d) {
  std::memset(d, 0, sizeof *d);
  return Engine().indexDescAt(search, 0, d) == 0 && d->keyFieldCount > 0;
}

// Puts the exact fields that the index's leading key fields cover first, in key order; k is
// the number of leading key fields covered.
int orderByKey(const ZqeIndexDesc& ix, const std::vector<WORD>& fields, std::vector<int>* order) {
  std::vector<int> rest = *order;
  std::vector<int> front;
  int k = 0;
  for (WORD j = 0; j < ix.keyFieldCount && j < 16; ++j) {
    auto it = rest.end();
    for (auto p = rest.begin(); p != rest.end(); ++p)
      if (fields[std::size_t(*p)] == ix.keyFields[j]) {
        it = p;
        break;
      }
    if (it == rest.end()) break;
    front.push_back(*it);
    rest.erase(it);
    ++k;
  }
  front.insert(front.end(), rest.begin(), rest.end());
  *order = front;
  return k;
}

// ---- Engine filters of a search --------------------------------------------------------------
//
// The clone of a new search gets engine filters made from the searched values, so that the
// engine passes over most records that cannot match; the scan still compares every record it
// is given. A filter never keeps back a record the scan would take: a field goes into it only
// when the engine's comparison of the stored value takes every record the scan's comparison
// takes, and the fields from the first one whose comparison can end the scan with an error
// stay out, so that such an error comes from the same record as without the filter.

enum : DWORD { kNodeUnary = 1, kNodeBinary = 2, kNodeCompare = 3, kNodeField = 4, kNodeConstant = 5 };
enum : DWORD { kOpIsBlank = 1, kOpEqual = 3, kOpAnd = 10, kOpField = 13, kOpConstant = 14 };

// One comparison of a filter: a field blank, or equal to a value in the record's form (a text
// over its first `partial` characters when partial is not 0).
struct FilterLeaf {
  WORD field = 0;
  WORD type = 0;
  bool blank = false;
  WORD partial = 0;
  std::vector<BYTE> value;
  std::string name;
};

// The expression block of the leaves joined by AND (right-nested, the first node at offset 0):
// a header of five words, the nodes, 50 bytes, the literals (field names, then values) and 110
// bytes more. Empty when it would not fit the block's 16-bit sizes.
std::vector<BYTE> filterExpression(const std::vector<FilterLeaf>& leaves, bool ignoreCase) {
  std::vector<BYTE> nodes, literals;
  auto put16 = [](std::vector<BYTE>& v, std::size_t at, std::size_t x) {
    const WORD w = WORD(x);
    std::memcpy(v.data() + at, &w, 2);
  };
  auto put32 = [](std::vector<BYTE>& v, std::size_t at, DWORD x) { std::memcpy(v.data() + at, &x, 4); };
  auto node = [&](DWORD cls, DWORD op, std::size_t size) {
    const std::size_t at = nodes.size();
    nodes.resize(at + size);
    put32(nodes, at, cls);
    put32(nodes, at + 4, op);
    return at;
  };
  auto literal = [&](const void* p, std::size_t n) {
    const std::size_t at = literals.size();
    literals.insert(literals.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
    return at;
  };
  auto fieldNode = [&](const FilterLeaf& f) {
    const std::size_t at = node(kNodeField, kOpField, 12);
    put16(nodes, at + 8, f.field);
    put16(nodes, at + 10, literal(f.name.c_str(), f.name.size() + 1));
    return at;
  };
  auto leaf = [&](const FilterLeaf& f) {
    if (f.blank) {
      const std::size_t at = node(kNodeUnary, kOpIsBlank, 10);
      put16(nodes, at + 8, fieldNode(f));
      return at;
    }
    const std::size_t at = node(kNodeCompare, kOpEqual, 16);
    put16(nodes, at + 8, ignoreCase ? 1 : 0);
    put16(nodes, at + 10, f.partial);
    put16(nodes, at + 12, fieldNode(f));
    const std::size_t constant = node(kNodeConstant, kOpConstant, 14);
    put16(nodes, constant + 8, f.type);
    put16(nodes, constant + 10, f.value.size());
    put16(nodes, constant + 12, literal(f.value.data(), f.value.size()));
    put16(nodes, at + 14, constant);
    return at;
  };
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    if (i + 1 == leaves.size()) {
      leaf(leaves[i]);
      break;
    }
    const std::size_t at = node(kNodeBinary, kOpAnd, 12);
    put16(nodes, at + 8, leaf(leaves[i]));
    put16(nodes, at + 10, nodes.size());  // the rest of the chain follows
  }
  const std::size_t literalStart = 10 + nodes.size() + 50;
  const std::size_t total = literalStart + literals.size() + 110;
  if (total > 0xFFFF) return {};
  std::vector<BYTE> block(total, 0);
  put16(block, 0, 1);
  put16(block, 2, total);
  put16(block, 4, 0);
  put16(block, 6, 10);
  put16(block, 8, literalStart);
  std::memcpy(block.data() + 10, nodes.data(), nodes.size());
  std::memcpy(block.data() + literalStart, literals.data(), literals.size());
  return block;
}

// The characters that a text of the table's set reads as in place of one the ANSI set lacks:
// a searched text holding one of them may match stored texts other than its own stored form.
const std::vector<bool>& standIns(hZqeLd ld) {
  static std::vector<std::pair<hZqeLd, std::vector<bool>>> known;
  for (auto& k : known)
    if (k.first == ld) return k.second;
  std::vector<bool> set(256, false);
  for (int b = 1; b < 256; ++b) {
    char one[2] = {char(b), 0}, ansi[4] = {};
    if (VNMoemToAnsiLd(one, ansi, ld) == VNM_CHARS_NOT_SUPPORTED) set[BYTE(ansi[0])] = true;
  }
  known.emplace_back(ld, std::move(set));
  return known.back().second;
}

// Whether the engine's comparison of a text field with this text takes every record that the
// scan's comparison of the read text takes: printable ASCII that reads back only from itself
// (in both cases when the case is ignored).
bool textFitsFilter(const TableLink* l, const std::string& text, bool ignoreCase) {
  const std::vector<bool>* in = l->languageDriver ? &standIns(l->languageDriver) : nullptr;
  for (unsigned char ch : text) {
    if (ch < 0x20 || ch > 0x7E) return false;
    if (!in) continue;
    if ((*in)[ch]) return false;
    if (ignoreCase && ((*in)[BYTE(std::tolower(ch))] || (*in)[BYTE(std::toupper(ch))])) return false;
  }
  return true;
}

// The types whose values the scan compares as the engine compares their stored form.
bool typeFitsFilter(WORD type) {
  switch (type) {
    case ZQE_FLD_ALPHA:
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LONG:
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_LOGICAL:
    case ZQE_FLD_DATE:
    case ZQE_FLD_TIME:
    case ZQE_FLD_TIMESTAMP: return true;
    default: return false;
  }
}

WORD sizeOfType(WORD type) {
  switch (type) {
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LOGICAL: return 2;
    case ZQE_FLD_LONG:
    case ZQE_FLD_DATE:
    case ZQE_FLD_TIME: return 4;
    default: return 8;
  }
}

// The leaf of a field and a value (converted to the field's class, or blank): false when the
// filter cannot compare it as the scan does.
bool makeLeaf(CursorObj* c, hZqeCur search, WORD field, kelDatum* value, bool ignoreCase, WORD partial,
              std::vector<BYTE>& scratch, FilterLeaf* out) {
  TableLink* l = c->link;
  const ZqeFieldDesc* d = FMfldDesc(l, field);
  if (!d || !typeFitsFilter(d->type)) return false;
  // The field's name in the table's character set.
  const char* name = FMnameOfField(l, field);
  char oemName[sizeof d->name + 1] = {};
  if (name && std::strlen(name) < sizeof oemName && VNMansiToOemLd(name, oemName, l->languageDriver) != 0)
    std::snprintf(oemName, sizeof oemName, "%s", name);
  out->field = field;
  out->type = d->type;
  out->name = oemName;
  out->partial = partial;
  if (blankValue(value)) {
    out->blank = true;
    return true;
  }
  kelDatum* v = kelResolveOperand(value);
  if (d->type == ZQE_FLD_ALPHA) {
    if (v->classId != kelClassString || !kelIsAssigned(v)) return false;
    const std::string text = kelTextOf(v);
    if (text.empty() || !textFitsFilter(l, text, ignoreCase)) return false;
  }
  // The value in the record's form: put into a blank record and read back.
  EngineOps& e = Engine();
  if (e.initRecord(search, scratch.data()) != 0 || c->putValue(field, scratch.data(), value) != 0) return false;
  std::vector<BYTE> bytes(scratch.size() + 8, 0);
  WORD blank = 0;
  if (e.getField(search, field, scratch.data(), bytes.data(), &blank) != 0 || blank) return false;
  if (d->type == ZQE_FLD_ALPHA)
    bytes.resize(std::strlen(reinterpret_cast<const char*>(bytes.data())) + 1);
  else
    bytes.resize(sizeOfType(d->type));
  out->value = std::move(bytes);
  return true;
}

// Adds and activates a filter of the leaves on the clone; 0 when the engine did not take it.
hZqeFilter installFilter(hZqeCur search, const std::vector<FilterLeaf>& leaves, bool ignoreCase, WORD priority) {
  if (leaves.empty()) return 0;
  const std::vector<BYTE> block = filterExpression(leaves, ignoreCase);
  if (block.empty()) return 0;
  EngineOps& e = Engine();
  hZqeFilter f = 0;
  if (e.addFilter(search, 0, priority, 0, block.data(), nullptr, &f) != 0) return 0;
  if (e.activateFilter(search, f) != 0) {
    e.dropFilter(search, f);
    return 0;
  }
  return f;
}
}  // namespace krlocate

// The filters of a new search on its clone: the exact fields the scan still compares, up to
// the first one whose value is compared as it is; the pattern field's fixed start, or blank in
// blank mode, when it is a text field. A filter the engine does not take is left out.
static void installSearchFilters(CursorObj* c, LocateState* st, krlocate::Search* search, const std::vector<WORD>& fields,
                                 const krlocate::PatternSearch* pattern, bool ignoreCase) {
  TableLink* l = c->link;
  std::vector<BYTE> scratch(l->cursorProps.recBufSize ? l->cursorProps.recBufSize : 1);
  std::vector<krlocate::FilterLeaf> leaves;
  for (int i : st->compare) {
    const WORD f = fields[std::size_t(i)];
    kelDatum* v = search->value(i);
    if (!krlocate::blankValue(v) && !krlocate::classOfField(FMfldDesc(l, f))) break;
    krlocate::FilterLeaf leaf;
    if (krlocate::makeLeaf(c, st->search, f, v, ignoreCase, 0, scratch, &leaf)) leaves.push_back(std::move(leaf));
  }
  st->exactFilter = krlocate::installFilter(st->search, leaves, ignoreCase, 1);
  if (!pattern || fields.empty()) return;
  const WORD f = fields.back();
  const ZqeFieldDesc* d = FMfldDesc(l, f);
  if (!d || d->type != ZQE_FLD_ALPHA || (!pattern->blankMode && pattern->prefix.empty())) return;
  krlocate::Held text(pattern->blankMode ? kelInitAnyType : kelInitString);
  if (!pattern->blankMode) kelAssignString(text.v(), pattern->prefix.c_str());
  krlocate::FilterLeaf leaf;
  const WORD partial = pattern->blankMode ? 0 : WORD(pattern->prefix.size());
  if (krlocate::makeLeaf(c, st->search, f, text.v(), ignoreCase, partial, scratch, &leaf))
    st->patternFilter = krlocate::installFilter(st->search, {leaf}, ignoreCase, 2);
}

// The search of locate and locatePattern: 0 found (the cursor moved onto the record), 1 not
// found (the cursor where it was), or a code.
// Another index whose key fields are exactly the searched fields, when the cursor's own order
// does not cover them; the search's clone is switched to it.
static bool switchToCoveringIndex(TableLink* l, LocateState* st, const std::vector<WORD>& fields, std::size_t exact,
                                  bool ignoreCase, ZqeIndexDesc* ix) {
  EngineOps& e = Engine();
  ZqeIndexDesc other, remembered;
  bool found = false, otherCase = false;
  for (WORD i = 1; i <= l->cursorProps.indexes && !found; ++i) {
    std::memset(&other, 0, sizeof other);
    if (e.indexDescAt(st->search, i, &other) != 0) continue;
    if (other.primary || other.keyFieldCount != exact) continue;
    bool all = true;
    for (WORD j = 0; all && j < other.keyFieldCount; ++j) {
      bool in = false;
      for (std::size_t k = 0; k < exact; ++k) in = in || fields[k] == other.keyFields[j];
      all = in;
    }
    if (!all) continue;
    if ((other.caseInsensitive != 0) == ignoreCase) {
      found = true;
    } else {
      remembered = other;
      otherCase = true;
    }
  }
  if (!found && otherCase) {
    bool textKey = false;
    for (WORD j = 0; j < remembered.keyFieldCount; ++j) {
      const ZqeFieldDesc* d = FMfldDesc(l, remembered.keyFields[j]);
      textKey = textKey || (d && (d->type == ZQE_FLD_ALPHA || d->type == ZQE_FLD_BLOB));
    }
    if (!textKey) {
      other = remembered;
      found = true;
    }
  }
  if (!found || e.switchToIndex(st->search, other.name, other.tagName, other.indexId, 0) != 0) return false;
  st->switched = true;
  st->searchIndex = other;
  *ix = other;
  return true;
}

// A range over the leading key fields the search gives values for (with the pattern's fixed text
// as a partial value of the next one), so that the scan reads only the records that can match.
static void setKeyRange(CursorObj* c, LocateState* st, krlocate::Search& search, const ZqeIndexDesc& ix,
                        const std::vector<WORD>& fields, std::size_t exact, const krlocate::PatternSearch* pattern,
                        bool ignoreCase, std::vector<BYTE>& key) {
  EngineOps& e = Engine();
  TableLink* l = c->link;
  int k = krlocate::orderByKey(ix, fields, &st->compare);
  bool caseRelevant = false;
  for (int j = 0; j < k; ++j) {
    const ZqeFieldDesc* d = FMfldDesc(l, ix.keyFields[j]);
    caseRelevant = caseRelevant || (d && (d->type == ZQE_FLD_ALPHA || d->type == ZQE_FLD_BLOB));
  }
  // The pattern's fixed text as a partial value of the next key field.
  std::string partial;
  if (pattern && !pattern->blankMode && !pattern->prefix.empty() && k == int(exact) && k < ix.keyFieldCount &&
      ix.keyFields[k] == fields.back()) {
    const ZqeFieldDesc* d = FMfldDesc(l, fields.back());
    if (d && d->type == ZQE_FLD_ALPHA) {
      partial = pattern->prefix;
      caseRelevant = true;
    }
  }
  // Blank values have no key to range over.
  for (int j = 0; j < k; ++j)
    if (krlocate::blankValue(search.value(st->compare[std::size_t(j)]))) k = j;
  if (k < int(exact)) partial.clear();
  const bool caseFits = !caseRelevant || (ix.caseInsensitive != 0) == ignoreCase;
  if (caseFits && (k > 0 || !partial.empty())) {
    int r = e.initRecord(st->search, key.data());
    for (int j = 0; r == 0 && j < k; ++j)
      r = c->putValue(ix.keyFields[j], key.data(), search.value(st->compare[std::size_t(j)]));
    if (r == 0 && !partial.empty()) {
      krlocate::Held text(kelInitString);
      kelAssignString(text.v(), partial.c_str());
      r = c->putValue(ix.keyFields[k], key.data(), text.v());
    }
    const WORD count = WORD(k + (partial.empty() ? 0 : 1));
    const WORD length = WORD(partial.size());
    if (r == 0) r = e.setRange(st->search, 0, count, length, key.data(), 1, count, length, key.data(), 1);
    if (r == 0) {
      st->rangeSet = true;
      st->compare.erase(st->compare.begin(), st->compare.begin() + k);
    }
  }
}

static int runLocate(CursorObj* c, const std::vector<WORD>& fields, kelDatum* const* values, bool fromStart,
                     bool forward, bool ignoreCase, const krlocate::PatternSearch* pattern, int* compareError) {
  *compareError = 0;
  c->navStatus &= ~kNavMoveBits;
  int r = c->post(true);
  if (r) {
    kelWarnResult(r);
    return kInternal;
  }
  EngineOps& e = Engine();
  TableLink* l = c->link;
  const LocateState::Kind kind = pattern ? LocateState::kPattern : LocateState::kExact;
  const std::size_t n = fields.size();
  const std::size_t exact = pattern ? n - 1 : n;

  const bool advanced = pattern && pattern->advanced;
  bool fresh = !c->locateState || !krlocate::sameSearch(c->locateState, kind, fields, values, ignoreCase, advanced);
  if (fresh) {
    c->endLocate();
    auto* st = new LocateState;
    st->kind = kind;
    st->ignoreCase = ignoreCase;
    st->advanced = advanced;
    st->fields = fields;
    for (std::size_t i = 0; i < n; ++i) {
      st->values.push_back(std::make_unique<LocateValue>());
      kelDatum* v = kelResolveOperand(values[i]);
      if (kelIsAssigned(v)) kelAssign(st->values.back()->v(), v, 0);
    }
    c->locateState = st;
  }
  LocateState* st = c->locateState;
  if (!st->search) {
    r = e.cloneCursor(c->cursor(), 1, 0, &st->search);
    if (r) {
      st->search = 0;
      return r;
    }
  }
  krlocate::Search search(c, st, pattern, ignoreCase);
  if (!search.convert(fields, values, exact, compareError)) {
    // A new search whose values do not convert was never set up: it is not continued.
    if (fresh) c->endLocate();
    return 1;
  }

  const bool native = FMisVandrel(l) != 0;
  const bool dbase = FMisDbase(l) != 0;
  const bool primaryOrder = l->indexDesc.name[0] == '\0' && l->indexDesc.indexId == 0;
  const WORD recSize = l->cursorProps.recBufSize;
  std::vector<BYTE> key(recSize ? recSize : 1), record(recSize ? recSize : 1);

  if (fresh) {
    st->compare.clear();
    for (std::size_t i = 0; i < exact; ++i) st->compare.push_back(int(i));
    ZqeIndexDesc active;
    const bool keyed = krlocate::indexOfClone(st->search, &active);
    // A direct key lookup: the values of the primary key's fields in key order, on the
    // primary order, without a range.
    if (fromStart && native && keyed && primaryOrder && !pattern && !krlocate::linkHasRange(l) &&
        (active.caseInsensitive != 0) == ignoreCase && (active.primary || active.unique) && active.keyFieldCount == n) {
      bool inOrder = true;
      for (std::size_t i = 0; i < n && inOrder; ++i) inOrder = fields[i] == active.keyFields[i];
      st->keyLookup = inOrder;
    }
    if (!st->keyLookup && (native || dbase)) {
      ZqeIndexDesc ix;
      bool have = keyed;
      ix = active;
      // Another index whose key fields are exactly searched fields, when the cursor's own
      // order does not cover them.
      if (native && primaryOrder && !pattern && !(l->linkState & TLL_NO_INDEX_SWITCH) && !krlocate::linkHasRange(l) &&
          exact) {
        bool covered = keyed;
        for (WORD j = 0; covered && j < active.keyFieldCount; ++j) {
          bool in = false;
          for (std::size_t i = 0; i < exact; ++i) in = in || fields[i] == active.keyFields[j];
          covered = in;
        }
        if (!covered && switchToCoveringIndex(l, st, fields, exact, ignoreCase, &ix)) have = true;
      }
      if (have && !krlocate::linkHasRange(l)) setKeyRange(c, st, search, ix, fields, exact, pattern, ignoreCase, key);
    }
    if (!st->keyLookup) installSearchFilters(c, st, &search, fields, pattern, ignoreCase);
  }

  // The direct key lookup.
  if (fromStart && st->keyLookup) {
    r = e.initRecord(st->search, key.data());
    for (std::size_t i = 0; r == 0 && i < n; ++i) r = c->putValue(fields[i], key.data(), search.value(int(i)));
    if (r == 0) r = e.recordForKey(st->search, 0, WORD(n), 0, key.data(), record.data());
    if (r == 0) {
      r = e.setToCursor(c->cursor(), st->search);
      if (r) return r;
      c->reread();
      c->navStatus &= ~kNavMoveBits;
      return 0;
    }
    if (r != ZQE_NOTFOUND) *compareError = r;
    return 1;
  }

  // Where the scan starts: from the start, or past the cursor's record. When the clone cannot
  // stand on the cursor's record (another order, or a record outside the search's range) the
  // scan compares each match's place with the cursor's record in the cursor's order.
  const WORD bmSize = l->cursorProps.bookMarkSize ? l->cursorProps.bookMarkSize : 16;
  std::vector<BYTE> mine(bmSize), cand(bmSize), best(bmSize);
  bool placed = false;  // the cursor's record is the reference of the scan
  bool fromRecord = false;
  if (!fromStart && e.getBookmark(c->cursor(), mine.data()) == 0) {
    placed = true;
    if (!st->switched && e.setToCursor(st->search, c->cursor()) == 0) fromRecord = true;
  }
  if (!fromRecord) {
    r = forward ? e.setToBegin(st->search) : e.setToEnd(st->search);
    if (r) return r;
  }
  // On another order every match is weighed; on the cursor's order the first one past the
  // cursor's record is the one.
  const bool weigh = st->switched;
  bool haveBest = false;
  for (;;) {
    r = forward ? e.nextRecord(st->search, 0, record.data(), nullptr)
                : e.priorRecord(st->search, 0, record.data(), nullptr);
    if (r) break;
    if (!search.matches(fields, record.data(), compareError)) {
      if (*compareError) break;
      continue;
    }
    if (placed && !fromRecord) {
      if (e.getBookmark(st->search, cand.data()) != 0) continue;
      SHORT side = 0;
      if (e.compareBookmarks(c->cursor(), cand.data(), mine.data(), &side) != 0) continue;
      if (forward ? side <= 0 : side >= 0) continue;
    }
    if (!weigh) {
      haveBest = true;
      break;
    }
    if (e.getBookmark(st->search, cand.data()) != 0) continue;
    SHORT order = 0;
    if (!haveBest ||
        (e.compareBookmarks(c->cursor(), cand.data(), best.data(), &order) == 0 && (forward ? order < 0 : order > 0))) {
      best = cand;
      haveBest = true;
    }
  }
  if (*compareError) return 1;
  if (!haveBest) return r && r != ZQE_EOF && r != ZQE_BOF ? r : 1;
  r = weigh ? e.setToBookmark(c->cursor(), best.data()) : e.setToCursor(c->cursor(), st->search);
  if (r) return r;
  c->reread();
  c->navStatus &= ~kNavMoveBits;
  return 0;
}

int CursorObj::locate(const std::vector<WORD>& fields, kelDatum* const* values, bool fromStart, bool forward,
                      bool ignoreCase, int* compareError) {
  return runLocate(this, fields, values, fromStart, forward, ignoreCase, nullptr, compareError);
}

int CursorObj::locatePattern(const std::vector<WORD>& fields, kelDatum* const* values, bool fromStart, bool forward,
                             bool ignoreCase, bool advanced, int* compareError) {
  *compareError = 0;
  if (fields.empty()) return 1;
  krlocate::PatternSearch p;
  p.advanced = advanced;
  std::string text;
  kelDatum* last = kelResolveOperand(values[fields.size() - 1]);
  if (krlocate::blankValue(last) || (krlocate::textOf(last, &text) && text == "^$")) {
    p.blankMode = true;
    return runLocate(this, fields, values, fromStart, forward, ignoreCase, &p, compareError);
  }
  if (!krlocate::textOf(last, &text)) return 1;
  kelPattern pattern;
  const int compiled = pattern.compile(text.c_str(), !advanced);
  if (compiled) {
    kelWarnCode(kMsgClass, compiled);
    return 1;
  }
  p.pattern = &pattern;
  p.prefix = pattern.filter();
  return runLocate(this, fields, values, fromStart, forward, ignoreCase, &p, compareError);
}

// ---- The script methods ----------------------------------------------------------------------

namespace krlocate {

using A = kelDatum* const*;

bool locateClass(kelDatum* v) {
  const unsigned id = v->classId;
  return id <= 18 || id == kelClassValueProp || id == 20 || id == 67;
}

// Error 35139 with the method and the argument's position; the bracket's leave then ends the
// method.
void errorWithPosition(const char* method, std::int32_t position) {
  if (const kelInterpreterHooks* interpreter = kelInterpreter())
    interpreter->error(kMsgClass, kIllegalArgument, method, &position, "");
  else
    kelErrorCode(kMsgClass, kIllegalArgument, method);
}

// The field text of a message: the name, or the number as text.
std::string fieldText(kelDatum* field) {
  std::string text;
  if (!textOf(field, &text)) text.clear();
  return text;
}

// Parses (field, value) pairs: 0, 35134 (an unknown or unsearchable field, the pairs after it
// parsed still) or 35078 (an argument that is not legal, parsing ends).
int parsePairs(CursorObj* c, int count, A args, std::vector<WORD>* fields, std::vector<kelDatum*>* values,
               const char* method = "locate", bool forLocate = true) {
  int result = 0;
  for (int i = 0; 2 * i < count; ++i) {
    kelDatum* field = kelResolveOperand(args[2 * i]);
    kelDatum* value = kelResolveOperand(args[2 * i + 1]);
    if (!kelIsAssigned(value) || !locateClass(value)) {
      errorWithPosition(method, 2 * i + 2);
      return kLocateError;
    }
    if (!kelIsAssigned(field) || !locateClass(field)) {
      errorWithPosition(method, 2 * i + 1);
      return kLocateError;
    }
    WORD f = c->fieldNumber(field, false);
    if (!f) {
      kelWarnCode2(kMsgClass, kNotAField, fieldText(field).c_str(), c->link->tableName);
      result = kLocateFailed;
      continue;
    }
    const ZqeFieldDesc* d = FMfldDesc(c->link, f);
    if (forLocate && d && d->type == ZQE_FLD_BLOB &&
        (d->subType == ZQE_SUB_BINARY || d->subType == ZQE_SUB_OLE || d->subType == ZQE_SUB_GRAPHIC)) {
      const char* name = FMnameOfField(c->link, f);
      kelWarnCode2(kMsgClass, kIllegalLocateField, name ? name : "", c->link->tableName);
      result = kLocateFailed;
      continue;
    }
    fields->push_back(f);
    values->push_back(value);
  }
  return result;
}

kelDatum* setLogical(kelDatum* r, bool b) {
  if (!r) return r;
  kelRetype(r, kelClassLogical);
  kelAssignLong(r, b ? 1 : 0);
  return r;
}

// The frame of the six methods: n counts self and the arguments.
int locateMethod(int n, A a, kelDatum* r, const char* method, bool fromStart, bool forward, bool pattern) {
  const int count = n - 1;
  if (count <= 0) kelRaiseCode(kMsgClass, kNoArguments, method);
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  if (!c->isOpen()) {
    kelWarnCode(kMsgClass, kCursorNotOpen);
    kelMethodFailed(method);
  }
  bool found = false;
  if (count % 2) {
    kelWarnCode(kMsgClass, kWrongArgCount, "locate");
    kelWarnCode(kMsgClass, kLocateError);
  } else {
    std::vector<WORD> fields;
    std::vector<kelDatum*> values;
    const int parse = parsePairs(c, count, a + 1, &fields, &values);
    if (parse == 0) {
      // The search reads the records under the modify check of a script search.
      const DWORD keptState = c->link->linkState;
      int err = 0;
      SessionObj* s = kelGetDefaultSession();
      const bool ignoreCase = s && s->ignoreCaseInLocate;
      int res;
      try {
        res = pattern ? c->locatePattern(fields, values.data(), fromStart, forward, ignoreCase,
                                         s && s->advancedWildCards, &err)
                      : c->locate(fields, values.data(), fromStart, forward, ignoreCase, &err);
      } catch (...) {
        c->link->linkState = keptState;
        throw;
      }
      found = res == 0;
      if (!found && err) kelWarnCode(kMsgClass, err);
      if (res != 0 && res != 1) kelWarnResult(res);
    } else {
      kelWarnResult(parse);
    }
  }
  bracket.leave();
  setLogical(r, found);
  return 1;
}

}  // namespace krlocate

int tcLocateFirst(int n, krlocate::A a, kelDatum* r) { return krlocate::locateMethod(n, a, r, "locate", true, true, false); }
int tcLocateNextRecord(int n, krlocate::A a, kelDatum* r) { return krlocate::locateMethod(n, a, r, "locateNext", false, true, false); }
int tcLocatePriorRecord(int n, krlocate::A a, kelDatum* r) { return krlocate::locateMethod(n, a, r, "locatePrior", false, false, false); }
int tcLocatePatternFirst(int n, krlocate::A a, kelDatum* r) { return krlocate::locateMethod(n, a, r, "locatePattern", true, true, true); }
int tcLocatePatternNext(int n, krlocate::A a, kelDatum* r) {
  return krlocate::locateMethod(n, a, r, "locateNextPattern", false, true, true);
}
int tcLocatePatternPrior(int n, krlocate::A a, kelDatum* r) {
  return krlocate::locateMethod(n, a, r, "locatePriorPattern", false, false, true);
}

// qLocate(values ...): the record whose leading key fields of the current index hold the
// values, looked up by key; not found leaves the cursor on its record and reports the engine's
// answer. More values than key fields are refused as a wrong number of arguments.
int tcQLocate(int n, krlocate::A a, kelDatum* r) {
  const int count = n - 1;
  if (count <= 0) kelRaiseCode(kMsgClass, krlocate::kNoArguments, "qLocate");
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  if (!c->isOpen()) {
    kelWarnCode(kMsgClass, kCursorNotOpen);
    kelMethodFailed("qLocate");
  }
  TableLink* l = c->link;
  WORD keys[16] = {};
  WORD keyCount = 0;
  ZqeIndexDesc ix;
  if (l->indexDesc.keyFieldCount) {
    keyCount = l->indexDesc.keyFieldCount;
    std::memcpy(keys, l->indexDesc.keyFields, sizeof keys);
  } else if (c->findIndex("", nullptr, &ix) && ix.keyFieldCount) {
    keyCount = ix.keyFieldCount;
    std::memcpy(keys, ix.keyFields, sizeof keys);
  }
  bool found = false;
  if (keyCount == 0) {
    kelWarnCode2(kMsgClass, 35140, "qlocate", l->tableName);
    kelWarnCode(kMsgClass, krlocate::kLocateError);
  } else if (count > keyCount) {
    kelWarnCode(kMsgClass, krlocate::kWrongArgCount, "qlocate");
    kelWarnCode(kMsgClass, krlocate::kLocateError);
  } else {
    int res = 0;
    for (int i = 0; i < count && res == 0; ++i) {
      kelDatum* v = kelResolveOperand(a[1 + i]);
      if (!kelIsAssigned(v) || !krlocate::locateClass(v)) {
        krlocate::errorWithPosition("qlocate", i + 1);
        res = krlocate::kLocateError;
      }
    }
    if (res == 0) {
      c->navStatus &= ~kNavMoveBits;
      res = c->post(true);
      if (res) {
        kelWarnResult(res);
        res = kInternal;
      }
    }
    if (res == 0) {
      EngineOps& e = Engine();
      std::vector<BYTE> key(l->cursorProps.recBufSize ? l->cursorProps.recBufSize : 1);
      res = e.initRecord(c->cursor(), key.data());
      for (int i = 0; res == 0 && i < count; ++i) {
        const int put = c->putValue(keys[i], key.data(), a[1 + i]);
        if (put) kelWarnResult(put);
      }
      // The record to come back to when the key is not there.
      std::vector<BYTE> mark(l->cursorProps.bookMarkSize ? l->cursorProps.bookMarkSize : 16);
      const bool marked = c->hasRecordForRead() && e.getBookmark(c->cursor(), mark.data()) == 0;
      if (res == 0) res = e.recordForKey(c->cursor(), 0, WORD(count), 0, key.data(), l->recordBuffer);
      found = res == 0;
      if (!found && marked) e.setToBookmark(c->cursor(), mark.data());
      c->reread();
      if (found)
        c->navStatus &= ~kNavMoveBits;
      else
        kelWarnResult(res);
    } else {
      kelWarnResult(res);
    }
  }
  bracket.leave();
  krlocate::setLogical(r, found);
  return 1;
}

// update(field, value, ...): writes the pairs into the current record of a cursor in edit mode,
// under the record's lock; the first field that fails stops the writing. True when every value
// was written. The record is written to the table when it is posted.
int tcUpdatePairs(int n, krlocate::A a, kelDatum* r) {
  const int count = n - 1;
  if (count <= 0) kelRaiseCode(kMsgClass, krlocate::kNoArguments, "update");
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  if (!c->isOpen()) {
    kelWarnCode(kMsgClass, kCursorNotOpen);
    kelMethodFailed("update");
  }
  bool done = false;
  if (!c->editMode) {
    kelWarnCode(kMsgClass, kNotInEdit);
    kelWarnContext(kCtxTCursor, "update");
  } else if (!c->isNew && !c->hasRecordForRead()) {
    kelWarnCode(kMsgClass, kStoreNonexistent);
    kelWarnContext(kCtxTCursor, "update");
  } else if (count % 2) {
    kelWarnCode(kMsgClass, krlocate::kWrongArgCount, "update");
    kelWarnContext(kCtxTCursor, "update");
  } else {
    std::vector<WORD> fields;
    std::vector<kelDatum*> values;
    int res = krlocate::parsePairs(c, count, a + 1, &fields, &values, "update", false);
    if (res == 0) {
      res = c->lockForChange(true);
      for (size_t i = 0; res == 0 && i < fields.size(); ++i) {
        res = c->storeField(fields[i], values[i]);
        if (res) kelWarnResult(res);
      }
    }
    done = res == 0;
    if (!done) kelWarnContext(kCtxTCursor, "update");
  }
  bracket.leave();
  krlocate::setLogical(r, done);
  return 1;
}

// getRange(var Array): the texts of the cursor's range, appended to a resizable Array or
// stored in order into a fixed one as far as it goes.
int tcGetRange(int, krlocate::A a, kelDatum* r) {
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  if (!c->isOpen()) {
    kelWarnCode(kMsgClass, kCursorNotOpen);
    kelErrorCode(kMsgClass, kCtxTCursor, "getRange");
    bracket.leave();
    kelRaiseCode(kMsgClass, kCtxTCursor, "getRange");
  }
  kelDatum* arr = kelResolve(a[1]);
  bool ok = arr->classId == kelClassArray;
  if (ok) {
    std::vector<std::string> texts;
    for (const std::string& text : c->rangeTexts())
      if (!text.empty()) texts.push_back(text);
    const bool resizable = kelArrayIsResizable(arr);
    if (resizable)
      ok = kelArrayReSize(arr, 0) == 1 && (texts.empty() || kelArrayReSize(arr, std::uint32_t(texts.size())) == 1);
    else
      kelArrayClearElements(arr);
    const std::uint32_t room = ok ? kelArrayCount(arr) : 0;
    for (std::uint32_t i = 0; i < texts.size() && i < room; ++i) {
      krlocate::Held s(kelInitString);
      kelAssignString(s.v(), texts[i].c_str());
      kelAssign(kelArrayElementAt(arr, i, 0), s.v(), 0);
    }
  }
  if (!ok) kelWarnContext(kCtxTCursor, "getRange");
  bracket.leave();
  krlocate::setLogical(r, ok);
  return 1;
}

}  // namespace keldb
