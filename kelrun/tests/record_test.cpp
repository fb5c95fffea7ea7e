// Record: construction from a descriptor, field access by number and by name, copies and
// comparisons between Records of one structure, and the refusals.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "RTL/record.h"
#include "numeric_fixtures.h"

using namespace kelnum;

namespace record_test {
class Records : public ::testing::Test {
 protected:
  void SetUp() override { kelGetInitializationArray(); }
};

// A record descriptor: the count, then class id and name of each field.
std::vector<unsigned char> descriptor(std::initializer_list<std::pair<unsigned, const char*>> fields) {
  std::vector<unsigned char> d(4);
  std::uint32_t n = std::uint32_t(fields.size());
  std::memcpy(d.data(), &n, 4);
  for (auto [cls, name] : fields) {
    d.push_back(static_cast<unsigned char>(cls));
    d.insert(d.end(), name, name + std::strlen(name) + 1);
  }
  return d;
}
void record(Slot& s, std::initializer_list<std::pair<unsigned, const char*>> fields) {
  auto d = descriptor(fields);
  kelScriptError e = kelRaised([&] { kelInitRecordFrom(s.v(), d.data()); });
  ASSERT_EQ(e.messageId, 0) << (e.text ? e.text : "") << " " << e.number;
}

TEST_F(Records, FieldsByNumberAndName) {
  Slot r;
  record(r, {{kelClassString, "Name"}, {kelClassSmallInt, "AGE"}});
  EXPECT_EQ(r.v()->classId, kelClassRecord);
  EXPECT_EQ(r.v()->flags, 0x13);
  EXPECT_EQ(kelRecordFieldCount(r.v()), 2u);
  kelDatum* age = kelRecordFieldByNumber(r.v(), 2);
  EXPECT_EQ(age->classId, kelClassSmallInt);
  EXPECT_FALSE(kelIsAssigned(age));
  EXPECT_TRUE(kelIsFixedClass(age));
  EXPECT_EQ(kelRecordFieldByName(r.v(), "age"), age);
  EXPECT_EQ(kelRecordFieldByName(r.v(), "NAME"), kelRecordFieldByNumber(r.v(), 1));
  EXPECT_EQ(kelRecordFieldByName(r.v(), "nam"), nullptr);
  for (int n : {0, 3, -1}) {
    kelScriptError e = kelRaised([&] { kelRecordFieldByNumber(r.v(), std::int16_t(n)); });
    EXPECT_EQ(e.messageId, 34960) << n;
    EXPECT_EQ(e.number, n);
  }
  EXPECT_EQ(raisedId([&] { kelRecordFieldAt(r.v(), 2); }), 34818);

  // Stores convert into the field's class.
  Slot n;
  smallInt(n, 41);
  EXPECT_EQ(kelRecordStoreField(r.v(), 1, n.v()), 1);
  EXPECT_EQ(si(age), 41);

  Slot out;
  fresh(out, kelInitLongInt);
  int found = 0;
  kelRecordReadField(r.v(), "Age", out.v(), &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(li(out.v()), 41);
  kelRecordReadField(r.v(), "name", out.v(), &found);
  EXPECT_EQ(found, 0);  // not assigned yet
  number(n, 1.5);       // a Number does not narrow into a SmallInt field, which is left failed
  EXPECT_EQ(raisedId([&] { kelRecordStoreField(r.v(), 1, n.v()); }), 34837);
  EXPECT_TRUE(kelIsError(age));
  EXPECT_EQ(raisedId([&] { kelInitRecordFrom(out.v(), nullptr); }), 34818);
}

TEST_F(Records, CopiesAndComparisons) {
  Slot a, b, z;
  record(a, {{kelClassNumber, "Weight"}, {kelClassSmallInt, "AGE"}});
  record(b, {{kelClassNumber, "weight"}, {kelClassSmallInt, "Age"}});
  kelAssignDouble(kelRecordFieldAt(a.v(), 0), 61.5);
  kelAssignLong(kelRecordFieldAt(a.v(), 1), 36);
  // Names match without regard to case.
  EXPECT_EQ(kelCallStore(48, a.v(), b.v()), 1);
  EXPECT_EQ(nu(kelRecordFieldAt(b.v(), 0)), 61.5);
  EXPECT_EQ(si(kelRecordFieldAt(b.v(), 1)), 36);
  fresh(z, kelInitLogical);
  kelCallBinary(289, a.v(), b.v(), z.v());
  EXPECT_EQ(lg(z.v()), 1u);
  kelAssignLong(kelRecordFieldAt(b.v(), 1), 37);
  kelCallBinary(289, a.v(), b.v(), z.v());
  EXPECT_EQ(lg(z.v()), 0u);
  kelCallBinary(309, a.v(), b.v(), z.v());
  EXPECT_EQ(lg(z.v()), 1u);

  // A record type without fields compares unequal to itself.
  Slot e;
  record(e, {});
  kelCallBinary(289, e.v(), e.v(), z.v());
  EXPECT_EQ(lg(z.v()), 0u);

  // Another structure: 34961, the target unchanged.
  Slot c;
  record(c, {{kelClassNumber, "Weight"}, {kelClassLongInt, "Age"}});
  EXPECT_EQ(raisedId([&] { kelCallStore(48, a.v(), c.v()); }), 34961);
  EXPECT_FALSE(kelIsAssigned(kelRecordFieldAt(c.v(), 0)));
  EXPECT_EQ(raisedId([&] { kelCallBinary(289, a.v(), c.v(), z.v()); }), 34961);
  // Equality with another class is no operation of Records.
  Slot n;
  smallInt(n, 1);
  EXPECT_EQ(raisedId([&] { kelCallBinary(kelSlotOpEqual, a.v(), n.v(), z.v()); }), 34836);
  EXPECT_TRUE(kelIsError(z.v()));
}

TEST_F(Records, Refusals) {
  Slot a, s;
  record(a, {{kelClassNumber, "x"}});
  kelInitString(s.v());
  EXPECT_EQ(raisedId([&] { kelConvertInto(a.v(), s.v()); }), 34837);
  EXPECT_TRUE(kelIsError(s.v()));
  std::uint8_t r[32];
  EXPECT_EQ(raisedId([&] { toRecord(a.v(), r); }), 34837);
  // Clearing drops the fields: a cleared Record no longer has the structure.
  Slot b;
  record(b, {{kelClassNumber, "x"}});
  kelClear(b.v());
  EXPECT_EQ(kelRecordFieldCount(b.v()), 0u);
  EXPECT_EQ(raisedId([&] { kelCallStore(48, a.v(), b.v()); }), 34961);
  // The pair words go out second first.
  kelSetLinkWords(a.v(), 1, 2);
  std::uint32_t x = 0, y = 0;
  kelGetLinkWords(a.v(), &x, &y);
  EXPECT_EQ(x, 1u);
  EXPECT_EQ(y, 2u);
  EXPECT_EQ(std::uint32_t(static_cast<kelRecord*>(a.v())->pair2), 1u);
}
}  // namespace record_test
