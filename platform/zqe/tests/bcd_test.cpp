// Packed BCD numbers to and from doubles: layout, exactness, rounding and the limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "zqe/zqe.h"

namespace bcd_test {

ZqeBcd Make(double v, WORD precision, WORD places, ZqeResult expect = ZQE_OK) {
  ZqeBcd b;
  std::memset(&b, 0xEE, sizeof b);
  EXPECT_EQ(ZqeFloatToBcd(&v, precision, places, &b), expect) << v << " " << precision << "/" << places;
  return b;
}

double Back(const ZqeBcd& b) {
  double v = -12345;
  EXPECT_EQ(ZqeBcdToFloat(&b, &v), ZQE_OK);
  return v;
}

TEST(Bcd, LayoutIsPrecisionSignPlacesAndRightAlignedNibbles) {
  ZqeBcd b = Make(123.45, 32, 2);
  EXPECT_EQ(b.precision, 32);
  EXPECT_EQ(b.signPlaces, 2);
  BYTE expected[32] = {};
  expected[13] = 0x01;  // digits 28 to 32 of 32 are 1 2 3 4 5
  expected[14] = 0x23;
  expected[15] = 0x45;
  EXPECT_EQ(std::memcmp(b.fraction, expected, sizeof expected), 0);
  ZqeBcd n = Make(-7.5, 3, 1);
  EXPECT_EQ(n.signPlaces, 0x80 | 1);
  EXPECT_EQ(n.fraction[0], 0x07);
  EXPECT_EQ(n.fraction[1], 0x50);
  // Zero and negative zero carry no sign.
  EXPECT_EQ(Make(0.0, 32, 4).signPlaces, 4);
  EXPECT_EQ(Make(-0.0, 32, 4).signPlaces, 4);
  EXPECT_EQ(Make(-0.001, 32, 2).signPlaces, 2);  // rounds to zero
  EXPECT_FALSE(std::signbit(Back(Make(-0.001, 32, 2))));
}

TEST(Bcd, RoundTripsAndRounding) {
  struct Case {
    double in;
    WORD precision, places;
    double out;
  } cases[] = {
      {1234.5678, 32, 4, 1234.5678},
      {0.1, 32, 1, 0.1},
      {-98765.4321, 32, 4, -98765.4321},
      {12345678901234.5, 32, 4, 12345678901234.5},    // 15 significant digits exactly
      {999999999999999.0, 15, 0, 999999999999999.0},  // every digit used
      {2.675, 32, 2, 2.68},                           // half away from zero, on the decimal form
      {-2.675, 32, 2, -2.68},
      {0.125, 32, 2, 0.13},
      {0.005, 32, 2, 0.01},
      {0.0049, 32, 2, 0.0},
      {9.995, 5, 2, 10.0},  // the carry adds a digit that still fits
      {1e-300, 32, 10, 0.0},
      {1e63, 64, 0, 1e63},  // the largest precision
      {-1.5e-20, 64, 40, -1.5e-20},
  };
  for (auto& c : cases) EXPECT_EQ(Back(Make(c.in, c.precision, c.places)), c.out) << c.in;
}

TEST(Bcd, OverflowAndBadInput) {
  struct Case {
    double in;
    WORD precision, places;
    ZqeResult rc;
  } cases[] = {
      {10000, 4, 0, ZQE_OUTOFRANGE},
      {9999.5, 4, 0, ZQE_OUTOFRANGE},  // rounds up to five digits
      {100, 4, 2, ZQE_OUTOFRANGE},     // two integer digits only
      {1e64, 64, 0, ZQE_OUTOFRANGE},
      {1, 0, 0, ZQE_INVALIDPARAM},
      {1, 65, 0, ZQE_INVALIDPARAM},
      {1, 4, 5, ZQE_INVALIDPARAM},  // more places than digits
      {std::numeric_limits<double>::quiet_NaN(), 32, 2, ZQE_INVALIDPARAM},
      {std::numeric_limits<double>::infinity(), 32, 2, ZQE_INVALIDPARAM},
  };
  for (auto& c : cases) {
    ZqeBcd b;
    std::memset(&b, 0xAB, sizeof b);
    EXPECT_EQ(ZqeFloatToBcd(&c.in, c.precision, c.places, &b), c.rc) << c.in;
    EXPECT_EQ(b.precision, 0xAB) << "a refused number leaves the record alone";
  }
  EXPECT_EQ(ZqeFloatToBcd(nullptr, 32, 2, nullptr), ZQE_INVALIDPARAM);
  // A record that is not BCD: a nibble above 9, places above the precision, precision 0.
  ZqeBcd bad = Make(1.5, 32, 1);
  bad.fraction[3] = 0x0A;
  double v = 0;
  EXPECT_EQ(ZqeBcdToFloat(&bad, &v), ZQE_INVALIDPARAM);
  bad = Make(1.5, 4, 1);
  bad.signPlaces = 5;
  EXPECT_EQ(ZqeBcdToFloat(&bad, &v), ZQE_INVALIDPARAM);
  bad.precision = 0;
  bad.signPlaces = 0;
  EXPECT_EQ(ZqeBcdToFloat(&bad, &v), ZQE_INVALIDPARAM);
}

}  // namespace bcd_test
