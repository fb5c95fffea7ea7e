// Events, mutexes and the waits on them, over the shared state of namedobject.h, so that a
// named one works between processes as well as between threads.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

#include "handles.h"
#include "namedobject.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"

namespace vrplat {
namespace {

class SyncObject : public KernelObject {
 public:
  SyncObject(KernelObjectKind kind, std::shared_ptr<SharedCore> c) : KernelObject(kind), core(std::move(c)) {}
  std::shared_ptr<SharedCore> core;
};

struct EventInit {
  bool manualReset;
  bool initialState;
};

void InitEvent(SharedState* s, const void* context) {
  auto* e = static_cast<const EventInit*>(context);
  s->manualReset = e->manualReset ? 1 : 0;
  s->signalled = e->initialState ? 1 : 0;
}

void InitMutex(SharedState* s, const void* context) {
  if (*static_cast<const bool*>(context)) {
    s->ownerPid = static_cast<int32_t>(GetCurrentProcessId());
    s->ownerTid = static_cast<int32_t>(GetCurrentThreadId());
    s->ownerStart = OwnProcessStart();
    s->recursion = 1;
  }
}

HANDLE HandleFor(KernelObjectKind kind, std::shared_ptr<SharedCore> core, bool existed) {
  HANDLE h = AllocKernelHandle(std::make_shared<SyncObject>(kind, std::move(core)));
  if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenNamed(KernelObjectKind kind, SharedKind shared, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SharedCreate how{shared};
  how.create = false;
  bool existed = false;
  auto core = OpenSharedObject(name, how, &existed);
  if (!core) return nullptr;
  HANDLE h = AllocKernelHandle(std::make_shared<SyncObject>(kind, std::move(core)));
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

std::shared_ptr<SharedCore> CoreOf(HANDLE handle, KernelObjectKind kind) {
  auto o = LookupKernelObject<SyncObject>(handle, kind);
  return o ? o->core : nullptr;
}

bool OwnedByMe(const SharedState* s) {
  return s->ownerPid == static_cast<int32_t>(GetCurrentProcessId()) &&
         s->ownerTid == static_cast<int32_t>(GetCurrentThreadId());
}

int64_t NowNs();

// The owner of a held mutex that this thread last found alive, and when: a waiter that
// looks again within a few milliseconds takes it to be alive still instead of reading the
// host's process table at every pass (an abandoned mutex is seen that much later).
struct SeenAlive {
  int32_t pid = 0, tid = 0;
  uint64_t start = 0;
  int64_t at = 0;
};
thread_local SeenAlive seenAlive;
constexpr int64_t kAliveForNs = 5000000;

// What a wait on the object would get now: 0 not signalled, 1 signalled, 2 an abandoned
// mutex (its owner thread or process has ended). Under the object's lock.
int Readiness(const SharedState* s) {
  if (s->kind == static_cast<uint32_t>(SharedKind::Event)) return s->signalled ? 1 : 0;
  if (s->ownerPid == 0 || OwnedByMe(s)) return 1;
  int64_t now = NowNs();
  SeenAlive& seen = seenAlive;
  if (seen.pid == s->ownerPid && seen.tid == s->ownerTid && seen.start == s->ownerStart && now - seen.at < kAliveForNs)
    return 0;
  if (!HostThreadAlive(s->ownerPid, s->ownerStart, s->ownerTid)) return 2;
  seen = SeenAlive{s->ownerPid, s->ownerTid, s->ownerStart, now};
  return 0;
}

void Take(SharedState* s, int readiness) {
  if (s->kind == static_cast<uint32_t>(SharedKind::Event)) {
    if (!s->manualReset) s->signalled = 0;
    return;
  }
  if (readiness == 2 || s->ownerPid == 0) {
    s->ownerPid = static_cast<int32_t>(GetCurrentProcessId());
    s->ownerTid = static_cast<int32_t>(GetCurrentThreadId());
    s->ownerStart = OwnProcessStart();
    s->recursion = 1;
  } else {
    s->recursion++;
  }
}

struct WaitSet {
  std::vector<std::shared_ptr<SharedCore>> cores;  // in the caller's order
  std::vector<SharedCore*> lockOrder;              // distinct, by address
  bool hasMutex = false;
};

// Resolves the handles; false with the last error.
bool Resolve(DWORD count, const HANDLE* handles, BOOL waitAll, WaitSet& set) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  for (DWORD i = 0; i < count; i++) {
    auto o = LookupKernelHandle(handles[i]);
    if (!o) return false;
    if (o->Kind() != KernelObjectKind::Event && o->Kind() != KernelObjectKind::Mutex) {
      SetLastError(ERROR_INVALID_HANDLE);  // not a waitable object
      return false;
    }
    auto core = std::static_pointer_cast<SyncObject>(o)->core;
    if (o->Kind() == KernelObjectKind::Mutex) set.hasMutex = true;
    set.cores.push_back(core);
    if (std::find(set.lockOrder.begin(), set.lockOrder.end(), core.get()) != set.lockOrder.end()) {
      if (waitAll) {  // one object twice in a wait for all
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
      continue;
    }
    set.lockOrder.push_back(core.get());
  }
  std::sort(set.lockOrder.begin(), set.lockOrder.end());
  return true;
}

// One pass; *seq gets the first object's change count, read before the check.
DWORD TryOnce(const WaitSet& set, BOOL waitAll, uint32_t* seq) {
  for (SharedCore* c : set.lockOrder) c->Lock();
  if (seq) *seq = __atomic_load_n(&set.cores[0]->state->seq, __ATOMIC_SEQ_CST);
  DWORD result = WAIT_TIMEOUT;
  size_t n = set.cores.size();
  if (waitAll) {
    std::vector<int> ready(n);
    bool all = true;
    for (size_t i = 0; i < n && all; i++) all = (ready[i] = Readiness(set.cores[i]->state)) != 0;
    if (all) {
      result = WAIT_OBJECT_0;
      for (size_t i = 0; i < n; i++) {
        if (ready[i] == 2 && result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
        Take(set.cores[i]->state, ready[i]);
      }
    }
  } else {
    for (size_t i = 0; i < n; i++) {
      int r = Readiness(set.cores[i]->state);
      if (r == 0) continue;
      Take(set.cores[i]->state, r);
      result = (r == 2 ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
      break;
    }
  }
  for (auto it = set.lockOrder.rbegin(); it != set.lockOrder.rend(); ++it) (*it)->Unlock();
  return result;
}

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

DWORD Wait(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  WaitSet set;
  if (!Resolve(count, handles, waitAll, set)) return WAIT_FAILED;
  int64_t deadline = ms == INFINITE ? INT64_MAX : NowNs() + static_cast<int64_t>(ms) * 1000000;
  for (;;) {
    uint32_t seq = 0;
    DWORD r = TryOnce(set, waitAll, &seq);
    if (r != WAIT_TIMEOUT) return r;
    int64_t left = deadline == INT64_MAX ? INT64_MAX : deadline - NowNs();
    if (left <= 0) return WAIT_TIMEOUT;
    // One object is watched through its change count; with several, or a mutex whose owner
    // may end without a word, the wait looks again after a short slice.
    int64_t slice = (set.cores.size() > 1 || set.hasMutex) ? 20000000 : 1000000000;
    if (left < slice) slice = left;
    timespec t{static_cast<time_t>(slice / 1000000000), static_cast<long>(slice % 1000000000)};
    SharedState* watched = set.cores[0]->state;
    __atomic_add_fetch(&watched->waiters, 1, __ATOMIC_SEQ_CST);
    syscall(SYS_futex, &watched->seq, FUTEX_WAIT, seq, &t, nullptr, 0);
    __atomic_sub_fetch(&watched->waiters, 1, __ATOMIC_SEQ_CST);
  }
}

}  // namespace

DWORD TryWaitObjects(DWORD count, const HANDLE* handles, BOOL waitAll) {
  WaitSet set;
  if (!Resolve(count, handles, waitAll, set)) return WAIT_FAILED;
  return TryOnce(set, waitAll, nullptr);
}

}  // namespace vrplat

using namespace vrplat;

WINBASEAPI HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  EventInit init{manualReset != FALSE, initialState != FALSE};
  SharedCreate how{SharedKind::Event};
  how.init = InitEvent;
  how.context = &init;
  bool existed = false;
  auto core = OpenSharedObject(name, how, &existed);
  if (!core) return nullptr;
  return HandleFor(KernelObjectKind::Event, std::move(core), existed);
}

WINBASEAPI HANDLE WINAPI OpenEventA(DWORD, BOOL, LPCSTR name) {
  return OpenNamed(KernelObjectKind::Event, SharedKind::Event, name);
}

WINBASEAPI BOOL WINAPI SetEvent(HANDLE event) {
  auto core = CoreOf(event, KernelObjectKind::Event);
  if (!core) return FALSE;
  core->Lock();
  core->state->signalled = 1;
  core->Unlock();
  core->Changed();
  return TRUE;
}

WINBASEAPI BOOL WINAPI ResetEvent(HANDLE event) {
  auto core = CoreOf(event, KernelObjectKind::Event);
  if (!core) return FALSE;
  core->Lock();
  core->state->signalled = 0;
  core->Unlock();
  return TRUE;
}

WINBASEAPI HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  bool own = initialOwner != FALSE;
  SharedCreate how{SharedKind::Mutex};
  how.init = InitMutex;
  how.context = &own;
  bool existed = false;
  auto core = OpenSharedObject(name, how, &existed);
  if (!core) return nullptr;
  // A mutex that was there already is not taken, whatever initialOwner says.
  return HandleFor(KernelObjectKind::Mutex, std::move(core), existed);
}

WINBASEAPI HANDLE WINAPI OpenMutexA(DWORD, BOOL, LPCSTR name) {
  return OpenNamed(KernelObjectKind::Mutex, SharedKind::Mutex, name);
}

WINBASEAPI BOOL WINAPI ReleaseMutex(HANDLE mutex) {
  auto core = CoreOf(mutex, KernelObjectKind::Mutex);
  if (!core) return FALSE;
  core->Lock();
  SharedState* s = core->state;
  if (!OwnedByMe(s)) {
    core->Unlock();
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  bool freed = --s->recursion == 0;
  if (freed) {
    s->ownerPid = 0;
    s->ownerTid = 0;
    s->ownerStart = 0;
  }
  core->Unlock();
  if (freed) core->Changed();
  return TRUE;
}

WINBASEAPI DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return Wait(1, &handle, FALSE, milliseconds);
}

WINBASEAPI DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  return Wait(count, handles, waitAll, milliseconds);
}
