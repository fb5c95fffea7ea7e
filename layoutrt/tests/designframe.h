// A desktop frame of the test's own with an MDI client, whose private messages go to the test
// desktop, in which forms are opened in design windows.
#pragma once
#include <windows.h>

#include "coresvc/deskbar.h"
#include "layoutrt/display.h"
#include "layoutrt/layoutrt.h"

namespace designframe {

inline HWND& testDesktop() {
  static HWND w = nullptr;
  return w;
}
inline HWND& client() {
  static HWND w = nullptr;
  return w;
}
inline LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMDICLIENT) return reinterpret_cast<LRESULT>(client());
  if (message >= WM_USER && testDesktop()) return SendMessageA(testDesktop(), message, wParam, lParam);
  return DefFrameProcA(window, client(), message, wParam, lParam);
}
inline void pump() {
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
}

// The desktop's desk bar, its window classes registered.
inline DeskBar* MakeDeskBar(HWND desktop, HWND mdiClient) {
  RegisterDeskBar(GetModuleHandleA(nullptr));
  return CreateDeskBar(desktop, desktop, mdiClient, 0);
}

// The frame over a test desktop; Close takes its design windows and the frame away.
struct DesignFrame {
  HWND frame = nullptr;
  bool Open(HWND desktop) {
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = frameProc;
      wc.lpszClassName = "VrDesignFrameOfTests";
      return RegisterClassA(&wc) != 0;
    }();
    testDesktop() = desktop;
    frame = CreateWindowExA(0, "VrDesignFrameOfTests", "Vandrel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700,
                            nullptr, nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT ccs{};
    client() = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 880, 660,
                               frame, nullptr, nullptr, &ccs);
    return registered && frame && client();
  }
  // A new form of one page (kind 1), or a new report with its standard bands (kind 2), opened
  // in design.
  HWND OpenDesign(HWND desktop, void* session = nullptr, int kind = 1) {
    UIManager* d = CreateDesignManager(desktop, nullptr, 0, kind, kind, nullptr, nullptr);
    if (!d) return nullptr;
    if (session) static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    return DSGNopenDesign(frame, d, nullptr);
  }
  void CloseWindow(HWND window) { SendMessageA(client(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0); }
  void Close() {
    if (client())
      for (HWND w = GetWindow(client(), GW_CHILD); w; w = GetWindow(client(), GW_CHILD)) CloseWindow(w);
    if (frame) DestroyWindow(frame);
    frame = nullptr;
    client() = nullptr;
    testDesktop() = nullptr;
  }
};

}  // namespace designframe
