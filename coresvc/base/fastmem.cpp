// The shared allocator, the checked allocator and the byte operations.
#include "coresvc/fastmem.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "coresvc/apputil.h"
#include "windows.h"

namespace {

// ---- The heap beneath the plain blocks ---------------------------------------------

void* HeapTake(DWORD bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
void HeapGive(void* memory) { HeapFree(GetProcessHeap(), 0, memory); }

}  // namespace

// ---- Plain blocks ------------------------------------------------------------------

namespace {
// The header in front of a plain block: padding, then the 32-bit size word just before
// the caller's bytes. Its length keeps the caller's bytes at the heap's 16-byte alignment,
// so a block may hold any record, pointers and 64-bit values included.
constexpr DWORD kPlainHeader = 16;

// Plain blocks handed out and not freed yet. The heap beneath keeps every block it hands out
// in its own table, so a leak checker never sees a plain block as lost: leaks show here.
std::atomic<LONG> g_plainBlocks{0};
}  // namespace

SRVAPI void* fastmallocPartCleared(DWORD size, DWORD cleared) {
  if (size > 0xFFFFFFFFUL - kPlainHeader) return nullptr;
  BYTE* raw = static_cast<BYTE*>(HeapTake(size + kPlainHeader));
  if (!raw) return nullptr;
  std::memset(raw, 0, kPlainHeader - sizeof(DWORD));
  std::memcpy(raw + kPlainHeader - sizeof(DWORD), &size, sizeof(DWORD));
  std::memset(raw + kPlainHeader, 0, cleared < size ? cleared : size);
  g_plainBlocks.fetch_add(1, std::memory_order_relaxed);
  return raw + kPlainHeader;
}

SRVAPI void* fastmalloc(DWORD size) { return fastmallocPartCleared(size, size); }

SRVAPI void fastfree(void* block) {
  if (!block) return;
  g_plainBlocks.fetch_sub(1, std::memory_order_relaxed);
  HeapGive(static_cast<BYTE*>(block) - kPlainHeader);
}

SRVAPI LONG fastblocks(void) { return g_plainBlocks.load(std::memory_order_relaxed); }

SRVAPI DWORD fastsize(const void* block) {
  if (!block) return 0;
  DWORD size;
  std::memcpy(&size, static_cast<const BYTE*>(block) - sizeof(DWORD), sizeof(DWORD));
  return size;
}

SRVAPI void* fastrealloc(void* block, DWORD size) {
  void* grown = fastmalloc(size);
  if (!grown) return nullptr;  // the old block stays valid
  if (block) {
    DWORD old = fastsize(block);
    std::memcpy(grown, block, old < size ? old : size);
    fastfree(block);
  }
  return grown;
}

// ---- Checked blocks ----------------------------------------------------------------

namespace {

constexpr DWORD kControl = sizeof(MemControlBlock);
constexpr DWORD kOverhead = 2 * kControl;
// Padding in front of the leading control block, so that the caller's bytes that follow
// it keep the 16-byte alignment of the plain block beneath.
constexpr DWORD kLeadPad = (16 - kControl % 16) % 16;
static_assert((kLeadPad + kControl) % 16 == 0, "checked blocks stay aligned");
constexpr DWORD kMaxChecked = 0x7FFFFFFFUL - kOverhead - kLeadPad;
constexpr LONG kLongMin = -2147483647L - 1;

// What the allocator itself knows of a live checked block. The control blocks lie in
// the caller's reach and may be overwritten; these records may not.
struct LiveBlock {
  DWORD size;
  LONG slot;
  bool reported;  // the scan has shown its damage already
};

// Freed checked blocks are kept aside for a while, so that a second release of one is
// recognised without touching memory that went back to the heap.
struct FreedBlock {
  BYTE* user;
  DWORD size;
};
constexpr size_t kQuarantineBlocks = 256;
constexpr DWORD kQuarantineBytes = 4UL << 20;

struct Quarantine {
  std::deque<FreedBlock> order;
  std::unordered_set<const BYTE*> members;
  DWORD bytes = 0;
};

MemStats g_stats;
LONG g_scanRate;
LONG g_countdown;
BYTE* g_table[MEMBLOCK_TABLE_SIZE];  // leading control blocks of live blocks
MemReportObserver g_observer;

// Created on first use and never destroyed: blocks may be released during exit.
std::unordered_map<const BYTE*, LiveBlock>& LiveBlocks() {
  static auto* blocks = new std::unordered_map<const BYTE*, LiveBlock>();
  return *blocks;
}

Quarantine& Freed() {
  static auto* freed = new Quarantine();
  return *freed;
}

// Signed 32-bit counters wrap as the machine's arithmetic does.
LONG WrapAdd(LONG a, LONG b) {
  return static_cast<LONG>(static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
}
void Count(LONG& counter) { counter = WrapAdd(counter, 1); }

const char* Text(const char* s) { return s ? s : ""; }

// The block's own file name, read within its field whatever it holds.
void FileOf(const MemControlBlock& block, char (&out)[MEMBLOCK_FILE_CHARS]) {
  std::memcpy(out, block.file, MEMBLOCK_FILE_CHARS);
  out[MEMBLOCK_FILE_CHARS - 1] = 0;
}

void ReadControl(const BYTE* at, MemControlBlock& block) { std::memcpy(&block, at, kControl); }

void WriteField(BYTE* controlAt, size_t offset, DWORD value) { std::memcpy(controlAt + offset, &value, sizeof(DWORD)); }

// The report hook: a place to stop in a debugger, and what tests observe.
void ReportHook(const char* text, const char* file, int line) {
  if (g_observer) g_observer(text, file, line);
}

void ShowMemError(const char* text) {
  MessageBoxA(nullptr, text, "Mem Error", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
}

// Checks every block of the table and shows each damaged one once; answers how many blocks
// are damaged, shown before or not.
int ScanTable(const char* file, int line, const char* operation) {
  int damaged = 0;
  auto& live = LiveBlocks();
  for (int index = 0; index < MEMBLOCK_TABLE_SIZE; ++index) {
    BYTE* lead = g_table[index];
    if (!lead) continue;
    auto found = live.find(lead + kControl);
    if (found == live.end()) {  // cannot happen: entries are cleared when blocks go
      g_table[index] = nullptr;
      continue;
    }
    LiveBlock& known = found->second;
    MemControlBlock head;
    ReadControl(lead, head);
    char text[512];
    if (head.marker != MEMBLOCK_LIVE || head.slot != index) {
      ++damaged;
      if (!known.reported) {
        known.reported = true;
        std::snprintf(text, sizeof text, "Info for block %d has been damaged, beware...!", index);
        ShowMemError(text);
      }
      continue;
    }
    // The trailing block is found by the size the allocator recorded itself, so a
    // damaged leading size never leads the scan outside the allocation.
    BYTE* tailAt = lead + kControl + known.size;
    MemControlBlock tail;
    ReadControl(tailAt, tail);
    bool hit = tail.size != head.size || tail.slot != index || tail.marker != MEMBLOCK_LIVE;
    WriteField(lead, offsetof(MemControlBlock, scanned), 1);
    if (hit) ++damaged;
    if (!hit) {
      WriteField(tailAt, offsetof(MemControlBlock, scanned), 1);
    } else if (!known.reported) {
      // Every scan checks every block; each damaged block is shown once.
      known.reported = true;
      char blockFile[MEMBLOCK_FILE_CHARS];
      FileOf(head, blockFile);
      std::snprintf(text, sizeof text, "in %s from %s:%d\nblk %d, from %s:%d has been hit", operation, Text(file), line,
                    index, blockFile, static_cast<int>(head.line));
      ShowMemError(text);
    }
  }
  return damaged;
}

void ScanBlockTable(const char* file, int line, const char* operation) {
  if (g_countdown != kLongMin) g_countdown = WrapAdd(g_countdown, -1);
  if (g_countdown != 0) return;
  ScanTable(file, line, operation);
  g_countdown = g_scanRate;
}

enum : unsigned {
  kDoublyFreed = 1,
  kBlockNum = 2,
  kSizeError = 4,
  kLowerCorrupt = 8,
  kUpperCorrupt = 16,
};

// Checks a caller's pointer; the leading control block's address when it is sound,
// null (with the fault counted and reported) when not.
BYTE* CheckBlock(const char* file, int line, void* pointer, bool freeing) {
  BYTE* user = static_cast<BYTE*>(pointer);
  BYTE* lead = user - kControl;
  unsigned faults = 0;
  auto& live = LiveBlocks();
  auto found = live.find(user);
  if (found == live.end()) {
    // Not a live block: either one released before (still kept aside) or no block of
    // ours at all. Neither is read.
    if (freeing && Freed().members.count(user)) {
      faults |= kDoublyFreed;
    } else {
      faults |= kLowerCorrupt;
    }
  } else {
    const LiveBlock& known = found->second;
    MemControlBlock head;
    ReadControl(lead, head);
    if (head.marker == MEMBLOCK_LIVE) {
      if (freeing) WriteField(lead, offsetof(MemControlBlock, marker), MEMBLOCK_FREED);
    } else {
      faults |= (freeing && head.marker == MEMBLOCK_FREED) ? kDoublyFreed : kLowerCorrupt;
    }
    BYTE* tailAt = user + known.size;
    MemControlBlock tail;
    ReadControl(tailAt, tail);
    if (tail.size != head.size || head.size != static_cast<LONG>(known.size)) faults |= kSizeError;
    if (tail.slot != head.slot) faults |= kBlockNum;
    if (tail.marker == MEMBLOCK_LIVE) {
      if (freeing) WriteField(tailAt, offsetof(MemControlBlock, marker), MEMBLOCK_FREED);
    } else {
      faults |= (freeing && tail.marker == MEMBLOCK_FREED) ? kDoublyFreed : kUpperCorrupt;
    }
    if (freeing && known.slot != -1 && g_table[known.slot] == lead) g_table[known.slot] = nullptr;
  }
  if (!faults) return lead;

  Count(g_stats.errors);
  dfprintf("Called from %s:%d\n", Text(file), line);
  const char* message = (faults & kDoublyFreed)    ? "doubly freed block error\n"
                        : (faults & kBlockNum)     ? "block num error\n"
                        : (faults & kSizeError)    ? "size error\n"
                        : (faults & kLowerCorrupt) ? "Lower control block corrupt\n"
                                                   : "Upper control block corrupt\n";
  dfprintf(message);
  ReportHook(message, file, line);
  return nullptr;
}

// Keeps a released block aside; the oldest ones go back to the heap.
void KeepAside(BYTE* user, DWORD size) {
  Quarantine& freed = Freed();
  try {
    freed.order.push_back({user, size});
    try {
      freed.members.insert(user);
    } catch (...) {
      freed.order.pop_back();
      throw;
    }
  } catch (...) {
    fastfree(user - kControl - kLeadPad);
    return;
  }
  freed.bytes += size + kOverhead;
  while (freed.order.size() > kQuarantineBlocks || freed.bytes > kQuarantineBytes) {
    FreedBlock oldest = freed.order.front();
    freed.order.pop_front();
    freed.members.erase(oldest.user);
    freed.bytes -= oldest.size + kOverhead;
    fastfree(oldest.user - kControl - kLeadPad);
  }
}

}  // namespace

SRVAPI void* P_Malloc(const char* file, int line, DWORD size) {
  ScanBlockTable(file, line, "malloc");
  BYTE* raw = size <= kMaxChecked ? static_cast<BYTE*>(fastmalloc(size + kOverhead + kLeadPad)) : nullptr;
  BYTE* lead = raw ? raw + kLeadPad : nullptr;
  BYTE* user = lead ? lead + kControl : nullptr;
  if (lead) {
    try {
      LiveBlocks()[user] = LiveBlock{size, -1, false};
    } catch (...) {
      fastfree(raw);
      lead = nullptr;
    }
  }
  if (!lead) {
    ReportHook("Not enough memory.", file, line);
    dfprintf("No memory in malloc, line %d in %s.\n", line, Text(file));
    return nullptr;
  }

  Count(g_stats.allocations);
  g_stats.current = WrapAdd(g_stats.current, static_cast<LONG>(size + kOverhead));
  if (g_stats.current > g_stats.maximum) g_stats.maximum = g_stats.current;
  if (size > 0) {
    int bit = 31 - __builtin_clz(static_cast<unsigned>(size));
    Count(g_stats.histogram[bit < MEMSTATS_HISTOGRAM ? bit : MEMSTATS_HISTOGRAM - 1]);
  }

  LONG slot = -1;
  for (int index = 0; index < MEMBLOCK_TABLE_SIZE; ++index) {
    if (!g_table[index]) {
      slot = index;
      g_table[index] = lead;
      break;
    }
  }
  LiveBlocks().find(user)->second.slot = slot;

  MemControlBlock control{};
  control.size = static_cast<LONG>(size);
  std::strncpy(control.file, Text(file), MEMBLOCK_FILE_CHARS - 1);
  control.marker = MEMBLOCK_LIVE;
  control.scanned = 0;
  control.line = line;
  control.slot = slot;
  std::memcpy(lead, &control, kControl);
  std::memcpy(user + size, &control, kControl);
  return user;
}

SRVAPI void P_Free(const char* file, int line, void* block) {
  ScanBlockTable(file, line, "free");
  if (!block) return;
  BYTE* lead = CheckBlock(file, line, block, true);
  if (!lead) {
    ReportHook("Tried to free a pointer pointing to garbage", file, line);
    return;
  }
  BYTE* user = static_cast<BYTE*>(block);
  auto& live = LiveBlocks();
  auto found = live.find(user);
  DWORD size = found->second.size;
  live.erase(found);

  Count(g_stats.frees);
  g_stats.current = WrapAdd(g_stats.current, -static_cast<LONG>(size + kOverhead));
  std::memset(user, 0xDE, size);
  if (g_stats.current < 0) {
    ReportHook("Freed more memory than allocated", file, line);
    dfprintf("cur -ve(%ld), %s:%d\n", static_cast<long>(g_stats.current), Text(file), line);
    g_stats.current = 0;
  }
  KeepAside(user, size);
}

SRVAPI void* P_Realloc(const char* file, int line, void* block, DWORD size) {
  ScanBlockTable(file, line, "realloc");
  if (!block) return P_Malloc(file, line, size);
  void* grown = nullptr;
  if (CheckBlock(file, line, block, false)) grown = P_Malloc(file, line, size);
  if (!grown) {
    ReportHook("Reallocating bad memory block.", file, line);
    Count(g_stats.errors);
    return nullptr;
  }
  DWORD old = LiveBlocks().find(static_cast<BYTE*>(block))->second.size;
  std::memcpy(grown, block, old < size ? old : size);
  P_Free(file, line, block);
  return grown;
}

SRVAPI int SetScanRate(int rate) {
  g_scanRate = rate;
  g_countdown = rate;
  return rate;
}

// The heap check: the table scan, outside the scan schedule, answering 1 when every checked
// block in the table is sound.
SRVAPI int CheckMem(void) { return ScanTable("CheckMem", 0, "CheckMem") == 0 ? 1 : 0; }

SRVAPI void DoScanBlocks(const char* file, int line) {
  g_countdown = 1;
  ScanBlockTable(file, line, "DoScanBlocks");
}

SRVAPI void PrintMemStats(void) {
  dfprintf("max %lu, cur %lu\nm %lu, f %lu\nerrs %d\n", static_cast<unsigned long>(g_stats.maximum),
           static_cast<unsigned long>(g_stats.current), static_cast<unsigned long>(g_stats.allocations),
           static_cast<unsigned long>(g_stats.frees), static_cast<int>(g_stats.errors));
  for (int i = 0; i < MEMSTATS_HISTOGRAM; ++i)
    dfprintf("blocks > %5ld : %d\n", 1L << i, static_cast<int>(g_stats.histogram[i]));
}

SRVAPI void DumpBlockStats(void) {
  dfprintf("Current block list :\n");
  for (int index = 0; index < MEMBLOCK_TABLE_SIZE; ++index) {
    const BYTE* lead = g_table[index];
    if (!lead) continue;
    MemControlBlock head;
    ReadControl(lead, head);
    char blockFile[MEMBLOCK_FILE_CHARS];
    FileOf(head, blockFile);
    dfprintf("Blk %d, from <%s:%d>, %d bytes, 0x%08lX.\n", index, blockFile, static_cast<int>(head.line),
             static_cast<int>(head.size), static_cast<unsigned long>(reinterpret_cast<uintptr_t>(lead + kControl)));
  }
  dfprintf("End block list.\n");
}

SRVAPI void bpt(void) {}

SRVAPI MemStats GetMemStats(void) { return g_stats; }

SRVAPI MemReportObserver SetMemReportObserver(MemReportObserver observer) {
  MemReportObserver previous = g_observer;
  g_observer = observer;
  return previous;
}

// ---- Byte operations ---------------------------------------------------------------

SRVAPI void lmemmov(void* destination, const void* source, DWORD count) {
  if (count) std::memmove(destination, source, count);
}

SRVAPI int lmemcmp(const void* first, const void* second, DWORD count) {
  return count ? std::memcmp(first, second, count) : 0;
}

SRVAPI void lmemset(void* destination, int value, DWORD count) {
  if (count) std::memset(destination, value, count);
}
