// The pool that design objects' memory comes from: blocks of 16-byte steps cut from slabs the
// process keeps, a freed block kept on its size's free list for the next object of that size,
// so that reading a form after destroying one takes back the same memory instead of asking the
// heap (which may have handed the pages back to the system) for it again. Blocks above the
// largest step come from the heap one by one. Every block is handed out zeroed, with 16 bytes
// before it that say where it came from. Not for more than one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace objsvc {

class BlockPool {
 public:
  static constexpr std::size_t kStep = 16, kLargest = 2048, kSlab = 64 * 1024;

  // A zeroed block of at least `size` bytes, aligned to 16; null if the heap has none.
  void* take(std::size_t size) {
    const std::size_t steps = (size + kStep - 1) / kStep;
    if (steps == 0 || steps > kLargest / kStep) {
      auto* h = static_cast<Header*>(std::calloc(1, sizeof(Header) + size));
      return h ? h + 1 : nullptr;
    }
    if (Free* f = free_[steps]) {
      free_[steps] = f->next;
      std::memset(f, 0, steps * kStep);
      return f;
    }
    const std::size_t whole = sizeof(Header) + steps * kStep;
    if (std::size_t(end_ - cursor_) < whole) {
      auto* slab = static_cast<Slab*>(std::calloc(1, kSlab));
      if (!slab) return nullptr;
      slab->next = slabs_;
      slabs_ = slab;
      cursor_ = reinterpret_cast<char*>(slab) + sizeof(Slab);
      end_ = reinterpret_cast<char*>(slab) + kSlab;
    }
    auto* h = reinterpret_cast<Header*>(cursor_);
    cursor_ += whole;
    h->steps = std::uint32_t(steps);
    return h + 1;
  }

  // Gives a block from take() back: onto its free list, or to the heap if it came from there.
  void give(void* block) {
    if (!block) return;
    Header* h = static_cast<Header*>(block) - 1;
    if (h->steps == 0) {
      std::free(h);
      return;
    }
    auto* f = static_cast<Free*>(block);
    f->next = free_[h->steps];
    free_[h->steps] = f;
  }

  // Hands every slab back to the heap; every block taken from them must have been given back.
  void release() {
    while (Slab* s = slabs_) {
      slabs_ = s->next;
      std::free(s);
    }
    for (Free*& f : free_) f = nullptr;
    cursor_ = end_ = nullptr;
  }

 private:
  struct alignas(16) Header {
    std::uint32_t steps;  // 0: a block of the heap's own
  };
  struct alignas(16) Slab {
    Slab* next;
  };
  struct Free {
    Free* next;
  };
  Free* free_[kLargest / kStep + 1] = {};
  Slab* slabs_ = nullptr;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace objsvc
