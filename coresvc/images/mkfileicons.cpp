// Draws the pictures of the file lists: the two-row icon strips 24906 (195 x 30, images of
// 15 pixels) and 24907 (143 x 22, images of 11 pixels), thirteen file-kind images each, the
// upper row on pure blue for a normal item and the lower row on magenta for a selected one
// (image 0 is empty); and the device icons 24740 (120 x 12), six images of 20 pixels on
// magenta for the fixed, removable and network drives, an unused place, the CD-ROM and the
// server alias; and the arrow buttons' images 24550 to 24553 and 24558 (normal, pressed and
// disabled side by side, on light grey): left, up, right, down and the drop-down mark.
//
//   coresvc_mkfileicons <folder>           writes the files into the folder
//   coresvc_mkfileicons --check <folder>   answers 0 when the files there are what it draws
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vrplat/bmpfile.h"

namespace {

using Colour = const uint8_t*;

const uint8_t kBlue[3] = {0, 0, 255}, kMagenta[3] = {255, 0, 255}, kBlack[3] = {0, 0, 0}, kWhite[3] = {255, 255, 255},
              kGrey[3] = {128, 128, 128}, kLight[3] = {192, 192, 192};

// The ink of each file kind's image (1 tables to 12 data models).
const uint8_t kInks[13][3] = {{0, 0, 0},     {0, 96, 160},  {160, 64, 0},  {0, 128, 64}, {128, 0, 128},
                              {160, 0, 0},   {0, 128, 128}, {96, 96, 96},  {192, 128, 0}, {64, 64, 160},
                              {0, 144, 0},   {176, 48, 96}, {112, 72, 24}};

struct Picture {
  int w, h;
  std::vector<uint8_t> rgb;
  Picture(int width, int height) : w(width), h(height), rgb(size_t(width) * height * 3) {}
  void Put(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
    p[0] = c[0], p[1] = c[1], p[2] = c[2];
  }
  void Fill(int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Put(x, y, c);
  }
  void Frame(int x0, int y0, int x1, int y1, Colour c) {
    for (int x = x0; x < x1; ++x) Put(x, y0, c), Put(x, y1 - 1, c);
    for (int y = y0; y < y1; ++y) Put(x0, y, c), Put(x1 - 1, y, c);
  }
};

// One file-kind image of side s at (x, y): a page with a folded corner and, in the kind's ink,
// a mark that tells the kinds apart: rows of a grid for tables, fields for forms, and so on.
void KindImage(Picture& p, int x, int y, int s, int kind) {
  if (kind == 0) return;
  Colour ink = kInks[kind];
  int l = x + 1, t = y, r = x + s - 1, b = y + s;
  p.Fill(l, t, r, b, kWhite);
  p.Frame(l, t, r, b, kBlack);
  int fold = s / 4;
  for (int i = 0; i < fold; ++i) p.Fill(r - fold + i, t, r, t + 1 + i, kLight);
  int inner = s - 6;
  int ix = l + 2, iy = t + 2;
  switch (kind) {
    case 1:  // table: a grid
      for (int k = 0; k < inner; k += 3) p.Fill(ix, iy + k, ix + inner - 1, iy + k + 1, ink);
      for (int k = 0; k < inner; k += 4) p.Fill(ix + k, iy, ix + k + 1, iy + inner - 1, ink);
      break;
    case 2:  // form: two fields
      p.Frame(ix, iy, ix + inner - 1, iy + inner / 2, ink);
      p.Fill(ix, iy + inner / 2 + 1, ix + inner - 1, iy + inner - 1, ink);
      break;
    case 3:  // query: a question hook
      p.Fill(ix, iy, ix + inner - 1, iy + 2, ink);
      p.Fill(ix + inner - 3, iy, ix + inner - 1, iy + inner / 2, ink);
      p.Fill(ix + inner / 2 - 1, iy + inner / 2, ix + inner / 2 + 1, iy + inner - 2, ink);
      break;
    default: {  // the other kinds: bars whose count and length follow the kind
      int bars = (kind - 3) % 4 + 1;
      for (int k = 0; k < bars; ++k) {
        int len = inner - 1 - ((kind + k) % 3);
        p.Fill(ix, iy + k * (inner / 4 + 1), ix + len, iy + k * (inner / 4 + 1) + 2, ink);
      }
      p.Put(ix + inner - 2, iy + inner - 2, ink);
    }
  }
}

std::vector<uint8_t> Strip(int side) {
  Picture p(13 * side, 2 * side);
  p.Fill(0, 0, p.w, side, kBlue);
  p.Fill(0, side, p.w, p.h, kMagenta);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 13; ++i) KindImage(p, i * side, row * side, side, i);
  return vrplat::bmpfile::TrueColour(p.w, p.h, p.rgb.data());
}

// One device image of 20 x 12 at x: 1 fixed, 2 removable, 3 network, 4 not used, 5 CD-ROM,
// 6 server alias.
void DeviceImage(Picture& p, int x, int kind) {
  switch (kind) {
    case 1:  // a drive box with its light
      p.Fill(x + 2, 3, x + 18, 10, kLight);
      p.Frame(x + 2, 3, x + 18, 10, kBlack);
      p.Fill(x + 14, 6, x + 16, 8, kInks[11]);
      break;
    case 2:  // a drive box with a slot
      p.Fill(x + 2, 3, x + 18, 10, kLight);
      p.Frame(x + 2, 3, x + 18, 10, kBlack);
      p.Fill(x + 5, 5, x + 15, 6, kBlack);
      break;
    case 3:  // a drive box on a cable
      p.Fill(x + 2, 1, x + 18, 7, kLight);
      p.Frame(x + 2, 1, x + 18, 7, kBlack);
      p.Fill(x + 9, 7, x + 11, 10, kBlack);
      p.Fill(x + 3, 10, x + 17, 11, kBlack);
      break;
    case 5:  // a disc
      for (int y = 0; y < 12; ++y)
        for (int dx = 0; dx < 12; ++dx) {
          int cx = dx - 6, cy = y - 6, d = cx * cx + cy * cy;
          if (d < 30) p.Put(x + 4 + dx, y, d < 3 ? kBlack : d < 25 ? kLight : kGrey);
        }
      break;
    case 6:  // a server: a stack of three discs
      for (int k = 0; k < 3; ++k) {
        p.Fill(x + 4, 1 + k * 4, x + 16, 4 + k * 4, kInks[1]);
        p.Frame(x + 4, 1 + k * 4, x + 16, 4 + k * 4, kBlack);
      }
      break;
    default: break;
  }
}

std::vector<uint8_t> Devices() {
  Picture p(120, 12);
  p.Fill(0, 0, p.w, p.h, kMagenta);
  for (int k = 1; k <= 6; ++k) DeviceImage(p, (k - 1) * 20, k);
  return vrplat::bmpfile::TrueColour(p.w, p.h, p.rgb.data());
}

// One arrow image of w x h at x: a triangle pointing its way (0 left, 1 up, 2 right, 3 down),
// or the drop-down mark (4: a down triangle over a bar); state 0 normal, 1 pressed (one pixel
// lower right), 2 disabled (grey with a white shadow).
void ArrowImage(Picture& p, int x, int w, int h, int way, int state) {
  auto triangle = [&](int dx, int dy, Colour c) {
    int cx = x + w / 2 + dx, cy = h / 2 + dy, n = std::min(w, h) / 3;
    // Row k of the triangle, counted from its point, is 2k + 1 pixels wide.
    for (int k = 0; k <= n; ++k)
      for (int j = -k; j <= k; ++j) {
        int from = k - n / 2;
        switch (way) {
          case 0: p.Put(cx + from, cy + j, c); break;
          case 1: p.Put(cx + j, cy + from, c); break;
          case 2: p.Put(cx - from, cy + j, c); break;
          default: p.Put(cx + j, cy - from, c); break;
        }
      }
    if (way == 4) p.Fill(cx - n, cy + n / 2 + 2, cx + n + 1, cy + n / 2 + 3, c);
  };
  if (state == 2) {
    triangle(1, 1, kWhite);
    triangle(0, 0, kGrey);
  } else {
    triangle(state, state, kBlack);
  }
}

std::vector<uint8_t> Arrows(int width, int height, int way) {
  Picture p(3 * width, height);
  p.Fill(0, 0, p.w, p.h, kLight);
  for (int state = 0; state < 3; ++state) ArrowImage(p, state * width, width, height, way, state);
  return vrplat::bmpfile::TrueColour(p.w, p.h, p.rgb.data());
}

std::vector<vrplat::bmpfile::Drawn> Draw() {
  return {{"coresvc_filekinds24906.bmp", Strip(15)},
          {"coresvc_filekinds24907.bmp", Strip(11)},
          {"coresvc_devices24740.bmp", Devices()},
          {"coresvc_arrows24550.bmp", Arrows(15, 12, 0)},
          {"coresvc_arrows24551.bmp", Arrows(12, 14, 1)},
          {"coresvc_arrows24552.bmp", Arrows(15, 12, 2)},
          {"coresvc_arrows24553.bmp", Arrows(12, 14, 3)},
          {"coresvc_arrows24558.bmp", Arrows(20, 20, 4)}};
}

}  // namespace

int main(int argc, char** argv) { return vrplat::bmpfile::WriteOrCheck(argc, argv, "mkfileicons", Draw()); }
