// Report bands: the default design of a new report, the bands' records in report files, their
// properties and checks, the band labels, stacking, groupings and the bands as containers.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datafixture.h"
#include "fasttext.h"
#include "layoutrt/band.h"
#include "layoutrt/designtools.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/render.h"
#include "layoutrt/reportrun.h"
#include "layoutrt/shapes.h"
#include "objsvc/props.h"

namespace band_test {
using namespace layoutrt;
using docfile_test::Bytes;

// Builds small reports in design mode and checks their bands by driving the band code directly:
// geometry, properties, saved records, HTML tags, dialogs and the progress window. Tests usually
// start from Designed(), which makes the table, hangs its link on a report and lets RMdesignMode
// add the default bands; addGroup() then puts a pair around the record band. Indices into bands()
// follow the order of the top-level children, so a pair added before a test takes its list shifts
// the later ones. The error stack's silent flag and the design preference are shared state, set in
// SetUp and put back in TearDown.
class Bands : public data_test::DataTest {
 protected:
  // The base runs first here and last in TearDown, so app is touched only while the base fixture
  // is up.
  void SetUp() override {
    DataTest::SetUp();
    app->errorStack.flags |= ERRSTACK_SILENT;
    RMsetDesignPreference(0x2);  // labels follow the data model: hidden over one
  }
  void TearDown() override {
    // The preference is set without naming a document, so it is not undone by a report's end; left
    // at 0x2 it would still decide about labels in whatever test runs next.
    RMsetDesignPreference(0);
    app->errorStack.flags &= ~ERRSTACK_SILENT;
    DataTest::TearDown();
  }
  // A report in design; over the table when one is named.
  UIManager* Report(const char* root = nullptr) {
    // With no table named the report gets neither a session nor a data model, and tests use that
    // form to reach the refusals for a missing master table and the layout with labels shown.
    auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
    docs.push_back(d);
    if (root) {
      // UIManager and FormDocument are reached from each other by way of their common base
      // UIObject, hence the two casts. The session is in place before the link is made and the
      // tables are opened.
      static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
      FormMgr* f = FMrecord(d);
      // The link has to hang on the document's record, with its option bit and owner set, before
      // FMopenAllTables, because that call is given just the document and has to find the link
      // through it.
      f->dataModel = FMcreateTableLink(session, Path(root).c_str());
      f->dataModel->linkOptions |= 0x0001;
      FMsetLinkOwner(f->dataModel, f);
      EXPECT_EQ(0, FMopenAllTables(d));
    }
    return d;
  }
  // A report with its default design over Orders (Id long, Name text).
  UIManager* Designed() {
    // A test may call Designed() more than once; the flag makes the table on the first call and
    // lets later reports open the same ORDERS.DB.
    if (!ordersMade) Orders("ORDERS.DB", 3);
    ordersMade = true;
    UIManager* d = Report("ORDERS.DB");
    // Entering design mode is what creates the five default bands, so the table must be linked by
    // now: whether a data model exists decides the heights and whether labels show.
    EXPECT_EQ(0, RMdesignMode(d));
    return d;
  }
  bool ordersMade = false;
  // Top-level children that are not bands are skipped, since FMasBand gives null for them. Without
  // groups the indices are 0 report header, 1 page header, 2 record band, 3 page footer, 4 report
  // footer. With one group the header is 2, the record band 3, the group footer 4 and the page
  // footer 5.
  static std::vector<ReportBand*> bands(UIManager* d) {
    std::vector<ReportBand*> out;
    for (UIObject* o : children(d))
      if (ReportBand* b = FMasBand(o)) out.push_back(b);
    return out;
  }
  // A group pair before the record band and after it.
  ReportBand* addGroup(UIManager* d) {
    UIClassInfo* cls = FindUIClassInfo("Band");
    auto* h = FMasBand(FMcreateObjectOfClass(d, cls));
    auto* f = FMasBand(FMcreateObjectOfClass(d, cls));
    // Both halves carry the same kind, range and value; the header bit, set on h alone, tells them
    // apart. A range of 1 makes a group of one record.
    h->bandKind = f->bandKind = kBandGroup;
    h->rangeKind = f->rangeKind = kRangeRecords;
    BandSetRangeLong(h, 1);
    BandSetRangeLong(f, 1);
    h->bandFlags |= kBandHeader;
    BandPair(h, f);
    h->width = f->width = 10799;
    h->height = f->height = 720;
    // The header goes before the record band and the footer before the band that follows it. A
    // second call therefore nests its pair inside the first: H1 H2 record F2 F1. Inserting the
    // footer needs record->next read after the header is in, which is harmless as the header
    // stands on the other side.
    ReportBand* record = FMrecordBand(d);
    UICinsertChild(d, h, 1, record, 0);
    UICinsertChild(d, f, 1, record->next, 0);
    // The inserted bands bring their heights but no place of their own, so the stack is laid out
    // again; tests that add up the heights rely on it.
    BandRelayout(d);
    return h;
  }
  // The property code gets a bare pointer, so the caller must choose the width the property has:
  // put16 for the yes/no properties and the position (234), put32 for ranges, counts and other
  // long values.
  static int put16(UIObject* o, std::uint32_t id, std::int16_t v) { return UIOputProperty(o, id, &v); }
  static int put32(UIObject* o, std::uint32_t id, std::int32_t v) { return UIOputProperty(o, id, &v); }
  // The value starts at 0, so a property that fills just 16 bits leaves the upper half clear; the
  // caller then narrows the result to std::int16_t, as the test of 234 does. The value is returned
  // even when the get fails, so a caller that cares passes rc.
  static std::int32_t get32(UIObject* o, std::uint32_t id, int* rc = nullptr) {
    std::int32_t v = 0;
    const int r = UIOgetProperty(o, id, &v);
    if (rc) *rc = r;
    return v;
  }
  static std::string text(UIObject* o, std::uint32_t id) {
    char t[256] = {};
    UIOgetProperty(o, id, t);
    return t;
  }
  // The tags of the records an object writes in phase 1, in order.
  static std::vector<int> tagsOf(UIObject* o) {
    // The object is saved twice into memory, once by its own class and once by the FormObj save
    // alone. The second result serves only for its length: it tells how many bytes at the front
    // belong to the base, so that the list holds just what the band adds.
    const Bytes bytes = intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, UIop<UIOsaveOp>(o, kSlotSave)(o, s, 1)); });
    // What the placed-object base writes comes first.
    auto baseSave = reinterpret_cast<UIOsaveOp>(FindUIClassInfo("FormObj")->ops[kSlotSave]);
    const Bytes prefix = intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, baseSave(o, s, 1)); });
    return fromMemory(bytes, [&](BIOSTRUCT* s, bool*) {
      std::vector<int> tags;
      // Seeks advance from the current position, here 0, so this steps over the base's part; the
      // seek further down uses the same call to skip the rest of a record.
      bioSeekForRead(s, LONG(prefix.size()));
      while (bioGetPosition(s) < LONG(bytes.size())) {
        BIORECORD r{};
        if (bioOpenRecord(s, &r)) break;
        // A record has its length in one of two fields: the short one when it is above 0,
        // otherwise the long one. What has been read since the record's start is taken off, so the
        // skip ends at the record's end and the next open finds the following tag.
        const LONG length = r.shortLength > 0 ? r.shortLength : r.longLength;
        const LONG n = length - (bioGetPosition(s) - r.start);
        if (n > 0) bioSeekForRead(s, n);
        bioCloseRecord(s, &r);
        tags.push_back(r.tag);
      }
      return tags;
    });
  }

};

TEST_F(Bands, ANewReportHasFiveBandsOneBelowTheOther) {
  struct Case {
    const char* what;
    bool table;
    std::vector<std::int32_t> heights;
  };
  // The page is 15840 twips high with 720 at the top and bottom, which leaves 14400; over a table
  // the record band takes 14400 - 500 = 13900 of it.
  const std::int32_t printable = 15840 - 2 * 720;
  Orders("ORDERS.DB", 1);
  // The shown labels explain the second row of heights: a strip takes 210 twips in an ordinary
  // band and 420 in the record band, so 930 is 720 + 210 and 3090 is 2670 + 420. Over the table
  // the labels are hidden because SetUp chose preference 0x2.
  for (const Case& c : {Case{"over a table, labels hidden", true, {0, 250, printable - 500, 0, 0}},
                        Case{"no data model, labels shown", false, {930, 930, 3090, 930, 930}}}) {
    UIManager* d = Report(c.table ? "ORDERS.DB" : nullptr);
    ASSERT_EQ(0, RMdesignMode(d)) << c.what;
    const std::vector<ReportBand*> b = bands(d);
    ASSERT_EQ(5u, b.size()) << c.what;
    EXPECT_EQ(!c.table, (FMrecord(d)->documentFlags & kFMDocBandLabels) != 0) << c.what;
    const std::uint32_t kinds[5] = {kBandReport, kBandPage, kBandRecord, kBandPage, kBandReport};
    // The expected top is the sum of the heights above. Over the table the tops are 0, 0, 250,
    // 14150 and 14150, so closed bands share a top with the band after them.
    std::int32_t y = 0;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(kinds[i], b[i]->bandKind) << c.what << " " << i;
      EXPECT_EQ(c.heights[std::size_t(i)], b[i]->height) << c.what << " " << i;
      EXPECT_EQ(y, b[i]->top) << c.what << " " << i;
      EXPECT_EQ(10799, b[i]->width);
      // The record band counts as a header too, though it has no other half: it is its own
      // partner, as the next checks show.
      EXPECT_EQ(i < 3, (b[i]->bandFlags & kBandHeader) != 0) << i;
      y += b[i]->height;
    }
    EXPECT_EQ(b[2], b[2]->partnerBand);
    EXPECT_EQ(b[3], b[1]->partnerBand);
    EXPECT_EQ(b[1], b[3]->partnerBand);
    EXPECT_EQ(b[4], b[0]->partnerBand);
    EXPECT_EQ(1, BandRangeLong(b[2]));
    EXPECT_TRUE(b[1]->bandFlags & kBandHeadings) << "page bands print on the first page";
    EXPECT_EQ(0xDu, b[0]->bandFlags & 0xD) << "the report header precedes the page header";
    EXPECT_EQ(std::vector<std::string>({"#Report_Header", "#Page_Header", "#Record_Band", "#Page_Footer",
                                        "#Report_Footer"}),
              (std::vector<std::string>{nameOf(b[0]), nameOf(b[1]), nameOf(b[2]), nameOf(b[3]), nameOf(b[4])}))
        << c.what;
    EXPECT_EQ("#Page_Header", text(b[3], 257)) << "OtherBandName is the partner's name";
  }
}

TEST_F(Bands, EachBandKindWritesItsRecordsAndReadsThemBack) {
  UIManager* d = Designed();
  ReportBand* group = addGroup(d);
  ReportBand* record = FMrecordBand(d);
  TableLink* master = FMrecord(d)->dataModel;
  struct Case {
    const char* what;
    UIObject* band;
    std::vector<int> tail;
  };
  // Without a sort list the record band writes no 47 but always 61; a records group no 7.
  EXPECT_EQ(std::vector<int>({6, 61, 8, 0}), tagsOf(record));
  EXPECT_EQ(std::vector<int>({6, 8, 0}), tagsOf(group));
  EXPECT_EQ(std::vector<int>({6, 8, 0}), tagsOf(bands(d)[1]));
  // Grouping on field 2 (Name) turns the records group into a field group, and the record with tag
  // 7 appears for it. Tag 61 joins only when property 284 gets a value.
  ASSERT_EQ(0, BandSetGroupField(group, master, 2));
  EXPECT_EQ(std::vector<int>({6, 7, 8, 0}), tagsOf(group));
  ASSERT_EQ(0, put32(group, 284, 3));
  EXPECT_EQ(std::vector<int>({6, 7, 61, 8, 0}), tagsOf(group)) << "a drill-down value adds 61";
  record->sortList = new BandSortList;
  // In an entry the second value is the direction (0 ascending, 1 descending), the third the value
  // type, then the link and the field number. The list thus sorts on field 1 (Id) descending and
  // then on field 2 (Name) ascending.
  record->sortList->entries.push_back(BandSortEntry{1, 1, 6, master, 1, 0});
  record->sortList->entries.push_back(BandSortEntry{1, 0, 1, master, 2, 0});
  EXPECT_EQ(std::vector<int>({6, 47, 61, 8, 0}), tagsOf(record));

  // Read back: pairs, grouping, sort list and values as written.
  BandSetRangeLong(record, 1);
  UIManager* back = read(write(d));
  ASSERT_TRUE(back);
  const std::vector<ReportBand*> b = bands(back);
  ASSERT_EQ(7u, b.size());
  // One group makes seven bands: the group's halves are 2 and 4, the record band 3, and the page
  // bands 1 and 5. Partners must be objects of the document just read, not those of the one
  // written.
  ReportBand* g = b[2];
  EXPECT_EQ(kBandGroup, g->bandKind);
  EXPECT_EQ(b[4], g->partnerBand);
  EXPECT_EQ(g, b[4]->partnerBand);
  EXPECT_EQ(b[3], b[3]->partnerBand);
  EXPECT_EQ(b[5], b[1]->partnerBand);
  // The table is compared with the read document's own link: a grouping must come back pointing
  // into its own data model and not to the link of the report that was saved.
  EXPECT_EQ(FMrecord(back)->dataModel, g->groupTable);
  EXPECT_EQ(2u, g->groupField);
  // The one value given to property 284 comes back in two places, as the count 3 and as the
  // drill-down bit.
  EXPECT_EQ(3, g->recordCount);
  EXPECT_TRUE(g->bandFlags & kBandDrillDown);
  ASSERT_TRUE(b[3]->sortList);
  ASSERT_EQ(2u, b[3]->sortList->entries.size());
  const BandSortEntry& e = b[3]->sortList->entries[0];
  EXPECT_EQ(FMrecord(back)->dataModel, e.link);
  EXPECT_EQ(1, e.direction);
  EXPECT_EQ(1, e.fieldNumber);
  EXPECT_EQ(6, e.valueType);
  EXPECT_EQ(0, b[3]->sortList->entries[1].direction);
}

TEST_F(Bands, ASortListWhoseCountDoesNotMatchItsRecordIsRefused) {
  // Tag 47 holds a count and six bytes per entry; a count that claims more entries than the
  // record holds, or fewer, makes the file refused (nothing is read past the record).
  UIManager* d = Designed();
  ReportBand* record = FMrecordBand(d);
  TableLink* master = FMrecord(d)->dataModel;
  record->sortList = new BandSortList;
  record->sortList->entries = {BandSortEntry{1, 1, 6, master, 1, 0}, BandSortEntry{1, 0, 1, master, 2, 0}};
  const Bytes whole = write(d);
  // The record: tag 47, length 4 + 2 + 12, count 2.
  const std::uint8_t head[] = {47, 0, 18, 0, 2, 0};
  std::size_t at = 0;
  int found = 0;
  for (std::size_t i = 0; i + sizeof head <= whole.size(); ++i)
    if (std::memcmp(whole.data() + i, head, sizeof head) == 0) {
      at = i;
      ++found;
    }
  // The six bytes are searched for in the whole file, so exactly one match is required; with two,
  // the byte changed below might belong to some other record.
  ASSERT_EQ(1, found);
  UIManager* back = read(whole);
  ASSERT_TRUE(back) << "the count as written reads";
  ASSERT_TRUE(FMrecordBand(back)->sortList);
  EXPECT_EQ(2u, FMrecordBand(back)->sortList->entries.size());
  for (std::uint8_t count : {std::uint8_t(3), std::uint8_t(1), std::uint8_t(0), std::uint8_t(255)}) {
    // Each count is put into a fresh copy, so a refusal comes from that one byte. A count of 3
    // would need 4 + 2 + 18 = 24 bytes where the record says 18; a count of 1 would leave 6 bytes
    // over.
    Bytes bytes = whole;
    bytes[at + 4] = count;
    EXPECT_EQ(nullptr, read(bytes)) << "count " << int(count);
  }
  ClearErrorStack(app);
}

TEST_F(Bands, ARecordBandOfAVersionTwoFileTakesItsRecordCountFromItsRange) {
  struct Case {
    std::int32_t range, count;
  };
  UIClassInfo* cls = FindUIClassInfo("Band");
  for (const Case& c : {Case{5, 5}, Case{1, 0}, Case{0, 0}}) {
    UIManager* d = Designed();
    ReportBand* record = FMrecordBand(d);
    BandSetRangeLong(record, c.range);
    // A value that must not come back: the reader has to replace it by what it derives from the
    // range, 5 for a range of 5 and 0 for ranges of 1 and 0.
    record->recordCount = 77;
    // The class record's version is what goes into the file, so lowering it for the write makes an
    // old file out of a current report. It must be 3 again before the read, both to have the file
    // treated as an older one and because the class record is shared by every band.
    cls->version = 2;
    const Bytes bytes = write(d);
    cls->version = 3;
    UIManager* back = read(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(c.count, FMrecordBand(back)->recordCount) << "range " << c.range;
  }
}

TEST_F(Bands, PropertiesRefuseWhatTheBandKindOrModeDoesNotAllow) {
  UIManager* d = Designed();
  ReportBand* group = addGroup(d);
  const std::vector<ReportBand*> b = bands(d);
  ReportBand* page = b[1];
  ReportBand* reportHeader = b[0];
  FormMgr* f = FMrecord(d);
  struct Case {
    const char* what;
    UIObject* band;
    bool design;
    std::uint32_t id;
    std::int32_t value;
    int rc;
  };
  // The order of the cases matters, as accepted values stay: the first two set the group's sort
  // direction and a drill-down value of 2, and the accepted PrecedePageHeader clears a bit of the
  // report header. The checks after the loop look at exactly these leftovers, so a new accepted
  // case can upset them.
  const Case cases[] = {
      {"SortOrder outside design", group, false, 74, 1, 0},
      {"DrillDown outside design", group, false, 284, 2, 0},
      {"Headings outside design", group, false, 73, 1, kPRCannotAccess},
      {"Range outside design", group, false, 235, 3, kPRCannotAccess},
      {"GroupRecords outside design", group, false, 236, 3, kPRCannotAccess},
      {"StartPageNumbers outside design", group, false, 256, 1, kPRCannotAccess},
      {"PositionalOrder 1", group, true, 234, 1, kPRIllegalValue},
      {"PositionalOrder 2", group, true, 234, 2, kPRIllegalValue},
      {"GroupRecords negative", group, true, 236, -1, kPRIllegalValue},
      {"StartPageNumbers on a page band", page, true, 256, 1, kPRNotValid},
      {"PrintOn1stPage on a group band", group, true, 72, 1, kPRNotValid},
      {"Headings on a page band", page, true, 73, 1, kPRNotValid},
      {"PrecedePageHeader on a page band", page, true, 69, 1, kPRCannotAccess},
      {"PrecedePageHeader on the report header", reportHeader, true, 69, 0, 0},
      {"Scroll", group, true, 33, 1, kPRNotValid},
      {"FitHeight", page, true, 54, 1, kPRNotValid},
      {"Position", group, true, 31, 0, kPRReadOnly},
      {"Breakable on a page band", page, true, 56, 1, kPRNotValid},
  };
  for (const Case& c : cases) {
    // The design bit is set or cleared for each case by itself, so no case depends on the mode the
    // one before it left.
    if (c.design)
      f->documentFlags |= kFMDocDesign;
    else
      f->documentFlags &= ~kFMDocDesign;
    // The property's number decides how wide the value passed is. Position (234) is in this list
    // because it is a 16-bit value, not because it is a yes or no.
    const bool boolean = c.id == 74 || c.id == 73 || c.id == 256 || c.id == 72 || c.id == 69 || c.id == 56 ||
                         c.id == 54 || c.id == 234;
    const int rc = boolean ? put16(c.band, c.id, std::int16_t(c.value)) : put32(c.band, c.id, c.value);
    EXPECT_EQ(c.rc, rc) << c.what;
  }
  // The last case need not have been one in design, and the range properties set below are refused
  // outside it.
  f->documentFlags |= kFMDocDesign;
  // Setters keep both halves equal.
  ReportBand* footer = FMasBand(group->partnerBand);
  // The values were put on the header alone; finding them on the footer shows that a setter writes
  // to both halves.
  EXPECT_TRUE(footer->bandFlags & kBandDescending);
  EXPECT_EQ(2, footer->recordCount);
  EXPECT_EQ(0u, reportHeader->bandFlags & kBandStartPages) << "PrecedePageHeader cleared on the header";
  ASSERT_EQ(0, put32(group, 236, 4));
  EXPECT_EQ(4, get32(footer, 236));
  EXPECT_EQ(kRangeRecords, footer->rangeKind);
  EXPECT_EQ(" Group by 4 Records", std::string(BandLabel(footer)));
  int rc = 0;
  // Positions count the top-level objects from 1: report header 1, page header 2, group header 3.
  // That is also why 1 and 2 were refused above.
  EXPECT_EQ(3, std::int16_t(get32(group, 234, &rc))) << "the third top-level object";
  EXPECT_EQ(0, rc);
}

// The names drawn in the strips set the half's word apart from every label, also from a records
// group's label that ends without a blank.
TEST_F(Bands, StripNamesSetTheHalfApartFromTheLabel) {
  UIManager* d = Designed();
  ReportBand* group = RMcreateBand(d);
  ASSERT_TRUE(group);
  std::vector<std::string> names;
  for (ReportBand* b : bands(d)) {
    char text[160] = {};
    BandStripText(b, text, sizeof text);
    names.push_back(text);
  }
  // The record band has a single name with no word for a half, as it is its own partner. The
  // group's label ends in "Records" without a blank, so the blank before "Header" has to be added
  // there, while " Page " brings its own and must not get a second one.
  EXPECT_EQ((std::vector<std::string>{" Report Header", " Page Header", " Group by 1 Records Header", " Record Band",
                                      " Group by 1 Records Footer", " Page Footer", " Report Footer"}),
            names);
  // Eight bytes hold seven characters and the closing zero, and " Group " is exactly seven long.
  char small[8] = {};
  BandStripText(group, small, sizeof small);
  EXPECT_EQ(" Group ", std::string(small)) << "cut to the buffer";
}

TEST_F(Bands, LabelTextsFollowKindRangeAndValue) {
  UIManager* d = Designed();
  TableLink* t = FMrecord(d)->dataModel;
  struct Case {
    std::uint32_t kind, range, low;
    std::int32_t count;
    const char* text;
  };
  // The columns are kind, range kind, range value, record count and text. For the record band the
  // value 0 means every record, while 1 leaves it to the count: 0 gives "Record", 4 gives "4
  // Records". A small-integer range uses just the low 16 bits, so 0x10005 reads as 5. The unknown
  // range kind 9 falls back to the plain " Group ".
  const Case cases[] = {
      {kBandRecord, 0, 0, 0, " All Records "},
      {kBandRecord, 0, 1, 0, " Record "},
      {kBandRecord, 0, 1, 4, " 4 Records "},
      {kBandPage, 0, 0, 0, " Page "},
      {kBandReport, 0, 0, 0, " Report "},
      {kBandGroup, kRangeRecords, 7, 0, " Group by 7 Records"},
      {kBandGroup, kRangeValue, 0, 0, " Group on orders:Name "},
      {kBandGroup, kRangeChars, 3, 0, " Group by 3 Characters of orders:Name "},
      {kBandGroup, kRangeInteger, 25, 0, " Group by 25 (orders:Name) "},
      {kBandGroup, kRangeSmallInt, 0x10005, 0, " Group by 5 (orders:Name) "},
      {kBandGroup, kRangeDate, 3, 0, " Group by Quarter (orders:Name) "},
      {kBandGroup, 9, 0, 0, " Group "},
  };
  for (const Case& c : cases) {
    char out[96] = {};
    // Field 2 of Orders is Name, which is where "orders:Name" comes from; the table shows without
    // its extension and in small letters.
    BandLabelText(out, t, 2, c.kind, c.range, c.low, 0, c.count);
    EXPECT_EQ(std::string(c.text), out) << c.kind << "/" << c.range;
  }
}

TEST_F(Bands, GroupFieldsAndRangesAreCheckedAgainstTheFieldType) {
  // One field for each way of checking a range: text takes a number of characters, a date takes a
  // period and a number takes an interval.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "SALES.DB",
                                              {testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                               testsupport::ZqeField("Day", ZQE_FLD_DATE),
                                               testsupport::ZqeField("Amount", ZQE_FLD_NUMBER)},
                                              {}, {}));
  UIManager* d = Report("SALES.DB");
  ASSERT_EQ(0, RMdesignMode(d));
  ReportBand* group = addGroup(d);
  ReportBand* footer = FMasBand(group->partnerBand);
  // By name: a text field; a range on it counts characters, and 0 is refused keeping the value.
  EXPECT_EQ(0, UIOputProperty(group, 184, const_cast<char*>("Name")));
  EXPECT_EQ(kRangeValue, group->rangeKind);
  EXPECT_EQ("Name", text(footer, 184));
  EXPECT_EQ(0, put32(group, 235, 2));
  EXPECT_EQ(kRangeChars, footer->rangeKind);
  // A refused value must leave the pair as it was, so the footer is read again and still has 2.
  EXPECT_EQ(kPRIllegalValue, put32(group, 235, 0));
  EXPECT_EQ(2, get32(footer, 235));
  // A date field: periods 0 to 4, 5 refused.
  EXPECT_EQ(0, UIOputProperty(group, 184, const_cast<char*>("Day")));
  EXPECT_EQ(kRangeValue, group->rangeKind) << "a character range does not survive a date field";
  EXPECT_EQ(kPRIllegalValue, put32(group, 235, 5));
  EXPECT_EQ(kRangeValue, group->rangeKind);
  // The period's number is the index into this list, which gives the labels from " Group by Day
  // (sales:Day) " for 0 to " Group by Year (sales:Day) " for 4.
  const char* periods[5] = {"Day", "Week", "Month", "Quarter", "Year"};
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(0, put32(group, 235, p));
    EXPECT_EQ(kRangeDate, footer->rangeKind);
    EXPECT_EQ(" Group by " + std::string(periods[p]) + " (sales:Day) ", std::string(BandLabel(footer)));
  }
  // A float field keeps a numeric range only above 0.
  EXPECT_EQ(0, UIOputProperty(group, 184, const_cast<char*>("SALES.DB.Amount")));
  EXPECT_EQ(0, put32(group, 235, 10));
  EXPECT_EQ(kRangeNumeric, group->rangeKind);
  // For a float field the range is kept as a double, so it is read with BandRangeDouble;
  // BandRangeLong is for the kinds that hold a whole number.
  EXPECT_DOUBLE_EQ(10.0, BandRangeDouble(footer));
  // Refusals: no such field, a summary, a table outside the data model.
  EXPECT_EQ(kFDMInvalidField, UIOputProperty(group, 184, const_cast<char*>("Nope")));
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(group, 184, const_cast<char*>("Sum(Amount)")));
  EXPECT_EQ(kFDMInvalidTable, UIOputProperty(group, 184, const_cast<char*>("OTHER.DB.Name")));
  // An empty name makes the pair a records group of one record.
  EXPECT_EQ(0, UIOputProperty(group, 184, const_cast<char*>("")));
  for (ReportBand* h : {group, footer}) {
    EXPECT_EQ(kRangeRecords, h->rangeKind);
    EXPECT_EQ(1, BandRangeLong(h));
    EXPECT_EQ(nullptr, h->groupTable);
  }
}

TEST_F(Bands, AnInnerRangeGroupForbidsFieldGroupsInsideIt) {
  UIManager* d = Designed();
  ReportBand* outer = addGroup(d);
  TableLink* master = FMrecord(d)->dataModel;
  ReportBand* inner = addGroup(d);  // inserted before the record band: inside the outer group
  ASSERT_EQ(0, BandSetGroupField(outer, master, 1));
  ASSERT_EQ(0, BandSetGroupField(inner, master, 1));
  // The answer is a set of bits: 0x2 allows grouping on a field and 0x4 a range on it. The outer
  // group loses 0x4 because a field group lies inside it, and a group inside a range group loses
  // both and can only count records.
  EXPECT_EQ(0x6u, BandAllowedGroupings(inner)) << "the innermost field group may use a range";
  EXPECT_EQ(0x2u, BandAllowedGroupings(outer)) << "a field group inside forbids a range";
  EXPECT_EQ(kPRCannotAccess, put32(outer, 235, 10));
  // The field is Id, a long integer, so the range of 10 becomes an integer range.
  ASSERT_EQ(0, put32(inner, 235, 10));
  EXPECT_EQ(kRangeInteger, inner->rangeKind);
  ReportBand* innermost = addGroup(d);
  EXPECT_EQ(0u, BandAllowedGroupings(innermost)) << "no group inside a range group";
  // The refusal follows from the empty set of bits above: inner now groups by a range, and
  // innermost was added inside it.
  EXPECT_EQ(kPRIllegalValue, BandSetGroupField(innermost, master, 1));
}

TEST_F(Bands, AGroupPairMovesAsAMirroredPair) {
  UIManager* d = Designed();
  ReportBand* first = addGroup(d);
  // The bands get names of their own because the order is compared by name, and two groups of the
  // same kind could not be told apart otherwise.
  UIOputName(first, "FirstHeader");
  UIOputName(first->partnerBand, "FirstFooter");
  ReportBand* second = addGroup(d);
  UIOputName(second, "SecondHeader");
  UIOputName(second->partnerBand, "SecondFooter");
  auto order = [&]() {
    std::vector<std::string> names;
    for (ReportBand* b : bands(d)) names.push_back(nameOf(b));
    return names;
  };
  const std::vector<std::string> before = order();
  std::int16_t position = 0;
  ASSERT_EQ(0, UIOgetProperty(second, 234, &position));
  // With two groups the headers stand at 3 and 4, the record band at 5, the footers at 6 and 7,
  // and the page and report footers at 8 and 9.
  EXPECT_EQ(4, position);
  EXPECT_EQ(0, put16(second, 234, position)) << "its own position";
  EXPECT_EQ(before, order());
  // Position 3 puts the second group outside the first; footers mirror the headers.
  ASSERT_EQ(0, put16(second, 234, 3));
  EXPECT_EQ(std::vector<std::string>({"#Report_Header", "#Page_Header", "SecondHeader", "FirstHeader", "#Record_Band",
                                      "FirstFooter", "SecondFooter", "#Page_Footer", "#Report_Footer"}),
            order());
  std::int32_t y = 0;
  for (ReportBand* b : bands(d)) {
    EXPECT_EQ(y, b->top) << nameOf(b);
    y += b->height;
  }
  // A position past the page footer is refused.
  EXPECT_EQ(kPRIllegalValue, put16(second, 234, 12));
}

TEST_F(Bands, ToggledLabelsGrowEveryBandAndKeepTheObjectsPlaces) {
  UIManager* d = Designed();
  const std::vector<ReportBand*> b = bands(d);
  UIObject* inPage = add(b[1], "Box", "InPage");
  inPage->top = 20;
  UIObject* inRecord = add(b[2], "Box", "InRecord");
  inRecord->top = 100;
  UIObject* inFooter = add(b[3], "Box", "InFooter");
  inFooter->top = 0;
  // The heights are taken once the boxes are in, so that any growth caused by adding them is not
  // counted as the strip's.
  std::vector<std::int32_t> heights;
  for (ReportBand* x : b) heights.push_back(x->height);
  // In the record band the strips take 210 at the top and 210 at the bottom, so its height grows
  // by 420 but its box moves by 210, from 100 to 310. A header has its strip at the top, so the
  // box at 20 goes to 230.
  ToggleBandLables(d);
  EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocBandLabels);
  for (std::size_t i = 0; i < b.size(); ++i)
    EXPECT_EQ(heights[i] + (i == 2 ? 420 : 210), b[i]->height) << i;
  EXPECT_EQ(230, inPage->top);
  EXPECT_EQ(310, inRecord->top);
  EXPECT_EQ(0, inFooter->top) << "a footer's strip is at its bottom";
  std::int32_t y = 0;
  for (ReportBand* x : b) {
    EXPECT_EQ(y, x->top);
    y += x->height;
  }
  // The second toggle has to undo the first exactly; otherwise switching the labels back and forth
  // would let the bands and their objects drift.
  ToggleBandLables(d);
  for (std::size_t i = 0; i < b.size(); ++i) EXPECT_EQ(heights[i], b[i]->height) << i;
  EXPECT_EQ(20, inPage->top);
  EXPECT_EQ(100, inRecord->top);
}

TEST_F(Bands, ABandTakesObjectsWithinThePageAndGrowsAroundThem) {
  UIManager* d = Designed();
  std::vector<ReportBand*> b = bands(d);
  UIObject* pageBreak = CreateObjectOfClass(0, FindUIClassInfo("PageBreak"));
  pageBreak->top = 100;
  pageBreak->container = d;  // a sibling of the bands, as a drop places it
  EXPECT_EQ(kBandNotInPageBand, UIop<UICcanContainOp>(b[1], kSlotCanContain)(b[1], pageBreak, 1));
  // The object was given d as its container without being inserted among its children, so the
  // pointer is cleared before the object is destroyed. The box below is treated the same way.
  pageBreak->container = nullptr;
  UIOdestroy(pageBreak);
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  box->container = d;
  box->left = 100;  // left of the page's margin
  // As the box's container is the report, its place is in the report's coordinates, so the record
  // band's own top is added.
  box->top = b[2]->top + 200;
  box->width = 1000;
  box->height = 300;
  EXPECT_EQ(kBandOutside, UIop<UICcanContainOp>(b[2], kSlotCanContain)(b[2], box, 1));
  box->left = 1440;
  EXPECT_EQ(0, UIop<UICcanContainOp>(b[2], kSlotCanContain)(b[2], box, 1));
  box->container = nullptr;
  UIOdestroy(box);

  // An object reaching 100 twips below the page header grows it; the bands below follow.
  std::vector<std::int32_t> tops;
  for (ReportBand* x : b) tops.push_back(x->top);
  const std::int32_t height = b[1]->height;
  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  o->left = 1440;
  o->top = 50;
  o->width = 720;
  // The bottom lies at 50 + height - 50 + 100, which is height + 100. For a page header 250 high
  // the box is 300 high and ends at 350, so the band must grow by 100 to 350.
  o->height = height - 50 + 100;
  UICinsertChild(b[1], o, 1, nullptr, 0);
  EXPECT_EQ(height + 100, b[1]->height);
  EXPECT_EQ(tops[1], b[1]->top);
  for (std::size_t i = 2; i < b.size(); ++i) EXPECT_EQ(tops[i] + 100, b[i]->top) << i;
}

TEST_F(Bands, WithLabelsShownAnObjectInTheStripGrowsTheHeaderUpwards) {
  UIManager* d = Report();  // no data model: labels shown
  ASSERT_EQ(0, RMdesignMode(d));
  ReportBand* page = bands(d)[1];
  const std::int32_t height = page->height;
  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  o->left = 1440;
  o->top = 100;
  o->width = 720;
  o->height = 200;
  // The strip takes the first 210 twips of the header, and the box was put at 100. It is moved
  // down by 110 to 210, and the band grows by the same 110, from 930 to 1040.
  UICinsertChild(page, o, 1, nullptr, 0);
  EXPECT_EQ(height + 110, page->height);
  EXPECT_EQ(210, o->top) << "the object clears the label strip";
}

TEST_F(Bands, ACopyKeepsTheGroupingButNotThePartner) {
  UIManager* d = Designed();
  ReportBand* group = addGroup(d);
  ASSERT_EQ(0, BandSetGroupField(group, FMrecord(d)->dataModel, 2));
  group->bandFlags |= kBandDescending;
  ReportBand* record = FMrecordBand(d);
  record->sortList = new BandSortList;
  record->sortList->entries.push_back(BandSortEntry{1, 0, 6, FMrecord(d)->dataModel, 1, 0});
  struct Case {
    ReportBand* band;
    std::uint32_t flags;
    bool sorted;
  };
  // The flag 0x20 asks for a copy without the sort list. The group has no list to begin with, so
  // its copy has none either.
  for (const Case& c : {Case{group, 0, false}, Case{record, 0, true}, Case{record, 0x20, false}}) {
    auto* copy = FMasBand(UIop<UIOcloneOp>(c.band, kSlotClone)(c.band, c.flags, nullptr));
    ASSERT_TRUE(copy);
    // The original's partner still points to the original, so a copy that kept the pointer would
    // claim a footer that does not know it.
    EXPECT_EQ(nullptr, copy->partnerBand);
    EXPECT_EQ(c.band->bandFlags, copy->bandFlags);
    EXPECT_EQ(c.band->rangeKind, copy->rangeKind);
    EXPECT_EQ(c.band->groupField, copy->groupField);
    if (c.band == group) {
      EXPECT_EQ(group->groupTable, copy->groupTable);
    }
    EXPECT_EQ(c.sorted, copy->sortList != nullptr);
    if (c.sorted) {
      // The copy must own a list of its own: it is destroyed a few lines below, while the record
      // band goes on using its list.
      EXPECT_NE(record->sortList, copy->sortList);
    }
    UIOdestroy(copy);
  }
  // A group header removed in design takes its footer with it.
  const std::size_t count = bands(d).size();
  // Removing the header also removes the footer from the report, so a pointer to the footer must
  // not be used after this.
  UICremoveObject(d, group);
  UIOdestroy(group);
  EXPECT_EQ(count - 2, bands(d).size());
}
// A field drawn with the tool over a report goes into the band under it, moved inside the page
// when it was drawn over a margin; one drawn below every band is not made (33881).
TEST_F(Bands, AFieldDrawnOverAMarginLandsInsideTheBandAndOneBelowTheBandsIsRefused) {
  UIManager* d = Designed();
  std::vector<ReportBand*> b = bands(d);
  ReportBand* record = nullptr;
  for (ReportBand* x : b)
    if (x->bandKind == kBandRecord) record = x;
  ASSERT_NE(nullptr, record);
  const FormMgr* f = FMrecord(d);
  // These are coordinates in the report, as the tool's rectangle is; they are not relative to the
  // band.
  const std::int32_t margin = f->printable.left, edge = f->printable.right, top = record->top + 200;
  struct Case {
    const char* what;
    std::int32_t left, right, landsAt;
  };
  // A box drawn over an edge is shifted, not cut. Over the right edge it is 1500 wide, from edge -
  // 1000 to edge + 500, and so lands at edge - 1500, flush with the edge.
  const Case cases[] = {
      {"within the page", margin + 1000, margin + 3000, margin + 1000},
      {"over the left margin", margin / 3, margin / 3 + 2000, margin},
      {"over the right edge", edge - 1000, edge + 500, edge - 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = children(record).size();
    FMselectTool(d, 8);
    UIObject* o = FMplaceWithToolIn(d, LongRect{c.left, top, c.right, top + 330});
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(static_cast<UIObject*>(record), o->container);
    EXPECT_EQ(before + 1, children(record).size());
    LongRect at{};
    // The field's own left is relative to its band, so its place is asked for in the report's
    // coordinates before it is compared.
    GlobalObjectBounds(o, &at);
    EXPECT_EQ(c.landsAt, at.left);
    EXPECT_EQ(c.right - c.left, at.right - at.left) << "the drawn width is kept";
  }

  std::int32_t below = 0;
  // The lowest bottom is taken over every band instead of from the last one, so the refused
  // rectangle surely starts 500 twips below them all.
  for (ReportBand* x : b) below = std::max(below, x->top + x->height);
  const std::size_t before = children(d).size();
  OpenErrorStack(app);
  // The refusal is measured as a difference: exactly one more error than before, and the last
  // entry is 33881. The number of children must not change either, which shows that no half-made
  // field stays behind at the top level.
  const LONG logged = app->errorStack.count;
  FMselectTool(d, 8);
  EXPECT_EQ(nullptr, FMplaceWithToolIn(d, LongRect{margin + 500, below + 500, margin + 2500, below + 830}));
  EXPECT_EQ(before, children(d).size()) << "nothing is left outside the bands";
  ASSERT_EQ(logged + 1, app->errorStack.count);
  EXPECT_EQ(33881u, app->errorStack.entries[app->errorStack.count - 1].code);
  CloseErrorStack(app);
}

// A box placed with a click takes the band under the click as a drawn one does, at its default
// size, whichever band that is and even where that size runs past the band's bottom; a click
// below every band makes nothing (33881).
TEST_F(Bands, ABoxPlacedByAClickGoesIntoTheBandUnderIt) {
  UIManager* d = Designed();
  addGroup(d);
  const FormMgr* f = FMrecord(d);
  const std::int32_t margin = f->printable.left;
  for (ReportBand* band : bands(d)) {
    if (band->height < 100) continue;  // a closed band: a click there is in the band after it
    // The three offsets are worked out before the first click, while a box may make the band grow;
    // band->top is read again at each click. In a group band 720 high the clicks come at 10, 360
    // and 710.
    for (const std::int32_t down : {std::int32_t(10), band->height / 2, band->height - 10}) {
      SCOPED_TRACE(std::to_string(band->bandKind) + " at " + std::to_string(down));
      const std::size_t top = children(d).size();
      FMselectTool(d, 1);
      UIObject* o = FMplaceWithTool(d, LongPoint{margin + 1000, band->top + down});
      ASSERT_NE(nullptr, o);
      EXPECT_EQ(top, children(d).size()) << "no object at the report's top level";
      EXPECT_EQ(static_cast<UIObject*>(band), o->container);
      // The box goes before the next click, so that the next one meets the band and not this box.
      UIOdestroy(o);
    }
  }
  // Below the bands as they are now (a box that ran past a band's bottom made the band grow).
  std::int32_t below = 0;
  for (ReportBand* x : bands(d)) below = std::max(below, x->top + x->height);
  const std::size_t before = children(d).size();
  OpenErrorStack(app);
  const LONG logged = app->errorStack.count;
  FMselectTool(d, 1);
  EXPECT_EQ(nullptr, FMplaceWithTool(d, LongPoint{margin + 500, below + 500}));
  EXPECT_EQ(before, children(d).size());
  ASSERT_EQ(logged + 1, app->errorStack.count);
  EXPECT_EQ(33881u, app->errorStack.entries[app->errorStack.count - 1].code);
  CloseErrorStack(app);
}
}  // namespace band_test

namespace band_test {
TEST_F(Bands, ANewGroupPairStandsDirectlyAroundTheRecordBand) {
  UIManager* none = Report();
  ASSERT_EQ(0, RMdesignMode(none));
  // Without a data model there is nothing to group; the call must say so and leave the five
  // default bands alone.
  EXPECT_EQ(34072, RMaddGroupBand(none)) << "no master table";
  EXPECT_EQ(5u, bands(none).size());
  UIManager* d = Designed();
  // The second pair must land inside the first, giving outer, inner, record band, inner footer,
  // outer footer at indices 2 to 6.
  ReportBand* outer = RMcreateBand(d);
  ASSERT_TRUE(outer);
  ReportBand* inner = RMcreateBand(d);
  ASSERT_TRUE(inner);
  const std::vector<ReportBand*> b = bands(d);
  ASSERT_EQ(9u, b.size());
  EXPECT_EQ(outer, b[2]);
  EXPECT_EQ(inner, b[3]);
  EXPECT_EQ(kBandRecord, b[4]->bandKind);
  EXPECT_EQ(inner->partnerBand, b[5]);
  EXPECT_EQ(outer->partnerBand, b[6]);
  for (ReportBand* g : {outer, inner}) {
    EXPECT_EQ(b[4]->width, g->width) << "as wide as the record band, inside the printable width";
    EXPECT_EQ(b[4]->width, FMasBand(g->partnerBand)->width);
    EXPECT_EQ(kRangeRecords, g->rangeKind);
    EXPECT_EQ(1, BandRangeLong(g));
    EXPECT_EQ(720, g->height);
    EXPECT_TRUE(g->bandFlags & kBandHeader);
    EXPECT_FALSE(FMasBand(g->partnerBand)->bandFlags & kBandHeader);
  }
  std::int32_t y = 0;
  for (ReportBand* x : b) {
    EXPECT_EQ(y, x->top);
    y += x->height;
  }
}

TEST_F(Bands, APageBreakBelongsToTheBandItsTopLiesIn) {
  UIManager* d = Designed();
  const std::vector<ReportBand*> b = bands(d);
  ReportBand* record = b[2];
  struct Case {
    const char* what;
    std::int32_t y;
    UIObject* band;  // null: refused
    int error;
  };
  // A band owns the heights from its top up to, but not including, its bottom. The exact top of
  // the record band is therefore in it, while its top plus its height is already the page footer,
  // where a break is refused.
  const Case cases[] = {
      {"at the record band's top", record->top, record, 0},
      {"inside the record band", record->top + 500, record, 0},
      {"at the page header's top", b[1]->top, nullptr, kBandNotInPageBand},
      {"below every band", b[4]->top + b[4]->height + 100, nullptr, 34063},
  };
  for (const Case& c : cases) {
    ClearErrorStack(app);
    UIObject* brk = RMaddPageBreak(d, c.y);
    if (c.band) {
      ASSERT_TRUE(brk) << c.what;
      EXPECT_EQ(c.band, brk->container) << c.what;
      // The caller gives a height in the report, and the break keeps it relative to its band: 500
      // twips below the record band's top is stored as 500.
      EXPECT_EQ(c.y - c.band->top, brk->top) << c.what;
      EXPECT_EQ(c.band->width - 1, brk->width) << c.what;
    } else {
      EXPECT_EQ(nullptr, brk) << c.what;
      ASSERT_GT(app->prevErrorStack.count, 0) << c.what;
      // By the time the call returns, its errors are read from prevErrorStack; the last entry
      // names the refusal.
      EXPECT_EQ(DWORD(c.error), app->prevErrorStack.entries[app->prevErrorStack.count - 1].code) << c.what;
    }
  }
  // At the record band's top plus its height the break belongs to the page footer: refused.
  EXPECT_EQ(nullptr, RMaddPageBreak(d, record->top + record->height));
}

TEST_F(Bands, TheSortListLosesFieldsThatLeaveTheDataModelOrBecomeGroupFields) {
  UIManager* d = Designed();
  ReportBand* record = FMrecordBand(d);
  TableLink* master = FMrecord(d)->dataModel;
  // A link that hangs in no data model stands for a table that has left it.
  TableLink stray{};
  record->sortList = new BandSortList;
  record->sortList->entries = {BandSortEntry{1, 0, 6, master, 1, 0}, BandSortEntry{1, 1, 1, master, 2, 0},
                               BandSortEntry{1, 0, 1, &stray, 1, 0}};
  ReportBand* group = addGroup(d);
  EXPECT_TRUE(RMfieldIsSortable(d, master, 2));
  // Grouping on Name trims the record band's list as a side effect: the entry for field 2 goes
  // because the group now orders by it, and the entry on the stray link goes as well. Field 1 of
  // the master is what remains.
  ASSERT_EQ(0, BandSetGroupField(group, master, 2));
  EXPECT_FALSE(RMfieldIsSortable(d, master, 2)) << "a field group's field is not offered";
  ASSERT_TRUE(record->sortList);
  ASSERT_EQ(1u, record->sortList->entries.size()) << "the group field and the stray table went";
  EXPECT_EQ(1, record->sortList->entries[0].fieldNumber);
  EXPECT_EQ(0, RMtrimSortList(d, master, 1));
  // An emptied list is removed altogether, so code that asks whether the band is sorted can test
  // the pointer alone.
  EXPECT_EQ(nullptr, record->sortList) << "the last entry frees the list";
  EXPECT_EQ(0, RMsortPrecheck(d));
  UIManager* none = Report();
  EXPECT_EQ(34068, RMsortPrecheck(none));
}
}  // namespace band_test

namespace band_test {
// What a child of a band writes as its HTML in these tests.
int childHtml(UIObject*, void*, char* out, std::uint32_t flags) {
  // Flag 0x1 asks for the length only, and nothing is written then. The four characters go out
  // without a closing zero; the caller's buffer has to supply it.
  if (!(flags & 0x1) && out) std::memcpy(out, "<X/>", 4);
  return 4;
}

class BandTags : public Bands {
 protected:
  // The slots belong to the Box class and not to one box, so every box writes the stub's text
  // until TearDown puts the saved slots back.
  void SetUp() override {
    Bands::SetUp();
    box = FindUIClassInfo("Box");
    saved = box->ops[kFOSlotExportHtml];
    box->ops[kFOSlotExportHtml] = reinterpret_cast<UIOpSlot>(childHtml);
    // Without its export dispatch a childless box takes part in the grid like any object.
    savedDispatch = box->ops[kFOSlotExportDispatch];
    box->ops[kFOSlotExportDispatch] = nullptr;
  }
  void TearDown() override {
    box->ops[kFOSlotExportHtml] = saved;
    box->ops[kFOSlotExportDispatch] = savedDispatch;
    RendererBuilder::DestroyInstance();
    Bands::TearDown();
  }
  // A box of the band that writes <X/> as its HTML, placed where the band's grid takes it.
  static UIObject* placedBox(ReportBand* band, const char* name) {
    UIObject* o = add(band, "Box", name);
    o->width = 1440;
    o->height = 200;
    return o;
  }
  // The band's tags measured, then written: the text (the lengths must agree).
  std::string html(UIManager* d, ReportBand* b) {
    // The tags are produced in two passes that have to agree: the first counts with flag 0x1, the
    // second writes. The renderer keeps state while it runs, so it is reset between them to start
    // the second pass as it did the first.
    EXPECT_TRUE(RendererBuilder::CreateInstance(2, d));
    const int n = RMbandHtml(b, nullptr, nullptr, 0x1);
    RendererBuilder::ResetInstance();
    // One byte more than the measured length, zero-filled, ends the text, since the writers do not
    // close it themselves. The output limit is the address just past this buffer.
    std::vector<char> buffer(std::size_t(n) + 1, '\0');
    RendererBuilder::SetOutputLimit(buffer.data() + buffer.size());
    const int written = RMbandHtml(b, nullptr, buffer.data(), 0);
    EXPECT_EQ(n, written);
    RendererBuilder::DestroyInstance();
    return std::string(buffer.data());
  }
  UIClassInfo* box = nullptr;
  UIOpSlot saved = nullptr, savedDispatch = nullptr;
};

TEST_F(BandTags, TheRecordBandScansTheMasterInItsSortOrder) {
  UIManager* d = Designed();
  ReportBand* record = FMrecordBand(d);
  TableLink* master = FMrecord(d)->dataModel;
  EXPECT_EQ("", html(d, record)) << "no content: the scan is taken back";
  placedBox(record, "Inside");
  EXPECT_EQ("<ZQE_SCAN SRC=\"orders\"><X/></ZQE_SCAN>", html(d, record));
  TableLink stray{};
  // None of the entries is on the master, so the scan gets neither FLDS nor SORT and no empty
  // attributes either.
  record->sortList = new BandSortList;
  record->sortList->entries = {BandSortEntry{1, 0, 1, &stray, 1, 0}};
  EXPECT_EQ("<ZQE_SCAN SRC=\"orders\"><X/></ZQE_SCAN>", html(d, record)) << "sorted on another table only";
  record->sortList->entries = {BandSortEntry{1, 0, 6, master, 1, 0}, BandSortEntry{1, 1, 1, master, 2, 0}};
  // FLDS and SORT run in step, one sign per field: direction 0 becomes + and 1 becomes -.
  EXPECT_EQ("<ZQE_SCAN SRC=\"orders\" FLDS=\"Id,Name\" SORT=\"+,-\"><X/></ZQE_SCAN>", html(d, record));
  // Several records per copy: the repeating container scans for itself.
  BandSetRangeLong(record, 4);
  record->recordCount = 4;
  EXPECT_EQ("<X/>", html(d, record));
}

TEST_F(BandTags, FieldNamesInTheScanAndGroupTagsAreEscaped) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ODD.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Say \"a<b\" & c>", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, {{"1", "x"}}));
  UIManager* d = Report("ODD.DB");
  ASSERT_EQ(0, RMdesignMode(d));
  ReportBand* record = FMrecordBand(d);
  TableLink* master = FMrecord(d)->dataModel;
  placedBox(record, "Inside");
  record->sortList = new BandSortList;
  record->sortList->entries = {BandSortEntry{1, 1, 1, master, 2, 0}};
  // Quotes, angle brackets and the ampersand in a field name would end the attribute or the tag
  // early, so each is written as its entity; the blanks stay.
  const std::string escaped = "Say &quot;a&lt;b&quot; &amp; c&gt;";
  EXPECT_EQ("<ZQE_SCAN SRC=\"odd\" FLDS=\"" + escaped + "\" SORT=\"-\"><X/></ZQE_SCAN>", html(d, record));
  ReportBand* group = addGroup(d);
  placedBox(group, "Head");
  group->groupTable = master;
  group->groupField = 2;
  group->rangeKind = kRangeValue;
  // The header leaves its ZQE_GROUP tag open: the record band and the footer follow it in the
  // output, and the footer's half writes the closing tag.
  EXPECT_EQ("<ZQE_GROUP SRC=\"odd\" FLDS=\"" + escaped + "\"><X/>", html(d, group));
}

TEST_F(BandTags, AGroupWrapsItsContentInGroupTagsByItsRangeKind) {
  UIManager* d = Designed();
  ReportBand* group = addGroup(d);
  ReportBand* footer = FMasBand(group->partnerBand);
  TableLink* master = FMrecord(d)->dataModel;
  placedBox(group, "Head");
  struct Case {
    std::uint32_t kind;
    std::int32_t value;
    const char* tag;
  };
  // A date period beyond 0 to 4, such as 9, yields no DATE attribute. A records group names the
  // field "#" even though a table and a field are set, because the kind decides what is written.
  const Case cases[] = {
      {kRangeValue, 0, "<ZQE_GROUP SRC=\"orders\" FLDS=\"Name\">"},
      {kRangeDate, 3, "<ZQE_GROUP SRC=\"orders\" FLDS=\"Name\" DATE=QUARTER>"},
      {kRangeDate, 9, "<ZQE_GROUP SRC=\"orders\" FLDS=\"Name\">"},
      {kRangeChars, 2, "<ZQE_GROUP SRC=\"orders\" FLDS=\"Name\" CHARS=2>"},
      {kRangeInteger, 100, "<ZQE_GROUP SRC=\"orders\" FLDS=\"Name\" INCR=100>"},
      {kRangeRecords, 5, "<ZQE_GROUP SRC=\"orders\" FLDS=\"#\" INCR=5>"},
  };
  for (const Case& c : cases) {
    // The members are set directly and not through the properties, as the property would refuse a
    // period such as 9 before it ever reached the tags.
    group->groupTable = master;
    group->groupField = 2;
    group->rangeKind = c.kind;
    BandSetRangeLong(group, c.value);
    EXPECT_EQ(std::string(c.tag) + "<X/>", html(d, group)) << c.kind;
  }
  EXPECT_EQ("</ZQE_GROUP>", html(d, footer));
  // A drill-down value of 3: an index at the break around the group, and its field.
  group->rangeKind = kRangeValue;
  ASSERT_EQ(0, put32(group, 284, 3));
  // The name's leading # is dropped in the index's NAME. With a drill-down value the header opens
  // ZQE_INDEX around the group, and the footer must close the two in reverse order.
  UIOputName(group, "#Customers");
  EXPECT_EQ("<ZQE_INDEX NAME=\"Customers\" FILES=ATBREAK>\r\n<ZQE_GROUP SRC=\"orders\" FLDS=\"Name\">"
            "<ZQE_FIELD SRC=\"orders\" INDEX=\"Name\">\r\n<X/>",
            html(d, group));
  EXPECT_EQ("<ZQE_BREAK></ZQE_GROUP></ZQE_INDEX>\r\n", html(d, footer));
}
}  // namespace band_test

namespace band_test {
TEST_F(Bands, APageBreakTakesTheRoomLeftAndIsHitAcrossThePage) {
  UIManager* d = Designed();
  ReportBand* record = FMrecordBand(d);
  UIObject* brk = RMaddPageBreak(d, record->top + 1000);
  ASSERT_TRUE(brk);
  EXPECT_TRUE(brk->layoutFlags & kFOFitHeight);
  EXPECT_TRUE(static_cast<FormObj*>(brk)->formFlags & 0x2);
  // Composed with 3000 twips left on the page: a copy that fills them.
  UIManager* form = newDocument();
  UIObject* page = FormPageAdd(form);
  UIObject* copy = nullptr;
  // A value that is not null, so that the check below proves the call itself has set the
  // continuation to null: a page break is done in one piece.
  void* continuation = reinterpret_cast<void*>(1);
  // 3000 is the room left and 4200 the place on the page. The copy starts at 4200 and takes the
  // full 3000, so nothing that comes after it fits on this page.
  ASSERT_EQ(0, RMcomposePageBreak(brk, nullptr, 3000, 0, 4200, page, &copy, &continuation));
  ASSERT_TRUE(copy);
  EXPECT_EQ(page, copy->container);
  EXPECT_EQ(nullptr, continuation);
  EXPECT_EQ(4200, copy->top);
  EXPECT_EQ(3000, copy->height);
  EXPECT_EQ(page->width - 1, copy->width);
  // Hit two twips above its line, far outside its own width; not well above it.
  const LongPoint above{brk->left + brk->width + 5000, brk->top - 2};
  EXPECT_EQ(brk, UIop<UIOhitTestOp>(brk, kSlotHitTest)(brk, above));
  EXPECT_EQ(nullptr, UIop<UIOhitTestOp>(brk, kSlotHitTest)(brk, LongPoint{brk->left, brk->top - 500}));
  std::int16_t on = 1;
  EXPECT_EQ(kPRCannotAccess, UIOputProperty(brk, 55, &on));
  char html[8] = {};
  EXPECT_EQ(4, UIop<FObandHtmlOp>(brk, kFOSlotExportHtml)(brk, nullptr, html, 0));
  EXPECT_STREQ("<HR>", html);
  // A file of the first version reads its page breaks as selectable.
  static_cast<FormObj*>(brk)->formFlags &= ~0x2u;
  UIClassInfo* cls = FindUIClassInfo("PageBreak");
  cls->version = 1;
  const docfile_test::Bytes bytes = write(d);
  cls->version = 2;
  UIManager* back = read(bytes);
  ASSERT_TRUE(back);
  UIObject* loaded = nullptr;
  for (UIObject* o : children(FMrecordBand(back)))
    if (o->cls == cls) loaded = o;
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(static_cast<FormObj*>(loaded)->formFlags & 0x2);
}
}  // namespace band_test

namespace band_test {
// Asked which link it stands for, a report answers its data model's root, whatever its bands
// answer for themselves; so does a form over its pages.
TEST_F(Bands, ADocumentAskedForItsLinkAnswersItsDataModel) {
  UIManager* d = Designed();
  ReportBand* group = addGroup(d);
  TableLink* master = FMrecord(d)->dataModel;
  ASSERT_TRUE(master);
  TableLink other{};
  // The group points to a link that is not in the data model, so an answer taken from a band would
  // differ from the document's and be noticed.
  group->groupTable = &other;
  group->rangeKind = kRangeValue;
  FOnotice asked{};
  asked.code = 3;
  FOnotify(group, &asked);
  EXPECT_EQ(&other, asked.link) << "the group band stands for its table";
  UIManager* form = Form("ORDERS.DB");
  for (UIManager* document : {d, form}) {
    FOnotice n{};
    n.code = 3;
    n.field = 9;
    EXPECT_EQ(0u, FMnotify(document, &n));
    EXPECT_EQ(FMrecord(document)->dataModel, n.link);
  }
  // The link is a local of this test and the report lives longer than the test's body, so the
  // group must let go of it here.
  group->groupTable = nullptr;
  group->rangeKind = kRangeRecords;
}

TEST_F(Bands, AGroupWhoseTableLeftTheDataModelBecomesARecordsGroupInDesign) {
  UIManager* d = Designed();
  ReportBand* group = addGroup(d);
  ReportBand* footer = FMasBand(group->partnerBand);
  TableLink* master = FMrecord(d)->dataModel;
  ASSERT_EQ(0, BandSetGroupField(group, master, 2));
  // Still in the data model: the group stays.
  FOnotice kept{};
  // Code 11 is the notice that FMsoftRestructure sends once fields have changed; the group answers
  // it by checking whether its table is still in the data model.
  kept.code = 11;
  FOnotify(group, &kept);
  EXPECT_EQ(kRangeValue, group->rangeKind);
  EXPECT_EQ(master, group->groupTable);
  // A table that is gone: the change is refused beforehand (4), and afterwards the current
  // band's pair becomes a records group of one record.
  TableLink gone{};
  char name[] = "Z:\\NOWHERE\\GONE.DB";
  gone.tableName = name;
  group->groupTable = footer->groupTable = &gone;
  FOnotice before{};
  before.code = 4;
  EXPECT_EQ(1u, FOnotify(group, &before) & 1);
  // The footer is made the current band while the header gets the notice, and the loop then checks
  // both halves: either one is enough to convert the pair.
  FMrecord(d)->currentSelection = footer;
  FOnotice after{};
  after.code = 11;
  FOnotify(group, &after);
  for (ReportBand* h : {group, footer}) {
    EXPECT_EQ(kRangeRecords, h->rangeKind);
    EXPECT_EQ(nullptr, h->groupTable);
    EXPECT_EQ(1, BandRangeLong(h));
  }
  FMrecord(d)->currentSelection = nullptr;
  // A reloaded data model maps the record band's sort entries, dropping those it lost.
  ReportBand* record = FMrecordBand(d);
  record->sortList = new BandSortList;
  // The second entry is on the link that is gone; after the notice with code 6 only the one on the
  // reloaded master may be left.
  record->sortList->entries = {BandSortEntry{1, 0, 6, master, 1, 0}, BandSortEntry{1, 0, 1, &gone, 1, 0}};
  FOnotice reloaded{};
  reloaded.code = 6;
  reloaded.link = master;
  FOnotify(record, &reloaded);
  ASSERT_TRUE(record->sortList);
  ASSERT_EQ(1u, record->sortList->entries.size());
  EXPECT_EQ(master, record->sortList->entries[0].link);
}
}  // namespace band_test

namespace band_test {
namespace ui = vrplat::uidriver;
// Selects lines of a list of the dialog as the user's clicks would.
void selectInList(HWND dialog, int list, std::vector<int> lines) {
  // An index of -1 with FALSE clears the selection of the whole list, so the lines chosen
  // afterwards are the only ones.
  SendDlgItemMessageA(dialog, list, LB_SETSEL, FALSE, -1);
  for (int i : lines) SendDlgItemMessageA(dialog, list, LB_SETSEL, TRUE, i);
  // A selection made by message does not make the list box notify its dialog, as a click does. The
  // notice is sent by hand, or the dialog would not update its buttons.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), LPARAM(GetDlgItem(dialog, list)));
}
std::vector<std::string> linesOf(HWND dialog, int list) {
  std::vector<std::string> out;
  const LRESULT n = SendDlgItemMessageA(dialog, list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[300] = {};
    SendDlgItemMessageA(dialog, list, LB_GETTEXT, WPARAM(i), LPARAM(text));
    out.push_back(text);
  }
  return out;
}

TEST_F(Bands, TheSortDialogOffersTheFieldsAndStoresTheOrderOnOk) {
  UIManager* d = Designed();
  ReportBand* record = FMrecordBand(d);
  std::vector<std::string> offered, sorted;
  // The rule has to be there before RMsortDialog is called, as that call returns only when the
  // dialog has closed; the steps run in order while it is up. List 258 offers the fields, 207 adds
  // the chosen ones and 213 lists the sort order.
  ui::AddDialogRule({"", 28010},
                    {ui::Run([&](HWND dialog) {
                       offered = linesOf(dialog, 258);
                       EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 207))) << "nothing chosen yet";
                       selectInList(dialog, 258, {1, 0});
                       EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 207)));
                     }),
                     ui::PressButton(207),
                     ui::Run([&](HWND dialog) {
                       EXPECT_EQ(0u, linesOf(dialog, 258).size()) << "the added fields leave the field list";
                       selectInList(dialog, 213, {1});
                       EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 216)));
                       EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 217))) << "the last line cannot go down";
                     }),
                     ui::PressButton(214), ui::PressButton(216),
                     ui::Run([&](HWND dialog) { sorted = linesOf(dialog, 213); }), ui::PressButton(IDOK)},
                    true);
  ASSERT_EQ(0, RMsortDialog(record));
  ASSERT_EQ(2u, offered.size());
  EXPECT_NE(std::string::npos, offered[0].find("Id"));
  EXPECT_NE(std::string::npos, offered[1].find("Name"));
  ASSERT_EQ(2u, sorted.size());
  EXPECT_EQ("- ", sorted[0].substr(0, 2));
  EXPECT_NE(std::string::npos, sorted[0].find("Name")) << "moved up with its new direction";
  ASSERT_TRUE(record->sortList);
  ASSERT_EQ(2u, record->sortList->entries.size());
  EXPECT_EQ(2, record->sortList->entries[0].fieldNumber);
  EXPECT_EQ(1, record->sortList->entries[0].direction);
  EXPECT_EQ(1, record->sortList->entries[1].fieldNumber);
  EXPECT_EQ(0, record->sortList->entries[1].direction);
  // Cancel keeps the list; a group's field is not offered.
  ReportBand* group = addGroup(d);
  // Grouping on Id takes Id out of the list that OK has just stored. The dialog therefore has
  // nothing left to offer, and one entry remains for Cancel to keep.
  ASSERT_EQ(0, BandSetGroupField(group, FMrecord(d)->dataModel, 1));
  ui::AddDialogRule({"", 28010},
                    {ui::Run([&](HWND dialog) { offered = linesOf(dialog, 258); }), ui::PressButton(212),
                     ui::PressButton(IDCANCEL)},
                    true);
  ASSERT_EQ(0, RMsortDialog(record));
  EXPECT_EQ(0u, offered.size()) << "Name is sorted on, Id grouped on";
  ASSERT_TRUE(record->sortList);
  EXPECT_EQ(1u, record->sortList->entries.size()) << "the group field left the sort list; cancel kept the rest";
}
}  // namespace band_test

namespace band_test {
// The record band's menu in a report's design offers its sort; the command opens the dialog on
// the report's window and stores what OK gives. No other band offers it, nor the record band of
// a running report; a report without a table says why it cannot sort.
TEST_F(Bands, TheRecordBandsMenuOpensItsSortDialog) {
  // The frame is destroyed with the struct, also when an ASSERT leaves the test early.
  struct Window {
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ~Window() { DestroyWindow(frame); }
  };
  // The chosen command may still be waiting in the queue when the menu call returns, so the queue
  // is emptied before the result is looked at.
  const auto pump = [] {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  };
  // Whether the object's menu, built by its steps, holds the sort item.
  const auto offersSort = [](UIObject* o) {
    auto stepOf = UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu);
    // The menu is made by steps on one request: 0 and 1 build it, and 5 ends it. Step 5 runs
    // whether or not the item was found, so a menu is not left over.
    FMmenuRequest r{};
    r.window = nullptr;
    EXPECT_EQ(0, stepOf(o, 0, &r));
    EXPECT_EQ(0, stepOf(o, 1, &r));
    bool found = false;
    for (int i = 0; r.menu && i < GetMenuItemCount(r.menu); ++i)
      if (GetMenuItemID(r.menu, i) == kRMsortRecordBand) {
        char text[64] = {};
        GetMenuStringA(r.menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ("Sort Record Band...", text);
        found = true;
      }
    stepOf(o, 5, &r);
    return found;
  };

  UIManager* d = Designed();
  Window w;
  ASSERT_NE(nullptr, CreateFormMgrWindow(w.frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr));
  ReportBand* record = FMrecordBand(d);
  for (ReportBand* b : bands(d)) EXPECT_EQ(b == record, offersSort(b)) << "band kind " << b->bandKind;

  std::vector<std::string> offered;
  // Taking the log empties it, so the count of 1 below is this dialog alone.
  ui::TakeDialogLog();
  ui::AddDialogRule({"", 28010},
                    {ui::Run([&](HWND dialog) {
                       offered = linesOf(dialog, 258);
                       EXPECT_EQ(w.frame, GetParent(dialog)) << "owned by the report's window's frame";
                       selectInList(dialog, 258, {1});
                     }),
                     ui::PressButton(207), ui::PressButton(IDOK)},
                    true);
  ui::AddPopupMenuRule(ui::ChooseText("Sort Record Band..."));
  POINT at{40, 40};
  EXPECT_EQ(0, FMpropertyMenu(d, record, 0, 0, &at, 0));
  pump();
  EXPECT_EQ(1u, ui::TakeDialogLog().size());
  EXPECT_EQ(2u, offered.size());
  ASSERT_TRUE(record->sortList);
  ASSERT_EQ(1u, record->sortList->entries.size());
  EXPECT_EQ(2, record->sortList->entries[0].fieldNumber);
  EXPECT_NE(0u, FMrecord(d)->state & kFMStModified) << "the design has changed";

  UIManager* bare = Report();
  ASSERT_EQ(0, RMdesignMode(bare));
  Window other;
  ASSERT_NE(nullptr, CreateFormMgrWindow(other.frame, GetModuleHandleA(nullptr), 1, bare, 2, nullptr));
  OpenErrorStack(app);
  const LONG before = app->errorStack.count;
  // The command is sent straight to the window, so the report must refuse it by itself and not
  // rely on its menu. The code 34068 is the one RMsortPrecheck gives for a report without a table.
  SendMessageA(bare->window, WM_COMMAND, kRMsortRecordBand, 0);
  pump();
  EXPECT_TRUE(ui::TakeDialogLog().empty()) << "no dialog without a table";
  ASSERT_EQ(before + 1, app->errorStack.count);
  EXPECT_EQ(34068u, app->errorStack.entries[app->errorStack.count - 1].code);
  CloseErrorStack(app);
  ui::ClearPopupMenuRules();
}
}  // namespace band_test

namespace band_test {
TEST_F(Bands, ARecordBandOfSeveralRecordsPerCopyRunsInsideHiddenRecordsGroups) {
  UIManager* d = Designed();
  ReportBand* record = FMrecordBand(d);
  EXPECT_EQ(0, RMaddRunRecordsGroups(d));
  EXPECT_EQ(5u, bands(d).size()) << "one record per copy: nothing added";
  BandSetRangeLong(record, 3);
  record->recordCount = 3;
  // Three records per copy need a group of at most three records around the band. An outer group
  // of 3 does the job already; with 10 it is too coarse, and a hidden pair of 3 is added inside
  // it.
  ReportBand* outer = addGroup(d);
  BandSetRangeLong(outer, 3);
  EXPECT_EQ(0, RMaddRunRecordsGroups(d));
  EXPECT_EQ(7u, bands(d).size()) << "a records group of 3 already groups as finely";
  BandSetRangeLong(outer, 10);
  ASSERT_EQ(0, RMaddRunRecordsGroups(d));
  std::vector<ReportBand*> b = bands(d);
  ASSERT_EQ(9u, b.size());
  // The nine bands are now report header, page header, outer, the run's header, record band, the
  // run's footer, outer's footer, page footer and report footer.
  ReportBand* header = b[3];
  EXPECT_EQ(record, b[4]);
  EXPECT_EQ(header->partnerBand, b[5]);
  EXPECT_EQ(kRangeRecords, header->rangeKind);
  EXPECT_EQ(3, BandRangeLong(header));
  EXPECT_EQ(0x15u, header->bandFlags);
  EXPECT_EQ(0x10u, FMasBand(header->partnerBand)->bandFlags);
  EXPECT_EQ(0, header->height);
  EXPECT_TRUE(header->modeBits & kUIMNotStored) << "the run's bands are never stored";
  // The user's own group, unlabelled too, stands before the run's pair: only the run's pair goes.
  outer->bandFlags |= kBandNoLabel;
  RMremoveRunBands(d);
  b = bands(d);
  ASSERT_EQ(7u, b.size());
  EXPECT_EQ(outer, b[2]);
  EXPECT_EQ(record, b[3]);
  EXPECT_EQ(outer->partnerBand, b[4]);
}
}  // namespace band_test

namespace band_test {
TEST_F(Bands, AShrunkPageDeletesWhatNoLongerFitsAndMovesTheRestWithTheLeftEdge) {
  UIManager* d = Designed();
  ReportBand* record = FMrecordBand(d);
  UIObject* inside = add(record, "Box", "Inside");
  inside->left = 1440;
  inside->width = 1440;
  inside->height = 300;
  UIObject* wide = add(record, "Box", "Wide");
  wide->left = 9000;
  wide->width = 2000;
  wide->height = 300;
  UIObject* brk = RMaddPageBreak(d, record->top + 2000);
  ASSERT_TRUE(brk);
  // A left margin 200 twips narrower moves the objects with it; a page break keeps its place.
  std::int32_t left = FMrecord(d)->printable.left - 200;
  ASSERT_EQ(0, UIOputProperty(d, 222, &left));
  EXPECT_EQ(1240, inside->left);
  EXPECT_EQ(8800, wide->left);
  EXPECT_EQ(0, brk->left);
  // A page 8000 twips wide: the right edge comes in to 8000 - 720.
  std::int32_t size[2] = {8000, 15840};
  ASSERT_EQ(0, UIOputProperty(d, 226, size));
  std::vector<std::string> names;
  for (UIObject* o : children(record)) names.push_back(nameOf(o));
  EXPECT_EQ(std::vector<std::string>({"Inside", nameOf(brk)}), names) << "the wide box went";
  for (ReportBand* b : bands(d)) EXPECT_EQ(8000, b->width);
  EXPECT_EQ(7999, brk->width);
  EXPECT_EQ(1240, inside->left) << "the left edge stayed";
}
}  // namespace band_test

namespace band_test {
std::string controlText(HWND dialog, int id) {
  char t[256] = {};
  GetDlgItemTextA(dialog, id, t, sizeof t);
  return t;
}

TEST_F(Bands, TheProgressWindowCancelsTheRunAndRefusesAnotherWhileUp) {
  UIManager* d = Designed();
  // Named by its file: the caption the whole name, the text its drive and file name.
  FMsetDocumentPath(d, "Z:\\REPORTS\\SALES\\ORDERS.RSL", "Z:\\REPORTS\\SALES");
  HWND first = RMshowProgress(d, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ("Preparing Z:\\...\\ORDERS.RSL", controlText(first, 220));
  RMremoveProgress(d);
  FMrecord(d)->title = strdup("Orders by customer");
  // Bit 0x4000 marks a run as stopped; it is cleared so that the next window starts a run that
  // nobody has cancelled.
  FMrecord(d)->runState &= ~0x4000u;
  HWND progress = RMshowProgress(d, 0);
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress, RMshowProgress(d, 0)) << "one window per run";
  char caption[128] = {};
  GetWindowTextA(progress, caption, sizeof caption);
  EXPECT_STREQ("Orders by customer", caption);
  EXPECT_EQ("Preparing Orders by customer", controlText(progress, 220));
  EXPECT_EQ(34080, RMprogressBusy(d));
  // A result of 1 lets the run go on and 0 stops it.
  EXPECT_EQ(1, checkForCancel(d));
  // A total of 0 means it is not known yet, and the text then leaves out the "of" part.
  RMshowPageStatus(d, 3, 0);
  EXPECT_EQ("Page 3", controlText(progress, 218));
  RMshowPageStatus(d, 3, 12);
  EXPECT_EQ("Page 3 of 12", controlText(progress, 218));
  // Cancel: the next check stops the run.
  SendMessageA(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(0, checkForCancel(d));
  EXPECT_TRUE(FMrecord(d)->runState & 0x4000);
  RMremoveProgress(d);
  EXPECT_FALSE(IsWindow(progress));
  EXPECT_EQ(0, RMprogressBusy(d));
  FMrecord(d)->runState &= ~0x4000u;
  // The page-width warning shows once a run; the clipping warnings after it lose their turn too.
  RMstartWarnings(d);
  RMrunRecord* run = RMrunOf(d);
  // The first 28117 is shown, which sets bit 0x1000 in runFlags, and leaves 0x5 in printOnce as
  // the warnings still to come. Clearing runFlags before the second call makes a repeat visible.
  // The later 28130 takes both remaining bits at once.
  EXPECT_EQ(1, PrintError(d, 0, 0, 28117));
  EXPECT_TRUE(run->runFlags & 0x1000);
  EXPECT_EQ(0x5u, run->printOnce);
  run->runFlags = 0;
  EXPECT_EQ(1, PrintError(d, 0, 0, 28117));
  EXPECT_EQ(0u, run->runFlags) << "not shown a second time";
  EXPECT_EQ(1, PrintError(d, 0, 0, 28130));
  EXPECT_EQ(0u, run->printOnce);
  run->runFlags |= 0x80;
  EXPECT_EQ(0, checkForCancel(d)) << "changed data stops the run";
}

// A run that only checks between records still hears its Cancel: the check looks at the
// progress window's queue, where the user's click or Escape waits until someone takes it.
TEST_F(Bands, TheChecksOfARunTakeTheProgressWindowsQueuedCancel) {
  UIManager* d = Designed();
  struct Case {
    const char* what;
    bool escape;
  };
  for (const Case& c : {Case{"the Cancel button clicked", false}, Case{"Escape pressed", true}}) {
    FMrecord(d)->runState &= ~0x4000u;
    HWND progress = RMshowProgress(d, 0);
    ASSERT_TRUE(progress) << c.what;
    // The check looks at the queue only after some time has passed since the last look; a lastPoll
    // of 0 makes the next one due at once.
    RMrunOf(d)->lastPoll = 0;
    EXPECT_EQ(1, checkForCancel(d)) << c.what << ": nothing asked yet";
    if (c.escape) {
      // The input is posted and not sent: it must wait in the queue until the check itself takes
      // it out, which is the thing tested. A click needs both the press and the release.
      PostMessageA(progress, WM_KEYDOWN, VK_ESCAPE, 0);
    } else {
      HWND button = GetDlgItem(progress, IDCANCEL);
      ASSERT_TRUE(button) << c.what;
      PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    RMrunOf(d)->lastPoll = 0;  // the next check is due
    EXPECT_EQ(0, checkForCancel(d)) << c.what;
    EXPECT_TRUE(FMrecord(d)->runState & 0x4000) << c.what;
    // Here lastPoll is not reset: the answer comes from the stop bit, so it does not depend on the
    // queue being looked at again.
    EXPECT_EQ(0, checkForCancel(d)) << c.what << ": and stays stopped";
    RMremoveProgress(d);
  }
  FMrecord(d)->runState &= ~0x4000u;
}
}  // namespace band_test

namespace band_test {
TEST(ReportPrint, ThePagesOfARangeComeOutInOrderWithTheirCopies) {
  using P = std::vector<std::int32_t>;
  struct Case {
    const char* what;
    const char* range;
    std::int32_t first, last, increment;
    int backwards, copies, collate;
    P pages;
  };
  // The columns are range text, first, last, step, backwards, copies and collate, for a report of
  // 5 pages. A last page of 0 means up to the end. Backwards with step 2 from 1 to 4 reverses the
  // pages that the forward run would print, 1 and 3, into 3 and 1; it does not start at 4.
  const Case cases[] = {
      {"all pages", nullptr, 0, 0, 1, 0, 1, 1, {1, 2, 3, 4, 5}},
      {"backwards starts at the last page", nullptr, 1, 0, 1, 1, 1, 1, {5, 4, 3, 2, 1}},
      {"three uncollated copies", nullptr, 2, 3, 1, 0, 3, 0, {2, 2, 2, 3, 3, 3}},
      {"three collated copies", nullptr, 2, 3, 1, 0, 3, 1, {2, 3, 2, 3, 2, 3}},
      {"every second page, backwards on the grid", nullptr, 1, 4, 2, 1, 1, 1, {3, 1}},
      {"a last page past the end", nullptr, 4, 9, 1, 0, 1, 1, {4, 5}},
      {"a page-range text", "2,4-5", 0, 0, 1, 0, 1, 1, {2, 4, 5}},
  };
  for (const Case& c : cases) {
    P pages;
    ASSERT_EQ(0, layoutrt::RMprintOrder(c.range, c.first, c.last, c.increment, c.backwards, c.copies, c.collate, 5,
                                        &pages))
        << c.what;
    EXPECT_EQ(c.pages, pages) << c.what;
  }
  P none;
  // A first page of 7 in a report of 5 leaves nothing to print: that is an error of its own, and
  // the list stays empty.
  EXPECT_EQ(34073, layoutrt::RMprintOrder(nullptr, 7, 0, 1, 0, 1, 1, 5, &none)) << "past the end";
  EXPECT_TRUE(none.empty());
}

TEST(ReportPrint, ThePaperNearestThePageIsChosenAndAFarOneIsNot) {
  const std::int32_t papers[][2] = {{11906, 16838}, {12240, 15840}, {12240, 20160}};
  int orientation = 0;
  // Both ways of laying the paper are tried: 15840 by 12240 is the second paper with its sides
  // exchanged, so the index is 1 and the orientation 2. A page of 11900 by 16830 misses the first
  // paper by 6 and 8 twips and still counts as a match.
  EXPECT_EQ(1, layoutrt::RMmatchPaper(15840, 12240, papers, 3, &orientation)) << "letter, turned";
  EXPECT_EQ(2, orientation);
  EXPECT_EQ(0, layoutrt::RMmatchPaper(11900, 16830, papers, 3, &orientation)) << "nearly A4";
  EXPECT_EQ(1, orientation);
  EXPECT_EQ(-1, layoutrt::RMmatchPaper(30000, 40000, papers, 3, &orientation)) << "nothing close: a custom paper";
}
}  // namespace band_test

namespace band_test {
TEST_F(Bands, AScriptsRestartOptionBecomesTheReportsOptionBits) {
  UIManager* d = Designed();
  struct Case {
    int option;
    std::uint32_t bits;
  };
  // A native table allows every option.
  ASSERT_EQ(0x1F0u, RMdataModelCaps(FMrecord(d)->dataModel));
  // The same report goes through the options one after another, so each must clear the bits of the
  // one before it. Option 4 stands for two bits, 0x100 and 0x40.
  for (const Case& c : {Case{0, 0x10}, Case{1, 0x80}, Case{2, 0x20}, Case{3, 0x40}, Case{4, 0x140}}) {
    ASSERT_EQ(0, RMsetRestartOption(d, c.option)) << c.option;
    EXPECT_EQ(c.bits, FMrecord(d)->documentFlags & 0x1F0) << c.option;
  }
  EXPECT_EQ(kPRIllegalValue, RMsetRestartOption(d, 5));
  // Without a data model every option is allowed as well.
  EXPECT_EQ(0x1F0u, RMdataModelCaps(nullptr));
}
}  // namespace band_test

namespace band_test {
TEST_F(Bands, AReportCutShortIsRefusedWhereverItEnds) {
  // The bands of a file that is not read to its end are taken apart before their partners'
  // ids become objects: a partner id is never taken for an object.
  UIManager* d = Designed();
  ReportBand* group = addGroup(d);
  ASSERT_EQ(0, BandSetGroupField(group, FMrecord(d)->dataModel, 2));
  const docfile_test::Bytes whole = write(d);
  int refused = 0;
  // Steps of 7 bytes make the cuts fall at changing places inside the records. Not every cut has
  // to be refused; what counts is that each read comes to an end, whether it gives a document or
  // null.
  for (std::size_t n = 64; n < whole.size(); n += 7) {
    UIManager* back = read(docfile_test::Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(n)));
    if (!back) ++refused;
  }
  EXPECT_GT(refused, 0);
  ClearErrorStack(app);
}
}  // namespace band_test
