// Moving through the records and fields of a view, the rows that fit, and the scroll bars:
// what the engine shows around the current record, never the whole table.
#include <cstring>

#include "tgfixture.h"

namespace navigate_test {

using namespace tablegrid;

LRESULT Send(TVWindow* v, UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(v->window, m, w, l); }

TEST_F(ViewTest, NextRecordAtTheEndAnswersEndOfTableAndStays) {
  Create("END.DB", 3);
  TVWindow* v = Open("END.DB");
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(3, v->rowsInView);
  EXPECT_EQ(0, Send(v, TVM_LAST_RECORD));
  EXPECT_EQ(3, CurrentId(v));
  EXPECT_EQ(2, v->currentRow);
  EXPECT_EQ(ZQE_EOF, Send(v, TVM_NEXT_RECORD));
  EXPECT_EQ(3, CurrentId(v));
  EXPECT_EQ(0, Send(v, TVM_PRIOR_RECORD));
  EXPECT_EQ(2, CurrentId(v));
  EXPECT_EQ(0, Send(v, TVM_FIRST_RECORD));
  EXPECT_EQ(ZQE_BOF, Send(v, TVM_PRIOR_RECORD));
  EXPECT_EQ(1, CurrentId(v));
}

TEST_F(ViewTest, FieldMovesWrapOnceIntoTheNextRecord) {
  Create("WRAP.DB", 2);
  TVWindow* v = Open("WRAP.DB");
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(3, v->columnCount);
  v->currentColumn = 2;
  EXPECT_EQ(0, Send(v, TVM_NEXT_FIELD));
  EXPECT_EQ(0, v->currentColumn);
  EXPECT_EQ(2, CurrentId(v));
  // At the last record the wrap finds no next record.
  v->currentColumn = 2;
  EXPECT_EQ(ZQE_EOF, Send(v, TVM_NEXT_FIELD));
  // Prior field from column 0 goes to the last column of the previous record.
  v->currentColumn = 0;
  EXPECT_EQ(0, Send(v, TVM_PRIOR_FIELD));
  EXPECT_EQ(2, v->currentColumn);
  EXPECT_EQ(1, CurrentId(v));
  v->currentColumn = 0;
  EXPECT_EQ(ZQE_BOF, Send(v, TVM_PRIOR_FIELD));
  // Every column unselectable: the skip is ignored and the move still happens.
  for (LONG i = 0; i < v->columnCount; ++i) v->columns[i].selectable = 0;
  v->currentColumn = 1;
  EXPECT_EQ(0, Send(v, TVM_NEXT_SELECTABLE));
  EXPECT_EQ(2, v->currentColumn);
}

TEST_F(ViewTest, ADialogParentSkipsAColumn) {
  Create("SKIP.DB", 2);
  TVWindow* v = Open("SKIP.DB", TV_STYLE_DIALOG);
  ASSERT_NE(nullptr, v);
  v->currentColumn = 0;
  skipColumn = 1;
  notices.clear();
  EXPECT_EQ(0, Send(v, TVM_NEXT_FIELD));
  skipColumn = -1;
  EXPECT_EQ(2, v->currentColumn);
  EXPECT_NE(notices.end(), std::find(notices.begin(), notices.end(), UINT(TVN_SKIP_FIELD)));
}

TEST_F(ViewTest, PageDownMovesByTheRowsLessOne) {
  Create("PAGE.DB", 30);
  // Ten rows: the client height of ten pitches and the heading band.
  TVWindow* v = Open("PAGE.DB", TV_STYLE_FORM, 400, 100);
  ASSERT_NE(nullptr, v);
  LONG height = Band(v) + 10 * Pitch(v) + Frame(v) + 2;
  SetWindowPos(v->window, nullptr, 0, 0, 400, height, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_EQ(10, v->rowsInView);
  EXPECT_EQ(0, Send(v, TVM_PAGE_DOWN));
  EXPECT_EQ(10, CurrentId(v));
  EXPECT_EQ(0, v->currentRow);
  EXPECT_EQ(0, Send(v, TVM_PAGE_DOWN));
  EXPECT_EQ(19, CurrentId(v));
  EXPECT_EQ(0, Send(v, TVM_PAGE_DOWN));
  EXPECT_EQ(28, CurrentId(v));
  // Near the end the last record becomes the last row.
  EXPECT_EQ(0, Send(v, TVM_PAGE_DOWN));
  EXPECT_EQ(30, CurrentId(v));
  EXPECT_EQ(9, v->currentRow);
  EXPECT_EQ(ZQE_EOF, Send(v, TVM_PAGE_DOWN));
  EXPECT_EQ(0, Send(v, TVM_PAGE_UP));
  EXPECT_EQ(21, CurrentId(v));
  // Home: the record number is 1 without the engine counting the records before it.
  static int counted = 0;
  counted = 0;
  Engine().getRecord = [](hZqeCur c, WORD l, BYTE* r, void* p) -> ZqeResult {
    if (p) ++counted;
    return ZqeGetRecord(c, l, r, p);
  };
  EXPECT_EQ(0, Send(v, TVM_FIRST_RECORD));
  EXPECT_EQ(1u, CurrentNumber(v));
  EXPECT_EQ(1, CurrentId(v));
  EXPECT_EQ(0, counted);
  // End: the number is the engine's again.
  EXPECT_EQ(0, Send(v, TVM_LAST_RECORD));
  EXPECT_EQ(30u, CurrentNumber(v));
}

TEST_F(ViewTest, ThreeRecordsInTenRowsShowThreeAndAFourthAddsARow) {
  Create("FEW.DB", 3);
  TVWindow* v = Open("FEW.DB", TV_STYLE_FORM, 400, 300);
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(3, v->rowsInView);
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path("FEW.DB").c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  ZqeInitRecord(c, rec.data());
  LONG id = 4;
  ZqePutField(c, 1, rec.data(), &id);
  ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  ZqeCloseCursor(&c);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(4, v->rowsInView);
}

TEST_F(ViewTest, RecordNumbersOnATableWithoutThemAreRefused) {
  Create("NONUM.DB", 5);
  TVWindow* v = Open("NONUM.DB");
  ASSERT_NE(nullptr, v);
  SHORT kind = v->link->cursorProps.seqNums;
  if (kind == 0 || kind == 1) {
    // The engine numbers this table's records: play a table without numbers.
    v->link->cursorProps.seqNums = -1;
  }
  LONG markerShow = v->markerShow;
  EXPECT_EQ(TV_NO_RECORD_NUMBERS, GoToRecordNumber(v, 3));
  EXPECT_EQ(markerShow, v->markerShow);  // the frame and marker stay as they were
  // A sequence number on such a table steps from the start.
  EXPECT_EQ(0, Send(v, TVM_GO_TO_SEQ_NO, 0, 3));
  EXPECT_EQ(3, CurrentId(v));
  v->link->cursorProps.seqNums = kind;
}

TEST_F(ViewTest, CellMovesCheckRowAndColumn) {
  Create("CELL.DB", 5);
  TVWindow* v = Open("CELL.DB");
  ASSERT_NE(nullptr, v);
  TVCellAddress a{v->rowsInView, 1};
  EXPECT_EQ(TV_BAD_ROW, Send(v, TVM_GO_TO_CELL, 0, (LPARAM)&a));
  a = {0, -1};
  EXPECT_EQ(TV_BAD_COLUMN, Send(v, TVM_GO_TO_CELL, 0, (LPARAM)&a));
  a = {2, 2};
  EXPECT_EQ(0, Send(v, TVM_GO_TO_CELL, 0, (LPARAM)&a));
  TVCellAddress now{};
  Send(v, TVM_GET_CELL, 0, (LPARAM)&now);
  EXPECT_EQ(2, now.row);
  EXPECT_EQ(2, now.column);
  EXPECT_EQ(3, CurrentId(v));
}

TEST_F(ViewTest, TextGettersWriteAtMostTheStatedSize) {
  Create("TEXT.DB", 2);
  TVWindow* v = Open("TEXT.DB");
  ASSERT_NE(nullptr, v);
  v->currentColumn = 2;  // Name: "N1"
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(1, Send(v, TVM_GET_FIELD_TEXT, 2, (LPARAM)buffer));
  EXPECT_STREQ("N", buffer);
  EXPECT_EQ('x', buffer[2]);
  EXPECT_EQ(2, Send(v, TVM_GET_FIELD_TEXT, WPARAM(-1), 0));  // the length only
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(2, Send(v, TVM_GET_FIELD_TEXT, WPARAM(-1), (LPARAM)buffer));  // writes nothing
  EXPECT_EQ('x', buffer[0]);
  EXPECT_EQ(2, Send(v, TVM_GET_FIELD_TEXT, 8, (LPARAM)buffer));
  EXPECT_STREQ("N1", buffer);
  std::memset(buffer, 'x', sizeof buffer);
  LONG length = LONG(std::strlen(v->logicalName));
  EXPECT_EQ(3, Send(v, TVM_GET_TABLE_NAME, 4, (LPARAM)buffer));
  EXPECT_EQ(0, buffer[3]);
  EXPECT_EQ('x', buffer[4]);
  EXPECT_EQ(length, Send(v, TVM_GET_TABLE_NAME, WPARAM(-1), 0));
  EXPECT_EQ(length, Send(v, TVM_GET_TABLE_NAME, WPARAM(-1), (LPARAM)buffer));
  EXPECT_EQ('x', buffer[4]);
}

TEST_F(ViewTest, ScrollBarsScaleLargeTables) {
  struct Case {
    int records;
    int low;
  } cases[] = {{40000, 0}, {30000, 1}};
  for (const Case& c : cases) {
    std::string name = "S" + std::to_string(c.records) + ".DB";
    std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG)};
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name.c_str(), fields, {{"", {1}}}));
    // Fill it fast in one batch.
    hZqeCur cur = 0;
    ASSERT_EQ(ZQE_OK,
              ZqeOpenTable(db, Path(name.c_str()).c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &cur));
    ZqeCursorProps p;
    ZqeGetCursorProps(cur, &p);
    std::vector<BYTE> rec(p.recBufSize);
    ZqeBeginBatch(cur);
    for (LONG id = 1; id <= c.records; ++id) {
      ZqeInitRecord(cur, rec.data());
      ZqePutField(cur, 1, rec.data(), &id);
      ASSERT_EQ(ZQE_OK, ZqeInsertRecord(cur, 0, rec.data()));
    }
    ZqeEndBatch(cur);
    ZqeCloseCursor(&cur);
    TVWindow* v = Open(name.c_str(), TV_STYLE_WINDOW, 400, 200);
    ASSERT_NE(nullptr, v);
    ASSERT_TRUE(v->link->cursorProps.seqNums == 0 || v->link->cursorProps.seqNums == 1);
    int low = -1, high = -1;
    GetScrollRange(v->window, SB_VERT, &low, &high);
    EXPECT_EQ(c.low, low) << c.records;
    EXPECT_EQ(c.records > 32767 ? 100 : c.records - v->rowsInView + 1, high) << c.records;
  }
}

}  // namespace navigate_test
