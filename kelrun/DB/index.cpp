// TCursor over the indexes of its table: switching to another index (and opening on one),
// the current index's name, key ranges of the current index, generic filters of field
// criteria, and locate by field values.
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

namespace {
// A value of the class of another, unassigned, for a conversion into that class.
void initLike(kelDatum* v, const kelDatum* model) {
  switch (model->classId) {
    case kelClassSmallInt: kelInitSmallInt(v); break;
    case kelClassLongInt: kelInitLongInt(v); break;
    case kelClassNumber: kelInitNumber(v); break;
    case kelClassCurrency: kelInitCurrency(v); break;
    case kelClassLogical: kelInitLogical(v); break;
    case kelClassDate: kelInitDate(v); break;
    case kelClassTime: kelInitTime(v); break;
    case kelClassDateTime: kelInitDateTime(v); break;
    default: kelInitString(v); break;
  }
}
}  // namespace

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
    if (!*name && !(tag && *tag)) match = d.primary != 0;
    else if (dbase) match = strcasecmp(d.name, name) == 0 && strcasecmp(d.tagName, tag ? tag : "") == 0;
    else match = strcasecmp(d.name, name) == 0 || (tag && *tag && strcasecmp(d.tagName, tag) == 0 && !*name);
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
// goes to the first record. 35152 for an index the table does not have.
int CursorObj::switchIndex(const char* name, const char* tag, bool stay) {
  int r = post(true);
  if (r) return r;
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  if (!findIndex(name, tag, &d)) {
    kelWarnCode2(136, kUnknownIndex, name, tag ? tag : "");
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
  r = FMswitchIndex(link, stay ? 1 : 0);
  if (r && r != 8709) {
    current = before;
    FMnewCurProps(link);
    return r;
  }
  r = 0;
  link->recordCount = -1;
  link->keyFieldCount = d.keyFieldCount;
  endLocate();
  if (stay) {
    if (reread() != 0) firstRecord();
  } else {
    int m = firstRecord();
    if (m && m != ZQE_BOF && m != ZQE_EOF) r = m;
  }
  navStatus &= ~0xFu;
  return r;
}

// ---- Ranges ------------------------------------------------------------------------------------

// Restricts the cursor to a range of the current index's key values: one value fixes the first
// key field; n values fix the first n - 2 and span the next between the last two. None drops
// the range.
int CursorObj::setRangeValues(kelDatum* const* values, int n) {
  EngineOps& e = Engine();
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
    r = e.setRange(cursor(), 0, WORD(used), 0, low.data(), 1, WORD(used), 0, high.data(), 1);
  }
  if (r) return r;
  link->recordCount = -1;
  endLocate();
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

// ---- Locate ------------------------------------------------------------------------------------

void CursorObj::endLocate() {
  if (searchCursor) Engine().closeCursor(&searchCursor);
  searchCursor = 0;
}

// Searches with a read-only clone of the cursor, record by record in the direction, for a
// record whose fields equal the values (a blank value matches a blank field); only a record
// found moves the cursor. From the start means from the first (or, backwards, the last)
// record; otherwise the search starts past the current record. 0 found, 1 not found, or a code.
int CursorObj::locate(const std::vector<WORD>& fields, kelDatum* const* values, bool fromStart, bool forward,
                      bool ignoreCase, int* compareError) {
  *compareError = 0;
  navStatus &= ~0xFu;
  int r = post(true);
  if (r) {
    kelWarnResult(r);
    return kInternal;
  }
  EngineOps& e = Engine();
  if (!searchCursor) {
    r = e.cloneCursor(cursor(), 1, 0, &searchCursor);
    if (r) {
      searchCursor = 0;
      return r;
    }
  }
  if (fromStart) r = forward ? e.setToBegin(searchCursor) : e.setToEnd(searchCursor);
  else r = e.setToCursor(searchCursor, cursor());
  if (r) return r;
  std::vector<BYTE> record(link->cursorProps.recBufSize);
  // The fields are read from the search cursor's record through this cursor's field reads;
  // the link gets its own cursor and buffer back however the search ends.
  struct Restore {
    TableLink* l;
    BYTE* buffer;
    DWORD state;
    hZqeCur cursor;
    ~Restore() {
      l->recordBuffer = buffer;
      l->recordState = state;
      l->cursor = cursor;
    }
  };
  int found = 1;
  {
    Restore restore{link, link->recordBuffer, link->recordState, link->cursor};
    for (;;) {
      r = forward ? e.nextRecord(searchCursor, 0, record.data(), nullptr)
                  : e.priorRecord(searchCursor, 0, record.data(), nullptr);
      if (r) break;
      link->recordBuffer = record.data();
      link->cursor = searchCursor;
      link->recordState |= TLR_CURRENT;
      bool match = true;
      for (std::size_t i = 0; match && i < fields.size(); ++i) {
        alignas(8) unsigned char storage[72] = {};
        auto* v = reinterpret_cast<kelDatum*>(storage);
        kelInitAnyType(v);
        kelDatum* want = kelResolveOperand(values[i]);
        if (readField(fields[i], v) != 0) {
          match = false;
        } else {
          kelDatum* got = kelResolveOperand(v);
          const bool wantBlank = !kelIsAssigned(want) || kelIsBlank(want);
          const bool gotBlank = !kelIsAssigned(got) || kelIsBlank(got);
          if (wantBlank || gotBlank) {
            match = wantBlank && gotBlank;
          } else {
            // The searched value in the field's own type, so that 3 finds 3.0.
            alignas(8) unsigned char same[72] = {};
            auto* w = reinterpret_cast<kelDatum*>(same);
            initLike(w, got);
            bool converted = true;
            try {
              kelAssign(w, want, 0);
            } catch (const kelScriptError&) {
              converted = false;
            }
            int err = 0;
            match = converted && kelIsAssigned(w) && kelValuesEqual(&err, got, w, ignoreCase) == 1;
            if (!converted) err = kDifferentTypes;
            kelDestroy(w);
            if (err) *compareError = err;
          }
        }
        kelDestroy(v);
      }
      link->recordBuffer = restore.buffer;
      link->cursor = restore.cursor;
      link->recordState = restore.state;
      if (*compareError) break;
      if (match) {
        found = 0;
        break;
      }
    }
  }
  if (found == 0) {
    r = e.setToCursor(cursor(), searchCursor);
    if (r) return r;
    reread();
    navStatus &= ~0xFu;
    return 0;
  }
  if (r && r != ZQE_EOF && r != ZQE_BOF) return r;
  return 1;
}

}  // namespace keldb
