// Column statistics of TCursor and Table: the formulas, blanks with and without blank-as-zero,
// the numeric check's reports, and cMin/cMax through an index that leads with the field.
#include <cmath>

#include "dbfixture.h"
#include "DB/engine.h"
#include "kelrun/RTL/common.h"
#include "testsupport/zqetables.h"

namespace keldbtest {
namespace aggregate_test {

using namespace keldb;
using testsupport::ZqeField;

constexpr unsigned T = kelClassTCursor, Tb = kelClassTable;
enum : int {
  tcAverage = 37,
  tcNpv = 38,
  tcStd = 39,
  tcSamStd = 40,
  tcVar = 41,
  tcSamVar = 42,
  tcCount = 43,
  tcSum = 44,
  tcMaxAny = 177,
  tcMinAny = 178,
  tcMaxNumber = 179,
  tcMinNumber = 180,
  tbAverage = 13,
  tbVar = 17,
  tbSamVar = 18,
  tbCount = 19,
  tbSum = 20,
  tbMax = 132,
  tbMin = 133,
  pAverage = 88,
  pVar = 92,
  pCount = 94,
  pMax = 134,
  pMin = 135,
};

// Records read by the engine's moves, counted while counting is on.
EngineOps gReal;
int gMoves = 0;
ZqeResult CountNext(hZqeCur c, WORD l, BYTE* r, void* p) {
  ++gMoves;
  return gReal.nextRecord(c, l, r, p);
}
ZqeResult CountPrior(hZqeCur c, WORD l, BYTE* r, void* p) {
  ++gMoves;
  return gReal.priorRecord(c, l, r, p);
}

class AggregateTest : public DbObjectTest {
 protected:
  // FOUR: Id (key), V = 1, 2, 3, 4, Name D, C, B, A (the index ByName); BLANKS: V = 6 and three
  // blanks; ONE: V = 5; NONE: no record.
  void SetUp() override {
    DbObjectTest::SetUp();
    const std::vector<ZqeFieldDesc> f{ZqeField("Id", ZQE_FLD_LONG), ZqeField("V", ZQE_FLD_NUMBER),
                                      ZqeField("Name", ZQE_FLD_ALPHA, 10)};
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "FOUR", f, {{"", {1}}, {"ByName", {3}}},
                                                {{"1", "1", "D"}, {"2", "2", "C"}, {"3", "3", "B"}, {"4", "4", "A"}}));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "BLANKS", f, {{"", {1}}},
                                                {{"1", "", "x"}, {"2", "6", "y"}, {"3", "", "z"}, {"4", "", "w"}}));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ONE", f, {{"", {1}}}, {{"1", "5", "e"}}));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NONE", f, {{"", {1}}}));
  }
  void TearDown() override {
    if (counting) Engine() = gReal;
    if (session) VNMsetBlankAsZero(session, 0);
    DbObjectTest::TearDown();
  }
  bool Open(Val& tc, const char* name) {
    Val n(kelClassString);
    SetText(n, name);
    return Call(T, tcOpen, {tc, n}) == 1;
  }
  // A statistic of field "V" (or the field given) as a double.
  double Stat(unsigned cls, int method, kelDatum* self, const char* field = "V", kelDatum* extra = nullptr) {
    Val f(kelClassString), r(kelClassAnyType);
    SetText(f, field);
    std::vector<kelDatum*> args{self, f};
    if (extra) args.push_back(extra);
    Call(cls, method, args, r);
    if (kelIsBlank(r.v()) || !kelIsAssigned(r.v())) return -999;
    return kelConvertToCDouble(r.v());
  }
  bool counting = false;
};

// The formulas over 1, 2, 3, 4 through the TCursor, the Table and the procedure on a name;
// the cursor keeps its record through every scan.
TEST_F(AggregateTest, TheStatisticsOfFourValues) {
  Val tc(T), t(Tb), name(kelClassString);
  ASSERT_TRUE(Open(tc, "FOUR"));
  Call(T, tcNext, {tc});
  const long at = Call(T, tcRecNo, {tc});
  SetText(name, "FOUR");
  Val attached(kelClassLogical);
  Call(Tb, 3, {t, name}, attached);
  struct Case {
    int method;
    double expected;
  };
  for (const Case& k :
       {Case{tcAverage, 2.5}, Case{tcSum, 10}, Case{tcCount, 4}, Case{tcVar, 1.25}, Case{tcSamVar, 20.0 / 12.0},
        Case{tcStd, std::sqrt(1.25)}, Case{tcSamStd, std::sqrt(20.0 / 12)}})
    EXPECT_DOUBLE_EQ(k.expected, Stat(T, k.method, tc)) << k.method;
  for (const Case& k :
       {Case{tbAverage, 2.5}, Case{tbSum, 10}, Case{tbCount, 4}, Case{tbVar, 1.25}, Case{tbSamVar, 20.0 / 12.0}})
    EXPECT_DOUBLE_EQ(k.expected, Stat(Tb, k.method, t)) << k.method;
  for (const Case& k : {Case{pAverage, 2.5}, Case{pCount, 4}, Case{pVar, 1.25}})
    EXPECT_DOUBLE_EQ(k.expected, Stat(Tb, k.method, name)) << k.method;
  // Net present value: value k divided by (1 + rate) to the power k; rate -1 adds nothing.
  Val rate(kelClassNumber);
  kelAssignDouble(rate.v(), 0.1);
  EXPECT_NEAR(1 / 1.1 + 2 / (1.1 * 1.1) + 3 / std::pow(1.1, 3) + 4 / std::pow(1.1, 4), Stat(T, tcNpv, tc, "V", rate),
              1e-12);
  kelAssignDouble(rate.v(), -1);
  EXPECT_EQ(0.0, Stat(T, tcNpv, tc, "V", rate));
  EXPECT_EQ(at, Call(T, tcRecNo, {tc}));
  EXPECT_TRUE(Codes().empty());
}

// Edges: no record gives zeros, one value has no sample variance, a missing table's procedure
// answers 0 without a report.
TEST_F(AggregateTest, EmptyTablesSingleValuesAndMissingTables) {
  Val none(T), one(T), missing(kelClassString);
  ASSERT_TRUE(Open(none, "NONE"));
  ASSERT_TRUE(Open(one, "ONE"));
  for (int m : {tcAverage, tcSum, tcCount, tcVar, tcSamVar}) EXPECT_EQ(0.0, Stat(T, m, none)) << m;
  EXPECT_EQ(-999, Stat(T, tcMinAny, none));
  EXPECT_EQ(0.0, Stat(T, tcVar, one));
  EXPECT_EQ(0.0, Stat(T, tcSamVar, one));
  EXPECT_EQ(0.0, Stat(T, tcStd, one));
  SetText(missing, "NOSUCH");
  EXPECT_EQ(0.0, Stat(Tb, pAverage, missing));
  EXPECT_EQ(0.0, Stat(Tb, pCount, missing));
  EXPECT_TRUE(Codes().empty());
}

// Blanks are skipped unless blank-as-zero is on, in the sums, the count and the minimum.
TEST_F(AggregateTest, BlanksCountOnlyAsZeroWhenAsked) {
  Val tc(T);
  ASSERT_TRUE(Open(tc, "BLANKS"));
  EXPECT_EQ(6.0, Stat(T, tcAverage, tc));
  EXPECT_EQ(1.0, Stat(T, tcCount, tc));
  EXPECT_EQ(6.0, Stat(T, tcMinAny, tc));
  VNMsetBlankAsZero(session, 1);
  EXPECT_EQ(1.5, Stat(T, tcAverage, tc));
  EXPECT_EQ(4.0, Stat(T, tcCount, tc));
  EXPECT_EQ(-999, Stat(T, tcMinAny, tc));  // a blank is then the smallest value, read as it is
}

// A text field is not numeric: 35088 names field and table, the method's error follows, then
// the scan's 35153 with the method's error once more; the method fails.
TEST_F(AggregateTest, AStatisticOfATextFieldIsRefused) {
  Val tc(T), f(kelClassString);
  ASSERT_TRUE(Open(tc, "FOUR"));
  SetText(f, "Name");
  EXPECT_TRUE(Fails(T, tcAverage, {tc, f}));
  EXPECT_EQ((std::vector<DWORD>{35088, 35073, 35153, 35073}), Codes());
  clearStack();
  SetText(f, "NoSuch");
  EXPECT_TRUE(Fails(T, tcSum, {tc, f}));
  EXPECT_EQ((std::vector<DWORD>{35090, 35073, 35153, 35073}), Codes());
}

// cMin and cMax of the key field read one record of the key order; of the text field through
// its index ByName; of an unindexed number from the engine's summary of the column, without a
// walk of the records. The Number forms answer numbers, the AnyType forms the field's own type.
TEST_F(AggregateTest, MinAndMaxReadOneRecordOfALeadingIndex) {
  Val tc(T);
  ASSERT_TRUE(Open(tc, "FOUR"));
  gReal = Engine();
  Engine().nextRecord = CountNext;
  Engine().priorRecord = CountPrior;
  counting = true;
  struct Case {
    int method;
    const char* field;
    double value;
    int moves;
  };
  for (const Case& k : {Case{tcMinNumber, "Id", 1, 1}, Case{tcMaxNumber, "Id", 4, 1}, Case{tcMinAny, "V", 1, 0},
                        Case{tcMaxAny, "V", 4, 0}}) {
    gMoves = 0;
    EXPECT_EQ(k.value, Stat(T, k.method, tc, k.field)) << k.field;
    EXPECT_EQ(k.moves, gMoves) << k.method << " " << k.field;
  }
  Val f(kelClassString), r(kelClassAnyType);
  SetText(f, "Name");
  gMoves = 0;
  Call(T, tcMinAny, {tc, f}, r);
  EXPECT_EQ(1, gMoves);
  ASSERT_EQ(kelClassString, unsigned(r.v()->classId));
  EXPECT_STREQ("A", kelTextOf(r.v()));
  Call(T, tcMaxAny, {tc, f}, r);
  EXPECT_STREQ("D", kelTextOf(r.v()));
  Val t(Tb), name(kelClassString), attached(kelClassLogical);
  SetText(name, "FOUR");
  Call(Tb, 3, {t, name}, attached);
  EXPECT_EQ(4.0, Stat(Tb, tbMax, t, "Id"));
  EXPECT_EQ(1.0, Stat(Tb, pMin, name, "V"));
  EXPECT_EQ(4.0, Stat(Tb, pMax, name, "V"));
  EXPECT_TRUE(Codes().empty());
}

// cMin and cMax of a text field without a leading index walk the records and compare as the
// system compares words: "apple" comes before "Zebra" whatever the character codes say.
TEST_F(AggregateTest, MinAndMaxOfAnUnindexedTextCompareAsWords) {
  const std::vector<ZqeFieldDesc> f{ZqeField("Id", ZQE_FLD_LONG), ZqeField("Word", ZQE_FLD_ALPHA, 10)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "WORDS", f, {{"", {1}}},
                                              {{"1", "Mango"}, {"2", "Zebra"}, {"3", "apple"}, {"4", "banana"}}));
  Val tc(T), field(kelClassString), r(kelClassAnyType);
  ASSERT_TRUE(Open(tc, "WORDS"));
  SetText(field, "Word");
  Call(T, tcMinAny, {tc, field}, r);
  ASSERT_EQ(kelClassString, unsigned(r.v()->classId));
  EXPECT_STREQ("apple", kelTextOf(r.v()));
  Call(T, tcMaxAny, {tc, field}, r);
  EXPECT_STREQ("Zebra", kelTextOf(r.v()));
  EXPECT_TRUE(Codes().empty());
}

}  // namespace aggregate_test
}  // namespace keldbtest
