// The pictures of the system icons (IDI_*), drawn here at 32x32 in colour with an AND
// mask: the red stop sign with a white cross, the yellow warning triangle, the white
// speech bubbles with a blue question mark or a blue "i", the application window and the
// four-coloured flag. Shapes are filled where most of a pixel lies inside them, ringed in
// a dark outline, and cast a dithered grey shadow to the lower right.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include "userinternal.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

constexpr int kSize = 32;
using Inside = std::function<bool(double, double)>;

struct Canvas {
  COLORREF px[kSize][kSize];
  bool set[kSize][kSize];
  Canvas() {
    std::memset(px, 0, sizeof px);
    std::memset(set, 0, sizeof set);
  }
  void Put(int x, int y, COLORREF c) {
    if (x < 0 || x >= kSize || y < 0 || y >= kSize) return;
    px[y][x] = c;
    set[y][x] = true;
  }
  // The pixels of which at least half of 16 sample points lie inside the shape.
  void Covered(const Inside& inside, bool out[kSize][kSize]) const {
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        int hits = 0;
        for (int j = 0; j < 4; ++j) {
          for (int i = 0; i < 4; ++i) hits += inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) ? 1 : 0;
        }
        out[y][x] = hits >= 8;
      }
    }
  }
  void Fill(const Inside& inside, COLORREF fill) {
    bool in[kSize][kSize];
    Covered(inside, in);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (in[y][x]) Put(x, y, fill);
      }
    }
  }
  // The shape with a one-pixel ring of `edge` round it.
  void Outlined(const Inside& inside, COLORREF fill, COLORREF edge) {
    bool in[kSize][kSize];
    Covered(inside, in);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (in[y][x]) {
          Put(x, y, fill);
          continue;
        }
        if (vruser::RingsShape(in, x, y)) Put(x, y, edge);
      }
    }
  }
  // A shadow of the shape moved down and right, on every other pixel.
  void Shadow(const Inside& inside, int offset) {
    bool in[kSize][kSize];
    Covered([&](double x, double y) { return inside(x - offset, y - offset); }, in);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (in[y][x] && (x + y) % 2 == 0) Put(x, y, RGB(128, 128, 128));
      }
    }
  }
  // A picture given as rows of '#', its top-left corner at (x, y).
  void Art(int x, int y, const char* const* rows, int count, COLORREF c) {
    for (int j = 0; j < count; ++j) {
      for (int i = 0; rows[j][i] != 0; ++i) {
        if (rows[j][i] == '#') Put(x + i, y + j, c);
      }
    }
  }
};

double SegmentDistance(double x, double y, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  double px = ax + t * dx - x, py = ay + t * dy - y;
  return std::sqrt(px * px + py * py);
}

// Which side of the line from a to b the point lies on.
double Side(double x, double y, double ax, double ay, double bx, double by) {
  return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
}

bool InTriangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
  double d1 = Side(x, y, ax, ay, bx, by), d2 = Side(x, y, bx, by, cx, cy), d3 = Side(x, y, cx, cy, ax, ay);
  return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  double u = (x - cx) / rx, v = (y - cy) / ry;
  return u * u + v * v <= 1;
}

// An oval bubble with its tail down to the lower left.
bool InBubble(double x, double y) { return InEllipse(x, y, 16, 13, 14, 11) || InTriangle(x, y, 8, 19, 15, 22, 6, 30); }

const char* const kQuestionMark[] = {
    "  ######  ", " ######## ", "###    ###", "###    ###", "      ####", "     #### ",
    "    ####  ", "    ###   ", "    ###   ", "          ", "    ###   ", "    ###   ",
};

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);

bool Draw(WORD id, Canvas& c) {
  switch (id) {
    case 32512: {  // IDI_APPLICATION: a window with a blue caption
      auto frame = [](double x, double y) { return x >= 3 && x <= 28 && y >= 5 && y <= 26; };
      c.Shadow(frame, 2);
      c.Outlined(frame, kWhite, kBlack);
      c.Fill([](double x, double y) { return x >= 3 && x <= 28 && y >= 5 && y <= 9; }, kNavy);
      c.Fill([](double x, double y) { return x >= 24 && x <= 27 && y >= 6 && y <= 8; }, RGB(192, 192, 192));
      return true;
    }
    case 32513: {  // IDI_HAND: a red disc with a white cross
      auto disc = [](double x, double y) { return InEllipse(x, y, 15.5, 15.5, 13, 13); };
      c.Shadow(disc, 2);
      c.Outlined(disc, RGB(255, 0, 0), RGB(128, 0, 0));
      c.Fill(
          [](double x, double y) {
            return SegmentDistance(x, y, 10.5, 10.5, 20.5, 20.5) <= 1.8 ||
                   SegmentDistance(x, y, 20.5, 10.5, 10.5, 20.5) <= 1.8;
          },
          kWhite);
      return true;
    }
    case 32514:  // IDI_QUESTION: a white bubble with a blue question mark
      c.Shadow(InBubble, 2);
      c.Outlined(InBubble, kWhite, kBlack);
      c.Art(11, 7, kQuestionMark, 12, kBlue);
      return true;
    case 32515: {  // IDI_EXCLAMATION: a yellow triangle with a black exclamation mark
      auto triangle = [](double x, double y) { return InTriangle(x, y, 16, 2, 30, 28, 2, 28); };
      c.Shadow(triangle, 2);
      c.Outlined(triangle, RGB(255, 255, 0), kBlack);
      c.Fill([](double x, double y) { return SegmentDistance(x, y, 16, 10, 16, 19) <= 1.6; }, kBlack);
      c.Fill([](double x, double y) { return InEllipse(x, y, 16, 24, 1.8, 1.8); }, kBlack);
      return true;
    }
    case 32516:  // IDI_ASTERISK: a white bubble with a blue "i"
      c.Shadow(InBubble, 2);
      c.Outlined(InBubble, kWhite, kBlack);
      c.Fill([](double x, double y) { return InEllipse(x, y, 16, 6.5, 2, 2); }, kBlue);
      c.Fill(
          [](double x, double y) {
            return (x >= 14.5 && x <= 17.5 && y >= 10 && y <= 20) || (x >= 12.5 && x <= 17.5 && y >= 10 && y <= 11.5) ||
                   (x >= 12.5 && x <= 19.5 && y >= 18.5 && y <= 20);
          },
          kBlue);
      return true;
    case 32517: {  // IDI_WINLOGO: a flag of four coloured panes
      const COLORREF colours[4] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
      for (int pane = 0; pane < 4; ++pane) {
        double left = pane % 2 == 0 ? 3 : 17, top = pane / 2 == 0 ? 4 : 17;
        auto square = [=](double x, double y) {
          // A slight wave: the panes lean down to the right.
          double shifted = y - (x - 3) * 0.12;
          return x >= left && x <= left + 12 && shifted >= top && shifted <= top + 10;
        };
        c.Shadow(square, 1);
        c.Outlined(square, colours[pane], kBlack);
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace

namespace vruser {

bool RingsShape(const bool (&in)[32][32], int x, int y) {
  if (in[y][x]) return false;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      int nx = x + dx, ny = y + dy;
      if (nx >= 0 && nx < 32 && ny >= 0 && ny < 32 && in[ny][nx]) return true;
    }
  }
  return false;
}

bool MakeSystemIcon(WORD id, HBITMAP& mask, HBITMAP& image) {
  Canvas canvas;
  if (!Draw(id, canvas)) return false;
  // The mask: rows of 32 pixels, most significant bit first, a set bit where the icon is
  // transparent. The image: 32-bit rows bottom-up, black under the transparent pixels so
  // that XORing it leaves the background.
  BYTE andBits[kSize * 4] = {};
  std::vector<BYTE> colour(static_cast<size_t>(kSize) * kSize * 4, 0);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (!canvas.set[y][x]) {
        andBits[y * 4 + x / 8] |= static_cast<BYTE>(0x80 >> (x & 7));
        continue;
      }
      COLORREF c = canvas.px[y][x];
      BYTE* p = &colour[(static_cast<size_t>(kSize - 1 - y) * kSize + x) * 4];
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  }
  mask = CreateBitmap(kSize, kSize, 1, 1, andBits);
  HDC screen = GetDC(nullptr);
  image = CreateCompatibleBitmap(screen, kSize, kSize);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kSize;
  info.bmiHeader.biHeight = kSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  bool ok = mask != nullptr && image != nullptr &&
            SetDIBits(screen, image, 0, kSize, colour.data(), &info, DIB_RGB_COLORS) == kSize;
  ReleaseDC(nullptr, screen);
  if (!ok) {
    if (mask) DeleteObject(mask);
    if (image) DeleteObject(image);
    mask = image = nullptr;
    return false;
  }
  return true;
}

}  // namespace vruser
