// Draws the seven toolbar button strips of the resource library (16 by 16 pixel images side
// by side, magenta where the face shows through) and the start-up picture of the splash window.
// Each button image is a small framed glyph whose shape and colours follow its place in the
// strip, so that neighbouring images are told apart at a glance.
// Usage: mkbuttons <resources folder>, or mkbuttons --check <resources folder> to tell whether
// the files hold what it draws (exit code 1 when not).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vrplat/bmpfile.h"

namespace {

struct StripFile {
  int bitmapId;
  int images;
};
const StripFile kStrips[] = {{24100, 33}, {24110, 11}, {24120, 19}, {24432, 18},
                             {24456, 10}, {24125, 23}, {24129, 23}};

const uint8_t kInks[8][3] = {{0, 0, 128},  {128, 0, 0},   {0, 128, 0},   {0, 128, 128},
                             {128, 0, 128}, {128, 128, 0}, {0, 0, 0},     {192, 96, 0}};

void Put(std::vector<uint8_t>& rgb, int width, int x, int y, const uint8_t* c) {
  uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  p[0] = c[0], p[1] = c[1], p[2] = c[2];
}

std::vector<uint8_t> Strip(int stripNumber, int images) {
  const int width = 16 * images, height = 16;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  const uint8_t magenta[3] = {255, 0, 255}, white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  for (int i = 0; i < width * height; ++i) Put(rgb, width, i % width, i / width, magenta);
  for (int n = 0; n < images; ++n) {
    const uint8_t* ink = kInks[(n + stripNumber) % 8];
    int x0 = n * 16;
    // a framed page, and inside it a glyph: the image number in bars and dots
    for (int y = 2; y < 14; ++y)
      for (int x = 2; x < 14; ++x) {
        bool edge = x == 2 || x == 13 || y == 2 || y == 13;
        Put(rgb, width, x0 + x, y, edge ? black : white);
      }
    int bars = n / 4 + 1, dots = n % 4 + 1;
    for (int b = 0; b < bars && b < 9; ++b)
      for (int x = 4; x < 12; ++x)
        if (4 + b < 12) Put(rgb, width, x0 + x, 4 + b, ink);
    for (int d = 0; d < dots; ++d) {
      Put(rgb, width, x0 + 4 + 2 * d, 11, ink);
      Put(rgb, width, x0 + 5 + 2 * d, 11, ink);
    }
  }
  return vrplat::bmpfile::TrueColour(width, height, rgb.data());
}

// The splash picture: a shaded field with a frame, a banner for the product and a plain band
// below it where the user name and company are written.
std::vector<uint8_t> Splash() {
  const int width = 402, height = 280;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t c[3] = {static_cast<uint8_t>(40 + y * 100 / height), static_cast<uint8_t>(90 + y * 120 / height),
                      static_cast<uint8_t>(160 + y * 80 / height)};
      bool frame = x < 3 || y < 3 || x >= width - 3 || y >= height - 3;
      bool banner = y >= 60 && y < 150 && x >= 30 && x < width - 30;
      bool band = y >= 222 && y < 262 && x >= 60 && x < width - 60;
      if (frame) c[0] = c[1] = c[2] = 20;
      if (banner) c[0] = 250, c[1] = 250, c[2] = 240;
      if (band) c[0] = c[1] = c[2] = 235;
      // the banner's mark: three stacked bars like the rows of a table
      if (banner && x >= 60 && x < 130 && ((y - 75) % 20) < 12 && y >= 75 && y < 135) c[0] = 30, c[1] = 60, c[2] = 150;
      Put(rgb, width, x, y, c);
    }
  return vrplat::bmpfile::TrueColour(width, height, rgb.data());
}

std::vector<vrplat::bmpfile::Drawn> Draw() {
  std::vector<vrplat::bmpfile::Drawn> made;
  int n = 0;
  for (const StripFile& s : kStrips) made.push_back({"coresvc_buttons" + std::to_string(s.bitmapId) + ".bmp", Strip(n++, s.images)});
  made.push_back({"coresvc_splash.bmp", Splash()});
  return made;
}

}  // namespace

int main(int argc, char** argv) { return vrplat::bmpfile::WriteOrCheck(argc, argv, "mkbuttons", Draw()); }
