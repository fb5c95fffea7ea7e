// Layout over the font catalogue's metrics (Arial draws with a metric-compatible face, so breaks
// are the same everywhere): line breaking, tabs, incremental passes, caret moves by line and
// fitting lines into report bands.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "richtext/richtext.h"

namespace layout_test {

void CaretAt(RichTextStore* s, const LineImage* im, int32_t offset, int32_t* x, int32_t* y, int32_t* h) {
  *x = esImageX(s, im, offset);
  *y = im->top;
  *h = im->height;
}
int32_t Hit(RichTextStore* s, const LineImage* im, int32_t x) { return esImageHit(s, im, x); }

// The owner's objects: width, height and two vertical offsets by mark id; a mark without an
// entry is an object not loaded yet.
std::map<int, std::array<int32_t, 4>> gObjects;
int MeasureObject(RichTextStore*, int id, int, int32_t* out) {
  auto it = gObjects.find(id);
  if (it == gObjects.end()) return 0;
  for (int i = 0; i < 4; ++i) out[i] = it->second[i];
  return 3;
}

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, fonInitFonts(nullptr));
    ASSERT_EQ(0, esStartup());
    RichTextCallbacks cb{};
    cb.caretGeometry = CaretAt;
    cb.hitTest = Hit;
    cb.measureObject = MeasureObject;
    gObjects.clear();
    ASSERT_EQ(0, esInitStore(&s, &cb));
    FontRec r{};
    r.size = 200;
    r.weight = 400;
    r.attributes = FONATTR_REGULAR;
    r.pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpynA(r.faceName, "Arial", 32);
    arial = fonPutCatFont(nullptr, &r);
    ASSERT_NE(0, arial);
  }
  void TearDown() override {
    esFreeStore(&s);
    esShutdown();
    fonDeinitFonts(nullptr);
  }
  int32_t W(const char* t) {
    FontExtent e{};
    fonGetTextExtent(arial, FON_PRINTER, t, int(strlen(t)), &e);
    return e.width;
  }
  void Set(const std::string& text, int32_t wrap) {
    esSelect(&s, 0);
    esDeleteSelection(&s);
    ASSERT_EQ(0, esInsertText(&s, text.data(), int32_t(text.size()), 0));
    esSelect(&s, 0);
    ASSERT_EQ(0, esSetFont(&s, arial, 0));
    esSetSelecting(&s, 0);
    s.mode |= ES_MODE_WRAP;
    esSetWrapWidth(&s, wrap);
    ASSERT_EQ(0, esLayoutAll(&s));
  }
  std::vector<int> Counts() {
    std::vector<int> out;
    for (int32_t i = 0; i < esLineCount(&s); ++i) out.push_back(esLineRecord(&s, i).count);
    return out;
  }
  int32_t Total() {
    std::vector<int> c = Counts();
    return std::accumulate(c.begin(), c.end(), 0);
  }
  // The line records as (count, height, flags).
  static std::vector<std::array<int, 3>> Records(RichTextStore* st) {
    std::vector<std::array<int, 3>> out;
    for (int32_t i = 0; i < esLineCount(st); ++i) {
      LineRecord r = esLineRecord(st, i);
      out.push_back({r.count, r.height, r.flags});
    }
    return out;
  }
  // What a layout of the whole text from scratch gives.
  std::vector<std::array<int, 3>> FromScratch() {
    RichTextStore c{};
    EXPECT_EQ(0, esCopyText(&s, &c));
    EXPECT_EQ(0, esLayoutAll(&c));
    std::vector<std::array<int, 3>> out = Records(&c);
    esFreeStore(&c);
    return out;
  }
  int32_t SumOfHeights() {
    int32_t h = 0;
    for (int32_t i = 0; i < esLineCount(&s); ++i) h += esLineRecord(&s, i).height;
    return h;
  }
  int32_t Mark(int32_t at, int id, uint32_t value) {
    esMoveCaretTo(&s, 0, at);
    int32_t v = int32_t(value);
    return esSetMark(&s, id, 0, &v);
  }
  RichTextStore s{};
  FontId arial = 0;
};

std::string Paragraphs(int count) {
  std::string t;
  for (int i = 0; i < count; ++i) t += "a paragraph of plain words " + std::to_string(i) + " that wraps in two\r\n";
  return t;
}

TEST_F(Layout, EmptyStoreHasOneLine) {
  ASSERT_EQ(0, esLayoutAll(&s));
  ASSERT_EQ(1, esLineCount(&s));
  EXPECT_EQ(1, esLineRecord(&s, 0).count);
  EXPECT_GT(esLineRecord(&s, 0).height, 0);
}

TEST_F(Layout, LineBreakingTable) {
  struct Case {
    const char* name;
    std::string text;
    int32_t wrap;
    std::vector<int> counts;
  } cases[] = {
      {"words", "aaaa bbbb cccc", W("aaaa bbbb") + 20, {10, 5}},
      // Spaces after the last word stay on its line, beyond the edge.
      {"trailing spaces", "aaaa      bbbb", W("aaaa ") + 10, {10, 5}},
      // A word longer than the line breaks where it stops fitting.
      {"long word", "xxxxxxxxxx", W("xxxx") + 5, {4, 4, 3}},
      // A character wider than the line stands alone on it.
      {"wide character", "WWW", W("W") / 2, {1, 1, 2}},
      {"paragraphs", "ab\r\ncd", 10000, {4, 3}},
      {"final paragraph end", "ab\r\n", 10000, {4, 1}},
  };
  for (const Case& c : cases) {
    Set(c.text, c.wrap);
    EXPECT_EQ(c.counts, Counts()) << c.name;
    EXPECT_EQ(int32_t(c.text.size()) + 1, Total()) << c.name;
  }
}

TEST_F(Layout, RightCentreAndDecimalTabsPlaceTheTextAfterThem) {
  struct Case {
    int kind;
    const char* after;
    int32_t expectedX;
  } cases[] = {
      {TAB_RIGHT, "abc", 2880 - W("abc")},
      {TAB_CENTRE, "abcd", 2880 - W("abcd") / 2},
      {TAB_DECIMAL, "12.5", 2880 - W("12")},
      {TAB_LEFT, "abc", 2880},
  };
  for (const Case& c : cases) {
    RulerRecord r{};
    r.para.tabInterval = 720;
    TabSet* t = ruNewTabSet(1);
    t->stops[0] = {uint8_t(c.kind), '.', 2880};
    r.tabs = t;
    uint32_t h = 0;
    ASSERT_EQ(0, ruInsert(&r, &h));
    ruFreeTabSet(t);
    Set(std::string("x\t") + c.after, 10000);
    esSelect(&s, 0);
    ASSERT_EQ(0, esSetRuler(&s, h, 0));
    ASSERT_EQ(0, esLayoutAll(&s));
    LineImage* im = nullptr;
    ASSERT_EQ(0, esLineImageAt(&s, 0, &im));
    int32_t tabX = -1;
    for (int i = 0; i < im->itemCount; ++i)
      if (im->items[i].kind == 1) tabX = im->items[i].x;
    EXPECT_NEAR(c.expectedX, tabX, 15) << c.kind;
    esFreeLineImage(im);
  }
  // Without stops and with interval 0 a tab ends the line.
  RulerRecord none{};
  uint32_t h = 0;
  ASSERT_EQ(0, ruInsert(&none, &h));
  Set("a\tb", 10000);
  esSelect(&s, 0);
  esSetRuler(&s, h, 0);
  esLayoutAll(&s);
  EXPECT_EQ(std::vector<int>({2, 2}), Counts());
}

// A paragraph's alignment places its lines within the wrap width, also in a store that does
// not wrap, as long as the line fits in it; a wider line, and a store sized to its text, stay
// at the left.
TEST_F(Layout, AlignedLinesStandWithinTheWrapWidthWhetherTheStoreWrapsOrNot) {
  struct Case {
    const char* name;
    int alignment;
    bool wraps;
    uint8_t sizing;
    const char* text;
    int32_t width;
    int32_t left;  // the line's left edge
  } cases[] = {
      {"right, wrapping", 2, true, 0, "1234", 2880, 2880 - W("1234")},
      {"right, not wrapping", 2, false, 0, "1234", 2880, 2880 - W("1234")},
      {"centre, not wrapping", 1, false, 0, "1234", 2880, (2880 - W("1234")) / 2},
      {"right, not wrapping, wider than the width", 2, false, 0, "1234567890", W("12345"), 0},
      {"right, not wrapping, sized to the text", 2, false, 1, "1234", 2880, 0},
      {"left, not wrapping", 0, false, 0, "1234", 2880, 0},
  };
  for (const Case& c : cases) {
    RulerRecord r{};
    r.para.tabInterval = 720;
    r.para.alignment = uint8_t(c.alignment);
    uint32_t h = 0;
    ASSERT_EQ(0, ruInsert(&r, &h));
    Set(c.text, c.width);
    if (!c.wraps) s.mode &= ~ES_MODE_WRAP;
    s.mode = uint8_t((s.mode & ~ES_MODE_SIZING) | c.sizing);
    esSelect(&s, 0);
    ASSERT_EQ(0, esSetRuler(&s, h, 0));
    esInvalidateLayout(&s);
    ASSERT_EQ(0, esLayoutAll(&s));
    LineImage* im = nullptr;
    ASSERT_EQ(0, esLineImageAt(&s, 0, &im));
    EXPECT_NEAR(c.left, im->left, 15) << c.name;
    esFreeLineImage(im);
  }
}

TEST_F(Layout, ALongPasteKeepsTheCountsAndIdlePassesLayOut4096AtATime) {
  Set("start end", 3000);
  std::string paste(70000, 'p');
  esMoveCaretTo(&s, 0, 6);
  ASSERT_EQ(0, esInsertText(&s, paste.data(), int32_t(paste.size()), 0));
  EXPECT_EQ(esTextSize(&s) + 1, Total());  // before the next layout
  ASSERT_EQ(0, esLayoutAll(&s));
  EXPECT_EQ(esTextSize(&s) + 1, Total());

  std::string words;
  while (words.size() < 100000) words += "word ";
  Set("", 3000);
  ASSERT_EQ(0, esInsertText(&s, words.data(), int32_t(words.size()), 0));
  int done = 0, calls = 0;
  int32_t laidOut = 0;
  for (; !done && calls < 100; ++calls) {
    ASSERT_EQ(0, esLayoutFromCaret(&s, &done));
    int32_t clean = 0;
    for (int32_t i = 0; i < esLineCount(&s); ++i) {
      LineRecord r = esLineRecord(&s, i);
      if (r.flags & (LR_DIRTY | LR_CHECK)) break;
      clean += r.count;
    }
    if (!done) {
      EXPECT_GE(clean, std::min(laidOut + 4096, esTextSize(&s) + 1));
      EXPECT_LE(clean, laidOut + 4096 + 200);
      laidOut = clean;
    }
  }
  EXPECT_TRUE(done);
  EXPECT_GE(calls, 100000 / 4096);
  EXPECT_EQ(esTextSize(&s) + 1, Total());
}

TEST_F(Layout, LineUpAndDownKeepTheGoalColumn) {
  Set("aaaaaaaaaa\r\nbb\r\naaaaaaaaaa", 100000);
  esMoveCaretTo(&s, 0, 7);
  ASSERT_EQ(0, esMoveCaretLine(&s, 0, 15));
  EXPECT_EQ(14, esCaretPos(&s));  // the short line's end, before its CR
  ASSERT_EQ(0, esMoveCaretLine(&s, 0, 15));
  EXPECT_EQ(23, esCaretPos(&s));  // back at column 7
  ASSERT_EQ(0, esMoveCaretLine(&s, 0, 14));
  ASSERT_EQ(0, esMoveCaretLine(&s, 0, 14));
  EXPECT_EQ(7, esCaretPos(&s));
  ASSERT_EQ(0, esMoveCaretLine(&s, 0, 14));
  EXPECT_EQ(0, esCaretPos(&s));  // up from the first line: its start
  ASSERT_EQ(0, esMoveCaretLine(&s, 0, 13));
  EXPECT_EQ(10, esCaretPos(&s));
  int32_t x, y, h;
  ASSERT_EQ(0, esCaretGeometry(&s, 16, &x, &y, &h));
  EXPECT_EQ(esLineRecord(&s, 0).height + esLineRecord(&s, 1).height, y);
  EXPECT_EQ(0, x);
}

TEST_F(Layout, BandFittingKeepsParagraphLinesTogether) {
  Set("aaaa bbbb cccc", W("aaaa ") + 30);
  ASSERT_EQ(3u, Counts().size());
  int16_t line = esLineRecord(&s, 0).height;
  FitRecord fit{};
  fit.height = 2 * line + line / 2;
  fit.stopObject = -1;
  ASSERT_EQ(0, esLayoutToPoint(&s, &fit));
  EXPECT_EQ(2 * line, fit.height);
  EXPECT_EQ(10, fit.position);
  // With the keep rule a three-line paragraph in a two-line band takes nothing.
  s.mode |= ES_MODE_KEEPLINES;
  fit = FitRecord{};
  fit.height = 2 * line + line / 2;
  fit.stopObject = -1;
  ASSERT_EQ(0, esLayoutToPoint(&s, &fit));
  EXPECT_EQ(0, fit.height);
  EXPECT_EQ(0, fit.position);
  EXPECT_EQ(line, fit.nextHeight);
}

TEST_F(Layout, IncrementalPassesAgreeWithALayoutFromScratch) {
  Set(Paragraphs(60), W("a paragraph of plain words 00 "));
  const int32_t len = esTextSize(&s);
  struct Edit {
    const char* what;
    int32_t at;
    int32_t remove;
    std::string insert;
  } edits[] = {
      {"a letter typed mid-text", len / 2, 0, "x"},
      {"a word deleted", len / 3, 5, ""},
      {"a deletion across three lines", 200, 150, ""},
      {"a paragraph pasted", 400, 0, "new words\r\nand a new paragraph\r\n"},
      {"a paragraph end removed", 0, 0, ""},
      {"text at the very end", -1, 0, " tail"},
      {"a paste longer than a line record counts", len / 4, 0, std::string(70000, 'p')},
      {"the long paste deleted again", len / 4, 70000, ""},
      {"everything but one line deleted", 10, -1, ""},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    int32_t at = e.at < 0 ? esTextSize(&s) : e.at;
    if (std::string(e.what) == "a paragraph end removed") {
      std::string t(esTextSize(&s), '\0');
      esGetText(&s, 0, t.data(), int32_t(t.size()));
      at = int32_t(t.find("\r\n", 500));
      esMoveCaretTo(&s, 0, at);
      ASSERT_EQ(0, esDeleteChar(&s, 0, 1));
    } else {
      esMoveCaretTo(&s, 0, at);
      if (e.remove) esMoveCaretTo(&s, 1, e.remove < 0 ? esTextSize(&s) : at + e.remove);
      ASSERT_EQ(0, esInsertText(&s, e.insert.data(), int32_t(e.insert.size()), 0));
      esSetSelecting(&s, 0);
    }
    ASSERT_EQ(0, esLayoutAll(&s));
    EXPECT_EQ(FromScratch(), Records(&s));
    EXPECT_EQ(SumOfHeights(), s.textHeight);
    EXPECT_EQ(esTextSize(&s) + 1, Total());
  }
}

TEST_F(Layout, ObjectsAreMeasuredByTheirOwner) {
  FontHeight fh{};
  fonGetHeight(arial, FON_PRINTER, &fh);
  Set("ab cd", 100000);
  ASSERT_EQ(0, Mark(2, 0, 0));
  // Not loaded yet: the pass stops with the mark's id and the line table stays as it was.
  std::vector<std::array<int, 3>> before = Records(&s);
  EXPECT_EQ(ESERR_OBJECT, esLayoutAll(&s));
  EXPECT_EQ(0, s.stopObject);
  EXPECT_EQ(before, Records(&s));
  // Loaded: its extents join the line's and its width follows the text before it.
  gObjects[0] = {500, 900, 100, 50};
  ASSERT_EQ(0, esLayoutAll(&s));
  EXPECT_EQ(std::max<int32_t>(fh.ascent, 750) + std::max<int32_t>(fh.descent, 150), esLineRecord(&s, 0).height);
  LineImage* im = nullptr;
  ASSERT_EQ(0, esLineImageAt(&s, 0, &im));
  bool item = false;
  for (int i = 0; i < im->itemCount; ++i)
    if (im->items[i].kind == 2 && im->items[i].value == 0 && im->items[i].offset == 2) item = true;
  EXPECT_TRUE(item);
  EXPECT_EQ(esImageX(&s, im, 2) + 500, esImageX(&s, im, 3));
  esFreeLineImage(im);

  // On a line of its own (value 0x20): it ends the line before it; a height of 0 gives 15 and 30.
  Set("ab", 100000);
  gObjects[1] = {0, 0, 0, 0};
  ASSERT_EQ(0, Mark(2, 1, 0x20));
  esMoveCaretTo(&s, 0, 3);
  ASSERT_EQ(0, esInsertText(&s, "cd", 2, 0));
  ASSERT_EQ(0, esLayoutAll(&s));
  EXPECT_EQ(std::vector<int>({2, 1, 3}), Counts());
  EXPECT_TRUE(esLineRecord(&s, 1).flags & LR_OBJECT);
  EXPECT_EQ(45, esLineRecord(&s, 1).height);

  // Wider than what is left of the line: it goes on with the word before it.
  Set("aaaa bbbb", W("aaaa bbbb") + 200);
  gObjects[2] = {400, 100, 0, 0};
  ASSERT_EQ(0, Mark(9, 2, 0));
  ASSERT_EQ(0, esLayoutAll(&s));
  EXPECT_EQ(std::vector<int>({5, 6}), Counts());

  // Band fitting stops at an object that is not loaded.
  Set("one\r\ntwo\r\nthree", 100000);
  ASSERT_EQ(0, Mark(8, 7, 0));
  FitRecord fit{};
  fit.height = 100000;
  fit.stopObject = -1;
  ASSERT_EQ(0, esLayoutToPoint(&s, &fit));
  EXPECT_EQ(7, fit.stopObject);
  EXPECT_EQ(0, fit.atEnd);
  EXPECT_LE(fit.position, 5);
}

TEST_F(Layout, CaretOperationsByLineNumberPointAndMark) {
  Set("one two\r\nthree\r\nfour", 100000);  // lines of 9, 7 and 5 characters
  int32_t h0 = esLineRecord(&s, 0).height, h1 = esLineRecord(&s, 1).height;
  struct Goto {
    int32_t line, column, caret;
  } gotos[] = {
      {2, 3, 12},   // line 2, column 3
      {2, 99, 14},  // clamped before the CR LF
      {0, 1, 10},   // the caret's own line
      {9, 2, 18},   // past the last line: the last
      {3, 99, 20},  // the last line's end is the text's end
  };
  for (const Goto& g : gotos) {
    SCOPED_TRACE(g.line * 100 + g.column);
    ASSERT_EQ(0, esGotoLine(&s, g.line, g.column));
    EXPECT_EQ(g.caret, esCaretPos(&s));
    EXPECT_FALSE(esHasSelection(&s));
  }
  EXPECT_EQ(0, esLineTopByIndex(&s, 1));
  EXPECT_EQ(h0, esLineTopByIndex(&s, 2));
  EXPECT_EQ(h0 + h1, esLineTopByIndex(&s, 10));
  EXPECT_EQ(0, esNearestLineStart(&s, -5));
  EXPECT_EQ(9, esNearestLineStart(&s, h0 + 1));
  EXPECT_EQ(16, esNearestLineStart(&s, h0 + h1 - 1));

  esMoveCaretClamped(&s, 0, 9);
  esSetAnchorClamped(&s, -5);
  EXPECT_EQ(0, esAnchorPos(&s));
  EXPECT_TRUE(s.state & ES_SELECTING);
  int32_t x, y, h;
  ASSERT_EQ(0, esAnchorPoint(&s, &x, &y, &h));
  EXPECT_EQ(0, y);
  ASSERT_EQ(0, esCaretPoint(&s, &x, &y, &h));
  EXPECT_EQ(h0, y);
  EXPECT_EQ(x, s.caretX);
  esMoveCaretClamped(&s, 1, 1000);
  EXPECT_EQ(20, esCaretPos(&s));
  EXPECT_EQ(0, esAnchorPos(&s));

  esSetSelecting(&s, 0);
  gObjects[0] = {300, 100, 0, 0};
  ASSERT_EQ(0, Mark(3, 0, 0));
  ASSERT_EQ(0, esLayoutAll(&s));
  ASSERT_EQ(0, esMarkX(&s, 0, &x));
  EXPECT_EQ(W("one"), x);
  EXPECT_EQ(ESERR_INTERNAL, esMarkX(&s, 5, &x));
}

TEST_F(Layout, ScrollRangeLaysOutAroundThePositionOnly) {
  Set(Paragraphs(400), 4000);
  std::vector<std::array<int, 3>> whole = Records(&s);
  const int32_t len = esTextSize(&s);
  auto dirty = [&](int32_t position) {
    return (esLineRecord(&s, esLineIndexAt(&s, position)).flags & (LR_DIRTY | LR_CHECK)) != 0;
  };
  esInvalidateLayout(&s);
  ASSERT_EQ(0, esScrollRange(&s, len / 2, 0, 2000));
  EXPECT_FALSE(dirty(len / 2));
  // Within the range's height above and below (lines of about 50 characters and 230 twips).
  EXPECT_FALSE(dirty(len / 2 - 100));
  EXPECT_FALSE(dirty(len / 2 + 100));
  EXPECT_TRUE(dirty(len / 2 - 3000));
  EXPECT_TRUE(dirty(len / 2 + 3000));
  EXPECT_EQ(len + 1, Total());
  ASSERT_EQ(0, esLayoutAll(&s));
  EXPECT_EQ(whole, Records(&s));
  EXPECT_EQ(SumOfHeights(), s.textHeight);

  // Code -3: the lines within four times the range below its top.
  esInvalidateLayout(&s);
  ASSERT_EQ(0, esScrollRange(&s, -3, 0, 1000));
  EXPECT_FALSE(dirty(0));
  EXPECT_TRUE(dirty(len / 2));
  ASSERT_EQ(0, esLayoutAll(&s));
  EXPECT_EQ(whole, Records(&s));
}

TEST_F(Layout, OneLinePlainTextsAreMeasuredWhole) {
  Set("Hello world", 100000);
  s.mode &= ~ES_MODE_WRAP;
  ASSERT_EQ(0, esLayoutPlainLine(&s));
  ASSERT_EQ(1, esLineCount(&s));
  EXPECT_EQ(12, esLineRecord(&s, 0).count);
  FontExtent e{};
  fonGetTextExtent(arial, FON_PRINTER, "Hello world", 11, &e);
  EXPECT_EQ(e.width, s.layoutWidth);
  EXPECT_EQ(e.height, s.textHeight);
  EXPECT_EQ(s.textHeight, esLineRecord(&s, 0).height);
  // Two fonts or a mark: the normal pass.
  esMoveCaretTo(&s, 0, 0);
  esMoveCaretTo(&s, 1, 5);
  ASSERT_EQ(0, esSetFont(&s, fonPutAttributes(arial, FONATTR_BOLD | FONATTR_ADD), 0));
  EXPECT_EQ(ESERR_INTERNAL, esLayoutPlainLine(&s));
  Set("Hello", 100000);
  ASSERT_EQ(0, Mark(5, 0, 0));
  EXPECT_EQ(ESERR_INTERNAL, esLayoutPlainLine(&s));
}

}  // namespace layout_test

namespace layout_test {
// Without wrapping a layout is as wide as its widest line: a text made shorter narrows it, and a
// pass over the lines an edit touched keeps the width of a wider line that it did not touch.
TEST_F(Layout, AnUnwrappedLayoutIsAsWideAsItsWidestLine) {
  auto unwrapped = [&](const std::string& text) {
    esSelect(&s, 0);
    esDeleteSelection(&s);
    ASSERT_EQ(0, esInsertText(&s, text.data(), int32_t(text.size()), 0));
    esSelect(&s, 0);
    ASSERT_EQ(0, esSetFont(&s, arial, 0));
    esSetSelecting(&s, 0);
    s.mode &= ~ES_MODE_WRAP;
    ASSERT_EQ(0, esLayoutAll(&s));
  };
  const std::string longer = "A much longer line of text";
  unwrapped(longer);
  const int32_t wide = s.layoutWidth;
  EXPECT_GE(wide, W(longer.c_str()));
  unwrapped("Short");
  EXPECT_GE(s.layoutWidth, W("Short"));
  EXPECT_LT(s.layoutWidth, W(longer.c_str())) << "narrower with the shorter text";

  unwrapped(longer + "\r\nab");
  ASSERT_EQ(2, esLineCount(&s));
  const int32_t both = s.layoutWidth;
  EXPECT_GE(both, W(longer.c_str()));
  esMoveCaretTo(&s, 0, int32_t(longer.size() + 4));
  ASSERT_EQ(0, esInsertText(&s, "c", 1, 0));
  ASSERT_EQ(0, esLayoutAll(&s));
  EXPECT_EQ(both, s.layoutWidth) << "the first line is still the widest";
}
}  // namespace layout_test
