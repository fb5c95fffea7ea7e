// Paint sequences of a window whose frame waits to be drawn: what GetUpdateRgn and
// GetUpdateRect with erasing send, and what comes from the queue and UpdateWindow once the
// client area is validated and only the frame is left.
#include <gtest/gtest.h>
#include <ostream>
#include <vector>
#include <windows.h>

#include "testsupport/topwindow.h"

namespace paint_frame_test {

const char* const kClass = "VrPaintFrameWindow";

enum class PaintWay { BeginEnd, ValidateOnly };
PaintWay paintWay = PaintWay::BeginEnd;
std::vector<UINT> seen;  // WM_NCPAINT, WM_ERASEBKGND and WM_PAINT, in the order they came

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCPAINT:
    case WM_ERASEBKGND: seen.push_back(message); break;
    case WM_PAINT: {
      seen.push_back(message);
      if (paintWay == PaintWay::ValidateOnly) {
        ValidateRect(window, nullptr);
      } else {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
      }
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

const char* Name(UINT message) {
  switch (message) {
    case WM_NCPAINT: return "WM_NCPAINT";
    case WM_ERASEBKGND: return "WM_ERASEBKGND";
    case WM_PAINT: return "WM_PAINT";
    default: return "?";
  }
}
std::string Text(const std::vector<UINT>& messages) {
  std::string out;
  for (UINT m : messages) out += std::string(out.empty() ? "" : " ") + Name(m);
  return out;
}

class PaintFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.registered());
    paintWay = PaintWay::BeginEnd;
    window = windows_.Make("Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 150);
    ASSERT_NE(window, nullptr);
    Drain();
    seen.clear();
  }
  void TearDown() override {
    windows_.DestroyAll();
    Drain();
    EXPECT_TRUE(windows_.Close());
  }
  // Dispatches what the queue holds, at most `limit` messages (a paint that is never
  // validated keeps coming).
  static void Drain(int limit = 10) {
    MSG msg;
    for (int count = 0; count < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++count) DispatchMessageA(&msg);
  }
  testsupport::TopWindows windows_{kClass, Proc};
  HWND window = nullptr;
};

TEST_F(PaintFrame, Sequences) {
  enum class Act { None, UpdateRgnErase, UpdateRgnKeep, UpdateRectErase, UpdateWindow };
  struct Case {
    const char* how;
    UINT flags;             // of the RedrawWindow that makes the update
    bool validateClient;    // ValidateRect(window, nullptr) next
    PaintWay paint;
    Act act;
    int region;             // what GetUpdateRgn answers (or GetUpdateRect, as 1 or 0)
    std::vector<UINT> during;  // sent by the act
    std::vector<UINT> after;   // dispatched from the queue afterwards
  };
  const UINT frame = RDW_INVALIDATE | RDW_FRAME | RDW_ERASE;
  const Case cases[] = {
      {"frame and client, GetUpdateRgn erasing", frame, false, PaintWay::BeginEnd, Act::UpdateRgnErase, SIMPLEREGION,
       {WM_NCPAINT, WM_ERASEBKGND}, {WM_PAINT}},
      {"frame and client, GetUpdateRgn not erasing", frame, false, PaintWay::BeginEnd, Act::UpdateRgnKeep,
       SIMPLEREGION, {}, {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}},
      {"frame and client, GetUpdateRect erasing", frame, false, PaintWay::BeginEnd, Act::UpdateRectErase, 1,
       {WM_NCPAINT, WM_ERASEBKGND}, {WM_PAINT}},
      {"frame alone, GetUpdateRgn erasing", frame, true, PaintWay::BeginEnd, Act::UpdateRgnErase, NULLREGION,
       {WM_NCPAINT}, {}},
      {"frame alone, GetUpdateRect erasing", frame, true, PaintWay::BeginEnd, Act::UpdateRectErase, 0, {WM_NCPAINT},
       {}},
      {"frame alone, GetUpdateRgn not erasing", frame, true, PaintWay::BeginEnd, Act::UpdateRgnKeep, NULLREGION, {},
       {WM_NCPAINT}},
      {"frame alone, from the queue", RDW_INVALIDATE | RDW_FRAME, true, PaintWay::BeginEnd, Act::None, 0, {},
       {WM_NCPAINT}},
      {"frame alone, UpdateWindow", frame, true, PaintWay::BeginEnd, Act::UpdateWindow, 0, {WM_NCPAINT}, {}},
      {"frame and client, WM_PAINT validates without BeginPaint", RDW_INVALIDATE | RDW_FRAME, false,
       PaintWay::ValidateOnly, Act::None, 0, {}, {WM_PAINT, WM_NCPAINT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    paintWay = c.paint;
    ASSERT_TRUE(RedrawWindow(window, nullptr, nullptr, c.flags));
    if (c.validateClient) {
      ASSERT_TRUE(ValidateRect(window, nullptr));
    }
    seen.clear();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    RECT rect{};
    switch (c.act) {
      case Act::None: break;
      case Act::UpdateRgnErase: EXPECT_EQ(GetUpdateRgn(window, region, TRUE), c.region); break;
      case Act::UpdateRgnKeep: EXPECT_EQ(GetUpdateRgn(window, region, FALSE), c.region); break;
      case Act::UpdateRectErase: EXPECT_EQ(GetUpdateRect(window, &rect, TRUE), c.region); break;
      case Act::UpdateWindow: EXPECT_TRUE(UpdateWindow(window)); break;
    }
    DeleteObject(region);
    EXPECT_EQ(Text(seen), Text(c.during));
    seen.clear();
    Drain();
    EXPECT_EQ(Text(seen), Text(c.after));
    // Nothing is left to paint.
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ValidateRect(window, nullptr);
    Drain();
  }
}

}  // namespace paint_frame_test
