// The Browse buttons of the alias manager and the database property page: each opens the
// directory browser at the directory shown and puts the chosen directory back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "coresvc/dbconfig.h"
#include "dbprompt.h"
#include "dbfixture.h"
#include "win32/commctrl.h"

namespace dbbrowse_test {

namespace ui = vrplat::uidriver;

std::string ItemText(HWND dialog, int id) {
  char text[300] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

class BrowseButtons : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ui::Install();
    StartOrFail();
  }
  // The directory browser: notes the directory it shows at the start and chooses `to`.
  void AnswerChooser(const std::string& to) {
    ui::AddDialogRule({"Directory Browser", 0}, {ui::Run([this, to](HWND d) {
                                                   startedAt = ItemText(d, 101);
                                                   const char* home = getenv("VANDREL_HOME");
                                                   EXPECT_TRUE(ui::SavePng(d, std::string(home ? home : "/tmp") +
                                                                                  "/directory_browser.png"));
                                                   // The directory has to be in the field before OK is
                                                   // sent, because OK takes what the field shows.
                                                   SetDlgItemTextA(d, 101, to.c_str());
                                                   SendMessageA(d, WM_COMMAND, IDOK, 0);
                                                 })},
                      true);
  }
  std::string startedAt;
};

TEST_F(BrowseButtons, TheAliasManagersBrowseFillsThePathWithAFullPath) {
  ASSERT_NE(nullptr, VNMaddAlias(session, "Moving", "", other.c_str()));
  // The directory is made through its host path and then named by its path under other, since the
  // browser needs one that exists.
  ASSERT_EQ(0, system(("mkdir -p '" + hostRoot + "/other/SUB'").c_str()));
  std::string shown;
  // The trailing backslash is deliberate: the path that comes back is expected without it.
  AnswerChooser(other + "\\SUB\\");
  ui::AddDialogRule({"", IDD_VNM_ALIASMANAGER},
                    {ui::Run([](HWND d) {
                       HWND box = GetDlgItem(d, IDC_VNM_AMALIAS);
                       // Selecting by message does not make a combo box send CBN_SELCHANGE, so the
                       // notification is sent by hand; without it the dialog would not learn of
                       // the new choice.
                       SendMessageA(box, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("Moving"));
                       SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_VNM_AMALIAS, CBN_SELCHANGE),
                                    reinterpret_cast<LPARAM>(box));
                     }),
                     ui::PressButton(IDC_VNM_AMBROWSE),
                     ui::Run([&](HWND d) { shown = ItemText(d, IDC_VNM_AMROWEDIT); }), ui::PressButton(IDCANCEL)},
                    true);
  VNMdbDlg(session);
  // Letter case is ignored in the comparison, as Windows paths do not depend on it.
  EXPECT_TRUE(lstrcmpiA((other + "\\SUB").c_str(), shown.c_str()) == 0) << shown;
  EXPECT_FALSE(startedAt.empty());
}

TEST_F(BrowseButtons, ThePrivateDirectoryBrowseReplacesTheText) {
  PROPSHEETPAGEA page{};
  GetDatabasePropPage(desk->window(), &page);
  // The page is created as a plain dialog without a property sheet. It gets the page structure as
  // its parameter, as a sheet would pass it.
  HWND w = CreateDialogParamA(page.hInstance, page.pszTemplate, desk->window(), page.pfnDlgProc,
                              reinterpret_cast<LPARAM>(&page));
  ASSERT_NE(nullptr, w);
  // A known directory goes into the field first, so the last check can prove that the browser
  // started there.
  SetDlgItemTextA(w, IDC_VNM_PPPRIVDIR, priv.c_str());
  AnswerChooser(other + "\\");
  // This returns after the browser has closed, so the new text can be read straight away.
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_VNM_PPBROWSE, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDC_VNM_PPBROWSE)));
  EXPECT_TRUE(lstrcmpiA(other.c_str(), ItemText(w, IDC_VNM_PPPRIVDIR).c_str()) == 0) << ItemText(w, IDC_VNM_PPPRIVDIR);
  EXPECT_TRUE(lstrcmpiA(priv.c_str(), startedAt.c_str()) == 0) << startedAt;
  DestroyWindow(w);
}

}  // namespace dbbrowse_test
