// Fuzz target: the Graph's own document records. The first byte is the document's Graph
// version, the rest a run of records (tag, length with the head, body; the long head
// when the length word has its top bit). Every record is
// taken or refused; what was taken is written, and the written records must read back at the
// current version and write the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

#include "coresvc/biostream.h"
#include "graphrecords.h"

namespace {
using namespace layoutrt::graphrec;
using Bytes = std::vector<std::uint8_t>;

Bytes written(const Records& r) {
  BIOMEMSOURCE src{nullptr};
  BIOSTRUCT* s = nullptr;
  if (bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY)) std::abort();
  if (writeRecords(s, r, true)) std::abort();
  const LONG size = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  bioClose(s, &memory);
  Bytes out(std::size_t(size > 0 ? size : 0));
  if (memory && size > 0) std::memcpy(out.data(), GlobalLock(memory), out.size()), GlobalUnlock(memory);
  if (memory) GlobalFree(memory);
  return out;
}

// Takes the records of bytes; false at the first refused one.
bool take(Records& r, const std::uint8_t* data, std::size_t size, int version) {
  for (std::size_t at = 0; at + 4 <= size;) {
    const std::uint16_t tag = std::uint16_t(data[at] | data[at + 1] << 8);
    std::size_t length = std::size_t(data[at + 2] | data[at + 3] << 8), head = 4;
    if (length & 0x8000) {
      if (at + 6 > size) return true;
      length = (length & 0x7FFF) << 16 | std::size_t(data[at + 4] | data[at + 5] << 8);
      head = 6;
    }
    if (length < head || length > size - at) return true;
    if (tag == 0) return true;
    if (takeRecord(r, tag, {data + at + head, length - head}, version)) return false;
    at += length;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Records r;
  if (!take(r, data + 1, size - 1, data[0])) return 0;
  const Bytes first = written(r);
  Records back;
  if (!take(back, first.data(), first.size(), 12)) std::abort();
  if (written(back) != first) std::abort();
  return 0;
}
