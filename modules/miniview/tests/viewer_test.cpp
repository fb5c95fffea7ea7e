// The Project Viewer: its listing order, the rows its settings select, opening by module code
// and by the desktop's command, type-ahead, the object menu's text and help, and the working
// directory it changes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "maker/menuflags.h"
#include "miniview/miniview.h"
#include "testsupport/droptarget.h"
#include "testsupport/hostfiles.h"
#include "testsupport/testdesk.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/headless.h"
#include "deskproto/messages.h"

namespace viewer_test {

TEST(ViewerListing, SortedOnceWithoutCaseFirstReportedKeptAliasesLast) {
  struct Case {
    std::vector<std::string> reported, listed;
  } cases[] = {
      {{"Orders.fsl", "b.rsl", "ORDERS.FSL"}, {"b.rsl", "Orders.fsl"}},
      {{":WORK:a.db", "b.db"}, {"b.db", ":WORK:a.db"}},
      {{"Zed.ssl", "alpha.fsl", "Beta.rsl", ":PRIV:x.db", "beta.RSL"}, {"alpha.fsl", "Beta.rsl", "Zed.ssl", ":PRIV:x.db"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.listed, ViewerSortListing(c.reported));
  EXPECT_EQ(1, ViewerScrollFactor(32767));
  EXPECT_EQ(2, ViewerScrollFactor(40000));
  EXPECT_EQ(20000u, 40000u / unsigned(ViewerScrollFactor(40000)));
}

class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = std::make_unique<vrtest::TestDesktop>();
    APinit(desk->window());
    app = AppGetInfo();
    hostRoot = vrtest::MakeScratchFolder("vrmv", {"work", "priv", "other"});
    ASSERT_FALSE(hostRoot.empty());
    work = vrplat::DosPathOf(hostRoot + "/work");
    desk->setWorkingDir(work);
    desk->setPrivateDir(vrplat::DosPathOf(hostRoot + "/priv"));
    vrplat::headless::ClearMessageBoxRules();
    ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
    desk->setSession(session);
    for (const char* f : {"cat.fsl", "cup.fsl", "cut.rsl", "dog.ssl", "notes.txt"}) Touch(f);
  }
  void TearDown() override {
    if (app && app->hwndProjectViewer && IsWindow(app->hwndProjectViewer)) DestroyWindow(app->hwndProjectViewer);
    desk->answerMessage = nullptr;
    if (session) VNMexit(session);
    desk->setSession(nullptr);
    vrplat::headless::ClearMessageBoxRules();
    vrtest::RemoveScratchFolder(hostRoot);
    APfini(desk->window());
    desk.reset();
  }
  void Touch(const std::string& name) { std::ofstream(hostRoot + "/work/" + name) << ""; }
  HWND Open() {
    EXPECT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
    EXPECT_NE(nullptr, app->projectViewerProc);
    reinterpret_cast<void (*)(HWND)>(app->projectViewerProc)(desk->window());
    return app->hwndProjectViewer;
  }
  ViewerState State(HWND viewer) {
    ViewerState s{};
    EXPECT_TRUE(ViewerGetState(viewer, &s));
    return s;
  }
  void Char(HWND list, char c) { SendMessageA(list, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0); }

  std::unique_ptr<vrtest::TestDesktop> desk;
  APInfo* app = nullptr;
  VNMSession* session = nullptr;
  std::string hostRoot, work;
};

TEST_F(Viewer, TheSavedFiltersSelectTheRows) {
  struct Case {
    const char* filters;
    bool rows[4];
    int current;
    bool filterShown;
    std::vector<std::string> names;
  } cases[] = {
      {"0", {true, false, false, false}, 0, true, {"cat.fsl", "cup.fsl", "cut.rsl", "dog.ssl", "notes.txt"}},
      {"6", {false, true, true, false}, 2, false, {"cat.fsl", "cup.fsl", "cut.rsl"}},
      {"16", {true, false, false, false}, 0, true, {"cat.fsl", "cup.fsl", "cut.rsl", "dog.ssl", "notes.txt"}},
  };
  for (const Case& c : cases) {
    desk->setSetting("ProjectViewer", "Filters", c.filters);
    HWND viewer = Open();
    ASSERT_NE(nullptr, viewer) << c.filters;
    ViewerState s = State(viewer);
    for (int r = 0; r < 4; r++) EXPECT_EQ(c.rows[r], s.rows[r]) << c.filters << " row " << r;
    EXPECT_EQ(c.current, s.currentRow) << c.filters;
    EXPECT_EQ(c.filterShown, s.filterShown) << c.filters;
    EXPECT_EQ(c.names, s.names) << c.filters;
    DestroyWindow(viewer);
    EXPECT_EQ(nullptr, app->hwndProjectViewer);
  }
}

TEST_F(Viewer, OneViewerAtATimeAndCodeTenTakesItsReference) {
  EXPECT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  desk->setSetting("ProjectViewer", "ReferencesOnly", "True");
  ViewerReference lower{"projectviewer", "", 0, 0, 300, 300, 0, 1, 1};
  EXPECT_EQ(0, DriftalEntry(desk->window(), 10, 0, reinterpret_cast<LPARAM>(&lower)));
  EXPECT_EQ(nullptr, app->hwndProjectViewer);
  ViewerReference ref{"ProjectViewer", "", 0, 0, 300, 300, 0, 1, 1};
  auto viewer = reinterpret_cast<HWND>(DriftalEntry(desk->window(), 10, 0, reinterpret_cast<LPARAM>(&ref)));
  ASSERT_NE(nullptr, viewer);
  EXPECT_FALSE(State(viewer).referencesOnly) << "from the reference, not the saved setting";
  EXPECT_EQ(0, DriftalEntry(desk->window(), 10, 0, reinterpret_cast<LPARAM>(&ref)));
  reinterpret_cast<void (*)(HWND)>(app->projectViewerProc)(desk->window());
  EXPECT_EQ(viewer, app->hwndProjectViewer) << "no second viewer";
  DestroyWindow(viewer);
  // Without a reference the saved setting counts; switching it leaves the setting alone.
  viewer = Open();
  EXPECT_TRUE(State(viewer).referencesOnly);
  SendMessageA(viewer, WM_DESKMENUCOMMAND, 11010, 0);
  EXPECT_FALSE(State(viewer).referencesOnly);
  DestroyWindow(viewer);
  EXPECT_EQ("True", desk->setting("ProjectViewer", "ReferencesOnly"));
}

TEST_F(Viewer, TypingFindsTheNextNameThatBeginsSo) {
  HWND viewer = Open();
  HWND list = ViewerObjectList(viewer);
  Char(list, 'c');
  Char(list, 'u');
  ViewerState s = State(viewer);
  ASSERT_GE(s.focus, 0);
  EXPECT_EQ("cup.fsl", s.names[size_t(s.focus)]);
  EXPECT_EQ("CU", s.typeAhead);
  Char(list, 'q');  // nothing begins with CUQ: dropped
  s = State(viewer);
  EXPECT_EQ("cup.fsl", s.names[size_t(s.focus)]);
  EXPECT_EQ("CU", s.typeAhead);
  Char(list, 't');
  s = State(viewer);
  EXPECT_EQ("cut.rsl", s.names[size_t(s.focus)]);
  Char(list, 27);
  s = State(viewer);
  EXPECT_EQ(0, s.focus);
  EXPECT_EQ("", s.typeAhead);
}

TEST_F(Viewer, TheObjectMenuGetsTheSelectedNamesAndHelpOfTheirKind) {
  for (const char* f : {"a.fsl", "b.fsl", "c.rsl"}) Touch(f);
  desk->setSetting("ProjectViewer", "Filters", "6");
  HWND viewer = Open();
  HWND list = ViewerObjectList(viewer);
  ViewerState s = State(viewer);
  ASSERT_EQ((std::vector<std::string>{"a.fsl", "b.fsl", "c.rsl", "cat.fsl", "cup.fsl", "cut.rsl"}), s.names);
  std::string sent;
  LPARAM help = -1;
  desk->answerMessage = [&](UINT m, WPARAM, LPARAM l, LRESULT* answer) {
    if (m == WM_ITEMSEL && l) {
      sent = reinterpret_cast<const ProjCatItem*>(l)->name;
      SendMessageA(viewer, WM_HELPKEY, 2, 99);  // F1 while the menu is asked for
      *answer = 0;
      return true;
    }
    if (m == WM_DOHELP) help = l;
    return false;
  };
  const auto y = [](int row) { return LPARAM((row * 16 + 2) << 16); };
  SendMessageA(list, WM_LBUTTONDOWN, 0, y(0));
  SendMessageA(list, WM_LBUTTONDOWN, MK_SHIFT, y(2));
  SendMessageA(list, WM_RBUTTONDOWN, 0, y(2));
  EXPECT_EQ("a.fsl;b.fsl;c.rsl", sent);
  EXPECT_EQ(1297, help) << "mixed kinds";
  // Forms alone give the forms' help; outside the menu F1 on an item gives nothing.
  SendMessageA(list, WM_LBUTTONDOWN, MK_SHIFT, y(1));
  SendMessageA(list, WM_RBUTTONDOWN, 0, y(1));
  EXPECT_EQ("a.fsl;b.fsl", sent);
  EXPECT_EQ(1295, help);
  help = -1;
  SendMessageA(viewer, WM_HELPKEY, 2, 99);
  EXPECT_EQ(-1, help);
  // The viewer's own menu items and the window have help of their own.
  for (auto [kind, id, context] : {std::tuple{2, 11010, 1206}, std::tuple{2, 11013, 1213}, std::tuple{0, 0, 93}}) {
    SendMessageA(viewer, WM_HELPKEY, WPARAM(kind), id);
    EXPECT_EQ(context, help) << id;
  }
  // A double click asks the desktop to open each selected object.
  desk->clearLog();
  SendMessageA(list, WM_LBUTTONDBLCLK, 0, y(1));
  std::vector<vrtest::DeskMessage> opened = desk->take(WM_DODEFAULT);
  ASSERT_EQ(2u, opened.size());
  EXPECT_EQ("a.fsl", opened[0].text);
  EXPECT_EQ("b.fsl", opened[1].text);
}

TEST_F(Viewer, ARefusedCloseKeepsTheWorkingDirectory) {
  HWND viewer = Open();
  HWND box = ViewerDirectoryBox(viewer);
  HWND edit = FindWindowExA(box, nullptr, "Edit", nullptr);
  ASSERT_NE(nullptr, edit);
  const std::string other = vrplat::DosPathOf(hostRoot + "/other");
  desk->setActiveChild(desk->addChild("Document"));
  vrplat::headless::AddMessageBoxRule("", "", IDCANCEL);
  SetWindowTextA(edit, other.c_str());
  SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(work, desk->workingDir());
  EXPECT_EQ(work, State(viewer).workDir);
  EXPECT_EQ(5u, State(viewer).names.size());
  vrplat::headless::ClearMessageBoxRules();
  vrplat::headless::AddMessageBoxRule("", "", IDOK);
  SetWindowTextA(edit, other.c_str());
  SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(other, desk->workingDir());
  EXPECT_EQ(other, State(viewer).workDir);
  EXPECT_TRUE(State(viewer).names.empty());
  EXPECT_EQ(work, desk->setting("History", "Item2"));
}

TEST_F(Viewer, TabMovesBetweenThePanes) {
  HWND viewer = Open();
  HWND list = ViewerObjectList(viewer);
  HWND edit = FindWindowExA(ViewerDirectoryBox(viewer), nullptr, "Edit", nullptr);
  HWND types = GetWindow(list, GW_HWNDPREV);
  for (HWND w = GetWindow(viewer, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) == "VrViewerTypes") types = w;
  }
  HWND filter = nullptr;
  for (HWND w = GetWindow(viewer, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    if (lstrcmpiA(name, "Edit") == 0) filter = w;
  }
  HWND browse = FindWindowExA(viewer, nullptr, "Button", nullptr);
  ASSERT_NE(nullptr, edit);
  ASSERT_NE(nullptr, filter);
  ASSERT_NE(nullptr, browse);
  SendMessageA(edit, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(browse, GetFocus()) << "the browse button follows the directory box";
  SendMessageA(browse, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(types, GetFocus());
  BYTE keys[256] = {};
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(types, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(browse, GetFocus()) << "Shift+Tab goes back";
  SendMessageA(browse, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(edit, GetFocus());
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  SendMessageA(edit, WM_KEYDOWN, VK_TAB, 0);
  SendMessageA(browse, WM_KEYDOWN, VK_TAB, 0);
  ASSERT_EQ(types, GetFocus());
  SendMessageA(types, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(filter, GetFocus()) << "the custom filter box is shown with Custom";
  SendMessageA(filter, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(list, GetFocus());
  Char(list, 'd');
  SendMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
  std::vector<vrtest::DeskMessage> opened = desk->take(WM_DODEFAULT);
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ("dog.ssl", opened[0].text);
  SendMessageA(list, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(edit, GetFocus()) << "back to the directory box";
}

TEST_F(Viewer, TheDirectoryBoxListsTheHistoryTrimmedOnceEach) {
  desk->setSetting("History", "Item1", "   C:\\DATA  ");
  desk->setSetting("History", "Item2", "c:\\data");
  desk->setSetting("History", "Item3", "D:\\OLD");
  HWND viewer = Open();
  HWND box = ViewerDirectoryBox(viewer);
  std::vector<std::string> entries;
  for (LRESULT i = 0, n = SendMessageA(box, CB_GETCOUNT, 0, 0); i < n; i++) {
    char text[300] = "";
    SendMessageA(box, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    entries.push_back(text);
  }
  // Then the aliases: the private one and the session's own, not the working alias.
  EXPECT_EQ((std::vector<std::string>{work, "C:\\DATA", "D:\\OLD", ":PRIV:"}), entries);
  // Item1 did not name the working directory: the history is written with it first.
  EXPECT_EQ(work, desk->setting("History", "Item1"));
  EXPECT_EQ("C:\\DATA", desk->setting("History", "Item2"));
  EXPECT_EQ("D:\\OLD", desk->setting("History", "Item3"));
  EXPECT_EQ("", desk->setting("History", "Item4"));
  DestroyWindow(viewer);
  // An Item1 that names the working directory in its alias form stands for it.
  desk->setSetting("History", "Item1", ":WORK:");
  desk->setSetting("History", "Item2", "D:\\OLD");
  viewer = Open();
  box = ViewerDirectoryBox(viewer);
  char text[300] = "";
  SendMessageA(box, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(":WORK:", text);
  SendMessageA(box, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ("D:\\OLD", text);
  DestroyWindow(viewer);
  ASSERT_NE(nullptr, VNMaddAlias(session, "Sales", "", vrplat::DosPathOf(hostRoot + "/other").c_str()));
  viewer = Open();
  box = ViewerDirectoryBox(viewer);
  EXPECT_NE(CB_ERR, SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(":Sales:")));
}

// 40,000 names: the scroll factor 2 makes the vertical range 0 to 20,000; the keys and the scroll
// bar move through the whole list.
TEST_F(Viewer, AListOfFortyThousandScrollsByHalves) {
  for (int i = 0; i < 40000 - 5; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "n%05d.txt", i);
    Touch(name);
  }
  HWND viewer = Open();
  HWND list = ViewerObjectList(viewer);
  ASSERT_EQ(40000u, State(viewer).names.size());
  int low = -1, high = -1;
  GetScrollRange(list, SB_VERT, &low, &high);
  EXPECT_EQ(0, low);
  EXPECT_EQ(20000, high);
  SendMessageA(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10000), 0);
  EXPECT_EQ(10000, GetScrollPos(list, SB_VERT)) << "the item at the thumb's place, 20000, is the top";
  SendMessageA(list, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 2));
  EXPECT_EQ("n19996.txt", State(viewer).names[size_t(State(viewer).focus)]) << "four names sort before";
  SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ("n19997.txt", State(viewer).names[size_t(State(viewer).focus)]);
  SendMessageA(list, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_GT(State(viewer).focus, 20001);
}

TEST_F(Viewer, TheRowsAskForTheirKindsToolButton) {
  HWND viewer = Open();
  HWND types = nullptr;
  for (HWND w = GetWindow(viewer, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) == "VrViewerTypes") types = w;
  }
  ASSERT_NE(nullptr, types);
  std::vector<std::pair<WPARAM, LPARAM>> sent;
  desk->answerMessage = [&](UINT m, WPARAM w, LPARAM l, LRESULT*) {
    if (m == WM_TOOLBUTTON) sent.push_back({w, l});
    return false;
  };
  const auto row = [](int n) { return LPARAM((n * 20 + 5) << 16); };
  SendMessageA(types, WM_RBUTTONDOWN, 0, row(0));  // Custom: none
  SendMessageA(types, WM_RBUTTONDOWN, 0, row(2));
  SendMessageA(types, WM_LBUTTONDOWN, 0, row(1));
  SendMessageA(types, WM_LBUTTONDOWN, MK_SHIFT, row(3));
  SendMessageA(types, WM_KEYDOWN, VK_APPS, 0);
  EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{4, 4}, {6, 0}, {6, 4}}), sent);
  ViewerState s = State(viewer);
  EXPECT_EQ((std::vector<bool>{false, true, true, true}), std::vector<bool>(s.rows, s.rows + 4)) << "Shift: a range";
}

}  // namespace viewer_test

namespace viewer_test {

// Activation installs the viewer's menu (the desktop's File, Tools, Window and Help menus, owned by
// the viewer) with the document commands greyed; deactivation, minimising and command 7464 follow
// the viewer's state.
TEST_F(Viewer, ActivationInstallsItsMenuAndLeavingWithdrawsIt) {
  struct Change {
    WPARAM mode;
    HWND owner;
    std::vector<std::string> popups;
  };
  std::vector<Change> changes;
  int statusFormats = 0;
  desk->answerMessage = [&](UINT m, WPARAM w, LPARAM l, LRESULT* answer) {
    if (m == WM_STATUSFORMAT && w == 1 && l && *reinterpret_cast<const DWORD*>(l) == 1) statusFormats++;
    if (m != WM_CHANGEMENU) return false;
    Change c{w, nullptr, {}};
    if (l) {
      const auto* pair = reinterpret_cast<const std::pair<HWND, HMENU>*>(l);
      c.owner = pair->first;
      for (int i = 0; i < GetMenuItemCount(pair->second); i++) {
        char text[64] = "";
        GetMenuStringA(pair->second, UINT(i), text, sizeof text, MF_BYPOSITION);
        c.popups.push_back(text);
      }
      DestroyMenu(pair->second);  // the desktop owns the menu it is given
    }
    changes.push_back(c);
    *answer = 0;
    return true;
  };
  HWND viewer = Open();
  SendMessageA(viewer, WM_MDIACTIVATE, 0, LPARAM(viewer));  // the test desktop's client is no MDI client
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(3u, changes.back().mode);
  EXPECT_EQ(viewer, changes.back().owner);
  EXPECT_EQ((std::vector<std::string>{"&File", "&Tools", "&Window", "&Help"}), changes.back().popups);
  EXPECT_EQ(2u, GetMenuFlag(30623)) << "Close is greyed while the viewer is active";
  EXPECT_EQ(2u, GetMenuFlag(30673));
  std::vector<vrtest::DeskMessage> told = desk->take(WM_MDIACTIVATE);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(WPARAM(viewer), told.back().wParam);
  EXPECT_EQ(1, statusFormats);

  changes.clear();
  SendMessageA(viewer, WM_MDIACTIVATE, WPARAM(viewer), 0);  // another window becomes active
  ASSERT_EQ(1u, changes.size());
  EXPECT_EQ(WPARAM(0x10000001), changes[0].mode);
  EXPECT_EQ(nullptr, changes[0].owner);

  changes.clear();
  SendMessageA(viewer, WM_COMMAND, 7464, 0);  // menu only
  ASSERT_EQ(1u, changes.size());
  EXPECT_EQ(3u, changes[0].mode);
  EXPECT_EQ(1, statusFormats);

  changes.clear();
  SendMessageA(viewer, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(WPARAM(0x10000001), changes[0].mode);
}

// Names wider than the list scroll across: Home and End to the ends, Left and Right by 10 pixels,
// the scroll bar by one pixel a line; short names leave it off.
TEST_F(Viewer, WideNamesScrollAcrossByKeysAndBar) {
  HWND viewer = Open();
  HWND list = ViewerObjectList(viewer);
  int low = -1, high = -1;
  GetScrollRange(list, SB_HORZ, &low, &high);
  EXPECT_EQ(0, high) << "the short names fit";
  Touch(std::string(120, 'w') + ".fsl");
  SendMessageA(list, WM_KEYDOWN, VK_F5, 0);
  GetScrollRange(list, SB_HORZ, &low, &high);
  ASSERT_GT(high, 20);
  const struct {
    UINT key;
    int position;
  } steps[] = {{VK_END, high}, {VK_LEFT, high - 10}, {VK_RIGHT, high}, {VK_RIGHT, high}, {VK_HOME, 0}, {VK_LEFT, 0},
               {VK_RIGHT, 10}};
  for (const auto& s : steps) {
    SendMessageA(list, WM_KEYDOWN, s.key, 0);
    EXPECT_EQ(s.position, GetScrollPos(list, SB_HORZ)) << "key " << s.key;
  }
  SendMessageA(list, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(11, GetScrollPos(list, SB_HORZ));
  SendMessageA(list, WM_HSCROLL, SB_PAGELEFT, 0);
  EXPECT_EQ(1, GetScrollPos(list, SB_HORZ));
  const int focus = State(viewer).focus;
  SendMessageA(list, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(focus, State(viewer).focus) << "End without Ctrl moves no focus";
}

// The browse button runs the directory browser from the box's text; the chosen folder, its
// trailing backslash dropped, is taken as if typed. A cancelled browser changes nothing.
TEST_F(Viewer, TheBrowseButtonTakesTheChosenFolder) {
  namespace ui = vrplat::uidriver;
  HWND viewer = Open();
  HWND browse = FindWindowExA(viewer, nullptr, "Button", nullptr);
  ASSERT_NE(nullptr, browse);
  const std::string other = vrplat::DosPathOf(hostRoot + "/other");
  ui::AddDialogRule({"Directory Browser", 0}, {ui::PressButton(IDCANCEL)}, true);
  SendMessageA(browse, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(work, desk->workingDir());
  ui::AddDialogRule({"Directory Browser", 0}, {ui::Run([&](HWND d) { SetDlgItemTextA(d, 101, other.c_str()); }),
                                               ui::PressButton(IDOK)},
                    true);
  SendMessageA(browse, WM_KEYDOWN, VK_RETURN, 0);
  MSG m;
  for (int i = 0; i < 50 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); i++) DispatchMessageA(&m);
  EXPECT_EQ(other, desk->workingDir());
  EXPECT_EQ(other, State(viewer).workDir);
  ui::ClearDialogRules();
}

// Pressing on a selected name and moving more than 2 pixels drags every selected document, by
// its full path, in the list's order; a move of 2 pixels starts nothing.
TEST_F(Viewer, DraggingCarriesEverySelectedName) {
  HWND viewer = Open();
  HWND list = ViewerObjectList(viewer);
  ViewerState s = State(viewer);
  ASSERT_GE(s.names.size(), 3u);
  SendMessageA(list, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 2));  // the first name
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 2));
  SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
  BYTE keys[256] = {};
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);  // the second and third
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  const std::vector<bool> selected = State(viewer).selected;
  ASSERT_EQ((std::vector<bool>{false, true, true}), std::vector<bool>(selected.begin(), selected.begin() + 3));
  HWND target = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 600, 400, 80, 80, nullptr, nullptr, nullptr, nullptr);
  NameTarget names;
  ASSERT_EQ(S_OK, RegisterDragDrop(target, &names));
  // A press below the names (the selection stays), then two pixels: no drag yet.
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 400));
  SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(401, 401));
  EXPECT_TRUE(names.names.empty());
  PostMessageA(target, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 10));
  PostMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(404, 400));
  ASSERT_EQ(2u, names.names.size());
  EXPECT_EQ(work + "\\" + s.names[1], names.names[0]);
  EXPECT_EQ(work + "\\" + s.names[2], names.names[1]);
  RevokeDragDrop(target);
  DestroyWindow(target);
}

// Each name's picture follows its extension, in any case; other extensions and none get the
// plain one.
TEST_F(Viewer, EachNameShowsThePictureOfItsKind) {
  const struct {
    const char* name;
    int icon;
  } cases[] = {{"t.DB", 1}, {"t.dbf", 1}, {"t.Fdl", 11}, {"t.qbe", 3}, {"t.sdl", 13}, {"t.Sql", 7},
               {"t.wb1", 9}, {"t.dm", 10}, {"noext", 0}, {"t.xyz", 0}};
  for (const auto& k : cases) Touch(k.name);
  HWND viewer = Open();
  ViewerState s = State(viewer);
  for (const auto& k : cases) {
    auto at = std::find(s.names.begin(), s.names.end(), k.name);
    ASSERT_NE(s.names.end(), at) << k.name;
    EXPECT_EQ(k.icon, s.icons[size_t(at - s.names.begin())]) << k.name;
  }
  auto form = std::find(s.names.begin(), s.names.end(), "cat.fsl");
  ASSERT_NE(s.names.end(), form);
  EXPECT_EQ(2, s.icons[size_t(form - s.names.begin())]);
}

// The object list taking the focus of the active viewer with no focus item makes the top item the
// focus, alone selected; an inactive viewer leaves the list as it is.
TEST_F(Viewer, TheFocusedListFocusesItsTopItem) {
  HWND viewer = Open();
  HWND list = ViewerObjectList(viewer);
  ASSERT_EQ(-1, State(viewer).focus);
  SetFocus(list);
  SendMessageA(list, WM_PAINT, 0, 0);
  EXPECT_EQ(-1, State(viewer).focus) << "the viewer is not active";
  SendMessageA(viewer, WM_MDIACTIVATE, 0, LPARAM(viewer));
  SetFocus(list);
  SendMessageA(list, WM_PAINT, 0, 0);
  ViewerState s = State(viewer);
  EXPECT_EQ(0, s.focus);
  EXPECT_EQ(1, std::count(s.selected.begin(), s.selected.end(), true));
  EXPECT_TRUE(s.selected[0]);
}

}  // namespace viewer_test
