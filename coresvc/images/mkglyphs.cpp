// Draws the check glyphs of the resource library with the drawing layer's own check boxes and
// radio buttons: bitmap 24724 (52 x 26: row 0 check boxes, row 1 radio buttons; columns
// unchecked, checked, pushed unchecked, pushed checked), bitmap 31004 (104 x 13, monochrome:
// the eight 13 x 13 masks of the radio button's layers, the check mark and the check box's
// inside) and the large check images 24720 to 24723 (39 x 39: radio off and on, check box off
// and on, the 13-pixel glyphs enlarged three times).
//
//   coresvc_mkglyphs <folder>           writes the files into the folder
//   coresvc_mkglyphs --check <folder>   answers 0 when the files there are what it draws
#include <windows.h>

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
          {"coresvc_check_on.bmp", Large(DFCS_BUTTONCHECK | DFCS_CHECKED)}};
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
