// Global, local and heap memory. Every block the layer hands out is recorded in one table,
// so a pointer or handle it did not hand out is recognised and reported instead of being
// followed. Global and local memory share that table (as they share the process heap on
// Windows): GlobalFree of a LocalAlloc block works. Moveable objects are entries of a
// separate pool, the moveable table.
//
// Handles: a fixed block's handle is its address, as on Windows (callers use a GMEM_FIXED
// or LPTR handle as the pointer). A moveable object's handle is a value of the moveable
// table, 0x00800004 + 16 * n, below 2^31 so that it survives a 32-bit field, and never a
// multiple of 8, so it never equals a block's address. Heap handles are values of the heap
// table, 0x00600000 + 16 * n (the process heap first).
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "win32/errors.h"
#include "win32/memory.h"

namespace {

// Beyond this no block is attempted: the system sizes its blocks in 32-bit counts, and
// asking the host allocator for a huge one would end the process under the sanitizers.
constexpr SIZE_T kLargestBlock = 0x7FFF0000;
constexpr UINT kMaxLockCount = 0xFF;
// Freed moveable entries (and heap entries) rest this long before reuse, so a stale handle
// is reported as invalid rather than naming a newer object.
constexpr size_t kResting = 256;

constexpr ULONG_PTR kFirstMoveable = 0x00800004;
constexpr ULONG_PTR kMoveableStep = 16;
constexpr size_t kMaxMoveables = (0x80000000u - kFirstMoveable) / kMoveableStep;
constexpr ULONG_PTR kFirstHeap = 0x00600000;
constexpr ULONG_PTR kHeapStep = 16;
constexpr size_t kMaxHeaps = (kFirstMoveable - kFirstHeap) / kHeapStep;

struct Heap;

struct Moveable {
  void* data;  // null when discarded
  SIZE_T size;
  UINT lockCount;
  bool discardable;
  bool discarded;
  bool inUse;
  size_t index;  // in the moveable table
};

struct Block {
  Heap* heap;
  SIZE_T size;
  Moveable* owner;  // the moveable object whose data this is, or null for a plain block
};

struct Heap {
  DWORD options;
  SIZE_T maximum;  // 0: growable
  SIZE_T used;
  size_t index;  // in the heap table
};

struct State {
  std::mutex lock;
  std::unordered_map<const void*, Block> blocks;
  std::deque<Moveable> moveablePool;    // the moveable table; entries are reused, never released
  std::deque<Moveable*> freeMoveables;  // reused oldest first
  std::vector<Heap*> heaps;             // the heap table; null where a heap was destroyed
  std::deque<size_t> freeHeaps;         // reused oldest first
  Heap processHeap{0, 0, 0, 0};
};

// Never destroyed: libraries free memory from their unload-time destructors, which run
// after the static objects of this library are gone.
State& S() {
  static State* state = [] {
    State* s = new State;
    s->heaps.push_back(&s->processHeap);
    return s;
  }();
  return *state;
}

// Flag meanings that differ between global and local memory.
struct Family {
  UINT validFlags;
  UINT discardableMask;  // flag bits that ask for a discardable object
  UINT discardableFlag;  // what the flags query reports for one
};
constexpr Family kGlobal{GMEM_VALID_FLAGS, GMEM_DISCARDABLE, GMEM_DISCARDABLE};
constexpr Family kLocal{LMEM_VALID_FLAGS, LMEM_DISCARDABLE, LMEM_DISCARDABLE};

// ---- blocks (the caller holds the lock) ----

bool Fits(const Heap* heap, SIZE_T more) {
  if (more > kLargestBlock) return false;
  return heap->maximum == 0 || heap->used + more <= heap->maximum;
}

void* NewBlock(State& s, Heap* heap, SIZE_T bytes, bool zero, Moveable* owner) {
  if (!Fits(heap, bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* p = zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  s.blocks[p] = Block{heap, bytes, owner};
  heap->used += bytes;
  return p;
}

void DropBlock(State& s, void* p) {
  auto it = s.blocks.find(p);
  if (it == s.blocks.end()) return;
  it->second.heap->used -= it->second.size;
  s.blocks.erase(it);
  std::free(p);
}

// Resizes a block, in place when the host allocation already has the room, else (when
// allowed) by moving it. The block is unchanged when it fails. Returns the new address.
void* ResizeBlock(State& s, void* p, SIZE_T bytes, bool mayMove, bool zero) {
  Block& b = s.blocks.at(p);
  SIZE_T oldSize = b.size;
  if (bytes > oldSize && !Fits(b.heap, bytes - oldSize)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (bytes <= oldSize || bytes <= malloc_usable_size(p)) {
    if (zero && bytes > oldSize) std::memset(static_cast<char*>(p) + oldSize, 0, bytes - oldSize);
    b.heap->used = b.heap->used - oldSize + bytes;
    b.size = bytes;
    return p;
  }
  if (!mayMove) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The host's own resize: a large block is remapped rather than copied into fresh pages.
  Block moved = b;
  void* q = std::realloc(p, bytes);
  if (!q) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (zero) std::memset(static_cast<char*>(q) + oldSize, 0, bytes - oldSize);
  moved.heap->used = moved.heap->used - oldSize + bytes;
  moved.size = bytes;
  s.blocks.erase(p);
  s.blocks[q] = moved;
  return q;
}

// ---- memory objects ----

HANDLE HandleOf(const Moveable* m) { return reinterpret_cast<HANDLE>(kFirstMoveable + m->index * kMoveableStep); }

// The live moveable object of a handle, or null.
Moveable* MoveableOf(State& s, const void* handle) {
  ULONG_PTR v = reinterpret_cast<ULONG_PTR>(handle);
  if (v < kFirstMoveable || (v - kFirstMoveable) % kMoveableStep != 0) return nullptr;
  size_t index = (v - kFirstMoveable) / kMoveableStep;
  if (index >= s.moveablePool.size() || !s.moveablePool[index].inUse) return nullptr;
  return &s.moveablePool[index];
}

// Null with ERROR_NOT_ENOUGH_MEMORY when the table is full.
Moveable* NewMoveable(State& s) {
  Moveable* m;
  if (s.freeMoveables.size() > kResting) {
    m = s.freeMoveables.front();
    s.freeMoveables.pop_front();
  } else if (s.moveablePool.size() < kMaxMoveables) {
    s.moveablePool.emplace_back();
    m = &s.moveablePool.back();
    m->index = s.moveablePool.size() - 1;
  } else if (!s.freeMoveables.empty()) {
    m = s.freeMoveables.front();
    s.freeMoveables.pop_front();
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  *m = Moveable{nullptr, 0, 0, false, false, true, m->index};
  return m;
}

void DropMoveable(State& s, Moveable* m) {
  if (m->data) DropBlock(s, m->data);
  *m = Moveable{nullptr, 0, 0, false, false, false, m->index};
  s.freeMoveables.push_back(m);
}

// What a handle names: a moveable object, a fixed block, or nothing we handed out.
struct Object {
  Moveable* moveable = nullptr;
  Block* fixed = nullptr;
  explicit operator bool() const { return moveable || fixed; }
};

Object Find(State& s, const void* handle) {
  Object o;
  if (!handle) return o;
  if ((o.moveable = MoveableOf(s, handle))) return o;
  auto it = s.blocks.find(handle);
  if (it != s.blocks.end() && !it->second.owner && it->second.heap == &s.processHeap) o.fixed = &it->second;
  return o;
}

// The object a call names; none, with ERROR_INVALID_HANDLE, for a handle of no object.
Object FindOrFail(State& s, const void* handle) {
  Object o = Find(s, handle);
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

HANDLE MemAlloc(const Family& f, UINT flags, SIZE_T bytes) {
  if (flags & ~f.validFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  bool zero = flags & GMEM_ZEROINIT;
  if (!(flags & GMEM_MOVEABLE)) return NewBlock(s, &s.processHeap, bytes, zero, nullptr);
  Moveable* m = NewMoveable(s);
  if (!m) return nullptr;
  m->discardable = flags & f.discardableMask;
  if (bytes == 0) {
    m->discarded = true;  // a moveable object of no size starts discarded, as on Windows
    return HandleOf(m);
  }
  m->data = NewBlock(s, &s.processHeap, bytes, zero, m);
  if (!m->data) {
    DropMoveable(s, m);
    return nullptr;
  }
  m->size = bytes;
  return HandleOf(m);
}

HANDLE MemReAlloc(const Family& f, HANDLE mem, SIZE_T bytes, UINT flags) {
  if (flags & ~(f.validFlags | GMEM_MODIFY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Object o = FindOrFail(s, mem);
  if (!o) return nullptr;
  bool zero = flags & GMEM_ZEROINIT;
  bool mayMove = flags & GMEM_MOVEABLE;

  if (flags & GMEM_MODIFY) {
    // Changes the object's attributes only; a fixed block can become moveable.
    if (o.moveable) {
      o.moveable->discardable = flags & f.discardableMask;
      return mem;
    }
    if (!mayMove) return mem;
    Moveable* m = NewMoveable(s);
    if (!m) return nullptr;
    m->data = mem;
    m->size = o.fixed->size;
    m->discardable = flags & f.discardableMask;
    o.fixed->owner = m;
    return HandleOf(m);
  }

  if (o.fixed) return ResizeBlock(s, mem, bytes, mayMove, zero);

  Moveable* m = o.moveable;
  if (bytes == 0 && mayMove) {
    if (m->lockCount > 0) {
      SetLastError(ERROR_INVALID_PARAMETER);  // a locked object cannot be discarded
      return nullptr;
    }
    if (m->data) DropBlock(s, m->data);
    m->data = nullptr;
    m->size = 0;
    m->discarded = true;
    return mem;
  }
  if (!m->data) {
    void* p = NewBlock(s, &s.processHeap, bytes, zero, m);
    if (!p) return nullptr;
    m->data = p;
    m->size = bytes;
    m->discarded = false;
    return mem;
  }
  // A locked object keeps its address unless the caller allows it to move.
  void* p = ResizeBlock(s, m->data, bytes, m->lockCount == 0 || mayMove, zero);
  if (!p) return nullptr;
  m->data = p;
  m->size = bytes;
  return mem;
}

HANDLE MemFree(HANDLE mem) {
  if (!mem) return nullptr;
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Object o = FindOrFail(s, mem);
  if (!o) return mem;
  if (o.moveable)
    DropMoveable(s, o.moveable);  // a locked object is freed too, as on Windows
  else
    DropBlock(s, mem);
  return nullptr;
}

LPVOID MemLock(HANDLE mem) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Object o = FindOrFail(s, mem);
  if (!o) return nullptr;
  if (o.fixed) return mem;
  Moveable* m = o.moveable;
  if (m->discarded || !m->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  if (m->lockCount < kMaxLockCount) ++m->lockCount;
  return m->data;
}

BOOL MemUnlock(HANDLE mem) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Object o = FindOrFail(s, mem);
  if (!o) return FALSE;
  if (o.fixed) return TRUE;
  Moveable* m = o.moveable;
  if (m->lockCount == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--m->lockCount > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T MemSize(HANDLE mem) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Object o = FindOrFail(s, mem);
  if (!o) return 0;
  return o.fixed ? o.fixed->size : o.moveable->size;
}

UINT MemFlags(const Family& f, HANDLE mem) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Object o = FindOrFail(s, mem);
  if (!o) return GMEM_INVALID_HANDLE;
  if (o.fixed) return 0;
  const Moveable* m = o.moveable;
  return (m->lockCount & GMEM_LOCKCOUNT) | (m->discardable ? f.discardableFlag : 0) |
         (m->discarded ? GMEM_DISCARDED : 0);
}

HANDLE MemHandle(LPCVOID mem) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.blocks.find(mem);
  if (it != s.blocks.end() && it->second.heap == &s.processHeap) {
    if (it->second.owner) return HandleOf(it->second.owner);
    return const_cast<void*>(mem);
  }
  if (MoveableOf(s, mem)) return const_cast<void*>(mem);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// ---- heaps ----

HANDLE HandleOf(const Heap* h) { return reinterpret_cast<HANDLE>(kFirstHeap + h->index * kHeapStep); }

Heap* FindHeap(State& s, HANDLE heap) {
  ULONG_PTR v = reinterpret_cast<ULONG_PTR>(heap);
  size_t index = (v - kFirstHeap) / kHeapStep;
  if (v < kFirstHeap || (v - kFirstHeap) % kHeapStep != 0 || index >= s.heaps.size() || !s.heaps[index]) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return s.heaps[index];
}

// A plain block of the given heap (not the data of a moveable object).
bool IsHeapBlock(State& s, const Heap* heap, LPCVOID mem) {
  auto it = s.blocks.find(mem);
  if (it == s.blocks.end() || it->second.heap != heap || it->second.owner) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

WINBASEAPI HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) { return MemAlloc(kGlobal, flags, bytes); }
WINBASEAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  return MemReAlloc(kGlobal, mem, bytes, flags);
}
WINBASEAPI HGLOBAL WINAPI GlobalFree(HGLOBAL mem) { return MemFree(mem); }
WINBASEAPI LPVOID WINAPI GlobalLock(HGLOBAL mem) { return MemLock(mem); }
WINBASEAPI BOOL WINAPI GlobalUnlock(HGLOBAL mem) { return MemUnlock(mem); }
WINBASEAPI SIZE_T WINAPI GlobalSize(HGLOBAL mem) { return MemSize(mem); }
WINBASEAPI UINT WINAPI GlobalFlags(HGLOBAL mem) { return MemFlags(kGlobal, mem); }
WINBASEAPI HGLOBAL WINAPI GlobalHandle(LPCVOID mem) { return MemHandle(mem); }

WINBASEAPI HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return MemAlloc(kLocal, flags, bytes); }
WINBASEAPI HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) {
  return MemReAlloc(kLocal, mem, bytes, flags);
}
WINBASEAPI HLOCAL WINAPI LocalFree(HLOCAL mem) { return MemFree(mem); }
WINBASEAPI LPVOID WINAPI LocalLock(HLOCAL mem) { return MemLock(mem); }
WINBASEAPI BOOL WINAPI LocalUnlock(HLOCAL mem) { return MemUnlock(mem); }
WINBASEAPI SIZE_T WINAPI LocalSize(HLOCAL mem) { return MemSize(mem); }
WINBASEAPI UINT WINAPI LocalFlags(HLOCAL mem) { return MemFlags(kLocal, mem); }
WINBASEAPI HLOCAL WINAPI LocalHandle(LPCVOID mem) { return MemHandle(mem); }

WINBASEAPI HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  SIZE_T maximum = maximumSize;
  if (maximum != 0 && maximum < initialSize) maximum = initialSize;
  size_t index;
  if (s.freeHeaps.size() > kResting || (s.heaps.size() >= kMaxHeaps && !s.freeHeaps.empty())) {
    index = s.freeHeaps.front();
    s.freeHeaps.pop_front();
  } else if (s.heaps.size() < kMaxHeaps) {
    index = s.heaps.size();
    s.heaps.push_back(nullptr);
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Heap* h = new Heap{options, maximum, 0, index};
  s.heaps[index] = h;
  return HandleOf(h);
}

WINBASEAPI BOOL WINAPI HeapDestroy(HANDLE heap) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Heap* h = FindHeap(s, heap);
  if (!h) return FALSE;
  if (h == &s.processHeap) {
    SetLastError(ERROR_INVALID_HANDLE);  // the process heap lives as long as the process
    return FALSE;
  }
  for (auto it = s.blocks.begin(); it != s.blocks.end();) {
    if (it->second.heap == h) {
      std::free(const_cast<void*>(it->first));
      it = s.blocks.erase(it);
    } else {
      ++it;
    }
  }
  s.heaps[h->index] = nullptr;
  s.freeHeaps.push_back(h->index);
  delete h;
  return TRUE;
}

WINBASEAPI LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Heap* h = FindHeap(s, heap);
  if (!h) return nullptr;
  return NewBlock(s, h, bytes, flags & HEAP_ZERO_MEMORY, nullptr);
}

WINBASEAPI LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Heap* h = FindHeap(s, heap);
  if (!h || !IsHeapBlock(s, h, mem)) return nullptr;
  return ResizeBlock(s, mem, bytes, !(flags & HEAP_REALLOC_IN_PLACE_ONLY), flags & HEAP_ZERO_MEMORY);
}

WINBASEAPI BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID mem) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Heap* h = FindHeap(s, heap);
  if (!h) return FALSE;
  if (!mem) return TRUE;
  if (!IsHeapBlock(s, h, mem)) return FALSE;
  DropBlock(s, mem);
  return TRUE;
}

WINBASEAPI SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID mem) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  Heap* h = FindHeap(s, heap);
  if (!h || !IsHeapBlock(s, h, mem)) return static_cast<SIZE_T>(-1);
  return s.blocks.at(mem).size;
}

WINBASEAPI HANDLE WINAPI GetProcessHeap(void) { return HandleOf(&S().processHeap); }
