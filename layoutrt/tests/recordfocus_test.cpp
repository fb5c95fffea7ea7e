// Record containers keep the focus on the same field of the same record while the table moves
// under them: record moves inside and past the rows, the tab order past a row's last field,
// posting, inserting, deleting and refreshing.
#include "datafixture.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/runmode.h"

namespace recordfocus_test {
using data_test::DataTest;

constexpr int kBeginEdit = 3078, kLock = 3080, kPost = 3094, kInsert = 3084, kDelete = 3085, kRefresh = 3104;

class RecordFocus : public DataTest {
 protected:
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name) {
    UIObject* o = add(parent, cls, name);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  static UIObject* unboundField(UIObject* page, LongRect at) {
    FormField* f = FFfield(placeAt(page, "Field", at, "Outside"));
    f->formFlags &= ~kFOSizeToFit;
    EXPECT_EQ(0, FFsetDisplayType(f, kFDEdit));
    return f;
  }
  static void fieldOf(FormRecord* r, LongRect at, const char* name, WORD column) {
    FormField* f = FFfield(placeAt(r, "Field", at, name));
    f->formFlags &= ~kFOSizeToFit;
    EXPECT_EQ(0, FFsetDisplayType(f, kFDEdit));
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = r->link;
    b.fieldNumber = column;
    EXPECT_EQ(0, FFdefineField(f, &b));
  }
  // A running form over `count` orders with a frame of five rows of an Id and a Name field.
  FormTable* runningFrame(int count) {
    Orders("ORDERS", count);
    d = Form("ORDERS");
    UIObject* page = FormPageAdd(d);
    auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {300, 300, 5300, 1800}, "Frame"));
    EXPECT_EQ(0, FormTableInsertColumns(t, 1, 2, 2000));
    auto* r = static_cast<FormRecord*>(placeAt(t, "Record", {0, 0, 5000, 300}, "Row"));
    r->recordFlags |= kFRTableRow;
    r->link = FMrecord(d)->dataModel;
    t->rowRecord = r;
    fieldOf(r, {105, 20, 1900, 280}, "Id", 1);
    fieldOf(r, {2210, 20, 4000, 280}, "Name", 2);
    // A field of the form outside the frame (not bound: it leaves the table where it is).
    outside = unboundField(page, {300, 2000, 2300, 2300});
    Run(d);
    for (FormRecord* c = t->rowRecord; c; c = c->nextCopy) rows.push_back(c);
    link = t->rowRecord->link;
    return t;
  }
  // A form over ten orders with a multi-record of the width given whose cells hold an Id and
  // a Name field (not running yet).
  FormMultiRecord* multirecordOver(std::int32_t width) {
    Orders("ORDERS", 10);
    d = Form("ORDERS");
    UIObject* page = FormPageAdd(d);
    auto* m = static_cast<FormMultiRecord*>(placeAt(page, "Multirecord", {300, 300, 300 + width, 300 + 2880}, "M"));
    EXPECT_NE(nullptr, m->master);
    if (!m->master) return nullptr;
    m->master->link = FMrecord(d)->dataModel;
    fieldOf(m->master, {50, 50, 1000, 300}, "Id", 1);
    fieldOf(m->master, {50, 350, 1000, 600}, "Name", 2);
    outside = unboundField(page, {300, 3500, 2300, 3800});
    return m;
  }
  // The cells of a running multi-record.
  void cellsOf(FormMultiRecord* m) {
    link = m->master->link;
    rows.clear();
    for (FormRecord* c = m->master; c; c = c->nextCopy) rows.push_back(c);
  }
  UIObject* active() const { return FMrecord(d)->activeObject; }
  // Where the focus is: the row of its copy and the name of its field.
  std::pair<std::int32_t, std::string> focus() const {
    UIObject* a = active();
    const FormRecord* r = a ? FRenclosingRecord(a) : nullptr;
    const FormField* f = a && FFisField(a) ? FFfield(a) : nullptr;
    const char* name = !f ? "" : f->binding.fieldNumber == 1 ? "Id" : "Name";
    return {r ? r->row : -1, name};
  }
  // What each row shows (the table is put back where it was).
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    const LONG was = link->windowRow;
    for (FormRecord* r : rows) out.push_back(FRopenRecord(r, 0) == 0 ? TextOf(link, 2) : "");
    FRopenRecord(rows[std::size_t(was)], 0);
    return out;
  }
  std::string current() {
    FRopenRecord(FRenclosingRecord(active()), 0);
    return TextOf(link, 2);
  }
  UIObject* nameIn(std::size_t row) { return rows[row]->first->next; }

  UIManager* d = nullptr;
  TableLink* link = nullptr;
  std::vector<FormRecord*> rows;
  UIObject* outside = nullptr;
};

std::vector<std::uint32_t> gScrolled;
std::uint32_t (*gPageNotify)(UIObject*, FOnotice*) = nullptr;
std::uint32_t pageNotice(UIObject* o, FOnotice* n) {
  if (n->code == 36) gScrolled.push_back(n->value);
  return gPageNotify(o, n);
}

TEST_F(RecordFocus, RecordMovesTakeTheFocusDownTheRowsAndScrollThemAtTheLast) {
  FormTable* t = runningFrame(10);
  ASSERT_EQ(5u, rows.size());
  ASSERT_EQ(0, KELmoveTo(d, nameIn(0), 1));
  for (int i = 1; i <= 4; ++i) {
    ASSERT_EQ(0, FDMdoAction(d, active(), kActDataNextRecord)) << i;
    EXPECT_EQ(std::make_pair(std::int32_t(i), std::string("Name")), focus()) << "the same field one row down";
    EXPECT_EQ(i, link->currentRow);
  }
  UIClassInfo* page = FindUIClassInfo("Page");
  gPageNotify = reinterpret_cast<std::uint32_t (*)(UIObject*, FOnotice*)>(page->ops[kFOSlotNotify]);
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(pageNotice);
  gScrolled.clear();
  // On the last row the rows scroll by one under the focus.
  const int rc = FDMdoAction(d, active(), kActDataNextRecord);
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(gPageNotify);
  ASSERT_EQ(0, rc);
  EXPECT_EQ((std::vector<std::uint32_t>{1}), gScrolled) << "notification 36: the rows scrolled by one";
  EXPECT_EQ(std::make_pair(4, std::string("Name")), focus());
  EXPECT_EQ("O6", current());
  EXPECT_EQ((std::vector<std::string>{"O2", "O3", "O4", "O5", "O6"}), shown());
  // Up again: the focus climbs the rows, then they scroll back.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(0, FDMdoAction(d, active(), kActDataPriorRecord)) << i;
  EXPECT_EQ(std::make_pair(0, std::string("Name")), focus());
  EXPECT_EQ("O1", current());
  // The set moves and the ends keep the focus on the field, in the row of the current record.
  ASSERT_EQ(0, FDMdoAction(d, active(), kActDataEnd));
  EXPECT_EQ("O10", current());
  EXPECT_EQ(link->windowRow, focus().first);
  EXPECT_EQ("Name", focus().second);
  ASSERT_EQ(0, FDMdoAction(d, active(), kActDataBegin));
  EXPECT_EQ(std::make_pair(0, std::string("Name")), focus());
  EXPECT_EQ("O1", current());
  ASSERT_EQ(0, FDMdoAction(d, active(), kActDataNextSet));
  EXPECT_EQ("O6", current());
  (void)t;
  FMdesignMode(d);
}

TEST_F(RecordFocus, TheTabOrderPastTheLastRowStepsTheTableAndEntersTheFirstField) {
  runningFrame(6);
  ASSERT_EQ(0, KELmoveTo(d, nameIn(0), 1));
  for (int i = 0; i < 4; ++i) ASSERT_EQ(0, FDMdoAction(d, active(), kActDataNextRecord));
  ASSERT_EQ(std::make_pair(4, std::string("Name")), focus());
  ASSERT_EQ(0, FDMdoAction(d, active(), kActFieldForward));
  EXPECT_EQ(std::make_pair(4, std::string("Id")), focus()) << "the first field of the row now showing O6";
  EXPECT_EQ("O6", current());
  EXPECT_EQ((std::vector<std::string>{"O2", "O3", "O4", "O5", "O6"}), shown());
  // Past the table's last record the focus turns back into the same row.
  ASSERT_EQ(0, FDMdoAction(d, active(), kActFieldForward));
  ASSERT_EQ(std::make_pair(4, std::string("Name")), focus());
  FDMdoAction(d, active(), kActFieldForward);
  EXPECT_EQ(std::make_pair(4, std::string("Name")), focus());
  EXPECT_EQ("O6", current());
  // Back from the first field of the first row the table steps back a record and enters the
  // row now showing it at its last field.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(0, FDMdoAction(d, active(), kActDataPriorRecord));
  ASSERT_EQ("O2", current());
  ASSERT_EQ(0, KELmoveTo(d, rows[0]->first, 1));
  ASSERT_EQ(0, FDMdoAction(d, active(), kActFieldBackward));
  EXPECT_EQ(std::make_pair(0, std::string("Name")), focus());
  EXPECT_EQ("O1", current());
  EXPECT_EQ((std::vector<std::string>{"O1", "O2", "O3", "O4", "O5"}), shown());
  FMdesignMode(d);
}

TEST_F(RecordFocus, AForwardMoveFromARowWithoutARecordAnswersEndOfTable) {
  runningFrame(2);
  ASSERT_NE(0, FRopenRecord(rows[2], 0)) << "row 2 shows no record";
  FRopenRecord(rows[0], 0);
  EXPECT_EQ(8706, FRmoveInContainer(rows[2], link, 1, 0, 1));
  EXPECT_EQ("O1", TextOf(link, 2)) << "nothing moved";
  // From the last record the focus cannot step into the empty row below.
  ASSERT_EQ(0, KELmoveTo(d, nameIn(1), 1));
  EXPECT_NE(0, FDMdoAction(d, active(), kActDataNextRecord));
  EXPECT_EQ(std::make_pair(1, std::string("Name")), focus());
  EXPECT_EQ("O2", current());
  FMdesignMode(d);
}
}  // namespace recordfocus_test

namespace recordfocus_test {
constexpr int kUnlock = 3081;
TEST_F(RecordFocus, PostingAChangedKeyKeepsTheFocusOnTheFieldOfTheRowNowShowingTheRecord) {
  runningFrame(10);
  ASSERT_EQ(0, FDMdoAction(d, d, kBeginEdit));
  ASSERT_EQ(0, KELmoveTo(d, nameIn(1), 1));
  ASSERT_EQ(0, FDMdoAction(d, active(), kLock));
  const LONG id = 20;
  ASSERT_EQ(0, FMfieldPut(link, 1, &id));
  // Order 2 becomes order 20, the last of the table: the rows end on it.
  ASSERT_EQ(0, FDMdoAction(d, active(), kPost));
  EXPECT_EQ(std::make_pair(4, std::string("Name")), focus());
  EXPECT_EQ(4, link->currentRow);
  EXPECT_EQ(20, LongOf(link, 1));
  // Now to the first place, the lock given up with the post.
  const LONG back = 0;
  ASSERT_EQ(0, FMfieldPut(link, 1, &back));
  ASSERT_EQ(0, FDMdoAction(d, active(), kUnlock));
  EXPECT_EQ(link->windowRow, focus().first);
  EXPECT_EQ("Name", focus().second);
  EXPECT_EQ(0, LongOf(link, 1));
  EXPECT_EQ("O2", current());
  EXPECT_EQ("O1", shown()[std::size_t(link->windowRow) + 1]) << "order 1 follows it";
  FMdesignMode(d);
}
}  // namespace recordfocus_test

namespace recordfocus_test {
// Deleting the last record leaves the row below the records empty: the focus goes up to the row
// of the record now current. Inserting and refreshing keep it on its row and field.
TEST_F(RecordFocus, DeletingInsertingAndRefreshingKeepTheFocusOnTheCurrentRecordsRow) {
  runningFrame(3);
  ASSERT_EQ(0, FDMdoAction(d, d, kBeginEdit));
  ASSERT_EQ(0, KELmoveTo(d, nameIn(2), 1));
  ASSERT_EQ(0, FDMdoAction(d, active(), kDelete));
  EXPECT_EQ((std::vector<std::string>{"O1", "O2", "", "", ""}), shown());
  EXPECT_EQ(std::make_pair(1, std::string("Name")), focus());
  EXPECT_EQ("O2", current());
  ASSERT_EQ(0, FDMdoAction(d, active(), kInsert));
  EXPECT_EQ(std::make_pair(1, std::string("Name")), focus());
  EXPECT_TRUE(link->recordState & TLR_NEW);
  ASSERT_EQ(0, FDMdoAction(d, active(), kActDataCancelRecord));
  ASSERT_EQ(0, FDMdoAction(d, active(), kRefresh));
  EXPECT_EQ(std::make_pair(1, std::string("Name")), focus());
  EXPECT_EQ("O2", current());
  FMdesignMode(d);
}
}  // namespace recordfocus_test

namespace recordfocus_test {
// Rebuilding the rows (a column added, fewer rows) keeps the current record and the focus on
// its field; with fewer rows than the record's row it shows on the last.
TEST_F(RecordFocus, RebuildingTheRowsKeepsTheFocusOnTheSameFieldOfTheSameRecord) {
  FormTable* t = runningFrame(10);
  ASSERT_EQ(0, KELmoveTo(d, nameIn(2), 1));
  ASSERT_EQ("O3", current());
  std::int16_t columns = 3;
  ASSERT_EQ(0, UIOputProperty(t, 210, &columns));
  rows.clear();
  for (FormRecord* c = t->rowRecord; c; c = c->nextCopy) rows.push_back(c);
  ASSERT_EQ(5u, rows.size());
  EXPECT_EQ(std::make_pair(2, std::string("Name")), focus());
  EXPECT_EQ("O3", current());
  EXPECT_EQ((std::vector<std::string>{"O1", "O2", "O3", "O4", "O5"}), shown());
  std::int16_t two = 2;
  ASSERT_EQ(0, UIOputProperty(t, 211, &two));
  rows.clear();
  for (FormRecord* c = t->rowRecord; c; c = c->nextCopy) rows.push_back(c);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(2, link->windowSize);
  EXPECT_EQ(std::make_pair(1, std::string("Name")), focus());
  EXPECT_EQ("O3", current());
  EXPECT_EQ((std::vector<std::string>{"O2", "O3"}), shown());
  ASSERT_EQ(0, FDMdoAction(d, active(), kActDataNextRecord));
  EXPECT_EQ("O4", current());
  // CurrentColumn in run mode puts the focus in that column of the same row.
  std::int16_t column = 1;
  ASSERT_EQ(0, UIOputProperty(t, 250, &column));
  EXPECT_EQ(std::make_pair(1, std::string("Id")), focus());
  column = 0;
  EXPECT_EQ(kRCIllegalValue, UIOputProperty(t, 250, &column));
  FMdesignMode(d);
}
}  // namespace recordfocus_test

namespace recordfocus_test {
TEST_F(RecordFocus, AMultirecordGridBuiltAgainKeepsTheFocusOnTheSameRecord) {
  FormMultiRecord* m = multirecordOver(5760);
  ASSERT_NE(nullptr, m);
  Run(d);
  cellsOf(m);
  ASSERT_EQ(4u, rows.size());
  ASSERT_EQ(0, KELmoveTo(d, nameIn(3), 1));
  ASSERT_EQ("O4", current());
  std::int16_t rowsOfGrid = 1;
  ASSERT_EQ(0, UIOputProperty(m, 211, &rowsOfGrid));
  cellsOf(m);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(std::make_pair(1, std::string("Name")), focus()) << "the last cell now";
  EXPECT_EQ("O4", current());
  EXPECT_EQ((std::vector<std::string>{"O3", "O4"}), shown());
  FMdesignMode(d);
}
}  // namespace recordfocus_test

namespace recordfocus_test {
// In a grid of 3 columns and 2 rows filled across, the copy of row 4 is the second cell of the
// second grid row; CurrentColumn and CurrentRow move the focus along its grid row and column.
TEST_F(RecordFocus, AMultirecordsCurrentColumnAndRowAreTheCellOfTheFocus) {
  FormMultiRecord* m = multirecordOver(8640);
  ASSERT_NE(nullptr, m);
  std::int16_t v = 3;
  ASSERT_EQ(0, UIOputProperty(m, 210, &v));
  v = 2;
  ASSERT_EQ(0, UIOputProperty(m, 211, &v));
  v = 1;
  ASSERT_EQ(0, UIOputProperty(m, 221, &v));
  EXPECT_EQ(kRCCannotAccess, UIOgetProperty(m, 250, &v)) << "in design";
  Run(d);
  cellsOf(m);
  ASSERT_EQ(6u, rows.size());
  ASSERT_EQ(0, KELmoveTo(d, nameIn(4), 1));
  std::int16_t column = 0, row = 0;
  ASSERT_EQ(0, UIOgetProperty(m, 250, &column));
  ASSERT_EQ(0, UIOgetProperty(m, 251, &row));
  EXPECT_EQ(2, column);
  EXPECT_EQ(2, row);
  v = 3;
  ASSERT_EQ(0, UIOputProperty(m, 250, &v));
  EXPECT_EQ(std::make_pair(5, std::string("Name")), focus());
  v = 1;
  ASSERT_EQ(0, UIOputProperty(m, 251, &v));
  EXPECT_EQ(std::make_pair(2, std::string("Name")), focus());
  EXPECT_EQ("O3", current());
  v = 0;
  EXPECT_EQ(kRCIllegalValue, UIOputProperty(m, 250, &v));
  v = 4;
  EXPECT_EQ(kRCIllegalValue, UIOputProperty(m, 250, &v));
  FMdesignMode(d);
}
}  // namespace recordfocus_test

namespace recordfocus_test {
// The focus going from a row being edited to another row commits the edit first and takes the
// other row's record; a row without a record is entered only right after the last record.
TEST_F(RecordFocus, EnteringAnotherRowCommitsTheEditedOneAndRowsPastTheLastRecordRefuse) {
  runningFrame(3);
  ASSERT_EQ(0, FDMdoAction(d, d, kBeginEdit));
  ASSERT_EQ(0, KELmoveTo(d, nameIn(0), 1));
  ASSERT_EQ(0, FDMdoAction(d, active(), kLock));
  ASSERT_EQ(0, FMfieldPut(link, 2, const_cast<char*>("Zed")));
  ASSERT_TRUE(link->recordState & TLR_LOCKED);
  ASSERT_EQ(0, KELmoveTo(d, nameIn(2), 1));
  EXPECT_EQ(std::make_pair(2, std::string("Name")), focus());
  EXPECT_FALSE(link->recordState & TLR_LOCKED) << "the edited record was committed";
  EXPECT_EQ("O3", current());
  EXPECT_EQ((std::vector<std::string>{"Zed", "O2", "O3", "", ""}), shown());
  // Row 4 lies two rows past the last record: refused, the focus and the table stay.
  EXPECT_EQ(8706, KELmoveTo(d, nameIn(4), 1));
  EXPECT_EQ(std::make_pair(2, std::string("Name")), focus());
  EXPECT_EQ("O3", current());
  FMdesignMode(d);
}
}  // namespace recordfocus_test

namespace recordfocus_test {
// The container itself entered by a script goes on into the first field of the row showing the
// current record, for a table frame and a multi-record alike; while its table is refreshed it
// refuses the focus; a click on it gives it the focus.
TEST_F(RecordFocus, EnteringTheContainerItselfGoesIntoTheCurrentRowsFirstField) {
  FormTable* t = runningFrame(10);
  ASSERT_EQ(5u, rows.size());
  ASSERT_EQ(0, KELmoveTo(d, nameIn(2), 1));
  ASSERT_EQ(0, KELmoveTo(d, outside, 2));
  ASSERT_EQ(outside, active());
  ASSERT_EQ(0, KELmoveTo(d, t, 2));
  EXPECT_EQ(std::make_pair(std::int32_t(2), std::string("Id")), focus()) << "the first field of the current row";
  ASSERT_EQ(0, KELmoveTo(d, outside, 2));
  link->recordState |= TLR_BRACKET;
  EXPECT_EQ(33092, KELmoveTo(d, t, 2)) << "while the table is refreshed";
  link->recordState &= ~DWORD(TLR_BRACKET);
  EXPECT_EQ(outside, active());
  kelBasicEvent click{};
  click.methodId = kEvMouseClick;
  click.target = UIOhandle(t);
  FMcallMethod(t, kEvMouseClick, &click);
  EXPECT_EQ(std::make_pair(std::int32_t(2), std::string("Id")), focus()) << "a click enters it";
  FMdesignMode(d);
}

TEST_F(RecordFocus, EnteringAMultirecordItselfGoesIntoTheCurrentCellsFirstField) {
  FormMultiRecord* m = multirecordOver(5760);
  ASSERT_NE(nullptr, m);
  Run(d);
  cellsOf(m);
  ASSERT_EQ(4u, rows.size());
  ASSERT_EQ(0, KELmoveTo(d, nameIn(3), 1));
  ASSERT_EQ(0, KELmoveTo(d, outside, 2));
  ASSERT_EQ(0, KELmoveTo(d, m, 2));
  EXPECT_EQ(std::make_pair(std::int32_t(3), std::string("Id")), focus());
  FMdesignMode(d);
}
}  // namespace recordfocus_test

namespace recordfocus_test {
// FieldRotate in the first of two columns takes the focus on to the second and moves the first
// column to the end; in the last column the frame passes it on and nothing moves.
TEST_F(RecordFocus, FieldRotateMovesTheFocusedColumnToTheEnd) {
  FormTable* t = runningFrame(10);
  ASSERT_EQ(5u, rows.size());
  ASSERT_EQ(0, KELmoveTo(d, rows[2]->first, 1));
  ASSERT_EQ(std::make_pair(std::int32_t(2), std::string("Id")), focus());
  const std::int32_t idLeft = rows[2]->first->left, nameLeft = rows[2]->first->next->left;
  EXPECT_EQ(0, FDMdoAction(d, active(), kActFieldRotate));
  EXPECT_EQ(std::make_pair(std::int32_t(2), std::string("Name")), focus()) << "the focus goes on";
  FormRecord* row = FRenclosingRecord(active());
  ASSERT_NE(nullptr, row);
  UIObject* id = row->first;
  UIObject* name = row->first->next;
  EXPECT_LT(name->left, id->left) << "the Id column stands after the Name column";
  EXPECT_EQ(idLeft, name->left);
  EXPECT_EQ(nameLeft, id->left);
  for (FormRecord* r : rows) EXPECT_EQ(idLeft, r->first->next->left) << "every row, row " << r->row;
  // The Id field now stands in the last column.
  ASSERT_EQ(0, KELmoveTo(d, id, 1));
  const std::int32_t movedName = name->left, movedId = id->left;
  FDMdoAction(d, active(), kActFieldRotate);
  EXPECT_EQ(std::make_pair(std::int32_t(2), std::string("Id")), focus());
  row = FRenclosingRecord(active());
  EXPECT_EQ(movedId, row->first->left) << "the last column stays";
  EXPECT_EQ(movedName, row->first->next->left);
  EXPECT_EQ(2u, t->columnCount);
  FMdesignMode(d);
}
}  // namespace recordfocus_test

namespace recordfocus_test {
// CurrentRow in run mode takes the focus to the same field of that row; ColumnWidth is the width
// of the focused field's column.
TEST_F(RecordFocus, CurrentRowTakesTheFocusToTheSameFieldOfThatRow) {
  FormTable* t = runningFrame(8);
  ASSERT_GE(rows.size(), 3u);
  ASSERT_EQ(0, KELmoveTo(d, nameIn(0), 2));
  std::int16_t row = 3;
  ASSERT_EQ(0, UIOputProperty(t, 251, &row));
  EXPECT_EQ(std::make_pair(2, std::string("Name")), focus());
  std::int16_t v = 0;
  ASSERT_EQ(0, UIOgetProperty(t, 251, &v));
  EXPECT_EQ(3, v);
  ASSERT_EQ(0, UIOgetProperty(t, 244, &v));
  EXPECT_EQ(t->edges[1] - t->edges[0], v) << "the Name column";
  std::int16_t column = 2;
  EXPECT_EQ(0, UIOputProperty(t, 250, &column)) << "in that column already";
  EXPECT_EQ(std::make_pair(2, std::string("Name")), focus());
  column = 1;
  ASSERT_EQ(0, UIOputProperty(t, 250, &column));
  EXPECT_EQ(std::make_pair(2, std::string("Id")), focus()) << "the same row";
  row = 99;
  EXPECT_EQ(kRCIllegalValue, UIOputProperty(t, 251, &row));
  FMdesignMode(d);
}
}  // namespace recordfocus_test

