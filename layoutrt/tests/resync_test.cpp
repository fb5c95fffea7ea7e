// Resynchronisation of a running form's link onto another cursor over its table: a record in
// the middle, the end, a table that is not equivalent, and positioning by a fraction.
#include "datafixture.h"

namespace data_test {
namespace resync_test {

class Resync : public DataTest {
 protected:
  // A cursor of its own over a table of the working folder, on its first record.
  TableLink* Cursor(const char* name) {
    TableLink* l = FMcreateTableLink(session, Path(name).c_str());
    EXPECT_EQ(0, FMopenTable(l, TLOPEN_DATA));
    EXPECT_EQ(0, FMfirstRecord(l));
    own.push_back(l);
    return l;
  }
  void TearDown() override {
    for (TableLink* l : own) FMcloseTable(l), TLfreeTableLink(l);
    DataTest::TearDown();
  }
  std::vector<TableLink*> own;
};

TEST_F(Resync, TheLinkFollowsTheSourceToItsRecordAndToItsEnd) {
  Orders("ORDERS", 5);
  UIManager* d = Form("ORDERS");
  Run(d);
  TableLink* root = FMrecord(d)->dataModel;
  TableLink* source = Cursor("ORDERS");
  LONG moved = 0;
  ASSERT_EQ(0, FMmoveRecord(source, 2, &moved));
  EXPECT_EQ(0, FMresynchDataModel(nullptr, root, source, 0));
  EXPECT_EQ(3, LongOf(root, 1));
  // A source after its last record shows the last record.
  FMmoveEOF(source);
  EXPECT_EQ(0, FMresynchDataModel(nullptr, root, source, 0));
  EXPECT_EQ(5, LongOf(root, 1));
  EXPECT_EQ(kFDMInvalidTable, FMresynchDataModel(nullptr, root, nullptr, 0));
}

TEST_F(Resync, TablesWithOtherRecordSizesAreNotEquivalent) {
  Orders("ORDERS", 2);
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "WIDE",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 40)},
                                              {{"", {1}}}, {{"1", "W1"}}));
  UIManager* d = Form("ORDERS");
  Run(d);
  TableLink* wide = Cursor("WIDE");
  EXPECT_EQ(0, FMsameTableStructure(FMrecord(d)->dataModel, wide));
  EXPECT_EQ(33846, FMresynchDataModel(nullptr, FMrecord(d)->dataModel, wide, 0));
  EXPECT_EQ(1, FMsameTableStructure(FMrecord(d)->dataModel, Cursor("ORDERS")));
}

TEST_F(Resync, AFractionOfTheTable) {
  Orders("ORDERS", 8);
  UIManager* d = Form("ORDERS");
  Run(d);
  TableLink* root = FMrecord(d)->dataModel;
  struct Case {
    std::int32_t position;
    LONG id;
  };
  const Case cases[] = {{1024, 8}, {-5, 1}, {512, 4}, {4096, 8}, {0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, FMresynchToFraction(d, root, c.position)) << c.position;
    EXPECT_EQ(c.id, LongOf(root, 1)) << c.position;
  }
  EXPECT_EQ(root, FMgetObjectTable(d));
}

}  // namespace resync_test
}  // namespace data_test
