// Tests of the engine interface: versions, the fold table, instances, stores and keyword sets.
#include "testhost.h"

namespace interface_test {
using namespace testhost;

// A request for 0x0201FFFF is accepted and 0x02020400 is answered with null. The instance that
// comes back reports EK_VERSION.
TEST(Interface, VersionsAndFoldCalls) {
  // The log is shared by every caller of fold, so it is emptied first; otherwise the count of 256
  // would include calls made for other instances.
  foldCalls.clear();
  EkInterface* i = ek_init(0x0201FFFF, hostAlloc, hostFree, hostMove, fold, upper, isLower, isWord, isBlank, 1);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->version, EK_VERSION);
  // ASSERT stops the test here on a wrong size, because the loop below indexes foldCalls up to
  // 255. The loop then proves that fold was asked once for each byte value, in rising order.
  ASSERT_EQ(foldCalls.size(), 256u);
  for (uint32_t b = 0; b < 256; ++b) EXPECT_EQ(foldCalls[b], b);
  EXPECT_EQ(i->foldTable['Q'], 'q');
  hostFree(i);
  EXPECT_EQ(ek_init(0x02020400, hostAlloc, hostFree, hostMove, fold, upper, isLower, isWord, isBlank, 1), nullptr);
  // The double-byte mode is refused.
  EXPECT_EQ(ek_init(EK_VERSION, hostAlloc, hostFree, hostMove, fold, upper, isLower, isWord, isBlank, 0), nullptr);
}

TEST(Interface, CreateDefaultsAndBlockSize) {
  EkInterface* i = init();
  {
    // The inner scope ends both Docs before hostFree releases the interface they were made from.
    // The size of 100 asked for here is raised to 1046, while the Doc made without a size gets
    // 8192.
    Doc d(i, 20, 80, 100);
    ASSERT_TRUE(d.created);
    EXPECT_EQ(d.ed()->text.blockSize, 1046u);
    d.cmd(0);
    EXPECT_EQ(+d.st().options, 0x1002DFu);
    EXPECT_EQ(+d.st().undoLimit, 256u);
    EXPECT_EQ(+d.st().rightMargin, 80);
    EXPECT_EQ(+d.st().blockType, 3);
    EXPECT_EQ(+d.st().lineCount, 1u);
    Doc e(i);
    EXPECT_EQ(e.ed()->text.blockSize, 8192u);
    // Memory use reports the record and one block more than held.
    uint32_t bytes = 0;
    uint16_t blocks = 0;
    Stream s;
    s.op(84).ptr(&bytes).ptr(&blocks);
    e.run(s);
    EXPECT_EQ(bytes, e.ed()->bytesHeld + 1641u);
    EXPECT_EQ(blocks, e.ed()->blocksHeld + 1u);
  }
  hostFree(i);
  EXPECT_EQ(liveBlocks, 0);
}

TEST(Interface, DestroyRefusedWhileLocked) {
  EkInterface* i = init();
  {
    Doc d(i);
    uint8_t lock[14];
    Stream s;
    s.op(67).ptr(lock);
    d.run(s);
    // The refusal leaves the state in place, which is why the commands below can still use d.
    EXPECT_EQ(i->destroy(d.v->state), 0);
    // Read-only refuses typing but lets the cursor move.
    EXPECT_EQ(d.type("x") & 0x02, 0x02);
    EXPECT_EQ(d.line(1), "");
    d.cmd(16);
    EXPECT_EQ(+d.v->cursorColumn, 2);
  }
  hostFree(i);
}

TEST(Interface, CreateFailsCleanlyWithoutMemory) {
  EkInterface* i = init();
  int before = liveBlocks;
  for (int k = 0; k < 4; ++k) {
    // With failAfter at k the host grants k allocations and refuses the next, so each round breaks
    // creation one step later. A round that gets through is destroyed again, and both outcomes
    // must bring liveBlocks back to its starting value.
    failAfter = k;
    // The view and its repaint records share one buffer, so the 20 here must match the height set
    // below. The vector starts zeroed, which leaves every other field of the view at zero.
    std::vector<uint8_t> mem(sizeof(EkView) + 20 * sizeof(EkRepaint));
    EkView* v = reinterpret_cast<EkView*>(mem.data());
    v->height = 20;
    uint8_t ok = i->create(i, v, 0);
    failAfter = -1;
    if (ok) i->destroy(v->state);
    EXPECT_EQ(liveBlocks, before);
  }
  hostFree(i);
}

TEST(LineStore, ThousandBlocksThenCodeOne) {
  EkInterface* i = init();
  {
    // Two lines of 1024 bytes need at least 2048, so a block of 1046 holds one line and the number
    // of lines equals the number of blocks.
    Doc d(i, 20, 80, 1046);
    std::string line(1024, 'x');
    std::string text;
    for (int k = 0; k < 1000; ++k) text += line + "\r\n";
    text.pop_back();
    text.pop_back();
    d.load(text);
    EXPECT_EQ(d.lines(), 1000u);
    EXPECT_EQ(d.ed()->text.blocksHeld(), 1000u);
    Doc e(i, 20, 80, 1046);
    Source src{text + "\r\n" + line, 0, 8192};
    Stream s;
    s.op(4).fn(&Source::read).ptr(&src);
    EXPECT_EQ(e.run(s) & 0x04, 0x04);
  }
  hostFree(i);
  EXPECT_EQ(liveBlocks, 0);
}

// A line longer than a block can hold is refused by the store, whichever way it would come,
// and what the store held stays as it was.
TEST(LineStore, ALineNoBlockCanHoldIsRefused) {
  EkInterface* i = init();
  {
    Doc d(i, 20, 80, 1046);
    d.load("short");
    const std::string longLine(1100, 'y');
    const auto* bytes = reinterpret_cast<const uint8_t*>(longLine.data());
    // The store is called directly because loading cuts long lines and typing into a full line is
    // refused, so 1100 bytes would not arrive by those ways. Without a command in between, the
    // error reaches the test as an exception.
    EXPECT_THROW(d.ed()->text.insertLineAfter(1, bytes, uint32_t(longLine.size()), 0, 0, 0), ek::Error);
    EXPECT_THROW(d.ed()->text.insertBytes(1, 5, bytes, uint32_t(longLine.size()), 0), ek::Error);
    EXPECT_EQ(d.lines(), 1u);
    EXPECT_EQ(d.line(1), "short");
  }
  hostFree(i);
  EXPECT_EQ(liveBlocks, 0);
}

TEST(LineStore, GrowingALineInAFullBlockKeepsItsNumber) {
  EkInterface* i = init();
  {
    Doc d(i);
    std::string text;
    for (int k = 0; k < 30; ++k) text += std::string(250, char('a' + k % 26)) + "\n";
    d.load(text);
    uint32_t blocks = d.ed()->text.blocksHeld();
    d.go(10, 1);
    d.type(std::string(200, 'Z'));
    EXPECT_EQ(d.line(10), std::string(200, 'Z') + std::string(250, 'j'));
    EXPECT_EQ(d.line(9), std::string(250, 'i'));
    EXPECT_EQ(d.line(11), std::string(250, 'k'));
    EXPECT_GE(d.ed()->text.blocksHeld(), blocks);
    // Compact packs the lines back.
    uint8_t moved = 0;
    Stream s;
    s.op(12).ptr(&moved);
    d.run(s);
    EXPECT_EQ(d.line(10), std::string(200, 'Z') + std::string(250, 'j'));
    EXPECT_EQ(d.lines(), 30u);
  }
  hostFree(i);
}

TEST(LineStore, OriginNumbersFollowInserts) {
  EkInterface* i = init();
  {
    Doc d(i);
    d.load("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    d.go(5, 1);
    d.type("\r");
    EXPECT_EQ(d.line(5), "");
    EXPECT_EQ(d.line(6), "5");
    // 99 is no origin in this text, so a command that wrote nothing would not pass for the answer
    // 0.
    uint32_t origin = 99;
    Stream s;
    s.op(15).u32(5).ptr(&origin);
    d.run(s);
    EXPECT_EQ(origin, 0u);  // the new line carries none
    Stream g;
    g.op(14).u32(5);
    d.run(g);
    EXPECT_EQ(+d.v->cursorLine, 6u);
    d.cmd(108);
    for (uint32_t n = 1; n <= d.lines(); ++n) EXPECT_EQ(d.ed()->text.line(n).origin(), 0u);
  }
  hostFree(i);
}

// Keyword sets.
static int releases = 0;
static EkKeywordEntry* released = nullptr;
static void onRelease(uint8_t, EkKeywordEntry* e) {
  ++releases;
  released = e;
}
// The size is narrowed to 16 bits for Source::read, so a request must not exceed 65535 bytes.
static int32_t kwRead(void*, uintptr_t w, uint8_t* buf, uint32_t size) { return Source::read(w, buf, uint16_t(size)); }

TEST(Keywords, LoadHashChainsAndLookup) {
  EkInterface* i = init();
  // The second call gives 5 although no set was defined under 4, so a number is used up by asking
  // for it.
  EXPECT_EQ(i->newKeywordId(i), 4);
  EXPECT_EQ(i->newKeywordId(i), 5);
  EXPECT_EQ(i->hasKeywords(i, 0), 1);
  EXPECT_EQ(i->hasKeywords(i, 2), 0);
  // "ab" and "ba" share a hash; a byte above 127 is a word byte like any other.
  Source src{"  [keys]\r\nwhile\nif\nelse\nab\nba\n\xE9t\xE9\n" + std::string(80, 'q') + "\n[other]\nx\n"};
  const char* names[] = {"[keys]", "[other]"};
  uint8_t classes[] = {7, 9};
  uint16_t count = 0;
  EkKeywordGroup* groups = nullptr;
  // The long line is reported but does not stop the load: both groups are still delivered.
  EXPECT_EQ(i->loadKeywords(i, kwRead, reinterpret_cast<uintptr_t>(&src), 2, names, classes, 0, &count, &groups),
            EK_KEYWORDS_LONG_LINE);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(groups[0].count, 6);  // the 80-character line is refused
  EkKeywordEntry* e = i->defineKeywords(i, 4, uint8_t(count), groups, nullptr, nullptr, onRelease);
  // A lookup answers the class of the group that holds the word, 7 or 9 here, and 3 for a word in
  // neither, such as "it". "IF" finds "if", so case is folded.
  auto cls = [&](const char* w) { return e->matcher(e, reinterpret_cast<const uint8_t*>(w), uint16_t(strlen(w))); };
  EXPECT_EQ(cls("IF"), 7);
  EXPECT_EQ(cls("while"), 7);
  EXPECT_EQ(cls("ab"), 7);
  EXPECT_EQ(cls("ba"), 7);
  EXPECT_EQ(cls("\xE9t\xE9"), 7);
  EXPECT_EQ(cls("x"), 9);
  EXPECT_EQ(cls("it"), 3);
  EXPECT_EQ(i->hasKeywords(i, 4), 4);
  std::vector<uint8_t> seen;
  i->enumKeywords(
      i,
      [](EkKeywordEntry* en, uintptr_t w) -> uint32_t {
        reinterpret_cast<std::vector<uint8_t>*>(w)->push_back(en->id);
        return 0;
      },
      reinterpret_cast<uintptr_t>(&seen));
  EXPECT_EQ(seen, std::vector<uint8_t>{4});
  // Defining set 4 again calls onRelease once, with the entry that was defined before.
  i->defineKeywords(i, 4, uint8_t(count), groups, nullptr, nullptr, onRelease);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(released, e);
  // A word too long for the matcher's folding is refused with the set, which stays as it was.
  std::string longWord(65, 'k');
  // This group is built by hand so that the long word meets the check in defineKeywords and not
  // the loader's line limit.
  EkKeywordWord words[2] = {{-1, 0, reinterpret_cast<const uint8_t*>(longWord.c_str())}, {0, 0, nullptr}};
  EkKeywordGroup bad{words, 1, 0, 0, 0, 5};
  EXPECT_EQ(i->defineKeywords(i, 4, 1, &bad, nullptr, nullptr, onRelease), nullptr);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(cls("while"), 7);
  // The groups go after the last lookup, and the interface goes last because the two calls before
  // it still read from it.
  i->freeKeywords(i, groups, count);
  hostFree(i->keywordList);
  hostFree(i);
}

TEST(Keywords, NullAllocationIsChecked) {
  EkInterface* i = init();
  for (int k = 0; k < 8; ++k) {
    // Reading uses the source up, so each round needs a new one.
    Source src{"[keys]\nwhile\nif\n"};
    const char* names[] = {"[keys]"};
    uint8_t classes[] = {7};
    uint16_t count = 1;
    // Count and groups start with values that look like a result. The loader has to overwrite both
    // when it fails, or the bogus pointer 1 would be passed to freeKeywords below.
    EkKeywordGroup* groups = reinterpret_cast<EkKeywordGroup*>(1);
    int before = liveBlocks;
    failAfter = k;
    i->loadKeywords(i, kwRead, reinterpret_cast<uintptr_t>(&src), 1, names, classes, 0, &count, &groups);
    failAfter = -1;
    if (groups) {
      EXPECT_EQ(count, 1);
      i->freeKeywords(i, groups, count);
    } else {
      EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(liveBlocks, before);
  }
  hostFree(i);
}

}  // namespace interface_test
