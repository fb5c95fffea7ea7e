// Record editing over link trees and the Data actions of a running form, over real tables.
#include <cstring>

#include "coresvc/appinfo.h"
#include "datafixture.h"
#include "kelrun/ui/events.h"
#include "layoutrt/commands.h"
#include "layoutrt/status.h"
#include "maker/menuflags.h"

namespace data_test {
namespace {

class Records : public DataTest {
 protected:
  UIManager* Running(const char* table, int count) {
    Orders(table, count);
    UIManager* d = Form(table);
    Run(d);
    return d;
  }
};

TEST_F(Records, MovingPastTheLastRecordAnswers33911AndStaysThere) {
  UIManager* d = Running("ORDERS", 3);
  TableLink* l = FMrecord(d)->dataModel;
  EXPECT_EQ(0, FDMmoveRecord(d, nullptr, l, -1, 0, 0x10));
  EXPECT_EQ(3, LongOf(l, 1));
  EXPECT_EQ(kFDMPastEnd, FDMmoveRecord(d, nullptr, l, -1, 1, 0));
  EXPECT_EQ(3, LongOf(l, 1)) << "still on the last record";
  EXPECT_EQ(kFDMPastEnd, Action(d, 3072)) << "DataNextRecord: the same, never shown";
  EXPECT_EQ(0, Action(d, 3076));
  EXPECT_EQ(1, LongOf(l, 1));
  EXPECT_EQ(kFDMPastEnd, Action(d, 3073));
}

// Moving past the last record still marks the position as changed: the form's objects hear of
// the move although the record stays.
std::vector<std::uint32_t> gMoveNotices;
std::uint32_t (*gMovePageNotify)(UIObject*, FOnotice*) = nullptr;
std::uint32_t recordNotice(UIObject* o, FOnotice* n) {
  if (n->code == 24 || n->code == 25) gMoveNotices.push_back(n->code);
  return gMovePageNotify(o, n);
}

TEST_F(Records, MovingPastTheLastRecordStillTellsTheFormOfTheMove) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  add(d, "Page", "Page1");
  Run(d);
  ASSERT_EQ(0, Action(d, 3077));
  UIClassInfo* page = FindUIClassInfo("Page");
  gMovePageNotify = reinterpret_cast<std::uint32_t (*)(UIObject*, FOnotice*)>(page->ops[kFOSlotNotify]);
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(recordNotice);
  gMoveNotices.clear();
  const int r = Action(d, 3072);
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(gMovePageNotify);
  EXPECT_EQ(kFDMPastEnd, r);
  EXPECT_EQ(3, LongOf(FMrecord(d)->dataModel, 1));
  EXPECT_EQ((std::vector<std::uint32_t>{24}), gMoveNotices) << "moved within the set, not scrolled";
}

TEST_F(Records, DataFastForwardMovesTenOnAFormOfOneRecordASet) {
  UIManager* d = Running("ORDERS", 20);
  TableLink* l = FMrecord(d)->dataModel;
  EXPECT_EQ(0, Action(d, 3100));
  EXPECT_EQ(11, LongOf(l, 1));
  EXPECT_EQ(0, Action(d, 3101));
  EXPECT_EQ(1, LongOf(l, 1));
  EXPECT_EQ(0, Action(d, 3077));
  EXPECT_EQ(20, LongOf(l, 1));
}

// A record locked in any branch of the link tree counts: the second detail of the root and a
// detail of it as well as the first.
TEST_F(Records, AnyLockedLooksAtEveryBranchOfTheLinkTree) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 3);
  Lines("NOTES", 2, 2);
  Lines("MARKS", 2, 2);
  UIManager* d = Form("ORDERS");
  TableLink* root = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, root, "LINES");
  TableLink* notes = Detail(d, root, "NOTES");
  TableLink* marks = Detail(d, notes, "MARKS");
  Run(d);
  ASSERT_EQ(lines, root->firstOneToMany);
  ASSERT_EQ(notes, lines->next) << "two branches under the root";
  EXPECT_EQ(0, FDManyLocked(d));
  for (TableLink* l : {root, lines, notes, marks}) {
    l->recordState |= TLR_LOCKED;
    EXPECT_EQ(1, FDManyLocked(d)) << l->tableName;
    l->recordState &= ~DWORD(TLR_LOCKED);
  }
  EXPECT_EQ(0, FDManyLocked(d));
}

int gCommits = 0, gUndos = 0;
decltype(layoutrt::FMengineCalls::commitCoed) gRealCommit;
decltype(layoutrt::FMengineCalls::undoCoed) gRealUndo;

TEST_F(Records, PostingAnUnchangedRecordCancelsIt) {
  UIManager* d = Running("ORDERS", 2);
  TableLink* l = FMrecord(d)->dataModel;
  gCommits = gUndos = 0;
  gRealCommit = layoutrt::fmEngine().commitCoed;
  gRealUndo = layoutrt::fmEngine().undoCoed;
  layoutrt::fmEngine().commitCoed = [](hZqeCur c, WORD a, WORD b, WORD* m) -> ZqeResult {
    gCommits++;
    return gRealCommit(c, a, b, m);
  };
  layoutrt::fmEngine().undoCoed = [](hZqeCur c) -> ZqeResult {
    gUndos++;
    return gRealUndo(c);
  };
  EXPECT_EQ(kFDMNotEditMode, Action(d, 3081)) << "outside edit mode";
  ASSERT_EQ(0, Action(d, 3078));
  EXPECT_EQ(kFDMNotLocked, Action(d, 3081)) << "nothing is locked";
  ASSERT_EQ(0, Action(d, 3080));
  EXPECT_EQ(kRecEdit, l->recordState & kRecEdit);
  EXPECT_EQ(1, FDManyLocked(d));
  EXPECT_EQ(0, Action(d, 3081));
  EXPECT_EQ(0, gCommits);
  EXPECT_EQ(1, gUndos);
  EXPECT_EQ(0u, l->recordState & kRecEdit);
  // A changed record is committed.
  ASSERT_EQ(0, FMfieldPut(l, 2, "New name"));
  EXPECT_EQ(0, Action(d, 3081));
  EXPECT_EQ(1, gCommits);
  EXPECT_EQ("New name", TextOf(l, 2));
}

TEST_F(Records, ADetailOfANewMasterPostsTheMasterFirst) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 1);
  UIManager* d = Form("ORDERS");
  TableLink* m = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, m, "LINES");
  Run(d);
  ASSERT_EQ(0, Action(d, 3078));
  ASSERT_EQ(0, FDMinsertAction(d, nullptr, m));
  ASSERT_EQ(kRecNew, m->recordState & kRecNew);
  const LONG id = 9;
  ASSERT_EQ(0, FMfieldPut(m, 1, &id));
  // The new order's first line: the detail is locked below the new master.
  ASSERT_EQ(0, FMinsertRecord(d, lines));
  const LONG line = 1;
  ASSERT_EQ(0, FMfieldPut(lines, 2, &line));
  ASSERT_EQ(0, FMfieldPut(lines, 3, "first line"));
  EXPECT_EQ(0, FDMpostRecord(d, lines, 0));
  EXPECT_EQ((std::vector<LONG>{1, 2, 9}), Ids("ORDERS")) << "the order went in first";
  EXPECT_EQ((std::vector<LONG>{1, 2, 9}), Ids("LINES")) << "the line took the order's key";
  EXPECT_EQ(kRecEdit, m->recordState & kRecEdit) << "the master stays in edit";
  EXPECT_EQ(0u, m->recordState & kRecNew);
  EXPECT_EQ(0, FDMpostRecord(d, m, 0));
}

// The second field's texts of a table, read through a cursor of its own.
std::vector<std::string> Names(hZqeDb db, const std::string& path) {
  std::vector<std::string> out;
  hZqeCur cur = 0;
  EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, path.c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &cur));
  ZqeCursorProps props{};
  ZqeGetCursorProps(cur, &props);
  std::vector<BYTE> rec(props.recBufSize);
  while (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK) {
    char text[64] = {};
    WORD blank = 0;
    ZqeGetField(cur, 2, rec.data(), text, &blank);
    out.push_back(text);
  }
  ZqeCloseCursor(&cur);
  return out;
}

// While a master record is being edited, other readers of its cursor read the record into
// buffers of their own: the detail following its master when the status line counts the
// detail's records, or any read into a buffer that is gone by the time the edit is posted. The post still
// writes what was put into the form's record, and only that record changes; kept in edit, the
// next post writes the next change.
TEST_F(Records, APostWritesTheEditedRecordWhateverElseReadItsCursor) {
  Orders("ORDERS", 4);
  Lines("LINES", 4, 2);
  UIManager* d = Form("ORDERS");
  TableLink* m = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, m, "LINES");
  Run(d);
  ASSERT_EQ(0, Action(d, 3078));
  const struct {
    const char* what;
    void (*read)(UIManager*, TableLink*, TableLink*);
  } readers[] = {
      {"the count of the detail's records", [](UIManager*, TableLink*, TableLink* detail) {
         EXPECT_EQ(2, FMnumberRecords(detail));
       }},
      {"a read into a buffer freed before the post", [](UIManager*, TableLink* master, TableLink*) {
         std::vector<BYTE> other(master->cursorProps.recBufSize);
         EXPECT_EQ(ZQE_OK, ZqeGetRecord(master->cursor, 0, other.data(), nullptr));
       }},
  };
  std::vector<std::string> expected = {"O1", "O2", "O3", "O4"};
  int record = 0;
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.what);
    ASSERT_EQ(0, Action(d, 3072));  // the next order
    ++record;
    ASSERT_EQ(0, FMfieldPut(m, 2, "Changed"));
    ASSERT_EQ(kRecEdit, m->recordState & kRecEdit);
    reader.read(d, m, lines);
    ASSERT_EQ(0, FDMpostRecord(d, m, 0x01));  // posted, still in edit
    expected[record] = "Changed";
    EXPECT_EQ(expected, Names(db, Path("ORDERS")));
    ASSERT_EQ(0, FMfieldPut(m, 2, "Again"));
    reader.read(d, m, lines);
    ASSERT_EQ(0, Action(d, 3081));  // posted and unlocked
    expected[record] = "Again";
    EXPECT_EQ(expected, Names(db, Path("ORDERS")));
    EXPECT_EQ((std::vector<LONG>{1, 2, 3, 4}), Ids("ORDERS")) << "the keys as they were";
  }
}

// Before the focus enters a detail, a locked master is posted (keeping its lock); under a master
// that holds an unsaved new record the detail cannot be entered.
TEST_F(Records, EnteringADetailPostsTheLockedMasterAndIsRefusedUnderANewOne) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 1);
  UIManager* d = Form("ORDERS");
  TableLink* m = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, m, "LINES");
  Run(d);
  ASSERT_EQ(0, Action(d, 3078));
  ASSERT_EQ(0, Action(d, 3080));
  ASSERT_EQ(0, FMfieldPut(m, 2, "Changed"));
  EXPECT_EQ(0, FDMpostObjectRecord(d, lines, nullptr, 0));
  EXPECT_EQ(kRecChanged, m->recordState & kRecChanged) << "without cascade the master is left alone";
  EXPECT_EQ(0, FDMpostObjectRecord(d, lines, nullptr, 1));
  EXPECT_EQ(0u, m->recordState & kRecChanged) << "posted";
  EXPECT_EQ(kRecEdit, m->recordState & kRecEdit) << "the lock is kept";
  EXPECT_EQ(0, FDMpostObjectRecord(d, m, nullptr, 1)) << "the master itself has no master to post";
  ASSERT_EQ(0, Action(d, 3081));
  EXPECT_EQ("Changed", TextOf(m, 2));
  // An unsaved new order: its lines cannot be entered, with or without cascade.
  ASSERT_EQ(0, FDMinsertAction(d, nullptr, m));
  ASSERT_EQ(kRecNew, m->recordState & kRecNew);
  EXPECT_EQ(kFDMNoMove, FDMpostObjectRecord(d, lines, nullptr, 0));
  EXPECT_EQ(kFDMNoMove, FDMpostObjectRecord(d, lines, nullptr, 1));
  EXPECT_EQ((std::vector<LONG>{1, 2}), Ids("ORDERS")) << "nothing was written";
}

TEST_F(Records, DeletingAnUnsavedNewRecordMovesBackOne) {
  UIManager* d = Running("ORDERS", 5);
  TableLink* l = FMrecord(d)->dataModel;
  EXPECT_EQ(kFDMNotEditMode, Action(d, 3085));
  ASSERT_EQ(0, Action(d, 3078));
  ASSERT_EQ(0, Action(d, 3077));
  ASSERT_EQ(0, FMaddRecord(d, l));
  ASSERT_EQ(kRecNew, l->recordState & kRecNew);
  EXPECT_EQ(0, Action(d, 3085));
  EXPECT_EQ(0u, l->recordState & (kRecNew | kRecEdit));
  EXPECT_EQ(5, LongOf(l, 1));
  EXPECT_EQ((std::vector<LONG>{1, 2, 3, 4, 5}), Ids("ORDERS"));
  // A saved record is deleted.
  EXPECT_EQ(0, Action(d, 3085));
  EXPECT_EQ((std::vector<LONG>{1, 2, 3, 4}), Ids("ORDERS"));
}

TEST_F(Records, ADeleteThatRefusesLockedRecordsRefusesOurOwnLock) {
  UIManager* d = Running("ORDERS", 3);
  TableLink* l = FMrecord(d)->dataModel;
  ASSERT_EQ(0, Action(d, 3078));
  ASSERT_EQ(0, FDMlockRecord(d, l));
  EXPECT_EQ(kFDMLockedHere, FMdeleteRecord(l, 1));
  EXPECT_EQ((std::vector<LONG>{1, 2, 3}), Ids("ORDERS"));
  lastMessage();
  EXPECT_EQ(0, FMdeleteRecord(l, 0));
  EXPECT_EQ((std::vector<LONG>{2, 3}), Ids("ORDERS"));
}

TEST_F(Records, ADeleteIsConfirmedWhenTheDesktopAsksAndCancelKeepsTheRecord) {
  namespace ui = vrplat::uidriver;
  UIManager* d = Running("ORDERS", 3);
  TableLink* l = FMrecord(d)->dataModel;
  ASSERT_EQ(0, Action(d, 3078));
  desk->setSetting("Properties", "ConfirmRecordDelete", "True");
  ui::TakeDialogLog();
  ui::AddDialogRule({"", 24952}, {ui::PressButton(IDCANCEL)});
  EXPECT_EQ(kFDMCancelled, FMdeleteRecord(l, 0));
  EXPECT_EQ((std::vector<LONG>{1, 2, 3}), Ids("ORDERS"));
  EXPECT_EQ(1, LongOf(l, 1)) << "still on the record";
  EXPECT_EQ("", lastMessage()) << "a declined delete is not an error to show";
  ui::AddDialogRule({"", 24952}, {ui::PressButton(IDOK)});
  EXPECT_EQ(0, FMdeleteRecord(l, 0));
  EXPECT_EQ((std::vector<LONG>{2, 3}), Ids("ORDERS"));
  EXPECT_EQ(2u, ui::TakeDialogLog().size()) << "asked each time";
  // Switched off: deleted without a question.
  desk->setSetting("Properties", "ConfirmRecordDelete", "False");
  EXPECT_EQ(0, FMdeleteRecord(l, 0));
  EXPECT_EQ((std::vector<LONG>{3}), Ids("ORDERS"));
  EXPECT_TRUE(ui::TakeDialogLog().empty());
}

TEST_F(Records, EditDataAndViewDataAreMarkedForTheFocusedFormsMode) {
  UIManager* d = Running("ORDERS", 2);
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr);
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, Action(d, 3078));  // DataBeginEdit
  EXPECT_EQ(DWORD(kFMMenuChosen), GetMenuFlag(7394));
  EXPECT_EQ(DWORD(kFMMenuEnabled), GetMenuFlag(7410));
  // Ended while another window has the focus: the marks stay those of the focused form.
  SetFocus(nullptr);
  ASSERT_EQ(0, Action(d, 3079));  // DataEndEdit
  EXPECT_EQ(DWORD(kFMMenuChosen), GetMenuFlag(7394));
  ASSERT_EQ(0, Action(d, 3078));
  SetFocus(window);
  ASSERT_EQ(0, Action(d, 3079));
  EXPECT_EQ(DWORD(kFMMenuEnabled), GetMenuFlag(7394));
  EXPECT_EQ(DWORD(kFMMenuChosen), GetMenuFlag(7410));
  DestroyWindow(window);
}

TEST_F(Records, WithServerEditingOffAChangedServerRecordIsRefusedNotDropped) {
  UIManager* d = Running("ORDERS", 2);
  TableLink* l = FMrecord(d)->dataModel;
  ASSERT_EQ(0, Action(d, 3078));
  l->openState |= TLS_SERVER;  // stands for a table of a server
  app->flags |= APF_NO_SERVER_EDITING;
  ASSERT_EQ(0, FMfieldPut(l, 2, "Kept"));
  EXPECT_EQ(kFDMReadOnly, FDMpostRecord(d, l, 0));
  EXPECT_EQ(kRecEdit | kRecChanged, l->recordState & (kRecEdit | kRecChanged)) << "the change is not lost";
  EXPECT_EQ(0, FDMcancelRecord(d, l, 0));
  EXPECT_EQ(kFDMReadOnly, FMdeleteRecord(l, 0));
  EXPECT_EQ((std::vector<LONG>{1, 2}), Ids("ORDERS"));
  lastMessage();
  app->flags &= ~DWORD(APF_NO_SERVER_EDITING);
  l->openState &= ~DWORD(TLS_SERVER);
}

TEST_F(Records, LeavingRunModePostsTheEditedRecordOrRefusesUnlessForced) {
  UIManager* d = Running("ORDERS", 2);
  TableLink* l = FMrecord(d)->dataModel;
  ASSERT_EQ(0, Action(d, 3078));
  ASSERT_EQ(0, FMfieldPut(l, 2, "Left"));
  EXPECT_EQ(1, FDMexitDataMode(d, 0));
  EXPECT_EQ(0u, l->recordState & kRecEdit);
  EXPECT_EQ((std::vector<std::string>{"Left", "O2"}), Names(db, Path("ORDERS")));
  // A record that cannot be posted keeps the form running; forced, the change is discarded.
  Run(d);
  l = FMrecord(d)->dataModel;
  ASSERT_EQ(0, Action(d, 3078));
  l->openState |= TLS_SERVER;  // stands for a table of a server
  app->flags |= APF_NO_SERVER_EDITING;
  ASSERT_EQ(0, FMfieldPut(l, 2, "Refused"));
  EXPECT_EQ(0, FDMexitDataMode(d, 0));
  EXPECT_TRUE(FMrecord(d)->runState & kFMRunMode);
  EXPECT_EQ(kRecEdit | kRecChanged, l->recordState & (kRecEdit | kRecChanged)) << "the change is not lost";
  EXPECT_EQ(1, FDMexitDataMode(d, 1));
  EXPECT_EQ(0u, l->recordState & kRecEdit);
  app->flags &= ~DWORD(APF_NO_SERVER_EDITING);
  l->openState &= ~DWORD(TLS_SERVER);
  EXPECT_EQ((std::vector<std::string>{"Left", "O2"}), Names(db, Path("ORDERS")));
  lastMessage();
}

TEST_F(Records, EditModeCommitsTheRecordWhenItEnds) {
  UIManager* d = Running("ORDERS", 2);
  TableLink* l = FMrecord(d)->dataModel;
  EXPECT_EQ(0, FDMinEditMode(d));
  ASSERT_EQ(0, Action(d, 3088));
  EXPECT_EQ(1, FDMinEditMode(d));
  ASSERT_EQ(0, FMfieldPut(l, 2, "Ended"));
  EXPECT_EQ(0, Action(d, 3088));
  EXPECT_EQ(0, FDMinEditMode(d));
  EXPECT_EQ(0u, l->recordState & kRecEdit);
  EXPECT_EQ("Ended", TextOf(l, 2));
  // In view mode a write is refused.
  EXPECT_NE(0, FMfieldPut(l, 2, "View"));
  lastMessage();
}

// The status line's "Locked " area follows the record's lock: shown once the record is locked,
// gone again when the lock ends, whether the record was posted, cancelled or was a new record
// whose insert was cancelled.
TEST_F(Records, TheLockedAreaGoesWithTheLock) {
  Orders("ORDERS", 2);
  UIManager* d = Form("ORDERS");
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 0x20, nullptr));
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  auto lockedArea = [&] {
    std::string shown = "?";
    for (const auto& m : desk->take(WM_SETSTATUS))
      if ((m.wParam >> 8) == 2) shown = m.text;
    return shown;
  };
  ASSERT_EQ(0, Action(d, 3078));
  lockedArea();
  const struct {
    int end;  // the action that ends the lock
    bool insert;
    const char* what;
  } cases[] = {{3081, false, "posted"}, {3082, false, "cancelled"}, {3082, true, "insert cancelled"}};
  for (const auto& c : cases) {
    ASSERT_EQ(0, Action(d, c.insert ? 3084 : 3080)) << c.what;
    ASSERT_EQ(kRecEdit, l->recordState & kRecEdit) << c.what;
    EXPECT_EQ("Locked ", lockedArea()) << c.what;
    Action(d, c.end);
    EXPECT_EQ(0u, l->recordState & kRecEdit) << c.what;
    EXPECT_EQ("", lockedArea()) << c.what;
  }
  FMcloseAllTables(d);
  DestroyWindow(frame);
}

}  // namespace
}  // namespace data_test
