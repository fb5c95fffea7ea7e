// Kernel objects whose state lives in shared memory (events, mutexes, file mappings), and
// their names. Internal to the kernel.
//
// A named object is a POSIX shared-memory object of the calling user whose name is made of
// the user id, a hash of the system folder ($VANDREL_HOME) and a hash of the object's name;
// its first page holds the state below, a paging-file mapping's bytes follow at offset 4096.
// The first page also lists the processes that hold the object (process id and start time):
// a process that opens an object whose holders are all gone (killed, or ended without
// closing) starts it afresh, as the object would have ended with its last handle. Creating,
// opening and closing a name go under an advisory lock of the object's descriptor.
// An unnamed object has the same layout in a memory file of its own.
#pragma once
#include <pthread.h>

#include <cstdint>
#include <memory>
#include <string>

#include "handles.h"

namespace vrplat {

enum class SharedKind : uint32_t { Event = 1, Mutex = 2, Mapping = 3 };

constexpr size_t kSharedHeaderSize = 4096;
constexpr int kMaxHolders = 128;

struct SharedHolder {
  int32_t pid;
  uint32_t reserved;
  uint64_t start;  // the process's start time (clock ticks after boot), against reused ids
};

struct SharedState {
  uint32_t magic;
  uint32_t version;
  uint32_t kind;  // SharedKind
  uint32_t nameLength;
  uint64_t homeHash;
  char name[264];
  pthread_mutex_t lock;  // robust, process-shared; guards everything below but the holders
  uint32_t seq;          // futex word: bumped on every change a waiter may be waiting for
  uint32_t waiters;      // threads asleep on seq, so that a change nobody waits for wakes nobody
  // event
  uint32_t signalled;
  uint32_t manualReset;
  // mutex
  int32_t ownerPid;  // 0 when free
  int32_t ownerTid;
  uint64_t ownerStart;
  uint32_t recursion;
  uint32_t reserved1;
  // mapping
  uint64_t size;
  uint32_t protect;     // PAGE_READONLY, PAGE_READWRITE or PAGE_WRITECOPY
  uint32_t fileBacked;  // 1: the bytes are those of hostPath
  char hostPath[1024];
  // holders; guarded by the descriptor's advisory lock
  uint32_t holderCount;
  uint32_t reserved2;
  SharedHolder holders[kMaxHolders];
};
static_assert(sizeof(SharedState) <= kSharedHeaderSize, "shared state fits its page");

// One process's attachment to a shared object; every handle and view of the object in this
// process shares it.
class SharedCore {
 public:
  ~SharedCore();
  SharedState* state = nullptr;
  int fd = -1;
  bool named = false;
  std::string key;      // the object's name (named objects)
  std::string shmName;  // the host name of the shared-memory object

  void Lock();
  void Unlock();
  // Wakes every waiter of the object (after a change made under Lock).
  void Changed();
  // Leaves the holder list (and removes the object when this was its last holder); once.
  void Detach();

 private:
  bool detached_ = false;
};

struct SharedCreate {
  SharedKind kind;
  bool create = true;     // false: open an existing object only
  uint64_t dataSize = 0;  // bytes after the state page (paging-file mappings)
  // Fills the kind's part of a new state (the lock and the name are set already).
  void (*init)(SharedState* state, const void* context) = nullptr;
  const void* context = nullptr;
};

// Creates or opens the object `name` (null or empty: a new unnamed object). Sets *existed for
// a live object that was there before. Null with the last error: ERROR_FILENAME_EXCED_RANGE,
// ERROR_PATH_NOT_FOUND (a namespace other than Global\ or Local\), ERROR_INVALID_HANDLE (the
// name belongs to another kind), ERROR_FILE_NOT_FOUND (open only, none there),
// ERROR_ACCESS_DENIED (the host object belongs to another user), or the host's failure.
std::shared_ptr<SharedCore> OpenSharedObject(const char* name, const SharedCreate& how, bool* existed);

// Whether the process (and, for tid != 0, its thread) with that id and start time still runs.
bool HostThreadAlive(int32_t pid, uint64_t start, int32_t tid);
// This process's start time, as kept in the holder list.
uint64_t OwnProcessStart();
// A hash of the system folder, which scopes every name (and the instance channels).
uint64_t SystemFolderHash();
uint64_t HashText(const std::string& text, uint64_t seed = 1469598103934665603ull);

}  // namespace vrplat
