// The UI driver's answers to popup menus: by command, by text (in submenus too), by
// cancelling, in the order the rules were given, and the cancel of a menu nobody answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

#include "uidriver/uidriver.h"

namespace uidriver_menu_test {

namespace ui = vrplat::uidriver;

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kOwnerClass = "VrDriverMenuOwner";
std::vector<UINT> commands;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

class DriverMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = kInstance;
    wc.lpszClassName = kOwnerClass;
    ASSERT_NE(RegisterClassA(&wc), 0);
    owner_ = CreateWindowExA(0, kOwnerClass, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                             nullptr, kInstance, nullptr);
    ASSERT_NE(owner_, nullptr);
    menu_ = CreatePopupMenu();
    AppendMenuA(menu_, MF_STRING, 101, "&Open");
    AppendMenuA(menu_, MF_STRING, 102, "Save &As...\tCtrl+S");
    AppendMenuA(menu_, MF_STRING | MF_GRAYED, 103, "Greyed");
    HMENU more = CreatePopupMenu();
    AppendMenuA(more, MF_STRING, 201, "Deep && Far");
    AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More");
    ui::Pump();
    ui::ClearPopupMenuRules();
    ui::TakeMenuLog();
    commands.clear();
  }
  void TearDown() override {
    ui::ClearPopupMenuRules();
    DestroyMenu(menu_);
    DestroyWindow(owner_);
    UnregisterClassA(kOwnerClass, kInstance);
  }
  UINT Track(UINT flags = TPM_RETURNCMD | TPM_NONOTIFY) {
    return static_cast<UINT>(TrackPopupMenu(menu_, flags, 50, 50, 0, owner_, nullptr));
  }
  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
};

TEST_F(DriverMenus, RulesAnswerTrackPopupMenuWithReturnCmd) {
  struct Case {
    ui::MenuAnswer answer;
    UINT expected;
    bool answered;
  };
  const Case cases[] = {
      {ui::ChooseCommand(102), 102, true},
      {ui::ChooseText("Open"), 101, true},
      {ui::ChooseText("Save As..."), 102, true},  // the accelerator text is not part of it
      {ui::ChooseText("Deep & Far"), 201, true},  // found in the submenu
      {ui::CancelMenu(), 0, true},
      {ui::ChooseCommand(103), 0, false},  // greyed: cancelled instead
      {ui::ChooseCommand(999), 0, false},  // no such item
      {ui::ChooseText("More"), 0, false},  // a submenu is not a command
  };
  for (const Case& c : cases) {
    ui::AddPopupMenuRule(c.answer);
    EXPECT_EQ(Track(), c.expected) << c.answer.command << " " << c.answer.text;
    std::vector<ui::MenuRecord> log = ui::TakeMenuLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].answered, c.answered) << c.answer.command << " " << c.answer.text;
    EXPECT_EQ(log[0].command, c.expected);
  }
  ui::Pump();
  EXPECT_TRUE(commands.empty());  // TPM_RETURNCMD: nothing is sent
}

TEST_F(DriverMenus, RulesAnswerInOrderAndOnceByDefault) {
  ui::AddPopupMenuRule(ui::ChooseCommand(101));
  ui::AddPopupMenuRule(ui::ChooseCommand(102));
  EXPECT_EQ(Track(), 101u);
  EXPECT_EQ(Track(), 102u);
  // Used up: the next menu is cancelled and logged as unanswered.
  EXPECT_EQ(Track(), 0u);
  std::vector<ui::MenuRecord> log = ui::TakeMenuLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0].answered && log[1].answered);
  EXPECT_FALSE(log[2].answered);
  EXPECT_EQ(log[2].menu, menu_);
  // A lasting rule answers every menu.
  ui::AddPopupMenuRule(ui::ChooseCommand(101), false);
  EXPECT_EQ(Track(), 101u);
  EXPECT_EQ(Track(), 101u);
}

TEST_F(DriverMenus, ChosenItemIsPostedWithoutReturnCmd) {
  ui::AddPopupMenuRule(ui::ChooseText("Open"));
  EXPECT_EQ(Track(0), static_cast<UINT>(TRUE));
  ui::Pump();
  EXPECT_EQ(commands, std::vector<UINT>{101});
}

}  // namespace uidriver_menu_test
