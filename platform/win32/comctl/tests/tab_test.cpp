// Tab control: items, the selection and the order of its notifications, the parent's
// veto, keys, hit testing and the display rectangle.
#include <cstring>
#include "comctl_fixture.h"

namespace comctltest {
namespace tab_test {

class Tab : public ComctlTest {
 protected:
  HWND tab = nullptr;
  void MakeTabs(std::initializer_list<const char*> names) {
    tab = Child(WC_TABCONTROLA, 0, 10, 10, 300, 200);
    int n = 0;
    for (const char* name : names) {
      TCITEMA item{};
      item.mask = TCIF_TEXT | TCIF_PARAM;
      item.pszText = const_cast<LPSTR>(name);
      item.lParam = 1000 + n;
      EXPECT_EQ(TabCtrl_InsertItem(tab, n, &item), n);
      ++n;
    }
    events.clear();
  }
  void ClickItem(int index) {
    RECT r;
    SendMessageA(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(tab, WM_LBUTTONUP, 0, at);
  }
};

TEST_F(Tab, ItemsAndSelectionBookkeeping) {
  MakeTabs({"General", "Fonts", "Colours"});
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 3);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);  // the first tab inserted is selected
  char text[32] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = text;
  item.cchTextMax = 4;
  EXPECT_TRUE(SendMessageA(tab, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item)));
  EXPECT_STREQ(text, "Fon");  // cut to the buffer
  EXPECT_EQ(item.lParam, 1001);
  EXPECT_FALSE(SendMessageA(tab, TCM_GETITEMA, 3, reinterpret_cast<LPARAM>(&item)));

  EXPECT_EQ(TabCtrl_SetCurSel(tab, 2), 0);
  EXPECT_TRUE(events.empty());  // TCM_SETCURSEL does not notify
  EXPECT_EQ(TabCtrl_SetCurSel(tab, 9), -1);
  TCITEMA first{};
  first.mask = TCIF_TEXT;
  first.pszText = const_cast<LPSTR>("Start");
  TabCtrl_InsertItem(tab, 0, &first);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 3);  // moved along with its item
  EXPECT_TRUE(SendMessageA(tab, TCM_DELETEITEM, 0, 0));
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 2);
  EXPECT_TRUE(SendMessageA(tab, TCM_DELETEITEM, 2, 0));
  EXPECT_EQ(TabCtrl_GetCurSel(tab), -1);  // the selected one went
  EXPECT_FALSE(SendMessageA(tab, TCM_DELETEITEM, 5, 0));
  SendMessageA(tab, TCM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 0);
}

TEST_F(Tab, ClickNotifiesChangingThenChange) {
  MakeTabs({"General", "Fonts", "Colours"});
  ClickItem(2);
  std::vector<Event> expected{{WM_NOTIFY, static_cast<int>(TCN_SELCHANGING), 0},
                              {WM_NOTIFY, static_cast<int>(TCN_SELCHANGE), 0}};
  // Focus and click notifications come around these; the selection pair is in order.
  std::vector<Event> selection;
  for (const Event& e : events)
    if (e.code == static_cast<int>(TCN_SELCHANGING) || e.code == static_cast<int>(TCN_SELCHANGE))
      selection.push_back(e);
  EXPECT_EQ(selection, expected);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 2);

  events.clear();
  ClickItem(2);  // the selected tab again: nothing changes
  for (const Event& e : events) EXPECT_NE(e.code, static_cast<int>(TCN_SELCHANGING));

  vetoCode = TCN_SELCHANGING;
  events.clear();
  ClickItem(0);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 2);
  for (const Event& e : events) EXPECT_NE(e.code, static_cast<int>(TCN_SELCHANGE));
}

TEST_F(Tab, KeysMoveTheSelection) {
  MakeTabs({"One", "Two", "Three"});
  struct Key {
    WPARAM key;
    int selected;
  } keys[] = {{VK_RIGHT, 1}, {VK_RIGHT, 2}, {VK_RIGHT, 2}, {VK_LEFT, 1}, {VK_HOME, 0}, {VK_LEFT, 0}, {VK_END, 2}};
  for (const Key& k : keys) {
    SendMessageA(tab, WM_KEYDOWN, k.key, 0);
    EXPECT_EQ(TabCtrl_GetCurSel(tab), k.selected) << "key " << k.key;
  }
}

TEST_F(Tab, HitTestItemRectsAndAdjustRect) {
  MakeTabs({"General", "Fonts"});
  RECT a, b;
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
  SendMessageA(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a.right, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_GT(a.right - a.left, b.right - b.left);  // "General" is wider than "Fonts"
  TCHITTESTINFO hit{{b.left + 2, b.top + 2}, 0};
  EXPECT_EQ(SendMessageA(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEMLABEL));
  hit.pt = {250, 150};
  EXPECT_EQ(SendMessageA(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_NOWHERE));

  RECT window = {0, 0, 300, 200};
  RECT display = window;
  TabCtrl_AdjustRect(tab, FALSE, &display);
  EXPECT_GT(display.top, a.bottom);  // below the row of tabs
  EXPECT_GT(display.left, 0);
  EXPECT_LT(display.right, 300);
  TabCtrl_AdjustRect(tab, TRUE, &display);
  EXPECT_TRUE(EqualRect(&display, &window));
}

// Owner-drawn tabs (TCS_OWNERDRAWFIXED): the parent gets WM_DRAWITEM for each tab with the
// item's lParam in itemData; with more extra bytes (TCM_SETITEMEXTRA) itemData points at them.
TEST_F(Tab, OwnerDrawnTabsCarryTheItemsData) {
  tab = Child(WC_TABCONTROLA, TCS_OWNERDRAWFIXED, 10, 10, 300, 200, 120);
  for (int n = 0; n < 3; ++n) {
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<LPSTR>("Tab");
    item.lParam = 0x7000000000LL + n;
    TabCtrl_InsertItem(tab, n, &item);
  }
  TabCtrl_SetCurSel(tab, 2);
  EXPECT_FALSE(SendMessageA(tab, TCM_SETITEMEXTRA, 16, 0));  // not once there are items
  UpdateWindow(parent);
  ASSERT_EQ(drawItems.size(), 3u);
  for (const DRAWITEMSTRUCT& draw : drawItems) {
    SCOPED_TRACE(draw.itemID);
    EXPECT_EQ(draw.CtlType, static_cast<UINT>(ODT_TAB));
    EXPECT_EQ(draw.CtlID, 120u);
    EXPECT_EQ(draw.hwndItem, tab);
    EXPECT_EQ(draw.itemData, 0x7000000000ULL + draw.itemID);
    EXPECT_EQ((draw.itemState & ODS_SELECTED) != 0, draw.itemID == 2);
    RECT r;
    ASSERT_TRUE(TabCtrl_GetItemRect(tab, draw.itemID, &r));
    InflateRect(&r, 2, 2);  // the selected tab stands out a little
    RECT inside;
    EXPECT_TRUE(IntersectRect(&inside, &r, &draw.rcItem) && EqualRect(&inside, &draw.rcItem));
    EXPECT_GT(draw.rcItem.right, draw.rcItem.left);
  }
  EXPECT_EQ(drawItems.back().itemID, 2u);  // the selected tab is drawn last, over the others

  // Sixteen bytes of the application's own with each item.
  struct Record {
    TCITEMA item;  // its lParam is the first eight of the bytes
    char more[8];
  };
  HWND extra = Child(WC_TABCONTROLA, TCS_OWNERDRAWFIXED, 10, 10, 300, 200, 121);
  EXPECT_TRUE(SendMessageA(extra, TCM_SETITEMEXTRA, 16, 0));
  Record record{};
  record.item.mask = TCIF_PARAM;
  std::memcpy(&record.item.lParam, "ABCDEFGHIJKLMNOP", 16);
  TabCtrl_InsertItem(extra, 0, &record.item);
  Record back{};
  back.item.mask = TCIF_PARAM;
  ASSERT_TRUE(SendMessageA(extra, TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&back.item)));
  EXPECT_EQ(std::memcmp(&back.item.lParam, "ABCDEFGHIJKLMNOP", 16), 0);
  drawItems.clear();
  RedrawWindow(extra, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_EQ(drawItems.size(), 1u);
  ASSERT_NE(drawItems[0].itemData, 0u);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(drawItems[0].itemData), "ABCDEFGHIJKLMNOP", 16), 0);
  EXPECT_FALSE(SendMessageA(extra, TCM_SETITEMEXTRA, static_cast<WPARAM>(-1), 0));
}

}  // namespace tab_test
}  // namespace comctltest
