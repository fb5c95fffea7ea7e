// Table maintenance: restructure, pack and index regeneration. A restructure builds the new
// table file beside the old one, copies the records in one transaction and then renames
// it over the old file, so a process that dies part way leaves the old table as it was.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "langdrv.h"
#include "cryptvfs.h"
#include "dbase.h"
#include "lock.h"
#include "maint.h"
#include "pgsql.h"
#include "rowcodec.h"
#include "valid.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"

namespace zqe {
namespace {

// Entry i of a caller's array (copied out: the caller's array need not be aligned).
template <class T>
T At(const T* array, size_t i) {
  T v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(array) + i * sizeof(T), sizeof v);
  return v;
}

ZqeIndexDesc DescOf(const Index& ix) {
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, ix.name.c_str(), 260);
  std::strncpy(d.tagName, ix.tag.c_str(), 31);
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
  if (!ix.keyExpr.empty()) {  // a dBASE key expression and its FOR condition
    d.expIdx = 1;
    std::strncpy(d.keyExp, ix.keyExpr.c_str(), 220);
    std::strncpy(d.keyCond, ix.keyCond.c_str(), 220);
  }
  return d;
}

bool SameIndex(const Index& ix, const ZqeIndexDesc& d) {
  if (d.primary) return ix.primary;
  // The tags of a dBASE production index share its file name.
  if (d.name[0])
    return !ix.primary && sqlite3_stricmp(ix.name.c_str(), d.name) == 0 &&
           (!d.tagName[0] || sqlite3_stricmp(ix.tag.c_str(), d.tagName) == 0);
  return d.indexId != 0 && ix.id == d.indexId;
}

void Unlink(const std::string& p) {
  unlink(p.c_str());
  unlink((p + "-wal").c_str());
  unlink((p + "-shm").c_str());
  unlink((p + "-journal").c_str());
}

}  // namespace

// The rows an operation is limited to, in temp.zqe_keep of the connection.
ZqeResult KeepRows(sqlite3* db, const std::vector<sqlite3_int64>& rows) {
  int rc;
  if (!Exec(db, "DROP TABLE IF EXISTS temp.zqe_keep; CREATE TEMP TABLE zqe_keep(id INTEGER PRIMARY KEY)", &rc))
    return MapSqlite(rc);
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO temp.zqe_keep VALUES (?1)", -1, &q, nullptr) != SQLITE_OK)
    return ZQE_WRITEFAILED;
  Exec(db, "SAVEPOINT zqe_keep");
  for (sqlite3_int64 id : rows) {
    sqlite3_bind_int64(q, 1, id);
    rc = sqlite3_step(q);
    sqlite3_reset(q);
    if (rc != SQLITE_DONE) break;
  }
  sqlite3_finalize(q);
  Exec(db, "RELEASE zqe_keep");
  return rc == SQLITE_DONE || rows.empty() ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

// Makes the table file self-contained (its write-ahead log folded in).
void Checkpoint(Table& t) {
  if (t.writable) sqlite3_wal_checkpoint_v2(t.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

// The module that shows a dBASE source to the connection it is attached to.
constexpr size_t kSourceModule = 9999;

ZqeResult AttachSource(sqlite3* db, const std::string& srcPath, const std::shared_ptr<Table>& source) {
  const bool server = source && source->server;
  const bool dbase = !server && LooksLikeDbase(srcPath);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS zqe_src", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, dbase || server ? ":memory:" : srcPath.c_str(), -1, SQLITE_TRANSIENT);
  int rc = q ? sqlite3_step(q) : SQLITE_ERROR;
  sqlite3_finalize(q);
  if (rc != SQLITE_DONE) return MapSqlite(rc);
  if (!dbase && !server) return ZQE_OK;
  ZqeResult r;
  if (server) {
    r = ExposeServerTable(db, source, "zqe_src.records", kSourceModule, nullptr);
  } else {
    std::shared_ptr<Table> t;
    r = ShareTable(srcPath, true, t);
    if (!r) r = ExposeDbaseTable(db, t, "zqe_src.records", kSourceModule);
  }
  if (r) DetachSource(db);
  return r;
}

void DetachSource(sqlite3* db) {
  Exec(db, "DETACH DATABASE zqe_src");
  // The module held the source table open.
  for (const char* kind : {"zqe_dbf_", "zqe_pg_"})
    sqlite3_create_module_v2(db, (kind + std::to_string(kSourceModule)).c_str(), nullptr, nullptr, nullptr);
}

// A new table file at 'tmp' with the fields and indexes, filled from the table at
// 'srcPath' (attached to the copy's connection) with one expression per new field.
ZqeResult BuildCopy(const std::string& tmp, const ZqeCreateBlock& block, const std::string& srcPath,
                    const std::vector<std::string>& exprs, const std::vector<sqlite3_int64>* only,
                    const std::string& order, bool keepRowids, sqlite3_int64* lost, const LangDriver* sourceLd,
                    const std::shared_ptr<Table>& source) {
  Unlink(tmp);
  ZqeResult r = CreateTableFile(tmp, 0, &block, block.tableName);
  if (r) return r;
  std::shared_ptr<Table> nt;
  if ((r = LoadTable(tmp, false, nt))) {
    Unlink(tmp);
    return r;
  }
  ConvCounter counter;
  counter.fromLd = sourceLd ? sourceLd : nt->ld;
  counter.toLd = nt->ld;
  RegisterConversion(nt->db, &counter);
  int rc = SQLITE_OK;
  auto fail = [&](ZqeResult code) {
    nt.reset();
    Unlink(tmp);
    return code;
  };
  if ((r = AttachSource(nt->db, srcPath, source))) return fail(r);
  std::string where;
  if (only) {
    if ((r = KeepRows(nt->db, *only))) return fail(r);
    where = " WHERE s.rowid IN (SELECT id FROM temp.zqe_keep)";
  }
  std::string cols = keepRowids ? "rowid" : "", sel = keepRowids ? "s.rowid" : "";
  for (size_t i = 0; i < nt->fields.size(); i++) {
    cols += (cols.empty() ? "" : ", ") + Quote(nt->fields[i].nameUtf8);
    sel += (sel.empty() ? "" : ", ") + exprs[i];
  }
  std::string sql = "BEGIN IMMEDIATE; INSERT INTO main.records(" + cols + ") SELECT " + sel +
                    " FROM zqe_src.records AS s" + where + " ORDER BY " + order + ";";
  // Auto-increment fields: records without a number get new ones above the highest, and
  // the counter continues after them.
  for (auto& f : nt->fields) {
    if (f.desc.subType != ZQE_SUB_AUTOINC) continue;
    std::string c = Quote(f.nameUtf8);
    sql += "UPDATE main.records SET " + c + " = rowid + (SELECT COALESCE(MAX(" + c + "), 0) FROM main.records) WHERE " +
           c + " IS NULL;";
    sql += "INSERT OR REPLACE INTO main.zqe_table(key, value) SELECT 'autoinc:" + std::to_string(f.desc.fieldNum) +
           "', COALESCE(MAX(" + c + "), 0) + 1 FROM main.records;";
  }
  sql += "COMMIT;";
  if (!Exec(nt->db, sql, &rc)) {
    Exec(nt->db, "ROLLBACK");
    return fail(MapSqlite(rc));
  }
  Exec(nt->db, "DROP TABLE IF EXISTS temp.zqe_keep");
  DetachSource(nt->db);
  Checkpoint(*nt);
  if (lost) *lost = counter.lost;
  nt.reset();
  return ZQE_OK;
}

// Replaces 'dest' by the finished file 'tmp'.
ZqeResult MoveOver(const std::string& tmp, const std::string& dest) {
  unlink((dest + "-wal").c_str());
  unlink((dest + "-shm").c_str());
  if (rename(tmp.c_str(), dest.c_str()) != 0) {
    Unlink(tmp);
    return ZQE_WRITEFAILED;
  }
  unlink((tmp + "-wal").c_str());
  unlink((tmp + "-shm").c_str());
  return ZQE_OK;
}

// Whether a file may be replaced by a new table: it is absent, or a table nobody has open.
ZqeResult MayReplace(const std::string& path, WholeTableUse& use) {
  if (!FileExists(path)) return ZQE_OK;
  if (TableInUse(path)) return ZQE_TABLEINUSE;
  if (ZqeResult r = use.Take(S().currentSession, path)) return r;
  std::shared_ptr<Table> t;
  ZqeResult r = LoadTable(path, true, t);
  return r ? ZqeResult(ZQE_FILEEXISTS) : ZqeResult(ZQE_OK);  // never replace a file that is not a table
}

// The language-driver parameter that keeps a table's driver through a rebuild.
struct DriverParam {
  std::vector<ZqeFieldDesc> descs;
  std::vector<BYTE> values;
  void Fill(const ZqeCreateBlock& caller, const std::string& driver, ZqeCreateBlock& b) {
    bool given = false;
    size_t end = 0;
    for (WORD i = 0; caller.optParamDescs && caller.optParamValues && i < caller.optParamCount && i < 64; i++) {
      ZqeFieldDesc p = At<ZqeFieldDesc>(caller.optParamDescs, i);
      p.name[31] = 0;
      if (sqlite3_stricmp(p.name, "LANGDRIVER") == 0) given = true;
      descs.push_back(p);
      end = std::max<size_t>(end, size_t(p.offset) + p.length);
    }
    values.assign(end, 0);
    if (end) std::memcpy(values.data(), caller.optParamValues, end);
    if (!given) {
      ZqeFieldDesc p;
      std::memset(&p, 0, sizeof p);
      std::strcpy(p.name, "LANGDRIVER");
      p.type = ZQE_FLD_ALPHA;
      p.units1 = SHORT(driver.size() + 1);
      p.length = WORD(driver.size() + 1);
      p.offset = WORD(values.size());
      p.fieldNum = WORD(descs.size() + 1);
      values.insert(values.end(), driver.begin(), driver.end());
      values.push_back(0);
      descs.push_back(p);
    }
    b.optParamCount = WORD(descs.size());
    b.optParamDescs = descs.data();
    b.optParamValues = values.data();
  }
};

// The field rights of the passwords follow their fields (entry n-1 for field n); a new
// field is open to every password that opens the table.
static ZqeResult RemapFieldRights(sqlite3* s, const std::vector<int>& oldToNew) {
  std::vector<std::pair<sqlite3_int64, std::vector<BYTE>>> rows;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(s, "SELECT num, fieldrights FROM main.zqe_security WHERE fieldrights IS NOT NULL", -1, &q,
                     nullptr);
  while (q && sqlite3_step(q) == SQLITE_ROW) {
    const BYTE* p = static_cast<const BYTE*>(sqlite3_column_blob(q, 1));
    std::vector<BYTE> old(p, p + sqlite3_column_bytes(q, 1));
    std::vector<DWORD> now(old.size() / rowcodec::kFieldRightSize, 0);
    for (size_t i = 0; i < oldToNew.size() && i < now.size(); i++) {
      int to = oldToNew[i];
      if (to >= 0 && size_t(to) < now.size()) now[size_t(to)] = rowcodec::FieldRightAt(old, i);
    }
    rows.emplace_back(sqlite3_column_int64(q, 0), rowcodec::EncodeFieldRights(now.data(), now.size()));
  }
  sqlite3_finalize(q);
  for (auto& row : rows) {
    sqlite3_stmt* w = nullptr;
    sqlite3_prepare_v2(s, "UPDATE main.zqe_security SET fieldrights = ?2 WHERE num = ?1", -1, &w, nullptr);
    if (!w) return ZQE_WRITEFAILED;
    sqlite3_bind_int64(w, 1, row.first);
    sqlite3_bind_blob(w, 2, row.second.data(), int(row.second.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(w);
    sqlite3_finalize(w);
    if (rc != SQLITE_DONE) return ZQE_WRITEFAILED;
  }
  return ZQE_OK;
}

// Carries the validity checks, referential-integrity rules and passwords of the old table
// file into the new one: checks follow their fields (a dropped field's go with it); a rule
// is kept only while its fields keep their numbers, since the other table names them too.
ZqeResult CarryRules(const std::string& oldPath, const std::string& tmp, const std::vector<int>& oldToNew) {
  sqlite3* s = nullptr;
  if (sqlite3_open_v2(tmp.c_str(), &s, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(s);
    return ZQE_OPENFAILED;
  }
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(s, sqlite3_close_v2);
  int rc;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(s, "ATTACH DATABASE ?1 AS zqe_src", -1, &q, nullptr);
    sqlite3_bind_text(q, 1, oldPath.c_str(), -1, SQLITE_TRANSIENT);
    rc = q ? sqlite3_step(q) : SQLITE_ERROR;
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) return MapSqlite(rc);
  }
  // The rule tables the old file has, made alike in the new one.
  std::vector<std::pair<std::string, std::string>> tables;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(s,
                       "SELECT name, sql FROM zqe_src.sqlite_master WHERE type = 'table' AND name IN "
                       "('zqe_valchecks', 'zqe_refints', 'zqe_security')",
                       -1, &q, nullptr);
    while (q && sqlite3_step(q) == SQLITE_ROW)
      tables.emplace_back((const char*)sqlite3_column_text(q, 0), (const char*)sqlite3_column_text(q, 1));
    sqlite3_finalize(q);
  }
  if (tables.empty()) return ZQE_OK;
  if (!Exec(s, "BEGIN", &rc)) return MapSqlite(rc);
  ZqeResult r = ZQE_OK;
  for (auto& tb : tables) {
    if (r) break;
    if (!Exec(s, tb.second, &rc)) {
      r = MapSqlite(rc);
      break;
    }
    if (tb.first == "zqe_security") {
      if (!Exec(s, "INSERT INTO main.zqe_security SELECT * FROM zqe_src.zqe_security", &rc)) r = MapSqlite(rc);
      if (!r) r = RemapFieldRights(s, oldToNew);
      continue;
    }
    bool checks = tb.first == "zqe_valchecks";
    sqlite3_stmt* q = nullptr;
    sqlite3_stmt* w = nullptr;
    sqlite3_prepare_v2(
        s,
        checks ? "SELECT desc, lookup FROM zqe_src.zqe_valchecks" : "SELECT num, desc, other FROM zqe_src.zqe_refints",
        -1, &q, nullptr);
    sqlite3_prepare_v2(s,
                       checks ? "INSERT INTO main.zqe_valchecks(field, desc, lookup) VALUES (?1, ?2, ?3)"
                              : "INSERT INTO main.zqe_refints(num, desc, other) VALUES (?1, ?2, ?3)",
                       -1, &w, nullptr);
    if (!q || !w) r = ZQE_WRITEFAILED;
    while (!r && sqlite3_step(q) == SQLITE_ROW) {
      int col = checks ? 0 : 1;
      std::vector<BYTE> d((const BYTE*)sqlite3_column_blob(q, col),
                          (const BYTE*)sqlite3_column_blob(q, col) + sqlite3_column_bytes(q, col));
      const char* other = (const char*)sqlite3_column_text(q, col + 1);
      if (checks) {
        if (d.size() != rowcodec::kValCheckSize) continue;
        ZqeValCheckDesc v = rowcodec::DecodeValCheck(d.data(), d.size());
        if (v.fieldNum < 1 || v.fieldNum > oldToNew.size() || oldToNew[v.fieldNum - 1] < 0) continue;
        v.fieldNum = WORD(oldToNew[v.fieldNum - 1] + 1);
        d = rowcodec::EncodeValCheck(v);
        sqlite3_bind_int(w, 1, v.fieldNum);
      } else {
        if (d.size() != rowcodec::kRefIntSize) continue;
        ZqeRefIntDesc ri = rowcodec::DecodeRefInt(d.data(), d.size());
        for (WORD k = 0; k < ri.fieldCount && k < 16; k++) {
          WORD f = ri.thisFields[k];
          if (f < 1 || f > oldToNew.size() || oldToNew[f - 1] != f - 1) r = ZQE_FIELDMULTILINKED;
        }
        sqlite3_bind_int64(w, 1, sqlite3_column_int64(q, 0));
      }
      if (r) break;
      sqlite3_bind_blob(w, 2, d.data(), int(d.size()), SQLITE_TRANSIENT);
      if (other)
        sqlite3_bind_text(w, 3, other, -1, SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(w, 3);
      if (sqlite3_step(w) != SQLITE_DONE) r = ZQE_WRITEFAILED;
      sqlite3_reset(w);
    }
    sqlite3_finalize(q);
    sqlite3_finalize(w);
  }
  if (r || !Exec(s, "COMMIT", &rc)) {
    Exec(s, "ROLLBACK");
    return r ? r : MapSqlite(rc);
  }
  Exec(s, "DETACH DATABASE zqe_src");
  return ZQE_OK;
}

}  // namespace zqe

using namespace zqe;

// The create block of a restructure's new table: the request's, with its fields and indexes
// as they become, under the name it is built as.
static ZqeCreateBlock RestructuredBlock(const ZqeCreateBlock& in, const std::string& tmp,
                                        std::vector<ZqeFieldDesc>& fields, std::vector<ZqeIndexDesc>& indexes) {
  ZqeCreateBlock nb = in;
  std::strncpy(nb.tableName, tmp.c_str(), 260);
  nb.fieldCount = WORD(fields.size());
  nb.fields = fields.data();
  nb.fieldOps = nullptr;
  nb.indexCount = WORD(indexes.size());
  nb.indexes = indexes.empty() ? nullptr : indexes.data();
  nb.indexOps = nullptr;
  return nb;
}

// The files of a dBASE table beside its ".DBF": its memo and production index, in either case.
static std::vector<std::string> DbaseFamilyFiles(const std::string& table) {
  std::string base = table.substr(0, table.rfind('.'));
  return {base + ".DBT", base + ".dbt", base + ".MDX", base + ".mdx"};
}

// ---- Replacing a dBASE table's files ---------------------------------------------------------
//
// A dBASE table is several files (the .DBF, its memo and production index), which no one rename
// replaces together. The old files are first kept under a second name ("NAME.DBF~old", ... as
// hard links, so the table stays as it was); the .DBF's is made last, and its presence says a
// replacement is under way. Then the new files take the table's names, the .DBF last, and the
// index is written for its table's name. Only then does what was kept go, its .DBF first. A
// failure on the way puts the old files back; so does the next open after a process died on
// the way (RecoverDbaseReplacement). Between the steps the test programs may stop the process
// or fail the step (ZqeTestSetReplacementStop).

namespace {

// The files of a dBASE table, its .DBF last.
std::vector<std::string> DbaseFiles(const std::string& table) {
  std::vector<std::string> m = DbaseFamilyFiles(table);
  m.push_back(table);
  return m;
}
std::string KeptPath(const std::string& f) { return f + "~old"; }
std::string Spare(const std::string& f) { return f + "~put"; }
// The name a dBASE table is restructured under ("name~.DBF"); empty when it has no extension.
std::string BuiltName(const std::string& table) {
  size_t dot = table.rfind('.');
  if (dot == std::string::npos || table.find('/', dot) != std::string::npos) return "";
  return table.substr(0, dot) + "~" + table.substr(dot);
}
void RemoveBuilt(const std::string& tmp) {
  if (tmp.empty()) return;
  for (auto& f : DbaseFiles(tmp)) Unlink(f);
}

// The tables this process is replacing (the engine's lock serialises their use).
std::vector<std::string>& Replacing() {
  static std::vector<std::string> paths;
  return paths;
}
struct ReplacingMark {
  std::string path;
  explicit ReplacingMark(const std::string& p) : path(p) { Replacing().push_back(p); }
  ~ReplacingMark() {
    auto& v = Replacing();
    v.erase(std::find(v.begin(), v.end(), path));
  }
};

// The test programs' stop between two steps: true when the step is to fail.
struct ReplacementStop {
  char action = 0;
  int step = 0;
};
ReplacementStop gReplacementStop;
bool StopAt(int step) {
  const ReplacementStop stop = gReplacementStop;
  if (stop.step != step) return false;
  if (stop.action == 'k') raise(SIGKILL);
  return stop.action == 'f';
}

// Forgets the kept files, the .DBF's first (the table stands whole either way); 'done' when
// the new table has replaced the old.
void DropKept(const std::string& dest, bool done = false) {
  unlink(KeptPath(dest).c_str());
  if (done) StopAt(6);
  for (auto& f : DbaseFiles(dest)) {
    unlink(KeptPath(f).c_str());
    unlink(Spare(f).c_str());
  }
}

// Puts the kept files back under the table's names (a member without one goes), the .DBF
// last, and removes the new table's files. Repeating it after it was cut off gives the same.
ZqeResult PutKeptBack(const std::string& dest) {
  for (auto& f : DbaseFiles(dest)) {
    const std::string kept = KeptPath(f), spare = Spare(f);
    if (FileExists(kept)) {
      unlink(spare.c_str());
      if (link(kept.c_str(), spare.c_str()) != 0 || rename(spare.c_str(), f.c_str()) != 0) {
        unlink(spare.c_str());
        return ZQE_WRITEFAILED;  // the kept files stay for the next attempt
      }
    } else if (FileExists(f) && unlink(f.c_str()) != 0) {
      return ZQE_WRITEFAILED;
    }
  }
  DropKept(dest);
  RemoveBuilt(BuiltName(dest));
  return ZQE_OK;
}

// Moves the finished table 'tmp' (with its memo and production index) over 'dest', or leaves
// the old table whole.
ZqeResult ReplaceDbaseFiles(const std::string& tmp, const std::string& dest) {
  ReplacingMark mark(dest);
  if (FileExists(KeptPath(dest))) {  // an earlier replacement was cut off: its old table first
    if (ZqeResult r = PutKeptBack(dest)) return r;
  } else {
    DropKept(dest);
  }
  // The old files are kept under their second names, the .DBF's last.
  bool kept = true;
  for (auto& f : DbaseFiles(dest)) {
    if (f == dest && StopAt(1)) kept = false;
    if (kept && FileExists(f) && link(f.c_str(), KeptPath(f).c_str()) != 0) kept = false;
    if (!kept) break;
  }
  if (!kept || StopAt(2)) {  // the table's own files are untouched
    DropKept(dest);
    RemoveBuilt(tmp);
    return ZQE_WRITEFAILED;
  }
  // The new files take the table's names, the .DBF last; then the index is written again
  // for the table's name (the files of a production index name their table).
  auto from = DbaseFamilyFiles(tmp), to = DbaseFamilyFiles(dest);
  bool moved = true;
  for (size_t i = 0; i < to.size() && moved; i++) moved = !FileExists(to[i]) || unlink(to[i].c_str()) == 0;
  for (size_t i = 0; i < from.size() && moved; i++)
    moved = !FileExists(from[i]) || rename(from[i].c_str(), to[i].c_str()) == 0;
  if (moved && !StopAt(3) && rename(tmp.c_str(), dest.c_str()) == 0 && !StopAt(4)) {
    std::shared_ptr<Table> t;
    moved = LoadTable(dest, false, t) == ZQE_OK && WriteDbaseIndexes(*t) == ZQE_OK && !StopAt(5);
    t.reset();
    if (moved) {
      DropKept(dest, true);
      return ZQE_OK;
    }
  }
  PutKeptBack(dest);
  RemoveBuilt(tmp);
  return ZQE_WRITEFAILED;
}

}  // namespace

void zqe::RecoverDbaseReplacement(const std::string& path) {
  if (!FileExists(KeptPath(path))) return;
  auto& v = Replacing();
  if (std::find(v.begin(), v.end(), path) != v.end()) return;
  WholeTableUse use;  // a replacement another user is at is left to them
  if (use.Take(S().currentSession, path)) return;
  PutKeptBack(path);
}

// A dBASE table is restructured into a new table beside it ("name~.DBF", with its memo and
// production index), filled from the old records through both tables' virtual tables, then
// moved over the old files (ReplaceDbaseFiles).
static ZqeResult RestructureDbase(std::shared_ptr<Table>& old, const ZqeCreateBlock& in,
                                  std::vector<ZqeFieldDesc>& fields, std::vector<ZqeIndexDesc>& indexes,
                                  const std::vector<std::string>& exprs, const std::string& dest, bool analyzeOnly,
                                  sqlite3_int64* lost) {
  const std::string tmp = BuiltName(dest);
  if (tmp.empty()) return ZQE_INVALIDPARAM;
  auto clear = [&] { RemoveBuilt(tmp); };
  clear();
  ZqeCreateBlock nb = RestructuredBlock(in, tmp, fields, indexes);
  std::strcpy(nb.tableType, "DBASE");
  ZqeResult r = CreateDbaseFile(tmp, 1, &nb);
  std::shared_ptr<Table> nt;
  if (!r) r = LoadTable(tmp, false, nt);
  if (r) {
    nt.reset();
    clear();
    return r;
  }
  ConvCounter counter;
  counter.fromLd = old->ld;
  counter.toLd = nt->ld;
  RegisterConversion(nt->db, &counter);
  std::string cols, sel;
  for (size_t i = 0; i < nt->fields.size(); i++) {
    cols += (i ? ", " : "") + Quote(nt->fields[i].nameUtf8);
    sel += (i ? ", " : "") + exprs[i];
  }
  // Records flagged deleted are carried and keep their flag: the n-th record of the old
  // file is the n-th of the new.
  std::string deleted;
  {
    dbf::File& f = old->dbase->file;
    std::vector<BYTE> rec(f.header().recordLength);
    for (DWORD n = 1; n <= f.header().count; n++)
      if (f.Read(n, rec.data()) && rec[0] == '*') deleted += (deleted.empty() ? "" : ", ") + std::to_string(n);
  }
  int rc = SQLITE_OK;
  r = ExposeDbaseTable(nt->db, old, "temp.zqe_src", 0);
  if (!r && !Exec(nt->db, "BEGIN; INSERT INTO records(" + cols + ") SELECT " + sel +
                              " FROM temp.zqe_src AS s WHERE s.zqe_deleted >= 0 ORDER BY s.rowid;" +
                              (deleted.empty() ? "" : "DELETE FROM records WHERE rowid IN (" + deleted + ");") +
                              "COMMIT;",
                  &rc)) {
    Exec(nt->db, "ROLLBACK");
    r = MapSqlite(rc);
  }
  Exec(nt->db, "DROP TABLE IF EXISTS temp.zqe_src");
  if (!r) r = WriteDbaseIndexes(*nt);
  nt.reset();
  if (r || analyzeOnly) {
    clear();
    if (lost) *lost = counter.lost;
    return r;
  }
  old.reset();
  if ((r = ReplaceDbaseFiles(tmp, dest))) return r;
  if (lost) *lost = counter.lost;
  return ZQE_OK;
}

ZQEAPI ZqeDoRestructure(hZqeDb dbh, WORD count, const ZqeCreateBlock* block, const char* saveAs, const char*,
                        const char*, WORD analyzeOnly) {
  DATABASE_OR_FAIL(dbh);
  if (!block || count != 1) return Report(ZQE_INVALIDPARAM, "");
  ZqeCreateBlock in;
  std::memcpy(&in, block, sizeof in);
  in.tableName[260] = 0;
  const char* ctx = in.tableName;
  std::string path, dest;
  if (!TablePath(*db, in.tableName, path)) return Report(TablePathError(in.tableName), ctx);
  if (!FileExists(path)) return Report(ZQE_NOSUCHTABLE, ctx);
  if (TableInUse(path)) return Report(ZQE_TABLEINUSE, ctx);
  dest = path;
  if (saveAs && *saveAs && !TablePath(*db, saveAs, dest)) return Report(TablePathError(saveAs), saveAs);
  // Nobody else, in this process or another, may have the table open meanwhile.
  ZqeResult lockR = ZqeAcquireNameLock(dbh, in.tableName, nullptr);
  if (lockR != ZQE_OK && lockR != ZQE_LOCKEDSESSION) return Report(lockR, ctx);
  struct Unlock {
    hZqeDb db;
    const char* name;
    bool held;
    ~Unlock() {
      if (held) ZqeReleaseNameLock(db, name, nullptr);
    }
  } unlockAfter{dbh, in.tableName, lockR == ZQE_OK};
  std::shared_ptr<Table> old;
  ZqeResult r = LoadTable(path, false, old);
  if (r) return Report(r, ctx);
  if (!old->writable && dest == path) return Report(ZQE_READONLYFIELD, ctx);
  {  // a protected table is restructured only with a password of full rights, and its
     // validity checks changed only with rights on them
    DWORD rights;
    WORD fam = 0;
    if ((r = OpenRightsOf(*old, &rights, &fam, nullptr))) return Report(r, ctx);
    if (!(rights & kRightFull)) return Report(ZQE_NOTABLERIGHTS, ctx);
    if (in.valCheckCount && !(fam & kFamValChecks)) return Report(ZQE_NOFAMILYRIGHTS, ctx);
  }

  // The new fields and where each one's values come from (-1: a new field, blank).
  std::vector<ZqeFieldDesc> fields;
  std::vector<int> source;
  std::vector<int> oldToNew(old->fields.size(), -1);
  if (in.fieldCount == 0) {
    for (size_t i = 0; i < old->fields.size(); i++) {
      fields.push_back(old->fields[i].desc);
      source.push_back(int(i));
      oldToNew[i] = int(i);
    }
  } else {
    if (!in.fields || in.fieldCount > 1024) return Report(ZQE_INVALIDPARAM, ctx);
    for (WORD i = 0; i < in.fieldCount; i++) {
      ZqeFieldDesc d = At<ZqeFieldDesc>(in.fields, i);
      DWORD op = in.fieldOps ? At<DWORD>(in.fieldOps, i) : ZQE_CR_NOOP;
      if (op > ZQE_CR_REDO) return Report(ZQE_INVALIDRESTRUCTOP, ctx);
      if (op == ZQE_CR_DROP) continue;
      int src = -1;
      if (op != ZQE_CR_ADD && d.fieldNum != 0) {
        if (d.fieldNum > old->fields.size()) return Report(ZQE_INVALIDFIELDNO, ctx);
        src = d.fieldNum - 1;
        if (d.type == ZQE_FLD_UNKNOWN) {  // an entry that only renames keeps the old type
          const ZqeFieldDesc& o = old->fields[size_t(src)].desc;
          d.type = o.type;
          d.subType = o.subType;
          d.units1 = o.units1;
          d.units2 = o.units2;
        }
      }
      if (src >= 0 && oldToNew[size_t(src)] < 0) oldToNew[size_t(src)] = int(fields.size());
      fields.push_back(d);
      source.push_back(src);
    }
    if (fields.empty()) return Report(ZQE_INVALIDPARAM, ctx);
  }
  for (size_t i = 0; i < fields.size(); i++) {
    fields[i].fieldNum = WORD(i + 1);
    if (fields[i].type == ZQE_FLD_BCD) {  // as the create normalises them
      if (fields[i].units1 < 1 || fields[i].units1 > 32) fields[i].units1 = 32;
      if (fields[i].units2 < 0 || fields[i].units2 > fields[i].units1) fields[i].units2 = 0;
    }
  }

  // Indexes: the old ones over fields that remain (by their new numbers), then the
  // entries of the block drop, replace or add by name (the primary by its flag).
  std::vector<ZqeIndexDesc> indexes;
  std::vector<const Index*> from;
  for (auto& ix : old->indexes) {
    Index m = ix;
    bool keep = true;
    for (int& f : m.fields) {
      if (oldToNew[size_t(f)] < 0)
        keep = false;
      else
        f = oldToNew[size_t(f)];
    }
    if (keep) {
      indexes.push_back(DescOf(m));
      from.push_back(&ix);
    }
  }
  if (in.indexCount && !in.indexes) return Report(ZQE_INVALIDPARAM, ctx);
  for (WORD x = 0; x < in.indexCount; x++) {
    ZqeIndexDesc d = At<ZqeIndexDesc>(in.indexes, x);
    d.name[260] = 0;
    DWORD op = in.indexOps ? At<DWORD>(in.indexOps, x) : ZQE_CR_NOOP;
    if (op > ZQE_CR_REDO) return Report(ZQE_INVALIDRESTRUCTOP, ctx);
    int match = -1;
    for (size_t k = 0; k < from.size() && match < 0; k++)
      if (from[k] && SameIndex(*from[k], d)) match = int(k);
    if (op == ZQE_CR_DROP) {
      if (match < 0) return Report(ZQE_INDEXNOTFOUND, d.name[0] ? d.name : ctx);
      indexes.erase(indexes.begin() + match);
      from.erase(from.begin() + match);
    } else if (op == ZQE_CR_ADD && match >= 0) {
      return Report(ZQE_INDEXEXISTS, d.name[0] ? d.name : ctx);
    } else if (match >= 0 && (op == ZQE_CR_NOOP || op == ZQE_CR_REDO)) {
      // unchanged: the old index over the new field numbers
    } else if (match >= 0) {
      indexes[size_t(match)] = d;
      from[size_t(match)] = nullptr;
    } else {
      indexes.push_back(d);
      from.push_back(nullptr);
    }
  }
  // The primary index leads.
  std::stable_sort(indexes.begin(), indexes.end(),
                   [](const ZqeIndexDesc& a, const ZqeIndexDesc& b) { return a.primary > b.primary; });

  std::vector<std::string> exprs;
  for (size_t i = 0; i < fields.size(); i++) {
    if (source[i] < 0) {
      exprs.push_back("NULL");
      continue;
    }
    const Field& of = old->fields[size_t(source[i])];
    exprs.push_back(ConvExpr("s." + Quote(of.nameUtf8), of.desc, fields[i]));
  }
  if (old->dbase) {
    sqlite3_int64 lost = 0;
    WholeTableUse destUse;
    if (dest != path && (r = MayReplace(dest, destUse))) return ReportLock(r, saveAs);
    r = RestructureDbase(old, in, fields, indexes, exprs, dest, analyzeOnly != 0, &lost);
    return Report(r ? r : lost ? ZqeResult(ZQE_OBJMODIFIED) : ZqeResult(ZQE_OK), ctx);
  }
  std::string tmp = dest + ".rst";
  ZqeCreateBlock nb = RestructuredBlock(in, tmp, fields, indexes);
  DriverParam dp;
  dp.Fill(in, old->langDriver, nb);
  std::string srcPath = old->path;
  const LangDriver* srcLd = old->ld;  // drivers live as long as the engine
  // The copy of a protected table is encrypted as the table is (or becomes).
  if ((r = PlanRestructureKey(*old, in, tmp))) return Report(r, ctx);
  Checkpoint(*old);
  old.reset();
  WholeTableUse destUse;
  if (dest != path && (r = MayReplace(dest, destUse))) return ReportLock(r, saveAs);
  sqlite3_int64 lost = 0;
  r = BuildCopy(tmp, nb, srcPath, exprs, nullptr, "s.rowid", true, &lost, srcLd);
  DropPlannedKey(tmp);
  if (r) return Report(r, ctx);
  if ((r = CarryRules(srcPath, tmp, oldToNew))) {
    Unlink(tmp);
    return Report(r, ctx);
  }
  // The block's checks and passwords, and the rules it drops or changes; the records
  // are checked against what is new.
  std::vector<RuleChange> changes;
  if ((r = ApplyRestructureRules(*db, tmp, in, &changes))) {
    Unlink(tmp);
    return Report(r, ctx);
  }
  if (analyzeOnly) {
    Unlink(tmp);
    return Report(lost ? ZqeResult(ZQE_OBJMODIFIED) : ZqeResult(ZQE_OK), ctx);
  }
  if ((r = MoveOver(tmp, dest))) return Report(r, ctx);
  MoveFileKey(tmp, dest);
  // The other tables' sides of dropped or changed rules, and the rules the block adds
  // (once the table has its final name, which the other table of a rule records).
  if ((r = ApplyRuleChanges(dest, changes))) return Report(r, ctx);
  std::vector<ZqeRefIntDesc> added;
  for (WORD i = 0; in.refInts && i < in.refIntCount; i++) {
    DWORD op = in.refIntOps ? At<DWORD>(in.refIntOps, i) : ZQE_CR_ADD;
    if (op == ZQE_CR_ADD) added.push_back(At<ZqeRefIntDesc>(in.refInts, i));
  }
  ZqeCreateBlock rules;
  std::memset(&rules, 0, sizeof rules);
  rules.refIntCount = WORD(added.size());
  rules.refInts = added.empty() ? nullptr : added.data();
  if ((r = StoreCreateRules(*db, dest, &rules))) return Report(r, ctx);
  // Values that had no form in their new type were made blank: say so.
  return Report(lost ? ZqeResult(ZQE_OBJMODIFIED) : ZqeResult(ZQE_OK), ctx);
}

// ---- Pack and index regeneration ------------------------------------------------------------

// The table a maintenance operation names (its cursor's, or opened by name).
static ZqeResult MaintTable(hZqeDb dbh, hZqeCur curh, const char* tableName, std::shared_ptr<Table>& t) {
  if (curh) {
    Cursor* c = GetCursor(curh);
    if (!c || c->isList) return ZQE_INVALIDHNDL;
    t = c->table;
  } else {
    Database* db = GetDb(dbh);
    if (!db) return ZQE_OPENDBFIRST;
    if (ZqeResult r = ShareNamedTable(*db, tableName, false, t)) return r;
  }
  if (!t->writable) return ZQE_READONLYFIELD;
  BeforeWrite(*t, nullptr);
  return ZQE_OK;
}

static ZqeResult Reindex(Table& t, const Index* only) {
  if (t.dbase) return WriteDbaseIndexes(t);  // the index files, from the records
  int rc;
  for (auto& ix : t.indexes) {
    if (only && &ix != only) continue;
    if (!Exec(t.db, "REINDEX " + Quote(ix.sqlName), &rc)) return MapSqlite(rc);
  }
  return ZQE_OK;
}

// Native tables keep no deleted records: packing gives the free pages back to the file
// system and, when asked, rebuilds the indexes.
ZQEAPI ZqePackTable(hZqeDb dbh, hZqeCur curh, const char* tableName, const char*, WORD regenIndexes) {
  LOCKED_STATE;
  NEED_STARTED;
  const char* ctx = tableName ? tableName : "";
  std::shared_ptr<Table> t;
  ZqeResult r = MaintTable(dbh, curh, tableName, t);
  if (r) return Report(r, ctx);
  if (t->dbase) return Report(PackDbaseTable(*t), ctx);  // removes the records flagged deleted
  int rc;
  if (regenIndexes && (r = Reindex(*t, nullptr))) return Report(r, ctx);
  if (!Exec(t->db, "VACUUM", &rc)) return Report(MapSqlite(rc), ctx);
  Checkpoint(*t);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeRegenIndex(hZqeDb dbh, hZqeCur curh, const char* tableName, const char*, const char* indexName,
                     const char* tagName, WORD indexId) {
  LOCKED_STATE;
  NEED_STARTED;
  const char* ctx = tableName ? tableName : "";
  std::shared_ptr<Table> t;
  ZqeResult r = MaintTable(dbh, curh, tableName, t);
  if (r) return Report(r, ctx);
  int x = FindIndex(*t, indexName, tagName, indexId);
  if (x == -2) return Report(ZQE_INDEXNOTFOUND, indexName ? indexName : ctx);
  if (x >= 0 && (r = Reindex(*t, &t->indexes[size_t(x)]))) return Report(r, ctx);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeRegenIndexes(hZqeCur curh) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!curh) return Report(ZQE_INVALIDHNDL, "");
  std::shared_ptr<Table> t;
  ZqeResult r = MaintTable(0, curh, nullptr, t);
  if (r) return Report(r, "");
  return Report(Reindex(*t, nullptr), "");
}

void ZqeTestSetReplacementStop(char action, int step) { gReplacementStop = {action, step}; }
