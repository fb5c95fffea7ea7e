// Fuzz target: the tagged-record reader over a memory block or over the form blocks of a
// compiled module. The first byte picks the document version (1 + byte % 3) and the source
// (byte / 3 % 2: 0 memory, 1 module blocks); the rest is the stream. For module blocks the rest
// is a list of blocks, each a 16-bit stored byte count, a 16-bit real size and that many bytes
// (fewer at the end of the input); a block is handed out at exactly its real size, so a read
// past it is a fault. Records are walked the way document readers walk them: peek, open, read
// or skip the data, nested records, close.
#include <cstdint>
#include <cstring>
#include <vector>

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
        default: bioSeekForRead(s, data); break;
      }
    }
    bioCloseRecord(s, &record);
    (void)bioGetRestSize(s);
  }
}

// A module whose form blocks are cut from the input.
class FuzzModule : public PDllModule {
 public:
  FuzzModule(const uint8_t* bytes, size_t size) {
    size_t at = 0;
    while (at + 4 <= size && blocks_.size() < 4096) {
      Block b;
      b.stored = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
      size_t real = static_cast<size_t>(bytes[at + 2] | (bytes[at + 3] << 8));
      at += 4;
      if (real > size - at) real = size - at;
      b.data = bytes + at;
      b.real = static_cast<int>(real);
      at += real;
      blocks_.push_back(b);
    }
  }
  void FreeBlock(void* block) override { delete[] static_cast<uint8_t*>(block); }
  void* LoadBlock(int index) override {
    if (index < 1 || index > static_cast<int>(blocks_.size())) return nullptr;
    const Block& b = blocks_[index - 1];
    uint8_t* block = new uint8_t[2 + b.real];
    block[0] = static_cast<uint8_t>(b.stored & 0xFF);
    block[1] = static_cast<uint8_t>(b.stored >> 8);
    if (b.real) std::memcpy(block + 2, b.data, b.real);
    return block;
  }
  int BlockSize(int index) override {
    return index >= 1 && index <= static_cast<int>(blocks_.size()) ? blocks_[index - 1].real : 0;
  }

 private:
  struct Block {
    uint16_t stored;
    int real;
    const uint8_t* data;
  };
  std::vector<Block> blocks_;
};

void walkModule(const uint8_t* bytes, size_t size, LONG version) {
  FuzzModule module(bytes, size);
  BIOMODULESOURCE source{&module, 0, 1};
  BIOSTRUCT* s = nullptr;
  if (bioOpen(0, &source, &s, BIO_READ | BIO_SRC_MODULE) != 0) return;
  s->version = version;
  int budget = 2000;
  walk(s, 0, &budget);
  // Seeking forwards passes over the blocks again from where the stream stands.
  bioSeek(s, bioGetPosition(s) + (size > 0 ? bytes[0] : 0));
  BYTE tag[2];
  bioPeekNewRecord(s, tag);
  bioClose(s, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  const LONG version = 1 + bytes[0] % 3;
  if ((bytes[0] / 3) % 2 == 1) {
    walkModule(bytes + 1, size - 1, version);
    return 0;
  }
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
    s->version = version;
    int budget = 2000;
    walk(s, 0, &budget);
    HGLOBAL back = nullptr;
    bioClose(s, &back);
  }
  GlobalFree(memory);
  return 0;
}
