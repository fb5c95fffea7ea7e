// Pages over the host's page mappings: a reservation is an anonymous mapping without access,
// committing gives pages their protection, decommitting drops their contents, and a release
// unmaps the whole reservation. Every reservation is recorded, with each page's protection (0
// while not committed), so that an address the layer did not hand out is refused rather than
// unmapped, and VirtualProtect can answer the previous protection.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "win32/errors.h"
#include "win32/memory.h"
#include "win32/sync.h"

namespace {

constexpr DWORD kErrorInvalidAddress = 487;

struct Reservation {
  std::size_t size;
  std::vector<DWORD> pages;  // per page: its protection, 0 while not committed
};

std::mutex& lock() {
  static std::mutex m;
  return m;
}
std::map<std::uintptr_t, Reservation>& reservations() {
  static std::map<std::uintptr_t, Reservation> r;
  return r;
}
std::size_t pageSize() {
  static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
  return size;
}

// The host protection of a page code; -1 for a code that is not one.
int hostProtection(DWORD protect) {
  switch (protect) {
    case PAGE_NOACCESS: return PROT_NONE;
    case PAGE_READONLY:
    case PAGE_EXECUTE:
    case PAGE_EXECUTE_READ: return PROT_READ;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY: return PROT_READ | PROT_WRITE;
    default: return -1;
  }
}

// The reservation that holds [at, at + bytes), or null.
std::pair<const std::uintptr_t, Reservation>* holding(std::uintptr_t at, std::size_t bytes) {
  auto& all = reservations();
  auto it = all.upper_bound(at);
  if (it == all.begin()) return nullptr;
  --it;
  if (at - it->first >= it->second.size || bytes > it->second.size - (at - it->first)) return nullptr;
  return &*it;
}

// The page range [first, last) of bytes from at within a reservation at base.
void pageRange(std::uintptr_t base, std::uintptr_t at, std::size_t bytes, std::size_t* first, std::size_t* last) {
  const std::size_t page = pageSize();
  *first = (at - base) / page;
  *last = (at - base + (bytes ? bytes : 1) + page - 1) / page;
}

void* fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

WINBASEAPI LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect) {
  const int prot = hostProtection(protect);
  if (prot < 0 || bytes == 0 || !(type & (MEM_RESERVE | MEM_COMMIT)) || (type & ~(MEM_RESERVE | MEM_COMMIT)))
    return fail(ERROR_INVALID_PARAMETER);
  const std::size_t page = pageSize();
  std::lock_guard<std::mutex> guard(lock());
  if (!address || (type & MEM_RESERVE)) {
    // A new reservation (at a given address only where the host gives that address).
    if (bytes > SIZE_T(0x7FFF0000)) return fail(ERROR_NOT_ENOUGH_MEMORY);
    const std::size_t size = (bytes + page - 1) / page * page;
    void* p = mmap(address, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return fail(ERROR_NOT_ENOUGH_MEMORY);
    if (address && p != address) {
      munmap(p, size);
      return fail(kErrorInvalidAddress);
    }
    Reservation r{size, std::vector<DWORD>(size / page, 0)};
    if ((type & MEM_COMMIT) && mprotect(p, size, prot) != 0) {
      munmap(p, size);
      return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (type & MEM_COMMIT) r.pages.assign(r.pages.size(), protect);
    reservations().emplace(std::uintptr_t(p), std::move(r));
    return p;
  }
  // Committing pages of a reservation: pages committed already keep their contents.
  const auto at = std::uintptr_t(address);
  auto* r = holding(at, bytes);
  if (!r) return fail(kErrorInvalidAddress);
  std::size_t first, last;
  pageRange(r->first, at, bytes, &first, &last);
  void* start = reinterpret_cast<void*>(r->first + first * page);
  if (mprotect(start, (last - first) * page, prot) != 0) return fail(ERROR_NOT_ENOUGH_MEMORY);
  for (std::size_t i = first; i < last; ++i) r->second.pages[i] = protect;
  return start;
}

WINBASEAPI BOOL WINAPI VirtualFree(LPVOID address, SIZE_T bytes, DWORD type) {
  std::lock_guard<std::mutex> guard(lock());
  const auto at = std::uintptr_t(address);
  if (type == MEM_RELEASE) {
    auto it = reservations().find(at);
    if (bytes != 0 || it == reservations().end()) {
      SetLastError(it == reservations().end() ? kErrorInvalidAddress : ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    munmap(address, it->second.size);
    reservations().erase(it);
    return TRUE;
  }
  if (type != MEM_DECOMMIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* r = holding(at, bytes ? bytes : 1);
  if (!r) {
    SetLastError(kErrorInvalidAddress);
    return FALSE;
  }
  std::size_t first, last;
  pageRange(r->first, at, bytes, &first, &last);
  if (bytes == 0) first = 0, last = r->second.pages.size();
  const std::size_t page = pageSize();
  void* start = reinterpret_cast<void*>(r->first + first * page);
  // The pages lose their contents: the next commit finds them zero-filled.
  if (mmap(start, (last - first) * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) ==
      MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  for (std::size_t i = first; i < last; ++i) r->second.pages[i] = 0;
  return TRUE;
}

WINBASEAPI BOOL WINAPI VirtualProtect(LPVOID address, SIZE_T bytes, DWORD protect, DWORD* oldProtect) {
  const int prot = hostProtection(protect);
  if (prot < 0 || !oldProtect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(lock());
  const auto at = std::uintptr_t(address);
  auto* r = holding(at, bytes ? bytes : 1);
  if (!r) {
    SetLastError(kErrorInvalidAddress);
    return FALSE;
  }
  std::size_t first, last;
  pageRange(r->first, at, bytes, &first, &last);
  // Every page of the range must be committed.
  for (std::size_t i = first; i < last; ++i)
    if (!r->second.pages[i]) {
      SetLastError(kErrorInvalidAddress);
      return FALSE;
    }
  const std::size_t page = pageSize();
  if (mprotect(reinterpret_cast<void*>(r->first + first * page), (last - first) * page, prot) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *oldProtect = r->second.pages[first];
  for (std::size_t i = first; i < last; ++i) r->second.pages[i] = protect;
  return TRUE;
}
