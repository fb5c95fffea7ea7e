// Multi-line tab controls: rows, the selected row next to the display area, stretched rows,
// hit tests on every row, the display rectangle of several rows; and Ctrl+Tab on a tab
// control with the focus, through the input path.
#include <cstdlib>
#include <filesystem>
#include <set>
#include "comctl_fixture.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace comctltest {
namespace tab_rows_test {

const char* const kNames[] = {"General", "Fonts",      "Colours",  "Borders", "Alignment",
                              "Numbers", "Protection", "Printing", "Security"};

class TabRows : public ComctlTest {
 protected:
  HWND tab = nullptr;
  void Make(DWORD style, int width, int count = 9) {
    tab = Child(WC_TABCONTROLA, style, 10, 10, width, 180);
    for (int n = 0; n < count; ++n) {
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<LPSTR>(kNames[n]);
      TabCtrl_InsertItem(tab, n, &item);
    }
    events.clear();
  }
  RECT Rect(int index) {
    RECT r{};
    EXPECT_TRUE(TabCtrl_GetItemRect(tab, index, &r));
    return r;
  }
  int Count() { return TabCtrl_GetItemCount(tab); }
  // Rows by their top edge, top to bottom, each with its items.
  std::vector<std::vector<int>> Rows() {
    std::set<int> tops;
    for (int n = 0; n < Count(); ++n) tops.insert(Rect(n).top);
    std::vector<std::vector<int>> rows;
    for (int top : tops) {
      rows.emplace_back();
      for (int n = 0; n < Count(); ++n)
        if (Rect(n).top == top) rows.back().push_back(n);
    }
    return rows;
  }
  int RowOf(int item, const std::vector<std::vector<int>>& rows) {
    for (size_t r = 0; r < rows.size(); ++r)
      for (int n : rows[r])
        if (n == item) return static_cast<int>(r);
    return -1;
  }
};

TEST_F(TabRows, ItemsWrapIntoRowsWithTheSelectedRowNextToTheBody) {
  Make(TCS_MULTILINE, 240);
  auto rows = Rows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(TabCtrl_GetRowCount(tab), static_cast<int>(rows.size()));
  RECT client;
  GetClientRect(tab, &client);
  int height = Rect(0).bottom - Rect(0).top;
  for (size_t r = 0; r < rows.size(); ++r) {
    // Rows keep the item order, touch each other and fill the width (stretched).
    for (size_t k = 1; k < rows[r].size(); ++k) {
      EXPECT_EQ(rows[r][k], rows[r][k - 1] + 1);
      EXPECT_EQ(Rect(rows[r][k]).left, Rect(rows[r][k - 1]).right);
    }
    EXPECT_EQ(Rect(rows[r].front()).left, 2);
    EXPECT_EQ(Rect(rows[r].back()).right, client.right - 2) << "row " << r;
    if (r) {
      EXPECT_EQ(Rect(rows[r][0]).top, Rect(rows[r - 1][0]).top + height);
    }
  }
  // The first item is selected: its row is the bottom one, the rows after it above it.
  EXPECT_EQ(RowOf(0, rows), static_cast<int>(rows.size()) - 1);
  EXPECT_EQ(RowOf(Count() - 1, rows), 0);

  // Selecting an item of an upper row moves that row down; the cyclic order stays.
  int last = Count() - 1;
  TabCtrl_SetCurSel(tab, last);
  auto moved = Rows();
  EXPECT_EQ(RowOf(last, moved), static_cast<int>(moved.size()) - 1);
  EXPECT_EQ(moved.back(), rows.front());
  for (size_t r = 0; r + 1 < moved.size(); ++r) EXPECT_EQ(moved[r], rows[r + 1]);

  // The display area starts below every row.
  RECT display = {0, 0, 240, 180};
  TabCtrl_AdjustRect(tab, FALSE, &display);
  EXPECT_EQ(display.top, Rect(last).bottom + 4);
  RECT back = display;
  TabCtrl_AdjustRect(tab, TRUE, &back);
  RECT window = {0, 0, 240, 180};
  EXPECT_TRUE(EqualRect(&back, &window));
}

TEST_F(TabRows, HitTestsFindItemsOnEveryRowAndClicksSelectThem) {
  Make(TCS_MULTILINE, 240);
  for (int n = 0; n < Count(); ++n) {
    RECT r = Rect(n);
    TCHITTESTINFO hit{{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, 0};
    EXPECT_EQ(TabCtrl_HitTest(tab, &hit), n) << kNames[n];
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEMLABEL));
  }
  TCHITTESTINFO below{{100, 150}, 0};
  EXPECT_EQ(TabCtrl_HitTest(tab, &below), -1);
  EXPECT_EQ(below.flags, static_cast<UINT>(TCHT_NOWHERE));

  // A click on the top row selects its item and brings its row down.
  auto rows = Rows();
  int item = rows.front().front();
  RECT r = Rect(item);
  SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
  EXPECT_EQ(TabCtrl_GetCurSel(tab), item);
  EXPECT_EQ(RowOf(item, Rows()), static_cast<int>(rows.size()) - 1);
  TCHITTESTINFO again{{Rect(item).left + 3, Rect(item).top + 3}, 0};
  EXPECT_EQ(TabCtrl_HitTest(tab, &again), item);
}

TEST_F(TabRows, RowCountsOfTheStyles) {
  struct Case {
    DWORD style;
    int width;
    int count;
    bool severalRows;
  } cases[] = {
      {0, 240, 9, false},              // single line: one row however many tabs
      {TCS_MULTILINE, 600, 3, false},  // all fit
      {TCS_MULTILINE, 240, 9, true},
      {TCS_MULTILINE, 60, 3, true},  // one tab a row when each is wider than half
      {TCS_MULTILINE, 240, 0, false},
  };
  for (const Case& c : cases) {
    if (tab) DestroyWindow(tab);
    Make(c.style, c.width, c.count);
    int rows = TabCtrl_GetRowCount(tab);
    int expected = c.count == 0 ? 0 : 1;
    if (c.severalRows) {
      EXPECT_GT(rows, 1) << c.width;
    } else {
      EXPECT_EQ(rows, expected) << c.width;
    }
  }
  // TCS_RAGGEDRIGHT leaves the rows their natural widths.
  DestroyWindow(tab);
  Make(TCS_MULTILINE | TCS_RAGGEDRIGHT, 240);
  auto rows = Rows();
  bool anyShort = false;
  for (auto& row : rows) anyShort |= Rect(row.back()).right < 238;
  EXPECT_TRUE(anyShort);
  // Tabs at the bottom: the selected row lies just below the display area.
  DestroyWindow(tab);
  Make(TCS_MULTILINE | TCS_BOTTOM, 240);
  rows = Rows();
  EXPECT_EQ(RowOf(0, rows), 0);
  RECT display = {0, 0, 240, 180};
  TabCtrl_AdjustRect(tab, FALSE, &display);
  EXPECT_EQ(display.bottom + 4, Rect(0).top);
}

TEST_F(TabRows, CtrlTabAndCtrlPageKeysWithTheFocusOnTheTabs) {
  Make(0, 300, 3);
  SetFocus(tab);
  struct KeyCase {
    UINT vk;
    bool shift;
    int selected;
  } keys[] = {{VK_TAB, false, 1}, {VK_TAB, false, 2},  {VK_TAB, false, 0},
              {VK_TAB, true, 2},  {VK_NEXT, false, 0}, {VK_PRIOR, false, 2}};
  for (const KeyCase& k : keys) {
    events.clear();
    vrplat::ui::Key(VK_CONTROL, true);
    if (k.shift) vrplat::ui::Key(VK_SHIFT, true);
    vrplat::ui::Key(k.vk, true);
    vrplat::ui::Key(k.vk, false);
    if (k.shift) vrplat::ui::Key(VK_SHIFT, false);
    vrplat::ui::Key(VK_CONTROL, false);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    EXPECT_EQ(TabCtrl_GetCurSel(tab), k.selected) << "key " << k.vk;
    bool keyNote = false, change = false;
    for (const Event& e : events) {
      keyNote |= e.code == static_cast<int>(TCN_KEYDOWN);
      change |= e.code == static_cast<int>(TCN_SELCHANGE);
    }
    EXPECT_TRUE(keyNote && change);
  }
  // The dialog keys leave Ctrl+Tab to the tabs; a plain Tab is the dialog's.
  MSG ctrlTab{tab, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  vrplat::ui::Key(VK_CONTROL, true);
  MSG drain;
  while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&drain);
  EXPECT_TRUE(SendMessageA(tab, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&ctrlTab)) & DLGC_WANTTAB);
  vrplat::ui::Key(VK_CONTROL, false);
  while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&drain);
  EXPECT_FALSE(SendMessageA(tab, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&ctrlTab)) & DLGC_WANTTAB);
}

TEST_F(TabRows, PictureOfMultiLineTabs) {
  MoveWindow(parent, 20, 20, 300, 240, TRUE);
  Make(TCS_MULTILINE, 260);
  TabCtrl_SetCurSel(tab, 4);
  const char* home = std::getenv("VANDREL_HOME");
  ASSERT_NE(home, nullptr);
  std::filesystem::create_directories(home);
  std::string path = std::string(home) + "/../tabs_multiline.png";
  ASSERT_TRUE(vrplat::ui::CaptureWindowPng(parent, path.c_str()));
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  // The selected tab's left edge is highlight, raised above its row's top.
  RECT r = Rect(4);
  EXPECT_EQ(vrplat::ui::ReadPixel(tab, r.left - 2, (r.top + r.bottom) / 2), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_EQ(vrplat::ui::ReadPixel(tab, (r.left + r.right) / 2, r.top - 2), GetSysColor(COLOR_3DHILIGHT));
}

}  // namespace tab_rows_test
}  // namespace comctltest
