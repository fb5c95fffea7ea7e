// The ruler bar: the marks of the ruler at the caret, tab edits refused near the indent,
// removal leaving a cleared entry, indent drags, alignment and line spacing, and a picture of
// the marks over the text.
#include <vector>

#include "textfixture.h"
#include "uidriver/uidriver.h"

namespace textruler_test {
using textfixture::all;
using textfixture::TextTest;

RulerRecord rulerOf(TEXTOBJ* t) {
  RulerRecord r;
  ruGetRuler(esRulerAt(&t->store, esCaretPos(&t->store)), &r);
  return r;
}

class Ruler : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    form(&page);
    t = text(page, "one\ttwo");
    t->editWord |= kTeEditing;
    LongRect g;
    GlobalObjectBounds(t, &g);
    origin = g.left;
  }
  void TearDown() override {
    t->editWord &= ~kTeEditing;
    TextTest::TearDown();
  }
  int edit(int kind, std::uint8_t markKind, std::int32_t at, std::int32_t to = 0) {
    TxtRulerEdit e{kind, {{markKind, 0, origin + at}, {markKind, 0, origin + to}}};
    return txtRulerEdit(t, &e);
  }
  UIObject* page = nullptr;
  TEXTOBJ* t = nullptr;
  std::int32_t origin = 0;
};

TEST_F(Ruler, TabEditsAreCheckedAndARemovalLeavesAClearedEntry) {
  const std::int32_t indent = rulerOf(t).para.leftIndent;
  EXPECT_EQ(kTxtBadArgument, edit(1, TAB_LEFT, indent + 20)) << "20 units from the indent";
  EXPECT_EQ(kTxtBadArgument, edit(1, 9, indent + 720)) << "not a tab kind";
  EXPECT_EQ(kTxtBadArgument, edit(1, TAB_LEFT, t->width)) << "past the right edge";
  ASSERT_EQ(0, edit(1, TAB_RIGHT, indent + 720));
  ASSERT_EQ(0, edit(1, TAB_LEFT, indent + 1440));
  RulerRecord r = rulerOf(t);
  ASSERT_TRUE(r.tabs);
  ASSERT_EQ(2, r.tabs->count);
  EXPECT_EQ(TAB_RIGHT, r.tabs->stops[0].kind);
  EXPECT_EQ(indent + 720, +r.tabs->stops[0].position);
  EXPECT_EQ(kTxtBadArgument, edit(3, TAB_LEFT, indent + 1000)) << "no tab stands there";
  ASSERT_EQ(0, edit(3, TAB_RIGHT, indent + 720));
  r = rulerOf(t);
  ASSERT_EQ(2, r.tabs->count) << "the removed tab keeps its place";
  EXPECT_EQ(TAB_REMOVE, r.tabs->stops[0].kind & 0x1F);
  // A move clears the old place and sets the new one in order.
  ASSERT_EQ(0, edit(2, TAB_LEFT, indent + 1440, indent + 2160));
  r = rulerOf(t);
  ASSERT_EQ(3, r.tabs->count);
  EXPECT_EQ(TAB_REMOVE, r.tabs->stops[1].kind & 0x1F);
  EXPECT_EQ(indent + 2160, +r.tabs->stops[2].position);
}

TEST_F(Ruler, IndentDragsAndTheMarksSent) {
  ASSERT_EQ(0, edit(2, 2, 0, 360));
  RulerRecord r = rulerOf(t);
  EXPECT_EQ(360, r.para.leftIndent);
  EXPECT_EQ(360, r.para.firstLine) << "the first line moves with the left indent";
  ASSERT_EQ(0, edit(2, 3, 0, t->width - 200));
  EXPECT_EQ(200, rulerOf(t).para.rightIndent);
  ASSERT_EQ(0, edit(2, 1, 0, -500));
  EXPECT_EQ(0, rulerOf(t).para.firstLine) << "limited to the object";
  std::vector<RulerMark> marks;
  ASSERT_EQ(0, txtRulerMarks(t, &marks));
  ASSERT_GE(marks.size(), 3u);
  EXPECT_EQ(2, +marks[0].kind);
  EXPECT_EQ(origin + 360, +marks[0].position);
  EXPECT_EQ(1, +marks[1].kind);
  EXPECT_EQ(3, +marks[2].kind);
  EXPECT_EQ(origin + t->width - 200, +marks[2].position);
  const std::int32_t interval = rulerOf(t).para.tabInterval;
  if (interval > 30) {
    ASSERT_GT(marks.size(), 3u) << "the default tab grid";
    EXPECT_EQ(13, +marks[3].kind);
  }
}

TEST_F(Ruler, AlignmentAndLineSpacingThroughTheFormatBar) {
  EXPECT_EQ(0, txtSetLineSpacing(t, 6)) << "6 is accepted though the choices list five";
  EXPECT_EQ(6, rulerOf(t).para.spacing);
  EXPECT_EQ(kTxtOutOfRange, txtSetLineSpacing(t, 8));
  EXPECT_EQ(0, txtSetAlignment(t, 3));
  EXPECT_EQ(3, rulerOf(t).para.alignment);
  EXPECT_EQ(kTxtOutOfRange, txtSetAlignment(t, 4));
  std::uint8_t spacing = 0;
  EXPECT_EQ(0, UIOgetProperty(t, 89, &spacing));
  EXPECT_EQ(6, spacing);
}

}  // namespace textruler_test
