// Block selections, their clipboard renderings, deleting selected records, and pasting
// delimited text from other programs, over the real engine.
#include <cstring>

#include "coresvc/dberrtext.h"
#include "tgedit.h"
#include "tgfixture.h"
#include "tgselect.h"

namespace clipboard_test {

using namespace tablegrid;
namespace ui = vrplat::uidriver;

class ClipTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ZqeSetRetryPeriod(0);
    VNMregisterEngineErr(desk->window());
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "TGP7";  // class index 7: the desktop's table frame
    RegisterClassA(&wc);
  }
  void TearDown() override {
    for (HWND w : windows)
      if (IsWindow(w)) DestroyWindow(w);
    windows.clear();
    if (frame) DestroyWindow(frame);
    UnregisterClassA("TGP7", nullptr);
    ViewTest::TearDown();
  }
  static LRESULT WINAPI FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == 1729) deletedNotice = LONG(lp);
    return DefWindowProcA(w, m, wp, lp);
  }

  // A desktop table window in a table frame.
  TVWindow* OpenInFrame(const char* table) {
    frame = CreateWindowExA(0, "TGP7", "", WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
    return BindChild(frame, table);
  }

  void PutText(const char* text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::strcpy(static_cast<char*>(GlobalLock(h)), text);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
  }



  HWND frame = nullptr;
  static inline LONG deletedNotice = 0;
};

// The view's own block: a header of the selected columns, then per record a flag byte and
// the raw value of each column with a fixed-size value.
TEST_F(ClipTest, TheNativeBlockDescribesTheColumnsAndFlagsBlanks) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Price", ZQE_FLD_BCD, 10, 0),
                                      testsupport::ZqeField("Notes", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO)};
  fields[1].units2 = 2;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NATIVE.DB", fields, {{"", {1}}}, {{"1", "", ""}, {"2", "", ""}}));
  TVWindow* v = Open("NATIVE.DB");
  // The first record's price goes in through the view.
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, LockRecord(v));
  ASSERT_EQ(0, StoreFieldText(v, 2, "2.5"));
  v->viewFlags |= RS_CHANGED;
  ASSERT_EQ(0, EndEdit(v));
  ASSERT_EQ(0, SelectAll(v));
  EXPECT_EQ(4, v->selectionMode);
  std::string text;
  std::vector<BYTE> block;
  ASSERT_TRUE(RenderSelection(v, text, block));
  auto word = [&](size_t at) { return WORD(block[at] | block[at + 1] << 8); };
  ASSERT_GE(block.size(), 6u + 3 * 38);
  EXPECT_EQ(3, word(0));
  DWORD records = 0;
  std::memcpy(&records, &block[2], 4);
  EXPECT_EQ(2u, records);
  EXPECT_STREQ("Price", reinterpret_cast<const char*>(&block[6 + 38]));
  EXPECT_EQ(7, word(6 + 38 + 32));        // BCD is described as a number
  EXPECT_EQ(0, word(6 + 2 * 38 + 36));    // a memo has no fixed-size value
  EXPECT_EQ(22, word(6 + 2 * 38 + 34));
  WORD idSize = word(6 + 36), priceSize = word(6 + 38 + 36);
  size_t at = 6 + 3 * 38;
  // Record 1: both values present; record 2: the price is blank (flag 1, no value).
  EXPECT_EQ(0, block[at]);
  at += 1 + idSize;
  EXPECT_EQ(0, block[at]);
  at += 1 + priceSize;
  EXPECT_EQ(0, block[at]);
  at += 1 + idSize;
  EXPECT_EQ(1, block[at]);
  EXPECT_EQ(at + 1, block.size());  // nothing of the memo, nothing after the flag
  EXPECT_EQ("1\t2.50\t<BLOB Memo>\r\n2\t \t<BLOB Memo>", text);
}

TEST_F(ClipTest, CopyingWholeColumnsPutsNoPictureOnTheClipboard) {
  Create("COLS.DB", 3);
  TVWindow* v = Open("COLS.DB");
  struct Case {
    const char* name;
    std::function<void()> select;
    LONG mode;
    bool bitmap;
  } cases[] = {
      {"columns", [&] { ToggleColumn(v, v->columnCount - 1); }, 2, false},
      {"everything", [&] { SelectAll(v); }, 4, true},
      {"record", [&] { SelectRecord(v); }, 3, true},
  };
  for (const Case& c : cases) {
    ClearSelection(v);
    c.select();
    EXPECT_EQ(c.mode, v->selectionMode) << c.name;
    ASSERT_EQ(1, CopySelection(v)) << c.name;
    EXPECT_EQ(c.bitmap, IsClipboardFormatAvailable(CF_BITMAP) != 0) << c.name;
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << c.name;
    EXPECT_TRUE(IsClipboardFormatAvailable(NativeClipboardFormat())) << c.name;
  }
}

// The clipboard commands also come as WM_COMMAND from menus and accelerators; id 65535 and the
// ids below the command range do nothing.
TEST_F(ClipTest, MenuCommandsCopyTheSelection) {
  Create("MENU.DB", 2);
  TVWindow* v = Open("MENU.DB");
  auto clipboardText = [] {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      text = static_cast<const char*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
  };
  auto emptyClipboard = [] {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
  };
  ASSERT_EQ(0, SelectAll(v));
  for (WPARAM ignored : {MAKEWPARAM(65535, 0), MAKEWPARAM(7432, 0)}) {
    emptyClipboard();
    EXPECT_EQ(0, SendMessageA(v->window, WM_COMMAND, ignored, 0));
    EXPECT_EQ("", clipboardText());
  }
  EXPECT_EQ(2u, Count("MENU.DB"));
  emptyClipboard();
  EXPECT_EQ(0, SendMessageA(v->window, WM_COMMAND, MAKEWPARAM(30652, 0), 0));
  EXPECT_EQ("1\tN1\r\n2\tN2", clipboardText());
}

TEST_F(ClipTest, DeleteRecordWithARecordBlockOnlyHints) {
  Create("HINT.DB", 3);
  TVWindow* v = Open("HINT.DB");
  SendMessageA(v->window, TV_MENU_COMMAND, 7394, 0);
  ASSERT_EQ(0, SelectRecord(v));
  EXPECT_EQ(3, v->selectionMode);
  EXPECT_EQ(1, ExecuteTableViewCommand(v, 7432));
  EXPECT_EQ(3u, Count("HINT.DB"));
  EXPECT_EQ(3, v->selectionMode);
}

TEST_F(ClipTest, DeletingSelectedRecordsAsksAboutOneLockedInThisSession) {
  Create("SEL.DB", 3);
  TVWindow* v = OpenInFrame("SEL.DB");
  // Another cursor of this session holds record 2.
  hZqeCur other = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "SEL.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &other));
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(other, 0, nullptr, nullptr));
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(other, ZQE_RLOCK_WRITE, nullptr, nullptr));
  SendMessageA(v->window, TV_MENU_COMMAND, 7394, 0);
  ASSERT_EQ(0, SelectAll(v));
  vrplat::headless::TakeMessageBoxLog();
  vrplat::headless::AddMessageBoxRule("already locked in this session", "", IDIGNORE);
  deletedNotice = 0;
  SendMessageA(v->window, TV_MENU_COMMAND, 30654, 0);
  auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(UINT(MB_ABORTRETRYIGNORE), boxes[0].type & 0x0F);
  EXPECT_EQ(std::vector<std::string>{"N2"}, StoredTexts("SEL.DB", 2));
  EXPECT_EQ(-2, deletedNotice);  // the skipped record is not counted
  EXPECT_EQ(0, v->selectionMode);
  ZqeCloseCursor(&other);
}

// ---- Paste ------------------------------------------------------------------------------------------
// A move with Shift held grows the field selection from the cell it started in; a plain move
// clears it. Messages 1305 and 1306 go to a cell and leave the next move extending; 1306's own
// moves extend already. Neither selects while a record is locked.
TEST_F(ClipTest, ShiftedMovesAndTheCellMessagesGrowTheSelection) {
  Create("SEL.DB", 5);
  TVWindow* v = Open("SEL.DB");
  ASSERT_NE(nullptr, v);
  SetFocus(v->window);
  const LONG column = v->currentColumn;
  ui::PressKey(VK_DOWN, ui::kShift);
  ui::PressKey(VK_DOWN, ui::kShift);
  EXPECT_EQ(3, CurrentId(v));
  EXPECT_EQ(1, v->selectionMode);
  EXPECT_EQ(0, v->extendSelection);
  EXPECT_TRUE(v->selectedColumns[column]);
  ui::PressKey(VK_DOWN);
  EXPECT_EQ(4, CurrentId(v));
  EXPECT_EQ(0, v->selectionMode);

  // 1306 from record 4 to record 2 and the last column: a block of three records.
  const LONG last = v->columnCount - 1;
  EXPECT_EQ(0, SendMessageA(v->window, TVM_EXTEND_TO_CELL, WPARAM(last), 2));
  EXPECT_EQ(2, CurrentId(v));
  EXPECT_EQ(last, v->currentColumn);
  EXPECT_NE(0, v->selectionMode);
  EXPECT_TRUE(v->selectedColumns[last]);
  EXPECT_EQ(1, v->extendSelection);
  // 1305 goes there without selecting, and the move after it extends.
  EXPECT_EQ(0, SendMessageA(v->window, TVM_SELECT_TO_CELL, WPARAM(column), 5));
  EXPECT_EQ(5, CurrentId(v));
  EXPECT_EQ(0, v->selectionMode);
  EXPECT_EQ(1, v->extendSelection);
  EXPECT_EQ(0, SendMessageA(v->window, TVM_PRIOR_RECORD, 0, 0));
  EXPECT_EQ(1, v->selectionMode);
  EXPECT_EQ(0, v->extendSelection);

  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, LockRecord(v));
  EXPECT_EQ(TV_SELECT_WHILE_LOCKED, SendMessageA(v->window, TVM_SELECT_TO_CELL, WPARAM(column), 1));
  EXPECT_EQ(4, CurrentId(v));
}

// Message 1350 is a table frame's: with the record locked it visits every column's editor and
// comes back to the column it started in; other views answer 0 and lock nothing.
TEST_F(ClipTest, EveryEditorOfATableFrameIsToldInTurn) {
  Create("ALL.DB", 2);
  TVWindow* window = Open("ALL.DB");
  ASSERT_EQ(0, BeginEdit(window));
  EXPECT_EQ(0, SendMessageA(window->window, TVM_SEND_TO_ALL_EDITORS, 7, 0));
  EXPECT_EQ(nullptr, window->pendingRecord);
  TVWindow* frame = Open("ALL.DB", TV_STYLE_FORM);
  ASSERT_NE(nullptr, frame);
  ASSERT_EQ(0, BeginEdit(frame));
  const LONG start = frame->currentColumn;
  EXPECT_EQ(0, SendMessageA(frame->window, TVM_SEND_TO_ALL_EDITORS, 7, 0));
  EXPECT_NE(nullptr, frame->pendingRecord);
  EXPECT_EQ(start, frame->currentColumn);
  EXPECT_NE(nullptr, frame->child);
  EXPECT_EQ(1u, frame->displayFlags & TV_DISPLAY_DRAWING);
}

TEST_F(ClipTest, DelimitedTextParsesIntoRowsAndCells) {
  struct Case {
    const char* text;
    LONG rows, columns;
    std::vector<std::vector<const char*>> cells;  // "~" for a missing cell
  } cases[] = {
      {"a\tb", 1, 2, {{"a", "b"}}},
      {"a\r\nb\r\n", 2, 1, {{"a"}, {"b"}}},  // the trailing line end adds no row
      {"a\tb\r\nc\t", 2, 2, {{"a", "b"}, {"c", ""}}},
      {"a\tb\tc\r\nd", 2, 3, {{"a", "b", "c"}, {"d", "~", "~"}}},
      {"x\ry\nz", 1, 1, {{"x\ry\nz"}}},  // lone CR and LF belong to the cell
      {"\r\n", 1, 1, {{"\r"}}},          // the first character always stays
  };
  for (const Case& c : cases) {
    PasteBlock b;
    ASSERT_EQ(0, PasteBlockParse(b, c.text));
    ASSERT_EQ(c.rows, b.rows) << c.text;
    ASSERT_EQ(c.columns, b.columns) << c.text;
    for (LONG i = 0; i < b.rows; ++i)
      for (LONG j = 0; j < b.columns; ++j) {
        const char* want = c.cells[size_t(i)][size_t(j)];
        if (std::strcmp(want, "~") == 0)
          EXPECT_EQ(nullptr, b.Cell(i, j)) << c.text << " " << i << "," << j;
        else
          EXPECT_STREQ(want, b.Cell(i, j)) << c.text << " " << i << "," << j;
      }
  }
  EXPECT_TRUE(IsBlankText(""));
  EXPECT_TRUE(IsBlankText("  "));
  EXPECT_FALSE(IsBlankText(" a"));
  EXPECT_FALSE(IsBlankText(nullptr));
}

TEST_F(ClipTest, TwoRowsIntoAKeyedTableAreRefusedAndChangeNothing) {
  Create("KEYED.DB", 3);
  TVWindow* v = OpenInFrame("KEYED.DB");
  SendMessageA(v->window, TV_MENU_COMMAND, 7394, 0);
  GoToColumn(v, v->columnCount - 2, false);  // the key column, Id
  PutText("1\tdup\r\n4\tnew\r\n");
  int code = 0;
  EXPECT_EQ(1, PasteText(v, "1\tdup\r\n4\tnew\r\n", &code));
  EXPECT_EQ(TV_PASTE_KEY_FIELD, code);
  EXPECT_EQ((std::vector<std::string>{"N1", "N2", "N3"}), StoredTexts("KEYED.DB", 2));
  EXPECT_EQ(nullptr, v->pendingRecord);
}

// A blank pasted into a dBASE field with a validity record: a required field gives 9732, one
// whose descriptor says it has validity checks 9730; a field without either takes the blank.
TEST_F(ClipTest, ABlankPastedIntoACheckedDbaseFieldIsRefused) {
  ZqeCreateBlock b{};
  std::strcpy(b.tableName, "CHECKED.DBF");
  std::strcpy(b.tableType, "DBASE");
  ZqeFieldDesc fields[] = {testsupport::ZqeField("N", ZQE_FLD_NUMBER, 4),
                           testsupport::ZqeField("M", ZQE_FLD_NUMBER, 4)};
  b.fieldCount = 2;
  b.fields = fields;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "CHECKED.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  std::vector<BYTE> rec(256);
  ZqeInitRecord(c, rec.data());
  ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  ZqeCloseCursor(&c);
  TVWindow* v = OpenInFrame("CHECKED.DBF");
  SendMessageA(v->window, TV_MENU_COMMAND, 7394, 0);
  LONG first = -1;
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber == 1) first = i;
  ASSERT_GE(first, 0);
  ZqeValCheckDesc check{};
  check.fieldNum = 1;
  ZqeValCheckDesc* checks[1] = {&check};
  ZqeValCheckDesc** savedChecks = v->link->validityChecks;
  DWORD savedCount = v->link->validityCheckCount;
  v->link->validityChecks = checks;
  v->link->validityCheckCount = 1;
  const DWORD on = 1, off = 0;
  const struct {
    WORD required;
    DWORD flagged;
    int code;
  } cases[] = {{1, 0, 9732}, {0, 1, 9730}, {0, 0, 0}};
  for (const auto& k : cases) {
    check.required = k.required;
    std::memcpy(v->columns[first].desc.reserved, k.flagged ? &on : &off, sizeof on);
    ASSERT_EQ(0, GoToColumn(v, first, false));
    int code = -1;
    PasteText(v, "\t8", &code);
    EXPECT_EQ(k.code, code) << k.required << k.flagged;
  }
  v->link->validityChecks = savedChecks;
  v->link->validityCheckCount = savedCount;
}

TEST_F(ClipTest, ARefusedRowLeavesTheRecordBeingEditedAsItWas) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                      testsupport::ZqeField("Qty", ZQE_FLD_LONG)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ROWS.DB", fields, {}, {{"1", "N1", "5"}}));
  TVWindow* v = OpenInFrame("ROWS.DB");
  SendMessageA(v->window, TV_MENU_COMMAND, 7394, 0);
  GoToColumn(v, v->columnCount - 2, false);  // Name
  ASSERT_EQ(0, LockRecord(v));
  std::vector<BYTE> before(v->pendingRecord, v->pendingRecord + v->recordSize);
  int code = 0;
  EXPECT_EQ(1, PasteText(v, "ok\t7\r\nbad\tx7", &code));
  EXPECT_NE(0, code);  // "x7" is no number
  EXPECT_EQ(std::vector<std::string>{"N1"}, StoredTexts("ROWS.DB", 2));
  EXPECT_EQ(1u, Count("ROWS.DB"));
  // The values of the first row were never put into the record.
  if (v->pendingRecord) {
    EXPECT_EQ(before, std::vector<BYTE>(v->pendingRecord, v->pendingRecord + v->recordSize));
  }
}

// With the view on a secondary index, rows pasted into its sorted field would move their
// records under the paste: two rows are refused when the sorted field is among the target
// columns, by number from the first one or by a moved column, and change nothing; one row, or
// rows beside the sorted field, are pasted.
TEST_F(ClipTest, RowsIntoTheFieldTheViewIsSortedOnAreRefused) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("A", ZQE_FLD_ALPHA, 10),
                                      testsupport::ZqeField("B", ZQE_FLD_ALPHA, 10)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "SORTED.DB", fields, {{"", {1}}, {"ByA", {2}}},
                                              {{"1", "a1", "b1"}, {"2", "a2", "b2"}, {"3", "a3", "b3"}}));
  TVWindow* v = OpenInFrame("SORTED.DB");
  std::strcpy(v->link->indexDesc.name, "ByA");
  ASSERT_EQ(0, FMswitchIndex(v->link, 0));
  ASSERT_EQ(2, WORD(v->link->indexDesc.keyFields[0]));
  SendMessageA(v->window, TVM_REFRESH, 0, 0);
  SendMessageA(v->window, TV_MENU_COMMAND, 7394, 0);
  auto column = [&](WORD field) {
    for (LONG i = 0; i < v->columnCount; ++i)
      if (v->columns[i].fieldNumber == field) return i;
    return LONG(-1);
  };
  const struct {
    const char* text;
    WORD firstField;
    int code;
  } refused[] = {{"x\ty\r\nz\tw", 2, TV_PASTE_SORTED_FIELD}, {"x\r\ny", 2, TV_PASTE_SORTED_FIELD}};
  for (const auto& c : refused) {
    ASSERT_EQ(0, GoToColumn(v, column(c.firstField), false));
    int code = 0;
    EXPECT_EQ(1, PasteText(v, c.text, &code)) << c.text;
    EXPECT_EQ(c.code, code) << c.text;
  }
  EXPECT_EQ((std::vector<std::string>{"a1", "a2", "a3"}), StoredTexts("SORTED.DB", 2));
  // B before A: a block from B over both columns holds the sorted field in its second column.
  ASSERT_EQ(0, MoveColumn(v, column(3), column(2), 0));
  ASSERT_EQ(column(2), column(3) + 1);
  ASSERT_EQ(0, GoToColumn(v, column(3), false));
  int code = 0;
  EXPECT_EQ(1, PasteText(v, "x\ty\r\nz\tw", &code));
  EXPECT_EQ(TV_PASTE_SORTED_FIELD, code);
  EXPECT_EQ((std::vector<std::string>{"b1", "b2", "b3"}), StoredTexts("SORTED.DB", 3));
  // Beside the sorted field two rows go in; into it, one row.
  SendMessageA(v->window, TV_MENU_COMMAND, 7420, 0);  // the first record
  ASSERT_EQ(0, GoToColumn(v, column(3), false));
  code = -1;
  PasteText(v, "p\r\nq", &code);
  EXPECT_EQ(0, code);
  ASSERT_EQ(0, GoToColumn(v, column(3), false));
  code = -1;
  PasteText(v, "r\ta0", &code);
  EXPECT_EQ(0, code);
  SendMessageA(v->window, TV_MENU_COMMAND, 7410, 0);
  EXPECT_EQ((std::vector<std::string>{"p", "r", "b3"}), StoredTexts("SORTED.DB", 3));
  EXPECT_EQ((std::vector<std::string>{"a1", "a0", "a3"}), StoredTexts("SORTED.DB", 2));
}

TEST_F(ClipTest, RowsPastTheEndAppendRecords) {
  Create("APPEND.DB", 2, false);
  TVWindow* v = OpenInFrame("APPEND.DB");
  SendMessageA(v->window, TV_MENU_COMMAND, 7394, 0);
  LastRecord(v, 2);  // the last record, Name
  PutText("Last\r\nExtra1\r\nExtra2\r\n");
  SendMessageA(v->window, TV_MENU_COMMAND, 30653, 0);
  SendMessageA(v->window, TV_MENU_COMMAND, 7410, 0);  // leaving edit mode posts the last row
  EXPECT_EQ((std::vector<std::string>{"N1", "Last", "Extra1", "Extra2"}), StoredTexts("APPEND.DB", 2));
}

// Outside the desktop's table window (a table frame of a form), rows on the clipboard are not
// pasted as records: the in-place editor takes the text as far as the first line end.
TEST_F(ClipTest, RowsPastedOutsideTheDesktopsTableWindowGoToTheEditor) {
  Create("FRAME.DB", 2, false);
  TVWindow* v = Open("FRAME.DB", TV_STYLE_FORM);
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, GoToColumn(v, v->columnCount - 1, false));
  PutText("Top\r\nMore\r\n");
  SendMessageA(v->window, TV_MENU_COMMAND, 30653, 0);
  ASSERT_NE(nullptr, v->child);
  char text[32] = "";
  GetWindowTextA(v->child, text, sizeof text);
  EXPECT_STREQ("Top", text);
  ASSERT_EQ(0, CommitFieldEdit(v));
  ASSERT_EQ(0, EndEdit(v));
  EXPECT_EQ((std::vector<std::string>{"Top", "N2"}), StoredTexts("FRAME.DB", 2));
}

}  // namespace clipboard_test

namespace clipboard_test {

// Text another program put on the clipboard as Unicode: letters the table's characters hold
// arrive whole; a text with letters they lack (here Cyrillic) is refused with a beep and
// "Illegal character.", in the desktop's table window and in the editor alike, and the value
// stays as it was.
TEST_F(ClipTest, PastedLettersTheTableCannotHoldAreRefused) {
  auto putUnicode = [](const std::u16string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
  };
  std::vector<std::string> reported;
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                    char said[512] = "";
                                    GetWindowTextA(ui::FindControl(d, 24901), said, sizeof said);
                                    reported.push_back(said);
                                  }),
                                  ui::PressButton(IDOK)});
  const struct {
    bool inFrame;
    std::u16string text;
    const char* stored;
  } cases[] = {
      {true, u"Zo\u00EB \u041F\u0440\u0438\u0432\u0435\u0442 \u0152\u20AC", "N1"},
      {false, u"Zo\u00EB \u041F\u0440\u0438\u0432\u0435\u0442 \u0152\u20AC", "N1"},
      {true, u"Zo\u00EB \u0152\u20AC", "Zo\xEB \x8C\x80"},
      {false, u"Zo\u00EB \u0152\u20AC", "Zo\xEB \x8C\x80"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string table = "UNI" + std::to_string(++n) + ".DB";
    SCOPED_TRACE(table + (c.inFrame ? " in the table window" : " in the editor"));
    Create(table.c_str(), 1, false);
    TVWindow* v = c.inFrame ? OpenInFrame(table.c_str()) : Open(table.c_str(), TV_STYLE_FORM);
    ASSERT_EQ(0, BeginEdit(v));
    ASSERT_EQ(0, GoToColumn(v, v->columnCount - 1, false));
    putUnicode(c.text);
    reported.clear();
    vrplat::headless::TakeBeepLog();
    SendMessageA(v->window, TV_MENU_COMMAND, 30653, 0);
    const bool refused = std::string(c.stored) == "N1";
    ASSERT_EQ(refused ? 1u : 0u, reported.size());
    if (refused) {
      EXPECT_EQ("Illegal character.", reported[0]);
      EXPECT_EQ(1u, vrplat::headless::TakeBeepLog().size());
    }
    ASSERT_EQ(0, CommitFieldEdit(v));
    ASSERT_EQ(0, EndEdit(v));
    EXPECT_EQ((std::vector<std::string>{c.stored}), StoredTexts(table.c_str(), 2));
    if (frame) DestroyWindow(frame);
    frame = nullptr;
  }
}

// A block of cells selected upwards or downwards takes the rows from its top record on, not from
// the record the selection ended on.
TEST_F(ClipTest, ABlockIsPastedFromTheSelectionsTopRecord) {
  for (bool upwards : {false, true}) {
    const char* table = upwards ? "BLOCKUP.DB" : "BLOCKDN.DB";
    Create(table, 4, false);
    TVWindow* v = OpenInFrame(table);
    SendMessageA(v->window, TV_MENU_COMMAND, 7394, 0);
    ASSERT_EQ(0, GoToColumn(v, v->columnCount - 1, false));  // Name
    SetFocus(v->window);
    ui::PressKey(VK_DOWN);
    if (upwards) ui::PressKey(VK_DOWN);
    ui::PressKey(upwards ? VK_UP : VK_DOWN, ui::kShift);
    ASSERT_EQ(upwards ? 2 : 3, CurrentId(v)) << table;
    ASSERT_EQ(1, v->selectionMode) << table;
    PutText("A\r\nB\r\n");
    SendMessageA(v->window, TV_MENU_COMMAND, 30653, 0);
    SendMessageA(v->window, TV_MENU_COMMAND, 7410, 0);
    EXPECT_EQ((std::vector<std::string>{"N1", "A", "B", "N4"}), StoredTexts(table, 2)) << table;
    DestroyWindow(frame);
    frame = nullptr;
  }
}

}  // namespace clipboard_test
