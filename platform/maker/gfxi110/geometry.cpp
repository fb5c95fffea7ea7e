// The graphics library's geometry: transforms, arcs and quadratic B-splines as cubic curves,
// cubic curves flattened, and the polyline helpers.
#include <algorithm>
#include <cmath>

#include "maker/gfxi110.h"

// Computes in double precision and hands back cubic curve pieces or whole-number points. A matrix
// takes x to a*x + c*y + e and y to b*x + d*y + f; concatenating m gives a matrix that applies m
// first and the old one after it. Arcs and B-splines become runs of six numbers, two controls and
// an end point, each piece starting where the last one ended, so the caller must hold the first
// point. Rounded rectangles take their corners from the arc code, and flattening halves a cubic
// until its pieces are nearly straight.
void CTFMMATRIX::Concat(const CTFMMATRIX& m) {
  CTFMMATRIX r(a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d, a * m.e + c * m.f + e,
               b * m.e + d * m.f + f);
  *this = r;
}

bool CTFMMATRIX::Invert() {
  double det = a * d - b * c;
  // A matrix that flattens the plane has no inverse and is left unchanged. Scaling by 1e-7 both
  // ways gives a determinant of 1e-14 and is refused too.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  // The new offset undoes the old one after scaling. With a = d = 2 and e = 10 it is -20 / 4 = -5,
  // so x = 1 maps to 12 and back to 0.5 * 12 - 5 = 1.
  CTFMMATRIX r(d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det);
  *this = r;
  return true;
}

void CTFMMATRIX::Apply(double x, double y, double* ox, double* oy) const {
  *ox = a * x + c * y + e;
  *oy = b * x + d * y + f;
}

void CTFMMATRIX::TransformPoints(const WTFMPOINT* in, WTFMPOINT* out, size_t n) const {
  // Values that are not finite become 0 and the rest are held to plus or minus 1e9, which fits 32
  // bits. The limit must come before rounding, as an oversized value has no valid integer result.
  auto clamp = [](double v) { return int32_t(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, -1e9, 1e9))); };
  for (size_t i = 0; i < n; ++i) {
    double x, y;
    // Both results are ready before out[i] is written, so `in` and `out` may be the same array.
    Apply(in[i].x, in[i].y, &x, &y);
    out[i] = {clamp(x), clamp(y)};
  }
}

// The square root of the area factor, a single average scale: 2 across and 8 down gives 4.
// Rotation and mirroring do not change it.
double CTFMMATRIX::Scale() const { return std::sqrt(std::fabs(a * d - b * c)); }

// Angles are in degrees, and the sign of end - start sets the direction. The arc's first point is
// not part of the output.
int giArcToCurve(double cx, double cy, double rx, double ry, double start, double end, std::vector<double>* points) {
  points->clear();
  double sweep = end - start;
  if (sweep == 0 || !std::isfinite(sweep)) return GIERR_CURVE;
  // A quarter turn a piece at most; the count is bounded before it becomes an int, since a
  // huge sweep does not fit one.
  const double quarters = std::ceil(std::fabs(sweep) / 90.0 - 1e-9);
  // The small 1e-9 keeps a rounding error on an exact quarter from adding a piece. A sweep of 200
  // degrees gives 2.22, so three pieces; more than 64 quarters, or 16 turns, is refused.
  if (quarters > 64) return GIERR_CURVE;
  int pieces = std::max(1, int(quarters));
  double step = sweep / pieces * M_PI / 180.0;
  // The length of the control handles along the tangents, for a radius of 1: about 0.5523 for a
  // quarter turn. It takes the sign of the step, so backward arcs need no separate case.
  double k = 4.0 / 3.0 * std::tan(step / 4.0);
  double at = start * M_PI / 180.0;
  for (int i = 0; i < pieces; ++i) {
    double to = at + step;
    double ca = std::cos(at), sa = std::sin(at), cb = std::cos(to), sb = std::sin(to);
    double p[6] = {cx + rx * (ca - k * sa),
                   cy + ry * (sa + k * ca),
                   cx + rx * (cb + k * sb),
                   cy + ry * (sb - k * cb),
                   cx + rx * cb,
                   cy + ry * sb};
    points->insert(points->end(), p, p + 6);
    at = to;
  }
  return 0;
}

int giBSplineToCurve(double x0, double y0, const double* points, size_t n, std::vector<double>* curves) {
  curves->clear();
  if (n < 2) return GIERR_CURVE;
  // Each quadratic piece as a cubic with its controls two thirds of the way to the quadratic's.
  double ax = x0, ay = y0;
  for (size_t i = 0; i + 1 < n; ++i) {
    double qx = points[2 * i], qy = points[2 * i + 1];
    double nx = points[2 * i + 2], ny = points[2 * i + 3];
    // Inner pieces meet halfway between neighbouring controls, which keeps the joints smooth; the
    // last piece ends on the last point. From (0,0) with (10,0), (20,10), (30,10), the first piece
    // ends at (15,5) and the second at (30,10).
    double bx = i + 2 == n ? nx : (qx + nx) / 2, by = i + 2 == n ? ny : (qy + ny) / 2;
    double p[6] = {
        ax + 2 * (qx - ax) / 3, ay + 2 * (qy - ay) / 3, bx + 2 * (qx - bx) / 3, by + 2 * (qy - by) / 3, bx, by};
    curves->insert(curves->end(), p, p + 6);
    ax = bx, ay = by;
  }
  return 0;
}

int giRoundRectToPath(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rx, int32_t ry, double start[2],
                      std::vector<GIPATHPIECE>* pieces) {
  pieces->clear();
  // Ordered corners are needed for the `inward` signs to point into the rectangle.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const double corner[4][2] = {
      {double(x2), double(y2)}, {double(x1), double(y2)}, {double(x1), double(y1)}, {double(x2), double(y1)}};
  const double inward[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const double side[4][2] = {{double(x2) - rx, double(y2)},
                             {double(x1), double(y2) - ry},
                             {double(x1) + rx, double(y1)},
                             {double(x2), double(y1) + ry}};
  // The outline starts on the x2 side, ry away from y1, which is exactly where corner 3's arc
  // begins at 360 degrees.
  start[0] = side[3][0], start[1] = side[3][1];
  std::vector<double> points;
  for (int k = 3; k >= 0; --k) {
    // With both radii zero the arcs are left out, and each line runs straight from corner to
    // corner.
    if (rx != 0 || ry != 0) {
      double cx = corner[k][0] + inward[k][0] * rx, cy = corner[k][1] + inward[k][1] * ry;
      // The corner's quarter from 90k + 90 down to 90k degrees, the way round the outline runs.
      int error = giArcToCurve(cx, cy, rx, ry, 90.0 * k + 90.0, 90.0 * k, &points);
      if (error) return error;
      for (size_t i = 0; i + 5 < points.size(); i += 6) {
        GIPATHPIECE piece{true, {}};
        std::copy(points.begin() + long(i), points.begin() + long(i) + 6, piece.p);
        pieces->push_back(piece);
      }
    }
    // Joins this arc's end to the start of the next. After corner 0 no line is added, so the side
    // back to `start` remains for closing the path.
    if (k > 0) pieces->push_back(GIPATHPIECE{false, {side[k - 1][0], side[k - 1][1], 0, 0, 0, 0}});
  }
  return 0;
}

namespace {

void Flatten(const double p0[2], const double p1[2], const double p2[2], const double p3[2], double tolerance,
             int depth, std::vector<POINT>* out) {
  // Flat enough when the controls lie within the tolerance of the chord.
  double dx = p3[0] - p0[0], dy = p3[1] - p0[1];
  // Each cross product is the control's distance from the chord times the chord's length, so the
  // test compares squares and needs no root. With a chord of 10, both controls 0.1 away and
  // tolerance 0.25, it is 4 * 9 = 36 against 0.0625 * 100 * 16 = 100: flat.
  double d1 = std::fabs((p1[0] - p3[0]) * dy - (p1[1] - p3[1]) * dx);
  double d2 = std::fabs((p2[0] - p3[0]) * dy - (p2[1] - p3[1]) * dx);
  double chord2 = dx * dx + dy * dy;
  // The curve lies within three quarters of the controls' distance from the chord.
  bool flat = (d1 + d2) * (d1 + d2) * 9 <= tolerance * tolerance * chord2 * 16;
  // When both ends coincide the cross products are zero and any loop would pass as flat, so the
  // controls' distances from the start are used instead.
  if (chord2 == 0)
    flat = std::hypot(p1[0] - p0[0], p1[1] - p0[1]) + std::hypot(p2[0] - p0[0], p2[1] - p0[1]) <= tolerance;
  // The depth limit caps one curve at 1024 points. Only the end is written, since the start is
  // already the previous piece's end.
  if (flat || depth >= 10) {
    out->push_back(POINT{LONG(std::lround(p3[0])), LONG(std::lround(p3[1]))});
    return;
  }
  // Repeated midpoints split the cubic into two that trace the same curve and share the point m.
  double a[2] = {(p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2}, b[2] = {(p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2},
         c[2] = {(p2[0] + p3[0]) / 2, (p2[1] + p3[1]) / 2};
  double ab[2] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2}, bc[2] = {(b[0] + c[0]) / 2, (b[1] + c[1]) / 2};
  double m[2] = {(ab[0] + bc[0]) / 2, (ab[1] + bc[1]) / 2};
  // The first half must go first so that the points come out in order along the curve.
  Flatten(p0, a, ab, m, tolerance, depth + 1, out);
  Flatten(m, bc, c, p3, tolerance, depth + 1, out);
}

}  // namespace

void giCurveToPolyline(const double p0[2], const double p1[2], const double p2[2], const double p3[2], double tolerance,
                       std::vector<POINT>* out) {
  // A single unusable coordinate reduces the whole curve to its end point, limited to the same
  // range. `out` is added to, not cleared.
  for (const double* p : {p0, p1, p2, p3})
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || std::fabs(p[0]) > 1e9 || std::fabs(p[1]) > 1e9) {
      out->push_back(POINT{LONG(std::lround(std::clamp(std::isfinite(p3[0]) ? p3[0] : 0.0, -1e9, 1e9))),
                           LONG(std::lround(std::clamp(std::isfinite(p3[1]) ? p3[1] : 0.0, -1e9, 1e9)))});
      return;
    }
  // A tolerance of zero, below zero or not a number falls back to a quarter unit.
  Flatten(p0, p1, p2, p3, tolerance > 0 ? tolerance : 0.25, 0, out);
}

// Works in place and compares with the last point kept, so only neighbouring repeats go: A A B A
// becomes A B A and 3 is returned. Entries past that count are leftovers.
size_t giPolylineCompress(WTFMPOINT* points, size_t n) {
  if (n == 0) return 0;
  size_t kept = 1;
  for (size_t i = 1; i < n; ++i)
    if (points[i].x != points[kept - 1].x || points[i].y != points[kept - 1].y) points[kept++] = points[i];
  return kept;
}

double giLineLength(const WTFMPOINT& from, const WTFMPOINT& to) {
  // Converting before subtracting matters, because the difference of two 32-bit coordinates may
  // not fit 32 bits.
  return std::hypot(double(to.x) - from.x, double(to.y) - from.y);
}

double giPointsToAngle(const WTFMPOINT& from, const WTFMPOINT& to) {
  double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
  if (dx == 0 && dy == 0) return 0;
  double degrees = std::atan2(dy, dx) * 180 / M_PI;
  // atan2 answers from -180 to 180, so negative angles gain a full turn: from (0,0) to (0,-5) is
  // -90, returned as 270.
  return degrees < 0 ? degrees + 360 : degrees;
}
