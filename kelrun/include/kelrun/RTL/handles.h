// Handle tables of the value layer. A value image is a stored record of fixed width: where it
// refers to memory (a text buffer, a memo text, a binary or bitmap record, a property entry,
// its class's slot table) it keeps a 32-bit handle into one of these tables, never a pointer.
//
// A handle is index | generation << kelHandleIndexBits: bits 0-21 the entry's index (entry 0
// is never used, so handle 0 means "none"), bits 22-30 the entry's generation (1 to 511), bit
// 31 always clear, so a handle survives a signed 32-bit field. Releasing an entry bumps its
// generation: a handle kept in a copied image after its entry was released (a stale handle)
// finds a different generation and looks up as null, never as the memory now in the entry.
//
// Freed entries are reused first in, first out, and only once a reserve of them has built up,
// so the same entry comes back (and its generation turns) as seldom as possible.
//
// Entries live in blocks that never move, so a lookup needs no lock; adding and releasing take
// the table's lock. The first block is part of the table itself: the handles that most values
// hold (the slot tables of the classes, the first texts) resolve without reading a block
// address first. The tables of the value layer are used by the interface thread; the lock
// only keeps a table sound when another thread adds or releases at the same time.
#pragma once
#include "kelrun/kelrunapi.h"
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

constexpr unsigned kelHandleIndexBits = 22;
constexpr unsigned kelHandleGenerationBits = 9;
constexpr std::uint32_t kelHandleIndexMask = (1u << kelHandleIndexBits) - 1;
constexpr std::uint32_t kelHandleGenerationMask = (1u << kelHandleGenerationBits) - 1;
static_assert(kelHandleIndexBits + kelHandleGenerationBits == 31, "handles stay below 2^31");

inline constexpr std::uint32_t kelHandleIndex(std::uint32_t h) { return h & kelHandleIndexMask; }
inline constexpr std::uint32_t kelHandleGeneration(std::uint32_t h) {
  return (h >> kelHandleIndexBits) & kelHandleGenerationMask;
}
inline constexpr std::uint32_t kelMakeHandle(std::uint32_t index, std::uint32_t generation) {
  return index | (generation << kelHandleIndexBits);
}

template <class T>
class kelHandleTable {
 public:
  static constexpr std::uint32_t kBlockBits = 10;
  static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
  static constexpr std::uint32_t kMaxEntries = kelHandleIndexMask + 1;

  // reserve: how many released entries wait before the first of them is reused.
  // capacity: the largest number of entries (index 0 included), at most 2^22.
  // Constant-initialised, so a table can be a global that lookups reach without a guard.
  constexpr explicit kelHandleTable(std::uint32_t reserve = 256, std::uint32_t capacity = kMaxEntries)
      : count_(1),  // entry 0 is "none"
        reserve_(reserve),
        capacity_(capacity < 2             ? 2
                  : capacity > kMaxEntries ? kMaxEntries
                                           : capacity) {}
  kelHandleTable(const kelHandleTable&) = delete;
  kelHandleTable& operator=(const kelHandleTable&) = delete;
  // Frees the blocks; what live entries point to belongs to their holders.
  ~kelHandleTable() {
    for (std::size_t i = 1; i < blocks_.size(); ++i) delete[] blocks_[i].load(std::memory_order_relaxed);
  }

  // A new handle for p (not null); 0 when p is null or the table is full.
  std::uint32_t add(T* p) {
    if (!p) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint32_t index;
    std::uint32_t count = count_.load(std::memory_order_relaxed);
    if (freeHead_ && (freeCount_ > reserve_ || count >= capacity_)) {
      index = freeHead_;
      Entry& e = entry(index);
      freeHead_ = e.nextFree;
      if (!freeHead_) freeTail_ = 0;
      --freeCount_;
    } else if (count < capacity_) {
      index = count;
      if (index >= kBlockSize) {
        std::atomic<Entry*>& block = blocks_[index >> kBlockBits];
        if (!block.load(std::memory_order_relaxed)) block.store(new Entry[kBlockSize], std::memory_order_release);
      }
      count_.store(count + 1, std::memory_order_release);
    } else {
      return 0;
    }
    Entry& e = entry(index);
    e.pointer.store(p, std::memory_order_relaxed);
    std::uint32_t g = e.word.load(std::memory_order_relaxed) & kelHandleGenerationMask;
    if (!g) g = 1;
    e.word.store(g | kLive, std::memory_order_release);
    ++live_;
    return kelMakeHandle(index, g);
  }

  // What a live handle refers to; null for 0, an index past the end, a free or stale handle.
  T* get(std::uint32_t h) const {
    const Entry* e = find(h);
    return e ? e->pointer.load(std::memory_order_acquire) : nullptr;
  }
  bool valid(std::uint32_t h) const { return find(h) != nullptr; }

  // Points a live handle at other memory (a buffer that moved); false for a bad handle.
  bool set(std::uint32_t h, T* p) {
    if (!p) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* e = const_cast<Entry*>(find(h));
    if (!e) return false;
    e->pointer.store(p, std::memory_order_release);
    return true;
  }

  // Frees the entry and bumps its generation; answers what it referred to (null for a bad
  // handle, which changes nothing).
  T* release(std::uint32_t h) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* e = const_cast<Entry*>(find(h));
    if (!e) return nullptr;
    T* p = e->pointer.load(std::memory_order_relaxed);
    std::uint32_t g = kelHandleGeneration(h) + 1;
    if (g > kelHandleGenerationMask) g = 1;
    e->word.store(g, std::memory_order_release);  // free: the live bit is clear
    e->pointer.store(nullptr, std::memory_order_relaxed);
    e->nextFree = 0;
    std::uint32_t index = kelHandleIndex(h);
    if (freeTail_)
      entry(freeTail_).nextFree = index;
    else
      freeHead_ = index;
    freeTail_ = index;
    ++freeCount_;
    --live_;
    return p;
  }

  // Number of live entries.
  std::size_t live() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_;
  }

 private:
  static constexpr std::uint32_t kLive = 0x80000000u;
  struct Entry {
    std::atomic<T*> pointer{nullptr};
    std::atomic<std::uint32_t> word{0};  // generation, and kLive while the entry is in use
    std::uint32_t nextFree = 0;
  };

  Entry& entry(std::uint32_t index) const {
    if (index < kBlockSize) return const_cast<Entry&>(first_[index]);
    return blocks_[index >> kBlockBits].load(std::memory_order_acquire)[index & (kBlockSize - 1)];
  }
  // The live entry of a handle. Entries not yet handed out (entry 0 and those past the count in
  // a block) and blocks not yet made read as free; the word of a live entry is its generation
  // and the live bit, so one comparison checks both (and bit 31 of the handle, which no live
  // generation matches).
  const Entry* find(std::uint32_t h) const {
    const std::uint32_t index = kelHandleIndex(h);
    const Entry* block = index < kBlockSize ? first_ : blocks_[index >> kBlockBits].load(std::memory_order_acquire);
    if (!block) return nullptr;
    const Entry& e = block[h & (kBlockSize - 1)];
    if (e.word.load(std::memory_order_acquire) != ((h >> kelHandleIndexBits) | kLive)) return nullptr;
    return &e;
  }

  mutable std::mutex mutex_;
  Entry first_[kBlockSize]{};  // entries 0 to kBlockSize - 1; blocks_[0] stays null
  std::array<std::atomic<Entry*>, kMaxEntries / kBlockSize> blocks_{};
  std::atomic<std::uint32_t> count_{0};
  std::uint32_t freeHead_ = 0, freeTail_ = 0, freeCount_ = 0;
  std::size_t live_ = 0;
  const std::uint32_t reserve_;
  const std::uint32_t capacity_;
};

// The value layer's tables are constant-initialised globals (their accessors in datum.h answer
// them), so the lookups that every value operation makes can be inline.
struct kelSlotTable;
extern KELCPPAPI kelHandleTable<const kelSlotTable> kelSlotTableTable;
extern kelHandleTable<char> kelStringBufferTable;
[[noreturn]] KELCPPAPI void kelBadHandle(int line);

// The slot table of a handle; raises the internal error for 0, a stale or an unknown handle.
inline const kelSlotTable* kelSlotTableOf(std::uint32_t handle) {
  const kelSlotTable* t = kelSlotTableTable.get(handle);
  if (__builtin_expect(t == nullptr, 0)) kelBadHandle(__LINE__);
  return t;
}
