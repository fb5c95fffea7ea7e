// Wizards: the page order of Back and Next with pages that stay, skip or name the page to
// go to, the Back / Next / Finish button states, finishing and cancelling; and moving
// between the pages of a property sheet with Ctrl+Tab and Ctrl+PgDn through the input path.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>
#include "comctl_fixture.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace comctltest {
namespace wizard_test {

struct Note {
  int page;
  UINT code;
  bool operator==(const Note& o) const { return page == o.page && code == o.code; }
};
std::ostream& operator<<(std::ostream& out, const Note& n) {
  return out << "{page " << n.page << ", " << static_cast<int>(n.code) << "}";
}

std::vector<Note> notes;
LPARAM resetLParam = -1;                          // lParam of the last PSN_RESET
std::map<std::pair<int, UINT>, LRESULT> answers;  // (page, code) -> the page's answer
// Run by a page when it becomes active (modal tests drive the wizard from here).
std::map<int, std::vector<std::pair<UINT, WPARAM>>> postOnActive;  // page -> messages to the sheet

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(page, GWLP_USERDATA, reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  int index = static_cast<int>(GetWindowLongPtrA(page, GWLP_USERDATA));
  auto* note = reinterpret_cast<PSHNOTIFY*>(lParam);
  notes.push_back({index, note->hdr.code});
  if (note->hdr.code == PSN_RESET) resetLParam = note->lParam;
  if (note->hdr.code == PSN_SETACTIVE) {
    auto found = postOnActive.find(index);
    if (found != postOnActive.end()) {
      for (auto& [msg, w] : found->second)
        PostMessageA(GetParent(page), msg, msg == PSM_SETWIZBUTTONS ? 0 : w, msg == PSM_SETWIZBUTTONS ? w : 0);
      postOnActive.erase(found);
    }
  }
  auto answer = answers.find({index, note->hdr.code});
  SetWindowLongPtrA(page, DWLP_MSGRESULT, answer == answers.end() ? 0 : static_cast<LONG_PTR>(answer->second));
  return TRUE;
}

// A page template in memory: a caption, and an edit box and a label when `controls`.
std::vector<WORD> PageTemplate(const char* caption, bool controls) {
  std::vector<WORD> words;
  auto dword = [&](DWORD d) {
    words.push_back(static_cast<WORD>(d & 0xFFFF));
    words.push_back(static_cast<WORD>(d >> 16));
  };
  auto text = [&](const char* t) {
    for (const char* c = t; *c; ++c) words.push_back(static_cast<WORD>(*c));
    words.push_back(0);
  };
  dword(WS_CHILD | WS_CAPTION | DS_SETFONT);
  dword(0);
  words.push_back(controls ? 2 : 0);
  for (short v : {0, 0, 200, 100}) words.push_back(static_cast<WORD>(v));
  words.push_back(0);  // menu
  words.push_back(0);  // class
  text(caption);
  words.push_back(8);
  text("MS Sans Serif");
  auto item = [&](DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls, const char* t) {
    if (words.size() % 2) words.push_back(0);  // items start on a DWORD
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    for (short v : {x, y, cx, cy}) words.push_back(static_cast<WORD>(v));
    words.push_back(id);
    words.push_back(0xFFFF);
    words.push_back(cls);
    text(t);
    words.push_back(0);  // no creation data
  };
  if (controls) {
    item(0, 10, 10, 180, 20, 1001, 0x0082, "Choose where the new table is kept, then press Next.");
    item(WS_BORDER | WS_TABSTOP, 10, 40, 120, 12, 1002, 0x0081, "ORDERS.DB");
  }
  return words;
}

class SheetPages : public ComctlTest {
 protected:
  std::vector<std::vector<WORD>> templates;
  std::vector<PROPSHEETPAGEA> pages;
  PROPSHEETHEADERA header{};
  HWND sheet = nullptr;

  void SetUp() override {
    ComctlTest::SetUp();
    notes.clear();
    answers.clear();
    postOnActive.clear();
  }
  void TearDown() override {
    if (sheet && IsWindow(sheet)) DestroyWindow(sheet);
    vrplat::ui::SetModalDialogHook(nullptr, nullptr);
    ComctlTest::TearDown();
  }
  // Page records in memory, one per caption; templates.reserve keeps their addresses.
  void MakePages(std::initializer_list<const char*> captions, bool controls = false) {
    templates.reserve(captions.size() + 1);
    for (const char* caption : captions) templates.push_back(PageTemplate(caption, controls));
    int n = 0;
    for (auto& words : templates) {
      PROPSHEETPAGEA page{};
      page.dwSize = sizeof page;
      page.dwFlags = PSP_DLGINDIRECT;
      page.pResource = reinterpret_cast<LPCDLGTEMPLATE>(words.data());
      page.pfnDlgProc = PageProc;
      page.lParam = n++;
      pages.push_back(page);
    }
  }
  void Header(DWORD flags) {
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | flags;
    header.hwndParent = parent;
    header.pszCaption = "New Table";
    header.nPages = static_cast<UINT>(pages.size());
    header.ppsp = pages.data();
  }
  HWND Modeless(DWORD flags) {
    Header(flags | PSH_MODELESS);
    sheet = reinterpret_cast<HWND>(PropertySheetA(&header));
    EXPECT_NE(sheet, nullptr);
    notes.clear();
    return sheet;
  }
  // The owner's loop of a modeless sheet.
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (sheet && IsWindow(sheet) && PropSheet_IsDialogMessage(sheet, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  int CurrentIndex() {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    return page ? static_cast<int>(GetWindowLongPtrA(page, GWLP_USERDATA)) : -1;
  }
  void Click(int id) {
    SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet, id)));
  }
  bool Shown(int id) {
    HWND button = GetDlgItem(sheet, id);
    return button && (GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE);
  }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(sheet, id)) != FALSE; }
  int DefaultId() {
    LRESULT def = SendMessageA(sheet, DM_GETDEFID, 0, 0);
    return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0;
  }
  void Press(UINT vk, bool ctrl, bool shift = false) {
    if (ctrl) vrplat::ui::Key(VK_CONTROL, true);
    if (shift) vrplat::ui::Key(VK_SHIFT, true);
    vrplat::ui::Key(vk, true);
    vrplat::ui::Key(vk, false);
    if (shift) vrplat::ui::Key(VK_SHIFT, false);
    if (ctrl) vrplat::ui::Key(VK_CONTROL, false);
  }
};

using Wizard = SheetPages;

TEST_F(Wizard, NextAndBackFollowThePagesAnswers) {
  MakePages({"Start", "Name", "Fields", "Done"});
  Modeless(PSH_WIZARD);
  // A wizard's tabs are hidden; its buttons are Back, Next and Cancel, Next the default.
  HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  ASSERT_NE(tab, nullptr);
  EXPECT_FALSE(GetWindowLongA(tab, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(Shown(ID_WIZBACK) && Shown(ID_WIZNEXT) && Shown(IDCANCEL));
  EXPECT_FALSE(Shown(ID_WIZFINISH));
  EXPECT_EQ(GetDlgItem(sheet, IDOK), nullptr);
  EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
  EXPECT_EQ(DefaultId(), ID_WIZNEXT);
  EXPECT_EQ(CurrentIndex(), 0);

  struct Step {
    std::vector<std::pair<std::pair<int, UINT>, LRESULT>> answers;
    int button;
    std::vector<Note> expected;
    int landsOn;
  } steps[] = {
      // Next: the page hears PSN_WIZNEXT, then PSN_KILLACTIVE; its neighbour becomes active.
      {{}, ID_WIZNEXT, {{0, PSN_WIZNEXT}, {0, PSN_KILLACTIVE}, {1, PSN_SETACTIVE}}, 1},
      // -1 to PSN_WIZNEXT keeps the page.
      {{{{1, PSN_WIZNEXT}, -1}}, ID_WIZNEXT, {{1, PSN_WIZNEXT}}, 1},
      // A page whose data is not valid refuses PSN_KILLACTIVE and stays.
      {{{{1, PSN_KILLACTIVE}, TRUE}}, ID_WIZNEXT, {{1, PSN_WIZNEXT}, {1, PSN_KILLACTIVE}}, 1},
      // A page answering PSN_SETACTIVE with -1 is skipped in the direction of travel.
      {{{{2, PSN_SETACTIVE}, -1}},
       ID_WIZNEXT,
       {{1, PSN_WIZNEXT}, {1, PSN_KILLACTIVE}, {2, PSN_SETACTIVE}, {3, PSN_SETACTIVE}},
       3},
      {{{{2, PSN_SETACTIVE}, -1}},
       ID_WIZBACK,
       {{3, PSN_WIZBACK}, {3, PSN_KILLACTIVE}, {2, PSN_SETACTIVE}, {1, PSN_SETACTIVE}},
       1},
      {{}, ID_WIZBACK, {{1, PSN_WIZBACK}, {1, PSN_KILLACTIVE}, {0, PSN_SETACTIVE}}, 0},
      // Back from the first page goes nowhere.
      {{}, ID_WIZBACK, {{0, PSN_WIZBACK}}, 0},
  };
  for (size_t n = 0; n < std::size(steps); ++n) {
    answers.clear();
    for (auto& a : steps[n].answers) answers[a.first] = a.second;
    notes.clear();
    Click(steps[n].button);
    EXPECT_EQ(notes, steps[n].expected) << "step " << n;
    EXPECT_EQ(CurrentIndex(), steps[n].landsOn) << "step " << n;
    HWND current = PropSheet_GetCurrentPageHwnd(sheet);
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(IsWindowVisible(current)) << "step " << n;
  }
  // Only the current page is shown.
  for (int n = 1; n < 4; ++n) {
    PropSheet_SetCurSel(sheet, nullptr, n);
    EXPECT_EQ(CurrentIndex(), n);
  }
  int visible = 0;
  for (HWND child = GetWindow(sheet, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    if (std::strcmp(name, "#32770") == 0 && IsWindowVisible(child)) ++visible;
  }
  EXPECT_EQ(visible, 1);

  // A disabled Back is not pressed by PSM_PRESSBUTTON either.
  PropSheet_SetWizButtons(sheet, PSWIZB_NEXT);
  Pump();
  EXPECT_FALSE(Enabled(ID_WIZBACK));
  notes.clear();
  PropSheet_PressButton(sheet, PSBTN_BACK);
  Pump();
  EXPECT_TRUE(notes.empty());
  PropSheet_PressButton(sheet, PSBTN_NEXT);  // page 3 is the last: Next has nowhere to go
  Pump();
  EXPECT_EQ(notes, (std::vector<Note>{{3, PSN_WIZNEXT}}));
  EXPECT_EQ(CurrentIndex(), 3);
}

TEST_F(Wizard, ButtonStatesFollowSetWizButtonsAndFinishText) {
  MakePages({"Start", "Done"});
  Modeless(PSH_WIZARD);
  struct Case {
    DWORD flags;
    bool backOn, nextShown, nextOn, finishShown, finishOn;
    int defaultId;
  } cases[] = {
      {PSWIZB_NEXT, false, true, true, false, false, ID_WIZNEXT},
      {PSWIZB_BACK | PSWIZB_NEXT, true, true, true, false, false, ID_WIZNEXT},
      {PSWIZB_BACK, true, true, false, false, false, ID_WIZNEXT},
      {PSWIZB_BACK | PSWIZB_FINISH, true, false, false, true, true, ID_WIZFINISH},
      {PSWIZB_BACK | PSWIZB_DISABLEDFINISH, true, false, false, true, false, ID_WIZFINISH},
      {0, false, true, false, false, false, ID_WIZNEXT},
  };
  for (const Case& c : cases) {
    PropSheet_SetWizButtons(sheet, c.flags);
    Pump();
    EXPECT_EQ(Enabled(ID_WIZBACK), c.backOn) << "flags " << c.flags;
    EXPECT_EQ(Shown(ID_WIZNEXT), c.nextShown) << "flags " << c.flags;
    if (c.nextShown) {
      EXPECT_EQ(Enabled(ID_WIZNEXT), c.nextOn) << "flags " << c.flags;
    }
    EXPECT_EQ(Shown(ID_WIZFINISH), c.finishShown) << "flags " << c.flags;
    if (c.finishShown) {
      EXPECT_EQ(Enabled(ID_WIZFINISH), c.finishOn) << "flags " << c.flags;
    }
    EXPECT_EQ(DefaultId(), c.defaultId) << "flags " << c.flags;
  }
  // Finish stands where Next was.
  RECT next, finish;
  GetWindowRect(GetDlgItem(sheet, ID_WIZNEXT), &next);
  GetWindowRect(GetDlgItem(sheet, ID_WIZFINISH), &finish);
  EXPECT_TRUE(EqualRect(&next, &finish));

  // The finish text: Finish shown and enabled with it, Back and Next hidden.
  PropSheet_SetWizButtons(sheet, PSWIZB_BACK | PSWIZB_NEXT);
  Pump();
  PropSheet_SetFinishText(sheet, "Close");
  char text[32] = {};
  GetWindowTextA(GetDlgItem(sheet, ID_WIZFINISH), text, sizeof text);
  EXPECT_STREQ(text, "Close");
  EXPECT_TRUE(Shown(ID_WIZFINISH) && Enabled(ID_WIZFINISH));
  EXPECT_FALSE(Shown(ID_WIZBACK));
  EXPECT_FALSE(Shown(ID_WIZNEXT));
  EXPECT_EQ(DefaultId(), ID_WIZFINISH);
  DestroyWindow(sheet);

  // PSH_WIZARDHASFINISH: Finish always beside Next, disabled only on request.
  pages.clear();
  templates.clear();
  MakePages({"Start", "Done"});
  Modeless(PSH_WIZARD | PSH_WIZARDHASFINISH);
  EXPECT_TRUE(Shown(ID_WIZNEXT) && Shown(ID_WIZFINISH) && Enabled(ID_WIZFINISH));
  GetWindowRect(GetDlgItem(sheet, ID_WIZNEXT), &next);
  GetWindowRect(GetDlgItem(sheet, ID_WIZFINISH), &finish);
  EXPECT_GT(finish.left, next.right);
  PropSheet_SetWizButtons(sheet, PSWIZB_BACK | PSWIZB_DISABLEDFINISH);
  Pump();
  EXPECT_TRUE(Shown(ID_WIZNEXT) && !Enabled(ID_WIZNEXT));
  EXPECT_TRUE(Shown(ID_WIZFINISH) && !Enabled(ID_WIZFINISH));
}

TEST_F(Wizard, FinishAndCancelOfAModelessWizard) {
  MakePages({"Start", "Done"});
  Modeless(PSH_WIZARD);
  Click(ID_WIZFINISH);  // hidden: not pressed
  EXPECT_TRUE(notes.empty());
  PropSheet_SetWizButtons(sheet, PSWIZB_BACK | PSWIZB_FINISH);
  Pump();
  answers[{0, PSN_WIZFINISH}] = TRUE;  // the page keeps the wizard open
  Click(ID_WIZFINISH);
  EXPECT_EQ(notes, (std::vector<Note>{{0, PSN_WIZFINISH}}));
  EXPECT_NE(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
  answers.clear();
  notes.clear();
  Click(ID_WIZFINISH);
  EXPECT_EQ(notes, (std::vector<Note>{{0, PSN_WIZFINISH}}));
  EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), nullptr);  // done: the owner destroys it
  EXPECT_TRUE(IsWindow(sheet));
  DestroyWindow(sheet);

  pages.clear();
  templates.clear();
  MakePages({"Start", "Done"});
  Modeless(PSH_WIZARD);
  answers[{0, PSN_QUERYCANCEL}] = TRUE;
  Click(IDCANCEL);
  EXPECT_EQ(notes, (std::vector<Note>{{0, PSN_QUERYCANCEL}}));
  EXPECT_NE(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
  answers.clear();
  notes.clear();
  Click(IDCANCEL);
  EXPECT_EQ(notes, (std::vector<Note>{{0, PSN_QUERYCANCEL}, {0, PSN_RESET}}));
  EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
}

TEST_F(Wizard, ModalWizardRunsToFinishOrCancel) {
  MakePages({"Start", "Middle", "Done"});
  Header(PSH_WIZARD);
  postOnActive[0] = {{PSM_PRESSBUTTON, PSBTN_NEXT}};
  postOnActive[1] = {{PSM_PRESSBUTTON, PSBTN_NEXT}};
  postOnActive[2] = {{PSM_SETWIZBUTTONS, PSWIZB_BACK | PSWIZB_FINISH}, {PSM_PRESSBUTTON, PSBTN_FINISH}};
  EXPECT_EQ(PropertySheetA(&header), 1);
  EXPECT_EQ(notes, (std::vector<Note>{{0, PSN_SETACTIVE},
                                      {0, PSN_WIZNEXT},
                                      {0, PSN_KILLACTIVE},
                                      {1, PSN_SETACTIVE},
                                      {1, PSN_WIZNEXT},
                                      {1, PSN_KILLACTIVE},
                                      {2, PSN_SETACTIVE},
                                      {2, PSN_WIZFINISH}}));

  notes.clear();
  postOnActive[0] = {{PSM_PRESSBUTTON, PSBTN_CANCEL}};
  EXPECT_EQ(PropertySheetA(&header), 0);
  EXPECT_EQ(notes, (std::vector<Note>{{0, PSN_SETACTIVE}, {0, PSN_QUERYCANCEL}, {0, PSN_RESET}}));
}

TEST_F(Wizard, PagesNameTheNextPageByResourceId) {
  HMODULE resources = LoadLibraryA("VRRES09.DLL");
  ASSERT_NE(resources, nullptr) << "the resource library VRRES09.DLL is not built";
  const WORD kConfirm = 24952;  // a dialog of the resource library, used as a page
  ASSERT_NE(FindResourceA(resources, MAKEINTRESOURCEA(kConfirm), RT_DIALOG), nullptr);
  MakePages({"Start", "Name", "Done"});
  PROPSHEETPAGEA confirm{};
  confirm.dwSize = sizeof confirm;
  confirm.hInstance = resources;
  confirm.pszTemplate = MAKEINTRESOURCEA(kConfirm);
  confirm.pfnDlgProc = PageProc;
  confirm.lParam = 3;
  pages.push_back(confirm);  // index 3
  Modeless(PSH_WIZARD);

  answers[{0, PSN_WIZNEXT}] = kConfirm;
  Click(ID_WIZNEXT);
  EXPECT_EQ(notes, (std::vector<Note>{{0, PSN_WIZNEXT}, {0, PSN_KILLACTIVE}, {3, PSN_SETACTIVE}}));
  EXPECT_EQ(CurrentIndex(), 3);
  HWND page = PropSheet_GetCurrentPageHwnd(sheet);
  EXPECT_TRUE(GetWindowLongA(page, GWL_STYLE) & WS_CHILD);  // the popup template became a child
  EXPECT_NE(GetDlgItem(page, IDOK), nullptr);

  // Back from it goes to its neighbour; PSM_SETCURSELID chooses by id; an unknown id fails.
  answers.clear();
  notes.clear();
  Click(ID_WIZBACK);
  EXPECT_EQ(CurrentIndex(), 2);
  EXPECT_TRUE(SendMessageA(sheet, PSM_SETCURSELID, 0, kConfirm));
  EXPECT_EQ(CurrentIndex(), 3);
  EXPECT_FALSE(SendMessageA(sheet, PSM_SETCURSELID, 0, 777));
  EXPECT_EQ(CurrentIndex(), 3);
  // A page's PSN_SETACTIVE may send the walk elsewhere by id.
  PropSheet_SetCurSel(sheet, nullptr, 0);
  answers[{1, PSN_SETACTIVE}] = kConfirm;
  notes.clear();
  Click(ID_WIZNEXT);
  EXPECT_EQ(notes, (std::vector<Note>{{0, PSN_WIZNEXT}, {0, PSN_KILLACTIVE}, {1, PSN_SETACTIVE}, {3, PSN_SETACTIVE}}));
  EXPECT_EQ(CurrentIndex(), 3);
  DestroyWindow(sheet);
  sheet = nullptr;
  FreeLibrary(resources);
}

TEST_F(Wizard, PictureOfAWizardPage) {
  MakePages({"Where", "Done"}, true);
  Modeless(PSH_WIZARD);
  PropSheet_SetWizButtons(sheet, PSWIZB_NEXT);
  Pump();
  const char* home = std::getenv("VANDREL_HOME");
  ASSERT_NE(home, nullptr);
  std::filesystem::create_directories(home);
  std::string path = std::string(home) + "/../wizard_page.png";
  ASSERT_TRUE(vrplat::ui::CaptureWindowPng(sheet, path.c_str()));
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  // The etched line above the buttons: shadow over highlight.
  HWND next = GetDlgItem(sheet, ID_WIZNEXT);
  RECT r;
  GetWindowRect(next, &r);
  POINT below = {r.left, r.top};
  ScreenToClient(sheet, &below);
  HWND page = PropSheet_GetCurrentPageHwnd(sheet);
  RECT pageRect;
  GetWindowRect(page, &pageRect);
  POINT pageBottom = {pageRect.left, pageRect.bottom};
  ScreenToClient(sheet, &pageBottom);
  int shadowRow = -1;
  for (int y = pageBottom.y; y < below.y; ++y)
    if (vrplat::ui::ReadPixel(sheet, 20, y) == GetSysColor(COLOR_3DSHADOW)) shadowRow = y;
  ASSERT_GE(shadowRow, 0);
  EXPECT_EQ(vrplat::ui::ReadPixel(sheet, 20, shadowRow + 1), GetSysColor(COLOR_3DHILIGHT));
}

using ModelessSheet = SheetPages;

// A modeless sheet closed by Cancel keeps its pages until its owner destroys it, so that a
// page may bring it back (PSM_SETCURSEL); the close box tells the pages apart from Cancel.
TEST_F(ModelessSheet, CancelKeepsThePagesAndTheCloseBoxIsTold) {
  MakePages({"General", "Fonts"});
  Modeless(0);
  HWND page = PropSheet_GetCurrentPageHwnd(sheet);
  Click(IDCANCEL);
  EXPECT_EQ(notes, (std::vector<Note>{{0, PSN_QUERYCANCEL}, {0, PSN_RESET}}));
  EXPECT_EQ(resetLParam, FALSE);
  EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
  EXPECT_TRUE(IsWindow(page));
  EXPECT_TRUE(PropSheet_SetCurSel(sheet, nullptr, 0));
  EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), page);

  notes.clear();
  SendMessageA(sheet, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(notes, (std::vector<Note>{{0, PSN_QUERYCANCEL}, {0, PSN_RESET}}));
  EXPECT_EQ(resetLParam, TRUE);
  // With Cancel disabled the close box does nothing.
  PropSheet_SetCurSel(sheet, nullptr, 1);
  SendMessageA(sheet, PSM_CANCELTOCLOSE, 0, 0);
  notes.clear();
  SendMessageA(sheet, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_TRUE(notes.empty());
  EXPECT_NE(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
}

using SheetKeys = SheetPages;

TEST_F(SheetKeys, CtrlTabAndCtrlPageKeysMoveBetweenPages) {
  MakePages({"General", "Fonts", "Colours"}, true);
  Modeless(0);
  HWND edit = GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), 1002);
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  struct KeyCase {
    UINT vk;
    bool shift;
    int landsOn;
  } keys[] = {{VK_TAB, false, 1}, {VK_TAB, false, 2},   {VK_TAB, false, 0},  // round to the first
              {VK_TAB, true, 2},  {VK_PRIOR, false, 1}, {VK_NEXT, false, 2}, {VK_NEXT, false, 0}};
  for (const KeyCase& k : keys) {
    Press(k.vk, true, k.shift);
    Pump();
    EXPECT_EQ(CurrentIndex(), k.landsOn) << "key " << k.vk << (k.shift ? " with Shift" : "");
    // The focus left the hidden page for the new one.
    HWND focus = GetFocus();
    EXPECT_TRUE(focus && IsChild(PropSheet_GetCurrentPageHwnd(sheet), focus));
  }
  // A page that refuses to be left keeps the keys from moving on.
  answers[{0, PSN_KILLACTIVE}] = TRUE;
  notes.clear();
  Press(VK_TAB, true);
  Pump();
  EXPECT_EQ(CurrentIndex(), 0);
  EXPECT_EQ(notes, (std::vector<Note>{{0, PSN_KILLACTIVE}}));
  // Tab without Ctrl moves the focus, not the page.
  answers.clear();
  Press(VK_TAB, false);
  Pump();
  EXPECT_EQ(CurrentIndex(), 0);
}

// The modal sheet's own loop: Ctrl+Tab from a page's edit box and from the tabs.
TEST_F(SheetKeys, CtrlTabInAModalSheet) {
  MakePages({"General", "Fonts", "Colours"}, true);
  Header(0);
  struct Script {
    int step = 0;
    std::vector<int> seenPages;
  } script;
  vrplat::ui::SetModalDialogHook(
      [](const vrplat::ui::ModalDialogInfo& info, void* context) {
        auto& s = *static_cast<Script*>(context);
        HWND page = PropSheet_GetCurrentPageHwnd(info.dialog);
        s.seenPages.push_back(page ? static_cast<int>(GetWindowLongPtrA(page, GWLP_USERDATA)) : -1);
        switch (s.step++) {
          case 0:
            SetFocus(GetDlgItem(page, 1002));
            vrplat::ui::Key(VK_CONTROL, true);
            vrplat::ui::Key(VK_TAB, true);
            vrplat::ui::Key(VK_TAB, false);
            vrplat::ui::Key(VK_CONTROL, false);
            return true;
          case 1:
            SetFocus(reinterpret_cast<HWND>(SendMessageA(info.dialog, PSM_GETTABCONTROL, 0, 0)));
            vrplat::ui::Key(VK_CONTROL, true);
            vrplat::ui::Key(VK_NEXT, true);
            vrplat::ui::Key(VK_NEXT, false);
            vrplat::ui::Key(VK_CONTROL, false);
            return true;
          default: PropSheet_PressButton(info.dialog, PSBTN_CANCEL); return false;
        }
      },
      &script);
  EXPECT_EQ(PropertySheetA(&header), 0);
  EXPECT_EQ(script.seenPages, (std::vector<int>{0, 1, 2}));
}

}  // namespace wizard_test
}  // namespace comctltest
