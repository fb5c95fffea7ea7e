// Headless message boxes (default answers, rules, log), beeps, system colours and
// metrics.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/testhooks.h"

namespace msgbox_test {

using vrplat::headless::AddMessageBoxRule;
using vrplat::headless::ClearMessageBoxRules;
using vrplat::headless::TakeMessageBoxLog;

// Checks what the headless platform answers and reports in place of a real screen: message boxes,
// beeps, colours, metrics and system parameters. Box rules and the log outlive a test, so the
// fixture clears both before each one and drops the rules again afterwards. Box tests add rules
// where they need them, call MessageBoxA and read its answer, then take the log, which also
// empties it. The remaining tests use no fixture and compare queries with fixed values or with
// each other.
class MessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMessageBoxRules();
    TakeMessageBoxLog();
  }
  void TearDown() override { ClearMessageBoxRules(); }
};

TEST_F(MessageBoxes, DefaultButtonAnswers) {
  // With no rules set, the default button answers. Icon and modality bits do not change that, and
  // a default beyond the last button falls back to the first: MB_YESNO has two, so MB_DEFBUTTON3
  // gives IDYES.
  const struct {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_DEFBUTTON2, IDOK},  // past the buttons: the first
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNOCANCEL, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_ICONWARNING | MB_TASKMODAL, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},
      {MB_RETRYCANCEL | MB_SYSTEMMODAL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << c.type;
  // One record per call, so no box was refused or logged twice.
  EXPECT_EQ(TakeMessageBoxLog().size(), std::size(cases));
}

TEST_F(MessageBoxes, RulesNewestMatchingWins) {
  // Arguments are text, caption and answer. The strings match as parts of the box's own, and an
  // empty one matches anything, so this oldest rule catches whatever the newer ones leave.
  AddMessageBoxRule("", "", IDNO);
  AddMessageBoxRule("Save changes", "", IDCANCEL);
  AddMessageBoxRule("changes", "Vandrel", IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "Save changes?", "Vandrel", MB_YESNOCANCEL), IDYES);
  // The newest rule wants another caption, so the one before it answers.
  EXPECT_EQ(MessageBoxA(nullptr, "Save changes?", "Other", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "Delete it?", "Other", MB_YESNO), IDNO);
  // A rule cannot make a box answer with a button it does not have.
  EXPECT_EQ(MessageBoxA(nullptr, "Save changes?", "Other", MB_YESNO), IDNO);
  // Here the catch-all's IDNO does not fit either, so the default button answers.
  EXPECT_EQ(MessageBoxA(nullptr, "Disk full", "", MB_OK), IDOK);
  ClearMessageBoxRules();
  // IDNO is the second button's answer; the removed rule would have given IDYES.
  EXPECT_EQ(MessageBoxA(nullptr, "Save changes?", "Vandrel", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
}

TEST_F(MessageBoxes, LogRecordsWhatWasShown) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "VrBoxOwner";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND owner = CreateWindowExA(0, "VrBoxOwner", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);

  EXPECT_EQ(MessageBoxA(nullptr, "First", nullptr, MB_OK | MB_ICONWARNING | MB_TASKMODAL), IDOK);
  EXPECT_EQ(MessageBoxA(owner, nullptr, "Confirmation", MB_YESNO), IDYES);
  auto log = TakeMessageBoxLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].owner, nullptr);
  EXPECT_EQ(log[0].caption, "Error");  // the default caption
  EXPECT_EQ(log[0].text, "First");
  EXPECT_EQ(log[0].type, UINT(MB_OK | MB_ICONWARNING | MB_TASKMODAL));
  EXPECT_EQ(log[0].answer, IDOK);
  EXPECT_EQ(log[1].owner, owner);
  EXPECT_EQ(log[1].caption, "Confirmation");
  // A null text is logged as an empty string, unlike a null caption, which gets a default.
  EXPECT_EQ(log[1].text, "");
  EXPECT_EQ(log[1].answer, IDYES);
  EXPECT_TRUE(TakeMessageBoxLog().empty());  // taking empties the log

  DestroyWindow(owner);
  // Cleared so that the code read afterwards must come from the call under test.
  SetLastError(0);
  // 0 is no button's id, so callers can tell a refused box from an answer.
  EXPECT_EQ(MessageBoxA(owner, "gone", "c", MB_OK), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  SetLastError(0);
  // 7 is one past MB_CANCELTRYCONTINUE, the last button set.
  EXPECT_EQ(MessageBoxA(nullptr, "bad style", "c", 7), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MSGBOX_STYLE));
  EXPECT_TRUE(TakeMessageBoxLog().empty());  // refused boxes were never shown
  EXPECT_TRUE(UnregisterClassA("VrBoxOwner", nullptr));
}

TEST(Beeps, AreRecorded) {
  // Drops beeps left by earlier tests, since the whole log is compared below.
  vrplat::headless::TakeBeepLog();
  EXPECT_TRUE(MessageBeep(MB_OK));
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
  EXPECT_TRUE(MessageBeep(MB_ICONHAND));
  EXPECT_EQ(vrplat::headless::TakeBeepLog(), (std::vector<UINT>{MB_OK, 0xFFFFFFFF, MB_ICONHAND}));
  EXPECT_TRUE(vrplat::headless::IsHeadless());
}

TEST(SystemColours, StandardSchemeAndBrushes) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
  EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 36, 106));
  EXPECT_EQ(GetSysColor(COLOR_INFOBK), RGB(255, 255, 225));
  EXPECT_EQ(GetSysColor(COLOR_MENUBAR), RGB(212, 208, 200));
  // An index out of range gives 0, which is also the value of black, so the colour alone cannot
  // reveal a bad index. GetSysColorBrush can: it returns null, as the end of this test shows.
  EXPECT_EQ(GetSysColor(31), 0u);
  EXPECT_EQ(GetSysColor(-1), 0u);

  for (int index = 0; index <= COLOR_MENUBAR; ++index) {
    HBRUSH brush = GetSysColorBrush(index);
    ASSERT_NE(brush, nullptr);
    // Asking twice gives the same handle: the brush is shared and the caller does not own it.
    EXPECT_EQ(GetSysColorBrush(index), brush);
    LOGBRUSH log{};
    ASSERT_EQ(GetObjectA(brush, sizeof log, &log), int(sizeof log));
    EXPECT_EQ(log.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(log.lbColor, GetSysColor(index)) << index;
  }
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  // Deletion reports success yet leaves the brush alive, so code that deletes it like one of its
  // own does not break other users.
  EXPECT_TRUE(DeleteObject(face));  // the system's brush stays
  EXPECT_EQ(GetObjectType(face), DWORD(OBJ_BRUSH));
  EXPECT_EQ(GetSysColorBrush(COLOR_MENUBAR + 1), nullptr);
}

TEST(SystemMetrics, HeadlessScreen) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
  // 1280 + 2 * 4 = 1288: a maximised window's frame hangs over both sides of the screen.
  EXPECT_EQ(GetSystemMetrics(SM_CXMAXIMIZED), 1280 + 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 1024 - GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
  // An unknown index gives 0, the same as a genuine zero such as SM_SWAPBUTTON above.
  EXPECT_EQ(GetSystemMetrics(9999), 0);
}

// The non-client metrics: the classic look's fonts; a record of another size is refused.
TEST(SystemMetrics, NonClientMetrics) {
  NONCLIENTMETRICSA metrics{};
  // The caller must fill in the size first; it tells the call which form of the record it is
  // given.
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  // Five 60-byte fonts and ten 4-byte numbers make 340.
  EXPECT_EQ(metrics.cbSize, 340u);
  EXPECT_STREQ(metrics.lfMessageFont.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(metrics.lfMessageFont.lfWeight, FW_NORMAL);
  EXPECT_EQ(metrics.lfCaptionFont.lfWeight, FW_BOLD);
  EXPECT_EQ(metrics.lfStatusFont.lfHeight, -11);
  EXPECT_EQ(metrics.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
  // One 4-byte number more than the accepted form.
  metrics.cbSize = 344;
  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, nullptr, 0));
  EXPECT_FALSE(SystemParametersInfoA(0x7777, 0, &metrics, 0));
}

// The work area, which the print server's status window places itself in: the whole screen.
TEST(SystemMetrics, WorkArea) {
  // Starts at -1 so that the zeros expected for left and top must have been written by the call.
  RECT area{-1, -1, -1, -1};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(0, area.left);
  EXPECT_EQ(0, area.top);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), area.right);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), area.bottom);
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
}

}  // namespace msgbox_test
