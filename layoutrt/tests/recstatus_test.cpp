// The record status line of a running form on the settable clock.
#include "datafixture.h"
#include "kelrun/ui/events.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"

namespace data_test {
namespace {

std::uint32_t gNow = 0;
std::vector<std::string> gShown;

void statusMethod(UIObject*, void* event) {
  auto* e = static_cast<kelStatusEvent*>(event);
  auto* v = reinterpret_cast<ValueProp*>(e->value);
  if (e->reason == 0) gShown.push_back(VPtext(v) ? VPtext(v) : "");
}

class Status : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    gNow = 1000;
    gShown.clear();
    FDMsetStatusClock([] { return gNow; });
    form = FindUIClassInfo("Form");
    saved = form->baseMethods;
    for (int i = 0; i < kDsvtBuiltIns; ++i) handlers[i] = saved ? saved[i] : DsvtHandler{};
    handlers[29] = DsvtNativeHandlerOf(statusMethod);
    form->baseMethods = handlers;
  }
  void TearDown() override {
    form->baseMethods = saved;
    FDMsetStatusClock(nullptr);
    for (HWND w : windows) DestroyWindow(w);
    DataTest::TearDown();
  }
  // A running form over the table, in a window that has the focus.
  UIManager* Shown(const char* table) {
    UIManager* d = Form(table);
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
    windows.push_back(frame);
    HWND w = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 0x20, nullptr);
    EXPECT_TRUE(w);
    // The status line alone: run mode's state and the open tables, without the form's event
    // travel (the status method of the Form class below records what the line shows).
    FMrecord(d)->runState |= kFMRunMode;
    EXPECT_EQ(0, FMopenAllTables(d));
    SetFocus(FMrecord(d)->frame);
    gShown.clear();
    gNow += 1000;
    return d;
  }
  // DataNextRecord as the form's action handler performs it.
  static int NextRecord(UIManager* d) {
    kelActionEvent e{};
    e.actionId = 3072;
    return FDMdataAction(d, nullptr, &e);
  }
  UIClassInfo* form = nullptr;
  DsvtHandler* saved = nullptr;
  DsvtHandler handlers[kDsvtBuiltIns] = {};
  std::vector<HWND> windows;
};

TEST_F(Status, MovesInABurstShowTheFirstAtOnceAndTheLastAtTheNextTick) {
  Orders("ORDERS", 5);
  UIManager* d = Shown("ORDERS");
  ASSERT_EQ(0, NextRecord(d));
  ASSERT_EQ(1u, gShown.size());
  EXPECT_NE(std::string::npos, gShown.back().find("2 of 5")) << gShown.back();
  gNow += 100;
  ASSERT_EQ(0, NextRecord(d));
  EXPECT_EQ(1u, gShown.size()) << "the second is owed";
  FDMserveRecordStatus(d);
  ASSERT_EQ(2u, gShown.size());
  EXPECT_NE(std::string::npos, gShown.back().find("3 of 5")) << gShown.back();
  FDMserveRecordStatus(d);
  EXPECT_EQ(2u, gShown.size()) << "nothing more is owed";
  // A tick count below the stored one (the counter wrapped past it) gives a large unsigned
  // difference: the rebuild is made at once.
  gNow = 0x10;
  FDMupdateRecordStatus(d, nullptr);
  gShown.clear();
  gNow = 0x08;
  ASSERT_EQ(0, NextRecord(d));
  ASSERT_EQ(1u, gShown.size());
  EXPECT_NE(std::string::npos, gShown.back().find("4 of 5")) << gShown.back();
}

TEST_F(Status, AnEmptyTableShowsItsName) {
  Orders("EMPTY", 0);
  UIManager* d = Shown("EMPTY");
  FDMupdateRecordStatus(d, nullptr);
  ASSERT_EQ(1u, gShown.size());
  EXPECT_EQ("Empty record [" + std::string(FMrecord(d)->dataModel->tableName) + "].", gShown.back());
  // A form without the focus shows nothing.
  SetFocus(nullptr);
  gNow += 1000;
  FDMupdateRecordStatus(d, nullptr);
  EXPECT_EQ(1u, gShown.size());
}

}  // namespace
}  // namespace data_test
