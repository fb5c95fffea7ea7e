// Sorting a table into a new one (or in place) and moving records between tables in the
// batch-move modes: append, update, append and update, subtract, and copy.
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "callbacks.h"
#include "cryptvfs.h"
#include "dbase.h"
#include "langdrv.h"
#include "lock.h"
#include "maint.h"
#include "pgsql.h"
#include "textdrv.h"
#include "valid.h"
#include "win32/textconv.h"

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
  // A table of an alias: the client opens the alias's database for as long as the path takes.
  char alias[33];
  std::memcpy(alias, d->alias, 32);
  alias[32] = 0;
  hZqeDb login = 0;
  if (!db && alias[0]) {
    char password[33];
    std::memcpy(password, d->password, 32);
    password[32] = 0;
    login = LoginOpen(alias, 1, 0, password);
    std::memset(password, 0, sizeof password);
    if (!login) return ZQE_OPENDBFIRST;
    db = GetDb(login);
  }
  if (!db)
    for (auto& e : S().dbs)
      if (e.second->session == S().currentSession) {
        db = e.second.get();
        break;
      }
  if (!db) return ZQE_OPENDBFIRST;
  ZqeResult r = TablePath(*db, name, path) ? ZqeResult(ZQE_OK) : TablePathError(name);
  LoginClose(login);
  return r;
}

// The server database a batch descriptor names its table in (null: a table of files).
Database* ServerDbOf(const ZqeBatTblDesc* d) {
  Database* db = d && d->db ? GetDb(d->db) : nullptr;
  return db && db->server ? db : nullptr;
}

// The descriptor's table name, whole.
std::string DescName(const ZqeBatTblDesc* d) {
  char name[262];
  std::memcpy(name, d->tableName, 261);
  name[261] = 0;
  return name;
}

// Fills the server table `t` (just made) with the source's records: the expressions over
// zqe_src.records AS s, one per field of t, of the rows `only` when given, in their order.
ZqeResult FillServerCopy(const std::shared_ptr<Table>& t, const std::shared_ptr<Table>& source,
                         const std::vector<std::string>& exprs, const std::vector<sqlite3_int64>* only) {
  ZqeResult r = AttachSource(t->db, source->path, source);
  if (r) return r;
  if (only) r = KeepRows(t->db, *only);
  std::string cols, sel;
  for (size_t i = 0; i < t->fields.size() && i < exprs.size(); i++) {
    cols += (i ? ", " : "") + Quote(t->fields[i].nameUtf8);
    sel += (i ? ", " : "") + exprs[i];
  }
  if (!r) r = BeginWrite(*t);
  if (!r) {
    int rc;
    const std::string sql = "INSERT INTO main.records(" + cols + ") SELECT " + sel + " FROM zqe_src.records AS s" +
                            (only ? " WHERE s.rowid IN (SELECT id FROM temp.zqe_keep)" : "") + " ORDER BY s.rowid";
    r = EndWrite(*t, Exec(t->db, sql, &rc) ? ZqeResult(ZQE_OK) : MapSqlite(rc));
  }
  Exec(t->db, "DROP TABLE IF EXISTS temp.zqe_keep");
  DetachSource(t->db);
  return r;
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
    block.fields = fields.data();
    block.indexCount = WORD(indexes.size());
    block.indexes = indexes.empty() ? nullptr : indexes.data();
    ZqeFieldDesc p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.name, "LANGDRIVER");
    p.fieldNum = 1;
    p.type = ZQE_FLD_ALPHA;
    p.units1 = SHORT(driver.size() + 1);
    p.length = WORD(driver.size() + 1);
    params.assign(1, p);
    block.optParamCount = 1;
    block.optParamDescs = params.data();
    block.optParamValues = driver.c_str();
  }
};

// Whether a batch descriptor names a dBASE table: by its type, or by a ".DBF" name given
// without one.
bool NamesDbaseTable(const ZqeBatTblDesc* d, const std::string& path) {
  if (d->tableType[0]) return strcasecmp(d->tableType, "DBASE") == 0;
  return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".DBF") == 0;
}

// The files beside a dBASE table of its own name with an index or memo extension.
std::vector<std::string> DbaseCompanionFiles(const std::string& tablePath) {
  std::vector<std::string> out;
  const size_t slash = tablePath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : tablePath.substr(0, slash);
  std::string stem = tablePath.substr(slash == std::string::npos ? 0 : slash + 1);
  stem = stem.substr(0, stem.rfind('.'));
  DIR* dir = opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = readdir(dir))
    for (const char* ext : {".MDX", ".DBT", ".NDX"})
      if (strcasecmp(e->d_name, (stem + ext).c_str()) == 0) out.push_back(folder + "/" + e->d_name);
  closedir(dir);
  return out;
}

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

// The indexes a copy into a dBASE table at dest takes from its source: a dBASE table's tags
// and the .ndx of its own name as they are (a tag whose condition is not read left out), a
// native table's keys as tags of the production index, the primary key's named "PRIMARY".
// A .ndx is made beside dest as "<dest>.ndx", until the copy takes dest's names.
std::vector<ZqeIndexDesc> DbaseCopyIndexes(const Table& s, const std::string& dest) {
  std::vector<ZqeIndexDesc> out;
  auto stem = [](const std::string& path) {
    std::string f = path.substr(path.rfind('/') + 1);
    return f.substr(0, f.rfind('.'));
  };
  const std::string ndx = dest.substr(dest.rfind('/') + 1) + ".ndx";
  if (s.dbase) {
    for (const DbaseIndex& x : s.dbase->indexes) {
      if (x.frozen || (!x.mdx && strcasecmp(stem(x.file).c_str(), stem(s.path).c_str()) != 0)) continue;
      ZqeIndexDesc d;
      std::memset(&d, 0, sizeof d);
      std::strncpy(d.name, x.mdx ? "" : ndx.c_str(), 260);
      if (x.mdx) std::strncpy(d.tagName, x.tag.name.c_str(), 31);
      std::strncpy(d.keyExp, x.tag.expr.c_str(), 220);
      std::strncpy(d.keyCond, x.tag.filter.c_str(), 220);
      d.expIdx = 1;
      d.unique = x.tag.unique;
      d.descending = x.tag.descending;
      d.maintained = 1;
      out.push_back(d);
    }
    return out;
  }
  for (const Index& ix : s.indexes) {
    if (ix.fields.empty() || !ix.keyExpr.empty()) continue;
    ZqeIndexDesc d = IndexDescOf(ix);
    std::memset(d.name, 0, sizeof d.name);
    std::strncpy(d.tagName, ix.primary ? "PRIMARY" : ix.name.c_str(), 31);
    out.push_back(d);
  }
  return out;
}

// A copy into a dBASE table at dest: the table (and its memo file and indexes) written beside
// dest from the fields and records, then put in place of dest's files, those of the old table
// that the copy has no counterpart of removed. A source index that has no dBASE form (a name
// no tag can have, a key on a field no dBASE index reads) is left out.
ZqeResult BuildDbaseCopy(const std::string& dest, NewTable& nt, const std::string& srcPath,
                         const std::vector<std::string>& exprs, const std::vector<sqlite3_int64>* only,
                         const std::vector<ZqeIndexDesc>& indexes, const std::shared_ptr<Table>& source) {
  nt.indexes.clear();
  if (!dbf::CodePageOfDriver(nt.driver.c_str())) nt.driver.clear();  // the driver dBASE files default to
  const std::string tmp = dest + ".bm";
  nt.Make(tmp);
  std::strcpy(nt.block.tableType, "DBASE");
  if (nt.driver.empty()) nt.block.optParamCount = 0;
  const size_t dot = dest.rfind('.'), slash = dest.rfind('/');
  const bool lower = dot != std::string::npos && dot + 1 < dest.size() && std::islower(BYTE(dest[dot + 1]));
  // The companions of "X.DBF.bm": "X.DBF.dbt", "X.DBF.mdx", "X.DBF.ndx".
  struct Companion {
    std::string built, final;
  };
  std::vector<Companion> companions;
  for (const char* ext : {".dbt", ".mdx", ".ndx"}) {
    std::string upper = ext;
    for (char& ch : upper) ch = char(std::toupper(BYTE(ch)));
    companions.push_back({dest + ext, dest.substr(0, dot) + (lower ? ext : upper)});
  }
  auto clear = [&] {
    unlink(tmp.c_str());
    for (auto& f : companions) unlink(f.built.c_str());
  };
  clear();
  ZqeResult r = CreateDbaseFile(tmp, 1, &nt.block);
  if (!r) {
    std::shared_ptr<Table> t;
    r = LoadDbaseTable(tmp, false, t);
    if (!r) r = AttachSource(t->db, srcPath, source);
    if (!r) {
      if (only) r = KeepRows(t->db, *only);
      std::string cols, sel;
      for (size_t i = 0; i < t->fields.size() && i < exprs.size(); i++) {
        cols += (i ? ", " : "") + Quote(t->fields[i].nameUtf8);
        sel += (i ? ", " : "") + exprs[i];
      }
      int rc;
      const std::string sql = "INSERT INTO main.records(" + cols + ") SELECT " + sel + " FROM zqe_src.records AS s" +
                              (only ? " WHERE s.rowid IN (SELECT id FROM temp.zqe_keep)" : "") + " ORDER BY s.rowid";
      if (!r && !Exec(t->db, sql, &rc)) r = MapSqlite(rc);
      DetachSource(t->db);
      // The indexes, made from the records written.
      for (size_t i = 0; i < indexes.size() && !r; i++) {
        ZqeResult x = AddDbaseIndex(*t, indexes[i]);
        if (x != ZQE_INVALIDPARAM && x != ZQE_INDEXEXISTS) r = x;
      }
    }
  }
  if (r) {
    clear();
    return r;
  }
  for (const std::string& old : DbaseCompanionFiles(dest)) unlink(old.c_str());
  for (auto& f : companions)
    if (!r && FileExists(f.built) && rename(f.built.c_str(), f.final.c_str()) != 0) r = ZQE_WRITEFAILED;
  if (!r && rename(tmp.c_str(), dest.c_str()) != 0) r = ZQE_WRITEFAILED;
  if (r) {
    clear();
    return r;
  }
  // A dBASE IV memo file names its table: the one written, whose stem is dest's file name.
  std::string written = dest.substr(slash == std::string::npos ? 0 : slash + 1);
  for (char& ch : written) ch = char(std::toupper(BYTE(ch)));
  NameDbaseCompanions(dest, written);
  return ZQE_OK;
}

// Numbers the auto-increment fields of the rows appended after row id 'after', in their
// order, from the table's next number on (as a single insert would), and moves it on.
ZqeResult NumberAppended(Table& t, const std::vector<const Field*>& fields, sqlite3_int64 after) {
  for (const Field* f : fields) {
    std::string key = "autoinc:" + std::to_string(f->desc.fieldNum);
    sqlite3_stmt* q = nullptr;
    std::string col = Quote(f->nameUtf8);
    std::string sql =
        "SELECT max(coalesce((SELECT value FROM zqe_table WHERE key = ?1), 1), "
        "coalesce((SELECT max(" +
        col + ") FROM main.records), 0) + 1)";
    int rc = sqlite3_prepare_v2(t.db, sql.c_str(), -1, &q, nullptr);
    sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    rc = q ? sqlite3_step(q) : rc;
    sqlite3_int64 next = rc == SQLITE_ROW ? sqlite3_column_int64(q, 0) : 1;
    sqlite3_finalize(q);
    if (rc != SQLITE_ROW) return MapSqlite(rc);
    auto known = t.autoNext.find(f->desc.fieldNum);
    if (known != t.autoNext.end() && known->second > next) next = known->second;
    sql =
        "WITH n AS (SELECT rowid AS id, row_number() OVER (ORDER BY rowid) AS k FROM main.records WHERE rowid > ?2) "
        "UPDATE main.records SET " +
        col + " = ?1 + n.k - 1 FROM n WHERE main.records.rowid = n.id";
    q = nullptr;
    rc = sqlite3_prepare_v2(t.db, sql.c_str(), -1, &q, nullptr);
    sqlite3_bind_int64(q, 1, next);
    sqlite3_bind_int64(q, 2, after);
    rc = q ? sqlite3_step(q) : rc;
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) return MapSqlite(rc);
    t.autoNext[f->desc.fieldNum] = next + sqlite3_changes(t.db);
    t.autoDirty = true;
  }
  return SaveAutoInc(t);
}

// The first row (by row id) of each group of records equal in every field, among 'among'
// (null: all), into keep (in row-id order); the other candidates into dropped.
ZqeResult DistinctRows(Table& t, const std::vector<sqlite3_int64>* among, std::vector<sqlite3_int64>& keep,
                       std::vector<sqlite3_int64>& dropped) {
  ZqeResult r = ZQE_OK;
  if (among && (r = KeepRows(t.db, *among))) return r;
  std::string where = among ? " WHERE rowid IN (SELECT id FROM temp.zqe_keep)" : "";
  std::string group;
  for (auto& f : t.fields) group += (group.empty() ? "" : ", ") + Quote(f.nameUtf8);
  std::string sql = "SELECT rowid, rowid = min(rowid) OVER (PARTITION BY " + group + ") FROM main.records" + where +
                    " ORDER BY rowid";
  std::vector<sqlite3_int64> k, d;
  sqlite3_stmt* q = nullptr;
  int rc = sqlite3_prepare_v2(t.db, sql.c_str(), -1, &q, nullptr);
  if (rc == SQLITE_OK)
    while ((rc = sqlite3_step(q)) == SQLITE_ROW)
      (sqlite3_column_int(q, 1) ? k : d).push_back(sqlite3_column_int64(q, 0));
  sqlite3_finalize(q);
  if (among) Exec(t.db, "DROP TABLE IF EXISTS temp.zqe_keep");
  if (rc != SQLITE_DONE) return MapSqlite(rc);
  keep = std::move(k);
  dropped = std::move(d);
  return ZQE_OK;
}

// zqe_rowlost(): how many values were lost since its last call. Placed after a record's
// conversions, it tells whether that record lost any.
struct RowLoss {
  ConvCounter* counter;
  sqlite3_int64 mark = 0;
};

void RowLost(sqlite3_context* ctx, int, sqlite3_value**) {
  RowLoss* l = static_cast<RowLoss*>(sqlite3_user_data(ctx));
  sqlite3_result_int64(ctx, l->counter->lost - l->mark);
  l->mark = l->counter->lost;
}

void AfterRewrite(Table& t) {
  for (Cursor* c : t.cursors) {
    c->ClearAt();
    c->pos = Pos::Bof;
    c->blobs.clear();
  }
  NotifyChanged(t, nullptr);
}

// The table a batch move reads: a cursor's, a server's, or a file's opened with the session's
// passwords.
ZqeResult OpenMoveSource(const ZqeBatTblDesc* src, hZqeCur srcCur, std::shared_ptr<Table>& sp) {
  if (srcCur) {
    Cursor* c = GetCursor(srcCur);
    if (!c || c->isList) return Report(ZQE_INVALIDHNDL, "");
    sp = c->table;
  } else if (Database* sdb = ServerDbOf(src)) {
    if (ZqeResult r = OpenServerTable(*sdb, DescName(src).c_str(), true, sp)) return Report(r, src->tableName);
  } else {
    std::string path;
    ZqeResult r = DescPath(src, path);
    if (r) return Report(r, "");
    if (!FileExists(path)) return Report(ZQE_NOSUCHTABLE, src->tableName);
    if ((r = ShareTable(path, true, sp))) return Report(r, src->tableName);
    DWORD rights = 0;  // the session's passwords must open the source, as for an open
    if ((r = OpenRights(*sp, &rights))) return Report(r, src->tableName);
  }
  return ZQE_OK;
}

// The source field of each destination field (-1 none): by the field map, else by place.
struct SourceFields {
  WORD count;
  const WORD* map;
  const Table* s;
  int operator()(size_t i) const {
    if (count) return i < count && map[i] >= 1 && map[i] <= s->fields.size() ? map[i] - 1 : -1;
    return i < s->fields.size() ? int(i) : -1;
  }
};

// A copy: a new table (a server's, a dBASE file or a table file) of the source's fields and
// records ('rows', or all of them).
ZqeResult CopyToNewTable(const ZqeBatTblDesc* dst, hZqeCur dstCur, const std::shared_ptr<Table>& sp,
                         const SourceFields& sourceOf, const std::vector<sqlite3_int64>* rows, DWORD* changedCount) {
  Table& s = *sp;
  const WORD fieldCount = sourceOf.count;
  std::string dest;
  if (dstCur) return Report(ZQE_TABLEINUSE, "");
  if (!dst) return Report(ZQE_INVALIDPARAM, "");
  const char* dctx = dst->tableName;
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
  // A copy of a protected table is protected: of all its fields, as the table is; of some,
  // as a query's answer. A dBASE table cannot be, nor a server's (the server keeps its own
  // rights).
  const bool prot = !s.server && !ProtectedSource({s.path}).empty();
  if (Database* ddb = ServerDbOf(dst)) {
    if (prot) return Report(ZQE_NOTSUPPORTED, dctx);
    nt.Make(DescName(dst));
    std::strcpy(nt.block.tableType, "PGSQL");
    ZqeResult r = CreateFilledServerTable(
        *ddb, nt.block, [&](const std::shared_ptr<Table>& t) { return FillServerCopy(t, sp, exprs, rows); });
    if (r) return Report(r, dctx);
    if (changedCount) *changedCount = rows ? DWORD(rows->size()) : 0;
    return Report(ZQE_OK, "");
  }
  ZqeResult r = DescPath(dst, dest);
  if (r) return Report(r, "");
  WholeTableUse destUse;
  if ((r = MayReplace(dest, destUse))) return ReportLock(r, dctx);
  if (prot && NamesDbaseTable(dst, dest)) return Report(ZQE_NOTSUPPORTED, dctx);
  if (NamesDbaseTable(dst, dest)) {
    std::vector<ZqeIndexDesc> carried;
    if (!fieldCount) carried = DbaseCopyIndexes(s, dest);
    if ((r = BuildDbaseCopy(dest, nt, s.path, exprs, rows, carried, sp))) return Report(r, dctx);
    if (changedCount) *changedCount = rows ? DWORD(rows->size()) : 0;
    return Report(ZQE_OK, "");
  }
  std::string tmp = dest + ".bm";
  nt.Make(tmp);
  std::vector<std::string> names;
  for (const ZqeFieldDesc& f : nt.fields) names.push_back(vrplat::AnsiToUtf8(f.name));
  if (prot) fieldCount ? PlanAnswerKey(s.path, tmp) : KeyLikeSource(s.path, tmp, true);
  r = BuildCopy(tmp, nt.block, s.path, exprs, rows, "s.rowid", false, nullptr, nullptr, sp);
  DropPlannedKey(tmp);
  if (!r && prot && (r = CarrySecurityTo(tmp, s.path, fieldCount ? &names : nullptr)))
    for (const char* side : {"", "-wal", "-shm"}) unlink((tmp + side).c_str());
  if (r) {
    ForgetFileKey(tmp);
    return Report(r, dctx);
  }
  if ((r = MoveOver(tmp, dest))) return Report(r, dctx);
  MoveFileKey(tmp, dest);
  if (changedCount) *changedCount = rows ? DWORD(rows->size()) : 0;
  return Report(ZQE_OK, "");
}

// The table a batch move writes, opened, with the rights its mode needs.
ZqeResult OpenMoveDestination(const ZqeBatTblDesc* dst, hZqeCur dstCur, WORD mode, const Table& s,
                              std::shared_ptr<Table>& dp, std::string& dctx) {
  if (dstCur) {
    Cursor* c = GetCursor(dstCur);
    if (!c || c->isList) return Report(ZQE_INVALIDHNDL, "");
    if (c->openMode == 1) return Report(ZQE_READONLYFIELD, "");
    dp = c->table;
  } else if (Database* ddb = ServerDbOf(dst)) {
    dctx = dst->tableName;
    if (ZqeResult r = OpenServerTable(*ddb, DescName(dst).c_str(), false, dp)) return Report(r, dctx);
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
  {  // the destination's passwords must allow the writes the mode makes
    DWORD rights = 0x1F;
    if (dstCur) {
      rights = GetCursor(dstCur)->rights;
    } else if (ZqeResult r = OpenRights(d, &rights)) {
      return Report(r, dctx);
    }
    DWORD need = mode == ZQE_BAT_APPEND         ? kRightInsert
                 : mode == ZQE_BAT_UPDATE       ? kRightModify
                 : mode == ZQE_BAT_APPENDUPDATE ? kRightInsert | kRightModify
                                                : kRightDelete;
    if ((rights & need) != need) return Report(ZQE_NOTABLERIGHTS, dctx);
  }
  return ZQE_OK;
}

// The statements of a move between existing tables.
struct MoveStatements {
  std::string x;                 // the source records in the destination's forms
  std::string cols, vals, sets;  // an insert's columns and values, an update's assignments
  std::string match;             // a destination record with the key of x's
  std::string all, allVals;      // every mapped destination field, for the side tables
  std::vector<const Field*> autoFields;
};

ZqeResult BuildMoveStatements(const Table& s, const Table& d, const SourceFields& sourceOf, const Index* key, bool some,
                              const DWORD* recsToMove, MoveStatements& m) {
  std::string &x = m.x, &cols = m.cols, &vals = m.vals, &sets = m.sets, &match = m.match;
  std::vector<const Field*>& autoFields = m.autoFields;
  // x: the source records in the destination's forms, one column zqe_v<i> per mapped field.
  // Records appended to a table with auto-increment fields get new numbers there, not the
  // source's: those fields are left out of the insert and numbered afterwards.
  x = "SELECT ";
  for (auto& f : d.fields)
    if (f.desc.type == ZQE_FLD_LONG && f.desc.subType == ZQE_SUB_AUTOINC) autoFields.push_back(&f);
  bool any = false, anyCol = false;
  for (size_t i = 0; i < d.fields.size(); i++) {
    int f = sourceOf(i);
    if (f < 0) continue;
    const Field& sf = s.fields[size_t(f)];
    std::string v = "zqe_v" + std::to_string(i);
    x += std::string(any ? ", " : "") + ConvExpr("s." + Quote(sf.nameUtf8), sf.desc, d.fields[i].desc) + " AS " + v;
    // A memo that did not convert leaves the record's value as it was (a new record blank).
    bool marked = IsBlobConversion(sf.desc, d.fields[i].desc);
    std::string dc = Quote(d.fields[i].nameUtf8);
    sets +=
        std::string(any ? ", " : "") + dc + " = " + (marked ? UnmarkedExpr("x." + v, "main.records." + dc) : "x." + v);
    any = true;
    if (std::find(autoFields.begin(), autoFields.end(), &d.fields[i]) != autoFields.end()) continue;
    cols += std::string(anyCol ? ", " : "") + Quote(d.fields[i].nameUtf8);
    vals += std::string(anyCol ? ", " : "") + (marked ? UnmarkedExpr("x." + v, "NULL") : "x." + v);
    anyCol = true;
  }
  if (!anyCol && !autoFields.empty()) {
    cols = Quote(autoFields[0]->nameUtf8);  // only numbers to give: rows of blanks, numbered below
    vals = "NULL";
  }
  if (!any) return ZQE_INCOMPATIBLERECS;
  x += ", zqe_rowlost() AS zqe_lost, s.rowid AS zqe_srow FROM zqe_src.records AS s";
  if (some) x += " WHERE s.rowid IN (SELECT id FROM temp.zqe_keep)";
  x += " ORDER BY s.rowid";
  if (!some && recsToMove && *recsToMove) x += " LIMIT " + std::to_string(*recsToMove);  // the first n records
  if (key)
    for (size_t k = 0; k < key->fields.size(); k++) {
      const Field& f = d.fields[size_t(key->fields[k])];
      std::string l = "main.records." + Quote(f.nameUtf8);
      if (f.desc.type == ZQE_FLD_ALPHA) l += " COLLATE " + Quote(CollationName(d.ld, key->caseInsensitive));
      match += std::string(k ? " AND " : "") + l + " IS x.zqe_v" + std::to_string(key->fields[k]);
    }
  std::string &all = m.all, &allVals = m.allVals;
  for (size_t i = 0; i < d.fields.size(); i++)
    if (sourceOf(i) >= 0) {
      all += std::string(all.empty() ? "" : ", ") + Quote(d.fields[i].nameUtf8);
      std::string v = "x.zqe_v" + std::to_string(i);
      bool marked = IsBlobConversion(s.fields[size_t(sourceOf(i))].desc, d.fields[i].desc);
      allVals += std::string(allVals.empty() ? "" : ", ") + (marked ? UnmarkedExpr(v, "NULL") : v);
    }
  return ZQE_OK;
}

// Nobody else writes the destination, nor the source, while the move runs (a server's
// tables are held by the server's locks, which the caller takes).
struct MoveHolds {
  DWORD ses = 0;
  std::string dest, source;  // the files held

  ZqeResult Take(const Table& d, const Table& s, const std::string& dctx) {
    ses = S().currentSession;
    if (!d.server && !d.path.empty()) {
      if (ZqeResult r = HoldTable(ses, d.path, ZQE_TLOCK_WRITE)) return Report(r, dctx);
      dest = d.path;
    }
    if (!s.server && !s.path.empty()) {
      if (ZqeResult r = HoldTable(ses, s.path, ZQE_TLOCK_READ)) return Report(r, s.path);
      source = s.path;
    }
    return ZQE_OK;
  }
  ~MoveHolds() {
    if (!source.empty()) ReleaseTable(ses, source, ZQE_TLOCK_READ);
    if (!dest.empty()) ReleaseTable(ses, dest, ZQE_TLOCK_WRITE);
  }
};

// The path of a side table the caller names, in the destination's database (a server's side
// tables are the machine's) or the session's first one; a table already there may be replaced.
ZqeResult SidePath(const ZqeBatTblDesc* dst, const char* name, std::string& path, WholeTableUse& use) {
  if (!name || !*name) return ZQE_OK;
  Database* sdb = dst && dst->db ? GetDb(dst->db) : nullptr;
  if (sdb && sdb->server) sdb = nullptr;  // the side tables of a server's table are the machine's
  if (!sdb)
    for (auto& e : S().dbs)
      if (e.second->session == S().currentSession && !e.second->server) {
        sdb = e.second.get();
        break;
      }
  if (!sdb || !TablePath(*sdb, name, path)) return ZQE_INVALIDPARAM;
  return MayReplace(path, use);
}

// The first column of a query's first row (0 when there is none).
sqlite3_int64 FirstNumber(sqlite3* db, const char* sql) {
  sqlite3_int64 n = 0;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
  if (q && sqlite3_step(q) == SQLITE_ROW) n = sqlite3_column_int64(q, 0);
  sqlite3_finalize(q);
  return n;
}

// The moved records ('cond' tells which) appended one by one, so that each one refused for
// its key is known.
ZqeResult AppendEach(sqlite3* db, const std::string& cols, const std::string& vals, const std::string& cond,
                     sqlite3_int64 total, sqlite3_int64& done, std::vector<sqlite3_int64>& violations) {
  ZqeResult r = ZQE_OK;
  sqlite3_stmt* q = nullptr;
  std::string sql = "INSERT OR IGNORE INTO main.records(" + cols + ") SELECT " + vals +
                    " FROM temp.zqe_bm AS x WHERE x.rowid = ?1" + cond;
  std::string isNew = "SELECT 1 FROM temp.zqe_bm AS x WHERE x.rowid = ?1" + cond;
  sqlite3_stmt* nq = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, isNew.c_str(), -1, &nq, nullptr) != SQLITE_OK) {
    r = MapSqlite(sqlite3_errcode(db));
  } else {
    for (sqlite3_int64 n = 1; n <= total && !r; n++) {
      sqlite3_bind_int64(nq, 1, n);
      bool candidate = sqlite3_step(nq) == SQLITE_ROW;
      sqlite3_reset(nq);
      if (!candidate) continue;
      sqlite3_bind_int64(q, 1, n);
      int src = sqlite3_step(q);
      sqlite3_reset(q);
      if (src != SQLITE_DONE)
        r = MapSqlite(src);
      else if (sqlite3_changes(db))
        done++;
      else
        violations.push_back(n);
    }
  }
  sqlite3_finalize(q);
  sqlite3_finalize(nq);
  return r;
}

// A side table, once the move stands: of the destination's fields (or of 'fields'), filled by
// 'fill' from the move's records.
ZqeResult WriteSideTable(Table& d, const Table& s, const std::string& path, const std::string& fill, const char* name,
                         const std::vector<ZqeFieldDesc>* fields) {
  ZqeResult r = ZQE_OK;
  int rc;
  NewTable nt;
  if (fields)
    nt.fields = *fields;
  else
    for (auto& f : d.fields) nt.fields.push_back(f.desc);
  nt.driver = d.langDriver;
  std::string tmp = path + ".side";
  nt.Make(tmp);
  // Records of a protected table are protected here too, as in a query's answer.
  const std::string from = ProtectedSource({s.path, d.path});
  std::vector<std::string> names;
  for (const ZqeFieldDesc& f : nt.fields) names.push_back(vrplat::AnsiToUtf8(f.name));
  const bool keyed = !from.empty() && PlanAnswerKey(from, tmp);
  r = CreateTableFile(tmp, 1, &nt.block, name);
  if (keyed) DropPlannedKey(tmp);
  if (r) return r;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(d.db, "ATTACH DATABASE ?1 AS zqe_side", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, tmp.c_str(), -1, SQLITE_TRANSIENT);
  rc = q ? sqlite3_step(q) : SQLITE_ERROR;
  sqlite3_finalize(q);
  if (rc != SQLITE_DONE) {
    r = MapSqlite(rc);
  } else {
    if (!Exec(d.db, fill, &rc)) r = MapSqlite(rc);
    Exec(d.db, "DETACH DATABASE zqe_side");
  }
  if (!r && !from.empty()) r = CarrySecurityTo(tmp, from, &names);
  if (!r) r = MoveOver(tmp, path);
  if (!r) MoveFileKey(tmp, path);
  if (r) {
    unlink(tmp.c_str());
    ForgetFileKey(tmp);
  }
  return r;
}

// The problems table's fields: each mapped field as the source has it, under the destination's
// name.
void ProblemFields(const Table& s, const Table& d, const SourceFields& sourceOf, std::vector<ZqeFieldDesc>& pf,
                   std::string& pcols, std::string& pvals) {
  for (size_t i = 0; i < d.fields.size(); i++) {
    int f = sourceOf(i);
    if (f < 0) continue;
    ZqeFieldDesc fd = s.fields[size_t(f)].desc;
    std::memcpy(fd.name, d.fields[i].desc.name, sizeof fd.name);
    if (fd.type == ZQE_FLD_LONG && fd.subType == ZQE_SUB_AUTOINC) fd.subType = 0;  // keeps the source's numbers
    fd.fieldNum = WORD(pf.size() + 1);
    pf.push_back(fd);
    pcols += std::string(pcols.empty() ? "" : ", ") + Quote(d.fields[i].nameUtf8);
    pvals += std::string(pvals.empty() ? "" : ", ") + "s." + Quote(s.fields[size_t(f)].nameUtf8);
  }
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
    if (!db) return Report(ZQE_OPENDBFIRST, ctx);
    ZqeResult r = ShareNamedTable(*db, tableName, false, tp);
    if (r) return Report(r, ctx);
    DWORD rights = 0;  // the session's passwords must open the table, as for an open
    if ((r = OpenRights(*tp, &rights))) return Report(r, ctx);
  }
  Table& t = *tp;
  if (sortFields == 0 || sortFields > 16 || !fieldNums) return Report(ZQE_INVALIDPARAM, ctx);
  std::string order;
  for (WORD k = 0; k < sortFields; k++) {
    WORD f = fieldNums[k];
    if (f < 1 || f > t.fields.size()) return Report(ZQE_INVALIDFIELDNO, ctx);
    if (IsBlobType(t.fields[f - 1].desc.type)) return Report(ZQE_INVALIDPARAM, ctx);
    order += Collated(t, t.fields[f - 1], caseInsensitive && caseInsensitive[k]) +
             (descending && descending[k] ? " DESC, " : ", ");
  }
  order += "rowid";
  std::vector<sqlite3_int64> rows, dropped;
  bool some = srcCur != 0;
  if (some) {
    ZqeResult r = CursorRows(srcCur, 0, rows);
    if (r) return Report(r, ctx);
  }
  if (removeDups) {
    // Of records equal in every field only the first (by row id) is sorted; the others are
    // left out of the sorted table, or deleted when it is sorted in place.
    ZqeResult r = DistinctRows(t, some ? &rows : nullptr, rows, dropped);
    if (r) return Report(r, ctx);
    some = true;
  }
  std::string dest = t.path;
  if (sortedName && *sortedName) {
    if (!db) return Report(ZQE_OPENDBFIRST, sortedName);
    if (ZqeResult r = NamedTablePath(*db, sortedName, dest)) return Report(r, sortedName);
  }
  char real1[4096], real2[4096];
  bool inPlace = dest == t.path ||
                 (realpath(dest.c_str(), real1) && realpath(t.path.c_str(), real2) && std::strcmp(real1, real2) == 0);
  int rc;
  ZqeResult r;
  if (!inPlace) {
    // A new table of the same fields, without indexes, so that its order is the sort's.
    WholeTableUse destUse;
    if ((r = MayReplace(dest, destUse))) return ReportLock(r, sortedName);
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
    // The sorted copy of a protected table is protected as it is: its key, passwords and rights.
    KeyLikeSource(t.path, build, true);
    r = BuildCopy(build, nt.block, t.path, exprs, some ? &rows : nullptr, sorder, false, nullptr);
    DropPlannedKey(build);
    if (!r) r = CarrySecurityTo(build, t.path);
    if (r) {
      ForgetFileKey(build);
      return Report(r, ctx);
    }
    if ((r = MoveOver(build, dest))) return Report(r, sortedName);
    MoveFileKey(build, dest);
  } else {
    // In place: the records are written again in the sorted order, in one transaction.
    BeforeWrite(t, nullptr);
    if (some && (r = KeepRows(t.db, rows))) return Report(r, ctx);
    if ((r = BeginWrite(t))) return Report(r, ctx);
    if (!dropped.empty()) {
      if (!(r = KeepRows(t.db, dropped)) &&
          !Exec(t.db, "DELETE FROM main.records WHERE rowid IN (SELECT id FROM temp.zqe_keep)", &rc))
        r = MapSqlite(rc);
      if (!r) r = KeepRows(t.db, rows);
      if (r) {
        EndWrite(t, r);
        Exec(t.db, "DROP TABLE IF EXISTS temp.zqe_keep");
        return Report(r, ctx);
      }
    }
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
                    WORD fieldCount, const WORD* srcFieldMap, const char* indexName, const char* tagName, WORD indexId,
                    const char* keyViolName, const char* problemsName, const char* changedName, DWORD* problemCount,
                    DWORD* keyViolCount, DWORD* changedCount, WORD, WORD abortOnLostProblem, DWORD* recsToMove, WORD) {
  LOCKED_STATE;
  NEED_STARTED;
  if (problemCount) *problemCount = 0;
  if (keyViolCount) *keyViolCount = 0;
  if (changedCount) *changedCount = 0;
  if (mode > ZQE_BAT_COPY) return Report(ZQE_INVALIDPARAM, "");
  if (fieldCount && !srcFieldMap) return Report(ZQE_INVALIDPARAM, "");
  {
    Cursor* sc = srcCur ? GetCursor(srcCur) : nullptr;
    Cursor* dc = dstCur ? GetCursor(dstCur) : nullptr;
    if ((sc && sc->text) || (dc && dc->text)) {
      if (!sc || !dc || mode != ZQE_BAT_APPEND) return Report(ZQE_INVALIDPARAM, "");
      return Report(TextBatchMove(srcCur, dstCur, fieldCount, srcFieldMap, problemCount, keyViolCount, recsToMove,
                                  abortOnLostProblem, keyViolName, problemsName),
                    "");
    }
  }
  // The source.
  std::shared_ptr<Table> sp;
  if (ZqeResult r = OpenMoveSource(src, srcCur, sp)) return r;
  Table& s = *sp;
  std::vector<sqlite3_int64> rows;
  bool some = srcCur != 0;
  if (some) {
    ZqeResult r = CursorRows(srcCur, recsToMove ? *recsToMove : 0, rows);
    if (r) return Report(r, "");
  }
  const SourceFields sourceOf{fieldCount, srcFieldMap, &s};
  for (WORD i = 0; i < fieldCount; i++)
    if (srcFieldMap[i] > s.fields.size()) return Report(ZQE_INVALIDFIELDNO, "");
  Checkpoint(s);

  if (mode == ZQE_BAT_COPY) return CopyToNewTable(dst, dstCur, sp, sourceOf, some ? &rows : nullptr, changedCount);

  // The destination exists.
  std::shared_ptr<Table> dp;
  std::string dctx;
  if (ZqeResult r = OpenMoveDestination(dst, dstCur, mode, s, dp, dctx)) return r;
  Table& d = *dp;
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
  MoveStatements m;
  if (ZqeResult r = BuildMoveStatements(s, d, sourceOf, key, some, recsToMove, m)) return Report(r, dctx);
  const std::string &x = m.x, &cols = m.cols, &vals = m.vals, &sets = m.sets, &match = m.match, &all = m.all,
                    &allVals = m.allVals;
  const std::vector<const Field*>& autoFields = m.autoFields;
  MoveHolds holds;
  if (ZqeResult hr = holds.Take(d, s, dctx)) return hr;
  BeforeWrite(d, nullptr);
  int rc;
  if (ZqeResult ar = AttachSource(d.db, s.path, sp)) return Report(ar, dctx);
  ConvCounter counter;
  counter.fromLd = s.ld;
  counter.toLd = d.ld;
  counter.markFailed = true;
  RegisterConversion(d.db, &counter);
  RowLoss rowLoss{&counter};
  sqlite3_create_function_v2(d.db, "zqe_rowlost", 0, SQLITE_UTF8, &rowLoss, RowLost, nullptr, nullptr, nullptr);
  ZqeResult r = some ? KeepRows(d.db, rows) : ZqeResult(ZQE_OK);
  sqlite3_int64 total = 0, done = 0, changed = 0;
  auto run = [&](const std::string& sql, sqlite3_int64* n) {
    if (r) return;
    if (!Exec(d.db, sql, &rc))
      r = MapSqlite(rc);
    else if (n)
      *n += sqlite3_changes(d.db);
  };
  // The side tables: key violations (appended records refused for their key) and, for the
  // update modes, the destination's records as they were before the move changed them.
  std::string kvPath, chPath, pbPath;
  WholeTableUse kvUse, chUse, pbUse;
  bool appends = mode == ZQE_BAT_APPEND || mode == ZQE_BAT_APPENDUPDATE;
  bool updates = mode == ZQE_BAT_UPDATE || mode == ZQE_BAT_APPENDUPDATE;
  if (!r && appends) r = SidePath(dst, keyViolName, kvPath, kvUse);
  if (!r && updates) r = SidePath(dst, changedName, chPath, chUse);
  if (!r) r = SidePath(dst, problemsName, pbPath, pbUse);
  // The source records in the destination's forms, once (the conversion counts its losses).
  run("DROP TABLE IF EXISTS temp.zqe_bm; CREATE TEMP TABLE zqe_bm AS SELECT * FROM (" + x + ")", nullptr);
  if (!r) total = FirstNumber(d.db, "SELECT count(*) FROM temp.zqe_bm");
  std::vector<sqlite3_int64> violations;  // rows of zqe_bm
  // Appends one by one, so that each refused record is known.
  auto append = [&](const std::string& cond) {
    if (!r) r = AppendEach(d.db, cols, vals, cond, total, done, violations);
  };
  if (!r) r = BeginWrite(d);
  sqlite3_int64 lastBefore = 0;  // appended rows come after this row id
  if (!r && !autoFields.empty() && !d.server)  // the server numbers the rows it is given itself
    lastBefore = FirstNumber(d.db, "SELECT coalesce(max(rowid), 0) FROM main.records");
  if (!r) {
    switch (mode) {
      case ZQE_BAT_APPEND:
        append("");
        changed = done;
        break;
      case ZQE_BAT_UPDATE:
      case ZQE_BAT_APPENDUPDATE:
        if (!chPath.empty()) {
          std::string dall;
          for (auto& f : d.fields) dall += (dall.empty() ? "" : ", ") + Quote(f.nameUtf8);
          run("DROP TABLE IF EXISTS temp.zqe_chg; CREATE TEMP TABLE zqe_chg AS SELECT " + dall +
                  " FROM main.records WHERE EXISTS (SELECT 1 FROM temp.zqe_bm AS x WHERE " + match + ") ORDER BY rowid",
              nullptr);
        }
        run("UPDATE main.records SET " + sets + " FROM temp.zqe_bm AS x WHERE " + match, &changed);
        if (mode == ZQE_BAT_APPENDUPDATE) {
          append(" AND NOT EXISTS (SELECT 1 FROM main.records WHERE " + match + ")");
          changed += done;
        }
        break;
      case ZQE_BAT_SUBTRACT:
        run("DELETE FROM main.records WHERE EXISTS (SELECT 1 FROM temp.zqe_bm AS x WHERE " + match + ")", &changed);
        break;
      default: break;
    }
    if (!r && !autoFields.empty() && appends && !d.server) r = NumberAppended(d, autoFields, lastBefore);
    // The server's writes have no savepoint here: a failed move undoes the whole transaction.
    if (r && d.server) Exec(d.db, "ROLLBACK");
    r = EndWrite(d, r);
  }
  // The side tables, once the move stands: a table of the destination's fields.
  auto side = [&](const std::string& path, const std::string& fill, const char* name,
                  const std::vector<ZqeFieldDesc>* fields = nullptr) {
    if (!r && !path.empty()) r = WriteSideTable(d, s, path, fill, name, fields);
  };
  if (!violations.empty()) {
    if (!r && !kvPath.empty()) r = KeepRows(d.db, violations);
    side(kvPath,
         "INSERT INTO zqe_side.records(" + all + ") SELECT " + allVals +
             " FROM temp.zqe_bm AS x WHERE x.rowid IN (SELECT id FROM temp.zqe_keep) ORDER BY x.rowid",
         keyViolName);
  }
  if (!chPath.empty()) {
    std::string dall;
    for (auto& f : d.fields) dall += (dall.empty() ? "" : ", ") + Quote(f.nameUtf8);
    side(chPath, "INSERT INTO zqe_side.records(" + dall + ") SELECT " + dall + " FROM temp.zqe_chg ORDER BY rowid",
         changedName);
  }
  // Records that lost a value on the way: as they were in the source, under the
  // destination's field names.
  sqlite3_int64 problems = 0;
  if (!r) problems = FirstNumber(d.db, "SELECT count(*) FROM temp.zqe_bm WHERE zqe_lost > 0");
  if (problems && !pbPath.empty()) {
    std::vector<ZqeFieldDesc> pf;
    std::string pcols, pvals;
    ProblemFields(s, d, sourceOf, pf, pcols, pvals);
    side(pbPath,
         "INSERT INTO zqe_side.records(" + pcols + ") SELECT " + pvals +
             " FROM temp.zqe_bm AS x JOIN zqe_src.records AS s ON s.rowid = x.zqe_srow WHERE x.zqe_lost > 0 ORDER BY "
             "x.rowid",
         problemsName, &pf);
  }
  if (keyViolCount) *keyViolCount = DWORD(violations.size());
  Exec(d.db, "DROP TABLE IF EXISTS temp.zqe_keep; DROP TABLE IF EXISTS temp.zqe_bm; DROP TABLE IF EXISTS temp.zqe_chg");
  DetachSource(d.db);
  sqlite3_create_function_v2(d.db, "zqe_conv", 7, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(d.db, "zqe_rowlost", 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (r) return Report(r, dctx);
  d.stmts.Clear();
  d.insertStmt = nullptr;
  if (problemCount) *problemCount = DWORD(problems);
  if (changedCount) *changedCount = DWORD(changed);
  AfterRewrite(d);
  return Report(ZQE_OK, "");
}
