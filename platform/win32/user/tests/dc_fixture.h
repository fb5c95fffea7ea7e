// Windows of the three kinds of display context (own, class and cache contexts) for the
// tests of the contexts the window manager hands out.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

namespace dctest {

inline const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
inline const char* const kOwnClass = "VrOwnDcWindow";
inline const char* const kClassDcClass = "VrClassDcWindow";
inline const char* const kCacheClass = "VrCacheDcWindow";

inline LRESULT CALLBACK DcWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

inline void Drain() {
  MSG msg;
  for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
}

// Registers a class of each kind (CS_OWNDC, CS_CLASSDC, neither) for the test.
class DcClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DcWindowProc;
    wc.hInstance = kInstance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.style = CS_OWNDC;
    wc.lpszClassName = kOwnClass;
    ASSERT_NE(RegisterClassA(&wc), 0);
    wc.style = CS_CLASSDC;
    wc.lpszClassName = kClassDcClass;
    ASSERT_NE(RegisterClassA(&wc), 0);
    wc.style = 0;
    wc.lpszClassName = kCacheClass;
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    Drain();
    UnregisterClassA(kOwnClass, kInstance);
    UnregisterClassA(kClassDcClass, kInstance);
    UnregisterClassA(kCacheClass, kInstance);
  }
  // A shown popup of the class, its first painting done.
  static HWND Shown(const char* cls, int x = 10) {
    HWND w = CreateWindowExA(0, cls, "", WS_POPUP | WS_VISIBLE, x, 10, 100, 80, nullptr, nullptr, kInstance, nullptr);
    EXPECT_NE(w, nullptr);
    Drain();
    return w;
  }
};

}  // namespace dctest
