// Tests of the command table, cursor motion, view upkeep, marked ranges, blocks, undo by class
// and the search driver's directions and replace-all.
#include "testhost.h"

namespace motion_test {
using namespace testhost;

struct Motion : ::testing::Test {
  EkInterface* i = init();
  ~Motion() override { hostFree(i); }
};

TEST(Commands, RecordLengthsWidenPointerOperands) {
  // Record length: operand bytes, with pointers and host words at 8 bytes.
  struct Case {
    uint8_t n;
    uint16_t length;
  } cases[] = {{0, 2},   {1, 2},   {4, 18}, {5, 19},  {9, 28},   {14, 6},   {32, 10},  {44, 3},   {69, 8},
               {72, 18}, {86, 34}, {92, 7}, {96, 12}, {100, 10}, {111, 36}, {114, 13}, {117, 12}, {118, 4}};
  for (auto& c : cases) EXPECT_EQ(ek::commandLength(c.n), c.length) << int(c.n);
  EXPECT_EQ(ek::commandLength(119), 0);
}

TEST_F(Motion, MotionsAndTabMoves) {
  Doc d(i);
  d.load("ab   \n\tx\nfoo bar_baz qux\nlast");
  d.go(1, 1);
  d.cmd(27);  // end of the text before trailing blanks
  EXPECT_EQ(+d.v->cursorColumn, 3);
  d.st().options |= 0x20;
  d.go(1, 1);
  d.cmd(27);
  EXPECT_EQ(+d.v->cursorColumn, 6);
  d.st().options &= ~0x20u;
  d.st().options &= ~0x80u;
  d.go(2, 9);
  d.cmd(59);  // from the column after the tab into its first column
  EXPECT_EQ(+d.v->cursorColumn, 1);
  d.cmd(58);
  EXPECT_EQ(+d.v->cursorColumn, 9);
  // Word motions over "foo bar_baz qux".
  struct Case {
    uint8_t op;
    uint16_t from, to;
  } cases[] = {{4, 1, 4}, {5, 4, 5}, {4, 5, 12}, {0, 12, 5}, {6, 4, 5}, {7, 5, 12}, {8, 9, 1}, {11, 3, 4}, {10, 3, 2}};
  for (auto& c : cases) {
    d.go(3, c.from);
    Stream s;
    s.op(94).u8(c.op);
    d.run(s);
    EXPECT_EQ(+d.v->cursorColumn, c.to) << "motion " << int(c.op);
  }
  // Character moves wrap across lines.
  d.go(3, 16);
  d.cmd(18);
  EXPECT_EQ(+d.v->cursorLine, 4u);
  EXPECT_EQ(+d.v->cursorColumn, 1);
  d.cmd(19);
  EXPECT_EQ(+d.v->cursorLine, 3u);
  EXPECT_EQ(+d.v->cursorColumn, 16);
  // Line down on the last line stays.
  d.go(4, 1);
  d.cmd(21);
  EXPECT_EQ(+d.v->cursorLine, 4u);
}

TEST_F(Motion, PagingAndScrolling) {
  Doc d(i, 20);
  std::string text;
  for (int k = 1; k <= 100; ++k) text += "line" + std::to_string(k) + "\n";
  d.load(text);
  d.cmd(61);
  EXPECT_EQ(+d.v->topLine, 19u);
  EXPECT_EQ(+d.v->cursorLine, 19u);
  d.cmd(60);
  EXPECT_EQ(+d.v->topLine, 1u);
  EXPECT_EQ(+d.v->cursorLine, 1u);
  d.go(50, 1);  // scrolling keeps the cursor off the last screen line
  EXPECT_EQ(+d.v->topLine, 50u - 18u);
}

TEST_F(Motion, CursorMoveCollapsesANonPersistentBlock) {
  Doc d(i);
  d.load("abcdef\nghi");
  d.st().options &= ~0x200u;
  d.go(1, 2);
  d.cmd(70);
  d.go(1, 4);
  d.cmd(71);
  uint8_t active = 0;
  Stream t;
  t.op(114).u8(8).u16(1).ptr(&active);
  d.run(t);
  EXPECT_EQ(active, 1);
  d.cmd(21);
  d.run(t);
  EXPECT_EQ(active, 0);
  EXPECT_TRUE(d.st().options & 0x8);
}

TEST_F(Motion, RepaintArrayFollowsEdits) {
  Doc d(i, 10);
  d.load("a\nb\nc\nd");
  for (uint32_t k = 0; k < 10; ++k) d.v->repaint[k] = EkRepaint{0, 0};
  d.go(2, 2);
  d.type("x");
  EXPECT_EQ(+d.v->repaint[1].dirty, 2);
  EXPECT_EQ(+d.v->repaint[0].dirty, 0);
  d.type("\r");
  EXPECT_EQ(+d.v->repaint[2].shift, 1);
  EXPECT_EQ(+d.v->repaint[0].shift, 0);
}

static int rangeCalls = 0;
static void rangeMoved(void*, uintptr_t, void*) { ++rangeCalls; }

TEST_F(Motion, MarkedRangesMoveAndLoseTheirLine) {
  Doc d(i);
  d.load("1\n2\n3\n4\n5\n6");
#pragma pack(push, 1)
  struct Arr {
    uint16_t count;
    EkPos e[2];
  } arr{2, {{0, 0}, {0, 3}}};  // zero-based lines: lines 1 and 4
#pragma pack(pop)
  Stream add;
  add.op(86).u32(999).u8(1).u8(1).u16(6).ptr(&arr).fn(rangeMoved).ptr(static_cast<void*>(nullptr));
  d.run(add);
  d.go(1, 1);
  d.type("\r");  // a line before the first
  EXPECT_EQ(+arr.e[0].line, 1u);
  EXPECT_EQ(+arr.e[1].line, 4u);
  rangeCalls = 0;
  // Delete the lines that now are 4 to 6 (the second entry stands on line 5).
  Stream lt;
  lt.op(81).u8(1);
  d.run(lt);
  d.go(4, 1);
  d.cmd(70);
  d.go(6, 1);
  d.cmd(71);
  Stream del;
  del.op(40).u8(0);
  d.run(del);
  EXPECT_EQ(+arr.e[1].line, 999u);
  EXPECT_EQ(+arr.e[0].line, 1u);
  EXPECT_GE(rangeCalls, 1);
  Stream rm;
  rm.op(87).ptr(&arr);
  d.run(rm);
  d.go(1, 1);
  d.type("\r");
  EXPECT_EQ(+arr.e[0].line, 1u);
}

TEST_F(Motion, BlockKindsIncludeTheirEnds) {
  struct Case {
    uint8_t type;
    std::string saved;
  } cases[] = {{0, "bcd"}, {3, "bc"}, {1, "abcd\r\n"}};
  for (auto& c : cases) {
    Doc d(i);
    d.load("abcd\nefgh");
    Stream t;
    t.op(81).u8(c.type);
    d.run(t);
    d.go(1, 2);
    d.cmd(70);
    d.go(1, 4);
    d.cmd(71);
    EXPECT_EQ(d.save(false, true), c.saved) << int(c.type);
  }
  // A stream block becomes a column block with its columns ordered.
  Doc d(i);
  d.load("0123456789\n0123456789\n0123456789\n0123456789");
  d.go(2, 8);
  d.cmd(70);
  d.go(4, 3);
  d.cmd(71);
  Stream t;
  t.op(81).u8(2);
  d.run(t);
  EXPECT_EQ(+d.st().columnCorner1.column, 3);
  EXPECT_EQ(+d.st().columnCorner2.column, 8);
  EXPECT_EQ(d.save(false, true), "23456\r\n23456\r\n23456\r\n");
  // A column block deleted loses its slices on each line.
  Stream del;
  del.op(40).u8(0);
  d.run(del);
  EXPECT_EQ(d.line(2),
            "0178"
            "9");
  EXPECT_EQ(d.line(1), "0123456789");
  // A tab that an edge of the column block cuts leaves the spaces of its other columns.
  d.load("ab\tcd\nabcdefghijk");
  Stream col;
  col.op(81).u8(2);
  d.run(col);
  d.go(1, 5);
  d.cmd(70);
  d.go(2, 7);
  d.cmd(71);
  d.run(del);
  EXPECT_EQ(d.line(1), "ab    cd");
  EXPECT_EQ(d.line(2), "abcdghijk");
}

TEST_F(Motion, UndoByClassJoinsTypingGroups) {
  Doc d(i);
  d.st().options |= 0x100;
  for (char c : std::string("ab")) {
    Stream t;
    t.op(85).op(44).u8(uint8_t(c)).op(1);
    d.run(t);
  }
  Stream r;  // a class-1 group between them stops the undo
  r.op(85).op(37).op(1);
  d.run(r);
  for (char c : std::string("cd")) {
    Stream t;
    t.op(85).op(44).u8(uint8_t(c)).op(1);
    d.run(t);
  }
  d.cmd(65);
  EXPECT_EQ(d.line(1), "ab");
  d.cmd(65);
  EXPECT_EQ(d.line(1), "ab");
  d.cmd(65);
  EXPECT_EQ(d.line(1), "");
}

TEST_F(Motion, UndoingAJoinRestoresTheSecondLine) {
  Doc d(i);
  d.load("one\r\ntwo\nthree");
  Stream tag;
  tag.op(104).u32(2).u16(77);
  d.run(tag);
  d.go(2, 1);
  Stream b;
  b.op(85).op(35).op(1);
  d.run(b);
  EXPECT_EQ(d.line(1), "onetwo");
  d.cmd(65);
  ASSERT_EQ(d.lines(), 3u);
  EXPECT_EQ(d.line(2), "two");
  EXPECT_EQ(d.ed()->text.line(1).kind(), 3);
  EXPECT_EQ(d.ed()->text.line(2).kind(), 2);
  EXPECT_EQ(d.ed()->text.line(2).origin(), 2u);
  EXPECT_EQ(d.ed()->text.line(2).tag(), 77);
  // Backspace at line 1 column 1 changes nothing.
  d.go(1, 1);
  d.cmd(35);
  EXPECT_EQ(d.save(), "one\r\ntwo\nthree");
}

TEST_F(Motion, BackwardSearchFromTheCursor) {
  Doc d(i);
  d.load("cat dog cat dog");
  d.go(1, 13);  // on the second "dog"
  void* h = nullptr;
  uint8_t found = 0;
  Stream s;
  s.op(9).u16(0x01 | 0x02 | 0x08).ptr("cat").ptr(&h).ptr(&found);
  d.run(s);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(+d.v->cursorColumn, 9);
  Stream n;
  n.op(10).ptr(&h).ptr(&found);
  d.run(n);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(+d.v->cursorColumn, 1);
  d.run(n);
  EXPECT_EQ(found, 0);
  Stream e;
  e.op(62).ptr(&h);
  d.run(e);
  EXPECT_EQ(h, nullptr);
}

TEST_F(Motion, ReplaceAllRepaintsOnceWithoutMatchRecords) {
  Doc d(i, 10);
  d.load("a x a\nb a\na");
  for (uint32_t k = 0; k < 10; ++k) d.v->repaint[k] = EkRepaint{0, 0};
  void* h = nullptr;
  uint8_t found = 0;
  Stream s;
  s.op(9).u16(0x01 | 0x04 | 0x08 | 0x40).ptr("a").ptr(&h).ptr(&found);
  d.run(s);
  int replaced = 0;
  while (found && replaced < 10) {
    Stream r;
    r.op(51).ptr(&h).ptr("bb").op(10).ptr(&h).ptr(&found);
    d.run(r);
    ++replaced;
  }
  EXPECT_EQ(replaced, 4);
  for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(+d.v->repaint[k].dirty, 0) << k;
  Stream e;
  e.op(62).ptr(&h);
  d.run(e);
  EXPECT_EQ(d.save(), "bb x bb\nb bb\nbb");
  EXPECT_EQ(+d.v->repaint[0].dirty, 1);
  for (ek::UndoRec* r = d.ed()->undo.first; r; r = r->next) EXPECT_NE(r->kind, ek::uMatchMark);
  // Undo puts the text back.
  for (int k = 0; k < 4; ++k) d.cmd(65);
  EXPECT_EQ(d.save(), "a x a\nb a\na");
}

TEST_F(Motion, WatchersInSlotOrder) {
  Doc d(i);
  static std::vector<std::pair<int, uint16_t>> calls;
  calls.clear();
  auto cb = [](EkState*, uint16_t bits, uintptr_t w) { calls.emplace_back(int(w), bits); };
  d.st().watchers[0] = EkWatcher{0, cb, 0};
  d.st().watchers[1] = EkWatcher{0xFFFF, cb, 1};
  d.st().watchers[2] = EkWatcher{0x1, cb, 2};
  d.type("x");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, 1);
  EXPECT_EQ(calls[1].first, 2);
  EXPECT_TRUE(calls[0].second & 1);
}

}  // namespace motion_test

namespace motion_test {
using namespace testhost;

TEST_F(Motion, SearchHandlesAreCheckedAndFreedWithTheInstance) {
  int before = liveBlocks;
  {
    Doc d(i);
    d.load("abc abc");
    void* h = nullptr;
    uint8_t found = 0;
    Stream s;
    s.op(9).u16(0x01 | 0x04).ptr("abc").ptr(&h).ptr(&found);
    d.run(s);
    ASSERT_NE(h, nullptr);
    // A handle the engine never gave out is refused, not followed.
    void* bogus = &found;
    Stream n;
    n.op(10).ptr(&bogus).ptr(&found).op(62).ptr(&bogus);
    d.run(n);
    EXPECT_EQ(bogus, static_cast<void*>(&found));
  }
  EXPECT_EQ(liveBlocks, before);
}

}  // namespace motion_test

namespace motion_test {
using namespace testhost;

// A pattern that backtracks over every way of sharing out a run of letters stays within the
// matcher's step bound on any one line, but not over a hundred of them: the bound counts the whole
// search, which ends with error 15 instead of running on line after line.
TEST_F(Motion, TheStepBoundCountsTheWholeSearchNotEachLine) {
  Doc d(i);
  std::string text;
  for (int k = 0; k < 100; ++k) text += std::string(20, 'a') + "c\n";
  d.load(text.c_str());
  void* h = nullptr;
  uint8_t found = 9;
  Stream s;
  s.op(9).u16(0x01 | 0x04 | 0x08 | 0x20).ptr("(a|aa)*(b|d)").ptr(&h).ptr(&found);
  EXPECT_EQ(d.run(s) >> 8, 15);
  EXPECT_EQ(found, 0);
  // The same search finds a match that lies within reach.
  Doc small(i);
  small.load("aac\naab\n");
  void* h2 = nullptr;
  Stream t;
  t.op(9).u16(0x01 | 0x04 | 0x08 | 0x20).ptr("(a|aa)*(b|d)").ptr(&h2).ptr(&found);
  EXPECT_EQ(small.run(t) >> 8, 0);
  EXPECT_EQ(found, 1);
  for (auto [doc, handle] : {std::pair{&d, &h}, std::pair{&small, &h2}}) {
    Stream e;
    e.op(62).ptr(handle);
    doc->run(e);
  }
}

}  // namespace motion_test
