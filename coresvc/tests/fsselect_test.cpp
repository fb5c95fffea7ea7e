// File selection: the record's path list over the session's aliases, history and drives,
// the shown and shortened paths, the browse requests through the directory chooser, and the
// save dialog's extension rule.
#include <gtest/gtest.h>
#include "win32/commctrl.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dlgutil.h"
#include "coresvc/drvtree.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"
#include "dbfixture.h"
#include "win32/testhooks.h"

namespace fsselect_test {

std::vector<std::string> Paths(const FSINFO* fs) {
  std::vector<std::string> out;
  for (DWORD i = 0; i < fs->pathCount; i++) out.push_back(fs->paths[i].path);
  return out;
}

class FileSelection : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    StartOrFail();
  }
};

TEST_F(FileSelection, TheProjectAliasLeadsTheListAndFlagsChooseWhatEnters) {
  ASSERT_NE(nullptr, VNMaddAlias(session, "AAA", "", other.c_str()));
  ASSERT_NE(nullptr, VNMaddAlias(session, "ZZZ", "", other.c_str()));
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 2, 1, 0);
  ASSERT_NE(nullptr, fs);
  EXPECT_EQ(session, fs->session);
  std::vector<std::string> paths = Paths(fs);
  ASSERT_GE(paths.size(), 4u);
  EXPECT_EQ(":WORK:", paths[0]);
  std::vector<std::string> aliases;
  for (const std::string& p : paths)
    if (p == ":AAA:" || p == ":ZZZ:") aliases.push_back(p);
  EXPECT_EQ((std::vector<std::string>{":AAA:", ":ZZZ:"}), aliases);
  EXPECT_EQ("", paths.back());  // the reserved entry
  EXPECT_EQ(3u, fs->typeCount + 1);
  EXPECT_EQ(0, fs->types[2]);
  EXPECT_STREQ("WORK:", FSentryText(&fs->paths[0]));
  FSdestroyFSinfo(fs);

  // Without the databases flag no alias enters, not even the project's.
  fs = FScreateFSinfo(desk->window(), 0, 1, 0, 3);
  ASSERT_NE(nullptr, fs);
  for (const std::string& p : Paths(fs)) EXPECT_NE(':', p.empty() ? 0 : p[0]) << p;
  EXPECT_EQ(3u, fs->nameCount);
  FSdestroyFSinfo(fs);
}

TEST_F(FileSelection, ATypedDirectoryIsAddedOnceOrReplacesTheAddedOne) {
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 1, 0, 0);
  ASSERT_NE(nullptr, fs);
  DWORD before = fs->pathCount;
  LONG first = FSselectPath(nullptr, fs, work.c_str());
  EXPECT_EQ(LONG(before), first);
  std::string lower = work;
  for (char& c : lower) c = char(tolower(c));
  EXPECT_EQ(first, FSselectPath(nullptr, fs, lower.c_str()));  // the lookup ignores case
  EXPECT_EQ(before + 1, fs->pathCount);
  EXPECT_EQ(first, fs->curPath);
  EXPECT_EQ(-1, FSselectPath(nullptr, fs, ""));
  // The history of the session keeps the typed directory for the next dialog.
  FSINFO* next = FScreateFSinfo(desk->window(), 0, 1, 0, 0);
  ASSERT_NE(nullptr, next);
  EXPECT_NE(-1, FSfindPath(next, work.c_str()));
  FSdestroyFSinfo(next);

  fs->flags |= FSF_REUSEADDED | FSF_NOSESSIONDIRS;
  LONG added = FSselectPath(nullptr, fs, priv.c_str());
  EXPECT_EQ(1, fs->paths[added].added);
  LONG replaced = FSselectPath(nullptr, fs, other.c_str());
  EXPECT_EQ(added, replaced);
  EXPECT_STREQ(other.c_str(), fs->paths[replaced].path);
  EXPECT_EQ(-1, FSfindPath(fs, priv.c_str()));
  FSdestroyFSinfo(fs);
}

TEST_F(FileSelection, DrivesAreAddedWithLabelsAfterTheOtherEntries) {
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_NOSESSIONDIRS, 1, 0, 0);
  ASSERT_NE(nullptr, fs);
  DWORD before = fs->pathCount;
  EXPECT_EQ(0, FSappendDrives(fs));
  std::vector<std::string> paths = Paths(fs);
  ASSERT_EQ(before + 2, paths.size());  // this platform's drives C: and Z:
  EXPECT_EQ("C:", paths[before]);
  EXPECT_EQ("Z:", paths[before + 1]);
  EXPECT_EQ(1, fs->paths[before].kind);
  // A fixed drive's label is its letter, a blank and its volume name.
  EXPECT_EQ(0, std::strncmp(fs->paths[before].label, "C: ", 3)) << fs->paths[before].label;
  EXPECT_STREQ(fs->paths[before].label, FSentryText(&fs->paths[before]));
  FSdestroyFSinfo(fs);
}

TEST(FileSelectionText, LongPathsAreShortenedAroundABackslash) {
  struct Case {
    const char* full;
    const char* shown;
  } cases[] = {
      {"C:\\Program Files\\Data\\Project\\customer.db", "c:\\...\\project\\customer.db"},
      {"c:\\abcdefghij\\klmnopq\\x.db", "c:\\abcdefghij\\klmnopq\\x.db"},  // 26: as it is
      {"C:\\averyveryverylongdirectorynamewithoutbreaks", "...ylongdirectorynamewithoutbreaks"},
      {":SERVERALIASWITHAVERYLONGNAME:TABLE", "...aswithaverylongname:table"},
  };
  for (const Case& c : cases) {
    char out[FS_NAME_MAX];
    FSabbreviatePath(c.full, out, 26);
    EXPECT_LE(std::strlen(out), std::strlen(c.full)) << c.full;
    if (std::strlen(c.full) > 26) EXPECT_LE(std::strlen(out), 26u) << c.full;
    if (std::strchr(c.shown, '\\')) EXPECT_STREQ(c.shown, out) << c.full;
  }
}

TEST(FileSelectionText, BrowseStartTextsAndDotsRemoved) {
  struct Start {
    const char* alias;
    const char* dir;
    const char* start;
  } starts[] = {
      {"WORK", "SUB", ":WORK:"}, {":WORK:", "SUB", ":WORK:SUB"},     {"", "C:\\DATA", ""},
      {"WORK", nullptr, "WORK"}, {":WORK:", "C:\\DATA", "C:\\DATA"}, {"X", "\\\\srv\\s", "\\\\srv\\s"},
  };
  for (const Start& s : starts) {
    char out[FS_NAME_MAX];
    FSbrowseStartText(s.alias, s.dir, out);
    EXPECT_STREQ(s.start, out) << s.alias << " + " << (s.dir ? s.dir : "(null)");
  }
  struct Dots {
    const char* name;
    const char* clean;
  } dots[] = {
      {"C:\\A\\..\\B\\.\\X.DB", "C:\\B\\X.DB"},
      {"C:\\..\\X.DB", "C:\\X.DB"},  // never above the drive
      {"\\..\\..\\X.DB", "\\X.DB"},
      {"C:\\A\\B\\..\\..\\..\\X.DB", "C:\\X.DB"},
      {"C:\\A..\\.B\\X.DB", "C:\\A..\\.B\\X.DB"},  // dots inside names stay
      {":WORK:SUB\\..\\T.DB", ":WORK:\\T.DB"},     // never above the alias
  };
  for (const Dots& d : dots) {
    char name[FS_NAME_MAX];
    std::strcpy(name, d.name);
    FSremoveDots(name);
    EXPECT_STREQ(d.clean, name) << d.name;
  }
}

// Answers the directory chooser: records where its tree starts, then types `choose` and
// presses OK (or cancels when it is empty).
struct ChooserAnswer {
  std::string startedAt;
  std::string choose;
};
ChooserAnswer g_chooser;

void AnswerChooser() {
  vrplat::uidriver::AddDialogRule({"Directory Browser", 0}, {vrplat::uidriver::Run([](HWND dialog) {
                                    HWND tree = GetDlgItem(dialog, 102);
                                    HTREEITEM item = TreeView_GetSelection(tree);
                                    char text[MAX_PATH] = {};
                                    TVITEMA it = {};
                                    it.mask = TVIF_TEXT;
                                    it.hItem = item;
                                    it.pszText = text;
                                    it.cchTextMax = sizeof text;
                                    if (item && SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)))
                                      g_chooser.startedAt = text;
                                    SetDlgItemTextA(dialog, 101, g_chooser.choose.c_str());
                                    SendMessageA(dialog, WM_COMMAND, g_chooser.choose.empty() ? IDCANCEL : IDOK, 0);
                                  })});
}

TEST_F(FileSelection, ADirectoryRequestRunsTheChooserAndSplitsTheAnswer) {
  ASSERT_EQ(0, system(("mkdir -p '" + hostRoot + "/work/SUB'").c_str()));
  g_chooser = {};
  g_chooser.choose = other;
  AnswerChooser();
  char alias[32] = "WORK", dir[FS_NAME_MAX] = "SUB", drive[8] = {};
  LPSTR names[1] = {};
  BrowserInfo r{};
  r.owner = desk->window();
  r.alias = alias;
  r.dir = dir;
  r.driveOut = drive;
  r.dirMode = 1;
  r.splitResult = 1;
  r.nameCount = 1;
  r.names = names;
  ASSERT_EQ(1, MakeBrowser(&r));
  EXPECT_EQ("WORK:", g_chooser.startedAt);  // an alias without colons: its root
  ASSERT_GE(other.size(), 4u);
  ASSERT_EQ(':', other[1]);
  EXPECT_EQ(other.substr(0, 3), alias);
  EXPECT_EQ(other.substr(0, 3), drive);
  EXPECT_EQ(other.substr(3) + "\\", dir);
  ASSERT_EQ(1, r.nameCount);
  EXPECT_EQ(other + "\\", names[0]);
  fastfree(names[0]);

  // With colons the chooser opens the directory below the alias.
  g_chooser = {};
  AnswerChooser();
  std::strcpy(alias, ":WORK:");
  std::strcpy(dir, "SUB");
  BrowserInfo again{};
  again.owner = desk->window();
  again.alias = alias;
  again.dir = dir;
  again.dirMode = 1;
  EXPECT_EQ(0, MakeBrowser(&again));  // cancelled
  EXPECT_EQ("SUB", g_chooser.startedAt);
  EXPECT_STREQ(":WORK:", alias);  // nothing written back
}

TEST_F(FileSelection, CommonBrowserDialogGivesTheDirectoryWithoutItsBackslash) {
  g_chooser = {};
  g_chooser.choose = other + "\\";
  AnswerChooser();
  char path[FS_NAME_MAX];
  std::strcpy(path, work.c_str());
  ASSERT_EQ(1, CommonBrowserDialog(desk->window(), path, sizeof path));
  EXPECT_EQ(other, path);
  EXPECT_EQ(0, lstrcmpiA("work", g_chooser.startedAt.c_str())) << g_chooser.startedAt;  // the start's folder

  // A smaller buffer gets the start of the answer; a typed name that is no directory keeps
  // the chooser open until it is cancelled.
  g_chooser.choose = other;
  AnswerChooser();
  char small[6] = "C:\\";
  ASSERT_EQ(1, CommonBrowserDialog(desk->window(), small, sizeof small));
  EXPECT_EQ(other.substr(0, 5), small);
  EXPECT_EQ(0, CommonBrowserDialog(desk->window(), nullptr, 10));
}

TEST_F(FileSelection, AStartAliasThatNamesNothingIsReportedAndDropped) {
  char alias[32] = "NOSUCH", dir[FS_NAME_MAX] = "X";
  BrowserInfo r{};
  r.owner = desk->window();
  r.alias = alias;
  r.dir = dir;
  r.dirMode = 1;
  OpenErrorStack(app);
  FSINFO* fs = FSinfoFromBrowser(&r);
  ASSERT_NE(nullptr, fs);
  EXPECT_STREQ("", alias);
  EXPECT_STREQ("", dir);
  EXPECT_NE(0, fs->flags & FSF_DIRONLY);
  LONG position = -1;
  EXPECT_TRUE(HasStackedError(app, 33082, &position));
  ClearErrorStack(app);
  CloseErrorStack(app);
  FSdestroyFSinfo(fs);

  // A file request offers every kind, with tables beside all tables, and starts at the first.
  BrowserInfo file{};
  file.owner = desk->window();
  file.kindMask = (1u << 9) | (1u << 3);
  fs = FSinfoFromBrowser(&file);
  ASSERT_NE(nullptr, fs);
  ASSERT_EQ(3u, fs->typeCount);
  EXPECT_EQ(1, fs->types[0]);
  EXPECT_EQ(3, fs->types[1]);
  EXPECT_EQ(9, fs->types[2]);
  EXPECT_EQ(1, fs->curKind);
  EXPECT_NE(0, fs->flags & FSF_NOOVERWRITEPROMPT);  // an open request asks nothing
  FSdestroyFSinfo(fs);
  file.saveMode = 1;
  fs = FSinfoFromBrowser(&file);
  ASSERT_NE(nullptr, fs);
  EXPECT_EQ(0, fs->flags & FSF_NOOVERWRITEPROMPT);  // a save asks before it replaces a file
  FSdestroyFSinfo(fs);
}

TEST_F(FileSelection, ASaveNameGetsTheKindsFirstExtension) {
  char text[FS_NAME_MAX];
  std::strcpy(text, "ORDERS");
  EXPECT_EQ(0, FScheckSaveExtension(nullptr, session, text, 1));
  EXPECT_STREQ("ORDERS.db", text);
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());

  vrplat::headless::AddMessageBoxRule("invalid", "Warning", IDOK);
  std::strcpy(text, "ORDERS.TXT");
  EXPECT_EQ(0, FScheckSaveExtension(nullptr, session, text, 1));
  EXPECT_STREQ("ORDERS.db", text);
  auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].text.find("'TXT'")) << boxes[0].text;

  vrplat::headless::AddMessageBoxRule("invalid", "Warning", IDCANCEL);
  std::strcpy(text, "ORDERS.TXT");
  EXPECT_EQ(1, FScheckSaveExtension(nullptr, session, text, 1));
  EXPECT_STREQ("ORDERS.TXT", text);

  struct Case {
    const char* typed;
    LONG kind;
    int result;
    const char* after;
  } cases[] = {
      {"ORDERS.dbf", 1, 0, "ORDERS.dbf"},
      {"notes.abc", 32, 0, "notes.abc"},
      {"a", 9, 0, "a"},
      {"readme", 8, 0, "readme"},
      {"", 1, 1, ""},
      {"C:\\A.B\\FORM", 3, 0, "C:\\A.B\\FORM.fsl"},
  };
  for (const Case& c : cases) {
    std::strcpy(text, c.typed);
    EXPECT_EQ(c.result, FScheckSaveExtension(nullptr, session, text, c.kind)) << c.typed;
    EXPECT_STREQ(c.after, text) << c.typed;
  }
  vrplat::headless::TakeMessageBoxLog();
}

// A window with the file list (4002) and the name edit (4007) of the file dialogs.
struct ListHost {
  HWND window = nullptr, list = nullptr, edit = nullptr;
  ListHost() {
    window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_HASSTRINGS, 0, 0, 100, 200, window,
                           reinterpret_cast<HMENU>(4002), nullptr, nullptr);
    edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, window, reinterpret_cast<HMENU>(4007), nullptr,
                           nullptr);
    DLGinitHLB(list);
  }
  ~ListHost() {
    DLGdestroyHLB(list);
    DestroyWindow(window);
  }
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
      char text[300] = {};
      SendMessageA(list, LB_GETTEXT, WPARAM(i), (LPARAM)text);
      out.push_back(text);
    }
    return out;
  }
  LRESULT Extent() { return SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0); }
};

TEST_F(FileSelection, TheListsExtentFollowsItsWidestItem) {
  ListHost host;
  ASSERT_EQ(0, DLGinitHLB(host.list));
  DLGaddStringHLB(host.list, "ii");
  LRESULT narrow = host.Extent();
  EXPECT_GT(narrow, 0);
  DLGaddStringHLB(host.list, "WWWWWWWWWWWW");
  LRESULT wide = host.Extent();
  EXPECT_GT(wide, narrow);
  DLGaddStringHLB(host.list, "WWWWWW\tignored after the tab");
  EXPECT_EQ(wide, host.Extent()) << "a narrower item changes nothing";
  DLGaddStringHLB(host.list, "WWWWWWWWWWWW");
  EXPECT_EQ(wide, host.Extent());
  // Deleting the widest item: its twin keeps the extent; then the next widest takes over.
  EXPECT_EQ(3, DLGdeleteStringHLB(host.list, 3));
  EXPECT_EQ(wide, host.Extent());
  DLGdeleteStringHLB(host.list, 1);
  LRESULT middle = host.Extent();
  EXPECT_GT(middle, narrow);
  EXPECT_LT(middle, wide);
  DLGdeleteStringHLB(host.list, 1);
  DLGdeleteStringHLB(host.list, 0);
  EXPECT_EQ(narrow, host.Extent()) << "the last item's delete leaves the extent";
  EXPECT_EQ(LB_ERR, DLGdeleteStringHLB(host.list, 0));
  // The small routines.
  EXPECT_EQ(0, DLGfindStringExact(host.list, "x", 2));
  EXPECT_EQ(5, DLGgetControlClass(host.list));
  EXPECT_EQ(5, DLGgetControlClass(nullptr));
  EXPECT_EQ(2, DLGgetControlClass(host.window));
  EXPECT_EQ(-1, ShowDlgItem(host.window, 999, SW_SHOW));
  EXPECT_EQ(1, UpdateText(host.window, 4007, "abc"));
  EXPECT_EQ(0, UpdateText(host.window, 4007, "abc"));
  EXPECT_EQ(1, UpdateText(host.window, 4007, nullptr));
  EXPECT_EQ(0, UpdateText(host.window, 4007, nullptr));
}

TEST_F(FileSelection, NamesSortInFourGroupsWithTheirKindsIcon) {
  ListHost host;
  FSINFO* fs = FScreateFSinfo(desk->window(), 0, 1, 0, 0);
  ASSERT_NE(nullptr, fs);
  for (const char* name : {"b.db", ":DATA:x.db", "C:\\z.db", ":PRIV:p.db", "a.db", ":AAA:y.db", "ORDERS.fsl"})
    EXPECT_GE(FSaddName(fs, host.list, name, nullptr), 0) << name;
  // The locale's order within a group: case does not come first.
  std::vector<std::string> expected = {"a.db\t\x01",       "b.db\t\x01",     "ORDERS.fsl\t\x02", ":AAA:y.db\t\x01",
                                       ":DATA:x.db\t\x01", "C:\\z.db\t\x01", ":PRIV:p.db\t\x01"};
  EXPECT_EQ(expected, host.Items());
  EXPECT_EQ(3, fs->groups[0].count);
  EXPECT_EQ(3, fs->groups[1].start);
  EXPECT_EQ(2, fs->groups[1].count);
  EXPECT_EQ(5, fs->groups[2].start);
  EXPECT_EQ(6, fs->groups[3].start);
  SendMessageA(host.list, LB_SETCURSEL, 1, 0);
  char name[FS_NAME_MAX] = {};
  EXPECT_EQ(1, FSgetSelectedFile(host.window, name));
  EXPECT_STREQ("b.db", name);
  EXPECT_EQ(1, FSremoveFile(host.window, fs, 1));
  EXPECT_EQ(2, fs->groups[0].count);
  EXPECT_EQ(2, fs->groups[1].start);
  EXPECT_EQ(-1, FSgetSelectedFile(host.window, name));
  FSdestroyFSinfo(fs);
}

TEST_F(FileSelection, AnEmptyDirectoryFillsAnEmptyListWithoutError) {
  ListHost host;
  ASSERT_EQ(0, system(("mkdir -p '" + hostRoot + "/empty'").c_str()));
  Touch(hostRoot + "/other", "ORDERS.fsl");
  Touch(hostRoot + "/other", "notes.txt");
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_NOSESSIONDIRS, 1, 2, 0);
  ASSERT_NE(nullptr, fs);
  fs->types[0] = 3;
  fs->curKind = 3;
  std::strcpy(fs->paths[fs->pathCount - 2].path, vrplat::DosPathOf(hostRoot + "/empty").c_str());
  std::strcpy(fs->paths[fs->pathCount - 1].path, other.c_str());
  fs->curPath = LONG(fs->pathCount - 2);
  OpenErrorStack(app);
  EXPECT_EQ(1, FSfillFileList(host.window, fs));
  EXPECT_TRUE(host.Items().empty());
  LONG entries = -1;
  CloseErrorStackNoShow(app, &entries);
  EXPECT_EQ(0, entries) << "the end of an empty listing is no error";
  OpenErrorStack(app);
  fs->curPath = LONG(fs->pathCount - 1);
  EXPECT_EQ(1, FSfillFileList(host.window, fs));
  EXPECT_EQ((std::vector<std::string>{"ORDERS.fsl\t\x02"}), host.Items());
  ClearErrorStack(app);
  CloseErrorStackNoShow(app, nullptr);
  FSdestroyFSinfo(fs);
}

TEST_F(FileSelection, SelectFileListsAnAliasNavigatesAndAcceptsATypedName) {
  ASSERT_NE(nullptr, VNMaddAlias(session, "AAA", "", other.c_str()));
  ASSERT_EQ(0, system(("mkdir -p '" + hostRoot + "/other/SUB'").c_str()));
  Touch(hostRoot + "/other", "ORDERS.fsl");
  Touch(hostRoot + "/other", "customer.fsl");
  Touch(hostRoot + "/other", "notes.txt");
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 1, 0, 0);
  ASSERT_NE(nullptr, fs);
  fs->types[0] = 3;
  fs->curKind = 3;
  fs->curPath = FSfindPath(fs, ":AAA:");
  ASSERT_GE(fs->curPath, 0);
  std::string shot =
      std::string(std::getenv("VANDREL_HOME") ? std::getenv("VANDREL_HOME") : "/tmp") + "/select_file.png";
  std::vector<std::string> files, places;
  std::string labelAfterSub, editAfterSub, treeAfterSub;
  vrplat::uidriver::AddDialogRule(
      {"Select File", 24700},
      {vrplat::uidriver::Run([&](HWND dialog) {
         HWND list = GetDlgItem(dialog, 4002), paths = GetDlgItem(dialog, 4004);
         for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); i++) {
           char text[300] = {};
           SendMessageA(list, LB_GETTEXT, WPARAM(i), (LPARAM)text);
           files.push_back(text);
         }
         for (LRESULT i = 0; i < SendMessageA(paths, CB_GETCOUNT, 0, 0); i++) {
           char text[300] = {};
           SendMessageA(paths, CB_GETLBTEXT, WPARAM(i), (LPARAM)text);
           places.push_back(text);
         }
         EXPECT_TRUE(vrplat::ui::CaptureWindowPng(dialog, shot.c_str()));
       }),
       vrplat::uidriver::TypeInto(4007, "SUB"), vrplat::uidriver::PressButton(IDOK),
       vrplat::uidriver::Run([&](HWND dialog) {
         char text[300] = {};
         GetDlgItemTextA(dialog, 4009, text, sizeof text);
         labelAfterSub = text;
         GetDlgItemTextA(dialog, 4007, text, sizeof text);
         editAfterSub = text;
         char selected[FS_NAME_MAX] = {};
         SendDlgItemMessageA(dialog, 4013, DTM_GETSELECTED, 0, (LPARAM)selected);
         treeAfterSub = selected;
       }),
       vrplat::uidriver::TypeInto(4007, ":AAA:ORDERS.fsl"), vrplat::uidriver::PressButton(IDOK)},
      true);
  EXPECT_EQ(1, FSrunFileDialog(desk->window(), fs, 0));
  EXPECT_EQ((std::vector<std::string>{"customer.fsl\t\x02", "ORDERS.fsl\t\x02"}), files);
  ASSERT_FALSE(places.empty());
  EXPECT_EQ("WORK:", places[0]);
  EXPECT_NE(places.end(), std::find(places.begin(), places.end(), "AAA:"));
  EXPECT_NE(std::string::npos, labelAfterSub.find("sub")) << labelAfterSub << ": a typed folder is entered";
  EXPECT_EQ("*.fsl;*.fdl", editAfterSub) << "the folder is listed by the kind's pattern";
  EXPECT_NE(std::string::npos, treeAfterSub.find("SUB")) << treeAfterSub << ": the tree shows the entered folder";
  EXPECT_EQ(std::string::npos, labelAfterSub.find("\\\\")) << labelAfterSub;
  // The name chosen: in the alias's folder (the alias or its directory, as the split gives it).
  std::string chosen = fs->fileName;
  EXPECT_TRUE(lstrcmpiA(":AAA:ORDERS.fsl", chosen.c_str()) == 0 ||
              (chosen.size() > 17 && lstrcmpiA("\\other\\ORDERS.fsl", chosen.substr(chosen.size() - 17).c_str()) == 0))
      << chosen;
  FSdestroyFSinfo(fs);
  vrplat::uidriver::ClearDialogRules();
}

}  // namespace fsselect_test

namespace fsselect_test {

TEST_F(FileSelection, ATypedPatternListsItsFilesAndKeepsTheDialog) {
  Touch(hostRoot + "/other", "notes.txt");
  Touch(hostRoot + "/other", "ORDERS.fsl");
  ASSERT_NE(nullptr, VNMaddAlias(session, "AAA", "", other.c_str()));
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 1, 0, 0);
  ASSERT_NE(nullptr, fs);
  fs->types[0] = 8;
  fs->curKind = 8;
  fs->curPath = FSfindPath(fs, ":AAA:");
  std::vector<std::string> listed;
  bool stayed = false;
  vrplat::uidriver::AddDialogRule({"Select File", 24700},
                                  {vrplat::uidriver::TypeInto(4007, "*.TXT"), vrplat::uidriver::PressButton(IDOK),
                                   vrplat::uidriver::Run([&](HWND dialog) {
                                     stayed = IsWindowVisible(dialog);
                                     HWND list = GetDlgItem(dialog, 4002);
                                     for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); i++) {
                                       char text[300] = {};
                                       SendMessageA(list, LB_GETTEXT, WPARAM(i), (LPARAM)text);
                                       listed.push_back(std::string(text).substr(0, std::string(text).find('\t')));
                                     }
                                   }),
                                   vrplat::uidriver::PressButton(IDCANCEL)},
                                  true);
  EXPECT_EQ(0, FSrunFileDialog(desk->window(), fs, 0));
  EXPECT_TRUE(stayed);
  EXPECT_EQ((std::vector<std::string>{"notes.txt"}), listed);
  FSdestroyFSinfo(fs);
  vrplat::uidriver::ClearDialogRules();
}

}  // namespace fsselect_test
