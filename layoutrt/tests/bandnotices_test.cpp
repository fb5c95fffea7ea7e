// A report's bands answering the data model's notices: how many master records a copy of the
// record band shows with a repeating container in it, and a group band whose table or field
// goes, which becomes a records group while the designer works on it and otherwise leaves the
// report with its partner. And the outline the designer drags for a page break of a band: its
// dark red line across the page at the break's top, drawn by inversion.
#include <cstdlib>

#include "layoutrt/records.h"
#include "layoutrt/selection.h"
#include "reportfixture.h"

namespace bandnotices_test {
using namespace report_test;

class BandNotices : public ReportModes {
 protected:
  static UIObject* placeIn(UIObject* parent, const char* cls, const LongRect& r) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
    UICinsertChild(parent, o, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  static std::vector<ReportBand*> bands(UIManager* d) {
    std::vector<ReportBand*> out;
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o)) out.push_back(b);
    return out;
  }
};

// The container's record bears the records: a frame shows the rows that fit below its first
// row, a multi-record its grid; showing all of them (the frame's FitHeight, the multi-record's
// IncludeAllData) answers 0.
TEST_F(BandNotices, ARepeatingContainerTellsHowManyRecordsACopyOfTheRecordBandShows) {
  Orders("ORDERS.DB", 5);
  struct Case {
    const char* what;
    bool frame;
    std::uint32_t layoutFlags;
    std::int32_t expected;
  } cases[] = {{"a frame of twelve rows", true, 0, 12},
               {"a frame showing all its records", true, 0x8, 0},
               {"a multi-record of two by three", false, 0, 6},
               {"a multi-record including all data", false, 0xC, 0}};
  for (const Case& k : cases) {
    UIManager* d = NewReport("ORDERS.DB");
    ASSERT_TRUE(d) << k.what;
    ReportBand* band = FMrecordBand(d);
    ASSERT_TRUE(band) << k.what;
    band->height = 4000;
    BandRelayout(d);
    TableLink* master = FMrecord(d)->dataModel;
    UIObject* holder = nullptr;
    if (k.frame) {
      auto* t = static_cast<FormTable*>(placeIn(band, "TableFrame", {0, 0, 6000, 100 + 12 * 300}));
      auto* row = static_cast<FormRecord*>(placeIn(t, "Record", {0, 100, 6000, 400}));
      row->recordFlags |= kFRTableRow;
      row->link = master;
      t->rowRecord = row;
      holder = t;
    } else {
      auto* m = static_cast<FormMultiRecord*>(placeIn(band, "Multirecord", {0, 0, 4320, 2880}));
      ASSERT_TRUE(m->master) << k.what;
      m->master->link = master;
      m->columns = 2;
      m->rows = 3;
      holder = m;
    }
    holder->layoutFlags = (holder->layoutFlags & ~std::uint32_t(0xC)) | k.layoutFlags;
    band->recordCount = -1;
    EXPECT_EQ(k.expected, BandRecordsPerCopy(band)) << k.what;
    EXPECT_EQ(k.expected, band->recordCount) << k.what;
  }
}

// Its group's table gone from the data model (11, 6) or its group field removed (12): in design
// a group band that is, or whose partner is, the report's current band becomes a records group;
// else both halves leave the report once the notice has passed every band.
TEST_F(BandNotices, AGroupBandThatLosesItsGroupLeavesTheReportUnlessTheDesignerIsOnIt) {
  Orders("ORDERS.DB", 3);
  Orders("OTHER.DB", 1);
  struct Case {
    const char* what;
    std::uint32_t code;
    bool design, current, gone;
  } cases[] = {{"its table left the data model", 11, true, false, true},
               {"the data model was read again without it", 6, true, false, true},
               {"its field is removed", 12, true, false, true},
               {"its field is removed while the report runs", 12, false, true, true},
               {"its table left while the designer is on it", 11, true, true, false},
               {"its field is removed while the designer is on it", 12, true, true, false}};
  for (const Case& k : cases) {
    UIManager* d = NewReport("ORDERS.DB");
    ASSERT_TRUE(d) << k.what;
    FormMgr* f = FMrecord(d);
    const std::size_t before = bands(d).size();
    ReportBand* header = RMcreateBand(d);
    ASSERT_TRUE(header) << k.what;
    ASSERT_EQ(0, BandSetGroupField(header, f->dataModel, 1)) << k.what;
    ReportBand* footer = FMasBand(header->partnerBand);
    ASSERT_TRUE(footer) << k.what;
    ASSERT_EQ(before + 2, bands(d).size()) << k.what;
    // A table the data model does not hold stands for one that left it.
    TableLink* stray = FMcreateTableLink(session, Path("OTHER.DB").c_str());
    ASSERT_TRUE(stray) << k.what;
    if (k.code != 12) header->groupTable = footer->groupTable = stray;
    f->currentSelection = k.current ? static_cast<UIObject*>(header) : nullptr;
    if (!k.design) f->documentFlags &= ~kFMDocDesign;
    FOnotice n{};
    n.code = k.code;
    if (k.code == 12) n.object = header;
    FMnotify(d, &n);
    f->documentFlags |= kFMDocDesign;
    f->currentSelection = nullptr;
    const std::vector<ReportBand*> left = bands(d);
    if (k.gone) {
      EXPECT_EQ(before, left.size()) << k.what;
      for (ReportBand* b : left) EXPECT_NE(kBandGroup, b->bandKind) << k.what;
    } else {
      ASSERT_EQ(before + 2, left.size()) << k.what;
      EXPECT_EQ(kRangeRecords, header->rangeKind) << k.what;
      EXPECT_EQ(kRangeRecords, footer->rangeKind) << k.what;
      EXPECT_EQ(nullptr, header->groupTable) << k.what;
    }
    for (ReportBand* b : left) EXPECT_FALSE(b->objectFlags & kUIODeferred) << k.what;
    TLfreeTableLink(stray);
  }
}

TEST_F(BandNotices, APageBreaksDragOutlineIsItsLineAcrossThePageDrawnByInversion) {
  Orders("ORDERS.DB", 3);
  UIManager* d = NewReport("ORDERS.DB");
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  UIObject* brk = RMaddPageBreak(d, record->top + 200);
  ASSERT_TRUE(brk);
  // The document draws into a white bitmap of the screen's colours at its own scale, from the
  // paper's corner.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 80);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all{0, 0, 800, 80};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  UIMsetScaleFactors(d, 96, 96, 0);
  d->scrollX = d->scrollY = 0;
  HDC saved = d->dc;
  d->dc = dc;
  LongRect bounds;
  GlobalObjectBounds(brk, &bounds);
  LongPoint ends[2] = {{bounds.left, bounds.top}, {bounds.right, bounds.top}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, ends, ends, 2);
  ASSERT_LT(ends[0].y + 2, 80);
  ASSERT_LT(ends[1].x, 800);
  auto marked = [&](int* offLine) {
    int n = 0;
    *offLine = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 800; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (c == RGB(255, 255, 255)) continue;
        ++n;
        if (c != RGB(128, 0, 0) || std::abs(y - ends[0].y) > 1 || x < ends[0].x - 1 || x > ends[1].x + 1) ++*offLine;
      }
    return n;
  };
  const auto outline = UIop<UIOoutlineOp>(brk, kSlotOutline);
  int off = 0;
  outline(brk, 1);
  EXPECT_TRUE(brk->modeBits & kUIMOutline);
  const int shown = marked(&off);
  EXPECT_GE(shown, int(ends[1].x - ends[0].x)) << "a line across the page";
  EXPECT_EQ(0, off) << "dark red, at the break's top only";
  EXPECT_TRUE(static_cast<FormObj*>(brk)->selectState & kFOSelSelected) << "the dragged break is selected";
  outline(brk, 1);
  EXPECT_EQ(shown, marked(&off)) << "the state it is in draws nothing";
  outline(brk, 0);
  EXPECT_FALSE(brk->modeBits & kUIMOutline);
  EXPECT_EQ(0, marked(&off)) << "taken away again";
  d->dc = saved;
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
}  // namespace bandnotices_test
