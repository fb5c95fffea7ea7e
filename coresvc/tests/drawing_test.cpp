// The drawing primitives: boxes and the space their frames take, arcs, system colours, the
// caret hide count, scroll-bar arrows and pages, off-screen records and outline rectangles.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "coresvc/appstate.h"
#include "coresvc/drawprim.h"
#include "coresvc/startup.h"
#include "deskfixture.h"
#include "testsupport/canvas.h"
#include "testsupport/hostfiles.h"
#include "uidriver/uidriver.h"

namespace drawing_test {

constexpr DWORD kWhite = 0xFFFFFF;

// A memory context over a white 32-bit picture, its pixels read as the section holds them
// (0x00RRGGBB).
struct Canvas : vrtest::Canvas {
  using vrtest::Canvas::Canvas;
  DWORD At(int x, int y) const { return pixels[y * w + x] & 0xFFFFFF; }
  int Painted() const {
    int n = 0;
    for (int i = 0; i < w * h; ++i) n += (pixels[i] & 0xFFFFFF) != kWhite;
    return n;
  }
  std::vector<DWORD> Copy() const { return std::vector<DWORD>(pixels, pixels + w * h); }
};

// A temporary rectangle for a call that takes a pointer.
const RECT* ptr(const RECT& r) { return &r; }

DWORD Quad(COLORREF c) { return DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c); }

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override { InitSRV(); }
  void TearDown() override { ExitSRV(); }
};

TEST_F(Drawing, BoxesAndTheSpaceTheirFramesTake) {
  Canvas c(40, 40);
  FrameRec thin{0, 0x000000, 1};
  FrameRec zero{0, 0x000000, 0};
  RECT a{5, 5, 15, 15}, b{5, 5, 15, 15};
  DrawBox(c.dc, &a, 0x00FF00, 0, 0, thin);
  int one = c.Painted();
  c.Clear();
  DrawBox(c.dc, &b, 0x00FF00, 0, 0, zero);
  int widened = c.Painted();
  EXPECT_EQ(100, one);
  EXPECT_EQ(121, widened);  // one more column and row
  EXPECT_EQ(16, b.right);

  // A transparent white box without a pattern draws its frame bands only.
  c.Clear();
  for (int i = 0; i < 40 * 40; ++i) c.pixels[i] = 0x123456;
  RECT t{5, 5, 25, 25};
  FrameRec band{0, 0x0000FF, 2};
  DrawBox(c.dc, &t, COLOUR_TRANSPARENT | 0xFFFFFF, 0, 0, band);
  EXPECT_EQ(0x123456u, c.At(15, 15));  // the inside untouched
  EXPECT_EQ(0xFF0000u, c.At(5, 5));
  EXPECT_EQ(0xFF0000u, c.At(6, 15));
  EXPECT_EQ(0x123456u, c.At(7, 15));

  // A system colour fills in that colour as it is when drawn.
  c.Clear();
  INT index = COLOR_WINDOW;
  COLORREF saved = GetSysColor(COLOR_WINDOW), mauve = RGB(200, 100, 150);
  SetSysColors(1, &index, &mauve);
  RECT f{0, 0, 10, 10};
  DrawBox(c.dc, &f, COLOUR_SYSTEM(COLOR_WINDOW), 0, 0, FrameRec{FRAME_NONE, 0, 1});
  EXPECT_EQ(Quad(mauve), c.At(3, 3));
  SetSysColors(1, &index, &saved);

  // Pattern 8 (a checkerboard of two-pixel cells) draws its set bits in the fill colour.
  c.Clear();
  RECT p{0, 0, 8, 8};
  DrawBox(c.dc, &p, 0x0000FF, 0x00FF00, PATTERN_BYTE(PATTERN_BITMAP, 8), FrameRec{FRAME_NONE, 0, 1});
  EXPECT_NE(c.At(0, 0), c.At(2, 0));
  EXPECT_EQ(c.At(0, 0), c.At(1, 0));

  struct Inner {
    int style;
    RECT after;
    int answer;
  } inner[] = {{0, {11, 11, 89, 89}, 0},      {5, {10, 10, 90, 90}, 0},     {7, {16, 16, 84, 84}, 0},
               {8, {17, 17, 83, 83}, 0},      {9, {11, 11, 85, 85}, 0},     {13, {12, 12, 88, 88}, 0},
               {14, {10, 10, 90, 90}, 33026}, {16, {10, 10, 90, 90}, 33026}};
  for (const Inner& i : inner) {
    RECT r{10, 10, 90, 90};
    EXPECT_EQ(i.answer, UIinnerBox(&r, i.style, 1, 1)) << i.style;
    EXPECT_TRUE(EqualRect(&r, &i.after)) << i.style;
  }
  // Thick-thin: the inner line's outside lies where the inner box begins.
  c.Clear();
  RECT tt{2, 2, 38, 38};
  DrawBox(c.dc, &tt, 0xFFFFFF, 0, 0, FrameRec{FRAME_THICK_THIN, 0, 1});
  EXPECT_EQ(0u, c.At(7, 20));
  EXPECT_EQ(kWhite, c.At(8, 20));
}

TEST_F(Drawing, ArcsEdgesAndPolygons) {
  // The quarter arc from (10, 5) to (0, 0) is the arc of the ellipse in (-10, 0)-(10, 10).
  Canvas arc(30, 20), direct(30, 20);
  SetViewportOrgEx(arc.dc, 12, 4, nullptr);
  SetViewportOrgEx(direct.dc, 12, 4, nullptr);
  FrameRec line{0, 0x000000, 1};
  DrawEllLine(arc.dc, 0, 0, 10, 5, line);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HGDIOBJ old = SelectObject(direct.dc, pen);
  Arc(direct.dc, -10, 0, 10, 10, 10, 5, 0, 0);
  SelectObject(direct.dc, old);
  DeleteObject(pen);
  EXPECT_GT(arc.Painted(), 5);
  EXPECT_EQ(direct.Copy(), arc.Copy());

  // A raised edge: highlight at the top and left, shadow at the bottom and right.
  Canvas e(20, 20);
  RECT r{2, 2, 18, 18};
  UIdraw3dFrame(e.dc, FRAME_RAISED, &r, 2);
  EXPECT_EQ(Quad(coresvc::SystemColour(COLOR_BTNHIGHLIGHT)), e.At(8, 2));
  EXPECT_EQ(Quad(coresvc::SystemColour(COLOR_BTNSHADOW)), e.At(8, 17));
  EXPECT_EQ(kWhite, e.At(8, 8));
  RECT etched{2, 2, 18, 18};
  UIdraw3dFrame(e.dc, FRAME_ETCHED, &etched, 1);
  EXPECT_EQ(3, etched.left);  // the caller's rectangle keeps the inner edge

  Canvas g(20, 20);
  POINT tri[3] = {{2, 2}, {17, 2}, {2, 17}};
  DrawPolygon(g.dc, 0x0000FF, 0, 0, FrameRec{0, 0, 1}, tri, 3, ALTERNATE);
  EXPECT_EQ(0xFF0000u, g.At(5, 5));
  EXPECT_EQ(kWhite, g.At(16, 16));
  RECT norm{10, 8, 2, 1};
  UInormalizeRect(&norm);
  EXPECT_TRUE(EqualRect(&norm, ptr(RECT{2, 1, 10, 8})));
}

TEST_F(Drawing, OutlinesAndOffScreenRecords) {
  Canvas c(30, 30);
  for (int i = 0; i < 30 * 30; ++i) c.pixels[i] = DWORD(i * 2654435761u) & 0xFFFFFF;
  std::vector<DWORD> before = c.Copy();
  RECT backwards{25, 20, 4, 3};
  UIxorRect(c.dc, &backwards);
  EXPECT_NE(before, c.Copy());
  UIxorRect(c.dc, &backwards);
  EXPECT_EQ(before, c.Copy());
  RECT a{1, 1, 10, 10}, b{5, 5, 20, 20};
  UIredrawRect(c.dc, nullptr, &a);
  UIredrawRect(c.dc, &a, &b);
  UIredrawRect(c.dc, &b, nullptr);
  EXPECT_EQ(before, c.Copy());

  BitmapDC off{};
  ASSERT_EQ(0, UIcreateBitmapDC(c.dc, &off, 16, 5));
  BITMAP bm{};
  GetObjectA(off.bitmap, sizeof(bm), &bm);
  EXPECT_EQ(24, bm.bmWidth);
  EXPECT_EQ(8, bm.bmHeight);
  EXPECT_EQ(16, off.width);
  EXPECT_EQ(5, off.height);
  UIpaintRect(off.hdc, ptr(RECT{0, 0, 16, 5}), 0x00FF00);
  RECT copy{0, 0, 16, 5};
  EXPECT_EQ(0, UIdrawBitmap(c.dc, off.hdc, &copy));
  EXPECT_EQ(0x00FF00u, c.At(3, 3));
  UIdeleteBitmapDC(&off);
  EXPECT_EQ(nullptr, off.hdc);
  BitmapDC untouched{reinterpret_cast<HDC>(1), nullptr, nullptr, 7, 7};
  EXPECT_EQ(33026, UIcreateBitmapDC(c.dc, &untouched, 0, 5));
  EXPECT_EQ(7, untouched.width);

  // A classic push button shrinks the caller's rectangle by one on each side.
  SetNewShell(0);
  RECT button{2, 2, 20, 12};
  DrawButton(c.dc, FALSE, &button, 0, 0, 0, 0, 0);
  EXPECT_TRUE(EqualRect(&button, ptr(RECT{3, 3, 19, 11})));
  EXPECT_EQ(Quad(coresvc::SystemColour(COLOR_WINDOWFRAME)), c.At(2, 5));
  SetNewShell(1);
  // Look 5 of a check box names no glyph: nothing is drawn.
  std::vector<DWORD> now = c.Copy();
  RECT check{2, 2, 20, 20};
  DrawButton(c.dc, FALSE, &check, 0, 0, 2, 5, BUTTON_CHECKED);
  EXPECT_EQ(now, c.Copy());
  EXPECT_EQ(0, UIdrawBitmapCenter(c.dc, &check, 106, 0, 0));  // no cells
  EXPECT_EQ(0, UIdrawButton(c.dc, ptr(RECT{0, 0, 30, 14}), "OK", 0));
}

// The glyph looks of the resource library: look 0 cuts the check and radio sheet (24724), look 3
// draws the radio button's layers and the check mark through the masks (31004), and the scaled
// look 0 enlarges the large check images (24720 to 24723). Checked and unchecked differ, and the
// checked ones carry the text colour of their mark.
TEST_F(Drawing, GlyphsOfTheResourceLibrary) {
  struct Case {
    int shell, kind, look;
    BOOL scaled;
  } cases[] = {{0, 2, 0, FALSE}, {0, 1, 0, FALSE}, {1, 2, 3, FALSE},
               {1, 1, 3, FALSE}, {1, 2, 0, TRUE},  {1, 1, 0, TRUE}};
  for (const Case& k : cases) {
    SetNewShell(k.shell);
    Canvas off(40, 40), on(40, 40);
    RECT a{0, 0, 39, 39}, b{0, 0, 39, 39};
    DrawButton(off.dc, k.scaled, &a, 39, 39, k.kind, k.look, 0);
    DrawButton(on.dc, k.scaled, &b, 39, 39, k.kind, k.look, BUTTON_CHECKED);
    EXPECT_GT(off.Painted(), 20) << k.kind << " " << k.look << " " << k.scaled;
    EXPECT_NE(off.Copy(), on.Copy()) << k.kind << " " << k.look << " " << k.scaled;
    int marks = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) marks += on.At(x, y) == Quad(GetSysColor(COLOR_BTNTEXT));
    EXPECT_GT(marks, 3) << k.kind << " " << k.look << " " << k.scaled;
  }
  SetNewShell(1);
}

TEST_F(Drawing, ScrollBarParts) {
  ScrollBarDraw horizontal{}, vertical{};
  vertical.style = SCRL_VERTICAL;
  SCRLdrawInit(nullptr, &horizontal);
  SCRLdrawInit(nullptr, &vertical);
  EXPECT_EQ(UINT(DFCS_SCROLLLEFT), horizontal.firstArrow);
  EXPECT_EQ(UINT(DFCS_SCROLLRIGHT), horizontal.secondArrow);
  EXPECT_EQ(UINT(DFCS_SCROLLUP), vertical.firstArrow);
  EXPECT_EQ(UINT(DFCS_SCROLLDOWN), vertical.secondArrow);

  // Flags 0x11: the second arrow, inactive; 0x20 the first, pushed and flat.
  Canvas inactive(16, 16), pushed(16, 16), expected(16, 16);
  RECT box{0, 0, 16, 16};
  SCRLdrawArrow(inactive.dc, &vertical, &box, 0x11);
  DrawFrameControl(expected.dc, &box, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE);
  EXPECT_EQ(expected.Copy(), inactive.Copy());
  SCRLdrawArrow(pushed.dc, &vertical, &box, 0x20);
  expected.Clear();
  DrawFrameControl(expected.dc, &box, DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED | DFCS_FLAT);
  EXPECT_EQ(expected.Copy(), pushed.Copy());
  Canvas both(16, 16);
  SCRLdrawArrow(both.dc, &vertical, &box, 0x30);  // 0x10 wins over 0x20
  expected.Clear();
  DrawFrameControl(expected.dc, &box, DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE);
  EXPECT_EQ(expected.Copy(), both.Copy());

  // A thumb at the top of the track leaves the upper part unfilled.
  Canvas bar(16, 100);
  RECT track{0, 0, 16, 100}, thumb{0, 0, 16, 20};
  SCRLdrawThumb(bar.dc, &vertical, &track, &thumb);
  EXPECT_TRUE(bar.At(5, 50) != kWhite || bar.At(6, 50) != kWhite);  // the track's dither
  // The page under the new look changes nothing.
  std::vector<DWORD> drawn = bar.Copy();
  SCRLdrawPage(bar.dc, &track, &thumb, 1, 3);
  EXPECT_EQ(drawn, bar.Copy());
  EXPECT_EQ(1, SCRLdrawDestroy(nullptr, &vertical));
  EXPECT_EQ(nullptr, vertical.trackBrush);
  EXPECT_EQ(1, SCRLdrawDestroy(nullptr, &vertical));  // nothing left to delete
  SCRLdrawDestroy(nullptr, &horizontal);

  // The old look inverts the pressed page; twice restores it.
  SetNewShell(0);
  ScrollBarDraw old{};
  old.style = SCRL_VERTICAL;
  SCRLdrawInit(nullptr, &old);
  EXPECT_NE(nullptr, old.faceBrush);
  Canvas page(16, 100);
  SCRLdrawThumb(page.dc, &old, &track, ptr(RECT{0, 40, 16, 60}));
  std::vector<DWORD> plain = page.Copy();
  SCRLdrawPage(page.dc, &track, ptr(RECT{0, 40, 16, 60}), 1, 3);
  EXPECT_NE(plain, page.Copy());
  SCRLdrawPage(page.dc, &track, ptr(RECT{0, 40, 16, 60}), 1, 3);
  EXPECT_EQ(plain, page.Copy());
  SCRLdrawDestroy(nullptr, &old);
  SetNewShell(1);
}

// ---- the caret -----------------------------------------------------------------------------

using Carets = DeskTest;

TEST_F(Carets, NewCaretsFollowTheHideCount) {
  HWND edit =
      CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, desk->window(), nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, edit);
  // Count 0: the caret shows at once (a further show has nothing to undo).
  app->caretHideCount = 0;
  UIcreateCaret(edit, 2, 10);
  EXPECT_FALSE(ShowCaret(edit));
  UIdestroyCaret();
  // Count 2: hidden, and two shows bring it out.
  app->caretHideCount = 2;
  UIcreateCaret(edit, 2, 10);
  EXPECT_TRUE(UIshowCaret(edit));
  EXPECT_TRUE(UIshowCaret(edit));
  EXPECT_EQ(0, app->caretHideCount);
  EXPECT_FALSE(ShowCaret(edit));
  UIdestroyCaret();
  // Count -1: shown (the Windows show call runs twice, the second finds it shown).
  app->caretHideCount = -1;
  UIcreateCaret(edit, 2, 10);
  EXPECT_FALSE(ShowCaret(edit));
  EXPECT_TRUE(UIhideCaret(edit));
  EXPECT_EQ(0, app->caretHideCount);
  UIchangeCaretUse(edit, 1);
  UIchangeCaretUse(edit, 0);
  EXPECT_EQ(0, app->caretHideCount);
  UIdestroyCaret();
  DestroyWindow(edit);
}

// ---- the sheet of every frame, pattern, edge, glyph and scroll-bar part -------------------

void PaintSheet(HDC dc) {
  RECT all{0, 0, 420, 300};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  for (int style = 0; style < 15; ++style) {  // the 15 frame styles
    RECT r{6 + style * 27, 6, 6 + style * 27 + 24, 30};
    DrawBox(dc, &r, 0xE0E0E0, 0, 0, FrameRec{BYTE(style), 0x800000, 1});
  }
  for (int index = 0; index < 22; ++index) {  // the 22 patterns
    RECT r{6 + index * 18, 40, 6 + index * 18 + 16, 56};
    DrawBox(dc, &r, 0xFFFFFF, 0x008000, PATTERN_BYTE(PATTERN_BITMAP, index), FrameRec{FRAME_NONE, 0, 1});
  }
  for (int hatch = 0; hatch < 6; ++hatch) {
    RECT r{6 + hatch * 18, 62, 6 + hatch * 18 + 16, 78};
    DrawBox(dc, &r, 0xFFFFFF, 0x000080, PATTERN_BYTE(PATTERN_HATCH, hatch), FrameRec{0, 0, 1});
  }
  for (int style = FRAME_SUNKEN; style <= FRAME_FIELD_LIGHT; ++style) {  // 3-D edges
    RECT r{6 + (style - FRAME_SUNKEN) * 40, 88, 6 + (style - FRAME_SUNKEN) * 40 + 34, 118};
    UIdraw3dFrame(dc, style, &r, 2);
  }
  RECT ellipse{220, 88, 260, 118};
  DrawEllipse(dc, &ellipse, 0xC0FFC0, 0, 0, FrameRec{0, 0, 2});
  POINT star[5] = {{290, 88}, {300, 118}, {275, 100}, {305, 100}, {280, 118}};
  DrawPolygon(dc, 0xFFC0C0, 0, 0, FrameRec{0, 0, 1}, star, 5, WINDING);
  DrawEllLine(dc, 320, 90, 360, 116, FrameRec{0, 0x0000FF, 1});
  // Button faces and check glyphs in both looks.
  for (int look = 0; look < 2; ++look) {
    SetNewShell(look == 0 ? 1 : 0);
    int y = 128 + look * 40;
    const UINT states[] = {0, BUTTON_PUSHED, BUTTON_CHECKED, BUTTON_CHECKED | BUTTON_PUSHED};
    for (int i = 0; i < 4; ++i) {
      RECT push{6 + i * 50, y, 6 + i * 50 + 44, y + 18};
      DrawButton(dc, FALSE, &push, 0, 0, 0, i & 1, states[i]);
      RECT check{210 + i * 24, y, 210 + i * 24 + 20, y + 18};
      DrawButton(dc, FALSE, &check, 0, 0, 2, 1, states[i]);
      RECT radio{310 + i * 24, y, 310 + i * 24 + 20, y + 18};
      DrawButton(dc, FALSE, &radio, 0, 0, 1, 1, states[i]);
    }
    RECT labelled{6, y + 20, 90, y + 36};
    UIdrawButton(dc, &labelled, "Label", look ? UIBUTTON_PUSHED : 0);
    // Scroll-bar parts: arrows, thumb and track.
    ScrollBarDraw bar{};
    SCRLdrawInit(nullptr, &bar);
    int x = 110;
    RECT first{x, y + 20, x + 16, y + 36}, track{x + 16, y + 20, x + 116, y + 36},
        thumb{x + 46, y + 20, x + 70, y + 36}, second{x + 116, y + 20, x + 132, y + 36};
    SCRLdrawArrow(dc, &bar, &first, look ? 0x20 : 0);
    SCRLdrawThumb(dc, &bar, &track, &thumb);
    SCRLdrawArrow(dc, &bar, &second, 0x11);
    SCRLdrawPage(dc, &track, &thumb, 0, 2);
    SCRLdrawDestroy(nullptr, &bar);
  }
  SetNewShell(1);
}

LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    PaintSheet(dc);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

using Sheet = DeskTest;

TEST_F(Sheet, EveryPartEqualsTheReferencePicture) {
  InitSRV();
  WNDCLASSA wc{};
  wc.lpfnWndProc = SheetProc;
  wc.lpszClassName = "DrawingSheetTest";
  wc.hInstance = GetModuleHandleA(nullptr);
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "DrawingSheetTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 420, 300, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(nullptr, window);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  std::string made = std::string(out ? out : ".") + "/drawing_sheet.png";
  ASSERT_TRUE(vrplat::uidriver::SavePng(window, made));
  const char* data = std::getenv("VR_TEST_DATA");
  ASSERT_NE(nullptr, data);
  std::string reference = vrtest::ReadHostFile(std::string(data) + "/drawing_sheet.png");
  ASSERT_FALSE(reference.empty()) << "no reference picture";
  EXPECT_TRUE(vrtest::ReadHostFile(made) == reference) << "the sheet differs from the reference: " << made;
  DestroyWindow(window);
  UnregisterClassA("DrawingSheetTest", wc.hInstance);
  ExitSRV();
}

}  // namespace drawing_test
