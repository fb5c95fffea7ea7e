// Point: coordinate and fixed-point arithmetic, ordering by distance, text forms, records and
// the procedures of the Point class.
#include <gtest/gtest.h>
#include <initializer_list>
#include "kelrun/RTL/routines.h"
#include "numeric_fixtures.h"

using namespace kelnum;

namespace point_test {
// Blank-as-zero is set through a call that names no object, so it is switched off both before and
// after each test; the blank comparison below expects a blank answer, not one worked out with 0.
class Points : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    kelSetBlankAsZero(false);
  }
  void TearDown() override { kelSetBlankAsZero(false); }
};

// Initializes the slot in place and then sets both coordinates through the value's own table
// entry. The cast must match that entry's real signature, since nothing checks it. The datum is
// returned so that the call can stand as an argument.
kelDatum* point(Slot& s, std::int32_t x, std::int32_t y) {
  kelInitPoint(s.v());
  reinterpret_cast<int (*)(kelDatum*, std::int32_t, std::int32_t)>(s.v()->table->slot[kelSlotAssignLongPair])(s.v(), x,
                                                                                                              y);
  return s.v();
}
// The cast is unchecked: the caller must already know that the datum is a Point.
std::int32_t px(kelDatum* v) { return static_cast<kelPoint*>(v)->x; }
std::int32_t py(kelDatum* v) { return static_cast<kelPoint*>(v)->y; }
// The procedure id carries the class in its high byte and the number in its low byte, so number
// must stay below 256. At most four arguments fit, and unused entries stay null.
int call(int number, std::initializer_list<kelDatum*> args, kelDatum* result) {
  kelDatum* a[4] = {};
  int n = 0;
  for (kelDatum* v : args) a[n++] = v;
  return kelCallProcedure(std::uint16_t(kelClassPoint * 256 + number), n, a, result);
}

// Multiplication treats a point as a complex number scaled by 1440: x = (x1*x2 - y1*y2) / 1440, so
// (0,1440) times itself gives -1440 in x. In the large case 2000000000 * 1440 passes 32 bits
// before the division brings it back.
TEST_F(Points, Arithmetic) {
  struct Case {
    int slot;
    std::int32_t x1, y1, x2, y2;
    std::int32_t x, y;
  } cases[] = {
      {95, 1, 2, 10, 20, 11, 22},
      {125, 1, 2, 10, 20, -9, -18},
      {157, 1440, 0, 7, -3, 7, -3},  // the fixed-point 1
      {157, 0, 1440, 0, 1440, -1440, 0},
      {187, 2880, 0, 1440, 0, 2880, 0},
      {187, 5, 5, 10, 10, 42, 42},  // a divisor of scaled magnitude 0 leaves the result
      {157, 2000000000, 2000000000, 1440, 0, 2000000000, 2000000000},  // 64-bit products
  };
  for (const Case& c : cases) {
    Slot l, r, z;
    point(l, c.x1, c.y1);
    point(r, c.x2, c.y2);
    // The result starts as (42,42) so that a division which writes nothing can be told from one
    // that stores zeros.
    point(z, 42, 42);
    kelCallBinary(c.slot, l.v(), r.v(), z.v());
    EXPECT_EQ(px(z.v()), c.x) << c.slot;
    EXPECT_EQ(py(z.v()), c.y) << c.slot;
  }
  Slot p, z;
  point(p, 3, -4);
  kelInitPoint(z.v());
  kelCallUnary(327, p.v(), z.v());
  EXPECT_EQ(px(z.v()), -3);
  EXPECT_EQ(py(z.v()), 4);
}

TEST_F(Points, ComparisonsByDistanceAndCoordinates) {
  Slot a, b, z;
  // Both points lie at distance 5 from the origin but differ in coordinates. The tie makes 213 and
  // 231 answer 0 and 249 and 267 answer 1, while 286 and 306 look at the coordinates and find them
  // unequal.
  point(a, 3, 4);
  point(b, 4, 3);
  fresh(z, kelInitLogical);
  struct Case {
    int slot;
    std::uint32_t expect;
  } cases[] = {{213, 0}, {231, 0}, {306, 1}, {286, 0}, {249, 1}, {267, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(raisedId([&] { kelCallBinary(c.slot, a.v(), b.v(), z.v()); }), 0) << c.slot;
    EXPECT_EQ(lg(z.v()), c.expect) << c.slot;
  }
  // A blank operand makes even a comparison blank.
  blankOf(b, kelInitPoint);
  kelCallBinary(286, a.v(), b.v(), z.v());
  EXPECT_TRUE(kelIsBlank(z.v()));
}

TEST_F(Points, TextForms) {
  struct Case {
    const char* text;
    std::int32_t x, y;
  } cases[] = {{"(3,4)", 3, 4}, {"3 4", 3, 4},  {"x=3;y=4", 3, 4}, {"(-3,-4)", -3, -4},
               {"7", 7, 0},     {"none", 0, 0}, {"", 0, 0},        {"a-b 5", 5, 0}};
  for (const Case& c : cases) {
    Slot p;
    // Starting from (9,9) shows that a coordinate absent from the text becomes 0 and does not keep
    // its old value. In "a-b 5" the minus has no digit after it, so it does not make the 5
    // negative.
    point(p, 9, 9);
    EXPECT_EQ(kelAssignString(p.v(), c.text), 1);
    EXPECT_EQ(px(p.v()), c.x) << c.text;
    EXPECT_EQ(py(p.v()), c.y) << c.text;
    EXPECT_TRUE(kelIsPlainAssigned(p.v()));
  }
  Slot p;
  point(p, 0, 0);
  // 99999999999 does not fit a 32-bit coordinate, and the store raises an error.
  EXPECT_EQ(raisedId([&] { kelAssignString(p.v(), "(99999999999,1)"); }), 34834);

  // Into a String: the text form, read back as the same point.
  Slot s;
  for (auto [x, y, text] : {std::tuple{3, 4, "(3,4)"}, {-5, 0, "(-5,0)"}}) {
    point(p, x, y);
    kelInitString(s.v());
    kelCallStore(36, p.v(), s.v());
    EXPECT_STREQ(kelTextOf(s.v()), text);
    Slot back;
    kelInitPoint(back.v());
    kelAssignString(back.v(), kelTextOf(s.v()));
    EXPECT_EQ(px(back.v()), x);
    EXPECT_EQ(py(back.v()), y);
    // Ends the String before the next pass initializes the same slot again.
    kelDestroy(s.v());
  }
  kelInitString(s.v());
  // p still holds (-5,0) from the last pass of the loop.
  kelConvertInto(p.v(), s.v());
  EXPECT_STREQ(kelTextOf(s.v()), "(-5,0)");
}

TEST_F(Points, RecordsAndStores) {
  std::uint8_t r[32];
  Slot p;
  point(p, -7, 8);
  toRecord(p.v(), r);
  EXPECT_EQ(recWord(r, 0), 12);
  EXPECT_EQ(recWord(r, 22), -7);
  EXPECT_EQ(recWord(r, 26), 8);
  Slot q;
  kelInitPoint(q.v());
  EXPECT_EQ(assignRecord(q.v(), r, 0), 1);
  EXPECT_EQ(px(q.v()), -7);
  EXPECT_EQ(py(q.v()), 8);
  recordLong(r, 3, 5);  // a number is no point
  // The refused record also costs q its earlier (-7,8): it is left unassigned.
  EXPECT_EQ(raisedId([&] { assignRecord(q.v(), r, 0); }), 34835);
  EXPECT_FALSE(kelIsAssigned(q.v()));
  // A single number goes into both coordinates, unlike the text "7", which sets only x. The
  // fraction is cut toward zero, so -2.5 gives -2 and not -3.
  kelAssignDouble(q.v(), -2.5);
  EXPECT_EQ(px(q.v()), -2);
  EXPECT_EQ(py(q.v()), -2);
  kelSetToNullValue(q.v());
  EXPECT_TRUE(kelIsPlainAssigned(q.v()));
  EXPECT_EQ(px(q.v()), 0);
  Slot n;
  fresh(n, kelInitNumber);
  EXPECT_EQ(raisedId([&] { kelConvertInto(p.v(), n.v()); }), 34837);
}

TEST_F(Points, Procedures) {
  Slot a, b, z;
  point(a, 0, 0);
  point(b, 3, 4);
  fresh(z, kelInitAnyType);
  call(2, {a.v(), b.v()}, z.v());  // distance
  EXPECT_EQ(z.v()->classId, kelClassNumber);
  EXPECT_EQ(nu(z.v()), 5.0);
  // A result of fixed class keeps it and takes the distance converted, where the untyped one above
  // became a Number.
  fresh(z, kelInitSmallInt);
  call(2, {a.v(), b.v()}, z.v());
  EXPECT_EQ(si(z.v()), 5);
  // Initialized again, b has no coordinates assigned, and the distance is refused.
  kelInitPoint(b.v());
  EXPECT_EQ(raisedId([&] { call(2, {a.v(), b.v()}, z.v()); }), 34832);

  // y grows downward: a with y 9 is below b with y 3.
  point(a, 1, 9);
  point(b, 2, 3);
  fresh(z, kelInitAnyType);
  struct Case {
    int number;
    std::uint32_t expect;
  } tests[] = {{3, 1}, {4, 0}, {5, 1}, {6, 0}};  // isBelow, isAbove, isLeft, isRight
  for (const Case& c : tests) {
    call(c.number, {a.v(), b.v()}, z.v());
    EXPECT_EQ(lg(z.v()), c.expect) << c.number;
  }
  fresh(z, kelInitAnyType);
  call(8, {a.v()}, z.v());  // Y
  EXPECT_EQ(z.v()->classId, kelClassLongInt);
  EXPECT_EQ(li(z.v()), 9);

  // setX with a Number; Point(x, y) from two values.
  Slot v;
  number(v, -6.7);
  // setX changes its first argument in place and needs no result. -6.7 becomes -6, which rounding
  // would have made -7.
  call(9, {a.v(), v.v()}, nullptr);
  EXPECT_EQ(px(a.v()), -6);
  Slot x, y;
  smallInt(x, 11);
  longInt(y, 12);
  fresh(z, kelInitAnyType);
  call(1, {x.v(), y.v()}, z.v());
  EXPECT_EQ(z.v()->classId, kelClassPoint);
  EXPECT_EQ(px(z.v()), 11);
  EXPECT_EQ(py(z.v()), 12);
}
}  // namespace point_test
