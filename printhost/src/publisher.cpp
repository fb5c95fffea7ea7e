// The publishers' common part: arrowhead sizes and the polyline points that arrowheads cover.
#include "printhost/publisher.h"

#include <algorithm>
#include <cmath>

namespace printhost {

namespace {

// The distance between two points in whole units.
int64_t LineLength(const GfxPoint& a, const GfxPoint& b) {
  // Subtracting as doubles keeps far-apart points from overflowing 32 bits. The fraction is then
  // cut: a step of 1 by 1 has length 1.
  double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  return int64_t(std::sqrt(dx * dx + dy * dy));
}

// Stands in when there is no graphics object or no current state, so State can always return a
// reference.
const GfxState kNoState;

bool Identity(const GfxMatrix& m) {
  // A matrix times its own inverse seldom comes out at exactly 1 and 0, hence the tolerance.
  constexpr double e = 1e-12;
  return std::fabs(m.a - 1) < e && std::fabs(m.b) < e && std::fabs(m.c) < e && std::fabs(m.d - 1) < e &&
         std::fabs(m.e) < e && std::fabs(m.f) < e;
}

// p followed by m.
GfxMatrix Then(const GfxMatrix& p, const GfxMatrix& m) {
  // The order matters: scaling by 2 and then moving by 10 takes 5 to 20, the other way round to
  // 30.
  GfxMatrix n;
  n.kind = 4;
  n.a = p.a * m.a + p.b * m.c;
  n.b = p.a * m.b + p.b * m.d;
  n.c = p.c * m.a + p.d * m.c;
  n.d = p.c * m.b + p.d * m.d;
  n.e = p.e * m.a + p.f * m.c + m.e;
  n.f = p.e * m.b + p.f * m.d + m.f;
  return n;
}

bool Inverse(const GfxMatrix& p, GfxMatrix* out) {
  double det = p.a * p.d - p.b * p.c;
  // A matrix that flattens the plane has no inverse; out is then left untouched.
  if (det == 0 || !std::isfinite(det)) return false;
  out->kind = 4;
  out->a = p.d / det;
  out->b = -p.b / det;
  out->c = -p.c / det;
  out->d = p.a / det;
  out->e = (p.c * p.f - p.d * p.e) / det;
  out->f = (p.b * p.e - p.a * p.f) / det;
  return true;
}

double Distance(const GfxPoint& a, const GfxPoint& b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

}  // namespace

const GfxState& CPublisher::State() const {
  const GfxState* s = graphics_ ? graphics_->State() : nullptr;
  return s ? *s : kNoState;
}

// Gives the step from the transform last accepted to p, using the inverse kept from that call;
// with nothing kept, p itself is the step. False means there is nothing to send.
bool CPublisher::NextTransform(const GfxMatrix& p, GfxMatrix* n) {
  *n = haveKept_ ? Then(p, kept_) : p;
  // kept_ is left alone here, so tiny changes add up against the transform last sent instead of
  // being lost one by one.
  if (Identity(*n)) return false;
  haveKept_ = Inverse(p, &kept_);
  return true;
}

void CPublisher::RestoreKept() {
  // A restore without a matching save leaves the kept transform as it is.
  if (keptStack_.empty()) return;
  haveKept_ = keptStack_.back().first;
  kept_ = keptStack_.back().second;
  keptStack_.pop_back();
}

GfxPoint CPublisher::Arrowhead(const GfxPoint& end, const GfxPoint& from, int32_t notch, int32_t length, int32_t half,
                               const std::function<void()>& fillHead) {
  // The head points from from towards end. If the two coincide, atan2 gives 0 and it points along
  // positive x.
  const double angle = std::atan2(double(end.y) - from.y, double(end.x) - from.x);
  const double c = std::cos(angle), s = std::sin(angle);
  // x runs along the line, y across it, with the tip at 0. For a tip at (100,0) on a level line,
  // length 45, notch 35 and half 15 give (55,15), (65,0) and (55,-15).
  auto corner = [&](double x, double y) {
    return GfxPoint{RoundLength(end.x + x * c - y * s), RoundLength(end.y + x * s + y * c)};
  };
  const GfxPoint p1 = corner(-length, half), p2 = corner(-notch, 0), p3 = corner(-length, -half);
  // In an open region the head joins the path being gathered, so it neither starts a path nor is
  // filled.
  const bool region = State().regionOpen;
  if (!region) NewPath();
  MoveTo(end.x, end.y);
  LineTo(p1.x, p1.y);
  LineTo(p2.x, p2.y);
  LineTo(p3.x, p3.y);
  ClosePath();
  if (!region) fillHead();
  // The line stops in the head's notch when the segment reaches past it.
  return notch - 1 < Distance(from, end) ? p2 : end;
}

int CPublisher::PublishPolyline(const GfxPoint* points, uint32_t count, uint16_t flags, double headWidth,
                                const std::function<void()>& fillHead) {
  if (!points || count == 0) return 0;
  const GfxState& s = State();
  std::vector<GfxPoint> line(points, points + count);
  if (count == 1) {
    // A single point: a dot of the pen's width.
    const int32_t r = int32_t(std::max<uint32_t>(1, s.penWidth / 2));
    if (!s.regionOpen) NewPath();
    RectanglePath(line[0].x - r, line[0].y - r, line[0].x + r, line[0].y + r);
    if (!s.regionOpen) fillHead();
    return 0;
  }
  const GfxPoint first = line.front(), last = line.back();
  const bool atStart = s.startEnd == 10, atEnd = s.endEnd == 10;
  // Heads go only on a stroked line (0x8000) that is not to be closed (0x4000) and whose ends
  // differ.
  if ((flags & 0x8000) && !(flags & 0x4000) && (first.x != last.x || first.y != last.y) && (atStart || atEnd)) {
    const float width = float(headWidth);
    const int32_t half = RoundLength(1.5 * width);
    int32_t startN = 0, startL = 0, endN = 0, endL = 0;
    auto limitOf = [&](const GfxPoint& a, const GfxPoint& b) {
      if (!s.segmentLimit) return int32_t(-1);
      double l = Distance(a, b);
      // Two heads on one segment share it: on a length of 60 each may take 30.
      if (line.size() == 2 && atStart && atEnd) l /= 2;
      return int32_t(std::min(l, 2147483647.0));
    };
    if (atStart) ArrowheadSize(width, limitOf(line[0], line[1]), &startN, &startL);
    if (atEnd) ArrowheadSize(width, limitOf(line[line.size() - 2], line.back()), &endN, &endL);
    // A two-point line shorter than its heads' notches: the heads alone.
    bool headsOnly = false;
    if (!s.segmentLimit) {
      // Measured before trimming, with the same notch less one that Arrowhead tests. At width 10
      // two heads need 34 + 34 = 68, so a line of 60 gets no shaft.
      headsOnly = line.size() == 2 &&
                  Distance(first, last) < double(atStart ? startN - 1 : 0) + double(atEnd ? endN - 1 : 0);
      GfxPoint* at = line.data();
      uint32_t n = uint32_t(line.size());
      TrimPolyline(startL, endL, atStart, atEnd, &at, &n);
      line.assign(at, at + n);
    }
    // Each end is replaced by the point the head hands back, so the stroke does not run on through
    // the notch to the tip.
    if (atStart) line.front() = Arrowhead(line.front(), line[1], startN, startL, half, fillHead);
    if (atEnd) line.back() = Arrowhead(line.back(), line[line.size() - 2], endN, endL, half, fillHead);
    if (headsOnly) return 0;
  }
  // Repeated neighbours would only add segments of no length; at least one point remains for the
  // MoveTo.
  line.erase(std::unique(line.begin(), line.end(), [](const GfxPoint& a, const GfxPoint& b) { return a.x == b.x && a.y == b.y; }),
             line.end());
  if (!s.regionOpen) NewPath();
  MoveTo(line[0].x, line[0].y);
  for (size_t i = 1; i < line.size(); ++i) LineTo(line[i].x, line[i].y);
  if (flags & 0x4000) ClosePath();
  return PaintPath(flags);
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int32_t CPublisher::RoundLength(double v) { return int32_t(std::floor(v + 0.5)); }

void CPublisher::ArrowheadSize(float width, int32_t limit, int32_t* notch, int32_t* length) {
  const double w = width;
  int32_t l = RoundLength(4.5 * w), n = RoundLength(3.5 * w);
  // A negative limit means none. Passing this test makes l positive, so the width divided by below
  // is not zero. With width 10 and limit 27 the length falls from 45 to 27 and the notch from 35
  // to 21.
  if (limit >= 0 && limit < l) {
    l = limit < 5 ? 5 : limit;
    n = RoundLength(3.5 * w * l / (4.5 * w));
  }
  *length = l;
  *notch = n;
}

// Works in the caller's array: points are overwritten, and the pointer and count come back
// narrowed to what is left. The first and last points survive.
void CPublisher::TrimPolyline(int32_t startLength, int32_t endLength, bool trimStart, bool trimEnd, GfxPoint** points,
                              uint32_t* count) {
  GfxPoint* p = *points;
  uint32_t n = *count;
  if (p == nullptr || n < 2) return;
  // Nothing left between the ends but what the heads cover: the first and the last point.
  auto ends = [&] {
    p[1] = p[n - 1];
    *points = p, *count = 2;
  };
  if (trimStart) {
    // Looks for the first point outside the head. With points at 0, 10, 30 and 100 and a length of
    // 45 that is the last one, leaving 0 and 100.
    uint32_t k = 1;
    while (k < n && LineLength(p[0], p[k]) < startLength) ++k;
    if (k == n) return ends();
    if (k > 1) {
      // The first point moves in right before the one found.
      p[k - 1] = p[0];
      p += k - 1;
      n -= k - 1;
    }
    // Two points have nothing between them to drop, so the end needs no trimming.
    if (n == 2) {
      *points = p, *count = n;
      return;
    }
  }
  if (trimEnd) {
    const GfxPoint last = p[n - 1];
    uint32_t k = 1;
    while (k < n && LineLength(last, p[n - 1 - k]) < endLength) ++k;
    if (k == n) return ends();
    // The same search from the far end: of 0, 40, 70 and 100 with a length of 45, the point at 40
    // is found and 100 moves in behind it, leaving three.
    uint32_t found = n - 1 - k;
    p[found + 1] = last;
    n = found + 2;
    // Three points whose first segment the end's head covers: the middle one goes too.
    if (n == 3 && trimStart && LineLength(p[0], p[1]) < endLength) {
      p[1] = p[2];
      n = 2;
    }
  }
  *points = p, *count = n;
}

}  // namespace printhost
