// A running form over a real table for the Text object's tests: a working folder and engine
// session of the test's own, the table Orders (Id, Name, Due) of two records (or a table the
// test makes), a form whose data model is that table, run with its tables open, and fields on
// its page bound to the columns.
#pragma once
#include <stdlib.h>

#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runmode.h"
#include "testsupport/hostfiles.h"
#include "testsupport/zqetables.h"
#include "textfixture.h"
#include "vrplat/hostpath.h"

namespace layoutrt {
LRTTESTAPI void FMsetLinkOwner(TableLink* root, FormMgr* owner);
}

namespace runningform {

class RunningForm : public textfixture::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    hostRoot = vrtest::MakeScratchFolder("vrfe", {"work", "priv"});
    ASSERT_FALSE(hostRoot.empty());
    work = vrplat::DosPathOf(hostRoot + "/work");
    desk->setWorkingDir(work);
    desk->setPrivateDir(vrplat::DosPathOf(hostRoot + "/priv"));
    ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
    desk->setSession(session);
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    makeTable();
    if (HasFatalFailure()) return;
    d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
    docs.push_back(d);
    overTable(d);
    page = FormPageAdd(d);
    if (shownWidth) ASSERT_TRUE(window = show(shownWidth, shownHeight));
    ASSERT_EQ(0, FDMdataMode(d));
    ClearErrorStack(app);
  }
  void TearDown() override {
    FDMexitDataMode(d, 1);
    FMcloseAllTables(d);
    for (HWND w : frames) DestroyWindow(w);
    for (UIManager* doc : docs) UIOdestroy(doc);
    docs.clear();
    if (db) ZqeCloseDatabase(&db);
    if (session) VNMexit(session);
    desk->setSession(nullptr);
    TextTest::TearDown();
    vrtest::RemoveScratchFolder(hostRoot);
  }
  // An edit field bound to a column (bound with the table open).
  FormField* bind(FormField* f, std::uint16_t column) {
    f->formFlags &= ~kFOSizeToFit;
    EXPECT_EQ(0, FFsetDisplayType(f, kFDEdit));
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link();
    b.fieldNumber = column;
    b.valueType = column == 3 ? kFTDate : kFTAlpha;
    EXPECT_EQ(0, FFdefineField(f, &b));
    return f;
  }
  // Such a field on the page.
  FormField* field(std::uint16_t column, std::int32_t top) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Field"));
    UICinsertChild(page, o, 1, nullptr, 0);
    LongRect r{0, top, 2880, top + 400};
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, o, &r);
    return bind(FFfield(o), column);
  }
  TableLink* link() { return FMrecord(d)->dataModel; }
  // A document of the test's session whose data model is the test's table.
  void overTable(UIManager* doc) {
    static_cast<FormDocument*>(static_cast<UIObject*>(doc))->session = session;
    FormMgr* f = FMrecord(doc);
    f->dataModel = FMcreateTableLink(session, (work + "\\" + tableFile).c_str());
    f->dataModel->linkOptions |= 0x0001;
    layoutrt::FMsetLinkOwner(f->dataModel, f);
  }
  // The form's table, made in the working folder.
  virtual void makeTable() {
    // Orders: Id, Name (text of 20), Due (a date, blank).
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS.DB",
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                                 testsupport::ZqeField("Due", ZQE_FLD_DATE)},
                                                {{"", {1}}}, {{"1", "Ann", ""}, {"2", "Bob", ""}}));
  }
  std::string tableFile = "ORDERS.DB";
  // The form shown in a window of its own (before it runs, as the desktop shows it).
  HWND show(int width, int height) {
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (!frame) return nullptr;
    frames.push_back(frame);
    return CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  }
  // What is waiting is painted: the invalidated parts only, unless the whole window is asked for.
  static void paint(HWND window, bool whole) {
    if (whole) InvalidateRect(window, nullptr, TRUE);
    MSG m;
    for (int i = 0; i < 50 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&m);
    UpdateWindow(window);
  }
  std::string hostRoot, work;
  VNMSession* session = nullptr;
  hZqeDb db = 0;
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  std::vector<HWND> frames;
  // A test that sets a size sees the form in a window of that size.
  int shownWidth = 0, shownHeight = 0;
  HWND window = nullptr;
};

}  // namespace runningform
