// The network users of the open directories. Each session with a directory open holds one
// slot of the directory's user file (ZQEUSERS.LCK): an exclusive byte-range lock on the
// slot's byte, through a description of its own, and the slot's record with its owner.
// A listing reads the records of the slots whose lock some description holds; the kernel
// gives a dead process's locks up, so its stale record is no longer listed. The record
// (little-endian): "ZU", 16-bit session, 32-bit process id, 15 bytes of user name (OEM).
#define _FILE_OFFSET_BITS 64
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "lock.h"
#include "win32/textconv.h"

namespace zqe {
namespace {

constexpr off_t kSlots = 4096;       // bytes 0 .. kSlots-1: the slots' locks
constexpr off_t kPrivateClaim = kSlots;  // the lock of the process whose private directory it is
constexpr off_t kRecordBase = 8192;  // the records, kRecordSize bytes per slot
constexpr off_t kRecordSize = 32;
constexpr size_t kNameSize = 15;

struct Slot {
  int fd = -1;
  off_t index = -1;
};

using DirKey = std::pair<DWORD, std::string>;  // session, host folder
std::map<DirKey, Slot>& Slots() {
  static auto* m = new std::map<DirKey, Slot>;
  return *m;
}

std::string UsersPath(const std::string& dir) { return dir + "/ZQEUSERS.LCK"; }

std::string OemUserName() {
  std::string n = vrplat::Utf8ToOem(HostUserName().c_str());
  if (n.size() > kNameSize - 1) n.resize(kNameSize - 1);
  return n;
}

void PutLe(BYTE* p, uint32_t v, int n) {
  for (int i = 0; i < n; i++) p[i] = BYTE(v >> (8 * i));
}
uint32_t GetLe(const BYTE* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; i++) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

// Takes a free slot of the directory for the session and writes its record.
Slot Claim(DWORD session, const std::string& dir) {
  Slot s;
  s.fd = open(UsersPath(dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (s.fd < 0) return s;  // a folder we cannot write: nobody sees us, nothing fails
  for (off_t i = 0; i < kSlots; i++) {
    if (!LockRange(s.fd, F_WRLCK, i, 1, F_OFD_SETLK)) continue;
    BYTE rec[kRecordSize] = {};
    rec[0] = 'Z';
    rec[1] = 'U';
    PutLe(rec + 2, WORD(session), 2);
    PutLe(rec + 4, uint32_t(getpid()), 4);
    std::string name = OemUserName();
    std::memcpy(rec + 8, name.data(), name.size());
    if (pwrite(s.fd, rec, sizeof rec, kRecordBase + i * kRecordSize) != ssize_t(sizeof rec)) {
      LockRange(s.fd, F_UNLCK, i, 1, F_OFD_SETLK);
      break;
    }
    s.index = i;
    return s;
  }
  close(s.fd);
  s.fd = -1;
  return s;
}

std::string DirOf(const std::string& tablePath) {
  size_t slash = tablePath.rfind('/');
  return slash == std::string::npos ? std::string(".") : tablePath.substr(0, slash);
}

// The folders each session has open: its databases' and those of its tables.
std::set<DirKey> OpenFolders(const Cursor* opening) {
  std::set<DirKey> want;
  for (auto& e : S().dbs) want.insert({e.second->session, e.second->dir});
  for (auto& e : S().cursors)
    if (!e.second->isList && e.second->table) want.insert({e.second->session, DirOf(e.second->table->path)});
  if (opening && opening->table) want.insert({opening->session, DirOf(opening->table->path)});
  return want;
}

}  // namespace

void SyncDirUsers(const Cursor* opening) {
  std::set<DirKey> want = OpenFolders(opening);
  for (auto it = Slots().begin(); it != Slots().end();) {
    if (want.count(it->first)) {
      ++it;
      continue;
    }
    if (it->second.fd >= 0) close(it->second.fd);  // gives the slot up
    it = Slots().erase(it);
  }
  for (auto& k : want)
    if (!Slots().count(k)) Slots()[k] = Claim(k.first, k.second);
}

WORD NetSessionOf(DWORD session, const std::string& tablePath) {
  auto it = Slots().find({session, DirOf(tablePath)});
  return it != Slots().end() && it->second.index >= 0 ? WORD(it->second.index + 1) : WORD(0);
}

void DropDirUsers() {
  for (auto& e : Slots())
    if (e.second.fd >= 0) close(e.second.fd);
  Slots().clear();
}

namespace {

struct PrivateClaim {
  int fd = -1;
  std::set<DWORD> sessions;
};

std::map<std::string, PrivateClaim>& Claims() {  // by host folder
  static auto* m = new std::map<std::string, PrivateClaim>;
  return *m;
}

// Gives the session's claims up, all but the one on `keep`.
void LeaveClaims(DWORD session, const std::string* keep) {
  for (auto it = Claims().begin(); it != Claims().end();) {
    if (keep && it->first == *keep) {
      ++it;
      continue;
    }
    it->second.sessions.erase(session);
    if (it->second.sessions.empty()) {
      close(it->second.fd);
      it = Claims().erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

ZqeResult ClaimPrivateDir(DWORD session, const std::string& dir) {
  auto it = Claims().find(dir);
  if (it == Claims().end()) {
    int fd = open(UsersPath(dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return ZQE_OK;  // a folder that takes no file holds no answers either: no claim
    if (!LockRange(fd, F_WRLCK, kPrivateClaim, 1, F_OFD_SETLK)) {
      close(fd);
      return ZQE_DIRBUSY;
    }
    it = Claims().emplace(dir, PrivateClaim{fd, {}}).first;
  }
  it->second.sessions.insert(session);
  LeaveClaims(session, &dir);
  return ZQE_OK;
}

void LeavePrivateDir(DWORD session) { LeaveClaims(session, nullptr); }

void DropPrivateDirs() {
  for (auto& c : Claims()) close(c.second.fd);
  Claims().clear();
}

}  // namespace zqe

using namespace zqe;

ZQEAPI ZqeOpenUserList(hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  SyncDirUsers();
  // The current session's folders, else every folder this process has open.
  std::set<std::string> dirs, any;
  for (auto& k : OpenFolders(nullptr)) {
    if (k.first == S().currentSession) dirs.insert(k.second);
    any.insert(k.second);
  }
  if (dirs.empty()) dirs = any;
  std::vector<std::vector<BYTE>> recs;
  std::set<std::pair<uint32_t, WORD>> seen;  // process, session: once over all folders
  auto add = [&](const char* name, WORD netSession) {
    ZqeUserRec u;
    std::memset(&u, 0, sizeof u);
    std::memcpy(u.userName, name, std::min(std::strlen(name), sizeof u.userName - 1));
    u.netSession = netSession;
    recs.emplace_back(sizeof u);
    std::memcpy(recs.back().data(), &u, sizeof u);
  };
  for (const std::string& dir : dirs) {
    // A description of our own holds nothing, so every session's slot shows, ours too.
    int fd = open(UsersPath(dir).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    off_t start = 0;
    struct flock fl;
    while (start < kSlots && LockRange(fd, F_WRLCK, start, kSlots - start, F_OFD_GETLK, &fl) && fl.l_type != F_UNLCK) {
      off_t end = fl.l_len ? std::min<off_t>(fl.l_start + fl.l_len, kSlots) : kSlots;
      for (off_t i = std::max<off_t>(fl.l_start, start); i < end; i++) {
        BYTE rec[kRecordSize] = {};
        if (pread(fd, rec, sizeof rec, kRecordBase + i * kRecordSize) != ssize_t(sizeof rec)) continue;
        if (rec[0] != 'Z' || rec[1] != 'U') continue;
        WORD ses = WORD(GetLe(rec + 2, 2));
        uint32_t pid = GetLe(rec + 4, 4);
        if (!seen.insert({pid, ses}).second) continue;
        char name[kNameSize + 1] = {};
        std::memcpy(name, rec + 8, kNameSize);
        name[kNameSize - 1] = 0;
        add(name, WORD(i + 1));
      }
      start = end;
    }
    close(fd);
  }
  if (recs.empty()) add(OemUserName().c_str(), 0);  // no folder open: this user alone
  return Report(MakeListCursor(sizeof(ZqeUserRec), std::move(recs), list), "");
}
