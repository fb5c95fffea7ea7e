// Where the common controls' notifications and owner-draw requests go: to the parent of a
// child control, and to the owner of one that is not a child.
#include "comctl_fixture.h"
#include "win32/commctrl.h"

namespace comctltest {
namespace notifytarget {

class NotifyTarget : public ComctlTest {};

TEST_F(NotifyTarget, ChildTellsItsParentOtherControlsTheirOwner) {
  struct Case {
    const char* name;
    DWORD style;  // the control's window kind
  } cases[] = {
      {"child", WS_CHILD},
      {"owned top-level window", WS_OVERLAPPED},
      {"owned pop-up window", WS_POPUP},
  };
  for (const Case& c : cases) {
    // A list view: LVN_INSERTITEM from an inserted row.
    HWND list =
        CreateWindowExA(0, WC_LISTVIEWA, "", c.style | WS_VISIBLE | LVS_REPORT, 0, 0, 120, 80, parent,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(c.style & WS_CHILD ? 31 : 0)), nullptr, nullptr);
    ASSERT_NE(list, nullptr) << c.name;
    events.clear();
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<char*>("Row");
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    bool inserted = false;
    for (const Event& e : events) inserted = inserted || e.code == static_cast<int>(LVN_INSERTITEM);
    EXPECT_TRUE(inserted) << c.name;
    DestroyWindow(list);

    // A status bar with an owner-drawn part: WM_DRAWITEM when it paints.
    HWND bar = CreateWindowExA(0, STATUSCLASSNAMEA, "", c.style | WS_VISIBLE | CCS_NORESIZE, 0, 200, 200, 20, parent,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr) << c.name;
    drawItems.clear();
    SendMessageA(bar, SB_SETTEXTA, 0 | SBT_OWNERDRAW, 0x1234);
    UpdateWindow(bar);
    ASSERT_FALSE(drawItems.empty()) << c.name;
    EXPECT_EQ(drawItems.back().hwndItem, bar) << c.name;
    EXPECT_EQ(drawItems.back().itemData, 0x1234u) << c.name;
    DestroyWindow(bar);

    // A trackbar: its scroll notices from the keyboard.
    HWND track = CreateWindowExA(0, TRACKBAR_CLASSA, "", c.style | WS_VISIBLE, 0, 100, 150, 30, parent, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(track, nullptr) << c.name;
    events.clear();
    SendMessageA(track, WM_KEYDOWN, VK_RIGHT, 0);
    bool scrolled = false;
    for (const Event& e : events) scrolled = scrolled || e.message == WM_HSCROLL;
    EXPECT_TRUE(scrolled) << c.name;
    DestroyWindow(track);
  }
}

}  // namespace notifytarget
}  // namespace comctltest
