// A running form over its data model: entering run mode brings every table link onto its first
// record, and each change another cursor makes to a shown table reaches the form, except into
// a record the form is editing.
#include <chrono>

#include "datafixture.h"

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
  Run(d);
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

}  // namespace
}  // namespace data_test
