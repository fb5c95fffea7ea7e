// New records in the grid: edit buffers until posted, each post writing the record once.
#include "edittest.h"

namespace edit_test {

using namespace tablegrid;
namespace ui = vrplat::uidriver;

class NewRowTest : public EditTest {
 protected:
  // The records of a table file as the stock SQLite shell counts them.
  long SqlCount(const char* table) {
    std::string cmd = "sqlite3 '" + hostRoot + "/work/" + table + "' 'SELECT count(*) FROM records' 2>&1";
    testsupport::ChildRun shell = testsupport::RunShell(cmd);
    if (shell.answer == -1) return -1;
    return std::strtol(shell.output.c_str(), nullptr, 10);
  }

  // What the grid draws, row by row: the texts of the record-number, Id and Name cells.
  struct Row {
    std::string number, id, name;
    bool operator==(const Row&) const = default;
    friend void PrintTo(const Row& r, std::ostream* os) { *os << "{" << r.number << "|" << r.id << "|" << r.name << "}"; }
  };
  static inline TVWindow* drawing = nullptr;
  static inline std::map<std::pair<LONG, LONG>, std::string> drawn;
  static void Recorder(CellPaintRecord* c) {
    LONG row = TVRowAt(drawing, (c->cell.top + c->cell.bottom) / 2, false);
    LONG column = TVColumnAt(drawing, true, (c->cell.left + c->cell.right) / 2, false);
    drawn[{row, column}] = c->text ? c->text : "";
  }
  std::vector<Row> Drawn(TVWindow* v) {
    std::vector<CellRenderer> own;
    for (LONG i = 0; i < v->columnCount; ++i) {
      own.push_back(v->columns[i].dataRenderer);
      v->columns[i].dataRenderer = Recorder;
    }
    drawing = v;
    drawn.clear();
    for (HWND w = v->window; w && !IsWindowVisible(w); w = GetParent(w)) ShowWindow(w, SW_SHOWNA);
    InvalidateRect(v->window, nullptr, FALSE);
    vrplat::ui::ReadPixel(v->window, 0, 0);  // paints what is pending
    for (LONG i = 0; i < v->columnCount; ++i) v->columns[i].dataRenderer = own[size_t(i)];
    std::vector<Row> rows;
    for (LONG r = 0; r < v->rowsInView; ++r) {
      Row row;
      for (LONG i = 0; i < v->columnCount; ++i) {
        const std::string& t = drawn[{r, i}];
        if (v->columns[i].fieldNumber == 0) row.number = t;
        if (v->columns[i].fieldNumber == 1) row.id = t;
        if (v->columns[i].fieldNumber == 2) row.name = t;
      }
      rows.push_back(row);
    }
    return rows;
  }

  // A desktop table window over a keyed table of three records, in edit mode on record 2.
  TVWindow* OnSecondRecord(const char* table) {
    Create(table, 3);
    TVWindow* v = OpenOnDesk(table);
    ui::PressKey(VK_F9);
    ui::PressKey(VK_DOWN);
    EXPECT_EQ(2, CurrentId(v));
    return v;
  }
};

TEST_F(NewRowTest, InsertTypeAndDownPostsExactlyOneRecordDrawnWhereItWasInserted) {
  TVWindow* v = OnSecondRecord("INS.DB");
  ui::PressKey(VK_INSERT);
  EXPECT_EQ(3, SqlCount("INS.DB"));  // nothing is written before anything is typed
  EXPECT_EQ(DWORD(RS_INSERTED), v->viewFlags);
  // The new row stands where it was inserted, with the number of the record it goes before.
  EXPECT_EQ((std::vector<Row>{{"1", "1", "N1"}, {"2", "", ""}, {"3", "2", "N2"}, {"4", "3", "N3"}}), Drawn(v));
  ui::TypeText("7");
  ui::PressKey(VK_TAB);
  ui::TypeText("Seven");
  EXPECT_EQ(3, SqlCount("INS.DB"));
  // A field left shows what was typed, before the record is posted.
  std::vector<Row> typing = Drawn(v);
  ASSERT_EQ(4u, typing.size());
  EXPECT_EQ("7", typing[1].id);
  EXPECT_EQ("3", typing[2].number);
  ui::PressKey(VK_DOWN);
  // Posted; the record went to its key's place, the last, and Down passed it to a new row that
  // is not written either.
  EXPECT_EQ(4, SqlCount("INS.DB"));
  EXPECT_EQ(DWORD(RS_INSERTED | RS_APPENDED), v->viewFlags);
  EXPECT_EQ("Seven", StoredName("INS.DB", 7));
  EXPECT_EQ((std::vector<std::string>{"N1", "N2", "N3", "Seven"}), StoredTexts("INS.DB", 2));
}

// Each way of posting a new row writes it once; a post that keeps the lock holds the written
// record, and what is typed next changes that record, adding none.
TEST_F(NewRowTest, EachPostWritesTheNewRowOnceAndAKeptLockHoldsTheWrittenRecord) {
  struct Case {
    const char* name;
    WPARAM key;
    unsigned modifiers;
    bool locked;
  };
  const Case cases[] = {
      {"Shift+F5", VK_F5, ui::kShift, false},
      {"Ctrl+F5", VK_F5, ui::kControl, true},
      {"F9", VK_F9, 0, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string table = "POST" + std::to_string(++n) + ".DB";
    TVWindow* v = OnSecondRecord(table.c_str());
    ui::PressKey(VK_INSERT);
    ui::TypeText("9");
    ui::PressKey(VK_TAB);
    ui::TypeText("Nine");
    ui::PressKey(c.key, c.modifiers);
    EXPECT_EQ(4, SqlCount(table.c_str())) << c.name;
    EXPECT_EQ("Nine", StoredName(table.c_str(), 9)) << c.name;
    EXPECT_EQ(c.locked, v->pendingRecord != nullptr) << c.name;
    EXPECT_EQ(0u, v->viewFlags & RS_INSERTED) << c.name;
    if (!c.locked) continue;
    EXPECT_EQ(9, CurrentId(v)) << c.name;
    hZqeCur other = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, table.c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &other));
    ZqeCursorProps p;
    ZqeGetCursorProps(other, &p);
    std::vector<BYTE> rec(p.recBufSize);
    LONG id = 0;
    WORD blank = 0;
    while (id != 9 && ZqeGetNextRecord(other, 0, rec.data(), nullptr) == ZQE_OK) ZqeGetField(other, 1, rec.data(), &id, &blank);
    ASSERT_EQ(9, id);
    EXPECT_NE(ZQE_OK, ZqeGetRecord(other, ZQE_RLOCK_WRITE, nullptr, nullptr)) << "the view holds its lock";
    ZqeCloseCursor(&other);
    GoToColumn(v, NameColumn(v), false);
    ui::TypeText("Nein");
    ui::PressKey(VK_F5, ui::kShift);
    EXPECT_EQ(nullptr, v->pendingRecord);
    EXPECT_EQ(4, SqlCount(table.c_str()));
    EXPECT_EQ("Nein", StoredName(table.c_str(), 9));
  }
}

// A stored record being edited shows a field that was typed into and left, before the post.
TEST_F(NewRowTest, ALockedRecordShowsItsTypedFieldsBeforeThePost) {
  TVWindow* v = OnSecondRecord("LOCKED.DB");
  GoToColumn(v, NameColumn(v), false);
  ui::TypeText("Zed");
  ui::PressKey(VK_TAB, ui::kShift);
  ASSERT_NE(nullptr, v->pendingRecord);
  EXPECT_EQ("N2", StoredName("LOCKED.DB", 2));
  EXPECT_EQ((Row{"2", "2", "Zed"}), Drawn(v)[1]);
}

TEST_F(NewRowTest, EscapeGivesUpTheNewRowAndCtrlDelThenDeletesOnlyTheCurrentRow) {
  TVWindow* v = OnSecondRecord("ESC.DB");
  ui::PressKey(VK_INSERT);
  ui::PressKey(VK_ESCAPE);
  EXPECT_EQ(nullptr, v->pendingRecord);
  EXPECT_EQ(3, SqlCount("ESC.DB"));
  EXPECT_EQ(2, CurrentId(v));
  EXPECT_EQ((std::vector<Row>{{"1", "1", "N1"}, {"2", "2", "N2"}, {"3", "3", "N3"}}), Drawn(v));
  // Typed in and then given up: the first Escape takes back the field, the second the row.
  ui::PressKey(VK_INSERT);
  ui::TypeText("9");
  ui::PressKey(VK_ESCAPE);
  EXPECT_NE(nullptr, v->pendingRecord);
  ui::PressKey(VK_ESCAPE);
  EXPECT_EQ(nullptr, v->pendingRecord);
  EXPECT_EQ(3, SqlCount("ESC.DB"));
  ui::AddDialogRule({"", 24952}, {ui::PressButton(IDOK)});
  ui::PressKey(VK_DELETE, ui::kControl);
  EXPECT_EQ(2, SqlCount("ESC.DB"));
  EXPECT_EQ((std::vector<std::string>{"N1", "N3"}), StoredTexts("ESC.DB", 2));
  // Ctrl+Del on a new row gives up the row and deletes nothing stored.
  ui::PressKey(VK_INSERT);
  ui::PressKey(VK_DELETE, ui::kControl);
  EXPECT_EQ(nullptr, v->pendingRecord);
  EXPECT_EQ(2, SqlCount("ESC.DB"));
}

TEST_F(NewRowTest, ASecondInsertKeepsTheBlankRowOrPostsTheTypedOneAndNeverOverwrites) {
  TVWindow* v = OnSecondRecord("TWICE.DB");
  ui::PressKey(VK_INSERT);
  ui::PressKey(VK_TAB);
  ui::PressKey(VK_INSERT);  // still blank: the same new row, at its first field
  EXPECT_EQ(DWORD(RS_INSERTED), v->viewFlags);
  EXPECT_EQ(4, v->rowsInView);
  ui::TypeText("8");
  ui::PressKey(VK_TAB);
  ui::TypeText("Eight");
  ui::PressKey(VK_INSERT);  // typed in: posted, and another new row begins
  EXPECT_EQ(4, SqlCount("TWICE.DB"));
  EXPECT_EQ(DWORD(RS_INSERTED), v->viewFlags);
  ui::TypeText("9");
  ui::PressKey(VK_TAB);
  ui::TypeText("Nine");
  ui::PressKey(VK_UP);
  EXPECT_EQ(5, SqlCount("TWICE.DB"));
  EXPECT_EQ((std::vector<std::string>{"N1", "N2", "N3", "Eight", "Nine"}), StoredTexts("TWICE.DB", 2));
  // Leaving a blank new row by a click on another row closes it and lands on that row.
  ui::PressKey(VK_INSERT);
  EXPECT_EQ(5, SqlCount("TWICE.DB"));
  LONG row = v->currentRow + 1;
  ASSERT_LT(row, v->rowsInView);
  std::vector<Row> before = Drawn(v);
  RECT cell = CellRect(v, row, v->currentColumn, true);
  ui::Click(v->window, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  EXPECT_EQ(nullptr, v->pendingRecord);
  EXPECT_EQ(5, SqlCount("TWICE.DB"));
  EXPECT_EQ(std::atol(before[size_t(row)].id.c_str()), CurrentId(v));
}

TEST_F(NewRowTest, ADuplicateKeyIsRefusedAndTheRowStaysForCorrection) {
  TVWindow* v = OnSecondRecord("DUP.DB");
  ui::PressKey(VK_INSERT);
  ui::TypeText("3");
  ui::PressKey(VK_TAB);
  ui::TypeText("Again");
  ui::PressKey(VK_DOWN);
  EXPECT_EQ(3, SqlCount("DUP.DB"));
  ASSERT_NE(nullptr, v->pendingRecord);
  EXPECT_EQ(DWORD(RS_INSERTED | RS_CHANGED | RS_POST_FAILED), v->viewFlags);
  EXPECT_EQ("N3", StoredName("DUP.DB", 3));  // the record that holds the key is untouched
  EXPECT_EQ(int(ZQE_KEYVIOL), PostAndUnlock(v));  // the engine's key violation, each time
  EXPECT_EQ(3, SqlCount("DUP.DB"));
  ASSERT_NE(nullptr, v->pendingRecord);
  // The typed values are still there to be corrected.
  GoToColumn(v, NameColumn(v), false);
  char text[64] = "";
  GetCurrentFieldText(v, sizeof text, text);
  EXPECT_STREQ("Again", text);
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber == 1) GoToColumn(v, i, false);
  ui::TypeText("4");
  ui::PressKey(VK_DOWN);
  EXPECT_EQ(4, SqlCount("DUP.DB"));
  EXPECT_EQ("Again", StoredName("DUP.DB", 4));
  EXPECT_EQ("N3", StoredName("DUP.DB", 3));
}

TEST_F(NewRowTest, AnAppendedRowIsDrawnAfterTheLastAndOnAnEmptyTableAlone) {
  TVWindow* v = OnSecondRecord("APP.DB");
  ASSERT_EQ(0, AppendRecord(v));
  EXPECT_EQ(3, SqlCount("APP.DB"));
  EXPECT_EQ(3, v->currentRow);
  EXPECT_EQ((std::vector<Row>{{"1", "1", "N1"}, {"2", "2", "N2"}, {"3", "3", "N3"}, {"4", "", ""}}), Drawn(v));
  // Up from the blank appended row closes it and lands on the last record.
  ui::PressKey(VK_UP);
  EXPECT_EQ(nullptr, v->pendingRecord);
  EXPECT_EQ(3, CurrentId(v));
  EXPECT_EQ(3, SqlCount("APP.DB"));
  Create("NONE.DB", 0);
  TVWindow* empty = OpenOnDesk("NONE.DB");
  ui::PressKey(VK_F9);
  EXPECT_EQ(0, SqlCount("NONE.DB"));
  EXPECT_EQ((std::vector<Row>{{"1", "", ""}}), Drawn(empty));
  ui::TypeText("5");
  ui::PressKey(VK_DOWN);
  EXPECT_EQ(1, SqlCount("NONE.DB"));
}

}  // namespace edit_test
