// Packed BCD numbers (operations 1077, 1078). A number is converted through its shortest
// decimal form, so every double with at most 15 significant digits and every BCD of up to
// 15 significant digits converts exactly; rounding to the places is half away from zero.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zqe/zqe.h"
#include "zqeinternal.h"

using namespace zqe;

namespace {

constexpr int kMaxPrecision = 64;

int Nibble(const ZqeBcd& b, int i) { return (i % 2 == 0 ? b.fraction[i / 2] >> 4 : b.fraction[i / 2]) & 0x0F; }
void SetNibble(ZqeBcd& b, int i, int v) {
  BYTE& byte = b.fraction[i / 2];
  byte = i % 2 == 0 ? BYTE((byte & 0x0F) | (v << 4)) : BYTE((byte & 0xF0) | v);
}

}  // namespace

// The digits and decimal exponent of the shortest text that reads back as the value:
// value = 0.d1d2d3... * 10^exponent.
void zqe::ShortestDigits(double v, std::string& digits, int& exponent) {
  char buf[40];
  for (int p = 15; p <= 17; p++) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  // buf is "d.ddddde[+-]xx"
  char* e = std::strchr(buf, 'e');
  exponent = std::atoi(e + 1) + 1;
  digits.clear();
  for (char* p = buf; p < e; p++)
    if (*p >= '0' && *p <= '9') digits += *p;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

ZQEAPI ZqeBcdToFloat(const ZqeBcd* bcd, double* value) {
  if (!bcd || !value) return Report(ZQE_INVALIDPARAM, "");
  ZqeBcd b;
  std::memcpy(&b, bcd, sizeof b);
  int places = b.signPlaces & 0x3F;
  if (b.precision < 1 || b.precision > kMaxPrecision || places > b.precision || (b.signPlaces & 0x40))
    return Report(ZQE_INVALIDPARAM, "BCD");
  std::string text = b.signPlaces & 0x80 ? "-" : "";
  for (int i = 0; i < b.precision; i++) {
    int d = Nibble(b, i);
    if (d > 9) return Report(ZQE_INVALIDPARAM, "BCD");
    if (i == b.precision - places) text += '.';
    text += char('0' + d);
  }
  *value = std::strtod(text.c_str(), nullptr);
  if (*value == 0) *value = 0;  // no negative zero
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeFloatToBcd(const double* value, WORD precision, WORD places, ZqeBcd* bcd) {
  if (!value || !bcd) return Report(ZQE_INVALIDPARAM, "");
  double v = *value;
  if (precision < 1 || precision > kMaxPrecision || places > precision || places > 63 || !std::isfinite(v))
    return Report(ZQE_INVALIDPARAM, "BCD");
  bool negative = v < 0;
  // The number's digits at the wanted places: integer part and fraction, as decimal text.
  std::string digits;
  int exponent = 0;
  if (v != 0) ShortestDigits(std::fabs(v), digits, exponent);
  // Digit k of 'digits' has the weight 10^(exponent - 1 - k); the result keeps the
  // weights 10^(precision - places - 1) down to 10^-places.
  int kept = exponent + places;  // how many leading digits lie at or above 10^-places
  std::string fixed;             // the number * 10^places as an integer, in decimal
  if (v != 0 && kept >= 0) {
    for (int k = 0; k < kept; k++) fixed += k < int(digits.size()) ? digits[k] : '0';
    bool roundUp = kept < int(digits.size()) && digits[kept] >= '5';
    if (roundUp) {
      int i = int(fixed.size()) - 1;
      while (i >= 0 && fixed[i] == '9') fixed[i--] = '0';
      if (i >= 0)
        fixed[i]++;
      else
        fixed.insert(fixed.begin(), '1');
    }
  }
  size_t first = fixed.find_first_not_of('0');
  fixed = first == std::string::npos ? "" : fixed.substr(first);
  if (int(fixed.size()) > precision) return Report(ZQE_OUTOFRANGE, "BCD");
  ZqeBcd b;
  std::memset(&b, 0, sizeof b);
  b.precision = BYTE(precision);
  int start = precision - int(fixed.size());
  for (size_t i = 0; i < fixed.size(); i++) SetNibble(b, start + int(i), fixed[i] - '0');
  b.signPlaces = BYTE(places | (negative && !fixed.empty() ? 0x80 : 0));
  std::memcpy(bcd, &b, sizeof b);
  return Report(ZQE_OK, "");
}
