// The common file dialogs, driven as a user would: folders, filters, typed names, several
// names, the notices an Explorer-style hook hears and its requests, an old-style hook, and
// the extended errors.
#include <windows.h>

#include "win32/commctrl.h"
#include "win32/commdlg.h"
#include "win32/testhooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "uidriver/uidriver.h"

namespace filedlg_test {

namespace ui = vrplat::uidriver;

// CREATE_ALWAYS empties a file left by an earlier run, so each set-up starts from the same names.
// A failed ASSERT here ends only Touch, not the caller: the set-up goes on and the failure is
// reported with the path.
void Touch(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
  CloseHandle(h);
}

// Reads a list box from top to bottom, so a comparison with the result checks the order of the
// names as well as which ones are there. A count of zero, or the negative LB_ERR, gives an empty
// vector.
std::vector<std::string> Items(HWND list) {
  std::vector<std::string> out;
  for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); i++) {
    char text[MAX_PATH] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// What the hook heard.
struct Heard {
  std::vector<UINT> notices;
  std::vector<std::string> folders;  // CDM_GETFOLDERPATH at each folder change
  // Each CDN_FILEOK overwrites both strings, so after a refusal and a second try they hold what
  // the last notice showed.
  std::string specAtOk, pathAtOk;
  int refuse = 0;  // the number of FILEOK notices still to refuse
  LPARAM custom = 0;
  HWND parent = nullptr;
};
// A hook is a plain function without a place for captures, so it reaches the running test's record
// through this pointer. SetUp points it at the fixture's member and TearDown clears it; a dialog
// with ExplorerHook may run only in between.
Heard* heard = nullptr;

// Hears the messages of an Explorer-style hook. The window passed in is the hook's own child
// dialog; the file dialog itself is its parent and the sender of the notices, so the CDM_
// questions go to hwndFrom.
UINT_PTR CALLBACK ExplorerHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    heard->custom = reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData;
    heard->parent = GetParent(dialog);
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  auto* n = reinterpret_cast<OFNOTIFYA*>(lParam);
  heard->notices.push_back(n->hdr.code);
  char text[MAX_PATH] = {};
  if (n->hdr.code == CDN_FOLDERCHANGE) {
    SendMessageA(n->hdr.hwndFrom, CDM_GETFOLDERPATH, sizeof text, reinterpret_cast<LPARAM>(text));
    heard->folders.push_back(text);
  }
  if (n->hdr.code == CDN_FILEOK) {
    SendMessageA(n->hdr.hwndFrom, CDM_GETSPEC, sizeof text, reinterpret_cast<LPARAM>(text));
    heard->specAtOk = text;
    SendMessageA(n->hdr.hwndFrom, CDM_GETFILEPATH, sizeof text, reinterpret_cast<LPARAM>(text));
    heard->pathAtOk = text;
    if (heard->refuse > 0) {
      heard->refuse--;
      // A refusal takes both steps: the nonzero DWLP_MSGRESULT is the answer to the notice, and
      // returning TRUE makes the dialog manager use it. With refuse at 1 the first name is refused
      // and the next falls through to FALSE, which accepts.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
      return TRUE;
    }
  }
  return FALSE;
}

// Gives each test the same small folder tree and a fresh record and buffer, since gtest builds a
// new fixture object for every test.
class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Install();
    // The results are ignored on purpose of reuse: from the second test on the folders exist
    // already and the calls fail without harm.
    CreateDirectoryA("C:\\dlg", nullptr);
    CreateDirectoryA("C:\\dlg\\sub", nullptr);
    // The mixed case of c.DB checks that a filter matches without regard to case, and d.dbf that
    // its second pattern counts too. The three files in sub serve the typed folder and the
    // multiple selection.
    for (const char* name : {"a.txt", "b.db", "c.DB", "d.dbf", "sub\\e.txt", "sub\\f.txt", "sub\\g.txt"})
      Touch(std::string("C:\\dlg\\") + name);
    heard = &h;
  }
  void TearDown() override {
    // A rule that a failed test left unused would otherwise act on the next test's dialog, which
    // has the same title.
    ui::ClearDialogRules();
    heard = nullptr;
  }
  // Fills a request that points into the fixture: the answer lands in file. The hook is set in
  // each request but counts only with OFN_ENABLEHOOK among the flags, so tests without a hook may
  // leave it or null it.
  OPENFILENAMEA Request(DWORD flags) {
    OPENFILENAMEA o = {};
    o.lStructSize = sizeof o;
    // Pairs of label and patterns, each ended by a zero byte. The literal's own terminator adds
    // the second zero that ends the whole list.
    o.lpstrFilter = "Text (*.txt)\0*.txt\0Tables (*.db;*.dbf)\0*.db;*.dbf\0";
    // Filters count from 1, so 2 is the tables filter.
    o.nFilterIndex = 2;
    o.lpstrFile = file;
    o.nMaxFile = sizeof file;
    o.lpstrInitialDir = "C:\\dlg";
    o.lpstrTitle = "Pick";
    o.Flags = flags;
    o.lpfnHook = ExplorerHook;
    o.lCustData = 77;
    return o;
  }
  char file[600] = {};
  Heard h;
};

// Three presses of OK do three different things: the first enters the typed folder and brings no
// CDN_FILEOK, the second offers "f" and is refused by the hook, the third offers it again and is
// taken. Hence exactly two CDN_FILEOK notices.
TEST_F(FileDialogs, AnExplorerHookHearsTheDialogAndAsksItsFolderAndName) {
  std::vector<std::string> tables, texts, folders;
  ui::AddDialogRule({"Pick", 0},
                    {ui::Run([&](HWND d) {
                       tables = Items(GetDlgItem(d, lst1));
                       folders = Items(GetDlgItem(d, lst2));
                       // CB_SETCURSEL changes the selection without telling the parent, so the
                       // CBN_SELCHANGE that a user's click would bring is sent by hand.
                       SendDlgItemMessageA(d, cmb1, CB_SETCURSEL, 0, 0);
                       SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), LPARAM(GetDlgItem(d, cmb1)));
                     }),
                     ui::TypeInto(edt1, "sub"), ui::PressButton(IDOK), ui::Run([&](HWND d) {
                       texts = Items(GetDlgItem(d, lst1));
                     }),
                     ui::TypeInto(edt1, "f"), ui::PressButton(IDOK), ui::PressButton(IDOK)},
                    true);
  OPENFILENAMEA o = Request(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST);
  o.lpstrDefExt = "txt";
  h.refuse = 1;
  ASSERT_TRUE(GetOpenFileNameA(&o));
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_EQ((std::vector<std::string>{"b.db", "c.DB", "d.dbf"}), tables) << "the second filter lists tables";
  EXPECT_EQ((std::vector<std::string>{"..", "sub"}), folders);
  EXPECT_EQ((std::vector<std::string>{"e.txt", "f.txt", "g.txt"}), texts) << "a typed folder is entered";
  EXPECT_STREQ("C:\\dlg\\sub\\f.txt", file) << "the default extension completes a bare name";
  // "C:\dlg\sub\" is 11 characters, so the name starts at offset 11; the dot stands at 12 and the
  // extension "txt" at 13.
  EXPECT_EQ(11, o.nFileOffset);
  EXPECT_EQ(13, o.nFileExtension);
  EXPECT_EQ(1u, o.nFilterIndex);
  EXPECT_EQ(77, h.custom);
  EXPECT_NE(nullptr, h.parent);
  // Fatal, because the lines below index into the vector.
  ASSERT_GE(h.notices.size(), 5u);
  EXPECT_EQ(CDN_INITDONE, h.notices.front());
  EXPECT_EQ(CDN_FOLDERCHANGE, h.notices[1]) << "the folder opened on is the first change";
  EXPECT_EQ(CDN_TYPECHANGE, h.notices[2]);
  EXPECT_EQ((std::vector<std::string>{"C:\\dlg", "C:\\dlg\\sub"}), h.folders);
  EXPECT_EQ(2, std::count(h.notices.begin(), h.notices.end(), CDN_FILEOK)) << "a refused name keeps the dialog";
  // The hook sees the name as typed. The extension appears only in the caller's buffer, so it is
  // added after the notice is accepted.
  EXPECT_EQ("f", h.specAtOk);
  EXPECT_EQ("C:\\dlg\\sub\\f", h.pathAtOk);
}

// The dialog opens over the middle of its owner with the focus in the file name.
TEST_F(FileDialogs, TheDialogOpensOverTheMiddleOfItsOwnerWithTheNameToType) {
  // A popup has no frame or caption to shift the sum: 100 + 700 / 2 = 450 and 80 + 500 / 2 = 330
  // are the middle that the dialog must share.
  HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 100, 80, 700, 500, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(owner);
  RECT placed{};
  HWND focus = nullptr;
  for (DWORD style : {DWORD(OFN_EXPLORER | OFN_ENABLEHOOK), DWORD(0)}) {
    SCOPED_TRACE(style ? "with a hook" : "without one");
    OPENFILENAMEA o = Request(style);
    o.hwndOwner = owner;
    focus = nullptr;
    ui::AddDialogRule({"Pick", 0},
                      {ui::Run([&](HWND d) {
                         GetWindowRect(d, &placed);
                         focus = GetFocus();
                         // The comparison is made while the dialog lives. Afterwards the handle is
                         // stale and serves just as a yes or no.
                         focus = focus == GetDlgItem(d, edt1) ? focus : nullptr;
                       }),
                       ui::PressButton(IDCANCEL)},
                      true);
    EXPECT_FALSE(GetOpenFileNameA(&o));
    // One pixel of slack covers the halving of an odd width or height.
    EXPECT_NEAR(100 + 350, (placed.left + placed.right) / 2, 1);
    EXPECT_NEAR(80 + 250, (placed.top + placed.bottom) / 2, 1);
    EXPECT_NE(nullptr, focus) << "the focus is in the file name";
  }
  DestroyWindow(owner);
}

// A hook that ends the dialog on its first folder change is ended at the open.
TEST_F(FileDialogs, AHookThatEndsOnTheFirstFolderChangeEndsAtTheOpen) {
  // Static because a lambda that captures cannot become a hook pointer; it outlives the test, so
  // it is cleared at the start.
  static std::string opened;
  opened.clear();
  auto hook = [](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (message != WM_NOTIFY) return FALSE;
    auto* n = reinterpret_cast<OFNOTIFYA*>(lParam);
    if (n->hdr.code != CDN_FOLDERCHANGE) return FALSE;
    char text[MAX_PATH] = {};
    SendMessageA(n->hdr.hwndFrom, CDM_GETFOLDERPATH, sizeof text, reinterpret_cast<LPARAM>(text));
    opened = text;
    // No dialog rule is added in this test, so this call alone closes the dialog. It must name the
    // parent, since the window passed to the hook is only the child.
    EndDialog(GetParent(dialog), 0);
    return TRUE;
  };
  OPENFILENAMEA o = Request(OFN_EXPLORER | OFN_ENABLEHOOK);
  o.lpfnHook = hook;
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_EQ("C:\\dlg", opened);
}

// Ctrl+A in the file name selects the whole name, so that what is typed next replaces it; in a
// multi-line edit too.
TEST_F(FileDialogs, CtrlASelectsTheWholeFileName) {
  // VK_HOME first drops any selection and puts the caret at the start, so a selection seen later
  // can come only from Ctrl+A.
  DWORD selection = 0;
  std::string after;
  ui::AddDialogRule({"Pick", 0},
                    {ui::TypeInto(edt1, "orders.db"), ui::Key(VK_HOME), ui::Key('A', ui::kControl),
                     ui::Run([&](HWND d) {
                       // EM_GETSEL packs the start in the low word and the end in the high word: 0
                       // and 9 for the nine characters of "orders.db".
                       selection = static_cast<DWORD>(SendDlgItemMessageA(d, edt1, EM_GETSEL, 0, 0));
                     }),
                     ui::Run([](HWND) { ui::TypeText("x"); }), ui::Run([&](HWND d) {
                       char text[MAX_PATH] = {};
                       GetDlgItemTextA(d, edt1, text, sizeof text);
                       after = text;
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  OPENFILENAMEA o = Request(OFN_EXPLORER);
  o.lpfnHook = nullptr;
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(0u, LOWORD(selection));
  EXPECT_EQ(9u, HIWORD(selection));
  EXPECT_EQ("x", after);

  HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
  HWND memo = CreateWindowExA(0, "EDIT", "one\r\ntwo", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 200, 100, owner,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, memo);
  SetFocus(memo);
  ui::PressKey('A', ui::kControl);
  DWORD all = static_cast<DWORD>(SendMessageA(memo, EM_GETSEL, 0, 0));
  EXPECT_EQ(0u, LOWORD(all));
  // The line break counts as two characters: 3 + 2 + 3 = 8.
  EXPECT_EQ(8u, HIWORD(all));
  DestroyWindow(owner);
}

// A bare name takes the chosen filter's extension; the default extension only where the filter
// names none, and none at all without a default extension.
TEST_F(FileDialogs, ABareNameTakesTheChosenFiltersExtension) {
  struct Case {
    DWORD filterIndex;
    const char* defExt;
    const char* typed;
    const char* expected;
  } cases[] = {
      {2, "txt", "new", "C:\\dlg\\new.db"},
      {1, "db", "new", "C:\\dlg\\new.txt"},
      {3, "txt", "new", "C:\\dlg\\new.txt"},
      {2, nullptr, "new", "C:\\dlg\\new"},
      {2, "txt", "new.dbf", "C:\\dlg\\new.dbf"},
      // An extension of two parts is the filter's too; an empty one ("*.") means none.
      {4, "txt", "new", "C:\\dlg\\new.tar.gz"},
      {5, "txt", "new", "C:\\dlg\\new"},
  };
  for (const Case& c : cases) {
    ui::AddDialogRule({"Pick", 0}, {ui::TypeInto(edt1, c.typed), ui::PressButton(IDOK)}, true);
    OPENFILENAMEA o = Request(OFN_EXPLORER);
    // By number: 1 text, 2 tables, 3 all files, 4 archives, 5 bare. A filter of several patterns
    // lends its first one, so number 2 turns "new" into "new.db" even though the default is "txt".
    o.lpstrFilter =
        "Text (*.txt)\0*.txt\0Tables (*.db;*.dbf)\0*.db;*.dbf\0All (*.*)\0*.*\0Archives\0*.tar.gz\0Bare\0*.\0";
    o.lpfnHook = nullptr;
    o.nFilterIndex = c.filterIndex;
    o.lpstrDefExt = c.defExt;
    // The buffer is also the name the dialog starts with; without this the answer of the case
    // before would be carried in.
    file[0] = 0;
    EXPECT_TRUE(GetSaveFileNameA(&o)) << c.typed;
    EXPECT_STREQ(c.expected, file) << "filter " << c.filterIndex << " default " << (c.defExt ? c.defExt : "none");
    ui::ClearDialogRules();
  }
}

// A hook refuses a name through FILEOKSTRING: an Explorer-style hook in its DWLP_MSGRESULT
// (besides CDN_FILEOK), an old-style hook by its answer; the dialog stays until a name is taken.
TEST_F(FileDialogs, AHookRefusesThroughFileOkString) {
  static int refusals;
  static std::vector<std::string> asked;
  // Returns TRUE for an acceptance too, as the verdict is in DWLP_MSGRESULT; it is therefore
  // written each time, 0 included. With refusals at 1 the first name gets 1 and the second gets 0.
  auto explorer = [](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (message != RegisterWindowMessageA(FILEOKSTRINGA)) return FALSE;
    asked.push_back(reinterpret_cast<OPENFILENAMEA*>(lParam)->lpstrFile);
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, refusals > 0 ? 1 : 0);
    --refusals;
    return TRUE;
  };
  auto oldStyle = [](HWND, UINT message, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (message != RegisterWindowMessageA(FILEOKSTRINGA)) return FALSE;
    asked.push_back(reinterpret_cast<OPENFILENAMEA*>(lParam)->lpstrFile);
    // The old style has no message result: the returned value is itself the verdict, nonzero to
    // refuse.
    return refusals-- > 0 ? 1 : 0;
  };
  const struct {
    DWORD flags;
    LPOFNHOOKPROC hook;
  } styles[] = {{OFN_EXPLORER | OFN_ENABLEHOOK, explorer}, {OFN_ENABLEHOOK, oldStyle}};
  for (const auto& style : styles) {
    SCOPED_TRACE(style.flags);
    refusals = 1;
    asked.clear();
    bool stayed = false;
    ui::AddDialogRule({"Pick", 0},
                      {ui::TypeInto(edt1, "first.txt"), ui::PressButton(IDOK),
                       ui::Run([&](HWND d) { stayed = IsWindow(d) && IsWindowVisible(d); }),
                       ui::TypeInto(edt1, "second.txt"), ui::PressButton(IDOK)},
                      true);
    OPENFILENAMEA o = Request(style.flags);
    o.lpfnHook = style.hook;
    file[0] = 0;
    ASSERT_TRUE(GetSaveFileNameA(&o));
    EXPECT_TRUE(stayed) << "a refusal keeps the dialog";
    // The hook is asked with the complete path, not the bare name that was typed.
    EXPECT_EQ((std::vector<std::string>{"C:\\dlg\\first.txt", "C:\\dlg\\second.txt"}), asked);
    EXPECT_STREQ("C:\\dlg\\second.txt", file);
    ui::ClearDialogRules();
  }
}

TEST_F(FileDialogs, SeveralNamesComeAsAFolderAndEachName) {
  ui::AddDialogRule({"Pick", 0},
                    {ui::TypeInto(edt1, "sub"), ui::PressButton(IDOK), ui::Run([&](HWND d) {
                       HWND list = GetDlgItem(d, lst1);
                       // An index of -1 selects every item at once. The list sends no
                       // LBN_SELCHANGE for a selection made by message, so the next line sends it.
                       SendMessageA(list, LB_SETSEL, TRUE, -1);
                       SendMessageA(d, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), LPARAM(list));
                     }),
                     ui::PressButton(IDOK)},
                    true);
  OPENFILENAMEA o = Request(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ALLOWMULTISELECT);
  o.nFilterIndex = 1;
  ASSERT_TRUE(GetOpenFileNameA(&o));
  std::vector<std::string> parts;
  // The answer is a row of zero-ended strings closed by an empty one: first the folder, then the
  // names without a path.
  for (const char* p = file; *p; p += std::strlen(p) + 1) parts.push_back(p);
  EXPECT_EQ((std::vector<std::string>{"C:\\dlg\\sub", "e.txt", "f.txt", "g.txt"}), parts);
  // "C:\dlg\sub" fills bytes 0 to 9, its zero is byte 10, and the first name starts at 11.
  EXPECT_EQ(11, o.nFileOffset);
  EXPECT_EQ(0, file[10]) << "the byte before the first name ends the folder";
}

TEST_F(FileDialogs, ASaveAsksBeforeItReplacesAndAnOldStyleHookSeesEveryCommand) {
  static std::vector<WORD> commands;
  static LPARAM initData;
  commands.clear();
  auto hook = [](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> UINT_PTR {
    if (message == WM_INITDIALOG) initData = reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData;
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return FALSE;
  };
  // Answers No to the question about replacing a.txt; new.txt does not exist yet and brings no
  // question.
  ui::AnswerMessageBox("already exists", "", IDNO);
  ui::AddDialogRule({"Pick", 0},
                    {ui::TypeInto(edt1, "a.txt"), ui::PressButton(IDOK), ui::Run([&](HWND d) {
                       EXPECT_TRUE(IsWindow(d)) << "No keeps the dialog";
                     }),
                     ui::TypeInto(edt1, "new.txt"), ui::PressButton(IDOK)},
                    true);
  OPENFILENAMEA o = Request(OFN_ENABLEHOOK | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT);
  o.lpfnHook = hook;
  ASSERT_TRUE(GetSaveFileNameA(&o));
  EXPECT_STREQ("C:\\dlg\\new.txt", file);
  EXPECT_EQ(77, initData);
  // The hook hears both presses of OK, the one that ended in No as well as the one that was taken.
  EXPECT_EQ(2, std::count(commands.begin(), commands.end(), WORD(IDOK)));
}

// Each block provokes one error. Where no dialog rule is added, the call has to fail before a
// dialog opens. The closing cancel follows a failure, so its 0 also shows that an earlier error
// does not linger.
TEST_F(FileDialogs, ExtendedErrors) {
  OPENFILENAMEA o = Request(OFN_EXPLORER);
  o.lStructSize = 76;
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(DWORD(CDERR_STRUCTSIZE), CommDlgExtendedError());

  o = Request(OFN_EXPLORER | OFN_ENABLETEMPLATE);
  o.hInstance = GetModuleHandleA(nullptr);
  o.lpTemplateName = MAKEINTRESOURCEA(31999);
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(DWORD(CDERR_FINDRESFAILURE), CommDlgExtendedError());

  o = Request(OFN_EXPLORER);
  // A bar cannot stand in a file name, and the starting name is checked at the open.
  std::strcpy(file, "a|b");
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(DWORD(FNERR_INVALIDFILENAME), CommDlgExtendedError());

  // A name longer than the buffer: the size it needs stands in the first two bytes.
  file[0] = 0;
  ui::AddDialogRule({"Pick", 0}, {ui::TypeInto(edt1, "a.txt"), ui::PressButton(IDOK)}, true);
  o = Request(OFN_EXPLORER);
  o.nMaxFile = 8;
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(DWORD(FNERR_BUFFERTOOSMALL), CommDlgExtendedError());
  WORD need = 0;
  // Copied rather than read through a WORD pointer, since a char buffer promises no alignment.
  // "C:\dlg\a.txt" is 12 characters, so the size needed is 13 with its zero.
  std::memcpy(&need, file, 2);
  EXPECT_EQ(std::strlen("C:\\dlg\\a.txt") + 1, need);

  ui::AddDialogRule({"Pick", 0}, {ui::PressButton(IDCANCEL)}, true);
  file[0] = 0;
  o = Request(OFN_EXPLORER);
  EXPECT_FALSE(GetOpenFileNameA(&o));
  EXPECT_EQ(0u, CommDlgExtendedError()) << "a cancel is no error";
}

}  // namespace filedlg_test
