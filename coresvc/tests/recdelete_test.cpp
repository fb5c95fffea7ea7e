// Record deletion after confirmation, answered headless, and catalogue items for names.
#include <gtest/gtest.h>

#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/fastmem.h"
#include "coresvc/startup.h"
#include "deskfixture.h"
#include "enginefixture.h"
#include "uidriver/uidriver.h"

namespace ui = vrplat::uidriver;

namespace recdelete_test {

const UINT kConfirm = 24952;
const int kText = 7101;

class ConfirmDelete : public DeskTest, protected EngineFolder {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    Start();
    Insert(1);
    Insert(2);
    ASSERT_EQ(ZQE_OK, ZqeSetToBegin(cursor));
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(cursor, 0, record.data(), nullptr));
    ui::ClearDialogRules();
    ui::TakeDialogLog();
  }
  void TearDown() override {
    ui::ClearDialogRules();
    Stop();
    DeskTest::TearDown();
  }
  DWORD Delete() { return ConfirmDeleteRecord(desk->window(), cursor, record.data()); }
};

TEST_F(ConfirmDelete, WithoutTheSettingOrWithFalseNoDialogIsShown) {
  EXPECT_EQ(0u, Delete());
  EXPECT_EQ(1u, Count());
  desk->setSetting("Properties", "ConfirmRecordDelete", "fALSE");
  ASSERT_EQ(ZQE_OK, ZqeSetToBegin(cursor));
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(cursor, 0, record.data(), nullptr));
  EXPECT_EQ(1, ConfirmDelMsg(0, desk->window(), cursor));
  EXPECT_EQ(0u, Delete());
  EXPECT_EQ(0u, Count());
  EXPECT_TRUE(ui::TakeDialogLog().empty());
}

TEST_F(ConfirmDelete, TheDialogAsksWithTheTableAsCaption) {
  desk->setSetting("Properties", "ConfirmRecordDelete", "True");
  std::string text, caption;
  ui::AddDialogRule({"", kConfirm}, {ui::Run([&](HWND d) {
                                       char buffer[300] = "";
                                       GetWindowTextA(ui::FindControl(d, kText), buffer, sizeof buffer);
                                       text = buffer;
                                       GetWindowTextA(d, buffer, sizeof buffer);
                                       caption = buffer;
                                     }),
                                     ui::PressButton(IDCANCEL)});
  EXPECT_EQ(SRVERR_USER_CANCEL, Delete());
  EXPECT_EQ(2u, Count());
  EXPECT_EQ(GetRCString(nullptr, 10096), text);
  EXPECT_EQ("Deleting records cannot be undone.  Are you sure you want to delete?", text);
  EXPECT_NE(std::string::npos, caption.find("ITEMS")) << caption;

  ui::AddDialogRule({"", kConfirm}, {ui::PressButton(IDOK)});
  EXPECT_EQ(0u, Delete());
  EXPECT_EQ(1u, Count());
  auto log = ui::TakeDialogLog();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(kConfirm, log[0].templateId);
  EXPECT_TRUE(log[1].answered);
}

TEST_F(ConfirmDelete, HelpAsksTheDesktopAndKeepsTheDialogOpen) {
  desk->setSetting("Properties", "ConfirmRecordDelete", "yes");
  ui::AddDialogRule({"", kConfirm}, {ui::PressButton(IDHELP), ui::PressButton(IDOK)});
  EXPECT_EQ(1, ConfirmDelMsg(0, desk->window(), cursor));
  int helps = 0;
  for (const auto& m : desk->messages())
    if (m.message == WM_DOHELP) {
      ++helps;
      EXPECT_EQ(0u, m.wParam);
      EXPECT_EQ(98, m.lParam);
    }
  EXPECT_EQ(1, helps);
  EXPECT_EQ(2u, Count());  // asking alone deletes nothing
}

TEST(CatalogueItem, FilledForANameAndAllocatedWhenNull) {
  ProjCatItem* item = InitCatItem(nullptr, nullptr, "C:\\WORK\\Orders.db");
  ASSERT_NE(nullptr, item);
  EXPECT_STREQ("C:\\WORK\\Orders.db", item->name);
  EXPECT_EQ(1, item->positionFlag);
  EXPECT_EQ(-1, item->x);
  EXPECT_EQ(0, item->y);
  EXPECT_EQ(0, item->fileObject);
  EXPECT_EQ(0, item->path[0]);

  // A used item is cleared first; a character without an OEM form comes back replaced.
  std::memset(item, 0x55, sizeof *item);
  EXPECT_EQ(item, InitCatItem(nullptr, item,
                              "A\x80"
                              "B.DB"));
  EXPECT_EQ('A', item->name[0]);
  EXPECT_NE('\x80', item->name[1]);
  EXPECT_STREQ("B.DB", item->name + 2);
  EXPECT_EQ(0, item->path[0]);
  EXPECT_EQ(0, item->isPrivate);
  // A name longer than the field is cut to it.
  std::string longName(400, 'N');
  InitCatItem(nullptr, item, longName.c_str());
  EXPECT_EQ(259u, strlen(item->name));
  fastfree(item);
}

}  // namespace recdelete_test
