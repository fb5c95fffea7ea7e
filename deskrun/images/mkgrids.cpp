// Draws the desktop's toolbar image grids: 8 rows by 33 columns of cells, 24 by 24 pixels in
// the large grid and 16 by 16 in the small one, 4 bits per pixel over the 16 standard colours,
// light grey (the transparent colour) around each image. Each picture is drawn once on a 16 by
// 16 plane of its own and sampled at pixel centres for either size.
// Usage: mkgrids <large.bmp> <small.bmp>, or mkgrids --check <large.bmp> <small.bmp> to tell
// whether the files hold what it draws (exit code 1 when not).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vrplat/bmpfile.h"

namespace {

// Paints small pictures from filled shapes and assembles them into a bitmap file, or compares a
// file on disk with what would be painted. The picture builders fill a map from (row, column) to a
// drawing function; nothing is painted until Grid runs each function on a fresh Canvas of the
// requested cell size and copies the result to its place. Pixels hold palette indices throughout,
// and kPalette gives them their colours when the bitmap is made. Later shapes overwrite earlier
// ones, so the order of calls inside a picture decides what lies in front. Writing and checking
// both go through Grid, so they agree on every pixel.
enum Colour : uint8_t {
  kBlack,
  kMaroon,
  kGreen,
  kOlive,
  kNavy,
  kPurple,
  kTeal,
  kSilver,
  kGrey,
  kRed,
  kLime,
  kYellow,
  kBlue,
  kFuchsia,
  kAqua,
  kWhite
};
// Indexed by Colour, so the two lists must keep the same order: kSilver is 7, and entry 7 is 192,
// 192, 192.
const uint8_t kPalette[16][3] = {  // red, green, blue
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

// Grid multiplies these by the cell size: 33 by 8 cells make 792 by 192 pixels at 24, and 528 by
// 128 at 16. Each (row, column) key of a picture must stay inside these limits, because Grid does
// not check it before writing pixels.
constexpr int kRows = 8, kColumns = 33;

// A corner in plane units, with y growing downwards.
struct Pt {
  double x, y;
};

// One cell being drawn: shapes in plane units (0 to 16) filled where a pixel's centre falls.
class Canvas {
 public:
  // The scale is pixels per plane unit: 1.5 for a 24 pixel cell, 1 for a 16 pixel one. The cell
  // starts out in the background colour, so whatever a picture leaves untouched stays background.
  explicit Canvas(int size) : size_(size), scale_(size / 16.0), px_(static_cast<size_t>(size) * size, kSilver) {}
  uint8_t At(int x, int y) const { return px_[static_cast<size_t>(y) * size_ + x]; }

  // The basis of every shape: asks the given test about each pixel's centre and overwrites the
  // pixel when it says yes. There is no blending. Shapes may reach beyond the plane, since the
  // loops visit just the cell's own pixels and the rest is cut off.
  template <typename Inside>
  void Paint(uint8_t colour, Inside inside) {
    // At size 16 the centres lie at 0.5, 1.5 and so on; at size 24 they lie a third of a unit off
    // or on whole units (0.33, 1, 1.67, 2.33). A strip one unit wide is thus one pixel in the
    // small grid, but one or two in the large: 2 to 3 holds 2.33, while 1 to 2 holds 1 and 1.67.
    for (int y = 0; y < size_; ++y)
      for (int x = 0; x < size_; ++x)
        if (inside((x + 0.5) / scale_, (y + 0.5) / scale_)) px_[static_cast<size_t>(y) * size_ + x] = colour;
  }
  // The left and top edges belong to the box, the right and bottom ones do not, so boxes that
  // share an edge neither overlap nor leave a gap, even when a pixel centre falls exactly on it.
  void Box(uint8_t c, double x0, double y0, double x1, double y1) {
    Paint(c, [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
  }
  // The border grows inwards from the given rectangle, so a frame covers the same outline as a box
  // with the same corners. A rectangle narrower than twice w has no inner part and is filled
  // whole.
  void Frame(uint8_t c, double x0, double y0, double x1, double y1, double w = 1) {
    Paint(c, [=](double x, double y) {
      bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
      bool inner = x >= x0 + w && x < x1 - w && y >= y0 + w && y < y1 - w;
      return in && !inner;
    });
  }
  // A filled box with a black frame.
  void Panel(uint8_t fill, double x0, double y0, double x1, double y1) {
    // The fill must come first, as the frame is painted over its outermost unit. A panel from 2 to
    // 14 shows its fill from 3 to 13.
    Box(fill, x0, y0, x1, y1);
    Frame(kBlack, x0, y0, x1, y1);
  }
  // A stroke w wide with rounded ends, since it takes all points within w / 2 of the segment. For
  // a crisp one pixel line in the small grid the coordinate has to be a half: at y = 8.5 it meets
  // one row of centres, at y = 8 it touches both 7.5 and 8.5 and comes out two pixels thick.
  void Line(uint8_t c, double x0, double y0, double x1, double y1, double w = 1) {
    // The tiny allowance keeps centres that lie exactly half a width away from dropping out
    // through rounding.
    Paint(c, [=](double x, double y) { return Distance(x, y, x0, y0, x1, y1) <= w / 2 + 1e-9; });
  }
  // Joins each point to the next and does not close the figure; a closed outline repeats its first
  // point at the end. An empty list or a single point draws nothing.
  void Lines(uint8_t c, std::initializer_list<Pt> pts, double w = 1) {
    const Pt* p = pts.begin();
    for (size_t i = 1; i < pts.size(); ++i) Line(c, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, w);
  }
  // Fills by the even-odd rule: a ray from the pixel's centre crosses the edges, and an odd number
  // of crossings means inside. The last corner is joined to the first, so callers need not repeat
  // it.
  void Poly(uint8_t c, std::vector<Pt> pts) {
    Paint(c, [pts](double x, double y) {
      bool in = false;
      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        // An edge counts when its ends lie on different sides of the ray. This also rules out
        // horizontal edges, so the division below cannot be by zero, and a corner shared by two
        // edges is not counted twice by mistake.
        if ((pts[i].y > y) != (pts[j].y > y) &&
            x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
          in = !in;
      }
      return in;
    });
  }
  // An ellipse with radii rx and ry; leaving out ry gives a circle.
  void Disc(uint8_t c, double cx, double cy, double rx, double ry = -1) {
    if (ry < 0) ry = rx;
    Paint(c, [=](double x, double y) { return Sq((x - cx) / rx) + Sq((y - cy) / ry) <= 1; });
  }
  // r is the outer radius and the width is taken inwards, so a ring over a disc with the same
  // centre and radius covers its rim without making it larger.
  void Ring(uint8_t c, double cx, double cy, double r, double w = 1) {
    Paint(c, [=](double x, double y) {
      double d = std::sqrt(Sq(x - cx) + Sq(y - cy));
      return d <= r && d >= r - w;
    });
  }

 private:
  static double Sq(double v) { return v * v; }
  // Distance from a point to a segment: t is the position of the nearest point along it, 0 at the
  // start and 1 at the end.
  static double Distance(double x, double y, double x0, double y0, double x1, double y1) {
    double dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy;
    // A segment whose ends coincide has no direction, so t stays 0 and the distance is to that one
    // point.
    double t = len > 0 ? ((x - x0) * dx + (y - y0) * dy) / len : 0;
    // Without this limit the stroke would run on along the endless line through both points.
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::sqrt(Sq(x - (x0 + t * dx)) + Sq(y - (y0 + t * dy)));
  }
  int size_;
  double scale_;
  std::vector<uint8_t> px_;
};

using Picture = std::function<void(Canvas&)>;

// ---- the parts pictures are made of --------------------------------------------------------

void Page(Canvas& c, double x0 = 3, double y0 = 1, double x1 = 13, double y1 = 15) {
  // The top right corner is cut off by three units, and the second stroke below draws the fold
  // there. Outlines run half a unit inside the edge so that a one unit stroke fills the outermost
  // unit.
  c.Poly(kWhite, {{x0, y0}, {x1 - 3, y0}, {x1, y0 + 3}, {x1, y1}, {x0, y1}});
  c.Lines(kBlack, {{x0 + 0.5, y0 + 0.5},
                   {x1 - 3, y0 + 0.5},
                   {x1 - 0.5, y0 + 3},
                   {x1 - 0.5, y1 - 0.5},
                   {x0 + 0.5, y1 - 0.5},
                   {x0 + 0.5, y0 + 0.5}});
  c.Lines(kBlack, {{x1 - 3.5, y0 + 0.5}, {x1 - 3.5, y0 + 3.5}, {x1 - 0.5, y0 + 3.5}});
}
// Rows are two units apart and every second one ends a unit earlier, like ragged text. From y0 = 8
// with x1 = 11 and three rows, the strokes lie at 8.5, 10.5 and 12.5 and end at 11, 10 and 11.
void TextLines(Canvas& c, double x0, double y0, double x1, int count, uint8_t colour = kGrey) {
  for (int i = 0; i < count; ++i) c.Line(colour, x0, y0 + 2 * i + 0.5, x1 - (i % 2), y0 + 2 * i + 0.5);
}
void Folder(Canvas& c) {
  c.Poly(kOlive, {{1, 4}, {5, 4}, {6, 5}, {13, 5}, {13, 14}, {1, 14}});
  c.Poly(kYellow, {{3, 8}, {15, 8}, {13, 14}, {1, 14}});
  c.Lines(kBlack, {{1.5, 4.5}, {5, 4.5}, {6, 5.5}, {12.5, 5.5}, {12.5, 8}});
  c.Lines(kBlack, {{1.5, 4.5}, {1.5, 13.5}, {13, 13.5}, {15, 8.5}, {3, 8.5}, {1.5, 13.5}});
}
void Disk(Canvas& c) {
  c.Panel(kNavy, 2, 2, 14, 14);
  c.Box(kWhite, 4, 3, 12, 8);
  c.Box(kSilver, 5, 10, 11, 14);
  c.Box(kNavy, 6, 11, 7, 13);
}
// Painted back to front: the body hides the lower edge of the upper sheet, and the lower sheet
// then covers the middle of the body's bottom edge.
void Printer(Canvas& c) {
  c.Panel(kWhite, 4, 1, 12, 7);
  c.Panel(kSilver, 1, 6, 15, 12);
  c.Box(kGrey, 2, 11, 14, 12);
  c.Panel(kWhite, 4, 10, 12, 15);
  c.Box(kLime, 12, 7, 13, 8);
}
void Scissors(Canvas& c) {
  c.Line(kGrey, 4, 1, 10, 9, 1.2);
  c.Line(kGrey, 12, 1, 6, 9, 1.2);
  c.Ring(kNavy, 5, 12, 2.6, 1.2);
  c.Ring(kNavy, 11, 12, 2.6, 1.2);
}
void Copy(Canvas& c) {
  Page(c, 1, 1, 9, 11);
  TextLines(c, 3, 5, 7, 3);
  Page(c, 6, 5, 15, 15);
  TextLines(c, 8, 9, 13, 3, kNavy);
}
void Paste(Canvas& c) {
  c.Panel(kOlive, 1, 2, 11, 15);
  c.Panel(kGrey, 3, 1, 9, 4);
  Page(c, 6, 6, 15, 15);
  TextLines(c, 8, 10, 13, 2, kNavy);
}
// A table: header row in teal, grid of cells.
void Table(Canvas& c, double x0 = 1, double y0 = 2, double x1 = 15, double y1 = 14, uint8_t head = kTeal) {
  c.Panel(kWhite, x0, y0, x1, y1);
  c.Box(head, x0 + 1, y0 + 1, x1 - 1, y0 + 3);
  // With the default size the row lines fall at 5.5, 8.5 and 11.5; the next step, 14, is past the
  // limit and leaves the bottom frame alone.
  for (double y = y0 + 3; y < y1 - 1; y += 3) c.Line(kGrey, x0 + 1, y + 0.5, x1 - 1, y + 0.5);
  // Splits the width in three. The third step lands on x1 give or take rounding, so the limit is
  // kept two units short of it; otherwise a stray line could appear on the right frame.
  for (double x = x0 + (x1 - x0) / 3; x < x1 - 2; x += (x1 - x0) / 3) c.Line(kGrey, x + 0.5, y0 + 3, x + 0.5, y1 - 1);
}
// A window: a title bar and a body.
void Window(Canvas& c, double x0 = 1, double y0 = 2, double x1 = 15, double y1 = 14, uint8_t bar = kNavy) {
  c.Panel(kSilver, x0, y0, x1, y1);
  c.Box(bar, x0 + 1, y0 + 1, x1 - 1, y0 + 3);
}
void Form(Canvas& c) {
  Window(c);
  c.Panel(kWhite, 6, 7, 13, 9);
  c.Panel(kWhite, 6, 10, 13, 12);
  c.Line(kBlack, 3, 7.5, 5, 7.5);
  c.Line(kBlack, 3, 10.5, 5, 10.5);
}
void Report(Canvas& c) {
  Page(c);
  c.Box(kNavy, 5, 5, 9, 6);
  TextLines(c, 5, 8, 11, 3);
  c.Box(kRed, 5, 13, 7, 14);
}
void Query(Canvas& c) {
  Table(c, 1, 1, 13, 12, kOlive);
  // The disc clears a round patch in the table's corner, so that the question mark drawn next is
  // not mixed up with the grid lines.
  c.Disc(kWhite, 11, 11, 4);
  c.Ring(kBlack, 11, 11, 4);
  c.Lines(kBlue, {{9.5, 10}, {9.8, 8.8}, {11, 8.3}, {12.2, 8.8}, {12.3, 10}, {11, 11}, {11, 12}}, 1.2);
  c.Box(kBlue, 10.5, 13, 11.6, 14);
}
void Sql(Canvas& c) {
  Page(c);
  TextLines(c, 5, 5, 11, 5, kPurple);
}
void Script(Canvas& c) {
  Page(c);
  c.Lines(kBlue, {{7, 5}, {5.5, 8}, {7, 11}}, 1.2);
  c.Lines(kBlue, {{9, 5}, {10.5, 8}, {9, 11}}, 1.2);
}
void Library(Canvas& c) {
  c.Panel(kMaroon, 1, 3, 5, 15);
  c.Panel(kNavy, 5, 2, 9, 15);
  c.Panel(kGreen, 9, 4, 13, 15);
  c.Line(kYellow, 2, 6.5, 4, 6.5);
  c.Line(kYellow, 6, 5.5, 8, 5.5);
  c.Line(kYellow, 10, 7.5, 12, 7.5);
}
void Cylinder(Canvas& c, uint8_t fill = kTeal) {
  // The body has to precede the two ellipses: the lower one rounds off its bottom, and the lighter
  // upper one covers its top edge.
  c.Box(fill, 3, 4, 13, 13);
  c.Disc(fill, 8, 13, 5, 2);
  c.Disc(kAqua, 8, 4, 5, 2);
  c.Line(kBlack, 3.5, 4, 3.5, 13);
  c.Line(kBlack, 12.5, 4, 12.5, 13);
}
void Magnifier(Canvas& c, double cx = 6, double cy = 6, double r = 4.5) {
  c.Disc(kAqua, cx, cy, r - 1);
  c.Ring(kBlack, cx, cy, r, 1.3);
  // 0.7 is about the cosine of 45 degrees, so the handle starts on the rim, down and to the right.
  // With the defaults it runs from 9.15 to 13.15 in both directions.
  c.Line(kOlive, cx + r * 0.7, cy + r * 0.7, cx + r * 0.7 + 4, cy + r * 0.7 + 4, 2);
}
// A shaft with a head at the second point. The two points must differ, because the direction is
// divided by the distance between them.
void Arrow(Canvas& c, uint8_t colour, double x0, double y0, double x1, double y1) {
  c.Line(colour, x0, y0, x1, y1, 1.4);
  double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  dx /= len;
  dy /= len;
  // The tip lies one unit beyond the end, the barbs three units behind it and 2.5 to either side.
  // From (5, 9) to (11, 9) the tip is (12, 9) and the barbs are (8, 6.5) and (8, 11.5).
  c.Poly(colour, {{x1 + dx, y1 + dy},
                  {x1 - 3 * dx + 2.5 * dy, y1 - 3 * dy - 2.5 * dx},
                  {x1 - 3 * dx - 2.5 * dy, y1 - 3 * dy + 2.5 * dx}});
}
// Record and page movement: triangles pointing left (-1) or right (1), with bars.
void Triangle(Canvas& c, uint8_t colour, double x, int dir, double h = 5) {
  // x is the upright side, not the tip, and h is both half the height and the full length. With x
  // = 11, dir = -1 and h = 5 the tip points left at x = 6.
  c.Poly(colour, {{x, 8 - h}, {x, 8 + h}, {x + dir * h, 8}});
}
void Bar(Canvas& c, uint8_t colour, double x) { c.Box(colour, x, 3, x + 2, 13); }
// Returns a function that holds its own copies of colour and kind, so it can be stored and run
// long after this call. Any other kind draws nothing.
Picture Move(uint8_t colour, int kind) {
  // kind: 0 first, 1 previous set, 2 previous, 3 next, 4 next set, 5 last
  return [=](Canvas& c) {
    switch (kind) {
      case 0:
        Bar(c, colour, 3);
        Triangle(c, colour, 11, -1);
        break;
      case 1:
        Triangle(c, colour, 8, -1, 4.5);
        Triangle(c, colour, 13, -1, 4.5);
        break;
      case 2: Triangle(c, colour, 10.5, -1); break;
      case 3: Triangle(c, colour, 5.5, 1); break;
      case 4:
        Triangle(c, colour, 3, 1, 4.5);
        Triangle(c, colour, 8, 1, 4.5);
        break;
      case 5:
        Triangle(c, colour, 5, 1);
        Bar(c, colour, 11);
        break;
    }
  };
}
// Letters are built from strokes, not from a font, so the pictures do not depend on the machine. A
// letter without a case leaves the canvas unchanged.
void Letter(Canvas& c, char which) {
  switch (which) {
    case 'B':
      c.Lines(kBlack, {{4, 2.5}, {9.5, 2.5}, {11, 4}, {11, 6}, {9.5, 7.5}, {4, 7.5}}, 2);
      c.Lines(kBlack, {{9.5, 7.5}, {11.5, 9}, {11.5, 12}, {10, 13.5}, {4, 13.5}, {4, 2.5}}, 2);
      break;
    case 'I':
      c.Line(kBlack, 9, 2.5, 7, 13.5, 1.6);
      c.Line(kBlack, 6, 2.5, 12, 2.5);
      c.Line(kBlack, 4, 13.5, 10, 13.5);
      break;
    case 'U':
      c.Lines(kBlack, {{4.5, 1.5}, {4.5, 9}, {6, 11}, {10, 11}, {11.5, 9}, {11.5, 1.5}}, 1.4);
      c.Line(kBlack, 3, 14.5, 13, 14.5);
      break;
    case 'S':
      c.Lines(kBlack,
              {{11.5, 3},
               {10, 1.8},
               {6, 1.8},
               {4.5, 3.5},
               {4.5, 5.5},
               {6, 7},
               {10, 8},
               {11.5, 9.5},
               {11.5, 12},
               {10, 13.5},
               {6, 13.5},
               {4.5, 12.5}},
              1.4);
      c.Line(kRed, 2, 7.5, 14, 7.5);
      break;
    case 'A':
      c.Lines(kBlack, {{3, 14}, {8, 2}, {13, 14}}, 1.6);
      c.Line(kBlack, 5, 10, 11, 10, 1.2);
      break;
    case 'F':
      c.Lines(kNavy, {{12, 2.5}, {5, 2.5}, {5, 14}}, 1.6);
      c.Line(kNavy, 5, 8, 10, 8, 1.4);
      break;
  }
}
// Text alignment: lines of text laid out to one side (0 left, 1 centre, 2 right, 3 both).
Picture Align(int how) {
  return [=](Canvas& c) {
    const double widths[] = {12, 8, 12, 6, 10};
    for (int i = 0; i < 5; ++i) {
      double w = how == 3 ? 12 : widths[i];
      // The second row is 8 wide: it runs from 2 to 10 when left, 4 to 12 when centred and 6 to 14
      // when right. For 3 each row is 12 wide and fills 2 to 14.
      double x0 = how == 0 || how == 3 ? 2 : how == 1 ? 8 - w / 2 : 14 - w;
      c.Line(kBlack, x0, 2.5 + 2.5 * i, x0 + w, 2.5 + 2.5 * i);
    }
  };
}
void Play(Canvas& c, uint8_t colour = kGreen) { c.Poly(colour, {{4, 2}, {13, 8}, {4, 14}}); }
void Pencil(Canvas& c) {
  c.Poly(kYellow, {{11, 1}, {15, 5}, {6, 14}, {2, 10}});
  c.Poly(kWhite, {{2, 10}, {6, 14}, {1, 15}});
  c.Lines(kBlack, {{11, 1.5}, {14.5, 5}, {6, 13.5}, {2.5, 10}, {11, 1.5}});
  c.Line(kBlack, 1, 15, 2.5, 13.5);
}
void Linked(Canvas& c) {
  Table(c, 1, 1, 8, 7, kNavy);
  Table(c, 8, 9, 15, 15, kNavy);
  c.Lines(kRed, {{4.5, 7}, {4.5, 12}, {8, 12}}, 1.2);
}
void Check(Canvas& c, uint8_t colour = kGreen) { c.Lines(colour, {{2, 8}, {6, 12.5}, {14, 3}}, 2); }
void Warning(Canvas& c) {
  c.Poly(kYellow, {{8, 1}, {15, 14}, {1, 14}});
  c.Lines(kBlack, {{8, 1.5}, {14.5, 13.5}, {1.5, 13.5}, {8, 1.5}});
  c.Line(kBlack, 8, 5, 8, 9.5, 1.6);
  c.Box(kBlack, 7.2, 11, 8.8, 12.5);
}
void Eye(Canvas& c) {
  c.Disc(kWhite, 8, 8, 7, 4);
  c.Disc(kBlue, 8, 8, 2.5);
  c.Disc(kBlack, 8, 8, 1);
}
void Dot(Canvas& c, double x, double y, double r = 3, uint8_t colour = kRed) {
  c.Disc(colour, x, y, r);
  c.Ring(kMaroon, x, y, r, 0.8);
}
// Two bars, each 5 by 1.5 units, centred on (x, y). A centre closer than 2.5 units to the cell's
// edge loses the end of a bar.
void Plus(Canvas& c, double x, double y, uint8_t colour = kGreen) {
  c.Box(colour, x - 2.5, y - 0.75, x + 2.5, y + 0.75);
  c.Box(colour, x - 0.75, y - 2.5, x + 0.75, y + 2.5);
}
void Minus(Canvas& c, double x, double y, uint8_t colour = kRed) {
  c.Box(colour, x - 2.5, y - 0.75, x + 2.5, y + 0.75);
}
void Tree(Canvas& c) {
  c.Box(kNavy, 1, 1, 6, 5);
  c.Lines(kBlack, {{3.5, 5}, {3.5, 12.5}, {8, 12.5}});
  c.Line(kBlack, 3.5, 8.5, 8, 8.5);
  c.Box(kTeal, 8, 7, 13, 10);
  c.Box(kTeal, 8, 11, 13, 14);
}
// Two shapes lined up against a guide: horizontal guide (vertical = false) or vertical.
Picture AlignShapes(int side) {
  // side: 0 left, 1 centre, 2 right, 3 top, 4 middle, 5 bottom
  return [=](Canvas& c) {
    bool across = side >= 3;
    int k = side % 3;
    // Start of the 8 unit shape (a0) and of the 12 unit shape (b0) along the aligned direction.
    // For k = 0 both start at 3; for k = 1 they span 4 to 12 and 2 to 14, both centred on 8; for k
    // = 2 they span 5 to 13 and 1 to 13 and end together. The red guide lies on the shared edge or
    // centre.
    double a0 = k == 0 ? 3 : k == 1 ? 4 : 5, b0 = k == 0 ? 3 : k == 1 ? 2 : 1;
    if (!across) {
      c.Panel(kBlue, a0, 2, a0 + 8, 6);
      c.Panel(kAqua, b0 + (k == 0 ? 0 : 0), 9, b0 + 12, 13);
      double g = k == 0 ? 2.5 : k == 1 ? 8.5 : 13.5;
      if (k == 1) g = 8;
      c.Line(kRed, k == 1 ? 8 : g, 1, k == 1 ? 8 : g, 15);
    } else {
      c.Panel(kBlue, 2, a0, 6, a0 + 8);
      c.Panel(kAqua, 9, b0, 13, b0 + 12);
      double g = k == 0 ? 2.5 : k == 1 ? 8 : 13.5;
      c.Line(kRed, 1, g, 15, g);
    }
  };
}
// Sizes made equal: width or height, to the smallest or the largest.
Picture Adjust(bool width, bool largest) {
  // Both boxes are drawn at the resulting size, from 2 to 14 for the largest or 2 to 8 for the
  // smallest, with the guide half a unit past their common end. The two colours change places
  // between the variants.
  return [=](Canvas& c) {
    if (width) {
      c.Panel(largest ? kAqua : kBlue, 2, 2, largest ? 14 : 8, 6);
      c.Panel(largest ? kBlue : kAqua, 2, 10, largest ? 14 : 8, 14);
      c.Line(kRed, largest ? 14.5 : 8.5, 1, largest ? 14.5 : 8.5, 15);
    } else {
      c.Panel(largest ? kAqua : kBlue, 2, 2, 6, largest ? 14 : 8);
      c.Panel(largest ? kBlue : kAqua, 10, 2, 14, largest ? 14 : 8);
      c.Line(kRed, 1, largest ? 14.5 : 8.5, 15, largest ? 14.5 : 8.5);
    }
  };
}
Picture Spacing(bool horizontal) {
  return [=](Canvas& c) {
    // Boxes three units long start every five units, at 1, 6 and 11, which leaves equal gaps of
    // two.
    for (int i = 0; i < 3; ++i) {
      if (horizontal)
        c.Panel(kBlue, 1 + 5 * i, 4, 4 + 5 * i, 12);
      else
        c.Panel(kBlue, 4, 1 + 5 * i, 12, 4 + 5 * i);
    }
  };
}
void Dots(Canvas& c) {
  for (int y = 2; y < 15; y += 3)
    for (int x = 2; x < 15; x += 3) c.Box(kBlack, x, y, x + 1, y + 1);
}
// Design tools.
void Pointer(Canvas& c) {
  c.Poly(kWhite, {{4, 1}, {4, 13}, {7, 10}, {9.5, 15}, {11, 14}, {8.7, 9}, {12.5, 9}});
  c.Lines(kBlack, {{4.5, 1.5}, {4.5, 12.5}, {7.2, 10}, {9.5, 14.5}, {10.7, 13.8}, {8.4, 8.6}, {12, 8.6}, {4.5, 1.5}});
}
void Chart(Canvas& c) {
  c.Lines(kBlack, {{1.5, 1}, {1.5, 14.5}, {15, 14.5}});
  c.Box(kBlue, 3, 8, 6, 14);
  c.Box(kRed, 7, 4, 10, 14);
  c.Box(kYellow, 11, 6, 14, 14);
}
// The underscore keeps the name apart from the Picture type.
void Picture_(Canvas& c) {
  c.Panel(kAqua, 1, 2, 15, 14);
  c.Poly(kGreen, {{2, 13}, {6, 7}, {9, 11}, {11, 9}, {14, 13}});
  c.Disc(kYellow, 11, 5, 1.8);
}
void Tabs(Canvas& c) {
  c.Panel(kSilver, 1, 5, 15, 15);
  c.Panel(kWhite, 1, 2, 6, 6);
  c.Panel(kSilver, 6, 3, 11, 6);
  // Wipes out the border between the front tab and the body, so the tab looks open towards it. It
  // must follow the panels that draw that border.
  c.Box(kWhite, 2, 5, 5, 6);
}
void Combo(Canvas& c) {
  c.Panel(kWhite, 1, 5, 15, 11);
  c.Panel(kSilver, 10, 5, 15, 11);
  c.Poly(kBlack, {{11, 7}, {14, 7}, {12.5, 9}});
}
void Grid9(Canvas& c, uint8_t colour) {
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) c.Panel(colour, 1 + 5 * x, 1 + 5 * y, 5 + 5 * x, 5 + 5 * y);
}
void Lightning(Canvas& c) {
  c.Poly(kYellow, {{10, 0.5}, {4, 8}, {8, 8}, {5, 15.5}, {13, 6}, {9, 6}});
  c.Lines(kOlive, {{10, 0.5}, {4, 8}, {8, 8}, {5, 15.5}, {13, 6}, {9, 6}, {10, 0.5}}, 0.7);
}
void Gear(Canvas& c) {
  // Eight thick spokes 45 degrees apart; the disc painted over them leaves just their ends showing
  // as teeth.
  for (int i = 0; i < 8; ++i) {
    double a = i * M_PI / 4;
    c.Line(kGrey, 8, 8, 8 + 6.5 * std::cos(a), 8 + 6.5 * std::sin(a), 2.5);
  }
  c.Disc(kGrey, 8, 8, 5);
  c.Disc(kSilver, 8, 8, 2);
}
void Bug(Canvas& c) {
  for (int i = 0; i < 3; ++i) {
    // The right end rises less per leg than the left one: the legs run from 5 to 7, from 8 to 8
    // and from 11 to 9, so the outer two slant in opposite ways. The body is painted over their
    // middles.
    c.Line(kBlack, 2, 5 + 3 * i, 14, 7 + 3 * i - 2 * i);
  }
  c.Disc(kMaroon, 8, 9, 4, 5.5);
  c.Disc(kBlack, 8, 3, 2.5);
  c.Line(kBlack, 8, 4, 8, 14.5);
}
void Stack(Canvas& c) {
  for (int i = 0; i < 4; ++i) c.Panel(i == 0 ? kYellow : kWhite, 2, 2 + 3.3 * i, 14, 5 + 3.3 * i);
}
void People(Canvas& c) {
  c.Disc(kBlue, 5, 4, 2.5);
  c.Disc(kBlue, 4.5, 12, 4, 3.5);
  c.Disc(kGreen, 11, 5, 2.5);
  c.Disc(kGreen, 11.5, 13, 4, 3.5);
}
void Bubble(Canvas& c) {
  c.Disc(kWhite, 8, 7, 7, 5.5);
  c.Poly(kWhite, {{4, 11}, {3, 15}, {8, 12}});
  c.Lines(kBlue, {{5.5, 5.5}, {6.5, 3.5}, {9.5, 3.5}, {10.5, 5}, {8, 7}, {8, 8.5}}, 1.3);
  c.Box(kBlue, 7.3, 9.5, 8.7, 11);
}

// ---- the pictures of the cells -------------------------------------------------------------

using PictureSet = std::map<std::pair<int, int>, Picture>;

// Row 0: design tools, record and page movement.
void ToolPictures(PictureSet& p) {
  // Storing a second picture under the same cell replaces the first without a warning.
  auto at = [&](int row, int column, Picture picture) { p[{row, column}] = std::move(picture); };
  at(0, 0, Pointer);
  at(0, 1, [](Canvas& c) { Letter(c, 'A'); });
  at(0, 2, [](Canvas& c) { c.Panel(kAqua, 2, 3, 14, 13); });
  at(0, 3, [](Canvas& c) { c.Line(kBlack, 2, 14, 14, 2, 1.4); });
  at(0, 4, [](Canvas& c) {
    c.Disc(kAqua, 8, 8, 6.5, 5);
    // Ring draws circles alone, so the ellipse's outline is tested here. 42.25 and 25 are the
    // squares of the disc's radii 6.5 and 5; the lower limit 0.72 starts the outline at about 0.85
    // of each radius, which makes it roughly one unit thick at the sides.
    c.Paint(kBlack, [](double x, double y) {
      double d = (x - 8) * (x - 8) / 42.25 + (y - 8) * (y - 8) / 25;
      return d <= 1 && d >= 0.72;
    });
  });
  at(0, 5, [](Canvas& c) {
    c.Panel(kWhite, 1, 4, 15, 12);
    c.Line(kBlack, 4.5, 6, 4.5, 10);
  });
  // A part with default arguments needs this wrapper: a stored function is called with the canvas
  // alone, and defaults are lost when a function is passed by name.
  at(0, 6, [](Canvas& c) { Table(c); });
  at(0, 7, [](Canvas& c) {
    Table(c, 1, 2, 15, 14, kPurple);
    c.Box(kPurple, 2, 3, 6, 13);
  });
  at(0, 8, Chart);
  at(0, 9, [](Canvas& c) {
    for (int i = 0; i < 3; ++i) c.Panel(kWhite, 2, 1 + 5 * i, 14, 5 + 5 * i);
  });
  at(0, 10, [](Canvas& c) {
    c.Panel(kSilver, 1, 4, 15, 12);
    c.Line(kWhite, 2, 4.5, 14, 4.5);
    c.Line(kGrey, 2, 10.5, 14, 10.5);
  });
  at(0, 11, Picture_);
  at(0, 12, [](Canvas& c) {
    c.Panel(kWhite, 1, 2, 15, 14);
    c.Disc(kRed, 6, 8, 3);
    c.Box(kBlue, 8, 6, 13, 12);
  });
  // Columns 13 to 18 take the six kinds in order, so the loop ties the column to the numbering in
  // Move.
  for (int k = 0; k < 6; ++k) at(0, 13 + k, Move(kBlack, k));
  at(0, 19, [](Canvas& c) {
    Page(c, 3, 1, 13, 6);
    Page(c, 3, 10, 13, 15);
    c.Line(kBlue, 1, 8.5, 15, 8.5);
  });
  at(0, 20, [](Canvas& c) {
    c.Panel(kWhite, 1, 1, 15, 15);
    c.Box(kTeal, 2, 6, 14, 9);
  });
  at(0, 21, Tabs);
  at(0, 22, [](Canvas& c) {
    Page(c);
    Plus(c, 8, 9);
  });
  at(0, 23, [](Canvas& c) {
    c.Panel(kWhite, 1, 1, 15, 15);
    c.Box(kNavy, 2, 5, 14, 7);
    TextLines(c, 3, 2.5, 12, 6, kBlack);
  });
  at(0, 24, Combo);
  at(0, 25, [](Canvas& c) {
    c.Panel(kWhite, 1, 5, 15, 11);
    c.Box(kBlue, 2, 6, 9, 10);
  });
  at(0, 26, [](Canvas& c) {
    c.Panel(kWhite, 1, 4, 11, 12);
    c.Panel(kSilver, 11, 4, 15, 12);
    c.Poly(kBlack, {{13, 5}, {14.5, 7.5}, {11.5, 7.5}});
    c.Poly(kBlack, {{13, 11}, {14.5, 8.5}, {11.5, 8.5}});
  });
  at(0, 27, [](Canvas& c) {
    c.Line(kGrey, 1, 8, 15, 8, 2);
    c.Panel(kBlue, 6, 3, 10, 13);
  });
  // These four columns follow an order of their own: first, next, previous, last.
  at(0, 28, Move(kNavy, 0));
  at(0, 29, Move(kNavy, 3));
  at(0, 30, Move(kNavy, 2));
  at(0, 31, Move(kNavy, 5));
  at(0, 32, [](Canvas& c) {
    Page(c);
    Arrow(c, kNavy, 5, 9, 11, 9);
  });
}

// Rows 1 to 3: editing, fonts, the kinds of documents, running, data and queries.
void DocumentPictures(PictureSet& p) {
  auto at = [&](int row, int column, Picture picture) { p[{row, column}] = std::move(picture); };
  // Row 1: editing, fonts, opening.
  at(1, 0, Scissors);
  at(1, 1, Copy);
  at(1, 2, Paste);
  at(1, 3, Printer);
  at(1, 4, [](Canvas& c) { Letter(c, 'B'); });
  at(1, 5, [](Canvas& c) { Letter(c, 'I'); });
  at(1, 6, [](Canvas& c) { Letter(c, 'U'); });
  at(1, 7, [](Canvas& c) { Letter(c, 'S'); });
  at(1, 9, Folder);
  at(1, 10, People);
  at(1, 11, Bubble);
  // Row 2: the kinds of documents, project, saving and quick documents.
  at(2, 0, [](Canvas& c) { Table(c); });
  at(2, 1, Form);
  at(2, 2, Query);
  at(2, 3, Sql);
  at(2, 4, Report);
  at(2, 5, Script);
  at(2, 6, Library);
  at(2, 9, [](Canvas& c) {
    Folder(c);
    c.Box(kNavy, 7, 10, 12, 12);
  });
  at(2, 12, Disk);
  at(2, 20, [](Canvas& c) {
    Cylinder(c);
    Pencil(c);
  });
  at(2, 21, [](Canvas& c) {
    Form(c);
    Lightning(c);
  });
  at(2, 22, [](Canvas& c) {
    Report(c);
    Lightning(c);
  });
  at(2, 23, [](Canvas& c) {
    Chart(c);
    Lightning(c);
  });
  at(2, 24, [](Canvas& c) {
    Table(c, 1, 2, 15, 14, kPurple);
    Lightning(c);
  });
  // Row 3: running and designing, data, queries.
  at(3, 0, [](Canvas& c) { Play(c); });
  at(3, 1, [](Canvas& c) {
    Window(c);
    Pencil(c);
  });
  at(3, 3, Linked);
  at(3, 4, [](Canvas& c) {
    c.Poly(kBlue, {{1, 2}, {15, 2}, {9.5, 8}, {9.5, 14}, {6.5, 12}, {6.5, 8}});
    c.Lines(kBlack, {{1, 2.5}, {15, 2.5}, {9.5, 8}, {9.5, 14}, {6.5, 12}, {6.5, 8}, {1, 2.5}});
  });
  at(3, 5, [](Canvas& c) { Magnifier(c); });
  at(3, 6, [](Canvas& c) {
    Magnifier(c, 5.5, 5.5, 4);
    Arrow(c, kGreen, 9, 13, 14.5, 13);
  });
  at(3, 7, [](Canvas& c) {
    Table(c);
    Eye(c);
  });
  at(3, 8, [](Canvas& c) {
    Table(c);
    Pencil(c);
  });
  at(3, 13, [](Canvas& c) {
    Table(c);
    Gear(c);
  });
  // The table is drawn smaller than usual to leave the lower right corner for the sign, which
  // reaches from 9.5 to 14.5 both ways.
  at(3, 14, [](Canvas& c) {
    Table(c, 1, 1, 12, 12);
    Plus(c, 12, 12);
  });
  at(3, 15, [](Canvas& c) {
    Table(c, 1, 1, 12, 12);
    Minus(c, 12, 12);
  });
  at(3, 16, Linked);
  at(3, 18, [](Canvas& c) {
    Page(c);
    Check(c, kBlue);
  });
  at(3, 19, [](Canvas& c) {
    Letter(c, 'A');
    Arrow(c, kBlue, 14, 2, 14, 13);
  });
  at(3, 20, [](Canvas& c) { Cylinder(c); });
  at(3, 21, [](Canvas& c) { Query(c); });
  at(3, 22, [](Canvas& c) {
    c.Panel(kSilver, 1, 1, 15, 15);
    Grid9(c, kSilver);
    c.Box(kRed, 2, 2, 4, 4);
    c.Box(kBlue, 7, 7, 9, 9);
  });
  at(3, 24, [](Canvas& c) {
    Linked(c);
    // A background coloured stroke across the red link, from y = 9 to 11, makes the link look
    // broken. It has to come after the link.
    c.Line(kSilver, 3, 10, 6, 10, 2);
  });
  at(3, 25, [](Canvas& c) {
    Tree(c);
    Minus(c, 12, 3.5);
  });
  at(3, 26, [](Canvas& c) {
    Tree(c);
    Plus(c, 12, 3.5);
  });
  at(3, 27, [](Canvas& c) {
    Linked(c);
    Check(c, kBlue);
  });
}

// Rows 4 to 7: arranging objects, alignment, the script editor and preview.
void ArrangePictures(PictureSet& p) {
  auto at = [&](int row, int column, Picture picture) { p[{row, column}] = std::move(picture); };
  // Row 4: arranging objects.
  for (int k = 0; k < 6; ++k) at(4, k, AlignShapes(k));
  // The first argument chooses width over height, the second largest over smallest.
  at(4, 6, Adjust(false, true));
  at(4, 7, Adjust(true, true));
  at(4, 8, Adjust(false, false));
  at(4, 9, Adjust(true, false));
  at(4, 10, [](Canvas& c) {
    c.Frame(kBlack, 1, 1, 15, 15);
    c.Panel(kBlue, 3, 3, 9, 9);
    c.Panel(kAqua, 7, 7, 13, 13);
  });
  // This cell and the next hold the same two boxes, overlapping from 6 to 10, and differ in
  // painting order: here the blue one ends up in front, there the aqua one.
  at(4, 11, [](Canvas& c) {
    c.Panel(kAqua, 1, 1, 10, 10);
    c.Panel(kBlue, 6, 6, 15, 15);
  });
  at(4, 12, [](Canvas& c) {
    c.Panel(kBlue, 6, 6, 15, 15);
    c.Panel(kAqua, 1, 1, 10, 10);
  });
  at(4, 13, [](Canvas& c) {
    c.Panel(kAqua, 1, 1, 10, 10);
    c.Panel(kAqua, 6, 6, 15, 15);
  });
  at(4, 14, Spacing(true));
  at(4, 15, Spacing(false));
  at(4, 16, [](Canvas& c) {
    Dots(c);
    c.Panel(kBlue, 5, 5, 11, 11);
  });
  at(4, 17, Dots);
  at(4, 18, [](Canvas& c) {
    Page(c);
    c.Lines(kBlue, {{5, 6}, {8, 9}, {11, 6}}, 1.3);
    TextLines(c, 5, 11, 11, 2);
  });
  at(4, 20, [](Canvas& c) {
    Table(c, 1, 1, 12, 12);
    Plus(c, 12, 12, kBlue);
  });
  // Row 5: alignment and font settings.
  for (int k = 0; k < 4; ++k) at(5, k, Align(k));
  at(5, 10, [](Canvas& c) {
    Letter(c, 'F');
    c.Line(kBlack, 7, 14.5, 15, 14.5);
  });
  at(5, 11, [](Canvas& c) {
    Letter(c, 'A');
    c.Poly(kRed, {{14, 1}, {16, 4}, {12, 4}});
  });
  // Row 6: the script editor and debugger.
  at(6, 3, [](Canvas& c) {
    Eye(c);
    Plus(c, 12.5, 12.5);
  });
  at(6, 4, [](Canvas& c) {
    TextLines(c, 6, 2, 15, 6, kBlack);
    Dot(c, 3, 8);
  });
  at(6, 6, [](Canvas& c) {
    Script(c);
    Check(c);
  });
  at(6, 7, Gear);
  at(6, 8, [](Canvas& c) { Warning(c); });
  at(6, 9, [](Canvas& c) {
    Disk(c);
    Arrow(c, kRed, 6, 8, 15, 8);
  });
  at(6, 10, Tree);
  at(6, 11, Bug);
  at(6, 12, [](Canvas& c) { Eye(c); });
  at(6, 13, [](Canvas& c) {
    Dot(c, 4, 4, 2.5);
    Dot(c, 4, 12, 2.5);
    // TextLines adds half a unit to its start, so 3.5 puts the stroke at 4, level with the centre
    // of the dot beside it; 11.5 does the same for the one at 12.
    TextLines(c, 8, 3.5, 15, 1, kBlack);
    TextLines(c, 8, 11.5, 15, 1, kBlack);
  });
  at(6, 14, [](Canvas& c) {
    c.Lines(kBlue, {{2, 14}, {5, 9}, {9, 10}, {14, 2}}, 1.3);
    // Puts a disc on each corner of the line above by looking up y for its x. The comparisons are
    // exact because both sides are the same whole numbers; moving a corner means changing the
    // line, the list and this lookup together.
    for (double x : {2.0, 5.0, 9.0, 14.0}) c.Disc(kRed, x, x == 2 ? 14 : x == 5 ? 9 : x == 9 ? 10 : 2, 1.3);
  });
  at(6, 15, Stack);
  at(6, 16, [](Canvas& c) {
    Library(c);
    Magnifier(c, 10, 10, 3.5);
  });
  // Row 7: preview.
  at(7, 4, [](Canvas& c) {
    Page(c, 1, 1, 11, 15);
    Magnifier(c, 9, 9, 4);
  });
  at(7, 8, [](Canvas& c) {
    Page(c, 1, 1, 11, 15);
    Magnifier(c, 9, 9, 4);
  });
}

// The three builders fill separate rows (0, 1 to 3, 4 to 7), so the order of these calls does not
// matter.
PictureSet Pictures() {
  PictureSet p;
  ToolPictures(p);
  DocumentPictures(p);
  ArrangePictures(p);
  return p;
}

// Paints the whole grid for one cell size and returns the bytes of the bitmap file. Working on one
// byte per pixel keeps the copying simple; FourBit receives the indices together with the palette.
std::vector<uint8_t> Grid(int cell) {
  const int width = kColumns * cell, height = kRows * cell;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, kSilver);
  for (const auto& [where, picture] : Pictures()) {
    // A new canvas for each picture cuts off whatever crosses the cell's edge, such as the barb of
    // the arrow at row 3, column 19, which reaches 16.5, and so protects the neighbouring cells.
    Canvas canvas(cell);
    picture(canvas);
    // The cell at row 3, column 5 of the large grid starts at x = 120, y = 72.
    int x0 = where.second * cell, y0 = where.first * cell;
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) pixels[static_cast<size_t>(y0 + y) * width + x0 + x] = canvas.At(x, y);
  }
  return vrplat::bmpfile::FourBit(width, height, pixels.data(), kPalette);
}

// Replaces the file at path. On failure it may leave an incomplete file behind.
bool Write(const char* path, int cell) {
  std::vector<uint8_t> file = Grid(cell);
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // The file is closed first, whatever the write gave, so the handle is released on both outcomes.
  // A failed close counts as a failed write, since buffered bytes may reach the disk only then.
  return std::fclose(out) == 0 && ok;
}

bool Same(const char* path, int cell) {
  // The extra byte of room exposes a file that is too long: it yields one byte more than wanted,
  // and the sizes differ. With an equal buffer, a file with a correct beginning and something
  // after it would pass.
  std::vector<uint8_t> want = Grid(cell), have(want.size() + 1);
  FILE* in = std::fopen(path, "rb");
  if (!in) return false;
  size_t n = std::fread(have.data(), 1, have.size(), in);
  std::fclose(in);
  // Cuts the buffer to what was read, so a short file differs in size too.
  have.resize(n);
  return have == want;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--check") {
    // Both files are compared before anything is reported, so one run names each grid that
    // differs. A file that cannot be opened counts as different.
    bool large = Same(argv[2], 24), small = Same(argv[3], 16);
    if (!large) std::fprintf(stderr, "mkgrids: %s is not the large grid it draws\n", argv[2]);
    if (!small) std::fprintf(stderr, "mkgrids: %s is not the small grid it draws\n", argv[3]);
    return large && small ? 0 : 1;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkgrids <large.bmp> <small.bmp>\n");
    // Wrong usage has its own exit code, 2, apart from the 1 given for a failed write or a
    // mismatch.
    return 2;
  }
  // The large grid goes first, and if it fails the small one is not attempted. If the small one
  // fails, the large file has already been replaced.
  if (!Write(argv[1], 24) || !Write(argv[2], 16)) {
    std::fprintf(stderr, "mkgrids: cannot write the grids\n");
    return 1;
  }
  return 0;
}
