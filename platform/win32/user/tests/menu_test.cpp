// Menus: items and their information, search by command into submenus, templates, the
// system menu, the menu bar and the popup menu loop answered by the driver's hook.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"
#include "../menubar.h"

namespace menu_test {

// The child window in MenuBarOfAWindow is created straight through CreateWindowExA, so it needs
// this handle together with kClass.
const HINSTANCE kInstance = testsupport::TopWindows::Instance();
const char* const kClass = "VrMenuTestWindow";

// One logged message with its raw parameters. For WM_MEASUREITEM and WM_DRAWITEM the lParam points
// to a structure that lives only while the message is being handled, so it must not be followed
// from the log.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Filled by RecordingProc in the order messages arrive. It is global because a window procedure
// has no context argument, so a test clears it just before the step whose messages it wants to
// examine.
std::vector<Seen> seen;

// Keeps unrelated traffic such as painting and focus changes out of the log.
// TrackPopupMenuAnsweredByTheHook compares the whole list exactly, so a message added here can
// change what that test has to expect.
bool IsMenuMessage(UINT m) {
  return m == WM_ENTERMENULOOP || m == WM_EXITMENULOOP || m == WM_INITMENU || m == WM_INITMENUPOPUP ||
         m == WM_MENUSELECT || m == WM_UNINITMENUPOPUP || m == WM_COMMAND || m == WM_SYSCOMMAND ||
         m == WM_MEASUREITEM || m == WM_DRAWITEM;
}

// Logs a menu message before answering it, so even a message that is swallowed below shows up in
// the log.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsMenuMessage(message)) seen.push_back({message, wParam, lParam});
  if (message == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // Owner-drawn items have no size of their own; the owner must fill one in before the popup can
    // be laid out.
    m->itemWidth = 40;
    m->itemHeight = 22;
    return TRUE;
  }
  if (message == WM_DRAWITEM) return TRUE;
  if (message == WM_COMMAND) return 0;
  // The low four bits of a WM_SYSCOMMAND wParam are used by the system, hence the mask. The two
  // menu commands must reach DefWindowProcA, which starts the bar's menu loop; others, such as
  // SC_RESTORE, are logged but not carried out.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) != SC_KEYMENU && (wParam & 0xFFF0) != SC_MOUSEMENU) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<UINT> Messages() {
  std::vector<UINT> out;
  for (const Seen& s : seen) out.push_back(s.message);
  return out;
}

// Only gathers handles, so that windows are destroyed after EnumWindows has finished and not in
// the middle of its walk. TRUE keeps the enumeration going.
BOOL CALLBACK Collect(HWND window, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
  return TRUE;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// TranslateMessage turns the Alt+F key press into WM_SYSCHAR, from which DefWindowProcA makes the
// SC_KEYMENU command. Pump leaves that out, so tests of the bar's mnemonics have to use this loop.
void PumpTranslated() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// A template builder: WORDs, DWORDs and UTF-16 strings, little-endian.
struct Bytes {
  std::vector<BYTE> data;
  // Low byte first: 0x1234 is stored as 34 12.
  void Word(WORD w) {
    data.push_back(static_cast<BYTE>(w));
    data.push_back(static_cast<BYTE>(w >> 8));
  }
  // Low word first, so 0x12345 becomes 45 23 01 00.
  void Dword(DWORD d) {
    Word(static_cast<WORD>(d));
    Word(static_cast<WORD>(d >> 16));
  }
  void Text(const char* s) {
    // The cast to BYTE stops sign extension: where char is signed, '\xE9' would otherwise widen to
    // 0xFFE9 instead of 0x00E9.
    for (; *s; ++s) Word(static_cast<BYTE>(*s));
    Word(0);
  }
  // Pads with zero bytes to a multiple of four, counted from the start of the template. In the
  // extended template below, the data is 34 bytes long after "&View" and grows to 36; after
  // "&Large" it is 68 already and nothing is added.
  void Align() {
    while (data.size() % 4) data.push_back(0);
  }
};

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<HWND> tops;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    // Windows left over from earlier tests could take the focus or cover the points that are
    // clicked.
    for (HWND top : tops) DestroyWindow(top);
    seen.clear();
  }
  void TearDown() override {
    // The hook's context points at a local of the test body, which is gone by now, so the hook is
    // removed before the windows are closed. This also covers tests that left early through an
    // ASSERT.
    vrplat::ui::SetPopupMenuHook(nullptr, nullptr);
    windows_.Close();
  }
  // Makes the test's main window, with a menu bar if one is given. The focus is set because
  // simulated keys go to the focused window, and the log is emptied after pumping so that a test
  // starts without messages from the window's creation.
  HWND Frame(HMENU menu = nullptr) {
    window_ = windows_.MakeEx(0, "Menu test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 360, 240, nullptr, menu);
    SetFocus(window_);
    Pump();
    seen.clear();
    return window_;
  }
  testsupport::TopWindows windows_{kClass, RecordingProc, GetSysColorBrush(COLOR_WINDOW)};
  HWND window_ = nullptr;
};

// File (New, Open, separator, Recent > (One, Two)), Edit (Cut, Copy disabled).
HMENU SampleBar(HMENU* file = nullptr, HMENU* recent = nullptr) {
  HMENU bar = CreateMenu();
  HMENU f = CreatePopupMenu();
  HMENU r = CreatePopupMenu();
  AppendMenuA(r, MF_STRING, 301, "&One");
  AppendMenuA(r, MF_STRING, 302, "&Two");
  // Positions count the separator too: New is 0, Open 1, the separator 2 and Recent 3. The tests
  // use these positions and the item count of 4 directly.
  AppendMenuA(f, MF_STRING, 101, "&New\tCtrl+N");
  AppendMenuA(f, MF_STRING, 102, "&Open...");
  AppendMenuA(f, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(f, MF_POPUP, reinterpret_cast<UINT_PTR>(r), "&Recent");
  HMENU e = CreatePopupMenu();
  AppendMenuA(e, MF_STRING, 201, "Cu&t");
  AppendMenuA(e, MF_STRING | MF_GRAYED, 202, "&Copy");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(f), "&File");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(e), "&Edit");
  // The handles given out still belong to the bar: DestroyMenu on the bar destroys these submenus
  // as well.
  if (file) *file = f;
  if (recent) *recent = r;
  return bar;
}

TEST_F(Menus, ItemInformationRoundTrips) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
  MENUITEMINFOA in{};
  in.cbSize = sizeof in;
  in.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_FTYPE | MIIM_SUBMENU | MIIM_BITMAP;
  in.fType = MFT_RADIOCHECK;
  in.fState = MFS_CHECKED | MFS_DEFAULT;
  in.wID = 77;
  in.dwItemData = 0xABCD;
  in.hSubMenu = sub;
  in.hbmpItem = bitmap;
  in.dwTypeData = const_cast<LPSTR>("&Paste");
  ASSERT_TRUE(InsertMenuItemA(menu, 0, TRUE, &in));

  // Filled with x so that the string comparison also proves the terminator was written.
  char text[16] = "xxxxxxxxxxxxxxx";
  MENUITEMINFOA out{};
  out.cbSize = sizeof out;
  out.fMask = in.fMask;
  out.dwTypeData = text;
  // On input cch is the buffer's size including the terminator; on return it is the text length
  // without it, here 6.
  out.cch = sizeof text;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &out));
  EXPECT_STREQ(text, "&Paste");
  EXPECT_EQ(out.cch, 6u);
  EXPECT_EQ(out.fType, UINT(MFT_RADIOCHECK));
  EXPECT_EQ(out.fState, UINT(MFS_CHECKED | MFS_DEFAULT));
  EXPECT_EQ(out.wID, 77u);
  EXPECT_EQ(out.dwItemData, 0xABCDu);
  EXPECT_EQ(out.hSubMenu, sub);
  EXPECT_EQ(out.hbmpItem, bitmap);

  // A null buffer asks for the length; a short buffer is cut and terminated.
  out.fMask = MIIM_STRING;
  out.dwTypeData = nullptr;
  out.cch = 0;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &out));
  EXPECT_EQ(out.cch, 6u);
  char small[4];
  out.dwTypeData = small;
  out.cch = sizeof small;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &out));
  // Four bytes hold three characters and the terminator. cch then answers the 3 characters copied,
  // not the full length of 6.
  EXPECT_STREQ(small, "&Pa");
  EXPECT_EQ(out.cch, 3u);

  // MIIM_TYPE reads the older way; the 44-byte structure is accepted; others are not.
  MENUITEMINFOA old{};
  // This size ends just before hbmpItem, so the call must leave that field alone even though
  // MIIM_BITMAP asks for it. The made-up handle 0x1234 would show a write past the declared size.
  old.cbSize = offsetof(MENUITEMINFOA, hbmpItem);
  old.fMask = MIIM_TYPE | MIIM_BITMAP;
  old.dwTypeData = text;
  old.cch = sizeof text;
  old.hbmpItem = reinterpret_cast<HBITMAP>(0x1234);
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &old));
  EXPECT_STREQ(text, "&Paste");
  EXPECT_EQ(old.hbmpItem, reinterpret_cast<HBITMAP>(0x1234)) << "not part of the short structure";
  old.cbSize = 40;
  // Cleared first so that the code read afterwards must come from this call and not from an
  // earlier failure.
  SetLastError(0);
  EXPECT_FALSE(GetMenuItemInfoA(menu, 0, TRUE, &old));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  // Setting only the string keeps the rest; an absent item and a dead menu fail.
  MENUITEMINFOA set{};
  set.cbSize = sizeof set;
  set.fMask = MIIM_STRING;
  set.dwTypeData = const_cast<LPSTR>("Paste &Special");
  // The item is looked up by its command 77, which works although it also carries a submenu.
  ASSERT_TRUE(SetMenuItemInfoA(menu, 77, FALSE, &set));
  EXPECT_EQ(GetMenuStringA(menu, 77, text, sizeof text, MF_BYCOMMAND), 14);
  EXPECT_STREQ(text, "Paste &Special");
  EXPECT_EQ(GetMenuItemID(menu, 0), 0xFFFFFFFFu) << "a popup item has no command";
  // The menu has a single item, so position 5 is out of range.
  EXPECT_FALSE(SetMenuItemInfoA(menu, 5, TRUE, &set));
  DestroyMenu(menu);
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(IsMenu(sub)) << "submenus go with their menu";
  SetLastError(0);
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_EQ(GetLastError(), DWORD(1401));  // ERROR_INVALID_MENU_HANDLE
  // A menu does not own the bitmaps of its items, so the bitmap outlives DestroyMenu and is
  // deleted separately.
  DeleteObject(bitmap);
}

TEST_F(Menus, CommandsAreFoundInSubmenus) {
  HMENU file = nullptr, recent = nullptr;
  HMENU bar = SampleBar(&file, &recent);
  // MF_STRING is zero, so this expects an item that is enabled, unchecked and plain.
  EXPECT_EQ(GetMenuState(bar, 302, MF_BYCOMMAND), UINT(MF_STRING));
  // CheckMenuItem returns the state before the change, which is why the answers here run one step
  // behind the flags passed. The change made through the bar is then read from the submenu itself.
  EXPECT_EQ(CheckMenuItem(bar, 302, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(recent, 1, MF_BYPOSITION), UINT(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(bar, 302, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
  EXPECT_EQ(EnableMenuItem(bar, 202, MF_BYCOMMAND | MF_ENABLED), BOOL(MF_GRAYED));
  // Zero would mean "was enabled", so an absent item is told apart by -1.
  EXPECT_EQ(EnableMenuItem(bar, 999, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(-1));
  EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
  // A popup item: MF_POPUP with its item count in the high byte.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), UINT(MF_POPUP | (4 << 8)));
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), UINT(MF_SEPARATOR));
  char text[32];
  EXPECT_EQ(GetMenuStringA(bar, 301, text, sizeof text, MF_BYCOMMAND), 4);
  EXPECT_STREQ(text, "&One");
  // Without a buffer the call answers the length: "&New", a tab and "Ctrl+N" make 4 + 1 + 6 = 11.
  EXPECT_EQ(GetMenuStringA(bar, 101, nullptr, 0, MF_BYCOMMAND), 11);

  // Inserting by command goes before that item, in its own submenu.
  ASSERT_TRUE(InsertMenuA(bar, 302, MF_BYCOMMAND | MF_STRING, 303, "One and a &half"));
  // Recent now holds 301, 303, 302, so the new item sits at position 1.
  EXPECT_EQ(GetMenuItemID(recent, 1), 303u);
  // RemoveMenu keeps the submenu, DeleteMenu destroys it.
  ASSERT_TRUE(RemoveMenu(file, 3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(recent));
  EXPECT_FALSE(GetMenuState(bar, 301, MF_BYCOMMAND) != 0xFFFFFFFFu) << "no longer reachable";
  // After RemoveMenu the submenu belongs to no menu. Appending it gives it an owner again and puts
  // it back at position 3, where DeleteMenu finds it below.
  AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
  ASSERT_TRUE(DeleteMenu(bar, 303, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(recent), 2);
  ASSERT_TRUE(DeleteMenu(file, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(recent));
  SetLastError(0);
  EXPECT_FALSE(DeleteMenu(bar, 12345, MF_BYCOMMAND));
  EXPECT_EQ(GetLastError(), DWORD(1456));  // ERROR_MENU_ITEM_NOT_FOUND
  // Popup of a dead menu is refused.
  EXPECT_FALSE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Dead"));
  DestroyMenu(bar);
}

TEST_F(Menus, RadioChecksAndDefaults) {
  HMENU menu = CreatePopupMenu();
  // Commands 10 to 13 sit at positions 0 to 3, so a mix-up between command and position shows as a
  // wrong answer.
  for (UINT id = 10; id < 14; ++id) AppendMenuA(menu, MF_STRING, id, "Choice");
  ASSERT_TRUE(CheckMenuRadioItem(menu, 10, 12, 11, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(menu, 11, MF_BYCOMMAND), UINT(MF_CHECKED));
  // Position 2 is command 12. Checking it also clears 11, because both lie in the range given.
  ASSERT_TRUE(CheckMenuRadioItem(menu, 0, 2, 2, MF_BYPOSITION));
  EXPECT_EQ(GetMenuState(menu, 11, MF_BYCOMMAND), UINT(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(menu, 12, MF_BYCOMMAND), UINT(MF_CHECKED));
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  GetMenuItemInfoA(menu, 12, FALSE, &info);
  EXPECT_EQ(info.fType & MFT_RADIOCHECK, UINT(MFT_RADIOCHECK));
  EXPECT_FALSE(CheckMenuRadioItem(menu, 0, 2, 3, MF_BYPOSITION)) << "the checked item must be in the range";
  // The range ends at 9, while the last position is 3.
  EXPECT_FALSE(CheckMenuRadioItem(menu, 0, 9, 1, MF_BYPOSITION));

  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 0xFFFFFFFFu);
  ASSERT_TRUE(SetMenuDefaultItem(menu, 13, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 13u);
  EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 3u);
  // Graying does not remove the default mark: the plain query passes over the disabled item, and
  // GMDI_USEDISABLED still finds it.
  EnableMenuItem(menu, 13, MF_GRAYED);
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 0xFFFFFFFFu);
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, GMDI_USEDISABLED), 13u);
  // An item of -1 clears the default, so even GMDI_USEDISABLED finds none afterwards.
  ASSERT_TRUE(SetMenuDefaultItem(menu, 0xFFFFFFFF, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, GMDI_USEDISABLED), 0xFFFFFFFFu);
  EXPECT_EQ(GetMenuCheckMarkDimensions(), MAKELONG(GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK)));
  DestroyMenu(menu);
}

// MF_DEFAULT in the flags of the append family is passed over: the call succeeds, and the
// item it makes or replaces is not the default (a replaced default item stops being one).
TEST_F(Menus, DefaultFlagOfTheAppendFamilyIsPassedOver) {
  struct Case {
    const char* call;
    UINT flags;
    UINT expectedDefault;  // by command, after the call
  };
  const Case cases[] = {
      {"append", MF_STRING | MF_DEFAULT, 12},
      {"insert", MF_BYPOSITION | MF_STRING | MF_DEFAULT, 12},
      {"modify other", MF_BYCOMMAND | MF_STRING | MF_DEFAULT, 12},
      {"modify default", MF_BYCOMMAND | MF_STRING | MF_DEFAULT | MF_CHECKED, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 12, "Default"));
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 13, "Other"));
    ASSERT_TRUE(SetMenuDefaultItem(menu, 12, FALSE));
    std::string call = c.call;
    UINT id = 20;
    if (call == "append") {
      EXPECT_TRUE(AppendMenuA(menu, c.flags, id, "New"));
    } else if (call == "insert") {
      // The new item takes position 0 and pushes the default item to position 1; the check by
      // command still expects 12.
      EXPECT_TRUE(InsertMenuA(menu, 0, c.flags, id, "New"));
    } else {
      // The target's command is passed again as the new id, so the item keeps its command and can
      // be looked up the same way after the change.
      UINT target = call == "modify other" ? 13 : 12;
      id = target;
      EXPECT_TRUE(ModifyMenuA(menu, target, c.flags, target, "New"));
    }
    char text[32] = {};
    GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "New");
    EXPECT_EQ(GetMenuState(menu, id, MF_BYCOMMAND) & MF_DEFAULT, 0u);
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, GMDI_USEDISABLED), c.expectedDefault);
    DestroyMenu(menu);
  }
}

TEST_F(Menus, StandardAndExtendedTemplates) {
  Bytes standard;
  // A standard template starts with version 0 and the offset to the first item, here 0 because the
  // items follow at once.
  standard.Word(0);
  standard.Word(0);
  // A popup entry has only flags and text, with no id word. The entries that follow belong to its
  // submenu until one carries MF_END.
  standard.Word(MF_POPUP);
  standard.Text("&File");
  standard.Word(MF_CHECKED);
  standard.Word(100);
  standard.Text("&Open");
  standard.Word(0);
  standard.Word(0);
  standard.Text("");  // separator
  standard.Word(MF_END | MF_GRAYED);
  standard.Word(101);
  standard.Text("E&xit");
  // This second MF_END closes the top level; the one on "E&xit" closed only the File submenu.
  standard.Word(MF_END | MF_HELP);
  standard.Word(900);
  standard.Text("\xE9t\xE9");  // Windows-1252 text survives the UTF-16 template
  HMENU menu = LoadMenuIndirectA(standard.data.data());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuState(file, 100, MF_BYCOMMAND), UINT(MF_CHECKED));
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), UINT(MF_SEPARATOR));
  // MF_END has the same value as MF_HILITE, so it must be dropped from the item's state, or Exit
  // would read as highlighted.
  EXPECT_EQ(GetMenuState(file, 101, MF_BYCOMMAND), UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, 900, MF_BYCOMMAND), UINT(MF_HELP));
  char text[16];
  GetMenuStringA(menu, 900, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "\xE9t\xE9");
  DestroyMenu(menu);

  Bytes ex;
  ex.Word(1);
  // In the extended format the offset is counted from the end of this field, so 4 skips just the
  // help id that follows.
  ex.Word(4);
  ex.Dword(0);
  ex.Dword(MFT_STRING);  // popup "&View" id 5
  ex.Dword(0);
  ex.Dword(5);
  // 0x01 marks an entry with a submenu and 0x80 the last entry of its level. View is both, so
  // nothing follows at the top level once its submenu ends.
  ex.Word(0x01 | 0x80);
  ex.Text("&View");
  ex.Align();
  // Only entries with a submenu carry this DWORD, between the aligned text and their first child.
  ex.Dword(0);  // help id
  ex.Dword(MFT_RADIOCHECK);
  ex.Dword(MFS_CHECKED);
  ex.Dword(0x12345);
  ex.Word(0);
  ex.Text("&Large");
  ex.Align();
  ex.Dword(MFT_SEPARATOR);
  ex.Dword(0);
  ex.Dword(0);
  ex.Word(0x80);
  ex.Text("");
  menu = LoadMenuIndirectA(ex.data.data());
  ASSERT_NE(menu, nullptr);
  HMENU view = GetSubMenu(menu, 0);
  ASSERT_EQ(GetMenuItemCount(view), 2);
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
  ASSERT_TRUE(GetMenuItemInfoA(view, 0, TRUE, &info));
  EXPECT_EQ(info.fType, UINT(MFT_RADIOCHECK));
  EXPECT_EQ(info.fState, UINT(MFS_CHECKED));
  EXPECT_EQ(info.wID, 0x12345u) << "extended templates carry DWORD ids";
  info.fMask = MIIM_ID;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &info));
  EXPECT_EQ(info.wID, 5u);
  EXPECT_EQ(GetMenuState(view, 1, MF_BYPOSITION), UINT(MF_SEPARATOR));
  DestroyMenu(menu);

  // An unknown template version is refused.
  Bytes bad;
  bad.Word(7);
  bad.Word(0);
  bad.Word(MF_END);
  bad.Word(1);
  bad.Text("x");
  SetLastError(0);
  EXPECT_EQ(LoadMenuIndirectA(bad.data.data()), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(LoadMenuIndirectA(nullptr), nullptr);
}

TEST_F(Menus, SystemMenuAndRevert) {
  HWND w = Frame();
  HMENU system = GetSystemMenu(w, FALSE);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(GetSystemMenu(w, FALSE), system) << "the same copy until reverted";
  // The 0 in sixth place is the separator, which has no command.
  const UINT ids[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE};
  ASSERT_EQ(GetMenuItemCount(system), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetMenuItemID(system, i), ids[i]) << i;
  char text[32];
  GetMenuStringA(system, SC_CLOSE, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Close\tAlt+F4");
  EXPECT_EQ(GetMenuDefaultItem(system, FALSE, 0), UINT(SC_CLOSE));
  DeleteMenu(system, SC_SIZE, MF_BYCOMMAND);
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(w, FALSE)), 6);
  // Reverting returns no handle and destroys the altered copy, so the old handle must not be used
  // again; the next call makes a new one.
  EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(system));
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(w, FALSE)), 7) << "a fresh copy after revert";

  // Opening it sets the items from the window's state: maximised, Restore is enabled.
  ShowWindow(w, SW_MAXIMIZE);
  Pump();
  struct States {
    UINT restore, maximize, move;
  } states{};
  vrplat::ui::SetPopupMenuHook(
      [](const vrplat::ui::PopupMenuInfo& info, void* context) {
        auto* s = static_cast<States*>(context);
        s->restore = GetMenuState(info.menu, SC_RESTORE, MF_BYCOMMAND);
        s->maximize = GetMenuState(info.menu, SC_MAXIMIZE, MF_BYCOMMAND);
        s->move = GetMenuState(info.menu, SC_MOVE, MF_BYCOMMAND);
        // The choice is accepted only because Restore is enabled by the time the hook runs, so it
        // depends on the maximised state set above.
        EXPECT_TRUE(vrplat::ui::ChooseMenuItem(SC_RESTORE));
        return false;
      },
      &states);
  seen.clear();
  ASSERT_TRUE(TrackPopupMenu(GetSystemMenu(w, FALSE), 0, 50, 50, 0, w, nullptr));
  EXPECT_EQ(states.restore, UINT(MF_ENABLED));
  EXPECT_EQ(states.maximize, UINT(MF_GRAYED));
  EXPECT_EQ(states.move, UINT(MF_GRAYED));
  // The choice is posted, not sent, so it reaches the log only when the queue is pumped.
  // RecordingProc swallows SC_RESTORE, so the window is not actually restored.
  Pump();
  // A choice from the system menu comes as WM_SYSCOMMAND.
  bool sys = false;
  for (const Seen& s : seen) sys |= s.message == WM_SYSCOMMAND && s.wParam == SC_RESTORE;
  EXPECT_TRUE(sys);
}

// A script for PlanHook together with its record of each call. Assigning a fresh HookPlan to the
// same variable resets both without registering the hook again, since the hook keeps the
// variable's address.
struct HookPlan {
  std::vector<UINT> keys;  // pressed on the first idle
  UINT choose = 0;         // else chosen through ChooseMenuItem (0: cancel)
  int calls = 0;
  std::string picture;  // a screen picture taken on the first idle
  std::vector<HMENU> menus;
  std::vector<HWND> popups;
};

// Runs when the open menu waits for input. With keys planned, it presses them and returns true so
// that the loop handles them; the next idle finds none left and then chooses a command or cancels.
// A plan with keys therefore ends by itself even when the keys choose nothing.
bool PlanHook(const vrplat::ui::PopupMenuInfo& info, void* context) {
  HookPlan* plan = static_cast<HookPlan*>(context);
  ++plan->calls;
  plan->menus.push_back(info.menu);
  plan->popups.push_back(info.popup);
  if (info.popup) {
    char cls[16] = {};
    GetClassNameA(info.popup, cls, sizeof cls);
    EXPECT_STREQ(cls, "#32768");
  }
  // Taken before any key or choice, while the menu is still open on the screen.
  if (!plan->picture.empty() && plan->calls == 1) {
    EXPECT_TRUE(vrplat::ui::CaptureWindowPng(GetDesktopWindow(), plan->picture.c_str()));
  }
  if (!plan->keys.empty()) {
    for (UINT k : plan->keys) {
      vrplat::ui::Key(k, true);
      vrplat::ui::Key(k, false);
    }
    // Without this each idle would press the same keys again and the loop might not end.
    plan->keys.clear();
    return true;
  }
  if (plan->choose)
    EXPECT_TRUE(vrplat::ui::ChooseMenuItem(plan->choose));
  else
    EndMenu();
  return false;
}

TEST_F(Menus, TrackPopupMenuAnsweredByTheHook) {
  HWND w = Frame();
  HMENU file = nullptr;
  HMENU bar = SampleBar(&file);
  HookPlan plan;
  plan.choose = 102;
  vrplat::ui::SetPopupMenuHook(PlanHook, &plan);
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 100, 100, 0, w, nullptr), 102);
  EXPECT_EQ(plan.calls, 1);
  const std::vector<UINT> expected = {WM_ENTERMENULOOP,   WM_INITMENU,   WM_INITMENUPOPUP,
                                      WM_UNINITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP};
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(seen[0].wParam, WPARAM(TRUE)) << "a popup menu's loop";
  EXPECT_EQ(seen[2].wParam, reinterpret_cast<WPARAM>(file));
  EXPECT_EQ(seen[3].wParam, reinterpret_cast<WPARAM>(file));
  EXPECT_EQ(seen[4].wParam, MAKEWPARAM(0, 0xFFFF)) << "the closing WM_MENUSELECT";
  EXPECT_EQ(seen[4].lParam, 0);
  // A wrongly posted WM_COMMAND would appear in the log only after pumping, so the list is
  // compared a second time.
  Pump();
  EXPECT_EQ(Messages(), expected) << "TPM_RETURNCMD posts no WM_COMMAND";

  // Without TPM_RETURNCMD the choice is posted as WM_COMMAND; the grayed item can't be chosen.
  seen.clear();
  plan = HookPlan{};
  plan.choose = 101;
  EXPECT_TRUE(TrackPopupMenu(file, TPM_NONOTIFY, 100, 100, 0, w, nullptr));
  // TPM_NONOTIFY silences the messages of the loop, but the choice is still posted: the log is
  // empty until the pump and then holds exactly one message.
  EXPECT_TRUE(seen.empty()) << "TPM_NONOTIFY";
  Pump();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, UINT(WM_COMMAND));
  EXPECT_EQ(seen[0].wParam, MAKEWPARAM(101, 0));

  // Cancelled: 0.
  plan = HookPlan{};
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 0);
  HMENU edit = GetSubMenu(bar, 1);
  plan = HookPlan{};
  // Starts as true so that the false expected below can only have been written by the hook.
  bool chosen = true;
  vrplat::ui::SetPopupMenuHook(
      [](const vrplat::ui::PopupMenuInfo&, void* c) {
        *static_cast<bool*>(c) = vrplat::ui::ChooseMenuItem(202);
        EndMenu();
        return false;
      },
      &chosen);
  EXPECT_EQ(TrackPopupMenu(edit, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 0);
  EXPECT_FALSE(chosen) << "a grayed item";
  // Bad arguments.
  SetLastError(0);
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x5555), 0, 0, 0, 0, w, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(1401));
  EXPECT_FALSE(TrackPopupMenu(file, 0, 0, 0, 0, reinterpret_cast<HWND>(0x7777), nullptr));
  DestroyMenu(bar);
}

TEST_F(Menus, KeyboardNavigatesCascadesAndMnemonics) {
  HWND w = Frame();
  SetFocus(w);
  HMENU file = nullptr, recent = nullptr;
  HMENU bar = SampleBar(&file, &recent);
  // Plain popups open with nothing selected, so the first Down lands on New. In the third case Up
  // wraps to Recent, Right opens it with One selected, Down moves to Two and Return gives 302.
  // Mnemonics act at once, without Return.
  struct Case {
    std::vector<UINT> keys;
    UINT expected;
  } cases[] = {
      {{VK_DOWN, VK_RETURN}, 101},                   // first item
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 0},   // onto the popup item: opens Recent, then idle
      {{VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, 302},  // wraps to Recent, into it, Two
      {{'O'}, 102},                                  // mnemonic of "&Open..."
      {{'R', 'T'}, 302},                             // mnemonic into the cascade
      {{VK_DOWN, VK_ESCAPE}, 0},
  };
  for (const Case& c : cases) {
    HookPlan plan;
    // choose stays 0, so if the keys leave the menu open, the next idle cancels it and the result
    // is 0, as in the second case.
    plan.keys = c.keys;
    vrplat::ui::SetPopupMenuHook(PlanHook, &plan);
    seen.clear();
    UINT got = static_cast<UINT>(TrackPopupMenu(file, TPM_RETURNCMD, 60, 60, 0, w, nullptr));
    EXPECT_EQ(got, c.expected) << "keys " << c.keys.size();
  }
  // The cascade was told with its position in the parent.
  HookPlan plan;
  plan.keys = {VK_UP, VK_RIGHT};
  vrplat::ui::SetPopupMenuHook(PlanHook, &plan);
  seen.clear();
  TrackPopupMenu(file, TPM_RETURNCMD, 60, 60, 0, w, nullptr);
  // Points into the log, so it is usable only while nothing is added to seen.
  const Seen* cascade = nullptr;
  for (const Seen& s : seen)
    if (s.message == WM_INITMENUPOPUP && s.wParam == reinterpret_cast<WPARAM>(recent)) cascade = &s;
  ASSERT_NE(cascade, nullptr);
  // The low word is the popup's position in its parent, 3 for Recent; the high word says whether
  // it is a window menu.
  EXPECT_EQ(cascade->lParam, MAKELPARAM(3, FALSE));
  ASSERT_FALSE(plan.menus.empty());
  EXPECT_EQ(plan.menus.back(), recent) << "the hook sees the innermost menu";
  // WM_MENUSELECT named the popup item by position with MF_POPUP.
  bool named = false;
  // For an item with a submenu the low word of wParam is its position; for an ordinary item it
  // would be the command.
  for (const Seen& s : seen)
    named |= s.message == WM_MENUSELECT && LOWORD(s.wParam) == 3 && (HIWORD(s.wParam) & MF_POPUP) &&
             s.lParam == reinterpret_cast<LPARAM>(file);
  EXPECT_TRUE(named);
  DestroyMenu(bar);
}

TEST_F(Menus, OwnerDrawnItemsAskTheOwner) {
  HWND w = Frame();
  HMENU menu = CreatePopupMenu();
  // With MF_OWNERDRAW the last argument is a value for the owner, not text, so a number that
  // points nowhere can be passed.
  AppendMenuA(menu, MF_OWNERDRAW, 55, reinterpret_cast<LPCSTR>(0xFEED));
  HookPlan plan;
  plan.choose = 55;
  vrplat::ui::SetPopupMenuHook(PlanHook, &plan);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 20, 0, w, nullptr), 55);
  bool measured = false, drawn = false;
  for (const Seen& s : seen) {
    if (s.message == WM_MEASUREITEM) measured = true;
    if (s.message == WM_DRAWITEM) drawn = true;
  }
  EXPECT_TRUE(measured);
  EXPECT_TRUE(drawn);
  DestroyMenu(menu);
}

TEST_F(Menus, MenuBarOfAWindow) {
  HMENU bar = SampleBar();
  HWND w = Frame(bar);
  EXPECT_EQ(GetMenu(w), bar);
  EXPECT_EQ(vruser::MenuBarHeight(w, 300), GetSystemMetrics(SM_CYMENU));
  // At a width of 20 File and Edit do not fit side by side, so each takes a row.
  EXPECT_EQ(vruser::MenuBarHeight(w, 20), 2 * GetSystemMetrics(SM_CYMENU)) << "items wrap onto a second row";
  RECT file{}, edit{};
  ASSERT_TRUE(GetMenuItemRect(w, bar, 0, &file));
  ASSERT_TRUE(GetMenuItemRect(w, bar, 1, &edit));
  EXPECT_EQ(edit.left, file.right);
  EXPECT_EQ(edit.top, file.top);
  // GetMenuItemRect answers in screen coordinates and MenuItemFromPoint takes them, so no
  // conversion is needed. The same holds for the click on Edit further down.
  POINT inside{edit.left + 2, edit.top + 2};
  EXPECT_EQ(MenuItemFromPoint(w, bar, inside), 1);
  // Detaching the bar does not destroy it, which is why the same handle can be set on the window
  // again below.
  ASSERT_TRUE(SetMenu(w, nullptr));
  EXPECT_EQ(GetMenu(w), nullptr);
  EXPECT_EQ(vruser::MenuBarHeight(w, 300), 0);
  // For a child window this argument is its numeric id, here 5, and not a menu handle.
  HWND child =
      CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 10, 10, w, reinterpret_cast<HMENU>(5), kInstance, nullptr);
  SetLastError(0);
  EXPECT_FALSE(SetMenu(child, bar));
  EXPECT_EQ(GetLastError(), DWORD(1436));  // ERROR_CHILD_WINDOW_MENU
  EXPECT_EQ(GetMenu(child), nullptr) << "a child's id is not a menu";
  SetMenu(w, bar);
  // Alt+F through the real input path opens File on the bar; Down, Enter chooses Open,
  // posted as WM_COMMAND.
  HookPlan plan;
  plan.keys = {VK_DOWN, VK_RETURN};
  vrplat::ui::SetPopupMenuHook(PlanHook, &plan);
  seen.clear();
  vrplat::ui::Key(VK_MENU, true);
  vrplat::ui::Key('F', true);
  vrplat::ui::Key('F', false);
  vrplat::ui::Key(VK_MENU, false);
  PumpTranslated();
  std::vector<UINT> got = Messages();
  // Stops the test before the log is indexed if the key press did not open the menu.
  ASSERT_GE(got.size(), 4u) << ::testing::PrintToString(got);
  EXPECT_EQ(got[0], UINT(WM_SYSCOMMAND));
  EXPECT_EQ(seen[0].wParam, WPARAM(SC_KEYMENU));
  EXPECT_EQ(seen[0].lParam, 'f');
  EXPECT_EQ(got[1], UINT(WM_ENTERMENULOOP));
  EXPECT_EQ(seen[1].wParam, WPARAM(FALSE)) << "the bar's loop";
  EXPECT_EQ(got[2], UINT(WM_INITMENU));
  EXPECT_EQ(got.back(), UINT(WM_COMMAND));
  // Opened by its mnemonic, File starts with New already selected, so a single Down reaches Open.
  // In a plain popup the same keys choose New, command 101.
  EXPECT_EQ(seen.back().wParam, MAKEWPARAM(102, 0)) << "Down from New is Open";

  // A click on Edit opens it; the hook picks Cut.
  plan = HookPlan{};
  plan.choose = 201;
  seen.clear();
  // Edit's rectangle was measured before the bar was taken off; it still holds because the same
  // bar is back on the same window.
  POINT at{edit.left + 4, edit.top + 4};
  vrplat::ui::MouseButton(at.x, at.y, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(at.x, at.y, vrplat::ui::kLeftButton, false);
  PumpTranslated();
  EXPECT_EQ(plan.calls, 1);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().message, UINT(WM_COMMAND));
  EXPECT_EQ(seen.back().wParam, MAKEWPARAM(201, 0));
  // Pressed, F10 alone selects the bar; Right, Down opens Edit; the hook cancels.
  plan = HookPlan{};
  plan.keys = {VK_RIGHT, VK_DOWN};
  vrplat::ui::SetPopupMenuHook(PlanHook, &plan);
  seen.clear();
  // Called directly with no character, so the bar is only selected and nothing opens. The first
  // idle has no popup and presses Right, to Edit, and Down, which opens it; the second idle sees
  // that popup and cancels.
  ASSERT_TRUE(vruser::MenuSysCommand(w, SC_KEYMENU, 0));
  ASSERT_EQ(plan.calls, 2);
  EXPECT_EQ(plan.popups[0], nullptr) << "only the bar was selected";
  EXPECT_EQ(plan.menus[0], bar);
  EXPECT_NE(plan.popups[1], nullptr);
  EXPECT_EQ(plan.menus[1], GetSubMenu(bar, 1));
  PumpTranslated();
  for (const Seen& s : seen) EXPECT_NE(s.message, UINT(WM_COMMAND));
}

TEST_F(Menus, PictureOfAFrameWithAnOpenMenu) {
  HMENU file = nullptr;
  HMENU bar = SampleBar(&file);
  HWND w = Frame(bar);
  // Gives the picture one checked and one grayed item to show.
  CheckMenuItem(file, 102, MF_CHECKED);
  EnableMenuItem(file, 101, MF_GRAYED);
  const char* home = std::getenv("VANDREL_HOME");
  ASSERT_NE(home, nullptr);
  std::string path = std::string(home) + "/../menu_picture.png";
  HookPlan plan;
  plan.picture = path;
  vrplat::ui::SetPopupMenuHook(PlanHook, &plan);
  RECT item{};
  ASSERT_TRUE(GetMenuItemRect(w, bar, 0, &item));
  // The bar's File item opened by a click on it.
  vrplat::ui::MouseButton(item.left + 3, item.top + 3, vrplat::ui::kLeftButton, true);
  vrplat::ui::MouseButton(item.left + 3, item.top + 3, vrplat::ui::kLeftButton, false);
  // The click is only queued until here: dispatching it runs the whole menu loop, in which the
  // hook takes the picture and then cancels. The file can therefore be read straight after this
  // call.
  PumpTranslated();
  EXPECT_EQ(plan.calls, 1);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char signature[8] = {};
  EXPECT_EQ(std::fread(signature, 1, 8, f), 8u);
  std::fclose(f);
  // A PNG file starts with byte 0x89 followed by the letters PNG, so index 1 holds the P.
  EXPECT_EQ(signature[1], 'P');
}

}  // namespace menu_test
