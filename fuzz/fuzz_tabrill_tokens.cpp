// Fuzz target: token streams handed to the notebook writer driver by a conversion host. Each
// token is a code, a sub-code and a data block of the largest layout a token has (the cell
// data), filled from the input; text tokens take a count and that many characters.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tabrillexport/wcvt.h"

namespace {

struct Stream {
  std::string bytes;
  size_t read = 0;
};
std::map<uint32_t, Stream> gStreams;
uint32_t gNext = 1;

uint16_t Open(uint32_t* s, uint32_t, uint32_t) {
  *s = gNext++;
  gStreams[*s];
  return 0;
}
uint16_t Close(uint32_t* s) {
  gStreams.erase(*s);
  return 0;
}
uint16_t Tell(uint32_t s, uint32_t* at) {
  *at = uint32_t(gStreams[s].bytes.size());
  return 0;
}
uint16_t Seek(uint32_t s, uint32_t at, uint16_t mode) {
  Stream& st = gStreams[s];
  if (mode == 4) st.bytes.clear();
  st.read = mode == 1 ? at : 0;
  return 0;
}
uint16_t ReadByte(uint32_t s, uint8_t* b) {
  Stream& st = gStreams[s];
  if (st.read >= st.bytes.size()) return 5;
  *b = uint8_t(st.bytes[st.read++]);
  return 0;
}
uint16_t WriteByte(uint32_t s, uint8_t b) {
  Stream& st = gStreams[s];
  if (st.bytes.size() > (1u << 22)) return 6;  // a full disk
  st.bytes += char(b);
  return 0;
}
uint16_t ReadWord(uint32_t s, uint16_t* w) {
  uint8_t lo = 0, hi = 0;
  if (uint16_t r = ReadByte(s, &lo)) return r;
  if (uint16_t r = ReadByte(s, &hi)) return r;
  *w = uint16_t(lo | hi << 8);
  return 0;
}
uint16_t WriteWord(uint32_t s, uint16_t w) {
  if (uint16_t r = WriteByte(s, uint8_t(w))) return r;
  return WriteByte(s, uint8_t(w >> 8));
}
uint16_t Status(WcvtConversion*, int16_t, uint16_t) { return 0; }
uint16_t Flush(uint32_t) { return 0; }
uint16_t Length(const char* t) { return uint16_t(std::strlen(t)); }
uint16_t CopyText(char* d, const char* s, uint16_t most) {
  const size_t n = strnlen(s, most);
  std::memmove(d, s, n);
  d[n] = 0;
  return 0;
}
uint16_t CompareTexts(const char* a, const char* b) { return std::strcmp(a, b) != 0; }
uint16_t CompareBytes(const void* a, const void* b, uint16_t n) { return std::memcmp(a, b, n) != 0; }
uint16_t Convert(WcvtConversion*, uint16_t ch) { return ch; }
uint16_t Allocate(void** p, uint32_t size) {
  *p = ::operator new(size);
  return 0;
}
uint16_t Free(void** p) {
  ::operator delete(*p);
  *p = nullptr;
  return 0;
}
uint16_t CopyStream(uint32_t from, uint32_t to, uint32_t) {
  gStreams[to].bytes += gStreams[from].bytes;
  return 0;
}
uint16_t CopyName(void* d, const void* s, uint16_t n) {
  std::memcpy(d, s, n);
  return 0;
}

constexpr size_t kData = 1100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WcvtServices s{};
  s.openStream = Open, s.closeStream = Close, s.tell = Tell, s.seek = Seek, s.readByte = ReadByte;
  s.writeByte = WriteByte, s.readWord = ReadWord, s.writeWord = WriteWord, s.status = Status, s.flush = Flush;
  s.stringLength = Length, s.copyText = CopyText, s.compareTexts = CompareTexts, s.compareBytes = CompareBytes;
  s.convertCharacter = Convert, s.allocate = Allocate, s.free = Free, s.copyStream = CopyStream;
  s.copyName = CopyName;
  WcvtDriverRecord driver{};
  driver.targetRevision = size && (data[0] & 1) ? 841 : 842;
  WcvtConversion c{};
  c.driver = &driver;
  c.services = &s;
  uint32_t out = 0;
  Open(&out, 0, 0);
  c.output = out;
  if (WcvtDrvrInitTo(&c) == 0) {
    std::vector<uint8_t> block(kData);
    size_t at = 1;
    while (at + 2 <= size) {
      WcvtToken token{data[at], data[at + 1], 0, block.data()};
      at += 2;
      std::fill(block.begin(), block.end(), 0);
      if (token.code == 0) {
        const size_t count = at < size ? data[at++] : 0;
        const size_t bytes = std::min(count * 2, std::min(size - at, kData));
        std::memcpy(block.data(), data + at, bytes);
        token.count = uint16_t(bytes / 2);
        at += bytes;
      } else {
        // The data: a length byte and that many bytes from the data's start; 255 fills the
        // whole block (the offsets of the table and cell layouts).
        const size_t n = at < size ? data[at++] : 0;
        const size_t take = std::min(n == 255 ? kData : n, size - at);
        std::memcpy(block.data(), data + at, take);
        at += take;
      }
      c.token = &token;
      driver.tokenHandler(&c);
    }
    driver.finishHandler(&c);
  }
  gStreams.clear();
  gNext = 1;
  return 0;
}
