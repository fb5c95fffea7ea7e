// Shared-memory kernel objects: names, the holder list, stale objects. See namedobject.h.
#include "namedobject.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"

namespace vrplat {
namespace {

constexpr uint32_t kMagic = 0x4F4B5256;  // "VRKO"
constexpr uint32_t kVersion = 1;
constexpr int kNameProbes = 8;

std::recursive_mutex& RegistryLock() {
  static std::recursive_mutex m;
  return m;
}
std::map<std::string, std::weak_ptr<SharedCore>>& Registry() {
  static auto* r = new std::map<std::string, std::weak_ptr<SharedCore>>;
  return *r;
}

// Reads the state letter and start time of /proc/<pid>[/task/<tid>]/stat.
bool ReadStat(const char* path, char& state, uint64_t& start) {
  FILE* f = std::fopen(path, "re");
  if (!f) return false;
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  char* p = std::strrchr(buf, ')');
  if (!p) return false;
  p++;
  // Fields after the command: 3 state ... 22 start time.
  int field = 2;
  char* save = nullptr;
  for (char* tok = strtok_r(p, " ", &save); tok; tok = strtok_r(nullptr, " ", &save)) {
    field++;
    if (field == 3) state = tok[0];
    if (field == 22) {
      start = std::strtoull(tok, nullptr, 10);
      return true;
    }
  }
  return false;
}

void SetHostError(int err) {
  switch (err) {
    case ENOENT: SetLastError(ERROR_FILE_NOT_FOUND); break;
    case EACCES:
    case EPERM: SetLastError(ERROR_ACCESS_DENIED); break;
    case EMFILE:
    case ENFILE: SetLastError(ERROR_TOO_MANY_OPEN_FILES); break;
    case ENOMEM:
    case ENOSPC: SetLastError(ERROR_NOT_ENOUGH_MEMORY); break;
    default: SetLastError(ERROR_INVALID_FUNCTION); break;
  }
}

void LockDescriptor(int fd) {
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
}

void InitState(SharedState* s, const std::string& key, const SharedCreate& how) {
  std::memset(s, 0, sizeof *s);
  s->magic = kMagic;
  s->version = kVersion;
  s->kind = static_cast<uint32_t>(how.kind);
  s->nameLength = static_cast<uint32_t>(key.size());
  s->homeHash = SystemFolderHash();
  std::memcpy(s->name, key.data(), key.size());
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&s->lock, &a);
  pthread_mutexattr_destroy(&a);
  s->size = how.dataSize;
  if (how.init) how.init(s, how.context);
}

// Drops the holders that no longer run; the count of those left.
uint32_t PruneHolders(SharedState* s) {
  uint32_t n = s->holderCount > kMaxHolders ? kMaxHolders : s->holderCount;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; i++) {
    if (HostThreadAlive(s->holders[i].pid, s->holders[i].start, 0)) s->holders[kept++] = s->holders[i];
  }
  s->holderCount = kept;
  return kept;
}

bool AddHolder(SharedState* s) {
  int32_t pid = getpid();
  for (uint32_t i = 0; i < s->holderCount; i++)
    if (s->holders[i].pid == pid) return true;
  if (s->holderCount >= kMaxHolders && PruneHolders(s) >= kMaxHolders) return false;
  s->holders[s->holderCount++] = SharedHolder{pid, 0, OwnProcessStart()};
  return true;
}

std::shared_ptr<SharedCore> OpenUnnamed(const SharedCreate& how) {
  int fd = memfd_create("vandrel-object", MFD_CLOEXEC);
  if (fd < 0) {
    SetHostError(errno);
    return nullptr;
  }
  if (ftruncate(fd, static_cast<off_t>(kSharedHeaderSize + how.dataSize)) != 0) {
    SetHostError(errno);
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, kSharedHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    SetHostError(errno);
    close(fd);
    return nullptr;
  }
  auto core = std::make_shared<SharedCore>();
  core->fd = fd;
  core->state = static_cast<SharedState*>(p);
  InitState(core->state, std::string(), how);
  return core;
}

std::string HostName(const std::string& key, int probe) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "/vandrel-u%u-%016llx-%016llx-%d", static_cast<unsigned>(geteuid()),
                static_cast<unsigned long long>(SystemFolderHash()), static_cast<unsigned long long>(HashText(key)),
                probe);
  return buf;
}

void ReleaseAllAtExit() {
  std::vector<std::shared_ptr<SharedCore>> live;
  {
    std::lock_guard<std::recursive_mutex> g(RegistryLock());
    for (auto& [key, weak] : Registry())
      if (auto core = weak.lock()) live.push_back(core);
  }
  for (auto& core : live) core->Detach();
}

// One attempt at the host object of one probe. 1: done (core or error set), 0: the probe
// belongs to another name, -1: the host object went away meanwhile (try again).
int TryProbe(const std::string& key, const std::string& host, const SharedCreate& how, bool* existed,
             std::shared_ptr<SharedCore>& out) {
  int fd = shm_open(host.c_str(), O_RDWR | O_CLOEXEC | (how.create ? O_CREAT : 0), 0600);
  if (fd < 0) {
    if (errno == ENOENT && !how.create) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 1;
    }
    SetHostError(errno);
    return 1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return 1;
  }
  LockDescriptor(fd);
  // The name may have been removed (and made again) between the open and the lock.
  int again = shm_open(host.c_str(), O_RDWR | O_CLOEXEC, 0600);
  struct stat now {};
  bool same = again >= 0 && fstat(again, &now) == 0 && now.st_ino == st.st_ino;
  if (again >= 0) close(again);
  if (!same) {
    close(fd);
    return -1;
  }
  fstat(fd, &st);
  bool fresh = static_cast<size_t>(st.st_size) < kSharedHeaderSize;
  void* p = mmap(nullptr, kSharedHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (!fresh && p == MAP_FAILED) {
    SetHostError(errno);
    close(fd);
    return 1;
  }
  auto* s = static_cast<SharedState*>(p);
  if (!fresh) {
    if (s->magic != kMagic || s->version != kVersion || s->nameLength >= sizeof s->name) {
      fresh = true;  // damaged or of an older layout: nobody can be using it
    } else if (std::string(s->name, s->nameLength) != key || s->homeHash != SystemFolderHash()) {
      munmap(p, kSharedHeaderSize);
      close(fd);
      return 0;
    } else if (PruneHolders(s) == 0) {
      fresh = true;  // every holder is gone: the object ended with them
    }
  }
  if (fresh && !how.create) {
    if (p != MAP_FAILED) munmap(p, kSharedHeaderSize);
    shm_unlink(host.c_str());
    close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 1;
  }
  if (fresh) {
    if (p != MAP_FAILED) munmap(p, kSharedHeaderSize);
    if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(kSharedHeaderSize + how.dataSize)) != 0) {
      SetHostError(errno);
      shm_unlink(host.c_str());
      close(fd);
      return 1;
    }
    p = mmap(nullptr, kSharedHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      SetHostError(errno);
      shm_unlink(host.c_str());
      close(fd);
      return 1;
    }
    s = static_cast<SharedState*>(p);
    InitState(s, key, how);
  } else if (s->kind != static_cast<uint32_t>(how.kind)) {
    munmap(p, kSharedHeaderSize);
    close(fd);
    SetLastError(ERROR_INVALID_HANDLE);
    return 1;
  }
  if (!AddHolder(s)) {
    munmap(p, kSharedHeaderSize);
    close(fd);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return 1;
  }
  flock(fd, LOCK_UN);
  auto core = std::make_shared<SharedCore>();
  core->fd = fd;
  core->state = s;
  core->named = true;
  core->key = key;
  core->shmName = host;
  *existed = !fresh;
  out = core;
  return 1;
}

}  // namespace

uint64_t HashText(const std::string& text, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t SystemFolderHash() {
  const char* home = std::getenv("VANDREL_HOME");
  std::string folder = home ? home : "";
  if (char* real = home ? realpath(home, nullptr) : nullptr) {
    folder = real;
    std::free(real);
  }
  return HashText(folder);
}

uint64_t OwnProcessStart() {
  static uint64_t start = [] {
    char state = 0;
    uint64_t s = 0;
    ReadStat("/proc/self/stat", state, s);
    return s;
  }();
  return start;
}

bool HostThreadAlive(int32_t pid, uint64_t start, int32_t tid) {
  if (pid <= 0) return false;
  // A thread of this process other than its first is asked for directly, without reading
  // the process table (the first can linger as a zombie while the others run).
  if (pid == static_cast<int32_t>(GetCurrentProcessId()) && start == OwnProcessStart() && tid != 0 && tid != pid)
    return syscall(SYS_tgkill, pid, tid, 0) == 0 || errno != ESRCH;
  char path[64];
  char state = 0;
  uint64_t s = 0;
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  if (!ReadStat(path, state, s) || s != start || state == 'Z' || state == 'X') return false;
  if (tid == 0) return true;
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", pid, tid);
  return ReadStat(path, state, s) && state != 'Z' && state != 'X';
}

SharedCore::~SharedCore() {
  if (named) {
    // Under the registry lock, so that no open of the name in this process runs meanwhile;
    // when one has already attached again (the holder entry is per process), the entry stays.
    std::lock_guard<std::recursive_mutex> g(RegistryLock());
    auto it = Registry().find(key);
    bool reattached = it != Registry().end() && !it->second.expired();
    if (!reattached) {
      Detach();
      if (it != Registry().end()) Registry().erase(it);
    }
  }
  if (state) munmap(state, kSharedHeaderSize);
  if (fd >= 0) close(fd);
}

void SharedCore::Detach() {
  if (!named || detached_ || fd < 0) return;
  detached_ = true;
  LockDescriptor(fd);
  int32_t pid = getpid();
  uint32_t kept = 0;
  for (uint32_t i = 0; i < state->holderCount && i < kMaxHolders; i++)
    if (state->holders[i].pid != pid) state->holders[kept++] = state->holders[i];
  state->holderCount = kept;
  if (PruneHolders(state) == 0) {
    // Only while the name is still this object (not one made again under it meanwhile).
    struct stat mine {
    }, named{};
    int now = shm_open(shmName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (now >= 0) {
      if (fstat(fd, &mine) == 0 && fstat(now, &named) == 0 && mine.st_ino == named.st_ino) shm_unlink(shmName.c_str());
      close(now);
    }
  }
  flock(fd, LOCK_UN);
}

void SharedCore::Lock() {
  int r = pthread_mutex_lock(&state->lock);
  // A process that died inside a change leaves the lock to the next one; the changes made
  // under it are single words, so the state stays usable.
  if (r == EOWNERDEAD) pthread_mutex_consistent(&state->lock);
}

void SharedCore::Unlock() { pthread_mutex_unlock(&state->lock); }

void SharedCore::Changed() {
  __atomic_add_fetch(&state->seq, 1, __ATOMIC_SEQ_CST);
  // A waiter counts itself before it sleeps and sleeps only while seq is unchanged, so one
  // that this does not see wakes up at once.
  if (__atomic_load_n(&state->waiters, __ATOMIC_SEQ_CST) != 0)
    syscall(SYS_futex, &state->seq, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

std::shared_ptr<SharedCore> OpenSharedObject(const char* name, const SharedCreate& how, bool* existed) {
  bool dummy = false;
  if (!existed) existed = &dummy;
  *existed = false;
  if (!name || !*name) {
    if (!how.create) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return OpenUnnamed(how);
  }
  std::string key = name;
  if (key.size() > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  // Global\ and Local\ are the namespaces there are; any other one does not exist.
  std::string rest = key;
  if (rest.rfind("Global\\", 0) == 0)
    rest = rest.substr(7);
  else if (rest.rfind("Local\\", 0) == 0)
    rest = rest.substr(6);
  if (rest.find('\\') != std::string::npos) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(RegistryLock());
  static bool atExit = false;
  if (!atExit) {
    atExit = true;
    std::atexit(ReleaseAllAtExit);
  }
  auto& reg = Registry();
  auto it = reg.find(key);
  if (it != reg.end()) {
    if (auto core = it->second.lock()) {
      if (core->state->kind != static_cast<uint32_t>(how.kind)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      *existed = true;
      return core;
    }
  }
  for (int probe = 0; probe < kNameProbes; probe++) {
    std::string host = HostName(key, probe);
    for (int attempt = 0; attempt < 16; attempt++) {
      std::shared_ptr<SharedCore> core;
      int r = TryProbe(key, host, how, existed, core);
      if (r < 0) continue;
      if (r == 0) break;
      if (core) reg[key] = core;
      return core;
    }
  }
  SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  return nullptr;
}

}  // namespace vrplat
