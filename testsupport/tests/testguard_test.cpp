// The test guard in a program that links the test desktop and does nothing to set it up:
// a modal dialog that no rule answers comes back cancelled, each test runs under a watch,
// and a test that outlives its watch fails the run instead of hanging it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>
#include <windows.h>

#include "testsupport/testdesk.h"
#include "testsupport/testguard.h"
#include "uidriver/uidriver.h"

namespace testguard_test {

std::vector<int> commands;

INT_PTR CALLBACK Ends(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    commands.push_back(LOWORD(wParam));
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

// A modal dialog of an in-memory template over the test desktop, titled "Unexpected".
INT_PTR OpenUnexpectedDialog(HWND owner) {
  alignas(4) WORD tmpl[32] = {};
  DLGTEMPLATE header{};
  header.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  header.cx = 100;
  header.cy = 50;
  std::memcpy(tmpl, &header, sizeof header);
  WORD* at = tmpl + sizeof header / sizeof(WORD) + 2;  // no menu, the standard class
  for (const char* c = "Unexpected"; *c; ++c) *at++ = static_cast<WORD>(*c);
  return DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(tmpl), owner, Ends, 0);
}

TEST(TestGuard, UnansweredDialogComesBackCancelledUnderAWatch) {
  vrtest::TestDesktop desk;
  unsigned left = alarm(0);  // the watch, restarted when this test started
  alarm(left);
  EXPECT_GT(left, 0u);
  EXPECT_LE(left, vrtest::kTestWatchSeconds);
  commands.clear();
  EXPECT_EQ(OpenUnexpectedDialog(desk.window()), IDCANCEL);
  EXPECT_EQ(commands, std::vector<int>{IDCANCEL});
  std::vector<vrplat::uidriver::DialogRecord> log = vrplat::uidriver::TakeDialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].title, "Unexpected");
  EXPECT_FALSE(log[0].answered);
}

TEST(TestGuardDeathTest, TestOutlivingItsWatchFailsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vrtest::StartTestGuard(1);
        for (;;) pause();
      },
      testing::ExitedWithCode(1), "FAILED: TestGuardDeathTest.TestOutlivingItsWatchFailsTheRun was still running");
}

}  // namespace testguard_test
