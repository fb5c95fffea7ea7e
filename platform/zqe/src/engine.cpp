// The engine's core: start and stop, the shared state, native tables as SQLite files (their
// description), and the table operations: create, delete, rename, copy, empty, temporary
// tables. The records of native tables are in records.cpp, the index operations in indexops.cpp.
#define _FILE_OFFSET_BITS 64  // folders and files with 64-bit inode numbers and sizes
#include <sqlite3.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include "config.h"
#include "core.h"
#include "dbase.h"
#include "described.h"
#include "pgsql.h"
#include "cryptvfs.h"
#include "langdrv.h"
#include "valid.h"
#include "lock.h"
#include "maint.h"
#include "textdrv.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"

namespace zqe {

State& S() {
  static State* s = new State;
  return *s;
}

DWORD NewHandle() { return S().nextHandle++; }

// The engine's one quoting of SQL identifiers: every table, field, index and collation name
// reaches SQLite through it. Names with control characters never get here (the create, the
// restructure and the SQL reader refuse them).
std::string Quote(const std::string& id) {
  std::string q = "\"";
  for (char c : id) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

bool HasControlChar(const std::string& name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

sqlite3_stmt* StmtCache::Get(sqlite3* db, const std::string& sql, int* rc) {
  auto it = map.find(sql);
  if (it != map.end()) {
    *rc = SQLITE_OK;
    return it->second;
  }
  sqlite3_stmt* s = nullptr;
  *rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  if (*rc != SQLITE_OK) {
    sqlite3_finalize(s);
    return nullptr;
  }
  map[sql] = s;
  return s;
}

void StmtCache::Clear() {
  for (auto& s : map) sqlite3_finalize(s.second);
  map.clear();
}

Table::~Table() {
  if (db && batchDepth > 0) {
    SaveAutoInc(*this);
    Exec(db, "COMMIT");
  }
  stmts.Clear();
  if (db && wal && !temporary) {
    // A file renamed or deleted while open: its log and log index stay under the name it was
    // opened by, and a close does not fold a log into a file that is no longer at its name.
    // The last connection on the file folds it in here and leaves the log mode, which removes
    // both (another process still on the file keeps them; its own close does the same).
    int moved = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved &&
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK)
      Exec(db, "PRAGMA journal_mode = DELETE");
  }
  if (db) {
    sqlite3_close_v2(db);
  }
  if (temporary) {
    unlink(path.c_str());
    unlink((path + "-wal").c_str());
    unlink((path + "-shm").c_str());
    unlink(LockPath(path).c_str());  // nobody else locks a table of one cursor
  }
}

void Range::Clear() {
  ++version;
  for (auto* v : low) sqlite3_value_free(v);
  for (auto* v : high) sqlite3_value_free(v);
  low.clear();
  high.clear();
  active = false;
  lowPartial = highPartial = 0;
  lowIncl = highIncl = true;
  given.clear();
  givenIndex = -1;
}

void Cursor::ClearAt() {
  for (auto* v : at) sqlite3_value_free(v);
  at.clear();
  atInStream = false;
}

void Cursor::EndStream() {
  if (stream) sqlite3_reset(stream);
  stream = nullptr;
  streamRowWritten = false;
  if (table && table->keptWalk == this) table->keptWalk = nullptr;
  streamLevel = -2;
  for (auto* v : origin) sqlite3_value_free(v);
  origin.clear();
}

Cursor::~Cursor() {
  ReleaseCursorLocks(*this);
  EndStream();
  ClearAt();
  stmts.Clear();
  if (table) {
    auto& v = table->cursors;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

ZqeResult MapSqlite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return ZQE_OK;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ZQE_LOCKED;
    case SQLITE_CONSTRAINT: return ZQE_KEYVIOL;
    case SQLITE_MISMATCH: return ZQE_INVALIDPARAM;  // a value the field cannot hold
    case SQLITE_NOMEM: return ZQE_NOMEMORY;
    case SQLITE_READONLY: return ZQE_READONLYFIELD;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT: return ZQE_NOTATABLE;
    case SQLITE_CANTOPEN: return ZQE_OPENFAILED;
    case SQLITE_TOOBIG: return ZQE_NOMEMORY;
    default: return ZQE_WRITEFAILED;
  }
}

bool Exec(sqlite3* db, const std::string& sql, int* rcOut) {
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rcOut) *rcOut = rc;
  return rc == SQLITE_OK;
}

// The index is the connection's own shared mapping (its first 32 KiB region, which the
// library maps before the first read of the log). A commit writes the header's second copy,
// then its first; both are read here in the other order, so a header read while a commit
// writes it reads as two unequal copies and is not known.
// The connection's commit hook, in place of the library's own: it notes the frames the commit
// left in the log, and checkpoints the log (passively) once it holds walCheckpointFrames of
// them, as the library's hook does.
static int NoteCommit(void* table, sqlite3* db, const char* name, int frames) {
  Table* t = static_cast<Table*>(table);
  t->committedFrames = uint32_t(frames);
  if (t->walCheckpointFrames > 0 && frames >= t->walCheckpointFrames) sqlite3_wal_checkpoint(db, name);
  return SQLITE_OK;
}

const volatile BYTE* WalIndexOf(Table& t) {
  constexpr int kRegion = 32768;
  if (!t.wal || !t.db) return nullptr;
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(t.db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods ||
      f->pMethods->iVersion < 2 || !f->pMethods->xShmMap)
    return nullptr;
  volatile void* region = nullptr;
  if (f->pMethods->xShmMap(f, 0, kRegion, 0, &region) != SQLITE_OK || !region) return nullptr;
  return static_cast<const volatile BYTE*>(region);
}

WalStamp ReadWalStamp(Table& t) { return ReadWalStampAt(WalIndexOf(t)); }

// The copies are read a word at a time (the mapping starts on a page).
WalStamp ReadWalStampAt(const volatile BYTE* h) {
  constexpr int kWords = 6, kInitByte = 12;
  static_assert(sizeof(WalStamp::header) == kWords * 8);
  WalStamp s;
  if (!h) return s;
  const volatile uint64_t* w = reinterpret_cast<const volatile uint64_t*>(h);
  uint64_t first[kWords], second[kWords];
  for (int i = 0; i < kWords; i++) first[i] = w[i];
  std::atomic_thread_fence(std::memory_order_acquire);
  for (int i = 0; i < kWords; i++) second[i] = w[kWords + i];
  std::memcpy(s.header, first, sizeof s.header);
  s.known = s.header[kInitByte] == 1 && std::memcmp(first, second, sizeof first) == 0;
  return s;
}

bool WalStampHolds(const volatile BYTE* index, const WalStamp& s) {
  if (!s.known) return false;
  const WalStamp now = ReadWalStampAt(index);
  return now.known && std::memcmp(now.header, s.header, sizeof now.header) == 0;
}

uint32_t WalFrames(const WalStamp& s) {
  uint32_t frames = 0;
  std::memcpy(&frames, s.header + 16, sizeof frames);  // in the machine's own order
  return frames;
}

bool FileExists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void CheckKeptWalk(Table& t) {
  Cursor* k = t.keptWalk;
  if (!k) return;
  if (WalStampHolds(t.keptIndex, k->streamStamp)) return;
  for (Cursor* o : t.cursors) Park(*o);  // every walk of the connection shares that read
  t.keptWalk = nullptr;
}

Cursor* GetCursor(hZqeCur h) {
  State& s = S();
  Cursor* c = nullptr;
  if (h && h == s.lastHandle) {
    c = s.lastCursor;
  } else {
    auto it = s.cursors.find(h);
    if (it == s.cursors.end()) return nullptr;
    s.lastHandle = h;
    c = s.lastCursor = it->second.get();
  }
  if (c && c->table && c->table->keptWalk) CheckKeptWalk(*c->table);
  return c;
}

Database* GetDb(hZqeDb h) {
  auto it = S().dbs.find(h);
  return it == S().dbs.end() ? nullptr : it->second.get();
}

Session* CurrentSessionRec() {
  auto it = S().sessions.find(S().currentSession);
  return it == S().sessions.end() ? nullptr : it->second.get();
}

// ---- Text ------------------------------------------------------------------------------

bool IsAscii(const char* s, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

std::string ToUtf8(const Table& t, const char* text, size_t len) {
  if (IsAscii(text, len)) return std::string(text, len);
  return DriverToUtf8(t.ld, text, len);
}

void FromUtf8(const Table& t, const char* utf8, size_t len, char* dest, size_t destSize) {
  if (destSize == 0) return;
  if (IsAscii(utf8, len)) {
    size_t n = std::min(len, destSize - 1);
    std::memcpy(dest, utf8, n);
    dest[n] = 0;
    return;
  }
  std::string a = Utf8ToDriver(t.ld, utf8, len);
  size_t n = std::min(a.size(), destSize - 1);
  std::memcpy(dest, a.data(), n);
  dest[n] = 0;
}

// A writer that finds the file's write lock taken looks again every millisecond or two,
// for two seconds in all: writers of other processes that take turns in quick succession
// leave it short gaps only, which longer sleeps would miss every time.
static int BusyWait(void*, int count) {
  if (count >= 1500) return 0;
  usleep(count < 1000 ? 1000 : 2000);
  return 1;
}

void SetupConnection(sqlite3* db) {
  sqlite3_busy_handler(db, &BusyWait, nullptr);
  CountCommits(db);  // a kept description of a file this process changes is dropped
  // Sorts, statement journals and the vacuum's copy stay in memory, so the pages of an
  // encrypted table never reach a temporary file in the clear.
  Exec(db, "PRAGMA temp_store = MEMORY");
  sqlite3_extended_result_codes(db, 0);
  RegisterDriverCollations(db);
  RegisterMemoText(db);
  RegisterColumnSummary(db);
}

// ---- Tables ----------------------------------------------------------------------------

// The host path of a table file: a name with a drive or a leading separator stands for
// itself, others are in the database's folder; ".DB" is added to a name without extension.
// Names with characters that Windows forbids in file names are refused.
static bool ForbiddenInFileName(const char* name) {
  for (const char* p = name; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || std::strchr("*?<>|\"", c)) return true;
  }
  return false;
}

ZqeResult TablePathError(const char* name) {
  return name && *name && ForbiddenInFileName(name) ? ZQE_INVALIDFILENAME : ZQE_INVALIDPARAM;
}

ZqeResult NamedTablePath(const Database& db, const char* name, std::string& path) {
  return TablePath(db, name, path) ? ZqeResult(ZQE_OK) : TablePathError(name);
}

ZqeResult ShareNamedTable(const Database& db, const char* name, bool readOnly, std::shared_ptr<Table>& t,
                          std::string* path) {
  std::string own;
  std::string& p = path ? *path : own;
  if (ZqeResult r = NamedTablePath(db, name, p)) return r;
  if (!FileExists(p)) return ZQE_NOSUCHTABLE;
  return ShareTable(p, readOnly, t);
}

// The name is ANSI (code page 1252); host file names are UTF-8.
bool TablePath(const Database& db, const char* name, std::string& path) {
  if (!name || !*name || ForbiddenInFileName(name)) return false;
  std::string n = name;
  size_t slash = n.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return false;
  if (base.find('.') == std::string::npos) n += ".DB";
  bool absolute = n.find(':') != std::string::npos || n[0] == '\\' || n[0] == '/';
  if (absolute) return vrplat::HostPathOf(n.c_str(), path);
  path = db.dir + "/" + vrplat::AnsiToUtf8(n.c_str());
  for (char& c : path)
    if (c == '\\') c = '/';
  // Names match files without regard to case, as the platform's paths do.
  std::string found;
  if (!FileExists(path) && vrplat::HostPathOf((vrplat::DosPathOf(db.dir) + "\\" + n).c_str(), found) &&
      FileExists(found))
    path = found;
  return true;
}

std::string IndexSqlName(WORD id) { return "zqe_index_" + std::to_string(id); }

std::string IndexDdl(const Table& t, const Index& ix) {
  std::string sql =
      std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX " + Quote(ix.sqlName) + " ON records(";
  for (size_t k = 0; k < ix.fields.size(); k++)
    sql += (k ? ", " : "") + OrderExpr(t, &ix, k) + (ix.desc[k] ? " DESC" : "");
  return sql + ")";
}

// The records table: the fields, then the stored sort keys of indexed text fields.
static std::string RecordsDdl(const Table& t, const std::string& name) {
  std::string sql = "CREATE TABLE " + name + "(";
  for (size_t i = 0; i < t.fields.size(); i++)
    sql += (i ? ", " : "") + Quote(t.fields[i].nameUtf8) + " " + FieldAffinity(t.fields[i].desc);
  for (auto& k : t.sortKeys)
    sql += ", " + Quote(SortKeyColumnName(k.first, k.second)) + " BLOB GENERATED ALWAYS AS (" +
           SortKeyCall(t, Quote(t.fields[size_t(k.first)].nameUtf8), k.second) + ") STORED";
  return sql + ")";
}

ZqeResult RebuildRecords(Table& t, const std::set<std::pair<int, bool>>& keys) {
  auto old = t.sortKeys;
  t.sortKeys = keys;
  ++t.shape;
  std::string cols;
  for (size_t i = 0; i < t.fields.size(); i++) cols += ", " + Quote(t.fields[i].nameUtf8);
  std::string sql = "DROP TABLE IF EXISTS zqe_records_new; " + RecordsDdl(t, "zqe_records_new") +
                    "; INSERT INTO zqe_records_new(rowid" + cols + ") SELECT rowid" + cols +
                    " FROM records; DROP TABLE records; ALTER TABLE zqe_records_new RENAME TO records;";
  for (auto& ix : t.indexes) sql += IndexDdl(t, ix) + ";";
  int rc = SQLITE_OK;
  if (!Exec(t.db, sql, &rc)) {
    t.sortKeys = old;
    return MapSqlite(rc);
  }
  return ZQE_OK;
}

// The sort-key columns a table file holds.
static bool ReadSortKeys(Table& t) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(t.db, "SELECT name FROM pragma_table_xinfo('records')", -1, &q, nullptr) != SQLITE_OK) {
    sqlite3_finalize(q);
    return false;
  }
  t.sortKeys.clear();
  while (sqlite3_step(q) == SQLITE_ROW) {
    const char* n = (const char*)sqlite3_column_text(q, 0);
    std::pair<int, bool> key;
    if (n && ParseSortKeyColumn(n, key) && size_t(key.first) < t.fields.size() &&
        t.fields[size_t(key.first)].desc.type == ZQE_FLD_ALPHA)
      t.sortKeys.insert(key);
  }
  return sqlite3_finalize(q) == SQLITE_OK;
}

// Whether every index of the table is stored as IndexDdl declares it now.
static bool IndexesCurrent(Table& t) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(t.db, "SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = ?1", -1, &q, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(q);
    return false;
  }
  bool current = true;
  for (auto& ix : t.indexes) {
    sqlite3_reset(q);
    sqlite3_bind_text(q, 1, ix.sqlName.c_str(), -1, SQLITE_TRANSIENT);
    const char* sql = sqlite3_step(q) == SQLITE_ROW ? (const char*)sqlite3_column_text(q, 0) : nullptr;
    if (!sql || IndexDdl(t, ix) != sql) current = false;
  }
  sqlite3_finalize(q);
  return current;
}

// A table file whose text indexes use the driver's collation (the former form, which
// only the engine's connections can read or check) is converted in one transaction under
// the file's write lock: a process stopped half-way leaves the old form. A file that
// cannot be written, or whose lock another writer holds past the wait, stays as it is and
// is read in its own form.
static void ConvertToSortKeys(Table& t) {
  auto needed = NeededSortKeys(t);
  bool haveAll = std::includes(t.sortKeys.begin(), t.sortKeys.end(), needed.begin(), needed.end());
  if (haveAll && IndexesCurrent(t)) return;
  if (!t.writable || !Exec(t.db, "BEGIN IMMEDIATE")) return;
  ZqeResult r = ZQE_OK;
  if (!haveAll) {
    auto keys = t.sortKeys;
    keys.insert(needed.begin(), needed.end());
    r = RebuildRecords(t, keys);
  } else {
    std::string sql;
    for (auto& ix : t.indexes) sql += "DROP INDEX IF EXISTS " + Quote(ix.sqlName) + "; " + IndexDdl(t, ix) + ";";
    if (!Exec(t.db, sql)) r = ZQE_WRITEFAILED;
  }
  if (r || !Exec(t.db, "COMMIT")) {
    Exec(t.db, "ROLLBACK");
    ReadSortKeys(t);
  }
}

// Whether a file that is not an SQLite database is a dBASE table: by its extension or by
// the version byte and header of a dBASE file.
static bool IsDbaseFile(const std::string& path, const BYTE* head, size_t n) {
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos &&
      sqlite3_stricmp(path.c_str() + dot, ".DBF") == 0)
    return true;
  if (n < 32) return false;
  static const BYTE kVersions[] = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x43, 0x63, 0x83, 0x8B, 0x8C, 0x8E, 0xCB, 0xF5, 0xFB};
  if (!std::memchr(kVersions, head[0], sizeof kVersions)) return false;
  unsigned month = head[2], day = head[3], header = head[8] | (head[9] << 8), record = head[10] | (head[11] << 8);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && header >= 33 && record >= 1;
}

// Reads the description that the table file open on t.db holds (its kind, language driver,
// fields and indexes), checking every value of it.
static ZqeResult ReadDescription(Table& t) {
  int rc = SQLITE_OK;
  auto meta = [&](const char* key, std::string& v) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(t.db, "SELECT value FROM zqe_table WHERE key = ?1", -1, &q, nullptr) != SQLITE_OK) {
      sqlite3_finalize(q);
      return false;
    }
    sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
    bool ok = sqlite3_step(q) == SQLITE_ROW && sqlite3_column_text(q, 0);
    if (ok) v = (const char*)sqlite3_column_text(q, 0);
    sqlite3_finalize(q);
    return ok;
  };
  std::string format;
  if (!meta("format", format) || format != kFormat) return ZQE_NOTATABLE;
  meta("type", t.tableType);
  if (!meta("langdriver", t.langDriver)) t.langDriver = kAnsiDriver;
  t.ld = FindDriver(t.langDriver.c_str());
  if (!t.ld) return ZQE_NOTATABLE;
  {
    sqlite3_stmt* q = nullptr;
    rc = sqlite3_prepare_v2(t.db, "SELECT num, name, type, subtype, size, units2 FROM zqe_fields ORDER BY num", -1, &q,
                            nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> g(q, sqlite3_finalize);
    if (rc != SQLITE_OK) return ZQE_NOTATABLE;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
      Field f;
      int num = sqlite3_column_int(q, 0);
      if (num != int(t.fields.size()) + 1) return ZQE_NOTATABLE;
      const char* nm = (const char*)sqlite3_column_text(q, 1);
      if (!nm || !*nm) return ZQE_NOTATABLE;
      f.nameUtf8 = nm;
      std::string ansi = vrplat::Utf8ToAnsi(nm);
      if (ansi.size() > 31) return ZQE_NOTATABLE;
      f.desc.fieldNum = WORD(num);
      std::memcpy(f.desc.name, ansi.c_str(), ansi.size() + 1);
      // Every value of the description is checked here, so that nothing after the open
      // meets a field it cannot handle.
      sqlite3_int64 v[4];
      for (int k = 0; k < 4; k++) {
        if (sqlite3_column_type(q, 2 + k) != SQLITE_INTEGER) return ZQE_NOTATABLE;
        v[k] = sqlite3_column_int64(q, 2 + k);
      }
      if (v[0] < 0 || v[0] > 0xFFFF || v[1] < 0 || v[1] > 0xFFFF || v[2] < -32768 || v[2] > 32767 || v[3] < -32768 ||
          v[3] > 32767)
        return ZQE_NOTATABLE;
      f.desc.type = WORD(v[0]);
      f.desc.subType = WORD(v[1]);
      f.desc.units1 = SHORT(v[2]);
      f.desc.units2 = SHORT(v[3]);
      if (FieldBufferLength(f.desc.type, f.desc.subType, f.desc.units1) == 0) return ZQE_NOTATABLE;
      if (f.desc.type == ZQE_FLD_BCD &&
          (f.desc.units1 < 1 || f.desc.units1 > 32 || f.desc.units2 < 0 || f.desc.units2 > f.desc.units1))
        return ZQE_NOTATABLE;
      for (const Field& o : t.fields)
        if (sqlite3_stricmp(o.nameUtf8.c_str(), f.nameUtf8.c_str()) == 0) return ZQE_NOTATABLE;
      t.fields.push_back(f);
    }
    if (rc != SQLITE_DONE || t.fields.empty() || t.fields.size() > 1024) return ZQE_NOTATABLE;
  }
  if (!LayoutTable(t)) return ZQE_NOTATABLE;
  {
    sqlite3_stmt* q = nullptr;
    rc = sqlite3_prepare_v2(t.db,
                            "SELECT id, name, tag, isprimary, isunique, descending, maintained, caseins, fields, "
                            "descfields FROM zqe_indexes ORDER BY isprimary DESC, id",
                            -1, &q, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> g(q, sqlite3_finalize);
    if (rc != SQLITE_OK) return ZQE_NOTATABLE;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
      Index ix;
      sqlite3_int64 id = sqlite3_column_int64(q, 0);
      if (id < 0 || id >= 0xFFFF) return ZQE_NOTATABLE;
      for (const Index& o : t.indexes)
        if (o.id == id) return ZQE_NOTATABLE;
      ix.id = WORD(id);
      const char* nm = (const char*)sqlite3_column_text(q, 1);
      const char* tg = (const char*)sqlite3_column_text(q, 2);
      ix.name = nm ? vrplat::Utf8ToAnsi(nm) : "";
      ix.tag = tg ? vrplat::Utf8ToAnsi(tg) : "";
      ix.primary = sqlite3_column_int(q, 3) != 0;
      ix.unique = sqlite3_column_int(q, 4) != 0;
      ix.descending = sqlite3_column_int(q, 5) != 0;
      ix.maintained = sqlite3_column_int(q, 6) != 0;
      ix.caseInsensitive = sqlite3_column_int(q, 7) != 0;
      const char* fl = (const char*)sqlite3_column_text(q, 8);
      const char* df = (const char*)sqlite3_column_text(q, 9);
      for (const char* p = fl ? fl : ""; *p;) {
        char* e;
        long v = std::strtol(p, &e, 10);
        if (e == p || v < 1 || v > long(t.fields.size())) return ZQE_NOTATABLE;
        if (IsBlobType(t.fields[size_t(v - 1)].desc.type)) return ZQE_NOTATABLE;
        ix.fields.push_back(int(v - 1));
        p = *e == ',' ? e + 1 : e;
      }
      for (size_t k = 0; k < ix.fields.size(); k++) ix.desc.push_back(df && std::strlen(df) > k && df[k] == '1');
      if (ix.fields.empty() || ix.fields.size() > 16) return ZQE_NOTATABLE;
      ix.sqlName = IndexSqlName(ix.id);
      if (ix.primary) {
        if (t.hasPrimary) return ZQE_NOTATABLE;
        t.hasPrimary = true;
      }
      t.indexes.push_back(ix);
    }
    if (rc != SQLITE_DONE) return ZQE_NOTATABLE;
  }
  return ZQE_OK;
}

namespace engine {

// What a load of a table file reads of it beyond its connection, kept by the key of what
// the file was made from (NoteMadeFrom): a file made again from the same is described the
// same, so its load copies it instead of reading it anew.
struct LoadedDescription {
  std::string tableType, langDriver;
  const LangDriver* ld = nullptr;
  std::vector<Field> fields;
  std::vector<Index> indexes;
  std::set<std::pair<int, bool>> sortKeys;
  bool hasPrimary = false, storesBound = false;
  WORD recSize = 0, recBufSize = 0, rowIdOffset = 0;
};

std::mutex& LoadedDescriptionsLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<std::string, std::shared_ptr<const LoadedDescription>>& LoadedDescriptions() {
  static auto* m = new std::map<std::string, std::shared_ptr<const LoadedDescription>>;
  return *m;
}

std::shared_ptr<const LoadedDescription> KeptLoadedDescription(const std::string& key) {
  std::lock_guard<std::mutex> g(LoadedDescriptionsLock());
  auto it = LoadedDescriptions().find(key);
  return it == LoadedDescriptions().end() ? nullptr : it->second;
}

void KeepLoadedDescription(const std::string& key, const Table& t) {
  auto d = std::make_shared<LoadedDescription>();
  d->tableType = t.tableType;
  d->langDriver = t.langDriver;
  d->ld = t.ld;
  d->fields = t.fields;
  d->indexes = t.indexes;
  d->sortKeys = t.sortKeys;
  d->hasPrimary = t.hasPrimary;
  d->storesBound = t.storesBound;
  d->recSize = t.recSize;
  d->recBufSize = t.recBufSize;
  d->rowIdOffset = t.rowIdOffset;
  std::lock_guard<std::mutex> g(LoadedDescriptionsLock());
  if (LoadedDescriptions().size() >= 16) LoadedDescriptions().clear();  // as the images kept
  LoadedDescriptions()[key] = std::move(d);
}

void CopyLoadedDescription(const LoadedDescription& d, Table& t) {
  t.tableType = d.tableType;
  t.langDriver = d.langDriver;
  t.ld = d.ld;
  t.fields = d.fields;
  t.indexes = d.indexes;
  t.sortKeys = d.sortKeys;
  t.hasPrimary = d.hasPrimary;
  t.storesBound = d.storesBound;
  t.recSize = d.recSize;
  t.recBufSize = d.recBufSize;
  t.rowIdOffset = d.rowIdOffset;
  ++t.shape;
}

}  // namespace engine

ZqeResult LoadTable(const std::string& path, bool readOnly, std::shared_ptr<Table>& out) {
  RecoverDbaseReplacement(path);  // a dBASE table a dead process left half replaced
  LetGoOfMovedQueryFiles();
  {
    // A table file is an SQLite database; a dBASE table needs the dBASE driver.
    BYTE head[32] = {};
    size_t n = ReadFileHead(path, head, sizeof head);
    if (n >= 16 && std::memcmp(head, "VRZQE-ENCRYPTED", 16) == 0) {
      // A protected table's encrypted file: a password of the session must open it.
      if (ZqeResult r = UnlockTableFile(path)) return r;
    } else if (n > 0 && (n < 16 || std::memcmp(head, "SQLite format 3", 16) != 0)) {
      return IsDbaseFile(path, head, n) ? LoadDbaseTable(path, readOnly, out) : ZQE_NOTATABLE;
    }
  }
  // A file this process made from what another file it loaded was made from, unchanged
  // since (asked before the open, which starts its log), has that file's description.
  const std::string madeFrom = MadeFrom(path);
  auto t = std::make_shared<Table>();
  t->path = path;
  // Every use of a table's connection happens under the engine's lock, so the connection
  // needs no mutex of its own (each column read would otherwise take and give it up).
  int rc = sqlite3_open_v2(path.c_str(), &t->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK && readOnly) {
    sqlite3_close_v2(t->db);
    t->db = nullptr;
    rc = sqlite3_open_v2(path.c_str(), &t->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  }
  if (rc != SQLITE_OK) return rc == SQLITE_CANTOPEN ? ZQE_OPENFAILED : ZQE_NOTATABLE;
  SetupConnection(t->db);
  t->writable = !sqlite3_db_readonly(t->db, "main");
  std::shared_ptr<const engine::LoadedDescription> known =
      madeFrom.empty() ? nullptr : engine::KeptLoadedDescription(madeFrom);
  if (known)
    engine::CopyLoadedDescription(*known, *t);
  else if (ZqeResult r = ReadDescription(*t))
    return r;
  // Commits without waiting for the disk; a crash of the program loses no committed record.
  if (t->writable) {
    Exec(t->db, "PRAGMA journal_mode = WAL");
    Exec(t->db, "PRAGMA synchronous = NORMAL");
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(t->db, "PRAGMA journal_mode", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW) {
      const char* mode = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      t->wal = mode && strcasecmp(mode, "wal") == 0;
    }
    sqlite3_finalize(q);
    q = nullptr;
    if (sqlite3_prepare_v2(t->db, "PRAGMA wal_autocheckpoint", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
      t->walCheckpointFrames = sqlite3_column_int(q, 0);
    sqlite3_finalize(q);
    if (t->wal) sqlite3_wal_hook(t->db, &NoteCommit, t.get());
  }
  if (!known) {
    if (!ReadSortKeys(*t)) return ZQE_NOTATABLE;
    ConvertToSortKeys(*t);
    sqlite3_stmt* q = nullptr;
    rc = sqlite3_prepare_v2(t->db, ("SELECT " + SelectList(*t) + " FROM records LIMIT 0").c_str(), -1, &q, nullptr);
    bool ok = rc == SQLITE_OK && sqlite3_column_count(q) == int(t->fields.size()) + 1;
    // Each column stores what is bound to it as bound when its declared type is the one the
    // engine gives the field's type (see FieldAffinity) and text is kept as UTF-8.
    bool asBound = ok;
    for (size_t i = 0; asBound && i < t->fields.size(); i++) {
      const char* declared = sqlite3_column_decltype(q, int(i) + 1);
      asBound = !IsBlobType(t->fields[i].desc.type) && declared &&
                strcasecmp(declared, FieldAffinity(t->fields[i].desc)) == 0;
    }
    sqlite3_finalize(q);
    if (!ok) return ZQE_NOTATABLE;
    q = nullptr;
    if (asBound && sqlite3_prepare_v2(t->db, "PRAGMA encoding", -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW) {
      const char* enc = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      t->storesBound = enc && strcasecmp(enc, "UTF-8") == 0;
    }
    sqlite3_finalize(q);
    // Kept only when what was read is the file made: it was not replaced since it was asked
    // for, and the connection reads the file now at the path.
    int moved = 1;
    if (!madeFrom.empty() && StillMadeFrom(path, madeFrom) &&
        sqlite3_file_control(t->db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && !moved)
      engine::KeepLoadedDescription(madeFrom, *t);
  }
  {
    std::string cols, vals;
    for (size_t i = 0; i < t->fields.size(); i++) {
      cols += (i ? ", " : "") + Quote(t->fields[i].nameUtf8);
      vals += (i ? ", ?" : "?") + std::to_string(i + 1);
      if (t->fields[i].desc.subType == ZQE_SUB_AUTOINC) t->hasAutoInc = true;
    }
    t->insertSql = "INSERT INTO records(" + cols + ") VALUES (" + vals + ")";
    t->rowSql = "SELECT " + SelectList(*t) + " FROM records WHERE rowid = ?1";
  }
  out = std::move(t);
  return ZQE_OK;
}

// A restructure builds the new table beside the old one (<table>.rst, created through
// <table>.rst.new); one killed half-way leaves them behind. They are removed when nobody
// holds the table exclusively: a read lock on the open byte of the table's lock file,
// held while they go, keeps a restructure (which takes it exclusively) from starting.
static void RemoveWorkFiles(const std::string& path) {
  std::vector<std::string> found;
  for (const char* work : {".rst", ".rst.new"})
    for (const char* side : {"", "-wal", "-shm", "-journal"}) {
      std::string p = path + work + side;
      struct stat st;
      if (lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(p);
    }
  if (found.empty()) return;
  int fd = open(LockPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  if (LockRange(fd, F_RDLCK, 0, 1, F_OFD_SETLK))
    for (const std::string& p : found) unlink(p.c_str());
  close(fd);  // gives the lock up
}

// Which file a path names: its device and inode, so that a file renamed or linked by another
// program while this process holds it open is known under every name it has. A file the path
// cannot be asked about (none there) goes by its path. An open table keeps its file open,
// so no other file can take the inode of one that is still in the list.
static std::string FileIdentity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0)
    return "inode:" + std::to_string(uint64_t(st.st_dev)) + ":" + std::to_string(uint64_t(st.st_ino));
  char real[4096];
  return realpath(path.c_str(), real) ? std::string(real) : path;
}

// The folder (as the system resolves it) and name of a path.
static std::string PlaceOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  char real[4096];
  return (realpath(dir.c_str(), real) ? std::string(real) : dir) + "/" +
         (slash == std::string::npos ? path : path.substr(slash + 1));
}

// Whether a table file this process holds open under the path has since been renamed or replaced
// there: its log and log index stay under the name it was opened by, where another file would
// take them for its own.
static bool LogsHeldAt(const std::string& path, const std::string& identity) {
  std::string place;
  for (auto& [key, weak] : S().tables) {
    auto t = weak.lock();
    if (!t || key == identity || t->dbase || t->server) continue;
    if (place.empty()) place = PlaceOf(path);
    if (PlaceOf(t->path) == place) return true;
  }
  return false;
}

// One connection per table file, shared by every cursor on it, so that each cursor sees
// what the others wrote; a second connection on the file would keep a log of its own
// beside the name it opened and write past the first one's.
ZqeResult ShareTable(const std::string& path, bool readOnly, std::shared_ptr<Table>& out) {
  if (IsServerTablePath(path)) return OpenServerTableAt(path, readOnly, out);  // a statement's server table
  std::string key = FileIdentity(path);
  auto it = S().tables.find(key);
  if (it != S().tables.end()) {
    if (auto t = it->second.lock()) {
      out = t;
      return ZQE_OK;
    }
  }
  if (LogsHeldAt(path, key)) return ZQE_TABLEINUSE;
  for (auto gone = S().tables.begin(); gone != S().tables.end();)  // tables closed since
    gone = gone->second.expired() ? S().tables.erase(gone) : std::next(gone);
  RemoveWorkFiles(path);
  ZqeResult r = LoadTable(path, readOnly, out);
  if (r == ZQE_OK) S().tables[key] = out;
  return r;
}

bool TableInUse(const std::string& path) {
  const std::string key = FileIdentity(path);
  auto it = S().tables.find(key);
  return (it != S().tables.end() && !it->second.expired()) || LogsHeldAt(path, key);
}

// Binds an index's row of the description table: id, name, tag, its flags, its fields (one-based)
// and their directions.
void BindIndexRow(sqlite3_stmt* q, const Index& ix) {
  std::string fl, df;
  for (size_t k = 0; k < ix.fields.size(); k++) {
    fl += (k ? "," : "") + std::to_string(ix.fields[k] + 1);
    df += ix.desc[k] ? '1' : '0';
  }
  sqlite3_bind_int(q, 1, ix.id);
  sqlite3_bind_text(q, 2, vrplat::AnsiToUtf8(ix.name.c_str()).c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 3, vrplat::AnsiToUtf8(ix.tag.c_str()).c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(q, 4, ix.primary);
  sqlite3_bind_int(q, 5, ix.unique);
  sqlite3_bind_int(q, 6, ix.descending);
  sqlite3_bind_int(q, 7, ix.maintained);
  sqlite3_bind_int(q, 8, ix.caseInsensitive);
  sqlite3_bind_text(q, 9, fl.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 10, df.c_str(), -1, SQLITE_TRANSIENT);
}

void BeforeWrite(Table& t, Cursor* writer) {
  t.writes++;  // numbers kept of the records no longer hold
  for (Cursor* c : t.cursors) ParkForWrite(*c, c == writer);
}

// Each write is one transaction; in batch mode the writes share the batch's transaction
// and each keeps its own savepoint, so a failed write undoes only itself.
ZqeResult BeginWrite(Table& t) {
  int rc;
  static const std::string kBegin = "SAVEPOINT zqe_write";
  sqlite3_stmt* s = t.stmts.Get(t.db, kBegin, &rc);
  if (!s) return MapSqlite(rc);
  rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

ZqeResult EndWrite(Table& t, ZqeResult r) {
  int rc;
  if (r != ZQE_OK) {
    sqlite3_stmt* s = t.stmts.Get(t.db, "ROLLBACK TO zqe_write", &rc);
    if (s) {
      sqlite3_step(s);
      sqlite3_reset(s);
    }
  }
  static const std::string kRelease = "RELEASE zqe_write";
  sqlite3_stmt* s = t.stmts.Get(t.db, kRelease, &rc);
  if (!s) return r ? r : MapSqlite(rc);
  rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (r == ZQE_OK && rc != SQLITE_DONE) {
    Exec(t.db, "ROLLBACK");
    return MapSqlite(rc);
  }
  return r;
}

ZqeResult SaveAutoInc(Table& t) {
  if (!t.autoDirty) return ZQE_OK;
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, "INSERT OR REPLACE INTO zqe_table(key, value) VALUES (?1, ?2)", &rc);
  if (!q) return MapSqlite(rc);
  for (auto& a : t.autoNext) {
    std::string key = "autoinc:" + std::to_string(a.first);
    sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(q, 2, a.second);
    rc = sqlite3_step(q);
    sqlite3_reset(q);
    if (rc != SQLITE_DONE) return MapSqlite(rc);
  }
  t.autoDirty = false;
  return ZQE_OK;
}

// Tells the other cursors of the table, through their change callbacks, that it changed.
void NotifyChanged(Table& t, Cursor* writer) {
  t.writes++;
  for (Cursor* c : t.cursors) {
    if (c == writer) continue;
    auto it = S().cursorCallbacks.find({c->handle, DWORD(ZQE_CB_RECORDSCHANGED)});
    if (it != S().cursorCallbacks.end() && it->second.fn)
      it->second.fn(ZQE_CB_RECORDSCHANGED, it->second.client, it->second.buf);
  }
}

// The table a create block describes: its language driver, fields and indexes.
static ZqeResult DescribeNewTable(const ZqeCreateBlock* block, Table& t, std::string& driver) {
  WORD nFields = block->fieldCount;
  const ZqeFieldDesc* fieldsPtr = block->fields;
  const ZqeIndexDesc* indexPtr = block->indexes;
  WORD nIndexes = block->indexCount;
  if (nFields == 0 || !fieldsPtr || nFields > 1024) return ZQE_INVALIDPARAM;
  if (nIndexes && !indexPtr) return ZQE_INVALIDPARAM;
  driver = NativeLangDriverName();
  t.ld = FindDriver(driver.c_str());
  if (!t.ld) {
    driver = kAnsiDriver;
    t.ld = FindDriver(kAnsiDriver);
  }
  // The optional parameter "LANGDRIVER" chooses the table's driver.
  if (block->optParamCount && block->optParamDescs && block->optParamValues && block->optParamCount <= 64) {
    for (WORD i = 0; i < block->optParamCount; i++) {
      ZqeFieldDesc p;
      std::memcpy(&p, block->optParamDescs + i, sizeof p);
      p.name[31] = 0;
      if (sqlite3_stricmp(p.name, "LANGDRIVER") != 0) continue;
      char name[32] = {};
      const char* v = static_cast<const char*>(block->optParamValues) + p.offset;
      std::memcpy(name, v, strnlen(v, std::min<size_t>(p.length ? p.length : 31, 31)));
      if (!name[0]) break;  // empty: the default driver
      const LangDriver* ld = FindDriver(name);
      if (!ld) return ZQE_LDNOTFOUND;
      t.ld = ld;
      driver = name;
      break;
    }
  }
  std::vector<ZqeFieldDesc> descs(nFields);
  std::memcpy(descs.data(), fieldsPtr, nFields * sizeof(ZqeFieldDesc));
  for (WORD i = 0; i < nFields; i++) {
    Field f;
    f.desc = descs[i];
    f.desc.fieldNum = WORD(i + 1);
    f.desc.name[31] = 0;
    if (!f.desc.name[0] || HasControlChar(f.desc.name)) return ZQE_INVALIDPARAM;
    std::memset(f.desc.reserved, 0, sizeof f.desc.reserved);
    if (f.desc.type == ZQE_FLD_BCD) {
      if (f.desc.units1 < 1 || f.desc.units1 > 32) f.desc.units1 = 32;
      if (f.desc.units2 < 0 || f.desc.units2 > f.desc.units1) f.desc.units2 = 0;
    }
    if (FieldBufferLength(f.desc.type, f.desc.subType, f.desc.units1) == 0) return ZQE_BADFIELDTYPE;
    f.nameUtf8 = vrplat::AnsiToUtf8(f.desc.name);
    for (auto& o : t.fields)
      if (sqlite3_stricmp(o.nameUtf8.c_str(), f.nameUtf8.c_str()) == 0) return ZQE_INVALIDPARAM;
    t.fields.push_back(f);
  }
  if (!LayoutTable(t)) return ZQE_BADFIELDTYPE;
  WORD nextId = 1;
  for (WORD x = 0; x < nIndexes; x++) {
    ZqeIndexDesc d;
    std::memcpy(&d, indexPtr + x, sizeof d);
    d.name[260] = 0;
    d.tagName[31] = 0;
    Index ix;
    if (d.primary && t.hasPrimary) return ZQE_INVALIDPARAM;
    if (ZqeResult r = IndexFromDesc(t, d, ix)) return r;
    if (ix.primary) {
      t.hasPrimary = true;
      ix.id = 0;
    } else {
      for (auto& o : t.indexes)
        if (sqlite3_stricmp(o.name.c_str(), ix.name.c_str()) == 0) return ZQE_INDEXEXISTS;
      ix.id = nextId++;
    }
    ix.sqlName = IndexSqlName(ix.id);
    t.indexes.push_back(ix);
  }
  return ZQE_OK;
}

// What names the image of a new table's empty file: its statements, driver and description.
static std::string NewTableImageKey(const std::string& sql, const std::string& driver, const Table& t) {
  std::string imageKey = sql + '\n' + driver;
  for (auto& f : t.fields)
    imageKey += '\n' + f.nameUtf8 + '\t' + std::to_string(f.desc.type) + ',' + std::to_string(f.desc.subType) +
                ',' + std::to_string(f.desc.units1) + ',' + std::to_string(f.desc.units2);
  for (auto& ix : t.indexes) {
    imageKey += '\n' + std::to_string(ix.id) + '\t' + ix.name + '\t' + ix.tag + '\t' +
                std::to_string(ix.primary) + std::to_string(ix.unique) + std::to_string(ix.descending) +
                std::to_string(ix.maintained) + std::to_string(ix.caseInsensitive);
    for (size_t k = 0; k < ix.fields.size(); k++)
      imageKey += ',' + std::to_string(ix.fields[k]) + (ix.desc[k] ? "d" : "");
  }
  return imageKey;
}

// The rows of a new table's description: its settings, fields and indexes.
static bool WriteNewTableDescription(sqlite3* sdb, const Table& t, const std::string& driver) {
  auto step = [&](sqlite3_stmt* q) {
    int r = sqlite3_step(q);
    sqlite3_reset(q);
    return r == SQLITE_DONE;
  };
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(sdb, "INSERT INTO zqe_table(key, value) VALUES (?1, ?2)", -1, &q, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> g(q, sqlite3_finalize);
    if (!q) return false;
    const char* pairs[][2] = {{"format", kFormat}, {"type", "VANDREL"}, {"langdriver", driver.c_str()}};
    for (auto& p : pairs) {
      sqlite3_bind_text(q, 1, p[0], -1, SQLITE_STATIC);
      sqlite3_bind_text(q, 2, p[1], -1, SQLITE_STATIC);
      if (!step(q)) return false;
    }
    for (auto& f : t.fields)
      if (f.desc.subType == ZQE_SUB_AUTOINC) {
        std::string k = "autoinc:" + std::to_string(f.desc.fieldNum);
        sqlite3_bind_text(q, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(q, 2, 1);
        if (!step(q)) return false;
      }
  }
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(sdb, "INSERT INTO zqe_fields VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &q, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> g(q, sqlite3_finalize);
    if (!q) return false;
    for (auto& f : t.fields) {
      const auto& d = f.desc;
      sqlite3_bind_int(q, 1, d.fieldNum);
      sqlite3_bind_text(q, 2, f.nameUtf8.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(q, 3, d.type);
      sqlite3_bind_int(q, 4, d.subType);
      sqlite3_bind_int(q, 5, d.units1);
      sqlite3_bind_int(q, 6, d.units2);
      if (!step(q)) return false;
    }
  }
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(sdb, "INSERT INTO zqe_indexes VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", -1, &q,
                       nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> g(q, sqlite3_finalize);
    if (!q) return false;
    for (auto& ix : t.indexes) {
      BindIndexRow(q, ix);
      if (!step(q)) return false;
    }
  }
  return true;
}

// Builds a table file from a create block beside the final name, then renames it, so a
// failed create leaves nothing behind. 'path' is the host path.
ZqeResult CreateTableFile(const std::string& path, WORD overwrite, const ZqeCreateBlock* block,
                          const std::string& nameForErrors, bool durable,
                          const std::function<ZqeResult(sqlite3*)>& fill, bool privateFile) {
  Table t;
  std::string driver;
  if (ZqeResult r = DescribeNewTable(block, t, driver)) return r;
  WholeTableUse use;  // nobody else has the table it replaces open until it is in place
  if (FileExists(path)) {
    if (!overwrite) return ZQE_FILEEXISTS;
    if (TableInUse(path)) return ZQE_TABLEINUSE;
    if (ZqeResult r = use.Take(S().currentSession, path)) return r;
    if (!IsMadeTable(path)) {  // only a table is replaced; any other file keeps its data
      std::shared_ptr<Table> old;
      ZqeResult r = LoadTable(path, false, old);
      if (r) return r;
    }
    if (unlink(path.c_str()) != 0) return ZQE_WRITEFAILED;
    unlink((path + "-wal").c_str());
    unlink((path + "-shm").c_str());
  } else if (TableInUse(path)) {
    return ZQE_TABLEINUSE;  // a file renamed away while open keeps its log under this name
  }
  (void)nameForErrors;
  std::string tmp = path + ".new";
  unlink(tmp.c_str());
  // A protected table's file is encrypted from its first page on.
  bool encrypted = TakePlannedKey(path, tmp);
  std::string sql =
      "BEGIN; CREATE TABLE zqe_table(key TEXT PRIMARY KEY, value);"
      "CREATE TABLE zqe_fields(num INTEGER PRIMARY KEY, name TEXT NOT NULL, type INTEGER, "
      "subtype INTEGER, size INTEGER, units2 INTEGER);"
      "CREATE TABLE zqe_indexes(id INTEGER PRIMARY KEY, name TEXT, tag TEXT, isprimary INTEGER, isunique INTEGER, "
      "descending INTEGER, maintained INTEGER, caseins INTEGER, fields TEXT, descfields TEXT);";
  t.sortKeys = NeededSortKeys(t);
  sql += RecordsDdl(t, "records") + ";";
  for (auto& ix : t.indexes) sql += IndexDdl(t, ix) + ";";
  // A table that need not be durable starts from the image of the empty file that the same
  // statements and description made before (never an encrypted one: its pages are its key's).
  std::string imageKey;
  std::shared_ptr<const std::string> image;
  if (!durable && !encrypted) {
    imageKey = NewTableImageKey(sql, driver, t);
    image = KeptTableImage(imageKey);
    if (image) {
      int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFile ? 0600 : 0644);
      bool written = fd >= 0 && write(fd, image->data(), image->size()) == ssize_t(image->size());
      if (fd >= 0) close(fd);
      if (!written) {
        unlink(tmp.c_str());
        image.reset();
      }
    }
  }
  // The database library gives the file of a new table (and later its log files, which take
  // the table file's mode) the default mode; a private table's file is made empty first.
  if (privateFile && !image) {
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return ZQE_OPENFAILED;
    close(fd);
  }
  sqlite3* sdb = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &sdb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](ZqeResult code) {
    if (sdb) sqlite3_close_v2(sdb);
    unlink(tmp.c_str());
    return code;
  };
  if (rc != SQLITE_OK) return fail(ZQE_OPENFAILED);
  SetupConnection(sdb);
  if (encrypted) {
    int reserve = int(kCryptReserve);
    if (sqlite3_file_control(sdb, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve) != SQLITE_OK ||
        !Exec(sdb, "PRAGMA page_size = " + std::to_string(kCryptPageSize)))
      return fail(ZQE_WRITEFAILED);
  }
  // A failed create removes the new file, so a table that need not be durable is built
  // without syncs or a journal, each page written once into the file, which no other
  // connection sees until it is in place (so no shared log index either); it is then put in
  // the write-ahead mode its opening would switch it to (with syncs).
  if (!durable && (!Exec(sdb, "PRAGMA synchronous = OFF") || !Exec(sdb, "PRAGMA locking_mode = EXCLUSIVE") ||
                   !Exec(sdb, "PRAGMA journal_mode = OFF")))
    return fail(ZQE_WRITEFAILED);
  if (!image) {
    if (!Exec(sdb, sql, &rc)) return fail(MapSqlite(rc));
    if (!WriteNewTableDescription(sdb, t, driver)) return fail(ZQE_WRITEFAILED);
    if (!Exec(sdb, "COMMIT", &rc)) return fail(MapSqlite(rc));
    if (!imageKey.empty()) {
      sqlite3_int64 size = 0;
      if (unsigned char* bytes = sqlite3_serialize(sdb, "main", &size, 0)) {
        KeepTableImage(imageKey, std::string(reinterpret_cast<const char*>(bytes), size_t(size)));
        sqlite3_free(bytes);
      }
    }
  }
  if (fill)
    if (ZqeResult r = fill(sdb)) return fail(r);
  if (!durable) {
    sqlite3_stmt* q = nullptr;
    bool wal = sqlite3_prepare_v2(sdb, "PRAGMA journal_mode = WAL", -1, &q, nullptr) == SQLITE_OK &&
               sqlite3_step(q) == SQLITE_ROW &&
               sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "wal") == 0;
    sqlite3_finalize(q);
    if (!wal) return fail(ZQE_WRITEFAILED);
  }
  sqlite3_close_v2(sdb);
  sdb = nullptr;
  if (privateFile) {
    // A link is made only where the name is free; a file that came there since the name was
    // chosen is kept and the table goes nowhere near it.
    if (link(tmp.c_str(), path.c_str()) != 0) return fail(errno == EEXIST ? ZQE_FILEEXISTS : ZQE_WRITEFAILED);
    unlink(tmp.c_str());
  } else if (rename(tmp.c_str(), path.c_str()) != 0) {
    return fail(ZQE_WRITEFAILED);
  }
  NoteMadeFrom(path, imageKey);  // "" for a table made otherwise: it is described when loaded
  return ZQE_OK;
}

}  // namespace zqe

using namespace zqe;

// ---- Start and stop ----------------------------------------------------------------------

ZQEAPI ZqeInit(const ZqeStartRecord* start) {
  LOCKED_STATE;
  if (S().started) return Report(ZQE_ALREADYINIT, "");
  // A configuration file that is damaged (or cannot be read) is reported and the engine
  // does not start: running on the defaults would hide the user's aliases.
  char ini[262] = {};
  if (start) std::memcpy(ini, start->iniFile, sizeof start->iniFile);
  if (ZqeResult r = StartConfiguration(ini[0] ? ini : nullptr)) return Report(r, ini);
  S().started = true;
  DWORD h = NewHandle();
  S().sessions[h] = std::make_unique<Session>();
  S().sessions[h]->name = "Default";
  S().currentSession = h;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeExit() {
  LOCKED_STATE;
  NEED_STARTED;
  S().lastHandle = 0;
  S().cursors.clear();
  DropAllLocks();
  DropPrivateDirs();
  S().cursorCallbacks.clear();
  S().refData = nullptr;
  S().refCall = nullptr;
  S().dbs.clear();
  S().sessions.clear();
  S().tables.clear();
  ForgetDescriptions();
  S().currentSession = 0;
  StopConfiguration();
  S().started = false;
  return Report(ZQE_OK, "");
}

// The engine does its deferred work while the system is idle; writes are committed as
// they happen, so there is nothing to do.
ZQEAPI ZqeIdle() {
  LOCKED_STATE;
  NEED_STARTED;
  return Report(ZQE_OK, "");
}

// ---- Tables ----------------------------------------------------------------------------

ZQEAPI ZqeCreateTable(hZqeDb dbh, WORD overwrite, const ZqeCreateBlock* block) {
  DATABASE_OR_FAIL(dbh);
  if (!block) return Report(ZQE_INVALIDPARAM, "");
  if (IsTextDriver(block->tableType)) return Report(CreateTextFile(*db, block), block->tableName);
  if (IsServerDatabase(*db)) return Report(CreateServerTable(*db, overwrite, block), block->tableName);
  char nameBuf[262];
  std::memcpy(nameBuf, block->tableName, 261);
  nameBuf[261] = 0;
  std::string path;
  char typeBuf[33] = {};
  std::memcpy(typeBuf, block->tableType, 32);
  bool dbase = strcasecmp(typeBuf, "DBASE") == 0;
  {
    // A dBASE table's name without extension is a ".DBF" file.
    std::string n = nameBuf;
    size_t cut = n.find_last_of("\\/:");
    std::string base = cut == std::string::npos ? n : n.substr(cut + 1);
    if (dbase && !base.empty() && base.find('.') == std::string::npos && n.size() + 4 < sizeof nameBuf)
      std::strcat(nameBuf, ".DBF");
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && strcasecmp(base.c_str() + dot, ".DBF") == 0) dbase = true;
  }
  if (!TablePath(*db, nameBuf, path)) return Report(TablePathError(nameBuf), nameBuf);
  if (dbase) return Report(CreateDbaseFile(path, overwrite, block), nameBuf);
  // A table with a master password is protected, and its file encrypted.
  if (block->password[0]) PlanFileKey(path, NewFileKey(), uint32_t(block->secCount) + 1);
  ZqeResult r = CreateTableFile(path, overwrite, block, nameBuf);
  DropPlannedKey(path);
  if (!r && (r = StoreCreateRules(*db, path, block)) != ZQE_OK && !TableInUse(path)) {
    unlink(path.c_str());  // a table without its checks or passwords is not kept
    unlink((path + "-wal").c_str());
    unlink((path + "-shm").c_str());
  }
  return ReportLock(r, nameBuf);  // a table it would replace that another user holds is named
}

ZQEAPI ZqeCreateTempTable(hZqeDb dbh, const ZqeCreateBlock* block, hZqeCur* cur) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!cur || !block) return Report(ZQE_INVALIDPARAM, "");
  *cur = 0;
  NEED_DATABASE(dbh);
  Session* ses = CurrentSessionRec();
  std::string dir = ses && !ses->privateDir.empty() ? ses->privateDir : db->dir;
  static unsigned counter = 0;
  std::string path;
  ZqeResult r;
  int tries = 0;
  do {
    do {
      char name[64];
      std::snprintf(name, sizeof name, "/_zqe%u_%u.DB", unsigned(getpid()), ++counter);
      path = dir + name;
    } while (FileExists(path));
    // Made exclusively, the user's alone: a name taken between the choice and the make is
    // passed over for the next.
    r = CreateTableFile(path, 0, block, block->tableName, true, nullptr, true);
  } while (r == ZQE_FILEEXISTS && ++tries < 1000);
  if (r) return Report(r, block->tableName);
  std::string dos = vrplat::DosPathOf(path);
  r = ZqeOpenTable(dbh, dos.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, cur);
  if (r) {
    unlink(path.c_str());
    return Report(r, block->tableName);
  }
  Cursor* c = GetCursor(*cur);
  c->table->temporary = true;
  c->name = block->tableName;
  return Report(ZQE_OK, "");
}

// Opens the table a table operation names (through its cursor when one is given).
ZqeResult zqe::TableFor(Database* db, hZqeCur curh, const char* tableName, std::shared_ptr<Table>& t,
                       std::string& path) {
  if (curh) {
    Cursor* c = GetCursor(curh);
    if (!c || c->isList) return ZQE_INVALIDHNDL;
    t = c->table;
    path = t->path;
    return ZQE_OK;
  }
  if (!db) return ZQE_OPENDBFIRST;
  return ShareNamedTable(*db, tableName, false, t, &path);
}
