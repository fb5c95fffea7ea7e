// The engine's find in its pattern styles over the scripts' matcher: simple wildcards anywhere
// in the text, the advanced style, ignore case, backwards, groups for the replacement template,
// and compile errors.
#include <gtest/gtest.h>

#include <string>

#include "kelrun/RTL/textsearch.h"

namespace textsearch_test {

class TextSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, fonInitFonts(nullptr));
    ASSERT_EQ(0, esStartup());
    ASSERT_EQ(0, esInitStore(&s, nullptr));
    const std::string text = "A cat sat on the Mat";
    ASSERT_EQ(0, esInsertText(&s, text.data(), int32_t(text.size()), 0));
    esSetPatternHooks(kelRichTextPatternHooks());
  }
  void TearDown() override {
    esSetPatternHooks(nullptr);
    esFreeStore(&s);
    esShutdown();
    fonDeinitFonts(nullptr);
  }
  RichTextStore s{};
};

TEST_F(TextSearch, PatternStylesFindTheirMatches) {
  struct Case {
    const char* pattern;
    int options;
    int32_t from;  // caret before the search
    int32_t start, end;
    int32_t groupStart, groupEnd;  // group 1, -1 when the pattern has none
  } cases[] = {
      {"@at", 0x2, 0, 2, 5, 2, 3},          // simple: not bound to the whole text
      {"@at", 0x2 | 0x4, 20, 17, 20, 17, 18},  // backwards: the last one before the caret
      {"@at", 0x2 | 0x4, 16, 6, 9, 6, 7},
      {"m@t", 0x2 | 0x8, 0, 17, 20, 18, 19},   // ignore case
      {"s(@)t", 0x1, 0, 6, 9, 7, 8},         // advanced
      {"c..t", 0x2, 0, 2, 20, 3, 19},        // ".." takes as much as it can
      {"on the", 0x1, 0, 10, 16, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    esMoveCaretTo(&s, 0, c.from);
    MatchRecord m{};
    ASSERT_EQ(0, esFind(&s, c.pattern, nullptr, c.options, &m));
    ASSERT_EQ(1, m.found);
    EXPECT_EQ(c.start, m.pairs[0]);
    EXPECT_EQ(c.end, m.pairs[1]);
    if (c.groupStart >= 0) {
      ASSERT_GE(m.groups, 2);
      EXPECT_EQ(c.groupStart, m.pairs[2]);
      EXPECT_EQ(c.groupEnd, m.pairs[3]);
    } else {
      EXPECT_EQ(1, m.groups);
    }
    EXPECT_EQ(c.start, std::min(esCaretPos(&s), esAnchorPos(&s)));
  }
  // No match: not found, the caret where it was.
  esMoveCaretTo(&s, 0, 0);
  MatchRecord none{};
  ASSERT_EQ(0, esFind(&s, "dog", nullptr, 0x2, &none));
  EXPECT_EQ(0, none.found);
  EXPECT_EQ(0, esCaretPos(&s));
  // A group of the match goes into the replacement.
  MatchRecord m{};
  ASSERT_EQ(0, esFind(&s, "(s)at", nullptr, 0x1, &m));
  ASSERT_EQ(0, esReplaceMatch(&s, "m\\1", &m));
  std::string text(esTextSize(&s), '\0');
  esGetText(&s, 0, text.data(), int32_t(text.size()));
  EXPECT_EQ("A cat ms on the Mat", text);
  // A pattern that does not compile answers its code and leaves the text.
  MatchRecord bad{};
  EXPECT_NE(0, esFind(&s, "(cat", nullptr, 0x1, &bad));
  EXPECT_EQ(0, bad.found);
}

}  // namespace textsearch_test
