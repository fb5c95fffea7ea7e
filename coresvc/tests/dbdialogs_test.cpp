// The alias manager driven headless: defining an alias and cancelling, the refusals of Keep
// New, a public alias switched to project and saved, an open database shown read-only,
// typing in the alias box, Remove, and help.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dbconfig.h"
#include "dbprompt.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"
#include "coresvc/startup.h"
#include "dbfixture.h"
#include "win32/commctrl.h"

namespace ui = vrplat::uidriver;
namespace hl = vrplat::headless;

namespace dbdialogs_test {

std::string TextOf(HWND dialog, int id) {
  char text[300] = "";
  GetWindowTextA(ui::FindControl(dialog, id), text, sizeof text);
  return text;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(ui::FindControl(dialog, id)) != FALSE; }
bool Visible(HWND dialog, int id) { return IsWindowVisible(ui::FindControl(dialog, id)) != FALSE; }

ui::DialogStep Choose(const std::string& alias) {
  return ui::Run([alias](HWND d) {
    HWND box = ui::FindControl(d, IDC_VNM_AMALIAS);
    LRESULT at = SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)alias.c_str());
    ASSERT_GE(at, 0) << alias;
    SendMessageA(box, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_VNM_AMALIAS, CBN_SELCHANGE), (LPARAM)box);
  });
}

class AliasManager : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    savedAlias = g_CurrentAlias;
    StartOrFail();
    hl::TakeMessageBoxLog();
  }
  void TearDown() override {
    DbTest::TearDown();
    g_CurrentAlias = savedAlias;  // the process's record, which other tests read
  }
  CurrentAliasRecord savedAlias;
  bool InPersistent(const char* name) {
    WORD old = VNMsetConfigMode(session, ZQE_CFGMODE_PERSISTENT);
    char path[262];
    ZqeCfgBuildPath(0, "DATABASES", name, "DB INFO", path);
    WORD count = 0;
    bool found = ZqeCfgGetValues(0, path, &count, nullptr, nullptr) == ZQE_OK;
    VNMsetConfigMode(session, old);
    return found;
  }
  std::string HostFile(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
  }
};

TEST_F(AliasManager, DefiningAnAliasAndCancellingLeavesNoTrace) {
  LONG before = g_CurrentAlias.aliasGeneration;
  bool checked = false;
  ui::AddDialogRule({"Alias Manager", IDD_VNM_ALIASMANAGER},
                    {ui::PressButton(IDC_VNM_AMNEW), ui::Run([&](HWND d) {
                       EXPECT_EQ("Keep &New", TextOf(d, IDC_VNM_AMNEW));
                       EXPECT_EQ("", TextOf(d, IDC_VNM_AMALIAS));
                       EXPECT_EQ("&Path:", TextOf(d, IDC_VNM_AMROWLABEL));
                       EXPECT_TRUE(Enabled(d, IDC_VNM_AMDRIVER));
                       EXPECT_EQ("Defining new database alias. Enter changes and choose Keep New when done.",
                                 TextOf(d, IDC_VNM_AMSTATUS));
                     }),
                     ui::TypeInto(IDC_VNM_AMALIAS, "Fresh"), ui::TypeInto(IDC_VNM_AMROWEDIT, other),
                     ui::PressButton(IDC_VNM_AMNEW), ui::Run([&](HWND d) {
                       EXPECT_EQ("&New", TextOf(d, IDC_VNM_AMNEW));
                       EXPECT_EQ("Alias available for this session. Choose Save As to save permanently.",
                                 TextOf(d, IDC_VNM_AMSTATUS));
                       EXPECT_NE(nullptr, VNMfindDB(session, "Fresh"));
                       EXPECT_TRUE(Enabled(d, IDC_VNM_AMSAVEAS));
                       checked = true;
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(0, VNMdbDlg(session));
  EXPECT_TRUE(checked);
  EXPECT_EQ(nullptr, VNMfindDB(session, "Fresh"));
  EXPECT_FALSE(InPersistent("Fresh"));
  EXPECT_EQ(before + 1, g_CurrentAlias.aliasGeneration);
  EXPECT_TRUE(hl::TakeMessageBoxLog().empty());
}

TEST_F(AliasManager, KeepNewRefusesWhatCannotBeAnAlias) {
  ASSERT_NE(nullptr, VNMaddAlias(session, "Taken", "", other.c_str()));
  struct Case {
    const char* name;
    std::string path;
    const char* driver;
    const char* message;
    int focus;
  } cases[] = {
      {"", other, nullptr, "Provide a unique alias for this database.", IDC_VNM_AMALIAS},
      {"taken", other, nullptr, "A database with this alias already exists.", IDC_VNM_AMALIAS},
      {"Nowhere", other + "\\missing", nullptr, "Invalid path.", IDC_VNM_AMROWEDIT},
      {"Served", "", "NOSUCHDRIVER", "The specified driver does not exist.", IDC_VNM_AMDRIVER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    HWND focused = nullptr, expected = nullptr;
    std::vector<ui::DialogStep> steps = {ui::PressButton(IDC_VNM_AMNEW), ui::TypeInto(IDC_VNM_AMALIAS, c.name)};
    if (c.driver) steps.push_back(ui::TypeInto(IDC_VNM_AMDRIVER, c.driver));
    if (!c.path.empty()) steps.push_back(ui::TypeInto(IDC_VNM_AMROWEDIT, c.path));
    steps.push_back(ui::PressButton(IDC_VNM_AMNEW));
    steps.push_back(ui::Run([&](HWND d) {
      focused = GetFocus();
      if (focused && GetParent(focused) != d) focused = GetParent(focused);  // the edit of a combo box
      expected = ui::FindControl(d, c.focus);
      EXPECT_EQ("Keep &New", TextOf(d, IDC_VNM_AMNEW));  // still defining
    }));
    steps.push_back(ui::PressButton(IDCANCEL));
    ui::AddDialogRule({"", IDD_VNM_ALIASMANAGER}, steps, true);
    EXPECT_EQ(0, VNMdbDlg(session));
    std::vector<hl::MessageBoxRecord> boxes = hl::TakeMessageBoxLog();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(c.message, boxes[0].text);
    // A warning box with the system's default caption, never a blank title bar.
    EXPECT_EQ("Error", boxes[0].caption);
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), boxes[0].type);
    EXPECT_EQ(expected, focused);
  }
  EXPECT_EQ(nullptr, VNMfindDB(session, "Nowhere"));
}

TEST_F(AliasManager, APublicAliasSwitchedToProjectIsSavedThere) {
  VNMAlias* a = VNMaddAlias(session, "Moving", "", other.c_str());
  ASSERT_NE(nullptr, a);
  ASSERT_EQ(0, VNMupdateCfgInfo(session, a));
  ASSERT_TRUE(InPersistent("Moving"));
  ASSERT_EQ(0, VNMsaveSessionAliases(session, nullptr));  // the project-alias file has a name
  hl::AddMessageBoxRule("Okay to save", "", IDYES);
  ui::AddDialogRule({"", IDD_VNM_ALIASMANAGER},
                    {Choose("Moving"), ui::Run([&](HWND d) {
                       EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_VNM_AMPUBLIC));
                       EXPECT_EQ(other, TextOf(d, IDC_VNM_AMROWEDIT));
                     }),
                     ui::SetCheck(IDC_VNM_AMPUBLIC, BST_UNCHECKED), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(1, VNMdbDlg(session));
  std::vector<hl::MessageBoxRecord> boxes = hl::TakeMessageBoxLog();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("Public Aliases Have Changed", boxes[0].caption);
  EXPECT_EQ("Project Aliases Have Changed", boxes[1].caption);
  VNMAlias* moved = VNMfindDB(session, "Moving");
  ASSERT_NE(nullptr, moved);
  EXPECT_NE(0u, moved->flags & VNMA_PROJECT_FILE);
  EXPECT_FALSE(InPersistent("Moving"));
  EXPECT_NE(std::string::npos, HostFile(hostRoot + "/work/VNDLWORK.CFG").find("Moving"));
}

TEST_F(AliasManager, AnOpenDatabaseIsShownReadOnly) {
  ASSERT_NE(nullptr, VNMaddAlias(session, "Busy", "", other.c_str()));
  ASSERT_EQ(0, VNMopenDB(session, "Busy", 0));
  ui::AddDialogRule({"", IDD_VNM_ALIASMANAGER},
                    {Choose("Busy"), ui::Run([&](HWND d) {
                       EXPECT_NE(0, GetWindowLongA(ui::FindControl(d, IDC_VNM_AMROWEDIT), GWL_STYLE) & ES_READONLY);
                       EXPECT_FALSE(Enabled(d, IDC_VNM_AMDRIVER));
                       EXPECT_FALSE(Enabled(d, IDC_VNM_AMBROWSE));
                       EXPECT_EQ("Database is open. It cannot be modified.", TextOf(d, IDC_VNM_AMSTATUS));
                       EXPECT_FALSE(Visible(d, IDC_VNM_AMPASSEDIT));
                       EXPECT_NE(0, GetWindowLongA(ui::FindControl(d, IDC_VNM_AMPASSEDIT), GWL_STYLE) & ES_PASSWORD);
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(0, VNMdbDlg(session));
}

TEST_F(AliasManager, OkOnAServerAliasWithAPasswordConnectsInstead) {
  ASSERT_NE(nullptr, VNMcreateAlias(session, "Remote", "ORACLE", "", 0));
  ASSERT_EQ(0, VNMsetDBPassword(session, "Remote", "tiger"));
  bool stayed = false;
  ui::AddDialogRule({"", IDD_VNM_ALIASMANAGER},
                    {Choose("Remote"), ui::PressButton(IDOK),
                     ui::Run([&](HWND d) { stayed = IsWindowVisible(d) != 0; }), ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(0, VNMdbDlg(session));
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(hl::TakeMessageBoxLog().empty());  // nothing was saved or asked
}

TEST_F(AliasManager, TypingTheAliasBoxAndRemove) {
  ASSERT_NE(nullptr, VNMaddAlias(session, "Alpha", "", other.c_str()));
  ASSERT_NE(nullptr, VNMaddAlias(session, "Beta", "", work.c_str()));
  std::string afterUnknown, afterPrefix, afterRemove;
  ui::AddDialogRule(
      {"", IDD_VNM_ALIASMANAGER},
      {Choose("Alpha"), ui::TypeInto(IDC_VNM_AMALIAS, "zz"),
       ui::Run([&](HWND d) { afterUnknown = TextOf(d, IDC_VNM_AMALIAS); }), ui::TypeInto(IDC_VNM_AMALIAS, "be"),
       ui::Run([&](HWND d) { afterPrefix = TextOf(d, IDC_VNM_AMALIAS); }), ui::PressButton(IDC_VNM_AMREMOVE),
       ui::Run([&](HWND d) {
         afterRemove = TextOf(d, IDC_VNM_AMSTATUS);
         HWND box = ui::FindControl(d, IDC_VNM_AMALIAS);
         EXPECT_EQ(CB_ERR, SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM) "Beta"));
       }),
       ui::PressButton(IDC_VNM_HELP), ui::PressButton(IDCANCEL)},
      true);
  EXPECT_EQ(0, VNMdbDlg(session));
  EXPECT_EQ("Alpha", afterUnknown);  // no alias starts with the text: the selection comes back
  EXPECT_EQ("Beta", afterPrefix);
  EXPECT_EQ("Database removed from configuration file.", afterRemove);
  // Cancel discards the removal.
  VNMAlias* beta = VNMfindDB(session, "Beta");
  ASSERT_NE(nullptr, beta);
  EXPECT_EQ(0u, beta->flags & VNMA_REMOVED);
  std::vector<vrtest::DeskMessage> help = desk->take(WM_DOHELP);
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(2, help[0].lParam);
}

}  // namespace dbdialogs_test

// ---- The database property pages -------------------------------------------------------------

namespace dbdialogs_test {

class PropertyPages : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ui::Install();  // the error report of a refused directory is answered
    ui::TakeDialogLog();
    StartOrFail();
  }
  // The page as a property sheet creates it.
  HWND Create(PROPSHEETPAGEA& page) {
    return CreateDialogParamA(page.hInstance, page.pszTemplate, desk->window(), page.pfnDlgProc,
                              reinterpret_cast<LPARAM>(&page));
  }
  LONG_PTR Notify(HWND page, UINT code) {
    NMHDR n{};
    n.hwndFrom = GetParent(page);
    n.code = code;
    SetWindowLongPtrA(page, DWLP_MSGRESULT, -1);
    SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    return GetWindowLongPtrA(page, DWLP_MSGRESULT);
  }
};

TEST_F(PropertyPages, PageRecordsAndMenus) {
  PROPSHEETPAGEA page;
  std::memset(&page, 0xAB, sizeof page);
  GetDatabasePropPage(desk->window(), &page);
  EXPECT_EQ(sizeof page, page.dwSize);
  EXPECT_EQ(DWORD(PSP_HASHELP), page.dwFlags);
  EXPECT_EQ(MAKEINTRESOURCEA(IDD_VNM_DATABASEPAGE), page.pszTemplate);
  EXPECT_EQ(nullptr, page.hIcon);
  EXPECT_EQ(nullptr, page.pszTitle);
  EXPECT_EQ(reinterpret_cast<LPARAM>(desk->window()), page.lParam);
  GetZQEPropPage(desk->window(), &page);
  EXPECT_EQ(MAKEINTRESOURCEA(IDD_VNM_ENGINEPAGE), page.pszTemplate);
  GetDatabasePropPage(desk->window(), nullptr);  // nothing to fill
  EXPECT_EQ(1, VNSRVNetMsg(desk->window(), 1));
  struct {
    LONG_PTR (*get)(HWND, LONG);
    UINT first, second;
  } menus[] = {{VNSRVNetMsg, 24102, 24103}, {VNSRVInfoMsg, 24201, 24202}};
  for (const auto& m : menus) {
    // The menu itself, its two commands at its top level, each a new handle.
    HMENU menu = reinterpret_cast<HMENU>(m.get(desk->window(), 0));
    ASSERT_NE(nullptr, menu);
    ASSERT_EQ(2, GetMenuItemCount(menu));
    EXPECT_EQ(nullptr, GetSubMenu(menu, 0));
    EXPECT_EQ(m.first, GetMenuItemID(menu, 0));
    EXPECT_EQ(m.second, GetMenuItemID(menu, 1));
    HMENU again = reinterpret_cast<HMENU>(m.get(desk->window(), 0));
    EXPECT_NE(menu, again);
    DestroyMenu(again);
    DestroyMenu(menu);
    EXPECT_EQ(1, m.get(desk->window(), LONG(m.first)));
    EXPECT_EQ(1, m.get(desk->window(), LONG(m.second)));
  }
}

TEST_F(PropertyPages, PrivateDirectoryChecks) {
  std::string drive = other.substr(0, 2);
  std::string lowerDrive = drive;
  lowerDrive[0] = char(tolower(static_cast<unsigned char>(lowerDrive[0])));
  std::string upperOther = other;
  CharUpperA(&upperOther[0]);
  struct Case {
    std::string text;
    int answer;
    std::string result;
  } cases[] = {
      {lowerDrive, 1, drive},  // a bare drive is accepted as it is, in upper case
      {lowerDrive + "\\", 1, drive},
      {":WORK:", 2, work},  // the alias form becomes the full path
      {"  " + other + "\\", 1, upperOther},
      {other + "\\missing", 0, ""},
      {":NOSUCHALIAS:", 0, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(c.answer, coresvc::db::CheckPrivateDirectory(session, text)) << c.text;
    if (c.answer) {
      EXPECT_EQ(0, lstrcmpiA(c.result.c_str(), text.c_str())) << c.text << " -> " << text;
    }
    if (c.answer == 1) {
      EXPECT_EQ(c.result, text);
    }
  }
}

TEST_F(PropertyPages, DatabasePage) {
  PROPSHEETPAGEA p;
  GetDatabasePropPage(desk->window(), &p);
  HWND page = Create(p);
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(priv, TextOf(page, IDC_VNM_PPPRIVDIR));
  EXPECT_FALSE(TextOf(page, IDC_VNM_PPUSERNAME).empty());
  // A directory that does not exist keeps the user on the page.
  SetDlgItemTextA(page, IDC_VNM_PPPRIVDIR, (other + "\\missing").c_str());
  EXPECT_EQ(TRUE, Notify(page, PSN_KILLACTIVE));
  EXPECT_EQ(1u, ui::TakeDialogLog().size());  // the error stack was shown
  EXPECT_EQ(0, app->errorStack.count);        // and cleared
  // The same directory in other case: usable, and Apply sends nothing.
  std::string lower = priv;
  CharLowerA(&lower[0]);
  SetDlgItemTextA(page, IDC_VNM_PPPRIVDIR, lower.c_str());
  EXPECT_EQ(FALSE, Notify(page, PSN_KILLACTIVE));
  EXPECT_EQ(PSNRET_NOERROR, Notify(page, PSN_APPLY));
  EXPECT_EQ(priv, desk->privateDir());
  // Another directory is sent to the desktop.
  SetDlgItemTextA(page, IDC_VNM_PPPRIVDIR, other.c_str());
  EXPECT_EQ(FALSE, Notify(page, PSN_KILLACTIVE));
  EXPECT_EQ(PSNRET_NOERROR, Notify(page, PSN_APPLY));
  EXPECT_EQ(0, lstrcmpiA(other.c_str(), desk->privateDir().c_str()));
  Notify(page, PSN_HELP);
  DestroyWindow(page);
  std::vector<vrtest::DeskMessage> help = desk->take(WM_DOHELP);
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(81, help[0].lParam);
}

TEST_F(PropertyPages, EnginePage) {
  PROPSHEETPAGEA p;
  GetZQEPropPage(desk->window(), &p);
  HWND page = Create(p);
  ASSERT_NE(nullptr, page);
  std::string share = TextOf(page, IDC_VNM_PPSHARE);
  EXPECT_TRUE(share == "Local share is on." || share == "Local share is off.") << share;
  EXPECT_FALSE(TextOf(page, IDC_VNM_PPSYSLD).empty());
  HWND drivers = ui::FindControl(page, IDC_VNM_PPDRIVERS);
  EXPECT_GE(SendMessageA(drivers, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM) "STANDARD"), 0);  // the engine's list
  EXPECT_EQ(PSNRET_NOERROR, Notify(page, PSN_APPLY));
  Notify(page, PSN_HELP);
  DestroyWindow(page);
  std::vector<vrtest::DeskMessage> help = desk->take(WM_DOHELP);
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(124, help[0].lParam);
}

}  // namespace dbdialogs_test

namespace dbdialogs_test {

// What the file dialogs were asked, and the DOS names their user chooses in turn.
struct FileChoices {
  std::vector<std::string> titles, names;
  std::vector<LONG> kinds;
  size_t next = 0;
};
FileChoices* g_files = nullptr;
int ChooseFile(HWND, FSINFO* fs) {
  g_files->titles.push_back(fs->title ? fs->title : "");
  g_files->kinds.push_back(fs->typeCount ? fs->types[0] : -1);
  if (g_files->next >= g_files->names.size()) return 0;
  std::strcpy(fs->fileName, g_files->names[g_files->next++].c_str());
  return 1;
}

// Without a configuration file name OK asks for one and saves there; Save As asks for both
// files; loading project aliases without a name asks for the file to load.
TEST_F(AliasManager, OkAndSaveAsChooseTheFilesTheySaveTo) {
  FileChoices files;
  g_files = &files;
  FSsetSelectSeam(&ChooseFile);
  fastfree(session->configFile);
  session->configFile = nullptr;
  ASSERT_NE(nullptr, VNMaddAlias(session, "Public1", "", other.c_str()));
  session->flags |= VNMS_CFG_CHANGED;
  files.names = {work + "\\FIRST.CFG"};
  ui::AddDialogRule({"", IDD_VNM_ALIASMANAGER}, {ui::PressButton(IDOK)}, true);
  EXPECT_EQ(1, VNMdbDlg(session)) << "OK did not close the manager";
  EXPECT_EQ((std::vector<std::string>{"Save Configuration File"}), files.titles);
  EXPECT_EQ((std::vector<LONG>{21}), files.kinds);
  ASSERT_NE(nullptr, session->configFile);
  EXPECT_NE(std::string::npos, std::string(session->configFile).find("FIRST.CFG"));
  EXPECT_EQ(0, access((hostRoot + "/work/FIRST.CFG").c_str(), F_OK));

  // Save As: the public aliases' file, then, with project aliases changed, theirs.
  VNMAlias* project = VNMaddAlias(session, "Project1", "", other.c_str());
  ASSERT_NE(nullptr, project);
  project->flags |= VNMA_PROJECT_FILE;
  session->flags |= VNMS_PROJECT_CHANGED;
  files = FileChoices{};
  files.names = {work + "\\SECOND.CFG", work + "\\ALIASES.CFG"};
  ui::AddDialogRule({"", IDD_VNM_ALIASMANAGER}, {ui::PressButton(IDC_VNM_AMSAVEAS), ui::PressButton(IDCANCEL)}, true);
  VNMdbDlg(session);
  EXPECT_EQ((std::vector<std::string>{"Save Configuration File", "Save Project Aliases"}), files.titles);
  EXPECT_EQ(0, access((hostRoot + "/work/SECOND.CFG").c_str(), F_OK));
  EXPECT_NE(std::string::npos, HostFile(hostRoot + "/work/ALIASES.CFG").find("Project1"));

  // Loading asks for the file; a cancel changes nothing.
  files = FileChoices{};
  EXPECT_EQ(VNM_DIALOG_CANCELLED, VNMloadSessionAliases(session, nullptr));
  EXPECT_EQ((std::vector<std::string>{"Load Project Aliases"}), files.titles);
  FSsetSelectSeam(nullptr);
  g_files = nullptr;
}

}  // namespace dbdialogs_test
