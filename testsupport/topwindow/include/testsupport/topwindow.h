// The top-level windows of a test: a window class of the test's own, registered when the object
// is made, and the windows made of it. The windows still there go, and the class with them, by
// Close or with the object. Header only, so the tests of any floor link it (vrtopwindow) without
// the test desktop.
#pragma once
#include <windows.h>

#include <vector>

namespace testsupport {

class TopWindows {
 public:
  // The module handle the tests' windows and classes name.
  static HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(0x00400000); }

  // Registers the class `name` with the procedure (and the background brush, when given).
  TopWindows(const char* name, WNDPROC proc, HBRUSH background = nullptr) : name_(name) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = Instance();
    wc.lpszClassName = name;
    wc.hbrBackground = background;
    registered_ = RegisterClassA(&wc) != 0;
  }
  ~TopWindows() { Close(); }
  TopWindows(const TopWindows&) = delete;
  TopWindows& operator=(const TopWindows&) = delete;

  bool registered() const { return registered_; }

  // A window of the class (top-level unless a parent is given); null when it was not made.
  HWND Make(const char* title, DWORD style, int x, int y, int width, int height, HWND parent = nullptr) {
    HWND window = CreateWindowExA(0, name_, title, style, x, y, width, height, parent, nullptr, Instance(), nullptr);
    if (window) made_.push_back(window);
    return window;
  }

  // Destroys the windows made that are still there, in the order they were made.
  void DestroyAll() {
    for (HWND window : made_)
      if (IsWindow(window)) DestroyWindow(window);
    made_.clear();
  }

  // DestroyAll, then unregisters the class; true when the class went (false when it was gone).
  bool Close() {
    DestroyAll();
    if (!registered_) return false;
    registered_ = false;
    return UnregisterClassA(name_, Instance()) != FALSE;
  }

 private:
  const char* name_;
  bool registered_ = false;
  std::vector<HWND> made_;
};

}  // namespace testsupport
