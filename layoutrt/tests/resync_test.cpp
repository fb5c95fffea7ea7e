// Resynchronisation of a running form's link onto another cursor over its table: a record in
// the middle, the end, a table that is not equivalent, and positioning by a fraction.
#include "coresvc/fltstruct.h"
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

// A move that keeps its way back (0x20) tells an end of the table from a record reached; the
// form still shows the first or last record. Without it the ends answer 0.
TEST_F(Resync, AMoveThatKeepsItsWayBackReportsTheEndsOfTheTable) {
  Orders("ORDERS", 4);
  UIManager* d = Form("ORDERS");
  Run(d);
  TableLink* root = FMrecord(d)->dataModel;
  TableLink* source = Cursor("ORDERS");
  struct Case {
    bool atEnd;
    std::uint32_t options;
    int answer;
    LONG shown;
  };
  const Case cases[] = {{true, 36, ZQE_EOF, 4}, {true, 55, ZQE_EOF, 4}, {true, 23, 0, 4},
                        {false, 36, ZQE_BOF, 1}, {false, 55, ZQE_BOF, 1}, {false, 7, 0, 1}};
  for (const Case& c : cases) {
    LONG moved = 0;
    FMfirstRecord(source);
    FMmoveRecord(source, 1, &moved);
    ASSERT_EQ(0, FMresynchDataModel(nullptr, root, source, c.options)) << c.options;
    EXPECT_EQ(2, LongOf(root, 1));
    if (c.atEnd)
      FMmoveEOF(source);
    else
      FMmoveBOF(source);
    EXPECT_EQ(c.answer, FMresynchDataModel(nullptr, root, source, c.options)) << c.atEnd << " " << c.options;
    EXPECT_EQ(c.shown, LongOf(root, 1)) << c.atEnd << " " << c.options;
  }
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

// The data-model services call back into the form through its links: a filter applied to a
// running form's link brings the form onto the first record that passes, and a cursor the form
// is told to follow takes it to that cursor's record.
TEST_F(Resync, TheServicesCallBackIntoTheFormThroughItsLinks) {
  Orders("ORDERS", 8);
  UIManager* d = Form("ORDERS");
  Run(d);
  TableLink* root = FMrecord(d)->dataModel;
  ASSERT_EQ(0, Action(d, 3072));
  ASSERT_EQ(2, LongOf(root, 1));
  FilterStruct* fs = FLgetFilterStruct(root, -1);
  ASSERT_NE(nullptr, fs);
  int position = 0;
  ASSERT_EQ(0, FLsetFldFilterExpr(fs, AppGetInfo(), 1, "> 5", &position));
  ASSERT_EQ(0, FLapplyFilterStruct(root, FMrecord(d), 0, fs, &position));
  EXPECT_EQ(6, LongOf(root, 1));
  EXPECT_EQ(0, Action(d, 3072));
  EXPECT_EQ(7, LongOf(root, 1));
  EXPECT_EQ(0, Action(d, 3072));
  EXPECT_EQ(kFDMPastEnd, Action(d, 3072)) << "the filter holds";
  // The form follows another cursor to its record.
  TableLink* source = Cursor("ORDERS");
  LONG moved = 0;
  ASSERT_EQ(0, FMmoveRecord(source, 5, &moved));
  ASSERT_NE(nullptr, root->callbacks);
  ASSERT_NE(nullptr, root->callbacks->resynchToPosition);
  EXPECT_EQ(0, root->callbacks->resynchToPosition(FMrecord(d), source, 0));
  EXPECT_EQ(6, LongOf(root, 1));
}

// A changed index in the root's descriptor takes effect: the records follow it, the record
// stays where it was, and a form without a data model has no table.
TEST_F(Resync, ANewIndexOrdersTheRecordsAndKeepsTheRecord) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PEOPLE",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}, {"ByName", {2}}},
                                              {{"1", "Dora"}, {"2", "Anna"}, {"3", "Carl"}, {"4", "Bert"}}));
  UIManager* d = Form("PEOPLE");
  Run(d);
  TableLink* root = FMrecord(d)->dataModel;
  ASSERT_EQ(0, Action(d, 3072));
  ASSERT_EQ(2, LongOf(root, 1));
  std::snprintf(root->indexDesc.name, sizeof root->indexDesc.name, "%s", "ByName");
  ASSERT_EQ(0, FMnewIndex(d));
  EXPECT_EQ(2, LongOf(root, 1)) << "Anna stays the record";
  std::vector<LONG> order;
  ASSERT_EQ(0, Action(d, 3076));
  do order.push_back(LongOf(root, 1));
  while (Action(d, 3072) == 0 && order.size() < 5);
  EXPECT_EQ((std::vector<LONG>{2, 4, 3, 1}), order);
  EXPECT_EQ(kFDMInvalidTable, FMnewIndex(newDocument()));
}

}  // namespace resync_test
}  // namespace data_test
