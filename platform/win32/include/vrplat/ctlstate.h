// The per-window state slot that the standard and the common controls share: each control
// keeps its state object in the first pointer-sized word of its window's extra bytes.
#pragma once
#include <windows.h>

namespace vrctl {

// The window a control's notifications and owner-draw requests go to: its parent when it is
// a child, otherwise its owner (the window given as parent when it was made).
inline HWND NotifyWindow(HWND control) {
  return (GetWindowLongA(control, GWL_STYLE) & WS_CHILD) ? GetParent(control) : GetWindow(control, GW_OWNER);
}

template <typename T>
T* StateOf(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(window, 0));
}
template <typename T>
void SetState(HWND window, T* state) {
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(state));
}

// The state object's life: made at WM_NCCREATE, freed at WM_NCDESTROY. True when the
// message was one of the two; the window procedure then answers `result`.
template <typename T>
bool KeepState(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_NCCREATE) {
    SetState(window, new T);
  } else if (message == WM_NCDESTROY) {
    T* state = StateOf<T>(window);
    SetState<T>(window, nullptr);
    delete state;
  } else {
    return false;
  }
  result = DefWindowProcA(window, message, wParam, lParam);
  return true;
}

}  // namespace vrctl
