// Tagged-record streams over memory for the tests of the stream and of what writes and reads
// records through it: a write stream that answers the bytes written, and a read stream over
// given bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "win32/memory.h"

namespace vrtest {

// A write stream over memory; finish() closes it and answers the bytes written.
struct BioMemoryWriter {
  BIOSTRUCT* s = nullptr;
  BioMemoryWriter() {
    BIOMEMSOURCE src{nullptr};
    EXPECT_EQ(0, bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY));
  }
  std::vector<std::uint8_t> finish() {
    const LONG size = bioGetPosition(s);  // the last bytes reach the block only at close
    HGLOBAL memory = nullptr;
    EXPECT_EQ(0, bioClose(s, &memory));
    s = nullptr;
    std::vector<std::uint8_t> out(size_t(size > 0 ? size : 0));
    if (memory && size > 0) {
      std::memcpy(out.data(), GlobalLock(memory), size_t(size));
      GlobalUnlock(memory);
    }
    if (memory) GlobalFree(memory);
    return out;
  }
  ~BioMemoryWriter() {
    if (s) finish();
  }
  BioMemoryWriter(const BioMemoryWriter&) = delete;
  BioMemoryWriter& operator=(const BioMemoryWriter&) = delete;
};

// A read stream over memory holding the given bytes, read by the rules of a document version
// (3, the stream's own, unless given).
struct BioMemoryReader {
  HGLOBAL memory;
  BIOSTRUCT* s = nullptr;
  explicit BioMemoryReader(const std::vector<std::uint8_t>& bytes, int version = 3)
      : memory(GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size())) {
    if (!bytes.empty()) {
      std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
      GlobalUnlock(memory);
    }
    BIOMEMSOURCE src{memory};
    EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY));
    if (s) s->version = version;
    if (s) s->sourceSize = LONG(bytes.size());  // the block may be rounded up
  }
  ~BioMemoryReader() {
    if (s) bioClose(s, nullptr);
    GlobalFree(memory);
  }
  BioMemoryReader(const BioMemoryReader&) = delete;
  BioMemoryReader& operator=(const BioMemoryReader&) = delete;
};

}  // namespace vrtest
