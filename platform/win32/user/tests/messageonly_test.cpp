// Message-only windows (parent HWND_MESSAGE): they take messages but are never shown,
// enumerated, broadcast to or found among the top-level windows.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include <windows.h>

namespace messageonly_test {

// Follows two windows from creation to clean-up: one made under HWND_MESSAGE and one moved there
// by SetParent. Proc records application messages in got, which shows what was delivered, while
// Collect gathers the handles that EnumWindows reports, which shows what is listed. The steps
// share both windows and the class, so their order counts.
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kClass = "VrMessageOnlyWindow";
std::vector<UINT> got;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER) got.push_back(message);
  return DefWindowProcA(window, message, wParam, lParam);
}

// TRUE keeps the enumeration going; FALSE would end it at the first window.
BOOL CALLBACK Collect(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

TEST(MessageOnlyWindows, TakeMessagesButStayOutOfSight) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = kInstance;
  wc.lpszClassName = kClass;
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND w = CreateWindowExA(0, kClass, "Hidden helper", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kInstance, nullptr);
  ASSERT_NE(w, nullptr);
  got.clear();
  SendMessageA(w, WM_USER + 1, 0, 0);
  PostMessageA(w, WM_USER + 2, 0, 0);
  PostMessageA(HWND_BROADCAST, WM_USER + 3, 0, 0);  // not to message-only windows
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  // The send reaches Proc at once and the post waits for the loop above, hence 1 before 2. The
  // broadcast's 3 must be missing.
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));

  std::vector<HWND> tops;
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
  EXPECT_EQ(std::count(tops.begin(), tops.end(), w), 0);
  EXPECT_EQ(FindWindowA(kClass, nullptr), nullptr);
  EXPECT_EQ(FindWindowExA(HWND_MESSAGE, nullptr, kClass, "Hidden helper"), w);
  EXPECT_EQ(GetAncestor(w, GA_ROOT), w);
  // Null here does not mean there is no parent: GetAncestor with GA_PARENT returns one further
  // down.
  EXPECT_EQ(GetParent(w), nullptr);
  ShowWindow(w, SW_SHOW);
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_NE(GetActiveWindow(), w);

  // A window made message-only by SetParent leaves the top-level windows.
  HWND top = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, kInstance, nullptr);
  // SetParent returns the former parent, so null would mean that the call failed.
  EXPECT_NE(SetParent(top, HWND_MESSAGE), nullptr);
  // Collect appends, so handles from the first enumeration would otherwise still be counted.
  tops.clear();
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
  EXPECT_EQ(std::count(tops.begin(), tops.end(), top), 0);
  EXPECT_EQ(FindWindowExA(HWND_MESSAGE, nullptr, kClass, ""), top);
  // The parent of message-only windows is not for destroying.
  HWND root = GetAncestor(w, GA_PARENT);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(GetAncestor(top, GA_PARENT), root);
  EXPECT_FALSE(DestroyWindow(root));
  EXPECT_TRUE(DestroyWindow(top));
  // Both windows must be gone before the class can be unregistered.
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_TRUE(UnregisterClassA(kClass, kInstance));
}

}  // namespace messageonly_test
