// Message queues: posted order, removal and filters, the quit message, thread messages,
// registered messages, key translation, timers on the set clock and broadcasts.
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include <windows.h>

#include "testsupport/topwindow.h"
#include "win32/testhooks.h"

namespace messages_test {

// Fills the message queue of the test's own thread and checks what comes out and in which order.
// The fixture makes two top-level windows and a child of the first; their procedure records chosen
// messages in got, and OnTimer records the ids of timers that have a callback. A test posts, sends
// or advances the clock, then takes messages out and compares them with the records. These are
// globals, so SetUp empties the queue and then got before a test begins.
const char* const kClass = "VrMsgTestWindow";

struct Got {
  HWND window;
  UINT message;
  WPARAM wParam;
  bool operator==(const Got& o) const { return window == o.window && message == o.message && wParam == o.wParam; }
};
std::vector<Got> got;
// Starts as neither TRUE nor FALSE, so a comparison with either fails unless Proc has handled
// WM_USER + 50.
BOOL sentFromOtherThread = -1;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_TIMER and WM_CHAR lie below WM_USER and have to be named; other system messages stay out of
  // got, so tests can compare the whole vector.
  if (message >= WM_USER || message == WM_TIMER || message == WM_CHAR) got.push_back({window, message, wParam});
  if (message == WM_USER + 50) sentFromOtherThread = InSendMessage();
  return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<UINT_PTR> procTimers;
VOID CALLBACK OnTimer(HWND, UINT message, UINT_PTR id, DWORD) {
  if (message == WM_TIMER) procTimers.push_back(id);
}

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.registered());
    a_ = windows_.Make("a", WS_POPUP, 0, 0, 10, 10);
    b_ = windows_.Make("b", WS_POPUP, 0, 0, 10, 10);
    child_ = windows_.Make("", WS_CHILD, 0, 0, 5, 5, a_);
    ASSERT_TRUE(a_ && b_ && child_);
    Drain();
    got.clear();
  }
  // Runs even when an ASSERT has left the test early, so a set clock does not reach the next test.
  // The windows go first, since a class with living windows cannot be unregistered.
  void TearDown() override {
    windows_.DestroyAll();
    Drain();
    vrplat::UseRealClock();
    EXPECT_TRUE(windows_.Close());
  }
  // Throws messages away without dispatching them, so nothing drained here reaches Proc or a timer
  // callback.
  static void Drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
  }
  // The date itself does not matter to the tests. What counts is that time now moves by
  // AdvanceClock, so timer checks are exact to the millisecond.
  static void SetClock() {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 1;
    t.wHour = 12;
    vrplat::SetClock(t);
  }
  testsupport::TopWindows windows_{kClass, Proc};
  HWND a_ = nullptr, b_ = nullptr, child_ = nullptr;
};

TEST_F(Messages, PostedOrderAndRemoval) {
  PostMessageA(a_, WM_USER + 1, 1, 0);
  PostMessageA(b_, WM_USER + 2, 2, 0);
  PostMessageA(child_, WM_USER + 3, 3, 0);
  // The thread has a queue by now, because SetUp's Drain has already peeked; posting to a thread
  // without one fails.
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 4, 4, 0);
  MSG msg;
  // Without removal the same message is seen again.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 1));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 1));

  // Window filters: a window takes its children's messages; -1 takes thread messages.
  ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 4));
  EXPECT_EQ(msg.hwnd, nullptr);
  // The child's message comes out through its parent's handle. The range of one number skips a_'s
  // own WM_USER + 1, which is older and still queued.
  ASSERT_TRUE(PeekMessageA(&msg, a_, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, child_);
  ASSERT_TRUE(PeekMessageA(&msg, b_, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 2));
  EXPECT_FALSE(PeekMessageA(&msg, b_, 0, 0, PM_REMOVE));
  // Range filters.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 9, PM_REMOVE));
  // Messages 4, 3 and 2 have been taken, so 1 is the last one left. It lies outside the range 2 to
  // 9 tried above and inside this one, whose bounds are inclusive.
  ASSERT_TRUE(GetMessageA(&msg, nullptr, WM_USER, WM_USER + 1));
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_EQ(got, (std::vector<Got>{{a_, WM_USER + 1, 1}}));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

  // A destroyed window's messages go with it; a stale handle is refused.
  PostMessageA(b_, WM_USER, 0, 0);
  HWND gone = b_;
  DestroyWindow(b_);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessageA(gone, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  // The error result is -1, not 0, so a loop that merely tests GetMessage for non-zero would keep
  // running on it.
  EXPECT_EQ(GetMessageA(&msg, gone, 0, 0), -1);
}

TEST_F(Messages, QuitComesAfterPostedMessages) {
  // Quit is requested first and still arrives last: the queue hands out WM_USER + 1, then WM_QUIT
  // with the exit code 3 in wParam. Taking WM_QUIT uses it up, so the last peek finds nothing.
  PostQuitMessage(3);
  PostMessageA(a_, WM_USER + 1, 0, 0);
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, UINT(WM_USER + 1));
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, WPARAM(3));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, RegisteredMessagesAndBroadcast) {
  UINT first = RegisterWindowMessageA("VrTestNotify");
  EXPECT_GE(first, 0xC000u);
  // Names are compared without regard to case, so both spellings share one number.
  EXPECT_EQ(RegisterWindowMessageA("vrtestnotify"), first);
  EXPECT_NE(RegisterWindowMessageA("VrTestOther"), first);
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);
  EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);

  // Broadcasts reach top-level windows only.
  SendMessageA(HWND_BROADCAST, WM_USER + 7, 0, 0);
  PostMessageA(HWND_BROADCAST, WM_USER + 8, 0, 0);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  int sent = 0, posted = 0;
  for (const Got& g : got) {
    EXPECT_NE(g.window, child_);
    if (g.message == WM_USER + 7) ++sent;
    if (g.message == WM_USER + 8) ++posted;
  }
  // a_ and b_ give at least 2. An exact count would fail if other top-level windows used Proc, so
  // the test compares sent with posted instead.
  EXPECT_GE(sent, 2);
  EXPECT_EQ(sent, posted);
}

TEST_F(Messages, InSendMessageOnlyFromAnotherThread) {
  SendMessageA(a_, WM_USER + 50, 0, 0);
  EXPECT_EQ(sentFromOtherThread, FALSE);
  std::thread other([this] { SendMessageA(a_, WM_USER + 50, 0, 0); });
  // Once the thread has ended its send has returned, so the flag holds Proc's answer for that
  // call.
  other.join();
  EXPECT_EQ(sentFromOtherThread, TRUE);
  // Asked outside any window procedure, so no sent message is being handled.
  EXPECT_FALSE(InSendMessage());

  // A message posted by another thread lands in the window's thread's queue.
  DWORD me = GetCurrentThreadId();
  std::thread poster([this, me] {
    PostMessageA(a_, WM_USER + 51, 0, 0);
    PostThreadMessageA(me, WM_USER + 52, 0, 0);
  });
  poster.join();
  MSG msg;
  // GetMessage would block on an empty queue; the join guarantees that both posts are already
  // there.
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_USER + 51));
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_USER + 52));
}

TEST_F(Messages, TranslateWithTheUsKeyboard) {
  struct Case {
    UINT key;
    bool shift, caps, control;
    int expected;  // -1: no character
  };
  const Case cases[] = {
      {'A', false, false, false, 'a'},        {'A', true, false, false, 'A'},      {'A', false, true, false, 'A'},
      {'A', true, true, false, 'a'},          {'C', false, false, true, 3},        {'1', true, false, false, '!'},
      {'0', false, false, false, '0'},        {VK_OEM_2, true, false, false, '?'}, {VK_OEM_7, true, false, false, '"'},
      {VK_RETURN, false, false, false, '\r'}, {VK_RETURN, false, false, true, 10}, {VK_BACK, false, false, true, 127},
      {VK_NUMPAD9, false, false, false, '9'}, {VK_SPACE, true, false, false, ' '}, {VK_LEFT, false, false, false, -1},
      {VK_F1, false, false, false, -1},       {'2', false, false, true, -1},
  };
  for (const Case& c : cases) {
    // A fresh state for each case, so no key stays down from the one before. Bit 0x80 means held
    // down and bit 0x01 means toggled on, which is why Caps Lock gets the low bit. Shift and Caps
    // Lock together cancel out for letters: 'A' gives 'a'.
    BYTE state[256] = {};
    if (c.shift) state[VK_SHIFT] = 0x80;
    if (c.caps) state[VK_CAPITAL] = 0x01;
    if (c.control) state[VK_CONTROL] = 0x80;
    ASSERT_TRUE(SetKeyboardState(state));
    MSG key{a_, WM_KEYDOWN, c.key, 0x1E0001, 0, {0, 0}};
    // TRUE says that a key message was handled, not that a character came of it: VK_LEFT passes
    // here and still posts nothing. The peek below tells the two apart.
    EXPECT_TRUE(TranslateMessage(&key));
    MSG msg;
    BOOL has = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    if (c.expected < 0) {
      EXPECT_FALSE(has) << "key " << c.key;
    } else {
      ASSERT_TRUE(has) << "key " << c.key;
      EXPECT_EQ(msg.message, UINT(WM_CHAR));
      EXPECT_EQ(msg.wParam, WPARAM(c.expected)) << "key " << c.key;
      EXPECT_EQ(msg.lParam, 0x1E0001);
      EXPECT_EQ(msg.hwnd, a_);
    }
  }
  // The last case leaves Control down in this thread's keyboard state. It must be released before
  // the WM_SYSKEYDOWN check, and for the tests that follow.
  BYTE none[256] = {};
  SetKeyboardState(none);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  MSG sys{a_, WM_SYSKEYDOWN, 'F', 0, 0, {0, 0}};
  TranslateMessage(&sys);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_SYSCHAR));
  EXPECT_EQ(msg.wParam, WPARAM('f'));
  MSG other{a_, WM_USER, 0, 0, 0, {0, 0}};
  EXPECT_FALSE(TranslateMessage(&other));
}

TEST_F(Messages, TimersOnTheSetClock) {
  // Comes before SetTimer so that both periods are counted from the set clock.
  SetClock();
  ASSERT_EQ(SetTimer(a_, 5, 100, nullptr), UINT_PTR(5));
  // With no window the id passed in is ignored and a new one is returned; KillTimer needs that one
  // later.
  UINT_PTR threadTimer = SetTimer(nullptr, 0, 250, OnTimer);
  ASSERT_NE(threadTimer, UINT_PTR(0));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  vrplat::AdvanceClock(99);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // 99 + 1 = 100 ms: a_'s timer falls due exactly now, while the 250 ms one has 150 ms to go.
  vrplat::AdvanceClock(1);
  // Posted messages come before timers.
  PostMessageA(a_, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER));
  // Without removal the timer stays due; with it, it waits a full period again.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, UINT(WM_TIMER));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_TIMER));
  EXPECT_EQ(msg.hwnd, a_);
  EXPECT_EQ(msg.wParam, WPARAM(5));
  DispatchMessageA(&msg);
  EXPECT_EQ(got, (std::vector<Got>{{a_, WM_TIMER, 5}}));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

  // A long wait gives one message per timer, not one per period missed.
  vrplat::AdvanceClock(1000);
  int window = 0, thread = 0;
  // The clock stands still during the loop, so a timer that has been taken is not due again and
  // the loop ends.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ASSERT_EQ(msg.message, UINT(WM_TIMER));
    if (msg.hwnd == a_) ++window;
    if (msg.hwnd == nullptr) {
      ++thread;
      // Dispatching a timer message that carries a callback calls OnTimer instead of a window
      // procedure, which fills procTimers.
      DispatchMessageA(&msg);
    }
  }
  EXPECT_EQ(window, 1);
  EXPECT_EQ(thread, 1);
  EXPECT_EQ(procTimers, (std::vector<UINT_PTR>{threadTimer}));

  // Timer filter by range and window; killing stops them.
  vrplat::AdvanceClock(1000);
  // Both timers are due again, but one belongs to a_ and the other to no window, so b_'s filter
  // hides them. WM_TIMER also lies outside the range in the next check.
  EXPECT_FALSE(PeekMessageA(&msg, b_, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_TRUE(KillTimer(a_, 5));
  EXPECT_FALSE(KillTimer(a_, 5));
  EXPECT_TRUE(KillTimer(nullptr, threadTimer));
  // Both were due when they were killed, and still no message comes out.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

  // A window's timers end with it.
  SetTimer(b_, 1, 10, nullptr);
  DestroyWindow(b_);
  vrplat::AdvanceClock(50);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(SetTimer(b_, 1, 10, nullptr), UINT_PTR(0));
}

}  // namespace messages_test
