// The record status line of a running form on the settable clock.
#include "datafixture.h"
#include "kelrun/ui/events.h"
#include "layoutrt/commands.h"
#include "layoutrt/field.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/status.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"
#include "deskproto/messages.h"
#include "maker/menuflags.h"

namespace data_test {
namespace {

std::uint32_t gNow = 0;

class Status : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    gNow = 1000;
    FDMsetStatusClock([] { return gNow; });
  }
  void TearDown() override {
    FDMsetStatusClock(nullptr);
    for (HWND w : windows) DestroyWindow(w);
    DataTest::TearDown();
  }
  // A form over the table in a window that has the focus, run as the desktop runs it.
  UIManager* Shown(const char* table) {
    UIManager* d = Form(table);
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
    windows.push_back(frame);
    HWND w = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 0x20, nullptr);
    EXPECT_TRUE(w);
    Run(d);
    SetFocus(FMrecord(d)->frame);
    Seen().clear();
    gNow += 1000;
    return d;
  }
  // The texts that reached the main area of the desktop's status line.
  std::vector<std::string>& Seen() {
    for (const auto& m : desk->take(WM_SETSTATUS))
      if ((m.wParam >> 8) == 0) seen.push_back(m.text);
    return seen;
  }
  // DataNextRecord as a running form performs it: an action event on the form.
  static int NextRecord(UIManager* d) { return FDMdoAction(d, nullptr, 3072); }
  std::vector<HWND> windows;
  std::vector<std::string> seen;
};

TEST_F(Status, MovesInABurstShowTheFirstAtOnceAndTheLastAtTheNextTick) {
  Orders("ORDERS", 5);
  UIManager* d = Shown("ORDERS");
  ASSERT_EQ(0, NextRecord(d));
  ASSERT_EQ(1u, Seen().size());
  EXPECT_NE(std::string::npos, Seen().back().find("2 of 5")) << Seen().back();
  gNow += 100;
  ASSERT_EQ(0, NextRecord(d));
  EXPECT_EQ(1u, Seen().size()) << "the second is owed";
  FDMserveRecordStatus(d);
  ASSERT_EQ(2u, Seen().size());
  EXPECT_NE(std::string::npos, Seen().back().find("3 of 5")) << Seen().back();
  FDMserveRecordStatus(d);
  EXPECT_EQ(2u, Seen().size()) << "nothing more is owed";
  // What the record status owes is the running form's own: a mouse button let go serves it too.
  FDMupdateRecordStatus(d, nullptr);
  Seen().clear();
  gNow += 100;
  ASSERT_EQ(0, NextRecord(d));
  EXPECT_TRUE(Seen().empty());
  FDMmouseMessage(d, 12, WM_LBUTTONUP, 0, 0);
  ASSERT_EQ(1u, Seen().size());
  EXPECT_NE(std::string::npos, Seen().back().find("4 of 5")) << Seen().back();
  ASSERT_EQ(0, Action(d, 3076));
  // A tick count below the stored one (the counter wrapped past it) gives a large unsigned
  // difference: the rebuild is made at once.
  gNow = 0x10;
  FDMupdateRecordStatus(d, nullptr);
  Seen().clear();
  gNow = 0x08;
  ASSERT_EQ(0, NextRecord(d));
  ASSERT_EQ(1u, Seen().size());
  EXPECT_NE(std::string::npos, Seen().back().find("2 of 5")) << Seen().back();
}

// A warning the desktop puts on the line holds the main area: record moves leave it there until
// the form's error stack is cleared, which brings the record status back.
TEST_F(Status, AWarningHoldsTheLineUntilTheErrorsAreCleared) {
  Orders("ORDERS", 5);
  UIManager* d = Shown("ORDERS");
  SendMessageA(d->window, WM_STATUSWARNING, 0, LPARAM("Careful."));
  ASSERT_FALSE(Seen().empty());
  EXPECT_EQ("Careful.", Seen().back());
  Seen().clear();
  ASSERT_EQ(0, NextRecord(d));
  gNow += 1000;
  FDMserveRecordStatus(d);
  EXPECT_TRUE(Seen().empty()) << Seen().front();
  gNow += 1000;
  FDMclearErrors(d);
  ASSERT_EQ(1u, Seen().size());
  EXPECT_NE(std::string::npos, Seen().back().find("2 of 5")) << Seen().back();
}

TEST_F(Status, AnEmptyTableShowsItsName) {
  Orders("EMPTY", 0);
  UIManager* d = Shown("EMPTY");
  FDMupdateRecordStatus(d, nullptr);
  ASSERT_EQ(1u, Seen().size());
  EXPECT_EQ("Empty record [" + std::string(FMrecord(d)->dataModel->tableName) + "].", Seen().back());
  // A form without the focus shows nothing.
  SetFocus(nullptr);
  gNow += 1000;
  FDMupdateRecordStatus(d, nullptr);
  EXPECT_EQ(1u, Seen().size());
}

// The form itself holding the focus shows its table's position; with nothing focused (between
// the objects of a move) there is no table and the line is empty.
TEST_F(Status, WithNothingFocusedTheLineIsEmpty) {
  Orders("ORDERS", 5);
  UIManager* d = Shown("ORDERS");
  FormMgr* f = FMrecord(d);
  ASSERT_EQ(nullptr, f->activeObject);
  ASSERT_TRUE(f->run.windowBits & kFDMFormArrived);
  FDMupdateRecordStatus(d, nullptr);
  ASSERT_EQ(1u, Seen().size());
  EXPECT_NE(std::string::npos, Seen().back().find("1 of 5")) << Seen().back();
  f->run.windowBits &= ~kFDMFormArrived;
  gNow += 1000;
  FDMupdateRecordStatus(d, nullptr);
  f->run.windowBits |= kFDMFormArrived;
  ASSERT_EQ(2u, Seen().size());
  EXPECT_EQ("", Seen().back());
}

TEST_F(Status, LeavingRunModeEmptiesTheLineOfAFocusedForm) {
  Orders("ORDERS", 2);
  UIManager* d = Shown("ORDERS");
  FDMupdateRecordStatus(d, nullptr);
  ASSERT_EQ(1u, Seen().size());
  std::vector<int> areas;
  EXPECT_EQ(1, FDMexitDataMode(d, 0));
  for (const auto& m : desk->take(WM_SETSTATUS))
    if (m.text.empty()) areas.push_back(int(m.wParam >> 8));
  EXPECT_EQ((std::vector<int>{0, 1}), areas);
}

// In edit mode a focused field whose check names a table lookup (help and fill, help and all
// corresponding) shows how to ask for the list; in view mode, or without such a check, the
// record's status shows.
TEST_F(Status, AFocusedLookupFieldInEditModeShowsTheLookupHint) {
  Orders("ORDERS", 2);
  UIManager* d = Form("ORDERS");
  TableLink* l = FMrecord(d)->dataModel;
  UIObject* page = add(d, "Page", "Page1");
  UIObject* name = add(page, "Field", "Name");
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = l;
  b.fieldNumber = 2;
  b.valueType = kFTAlpha;
  ASSERT_EQ(0, FFdefineField(FFfield(name), &b));
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                               nullptr);
  windows.push_back(frame);
  ASSERT_TRUE(CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 0x20, nullptr));
  Run(d);
  SetFocus(FMrecord(d)->frame);
  FMrecord(d)->activeObject = name;
  ZqeValCheckDesc check{};
  check.fieldNum = 2;
  ZqeValCheckDesc* checks[2] = {nullptr, &check};
  ZqeValCheckDesc** const kept = l->validityChecks;
  const DWORD keptCount = l->validityCheckCount;
  l->validityChecks = checks;
  l->validityCheckCount = 2;
  const std::string hint = "Press Ctrl+Spacebar for lookup help.";
  struct Case {
    DWORD lookupType;
    int action;  // 0: view mode
    bool shown;
  } cases[] = {{3, 3078, true}, {4, 3078, true}, {2, 3078, false}, {3, 0, false}};
  for (const Case& c : cases) {
    check.lookupType = c.lookupType;
    if (c.action) ASSERT_EQ(0, Action(d, c.action));
    Seen().clear();
    gNow += 1000;
    FDMupdateRecordStatus(d, nullptr);
    ASSERT_EQ(1u, Seen().size()) << c.lookupType;
    EXPECT_EQ(c.shown, Seen().back() == hint) << c.lookupType << " " << Seen().back();
    if (c.action) ASSERT_EQ(0, Action(d, 3079));  // DataEndEdit
  }
  l->validityChecks = kept;
  l->validityCheckCount = keptCount;
}

TEST_F(Status, AHeldKeyOwesTheStatusOnlyUntilItIsLetGo) {
  Orders("ORDERS", 5);
  UIManager* d = Shown("ORDERS");
  HWND window = FMrecord(d)->frame;
  // A key held: its repeats move the records faster than the line follows.
  FMbeginScrollUpdate(d, 1);
  ASSERT_EQ(0, NextRecord(d));
  gNow += 50;
  ASSERT_EQ(0, NextRecord(d));
  ASSERT_EQ(1u, Seen().size());
  // The end of another kind of update leaves the key's open.
  FMendScrollUpdate(d, 2);
  EXPECT_EQ(1u, Seen().size());
  FDMwndProc(d, window, WM_KEYUP, VK_F12, 0);
  ASSERT_EQ(2u, Seen().size()) << "the key let go shows where the form stands";
  EXPECT_NE(std::string::npos, Seen().back().find("3 of 5")) << Seen().back();
  FDMwndProc(d, window, WM_KEYUP, VK_F12, 0);
  EXPECT_EQ(2u, Seen().size()) << "nothing more is owed";
  // A held line keeps what it owes.
  FMbeginScrollUpdate(d, 1);
  gNow += 50;
  ASSERT_EQ(0, NextRecord(d));
  FMrecord(d)->run.deferFlags |= kFDMStatusHeld;
  FDMwndProc(d, window, WM_KEYUP, VK_F12, 0);
  EXPECT_EQ(2u, Seen().size());
  EXPECT_TRUE(FMrecord(d)->run.deferFlags & kFDMStatusPending);
  FMrecord(d)->run.deferFlags &= ~kFDMStatusHeld;
}

}  // namespace
}  // namespace data_test

namespace data_test {
namespace {

// A new record not yet posted is counted where it stands, before the record it was inserted
// at (after the last of an empty table); a cancel gives the count back.
TEST_F(Status, AnInsertedRecordIsCountedWhereItStands) {
  Orders("ORDERS", 5);
  Orders("EMPTY", 0);
  struct Case {
    const char* table;
    int moves;  // records moved on from the first before the insert
    const char* inserting;
    const char* cancelled;
  } cases[] = {
      {"ORDERS", 2, "3 of 6", "3 of 5"},
      {"ORDERS", 4, "5 of 6", "5 of 5"},
      {"EMPTY", 0, "1 of 1", "Empty record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inserting);
    UIManager* d = Shown(c.table);
    for (int i = 0; i < c.moves; i++) ASSERT_EQ(0, NextRecord(d));
    ASSERT_EQ(0, Action(d, 3078));
    ASSERT_EQ(0, Action(d, 3084));
    gNow += 1000;
    FDMupdateRecordStatus(d, nullptr);
    ASSERT_FALSE(Seen().empty());
    EXPECT_EQ(0u, Seen().back().find(c.inserting)) << Seen().back();
    ASSERT_EQ(0, Action(d, 3082));
    gNow += 1000;
    FDMupdateRecordStatus(d, nullptr);
    EXPECT_EQ(0u, Seen().back().find(c.cancelled)) << Seen().back();
    ASSERT_EQ(0, Action(d, 3079));
  }
}


// Post/Keep Locked and Cancel Changes are offered while the record is locked, and only then.
TEST_F(Status, PostKeepLockedAndCancelChangesFollowTheRecordsLock) {
  Orders("ORDERS", 3);
  UIManager* d = Shown("ORDERS");
  auto offered = [&](UINT id) {
    FMupdateMenus(d, nullptr);
    return (GetMenuFlag(id) & kFMMenuDisabled) != kFMMenuDisabled;
  };
  struct Step {
    int action;  // 0: none
    const char* state;
    bool locked;
  } steps[] = {{0, "viewing", false}, {3078, "editing", false}, {3080, "locked", true},
               {3082, "changes cancelled", false}, {3080, "locked again", true}, {3079, "edit ended", false}};
  for (const Step& step : steps) {
    if (step.action) ASSERT_EQ(0, Action(d, step.action)) << step.state;
    for (UINT id : {7448u, 7449u}) EXPECT_EQ(step.locked, offered(id)) << step.state << " " << id;
  }
}

}  // namespace
}  // namespace data_test
