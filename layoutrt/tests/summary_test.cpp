// Summaries of a running form over real tables: which operators a column takes, shared entries,
// the refused modifiers, the recalculation pass and a Sum patched in place after an edit.
#include "datafixture.h"
#include "layoutrt/summary.h"

namespace data_test {
namespace summary_test {

class Summaries : public DataTest {
 protected:
  // Amounts: Id (long, the key), Amount (number), Name (text of 20); record i has amount i.
  UIManager* Running(int count) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= count; i++) rows.push_back({std::to_string(i), std::to_string(i), "N" + std::to_string(i)});
    EXPECT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "AMOUNTS",
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Amount", ZQE_FLD_NUMBER),
                                                 testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1}}}, rows));
    UIManager* d = Form("AMOUNTS");
    Run(d);
    return d;
  }
  void TearDown() override {
    for (UIManager* d : docs) FFfreeSummaries(FMrecord(d)->dataModel);
    DataTest::TearDown();
  }
  static double NumberOf(SummaryEntry* e) {
    ValueProp v;
    NewValueProp(&v);
    FFgetSummaryEntryValue(e, &v);
    const double r = (v.flags & kVPBlank) ? -1 : v.type == kVTLong ? VPget<std::int32_t>(&v) : VPget<double>(&v);
    FreeValueProp(&v);
    return r;
  }
  // Stand-ins for the fields that show the summaries (only their identity counts here).
  UIObject* fieldA = reinterpret_cast<UIObject*>(&slots[0]);
  UIObject* fieldB = reinterpret_cast<UIObject*>(&slots[1]);
  UIObject* fieldC = reinterpret_cast<UIObject*>(&slots[2]);
  long slots[3] = {};
};

TEST_F(Summaries, OperatorsAcceptTheirColumnTypes) {
  struct Case {
    int type;
    std::uint32_t op;
    int allowed;
  };
  const Case cases[] = {
      {1, kRPSum, 0},   {1, kRPCount, 1}, {3, kRPFirst, 0}, {3, kRPCount, 1},  {9, kRPLast, 0},   {15, kRPPrev, 0},
      {7, kRPSum, 1},   {8, kRPAvg, 1},   {2, kRPMin, 1},   {2, kRPAvg, 0},    {1, kRPMax, 1},   {4, kRPMin, 0},
      {0, kRPCount, 0}, {7, 11, 0},       {3, 0, 1},        {11, kRPFirst, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.allowed, FFaggAllowsType(c.type, c.op)) << c.type << " op " << c.op;
}

TEST_F(Summaries, TwoSumsShareAnEntryAvgHasItsOwnAndModifiersAreRefused) {
  UIManager* d = Running(3);
  TableLink* l = FMrecord(d)->dataModel;
  SummaryEntry *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(0, FFregisterSummaryFor(fieldA, nullptr, l, 2, kRPSum, 0, nullptr, 1, 0, &a));
  ASSERT_EQ(0, FFregisterSummaryFor(fieldB, nullptr, l, 2, kRPSum, 0, nullptr, 1, 0, &b));
  ASSERT_EQ(0, FFregisterSummaryFor(fieldC, nullptr, l, 2, kRPAvg, 0, nullptr, 1, 0, &c));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ((std::vector<UIObject*>{fieldA, fieldB}), a->fields);
  int entries = 0;
  for (SummaryEntry* e = FFsummaryList(l); e; e = e->next) ++entries;
  EXPECT_EQ(2, entries);
  // A Unique Count or a cumulative Sum would show a plain one: refused, nothing registered.
  SummaryEntry* none = a;
  EXPECT_EQ(kSummaryModifierRefused, FFregisterSummaryFor(fieldA, nullptr, l, 2, kRPCount, kRPUnique, nullptr, 1, 0, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(kSummaryModifierRefused, FFregisterSummaryFor(fieldA, nullptr, l, 2, kRPSum, kRPCumulative, nullptr, 1, 0, &none));
  ASSERT_EQ(0, FFrecalcSummaries(l));
  EXPECT_EQ(6, NumberOf(a));
  EXPECT_EQ(2, NumberOf(c));
  // Unregistering both Sum fields frees their entry; the Avg stays.
  FFunregisterField(fieldA, l);
  EXPECT_EQ(1u, a->fields.size());
  FFunregisterField(fieldB, l);
  EXPECT_EQ(c, FFsummaryList(l));
  EXPECT_EQ(nullptr, c->next);
}

TEST_F(Summaries, AnEditPatchesASumButAMinIsRecalculatedInAFullPass) {
  UIManager* d = Running(1000);
  TableLink* l = FMrecord(d)->dataModel;
  SummaryEntry *sum = nullptr, *min = nullptr;
  ASSERT_EQ(0, FFregisterSummaryFor(fieldA, nullptr, l, 2, kRPSum, 0, nullptr, 1, 0, &sum));
  ASSERT_EQ(0, FFregisterSummaryFor(fieldB, nullptr, l, 2, kRPMin, 0, nullptr, 1, 0, &min));
  ASSERT_EQ(1, LongOf(l, 1));
  // Edit mode refreshes the tables (every summary is dirty after that).
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, FFrecalcSummaries(l));
  EXPECT_EQ(1000, FFlastSummaryPass().records);
  EXPECT_EQ(50, FFlastSummaryPass().waitCursorAt) << "the wait cursor from the 50th record";
  EXPECT_EQ(500500, NumberOf(sum));
  EXPECT_EQ(1, NumberOf(min));
  EXPECT_EQ(1, LongOf(l, 1)) << "the pass puts the link back on its record";
  EXPECT_FALSE((sum->flags | min->flags) & kSummaryDirty);

  // Record 1's amount becomes 1001: the Sum takes the change at once, the Min waits for a pass.
  const double amount = 1001;
  ASSERT_EQ(0, FMfieldPut(l, 2, &amount));
  EXPECT_FALSE(sum->flags & kSummaryDirty);
  EXPECT_EQ(501500, NumberOf(sum));
  EXPECT_TRUE(min->flags & kSummaryDirty);
  ASSERT_EQ(0, FDMendEdit(d, 0));
  ASSERT_EQ(0, FFrecalcSummaries(l));
  EXPECT_EQ(1000, FFlastSummaryPass().records);
  EXPECT_EQ(50, FFlastSummaryPass().waitCursorAt);
  EXPECT_EQ(2, NumberOf(min));
  EXPECT_EQ(501500, NumberOf(sum));
  EXPECT_EQ(1, LongOf(l, 1));

  FFfreeSummaries(l);
  EXPECT_EQ(nullptr, FFsummaryList(l));
}

}  // namespace summary_test
}  // namespace data_test
