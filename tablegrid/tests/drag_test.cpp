// The grid's drags over the real engine: column borders and widths, headings, cells and the
// freeze box, double clicks, a form's and a dialog's clicks, and rows moved and scrolled to.
#include "edittest.h"

namespace edit_test {

using namespace tablegrid;
namespace ui = vrplat::uidriver;

TEST_F(EditTest, AColumnBorderDraggedPastItsLeftEdgeHidesTheColumnAndTabSkipsIt) {
  Create("DRAG.DB", 3);
  TVWindow* v = Open("DRAG.DB");
  LONG name = NameColumn(v);
  RECT line = ColumnSeparatorRect(v, name, true);
  RECT cell = CellRect(v, 0, name, true);
  POINT from{line.left, (cell.top + cell.bottom) / 2 + Pitch(v)};
  ASSERT_EQ(1, TVDragHitTest(v, from));
  ui::Drag(v->window, from, POINT{cell.left - 10, from.y});
  EXPECT_EQ(0u, v->columns[name].props.width);
  v->currentColumn = name - 1;
  NextField(v, 2, false, false);
  EXPECT_NE(name, v->currentColumn);
}

// The cursor over the grid: the hover cursor of the drag a press would start, the moving cursor
// while it runs, and an owner's override (1367) over both hover cursors.
TEST_F(EditTest, TheCursorFollowsTheDragModesAndAnOverrideWins) {
  Create("CURSORS.DB", 3);
  TVWindow* v = Open("CURSORS.DB");
  LONG name = NameColumn(v);
  RECT line = ColumnSeparatorRect(v, name, true);
  RECT cell = CellRect(v, 0, name, true);
  POINT border{line.left, (cell.top + cell.bottom) / 2 + Pitch(v)};
  POINT inside{(cell.left + cell.right) / 2, border.y};
  ASSERT_EQ(1, TVDragHitTest(v, border));
  for (int entry = 0; entry < GRID_CURSORS; ++entry) EXPECT_NE(nullptr, GridCursor(entry)) << entry;
  EXPECT_NE(GridCursor(1), GridCursor(8)) << "hovering and dragging look apart";
  EXPECT_NE(GridCursor(1), GridCursor(0)) << "across and up-down look apart";
  auto moveTo = [&](POINT p, WPARAM keys = 0) {
    SendMessageA(v->window, WM_MOUSEMOVE, keys, MAKELPARAM(p.x, p.y));
    return GetCursor();
  };
  EXPECT_EQ(GridCursor(1), moveTo(border));
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), moveTo(inside)) << "field selection hovers with the arrow";
  SendMessageA(v->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(border.x, border.y));
  EXPECT_EQ(GridCursor(1), GetCursor());
  EXPECT_EQ(GridCursor(GRID_CURSOR_MOVING + 1), moveTo(POINT{border.x + 4, border.y}, MK_LBUTTON));
  SendMessageA(v->window, WM_LBUTTONUP, 0, MAKELPARAM(border.x + 4, border.y));
  HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
  SendMessageA(v->window, TVM_SET_CURSOR_OVERRIDE, WPARAM(cross), 0);
  EXPECT_EQ(cross, moveTo(border));
  SendMessageA(v->window, TVM_SET_CURSOR_OVERRIDE, 0, 0);
  border.x = ColumnSeparatorRect(v, name, true).left;  // the drag widened the column
  EXPECT_EQ(GridCursor(1), moveTo(border));
}

// A column's width follows its right line by the pixels it is dragged, and Alt+Ctrl+Left/Right
// change it by one pixel: widths set by the mouse and these keys are pixels, not characters.
TEST_F(EditTest, ColumnWidthsFollowTheDragAndTheKeysInPixels) {
  Create("WIDTHS.DB", 3);
  TVWindow* v = Open("WIDTHS.DB", TV_STYLE_WINDOW, 500, 300);
  const LONG name = NameColumn(v);
  RECT line = ColumnSeparatorRect(v, name, true);
  RECT cell = CellRect(v, 0, name, true);
  POINT from{line.left, (cell.top + cell.bottom) / 2 + Pitch(v)};
  ASSERT_EQ(1, TVDragHitTest(v, from));
  const DWORD width = v->columns[name].props.width;
  ui::Drag(v->window, from, POINT{from.x + 17, from.y});
  EXPECT_EQ(width + 17, v->columns[name].props.width);
  ui::Drag(v->window, POINT{from.x + 17, from.y}, POINT{from.x + 7, from.y});
  EXPECT_EQ(width + 7, v->columns[name].props.width);
  ASSERT_EQ(0, GoToColumn(v, name, true));
  // Alt+Ctrl+Left/Right as the system-key handler gets them, Ctrl held.
  auto widen = [&](UINT key) {
    BYTE keys[256] = {0};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageA(v->window, WM_SYSKEYDOWN, key, LPARAM(1) | (LPARAM(1) << 29));
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
  };
  widen(VK_RIGHT);
  EXPECT_EQ(width + 8, v->columns[name].props.width);
  widen(VK_LEFT);
  widen(VK_LEFT);
  EXPECT_EQ(width + 6, v->columns[name].props.width);
}

// Dragging the record-number heading's bottom sets the heading height; dragging a heading moves
// its column; dragging across cells selects the block between them; dragging the freeze box
// moves the frozen-column boundary.
TEST_F(EditTest, HeadingCellAndFreezeDragsSizeMoveSelectAndFreeze) {
  Create("DRAGS.DB", 5);
  TVWindow* v = Open("DRAGS.DB", TV_STYLE_WINDOW, 500, 300);
  const LONG name = NameColumn(v), id = name - 1;
  ASSERT_EQ(1, v->columns[id].fieldNumber);
  // The heading height: from the record-number heading down by 12 pixels.
  RECT heading = HeadingRect(v, 0, true);
  POINT from{(heading.left + heading.right) / 2, (heading.top + heading.bottom) / 2};
  ASSERT_EQ(0, TVDragHitTest(v, from));
  const DWORD height = v->headingHeight;
  ui::Drag(v->window, from, POINT{from.x, from.y + 12});
  EXPECT_EQ(height + 12, v->headingHeight);
  // The Name column dragged onto the Id column's place.
  RECT nameHeading = HeadingRect(v, name, true), idHeading = HeadingRect(v, id, true);
  from = POINT{(nameHeading.left + nameHeading.right) / 2, (nameHeading.top + nameHeading.bottom) / 2};
  ASSERT_EQ(3, TVDragHitTest(v, from));
  ui::Drag(v->window, from, POINT{(idHeading.left + idHeading.right) / 2, from.y});
  EXPECT_EQ(2, v->columns[id].fieldNumber);
  EXPECT_EQ(1, v->columns[name].fieldNumber);
  // A block down the first field (now Name) from the second record to the fourth.
  RECT a = CellRect(v, 1, id, true), b = CellRect(v, 3, id, true);
  from = POINT{(a.left + a.right) / 2, (a.top + a.bottom) / 2};
  ASSERT_EQ(5, TVDragHitTest(v, from));
  ui::Drag(v->window, from, POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  EXPECT_EQ(1, v->selectionMode);
  EXPECT_EQ(4, CurrentId(v));
  EXPECT_EQ(0, v->extendSelection);
  std::string text;
  std::vector<BYTE> block;
  ASSERT_TRUE(RenderSelection(v, text, block));
  EXPECT_EQ("N2\r\nN3\r\nN4", text);
  // The freeze box at the foot of the first scrollable column dragged past the middle of the
  // next column freezes the one after it too.
  ASSERT_EQ(1, v->frozenCount);
  RECT box = FreezeHitRect(v);
  from = POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  ASSERT_EQ(4, TVDragHitTest(v, from));
  RECT idCell = CellRect(v, 0, id, true);
  ui::Drag(v->window, from, POINT{idCell.right - 2, from.y});
  EXPECT_EQ(2, v->frozenCount);
  EXPECT_EQ(2, v->firstVisibleColumn);
}

// Double clicks: a heading toggles its column in the column selection, the record-number heading
// selects everything, a record number selects its record.
TEST_F(EditTest, DoubleClicksOnHeadingsAndRecordNumbersSelect) {
  Create("DBL.DB", 4);
  TVWindow* v = Open("DBL.DB", TV_STYLE_WINDOW, 500, 300);
  const LONG name = NameColumn(v);
  auto middle = [](RECT r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  POINT p = middle(HeadingRect(v, name, true));
  ui::DoubleClick(v->window, p.x, p.y);
  EXPECT_EQ(2, v->selectionMode);
  EXPECT_TRUE(v->selectedColumns[name]);
  ui::DoubleClick(v->window, p.x, p.y);
  EXPECT_FALSE(v->selectedColumns[name]);
  p = middle(HeadingRect(v, 0, true));
  ui::DoubleClick(v->window, p.x, p.y);
  EXPECT_EQ(4, v->selectionMode);
  ClearSelection(v);
  p = middle(RecordNumberCellRect(v, 2, true));
  ui::DoubleClick(v->window, p.x, p.y);
  EXPECT_EQ(3, v->selectionMode);
  EXPECT_EQ(3, CurrentId(v));
  std::string text;
  std::vector<BYTE> block;
  ASSERT_TRUE(RenderSelection(v, text, block));
  EXPECT_EQ("3\tN3", text);
}

TEST_F(EditTest, ARowDroppedOnItselfTellsTheParentAndChangesNothing) {
  Create("ROWS.DB", 3, false);
  notices.clear();
  TVWindow* v = Open("ROWS.DB");
  RECT number = RecordNumberCellRect(v, 1, true);
  POINT p{(number.left + number.right) / 2, (number.top + number.bottom) / 2};
  ASSERT_EQ(6, TVDragHitTest(v, p));
  ui::Drag(v->window, p, p, 1);
  EXPECT_NE(notices.end(), std::find(notices.begin(), notices.end(), UINT(TVN_ROW_MOVED)));
  EXPECT_EQ(MAKELONG(2, 2), rowMovedNotice);  // the record's sequence number in both halves
  EXPECT_EQ(3u, Count("ROWS.DB"));
  EXPECT_EQ("N2", StoredName("ROWS.DB", 2));
}

// In a form's table frame a Ctrl or Shift click on a cell starts no drag and is told to the
// form with the column; a click with both or neither is the grid's own.
TEST_F(EditTest, CtrlAndShiftClicksInAFormAreToldToTheFormAndStartNoDrag) {
  Create("CLICKS.DB", 3);
  TVWindow* v = Open("CLICKS.DB", TV_STYLE_FORM);
  const LONG name = NameColumn(v);
  // Each click goes to a row other than the current one, whose cell the editor covers.
  const struct {
    unsigned modifiers;
    LONG row;
    UINT notice;  // 0: none
  } cases[] = {{ui::kControl, 1, TVN_CTRL_CLICK}, {ui::kShift, 2, TVN_SHIFT_CLICK}, {ui::kControl | ui::kShift, 0, 0}};
  for (const auto& c : cases) {
    const RECT cell = CellRect(v, c.row, name, true);
    notices.clear();
    ui::Click(v->window, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2, c.modifiers);
    const bool told = std::find(notices.begin(), notices.end(), UINT(TVN_CTRL_CLICK)) != notices.end() ||
                      std::find(notices.begin(), notices.end(), UINT(TVN_SHIFT_CLICK)) != notices.end();
    if (c.notice)
      EXPECT_NE(notices.end(), std::find(notices.begin(), notices.end(), c.notice)) << c.modifiers;
    else
      EXPECT_FALSE(told) << c.modifiers;
    EXPECT_EQ(-1, v->dragMode) << c.modifiers;
  }
}

// In a form's table frame and in a dialog control the right button makes the cell under it
// current and hands the press to that cell's editor; a press the editor does not use comes
// back to the view and stays with the cell; headings and an inactive view take none.
TEST_F(EditTest, TheRightButtonInAFrameOrDialogControlGoesToTheEditorOfTheCellUnderIt) {
  Create("RIGHT.DB", 4);
  for (DWORD style : {DWORD(TV_STYLE_FORM), DWORD(TV_STYLE_DIALOG)}) {
    TVWindow* v = Open("RIGHT.DB", style);
    ASSERT_NE(nullptr, v);
    SetFocus(v->window);
    ASSERT_NE(0, v->active) << style;
    const LONG name = NameColumn(v);
    const RECT cell = CellRect(v, 2, name, true);
    ui::RightClick(v->window, cell.left + 4, (cell.top + cell.bottom) / 2);
    EXPECT_EQ(2, v->currentRow) << style;
    EXPECT_EQ(name, v->currentColumn) << style;
    ASSERT_NE(nullptr, v->child) << style;
    EXPECT_NE(v->window, GetCapture()) << "the capture is released";
    EXPECT_EQ(0, v->rightButtonRelay);
    // On the editor itself: the press comes back in the view's own coordinates and stays here.
    HWND editor = v->child;
    ui::RightClick(editor, 2, 2);
    EXPECT_EQ(2, v->currentRow) << style;
    EXPECT_EQ(name, v->currentColumn) << style;
    EXPECT_NE(v->window, GetCapture());
    // A heading moves nothing; neither does a press while the view is inactive.
    const RECT heading = HeadingRect(v, name, true);
    ui::RightClick(v->window, heading.left + 3, heading.top + 3);
    EXPECT_EQ(2, v->currentRow) << style;
    EXPECT_NE(v->window, GetCapture());
    v->active = 0;
    const RECT other = CellRect(v, 0, name, true);
    ui::RightClick(v->window, other.left + 4, (other.top + other.bottom) / 2);
    EXPECT_EQ(2, v->currentRow) << style;
    ShowWindow(v->window, SW_HIDE);  // the next view lies in the same place
  }
}

// A row of a table with a blob field is not moved; the view says why.
TEST_F(EditTest, ARowOfATableWithABlobFieldIsNotMoved) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Data", ZQE_FLD_BLOB, 10, ZQE_SUB_BINARY)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "BLOBROWS.DB", fields, {}, {{"1", ""}, {"2", ""}, {"3", ""}}));
  notices.clear();
  std::vector<std::string> reported;
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                    char text[512] = "";
                                    GetWindowTextA(ui::FindControl(d, 24901), text, sizeof text);
                                    reported.push_back(text);
                                  }),
                                  ui::PressButton(IDOK)});
  TVWindow* v = Open("BLOBROWS.DB");
  RECT from = RecordNumberCellRect(v, 0, true), to = RecordNumberCellRect(v, 2, true);
  ui::Drag(v->window, POINT{(from.left + from.right) / 2, (from.top + from.bottom) / 2},
           POINT{(to.left + to.right) / 2, (to.top + to.bottom) / 2}, 1);
  ASSERT_EQ(1u, reported.size());
  EXPECT_NE(std::string::npos, reported[0].find("Cannot move row because it contains a blob field.")) << reported[0];
  EXPECT_EQ(notices.end(), std::find(notices.begin(), notices.end(), UINT(TVN_ROW_MOVED)));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "BLOBROWS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
  std::vector<BYTE> rec(v->recordSize);
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
  LONG id = 0;
  WORD blank = 0;
  ASSERT_EQ(ZQE_OK, ZqeGetField(c, 1, rec.data(), &id, &blank));
  EXPECT_EQ(1, id);  // the first record stays first
  ZqeCloseCursor(&c);
}

// A moved row tells the parent the sequence numbers of the source and of the drop place, and
// the view stands on the drop place's number in the row it was dropped on.
TEST_F(EditTest, AMovedRowTellsTheSequenceNumbersOfItsSourceAndDropPlace) {
  struct Case {
    const char* table;
    LONG from, to;
    std::vector<std::string> stored;  // the engine keeps an unkeyed table in adding order
    LONG currentId;
  } cases[] = {{"DOWN.DB", 0, 2, {"N2", "N3", "N1"}, 1}, {"UP.DB", 1, 0, {"N1", "N3", "N2"}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    Create(c.table, 3, false);
    TVWindow* v = Open(c.table);
    RECT from = RecordNumberCellRect(v, c.from, true), to = RecordNumberCellRect(v, c.to, true);
    POINT a{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
    POINT b{(to.left + to.right) / 2, (to.top + to.bottom) / 2};
    ASSERT_EQ(6, TVDragHitTest(v, a));
    rowMovedNotice = -1;
    ui::Drag(v->window, a, b, 4);
    EXPECT_EQ(MAKELONG(c.from + 1, c.to + 1), rowMovedNotice);
    EXPECT_EQ(c.stored, StoredTexts(c.table, 2));
    EXPECT_EQ(c.to, v->currentRow);
    EXPECT_EQ(c.currentId, CurrentId(v));
    DWORD seq = 0;
    EXPECT_EQ(0, SendMessageA(v->window, TVM_GET_SEQ_NO, 0, (LPARAM)&seq));
    EXPECT_EQ(DWORD(c.to + 1), seq);
    DestroyWindow(v->window);  // the next view opens in the same place
  }
}

// The copy goes in before the source goes, in one transaction: on a keyed table the copy's
// key is refused, and both records stay as they were; on a table without a key the record
// moves and none is lost.
TEST_F(EditTest, AMovedRowLosesNoRecordWhenTheMoveFails) {
  struct Case {
    const char* table;
    bool keyed;
  } cases[] = {{"MOVEK.DB", true}, {"MOVEU.DB", false}};
  for (const Case& c : cases) {
    Create(c.table, 3, c.keyed);
    TVWindow* v = Open(c.table);
    RECT from = RecordNumberCellRect(v, 2, true), to = RecordNumberCellRect(v, 0, true);
    POINT a{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
    POINT b{(to.left + to.right) / 2, (to.top + to.bottom) / 2};
    ASSERT_EQ(6, TVDragHitTest(v, a)) << c.table;
    ui::Drag(v->window, a, b, 4);
    std::vector<std::string> names = StoredTexts(c.table, 2);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"N1", "N2", "N3"}), names) << c.table;
    DestroyWindow(v->window);  // the next view opens in the same place
  }
}

// A row dragged above the rows moves the drop place one record before the first row at each
// move, the view scrolling, and the row lands there; below the window it goes the other way.
TEST_F(EditTest, ARowDraggedPastTheRowsScrollsToItsDropPlace) {
  struct Case {
    const char* table;
    bool up;
  } cases[] = {{"UPMOVE.DB", true}, {"DOWNMOVE.DB", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    Create(c.table, 30, false);
    TVWindow* v = Open(c.table, TV_STYLE_WINDOW, 400, 200);
    ASSERT_EQ(0, GoToRecordNumber(v, 15));
    const LONG top = CurrentId(v) - v->currentRow;
    ASSERT_GT(top, 3);
    const LONG row = c.up ? 1 : v->rowsInView - 2;
    const LONG dragged = top + row;
    RECT number = RecordNumberCellRect(v, row, true);
    POINT from{(number.left + number.right) / 2, (number.top + number.bottom) / 2};
    ASSERT_EQ(6, TVDragHitTest(v, from));
    SendMessageA(v->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    ASSERT_EQ(6, v->dragMode);
    const LONG outside = c.up ? 1 : v->clientHeight + 5;
    for (int i = 0; i < 2; ++i) SendMessageA(v->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x, outside));
    const LONG drop = c.up ? top - 2 : top + v->rowsInView + 1;
    EXPECT_EQ(drop, CurrentId(v));
    EXPECT_EQ(c.up ? 0 : v->rowsInView - 1, v->currentRow);
    notices.clear();
    SendMessageA(v->window, WM_LBUTTONUP, 0, MAKELPARAM(from.x, outside));
    EXPECT_NE(notices.end(), std::find(notices.begin(), notices.end(), UINT(TVN_ROW_MOVED)));
    // The record moved (the engine keeps an unkeyed table in the order records were added, so
    // the copy goes last) and none is lost.
    std::vector<std::string> names = StoredTexts(c.table, 2);
    ASSERT_EQ(30u, names.size());
    EXPECT_EQ("N" + std::to_string(dragged), names.back());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.end(), std::adjacent_find(names.begin(), names.end()));
  }
}

// A field selection dragged below the last row keeps moving on while the pointer stays there;
// once the button is up the timer ends on its next tick.
TEST_F(EditTest, ADragHeldBelowTheRowsScrollsOnUntilReleased) {
  Create("AUTO.DB", 40);
  TVWindow* v = Open("AUTO.DB", TV_STYLE_WINDOW, 400, 200);
  const LONG name = NameColumn(v);
  RECT cell = CellRect(v, 0, name, true);
  POINT from{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  ASSERT_EQ(5, TVDragHitTest(v, from));
  SendMessageA(v->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  POINT below{from.x, v->clientHeight - 2};
  SendMessageA(v->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(below.x, below.y));
  EXPECT_TRUE(v->dragFlags & TV_DRAG_AUTOSCROLL);
  POINT screen = below;
  ClientToScreen(v->window, &screen);
  SetCursorPos(screen.x, screen.y);
  const LONG reached = CurrentId(v);
  auto pump = [](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  pump(800);
  EXPECT_GE(CurrentId(v), reached + 2);  // a record a tick
  SendMessageA(v->window, WM_LBUTTONUP, 0, MAKELPARAM(below.x, below.y));
  pump(250);
  EXPECT_FALSE(v->dragFlags & TV_DRAG_AUTOSCROLL);
  const LONG stopped = CurrentId(v);
  pump(250);
  EXPECT_EQ(stopped, CurrentId(v));
}

}  // namespace edit_test
