// The dialog manager with templates in memory: template parsing and dialog units, the
// default procedure's answers, tab and group navigation tables, default buttons and the
// dialog-item helpers.
#include <gtest/gtest.h>

#include "uidriver/uidriver.h"

#include <string>
#include <vector>
#include <windows.h>

#include "win32/uiinput.h"

namespace dialog_test {

// Builds a DLGTEMPLATE (or DLGTEMPLATEEX) with items of ordinal classes, as the resource
// compiler writes it.
class TemplateBuilder {
 public:
  TemplateBuilder(DWORD style, short cx, short cy, const char* caption, bool extended = false) : extended_(extended) {
    if (extended) {
      Word(1);
      Word(0xFFFF);
      Dword(0);  // help id
      Dword(0);  // extended style
      Dword(style);
    } else {
      Dword(style);
      Dword(0);
    }
    countAt_ = words_.size();
    Word(0);
    Word(0), Word(0), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(caption);
    if (style & DS_SETFONT) {
      Word(8);
      if (extended) {
        Word(400);
        Word(0x0100);  // not italic, charset 1
      }
      Text("MS Sans Serif");
    }
  }
  TemplateBuilder& Item(WORD classOrdinal, const char* text, WORD id, DWORD style, short x, short y, short cx,
                        short cy) {
    if (words_.size() % 2) Word(0);  // items start at a multiple of 4 bytes
    if (extended_) {
      Dword(0);
      Dword(0);
      Dword(style | WS_CHILD | WS_VISIBLE);
    } else {
      Dword(style | WS_CHILD | WS_VISIBLE);
      Dword(0);
    }
    Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y)), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    if (extended_) {
      Dword(id);
    } else {
      Word(id);
    }
    Word(0xFFFF);
    Word(classOrdinal);
    Text(text);
    Word(0);
    ++words_[countAt_];
    return *this;
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const char* text) {
    for (const char* p = text; *p; ++p) Word(static_cast<unsigned char>(*p));
    Word(0);
  }
  bool extended_;
  size_t countAt_ = 0;
  std::vector<WORD> words_;
};

constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83;

std::vector<std::pair<UINT, WPARAM>> seen;

INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      seen.push_back({message, 0});
      return lParam == 0 ? TRUE : FALSE;  // a nonzero parameter asks to keep the focus alone
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) seen.push_back({message, wParam});
      return TRUE;
    case WM_USER + 7: SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1234); return TRUE;
    default: return FALSE;
  }
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { seen.clear(); }
  void TearDown() override {
    if (dialog_ != nullptr) DestroyWindow(dialog_);
  }
  HWND Make(const TemplateBuilder& builder, LPARAM param = 0) {
    dialog_ = CreateDialogIndirectParamA(nullptr, builder.Get(), nullptr, RecordingProc, param);
    return dialog_;
  }
  HWND dialog_ = nullptr;
};

TEST_F(Dialogs, ControlsComeFromTheTemplateInDialogUnits) {
  for (bool extended : {false, true}) {
    TemplateBuilder t(DS_SETFONT | WS_POPUP | WS_CAPTION, 100, 50, "Units", extended);
    t.Item(kStatic, "Label", 10, SS_LEFT, 4, 8, 40, 8).Item(kEdit, "", 11, WS_BORDER | WS_TABSTOP, 48, 6, 40, 12);
    HWND dialog = Make(t);
    ASSERT_NE(dialog, nullptr);
    char text[32];
    GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, "Units");
    // The class names of the ordinals, the ids and texts.
    HWND label = GetDlgItem(dialog, 10);
    ASSERT_NE(label, nullptr);
    GetClassNameA(label, text, sizeof text);
    EXPECT_STREQ(text, "Static");
    GetWindowTextA(label, text, sizeof text);
    EXPECT_STREQ(text, "Label");
    GetClassNameA(GetDlgItem(dialog, 11), text, sizeof text);
    EXPECT_STREQ(text, "Edit");
    // MapDialogRect agrees with where the controls were put (position and size are
    // converted each on its own).
    RECT expected{48, 6, 40, 12};
    ASSERT_TRUE(MapDialogRect(dialog, &expected));
    RECT actual;
    GetWindowRect(GetDlgItem(dialog, 11), &actual);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right - actual.left, expected.right);
    EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
    RECT client;
    GetClientRect(dialog, &client);
    RECT size{0, 0, 100, 50};
    MapDialogRect(dialog, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    DestroyWindow(dialog);
    dialog_ = nullptr;
  }
}

TEST_F(Dialogs, BadTemplatesAndOwnersAreRefused) {
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, nullptr, nullptr, RecordingProc, 0), -1);
  EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(9999), nullptr, RecordingProc, 0), nullptr);
  TemplateBuilder t(WS_POPUP, 10, 10, "");
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t.Get(), reinterpret_cast<HWND>(0x7777), RecordingProc, 0), 0);
  // An unknown control class fails the dialog, unless DS_NOFAILCREATE.
  TemplateBuilder bad(WS_POPUP, 10, 10, "");
  bad.Item(0x99, "", 1, 0, 0, 0, 5, 5);
  EXPECT_EQ(Make(bad), nullptr);
  TemplateBuilder tolerant(WS_POPUP | DS_NOFAILCREATE, 10, 10, "");
  tolerant.Item(0x99, "", 1, 0, 0, 0, 5, 5).Item(kButton, "B", 2, BS_PUSHBUTTON, 0, 0, 5, 5);
  ASSERT_NE(Make(tolerant), nullptr);
  EXPECT_NE(GetDlgItem(dialog_, 2), nullptr);
}

TEST_F(Dialogs, DefaultProcedureAnswers) {
  TemplateBuilder t(WS_POPUP, 100, 60, "");
  t.Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 40, 14)
      .Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 50, 0, 40, 14);
  HWND dialog = Make(t);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, static_cast<UINT>(WM_INITDIALOG));
  // A handled message answers DWLP_MSGRESULT; DWLP_USER is the procedure's own.
  EXPECT_EQ(SendMessageA(dialog, WM_USER + 7, 0, 0), 1234);
  SetWindowLongPtrA(dialog, DWLP_USER, 99);
  EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), 99);
  EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(RecordingProc));
  // The template's default button, then DM_SETDEFID moves the default look.
  EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  SetFocus(nullptr);  // with a push button focused the default look would stay with it
  EXPECT_TRUE(SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0));
  EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
  EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  // WM_CLOSE becomes IDCANCEL, posted.
  seen.clear();
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(Dialogs, InitDialogFocusRule) {
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 100, 60, "");
  t.Item(kStatic, "&Name", 10, SS_LEFT, 0, 0, 20, 8)
      .Item(kEdit, "text", 11, WS_TABSTOP | WS_BORDER, 0, 10, 40, 12)
      .Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 0, 40, 14);
  ASSERT_NE(Make(t), nullptr);
  // TRUE: the first tab stop gets the focus, an edit with its text selected.
  HWND edit = GetDlgItem(dialog_, 11);
  EXPECT_EQ(GetFocus(), edit);
  DWORD from = 9, to = 9;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 4u);
  DestroyWindow(dialog_);
  SetFocus(nullptr);
  // FALSE: the focus is left alone.
  TemplateBuilder hidden(WS_POPUP, 100, 60, "");
  hidden.Item(kEdit, "text", 11, WS_TABSTOP | WS_BORDER, 0, 10, 40, 12);
  ASSERT_NE(Make(hidden, 1), nullptr);
  EXPECT_NE(GetFocus(), GetDlgItem(dialog_, 11));
}

// A proc that checks the radio button whose id comes as the parameter (0: none).
INT_PTR CALLBACK RadioProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (lParam != 0) CheckRadioButton(dialog, 3, 5, int(lParam));
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
  return FALSE;
}

// A dialog whose first group is a set of radio buttons opens on the checked one; with none
// checked, on the group's first; the check itself stays where it was.
TEST_F(Dialogs, AModalDialogOpensOnItsCheckedRadioButton) {
  vrplat::uidriver::Install();
  TemplateBuilder t(WS_POPUP | WS_VISIBLE | WS_CAPTION, 120, 80, "Radios");
  t.Item(kButton, "r1", 3, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 0, 40, 10)
      .Item(kButton, "r2", 4, BS_AUTORADIOBUTTON, 0, 10, 40, 10)
      .Item(kButton, "r3", 5, BS_AUTORADIOBUTTON, 0, 20, 40, 10)
      .Item(kEdit, "", 6, WS_GROUP | WS_TABSTOP | WS_BORDER, 0, 34, 40, 12)
      .Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 60, 0, 40, 14);
  for (int checked : {4, 5, 0}) {
    int focused = 0;
    std::vector<UINT> checks;
    vrplat::uidriver::AddDialogRule({"Radios", 0},
                                    {vrplat::uidriver::Run([&](HWND d) {
                                       focused = GetDlgCtrlID(GetFocus());
                                       for (int id = 3; id <= 5; ++id) checks.push_back(IsDlgButtonChecked(d, id));
                                     }),
                                     vrplat::uidriver::PressButton(IDCANCEL)},
                                    true);
    DialogBoxIndirectParamA(nullptr, t.Get(), nullptr, RadioProc, checked);
    EXPECT_EQ(checked ? checked : 3, focused) << checked;
    std::vector<UINT> expected = {checked == 3, checked == 4, checked == 5};
    EXPECT_EQ(expected, checks) << checked;
  }
  vrplat::uidriver::ClearDialogRules();
}

TEST_F(Dialogs, TabAndGroupNavigationTables) {
  // a: static (group start), b: edit, c: disabled edit, d: radio group start, e: radio,
  // f: hidden radio, g: OK (group start).
  TemplateBuilder t(WS_POPUP, 200, 100, "");
  t.Item(kStatic, "a", 1, SS_LEFT | WS_GROUP, 0, 0, 10, 8)
      .Item(kEdit, "", 2, WS_TABSTOP, 0, 10, 10, 8)
      .Item(kEdit, "", 3, WS_TABSTOP | WS_DISABLED, 0, 20, 10, 8)
      .Item(kButton, "d", 4, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 30, 10, 8)
      .Item(kButton, "e", 5, BS_AUTORADIOBUTTON, 0, 40, 10, 8)
      .Item(kButton, "f", 6, BS_AUTORADIOBUTTON, 0, 50, 10, 8)
      .Item(kButton, "OK", 7, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 60, 10, 8);
  HWND dialog = Make(t);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(GetDlgItem(dialog, 6), SW_HIDE);
  ShowWindow(dialog, SW_SHOW);
  auto item = [&](int id) { return id == 0 ? nullptr : GetDlgItem(dialog, id); };
  struct Case {
    int from;
    BOOL previous;
    int tab;
    int group;
  };
  const Case cases[] = {
      {0, FALSE, 2, 2},  // from nothing: the first tab stop; from the static: the edit
      {0, TRUE, 7, 1},   // backwards from nothing: the last tab stop
      {2, FALSE, 4, 1},  // the disabled edit is skipped; the group wraps to the static
      {2, TRUE, 7, 1},  {4, FALSE, 7, 5},
      {5, FALSE, 7, 4},  // the hidden radio button is skipped: back to the group's start
      {4, TRUE, 2, 5},   // backwards in the group wraps to its last visible member
      {7, FALSE, 2, 7},  // a group of one answers itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetNextDlgTabItem(dialog, item(c.from), c.previous), item(c.tab)) << c.from << " " << c.previous;
    if (c.from != 0 || !c.previous) {
      HWND from = c.from == 0 ? item(1) : item(c.from);
      EXPECT_EQ(GetNextDlgGroupItem(dialog, from, c.previous), item(c.group)) << c.from << " " << c.previous;
    }
  }
}

TEST_F(Dialogs, IsDialogMessageKeys) {
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 200, 100, "");
  t.Item(kEdit, "", 1, WS_TABSTOP | WS_GROUP, 0, 0, 40, 12)
      .Item(kEdit, "", 2, WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 0, 14, 40, 30)
      .Item(kListBox, "", 3, WS_TABSTOP, 0, 50, 40, 30)
      .Item(kButton, "&Go", 4, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 50, 0, 40, 14)
      .Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 20, 40, 14)
      .Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 50, 40, 40, 14);
  HWND dialog = Make(t);
  ASSERT_NE(dialog, nullptr);
  auto key = [&](UINT message, WPARAM code) {
    MSG msg{GetFocus(), message, code, 1, 0, {0, 0}};
    BOOL handled = IsDialogMessageA(dialog, &msg);
    // What the key translated to is handled too.
    MSG next;
    while (PeekMessageA(&next, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageA(dialog, &next)) DispatchMessageA(&next);
    }
    return handled;
  };
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1);
  // Enter in a single-line edit presses the default button; in a multi-line edit with
  // ES_WANTRETURN it types a line break.
  seen.clear();
  key(WM_KEYDOWN, VK_RETURN);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, MAKEWPARAM(IDOK, BN_CLICKED));
  key(WM_KEYDOWN, VK_TAB);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 2);
  seen.clear();
  key(WM_KEYDOWN, VK_RETURN);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(dialog, 2)), 2);  // "\r\n"
  // Tab still leaves the multi-line edit; the list box keeps its arrows.
  key(WM_KEYDOWN, VK_TAB);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 3);
  key(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 3);
  // A mnemonic typed without Alt works where the focus takes no characters: not in an edit.
  SetFocus(GetDlgItem(dialog, 1));
  seen.clear();
  key(WM_CHAR, 'g');
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(dialog, 1)), 1);
  key(WM_SYSCHAR, 'g');
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, MAKEWPARAM(4, BN_CLICKED));
  // With a push button focused Enter presses it, and Esc presses Cancel.
  seen.clear();
  key(WM_KEYDOWN, VK_RETURN);
  key(WM_KEYDOWN, VK_ESCAPE);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second, MAKEWPARAM(4, BN_CLICKED));
  EXPECT_EQ(seen[1].second, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  // Messages of other windows are not the dialog's.
  MSG other{nullptr, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessageA(dialog, &other));
}

TEST_F(Dialogs, ItemIntegersAndButtons) {
  TemplateBuilder t(WS_POPUP, 100, 60, "");
  t.Item(kEdit, "", 1, 0, 0, 0, 40, 12)
      .Item(kButton, "a", 2, BS_AUTOCHECKBOX, 0, 14, 40, 10)
      .Item(kButton, "r1", 3, BS_AUTORADIOBUTTON | WS_GROUP, 0, 24, 40, 10)
      .Item(kButton, "r2", 4, BS_AUTORADIOBUTTON, 0, 34, 40, 10)
      .Item(kButton, "r3", 5, BS_AUTORADIOBUTTON, 0, 44, 40, 10);
  HWND dialog = Make(t);
  ASSERT_NE(dialog, nullptr);
  struct Case {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  };
  const Case cases[] = {
      {"123", FALSE, 123, TRUE},
      {"  42  ", TRUE, 42, TRUE},
      {"-17", TRUE, static_cast<UINT>(-17), TRUE},
      {"-17", FALSE, 0, FALSE},
      {"4294967295", FALSE, 4294967295u, TRUE},
      {"4294967296", FALSE, 0, FALSE},
      {"2147483648", TRUE, 0, FALSE},
      {"-2147483648", TRUE, 0x80000000u, TRUE},
      {"12a", FALSE, 0, FALSE},
      {"", FALSE, 0, FALSE},
      {"+5", TRUE, 5, TRUE},
  };
  for (const Case& c : cases) {
    SetDlgItemTextA(dialog, 1, c.text);
    BOOL translated = -1;
    EXPECT_EQ(GetDlgItemInt(dialog, 1, &translated, c.isSigned), c.value) << c.text;
    EXPECT_EQ(translated, c.translated) << c.text;
  }
  SetDlgItemInt(dialog, 1, static_cast<UINT>(-5), TRUE);
  char text[16];
  GetDlgItemTextA(dialog, 1, text, sizeof text);
  EXPECT_STREQ(text, "-5");
  SetDlgItemInt(dialog, 1, static_cast<UINT>(-5), FALSE);
  GetDlgItemTextA(dialog, 1, text, sizeof text);
  EXPECT_STREQ(text, "4294967291");
  // Buttons by id.
  EXPECT_TRUE(CheckDlgButton(dialog, 2, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 2), static_cast<UINT>(BST_CHECKED));
  EXPECT_FALSE(CheckDlgButton(dialog, 99, BST_CHECKED));
  CheckRadioButton(dialog, 3, 5, 4);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 3), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 4), 1u);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 5), 0u);
  EXPECT_EQ(SendDlgItemMessageA(dialog, 4, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
  EXPECT_EQ(GetDlgCtrlID(dialog), 0);  // a top-level window has no id
}

INT_PTR CALLBACK QuitProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) PostQuitMessage(5);
  return FALSE;
}

TEST_F(Dialogs, QuitEndsTheModalLoopAndIsPostedAgain) {
  TemplateBuilder t(WS_POPUP, 50, 20, "Quit");
  INT_PTR answer = DialogBoxIndirectParamA(nullptr, t.Get(), nullptr, QuitProc, 0);
  EXPECT_EQ(answer, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_EQ(FindWindowA(nullptr, "Quit"), nullptr);  // the dialog is gone
}

TEST_F(Dialogs, ChildDialogsJoinTheTabOrder) {
  TemplateBuilder outer(WS_POPUP | WS_VISIBLE, 200, 100, "");
  outer.Item(kEdit, "", 5, WS_TABSTOP, 0, 0, 40, 12)
      .Item(kButton, "OK", IDOK, BS_PUSHBUTTON | WS_TABSTOP, 0, 80, 40, 14);
  HWND dialog = Make(outer);
  ASSERT_NE(dialog, nullptr);
  TemplateBuilder inner(DS_CONTROL | WS_CHILD | WS_VISIBLE, 100, 40, "");
  inner.Item(kEdit, "", 10, WS_TABSTOP, 0, 0, 40, 12).Item(kEdit, "", 11, WS_TABSTOP, 0, 14, 40, 12);
  HWND child = CreateDialogIndirectParamA(nullptr, inner.Get(), dialog, RecordingProc, 1);
  ASSERT_NE(child, nullptr);
  EXPECT_NE(GetWindowLongA(child, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_NE(GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
  HWND first = GetDlgItem(dialog, 5);
  HWND okButton = GetDlgItem(dialog, IDOK);
  // The child dialog was made last: its controls come after the outer ones.
  EXPECT_EQ(GetNextDlgTabItem(dialog, okButton, FALSE), GetDlgItem(child, 10));
  EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(child, 11), FALSE), first);
  EXPECT_EQ(GetNextDlgTabItem(dialog, first, TRUE), GetDlgItem(child, 11));
  // Tab in the inner dialog moves through the outer one's order.
  SetFocus(GetDlgItem(child, 11));
  MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessageA(child, &tab));
  EXPECT_EQ(GetFocus(), first);
}

TEST_F(Dialogs, DefaultButtonLookFollowsFocusGivenByTheMouse) {
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 200, 100, "");
  t.Item(kEdit, "", 11, WS_TABSTOP | WS_BORDER, 0, 0, 40, 12)
      .Item(kButton, "Go", 4, BS_PUSHBUTTON | WS_TABSTOP, 50, 0, 40, 14)
      .Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 20, 40, 14)
      .Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 50, 40, 40, 14);
  HWND dialog = Make(t);
  ASSERT_NE(dialog, nullptr);
  auto pump = [&] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageA(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  };
  auto click = [&](int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    vrplat::ui::MouseMove(x, y);
    vrplat::ui::MouseButton(x, y, vrplat::ui::kLeftButton, true);
    pump();
    vrplat::ui::MouseButton(x, y, vrplat::ui::kLeftButton, false);
    pump();
  };
  // Which of Go, OK and Cancel look like the default button.
  auto looks = [&] {
    std::string out;
    for (int id : {4, IDOK, IDCANCEL}) {
      out += (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? 'D' : '-';
    }
    return out;
  };
  auto defId = [&] { return LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)); };
  pump();
  EXPECT_EQ(looks(), "-D-");
  // A push button clicked takes the look; the dialog's default stays OK.
  seen.clear();
  click(4);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 4);
  EXPECT_EQ(looks(), "D--");
  EXPECT_EQ(defId(), IDOK);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, MAKEWPARAM(4, BN_CLICKED));
  // Back in the edit by the mouse: OK has it again, and Enter presses it.
  click(11);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 11);
  EXPECT_EQ(looks(), "-D-");
  seen.clear();
  MSG enter{GetFocus(), WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  IsDialogMessageA(dialog, &enter);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, MAKEWPARAM(IDOK, BN_CLICKED));
  // DM_SETDEFID moves the look unless a push button has the focus.
  SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(looks(), "--D");
  EXPECT_EQ(defId(), IDCANCEL);
  click(4);
  EXPECT_EQ(looks(), "D--");
  SendMessageA(dialog, DM_SETDEFID, IDOK, 0);
  EXPECT_EQ(looks(), "D--");
  EXPECT_EQ(defId(), IDOK);
  click(11);
  EXPECT_EQ(looks(), "-D-");
}

// A control that sends the focus straight back to its parent.
LRESULT CALLBACK FocusBackProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS) {
    SetFocus(GetParent(window));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Dialogs, ControlThatSendsTheFocusBackDoesNotLoop) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = FocusBackProc;
  wc.lpszClassName = "VrFocusBack";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND other =
      CreateWindowExA(0, "Button", "other", WS_POPUP | WS_VISIBLE, 300, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  TemplateBuilder outer(WS_POPUP | WS_VISIBLE, 120, 80, "");
  ASSERT_NE(Make(outer), nullptr);
  TemplateBuilder innerTemplate(WS_CHILD | WS_VISIBLE | DS_CONTROL, 60, 40, "");
  HWND inner = CreateDialogIndirectParamA(nullptr, innerTemplate.Get(), dialog_, RecordingProc, 0);
  ASSERT_NE(inner, nullptr);
  // The control sits in the dialog itself, then in a dialog inside it; each way the
  // focus ends on the control's parent, where the control sent it.
  for (HWND parent : {dialog_, inner}) {
    SCOPED_TRACE(parent == dialog_ ? "in the dialog" : "in the inner dialog");
    HWND back = CreateWindowExA(0, "VrFocusBack", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 20, 10, parent,
                                reinterpret_cast<HMENU>(40), nullptr, nullptr);
    ASSERT_NE(back, nullptr);
    SetFocus(other);
    SetFocus(parent);
    EXPECT_EQ(GetFocus(), parent);
    SendMessageA(dialog_, WM_NEXTDLGCTL, 0, 0);
    EXPECT_EQ(GetFocus(), parent);
    // Activation hands the focus on the same way.
    SetActiveWindow(other);
    SetActiveWindow(dialog_);
    EXPECT_EQ(GetActiveWindow(), dialog_);
    EXPECT_EQ(GetFocus(), parent);
    DestroyWindow(back);
  }
  DestroyWindow(other);
  UnregisterClassA("VrFocusBack", nullptr);
}

// The messages an edit gets, recorded by a subclass.
std::vector<UINT> editMessages;
WNDPROC editProc = nullptr;
LRESULT CALLBACK RecordingEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE || message == EM_SETSEL || message == WM_SETFOCUS) editMessages.push_back(message);
  return CallWindowProcA(editProc, window, message, wParam, lParam);
}

TEST_F(Dialogs, SetFocusAsksTheControlForItsCodeThenSelects) {
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 100, 60, "");
  t.Item(kEdit, "some text", 11, WS_TABSTOP | WS_BORDER, 0, 10, 60, 12)
      .Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 30, 40, 14);
  ASSERT_NE(Make(t), nullptr);
  HWND edit = GetDlgItem(dialog_, 11);
  ASSERT_EQ(GetFocus(), edit);
  editProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingEditProc)));
  auto selection = [&] {
    DWORD from = 99, to = 99;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return std::make_pair(from, to);
  };
  // WM_SETFOCUS to the dialog while the edit has the focus, and SetFocus on the dialog: the
  // edit is asked for its dialog code, then its text is selected whole, and it has the focus.
  const std::vector<UINT> withFocus{WM_GETDLGCODE, EM_SETSEL};
  const std::vector<UINT> focusMoves{WM_GETDLGCODE, EM_SETSEL, WM_SETFOCUS};
  for (bool onDialog : {false, true}) {
    SCOPED_TRACE(onDialog ? "SetFocus on the dialog" : "WM_SETFOCUS with the focus on the edit");
    SendMessageA(edit, EM_SETSEL, 2, 4);
    editMessages.clear();
    if (onDialog) {
      SetFocus(dialog_);
    } else {
      SendMessageA(dialog_, WM_SETFOCUS, 0, 0);
    }
    const std::vector<UINT>& expected = onDialog ? focusMoves : withFocus;
    ASSERT_GE(editMessages.size(), expected.size());
    EXPECT_EQ(std::vector<UINT>(editMessages.begin(), editMessages.begin() + static_cast<long>(expected.size())),
              expected);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(selection(), std::make_pair(DWORD(0), DWORD(9)));
  }
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc));
}

TEST_F(Dialogs, FramedDialogsHaveTheWindowEdge) {
  struct Case {
    DWORD style;
    bool edge;
  } cases[] = {
      {WS_POPUP | WS_CAPTION, true},  // a dialog frame under the caption
      {WS_POPUP | WS_DLGFRAME, true},   {WS_POPUP | WS_THICKFRAME, true}, {WS_POPUP | WS_BORDER | WS_THICKFRAME, true},
      {WS_POPUP | DS_MODALFRAME, true}, {WS_POPUP | WS_BORDER, false},    {WS_POPUP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
    TemplateBuilder t(c.style, 60, 40, "Edge");
    HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ((GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_WINDOWEDGE) != 0, c.edge);
    DestroyWindow(dialog);
  }
}

// What a modal dialog learns of its owner while its loop runs, and what the owner sees.
struct ModalOwnerSeen {
  HWND top = nullptr;
  HWND owner = nullptr;       // the dialog's owner window
  bool topEnabled = true;     // while the dialog's loop runs
  HWND idleFor = nullptr;     // the dialog named by the owner's WM_ENTERIDLE
};
ModalOwnerSeen modalSeen;

LRESULT CALLBACK IdleOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX && modalSeen.idleFor == nullptr) {
    modalSeen.idleFor = reinterpret_cast<HWND>(lParam);
    modalSeen.topEnabled = IsWindowEnabled(modalSeen.top) != FALSE;
    EndDialog(reinterpret_cast<HWND>(lParam), 1);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

INT_PTR CALLBACK OwnerReportingProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    modalSeen.owner = GetWindow(dialog, GW_OWNER);
    // Ends a dialog whose idle message reaches nobody; long enough that a loaded machine
    // goes idle first.
    SetTimer(dialog, 1, 1500, nullptr);
    return TRUE;
  }
  if (message == WM_TIMER) {
    modalSeen.topEnabled = IsWindowEnabled(modalSeen.top) != FALSE;
    EndDialog(dialog, 2);
  }
  return FALSE;
}

// A modal dialog whose owner is a child window belongs to that child's top-level window: the
// top-level window is disabled while it runs, gets WM_ENTERIDLE and is enabled again after;
// without an owner nothing is disabled. The template's WS_CHILD changes none of this.
TEST_F(Dialogs, AModalDialogBelongsToTheTopLevelWindowOfItsOwner) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = IdleOwnerProc;
  wc.lpszClassName = "DialogIdleOwner";
  RegisterClassA(&wc);
  HWND top = CreateWindowExA(0, "DialogIdleOwner", "Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
  HWND child =
      CreateWindowExA(0, "DialogIdleOwner", "", WS_CHILD | WS_VISIBLE, 5, 5, 100, 80, top, nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(child, nullptr);
  struct Case {
    const char* name;
    HWND owner;
    DWORD style;
    bool owned;
  } cases[] = {
      {"child owner, pop-up template", child, WS_POPUP, true},
      {"child owner, child template", child, WS_CHILD, true},
      {"child owner, child pop-up template", child, WS_CHILD | WS_POPUP, true},
      {"top-level owner, child template", top, WS_CHILD, true},
      {"top-level owner, pop-up template", top, WS_POPUP, true},
      {"no owner, pop-up template", nullptr, WS_POPUP, false},
  };
  for (const Case& c : cases) {
    modalSeen = ModalOwnerSeen{};
    modalSeen.top = top;
    TemplateBuilder t(c.style | WS_CAPTION, 60, 30, "Owned");
    INT_PTR answer = DialogBoxIndirectParamA(nullptr, t.Get(), c.owner, OwnerReportingProc, 0);
    EXPECT_EQ(answer, c.owned ? 1 : 2) << c.name;
    EXPECT_EQ(modalSeen.owner, c.owned ? top : nullptr) << c.name;
    EXPECT_EQ(modalSeen.topEnabled, !c.owned) << c.name;
    EXPECT_EQ(modalSeen.idleFor != nullptr, c.owned) << c.name;
    EXPECT_TRUE(IsWindowEnabled(top)) << c.name;
  }
  DestroyWindow(top);
  UnregisterClassA("DialogIdleOwner", nullptr);
}

}  // namespace dialog_test

namespace dialog_test {

// What a modal dialog's procedure heard, in order: a message posted in WM_INITDIALOG and
// whether the dialog showed when it ran, then what the first idle moment found.
std::vector<std::string> modalLog;

INT_PTR CALLBACK PostingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      PostMessageA(dialog, WM_USER + 20, 0, 0);
      return lParam == 0 ? TRUE : FALSE;
    case WM_USER + 20:
      modalLog.push_back(IsWindowVisible(dialog) ? "posted: shown" : "posted: hidden");
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 7);
      return TRUE;
    default: return FALSE;
  }
}

// A modal dialog shows once the messages posted while it was made have run; the focus goes
// to its first control when WM_INITDIALOG answers TRUE and to none of them when it answers
// FALSE, visible template or not.
TEST_F(Dialogs, AModalDialogShowsAfterItsPostedMessagesAndKeepsTheFocusItWasGiven) {
  vrplat::uidriver::Install();
  for (DWORD visible : {DWORD(WS_VISIBLE), DWORD(0)}) {
    for (LPARAM keepFocus : {0, 1}) {
      SCOPED_TRACE(std::to_string(visible) + " " + std::to_string(keepFocus));
      TemplateBuilder t(WS_POPUP | WS_CAPTION | visible, 120, 60, "Posting");
      t.Item(kEdit, "text", 11, WS_TABSTOP | WS_BORDER, 0, 0, 40, 12)
          .Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 60, 0, 40, 14);
      modalLog.clear();
      vrplat::uidriver::AddDialogRule({"Posting", 0},
                                      {vrplat::uidriver::Run([&](HWND d) {
                                         modalLog.push_back(IsWindowVisible(d) ? "idle: shown" : "idle: hidden");
                                         HWND focus = GetFocus();
                                         modalLog.push_back(focus != nullptr && IsChild(d, focus)
                                                                ? "focus: " + std::to_string(GetDlgCtrlID(focus))
                                                                : "focus: none");
                                       }),
                                       vrplat::uidriver::PressButton(IDCANCEL)},
                                      true);
      EXPECT_EQ(7, DialogBoxIndirectParamA(nullptr, t.Get(), nullptr, PostingProc, keepFocus));
      const std::vector<std::string> want = {"posted: hidden", "idle: shown", keepFocus ? "focus: none" : "focus: 11"};
      EXPECT_EQ(want, modalLog);
      vrplat::uidriver::ClearDialogRules();
    }
  }
}

// The messages from WM_USER up that the dialog procedure hears.
std::vector<UINT> userMessages;
INT_PTR CALLBACK UserMessageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER && message < WM_USER + 0x100) userMessages.push_back(message);
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// DM_GETDEFID is WM_USER, a number dialog procedures take for their own: moving the focus
// does not send it, and the default look still follows the focus. Enter asks for it, as
// documented.
TEST_F(Dialogs, MovingTheFocusSendsNoDmGetDefId) {
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 200, 100, "");
  t.Item(kEdit, "", 11, WS_TABSTOP | WS_BORDER, 0, 0, 40, 12)
      .Item(kButton, "Go", 4, BS_PUSHBUTTON | WS_TABSTOP, 50, 0, 40, 14)
      .Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 20, 40, 14);
  userMessages.clear();
  dialog_ = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, UserMessageProc, 0);
  ASSERT_NE(dialog_, nullptr);
  for (int id : {4, 11, IDOK, 4, 11}) {
    SendMessageA(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, id)), TRUE);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
  }
  SendMessageA(dialog_, WM_NEXTDLGCTL, 0, FALSE);
  SendMessageA(dialog_, DM_SETDEFID, 4, 0);  // heard by the procedure, as every message sent
  EXPECT_EQ(std::vector<UINT>{UINT(DM_SETDEFID)}, userMessages);
  EXPECT_EQ(BS_DEFPUSHBUTTON, GetWindowLongA(GetDlgItem(dialog_, 4), GWL_STYLE) & BS_TYPEMASK);
  SendMessageA(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, 11)), TRUE);
  userMessages.clear();
  MSG enter{GetFocus(), WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  IsDialogMessageA(dialog_, &enter);
  EXPECT_EQ(std::vector<UINT>{UINT(DM_GETDEFID)}, userMessages);
}

}  // namespace dialog_test

namespace dialog_test {

// What the windows behind a modal dialog heard while it ran.
struct HeldStill {
  HWND top = nullptr;
  HWND child = nullptr;
  HWND other = nullptr;
  int childPresses = 0;
  int childKeys = 0;
  int otherPaints = 0;
  int stage = 0;
  HWND dialog = nullptr;
  HWND ownerOfDialog = nullptr;
  HWND activeAfter = nullptr;
  HWND frontAfter = nullptr;
};
HeldStill held;

LRESULT CALLBACK HeldWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == held.child && (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)) ++held.childPresses;
  if (window == held.child && (message == WM_KEYDOWN || message == WM_CHAR || message == WM_SYSKEYDOWN)) ++held.childKeys;
  if (window == held.other && message == WM_PAINT) ++held.otherPaints;
  return DefWindowProcA(window, message, wParam, lParam);
}

INT_PTR CALLBACK HoldingProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetWindowPos(dialog, nullptr, 450, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetTimer(dialog, 1, 30, nullptr);
    return TRUE;
  }
  if (message != WM_TIMER) return FALSE;
  if (held.stage++ == 0) {
    // A press on the owner's child and a key while that child holds the focus; another
    // top-level window waits for a paint.
    RECT r;
    GetWindowRect(held.child, &r);
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    // The dialog sits away from the child, so that the press lands on the owner's child.
    SetFocus(held.child);
    vrplat::ui::Key('A', true);
    vrplat::ui::Key('A', false);
    vrplat::ui::Type("b");
    vrplat::ui::MouseButton(x, y, vrplat::ui::kLeftButton, true);
    vrplat::ui::MouseButton(x, y, vrplat::ui::kLeftButton, false);
    InvalidateRect(held.other, nullptr, TRUE);
    return TRUE;
  }
  held.dialog = dialog;
  held.ownerOfDialog = GetWindow(dialog, GW_OWNER);
  held.activeAfter = GetActiveWindow();
  held.frontAfter = GetTopWindow(nullptr);
  KillTimer(dialog, 1);
  EndDialog(dialog, 3);
  return TRUE;
}

// A modal dialog holds its owner still: no press or key reaches the owner or a child of it
// (a press beeps and brings the dialog to the front, active), while other windows are still
// painted from the dialog's loop. Afterwards the owner hears the mouse again.
TEST_F(Dialogs, AModalDialogKeepsInputFromItsOwnerAndLetsPaintsThrough) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = HeldWindowProc;
  wc.lpszClassName = "DialogHeldWindow";
  RegisterClassA(&wc);
  held = HeldStill{};
  held.top = CreateWindowExA(0, "DialogHeldWindow", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
  held.child = CreateWindowExA(0, "DialogHeldWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 120, 40, held.top, nullptr,
                               nullptr, nullptr);
  held.other = CreateWindowExA(0, "DialogHeldWindow", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 10, 200, 150,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(held.top, nullptr);
  ASSERT_NE(held.child, nullptr);
  ASSERT_NE(held.other, nullptr);
  UpdateWindow(held.other);
  held.otherPaints = 0;
  SetActiveWindow(held.top);
  vrplat::headless::TakeBeepLog();
  TemplateBuilder t(WS_POPUP | WS_CAPTION, 60, 30, "Holding");
  INT_PTR answer = DialogBoxIndirectParamA(nullptr, t.Get(), held.child, HoldingProc, 0);
  EXPECT_EQ(answer, 3);
  EXPECT_EQ(held.childPresses, 0);
  EXPECT_EQ(held.childKeys, 0);
  EXPECT_GE(held.otherPaints, 1);
  EXPECT_NE(held.activeAfter, nullptr);
  EXPECT_EQ(held.activeAfter, held.dialog);
  EXPECT_EQ(held.ownerOfDialog, held.top);
  EXPECT_EQ(held.frontAfter, held.activeAfter);
  std::vector<UINT> beeps = vrplat::headless::TakeBeepLog();
  EXPECT_EQ(beeps, std::vector<UINT>{0});

  // Enabled again, the owner's child hears a press.
  RECT r;
  GetWindowRect(held.child, &r);
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  vrplat::ui::MouseButton(x, y, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(x, y, vrplat::ui::kLeftButton, false);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(held.childPresses, 2);
  DestroyWindow(held.other);
  DestroyWindow(held.top);
  UnregisterClassA("DialogHeldWindow", nullptr);
}

}  // namespace dialog_test

namespace dialog_test {

// Ends on its buttons, except on Cancel when the parameter says so; a nonzero parameter of 2
// sets a timer that answers 9 instead.
INT_PTR CALLBACK ButtonsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    if (lParam == 2) SetTimer(dialog, 1, 30, nullptr);
    return TRUE;
  }
  if (message == WM_TIMER) EndDialog(dialog, 9);
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    bool ignoresCancel = GetWindowLongPtrA(dialog, GWLP_USERDATA) != 0;
    if (LOWORD(wParam) != IDCANCEL || !ignoresCancel) EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// With nobody at the screen and no driver watching, a modal dialog that nothing of its own
// will answer ends at once as closing it would, and says what it showed on the error output.
TEST(UnanswerableDialogs, EndAtOnceAsClosedAndSayWhatTheyShowed) {
  ASSERT_NE(getenv("VANDREL_HEADLESS"), nullptr) << "the test runs headless";
  struct Case {
    const char* what;
    std::vector<std::pair<WORD, DWORD>> buttons;  // id and style
    LPARAM param;
    INT_PTR answer;
  };
  const Case cases[] = {
      {"Cancel where there is one", {{IDOK, BS_DEFPUSHBUTTON}, {IDCANCEL, BS_PUSHBUTTON}}, 0, IDCANCEL},
      {"the default button when Cancel does not end it", {{7, BS_DEFPUSHBUTTON}, {IDCANCEL, BS_PUSHBUTTON}}, 1, 7},
      {"OK when nothing ends it", {}, 1, IDOK},
      {"its own timer still answers it", {{IDOK, BS_DEFPUSHBUTTON}}, 2, 9},
  };
  // No driver first; then the driver's answer to a dialog no rule names, which closes a
  // dialog that Cancel does not end the same way, without a word on the error output.
  vrplat::ui::SetModalDialogHook(nullptr, nullptr);
  for (bool driver : {false, true}) {
  if (driver) vrplat::uidriver::SetUnansweredDialogs(vrplat::uidriver::Unanswered::Cancel);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (driver ? " (driver)" : ""));
    TemplateBuilder t(DS_SETFONT | WS_POPUP | WS_CAPTION, 120, 60, "Trouble");
    t.Item(kStatic, "The table is locked.", 10, SS_LEFT, 4, 4, 110, 8);
    t.Item(kStatic, "Try later.", 11, SS_LEFT, 4, 14, 110, 8);
    short x = 4;
    for (const auto& [id, style] : c.buttons) {
      t.Item(kButton, "Button", id, style | WS_TABSTOP, x, 40, 40, 14);
      x += 44;
    }
    testing::internal::CaptureStderr();
    INT_PTR answer = DialogBoxIndirectParamA(nullptr, t.Get(), nullptr, ButtonsProc, c.param);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer);
    if (c.param == 2 || driver)
      EXPECT_EQ(said.find("vandrel: "), std::string::npos) << said;
    else
      EXPECT_NE(said.find("vandrel: Trouble: The table is locked. Try later.\n"), std::string::npos) << said;
  }
  }
}

}  // namespace dialog_test
