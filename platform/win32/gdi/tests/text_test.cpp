// Text: logical fonts and their metrics, face mapping and enumeration, extents, text
// output (alignment, opaque and clipped output, spacing arrays, tabs) and DrawText.
#include <filesystem>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
#include "win32/gdisurface.h"
#include "win32/testhooks.h"

namespace text_test {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A memory context drawing into a white 32-bit section of the given size.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels_ = static_cast<uint32_t*>(bits);
    old_ = SelectObject(dc_, bitmap_);
    Clear();
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  void Clear() {
    for (int i = 0; i < width_ * height_; ++i) pixels_[i] = 0x00FFFFFF;
  }
  uint32_t At(int x, int y) const { return pixels_[y * width_ + x] & 0x00FFFFFF; }
  // The box of pixels that are not white (empty when there are none).
  RECT Ink(uint32_t background = 0x00FFFFFF) const {
    RECT box{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (At(x, y) == background) continue;
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    }
    if (box.right == 0) box = RECT{0, 0, 0, 0};
    return box;
  }
  int Count(uint32_t value, const RECT& area) const {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) n += At(x, y) == value;
    }
    return n;
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  uint32_t* pixels_ = nullptr;
};

HFONT MakeFont(const char* face, int height, int weight = FW_NORMAL, bool italic = false, bool underline = false,
               bool strike = false, int width = 0) {
  return CreateFontA(height, width, 0, 0, weight, italic, underline, strike, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

// A context with a font selected for the life of the object.
class WithFont {
 public:
  WithFont(HDC dc, HFONT font) : dc_(dc), font_(font) { old_ = SelectObject(dc, font); }
  ~WithFont() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

struct Measured {
  TEXTMETRICA tm{};
  SIZE extent{};
  std::string face;
};

Measured Measure(const char* face, int height, int weight, const char* text) {
  HDC dc = CreateCompatibleDC(nullptr);
  Measured m;
  {
    WithFont font(dc, MakeFont(face, height, weight));
    EXPECT_TRUE(GetTextMetricsA(dc, &m.tm));
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &m.extent));
    char name[LF_FACESIZE] = {};
    EXPECT_GT(GetTextFaceA(dc, LF_FACESIZE, name), 0);
    m.face = name;
  }
  DeleteDC(dc);
  return m;
}

// Arial 10 pt bold at 96 dpi is height -13. The figures are those of Liberation Sans Bold,
// the face that stands in for Arial: the same on every run, from fresh contexts and fonts.
TEST(FontMetrics, ArialTenPointBoldIsReproducible) {
  const char* text = "The quick brown fox";
  Measured first = Measure("Arial", -13, FW_BOLD, text);
  Measured second = Measure("Arial", -13, FW_BOLD, text);
  EXPECT_EQ(0, std::memcmp(&first.tm, &second.tm, sizeof(TEXTMETRICA)));
  EXPECT_EQ(first.extent.cx, second.extent.cx);
  EXPECT_EQ(first.face, "Arial");
  EXPECT_EQ(first.tm.tmHeight, 15);
  EXPECT_EQ(first.tm.tmAscent, 12);
  EXPECT_EQ(first.tm.tmDescent, 3);
  EXPECT_EQ(first.tm.tmInternalLeading, 2);
  EXPECT_EQ(first.tm.tmExternalLeading, 0);
  EXPECT_EQ(first.tm.tmAveCharWidth, 6);
  EXPECT_EQ(first.tm.tmMaxCharWidth, 17);
  EXPECT_EQ(first.tm.tmWeight, FW_BOLD);
  EXPECT_EQ(first.extent.cx, 127);
  EXPECT_EQ(first.extent.cy, 15);
  // A TrueType swiss face of variable pitch; the pitch bit is set for variable pitch.
  EXPECT_EQ(first.tm.tmPitchAndFamily, FF_SWISS | TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH);
  EXPECT_EQ(first.tm.tmCharSet, ANSI_CHARSET);
  EXPECT_EQ(first.tm.tmFirstChar, 0x1E);
  EXPECT_EQ(first.tm.tmLastChar, 0xFF);
  EXPECT_EQ(first.tm.tmBreakChar, ' ');
}

// The classic faces map to the metric-compatible host faces: the aliases of one face
// measure alike, Courier New is of fixed pitch, Times New Roman a roman face.
TEST(FontMapping, ClassicFaces) {
  const char* text = "Mapping 0123 WWii";
  Measured arial = Measure("Arial", -16, FW_NORMAL, text);
  for (const char* alias : {"MS Sans Serif", "Helvetica", "arial"}) {
    Measured m = Measure(alias, -16, FW_NORMAL, text);
    EXPECT_EQ(m.extent.cx, arial.extent.cx) << alias;
    EXPECT_EQ(m.tm.tmHeight, arial.tm.tmHeight) << alias;
  }
  EXPECT_EQ(Measure("arial", -16, FW_NORMAL, text).face, "Arial");
  EXPECT_EQ(Measure("MS Sans Serif", -16, FW_NORMAL, text).face, "MS Sans Serif");

  Measured courier = Measure("Courier New", -16, FW_NORMAL, text);
  EXPECT_EQ(courier.face, "Courier New");
  EXPECT_EQ(courier.tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  EXPECT_EQ(courier.tm.tmPitchAndFamily & 0xF0, FF_MODERN);
  EXPECT_EQ(courier.extent.cx, LONG(std::strlen(text)) * courier.tm.tmAveCharWidth);

  Measured times = Measure("Times New Roman", -16, FW_NORMAL, text);
  EXPECT_EQ(times.tm.tmPitchAndFamily & 0xF0, FF_ROMAN);
  EXPECT_NE(times.extent.cx, arial.extent.cx);

  // Any other name finds the closest host face and reports that face's name.
  Measured other = Measure("No Such Face Anywhere", -16, FW_NORMAL, text);
  EXPECT_FALSE(other.face.empty());
  EXPECT_GT(other.extent.cx, 0);
  // No name: the family bits choose.
  HDC dc = CreateCompatibleDC(nullptr);
  {
    WithFont font(dc, CreateFontA(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH | FF_MODERN, nullptr));
    char face[LF_FACESIZE];
    GetTextFaceA(dc, LF_FACESIZE, face);
    EXPECT_STREQ(face, "Courier New");
  }
  DeleteDC(dc);
}

// Heights: negative asks for the em, positive for the cell, zero for the default cell; a
// width asks for the average character width. Bold, italic and the line styles show in
// the metrics.
TEST(FontMetrics, HeightsWidthsAndStyles) {
  HDC dc = CreateCompatibleDC(nullptr);
  const struct {
    int height;
    int cell;  // expected tmHeight, or 0: em check
  } cases[] = {{-8, 0}, {-13, 0}, {-24, 0}, {-100, 0}, {10, 10}, {16, 16}, {31, 31}, {0, 16}};
  for (const auto& c : cases) {
    WithFont font(dc, MakeFont("Arial", c.height));
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    if (c.cell != 0) {
      EXPECT_EQ(tm.tmHeight, c.cell) << c.height;
    } else {
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height) << c.height;
    }
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_GE(tm.tmInternalLeading, 0);
  }
  TEXTMETRICA narrow{}, wide{};
  {
    WithFont font(dc, MakeFont("Arial", -20, FW_NORMAL, false, false, false, 5));
    GetTextMetricsA(dc, &narrow);
  }
  {
    WithFont font(dc, MakeFont("Arial", -20, FW_NORMAL, false, false, false, 15));
    GetTextMetricsA(dc, &wide);
  }
  EXPECT_EQ(narrow.tmAveCharWidth, 5);
  EXPECT_EQ(wide.tmAveCharWidth, 15);
  EXPECT_EQ(narrow.tmHeight, wide.tmHeight);

  TEXTMETRICA styled{};
  {
    WithFont font(dc, MakeFont("Times New Roman", -20, FW_BOLD, true, true, true));
    GetTextMetricsA(dc, &styled);
  }
  EXPECT_EQ(styled.tmWeight, FW_BOLD);
  EXPECT_NE(styled.tmItalic, 0);
  EXPECT_NE(styled.tmUnderlined, 0);
  EXPECT_NE(styled.tmStruckOut, 0);
  DeleteDC(dc);
}

// A face without bold or italic styles is widened by a pixel or slanted instead.
TEST(FontMetrics, SyntheticBoldAndItalic) {
  const char* face = "DejaVu Math TeX Gyre";  // one regular style only
  Measured regular = Measure(face, -20, FW_NORMAL, "abc");
  ASSERT_EQ(regular.face, face) << "tools/install-deps.sh installs the face (fonts-dejavu-extra)";
  Measured bold = Measure(face, -20, FW_BOLD, "abc");
  EXPECT_EQ(bold.tm.tmWeight, FW_BOLD);
  EXPECT_EQ(bold.extent.cx, regular.extent.cx + 3);
  EXPECT_EQ(bold.tm.tmAveCharWidth, regular.tm.tmAveCharWidth + 1);
  EXPECT_EQ(bold.tm.tmHeight, regular.tm.tmHeight);

  // The slant moves the top of an upright stroke to the right of its foot.
  auto topAndFoot = [&](bool italic, int& top, int& foot) {
    Canvas canvas(60, 40);
    WithFont font(canvas.dc(), MakeFont(face, -30, FW_NORMAL, italic));
    SetTextAlign(canvas.dc(), TA_BASELINE);  // the face has a very tall cell
    TextOutA(canvas.dc(), 10, 35, "l", 1);
    RECT ink = canvas.Ink();
    ASSERT_GT(ink.bottom, ink.top);
    top = foot = -1;
    for (int x = 0; x < 60 && (top < 0 || foot < 0); ++x) {
      if (top < 0 && canvas.At(x, ink.top) != 0x00FFFFFF) top = x;
      if (foot < 0 && canvas.At(x, ink.bottom - 1) != 0x00FFFFFF) foot = x;
    }
  };
  int top = 0, foot = 0, italicTop = 0, italicFoot = 0;
  topAndFoot(false, top, foot);
  topAndFoot(true, italicTop, italicFoot);
  EXPECT_GT(italicTop - italicFoot, top - foot + 2);
}

// The stock fonts are realized too; the system font is the context's default.
TEST(FontMetrics, StockFonts) {
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  for (int stock : {SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_VAR_FONT, ANSI_FIXED_FONT, OEM_FIXED_FONT, DEVICE_DEFAULT_FONT,
                    SYSTEM_FIXED_FONT}) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(stock));
    ASSERT_NE(old, nullptr) << stock;
    EXPECT_TRUE(GetTextMetricsA(dc, &tm)) << stock;
    EXPECT_GT(tm.tmHeight, 0) << stock;
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "Stock", 5, &size));
    EXPECT_GT(size.cx, 0);
    SelectObject(dc, old);
  }
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  GetTextMetricsA(dc, &tm);
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
  EXPECT_EQ(GetTextCharset(dc), UINT(OEM_CHARSET));
  DeleteDC(dc);

  // The OEM font reads its bytes in code page 437: 0xC4 is a box-drawing line there and
  // A with diaeresis in 1252.
  auto inkHeight = [](int stock) {
    Canvas canvas(40, 40);
    SelectObject(canvas.dc(), GetStockObject(stock));
    TextOutA(canvas.dc(), 5, 5, "\xC4", 1);
    RECT ink = canvas.Ink();
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
    return ink.bottom - ink.top;
  };
  int line = inkHeight(OEM_FIXED_FONT);
  EXPECT_GE(line, 1);
  EXPECT_LE(line, 2);
  EXPECT_GE(inkHeight(ANSI_FIXED_FONT), 7);
}

TEST(FontMetrics, BadArguments) {
  SetLastError(0);
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  TEXTMETRICA tm;
  EXPECT_FALSE(GetTextMetricsA(nullptr, &tm));
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(GetTextMetricsA(dc, nullptr));
  // Face names: a long name is cut to the record's size, and GetTextFaceA cuts to the buffer.
  LOGFONTA log{};
  log.lfHeight = -12;
  std::memset(log.lfFaceName, 'A', LF_FACESIZE);  // no terminating null
  HFONT font = CreateFontIndirectA(&log);
  ASSERT_NE(font, nullptr);
  LOGFONTA back{};
  EXPECT_EQ(GetObjectA(font, sizeof back, &back), int(sizeof back));
  EXPECT_EQ(std::strlen(back.lfFaceName), size_t(LF_FACESIZE - 1));
  SelectObject(dc, font);
  EXPECT_TRUE(GetTextMetricsA(dc, &tm));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  {
    WithFont arial(dc, MakeFont("Arial", -12));
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetTextFaceA(dc, 0, nullptr), 6);
    EXPECT_EQ(GetTextFaceA(dc, 4, small), 4);
    EXPECT_STREQ(small, "Ari");
    EXPECT_EQ(GetTextFaceA(dc, 0, small), 0);
  }
  // Enormous heights are held to what a glyph can hold instead of exhausting memory.
  {
    WithFont huge(dc, MakeFont("Arial", -2000000000));
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_LE(tm.tmHeight, 4096);
  }
  DeleteDC(dc);
}

// Extents: the sum of the character widths plus the character extra; the partial extents
// and the count that fits; A + B + C is each advance.
TEST(TextExtent, WidthsFitAndExtra) {
  HDC dc = CreateCompatibleDC(nullptr);
  WithFont font(dc, MakeFont("Arial", -13));
  const char* text = "Fit me in";
  int n = int(std::strlen(text));
  INT widths[256];
  ASSERT_TRUE(GetCharWidth32A(dc, 0, 255, widths));
  INT narrow[3];
  ASSERT_TRUE(GetCharWidthA(dc, 'a', 'c', narrow));
  EXPECT_EQ(narrow[2], widths['c']);
  LONG sum = 0;
  for (int i = 0; i < n; ++i) sum += widths[static_cast<unsigned char>(text[i])];
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32A(dc, text, n, &size));
  EXPECT_EQ(size.cx, sum);
  ASSERT_TRUE(GetTextExtentPointA(dc, text, n, &size));
  EXPECT_EQ(size.cx, sum);

  INT fit = -1, partial[16] = {};
  ASSERT_TRUE(GetTextExtentExPointA(dc, text, n, sum - 1, &fit, partial, &size));
  EXPECT_EQ(fit, n - 1);
  EXPECT_EQ(partial[0], widths['F']);
  EXPECT_EQ(partial[n - 2], sum - widths['n']);
  EXPECT_EQ(size.cx, sum);
  ASSERT_TRUE(GetTextExtentExPointA(dc, text, n, 0, &fit, nullptr, &size));
  EXPECT_EQ(fit, 0);

  ABC abc[256];
  ASSERT_TRUE(GetCharABCWidthsA(dc, 0, 255, abc));
  for (int c : {int('A'), int('j'), int('f'), int(' '), int('W'), 0xE9}) {
    EXPECT_EQ(abc[c].abcA + int(abc[c].abcB) + abc[c].abcC, widths[c]) << c;
  }
  EXPECT_LT(abc['j'].abcA, 1);  // the descender of j reaches back

  EXPECT_EQ(SetTextCharacterExtra(dc, 3), 0);
  EXPECT_EQ(GetTextCharacterExtra(dc), 3);
  ASSERT_TRUE(GetTextExtentPoint32A(dc, text, n, &size));
  EXPECT_EQ(size.cx, sum + 3 * n);
  SetTextCharacterExtra(dc, 0);

  // Windows-1252 bytes: e acute and the euro sign are characters of their own.
  EXPECT_GT(widths[0xE9], 0);
  EXPECT_GT(widths[0x80], 0);
  EXPECT_EQ(widths[0xE9], widths['e']);

  SetLastError(0);
  EXPECT_FALSE(GetTextExtentPoint32A(dc, text, -1, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetTextExtentPoint32A(dc, nullptr, 3, &size));
  EXPECT_FALSE(GetTextExtentPoint32A(dc, text, n, nullptr));
  EXPECT_TRUE(GetTextExtentPoint32A(dc, nullptr, 0, &size));
  EXPECT_EQ(size.cx, 0);
  EXPECT_FALSE(GetCharWidth32A(dc, 'z', 'a', widths));
  EXPECT_FALSE(GetCharWidth32A(dc, 0, 256, widths));
  EXPECT_FALSE(GetTextExtentPoint32A(nullptr, text, n, &size));
  DeleteDC(dc);
}

// Alignment places the run's box relative to the reference point.
TEST(TextOutput, Alignment) {
  Canvas canvas(200, 80);
  HDC dc = canvas.dc();
  WithFont font(dc, MakeFont("Arial", -20));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const char* text = "Hello";
  SIZE size{};
  GetTextExtentPoint32A(dc, text, 5, &size);
  INT widths[256];
  GetCharWidth32A(dc, 0, 255, widths);
  ABC first{}, last{};
  GetCharABCWidthsA(dc, 'H', 'H', &first);
  GetCharABCWidthsA(dc, 'o', 'o', &last);

  const struct {
    UINT align;
    int left;  // expected left of the cell for reference x = 100
    int top;   // expected top of the cell for reference y = 40
  } cases[] = {
      {TA_LEFT | TA_TOP, 100, 40},
      {TA_RIGHT | TA_TOP, 100 - size.cx, 40},
      {TA_CENTER | TA_TOP, 100 - size.cx / 2, 40},
      {TA_LEFT | TA_BASELINE, 100, 40 - tm.tmAscent},
      {TA_LEFT | TA_BOTTOM, 100, 40 - tm.tmHeight},
  };
  for (const auto& c : cases) {
    canvas.Clear();
    EXPECT_NE(SetTextAlign(dc, c.align), GDI_ERROR);
    EXPECT_EQ(GetTextAlign(dc), c.align);
    ASSERT_TRUE(TextOutA(dc, 100, 40, text, 5));
    RECT ink = canvas.Ink();
    EXPECT_EQ(ink.left, c.left + first.abcA) << c.align;
    EXPECT_EQ(ink.right, c.left + size.cx - last.abcC) << c.align;
    EXPECT_GE(ink.top, c.top) << c.align;
    EXPECT_LE(ink.bottom, c.top + tm.tmAscent) << c.align;  // no descenders in "Hello"
  }

  // TA_UPDATECP draws at the current position and moves it on.
  SetTextAlign(dc, TA_UPDATECP);
  MoveToEx(dc, 10, 5, nullptr);
  canvas.Clear();
  TextOutA(dc, 150, 70, text, 5);
  TextOutA(dc, 150, 70, text, 5);
  POINT at{};
  GetCurrentPositionEx(dc, &at);
  EXPECT_EQ(at.x, 10 + 2 * size.cx);
  EXPECT_EQ(at.y, 5);
  EXPECT_EQ(canvas.Ink().left, 10 + first.abcA);
  SetTextAlign(dc, TA_UPDATECP | TA_RIGHT);
  TextOutA(dc, 0, 0, text, 5);
  GetCurrentPositionEx(dc, &at);
  EXPECT_EQ(at.x, 10 + size.cx);
  SetTextAlign(dc, TA_LEFT);
  EXPECT_EQ(SetTextAlign(nullptr, 0), GDI_ERROR);
}

// The escapement turns the baseline about the reference point; extents stay those of the
// upright text and the current position moves along the turned baseline.
TEST(TextOutput, EscapementTurnsTheRunAboutItsReference) {
  Canvas canvas(200, 200);
  HDC dc = canvas.dc();
  EXPECT_EQ(GetDeviceCaps(dc, TEXTCAPS) & TC_CR_ANY, TC_CR_ANY);
  SetBkMode(dc, TRANSPARENT);
  SIZE upright{};
  TEXTMETRICA tm{};
  {
    WithFont font(dc, MakeFont("Arial", -20));
    GetTextExtentPoint32A(dc, "Hello", 5, &upright);
    GetTextMetricsA(dc, &tm);
  }
  struct Case {
    int tenths;
    UINT align;
    RECT cell;  // where the turned cell lies for the reference (100, 100)
  } cases[] = {
      {900, TA_LEFT | TA_TOP, {100, 100 - upright.cx, 100 + tm.tmHeight, 100}},
      {1800, TA_LEFT | TA_TOP, {100 - upright.cx, 100 - tm.tmHeight, 100, 100}},
      {2700, TA_LEFT | TA_TOP, {100 - tm.tmHeight, 100, 100, 100 + upright.cx}},
      {900, TA_RIGHT | TA_BOTTOM, {100 - tm.tmHeight, 100, 100, 100 + upright.cx}},
  };
  for (const auto& c : cases) {
    HFONT turned = CreateFontA(-20, 0, c.tenths, c.tenths, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    WithFont font(dc, turned);
    SIZE size{};
    GetTextExtentPoint32A(dc, "Hello", 5, &size);
    EXPECT_EQ(size.cx, upright.cx) << c.tenths;
    canvas.Clear();
    SetTextAlign(dc, c.align);
    ASSERT_TRUE(TextOutA(dc, 100, 100, "Hello", 5));
    RECT ink = canvas.Ink();
    EXPECT_GE(ink.left, c.cell.left - 1) << c.tenths << " " << c.align;
    EXPECT_GE(ink.top, c.cell.top - 1) << c.tenths << " " << c.align;
    EXPECT_LE(ink.right, c.cell.right + 1) << c.tenths << " " << c.align;
    EXPECT_LE(ink.bottom, c.cell.bottom + 1) << c.tenths << " " << c.align;
    // Most of the run's length is inked along the turned direction.
    bool upright90 = c.tenths == 900 || c.tenths == 2700;
    EXPECT_GT(upright90 ? ink.bottom - ink.top : ink.right - ink.left, upright.cx * 3 / 4) << c.tenths;
  }
  // TA_UPDATECP at 900: the position moves up by the run's width.
  HFONT up = CreateFontA(-20, 0, 900, 900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
  WithFont font(dc, up);
  SetTextAlign(dc, TA_UPDATECP);
  MoveToEx(dc, 20, 150, nullptr);
  TextOutA(dc, 0, 0, "Hello", 5);
  POINT at{};
  GetCurrentPositionEx(dc, &at);
  EXPECT_EQ(at.x, 20);
  EXPECT_EQ(at.y, 150 - upright.cx);
  SetTextAlign(dc, TA_LEFT);
}

// The background: an opaque cell in OPAQUE mode, nothing in TRANSPARENT mode, and the
// ETO_OPAQUE rectangle; ETO_CLIPPED keeps the ink inside the rectangle.
TEST(TextOutput, OpaqueClippedAndSpaced) {
  Canvas canvas(200, 60);
  HDC dc = canvas.dc();
  WithFont font(dc, MakeFont("Arial", -20));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE size{};
  GetTextExtentPoint32A(dc, "Wide", 4, &size);
  const uint32_t red = 0x00FF0000;  // RGB(255, 0, 0) as a pixel
  SetBkColor(dc, RGB(255, 0, 0));
  SetBkMode(dc, OPAQUE);
  TextOutA(dc, 10, 10, "Wide", 4);
  EXPECT_EQ(canvas.Ink().left, 10);
  EXPECT_EQ(canvas.Ink().top, 10);
  EXPECT_EQ(canvas.Ink().right, 10 + size.cx);
  EXPECT_EQ(canvas.Ink().bottom, 10 + tm.tmHeight);
  EXPECT_GT(canvas.Count(red, RECT{10, 10, 10 + size.cx, 10 + tm.tmHeight}), size.cx * tm.tmHeight / 2);

  canvas.Clear();
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 10, 10, "Wide", 4);
  EXPECT_EQ(canvas.Count(red, RECT{0, 0, 200, 60}), 0);
  EXPECT_GT(canvas.Count(0, RECT{0, 0, 200, 60}), 20);

  // ETO_OPAQUE fills its rectangle whatever the mode; ETO_CLIPPED cuts the text.
  canvas.Clear();
  RECT rect{5, 5, 30, 40};
  ASSERT_TRUE(ExtTextOutA(dc, 10, 10, ETO_OPAQUE | ETO_CLIPPED, &rect, "Wide", 4, nullptr));
  RECT ink = canvas.Ink();
  EXPECT_EQ(ink.left, rect.left);
  EXPECT_EQ(ink.top, rect.top);
  EXPECT_EQ(ink.right, rect.right);
  EXPECT_EQ(ink.bottom, rect.bottom);
  EXPECT_GT(canvas.Count(0, rect), 10);
  // ETO_CLIPPED alone: no background, no ink beyond the rectangle.
  canvas.Clear();
  ASSERT_TRUE(ExtTextOutA(dc, 10, 10, ETO_CLIPPED, &rect, "Wide", 4, nullptr));
  ink = canvas.Ink();
  EXPECT_GE(ink.left, rect.left);
  EXPECT_LE(ink.right, rect.right);
  EXPECT_EQ(canvas.Count(red, RECT{0, 0, 200, 60}), 0);
  // An empty run with ETO_OPAQUE only fills.
  canvas.Clear();
  ASSERT_TRUE(ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr));
  EXPECT_EQ(canvas.Count(red, rect), (rect.right - rect.left) * (rect.bottom - rect.top));

  // A spacing array sets each character's cell: "II" 40 pixels apart.
  canvas.Clear();
  INT dx[2] = {40, 40};
  ABC abc{};
  GetCharABCWidthsA(dc, 'I', 'I', &abc);
  ASSERT_TRUE(ExtTextOutA(dc, 10, 10, 0, nullptr, "II", 2, dx));
  ink = canvas.Ink();
  EXPECT_EQ(ink.left, 10 + abc.abcA);
  EXPECT_EQ(ink.right, 50 + abc.abcA + LONG(abc.abcB));

  SetLastError(0);
  EXPECT_FALSE(TextOutA(dc, 0, 0, nullptr, 3));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(TextOutA(dc, 0, 0, "x", -2));
  EXPECT_TRUE(TextOutA(dc, 0, 0, "", 0));
  // Far outside the surface nothing is drawn and nothing fails.
  EXPECT_TRUE(TextOutA(dc, -100000, 1 << 26, "Wide", 4));
  // Positions beyond 27 bits are refused rather than overflowing.
  EXPECT_FALSE(TextOutA(dc, 0x7FFFFFFF, 0, "Wide", 4));
  RECT far{-0x7FFFFFFF, 0, 0x7FFFFFFF, 10};
  EXPECT_FALSE(ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &far, "Wide", 4, nullptr));
  EXPECT_EQ(DrawTextA(dc, "Wide", 4, &far, 0), 0);
  INT wild[2] = {int(0x80000000), 0x7FFFFFFF};
  EXPECT_NE(TabbedTextOutA(dc, 0, 0, "a\tb\tc", 5, 2, wild, int(0x80000000)), 0);
  INT spacing[2] = {0x7FFFFFFF, 0x7FFFFFFF};
  EXPECT_TRUE(ExtTextOutA(dc, 0, 0, 0, nullptr, "ab", 2, spacing));
  HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_FALSE(TextOutA(ic, 0, 0, "x", 1));  // information contexts never draw...
  SIZE measured{};
  EXPECT_TRUE(GetTextExtentPoint32A(ic, "x", 1, &measured));  // ...but measure
  DeleteDC(ic);
}

// Underline and strike-out lines run the whole width of the run in the text colour.
TEST(TextOutput, UnderlineAndStrikeOut) {
  Canvas canvas(120, 50);
  HDC dc = canvas.dc();
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICA tm{};
  SIZE size{};
  {
    WithFont font(dc, MakeFont("Arial", -20, FW_NORMAL, false, true, false));
    GetTextMetricsA(dc, &tm);
    GetTextExtentPoint32A(dc, "a a", 3, &size);
    TextOutA(dc, 10, 10, "a a", 3);
  }
  // Some row below the baseline is ink from the run's left to its right.
  bool underline = false;
  for (int y = 10 + tm.tmAscent; y < 10 + tm.tmHeight; ++y) {
    underline = underline || canvas.Count(0, RECT{10, y, 10 + size.cx, y + 1}) == size.cx;
  }
  EXPECT_TRUE(underline);
  EXPECT_EQ(canvas.Ink().left, 10);
  canvas.Clear();
  {
    WithFont font(dc, MakeFont("Arial", -20, FW_NORMAL, false, false, true));
    TextOutA(dc, 10, 10, "a a", 3);
  }
  bool strike = false;
  for (int y = 10; y < 10 + tm.tmAscent; ++y) {
    strike = strike || canvas.Count(0, RECT{10, y, 10 + size.cx, y + 1}) == size.cx;
  }
  EXPECT_TRUE(strike);
}

// Tabbed text: default stops eight average widths apart, one interval, or positions.
TEST(TabbedText, StopsAndExtent) {
  HDC dc = CreateCompatibleDC(nullptr);
  WithFont font(dc, MakeFont("Arial", -13));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE b{};
  GetTextExtentPoint32A(dc, "b", 1, &b);
  DWORD extent = GetTabbedTextExtentA(dc, "a\tb", 3, 0, nullptr);
  EXPECT_EQ(LOWORD(extent), 8 * tm.tmAveCharWidth + b.cx);
  EXPECT_EQ(HIWORD(extent), tm.tmHeight);
  INT interval = 30;
  EXPECT_EQ(LOWORD(GetTabbedTextExtentA(dc, "a\tb\tb", 5, 1, &interval)), 60 + b.cx);
  INT stops[2] = {50, 100};
  EXPECT_EQ(LOWORD(GetTabbedTextExtentA(dc, "a\tb\tb", 5, 2, stops)), 100 + b.cx);
  // Beyond the last stop a tab is as wide as a space.
  SIZE space{};
  GetTextExtentPoint32A(dc, " ", 1, &space);
  EXPECT_EQ(LOWORD(GetTabbedTextExtentA(dc, "a\tb\tb\tb", 7, 2, stops)), 100 + 2 * b.cx + space.cx);

  Canvas canvas(200, 30);
  SelectObject(canvas.dc(), GetCurrentObject(dc, OBJ_FONT));
  SetBkMode(canvas.dc(), TRANSPARENT);
  LONG drawn = TabbedTextOutA(canvas.dc(), 20, 5, "\tb", 2, 1, &interval, 20);
  EXPECT_EQ(LOWORD(drawn), 30 + b.cx);
  ABC abc{};
  GetCharABCWidthsA(dc, 'b', 'b', &abc);
  EXPECT_EQ(canvas.Ink().left, 50 + abc.abcA);  // the tab itself draws nothing
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteDC(dc);
}

// A negative stop is right-aligned: the text after the tab (up to the next tab) ends at it.
// A stop the text cannot end at without starting before the tab is passed over.
TEST(TabbedText, RightAlignedStops) {
  HDC dc = CreateCompatibleDC(nullptr);
  WithFont font(dc, MakeFont("Arial", -13));
  SIZE b{}, bb{}, wide{}, space{};
  GetTextExtentPoint32A(dc, "b", 1, &b);
  GetTextExtentPoint32A(dc, "bb", 2, &bb);
  GetTextExtentPoint32A(dc, "WWWWWWWW", 8, &wide);
  GetTextExtentPoint32A(dc, " ", 1, &space);
  ASSERT_GT(wide.cx, 60);
  struct Case {
    const char* text;
    std::vector<INT> stops;
    LONG width;
  } cases[] = {
      {"a\tbb", {-100, 150}, 100},
      {"a\tbb\tb", {50, -100}, 100},
      {"a\tb\tbb", {-60, -100}, 100},
      {"a\tbb\tb", {-40, -80}, 80},
      {"a\tWWWWWWWW", {-60, 200}, 200 + wide.cx},         // too wide to end at 60
      {"a\tbb\tb\tb", {-40, -80}, 80 + space.cx + b.cx},  // beyond the last stop
  };
  for (const Case& c : cases) {
    DWORD extent = GetTabbedTextExtentA(dc, c.text, int(std::strlen(c.text)), int(c.stops.size()), c.stops.data());
    EXPECT_EQ(LONG(LOWORD(extent)), c.width) << c.text << " " << c.stops[0] << "," << c.stops[1];
  }

  // Drawn, the text ends at the stop from the tab origin.
  Canvas canvas(200, 30);
  SelectObject(canvas.dc(), GetCurrentObject(dc, OBJ_FONT));
  SetBkMode(canvas.dc(), TRANSPARENT);
  INT stops[2] = {-100, 150};
  LONG drawn = TabbedTextOutA(canvas.dc(), 20, 5, "\tbb", 3, 2, stops, 30);
  EXPECT_EQ(LOWORD(drawn), 110);  // the origin is 10 pixels right of x
  ABC abc{};
  GetCharABCWidthsA(dc, 'b', 'b', &abc);
  EXPECT_EQ(canvas.Ink().left, 130 - bb.cx + abc.abcA);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteDC(dc);
}

struct Face {
  std::string name;
  std::string style;
  DWORD type;
};

// Collects each face and style once (the further character sets of one follow it directly).
int CALLBACK Collect(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data) {
  auto* faces = reinterpret_cast<std::vector<Face>*>(data);
  const auto* record = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  Face face{font->lfFaceName, reinterpret_cast<const char*>(record->elfStyle), type};
  EXPECT_GT(metrics->tmHeight, 0);
  if (!faces->empty() && faces->back().name == face.name && faces->back().style == face.style) return 1;
  faces->push_back(face);
  return 1;
}

struct ScriptRecord {
  std::string name;
  BYTE charSet;
  std::string script;
  DWORD type;
  LONG height;
};
int CALLBACK CollectScripts(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data) {
  const auto* record = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  EXPECT_EQ(font->lfCharSet, metrics->tmCharSet);
  reinterpret_cast<std::vector<ScriptRecord>*>(data)->push_back(
      {font->lfFaceName, font->lfCharSet, reinterpret_cast<const char*>(record->elfScript), type, metrics->tmHeight});
  return 1;
}

// The default character set enumerates a face once for each set its code pages cover, with
// the script's name; one set asked for gives that one alone. Faces added by a test list the
// sets and, for raster faces, the sizes they are given.
TEST(FontEnumeration, CharacterSetsScriptsAndTestFaces) {
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<ScriptRecord> records;
  LOGFONTA query{};
  query.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(query.lfFaceName, "Arial");
  EXPECT_EQ(EnumFontFamiliesExA(dc, &query, CollectScripts, LPARAM(&records), 0), 1);
  bool western = false, cyrillic = false;
  for (const ScriptRecord& r : records) {
    western = western || (r.charSet == ANSI_CHARSET && r.script == "Western");
    cyrillic = cyrillic || (r.charSet == RUSSIAN_CHARSET && r.script == "Cyrillic");
  }
  EXPECT_TRUE(western);
  EXPECT_TRUE(cyrillic);  // the stand-in covers Cyrillic
  records.clear();
  query.lfCharSet = GREEK_CHARSET;
  EnumFontFamiliesExA(dc, &query, CollectScripts, LPARAM(&records), 0);
  ASSERT_EQ(records.size(), 4u);  // the four styles, in Greek only
  for (const ScriptRecord& r : records) EXPECT_EQ(r.script, "Greek");

  const int sizes[] = {8, 10, 12};
  const BYTE sets[] = {ANSI_CHARSET, EASTEUROPE_CHARSET};
  vrplat::AddTestFace("Vr Test Raster", RASTER_FONTTYPE, sizes, 3, sets, 2);
  records.clear();
  EXPECT_EQ(EnumFontFamiliesA(dc, "Vr Test Raster", CollectScripts, LPARAM(&records)), 1);
  ASSERT_EQ(records.size(), 3u);  // one record a size, in its first set
  for (const ScriptRecord& r : records) {
    EXPECT_EQ(r.type, DWORD(RASTER_FONTTYPE));
    EXPECT_EQ(r.charSet, ANSI_CHARSET);
  }
  EXPECT_LT(records[0].height, records[2].height);
  records.clear();
  std::strcpy(query.lfFaceName, "Vr Test Raster");
  query.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(dc, &query, CollectScripts, LPARAM(&records), 0);
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[1].script, "Central European");
  // A font of the face reports its name and draws with the stand-in's metrics.
  HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Vr Test Raster");
  HGDIOBJ old = SelectObject(dc, font);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc, LF_FACESIZE, face);
  EXPECT_STREQ(face, "Vr Test Raster");
  SelectObject(dc, old);
  DeleteObject(font);
  vrplat::RemoveTestFaces();
  records.clear();
  EnumFontFamiliesA(dc, "Vr Test Raster", CollectScripts, LPARAM(&records));
  EXPECT_TRUE(records.empty());
  DeleteDC(dc);
}

// Justification spreads its extra width over the break characters of the next texts.
TEST(TextSpacing, JustificationSpreadsOverBreaks) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE plain{}, justified{}, none{};
  GetTextExtentPoint32A(dc, "a b c", 5, &plain);
  ASSERT_TRUE(SetTextJustification(dc, 7, 2));
  GetTextExtentPoint32A(dc, "a b c", 5, &justified);
  EXPECT_EQ(justified.cx, plain.cx + 7);
  GetTextExtentPoint32A(dc, "abc", 3, &none);
  SIZE abc{};
  ASSERT_TRUE(SetTextJustification(dc, 0, 0));
  GetTextExtentPoint32A(dc, "abc", 3, &abc);
  EXPECT_EQ(none.cx, abc.cx);  // no breaks: nothing added
  GetTextExtentPoint32A(dc, "a b c", 5, &justified);
  EXPECT_EQ(justified.cx, plain.cx);
  EXPECT_FALSE(SetTextJustification(nullptr, 1, 1));
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

int CALLBACK StopAtSecond(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data) {
  return ++*reinterpret_cast<int*>(data) < 2 ? 1 : 0;
}

TEST(FontEnumeration, ClassicFacesFirstThenHost) {
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<Face> faces;
  LOGFONTA query{};
  query.lfCharSet = DEFAULT_CHARSET;
  EXPECT_EQ(EnumFontFamiliesExA(dc, &query, Collect, LPARAM(&faces), 0), 1);
  ASSERT_GE(faces.size(), 7u);
  const char* classic[] = {"Arial", "Courier New", "MS Sans Serif", "Times New Roman"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(faces[size_t(i)].name, classic[i]);
  bool liberation = false;
  for (const Face& f : faces) {
    liberation = liberation || f.name == "Liberation Sans";
    EXPECT_EQ(f.type, DWORD(TRUETYPE_FONTTYPE));
  }
  EXPECT_TRUE(liberation);

  // One family: its four styles.
  faces.clear();
  EXPECT_EQ(EnumFontFamiliesA(dc, "times new roman", Collect, LPARAM(&faces)), 1);
  ASSERT_EQ(faces.size(), 4u);
  EXPECT_EQ(faces[0].name, "Times New Roman");
  EXPECT_EQ(faces[0].style, "Regular");
  EXPECT_EQ(faces[3].style, "Bold Italic");
  faces.clear();
  EXPECT_EQ(EnumFontsA(nullptr, "No Such Face Anywhere", Collect, LPARAM(&faces)), 1);
  EXPECT_TRUE(faces.empty());

  int calls = 0;
  EXPECT_EQ(EnumFontFamiliesA(dc, nullptr, StopAtSecond, LPARAM(&calls)), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(EnumFontFamiliesA(dc, nullptr, nullptr, 0), 0);
  DeleteDC(dc);
}

// A full name names one face of its family, in either enumeration, without case.
TEST(FontEnumeration, FullNames) {
  HDC dc = CreateCompatibleDC(nullptr);
  struct Case {
    const char* asked;
    const char* family;  // null: nothing is found
    const char* style;
  } cases[] = {
      {"Arial Bold", "Arial", "Bold"},
      {"times new roman bold italic", "Times New Roman", "Bold Italic"},
      {"Courier New Italic", "Courier New", "Italic"},
      {"Liberation Sans Bold", "Liberation Sans", "Bold"},
      {"Arial Heavy", nullptr, nullptr},
      {"Arial ", nullptr, nullptr},
      {"ArialBold", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    for (bool extended : {false, true}) {
      std::vector<Face> faces;
      if (extended) {
        LOGFONTA query{};
        query.lfCharSet = DEFAULT_CHARSET;
        std::strncpy(query.lfFaceName, c.asked, LF_FACESIZE - 1);
        EXPECT_EQ(EnumFontFamiliesExA(dc, &query, Collect, LPARAM(&faces), 0), 1);
      } else {
        EXPECT_EQ(EnumFontFamiliesA(dc, c.asked, Collect, LPARAM(&faces)), 1);
      }
      if (c.family == nullptr) {
        EXPECT_TRUE(faces.empty()) << c.asked;
        continue;
      }
      ASSERT_EQ(faces.size(), 1u) << c.asked << (extended ? " (Ex)" : "");
      EXPECT_EQ(faces[0].name, c.family) << c.asked;
      EXPECT_EQ(faces[0].style, c.style) << c.asked;
    }
  }
  DeleteDC(dc);
}

// Fonts and text under a mapping mode: heights and positions are logical units.
TEST(TextMapping, TwipsOnTheDisplay) {
  Canvas canvas(200, 100);
  HDC dc = canvas.dc();
  Measured pixels = Measure("Arial", -13, FW_NORMAL, "Twips");
  SetMapMode(dc, MM_TWIPS);
  {
    WithFont font(dc, MakeFont("Arial", -195));  // 195 twips are 13 pixels
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, pixels.tm.tmHeight * 15);
    SIZE size{};
    GetTextExtentPoint32A(dc, "Twips", 5, &size);
    EXPECT_EQ(size.cx, pixels.extent.cx * 15);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 300, -300, "Twips", 5);  // y points up: 20 pixels down
  }
  RECT ink = canvas.Ink();
  EXPECT_GE(ink.left, 20);
  EXPECT_LT(ink.left, 23);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 20 + pixels.tm.tmHeight);
  SetMapMode(dc, MM_TEXT);
}

// One font selected into two contexts that map differently is sized for each in turn: under
// three device pixels a unit it is realised three times as large, so that its logical extent is
// about the one it has on a plain context, measured before, between and after.
TEST(TextMapping, OneFontInTwoMappingsIsSizedForEach) {
  Canvas plain(100, 50), scaled(100, 50);
  SetMapMode(scaled.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(scaled.dc(), 1, 1, nullptr);
  SetViewportExtEx(scaled.dc(), 3, 3, nullptr);
  HFONT font = MakeFont("Arial", -13);
  HGDIOBJ wasPlain = SelectObject(plain.dc(), font), wasScaled = SelectObject(scaled.dc(), font);
  SIZE alone{};
  ASSERT_TRUE(GetTextExtentPoint32A(plain.dc(), "Sized text", 10, &alone));
  ASSERT_GT(alone.cx, 30);
  for (int round = 0; round < 2; ++round) {
    SIZE p{}, s{};
    ASSERT_TRUE(GetTextExtentPoint32A(scaled.dc(), "Sized text", 10, &s));
    ASSERT_TRUE(GetTextExtentPoint32A(plain.dc(), "Sized text", 10, &p));
    EXPECT_EQ(alone.cx, p.cx) << round;
    EXPECT_EQ(alone.cy, p.cy) << round;
    EXPECT_NEAR(alone.cx, s.cx, 3) << round;
    EXPECT_NEAR(alone.cy, s.cy, 1) << round;
  }
  SelectObject(plain.dc(), wasPlain);
  SelectObject(scaled.dc(), wasScaled);
  DeleteObject(font);
}

// Formatted text ----------------------------------------------------------------------

int TextHeight(HDC dc) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  return tm.tmHeight;
}

LONG Width(HDC dc, const std::string& text) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
  return size.cx;
}

const char kSentence[] = "The quick brown fox jumps over the lazy dog and keeps running far away";

// Word wrapping: the same breaks on every run, at spaces, no line wider than the box.
// The figures are those of Liberation Sans at 13 pixels per em.
TEST(FormattedText, WordBreakCalcRect) {
  RECT results[2];
  for (RECT& result : results) {
    HDC dc = CreateCompatibleDC(nullptr);
    WithFont font(dc, MakeFont("Arial", -13));
    result = RECT{10, 20, 110, 20};
    int height = DrawTextA(dc, kSentence, -1, &result, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(height, result.bottom - result.top);
    EXPECT_EQ(height % TextHeight(dc), 0);
    // Breaks found independently: the longest run of whole words that fits each line.
    std::vector<std::string> words;
    std::string word;
    for (const char* p = kSentence;; ++p) {
      if (*p == ' ' || *p == 0) {
        words.push_back(word);
        word.clear();
        if (*p == 0) break;
      } else {
        word += *p;
      }
    }
    int lines = 0;
    LONG widest = 0;
    for (size_t i = 0; i < words.size();) {
      std::string line = words[i++];
      while (i < words.size() && Width(dc, line + " " + words[i]) <= 100) line += " " + words[i++];
      widest = std::max(widest, Width(dc, line));
      ++lines;
    }
    EXPECT_EQ(height / TextHeight(dc), lines);
    EXPECT_EQ(result.right - result.left, widest);
    DeleteDC(dc);
  }
  EXPECT_EQ(results[0].right, results[1].right);
  EXPECT_EQ(results[0].bottom, results[1].bottom);
  EXPECT_EQ(results[0].bottom, 20 + 5 * 15);
  EXPECT_EQ(results[0].right, 10 + 100);

  // A word wider than the box is broken between characters.
  HDC dc = CreateCompatibleDC(nullptr);
  WithFont font(dc, MakeFont("Arial", -13));
  RECT narrow{0, 0, 30, 0};
  int height = DrawTextA(dc, "Unbreakable", -1, &narrow, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GT(height / TextHeight(dc), 1);
  EXPECT_LE(narrow.right, 30);
  // Line ends: CR LF, LF and CR each end a line unless the text is one line.
  RECT box{0, 0, 300, 0};
  EXPECT_EQ(DrawTextA(dc, "one\ntwo\r\nthree\rfour", -1, &box, DT_CALCRECT), 4 * TextHeight(dc));
  EXPECT_EQ(box.right, Width(dc, "three"));
  box = RECT{0, 0, 300, 0};
  EXPECT_EQ(DrawTextA(dc, "one\ntwo", -1, &box, DT_CALCRECT | DT_SINGLELINE), TextHeight(dc));
  // Empty text measures nothing.
  box = RECT{5, 5, 300, 300};
  EXPECT_EQ(DrawTextA(dc, "", -1, &box, DT_CALCRECT), 0);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(box.bottom, 5);
  DeleteDC(dc);
}

// A single line measured alone (no prefixes, tabs or ellipses to work out) comes to what the
// whole layout gives: the same text with an end ellipsis in a box wide enough to need none.
TEST(FormattedText, SingleLineCalcRectIsTheLayoutsMeasure) {
  HDC dc = CreateCompatibleDC(nullptr);
  WithFont font(dc, MakeFont("Arial", -13));
  struct Case {
    const char* text;
    UINT format;
    int mapMode;
    int extra;
  } cases[] = {
      {"Name 12345", DT_NOPREFIX, MM_TEXT, 0},
      {"Name 12345", 0, MM_TEXT, 0},
      {"a\tb\r\nc", DT_NOPREFIX | DT_VCENTER, MM_TEXT, 0},
      {"Fish & chips", DT_NOPREFIX | DT_BOTTOM, MM_TEXT, 0},
      {"Wide text", DT_NOPREFIX | DT_EXTERNALLEADING, MM_TEXT, 3},
      {"Twips", DT_NOPREFIX | DT_VCENTER, MM_TWIPS, 0},
      {"Fish && chips", 0, MM_TEXT, 0},  // prefixes: the whole layout, on both sides
  };
  for (const Case& c : cases) {
    SetMapMode(dc, c.mapMode);
    SetTextCharacterExtra(dc, c.extra);
    const bool twips = c.mapMode == MM_TWIPS;
    RECT alone{10, twips ? -20 : 20, 5000, twips ? -2000 : 200};
    RECT laid = alone;
    int height = DrawTextA(dc, c.text, -1, &alone, c.format | DT_SINGLELINE | DT_CALCRECT);
    int laidHeight = DrawTextA(dc, c.text, -1, &laid, c.format | DT_SINGLELINE | DT_CALCRECT | DT_END_ELLIPSIS);
    EXPECT_EQ(height, laidHeight) << c.text;
    EXPECT_EQ(alone.right, laid.right) << c.text;
    EXPECT_EQ(alone.bottom, laid.bottom) << c.text;
    EXPECT_GT(std::abs(alone.right - alone.left), 0) << c.text;
  }
  SetMapMode(dc, MM_TEXT);
  SetTextCharacterExtra(dc, 0);
  RECT box{0, 0, 1, 1};
  DrawTextA(dc, "Name 12345", -1, &box, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  EXPECT_EQ(box.right, Width(dc, "Name 12345"));
  EXPECT_EQ(box.bottom, TextHeight(dc));
  DeleteDC(dc);
}

TEST(FormattedText, AlignmentInTheBox) {
  Canvas canvas(200, 60);
  HDC dc = canvas.dc();
  WithFont font(dc, MakeFont("Arial", -16));
  SetBkMode(dc, TRANSPARENT);
  int h = TextHeight(dc);
  LONG w = Width(dc, "Middle");
  ABC first{}, last{};
  GetCharABCWidthsA(dc, 'M', 'M', &first);
  GetCharABCWidthsA(dc, 'e', 'e', &last);
  const struct {
    UINT format;
    int left;
    int top;
    int answer;
  } cases[] = {
      {DT_LEFT | DT_TOP | DT_SINGLELINE, 0, 0, h},    {DT_CENTER | DT_SINGLELINE, int(200 - w) / 2, 0, h},
      {DT_RIGHT | DT_SINGLELINE, int(200 - w), 0, h}, {DT_VCENTER | DT_SINGLELINE, 0, (60 - h) / 2, (60 - h) / 2 + h},
      {DT_BOTTOM | DT_SINGLELINE, 0, 60 - h, 60},
  };
  for (const auto& c : cases) {
    canvas.Clear();
    RECT box{0, 0, 200, 60};
    EXPECT_EQ(DrawTextA(dc, "Middle", -1, &box, c.format), c.answer) << c.format;
    RECT ink = canvas.Ink();
    EXPECT_EQ(ink.left, c.left + first.abcA) << c.format;
    EXPECT_EQ(ink.right, c.left + w - last.abcC) << c.format;
    EXPECT_GE(ink.top, c.top) << c.format;
    EXPECT_LE(ink.bottom, c.top + h) << c.format;
  }
}

// Ellipses: the shortened text fits the width, and DT_MODIFYSTRING hands it back.
TEST(FormattedText, Ellipses) {
  HDC dc = CreateCompatibleDC(nullptr);
  WithFont font(dc, MakeFont("Arial", -13));
  const char* text = "A rather long caption for a small box";
  RECT box{0, 0, 80, 20};
  DrawTextA(dc, text, -1, &box, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(box.right, Width(dc, text));
  box = RECT{0, 0, 80, 20};
  DrawTextA(dc, text, -1, &box, DT_SINGLELINE | DT_CALCRECT | DT_END_ELLIPSIS);
  EXPECT_LE(box.right, 80);
  EXPECT_GT(box.right, 60);

  char buffer[64];
  std::strcpy(buffer, text);
  box = RECT{0, 0, 80, 20};
  DrawTextA(dc, buffer, -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
  std::string shortened = buffer;
  ASSERT_GT(shortened.size(), 3u);
  EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
  EXPECT_EQ(std::string(text).compare(0, shortened.size() - 3, shortened, 0, shortened.size() - 3), 0);
  EXPECT_LE(Width(dc, shortened), 80);
  // One more character would not have fitted.
  std::string longer = std::string(text, shortened.size() - 2) + "...";
  EXPECT_GT(Width(dc, longer), 80);

  // A path keeps its last part and loses the middle.
  std::strcpy(buffer, "C:\\Program Files\\Vandrel\\Data\\customers.db");
  LONG tail = Width(dc, "\\customers.db");
  box = RECT{0, 0, tail + 60, 20};
  DrawTextExA(dc, buffer, -1, &box, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  std::string path = buffer;
  EXPECT_EQ(path.substr(0, 3), "C:\\");
  EXPECT_NE(path.find("...\\customers.db"), std::string::npos) << path;
  EXPECT_LE(Width(dc, path), tail + 60);
  // Text that fits is left alone.
  std::strcpy(buffer, "Short");
  box = RECT{0, 0, 200, 20};
  DrawTextA(dc, buffer, -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_STREQ(buffer, "Short");
  // Word ellipsis in wrapped text: the long word is cut, the others wrap.
  box = RECT{0, 0, 60, 0};
  int height = DrawTextA(dc, "Extraordinarily long words", -1, &box, DT_WORDBREAK | DT_WORD_ELLIPSIS | DT_CALCRECT);
  EXPECT_LE(box.right, 60);
  EXPECT_EQ(height, 3 * TextHeight(dc));

  // Long text: a wrapped paragraph of many words and a long line with an ellipsis.
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "word" + std::to_string(i % 10) + " ";
  box = RECT{0, 0, 200, 0};
  height = DrawTextA(dc, many.c_str(), -1, &box, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GT(height / TextHeight(dc), 200);
  EXPECT_LE(box.right, 200);
  std::vector<char> line(many.size() + 4);
  std::memcpy(line.data(), many.c_str(), many.size() + 1);
  box = RECT{0, 0, 200, 20};
  DrawTextA(dc, line.data(), -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_LE(Width(dc, line.data()), 200);
  EXPECT_GT(Width(dc, line.data()), 150);
  DeleteDC(dc);
}

// '&' underlines the next character; "&&" shows one '&'; DT_NOPREFIX shows them all.
TEST(FormattedText, Prefixes) {
  Canvas canvas(120, 40);
  HDC dc = canvas.dc();
  WithFont font(dc, MakeFont("Arial", -16));
  SetBkMode(dc, TRANSPARENT);
  const struct {
    const char* text;
    UINT format;
    const char* shown;
  } widths[] = {
      {"&File", 0, "File"}, {"Save &As", 0, "Save As"},      {"R&&D", 0, "R&D"},
      {"Tail&", 0, "Tail"}, {"&File", DT_NOPREFIX, "&File"},
  };
  for (const auto& c : widths) {
    RECT box{0, 0, 120, 40};
    DrawTextA(dc, c.text, -1, &box, c.format | DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(box.right, Width(dc, c.shown)) << c.text;
  }
  // The underline: a row below the baseline under the F alone.
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  INT f = 0;
  GetCharWidth32A(dc, 'F', 'F', &f);
  RECT box{0, 0, 120, 40};
  DrawTextA(dc, "&File", -1, &box, DT_SINGLELINE);
  int underlineRows = 0;
  for (int y = tm.tmAscent; y < tm.tmHeight; ++y) {
    if (canvas.Count(0, RECT{0, y, f, y + 1}) == f) {
      ++underlineRows;
      EXPECT_EQ(canvas.Count(0, RECT{f + 1, y, 120, y + 1}), 0);
    }
  }
  EXPECT_GE(underlineRows, 1);
  RECT withMark = canvas.Ink();
  // DT_HIDEPREFIX draws the text as without the '&'.
  canvas.Clear();
  DrawTextA(dc, "&File", -1, &box, DT_SINGLELINE | DT_HIDEPREFIX);
  RECT hidden = canvas.Ink();
  canvas.Clear();
  DrawTextA(dc, "File", -1, &box, DT_SINGLELINE);
  RECT plain = canvas.Ink();
  EXPECT_EQ(hidden.bottom, plain.bottom);
  EXPECT_GT(withMark.bottom, plain.bottom);
  // DT_PREFIXONLY draws the underline alone.
  canvas.Clear();
  DrawTextA(dc, "&File", -1, &box, DT_SINGLELINE | DT_PREFIXONLY);
  RECT only = canvas.Ink();
  EXPECT_EQ(only.left, 0);
  EXPECT_EQ(only.right, f);
  EXPECT_EQ(only.bottom - only.top, underlineRows);
}

TEST(FormattedText, TabsMarginsAndClipping) {
  Canvas canvas(200, 60);
  HDC dc = canvas.dc();
  WithFont font(dc, MakeFont("Arial", -13));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  LONG b = Width(dc, "b");
  RECT box{0, 0, 200, 60};
  DrawTextA(dc, "a\tb", -1, &box, DT_EXPANDTABS | DT_CALCRECT);
  EXPECT_EQ(box.right, 8 * tm.tmAveCharWidth + b);
  box = RECT{0, 0, 200, 60};
  DrawTextA(dc, "a\tb", -1, &box, DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
  EXPECT_EQ(canvas.Ink().right, 4 * tm.tmAveCharWidth + b);
  DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), 2, 7, 5, 0};
  char text[] = "a\tb";
  box = RECT{0, 0, 200, 60};
  DrawTextExA(dc, text, -1, &box, DT_EXPANDTABS | DT_CALCRECT, &params);
  EXPECT_EQ(box.right, 7 + 2 * tm.tmAveCharWidth + b + 5);
  EXPECT_EQ(params.uiLengthDrawn, 3u);
  params.cbSize = 4;
  SetLastError(0);
  EXPECT_EQ(DrawTextExA(dc, text, -1, &box, 0, &params), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  // The box clips unless DT_NOCLIP.
  canvas.Clear();
  box = RECT{20, 10, 40, 20};
  DrawTextA(dc, "Clipped text", -1, &box, DT_SINGLELINE);
  RECT ink = canvas.Ink();
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.right, 40);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 20);
  canvas.Clear();
  DrawTextA(dc, "Clipped text", -1, &box, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(canvas.Ink().right, 40);

  // DT_EDITCONTROL leaves out a partly visible last line.
  int h = tm.tmHeight;
  canvas.Clear();
  box = RECT{0, 0, 200, h * 2 + h / 2};
  DrawTextA(dc, "one\ntwo\nthree", -1, &box, 0);
  EXPECT_GT(canvas.Ink().bottom, 2 * h);
  canvas.Clear();
  DrawTextA(dc, "one\ntwo\nthree", -1, &box, DT_EDITCONTROL);
  EXPECT_LE(canvas.Ink().bottom, 2 * h);

  // Bad arguments.
  EXPECT_EQ(DrawTextA(dc, "x", 1, nullptr, 0), 0);
  EXPECT_EQ(DrawTextA(dc, nullptr, 3, &box, 0), 0);
  EXPECT_EQ(DrawTextA(nullptr, "x", 1, &box, 0), 0);
}

// Every combination of the layout flags over awkward texts and boxes: no failure other
// than a zero answer, no ink outside a clipped box, and DT_CALCRECT agrees with drawing.
TEST(FormattedText, AnyFlagsAnyText) {
  Canvas canvas(70, 60);
  HDC dc = canvas.dc();
  WithFont font(dc, MakeFont("Arial", -11));
  SetBkMode(dc, TRANSPARENT);
  const char* texts[] = {"&",       "&&&",           "a&",
                         "\r\n\r",  "\n\n",          "\t\tx",
                         "   lead", "trail   ",      "Supercalifragilistic",
                         "C:\\\\",  "\\a\\b\\c.txt", "two words\r\nand more words"};
  const UINT flags[] = {DT_WORDBREAK,     DT_SINGLELINE,    DT_EXPANDTABS, DT_NOPREFIX, DT_END_ELLIPSIS,
                        DT_PATH_ELLIPSIS, DT_WORD_ELLIPSIS, DT_CENTER,     DT_VCENTER,  DT_EDITCONTROL};
  const int widths[] = {0, 37};
  for (const char* text : texts) {
    for (int width : widths) {
      canvas.Clear();
      for (UINT mask = 0; mask < (1u << 10); mask += 13) {
        UINT format = 0;
        for (int bit = 0; bit < 10; ++bit) {
          if (mask & (1u << bit)) format |= flags[bit];
        }
        RECT measured{20, 20, 20 + width, 40};
        int calc = DrawTextA(dc, text, -1, &measured, format | DT_CALCRECT);
        EXPECT_GE(calc, 0);
        RECT box{20, 20, 20 + width, 40};
        int drawn = DrawTextA(dc, text, -1, &box, format);
        if (!(format & (DT_VCENTER | DT_EDITCONTROL))) {
          EXPECT_EQ(drawn, calc) << text << " " << format;
        }
        // Ink left inside the box does not matter to the next round; ink outside fails.
        int outside = 70 * 60 - canvas.Count(0x00FFFFFF, RECT{0, 0, 70, 60}) -
                      (width * 20 - canvas.Count(0x00FFFFFF, RECT{20, 20, 20 + width, 40}));
        EXPECT_EQ(outside, 0) << text << " " << format;
        if (outside != 0) canvas.Clear();
      }
    }
  }
}

// A picture for a person: the three face families in several styles and sizes, drawn
// through a clip rectangle. The test checks that ink lies within each text's box and
// none lies outside the clip.
TEST(TextPicture, ThreeFamilies) {
  Canvas canvas(480, 320);
  HDC dc = canvas.dc();
  RECT frame{0, 0, 480, 320};
  HBRUSH paper = CreateSolidBrush(RGB(255, 255, 240));
  FillRect(dc, &frame, paper);
  DeleteObject(paper);
  IntersectClipRect(dc, 10, 10, 470, 310);
  SetBkMode(dc, TRANSPARENT);
  const struct {
    const char* face;
    int height;
    int weight;
    bool italic;
    COLORREF colour;
  } rows[] = {
      {"Arial", -13, FW_NORMAL, false, RGB(0, 0, 0)},
      {"Arial", -13, FW_BOLD, false, RGB(0, 0, 128)},
      {"Times New Roman", -16, FW_NORMAL, false, RGB(128, 0, 0)},
      {"Times New Roman", -16, FW_BOLD, true, RGB(0, 96, 0)},
      {"Courier New", -13, FW_NORMAL, false, RGB(0, 0, 0)},
      {"Courier New", -20, FW_BOLD, false, RGB(96, 0, 96)},
      {"MS Sans Serif", -11, FW_NORMAL, false, RGB(0, 0, 0)},
  };
  int y = 14;
  for (const auto& row : rows) {
    WithFont font(dc, MakeFont(row.face, row.height, row.weight, row.italic));
    SetTextColor(dc, row.colour);
    std::string text = std::string(row.face) + ": Sphinx of black quartz, judge my vow \xE9\x80";
    TextOutA(dc, 16, y, text.c_str(), int(text.size()));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    uint32_t ink = (GetRValue(row.colour) << 16) | (GetGValue(row.colour) << 8) | GetBValue(row.colour);
    EXPECT_GT(canvas.Count(ink, RECT{16, y, std::min<LONG>(470, 16 + size.cx), y + size.cy}), 50) << row.face;
    y += size.cy + 4;
  }
  // Formatted text in a frame: a wrapped, centred paragraph with a prefixed character.
  {
    WithFont font(dc, MakeFont("Arial", -13));
    SetTextColor(dc, RGB(0, 0, 0));
    RECT box{16, 200, 296, 270};
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    box = RECT{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4};
    int height = DrawTextA(dc, "&Formatted text: this paragraph wraps at spaces inside its frame, each line centred.",
                           -1, &box, DT_CENTER | DT_WORDBREAK);
    EXPECT_GE(height, 2 * TextHeight(dc));
    EXPECT_GT(canvas.Count(0, box), 100);
  }
  // A line that runs past the clip on the right and the bottom.
  {
    WithFont font(dc, MakeFont("Arial", -40, FW_BOLD));
    SetTextColor(dc, RGB(200, 0, 0));
    TextOutA(dc, 300, 285, "Clipped!", 8);
  }
  EXPECT_GT(canvas.Count(0x00C80000, RECT{300, 285, 470, 310}), 20);
  EXPECT_EQ(canvas.Count(0x00C80000, RECT{470, 0, 480, 320}), 0);
  EXPECT_EQ(canvas.Count(0x00C80000, RECT{0, 310, 480, 320}), 0);
  const char* home = std::getenv("VANDREL_HOME");
  if (home) std::filesystem::create_directories(home);  // it may not exist yet
  std::string path = std::string(home ? home : ".") + "/../text_picture.png";
  EXPECT_TRUE(vrplat::SaveSurfacePng(dc, path.c_str()));
}

// A text that starts left of the surface is drawn as the same text further right, shifted: the
// glyphs' columns outside the surface are passed over.
TEST(TextOut, ATextStartingLeftOfTheSurfaceIsTheSameTextShifted) {
  Canvas shifted(60, 24);
  Canvas placed(60, 24);
  for (Canvas* c : {&shifted, &placed}) SetBkMode(c->dc(), TRANSPARENT);
  ASSERT_TRUE(TextOutA(shifted.dc(), -7, 4, "WMWMWM", 6));
  ASSERT_TRUE(TextOutA(placed.dc(), 0, 4, "WMWMWM", 6));
  int differing = 0, inked = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x + 7 < 60; ++x) {
      differing += shifted.At(x, y) != placed.At(x + 7, y);
      inked += shifted.At(x, y) != kWhite;
    }
  EXPECT_EQ(0, differing);
  EXPECT_GT(inked, 0);
}

// A comma keeps its tail at the interface's sizes (8 to 15 points at 96 dpi): its ink reaches
// lower than a period's, so that "Rope, 50 m" does not read "Rope. 50 m".
TEST(TextOutput, ACommaIsNotDrawnAsAPeriod) {
  for (const char* face : {"Arial", "MS Sans Serif", "Times New Roman", "Courier New"})
    for (int height = -10; height >= -20; --height) {
      Canvas canvas(40, 40);
      WithFont font(canvas.dc(), MakeFont(face, height));
      auto inkOf = [&](const char* text) {
        canvas.Clear();
        EXPECT_TRUE(TextOutA(canvas.dc(), 5, 5, text, 1));
        return canvas.Ink();
      };
      const RECT period = inkOf("."), comma = inkOf(",");
      EXPECT_GT(period.bottom, period.top) << face << " " << height;
      EXPECT_GT(comma.bottom, period.bottom) << face << " " << height << ": the comma's tail";
    }
}

// At the smallest sizes (a cell of 8 to 12 pixels, as the Project Viewer's lists use) thin stems
// keep their pixels: "l" has ink, and the left side of "C" reaches its middle rows.
TEST(TextOutput, ThinStemsKeepTheirPixelsAtSmallSizes) {
  for (const char* face : {"MS Sans Serif", "Arial", "Times New Roman"})
    for (int height = 8; height <= 12; ++height) {
      Canvas canvas(40, 40);
      WithFont font(canvas.dc(), MakeFont(face, height));
      EXPECT_TRUE(TextOutA(canvas.dc(), 5, 5, "l", 1));
      const RECT l = canvas.Ink();
      EXPECT_GE(l.bottom - l.top, height / 2) << face << " " << height << ": the stem of l";
      canvas.Clear();
      EXPECT_TRUE(TextOutA(canvas.dc(), 5, 5, "C", 1));
      const RECT c = canvas.Ink();
      int left = 0;  // rows with ink in the two leftmost columns of the letter
      for (int y = c.top; y < c.bottom; ++y) left += canvas.At(c.left, y) != kWhite || canvas.At(c.left + 1, y) != kWhite;
      EXPECT_GE(left, (c.bottom - c.top) - 2) << face << " " << height << ": the left side of C";
    }
}

// A font of another single-byte character set reads its bytes in that set's code page: the
// Cyrillic capital A and Es of a Cyrillic font draw as the Latin letters they look like, where
// the same bytes in the ANSI font are A grave and N tilde; the metrics name the set.
TEST(TextOutput, BytesReadInTheFontsCharacterSet) {
  auto draw = [](BYTE charSet, const char* text) {
    Canvas canvas(60, 40);
    HFONT font = CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, charSet, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(canvas.dc(), &metrics);
    EXPECT_EQ(charSet == DEFAULT_CHARSET ? ANSI_CHARSET : charSet, metrics.tmCharSet);
    EXPECT_EQ(metrics.tmCharSet, GetTextCharset(canvas.dc()));
    TextOutA(canvas.dc(), 4, 4, text, int(std::strlen(text)));
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) pixels.push_back(canvas.At(x, y));
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
    return pixels;
  };
  const auto latin = draw(ANSI_CHARSET, "AC");
  EXPECT_EQ(latin, draw(RUSSIAN_CHARSET, "\xC0\xD1"));
  EXPECT_NE(latin, draw(ANSI_CHARSET, "\xC0\xD1"));
  EXPECT_EQ(draw(ANSI_CHARSET, "\xC0\xD1"), draw(DEFAULT_CHARSET, "\xC0\xD1"));
  EXPECT_EQ(draw(GREEK_CHARSET, "\xC1"), draw(ANSI_CHARSET, "A"));  // Greek capital alpha
}

}  // namespace text_test
