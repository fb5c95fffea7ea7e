// Running statements: the connection a database's queries run on, the tables a run attaches,
// the answer it writes, and the execution of query-by-example and SQL statements.
#include "stmt_state.h"

namespace zqe {

using namespace st;

namespace st {

// ---- Running ---------------------------------------------------------------------------

struct Conn {
  sqlite3* db = nullptr;
  ~Conn() {
    if (db) sqlite3_close_v2(db);
  }
};

// A connection of the statements: double-quoted names are names, never texts.
void SetupQueryConnection(sqlite3* db) {
  SetupConnection(db);
  qbe::RegisterQueryFunctions(db);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

// The statement's table a column read belongs to: table k is attached as "zqe_t<k>" (its
// records table), or copied into the temporary schema as "zqe_t<k>" when the connection
// had no room left to attach it; mainIsFirst: table 0 is the connection's own "records".
bool TableOfColumn(const char* dbName, const char* table, bool mainIsFirst, size_t* k) {
  if (std::strcmp(table, "records") == 0) {
    if (std::strncmp(dbName, "zqe_t", 5) == 0)
      *k = size_t(std::atoi(dbName + 5));
    else if (mainIsFirst && std::strcmp(dbName, "main") == 0)
      *k = 0;
    else
      return false;
    return true;
  }
  if (std::strcmp(dbName, "temp") != 0 || std::strncmp(table, "zqe_t", 5) != 0) return false;
  *k = size_t(std::atoi(table + 5));
  return true;
}

// Reads of the fields the session's passwords give no rights to are refused: an
// authorizer on every connection a statement runs on finds them in what SQLite reads.
struct ReadGuard {
  const Stmt* s = nullptr;
  bool mainIsFirst = false;  // the first table is the connection's own ("main")
  std::string table, field;  // the refused read
  static int Check(void* data, int action, const char* tbl, const char* col, const char* dbName, const char*) {
    auto* g = static_cast<ReadGuard*>(data);
    if (action != SQLITE_READ || !col || !dbName || !tbl) return SQLITE_OK;
    size_t k;
    if (!TableOfColumn(dbName, tbl, g->mainIsFirst, &k)) return SQLITE_OK;
    if (k >= g->s->fieldNames.size() || k >= g->s->fieldRights.size()) return SQLITE_OK;
    const auto& names = g->s->fieldNames[k];
    const auto& rights = g->s->fieldRights[k];
    for (size_t i = 0; i < names.size() && i < rights.size(); i++)
      if (rights[i] == kFieldNone && sqlite3_stricmp(names[i].c_str(), col) == 0) {
        if (g->table.empty()) {
          g->table = k < g->s->paths.size() ? vrplat::DosPathOf(g->s->paths[k]) : "";
          g->field = vrplat::Utf8ToAnsi(col);
        }
        return SQLITE_DENY;
      }
    return SQLITE_OK;
  }
  void Install(sqlite3* db) { sqlite3_set_authorizer(db, &ReadGuard::Check, this); }
  // A statement refused for a read: the field without rights is the error's context.
  ZqeResult Refused() const {
    Report(ZQE_NOFIELDRIGHTS, field);
    SetErrorContextEntry(3, table);
    SetErrorContextEntry(4, field);
    return ZQE_NOFIELDRIGHTS;
  }
};

ZqeResult Attach(sqlite3* db, const std::string& path, size_t i) {
  sqlite3_stmt* q = nullptr;
  std::string sql = "ATTACH DATABASE ?1 AS " + Quote("zqe_t" + std::to_string(i));
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(q, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(q);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(q);
  return rc == SQLITE_OK ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_OPENFAILED);
}

void Detach(sqlite3* db, size_t i) { Exec(db, "DETACH DATABASE " + Quote("zqe_t" + std::to_string(i))); }

}  // namespace st

// The connection a database's queries run on, kept between runs: each plain table file a
// run attached stays attached as "zqe_t<k>" for the next run that reads the same file in the
// same place, while it is still the file at its path (another process's commits to it are
// read as from any connection; a file replaced, moved or deleted is let go and the one now
// at the path attached). Other kinds of tables, and all the files of a run that reads an
// encrypted table, are attached for their run alone.
struct QueryConnection {
  sqlite3* db = nullptr;
  std::map<size_t, std::string> files;  // "zqe_t<k>": the host path attached there
  bool running = false;                  // a run uses it (a run started within it opens its own)
  ~QueryConnection() {
    if (db) sqlite3_close_v2(db);
  }
};

namespace st {

// Whether the file attached as "zqe_t<k>" is no longer the one at its path.
bool Moved(QueryConnection& c, size_t k) {
  int moved = 0;
  return sqlite3_file_control(c.db, ("zqe_t" + std::to_string(k)).c_str(), SQLITE_FCNTL_HAS_MOVED, &moved) !=
             SQLITE_OK ||
         moved;
}

// Detaches the kept file k. The log and log index at the path of a file no longer there
// belong to another file: they are neither folded into this one nor removed.
void LetGo(QueryConnection& c, size_t k) {
  if (Moved(c, k)) {
    int keep = 1;
    sqlite3_file_control(c.db, ("zqe_t" + std::to_string(k)).c_str(), SQLITE_FCNTL_PERSIST_WAL, &keep);
  }
  Detach(c.db, k);
  c.files.erase(k);
}

}  // namespace st

void LetGoOfMovedQueryFiles() {
  for (auto& entry : S().dbs) {
    QueryConnection* c = entry.second->queryConn.get();
    if (!c || !c->db || c->running) continue;
    for (auto it = c->files.begin(); it != c->files.end();) {
      const size_t k = (it++)->first;
      if (Moved(*c, k)) LetGo(*c, k);
    }
  }
}

namespace st {

// The name of table i as the statement names it.
std::string StmtTableName(const Stmt& s, size_t i) {
  return s.lang == ZQE_LANG_QBE ? (i < s.q.tables.size() ? s.q.tables[i].name : "")
                                : (i < s.sql.tables.size() ? s.sql.tables[i].name : "");
}

// The tables of a statement on the connection it runs on (from table 'first' on; the ones
// before are the connection's own). Each file is attached once, under the name of its
// first use, however often the statement names it. SQLite attaches only so many files to
// a connection: past that, the remaining tables are copied, row ids kept, into the
// connection's temporary schema through the last free place. The statement's text then
// reads each table where it is.
struct StmtTables {
  sqlite3* db = nullptr;
  std::vector<size_t> attached;  // "zqe_t<k>" attached
  std::vector<size_t> copied;    // temp."zqe_t<k>" made
  ~StmtTables() { Release(); }
  void Keep() {
    copied.clear();
    attached.clear();
  }
  void Release() {
    for (size_t k : copied) Exec(db, "DROP TABLE IF EXISTS temp." + Quote("zqe_t" + std::to_string(k)));
    for (size_t k : attached) Detach(db, k);
    copied.clear();
    attached.clear();
  }
};

// Copies the records table of the file attached as 'from' into temp."zqe_t<k>".
ZqeResult CopyToTemp(sqlite3* db, const std::string& from, size_t k) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, ("SELECT * FROM " + Quote(from) + ".records").c_str(), -1, &q, nullptr) != SQLITE_OK) {
    sqlite3_finalize(q);
    return ZQE_OPENFAILED;
  }
  std::string defs, cols;
  for (int i = 0; i < sqlite3_column_count(q); i++) {
    const char* type = sqlite3_column_decltype(q, i);
    std::string c = Quote(sqlite3_column_name(q, i));
    defs += (i ? ", " : "") + c + " " + (type ? type : "");
    cols += (i ? ", " : "") + c;
  }
  sqlite3_finalize(q);
  std::string name = "temp." + Quote("zqe_t" + std::to_string(k));
  int rc;
  if (!Exec(db,
            "CREATE TABLE " + name + "(" + defs + "); INSERT INTO " + name + "(rowid, " + cols + ") SELECT rowid, " +
                cols + " FROM " + Quote(from) + ".records",
            &rc))
    return MapSqlite(rc);
  return ZQE_OK;
}

// What each of a statement's table files is, from its first bytes, read once for a run.
class FileKinds {
 public:
  explicit FileKinds(const std::vector<std::string>& paths) : paths_(paths), kinds_(paths.size(), kUnread) {}
  bool Encrypted(size_t i) { return KindOf(i) == kEncrypted; }
  bool Dbase(size_t i) { return KindOf(i) == kDbase; }

 private:
  enum : char { kUnread, kEncrypted, kDbase, kOther };
  char KindOf(size_t i) {
    if (kinds_[i] == kUnread) {
      BYTE head[16] = {};
      const size_t got = ReadFileHead(paths_[i], head, sizeof head);
      kinds_[i] = IsEncryptedHead(head, got) ? kEncrypted : LooksLikeDbaseHead(head, got) ? kDbase : kOther;
    }
    return kinds_[i];
  }
  const std::vector<std::string>& paths_;
  std::vector<char> kinds_;
};

// kept: the database's kept connection (db), whose files stay attached after the run;
// kinds: what the run found its files to be (else they are looked at here).
ZqeResult AttachTables(sqlite3* db, const Stmt& s, size_t first, std::string& sql, StmtTables& made,
                       QueryConnection* kept = nullptr, FileKinds* kinds = nullptr) {
  made.db = db;
  LetGoOfMovedQueryFiles();
  const std::vector<std::string>& paths = s.paths;
  FileKinds own(paths);
  FileKinds& look = kinds ? *kinds : own;
  // Where each table is read: the first use of its file (-1: a file of its own).
  std::vector<size_t> use(paths.size());
  size_t files = 0;
  for (size_t i = first; i < paths.size(); i++) {
    use[i] = i;
    for (size_t j = first; j < i; j++)
      if (paths[j] == paths[i]) {
        use[i] = j;
        break;
      }
    if (use[i] == i) files++;
  }
  auto plain = [&](size_t i) { return !IsServerTablePath(paths[i]) && !look.Dbase(i); };
  if (kept)  // the kept files this run does not read where they are attached go
    for (auto it = kept->files.begin(); it != kept->files.end();) {
      const size_t k = it->first;
      const bool reads = k >= first && k < paths.size() && use[k] == k && paths[k] == it->second && plain(k);
      ++it;
      if (!reads || Moved(*kept, k)) LetGo(*kept, k);
    }
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 125);  // as many as this SQLite allows
  int room = sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1);
  {
    sqlite3_stmt* q = nullptr;  // places the connection has filled already
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &q, nullptr) == SQLITE_OK)
      while (sqlite3_step(q) == SQLITE_ROW)
        if (std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)), "main") != 0 &&
            std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)), "temp") != 0)
          room--;
    sqlite3_finalize(q);
  }
  if (kept) room += int(kept->files.size());  // places of this run's own files
  size_t direct = size_t(room) >= files ? files : room > 1 ? size_t(room - 1) : 0;
  if (kept && direct < files)  // some must be copied: none is kept
    while (!kept->files.empty()) LetGo(*kept, kept->files.begin()->first);
  if (files > direct && room < 1) return Report(ZQE_OPENTABLELIMIT, StmtTableName(s, first));
  std::vector<bool> copiedUse(paths.size(), false);
  for (size_t i = first, placed = 0; i < paths.size(); i++) {
    if (use[i] != i) continue;
    if (IsServerTablePath(paths[i])) {
      // A server table is read through a virtual table that sends its conditions on.
      std::shared_ptr<Table> t;
      if (ZqeResult r = ShareTable(paths[i], true, t)) return Report(r, StmtTableName(s, i));
      if (ZqeResult r = ExposeServerTable(db, t, "temp." + Quote("zqe_t" + std::to_string(i)), i, nullptr))
        return Report(r, StmtTableName(s, i));
      made.copied.push_back(i);
      copiedUse[i] = true;
      continue;
    }
    if (look.Dbase(i)) {
      // A dBASE table is read from its own file, through a virtual table.
      std::shared_ptr<Table> t;
      if (ZqeResult r = ShareTable(paths[i], true, t)) return Report(r, StmtTableName(s, i));
      if (ZqeResult r = ExposeDbaseTable(db, t, "temp." + Quote("zqe_t" + std::to_string(i)), i))
        return Report(r, StmtTableName(s, i));
      made.copied.push_back(i);
      copiedUse[i] = true;
      continue;
    }
    if (placed++ < direct) {
      if (kept && kept->files.count(i)) continue;  // attached by an earlier run
      if (Attach(db, paths[i], i)) return Report(ZQE_OPENFAILED, StmtTableName(s, i));
      if (kept)
        kept->files[i] = paths[i];
      else
        made.attached.push_back(i);
      continue;
    }
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS zqe_load", -1, &q, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(q, 1, paths[i].c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(q);
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) return Report(ZQE_OPENFAILED, StmtTableName(s, i));
    ZqeResult r = CopyToTemp(db, "zqe_load", i);
    Exec(db, "DETACH DATABASE zqe_load");
    if (r) return Report(r, StmtTableName(s, i));
    made.copied.push_back(i);
    copiedUse[i] = true;
  }
  // The text names table k as "zqe_t<k>".records (every identifier of its own is quoted,
  // so nothing else reads like that).
  std::string out;
  static const std::string kHead = "\"zqe_t", kTail = "\".records";
  size_t at = 0;
  for (size_t p = sql.find(kHead); p != std::string::npos; p = sql.find(kHead, p)) {
    size_t d = p + kHead.size(), e = d;
    while (e < sql.size() && std::isdigit(static_cast<unsigned char>(sql[e]))) e++;
    bool whole = e > d && sql.compare(e, kTail.size(), kTail) == 0 &&
                 (e + kTail.size() == sql.size() ||
                  !(std::isalnum(static_cast<unsigned char>(sql[e + kTail.size()])) || sql[e + kTail.size()] == '_'));
    size_t k = whole ? size_t(std::strtoul(sql.c_str() + d, nullptr, 10)) : 0;
    if (!whole || k < first || k >= paths.size()) {
      p = d;
      continue;
    }
    size_t u = use[k];
    out.append(sql, at, p - at);
    out +=
        copiedUse[u] ? "temp." + Quote("zqe_t" + std::to_string(u)) : Quote("zqe_t" + std::to_string(u)) + ".records";
    at = p = e + kTail.size();
  }
  out.append(sql, at, std::string::npos);
  sql = std::move(out);
  return ZQE_OK;
}

void BindParams(sqlite3_stmt* q, const std::vector<qbe::Param>& ps) {
  for (size_t i = 0; i < ps.size(); i++) {
    const qbe::Param& p = ps[i];
    int n = int(i + 1);
    switch (p.kind) {
      case qbe::Param::Int: sqlite3_bind_int64(q, n, p.i); break;
      case qbe::Param::Real: sqlite3_bind_double(q, n, p.r); break;
      case qbe::Param::Text: sqlite3_bind_text(q, n, p.s.data(), int(p.s.size()), SQLITE_TRANSIENT); break;
      case qbe::Param::Blob: sqlite3_bind_blob(q, n, p.s.data(), int(p.s.size()), SQLITE_TRANSIENT); break;
      default: sqlite3_bind_null(q, n); break;
    }
  }
}

ZqeResult SqliteErrorText(int rc, const std::string& msg, const std::string& context) {
  ZqeResult r = rc == SQLITE_ERROR ? ZqeResult(ZQE_QRYSYNTAX) : MapSqlite(rc);
  // A field the statement names that its tables lack is the engine's "field not found",
  // with the field as its context.
  // (SQLite words it one way for a column read, another for a column an INSERT names.)
  static const std::string kNoColumn = "no such column: ", kNoColumnNamed = " has no column named ";
  std::string field;
  bool noField = false;
  if (rc == SQLITE_ERROR && msg.compare(0, kNoColumn.size(), kNoColumn) == 0) {
    noField = true;
    field = msg.substr(kNoColumn.size());
  } else if (size_t at = msg.find(kNoColumnNamed);
             rc == SQLITE_ERROR && msg.compare(0, 6, "table ") == 0 && at != std::string::npos) {
    noField = true;
    field = msg.substr(at + kNoColumnNamed.size());
  }
  if (noField) r = ZQE_QRYFIELDNOTFOUND;
  if (rc == SQLITE_ERROR && msg.compare(0, 9, "at most 6") == 0 && msg.find("tables in a join") != std::string::npos)
    r = ZQE_OPENTABLELIMIT;  // more tables than one SQLite statement reads
  Report(r, context);
  SetErrorContextEntry(1, msg);
  if (noField) SetErrorContextEntry(4, vrplat::Utf8ToAnsi(field.c_str()));
  return r;
}

ZqeResult SqliteError(sqlite3* db, int rc, const std::string& context) {
  return SqliteErrorText(rc, sqlite3_errmsg(db), context);
}

// The connection a changing statement runs on: the written table's own, or for a server
// table one of the statement's own where the table is "records" in a dry run whose writes
// are kept in `sink` (so they can be written through a cursor after).
ZqeResult ChangingConnection(const std::shared_ptr<Table>& t, Conn& own,
                             std::vector<std::vector<sqlite3_value*>>* sink, sqlite3** on) {
  *on = t->db;
  if (!t->server) return ZQE_OK;
  if (sqlite3_open_v2(":memory:", &own.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return ZQE_NOMEMORY;
  SetupQueryConnection(own.db);
  *on = own.db;
  return ExposeServerTable(own.db, t, "main.records", 0, sink);
}

// Reads a changing statement against its tables (the written one the connection's own,
// the others attached), so that what they lack is found when it is prepared.
ZqeResult CheckChangingSql(const Stmt& s) {
  const std::string& name = s.sql.tables[0].name;
  std::shared_ptr<Table> t;
  if (ZqeResult r = ShareTable(s.paths[0], false, t)) return Report(r, name);
  Conn own;
  sqlite3* on = nullptr;
  if (ZqeResult r = ChangingConnection(t, own, nullptr, &on)) return Report(r, name);
  StmtTables tables;
  std::string sql = s.sql.sql;
  if (ZqeResult r = AttachTables(on, s, 1, sql, tables)) return r;
  int dqs = 1;
  sqlite3_db_config(on, SQLITE_DBCONFIG_DQS_DML, -1, &dqs);
  sqlite3_db_config(on, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_stmt* q = nullptr;
  int rc = sqlite3_prepare_v2(on, sql.c_str(), -1, &q, nullptr);
  std::string msg = rc != SQLITE_OK ? sqlite3_errmsg(on) : "";
  sqlite3_finalize(q);
  sqlite3_db_config(on, SQLITE_DBCONFIG_DQS_DML, dqs, nullptr);
  tables.Release();
  return rc == SQLITE_OK ? ZqeResult(ZQE_OK) : SqliteErrorText(rc, msg, name);
}


// The first of a run's tables that is protected, told from the files the kept connection
// has attached (none of them encrypted: those are never kept); unset when a table was read
// some other way. A table is protected when its file holds password rows.
std::optional<std::string> KeptProtectedSource(QueryConnection& kept, const std::vector<std::string>& paths) {
  sqlite3_set_authorizer(kept.db, nullptr, nullptr);
  for (const std::string& p : paths) {
    auto at = std::find_if(kept.files.begin(), kept.files.end(), [&](const auto& f) { return f.second == p; });
    if (at == kept.files.end()) return std::nullopt;
    const std::string schema = "zqe_t" + std::to_string(at->first);
    if (sqlite3_table_column_metadata(kept.db, schema.c_str(), "zqe_security", nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr) != SQLITE_OK)
      continue;  // no password table
    sqlite3_stmt* q = nullptr;
    const std::string sql = "SELECT 1 FROM " + Quote(schema) + ".zqe_security LIMIT 1";
    if (sqlite3_prepare_v2(kept.db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
      sqlite3_finalize(q);
      return std::nullopt;
    }
    const int rc = sqlite3_step(q);
    sqlite3_finalize(q);
    if (rc == SQLITE_ROW) return p;
    if (rc != SQLITE_DONE) return std::nullopt;
  }
  return std::string();
}

// Runs a SELECT over the tables attached to a private connection; the rows are kept.
ZqeResult RunSelect(const Stmt& s, const std::string& text, const std::vector<qbe::Param>& params, Rows& rows,
                    sqlite3** keep, sqlite3_stmt** keepStmt, RowSink* sink) {
  s.protectedSource.reset();
  // Over tables none of which is encrypted, the statement's sorts may use SQLite's own
  // temporary files and its sorter's block of memory (far cheaper than a heap block for each
  // sorted row); an encrypted table's records never leave memory.
  FileKinds kinds(s.paths);
  bool plainFiles = true, nativeFiles = true;
  for (size_t i = 0; i < s.paths.size(); i++) {
    if (kinds.Encrypted(i)) plainFiles = false;
    // A run over native table files whose connection is not handed on runs on the database's
    // kept connection (the tables read through virtual tables are made for each run's own).
    if (IsServerTablePath(s.paths[i]) || kinds.Dbase(i)) nativeFiles = false;
  }
  nativeFiles = nativeFiles && plainFiles;
  std::shared_ptr<QueryConnection> kept;
  if (Database* d = keep ? nullptr : GetDb(s.db); d && nativeFiles) {
    if (!d->queryConn) d->queryConn = std::make_shared<QueryConnection>();
    if (!d->queryConn->running) kept = d->queryConn;
  }
  Conn c;
  sqlite3*& cdb = kept ? kept->db : c.db;
  if (!cdb) {
    if (sqlite3_open_v2(":memory:", &cdb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      sqlite3_close(cdb);
      cdb = nullptr;
      return Report(ZQE_NOMEMORY, "");
    }
    SetupQueryConnection(cdb);
    // The sorter keeps as many bytes of sorted rows in memory as the main cache may hold
    // before it writes runs to temporary files and merges them; the connection's own main is
    // an empty memory database, so its cache bound only sizes the sorts (16 MiB of rows).
    if (plainFiles) Exec(cdb, "PRAGMA temp_store = DEFAULT; PRAGMA main.cache_size = -16384");
  }
  sqlite3* const db = cdb;
  // The kept connection is left as it was found, whatever the run's end.
  struct RunEnd {
    QueryConnection* kept;
    ~RunEnd() {
      if (!kept) return;
      sqlite3_set_authorizer(kept->db, nullptr, nullptr);
      sqlite3_progress_handler(kept->db, 0, nullptr, nullptr);
      kept->running = false;
    }
  } end{kept.get()};
  if (kept) kept->running = true;
  std::string sql = text;
  StmtTables tables;  // on a private connection kept until it closes, else until the run ends
  if (ZqeResult r = AttachTables(db, s, 0, sql, tables, kept.get(), &kinds)) return r;
  if (!kept) tables.Keep();
  ReadGuard guard;
  guard.s = &s;
  guard.Install(db);
  // The statement's progress callback is called as the query runs; 2 stops it.
  auto progress = s.callbacks.find(ZQE_QCB_PROGRESS);
  if (progress != s.callbacks.end() && progress->second.fn)
    sqlite3_progress_handler(
        db, 4096,
        [](void* data) -> int {
          const Callback* cb = static_cast<const Callback*>(data);
          return cb->fn(ZQE_QCB_PROGRESS, cb->client, cb->buf) == 2 ? 1 : 0;
        },
        const_cast<Callback*>(&progress->second));
  sqlite3_stmt* q = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr);
  if (rc != SQLITE_OK) {
    if (rc == SQLITE_AUTH && !guard.field.empty()) {
      sqlite3_finalize(q);
      return guard.Refused();
    }
    ZqeResult r = SqliteError(db, rc, "");
    sqlite3_finalize(q);
    return r;
  }
  BindParams(q, params);
  int n = sqlite3_column_count(q);
  // A statement over the tables of one server runs there as one when its text translates;
  // one whose user may stop it as it runs stays here, where the progress callback is called.
  // A query by example answers in the order of its own ORDER BY there, else in the order
  // its join reads here.
  const bool select = s.lang == ZQE_LANG_QBE ? s.comp.kind == qbe::Compiled::Select
                                             : s.sql.kind == qbe::SqlStatement::Select;
  const bool stoppable = progress != s.callbacks.end() && progress->second.fn;
  if (sink) {
    // The rows go to the sink as they come, which may decline the statement or stop the run.
    sink->declined = !sink->Start(db, q);
    while (!sink->declined && (rc = sqlite3_step(q)) == SQLITE_ROW) sink->declined = !sink->Row(q);
    if (sink->declined) {
      sqlite3_finalize(q);
      return ZQE_OK;
    }
  } else if (select && !stoppable && !s.paths.empty() && IsServerTablePath(s.paths[0]) &&
             RunSelectOnServer(db, s.paths, text, params, s.lang == ZQE_LANG_QBE, n, rows) == ZQE_OK)
    rc = SQLITE_DONE;
  else
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
      std::vector<sqlite3_value*> row;
      for (int i = 0; i < n; i++) row.push_back(sqlite3_value_dup(sqlite3_column_value(q, i)));
      rows.push_back(std::move(row));
    }
  if (rc != SQLITE_DONE) {
    ZqeResult r = rc == SQLITE_INTERRUPT ? Report(ZQE_QRYCANCELLED, "") : SqliteError(db, rc, "");
    sqlite3_finalize(q);
    return r;
  }
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  if (kept) s.protectedSource = KeptProtectedSource(*kept, s.paths);
  if (keep) {
    sqlite3_set_authorizer(c.db, nullptr, nullptr);
    *keep = c.db;
    *keepStmt = q;
    c.db = nullptr;
  } else {
    sqlite3_finalize(q);
  }
  return ZQE_OK;
}

// Whether the answer is a dBASE table: asked for by its type, or named with ".DBF".
bool DbaseAnswer(const Stmt& s) {
  const std::string& n = s.answerName;
  return s.dbaseAnswer || (n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".DBF") == 0);
}

// The answer's name: a dBASE answer named without an extension is a .DBF file.
std::string AnswerName(const Stmt& s) {
  std::string name = s.answerName.empty() ? kDefaultAnswer : s.answerName;
  if (!s.dbaseAnswer) return name;
  if (s.answerName.empty()) return ":PRIV:ANSWER.DBF";
  size_t dot = name.rfind('.'), sep = name.find_last_of("\\/:");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) name += ".DBF";
  return name;
}

// The answer table's host path.
ZqeResult AnswerPath(const Stmt& s, std::string& path, std::string& name) {
  name = AnswerName(s);
  qbe::Error e;
  if (ResolveTable(s, name, path, e)) return ReportResolve(e);
  return ZQE_OK;
}


ZqeResult WriteServerRowsTable(const std::string& path, const std::string& name, const ZqeCreateBlock& b,
                               const std::vector<int>& cols, const Rows& rows);
ZqeResult WriteDbaseRowsTable(const std::string& path, const std::string& name, const std::vector<ZqeFieldDesc>& fields,
                              const std::vector<int>& cols, const Rows& rows);

ZqeResult WriteAnswer(Stmt& s, const std::vector<ZqeFieldDesc>& fields, const std::vector<int>& cols, const Rows& rows,
                      std::string& path) {
  std::string name;
  if (ZqeResult r = AnswerPath(s, path, name)) return r;
  for (const std::string& p : s.paths)
    if (p == path) return Report(ZQE_TABLEINUSE, name);  // the answer would replace a table it reads
  // The answer of a protected table is protected as the table is; a dBASE table cannot be.
  const std::string from = s.protectedSource ? *s.protectedSource : ProtectedSource(s.paths);
  if (DbaseAnswer(s)) return from.empty() ? WriteDbaseRowsTable(path, name, fields, cols, rows) : Report(ZQE_NOTSUPPORTED, name);
  return WriteRowsTable(path, name, fields, cols, rows, from);
}

// Writes the rows into the table "records" of a connection, field i under names[i], in one
// transaction; cols: the row's value of each field (empty: in order).
ZqeResult InsertRows(sqlite3* db, const std::vector<std::string>& names, const std::vector<ZqeFieldDesc>& f,
                     const std::vector<int>& cols, const Rows& rows) {
  std::string list, vals;
  for (size_t i = 0; i < f.size(); i++) {
    list += (i ? ", " : "") + Quote(names[i]);
    vals += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  std::string sql = "INSERT INTO records(" + list + ") VALUES(" + vals + ")";
  sqlite3_stmt* q = nullptr;
  if (!Exec(db, "BEGIN") || sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
    sqlite3_finalize(q);
    return ZQE_WRITEFAILED;
  }
  for (const auto& row : rows) {
    sqlite3_reset(q);
    for (size_t i = 0; i < f.size(); i++) {
      size_t col = i < cols.size() ? size_t(cols[i]) : i;
      if (col >= row.size()) continue;
      sqlite3_value* v = row[col];
      // A blank text is no value; BCD keeps its decimal text.
      if (!v)
        sqlite3_bind_null(q, int(i + 1));
      else if (sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0)
        sqlite3_bind_null(q, int(i + 1));
      else if (f[i].type == ZQE_FLD_BCD && sqlite3_value_type(v) != SQLITE_NULL && sqlite3_value_type(v) != SQLITE_TEXT)
        sqlite3_bind_text(q, int(i + 1), (const char*)sqlite3_value_text(v), -1, SQLITE_TRANSIENT);
      else
        sqlite3_bind_value(q, int(i + 1), v);
    }
    if (sqlite3_step(q) != SQLITE_DONE) {
      sqlite3_finalize(q);
      Exec(db, "ROLLBACK");
      return ZQE_WRITEFAILED;
    }
  }
  sqlite3_finalize(q);
  return Exec(db, "COMMIT") ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_WRITEFAILED);
}

// The answer's fields as a new table takes them: numbering its own, with no checks or rights.
std::vector<ZqeFieldDesc> AnswerFields(const std::vector<ZqeFieldDesc>& fields) {
  std::vector<ZqeFieldDesc> f = fields;
  for (size_t i = 0; i < f.size(); i++) {
    f[i].fieldNum = WORD(i + 1);
    if (f[i].subType == ZQE_SUB_AUTOINC) f[i].subType = 0;  // the answer numbers nothing itself
    std::memset(f[i].reserved, 0, sizeof f[i].reserved);    // nor carries checks or rights
  }
  return f;
}

// A new dBASE table of the fields at path, holding the rows in their order: written beside
// it ("<path>.bm" and its memo file), then put in place of the old table's files. Field
// names take the form dBASE gives them: letters, digits and "_", at most ten, each its own.
ZqeResult WriteDbaseRowsTable(const std::string& path, const std::string& name, const std::vector<ZqeFieldDesc>& fields,
                              const std::vector<int>& cols, const Rows& rows) {
  if (TableInUse(path)) return Report(ZQE_TABLEINUSE, name);
  std::vector<ZqeFieldDesc> f = AnswerFields(fields);
  std::vector<std::string> taken;
  for (auto& d : f) {
    std::string base;
    for (const char* p = d.name; *p && base.size() < 10; p++) {
      unsigned char ch = static_cast<unsigned char>(*p);
      base += ch < 0x80 && std::isalnum(ch) ? char(std::toupper(ch)) : '_';
    }
    if (base.empty()) base = "FIELD";
    std::string n = base;
    for (int k = 1; std::find(taken.begin(), taken.end(), n) != taken.end(); k++) {
      std::string suffix = std::to_string(k);
      n = base.substr(0, 10 - suffix.size()) + suffix;
    }
    taken.push_back(n);
    std::memset(d.name, 0, sizeof d.name);
    std::memcpy(d.name, n.data(), n.size());
  }
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strncpy(b.tableName, name.c_str(), sizeof b.tableName - 1);
  std::strcpy(b.tableType, "DBASE");
  b.fieldCount = WORD(f.size());
  b.fields = f.data();
  const std::string tmp = path + ".bm", tmpMemo = path + ".dbt";  // the memo file of "X.DBF.bm"
  const size_t dot = path.rfind('.');
  const std::string stem = path.substr(0, dot);
  const bool lower = dot + 1 < path.size() && std::islower(static_cast<unsigned char>(path[dot + 1]));
  auto clear = [&] {
    unlink(tmp.c_str());
    unlink(tmpMemo.c_str());
  };
  clear();
  ZqeResult r = CreateDbaseFile(tmp, 1, &b);
  if (!r) {
    std::shared_ptr<Table> t;
    r = LoadDbaseTable(tmp, false, t);
    if (!r) {
      std::vector<std::string> names;
      for (auto& fld : t->fields) names.push_back(fld.nameUtf8);
      r = InsertRows(t->db, names, f, cols, rows);
    }
  }
  if (r) {
    clear();
    return Report(r, name);
  }
  for (const char* ext : {".DBT", ".dbt", ".MDX", ".mdx", ".NDX", ".ndx"}) unlink((stem + ext).c_str());
  if ((FileExists(tmpMemo) && rename(tmpMemo.c_str(), (stem + (lower ? ".dbt" : ".DBT")).c_str()) != 0) ||
      rename(tmp.c_str(), path.c_str()) != 0) {
    clear();
    return Report(ZQE_WRITEFAILED, name);
  }
  std::string written = path.substr(path.rfind('/') + 1);
  for (char& ch : written) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  NameDbaseCompanions(path, written);  // a dBASE IV memo file names its table
  NoteMadeTable(path);
  return ZQE_OK;
}

// A new native table of the fields at path (replacing one that nobody has open), holding
// the rows in their order; cols: the row's value of each field (empty: in order).
ZqeResult WriteRowsTable(const std::string& path, const std::string& name, const std::vector<ZqeFieldDesc>& fields,
                         const std::vector<int>& cols, const Rows& rows, const std::string& protectFrom) {
  if (!IsServerTablePath(path) && TableInUse(path)) return Report(ZQE_TABLEINUSE, name);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strncpy(b.tableName, name.c_str(), sizeof b.tableName - 1);
  std::strcpy(b.tableType, "VANDREL");
  std::vector<ZqeFieldDesc> f = AnswerFields(fields);
  b.fieldCount = WORD(f.size());
  b.fields = f.data();
  if (IsServerTablePath(path)) return WriteServerRowsTable(path, name, b, cols, rows);
  // A table of the private directory (the answer, the auxiliary tables) is made again by
  // every run, so its making does not wait for the disk either; a table the user named
  // elsewhere is made as any table is.
  const bool scratch = name.size() > 6 && strncasecmp(name.c_str(), ":PRIV:", 6) == 0;
  // The records are written over the new file's own connection before it takes the answer's
  // place; an answer is made again by every run, so they need not wait for the disk.
  auto fill = [&](sqlite3* db) -> ZqeResult {
    Exec(db, "PRAGMA synchronous = OFF");
    std::vector<std::string> names;
    for (auto& d : f) names.push_back(vrplat::AnsiToUtf8(d.name));
    ZqeResult r = InsertRows(db, names, f, cols, rows);
    return r || protectFrom.empty() ? r : CarrySecurity(db, protectFrom, &names, path);
  };
  const bool keyed = !protectFrom.empty() && PlanAnswerKey(protectFrom, path);
  ZqeResult r = CreateTableFile(path, 1, &b, name, !scratch, fill);
  if (keyed) DropPlannedKey(path);
  if (r == ZQE_WRITEFAILED) return Report(r, name);
  if (r) return ReportLock(r, name);  // another user's table that it would replace is named
  NoteMadeTable(path);  // the next run that replaces it knows it for a table
  return ZQE_OK;
}

ZqeResult OpenStmtTable(const Stmt& s, const std::string& path, WORD mode, hZqeCur* cur);

ZqeResult OpenAnswer(Stmt& s, const std::string& path, hZqeCur* cur) {
  if (!cur) return ZQE_OK;
  if (IsServerTablePath(path)) return OpenStmtTable(s, path, 0, cur);
  std::string dos = vrplat::DosPathOf(path);
  const char* type = DbaseAnswer(s) ? "DBASE" : "VANDREL";
  ZqeResult r = ZqeOpenTable(s.db, dos.c_str(), type, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, cur);
  // The answer of a password that only reads is read only, as its table is.
  if (r == ZQE_READONLYFIELD) r = ZqeOpenTable(s.db, dos.c_str(), type, nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, cur);
  return r;
}

// A live answer: a cursor on the query's table through a filter of its criteria, so the
// records are the table's own (written through it, and changed by others as they change).
// Asked for with answer kind 1 (statement property 8, or the kind of 902).
bool WantsLive(const Stmt& s) {
  auto k = s.props.find(ZQE_QPROP_ANSWERKIND);
  return (k != s.props.end() ? k->second : s.answerKind) == 1;
}

ZqeResult OpenLive(Stmt& s, hZqeCur* cur) {
  std::vector<sqlite3_value*> values;
  if (!s.comp.liveParams.empty()) {
    // The values as SQLite holds them: read back from a statement that selects them.
    Conn c;
    if (sqlite3_open_v2(":memory:", &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      return Report(ZQE_NOMEMORY, "");
    std::string sql = "SELECT ";
    for (size_t i = 0; i < s.comp.liveParams.size(); i++) sql += (i ? ", ?" : "?") + std::to_string(i + 1);
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
      sqlite3_finalize(q);
      return Report(ZQE_NOMEMORY, "");
    }
    BindParams(q, s.comp.liveParams);
    if (sqlite3_step(q) == SQLITE_ROW)
      for (int i = 0; i < sqlite3_column_count(q); i++) values.push_back(sqlite3_value_dup(sqlite3_column_value(q, i)));
    sqlite3_finalize(q);
    if (values.size() != s.comp.liveParams.size()) {
      for (auto* v : values) sqlite3_value_free(v);
      return Report(ZQE_NOMEMORY, "");
    }
  }
  WORD mode = (s.rights[0] & kRightModify) ? 0 : 1;
  ZqeResult r = OpenStmtTable(s, s.paths[0], mode, cur);
  if (r) {
    for (auto* v : values) sqlite3_value_free(v);
    return r;
  }
  if (!s.comp.liveWhere.empty()) {
    Cursor* c = GetCursor(*cur);
    if ((r = AddConditionFilter(*c, s.comp.liveWhere, std::move(values))) != ZQE_OK) {
      ZqeCloseCursor(cur);
      return Report(r, s.q.tables[0].name);
    }
  }
  return Report(ZQE_OK, "");
}

ZqeResult ExecuteQbe(Stmt& s, hZqeCur* cur) {
  if (ZqeResult r = CompileQbe(s)) return r;
  if (cur && s.comp.live && WantsLive(s)) return OpenLive(s, cur);
  RowsHolder rows;
  ZqeResult made = ZQE_OK;
  if (!GroupInOnePass(s, rows.rows, &made))
    made = RunSelect(s, s.comp.sql, s.comp.params, rows.rows, nullptr, nullptr);
  if (made) return made;
  if (s.comp.kind != qbe::Compiled::Select) return ApplyChange(s, rows.rows);
  std::string path;
  if (ZqeResult r = WriteAnswer(s, s.answer, {}, rows.rows, path)) return r;
  return Report(OpenAnswer(s, path, cur), "");
}

// The answer fields of an SQL SELECT: a column of a table keeps the field's description;
// another takes its type from its values.
std::vector<ZqeFieldDesc> SqlAnswerFields(Stmt& s, sqlite3_stmt* q, const Rows& rows) {
  std::vector<ZqeFieldDesc> out;
  std::set<std::string> seen;
  int n = sqlite3_column_count(q);
  s.answerCols.clear();
  for (int i = 0; i < n; i++) {
    ZqeFieldDesc d;
    std::memset(&d, 0, sizeof d);
    bool known = false;
    const char* dbName = sqlite3_column_database_name(q, i);
    const char* origin = sqlite3_column_origin_name(q, i);
    // The stored sort keys of a table's text indexes are no fields ("SELECT *" gives them).
    if (origin && std::strncmp(origin, "zqe_sort_key_of_field_", 22) == 0) continue;
    s.answerCols.push_back(i);
    const char* table = sqlite3_column_table_name(q, i);
    size_t k = 0;
    if (dbName && origin && table && TableOfColumn(dbName, table, false, &k)) {
      std::shared_ptr<Table> t;
      if (k < s.paths.size() && ShareTable(s.paths[k], true, t) == ZQE_OK)
        for (const Field& f : t->fields)
          if (sqlite3_stricmp(f.nameUtf8.c_str(), origin) == 0) {
            d = f.desc;
            known = true;
          }
    }
    if (!known) {
      int type = SQLITE_NULL;
      size_t longest = 1;
      for (const auto& r : rows) {
        int vt = sqlite3_value_type(r[size_t(i)]);
        if (vt == SQLITE_NULL) continue;
        if (type == SQLITE_NULL || (type == SQLITE_INTEGER && vt == SQLITE_FLOAT))
          type = vt;
        else if (type != vt && !(type == SQLITE_FLOAT && vt == SQLITE_INTEGER))
          type = SQLITE_TEXT;
        if (vt == SQLITE_TEXT) longest = std::max(longest, size_t(sqlite3_value_bytes(r[size_t(i)])));
      }
      if (type == SQLITE_INTEGER)
        d.type = ZQE_FLD_LONG;
      else if (type == SQLITE_FLOAT)
        d.type = ZQE_FLD_NUMBER;
      else if (type == SQLITE_BLOB)
        d.type = ZQE_FLD_BLOB, d.subType = ZQE_SUB_BINARY, d.units1 = 1;
      else if (longest > 255)
        d.type = ZQE_FLD_BLOB, d.subType = ZQE_SUB_MEMO, d.units1 = 1;
      else
        d.type = ZQE_FLD_ALPHA, d.units1 = SHORT(longest);
      // An integer column of whole numbers beyond 32 bits is a number.
      if (d.type == ZQE_FLD_LONG)
        for (const auto& r : rows)
          if (sqlite3_value_type(r[size_t(i)]) == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_value_int64(r[size_t(i)]);
            if (v > 0x7FFFFFFF || v < -0x7FFFFFFF) d.type = ZQE_FLD_NUMBER;
          }
    }
    std::string name = vrplat::Utf8ToAnsi(sqlite3_column_name(q, i) ? sqlite3_column_name(q, i) : "");
    if (name.empty() || name.size() > 31) name = "Field" + std::to_string(i + 1);
    std::string base = name;
    for (int k = 2;; k++) {
      std::string u = name;
      for (char& ch : u) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      if (!seen.count(u)) {
        seen.insert(u);
        break;
      }
      std::string suffix = "_" + std::to_string(k);
      name = base.substr(0, 31 - suffix.size()) + suffix;
    }
    std::memset(d.name, 0, sizeof d.name);
    std::strncpy(d.name, name.c_str(), 31);
    d.fieldNum = WORD(out.size() + 1);
    d.offset = d.length = d.nullOffset = 0;
    std::memset(d.reserved, 0, sizeof d.reserved);
    out.push_back(d);
  }
  return out;
}

ZqeResult PrepareSql(Stmt& s, const std::string& text) {
  qbe::Error e;
  qbe::SqlStatement st;
  // SQL text is in the session's code page, as query texts are; the translator and SQLite
  // read UTF-8. Table names and error contexts go back to the code page.
  if (qbe::TranslateSql(vrplat::AnsiToUtf8(text.c_str()), st, e)) {
    e.table = vrplat::Utf8ToAnsi(e.table.c_str());
    e.field = vrplat::Utf8ToAnsi(e.field.c_str());
    e.text = vrplat::Utf8ToAnsi(e.text.c_str());
    return ReportQuery(e);
  }
  std::vector<std::string> names;
  for (auto& t : st.tables) {
    t.name = vrplat::Utf8ToAnsi(t.name.c_str());
    names.push_back(t.name);
  }
  std::vector<qbe::Source> sources;
  if (st.kind >= qbe::SqlStatement::CreateTable) {
    // Definitions: the engine's own operations check their table when they run.
    s.paths.clear();
    std::string path;
    if (ResolveTable(s, names[0], path, e)) return ReportResolve(e);
    s.paths.push_back(path);
  } else if (ZqeResult r = DescribeTables(s, names, sources)) {
    return r;
  }
  s.sql = std::move(st);
  s.text = text;
  s.ready = true;
  s.answer.clear();
  if (s.sql.kind == qbe::SqlStatement::Select) {
    // The statement must prepare now; its answer's fields are known once it has run.
    Conn c;
    if (sqlite3_open_v2(":memory:", &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      return Report(ZQE_NOMEMORY, "");
    SetupQueryConnection(c.db);
    std::string sql = s.sql.sql;
    {
      StmtTables tables;  // the private connection keeps them until it closes
      if (ZqeResult r = AttachTables(c.db, s, 0, sql, tables)) {
        s.ready = false;
        return r;
      }
      tables.Keep();
    }
    ReadGuard guard;
    guard.s = &s;
    guard.Install(c.db);
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(c.db, sql.c_str(), -1, &q, nullptr);
    sqlite3_set_authorizer(c.db, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      s.ready = false;
      if (rc == SQLITE_AUTH && !guard.field.empty()) {
        sqlite3_finalize(q);
        return guard.Refused();
      }
      ZqeResult r = SqliteError(c.db, rc, "");
      sqlite3_finalize(q);
      return r;
    }
    Rows none;
    s.answer = SqlAnswerFields(s, q, none);
    sqlite3_finalize(q);
  } else if (s.sql.kind != qbe::SqlStatement::Select && s.sql.kind < qbe::SqlStatement::CreateTable) {
    if (ZqeResult r = CheckChangingSql(s)) {
      s.ready = false;
      return r;
    }
  }
  return ZQE_OK;
}

// A column type of CREATE TABLE as a field of a native table; false for a type the
// tables do not have.
bool FieldOfType(const qbe::SqlColumnDef& c, ZqeFieldDesc& d) {
  std::memset(&d, 0, sizeof d);
  const std::string& t = c.type;
  if (c.name.empty() || vrplat::Utf8ToAnsi(c.name.c_str()).size() > 31) return false;
  std::strncpy(d.name, vrplat::Utf8ToAnsi(c.name.c_str()).c_str(), 31);
  if (t == "CHAR" || t == "VARCHAR" || t == "CHARACTER") {
    d.type = ZQE_FLD_ALPHA;
    d.units1 = SHORT(c.size);
    return c.size >= 1 && c.size <= 255 && c.scale == 0;
  }
  if (c.scale && t != "NUMERIC" && t != "DECIMAL" && t != "BLOB") return false;
  if (t == "SMALLINT")
    d.type = ZQE_FLD_SHORT;
  else if (t == "INTEGER" || t == "INT")
    d.type = ZQE_FLD_LONG;
  else if (t == "AUTOINC")
    d.type = ZQE_FLD_LONG, d.subType = ZQE_SUB_AUTOINC;
  else if (t == "FLOAT" || t == "DOUBLE" || t == "REAL")
    d.type = ZQE_FLD_NUMBER;
  else if (t == "MONEY")
    d.type = ZQE_FLD_NUMBER, d.subType = ZQE_SUB_MONEY;
  else if (t == "NUMERIC" || t == "DECIMAL") {
    d.type = ZQE_FLD_BCD;
    d.units1 = SHORT(c.size ? c.size : 32);
    d.units2 = SHORT(c.scale);
    return d.units1 >= 1 && d.units1 <= 32 && d.units2 <= d.units1;
  } else if (t == "DATE")
    d.type = ZQE_FLD_DATE;
  else if (t == "TIME")
    d.type = ZQE_FLD_TIME;
  else if (t == "TIMESTAMP")
    d.type = ZQE_FLD_TIMESTAMP;
  else if (t == "BOOLEAN")
    d.type = ZQE_FLD_LOGICAL;
  else if (t == "BLOB") {
    // BLOB(size, kind): 1 memo, 2 binary, 3 formatted memo, 4 OLE, 5 graphic.
    static const WORD kinds[] = {0, ZQE_SUB_MEMO, ZQE_SUB_BINARY, ZQE_SUB_FMTMEMO, ZQE_SUB_OLE, ZQE_SUB_GRAPHIC};
    int kind = c.scale ? c.scale : 2;
    if (kind < 1 || kind > 5 || c.size > 240) return false;
    d.type = ZQE_FLD_BLOB;
    d.subType = kinds[kind];
    d.units1 = SHORT(c.size ? c.size : 1);
    return true;
  } else {
    return false;
  }
  return c.size == 0;
}

ZqeResult ExecuteDefinition(Stmt& s) {
  const qbe::SqlStatement& st = s.sql;
  std::string dos = vrplat::DosPathOf(s.paths[0]);
  const std::string& name = st.tables[0].name;
  switch (st.kind) {
    case qbe::SqlStatement::CreateTable: {
      std::vector<ZqeFieldDesc> fields;
      for (auto& c : st.columns) {
        ZqeFieldDesc d;
        if (!FieldOfType(c, d)) {
          Report(ZQE_BADFIELDTYPE, name);
          SetErrorContextEntry(3, name);
          SetErrorContextEntry(4, vrplat::Utf8ToAnsi(c.name.c_str()));
          return ZQE_BADFIELDTYPE;
        }
        d.fieldNum = WORD(fields.size() + 1);
        fields.push_back(d);
      }
      ZqeIndexDesc ix;
      std::memset(&ix, 0, sizeof ix);
      for (auto& k : st.keyColumns) {
        WORD n = 0;
        for (size_t i = 0; i < fields.size(); i++)
          if (strcasecmp(fields[i].name, vrplat::Utf8ToAnsi(k.c_str()).c_str()) == 0) n = WORD(i + 1);
        if (!n || ix.keyFieldCount >= 16) {
          Report(ZQE_QRYFIELDNOTFOUND, name);
          SetErrorContextEntry(3, name);
          SetErrorContextEntry(4, vrplat::Utf8ToAnsi(k.c_str()));
          return ZQE_QRYFIELDNOTFOUND;
        }
        ix.keyFields[ix.keyFieldCount++] = n;
      }
      ix.primary = ix.unique = ix.maintained = 1;
      ZqeCreateBlock b;
      std::memset(&b, 0, sizeof b);
      if (dos.size() > 260) return Report(ZQE_INVALIDFILENAME, name);
      std::strcpy(b.tableName, dos.c_str());
      std::strcpy(b.tableType, "VANDREL");
      b.fieldCount = WORD(fields.size());
      b.fields = fields.data();
      b.indexCount = ix.keyFieldCount ? 1 : 0;
      b.indexes = ix.keyFieldCount ? &ix : nullptr;
      return ZqeCreateTable(s.db, 0, &b);
    }
    case qbe::SqlStatement::CreateIndex: {
      std::shared_ptr<Table> t;
      if (!FileExists(s.paths[0])) return Report(ZQE_NOSUCHTABLE, name);
      ZqeResult r = ShareTable(s.paths[0], true, t);
      if (r) return Report(r, name);
      ZqeIndexDesc ix;
      std::memset(&ix, 0, sizeof ix);
      std::string ixName = vrplat::Utf8ToAnsi(st.indexName.c_str());
      if (ixName.size() > 31) return Report(ZQE_INVALIDPARAM, ixName);
      std::strcpy(ix.name, ixName.c_str());
      for (auto& k : st.keyColumns) {
        WORD n = 0;
        for (size_t i = 0; i < t->fields.size(); i++)
          if (sqlite3_stricmp(t->fields[i].nameUtf8.c_str(), k.c_str()) == 0) n = WORD(i + 1);
        if (!n || ix.keyFieldCount >= 16) {
          Report(ZQE_QRYFIELDNOTFOUND, name);
          SetErrorContextEntry(3, name);
          SetErrorContextEntry(4, vrplat::Utf8ToAnsi(k.c_str()));
          return ZQE_QRYFIELDNOTFOUND;
        }
        ix.keyFields[ix.keyFieldCount++] = n;
      }
      ix.unique = st.unique;
      ix.descending = st.descending;
      ix.maintained = 1;
      t.reset();
      return ZqeAddIndex(s.db, 0, dos.c_str(), "VANDREL", &ix, nullptr);
    }
    case qbe::SqlStatement::DropTable:
      if (!FileExists(s.paths[0])) return Report(ZQE_NOSUCHTABLE, name);
      return ZqeDeleteTable(s.db, dos.c_str(), "VANDREL");
    default:
      if (!FileExists(s.paths[0])) return Report(ZQE_NOSUCHTABLE, name);
      return ZqeDeleteIndex(s.db, 0, dos.c_str(), "VANDREL", vrplat::Utf8ToAnsi(st.indexName.c_str()).c_str(), nullptr,
                            0);
  }
}

ZqeResult ExecuteSql(Stmt& s, hZqeCur* cur) {
  if (s.sql.kind >= qbe::SqlStatement::CreateTable) return ExecuteDefinition(s);
  if (s.sql.kind == qbe::SqlStatement::Select) {
    RowsHolder rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    if (ZqeResult r = RunSelect(s, s.sql.sql, s.sql.params, rows.rows, &db, &q)) return r;
    s.answer = SqlAnswerFields(s, q, rows.rows);
    sqlite3_finalize(q);
    sqlite3_close_v2(db);
    std::string path;
    if (ZqeResult r = WriteAnswer(s, s.answer, s.answerCols, rows.rows, path)) return r;
    return Report(OpenAnswer(s, path, cur), "");
  }
  // A changing statement finds its records on the written table's own connection (the
  // other tables attached beside it): it runs inside a savepoint that gives back the
  // records it would write, and is undone; the engine then writes them itself.
  const std::string& name = s.sql.tables[0].name;
  std::shared_ptr<Table> t;
  ZqeResult r = ShareTable(s.paths[0], false, t);
  if (r) return Report(r, name);
  if (!t->writable) return Report(ZQE_READONLYFIELD, name);
  RowsHolder dry;  // a server table's dry run: the rows the statement would write
  Conn own;
  sqlite3* on = nullptr;
  if ((r = ChangingConnection(t, own, &dry.rows, &on))) return Report(r, name);
  StmtTables tables;
  std::string sql = s.sql.sql;
  if (ZqeResult r = AttachTables(on, s, 1, sql, tables)) return r;
  WriteJob job;
  job.kind = s.sql.kind == qbe::SqlStatement::Delete   ? WriteKind::Delete
             : s.sql.kind == qbe::SqlStatement::Update ? WriteKind::Change
                                                       : WriteKind::Insert;
  job.path = s.paths[0];
  job.name = name;
  job.rights = s.rights[0];
  job.atomic = true;
  std::string returning = job.kind == WriteKind::Insert ? "" : "rowid";
  for (size_t i = 0; i < t->fields.size(); i++) {
    // A field the session may not read is not given back (nor written: it keeps its value).
    if (!s.fieldRights.empty() && i < s.fieldRights[0].size() && s.fieldRights[0][i] == kFieldNone) continue;
    job.fields.push_back(int(i));
    if (job.kind != WriteKind::Delete) returning += (returning.empty() ? "" : ", ") + Quote(t->fields[i].nameUtf8);
  }
  if (job.kind == WriteKind::Delete) job.fields.clear();
  RowsHolder rows;
  const bool server = t->server != nullptr;  // a dry run: nothing to undo
  if (!server) {
    BeforeWrite(*t, nullptr);
    r = BeginWrite(*t);
  }
  sqlite3_stmt* q = nullptr;
  int rc = SQLITE_OK;
  if (!r) {
    // The statement is read with double-quoted names as names only.
    int dqs = 1;
    sqlite3_db_config(on, SQLITE_DBCONFIG_DQS_DML, -1, &dqs);
    sqlite3_db_config(on, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    while (!sql.empty() && (sql.back() == ' ' || sql.back() == ';')) sql.pop_back();
    ReadGuard guard;
    guard.s = &s;
    guard.mainIsFirst = true;
    guard.Install(on);
    if (!server) sql += " RETURNING " + returning;
    rc = sqlite3_prepare_v2(on, sql.c_str(), -1, &q, nullptr);
    sqlite3_set_authorizer(on, nullptr, nullptr);
    sqlite3_db_config(on, SQLITE_DBCONFIG_DQS_DML, dqs, nullptr);
    if (rc == SQLITE_AUTH && !guard.field.empty()) {
      if (!server) EndWrite(*t, ZQE_NOFIELDRIGHTS);
      tables.Release();
      return guard.Refused();
    }
    if (rc == SQLITE_OK) {
      BindParams(q, s.sql.params);
      int n = sqlite3_column_count(q);
      while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        std::vector<sqlite3_value*> row;
        for (int i = 0; i < n; i++) row.push_back(sqlite3_value_dup(sqlite3_column_value(q, i)));
        rows.rows.push_back(std::move(row));
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK)
      r = rc == SQLITE_CONSTRAINT ? ZqeResult(ZQE_KEYVIOL)
          : rc == SQLITE_ERROR    ? ZqeResult(ZQE_QRYSYNTAX)
                                  : MapSqlite(rc);
  }
  std::string msg = rc != SQLITE_OK ? sqlite3_errmsg(on) : "";
  sqlite3_finalize(q);
  if (!server) EndWrite(*t, r ? r : ZqeResult(ZQE_INVALIDPARAM));  // undone: the engine writes the records below
  tables.Release();
  if (r) {
    if (rc == SQLITE_ERROR) return SqliteErrorText(rc, msg, name);  // the tables changed since it was prepared
    Report(r, name);
    SetErrorContextEntry(1, msg);
    return r;
  }
  t.reset();
  // The dry run kept the row id and every field: the job's fields are taken from them.
  for (auto& row : dry.rows) {
    std::vector<sqlite3_value*> out;
    size_t first = job.kind == WriteKind::Insert ? 0 : 1;
    if (first && !row.empty()) out.push_back(sqlite3_value_dup(row[0]));
    for (int f : job.fields)
      if (first + size_t(f) < row.size()) out.push_back(sqlite3_value_dup(row[first + size_t(f)]));
    rows.rows.push_back(std::move(out));
  }
  return ApplyRows(s, job, rows.rows, nullptr);
}

}  // namespace st
}  // namespace zqe
