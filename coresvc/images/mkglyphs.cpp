// Draws the check glyphs of the resource library with the drawing layer's own check boxes and
// radio buttons: bitmap 24724 (52 x 26: row 0 check boxes, row 1 radio buttons; columns
// unchecked, checked, pushed unchecked, pushed checked), bitmap 31004 (104 x 13, monochrome:
// the eight 13 x 13 masks of the radio button's layers, the check mark and the check box's
// inside) and the large check images 24720 to 24723 (39 x 39: radio off and on, check box off
// and on, the 13-pixel glyphs enlarged three times), and the error report's warning picture
// 24806 with its mask 24807 (32 x 32).
//
//   coresvc_mkglyphs <folder>           writes the files into the folder
//   coresvc_mkglyphs --check <folder>   answers 0 when the files there are what it draws
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vrplat/bmpfile.h"

namespace {

// A 32-bit top-down section to draw on.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* px = nullptr;
  int w, h;
  Surface(int width, int height) : w(width), h(height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    px = static_cast<uint32_t*>(bits);
    old = SelectObject(dc, bitmap);
    // Round glyphs leave their corners: the button face shows there.
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const {
    uint32_t v = px[y * w + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
};

// One 13 x 13 glyph drawn by the drawing layer at (x, y).
void Glyph(Surface& s, int x, int y, UINT state) {
  RECT r{x, y, x + 13, y + 13};
  DrawFrameControl(s.dc, &r, DFC_BUTTON, state);
}

std::vector<uint8_t> RgbOf(const Surface& s, int scale) {
  std::vector<uint8_t> rgb(static_cast<size_t>(s.w * scale) * s.h * scale * 3);
  for (int y = 0; y < s.h * scale; ++y)
    for (int x = 0; x < s.w * scale; ++x) {
      COLORREF c = s.At(x / scale, y / scale);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * s.w * scale + x) * 3];
      p[0] = GetRValue(c);
      p[1] = GetGValue(c);
      p[2] = GetBValue(c);
    }
  return rgb;
}

std::vector<uint8_t> CheckSheet() {
  Surface s(52, 26);
  const UINT kinds[2] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO};
  const UINT columns[4] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column) Glyph(s, column * 13, row * 13, kinds[row] | columns[column]);
  std::vector<uint8_t> rgb = RgbOf(s, 1);
  return vrplat::bmpfile::TrueColour(52, 26, rgb.data());
}

// The masks: the glyphs drawn with a colour of their own for every layer, each layer's pixels
// black in its cell.
std::vector<uint8_t> Masks() {
  const INT which[] = {COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DDKSHADOW,
                       COLOR_3DLIGHT,  COLOR_WINDOW,    COLOR_WINDOWTEXT};
  const COLORREF marks[] = {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0), RGB(5, 0, 0), RGB(6, 0, 0)};
  COLORREF kept[6];
  for (int i = 0; i < 6; ++i) kept[i] = GetSysColor(which[i]);
  SetSysColors(6, which, marks);
  Surface s(39, 13);
  Glyph(s, 0, 0, DFCS_BUTTONRADIO);
  Glyph(s, 13, 0, DFCS_BUTTONRADIO | DFCS_CHECKED);
  Glyph(s, 26, 0, DFCS_BUTTONCHECK | DFCS_CHECKED);
  std::vector<uint8_t> ink(104 * 13, 0);
  auto mark = [&](int cell, int source, COLORREF colour) {
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x)
        if (s.At(source * 13 + x, y) == colour) ink[static_cast<size_t>(y) * 104 + cell * 13 + x] = 1;
  };
  mark(0, 0, marks[2]);         // inner upper-left arc
  mark(1, 0, marks[0]);         // outer upper-left arc
  mark(2, 0, marks[3]);         // inner lower-right arc
  mark(3, 0, marks[1]);         // outer lower-right arc
  mark(4, 0, marks[4]);         // the ring's inside
  mark(5, 1, marks[5]);         // the centre dot
  mark(6, 2, marks[5]);         // the check mark
  mark(7, 2, marks[4]);         // the check box's inside, where an indeterminate mark goes
  for (int y = 0; y < 13; ++y)  // the check mark lies on the inside too
    for (int x = 0; x < 13; ++x)
      if (ink[static_cast<size_t>(y) * 104 + 6 * 13 + x]) ink[static_cast<size_t>(y) * 104 + 7 * 13 + x] = 1;
  SetSysColors(6, which, kept);
  return vrplat::bmpfile::Mono(104, 13, ink.data());
}

std::vector<uint8_t> Large(UINT state) {
  Surface s(13, 13);
  Glyph(s, 0, 0, state);
  std::vector<uint8_t> rgb = RgbOf(s, 3);
  return vrplat::bmpfile::TrueColour(39, 39, rgb.data());
}

// The warning picture of the error report (32 x 32) and its mask: a yellow triangle with a
// black rim and a black exclamation mark. The picture is black where the mask is white, so
// that the mask ANDed and the picture ORed onto any background leave the background there.
enum class Warning { Inside, Rim, Outside };
Warning WarningAt(int x, int y) {
  // Triangle (16, 2), (30, 29), (2, 29), taken at the pixel's centre.
  const double px = x + 0.5, py = y + 0.5;
  const double ax = 16, ay = 2, bx = 30, by = 29, cx = 2, cy = 29;
  auto side = [](double x1, double y1, double x2, double y2, double x, double y) {
    // Signed distance of (x, y) from the line, positive inside (the triangle runs clockwise).
    double dx = x2 - x1, dy = y2 - y1;
    return ((x - x1) * dy - (y - y1) * dx) / std::sqrt(dx * dx + dy * dy);
  };
  double d = std::min({-side(ax, ay, bx, by, px, py), -side(bx, by, cx, cy, px, py), -side(cx, cy, ax, ay, px, py)});
  if (d < 0) return Warning::Outside;
  return d < 1.6 ? Warning::Rim : Warning::Inside;
}
bool ExclamationAt(int x, int y) { return x >= 15 && x <= 16 && ((y >= 10 && y <= 20) || (y >= 23 && y <= 24)); }

std::vector<uint8_t> WarningPicture() {
  std::vector<uint8_t> rgb(32 * 32 * 3, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      if (WarningAt(x, y) != Warning::Inside || ExclamationAt(x, y)) continue;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * 32 + x) * 3];
      p[0] = 255;
      p[1] = 255;
      p[2] = 0;
    }
  return vrplat::bmpfile::TrueColour(32, 32, rgb.data());
}

std::vector<uint8_t> WarningMask() {
  std::vector<uint8_t> ink(32 * 32, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ink[static_cast<size_t>(y) * 32 + x] = WarningAt(x, y) != Warning::Outside;
  return vrplat::bmpfile::Mono(32, 32, ink.data());
}

struct Output {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Output> everything() {
  return {{"coresvc_checks.bmp", CheckSheet()},
          {"coresvc_checkmasks.bmp", Masks()},
          {"coresvc_radio_off.bmp", Large(DFCS_BUTTONRADIO)},
          {"coresvc_radio_on.bmp", Large(DFCS_BUTTONRADIO | DFCS_CHECKED)},
          {"coresvc_check_off.bmp", Large(DFCS_BUTTONCHECK)},
          {"coresvc_check_on.bmp", Large(DFCS_BUTTONCHECK | DFCS_CHECKED)},
          {"coresvc_warning.bmp", WarningPicture()},
          {"coresvc_warningmask.bmp", WarningMask()}};
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: coresvc_mkglyphs [--check] <folder>\n");
    return 2;
  }
  std::string folder = argv[argc - 1];
  int differ = 0;
  for (const Output& o : everything()) {
    std::string path = folder + "/" + o.name;
    if (check) {
      std::ifstream in(path, std::ios::binary);
      std::vector<uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (held != o.bytes) {
        std::fprintf(stderr, "%s is not what coresvc_mkglyphs draws; build the target coresvc_glyphs\n", path.c_str());
        differ = 1;
      }
      continue;
    }
    if (!vrplat::bmpfile::Save(path.c_str(), o.bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return differ;
}
