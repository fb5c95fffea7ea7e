// The queue's state and waiting for it: GetQueueStatus, GetInputState,
// MsgWaitForMultipleObjects on the process clock; and deferred window positions.
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace queue_test {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kClass = "VrQueueTestWindow";

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.registered());
    w_ = windows_.Make("", WS_POPUP, 0, 0, 50, 50);
    Drain();
    GetQueueStatus(QS_ALLINPUT);
  }
  void TearDown() override {
    windows_.DestroyAll();
    Drain();
    vrplat::UseRealClock();
    EXPECT_TRUE(windows_.Close());
  }
  static void Drain() {
    MSG msg;
    for (int i = 0; i < 500 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
  }
  testsupport::TopWindows windows_{kClass, DefWindowProcA};
  HWND w_ = nullptr;
};

TEST_F(Queue, StatusTellsWhatIsThereAndWhatIsNew) {
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  PostMessageA(w_, WM_USER, 0, 0);
  DWORD status = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(status), QS_POSTMESSAGE);
  EXPECT_EQ(LOWORD(status), QS_POSTMESSAGE);
  // Seen once: still there, no longer new.
  status = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(status), QS_POSTMESSAGE);
  EXPECT_EQ(LOWORD(status), 0u);
  // Only the kinds asked for.
  EXPECT_EQ(GetQueueStatus(QS_KEY), 0u);
  EXPECT_FALSE(GetInputState());
  ShowWindow(w_, SW_SHOW);
  vrplat::ui::Key('Q', true);
  vrplat::ui::Key('Q', false);
  status = GetQueueStatus(QS_KEY | QS_PAINT);
  EXPECT_EQ(HIWORD(status), QS_KEY | QS_PAINT);
  EXPECT_TRUE(GetInputState());
  Drain();
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)), 0u);
}

TEST_F(Queue, MsgWaitEndsOnInputOrTimeOutOnTheClock) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 7;
  t.wDay = 1;
  vrplat::SetClock(t);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));
  PostMessageA(w_, WM_USER, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_POSTMESSAGE), DWORD(WAIT_OBJECT_0));
  // A kind not asked for does not end the wait; the stopped clock moved by another
  // thread ends it.
  std::thread mover([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    vrplat::AdvanceClock(5000);
  });
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 1000, QS_KEY, 0), DWORD(WAIT_TIMEOUT));
  mover.join();
  // Timers wake it when due.
  Drain();
  SetTimer(w_, 7, 100, nullptr);
  std::thread ticker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    vrplat::AdvanceClock(150);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_TIMER), DWORD(WAIT_OBJECT_0));
  ticker.join();
  KillTimer(w_, 7);
  // Handles of wait objects are refused until there are any.
  HANDLE h = reinterpret_cast<HANDLE>(0x1234);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_FAILED));
}

TEST_F(Queue, DeferredPositionsApplyTogether) {
  HWND a = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w_, nullptr, kInstance, nullptr);
  HWND b = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, w_, nullptr, kInstance, nullptr);
  HDWP list = BeginDeferWindowPos(2);
  ASSERT_NE(list, nullptr);
  list = DeferWindowPos(list, a, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  list = DeferWindowPos(list, b, nullptr, 0, 0, 30, 40, SWP_NOMOVE | SWP_NOZORDER);
  // A second entry for a: its size too.
  list = DeferWindowPos(list, a, nullptr, 0, 0, 15, 16, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_NE(list, nullptr);
  RECT r;
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 0);  // nothing moves before the end
  ASSERT_TRUE(EndDeferWindowPos(list));
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 6);
  EXPECT_EQ(r.right - r.left, 15);
  GetWindowRect(b, &r);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.bottom - r.top, 40);
  // The list is gone after the end; a bad window gives up the list.
  EXPECT_FALSE(EndDeferWindowPos(list));
  HDWP other = BeginDeferWindowPos(1);
  EXPECT_EQ(DeferWindowPos(other, reinterpret_cast<HWND>(0x7777), nullptr, 0, 0, 1, 1, 0), nullptr);
  EXPECT_FALSE(EndDeferWindowPos(other));
  EXPECT_EQ(BeginDeferWindowPos(-1), nullptr);
}

}  // namespace queue_test
