// The layout model and the window metrics: the dispatcher's clamps, widths and their
// estimates, moving and freezing columns, headings, rows and columns at points, the band
// and the rows, and the best window size.
#include <cstring>
#include <string>

#include "coresvc/fonts.h"
#include "tgfixture.h"

namespace layout_test {

using namespace tablegrid;

class Layout : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    Create("GRID.DB", 30);
    v = Open("GRID.DB", TV_STYLE_WINDOW, 500, 200);
    ASSERT_NE(nullptr, v);
  }
  LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(v->window, m, w, l); }
  TVWindow* v = nullptr;
};

TEST_F(Layout, TheDispatcherClampsSpacingAndAnswersZeroForNumbersWithoutAHandler) {
  struct Case {
    LONG asked, stored, lineWidth;
  } cases[] = {{9, 5, 13}, {-7, -1, 6}, {0, 0, 1}, {2, 2, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, Send(TVM_SET_SPACING, WPARAM(c.asked)));
    LONG got = 99;
    Send(TVM_GET_SPACING, 0, (LPARAM)&got);
    EXPECT_EQ(c.stored, got) << c.asked;
    EXPECT_EQ(c.lineWidth, v->gridLines.lineWidth) << c.asked;
  }
  v->layoutState = 0;
  EXPECT_EQ(0, Send(TVM_SET_SPACING, 2));  // unchanged: nothing marked
  EXPECT_EQ(0u, v->layoutState & TV_LAYOUT_CHANGED);
  for (UINT m : {1328u, 1335u, 1410u, 1433u, 1473u}) EXPECT_EQ(0, Send(m, 1, 1)) << m;
  EXPECT_EQ(TV_BAD_INDICATOR, Send(TVM_SET_GRID_LINES, 3, 1));
  EXPECT_EQ(TV_BAD_LINE_STYLE, Send(TVM_SET_LINE_STYLE, 5));
  EXPECT_EQ(TV_DDE_NOT_ALLOWED, Send(1326));
}

TEST_F(Layout, GridLinesToggleAllThreeAtOnce) {
  LONG before[3], after[3];
  for (int k = 0; k < 3; ++k) Send(TVM_GET_GRID_LINES, k, (LPARAM)&before[k]);
  EXPECT_EQ(0, Send(TVM_SET_GRID_LINES, WPARAM(-1), 2));
  for (int k = 0; k < 3; ++k) {
    Send(TVM_GET_GRID_LINES, k, (LPARAM)&after[k]);
    EXPECT_NE(before[k], after[k]) << k;
  }
}

TEST_F(Layout, WidthsCountCharactersAndKeepTheirBounds) {
  LONG average = AverageCharWidth(v->dc, v->columns[2].props.dataFont);
  EXPECT_EQ(0, Send(TVM_SET_WIDTH, 2, MAKELPARAM(10, 1)));
  EXPECT_EQ(DWORD(10 * average), v->columns[2].props.width);
  // Wider than the window allows is cut to the most it allows.
  EXPECT_EQ(0, Send(TVM_SET_WIDTH, 2, MAKELPARAM(4000, 0)));
  EXPECT_EQ(MaxColumnWidth(v), v->columns[2].props.width);
  // -1 sets every column; the number of columns is out of range.
  EXPECT_EQ(0, Send(TVM_SET_WIDTH, WPARAM(-1), MAKELPARAM(40, 0)));
  for (LONG i = 0; i < v->columnCount; ++i) EXPECT_EQ(40u, v->columns[i].props.width);
  EXPECT_EQ(TV_BAD_COLUMN, Send(TVM_SET_WIDTH, WPARAM(v->columnCount), MAKELPARAM(40, 0)));
  // Column edges follow the widths and the line width.
  for (LONG i = 1; i < v->columnCount; ++i) EXPECT_EQ(v->columns[i - 1].right + ColumnLineWidth(v), v->columns[i].left);
  // The record-number column keeps 16 while deleted records are shown.
  v->link->linkOptions |= TLO_SHOW_DELETED;
  EXPECT_EQ(0, Send(TVM_SET_WIDTH, 0, MAKELPARAM(3, 0)));
  EXPECT_EQ(16u, v->columns[0].props.width);
  // The estimate of the record-number column measures a sample number, not the table name.
  DWORD estimate = EstimateColumnWidth(v, 0, 4);
  SIZE sample{};
  HGDIOBJ old = SelectObject(v->dc, v->columns[0].props.headingFont);
  GetTextExtentPoint32A(v->dc, "123456", 6, &sample);
  SelectObject(v->dc, old);
  EXPECT_EQ(DWORD(sample.cx), estimate);
}

TEST_F(ViewTest, ATableFrameKeepsThirtyPixels) {
  Create("FRAME.DB", 3);
  TVWindow* v = Open("FRAME.DB", TV_STYLE_FORM);
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(0, v->hasRecordNumberColumn);
  EXPECT_EQ(0, SendMessageA(v->window, TVM_SET_WIDTH, 0, MAKELPARAM(10, 0)));
  EXPECT_EQ(30u, v->columns[0].props.width);
  // The best size of a frame over a table counts its records, at most 100.
  SIZE s{};
  SendMessageA(v->window, TVM_BEST_SIZE, 0, (LPARAM)&s);
  EXPECT_EQ(Pitch(v) * 3,
            s.cy - (LONG(v->headingHeight) + HeadingLineWidth(v) + 2 * Frame(v) + GetSystemMetrics(SM_CYHSCROLL)));
}

TEST_F(ViewTest, TheBestSizeUsesAHundredRowsOfALargeTable) {
  Create("BIG.DB", 250);
  TVWindow* v = Open("BIG.DB", TV_STYLE_FORM, 300, 200);
  ASSERT_NE(nullptr, v);
  SIZE s{};
  SendMessageA(v->window, TVM_BEST_SIZE, 0, (LPARAM)&s);
  LONG fixed = LONG(v->headingHeight) + HeadingLineWidth(v) + 2 * Frame(v) + GetSystemMetrics(SM_CYHSCROLL);
  LONG expected = Pitch(v) * 100 + fixed;
  if (expected > GetSystemMetrics(SM_CYSCREEN)) expected = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(expected, s.cy);
}

TEST_F(Layout, MovingAColumnWithFollowKeepsTheCurrentField) {
  Send(TVM_SET_WIDTH, WPARAM(-1), MAKELPARAM(40, 0));
  // A fourth column: rebuild the view over a table of four fields.
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("A", ZQE_FLD_LONG),
                                      testsupport::ZqeField("B", ZQE_FLD_LONG),
                                      testsupport::ZqeField("C", ZQE_FLD_LONG)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "FOUR.DB", fields, {}, {{"1", "2", "3"}}));
  TVWindow* w = Open("FOUR.DB", TV_STYLE_WINDOW, 500, 200);
  ASSERT_NE(nullptr, w);
  SendMessageA(w->window, TVM_SET_FROZEN, 1, 0);
  w->currentColumn = 2;
  EXPECT_EQ(0, SendMessageA(w->window, TVM_MOVE_COLUMN, 3, MAKELPARAM(1, 1)));
  EXPECT_EQ(3, w->currentColumn);  // column 2 moved one place towards 3
  EXPECT_STREQ("C", w->columns[1].heading);
  EXPECT_STREQ("A", w->columns[2].heading);
  w->currentColumn = 1;
  EXPECT_EQ(0, SendMessageA(w->window, TVM_MOVE_COLUMN, 1, MAKELPARAM(3, 1)));
  EXPECT_EQ(3, w->currentColumn);
  // The record-number column has no field: it does not move.
  EXPECT_EQ(TV_BAD_COLUMN, SendMessageA(w->window, TVM_MOVE_COLUMN, 0, MAKELPARAM(2, 0)));
  EXPECT_EQ(TV_BAD_COLUMN, SendMessageA(w->window, TVM_MOVE_COLUMN, 1, MAKELPARAM(9, 0)));
  // Moving a frozen column into the scrollable part unfreezes.
  SendMessageA(w->window, TVM_SET_FROZEN, 2, 0);
  EXPECT_EQ(2, w->frozenCount);
  EXPECT_EQ(0, SendMessageA(w->window, TVM_MOVE_COLUMN, 1, MAKELPARAM(3, 0)));
  EXPECT_EQ(0, w->frozenCount);
  EXPECT_EQ(0, w->scrollOffset);
}

TEST_F(Layout, FontsAreCatalogueIdsThatBringTheirHeights) {
  FontId standard = fonGetDefaultFont(FON_SCREEN);
  EXPECT_EQ(standard, v->columns[2].props.dataFontId);
  EXPECT_EQ(fonPutAttributes(standard, FONATTR_BOLD | FONATTR_ADD), v->columns[2].props.headingFontId);
  FontId big = fonPutSize(standard, 20);
  LONG before = v->columns[2].props.dataFontHeight;
  v->layoutState = 0;
  EXPECT_EQ(0, Send(TVM_SET_DATA_FONT, 2, big));
  EXPECT_TRUE(v->layoutState & TV_LAYOUT_CHANGED);
  EXPECT_GT(v->columns[2].props.dataFontHeight, before);
  EXPECT_GT(AverageCharWidth(v->dc, v->columns[2].props.dataFont), AverageCharWidth(v->dc, v->columns[1].props.dataFont));
  WORD got = 0;
  EXPECT_EQ(0, Send(TVM_GET_DATA_FONT, 2, (LPARAM)&got));
  EXPECT_EQ(big, got);
  v->layoutState = 0;
  EXPECT_EQ(0, Send(TVM_SET_DATA_FONT, 2, big));  // the same font: nothing marked
  EXPECT_EQ(0u, v->layoutState & TV_LAYOUT_CHANGED);
  // All columns' headings at once; a column past the end is refused.
  EXPECT_EQ(0, Send(TVM_SET_HEADING_FONT, WPARAM(-1), big));
  for (LONG i = 0; i < v->columnCount; ++i) EXPECT_EQ(big, v->columns[i].props.headingFontId) << i;
  EXPECT_EQ(0, Send(TVM_GET_HEADING_FONT, WPARAM(-1), (LPARAM)&got));
  EXPECT_EQ(big, got);
  EXPECT_EQ(TV_BAD_COLUMN, Send(TVM_SET_DATA_FONT, 99, big));
  EXPECT_EQ(TV_BAD_COLUMN, Send(TVM_GET_DATA_FONT, 99, (LPARAM)&got));
}

TEST_F(Layout, AlignmentCodesKeepTheLowNibbleWithSingleLine) {
  // The defaults: the record number and headings centred, numbers right, text left.
  EXPECT_EQ(0x825u, v->columns[0].props.dataTextFlags);
  EXPECT_EQ(0x822u, v->columns[1].props.dataTextFlags);
  EXPECT_EQ(0x820u, v->columns[2].props.dataTextFlags);
  struct Case {
    LPARAM asked;
    WORD stored;
  } cases[] = {{0, 0x820}, {5, 0x825}, {15, 0x82F}, {0x1236, 0x826}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, Send(TVM_SET_DATA_ALIGN, 1, c.asked));
    EXPECT_EQ(0, Send(TVM_SET_HEADING_ALIGN, 1, c.asked));
    WORD data = 0, heading = 0;
    Send(TVM_GET_DATA_ALIGN, 1, (LPARAM)&data);
    Send(TVM_GET_HEADING_ALIGN, 1, (LPARAM)&heading);
    EXPECT_EQ(c.stored, data);
    EXPECT_EQ(c.stored, heading);
  }
}

TEST_F(Layout, HeadingsAreCutTo260Characters) {
  std::string text(300, 'h');
  EXPECT_EQ(0, Send(TVM_SET_HEADING, 1, (LPARAM)text.c_str()));
  char back[400] = "";
  Send(TVM_GET_HEADING, 1, (LPARAM)back);
  EXPECT_EQ(260u, std::strlen(back));
  std::string name(261, 'f');
  char before[300] = "";
  Send(1268, 0, (LPARAM)before);
  EXPECT_EQ(TV_BAD_FILE_NAME, Send(1267, 0, (LPARAM)name.c_str()));
  char after[300] = "";
  Send(1268, 0, (LPARAM)after);
  EXPECT_STREQ(before, after);
}

TEST_F(Layout, HeightsAreClampedToSevenAndToWhatLeavesOneRow) {
  EXPECT_EQ(0, Send(TVM_SET_ROW_HEIGHT, 3));
  EXPECT_EQ(7, Send(TVM_GET_ROW_HEIGHT));
  EXPECT_EQ(0, Send(TVM_SET_ROW_HEIGHT, WPARAM(-5)));
  EXPECT_EQ(LRESULT(MaxRowHeight(v)), Send(TVM_GET_ROW_HEIGHT));
  EXPECT_EQ(1, v->rowsInView);
}

TEST_F(Layout, BandAndRowsFollowTheLines) {
  v->gridLines = TVGridLines{6, -1, 0x808080, 0, 1, 0, 1, 0};
  v->headingHeight = 20;
  v->rowHeight = 16;
  v->rowsInView = 3;
  RelayoutColumns(v);
  EXPECT_EQ(27, Band(v));
  EXPECT_EQ(44, CellRect(v, 1, 1, false).top);
  // Rows and columns at points clamp or say where the point lies.
  EXPECT_EQ(0, TVRowAt(v, 10, true));
  EXPECT_EQ(-1, TVRowAt(v, 10, false));
  EXPECT_EQ(2, TVRowAt(v, 500, true));
  EXPECT_EQ(-2, TVRowAt(v, 500, false));
  EXPECT_EQ(1, TVRowAt(v, 44, false));
  LONG strip = v->columns[1].right + 1;  // inside the line right of column 1
  EXPECT_EQ(1, TVColumnAt(v, false, strip, false));
  EXPECT_EQ(0, TVColumnAt(v, false, 0, true));
  EXPECT_EQ(-1, TVColumnAt(v, false, 0, false));
  EXPECT_EQ(v->columnCount - 1, TVColumnAt(v, false, 100000, true));
  EXPECT_EQ(-2, TVColumnAt(v, false, 100000, false));
  // A scrolled-out column has an empty heading on the window and a full one without.
  v->frozenCount = 1;
  v->firstVisibleColumn = 2;
  RECT on = HeadingRect(v, 1, true), off = HeadingRect(v, 1, false);
  EXPECT_EQ(on.left, on.right);
  EXPECT_LT(off.left, off.right);
}

TEST_F(Layout, AColourSetByMessageStoresWhetherTheScreenShowsItSolid) {
  // A stale flag stays visible: the screen shows every colour of these solid.
  TVColumnProps& p = v->columns[1].props;
  p.dataColorSolid = p.headingColorSolid = 0;
  EXPECT_EQ(0, Send(TVM_SET_DATA_COLOR, 1, RGB(10, 20, 30)));
  EXPECT_EQ(0, Send(TVM_SET_HEADING_COLOR, 1, RGB(200, 200, 200)));
  EXPECT_EQ(1, p.dataColorSolid);
  EXPECT_EQ(1, p.headingColorSolid);
  // Text colours have no such flag; the other columns keep theirs.
  v->columns[2].props.dataColorSolid = 0;
  EXPECT_EQ(0, Send(TVM_SET_DATA_TEXT_COLOR, 2, RGB(1, 2, 3)));
  EXPECT_EQ(0, v->columns[2].props.dataColorSolid);
}

}  // namespace layout_test
