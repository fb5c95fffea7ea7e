// The kernel's handle table. Handle values are multiples of 4 from 0x100 on, reused after
// they are closed, as Windows does; 0 and the pseudo handles (-1, -2) are never given out.
#include "handles.h"

#include <mutex>
#include <vector>

#include "win32/errors.h"
#include "win32/file.h"

namespace vrplat {

// Maps handles to shared kernel objects through one process-wide table under a single mutex.
// Allocating or duplicating a handle fills a slot and raises the object's handle count; closing
// empties the slot, lowers the count and runs the object's Close at zero. Lookups return a shared
// reference, so an object stays alive for its user even if its handle is closed meanwhile. The
// exported calls at the end add the rules on object kinds and processes.
KernelObject::~KernelObject() = default;

class HandleTableAccess {
 public:
  static int& Count(KernelObject& o) { return o.handleCount_; }
};

namespace {

constexpr uintptr_t kFirstHandle = 0x100;
constexpr size_t kMaxHandles = 1u << 20;

struct HandleTable {
  std::mutex lock;
  std::vector<std::shared_ptr<KernelObject>> slots;
  std::vector<size_t> freeSlots;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // never destroyed: used until the process ends
  return *table;
}

// Turns a handle into a slot index: 0x108 gives (0x108 - 0x100) / 4 = 2. Null falls below the
// first handle, and -1 and -2 fail the multiple-of-4 test. There is no upper bound here, so
// callers must still compare the slot with the table's size.
bool SlotOf(HANDLE handle, size_t& slot) {
  uintptr_t v = (uintptr_t)handle;
  if (v < kFirstHandle || (v & 3) != 0) return false;
  slot = (v - kFirstHandle) / 4;
  return true;
}

HANDLE HandleOf(size_t slot) { return (HANDLE)(kFirstHandle + slot * 4); }

// Caller holds the table lock.
HANDLE Insert(HandleTable& t, std::shared_ptr<KernelObject> object) {
  size_t slot;
  // The slot freed last is reused first: after 0x104 is closed, the next new handle is 0x104
  // again.
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    if (t.slots.size() >= kMaxHandles) {
      SetLastError(ERROR_TOO_MANY_OPEN_FILES);
      return nullptr;
    }
    slot = t.slots.size();
    t.slots.emplace_back();
  }
  // Counted before the move, which leaves `object` empty.
  HandleTableAccess::Count(*object)++;
  t.slots[slot] = std::move(object);
  return HandleOf(slot);
}

}  // namespace

HANDLE AllocKernelHandle(std::shared_ptr<KernelObject> object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  return Insert(t, std::move(object));
}

std::shared_ptr<KernelObject> LookupKernelHandle(HANDLE handle) {
  HandleTable& t = Table();
  size_t slot;
  if (SlotOf(handle, slot)) {
    std::lock_guard<std::mutex> g(t.lock);
    if (slot < t.slots.size() && t.slots[slot]) return t.slots[slot];
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

std::shared_ptr<KernelObject> LookupKernelHandle(HANDLE handle, KernelObjectKind kind) {
  std::shared_ptr<KernelObject> o = LookupKernelHandle(handle);
  if (o && o->Kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return o;
}

bool CloseKernelHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::shared_ptr<KernelObject> object;
  bool last = false;
  size_t slot;
  {
    std::lock_guard<std::mutex> g(t.lock);
    if (!SlotOf(handle, slot) || slot >= t.slots.size() || !t.slots[slot]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    // Moved into a local declared outside the locked block, so a final release destroys the object
    // after the mutex is free.
    object = std::move(t.slots[slot]);
    t.slots[slot].reset();
    t.freeSlots.push_back(slot);
    last = --HandleTableAccess::Count(*object) == 0;
  }
  // Close runs outside the table's lock: it may close other handles or take other locks.
  return last ? object->Close() : true;
}

HANDLE DuplicateKernelHandle(HANDLE handle) {
  HandleTable& t = Table();
  size_t slot;
  // Held across check and insert, so the source cannot be closed in between. The mutex is not
  // recursive, hence Insert rather than AllocKernelHandle.
  std::lock_guard<std::mutex> g(t.lock);
  if (!SlotOf(handle, slot) || slot >= t.slots.size() || !t.slots[slot]) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Insert takes its pointer by value, so the copy exists before the vector can grow and move its
  // slots.
  return Insert(t, t.slots[slot]);
}

}  // namespace vrplat

using namespace vrplat;

WINBASEAPI BOOL WINAPI CloseHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> o = LookupKernelHandle(handle);
  if (!o) return FALSE;
  if (o->Kind() == KernelObjectKind::FindSearch) {  // searches end with FindClose
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  o.reset();
  return CloseKernelHandle(handle) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                                       DWORD desiredAccess, BOOL inheritHandle, DWORD options) {
  if (sourceProcess != CurrentProcessPseudoHandle() || targetProcess != CurrentProcessPseudoHandle()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::shared_ptr<KernelObject> o = LookupKernelHandle(source);
  if (!o) return FALSE;
  if (o->Kind() == KernelObjectKind::FindSearch) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  o.reset();
  HANDLE copy = nullptr;
  if (target) {
    copy = DuplicateKernelHandle(source);
    if (!copy) return FALSE;
    *target = copy;
  }
  // Closing after copying takes the count from 1 to 2 and back to 1, so Close does not run on the
  // object just duplicated.
  if (options & DUPLICATE_CLOSE_SOURCE) CloseKernelHandle(source);
  return TRUE;
}
