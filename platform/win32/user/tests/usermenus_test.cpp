// Menus and accelerators from a compiled resource library (VRUSRTST.DLL): both menu
// template kinds through LoadMenuA and LoadMenuIndirectA, the accelerator table and the
// commands its keys give, class menus of new windows and menus that go with their window.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>
#include "testsupport/topwindow.h"
#include "win32/uiinput.h"

namespace usermenus_test {

// Loads menus and accelerators from a resource library and checks them in two ways: through the
// menu calls' own answers, and through the messages that Proc records in seen. The fixture loads
// the library once for the suite, makes window classes whose menus are resources of it, and gives
// back windows and modifier keys after each test. ExpectClassicMenu and ExpectExtendedMenu hold
// each menu's contents in one place, so a menu loaded by name, read from memory or taken from a
// window's class has to pass the same checks. A test that counts messages clears seen just before
// the call it examines.
const char* const kClass = "VrUserMenusWindow";
const char* const kNamedClass = "VrUserMenusNamed";

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Both window classes use Proc, so messages of all their windows land here in one sequence,
// creation messages included.
std::vector<Seen> seen;

// Records a message before it is handled, so messages that DefWindowProcA sends in turn stand
// after the one that caused them.
LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_SYSCOMMAND || message == WM_INITMENU || message == WM_INITMENUPOPUP ||
      message == WM_NCCALCSIZE) {
    seen.push_back({message, wParam, lParam});
    // The F9 accelerator sends SC_CLOSE. DefWindowProcA would turn that into WM_CLOSE and destroy
    // the window while later cases still need it.
    if (message == WM_SYSCOMMAND) return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Sets the thread's key state as the keys' messages do when they are taken from the queue.
void Hold(UINT vk, bool down) {
  vrplat::ui::Key(vk, down);
  MSG msg;
  // The null window takes messages of every window of the thread, so the queue is empty when Hold
  // returns.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Key messages are dropped after their removal has set the key state; dispatched, the release
    // of Alt could start menu mode through DefWindowProcA. The others must be dispatched:
    // PM_REMOVE does not take away WM_PAINT, so an unpainted window would keep this loop running.
    if (msg.message != WM_SYSKEYDOWN && msg.message != WM_SYSKEYUP && msg.message != WM_KEYDOWN &&
        msg.message != WM_KEYUP)
      DispatchMessageA(&msg);
  }
}

std::string ItemText(HMENU menu, UINT position) {
  // Zeroed first, so a call that writes nothing gives an empty string. Texts longer than 63
  // characters are cut.
  char text[64] = {};
  GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

// The TopWindows members are built with the fixture object, and their initialisers read module_.
// This works because GoogleTest runs SetUpTestSuite before it constructs the first fixture.
class ResourceMenus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = LoadLibraryA("VRUSRTST.DLL"); }
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, though TearDown still runs.
    ASSERT_NE(module_, nullptr) << "VRUSRTST.DLL: " << GetLastError();
    ASSERT_TRUE(windows_.registered());
    ASSERT_TRUE(namedWindows_.registered());
    seen.clear();
  }
  void TearDown() override {
    // Key state belongs to the thread and outlives a test. A Ctrl or Alt left down would change
    // which accelerators match in the next one.
    for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) Hold(vk, false);
    EXPECT_TRUE(windows_.Close());
    EXPECT_TRUE(namedWindows_.Close());
  }
  // A class of the resource library whose menu is the given resource.
  static WNDCLASSA Class(const char* name, LPCSTR menu) {
    // The structure keeps only the pointers it is given, so name and menu must outlive the
    // registration. The callers pass literals or an integer resource id.
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = module_;
    wc.lpszClassName = name;
    wc.lpszMenuName = menu;
    return wc;
  }
  // The template of a menu resource, as LoadMenuIndirectA takes it.
  static const void* Template(LPCSTR name) {
    HRSRC found = FindResourceA(module_, name, RT_MENU);
    // Null tells the caller that the resource is missing; otherwise the pointer leads into the
    // loaded library's own data, valid while the library is loaded and not to be freed.
    if (found == nullptr) return nullptr;
    return LockResource(LoadResource(module_, found));
  }
  static HMODULE module_;
  testsupport::TopWindows windows_{Class(kClass, MAKEINTRESOURCEA(1))};
  testsupport::TopWindows namedWindows_{Class(kNamedClass, "extended")};  // names are found without case
};
HMODULE ResourceMenus::module_ = nullptr;

// Checks the menu of "1 MENU" in the resource source.
void ExpectClassicMenu(HMENU bar) {
  // A failed ASSERT leaves only this helper, not the test that called it, which goes on with its
  // next line.
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(ItemText(bar, 0), "&File");
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(ItemText(file, 0), "&New\tCtrl+N");
  EXPECT_EQ(GetMenuItemID(file, 0), 101u);
  EXPECT_EQ(GetMenuState(file, 102, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
  // Asked by position, and positions count the separator: 101 is at 0, the separator at 2 and 103
  // at 3.
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
  EXPECT_EQ(GetMenuItemID(file, 3), 103u);
  HMENU format = GetSubMenu(bar, 1);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(GetMenuState(bar, 201, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED)) << "found in a submenu";
  EXPECT_EQ(GetMenuState(format, 202, MF_BYCOMMAND) & MF_MENUBREAK, UINT(MF_MENUBREAK));
  // The third entry of the bar is a plain command, so it has an id of its own and no submenu.
  EXPECT_EQ(GetSubMenu(bar, 2), nullptr);
  EXPECT_EQ(GetMenuItemID(bar, 2), 301u);
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoA(bar, 2, TRUE, &info));
  EXPECT_EQ(info.fType & MFT_RIGHTJUSTIFY, UINT(MFT_RIGHTJUSTIFY)) << "HELP puts the item on the right";
}

// Checks the menu of "EXTENDED MENUEX".
void ExpectExtendedMenu(HMENU bar) {
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  // This mask serves all the GetMenuItemInfoA calls below; each of them overwrites the same info.
  info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STATE;
  ASSERT_TRUE(GetMenuItemInfoA(bar, 0, TRUE, &info));
  EXPECT_EQ(info.wID, 500u) << "a MENUEX popup keeps its id";
  // Kept now, because the next GetMenuItemInfoA replaces info.hSubMenu.
  HMENU edit = info.hSubMenu;
  ASSERT_NE(edit, nullptr);
  MENUINFO menuInfo{};
  menuInfo.cbSize = sizeof menuInfo;
  // The help id is held by the popup menu rather than by the item that opens it, hence GetMenuInfo
  // on the submenu.
  menuInfo.fMask = MIM_HELPID;
  ASSERT_TRUE(GetMenuInfo(edit, &menuInfo));
  EXPECT_EQ(menuInfo.dwContextHelpID, 77u) << "the popup's help id is its menu's";
  ASSERT_EQ(GetMenuItemCount(edit), 4);
  ASSERT_TRUE(GetMenuItemInfoA(edit, 0, TRUE, &info));
  EXPECT_EQ(info.wID, 203u);
  EXPECT_EQ(info.fType & MFT_RADIOCHECK, UINT(MFT_RADIOCHECK));
  EXPECT_EQ(info.fState & MFS_CHECKED, UINT(MFS_CHECKED));
  ASSERT_TRUE(GetMenuItemInfoA(edit, 1, TRUE, &info));
  EXPECT_EQ(info.fType & MFT_SEPARATOR, UINT(MFT_SEPARATOR));
  ASSERT_TRUE(GetMenuItemInfoA(edit, 2, TRUE, &info));
  EXPECT_EQ(info.fState & MFS_GRAYED, UINT(MFS_GRAYED));
  HMENU more = GetSubMenu(edit, 3);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(ItemText(more, 0), "&About");
  EXPECT_EQ(GetMenuItemID(more, 0), 302u);
  ASSERT_TRUE(GetMenuItemInfoA(bar, 1, TRUE, &info));
  EXPECT_EQ(info.wID, 504u);
  EXPECT_EQ(info.fType & MFT_RIGHTJUSTIFY, UINT(MFT_RIGHTJUSTIFY));
}

// Each template kind is loaded twice, once by the library's resource name or number and once from
// a pointer to the same bytes, and both results go through the same helper.
TEST_F(ResourceMenus, BothTemplateKindsLoadByNameAndFromMemory) {
  HMENU classic = LoadMenuA(module_, MAKEINTRESOURCEA(1));
  ExpectClassicMenu(classic);
  HMENU extended = LoadMenuA(module_, "EXTENDED");
  ExpectExtendedMenu(extended);
  // The same templates given in memory.
  const void* classicTemplate = Template(MAKEINTRESOURCEA(1));
  const void* extendedTemplate = Template("EXTENDED");
  ASSERT_NE(classicTemplate, nullptr);
  ASSERT_NE(extendedTemplate, nullptr);
  HMENU fromMemory = LoadMenuIndirectA(classicTemplate);
  ExpectClassicMenu(fromMemory);
  HMENU extendedFromMemory = LoadMenuIndirectA(extendedTemplate);
  ExpectExtendedMenu(extendedFromMemory);
  // No window owns these four menus, so the test destroys them. Each is separate, and destroying
  // one takes its submenus with it.
  for (HMENU menu : {classic, extended, fromMemory, extendedFromMemory}) EXPECT_TRUE(DestroyMenu(menu));
  // A menu that the library lacks.
  EXPECT_EQ(LoadMenuA(module_, MAKEINTRESOURCEA(999)), nullptr);
  // Both ways of naming a resource fail with null, the number above and the string here.
  EXPECT_EQ(LoadMenuA(module_, "NOSUCHMENU"), nullptr);
}

TEST_F(ResourceMenus, NewWindowsShowTheirClassMenu) {
  HWND classic =
      CreateWindowExA(0, kClass, "Classic", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, module_, nullptr);
  ASSERT_NE(classic, nullptr);
  ExpectClassicMenu(GetMenu(classic));
  HWND named = CreateWindowExA(0, kNamedClass, "Named", WS_POPUP | WS_CAPTION, 0, 0, 300, 200, nullptr, nullptr,
                               module_, nullptr);
  ExpectExtendedMenu(GetMenu(named));
  // A menu given to CreateWindowExA wins over the class's.
  HMENU given = CreateMenu();
  AppendMenuA(given, MF_STRING, 7, "&Given");
  HWND withGiven =
      CreateWindowExA(0, kClass, "Given", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, given, module_, nullptr);
  // From here on the given menu belongs to the window and goes with it, so it is not destroyed
  // below.
  EXPECT_EQ(GetMenu(withGiven), given);
  // A child window's menu argument is its id, never a menu.
  HWND child =
      CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 10, 10, classic, reinterpret_cast<HMENU>(42), module_, nullptr);
  EXPECT_EQ(GetMenu(child), nullptr);
  EXPECT_EQ(GetDlgCtrlID(child), 42);
  // The window's menu bar is part of its non-client area.
  RECT window, client;
  GetWindowRect(classic, &window);
  GetClientRect(classic, &client);
  // Same style and size as the classic window but no menu, so the two client areas can differ only
  // by the bar.
  HWND bare = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  RECT bareClient;
  GetClientRect(bare, &bareClient);
  // Client coordinates start at 0, so bottom is the height, and the difference is one menu row.
  EXPECT_EQ(bareClient.bottom - client.bottom, GetSystemMetrics(SM_CYMENU));
  // SetMenu(null) leaves the class's menu to the caller and takes the bar away.
  HMENU classMenu = GetMenu(classic);
  EXPECT_TRUE(SetMenu(classic, nullptr));
  GetClientRect(classic, &client);
  EXPECT_EQ(client.bottom, bareClient.bottom);
  EXPECT_TRUE(IsMenu(classMenu));
  // Once detached, the menu is no longer destroyed with the window, so it has to be destroyed
  // here.
  EXPECT_TRUE(DestroyMenu(classMenu));
  // The child is not listed because it goes with its parent, classic.
  for (HWND w : {classic, named, withGiven, bare}) DestroyWindow(w);
}

TEST_F(ResourceMenus, MenusGoWithTheirWindow) {
  HWND classic =
      CreateWindowExA(0, kClass, "Classic", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, module_, nullptr);
  // The handles are read while the window lives. After its destruction only IsMenu can be asked
  // about them.
  HMENU classMenu = GetMenu(classic);
  HMENU file = GetSubMenu(classMenu, 0);
  // FALSE asks for the window's own copy of the system menu, which is what has to disappear with
  // the window.
  HMENU system = GetSystemMenu(classic, FALSE);
  ASSERT_NE(system, nullptr);
  HMENU set = CreateMenu();
  AppendMenuA(set, MF_STRING, 9, "&Set");
  HWND other =
      CreateWindowExA(0, kClass, "Other", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, module_, nullptr);
  // Read before SetMenu, since afterwards GetMenu gives the new menu and this handle could not be
  // found again.
  HMENU replaced = GetMenu(other);
  EXPECT_TRUE(SetMenu(other, set));
  EXPECT_TRUE(DestroyWindow(classic));
  EXPECT_FALSE(IsMenu(classMenu)) << "the class menu goes with the window";
  EXPECT_FALSE(IsMenu(file)) << "and its submenus";
  EXPECT_FALSE(IsMenu(system)) << "and its copy of the system menu";
  EXPECT_TRUE(DestroyWindow(other));
  EXPECT_FALSE(IsMenu(set)) << "a menu set with SetMenu goes with the window";
  EXPECT_TRUE(IsMenu(replaced)) << "a menu SetMenu replaced stays the caller's";
  EXPECT_TRUE(DestroyMenu(replaced));
}

// The bar of a window created with its menu is drawn again when an item changes.
TEST_F(ResourceMenus, BarOfACreatedWindowIsRedrawnAfterChanges) {
  HWND window = CreateWindowExA(0, kClass, "Bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                module_, nullptr);
  // Paints at once what creation left to be drawn. Without it the WM_PAINT found below could come
  // from creation and not from ModifyMenuA.
  UpdateWindow(window);
  RECT update;
  EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
  HMENU bar = GetMenu(window);
  ASSERT_TRUE(ModifyMenuA(bar, 2, MF_BYPOSITION | MF_STRING, 301, "&Hints"));
  // The frame waits for WM_NCPAINT: painting clears it.
  MSG msg;
  bool framePainted = false;
  while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_PAINT) framePainted = true;
    // Dispatching is what ends the loop: WM_PAINT comes back until the window has been painted.
    DispatchMessageA(&msg);
  }
  EXPECT_TRUE(framePainted) << "ModifyMenuA asks for the bar to be drawn again";
  DestroyWindow(window);
}

// DrawMenuBar lays the frame out again: a bar that wraps to a second row takes that row
// from the client area; item changes alone only draw the bar.
TEST_F(ResourceMenus, DrawMenuBarCalculatesTheFrameAgain) {
  // At 220 wide the bar's three items fit on one row, and six more make it wrap.
  HWND window = CreateWindowExA(0, kClass, "Rows", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 220, 200, nullptr, nullptr,
                                module_, nullptr);
  HMENU bar = GetMenu(window);
  RECT before;
  GetClientRect(window, &before);
  for (int i = 0; i < 6; ++i) AppendMenuA(bar, MF_STRING, 600 + i, "&Another");
  // Drops what creation and the appended items recorded, so the next check sees EnableMenuItem
  // alone.
  seen.clear();
  // The return value is the earlier state, and 0 means the item was enabled. Only -1 means there
  // is no such item.
  ASSERT_NE(EnableMenuItem(bar, 600, MF_GRAYED), -1);
  EXPECT_TRUE(seen.empty()) << "an item change does not calculate the frame";
  RECT unchanged;
  GetClientRect(window, &unchanged);
  // The six new items have not changed the client area either; the second row is taken only when
  // DrawMenuBar runs.
  EXPECT_EQ(unchanged.bottom, before.bottom);
  EXPECT_TRUE(DrawMenuBar(window));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, UINT(WM_NCCALCSIZE));
  RECT after;
  GetClientRect(window, &after);
  // The new row must take at least SM_CYMENU - 1. If SM_CYMENU were 20, a client height of 130
  // would have to fall to 111 or less.
  EXPECT_LE(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU) + 1) << "the bar has a second row";
  // Taking the items away gives the row back.
  for (int i = 0; i < 6; ++i) DeleteMenu(bar, 600 + i, MF_BYCOMMAND);
  // Deleting items does not lay out the frame, so the row comes back only with this call.
  DrawMenuBar(window);
  GetClientRect(window, &after);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_FALSE(DrawMenuBar(reinterpret_cast<HWND>(0x7777)));
  DestroyWindow(window);
}

TEST_F(ResourceMenus, AcceleratorTableFromTheLibrary) {
  HACCEL table = LoadAcceleratorsA(module_, "KEYS");
  ASSERT_NE(table, nullptr);
  ACCEL entries[8] = {};
  ASSERT_EQ(CopyAcceleratorTableA(table, entries, 8), 8);
  // The rows stand in the table's own order, because they are compared index by index.
  struct Expect {
    BYTE flags;
    WORD key;
    WORD command;
  } expected[] = {
      {FVIRTKEY | FCONTROL, 'N', 101},
      {FVIRTKEY | FCONTROL | FSHIFT, 'O', 102},
      {FVIRTKEY | FALT, VK_F4, 103},
      {0, 'b', 201},
      {0, 9, 202},
      {FVIRTKEY | FNOINVERT, VK_F2, 203},
      {FVIRTKEY, VK_F5, 401},
      {FVIRTKEY, VK_F9, 0xF060},
  };
  for (int i = 0; i < 8; ++i) {
    // 0x1F is the sum of the five flags FVIRTKEY 1, FNOINVERT 2, FSHIFT 4, FCONTROL 8 and FALT 16;
    // higher bits are not compared. Ctrl+Shift+O gives 1 + 8 + 4 = 13.
    EXPECT_EQ(entries[i].fVirt & 0x1F, expected[i].flags) << i;
    EXPECT_EQ(entries[i].key, expected[i].key) << i;
    EXPECT_EQ(entries[i].cmd, expected[i].command) << i;
  }
  EXPECT_EQ(LoadAcceleratorsA(module_, "NOKEYS"), nullptr);
  EXPECT_TRUE(DestroyAcceleratorTable(table));
}

TEST_F(ResourceMenus, AcceleratorKeysGiveTheirCommands) {
  HWND window = CreateWindowExA(0, kClass, "Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                module_, nullptr);
  SetFocus(window);
  HACCEL table = LoadAcceleratorsA(module_, "KEYS");
  HMENU bar = GetMenu(window);
  ASSERT_NE(bar, nullptr);
  // Modifiers must match exactly: Ctrl+N gives 101, but N alone and Ctrl+Shift+N give nothing.
  // Character entries match by case, 'b' but not 'B'.
  struct Case {
    UINT message;
    WPARAM key;
    bool shift, control, alt;
    UINT sent;  // WM_COMMAND, WM_SYSCOMMAND or 0: nothing sent
    // The low word is the command and a high word of 1 marks an accelerator: MAKEWPARAM(101, 1) is
    // 0x10065.
    WPARAM wParam;
    bool initMenu;  // WM_INITMENU comes first
    // Can be true with nothing sent: the key of a grayed item is used up without a command.
    bool translated;
  } cases[] = {
      {WM_KEYDOWN, 'N', false, true, false, WM_COMMAND, MAKEWPARAM(101, 1), true, true},
      {WM_KEYDOWN, 'N', false, false, false, 0, 0, false, false},
      {WM_KEYDOWN, 'N', true, true, false, 0, 0, false, false},
      {WM_KEYDOWN, 'O', true, true, false, WM_COMMAND, MAKEWPARAM(102, 1), true, true},
      {WM_KEYDOWN, 'O', false, true, false, 0, 0, false, false},
      {WM_SYSKEYDOWN, VK_F4, false, false, true, WM_COMMAND, MAKEWPARAM(103, 1), true, true},
      {WM_CHAR, 'b', false, false, false, 0, 0, true, true},  // IDM_BOLD is grayed
      {WM_CHAR, 'B', false, false, false, 0, 0, false, false},
      {WM_CHAR, 9, false, false, false, WM_COMMAND, MAKEWPARAM(202, 1), true, true},
      {WM_KEYDOWN, VK_F2, false, false, false, WM_COMMAND, MAKEWPARAM(203, 1), false, true},  // NOINVERT
      {WM_KEYDOWN, VK_F5, false, false, false, 0, 0, true, true},                             // grayed item
      {WM_KEYDOWN, VK_F9, false, false, false, WM_SYSCOMMAND, SC_CLOSE, true, true},
      {WM_KEYUP, 'N', false, true, false, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    // TranslateAcceleratorA takes Shift, Ctrl and Alt from the thread's key state, not from the
    // message, so they are set before the call.
    Hold(VK_SHIFT, c.shift);
    Hold(VK_CONTROL, c.control);
    Hold(VK_MENU, c.alt);
    // Cleared after Hold, which may itself dispatch messages that Proc records.
    seen.clear();
    // 0x20000000 is bit 29 of lParam, set in key messages while Alt is down.
    MSG msg{window, c.message, c.key, c.alt ? 0x20000000 : 0, 0, {0, 0}};
    int translated = TranslateAcceleratorA(window, table, &msg);
    SCOPED_TRACE(testing::Message() << "key " << c.key << " message " << c.message);
    EXPECT_EQ(translated != 0, c.translated);
    bool initMenu = !seen.empty() && seen.front().message == WM_INITMENU;
    EXPECT_EQ(initMenu, c.initMenu);
    if (c.sent) {
      // Must be fatal, since back() on an empty vector is undefined.
      ASSERT_FALSE(seen.empty());
      // The command is sent last, after the menu's initialising messages, so it is at the back.
      EXPECT_EQ(seen.back().message, c.sent);
      EXPECT_EQ(seen.back().wParam, c.wParam);
    } else {
      // WM_INITMENU may be present even when no command is sent, so only the two command messages
      // are ruled out.
      for (const Seen& s : seen) EXPECT_TRUE(s.message != WM_COMMAND && s.message != WM_SYSCOMMAND);
    }
  }
  // Once the item is enabled, its key gives its command.
  EnableMenuItem(bar, 401, MF_ENABLED);
  seen.clear();
  Hold(VK_SHIFT, false);
  // The last case leaves Ctrl down, and the F5 entry matches only without modifiers.
  Hold(VK_CONTROL, false);
  Hold(VK_MENU, false);
  MSG msg{window, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  EXPECT_NE(TranslateAcceleratorA(window, table, &msg), 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().wParam, MAKEWPARAM(401, 1));
  DestroyAcceleratorTable(table);
  DestroyWindow(window);
}

}  // namespace usermenus_test
