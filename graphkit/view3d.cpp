// The 3-D view: the world box sized from the data counts, the view matrix from the rotation and
// elevation in fixed point over the integer sine table, the front (oblique) view, the fitting
// of the projected box into the plot frame, the eye point and the projection of world points.
// All of it integer to the unit, so that a hit-test retraces exactly what was drawn.
#include <cmath>
#include <cstring>

#include "engine.h"

namespace gkview {


// The record's words by their offsets (the record is packed; words may sit unaligned).
int32_t word(const VIEW3D& v, int offset) {
  int32_t w;
  memcpy(&w, reinterpret_cast<const char*>(&v) + offset, 4);
  return w;
}
void setWord(VIEW3D& v, int offset, int32_t w) { memcpy(reinterpret_cast<char*>(&v) + offset, &w, 4); }

enum : int {
  kFocal = 8,
  kEyeDistance = 12,
  kParallel = 16,
  kEye = 44,
  kMatrix = 68,
  kBoxCentre = 104,
  kScreen = 116,
  kDepth = 124,
  kHeight = 128,
  kWidth = 132,
  kDepthRatio = 152,
  kValueHeight = 156
};

}  // namespace gkview

using namespace gkview;

void sinCosTenths(int angle, int* cosine, int* sine) {
  const int16_t* T = gkSineTable();
  int n = angle % 3600;
  if (n < 0) n += 3600;
  int a = n;
  bool negate = false;
  if (a >= 1800) {
    a -= 1800;
    negate = true;
  }
  if (a > 900) a = 1800 - a;
  int d = a / 10, f = a % 10;
  int s = T[d];
  if (f) s += ((T[d + 1] - T[d]) * f + 5) / 10;
  int c = f ? T[89 - d] + ((T[90 - d] - T[89 - d]) * (10 - f) + 5) / 10 : T[90 - d];
  if (n > 900 && n < 2700) c = -c;
  if (sine) *sine = negate ? -s : s;
  if (cosine) *cosine = c;
}

int sinTenths(int angle) {
  int s;
  sinCosTenths(angle, nullptr, &s);
  return s;
}

int fixMul(int a, int b) {
  int32_t p = 2 * int32_t(int16_t(a)) * int32_t(int16_t(b));
  p += p >= 0 ? 32767 : -32767;
  return int16_t(p / 65536);
}

void sizeBox3d(VIEW3D& v, int numSeries, int numData, bool oneRow, bool front) {
  setWord(v, kWidth, 1000);
  int depth;
  if (numData <= 0) {
    depth = 1000;
  } else {
    depth = int(int64_t(numSeries) * 1000 / numData);
    int k = oneRow && numSeries > 0 ? numSeries : 1;
    int64_t t = int64_t(depth) * word(v, kDepthRatio) / (int64_t(k) * 1000);
    depth = uint32_t(t) >= 32767u ? 32767 : int(t);
  }
  if (depth < 2) depth = 1;
  int height = front ? 1000 : word(v, kValueHeight);
  if (height < 1) height = 1;
  setWord(v, kDepth, std::min(depth, 2000));
  setWord(v, kHeight, std::min(height, 2000));
  if (word(v, kEyeDistance) < 2000) setWord(v, kEyeDistance, 2000);
}

namespace {
struct Box {
  int minX, minY, maxX, maxY;
};
Box bounds(const VIEW3D& v, bool front) {
  int w = word(v, kWidth), d = word(v, kDepth), h = word(v, kHeight);
  int corners[8][3] = {{0, 0, h}, {w, 0, h}, {w, d, h}, {0, d, h}, {0, 0, 0}, {w, 0, 0}, {w, d, 0}, {0, d, 0}};
  Box b{};
  for (int k = 0; k < 8; k++) {
    POINT p = projectPoint3d(v, corners[k][0], corners[k][1], corners[k][2], front);
    if (k == 0) {
      b = {int(p.x), int(p.y), int(p.x), int(p.y)};
      continue;
    }
    if (p.x > b.maxX)
      b.maxX = p.x;
    else if (p.x < b.minX)
      b.minX = p.x;
    if (p.y > b.maxY)
      b.maxY = p.y;
    else if (p.y < b.minY)
      b.minY = p.y;
  }
  return b;
}
}  // namespace

POINT projectPoint3d(const VIEW3D& v, int x, int y, int z, bool front) {
  int m[9];
  for (int k = 0; k < 9; k++) m[k] = word(v, kMatrix + 4 * k);
  int w = std::max(word(v, kWidth), 1), d = std::max(word(v, kDepth), 1), h = std::max(word(v, kHeight), 1);
  if (front) {
    int X = m[0] + int(int64_t(x) * (m[1] - m[0]) / w) + int(int64_t(d - y) * m[4] / d);
    int Y = m[3] + int(int64_t(z) * (m[2] - m[3]) / h) + int(int64_t(d - y) * m[5] / d);
    return {X, Y};
  }
  int16_t dx = int16_t(x - word(v, kBoxCentre)), dy = int16_t(y - word(v, kBoxCentre + 4)),
          dz = int16_t(z - word(v, kBoxCentre + 8));
  auto row = [&](int k) {
    return int16_t((int32_t(int16_t(m[k])) * dx + int32_t(int16_t(m[k + 1])) * dy + int32_t(int16_t(m[k + 2])) * dz) >>
                   10);
  };
  int16_t sx = row(0), sy = row(3), dd = row(6);
  if (!word(v, kParallel)) {
    int dist = dd - word(v, kEyeDistance);
    if (dist != 0) {
      sx = int16_t(int32_t(sx) * word(v, kFocal) / dist);
      sy = int16_t(int32_t(sy) * word(v, kFocal) / dist);
    }
  }
  return {sx + word(v, kScreen), sy + word(v, kScreen + 4)};
}

void setupView3d(VIEW3D& v, const RECT& r, bool front) {
  setWord(v, kScreen, (r.left + r.right) >> 1);
  setWord(v, kScreen + 4, (r.top + r.bottom) >> 1);
  int w = word(v, kWidth), d = word(v, kDepth), h = word(v, kHeight);
  setWord(v, kBoxCentre, w >> 1);
  setWord(v, kBoxCentre + 4, d >> 1);
  setWord(v, kBoxCentre + 8, h >> 1);
  // The two angles (the record is packed: they are read and written by value).
  float rotation = v.angle1, elevation = v.angle2;
  for (float* a : {&rotation, &elevation}) {
    if (*a < 0) *a = 0;
    if (double(*a) > 1.5707963267948966) *a = 1.5707964f;
  }
  v.angle1 = rotation;
  v.angle2 = elevation;
  if (word(v, kEyeDistance) < 1500) setWord(v, kEyeDistance, 1500);
  int m[9]{};
  auto store = [&]() {
    for (int k = 0; k < 9; k++) setWord(v, kMatrix + 4 * k, m[k]);
  };
  auto eyeAt = [&](int x, int y, int z) {
    setWord(v, kEye, x);
    setWord(v, kEye + 4, y);
    setWord(v, kEye + 8, z);
  };
  if (front) {
    int ratio = word(v, kDepthRatio);
    int dx = ((r.right - r.left) >> 2) * ratio / 5000, dy = ((r.top - r.bottom) >> 2) * ratio / 5000;
    for (int k = 0; k < 9; k++) m[k] = word(v, kMatrix + 4 * k);
    m[0] = r.left;
    m[1] = r.right - dx;
    m[2] = r.top - dy;
    m[3] = r.bottom;
    m[4] = dx;
    m[5] = dy;
    store();
    eyeAt(w + 5, d + 5, h + 5);
    return;
  }
  int theta = int(rotation * 572.9577950560105), phi = int(elevation * 572.9577950560105);
  int c1, s1, c2, s2;
  sinCosTenths(theta, &c1, &s1);
  sinCosTenths(phi, &c2, &s2);
  m[0] = fixMul(1024, c1);
  m[1] = fixMul(-1024, s1);
  m[2] = 0;
  m[3] = fixMul(fixMul(1024, c2), s1);
  m[4] = fixMul(fixMul(1024, c2), c1);
  m[5] = fixMul(-1024, s2);
  m[6] = fixMul(fixMul(1024, s2), s1);
  m[7] = fixMul(fixMul(1024, s2), c1);
  m[8] = fixMul(1024, c2);
  store();
  // First fit: the matrix scaled to the plot by its limiting side.
  Box b = bounds(v, false);
  int plotW = int16_t(r.right - r.left), projW = int16_t(b.maxX - b.minX);
  int plotH = int16_t(r.bottom - r.top), projH = int16_t(b.maxY - b.minY);
  if (plotH * projW - plotW * projH < 0) {
    plotW = plotH;
    projW = projH;
  }
  if (plotW && projW) {
    for (int k = 0; k < 6; k++) m[k] = int(int64_t(m[k]) * plotW / projW);
    store();
  }
  if (word(v, kParallel)) {
    eyeAt(w + 5, d + 5, h + 5);
  } else {
    int e0 = fixMul(fixMul(1024, -s1), -s2), e1 = fixMul(fixMul(-1024, c1), -s2), e2 = fixMul(1024, c2);
    int dist = int16_t(word(v, kEyeDistance));
    eyeAt(int16_t((dist * e0) >> 10) + word(v, kBoxCentre), int16_t((dist * e1) >> 10) + word(v, kBoxCentre + 4),
          int16_t((dist * e2) >> 10) + word(v, kBoxCentre + 8));
  }
  // The fit of the projection into the plot frame.
  b = bounds(v, false);
  double rx = b.maxX != b.minX ? std::fabs(double(r.right - r.left) / (b.maxX - b.minX)) : 0;
  double ry = b.maxY != b.minY ? std::fabs(double(r.top - r.bottom) / (b.maxY - b.minY)) : 0;
  double k = ry < rx ? ry : rx;
  if (k < 1e-9) return;
  for (int j = 0; j < 6; j++) m[j] = int(m[j] * k);
  store();
  if (!word(v, kParallel)) {
    setWord(v, kEye, int(word(v, kEye) / k));
    setWord(v, kEye + 4, int(word(v, kEye + 4) / k));
  }
}

int view3dWord(const VIEW3D& v, int offset) { return word(v, offset); }

void Get3dExtent(RECT* r) {
  if (GraphRec* g = gkChart()) *r = g->extentRect;
}
