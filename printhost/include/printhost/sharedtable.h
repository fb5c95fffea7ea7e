// Shared record tables: a named file mapping (paging file or a file on disk) with a 28-byte
// header and fixed-length record slots under a named mutex, plus a private overflow chain for
// records that do not fit. The chain alone also serves as a private list.
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "printhost/phapi.h"
#include "win32/types.h"

namespace printhost {

// Walk answers of a visitor.
enum WalkAnswer : int {
  kWalkEnd = 1,
  kWalkGoOn = 2,
  kWalkStop3 = 3,
  kWalkStop4 = 4,
  kWalkStop5 = 5,
  kWalkRemove = 6,
  kWalkRemoveStop = 7,
  kWalkMarkChanged = 8,
};
// Called with the record (writable) and its index from 0.
using WalkVisitor = std::function<int(uint8_t* record, uint32_t index)>;

// A chain of fixed blocks in private memory. Each slot is a 4-byte word and the record.
class PHAPI OverflowChain {
 public:
  void Reset(uint32_t recordLength, uint16_t perBlock);
  uint32_t RecordLength() const { return recordLength_; }
  uint16_t PerBlock() const { return perBlock_; }
  uint32_t Count() const { return total_; }
  bool Append(const void* record);
  // Moves the oldest record out (into `out` when given); false when empty.
  bool TakeOldest(void* out);
  // Visits the records in age order with indexes from `firstIndex`; the answers are those of
  // WalkAnswer. Returns the stop answer, or kWalkEnd at the end (0 when `emptyIsZero` and the
  // chain is empty).
  int Walk(const WalkVisitor& visitor, uint32_t firstIndex, bool emptyIsZero, bool* changed);
  size_t BlockCount() const { return blocks_.size(); }
  void Clear();

 private:
  struct Block {
    uint16_t count = 0;
    std::vector<uint8_t> slots;
  };
  uint8_t* Slot(Block& block, uint16_t i) { return block.slots.data() + size_t(i) * (4 + recordLength_); }
  std::list<Block> blocks_;  // oldest first
  uint32_t recordLength_ = 0;
  uint16_t perBlock_ = 0;
  uint32_t total_ = 0;
};

struct SharedTableOptions {
  std::string mappingName;
  std::string fileName;  // empty: backed by the paging file
  HKEY root = nullptr;   // where the backing file's path is kept
  std::string key;
  std::string pathValue;
  std::string capacityValue;  // optional registry override of the capacity
  uint32_t largestCapacity = 0;
  uint32_t smallestCapacity = 0;
  std::string mutexName;
  uint32_t kind = 0;
  uint32_t recordLength = 0;
  uint32_t capacity = 0;
  uint32_t extra = 0;
  uint16_t perBlock = 0;  // 0: no overflow
  bool initialise = false;
};

class PHAPI SharedTable {
 public:
  SharedTable() = default;
  ~SharedTable() { Close(); }
  SharedTable(const SharedTable&) = delete;
  SharedTable& operator=(const SharedTable&) = delete;

  bool Open(const SharedTableOptions& options);
  void Close();
  bool IsOpen() const { return view_ != nullptr; }
  bool Wait();
  void Release();
  bool Put(const void* record);
  bool Take(void* out);
  void Drain();
  uint32_t Count();
  int Walk(const WalkVisitor& visitor);
  uint8_t* Extra();
  void MarkChanged();
  // Whether Open created the mapping (this process was the first).
  bool Created() const { return created_; }
  uint32_t Capacity() const { return capacity_; }
  uint8_t* View() const { return view_; }
  size_t MappingSize() const { return 28 + size_t(extra_) + size_t(capacity_) * (recordLength_ + 4); }
  const std::string& BackingPath() const { return backingPath_; }

 private:
  struct Lock;
  uint32_t& HeaderWord(size_t offset);
  uint8_t* SlotAt(uint32_t i);
  uint32_t SlotCount();
  void RemoveSlot(uint32_t i);
  bool OpenMapping(const SharedTableOptions& options);
  bool ResolveBackingFile(const SharedTableOptions& options, uint32_t* capacity);

  HANDLE mapping_ = nullptr;
  HANDLE file_ = nullptr;
  HANDLE mutex_ = nullptr;
  uint8_t* view_ = nullptr;
  bool created_ = false;
  uint32_t recordLength_ = 0, capacity_ = 0, extra_ = 0;
  std::string backingPath_;
  OverflowChain chain_;
};

}  // namespace printhost
