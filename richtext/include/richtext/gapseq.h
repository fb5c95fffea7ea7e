// The gap sequence: fixed-size elements in order around a movable gap, inline for one small
// element, one block up to 4 KB, then a chain of 8 KB blocks; inserts and deletes at the gap
// can be reverted since the gap last moved.
#pragma once
#include <cstdint>

#include "richtext/rtapi.h"

#define GS_KIND_MASK 0x07
#define GS_CHECKPOINT 0x08
#define GS_CHAIN 0x20
#define GS_INLINE 0x40
#define GS_INLINE_BEFORE 0x80  // inline mode: the gap is before the element

#define GS_SINGLE_LIMIT 4088  // payload bytes a single block holds less than
#define GS_CHAIN_BLOCK 8192
#define GS_CHAIN_HEADER 20
#define GS_BLOCK_HEADER 8

struct GapBlock;

struct GapSequence {
  union {
    GapBlock* block;   // single block or current chain block
    uint8_t bytes[8];  // inline mode: the element itself
  } u;
  int32_t count;       // bytes in use
  uint16_t blockSize;  // 0 in inline mode
  uint16_t elementSize;
  uint32_t flags;
};

// A contiguous stretch of elements: a pointer and a byte count.
struct GsSpan {
  const uint8_t* data;
  int32_t size;
};

RTAPI int gsInit(GapSequence* s, int32_t reserve, int elementSize);
RTAPI void gsFree(GapSequence* s);
RTAPI int gsReserve(GapSequence* s, int32_t bytes);
RTAPI int gsReplace(GapSequence* s, int32_t deleteBytes, int32_t insertBytes, const void* source);
RTAPI int32_t gsPos(const GapSequence* s);
RTAPI void gsMoveGap(GapSequence* s, int32_t delta);
RTAPI void gsMoveGapTo(GapSequence* s, int32_t encoded);
RTAPI void gsCheckpoint(GapSequence* s);
RTAPI void gsRevert(GapSequence* s);
RTAPI int gsCopy(const GapSequence* s, GapSequence* destination);
RTAPI int gsAppendFrom(GapSequence* s, const GapSequence* source, int32_t offset);
RTAPI void gsCompact(GapSequence* s);
// Copies up to count bytes from a byte position into a buffer; returns the bytes copied.
RTAPI int32_t gsRead(const GapSequence* s, int32_t position, void* buffer, int32_t count);
// Overwrites bytes at a position (which must lie in the sequence).
RTAPI void gsWrite(GapSequence* s, int32_t position, const void* data, int32_t count);
// The stretch that holds the byte at a position (size 0 past the end).
RTAPI GsSpan gsSpanAt(const GapSequence* s, int32_t position);
// Number of blocks (0 inline, 1 single, n chain) for tests and measures.
RTAPI int gsBlockCount(const GapSequence* s);
