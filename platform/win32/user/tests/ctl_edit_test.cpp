// The edit and button controls: selection, replacement with undo, the limit and
// EN_MAXTEXT, the lines of multi-line text, password display, filters and editing keys;
// radio groups, the 3-state cycle and the press-and-release semantics of buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

#include "testsupport/topwindow.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"
#include "uidriver/uidriver.h"

namespace ctl_edit_test {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kParentClass = "VrEditTestParent";

struct Command {
  int id;
  int code;
  bool operator==(const Command& o) const { return id == o.id && code == o.code; }
};
std::ostream& operator<<(std::ostream& out, const Command& c) {
  return out << "{" << c.id << ", 0x" << std::hex << c.code << "}";
}
std::vector<Command> commands;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) commands.push_back({LOWORD(wParam), HIWORD(wParam)});
  return DefWindowProcA(window, message, wParam, lParam);
}

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.registered());
    parent_ = windows_.Make("", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    windows_.Close();
    Keys(0);
  }
  testsupport::TopWindows windows_{kParentClass, ParentProc};
  HWND Make(const char* cls, DWORD style, const char* text = "", int id = 7) {
    HWND control = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 60, parent_,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), kInstance, nullptr);
    EXPECT_NE(control, nullptr);
    commands.clear();
    return control;
  }
  static std::string Text(HWND window) {
    char buffer[256];
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
  }
  static std::pair<DWORD, DWORD> Sel(HWND edit) {
    DWORD from = 0, to = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
  }
  static void Type(HWND edit, const char* text) {
    for (const char* p = text; *p; ++p) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
  }
  // Holds shift and control as the keyboard state shows them.
  static void Keys(unsigned which) {
    BYTE state[256] = {};
    if (which & 1) state[VK_SHIFT] = 0x80;
    if (which & 2) state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
  }
  static void Key(HWND window, UINT key, unsigned held = 0) {
    Keys(held);
    SendMessageA(window, WM_KEYDOWN, key, 1);
    SendMessageA(window, WM_KEYUP, key, 0xC0000001);
    Keys(0);
  }
  HWND parent_ = nullptr;
};

// The first inked pixel of a control's client area (rows first), inside the given inset.
POINT FirstInk(HWND control, int inset) {
  RECT client;
  GetClientRect(control, &client);
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  for (int y = inset; y < client.bottom - inset; ++y)
    for (int x = inset; x < client.right - inset; ++x)
      if (vrplat::uidriver::PixelAt(control, x, y) == ink) return POINT{x, y};
  return POINT{-1, -1};
}

// A plain border is the edit's own: drawn in its client area, with the text two pixels inside
// it; a sunken edge stays in the frame, the text one pixel inside the client area.
TEST_F(Controls, ABorderedEditDrawsItsBorderAndInsetsItsText) {
  HWND plain = Make("EDIT", 0, "Wx");
  HWND bordered = CreateWindowExA(0, "EDIT", "Wx", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 100, 200, 60, parent_,
                                  nullptr, kInstance, nullptr);
  HWND sunken = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "Wx", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 200, 200, 60,
                                parent_, nullptr, kInstance, nullptr);
  ASSERT_NE(nullptr, bordered);
  ASSERT_NE(nullptr, sunken);
  UpdateWindow(parent_);
  RECT client, format, window;
  GetClientRect(bordered, &client);
  GetWindowRect(bordered, &window);
  EXPECT_EQ(200, client.right) << "no frame outside the client area";
  EXPECT_EQ(0, GetWindowLongA(bordered, GWL_STYLE) & WS_BORDER);
  SendMessageA(bordered, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  EXPECT_EQ(2, format.left);
  EXPECT_EQ(2, format.top);
  EXPECT_EQ(198, format.right);
  SendMessageA(sunken, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  EXPECT_EQ(1, format.left);
  EXPECT_EQ(1, format.top);
  EXPECT_NE(0, GetWindowLongA(sunken, GWL_STYLE) & WS_BORDER) << "the sunken edit keeps its style";

  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  EXPECT_EQ(frame, vrplat::uidriver::PixelAt(bordered, 0, 30));
  EXPECT_EQ(frame, vrplat::uidriver::PixelAt(bordered, 199, 30));
  EXPECT_EQ(frame, vrplat::uidriver::PixelAt(bordered, 100, 0));
  EXPECT_EQ(frame, vrplat::uidriver::PixelAt(bordered, 100, 59));
  EXPECT_NE(frame, vrplat::uidriver::PixelAt(bordered, 1, 30));
  POINT a = FirstInk(plain, 0), b = FirstInk(bordered, 1), c = FirstInk(sunken, 0);
  ASSERT_GE(a.x, 0);
  EXPECT_EQ(a.x + 2, b.x) << "the text sits two pixels in from the border's outside";
  EXPECT_EQ(a.y + 2, b.y);
  EXPECT_EQ(a.x + 1, c.x);
  EXPECT_EQ(a.y + 1, c.y);
}

TEST_F(Controls, EditSelection) {
  HWND edit = Make("Edit", ES_AUTOHSCROLL, "Hello world");
  struct Case {
    LONG start, end;
    DWORD from, to;
  };
  const Case cases[] = {
      {2, 5, 2, 5},    {5, 2, 2, 5},    // either order; EM_GETSEL answers it ordered
      {0, -1, 0, 11},  {3, 99, 3, 11},  // -1 and beyond the end: the end
      {-1, 0, 11, 11},                  // -1 start: no selection, the caret stays
  };
  for (const Case& c : cases) {
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    EXPECT_EQ(Sel(edit), std::make_pair(c.from, c.to)) << c.start << "," << c.end;
  }
  EXPECT_EQ(SendMessageA(edit, EM_GETSEL, 0, 0), MAKELRESULT(11, 11));
  // The caret of the focused edit follows the moving end of the selection.
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, 0);
  POINT start{-1, -1};
  ASSERT_TRUE(GetCaretPos(&start));
  SendMessageA(edit, EM_SETSEL, 0, 5);
  POINT moved{-1, -1};
  ASSERT_TRUE(GetCaretPos(&moved));
  EXPECT_GT(moved.x, start.x);
  EXPECT_EQ(moved.y, start.y);
}

TEST_F(Controls, EditReplaceUndoAndNotifications) {
  HWND edit = Make("Edit", ES_AUTOHSCROLL, "Hello world");
  EXPECT_FALSE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
  SendMessageA(edit, EM_SETSEL, 6, 11);
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("there"));
  EXPECT_EQ(Text(edit), "Hello there");
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(11), DWORD(11)));
  EXPECT_EQ(commands, (std::vector<Command>{{7, EN_UPDATE}, {7, EN_CHANGE}}));
  EXPECT_TRUE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
  EXPECT_TRUE(SendMessageA(edit, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(SendMessageA(edit, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(edit), "Hello world");
  EXPECT_TRUE(SendMessageA(edit, EM_UNDO, 0, 0));  // undoing the undo
  EXPECT_EQ(Text(edit), "Hello there");
  SendMessageA(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0));
  // WM_SETTEXT of a single line tells the parent too, and forgets modification and undo.
  commands.clear();
  SetWindowTextA(edit, "new");
  EXPECT_EQ(commands, (std::vector<Command>{{7, EN_UPDATE}, {7, EN_CHANGE}}));
  EXPECT_FALSE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
  // A replacement without undo leaves nothing to undo.
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("x"));
  EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0));
}

TEST_F(Controls, EditLimitAndMaxText) {
  HWND edit = Make("Edit", ES_AUTOHSCROLL);
  SendMessageA(edit, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 5);
  Type(edit, "abcdefg");
  EXPECT_EQ(Text(edit), "abcde");
  std::vector<Command> expected;
  for (int i = 0; i < 5; ++i) {
    expected.push_back({7, EN_UPDATE});
    expected.push_back({7, EN_CHANGE});
  }
  expected.push_back({7, EN_MAXTEXT});
  expected.push_back({7, EN_MAXTEXT});
  EXPECT_EQ(commands, expected);
  // A replacement is cut to what fits.
  SendMessageA(edit, EM_SETSEL, 1, 3);
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("WXYZ"));
  EXPECT_EQ(Text(edit), "aWXde");
  // 0 lifts the limit to the largest.
  SendMessageA(edit, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST_F(Controls, EditLinesOfMultiLineText) {
  HWND edit = Make("Edit", ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, "one\r\ntwo\r\n\r\nfour");
  EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 4);
  struct Line {
    LRESULT index;
    LRESULT length;
    const char* text;
  };
  const Line lines[] = {{0, 3, "one"}, {5, 3, "two"}, {10, 0, ""}, {12, 4, "four"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(i), 0), lines[i].index) << i;
    EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(lines[i].index), 0), lines[i].length) << i;
    EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(lines[i].index), 0), i);
    char buffer[16] = {};
    WORD size = sizeof buffer;
    memcpy(buffer, &size, sizeof size);
    LRESULT copied = SendMessageA(edit, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(copied, lines[i].length);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(copied)), lines[i].text);
  }
  EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 4, 0), -1);
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, 7, 0), 1);
  // -1: the caret's line.
  SendMessageA(edit, EM_SETSEL, 13, 13);
  EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 12);
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 3);
  // Enter types a line break, and the count follows.
  Type(edit, "\r");
  EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 5);
  EXPECT_EQ(Text(edit), "one\r\ntwo\r\n\r\nf\r\nour");
  // A multi-line edit's WM_SETTEXT does not notify.
  commands.clear();
  SetWindowTextA(edit, "x");
  EXPECT_TRUE(commands.empty());
  // A single line has one line, however the text reads.
  HWND single = Make("Edit", 0, "a");
  EXPECT_EQ(SendMessageA(single, EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageA(single, EM_LINEINDEX, 1, 0), -1);
}

// The text as the memory object of EM_GETHANDLE holds it.
std::string Locked(HLOCAL buffer) {
  const char* data = static_cast<const char*>(LocalLock(buffer));
  if (data == nullptr) return "<not locked>";
  std::string text = data;
  LocalUnlock(buffer);
  return text;
}

TEST_F(Controls, EditTextHandleIsLockableLocalMemory) {
  HWND edit = Make("Edit", ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, "Hello");
  auto buffer = reinterpret_cast<HLOCAL>(SendMessageA(edit, EM_GETHANDLE, 0, 0));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(Locked(buffer), "Hello");
  EXPECT_GE(LocalSize(buffer), 6u);
  // The object follows the control's text, growing with it; the handle stays.
  SetWindowTextA(edit, "A longer text than the first one");
  EXPECT_EQ(reinterpret_cast<HLOCAL>(SendMessageA(edit, EM_GETHANDLE, 0, 0)), buffer);
  EXPECT_EQ(Locked(buffer), "A longer text than the first one");
  SendMessageA(edit, EM_SETSEL, 0, 0);
  Type(edit, "Z");
  EXPECT_EQ(Locked(buffer), "ZA longer text than the first one");
  // Text the caller writes into it (made larger first) is the control's from its next
  // message on: lines, length and selection follow.
  SendMessageA(edit, EM_SETSEL, 20, 30);
  ASSERT_EQ(LocalReAlloc(buffer, 64, LMEM_MOVEABLE), buffer);
  char* data = static_cast<char*>(LocalLock(buffer));
  ASSERT_NE(data, nullptr);
  strcpy(data, "one\r\ntwo\r\nthree");
  LocalUnlock(buffer);
  EXPECT_EQ(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0), 15);
  EXPECT_EQ(Text(edit), "one\r\ntwo\r\nthree");
  EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(15), DWORD(15)));
  // A text without its terminator ends at the object's end.
  data = static_cast<char*>(LocalLock(buffer));
  const SIZE_T filled = LocalSize(buffer);  // before the control takes the text up and grows it
  memset(data, 'x', filled);
  LocalUnlock(buffer);
  EXPECT_EQ(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(filled));

  // EM_SETHANDLE: the control takes a new object (the old one is the caller's to free),
  // clears the undo and modified states and edits in the new object.
  SetWindowTextA(edit, "before");
  Type(edit, "!");
  ASSERT_TRUE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
  HLOCAL fresh = LocalAlloc(LMEM_MOVEABLE, 16);
  ASSERT_NE(fresh, nullptr);
  strcpy(static_cast<char*>(LocalLock(fresh)), "Fresh");
  LocalUnlock(fresh);
  LocalFree(reinterpret_cast<HLOCAL>(SendMessageA(edit, EM_GETHANDLE, 0, 0)));
  SendMessageA(edit, EM_SETHANDLE, reinterpret_cast<WPARAM>(fresh), 0);
  EXPECT_EQ(Text(edit), "Fresh");
  EXPECT_FALSE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
  EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0));
  EXPECT_EQ(Sel(edit), std::make_pair(DWORD(0), DWORD(0)));
  EXPECT_EQ(reinterpret_cast<HLOCAL>(SendMessageA(edit, EM_GETHANDLE, 0, 0)), fresh);
  Type(edit, "So ");
  EXPECT_EQ(Locked(fresh), "So Fresh");
  // Handles that name no memory object are ignored.
  SendMessageA(edit, EM_SETHANDLE, 0, 0);
  SendMessageA(edit, EM_SETHANDLE, 0x12345678, 0);
  EXPECT_EQ(Text(edit), "So Fresh");
  // The control's object goes with the control.
  DestroyWindow(edit);
  EXPECT_EQ(LocalFlags(fresh), UINT(LMEM_INVALID_HANDLE));

  // A single line has no such object.
  HWND single = Make("Edit", 0, "one line");
  EXPECT_EQ(SendMessageA(single, EM_GETHANDLE, 0, 0), 0);
}

TEST_F(Controls, EditWrapsMultiLineTextAtWords) {
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 60, 100, parent_,
                              reinterpret_cast<HMENU>(7), kInstance, nullptr);
  ASSERT_NE(edit, nullptr);
  const std::string text = "one two three four five six seven eight";
  SetWindowTextA(edit, text.c_str());
  LRESULT lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 2);
  // Soft breaks come after a blank, and the lines cover the text without gaps.
  LRESULT covered = 0;
  for (LRESULT i = 0; i < lines; ++i) {
    LRESULT start = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
    EXPECT_EQ(start, covered) << i;
    if (i > 0) {
      EXPECT_EQ(text[static_cast<size_t>(start - 1)], ' ') << i;
    }
    covered = start + SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
  }
  EXPECT_EQ(covered, static_cast<LRESULT>(text.size()));
  // The text itself has no breaks added.
  EXPECT_EQ(Text(edit), text);
}

TEST_F(Controls, EditPasswordAndFilters) {
  HWND password = Make("Edit", ES_PASSWORD, "secret");
  EXPECT_EQ(SendMessageA(password, EM_GETPASSWORDCHAR, 0, 0), '*');
  SendMessageA(password, EM_SETPASSWORDCHAR, '#', 0);
  EXPECT_EQ(SendMessageA(password, EM_GETPASSWORDCHAR, 0, 0), '#');
  EXPECT_EQ(Text(password), "secret");  // the text itself is kept
  SendMessageA(password, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_EQ(GetWindowLongA(password, GWL_STYLE) & ES_PASSWORD, 0);
  HWND plain = Make("Edit", 0, "x");
  EXPECT_EQ(SendMessageA(plain, EM_GETPASSWORDCHAR, 0, 0), 0);

  HWND number = Make("Edit", ES_NUMBER);
  Type(number, "1a2-3");
  EXPECT_EQ(Text(number), "123");
  HWND upper = Make("Edit", ES_UPPERCASE, "mixed");
  EXPECT_EQ(Text(upper), "MIXED");
  Type(upper, "ab\xE9");
  EXPECT_EQ(Text(upper), "AB\xC9MIXED");
  HWND lower = Make("Edit", ES_LOWERCASE);
  Type(lower, "AbC");
  EXPECT_EQ(Text(lower), "abc");
  // Read-only: typing does nothing, the program still sets text.
  HWND readOnly = Make("Edit", ES_READONLY, "fixed");
  Type(readOnly, "zz");
  EXPECT_EQ(Text(readOnly), "fixed");
  SendMessageA(readOnly, EM_SETREADONLY, FALSE, 0);
  SendMessageA(readOnly, EM_SETSEL, 5, 5);
  Type(readOnly, "!");
  EXPECT_EQ(Text(readOnly), "fixed!");
  EXPECT_EQ(GetWindowLongA(readOnly, GWL_STYLE) & ES_READONLY, 0);
}

TEST_F(Controls, EditClipboard) {
  HWND edit = Make("Edit", ES_AUTOHSCROLL, "copy this");
  SendMessageA(edit, EM_SETSEL, 5, 9);
  SendMessageA(edit, WM_CUT, 0, 0);
  EXPECT_EQ(Text(edit), "copy ");
  SendMessageA(edit, WM_PASTE, 0, 0);
  SendMessageA(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "copy thisthis");
  // The clipboard holds CF_TEXT for every program.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "this");
  GlobalUnlock(data);
  CloseClipboard();
  // A password is never copied, and a read-only edit takes no paste.
  HWND password = Make("Edit", ES_PASSWORD, "hidden");
  SendMessageA(password, EM_SETSEL, 0, -1);
  SendMessageA(password, WM_COPY, 0, 0);
  SendMessageA(password, WM_CUT, 0, 0);
  EXPECT_EQ(Text(password), "hidden");
  HWND readOnly = Make("Edit", ES_READONLY, "ro");
  SendMessageA(readOnly, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(readOnly), "ro");
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SendMessageA(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "this");
}

TEST_F(Controls, EditKeys) {
  HWND edit = Make("Edit", ES_AUTOHSCROLL, "alpha beta gamma");
  SendMessageA(edit, EM_SETSEL, 0, 0);
  struct Case {
    UINT key;
    unsigned held;  // 1 shift, 2 control
    DWORD from, to;
  };
  const Case cases[] = {
      {VK_RIGHT, 0, 1, 1},  {VK_RIGHT, 2, 6, 6},  // a word to the right
      {VK_RIGHT, 3, 6, 11}, {VK_LEFT, 1, 6, 10},  // shift extends, and shrinks
      {VK_LEFT, 0, 6, 6},                         // the left end of the selection
      {VK_END, 1, 6, 16},   {VK_HOME, 0, 0, 0},  {VK_LEFT, 2, 0, 0},
  };
  for (const Case& c : cases) {
    Key(edit, c.key, c.held);
    EXPECT_EQ(Sel(edit), std::make_pair(c.from, c.to)) << "key 0x" << std::hex << c.key << " held " << c.held;
  }
  // Delete and Backspace, alone and over a selection.
  Key(edit, VK_DELETE);
  EXPECT_EQ(Text(edit), "lpha beta gamma");
  SendMessageA(edit, EM_SETSEL, 4, 9);
  Type(edit, "\b");
  EXPECT_EQ(Text(edit), "lpha gamma");
  Type(edit, "\b");
  EXPECT_EQ(Text(edit), "lph gamma");
  // Ctrl+Z undoes the last change.
  Type(edit, "\x1A");
  EXPECT_EQ(Text(edit), "lpha gamma");
}

// ---------------------------------------------------------------------------------------
// Buttons.

TEST_F(Controls, AutoRadioGroupExclusion) {
  HWND a = Make("Button", BS_AUTORADIOBUTTON | WS_GROUP, "a", 1);
  HWND b = Make("Button", BS_AUTORADIOBUTTON, "b", 2);
  HWND c = Make("Button", BS_AUTORADIOBUTTON, "c", 3);
  HWND other = Make("Button", BS_AUTORADIOBUTTON | WS_GROUP, "other", 4);
  SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
  commands.clear();
  SendMessageA(c, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
  EXPECT_EQ(commands, (std::vector<Command>{{3, BN_CLICKED}}));
  // The checked radio button holds the group's tab stop.
  EXPECT_NE(GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP, 0);
  EXPECT_EQ(GetWindowLongA(a, GWL_STYLE) & WS_TABSTOP, 0);
  // A plain radio button does not check itself; its owner does.
  HWND manual = Make("Button", BS_RADIOBUTTON | WS_GROUP, "m", 5);
  SendMessageA(manual, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(commands.back(), (Command{5, BN_CLICKED}));
}

TEST_F(Controls, CheckBoxStates) {
  HWND three = Make("Button", BS_AUTO3STATE, "3");
  std::vector<LRESULT> states;
  for (int i = 0; i < 4; ++i) {
    SendMessageA(three, BM_CLICK, 0, 0);
    states.push_back(SendMessageA(three, BM_GETCHECK, 0, 0));
  }
  EXPECT_EQ(states, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED}));
  HWND two = Make("Button", BS_AUTOCHECKBOX, "2");
  SendMessageA(two, BM_CLICK, 0, 0);
  SendMessageA(two, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // A push button has no check state.
  HWND push = Make("Button", BS_PUSHBUTTON, "p");
  SendMessageA(push, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageA(push, BM_GETCHECK, 0, 0), 0);
}

TEST_F(Controls, ButtonPressAndRelease) {
  HWND check = Make("Button", BS_AUTOCHECKBOX, "c");
  SetFocus(check);
  commands.clear();
  // The space bar presses; the click comes with its release.
  SendMessageA(check, WM_KEYDOWN, VK_SPACE, 1);
  EXPECT_NE(SendMessageA(check, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendMessageA(check, WM_KEYUP, VK_SPACE, 0xC0000001);
  EXPECT_EQ(SendMessageA(check, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  EXPECT_EQ(commands, (std::vector<Command>{{7, BN_CLICKED}}));
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_NE(SendMessageA(check, BM_GETSTATE, 0, 0) & BST_FOCUS, 0);
  // The mouse: a press released outside the button is no click.
  HWND push = Make("Button", BS_PUSHBUTTON, "p", 8);
  SendMessageA(push, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(GetCapture(), push);
  SendMessageA(push, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 5));
  EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  SendMessageA(push, WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessageA(push, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(push, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(commands, (std::vector<Command>{{8, BN_CLICKED}}));
  // Losing the focus while pressed cancels the press.
  commands.clear();
  SendMessageA(push, WM_KEYDOWN, VK_SPACE, 1);
  SetFocus(check);
  SendMessageA(push, WM_KEYUP, VK_SPACE, 0xC0000001);
  EXPECT_TRUE(commands.empty());
  // Disabled buttons ignore BM_CLICK.
  EnableWindow(push, FALSE);
  SendMessageA(push, BM_CLICK, 0, 0);
  EXPECT_TRUE(commands.empty());
}

TEST_F(Controls, ButtonStylesAndOwnerDraw) {
  // BM_SETSTYLE changes the kind, and with it the dialog code.
  HWND push = Make("Button", BS_PUSHBUTTON, "p");
  EXPECT_EQ(SendMessageA(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
  SendMessageA(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(GetWindowLongA(push, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(SendMessageA(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  struct Code {
    DWORD style;
    LRESULT code;
  };
  const Code codes[] = {
      {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON}, {BS_GROUPBOX, DLGC_STATIC}, {BS_AUTOCHECKBOX, DLGC_BUTTON}};
  for (const Code& c : codes) {
    HWND button = Make("Button", c.style, "x");
    EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), c.code) << c.style;
  }
  // A push-like check box keeps its check state.
  HWND pushLike = Make("Button", BS_AUTOCHECKBOX | BS_PUSHLIKE, "pl");
  SendMessageA(pushLike, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(pushLike, BM_GETCHECK, 0, 0), BST_CHECKED);
  // An owner-drawn button is drawn by its parent; its clicks are clicks as any.
  HWND owner = Make("Button", BS_OWNERDRAW, "od", 9);
  SendMessageA(owner, BM_CLICK, 0, 0);
  EXPECT_EQ(commands, (std::vector<Command>{{9, BN_CLICKED}}));
}

TEST_F(Controls, StaticsAnswer) {
  HWND text = Make("Static", SS_LEFT, "&Label", 11);
  EXPECT_EQ(SendMessageA(text, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  EXPECT_EQ(SendMessageA(text, WM_NCHITTEST, 0, 0), HTTRANSPARENT);  // clicks go through
  SendMessageA(text, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_TRUE(commands.empty());
  HWND notify = Make("Static", SS_LEFT | SS_NOTIFY, "n", 12);
  SendMessageA(notify, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessageA(notify, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  EXPECT_EQ(commands, (std::vector<Command>{{12, STN_CLICKED}, {12, STN_DBLCLK}}));
  // An image must fit the style: a bitmap for SS_BITMAP, an icon for SS_ICON.
  HWND picture = Make("Static", SS_BITMAP, "");
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  EXPECT_EQ(SendMessageA(picture, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(bitmap)), 0);
  EXPECT_EQ(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  EXPECT_EQ(SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
  EXPECT_EQ(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
  EXPECT_EQ(SendMessageA(text, STM_SETICON, reinterpret_cast<WPARAM>(bitmap), 0), 0);
  DestroyWindow(picture);
  DeleteObject(bitmap);
}

TEST_F(Controls, ScrollBarNumbers) {
  HWND bar = Make("ScrollBar", SBS_HORZ);
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 95, 0};
  // The position stays within min .. max - page + 1.
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, FALSE), 91);
  SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
  EXPECT_EQ(got.nMin, 0);
  EXPECT_EQ(got.nMax, 100);
  EXPECT_EQ(got.nPage, 10u);
  EXPECT_EQ(got.nPos, 91);
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 5, FALSE), 91);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 5);
  EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 5);
  int low = -1, high = -1;
  EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &low, &high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  // A window's own bars: absent until set.
  EXPECT_FALSE(GetScrollInfo(parent_, SB_VERT, &got));
  EXPECT_TRUE(SetScrollRange(parent_, SB_VERT, 0, 50, FALSE));
  EXPECT_NE(GetWindowLongA(parent_, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_EQ(SetScrollPos(parent_, SB_VERT, 60, FALSE), 0);
  EXPECT_EQ(GetScrollPos(parent_, SB_VERT), 50);
  EXPECT_EQ(SetScrollInfo(bar, 7, &info, FALSE), 0);  // no such bar
}

TEST_F(Controls, EnableScrollBarBothWaysEnablesTheControlWindow) {
  HWND bar = Make("ScrollBar", SBS_HORZ);
  struct Step {
    UINT arrows;
    BOOL result;  // FALSE: nothing changed
    bool windowEnabled;
  } steps[] = {
      {ESB_DISABLE_BOTH, TRUE, false}, {ESB_DISABLE_BOTH, FALSE, false}, {ESB_ENABLE_BOTH, TRUE, true},
      {ESB_DISABLE_LTUP, TRUE, true},  // one arrow: the window stays enabled
      {ESB_DISABLE_RTDN, TRUE, true},  {ESB_DISABLE_BOTH, TRUE, false},  {ESB_ENABLE_BOTH, TRUE, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "arrows " << step.arrows);
    EXPECT_EQ(EnableScrollBar(bar, SB_CTL, step.arrows), step.result);
    EXPECT_EQ(IsWindowEnabled(bar) != FALSE, step.windowEnabled);
  }
  // A window's own bar: the window itself stays enabled.
  ASSERT_TRUE(SetScrollRange(parent_, SB_HORZ, 0, 50, FALSE));
  EXPECT_TRUE(EnableScrollBar(parent_, SB_HORZ, ESB_DISABLE_BOTH));
  EXPECT_TRUE(IsWindowEnabled(parent_));
}

std::vector<std::pair<UINT, int>> scrolls;
LRESULT CALLBACK ScrollParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HSCROLL || message == WM_VSCROLL) scrolls.push_back({message, LOWORD(wParam)});
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Controls, ScrollBarKeysAndClicksGiveScrollCodes) {
  SetWindowLongPtrA(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScrollParentProc));
  HWND bar = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 16, 200, parent_,
                             reinterpret_cast<HMENU>(3), kInstance, nullptr);
  ASSERT_NE(bar, nullptr);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 100, 10, 50, 0};
  SetScrollInfo(bar, SB_CTL, &info, FALSE);
  scrolls.clear();
  for (UINT key : {VK_UP, VK_NEXT, VK_HOME}) SendMessageA(bar, WM_KEYDOWN, key, 0);
  SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 2));    // the up arrow
  SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 190));  // the down arrow
  SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 30));   // the shaft above the thumb
  std::vector<std::pair<UINT, int>> expected = {
      {WM_VSCROLL, SB_LINEUP},   {WM_VSCROLL, SB_ENDSCROLL}, {WM_VSCROLL, SB_PAGEDOWN}, {WM_VSCROLL, SB_ENDSCROLL},
      {WM_VSCROLL, SB_TOP},      {WM_VSCROLL, SB_ENDSCROLL}, {WM_VSCROLL, SB_LINEUP},   {WM_VSCROLL, SB_ENDSCROLL},
      {WM_VSCROLL, SB_LINEDOWN}, {WM_VSCROLL, SB_ENDSCROLL}, {WM_VSCROLL, SB_PAGEUP},   {WM_VSCROLL, SB_ENDSCROLL},
  };
  EXPECT_EQ(scrolls, expected);
  SetWindowLongPtrA(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ParentProc));
}

// The client position of a character (EM_POSFROMCHAR), as a point.
POINT PosOf(HWND edit, size_t index) {
  LRESULT at = SendMessageA(edit, EM_POSFROMCHAR, index, 0);
  return POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
}

TEST_F(Controls, EditPositionsAndCharactersAtPoints) {
  HWND edit = Make("Edit", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, "ab\r\ncd\r\n\r\nlast");
  SendMessageA(edit, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(5, 0));
  POINT a = PosOf(edit, 0), b = PosOf(edit, 1), c = PosOf(edit, 4), last = PosOf(edit, 10);
  EXPECT_EQ(a.x, 5);  // the left margin
  EXPECT_EQ(a.y, 0);
  EXPECT_GT(b.x, a.x);
  EXPECT_EQ(c.x, a.x);
  const int lineHeight = c.y;
  EXPECT_GT(lineHeight, 0);
  EXPECT_EQ(last.y, 3 * lineHeight);
  // The line break's position is just after the line's last character.
  EXPECT_GT(PosOf(edit, 2).x, b.x);
  EXPECT_EQ(PosOf(edit, 2).y, 0);
  // Past the last character: -1.
  EXPECT_EQ(SendMessageA(edit, EM_POSFROMCHAR, 14, 0), -1);
  EXPECT_EQ(SendMessageA(edit, EM_POSFROMCHAR, 99, 0), -1);
  // Each character's cell gives the character back, with its line.
  for (size_t i : {0u, 1u, 4u, 5u, 10u, 13u}) {
    POINT p = PosOf(edit, i);
    LRESULT hit = SendMessageA(edit, EM_CHARFROMPOS, 0, MAKELPARAM(p.x + 1, p.y + 1));
    EXPECT_EQ(LOWORD(hit), i) << i;
    EXPECT_EQ(HIWORD(hit), SendMessageA(edit, EM_LINEFROMCHAR, i, 0)) << i;
  }
  // Right of a line: its end; below the text: the last line; left of it: its start.
  EXPECT_EQ(SendMessageA(edit, EM_CHARFROMPOS, 0, MAKELPARAM(190, 1)), MAKELRESULT(2, 0));
  EXPECT_EQ(SendMessageA(edit, EM_CHARFROMPOS, 0, MAKELPARAM(6, 59)), MAKELRESULT(10, 3));
  EXPECT_EQ(SendMessageA(edit, EM_CHARFROMPOS, 0, MAKELPARAM(0, lineHeight + 1)), MAKELRESULT(4, 1));
  // A single line answers line 0.
  HWND single = Make("Edit", ES_AUTOHSCROLL, "xyz");
  POINT z = PosOf(single, 2);
  EXPECT_EQ(SendMessageA(single, EM_CHARFROMPOS, 0, MAKELPARAM(z.x + 1, 1)), MAKELRESULT(2, 0));
  EXPECT_EQ(SendMessageA(single, EM_POSFROMCHAR, 3, 0), -1);
}

// The formatting rectangle of a multi-line edit is a whole number of lines of its current font
// high, whether the edit made it or EM_SETRECT gave it.
TEST_F(Controls, EditFormattingRectangle) {
  HWND probe = Make("Edit", ES_MULTILINE | ES_AUTOVSCROLL, "a\r\nb");
  const int line = PosOf(probe, 3).y;
  ASSERT_GT(line, 0);
  ASSERT_NE(60 % line, 0) << "the fixture wants a height that is no whole number of lines";
  HWND edit = Make("Edit", ES_MULTILINE | ES_AUTOVSCROLL, "one two three four five six");
  RECT rect{};
  SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 200);
  EXPECT_EQ(rect.bottom, 60 / line * line);
  LRESULT wideLines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
  // A narrower rectangle: the text wraps at its width and starts at its corner.
  RECT narrow{10, 4, 60, 56};
  SendMessageA(edit, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&narrow));
  narrow.bottom = 4 + 52 / line * line;
  SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  EXPECT_TRUE(EqualRect(&rect, &narrow));
  EXPECT_GT(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), wideLines);
  EXPECT_EQ(PosOf(edit, 0).x, 10);
  EXPECT_EQ(PosOf(edit, 0).y, 4);
  LRESULT hit = SendMessageA(edit, EM_CHARFROMPOS, 0, MAKELPARAM(11, 5));
  EXPECT_EQ(LOWORD(hit), 0);
  // A turned-over rectangle is refused; null goes back to the client area.
  RECT bad{50, 0, 10, 20};
  SendMessageA(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&bad));
  SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  EXPECT_TRUE(EqualRect(&rect, &narrow));
  SendMessageA(edit, EM_SETRECT, 0, 0);
  SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 200);
  EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), wideLines);
  // A new font: whole lines of that font.
  HFONT big = CreateFontA(-25, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  SendMessageA(probe, WM_SETFONT, reinterpret_cast<WPARAM>(big), FALSE);
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(big), FALSE);
  const int bigLine = PosOf(probe, 3).y;
  ASSERT_GT(bigLine, line);
  SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(rect.bottom, 60 / bigLine * bigLine);
  DestroyWindow(edit);
  DestroyWindow(probe);
  DeleteObject(big);
}

TEST_F(Controls, MultiLineEditWithoutAutoVScrollHoldsWhatItShows) {
  // The height of two lines and a half: two lines fit.
  HWND probe = Make("Edit", ES_MULTILINE | ES_AUTOVSCROLL, "a\r\nb");
  const int lineHeight = PosOf(probe, 3).y;
  ASSERT_GT(lineHeight, 0);
  for (DWORD style : {DWORD(0), DWORD(ES_AUTOVSCROLL)}) {
    HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | style, 0, 0, 100,
                                lineHeight * 5 / 2, parent_, reinterpret_cast<HMENU>(9), kInstance, nullptr);
    commands.clear();
    Type(edit, "a\rb\rc");
    if (style == 0) {
      EXPECT_EQ(Text(edit), "a\r\nbc");  // the third line break is refused, "c" still fits
      EXPECT_NE(std::find(commands.begin(), commands.end(), Command{9, EN_MAXTEXT}), commands.end());
      // A paste of several lines keeps the part that fits, never half a line break.
      SetWindowTextA(edit, "");
      SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("x\r\ny\r\nz"));
      EXPECT_EQ(Text(edit), "x\r\ny");
    } else {
      EXPECT_EQ(Text(edit), "a\r\nb\r\nc");
      EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);  // scrolled to the caret
    }
    DestroyWindow(edit);
  }
}

TEST_F(Controls, MultiLineEditScrollsSidewaysWithoutWordWrap) {
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 0,
                              0, 50, 60, parent_, reinterpret_cast<HMENU>(9), kInstance, nullptr);
  commands.clear();
  Type(edit, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 1);  // no wrapping
  EXPECT_LT(PosOf(edit, 0).x, 0);                           // scrolled to keep the caret in view
  EXPECT_NE(std::find(commands.begin(), commands.end(), Command{9, EN_HSCROLL}), commands.end());
  // EM_LINESCROLL moves sideways by characters, within the text.
  SendMessageA(edit, EM_LINESCROLL, static_cast<WPARAM>(-1000), 0);
  EXPECT_EQ(PosOf(edit, 0).x, 0);
  SendMessageA(edit, EM_LINESCROLL, 2, 0);
  int twoChars = -PosOf(edit, 0).x;
  EXPECT_GT(twoChars, 0);
  SendMessageA(edit, EM_LINESCROLL, 1000, 0);
  POINT end = PosOf(edit, 25);
  EXPECT_LE(end.x, 50);  // no further than the end of the widest line
  EXPECT_GT(end.x, 0);
  // A wrapping edit does not scroll sideways.
  HWND wraps = Make("Edit", ES_MULTILINE | ES_AUTOVSCROLL, "abc");
  EXPECT_EQ(SendMessageA(wraps, EM_LINESCROLL, 5, 0), TRUE);
  EXPECT_EQ(PosOf(wraps, 0).x, 0);
}

TEST_F(Controls, EditScrollByLinesAndPages) {
  std::string text = "0";
  for (char c = '1'; c <= '9'; ++c) text += std::string("\r\n") + c;
  HWND edit = Make("Edit", ES_MULTILINE | ES_AUTOVSCROLL, text.c_str());
  const int lineHeight = PosOf(edit, 3).y;
  ASSERT_GT(lineHeight, 0);
  const int page = 60 / lineHeight;
  ASSERT_GE(page, 2);
  ASSERT_LE(page, 4);
  struct Case {
    WPARAM code;
    int moved;
    int first;
  };
  const Case cases[] = {
      {SB_LINEUP, 0, 0},
      {SB_LINEDOWN, 1, 1},
      {SB_PAGEDOWN, page, 1 + page},
      {SB_PAGEDOWN, 10 - page - (1 + page), 10 - page},  // no further than the last page
      {SB_LINEDOWN, 0, 10 - page},
      {SB_LINEUP, -1, 9 - page},
      {SB_PAGEUP, -page, 9 - 2 * page},
      {SB_PAGEUP, -(9 - 2 * page), 0},
  };
  for (const Case& c : cases) {
    LRESULT result = SendMessageA(edit, EM_SCROLL, c.code, 0);
    EXPECT_EQ(static_cast<short>(LOWORD(result)), c.moved) << c.code;
    EXPECT_EQ(HIWORD(result), TRUE);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), c.first) << c.code;
  }
  EXPECT_EQ(SendMessageA(edit, EM_SCROLL, SB_THUMBTRACK, 0), FALSE);
  // EM_LINESCROLL may bring the last line to the top, and stops there.
  EXPECT_EQ(SendMessageA(edit, EM_LINESCROLL, 0, 100), TRUE);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 9);
  EXPECT_EQ(PosOf(edit, text.size() - 1).y, 0);
  SendMessageA(edit, EM_LINESCROLL, 0, -3);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 6);
  // A single line does neither.
  HWND single = Make("Edit", 0, "x");
  EXPECT_EQ(SendMessageA(single, EM_SCROLL, SB_LINEDOWN, 0), FALSE);
  EXPECT_EQ(SendMessageA(single, EM_LINESCROLL, 0, 1), FALSE);
}

TEST_F(Controls, EditTabStops) {
  HWND edit = Make("Edit", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, "a\tb\tc");
  auto stopsAt = [&](std::vector<int> stops) {
    EXPECT_EQ(SendMessageA(edit, EM_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data())), TRUE);
    return std::make_pair(PosOf(edit, 2).x, PosOf(edit, 4).x);
  };
  // Dialog units: a quarter of the average character width each.
  auto every32 = stopsAt({32});
  auto every64 = stopsAt({64});
  auto two = stopsAt({8, 40});
  EXPECT_GT(every32.first, PosOf(edit, 1).x);
  EXPECT_EQ(every32.second, 2 * every32.first);
  EXPECT_EQ(every64.first, 2 * every32.first);
  EXPECT_EQ(two.first, every32.first / 4);
  EXPECT_EQ(two.second, every32.first * 5 / 4);
  // None: every 32.
  EXPECT_EQ(SendMessageA(edit, EM_SETTABSTOPS, 0, 0), TRUE);
  EXPECT_EQ(PosOf(edit, 2).x, every32.first);
  // Refused: a missing array, stops out of order, a single-line edit.
  int backwards[] = {40, 8};
  EXPECT_EQ(SendMessageA(edit, EM_SETTABSTOPS, 1, 0), FALSE);
  EXPECT_EQ(SendMessageA(edit, EM_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(backwards)), FALSE);
  EXPECT_EQ(PosOf(edit, 2).x, every32.first);
  HWND single = Make("Edit", 0, "a\tb");
  EXPECT_EQ(SendMessageA(single, EM_SETTABSTOPS, 0, 0), FALSE);
}

TEST_F(Controls, ButtonsShowTheirPictures) {
  // A red 16x16 bitmap and a blue 16x16 icon.
  std::vector<DWORD> red(16 * 16, 0x00FF0000u), blue(16 * 16, 0x000000FFu);
  HBITMAP bitmap = CreateBitmap(16, 16, 1, 32, red.data());
  ASSERT_NE(bitmap, nullptr);
  std::vector<BYTE> opaque(16 * 2, 0);
  HICON icon = CreateIcon(kInstance, 16, 16, 1, 32, opaque.data(), reinterpret_cast<const BYTE*>(blue.data()));
  ASSERT_NE(icon, nullptr);
  auto pixel = [](HWND button, int x, int y) {
    UpdateWindow(button);
    return vrplat::ui::ReadPixel(button, x, y);
  };
  struct Case {
    DWORD style;
    WPARAM type;
    HANDLE image;
    POINT probe;  // in a 200x60 button
    COLORREF expected;
  };
  const Case cases[] = {
      {BS_PUSHBUTTON | BS_BITMAP, IMAGE_BITMAP, bitmap, {100, 30}, RGB(255, 0, 0)},  // centred
      {BS_PUSHBUTTON | BS_ICON, IMAGE_ICON, icon, {100, 30}, RGB(0, 0, 255)},
      {BS_PUSHBUTTON | BS_BITMAP | BS_LEFT | BS_TOP, IMAGE_BITMAP, bitmap, {8, 8}, RGB(255, 0, 0)},
      {BS_AUTOCHECKBOX | BS_BITMAP, IMAGE_BITMAP, bitmap, {13 + 4 + 8, 30}, RGB(255, 0, 0)},  // beside the box
  };
  for (const Case& c : cases) {
    HWND button = Make("Button", c.style, "Text");
    EXPECT_EQ(SendMessageA(button, BM_SETIMAGE, c.type, reinterpret_cast<LPARAM>(c.image)), 0);
    EXPECT_EQ(pixel(button, c.probe.x, c.probe.y), c.expected) << std::hex << c.style;
    DestroyWindow(button);
  }
  // Without BS_BITMAP the text is shown and the picture is only kept.
  HWND plain = Make("Button", BS_PUSHBUTTON, "Text");
  SendMessageA(plain, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  EXPECT_NE(pixel(plain, 100, 30), RGB(255, 0, 0));
  // BM_GETIMAGE answers for the type asked; a wrong type is refused and changes nothing.
  EXPECT_EQ(SendMessageA(plain, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
  EXPECT_EQ(SendMessageA(plain, BM_GETIMAGE, IMAGE_ICON, 0), 0);
  EXPECT_EQ(SendMessageA(plain, BM_SETIMAGE, 7, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessageA(plain, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
  // The previous picture comes back; the button does not own it.
  EXPECT_EQ(SendMessageA(plain, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)),
            reinterpret_cast<LRESULT>(bitmap));
  EXPECT_EQ(SendMessageA(plain, BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
  DestroyWindow(plain);
  BITMAP info{};
  EXPECT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
  DeleteObject(bitmap);
  DestroyIcon(icon);
}

}  // namespace ctl_edit_test
