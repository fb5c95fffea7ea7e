// Input through the real message path: hit testing, activation by a click, capture,
// double clicks, typing with Shift and Caps Lock, system keys, moving and sizing by the
// mouse, caption buttons, and the key maps of the US layout.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace input_test {

const HINSTANCE kInstance = testsupport::TopWindows::Instance();
const char* const kClass = "VrInputTestWindow";
const char* const kDoubleClass = "VrInputTestDouble";

struct Got {
  HWND window;
  UINT message;
  WPARAM wParam;
  bool operator==(const Got& o) const { return window == o.window && message == o.message && wParam == o.wParam; }
};
std::ostream& operator<<(std::ostream& out, const Got& g) {
  return out << "{" << g.window << ", 0x" << std::hex << g.message << ", 0x" << g.wParam << std::dec << "}";
}
std::vector<Got> got;
std::vector<LPARAM> lParams;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  got.push_back({window, message, wParam});
  lParams.push_back(lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

BOOL CALLBACK Collect(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

void Clear() {
  got.clear();
  lParams.clear();
}

std::vector<Got> Only(std::initializer_list<UINT> messages) {
  std::vector<Got> out;
  for (const Got& g : got) {
    for (UINT m : messages) {
      if (g.message == m) out.push_back(g);
    }
  }
  return out;
}

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) DestroyWindow(top);
    ASSERT_TRUE(windows_.registered());
    ASSERT_TRUE(doubleClickWindows_.registered());
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 5;
    t.wDay = 2;
    vrplat::SetClock(t);
    vrplat::AdvanceClock(10000);  // far from any earlier click
  }
  void TearDown() override {
    for (int b = 0; b < 3; ++b) {
      POINT p;
      GetCursorPos(&p);
      if (GetAsyncKeyState(b == 0 ? VK_LBUTTON : b == 1 ? VK_RBUTTON : VK_MBUTTON) & 0x8000) {
        vrplat::ui::MouseButton(p.x, p.y, b, false);
      }
    }
    for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
      if (GetAsyncKeyState(vk) & 0x8000) vrplat::ui::Key(vk, false);
    }
    Pump();
    if (GetKeyState(VK_CAPITAL) & 1) {
      vrplat::ui::Key(VK_CAPITAL, true);
      vrplat::ui::Key(VK_CAPITAL, false);
    }
    Pump();
    ReleaseCapture();
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND top : tops) DestroyWindow(top);
    Pump();
    vrplat::UseRealClock();
    EXPECT_TRUE(windows_.Close());
    EXPECT_TRUE(doubleClickWindows_.Close());
  }
  // The two classes: an I-beam cursor over the window colour, the second also taking double clicks.
  static WNDCLASSA Class(const char* name, UINT style) {
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = name;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    return wc;
  }
  testsupport::TopWindows windows_{Class(kClass, 0)};
  testsupport::TopWindows doubleClickWindows_{Class(kDoubleClass, CS_DBLCLKS)};
  static void Pump() {
    MSG msg;
    for (int i = 0; i < 2000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  static HWND Top(int x, int y, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, const char* cls = kClass) {
    HWND w = CreateWindowExA(0, cls, "Input", style, x, y, 200, 150, nullptr, nullptr, kInstance, nullptr);
    EXPECT_NE(w, nullptr);
    Pump();
    return w;
  }
  static POINT ClientPointOnScreen(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return p;
  }
};

TEST_F(Input, HitTestOfACaptionedSizableWindow) {
  HWND w = Top(100, 100);
  RECT r;
  GetWindowRect(w, &r);
  const int f = GetSystemMetrics(SM_CXFRAME);
  const int right = r.right - 1, bottom = r.bottom - 1;
  struct Case {
    int x, y;
    LRESULT hit;
  } cases[] = {
      {r.left + 100, r.top + 1, HTTOP},
      {r.left + 1, r.top + 1, HTTOPLEFT},
      {right, r.top + 1, HTTOPRIGHT},
      {r.left, r.top + 80, HTLEFT},
      {right, r.top + 80, HTRIGHT},
      {r.left + 100, bottom, HTBOTTOM},
      {r.left + 2, bottom, HTBOTTOMLEFT},
      {right - 2, bottom, HTBOTTOMRIGHT},
      {r.left + f + 8, r.top + f + 8, HTSYSMENU},
      {r.left + 100, r.top + f + 8, HTCAPTION},
      {right - f - 8, r.top + f + 8, HTCLOSE},
      {right - f - 8 - 18, r.top + f + 8, HTMAXBUTTON},
      {right - f - 8 - 34, r.top + f + 8, HTMINBUTTON},
      {r.left + 100, r.top + 80, HTCLIENT},
      {r.left - 5, r.top + 80, HTNOWHERE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x - r.left) + "," + std::to_string(c.y - r.top));
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit);
  }
  // Scroll bars and a plain border.
  HWND scrolled = CreateWindowExA(0, kClass, "", WS_POPUP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 400, 300,
                                  100, 100, nullptr, nullptr, kInstance, nullptr);
  EXPECT_EQ(SendMessageA(scrolled, WM_NCHITTEST, 0, MAKELPARAM(400 + 98 - 5, 300 + 20)), HTVSCROLL);
  EXPECT_EQ(SendMessageA(scrolled, WM_NCHITTEST, 0, MAKELPARAM(400 + 20, 300 + 98 - 5)), HTHSCROLL);
  EXPECT_EQ(SendMessageA(scrolled, WM_NCHITTEST, 0, MAKELPARAM(400, 300 + 20)), HTBORDER);
  EXPECT_EQ(SendMessageA(scrolled, WM_NCHITTEST, 0, MAKELPARAM(400 + 20, 300 + 20)), HTCLIENT);
}

TEST_F(Input, ClickActivatesThenGivesTheButtonMessage) {
  HWND a = Top(50, 50);
  HWND b = Top(400, 50);
  ASSERT_EQ(GetActiveWindow(), b);
  Clear();
  POINT p = ClientPointOnScreen(a, 30, 40);
  vrplat::ui::MouseButton(p.x, p.y, vrplat::ui::kLeftButton, true);
  Pump();
  std::vector<Got> expected{{a, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(a)},
                            {b, WM_ACTIVATE, WA_INACTIVE},
                            {a, WM_ACTIVATE, WA_CLICKACTIVE},
                            {a, WM_LBUTTONDOWN, MK_LBUTTON}};
  EXPECT_EQ(Only({WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}), expected);
  // The cursor is set for the press before the press arrives.
  std::vector<Got> last = Only({WM_SETCURSOR, WM_LBUTTONDOWN});
  ASSERT_GE(last.size(), 2u);
  EXPECT_EQ(last[last.size() - 2], (Got{a, WM_SETCURSOR, reinterpret_cast<WPARAM>(a)}));
  EXPECT_EQ(lParams.back(), MAKELPARAM(30, 40));
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_IBEAM));  // the class cursor over the client area
  EXPECT_TRUE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
  // A click in the active window gives no WM_MOUSEACTIVATE.
  Clear();
  vrplat::ui::MouseButton(p.x, p.y, vrplat::ui::kLeftButton, false);
  vrplat::ui::MouseButton(p.x + 5, p.y, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(p.x + 5, p.y, vrplat::ui::kLeftButton, false);
  Pump();
  EXPECT_TRUE(Only({WM_MOUSEACTIVATE}).empty());
  EXPECT_EQ(Only({WM_LBUTTONDOWN}).size(), 1u);
  EXPECT_EQ(Only({WM_LBUTTONUP}).size(), 2u);
  EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
}

TEST_F(Input, CaptureTakesTheMouseAndDoubleClicksNeedTheClassStyle) {
  HWND w = Top(50, 50);
  SetCapture(w);
  Clear();
  vrplat::ui::MouseMove(10, 10);  // outside the window
  Pump();
  ASSERT_EQ(Only({WM_MOUSEMOVE}).size(), 1u);
  POINT inClient = ClientPointOnScreen(w, 0, 0);
  EXPECT_EQ(static_cast<SHORT>(LOWORD(lParams.back())), 10 - inClient.x);
  ReleaseCapture();

  struct Case {
    const char* cls;
    DWORD gapMs;
    int dx;
    bool doubled;
  } cases[] = {
      {kDoubleClass, 100, 0, true},   {kDoubleClass, 100, 1, true},
      {kDoubleClass, 600, 0, false},   // later than the double-click time
      {kDoubleClass, 100, 10, false},  // farther than the double-click size
      {kClass, 100, 0, false},         // the class does not want double clicks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.gapMs) + " " + std::to_string(c.dx));
    HWND target = Top(300, 200, WS_POPUP | WS_VISIBLE, c.cls);
    POINT p = ClientPointOnScreen(target, 20, 20);
    vrplat::ui::MouseButton(p.x, p.y, vrplat::ui::kLeftButton, true);
    vrplat::ui::MouseButton(p.x, p.y, vrplat::ui::kLeftButton, false);
    vrplat::AdvanceClock(c.gapMs);
    Clear();
    vrplat::ui::MouseButton(p.x + c.dx, p.y, vrplat::ui::kLeftButton, true);
    vrplat::ui::MouseButton(p.x + c.dx, p.y, vrplat::ui::kLeftButton, false);
    Pump();
    // The first press is in the queue too.
    EXPECT_EQ(Only({WM_LBUTTONDBLCLK}).size(), c.doubled ? 1u : 0u);
    EXPECT_EQ(Only({WM_LBUTTONDOWN}).size(), c.doubled ? 1u : 2u);
    DestroyWindow(target);
    vrplat::AdvanceClock(10000);
  }
}

TEST_F(Input, TypedTextGivesCharactersWithShiftAndCapsLock) {
  HWND w = Top(50, 50);
  ASSERT_EQ(GetFocus(), w);
  Clear();
  vrplat::ui::Type("aB!\n");
  Pump();
  std::vector<Got> chars = Only({WM_CHAR});
  std::vector<Got> expected{{w, WM_CHAR, 'a'}, {w, WM_CHAR, 'B'}, {w, WM_CHAR, '!'}, {w, WM_CHAR, '\r'}};
  EXPECT_EQ(chars, expected);
  std::vector<Got> keys = Only({WM_KEYDOWN});
  std::vector<Got> keysExpected{{w, WM_KEYDOWN, 'A'},      {w, WM_KEYDOWN, VK_SHIFT}, {w, WM_KEYDOWN, 'B'},
                                {w, WM_KEYDOWN, VK_SHIFT}, {w, WM_KEYDOWN, '1'},      {w, WM_KEYDOWN, VK_RETURN}};
  EXPECT_EQ(keys, keysExpected);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  // With Caps Lock on, the same text comes out the same.
  vrplat::ui::Key(VK_CAPITAL, true);
  vrplat::ui::Key(VK_CAPITAL, false);
  Pump();
  EXPECT_TRUE(GetKeyState(VK_CAPITAL) & 1);
  Clear();
  vrplat::ui::Type("aB");
  Pump();
  chars = Only({WM_CHAR});
  EXPECT_EQ(chars, (std::vector<Got>{{w, WM_CHAR, 'a'}, {w, WM_CHAR, 'B'}}));
  // A character no key makes comes as WM_CHAR alone.
  Clear();
  vrplat::ui::Type("\xE9");
  Pump();
  EXPECT_EQ(Only({WM_CHAR}), (std::vector<Got>{{w, WM_CHAR, 0xE9}}));
  EXPECT_TRUE(Only({WM_KEYDOWN}).empty());
}

// A window that hands the focus to its child at the first character it takes, as a view opens
// a field editor for the first key typed: the keys typed ahead of the change go to the child,
// which has the focus when they are taken from the queue, and none reaches the first window.
HWND handOffTo = nullptr;
LRESULT CALLBACK HandOffProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && handOffTo != nullptr && GetFocus() == window) SetFocus(handOffTo);
  return Proc(window, message, wParam, lParam);
}

TEST_F(Input, KeysTypedAheadOfAFocusChangeGoToTheNewFocus) {
  HWND w = Top(50, 50);
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HandOffProc));
  HWND child = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, w, nullptr, kInstance, nullptr);
  ASSERT_NE(child, nullptr);
  SetFocus(w);
  Pump();
  handOffTo = child;
  Clear();
  vrplat::ui::Type("307");
  Pump();
  handOffTo = nullptr;
  EXPECT_EQ(GetFocus(), child);
  // The first key down and its character went to the window; the rest to the child.
  EXPECT_EQ(Only({WM_CHAR}), (std::vector<Got>{{w, WM_CHAR, '3'}, {child, WM_CHAR, '0'}, {child, WM_CHAR, '7'}}));
  for (const Got& g : Only({WM_KEYDOWN, WM_KEYUP}))
    if (g.wParam != '3') EXPECT_EQ(g.window, child) << g;
  // A key posted by a program (not input) keeps its window.
  Clear();
  PostMessageA(w, WM_KEYDOWN, 'X', 1);
  Pump();
  EXPECT_EQ(Only({WM_KEYDOWN}), (std::vector<Got>{{w, WM_KEYDOWN, 'X'}}));
}

TEST_F(Input, AltMakesSystemKeysAndAltF4Closes) {
  HWND w = Top(50, 50);
  Clear();
  vrplat::ui::Key(VK_MENU, true);
  vrplat::ui::Key('F', true);
  vrplat::ui::Key('F', false);
  vrplat::ui::Key(VK_MENU, false);
  Pump();
  std::vector<Got> expected{{w, WM_SYSKEYDOWN, VK_MENU},
                            {w, WM_SYSKEYDOWN, 'F'},
                            {w, WM_SYSCHAR, 'f'},
                            {w, WM_SYSKEYUP, 'F'},
                            {w, WM_KEYUP, VK_MENU}};
  EXPECT_EQ(Only({WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR, WM_KEYUP, WM_KEYDOWN, WM_CHAR}), expected);
  // The context bit is set while Alt is down.
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].message == WM_SYSKEYDOWN && got[i].wParam == 'F') {
      EXPECT_TRUE(HIWORD(lParams[i]) & KF_ALTDOWN);
      EXPECT_EQ((lParams[i] >> 16) & 0xFF, 0x21);  // the scan code of F
    }
  }
  vrplat::ui::Key(VK_MENU, true);
  vrplat::ui::Key(VK_F4, true);
  vrplat::ui::Key(VK_F4, false);
  vrplat::ui::Key(VK_MENU, false);
  Pump();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(Input, MovingSizingAndCaptionButtonsByTheMouse) {
  HWND w = Top(100, 100);
  RECT r;
  GetWindowRect(w, &r);
  // Drag the caption: the window follows.
  vrplat::ui::MouseButton(r.left + 60, r.top + 10, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseMove(r.left + 80, r.top + 30);
  vrplat::ui::MouseMove(r.left + 90, r.top + 45);
  vrplat::ui::MouseButton(r.left + 90, r.top + 45, vrplat::ui::kLeftButton, false);
  Clear();
  Pump();
  RECT moved;
  GetWindowRect(w, &moved);
  EXPECT_EQ(moved.left, r.left + 30);
  EXPECT_EQ(moved.top, r.top + 35);
  EXPECT_EQ(moved.right - moved.left, r.right - r.left);
  EXPECT_EQ(Only({WM_ENTERSIZEMOVE}).size(), 1u);
  EXPECT_EQ(Only({WM_EXITSIZEMOVE}).size(), 1u);
  EXPECT_EQ(GetCapture(), nullptr);
  // Drag the right edge: wider, not below the smallest tracking size.
  vrplat::ui::MouseButton(moved.right - 1, moved.top + 80, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseMove(moved.right + 49, moved.top + 80);
  vrplat::ui::MouseButton(moved.right + 49, moved.top + 80, vrplat::ui::kLeftButton, false);
  Pump();
  RECT sized;
  GetWindowRect(w, &sized);
  EXPECT_EQ(sized.right - sized.left, moved.right - moved.left + 50);
  EXPECT_EQ(sized.left, moved.left);
  vrplat::ui::MouseButton(sized.right - 1, sized.top + 80, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseMove(sized.left - 300, sized.top + 80);
  vrplat::ui::MouseButton(sized.left - 300, sized.top + 80, vrplat::ui::kLeftButton, false);
  Pump();
  GetWindowRect(w, &sized);
  EXPECT_EQ(sized.right - sized.left, GetSystemMetrics(SM_CXMINTRACK));
  // Maximise by its button, restore by a double click on the caption.
  GetWindowRect(w, &r);
  const int f = GetSystemMetrics(SM_CXFRAME);
  POINT maxButton{r.right - 1 - f - 8 - 18, r.top + f + 8};
  ASSERT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(maxButton.x, maxButton.y)), HTMAXBUTTON);
  vrplat::ui::MouseButton(maxButton.x, maxButton.y, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(maxButton.x, maxButton.y, vrplat::ui::kLeftButton, false);
  Pump();
  EXPECT_TRUE(IsZoomed(w));
  GetWindowRect(w, &r);
  vrplat::ui::MouseButton(r.left + 100, r.top + f + 8, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(r.left + 100, r.top + f + 8, vrplat::ui::kLeftButton, false);
  vrplat::ui::MouseButton(r.left + 100, r.top + f + 8, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(r.left + 100, r.top + f + 8, vrplat::ui::kLeftButton, false);
  Pump();
  EXPECT_FALSE(IsZoomed(w));
  // A press on the close button that leaves it before going up does nothing; a click closes.
  GetWindowRect(w, &r);
  POINT close{r.right - 1 - f - 8, r.top + f + 8};
  vrplat::ui::MouseButton(close.x, close.y, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(close.x - 80, close.y + 60, vrplat::ui::kLeftButton, false);
  Pump();
  ASSERT_TRUE(IsWindow(w));
  vrplat::AdvanceClock(1000);  // not a double click
  vrplat::ui::MouseButton(close.x, close.y, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(close.x, close.y, vrplat::ui::kLeftButton, false);
  Pump();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(Input, KeyMapsOfTheUsLayout) {
  struct Case {
    UINT vk;
    UINT scan;
    UINT ch;  // MAPVK_VK_TO_CHAR
    const char* name;
  } cases[] = {
      {'A', 0x1E, 'A', "A"},          {'1', 0x02, '1', "1"},
      {VK_OEM_2, 0x35, '/', "/"},     {VK_RETURN, 0x1C, '\r', "Enter"},
      {VK_SPACE, 0x39, ' ', "Space"}, {VK_ESCAPE, 0x01, 27, "Esc"},
      {VK_F5, 0x3F, 0, "F5"},         {VK_CAPITAL, 0x3A, 0, "Caps Lock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapVirtualKeyA(c.vk, MAPVK_VK_TO_VSC), c.scan);
    EXPECT_EQ(MapVirtualKeyA(c.scan, MAPVK_VSC_TO_VK), c.vk);
    EXPECT_EQ(MapVirtualKeyA(c.vk, MAPVK_VK_TO_CHAR), c.ch);
    char name[32];
    EXPECT_EQ(GetKeyNameTextA(static_cast<LONG>(c.scan << 16), name, sizeof name),
              static_cast<int>(std::strlen(c.name)));
    EXPECT_STREQ(name, c.name);
  }
  EXPECT_EQ(MapVirtualKeyA(0x2A, MAPVK_VSC_TO_VK), UINT(VK_SHIFT));
  EXPECT_EQ(MapVirtualKeyA(0x2A, MAPVK_VSC_TO_VK_EX), UINT(VK_LSHIFT));
  EXPECT_EQ(MapVirtualKeyA(0x36, MAPVK_VSC_TO_VK_EX), UINT(VK_RSHIFT));
  EXPECT_EQ(MapVirtualKeyA(VK_LEFT, MAPVK_VK_TO_VSC), 0x4Bu);
  EXPECT_EQ(MapVirtualKeyA(1, 99), 0u);
  char name[32];
  // The extended bit tells the arrow from the number pad key, and right Ctrl from left.
  GetKeyNameTextA(static_cast<LONG>((0x4Bu << 16) | (1u << 24)), name, sizeof name);
  EXPECT_STREQ(name, "Left");
  GetKeyNameTextA(static_cast<LONG>(0x4Bu << 16), name, sizeof name);
  EXPECT_STREQ(name, "Num 4");
  GetKeyNameTextA(static_cast<LONG>((0x1Du << 16) | (1u << 24)), name, sizeof name);
  EXPECT_STREQ(name, "Right Ctrl");
  EXPECT_EQ(GetKeyNameTextA(static_cast<LONG>(0x1Eu << 16), name, 1), 0);  // room for the end only
  // Characters to keys and back.
  EXPECT_EQ(VkKeyScanA('a'), SHORT('A'));
  EXPECT_EQ(VkKeyScanA('A'), SHORT(0x100 | 'A'));
  EXPECT_EQ(VkKeyScanA('?'), SHORT(0x100 | VK_OEM_2));
  EXPECT_EQ(VkKeyScanA('\x01'), SHORT(0x200 | 'A'));
  EXPECT_EQ(VkKeyScanA('\xE9'), SHORT(-1));
  BYTE state[256] = {};
  WORD ch = 0;
  EXPECT_EQ(ToAscii('Q', 0x10, state, &ch, 0), 1);
  EXPECT_EQ(ch, WORD('q'));
  state[VK_SHIFT] = 0x80;
  EXPECT_EQ(ToAscii('3', 0x04, state, &ch, 0), 1);
  EXPECT_EQ(ch, WORD('#'));
  EXPECT_EQ(ToAscii(VK_F1, 0x3B, state, &ch, 0), 0);
  // Every character that has a key is made by that key with the shifts it names, and a key
  // alone is preferred to the same key with Shift or Ctrl.
  int keyed = 0;
  for (int c = 0; c < 256; ++c) {
    const SHORT k = VkKeyScanA(static_cast<CHAR>(c));
    if (k == -1) continue;
    ++keyed;
    BYTE with[256] = {};
    if (k & 0x100) with[VK_SHIFT] = 0x80;
    if (k & 0x200) with[VK_CONTROL] = 0x80;
    ASSERT_EQ(ToAscii(UINT(k & 0xFF), 0, with, &ch, 0), 1) << c;
    EXPECT_EQ(ch, WORD(c)) << c;
  }
  EXPECT_EQ(keyed, 125);
  EXPECT_EQ(VkKeyScanA('\t'), SHORT(VK_TAB));
  EXPECT_EQ(VkKeyScanA('*'), SHORT(0x100 | '8'));
}

TEST_F(Input, InjectionCallsAndTheCursor) {
  HWND w = Top(50, 50);
  Clear();
  keybd_event('X', 0, 0, 0);
  keybd_event('X', 0, KEYEVENTF_KEYUP, 0);
  INPUT inputs[2]{};
  inputs[0].type = INPUT_KEYBOARD;
  inputs[0].ki.wScan = 0x00FC;  // u with diaeresis
  inputs[0].ki.dwFlags = KEYEVENTF_UNICODE;
  inputs[1].type = INPUT_MOUSE;
  inputs[1].mi.dx = 32768;
  inputs[1].mi.dy = 32768;
  inputs[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  EXPECT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
  EXPECT_EQ(SendInput(1, inputs, 3), 0u);
  Pump();
  EXPECT_EQ(Only({WM_CHAR}), (std::vector<Got>{{w, WM_CHAR, 'x'}, {w, WM_CHAR, 0xFC}}));
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, GetSystemMetrics(SM_CXSCREEN) / 2);
  // The cursor stays inside a clipping rectangle.
  RECT clip{100, 100, 200, 200};
  ClipCursor(&clip);
  SetCursorPos(10, 500);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 199);
  RECT now;
  GetClipCursor(&now);
  EXPECT_EQ(now.right, 200);
  ClipCursor(nullptr);
  SetCursorPos(10, 500);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  int shown = ShowCursor(FALSE);
  EXPECT_EQ(ShowCursor(TRUE), shown + 1);
}

}  // namespace input_test
