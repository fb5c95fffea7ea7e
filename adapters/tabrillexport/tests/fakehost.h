// A conversion host in memory for the notebook writer driver: numbered streams of bytes, the
// services of its table over them, blocks from the heap, and what the driver asked of it.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tabrillexport/wcvt.h"

namespace fakehost {

// Reading and writing keep separate places: written bytes go on the end of bytes, while read marks
// only the next byte to be read.
struct Stream {
  std::string bytes;
  size_t read = 0;
};

struct Host {
  std::map<uint32_t, Stream> streams;
  uint32_t next = 1;
  // Blocks taken less blocks given back, so zero when they balance.
  int allocations = 0;
  unsigned failWritesAfter = 0;  // non-zero: writes fail (7) after that many bytes
  // Counted over all streams together, and only while failWritesAfter is non-zero.
  unsigned writes = 0;
  size_t streamMost = size_t(1) << 22;  // a stream longer than this is a full disk (6)
  std::vector<int16_t> statuses;
};
// The services get no host argument and reach their state through this pointer, so it must be set
// before a service that uses it is called.
inline Host* gHost = nullptr;

// Numbers start at 1 and are not reused, so the 0 that CloseStream leaves never names an opened
// stream.
inline uint16_t OpenStream(uint32_t* s, uint32_t, uint32_t) {
  *s = gHost->next++;
  gHost->streams[*s];
  return 0;
}
inline uint16_t CloseStream(uint32_t* s) {
  gHost->streams.erase(*s);
  *s = 0;
  return 0;
}
// Gives the stream's length, which is where the next written byte lands, not the reading place.
inline uint16_t Tell(uint32_t s, uint32_t* at) {
  *at = uint32_t(gHost->streams[s].bytes.size());
  return 0;
}
// Mode 4 empties the stream, mode 1 reads on from at, and other modes read from the start. Writes
// still append afterwards.
inline uint16_t Seek(uint32_t s, uint32_t at, uint16_t mode) {
  Stream& st = gHost->streams[s];
  if (mode == 4) st.bytes.clear();
  st.read = mode == 1 ? at : 0;
  return 0;
}
inline uint16_t ReadByte(uint32_t s, uint8_t* b) {
  Stream& st = gHost->streams[s];
  if (st.read >= st.bytes.size()) return 5;
  *b = uint8_t(st.bytes[st.read++]);
  return 0;
}
inline uint16_t WriteByte(uint32_t s, uint8_t b) {
  if (gHost->failWritesAfter && ++gHost->writes > gHost->failWritesAfter) return 7;
  // Indexing the map adds a missing entry, so using a number after its stream was closed leaves an
  // entry in streams again.
  Stream& st = gHost->streams[s];
  if (st.bytes.size() >= gHost->streamMost) return 6;
  st.bytes += char(b);
  return 0;
}
// Low byte first: 0x34 0x12 gives 0x1234. With a single byte left it returns 5, that byte is
// consumed and *w keeps its value.
inline uint16_t ReadWord(uint32_t s, uint16_t* w) {
  uint8_t lo = 0, hi = 0;
  if (uint16_t r = ReadByte(s, &lo)) return r;
  if (uint16_t r = ReadByte(s, &hi)) return r;
  *w = uint16_t(lo | hi << 8);
  return 0;
}
inline uint16_t WriteWord(uint32_t s, uint16_t w) {
  if (uint16_t r = WriteByte(s, uint8_t(w))) return r;
  return WriteByte(s, uint8_t(w >> 8));
}
inline uint16_t Status(WcvtConversion*, int16_t status, uint16_t) {
  gHost->statuses.push_back(status);
  return 0;
}
inline uint16_t Flush(uint32_t) { return 0; }
inline uint16_t Length(const char* t) { return uint16_t(std::strlen(t)); }
// Copies at most most bytes and then a zero, so d needs room for most + 1.
inline uint16_t CopyText(char* d, const char* s, uint16_t most) {
  const size_t n = strnlen(s, most);
  std::memmove(d, s, n);
  d[n] = 0;
  return 0;
}
inline uint16_t CopyBytes(void* d, const void* s, uint16_t n) {
  std::memmove(d, s, n);
  return 0;
}
// Tells only equal (0) from different (1), not which text sorts first.
inline uint16_t CompareTexts(const char* a, const char* b) { return std::strcmp(a, b) != 0; }
inline uint16_t CompareBytes(const void* a, const void* b, uint16_t n) { return std::memcmp(a, b, n) != 0; }
// Latin-1 as one byte; U+20AC as the two bytes 0x80 0x81, which shows the order of two-byte
// results; others as '?'.
inline uint16_t Convert(WcvtConversion*, uint16_t ch) { return ch == 0x20AC ? 0x8081 : ch <= 255 ? ch : '?'; }
inline uint16_t Allocate(void** p, uint32_t size) {
  *p = ::operator new(size);
  ++gHost->allocations;
  return 0;
}
inline uint16_t Free(void** p) {
  ::operator delete(*p);
  *p = nullptr;
  --gHost->allocations;
  return 0;
}
// Appends the whole source wherever its reading place is, and moves neither reading place.
inline uint16_t CopyStream(uint32_t from, uint32_t to, uint32_t) {
  gHost->streams[to].bytes += gHost->streams[from].bytes;
  return 0;
}
inline uint16_t CopyName(void* d, const void* s, uint16_t n) {
  std::memcpy(d, s, n);
  return 0;
}

inline WcvtServices Services() {
  WcvtServices s{};
  s.openStream = OpenStream, s.closeStream = CloseStream, s.tell = Tell, s.seek = Seek;
  s.readByte = ReadByte, s.writeByte = WriteByte, s.readWord = ReadWord, s.writeWord = WriteWord;
  s.status = Status, s.flush = Flush, s.stringLength = Length, s.copyText = CopyText;
  s.copyBytes = CopyBytes, s.compareTexts = CompareTexts, s.compareBytes = CompareBytes;
  s.convertCharacter = Convert, s.allocate = Allocate, s.free = Free, s.copyStream = CopyStream;
  s.copyName = CopyName;
  return s;
}

}  // namespace fakehost
