// The desk bar over the test desktop, for the tests of the desk bar and its toolbars: made with
// the bar states cleared, the dock windows given back recorded, and a hand on another thread that
// drags with the mouse through the platform's input path.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "coresvc/deskbar.h"
#include "coresvc/startup.h"
#include "deskbarint.h"
#include "deskfixture.h"
#include "win32/uiinput.h"
#include "deskproto/messages.h"

namespace deskbar_fixture {

using namespace coresvc::desk;

inline void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

inline const char kToolbarsKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Toolbars";

inline void ClearBarStates() {
  for (const char* sub : {"Standard", "Global", "Objects", "Align", "Formatting", "Application Bar"})
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kToolbarsKey) + "\\" + sub).c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, kToolbarsKey);
}

class DeskBarTest : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    ClearBarStates();
    RegisterDeskBar(GetModuleHandleA(nullptr));
    bar = CreateDeskBar(desk->window(), desk->window(), desk->mdiClient(), 0);
    ASSERT_NE(nullptr, bar);
    desk->answerMessage = [this](UINT message, WPARAM w, LPARAM, LRESULT* answer) {
      if (message == WM_DESTROYLATER) posted.push_back(reinterpret_cast<HWND>(w));
      if (message == WM_GETDESKINFO) return *answer = 0, true;  // no status bar
      return false;
    };
  }
  void TearDown() override {
    DestroyDeskBar(bar);
    if (madeOutline) ExitSRV();
    Pump();
    desk->answerMessage = nullptr;
    ClearBarStates();
    DeskTest::TearDown();
  }
  ButtonToolbar* Buttons(LONG id) { return static_cast<ButtonToolbar*>(FindToolbar(bar, id)); }
  // The tracer toolbar docked at the top of the shown frame, which is the foreground window (so
  // that the toolbar's empty area drags it), the dock brought into view as the frame does; the
  // outline pattern of the drag frame made. Null when the toolbar got no window.
  ButtonToolbar* DockedTracerToolbarToDrag() {
    InitSRV();
    ShowWindow(desk->window(), SW_SHOWNA);
    SetForegroundWindow(desk->window());
    if (!AddToolbar(bar, 15120, "Tracer", 0, 0, nullptr) || !SetToolbarWithId(bar, 15120, 15120, nullptr, nullptr, FALSE))
      return nullptr;
    ButtonToolbar* t = Buttons(15120);
    if (!t->window) return nullptr;
    SetWindowPos(bar->topDock->window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    madeOutline = true;
    return t;
  }
  std::vector<LONG> Ids() {
    std::vector<LONG> ids;
    EnumToolbars(
        bar,
        [](ToolbarInfo* info, LPARAM user) -> BOOL {
          reinterpret_cast<std::vector<LONG>*>(user)->push_back(static_cast<LONG>(info->id));
          return 0;
        },
        reinterpret_cast<LPARAM>(&ids));
    return ids;
  }
  DeskBar* bar = nullptr;
  std::vector<HWND> posted;
  bool madeOutline = false;
};

// Presses the left button at the first point, waits until `captured` has the mouse (the drag
// loop runs), moves through the other points, runs `held` with the button still down and lets
// go at the last point; this thread answers its windows meanwhile. False when the drag never
// took the mouse.
inline bool DragWithTheMouse(HWND captured, const std::vector<POINT>& path, const std::function<void()>& held = {}) {
  std::atomic<bool> finished{false}, took{false};
  std::thread hand([&] {
    vrplat::ui::MouseButton(path.front().x, path.front().y, vrplat::ui::kLeftButton, true);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetCapture() != captured && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    took = GetCapture() == captured;
    for (size_t i = 1; i < path.size(); ++i) vrplat::ui::MouseMove(path[i].x, path[i].y);
    if (held && took) held();
    vrplat::ui::MouseButton(path.back().x, path.back().y, vrplat::ui::kLeftButton, false);
    finished = true;
  });
  while (!finished) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  hand.join();
  Pump();
  return took;
}

}  // namespace deskbar_fixture
