// Fuzz target: the tagged-record reader over a memory block. The first byte picks the
// document version (1 to 3); the rest is the stream. Records are walked the way document
// readers walk them: peek, open, read or skip the data, nested records, close.
#include <cstdint>
#include <cstring>

#include "coresvc/biostream.h"
#include "win32/memory.h"

namespace {

void walk(BIOSTRUCT* s, int depth, int* budget) {
  while ((*budget)-- > 0) {
    BYTE tag[2];
    if (bioPeekNewRecord(s, tag) != 0) return;
    BIORECORD record{};
    if (bioOpenRecord(s, &record) != 0) return;
    LONG length = record.shortLength != 0 ? record.shortLength : record.longLength;
    LONG header = record.shortLength != 0 ? 4 : 6;
    if (record.shortLength < 0) length = record.shortLength & 0x3FFF;  // padded: read a little
    LONG data = length - header;
    // Every third record holds nested records; others are read, reserved or skipped.
    if (depth < 4 && (record.tag % 3) == 0 && data > 0) {
      walk(s, depth + 1, budget);
    } else if (data > 0) {
      switch (record.tag & 3) {
        case 0: {
          BYTE* pointer = nullptr;
          LONG n = data < 4096 ? data : 4096;
          if (bioReserve(s, n, &pointer) == 0 && pointer && s->reserveCount > 0) {
            volatile BYTE sink = pointer[s->reserveCount - 1];
            (void)sink;
          }
          bioSeekForRead(s, data - s->reserveCount);
          break;
        }
        case 1: {
          static BYTE buffer[20000];
          LONG n = data < static_cast<LONG>(sizeof buffer) ? data : static_cast<LONG>(sizeof buffer);
          bioRead(s, buffer, n);
          bioSeekForRead(s, data - n);
          break;
        }
        default:
          bioSeekForRead(s, data);
          break;
      }
    }
    bioCloseRecord(s, &record);
    (void)bioGetRestSize(s);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size - 1 ? size - 1 : 1);
  if (!memory) return 0;
  if (size > 1) {
    void* block = GlobalLock(memory);
    std::memcpy(block, bytes + 1, size - 1);
    GlobalUnlock(memory);
  }
  BIOMEMSOURCE source{memory};
  BIOSTRUCT* s = nullptr;
  if (bioOpen(0, &source, &s, BIO_READ | BIO_SRC_MEMORY) == 0) {
    s->version = 1 + bytes[0] % 3;
    int budget = 2000;
    walk(s, 0, &budget);
    HGLOBAL back = nullptr;
    bioClose(s, &back);
  }
  GlobalFree(memory);
  return 0;
}
