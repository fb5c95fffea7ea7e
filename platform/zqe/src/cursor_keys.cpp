// Cursors: bookmarks, indexes, ranges and keys.

#include "cursor_state.h"

using namespace zqe;
using namespace zqe::cw;

// ---- Bookmarks -----------------------------------------------------------------------------

// The tag of the table's path, made once for each path it has.
static DWORD TagOf(const Table& t) {
  if (t.taggedPath != t.path || t.taggedPath.empty()) {
    t.pathTag = PathTag(t.path);
    t.taggedPath = t.path;
  }
  return t.pathTag;
}

ZQEAPI ZqeGetBookMark(hZqeCur cur, BYTE* bookmark) {
  CURSOR_OR_FAIL(cur);
  if (!bookmark) return Report(ZQE_INVALIDPARAM, "");
  if (c->pos != Pos::On)
    return Report(c->pos == Pos::Bof ? ZQE_BOF : c->pos == Pos::Eof ? ZQE_EOF : ZQE_NOCURRREC, c->name);
  DWORD tag = TagOf(t);
  sqlite3_int64 rowid = c->rowid;
  std::memset(bookmark, 0, kBookmarkSize);
  std::memcpy(bookmark, &kBookmarkMagic, 4);
  std::memcpy(bookmark + 4, &tag, 4);
  std::memcpy(bookmark + 8, &rowid, 8);
  return Report(ZQE_OK, "");
}

static bool BookmarkRow(const Table& t, const BYTE* bm, sqlite3_int64* rowid) {
  if (!bm) return false;
  DWORD magic, tag;
  std::memcpy(&magic, bm, 4);
  std::memcpy(&tag, bm + 4, 4);
  std::memcpy(rowid, bm + 8, 8);
  return magic == kBookmarkMagic && tag == TagOf(t) && *rowid > 0;
}

ZQEAPI ZqeSetToBookMark(hZqeCur cur, const BYTE* bookmark) {
  CURSOR_OR_FAIL(cur);
  sqlite3_int64 rowid;
  if (!BookmarkRow(t, bookmark, &rowid)) return Report(ZQE_DIFFBOOKMARK, c->name);
  bool passes;
  ZqeResult r = RowPassesFilters(*c, rowid, &passes);
  if (r) return Report(r, c->name);
  if (!passes) return Report(ZQE_NOTFOUND, c->name);  // the record is not one of the filtered cursor's
  return Report(StandOn(*c, rowid, nullptr), c->name);
}

ZQEAPI ZqeCompareBookMarks(hZqeCur cur, const BYTE* first, const BYTE* second, SHORT* result) {
  CURSOR_OR_FAIL(cur);
  if (!result) return Report(ZQE_INVALIDPARAM, "");
  sqlite3_int64 a, b;
  if (!BookmarkRow(t, first, &a) || !BookmarkRow(t, second, &b)) return Report(ZQE_DIFFBOOKMARK, c->name);
  if (a == b) {
    *result = 0;
    return Report(ZQE_OK, "");
  }
  std::vector<sqlite3_value*> va, vb;
  ZqeResult r = ValuesOfRow(*c, a, va);
  if (!r) r = ValuesOfRow(*c, b, vb);
  int cmp = 0;
  for (size_t k = 0; !r && k < va.size() && cmp == 0; k++) cmp = CompareValues(*c, k, va[k], vb[k]);
  FreeValues(va);
  FreeValues(vb);
  if (r) return Report(r, c->name);
  *result = SHORT(cmp > 0 ? 1 : -1);
  return Report(ZQE_OK, "");
}

// ---- Indexes -------------------------------------------------------------------------------

static void FillIndexDesc(const Table& t, const Index& ix, ZqeIndexDesc& d) {
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, ix.name.c_str(), sizeof d.name - 1);
  std::strncpy(d.tagName, ix.tag.c_str(), sizeof d.tagName - 1);
  d.indexId = ix.id;
  d.primary = ix.primary;
  d.unique = ix.unique;
  d.descending = ix.descending;
  d.maintained = ix.maintained;
  d.caseInsensitive = ix.caseInsensitive;
  d.keyFieldCount = WORD(ix.fields.size());
  d.keyLen = KeySize(t, &ix);
  if (!ix.keyExpr.empty()) {
    d.expIdx = 1;
    if (t.dbase) d.keyExpType = DbaseKeyType(t, ix.id);
    std::strncpy(d.keyExp, ix.keyExpr.c_str(), sizeof d.keyExp - 1);
  }
  for (size_t k = 0; k < ix.fields.size() && k < 16; k++) {
    d.keyFields[k] = WORD(ix.fields[k] + 1);
    d.descFields[k] = ix.desc[k] ? 1 : 0;
  }
}

ZQEAPI ZqeOpenIndex(hZqeCur cur, const char* indexName, WORD indexId) {
  CURSOR_OR_FAIL(cur);
  // A dBASE index file beside the table joins its indexes, kept up to date from now on.
  if (t.dbase)
    if (ZqeResult r = OpenDbaseIndexFile(t, indexName)) return Report(r, indexName);
  if (FindIndex(t, indexName, nullptr, indexId) == -2) return Report(ZQE_INDEXNOTFOUND, indexName ? indexName : "");
  return Report(ZQE_OK, "");  // every index of a native table is kept open
}

ZQEAPI ZqeGetIndexSeqNo(hZqeCur cur, const char* indexName, const char* tagName, WORD indexId, WORD* seqNo) {
  CURSOR_OR_FAIL(cur);
  if (!seqNo) return Report(ZQE_INVALIDPARAM, "");
  int x = FindIndex(t, indexName, tagName, indexId);
  if (x < 0) return Report(ZQE_INDEXNOTFOUND, indexName ? indexName : "");
  *seqNo = WORD(x + 1);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetIndexDesc(hZqeCur cur, WORD number, ZqeIndexDesc* desc) {
  CURSOR_OR_FAIL(cur);
  if (!desc) return Report(ZQE_INVALIDPARAM, "");
  int x = number == 0 ? c->index : int(number) - 1;
  if (x < 0 || x >= int(t.indexes.size())) return Report(ZQE_INDEXNOTFOUND, c->name);
  ZqeIndexDesc d;
  FillIndexDesc(t, t.indexes[size_t(x)], d);
  std::memcpy(desc, &d, sizeof d);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSwitchToIndex(hZqeCur cur, const char* indexName, const char* tagName, WORD indexId, WORD stayOnRecord) {
  CURSOR_OR_FAIL(cur);
  if (t.dbase)
    if (ZqeResult r = OpenDbaseIndexFile(t, indexName)) return Report(r, indexName);
  int x = FindIndex(t, indexName, tagName, indexId);
  if (x == -2) return Report(ZQE_INDEXNOTFOUND, indexName ? indexName : "");
  if (ZqeResult u = UnwalkableIndex(t, x)) return Report(u, indexName ? indexName : "");
  // A dBASE index file that no longer matches the records (another program wrote the table and
  // left it) is not switched to: the caller regenerates it first.
  if (t.dbase && x >= 0 && !t.indexes[size_t(x)].maintained)
    return Report(ZQE_INDEXNOTMAINT, indexName ? indexName : "");
  bool stay = stayOnRecord && c->pos == Pos::On;
  sqlite3_int64 rowid = c->rowid;
  Park(*c);
  c->stmts.Clear();
  c->range.Clear();
  c->index = x;
  c->ClearAt();
  c->pos = Pos::Bof;
  if (stay) return Report(StandOn(*c, rowid, nullptr), c->name);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeOpenIndexList(hZqeDb dbh, const char* tableName, const char*, hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  *list = 0;
  NEED_DATABASE(dbh);
  const char* ctx = tableName ? tableName : "";
  std::shared_ptr<Table> t;
  ZqeResult r = ShareNamedTable(*db, tableName, true, t);
  if (r) return Report(r, ctx);
  std::vector<std::vector<BYTE>> recs;
  for (auto& ix : t->indexes) {
    ZqeIndexDesc d;
    FillIndexDesc(*t, ix, d);
    recs.emplace_back(sizeof d);
    std::memcpy(recs.back().data(), &d, sizeof d);
  }
  return Report(MakeListCursor(sizeof(ZqeIndexDesc), std::move(recs), list), ctx);
}

ZQEAPI ZqeOpenFieldList(hZqeDb dbh, const char* tableName, const char* driverType, WORD physical, hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  *list = 0;
  NEED_DATABASE(dbh);
  const char* ctx = tableName ? tableName : "";
  if (IsTextDriver(driverType)) return Report(ZQE_NOTSUPPORTED, ctx);  // a text file's fields are its map's
  // A dBASE table's name without extension is its .DBF file.
  const bool dbase = driverType && strcasecmp(driverType, "DBASE") == 0;
  const std::string name = dbase ? DbaseTableName(tableName) : std::string(ctx);
  std::string path;
  if (!TablePath(*db, name.c_str(), path)) return Report(TablePathError(name.c_str()), ctx);
  if (!FileExists(path)) return Report(ZQE_NOSUCHTABLE, ctx);
  std::shared_ptr<Table> t;
  if (ZqeResult r = ShareTable(path, true, t)) return Report(r, ctx);
  std::vector<std::vector<BYTE>> recs;
  for (size_t i = 0; i < t->fields.size(); i++) {
    const ZqeFieldDesc d = physical ? PhysicalFieldDesc(*t, i) : t->fields[i].desc;
    recs.emplace_back(sizeof d);
    std::memcpy(recs.back().data(), &d, sizeof d);
  }
  return Report(MakeListCursor(sizeof(ZqeFieldDesc), std::move(recs), list), ctx);
}

// ---- Ranges and keys ----------------------------------------------------------------------

static bool SameValues(const std::vector<sqlite3_value*>& a, const std::vector<sqlite3_value*>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (!SameValue(a[i], b[i])) return false;
  return true;
}

// The bytes of a key or record buffer that the values of its first fields are read from.
static void AppendKeyBytes(const Cursor& c, WORD directKey, WORD fields, WORD len, const BYTE* key,
                           std::vector<BYTE>& out) {
  Table& t = *c.table;
  const Index* ix = ActiveIndex(c);
  if (directKey && t.dbase && !KeyedByColumn(c) && !ix->keyExpr.empty()) {
    size_t n = 0;
    while (n < 256 && (len ? n < len : key[n] != 0)) n++;
    out.insert(out.end(), key, key + n);
    return;
  }
  if (directKey && KeyedByColumn(c)) {
    size_t prefix, used;
    if (sqlite3_value* v = DbaseGivenKey(t, ix->keyColumnId, key, len, &prefix, &used)) {
      sqlite3_value_free(v);
      out.insert(out.end(), key, key + used);
    }
    return;
  }
  if (directKey) {
    out.insert(out.end(), key, key + KeySize(t, ix));
    return;
  }
  const size_t n = fields == 0 || fields > ix->fields.size() ? ix->fields.size() : fields;
  for (size_t k = 0; k < n; k++) {
    const ZqeFieldDesc& d = t.fields[size_t(ix->fields[k])].desc;
    out.push_back(key[d.nullOffset]);
    out.insert(out.end(), key + d.offset, key + d.offset + d.length);
  }
}

ZQEAPI ZqeSetRange(hZqeCur cur, WORD keyItself, WORD lowFields, WORD lowLen, const BYTE* low, WORD lowIncl,
                   WORD highFields, WORD highLen, const BYTE* high, WORD highIncl) {
  CURSOR_OR_FAIL(cur);
  Park(*c);
  c->ClearAt();
  c->pos = Pos::Bof;
  if (!low && !high) {
    c->range.Clear();
    return Report(ZQE_OK, "");
  }
  if (c->index < 0) {
    c->range.Clear();
    return Report(ZQE_INDEXNOTFOUND, c->name);  // a range needs an index
  }
  // The same arguments and buffers as the range was made of make the same range: it stays.
  std::vector<BYTE> given;
  for (WORD w : {WORD(keyItself != 0), lowFields, lowLen, WORD(lowIncl != 0), WORD(low != nullptr), highFields, highLen,
                 WORD(highIncl != 0), WORD(high != nullptr)}) {
    given.push_back(BYTE(w));
    given.push_back(BYTE(w >> 8));
  }
  if (low) AppendKeyBytes(*c, keyItself, lowFields, lowLen, low, given);
  if (high) AppendKeyBytes(*c, keyItself, highFields, highLen, high, given);
  Range& r = c->range;
  if (r.active && r.givenIndex == c->index && r.givenShape == t.shape && r.given == given) return Report(ZQE_OK, "");
  Range made;
  size_t lowPart = 0, highPart = 0;
  // An index of a computed key takes its keys themselves: a text key's leading characters, or
  // a number or date.
  // An expression whose order is its fields' (a text field, UPPER of it, joined to others)
  // takes a key of its first field: that field's text, or its leading characters.
  auto sought = [&](WORD fields, WORD len, const BYTE* key, std::vector<sqlite3_value*>& out, size_t* part) {
    const Index* ix = ActiveIndex(*c);
    if (keyItself && t.dbase && !KeyedByColumn(*c) && !ix->keyExpr.empty()) {
      const ZqeFieldDesc* d = ix->fields.empty() ? nullptr : &t.fields[size_t(ix->fields[0])].desc;
      if (!d || d->type != ZQE_FLD_ALPHA || !key) return false;
      std::vector<BYTE> rec(t.recBufSize, 0);
      for (auto& f : t.fields) rec[f.desc.nullOffset] = 1;
      size_t n = 0;
      while (n < 256 && (len ? n < len : key[n] != 0)) n++;
      // Blanks past the field's width fill the key; anything else is more than it holds.
      for (size_t i = d->length ? d->length - 1u : 0u; i < n; i++)
        if (key[i] != ' ') return false;
      if (n + 1 > d->length) n = d->length ? d->length - 1u : 0u;
      // The whole field's width, or a text that blanks end, is the field's whole value, the
      // blanks that fill it not kept.
      const bool whole = !len || n + 1 == d->length || (n && key[n - 1] == ' ');
      if (whole)
        while (n && key[n - 1] == ' ') n--;
      std::memcpy(rec.data() + d->offset, key, n);
      rec[d->nullOffset] = n ? 0 : 1;
      return SoughtValues(*c, 0, 1, whole ? 0 : WORD(n), rec.data(), out, part);
    }
    if (!keyItself || !KeyedByColumn(*c)) return SoughtValues(*c, keyItself, fields, len, key, out, part);
    size_t used;
    sqlite3_value* v = DbaseGivenKey(t, ActiveIndex(*c)->keyColumnId, key, len, part, &used);
    if (v) out.push_back(v);
    return v != nullptr;
  };
  if ((low && !sought(lowFields, lowLen, low, made.low, &lowPart)) ||
      (high && !sought(highFields, highLen, high, made.high, &highPart))) {
    c->range.Clear();
    return Report(ZQE_INVALIDPARAM, c->name);
  }
  // The same range set again (a detail's, for the same master record) stays as it is, and so
  // does what the cursor made of it.
  const bool same = r.active && r.lowPartial == lowPart && r.highPartial == highPart && r.lowIncl == (lowIncl != 0) &&
                    r.highIncl == (highIncl != 0) && SameValues(r.low, made.low) && SameValues(r.high, made.high);
  if (!same) r.Clear();
  r.given.swap(given);
  r.givenIndex = c->index;
  r.givenShape = t.shape;
  if (same) return Report(ZQE_OK, "");
  r.low.swap(made.low);
  r.high.swap(made.high);
  r.lowPartial = lowPart;
  r.highPartial = highPart;
  r.lowIncl = lowIncl != 0;
  r.highIncl = highIncl != 0;
  r.active = true;  // the low and the high value, whichever way the index orders its fields
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeExtractKey(hZqeCur cur, const BYTE* rec, BYTE* key) {
  CURSOR_OR_FAIL(cur);
  const Index* ix = ActiveIndex(*c);
  if (!ix) return Report(ZQE_INDEXNOTFOUND, c->name);
  if (!key) return Report(ZQE_INVALIDPARAM, "");
  std::vector<BYTE> buf;
  if (!rec) {
    buf.resize(t.recBufSize);
    ZqeResult r = ReadCurrent(*c, buf.data());
    if (r) return Report(r, c->name);
    rec = buf.data();
  }
  size_t off = 0;
  for (int f : ix->fields) {
    const ZqeFieldDesc& d = t.fields[size_t(f)].desc;
    std::memcpy(key + off, rec + d.offset, d.length);
    off += d.length;
  }
  for (int f : ix->fields) key[off++] = rec[t.fields[size_t(f)].desc.nullOffset] ? 1 : 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCompareKeys(hZqeCur cur, const BYTE* key1, const BYTE* key2, WORD fields, WORD len, SHORT* result) {
  CURSOR_OR_FAIL(cur);
  if (!result || !key1 || !key2) return Report(ZQE_INVALIDPARAM, "");
  const Index* ix = ActiveIndex(*c);
  if (!ix) return Report(ZQE_INDEXNOTFOUND, c->name);
  std::vector<sqlite3_value*> a, b;
  size_t part = 0;
  if (!SoughtValues(*c, 1, fields, len, key1, a, &part) || !SoughtValues(*c, 1, fields, len, key2, b, &part)) {
    FreeValues(a);
    FreeValues(b);
    return Report(ZQE_INVALIDPARAM, c->name);
  }
  int cmp = 0;
  if (KeyedByColumn(*c)) cmp = CompareValues(*c, 0, a[0], b[0]);  // the keys' leading bytes, as sought
  for (size_t k = 0; !KeyedByColumn(*c) && k < a.size() && cmp == 0; k++) {
    const ZqeFieldDesc& d = t.fields[size_t(ix->fields[k])].desc;
    if (len && k + 1 == a.size() && d.type == ZQE_FLD_ALPHA && !IsNull(a[k]) && !IsNull(b[k])) {
      // the first 'len' characters of the last field
      std::vector<BYTE> r1(t.recBufSize), r2(t.recBufSize);
      std::vector<BYTE> k1, k2;
      KeyToRecord(t, *ix, key1, r1);
      KeyToRecord(t, *ix, key2, r2);
      r1[d.offset + std::min<size_t>(len, d.length - 1)] = 0;
      r2[d.offset + std::min<size_t>(len, d.length - 1)] = 0;
      sqlite3_value* p1 = FieldValue(t, size_t(ix->fields[k]), r1.data());
      sqlite3_value* p2 = FieldValue(t, size_t(ix->fields[k]), r2.data());
      cmp = CompareValues(*c, k, p1, p2);
      sqlite3_value_free(p1);
      sqlite3_value_free(p2);
    } else {
      cmp = CompareValues(*c, k, a[k], b[k]);
    }
  }
  FreeValues(a);
  FreeValues(b);
  *result = SHORT(cmp);
  return Report(ZQE_OK, "");
}

// Stands on the first record whose key is at least the one given, in the cursor's range;
// ZQE_OK when its first 'fields' values equal the key's, else ZQE_NOTFOUND with the
// cursor just before that record (or at the end).
ZQEAPI ZqeGetRecordForKey(hZqeCur cur, WORD directKey, WORD fields, WORD len, const BYTE* key, BYTE* rec) {
  CURSOR_OR_FAIL(cur);
  if (!key) return Report(ZQE_INVALIDPARAM, "");
  if (c->index < 0) return Report(ZQE_INDEXNOTFOUND, c->name);
  std::vector<sqlite3_value*> vals;
  size_t part = 0;
  if (!SoughtValues(*c, directKey, fields, len, key, vals, &part)) return Report(ZQE_INVALIDPARAM, c->name);
  Park(*c);
  Binder b;
  b.sql = "SELECT " + SelectList(t) + ", (";
  for (size_t j = 0; j < vals.size(); j++)
    b.sql += (j ? " AND " : "") + Equal(b, KeyExpr(*c, j, j + 1 == vals.size() ? part : 0), vals[j]);
  b.sql += ") FROM records WHERE 1";
  b.sql += RangeWhere(*c, b);
  // A plain bound on the first field, for one search of the index: the bound below alone
  // is a union of searches, each sorted.
  const Index* ix = ActiveIndex(*c);
  if (!OrderDescending(ix, 0) && !IsNull(vals[0])) {
    // A key column's value is cut to its leading bytes already.
    bool partial =
        !KeyedByColumn(*c) && vals.size() == 1 && part && t.fields[size_t(ix->fields[0])].desc.type == ZQE_FLD_ALPHA;
    std::string value = partial ? "substr(?, 1, " + std::to_string(part) + ")" : "?";
    b.values.push_back(vals[0]);
    b.sql += " AND " + OrderExpr(t, ix, 0) + " >= " + OrderValue(t, ix, 0, value);
  }
  b.sql += " AND " + KeyBound(*c, b, vals, part, true, true);
  b.sql += OrderBy(*c, true) + " LIMIT 1";
  int rc;
  sqlite3_stmt* q = Prepare(*c, c->stmts, b, &rc);
  if (!q) {
    FreeValues(vals);
    return Report(MapSqlite(rc), c->name);
  }
  rc = sqlite3_step(q);
  ZqeResult r = ZQE_OK;
  if (rc == SQLITE_ROW) {
    bool equal = sqlite3_column_int(q, int(t.fields.size()) + 1) != 0;
    TakeRow(*c, q, equal ? rec : nullptr, false);
    if (!equal) {
      c->pos = Pos::Crack;
      c->crackBefore = true;
      r = ZQE_NOTFOUND;
    }
  } else if (rc == SQLITE_DONE) {
    c->ClearAt();
    c->pos = Pos::Eof;
    r = ZQE_NOTFOUND;
  } else {
    r = MapSqlite(rc);
  }
  sqlite3_reset(q);
  FreeValues(vals);
  return Report(r, c->name);
}
