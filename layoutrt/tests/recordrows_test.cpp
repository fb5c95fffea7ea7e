// Record containers of a running form over real tables: the rows a table frame builds for its
// height, each copy positioning the table on its own row, and painting that leaves the table
// where it was.
#include "datafixture.h"
#include "formexport.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/runmode.h"
#include "objsvc/scroll_forms.h"
#include "uidriver/uidriver.h"
#include "win32/sysinfo.h"

namespace recordrows_test {
using data_test::DataTest;

class RecordRows : public DataTest {
 protected:
  // A frame over the root of the form: a row record bound to it, holding a field of column 2.
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name) {
    UIObject* o = add(parent, cls, name);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  FormTable* frameOver(UIManager* d, std::int32_t height) {
    FormTable* t = frameWithRow(d, FormPageAdd(d), {300, 300, 5300, 300 + height}, 1, 3000, 300);
    nameField(t->rowRecord, {105, 20, 2105, 280});
    return t;
  }
  // A frame of columns of a width on the page, its row record of a height bound to the root.
  static FormTable* frameWithRow(UIManager* d, UIObject* page, LongRect at, std::uint32_t columns, std::int32_t width,
                                 std::int32_t rowHeight) {
    auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", at, "Frame"));
    EXPECT_EQ(0, FormTableInsertColumns(t, 1, columns, width));
    auto* r = static_cast<FormRecord*>(placeAt(t, "Record", {0, 0, 5000, rowHeight}, "Row"));
    r->recordFlags |= kFRTableRow;
    r->link = FMrecord(d)->dataModel;
    t->rowRecord = r;
    return t;
  }
  // A field showing the Name column of the record's link.
  static FormField* nameField(FormRecord* r, LongRect at) {
    FormField* f = FFfield(placeAt(r, "Field", at, "Name"));
    f->formFlags &= ~kFOSizeToFit;
    EXPECT_EQ(0, FFsetDisplayType(f, kFDEdit));
    f->frame = FormFrame{5, 0, 0};
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = r->link;
    b.fieldNumber = 2;
    EXPECT_EQ(0, FFdefineField(f, &b));
    return f;
  }
  // A running form over ten orders with a frame of five rows.
  FormTable* runningFrame(UIManager** d) {
    Orders("ORDERS", 10);
    *d = Form("ORDERS");
    FormTable* t = frameOver(*d, 1500);
    Run(*d);
    return FMrecord(*d)->runState & kFMRunMode ? t : nullptr;
  }
  static std::vector<FormRecord*> chain(FormTable* t) {
    std::vector<FormRecord*> out;
    for (FormRecord* r = t->rowRecord; r; r = r->nextCopy) out.push_back(r);
    return out;
  }
};

TEST_F(RecordRows, ATableFrameShowsOneRecordPerRowThatFits) {
  Orders("ORDERS", 10);
  UIManager* d = Form("ORDERS");
  FormTable* t = frameOver(d, 1500);
  Run(d);
  const std::vector<FormRecord*> rows = chain(t);
  // Rows of 300 twips from the top while they fit in the frame's inner height.
  ASSERT_GE(rows.size(), 3u);
  TableLink* link = t->rowRecord->link;
  EXPECT_EQ(LONG(rows.size()), link->windowSize) << "the link's window is the rows";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::int32_t(i), rows[i]->row);
    EXPECT_EQ(t->rowRecord, rows[i]->master);
    EXPECT_EQ(t->rowRecord->top + std::int32_t(i) * 300, rows[i]->top);
    ASSERT_NE(nullptr, rows[i]->first) << "each row holds its field";
  }
  for (std::size_t i : {std::size_t(2), std::size_t(1), std::size_t(0)}) {
    EXPECT_EQ(0, FRopenRecord(rows[i], 0));
    EXPECT_EQ("O" + std::to_string(i + 1), TextOf(link, 2)) << "row " << i;
  }
  // Painting visits every row and leaves the table on the row it was on.
  const LONG before = link->windowRow;
  LongRect all{0, 0, 20000, 20000};
  UIop<UIOdrawOp>(t, kSlotDraw)(t, &all);
  EXPECT_EQ(before, link->windowRow);
  EXPECT_EQ("O1", TextOf(link, 2));
  // Back in design only the row record is left.
  ASSERT_EQ(0, FMdesignMode(d));
  EXPECT_EQ(1u, chain(t).size());
}

TEST_F(RecordRows, ARowPastTheLastRecordShowsNone) {
  Orders("ORDERS", 2);
  UIManager* d = Form("ORDERS");
  FormTable* t = frameOver(d, 1500);
  Run(d);
  const std::vector<FormRecord*> rows = chain(t);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(0, FRopenRecord(rows[1], 0));
  EXPECT_EQ("O2", TextOf(t->rowRecord->link, 2));
  EXPECT_NE(0, FRopenRecord(rows[2], 0));
  EXPECT_TRUE(rows[2]->selectState & 0x400) << "the blank-record mark";
  EXPECT_EQ(0, FRopenRecord(rows[0], 0));
  EXPECT_FALSE(rows[0]->selectState & 0x400);
  EXPECT_EQ("O1", TextOf(t->rowRecord->link, 2));
}
TEST_F(RecordRows, ARunningFormPaintsTheRowsOfItsTable) {
  Orders("ORDERS", 10);
  UIManager* d = Form("ORDERS");
  FormTable* t = frameOver(d, 1500);
  t->gridColour = RGB(0, 0, 255);
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 200, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  HWND w = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  ASSERT_NE(nullptr, w);
  Run(d);
  InvalidateRect(w, nullptr, TRUE);
  MSG m;
  for (int i = 0; i < 50 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&m);
  UpdateWindow(w);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(vrplat::uidriver::SavePng(w, std::string(out ? out : ".") + "/form_tableframe_rows.png"));
  // Each row's field draws text: dark pixels inside every row's field box.
  const std::vector<FormRecord*> rows = chain(t);
  for (FormRecord* r : rows) {
    LongPoint p[2] = {{t->left + r->left + 105, t->top + r->top + 20}, {t->left + r->left + 1000, t->top + r->top + 250}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
    int dark = 0;
    for (int y = p[0].y; y < p[1].y; ++y)
      for (int x = p[0].x; x < p[1].x; ++x) dark += vrplat::uidriver::PixelAt(w, x, y) == RGB(0, 0, 0) ? 1 : 0;
    EXPECT_GT(dark, 5) << "row " << r->row;
    EXPECT_LT(dark, (p[1].x - p[0].x) * (p[1].y - p[0].y) / 3) << "text, not a dark box";
  }
  FMdesignMode(d);
  DestroyWindow(frame);
}
}  // namespace recordrows_test

namespace recordrows_test {
TEST_F(RecordRows, NextRecordOnTheLastRowScrollsTheRowsByOne) {
  UIManager* d = nullptr;
  FormTable* t = runningFrame(&d);
  ASSERT_NE(nullptr, t);
  const std::vector<FormRecord*> rows = chain(t);
  ASSERT_EQ(5u, rows.size());
  TableLink* link = t->rowRecord->link;
  UIObject* field = rows[0]->first;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0, FDMdoAction(d, field, kActDataNextRecord)) << i;
  EXPECT_EQ("O6", TextOf(link, 2));
  std::vector<std::string> shown;
  for (FormRecord* r : rows) {
    FRopenRecord(r, 0);
    shown.push_back(TextOf(link, 2));
  }
  EXPECT_EQ((std::vector<std::string>{"O2", "O3", "O4", "O5", "O6"}), shown);
  EXPECT_EQ(field, rows[4]->first) << "the objects moved with their records";
  // The frame's record properties are those of the copy showing the current record.
  std::int32_t n = 0;
  std::int16_t row = 0, blank = -1;
  ASSERT_EQ(0, UIOgetProperty(t, 146, &n));
  EXPECT_EQ(10, n) << "NRecords";
  ASSERT_EQ(0, UIOgetProperty(t, 147, &n));
  EXPECT_EQ(6, n) << "SeqNo";
  ASSERT_EQ(0, UIOgetProperty(t, 150, &n));
  EXPECT_EQ(5, n) << "RowNo";
  ASSERT_EQ(0, UIOgetProperty(t, 251, &row));
  EXPECT_EQ(5, row) << "CurrentRow";
  ASSERT_EQ(0, UIOgetProperty(t, 179, &blank));
  EXPECT_EQ(0, blank) << "BlankRecord";
  // Editing follows the form's edit mode; Refresh holds while the table is being refreshed.
  std::int16_t editing = -1, refresh = -1;
  ASSERT_EQ(0, UIOgetProperty(rows[4], 145, &editing));
  EXPECT_EQ(0, editing);
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, UIOgetProperty(t, 145, &editing));
  EXPECT_EQ(1, editing) << "Editing";
  ASSERT_EQ(0, FDMendEdit(d, 0));
  ASSERT_EQ(0, UIOgetProperty(t, 208, &refresh));
  EXPECT_EQ(0, refresh);
  layoutrt::linkRun(link).runState |= layoutrt::kRunGuard;
  ASSERT_EQ(0, UIOgetProperty(rows[4], 208, &refresh));
  layoutrt::linkRun(link).runState &= ~layoutrt::kRunGuard;
  EXPECT_EQ(1, refresh) << "Refresh";
  // FlyAway: the record left the range by being posted, not the table standing at an end.
  std::int16_t flyAway = -1;
  link->recordState |= TLR_EOF;
  ASSERT_EQ(0, UIOgetProperty(t, 82, &flyAway));
  link->recordState &= ~DWORD(TLR_EOF);
  EXPECT_EQ(0, flyAway);
  layoutrt::linkRun(link).runState |= layoutrt::kRunEndAfter;
  ASSERT_EQ(0, UIOgetProperty(t, 82, &flyAway));
  layoutrt::linkRun(link).runState &= ~layoutrt::kRunEndAfter;
  EXPECT_EQ(1, flyAway) << "FlyAway";
  // Back up past the top row: the rows scroll down again.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0, FDMdoAction(d, field, kActDataPriorRecord)) << i;
  EXPECT_EQ("O1", TextOf(link, 2));
  EXPECT_EQ(0, link->windowRow);
  FRopenRecord(rows[4], 0);
  EXPECT_EQ("O5", TextOf(link, 2));
  // A set move pages by the rows and keeps the row.
  FRopenRecord(rows[0], 0);
  ASSERT_EQ(0, FDMdoAction(d, field, kActDataNextSet));
  EXPECT_EQ("O6", TextOf(link, 2));
  EXPECT_EQ(0, link->windowRow);
  FRopenRecord(rows[4], 0);
  EXPECT_EQ("O10", TextOf(link, 2));
  FRopenRecord(rows[0], 0);
  ASSERT_EQ(0, FDMdoAction(d, field, kActDataPriorSet));
  EXPECT_EQ("O1", TextOf(link, 2));
  FMdesignMode(d);
}
}  // namespace recordrows_test

namespace recordrows_test {
TEST_F(RecordRows, TheVerticalBarMovesThroughTheTableAndItsThumbStandsForIt) {
  Orders("ORDERS", 10);
  UIManager* d = Form("ORDERS");
  FormTable* t = frameOver(d, 1500);
  Run(d);
  TableLink* link = t->rowRecord->link;
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  const ScrollOp bar = UIop<ScrollOp>(t, kSlotScrollBar);
  UIScrollBarRecord r{};
  r.code = kSBVertical | kSBSecondArrow;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0, bar(t, kSBVertical | 14, 0, 0, &r));
  EXPECT_EQ("O6", TextOf(link, 2)) << "the down arrow steps a record; the last row scrolls";
  EXPECT_EQ(4, link->windowRow);
  vrplat::TakeDebugOutput();
  r.code = kSBVertical | 6;
  EXPECT_EQ(0, bar(t, kSBVertical | 14, 0, 0, &r));
  const std::vector<std::string> said = vrplat::TakeDebugOutput();
  EXPECT_NE(said.end(), std::find(said.begin(), said.end(), "unknown scroll\r\n"));
  FMdesignMode(d);
}

// The thumb of the frame's bar stands where the current record is among the table's; it is
// hit and pressed there, and let go at the top or the bottom of the track it brings the first
// or the last record.
TEST_F(RecordRows, TheThumbShowsWhereTheTableIsAndDraggingItMovesTheTable) {
  Orders("ORDERS", 100);
  UIManager* d = Form("ORDERS");
  FormTable* t = frameOver(d, 1500);
  std::int16_t on = 1;
  ASSERT_EQ(0, UIOputProperty(t, 58, &on));
  Run(d);
  TableLink* link = t->rowRecord->link;
  FormMgr* f = FMrecord(d);
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  const ScrollOp bar = UIop<ScrollOp>(t, kSlotScrollBar);
  auto geometry = [&] {
    UIScrollBarRecord g{};
    bar(t, kSBVertical | 15, 0, 0, &g);
    return g;
  };
  auto toDocument = [&](std::int32_t x, std::int32_t y) {
    LongPoint px{x, y}, at{};
    UIop<UIMpointsOp>(d, kSlotPix2Pos)(d, &at, &px, 1);
    return at;
  };
  const UIScrollBarRecord first = geometry();
  EXPECT_EQ(0, first.thumbPosition) << "on the first record";
  for (int i = 0; i < 10; ++i) ASSERT_EQ(0, Action(d, kActDataNextSet, t->rowRecord));
  ASSERT_EQ("O51", TextOf(link, 2));
  const UIScrollBarRecord g = geometry();
  const std::int32_t track = g.bottom - g.top - 2 * g.arrow;
  EXPECT_NEAR(51 * (track - g.thumbLength) / 100, g.thumbPosition, 1) << "half-way down its track";
  const LongPoint thumb = toDocument(g.left + 2, g.top + g.arrow + g.thumbPosition + g.thumbLength / 2);
  ASSERT_EQ(kSBVertical | kSBThumb, std::uint32_t(bar(t, kSBVertical | 12, thumb.x, thumb.y, nullptr)));
  const LongPoint above = toDocument(g.left + 2, g.top + 1);
  EXPECT_EQ(kSBVertical | kSBPageBefore,
            std::uint32_t(bar(t, kSBVertical | 12, above.x, toDocument(0, g.top + g.arrow + 1).y, nullptr)));
  struct Drag {
    std::int32_t toY;
    const char* shows;
  };
  for (const Drag& drag : {Drag{g.top - 50, "O1"}, Drag{g.bottom + 50, "O100"}}) {
    const UIScrollBarRecord now = geometry();
    const LongPoint from = toDocument(now.left + 2, now.top + now.arrow + now.thumbPosition + now.thumbLength / 2);
    f->mouseObject = t;
    f->scrollHit = std::uint32_t(bar(t, kSBVertical | 12, from.x, from.y, nullptr));
    ASSERT_EQ(kSBVertical | kSBThumb, f->scrollHit);
    const LONG before = FMseqNo(link);
    FMscrolling(d, from, 0);
    EXPECT_EQ(before, FMseqNo(link)) << "pressing the thumb does not move the table";
    FMscrolling(d, toDocument(now.left + 2, drag.toY), 2);
    FormRecord* current = FRrecordCopyAt(t->rowRecord, link->currentRow);
    ASSERT_NE(nullptr, current);
    FRopenRecord(current, 0);
    EXPECT_EQ(drag.shows, TextOf(link, 2)) << "let go at " << drag.toY;
  }
  EXPECT_EQ(0, t->scrollY) << "the rows keep no offset of their own";
  FMdesignMode(d);
}

// Over eight records in five rows (a root's, and a detail's): down a record, a set on, then the
// page above the thumb and the first arrow come back to the first record, every row showing a
// record again; the thumb let go at the bottom goes to the last record.
TEST_F(RecordRows, ThePageAndArrowOfTheBarBringBackFullRows) {
  Orders("ORDERS", 8);
  Orders("MASTERS", 2);
  Lines("LINES", 2, 8);
  for (const bool detail : {false, true}) {
  UIManager* d = Form(detail ? "MASTERS" : "ORDERS");
  TableLink* lines = detail ? Detail(d, FMrecord(d)->dataModel, "LINES") : nullptr;
  FormTable* t = frameOver(d, 1500);
  std::int16_t on = 1;
  ASSERT_EQ(0, UIOputProperty(t, 58, &on)) << "the vertical bar";
  if (detail) {
    t->rowRecord->link = lines;
    FFfield(t->rowRecord->first)->binding.tableLink = lines;
    FFfield(t->rowRecord->first)->binding.fieldNumber = 3;
  }
  Run(d);
  TableLink* link = t->rowRecord->link;
  const std::string p = detail ? "L1." : "O";
  const WORD column = detail ? 3 : 2;
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  const ScrollOp bar = UIop<ScrollOp>(t, kSlotScrollBar);
  ASSERT_EQ(0, Action(d, kActDataNextRecord, t->rowRecord));
  ASSERT_EQ(0, Action(d, kActDataNextSet, t->rowRecord));
  EXPECT_EQ(7, FMseqNo(link));
  auto shown = [&] {
    std::vector<std::string> out;
    for (FormRecord* r : chain(t)) out.push_back(FRopenRecord(r, 0) == 0 ? TextOf(link, column) : "");
    return out;
  };
  UIScrollBarRecord r{};
  r.code = kSBVertical | kSBPageBefore;
  EXPECT_EQ(0, bar(t, kSBVertical | 14, 0, 0, &r));
  FRopenRecord(FRrecordCopyAt(t->rowRecord, link->currentRow), 0);
  EXPECT_EQ(p + "2", TextOf(link, column));
  r.code = kSBVertical | kSBFirstArrow;
  EXPECT_EQ(0, bar(t, kSBVertical | 14, 0, 0, &r));
  FRopenRecord(FRrecordCopyAt(t->rowRecord, link->currentRow), 0);
  EXPECT_EQ(p + "1", TextOf(link, column));
  EXPECT_EQ((std::vector<std::string>{p + "1", p + "2", p + "3", p + "4", p + "5"}), shown()) << detail;
  // The thumb let go below its track: the last record, a detail's as well (the link that
  // governs a row is the row's own).
  UIScrollBarRecord g{};
  bar(t, kSBVertical | 15, 0, 0, &g);
  LongPoint ends[2] = {{g.left + 2, g.top + g.arrow + g.thumbPosition + g.thumbLength / 2}, {g.left + 2, g.bottom + 50}};
  UIop<UIMpointsOp>(d, kSlotPix2Pos)(d, ends, ends, 2);
  FormMgr* f = FMrecord(d);
  f->mouseObject = t;
  f->scrollHit = std::uint32_t(bar(t, kSBVertical | 12, ends[0].x, ends[0].y, nullptr));
  ASSERT_EQ(kSBVertical | kSBThumb, f->scrollHit);
  FMscrolling(d, ends[0], 0);
  FMscrolling(d, ends[1], 2);
  FRopenRecord(FRrecordCopyAt(t->rowRecord, link->currentRow), 0);
  EXPECT_EQ(p + "8", TextOf(link, column)) << detail;
  FMdesignMode(d);
  }
}

// In a window, a step past the last row moves the rows' pixels up by a row and leaves only the
// row that came in to be painted; a set move paints them all.
TEST_F(RecordRows, AStepPastTheLastRowScrollsThePixelsAndPaintsOneRow) {
  Orders("ORDERS", 20);
  UIManager* d = Form("ORDERS");
  FormTable* t = frameOver(d, 1500);
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(frame);
  HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 0, nullptr);
  ASSERT_TRUE(window);
  if (!(FMrecord(d)->runState & kFMRunMode)) Run(d);
  UpdateWindow(window);
  const std::vector<FormRecord*> rows = chain(t);
  ASSERT_EQ(5u, rows.size());
  ASSERT_EQ(0, KELmoveTo(d, rows[4]->first, 1));
  UpdateWindow(window);
  RECT pending{};
  ASSERT_FALSE(GetUpdateRect(window, &pending, FALSE)) << "all painted";
  LongPoint pitch[2] = {{0, 0}, {0, rows[1]->top - rows[0]->top}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, pitch, pitch, 2);
  const int row = pitch[1].y - pitch[0].y;
  ASSERT_GT(row, 0);
  ASSERT_EQ(0, FDMdoAction(d, rows[4]->first, kActDataNextRecord));
  ASSERT_EQ("O6", TextOf(t->rowRecord->link, 2));
  ASSERT_TRUE(GetUpdateRect(window, &pending, FALSE));
  EXPECT_LE(pending.bottom - pending.top, 2 * row) << "the row that came in (and the focus moving onto it)";
  UpdateWindow(window);
  ASSERT_EQ(0, FDMdoAction(d, FMrecord(d)->activeObject, kActDataNextSet));
  ASSERT_TRUE(GetUpdateRect(window, &pending, FALSE));
  EXPECT_GE(pending.bottom - pending.top, 5 * row) << "a set of rows paints them all";
  FMdesignMode(d);
  DestroyWindow(frame);
}

// Rows past the last record draw none of their objects; when a set move brings records into
// them, their objects are painted again.
TEST_F(RecordRows, RowsThatShowedNoRecordArePaintedWhenRecordsComeIntoThem) {
  Orders("ORDERS", 8);
  UIManager* d = Form("ORDERS");
  FormTable* t = frameOver(d, 1500);
  t->colour = RGB(255, 255, 255);
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(frame);
  HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 0, nullptr);
  ASSERT_TRUE(window);
  if (!(FMrecord(d)->runState & kFMRunMode)) Run(d);
  // What the window shows once its queue is empty (a deferred update paints from it).
  auto settle = [&] {
    MSG msg;
    for (int i = 0; i < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
    UpdateWindow(window);
  };
  settle();
  const std::vector<FormRecord*> rows = chain(t);
  ASSERT_EQ(5u, rows.size());
  // The dark pixels inside each row's field (its text), away from the frame's edges.
  auto ink = [&] {
    std::vector<int> out;
    for (FormRecord* r : rows) {
      LongRect b;
      GlobalObjectBounds(r->first, &b);
      LongPoint corners[2] = {{b.left, b.top}, {b.right, b.bottom}};
      UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, corners, corners, 2);
      int n = 0;
      for (int y = corners[0].y + 3; y < corners[1].y - 3; ++y)
        for (int x = corners[0].x + 1; x < corners[1].x - 1; ++x)
          if (GetRValue(vrplat::uidriver::PixelAt(window, x, y)) < 0x80) ++n;
      out.push_back(n);
    }
    return out;
  };
  ASSERT_EQ(0, KELmoveTo(d, rows[0]->first, 1));
  ASSERT_EQ(0, FDMdoAction(d, rows[0]->first, kActDataNextRecord));
  ASSERT_EQ(0, FDMdoAction(d, FMrecord(d)->activeObject, kActDataNextSet));
  ASSERT_EQ("O7", TextOf(t->rowRecord->link, 2));
  settle();
  std::vector<int> shown = ink();
  EXPECT_GT(shown[2], 0) << "the last record's row";
  EXPECT_EQ(0, shown[3]) << "the rows after the last record show none";
  EXPECT_EQ(0, shown[4]);
  ASSERT_EQ(0, FDMdoAction(d, FMrecord(d)->activeObject, kActDataPriorSet));
  ASSERT_EQ("O2", TextOf(t->rowRecord->link, 2));
  settle();
  shown = ink();
  for (int k = 0; k < 5; ++k) EXPECT_GT(shown[std::size_t(k)], 0) << "row " << k << " shows its record";
  FMdesignMode(d);
  DestroyWindow(frame);
}

// A record is the scope its objects bind in (a copy as well as the master) and, for a search of
// the data-bound objects, the object found in its place; the copies are passed over.
TEST_F(RecordRows, ARecordIsTheBindingScopeOfItsObjectsAndWhatASearchFinds) {
  UIManager* d = nullptr;
  FormTable* t = runningFrame(&d);
  ASSERT_NE(nullptr, t);
  const std::vector<FormRecord*> rows = chain(t);
  ASSERT_EQ(5u, rows.size());
  TableLink* link = t->rowRecord->link;
  FOnotice scope{nullptr, 0, 0, nullptr, 13};
  EXPECT_EQ(0x100u, FOnotify(rows[0], &scope)) << "a bound master";
  EXPECT_EQ(static_cast<UIObject*>(rows[0]), scope.object);
  EXPECT_EQ(link, scope.link);
  scope = FOnotice{nullptr, 0, 0, nullptr, 13};
  EXPECT_EQ(0x80u, FOnotify(rows[2], &scope)) << "a copy";
  EXPECT_EQ(static_cast<UIObject*>(rows[2]), scope.object);
  // The search from the frame finds the row record, then, asked again, nothing more.
  FOnotice found{nullptr, 0, 0, nullptr, 5};
  FOnotify(t, &found);
  EXPECT_EQ(static_cast<UIObject*>(rows[0]), found.object);
  EXPECT_EQ(link, found.link);
  found.link = nullptr;
  FOnotify(t, &found);
  EXPECT_EQ(nullptr, found.object) << "the copies are passed over";
  // Unbound, the record says so.
  FMdesignMode(d);
  t->rowRecord->link = nullptr;
  scope = FOnotice{nullptr, 0, 0, nullptr, 13};
  EXPECT_EQ(0x900u, FOnotify(t->rowRecord, &scope));
}

TEST(RecordThumb, TheThumbIsTheShareOfTheRowsAndAtLeastTenPixels) {
  const struct {
    std::int32_t track, window, records, position, length, at;
  } cases[] = {
      {2000, 10, 1000, 500, 20, 990},       // a hundredth of the track; half way along the rest
      {300, 10, 1000, 1, 10, 0},            // at least 10 pixels; the first record at the top
      {300, 10, 1000, 1000, 10, 291},       // past the last: the end of the free track
      {60000, 20, 100000000, 50000000, 10, 29995},  // products beyond 32 bits
  };
  for (const auto& c : cases) {
    std::int32_t length = -1, at = -1;
    FormTableThumb(c.track, c.window, c.records, c.position, &length, &at);
    EXPECT_EQ(c.length, length) << c.records;
    EXPECT_EQ(c.at, at) << c.records;
  }
}
}  // namespace recordrows_test

namespace recordrows_test {
TEST_F(RecordRows, AMultirecordShowsARecordPerCellAndStepsPastItsLastGridRow) {
  Orders("ORDERS", 10);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  auto* m = static_cast<FormMultiRecord*>(placeAt(page, "Multirecord", {300, 300, 300 + 5760, 300 + 2880}, "M"));
  ASSERT_NE(nullptr, m->master);
  m->master->link = FMrecord(d)->dataModel;
  nameField(m->master, {50, 50, 1500, 300});
  Run(d);
  std::vector<FormRecord*> cells;
  for (FormRecord* r = m->master; r; r = r->nextCopy) cells.push_back(r);
  ASSERT_EQ(4u, cells.size());
  TableLink* link = m->master->link;
  EXPECT_EQ(4, link->windowSize);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(0, FRopenRecord(cells[i], 0));
    EXPECT_EQ("O" + std::to_string(i + 1), TextOf(link, 2)) << "cell " << i;
  }
  FRopenRecord(cells[0], 0);
  // MoveDown from the last grid row has no cell below: the table steps a record instead.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, FDMdoAction(d, cells[0]->first, kActDataNextRecord));
  EXPECT_EQ(3, link->windowRow);
  EXPECT_EQ(0, UIop<UICrecordActionOp>(m, kSlotRecordAction)(m, cells[3], kActMoveDown));
  EXPECT_EQ("O5", TextOf(link, 2));
  EXPECT_EQ(3, link->windowRow) << "the window followed";
  FRopenRecord(cells[0], 0);
  EXPECT_EQ("O2", TextOf(link, 2));
  FMdesignMode(d);
}
}  // namespace recordrows_test

namespace recordrows_test {
TEST_F(RecordRows, TheTabOrderGoesOnIntoTheNextRow) {
  UIManager* d = nullptr;
  FormTable* t = runningFrame(&d);
  ASSERT_NE(nullptr, t);
  const std::vector<FormRecord*> rows = chain(t);
  ASSERT_EQ(5u, rows.size());
  const auto action = UIop<UICrecordActionOp>(t, kSlotRecordAction);
  EXPECT_EQ(0, action(t, rows[1], kActFieldForward));
  EXPECT_EQ(rows[2]->first, FMrecord(d)->activeObject) << "the next row's first field";
  EXPECT_EQ(2, t->rowRecord->link->currentRow) << "arriving made its record current";
  EXPECT_EQ(0, action(t, rows[2], kActFieldBackward));
  EXPECT_EQ(rows[1]->first, FMrecord(d)->activeObject);
  // Past the last row the table steps a record and the rows scroll; before the first it steps back.
  EXPECT_EQ(0, action(t, rows[4], kActFieldForward));
  EXPECT_EQ(rows[4]->first, FMrecord(d)->activeObject);
  EXPECT_EQ("O6", TextOf(t->rowRecord->link, 2));
  EXPECT_EQ(0, action(t, rows[0], kActFieldBackward));
  EXPECT_EQ(rows[0]->first, FMrecord(d)->activeObject);
  EXPECT_EQ("O1", TextOf(t->rowRecord->link, 2));
  EXPECT_EQ(kUINotHandled, action(t, rows[1], kActMoveDown));
  EXPECT_EQ(0, action(t, nullptr, kActMoveTopLeft));
  EXPECT_EQ(rows[0]->first, FMrecord(d)->activeObject);
  FMdesignMode(d);
}
}  // namespace recordrows_test

namespace recordrows_test {
// A running form's text: a table frame's row record is one line, its objects in column order
// whatever their height within the row, and the copies of the other rows write nothing; a
// Record outside a table frame leaves its objects where they stand, a line each here.
TEST_F(RecordRows, ATableFramesRowIsOneLineOfTextWithItsCellsInColumnOrder) {
  Orders("ORDERS", 10);
  UIManager* d = Form("ORDERS");
  UIObject* page = FormPageAdd(d);
  FormTable* t = frameWithRow(d, page, {300, 300, 6300, 2700}, 2, 2500, 700);
  FormRecord* row = t->rowRecord;
  // The name stands in the second column, lower in the row than the number in the first.
  nameField(row, {2710, 400, 4600, 650});
  FormField* id = nameField(row, {105, 20, 2000, 270});
  id->binding.fieldNumber = 1;
  auto* plain = static_cast<FormRecord*>(placeAt(page, "Record", {300, 4000, 6300, 5000}, "Plain"));
  plain->link = FMrecord(d)->dataModel;
  nameField(plain, {2710, 400, 4600, 650});
  FormField* plainId = nameField(plain, {105, 20, 2000, 270});
  plainId->binding.fieldNumber = 1;
  Run(d);
  ASSERT_TRUE(FMrecord(d)->runState & kFMRunMode);
  ASSERT_GE(chain(t).size(), 3u) << "the frame shows several rows";
  std::string out;
  ASSERT_EQ(0, layoutrt::FMpageTextLines(d, page, out));
  std::vector<std::vector<std::string>> lines;
  std::string word;
  std::vector<std::string> words;
  for (char c : out) {
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (c == '\n' && !words.empty()) {
        lines.push_back(words);
        words.clear();
      }
    } else {
      word += c;
    }
  }
  const std::vector<std::vector<std::string>> expected{{"1", "O1"}, {"1"}, {"O1"}};
  EXPECT_EQ(expected, lines) << out;
  FMdesignMode(d);
}
}  // namespace recordrows_test
