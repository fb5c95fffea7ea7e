// Sorting a table into a new one (or in place) and moving records between tables in the
// batch-move modes: append, update, append and update, subtract, and copy.
#include <unistd.h>

#include <cstring>

#include "langdrv.h"
#include "maint.h"

namespace zqe {
namespace {

// The row ids of a cursor's visible records from its position on (at most 'limit', 0 all).
ZqeResult CursorRows(hZqeCur h, DWORD limit, std::vector<sqlite3_int64>& rows) {
  Cursor* c = GetCursor(h);
  if (!c || c->isList) return ZQE_INVALIDHNDL;
  std::vector<BYTE> buf(c->table->recBufSize);
  WORD off = c->table->rowIdOffset;
  ZqeResult r;
  while ((limit == 0 || rows.size() < limit) && (r = ZqeGetNextRecord(h, 0, buf.data(), nullptr)) == ZQE_OK) {
    sqlite3_int64 id;
    std::memcpy(&id, buf.data() + off, 8);
    rows.push_back(id);
  }
  return limit && rows.size() >= limit ? ZqeResult(ZQE_OK) : r == ZQE_EOF ? ZqeResult(ZQE_OK) : r;
}

// The host path of a batch descriptor's table: in its database, else in the first one
// the current session has open.
ZqeResult DescPath(const ZqeBatTblDesc* d, std::string& path) {
  if (!d) return ZQE_INVALIDPARAM;
  char name[262];
  std::memcpy(name, d->tableName, 261);
  name[261] = 0;
  Database* db = d->db ? GetDb(d->db) : nullptr;
  if (!db)
    for (auto& e : S().dbs)
      if (e.second->session == S().currentSession) {
        db = e.second.get();
        break;
      }
  if (!db) return ZQE_OPENDBFIRST;
  return TablePath(*db, name, path) ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_INVALIDPARAM);
}

std::string Collated(const Table& t, const Field& f, bool caseIns) {
  std::string e = Quote(f.nameUtf8);
  if (f.desc.type == ZQE_FLD_ALPHA) e += " COLLATE " + Quote(CollationName(t.ld, caseIns));
  return e;
}

// A create block for a table of the given fields (and indexes) in the driver of 'like'.
struct NewTable {
  ZqeCreateBlock block{};
  std::vector<ZqeFieldDesc> fields;
  std::vector<ZqeIndexDesc> indexes;
  std::vector<ZqeFieldDesc> params;
  std::string driver;
  void Make(const std::string& tmp) {
    std::memset(&block, 0, sizeof block);
    std::strncpy(block.tableName, tmp.c_str(), 260);
    std::strcpy(block.tableType, "VANDREL");
    block.fieldCount = WORD(fields.size());
    block.fields = DWORD(uintptr_t(fields.data()));
    block.indexCount = WORD(indexes.size());
    block.indexes = indexes.empty() ? 0 : DWORD(uintptr_t(indexes.data()));
    ZqeFieldDesc p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.name, "LANGDRIVER");
    p.fieldNum = 1;
    p.type = ZQE_FLD_ALPHA;
    p.units1 = SHORT(driver.size() + 1);
    p.length = WORD(driver.size() + 1);
    params.assign(1, p);
    block.optParamCount = 1;
    block.optParamDescs = DWORD(uintptr_t(params.data()));
    block.optParamValues = DWORD(uintptr_t(driver.c_str()));
  }
};

ZqeIndexDesc IndexDescOf(const Index& ix) {
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, ix.name.c_str(), 260);
  d.primary = ix.primary;
  d.unique = ix.unique;
  d.descending = ix.descending;
  d.maintained = ix.maintained;
  d.caseInsensitive = ix.caseInsensitive;
  d.keyFieldCount = WORD(ix.fields.size());
  for (size_t k = 0; k < ix.fields.size(); k++) {
    d.keyFields[k] = WORD(ix.fields[k] + 1);
    d.descFields[k] = ix.desc[k];
  }
  return d;
}

void AfterRewrite(Table& t) {
  for (Cursor* c : t.cursors) {
    c->ClearAt();
    c->pos = Pos::Bof;
    c->blobs.clear();
  }
  NotifyChanged(t, nullptr);
}

}  // namespace
}  // namespace zqe

using namespace zqe;

ZQEAPI ZqeSortTable(hZqeDb dbh, const char* tableName, const char*, hZqeCur srcCur, const char* sortedName,
                    WORD sortFields, const WORD* fieldNums, const WORD* descending, const WORD* caseInsensitive,
                    WORD removeDups, DWORD* recsSorted) {
  LOCKED_STATE;
  NEED_STARTED;
  const char* ctx = tableName ? tableName : "";
  if (recsSorted) *recsSorted = 0;
  Database* db = GetDb(dbh);
  std::shared_ptr<Table> tp;
  if (srcCur) {
    Cursor* c = GetCursor(srcCur);
    if (!c || c->isList) return Report(ZQE_INVALIDHNDL, ctx);
    tp = c->table;
  } else {
    std::string path;
    if (!db) return Report(ZQE_OPENDBFIRST, ctx);
    if (!TablePath(*db, tableName, path)) return Report(ZQE_INVALIDPARAM, ctx);
    if (!FileExists(path)) return Report(ZQE_NOSUCHTABLE, ctx);
    ZqeResult r = ShareTable(path, false, tp);
    if (r) return Report(r, ctx);
  }
  Table& t = *tp;
  if (sortFields == 0 || sortFields > 16 || !fieldNums) return Report(ZQE_INVALIDPARAM, ctx);
  if (removeDups) return Report(ZQE_NOTSUPPORTED, ctx);
  std::string order;
  for (WORD k = 0; k < sortFields; k++) {
    WORD f = fieldNums[k];
    if (f < 1 || f > t.fields.size()) return Report(ZQE_INVALIDFIELDNO, ctx);
    if (IsBlobType(t.fields[f - 1].desc.type)) return Report(ZQE_INVALIDPARAM, ctx);
    order += Collated(t, t.fields[f - 1], caseInsensitive && caseInsensitive[k]) +
             (descending && descending[k] ? " DESC, " : ", ");
  }
  order += "rowid";
  std::vector<sqlite3_int64> rows;
  bool some = srcCur != 0;
  if (some) {
    ZqeResult r = CursorRows(srcCur, 0, rows);
    if (r) return Report(r, ctx);
  }
  std::string dest = t.path;
  if (sortedName && *sortedName) {
    if (!db) return Report(ZQE_OPENDBFIRST, sortedName);
    if (!TablePath(*db, sortedName, dest)) return Report(ZQE_INVALIDPARAM, sortedName);
  }
  char real1[4096], real2[4096];
  bool inPlace = dest == t.path || (realpath(dest.c_str(), real1) && realpath(t.path.c_str(), real2) &&
                                    std::strcmp(real1, real2) == 0);
  int rc;
  ZqeResult r;
  if (!inPlace) {
    // A new table of the same fields, without indexes, so that its order is the sort's.
    if ((r = MayReplace(dest))) return Report(r, sortedName);
    NewTable nt;
    std::vector<std::string> exprs;
    for (auto& f : t.fields) {
      nt.fields.push_back(f.desc);
      exprs.push_back("s." + Quote(f.nameUtf8));
    }
    nt.driver = t.langDriver;
    std::string tmp = dest + ".new";
    nt.Make(tmp + ".st");
    Checkpoint(t);
    std::string sorder;
    for (WORD k = 0; k < sortFields; k++) {
      const Field& f = t.fields[fieldNums[k] - 1];
      std::string e = "s." + Quote(f.nameUtf8);
      if (f.desc.type == ZQE_FLD_ALPHA)
        e += " COLLATE " + Quote(CollationName(t.ld, caseInsensitive && caseInsensitive[k]));
      sorder += e + (descending && descending[k] ? " DESC, " : ", ");
    }
    sorder += "s.rowid";
    std::string build = tmp + ".st";
    if ((r = BuildCopy(build, nt.block, t.path, exprs, some ? &rows : nullptr, sorder, false, nullptr)))
      return Report(r, ctx);
    if ((r = MoveOver(build, dest))) return Report(r, sortedName);
  } else {
    // In place: the records are written again in the sorted order, in one transaction.
    BeforeWrite(t, nullptr);
    if (some && (r = KeepRows(t.db, rows))) return Report(r, ctx);
    if ((r = BeginWrite(t))) return Report(r, ctx);
    std::string cols;
    for (auto& f : t.fields) cols += (cols.empty() ? "" : ", ") + Quote(f.nameUtf8);
    std::string where = some ? " WHERE rowid IN (SELECT id FROM temp.zqe_keep)" : "";
    std::string sql = "DROP TABLE IF EXISTS temp.zqe_sorted; CREATE TEMP TABLE zqe_sorted AS SELECT " + cols +
                      " FROM main.records" + where + " ORDER BY " + order + "; DELETE FROM main.records" + where +
                      "; INSERT INTO main.records(" + cols + ") SELECT " + cols +
                      " FROM temp.zqe_sorted ORDER BY rowid; DROP TABLE temp.zqe_sorted;";
    r = Exec(t.db, sql, &rc) ? ZqeResult(ZQE_OK) : MapSqlite(rc);
    r = EndWrite(t, r);
    Exec(t.db, "DROP TABLE IF EXISTS temp.zqe_keep");
    if (r) return Report(r, ctx);
    AfterRewrite(t);
  }
  if (recsSorted) {
    if (some) {
      *recsSorted = DWORD(rows.size());
    } else {
      sqlite3_stmt* q = nullptr;
      sqlite3_prepare_v2(t.db, "SELECT COUNT(*) FROM main.records", -1, &q, nullptr);
      if (q && sqlite3_step(q) == SQLITE_ROW) *recsSorted = DWORD(sqlite3_column_int64(q, 0));
      sqlite3_finalize(q);
    }
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeBatchMove(const ZqeBatTblDesc* src, hZqeCur srcCur, const ZqeBatTblDesc* dst, hZqeCur dstCur, WORD mode,
                    WORD fieldCount, const WORD* srcFieldMap, const char* indexName, const char* tagName,
                    WORD indexId, const char*, const char*, const char*, DWORD* problemCount, DWORD* keyViolCount,
                    DWORD* changedCount, WORD, WORD, DWORD* recsToMove, WORD) {
  LOCKED_STATE;
  NEED_STARTED;
  if (problemCount) *problemCount = 0;
  if (keyViolCount) *keyViolCount = 0;
  if (changedCount) *changedCount = 0;
  if (mode > ZQE_BAT_COPY) return Report(ZQE_INVALIDPARAM, "");
  if (fieldCount && !srcFieldMap) return Report(ZQE_INVALIDPARAM, "");
  // The source.
  std::shared_ptr<Table> sp;
  if (srcCur) {
    Cursor* c = GetCursor(srcCur);
    if (!c || c->isList) return Report(ZQE_INVALIDHNDL, "");
    sp = c->table;
  } else {
    std::string path;
    ZqeResult r = DescPath(src, path);
    if (r) return Report(r, "");
    if (!FileExists(path)) return Report(ZQE_NOSUCHTABLE, src->tableName);
    if ((r = ShareTable(path, true, sp))) return Report(r, src->tableName);
  }
  Table& s = *sp;
  std::vector<sqlite3_int64> rows;
  bool some = srcCur != 0;
  if (some) {
    ZqeResult r = CursorRows(srcCur, recsToMove ? *recsToMove : 0, rows);
    if (r) return Report(r, "");
  }
  // The source field of each destination field (-1 none).
  auto sourceOf = [&](size_t i) -> int {
    if (fieldCount) return i < fieldCount && srcFieldMap[i] >= 1 && srcFieldMap[i] <= s.fields.size() ? srcFieldMap[i] - 1 : -1;
    return i < s.fields.size() ? int(i) : -1;
  };
  for (WORD i = 0; i < fieldCount; i++)
    if (srcFieldMap[i] > s.fields.size()) return Report(ZQE_INVALIDFIELDNO, "");
  Checkpoint(s);

  if (mode == ZQE_BAT_COPY) {
    std::string dest;
    if (dstCur) return Report(ZQE_TABLEINUSE, "");
    ZqeResult r = DescPath(dst, dest);
    if (r) return Report(r, "");
    const char* dctx = dst->tableName;
    if ((r = MayReplace(dest))) return Report(r, dctx);
    NewTable nt;
    std::vector<std::string> exprs;
    size_t n = fieldCount ? fieldCount : s.fields.size();
    for (size_t i = 0; i < n; i++) {
      int f = sourceOf(i);
      if (f < 0) return Report(ZQE_INVALIDFIELDNO, dctx);
      ZqeFieldDesc d = s.fields[size_t(f)].desc;
      d.fieldNum = WORD(i + 1);
      nt.fields.push_back(d);
      exprs.push_back("s." + Quote(s.fields[size_t(f)].nameUtf8));
    }
    if (!fieldCount)
      for (auto& ix : s.indexes) nt.indexes.push_back(IndexDescOf(ix));
    nt.driver = s.langDriver;
    std::string tmp = dest + ".bm";
    nt.Make(tmp);
    if ((r = BuildCopy(tmp, nt.block, s.path, exprs, some ? &rows : nullptr, "s.rowid", false, nullptr)))
      return Report(r, dctx);
    if ((r = MoveOver(tmp, dest))) return Report(r, dctx);
    if (changedCount) *changedCount = some ? DWORD(rows.size()) : 0;
    return Report(ZQE_OK, "");
  }

  // The destination exists.
  std::shared_ptr<Table> dp;
  std::string dctx;
  if (dstCur) {
    Cursor* c = GetCursor(dstCur);
    if (!c || c->isList) return Report(ZQE_INVALIDHNDL, "");
    if (c->openMode == 1) return Report(ZQE_READONLYFIELD, "");
    dp = c->table;
  } else {
    std::string dest;
    ZqeResult r = DescPath(dst, dest);
    if (r) return Report(r, "");
    dctx = dst->tableName;
    if (!FileExists(dest)) return Report(ZQE_NOSUCHTABLE, dctx);
    if ((r = ShareTable(dest, false, dp))) return Report(r, dctx);
  }
  Table& d = *dp;
  if (&d == &s) return Report(ZQE_INVALIDPARAM, dctx);
  if (!d.writable) return Report(ZQE_READONLYFIELD, dctx);
  if (fieldCount > d.fields.size()) return Report(ZQE_INCOMPATIBLERECS, dctx);
  // The key that matches source and destination records.
  const Index* key = nullptr;
  if (mode != ZQE_BAT_APPEND) {
    int x = FindIndex(d, indexName, tagName, indexId);
    if (x == -2) return Report(ZQE_INDEXNOTFOUND, indexName ? indexName : dctx);
    if (x < 0) return Report(ZQE_INVALIDPARAM, dctx);  // updates need an indexed destination
    key = &d.indexes[size_t(x)];
    for (int f : key->fields)
      if (sourceOf(size_t(f)) < 0) return Report(ZQE_INCOMPATIBLERECS, dctx);
  }
  // x: the source records in the destination's forms, one column zqe_v<i> per mapped field.
  std::string x = "SELECT ", cols, vals, sets;
  bool any = false;
  for (size_t i = 0; i < d.fields.size(); i++) {
    int f = sourceOf(i);
    if (f < 0) continue;
    const Field& sf = s.fields[size_t(f)];
    std::string v = "zqe_v" + std::to_string(i);
    x += std::string(any ? ", " : "") + ConvExpr("s." + Quote(sf.nameUtf8), sf.desc, d.fields[i].desc) + " AS " + v;
    cols += std::string(any ? ", " : "") + Quote(d.fields[i].nameUtf8);
    vals += std::string(any ? ", " : "") + "x." + v;
    sets += std::string(any ? ", " : "") + Quote(d.fields[i].nameUtf8) + " = x." + v;
    any = true;
  }
  if (!any) return Report(ZQE_INCOMPATIBLERECS, dctx);
  x += " FROM zqe_src.records AS s";
  if (some) x += " WHERE s.rowid IN (SELECT id FROM temp.zqe_keep)";
  x += " ORDER BY s.rowid";
  std::string match;
  if (key)
    for (size_t k = 0; k < key->fields.size(); k++) {
      const Field& f = d.fields[size_t(key->fields[k])];
      std::string l = "main.records." + Quote(f.nameUtf8);
      if (f.desc.type == ZQE_FLD_ALPHA) l += " COLLATE " + Quote(CollationName(d.ld, key->caseInsensitive));
      match += std::string(k ? " AND " : "") + l + " IS x.zqe_v" + std::to_string(key->fields[k]);
    }

  BeforeWrite(d, nullptr);
  int rc;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(d.db, "ATTACH DATABASE ?1 AS zqe_src", -1, &q, nullptr);
    sqlite3_bind_text(q, 1, s.path.c_str(), -1, SQLITE_TRANSIENT);
    rc = q ? sqlite3_step(q) : SQLITE_ERROR;
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) return Report(MapSqlite(rc), dctx);
  }
  ConvCounter counter;
  RegisterConversion(d.db, &counter);
  ZqeResult r = some ? KeepRows(d.db, rows) : ZqeResult(ZQE_OK);
  sqlite3_int64 total = 0, done = 0, changed = 0;
  auto run = [&](const std::string& sql, sqlite3_int64* n) {
    if (r) return;
    if (!Exec(d.db, sql, &rc)) r = MapSqlite(rc);
    else if (n) *n += sqlite3_changes(d.db);
  };
  if (!r) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(d.db, ("SELECT COUNT(*) FROM (" + x + ")").c_str(), -1, &q, nullptr);
    if (q && sqlite3_step(q) == SQLITE_ROW) total = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    counter.lost = 0;
  }
  if (!r) r = BeginWrite(d);
  if (!r) {
    bool began = true;
    switch (mode) {
      case ZQE_BAT_APPEND:
        run("INSERT OR IGNORE INTO main.records(" + cols + ") SELECT " + vals + " FROM (" + x + ") AS x", &done);
        if (keyViolCount) *keyViolCount = DWORD(total - done);
        changed = done;
        break;
      case ZQE_BAT_UPDATE:
      case ZQE_BAT_APPENDUPDATE:
        run("UPDATE main.records SET " + sets + " FROM (" + x + ") AS x WHERE " + match, &changed);
        if (mode == ZQE_BAT_APPENDUPDATE) {
          run("INSERT OR IGNORE INTO main.records(" + cols + ") SELECT " + vals + " FROM (" + x +
                  ") AS x WHERE NOT EXISTS (SELECT 1 FROM main.records WHERE " + match + ")",
              &done);
          changed += done;
        }
        break;
      case ZQE_BAT_SUBTRACT:
        run("DELETE FROM main.records WHERE EXISTS (SELECT 1 FROM (" + x + ") AS x WHERE " + match + ")", &changed);
        break;
      default: began = false; break;
    }
    (void)began;
    r = EndWrite(d, r);
  }
  Exec(d.db, "DROP TABLE IF EXISTS temp.zqe_keep");
  Exec(d.db, "DETACH DATABASE zqe_src");
  sqlite3_create_function_v2(d.db, "zqe_conv", 7, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (r) return Report(r, dctx);
  d.stmts.Clear();
  d.insertStmt = nullptr;
  if (problemCount) *problemCount = DWORD(counter.lost);
  if (changedCount) *changedCount = DWORD(changed);
  AfterRewrite(d);
  return Report(ZQE_OK, "");
}
