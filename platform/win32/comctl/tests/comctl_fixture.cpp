// The parent window of the common-control tests, which records the notifications its controls
// send.
#include "comctl_fixture.h"

namespace comctltest {

// Gives each test a fresh parent window whose procedure writes down what the child controls send
// it. ParentProc appends to the shared logs and answers from vetoCode, forcedDelta and noticeHook,
// so a test sets these, acts on a control and then reads the logs. As globals they outlive a test,
// so SetUp resets them.
std::vector<Event> events;
UINT vetoCode = 0;
int forcedDelta = 0;
std::vector<DRAWITEMSTRUCT> drawItems;
std::function<void(const NMHDR*)> noticeHook;

namespace {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      // Logged before the hook and the answers below, so a vetoed notification has its entry too;
      // codes such as NM_CLICK are negative as int.
      events.push_back({message, static_cast<int>(header->code), 0});
      if (noticeHook) noticeHook(header);
      if (header->code == TTN_GETDISPINFOA) lstrcpyA(reinterpret_cast<NMTTDISPINFOA*>(lParam)->szText, "Callback tip");
      if (header->code == UDN_DELTAPOS && forcedDelta) reinterpret_cast<NMUPDOWN*>(lParam)->iDelta = forcedDelta;
      return vetoCode != 0 && header->code == vetoCode ? TRUE : 0;
    }
    case WM_DRAWITEM: drawItems.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_HSCROLL:
    // HIWORD is unsigned; the SHORT cast turns 0xFFFF into -1.
    case WM_VSCROLL: events.push_back({message, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))}); return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

BOOL CALLBACK Collect(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

}  // namespace

void ComctlTest::SetUp() {
  std::vector<HWND> tops;
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
  for (HWND top : tops) DestroyWindow(top);
  InitCommonControls();
  WNDCLASSA wc{};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = kInstance;
  wc.lpszClassName = "VrComctlTestParent";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
  RegisterClassA(&wc);
  parent = CreateWindowExA(0, "VrComctlTestParent", "Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                           nullptr, nullptr, kInstance, nullptr);
  ASSERT_NE(parent, nullptr);
  // Reset after the parent exists, so messages from closing old windows and creating this one
  // leave no trace.
  events.clear();
  vetoCode = 0;
  forcedDelta = 0;
  drawItems.clear();
  noticeHook = nullptr;
}

void ComctlTest::TearDown() {
  if (parent) DestroyWindow(parent);
  events.clear();
  noticeHook = nullptr;
}

HWND ComctlTest::Child(const char* className, DWORD style, int x, int y, int cx, int cy, int id, const char* text) {
  HWND window = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  // EXPECT, as ASSERT cannot be used in a function that returns a value.
  EXPECT_NE(window, nullptr) << className;
  return window;
}

}  // namespace comctltest
