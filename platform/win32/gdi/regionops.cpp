// Region arithmetic in banded form, and the pixel rows of polygons, ellipses and rounded
// rectangles.
#include <algorithm>
#include <cmath>
#include "region.h"

namespace vrgdi {
namespace {

// Appends a band, merging it into the previous one when it touches it with equal spans.
void AddBand(Rects& out, int top, int bottom, const std::vector<Span>& spans) {
  if (spans.empty() || top >= bottom) return;
  // The previous band: the run of rectangles at the end with the last one's top.
  size_t end = out.size(), start = end;
  while (start > 0 && out[start - 1].top == out[end - 1].top) --start;
  if (end > 0 && out[end - 1].bottom == top && end - start == spans.size()) {
    bool same = true;
    for (size_t i = 0; i < spans.size() && same; ++i) {
      same = out[start + i].left == spans[i].first && out[start + i].right == spans[i].second;
    }
    if (same) {
      for (size_t i = start; i < end; ++i) out[i].bottom = bottom;
      return;
    }
  }
  for (const Span& s : spans) out.push_back(RECT{s.first, top, s.second, bottom});
}

// The spans of a region's band that covers row y, starting the search at `at` (advanced).
void SpansAt(const Rects& region, size_t& at, int y, std::vector<Span>& spans) {
  spans.clear();
  while (at < region.size() && region[at].bottom <= y) ++at;
  for (size_t i = at; i < region.size() && region[i].top <= y; ++i) {
    if (region[i].bottom > y) spans.push_back(Span{int(region[i].left), int(region[i].right)});
  }
}

bool Keep(int mode, bool inA, bool inB) {
  switch (mode) {
    case RGN_AND: return inA && inB;
    case RGN_OR: return inA || inB;
    case RGN_XOR: return inA != inB;
    default: return inA && !inB;  // RGN_DIFF
  }
}

// The combination of two sorted, disjoint span lists (`xs`: room for their edges).
void CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode, std::vector<Span>& out,
                  std::vector<int>& xs) {
  out.clear();
  xs.clear();
  for (const Span& s : a) {
    xs.push_back(s.first);
    xs.push_back(s.second);
  }
  for (const Span& s : b) {
    xs.push_back(s.first);
    xs.push_back(s.second);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    int x = xs[i];
    while (ia < a.size() && a[ia].second <= x) ++ia;
    while (ib < b.size() && b[ib].second <= x) ++ib;
    bool inA = ia < a.size() && a[ia].first <= x;
    bool inB = ib < b.size() && b[ib].first <= x;
    if (!Keep(mode, inA, inB)) continue;
    if (!out.empty() && out.back().second == x)
      out.back().second = xs[i + 1];
    else
      out.push_back(Span{x, xs[i + 1]});
  }
}

// Merges the spans of one row given in any order and overlap into a sorted disjoint list, in place.
void MergeSpans(std::vector<Span>& spans) {
  if (spans.size() > 1) std::sort(spans.begin(), spans.end());
  size_t kept = 0;
  for (const Span& s : spans) {
    if (s.first >= s.second) continue;
    if (kept > 0 && s.first <= spans[kept - 1].second)
      spans[kept - 1].second = std::max(spans[kept - 1].second, s.second);
    else
      spans[kept++] = s;
  }
  spans.resize(kept);
}

}  // namespace

void AssignRectRegion(Rects& out, int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom)
    out.clear();
  else
    out.assign(1, RECT{left, top, right, bottom});
}

Rects RectRegion(int left, int top, int right, int bottom) {
  Rects out;
  AssignRectRegion(out, left, top, right, bottom);
  return out;
}

Rects RowsRegion(int top, const std::vector<std::vector<Span>>& rows) {
  Rects out;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<Span> spans = rows[i];
    MergeSpans(spans);
    AddBand(out, top + int(i), top + int(i) + 1, spans);
  }
  return out;
}

namespace {

// Whether a list is in banded form as far as cutting it to a box needs: the rectangles of a
// band share its top and bottom and come left to right apart, and the bands come top to
// bottom apart.
bool IsBanded(const Rects& a) {
  for (size_t i = 0; i < a.size(); ++i) {
    const RECT& r = a[i];
    if (r.left >= r.right || r.top >= r.bottom) return false;
    if (i == 0) continue;
    const RECT& p = a[i - 1];
    if (p.top == r.top) {
      if (p.bottom != r.bottom || p.right >= r.left) return false;
    } else if (p.bottom > r.top) {
      return false;
    }
  }
  return true;
}

// A banded region within one rectangle: its bands cut to the rectangle's rows and their spans
// to its columns, bands that come to touch with the same spans merged (the banded form of the
// intersection, built in one list).
Rects WithinBox(const Rects& a, const RECT& box) {
  Rects out;
  out.reserve(a.size());
  size_t prevStart = 0, prevEnd = 0;  // the last band kept
  for (size_t i = 0; i < a.size();) {
    size_t j = i;
    while (j < a.size() && a[j].top == a[i].top) ++j;
    const int top = std::max(int(a[i].top), int(box.top)), bottom = std::min(int(a[i].bottom), int(box.bottom));
    if (top < bottom) {
      const size_t start = out.size();
      for (size_t k = i; k < j; ++k) {
        const int l = std::max(int(a[k].left), int(box.left)), r = std::min(int(a[k].right), int(box.right));
        if (l < r) out.push_back(RECT{l, top, r, bottom});
      }
      const size_t end = out.size();
      if (end > start) {
        bool same = prevEnd > prevStart && out[prevEnd - 1].bottom == top && end - start == prevEnd - prevStart;
        for (size_t k = 0; same && k < end - start; ++k)
          same = out[prevStart + k].left == out[start + k].left && out[prevStart + k].right == out[start + k].right;
        if (same) {
          for (size_t k = prevStart; k < prevEnd; ++k) out[k].bottom = bottom;
          out.resize(start);
        } else {
          prevStart = start;
          prevEnd = end;
        }
      }
    }
    i = j;
  }
  return out;
}

}  // namespace

Rects Combine(const Rects& a, const Rects& b, int mode) {
  // Clipping to a rectangle, the common case, cuts the other region in one pass.
  if (mode == RGN_AND) {
    if (b.size() == 1 && IsBanded(b) && IsBanded(a)) return WithinBox(a, b.front());
    if (a.size() == 1 && IsBanded(a) && IsBanded(b)) return WithinBox(b, a.front());
    if (a.empty() || b.empty()) return {};
  }
  std::vector<int> ys;
  for (const RECT& r : a) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  for (const RECT& r : b) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Rects out;
  size_t atA = 0, atB = 0;
  std::vector<Span> sa, sb, combined;
  std::vector<int> xs;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    SpansAt(a, atA, ys[i], sa);
    SpansAt(b, atB, ys[i], sb);
    CombineSpans(sa, sb, mode, combined, xs);
    AddBand(out, ys[i], ys[i + 1], combined);
  }
  return out;
}

void OffsetRects(Rects& region, int dx, int dy) {
  for (RECT& r : region) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

namespace {
bool EmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The meet of a region of at most one rectangle and a rectangle that is not empty.
bool IntersectOne(const Rects& a, const RECT& box, Rects& out) {
  if (a.size() > 1 || (!a.empty() && EmptyRect(a.front()))) return false;
  if (a.empty()) {
    out.clear();
    return true;
  }
  const RECT r{std::max(a[0].left, box.left), std::max(a[0].top, box.top), std::min(a[0].right, box.right),
               std::min(a[0].bottom, box.bottom)};
  if (EmptyRect(r))
    out.clear();
  else
    out.assign(1, r);
  return true;
}
}  // namespace

bool IntersectSimple(const Rects& a, const Rects& b, Rects& out) {
  if (b.size() > 1 || (!b.empty() && EmptyRect(b.front()))) return false;
  if (!b.empty()) return IntersectOne(a, b.front(), out);
  if (a.size() > 1 || (!a.empty() && EmptyRect(a.front()))) return false;
  out.clear();
  return true;
}

bool IntersectSimple(const Rects& a, RECT box, Rects& out) {
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  if (!EmptyRect(box)) return IntersectOne(a, box, out);
  if (a.size() > 1 || (!a.empty() && EmptyRect(a.front()))) return false;
  out.clear();
  return true;
}

RECT BoxOf(const Rects& region) {
  if (region.empty()) return RECT{0, 0, 0, 0};
  RECT box = region.front();
  for (const RECT& r : region) {
    box.left = std::min(box.left, r.left);
    box.right = std::max(box.right, r.right);
    box.top = std::min(box.top, r.top);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

int KindOf(const Rects& region) {
  if (region.empty()) return NULLREGION;
  return region.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool RegionContains(const Rects& region, int x, int y) {
  // The first rectangle whose bottom is below y starts the band that may hold the row.
  auto it = std::upper_bound(region.begin(), region.end(), y, [](int v, const RECT& r) { return v < r.bottom; });
  for (; it != region.end() && it->top <= y; ++it) {
    if (x >= it->left && x < it->right) return true;
    if (x < it->left) return false;
  }
  return false;
}

bool RegionTouches(const Rects& region, const RECT& rect) {
  RECT r = rect;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  for (const RECT& q : region) {
    if (q.left < r.right && r.left < q.right && q.top < r.bottom && r.top < q.bottom) return true;
  }
  return false;
}

bool SameRects(const Rects& a, const Rects& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom) {
      return false;
    }
  }
  return true;
}

namespace {

// The union of rectangles [from, to) of a list, halving the list each time so that long
// lists take n log n steps rather than n squared.
Rects UnionOf(const Rects& list, size_t from, size_t to) {
  if (to - from == 1) return RectRegion(list[from].left, list[from].top, list[from].right, list[from].bottom);
  size_t middle = from + (to - from) / 2;
  return Combine(UnionOf(list, from, middle), UnionOf(list, middle, to), RGN_OR);
}

}  // namespace

Rects Banded(const Rects& anyRects) {
  if (anyRects.empty()) return {};
  return UnionOf(anyRects, 0, anyRects.size());
}

namespace {

struct Edge {
  long long x0, y0, x1, y1;
  int direction;
};

// Coordinates up to this size take the exact rows below.
constexpr long long kSmall = 1 << 20;

// The rows of a polygon whose corners are all within kSmall, by exact integer stepping of its
// edges. A pixel starts at the ceiling of an edge's crossing of the row; up to kSmall the
// crossing computed in double precision (the general path) has the same ceiling as the exact
// rational one, so both paths give the same pixels, this one without a division per row.
struct Step {
  long long at, rem, quot, step, den;  // crossing = at + rem / den; per row + quot + step / den
};
struct ExactCrossing {
  long long x;
  int direction;
};
struct Crossing {
  double x;
  int direction;
};

// Work lists kept between calls: a chart fills thousands of small polygons, and the
// allocations of fresh lists per polygon and per row would cost more than the filling.
struct PolygonWork {
  std::vector<Edge> edges;
  std::vector<Step> steps;
  std::vector<ExactCrossing> exact;
  std::vector<Crossing> crossings;
  std::vector<Span> spans;
};

// This thread's work lists, found once per polygon (a thread-local variable of a shared
// library costs a call at every use the compiler does not combine).
__attribute__((noinline)) PolygonWork& ThreadWork() {
  thread_local PolygonWork work;
  return work;
}

void ExactRows(PolygonWork& work, long long top, long long bottom, int mode, const RECT* within, Rects& out) {
  const std::vector<Edge>& edges = work.edges;
  std::vector<Step>& steps = work.steps;
  std::vector<ExactCrossing>& crossings = work.exact;
  std::vector<Span>& spans = work.spans;
  steps.clear();
  for (const Edge& e : edges) {
    long long den = e.y1 - e.y0, dx = e.x1 - e.x0, start = std::max(e.y0, top);
    auto floorDiv = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    long long n = (start - e.y0) * dx, q = floorDiv(n, den), quot = floorDiv(dx, den);
    steps.push_back(Step{e.x0 + q, n - q * den, quot, dx - quot * den, den});
  }
  for (long long y = top; y < bottom; ++y) {
    crossings.clear();
    for (size_t k = 0; k < edges.size(); ++k) {
      const Edge& e = edges[k];
      if (y < e.y0 || y >= e.y1) continue;
      Step& s = steps[k];
      long long x = s.at + (s.rem > 0 ? 1 : 0);
      ExactCrossing c{x, e.direction};
      size_t j = crossings.size();
      crossings.push_back(c);
      for (; j > 0 && c.x < crossings[j - 1].x; --j) crossings[j] = crossings[j - 1];
      crossings[j] = c;
      s.at += s.quot;
      s.rem += s.step;
      if (s.rem >= s.den) {
        s.rem -= s.den;
        s.at++;
      }
    }
    int winding = 0;
    spans.clear();
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].direction;
      bool inside = mode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      long long from = crossings[i].x, to = crossings[i + 1].x;
      if (within != nullptr) {
        from = std::max<long long>(from, within->left);
        to = std::min<long long>(to, within->right);
      }
      if (from < to) spans.push_back(Span{int(from), int(to)});
    }
    MergeSpans(spans);
    AddBand(out, int(y), int(y) + 1, spans);
  }
}

}  // namespace

Rects PolygonRegion(const POINT* points, const int* counts, int polygons, int mode, const RECT* within) {
  PolygonWork& work = ThreadWork();
  std::vector<Edge>& edges = work.edges;
  std::vector<Crossing>& crossings = work.crossings;
  std::vector<Span>& spans = work.spans;
  edges.clear();
  long long top = 0, bottom = 0;
  bool first = true, small = true;
  const POINT* p = points;
  for (int k = 0; k < polygons; ++k) {
    int n = counts[k];
    for (int i = 0; i < n; ++i) {
      POINT a = p[i], b = p[(i + 1) % n];
      small = small && std::abs(a.x) <= kSmall && std::abs(a.y) <= kSmall;
      if (first) {
        top = bottom = a.y;
        first = false;
      }
      top = std::min<long long>(top, a.y);
      bottom = std::max<long long>(bottom, a.y);
      if (a.y == b.y) continue;
      int direction = a.y < b.y ? 1 : -1;
      if (a.y > b.y) std::swap(a, b);
      edges.push_back(Edge{a.x, a.y, b.x, b.y, direction});
    }
    p += n;
  }
  if (within != nullptr) {
    top = std::max<long long>(top, within->top);
    bottom = std::min<long long>(bottom, within->bottom);
  }
  if (first || bottom <= top) return {};
  Rects out;
  out.reserve(size_t(std::min<long long>(bottom - top, 4096)));
  if (small) {
    ExactRows(work, top, bottom, mode, within, out);
    return out;
  }
  for (long long y = top; y < bottom; ++y) {
    crossings.clear();
    for (const Edge& e : edges) {
      if (y < e.y0 || y >= e.y1) continue;
      double x = double(e.x0) + double(y - e.y0) * double(e.x1 - e.x0) / double(e.y1 - e.y0);
      crossings.push_back({x, e.direction});
    }
    // Crossings at one x may come in either order: the spans between them are empty.
    if (crossings.size() <= 8) {
      for (size_t i = 1; i < crossings.size(); ++i) {
        Crossing c = crossings[i];
        size_t j = i;
        for (; j > 0 && c.x < crossings[j - 1].x; --j) crossings[j] = crossings[j - 1];
        crossings[j] = c;
      }
    } else {
      std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    }
    int winding = 0;
    spans.clear();
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].direction;
      bool inside = mode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      double fromX = std::ceil(crossings[i].x - 1e-9), toX = std::ceil(crossings[i + 1].x - 1e-9);
      if (within != nullptr) {
        fromX = std::max<double>(fromX, within->left);
        toX = std::min<double>(toX, within->right);
      }
      int from = int(fromX), to = int(toX);
      if (from < to) spans.push_back(Span{from, to});
    }
    MergeSpans(spans);
    AddBand(out, int(y), int(y) + 1, spans);
  }
  return out;
}

// Pixel (x, y) is in when its centre lies inside the shape whose corners are quarter
// ellipses of the given full width and height, in the box [left, right) x [top, bottom).
// Each row is computed from its distance to the nearer edge, so the shape is symmetric.
Rects RoundRegion(int left, int top, int right, int bottom, int cornerW, int cornerH, const RECT* within) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  int w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return {};
  double rx = std::min(std::abs(cornerW), w) / 2.0, ry = std::min(std::abs(cornerH), h) / 2.0;
  int j0 = 0, j1 = h;
  if (within != nullptr) {
    j0 = std::max(0, int(within->top) - top);
    j1 = std::min(h, int(within->bottom) - top);
    if (j1 <= j0) return {};
  }
  std::vector<std::vector<Span>> rows(static_cast<size_t>(j1 - j0));
  for (int j = j0; j < j1; ++j) {
    int fromEdge = std::min(j, h - 1 - j);
    double centre = fromEdge + 0.5;  // distance of the row's centre from the nearer edge
    int inset = 0;
    if (rx > 0 && ry > 0 && centre < ry) {
      double dy = (ry - centre) / ry;
      double half = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
      inset = int(std::ceil(rx - half - 0.5 - 1e-9));
      if (inset < 0) inset = 0;
    }
    if (2 * inset >= w) continue;
    int from = left + inset, to = right - inset;
    if (within != nullptr) {
      from = std::max<int>(from, within->left);
      to = std::min<int>(to, within->right);
    }
    if (from < to) rows[size_t(j - j0)].push_back(Span{from, to});
  }
  return RowsRegion(top + j0, rows);
}

}  // namespace vrgdi
