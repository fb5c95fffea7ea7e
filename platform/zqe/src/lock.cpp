// Locks. Each table has a lock file beside it (ORDERS.DB: ORDERS.LCK). Every session opens
// the lock file once per table and holds open-file-description byte-range locks on it, so
// locks hold between sessions of one process as between processes, and the kernel lets go
// of them when a process dies. The bytes:
//   0            shared by every session with the table open; exclusive for an exclusive
//                table lock or a name lock
//   1            exclusive while a session holds a write lock (nobody else writes)
//   2            shared while a session holds a read lock (nobody writes)
//   kRecBase + n exclusive while a session holds the record lock of row n
// Tests for other users' locks use F_OFD_GETLK, which never reports the asker's own
// locks. The engine's own records (which cursor holds what) answer "locked in this
// session" and the lock lists.
//
// The file's contents name the holders of the locks that have one holder, so that a
// conflict can name the user in its way: 48-byte entries (row id or -1 - byte, 32-bit
// process id, 16-bit session, user name) for byte 0 held exclusively, byte 1, and the
// record locks by row id modulo kRowEntries. An entry is written when its lock is taken
// and cleared by its writer when given up; a reader trusts it only for a lock that is
// held right now and whose row it names.
#define _FILE_OFFSET_BITS 64
#include "lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "dbase.h"
#include "pgsql.h"
#include "win32/textconv.h"

static_assert(sizeof(off_t) == 8, "lock offsets need 64-bit file offsets");

namespace zqe {

std::string LockPath(const std::string& tablePath) {
  size_t slash = tablePath.rfind('/');
  size_t dot = tablePath.rfind('.');
  std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? tablePath.substr(0, dot) : tablePath;
  return stem + ".LCK";
}

bool LockRange(int fd, short type, off_t start, off_t len, int cmd, struct flock* out) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  bool ok = fcntl(fd, cmd, &fl) == 0;
  if (out) *out = fl;
  return ok;
}

namespace {

constexpr off_t kOpenByte = 0, kWriteByte = 1, kReadByte = 2;
constexpr off_t kRecBase = 1024;
constexpr sqlite3_int64 kMaxRow = (sqlite3_int64(1) << 62);

// One session's hold on one table's lock file.
struct FileLocks {
  int fd = -1;
  DWORD session = 0;
  int opens = 0;                                // cursors of the session on the table
  int kinds[4] = {};                            // table locks by kind
  int nameLocks = 0;                            // exclusive locks by name (63)
  std::map<sqlite3_int64, Cursor*> records;     // record locks by row id
  short held[3] = {F_UNLCK, F_UNLCK, F_UNLCK};  // what bytes 0-2 hold now
  BYTE* entries = nullptr;                      // the holder entries, mapped (else read and written)
};

using Key = std::pair<DWORD, std::string>;  // session, lock file
std::map<Key, FileLocks>& Files() {
  static auto* m = new std::map<Key, FileLocks>;
  return *m;
}

// The table locks each cursor holds, so its close gives them up.
std::map<Cursor*, std::vector<WORD>>& CursorKinds() {
  static auto* m = new std::map<Cursor*, std::vector<WORD>>;
  return *m;
}

// The cursors whose open is counted, and those opened exclusively.
std::set<Cursor*>& Opened() {
  static auto* s = new std::set<Cursor*>;
  return *s;
}
std::set<Cursor*>& ExclusiveOpens() {
  static auto* s = new std::set<Cursor*>;
  return *s;
}

// The name of this process's user as the lock list shows it (ANSI, at most 31 characters).
// Asked on every lock and unlock, so it is converted again only when the host's name changes.
const std::string& OwnUserName() {
  static auto* host = new std::string;
  static auto* ansi = new std::string;
  std::string h = HostUserName();
  if (h != *host || ansi->empty()) {
    *host = h;
    *ansi = vrplat::Utf8ToAnsi(h.c_str());
    if (ansi->size() > 31) ansi->resize(31);
  }
  return *ansi;
}

// The process id of the holder entries, asked of the system once per process (a child made
// by fork asks again).
pid_t gOwnPid = 0;
void ForgetOwnPid() { gOwnPid = 0; }
uint32_t OwnPid() {
  if (gOwnPid == 0) {
    static const bool once = (pthread_atfork(nullptr, nullptr, ForgetOwnPid), true);
    (void)once;
    gOwnPid = getpid();
  }
  return uint32_t(gOwnPid);
}

constexpr off_t kEntrySize = 48, kRowEntries = 1022;
constexpr size_t kEntryUser = 16, kEntryUserSize = 32;

off_t EntryOffset(off_t lockByte) {
  return kEntrySize * (lockByte >= kRecBase ? 2 + (lockByte - kRecBase) % kRowEntries : lockByte);
}

constexpr size_t kEntriesSize = size_t(kEntrySize) * (2 + kRowEntries);

// Maps the holder entries of a lock file just opened, so that taking and giving up a lock
// writes its entry without a system call; the file grows to hold them all (it never
// shrinks: every holder maps the same bytes). Without a mapping the entries are read and
// written with calls.
void MapEntries(FileLocks& f) {
  struct stat st;
  if (f.fd < 0 || fstat(f.fd, &st) != 0) return;
  if (st.st_size < off_t(kEntriesSize) && ftruncate(f.fd, off_t(kEntriesSize)) != 0) return;
  void* m = mmap(nullptr, kEntriesSize, PROT_READ | PROT_WRITE, MAP_SHARED, f.fd, 0);
  if (m != MAP_FAILED) f.entries = static_cast<BYTE*>(m);
}

void CloseLockFile(FileLocks& f) {
  if (f.entries) munmap(f.entries, kEntriesSize);
  f.entries = nullptr;
  if (f.fd >= 0) close(f.fd);  // gives every lock of the description up
  f.fd = -1;
}

bool ReadEntry(const FileLocks& f, off_t lockByte, BYTE* e) {
  if (f.entries) {
    std::memcpy(e, f.entries + EntryOffset(lockByte), kEntrySize);
    return true;
  }
  return pread(f.fd, e, kEntrySize, EntryOffset(lockByte)) == ssize_t(kEntrySize);
}

void WriteEntry(const FileLocks& f, off_t lockByte, const BYTE* e) {
  if (f.entries)
    std::memcpy(f.entries + EntryOffset(lockByte), e, kEntrySize);
  else
    (void)!pwrite(f.fd, e, kEntrySize, EntryOffset(lockByte));
}

void PutHolder(const FileLocks& f, off_t lockByte) {
  if (f.fd < 0) return;
  BYTE e[kEntrySize] = {};
  int64_t key = lockByte >= kRecBase ? int64_t(lockByte - kRecBase) : -1 - int64_t(lockByte);
  uint32_t pid = OwnPid();
  WORD ses = WORD(f.session);
  std::memcpy(e, &key, 8);
  std::memcpy(e + 8, &pid, 4);
  std::memcpy(e + 12, &ses, 2);
  const std::string& user = OwnUserName();
  std::memcpy(e + kEntryUser, user.data(), std::min(user.size(), kEntryUserSize - 1));
  WriteEntry(f, lockByte, e);
}

void ClearHolder(const FileLocks& f, off_t lockByte) {
  if (f.fd < 0) return;
  BYTE e[kEntrySize] = {};
  if (!ReadEntry(f, lockByte, e)) return;
  int64_t key;
  uint32_t pid;
  WORD ses;
  std::memcpy(&key, e, 8);
  std::memcpy(&pid, e + 8, 4);
  std::memcpy(&ses, e + 12, 2);
  int64_t want = lockByte >= kRecBase ? int64_t(lockByte - kRecBase) : -1 - int64_t(lockByte);
  if (key != want || pid != OwnPid() || ses != WORD(f.session)) return;  // another holder's by now
  const BYTE zero[kEntrySize] = {};
  WriteEntry(f, lockByte, zero);
}

// The user whose lock stood in the way of the last attempt that answered ZQE_LOCKED.
std::string& LastHolder() {
  static auto* s = new std::string;
  return *s;
}

// The entry Get answered last, so that the writes of one cursor find theirs at once; it is
// forgotten whenever an entry leaves Files().
struct LastFile {
  DWORD session = 0;
  std::string tablePath;
  FileLocks* locks = nullptr;
};
LastFile& Last() {
  static auto* l = new LastFile;
  return *l;
}

FileLocks& Get(DWORD session, const std::string& tablePath) {
  LastFile& last = Last();
  if (last.locks && last.locks->fd >= 0 && last.session == session && last.tablePath == tablePath) return *last.locks;
  std::string lp = LockPath(tablePath);
  FileLocks& f = Files()[{session, lp}];
  if (f.fd < 0) {
    f.fd = open(lp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);  // -1: no sharing possible
    MapEntries(f);
  }
  f.session = session;
  last.session = session;
  last.tablePath = tablePath;
  last.locks = &f;
  return f;
}

bool Idle(const FileLocks& f) {
  return f.opens == 0 && f.nameLocks == 0 && f.records.empty() && !f.kinds[1] && !f.kinds[2] && !f.kinds[3];
}

void Forget(DWORD session, const std::string& tablePath) {
  auto it = Files().find({session, LockPath(tablePath)});
  if (it == Files().end() || !Idle(it->second)) return;
  CloseLockFile(it->second);
  Last().locks = nullptr;
  Files().erase(it);
}

bool SetLock(int fd, short type, off_t start, off_t len) {
  return fd < 0 || LockRange(fd, type, start, len, F_OFD_SETLK);
}

// Whether another open file description holds a lock that conflicts with 'type' on the
// range; *found receives the first such lock.
bool OtherHolds(int fd, short type, off_t start, off_t len, struct flock* found = nullptr) {
  if (fd < 0) return false;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  if (found) *found = fl;
  return fl.l_type != F_UNLCK;
}

// Brings bytes 0-2 to what the counts ask for; false when another user's lock is in the way.
bool SyncTableBytes(FileLocks& f) {
  short want[3];
  want[0] = f.kinds[3] || f.nameLocks                                   ? F_WRLCK
            : f.opens || f.kinds[1] || f.kinds[2] || !f.records.empty() ? F_RDLCK
                                                                        : F_UNLCK;
  want[1] = f.kinds[1] ? F_WRLCK : F_UNLCK;
  want[2] = f.kinds[2] ? F_RDLCK : F_UNLCK;
  for (int b = 0; b < 3; b++) {
    if (want[b] == f.held[b]) continue;
    if (!SetLock(f.fd, want[b], b, 1)) return false;
    if (b < 2 && want[b] == F_WRLCK)
      PutHolder(f, b);
    else if (b < 2 && f.held[b] == F_WRLCK)
      ClearHolder(f, b);
    f.held[b] = want[b];
  }
  return true;
}

// Finds who holds the lock of another user that conflicts with 'type' on the range, for
// the message of the conflict: a session of this process by the engine's own records,
// another process by the holder entries of the file. Empty when it cannot be told.
void NoteHolder(DWORD session, const std::string& tablePath, const FileLocks& lf, short type, off_t start, off_t len) {
  const int fd = lf.fd;
  std::string& out = LastHolder();
  out.clear();
  struct flock fl;
  if (!OtherHolds(fd, type, start, len, &fl)) return;
  off_t at = std::max<off_t>(fl.l_start, start);
  std::string lp = LockPath(tablePath);
  for (auto& e : Files()) {
    if (e.first.second != lp || e.first.first == session) continue;
    const FileLocks& g = e.second;
    bool holds = at >= kRecBase ? g.records.count(at - kRecBase) != 0 : at < 3 ? g.held[at] != F_UNLCK : false;
    if (holds) {
      out = OwnUserName();
      return;
    }
  }
  if (at != kOpenByte && at != kWriteByte && at < kRecBase) return;  // shared locks have no entry
  BYTE rec[kEntrySize] = {};
  if (!ReadEntry(lf, at, rec)) return;
  int64_t key;
  std::memcpy(&key, rec, 8);
  int64_t want = at >= kRecBase ? int64_t(at - kRecBase) : -1 - int64_t(at);
  if (key != want || (at == kOpenByte && fl.l_type != F_WRLCK)) return;
  char name[kEntryUserSize + 1] = {};
  std::memcpy(name, rec + kEntryUser, kEntryUserSize - 1);
  out = name;
}

// Waits without the engine's mutex, so other threads' sessions go on meanwhile.
void WaitUnlocked(std::chrono::milliseconds d) {
  int depth = S().lockDepth;
  S().lockDepth = 0;
  for (int i = 0; i < depth; i++) S().lock.unlock();
  std::this_thread::sleep_for(d);
  for (int i = 0; i < depth; i++) S().lock.lock();
  S().lockDepth = depth;
}

WORD RetrySeconds(DWORD session) {
  auto it = S().sessions.find(session);
  return it == S().sessions.end() ? 0 : it->second->retry;
}

bool SessionAlive(DWORD session) { return S().started && S().sessions.count(session) != 0; }

bool CursorAlive(DWORD session, const Cursor* c) {
  if (!SessionAlive(session)) return false;
  if (!c->handle) return true;  // being opened: the opener owns it
  auto it = S().cursors.find(c->handle);
  return it != S().cursors.end() && it->second.get() == c;
}

// Runs an attempt until it stops answering ZQE_LOCKED or the session's retry period is over.
// Between attempts the engine's mutex is let go; alive() tells afterwards whether what the
// attempt works on is still there (another thread may have closed it meanwhile).
template <class F, class A>
ZqeResult WithRetry(DWORD session, F attempt, A alive) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(RetrySeconds(session));
  for (;;) {
    ZqeResult r = attempt();
    if (r != ZQE_LOCKED) LastHolder().clear();
    if (r != ZQE_LOCKED || std::chrono::steady_clock::now() >= end) return r;
    WaitUnlocked(std::chrono::milliseconds(50));
    if (!alive()) return ZQE_INVALIDHNDL;
  }
}

// What stands in the way of a write (or a record lock) by this session.
// Byte 1 only ever holds write locks and byte 2 read locks, so one probe of both bytes
// for any lock answers (one system call per write instead of two).
static_assert(kReadByte == kWriteByte + 1);
bool OthersBlockWrites(const FileLocks& f) { return OtherHolds(f.fd, F_WRLCK, kWriteByte, 2); }

// Tested by a table lock after it took its bytes, so that a record lock taken by another
// user at the same time (which tests the table bytes after its own, see LockRecord) is seen
// by one of the two; the holder is noted for ReportLock and the caller gives its lock up.
bool RecordLockedMeanwhile(DWORD session, const std::string& path, const FileLocks& f) {
  if (!OtherHolds(f.fd, F_WRLCK, kRecBase, 0)) return false;
  NoteHolder(session, path, f, F_WRLCK, kRecBase, 0);
  return true;
}

}  // namespace

uint64_t HashColumns(sqlite3_stmt* s) {
  RowHash h;
  int n = sqlite3_column_count(s);
  for (int i = 1; i < n; i++) h.Add(sqlite3_column_value(s, i));
  return h.Value();
}

bool StoredRowHash(Table& t, sqlite3_int64 rowid, uint64_t* hash, ZqeResult* r, const Cursor* placeOf,
                   std::vector<sqlite3_value*>* place) {
  int rc;
  // A cursor showing a dBASE table's deleted records reads and writes them too.
  const bool deletedToo = placeOf && placeOf->showDeleted;
  sqlite3_stmt* q = deletedToo ? t.stmts.Get(t.db, t.rowSql + kDbaseShowDeleted, &rc) : t.stmts.Get(t.db, t.rowSql, &rc);
  if (!q) {
    *r = MapSqlite(rc);
    return false;
  }
  sqlite3_bind_int64(q, 1, rowid);
  rc = sqlite3_step(q);
  bool ok = rc == SQLITE_ROW;
  if (ok) *hash = HashColumns(q);
  if (ok && placeOf && place) TakeValues(*placeOf, q, *place);
  *r = ok ? ZqeResult(ZQE_OK) : rc == SQLITE_DONE ? ZqeResult(ZQE_DELETED) : MapSqlite(rc);
  sqlite3_reset(q);
  return ok;
}

// ---- Hooks of the cursor code ------------------------------------------------------------

ZqeResult LockOnOpen(Cursor& c) {
  if (!c.table) return ZQE_OK;
  if (c.table->server) {
    // An exclusive open holds the server's exclusive lock of the table while it is open.
    if (c.shareMode != 1) return ZQE_OK;
    ZqeResult r = LockServerTable(c, ZQE_TLOCK_EXCLUSIVE, LastHolder());
    return r == ZQE_LOCKED ? ZqeResult(ZQE_TABLEINUSE) : r;
  }
  bool exclusive = c.shareMode == 1;  // an exclusive open holds an exclusive lock while open
  {
    FileLocks& f = Get(c.session, c.table->path);
    f.opens++;
    if (exclusive) f.kinds[ZQE_TLOCK_EXCLUSIVE]++;
  }
  // The counts keep the entry while the mutex is let go between attempts.
  ZqeResult r = WithRetry(
      c.session,
      [&] {
        FileLocks& g = Get(c.session, c.table->path);
        if (SyncTableBytes(g)) return ZqeResult(ZQE_OK);
        NoteHolder(c.session, c.table->path, g, exclusive ? F_WRLCK : F_RDLCK, kOpenByte, 1);
        return ZqeResult(ZQE_LOCKED);
      },
      [&] { return SessionAlive(c.session); });
  if (r == ZQE_INVALIDHNDL) return r;       // the session went away meanwhile, and its locks with it
  if (r == ZQE_LOCKED) r = ZQE_TABLEINUSE;  // another user has the table open, or exclusively
  FileLocks& f = Get(c.session, c.table->path);
  if (r) {
    f.opens--;
    if (exclusive) f.kinds[ZQE_TLOCK_EXCLUSIVE]--;
    SyncTableBytes(f);
    Forget(c.session, c.table->path);
  } else {
    Opened().insert(&c);
    if (exclusive) ExclusiveOpens().insert(&c);
    SyncDirUsers(&c);  // a table open makes the session a user of its folder
  }
  return r;
}

void ReleaseCursorLocks(Cursor& c) {
  if (c.isList || !c.table) return;
  if (c.table->server) return ReleaseServerLocks(c);
  c.lastReadBuffer = nullptr;
  c.lastReadRowid = 0;
  c.readImageRowid = 0;
  c.lastReads = 0;
  auto key = Key{c.session, LockPath(c.table->path)};
  auto it = Files().find(key);
  if (it == Files().end()) return;
  FileLocks& f = it->second;
  for (auto r = f.records.begin(); r != f.records.end();) {
    if (r->second == &c) {
      SetLock(f.fd, F_UNLCK, kRecBase + r->first, 1);
      ClearHolder(f, kRecBase + r->first);
      r = f.records.erase(r);
    } else {
      ++r;
    }
  }
  auto k = CursorKinds().find(&c);
  if (k != CursorKinds().end()) {
    for (WORD kind : k->second) f.kinds[kind]--;
    CursorKinds().erase(k);
  }
  if (Opened().erase(&c) && f.opens > 0) f.opens--;
  if (ExclusiveOpens().erase(&c) && f.kinds[ZQE_TLOCK_EXCLUSIVE] > 0) f.kinds[ZQE_TLOCK_EXCLUSIVE]--;
  SyncTableBytes(f);  // giving locks up cannot fail
  Forget(c.session, c.table->path);
}

void DropSessionLocks(DWORD session) {
  for (auto it = Files().begin(); it != Files().end();) {
    if (it->first.first == session) {
      CloseLockFile(it->second);
      Last().locks = nullptr;
      it = Files().erase(it);
    } else {
      ++it;
    }
  }
  SyncDirUsers();  // the session's folders are closed by now
}

void DropAllLocks() {
  DropDirUsers();
  for (auto& f : Files()) CloseLockFile(f.second);
  Last().locks = nullptr;
  Files().clear();
  CursorKinds().clear();
  Opened().clear();
  ExclusiveOpens().clear();
}

ZqeResult HoldTable(DWORD session, const std::string& path, WORD kind) {
  if (kind != ZQE_TLOCK_WRITE && kind != ZQE_TLOCK_READ) return ZQE_INVALIDPARAM;
  ZqeResult r = WithRetry(
      session,
      [&]() -> ZqeResult {
        FileLocks& f = Get(session, path);
        if (OtherHolds(f.fd, F_WRLCK, kRecBase, 0)) {  // another user edits a record
          NoteHolder(session, path, f, F_WRLCK, kRecBase, 0);
          return ZQE_LOCKED;
        }
        if (kind == ZQE_TLOCK_WRITE && OthersBlockWrites(f)) {
          NoteHolder(session, path, f, F_WRLCK, kWriteByte, 2);
          return ZQE_LOCKED;
        }
        if (kind == ZQE_TLOCK_READ && OtherHolds(f.fd, F_RDLCK, kWriteByte, 1)) {
          NoteHolder(session, path, f, F_RDLCK, kWriteByte, 1);
          return ZQE_LOCKED;
        }
        f.kinds[kind]++;
        const bool taken = SyncTableBytes(f);
        if (taken && !RecordLockedMeanwhile(session, path, f)) return ZQE_OK;
        f.kinds[kind]--;
        SyncTableBytes(f);
        if (!taken) NoteHolder(session, path, f, F_WRLCK, kOpenByte, 3);
        return ZQE_LOCKED;
      },
      [&] { return SessionAlive(session); });
  if (r && r != ZQE_INVALIDHNDL) Forget(session, path);
  return r;
}

ZqeResult WholeTableUse::Take(DWORD session, const std::string& tablePath) {
  Release();
  LastHolder().clear();
  FileLocks& f = Get(session, tablePath);
  if (OtherHolds(f.fd, F_WRLCK, kRecBase, 0)) {  // a record lock names its user
    NoteHolder(session, tablePath, f, F_WRLCK, kRecBase, 0);
    Forget(session, tablePath);
    return ZQE_TABLEINUSE;
  }
  f.nameLocks++;
  if (SyncTableBytes(f)) {
    session_ = session;
    path_ = tablePath;
    held_ = true;
    return ZQE_OK;
  }
  f.nameLocks--;
  SyncTableBytes(f);
  NoteHolder(session, tablePath, f, F_WRLCK, kOpenByte, 1);
  Forget(session, tablePath);
  return ZQE_TABLEINUSE;
}

void WholeTableUse::Release() {
  if (!held_) return;
  held_ = false;
  auto it = Files().find({session_, LockPath(path_)});
  if (it == Files().end() || it->second.nameLocks == 0) return;
  it->second.nameLocks--;
  SyncTableBytes(it->second);
  Forget(session_, path_);
}

void ReleaseTable(DWORD session, const std::string& path, WORD kind) {
  auto it = Files().find({session, LockPath(path)});
  if (it == Files().end() || it->second.kinds[kind] <= 0) return;
  it->second.kinds[kind]--;
  SyncTableBytes(it->second);
  Forget(session, path);
}

ZqeResult LockRecord(Cursor& c, sqlite3_int64 rowid) {
  if (c.table->server) {
    std::string holder;
    ZqeResult r = LockServerRecord(c, rowid, holder);
    if (r == ZQE_LOCKED) LastHolder() = holder;
    return r;
  }
  if (rowid <= 0 || rowid >= kMaxRow) return ZQE_INVALIDPARAM;
  FileLocks& f = Get(c.session, c.table->path);
  if (f.records.count(rowid)) return ZQE_LOCKEDSESSION;
  ZqeResult r = WithRetry(
      c.session,
      [&]() -> ZqeResult {
        FileLocks& g = Get(c.session, c.table->path);
        if (g.records.count(rowid)) return ZQE_LOCKEDSESSION;  // another thread's cursor meanwhile
        if (!SetLock(g.fd, F_WRLCK, kRecBase + rowid, 1)) {
          NoteHolder(c.session, c.table->path, g, F_WRLCK, kRecBase + rowid, 1);
          return ZQE_LOCKED;
        }
        // The table bytes are tested after the record's byte is taken, as a table lock tests
        // the record bytes after it takes its own: of a record lock and a table lock taken at
        // the same time one always sees the other, so a write under the record lock needs no
        // further test of the table bytes.
        if (OthersBlockWrites(g)) {
          SetLock(g.fd, F_UNLCK, kRecBase + rowid, 1);
          NoteHolder(c.session, c.table->path, g, F_WRLCK, kWriteByte, 2);
          return ZQE_LOCKED;
        }
        PutHolder(g, kRecBase + rowid);
        g.records[rowid] = &c;
        SyncTableBytes(g);
        return ZQE_OK;
      },
      [&] { return CursorAlive(c.session, &c); });
  return r;
}

void UnlockRecord(Cursor& c, sqlite3_int64 rowid) {
  if (c.table->server) return UnlockServerRecord(c, rowid);
  auto it = Files().find({c.session, LockPath(c.table->path)});
  if (it == Files().end()) return;
  auto r = it->second.records.find(rowid);
  if (r == it->second.records.end() || r->second != &c) return;
  SetLock(it->second.fd, F_UNLCK, kRecBase + rowid, 1);
  ClearHolder(it->second, kRecBase + rowid);
  it->second.records.erase(r);
}

bool TakeBatchLock(Cursor& c) {
  if (c.table->server) return false;  // the server's transaction holds what the batch writes
  FileLocks& f = Get(c.session, c.table->path);
  if (OtherHolds(f.fd, F_WRLCK, kRecBase, 0) || OthersBlockWrites(f)) return false;
  f.kinds[ZQE_TLOCK_WRITE]++;
  if (!SyncTableBytes(f) || RecordLockedMeanwhile(c.session, c.table->path, f)) {
    f.kinds[ZQE_TLOCK_WRITE]--;
    SyncTableBytes(f);
    return false;
  }
  CursorKinds()[&c].push_back(ZQE_TLOCK_WRITE);
  return true;
}

void GiveBatchLockUp(Cursor& c) {
  // The lock may be gone already, given up with all of the cursor's table locks.
  auto k = CursorKinds().find(&c);
  if (k == CursorKinds().end()) return;
  auto held = std::find(k->second.begin(), k->second.end(), WORD(ZQE_TLOCK_WRITE));
  if (held == k->second.end()) return;
  k->second.erase(held);
  FileLocks& f = Get(c.session, c.table->path);
  f.kinds[ZQE_TLOCK_WRITE]--;
  SyncTableBytes(f);
}

namespace {

bool HoldsRecord(const FileLocks& f, const Cursor& c, sqlite3_int64 rowid) {
  auto r = f.records.find(rowid);
  return r != f.records.end() && r->second == &c;
}

}  // namespace

ZqeResult CheckWrite(Cursor& c, sqlite3_int64 rowid) {
  if (c.table->server) return ZQE_OK;  // the server refuses a write to a row another user locks
  FileLocks& f = Get(c.session, c.table->path);
  if (rowid > 0) {
    auto r = f.records.find(rowid);
    if (r != f.records.end() && r->second != &c) return ZQE_LOCKEDSESSION;
  }
  // While the session holds the table's write or exclusive lock, no other user holds a
  // table or record lock in the way: each of theirs tests for ours before it is taken.
  if (f.kinds[ZQE_TLOCK_WRITE] > 0 || f.kinds[ZQE_TLOCK_EXCLUSIVE] > 0) return ZQE_OK;
  // Under its own record lock the cursor's write meets no table lock (see LockRecord).
  if (rowid > 0 && HoldsRecord(f, c, rowid)) return ZQE_OK;
  auto attempt = [&](const FileLocks& g) -> ZqeResult {
    if (OthersBlockWrites(g)) {
      NoteHolder(c.session, c.table->path, g, F_WRLCK, kWriteByte, 2);
      return ZQE_LOCKED;
    }
    if (rowid > 0 && rowid < kMaxRow && OtherHolds(g.fd, F_WRLCK, kRecBase + rowid, 1)) {
      NoteHolder(c.session, c.table->path, g, F_WRLCK, kRecBase + rowid, 1);
      return ZQE_LOCKED;
    }
    return ZQE_OK;
  };
  // The common answer comes at once; only a lock in the way starts the retry period.
  ZqeResult first = attempt(f);
  if (first != ZQE_LOCKED) return first;
  return WithRetry(
      c.session, [&] { return attempt(Get(c.session, c.table->path)); }, [&] { return CursorAlive(c.session, &c); });
}

namespace {

void KeepImage(Cursor& c, sqlite3_int64 rowid, uint64_t hash) {
  auto& v = c.images;
  const size_t n = v.size();
  const size_t newest = (c.imageNext + n - 1) % n;
  for (size_t i = 0; i < n; i++)
    if (v[i].first == rowid) {
      // Read again: it becomes the newest, and those read after it move up one.
      for (size_t j = i; j != newest; j = (j + 1) % n) v[j] = v[(j + 1) % n];
      v[newest] = {rowid, hash};
      return;
    }
  v[c.imageNext] = {rowid, hash};  // in place of the oldest
  c.imageNext = (c.imageNext + 1) % n;
}

void DropImage(Cursor& c, sqlite3_int64 rowid) {
  if (c.readImageRowid == rowid) c.readImageRowid = 0;
  for (auto& im : c.images)
    if (im.first == rowid) {
      im = {0, 0};
      return;
    }
}

}  // namespace

void NoteImage(Cursor& c, sqlite3_int64 rowid, uint64_t hash, BYTE* rec) {
  if (CanWrite(c)) {
    KeepImage(c, rowid, hash);
    if (rec) {
      c.readImage.assign(rec, rec + c.table->recBufSize);
      c.readImageRowid = rowid;
    } else if (c.readImageRowid == rowid) {
      c.readImageRowid = 0;  // an older read than the hash now kept
    }
  }
  if (rec) {
    c.lastReadBuffer = rec;
    c.lastReadRowid = rowid;
    c.lastReads++;
  }
}

ZqeResult CheckUnchanged(Cursor& c, sqlite3_int64 rowid) {
  uint64_t h = 0;
  ZqeResult r;
  if (!StoredRowHash(*c.table, rowid, &h, &r, &c)) return r;
  return CheckUnchangedAs(c, rowid, h);
}

ZqeResult CheckUnchangedAs(Cursor& c, sqlite3_int64 rowid, uint64_t stored) {
  for (auto& im : c.images)
    if (im.first == rowid && im.second != stored) return ZQE_CHANGED;
  return ZQE_OK;
}

void AfterModify(Cursor& c, sqlite3_int64 rowid, bool freeLock, const uint64_t* storedHash) {
  uint64_t h = 0;
  ZqeResult r;
  if (storedHash)
    KeepImage(c, rowid, *storedHash);
  else if (StoredRowHash(*c.table, rowid, &h, &r, &c))
    KeepImage(c, rowid, h);
  else
    DropImage(c, rowid);
  if (freeLock) UnlockRecord(c, rowid);
}

void AfterDelete(Cursor& c, sqlite3_int64 rowid) {
  if (c.table->server) {
    UnlockServerRecord(c, rowid);
    DropImage(c, rowid);
    return;
  }
  auto it = Files().find({c.session, LockPath(c.table->path)});
  if (it != Files().end()) {
    auto r = it->second.records.find(rowid);
    if (r != it->second.records.end()) {
      SetLock(it->second.fd, F_UNLCK, kRecBase + rowid, 1);
      ClearHolder(it->second, kRecBase + rowid);
      it->second.records.erase(r);
    }
  }
  DropImage(c, rowid);
}

ZqeResult ReportLock(ZqeResult r, const std::string& table) {
  if (r != ZQE_LOCKED && r != ZQE_TABLEINUSE) return Report(r, r == ZQE_INVALIDHNDL ? std::string() : table);
  std::string user = std::move(LastHolder());
  LastHolder().clear();
  return ReportConflict(r, table, user);
}

bool OtherUsersOf(DWORD session, const std::string& tablePath) {
  LastHolder().clear();
  FileLocks& f = Get(session, tablePath);
  bool other = OtherHolds(f.fd, F_WRLCK, kOpenByte, 3) || OtherHolds(f.fd, F_WRLCK, kRecBase, 0);
  if (other) {
    NoteHolder(session, tablePath, f, F_WRLCK, kRecBase, 0);
    if (LastHolder().empty()) NoteHolder(session, tablePath, f, F_WRLCK, kOpenByte, 3);
  }
  Forget(session, tablePath);
  return other;
}

bool RecordLockedInSession(DWORD session, const std::string& tablePath, const Cursor* except) {
  auto it = Files().find({session, LockPath(tablePath)});
  if (it == Files().end()) return false;
  for (const auto& held : it->second.records)
    if (held.second != except) return true;
  return false;
}

}  // namespace zqe

using namespace zqe;

namespace {

Cursor* TableCursor(hZqeCur h) {
  Cursor* c = GetCursor(h);
  return c && !c->isList && c->table ? c : nullptr;
}

void CopyName(char* dest, size_t size, const std::string& text) {
  std::memset(dest, 0, size);
  std::memcpy(dest, text.data(), std::min(text.size(), size - 1));
}

std::string UserName() {
  char name[32] = {};
  std::string a = vrplat::Utf8ToAnsi(HostUserName().c_str());
  CopyName(name, sizeof name, a);
  return name;
}

}  // namespace

// ---- Operations -----------------------------------------------------------------------------

ZQEAPI ZqeAcquireTableLock(hZqeCur cur, WORD kind) {
  LOCKED_STATE;
  NEED_STARTED;
  Cursor* c = TableCursor(cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  if (kind == 0) return Report(ZQE_OK, "");
  if (kind > ZQE_TLOCK_EXCLUSIVE) return Report(ZQE_INVALIDPARAM, c->name);
  if (c->table->server) {
    ZqeResult r = LockServerTable(*c, kind, LastHolder());
    return ReportLock(r, c->name);
  }
  DWORD ses = c->session;
  std::string path = c->table->path;
  ZqeResult r = WithRetry(
      ses,
      [&]() -> ZqeResult {
        FileLocks& f = Get(ses, path);
        // Other users' record locks stand in the way of every table lock.
        if (OtherHolds(f.fd, F_WRLCK, kRecBase, 0)) {
          NoteHolder(ses, path, f, F_WRLCK, kRecBase, 0);
          return ZQE_LOCKED;
        }
        if (kind == ZQE_TLOCK_WRITE &&
            (OtherHolds(f.fd, F_WRLCK, kWriteByte, 1) || OtherHolds(f.fd, F_WRLCK, kReadByte, 1))) {
          NoteHolder(ses, path, f, F_WRLCK, kWriteByte, 2);
          return ZQE_LOCKED;
        }
        if (kind == ZQE_TLOCK_READ && OtherHolds(f.fd, F_RDLCK, kWriteByte, 1)) {
          NoteHolder(ses, path, f, F_RDLCK, kWriteByte, 1);
          return ZQE_LOCKED;
        }
        f.kinds[kind]++;
        const bool taken = SyncTableBytes(f);
        if (!taken || RecordLockedMeanwhile(ses, path, f)) {
          f.kinds[kind]--;
          SyncTableBytes(f);
          if (!taken) NoteHolder(ses, path, f, F_WRLCK, kOpenByte, 3);
          return ZQE_LOCKED;
        }
        return ZQE_OK;
      },
      [&] { return CursorAlive(ses, c); });
  if (r == ZQE_INVALIDHNDL) return Report(r, "");  // closed by another thread while waiting
  if (!r) CursorKinds()[c].push_back(kind);
  return ReportLock(r, c->name);
}

ZQEAPI ZqeReleaseTableLock(hZqeCur cur, WORD all, WORD kind) {
  LOCKED_STATE;
  NEED_STARTED;
  Cursor* c = TableCursor(cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  if (c->table->server) return Report(UnlockServerTable(*c, kind, all != 0), c->name);
  auto k = CursorKinds().find(c);
  FileLocks& f = Get(c->session, c->table->path);
  if (all) {
    if (k != CursorKinds().end()) {
      for (WORD kd : k->second) f.kinds[kd]--;
      CursorKinds().erase(k);
    }
    SyncTableBytes(f);
    return Report(ZQE_OK, "");
  }
  if (kind == 0) return Report(ZQE_OK, "");
  if (k == CursorKinds().end()) return Report(ZQE_NOTLOCKED, c->name);
  auto pos = std::find(k->second.begin(), k->second.end(), kind);
  if (pos == k->second.end()) return Report(ZQE_NOTLOCKED, c->name);
  k->second.erase(pos);
  f.kinds[kind]--;
  if (k->second.empty()) CursorKinds().erase(k);
  SyncTableBytes(f);
  return Report(ZQE_OK, "");
}

namespace {

void ReleaseAllRecordLocks(Cursor& c) {
  if (c.table->server) return ReleaseServerLocks(c, true);
  auto it = Files().find({c.session, LockPath(c.table->path)});
  if (it == Files().end()) return;
  for (auto r = it->second.records.begin(); r != it->second.records.end();) {
    if (r->second == &c) {
      SetLock(it->second.fd, F_UNLCK, kRecBase + r->first, 1);
      ClearHolder(it->second, kRecBase + r->first);
      r = it->second.records.erase(r);
    } else {
      ++r;
    }
  }
}

}  // namespace

ZQEAPI ZqeReleaseRecordLock(hZqeCur cur, WORD all) {
  LOCKED_STATE;
  NEED_STARTED;
  Cursor* c = TableCursor(cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  if (all) {
    ReleaseAllRecordLocks(*c);
    return Report(ZQE_OK, "");
  }
  if (c->table->server) {
    if (c->pos != Pos::On) return Report(ZQE_NOCURRREC, c->name);
    UnlockRecord(*c, c->rowid);
    return Report(ZQE_OK, "");
  }
  auto it = Files().find({c->session, LockPath(c->table->path)});
  if (c->pos != Pos::On) return Report(ZQE_NOCURRREC, c->name);
  if (it == Files().end()) return Report(ZQE_NOTLOCKED, c->name);
  auto r = it->second.records.find(c->rowid);
  if (r == it->second.records.end() || r->second != c) return Report(ZQE_NOTLOCKED, c->name);
  UnlockRecord(*c, c->rowid);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeEndRecordEdits(hZqeCur cur) {
  LOCKED_STATE;
  NEED_STARTED;
  Cursor* c = TableCursor(cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  ReleaseAllRecordLocks(*c);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeIsRecordLocked(hZqeCur cur, BOOL* locked) {
  LOCKED_STATE;
  NEED_STARTED;
  Cursor* c = TableCursor(cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  if (!locked) return Report(ZQE_INVALIDPARAM, c->name);
  *locked = FALSE;
  if (c->pos != Pos::On) return Report(ZQE_NOCURRREC, c->name);
  if (!c->table->server) {
    uint64_t hash;
    ZqeResult r;
    if (!StoredRowHash(*c->table, c->rowid, &hash, &r, c)) return Report(r, c->name);
    auto it = Files().find({c->session, LockPath(c->table->path)});
    *locked = it != Files().end() && it->second.records.count(c->rowid);
  } else {
    *locked = ServerRecordHeld(*c, c->rowid);
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetLockCount(hZqeCur cur, WORD kind, WORD* count) {
  LOCKED_STATE;
  NEED_STARTED;
  Cursor* c = TableCursor(cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  if (!count) return Report(ZQE_INVALIDPARAM, "");
  if (kind > ZQE_TLOCK_EXCLUSIVE) return Report(ZQE_INVALIDPARAM, c->name);
  FileLocks& f = Get(c->session, c->table->path);
  int n = 0;
  if (kind == 0) {
    for (auto& r : f.records) n += r.second == c;
  } else {
    n = f.kinds[kind] + (kind == ZQE_TLOCK_EXCLUSIVE ? f.nameLocks : 0);
    bool other = kind == ZQE_TLOCK_WRITE  ? OtherHolds(f.fd, F_RDLCK, kWriteByte, 1)
                 : kind == ZQE_TLOCK_READ ? OtherHolds(f.fd, F_WRLCK, kReadByte, 1)
                                          : OtherHolds(f.fd, F_RDLCK, kOpenByte, 1);
    n += other;
  }
  *count = WORD(n);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeAcquireNameLock(hZqeDb dbh, const char* tableName, const char*) {
  LOCKED_STATE;
  NEED_STARTED;
  Database* db = GetDb(dbh);
  if (!db) return Report(ZQE_INVALIDHNDL, "");
  std::string path;
  if (ZqeResult r = NamedTablePath(*db, tableName, path)) return Report(r, tableName ? tableName : "");
  DWORD ses = db->session;
  ZqeResult r = WithRetry(
      ses,
      [&]() -> ZqeResult {
        FileLocks& f = Get(ses, path);
        f.nameLocks++;
        if (SyncTableBytes(f)) return ZQE_OK;
        f.nameLocks--;
        SyncTableBytes(f);
        return ZQE_LOCKED;
      },
      [&] { return SessionAlive(ses) && GetDb(dbh) == db; });
  if (r && r != ZQE_INVALIDHNDL) Forget(ses, path);
  return Report(r, tableName);
}

ZQEAPI ZqeReleaseNameLock(hZqeDb dbh, const char* tableName, const char*) {
  LOCKED_STATE;
  NEED_STARTED;
  Database* db = GetDb(dbh);
  if (!db) return Report(ZQE_INVALIDHNDL, "");
  std::string path;
  if (ZqeResult r = NamedTablePath(*db, tableName, path)) return Report(r, tableName ? tableName : "");
  auto it = Files().find({db->session, LockPath(path)});
  if (it == Files().end() || it->second.nameLocks == 0) return Report(ZQE_NOTLOCKED, tableName);
  it->second.nameLocks--;
  SyncTableBytes(it->second);
  Forget(db->session, path);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeOpenLockList(hZqeCur cur, WORD allUsers, WORD, hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  Cursor* c = TableCursor(cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  std::string lp = LockPath(c->table->path);
  std::string me = UserName();
  std::vector<std::vector<BYTE>> recs;
  auto add = [&recs](WORD type, const std::string& user, WORD netSes, WORD ses, DWORD recNum) {
    ZqeLockRec l;
    std::memset(&l, 0, sizeof l);
    l.lockType = type;
    CopyName(l.userName, sizeof l.userName, user);
    l.netSession = netSes;
    l.session = ses;
    l.recNum = recNum;
    recs.emplace_back(sizeof l);
    std::memcpy(recs.back().data(), &l, sizeof l);
  };
  bool known[3] = {};  // this process holds an exclusive, write, read lock
  std::map<sqlite3_int64, bool> knownRecs;
  for (auto& e : Files()) {
    if (e.first.second != lp) continue;
    bool mine = e.first.first == c->session;
    const FileLocks& f = e.second;
    known[0] |= f.kinds[3] || f.nameLocks;
    known[1] |= f.kinds[1] > 0;
    known[2] |= f.kinds[2] > 0;
    for (auto& r : f.records) knownRecs[r.first] = true;
    if (!mine && !allUsers) continue;
    WORD ses = WORD(e.first.first);
    WORD pid = NetSessionOf(e.first.first, c->table->path);  // as the user list shows it
    if (f.opens) add(ZQE_LT_OPEN, me, pid, ses, 0);
    for (int i = 0; i < f.kinds[ZQE_TLOCK_READ]; i++) add(ZQE_LT_READ, me, pid, ses, 0);
    for (int i = 0; i < f.kinds[ZQE_TLOCK_WRITE]; i++) add(ZQE_LT_WRITE, me, pid, ses, 0);
    for (int i = 0; i < f.kinds[ZQE_TLOCK_EXCLUSIVE] + f.nameLocks; i++) add(ZQE_LT_EXCLUSIVE, me, pid, ses, 0);
    for (auto& r : f.records) add(ZQE_LT_RECORD, me, pid, ses, DWORD(r.first));
  }
  if (allUsers) {
    // Other processes' locks, seen through a description of our own that holds nothing;
    // their user is not known here.
    int fd = open(lp.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      if (!known[0] && OtherHolds(fd, F_RDLCK, kOpenByte, 1)) add(ZQE_LT_EXCLUSIVE, "", 0, 0, 0);
      if (!known[1] && OtherHolds(fd, F_RDLCK, kWriteByte, 1)) add(ZQE_LT_WRITE, "", 0, 0, 0);
      if (!known[2] && OtherHolds(fd, F_WRLCK, kReadByte, 1)) add(ZQE_LT_READ, "", 0, 0, 0);
      off_t start = kRecBase;
      struct flock fl;
      while (recs.size() < 65536 && OtherHolds(fd, F_WRLCK, start, 0, &fl)) {
        for (off_t o = fl.l_start; o < fl.l_start + (fl.l_len ? fl.l_len : 1); o++)
          if (!knownRecs.count(o - kRecBase)) add(ZQE_LT_RECORD, "", 0, 0, DWORD(o - kRecBase));
        if (fl.l_len == 0) break;
        start = fl.l_start + fl.l_len;
      }
      close(fd);
    }
  }
  return Report(MakeListCursor(sizeof(ZqeLockRec), std::move(recs), list), "");
}

ZQEAPI ZqeCoedReadBuffer(hZqeCur cur, DWORD* reads, BYTE** buffer) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!reads || !buffer) return Report(ZQE_INVALIDPARAM, "");
  *reads = 0;
  *buffer = nullptr;
  Cursor* c = TableCursor(cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  *reads = c->lastReads;
  if (c->lastReads && c->pos == Pos::On && c->lastReadRowid == c->rowid) *buffer = c->lastReadBuffer;
  return Report(ZQE_OK, "");
}
