// Memory mapped far above 4 GiB on purpose, for tests that show a pointer crossing a call
// whole: a pointer squeezed through 32 bits anywhere on the way would lose its upper half.
#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace vrtest {

class HighMemory {
 public:
  explicit HighMemory(std::size_t size) : size_(size) {
    void* p = mmap(reinterpret_cast<void*>(std::uintptr_t{0x7e0000000000}), size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
  }
  ~HighMemory() {
    if (data_) munmap(data_, size_);
  }
  HighMemory(const HighMemory&) = delete;
  HighMemory& operator=(const HighMemory&) = delete;

  unsigned char* data() const { return data_; }
  // Mapped, and above 2^32.
  bool High() const { return data_ && reinterpret_cast<std::uintptr_t>(data_) > 0xFFFFFFFFu; }

 private:
  std::size_t size_;
  unsigned char* data_;
};

}  // namespace vrtest
