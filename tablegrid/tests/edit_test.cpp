// Editing in the grid over the real engine and the co-editing library: edit mode, locks,
// posting, deletion, ditto, the in-place editor's checks and its keys.
#include <fstream>
#include <thread>

#include "edittest.h"

namespace edit_test {

using namespace tablegrid;
namespace ui = vrplat::uidriver;

// The second process of the lock test: locks the record with Id 1 and waits to be killed.
TEST(EditChild, HoldLock) {
  const char* dir = std::getenv(kChildDir);
  if (!dir) GTEST_SKIP() << "runs only as the second process of a lock test";
  ASSERT_EQ(ZQE_OK, ZqeInit(nullptr));
  hZqeDb db = 0;
  hZqeCur cur = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(vrplat::DosPathOf(dir).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "LOCKS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &cur));
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(cur, ZQE_RLOCK_WRITE, nullptr, nullptr));
  std::ofstream(std::string(dir) + "/locked") << "1";
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST_F(EditTest, F9OnAnEmptyTableAppendsAndLeavingTheBlankRecordClosesIt) {
  Create("EMPTY.DB", 0, false);
  TVWindow* v = OpenOnDesk("EMPTY.DB");
  StatusTexts();
  ui::PressKey(VK_F9);
  EXPECT_TRUE(InEditMode(v));
  EXPECT_NE(nullptr, v->pendingRecord);
  EXPECT_EQ(DWORD(RS_INSERTED | RS_APPENDED), v->viewFlags);
  EXPECT_EQ(1, v->rowsInView);
  EXPECT_EQ(0u, Count("EMPTY.DB"));  // only an edit buffer until it is posted
  EXPECT_TRUE(Has(StatusTexts(), "Appending record for data entry."));
  // Moving down on the lone blank record stays on it.
  ui::PressKey(VK_DOWN);
  EXPECT_EQ(1, v->rowsInView);
  EXPECT_EQ(0u, Count("EMPTY.DB"));
  // Leaving edit mode leaves the record, which was never typed into.
  ui::PressKey(VK_F9);
  EXPECT_FALSE(InEditMode(v));
  EXPECT_EQ(nullptr, v->pendingRecord);
  EXPECT_TRUE(Has(StatusTexts(), "Closed blank record."));
  EXPECT_EQ(0u, Count("EMPTY.DB"));
  EXPECT_EQ(0, v->rowsInView);
}

TEST_F(EditTest, TypingLocksThePostOnLeavingWritesAndTheLockIsGivenUp) {
  Create("TYPE.DB", 3);
  TVWindow* v = OpenOnDesk("TYPE.DB");
  ui::PressKey(VK_F9);
  GoToColumn(v, NameColumn(v), false);
  StatusTexts();
  ui::TypeText("Zed");
  ASSERT_NE(nullptr, v->child);
  EXPECT_NE(nullptr, v->pendingRecord);  // the first character asked for the lock
  EXPECT_EQ(DWORD(RS_CHANGED), v->viewFlags & RS_CHANGED);
  char text[32] = "";
  GetWindowTextA(v->child, text, sizeof text);
  EXPECT_STREQ("Zed", text);  // typing replaced the selected value
  EXPECT_EQ("N1", StoredName("TYPE.DB", 1));
  ui::PressKey(VK_DOWN);
  EXPECT_EQ(nullptr, v->pendingRecord);
  EXPECT_EQ("Zed", StoredName("TYPE.DB", 1));
  EXPECT_TRUE(Has(StatusTexts(), "Record has been posted."));
  EXPECT_TRUE(v->viewState & VS_MODIFIED);
  // Another cursor can lock the record now.
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "TYPE.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
  EXPECT_EQ(ZQE_OK, ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, nullptr, nullptr));
  ZqeCloseCursor(&c);
}

// The editor's key map in field view, one row a key: the text and the caret and anchor after
// it; a read-only field takes no edit and says so; the keys the editor does not use reach the
// view.
TEST_F(EditTest, TheEditorsKeyMapInFieldView) {
  Create("KEYS.DB", 2);
  TVWindow* v = OpenOnDesk("KEYS.DB");
  ui::PressKey(VK_F9);
  ASSERT_EQ(0, GoToColumn(v, NameColumn(v), false));
  ui::TypeText("ab cd");
  ExecuteTableViewCommand(v, 7704);  // field view
  FieldEditorState* e = v->child ? FieldEditorOf(v->child) : nullptr;
  ASSERT_NE(nullptr, e);
  ASSERT_TRUE(e->base.info.fieldView);
  const HWND editor = v->child;
  SetFocus(editor);  // the keys go to the editor that has the focus
  const struct {
    UINT key;
    unsigned modifiers;
    const char* text;
    WORD anchor, caret;
  } steps[] = {
      {VK_LEFT, ui::kControl, "ab cd", 3, 3},   // the start of the word
      {VK_LEFT, 0, "ab cd", 2, 2},
      {VK_RIGHT, ui::kControl, "ab cd", 3, 3},  // the start of the next word
      {VK_HOME, ui::kShift, "ab cd", 3, 0},     // Shift extends
      {VK_DELETE, 0, "cd", 0, 0},               // the selection
      {VK_DELETE, 0, "d", 0, 0},                // the character at the caret
      {VK_END, 0, "d", 1, 1},
      {VK_RIGHT, 0, "d", 1, 1},                 // the end stays
      {VK_BACK, 0, "", 0, 0},                   // the character left of the caret
  };
  for (const auto& k : steps) {
    ui::PressKey(k.key, k.modifiers);
    ASSERT_EQ(editor, v->child) << k.key << " " << k.modifiers;
    EXPECT_STREQ(k.text, e->text) << k.key << " " << k.modifiers;
    EXPECT_EQ(k.anchor, e->anchor) << k.key << " " << k.modifiers;
    EXPECT_EQ(k.caret, e->caret) << k.key << " " << k.modifiers;
  }
  ui::TypeText("xy zw");
  ui::PressKey(VK_BACK, ui::kControl);  // the word left of the caret
  EXPECT_STREQ("xy ", e->text);
  // A field the editor may not change: no key edits it, and the status line says why.
  e->base.info.editable = 0;
  const LONG name = NameColumn(v);
  v->columns[name].selectable = 0;
  StatusTexts();
  for (UINT key : {UINT(VK_BACK), UINT(VK_DELETE)}) ui::PressKey(key);
  ui::TypeText("z");
  EXPECT_STREQ("xy ", e->text);
  EXPECT_TRUE(Has(StatusTexts(), "This field cannot be edited."));
  v->columns[name].selectable = 1;
  e->base.info.editable = 1;
  // Keys the editor leaves alone move the view: Tab to the next column.
  const LONG column = v->currentColumn;
  ui::PressKey(VK_TAB);
  EXPECT_NE(column, v->currentColumn);
}

// F2 on a record nobody has typed into: End and Backspace take the last letter only (the first
// change locks the record, which keeps the caret), the typed letter follows the rest and the
// record is posted with it; in persistent field view (Ctrl+F2) the same on the next record.
TEST_F(EditTest, BackspaceInFieldViewOfAnUntouchedRecordTakesTheLetterBeforeTheCaret) {
  Create("FVBACK.DB", 3);
  TVWindow* v = OpenOnDesk("FVBACK.DB");
  ui::PressKey(VK_F9);
  ASSERT_EQ(0, GoToColumn(v, NameColumn(v), false));
  struct Case {
    UINT modifiers;
    std::uint32_t record;
    const char* typed;
    const char* after;
  };
  for (const Case& c : {Case{0, 1, "x", "Nx"}, Case{ui::kControl, 2, "y", "Ny"}}) {
    ui::PressKey(VK_F2, c.modifiers);
    FieldEditorState* e = v->child ? FieldEditorOf(v->child) : nullptr;
    ASSERT_NE(nullptr, e) << c.after;
    ASSERT_TRUE(e->base.info.fieldView) << c.after;
    ASSERT_EQ(nullptr, v->pendingRecord) << "nothing typed yet";
    ui::PressKey(VK_END);
    ui::PressKey(VK_BACK);
    EXPECT_NE(nullptr, v->pendingRecord) << "the first change locked the record";
    ASSERT_TRUE(v->child) << c.after;
    e = FieldEditorOf(v->child);
    EXPECT_STREQ("N", e->text) << c.after;
    ui::TypeText(c.typed);
    EXPECT_STREQ(c.after, e->text);
    ui::PressKey(VK_DOWN);
    EXPECT_EQ(c.after, StoredName("FVBACK.DB", c.record));
    if (!c.modifiers && v->child && FieldEditorOf(v->child)->base.info.fieldView) ui::PressKey(VK_F2);
  }
  ui::PressKey(VK_F2, ui::kControl);
}

// Home and End in field view move the caret within the field's text also while the view has
// the focus; the cell stays the current one (End is the last column only outside field view),
// and what is typed is posted into the field it was typed in.
TEST_F(EditTest, HomeAndEndInFieldViewStayInTheFieldsTextWhereverTheFocusIs) {
  Create("ENDS.DB", 2);
  TVWindow* v = OpenOnDesk("ENDS.DB");
  ui::PressKey(VK_F9);
  const LONG id = NameColumn(v) - 1;  // the Id column, before the Name, which is the last
  ASSERT_EQ(0, GoToColumn(v, id, false));
  ui::TypeText("7");
  ExecuteTableViewCommand(v, 7704);  // field view
  FieldEditorState* e = v->child ? FieldEditorOf(v->child) : nullptr;
  ASSERT_NE(nullptr, e);
  const HWND editor = v->child;
  SetFocus(v->window);
  const struct {
    UINT key;
    const char* typed;
    const char* text;
  } steps[] = {{VK_HOME, "1", "17"}, {VK_END, "0", "170"}, {VK_HOME, "", "170"}, {VK_END, "", "170"}};
  for (const auto& k : steps) {
    ui::PressKey(k.key);
    ui::TypeText(k.typed);
    ASSERT_EQ(editor, v->child) << k.key;
    EXPECT_EQ(id, v->currentColumn) << k.key;
    EXPECT_STREQ(k.text, e->text) << k.key;
    EXPECT_EQ(k.key == VK_HOME ? WORD(std::strlen(k.typed)) : WORD(3), e->caret) << k.key;
  }
  // Outside field view End goes to the last column, after the field's text is taken.
  ExecuteTableViewCommand(v, 7704);
  ui::PressKey(VK_END);
  EXPECT_EQ(v->columnCount - 1, v->currentColumn);
  ui::PressKey(VK_F9);
  EXPECT_EQ("N1", StoredName("ENDS.DB", 170));
}

// Field view tells the parent when it opens and closes. With strict translation, a field that
// holds a character the table's language cannot store is pointed out when field view opens;
// the menu command turns strict translation off and on and marks the settings changed.
TEST_F(EditTest, StrictTranslationPointsOutAnUntranslatableFieldInFieldView) {
  const hZqeLd oem = hZqeLd(VNMoemLD());
  char lost = 0;
  for (int c = 0x80; c < 0x100 && !lost; c++) {
    char one[2] = {char(c), 0}, ansi[2];
    if (VNMoemToAnsiLd(one, ansi, oem) == VNM_CHARS_NOT_SUPPORTED) lost = char(c);
  }
  ASSERT_NE(0, lost);
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "STRICT.DB", fields, {{"", {1}}},
                                              {{"1", std::string("a") + lost}, {"2", "plain"}}));
  TVWindow* v = Open("STRICT.DB");
  ASSERT_EQ(1, FMinitInstance(nullptr, AppGetInfo(), 1));  // the forms engine's texts, as in the program
  const hZqeLd savedDriver = v->link->languageDriver;
  const DWORD savedOptions = v->link->linkOptions;
  v->link->languageDriver = oem;
  v->link->linkOptions &= ~DWORD(0x1000);  // the table's texts pass through the driver
  std::vector<std::string> reported;
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                    char text[512] = "";
                                    GetWindowTextA(ui::FindControl(d, 24901), text, sizeof text);
                                    reported.push_back(text);
                                  }),
                                  ui::PressButton(IDOK)});
  ASSERT_EQ(0, GoToColumn(v, NameColumn(v), false));
  ASSERT_TRUE(v->link->linkOptions & TLO_STRICT_TRANSLATION);  // a new view translates strictly
  auto fieldView = [&] {
    commandCodes.clear();
    reported.clear();
    ExecuteTableViewCommand(v, 7704);
    EXPECT_TRUE(v->editorFlags & ES_FIELD_VIEW);
    EXPECT_EQ(std::vector<WORD>{6}, commandCodes);
    commandCodes.clear();
    ExecuteTableViewCommand(v, 7704);
    EXPECT_FALSE(v->editorFlags & ES_FIELD_VIEW);
    EXPECT_EQ(std::vector<WORD>{7}, commandCodes);
    return reported;
  };
  auto shown = fieldView();
  ASSERT_EQ(1u, shown.size());
  EXPECT_NE(std::string::npos, shown[0].find("Character(s) not supported by Table Language.")) << shown[0];
  v->layoutState = 0;
  EXPECT_EQ(1, ExecuteTableViewCommand(v, 4013));
  EXPECT_FALSE(v->link->linkOptions & TLO_STRICT_TRANSLATION);
  EXPECT_EQ(2u, v->layoutState & TV_LAYOUT_CHANGED);
  EXPECT_TRUE(fieldView().empty());
  ExecuteTableViewCommand(v, 4013);
  ASSERT_EQ(0, NextRecord(v, 1, false, true));
  EXPECT_TRUE(fieldView().empty()) << "a field the language stores";
  v->link->languageDriver = savedDriver;
  v->link->linkOptions = savedOptions;
}

// The states of a view and the operations that leave them: each case starts from a state
// and checks edit mode, the lock and the record state after one operation.
TEST_F(EditTest, TheEditStatesAndTheirTransitions) {
  struct Case {
    const char* name;
    std::function<void(TVWindow*)> reach;  // from View
    std::function<int(TVWindow*)> act;
    bool edit, locked;
    DWORD recordState;
  };
  auto edit = [](TVWindow* v) { BeginEdit(v); };
  auto locked = [](TVWindow* v) {
    BeginEdit(v);
    LockRecord(v);
  };
  auto changed = [this](TVWindow* v) {
    BeginEdit(v);
    GoToColumn(v, NameColumn(v), false);
    ASSERT_TRUE(OpenEditor(v));
    SendMessageA(v->child, FVM_CHAR, 'q', 0);
  };
  auto fresh = [](TVWindow* v) {
    BeginEdit(v);
    InsertRecord(v);
  };
  auto freshChanged = [this](TVWindow* v) {
    BeginEdit(v);
    InsertRecord(v);
    GoToColumn(v, NameColumn(v), false);
    ASSERT_TRUE(OpenEditor(v));
    SendMessageA(v->child, FVM_CHAR, 'q', 0);
  };
  const Case cases[] = {
      {"View+BeginEdit", [](TVWindow*) {}, BeginEdit, true, false, 0},
      {"Edit+Lock", edit, LockRecord, true, true, 0},
      {"Edit+Insert", edit, InsertRecord, true, true, RS_INSERTED},
      {"Edit+Append", edit, AppendRecord, true, true, RS_INSERTED | RS_APPENDED},
      {"Edit+EndEdit", edit, EndEdit, false, false, 0},
      {"Locked+Post", locked, PostAndUnlock, true, false, 0},
      {"Locked+Cancel", locked, CancelRecord, true, false, 0},
      {"Locked+PostKeepLocked", locked, [](TVWindow* v) { return CommitRecord(v, POST_KEEP_LOCK); }, true, true, 0},
      {"Locked+Change", locked,
       [this](TVWindow* v) {
         GoToColumn(v, NameColumn(v), false);
         OpenEditor(v);
         return int(1 - SendMessageA(v->child, FVM_CHAR, 'x', 0));
       },
       true, true, RS_CHANGED},
      {"Changed+Post", changed, PostAndUnlock, true, false, 0},
      {"Changed+Cancel", changed, CancelRecord, true, false, 0},
      {"New+Change", fresh,
       [this](TVWindow* v) {
         GoToColumn(v, NameColumn(v), false);
         OpenEditor(v);
         return int(1 - SendMessageA(v->child, FVM_CHAR, 'x', 0));
       },
       true, true, RS_INSERTED | RS_CHANGED},
      {"New+PostClosingBlank", fresh, [](TVWindow* v) { return CommitRecord(v, POST_CLOSE_BLANK); }, true, false, 0},
      {"NewChanged+Post", freshChanged, PostAndUnlock, true, false, 0},
      {"NewChanged+Cancel", freshChanged, CancelRecord, true, false, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string table = "ST" + std::to_string(++n) + ".DB";
    Create(table.c_str(), 3, false);
    TVWindow* v = Open(table.c_str());
    c.reach(v);
    EXPECT_EQ(0, c.act(v)) << c.name;
    EXPECT_EQ(c.edit, InEditMode(v)) << c.name;
    EXPECT_EQ(c.locked, v->pendingRecord != nullptr) << c.name;
    EXPECT_EQ(c.recordState, v->viewFlags) << c.name;
  }
  // The records the cases left: a cancelled insert and a closed blank record add none; a
  // posted new record stays.
  EXPECT_EQ(3u, Count("ST11.DB"));
  EXPECT_EQ(3u, Count("ST13.DB"));
  EXPECT_EQ(4u, Count("ST14.DB"));
  EXPECT_EQ(3u, Count("ST15.DB"));
  EXPECT_EQ("N1", StoredName("ST11.DB", 1));  // the change was undone
}

TEST_F(EditTest, ALockHeldByAnotherProcessShowsTheMessageAndNamesItsUser) {
  Create("LOCKS.DB", 2);
  TVWindow* v = Open("LOCKS.DB");
  StartChild("HoldLock");
  ASSERT_TRUE(WaitForFile("locked"));
  vrplat::headless::TakeMessageBoxLog();
  std::string reported;
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                    char text[512] = "";
                                    GetWindowTextA(ui::FindControl(d, 24901), text, sizeof text);
                                    reported = text;
                                  }),
                                  ui::PressButton(IDOK)});
  BeginEdit(v);
  EXPECT_EQ(ZQE_LOCKED, LockRecord(v));
  auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Unable to edit record. Record is probably locked by another user.", boxes[0].text);
  EXPECT_EQ("Vandrel", boxes[0].caption);
  // Then the engine's code, whose text names the user who holds the lock.
  char me[64] = "";
  ZqeGetNetUserName(me);
  EXPECT_NE(std::string::npos, reported.find(me)) << reported;
  EXPECT_TRUE(InEditMode(v));
  EXPECT_EQ(nullptr, v->pendingRecord);
}

TEST_F(EditTest, APostAfterAnotherUserDeletedTheRecordUndoesTheChanges) {
  Create("GONE.DB", 3);
  TVWindow* v = OpenOnDesk("GONE.DB");
  BeginEdit(v);
  GoToColumn(v, NameColumn(v), false);
  ASSERT_TRUE(OpenEditor(v));
  SendMessageA(v->child, FVM_CHAR, 'q', 0);
  ASSERT_NE(nullptr, v->pendingRecord);
  // The record is locked, so another user cannot delete it now; the co-editing library's
  // answer for a record deleted meanwhile (by a writer that ignores locks) stands in.
  Engine().commitCoed = [](hZqeCur, WORD, WORD, WORD*) -> ZqeResult { return ZQE_DELETED; };
  StatusTexts();
  EXPECT_EQ(ZQE_DELETED, PostAndUnlock(v));
  EXPECT_EQ(nullptr, v->pendingRecord);
  EXPECT_EQ(0u, v->viewFlags);
  EXPECT_TRUE(Has(StatusTexts(), "Changes have been undone."));
  EXPECT_EQ("N1", StoredName("GONE.DB", 1));
  EXPECT_EQ(nullptr, v->child);
}

// A record another user deleted while this view edits it: the next refresh finds it gone
// and cancels the edit instead of keeping a buffer for a record that is not there.
TEST_F(EditTest, ARefreshCancelsTheEditOfARecordDeletedMeanwhile) {
  Create("GONE2.DB", 3);
  TVWindow* v = OpenOnDesk("GONE2.DB");
  BeginEdit(v);
  GoToColumn(v, NameColumn(v), false);
  ASSERT_TRUE(OpenEditor(v));
  SendMessageA(v->child, FVM_CHAR, 'q', 0);
  ASSERT_NE(nullptr, v->pendingRecord);
  // The engine's answer for a record deleted by a writer that ignores locks stands in.
  auto isRecordLocked = Engine().isRecordLocked;
  Engine().isRecordLocked = [](hZqeCur, BOOL* locked) -> ZqeResult {
    *locked = FALSE;
    return ZQE_DELETED;
  };
  StatusTexts();
  SendMessageA(v->window, TVM_REFRESH, 0, 0);
  Engine().isRecordLocked = isRecordLocked;
  EXPECT_EQ(nullptr, v->pendingRecord);
  EXPECT_TRUE(Has(StatusTexts(), "Changes have been undone."));
  EXPECT_TRUE(InEditMode(v));
  EXPECT_EQ("N1", StoredName("GONE2.DB", 1));
  // A refresh while the record is still there keeps the edit.
  if (!v->child) ASSERT_TRUE(OpenEditor(v));
  SendMessageA(v->child, FVM_CHAR, 'r', 0);
  ASSERT_NE(nullptr, v->pendingRecord);
  SendMessageA(v->window, TVM_REFRESH, 0, 0);
  EXPECT_NE(nullptr, v->pendingRecord);
}

// A record this session holds through another cursor (a form's or a script's) is refused
// at once with 33088 and no box about another user; the view's own record locks end with
// edit mode.
TEST_F(EditTest, ARecordLockedElsewhereInThisSessionAndTheEndOfEditMode) {
  Create("SELF.DB", 3);
  TVWindow* v = Open("SELF.DB");
  hZqeCur other = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "SELF.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &other));
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(other, ZQE_RLOCK_WRITE, nullptr, nullptr));
  ASSERT_EQ(0, BeginEdit(v));
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(TV_ALREADY_LOCKED, LockRecord(v));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  EXPECT_EQ(nullptr, v->pendingRecord);
  ZqeCloseCursor(&other);

  // A lock the view's cursor still holds when edit mode ends is given up.
  ASSERT_EQ(ZQE_OK, Engine().getRecord(v->cursor, ZQE_RLOCK_WRITE, v->record, nullptr));
  ASSERT_EQ(0, EndEdit(v));
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "SELF.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &other));
  EXPECT_EQ(ZQE_OK, ZqeGetNextRecord(other, ZQE_RLOCK_WRITE, nullptr, nullptr));
  ZqeCloseCursor(&other);
}

// What makes a view's table read-only for editing: the cursor's mode, rights that only read,
// a read-only link, and a native table on a secondary index that is not maintained.
TEST_F(EditTest, EditModeIsRefusedOnAReadOnlyTable) {
  Create("RO.DB", 2);
  struct Case {
    const char* what;
    void (*make)(TableLink* link);
    int result;
  } cases[] = {
      {"writable", [](TableLink*) {}, 0},
      {"opened read-only", [](TableLink* l) { l->cursorProps.openMode = 1; }, TV_TABLE_READ_ONLY},
      {"rights that read only", [](TableLink* l) { l->cursorProps.rights = 1; }, TV_TABLE_READ_ONLY},
      {"read-only link", [](TableLink* l) { l->linkOptions |= TLO_READ_ONLY; }, TV_TABLE_READ_ONLY},
      {"unmaintained secondary index",
       [](TableLink* l) {
         l->keyFieldCount = 1;
         l->indexDesc.primary = 0;
         l->indexDesc.maintained = 0;
       },
       TV_TABLE_READ_ONLY},
      {"maintained secondary index",
       [](TableLink* l) {
         l->keyFieldCount = 1;
         l->indexDesc.primary = 0;
         l->indexDesc.maintained = 1;
       },
       0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TVWindow* v = Open("RO.DB");
    k.make(v->link);
    EXPECT_EQ(k.result, BeginEdit(v));
    EXPECT_EQ(k.result == 0, InEditMode(v));
    EndEdit(v);
    DestroyWindow(v->window);
  }
}

TEST_F(EditTest, DittoCopiesThePriorRecordsFieldAndFailsOnTheFirstRecord) {
  Create("DITTO.DB", 3);
  TVWindow* v = OpenOnDesk("DITTO.DB");
  ui::PressKey(VK_F9);
  GoToColumn(v, NameColumn(v), false);
  ui::PressKey('D', ui::kControl);
  EXPECT_EQ(TV_CANNOT_DUPLICATE, DittoField(v));  // nothing before the first record
  ui::PressKey(VK_DOWN);
  ui::PressKey('D', ui::kControl);
  ASSERT_NE(nullptr, v->child);
  char text[32] = "";
  GetWindowTextA(v->child, text, sizeof text);
  EXPECT_STREQ("N1", text);
  ui::PressKey(VK_F9);
  EXPECT_EQ("N1", StoredName("DITTO.DB", 2));
}

TEST_F(EditTest, ADialogParentMayRefuseADeleteAndKeysDeleteInsertAndCancel) {
  Create("DEL.DB", 3, false);
  static LONG veto;
  veto = 1;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == TVN_CAN_DELETE && veto) *reinterpret_cast<LONG*>(lp) = 0;
    return DefWindowProcA(w, m, wp, lp);
  };
  wc.lpszClassName = "TGVETOPARENT";
  RegisterClassA(&wc);
  HWND dialog = CreateWindowExA(0, "TGVETOPARENT", "", WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
  HWND w = CreateWindowExA(0, TABLEGRID_CLASS, "", WS_CHILD | WS_VISIBLE | TV_STYLE_DIALOG, 0, 0, 400, 200, dialog,
                           (HMENU)7, nullptr, nullptr);
  std::string path = Path("DEL.DB");
  TableViewBind b{};
  b.tableName = path.c_str();
  ASSERT_EQ(0, SendMessageA(w, TVM_BIND, (WPARAM)desk->window(), (LPARAM)&b));
  TVWindow* v = ViewOf(w);
  BeginEdit(v);
  EXPECT_EQ(0, DeleteRecord(v, true));
  EXPECT_EQ(3u, Count("DEL.DB"));  // the parent said no
  veto = 0;
  SetFocus(w);
  ui::PressKey(VK_DELETE, ui::kControl);
  EXPECT_EQ(2u, Count("DEL.DB"));
  ui::PressKey(VK_INSERT);
  EXPECT_EQ(DWORD(RS_INSERTED), v->viewFlags);
  EXPECT_EQ(2u, Count("DEL.DB"));
  ui::PressKey(VK_BACK, ui::kAlt);  // only desktop windows cancel with Alt+Backspace
  EXPECT_EQ(DWORD(RS_INSERTED), v->viewFlags);
  EXPECT_EQ(0, CancelRecord(v));
  EXPECT_EQ(2u, Count("DEL.DB"));
  DestroyWindow(dialog);
  UnregisterClassA("TGVETOPARENT", nullptr);
}

TEST_F(EditTest, ASkippedFieldOfADialogIsBlankedAndPostedWithTheRecord) {
  Create("SKIP.DB", 2);
  TVWindow* v = Open("SKIP.DB", TV_STYLE_DIALOG);
  EXPECT_EQ(0, BeginEdit(v));
  // The parent skips the last column: the move blanks it, wraps to the next record and so
  // posts the first one.
  skipColumn = NameColumn(v);
  ASSERT_EQ(v->columnCount - 1, skipColumn);
  v->currentColumn = skipColumn - 1;
  EXPECT_EQ(0, NextField(v, 2, true, true));
  skipColumn = -1;
  EXPECT_EQ(2, CurrentId(v));
  EXPECT_EQ(nullptr, v->pendingRecord);
  EXPECT_EQ("", StoredName("SKIP.DB", 1));
  EXPECT_EQ("N2", StoredName("SKIP.DB", 2));
}

// ---- The editor's checks ---------------------------------------------------------------------
TEST_F(EditTest, TheEditorRefusesWhatDoesNotFitAndCompletesDates) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Code", ZQE_FLD_ALPHA, 4),
                                      testsupport::ZqeField("Born", ZQE_FLD_DATE),
                                      testsupport::ZqeField("Zip", ZQE_FLD_ALPHA, 10)};
  ZqeValCheckDesc check{};
  check.fieldNum = 4;
  std::strcpy(check.picture, "###");
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CHK.DB", fields, {}, {{"1", "ab", "", ""}}));
  hZqeCur cur = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "CHK.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &cur));
  ZqeCloseCursor(&cur);
  TVWindow* v = Open("CHK.DB");
  // The picture comes from the table's validity checks; the test gives it to the link.
  ZqeValCheckDesc* checks[1] = {&check};
  ZqeValCheckDesc** savedChecks = v->link->validityChecks;
  DWORD savedCount = v->link->validityCheckCount;
  v->link->validityChecks = checks;
  v->link->validityCheckCount = 1;
  BeginEdit(v);
  auto column = [&](WORD field) {
    for (LONG i = 0; i < v->columnCount; ++i)
      if (v->columns[i].fieldNumber == field) return i;
    return LONG(-1);
  };
  struct Case {
    WORD field;
    const char* typed;
    const char* expect;
  } cases[] = {
      {1, "1x", "1"},         // a letter in a number
      {1, "1 2", "1 2"},      // a typed blank is accepted
      {2, "abcde", "abcd"},   // the field's length less one: its terminator
      {4, "12a", "12"},       // the picture takes digits only
      {4, "123", "123"},
      {3, "m", "M"},          // a month name starts in capitals
  };
  for (const Case& c : cases) {
    CloseEditor(v);
    GoToColumn(v, column(c.field), false);
    ASSERT_TRUE(OpenEditor(v)) << c.typed;
    for (const char* p = c.typed; *p; ++p) SendMessageA(v->child, FVM_CHAR, WPARAM((unsigned char)*p), 0);
    char text[64] = "";
    GetWindowTextA(v->child, text, sizeof text);
    EXPECT_STREQ(c.expect, text) << c.typed;
  }
  // Space completes a date with the format's next part.
  CloseEditor(v);
  GoToColumn(v, column(3), false);
  ASSERT_TRUE(OpenEditor(v));
  for (const char* p = "3/4"; *p; ++p) SendMessageA(v->child, FVM_CHAR, WPARAM(*p), 0);
  SendMessageA(v->child, FVM_CHAR, ' ', 0);
  char text[64] = "";
  GetWindowTextA(v->child, text, sizeof text);
  EXPECT_GT(std::strlen(text), 3u) << text;
  EXPECT_EQ(0, std::strncmp(text, "3/4/", 4)) << text;
  // WM_GETTEXT answers the length plus one when the text fits, the size when it is cut.
  char small[3] = "";
  EXPECT_EQ(LRESULT(std::strlen(text) + 1), SendMessageA(v->child, WM_GETTEXT, sizeof text, (LPARAM)text));
  EXPECT_EQ(3, SendMessageA(v->child, WM_GETTEXT, sizeof small, (LPARAM)small));
  EXPECT_STREQ("3/", small);
  // No field takes more than 255 characters.
  CloseEditor(v);
  v->columns[column(2)].desc.length = 400;
  GoToColumn(v, column(2), false);
  ASSERT_TRUE(OpenEditor(v));
  std::string longText(300, 'a');
  std::vector<std::string> reported;
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                    char said[512] = "";
                                    GetWindowTextA(ui::FindControl(d, 24901), said, sizeof said);
                                    reported.push_back(said);
                                  }),
                                  ui::PressButton(IDOK)});
  EXPECT_EQ(0, EditorInsert(FieldEditorOf(v->child), longText.c_str(), 1));
  ASSERT_EQ(1u, reported.size());  // and says so
  EXPECT_NE(std::string::npos, reported[0].find("Text will not fit in field.")) << reported[0];
  EXPECT_EQ(1, EditorInsert(FieldEditorOf(v->child), std::string(255, 'a').c_str(), 1));
  EXPECT_EQ(255, GetWindowTextLengthA(v->child));
  CloseEditor(v);
  CancelRecord(v);
  v->link->validityChecks = savedChecks;
  v->link->validityCheckCount = savedCount;
}

TEST_F(ViewTest, DeletedRecordsOfADbaseTableAreShownAndUndeleted) {
  ZqeCreateBlock b{};
  std::strcpy(b.tableName, "SOFT.DBF");
  std::strcpy(b.tableType, "DBASE");
  ZqeFieldDesc field = testsupport::ZqeField("N", ZQE_FLD_NUMBER, 4);
  b.fieldCount = 1;
  b.fields = &field;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "SOFT.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  std::vector<BYTE> rec(256);
  for (int i = 1; i <= 5; ++i) {
    ZqeInitRecord(c, rec.data());
    double n = i;
    ZqePutField(c, 1, rec.data(), &n);
    ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  }
  ZqeSetToBegin(c);
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
    if (i == 2 || i == 4) ASSERT_EQ(ZQE_OK, ZqeDeleteRecord(c, nullptr));
  }
  ZqeCloseCursor(&c);

  Create("NATIVE.DB", 2);
  TVWindow* native = Open("NATIVE.DB");
  EXPECT_EQ(TV_NO_SOFT_DELETES, ShowDeletedRecords(native, 2));

  TVWindow* v = Open("SOFT.DBF");
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(3, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  DWORD width = v->columns[0].props.width;
  ASSERT_EQ(1, ExecuteTableViewCommand(v, 7447));
  EXPECT_TRUE(v->link->linkOptions & TLO_SHOW_DELETED);
  EXPECT_EQ(width + 16, v->columns[0].props.width);
  EXPECT_EQ(5, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  // Each row's first 16 pixels show its mark: a crossed box for the deleted second record, an
  // empty one for the first.
  InvalidateRect(v->window, nullptr, FALSE);
  UpdateWindow(v->window);
  auto markPixel = [&](LONG row, int dx, int dy) {
    RECT cell = CellRect(v, row, 0, true);
    LONG right = std::min(cell.left + 16, cell.right);
    return vrplat::ui::ReadPixel(v->window, (cell.left + right - 13) / 2 + dx, (cell.top + cell.bottom - 11) / 2 + dy);
  };
  EXPECT_EQ(RGB(200, 40, 40), markPixel(1, 4, 2));
  EXPECT_NE(RGB(200, 40, 40), markPixel(0, 4, 2));
  EXPECT_EQ(RGB(0, 0, 0), markPixel(0, 3, 1));
  EXPECT_EQ(RGB(0, 0, 0), markPixel(1, 3, 1));
  // The second record is deleted; the first is not.
  EXPECT_EQ(34372, SendMessageA(v->window, 1239, 0, 0));
  ASSERT_EQ(0, NextRecord(v, 1, false, false));
  EXPECT_EQ(0, SendMessageA(v->window, 1239, 0, 0));
  // Ctrl+Del on a record shown deleted undeletes it too.
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, NextRecord(v, 1, false, false));
  ASSERT_EQ(0, NextRecord(v, 1, false, false));
  EXPECT_EQ(0, DeleteRecord(v, false));
  ASSERT_EQ(0, EndEdit(v));
  EXPECT_EQ(0, SendMessageA(v->window, 1346, 0, 0));
  EXPECT_EQ(width, v->columns[0].props.width);
  EXPECT_EQ(5, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  // A snapshot taken with deleted records hidden hides them again, and gives the marks' room back.
  LRESULT hidden = SendMessageA(v->window, TVM_TAKE_SETTINGS, 0, 0);
  ASSERT_NE(0, hidden);
  ASSERT_EQ(1, ExecuteTableViewCommand(v, 7447));
  ASSERT_EQ(width + 16, v->columns[0].props.width);
  EXPECT_EQ(0, SendMessageA(v->window, TVM_RESTORE_SETTINGS, 0, hidden));
  EXPECT_FALSE(v->link->linkOptions & TLO_SHOW_DELETED);
  EXPECT_EQ(width, v->columns[0].props.width);
}

// The editing messages an owner drives a view with, one step a row over one view: each
// message's answer and what it leaves (edit mode, a locked record, the records stored).
TEST_F(EditTest, TheOwnersEditingMessagesAnswerAndChangeAsTheCommands) {
  Create("MSGS.DB", 3, false);  // unkeyed: a changed Id does not move the record
  TVWindow* v = Open("MSGS.DB", TV_STYLE_FORM);
  ASSERT_NE(nullptr, v);
  LONG nameColumn = -1;
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber == 2) nameColumn = i;
  ASSERT_EQ(0, GoToColumn(v, nameColumn, false));
  const char* zed = "Zed";
  LONG raw = 0, answer = 0;
  struct Step {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    int editMode, locked;  // 1 on, 0 off, -1 not checked
  };
  const Step steps[] = {
      {"lock outside edit mode", 1381, 0, 0, TV_NOT_IN_EDIT, 0, 0},
      {"edit mode on", 1298, 0, 0, 0, 1, 0},
      {"edit mode toggled off", 1380, 0, 0, 0, 0, 0},
      {"edit mode toggled on", 1380, 0, 0, 0, 1, 0},
      {"lock", 1311, 0, 0, 0, 1, 1},
      {"the lock toggled: posted and given up", 1381, 0, 0, 0, 1, 0},
      {"the lock toggled again", 1381, 0, 0, 0, 1, 1},
      {"cancel", 1319, 0, 0, 0, 1, 0},
      {"text through the editor", 1322, 0, LPARAM(zed), 0, 1, 1},
      {"post keeping the lock", 1312, 1, 0, 0, 1, 1},
      {"a raw value written", 1364, 1, LPARAM(&raw), 0, 1, 1},
      {"and read back from the edit buffer", 1365, 1, LPARAM(&answer), 0, 1, 1},
      {"post", 1312, 0, 0, 0, 1, 0},
      {"field view needs a memo when asked", 1303, 1, 0, 33804, 1, 0},
      {"field view on", 1303, 0, 0, 0, 1, 0},
      {"field view is on", 1331, 0, 0, 1, 1, 0},
      {"the text length asked in field view is the editor's selection", TVM_FIELD_TEXT_LENGTH, 0, 0, MAKELONG(3, 3), 1, 0},
      {"field view off", 1304, 0, 0, 0, 1, 0},
      {"field view is off", 1331, 0, 0, 0, 1, 0},
      {"no soft deletes", 1240, 0, 0, TV_NO_SOFT_DELETES, 1, 0},
      {"a record that is not blank stays", 1396, 0, 0, 0, 1, 0},
      {"insert", 1299, 0, 0, 0, 1, 1},
      {"the blank new row given up", 1396, 0, 0, 0, 1, 0},
      {"delete", 1301, 0, 0, 0, 1, 0},
      {"edit mode left", 1427, 0, 0, 0, 0, 0},
      {"and left again", 1427, 0, 0, 0, 0, 0},
  };
  raw = 42;
  for (const Step& s : steps) {
    EXPECT_EQ(s.result, SendMessageA(v->window, s.message, s.wParam, s.lParam)) << s.what;
    if (s.editMode >= 0) EXPECT_EQ(s.editMode == 1, InEditMode(v)) << s.what;
    if (s.locked >= 0) EXPECT_EQ(s.locked == 1, v->pendingRecord != nullptr) << s.what;
    if (s.message == 1365) EXPECT_EQ(42, answer) << s.what;
    if (s.message == 1304) EXPECT_EQ(nullptr, v->child) << "leaving field view closes the editor";
    if (s.message == 1299) {
      // The new record is not written until it is posted; the first record got the text and
      // the raw value.
      EXPECT_EQ(3u, Count("MSGS.DB")) << s.what;
      EXPECT_EQ("Zed", StoredName("MSGS.DB", 42)) << s.what;
    }
  }
  // The blank new row went without a trace, and the delete took the record it was inserted
  // before, where the view stood again.
  EXPECT_EQ(2u, Count("MSGS.DB"));
  EXPECT_EQ((std::vector<std::string>{"N2", "N3"}), StoredTexts("MSGS.DB", 2));
  SendMessageA(v->window, TVM_FIRST_RECORD, 0, 0);
  EXPECT_EQ(2, CurrentId(v));
}

// A blank field read raw gives 34316; a raw value for a field the engine gives out read-only
// is refused without locking the record; the editor's window is handed out by 1358.
TEST_F(EditTest, RawFieldAccessRefusesBlankAndReadOnlyFields) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RAW.DB", fields, {{"", {1}}}, {{"1", ""}}));
  TVWindow* v = Open("RAW.DB", TV_STYLE_FORM);
  ASSERT_EQ(0, BeginEdit(v));
  char buffer[32] = "untouched";
  EXPECT_EQ(34316, SendMessageA(v->window, 1365, 2, LPARAM(buffer)));
  LONG nameColumn = -1;
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber == 2) nameColumn = i;
  const DWORD readOnly = 1;
  std::memcpy(v->columns[nameColumn].desc.reserved + 4, &readOnly, sizeof readOnly);
  EXPECT_EQ(TV_CANNOT_EDIT_FIELD, SendMessageA(v->window, 1364, 2, LPARAM("text")));
  EXPECT_EQ(nullptr, v->pendingRecord);
  ASSERT_EQ(0, GoToColumn(v, nameColumn, false));
  const LRESULT editor = SendMessageA(v->window, 1358, 0, 0);
  EXPECT_NE(0, editor);
  EXPECT_EQ(LRESULT(v->child), editor);
}

// A value outside the table's range for the field is refused with the limit it broke, written
// as the column shows values.
TEST_F(EditTest, AValueOutOfRangeIsRefusedWithTheLimitItBroke) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)};
  ZqeValCheckDesc range{};
  range.fieldNum = 1;
  range.hasMin = range.hasMax = ZQE_VCHK_VALUE;
  const LONG low = 10, high = 99;
  std::memcpy(range.minValue, &low, 4);
  std::memcpy(range.maxValue, &high, 4);
  ZqeCreateBlock b{};
  std::strcpy(b.tableName, "RANGE.DB");
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.valCheckCount = 1;
  b.valChecks = &range;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  TVWindow* v = OpenOnDesk("RANGE.DB");
  ASSERT_EQ(0, BeginEdit(v));  // the empty table gets a blank record to type into
  ASSERT_NE(nullptr, v->pendingRecord);
  LONG idColumn = -1;
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber == 1) idColumn = i;
  const struct {
    const char* typed;
    int code;
    const char* shown;
  } cases[] = {
      {"5", ZQE_MINVALERR, "A value no less than 10 is expected."},
      {"150", ZQE_MAXVALERR, "A value no more than 99 is expected."},
      {"50", 0, nullptr},
  };
  for (const auto& c : cases) {
    std::string shown;
    if (c.shown)
      ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                        char text[512] = "";
                                        GetWindowTextA(ui::FindControl(d, 24901), text, sizeof text);
                                        shown = text;
                                      }),
                                      ui::PressButton(IDOK)},
                        true);
    EXPECT_EQ(c.code, StoreFieldText(v, idColumn, c.typed)) << c.typed;
    if (c.shown) EXPECT_NE(std::string::npos, shown.find(c.shown)) << shown;
  }
}

// The script actions of the editor over "alpha beta gamma" with the caret in "beta" (at 8):
// moves, selections that keep the anchor, deletions of the range they select, insertions.
TEST_F(EditTest, TheEditorsScriptActionsMoveSelectAndDelete) {
  Create("ACTS.DB", 1);
  TVWindow* v = Open("ACTS.DB");
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, GoToColumn(v, NameColumn(v), false));
  const struct {
    LONG action;
    LRESULT result;
    const char* text;
    WORD anchor, caret;
  } cases[] = {
      {2048, 0, "alpha beta gamma", 7, 7},    // MoveLeft
      {2049, 0, "alpha beta gamma", 9, 9},    // MoveRight
      {2052, 0, "alpha beta gamma", 6, 6},    // MoveLeftWord
      {2053, 0, "alpha beta gamma", 11, 11},  // MoveRightWord
      {2054, 0, "alpha beta gamma", 0, 0},    // MoveBeginLine
      {2059, 0, "alpha beta gamma", 16, 16},  // MoveEnd
      {2304, 0, "alpha beta gamma", 8, 7},    // SelectLeft
      {2309, 0, "alpha beta gamma", 8, 11},   // SelectRightWord
      {2560, 0, "alpha bta gamma", 7, 7},     // EditDeleteLeft
      {2561, 0, "alpha bea gamma", 8, 8},     // EditDeleteRight
      {2562, 0, "alpha ta gamma", 6, 6},      // EditDeleteLeftWord
      {2563, 0, "alpha begamma", 8, 8},       // EditDeleteRightWord
      {2564, 0, "ta gamma", 0, 0},            // EditDeleteBeginLine
      {2565, 0, "alpha be", 8, 8},            // EditDeleteEndLine
      {2566, 0, "alpha gamma", 6, 6},         // EditDeleteWord
      {2567, 0, "", 0, 0},                    // EditDeleteLine
      {2571, 0, "alpha be ta gamma", 9, 9},   // EditInsertBlank
      {2572, TV_ACTION_DOES_NOT_APPLY, "alpha beta gamma", 8, 8},  // EditInsertLine: refused
      {2050, TV_ACTION_DOES_NOT_APPLY, "alpha beta gamma", 8, 8},  // MoveUp: no lines here
  };
  for (const auto& c : cases) {
    CloseEditor(v);
    ASSERT_TRUE(OpenEditor(v));
    SendMessageA(v->child, FVM_FIELD_VIEW, 1, 0);
    SendMessageA(v->child, WM_SETTEXT, 0, (LPARAM) "alpha beta gamma");
    SendMessageA(v->child, 1507, 8, 8);
    EXPECT_EQ(c.result, SendMessageA(v->child, FVM_ACTION, WPARAM(c.action), 0)) << c.action;
    char text[64] = "";
    GetWindowTextA(v->child, text, sizeof text);
    EXPECT_STREQ(c.text, text) << c.action;
    FieldEditorState* e = FieldEditorOf(v->child);
    EXPECT_EQ(c.anchor, e->anchor) << c.action;
    EXPECT_EQ(c.caret, e->caret) << c.action;
  }
  // A click in field view puts the caret at the character boundary nearest to it.
  CloseEditor(v);
  ASSERT_TRUE(OpenEditor(v));
  SendMessageA(v->child, FVM_FIELD_VIEW, 1, 0);
  SendMessageA(v->child, WM_SETTEXT, 0, (LPARAM) "alpha beta gamma");
  HDC dc = GetDC(v->child);
  HGDIOBJ old = SelectObject(dc, v->columns[v->currentColumn].props.dataFont);  // the editor's font
  SIZE five{}, six{};
  GetTextExtentPoint32A(dc, "alpha beta gamma", 5, &five);
  GetTextExtentPoint32A(dc, "alpha beta gamma", 6, &six);
  SelectObject(dc, old);
  ReleaseDC(v->child, dc);
  SendMessageA(v->child, WM_LBUTTONDOWN, 0, MAKELPARAM(five.cx + 1, 2));
  EXPECT_EQ(5, FieldEditorOf(v->child)->caret);
  SendMessageA(v->child, WM_LBUTTONDOWN, 0, MAKELPARAM(six.cx - 1, 2));
  EXPECT_EQ(6, FieldEditorOf(v->child)->caret);
}

// Paste Link puts a DDE link made of the "Link" format's three parts into the whole field; a
// link longer than the field is refused with 34388 and the field keeps its text.
TEST_F(EditTest, PasteLinkWritesTheLinkTextOfTheClipboardsLinkFormat) {
  Create("LINK.DB", 1);
  TVWindow* v = Open("LINK.DB");
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, GoToColumn(v, NameColumn(v), false));
  auto putLink = [](const std::string& parts) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, parts.size());
    std::memcpy(GlobalLock(h), parts.data(), parts.size());
    GlobalUnlock(h);
    SetClipboardData(RegisterClipboardFormatA("Link"), h);
    CloseClipboard();
  };
  auto text = [&] {
    char t[64] = "";
    if (v->child) GetWindowTextA(v->child, t, sizeof t);
    return std::string(t);
  };
  putLink(std::string("Srv\0Doc\0R1\0", 11));
  EXPECT_EQ(1, ExecuteTableViewCommand(v, 30656));
  EXPECT_EQ("@DDE:Srv!Doc!R1!@", text());
  ASSERT_EQ(0, CommitFieldEdit(v));
  ASSERT_EQ(0, CommitRecord(v, POST_CLOSE_BLANK));
  EXPECT_EQ("@DDE:Srv!Doc!R1!@", StoredName("LINK.DB", 1));
  // Too long for the field: refused, and the text stays.
  putLink(std::string("Server\0Topic\0Item\0", 19));
  ExecuteTableViewCommand(v, 30656);
  EXPECT_EQ("@DDE:Srv!Doc!R1!@", text());
  // A block without its third part pastes nothing.
  CloseEditor(v);
  putLink(std::string("A\0B\0C", 5));
  ExecuteTableViewCommand(v, 30656);
  EXPECT_EQ("@DDE:Srv!Doc!R1!@", text());
}

// The editor's own paste: clipboard text held in more than 256 bytes does not fit and leaves
// the text; Paste Link is offered only while the whole value is selected from its start.
TEST_F(EditTest, TheEditorsPasteRefusesABigBlockAndPasteLinkNeedsTheWholeValue) {
  Create("EDPASTE.DB", 1);
  TVWindow* v = Open("EDPASTE.DB");
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, GoToColumn(v, NameColumn(v), false));
  ASSERT_TRUE(OpenEditor(v));
  FieldEditorState* e = FieldEditorOf(v->child);
  auto put = [](UINT format, const std::string& bytes, size_t size) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    SetClipboardData(format, h);
    CloseClipboard();
  };
  std::vector<std::string> reported;
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                    char said[512] = "";
                                    GetWindowTextA(ui::FindControl(d, 24901), said, sizeof said);
                                    reported.push_back(said);
                                  }),
                                  ui::PressButton(IDOK)});
  put(CF_TEXT, "ab", 300);  // a short text in a big block
  SendMessageA(v->child, TV_MENU_COMMAND, 30653, 0);
  EXPECT_STREQ("N1", e->text);
  ASSERT_EQ(1u, reported.size());
  EXPECT_NE(std::string::npos, reported[0].find("Text will not fit in field.")) << reported[0];
  put(RegisterClipboardFormatA("Link"), std::string("S\0T\0I\0", 6), 6);
  const struct {
    WORD anchor, caret;
    LRESULT offered;
  } selections[] = {{0, 2, 1}, {2, 0, 1}, {1, 2, 0}, {0, 1, 0}, {2, 2, 0}};
  for (const auto& sel : selections) {
    e->anchor = sel.anchor;
    e->caret = sel.caret;
    EXPECT_EQ(sel.offered, SendMessageA(v->child, FVM_COMMAND_AVAILABLE, 30656, 1)) << sel.anchor << "-" << sel.caret;
  }
  CancelRecord(v);
}

// Leaving a required field that is blank locks the record and marks it changed, so that the
// post runs the engine's required check; an unchanged new record is left alone.
TEST_F(EditTest, LeavingABlankRequiredFieldMarksTheRecordChanged) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "REQ.DB", fields, {{"", {1}}}, {{"1", ""}}));
  TVWindow* v = Open("REQ.DB");
  ZqeValCheckDesc check{};
  check.fieldNum = 2;
  check.required = 1;
  ZqeValCheckDesc* checks[1] = {&check};
  ZqeValCheckDesc** savedChecks = v->link->validityChecks;
  const DWORD savedCount = v->link->validityCheckCount;
  v->link->validityChecks = checks;
  v->link->validityCheckCount = 1;
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, GoToColumn(v, NameColumn(v), false));
  EXPECT_EQ(nullptr, v->pendingRecord);
  CommitFieldEdit(v);
  EXPECT_NE(nullptr, v->pendingRecord);
  EXPECT_TRUE(v->viewFlags & RS_CHANGED);
  CancelRecord(v);
  // A new record nobody typed in stays unchanged.
  ASSERT_EQ(0, InsertRecord(v));
  ASSERT_EQ(0, GoToColumn(v, NameColumn(v), false));
  CommitFieldEdit(v);
  EXPECT_FALSE(v->viewFlags & RS_CHANGED);
  CancelRecord(v);
  v->link->validityChecks = savedChecks;
  v->link->validityCheckCount = savedCount;
}

// A number shown rounded is not changed outside field view, and the status line says why; in
// field view it takes the typing.
TEST_F(EditTest, ARoundedNumberIsChangedOnlyInFieldView) {
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Price", ZQE_FLD_NUMBER)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ROUND.DB", fields, {{"", {1}}}, {{"1", "2.567"}}));
  TVWindow* v = OpenOnDesk("ROUND.DB");
  const LONG price = v->columnCount - 1;
  WORD whole = 0;
  ASSERT_EQ(0u, FmtStr2Hdl(v->window, "W.0", "Whole", &whole, FALSE));
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SET_FORMAT, WPARAM(price), whole));
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, GoToColumn(v, price, false));
  ASSERT_TRUE(OpenEditor(v));
  auto text = [&] {
    char t[32] = "";
    GetWindowTextA(v->child, t, sizeof t);
    return std::string(t);
  };
  ASSERT_EQ("3", text());
  StatusTexts();
  SendMessageA(v->child, FVM_CHAR, '1', 0);
  EXPECT_EQ("3", text());
  EXPECT_TRUE(Has(StatusTexts(), "Value is rounded. Press F2 for field edit."));
  EXPECT_EQ(nullptr, v->pendingRecord);  // nothing was locked for it
  ExecuteTableViewCommand(v, 7704);
  ASSERT_NE(nullptr, v->child);
  SendMessageA(v->child, FVM_CHAR, '1', 0);
  EXPECT_EQ("31", text());
  EXPECT_NE(nullptr, v->pendingRecord);
  CancelRecord(v);
}

// Moving a column leaves the field first: a typed value is kept in the record and the editor
// closes; a parent that refuses the unchanged field being left keeps the columns as they were.
TEST_F(EditTest, MovingAColumnLeavesTheEditedFieldFirst) {
  Create("MOVE.DB", 2);
  TVWindow* v = Open("MOVE.DB");
  const LONG name = NameColumn(v), id = name - 1;
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, GoToColumn(v, name, false));
  ASSERT_TRUE(OpenEditor(v));
  refuseLeavingField = true;
  EXPECT_EQ(TV_CANNOT_EXIT_FIELD, MoveColumn(v, name, id, 1));
  EXPECT_EQ(2u, v->columns[name].fieldNumber);
  EXPECT_NE(nullptr, v->child);
  refuseLeavingField = false;
  ASSERT_EQ(1, SendMessageA(v->child, FVM_CHAR, 'q', 0));
  ASSERT_EQ(0, MoveColumn(v, name, id, 1));
  EXPECT_EQ(nullptr, v->child);
  EXPECT_EQ(2u, v->columns[id].fieldNumber);
  EXPECT_EQ(id, v->currentColumn);  // the current column followed its field
  ASSERT_EQ(0, PostAndUnlock(v));
  EXPECT_EQ("q", StoredName("MOVE.DB", 1));
}

// A catalogue format changed while the current cell's editor shows it: the editor shows the
// value in the new format, unless its field has been typed in.
TEST_F(EditTest, AChangedFormatRefreshesTheCurrentCellsEditorUnlessTypedIn) {
  Create("FMTED.DB", 2);
  TVWindow* v = Open("FMTED.DB");
  const LONG id = NameColumn(v) - 1;
  WORD mine = 0;
  ASSERT_EQ(0u, FmtStr2Hdl(v->window, "W.0", "Mine", &mine, FALSE));
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SET_FORMAT, WPARAM(id), mine));
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, GoToColumn(v, id, false));
  ASSERT_TRUE(OpenEditor(v));
  auto shown = [&] {
    char text[32] = "";
    if (v->child) GetWindowTextA(v->child, text, sizeof text);
    return std::string(text);
  };
  EXPECT_EQ("1", shown());
  // The catalogue's dialog changes a format in place; here the column takes another handle
  // behind the editor's back, which the editor has not seen either.
  auto changeFormat = [&](const char* spec, const char* name) {
    WORD handle = 0;
    ASSERT_EQ(0u, FmtStr2Hdl(v->window, spec, name, &handle, FALSE));
    v->columns[id].props.format = handle;
    SendMessageA(v->window, WM_DESKSETTINGCHANGE, handle, 0);
  };
  changeFormat("W.2", "Two");
  EXPECT_EQ("1.00", shown());
  ASSERT_EQ(1, SendMessageA(v->child, FVM_CHAR, '7', 0));
  changeFormat("W.1", "One");
  EXPECT_EQ("7", shown());  // typed in: kept
  // A click into the typed-in editor opens field view, which gives it the column's format; the
  // text stays.
  const HWND editor = v->child;
  SendMessageA(editor, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
  ASSERT_EQ(editor, v->child);
  EXPECT_TRUE(v->editorFlags & ES_FIELD_VIEW);
  EXPECT_EQ(v->columns[id].props.format, FieldEditorOf(v->child)->base.info.formatId);
  EXPECT_EQ("7", shown());
}

// The status line's field-view pane follows field view, memo view (Shift+F2) and persistent
// field view (Ctrl+F2).
TEST_F(EditTest, TheFieldViewPaneNamesTheKindOfFieldView) {
  Create("PANE.DB", 2);
  TVWindow* v = OpenOnDesk("PANE.DB");
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, GoToColumn(v, NameColumn(v), false));
  auto pane = [&] {
    std::string last = "(not written)";
    for (const auto& m : desk->take(WM_SETSTATUS))
      if (m.wParam == 3 * 256 + 1) last = m.text;
    return last;
  };
  pane();
  const struct {
    UINT command;
    const char* shown;
  } steps[] = {{7704, "Field "}, {7704, ""}, {7392, "Persist "}, {7392, ""}};
  for (const auto& s : steps) {
    ExecuteTableViewCommand(v, s.command);
    EXPECT_EQ(s.shown, pane()) << s.command;
  }
  // On a memo column it names the memo view.
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Notes", ZQE_FLD_BLOB, 10, 22)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PANEMEMO.DB", fields, {{"", {1}}}, {{"1", ""}}));
  TVWindow* m = OpenOnDesk("PANEMEMO.DB");
  ASSERT_EQ(0, GoToColumn(m, m->columnCount - 1, false));
  pane();
  ExecuteTableViewCommand(m, 7704);
  EXPECT_EQ("Memo ", pane());
  // Shift+F2 leaves memo view and enters it again; Ctrl+F2 toggles persistent field view.
  ui::PressKey(VK_F2, ui::kShift);
  EXPECT_EQ("", pane());
  EXPECT_FALSE(m->editorFlags & ES_FIELD_VIEW);
  ui::PressKey(VK_F2, ui::kShift);
  EXPECT_EQ("Memo ", pane());
  ui::PressKey(VK_F2, ui::kShift);
  ASSERT_EQ(0, GoToColumn(m, m->columnCount - 2, false));
  pane();
  ui::PressKey(VK_F2, ui::kControl);
  EXPECT_EQ("Persist ", pane());
}


// Typed text reads back into the field's type as the cell shows it: an unsigned 16-bit field
// takes 0 to 65535, which it shows, and refuses what lies outside; a signed one keeps its range.
TEST_F(ViewTest, IntegerFieldsReadWhatTheyShow) {
  struct Case {
    WORD type;
    const char* text;
    bool accepted;
    LONG value;
  };
  const Case cases[] = {{ZQE_FLD_USHORT, "40000", true, 40000}, {ZQE_FLD_USHORT, "65535", true, 65535},
                        {ZQE_FLD_USHORT, "0", true, 0},         {ZQE_FLD_USHORT, "65536", false, 0},
                        {ZQE_FLD_USHORT, "-1", false, 0},       {ZQE_FLD_SHORT, "-32768", true, -32768},
                        {ZQE_FLD_SHORT, "32767", true, 32767},  {ZQE_FLD_SHORT, "40000", false, 0}};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "INTS.DB",
                                              {testsupport::ZqeField("U", ZQE_FLD_USHORT),
                                               testsupport::ZqeField("S", ZQE_FLD_SHORT)},
                                              {}, {{"1", "1"}}));
  TVWindow* v = Open("INTS.DB");
  ASSERT_NE(nullptr, v);
  for (const Case& c : cases) {
    const TVColumn* column = nullptr;
    for (LONG i = 0; i < v->columnCount; ++i)
      if (v->columns[i].fieldNumber && v->columns[i].desc.type == c.type) column = &v->columns[i];
    ASSERT_NE(nullptr, column);
    const ZqeFieldDesc& d = column->desc;
    const WORD format = WORD(column->props.format);
    BYTE value[8] = {};
    int r = ParseFieldText(d, format, c.text, value, nullptr);
    EXPECT_EQ(c.accepted, r == 0) << c.type << " " << c.text;
    if (!c.accepted || r != 0) continue;
    LONG got = c.type == ZQE_FLD_USHORT ? LONG(*reinterpret_cast<WORD*>(value)) : LONG(*reinterpret_cast<SHORT*>(value));
    EXPECT_EQ(c.value, got) << c.text;
    char shown[64] = "";
    ASSERT_EQ(0, FormatFieldValue(d, format, value, shown, sizeof shown, nullptr));
    BYTE back[8] = {};
    EXPECT_EQ(0, ParseFieldText(d, format, shown, back, nullptr)) << shown;
    EXPECT_EQ(0, std::memcmp(value, back, 2)) << shown;
  }
}

}  // namespace edit_test
