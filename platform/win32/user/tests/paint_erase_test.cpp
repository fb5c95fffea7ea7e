// Erasing asked for before BeginPaint (GetUpdateRgn, GetUpdateRect, RDW_ERASENOW), and how
// often WM_PAINT comes when the window validates in other ways or not at all.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

#include "testsupport/topwindow.h"

namespace paint_erase_test {

const char* const kClass = "VrPaintEraseWindow";

enum class PaintWay { BeginEnd, ValidateOnly, Nothing };

struct Behaviour {
  LRESULT eraseAnswer = 1;
  PaintWay paint = PaintWay::BeginEnd;
};
Behaviour behaviour;
int erases = 0;
int paints = 0;
std::vector<BOOL> fErase;  // of each BeginPaint

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: ++erases; return behaviour.eraseAnswer;
    case WM_PAINT: {
      ++paints;
      if (behaviour.paint == PaintWay::BeginEnd) {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        fErase.push_back(ps.fErase);
        EndPaint(window, &ps);
      } else if (behaviour.paint == PaintWay::ValidateOnly) {
        ValidateRect(window, nullptr);
      }
      return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

class PaintErase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.registered());
    behaviour = Behaviour{};
    window = windows_.Make("Erase", WS_POPUP | WS_VISIBLE, 10, 10, 120, 80);
    ASSERT_NE(window, nullptr);
    Drain();
    erases = paints = 0;
    fErase.clear();
  }
  void TearDown() override {
    windows_.DestroyAll();
    Drain();
    EXPECT_TRUE(windows_.Close());
  }
  // Dispatches what the queue holds, at most `limit` messages (a window that never
  // validates keeps WM_PAINT coming).
  static int Drain(int limit = 50) {
    MSG msg;
    int count = 0;
    while (count < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageA(&msg);
      ++count;
    }
    return count;
  }
  testsupport::TopWindows windows_{kClass, Proc};
  HWND window = nullptr;
};

// WM_ERASEBKGND sent before the paint is not sent again by BeginPaint; when the window
// answered that it did not erase, BeginPaint's fErase tells it to.
TEST_F(PaintErase, EraseAskedBeforeThePaintIsRememberedByBeginPaint) {
  struct Case {
    const char* how;
    LRESULT eraseAnswer;
    int erasesBefore;  // WM_ERASEBKGND before the paint
    int erasesInAll;
    BOOL fErase;
  };
  const Case cases[] = {
      {"GetUpdateRgn erase, erased", 1, 1, 1, FALSE},
      {"GetUpdateRgn erase, not erased", 0, 1, 1, TRUE},
      {"GetUpdateRect erase, not erased", 0, 1, 1, TRUE},
      {"RDW_ERASENOW, not erased", 0, 1, 1, TRUE},
      {"GetUpdateRgn without erase, not erased", 0, 0, 1, TRUE},
      {"GetUpdateRgn without erase, erased", 1, 0, 1, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    behaviour.eraseAnswer = c.eraseAnswer;
    erases = paints = 0;
    fErase.clear();
    RECT part{5, 5, 40, 30};
    ASSERT_TRUE(InvalidateRect(window, &part, TRUE));
    std::string how = c.how;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (how.rfind("GetUpdateRgn erase", 0) == 0) {
      EXPECT_EQ(GetUpdateRgn(window, region, TRUE), SIMPLEREGION);
    } else if (how.rfind("GetUpdateRect", 0) == 0) {
      RECT r;
      EXPECT_TRUE(GetUpdateRect(window, &r, TRUE));
    } else if (how.rfind("RDW_ERASENOW", 0) == 0) {
      EXPECT_TRUE(RedrawWindow(window, nullptr, nullptr, RDW_ERASENOW));
    } else {
      EXPECT_EQ(GetUpdateRgn(window, region, FALSE), SIMPLEREGION);
    }
    // The region answered is still the whole update region, in client coordinates.
    RECT box{};
    GetRgnBox(region, &box);
    if (how.rfind("GetUpdateRgn", 0) == 0) EXPECT_TRUE(EqualRect(&box, &part));
    DeleteObject(region);
    EXPECT_EQ(erases, c.erasesBefore);
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(erases, c.erasesInAll);
    ASSERT_EQ(fErase.size(), 1u);
    EXPECT_EQ(fErase[0], c.fErase);
    // Once painted, nothing is left to erase.
    ASSERT_TRUE(InvalidateRect(window, &part, FALSE));
    EXPECT_TRUE(UpdateWindow(window));
    ASSERT_EQ(fErase.size(), 2u);
    EXPECT_EQ(fErase[1], FALSE);
  }
}

// A paint asked for with RDW_INTERNALPAINT comes once, however the window answers it; an
// update region brings WM_PAINT again until it is validated.
TEST_F(PaintErase, HowOftenWmPaintComes) {
  struct Case {
    const char* how;
    UINT flags;
    PaintWay paint;
    bool updateWindowFirst;
    int paints;  // WM_PAINT dispatched, at most 5 looked for
  };
  const Case cases[] = {
      {"internal, ignored", RDW_INTERNALPAINT, PaintWay::Nothing, false, 1},
      {"internal, sent by UpdateWindow and ignored", RDW_INTERNALPAINT, PaintWay::Nothing, true, 1},
      {"internal and invalid, validated without BeginPaint", RDW_INTERNALPAINT | RDW_INVALIDATE,
       PaintWay::ValidateOnly, false, 1},
      {"internal and invalid, sent by UpdateWindow and validated", RDW_INTERNALPAINT | RDW_INVALIDATE,
       PaintWay::ValidateOnly, true, 1},
      {"invalid, BeginPaint", RDW_INVALIDATE, PaintWay::BeginEnd, false, 1},
      {"invalid, ignored", RDW_INVALIDATE, PaintWay::Nothing, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    behaviour.paint = c.paint;
    paints = 0;
    ASSERT_TRUE(RedrawWindow(window, nullptr, nullptr, c.flags));
    if (c.updateWindowFirst) EXPECT_TRUE(UpdateWindow(window));
    for (int i = 0; i < 5; ++i) {
      MSG msg;
      if (!PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE)) break;
      DispatchMessageA(&msg);
    }
    EXPECT_EQ(paints, c.paints);
    ValidateRect(window, nullptr);
    Drain();
  }
}

}  // namespace paint_erase_test
