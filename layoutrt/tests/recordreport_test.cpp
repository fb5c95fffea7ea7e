// Record containers in a report's record band: they tell the band how many of the report's
// master records they show at once (all of them, as many rows as fit, or one once they give up
// the master table).
#include "layoutrt/records.h"
#include "reportfixture.h"

namespace recordreport_test {
using namespace report_test;

class ContainersInReports : public ReportModes {
 protected:
  static UIObject* placeIn(UIObject* parent, const char* cls, const LongRect& r) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
    UICinsertChild(parent, o, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  // A frame in the band whose row record (300 twips high, 100 from its top) shows the link.
  static FormTable* frameIn(UIObject* band, TableLink* link) {
    auto* t = static_cast<FormTable*>(placeIn(band, "TableFrame", {0, 0, 6000, 1300}));
    auto* row = static_cast<FormRecord*>(placeIn(t, "Record", {0, 100, 6000, 400}));
    row->recordFlags |= kFRTableRow;
    row->link = link;
    t->rowRecord = row;
    return t;
  }
  static int put16(UIObject* o, std::uint32_t id, std::int16_t v) { return UIOputProperty(o, id, &v); }
  // A report over five orders in design and its record band (null when it cannot be made).
  ReportBand* reportBand(UIManager** report) {
    Orders("ORDERS.DB", 5);
    *report = NewReport("ORDERS.DB");
    return *report ? FMrecordBand(*report) : nullptr;
  }
};

TEST_F(ContainersInReports, AFrameTellsItsBandHowManyMasterRecordsItShows) {
  UIManager* d = nullptr;
  ReportBand* band = reportBand(&d);
  ASSERT_TRUE(band);
  FormMgr* f = FMrecord(d);
  FormTable* t = frameIn(band, f->dataModel);
  ASSERT_EQ(0, put16(t, 280, 0));
  EXPECT_EQ((t->height - 100) / 300, band->recordCount) << "as many as fit";
  ASSERT_EQ(0, put16(t, 280, 1));
  EXPECT_EQ(0, band->recordCount) << "all of them";
  ASSERT_EQ(0, put16(t, 280, 0));

  // In a report being run a frame of another height shows another number of rows.
  f->documentFlags &= ~kFMDocDesign;
  LongRect r{t->left, t->top, t->left + t->width, t->top + 2500};
  UIop<UICsetChildBoundsOp>(band, kSlotSetChildBounds)(band, t, &r);
  f->documentFlags |= kFMDocDesign;
  ASSERT_GT(t->height, 1300);
  EXPECT_EQ((t->height - 100) / 300, band->recordCount);

  // A frame over another table tells nothing.
  band->recordCount = -1;
  FormTable* other = frameIn(band, nullptr);
  ASSERT_EQ(0, put16(other, 280, 1));
  EXPECT_EQ(-1, band->recordCount);
}

// A record that gives up the master table (notification 12 naming it) leaves one record to show;
// a frame's row record gives it up for its whole frame.
TEST_F(ContainersInReports, ARecordGivingUpTheMasterTableLeavesOneRecordToShow) {
  UIManager* d = nullptr;
  ReportBand* band = reportBand(&d);
  ASSERT_TRUE(band);
  FormMgr* f = FMrecord(d);
  auto* record = static_cast<FormRecord*>(placeIn(band, "Record", {0, 0, 3000, 1000}));
  record->link = f->dataModel;
  band->recordCount = 7;
  FOnotice n{};
  n.code = 12;
  n.object = record;
  EXPECT_EQ(1u, FOnotify(record, &n));
  EXPECT_EQ(nullptr, record->link);
  EXPECT_EQ(1, band->recordCount);

  FormTable* t = frameIn(band, f->dataModel);
  FOnotice m{};
  m.code = 12;
  m.object = t->rowRecord;
  EXPECT_EQ(1u, FOnotify(t->rowRecord, &m));
  EXPECT_EQ(nullptr, t->rowRecord->link) << "the frame unbound";
}
// A multi-record's IncludeAllData tells its band all of the master's records or a grid's worth;
// Columnar needs a bound master and takes all of them (IncludeAllData is then refused).
TEST_F(ContainersInReports, AMultirecordTellsItsBandAllRecordsOrAGridsWorth) {
  UIManager* d = nullptr;
  ReportBand* band = reportBand(&d);
  ASSERT_TRUE(band);
  auto* m = static_cast<FormMultiRecord*>(placeIn(band, "Multirecord", {0, 0, 4320, 2880}));
  ASSERT_NE(nullptr, m->master);
  EXPECT_EQ(kRCCannotAccess, put16(m, 83, 1)) << "Columnar needs a bound master";
  m->master->link = FMrecord(d)->dataModel;
  ASSERT_EQ(0, put16(m, 280, 0));
  EXPECT_EQ(m->columns * m->rows, band->recordCount);
  ASSERT_EQ(0, put16(m, 280, 1));
  EXPECT_EQ(0, band->recordCount);
  ASSERT_EQ(0, put16(m, 280, 0));
  ASSERT_EQ(0, put16(m, 83, 1));
  EXPECT_EQ(0, band->recordCount);
  EXPECT_FALSE(m->layout & kMRByRows);
  std::int16_t v = 0;
  ASSERT_EQ(0, UIOgetProperty(m, 280, &v));
  EXPECT_EQ(1, v) << "all of them";
  EXPECT_EQ(kRCCannotAccess, put16(m, 280, 0));
}
}  // namespace recordreport_test
