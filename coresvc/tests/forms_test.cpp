// The form registry and window activation, and the application utilities: help
// requests, menu-to-help mapping, idle functions, the stack check and small aids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coresvc/appstate.h"
#include "coresvc/apputil.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/strutil.h"
#include "deskfixture.h"
#include "win32/testhooks.h"

namespace forms_test {

using FormRegistry = DeskTest;

// A document window that answers the close query with 1: it stays open.
LRESULT CALLBACK KeepOpenProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 50) return 1;
  return DefWindowProcA(w, m, wp, lp);
}

std::vector<HWND> Registered(APInfo* app) { return std::vector<HWND>(app->forms, app->forms + app->formCount); }

TEST_F(FormRegistry, RaisingMovesToTheFront) {
  vrtest::TestForm a(*desk, "A"), b(*desk, "B"), c(*desk, "C");
  for (auto* f : {&a, &b, &c}) APformRegister(nullptr, f->window());
  EXPECT_EQ((std::vector<HWND>{a.window(), b.window(), c.window()}), Registered(app));
  APformOnTop(nullptr, c.window());
  EXPECT_EQ((std::vector<HWND>{c.window(), a.window(), b.window()}), Registered(app));
  APformUnregister(nullptr, a.window());
  EXPECT_EQ((std::vector<HWND>{c.window(), b.window()}), Registered(app));
  APformUnregister(nullptr, desk->window());  // not registered: nothing happens
  EXPECT_EQ(2, app->formCount);
  EXPECT_EQ(&b.record(), APgetForm(b.window()));
  EXPECT_EQ(&b.record(), APgetForm(b.frame()));  // the form window's parent
  EXPECT_EQ(1, APvalidForm(b.window(), &b.record()));
  EXPECT_EQ(0, APvalidForm(b.window(), &a.record()));
  EXPECT_EQ(b.frame(), APgetMDIwindow(b.window()));
  APformUnregister(nullptr, b.window());
  APformUnregister(nullptr, c.window());
}

TEST_F(FormRegistry, DesktopFormAndEnumeration) {
  vrtest::TestForm a(*desk, "A"), b(*desk, "B");
  HWND table = desk->addChild("Table");
  APformRegister(nullptr, a.window());
  EXPECT_EQ(a.window(), APgetDesktopForm(desk->window(), 0));  // the only form
  APformRegister(nullptr, b.window());
  EXPECT_EQ(nullptr, APgetDesktopForm(desk->window(), 0));
  b.record().desktopFlags = FORM_DESKTOP_ACTIVE_DOC;
  EXPECT_EQ(b.frame(), APgetDesktopForm(desk->window(), 0));

  std::vector<HWND> seen;
  APenumChildWindows(
      desk->window(),
      [](HWND w, LONG_PTR user) -> LONG {
        reinterpret_cast<std::vector<HWND>*>(user)->push_back(w);
        return 0;
      },
      reinterpret_cast<LONG_PTR>(&seen));
  // The forms first, then the desktop's children that are not registered forms.
  ASSERT_EQ(5u, seen.size());
  EXPECT_EQ(a.window(), seen[0]);
  EXPECT_EQ(b.window(), seen[1]);
  EXPECT_EQ(table, seen[4]);
  APformUnregister(nullptr, a.window());
  APformUnregister(nullptr, b.window());
}

TEST_F(FormRegistry, CloseChildWindowsHonoursTheQuery) {
  const UINT kQuery = WM_USER + 50;
  HWND keep = desk->addChild("Keep");
  HWND go = desk->addChild("Go");
  vrtest::TestForm form(*desk, "Form");
  APformRegister(nullptr, form.window());
  SetWindowLongPtrA(keep, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KeepOpenProc));
  EXPECT_EQ(0, APcloseChildWindows(desk->window(), kQuery));
  EXPECT_TRUE(IsWindow(keep));
  EXPECT_FALSE(IsWindow(go));
  EXPECT_TRUE(form.record().stateFlags & FORM_STATE_CLOSING);
  EXPECT_FALSE(IsWindow(form.frame()));  // destroyed by the MDI client
  APformUnregister(nullptr, form.window());
}

TEST_F(FormRegistry, LastWindowLeftFocusesTheDesktop) {
  HWND doc = desk->addChild("Doc");
  desk->setActiveChild(doc);
  desk->clearLog();
  EXPECT_EQ(0, APactivateNextWindow(doc));
  EXPECT_EQ(desk->window(), GetFocus());
  auto menus = desk->take(WM_CHANGEMENU);
  ASSERT_EQ(1u, menus.size());
  EXPECT_EQ(0x10000001u, menus[0].wParam);
  EXPECT_EQ(1u, desk->take(WM_SETTOOLBAR).size());
  EXPECT_TRUE(IsWindowEnabled(doc));
}

TEST_F(FormRegistry, NextWindowSkipsTheOneLeftAndNoActivate) {
  HWND first = desk->addChild("First");
  HWND second = desk->addChild("Second");
  desk->setActiveChild(second);
  EXPECT_EQ(first, APfindBestWindow(desk->window(), second));
  app->hwndNoActivate = second;
  EXPECT_EQ(nullptr, APfindBestWindow(desk->window(), second));
  app->hwndNoActivate = nullptr;
  EnableWindow(first, FALSE);
  EXPECT_EQ(nullptr, APfindBestWindow(desk->window(), second));
}

TEST_F(FormRegistry, FocusAndChildTests) {
  HWND doc = desk->addChild("Doc");
  HWND inner = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, doc, nullptr, nullptr, nullptr);
  SetFocus(doc);
  EXPECT_EQ(1, APhasFocus(doc));
  EXPECT_EQ(0, APfocusInside(doc));
  SetFocus(inner);
  EXPECT_EQ(1, APfocusInside(doc));
  EXPECT_EQ(1, APisChildWindow(desk->window(), inner));
  EXPECT_EQ(0, APisChildWindow(doc, doc));
  EXPECT_EQ(0, APisChildWindow(inner, doc));
}

TEST_F(FormRegistry, ExitMessagesAndStatusSlots) {
  MSG exit = {desk->window(), WM_COMMAND, DESKCMD_FILE_EXIT, 0, 0, {}};
  EXPECT_EQ((UINT)DESKCMD_FILE_EXIT, APhasExitMsg(desk->window(), &exit, 0));
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  EXPECT_EQ(0u, APhasExitMsg(desk->window(), &exit, 0));
  app->flags |= APF_CLOSING;
  EXPECT_EQ((UINT)DESKCMD_FILE_EXIT, APhasExitMsg(desk->window(), &exit, 0));
  app->flags &= ~APF_CLOSING;
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  MSG script = {desk->window(), SCRIPT_EXIT_REQUEST, 1, 2, 0, {}};
  EXPECT_EQ((UINT)SCRIPT_EXIT_REQUEST, APhasExitMsg(nullptr, &script, 1));
  MSG posted;
  ASSERT_TRUE(PeekMessageA(&posted, desk->window(), SCRIPT_EXIT_REQUEST, SCRIPT_EXIT_REQUEST, PM_REMOVE));
  EXPECT_EQ(2, posted.lParam);

  EXPECT_EQ(0, APhasStatusMsg(app, 0, nullptr));  // no slots
  app->statusSlots = static_cast<char(*)[140]>(fastmalloc(2 * 140));
  app->statusSlotCount = 2;
  strcpy(app->statusSlots[0], "Ready");
  app->statusSlots[1][0] = 0;
  EXPECT_EQ(1, APhasStatusMsg(app, 0, "Ready"));
  EXPECT_EQ(0, APhasStatusMsg(app, 0, "ready"));
  EXPECT_EQ(1, APhasStatusMsg(app, 1, nullptr));
  EXPECT_EQ(0, APhasStatusMsg(app, 2, nullptr));
}

TEST_F(FormRegistry, YieldHandlesAtMostNPlusOneMessages) {
  for (int i = 0; i < 3; ++i) PostMessageA(desk->window(), WM_USER + 7, i, 0);
  APyield(nullptr, 0);
  MSG msg;
  int left = 0;
  while (PeekMessageA(&msg, desk->window(), WM_USER + 7, WM_USER + 7, PM_REMOVE)) ++left;
  EXPECT_EQ(2, left);
  EXPECT_EQ(0, app->modalDepth);
}

// A yield that meets the request to end (posted by a handler it dispatched, as the main
// window's end does) leaves it for the message loop.
TEST_F(FormRegistry, YieldLeavesTheEndOfTheProgramToTheMessageLoop) {
  PostMessageA(desk->window(), WM_USER + 7, 0, 0);
  PostQuitMessage(3);
  APyield(nullptr, 10);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, desk->window(), WM_USER + 7, WM_USER + 7, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(3, static_cast<int>(msg.wParam));
  EXPECT_EQ(0, app->modalDepth);
}

TEST_F(FormRegistry, RepaintOfTheDesktopRepaintsItsForms) {
  vrtest::TestForm form(*desk, "Form");
  APformRegister(nullptr, form.window());
  APupdateWindow(desk->window());
  EXPECT_EQ(1, form.repaints);
  APformUnregister(nullptr, form.window());
}

// The window that owns dialogs for the desktop (a focused pop-up window of it) is repainted
// with the desktop.
int g_popupPaints = 0;
LRESULT CALLBACK CountPaintsProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    g_popupPaints++;
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

TEST_F(FormRegistry, RepaintOfTheDesktopRepaintsItsDialogOwner) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = CountPaintsProc;
  wc.lpszClassName = "FormsTestPaints";
  RegisterClassA(&wc);
  HWND popup = CreateWindowExA(0, "FormsTestPaints", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, desk->window(),
                               nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, popup);
  UpdateWindow(popup);
  SetFocus(popup);
  g_popupPaints = 0;
  InvalidateRect(popup, nullptr, FALSE);
  APupdateWindow(desk->window());
  EXPECT_EQ(1, g_popupPaints);
  DestroyWindow(popup);
}

// A window on a toolbar or inside one is never activated: activating it goes to the next
// window instead, and a window outside the desktop's documents leaves the focus where it is.
TEST_F(FormRegistry, WindowsOnToolbarsAreNotActivated) {
  HWND doc = desk->addChild("Doc");
  HWND bar = CreateWindowExA(0, "tooltips_class32", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, desk->window(), nullptr,
                             nullptr, nullptr);
  ASSERT_NE(nullptr, bar);
  HWND button = CreateWindowExA(0, "BUTTON", "B", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, bar, nullptr, nullptr, nullptr);
  HWND plain = CreateWindowExA(0, "BUTTON", "P", WS_CHILD | WS_VISIBLE, 0, 40, 20, 20, desk->window(), nullptr,
                               nullptr, nullptr);
  SetFocus(doc);
  APactivateWindowOrNext(button);
  EXPECT_EQ(doc, GetFocus());
  APactivateWindowOrNext(bar);
  EXPECT_EQ(doc, GetFocus());
  APactivateWindowOrNext(plain);  // the same window off the toolbar is activated
  EXPECT_EQ(plain, GetFocus());
  DestroyWindow(plain);
  DestroyWindow(bar);
}

TEST_F(FormRegistry, CanCloseNonMDIs) {
  vrtest::TestForm frame(*desk, "Frame", false);
  APformRegister(nullptr, frame.window());
  EXPECT_EQ(1, APcanCloseNonMDIs());
  frame.refusesClose = true;
  EXPECT_EQ(0, APcanCloseNonMDIs());
  frame.refusesClose = false;
  app->runFlags |= APR_FORMS_HOLD_CLOSE;
  EXPECT_EQ(0, APcanCloseNonMDIs());
  APformUnregister(nullptr, frame.window());
}

// ---- Application utilities ----

using AppUtilities = DeskTest;

TEST_F(AppUtilities, DesktopLookUps) {
  HWND doc = desk->addChild("Doc");
  EXPECT_EQ(desk->window(), GetDesktop(doc));
  EXPECT_EQ(desk->mdiClient(), GetMDIClient(doc));
  desk->setActiveChild(doc);
  EXPECT_EQ(doc, GetTopMDIChild(doc));
  EXPECT_EQ(1, IsDesktop(desk->window()));
  HWND deep = doc;
  for (int i = 0; i < 17; ++i)
    deep = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, deep, nullptr, nullptr, nullptr);
  EXPECT_EQ(desk->window(), GetDesktop(deep));  // 19 ancestors
  deep = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, deep, nullptr, nullptr, nullptr);
  EXPECT_EQ(nullptr, GetDesktop(deep));  // 20 ancestors
}

TEST(HelpIds, MenuCommandsMapToHelpTopics) {
  struct Case {
    DWORD menu, help;
  } cases[] = {{7303, 1121}, {30666, 1164}, {12345, 1004}, {2522, 1523}, {32796, 1529}, {7301, 1121}, {7309, 1113}};
  for (const Case& c : cases) EXPECT_EQ(c.help, MenuIdToHelpId(c.menu)) << c.menu;
}

TEST(Help, RequestsAreKeptAndAnsweredAsNotInstalled) {
  HelpContext* context = InitHelp(nullptr, nullptr, 14036);
  ASSERT_NE(nullptr, context);
  EXPECT_STREQ("vnrerror.hlp", context->files[2]);
  coresvc::ClearHelpRequests();
  EXPECT_EQ(0, DoHelp(context, 0x80000005));
  EXPECT_EQ(0, DoHelp(context, 0x3FFFFFFF));
  EXPECT_EQ(0, DoHelp(context, 1500));
  ASSERT_EQ(3, coresvc::HelpRequestCount());
  EXPECT_STREQ("vnrerror.hlp", coresvc::HelpRequestAt(0).path);
  EXPECT_EQ((UINT)HELP_CONTEXT, coresvc::HelpRequestAt(0).command);
  EXPECT_EQ(5u, coresvc::HelpRequestAt(0).data);
  EXPECT_STREQ("vndlrun11.hlp", coresvc::HelpRequestAt(1).path);
  EXPECT_EQ((UINT)HELP_FINDER, coresvc::HelpRequestAt(1).command);
  EXPECT_EQ((UINT)HELP_CONTEXTPOPUP, coresvc::HelpRequestAt(2).command);
  EXPECT_EQ(1500u, coresvc::HelpRequestAt(2).data);
  ShutdownHelp(context);
  EXPECT_EQ((UINT)HELP_QUIT, coresvc::HelpRequestAt(3).command);
  EXPECT_EQ(0, DoHelp(nullptr, 5));
}

TEST(ErrorPrintfFormat, NumberedValues) {
  char out[128];
  EXPECT_EQ(9, ErrorPrintf(out, sizeof out, "%1s: %0L", 42, "text"));  // counts the terminator
  EXPECT_STREQ("text: 42", out);
  ErrorPrintf(out, sizeof out, "100%% %0x%1s", 1, "end");
  EXPECT_STREQ("100% end", out);
  ErrorPrintf(out, sizeof out, "cut %0", 1);
  EXPECT_STREQ("cut ", out);
}

TEST(ErrorPrintfFormat, TextIsCutToTheOutputSize) {
  // Cut to size - 1 characters and terminated, nothing written past the size (nothing at all
  // for 0); the result still counts the whole text, so a result above the size says it was cut.
  const std::string longText(3000, 'w');
  struct Case {
    int size;
    const char* format;
    const char* text;
    std::string expected;
    int result;
  } cases[] = {
      {9, "%1s: %0L", "text", "text: 42", 9},
      {8, "%1s: %0L", "text", "text: 4", 9},
      {3, "%1s: %0L", "text", "te", 9},
      {7, "%0L %1s", "text", "-12345", 14},  // cut within the number
      {1, "%1s: %0L", "text", "", 9},
      {0, "%1s: %0L", "text", "", 9},
      {2000, "[%1s%0L]", longText.c_str(), "[" + std::string(1998, 'w'), 3005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " into " + std::to_string(c.size));
    std::vector<char> out(4000, '#');
    LONG number = std::string(c.format) == "%0L %1s" ? -1234567 : 42;
    EXPECT_EQ(c.result, ErrorPrintf(out.data(), c.size, c.format, number, c.text));
    if (c.size > 0) EXPECT_EQ(c.expected, std::string(out.data()));
    for (size_t i = c.size > 0 ? c.size : 0; i < out.size(); ++i) ASSERT_EQ('#', out[i]) << "written at " << i;
  }
}

std::vector<std::string> idleCalls;
WORD IdleA(LONG_PTR) {
  idleCalls.push_back("A");
  return 0;
}
WORD IdleB(LONG_PTR) {
  idleCalls.push_back("B");
  return 0;
}
WORD IdleSlowB(LONG_PTR) {
  idleCalls.push_back("B");
  Sleep(120);  // uses up the idle time
  return 0;
}
WORD IdleRemoveMe(LONG_PTR) {
  idleCalls.push_back("R");
  return 2;
}

TEST_F(AppUtilities, IdleFunctionsRunInRoundRobin) {
  idleCalls.clear();
  HWND w = desk->window();
  ASSERT_EQ(0u, RegisterIdleFct(w, IdleA, 0));
  ASSERT_EQ(0u, RegisterIdleFct(w, IdleRemoveMe, 0));
  ASSERT_EQ(0u, RegisterIdleFct(w, IdleSlowB, 0));
  // The newest registration comes first: B, R, A. B takes the whole idle time.
  UseIdleTime(w);
  EXPECT_EQ((std::vector<std::string>{"B"}), idleCalls);
  UseIdleTime(w);  // a whole pass that starts after B; R removes itself
  EXPECT_EQ((std::vector<std::string>{"B", "R", "A", "B"}), idleCalls);
  idleCalls.clear();
  ASSERT_EQ(0u, DeregisterIdleFct(w, IdleSlowB, 0));
  ASSERT_EQ(0u, RegisterIdleFct(w, IdleB, 0));
  UseIdleTime(w);
  UseIdleTime(nullptr);  // another desktop's idle time calls none of these
  EXPECT_EQ((std::vector<std::string>{"B", "A"}), idleCalls);
  EXPECT_EQ(33026u, DeregisterIdleFct(w, IdleRemoveMe, 0));
  EXPECT_EQ(0u, DeregisterIdleFct(w, IdleA, 0));
  EXPECT_EQ(0u, DeregisterIdleFct(w, IdleB, 0));
  EXPECT_EQ(33026u, DeregisterIdleFct(w, IdleB, 0));
}

TEST(StackCheck, FirstCrossingIsReportedOnce) {
  ULONG_PTR mark = SetThreadStackCheckVar();
  EXPECT_EQ(mark, stk_MIN);
  EXPECT_EQ(34820u, CheckStack());  // armed: reported once
  EXPECT_EQ(mark + 2 * 4096, stk_MIN);
  EXPECT_EQ(0u, CheckStack());  // the stack is far above the floor: re-armed
  EXPECT_EQ(mark, stk_MIN);
}

TEST(TextAids, FixMissingCRLF) {
  LPSTR fixed = FixMissingCRLF("a\nb\rc\r\nd");
  EXPECT_STREQ("a\r\nb\r\nc\r\nd", fixed);
  fastfree(fixed);
  fixed = FixMissingCRLF("x\r\ny");
  EXPECT_STREQ("x\r\ny", fixed);
  fastfree(fixed);
}

TEST(RegistryAids, DeepDeleteRefusesRootsAndDepth) {
  EXPECT_EQ(-1, RegDeepDeleteKey(HKEY_CURRENT_USER, "Software", 2, 5));
  HKEY base, leaf;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VrDeep\\A\\B", 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &leaf, nullptr));
  RegCloseKey(leaf);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &base));
  EXPECT_EQ(1020, RegDeepDeleteKey(base, "VrDeep", 2, 1));
  EXPECT_EQ(0, RegDeepDeleteKey(base, "VrDeep", 2, 5));
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(base, "VrDeep", 0, KEY_READ, &leaf));
  RegCloseKey(base);
}

TEST_F(AppUtilities, DesktopSettingsOfTheRecord) {
  EXPECT_EQ(0, AreWeHavingFunYet(desk->window()));
  desk->setSetting("Properties", "HavingFun", "true");
  EXPECT_EQ(1, AreWeHavingFunYet(desk->window()));
  EXPECT_EQ(0, APdeskPropChange(desk->window()));
  desk->setSetting("Properties", "AltKeypadCharacters", "TRUE");
  EXPECT_EQ(1, APdeskPropChange(desk->window()));
  EXPECT_TRUE(app->flags & APF_ALTKEYPAD);
  APsetExpertsOnCreate(app, 1);
  EXPECT_EQ("True", desk->setting("Properties", "ExpertsOnCreate"));
  EXPECT_TRUE(app->desktopOptions & APO_EXPERTS_ON_CREATE);
}

TEST(QuickTour, LocationDecidesPresenceAndLaunch) {
  const char* key = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Vndlwin\\Properties";
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
  EXPECT_EQ(-1, APcbtPresent());
  EXPECT_EQ(38402u, APcbtLaunch());
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  RegSetValueExA(k, "QuickTourLocation", 0, REG_SZ, (const BYTE*)"", 1);
  EXPECT_EQ(-1, APcbtPresent());
  // A path that does not exist asks for the disc; Cancel gives up. The path is never
  // handed to a shell.
  const char* odd = "C:\\tour; touch C:\\shell_ran";
  RegSetValueExA(k, "QuickTourLocation", 0, REG_SZ, (const BYTE*)odd, (DWORD)strlen(odd) + 1);
  EXPECT_EQ(0, APcbtPresent());
  vrplat::headless::AddMessageBoxRule("Quick Tour", "", IDCANCEL);
  EXPECT_EQ(38402u, APcbtLaunch());
  vrplat::headless::ClearMessageBoxRules();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\shell_ran"));
  RegCloseKey(k);
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

}  // namespace forms_test

namespace forms_test {

TEST(GraphicsChannel, FileModeCountsAndSeeksRelativeToTheStart) {
  HFILE file = _lcreat("C:\\gio.bin", 0);
  ASSERT_NE(HFILE_ERROR, file);
  GioChannel channel = {GIO_FILE, (void*)(LONG_PTR)file, 0};
  std::vector<BYTE> data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = (BYTE)(i * 7);
  ASSERT_EQ(1, gioWriteBlock(&channel, data.data(), (DWORD)data.size()));
  EXPECT_EQ(10000u, channel.moved);
  _lclose(file);

  file = _lopen("C:\\gio.bin", 0);
  GioChannel reader = {GIO_FILE, (void*)(LONG_PTR)file, 0};
  BYTE head[4];
  ASSERT_EQ(1, gioRead(&reader, head, 4));
  EXPECT_EQ(1, gioSeek(&reader, 9000, 0));  // from the start: moves 8996 on
  EXPECT_EQ(9000u, reader.moved);
  BYTE byte = 0;
  ASSERT_EQ(1, gioRead(&reader, &byte, 1));
  EXPECT_EQ(data[9000], byte);
  EXPECT_EQ(0, gioSeek(&reader, 0, 2));  // from the end: refused
  GioChannel bad = {5, nullptr, 0};
  EXPECT_EQ(0, gioRead(&bad, &byte, 1));
  _lclose(file);
  DeleteFileA("C:\\gio.bin");
}

}  // namespace forms_test

namespace forms_test {

TEST(MenuAids, VerbSubmenuAndTopSubmenuByCaption) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 100, "Open");
  HMENU verbs = CreatePopupMenu();
  AppendMenuA(verbs, MF_STRING, 30666, "Edit");
  AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
  AppendMenuA(bar, MF_POPUP, (UINT_PTR)verbs, "&Object");
  int position = -1;
  EXPECT_EQ(file, FindTopSubMenu(bar, "&file", &position));
  EXPECT_EQ(0, position);
  EXPECT_EQ(nullptr, FindTopSubMenu(bar, "Tools", &position));
  EXPECT_TRUE(RemoveVerbMenu(bar));
  EXPECT_EQ(1, GetMenuItemCount(bar));
  EXPECT_FALSE(RemoveVerbMenu(bar));
  DestroyMenu(bar);
}

}  // namespace forms_test
