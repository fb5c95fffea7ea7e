// Page-protected blocks: memory of whole pages, reserved and committed with the system's page
// allocator, whose protection follows what is done with it (read-write while code is written or
// patched, execute-read while it runs). A 12-byte header in front of the address handed out
// holds the reserved size, the committed size and the current protection.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "kelexec/kxapi.h"

namespace kelexec {

// A block whose header and bytes fill whole pages, committed with the protection; null when
// the pages cannot be reserved or committed (a reservation is given back when its commit fails).
KXAPI void* kelAllocProtected(std::uint32_t bytes, DWORD protection);
// Room for bytes: within the reservation more pages are committed in place (the address is
// kept); beyond it the committed contents move to a new block of twice the reservation (or as
// much as the bytes need), and the old one goes. Null, the block left as it was, on failure.
KXAPI void* kelGrowProtected(void* block, std::uint32_t bytes);
// The committed size less the header.
KXAPI std::uint32_t kelProtectedSize(const void* block);
// The protection the header records.
KXAPI DWORD kelProtectedType(const void* block);
// Gives the whole reservation back; nothing for null.
KXAPI void kelFreeProtected(void* block);
// Makes the header writable, records the protection and applies it to the committed pages: 1,
// or 0 (the protection unchanged) when the system refuses to make the header writable.
KXAPI int vChgType(void* block, DWORD protection);

// A module's code in a page-protected block: written while read-write, then sealed
// execute-read, after which a write to it faults.
class KXAPI kelCodeBlock {
 public:
  kelCodeBlock() = default;
  kelCodeBlock(const kelCodeBlock&) = delete;
  kelCodeBlock& operator=(const kelCodeBlock&) = delete;
  ~kelCodeBlock();
  // A new read-write block holding a copy of the bytes (the previous block goes): false when no
  // block can be had.
  bool assign(const std::uint8_t* bytes, std::uint32_t size);
  // Execute-read from now on.
  bool seal();
  std::uint8_t* data() { return static_cast<std::uint8_t*>(block_); }
  const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(block_); }
  std::uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t& operator[](std::size_t i) { return data()[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return data()[i]; }

 private:
  void* block_ = nullptr;
  std::uint32_t size_ = 0;
};

}  // namespace kelexec
