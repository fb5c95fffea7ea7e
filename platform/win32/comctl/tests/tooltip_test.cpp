// Tooltips: tools and their texts, the show and hide timing on the settable clock through
// relayed and subclassed mouse messages, text callbacks, and tracking tips.
#include <string>
#include "comctl_fixture.h"
#include "win32/testhooks.h"
#include "win32/time.h"

namespace comctltest {
namespace tooltip_test {

class ToolTips : public ComctlTest {
 protected:
  HWND tip = nullptr;
  void SetUp() override {
    ComctlTest::SetUp();
    SYSTEMTIME start{2026, 1, 4, 1, 10, 0, 0, 0};
    vrplat::SetClock(start);
    tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent,
                          nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
  }
  void TearDown() override {
    if (tip) DestroyWindow(tip);
    vrplat::UseRealClock();
    ComctlTest::TearDown();
  }
  // Lets the clock run and delivers what fell due.
  void Wait(DWORD ms) {
    vrplat::AdvanceClock(ms);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  void Relay(HWND window, UINT message, int x, int y) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.lParam = MAKELPARAM(x, y);
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const Event& e : events)
      if (e.message == WM_NOTIFY) codes.push_back(e.code);
    return codes;
  }
  TOOLINFOA Info(UINT flags, HWND owner, UINT_PTR id, LPSTR text) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.uFlags = flags;
    info.hwnd = owner;
    info.uId = id;
    info.lpszText = text;
    return info;
  }
};

TEST_F(ToolTips, ToolsTextAndBookkeeping) {
  TOOLINFOA a = Info(0, parent, 1, const_cast<LPSTR>("Open"));
  a.rect = {0, 0, 50, 50};
  EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&a)));
  TOOLINFOA b = Info(0, parent, 2, LPSTR_TEXTCALLBACKA);
  EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&b)));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  TOOLINFOA bad = a;
  bad.cbSize = 12;
  EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&bad)));

  char text[80] = {};
  TOOLINFOA query = Info(0, parent, 1, text);
  EXPECT_TRUE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&query)));
  EXPECT_STREQ(text, "Open");
  EXPECT_EQ(query.rect.right, 50);
  TOOLINFOA update = Info(0, parent, 1, const_cast<LPSTR>("Open a file"));
  SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&update));
  SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&query));
  EXPECT_STREQ(text, "Open a file");
  query = Info(0, parent, 2, text);
  SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&query));
  EXPECT_EQ(query.lpszText, LPSTR_TEXTCALLBACKA);
  query.uId = 9;
  EXPECT_FALSE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&query)));

  SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&a));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 200), -1);
  EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 200);
  EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), static_cast<LRESULT>(GetDoubleClickTime()));
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(100, 0));
  EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 1000);
  EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 20);
}

// A text longer than the 80 characters older callers' buffers hold comes back whole to a
// caller that gives its buffer's size in wParam, cut to that size, and to 79 characters
// for a caller that gives none.
TEST_F(ToolTips, LongTextsComeBackAsTheBufferAllows) {
  std::string longText;
  for (int i = 0; longText.size() < 130; ++i) longText += "word" + std::to_string(i) + " ";
  TOOLINFOA tool = Info(0, parent, 1, longText.data());
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
  struct Case {
    WPARAM size;
    size_t expected;  // characters answered
  };
  const Case cases[] = {{200, longText.size()}, {longText.size() + 1, longText.size()}, {50, 49}, {1, 0}, {0, 79}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<char> buffer(256, 'x');
    buffer.back() = '\0';
    TOOLINFOA query = Info(0, parent, 1, buffer.data());
    SendMessageA(tip, TTM_GETTEXTA, c.size, reinterpret_cast<LPARAM>(&query));
    EXPECT_EQ(std::string(buffer.data()), longText.substr(0, c.expected));
  }
  // The same through TTM_UPDATETIPTEXTA.
  std::string other = longText + "and more";
  TOOLINFOA update = Info(0, parent, 1, other.data());
  SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&update));
  char buffer[256] = {};
  TOOLINFOA query = Info(0, parent, 1, buffer);
  SendMessageA(tip, TTM_GETTEXTA, sizeof buffer, reinterpret_cast<LPARAM>(&query));
  EXPECT_EQ(std::string(buffer), other);
}

TEST_F(ToolTips, ShowsAfterTheInitialDelayAndHidesAfterAutopop) {
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(400, 0));
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(3000, 0));
  TOOLINFOA a = Info(0, parent, 1, LPSTR_TEXTCALLBACKA);
  a.rect = {0, 0, 50, 50};
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&a));

  Relay(parent, WM_MOUSEMOVE, 10, 10);
  Wait(300);
  EXPECT_FALSE(IsWindowVisible(tip));
  Wait(200);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(Codes(), (std::vector<int>{static_cast<int>(TTN_GETDISPINFOA), static_cast<int>(TTN_SHOW)}));
  EXPECT_TRUE(SendMessageA(tip, TTM_GETCURRENTTOOLA, 0, 0));
  events.clear();
  Relay(parent, WM_MOUSEMOVE, 12, 12);  // within the same tool: stays
  Wait(2000);
  EXPECT_TRUE(IsWindowVisible(tip));
  Wait(1100);
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(Codes(), (std::vector<int>{static_cast<int>(TTN_POP)}));

  // Leaving the tool and coming back starts over; a click ends the tip at once.
  Relay(parent, WM_MOUSEMOVE, 100, 100);
  Relay(parent, WM_MOUSEMOVE, 10, 10);
  Wait(500);
  EXPECT_TRUE(IsWindowVisible(tip));
  Relay(parent, WM_LBUTTONDOWN, 10, 10);
  EXPECT_FALSE(IsWindowVisible(tip));

  // Inactive tips do not show.
  SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
  Relay(parent, WM_MOUSEMOVE, 100, 100);
  Relay(parent, WM_MOUSEMOVE, 10, 10);
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip));
}

// A mouse that leaves for a window whose moves are not relayed to this tip (another toolbar)
// ends the tip; a cursor still over the tool keeps it.
TEST_F(ToolTips, ACursorThatLeavesUnheardEndsTheTip) {
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(400, 0));
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(30000, 0));
  TOOLINFOA a = Info(0, parent, 1, const_cast<LPSTR>("Open"));
  a.rect = {0, 0, 50, 50};
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&a));
  POINT inside{10, 10};
  ClientToScreen(parent, &inside);
  SetCursorPos(inside.x, inside.y);
  Relay(parent, WM_MOUSEMOVE, 10, 10);
  Wait(500);
  ASSERT_TRUE(IsWindowVisible(tip));
  POINT still{20, 20};
  ClientToScreen(parent, &still);
  SetCursorPos(still.x, still.y);  // within the tool, no move relayed
  Wait(300);
  EXPECT_TRUE(IsWindowVisible(tip));
  SetCursorPos(inside.x + 2000, inside.y + 2000);  // gone, and nothing relayed
  Wait(300);
  EXPECT_FALSE(IsWindowVisible(tip));
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip)) << "it does not come back by itself";
}

TEST_F(ToolTips, SubclassedWindowToolAndTracking) {
  HWND child = Child("Static", SS_LEFT, 100, 100, 60, 20, 50, "x");
  TOOLINFOA a = Info(TTF_IDISHWND | TTF_SUBCLASS, parent, reinterpret_cast<UINT_PTR>(child),
                     const_cast<LPSTR>("A &child && more"));
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&a));
  SendMessageA(child, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));  // caught by the subclass
  Wait(GetDoubleClickTime() + 10);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(Codes(), (std::vector<int>{static_cast<int>(TTN_SHOW)}));
  SendMessageA(tip, TTM_POP, 0, 0);
  EXPECT_FALSE(IsWindowVisible(tip));

  TOOLINFOA t = Info(TTF_TRACK | TTF_ABSOLUTE, parent, 7, const_cast<LPSTR>("Tracking"));
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&t));
  SendMessageA(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(150, 120));
  SendMessageA(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&t));
  EXPECT_TRUE(IsWindowVisible(tip));
  RECT r;
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 120);
  EXPECT_GT(r.right - r.left, 20);
  SendMessageA(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(160, 130));
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.left, 160);
  Wait(60000);  // tracking tips do not time out
  EXPECT_TRUE(IsWindowVisible(tip));
  SendMessageA(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&t));
  EXPECT_FALSE(IsWindowVisible(tip));

  DestroyWindow(tip);
  tip = nullptr;
  SendMessageA(child, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));  // the subclass is gone with the tip
}

}  // namespace tooltip_test
}  // namespace comctltest
