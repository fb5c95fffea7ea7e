// Integer and real arithmetic of the chart code: the sine table in tenths of a degree,
// scaled products, rounding to pixels, the missing-value marks and the XY clip code.
#include <cmath>
#include <cstring>

#include "engine.h"

namespace {
// round(32768 * sin(i degrees)), limited to 32767.
struct SineTable {
  int16_t v[91];
  SineTable() {
    for (int i = 0; i <= 90; i++) {
      // sin 90 degrees gives 32768, one more than int16_t holds, hence the limit.
      double s = std::round(32768.0 * std::sin(i * M_PI / 180.0));
      v[i] = static_cast<int16_t>(s > 32767 ? 32767 : s);
    }
  }
};
const SineTable& sines() {
  static const SineTable t;
  return t;
}
}  // namespace

const int16_t* gkSineTable() { return sines().v; }

// Folds the angle into 0 to 900 and interpolates between whole degrees. isin(2105) becomes
// -isin(305): 16384 + (5 * 493 + 5) / 10 = 16631, so -16631.
int isin(int a) {
  a %= 3600;
  if (a < 0) a += 3600;
  bool negate = false;
  if (a >= 1800) {
    a -= 1800;
    negate = true;
  }
  if (a > 900) a = 1800 - a;
  int d = a / 10, t = a % 10;
  const int16_t* tab = sines().v;
  int v = tab[d];
  // At 900 the remainder t is 0, so the entry after the last is not read.
  if (t) v += (t * (tab[d + 1] - tab[d]) + 5) / 10;
  return static_cast<int16_t>(negate ? -v : v);
}

int icos(int a) { return isin(a + 900); }

int mulDiv(int a, int b, int c) { return mulDivRem(a, b, c, nullptr); }

int mulDivRem(int a, int b, int c, int* rem) {
  // Unsigned multiplication wraps where a signed one would be undefined; just the low 32 bits of
  // the product are divided.
  int32_t p = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
  if (c == 0 || (c == -1 && p == INT32_MIN)) {  // no quotient that fits
    if (rem) *rem = 0;
    return c == 0 ? 0 : p;
  }
  if (rem) *rem = p % c;
  return p / c;
}

int mul256(int a, int b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)) / 256; }

int roundHalfAway(double v) {
  double r = v > 0 ? v + 0.5 : v - 0.5;
  // Written as a negated test so that a not-a-number also lands here; it yields INT32_MIN.
  if (!(r > -2147483648.0 && r < 2147483648.0)) return r > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int>(r);
}

int polarX(double angle, int r) { return roundHalfAway(std::cos(angle) * r); }
int polarY(double angle, int r) { return roundHalfAway(-std::sin(angle) * r); }

// A single value is missing when the upper word of its exponent half has all of 0x7FF0 set:
// infinities and not-a-numbers.
int isMissingValue(double v) {
  uint64_t bits;
  memcpy(&bits, &v, 8);
  return ((bits >> 48) & 0x7FF0) == 0x7FF0 ? 1 : 0;
}

int checkValue(double v, int code) {
  if (isMissingValue(v)) setChartError(code);
  return 1;
}

// Sets the low word of the upper half of pair[1], not its exponent, so isMissingPair recognises
// the mark but isMissingValue does not.
void markMissingPair(double* pair) {
  uint32_t w = 0x00007FF0;
  memcpy(reinterpret_cast<char*>(pair) + 12, &w, 4);
}

int isMissingPair(const double* pair) {
  uint32_t w;
  memcpy(&w, reinterpret_cast<const char*>(pair) + 12, 4);
  return (w & 0x7FF0) == 0x7FF0 ? 1 : 0;
}

void setXYClipWindow(double xMax, double xMin, double yMax, double yMin) {
  double* w = gkEngine().xyClip;
  w[0] = xMax;
  w[1] = xMin;
  w[2] = yMax;
  w[3] = yMin;
}

// Points on a limit count as inside. Right of xMax and below yMin gives 0x08 | 0x04 = 0x0C; a
// non-finite coordinate gives 0.
int clipCode(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0;
  const double* w = gkEngine().xyClip;
  int code = 0;
  if (y > w[2])
    code |= 0x01;
  else if (y < w[3])
    code |= 0x04;
  if (x > w[0])
    code |= 0x08;
  else if (x < w[1])
    code |= 0x10;
  return code;
}

// Spreads the remainder over the slots in whole pixels: 0 to 10 in 4 slots gives 0, 3, 5, 8, 10. A
// bad count or distance leaves next() returning from.
EvenSpaces::EvenSpaces(int from, int to, int count) {
  int64_t d = static_cast<int64_t>(to) - from;
  start = pos = from;
  if (d > INT32_MAX || d < INT32_MIN || count < 1 || count > 8192) {
    n = half = 1;
    quot = rem = 0;
    return;
  }
  n = count;
  half = n >> 1;
  int di = static_cast<int>(d);
  if (di >= 0) {
    quot = di / n;
    rem = di % n;
  } else {
    // Rounds the step downwards so that rem stays positive and next() only ever corrects by +1:
    // -10 in 4 slots gives quot -3, rem 2.
    int q = -di / n, r = -di % n;
    quot = -q - 1;
    rem = n - r;
  }
}

int EvenSpaces::next() {
  int r = pos;
  pos += quot;
  err += rem;
  // With one slot half is 0, so without the test of rem an exact step would gain a pixel.
  if (err >= half && rem) {
    pos++;
    err -= n;
  }
  return r;
}
