// Locating in the grid: locate by value and onward, locate and replace, the record-number
// dialog, the prepared-search messages, the incremental pattern of the lookup list and the
// "not found" text.
#include "coresvc/fsselect.h"
#include "layoutrt/data.h"
#include "tgfixture.h"
#include "tgsearch.h"

namespace search_test {

using namespace tablegrid;
namespace ui = vrplat::uidriver;

constexpr UINT kLocateValue = 28303, kLocateReplace = 28304, kLocateNumber = 28301, kFoundMatch = 28120;
constexpr int kValueEdit = 514, kReplaceEdit = 515, kNumberEdit = 511, kReplaceAllRadio = 323;

// A view over a table of `count` records, standing on the Name column.
class LocateTest : public ViewTest {
 protected:
  // A desktop table window (a child of the desktop) unless another style is asked for.
  TVWindow* View(const char* table, int count, DWORD style = TV_STYLE_WINDOW) {
    Create(table, count);
    TVWindow* v = nullptr;
    if (style == TV_STYLE_WINDOW) {
      HWND frame = desk->addChild(table);
      desk->setActiveChild(frame);
      v = BindChild(frame, table);
    } else {
      v = Open(table, style, 400, 300);
    }
    if (v) GoToColumn(v, NameColumn(v), false);
    return v;
  }
  static LONG NameColumn(TVWindow* v) {
    for (LONG i = 0; i < v->columnCount; ++i)
      if (v->columns[i].fieldNumber == 2) return i;
    return -1;
  }
  static std::vector<UINT> Dialogs() {
    std::vector<UINT> ids;
    for (const auto& d : ui::TakeDialogLog()) ids.push_back(d.templateId);
    return ids;
  }
};

TEST_F(LocateTest, LocateValueThenNextWalkTheMatchesOfAPattern) {
  TVWindow* v = View("FIND.DB", 12);
  ASSERT_NE(nullptr, v);
  ui::TakeDialogLog();
  // Locate next without a search asks for the value first.
  ui::AddDialogRule({"", kLocateValue}, {ui::TypeInto(kValueEdit, "N1.."), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0, LocateNext(v));
  EXPECT_EQ(std::vector<UINT>{kLocateValue}, Dialogs());
  EXPECT_EQ(1, CurrentId(v));
  EXPECT_EQ(NameColumn(v), v->currentColumn);
  // Onward, without a dialog, through the rest of the matches.
  for (LONG id : {10, 11, 12}) {
    EXPECT_EQ(0, LocateNext(v));
    EXPECT_EQ(id, CurrentId(v));
  }
  EXPECT_TRUE(Dialogs().empty());
  desk->take(WM_SETSTATUS);
  EXPECT_EQ(33822, LocateNext(v));
  EXPECT_EQ(12, CurrentId(v));  // the view stays where it was
  bool pinned = false;
  for (const auto& m : desk->take(WM_SETSTATUS)) pinned |= m.text == "\"N1..\" was not found.";
  EXPECT_TRUE(pinned);
  // The value dialog offers the last search again; a cancelled dialog moves nothing.
  ui::AddDialogRule({"", kLocateValue}, {ui::Run([](HWND d) {
                                           char text[64] = "";
                                           GetDlgItemTextA(d, kValueEdit, text, sizeof text);
                                           EXPECT_STREQ("N1..", text);
                                         }),
                                         ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(33091, LocateValue(v));
  EXPECT_EQ(12, CurrentId(v));
  // An exact value from the first record.
  ui::AddDialogRule({"", kLocateValue}, {ui::TypeInto(kValueEdit, "N7"), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0, LocateValue(v));
  EXPECT_EQ(7, CurrentId(v));
}

TEST_F(LocateTest, TheSearchMessagesPrepareRunAndEnd) {
  TVWindow* v = View("MSG.DB", 6, TV_STYLE_FORM);
  ASSERT_NE(nullptr, v);
  TVSearchRequest found{2, 0, 0, "N5", nullptr, 0};
  ASSERT_EQ(0, SendMessageA(v->window, 1339, 0, (LPARAM)&found));
  EXPECT_EQ(0, SendMessageA(v->window, 1340, 1, 0));
  EXPECT_EQ(5, CurrentId(v));
  // A view that is not a desktop table window answers 33822 and writes no text.
  TVSearchRequest missing{2, 0, 0, "Nobody", nullptr, 0};
  ASSERT_EQ(0, SendMessageA(v->window, 1339, 0, (LPARAM)&missing));
  desk->take(WM_SETSTATUS);
  EXPECT_EQ(33822, SendMessageA(v->window, 1340, 1, 0));
  EXPECT_TRUE(desk->take(WM_SETSTATUS).empty());
  EXPECT_EQ(5, CurrentId(v));
  // A null request ends the search; running then does nothing.
  EXPECT_EQ(0, SendMessageA(v->window, 1339, 0, 0));
  EXPECT_EQ(nullptr, v->search);
  EXPECT_EQ(0, SendMessageA(v->window, 1340, 1, 0));
  // A value the field cannot take is refused when prepared.
  TVSearchRequest bad{1, 0, 0, "not a number", nullptr, kFMSearchExact};
  EXPECT_NE(0, SendMessageA(v->window, 1339, 0, (LPARAM)&bad));
  EXPECT_EQ(nullptr, v->search);
}

TEST_F(LocateTest, ReplaceOneMatchThenAllTheOthers) {
  TVWindow* v = View("REPL.DB", 12);
  ASSERT_NE(nullptr, v);
  ui::TakeDialogLog();
  // Outside edit mode: 33094 and no dialog.
  EXPECT_EQ(33094, LocateAndReplace(v));
  for (UINT id : Dialogs()) EXPECT_NE(kLocateReplace, id);
  ASSERT_EQ(0, BeginEdit(v));
  ui::AddDialogRule({"", kLocateReplace},
                    {ui::TypeInto(kValueEdit, "N1.."), ui::TypeInto(kReplaceEdit, "One"), ui::PressButton(IDOK)}, true);
  // The first match is changed, the second skipped by cancelling the loop.
  ui::AddDialogRule({"", kFoundMatch}, {ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0, LocateAndReplace(v));
  std::vector<std::string> names = StoredTexts("REPL.DB", 2);
  ASSERT_EQ(12u, names.size());
  EXPECT_EQ("One", names[0]);
  EXPECT_EQ("N10", names[9]);
  // Again, changing every match left.
  ui::AddDialogRule({"", kLocateReplace},
                    {ui::TypeInto(kValueEdit, "N1.."), ui::TypeInto(kReplaceEdit, "Many"), ui::PressButton(IDOK)},
                    true);
  ui::AddDialogRule({"", kFoundMatch}, {ui::PressButton(kReplaceAllRadio), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0, LocateAndReplace(v));
  names = StoredTexts("REPL.DB", 2);
  const std::vector<std::string> expected = {"One", "N2", "N3", "N4", "N5",  "N6",
                                             "N7",  "N8", "N9", "Many", "Many", "Many"};
  EXPECT_EQ(expected, names);
  EXPECT_EQ(nullptr, v->pendingRecord);
}

TEST_F(LocateTest, TheFilterDialogNarrowsTheRecordsShown) {
  constexpr UINT kTableFilterDialog = 25000;
  constexpr int kFirstFieldCondition = 7225;  // the condition of the table's first field
  TVWindow* v = View("FILT.DB", 12);
  ASSERT_NE(nullptr, v);
  ui::AddDialogRule({"", kTableFilterDialog}, {ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(33091, SendMessageA(v->window, 1371, 0, 0));
  EXPECT_EQ(12, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  ui::AddDialogRule({"", kTableFilterDialog}, {ui::TypeInto(kFirstFieldCondition, "> 9"), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(1, ExecuteTableViewCommand(v, 7465));
  EXPECT_EQ(3, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  EXPECT_EQ(10, CurrentId(v));
}

// The snapshot an owner takes of the view's link settings puts back the filter it held, or
// none; and a second view takes over the first one's filter and stands on its record.
TEST_F(LocateTest, SettingsAreSnapshottedRestoredAndTakenOver) {
  constexpr UINT kTableFilterDialog = 25000;
  constexpr int kFirstFieldCondition = 7225;
  TVWindow* v = View("SNAP.DB", 12);
  ASSERT_NE(nullptr, v);
  auto filterBy = [&](const char* condition) {
    ui::AddDialogRule({"", kTableFilterDialog}, {ui::TypeInto(kFirstFieldCondition, condition), ui::PressButton(IDOK)},
                      true);
    EXPECT_EQ(1, ExecuteTableViewCommand(v, 7465));
  };
  LRESULT unfiltered = SendMessageA(v->window, TVM_TAKE_SETTINGS, 0, 0);
  ASSERT_NE(0, unfiltered);
  filterBy("> 9");
  ASSERT_EQ(3, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  EXPECT_EQ(0, SendMessageA(v->window, TVM_RESTORE_SETTINGS, 0, unfiltered));
  EXPECT_EQ(nullptr, v->link->filter);
  EXPECT_EQ(12, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));

  filterBy("< 5");
  LRESULT below5 = SendMessageA(v->window, TVM_TAKE_SETTINGS, 0, 0);
  ASSERT_NE(0, below5);
  filterBy("> 9");
  ASSERT_EQ(3, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  EXPECT_EQ(0, SendMessageA(v->window, TVM_RESTORE_SETTINGS, 0, below5));
  EXPECT_EQ(4, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  // Null is no snapshot and changes nothing.
  EXPECT_EQ(0, SendMessageA(v->window, TVM_RESTORE_SETTINGS, 0, 0));
  EXPECT_EQ(4, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));

  // A second view of the table takes over the first one's filter and moves to its record.
  ASSERT_EQ(0, LastRecord(v, 1));
  ASSERT_EQ(0, PriorRecord(v, 1, false));
  ASSERT_EQ(3, CurrentId(v));
  HWND frame = desk->addChild("second");
  TVWindow* w = BindChild(frame, "SNAP.DB");
  ASSERT_NE(nullptr, w);
  ASSERT_EQ(12, SendMessageA(w->window, TVM_RECORD_COUNT, 0, 0));
  EXPECT_EQ(0, SendMessageA(w->window, TVM_TAKE_OVER_LINK, 2, LPARAM(v->link)));
  EXPECT_EQ(4, SendMessageA(w->window, TVM_RECORD_COUNT, 0, 0));
  EXPECT_EQ(3, CurrentId(w));
  EXPECT_EQ(2, w->columns[w->currentColumn].fieldNumber);
  EXPECT_NE(nullptr, w->link->filter);
  // Taking over its own link or none is refused.
  EXPECT_NE(0, SendMessageA(w->window, TVM_TAKE_OVER_LINK, 1, LPARAM(w->link)));
  EXPECT_NE(0, SendMessageA(w->window, TVM_TAKE_OVER_LINK, 1, 0));
}

// A live query view's answer stored as a table: under the name the user gives, or the one the
// query names; a plain table's view refuses, and a cancelled name stores nothing.
namespace {
std::vector<std::string> savedNames;
int AnswerSave(HWND, FSINFO* record) {
  std::string name = savedNames.empty() ? "" : savedNames.front();
  if (!savedNames.empty()) savedNames.erase(savedNames.begin());
  lstrcpynA(record->fileName, name.c_str(), FS_NAME_MAX);
  return name.empty() ? 0 : 1;
}
}  // namespace

TEST_F(LocateTest, ALiveQueryViewSavesItsAnswerAsATable) {
  TVWindow* plain = View("LQ.DB", 12);
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(TV_NOT_LIVE_QUERY_VIEW, SendMessageA(plain->window, TVM_SAVE_LIVE_VIEW, 0, 0));
  hZqeStmt statement = 0;
  ASSERT_EQ(ZQE_OK, ZqeQryPrepare(db, ZQE_LANG_QBE, "Query\nANSWER: KEPT.DB\n\nLQ.DB | Id |\nCheck | > 9 |\n\nEndQuery\n",
                                  0, &statement));
  ASSERT_EQ(ZQE_OK, ZqeQrySetProp(statement, ZQE_QPROP_ANSWERKIND, 1));
  hZqeCur cursor = 0;
  ASSERT_EQ(ZQE_OK, ZqeQryExecute(statement, &cursor));
  HWND w = MakeView(TV_STYLE_WINDOW);
  TableViewBind b{};
  b.kind = 2;
  b.cursor = cursor;
  b.statement = statement;
  ASSERT_EQ(0, SendMessageA(w, TVM_BIND, (WPARAM)desk->window(), (LPARAM)&b));
  TVWindow* v = ViewOf(w);
  ASSERT_TRUE(IsLiveQueryView(v));
  ASSERT_EQ(3, SendMessageA(w, TVM_RECORD_COUNT, 0, 0));
  FSsetSelectSeam(AnswerSave);
  savedNames = {""};
  EXPECT_EQ(33091, SendMessageA(w, TVM_SAVE_LIVE_VIEW, 1, 0));
  savedNames = {work + "\\SAVED.DB"};
  char name[MAX_PATH + 1] = "";
  EXPECT_EQ(0, SendMessageA(w, TVM_SAVE_LIVE_VIEW, 1, LPARAM(name)));
  FSsetSelectSeam(nullptr);
  EXPECT_EQ(0, lstrcmpiA((work + "\\SAVED.DB").c_str(), name)) << name;
  EXPECT_EQ(3u, Count("SAVED.DB"));
  // Without asking: the query's own answer name.
  EXPECT_EQ(0, SendMessageA(w, TVM_SAVE_LIVE_VIEW, 0, LPARAM(name)));
  EXPECT_STREQ("KEPT.DB", name);
  EXPECT_EQ(3u, Count("KEPT.DB"));
  EXPECT_EQ(12u, Count("LQ.DB"));
}

// The view's key map in a desktop table window, one row a key: where the view stands after it,
// in which mode, and which dialog it opened.
TEST_F(LocateTest, TheKeyMapOfADesktopTableWindow) {
  TVWindow* v = View("KEYS.DB", 30);
  ASSERT_NE(nullptr, v);
  SetFocus(v->window);
  struct Row {
    UINT key;
    unsigned modifiers;
    LONG id;            // the record after the key (0: not checked)
    int field;          // the column's field after the key (-1: not checked)
    int editMode;       // 1 on, 0 off, -1 not checked
    UINT dialog;        // the dialog the key opened (0: none)
  };
  const Row rows[] = {
      {VK_F12, 0, 2, -1, 0, 0},                         // next record
      {VK_F11, 0, 1, -1, 0, 0},                         // previous record
      {VK_F12, ui::kControl, 30, -1, 0, 0},             // last record
      {VK_F11, ui::kControl, 1, -1, 0, 0},              // first record
      {VK_DOWN, 0, 2, -1, 0, 0},
      {VK_UP, 0, 1, -1, 0, 0},
      {VK_DOWN, ui::kControl, 30, -1, 0, 0},
      {VK_UP, ui::kControl, 1, -1, 0, 0},
      {VK_TAB, 0, 2, 0, 0, 0},                          // from the last column to the next record
      {VK_END, 0, 2, 2, 0, 0},
      {VK_HOME, 0, 2, 0, 0, 0},                         // the record-number column
      {VK_END, 0, 2, 2, 0, 0},                          // the last column
      {VK_LEFT, 0, 2, 1, 0, 0},
      {VK_RIGHT, 0, 2, 2, 0, 0},
      {'Z', ui::kControl, 2, -1, 0, kLocateValue},      // Locate value, cancelled
      {'A', ui::kControl, 2, -1, 0, kLocateValue},      // Locate next without a search asks too
      {'Z', ui::kControl | ui::kShift, 2, -1, 0, 0},    // Locate and replace outside edit mode: nothing
      {VK_F9, 0, 2, -1, 1, 0},                          // edit mode
      {'Z', ui::kControl | ui::kShift, 2, -1, 1, kLocateReplace},
      {VK_F9, 0, 2, -1, 0, 0},
  };
  ui::TakeDialogLog();
  for (const Row& r : rows) {
    SetFocus(v->window);  // a closed dialog gives the focus back to its owner
    ui::PressKey(r.key, r.modifiers);
    std::string where = std::to_string(r.key) + " with " + std::to_string(r.modifiers);
    if (r.id) EXPECT_EQ(r.id, CurrentId(v)) << where;
    if (r.field >= 0) EXPECT_EQ(r.field, v->columns[v->currentColumn].fieldNumber) << where;
    if (r.editMode >= 0) EXPECT_EQ(r.editMode == 1, InEditMode(v)) << where;
    std::vector<UINT> opened = Dialogs();
    if (r.dialog)
      EXPECT_EQ(std::vector<UINT>{r.dialog}, opened) << where;
    else
      for (UINT id : opened) EXPECT_TRUE(id != kLocateValue && id != kLocateReplace) << where;
  }
}

TEST_F(LocateTest, TheRecordNumberDialogMovesTheView) {
  TVWindow* v = View("SEQ.DB", 9);
  ASSERT_NE(nullptr, v);
  LONG column = v->currentColumn;
  ui::AddDialogRule({"", kLocateNumber}, {ui::TypeInto(kNumberEdit, "6"), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0, LocateRecordNumber(v));
  EXPECT_EQ(6, CurrentId(v));
  EXPECT_EQ(column, v->currentColumn);
  // An empty table has nothing to locate.
  TVWindow* empty = View("NONE.DB", 0);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(TV_TABLE_EMPTY, LocateRecordNumber(empty));
}

TEST(LocatePattern, TypedCharactersAreAnchoredAndEscapedAndBackspaceTakesPairs) {
  struct Step {
    char typed;  // 0: Backspace
    const char* pattern;
  } steps[] = {
      {'a', "^a"}, {'.', "^a\\."}, {'b', "^a\\.b"}, {0, "^a\\."}, {0, "^a"}, {'*', "^a\\*"},
      {0, "^a"},   {0, ""},        {0, ""},       {'^', "^\\^"},  {0, ""},
  };
  std::string pattern;
  for (const Step& s : steps) {
    if (s.typed)
      EXPECT_TRUE(PatternAppend(pattern, s.typed));
    else
      PatternBackspace(pattern);
    EXPECT_EQ(s.pattern, pattern) << (s.typed ? s.typed : '<');
  }
  // The pattern stays under 256 bytes.
  pattern = "^" + std::string(254, 'x');
  EXPECT_FALSE(PatternAppend(pattern, 'y'));
  EXPECT_EQ(255u, pattern.size());
}

TEST_F(ViewTest, TheLookupListLocatesAsTheUserTypes) {
  Create("LIST.DB", 12);
  TVWindow* v = Open("LIST.DB", TV_STYLE_LOOKUP, 400, 300);
  SetFocus(v->window);
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber == 2) GoToColumn(v, i, false);
  vrplat::uidriver::TypeText("N11");
  EXPECT_STREQ("^N11", v->locatePattern);
  EXPECT_EQ(11, CurrentId(v));
  vrplat::uidriver::PressKey(VK_BACK);
  EXPECT_EQ(1, CurrentId(v));  // "^N1" matches the first record again
  for (int i = 0; i < 3; ++i) vrplat::uidriver::PressKey(VK_BACK);
  EXPECT_STREQ("", v->locatePattern);
  vrplat::uidriver::TypeText("a.b");
  EXPECT_STREQ("^a\\.b", v->locatePattern);
  EXPECT_EQ(nullptr, v->child);  // typing in the list opens no editor
  vrplat::uidriver::PressKey(VK_BACK);
  EXPECT_STREQ("^a\\.", v->locatePattern);
  vrplat::uidriver::PressKey(VK_BACK);
  vrplat::uidriver::PressKey(VK_BACK);
  EXPECT_STREQ("", v->locatePattern);
  EXPECT_EQ(1, CurrentId(v));
}

TEST_F(ViewTest, ANotFoundTextStaysInTheRecordPane) {
  Create("FIND.DB", 2);
  HWND frame = desk->addChild("table");
  desk->setActiveChild(frame);
  TVWindow* v = BindChild(frame, "FIND.DB");
  desk->take(WM_SETSTATUS);
  ShowNotFound(v, "Zed");
  auto shown = desk->take(WM_SETSTATUS);
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("\"Zed\" was not found.", shown[0].text);
  // The record status does not overwrite the pinned text.
  ShowRecordStatus(v);
  for (const auto& m : desk->take(WM_SETSTATUS)) EXPECT_NE(WPARAM(1), m.wParam) << m.text;
}

}  // namespace search_test
