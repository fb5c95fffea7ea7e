// Page-protected blocks over the system's page allocator (VirtualAlloc, VirtualProtect,
// VirtualFree), with their 12-byte header in front.
#include "kelexec/pageblock.h"

#include <cstring>

#include "win32/memory.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"

namespace kelexec {
namespace {

constexpr std::uint32_t kHeader = 12;

struct Header {
  std::uint32_t reserved;
  std::uint32_t committed;
  std::uint32_t protection;
};
static_assert(sizeof(Header) == kHeader);

std::uint32_t pageSize() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwPageSize ? info.dwPageSize : 4096;
}
// Header and bytes in whole pages; 0 when that passes 32 bits.
std::uint32_t pagesFor(std::uint32_t bytes) {
  const std::uint64_t page = pageSize();
  const std::uint64_t total = (std::uint64_t(bytes) + kHeader + page - 1) / page * page;
  return total > 0xFFFFFFFFu ? 0 : std::uint32_t(total);
}
Header* headerOf(const void* block) {
  return reinterpret_cast<Header*>(static_cast<std::uint8_t*>(const_cast<void*>(block)) - kHeader);
}
// Reserves `reserved` bytes and commits `committed` of them read-write with the header written;
// null (nothing kept) on failure.
Header* newBlock(std::uint32_t reserved, std::uint32_t committed) {
  void* base = VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_NOACCESS);
  if (!base) return nullptr;
  if (!VirtualAlloc(base, committed, MEM_COMMIT, PAGE_READWRITE)) {
    VirtualFree(base, 0, MEM_RELEASE);
    return nullptr;
  }
  auto* h = static_cast<Header*>(base);
  *h = Header{reserved, committed, PAGE_READWRITE};
  return h;
}
void* bytesOf(Header* h) { return reinterpret_cast<std::uint8_t*>(h) + kHeader; }

}  // namespace

void* kelAllocProtected(std::uint32_t bytes, DWORD protection) {
  const std::uint32_t size = pagesFor(bytes);
  Header* h = size ? newBlock(size, size) : nullptr;
  if (!h) return nullptr;
  void* block = bytesOf(h);
  if (protection != PAGE_READWRITE && !vChgType(block, protection)) {
    kelFreeProtected(block);
    return nullptr;
  }
  return block;
}

void* kelGrowProtected(void* block, std::uint32_t bytes) {
  if (!block) return kelAllocProtected(bytes, PAGE_READWRITE);
  Header* h = headerOf(block);
  const std::uint32_t need = pagesFor(bytes);
  if (!need) return nullptr;
  if (need <= h->committed) return block;
  const DWORD protection = h->protection;
  if (need <= h->reserved) {
    // More pages in place, with the block's protection; the header is written read-write.
    if (!vChgType(block, PAGE_READWRITE)) return nullptr;
    std::uint8_t* base = reinterpret_cast<std::uint8_t*>(h);
    if (!VirtualAlloc(base + h->committed, need - h->committed, MEM_COMMIT, PAGE_READWRITE)) {
      vChgType(block, protection);
      return nullptr;
    }
    h->committed = need;
    vChgType(block, protection);
    return block;
  }
  const std::uint64_t twice = std::uint64_t(h->reserved) * 2;
  const std::uint32_t reserved = twice > 0xFFFFFFFFu ? need : std::uint32_t(twice > need ? twice : need);
  Header* moved = newBlock(reserved, need);
  if (!moved) return nullptr;
  std::memcpy(bytesOf(moved), block, h->committed - kHeader);
  void* next = bytesOf(moved);
  if (protection != PAGE_READWRITE) vChgType(next, protection);
  kelFreeProtected(block);
  return next;
}

std::uint32_t kelProtectedSize(const void* block) { return block ? headerOf(block)->committed - kHeader : 0; }

DWORD kelProtectedType(const void* block) { return block ? headerOf(block)->protection : 0; }

void kelFreeProtected(void* block) {
  if (block) VirtualFree(headerOf(block), 0, MEM_RELEASE);
}

int vChgType(void* block, DWORD protection) {
  if (!block) return 0;
  Header* h = headerOf(block);
  DWORD old = 0;
  if (!VirtualProtect(h, kHeader, PAGE_READWRITE, &old)) return 0;
  const DWORD before = h->protection;
  const std::uint32_t committed = h->committed;
  h->protection = protection;
  if (!VirtualProtect(h, committed, protection, &old)) {
    h->protection = before;
    VirtualProtect(h, committed, before, &old);
    return 0;
  }
  return 1;
}

kelCodeBlock::~kelCodeBlock() { kelFreeProtected(block_); }

bool kelCodeBlock::assign(const std::uint8_t* bytes, std::uint32_t size) {
  kelFreeProtected(block_);
  block_ = nullptr;
  size_ = 0;
  void* block = kelAllocProtected(size, PAGE_READWRITE);
  if (!block) return false;
  if (size) std::memcpy(block, bytes, size);
  block_ = block;
  size_ = size;
  return true;
}

bool kelCodeBlock::seal() { return block_ && vChgType(block_, PAGE_EXECUTE_READ) == 1; }

}  // namespace kelexec
