// The engine's core: start and stop, sessions, databases (directories), native tables as
// SQLite files and cursors over them in primary-index order.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/hostpath.h"
#include "win32/textconv.h"
#include "zqe/zqe.h"
#include "zqeinternal.h"

namespace zqe {

namespace {

struct Database {
  std::string dir;  // host folder
};

struct Field {
  ZqeFieldDesc desc{};
  std::string nameUtf8;
};

struct Table {
  sqlite3* db = nullptr;
  std::string name;  // as opened
  std::vector<Field> fields;
  std::vector<int> key;  // 0-based field indexes of the primary key
  WORD recSize = 0, recBufSize = 0;
  std::map<std::string, sqlite3_stmt*> statements;  // prepared once per table
  ~Table() {
    for (auto& s : statements) sqlite3_finalize(s.second);
    if (db) sqlite3_close_v2(db);
  }
};

enum class Pos { Bof, Eof, On, Crack };

struct Cursor {
  std::unique_ptr<Table> table;
  Pos pos = Pos::Bof;
  sqlite3_int64 rowid = 0;
  std::vector<sqlite3_value*> at;  // order values of the position (key fields, rowid)
  WORD openMode = 0, shareMode = 0;
  void clearAt() {
    for (auto* v : at) sqlite3_value_free(v);
    at.clear();
  }
  ~Cursor() { clearAt(); }
};

struct State {
  std::recursive_mutex lock;
  bool started = false;
  DWORD nextHandle = 0x100;
  std::map<DWORD, std::string> sessions;
  DWORD currentSession = 0;
  std::map<DWORD, std::unique_ptr<Database>> dbs;
  std::map<DWORD, std::unique_ptr<Cursor>> cursors;
};

State& S() {
  static State* s = new State;
  return *s;
}

std::string Quote(const std::string& id) {
  std::string q = "\"";
  for (char c : id) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

bool IsBlobType(WORD type) { return type == ZQE_FLD_BLOB; }

// The record-buffer length of a field, 0 for a type the engine does not store.
WORD BufferLength(WORD type, WORD subType, SHORT size) {
  switch (type) {
    case ZQE_FLD_ALPHA: return size >= 1 && size <= 255 ? WORD(size + 1) : 0;
    case ZQE_FLD_DATE: case ZQE_FLD_TIME: case ZQE_FLD_LONG: case ZQE_FLD_ULONG: return 4;
    case ZQE_FLD_SHORT: case ZQE_FLD_USHORT: case ZQE_FLD_LOGICAL: return 2;
    case ZQE_FLD_NUMBER: case ZQE_FLD_FLOATIEEE: case ZQE_FLD_TIMESTAMP: return 8;
    case ZQE_FLD_BYTES: return size >= 1 && size <= 255 ? WORD(size) : 0;
    case ZQE_FLD_BLOB:
      return (subType >= ZQE_SUB_MEMO && subType <= ZQE_SUB_GRAPHIC) || subType == 27 || subType == 28 ? 8 : 0;
    default: return 0;
  }
}

const char* Affinity(WORD type) {
  switch (type) {
    case ZQE_FLD_ALPHA: return "TEXT";
    case ZQE_FLD_NUMBER: case ZQE_FLD_FLOATIEEE: case ZQE_FLD_TIMESTAMP: return "REAL";
    case ZQE_FLD_BYTES: case ZQE_FLD_BLOB: return "BLOB";
    default: return "INTEGER";
  }
}

// Lays out the record buffer: the fields one after another, then one blank byte per field.
bool Layout(Table& t) {
  DWORD off = 0;
  for (auto& f : t.fields) {
    WORD len = BufferLength(f.desc.type, f.desc.subType, f.desc.units1);
    if (len == 0) return false;
    f.desc.offset = WORD(off);
    f.desc.length = len;
    off += len;
  }
  DWORD rec = off;
  for (auto& f : t.fields) f.desc.nullOffset = WORD(off++);
  if (off > 0xFFFF) return false;
  t.recSize = WORD(rec);
  t.recBufSize = WORD(off);
  return true;
}

struct Stmt {
  sqlite3_stmt* s = nullptr;
  int rc = SQLITE_OK;
  Stmt(sqlite3* db, const std::string& sql) { rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr); }
  ~Stmt() { sqlite3_finalize(s); }
  bool ok() const { return rc == SQLITE_OK && s; }
};

// A statement kept prepared by its table; it is reset when the holder goes.
struct CStmt {
  sqlite3_stmt* s = nullptr;
  int rc = SQLITE_OK;
  CStmt(Table& t, const std::string& sql) {
    auto it = t.statements.find(sql);
    if (it != t.statements.end()) {
      s = it->second;
      return;
    }
    rc = sqlite3_prepare_v2(t.db, sql.c_str(), -1, &s, nullptr);
    if (rc == SQLITE_OK && s) t.statements[sql] = s;
  }
  ~CStmt() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
  bool ok() const { return rc == SQLITE_OK && s; }
};

ZqeResult MapSqlite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK: case SQLITE_ROW: case SQLITE_DONE: return ZQE_OK;
    case SQLITE_BUSY: case SQLITE_LOCKED: return ZQE_LOCKED;
    case SQLITE_CONSTRAINT: return ZQE_KEYVIOL;
    case SQLITE_NOMEM: return ZQE_NOMEMORY;
    case SQLITE_READONLY: return ZQE_READONLYFIELD;
    case SQLITE_CORRUPT: case SQLITE_NOTADB: case SQLITE_FORMAT: return ZQE_NOTATABLE;
    case SQLITE_CANTOPEN: return ZQE_OPENFAILED;
    default: return ZQE_WRITEFAILED;
  }
}

bool Exec(sqlite3* db, const std::string& sql, int* rcOut = nullptr) {
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rcOut) *rcOut = rc;
  return rc == SQLITE_OK;
}

// The host path of a table file: a name with a drive or a leading separator stands for
// itself, others are in the database's folder; ".DB" is added to a name without extension.
bool TablePath(const Database& db, const char* name, std::string& path) {
  if (!name || !*name) return false;
  std::string n = name;
  size_t slash = n.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
  if (base.empty()) return false;
  if (base.find('.') == std::string::npos) n += ".DB";
  bool absolute = n.find(':') != std::string::npos || n[0] == '\\' || n[0] == '/';
  if (absolute) return vrplat::HostPathOf(n.c_str(), path);
  for (char& c : n)
    if (c == '\\') c = '/';
  path = db.dir + "/" + n;
  return true;
}

bool FileExists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ZqeResult LoadTable(const std::string& path, bool readOnly, std::unique_ptr<Table>& out) {
  auto t = std::make_unique<Table>();
  // Read-only cursors are enforced by the engine; the file is opened for writing when it
  // can be, so that its write-ahead log can be used.
  int rc = sqlite3_open_v2(path.c_str(), &t->db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK && readOnly) {
    sqlite3_close_v2(t->db);
    t->db = nullptr;
    rc = sqlite3_open_v2(path.c_str(), &t->db, SQLITE_OPEN_READONLY, nullptr);
  }
  bool writable = rc == SQLITE_OK && !sqlite3_db_readonly(t->db, "main");
  if (rc != SQLITE_OK) return rc == SQLITE_CANTOPEN ? ZQE_OPENFAILED : ZQE_NOTATABLE;
  sqlite3_busy_timeout(t->db, 2000);
  {
    Stmt q(t->db, "SELECT value FROM zqe_table WHERE key = 'format'");
    if (!q.ok()) return ZQE_NOTATABLE;
    if (sqlite3_step(q.s) != SQLITE_ROW) return ZQE_NOTATABLE;
    const char* v = (const char*)sqlite3_column_text(q.s, 0);
    if (!v || std::strcmp(v, kFormat) != 0) return ZQE_NOTATABLE;
  }
  {
    Stmt q(t->db, "SELECT num, name, type, subtype, size, units2, keypos FROM zqe_fields ORDER BY num");
    if (!q.ok()) return ZQE_NOTATABLE;
    std::vector<std::pair<int, int>> keyPos;
    int rcs;
    while ((rcs = sqlite3_step(q.s)) == SQLITE_ROW) {
      Field f;
      int num = sqlite3_column_int(q.s, 0);
      if (num != int(t->fields.size()) + 1) return ZQE_NOTATABLE;
      const char* nm = (const char*)sqlite3_column_text(q.s, 1);
      if (!nm || !*nm) return ZQE_NOTATABLE;
      f.nameUtf8 = nm;
      std::string ansi = vrplat::Utf8ToAnsi(nm);
      if (ansi.size() > 31) return ZQE_NOTATABLE;
      f.desc.fieldNum = WORD(num);
      std::memcpy(f.desc.name, ansi.c_str(), ansi.size() + 1);
      f.desc.type = WORD(sqlite3_column_int(q.s, 2));
      f.desc.subType = WORD(sqlite3_column_int(q.s, 3));
      f.desc.units1 = SHORT(sqlite3_column_int(q.s, 4));
      f.desc.units2 = SHORT(sqlite3_column_int(q.s, 5));
      int kp = sqlite3_column_int(q.s, 6);
      if (kp > 0) keyPos.push_back({kp, num - 1});
      t->fields.push_back(f);
    }
    if (rcs != SQLITE_DONE || t->fields.empty() || t->fields.size() > 1024) return ZQE_NOTATABLE;
    std::sort(keyPos.begin(), keyPos.end());
    for (auto& k : keyPos) t->key.push_back(k.second);
  }
  if (!Layout(*t)) return ZQE_NOTATABLE;
  // Commits without waiting for the disk; a crash of the program loses no committed record.
  if (writable) {
    Exec(t->db, "PRAGMA journal_mode = WAL");
    Exec(t->db, "PRAGMA synchronous = NORMAL");
  }
  {
    Stmt q(t->db, "SELECT * FROM records LIMIT 0");
    if (!q.ok() || sqlite3_column_count(q.s) != int(t->fields.size())) return ZQE_NOTATABLE;
  }
  out = std::move(t);
  return ZQE_OK;
}

Cursor* GetCursor(hZqeCur h) {
  auto it = S().cursors.find(h);
  return it == S().cursors.end() ? nullptr : it->second.get();
}
Database* GetDb(hZqeDb h) {
  auto it = S().dbs.find(h);
  return it == S().dbs.end() ? nullptr : it->second.get();
}

// The ORDER BY columns of the primary order: the key fields, then the row id.
std::vector<std::string> OrderColumns(const Table& t) {
  std::vector<std::string> cols;
  for (int k : t.key) cols.push_back(Quote(t.fields[k].nameUtf8));
  cols.push_back("rowid");
  return cols;
}

std::string SelectList(const Table& t) {
  std::string s = "rowid";
  for (auto& f : t.fields) s += ", " + Quote(f.nameUtf8);
  return s;
}

// Reads the row of a statement (rowid, fields...) into a record buffer.
void RowToBuffer(const Table& t, sqlite3_stmt* s, BYTE* rec) {
  std::memset(rec, 0, t.recBufSize);
  for (size_t i = 0; i < t.fields.size(); i++) {
    const ZqeFieldDesc& d = t.fields[i].desc;
    int col = int(i) + 1;
    BYTE* p = rec + d.offset;
    if (sqlite3_column_type(s, col) == SQLITE_NULL || IsBlobType(d.type)) {
      rec[d.nullOffset] = sqlite3_column_type(s, col) == SQLITE_NULL ? 1 : 0;
      continue;
    }
    switch (d.type) {
      case ZQE_FLD_ALPHA: {
        std::string a = vrplat::Utf8ToAnsi((const char*)sqlite3_column_text(s, col));
        size_t n = std::min<size_t>(a.size(), d.length - 1);
        std::memcpy(p, a.data(), n);
        break;
      }
      case ZQE_FLD_SHORT: case ZQE_FLD_USHORT: case ZQE_FLD_LOGICAL: {
        WORD v = WORD(sqlite3_column_int(s, col));
        std::memcpy(p, &v, 2);
        break;
      }
      case ZQE_FLD_DATE: case ZQE_FLD_TIME: case ZQE_FLD_LONG: case ZQE_FLD_ULONG: {
        DWORD v = DWORD(sqlite3_column_int64(s, col));
        std::memcpy(p, &v, 4);
        break;
      }
      case ZQE_FLD_NUMBER: case ZQE_FLD_FLOATIEEE: case ZQE_FLD_TIMESTAMP: {
        double v = sqlite3_column_double(s, col);
        std::memcpy(p, &v, 8);
        break;
      }
      case ZQE_FLD_BYTES: {
        int n = std::min<int>(sqlite3_column_bytes(s, col), d.length);
        const void* b = sqlite3_column_blob(s, col);
        if (b && n > 0) std::memcpy(p, b, size_t(n));
        break;
      }
    }
  }
}

// Binds field i of a record buffer to parameter n.
void BindField(const Table& t, sqlite3_stmt* s, int n, size_t i, const BYTE* rec) {
  const ZqeFieldDesc& d = t.fields[i].desc;
  const BYTE* p = rec + d.offset;
  if (rec[d.nullOffset] || IsBlobType(d.type)) {
    sqlite3_bind_null(s, n);
    return;
  }
  switch (d.type) {
    case ZQE_FLD_ALPHA: {
      size_t len = strnlen((const char*)p, d.length - 1);
      sqlite3_bind_text(s, n, vrplat::AnsiToUtf8((const char*)p, int(len)).c_str(), -1, SQLITE_TRANSIENT);
      break;
    }
    case ZQE_FLD_SHORT: { SHORT v; std::memcpy(&v, p, 2); sqlite3_bind_int(s, n, v); break; }
    case ZQE_FLD_USHORT: case ZQE_FLD_LOGICAL: { WORD v; std::memcpy(&v, p, 2); sqlite3_bind_int(s, n, v); break; }
    case ZQE_FLD_DATE: case ZQE_FLD_TIME: case ZQE_FLD_LONG: { LONG v; std::memcpy(&v, p, 4); sqlite3_bind_int(s, n, v); break; }
    case ZQE_FLD_ULONG: { DWORD v; std::memcpy(&v, p, 4); sqlite3_bind_int64(s, n, v); break; }
    case ZQE_FLD_NUMBER: case ZQE_FLD_FLOATIEEE: case ZQE_FLD_TIMESTAMP: {
      double v; std::memcpy(&v, p, 8);
      if (std::isnan(v)) sqlite3_bind_null(s, n); else sqlite3_bind_double(s, n, v);
      break;
    }
    case ZQE_FLD_BYTES: sqlite3_bind_blob(s, n, p, d.length, SQLITE_TRANSIENT); break;
  }
}

// Reads the position values (key fields and row id) of the row a statement stands on;
// the statement's columns are rowid, then the fields.
void TakePosition(Cursor& c, sqlite3_stmt* s) {
  c.clearAt();
  for (int k : c.table->key) c.at.push_back(sqlite3_value_dup(sqlite3_column_value(s, k + 1)));
  c.at.push_back(sqlite3_value_dup(sqlite3_column_value(s, 0)));
  c.rowid = sqlite3_column_int64(s, 0);
}

// Runs one positioning query: the first row in the walk's direction whose leading order
// values equal the position's up to 'level' and whose value at 'level' passes 'test'
// ("" none: the whole table). Answers SQLITE_ROW with the row loaded, or SQLITE_DONE.
int Seek(Cursor& c, bool forward, size_t level, const char* test, BYTE* rec) {
  Table& t = *c.table;
  auto cols = OrderColumns(t);
  std::string sql = "SELECT " + SelectList(t) + " FROM records";
  if (*test) {
    sql += " WHERE ";
    for (size_t j = 0; j < level; j++) sql += cols[j] + " IS ?" + std::to_string(j + 1) + " AND ";
    std::string p = "?" + std::to_string(level + 1);
    if (!std::strcmp(test, ">")) sql += cols[level] + " > " + p;
    else if (!std::strcmp(test, "<")) sql += cols[level] + " < " + p;
    else if (!std::strcmp(test, "notnull")) sql += cols[level] + " IS NOT NULL";
    else sql += cols[level] + " IS NULL";
  }
  sql += " ORDER BY ";
  for (size_t i = 0; i < cols.size(); i++) sql += (i ? ", " : "") + cols[i] + (forward ? " ASC" : " DESC");
  sql += " LIMIT 1";
  CStmt q(t, sql);
  if (!q.ok()) return q.rc;
  if (*test) {
    for (size_t j = 0; j < level; j++) sqlite3_bind_value(q.s, int(j) + 1, c.at[j]);
    if (test[0] == '>' || test[0] == '<') sqlite3_bind_value(q.s, int(level) + 1, c.at[level]);
  }
  int rc = sqlite3_step(q.s);
  if (rc == SQLITE_ROW) {
    TakePosition(c, q.s);
    c.pos = Pos::On;
    if (rec) RowToBuffer(t, q.s, rec);
  }
  return rc;
}

// Moves one record forward or back from the current position, in the order of the key
// fields (blank first) and then the row id. The nearest neighbour shares the longest
// prefix of order values with the position, so the levels are tried deepest first.
ZqeResult Step(Cursor& c, bool forward, BYTE* rec) {
  if (forward && c.pos == Pos::Eof) return ZQE_EOF;
  if (!forward && c.pos == Pos::Bof) return ZQE_BOF;
  int rc = SQLITE_DONE;
  if (c.pos == Pos::Bof || c.pos == Pos::Eof) {
    rc = Seek(c, forward, 0, "", rec);
  } else {
    for (size_t level = c.at.size(); level-- > 0 && rc == SQLITE_DONE;) {
      bool blank = sqlite3_value_type(c.at[level]) == SQLITE_NULL;
      if (forward) {
        rc = Seek(c, true, level, blank ? "notnull" : ">", rec);
      } else if (!blank) {
        rc = Seek(c, false, level, "<", rec);
        if (rc == SQLITE_DONE) rc = Seek(c, false, level, "null", rec);
      }
    }
  }
  if (rc == SQLITE_DONE) {
    c.clearAt();
    c.pos = forward ? Pos::Eof : Pos::Bof;
    return forward ? ZQE_EOF : ZQE_BOF;
  }
  return rc == SQLITE_ROW ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

// Whether another row (not rowid 'self') has the record's primary key.
ZqeResult CheckKey(Table& t, const BYTE* rec, sqlite3_int64 self) {
  if (t.key.empty()) return ZQE_OK;
  std::string sql = "SELECT 1 FROM records WHERE rowid IS NOT ?1";
  for (size_t i = 0; i < t.key.size(); i++)
    sql += " AND " + Quote(t.fields[t.key[i]].nameUtf8) + " IS ?" + std::to_string(i + 2);
  CStmt q(t, sql);
  if (!q.ok()) return MapSqlite(q.rc);
  if (self) sqlite3_bind_int64(q.s, 1, self); else sqlite3_bind_null(q.s, 1);
  for (size_t i = 0; i < t.key.size(); i++) BindField(t, q.s, int(i) + 2, size_t(t.key[i]), rec);
  int rc = sqlite3_step(q.s);
  if (rc == SQLITE_ROW) return ZQE_KEYVIOL;
  return rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

// Fills blank auto-increment fields with the next number.
ZqeResult FillAutoInc(Table& t, BYTE* rec) {
  for (auto& f : t.fields) {
    if (f.desc.type != ZQE_FLD_LONG || f.desc.subType != ZQE_SUB_AUTOINC) continue;
    CStmt q(t, "SELECT coalesce(max(" + Quote(f.nameUtf8) + "), 0) + 1 FROM records");
    if (!q.ok() || sqlite3_step(q.s) != SQLITE_ROW) return MapSqlite(q.rc ? q.rc : int(SQLITE_ERROR));
    LONG v = LONG(sqlite3_column_int64(q.s, 0));
    std::memcpy(rec + f.desc.offset, &v, 4);
    rec[f.desc.nullOffset] = 0;
  }
  return ZQE_OK;
}

// Positions the cursor on the row with a row id (after an insert or a write back).
ZqeResult StandOn(Cursor& c, sqlite3_int64 rowid) {
  CStmt q(*c.table, "SELECT " + SelectList(*c.table) + " FROM records WHERE rowid = ?1");
  if (!q.ok()) return MapSqlite(q.rc);
  sqlite3_bind_int64(q.s, 1, rowid);
  int rc = sqlite3_step(q.s);
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ZqeResult(ZQE_DELETED) : MapSqlite(rc);
  TakePosition(c, q.s);
  c.pos = Pos::On;
  return ZQE_OK;
}

}  // namespace

// ---- Error state --------------------------------------------------------------------------
namespace {
struct ErrorState {
  WORD code = 0;
  std::string context;
};
thread_local ErrorState g_error;
}  // namespace

ZqeResult Report(ZqeResult code, const std::string& context) {
  g_error.code = code;
  g_error.context = code ? context : std::string();
  return code;
}
WORD LastErrorCode() { return g_error.code; }
const std::string& LastErrorContext() { return g_error.context; }

}  // namespace zqe

using namespace zqe;

#define LOCKED_STATE std::lock_guard<std::recursive_mutex> guard_(S().lock)
#define NEED_STARTED \
  if (!S().started) return Report(ZQE_NOTINITIALIZED, "")

ZQEAPI ZqeInit(const ZqeStartRecord*) {
  LOCKED_STATE;
  if (S().started) return Report(ZQE_ALREADYINIT, "");
  S().started = true;
  DWORD h = S().nextHandle++;
  S().sessions[h] = "Default";
  S().currentSession = h;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeExit() {
  LOCKED_STATE;
  NEED_STARTED;
  S().cursors.clear();
  S().dbs.clear();
  S().sessions.clear();
  S().currentSession = 0;
  S().started = false;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeNewSession(const char* name, hZqeSes* ses) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!ses) return Report(ZQE_INVALIDPARAM, "");
  DWORD h = S().nextHandle++;
  S().sessions[h] = name ? name : "";
  S().currentSession = h;
  *ses = h;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSelectSession(hZqeSes ses) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!S().sessions.count(ses)) return Report(ZQE_INVALIDHNDL, "");
  S().currentSession = ses;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetCurrentSession(hZqeSes* ses) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!ses) return Report(ZQE_INVALIDPARAM, "");
  *ses = S().currentSession;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCloseSession(hZqeSes ses) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!S().sessions.erase(ses)) return Report(ZQE_INVALIDHNDL, "");
  if (S().currentSession == ses) S().currentSession = S().sessions.empty() ? 0 : S().sessions.begin()->first;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeOpenDatabase(const char* name, const char*, WORD, WORD, hZqeDb* db) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!db) return Report(ZQE_INVALIDPARAM, "");
  *db = 0;
  auto d = std::make_unique<Database>();
  if (!name || !*name) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return Report(ZQE_OPENFAILED, "");
    d->dir = cwd;
  } else if (!vrplat::HostPathOf(name, d->dir)) {
    return Report(ZQE_OPENFAILED, name);
  }
  struct stat st;
  if (stat(d->dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Report(ZQE_OPENFAILED, name ? name : "");
  DWORD h = S().nextHandle++;
  S().dbs[h] = std::move(d);
  *db = h;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCloseDatabase(hZqeDb* db) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!db || !S().dbs.erase(*db)) return Report(ZQE_INVALIDHNDL, "");
  *db = 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCreateTable(hZqeDb dbh, WORD overwrite, const ZqeCreateBlock* block) {
  LOCKED_STATE;
  NEED_STARTED;
  Database* db = GetDb(dbh);
  if (!db) return Report(ZQE_OPENDBFIRST, "");
  if (!block) return Report(ZQE_INVALIDPARAM, "");
  char nameBuf[262];
  std::memcpy(nameBuf, block->tableName, 261);
  nameBuf[261] = 0;
  WORD nFields = block->fieldCount;
  DWORD fieldsPtr = block->fields, indexPtr = block->indexes;
  WORD nIndexes = block->indexCount;
  if (nFields == 0 || !fieldsPtr || nFields > 1024) return Report(ZQE_INVALIDPARAM, nameBuf);
  std::string path;
  if (!TablePath(*db, nameBuf, path)) return Report(ZQE_INVALIDPARAM, nameBuf);

  Table t;
  std::vector<ZqeFieldDesc> descs(nFields);
  std::memcpy(descs.data(), reinterpret_cast<const void*>(uintptr_t(fieldsPtr)), nFields * sizeof(ZqeFieldDesc));
  for (WORD i = 0; i < nFields; i++) {
    Field f;
    f.desc = descs[i];
    f.desc.fieldNum = WORD(i + 1);
    f.desc.name[31] = 0;
    if (!f.desc.name[0]) return Report(ZQE_INVALIDPARAM, nameBuf);
    if (f.desc.type == ZQE_FLD_BCD || f.desc.type == ZQE_FLD_VARBYTES) return Report(ZQE_NOTBUILT, f.desc.name);
    std::memset(f.desc.reserved, 0, sizeof f.desc.reserved);
    f.nameUtf8 = vrplat::AnsiToUtf8(f.desc.name);
    for (auto& o : t.fields)
      if (sqlite3_stricmp(o.nameUtf8.c_str(), f.nameUtf8.c_str()) == 0) return Report(ZQE_INVALIDPARAM, f.desc.name);
    t.fields.push_back(f);
  }
  if (!Layout(t)) return Report(ZQE_BADFIELDTYPE, nameBuf);
  // The primary index: the first index marked primary; its key fields must lead.
  std::vector<int> keyPos(nFields, 0);
  for (WORD x = 0; x < nIndexes && indexPtr; x++) {
    ZqeIndexDesc ix;
    std::memcpy(&ix, reinterpret_cast<const void*>(uintptr_t(indexPtr) + x * sizeof(ZqeIndexDesc)), sizeof ix);
    if (!ix.primary) continue;  // secondary indexes are not built yet
    if (ix.keyFieldCount == 0 || ix.keyFieldCount > 16) return Report(ZQE_INVALIDPARAM, nameBuf);
    for (WORD k = 0; k < ix.keyFieldCount; k++) {
      WORD fn = ix.keyFields[k];
      if (fn != k + 1) return Report(ZQE_INVALIDPARAM, nameBuf);  // leading fields, in order
      if (IsBlobType(t.fields[k].desc.type)) return Report(ZQE_INVALIDPARAM, nameBuf);
      keyPos[k] = k + 1;
    }
    break;
  }
  if (FileExists(path)) {
    if (!overwrite) return Report(ZQE_FILEEXISTS, nameBuf);
    {  // only a table is replaced; any other file keeps its data
      std::unique_ptr<Table> old;
      ZqeResult r = LoadTable(path, false, old);
      if (r) return Report(r, nameBuf);
    }
    if (unlink(path.c_str()) != 0) return Report(ZQE_WRITEFAILED, nameBuf);
    unlink((path + "-wal").c_str());
    unlink((path + "-shm").c_str());
  }
  // Build beside the final name, then rename, so a failed create leaves nothing behind.
  std::string tmp = path + ".new";
  unlink(tmp.c_str());
  sqlite3* sdb = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &sdb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](ZqeResult code) {
    if (sdb) sqlite3_close_v2(sdb);
    unlink(tmp.c_str());
    return Report(code, nameBuf);
  };
  if (rc != SQLITE_OK) return fail(ZQE_OPENFAILED);
  std::string sql = "BEGIN; CREATE TABLE zqe_table(key TEXT PRIMARY KEY, value);"
                    "CREATE TABLE zqe_fields(num INTEGER PRIMARY KEY, name TEXT NOT NULL, type INTEGER, "
                    "subtype INTEGER, size INTEGER, units2 INTEGER, keypos INTEGER);";
  sql += "CREATE TABLE records(";
  for (size_t i = 0; i < t.fields.size(); i++)
    sql += (i ? ", " : "") + Quote(t.fields[i].nameUtf8) + " " + Affinity(t.fields[i].desc.type);
  sql += ");";
  bool hasKey = false;
  std::string keyCols;
  for (WORD i = 0; i < nFields; i++)
    if (keyPos[i]) {
      keyCols += (hasKey ? ", " : "") + Quote(t.fields[i].nameUtf8);
      hasKey = true;
    }
  if (hasKey) sql += "CREATE INDEX primary_order ON records(" + keyCols + ");";
  if (!Exec(sdb, sql, &rc)) return fail(MapSqlite(rc));
  {
    Stmt q(sdb, "INSERT INTO zqe_table(key, value) VALUES ('format', ?1), ('type', ?2), ('langdriver', ?3)");
    if (!q.ok()) return fail(MapSqlite(q.rc));
    sqlite3_bind_text(q.s, 1, kFormat, -1, SQLITE_STATIC);
    sqlite3_bind_text(q.s, 2, "VANDREL", -1, SQLITE_STATIC);
    sqlite3_bind_text(q.s, 3, kAnsiDriver, -1, SQLITE_STATIC);
    if (sqlite3_step(q.s) != SQLITE_DONE) return fail(ZQE_WRITEFAILED);
  }
  {
    Stmt q(sdb, "INSERT INTO zqe_fields VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!q.ok()) return fail(MapSqlite(q.rc));
    for (WORD i = 0; i < nFields; i++) {
      const auto& d = t.fields[i].desc;
      sqlite3_reset(q.s);
      sqlite3_bind_int(q.s, 1, d.fieldNum);
      sqlite3_bind_text(q.s, 2, t.fields[i].nameUtf8.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(q.s, 3, d.type);
      sqlite3_bind_int(q.s, 4, d.subType);
      sqlite3_bind_int(q.s, 5, d.units1);
      sqlite3_bind_int(q.s, 6, d.units2);
      sqlite3_bind_int(q.s, 7, keyPos[i]);
      if (sqlite3_step(q.s) != SQLITE_DONE) return fail(ZQE_WRITEFAILED);
    }
  }
  if (!Exec(sdb, "COMMIT", &rc)) return fail(MapSqlite(rc));
  sqlite3_close_v2(sdb);
  sdb = nullptr;
  if (rename(tmp.c_str(), path.c_str()) != 0) return fail(ZQE_WRITEFAILED);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeDeleteTable(hZqeDb dbh, const char* tableName, const char*) {
  LOCKED_STATE;
  NEED_STARTED;
  Database* db = GetDb(dbh);
  if (!db) return Report(ZQE_OPENDBFIRST, "");
  std::string path;
  if (!TablePath(*db, tableName, path)) return Report(ZQE_INVALIDPARAM, tableName ? tableName : "");
  if (!FileExists(path)) return Report(ZQE_NOSUCHTABLE, tableName);
  {
    std::unique_ptr<Table> t;
    ZqeResult r = LoadTable(path, true, t);
    if (r) return Report(r, tableName);  // never delete a file that is not a table
  }
  if (unlink(path.c_str()) != 0) return Report(ZQE_WRITEFAILED, tableName);
  unlink((path + "-wal").c_str());
  unlink((path + "-shm").c_str());
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeOpenTable(hZqeDb dbh, const char* tableName, const char*, const char* indexName, WORD openMode,
                    WORD shareMode, hZqeCur* cur) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!cur) return Report(ZQE_INVALIDPARAM, "");
  *cur = 0;
  Database* db = GetDb(dbh);
  if (!db) return Report(ZQE_OPENDBFIRST, "");
  std::string path;
  if (!TablePath(*db, tableName, path)) return Report(ZQE_INVALIDPARAM, tableName ? tableName : "");
  if (!FileExists(path)) return Report(ZQE_NOSUCHTABLE, tableName);
  if (indexName && *indexName) return Report(ZQE_INDEXNOTFOUND, indexName);  // only the primary order so far
  auto c = std::make_unique<Cursor>();
  ZqeResult r = LoadTable(path, openMode == 1, c->table);
  if (r) return Report(r, tableName);
  c->table->name = tableName;
  c->openMode = openMode;
  c->shareMode = shareMode;
  DWORD h = S().nextHandle++;
  S().cursors[h] = std::move(c);
  *cur = h;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCloseCursor(hZqeCur* cur) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!cur || !S().cursors.erase(*cur)) return Report(ZQE_INVALIDHNDL, "");
  *cur = 0;
  return Report(ZQE_OK, "");
}

#define CURSOR_OR_FAIL(h)                              \
  LOCKED_STATE;                                        \
  NEED_STARTED;                                        \
  Cursor* c = GetCursor(h);                            \
  if (!c) return Report(ZQE_INVALIDHNDL, "");          \
  Table& t = *c->table;                                \
  (void)t

ZQEAPI ZqeGetCursorProps(hZqeCur cur, ZqeCursorProps* props) {
  CURSOR_OR_FAIL(cur);
  if (!props) return Report(ZQE_INVALIDPARAM, "");
  ZqeCursorProps p;
  std::memset(&p, 0, sizeof p);
  std::string base = t.name;
  size_t slash = base.find_last_of("\\/:");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  if (base.find('.') == std::string::npos) base += ".DB";
  std::strncpy(p.tableName, base.c_str(), sizeof p.tableName - 1);
  p.fileNameSize = 260;
  std::strcpy(p.tableType, "VANDREL");
  p.fields = WORD(t.fields.size());
  p.recSize = t.recSize;
  p.recBufSize = t.recBufSize;
  WORD keySize = 0;
  for (int k : t.key) keySize = WORD(keySize + t.fields[k].desc.length);
  p.keySize = keySize;
  p.indexes = t.key.empty() ? 0 : 1;
  p.bookMarkSize = 0;  // bookmarks are not built yet
  p.openMode = c->openMode;
  p.shareMode = c->shareMode;
  p.indexed = t.key.empty() ? 0 : 1;
  p.seqNums = -1;
  p.rights = 0x1F;
  p.tableLevel = 7;
  std::strcpy(p.langDriver, kAnsiDriver);
  p.blockSize = 4;
  for (auto& f : t.fields)
    if (IsBlobType(f.desc.type)) p.blobFields++;
  std::memcpy(props, &p, sizeof p);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetFieldDescs(hZqeCur cur, ZqeFieldDesc* descs) {
  CURSOR_OR_FAIL(cur);
  if (!descs) return Report(ZQE_INVALIDPARAM, "");
  for (size_t i = 0; i < t.fields.size(); i++) std::memcpy(&descs[i], &t.fields[i].desc, sizeof(ZqeFieldDesc));
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSetToBegin(hZqeCur cur) {
  CURSOR_OR_FAIL(cur);
  c->clearAt();
  c->pos = Pos::Bof;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSetToEnd(hZqeCur cur) {
  CURSOR_OR_FAIL(cur);
  c->clearAt();
  c->pos = Pos::Eof;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetNextRecord(hZqeCur cur, WORD, BYTE* rec, void*) {
  CURSOR_OR_FAIL(cur);
  return Report(Step(*c, true, rec), t.name);
}

ZQEAPI ZqeGetPriorRecord(hZqeCur cur, WORD, BYTE* rec, void*) {
  CURSOR_OR_FAIL(cur);
  return Report(Step(*c, false, rec), t.name);
}

ZQEAPI ZqeGetRecord(hZqeCur cur, WORD, BYTE* rec, void*) {
  CURSOR_OR_FAIL(cur);
  if (c->pos == Pos::Bof) return Report(ZQE_BOF, t.name);
  if (c->pos == Pos::Eof) return Report(ZQE_EOF, t.name);
  if (c->pos == Pos::Crack) return Report(ZQE_NOCURRREC, t.name);
  Stmt q(t.db, "SELECT " + SelectList(t) + " FROM records WHERE rowid = ?1");
  if (!q.ok()) return Report(MapSqlite(q.rc), t.name);
  sqlite3_bind_int64(q.s, 1, c->rowid);
  int rc = sqlite3_step(q.s);
  if (rc == SQLITE_DONE) {
    c->pos = Pos::Crack;
    return Report(ZQE_DELETED, t.name);
  }
  if (rc != SQLITE_ROW) return Report(MapSqlite(rc), t.name);
  if (rec) RowToBuffer(t, q.s, rec);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetRelativeRecord(hZqeCur cur, LONG offset, WORD, BYTE* rec, void*) {
  CURSOR_OR_FAIL(cur);
  if (offset == 0) return ZqeGetRecord(cur, 0, rec, nullptr);
  bool forward = offset > 0;
  DWORD n = forward ? DWORD(offset) : DWORD(-(int64_t)offset);
  ZqeResult r = ZQE_OK;
  for (DWORD i = 0; i < n && r == ZQE_OK; i++) r = Step(*c, forward, i + 1 == n ? rec : nullptr);
  return Report(r, t.name);
}

ZQEAPI ZqeGetRecordCount(hZqeCur cur, DWORD* count) {
  CURSOR_OR_FAIL(cur);
  if (!count) return Report(ZQE_INVALIDPARAM, "");
  Stmt q(t.db, "SELECT count(*) FROM records");
  if (!q.ok()) return Report(MapSqlite(q.rc), t.name);
  int rc = sqlite3_step(q.s);
  if (rc != SQLITE_ROW) return Report(MapSqlite(rc), t.name);
  *count = DWORD(sqlite3_column_int64(q.s, 0));
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeInitRecord(hZqeCur cur, BYTE* rec) {
  CURSOR_OR_FAIL(cur);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  std::memset(rec, 0, t.recBufSize);
  for (auto& f : t.fields) rec[f.desc.nullOffset] = 1;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetField(hZqeCur cur, WORD field, const BYTE* rec, void* dest, WORD* blank) {
  CURSOR_OR_FAIL(cur);
  if (field < 1 || field > t.fields.size()) return Report(ZQE_INVALIDFIELDNO, t.name);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  const ZqeFieldDesc& d = t.fields[field - 1].desc;
  if (IsBlobType(d.type)) return Report(ZQE_NOTBUILT, d.name);  // through the BLOB operations
  bool isBlank = rec[d.nullOffset] != 0;
  if (blank) *blank = isBlank ? 1 : 0;
  if (dest) {
    if (isBlank) std::memset(dest, 0, d.length);
    else std::memcpy(dest, rec + d.offset, d.length);
    if (d.type == ZQE_FLD_ALPHA) static_cast<char*>(dest)[d.length - 1] = 0;
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqePutField(hZqeCur cur, WORD field, BYTE* rec, const void* src) {
  CURSOR_OR_FAIL(cur);
  if (field < 1 || field > t.fields.size()) return Report(ZQE_INVALIDFIELDNO, t.name);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  const ZqeFieldDesc& d = t.fields[field - 1].desc;
  if (IsBlobType(d.type)) return Report(ZQE_NOTBUILT, d.name);
  if (!src) {
    std::memset(rec + d.offset, 0, d.length);
    rec[d.nullOffset] = 1;
    return Report(ZQE_OK, "");
  }
  if (d.type == ZQE_FLD_ALPHA) {
    const char* s = static_cast<const char*>(src);
    size_t n = strnlen(s, d.length - 1);
    std::memset(rec + d.offset, 0, d.length);
    std::memcpy(rec + d.offset, s, n);
  } else {
    std::memcpy(rec + d.offset, src, d.length);
  }
  rec[d.nullOffset] = 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeInsertRecord(hZqeCur cur, WORD, BYTE* rec) {
  CURSOR_OR_FAIL(cur);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  if (c->openMode == 1) return Report(ZQE_READONLYFIELD, t.name);
  std::vector<BYTE> work(rec, rec + t.recBufSize);
  ZqeResult r = FillAutoInc(t, work.data());
  if (r) return Report(r, t.name);
  if ((r = CheckKey(t, work.data(), 0))) return Report(r, t.name);
  std::string sql = "INSERT INTO records(";
  std::string vals;
  for (size_t i = 0; i < t.fields.size(); i++) {
    sql += (i ? ", " : "") + Quote(t.fields[i].nameUtf8);
    vals += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  sql += ") VALUES (" + vals + ")";
  CStmt q(t, sql);
  if (!q.ok()) return Report(MapSqlite(q.rc), t.name);
  for (size_t i = 0; i < t.fields.size(); i++) BindField(t, q.s, int(i) + 1, i, work.data());
  int rc = sqlite3_step(q.s);
  if (rc != SQLITE_DONE) return Report(MapSqlite(rc), t.name);
  std::memcpy(rec, work.data(), t.recBufSize);
  return Report(StandOn(*c, sqlite3_last_insert_rowid(t.db)), t.name);
}

ZQEAPI ZqeModifyRecord(hZqeCur cur, BYTE* rec, WORD) {
  CURSOR_OR_FAIL(cur);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  if (c->openMode == 1) return Report(ZQE_READONLYFIELD, t.name);
  if (c->pos != Pos::On) return Report(ZQE_NOCURRREC, t.name);
  ZqeResult r = CheckKey(t, rec, c->rowid);
  if (r) return Report(r, t.name);
  std::string sql = "UPDATE records SET ";
  for (size_t i = 0; i < t.fields.size(); i++) {
    if (IsBlobType(t.fields[i].desc.type)) continue;  // BLOBs change through their own operations
    sql += (sql.back() == ' ' ? "" : ", ") + Quote(t.fields[i].nameUtf8) + " = ?" + std::to_string(i + 1);
  }
  sql += " WHERE rowid = ?" + std::to_string(t.fields.size() + 1);
  Stmt q(t.db, sql);
  if (!q.ok()) return Report(MapSqlite(q.rc), t.name);
  for (size_t i = 0; i < t.fields.size(); i++)
    if (!IsBlobType(t.fields[i].desc.type)) BindField(t, q.s, int(i) + 1, i, rec);
  sqlite3_bind_int64(q.s, int(t.fields.size()) + 1, c->rowid);
  int rc = sqlite3_step(q.s);
  if (rc != SQLITE_DONE) return Report(MapSqlite(rc), t.name);
  if (sqlite3_changes(t.db) == 0) {
    c->pos = Pos::Crack;
    return Report(ZQE_DELETED, t.name);
  }
  return Report(StandOn(*c, c->rowid), t.name);
}

ZQEAPI ZqeDeleteRecord(hZqeCur cur, BYTE*) {
  CURSOR_OR_FAIL(cur);
  if (c->openMode == 1) return Report(ZQE_READONLYFIELD, t.name);
  if (c->pos != Pos::On) return Report(ZQE_NOCURRREC, t.name);
  Stmt q(t.db, "DELETE FROM records WHERE rowid = ?1");
  if (!q.ok()) return Report(MapSqlite(q.rc), t.name);
  sqlite3_bind_int64(q.s, 1, c->rowid);
  int rc = sqlite3_step(q.s);
  if (rc != SQLITE_DONE) return Report(MapSqlite(rc), t.name);
  bool gone = sqlite3_changes(t.db) > 0;
  c->pos = Pos::Crack;  // between the neighbours of the deleted record
  return Report(gone ? ZQE_OK : ZQE_DELETED, t.name);
}
