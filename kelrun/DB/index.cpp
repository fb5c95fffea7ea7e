// TCursor over the indexes of its table: switching to another index (and opening on one),
// the current index's name, key ranges of the current index and their texts, and generic
// filters of field criteria. Locate is in locate.cpp.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/fltstruct.h"
#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "DB/engine.h"
#include "DB/keldb.h"

namespace keldb {

// ---- Indexes -----------------------------------------------------------------------------------

// The index of the open table with the name (any case; an empty name the primary index).
int CursorObj::findIndex(const char* name, const char* tag, ZqeIndexDesc* out) {
  const WORD count = link->cursorProps.indexes;
  const bool dbase = FMisDbase(link) != 0;
  for (WORD i = 1; i <= count; ++i) {
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    if (Engine().indexDescAt(cursor(), i, &d) != 0) continue;
    bool match;
    if (!*name && !(tag && *tag))
      match = d.primary != 0;
    else if (dbase)
      match = strcasecmp(d.name, name) == 0 && strcasecmp(d.tagName, tag ? tag : "") == 0;
    else
      match = strcasecmp(d.name, name) == 0 || (tag && *tag && strcasecmp(d.tagName, tag) == 0 && !*name);
    if (match) {
      if (out) *out = d;
      return 1;
    }
  }
  if (count == 0 && !*name && !(tag && *tag)) {
    if (out) std::memset(out, 0, sizeof *out);
    return 1;
  }
  return 0;
}

// Switches to the named index (none: the primary order); stays on the record when asked, else
// goes to the first record. 35152 for an index the table does not have. The switch drops the
// range (its values were of the old index's key) and ends the locate's search.
int CursorObj::switchIndex(const char* name, const char* tag, bool stay) {
  int r = post(!stay);
  if (r) return r;
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  if (!findIndex(name, tag, &d)) {
    kelWarnCode2(kMsgClass, kUnknownIndex, name, tag ? tag : "");
    return kInternal;
  }
  ZqeIndexDesc& current = link->indexDesc;
  const ZqeIndexDesc before = current;
  current = d;
  if (!*name && !(tag && *tag)) {
    // The primary order goes by the empty name.
    current.name[0] = '\0';
    current.tagName[0] = '\0';
    current.indexId = 0;
  }
  // The record to stay on: the link's own switch sets the new order's range, which leaves the
  // engine cursor before its first record.
  EngineOps& e = Engine();
  std::vector<BYTE> mark(link->cursorProps.bookMarkSize ? link->cursorProps.bookMarkSize : 16);
  const bool marked = stay && hasRecordForRead() && e.getBookmark(cursor(), mark.data()) == 0;
  // The range text goes with the old index; kept until the switch succeeded.
  BYTE* keptRange = link->rangeValues;
  const DWORD keptSize = link->rangeValuesSize;
  link->rangeValues = nullptr;
  link->rangeValuesSize = 0;
  r = FMswitchIndex(link, stay ? 1 : 0);
  if (r == ZQE_INDEXNOTMAINT && !d.maintained) {
    // An index the engine does not keep up to date is regenerated, then switched to once more.
    const int g = kelRegenerateIndex(this, d);
    if (g && g != kInternal) kelWarnResult(g);
    if (g == 0) r = FMswitchIndex(link, stay ? 1 : 0);
  }
  if (r && r != 8709) {
    current = before;
    link->rangeValues = keptRange;
    link->rangeValuesSize = keptSize;
    FMnewCurProps(link);
    return r;
  }
  fastfree(keptRange);
  setRangeText(nullptr, 0);
  r = 0;
  link->recordCount = -1;
  link->keyFieldCount = d.keyFieldCount;
  endLocate();
  if (stay) {
    if (!marked || e.setToBookmark(cursor(), mark.data()) != 0 || reread() != 0) firstRecord();
  } else {
    int m = firstRecord();
    if (m && m != ZQE_BOF && m != ZQE_EOF) r = m;
  }
  navStatus &= ~kNavMoveBits;
  return r;
}

// ---- Ranges ------------------------------------------------------------------------------------

// The link's range text: each value as a text ending with a NUL byte (a single value twice, as
// the low and the high bound); values without a text form (blank, graphic, binary and the
// like) add nothing; no values give two NUL bytes.
int CursorObj::setRangeText(kelDatum* const* values, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    kelDatum* v = kelResolveOperand(values[i]);
    if (!kelIsAssigned(v) || kelIsBlank(v)) continue;
    if (v->classId > kelClassLogical && v->classId != kelClassString && v->classId != kelClassMemo) continue;
    alignas(8) unsigned char storage[72] = {};
    auto* s = reinterpret_cast<kelDatum*>(storage);
    kelInitString(s);
    bool ok = true;
    try {
      kelAssign(s, v, 0);
    } catch (const kelScriptError&) {
      ok = false;
    }
    if (ok && kelIsAssigned(s)) {
      std::string one = kelTextOf(s);
      text.append(one).push_back('\0');
      if (n == 1) text.append(one).push_back('\0');
    }
    kelDestroy(s);
  }
  if (n == 0 || text.empty()) text.assign(2, '\0');
  auto* block = static_cast<BYTE*>(fastmalloc(DWORD(text.size())));
  if (!block) return kNoMemory;
  std::memcpy(block, text.data(), text.size());
  fastfree(link->rangeValues);
  link->rangeValues = block;
  link->rangeValuesSize = DWORD(text.size());
  if (link->filter) {
    auto* copy = static_cast<char*>(fastmalloc(DWORD(text.size())));
    if (copy) {
      std::memcpy(copy, text.data(), text.size());
      FLsetOrderRange(link->filter, copy, unsigned(text.size()), 0);
      FLsetFilterIndex(link->filter, 3, &link->indexDesc);
    }
  }
  return 0;
}

std::vector<std::string> CursorObj::rangeTexts() const {
  std::vector<std::string> out;
  if (!link || !link->rangeValues) return out;
  const char* p = reinterpret_cast<const char*>(link->rangeValues);
  const char* end = p + link->rangeValuesSize;
  while (p < end) {
    const void* zero = std::memchr(p, 0, std::size_t(end - p));
    const char* stop = zero ? static_cast<const char*>(zero) : end;
    out.emplace_back(p, stop);
    p = stop + 1;
  }
  return out;
}

namespace {
// Whether the cursor's record lies between two record buffers on the first `used` key fields
// of its index.
bool recordInRange(TableLink* link, const BYTE* low, const BYTE* high, WORD used) {
  EngineOps& e = Engine();
  const std::size_t size = std::size_t(link->cursorProps.recBufSize) + 32u;
  std::vector<BYTE> mine(size), lo(size), hi(size);
  if (e.extractKey(link->cursor, nullptr, mine.data()) != 0) return false;
  if (e.extractKey(link->cursor, low, lo.data()) != 0 || e.extractKey(link->cursor, high, hi.data()) != 0) return false;
  SHORT above = -1, below = 1;
  if (e.compareKeys(link->cursor, mine.data(), lo.data(), used, 0, &above) != 0) return false;
  if (e.compareKeys(link->cursor, mine.data(), hi.data(), used, 0, &below) != 0) return false;
  return above >= 0 && below <= 0;
}
}  // namespace

// Restricts the cursor to a range of the current index's key values: one value fixes the first
// key field; n values fix the first n - 2 and span the next between the last two. None drops
// the range. The cursor stays on its record when the range holds it, else goes to the first
// record.
int CursorObj::setRangeValues(kelDatum* const* values, int n) {
  EngineOps& e = Engine();
  std::vector<BYTE> mark(link->cursorProps.bookMarkSize ? link->cursorProps.bookMarkSize : 16);
  bool stay = hasRecordForRead() && e.getBookmark(cursor(), mark.data()) == 0;
  int r;
  if (n == 0) {
    r = e.setRange(cursor(), 0, 0, 0, nullptr, 1, 0, 0, nullptr, 1);
  } else {
    const ZqeIndexDesc& ix = link->indexDesc;
    WORD keyFields[16] = {};
    WORD keyCount = 0;
    if (ix.keyFieldCount) {
      keyCount = ix.keyFieldCount;
      std::memcpy(keyFields, ix.keyFields, sizeof keyFields);
    } else {
      ZqeIndexDesc d;
      if (findIndex("", nullptr, &d) && d.keyFieldCount) {
        keyCount = d.keyFieldCount;
        std::memcpy(keyFields, d.keyFields, sizeof keyFields);
      }
    }
    const int used = n == 1 ? 1 : n - 1;
    if (used > keyCount) return 35136;
    std::vector<BYTE> low(link->cursorProps.recBufSize), high(link->cursorProps.recBufSize);
    r = e.initRecord(cursor(), low.data());
    if (r == 0) r = e.initRecord(cursor(), high.data());
    for (int i = 0; r == 0 && i < (n == 1 ? 1 : n - 1); ++i) r = putValue(keyFields[i], high.data(), values[i]);
    if (r == 0) {
      low = high;
      if (n >= 2) {
        r = putValue(keyFields[n - 2], low.data(), values[n - 2]);
        if (r == 0) r = putValue(keyFields[n - 2], high.data(), values[n - 1]);
      }
    }
    if (r) return r;
    stay = stay && recordInRange(link, low.data(), high.data(), WORD(used));
    r = e.setRange(cursor(), 0, WORD(used), 0, low.data(), 1, WORD(used), 0, high.data(), 1);
  }
  if (r) return r;
  link->recordCount = -1;
  setRangeText(values, n);
  endLocate();
  if (stay && e.setToBookmark(cursor(), mark.data()) == 0 && reread() == 0) {
    navStatus &= ~kNavMoveBits;
    return 0;
  }
  int m = firstRecord();
  if (m == ZQE_BOF || m == ZQE_EOF) m = 0;
  return m;
}

// ---- Generic filters -------------------------------------------------------------------------------

// Installs field criteria (field number, expression text) as the link's filter; the criteria
// replace any earlier ones.
int CursorObj::setFilter(const std::vector<std::pair<WORD, std::string>>& criteria) {
  int r = post(true);
  if (r) return r;
  FilterStruct* fs = FLgetFilterStruct(link, int(fieldCount()));
  if (!fs) return kNoMemory;
  for (WORD i = 1; i <= fieldCount(); ++i) FLsetFldFilterExpr(fs, AppGetInfo(), i, nullptr, nullptr);
  for (const auto& [field, text] : criteria) {
    int position = 0;
    r = FLsetFldFilterExpr(fs, AppGetInfo(), field, text.empty() ? nullptr : text.c_str(), &position);
    if (r == 0 && !text.empty()) {
      // Compiled here first, so that a criterion the engine cannot take is the method's
      // failure to report (the filter's own application would show it in a dialog).
      FilterSlot scratch{};
      r = FLcompileFilterExpr(&scratch, fs, AppGetInfo(), field, text.c_str(), 1, &position);
      fastfree(scratch.compiled);
    }
    if (r) {
      if (link->filter != fs) FLfreeFilterStruct(fs);
      return r;
    }
  }
  int position = 0;
  r = FLapplyFilterStruct(link, nullptr, 0, fs, &position);
  if (r) {
    if (link->filter != fs) FLfreeFilterStruct(fs);
    return r;
  }
  link->recordCount = -1;
  endLocate();
  int m = firstRecord();
  if (m == ZQE_BOF || m == ZQE_EOF) m = 0;
  return m;
}

int CursorObj::dropFilter() {
  int r = post(true);
  if (r) return r;
  r = FLdropFilterStruct(link);
  if (r) return r;
  link->recordCount = -1;
  endLocate();
  int m = firstRecord();
  if (m == ZQE_BOF || m == ZQE_EOF) m = 0;
  return m;
}

}  // namespace keldb
