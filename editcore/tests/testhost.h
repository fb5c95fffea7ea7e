// The test host of the editor engine: a counting heap, ASCII character tests, a view with its
// repaint array, a builder of command streams, and readers and writers over byte strings.
#pragma once

#include "editcore/editcore.h"
#include "engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testhost {

// Allocations handed out and not yet freed. A test notes the value, lets its objects go and
// compares, so a difference shows a leaked or doubly freed block.
inline int liveBlocks = 0;
inline int failAfter = -1;  // allocations left before alloc answers null (-1: never)
// Counts failAfter down on each call. Once it reaches 0 it stays there, so with 2 the first two
// calls succeed and every later one answers null until the test resets it. A request for 0 bytes
// takes 1, because malloc(0) may answer null and would look like a failure.
inline void* hostAlloc(uint32_t n) {
  if (failAfter == 0) return nullptr;
  if (failAfter > 0) --failAfter;
  ++liveBlocks;
  return malloc(n ? n : 1);
}
inline void hostFree(void* p) {
  if (p) --liveBlocks;
  free(p);
}
inline void hostMove(void* d, const void* s, uint32_t n) { memmove(d, s, n); }
// Every byte passed to fold, in call order, so a test can see which characters were folded.
// Nothing here empties the list.
inline std::vector<uint32_t> foldCalls;
inline uint32_t fold(uint32_t c) {
  foldCalls.push_back(c & 0xFF);
  c &= 0xFF;
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}
inline uint32_t upper(uint32_t c) {
  c &= 0xFF;
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}
inline uint32_t isLower(uint32_t c) { return (c & 0xFF) >= 'a' && (c & 0xFF) <= 'z'; }
inline uint32_t isWord(uint32_t c) {
  c &= 0xFF;
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 128;
}
inline uint32_t isBlank(uint32_t c) { return (c & 0xFF) == ' ' || (c & 0xFF) == 9; }

inline EkInterface* init() {
  return ek_init(EK_VERSION, hostAlloc, hostFree, hostMove, fold, upper, isLower, isWord, isBlank, 1);
}

// A byte source handed out in chunks of at most chunk bytes; fail makes it answer -1 at the end.
struct Source {
  std::string data;
  size_t at = 0;
  size_t chunk = 8192;
  bool fail = false;
  // Answers 0 once the data is used up. Ten bytes with a chunk of 4 come out as 4, 4, 2 and then
  // 0, or -1 in place of the 0 when fail is set.
  static int16_t read(uintptr_t w, uint8_t* buf, uint16_t size) {
    Source* s = reinterpret_cast<Source*>(w);
    size_t n = std::min({size_t(size), s->chunk, s->data.size() - s->at});
    if (n == 0 && s->fail) return -1;
    memcpy(buf, s->data.data() + s->at, n);
    s->at += n;
    return int16_t(n);
  }
};
struct Sink {
  std::vector<std::string> writes;
  std::string all() const {
    std::string s;
    for (auto& w : writes) s += w;
    return s;
  }
  // Keeps each call as its own element, so a test can see where the writes were split; all() joins
  // them.
  static int16_t write(uintptr_t w, const uint8_t* buf, uint16_t n) {
    reinterpret_cast<Sink*>(w)->writes.emplace_back(reinterpret_cast<const char*>(buf), n);
    return int16_t(n);
  }
};

// Builds a command stream record by record; each record must come out at the engine's length.
struct Stream {
  std::vector<uint8_t> bytes;
  // Offset of the record being built; check() measures from here to the end of bytes.
  size_t start = 0;
  // Checks the record before it, then begins a new one with two bytes, the command number and a
  // zero. Operands must follow in the order and width of the record.
  Stream& op(uint8_t n) {
    check();
    start = bytes.size();
    bytes.push_back(n);
    bytes.push_back(0);
    return *this;
  }
  Stream& u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Stream& u16(uint16_t v) {
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2);
    return *this;
  }
  Stream& u32(uint32_t v) {
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    return *this;
  }
  // Stores the pointer itself and not what it points to, so the target must live until the stream
  // has run.
  template <class T>
  Stream& ptr(T* p) {
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&p), reinterpret_cast<uint8_t*>(&p) + sizeof p);
    return *this;
  }
  template <class F>
  Stream& fn(F f) {
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&f), reinterpret_cast<uint8_t*>(&f) + sizeof f);
    return *this;
  }
  void check() {
    if (bytes.empty()) return;
    uint8_t n = bytes[start];
    if (n < 119) {
      EXPECT_EQ(bytes.size() - start, ek::commandLength(n)) << "record of command " << int(n);
    }
  }
  // Appends a closing record 1 unless the last record is already 1 or 33, so the same Stream can
  // be run repeatedly without growing. The pointer is good only until the next append.
  uint8_t* done() {
    check();
    if (bytes.empty() || (bytes[start] != 1 && bytes[start] != 33)) {
      start = bytes.size();
      bytes.push_back(1);
      bytes.push_back(0);
    }
    return bytes.data();
  }
  // Takes the byte offset of a record, not its ordinal.
  uint8_t result(size_t record) const { return bytes[record]; }
};

// One editor instance with a view of its own.
struct Doc {
  EkInterface* iface;
  std::vector<uint8_t> viewMem;
  EkView* v;
  explicit Doc(EkInterface* i, uint32_t height = 20, uint16_t width = 80, uint16_t blockSize = 0) : iface(i) {
    // One zeroed block holds the view and the repaint entries behind it. v points into the vector,
    // so viewMem must not be resized afterwards.
    viewMem.assign(sizeof(EkView) + height * sizeof(EkRepaint), 0);
    v = reinterpret_cast<EkView*>(viewMem.data());
    v->height = height;
    v->width = width;
    v->paintTop = 1;
    created = iface->create(iface, v, blockSize);
  }
  ~Doc() {
    if (created && v->state) {
      // The count is cleared first, so a test that leaves the document read-only still gets here
      // with it at zero when destroy runs.
      v->state->readOnlyCount = 0;
      iface->destroy(v->state);
    }
  }
  bool created;
  EkState& st() { return *v->state; }
  ek::Editor* ed() { return ek::editorOf(v->state); }
  uint16_t run(Stream& s) { return iface->execute(v, s.done()); }
  uint16_t cmd(uint8_t n) {
    Stream s;
    s.op(n);
    return run(s);
  }
  void load(const std::string& text, size_t chunk = 8192) {
    Source src{text, 0, chunk};
    Stream s;
    s.op(4).fn(&Source::read).ptr(&src);
    run(s);
  }
  std::string save(bool keepEnds = true, bool block = false) {
    Sink out;
    Stream s;
    s.op(block ? 7 : 5).fn(&Sink::write).ptr(&out).u8(keepEnds);
    run(s);
    return out.all();
  }
  // Copies the text, so the result outlives later edits. Lines count from 1.
  std::string line(uint32_t n) {
    ek::Line l = ed()->text.line(n);
    return std::string(reinterpret_cast<const char*>(l.text()), l.length());
  }
  uint32_t lines() { return ed()->text.lineCount(); }
  void go(uint32_t line, uint16_t col) {
    Stream s;
    // The column comes before the line in the record: go(3, 16) writes 16 in two bytes, then 3 in
    // four.
    s.op(69).u16(col).u32(line);
    run(s);
  }
  uint16_t type(const std::string& text) {
    Stream s;
    for (unsigned char c : text) s.op(44).u8(c);
    return run(s);
  }
};

}  // namespace testhost
