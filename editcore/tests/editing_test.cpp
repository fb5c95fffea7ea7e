// Tests of reading and saving, typing, undo, blocks, display lines and regular expressions.
#include "ekregex.h"
#include "testhost.h"
#include "testsupport/child.h"

namespace editing_test {
using namespace testhost;

struct Editing : ::testing::Test {
  EkInterface* i = init();
  ~Editing() override { hostFree(i); }
};

TEST_F(Editing, ReaderLineEndKinds) {
  struct Case {
    std::string data;
    size_t chunk;
    std::vector<std::pair<std::string, uint8_t>> lines;
    uint8_t marker;
  } cases[] = {
      {"a\r\nb", 8192, {{"a", 3}, {"b", 5}}, 0},
      {"a\n\r\rb", 8192, {{"a", 4}, {"", 1}, {"b", 5}}, 0},
      {"a\r\nb", 2, {{"a", 3}, {"b", 5}}, 0},  // the pair split across chunks
      {"a\r", 8192, {{"a", 1}}, 0},
      {"a\x1A", 8192, {{"a", 5}}, 1},
      {"\x1A", 8192, {{"", 5}}, 1},
  };
  for (auto& c : cases) {
    Doc d(i);
    d.load(c.data, c.chunk);
    ASSERT_EQ(d.lines(), c.lines.size()) << c.data;
    for (uint32_t n = 1; n <= d.lines(); ++n) {
      EXPECT_EQ(d.line(n), c.lines[n - 1].first);
      EXPECT_EQ(d.ed()->text.line(n).kind(), c.lines[n - 1].second);
    }
    EXPECT_EQ(+d.st().endMarker, c.marker);
  }
}

TEST_F(Editing, LoadSaveRoundTripsAndEndMarker) {
  Doc d(i);
  d.load("a\r\nb");
  EXPECT_EQ(d.save(false), "a\r\nb");
  // A text that ends with a line end keeps it; without keeping ends every end is 13 10.
  d.load("x\ny\r");
  EXPECT_EQ(d.save(true), "x\ny\r");
  EXPECT_EQ(d.save(false), "x\r\ny\r\n");
  d.load("x\ny\x1A");
  Sink out;
  Stream s;
  s.op(5).fn(&Sink::write).ptr(&out).u8(1);
  d.run(s);
  ASSERT_EQ(out.writes.size(), 2u);
  EXPECT_EQ(out.writes[0], "x\ny");
  EXPECT_EQ(out.writes[1], "\x1A");
}

static int cuts = 0;
static void watcher(EkState*, uint16_t bits, uintptr_t) {
  if (bits & 64) ++cuts;
}

TEST_F(Editing, LongLinesAreKeptAsContinuationsAndReported) {
  Doc d(i);
  d.st().watchers[0] = EkWatcher{0xFFFF, watcher, 0};
  cuts = 0;
  d.load(std::string(2000, 'q'));
  EXPECT_EQ(cuts, 1);
  ASSERT_EQ(d.lines(), 2u);
  EXPECT_EQ(d.line(1).size() + d.line(2).size(), 2000u);
  // A full line refuses typing with notification 64.
  d.load(std::string(1024, 'w'));
  cuts = 0;
  d.go(1, 5);
  d.type("z");
  EXPECT_EQ(cuts, 1);
  EXPECT_EQ(d.line(1), std::string(1024, 'w'));
}

TEST_F(Editing, ConditionsAndProtectedLines) {
  Doc d(i);
  d.load("abc\ndef");
  // if (cursor in column 1) then [16, end] else [17]; then 16.
  Stream s;
  s.op(92).u8(0).u16(1).u8(2).u8(1).op(16).op(33).op(17).op(16);
  d.run(s);
  EXPECT_EQ(+d.v->cursorColumn, 3);
  Stream f;  // false condition: the else record runs, then the stream goes on
  f.op(92).u8(17).u16(1).u8(2).u8(1).op(16).op(33).op(17).op(16);
  d.go(1, 3);
  d.run(f);
  EXPECT_EQ(+d.v->cursorColumn, 3);
  Stream t;
  t.op(104).u32(1).u16(0x400);
  d.run(t);
  d.go(1, 1);
  EXPECT_EQ(d.type("x") >> 8, 255);
  EXPECT_EQ(d.line(1), "abc");
  uint8_t bad[] = {119, 0};
  EXPECT_EQ(i->execute(d.v, bad), 1);
}

TEST_F(Editing, EnterIndentsWithTabFill) {
  Doc d(i);
  d.load("\t  abc");
  // At the end of the text the cursor stands in the free space at the indent column.
  d.go(1, 14);
  d.type("\r");
  EXPECT_EQ(d.line(2), "");
  EXPECT_EQ(+d.v->cursorColumn, 11);
  // Within the text the new line gets the indentation as a tab and spaces.
  d.load("\t  abc");
  d.go(1, 13);
  d.type("\r");
  EXPECT_EQ(d.line(1), "\t  ab");
  EXPECT_EQ(d.line(2), "\t  c");
  EXPECT_EQ(+d.v->cursorColumn, 11);
}

TEST_F(Editing, TabStopsAndDisplayLines) {
  uint16_t def[] = {0, 8};
  EXPECT_EQ(ek::nextTab(def, 1), 9u);
  EXPECT_EQ(ek::nextTab(def, 8), 9u);
  EXPECT_EQ(ek::nextTab(def, 9), 17u);
  EXPECT_EQ(ek::prevTab(def, 9), 1u);
  EXPECT_EQ(ek::prevTab(def, 10), 9u);
  uint16_t stops[] = {2, 4, 5, 12};
  EXPECT_EQ(ek::nextTab(stops, 12), 16u);
  EXPECT_EQ(ek::nextTab(stops, 3), 5u);
  Doc d(i);
  d.load(std::string(1024, 'x') + std::string(976, 'y'));
  std::vector<uint8_t> text(2000);
  EkRun runs[4];
  EkLineRequest r{};
  r.text = text.data();
  r.textSize = 2000;
  r.runs = runs;
  r.runCapacity = 4;
  EXPECT_EQ(i->getLine(d.v, 1, &r), 1);
  EXPECT_EQ(+r.shownLength, 1024);
  EXPECT_EQ(+runs[0].lastColumn, 1024);
  EXPECT_EQ(i->getLine(d.v, 0, &r), 1);
  EXPECT_EQ(+r.shownLength, 0);
  r.textSize = 500;
  EXPECT_EQ(i->getLine(d.v, 1, &r), 0);
}

static void colours(EkKeywordEntry*, uint8_t, const uint8_t* t, uint16_t n, uint8_t* a) {
  for (uint16_t k = 0; k < n; ++k) a[k] = t[k] == 'a' ? 5 : 6;
}
static uint8_t state(uint8_t s, const uint8_t*, uint16_t) { return s; }

TEST_F(Editing, RunCapacityOneFails) {
  EkKeywordGroup* none = nullptr;
  i->defineKeywords(i, 1, 0, none, colours, state, nullptr);
  Doc d(i);
  d.load("ab");
  Stream s;
  s.op(64).u8(1);
  d.run(s);
  std::vector<uint8_t> text(100);
  EkRun runs[1];
  EkLineRequest r{};
  r.text = text.data();
  r.textSize = 100;
  r.runs = runs;
  r.runCapacity = 1;
  EXPECT_EQ(i->getLine(d.v, 1, &r), 0);
  EXPECT_EQ(+r.runCount, 0);
}

TEST_F(Editing, UndoRedoAndLimit) {
  Doc d(i);
  Stream a;
  a.op(85).op(44).u8('a').op(1);
  d.run(a);
  d.cmd(65);
  EXPECT_EQ(d.line(1), "");
  Stream b;
  b.op(85).op(44).u8('b').op(1);
  d.run(b);
  d.cmd(66);  // the redo part was discarded
  EXPECT_EQ(d.line(1), "b");
  Doc e(i);
  Stream lim;
  lim.op(83).u32(2);
  e.run(lim);
  for (char c : std::string("xyz")) {
    Stream t;
    t.op(85).op(44).u8(uint8_t(c)).op(1);
    e.run(t);
  }
  for (int k = 0; k < 3; ++k) e.cmd(65);
  EXPECT_EQ(e.line(1), "x");
  // A limit of 0 stops recording; undo then does nothing.
  Stream zero;
  zero.op(83).u32(0);
  e.run(zero);
  e.type("w");
  e.cmd(65);
  EXPECT_EQ(e.line(1), "xw");
  EXPECT_EQ(+e.st().undoCount, 0u);
}

static std::vector<uint32_t> modes;
static void client(uintptr_t, uint32_t mode) { modes.push_back(mode); }

TEST_F(Editing, MacroGroupsAndHostRecords) {
  Doc d(i);
  d.cmd(2);
  for (char c : std::string("abc")) {
    Stream t;
    t.op(85).op(44).u8(uint8_t(c)).op(1);
    d.run(t);
  }
  d.cmd(3);
  EXPECT_EQ(d.line(1), "abc");
  d.cmd(65);
  EXPECT_EQ(d.line(1), "");
  modes.clear();
  Stream h;
  h.op(85).op(99).fn(client).ptr(&modes).op(1);
  d.run(h);
  d.cmd(65);
  Stream t;
  t.op(85).op(44).u8('q').op(1);
  d.run(t);
  EXPECT_EQ(modes, (std::vector<uint32_t>{0, 2}));
}

TEST_F(Editing, BlocksDeleteAndMove) {
  Doc d(i);
  d.load("one\ntwo\nthree\nfour\nfive");
  Stream lt;
  lt.op(81).u8(1);
  d.run(lt);
  d.go(2, 1);
  d.cmd(70);
  d.go(3, 1);
  d.cmd(71);
  Stream del;
  del.op(85).op(40).u8(0).op(1);
  d.run(del);
  EXPECT_EQ(d.save(), "one\nfour\nfive");
  d.cmd(65);
  EXPECT_EQ(d.save(), "one\ntwo\nthree\nfour\nfive");
  // A move into itself is refused.
  d.load("abcdef");
  d.go(1, 2);
  d.cmd(70);
  d.go(1, 5);
  d.cmd(71);
  d.go(1, 3);
  d.cmd(39);
  EXPECT_EQ(d.line(1), "abcdef");
  d.go(1, 7);
  d.cmd(38);
  EXPECT_EQ(d.line(1), "abcdefbcd");
}

TEST_F(Editing, ColumnBlockSave) {
  Doc d(i);
  d.load("abcdef\nghijkl\nmnopqr");
  Stream t;
  t.op(81).u8(2);
  d.run(t);
  d.go(1, 2);
  d.cmd(70);
  d.go(3, 4);
  d.cmd(71);
  EXPECT_EQ(d.save(true, true), "bc\r\nhi\r\nno\r\n");
}

// Regular expressions through the matcher.
static std::pair<int, int> match(const char* pattern, const char* text, ek::Regex* out = nullptr) {
  ek::Regex own;
  ek::Regex& re = out ? *out : own;
  re.compile(reinterpret_cast<const uint8_t*>(pattern), true, true, nullptr, isWord);
  ek::ReLine l{reinterpret_cast<const uint8_t*>(text), uint32_t(strlen(text)), 1};
  if (!re.search(l, 0, l.length, 0, nullptr, nullptr)) return {-1, 0};
  return {int(re.group[0][0].col), int(re.group[0][1].col - re.group[0][0].col)};
}

TEST(Regex, MatchesAndErrors) {
  EXPECT_EQ(match("a#b", "aab"), std::make_pair(0, 3));
  EXPECT_EQ(match("a*b", "aab"), std::make_pair(0, 3));
  EXPECT_EQ(match("x@", "xxx"), std::make_pair(0, 1));
  EXPECT_EQ(match("x+", "xxx"), std::make_pair(0, 3));
  std::string many(300, 'x');
  EXPECT_EQ(match("x+", many.c_str()), std::make_pair(0, 300));  // no bound on a repetition
  EXPECT_EQ(match("ab*", "abbb"), std::make_pair(0, 4));
  EXPECT_EQ(match("\\d65", "zA"), std::make_pair(1, 1));
  EXPECT_EQ(match("\\x41", "zA"), std::make_pair(1, 1));
  EXPECT_EQ(match("[\\x41-\\x43]+", "zABCD"), std::make_pair(1, 3));
  EXPECT_EQ(match(".*b", "aab"), std::make_pair(2, 1));
  ek::Regex re;
  EXPECT_EQ(match("{ab}+c", "ababc", &re), std::make_pair(0, 5));
  EXPECT_EQ(re.group[1][0].col, 2u);
  EXPECT_EQ(re.group[1][1].col, 4u);
  struct Bad {
    const char* p;
    uint16_t code;
  } bad[] = {{"(ab", 7},  {"{ab", 8},    {"a**", 10},
             {"*a", 13},  {"ab\\", 14},  {"", 4},
             {"[ab", 12}, {"[z-a]", 11}, {"{a}{b}{c}{d}{e}{f}{g}{h}{i}{j}", 6},
             {"(a*)*", 9}};
  for (auto& b : bad) {
    uint16_t code = 0;
    try {
      ek::Regex r;
      r.compile(reinterpret_cast<const uint8_t*>(b.p), true, true, nullptr, isWord);
    } catch (const ek::Error& e) {
      code = e.code;
    }
    EXPECT_EQ(code, b.code) << b.p;
  }
}

// The program's start-up checks (a literal every match needs, a start at the line's beginning)
// only skip places where no match can start: the answers are those of the full scan.
TEST(Regex, RequiredLiteralsAndAnchorsKeepTheAnswers) {
  struct Case {
    const char* p;
    const char* text;
    int at, length;
  } cases[] = {{"x*abc", "zzxabc", 2, 4},      {"x*abc", "zzxab", -1, 0},  {"[0-9]+px", "12p 34px", 4, 4},
               {"a?bcd|q", "xbcq", 3, 1},      {"(ab)?cd", "abxcd", 3, 2}, {"^ab", "ab ab", 0, 2},
               {"[a-z]+ 9", "ab 8 cd 9", 5, 4}};
  for (auto& c : cases) EXPECT_EQ(match(c.p, c.text), std::make_pair(c.at, c.length)) << c.p;
  // Anchored: found from the line's start only, whichever way the scan goes.
  ek::Regex back;
  back.compile(reinterpret_cast<const uint8_t*>("^ab"), true, false, nullptr, isWord);
  ek::ReLine l{reinterpret_cast<const uint8_t*>("ab ab"), 5, 0};
  EXPECT_TRUE(back.search(l, 0, 5, 3, nullptr, nullptr));
  EXPECT_EQ(back.group[0][0].col, 0u);
  EXPECT_FALSE(back.search(l, 1, 5, 3, nullptr, nullptr));
  ek::Regex fwd;
  fwd.compile(reinterpret_cast<const uint8_t*>("^ab"), true, true, nullptr, isWord);
  EXPECT_FALSE(fwd.search(l, 0, 5, 1, nullptr, nullptr));
}

TEST_F(Editing, PatternProgramsComeFromTheHostsMemory) {
  Doc d(i);
  d.load("hello world");
  uint32_t off = 0, len = 0;
  Stream o;
  // Without 0x08 the case is ignored: the required literal compares folded text.
  o.op(111).u16(0x20).ptr("hello WORLD").ptr("[a-z]*ORLD").ptr(&off).ptr(&len);
  d.run(o);
  EXPECT_EQ(off, 6u);
  EXPECT_EQ(len, 5u);
  // The handle comes first, then the program: when the host refuses the program the command
  // answers code 1 and nothing is left allocated.
  int before = liveBlocks;
  failAfter = 1;
  uint16_t r = d.run(o);
  failAfter = -1;
  EXPECT_EQ(r >> 8, 1);
  EXPECT_EQ(liveBlocks, before);
  // A search keeps its program in the host's memory until it ends.
  void* h = nullptr;
  uint8_t found = 0;
  Stream s;
  s.op(9).u16(0x01 | 0x04 | 0x08 | 0x20).ptr("w{or}ld").ptr(&h).ptr(&found);
  d.run(s);
  EXPECT_EQ(found, 1);
  int during = liveBlocks;
  Stream e;
  e.op(62).ptr(&h);
  d.run(e);
  EXPECT_EQ(liveBlocks, during - 2);  // the handle and its program
}

TEST_F(Editing, SearchReplaceAcrossLinesAndPlainText) {
  Doc d(i);
  d.load("xx axb a.b\nabc\nde");
  void* h = nullptr;
  uint8_t found = 0;
  Stream s;
  s.op(9).u16(0x01 | 0x04 | 0x08).ptr("a.b").ptr(&h).ptr(&found);
  d.run(s);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(+d.st().matchStart.column, 8);
  Stream e;
  e.op(62).ptr(&h);
  d.run(e);
  Stream n;
  n.op(9).u16(0x01 | 0x04 | 0x08 | 0x20).ptr("abc\\nde").ptr(&h).ptr(&found);
  d.run(n);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(+d.st().matchStart.line, 2u);
  EXPECT_EQ(+d.st().matchEnd.line, 3u);
  d.run(e);
  Stream r;
  r.op(9).u16(0x01 | 0x04 | 0x08 | 0x20).ptr("a{x}b").ptr(&h).ptr(&found).op(51).ptr(&h).ptr("<\\1>").op(62).ptr(&h);
  d.run(r);
  EXPECT_EQ(d.line(1), "xx <x> a.b");
  uint32_t off = 0, len = 0;
  Stream o;
  o.op(111).u16(0x08 | 0x20).ptr("hello world").ptr("w.r").ptr(&off).ptr(&len);
  d.run(o);
  EXPECT_EQ(off, 6u);
  EXPECT_EQ(len, 3u);
}

}  // namespace editing_test

namespace editing_test {
using namespace testhost;

static bool manyLines(void* ctx, ek::ReLine& out) {
  int& left = *static_cast<int*>(ctx);
  if (left-- <= 0) return false;
  static const uint8_t a[] = "a";
  out = ek::ReLine{a, 1, 0};
  return true;
}

TEST(Regex, DeepRepetitionsEndWithAnErrorNotACrash) {
  // On a stack large enough for any build's frames, so that the bound met is the nesting's own.
  EXPECT_EQ(0, testsupport::RunOnStack(64 << 20, [] {
    // A group repeated across lines nests with every line; past the bound the search answers 15.
    ek::Regex re;
    re.compile(reinterpret_cast<const uint8_t*>("{a\\n}+"), true, true, nullptr, isWord);
    int left = 100000;
    ek::ReLine first{reinterpret_cast<const uint8_t*>("a"), 1, 0};
    uint16_t code = 0;
    try {
      re.search(first, 0, 1, 0, manyLines, &left);
    } catch (const ek::Error& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 15);
    // Within the bound the same pattern matches across lines.
    left = 100;
    EXPECT_TRUE(re.search(first, 0, 1, 0, manyLines, &left));
    EXPECT_EQ(re.group[0][1].line, 100u);
    // A long line with an alternation repeated over every byte stays within the bound.
    std::string line(1024, 'a');
    for (size_t k = 1; k < line.size(); k += 2) line[k] = 'b';
    ek::Regex alt;
    alt.compile(reinterpret_cast<const uint8_t*>("(a|b)*$"), true, true, nullptr, isWord);
    ek::ReLine l{reinterpret_cast<const uint8_t*>(line.data()), 1024, 0};
    EXPECT_TRUE(alt.search(l, 0, 1024, 0, nullptr, nullptr));
    return 0;
  }));
}

// On a thread of a smaller stack the nesting stops before the stack runs out, however large the
// matcher's frames are: the child ends with the error, not a signal, and matches afterwards.
TEST(Regex, DeepRepetitionsOnASmallStackEndWithAnError) {
  const int answer = testsupport::RunInChild([] {
    return testsupport::RunOnStack(1024 * 1024, [] {
      ek::Regex re;
      re.compile(reinterpret_cast<const uint8_t*>("{a\\n}+"), true, true, nullptr, isWord);
      ek::ReLine first{reinterpret_cast<const uint8_t*>("a"), 1, 0};
      int left = 100000;
      uint16_t code = 0;
      try {
        re.search(first, 0, 1, 0, manyLines, &left);
      } catch (const ek::Error& e) {
        code = e.code;
      }
      if (code != 15) return 2;
      left = 10;
      return re.search(first, 0, 1, 0, manyLines, &left) && re.group[0][1].line == 10u ? 0 : 3;
    });
  });
  EXPECT_EQ(0, answer);
}

}  // namespace editing_test
