// Statements: SQL (137, 131, 132, 136) and query by example (902-933). A statement holds
// its query (text or the model built cell by cell), compiles it against the tables it
// names, and runs it as SQLite statements over the table files attached to a connection
// of its own; an answer is a native table in the private directory (":PRIV:ANSWER.DB"
// unless the statement names another), which the engine's cursors open like any table.
// Changing queries write the table through its own connection, one write transaction.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "callbacks.h"
#include "core.h"
#include "cryptvfs.h"
#include "dbase.h"
#include "described.h"
#include "pgsql.h"
#include "filter.h"
#include "config.h"
#include "langdrv.h"
#include "lock.h"
#include "qbe.h"
#include "valid.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"

using namespace zqe;

namespace zqe {
namespace {

constexpr const char* kDefaultAnswer = ":PRIV:ANSWER.DB";

struct Stmt {
  hZqeDb db = 0;
  WORD lang = ZQE_LANG_QBE;
  bool ready = false;              // prepared (text) or completed (cells)
  std::string text;                // the text prepared
  qbe::Query q;                    // query by example: the model
  qbe::SqlStatement sql;           // SQL: the statement
  std::vector<std::string> paths;  // host paths of the tables, in the query's order
  std::vector<DWORD> rights;       // what the session's passwords allow on each
  // The fields of each table (UTF-8 names) and what the passwords let the session do with
  // each (0 read and write, 1 read only, 2 nothing; empty: everything).
  std::vector<std::vector<std::string>> fieldNames;
  std::vector<std::vector<BYTE>> fieldRights;
  // The fields of each table by their descriptor (ANSI) names: a compiled query-by-example
  // statement numbers its cells by the table's own field numbers.
  std::vector<std::vector<std::string>> tableFields;
  qbe::Compiled comp;
  // What comp was compiled from: the kept descriptions of its tables (none: a table read
  // from its file) and the query's text, formats and paths.
  std::vector<std::shared_ptr<const Described>> compiledFrom;
  std::string compiledKey;
  std::vector<ZqeFieldDesc> answer;  // the answer's fields (a changing query has none)
  std::vector<int> answerCols;       // SQL: the result column of each answer field
  std::string answerName;            // "" the default
  bool dbaseAnswer = false;          // the answer's type given as "DBASE"
  std::vector<WORD> order, sort;
  std::map<WORD, DWORD> props;
  WORD restart = ZQE_QRESTART_DEFAULT;  // 911's restart option
  WORD answerKind = 0;                  // 902's: 1 a live answer wanted
  std::map<WORD, Callback> callbacks;   // by kind (924)
  ZqeDateFormat dateFmt{};
  ZqeNumberFormat numFmt{};
  bool haveDateFmt = false, haveNumFmt = false;
};

std::map<DWORD, std::unique_ptr<Stmt>>& Stmts() {
  static auto* m = new std::map<DWORD, std::unique_ptr<Stmt>>;
  return *m;
}

// A statement lives while its database is open.
Stmt* GetStmt(DWORD h) {
  auto it = Stmts().find(h);
  if (it == Stmts().end()) return nullptr;
  if (!GetDb(it->second->db)) {
    Stmts().erase(it);
    return nullptr;
  }
  return it->second.get();
}

ZqeResult ReportQuery(const qbe::Error& e) {
  Report(e.code, e.table.empty() ? e.text : e.table);
  SetErrorContextEntry(3, e.table);
  SetErrorContextEntry(4, e.field);
  SetErrorContextEntry(1, e.text);
  return e.code;
}

// The host path of a table the query names: ":ALIAS:name" in the alias's folder (PRIV:
// the session's private directory), other names in the statement's database.
ZqeResult ResolveIn(const std::string& dbDir, const std::string& name, std::string& path, qbe::Error& err);

ZqeResult ResolveTable(const Stmt& s, const std::string& name, std::string& path, qbe::Error& err) {
  Database* db = GetDb(s.db);
  if (!db) return err.Set(ZQE_INVALIDHNDL);
  // A name without an alias on a server database is a table of its server.
  if (IsServerDatabase(*db) && !(name.size() > 1 && name[0] == ':')) {
    path = ServerTablePath(s.db, name);
    return ZQE_OK;
  }
  return ResolveIn(db->dir, name, path, err);
}

// The same with the folder of the database the name belongs to when it has no alias.
ZqeResult ResolveIn(const std::string& dbDir, const std::string& name, std::string& path, qbe::Error& err) {
  struct {
    std::string dir;
  } dbv{dbDir}, *db = &dbv;
  Database where;
  std::string rest = name;
  if (name.size() > 1 && name[0] == ':') {
    size_t colon = name.find(':', 1);
    if (colon == std::string::npos) return err.Set(ZQE_INVALIDFILENAME, name);
    std::string alias = name.substr(1, colon - 1);
    rest = name.substr(colon + 1);
    if (strcasecmp(alias.c_str(), "PRIV") == 0) {
      Session* ses = CurrentSessionRec();
      where.dir = ses && !ses->privateDir.empty() ? ses->privateDir : db->dir;
    } else if (DWORD server = ServerDatabaseOf(alias)) {
      path = ServerTablePath(server, rest);  // a table of an open server database
      return ZQE_OK;
    } else {
      std::string type, dir;
      if (!ResolveAlias(alias.c_str(), type, dir)) {
        err.Set(ZQE_OPENDBFIRST, name);
        err.field = alias;  // reported as the database the query needs
        return ZQE_OPENDBFIRST;
      }
      if (IsServerDriver(type.c_str())) {  // a server alias: its database opens first
        err.Set(ZQE_OPENDBFIRST, name);
        err.field = alias;
        return ZQE_OPENDBFIRST;
      }
      if (!vrplat::HostPathOf(dir.c_str(), where.dir)) return err.Set(ZQE_OPENFAILED, name);
    }
  } else {
    where.dir = db->dir;
  }
  // (TablePath finds names whatever their case: "customer" is the file customer.db.)
  if (!TablePath(where, rest.c_str(), path)) return err.Set(TablePathError(rest.c_str()), name);
  return ZQE_OK;
}

ZqeResult ReportResolve(const qbe::Error& e) {
  Report(e.code, e.table);
  if (e.code == ZQE_OPENDBFIRST) SetErrorContextEntry(11, e.field + ":");
  SetErrorContextEntry(3, e.table);
  return e.code;
}

// The fields of the tables the query names.
// kept: the kept description each was read from (none: read from its file and not kept).
ZqeResult DescribeTables(Stmt& s, const std::vector<std::string>& names, std::vector<qbe::Source>& sources,
                         std::vector<std::shared_ptr<const Described>>* keptFrom = nullptr) {
  if (keptFrom) keptFrom->clear();
  s.paths.clear();
  s.rights.clear();
  s.fieldNames.clear();
  s.fieldRights.clear();
  s.tableFields.clear();
  sources.clear();
  for (const std::string& n : names) {
    qbe::Error e;
    std::string path;
    if (ResolveTable(s, n, path, e)) return ReportResolve(e);
    if (!IsServerTablePath(path) && !FileExists(path)) return Report(ZQE_NOSUCHTABLE, n);
    // A table no cursor has open is described from the session's kept description while
    // its file is unchanged; else it is opened and read (and its description kept).
    std::shared_ptr<const Described> kept = TableInUse(path) ? nullptr : KeptDescription(path);
    DWORD rights = 0x1F;
    std::vector<BYTE> fieldRights;
    if (!kept) {
      std::shared_ptr<Table> t;
      ZqeResult r = ShareTable(path, true, t);
      if (r) return Report(r, n);
      // A protected table takes part only with a password of the session.
      WORD fam = 0;
      if ((r = OpenRightsOf(*t, &rights, &fam, &fieldRights)) != ZQE_OK) {
        Report(r, n);
        SetErrorContextEntry(3, n);
        return r;
      }
      bool keepable = false;
      kept = DescribeTable(*t, &keepable);
      if (t.use_count() == 1 && keepable) {
        t.reset();  // closed first: the file's state as it stays
        KeepDescription(path, kept);
      } else {
        keepable = false;
      }
      if (keptFrom) keptFrom->push_back(keepable ? kept : nullptr);
    } else if (keptFrom) {
      keptFrom->push_back(kept);
    }
    s.rights.push_back(rights);
    qbe::Source src;
    src.driver = kept->driver;
    std::vector<std::string> names, ansi;
    for (size_t i = 0; i < kept->fields.size(); i++) {
      const ZqeFieldDesc& d = kept->fields[i];
      src.fields.push_back(d);
      src.hidden.push_back(i < fieldRights.size() && fieldRights[i] == kFieldNone);
      names.push_back(kept->namesUtf8[i]);
      ansi.push_back(d.name);
    }
    s.fieldNames.push_back(std::move(names));
    s.tableFields.push_back(std::move(ansi));
    s.fieldRights.push_back(std::move(fieldRights));
    s.paths.push_back(path);
    sources.push_back(std::move(src));
  }
  // The tables of a server run there: a statement does not join them with others.
  if (size_t off = TableOffTheServer(s.paths); off < s.paths.size()) {
    Report(ZQE_NOTSUPPORTED, names[off]);
    SetErrorContextEntry(3, names[off]);
    return ZQE_NOTSUPPORTED;
  }
  return ZQE_OK;
}

qbe::Formats FormatsOf(const Stmt& s) {
  qbe::Formats f;
  ZqeDateFormat d;
  if (s.haveDateFmt)
    f.dateOrder = s.dateFmt.order;
  else if (ZqeGetDateFormat(&d) == ZQE_OK)
    f.dateOrder = d.order;
  ZqeNumberFormat n;
  if (s.haveNumFmt)
    f.decimal = s.numFmt.decimalSeparator ? s.numFmt.decimalSeparator : '.';
  else if (ZqeGetNumberFormat(&n) == ZQE_OK && n.decimalSeparator)
    f.decimal = n.decimalSeparator;
  auto blank = s.props.find(ZQE_QPROP_BLANKASZERO);
  auto blank2 = s.props.find(WORD(ZQE_SPROP_BLANKASZERO & 0xFFFF) | 0x8000);
  f.blankAsZero = (blank != s.props.end() && blank->second) || (blank2 != s.props.end() && blank2->second);
  return f;
}

// Compiles a query by example, with the answer's options of 920 applied. A statement run
// again over the same tables, unchanged and described from their kept descriptions, keeps
// what it compiled.
ZqeResult CompileQbe(Stmt& s) {
  std::vector<std::string> names;
  for (auto& t : s.q.tables) names.push_back(t.name);
  std::vector<qbe::Source> sources;
  std::vector<std::shared_ptr<const Described>> from;
  if (ZqeResult r = DescribeTables(s, names, sources, &from)) return r;
  const qbe::Formats fmt = FormatsOf(s);
  std::string key = qbe::Write(s.q) + '\n' + fmt.decimal + char('0' + fmt.dateOrder) + (fmt.blankAsZero ? '1' : '0');
  for (const std::string& p : s.paths) key += '\n' + p;
  const bool allKept = std::all_of(from.begin(), from.end(), [](const auto& d) { return d != nullptr; });
  if (allKept && !s.compiledFrom.empty() && from == s.compiledFrom && key == s.compiledKey) return ZQE_OK;
  s.compiledFrom.clear();
  s.compiledKey.clear();
  qbe::Error e;
  qbe::Compiled c;
  if (qbe::Compile(s.q, sources, fmt, c, e)) return ReportQuery(e);
  s.comp = std::move(c);
  s.answer.clear();
  for (auto& a : s.comp.answer) s.answer.push_back(a.desc);
  if (allKept) {
    s.compiledFrom = std::move(from);
    s.compiledKey = std::move(key);
  }
  return ZQE_OK;
}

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

using Rows = std::vector<std::vector<sqlite3_value*>>;
struct RowsHolder {
  Rows rows;
  ~RowsHolder() {
    for (auto& r : rows)
      for (auto* v : r) sqlite3_value_free(v);
  }
};

// Runs a SELECT over the tables attached to a private connection; the rows are kept.
ZqeResult RunSelect(const Stmt& s, const std::string& text, const std::vector<qbe::Param>& params, Rows& rows,
                    sqlite3** keep, sqlite3_stmt** keepStmt) {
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
    if (plainFiles) Exec(cdb, "PRAGMA temp_store = DEFAULT");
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
  if (select && !stoppable && !s.paths.empty() && IsServerTablePath(s.paths[0]) &&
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

// Writes the answer: a new native table of the fields, holding the rows in their order.
// cols: the row's value of each field (empty: in order).
// protectFrom: the protected table the rows come from, whose protection the new table takes.
ZqeResult WriteRowsTable(const std::string& path, const std::string& name, const std::vector<ZqeFieldDesc>& fields,
                         const std::vector<int>& cols, const Rows& rows, const std::string& protectFrom = "");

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
  const std::string from = ProtectedSource(s.paths);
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

// ---- Writes through the engine's own write path ----------------------------------------
//
// Changing queries and SQL's INSERT, UPDATE and DELETE find the records to write (and the
// new values) with one SQLite statement, then write them one by one through a cursor of
// the engine, as any writer does: validity checks, referential integrity, other users'
// table and record locks, auto-increment numbers, the rights of the session's passwords,
// and the change notices to other cursors. The writes share one transaction (the
// cursor's batch).

enum class WriteKind { Insert, Delete, Change };

struct WriteJob {
  WriteKind kind = WriteKind::Insert;
  std::string path, name;
  DWORD rights = 0;
  std::vector<int> fields;  // the fields the values go to (Insert, Change), 0-based
  bool atomic = true;       // the first failure undoes every write of the job
  bool aux = false;         // auxiliary tables: what was written and what could not be
};

ZqeResult ApplyRows(Stmt& s, const WriteJob& job, const Rows& rows, DWORD* written);

// The error of a record that was not written, kept for the report.
struct WriteError {
  ZqeResult code = ZQE_OK;
  std::string context, table, user, field;
  void Take(ZqeResult r, const std::string& tableName, const std::string& fieldName) {
    code = r;
    context = LastErrorContext();
    table = tableName;
    user = r == ZQE_LOCKED ? ConflictUser() : "";
    field = fieldName;
  }
  ZqeResult Give() const {
    if (code == ZQE_LOCKED || code == ZQE_TABLEINUSE) return ReportConflict(code, table, user);
    Report(code, context.empty() ? table : context);
    SetErrorContextEntry(3, table);
    SetErrorContextEntry(4, field);
    return code;
  }
};

// A value as the field holds it in a record buffer; false when it cannot hold it.
bool ValueToField(const Table& t, const ZqeFieldDesc& d, sqlite3_value* v, BYTE* out) {
  int type = sqlite3_value_numeric_type(v);
  auto whole = [&](double lo, double hi, int64_t& n) {
    if (type == SQLITE_INTEGER)
      n = sqlite3_value_int64(v);
    else if (type == SQLITE_FLOAT && std::nearbyint(sqlite3_value_double(v)) == sqlite3_value_double(v))
      n = int64_t(sqlite3_value_double(v));
    else
      return false;
    return double(n) >= lo && double(n) <= hi;
  };
  int64_t n = 0;
  switch (d.type) {
    case ZQE_FLD_ALPHA: {
      const char* u = reinterpret_cast<const char*>(sqlite3_value_text(v));
      if (!u) return false;
      // A letter the table's character set lacks is refused, never stored as '?'.
      bool lost = false;
      std::string a = IsAscii(u, std::strlen(u)) ? std::string(u) : Utf8ToDriver(t.ld, u, std::strlen(u), &lost);
      a.resize(std::strlen(a.c_str()));
      if (lost || a.size() >= size_t(d.length)) return false;  // or longer than the field
      std::memcpy(out, a.c_str(), a.size() + 1);
      return true;
    }
    case ZQE_FLD_SHORT: {
      if (!whole(-32768, 32767, n)) return false;
      SHORT w = SHORT(n);
      std::memcpy(out, &w, 2);
      return true;
    }
    case ZQE_FLD_USHORT:
    case ZQE_FLD_LOGICAL: {
      if (!whole(0, d.type == ZQE_FLD_LOGICAL ? 1 : 65535, n)) return false;
      WORD w = WORD(n);
      std::memcpy(out, &w, 2);
      return true;
    }
    case ZQE_FLD_LONG:
    case ZQE_FLD_DATE:
    case ZQE_FLD_TIME: {
      double lo = d.type == ZQE_FLD_DATE ? 1 : d.type == ZQE_FLD_TIME ? 0 : -2147483648.0;
      double hi = d.type == ZQE_FLD_DATE ? 3652059 : d.type == ZQE_FLD_TIME ? 86399999 : 2147483647.0;
      if (!whole(lo, hi, n)) return false;
      LONG w = LONG(n);
      std::memcpy(out, &w, 4);
      return true;
    }
    case ZQE_FLD_ULONG: {
      if (!whole(0, 4294967295.0, n)) return false;
      DWORD w = DWORD(n);
      std::memcpy(out, &w, 4);
      return true;
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_TIMESTAMP:
    case ZQE_FLD_BCD: {
      if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
      double x = sqlite3_value_double(v);
      if (!std::isfinite(x)) return false;
      if (d.type != ZQE_FLD_BCD) {
        std::memcpy(out, &x, 8);
        return true;
      }
      ZqeBcd b;
      if (ZqeFloatToBcd(&x, WORD(d.units1), WORD(d.units2), &b) != ZQE_OK) return false;
      std::memcpy(out, &b, sizeof b);
      return true;
    }
    case ZQE_FLD_BYTES:
    case ZQE_FLD_VARBYTES: {
      const void* p = sqlite3_value_blob(v);
      size_t len = size_t(sqlite3_value_bytes(v));
      size_t room = d.type == ZQE_FLD_BYTES ? size_t(d.length) : size_t(d.length) - 2;
      if (len > room) return false;
      std::memset(out, 0, d.length);
      if (d.type == ZQE_FLD_VARBYTES) {
        WORD w = WORD(len);
        std::memcpy(out, &w, 2);
        if (len) std::memcpy(out + 2, p, len);
      } else if (len) {
        std::memcpy(out, p, len);
      }
      return true;
    }
    default: return false;
  }
}

bool IsBlank(sqlite3_value* v) {
  return !v || sqlite3_value_type(v) == SQLITE_NULL || (sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

// Whether two values are the same value (a change that changes nothing is none).
bool SameValue(sqlite3_value* a, sqlite3_value* b) {
  if (IsBlank(a) || IsBlank(b)) return IsBlank(a) && IsBlank(b);
  int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
  if ((ta == SQLITE_INTEGER || ta == SQLITE_FLOAT) && (tb == SQLITE_INTEGER || tb == SQLITE_FLOAT))
    return ta == SQLITE_INTEGER && tb == SQLITE_INTEGER ? sqlite3_value_int64(a) == sqlite3_value_int64(b)
                                                        : sqlite3_value_double(a) == sqlite3_value_double(b);
  if (ta != tb) return false;
  int n = sqlite3_value_bytes(a);
  return n == sqlite3_value_bytes(b) &&
         (n == 0 || std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(n)) == 0);
}

// The stored values of a record (every field), or none when it is gone.
bool StoredRow(Table& t, sqlite3_int64 rowid, std::vector<sqlite3_value*>& out) {
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, t.rowSql, &rc);
  if (!q) return false;
  sqlite3_bind_int64(q, 1, rowid);
  bool found = sqlite3_step(q) == SQLITE_ROW;
  if (found)
    for (size_t i = 0; i < t.fields.size(); i++) out.push_back(sqlite3_value_dup(sqlite3_column_value(q, int(i) + 1)));
  sqlite3_reset(q);
  return found;
}

ZqeResult PutBlobColumn(Table& t, size_t field, sqlite3_int64 rowid, sqlite3_value* v) {
  std::string sql = "UPDATE records SET " + Quote(t.fields[field].nameUtf8) + " = ?1 WHERE rowid = ?2";
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, sql, &rc);
  if (!q) return MapSqlite(rc);
  sqlite3_bind_value(q, 1, v);
  sqlite3_bind_int64(q, 2, rowid);
  rc = sqlite3_step(q);
  sqlite3_reset(q);
  sqlite3_clear_bindings(q);
  return rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

// The names of the auxiliary tables by kind: written, and not written.
const char* AuxDone(WriteKind k) {
  return k == WriteKind::Insert   ? ":PRIV:INSERTED.DB"
         : k == WriteKind::Delete ? ":PRIV:DELETED.DB"
                                  : ":PRIV:CHANGED.DB";
}
const char* AuxFailed(WriteKind k) {
  return k == WriteKind::Insert   ? ":PRIV:ERRORINS.DB"
         : k == WriteKind::Delete ? ":PRIV:ERRORDEL.DB"
                                  : ":PRIV:ERRORCHG.DB";
}

// A new table on a server (replacing one of the name that nobody has open), its records
// written through an engine cursor as one job.
ZqeResult WriteServerRowsTable(const std::string& path, const std::string& name, const ZqeCreateBlock& block,
                               const std::vector<int>& cols, const Rows& rows) {
  DWORD dbh = 0;
  std::string table;
  Database* db = SplitServerTablePath(path, dbh, table) ? GetDb(dbh) : nullptr;
  if (!db) return Report(ZQE_INVALIDHNDL, name);
  ZqeCreateBlock b = block;
  std::memset(b.tableName, 0, sizeof b.tableName);
  std::strncpy(b.tableName, table.c_str(), sizeof b.tableName - 1);
  std::strcpy(b.tableType, "PGSQL");
  if (ZqeResult r = CreateServerTable(*db, 1, &b)) return r == ZQE_TABLEINUSE ? ReportLock(r, name) : Report(r, name);
  WriteJob job;
  job.kind = WriteKind::Insert;
  job.path = path;
  job.name = name;
  job.rights = kRightInsert;
  for (WORD i = 0; i < b.fieldCount; i++) job.fields.push_back(int(i));
  Rows ordered;  // the values in field order (borrowed; none: blank)
  if (!cols.empty()) {
    ordered.reserve(rows.size());
    for (const auto& row : rows) {
      std::vector<sqlite3_value*> v(b.fieldCount, nullptr);
      for (size_t i = 0; i < v.size() && i < cols.size(); i++)
        if (size_t(cols[i]) < row.size()) v[i] = row[size_t(cols[i])];
      ordered.push_back(std::move(v));
    }
  }
  Stmt writer;
  writer.db = dbh;
  return ApplyRows(writer, job, cols.empty() ? rows : ordered, nullptr);
}

ZqeResult WriteAux(Stmt& s, const char* name, const std::vector<ZqeFieldDesc>& fields, const Rows& rows) {
  std::string path;
  qbe::Error e;
  if (ResolveTable(s, name, path, e)) return ReportResolve(e);
  return WriteRowsTable(path, name, fields, {}, rows, ProtectedSource(s.paths));
}

// A cursor on a table of the statement by its path (a server table on its database).
ZqeResult OpenStmtTable(const Stmt& s, const std::string& path, WORD mode, hZqeCur* cur) {
  DWORD db = s.db;
  std::string name;
  if (!SplitServerTablePath(path, db, name)) name = vrplat::DosPathOf(path);
  const char* type = IsServerTablePath(path) ? "PGSQL" : "VANDREL";
  return ZqeOpenTable(db, name.c_str(), type, nullptr, nullptr, 0, mode, 0, 2, 0, nullptr, cur);
}

// rows: for Delete and Change the row id first; then the values of job.fields.
ZqeResult ApplyRows(Stmt& s, const WriteJob& job, const Rows& rows, DWORD* written) {
  if (written) *written = 0;
  DWORD need = job.kind == WriteKind::Delete   ? DWORD(kRightDelete)
               : job.kind == WriteKind::Change ? DWORD(kRightModify)
                                               : DWORD(kRightInsert);
  if (!(job.rights & need)) {
    Report(ZQE_NOTABLERIGHTS, job.name);
    SetErrorContextEntry(3, job.name);
    return ZQE_NOTABLERIGHTS;
  }
  hZqeCur cur = 0;
  ZqeResult r = OpenStmtTable(s, job.path, 0, &cur);
  if (r) {
    if (r == ZQE_LOCKED || r == ZQE_TABLEINUSE) return r;
    return Report(r, job.name);
  }
  Cursor* c = GetCursor(cur);
  Table& t = *c->table;
  std::shared_ptr<Table> keep = c->table;
  // The engine's writes check the rights of each field themselves.
  WriteError failure;
  std::vector<ZqeFieldDesc> descs;
  for (const Field& f : t.fields) descs.push_back(f.desc);
  RowsHolder done, failed;
  // The whole job is one transaction of the table's connection, begun with the file's
  // write lock (a writer in the way is waited for; one that keeps it answers the lock).
  r = ZqeBeginBatch(cur);
  const bool begun = !r && (r = BeginWrite(t)) == ZQE_OK;  // undone together when it is atomic
  std::vector<BYTE> rec(t.recBufSize), fieldBuf(512);
  size_t first = job.kind == WriteKind::Insert ? 0 : 1;
  for (size_t k = 0; !r && k < rows.size(); k++) {
    const auto& row = rows[k];
    sqlite3_int64 rowid = first ? sqlite3_value_int64(row[0]) : 0;
    ZqeResult w = ZQE_OK;
    std::string badField;
    std::vector<sqlite3_value*> before;  // the record as it was
    if (job.kind == WriteKind::Insert) {
      ZqeInitRecord(cur, rec.data());
    } else {
      w = StandOn(*c, rowid, rec.data());
      if (w == ZQE_DELETED) continue;  // gone since it was found (another query of the job)
      if (!w) w = ZqeGetRecord(cur, 0, rec.data(), nullptr);
      if (!w) StoredRow(t, rowid, before);
    }
    std::vector<std::pair<size_t, sqlite3_value*>> blobs;
    for (size_t i = 0; !w && i < job.fields.size() && first + i < row.size(); i++) {
      size_t f = size_t(job.fields[i]);
      const ZqeFieldDesc& d = t.fields[f].desc;
      sqlite3_value* v = row[first + i];
      if (job.kind == WriteKind::Insert && IsBlank(v)) continue;  // the field's default, or its number
      if (job.kind == WriteKind::Change && f < before.size() && SameValue(before[f], v)) continue;
      if (IsBlank(v)) {
        w = ZqePutField(cur, WORD(f + 1), rec.data(), nullptr);
      } else if (IsBlobType(d.type)) {
        blobs.push_back({f, v});
      } else if (!ValueToField(t, d, v, fieldBuf.data())) {
        w = ZQE_INVALIDPARAM;
        Report(w, d.name);
      } else {
        w = ZqePutField(cur, WORD(f + 1), rec.data(), fieldBuf.data());
      }
      if (w) badField = d.name;
    }
    if (!w) {
      if (job.kind == WriteKind::Insert)
        w = ZqeInsertRecord(cur, 0, rec.data());
      else if (job.kind == WriteKind::Change)
        w = ZqeModifyRecord(cur, rec.data(), 1);
      else
        w = ZqeDeleteRecord(cur, nullptr);
    }
    sqlite3_int64 at = rowid;
    if (!w && job.kind == WriteKind::Insert) std::memcpy(&at, rec.data() + t.rowIdOffset, 8);
    for (size_t b = 0; !w && b < blobs.size(); b++)
      if ((w = PutBlobColumn(t, blobs[b].first, at, blobs[b].second)) != ZQE_OK) Report(w, job.name);
    if (w) {
      failure.Take(w, job.name, badField);
      for (auto* v : before) sqlite3_value_free(v);
      if (job.atomic) {
        r = w;
        break;
      }
      // The record as it stands (Delete, Change) or as the query would have made it.
      if (job.aux) {
        std::vector<sqlite3_value*> kept;
        if (job.kind == WriteKind::Insert) {
          std::vector<sqlite3_value*> vals(t.fields.size(), nullptr);
          for (size_t i = 0; i < job.fields.size() && i < row.size(); i++) vals[size_t(job.fields[i])] = row[i];
          for (auto* v : vals) kept.push_back(v ? sqlite3_value_dup(v) : nullptr);  // none: blank
        } else {
          StoredRow(t, rowid, kept);
        }
        failed.rows.push_back(std::move(kept));
      }
      continue;
    }
    if (written) (*written)++;
    if (!job.aux) {
      for (auto* v : before) sqlite3_value_free(v);
    } else {
      if (job.kind == WriteKind::Insert) {
        std::vector<sqlite3_value*> now;
        StoredRow(t, at, now);
        done.rows.push_back(std::move(now));
      } else {
        done.rows.push_back(std::move(before));
        before.clear();
      }
    }
  }
  if (begun) r = EndWrite(t, r);
  // The job is written only when its transaction commits: a commit that fails leaves
  // nothing of it, and the query answers the failure.
  if (ZqeResult ended = ZqeEndBatch(cur); ended && !r) {
    if (!sqlite3_get_autocommit(t.db)) Exec(t.db, "ROLLBACK");
    r = ended;
  }
  ZqeCloseCursor(&cur);
  keep.reset();
  if (r) return failure.code ? failure.Give() : Report(r, job.name);
  if (job.aux) {
    // What was written, and what could not be (that table only when there is some).
    if (ZqeResult a = WriteAux(s, AuxDone(job.kind), descs, done.rows)) return a;
    std::string errPath;
    qbe::Error e;
    if (!ResolveTable(s, AuxFailed(job.kind), errPath, e) && FileExists(errPath) && !TableInUse(errPath))
      ZqeDeleteTable(s.db, vrplat::DosPathOf(errPath).c_str(), "VANDREL");
    if (!failed.rows.empty())
      if (ZqeResult a = WriteAux(s, AuxFailed(job.kind), descs, failed.rows)) return a;
  }
  return Report(ZQE_OK, "");
}

// Writes a changing query's rows into its table.
ZqeResult ApplyChange(Stmt& s, const Rows& rows) {
  const qbe::Compiled& c = s.comp;
  WriteJob job;
  job.kind = c.kind == qbe::Compiled::Delete   ? WriteKind::Delete
             : c.kind == qbe::Compiled::Change ? WriteKind::Change
                                               : WriteKind::Insert;
  job.path = s.paths[size_t(c.target)];
  job.name = s.q.tables[size_t(c.target)].name;
  job.rights = s.rights[size_t(c.target)];
  job.fields = c.targetFields;
  // With the auxiliary tables, records that cannot be written go to the error table and
  // the others are written; without them the query is written whole or not at all.
  auto aux = s.props.find(ZQE_QPROP_AUXTABLES);
  job.aux = aux == s.props.end() || aux->second != 0;
  job.atomic = !job.aux;
  return ApplyRows(s, job, rows, nullptr);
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
  if (ZqeResult r = RunSelect(s, s.comp.sql, s.comp.params, rows.rows, nullptr, nullptr)) return r;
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

// ---- Statement properties of 1071 and 1072 ----------------------------------------------------

ZqeResult Give(const void* data, WORD needed, void* buffer, WORD size, WORD* length) {
  if (length) *length = needed;
  if (!buffer) return ZQE_INVALIDPARAM;
  if (size < needed) return ZQE_BUFTOOSMALL;
  std::memcpy(buffer, data, needed);
  return ZQE_OK;
}

void AnswerProps(const Stmt& s, ZqeCursorProps& p) {
  std::memset(&p, 0, sizeof p);
  std::string name = AnswerName(s);
  std::strncpy(p.tableName, name.c_str(), sizeof p.tableName - 1);
  p.fileNameSize = 260;
  std::strcpy(p.tableType, DbaseAnswer(s) ? "DBASE" : "VANDREL");
  p.fields = WORD(s.answer.size());
  DWORD size = 0;
  for (auto& d : s.answer) {
    switch (d.type) {
      case ZQE_FLD_ALPHA: size += DWORD(d.units1) + 1; break;
      case ZQE_FLD_SHORT:
      case ZQE_FLD_USHORT:
      case ZQE_FLD_LOGICAL: size += 2; break;
      case ZQE_FLD_BCD: size += kZqeBcdSize; break;
      case ZQE_FLD_BYTES: size += DWORD(d.units1); break;
      case ZQE_FLD_VARBYTES: size += DWORD(d.units1) + 2; break;
      case ZQE_FLD_NUMBER:
      case ZQE_FLD_FLOATIEEE:
      case ZQE_FLD_TIMESTAMP:
      case ZQE_FLD_BLOB: size += 8; break;
      default: size += 4; break;
    }
  }
  p.recSize = WORD(std::min<DWORD>(size, 0xFFFF));
  p.recBufSize = WORD(std::min<DWORD>(size + s.answer.size() + 8, 0xFFFF));
  p.bookMarkSize = 16;
  p.bookMarkStable = 1;
  p.seqNums = 1;
  p.translateMode = 2;
  p.rights = 0x1F;
  p.famRights = 0x0F;
  p.tableLevel = 7;
  p.tempTable = 1;
  std::strncpy(p.langDriver, NativeLangDriverName().c_str(), sizeof p.langDriver - 1);
}

}  // namespace

bool StatementProperty(DWORD obj, DWORD prop, void* buffer, WORD size, WORD* length, bool set, ULONG_PTR value,
                       ZqeResult* result) {
  Stmt* s = GetStmt(obj);
  if (!s) return false;
  auto done = [&](ZqeResult r) {
    *result = Report(r, r ? "property" : "");
    return true;
  };
  switch (prop) {
    case ZQE_SPROP_ANSWERNAME: {
      if (set) {
        const char* t = reinterpret_cast<const char*>(value);
        if (t && strnlen(t, 261) > 260) return done(ZQE_INVALIDPARAM);
        if (t && *t && TablePathError(t) == ZQE_INVALIDFILENAME) return done(ZQE_INVALIDFILENAME);
        s->answerName = t ? t : "";
        return done(ZQE_OK);
      }
      std::string n = AnswerName(*s);
      return done(Give(n.c_str(), WORD(n.size() + 1), buffer, size, length));
    }
    case ZQE_SPROP_BLANKASZERO:
    case ZQE_SPROP_ANSWERTYPE: {
      WORD key = WORD(prop & 0xFFFF) | 0x8000;
      if (set) {
        s->props[key] = DWORD(value);
        return done(ZQE_OK);
      }
      DWORD v = s->props.count(key) ? s->props[key] : 0;
      return done(Give(&v, 4, buffer, size, length));
    }
    case ZQE_SPROP_LANGDRIVER: {
      if (set) return done(ZQE_READONLYFIELD);
      char name[32] = {};
      std::strncpy(name, NativeLangDriverName().c_str(), 31);
      return done(Give(name, 32, buffer, size, length));
    }
    case ZQE_SPROP_FIELDDESCS: {
      if (set) return done(ZQE_READONLYFIELD);
      if (!s->ready) return done(ZQE_QRYNOTPREPARED);
      WORD n = WORD(s->answer.size() * sizeof(ZqeFieldDesc));
      return done(Give(s->answer.data(), n, buffer, size, length));
    }
    case ZQE_SPROP_CURPROPS: {
      if (set) return done(ZQE_READONLYFIELD);
      if (!s->ready) return done(ZQE_QRYNOTPREPARED);
      ZqeCursorProps p;
      AnswerProps(*s, p);
      return done(Give(&p, sizeof p, buffer, size, length));
    }
    case ZQE_SPROP_ORDERFIELDS: {
      if (set) {
        const WORD* w = reinterpret_cast<const WORD*>(value);
        s->order.clear();
        for (size_t i = 0; w && w[i] && i < 1024; i++) s->order.push_back(w[i]);
        return done(ZQE_OK);
      }
      std::vector<WORD> w = s->order;
      w.push_back(0);
      return done(Give(w.data(), WORD(w.size() * 2), buffer, size, length));
    }
    default: return done(ZQE_NOTSUPPORTED);
  }
}

}  // namespace zqe

#define STMT_OR_FAIL(h) \
  LOCKED_STATE;         \
  NEED_STARTED;         \
  Stmt* s = GetStmt(h); \
  if (!s) return Report(ZQE_INVALIDHNDL, "")

namespace {

DWORD NewStmt(hZqeDb db, WORD lang) {
  auto s = std::make_unique<Stmt>();
  s->db = db;
  s->lang = lang;
  DWORD h = NewHandle();
  Stmts()[h] = std::move(s);
  return h;
}

// The answer's order fields of 920 (answer field numbers) as names of the query's answer.
ZqeResult ApplyAnswerOrder(Stmt& s) {
  if (s.lang != ZQE_LANG_QBE) return ZQE_OK;
  std::vector<std::string> order, sort;
  // Numbers refer to the answer without an order of its own.
  qbe::Query base = s.q;
  base.fieldOrder.clear();
  base.sort.clear();
  std::swap(base, s.q);
  ZqeResult r = CompileQbe(s);
  std::swap(base, s.q);
  if (r) return r;
  for (WORD n : s.order) {
    if (n == 0 || n > s.answer.size()) return Report(ZQE_INVALIDFIELDNO, "");
    order.push_back(s.answer[n - 1].name);
  }
  for (WORD n : s.sort) {
    if (n == 0 || n > s.answer.size()) return Report(ZQE_INVALIDFIELDNO, "");
    sort.push_back(s.answer[n - 1].name);
  }
  s.q.fieldOrder = order;
  s.q.sort = sort;
  return CompileQbe(s);
}

}  // namespace

ZQEAPI ZqeSqlAllocStmt(hZqeDb db, WORD language, hZqeStmt* stmt) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!stmt) return Report(ZQE_INVALIDPARAM, "");
  *stmt = 0;
  if (!GetDb(db)) return Report(ZQE_INVALIDHNDL, "");
  if (language != ZQE_LANG_SQL && language != ZQE_LANG_QBE) return Report(ZQE_INVALIDPARAM, "language");
  *stmt = NewStmt(db, language);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSqlPrepare(hZqeStmt stmt, const char* text) {
  STMT_OR_FAIL(stmt);
  if (!text) return Report(ZQE_INVALIDPARAM, "");
  s->ready = false;
  if (s->lang == ZQE_LANG_SQL) {
    TraceSql(s->db, text);
    return PrepareSql(*s, text);
  }
  qbe::Error e;
  qbe::Query q;
  if (qbe::Parse(text, q, e)) return ReportQuery(e);
  s->q = std::move(q);
  s->answerName = s->q.answer;
  if (ZqeResult r = CompileQbe(*s)) return r;
  s->text = text;
  s->ready = true;
  return Report(ZQE_OK, "");
}

namespace {

// Runs a prepared statement: the callback of kind 22 hears that it runs here, and with
// QueryLock each table it reads is read-locked for the run.
ZqeResult Execute(Stmt& s, hZqeCur* cur) {
  auto where = s.callbacks.find(ZQE_QCB_WHERE);
  if (where != s.callbacks.end() && where->second.fn) {
    DWORD here = 1;
    if (where->second.buf && where->second.bufLen >= sizeof here) std::memcpy(where->second.buf, &here, sizeof here);
    where->second.fn(ZQE_QCB_WHERE, where->second.client, where->second.buf);
  }
  std::vector<std::string> held;
  DWORD session = S().currentSession;
  auto tableName = [&s](size_t i) { return StmtTableName(s, i); };
  // A table deleted since the statement was prepared is not found (a definition checks
  // its own table when it runs).
  if (s.lang == ZQE_LANG_QBE || s.sql.kind < qbe::SqlStatement::CreateTable)
    for (size_t i = 0; i < s.paths.size(); i++)
      if (!IsServerTablePath(s.paths[i]) && !FileExists(s.paths[i])) {
        Report(ZQE_NOSUCHTABLE, tableName(i));
        SetErrorContextEntry(3, tableName(i));
        return ZQE_NOSUCHTABLE;
      }
  if (s.restart == ZQE_QRESTART_LOCK) {
    if (s.lang == ZQE_LANG_QBE)
      if (ZqeResult r = CompileQbe(s)) return r;  // the tables as they are now
    std::vector<std::string> paths = s.paths;
    for (size_t i = 0; i < paths.size(); i++) {
      if (std::find(held.begin(), held.end(), paths[i]) != held.end()) continue;
      if (ZqeResult r = HoldTable(session, paths[i], ZQE_TLOCK_READ)) {
        for (auto& p : held) ReleaseTable(session, p, ZQE_TLOCK_READ);
        return ReportLock(r, tableName(i));
      }
      held.push_back(paths[i]);
    }
  }
  ZqeResult r = s.lang == ZQE_LANG_SQL ? ExecuteSql(s, cur) : ExecuteQbe(s, cur);
  if (!held.empty()) {
    std::string ctx = LastErrorContext();
    std::map<WORD, std::string> entries;
    for (WORD k : {1, 3, 4, 11})
      if (const std::string* e = ErrorContextEntry(k)) entries[k] = *e;
    for (auto& p : held) ReleaseTable(session, p, ZQE_TLOCK_READ);
    if (r && r != ZQE_LOCKED) {
      Report(r, ctx);
      for (auto& e : entries) SetErrorContextEntry(e.first, e.second);
    }
  }
  return r;
}

}  // namespace

ZQEAPI ZqeSqlExecute(hZqeStmt stmt, hZqeCur* cur) {
  STMT_OR_FAIL(stmt);
  if (cur) *cur = 0;
  if (!s->ready) return Report(ZQE_QRYNOTPREPARED, "");
  return Execute(*s, cur);
}

ZQEAPI ZqeQryRun(hZqeStmt stmt) { return ZqeSqlExecute(stmt, nullptr); }

ZQEAPI ZqeSqlExecDirect(hZqeDb db, WORD language, const char* text, hZqeCur* cur) {
  LOCKED_STATE;
  NEED_STARTED;
  if (cur) *cur = 0;
  hZqeStmt s = 0;
  ZqeResult r = ZqeQryPrepare(db, language, text, 0, &s);
  if (r) return r;
  r = ZqeSqlExecute(s, cur);
  // The statement goes; the error of its run stays.
  std::string ctx = LastErrorContext();
  std::map<WORD, std::string> entries;
  for (WORD k : {1, 3, 4, 11})
    if (const std::string* e = ErrorContextEntry(k)) entries[k] = *e;
  bool conflict = r == ZQE_LOCKED || r == ZQE_TABLEINUSE;
  std::string table = conflict ? ConflictTable() : "", user = conflict ? ConflictUser() : "";
  Stmts().erase(s);
  if (conflict) return ReportConflict(r, table, user);
  Report(r, ctx);
  for (auto& e : entries) SetErrorContextEntry(e.first, e.second);
  return r;
}

ZQEAPI ZqeQryRegisterCallback(hZqeStmt stmt, WORD kind, ULONG_PTR client, WORD bufLen, void* buf, ZqeCallbackFn fn) {
  STMT_OR_FAIL(stmt);
  if (kind != ZQE_QCB_PROGRESS && kind != ZQE_QCB_WHERE) return Report(ZQE_INVALIDPARAM, "callback");
  if (!fn) {
    s->callbacks.erase(kind);
    return Report(ZQE_OK, "");
  }
  Callback cb;
  cb.client = client;
  cb.bufLen = bufLen;
  cb.buf = buf;
  cb.fn = fn;
  s->callbacks[kind] = cb;
  return Report(ZQE_OK, "");
}

// The records of a cursor (as its filters and range show them, in its order) written as
// a native table: the answer a live cursor stands for, made a table of its own.
ZQEAPI ZqeQryInstantiateAnswer(hZqeStmt stmt, hZqeCur cur, const char* name, const char*, WORD overwrite,
                               hZqeCur* answer) {
  LOCKED_STATE;
  NEED_STARTED;
  if (answer) *answer = 0;
  Stmt* s = stmt ? GetStmt(stmt) : nullptr;
  if (stmt && !s) return Report(ZQE_INVALIDHNDL, "");
  Cursor* c = GetCursor(cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  if (c->isList) return Report(ZQE_NOTSUPPORTED, "");
  std::string n = name && *name ? name : kDefaultAnswer;
  if (n.size() > 260) return Report(ZQE_INVALIDPARAM, "");
  if (TablePathError(n.c_str()) == ZQE_INVALIDFILENAME) return Report(ZQE_INVALIDFILENAME, n);
  // A name without alias lies in the statement's database, else beside the cursor's table.
  std::string folder = c->table->path.substr(0, c->table->path.rfind('/'));
  if (s)
    if (Database* d = GetDb(s->db)) folder = d->dir;
  std::string path;
  qbe::Error e;
  if (ResolveIn(folder, n, path, e)) return ReportResolve(e);
  if (path == c->table->path) return Report(ZQE_TABLEINUSE, n);
  if (!overwrite && FileExists(path)) return Report(ZQE_FILEEXISTS, n);
  std::shared_ptr<Table> t = c->table;
  hZqeCur walk = 0;
  if (ZqeResult r = ZqeCloneCursor(cur, 1, 0, &walk)) return r;
  RowsHolder rows;
  std::vector<BYTE> rec(t->recBufSize);
  ZqeResult r = ZqeSetToBegin(walk);
  while (!r && (r = ZqeGetNextRecord(walk, 0, rec.data(), nullptr)) == ZQE_OK) {
    sqlite3_int64 rowid;
    std::memcpy(&rowid, rec.data() + t->rowIdOffset, 8);
    std::vector<sqlite3_value*> row;
    if (StoredRow(*t, rowid, row)) rows.rows.push_back(std::move(row));
  }
  ZqeCloseCursor(&walk);
  if (r != ZQE_EOF) return Report(r, n);
  std::vector<ZqeFieldDesc> descs;
  for (const Field& f : t->fields) descs.push_back(f.desc);
  if ((r = WriteRowsTable(path, n, descs, {}, rows.rows, ProtectedSource({t->path}))) != ZQE_OK) return r;
  if (answer) {
    hZqeDb dbh = s ? s->db : S().dbs.empty() ? 0 : S().dbs.begin()->first;
    std::string dos = vrplat::DosPathOf(path);
    r = ZqeOpenTable(dbh, dos.c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, answer);
    if (r == ZQE_READONLYFIELD) r = ZqeOpenTable(dbh, dos.c_str(), "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, answer);
    if (r != ZQE_OK) return r;
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSqlFreeStmt(hZqeStmt stmt) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!Stmts().erase(stmt)) return Report(ZQE_INVALIDHNDL, "");
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryPrepare(hZqeDb db, WORD language, const char* text, WORD restart, hZqeStmt* stmt) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!stmt || !text) return Report(ZQE_INVALIDPARAM, "");
  *stmt = 0;
  if (!GetDb(db)) return Report(ZQE_INVALIDHNDL, "");
  if (language != ZQE_LANG_SQL && language != ZQE_LANG_QBE) return Report(ZQE_INVALIDPARAM, "language");
  if (restart > ZQE_QRESTART_RESTART) return Report(ZQE_INVALIDPARAM, "restart");
  DWORD h = NewStmt(db, language);
  Stmts()[h]->restart = restart;
  ZqeResult r = ZqeSqlPrepare(h, text);
  if (r) {
    std::string ctx = LastErrorContext();
    std::map<WORD, std::string> entries;
    for (WORD k : {1, 3, 4, 11})
      if (const std::string* e = ErrorContextEntry(k)) entries[k] = *e;
    Stmts().erase(h);
    Report(r, ctx);
    for (auto& e : entries) SetErrorContextEntry(e.first, e.second);
    return r;
  }
  *stmt = h;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQbeCreate(hZqeDb db, const char*, WORD answerKind, hZqeStmt* stmt) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!stmt) return Report(ZQE_INVALIDPARAM, "");
  *stmt = 0;
  if (!GetDb(db)) return Report(ZQE_INVALIDHNDL, "");
  *stmt = NewStmt(db, ZQE_LANG_QBE);
  Stmts()[*stmt]->answerKind = answerKind;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQbeSetCell(hZqeStmt stmt, const char* table, WORD, const char* field, WORD row, WORD check,
                     const char* text) {
  STMT_OR_FAIL(stmt);
  if (s->lang != ZQE_LANG_QBE || !table || !*table || !field || !*field || row == 0 || row > 1024 || check > 4)
    return Report(ZQE_INVALIDPARAM, table ? table : "");
  if (strnlen(table, 261) > 260 || std::strlen(field) > 31 || (text && strnlen(text, 301) > 300))
    return Report(ZQE_INVALIDPARAM, table);
  s->ready = false;
  qbe::TableImage* img = nullptr;
  for (auto& t : s->q.tables)
    if (strcasecmp(t.name.c_str(), table) == 0) img = &t;
  if (!img) {
    if (s->q.tables.size() >= 64) return Report(ZQE_INVALIDPARAM, table);
    s->q.tables.emplace_back();
    img = &s->q.tables.back();
    img->name = table;
  }
  while (img->rows.size() < row) img->rows.emplace_back();
  qbe::Row& r = img->rows[row - 1];
  if (std::strcmp(field, "#") == 0) {
    std::string op = text ? text : "";
    r.check = check;
    r.op = qbe::kRowNone;
    if (!op.empty()) {
      if (strcasecmp(op.c_str(), "Insert") == 0)
        r.op = qbe::kRowInsert;
      else if (strcasecmp(op.c_str(), "Delete") == 0)
        r.op = qbe::kRowDelete;
      else if (strcasecmp(op.c_str(), "Set") == 0)
        r.op = qbe::kRowSet;
      else
        return Report(ZQE_INVALIDPARAM, op);
    }
    return Report(ZQE_OK, "");
  }
  bool inHeader = false;
  for (auto& f : img->fields)
    if (strcasecmp(f.c_str(), field) == 0) inHeader = true;
  if (!inHeader) img->fields.push_back(field);
  for (auto& row2 : img->rows) {
    qbe::Cell* cell = nullptr;
    for (auto& c : row2.cells)
      if (strcasecmp(c.field.c_str(), field) == 0) cell = &c;
    if (!cell) {
      row2.cells.emplace_back();
      cell = &row2.cells.back();
      cell->field = field;
    }
    if (&row2 == &r) {
      cell->check = check;
      cell->text = text ? text : "";
    }
  }
  // Cells stay in the header's order.
  for (auto& row2 : img->rows) {
    std::vector<qbe::Cell> sorted;
    for (auto& f : img->fields)
      for (auto& c : row2.cells)
        if (strcasecmp(c.field.c_str(), f.c_str()) == 0) sorted.push_back(c);
    row2.cells = std::move(sorted);
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQbeComplete(hZqeStmt stmt, WORD* state) {
  STMT_OR_FAIL(stmt);
  if (state) *state = 0;
  if (s->lang != ZQE_LANG_QBE) return Report(ZQE_INVALIDPARAM, "");
  // Rows whose every cell is empty are no part of the query.
  qbe::Query q = s->q;
  for (auto& t : q.tables) {
    std::vector<qbe::Row> kept;
    for (auto& r : t.rows) {
      bool used = r.op || r.check;
      for (auto& c : r.cells) used = used || c.check || !c.text.empty();
      if (used) kept.push_back(r);
    }
    t.rows = std::move(kept);
  }
  std::vector<qbe::TableImage> tables;
  for (auto& t : q.tables)
    if (!t.rows.empty()) tables.push_back(t);
  q.tables = std::move(tables);
  // A column that no row uses (no check, no text) says nothing: a statement built from a
  // model that holds a cell for every field reads as the text that named only the used ones.
  // A row check stands for every field, so its image keeps all its columns.
  for (auto& t : q.tables) {
    bool rowCheck = false;
    for (auto& r : t.rows) rowCheck = rowCheck || r.check;
    if (rowCheck) continue;
    std::vector<std::string> used;
    for (auto& f : t.fields) {
      bool inUse = false;
      for (auto& r : t.rows)
        for (auto& c : r.cells)
          if (strcasecmp(c.field.c_str(), f.c_str()) == 0 && (c.check || !c.text.empty())) inUse = true;
      if (inUse) used.push_back(f);
    }
    if (used.empty() || used.size() == t.fields.size()) continue;
    for (auto& r : t.rows) {
      std::vector<qbe::Cell> kept;
      for (auto& c : r.cells)
        for (auto& f : used)
          if (strcasecmp(c.field.c_str(), f.c_str()) == 0) kept.push_back(c);
      r.cells = std::move(kept);
    }
    t.fields = std::move(used);
  }
  std::swap(q, s->q);
  ZqeResult r = CompileQbe(*s);
  if (r) {
    std::swap(q, s->q);
    return r;
  }
  s->text = qbe::Write(s->q);
  s->ready = true;
  // Answer options given before the statement was complete.
  if ((!s->order.empty() || !s->sort.empty()) && (r = ApplyAnswerOrder(*s)) != ZQE_OK) return r;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryFree(hZqeStmt* stmt) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!stmt || !Stmts().erase(*stmt)) return Report(ZQE_INVALIDHNDL, "");
  *stmt = 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryAnswerProps(hZqeStmt stmt, WORD, ZqeCursorProps* props) {
  STMT_OR_FAIL(stmt);
  if (!props) return Report(ZQE_INVALIDPARAM, "");
  if (!s->ready) return Report(ZQE_QRYNOTPREPARED, "");
  AnswerProps(*s, *props);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryAnswerDescs(hZqeStmt stmt, ZqeFieldDesc* descs) {
  STMT_OR_FAIL(stmt);
  if (!descs) return Report(ZQE_INVALIDPARAM, "");
  if (!s->ready) return Report(ZQE_QRYNOTPREPARED, "");
  if (!s->answer.empty()) std::memcpy(descs, s->answer.data(), s->answer.size() * sizeof(ZqeFieldDesc));
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQbeTableCount(hZqeStmt stmt, WORD* count) {
  STMT_OR_FAIL(stmt);
  if (!count) return Report(ZQE_INVALIDPARAM, "");
  *count = s->lang == ZQE_LANG_QBE ? WORD(s->q.tables.size()) : 0;
  return Report(ZQE_OK, "");
}

// The fields of table image k as its cells are numbered: the table's own fields once the
// statement is compiled (prepared or completed), else the image's header.
const std::vector<std::string>& CellFields(const Stmt& s, size_t k) {
  if (s.ready && k < s.tableFields.size()) return s.tableFields[k];
  return s.q.tables[k].fields;
}

ZQEAPI ZqeQbeTableDesc(hZqeStmt stmt, WORD table, char* name, WORD, WORD* fieldCount, WORD* rowCount) {
  STMT_OR_FAIL(stmt);
  if (s->lang != ZQE_LANG_QBE || table == 0 || table > s->q.tables.size()) return Report(ZQE_INVALIDPARAM, "");
  const qbe::TableImage& t = s->q.tables[table - 1];
  if (name) {
    std::memset(name, 0, 32);
    std::strncpy(name, t.name.c_str(), 31);
  }
  if (fieldCount) *fieldCount = WORD(CellFields(*s, table - 1).size());
  if (rowCount) *rowCount = WORD(t.rows.size());
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQbeGetCell(hZqeStmt stmt, WORD table, WORD row, WORD field, char* text, WORD* check) {
  STMT_OR_FAIL(stmt);
  if (s->lang != ZQE_LANG_QBE || table == 0 || table > s->q.tables.size()) return Report(ZQE_INVALIDPARAM, "");
  const qbe::TableImage& t = s->q.tables[table - 1];
  const std::vector<std::string>& fields = CellFields(*s, table - 1);
  if (row == 0 || row > t.rows.size() || field > fields.size()) return Report(ZQE_INVALIDPARAM, t.name);
  const qbe::Row& r = t.rows[row - 1];
  std::string out;
  WORD k = 0;
  if (field == 0) {
    static const char* const ops[] = {"", "Insert", "Delete", "Set"};
    out = r.op <= 3 ? ops[r.op] : "";
    k = r.check;
  } else {
    for (auto& c : r.cells)
      if (strcasecmp(c.field.c_str(), fields[field - 1].c_str()) == 0) {
        out = c.text;
        k = c.check;
      }
  }
  if (text) {
    std::memset(text, 0, 301);
    std::strncpy(text, out.c_str(), 300);
  }
  if (check) *check = k;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryTextLength(hZqeStmt stmt, WORD prop, WORD, WORD* length) {
  STMT_OR_FAIL(stmt);
  if (!length || prop != ZQE_QPROP_TEXT) return Report(ZQE_INVALIDPARAM, "");
  std::string t = s->lang == ZQE_LANG_QBE && !s->q.tables.empty() ? qbe::Write(s->q) : s->text;
  if (t.size() > 0xFFFE) return Report(ZQE_BUFTOOSMALL, "");
  *length = WORD(t.size());
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryText(hZqeStmt stmt, WORD prop, WORD, char* buffer, WORD length) {
  STMT_OR_FAIL(stmt);
  if (!buffer || prop != ZQE_QPROP_TEXT) return Report(ZQE_INVALIDPARAM, "");
  std::string t = s->lang == ZQE_LANG_QBE && !s->q.tables.empty() ? qbe::Write(s->q) : s->text;
  if (length < t.size()) return Report(ZQE_BUFTOOSMALL, "");
  std::memcpy(buffer, t.data(), t.size());
  if (length > t.size()) buffer[t.size()] = 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQrySetAnswer(hZqeStmt stmt, const char* name, const char* type, WORD orderCount, const WORD* order,
                       WORD sortCount, const WORD* sort) {
  STMT_OR_FAIL(stmt);
  if ((orderCount && !order) || (sortCount && !sort) || (name && strnlen(name, 261) > 260))
    return Report(ZQE_INVALIDPARAM, "");
  if (name && *name && TablePathError(name) == ZQE_INVALIDFILENAME) return Report(ZQE_INVALIDFILENAME, name);
  std::string oldName = s->answerName;
  auto oldOrder = s->order, oldSort = s->sort;
  auto oldQ = s->q;
  s->answerName = name ? name : "";
  s->dbaseAnswer = type && strcasecmp(type, "DBASE") == 0;
  s->order.assign(order, order + orderCount);
  s->sort.assign(sort, sort + sortCount);
  if (s->lang == ZQE_LANG_QBE) s->q.answer = s->answerName;
  if (s->ready && s->lang == ZQE_LANG_QBE) {
    if (ZqeResult r = ApplyAnswerOrder(*s)) {
      s->answerName = oldName;
      s->order = oldOrder;
      s->sort = oldSort;
      s->q = oldQ;
      CompileQbe(*s);
      return Report(r, LastErrorContext());
    }
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryGetAnswer(hZqeStmt stmt, char* name, char* type, WORD* fieldCount, WORD* orderCount, WORD* order,
                       WORD* sortCount, WORD* sort) {
  STMT_OR_FAIL(stmt);
  if (name) {
    std::string n = AnswerName(*s);
    std::memset(name, 0, 261);
    std::strncpy(name, n.c_str(), 260);
  }
  if (type) {
    std::memset(type, 0, 32);
    std::strcpy(type, DbaseAnswer(*s) ? "DBASE" : "VANDREL");
  }
  if (fieldCount) *fieldCount = WORD(s->answer.size());
  if (orderCount) {
    WORD cap = *orderCount;
    *orderCount = WORD(s->order.size());
    if (order)
      for (size_t i = 0; i < s->order.size() && i < cap; i++) order[i] = s->order[i];
  }
  if (sortCount) {
    WORD cap = *sortCount;
    *sortCount = WORD(s->sort.size());
    if (sort)
      for (size_t i = 0; i < s->sort.size() && i < cap; i++) sort[i] = s->sort[i];
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryNameAnswer(hZqeStmt stmt, const char* what, const char* name) {
  STMT_OR_FAIL(stmt);
  if (!what || strcasecmp(what, "A") != 0 || !name || strnlen(name, 261) > 260) return Report(ZQE_INVALIDPARAM, "");
  if (*name && TablePathError(name) == ZQE_INVALIDFILENAME) return Report(ZQE_INVALIDFILENAME, name);
  s->answerName = name;
  if (s->lang == ZQE_LANG_QBE) s->q.answer = name;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeQryExecute(hZqeStmt stmt, hZqeCur* cur) { return ZqeSqlExecute(stmt, cur); }

ZQEAPI ZqeQrySetProp(hZqeStmt stmt, WORD prop, ULONG_PTR value) {
  STMT_OR_FAIL(stmt);
  switch (prop) {
    case ZQE_QPROP_DATEFMT:
      if (!value) return Report(ZQE_INVALIDPARAM, "");
      std::memcpy(&s->dateFmt, reinterpret_cast<const void*>(value), sizeof s->dateFmt);
      if (s->dateFmt.order > 2) return Report(ZQE_INVALIDPARAM, "");
      s->haveDateFmt = true;
      return Report(ZQE_OK, "");
    case ZQE_QPROP_NUMFMT:
      if (!value) return Report(ZQE_INVALIDPARAM, "");
      std::memcpy(&s->numFmt, reinterpret_cast<const void*>(value), sizeof s->numFmt);
      s->haveNumFmt = true;
      return Report(ZQE_OK, "");
    case ZQE_QPROP_BLANKASZERO:
    case ZQE_QPROP_AUXTABLES:
    case ZQE_QPROP_OPTION5:
    case ZQE_QPROP_ANSWERKIND: s->props[prop] = DWORD(value); return Report(ZQE_OK, "");
    default: return Report(ZQE_NOTSUPPORTED, "property");
  }
}

ZQEAPI ZqeQryGetProp(hZqeStmt stmt, WORD prop, DWORD* value) {
  STMT_OR_FAIL(stmt);
  if (!value) return Report(ZQE_INVALIDPARAM, "");
  switch (prop) {
    case ZQE_QPROP_BLANKASZERO:
    case ZQE_QPROP_OPTION5:
    case ZQE_QPROP_ANSWERKIND: *value = s->props.count(prop) ? s->props[prop] : 0; return Report(ZQE_OK, "");
    case ZQE_QPROP_AUXTABLES: *value = s->props.count(prop) ? s->props[prop] : 1; return Report(ZQE_OK, "");
    default: return Report(ZQE_NOTSUPPORTED, "property");
  }
}
