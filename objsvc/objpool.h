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
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define OBJPOOL_HIDE(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define OBJPOOL_SHOW(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define OBJPOOL_HIDE(p, n) ((void)(p), (void)(n))
#define OBJPOOL_SHOW(p, n) ((void)(p), (void)(n))
#endif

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

// Small heap blocks (objects' names and texts) kept when they are given back, for the next ones
// of their size: the objects of a page that go give theirs to the next page's, which take them
// back instead of asking the heap. Every block stays the heap's own, so one freed with free()
// anywhere else is freed as before, and any block of the heap may be given back. A size keeps
// at most kKept blocks; a kept block (past its first word) is out of bounds to the address
// checker until it is taken again, so a name or text used after its object went is still caught. Not for more than one
// thread.
class HeapBlockCache {
 public:
  static constexpr std::size_t kStep = 16, kSizes = 4, kKept = 4096;

  // A heap block of at least `size` bytes (1 for none): a whole number of steps, so that it can
  // be kept when it comes back.
  char* take(std::size_t size) {
    const std::size_t steps = (size + kStep - 1) / kStep;
    if (steps == 0 || steps > kSizes) return static_cast<char*>(std::malloc(size ? size : 1));
    Kept& k = kept_[steps - 1];
    if (Block* b = k.first) {
      OBJPOOL_SHOW(b, steps * kStep);  // (its first word, the link, is never hidden)
      k.first = b->next;
      --k.count;
      return reinterpret_cast<char*>(b);
    }
    return static_cast<char*>(std::malloc(steps * kStep));
  }

  // Keeps a heap block under the whole steps it holds, or frees it.
  void give(void* block, std::size_t usable) {
    if (!block) return;
    const std::size_t steps = usable / kStep < kSizes ? usable / kStep : kSizes;
    if (steps == 0 || kept_[steps - 1].count >= kKept) return std::free(block);
    Kept& k = kept_[steps - 1];
    auto* b = static_cast<Block*>(block);
    b->next = k.first;
    k.first = b;
    ++k.count;
    // The link stays visible, so the leak checker still finds the blocks behind it.
    OBJPOOL_HIDE(reinterpret_cast<char*>(b) + sizeof(Block), steps * kStep - sizeof(Block));
  }

  // Frees every block kept.
  void release() {
    for (Kept& k : kept_) {
      for (std::size_t steps = std::size_t(&k - kept_) + 1; Block* b = k.first;) {
        OBJPOOL_SHOW(b, steps * kStep);
        k.first = b->next;
        std::free(b);
      }
      k.count = 0;
    }
  }

 private:
  struct Block {
    Block* next;
  };
  struct Kept {
    Block* first = nullptr;
    std::size_t count = 0;
  };
  Kept kept_[kSizes] = {};
};

}  // namespace objsvc
