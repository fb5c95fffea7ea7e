// Tests of colouring upkeep, highlights, offsets, inserting from a reader, column blocks, the
// block commands with their undo, indentation keys, brackets and a command that runs out of memory.
#include "testhost.h"

namespace blocks_test {
using namespace testhost;

struct Blocks : ::testing::Test {
  EkInterface* i = init();
  ~Blocks() override { hostFree(i); }
};

// A lexer whose state counts open "(" across lines.
static int stateCalls = 0;
static uint8_t depth(uint8_t s, const uint8_t* t, uint16_t n) {
  ++stateCalls;
  for (uint16_t k = 0; k < n; ++k) s = uint8_t(t[k] == '(' ? s + 1 : t[k] == ')' && s ? s - 1 : s);
  return s;
}
static void paint(EkKeywordEntry*, uint8_t s, const uint8_t* t, uint16_t n, uint8_t* a) {
  for (uint16_t k = 0; k < n; ++k) a[k] = uint8_t(s ? 9 : (t[k] == 'k' ? 5 : 6));
}

TEST_F(Blocks, ColouringRecomputesAFewLinesAndStopsEarly) {
  i->defineKeywords(i, 2, 0, nullptr, paint, depth, nullptr);
  Doc d(i, 30);
  std::string text;
  for (int k = 0; k < 40; ++k) text += "line\n";
  d.load(text);
  Stream use;
  use.op(64).u8(2);
  d.run(use);
  std::vector<uint8_t> buf(100);
  EkRun runs[8];
  EkLineRequest r{};
  r.text = buf.data();
  r.textSize = 100;
  r.runs = runs;
  r.runCapacity = 8;
  ASSERT_EQ(i->getLine(d.v, 30, &r), 1);
  EXPECT_EQ(+d.st().colouredTo, 29u);
  // An edit that leaves the line's state as it was recomputes the line and stops at the next.
  stateCalls = 0;
  d.go(10, 1);
  d.type("x");
  EXPECT_LE(stateCalls, 3);
  // An edit that changes the state recomputes at most n + 5 lines and repaints the rest.
  stateCalls = 0;
  for (uint32_t k = 0; k < 30; ++k) d.v->repaint[k] = EkRepaint{0, 0};
  d.type("(");
  EXPECT_LE(stateCalls, 6);
  EXPECT_EQ(+d.v->repaint[25].dirty, 1);
  ASSERT_EQ(i->getLine(d.v, 20, &r), 1);
  EXPECT_EQ(+runs[0].colour, 9);  // inside the open parenthesis
  EXPECT_EQ(d.ed()->text.line(19).colourState(), 1);
}

TEST_F(Blocks, HighlightsSplitRuns) {
  Doc d(i);
  d.load("aaaaaaaa\nbbbbbbbb\ncccccccc\ndddddddd\neeeeeeee");
  d.go(3, 5);
  d.cmd(70);
  d.go(5, 1);
  d.cmd(71);
  std::vector<uint8_t> buf(100);
  EkRun runs[8];
  EkLineRequest r{};
  r.text = buf.data();
  r.textSize = 100;
  r.runs = runs;
  r.runCapacity = 8;
  i->beginPaint(d.v, &r, 0);
  EXPECT_EQ(+r.showBlock, 1);
  ASSERT_EQ(i->getLine(d.v, 3, &r), 1);
  ASSERT_EQ(+r.runCount, 2);
  EXPECT_EQ(+runs[0].lastColumn, 4);
  EXPECT_EQ(+runs[0].kind, 0);
  EXPECT_EQ(+runs[1].kind, 1);
  ASSERT_EQ(i->getLine(d.v, 4, &r), 1);
  EXPECT_EQ(+r.runCount, 1);
  EXPECT_EQ(+runs[0].kind, 1);
  ASSERT_EQ(i->getLine(d.v, 5, &r), 1);
  EXPECT_EQ(+runs[0].kind, 0);
  // Tabs count by their width; the expanded text stops at 1024 columns and at the buffer.
  d.load(std::string(200, '\t') + "x");
  EXPECT_EQ(i->getLine(d.v, 1, &r), 0);  // the buffer cannot hold the stored line
  std::vector<uint8_t> mid(300);
  r.text = mid.data();
  r.textSize = 300;
  ASSERT_EQ(i->getLine(d.v, 1, &r), 1);
  EXPECT_EQ(+r.shownLength, 299);
  std::vector<uint8_t> big(2000);
  r.text = big.data();
  r.textSize = 2000;
  ASSERT_EQ(i->getLine(d.v, 1, &r), 1);
  EXPECT_EQ(+r.shownLength, 1024);
}

TEST_F(Blocks, OffsetsAndReads) {
  Doc d(i);
  d.load("ab\r\ncd\nef");
  EkOffset rec{0, 0, 1, 0};
  Stream s;
  s.op(45).ptr(&rec).u32(0).u16(1);
  d.run(s);
  EXPECT_EQ(+rec.offset, 0u);
  EXPECT_EQ(+rec.line, 1u);
  Stream e;
  e.op(45).ptr(&rec).u32(0).u16(2);
  d.run(e);
  EXPECT_EQ(+rec.offset, 9u);
  EXPECT_EQ(+rec.line, 3u);
  EXPECT_EQ(+rec.index, 2);
  Stream m;
  m.op(45).ptr(&rec).u32(3).u16(0);
  d.run(m);
  EXPECT_EQ(+rec.line, 1u);
  EXPECT_EQ(+rec.index, 3);
  EXPECT_EQ(+rec.inside, 1);  // between the 13 and the 10
  char buf[16] = {};
  uint16_t got = 0;
  Stream rd;
  rd.op(46).ptr(&rec).ptr(buf).u16(4).ptr(&got);
  d.run(rd);
  EXPECT_EQ(std::string(buf, got), "\ncd\n");
  d.run(rd);
  EXPECT_EQ(std::string(buf, got), "ef");
  d.run(rd);
  EXPECT_EQ(got, 0);
  // Reading characters from mark 4.
  Stream mk;
  mk.op(96).u32(4).u16(1).u32(1);
  d.run(mk);
  std::string seen;
  for (int k = 0; k < 5; ++k) {
    uint8_t c = 0;
    Stream n;
    n.op(52).ptr(&c);
    d.run(n);
    seen += char(c);
  }
  EXPECT_EQ(seen, std::string("b\r\ncd"));
}

TEST_F(Blocks, InsertFromReaderBecomesTheBlockAndUndoes) {
  Doc d(i);
  d.load("head tail");
  d.go(1, 6);
  Source src{"one\ntwo\nthree"};
  Stream s;
  s.op(85).op(6).fn(&Source::read).ptr(&src).op(1);
  d.run(s);
  EXPECT_EQ(d.save(), "head one\ntwo\nthreetail");
  EXPECT_EQ(d.save(true, true), "one\ntwo\nthree");
  d.cmd(65);
  EXPECT_EQ(d.save(), "head tail");
  // A reader that fails keeps what it gave and answers 1.
  Source bad{"x\ny", 0, 8192, true};
  Stream b;
  b.op(6).fn(&Source::read).ptr(&bad);
  d.run(b);
  EXPECT_EQ(b.result(1), 1);
  Source badLoad{"abc", 0, 8192, true};
  Stream l;
  l.op(4).fn(&Source::read).ptr(&badLoad);
  d.run(l);
  EXPECT_EQ(l.result(1), 1);
  EXPECT_EQ(d.line(1), "abc");
}

TEST_F(Blocks, ColumnBlocksCopyAndMove) {
  Doc d(i);
  d.load("abcdef\nghijkl\nmn");
  Stream t;
  t.op(81).u8(2);
  d.run(t);
  d.go(1, 2);
  d.cmd(70);
  d.go(2, 4);
  d.cmd(71);
  d.go(3, 3);
  d.cmd(38);
  EXPECT_EQ(d.save(), "abcdef\nghijkl\nmnbc\r\n  hi");  // the slices keep their column
  d.cmd(65);
  d.cmd(65);
  EXPECT_EQ(d.save(), "abcdef\nghijkl\nmn");
}

TEST_F(Blocks, ColumnDeleteSplitsACutTabAndSkipsShortLines) {
  Doc d(i);
  d.load("a\tb\nabcdefgh\nab");
  Stream t;
  t.op(81).u8(2);
  d.run(t);
  d.go(1, 4);
  d.cmd(70);
  d.go(3, 6);
  d.cmd(71);
  Stream del;
  del.op(40).u8(0);
  d.run(del);
  // The tab spanned columns 2 to 8: its columns outside the cut stay as spaces, b keeps its distance.
  EXPECT_EQ(d.line(1), "a     b");
  EXPECT_EQ(d.line(2), "abcfgh");
  EXPECT_EQ(d.line(3), "ab");
}

TEST_F(Blocks, CaseShiftAndStreamMoveUndo) {
  Doc d(i);
  d.load("Hello World\nsecond line");
  d.go(1, 1);
  d.cmd(70);
  d.go(1, 6);
  d.cmd(71);
  Stream up;
  up.op(85).op(80).op(1);
  d.run(up);
  EXPECT_EQ(d.line(1), "HELLO World");
  d.cmd(65);
  EXPECT_EQ(d.line(1), "Hello World");
  d.cmd(66);
  EXPECT_EQ(d.line(1), "HELLO World");
  d.go(1, 6);
  d.cmd(98);
  EXPECT_EQ(d.line(1), "hello World");
  Stream sh;
  sh.op(54).u16(4);
  d.run(sh);
  EXPECT_EQ(d.line(1), "    hello World");
  EXPECT_EQ(d.line(2), "second line");  // the block ends on line 1
  // Moving a stream block and undoing the move.
  d.load("one two three");
  d.go(1, 5);
  d.cmd(70);
  d.go(1, 9);
  d.cmd(71);
  d.go(1, 14);
  Stream mv;
  mv.op(85).op(39).op(1);
  d.run(mv);
  EXPECT_EQ(d.line(1), "one threetwo ");
  d.cmd(65);
  EXPECT_EQ(d.line(1), "one two three");
}

TEST_F(Blocks, SmartTabBackspaceIndentAndBrackets) {
  Doc d(i);
  d.load("    alpha   beta\nx");
  d.go(2, 1);
  d.cmd(57);  // under the first word of the line above
  EXPECT_EQ(+d.v->cursorColumn, 5);
  d.cmd(57);
  EXPECT_EQ(+d.v->cursorColumn, 13);
  // Backspace in the leading blanks steps back to an earlier indent.
  d.load("a\n  b\n      c");
  d.go(3, 7);
  d.cmd(35);
  EXPECT_EQ(d.line(3), "  c");
  EXPECT_EQ(+d.v->cursorColumn, 3);
  // Brackets, with nesting.
  d.load("f(a(b)c) x");
  uint8_t table[7] = {1, 1, 0, '(', 0, 0, ')'};
  d.st().bracketTable = table;
  d.st().bracketCount = 1;
  d.go(1, 2);
  Stream m;
  m.op(55).u8(1).u8(1);
  d.run(m);
  EXPECT_EQ(+d.v->cursorColumn, 8);
  d.run(m);
  EXPECT_EQ(+d.v->cursorColumn, 2);
  d.st().bracketTable = nullptr;
}

TEST_F(Blocks, OutOfMemoryInACommandKeepsTheText) {
  Doc d(i);
  d.load("abc");
  std::string big(3000, 'z');
  failAfter = 0;
  uint16_t r = d.type(big.substr(0, 1));
  failAfter = -1;
  EXPECT_EQ(r & 0x04, 0x04);
  EXPECT_EQ(d.save(), d.line(1));
  EXPECT_TRUE(d.line(1) == "abc" || d.line(1) == "zabc");
  // The instance goes on working.
  d.go(1, 1);
  d.type("q");
  EXPECT_EQ(d.line(1)[0], 'q');
}

}  // namespace blocks_test

namespace blocks_test {
using namespace testhost;

TEST_F(Blocks, CopyFromAnotherInstance) {
  Doc a(i), b(i);
  a.load("source text");
  a.go(1, 1);
  a.cmd(70);
  a.go(1, 7);
  a.cmd(71);
  b.load("target");
  b.go(1, 7);
  Stream s;
  s.op(107).ptr(a.v);
  b.run(s);
  EXPECT_EQ(b.line(1), "targetsource");
  EXPECT_EQ(a.line(1), "source text");
  // Nothing comes from an instance without an active block.
  a.st().options |= 0x8;
  b.run(s);
  EXPECT_EQ(b.line(1), "targetsource");
}

TEST_F(Blocks, UndoAvailabilityAndVirtualLines) {
  Doc d(i);
  static std::vector<uint16_t> bits;
  bits.clear();
  d.st().watchers[0] = EkWatcher{2, [](EkState*, uint16_t b, uintptr_t) { bits.push_back(b); }, 0};
  Stream t;
  t.op(85).op(44).u8('a').op(1);
  d.run(t);
  ASSERT_EQ(bits.size(), 1u);
  EXPECT_EQ(+d.st().canUndoSeen, 1);
  d.cmd(65);
  EXPECT_EQ(bits.size(), 2u);
  EXPECT_EQ(+d.st().canRedoSeen, 1);
  // Below the end with virtual lines, typing first appends the missing lines.
  d.st().options |= 0x20000;
  d.go(4, 3);
  EXPECT_EQ(+d.v->cursorLine, 4u);
  EXPECT_EQ(d.lines(), 1u);
  d.type("z");
  ASSERT_EQ(d.lines(), 4u);
  EXPECT_EQ(d.line(4), "  z");
}

}  // namespace blocks_test
