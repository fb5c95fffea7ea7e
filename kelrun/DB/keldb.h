// The database objects of Kelscript: the script classes Database (32), Session (38), Table (36)
// and TCursor (31) over the engine and the database services, and the services they share (the
// method bracket, result reports, the run time's default Database and Session, field-type and
// table-type vocabulary, table names).
//
// A value image keeps a 32-bit handle of its native object (never a pointer); the object is made
// on first use and released when the value is cleared, so a value whose frame goes away leaves
// nothing behind. A stale or unknown handle raises the internal error.
#pragma once
#include "kelrun/kelrunapi.h"
#include <windows.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/tablelink.h"
#include "kelrun/DB/interpreter.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"
#include "zqe/zqe.h"

#pragma pack(push, 1)
// The images: the header, the object handle, the rest of the class's stated size.
struct kelTableReference : kelDatum {
  std::uint32_t object;
  std::uint32_t pairHigh, pairLow;  // the pair words of value slots 352 and 353
  std::uint8_t reserved[54];
};
struct kelDBReference : kelDatum {
  std::uint32_t object;
  std::uint8_t reserved[52];
};
struct kelSessionValue : kelDatum {
  std::uint32_t object;
  std::uint8_t reserved[24];
};
struct kelTableValue : kelDatum {
  std::uint32_t object;
  std::uint8_t reserved[86];
};
#pragma pack(pop)
static_assert(sizeof(kelTableReference) == 72 && sizeof(kelDBReference) == 62);
static_assert(sizeof(kelSessionValue) == 34 && sizeof(kelTableValue) == 96);

namespace keldb {

// ---- Codes ------------------------------------------------------------------------------------
enum : WORD {
  kMsgClass = kelMsgClass,  // the message class of the run time's own codes (engine codes have class 0)
  kCtxTCursor = 35073,
  kCtxTable = 35074,
  kCtxDatabase = 35075,
  kCtxSession = 35076,
  kCtxProcedure = 35082,  // a Table procedure that names its table
  kInternal = 33026,
  kNoMemory = 33025,
  kCreateFailed = 35081,
  kNotInEdit = 35092,
  kCursorNotOpen = 35095,
  kDbNotOpen = 35098,
  kTableNotAttached = 35100,
  kCannotOpenDefaultDb = 35107,
  kDifferentTypes = 35108,
  kCannotCompare = 35109,
  kReadNonexistent = 35111,
  kStoreNonexistent = 35112,
  kBadFieldType = 35113,
  kBlankTableName = 35118,
  kAliasDbMismatch = 35125,
  kNotASession = 35128,
  kLockedInSession = 35129,
  kUnknownError = 35132,
  kMethodFailed = 35133,
  kNoRights = 35142,
  kAliasUndefined = 35143,
  kArrayMismatch = 35146,
  kNoDeletedRecords = 35155,
  kAttachFailed = 35154,
  kUnknownIndex = 35152,
  kNotLocked = 35159,
  kAliasPathMissing = 35178,
  kBadTableName = 35179,
  kStringTooLong = 35066,
  kNotInRuntime = 35062,
  kTransactionMismatch = 33885,
  kTableNotLocked = 35197,
  kNoFieldName = 35090,
  kNoFieldNumber = 35091,
  kNoSuchField = 35156,
  kCannotGetValue = 35158,
  kCannotConvert = 34837,
  kBadIsolation = 35180,
  kNoTransactions = 35181,
  kNoActiveTransaction = 35182,
  kTransactionActive = 35189,
  kUnknownRestart = 34074,
  kNameLockMissing = 35148,
  kBadLockArgument = 35139,
  kBadLockWord = 35198,
  kUnknownDriver = 35168,
  kBadAliasName = 35094,
  kAliasIsProject = 35194,
  kAliasIsPublic = 35195,
  kPathMissing = 35144,
  kAliasInUse = 35145,
  kWorkPathFixed = 35149,
  kServerNoPath = 35174,
  kUnknownProperty = 35173,
  kFileMissing = 35063,
  kNotATableFile = 0x2703,  // the engine's code for a file that is not a table
};

struct DatabaseObj;
struct SessionObj;
struct TableObj;
struct CursorObj;

// ---- Method bracket and reports ---------------------------------------------------------------
// The run-time error stack is the interpreter's; without it (the value layer alone) entries go
// to the value layer's own list and the bracket never unwinds on warnings.
void kelMethodEnter();
void kelMethodLeave();
// The bracket as a scope: entered when made, left when the method returns through it, or
// earlier by leave() (a method that sets its result after the bracket). A method that fails
// raises past it; its failure path has done what the bracket's end would.
// The brackets open now: a method inside one reports its own failures on the error stack, so
// the value-layer warnings of its work stay with the value layer.
extern int gMethodDepth;
class MethodBracket {
 public:
  MethodBracket() : unwinding_(std::uncaught_exceptions()) {
    ++gMethodDepth;
    kelMethodEnter();
  }
  ~MethodBracket() noexcept(false) {
    --gMethodDepth;
    if (!left_ && std::uncaught_exceptions() == unwinding_) leave();
  }
  MethodBracket(const MethodBracket&) = delete;
  MethodBracket& operator=(const MethodBracket&) = delete;
  void leave() {
    left_ = true;
    kelMethodLeave();
  }

 private:
  int unwinding_;
  bool left_ = false;
};
[[noreturn]] void kelMethodFailed(const char* method);
void kelMethodFailedWarning(const char* method);
void kelWarnCode(int cls, int code, const char* text = nullptr);
void kelWarnCodeNumber(int cls, int code, std::int32_t number);
// A message with a number and then a text.
void kelWarnCodeNumberText(int cls, int code, std::int32_t number, const char* text);
// A message with a text and then a number.
void kelWarnCodeTextNumber(int cls, int code, const char* text, std::int32_t number);
// A message with two text arguments.
void kelWarnCode2(int cls, int code, const char* first, const char* second);
// 34837: a value that does not convert to the class.
void kelWarnConversion(kelDatum* value, int toClass);
void kelErrorCode(int cls, int code, const char* text = nullptr);
// The interpreter's error stack and session (kelSetInterpreterHooks), or null without one.
KELTESTAPI const kelInterpreterHooks* kelInterpreter();
[[noreturn]] void kelRaiseCode(int cls, int code, const char* text = nullptr, std::int32_t number = 0);
void kelWarnResult(int result);
void kelErrorResult(int result);
// The warning that names where a method failed: its context (kCtxTCursor, kCtxTable, ...) with
// the method's name when the message takes it.
void kelWarnContext(int context, const char* method = nullptr);
// A result's own warning (unless it is the context itself), then the context's; nothing for 0.
KELTESTAPI void kelWarnResultIn(int result, int context);
// As kelWarnResultIn, the method's name the text of both (kInternal has no warning of its own).
KELTESTAPI void kelWarnMethodResult(int result, int context, const char* method);
// The message class of a result code: 0 for an engine code, kMsgClass otherwise.
KELTESTAPI int kelResultClass(int result);
// Whether warnings make a method unwind (the running script traps them).
bool kelTrappingWarnings();

// ---- Field types, table types, names, lock words -----------------------------------------------
KELTESTAPI WORD kelParseNativeFieldType(const char* text);
KELTESTAPI WORD kelParseDbaseFieldType(const char* text);
KELTESTAPI WORD kelParseOtherFieldType(const char* text);
// The reported name of a logical type and subtype; null for none.
KELTESTAPI const char* kelFieldTypeName(WORD type, WORD subType);
// The type of a field named for a create, matched against the driver's own list (operation 86)
// and the synonym tables. size and decimals are in and out (23333: not given). 0 when none matched.
KELTESTAPI WORD kelMakeFieldDesc(const char* tableType, const char* level, const char* typeText, bool restructure,
                                 ZqeFieldDesc* desc, SHORT size, SHORT decimals);
bool kelLacksExtension(const char* name);
// Fills an empty table type from the name's extension ("" or "db": VANDREL, "dbf": DBASE).
KELTESTAPI void kelDefaultTableType(const char* name, char* type, int size);
bool kelIsReadLockWord(const char* w);
bool kelIsWriteLockWord(const char* w);
bool kelIsFullLockWord(const char* w);
bool kelIsExclusiveLockWord(const char* w);
// The engine's lock kind of a lock word (read 2, write 1, full and exclusive 3); 0 for no word.
KELTESTAPI WORD kelLockKindOfWord(const char* w);
bool kelIsWorkAlias(const char* name);
bool kelIsPrivAlias(const char* name);
// The full names (at most 260 characters, into out) of the private side tables of the batch
// moves, KEYVIOL, PROBLEMS and CHANGED, through the session's aliases; 0 or the failure's code.
WORD kelKeyViolTableName(VNMSession* session, char* out);
WORD kelProblemsTableName(VNMSession* session, char* out);
WORD kelChangedTableName(VNMSession* session, char* out);
// The isolation level of a transaction word ("RepeatableRead", "DirtyRead", "ReadCommitted", in
// any case); -1 for another word.
int kelIsolationOfWord(const char* word);
bool kelStandardTransactionsAllowed();
// The full name of a table of a session and engine database: raises 35179 and 35066 for a name
// over 260 characters; true when the name could be expanded.
KELTESTAPI bool kelResolveTableNameIn(VNMSession* session, hZqeDb db, const char* name, std::string* out);
// Value equality of two values for locate: 1, 0 (with *error set when not comparable), -1 for a
// missing text.
KELTESTAPI int kelValuesEqual(int* error, kelDatum* a, kelDatum* b, bool ignoreCase);

// ---- The transaction descriptor ---------------------------------------------------------------
struct XactDesc {
  std::string name;
  bool hasName = false;
  int level = 2;
  hZqeXact handle = 0;  // the active transaction's engine handle
  void reset() {
    level = 2;
    name.clear();
    hasName = false;
  }
  int begin(hZqeDb db, int isolation, const char* transactionName);
  int end(hZqeDb db, int mode);
  bool isActive(hZqeDb db) const;
};

// ---- Native objects ----------------------------------------------------------------------------
struct SessionObj {
  VNMSession* session = nullptr;
  bool owned = false;  // a session of its own (opened by name), freed on close
  std::vector<DatabaseObj*> databases;
  std::vector<CursorObj*> lockingCursors;  // cursors that hold table locks taken through it
  bool ignoreCaseInLocate = false;
  bool advancedWildCards = false;
  bool blankAsZeroSet = false;  // blankAsZero(true) without a Session (the default Session only)
};

struct DatabaseObj {
  VNMSession* session = nullptr;
  std::string password;
  bool hasPassword = false;
  std::vector<CursorObj*> cursors;
  std::vector<TableObj*> tables;
  SessionObj* owner = nullptr;
  int restartOption = 0;
  XactDesc* xact = nullptr;
  VNMAlias* record = nullptr;
  hZqeDb db = 0;
  // A Table's private Database (opened for the alias of its name) is shared by the Table and the
  // cursors opened through it; the last of them to let it go closes and deletes it.
  bool privateShared = false;
  int holders = 0;
  bool isOpen() const { return record && db; }
  int openByAlias(const char* alias, VNMSession* s);
  int openInSession(const char* alias, SessionObj* s);
  // Opens with the driver parameters of a DynArray (name to value); a "Password" parameter (any
  // case) is this open's password, kept until close.
  int openWithParams(const char* alias, VNMSession* s, kelDatum* params);
  int close(bool keepRegistration);
  void unregisterCursor(CursorObj* c);
  void registerCursor(CursorObj* c);
  void unregisterTable(TableObj* t);
  void registerTable(TableObj* t);
  bool isServer() const;
  int beginTransaction(int level);
  int endTransaction(int mode);
  bool transactionActive() const;
};

// Drops one holder's share of a Table's private Database (and the pointer to it); the last share
// closes and deletes it.
void kelReleasePrivateDb(DatabaseObj*& d);
// A new private Database, held once by the caller.
DatabaseObj* kelNewPrivateDb();

// The request a create statement builds on a Table value: the name, type and Database of the new
// table, its fields and its primary key, and the first failure of a clause (reported at the end).
struct CreateRequest {
  struct Field {
    std::string name;
    ZqeFieldDesc desc;
  };
  std::string name;
  std::string type = "VANDREL";
  bool typeGiven = false;
  DatabaseObj* database = nullptr;
  std::vector<Field> fields;
  std::vector<WORD> keyFields;         // 1-based numbers in fields
  std::string level;                   // VERSIONLEVEL: the table level of the field types
  std::string languageDriver;          // LANGUAGEDRIVER: the table's driver (empty: the default)
  std::vector<ZqeIndexDesc> indexes;   // INDEXSTRUCT: indexes beside the KEY clause's primary key
  std::vector<ZqeRefIntDesc> refInts;  // REFINTSTRUCT: rules to master tables (this one the detail)
  std::vector<ZqeValCheckDesc> valChecks;  // the validity columns of STRUCT, by field number
  std::vector<ZqeSecDesc> secs;        // SECSTRUCT: auxiliary passwords and rights, wiped after the create
  bool protect = false;                // SECSTRUCT gave entries: the table gets the run time's master password
  int pendingError = 0;
  bool noName = true;    // no name was given: the create takes a temporary one
  bool tempName = false;  // the name is a temporary one: the table goes with the request
  bool created = false;
  CreateRequest() = default;
  CreateRequest(const CreateRequest&) = delete;
  CreateRequest& operator=(const CreateRequest&) = delete;
  ~CreateRequest();
  int fieldNumberOf(kelDatum* v) const;
  // Overwrites the passwords the request holds and forgets them.
  void wipeSecrets();
};

struct KELTESTAPI TableObj {
  DatabaseObj* database = nullptr;   // registered with it
  DatabaseObj* privateDb = nullptr;  // opened for the name's alias, one share held
  std::string name;                  // the path part of the parsed name
  std::string fullGiven;             // the name as given, without trailing blanks
  std::string alias;
  std::string type;
  std::string driverName;
  std::string indexName, tagName;
  std::vector<std::string> dbaseIndexes;  // usesIndexes: the index files a dBASE table opens with
  bool showDeleted = false, readOnly = false, exclusive = false;
  CreateRequest* pending = nullptr;  // the create statement's request, owned
  // The generic filter a TCursor opened on the Table applies: (field name or number as text,
  // criterion), in order; kept until dropGenFilter.
  std::vector<std::pair<std::string, std::string>> genFilter;
  bool hasGenFilter = false;
  // The range values a TCursor opened on the Table applies (copies held as AnyType values).
  std::vector<std::shared_ptr<struct HeldValue>> rangeValues;
  // The table locks the Table holds (newest first): a cursor opened on it holds a read or write
  // lock; an exclusive lock is the engine's persistent lock on the name (no cursor).
  struct HeldLock {
    WORD kind;
    CursorObj* cursor;
  };
  std::vector<HeldLock> heldLocks;
  TableObj() = default;
  TableObj(const TableObj&) = delete;
  TableObj& operator=(const TableObj&) = delete;
  ~TableObj();
  int lock(WORD kind);
  int lockPersistent();
  // 35197 when the Table holds no lock of the kind.
  int unlock(WORD kind);
  void unlockAll();
  bool attached() const { return database && !name.empty(); }
  int attach(DatabaseObj* db, const char* name, const char* type);
  int unAttach(bool keepRegistration);
  // The table's name for the table links: the alias form when it had one.
  std::string linkName() const;
  // Empties the DynArray and stores the Table's description under the keys "tablename",
  // "tableType", "initialIndex", "initialTagName" and "showDeleted"; 33026, the DynArray left as
  // it was, when the Table is not attached.
  int describe(kelDatum* dynArray) const;
};

// cursorFlags bits.
enum : std::uint32_t {
  kCfFlyAway = 0x0001,
  kCfAfter = 0x0010,
  kCfOwnsDb = 0x0100,
  kCfSessionClose = 0x1000,
  kCfRefused = 0x2000,
  kCfNoBlobs = 0x4000,
};

// The cursor's navigation status (navStatus): where the last move ended. Its move bits are cleared
// before each move; an empty move sets both edges.
constexpr std::uint32_t kNavBegin = 0x1, kNavEnd = 0x2, kNavBothEdges = 0x3, kNavNotReread = 0x4, kNavMoveBits = 0xF;
struct KELTESTAPI CursorObj {
  TableLink* link = nullptr;
  bool linkIsClone = false;
  int lockMark = 0;
  DatabaseObj* database = nullptr;
  DatabaseObj* ownedDb = nullptr;  // the private Database of a Table attachment, one share held
  std::uint32_t batchDepth = 0;
  std::uint32_t cursorFlags = 0;
  std::uint32_t navStatus = 0;
  std::uint32_t flyAway = 0;  // the link's fly-away bits: 0x2 the record flew away, 0x4 it stood at an edge
  bool editMode = false;
  bool changed = false;
  bool isNew = false;
  std::string tableName;  // the name it was opened on
  struct TableLock {
    WORD kind;
    CursorObj* second = nullptr;  // a dBASE exclusive lock: the TCursor that holds the table open exclusively
  };
  std::vector<TableLock> tableLocks;

  bool isOpen() const { return link && link->cursor; }
  hZqeCur cursor() const { return link ? link->cursor : 0; }
  // Opening and closing.
  // fromTableValue: the Table's read-only, exclusive and used-index options apply; asOpened:
  // its index and show-deleted options too, as a TCursor opened through the Table takes them.
  int openTable(TableObj* t, DatabaseObj* db, bool fromTableValue, bool asOpened = false);
  int openByName(const char* name, DatabaseObj* db);
  int attachLink(TableLink* l);
  int attachCursorHandle(hZqeCur handle);
  int attachCursor(CursorObj* other);
  int close(bool keepRegistration);
  void freeLink();
  // Navigation.
  int firstRecord();
  int lastRecord();
  int nextRecord();
  int priorRecord();
  int reread();
  int skip(LONG n);
  int moveToSeqNo(LONG n);
  int moveToRecNo(LONG n);
  int atEdge(bool first);
  LONG recNo(bool seq);
  // Editing.
  bool holdsRecordLock() const { return lockMark == 1 || isNew; }
  int beginEdit(const char* method);
  int lockForChange(bool markChanged);
  int post(bool release);
  int releaseAfterPost();
  int endEdit();
  int cancelEdit();
  int blankInsert(bool after, bool append);
  int insertCopy(CursorObj* other, bool after);
  int deleteRecord();
  int deleteCurrent();
  int updateRecord(bool returnToStart);
  int batch(bool on);
  // Locks.
  int lockRecord();
  int unlockRecord();
  int probeRecordLock(bool* locked, bool* bySession = nullptr);
  bool canLockRecord();
  int lockProbe();
  // The fly-away check around a delete or a write that releases the record (tcursor.cpp).
  struct FlyAwayCheck {
    CursorObj* cursor;
    bool on;
    std::vector<BYTE> before;
    FlyAwayCheck(CursorObj* c, bool fromStart);
    void after(bool changed);
  };
  static bool recordGone(int r);
  int tableLock(WORD kind);
  int tableUnlock(WORD kind);
  void releaseTableLocks();
  void dropTableLock(const TableLock& l);
  // Fields.
  WORD fieldCount() const;
  WORD fieldNumber(kelDatum* field, bool report, bool anyNumber = false);
  int readField(WORD n, kelDatum* target);
  int readFieldInto(WORD n, kelDatum* target);
  int storeField(WORD n, kelDatum* value);
  // Puts a value into field n of a record buffer. A value that does not convert to the field's
  // type gives 35170 when storing (refuse); for a search key it stays as it was (a blank, or the
  // conversion's error).
  int putValue(WORD n, BYTE* record, kelDatum* value, bool refuse = false);
  int putConverted(WORD n, BYTE* record, kelDatum* value, bool refuse);
  int putBytes(WORD n, BYTE* record, const ZqeFieldDesc* d, kelDatum* value);
  int readBlob(WORD n, const ZqeFieldDesc* d, kelDatum* target);
  int storeBlob(WORD n, const ZqeFieldDesc* d, kelDatum* value);
  int writeBlob(WORD n, const void* bytes, std::size_t size);
  static bool fillBinary(kelDatum* v, const void* bytes, std::size_t size);
  int copyRecord(CursorObj* target);
  // A Record's fields into the current record, up to the smaller of the two field counts.
  int copyFromRecord(kelDatum* record);
  int blankRecordBuffer();
  int initRecord();
  int initRecordChecked();
  bool hasRecordForRead() const;
  // Indexes, ranges, filters and locate.
  struct LocateState* locateState = nullptr;  // the search a locate keeps between calls (DB/locate.h)
  int findIndex(const char* name, const char* tag, ZqeIndexDesc* out);
  int switchIndex(const char* name, const char* tag, bool stay);
  int setRangeValues(kelDatum* const* values, int n);
  // The link's range text: the values as texts (one value twice), none for no range.
  int setRangeText(kelDatum* const* values, int n);
  std::vector<std::string> rangeTexts() const;
  int setFilter(const std::vector<std::pair<WORD, std::string>>& criteria);
  int dropFilter();
  // The criteria installed in the link's filter, by field number (1-based); empty texts for
  // fields without one, none at all when the link has no filter.
  std::vector<std::string> filterTexts() const;
  // Applies a Table's generic filter (field names or numbers as text) to the open cursor.
  int applyTableFilter(const std::vector<std::pair<std::string, std::string>>& criteria);
  void endLocate();
  int locate(const std::vector<WORD>& fields, kelDatum* const* values, bool fromStart, bool forward, bool ignoreCase,
             int* compareError);
  // The same search with a pattern for the last field (advanced: the advanced wildcards).
  int locatePattern(const std::vector<WORD>& fields, kelDatum* const* values, bool fromStart, bool forward,
                    bool ignoreCase, bool advanced, int* compareError);
};

// ---- Objects of values ------------------------------------------------------------------------
// The object of a value of the class, made on first use (a value of another class raises 34818).
KELTESTAPI CursorObj* cursorOf(kelDatum* v);
KELTESTAPI DatabaseObj* databaseOf(kelDatum* v);
SessionObj* sessionOf(kelDatum* v);
KELTESTAPI TableObj* tableOf(kelDatum* v);
// The handle of a TCursor value's object (made on first use), and the object of a handle: null
// for 0 or a handle whose object has gone (a cleared TCursor).
std::uint32_t cursorHandleOf(kelDatum* v);
CursorObj* cursorOfHandle(std::uint32_t handle);

// ---- Run-time defaults ------------------------------------------------------------------------
// The application's default Database (opened on the working directory on first use; raises
// 35107 when that fails) and default Session.
KELTESTAPI DatabaseObj* kelGetDefaultDatabase();
KELTESTAPI SessionObj* kelGetDefaultSession();
// The default Database when it exists (null otherwise); never opens it.
DatabaseObj* kelExistingDefaultDatabase();

// Sessions: open (a name starts a session of its own, none binds the desktop's), close (its
// name locks, its Databases), the name locks, the retry period (a negative one is refused).
int kelOpenSessionObj(SessionObj* s, const char* name);
void kelCloseSessionObj(SessionObj* s);
int kelLockTableByName(SessionObj* s, const char* name, WORD kind);
int kelUnlockTableByName(SessionObj* s, const char* name, WORD kind);
int kelSetRetryPeriod(SessionObj* s, int period);

// Opens an engine cursor on a table by name with the engine's open (its arguments as the
// engine takes them); a name that contains ".XG" in any case is refused with kNotATableFile and
// nothing is opened.
KELTESTAPI int kelOpenTableCursor(hZqeDb db, const char* name, const char* type, const char* indexName,
                                  const char* tagName, WORD indexId, WORD openMode, WORD shareMode, WORD translateMode,
                                  WORD oneDirection, const void* params, hZqeCur* cursor);
// The optional parameters of a driver's database open (the engine's list for the type), with the
// pairs of a DynArray laid over them: a name the driver has (any case) takes the value in its
// place, at most that parameter's length; any other is appended as a text parameter behind the
// values. A pair that would append beyond the room the caller gives (paramRoom records, valueRoom
// bytes) is left out and the answer is ZQE_BUFTOOSMALL. An empty DynArray leaves *count alone.
// 0 or the engine's code.
KELTESTAPI int kelFillOptionalParams(const char* driverType, ZqeFieldDesc* params, WORD paramRoom, BYTE* values,
                                     std::size_t valueRoom, WORD* count, kelDatum* pairs);
// Whether a table exists, asked of the engine without a table link (so without a question to
// the user): the engine's code, *exists true for 0, 10498 and 10503; unexpected codes reported.
int kelProbeTable(TableObj* t, bool* exists);
// Whether a Table's table is password protected: its link opened quietly, without data and
// without asking for a password. A refusal for want of a password answers true and clears the
// error stack; another failure answers false; an open table answers its protected flag.
KELTESTAPI bool kelTableIsProtected(TableObj* t);
// Shows or hides the deleted records of the cursor's table (a table with soft deletes; else
// the code that it has none).
int showDeletedWorker(CursorObj* c, bool on);

// The registry's bindings of the four classes.
const kelRoutineBinding* kelDatabaseObjectBindings(int* count);
// The methods of sesprocs.cpp (transactions, server settings, session passwords, aliases and
// options, Table questions); they come first in kelDatabaseObjectBindings.
const kelRoutineBinding* kelSessionObjectBindings(int* count);
// The TCursor and Table methods of the table's identity, rights, views and the like (tcquery.cpp).
const kelRoutineBinding* kelCursorQueryBindings(int* count);
// The TCursor's and Table's generic-filter readers and keepers and the TCursor's sortTo.
const kelRoutineBinding* kelFilterSortBindings(int* count);
// The column statistics of TCursor and Table (aggregate.cpp).
const kelRoutineBinding* kelAggregateBindings(int* count);
// The index and sort statements' Database procedures (idxsort.cpp).
const kelRoutineBinding* kelStatementBindings(int* count);
// The dBASE index file name, key expression, tag and maintained flag of an index statement on
// the table's name and the key fields (name, engine type); 0, or 35115 when it cannot be made.
KELTESTAPI int kelPlanDbaseIndex(const std::string& table, const std::vector<std::pair<std::string, WORD>>& fields,
                                 ZqeIndexDesc* d);
// The structure enumerations of TCursor and Table into result tables (enumstruct.cpp).
const kelRoutineBinding* kelStructEnumBindings(int* count);
// Splits a field type text ("A20", "N") into its type letters, size and decimals (23333 for a
// number not given); 1 when something follows the decimals.
int kelParseFieldTypeSpec(const char* text, std::string* type, SHORT* size, SHORT* decimals);
// Table maintenance and indexes of TCursor and Table (maint.cpp).
const kelRoutineBinding* kelMaintenanceBindings(int* count);
// The TCursor's assignment operators (slots 360 to 363) and its cursor-to-cursor copy (slot 49).
void kelInstallCursorOperators(kelSlotTable& table);
// t = r: a Record's fields into the current record of an open TCursor (not open: its error).
int kelCursorFromRecord(kelDatum* cursor, kelDatum* record);
// Installs the constructors of the four classes in their class records (done once, at load).
void kelInstallDatabaseClasses();

// Sorts the records the cursor sees into the destination table on the fields (1-based numbers)
// and orders (1 descending); the engine's code. No destination, or the table itself, sorts the
// table in place. The Table's form sorts every record of its table.
int kelCursorSortTo(CursorObj* c, const std::string& dest, const std::vector<WORD>& nums,
                    const std::vector<WORD>& desc);
int kelTableSortTo(TableObj* t, const std::string& dest, const std::vector<WORD>& nums,
                   const std::vector<WORD>& desc);
// Regenerates one index of the cursor's table under a write lock (35123 when no lock was had).
int kelRegenerateIndex(CursorObj* c, const ZqeIndexDesc& d);
// Restructures the Table's table by the options of the restructure method (option word, value
// text, in key order); the engine's code (0 when nothing was asked).
int kelRestructure(TableObj* t, const std::vector<std::pair<std::string, std::string>>& options);
// The same with rules and validity checks to add beside the options (addRefInt, addValCheck);
// checks already on a field are replaced.
int kelRestructureAdding(TableObj* t, const std::vector<std::pair<std::string, std::string>>& options,
                         const std::vector<ZqeRefIntDesc>& refInts, const std::vector<ZqeValCheckDesc>& checks);
// addRefInt and addValCheck: the rules (a structure table of 10 fields) or the validity checks
// (13 fields) of a structure table, given as an open TCursor or by name, added to the Table's
// table by a restructure. 34833 for a structure table of another shape, without rows, or whose
// first row starts no rule; the restructure's code otherwise.
int kelAddStructureRules(TableObj* t, kelDatum* structure, bool byName, bool checks);
// A validity check's minimum, maximum or default text in the record form of a field of the
// engine type: *present ZQE_VCHK_VALUE with the value in out (256 bytes), ZQE_VCHK_TODAY,
// _NOW or _TIMESTAMP for those words on date, time and timestamp fields, ZQE_VCHK_NONE for an
// empty text. 0; 37930 for a long integer field's number that is not whole; 33026 for a type
// without checked values; 34833 for a text that does not read as the type.
KELTESTAPI int kelParseCheckValue(WORD type, const std::string& text, WORD* present, BYTE* out);
// The validity check of a field of the request by its name: required, minimum, maximum and
// default (texts in the field's type), picture, lookup type (0-4) and lookup table. Replaces a
// check the field had. 0, 33026 for a name that is no field, 35081 for a text too long or a
// lookup type outside 0-4, or the value parser's code (each reported).
int kelAddValCheckByName(CreateRequest* r, const std::string& field, bool required, const std::string& min,
                         const std::string& max, const std::string& dflt, const std::string& picture, int lookupType,
                         const std::string& lookupTable);
// A free temporary table name in the Database (the standard one when null): "$$tm0$", then
// "$$tm1$" up to "$$tm1000$"; 0, or 35081 when every one is taken.
KELTESTAPI int kelMakeTempName(DatabaseObj* d, std::string* out);
// Creates the table of the Table's pending request (a request without a name takes a temporary
// one); 0 or the failure's code, reported.
KELTESTAPI int kelCreatePending(TableObj* t);
// The same request made as a temporary table of the engine, opened into *cursor (deleted when its
// last cursor closes).
int kelCreatePendingTemp(TableObj* t, hZqeCur* cursor);
// Deletes the Table's table with its family; 0 or the engine's code.
int kelDeleteTable(TableObj* t);
// The answer the restructure gives to one of the engine's questions (4 go on, 5 no, 2 abort),
// with the warning it reports (WARNINGS "TRUE"); names are the request's field names.
KELTESTAPI DWORD kelRestructureAnswerFor(WORD code, WORD field, bool warnings, bool refuseTruncation,
                                         const std::vector<std::string>& names);

// The create-statement hooks of the Table class, installed in its slot table.
void kelInstallCreateHooks(kelSlotTable& table);
// The field-reference hooks of the TCursor class (slots 340 to 344), installed in its slot table.
void kelInstallFieldBindHooks(kelSlotTable& table);

// Field value helpers shared with the compiler's field access by name.
int kelCursorFieldValue(kelDatum* cursor, const char* fieldName, kelDatum* target);
int kelCursorSetFieldValue(kelDatum* cursor, const char* fieldName, kelDatum* value);

}  // namespace keldb

// The exported functions of the database objects.
extern "C" {
// Makes a TCursor value in given storage (at least 72 bytes) over an open table link (attached
// as a clone); answers the storage, or null when the link cannot be attached.
__attribute__((visibility("default"))) kelDatum* BuildTableReference(void* storage, TableLink* link);
__attribute__((visibility("default"))) void DeleteTableReference(kelDatum* cursor);
// Releases the run-time defaults of the application that owns the window.
__attribute__((visibility("default"))) void kelFiniKelDatabase(HWND window);
}
