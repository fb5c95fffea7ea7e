// Text transfer through the host's readers and writers: the reader that splits bytes into lines by
// their line ends, load, insert, save of the text and of the block, and offset reads.
#include "engine.h"

namespace ek {

namespace {
// Frees both buffers on every exit from readLines, also when a sink or raise throws. Two are
// needed because a refill overwrites the read buffer while a line is still unfinished.
struct Buffers {
  Editor* ed;
  uint8_t* read = nullptr;
  uint8_t* line = nullptr;
  ~Buffers() {
    release(ed, read);
    release(ed, line);
  }
};
}  // namespace

// Splits the host's bytes into lines. A line over 1024 bytes goes on as continuation lines (cut
// is set so that the host hears of it); a negative reader answer raises code 2 after the lines
// read so far have reached the sink. Answers whether the data ended with the byte 26.
bool readLines(Editor* ed, EkReaderFn reader, uintptr_t word, LineSink& sink, bool& cut) {
  Buffers b{ed};
  b.read = static_cast<uint8_t*>(allocate(ed, 8192));
  b.line = static_cast<uint8_t*>(allocate(ed, kMaxLine));
  cut = false;
  bool failed = false;
  int32_t got = 0, pos = 0;
  // Refills the buffer from its start and answers whether bytes came. Zero and negative answers
  // both leave got at 0, which ends the loop; after a negative one the reader is not called again.
  auto fill = [&]() -> bool {
    if (failed) return false;
    int16_t n = reader(word, b.read, 8192);
    if (n < 0) failed = true;
    got = n > 0 ? n : 0;
    pos = 0;
    return got > 0;
  };
  if (!fill()) {
    if (failed) raise(kErrReader);
    return false;
  }
  uint32_t len = 0;
  bool ended26 = false;
  for (;;) {
    // Bytes up to the next line end.
    const uint8_t* p = b.read + pos;
    int32_t rest = got - pos;
    int32_t d = 0;
    while (d < rest && p[d] != 10 && p[d] != 13) ++d;
    for (int32_t i = 0; i < d; ++i) {
      // A full line goes out only when one more byte arrives, so exactly 1024 bytes stay one line,
      // while 2500 become 1024, 1024 and 452.
      if (len == kMaxLine) {
        sink.line(b.line, len, kEndCrLf);
        cut = true;
        len = 0;
      }
      b.line[len++] = p[i];
    }
    pos += d;
    if (pos >= got) {
      if (fill()) continue;
      break;
    }
    uint8_t first = b.read[pos++];
    uint8_t kind = first == 13 ? kEndCr : kEndLf;
    // The byte after a line end decides its kind and may lie in the next read: a 13 that ends one
    // buffer still pairs with a 10 that starts the next. If no byte follows, no empty last line is
    // sent.
    bool more = pos < got || fill();
    if (!more) {
      sink.line(b.line, len, kind);
      len = 0;
      if (failed) raise(kErrReader);
      return false;
    }
    uint8_t second = b.read[pos];
    if ((first == 13 && second == 10) || (first == 10 && second == 13)) {
      kind = first == 13 ? kEndSaved : kEndLfCr;
      ++pos;
      if (pos >= got) fill();
    }
    sink.line(b.line, len, kind);
    len = 0;
    if (got == 0) {
      if (failed) raise(kErrReader);
      return false;
    }
  }
  // Only a 26 at the very end of the data is taken off; elsewhere it stays text. After 97 10 26
  // the sink gets one more line, empty and of kind kEndNone.
  if (len > 0 && b.line[len - 1] == 26) {
    --len;
    ended26 = true;
  }
  sink.line(b.line, len, kEndNone);
  if (failed) raise(kErrReader);
  return ended26;
}

namespace {
// Writes lines into the text store after a line.
struct StoreSink : LineSink {
  Editor* ed;
  uint32_t after;
  uint32_t count = 0;
  uint8_t lastKind = kEndNone;
  void line(const uint8_t* bytes, uint32_t length, uint8_t kind) override {
    ed->text.insertLineAfter(after + count, bytes, length, kind, 0, 0);
    ++count;
    lastKind = kind;
  }
};
}  // namespace

// Replaces the whole text. An error is held back until the text has at least one line, the undo
// history is empty and the status bits are set, so the lines read before it are kept.
void loadText(Editor* ed, EkReaderFn reader, uintptr_t word) {
  resetInstance(ed);
  StoreSink sink;
  sink.ed = ed;
  sink.after = 0;
  bool cut = false, ended26 = false;
  uint16_t code = 0;
  // The lines read are written from the start of the first block.
  ed->text.deleteLines(1, 1);
  try {
    ended26 = readLines(ed, reader, word, sink, cut);
  } catch (const Error& e) {
    code = e.code;
  }
  if (ed->text.lineCount() == 0) ed->text.firstLine();
  clearUndo(ed);
  ed->st.status &= ~3u;
  ed->st.options |= 0x8;
  if (cut) {
    notify(ed, 64);
    ed->st.status |= 1;
  }
  ed->st.endMarker = ended26 ? 1 : 0;
  repaintAll(ed);
  if (code) {
    markChanged(ed);
    if (code == kErrReader) {
      *ed->result = 1;
      return;
    }
    raise(code);
  }
  view(ed)->cursorLine = 1;
  view(ed)->cursorColumn = 1;
  ed->text.numberLines();
}

namespace {
struct FragSink : LineSink {
  Editor* ed;
  Frag* f;
  void line(const uint8_t* bytes, uint32_t length, uint8_t kind) override {
    fragAdd(ed, *f, bytes, length, kind, 0, 0);
  }
};
}  // namespace

void insertFromReader(Editor* ed, EkReaderFn reader, uintptr_t word) {
  EkView* v = view(ed);
  appendMissingLines(ed, v->cursorLine);
  if (lineProtected(ed, v->cursorLine)) {
    *ed->result = 255;
    return;
  }
  markChanged(ed);
  if (opt(ed, 0x400) && blockActive(ed)) deleteBlock(ed);
  Pos p = cursorPos(ed);
  uint32_t into = cursorPast(ed);
  // With the cursor right of the line's end the gap is filled with blanks: at length 5 and into 3,
  // three are inserted and p.col goes from 5 to 8.
  if (into && p.col >= ed->text.line(p.line).length()) {
    insertChars(ed, p, nullptr, into, 32);
    p.col += into;
  }
  hideBlock(ed, true);
  Frag f;
  FragSink sink;
  sink.ed = ed;
  sink.f = &f;
  bool cut = false;
  uint16_t code = 0;
  // The lines are collected before any is inserted. The error is caught so that those read before
  // it still go in and the fragment is freed.
  try {
    readLines(ed, reader, word, sink, cut);
  } catch (const Error& e) {
    code = e.code;
  }
  if (cut) notify(ed, 64);
  if (ed->st.blockType == 2) {
    uint16_t col = v->cursorColumn;
    uint32_t line = v->cursorLine;
    uint32_t off = 0, endCol = col;
    // Each line is typed at the same column, one line further down, so the data forms a rectangle
    // below the cursor.
    for (uint32_t i = 0; i < f.lines; ++i) {
      FragLine l = fragLine(f, off);
      uint32_t n = line + i;
      appendMissingLines(ed, n);
      v->cursorLine = n;
      v->cursorColumn = col;
      uint8_t buf[kMaxLine + 1];
      memcpy(buf, l.text, l.length);
      buf[l.length] = 0;
      typeString(ed, buf);
      endCol = v->cursorColumn;
    }
    if (f.lines) {
      recordBlock(ed);
      ed->st.columnCorner1 = EkPos{col, line};
      ed->st.columnCorner2 = EkPos{uint16_t(endCol), line + f.lines - 1};
      ed->st.options &= ~0x8u;
    }
  } else if (f.lines) {
    if (ed->st.blockType == 1) p.col = 0;
    // The data ended without a line end: its last line joins the tail; else the tail stays.
    uint32_t off = 0;
    FragLine last{};
    for (uint32_t i = 0; i < f.lines; ++i) last = fragLine(f, off);
    // A last line with a line end needs an empty line after it to carry the tail. Inserting a 10 b
    // 10 before xy gives a, b and xy; a 10 b gives a and bxy.
    if (last.kind != kEndNone) fragAdd(ed, f, nullptr, 0, kEndNone, 0, 0);
    Pos end;
    // Recorded before the insertion and the new marks, so that undo, which runs backwards,
    // restores the old block.
    recordBlock(ed);
    if (insertFrag(ed, p, f, &end)) {
      ed->text.setMark(2, p);
      ed->text.setMark(3, end);
      ed->st.options &= ~0x8u;
    }
  }
  fragFree(ed, f);
  if (code == kErrReader) *ed->result = 1;
  if (code == kErrMemory) raise(code);
}

// Indexed by a line's kind. The length table says how many of the two bytes count; offsetToPos and
// readText rely on the same lengths.
static const uint8_t kEndBytes[6][2] = {{13, 10}, {13, 0}, {10, 0}, {13, 10}, {10, 13}, {0, 0}};
static const uint8_t kEndLength[6] = {2, 1, 1, 2, 2, 0};

namespace {
struct Out {
  Editor* ed;
  EkWriterFn writer;
  uintptr_t word;
  uint8_t* buf;
  uint32_t used = 0;
  bool failed = false;
  void flush() {
    if (used && !failed && writer(word, buf, uint16_t(used)) < 0) failed = true;
    used = 0;
  }
  void put(const uint8_t* p, uint32_t n) {
    // Data runs on over the buffer's edge: with 8000 bytes used, 1024 more are split into 192 and,
    // after a flush, 832. Once a write has failed the rest is dropped.
    while (n && !failed) {
      if (used == 8192) flush();
      uint32_t k = 8192 - used < n ? 8192 - used : n;
      memcpy(buf + used, p, k);
      used += k;
      p += k;
      n -= k;
    }
  }
};
}  // namespace

void saveText(Editor* ed, EkWriterFn writer, uintptr_t word, bool keepEnds, bool block) {
  if (block && !blockActive(ed)) {
    *ed->result = 2;
    return;
  }
  Out o{ed, writer, word, static_cast<uint8_t*>(allocate(ed, 8192))};
  struct Free {
    Editor* ed;
    uint8_t* b;
    ~Free() { release(ed, b); }
  } guard{ed, o.buf};
  if (block && ed->st.blockType == 2) {
    EkPos a, b;
    columnRect(ed, a, b);
    for (uint32_t n = a.line; n <= b.line && n <= ed->text.lineCount(); ++n) {
      Line l = ed->text.line(n);
      uint32_t i1, i2, into;
      byteAt(ed, l, a.column, i1, into);
      byteAt(ed, l, b.column, i2, into);
      // A line shorter than the rectangle gives fewer bytes or none, but its row still gets a line
      // end. i1 must not exceed i2, as their difference is unsigned.
      if (i2 > l.length()) i2 = l.length();
      if (i1 > i2) i1 = i2;
      if (o.used + (i2 - i1) + 2 > 8192) o.flush();
      o.put(l.text() + i1, i2 - i1);
      o.put(kEndBytes[0], 2);
    }
  } else {
    Pos s{1, 0}, e;
    uint32_t count = ed->text.lineCount();
    e = Pos{count, ed->text.line(count).length()};
    if (block) blockRange(ed, s, e);
    for (uint32_t n = s.line; n <= e.line && !o.failed; ++n) {
      Line l = ed->text.line(n);
      uint32_t a = n == s.line ? s.col : 0, b = n == e.line ? e.col : l.length();
      if (b > l.length()) b = l.length();
      if (a < b) o.put(l.text() + a, b - a);
      // A block ends without a line end; the whole text ends with its last line's own end (none
      // for a last line of kind 5), so that a text read with a final line end saves with it.
      if (n == e.line && (block || l.kind() == kEndNone)) break;
      uint8_t k = keepEnds || l.kind() == kEndNone ? l.kind() : kEndSaved;
      o.put(kEndBytes[k], kEndLength[k]);
    }
  }
  o.flush();
  if (!block && ed->st.endMarker && !o.failed) {
    uint8_t z = 26;
    if (writer(word, &z, 1) < 0) o.failed = true;
  }
  if (o.failed) *ed->result = 1;
}

void offsetToPos(Editor* ed, EkOffset* rec, uint32_t value, uint16_t mode) {
  uint32_t off, line;
  uint16_t index;
  memcpy(&off, &rec->offset, 4);
  memcpy(&line, &rec->line, 4);
  memcpy(&index, &rec->index, 2);
  // 64 bits keep offset plus value from wrapping. A mode other than 0 and 1 aims beyond all text
  // and lands at its end.
  uint64_t target = mode == 0 ? value : mode == 1 ? uint64_t(off) + value : UINT64_MAX;
  if (target == off) return;
  uint32_t count = ed->text.lineCount();
  uint64_t at;
  if (target < off || line < 1 || line > count) {
    line = 1;
    index = 0;
    at = 0;
  } else {
    at = uint64_t(off) - index;
    index = 0;
  }
  for (;;) {
    Line l = ed->text.line(line);
    uint64_t span = l.length() + uint64_t(kEndLength[l.kind()]);
    if (target < at + span || line == count) {
      uint64_t idx = target - at;
      uint64_t max = l.length() + uint64_t(kEndLength[l.kind()]);
      if (line == count && idx > max) idx = max;
      rec->line = line;
      rec->index = uint16_t(idx);
      rec->offset = uint32_t(at + idx);
      rec->inside = idx > l.length() && idx < max ? 1 : 0;
      return;
    }
    at += span;
    ++line;
  }
}

// Copies from the record's position and moves the record on, so repeated calls read the text
// through. A count below size means that the end was reached.
void readText(Editor* ed, EkOffset* rec, uint8_t* buffer, uint16_t size, uint16_t* count) {
  uint32_t line = rec->line, written = 0;
  uint32_t idx = rec->index;
  uint32_t n = ed->text.lineCount();
  if (line < 1) line = 1;
  while (written < size && line <= n) {
    Line l = ed->text.line(line);
    uint32_t len = l.length(), el = kEndLength[l.kind()];
    if (idx < len) {
      uint32_t k = len - idx < size - written ? len - idx : size - written;
      memcpy(buffer + written, l.text() + idx, k);
      written += k;
      idx += k;
      continue;
    }
    // Line ends go out byte by byte, as a full buffer may part 13 from 10; the next call then
    // starts with the 10.
    if (idx < len + el) {
      buffer[written++] = kEndBytes[l.kind()][idx - len];
      ++idx;
      continue;
    }
    if (line == n) break;
    ++line;
    idx = 0;
  }
  rec->line = line;
  rec->index = uint16_t(idx);
  rec->offset += written;
  Line l = ed->text.line(line <= n ? line : n);
  rec->inside = idx > l.length() && idx < l.length() + kEndLength[l.kind()] ? 1 : 0;
  *count = uint16_t(written);
}

}  // namespace ek
