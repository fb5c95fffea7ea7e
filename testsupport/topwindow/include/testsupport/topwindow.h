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
  TopWindows(const char* name, WNDPROC proc, HBRUSH background = nullptr) : TopWindows(Plain(name, proc, background)) {}
  // Registers the class as the record describes it (class style, extra bytes, cursor, menu);
  // a record that names no module gets Instance().
  explicit TopWindows(WNDCLASSA wc) : name_(wc.lpszClassName), instance_(wc.hInstance ? wc.hInstance : Instance()) {
    wc.hInstance = instance_;
    registered_ = RegisterClassA(&wc) != 0;
  }
  ~TopWindows() { Close(); }
  TopWindows(const TopWindows&) = delete;
  TopWindows& operator=(const TopWindows&) = delete;

  bool registered() const { return registered_; }

  // A window of the class (top-level unless a parent is given); null when it was not made.
  HWND Make(const char* title, DWORD style, int x, int y, int width, int height, HWND parent = nullptr) {
    return MakeEx(0, title, style, x, y, width, height, parent);
  }
  // The same with extended styles, and a menu (or a child's id).
  HWND MakeEx(DWORD exStyle, const char* title, DWORD style, int x, int y, int width, int height, HWND parent = nullptr,
              HMENU menu = nullptr) {
    HWND window = CreateWindowExA(exStyle, name_, title, style, x, y, width, height, parent, menu, instance_, nullptr);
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
    return UnregisterClassA(name_, instance_) != FALSE;
  }

 private:
  static WNDCLASSA Plain(const char* name, WNDPROC proc, HBRUSH background) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    wc.hbrBackground = background;
    return wc;
  }

  const char* name_;
  HINSTANCE instance_;
  bool registered_ = false;
  std::vector<HWND> made_;
};

}  // namespace testsupport
