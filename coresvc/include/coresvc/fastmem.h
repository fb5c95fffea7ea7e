// The shared allocator of every library (fastmalloc and its companions), the checked
// allocator for hunting overwrites (P_Malloc, P_Realloc, P_Free) and the byte operations.
#pragma once
#include <cstddef>
#include "coresvc/coresvcapi.h"

// Plain blocks: a 32-bit size word in front of the caller's bytes, which are zero when
// handed out. A block allocated in one library may be resized or freed in any other.
SRVAPI void* fastmalloc(DWORD size);
// A plain block whose bytes past the first `cleared` are not cleared (a buffer its owner
// fills before it reads it); freed and resized as any plain block.
SRVAPI void* fastmallocPartCleared(DWORD size, DWORD cleared);
SRVAPI void fastfree(void* block);
SRVAPI DWORD fastsize(const void* block);
SRVAPI void* fastrealloc(void* block, DWORD size);
// The number of plain blocks allocated and not freed yet, in every library (what leak checks
// count: the heap beneath keeps its blocks reachable, so a lost block shows only here).
SRVAPI LONG fastblocks(void);
// The heap check: runs the checked blocks' table scan (below) at once, outside the scan
// schedule; 1 when every checked block in the table is sound, 0 when one is damaged.
SRVAPI int CheckMem(void);

// Checked blocks: a control block before and after the caller's bytes, a table of live
// blocks scanned at a chosen rate, and running statistics.
SRVAPI void* P_Malloc(const char* file, int line, DWORD size);
SRVAPI void* P_Realloc(const char* file, int line, void* block, DWORD size);
SRVAPI void P_Free(const char* file, int line, void* block);
SRVAPI int SetScanRate(int rate);
SRVAPI void DoScanBlocks(const char* file, int line);
SRVAPI void PrintMemStats(void);
SRVAPI void DumpBlockStats(void);
SRVAPI void bpt(void);

SRVAPI void lmemmov(void* destination, const void* source, DWORD count);
SRVAPI int lmemcmp(const void* first, const void* second, DWORD count);
SRVAPI void lmemset(void* destination, int value, DWORD count);

// Layout of the control block before and after a checked block's caller bytes. The
// trailing one follows the caller's bytes directly and so may sit at any address: it is
// only ever copied in and out with memcpy.
#define MEMBLOCK_LIVE 0x00C79D6BUL
#define MEMBLOCK_FREED 0x12345678UL
#define MEMBLOCK_TABLE_SIZE 5000
#define MEMBLOCK_FILE_CHARS 80

struct MemControlBlock {
  LONG size;                       // caller's bytes
  char file[MEMBLOCK_FILE_CHARS];  // allocating source file, cut to 79 characters
  DWORD marker;                    // MEMBLOCK_LIVE or MEMBLOCK_FREED
  DWORD scanned;                   // 1 once the table scan has looked at the block
  LONG line;                       // allocating source line
  LONG slot;                       // index in the block table, -1 when it was full
};
static_assert(sizeof(MemControlBlock) == 100, "control block layout");
static_assert(offsetof(MemControlBlock, file) == 4 && offsetof(MemControlBlock, marker) == 84 &&
                  offsetof(MemControlBlock, scanned) == 88 && offsetof(MemControlBlock, line) == 92 &&
                  offsetof(MemControlBlock, slot) == 96,
              "control block layout");

#define MEMSTATS_HISTOGRAM 16

// Running statistics of the checked allocator.
struct MemStats {
  LONG current;                        // bytes held by live checked blocks, n + 200 for each
  LONG maximum;                        // highest value current has reached
  LONG allocations;                    // successful P_Malloc calls
  LONG frees;                          // successful P_Free calls
  LONG errors;                         // checks that found a fault, plus failed reallocations
  LONG histogram[MEMSTATS_HISTOGRAM];  // counter i: sizes whose highest set bit is i
};

// A copy of the statistics as they stand.
SRVAPI MemStats GetMemStats(void);

// The checked allocator passes each fault it reports to a report hook with the caller's
// file and line. The hook does nothing unless an observer is installed (a debugger aid and
// the way tests see the reports); returns the previous observer.
typedef void (*MemReportObserver)(const char* text, const char* file, int line);
SRVAPI MemReportObserver SetMemReportObserver(MemReportObserver observer);
