// Dragging a window with the mouse: the corner the drag ends at, kept within the screen, in the
// outline and the solid looks; the window itself stays where it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "coresvc/drawprim.h"
#include "win32/gdi.h"
#include "win32/uiinput.h"
#include "win32/user.h"

namespace trackmouse_test {

// A hand on another thread gives the moves and the button-up of a drag, again and again until the
// drag has ended: the solid look handles every message waiting before its loop starts, so a
// round given too early is lost, and the next one ends the drag at the same place.
struct Hand {
  std::atomic<bool> done{false}, finished{false};
  std::thread thread;
  explicit Hand(std::vector<POINT> moves) {
    thread = std::thread([this, moves] {
      while (!done) {
        for (POINT p : moves) vrplat::ui::MouseMove(p.x, p.y);
        vrplat::ui::MouseButton(moves.back().x, moves.back().y, vrplat::ui::kLeftButton, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      finished = true;
    });
  }
  // The hand's input sends messages to this thread's window: they are answered while it stops.
  ~Hand() {
    done = true;
    while (!finished) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.join();
    pump();  // the rounds given after the drag ended
  }
  static void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
};

TEST(TrackMouse, TheCornerFollowsTheMouseWithinTheScreen) {
  HWND w =
      CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 80, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  HDC screen = GetDC(nullptr);
  int screenWidth = GetDeviceCaps(screen, HORZRES), screenHeight = GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  struct Case {
    BOOL solid;
    std::vector<POINT> moves;
    POINT corner;
  } cases[] = {
      {FALSE, {{170, 130}, {230, 160}}, {160, 140}},
      {TRUE, {{170, 130}, {230, 160}}, {160, 140}},
      // Past the right and the lower edge the corner stops at the screen less the window.
      {FALSE, {{screenWidth + 500, screenHeight + 500}}, {screenWidth - 200, screenHeight - 80}},
      // Past the left and the upper edge: 0.
      {TRUE, {{-400, 20}, {-50, -300}}, {0, 0}},
  };
  for (const Case& c : cases) {
    POINT at{170, 120};  // the mouse 70 right of and 20 below the corner
    {
      SetCapture(w);  // as the button-down that starts a drag would
      Hand hand(c.moves);
      EXPECT_EQ(UIpinTrackMouse(w, &at, c.solid), 0);
    }
    EXPECT_EQ(at.x, c.corner.x) << c.solid;
    EXPECT_EQ(at.y, c.corner.y) << c.solid;
    EXPECT_EQ(GetCapture(), nullptr);
    RECT place{};
    GetWindowRect(w, &place);
    EXPECT_EQ(place.left, 100);  // the caller moves the window
    EXPECT_TRUE(IsWindowVisible(w));
  }
  // Not a window: nothing happens.
  POINT p{5, 5};
  EXPECT_EQ(UIpinTrackMouse(nullptr, &p, TRUE), 0);
  EXPECT_EQ(p.x, 5);
  DestroyWindow(w);
}

}  // namespace trackmouse_test
