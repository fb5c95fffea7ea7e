// The size grip of DrawFrameControl: diagonal stripes towards its corner, kept inside its
// rectangle, mirrored for the left-hand grip, and drawn over what is there when
// transparent.
#include <gtest/gtest.h>
#include <map>
#include "testsupport/canvas.h"

using namespace vrtest;

namespace framecontrol_test {

constexpr COLORREF kFace = RGB(212, 208, 200), kShadow = RGB(128, 128, 128), kHighlight = RGB(255, 255, 255);

DWORD WINAPI Scheme(int index) {
  switch (index) {
    case 20: return kHighlight;
    case 16:
    case 17: return kShadow;  // shadow, grey text
    default: return kFace;
  }
}

// Every anti-diagonal (or diagonal) of the rectangle has one colour; the colours seen.
std::map<COLORREF, int> StripeColours(const Canvas& c, const RECT& r, bool mirrored, bool& uniform) {
  std::map<int, COLORREF> byLine;
  std::map<COLORREF, int> seen;
  uniform = true;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      int line = mirrored ? (x - r.left) + (r.bottom - 1 - y) : (r.right - 1 - x) + (r.bottom - 1 - y);
      COLORREF colour = c.At(x, y);
      ++seen[colour];
      auto it = byLine.find(line);
      if (it == byLine.end())
        byLine[line] = colour;
      else if (it->second != colour)
        uniform = false;
    }
  }
  return seen;
}

TEST(FrameControls, SizeGripStripesStayInsideTheirRectangle) {
  vrplat::gdi::SetSystemColourSource(&Scheme);
  for (UINT kind : {UINT(DFCS_SCROLLSIZEGRIP), UINT(DFCS_SCROLLSIZEGRIPRIGHT)}) {
    SCOPED_TRACE(kind);
    Canvas canvas(36, 36);
    RECT r{10, 10, 26, 26};
    ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_SCROLL, kind));
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 36; ++x) {
        if (x < 10 || x >= 26 || y < 10 || y >= 26) {
          ASSERT_EQ(canvas.At(x, y), kWhite) << x << "," << y;
        }
      }
    bool uniform = false;
    std::map<COLORREF, int> seen = StripeColours(canvas, r, kind == DFCS_SCROLLSIZEGRIPRIGHT, uniform);
    EXPECT_TRUE(uniform);
    EXPECT_GT(seen[kHighlight], 10);
    EXPECT_GT(seen[kShadow], 20);
    EXPECT_GT(seen[kFace], 50);
    EXPECT_EQ(canvas.At(10, 10), kFace);  // the far corner is plain face
    // The stripes sit in the half towards the grip's corner.
    COLORREF corner = kind == DFCS_SCROLLSIZEGRIP ? canvas.At(23, 23) : canvas.At(12, 23);
    EXPECT_NE(corner, kFace);
  }
  // Transparent: only the stripes are drawn.
  Canvas canvas(16, 16);
  RECT r{0, 0, 16, 16};
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP | DFCS_TRANSPARENT));
  EXPECT_EQ(canvas.Count(kFace), 0);
  EXPECT_GT(canvas.Count(kShadow), 20);
  EXPECT_EQ(canvas.At(0, 0), kWhite);
}

}  // namespace framecontrol_test

namespace framecontrol_test {

// The third state of a check box: a grey check on a dither of face and highlight.
TEST(FrameControls, ThreeStateCheckBoxIsDithered) {
  vrplat::gdi::SetSystemColourSource(&Scheme);
  Canvas canvas(13, 13);
  RECT r{0, 0, 13, 13};
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_BUTTON, DFCS_BUTTON3STATE | DFCS_CHECKED));
  EXPECT_NE(canvas.At(2, 2), canvas.At(3, 2));  // neighbours differ
  EXPECT_EQ(canvas.At(2, 2), canvas.At(3, 3));
  for (COLORREF c : {canvas.At(2, 2), canvas.At(3, 2)}) EXPECT_TRUE(c == kFace || c == kHighlight);
  int check = 0;
  for (int y = 2; y < 11; ++y)
    for (int x = 2; x < 11; ++x) check += canvas.At(x, y) == kShadow;
  EXPECT_GT(check, 10);  // the grey check
  // Unchecked, it is a plain box.
  canvas.Clear();
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_BUTTON, DFCS_BUTTON3STATE));
  EXPECT_EQ(canvas.At(2, 2), canvas.At(3, 2));
}

}  // namespace framecontrol_test
