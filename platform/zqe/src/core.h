// The engine's inner records: tables (one SQLite connection per table file, shared by the
// cursors on it), their fields and indexes, cursors and their walks, sessions and databases.
#pragma once
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "sqlquote.h"
#include "zqe/zqe.h"
#include "zqeinternal.h"

namespace zqe {

struct Cursor;
struct LangDriver;
struct TextCursor;
struct Filter;
struct Transaction;
struct DbaseTable;
struct PgTable;
struct PgServer;

struct Field {
  ZqeFieldDesc desc{};
  std::string nameUtf8;
};

// An index: its key fields (0-based), per-field descending flags, and the SQLite index
// that keeps it ("" for the order of the row ids).
struct Index {
  WORD id = 0;
  std::string name;  // the engine's name (ANSI); the primary index of a native table has ""
  std::string tag;
  bool primary = false, unique = false, descending = false, maintained = true, caseInsensitive = false;
  std::vector<int> fields;
  std::vector<bool> desc;
  std::string sqlName;  // the SQLite index
  // A dBASE key computed from its fields in a way their values' order does not give.
  bool computedKey = false;
  // The hidden column whose order is a computed key's (a dBASE table's key column; "" when
  // the key is its fields' values). An index with one is walked in the order of that column
  // and the record number, and leaves out the records where it is NULL (a FOR condition).
  std::string keyColumn;
  WORD keyColumnId = 0;
  std::string keyExpr;  // a dBASE index's key expression ("" for a key of plain fields)
  std::string keyCond;  // a dBASE tag's FOR condition
};

// Owned prepared statements of one connection, by text.
struct StmtCache {
  std::unordered_map<std::string, sqlite3_stmt*> map;
  sqlite3_stmt* Get(sqlite3* db, const std::string& sql, int* rc);
  void Clear();
  ~StmtCache() { Clear(); }
};

// The header of a table file's shared write-ahead log index, as a connection found it: any
// commit to the file by any connection, in this process or another, changes it.
struct WalStamp {
  bool known = false;
  BYTE header[48] = {};
};

// The state of a table's stored records as one connection sees it: the file's data version
// (another connection's commit moves it), the connection's own changes and the writes this
// process made through the table. Record numbers kept while it holds are still true.
struct RecordsState {
  bool known = false;
  sqlite3_int64 version = 0, changes = 0;
  uint64_t writes = 0;
  bool operator==(const RecordsState& o) const {
    return known && o.known && version == o.version && changes == o.changes && writes == o.writes;
  }
};

// Record numbers kept while the table's records stay as they were (cursor.cpp): counts by
// their conditions, and the row ids in their stored order.
struct KeptNumbers {
  struct Count {
    RecordsState state;
    std::string key;
    DWORD count = 0;
  };
  std::vector<Count> counts;
  RecordsState rowidsState;
  bool dense = false;  // the row ids are 1 to the count: each record's number is its row id
  std::vector<sqlite3_int64> rowids;
};

struct Table {
  sqlite3* db = nullptr;
  std::string path;  // host path of the file
  mutable std::string taggedPath;  // the path pathTag is of (bookmarks carry the tag)
  mutable DWORD pathTag = 0;
  std::string tableType = "VANDREL";
  std::string langDriver;
  const LangDriver* ld = nullptr;  // the table's language driver: record text and index order
  std::vector<Field> fields;
  std::vector<Index> indexes;  // indexes[0] is the primary index when the table has one
  // The stored sort-key columns of the records (field, case-blind): the order of an index
  // on a text field. A text field without its column (a table file of the former form
  // that could not be converted) orders by the driver's collation instead.
  std::set<std::pair<int, bool>> sortKeys;
  bool hasPrimary = false;
  WORD recSize = 0, recBufSize = 0;
  WORD rowIdOffset = 0;  // 8-byte row id of the record a buffer holds (0: new)
  bool writable = true;
  bool wal = false;  // the file is kept with a write-ahead log and its shared index
  int walCheckpointFrames = 0;  // a commit that leaves this many frames in the log checkpoints it
  uint32_t committedFrames = 0;  // the frames in the log as this connection's last commit left it
  // The cursor whose walk kept its read through its own commit (at most one), with the log
  // index mapping of the connection, which stays while that read is open. Its streamStamp
  // is the index as that commit left it: a cursor call that finds the index changed since
  // gives the read up, so nothing on this connection reads an older file than another
  // connection committed.
  Cursor* keptWalk = nullptr;
  const volatile BYTE* keptIndex = nullptr;
  bool temporary = false;
  int batchDepth = 0;  // writes share one transaction while above 0
  StmtCache stmts;
  std::string insertSql, rowSql;       // the insert and the read of one record by row id
  // The last record update's statement, with the fields it sets and whether it reaches a
  // dBASE table's deleted records.
  std::string updateSql;
  std::vector<bool> updateSet;
  bool updateShowsDeleted = false;
  // Every column stores the value bound to it as bound (a file of UTF-8 text, each field's
  // column of the declared type the engine gives it, no BLOB fields): the row a write
  // leaves is then known from the values written.
  bool storesBound = false;
  sqlite3_stmt* insertStmt = nullptr;  // prepared on first use, owned by stmts
  bool hasAutoInc = false;
  std::map<WORD, sqlite3_int64> autoNext;  // next auto-increment number by field, once read
  bool autoDirty = false;                  // autoNext is ahead of the file
  std::set<WORD> autoScanned;              // fields whose largest stored number was read
  std::vector<Cursor*> cursors;
  // Counts the changes of the fields, indexes and sort-key columns of the open table, so that
  // what a cursor made of them is made again.
  uint64_t shape = 0;
  uint64_t writes = 0;  // writes of this process through the table, and refreshes of a server table
  KeptNumbers numbers;
  // The last column summary taken over every record, kept while the file is as it was.
  struct {
    WORD field = 0;
    sqlite3_int64 dataVersion = -1, changes = -1;
    ZqeColumnSummary value{};
  } summary;
  std::shared_ptr<struct Rules> rules;  // validity checks and referential integrity, read on first use
  // A dBASE table: its file, read and written through the virtual table "records".
  std::shared_ptr<DbaseTable> dbase;
  // A table on a server: read and written through the virtual table "records" (pgsql.h).
  std::shared_ptr<PgTable> server;
  ~Table();
};

enum class Pos { Bof, Eof, On, Crack };

// The state of one BLOB field of a record buffer between open (100) and free (105).
struct BlobState {
  WORD field = 0;
  WORD mode = 0;            // 0 read, 1 read and write
  sqlite3_int64 rowid = 0;  // the stored record the BLOB comes from (0 for a new record)
  bool dirty = false;       // data replaces the stored BLOB at the next write
  std::vector<BYTE> data;   // the new contents, or a memo's text in the driver's code page
  bool loaded = false;
};

// The range of a cursor on the leading fields of its index.
struct Range {
  bool active = false;
  std::vector<sqlite3_value*> low, high;   // empty: open end
  size_t lowPartial = 0, highPartial = 0;  // characters of the last text field (0 all)
  bool lowIncl = true, highIncl = true;
  uint64_t version = 0;  // counts the clears: the values set since are new
  // What the values were made of: the arguments and the bytes of the buffers they were read
  // from, under that index of the table in that shape (empty: not known).
  std::vector<BYTE> given;
  int givenIndex = -1;
  uint64_t givenShape = 0;
  void Clear();
  ~Range() { Clear(); }
};

struct Cursor {
  DWORD handle = 0;
  DWORD session = 0;
  std::shared_ptr<Table> table;
  std::string name;  // as opened
  WORD openMode = 0, shareMode = 0, translateMode = 0;
  // What the session's passwords allow on the table (everything when it is not protected).
  DWORD rights = 0x1F;
  WORD famRights = 0x0F;
  std::vector<BYTE> fieldRights;  // by field: 0 read and write, 1 read only, 2 none; empty: all
  int index = -1;                 // into table->indexes, -1 the order of the row ids
  Pos pos = Pos::Bof;
  sqlite3_int64 rowid = 0;
  std::vector<sqlite3_value*> at;  // order values of the position: index fields, then row id
  bool atInStream = false;         // the position's values are those of the stream's row
  bool atByRowid = false;          // the position's values are to be read by row id
  bool crackBefore = false;        // a crack just before the position's row (after go to key)
  // The walk: the statement that delivers the next records in one direction.
  sqlite3_stmt* stream = nullptr;
  WalStamp streamStamp;  // the log index before the walk's read began (its read's snapshot or older)
  // The cursor wrote the row the walk stands on in the walk's own read: the walk's copy of
  // its values is older than the stored row, though its place in the walk is the same.
  bool streamRowWritten = false;
  bool streamForward = true;
  int streamLevel = -2;  // the prefix level of the running query; -1 all; -2 none
  int streamPhase = 0;
  std::vector<sqlite3_value*> origin;  // the position the walk started from
  StmtCache stmts;                     // this cursor's walk statements
  Range range;
  std::map<DWORD, BlobState> blobs;  // by BLOB handle
  DWORD nextBlob = 1;
  bool batch = false;
  bool showDeleted = false;  // a dBASE cursor shows the records flagged deleted
  bool batchLock = false;  // batch mode holds the table's write lock for this cursor
  // The records last read into a caller's buffer (row id and a hash of the stored values),
  // for the check that nobody changed a record before this cursor writes it: a ring of the
  // newest reads, oldest at imageNext, a free slot holding row id 0.
  std::array<std::pair<sqlite3_int64, uint64_t>, 16> images{};
  size_t imageNext = 0;
  // The caller's buffer that last received a record, with the record's row id and a count
  // of such reads, for the co-editing library.
  BYTE* lastReadBuffer = nullptr;
  sqlite3_int64 lastReadRowid = 0;
  DWORD lastReads = 0;
  // The bytes of the record a writable cursor read last (row id 0: none), so that a write
  // sets only the fields the caller changed and leaves the indexes of the others alone.
  std::vector<BYTE> readImage;
  sqlite3_int64 readImageRowid = 0;
  // A list cursor holds fixed records instead of a table.
  bool isList = false;
  std::vector<std::vector<BYTE>> list;
  WORD listRecSize = 0;
  long listPos = -1;  // -1 before first, size() after last
  // Filters in the order added (a clone shares them); the active ones restrict walks,
  // counts, seeks and bookmarks.
  struct FilterUse {
    DWORD handle = 0;
    std::shared_ptr<Filter> filter;
    bool active = false;
  };
  std::vector<FilterUse> filters;
  // A cursor of the text driver (textdrv.h): a list cursor whose records are a text file's.
  std::shared_ptr<TextCursor> text;
  // The sequence numbers of the records the moves since a known place reached (the newest
  // ones, by row id): that place's number (or the count, from the end) plus an offset, true
  // while the records are in `state` and the cursor's order and conditions are those of `key`.
  // `parks` is the cursor's count of walks given up when the key was last found to hold:
  // every change of the order or the conditions gives the walk up first.
  struct {
    bool valid = false, fromEnd = false;
    // a window of rows read around a record and the return to it (a ring, row id 0: none)
    std::array<std::pair<sqlite3_int64, int64_t>, 256> places{};
    size_t newest = 0;
    // a bit for each row id of the ring (PlaceBit), so that a record it lacks is known at once
    uint64_t mask = 0;
    RecordsState state;
    std::string key;
    uint64_t parks = 0;
  } seq;
  uint64_t parks = 0;  // walks given up (Park)
  // The WHERE clause the cursor's conditions make (the range, the active filters, the deleted
  // records shown, the condition of its index) with the values it binds, and the key of the
  // order over them, kept while the conditions and the table's shape are those they were
  // made of (cursor.cpp). The filters kept are held, so none is taken for another.
  struct {
    bool valid = false, keyed = false;
    const Table* table = nullptr;
    uint64_t shape = 0, range = 0;
    int index = -1;
    bool showDeleted = false;
    std::vector<FilterUse> filters;
    std::string where, orderKey;
    std::vector<sqlite3_value*> values;  // not owned
    // a walk's statement up to its level's terms, and its order forward and backward
    std::string walkHead, walkOrder[2];
  } conditions;
  ~Cursor();
  void ClearAt();
  void EndStream();
};

struct Callback {
  ULONG_PTR client = 0;
  WORD bufLen = 0;
  void* buf = nullptr;
  ZqeCallbackFn fn = nullptr;
};

struct Session {
  std::string name;
  std::string privateDir;  // host folder
  WORD retry = 5;
  std::vector<std::string> passwords;   // given with operation 74, for protected tables
  std::map<DWORD, Callback> callbacks;  // by kind
};

struct Database {
  DWORD session = 0;
  std::string dir;  // host folder
  std::string type = "STANDARD";
  WORD openMode = 0, shareMode = 0;
  std::shared_ptr<Transaction> xact;  // the running transaction; rolled back when dropped
  std::shared_ptr<PgServer> server;   // the connection of a server database (pgsql.h)
  // The connection its queries run on, kept between runs with their table files attached
  // (stmt.cpp); closed with the database.
  std::shared_ptr<struct QueryConnection> queryConn;
  DWORD sqlTrace = 0;  // SQL trace options (ZQE_DBPROP_SQLTRACE)
};

// The engine's mutex: one thread holds it at a time and may take it again while it does. Every
// engine call takes it and gives it back, so taking it free is one atomic operation; a thread
// that finds it held sleeps until it is given back.
class EngineMutex {
 public:
  void lock() {
    const std::thread::id me = std::this_thread::get_id();
    // Only this thread sets itself as the holder, so seeing itself there means it holds it.
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    int free = 0;
    if (!state_.compare_exchange_strong(free, 1, std::memory_order_acquire)) wait();
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }
  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
  }

 private:
  void wait() {
    while (state_.exchange(2, std::memory_order_acquire) != 0) state_.wait(2, std::memory_order_relaxed);
  }
  std::atomic<int> state_{0};  // 0 free, 1 held, 2 held and a thread may be waiting
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // read and written only by the holder
};

struct State {
  EngineMutex lock;
  int lockDepth = 0;  // how deep its holder holds the lock; read and written only by the holder
  bool started = false;
  DWORD nextHandle = 0x100;
  std::map<DWORD, std::unique_ptr<Session>> sessions;
  DWORD currentSession = 0;
  std::map<DWORD, std::unique_ptr<Database>> dbs;
  std::map<DWORD, std::unique_ptr<Cursor>> cursors;
  DWORD lastHandle = 0;  // the cursor asked for last, so a walk finds it at once
  Cursor* lastCursor = nullptr;
  std::map<std::string, std::weak_ptr<Table>> tables;           // by the file (ShareTable)
  std::map<std::pair<DWORD, DWORD>, Callback> cursorCallbacks;  // by (cursor, kind)
  // The client's resolver of the references in the records of callback kinds 9 and 19.
  ZqeRefDataFn refData = nullptr;
  ZqeRefCallFn refCall = nullptr;
};

State& S();
ZqeResult MapSqlite(int rc);
bool Exec(sqlite3* db, const std::string& sql, int* rcOut = nullptr);
// The log index header of a table in write-ahead mode as it stands now, read from the
// connection's own mapping of it; not known when the table keeps no such index.
WalStamp ReadWalStamp(Table& t);
// The log index header as the mapping of the connection's log index holds it.
WalStamp ReadWalStampAt(const volatile BYTE* index);
// Whether the log index still holds the header of stamp s (known, both copies equal).
bool WalStampHolds(const volatile BYTE* index, const WalStamp& s);
// The connection's mapping of its log index (null when it has none).
const volatile BYTE* WalIndexOf(Table& t);
// Gives the kept walk's read up when another connection committed since (see keptWalk).
void CheckKeptWalk(Table& t);
// The frames in the log when the header was read.
uint32_t WalFrames(const WalStamp& s);
ZQETESTAPI bool FileExists(const std::string& p);
// The first bytes of a file (at most n), read so that this process's locks on it stay
// (filehead.cpp); how many were read, 0 when it cannot be read.
size_t ReadFileHead(const std::string& path, void* buf, size_t n);
Cursor* GetCursor(hZqeCur h);
Database* GetDb(hZqeDb h);
// The table files the kept query connections hold that are no longer at their paths
// (moved, replaced or deleted) are let go, before any file is opened: a connection that
// opens a file this process still holds under another name would share its log index.
void LetGoOfMovedQueryFiles();
Session* CurrentSessionRec();

// Text between the record buffer's code page and the file's UTF-8.
// Whether text is plain ASCII (the same bytes in every code page and in UTF-8).
bool IsAscii(const char* s, size_t n);
std::string ToUtf8(const Table& t, const char* text, size_t len);
void FromUtf8(const Table& t, const char* utf8, size_t len, char* dest, size_t destSize);
void SetupConnection(sqlite3* db);
// zqe_memotext(value, driver number): the plain text of a formatted memo that criteria
// compare (qbe_functions.cpp).
void RegisterMemoText(sqlite3* db);
// zqe_summary(value): a column summary in one pass (cursor.cpp).
void RegisterColumnSummary(sqlite3* db);

// Tables.
ZqeResult LoadTable(const std::string& path, bool readOnly, std::shared_ptr<Table>& out);
ZqeResult ShareTable(const std::string& path, bool readOnly, std::shared_ptr<Table>& out);
bool TableInUse(const std::string& path);
bool TablePath(const Database& db, const char* name, std::string& path);
// The code a name that TablePath refuses answers: ZQE_INVALIDFILENAME for characters a file
// name cannot hold, else ZQE_INVALIDPARAM.
ZqeResult TablePathError(const char* name);
// The host path of the table a name designates: ZQE_OK, or TablePathError's code for a name
// TablePath refuses.
ZqeResult NamedTablePath(const Database& db, const char* name, std::string& path);
// The open preamble of the operations that take a table by name: its path (NamedTablePath),
// ZQE_NOSUCHTABLE when no table is there, else the table shared (ShareTable).
ZqeResult ShareNamedTable(const Database& db, const char* name, bool readOnly, std::shared_ptr<Table>& t,
                          std::string* path = nullptr);
// The table of an operation given a cursor (curh) or a table's name: ZQE_INVALIDHNDL for a
// cursor that is none or a list, ZQE_OPENDBFIRST without a database, else ShareNamedTable's.
ZqeResult TableFor(Database* db, hZqeCur curh, const char* tableName, std::shared_ptr<Table>& t, std::string& path);
// An index's name in the table's store, the statement that makes it, and its row of the
// description table bound to a statement.
std::string IndexSqlName(WORD id);
std::string IndexDdl(const Table& t, const Index& ix);
void BindIndexRow(sqlite3_stmt* q, const Index& ix);
// Of records.cpp: a field's length in the record buffer (0: a type the engine does not store),
// the column affinity its values are stored with, a table's sort-key column parsed from its
// name, and the call that makes a text's sort key.
WORD FieldBufferLength(WORD type, WORD subType, SHORT size);
const char* FieldAffinity(const ZqeFieldDesc& d);
bool ParseSortKeyColumn(const std::string& name, std::pair<int, bool>& key);
std::string SortKeyCall(const Table& t, const std::string& arg, bool caseBlind);
std::string SelectList(const Table& t);
// Lays out the record buffer of the table's fields; false when it does not fit.
bool LayoutTable(Table& t);
// A hash of the stored values of a row (every column after the row id, type and value),
// kept in memory only: the image of a record as read, compared with the stored row before
// a write.
class RowHash {
 public:
  void Add(sqlite3_value* v) { Add(v, sqlite3_value_type(v)); }
  // The same for a value whose type was asked already.
  void Add(sqlite3_value* v, int type) {
    switch (type) {
      case SQLITE_INTEGER: AddInt(sqlite3_value_int64(v)); break;
      case SQLITE_FLOAT: AddDouble(sqlite3_value_double(v)); break;
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        const BYTE* b = static_cast<const BYTE*>(sqlite3_value_blob(v));
        AddBytes(sqlite3_value_type(v), b, b ? size_t(sqlite3_value_bytes(v)) : 0);
        break;
      }
      default: AddNull(); break;
    }
  }
  // The same for a value given by its type and contents.
  void AddNull() { Word(uint64_t(SQLITE_NULL)); }
  void AddInt(sqlite3_int64 v) {
    Word(uint64_t(SQLITE_INTEGER));
    Word(uint64_t(v));
  }
  void AddDouble(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    Word(uint64_t(SQLITE_FLOAT));
    Word(bits);
  }
  void AddBytes(int type, const BYTE* b, size_t n) {  // SQLITE_TEXT or SQLITE_BLOB
    Word(uint64_t(type));
    Word(n);
    for (; n >= 8; b += 8, n -= 8) {
      uint64_t w;
      std::memcpy(&w, b, 8);
      Word(w);
    }
    if (n) {
      uint64_t w = 0;
      std::memcpy(&w, b, n);
      Word(w);
    }
  }
  uint64_t Value() const { return h_; }

 private:
  void Word(uint64_t v) {
    h_ = (h_ ^ v) * 0x9E3779B97F4A7C15ull;
    h_ ^= h_ >> 29;
  }
  uint64_t h_ = 1469598103934665603ull;
};

// Whether the cursor may write its table (opened for writing, the table file writable).
inline bool CanWrite(const Cursor& c) { return c.openMode != 1 && c.table->writable; }

// Reads the row of a statement (rowid, fields...) into a record buffer; with `hash`, also
// the row's RowHash.
void RowToBuffer(const Table& t, sqlite3_stmt* s, BYTE* rec, uint64_t* hash = nullptr);
void BindField(const Table& t, sqlite3_stmt* s, int n, size_t i, const BYTE* rec);
// The same for a record that stays where it is until the statement is reset and its
// bindings cleared: texts and bytes held in the record are bound there, not copied.
void BindFieldInPlace(const Table& t, sqlite3_stmt* s, int n, size_t i, const BYTE* rec);
// Adds to h the value field i of a record buffer is stored as when BindField binds it, and
// answers true, when that value is known without reading it back (see storesBound);
// false when the column could store it otherwise.
bool HashBoundField(const Table& t, size_t i, const BYTE* rec, RowHash& h);
// The stored sort-key column of text field `field` (0-based) in its case-exact or case-blind form.
std::string SortKeyColumnName(int field, bool caseBlind);
std::string OrderExpr(const Table& t, const Index* ix, size_t k);  // k-th order column
// The value to compare with order column k for the SQL parameter 'param' (a field value):
// the sort key of a text, else the parameter itself.
std::string OrderValue(const Table& t, const Index* ix, size_t k, const std::string& param);
// " COLLATE <driver>" for a text field k, else "": the index's order of two field values.
std::string OrderCollation(const Table& t, const Index* ix, size_t k);
// The sort-key columns the table's indexes need.
std::set<std::pair<int, bool>> NeededSortKeys(const Table& t);
// Rebuilds the records of a table with the sort-key columns 'keys' and recreates its
// indexes over them, inside the caller's transaction; the row ids stay.
ZqeResult RebuildRecords(Table& t, const std::set<std::pair<int, bool>>& keys);
bool OrderDescending(const Index* ix, size_t k);
// Every cursor of the table gives up its walk before the table is written.
void BeforeWrite(Table& t, Cursor* writer);
ZqeResult BeginWrite(Table& t);
ZqeResult EndWrite(Table& t, ZqeResult r);
// Writes the auto-increment counters into the table's description.
ZqeResult SaveAutoInc(Table& t);
void NotifyChanged(Table& t, Cursor* writer);

int FindIndex(const Table& t, const char* name, const char* tag, WORD id);  // -1 row order, -2 none
// The index a description asks for on the table's fields, checked (its id not yet given).
ZqeResult IndexFromDesc(const Table& t, const ZqeIndexDesc& d, Index& ix);

// Cursors.
// Keeps the position's values and ends the walk (before the table is written).
void Park(Cursor& c);
// The same before a write; the writer keeps a position it has not needed to read yet.
void ParkForWrite(Cursor& c, bool writer);
ZqeResult StandOn(Cursor& c, sqlite3_int64 rowid, BYTE* rec);
// Stands on a record just written; its order values are read when first needed.
void StandOnWritten(Cursor& c, sqlite3_int64 rowid);
ZqeResult Step(Cursor& c, bool forward, BYTE* rec);
DWORD NewHandle();
ZqeResult MakeListCursor(WORD recSize, std::vector<std::vector<BYTE>> recs, hZqeCur* cur);
// A new record buffer: every field blank, then the table's defaults (ZqeInitRecord).
void InitRecord(Table& t, BYTE* rec);
// A value in the record's form put into a field that is not a BLOB (ZqePutField):
// ZQE_INVALIDPARAM, the record unchanged, when the field cannot hold it.
ZqeResult PutFieldValue(const ZqeFieldDesc& d, BYTE* rec, const void* src);
ZqeResult WriteBlobs(Cursor& c, BYTE* rec, sqlite3_int64 rowid);
void DropBlobs(Cursor& c, const BYTE* rec);
bool IsBlobType(WORD type);
bool IsMemo(const ZqeFieldDesc& d);

// Filters: the active filters' condition (" AND (...)" or "") with its values appended
// (owned by the filters); whether the row of a statement (rowid, fields...) passes the
// active filter functions; whether the stored record passes every active filter.
std::string FilterWhere(const Cursor& c, std::vector<sqlite3_value*>& values);
bool HasFilterFunctions(const Cursor& c);
// The file's data version on the table's connection (PRAGMA data_version): it moves when
// another connection commits.
bool DataVersion(Table& t, sqlite3_int64* v);
bool PassesFilterFunctions(Cursor& c, sqlite3_stmt* row);
ZqeResult RowPassesFilters(Cursor& c, sqlite3_int64 rowid, bool* passes);

// Builds a table file from a create block (written beside the path, then renamed). A table
// that is not durable (a private answer, made again by every run) is written without waiting
// for the disk and is in the write-ahead mode from the start. fill, when given, writes the
// new table's first records over its connection before it is put in place. A private table
// (a temporary table of one user) is the owner's alone (mode 0600) and is put in place only
// where no file of its name is, atomically: a name that is taken answers ZQE_FILEEXISTS.
ZqeResult CreateTableFile(const std::string& path, WORD overwrite, const ZqeCreateBlock* block,
                          const std::string& nameForErrors, bool durable = true,
                          const std::function<ZqeResult(sqlite3*)>& fill = nullptr, bool privateFile = false);

// The companion files of a table's family that follow it when it is renamed, copied or
// deleted: its view-settings files and the members entered by their ending (not its lock
// file). Names of files beside the table, as they are on disk (family.cpp).
std::vector<std::string> FamilyCompanions(Table& t, const std::string& tablePath);
// A native field descriptor in its physical form: the id of the native field-type list
// instead of the logical type (translate.cpp).
void ToPhysicalDesc(ZqeFieldDesc& d);
// Field i's descriptor in the types of the table's driver (a dBASE field's with its width and
// decimals).
ZqeFieldDesc PhysicalFieldDesc(const Table& t, size_t i);

// Transactions: a table opened in a database with a running transaction joins it.
void JoinTransaction(Database& db, const std::shared_ptr<Table>& t);

}  // namespace zqe

namespace zqe {
// Holds the engine's mutex and counts how deep this thread holds it, so that a wait for
// another user's lock can let go of it entirely (lock.cpp).
struct StateGuard {
  StateGuard() {
    State& s = S();
    s.lock.lock();
    s.lockDepth++;
  }
  ~StateGuard() {
    State& s = S();
    s.lockDepth--;
    s.lock.unlock();
  }
  StateGuard(const StateGuard&) = delete;
  StateGuard& operator=(const StateGuard&) = delete;
};
}  // namespace zqe
#define LOCKED_STATE ::zqe::StateGuard guard_
#define NEED_STARTED \
  if (!::zqe::S().started) return ::zqe::Report(ZQE_NOTINITIALIZED, "")
// The open database a handle names, as `db`; ZQE_OPENDBFIRST when it names none.
#define NEED_DATABASE(h)                 \
  ::zqe::Database* db = ::zqe::GetDb(h); \
  if (!db) return ::zqe::Report(ZQE_OPENDBFIRST, "")
#define DATABASE_OR_FAIL(h) \
  LOCKED_STATE;             \
  NEED_STARTED;             \
  NEED_DATABASE(h)
#define CURSOR_OR_FAIL(h)                                         \
  LOCKED_STATE;                                                   \
  NEED_STARTED;                                                   \
  ::zqe::Cursor* c = ::zqe::GetCursor(h);                         \
  if (!c || c->isList) return ::zqe::Report(ZQE_INVALIDHNDL, ""); \
  ::zqe::Table& t = *c->table;                                    \
  (void)t
