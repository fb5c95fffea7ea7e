// Edges, focus rectangles and control frames in the system colours.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "testsupport/canvas.h"

using namespace vrtest;

namespace draw3d_test {

constexpr COLORREF kFace = RGB(212, 208, 200), kShadow = RGB(128, 128, 128), kDark = RGB(64, 64, 64),
                   kLight = RGB(255, 255, 255);

// The system colours of the classic scheme, as the window manager answers them.
DWORD WINAPI Scheme(int index) {
  switch (index) {
    case 5:
    case 14:
    case 20: return kLight;
    case 16:
    case 17: return kShadow;
    case 21: return kDark;
    case 6:
    case 7:
    case 8:
    case 18:
    case 23: return kBlack;
    case 22: return RGB(212, 208, 200);
    default: return kFace;
  }
}

class Edges : public ::testing::Test {
 protected:
  void SetUp() override { vrplat::gdi::SetSystemColourSource(&Scheme); }
};

TEST_F(Edges, RaisedSunkenAndTheirFlags) {
  Canvas canvas(8, 6);
  RECT r{0, 0, 8, 6};
  ASSERT_TRUE(DrawEdge(canvas.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
  // Outer ring: shadow at the top and left, highlight at the bottom and right, which also
  // take the top-right and bottom-left corners. Inner ring: dark shadow and light.
  EXPECT_EQ(canvas.At(0, 0), kShadow);
  EXPECT_EQ(canvas.At(6, 0), kShadow);
  EXPECT_EQ(canvas.At(7, 0), kLight);
  EXPECT_EQ(canvas.At(0, 5), kLight);
  EXPECT_EQ(canvas.At(7, 5), kLight);
  EXPECT_EQ(canvas.At(1, 1), kDark);
  EXPECT_EQ(canvas.At(6, 1), RGB(212, 208, 200));
  EXPECT_EQ(canvas.At(3, 3), kFace);  // BF_MIDDLE
  EXPECT_EQ(r.left, 2);               // BF_ADJUST: the rectangle inside both rings
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 6);
  EXPECT_EQ(r.bottom, 4);
  // Raised: light outside at the top-left, dark shadow outside at the bottom-right.
  canvas.Clear();
  r = RECT{0, 0, 8, 6};
  ASSERT_TRUE(DrawEdge(canvas.dc, &r, EDGE_RAISED, BF_RECT));
  EXPECT_EQ(canvas.At(0, 0), RGB(212, 208, 200));
  EXPECT_EQ(canvas.At(1, 1), kLight);
  EXPECT_EQ(canvas.At(7, 5), kDark);
  EXPECT_EQ(canvas.At(6, 4), kShadow);
  EXPECT_EQ(canvas.At(3, 3), kWhite);  // no BF_MIDDLE
  EXPECT_EQ(r.right, 8);               // no BF_ADJUST
  // Only the sides asked for; flat and mono edges.
  canvas.Clear();
  r = RECT{0, 0, 8, 6};
  ASSERT_TRUE(DrawEdge(canvas.dc, &r, BDR_SUNKENOUTER, BF_BOTTOM | BF_ADJUST));
  EXPECT_EQ(canvas.Count(kLight), 48);
  EXPECT_EQ(r.bottom, 5);
  EXPECT_EQ(r.top, 0);
  canvas.Clear();
  r = RECT{0, 0, 8, 6};
  ASSERT_TRUE(DrawEdge(canvas.dc, &r, EDGE_SUNKEN, BF_RECT | BF_FLAT));
  EXPECT_EQ(canvas.At(0, 0), kShadow);
  EXPECT_EQ(canvas.At(7, 5), kShadow);
  EXPECT_EQ(canvas.At(1, 1), kFace);
  r = RECT{0, 0, 8, 6};
  ASSERT_TRUE(DrawEdge(canvas.dc, &r, EDGE_SUNKEN, BF_RECT | BF_MONO));
  EXPECT_EQ(canvas.At(7, 5), kBlack);
  EXPECT_FALSE(DrawEdge(canvas.dc, nullptr, EDGE_SUNKEN, BF_RECT));
}

// Every ring colour told apart: highlight H, light L, face F, shadow S, dark shadow D,
// frame K, window W; '.' is the untouched background.
DWORD WINAPI Distinct(int index) {
  switch (index) {
    case 20: return RGB(255, 255, 255);
    case 22: return RGB(230, 230, 230);
    case 16: return RGB(128, 128, 128);
    case 21: return RGB(64, 64, 64);
    case 6: return RGB(0, 0, 0);
    case 5: return RGB(250, 250, 200);
    default: return RGB(212, 208, 200);
  }
}

std::string Letters(const Canvas& canvas) {
  std::string out;
  for (int y = 0; y < canvas.h; ++y) {
    for (int x = 0; x < canvas.w; ++x) {
      switch (canvas.At(x, y)) {
        case RGB(255, 255, 255): out += 'H'; break;
        case RGB(230, 230, 230): out += 'L'; break;
        case RGB(212, 208, 200): out += 'F'; break;
        case RGB(128, 128, 128): out += 'S'; break;
        case RGB(64, 64, 64): out += 'D'; break;
        case RGB(0, 0, 0): out += 'K'; break;
        case RGB(250, 250, 200): out += 'W'; break;
        default: out += '.'; break;
      }
    }
    out += '\n';
  }
  return out;
}

TEST_F(Edges, DiagonalEdgesRunFromCornerToCorner) {
  vrplat::gdi::SetSystemColourSource(&Distinct);
  struct Case {
    UINT edge, flags;
    std::string picture;
  } cases[] = {
      // Upwards: the top-left colours, rings towards the lower right.
      {EDGE_RAISED, BF_DIAGONAL_ENDTOPRIGHT | BF_MIDDLE,
       Rows({".....L", "....LH", "...LHF", "..LHFF", ".LHFFF", "LHFFFF"})},
      {EDGE_SUNKEN, BF_DIAGONAL_ENDTOPLEFT, Rows({"SD....", ".SD...", "..SD..", "...SD.", "....SD", ".....S"})},
      // Downwards: the bottom-right colours, rings towards the upper left.
      {EDGE_RAISED, BF_DIAGONAL_ENDBOTTOMLEFT | BF_MIDDLE,
       Rows({"FFFFSD", "FFFSD.", "FFSD..", "FSD...", "SD....", "D....."})},
      {EDGE_SUNKEN, BF_DIAGONAL_ENDBOTTOMRIGHT | BF_SOFT,
       Rows({"H.....", "LH....", ".LH...", "..LH..", "...LH.", "....LH"})},
      {EDGE_ETCHED, BF_DIAGONAL_ENDTOPRIGHT | BF_MONO,
       Rows({".....K", "....KW", "...KW.", "..KW..", ".KW...", "KW...."})},
      // One border only, on a rectangle wider than high: a stepped line between the corners.
      {BDR_RAISEDOUTER, BF_DIAGONAL_ENDBOTTOMRIGHT, Rows({"DD......", "..DD....", "....DD..", "......DD"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << " flags " << std::hex << c.flags);
    int rows = int(std::count(c.picture.begin(), c.picture.end(), '\n'));
    int cols = int(c.picture.find('\n'));
    Canvas canvas(cols, rows);
    for (int i = 0; i < cols * rows; ++i) canvas.pixels[i] = 0x000000FF;  // blue: untouched
    RECT r{0, 0, cols, rows};
    ASSERT_TRUE(DrawEdge(canvas.dc, &r, c.edge, c.flags | BF_ADJUST));
    EXPECT_EQ(Letters(canvas), c.picture);
    EXPECT_EQ(r.right, cols);  // a diagonal leaves the rectangle as it is
  }
}

TEST_F(Edges, FocusRectTwiceRestores) {
  Canvas canvas(9, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) SetPixel(canvas.dc, x, y, RGB(x * 25, y * 30, 99));
  std::vector<uint32_t> before(canvas.pixels, canvas.pixels + 63);
  RECT r{1, 1, 8, 6};
  ASSERT_TRUE(DrawFocusRect(canvas.dc, &r));
  std::vector<uint32_t> once(canvas.pixels, canvas.pixels + 63);
  // Every other pixel of the frame is inverted; the inside is untouched.
  EXPECT_EQ(once[1 * 9 + 1], ~before[1 * 9 + 1] & 0x00FFFFFF);
  EXPECT_EQ(once[1 * 9 + 2], before[1 * 9 + 2]);
  EXPECT_EQ(once[3 * 9 + 4], before[3 * 9 + 4]);
  EXPECT_NE(once, before);
  ASSERT_TRUE(DrawFocusRect(canvas.dc, &r));
  EXPECT_EQ(std::vector<uint32_t>(canvas.pixels, canvas.pixels + 63), before);
}

TEST_F(Edges, SystemColourBrushes) {
  Canvas canvas(4, 4);
  RECT r{0, 0, 4, 4};
  ASSERT_TRUE(FillRect(canvas.dc, &r, reinterpret_cast<HBRUSH>(ULONG_PTR(16 + 1))));  // COLOR_BTNSHADOW + 1
  EXPECT_EQ(canvas.Count(kShadow), 16);
}

TEST_F(Edges, FrameControls) {
  Canvas canvas(16, 16);
  RECT r{0, 0, 16, 16};
  // Push buttons: raised, or sunken when pushed; DFCS_ADJUSTRECT gives the face.
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT));
  EXPECT_EQ(canvas.At(0, 0), kLight);
  EXPECT_EQ(canvas.At(15, 15), kDark);
  EXPECT_EQ(canvas.At(8, 8), kFace);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.right, 14);
  r = RECT{0, 0, 16, 16};
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED));
  EXPECT_EQ(canvas.At(0, 0), kShadow);
  EXPECT_EQ(canvas.At(15, 15), kLight);
  // A check box: a sunken white box, with the check mark when checked, grey when inactive.
  canvas.Clear();
  RECT box{0, 0, 13, 13};
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK));
  EXPECT_EQ(canvas.At(0, 0), kShadow);
  EXPECT_EQ(canvas.At(6, 6), kLight);
  EXPECT_EQ(canvas.Count(kBlack), 0);
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
  int marks = canvas.Count(kBlack);
  EXPECT_EQ(marks, 21);
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE));
  EXPECT_EQ(canvas.Count(kBlack), 0);
  EXPECT_EQ(canvas.Count(kShadow) - 12 * 2 + 1, marks);  // the mark in grey, besides the shadow ring
  EXPECT_EQ(canvas.At(2, 2), kFace);
  // A radio button is round: its corners stay as they were; checked, it has a dot.
  canvas.Clear();
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &box, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED));
  EXPECT_EQ(canvas.At(0, 0), kWhite);
  EXPECT_EQ(canvas.At(11, 11), kWhite);
  EXPECT_EQ(canvas.At(6, 6), kBlack);
  EXPECT_EQ(canvas.At(5, 0), kShadow);
  EXPECT_EQ(canvas.At(5, 11), kLight);
  // Scroll arrows: a triangle in the button text colour, pointing the way asked.
  struct Arrow {
    UINT kind;
    POINT tip, base;
  } arrows[] = {{DFCS_SCROLLUP, {8, 6}, {5, 9}},
                {DFCS_SCROLLDOWN, {8, 10}, {5, 7}},
                {DFCS_SCROLLLEFT, {6, 8}, {9, 5}},
                {DFCS_SCROLLRIGHT, {10, 8}, {7, 5}}};
  for (const Arrow& a : arrows) {
    canvas.Clear();
    r = RECT{0, 0, 16, 16};
    ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_SCROLL, a.kind));
    EXPECT_EQ(canvas.Count(kBlack), 16) << a.kind;
    EXPECT_EQ(canvas.At(a.tip.x, a.tip.y), kBlack) << a.kind;
    EXPECT_EQ(canvas.At(a.base.x, a.base.y), kBlack) << a.kind;
  }
  // Inactive glyphs are grey with a white copy.
  canvas.Clear();
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE));
  EXPECT_EQ(canvas.Count(kBlack), 0);
  // Caption buttons and menu marks draw; an unknown kind is refused.
  for (UINT kind : {DFCS_CAPTIONCLOSE, DFCS_CAPTIONMIN, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE, DFCS_CAPTIONHELP}) {
    canvas.Clear();
    ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_CAPTION, kind));
    EXPECT_GT(canvas.Count(kBlack), 4) << kind;
  }
  for (UINT kind : {DFCS_MENUCHECK, DFCS_MENUBULLET, DFCS_MENUARROW}) {
    canvas.Clear();
    ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_MENU, kind));
    EXPECT_GT(canvas.Count(kBlack), 3) << kind;
    EXPECT_EQ(canvas.At(0, 0), kLight) << kind;
  }
  EXPECT_FALSE(DrawFrameControl(canvas.dc, &r, 9, 0));
}

}  // namespace draw3d_test

namespace draw3d_test {

// The close button of a tool window's small caption (ten pixels square, six inside its frame):
// a cross of two strokes over the whole inside, mirrored both ways (it was cut to a blob of three
// rows).
TEST_F(Edges, SmallCloseButtonDrawsAWholeCross) {
  Canvas canvas(20, 20);
  RECT r{0, 0, 10, 10};
  ASSERT_TRUE(DrawFrameControl(canvas.dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE));
  std::string rows;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) rows += canvas.At(x, y) == kBlack ? '#' : '.';
    rows += '\n';
  }
  EXPECT_EQ(
      "..........\n"
      "..........\n"
      "..##..##..\n"
      "...####...\n"
      "....##....\n"
      "...####...\n"
      "..##..##..\n"
      "..........\n"
      "..........\n"
      "..........\n",
      rows);
}

}  // namespace draw3d_test
