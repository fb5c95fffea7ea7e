// The publishers' common part: arrowhead sizes and the polyline points that arrowheads cover.
#include "printhost/publisher.h"

#include <cmath>

namespace printhost {

namespace {

// The distance between two points in whole units.
int64_t LineLength(const GfxPoint& a, const GfxPoint& b) {
  double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  return int64_t(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

int32_t CPublisher::RoundLength(double v) { return int32_t(std::floor(v + 0.5)); }

void CPublisher::ArrowheadSize(float width, int32_t limit, int32_t* notch, int32_t* length) {
  const double w = width;
  int32_t l = RoundLength(4.5 * w), n = RoundLength(3.5 * w);
  if (limit >= 0 && limit < l) {
    l = limit < 5 ? 5 : limit;
    n = RoundLength(3.5 * w * l / (4.5 * w));
  }
  *length = l;
  *notch = n;
}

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
    uint32_t k = 1;
    while (k < n && LineLength(p[0], p[k]) < startLength) ++k;
    if (k == n) return ends();
    if (k > 1) {
      // The first point moves in right before the one found.
      p[k - 1] = p[0];
      p += k - 1;
      n -= k - 1;
    }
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
