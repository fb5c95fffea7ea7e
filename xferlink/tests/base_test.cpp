// The engine base: side-table names, the buffered file, the progress dialog and its cancel.
#include <cstring>
#include <string>

#include "xferfixture.h"

namespace base_test {

using BaseTest = XferTest;

TEST_F(BaseTest, SideTableNamesTakeACounter) {
  Record();
  char name[262];
  ASSERT_EQ(0, xfer::MakeSideTableName(t, name, sizeof name, 19062));
  EXPECT_NE(nullptr, std::strstr(name, "PROBLEMS.db"));
  std::string privHost = hostRoot + "/priv/";
  Write("../priv/PROBLEMS.db", "");
  ASSERT_EQ(0, xfer::MakeSideTableName(t, name, sizeof name, 19062));
  EXPECT_NE(nullptr, std::strstr(name, "PROBLEM1.db")) << name;
  Write("../priv/KEYVIOL.db", "");
  for (int i = 1; i <= 9; ++i) Write("../priv/KEYVIOL" + std::to_string(i) + ".db", "");
  ASSERT_EQ(0, xfer::MakeSideTableName(t, name, sizeof name, 19061));
  EXPECT_NE(nullptr, std::strstr(name, "KEYVIO10.db")) << name;
}

TEST_F(BaseTest, BufferedFileReadsWhatIsThere) {
  Write("data.bin", "0123456789ABCDEFGHIJ");
  xfer::BdtFile* f = xfer::FileOpen(Dos("data.bin").c_str(), 0);
  ASSERT_NE(nullptr, f);
  char buf[32] = {};
  xfer::FileSeek(f, 15, 0);
  EXPECT_EQ(5u, xfer::FileRead(f, buf, 10));  // 10 bytes 5 before the end
  EXPECT_EQ(0, std::memcmp(buf, "FGHIJ", 5));
  EXPECT_EQ(20, xfer::FileTell(f));
  xfer::FileClose(f);
  EXPECT_EQ(nullptr, xfer::FileOpen(Dos("none.bin").c_str(), 0));
  // Writes through the window and straight to the file land where they belong.
  f = xfer::FileCreate(Dos("out.bin").c_str(), 0);
  ASSERT_NE(nullptr, f);
  xfer::FileWrite(f, "abc", 3);
  std::string big(20000, 'z');
  xfer::FileWrite(f, big.data(), DWORD(big.size()));
  xfer::FileSeek(f, 1, 0);
  xfer::FileWrite(f, "B", 1);
  xfer::FileClose(f);
  EXPECT_EQ("aBc" + big, Read("out.bin"));
}

// While a move runs under the dialog, a timer looks for the dialog, and presses its Cancel
// button (the mouse button down, or the space bar) when asked to.
HWND gSeen = nullptr;
UINT gPress = 0;
TRANSINFO* gNested = nullptr;  // a second job to start from inside the running one
LONG gNestedCode = -1;
void CALLBACK LookForDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND d = FindWindowA(nullptr, "Importing...");
  if (!d) return;
  gSeen = d;
  if (gNested) {
    TRANSINFO* nested = gNested;
    gNested = nullptr;
    gNestedCode = BdtDoImportEngine(nested);
  }
  if (gPress == WM_LBUTTONDOWN) PostMessageA(GetDlgItem(d, 2), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  if (gPress == WM_KEYDOWN) PostMessageA(GetDlgItem(d, 2), WM_KEYDOWN, VK_SPACE, 0);
  KillTimer(nullptr, id);
}

class ProgressTest : public BaseTest {
 protected:
  WORD ImportUnderDialog(const char* table, UINT press) {
    Record();
    SetFile("big.csv", 15);
    SetTable(table, 10);
    t->ShowUI = BDT_UI_PROGRESS;
    gSeen = nullptr;
    gPress = press;
    SetTimer(nullptr, 0, 1, &LookForDialog);
    return WORD(BdtDoImportEngine(t));
  }
  void SetUp() override {
    BaseTest::SetUp();
    std::string big;
    for (int i = 0; i < 10000; ++i) big += std::to_string(i) + ",\"row\"\r\n";
    Write("big.csv", big);
  }
};

TEST_F(ProgressTest, DialogOnlyWithBitOne) {
  Record();
  SetFile("big.csv", 15);
  SetTable("Quiet.db", 10);
  gSeen = nullptr;
  gPress = 0;
  SetTimer(nullptr, 0, 1, &LookForDialog);
  ASSERT_EQ(0, BdtDoImportEngine(t));
  EXPECT_EQ(nullptr, gSeen);  // no window at all
  ASSERT_EQ(0, ImportUnderDialog("Shown.db", 0)) << ::testing::PrintToString(Errors());
  EXPECT_NE(nullptr, gSeen);
  EXPECT_EQ(10000, +t->RecordsMoved);
  EXPECT_EQ(10000u, Rows("Shown.db").size());
}

TEST_F(ProgressTest, ASecondJobFromInsideTheFirstIsRefused) {
  TRANSINFO* second = nullptr;
  ASSERT_EQ(1, BdtInitializeStructure(desk->window(), &second, 1));
  second->AppInfo = app;
  second->ShowUI = BDT_UI_PROGRESS;
  std::snprintf(second->FileName, sizeof second->FileName, "%s", Dos("big.csv").c_str());
  second->FileType = 15;
  std::snprintf(second->TableName, sizeof second->TableName, "%s", Dos("Second.db").c_str());
  second->TableType = 10;
  gNested = second;
  gNestedCode = -1;
  EXPECT_EQ(0, ImportUnderDialog("First.db", 0)) << ::testing::PrintToString(Errors());
  EXPECT_EQ(ZQE_TABLEINUSE, gNestedCode);  // busy: refused before it moved anything
  EXPECT_EQ(0u, Rows("Second.db").size());
  EXPECT_EQ(10000u, Rows("First.db").size());
  BdtFreeStructure(&second);
  Errors();
}

TEST_F(ProgressTest, CancelStopsTheMove) {
  for (UINT press : {UINT(WM_LBUTTONDOWN), UINT(WM_KEYDOWN)}) {
    EXPECT_EQ(BDTERR_CANCELED, ImportUnderDialog("Stopped.db", press)) << press;
    EXPECT_NE(nullptr, gSeen);
    EXPECT_LT(Rows("Stopped.db").size(), 10000u);
    Errors();
  }
}

// A dBASE source is copied record by record; its copy reports progress and stops the same way.
TEST_F(ProgressTest, CancelStopsTheCopyOfADbaseTable) {
  Record();
  SetFile("big.csv", 15);
  SetTable("Big.dbf", 4);
  ASSERT_EQ(0, BdtDoImportEngine(t)) << ::testing::PrintToString(Errors());
  for (UINT press : {UINT(0), UINT(WM_LBUTTONDOWN)}) {
    Record();
    SetFile("Big.dbf", 4);
    SetTable("Copy.db", 10);
    t->ShowUI = BDT_UI_PROGRESS;
    gSeen = nullptr;
    gPress = press;
    SetTimer(nullptr, 0, 1, &LookForDialog);
    EXPECT_EQ(press ? BDTERR_CANCELED : 0, BdtDoImportEngine(t)) << press;
    EXPECT_NE(nullptr, gSeen);
    if (press)
      EXPECT_LT(Rows("Copy.db").size(), 10000u);
    else
      EXPECT_EQ(10000u, Rows("Copy.db").size());
    Errors();
  }
}

TEST_F(BaseTest, CancelButtonPressStopsTheJob) {
  // The press of the mouse button on Cancel, or the space bar on it, stops at the next yield.
  HWND dialog = CreateWindowExA(0, "STATIC", "progress", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND cancel = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD, 0, 0, 50, 14, dialog, (HMENU)2, nullptr, nullptr);
  Record();
  t->ProgressWindow = dialog;
  EXPECT_EQ(0, BdtYielder(t));
  PostMessageA(cancel, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(BDTERR_CANCELED, BdtYielder(t));
  PostMessageA(cancel, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(BDTERR_CANCELED, BdtYielder(t));
  PostMessageA(cancel, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(0, BdtYielder(t));
  t->StatusAbortRequested = 1;
  EXPECT_EQ(BDTERR_CANCELED, BdtYielder(t));
  DestroyWindow(dialog);
}

TEST_F(BaseTest, EmptyRangeListLeavesTheWindow) {
  Record();
  BdtCleanUpLinkedList(desk->window(), t);
  EXPECT_EQ(nullptr, +t->RangeList);
  auto* a = static_cast<RangeNode*>(fastmalloc(sizeof(RangeNode)));
  auto* b = static_cast<RangeNode*>(fastmalloc(sizeof(RangeNode)));
  a->next = b;
  b->prev = a;
  t->RangeList = a;
  BdtCleanUpLinkedList(nullptr, t);
  EXPECT_EQ(nullptr, +t->RangeList);
}

}  // namespace base_test
