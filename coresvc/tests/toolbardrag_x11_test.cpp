// The tracer toolbar dragged on a virtual X server: the press and the moves come from the X
// display through the presenter, and the X server's picture taken while the button is down
// shows the drag frame over the frame window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "deskbarfixture.h"
#include "vrplat/presenter.h"
#include "win32/testhooks.h"

#include "testsupport/xvfb.h"

namespace toolbardrag_x11_test {

using namespace deskbar_fixture;

// One X server serves the whole suite. The environment is switched to it before the first test
// runs, and headless mode is put back at the end for later suites in the same process.
class ToolbarOnX : public DeskBarTest {
 protected:
  static void SetUpTestSuite() {
    // A failed start leaves the server without a display, which SetUp takes as the sign to skip.
    if (!testsupport::Xvfb::Installed() || !server.Start(261, 360, "1024x768x24")) return;
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("VANDREL_DISPLAY", "x11", 1);
    unsetenv("VANDREL_HEADLESS");
  }
  static void TearDownTestSuite() {
    // The presenter stops first, while the server it draws to is still running.
    vrplat::presenter::Stop();
    server.Stop();
    unsetenv("VANDREL_DISPLAY");
    setenv("VANDREL_HEADLESS", "1", 1);
  }
  void SetUp() override {
    if (server.display() == nullptr) GTEST_SKIP() << "no virtual X server";
    DeskBarTest::SetUp();
  }

  static testsupport::Xvfb server;
};

testsupport::Xvfb ToolbarOnX::server;

// The X server's screen as a PNG file.
bool SaveScreen(Display* display, const std::string& path) {
  int width = DisplayWidth(display, DefaultScreen(display)), height = DisplayHeight(display, DefaultScreen(display));
  std::vector<uint32_t> screen = testsupport::RootPixels(display, 0, 0, width, height);
  if (screen.empty()) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, so its first row is the top of the screen, as in
  // the pixels read.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return false;
  // At 32 bits a pixel the rows have no padding, so one copy fills the bitmap: 1024 x 768 x 4 =
  // 3145728 bytes.
  std::memcpy(bits, screen.data(), screen.size() * 4);
  bool saved = vrplat::SaveBitmapPng(bitmap, path.c_str());
  DeleteObject(bitmap);
  return saved;
}

// A press, a move with the button down or a release at a point of the X window, as the server
// would give it.
void Send(Display* display, ::Window xid, int type, int x, int y) {
  XEvent event{};
  event.xany.type = type;
  // Motion and button events are separate structures with the same field names, so a generic
  // lambda fills either.
  auto at = [&](auto& e) {
    e.display = display;
    e.window = xid;
    e.root = DefaultRootWindow(display);
    e.x = x;
    e.y = y;
    e.same_screen = True;
  };
  if (type == MotionNotify) {
    at(event.xmotion);
    event.xmotion.state = Button1Mask;
  } else {
    at(event.xbutton);
    event.xbutton.button = Button1;
  }
  long mask = type == MotionNotify ? PointerMotionMask : type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
  XSendEvent(display, xid, False, mask, &event);
  // Waits until the server has processed the event, so successive calls keep their order.
  XSync(display, False);
}

TEST_F(ToolbarOnX, TheDragFrameShowsOnTheDisplayWhileTheButtonIsDown) {
  ButtonToolbar* t = DockedTracerToolbarToDrag();
  ASSERT_NE(nullptr, t);
  Display* display = server.display();
  ::Window xid = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The X window appears only after messages are pumped and a picture is presented, so both are
  // repeated until it shows or 20 seconds pass.
  while ((xid = testsupport::XWindowShowing(display, desk->window())) == 0 && std::chrono::steady_clock::now() < deadline) {
    Pump();
    vrplat::presenter::Present();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(0u, xid) << "the frame is not on the display";
  for (int i = 0; i < 20; ++i) {
    Pump();
    vrplat::presenter::Present();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  RECT frame, start;
  GetWindowRect(desk->window(), &frame);
  GetWindowRect(t->window, &start);
  POINT press = {start.left + 208 - frame.left, start.top + 10 - frame.top};  // in the X window
  const int dx = 60, dy = 220;
  // The floating frame's top edge, where it will be drawn: the window's corner moved as the cursor.
  int edgeX = start.left + dx + 8, edgeY = start.top + dy + 1;
  std::vector<uint32_t> before = testsupport::RootPixels(display, edgeX, edgeY, 32, 1);
  ASSERT_EQ(32u, before.size());

  std::atomic<bool> finished{false};
  int inverted = 0, other = 0;
  bool saved = false;
  // The input comes from a second thread because this one must handle the messages it causes.
  // While the hand runs, only it uses the display connection. The plain counters are read after
  // the join.
  std::thread hand([&] {
    Send(display, xid, ButtonPress, press.x, press.y);
    // The moves count once the drag loop has the mouse.
    auto taken = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetCapture() != t->window && std::chrono::steady_clock::now() < taken)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (int step = 1; step <= 4; ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      // Multiplying before dividing gives exact steps of (15, 55), and the last one lands on (60,
      // 220), the point of the release.
      Send(display, xid, MotionNotify, press.x + dx * step / 4, press.y + dy * step / 4);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::vector<uint32_t> now = testsupport::RootPixels(display, edgeX, edgeY, 32, 1);
      // Counts start afresh for each picture, so the result describes the last one alone.
      inverted = other = 0;
      for (size_t i = 0; i < now.size(); ++i) {
        // The XOR flips the three colour bytes and leaves the top byte: 0x00FFFFFF becomes 0.
        // Unchanged pixels are in neither count.
        if (now[i] == (before[i] ^ 0x00FFFFFFu)) ++inverted;
        else if (now[i] != before[i]) ++other;
      }
    } while (inverted < 16 && std::chrono::steady_clock::now() < until);
    if (const char* out = std::getenv("VR_TEST_OUTPUT")) saved = SaveScreen(display, std::string(out) + "/toolbar_drag_x11.png");
    // The button is released even after a timeout, so a missing frame fails the checks below
    // without leaving the drag open.
    Send(display, xid, ButtonRelease, press.x + dx, press.y + dy);
    finished = true;
  });
  // Joining at once would leave the press unhandled, so messages are pumped until the hand is
  // done.
  while (!finished) {
    Pump();
    vrplat::presenter::Present();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  hand.join();
  // The release may still be waiting in the queue when the hand ends, so the drop gets up to 50
  // more rounds.
  for (int i = 0; i < 50 && !(t->flags & TBF_FLOATING); ++i) {
    Pump();
    vrplat::presenter::Present();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(16, inverted) << "every other pixel of the frame's edge is inverted on the display";
  // With 16 of the 32 pixels inverted, the other 16 must be just as they were before the drag.
  EXPECT_EQ(0, other);
  if (std::getenv("VR_TEST_OUTPUT")) EXPECT_TRUE(saved);
  EXPECT_TRUE(t->flags & TBF_FLOATING) << "the drop floats the toolbar";
}

}  // namespace toolbardrag_x11_test
