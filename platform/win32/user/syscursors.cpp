// The pictures of the system cursors, drawn here at 32x32 as monochrome cursors: an AND
// mask and an XOR image. Each pixel is black, white, transparent or inverts what is
// under it. Arrows are drawn from small pictures; the sizing arrows, the cross and the
// "no" sign are computed from their shapes, white inside a black outline.
#include <cmath>
#include <cstring>
#include <functional>
#include "userinternal.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

constexpr int kCursorSize = 32;

// ' ' transparent, '#' black, 'o' white, 'x' inverted.
struct Sheet {
  char px[kCursorSize][kCursorSize];
  Sheet() { std::memset(px, ' ', sizeof px); }
  void Put(int x, int y, char c) {
    if (x >= 0 && x < kCursorSize && y >= 0 && y < kCursorSize) px[y][x] = c;
  }
  // A picture given as rows, its top-left corner at (x, y); its spaces leave what is there.
  void Art(int x, int y, const char* const* rows, int count) {
    for (int j = 0; j < count; ++j) {
      for (int i = 0; rows[j][i] != 0; ++i) {
        if (rows[j][i] != ' ') Put(x + i, y + j, rows[j][i]);
      }
    }
  }
  // Fills the pixels whose centres lie in a shape, then rings them in `edge`.
  void Shape(const std::function<bool(double, double)>& inside, char fill, char edge) {
    bool in[kCursorSize][kCursorSize];
    for (int y = 0; y < kCursorSize; ++y) {
      for (int x = 0; x < kCursorSize; ++x) in[y][x] = inside(x - 15.0, y - 15.0);
    }
    for (int y = 0; y < kCursorSize; ++y) {
      for (int x = 0; x < kCursorSize; ++x) {
        if (in[y][x]) {
          px[y][x] = fill;
          continue;
        }
        if (vruser::RingsShape(in, x, y)) px[y][x] = edge;
      }
    }
  }
};

const char* const kArrowCursor[] = {
    "#",        "##",       "#o#",       "#oo#",       "#ooo#",       "#oooo#",
    "#ooooo#",  "#oooooo#", "#ooooooo#", "#oooooooo#", "#ooooo#####", "#oo#oo#",
    "#o# #oo#", "##  #oo#", "#    #oo#", "      #oo#", "      #oo#",  "       ##",
};
const char* const kHourglass[] = {
    "###########", "#ooooooooo#", "###########", " #ooooooo#",  " #ooooooo#",  " #o#####o#",
    " ##o###o##",  "  ##o#o##",   "   ##o##",    "   ##o##",    "  ##ooo##",   " ##oo#oo##",
    " #ooooooo#",  " #oo###oo#",  " #o#####o#",  "###########", "#ooooooooo#", "###########",
};
const char* const kSmallHourglass[] = {
    "#######", "#ooooo#", "#######", " #ooo#", "  #o#", "  #o#", " #o#o#", "#######", "#ooooo#", "#######",
};
const char* const kQuestion[] = {
    " oooooo ", "oo####oo", "o##oo##o", "oooo o##o", "   o##oo", "  o##oo",
    "  o##o",   "  oooo",   "  o##o",   "  o##o",    "  oooo",
};
const char* const kHand[] = {
    "     ##",           "    #oo#",          "    #oo#",          "    #oo#",         "    #oo#",
    "    #oo###",        "    #oo#oo###",     "    #oo#oo#oo##",   " ## #oo#oo#oo#o#", "#oo##oooooooo#oo#",
    "#ooo#ooooooooooo#", " #oooooooooooooo#", "  #ooooooooooooo#", "  #oooooooooooo#", "   #ooooooooooo#",
    "   #oooooooooo#",   "    #ooooooooo#",   "    #ooooooooo#",   "    ###########",
};

// A line along an axis through the centre with a head at each end (or only at the far
// end): `a` runs along the line, `b` across it.
bool DoubleArrow(double a, double b, bool bothHeads, double length, double stem) {
  double along = bothHeads ? std::fabs(a) : a;
  double across = std::fabs(b);
  if (std::fabs(a) > length) return false;
  if (!bothHeads && a < -length) return false;
  if (along >= length - 4) return across <= length - along + 0.01;
  return across <= stem;
}

bool Draw(WORD id, Sheet& s, POINT& hotspot) {
  constexpr double kRoot = 0.70710678118654752;
  switch (id) {
    case 32512:  // IDC_ARROW
      s.Art(0, 0, kArrowCursor, 18);
      hotspot = {0, 0};
      return true;
    case 32513:  // IDC_IBEAM: an inverting beam with serifs
      for (int y = 8; y <= 23; ++y) s.Put(15, y, 'x');
      for (int x = 12; x <= 18; ++x) {
        if (x == 15) continue;
        s.Put(x, 7, 'x');
        s.Put(x, 24, 'x');
      }
      hotspot = {15, 15};
      return true;
    case 32514:  // IDC_WAIT
      s.Art(10, 7, kHourglass, 18);
      hotspot = {15, 15};
      return true;
    case 32515:  // IDC_CROSS: inverting, with the centre left open
      for (int k = 5; k <= 25; ++k) {
        if (k >= 14 && k <= 16) continue;
        s.Put(k, 15, 'x');
        s.Put(15, k, 'x');
      }
      hotspot = {15, 15};
      return true;
    case 32516:  // IDC_UPARROW
      s.Shape([](double x, double y) { return DoubleArrow(-y, x, false, 11, 1.5); }, 'o', '#');
      hotspot = {15, 4};
      return true;
    case 32642:  // IDC_SIZENWSE
      s.Shape([&](double x, double y) { return DoubleArrow((x + y) * kRoot, (x - y) * kRoot, true, 11, 0.5); }, 'o',
              '#');
      hotspot = {15, 15};
      return true;
    case 32643:  // IDC_SIZENESW
      s.Shape([&](double x, double y) { return DoubleArrow((x - y) * kRoot, (x + y) * kRoot, true, 11, 0.5); }, 'o',
              '#');
      hotspot = {15, 15};
      return true;
    case 32644:  // IDC_SIZEWE
      s.Shape([](double x, double y) { return DoubleArrow(x, y, true, 10, 0.5); }, 'o', '#');
      hotspot = {15, 15};
      return true;
    case 32645:  // IDC_SIZENS
      s.Shape([](double x, double y) { return DoubleArrow(y, x, true, 10, 0.5); }, 'o', '#');
      hotspot = {15, 15};
      return true;
    case 32646:  // IDC_SIZEALL
      s.Shape([](double x, double y) { return DoubleArrow(x, y, true, 10, 0.5) || DoubleArrow(y, x, true, 10, 0.5); },
              'o', '#');
      hotspot = {15, 15};
      return true;
    case 32648:  // IDC_NO: a ring crossed from top left to bottom right, black in white
      s.Shape(
          [&](double x, double y) {
            double r = std::sqrt(x * x + y * y);
            return (r <= 10.5 && r >= 7.5) || (r < 8 && std::fabs((x - y) * kRoot) <= 1.6);
          },
          '#', 'o');
      hotspot = {15, 15};
      return true;
    case 32649:  // IDC_HAND
      s.Art(4, 0, kHand, 19);
      hotspot = {9, 0};
      return true;
    case 32650:  // IDC_APPSTARTING: the arrow with a small hourglass
      s.Art(0, 0, kArrowCursor, 18);
      s.Art(10, 12, kSmallHourglass, 10);
      hotspot = {0, 0};
      return true;
    case 32651:  // IDC_HELP: the arrow with a question mark
      s.Art(0, 0, kArrowCursor, 18);
      s.Art(11, 1, kQuestion, 11);
      hotspot = {0, 0};
      return true;
    default: return false;
  }
}

}  // namespace

namespace vruser {

bool MakeSystemCursor(WORD id, HBITMAP& mask, HBITMAP& image, POINT& hotspot) {
  Sheet sheet;
  if (!Draw(id, sheet, hotspot)) return false;
  // Rows of 32 pixels, most significant bit first; a set bit is white.
  BYTE andBits[kCursorSize * 4] = {}, xorBits[kCursorSize * 4] = {};
  for (int y = 0; y < kCursorSize; ++y) {
    for (int x = 0; x < kCursorSize; ++x) {
      char c = sheet.px[y][x];
      BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      if (c == ' ' || c == 'x') andBits[y * 4 + x / 8] |= bit;
      if (c == 'o' || c == 'x') xorBits[y * 4 + x / 8] |= bit;
    }
  }
  mask = CreateBitmap(kCursorSize, kCursorSize, 1, 1, andBits);
  image = CreateBitmap(kCursorSize, kCursorSize, 1, 1, xorBits);
  if (mask == nullptr || image == nullptr) {
    if (mask) DeleteObject(mask);
    if (image) DeleteObject(image);
    return false;
  }
  return true;
}

}  // namespace vruser
