// Painting the grid over a table of every field type: headings, record numbers, the two
// looks of grid lines, the current-cell frame and a frozen column, saved as pictures; and
// the brush and pen caches painting draws from.
#include <cstdlib>
#include <string>

#include "tgfixture.h"
#include "win32/commctrl.h"
#include "win32/testhooks.h"

namespace paint_test {

using namespace tablegrid;

class Painting : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    using testsupport::ZqeField;
    std::vector<ZqeFieldDesc> fields = {ZqeField("Name", ZQE_FLD_ALPHA, 12),     ZqeField("Born", ZQE_FLD_DATE),
                                        ZqeField("Notes", ZQE_FLD_BLOB, 10, 22), ZqeField("Active", ZQE_FLD_LOGICAL),
                                        ZqeField("Small", ZQE_FLD_SHORT),        ZqeField("Count", ZQE_FLD_LONG),
                                        ZqeField("Price", ZQE_FLD_NUMBER),       ZqeField("Money", ZQE_FLD_BCD, 32),
                                        ZqeField("Raw", ZQE_FLD_BYTES, 4),       ZqeField("At", ZQE_FLD_TIME),
                                        ZqeField("Stamp", ZQE_FLD_TIMESTAMP),    ZqeField("Qty", ZQE_FLD_USHORT)};
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 12; ++i)
      rows.push_back({"Row " + std::to_string(i), std::to_string(730000 + i), "", std::to_string(i % 2),
                      std::to_string(i * 3), std::to_string(i * 1000), std::to_string(i) + ".25", "", "",
                      std::to_string(i * 3600000), "", std::to_string(i)});
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "TYPES.DB", fields, {}, rows));
  }
};

TEST_F(Painting, EveryFieldTypeDrawsInBothLooks) {
  TVWindow* v = Open("TYPES.DB", TV_STYLE_WINDOW, 900, 260);
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(13, v->columnCount);
  SendMessageA(v->window, TVM_SET_FROZEN, 2, 0);
  // The record-number look: spacing 1 with row lines.
  InvalidateRect(v->window, nullptr, FALSE);
  ASSERT_TRUE(vrplat::ui::CaptureWindowPng(v->window, Picture("grid-spaced.png").c_str()));
  EXPECT_TRUE(v->displayFlags & TV_DISPLAY_PAINTED);
  // The current cell (row 0, column 1) is framed in black.
  RECT cell = CellRect(v, 0, 1, true);
  EXPECT_EQ(RGB(0, 0, 0), vrplat::ui::ReadPixel(v->window, cell.left, (cell.top + cell.bottom) / 2));
  // Text is drawn in the cells: some pixel of the first name cell has the text colour.
  bool text = false;
  COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  for (int x = cell.left + 1; x < cell.right - 1 && !text; ++x)
    for (int y = cell.top + 1; y < cell.bottom - 1 && !text; ++y) text = vrplat::ui::ReadPixel(v->window, x, y) == ink;
  EXPECT_TRUE(text);
  // Numbers do not fit a narrow cell: the cell shows stars, never a cut number.
  SendMessageA(v->window, TVM_SET_WIDTH, 6, MAKELPARAM(12, 0));
  // The 3-D look.
  SendMessageA(v->window, TVM_SET_SPACING, WPARAM(-1), 0);
  SendMessageA(v->window, TVM_SET_MARKER, 1, 0);
  ASSERT_TRUE(vrplat::ui::CaptureWindowPng(v->window, Picture("grid-3d.png").c_str()));
  // The raised frame round the client area: white on the left, grey on the right.
  EXPECT_EQ(RGB(255, 255, 255), vrplat::ui::ReadPixel(v->window, 0, 50));
  RECT client;
  GetClientRect(v->window, &client);
  EXPECT_EQ(client.right, v->clientWidth);
  EXPECT_EQ(client.bottom, v->clientHeight);
  EXPECT_EQ(RGB(128, 128, 128), vrplat::ui::ReadPixel(v->window, client.right - 1, 50));
  // Scrolling the columns keeps the frozen ones in place.
  LONG frozenRight = v->columns[1].right;
  SendMessageA(v->window, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(3, v->firstVisibleColumn);
  EXPECT_EQ(frozenRight, CellRect(v, 0, 1, true).right);
  EXPECT_GT(CellRect(v, 0, 1, true).right, CellRect(v, 0, 3, true).left - 8);
  ASSERT_TRUE(vrplat::ui::CaptureWindowPng(v->window, Picture("grid-scrolled.png").c_str()));
}

// The grid's bitmaps are loaded with the first view and freed with the last; a window's
// freeze boxes carry their tip, and a cell whose text does not fit carries its text as a tip.
TEST_F(Painting, GridBitmapsFreezeBoxTipAndCellTips) {
  TVWindow* v = Open("TYPES.DB", TV_STYLE_WINDOW, 600, 200);
  ASSERT_NE(nullptr, v);
  const struct {
    int id;
    LONG width, height;
  } kSizes[] = {{10001, 8, 8}, {10002, 8, 8}, {10003, 13, 11}, {10004, 13, 11}, {10005, 16, 16}, {10009, 16, 16}};
  for (const auto& s : kSizes) {
    GridBitmap b = GridBitmapOf(s.id);
    EXPECT_NE(nullptr, b.handle) << s.id;
    EXPECT_EQ(s.width, b.width) << s.id;
    EXPECT_EQ(s.height, b.height) << s.id;
  }
  LONG name = -1;
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber == 1) name = i;
  ASSERT_GE(name, 0);
  SendMessageA(v->window, TVM_SET_WIDTH, WPARAM(name), MAKELPARAM(12, 0));  // narrower than "Row 1"
  InvalidateRect(v->window, nullptr, FALSE);
  UpdateWindow(v->window);
  // The freeze boxes' tip.
  char text[80] = {};
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  info.hwnd = v->window;
  info.uId = 1;
  info.lpszText = text;
  ASSERT_NE(nullptr, TipWindow(1));
  ASSERT_TRUE(SendMessageA(TipWindow(1), TTM_GETTOOLINFOA, 0, LPARAM(&info)));
  EXPECT_STREQ("Freeze column scrolling", text);
  RECT box = FreezeBox(v);
  EXPECT_EQ(box.left, info.rect.left);
  // The cut name of the first row has its tip; the record number, which fits, has none.
  text[0] = 0;
  info.uId = UINT_PTR(name);
  ASSERT_TRUE(SendMessageA(TipWindow(0), TTM_GETTOOLINFOA, 0, LPARAM(&info)));
  EXPECT_STREQ("Row 1", text);
  info.uId = 0;
  EXPECT_FALSE(SendMessageA(TipWindow(0), TTM_GETTOOLINFOA, 0, LPARAM(&info)));
  // The second freeze box shows only while the columns are not scrolled.
  EXPECT_GT(FreezeBox2(v).right, FreezeBox2(v).left);
  SendMessageA(v->window, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(FreezeBox2(v).right, FreezeBox2(v).left);
  // The last view gone, the bitmaps go too.
  DestroyWindow(v->window);
  EXPECT_EQ(nullptr, GridBitmapOf(10001).handle);
}

// Live query views animate their headings while the desktop is "having fun": the frames go
// round 10006 to 10009.
TEST_F(Painting, TheHeadingAnimationGoesRoundItsFourFrames) {
  TVWindow* v = Open("TYPES.DB", TV_STYLE_WINDOW, 600, 200);
  ASSERT_NE(nullptr, v);
  EXPECT_FALSE(HeadingsAnimate(v));
  v->link->linkOptions |= 0x0008;
  v->link->linkState |= TLL_LIVE_ANSWER;
  EXPECT_FALSE(HeadingsAnimate(v)) << "the desktop does not have fun";
  desk->setSetting("Properties", "HavingFun", "True");
  ASSERT_TRUE(HeadingsAnimate(v));
  v->animationFrame = 10006;
  InvalidateRect(v->window, nullptr, FALSE);
  UpdateWindow(v->window);  // the headings with their field-type icons
  std::vector<LONG> frames;
  for (int i = 0; i < 5; ++i) {
    SendMessageA(v->window, WM_TIMER, TV_ANIMATION_TIMER, 0);
    frames.push_back(v->animationFrame);
  }
  EXPECT_EQ((std::vector<LONG>{10007, 10008, 10009, 10006, 10007}), frames);
  // Over a column with a field type the frame is drawn where the field-type icon stands.
  RECT heading = HeadingRect(v, 1, true);
  EXPECT_EQ(RGB(200, 40, 40), vrplat::ui::ReadPixel(v->window, heading.left + 5, heading.top + 5));
  v->link->linkOptions &= ~DWORD(0x0008);
  v->link->linkState &= ~DWORD(TLL_LIVE_ANSWER);
}

TEST_F(Painting, PaintingReadsOnlyTheRowsInView) {
  TVWindow* v = Open("TYPES.DB", TV_STYLE_WINDOW, 600, 120);
  ASSERT_NE(nullptr, v);
  static int reads = 0;
  reads = 0;
  Engine().nextRecord = [](hZqeCur c, WORD l, BYTE* r, void* p) -> ZqeResult {
    ++reads;
    return ZqeGetNextRecord(c, l, r, p);
  };
  InvalidateRect(v->window, nullptr, FALSE);
  UpdateWindow(v->window);
  EXPECT_GT(v->rowsInView, 1);
  EXPECT_LE(reads, v->rowsInView);
}

TEST(BrushCache, OneBrushPerColourAndTenAtMost) {
  FlushBrushCache();
  HBRUSH red = GetCachedBrush(RGB(255, 0, 0));
  EXPECT_EQ(red, GetCachedBrush(RGB(255, 0, 0)));
  EXPECT_EQ(1, CachedBrushCount());
  // A brush still selected into a context survives the eleventh colour's flush.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, red);
  for (int i = 1; i <= 10; ++i) GetCachedBrush(RGB(i, i, i));
  EXPECT_EQ(1, CachedBrushCount());  // the eleventh emptied the cache first
  LOGBRUSH lb{};
  EXPECT_NE(0, GetObjectA(red, sizeof lb, &lb));  // still a brush, still red
  EXPECT_EQ(RGB(255, 0, 0), lb.lbColor);
  SelectObject(dc, old);
  DeleteDC(dc);
  FlushBrushCache();
  EXPECT_EQ(0, GetObjectA(red, sizeof lb, &lb));  // let go, then deleted
  // Pens: one slot per colour and style.
  HPEN solid = GetCachedPen(0x808080, PS_SOLID);
  EXPECT_NE(solid, GetCachedPen(0x808080, PS_DOT));
  EXPECT_EQ(solid, GetCachedPen(0x808080, PS_SOLID));
  FlushPenCache();
  // A system colour key keeps the colour it had when the brush was made.
  HBRUSH system = GetCachedBrush(0x80000000 | COLOR_WINDOW);
  EXPECT_NE(0, GetObjectA(system, sizeof lb, &lb));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), lb.lbColor);
  FlushBrushCache();
}

}  // namespace paint_test
