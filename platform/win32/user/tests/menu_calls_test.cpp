// Menu calls around the popup loop: a popup asked for while a loop starts, the popup
// window's menu, item places after the popup closed, bitmap items' information; and a
// picture of a menu with bitmap and default items.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"
#include "win32/testhooks.h"

namespace menucalls {

const char* const kClass = "VrMenuCallsWindow";

// What the owner does when a loop starts: ask for another popup menu.
struct NestedAsk {
  HMENU menu = nullptr;
  UINT flags = 0;
  int depth = 0;  // how deep the owner's WM_ENTERMENULOOP handlers are nested
  int deepest = 0;
  std::vector<BOOL> answers;
  std::vector<DWORD> errors;
};
NestedAsk nested;

LRESULT CALLBACK NestingOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERMENULOOP && nested.menu) {
    ++nested.depth;
    nested.deepest = std::max(nested.deepest, nested.depth);
    if (nested.depth < 4) {  // the guard that keeps a recursing layer from overflowing the stack
      SetLastError(0);
      BOOL answer = TrackPopupMenu(nested.menu, nested.flags, 20, 20, 0, window, nullptr);
      nested.answers.push_back(answer);
      nested.errors.push_back(GetLastError());
    }
    --nested.depth;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

BOOL CALLBACK CollectTops(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

class MenuCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<HWND> tops;
    EnumWindows(CollectTops, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) DestroyWindow(top);
    nested = NestedAsk{};
    owner = windows_.Make("Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 360, 240);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override {
    vrplat::ui::SetPopupMenuHook(nullptr, nullptr);
    nested = NestedAsk{};
    windows_.Close();
  }
  testsupport::TopWindows windows_{kClass, NestingOwnerProc, GetSysColorBrush(COLOR_WINDOW)};
  HWND owner = nullptr;
};

// What the idle hook saw of the open popup.
struct OpenPopup {
  HWND popup = nullptr;
  LRESULT menuOfWindow = 0;
  RECT item{};
  BOOL itemPlaced = FALSE;
  std::string picture;
};

bool SeeOpenPopup(const vrplat::ui::PopupMenuInfo& info, void* context) {
  auto* seen = static_cast<OpenPopup*>(context);
  seen->popup = info.popup;
  seen->menuOfWindow = SendMessageA(info.popup, MN_GETHMENU, 0, 0);
  seen->itemPlaced = GetMenuItemRect(info.owner, info.menu, 1, &seen->item);
  if (!seen->picture.empty()) EXPECT_TRUE(vrplat::ui::CaptureWindowPng(info.popup, seen->picture.c_str()));
  EndMenu();
  return false;
}

// A popup asked for from WM_ENTERMENULOOP, while the loop starts, is refused (with and without
// TPM_RECURSE) and the starting loop goes on.
TEST_F(MenuCalls, PopupAskedForWhileALoopStartsIsRefused) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 10, "&Open");
  for (UINT flags : {UINT(TPM_RETURNCMD), UINT(TPM_RETURNCMD | TPM_RECURSE)}) {
    nested = NestedAsk{};
    nested.menu = menu;
    nested.flags = flags;
    OpenPopup seen;
    vrplat::ui::SetPopupMenuHook(SeeOpenPopup, &seen);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 30, 30, 0, owner, nullptr), 0) << flags;
    EXPECT_EQ(nested.deepest, 1) << flags;
    EXPECT_EQ(nested.answers, std::vector<BOOL>{FALSE}) << flags;
    EXPECT_EQ(nested.errors, std::vector<DWORD>{1446}) << flags;  // ERROR_POPUP_ALREADY_ACTIVE
    EXPECT_NE(seen.popup, nullptr) << "the outer menu still opened";
  }
  DestroyMenu(menu);
}

// The popup window answers MN_GETHMENU; GetMenuItemRect places an item while the popup is
// open and, from the last layout, after it closed.
TEST_F(MenuCalls, PopupWindowsMenuAndItemPlaces) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 10, "&Open");
  AppendMenuA(menu, MF_STRING, 11, "&Save");
  OpenPopup seen;
  vrplat::ui::SetPopupMenuHook(SeeOpenPopup, &seen);
  TrackPopupMenu(menu, TPM_RETURNCMD, 30, 30, 0, owner, nullptr);
  ASSERT_NE(seen.popup, nullptr);
  EXPECT_EQ(seen.menuOfWindow, reinterpret_cast<LRESULT>(menu));
  ASSERT_TRUE(seen.itemPlaced);
  EXPECT_GT(seen.item.bottom, seen.item.top);
  EXPECT_FALSE(IsWindow(seen.popup));
  RECT after{};
  ASSERT_TRUE(GetMenuItemRect(nullptr, menu, 1, &after)) << "after the popup closed";
  EXPECT_EQ(after.bottom - after.top, seen.item.bottom - seen.item.top);
  EXPECT_EQ(after.right - after.left, seen.item.right - seen.item.left);
  EXPECT_FALSE(GetMenuItemRect(nullptr, menu, 5, &after)) << "no such item";
  HMENU unshown = CreatePopupMenu();
  AppendMenuA(unshown, MF_STRING, 12, "Never shown");
  EXPECT_FALSE(GetMenuItemRect(nullptr, unshown, 0, &after)) << "never laid out";
  DestroyMenu(unshown);
  DestroyMenu(menu);
}

// GetMenuItemInfoA of bitmap items: the bitmap is both the type data and the item bitmap,
// and the item has no text.
TEST_F(MenuCalls, BitmapItemsInformation) {
  HBITMAP bitmap = CreateBitmap(16, 12, 1, 1, nullptr);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_BITMAP, 20, reinterpret_cast<LPCSTR>(bitmap));
  MENUITEMINFOA set{};
  set.cbSize = sizeof set;
  set.fMask = MIIM_ID | MIIM_BITMAP | MIIM_STRING;
  set.wID = 21;
  set.hbmpItem = bitmap;
  set.dwTypeData = const_cast<char*>("Picture and text");
  InsertMenuItemA(menu, 1, TRUE, &set);
  struct Case {
    const char* name;
    UINT position;
    UINT mask;
    bool typeIsBitmap;  // dwTypeData answers the bitmap
    UINT cch;           // the length answered
    const char* text;   // what the buffer holds afterwards
    HBITMAP item;       // hbmpItem answered
  } cases[] = {
      {"type of a bitmap item", 0, MIIM_TYPE, true, 0, "unchanged", nullptr},
      {"bitmap of a bitmap item", 0, MIIM_BITMAP | MIIM_FTYPE, false, 99, "unchanged", bitmap},
      {"string of a bitmap item", 0, MIIM_STRING, false, 0, "", nullptr},
      {"string of a text item with a bitmap", 1, MIIM_STRING | MIIM_BITMAP, false, 16, "Picture and text", bitmap},
  };
  for (const Case& c : cases) {
    char buffer[32] = "unchanged";
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = c.mask;
    info.dwTypeData = buffer;
    info.cch = (c.mask & MIIM_STRING) ? sizeof buffer : 99;
    ASSERT_TRUE(GetMenuItemInfoA(menu, c.position, TRUE, &info)) << c.name;
    if (c.typeIsBitmap) {
      EXPECT_EQ(info.dwTypeData, reinterpret_cast<LPSTR>(bitmap)) << c.name;
    } else {
      EXPECT_EQ(info.dwTypeData, buffer) << c.name;
    }
    EXPECT_EQ(info.cch, c.cch) << c.name;
    EXPECT_STREQ(buffer, c.text) << c.name;
    if (c.mask & MIIM_BITMAP) EXPECT_EQ(info.hbmpItem, c.item) << c.name;
    if (c.mask & (MIIM_FTYPE | MIIM_TYPE)) EXPECT_EQ(info.fType & MFT_BITMAP, UINT(MFT_BITMAP)) << c.name;
  }
  DestroyMenu(menu);
  DeleteObject(bitmap);
}

}  // namespace menucalls
