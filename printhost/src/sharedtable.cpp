// Shared record tables over the kernel's named file mappings and mutexes, and the private
// overflow chain behind them.
#include "printhost/sharedtable.h"

#include <cstring>

#include "win32/errors.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"

namespace printhost {

namespace {
constexpr uint8_t kFreeByte = 0x50;
}

// ---- overflow chain ---------------------------------------------------------------------

void OverflowChain::Reset(uint32_t recordLength, uint16_t perBlock) {
  Clear();
  recordLength_ = recordLength;
  perBlock_ = perBlock;
}

void OverflowChain::Clear() {
  blocks_.clear();
  total_ = 0;
}

bool OverflowChain::Append(const void* record) {
  if (perBlock_ == 0) return false;
  if (blocks_.empty() || blocks_.back().count == perBlock_) {
    Block block;
    try {
      block.slots.assign(size_t(perBlock_) * (4 + recordLength_), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    blocks_.push_back(std::move(block));
  }
  Block& newest = blocks_.back();
  uint8_t* slot = Slot(newest, newest.count);
  std::memset(slot, 0, 4);
  std::memcpy(slot + 4, record, recordLength_);
  ++newest.count;
  ++total_;
  return true;
}

bool OverflowChain::TakeOldest(void* out) {
  if (total_ == 0) return false;
  Block& oldest = blocks_.front();
  if (out) std::memcpy(out, Slot(oldest, 0) + 4, recordLength_);
  std::memmove(Slot(oldest, 0), Slot(oldest, 1), size_t(oldest.count - 1) * (4 + recordLength_));
  --oldest.count;
  --total_;
  if (oldest.count == 0 && (total_ > 0 || blocks_.size() > 1)) blocks_.pop_front();
  return true;
}

int OverflowChain::Walk(const WalkVisitor& visitor, uint32_t firstIndex, bool emptyIsZero, bool* changed) {
  if (total_ == 0) return emptyIsZero ? 0 : kWalkEnd;
  uint32_t index = firstIndex;
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    Block& block = *it;
    uint16_t i = 0;
    bool removedBlock = false;
    while (i < block.count) {
      int answer = visitor(Slot(block, i) + 4, index);
      if (answer == kWalkRemove || answer == kWalkRemoveStop) {
        std::memmove(Slot(block, i), Slot(block, i + 1), size_t(block.count - i - 1) * (4 + recordLength_));
        --block.count;
        --total_;
        if (changed) *changed = true;
        if (answer == kWalkRemoveStop) {
          if (block.count == 0 && total_ > 0) blocks_.erase(it);
          return kWalkRemoveStop;
        }
        if (block.count == 0 && total_ > 0) {
          it = blocks_.erase(it);
          removedBlock = true;
          break;
        }
        continue;  // the next record moved into this place
      }
      if (answer == kWalkMarkChanged) {
        if (changed) *changed = true;
      } else if (answer >= kWalkStop3 && answer <= kWalkStop5) {
        return answer;
      }
      ++i;
      ++index;
    }
    if (!removedBlock) ++it;
  }
  return kWalkEnd;
}

// ---- mapped table ------------------------------------------------------------------------

struct SharedTable::Lock {
  explicit Lock(SharedTable& t) : table(t) { table.Wait(); }
  ~Lock() { table.Release(); }
  SharedTable& table;
};

uint32_t& SharedTable::HeaderWord(size_t offset) { return *reinterpret_cast<uint32_t*>(view_ + offset); }

// The count word as far as it is sound: other processes can write the header.
uint32_t SharedTable::SlotCount() {
  uint32_t count = HeaderWord(4);
  return count <= capacity_ ? count : capacity_;
}

uint8_t* SharedTable::SlotAt(uint32_t i) { return view_ + 28 + extra_ + size_t(i) * (recordLength_ + 4); }

bool SharedTable::Wait() {
  if (!view_) return false;
  if (mutex_) WaitForSingleObject(mutex_, INFINITE);
  return true;
}

void SharedTable::Release() {
  if (view_ && mutex_) ReleaseMutex(mutex_);
}

// Reads the capacity override and the backing file's path from the registry; re-creates the
// file when it is missing, unreadable or of another kind or capacity.
bool SharedTable::ResolveBackingFile(const SharedTableOptions& o, uint32_t* capacity) {
  if (!o.capacityValue.empty()) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(o.root, o.key.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, &disposition) ==
        ERROR_SUCCESS) {
      DWORD value = 0, type = 0, size = sizeof(value);
      if (RegQueryValueExA(key, o.capacityValue.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
              ERROR_SUCCESS ||
          type != REG_DWORD || size != 4) {
        value = *capacity;
        RegSetValueExA(key, o.capacityValue.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
      }
      if (o.largestCapacity && value > o.largestCapacity) value = o.largestCapacity;
      if (o.smallestCapacity && value < o.smallestCapacity) value = o.smallestCapacity;
      *capacity = value;
      RegCloseKey(key);
    }
  }
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(o.root, o.key.c_str(), 0, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr,
                      &key, &disposition) != ERROR_SUCCESS)
    return false;
  bool needPath = true, initialise = true;
  char path[261] = {};
  if (disposition == REG_OPENED_EXISTING_KEY) {
    DWORD type = 0, size = 260;
    if (RegQueryValueExA(key, o.pathValue.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(path), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && path[0]) {
      path[260] = 0;
      needPath = false;
      initialise = false;
      HANDLE f = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (f == INVALID_HANDLE_VALUE) {
        f = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) needPath = true;
        initialise = true;
      } else {
        uint8_t head[28] = {};
        DWORD got = 0;
        if (!ReadFile(f, head, 28, &got, nullptr) || got < 28) {
          initialise = true;
        } else {
          uint32_t kind, cap;
          std::memcpy(&kind, head, 4);
          std::memcpy(&cap, head + 8, 4);
          if ((kind & 0xF00) != (o.kind & 0xF00) || cap != *capacity) initialise = true;
        }
      }
      if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    }
  }
  if (needPath) {
    // The per-user Windows folder of this system stands for the shell's application-data folder.
    char folder[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryA(folder, MAX_PATH);
    std::string full(folder, n);
    if (full.empty() || full.back() != '\\') full += '\\';
    full += o.fileName;
    RegSetValueExA(key, o.pathValue.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(full.c_str()),
                   DWORD(full.size() + 1));
    initialise = true;
  }
  if (initialise) {
    DWORD type = 0, size = 260;
    std::memset(path, 0, sizeof(path));
    RegQueryValueExA(key, o.pathValue.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    path[260] = 0;
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      uint8_t head[28] = {};
      std::memcpy(head, &o.kind, 4);
      std::memcpy(head + 8, capacity, 4);
      DWORD wrote = 0;
      WriteFile(f, head, 28, &wrote, nullptr);
      uint8_t fill[260];
      std::memset(fill, kFreeByte, sizeof(fill));
      size_t left = size_t(o.recordLength + 4) * *capacity + o.extra;
      while (left > 0) {
        DWORD piece = DWORD(left < sizeof(fill) ? left : sizeof(fill));
        if (!WriteFile(f, fill, piece, &wrote, nullptr) || wrote != piece) break;
        left -= piece;
      }
      CloseHandle(f);
    }
  }
  RegCloseKey(key);
  backingPath_ = path;
  return !backingPath_.empty();
}

bool SharedTable::Open(const SharedTableOptions& o) {
  Close();
  recordLength_ = o.recordLength;
  capacity_ = o.capacity;
  extra_ = o.extra;
  chain_.Reset(o.recordLength, o.perBlock);
  created_ = false;

  // The mutex comes first and is held while the mapping is opened or made and initialised,
  // so that no other process writes into a mapping this one is about to clear.
  if (!o.mutexName.empty()) {
    mutex_ = CreateMutexA(nullptr, FALSE, o.mutexName.c_str());
    if (!mutex_) return false;
    WaitForSingleObject(mutex_, INFINITE);
  }
  bool opened = OpenMapping(o);
  if (mutex_) ReleaseMutex(mutex_);
  if (!opened) {
    Close();
    return false;
  }
  return true;
}

bool SharedTable::OpenMapping(const SharedTableOptions& o) {
  mapping_ = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, o.mappingName.c_str());
  if (mapping_) {
    // An existing mapping is used as its creator made it: its header gives capacity and extra
    // area, and the mapping must really be that large (other processes wrote the header).
    uint8_t* head = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 28));
    if (head) {
      uint32_t capacity, extra;
      std::memcpy(&capacity, head + 8, 4);
      std::memcpy(&extra, head + 16, 4);
      UnmapViewOfFile(head);
      if (capacity != 0 || extra != 0) {
        capacity_ = capacity;
        extra_ = extra;
      }
    }
    uint64_t size = 28 + uint64_t(extra_) + uint64_t(capacity_) * (recordLength_ + 4);
    uint8_t* view = head && size <= 0x7FFFFFFF
                        ? static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, SIZE_T(size)))
                        : nullptr;
    if (!view) {
      CloseHandle(mapping_);
      mapping_ = nullptr;
      return false;
    }
    view_ = view;
  } else {
    uint32_t capacity = o.capacity;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!o.fileName.empty()) {
      if (!ResolveBackingFile(o, &capacity)) return false;
      capacity_ = capacity;
      file = CreateFileA(backingPath_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return false;
      file_ = file;
    }
    size_t size = MappingSize();
    mapping_ = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, DWORD(size), o.mappingName.c_str());
    if (!mapping_) {
      return false;
    }
    created_ = GetLastError() != ERROR_ALREADY_EXISTS;
    view_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view_) {
      return false;
    }
  }
  if (o.initialise && created_) {
    std::memset(view_, 0, MappingSize());
    HeaderWord(0) = o.kind;
    HeaderWord(8) = capacity_;
    HeaderWord(12) = 1;
    HeaderWord(16) = extra_;
  }
  return true;
}

void SharedTable::Close() {
  if (view_) UnmapViewOfFile(view_);
  view_ = nullptr;
  if (mapping_) CloseHandle(mapping_);
  mapping_ = nullptr;
  if (file_) CloseHandle(file_);
  file_ = nullptr;
  if (mutex_) CloseHandle(mutex_);
  mutex_ = nullptr;
  chain_.Clear();
}

bool SharedTable::Put(const void* record) {
  if (!view_) return false;
  Lock lock(*this);
  HeaderWord(12) += 1;
  uint32_t count = SlotCount();
  if (count < capacity_) {
    uint8_t* slot = SlotAt(count);
    std::memset(slot, 0, 4);
    std::memcpy(slot + 4, record, recordLength_);
    HeaderWord(4) = count + 1;
    return true;
  }
  if (chain_.PerBlock() != 0) return chain_.Append(record);
  if (capacity_ == 0) return false;
  // Full without overflow: the oldest record gives way.
  std::memmove(SlotAt(0), SlotAt(1), size_t(capacity_ - 1) * (recordLength_ + 4));
  uint8_t* last = SlotAt(capacity_ - 1);
  std::memset(last, 0, 4);
  std::memcpy(last + 4, record, recordLength_);
  return true;
}

// Removes slot i; the last slot is refilled from the chain or freed. Under the mutex.
void SharedTable::RemoveSlot(uint32_t i) {
  uint32_t count = SlotCount();
  std::memmove(SlotAt(i), SlotAt(i + 1), size_t(count - i - 1) * (recordLength_ + 4));
  uint8_t* last = SlotAt(count - 1);
  if (chain_.Count() > 0) {
    std::memset(last, 0, 4);
    chain_.TakeOldest(last + 4);
  } else {
    std::memset(last, kFreeByte, recordLength_ + 4);
    std::memset(last, 0, 4);
    HeaderWord(4) = count - 1;
  }
}

bool SharedTable::Take(void* out) {
  if (!view_) return false;
  Lock lock(*this);
  uint32_t count = SlotCount();
  if (count == 0) return false;
  HeaderWord(12) += 1;
  if (out) std::memcpy(out, SlotAt(0) + 4, recordLength_);
  std::memmove(SlotAt(0), SlotAt(1), size_t(count - 1) * (recordLength_ + 4));
  uint8_t* last = SlotAt(count - 1);
  if (chain_.Count() > 0) {
    std::memset(last, 0, 4);
    chain_.TakeOldest(last + 4);
  } else {
    std::memset(last, kFreeByte, recordLength_ + 4);
    HeaderWord(4) = count - 1;
  }
  return true;
}

void SharedTable::Drain() {
  while (Take(nullptr)) {}
}

uint32_t SharedTable::Count() {
  if (!view_) return 0;
  Lock lock(*this);
  return SlotCount() + chain_.Count();
}

int SharedTable::Walk(const WalkVisitor& visitor) {
  if (!view_) return 0;
  Lock lock(*this);
  uint32_t i = 0;
  while (i < SlotCount()) {
    int answer = visitor(SlotAt(i) + 4, i);
    if (answer == kWalkRemove || answer == kWalkRemoveStop) {
      RemoveSlot(i);
      HeaderWord(12) += 1;
      if (answer == kWalkRemoveStop) return kWalkRemoveStop;
      continue;
    }
    if (answer == kWalkMarkChanged)
      HeaderWord(12) += 1;
    else if (answer >= kWalkStop3 && answer <= kWalkStop5)
      return answer;
    ++i;
  }
  bool changed = false;
  int answer = chain_.Walk(visitor, i, false, &changed);
  if (changed) HeaderWord(12) += 1;
  return answer;
}

uint8_t* SharedTable::Extra() { return view_ ? view_ + 28 : nullptr; }

void SharedTable::MarkChanged() {
  if (!view_) return;
  Lock lock(*this);
  HeaderWord(12) += 1;
}

}  // namespace printhost
