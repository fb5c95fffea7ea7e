// The text engine's containers and store: gap sequences, rulers, runs, typing, deleting,
// inserting stores, units and search.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "coresvc/fastmem.h"
#include "internal.h"
#include "richtext/richtext.h"

namespace engine_test {

std::string Bytes(const GapSequence& s) {
  std::string out(s.count, '\0');
  gsRead(&s, 0, out.data(), s.count);
  return out;
}

TEST(GapSequence, RevertUndoesTheEditsAtTheGapAndASecondRevertReappliesThem) {
  GapSequence s;
  ASSERT_EQ(0, gsInit(&s, 0, 1));
  ASSERT_EQ(0, gsReplace(&s, 0, 10, "0123456789"));
  gsMoveGapTo(&s, 5);
  ASSERT_EQ(0, gsReplace(&s, 0, 3, "abc"));
  ASSERT_EQ(0, gsReplace(&s, 2, 0, nullptr));
  EXPECT_EQ("01234abc789", Bytes(s));
  gsRevert(&s);
  EXPECT_EQ("0123456789", Bytes(s));
  EXPECT_EQ(5, gsPos(&s));
  gsRevert(&s);
  EXPECT_EQ("01234abc789", Bytes(s));
  EXPECT_EQ(8, gsPos(&s));
  gsFree(&s);
}

TEST(GapSequence, GrowsFromInlineThroughOneBlockToAChainAndCompactsBack) {
  // A run-sized element lives inline; a second one takes a 16-byte class block.
  GapSequence runs;
  gsInit(&runs, 0, 8);
  ASSERT_EQ(0, gsReplace(&runs, 0, 8, "ABCDEFGH"));
  EXPECT_EQ(0, gsBlockCount(&runs));
  ASSERT_EQ(0, gsReplace(&runs, 0, 8, "IJKLMNOP"));
  EXPECT_EQ(1, gsBlockCount(&runs));
  gsFree(&runs);

  GapSequence t;
  gsInit(&t, 0, 1);
  std::string text;
  for (int i = 0; i < 4087; ++i) text += char('a' + i % 26);
  ASSERT_EQ(0, gsReplace(&t, 0, int32_t(text.size()), text.data()));
  EXPECT_EQ(1, gsBlockCount(&t));
  EXPECT_FALSE(t.flags & GS_CHAIN);
  // Past 4087 bytes the text becomes a chain of 8192-byte blocks.
  std::string more(20000, 'x');
  gsMoveGapTo(&t, 100);
  ASSERT_EQ(0, gsReplace(&t, 0, int32_t(more.size()), more.data()));
  EXPECT_TRUE(t.flags & GS_CHAIN);
  EXPECT_EQ(GS_CHAIN_BLOCK, t.blockSize);
  EXPECT_GE(gsBlockCount(&t), 3);
  EXPECT_EQ(text.substr(0, 100) + more + text.substr(100), Bytes(t));
  // The gap moves across blocks; a copy has the same gap.
  gsMoveGapTo(&t, 15000);
  EXPECT_EQ(15000, gsPos(&t));
  GapSequence c;
  ASSERT_EQ(0, gsCopy(&t, &c));
  EXPECT_EQ(15000, gsPos(&c));
  EXPECT_EQ(Bytes(t), Bytes(c));
  gsFree(&c);
  gsMoveGapTo(&t, -1);
  EXPECT_EQ(t.count, gsPos(&t));
  gsMoveGapTo(&t, 0);
  EXPECT_EQ(0, gsPos(&t));
  // Everything deleted and compacted: inline again, no block.
  ASSERT_EQ(0, gsReplace(&t, t.count, 0, nullptr));
  gsCompact(&t);
  EXPECT_TRUE(t.flags & GS_INLINE);
  EXPECT_EQ(0, gsBlockCount(&t));
  gsFree(&t);
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, fonInitFonts(nullptr));
    ASSERT_EQ(0, esStartup());
    ASSERT_EQ(0, esInitStore(&s, nullptr));
  }
  void TearDown() override {
    esFreeStore(&s);
    esShutdown();
    fonDeinitFonts(nullptr);
  }
  std::string Text() {
    std::string out(esTextSize(&s), '\0');
    esGetText(&s, 0, out.data(), int32_t(out.size()));
    return out;
  }
  void Type(const char* t) {
    for (; *t; ++t) ASSERT_EQ(0, esTypeChar(&s, 0, *t));
  }
  RichTextStore s{};
};

TEST_F(Store, NewStoreAndTypingReturnAndLineFeed) {
  EXPECT_EQ(0, esTextSize(&s));
  EXPECT_EQ(1, esRunCount(&s, RL_COLOUR));
  EXPECT_EQ(1, esRunCount(&s, RL_FONT));
  EXPECT_EQ(1, esRunCount(&s, RL_RULER));
  EXPECT_EQ(0, esRunCount(&s, RL_MARK));
  EXPECT_EQ(1, esLineCount(&s));
  EXPECT_EQ(0, gsBlockCount(&s.runs[RL_COLOUR]));  // the default run needs no block
  Type("ab");
  ASSERT_EQ(0, esTypeChar(&s, 0, '\r'));
  EXPECT_EQ(0, esTypeChar(&s, 0, '\n'));  // a lone LF is ignored
  Type("c");
  EXPECT_EQ("ab\r\nc", Text());
  // Backspace after CR LF removes both; the caret never rests between them.
  esMoveCaretTo(&s, 0, 4);
  ASSERT_EQ(0, esDeleteChar(&s, 0, 0));
  EXPECT_EQ("abc", Text());
  EXPECT_EQ(2, esCaretPos(&s));
}

TEST_F(Store, CharacterLimitRefusesTypingButOvertypeWorks) {
  Type("0123456789");
  s.charLimit = 10;
  EXPECT_EQ(ESERR_CHARLIMIT, esTypeChar(&s, 0, 'x'));
  EXPECT_EQ("0123456789", Text());
  s.mode |= ES_MODE_OVERTYPE;
  esMoveCaretTo(&s, 0, 3);
  EXPECT_EQ(0, esTypeChar(&s, 0, 'x'));
  EXPECT_EQ("012x456789", Text());
  // At the end overtype inserts, and the limit refuses it.
  esMoveCaretTo(&s, 0, 10);
  EXPECT_EQ(ESERR_CHARLIMIT, esTypeChar(&s, 0, 'y'));
  // Replacing a selection counts what it removes: 249 + 10 - 4 fits 255.
  s.mode &= ~ES_MODE_OVERTYPE;
  s.charLimit = 0;
  esSelect(&s, 0);
  esDeleteSelection(&s);
  std::string base(249, 'q');
  ASSERT_EQ(0, esInsertText(&s, base.data(), 249, 1));
  esSetSelecting(&s, 0);
  s.charLimit = 255;
  EXPECT_EQ(ESERR_LIMIT, esInsertText(&s, "0123456789", 10, 0));
  EXPECT_EQ(249, esTextSize(&s));
  esMoveCaretTo(&s, 0, 10);
  esMoveCaretTo(&s, 1, 14);
  EXPECT_EQ(0, esInsertText(&s, "0123456789", 10, 0));
  EXPECT_EQ(255, esTextSize(&s));
}

TEST_F(Store, BoldOnOneWordGivesThreeRunsAndPlainMergesThemBack) {
  Type("one two three");
  FontId plain = esFontAt(&s, 0);
  FontId bold = fonPutAttributes(plain, FONATTR_BOLD | FONATTR_ADD);
  ASSERT_NE(plain, bold);
  esMoveCaretTo(&s, 0, 4);
  esMoveCaretTo(&s, 1, 7);
  ASSERT_EQ(0, esSetFont(&s, bold, 0));
  EXPECT_EQ(3, esRunCount(&s, RL_FONT));
  EXPECT_EQ(bold, esFontAt(&s, 5));
  EXPECT_EQ(plain, esFontAt(&s, 8));
  ASSERT_EQ(0, esSetFont(&s, plain, 0));
  EXPECT_EQ(1, esRunCount(&s, RL_FONT));
  // Deleting a range that holds two font changes keeps the font in effect at its end.
  esMoveCaretTo(&s, 0, 4);
  esMoveCaretTo(&s, 1, 7);
  esSetFont(&s, bold, 0);
  esMoveCaretTo(&s, 0, 2);
  esMoveCaretTo(&s, 1, 6);
  ASSERT_EQ(0, esDeleteSelection(&s));
  EXPECT_EQ("ono three", Text());
  EXPECT_EQ(plain, esFontAt(&s, 1));
  EXPECT_EQ(bold, esFontAt(&s, 2));
  EXPECT_EQ(plain, esFontAt(&s, 3));
  EXPECT_EQ(3, esRunCount(&s, RL_FONT));
  // The whole text of a one-run colour list changes in place, with no block.
  esSelect(&s, 0);
  ASSERT_EQ(0, esSetColour(&s, RGB(255, 0, 0)));
  EXPECT_EQ(1, esRunCount(&s, RL_COLOUR));
  EXPECT_EQ(0, gsBlockCount(&s.runs[RL_COLOUR]));
}

TEST_F(Store, RulerMergesForApplyingAndForTheCommonRuler) {
  uint32_t def = 0;
  ruDefaultRuler(&def);
  RulerRecord d{};
  ASSERT_EQ(0, ruGetRuler(def, &d));
  EXPECT_EQ(0, d.para.leftIndent);
  EXPECT_EQ(720, d.para.tabInterval);
  EXPECT_EQ(0, d.para.alignment);
  EXPECT_EQ(nullptr, d.tabs);

  auto withTabs = [](std::vector<std::pair<int, int>> stops, int align = 0) {
    RulerRecord r{};
    r.para.tabInterval = 720;
    r.para.alignment = uint8_t(align);
    TabSet* t = stops.empty() ? nullptr : ruNewTabSet(int(stops.size()));
    for (size_t i = 0; i < stops.size(); ++i) t->stops[i] = {uint8_t(stops[i].first), '.', stops[i].second};
    r.tabs = t;
    uint32_t h = 0;
    EXPECT_EQ(0, ruInsert(&r, &h));
    ruFreeTabSet(t);
    return h;
  };
  auto stops = [](uint32_t h) {
    RulerRecord r{};
    ruGetRuler(h, &r);
    std::vector<int> out;
    for (int i = 0; r.tabs && i < r.tabs->count; ++i) out.push_back(r.tabs->stops[i].position);
    return out;
  };
  uint32_t two = withTabs({{TAB_LEFT, 720}, {TAB_LEFT, 1440}});
  uint32_t remove = withTabs({{TAB_REMOVE, 1440}});
  uint32_t h = two;
  ruReUse(h);
  ASSERT_EQ(0, ruApply(&h, remove));
  EXPECT_EQ(std::vector<int>({720}), stops(h));
  // A removal where the ruler has no stop adds nothing.
  uint32_t one = withTabs({{TAB_LEFT, 720}});
  uint32_t h2 = one;
  ruReUse(h2);
  ASSERT_EQ(0, ruApply(&h2, remove));
  EXPECT_EQ(std::vector<int>({720}), stops(h2));
  // All fields mixed and no tabs: the paragraph id stays.
  RulerRecord mixed{};
  mixed.para = {1, 1, 1, 1, 1, RU_MIXED_ALIGN, RU_MIXED_SPACING};
  uint32_t mh = 0;
  ASSERT_EQ(0, ruInsert(&mixed, &mh));
  uint32_t h3 = one;
  ASSERT_EQ(0, ruApply(&h3, mh));
  EXPECT_EQ(one & 0xFFFF, h3 & 0xFFFF);
  // Two paragraphs differing only in alignment share a ruler with alignment 16.
  uint32_t centre = withTabs({}, 1), left = withTabs({}, 0);
  uint32_t common = 0;
  ASSERT_EQ(0, ruCommon(&common, centre));
  ASSERT_EQ(0, ruCommon(&common, left));
  RulerRecord c{};
  ruGetRuler(common, &c);
  EXPECT_EQ(RU_MIXED_ALIGN, c.para.alignment);
  EXPECT_EQ(720, c.para.tabInterval);
  EXPECT_EQ(0, c.para.leftIndent);
}

TEST_F(Store, InsertingATwoParagraphStoreMidParagraphKeepsTheRuler) {
  RulerRecord r{};
  r.para.tabInterval = 720;
  r.para.leftIndent = 1440;
  uint32_t indented = 0;
  ASSERT_EQ(0, ruInsert(&r, &indented));
  Type("xxyy");
  esSelect(&s, 0);
  ASSERT_EQ(0, esSetRuler(&s, indented, 0));
  RichTextStore o{};
  ASSERT_EQ(0, esInitStore(&o, nullptr));
  for (const char* t = "AB\rCD"; *t; ++t) esTypeChar(&o, 0, *t);
  uint32_t otherRuler = esRulerAt(&o, 0);
  esSetSelecting(&s, 0);
  esMoveCaretTo(&s, 0, 2);
  ASSERT_EQ(0, esInsertStore(&s, &o));
  EXPECT_EQ("xxAB\r\nCDyy", Text());
  EXPECT_EQ(indented, esRulerAt(&s, 0));
  EXPECT_EQ(indented, esRulerAt(&s, 7));
  EXPECT_EQ(1, esRunCount(&s, RL_RULER));
  // The other store is left as it was; the inserted text ends selected.
  EXPECT_EQ(6, esTextSize(&o));
  EXPECT_EQ(otherRuler, esRulerAt(&o, 0));
  EXPECT_EQ(8, esCaretPos(&s));
  EXPECT_EQ(2, esAnchorPos(&s));
  esFreeStore(&o);
}

TEST_F(Store, UnitsMoveOverCarriageReturnLineFeedPairs) {
  Type("ab");
  esTypeChar(&s, 0, '\r');
  Type("cd efg");
  esMoveCaretTo(&s, 0, 4);
  EXPECT_EQ(-2, esUnitDistance(&s, 4, 0));
  esMoveCaretUnit(&s, 0, 0);
  EXPECT_EQ(2, esCaretPos(&s));
  // A plain move by -1 from after the pair lands between CR and LF and is pushed past the LF.
  esMoveCaretTo(&s, 0, 4);
  esMoveCaretBy(&s, 0, -1);
  EXPECT_EQ(4, esCaretPos(&s));
  // Word units.
  EXPECT_EQ(7, 4 + esUnitDistance(&s, 4, 7));    // start of the next word
  EXPECT_EQ(10, 7 + esUnitDistance(&s, 7, 11));  // end of the current word
  EXPECT_EQ(4, 7 + esUnitDistance(&s, 7, 6));    // start of the previous word
  EXPECT_EQ(4, 8 + esUnitDistance(&s, 8, 4));    // start of the paragraph
}

TEST_F(Store, TemplatesAndFindWithOverlappingMatches) {
  Type("aaaa");
  MatchRecord m{};
  esMoveCaretTo(&s, 0, 0);
  ASSERT_EQ(0, esFind(&s, "aa", nullptr, 0x40, &m));
  ASSERT_TRUE(m.found);
  EXPECT_EQ(0, m.pairs[0]);
  ASSERT_EQ(0, esFind(&s, "aa", nullptr, 0x20, &m));
  ASSERT_TRUE(m.found);
  EXPECT_EQ(1, m.pairs[0]);  // one character after the last match's start
  ASSERT_EQ(0, esFind(&s, "aa", nullptr, 0x20, &m));
  EXPECT_EQ(2, m.pairs[0]);
  ASSERT_EQ(0, esFind(&s, "aa", nullptr, 0x20, &m));
  EXPECT_FALSE(m.found);
  // A group reference beyond the groups refuses the replace before anything changes.
  MatchRecord two{1, 2, {0, 2, 0, 1, 1, 2}};
  EXPECT_EQ(ESERR_TEMPLATEGROUP, esReplaceMatch(&s, "x\\5", &two));
  EXPECT_EQ("aaaa", Text());
  struct Case {
    const char* templ;
    int literal, group, consumed;
  } cases[] = {{"ab\\1c", 2, 2, 4}, {"a\\\\b", 2, 0, 3}, {"a\\xb", 4, 0, 4}, {"ab\\", 3, 0, 3}, {"", 0, 0, 0}};
  for (const Case& c : cases) {
    TemplatePart p;
    esParseReplaceTemplate(c.templ, &p);
    EXPECT_EQ(c.literal, p.literal) << c.templ;
    EXPECT_EQ(c.group, p.group) << c.templ;
    EXPECT_EQ(c.consumed, p.consumed) << c.templ;
  }
  ASSERT_EQ(0, esReplaceMatch(&s, "<\\0>", &two));
  EXPECT_EQ("<aa>aa", Text());
}

int32_t AddMark(RichTextStore* st, int32_t at, int id, int32_t value) {
  esMoveCaretTo(st, 0, at);
  return esSetMark(st, id, 0, &value);
}

int MeasureAnyObject(RichTextStore*, int, int, int32_t* out) {
  out[0] = out[1] = 100;
  out[2] = out[3] = 0;
  return 3;
}

TEST_F(Store, APastedStoreBringsItsMarksAndTheOwnerRenumbersThem) {
  RichTextCallbacks cb{};
  cb.measureObject = MeasureAnyObject;
  esSetCallbacks(&s, &cb);
  Type("abcd");
  ASSERT_EQ(0, AddMark(&s, 2, 0, 0x11));  // "ab*cd"
  RichTextStore o{};
  ASSERT_EQ(0, esInitStore(&o, nullptr));
  for (const char* c = "xy"; *c; ++c) ASSERT_EQ(0, esTypeChar(&o, 0, *c));
  ASSERT_EQ(0, AddMark(&o, 1, 0, 0x77));  // "x*y"
  // The owner gives the pasted marks ids after its own, pastes, and may order them again.
  const int32_t shift[] = {1};
  esRenumberMarks(&o, shift, 1);
  esMoveCaretTo(&s, 0, 1);
  ASSERT_EQ(0, esInsertStore(&s, &o));
  EXPECT_EQ("ax*yb*cd", Text());
  EXPECT_EQ(2, esMarkPosition(&s, 1));
  EXPECT_EQ(5, esMarkPosition(&s, 0));
  EXPECT_EQ(1, esMarkPosition(&o, 1));  // the other store as it was
  const int32_t swap[] = {1, 0};
  esRenumberMarks(&s, swap, 2);
  EXPECT_EQ(2, esMarkPosition(&s, 0));
  EXPECT_EQ(5, esMarkPosition(&s, 1));
  // A new value re-lays out the mark's line and comes back when the mark is removed.
  ASSERT_EQ(0, esLayoutAll(&s));
  esSetMarkValue(&s, 0, 0x99);
  EXPECT_TRUE(esLineRecord(&s, esLineIndexAt(&s, 2)).flags & LR_DIRTY);
  int32_t value = 0;
  ASSERT_EQ(0, esSetMark(&s, 0, 2, &value));
  EXPECT_EQ(0x99, value);
  EXPECT_EQ("axyb*cd", Text());
  // Plain insertion leaves the placeholders as characters without marks.
  esSelect(&s, 0);
  ASSERT_EQ(0, esDeleteSelection(&s));
  ASSERT_EQ(0, esInsertPlain(&s, &o));
  EXPECT_EQ("x*y", Text());
  EXPECT_EQ(0, esRunCount(&s, RL_MARK));
  esFreeStore(&o);
}

std::vector<int> gMarksInSelection;
void MarkInSelection(RichTextStore*, int id) { gMarksInSelection.push_back(id); }

TEST_F(Store, SqueezeTakesOutADoubledSpaceOrAnEmptyParagraph) {
  struct Case {
    const char* what;
    uint8_t mode;
    const char* text;
    int32_t caret;
    int32_t markAt;  // -1 none
    int keep;
    const char* after;
  } cases[] = {
      {"doubled space", ES_MODE_FIELDSQUEEZE, "a  b", 2, -1, 0, "a b"},
      {"single space", ES_MODE_FIELDSQUEEZE, "a b", 2, -1, 0, "a b"},
      {"empty paragraph", ES_MODE_LINESQUEEZE, "one\r\n\r\ntwo", 5, -1, 0, "one\r\ntwo"},
      {"kept", ES_MODE_LINESQUEEZE, "one\r\n\r\ntwo", 5, -1, 1, "one\r\n\r\ntwo"},
      {"a paragraph with an object", ES_MODE_LINESQUEEZE, "one\r\n\r\ntwo", 5, 5, 0, "one\r\n*\r\ntwo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    esSelect(&s, 0);
    esDeleteSelection(&s);
    ASSERT_EQ(0, esInsertText(&s, c.text, int32_t(strlen(c.text)), 0));
    esSetSelecting(&s, 0);
    if (c.markAt >= 0) ASSERT_EQ(0, AddMark(&s, c.markAt, 0, 0));
    s.mode = uint8_t((s.mode & ~(ES_MODE_FIELDSQUEEZE | ES_MODE_LINESQUEEZE)) | c.mode);
    esMoveCaretTo(&s, 0, c.caret);
    ASSERT_EQ(0, esSqueeze(&s, c.keep));
    EXPECT_EQ(c.after, Text());
  }
  // With a selection the marks of its paragraphs are reported and nothing goes.
  RichTextCallbacks cb{};
  cb.markInSelection = MarkInSelection;
  esSetCallbacks(&s, &cb);
  gMarksInSelection.clear();
  esMoveCaretTo(&s, 0, 5);
  esMoveCaretTo(&s, 1, 6);
  ASSERT_EQ(0, esSqueeze(&s, 0));
  EXPECT_EQ(std::vector<int>({0}), gMarksInSelection);
  EXPECT_EQ("one\r\n*\r\ntwo", Text());
}

TEST_F(Store, ACopyOfTheStoreKeepsItsLaidOutLines) {
  Type("a first paragraph\rand a second one");
  s.mode |= ES_MODE_WRAP;
  esSetWrapWidth(&s, 1500);
  ASSERT_EQ(0, esLayoutAll(&s));
  ASSERT_GT(esLineCount(&s), 2);
  RichTextStore c{};
  ASSERT_EQ(0, esCopyStore(&s, &c));
  ASSERT_EQ(esLineCount(&s), esLineCount(&c));
  for (int32_t i = 0; i < esLineCount(&s); ++i) {
    EXPECT_EQ(esLineRecord(&s, i).count, esLineRecord(&c, i).count);
    EXPECT_EQ(esLineRecord(&s, i).height, esLineRecord(&c, i).height);
    EXPECT_FALSE(esLineRecord(&c, i).flags & (LR_DIRTY | LR_CHECK));
  }
  EXPECT_EQ(s.textHeight, c.textHeight);
  int done = 0;
  ASSERT_EQ(0, esLayoutFromCaret(&c, &done));
  EXPECT_EQ(1, done);
  esFreeStore(&c);
  // A copy of the text only lays out again.
  ASSERT_EQ(0, esCopyText(&s, &c));
  EXPECT_TRUE(esLineRecord(&c, 0).flags & LR_DIRTY);
  esFreeStore(&c);
}

TEST(TextAccess, PointersReadersAndWordScans) {
  GapSequence t;
  ASSERT_EQ(0, gsInit(&t, 0, 1));
  const char* p = nullptr;
  int32_t size = -1;
  EXPECT_EQ(0, esTextPointer(&t, &p, &size));  // empty: none
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(0, size);
  ASSERT_EQ(0, gsReplace(&t, 0, 6, "ab, cd"));
  EXPECT_EQ(0, esTextPointer(&t, &p, &size));  // one stretch: into the sequence
  EXPECT_EQ(gsSpanAt(&t, 0).data, reinterpret_cast<const uint8_t*>(p));
  EXPECT_EQ(6, size);

  TextIterator it{};
  struct Scan {
    int forward;
    int32_t from;
    int skipOthers;
    int32_t count;
  } scans[] = {{1, 0, 0, 2}, {1, 2, 1, 2}, {1, 2, 0, 0}, {0, 6, 0, -2}, {0, 4, 1, -2}, {0, 0, 0, 0}, {1, 99, 0, 0}};
  for (const Scan& sc : scans) {
    SCOPED_TRACE(sc.from * 10 + sc.forward);
    tiStart(&it, &t, sc.forward, sc.from);
    EXPECT_EQ(sc.count, tiScanWord(&it, sc.skipOthers));
  }

  TextReadContext ctx{&t, 0, 5, 0};
  char buf[8] = {};
  int32_t count = -1;
  EXPECT_EQ(0, txGetBuffer(&ctx, 0, buf, 3, &count));
  EXPECT_EQ(3, count);
  EXPECT_EQ("ab,", std::string(buf, 3));
  EXPECT_EQ(0, txGetBuffer(&ctx, 3, buf, 8, &count));
  EXPECT_EQ(2, count);  // up to the range's end
  EXPECT_EQ(-1, txGetBuffer(&ctx, 5, buf, 8, &count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(-1, txGetBuffer(&ctx, -1, buf, 8, &count));

  // Over several blocks the characters are copied; the caller frees the copy.
  std::string big(20000, 'q');
  ASSERT_EQ(0, gsReplace(&t, 0, int32_t(big.size()), big.data()));
  ASSERT_GT(gsBlockCount(&t), 1);
  EXPECT_EQ(1, esTextPointer(&t, &p, &size));
  EXPECT_EQ(20006, size);
  EXPECT_EQ(Bytes(t), std::string(p, size));
  fastfree(const_cast<char*>(p));
  gsFree(&t);
}

}  // namespace engine_test
