// Locate of a TCursor: finding a record by field values, or by field values and a pattern on
// one more field, with a read-only clone of the cursor that the search moves. The clone may
// take a better index, a range of key values or a direct key lookup; only a record found
// moves the cursor. The search is kept between calls, so locateNext and locatePrior go on
// from the cursor's record with what the first call built.
#include "DB/locate.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "DB/engine.h"
#include "RTL/pattern.h"
#include "kelrun/RTL/array.h"

namespace kelexec {
__attribute__((weak)) void kelTFXError(int category, int code, ...);
}  // namespace kelexec

namespace keldb {

LocateValue::LocateValue() { kelInitAnyType(v()); }
LocateValue::~LocateValue() { kelDestroy(v()); }

LocateState::~LocateState() {
  if (search) Engine().closeCursor(&search);
}

namespace {

enum : WORD {
  kIllegalArgument = 35139, kWrongArgCount = 35136, kNoArguments = 35135, kLocateFailed = 35134,
  kLocateError = 35078, kNotAField = 35090, kIllegalLocateField = 35161,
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

// The fixed text a pattern's matches begin with, for a partial key range: in the simple
// style the text before the first wildcard or special character; in the advanced style only
// a pattern anchored with "^" has one.
std::string fixedPrefix(const std::string& pattern, bool advanced) {
  static const char kSpecial[] = "^$@[()|?+*\\].\"";
  std::size_t i = 0;
  if (advanced) {
    if (pattern.empty() || pattern[0] != '^') return {};
    i = 1;
  }
  std::string out;
  for (; i < pattern.size() && out.size() < 254; ++i) {
    if (std::strchr(kSpecial, pattern[i])) break;
    out += pattern[i];
  }
  return out;
}

bool linkHasRange(const TableLink* l) {
  if (!l->rangeValues || !l->rangeValuesSize) return false;
  for (DWORD i = 0; i < l->rangeValuesSize; ++i)
    if (l->rangeValues[i]) return true;
  return false;
}

}  // namespace

// ---- The search ----------------------------------------------------------------------------

namespace {

struct PatternSearch {
  kelPattern* pattern = nullptr;  // none in blank mode
  bool blankMode = false;
  std::string prefix;             // the pattern's fixed leading text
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
                bool ignoreCase) {
  if (st->kind != kind || st->ignoreCase != ignoreCase || st->fields.empty() || st->fields != fields) return false;
  // A search whose path was built from its values goes on only with the same values.
  if (!st->rangeSet && !st->keyLookup && !st->switched) return true;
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

}  // namespace

void CursorObj::endLocate() {
  delete locateState;
  locateState = nullptr;
}

namespace {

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

}  // namespace

// The search of locate and locatePattern: 0 found (the cursor moved onto the record), 1 not
// found (the cursor where it was), or a code.
static int runLocate(CursorObj* c, const std::vector<WORD>& fields, kelDatum* const* values, bool fromStart,
                     bool forward, bool ignoreCase, const PatternSearch* pattern, int* compareError) {
  *compareError = 0;
  c->navStatus &= ~0xFu;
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

  bool fresh = !c->locateState || !sameSearch(c->locateState, kind, fields, values, ignoreCase);
  if (fresh) {
    c->endLocate();
    auto* st = new LocateState;
    st->kind = kind;
    st->ignoreCase = ignoreCase;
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
  Search search(c, st, pattern, ignoreCase);
  if (!search.convert(fields, values, exact, compareError)) return 1;

  const bool native = FMisVandrel(l) != 0;
  const bool dbase = FMisDbase(l) != 0;
  const bool primaryOrder = l->indexDesc.name[0] == '\0' && l->indexDesc.indexId == 0;
  const WORD recSize = l->cursorProps.recBufSize;
  std::vector<BYTE> key(recSize ? recSize : 1), record(recSize ? recSize : 1);

  if (fresh) {
    st->compare.clear();
    for (std::size_t i = 0; i < exact; ++i) st->compare.push_back(int(i));
    ZqeIndexDesc active;
    const bool keyed = indexOfClone(st->search, &active);
    // A direct key lookup: the values of the primary key's fields in key order, on the
    // primary order, without a range.
    if (fromStart && native && keyed && primaryOrder && !pattern && !linkHasRange(l) &&
        (active.caseInsensitive != 0) == ignoreCase && (active.primary || active.unique) &&
        active.keyFieldCount == n) {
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
      if (native && primaryOrder && !pattern && !(l->linkState & TLL_NO_INDEX_SWITCH) && !linkHasRange(l) && exact) {
        bool covered = keyed;
        for (WORD j = 0; covered && j < active.keyFieldCount; ++j) {
          bool in = false;
          for (std::size_t i = 0; i < exact; ++i) in = in || fields[i] == active.keyFields[j];
          covered = in;
        }
        if (!covered) {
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
          if (found && e.switchToIndex(st->search, other.name, other.tagName, other.indexId, 0) == 0) {
            st->switched = true;
            st->searchIndex = other;
            ix = other;
            have = true;
          }
        }
      }
      if (have && !linkHasRange(l)) {
        int k = orderByKey(ix, fields, &st->compare);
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
          if (blankValue(search.value(st->compare[std::size_t(j)]))) k = j;
        if (k < int(exact)) partial.clear();
        const bool caseFits = !caseRelevant || (ix.caseInsensitive != 0) == ignoreCase;
        if (caseFits && (k > 0 || !partial.empty())) {
          r = e.initRecord(st->search, key.data());
          for (int j = 0; r == 0 && j < k; ++j)
            r = c->putValue(ix.keyFields[j], key.data(), search.value(st->compare[std::size_t(j)]));
          if (r == 0 && !partial.empty()) {
            Held text(kelInitString);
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
          r = 0;
        }
      }
    }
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
      c->navStatus &= ~0xFu;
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
    if (!haveBest || (e.compareBookmarks(c->cursor(), cand.data(), best.data(), &order) == 0 &&
                      (forward ? order < 0 : order > 0))) {
      best = cand;
      haveBest = true;
    }
  }
  if (*compareError) return 1;
  if (!haveBest) return r && r != ZQE_EOF && r != ZQE_BOF ? r : 1;
  r = weigh ? e.setToBookmark(c->cursor(), best.data()) : e.setToCursor(c->cursor(), st->search);
  if (r) return r;
  c->reread();
  c->navStatus &= ~0xFu;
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
  PatternSearch p;
  std::string text;
  kelDatum* last = kelResolveOperand(values[fields.size() - 1]);
  if (blankValue(last) || (textOf(last, &text) && text == "^$")) {
    p.blankMode = true;
    return runLocate(this, fields, values, fromStart, forward, ignoreCase, &p, compareError);
  }
  if (!textOf(last, &text)) return 1;
  kelPattern pattern;
  const int compiled = pattern.compile(text.c_str(), !advanced);
  if (compiled) {
    kelWarnCode(136, compiled);
    return 1;
  }
  p.pattern = &pattern;
  p.prefix = fixedPrefix(text, advanced);
  return runLocate(this, fields, values, fromStart, forward, ignoreCase, &p, compareError);
}

// ---- The script methods ----------------------------------------------------------------------

namespace {

using A = kelDatum* const*;

bool locateClass(kelDatum* v) {
  const unsigned id = v->classId;
  return id <= 18 || id == kelClassValueProp || id == 20 || id == 67;
}

// Error 35139 with the method and the argument's position; the bracket's leave then ends the
// method.
void errorWithPosition(const char* method, std::int32_t position) {
  if (kelexec::kelTFXError)
    kelexec::kelTFXError(136, kIllegalArgument, method, &position, "");
  else
    kelErrorCode(136, kIllegalArgument, method);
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
      kelWarnCode2(136, kNotAField, fieldText(field).c_str(), c->link->tableName);
      result = kLocateFailed;
      continue;
    }
    const ZqeFieldDesc* d = FMfldDesc(c->link, f);
    if (forLocate && d && d->type == ZQE_FLD_BLOB &&
        (d->subType == ZQE_SUB_BINARY || d->subType == ZQE_SUB_OLE || d->subType == ZQE_SUB_GRAPHIC)) {
      const char* name = FMnameOfField(c->link, f);
      kelWarnCode2(136, kIllegalLocateField, name ? name : "", c->link->tableName);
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
  if (count <= 0) kelRaiseCode(136, kNoArguments, method);
  kelMethodEnter();
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  if (!c->isOpen()) {
    kelWarnCode(136, kCursorNotOpen);
    kelMethodFailed(method);
  }
  bool found = false;
  if (count % 2) {
    kelWarnCode(136, kWrongArgCount, "locate");
    kelWarnCode(136, kLocateError);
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
      if (!found && err) kelWarnCode(136, err);
      if (res != 0 && res != 1) kelWarnResult(res);
    } else {
      kelWarnResult(parse);
    }
  }
  kelMethodLeave();
  setLogical(r, found);
  return 1;
}

}  // namespace

int tcLocateFirst(int n, A a, kelDatum* r) { return locateMethod(n, a, r, "locate", true, true, false); }
int tcLocateNextRecord(int n, A a, kelDatum* r) { return locateMethod(n, a, r, "locateNext", false, true, false); }
int tcLocatePriorRecord(int n, A a, kelDatum* r) { return locateMethod(n, a, r, "locatePrior", false, false, false); }
int tcLocatePatternFirst(int n, A a, kelDatum* r) { return locateMethod(n, a, r, "locatePattern", true, true, true); }
int tcLocatePatternNext(int n, A a, kelDatum* r) {
  return locateMethod(n, a, r, "locateNextPattern", false, true, true);
}
int tcLocatePatternPrior(int n, A a, kelDatum* r) {
  return locateMethod(n, a, r, "locatePriorPattern", false, false, true);
}

// qLocate(values ...): the record whose leading key fields of the current index hold the
// values, looked up by key; not found leaves the cursor on its record and reports the engine's
// answer. More values than key fields are refused as a wrong number of arguments.
int tcQLocate(int n, A a, kelDatum* r) {
  const int count = n - 1;
  if (count <= 0) kelRaiseCode(136, kNoArguments, "qLocate");
  kelMethodEnter();
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  if (!c->isOpen()) {
    kelWarnCode(136, kCursorNotOpen);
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
    kelWarnCode2(136, 35140, "qlocate", l->tableName);
    kelWarnCode(136, kLocateError);
  } else if (count > keyCount) {
    kelWarnCode(136, kWrongArgCount, "qlocate");
    kelWarnCode(136, kLocateError);
  } else {
    int res = 0;
    for (int i = 0; i < count && res == 0; ++i) {
      kelDatum* v = kelResolveOperand(a[1 + i]);
      if (!kelIsAssigned(v) || !locateClass(v)) {
        errorWithPosition("qlocate", i + 1);
        res = kLocateError;
      }
    }
    if (res == 0) {
      c->navStatus &= ~0xFu;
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
      if (found) c->navStatus &= ~0xFu;
      else kelWarnResult(res);
    } else {
      kelWarnResult(res);
    }
  }
  kelMethodLeave();
  setLogical(r, found);
  return 1;
}

// update(field, value, ...): writes the pairs into the current record of a cursor in edit mode,
// under the record's lock; the first field that fails stops the writing. True when every value
// was written. The record is written to the table when it is posted.
int tcUpdatePairs(int n, A a, kelDatum* r) {
  const int count = n - 1;
  if (count <= 0) kelRaiseCode(136, kNoArguments, "update");
  kelMethodEnter();
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  if (!c->isOpen()) {
    kelWarnCode(136, kCursorNotOpen);
    kelMethodFailed("update");
  }
  bool done = false;
  if (!c->editMode) {
    kelWarnCode(136, kNotInEdit);
    kelWarnCode(136, kCtxTCursor, "update");
  } else if (!c->isNew && !c->hasRecordForRead()) {
    kelWarnCode(136, kStoreNonexistent);
    kelWarnCode(136, kCtxTCursor, "update");
  } else if (count % 2) {
    kelWarnCode(136, kWrongArgCount, "update");
    kelWarnCode(136, kCtxTCursor, "update");
  } else {
    std::vector<WORD> fields;
    std::vector<kelDatum*> values;
    int res = parsePairs(c, count, a + 1, &fields, &values, "update", false);
    if (res == 0) {
      res = c->lockForChange(true);
      for (size_t i = 0; res == 0 && i < fields.size(); ++i) {
        res = c->storeField(fields[i], values[i]);
        if (res) kelWarnResult(res);
      }
    }
    done = res == 0;
    if (!done) kelWarnCode(136, kCtxTCursor, "update");
  }
  kelMethodLeave();
  setLogical(r, done);
  return 1;
}

// getRange(var Array): the texts of the cursor's range, appended to a resizable Array or
// stored in order into a fixed one as far as it goes.
int tcGetRange(int, A a, kelDatum* r) {
  kelMethodEnter();
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  if (!c->isOpen()) {
    kelWarnCode(136, kCursorNotOpen);
    kelErrorCode(136, kCtxTCursor, "getRange");
    kelMethodLeave();
    kelRaiseCode(136, kCtxTCursor, "getRange");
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
    else kelArrayClearElements(arr);
    const std::uint32_t room = ok ? kelArrayCount(arr) : 0;
    for (std::uint32_t i = 0; i < texts.size() && i < room; ++i) {
      Held s(kelInitString);
      kelAssignString(s.v(), texts[i].c_str());
      kelAssign(kelArrayElementAt(arr, i, 0), s.v(), 0);
    }
  }
  if (!ok) kelWarnCode(136, kCtxTCursor, "getRange");
  kelMethodLeave();
  setLogical(r, ok);
  return 1;
}

}  // namespace keldb
