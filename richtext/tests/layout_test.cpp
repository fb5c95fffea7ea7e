// Layout over the font catalogue's metrics (Arial draws with a metric-compatible face, so breaks
// are the same everywhere): line breaking, tabs, incremental passes, caret moves by line and
// fitting lines into report bands.
#include <gtest/gtest.h>
#include <windows.h>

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

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, fonInitFonts(nullptr));
    ASSERT_EQ(0, esStartup());
    RichTextCallbacks cb{};
    cb.caretGeometry = CaretAt;
    cb.hitTest = Hit;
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
  RichTextStore s{};
  FontId arial = 0;
};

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

}  // namespace layout_test
