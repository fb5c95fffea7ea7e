// Accelerator tables: building and copying them, and the key messages TranslateAcceleratorA
// turns into commands, with the menu messages and the disabled items that stop them.
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"
#include "win32/uiinput.h"

namespace accel_test {

const char* const kClass = "VrAccelTestWindow";

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> seen;
HMENU grayOnInit = nullptr;  // WM_INITMENUPOPUP grays command 11 of this popup

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_SYSCOMMAND || message == WM_INITMENU || message == WM_INITMENUPOPUP) {
    seen.push_back({message, wParam, lParam});
    if (message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wParam) == grayOnInit)
      EnableMenuItem(grayOnInit, 11, MF_GRAYED);
    if (message == WM_SYSCOMMAND) return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

BOOL CALLBACK Collect(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

// Sets the thread's key state as the keys' messages do when they are taken from the queue.
void Hold(UINT vk, bool down) {
  vrplat::ui::Key(vk, down);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_SYSKEYDOWN && msg.message != WM_SYSKEYUP && msg.message != WM_KEYDOWN &&
        msg.message != WM_KEYUP)
      DispatchMessageA(&msg);
  }
}

class Accelerators : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) DestroyWindow(top);
    window_ = windows_.Make("Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
    SetFocus(window_);
    seen.clear();
    grayOnInit = nullptr;
  }
  void TearDown() override {
    for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) Hold(vk, false);
    windows_.Close();
  }
  testsupport::TopWindows windows_{kClass, RecordingProc};
  HWND window_ = nullptr;
};

TEST_F(Accelerators, CreateCopyDestroy) {
  ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'N', 10}, {0, 'a', 11}, {FVIRTKEY | FALT | 0x80, VK_F4, 12}};
  HACCEL table = CreateAcceleratorTableA(entries, 3);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 3);
  ACCEL copy[3] = {};
  EXPECT_EQ(CopyAcceleratorTableA(table, copy, 2), 2);
  EXPECT_EQ(copy[0].key, 'N');
  EXPECT_EQ(copy[1].cmd, 11);
  EXPECT_EQ(copy[2].cmd, 0) << "only as many as asked for";
  EXPECT_EQ(CopyAcceleratorTableA(table, copy, 3), 3);
  EXPECT_EQ(copy[2].fVirt, BYTE(FVIRTKEY | FALT)) << "flags other than the five are dropped";
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_FALSE(DestroyAcceleratorTable(table));
  EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 0);
  EXPECT_EQ(CreateAcceleratorTableA(entries, 0), nullptr);
  EXPECT_EQ(CreateAcceleratorTableA(nullptr, 2), nullptr);
  MSG msg{window_, WM_KEYDOWN, 'N', 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAcceleratorA(window_, table, &msg), 0);
}

TEST_F(Accelerators, KeysMatchEntriesExactly) {
  ACCEL entries[] = {
      {FVIRTKEY | FCONTROL, 'N', 10},
      {FVIRTKEY | FSHIFT | FCONTROL, 'N', 11},
      {FVIRTKEY, VK_F5, 12},
      {FVIRTKEY | FALT, 'X', 13},
      {0, 'q', 14},
      {FALT, 'w', 15},
  };
  HACCEL table = CreateAcceleratorTableA(entries, 6);
  struct Case {
    UINT message;
    WPARAM key;
    bool shift, control, alt;
    int command;  // 0: not translated
  } cases[] = {
      {WM_KEYDOWN, 'N', false, true, false, 10},    {WM_KEYDOWN, 'N', true, true, false, 11},
      {WM_KEYDOWN, 'N', false, false, false, 0},    {WM_KEYDOWN, 'N', true, false, false, 0},
      {WM_KEYDOWN, VK_F5, false, false, false, 12}, {WM_KEYDOWN, VK_F5, true, false, false, 0},
      {WM_KEYUP, VK_F5, false, false, false, 0},    {WM_SYSKEYDOWN, 'X', false, false, true, 13},
      {WM_KEYDOWN, 'X', false, false, false, 0},    {WM_CHAR, 'q', false, false, false, 14},
      {WM_CHAR, 'Q', false, false, false, 0},       {WM_SYSCHAR, 'W', false, false, true, 15},
      {WM_CHAR, 'w', false, false, false, 0},
  };
  for (const Case& c : cases) {
    Hold(VK_SHIFT, c.shift);
    Hold(VK_CONTROL, c.control);
    Hold(VK_MENU, c.alt);
    seen.clear();
    MSG msg{window_, c.message, c.key, c.alt ? 0x20000000 : 0, 0, {0, 0}};
    int translated = TranslateAcceleratorA(window_, table, &msg);
    EXPECT_EQ(translated != 0, c.command != 0) << "key " << c.key << " message " << c.message;
    if (c.command) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].message, UINT(WM_COMMAND));
      EXPECT_EQ(seen[0].wParam, MAKEWPARAM(c.command, 1)) << "an accelerator's notification code is 1";
    } else {
      EXPECT_TRUE(seen.empty());
    }
  }
  DestroyAcceleratorTable(table);
}

TEST_F(Accelerators, MenusAreToldAndDisabledItemsStopTheCommand) {
  HMENU bar = CreateMenu();
  HMENU edit = CreatePopupMenu();
  AppendMenuA(edit, MF_STRING, 10, "&Undo");
  AppendMenuA(edit, MF_STRING, 11, "Cu&t");
  AppendMenuA(edit, MF_STRING | MF_GRAYED, 12, "&Paste");
  AppendMenuA(bar, MF_STRING, 5, "&Go");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  SetMenu(window_, bar);
  ACCEL entries[] = {{FVIRTKEY, VK_F2, 10},
                     {FVIRTKEY, VK_F3, 11},
                     {FVIRTKEY, VK_F4, 12},
                     {FVIRTKEY, VK_F6, 99},
                     {FVIRTKEY, VK_F7, SC_CLOSE}};
  HACCEL table = CreateAcceleratorTableA(entries, 5);
  auto press = [&](UINT vk) {
    seen.clear();
    MSG msg{window_, WM_KEYDOWN, vk, 0, 0, {0, 0}};
    return TranslateAcceleratorA(window_, table, &msg);
  };
  // An item in a popup: WM_INITMENU, WM_INITMENUPOPUP with the popup's position, WM_COMMAND.
  EXPECT_NE(press(VK_F2), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].message, UINT(WM_INITMENU));
  EXPECT_EQ(seen[0].wParam, reinterpret_cast<WPARAM>(bar));
  EXPECT_EQ(seen[1].message, UINT(WM_INITMENUPOPUP));
  EXPECT_EQ(seen[1].wParam, reinterpret_cast<WPARAM>(edit));
  EXPECT_EQ(seen[1].lParam, MAKELPARAM(1, FALSE));
  EXPECT_EQ(seen[2].message, UINT(WM_COMMAND));
  // A grayed item: the menus are told, no command, the key still counts as translated.
  EXPECT_NE(press(VK_F4), 0);
  EXPECT_EQ(seen.size(), 2u);
  // The state after WM_INITMENUPOPUP decides.
  grayOnInit = edit;
  EXPECT_NE(press(VK_F3), 0);
  EXPECT_EQ(seen.size(), 2u) << "grayed while the popup was initialised";
  // A command no menu holds goes out without menu messages.
  EXPECT_NE(press(VK_F6), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wParam, MAKEWPARAM(99, 1));
  // A system menu command comes as WM_SYSCOMMAND after the system menu's messages.
  EXPECT_NE(press(VK_F7), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].lParam, MAKELPARAM(0, TRUE));
  EXPECT_EQ(seen[2].message, UINT(WM_SYSCOMMAND));
  EXPECT_EQ(seen[2].wParam, WPARAM(SC_CLOSE));
  // Minimised, commands of the menu are not sent.
  ShowWindow(window_, SW_MINIMIZE);
  EXPECT_NE(press(VK_F2), 0);
  for (const Seen& s : seen) EXPECT_NE(s.message, UINT(WM_COMMAND));
  DestroyAcceleratorTable(table);
}

}  // namespace accel_test
