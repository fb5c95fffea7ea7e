// Table, record and name locks, shared between sessions and processes through byte-range
// locks on a lock file beside each table, and the change check of record writes. The
// cursor and session code calls these at the points where a lock is taken or tested.
#pragma once
#include <fcntl.h>
#include <sqlite3.h>

#include "core.h"

namespace zqe {

// The lock file beside a table (ORDERS.DB: ORDERS.LCK).
std::string LockPath(const std::string& tablePath);

// One open-file-description byte-range lock call (`cmd` F_OFD_SETLK or F_OFD_GETLK); the
// answer of a test lands in `out`.
bool LockRange(int fd, short type, off_t start, off_t len, int cmd, struct flock* out = nullptr);

// A cursor opens on its table (a shared "open" lock) and gives all its locks up when it
// goes away.
ZqeResult LockOnOpen(Cursor& c);
void ReleaseCursorLocks(Cursor& c);
void DropSessionLocks(DWORD session);
void DropAllLocks();
// Each session with a folder open holds a slot of the folder's user file (operation 76);
// called when databases or tables open and databases close (and before a listing).
void SyncDirUsers(const Cursor* opening = nullptr);
void DropDirUsers();
// A private directory belongs to one process: its sessions claim the folder with an exclusive
// byte-range lock on a byte of its user file (ZQEUSERS.LCK) past the slots, which the kernel
// gives up when the process ends. Sessions of one process share the claim; the last to leave the folder (or close, or
// the engine's end) gives it up. ZQE_DIRBUSY when another process holds the folder.
ZqeResult ClaimPrivateDir(DWORD session, const std::string& dir);
void LeavePrivateDir(DWORD session);
void DropPrivateDirs();
// The session's number in the user list of the table's folder (0 when it holds no slot).
WORD NetSessionOf(DWORD session, const std::string& tablePath);

// A table lock (write or read) the session holds for the length of one operation on a
// table by name (a batch move): other users' table and record locks stand in its way.
ZqeResult HoldTable(DWORD session, const std::string& path, WORD kind);
void ReleaseTable(DWORD session, const std::string& path, WORD kind);

// A whole-table operation (delete, rename, a table created or copied over another) holds
// the table's open byte exclusively while it works, so that no other user, in this process
// or another, has the table open or locked meanwhile. Take answers ZQE_TABLEINUSE, with the
// user in the way noted for ReportLock, when one has; one attempt, no waiting.
class WholeTableUse {
 public:
  WholeTableUse() = default;
  WholeTableUse(const WholeTableUse&) = delete;
  WholeTableUse& operator=(const WholeTableUse&) = delete;
  ~WholeTableUse() { Release(); }
  ZqeResult Take(DWORD session, const std::string& tablePath);
  void Release();

 private:
  DWORD session_ = 0;
  std::string path_;
  bool held_ = false;
};

// Batch mode takes the table's write lock for its cursor when no other user stands in the
// way (one attempt, no waiting), so that the batch's writes need no lock test each; a batch
// that could not take it tests each write as usual. False when it was not taken.
bool TakeBatchLock(Cursor& c);
void GiveBatchLockUp(Cursor& c);

// The record lock of a row for the cursor (ZQE_LOCKEDSESSION when the session holds it).
ZqeResult LockRecord(Cursor& c, sqlite3_int64 rowid);
void UnlockRecord(Cursor& c, sqlite3_int64 rowid);
// Whether the cursor may write the row (0: a new record): no other user's record or
// table lock stands in the way. Retries for the session's period.
ZqeResult CheckWrite(Cursor& c, sqlite3_int64 rowid);

// The image of the record a cursor read (its row id and the RowHash of its stored values),
// and the check inside a write that nobody changed or deleted it since.
// rec is the caller's buffer the record went into; the co-editing library commits the
// buffer the caller last read the edited record into when it was given none of its own.
void NoteImage(Cursor& c, sqlite3_int64 rowid, uint64_t hash, BYTE* rec);
ZqeResult CheckUnchanged(Cursor& c, sqlite3_int64 rowid);
// The same check against the hash of the row as stored, when the caller has it.
ZqeResult CheckUnchangedAs(Cursor& c, sqlite3_int64 rowid, uint64_t stored);
// The RowHash of the row a statement of the table's select list (rowid, fields) stands on.
uint64_t HashColumns(sqlite3_stmt* s);
// After a write by the cursor: its image is the record as written; freeLock gives the
// record lock up. A deleted record's locks go with it.
// The hash is that of the row as stored, read inside the write.
void AfterModify(Cursor& c, sqlite3_int64 rowid, bool freeLock, const uint64_t* storedHash);
// The hash of the stored row (false when it is gone or cannot be read: *r says which);
// with a cursor, also the values of the row's place in that cursor's order (TakeValues).
bool StoredRowHash(Table& t, sqlite3_int64 rowid, uint64_t* hash, ZqeResult* r, const Cursor* placeOf = nullptr,
                   std::vector<sqlite3_value*>* place = nullptr);
// The values of the place of the row a statement stands on in the cursor's order (the active
// index's fields, then the rowid), each a copy the caller frees.
void TakeValues(const Cursor& c, sqlite3_stmt* s, std::vector<sqlite3_value*>& out);
void AfterDelete(Cursor& c, sqlite3_int64 rowid);

// Reports the answer of a lock attempt; a conflict (ZQE_LOCKED, ZQE_TABLEINUSE) names the
// table and, when it can be told, the user whose lock stood in the way.
ZqeResult ReportLock(ZqeResult r, const std::string& table);
// Whether another user (another session or process) has the table open or holds a lock
// on it; the user is noted for ReportLock.
bool OtherUsersOf(DWORD session, const std::string& tablePath);
// Whether a cursor of the session other than `except` holds the lock of a record of the
// table: that cursor's record may not be written or deleted by another (ZQE_LOCKEDSESSION).
bool RecordLockedInSession(DWORD session, const std::string& tablePath, const Cursor* except);

}  // namespace zqe
