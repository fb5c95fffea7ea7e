// A running form over its data model: entering run mode brings every table link onto its first
// record, and each change another cursor makes to a shown table reaches the form, except into
// a record the form is editing.
#include <chrono>
#include <cstring>

#include "coresvc/dbsvc.h"
#include "datafixture.h"
#include "layoutrt/field.h"

namespace data_test {
namespace {

class RunModeData : public DataTest {};

TEST_F(RunModeData, EnteringRunModeBringsEveryLinkOntoItsFirstRecord) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 2);
  Orders("NOTES", 2);
  UIManager* d = Form("ORDERS");
  add(d, "Page", "Page1");
  TableLink* root = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, root, "LINES");
  TableLink* notes = Detail(d, root, "NOTES", TLO_ONE_TO_ONE);
  // What a record region of an earlier run left on the links is forgotten.
  UIObject* gone = add(d, "Page", "Gone");
  for (TableLink* l : {root, lines, notes}) {
    linkRun(l).setSize = 3;
    linkRun(l).copy = 2;
    l->boundObject = gone;
  }
  Run(d);
  for (TableLink* l : {root, lines, notes}) {
    EXPECT_EQ(1, linkRun(l).setSize) << l->tableName;
    EXPECT_EQ(nullptr, l->boundObject) << l->tableName;
  }
  for (TableLink* l : {root, lines})
    EXPECT_TRUE(linkRun(l).runState & kRunArrived) << l->tableName;
  // A one-to-one link shares its master's record.
  EXPECT_EQ(1, LongOf(lines, 1));
  EXPECT_EQ(1, LongOf(notes, 1));
}

std::vector<std::uint32_t> gNotices;
std::uint32_t (*gPageNotify)(UIObject*, FOnotice*) = nullptr;
std::uint32_t refreshNotice(UIObject* o, FOnotice* n) {
  if (n->code == 31 || n->code == 38) gNotices.push_back(n->code);
  return gPageNotify(o, n);
}

// Handles this thread's messages for a while.
void Pump() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  MSG msg;
  while (std::chrono::steady_clock::now() < until)
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST_F(RunModeData, EachChangeAnotherCursorMakesIsRefreshedInTheRunningForm) {
  Orders("ORDERS", 2);
  UIManager* d = Form("ORDERS");
  add(d, "Page", "Page1");
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr);
  ASSERT_NE(nullptr, window);
  Run(d);
  TableLink* root = FMrecord(d)->dataModel;
  UIClassInfo* page = FindUIClassInfo("Page");
  gPageNotify = reinterpret_cast<std::uint32_t (*)(UIObject*, FOnotice*)>(page->ops[kFOSlotNotify]);
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(refreshNotice);
  gNotices.clear();
  hZqeCur other = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path("ORDERS").c_str(), "", "", "", 0, 0, 0, 0, 0, nullptr, &other));
  ZqeCursorProps props{};
  ZqeGetCursorProps(other, &props);
  std::vector<BYTE> rec(props.recBufSize);
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(other, 0, rec.data(), nullptr));
  for (const char* name : {"First change", "Second change"}) {
    ZqePutField(other, 2, rec.data(), name);
    ASSERT_EQ(ZQE_OK, ZqeModifyRecord(other, rec.data(), 1));
    Pump();
    EXPECT_FALSE(root->openState & TLS_RECORDS_PENDING) << name << ": read again without being asked";
    EXPECT_EQ(name, TextOf(root, 2));
  }
  // A change elsewhere in the table while the form edits its record keeps the edit.
  ASSERT_EQ(0, Action(d, 3078));  // DataBeginEdit
  ASSERT_EQ(0, FMfieldPut(root, 2, "Mine"));
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(other, 0, rec.data(), nullptr));
  ZqePutField(other, 2, rec.data(), "Theirs");
  ASSERT_EQ(ZQE_OK, ZqeModifyRecord(other, rec.data(), 1));
  Pump();
  EXPECT_EQ("Mine", TextOf(root, 2));
  EXPECT_TRUE(root->recordState & kRecEdit);
  ASSERT_EQ(0, Action(d, 3079));  // DataEndEdit
  EXPECT_EQ((std::vector<LONG>{1, 2}), Ids("ORDERS"));
  ASSERT_EQ(0, Action(d, 3072));  // DataNextRecord
  EXPECT_EQ("Theirs", TextOf(root, 2)) << "the owed refresh came after the edit";
  ZqeCloseCursor(&other);
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(gPageNotify);
  EXPECT_GE(gNotices.size(), 2u) << "the objects heard of each change";
  DestroyWindow(window);
}

TEST_F(RunModeData, AnotherUsersChangeOfATableRefreshesItsLinkFromOutside) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  add(d, "Page", "Page1");
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr);
  ASSERT_NE(nullptr, window);
  Run(d);
  TableLink* root = FMrecord(d)->dataModel;
  UIClassInfo* page = FindUIClassInfo("Page");
  gPageNotify = reinterpret_cast<std::uint32_t (*)(UIObject*, FOnotice*)>(page->ops[kFOSlotNotify]);
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(refreshNotice);
  gNotices.clear();
  // The engine's notice marks the link and posts the command once.
  auto changed = [&] {
    root->openState |= TLS_STRUCTURE_PENDING;
    root->notifyState |= TLN_STRUCTURE_POSTED;
    root->recordCount = 99;
    SendMessageA(window, WM_COMMAND, 7463, reinterpret_cast<LPARAM>(root));
  };
  changed();
  EXPECT_EQ((std::vector<std::uint32_t>{38}), gNotices) << "the objects heard of it";
  EXPECT_FALSE(root->openState & TLS_STRUCTURE_PENDING);
  EXPECT_FALSE(root->notifyState & TLN_STRUCTURE_POSTED) << "the next change is posted again";
  EXPECT_EQ(-1, root->recordCount) << "the count is read again";
  EXPECT_EQ(1, LongOf(root, 1)) << "the form stays on its record";
  // A refresh under way: the objects hear of it, the link is left as it is.
  gNotices.clear();
  linkRun(root).runState |= kRunGuard;
  changed();
  linkRun(root).runState &= ~kRunGuard;
  EXPECT_EQ((std::vector<std::uint32_t>{38}), gNotices);
  EXPECT_EQ(99, root->recordCount);
  // Without the link's mark, or for a link of no data model of the form, nothing happens.
  gNotices.clear();
  root->openState &= ~DWORD(TLS_STRUCTURE_PENDING);
  SendMessageA(window, WM_COMMAND, 7463, reinterpret_cast<LPARAM>(root));
  TableLink* stray = FMcreateTableLink(session, Path("ORDERS").c_str());
  stray->openState |= TLS_STRUCTURE_PENDING;
  SendMessageA(window, WM_COMMAND, 7463, reinterpret_cast<LPARAM>(stray));
  EXPECT_TRUE(gNotices.empty());
  EXPECT_EQ(TLS_STRUCTURE_PENDING, stray->openState & TLS_STRUCTURE_PENDING);
  TLfreeTableLink(stray);
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(gPageNotify);
  DestroyWindow(window);
}

TableLink* gBracketed = nullptr;
std::vector<bool> gBracketAtUpdate;
std::uint32_t bracketNotice(UIObject* o, FOnotice* n) {
  if (n->code == 34 && gBracketed) gBracketAtUpdate.push_back((gBracketed->recordState & TLR_BRACKET) != 0);
  return gPageNotify(o, n);
}

TEST_F(RunModeData, TheDeferredUpdateReadsTheTablesInsideOneRefreshBracketThatPaintingCloses) {
  Orders("ORDERS", 2);
  UIManager* d = Form("ORDERS");
  add(d, "Page", "Page1");
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr);
  ASSERT_NE(nullptr, window);
  Run(d);
  TableLink* root = FMrecord(d)->dataModel;
  UIClassInfo* page = FindUIClassInfo("Page");
  gPageNotify = reinterpret_cast<std::uint32_t (*)(UIObject*, FOnotice*)>(page->ops[kFOSlotNotify]);
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(bracketNotice);
  gBracketed = root;
  gBracketAtUpdate.clear();
  ASSERT_FALSE(root->recordState & TLR_BRACKET);
  // The update of the message closes its bracket; the one of painting leaves it to the painting.
  FDMdeferPaint(d);
  FDMdeferredUpdate(d, 0);
  EXPECT_FALSE(root->recordState & TLR_BRACKET);
  FDMdeferPaint(d);
  FDMdeferredUpdate(d, 1);
  EXPECT_TRUE(root->recordState & TLR_BRACKET);
  EXPECT_EQ((std::vector<bool>{true, true}), gBracketAtUpdate) << "the objects update inside the bracket";
  // Updating the window: no update pending, the bracket left open is closed after painting.
  reinterpret_cast<UIMupdateWindowOp>(static_cast<UIObject*>(d)->cls->ops[kSlotUpdateWindow])(d);
  EXPECT_FALSE(root->recordState & TLR_BRACKET);
  EXPECT_EQ(1, LongOf(root, 1)) << "the record stays where it was";
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(gPageNotify);
  gBracketed = nullptr;
  FMcloseAllTables(d);
  DestroyWindow(window);
}

TEST_F(RunModeData, ADialogOpenedWithAQueryTextShowsItsAnswerInPlaceOfTheSavedMasterTable) {
  Orders("ORDERS", 5);
  UIManager* d = Form("ORDERS");
  add(d, "Page", "Page1");
  const std::string path = Path("ASK");
  FMsetDocumentPath(d, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(d, 1)) << lastMessage();
  const FMplacement at{WS_CAPTION, std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT),
                       std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT)};
  UIManager* plain = KelLoadDialog(desk->window(), path.c_str(), &at, nullptr, nullptr, 0);
  ASSERT_TRUE(plain) << lastMessage();
  docs.push_back(plain);
  EXPECT_EQ(1, LongOf(FMrecord(plain)->dataModel, 1)) << "without a text the saved table";
  UIManager* dialog =
      KelLoadDialog(desk->window(), path.c_str(), &at, nullptr, "SELECT Id, Name FROM ORDERS WHERE Id > 3", 1);
  ASSERT_TRUE(dialog) << lastMessage();
  docs.push_back(dialog);
  TableLink* master = FMrecord(dialog)->dataModel;
  EXPECT_EQ(DWORD(TLO_SQL), master->linkOptions & TLO_QUERY_KINDS);
  EXPECT_EQ(4, LongOf(master, 1));
  EXPECT_EQ("O4", TextOf(master, 2));
  ASSERT_EQ(0, Action(dialog, 3072));  // DataNextRecord
  EXPECT_EQ(5, LongOf(master, 1));
  EXPECT_NE(0, Action(dialog, 3072)) << "the answer ends there";
  // A text that is no statement fails the open; nothing is shown.
  EXPECT_EQ(nullptr, KelLoadDialog(desk->window(), path.c_str(), &at, nullptr, "SELECT Nope FROM NOTHERE", 1));
}

std::uint32_t refuseBindings(UIObject* o, FOnotice* n) { return n->code == 8 ? 1 : gPageNotify(o, n); }

TEST_F(RunModeData, AFormWhoseObjectsSayTheirBindingsFailDoesNotRun) {
  Orders("ORDERS", 2);
  UIManager* d = Form("ORDERS");
  add(d, "Page", "Page1");
  UIClassInfo* page = FindUIClassInfo("Page");
  gPageNotify = reinterpret_cast<std::uint32_t (*)(UIObject*, FOnotice*)>(page->ops[kFOSlotNotify]);
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(refuseBindings);
  const int r = FDMdataMode(d);
  page->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(gPageNotify);
  EXPECT_EQ(TL_INTERNAL_ERROR, r);
  EXPECT_FALSE(FMrecord(d)->runState & kFMRunMode);
  EXPECT_EQ(hZqeCur(0), FMrecord(d)->dataModel->cursor) << "its tables are closed again";
  Run(d);
}

TEST_F(RunModeData, SwitchingAutomaticAppendOffBringsALinkPastItsEndBackOntoTheLastRecord) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  add(d, "Page", "Page1");
  TableLink* root = FMrecord(d)->dataModel;
  Run(d);
  // Deleting the last record, for one, leaves the link after the end.
  ASSERT_EQ(0, FMmoveEOF(root));
  ASSERT_TRUE(root->recordState & TLR_EOF);
  EXPECT_EQ(0, FMsetLinkFlag(nullptr, root, 0));
  EXPECT_FALSE(root->recordState & TLR_EOF);
  EXPECT_EQ(3, LongOf(root, 1));
  EXPECT_TRUE(root->linkOptions & kLinkNoAutoAppend);
  EXPECT_EQ(0, FMsetLinkFlag(nullptr, root, 1));
  EXPECT_FALSE(root->linkOptions & kLinkNoAutoAppend);
  EXPECT_FALSE(linkRun(root).runState & kRunNoAppend);
  // A form saved with it off runs with it off.
  ASSERT_EQ(1, FDMexitDataMode(d, 1));
  root->linkOptions |= kLinkNoAutoAppend;
  Run(d);
  EXPECT_TRUE(linkRun(root).runState & kRunNoAppend);
}

TEST_F(RunModeData, TheFormsRecordPropertiesSpeakOfTheCurrentLinkWhileItRuns) {
  Orders("ORDERS", 5);
  UIManager* d = Form("ORDERS");
  add(d, "Page", "Page1");
  auto number = [&](std::uint32_t id) {
    std::int32_t v = -1;
    EXPECT_EQ(0, UIOgetProperty(d, id, &v)) << id;
    return v;
  };
  auto flag = [&](std::uint32_t id) { return (number(id) & 0xFFFF) != 0; };
  auto put = [&](std::uint32_t id, bool on) {
    std::int32_t v = on ? 1 : 0;
    return UIOputProperty(d, id, &v);
  };
  char name[300] = {};
  EXPECT_EQ(0, UIOgetProperty(d, 134, name));
  EXPECT_NE(nullptr, std::strstr(name, "ORDERS")) << "the master table, in design too: " << name;
  // In design mode there is no current record.
  EXPECT_EQ(0, number(146));
  EXPECT_FALSE(flag(214));
  Run(d);
  TableLink* root = FMrecord(d)->dataModel;
  EXPECT_EQ(5, number(146)) << "NRecords";
  ASSERT_EQ(0, Action(d, kActDataNextRecord));
  EXPECT_EQ(2, number(147)) << "SeqNo";
  EXPECT_EQ(2, number(175)) << "RecNo";
  EXPECT_FALSE(flag(163));
  EXPECT_FALSE(flag(186));
  ASSERT_EQ(0, Action(d, 3078));  // DataBeginEdit
  ASSERT_EQ(0, Action(d, 3080));  // DataLockRecord
  EXPECT_TRUE(flag(163)) << "Locked";
  EXPECT_FALSE(flag(151));
  EXPECT_EQ(0, put(151, true));
  EXPECT_TRUE(flag(151)) << "Touched";
  ASSERT_EQ(0, Action(d, kActDataCancelRecord));
  EXPECT_FALSE(flag(163));
  // AutoAppend is the link's.
  EXPECT_TRUE(flag(214));
  EXPECT_EQ(0, put(214, false));
  EXPECT_FALSE(flag(214));
  EXPECT_TRUE(root->linkOptions & kLinkNoAutoAppend);
  EXPECT_TRUE(linkRun(root).runState & kRunNoAppend);
  EXPECT_EQ(0, put(214, true));
  EXPECT_TRUE(flag(214));
  // BlankRecord is the active object's mark of showing no record.
  UIObject* active = FMrecord(d)->activeObject;
  ASSERT_TRUE(active);
  EXPECT_FALSE(flag(179));
  static_cast<UIContainer*>(active)->state |= 0x400;
  EXPECT_TRUE(flag(179)) << "BlankRecord";
  EXPECT_EQ(kPRReadOnly, put(179, false));
  static_cast<UIContainer*>(active)->state &= ~0x400u;
}


// The desktop asks a form before it works on a table: a running form that uses the table refuses
// with the logged refusal 37390; a table it does not use, or a form in design, lets it be.
TEST_F(RunModeData, ARunningFormRefusesTheDesktopsOperationsOnItsTables) {
  Orders("ORDERS", 3);
  Orders("OTHER", 1);
  UIManager* d = Form("ORDERS");
  add(d, "Page", "Page1");
  auto send = [&](UINT message, const std::string& table) {
    const VNMTransRequest request{table.c_str(), nullptr, 0};
    auto proc = reinterpret_cast<UIMwndProcOp>(FindUIClassInfo("Form")->ops[kSlotWndProc]);
    return int(proc(d, d->window, message, 0, reinterpret_cast<LPARAM>(&request)));
  };
  struct Case {
    bool running;
    UINT message;
    const char* table;
    int answer;
  };
  const Case cases[] = {
      {false, 27004, "ORDERS", 0},     {true, 27004, "ORDERS", 37390}, {true, 27005, "ORDERS", 37390},
      {true, 27004, "OTHER", 0},       {true, 27005, "OTHER", 0},
      {false, 27005, "ORDERS", 0},  // a design view closes its cursors on the table instead
  };
  app->errorStack.flags |= ERRSTACK_SILENT;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.running ? "running " : "design ") << c.message << " " << c.table);
    const bool running = (FMrecord(d)->runState & kFMRunMode) != 0;
    if (c.running && !running) Run(d);
    if (!c.running && running) {
      // Back in design, as the switch to design leaves run mode.
      ASSERT_EQ(1, FDMexitDataMode(d, 1));
      FMrecord(d)->runState &= ~kFMRunMode;
    }
    ClearErrorStack(app);
    // The desktop collects the refusal on its open error stack.
    OpenErrorStack(app);
    EXPECT_EQ(c.answer, send(c.message, Path(c.table)));
    DWORD code = 0;
    const std::string text = lastMessage(&code);
    CloseErrorStack(app);
    if (c.answer) {
      EXPECT_EQ(37390u, code);
      EXPECT_NE(std::string::npos, text.find("ORDERS")) << text;
    } else {
      EXPECT_EQ("", text);
    }
  }
  app->errorStack.flags &= ~ERRSTACK_SILENT;
  EXPECT_EQ(0, FMrefuseTableOperation(d, nullptr));
}

// In design view the desktop's operation on a table closes the form's cursors on that table
// until the operation ends; meanwhile the form holds back paste and runs. At the end a renamed
// table's links take its new name in their folder, a restructured one's its new structure, and
// they open again.
TEST_F(RunModeData, ADesignViewClosesItsCursorsOnATableWhileTheDesktopWorksOnIt) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 1);
  UIManager* d = Form("ORDERS");
  FormMgr* f = FMrecord(d);
  TableLink* root = f->dataModel;
  TableLink* lines = Detail(d, root, "LINES");
  ASSERT_EQ(0, FMopenAllTables(d));
  ASSERT_NE(0u, lines->cursor);
  auto send = [&](UINT message, const std::string& table, const char* newName, LONG kind) {
    const VNMTransRequest request{table.c_str(), newName, kind};
    auto proc = reinterpret_cast<UIMwndProcOp>(FindUIClassInfo("Form")->ops[kSlotWndProc]);
    return int(proc(d, d->window, message, 0, reinterpret_cast<LPARAM>(&request)));
  };
  // An end without a beginning, and a table the form does not use, change nothing.
  EXPECT_EQ(0, send(27006, Path("LINES"), "ITEMS", 2));
  EXPECT_EQ(0, send(27005, Path("OTHER"), nullptr, 2));
  EXPECT_EQ(0, f->tableOperations);
  EXPECT_NE(nullptr, std::strstr(lines->tableName, "LINES"));

  // A rename.
  EXPECT_EQ(0, send(27005, Path("LINES"), nullptr, 2));
  EXPECT_EQ(0u, lines->cursor);
  EXPECT_NE(0u, root->cursor) << "the form's other tables stay open";
  EXPECT_EQ(1, f->tableOperations);
  // The switch to run mode waits for the end of the operation.
  auto switchQueued = [&] {
    auto proc = reinterpret_cast<UIMwndProcOp>(FindUIClassInfo("Form")->ops[kSlotWndProc]);
    proc(d, d->window, WM_COMMAND, 7410, 0);
    MSG m{};
    bool queued = false;
    while (PeekMessageA(&m, d->window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) queued |= m.wParam == 7400;
    return queued;
  };
  EXPECT_FALSE(switchQueued());
  ASSERT_EQ(ZQE_OK, ZqeRenameTable(db, "LINES", "", "ITEMS"));
  EXPECT_EQ(0, send(27006, Path("LINES"), "ITEMS", 2));
  EXPECT_EQ(0, f->tableOperations);
  EXPECT_EQ(Path("ITEMS"), std::string(lines->tableName).substr(0, Path("ITEMS").size())) << lines->tableName;
  EXPECT_NE(0u, lines->cursor) << "opened again under its new name";
  EXPECT_TRUE(f->state & kFMStModified);
  EXPECT_TRUE(switchQueued());

  // A restructure: the root's table gains a field before the one a field of the form shows,
  // which follows its field to its new place.
  UIObject* page = add(d, "Page", "Page1");
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = root;
  b.fieldNumber = 2;
  FormField* name = FFfield(add(page, "Field", "Name"));
  ASSERT_EQ(0, FFdefineField(name, &b));
  EXPECT_EQ(0, send(27005, Path("ORDERS"), nullptr, 0));
  EXPECT_EQ(0u, root->cursor);
  ASSERT_EQ(ZQE_OK, ZqeDeleteTable(db, "ORDERS", ""));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Note", ZQE_FLD_ALPHA, 10),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, {}));
  EXPECT_EQ(0, send(27006, Path("ORDERS"), nullptr, 0));
  EXPECT_EQ(0, f->tableOperations);
  ASSERT_NE(0u, root->cursor);
  const int fields = root->cursorProps.fields;
  EXPECT_EQ(3, fields);
  ASSERT_NE(nullptr, root->fieldDescs);
  EXPECT_STREQ("Name", root->fieldDescs[2].name);
  EXPECT_EQ(root, name->binding.tableLink);
  EXPECT_EQ(3, name->binding.fieldNumber);
}

}  // namespace
}  // namespace data_test
