// The desktop routines behind the messages: the key routing of the message loop, the desktop
// menu changes, the toolbar and application-mode requests, help, directory changes, the
// design-services drop target, the frame's broadcasts and the status window's error recall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addins.h"
#include "coresvc/mailwrap.h"
#include "coresvc/printing.h"
#include "app.h"
#include "appmodes.h"
#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/strutil.h"
#include "desktop.h"
#include "voice.h"
#include "dialogs.h"
#include "directories.h"
#include "mainframe.h"
#include "coresvc/deskbar.h"
#include "deskproto/commands.h"
#include "layoutrt/fieldpal.h"
#include "provision.h"
#include "toolbars.h"
#include "maker/dsgnsvc.h"
#include "maker/mfcsvc.h"
#include "win32/commctrl.h"
#include "win32/headless.h"
#include "win32/menus.h"
#include "win32/registry.h"
#include "win32/testhooks.h"
#include "win32/user.h"
#include "win32/winspool.h"
#include "uidriver/uidriver.h"
#include "deskproto/messages.h"

namespace deskroutes_test {

using namespace deskrun;

// What a window received, by message, wParam and lParam.
struct Received {
  UINT message;
  WPARAM w;
  LPARAM l;
};
std::vector<Received>& log() {
  static std::vector<Received> received;
  return received;
}
LRESULT CALLBACK loggingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m >= 27000 || m == WM_KEYDOWN || m == WM_FONTCHANGE || m == WM_QUERYNEWPALETTE) log().push_back({m, wp, lp});
  if (m == WM_QUERYENDSESSION) return TRUE;  // the windows agree to close
  if (m == WM_ENTERIDLE) EnterIdle(wp, lp);   // as the main frame does
  if (m == WM_CLOSE) {
    log().push_back({m, wp, lp});
    return 0;  // a test decides when its windows go
  }
  return DefWindowProcA(w, m, wp, lp);
}
bool got(UINT message, WPARAM w) {
  return std::any_of(log().begin(), log().end(), [&](const Received& r) { return r.message == message && r.w == w; });
}
void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// A desktop window of a class with the desktop's extra bytes, a workspace and a project.
struct Desktop {
  HWND window = nullptr, client = nullptr;
  StartupOptions options;
  DesktopRecord d;
  Desktop() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &loggingProc;
    wc.cbWndExtra = 3 * sizeof(LONG_PTR);
    wc.lpszClassName = "DeskrunRoutesDesk";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "DeskrunRoutesDesk", "desk", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    client = CreateWindowExA(0, "DeskrunRoutesDesk", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, window, nullptr,
                             nullptr, nullptr);
    d.window = window;
    d.mdiClient = client;
    d.options = &options;
    options.workingDirectory = "C:\\WORK";
    d.project = std::make_unique<DesktopProject>(nullptr, &options, nullptr, nullptr);
    FillDeskInfo(d, "C:\\VANDREL");
    APinit(window);
    d.app = AppGetInfo();
    log().clear();
  }
  ~Desktop() {
    d.project.reset();
    UnloadAddins();  // as the desktop does when it ends (the add-in manager keeps its list)
    APfini(window);
    DestroyWindow(window);
  }
  HWND document() {
    HWND doc = CreateWindowExA(0, "DeskrunRoutesDesk", "doc", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, client, nullptr,
                               nullptr, nullptr);
    d.project->AddWindow(doc);
    return doc;
  }
  LRESULT send(UINT message, WPARAM w, LPARAM l) {
    LRESULT r = 0;
    EXPECT_TRUE(HandleDesktopMessage(d, message, w, l, &r)) << message;
    return r;
  }
};

MSG keyDown(HWND window, WPARAM key) {
  MSG m{};
  m.hwnd = window;
  m.message = WM_KEYDOWN;
  m.wParam = key;
  return m;
}

int g_designKeys = 0;
BOOL designKey(void*, MSG*) {
  g_designKeys++;
  return TRUE;
}

TEST(DesktopKeys, HelpKeyDesignWindowsFloatingWindowAndNoRecord) {
  Desktop desk;
  SetActiveWindow(desk.window);
  // Without a desktop record every key is swallowed.
  MSG a = keyDown(desk.window, 'A');
  EXPECT_TRUE(RouteDesktopKey(nullptr, &a, desk.window));
  // F1 without a document window goes to the desktop as WM_HELPKEY, while help can be shown;
  // otherwise it is swallowed.
  MSG f1 = keyDown(desk.window, VK_F1);
  EXPECT_TRUE(RouteDesktopKey(&desk.d, &f1, desk.window));
  EXPECT_FALSE(got(kMsgHelpKey, 0));
  SetHelpAvailable(true);
  EXPECT_TRUE(RouteDesktopKey(&desk.d, &f1, desk.window));
  SetHelpAvailable(false);
  EXPECT_TRUE(got(kMsgHelpKey, 0));
  // A plain key goes on to the design windows' key handler: a design window takes its own keys.
  HWND design = desk.document();
  ASSERT_TRUE(DSRegisterKeyHandler(design, &designKey, nullptr));
  g_designKeys = 0;
  MSG inDesign = keyDown(design, 'A');
  EXPECT_TRUE(RouteDesktopKey(&desk.d, &inDesign, desk.window));
  EXPECT_EQ(1, g_designKeys);
  DSUnregisterKeyHandler(design);
  MSG plain = keyDown(desk.window, 'A');
  EXPECT_FALSE(RouteDesktopKey(&desk.d, &plain, desk.window));
  EXPECT_EQ(1, g_designKeys);
  // The floating window of the application record gets its keys dispatched here.
  HWND floating = CreateWindowExA(0, "DeskrunRoutesDesk", "float", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, desk.window,
                                  nullptr, nullptr, nullptr);
  desk.d.app->hwndFloatingPalette = floating;
  SetActiveWindow(floating);
  ASSERT_EQ(floating, GetActiveWindow());
  log().clear();
  MSG toFloating = keyDown(floating, 'B');
  EXPECT_TRUE(RouteDesktopKey(&desk.d, &toFloating, desk.window));
  EXPECT_TRUE(got(WM_KEYDOWN, 'B'));
  desk.d.app->hwndFloatingPalette = nullptr;
  DestroyWindow(floating);
}

// The message filter sees every message first (the desktop window with it); the keyboard hook
// sees the keys that the desktop's own routing leaves, with its data; each consumes what it
// answers nonzero for.
struct HookSeen {
  std::vector<WPARAM> keys;
  HWND desktop = nullptr;
  int filtered = 0;
};
HookSeen g_hooks;
BOOL filterTimers(MSG* m, HWND desktop) {
  g_hooks.filtered++;
  g_hooks.desktop = desktop;
  return m->message == WM_TIMER;
}
BOOL hookKeyC(HWND, UINT message, WPARAM key, void* data) {
  static_cast<HookSeen*>(data)->keys.push_back(key);
  return message == WM_KEYDOWN && key == 'C';
}
TEST(DesktopKeys, TheMessageFilterAndTheKeyboardHookConsumeWhatTheyTake) {
  Desktop desk;
  SetActiveWindow(desk.window);
  g_hooks = HookSeen{};
  MSG timer{desk.window, WM_TIMER, 1, 0, 0, {}};
  MSG key = keyDown(desk.window, 'C');
  EXPECT_FALSE(FilterDesktopMessage(&desk.d, &timer, desk.window)) << "no filter";
  desk.d.messageFilter = &filterTimers;
  EXPECT_TRUE(FilterDesktopMessage(&desk.d, &timer, desk.window));
  EXPECT_FALSE(FilterDesktopMessage(&desk.d, &key, desk.window));
  EXPECT_EQ(2, g_hooks.filtered);
  EXPECT_EQ(desk.window, g_hooks.desktop);
  EXPECT_FALSE(FilterDesktopMessage(nullptr, &timer, desk.window));

  EXPECT_FALSE(RouteDesktopKey(&desk.d, &key, desk.window)) << "no hook: the key goes on";
  desk.d.keyboardHook = &hookKeyC;
  desk.d.keyboardHookData = &g_hooks;
  EXPECT_TRUE(RouteDesktopKey(&desk.d, &key, desk.window));
  MSG other = keyDown(desk.window, 'D');
  EXPECT_FALSE(RouteDesktopKey(&desk.d, &other, desk.window));
  EXPECT_EQ((std::vector<WPARAM>{'C', 'D'}), g_hooks.keys);
  // F1 is the desktop's before the hook sees it.
  MSG f1 = keyDown(desk.window, VK_F1);
  EXPECT_TRUE(RouteDesktopKey(&desk.d, &f1, desk.window));
  EXPECT_EQ(2u, g_hooks.keys.size());
}

TEST(DesktopMenu, ChangeMenuModesAndTheFallBack) {
  Desktop desk;
  desk.d.menuPrepared = true;
  // Mode 0: the desktop's own menu, a new generation, its close and window commands disabled.
  EXPECT_EQ(0, ChangeMenu(desk.d, 0, 0));
  EXPECT_FALSE(desk.d.menuPrepared);
  EXPECT_EQ(1, desk.d.menuGeneration);
  HMENU bar = GetMenu(desk.window);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(5, GetMenuItemCount(bar));
  EXPECT_EQ(static_cast<DWORD>(MFLAG_DISABLED), GetMenuFlag(30623));
  EXPECT_EQ(static_cast<DWORD>(MFLAG_DISABLED), GetMenuFlag(30673));
  // Mode 4 only answers the current bar.
  EXPECT_EQ(reinterpret_cast<LRESULT>(bar), ChangeMenu(desk.d, 4, 0));
  // Mode 2 appends a copy numbered from 26000 and keeps the generation.
  HMENU extra = CreatePopupMenu();
  AppendMenuA(extra, MF_STRING, 77, "&Extra");
  struct {
    void* owner;
    HMENU menu;
  } change{nullptr, extra};
  ChangeMenu(desk.d, 2, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(1, desk.d.menuGeneration);
  MenuEntry* appended = FindByNumber(desk.d.desktopMenu, 26001, nullptr);
  ASSERT_NE(nullptr, appended);
  EXPECT_EQ(77u, appended->ownId);
  EXPECT_EQ(6, GetMenuItemCount(GetMenu(desk.window)));
  EXPECT_FALSE(IsMenu(extra));  // the given menu is destroyed after use
  // Mode 3 replaces the tree, owned by the record's owner, and raises the generation.
  HMENU own = CreateMenu();
  AppendMenuA(own, MF_STRING, 91, "&Form");
  change = {desk.window, own};
  ChangeMenu(desk.d, 3, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(2, desk.d.menuGeneration);
  EXPECT_EQ(1, GetMenuItemCount(GetMenu(desk.window)));
  // Mode 1 falls back to the desktop's own menu once; again at the same generation it does nothing.
  ChangeMenu(desk.d, 1 | kChangeMenuRedraw, 0);
  EXPECT_EQ(3, desk.d.menuGeneration);
  EXPECT_EQ(5, GetMenuItemCount(GetMenu(desk.window)));
  HMENU fallBack = GetMenu(desk.window);
  ChangeMenu(desk.d, 1, 0);
  EXPECT_EQ(3, desk.d.menuGeneration);
  EXPECT_EQ(fallBack, GetMenu(desk.window));
  // Mode 5 installs it without the generation test.
  ChangeMenu(desk.d, 5, 0);
  EXPECT_EQ(4, desk.d.menuGeneration);
  CleanupMenuFlags();
}

TEST(DesktopMessages, ToolbarModesServicesAndHandedOverBlocks) {
  Desktop desk;
  // WM_SETAPPMODE: a nonzero wParam changes nothing; else the mode is set and answered.
  SetCurrentApplicationMode(14000);
  EXPECT_EQ(0, desk.send(kMsgSetAppMode, 1, 39212));
  EXPECT_EQ(14000u, CurrentApplicationMode());
  EXPECT_EQ(39212, desk.send(kMsgSetAppMode, 0, 39212));
  EXPECT_EQ(39212u, CurrentApplicationMode());
  // WM_SETTOOLBAR 0 resets the desktop's mode and status panes.
  LONG widths[2] = {10, 20};
  LRESULT r = 0;
  HandlePrivateMessage(desk.d, WM_STATUSFORMAT, 2, reinterpret_cast<LPARAM>(widths), &r);
  ASSERT_EQ(2u, desk.d.paneWidths.size());
  desk.send(kMsgSetToolbar, 0, 0);
  EXPECT_EQ(14000u, CurrentApplicationMode());
  EXPECT_TRUE(desk.d.paneWidths.empty());
  // A request with a nonzero low word goes to the desk bar, for its toolbar 0.
  EXPECT_EQ(0, desk.send(kMsgSetToolbar, 5, 0));  // no desk bar
  desk.d.deskBar = CreateDeskBar(desk.window, desk.window, desk.client, 0);
  ASSERT_TRUE(AddToolbar(desk.d.deskBar, 0, "Standard", 0, 0, nullptr));
  desk.send(kMsgSetToolbar, 3, MAKELPARAM(0xFFFF, 4));
  EXPECT_EQ(0x40002, desk.send(kMsgSetToolbar, 5, 0));  // floating, "Horz1"
  // The reset fills toolbar 0 with the desktop's own definition: the Standard toolbar's buttons,
  // aimed at the desktop window.
  desk.send(kMsgSetToolbar, 0, 0);
  for (DWORD command : {30951u, 30620u, 30638u, 30651u, 30652u, 30653u, 30807u}) {
    ToolbarItemDef* item = VdlGetButtonInfo(desk.d.deskBar, 0, command, nullptr);
    ASSERT_NE(nullptr, item) << command;
    EXPECT_EQ(desk.window, item->target) << command;
  }
  EXPECT_EQ(1, VdlGetButtonInfo(desk.d.deskBar, 0, 30807, nullptr)->group);
  DestroyDeskBar(desk.d.deskBar);
  desk.d.deskBar = nullptr;
  // WM_TOOLBUTTON: flags with low word 4 do nothing; other buttons go to the active document
  // window, and without one nowhere.
  EXPECT_EQ(0, desk.send(kMsgToolButton, 7301, 4));
  EXPECT_EQ(0, desk.send(kMsgToolButton, 7301, 0));
  // WM_SETAPPPOS keeps both values; the services answer 1.
  EXPECT_EQ(1, desk.send(kMsgSetAppPos, 12, 34));
  EXPECT_EQ(12, desk.d.appPosition[0]);
  EXPECT_EQ(34, desk.d.appPosition[1]);
  // The add-in loading is not built: its answer says so. The task-help selection goes to the
  // panel's window manager (none here) and is answered 1.
  EXPECT_EQ(0, desk.send(kMsgLoadAddins, 0, 0));
  EXPECT_EQ(1, desk.send(kMsgTaskHelpSelect, 0, reinterpret_cast<LPARAM>("topic")));
  EXPECT_EQ(1, desk.send(kMsgLaunchBrowser, 0, reinterpret_cast<LPARAM>("")));
  // Handed-over blocks are freed by the desktop (LeakSanitizer would report them otherwise).
  char* expert = static_cast<char*>(fastmalloc(32));
  std::strcpy(expert, "NoSuchExpert");
  EXPECT_EQ(1, desk.send(kMsgRunExpert, 0, reinterpret_cast<LPARAM>(expert)));
  struct {
    LONG value;
    HWND window;
  }* target = static_cast<decltype(target)>(fastmalloc(sizeof *target));
  target->value = 0;
  target->window = nullptr;
  desk.send(kMsgMenuEventEx, 30670, reinterpret_cast<LPARAM>(target));
  // WM_MENUEVENT of an id the dispatcher leaves to the frame is not answered here.
  EXPECT_FALSE(HandleDesktopMessage(desk.d, kMsgMenuEvent, 40001, 0, &r));
}

TEST(DesktopMessages, HelpCommandsAndHelpKey) {
  Desktop desk;
  desk.d.help = InitHelp(desk.window, nullptr, 14036);
  ASSERT_NE(nullptr, desk.d.help);
  coresvc::ClearHelpRequests();
  struct {
    WPARAM id;
    LRESULT answer;
    ULONG_PTR context;
  } cases[] = {{30715, 1, 0x3FFFFFFF}, {30716, 1, 0x3FFFFFFF}, {30717, 1, 1479}, {30718, 1, 158},
               {30719, 1, 1477},       {30720, 1, 1478},       {30721, 0, 0}};
  for (const auto& c : cases) {
    int before = coresvc::HelpRequestCount();
    EXPECT_EQ(c.answer, desk.send(kMsgHelpCommand, c.id, 0)) << c.id;
    if (c.answer) {
      ASSERT_EQ(before + 1, coresvc::HelpRequestCount()) << c.id;
      EXPECT_EQ(c.context, coresvc::HelpRequestAt(before).data) << c.id;
    } else {
      EXPECT_EQ(before, coresvc::HelpRequestCount()) << c.id;
    }
  }
  // WM_HELPKEY without a document window gives help as WM_HELPMENUITEM: mode 2 through the
  // menu id's context, any other mode at context -1 (the help index's topic).
  int before = coresvc::HelpRequestCount();
  desk.send(kMsgHelpKey, 1, 30622);
  ASSERT_EQ(before + 1, coresvc::HelpRequestCount());
  EXPECT_EQ(0x3FFFFFFFu, coresvc::HelpRequestAt(before).data);
  desk.send(kMsgDoHelp, 0, 4321);
  EXPECT_EQ(4321u, coresvc::HelpRequestAt(coresvc::HelpRequestCount() - 1).data);
  ShutdownHelp(desk.d.help);
  desk.d.help = nullptr;
  coresvc::ClearHelpRequests();
}

TEST(DesktopMessages, WorkingAndPrivateDirectoryChanges) {
  Desktop desk;
  HWND doc = desk.document();
  // WM_SETPROP knows only property 14.
  EXPECT_EQ(0, desk.send(kMsgSetProp, 13, reinterpret_cast<LPARAM>("C:\\OTHER")));
  EXPECT_EQ("C:\\WORK", desk.options.workingDirectory);
  // The working directory changes; the document window stays when it agrees, and hears of it.
  EXPECT_EQ(1, desk.send(kMsgSetProp, 14, reinterpret_cast<LPARAM>("C:\\OTHER\\")));
  EXPECT_EQ("C:\\OTHER", desk.options.workingDirectory);
  ASSERT_NE(nullptr, desk.d.project);
  ASSERT_EQ(1u, desk.d.project->windows().size());
  pump();
  EXPECT_TRUE(got(kMsgWorkChanged, 1));
  // A handed-over text of WM_SETWORKDIR is freed; a refused close changes nothing.
  WNDCLASSA wc{};
  wc.lpfnWndProc = +[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    return m == WM_QUERYENDSESSION ? 0 : DefWindowProcA(w, m, wp, lp);
  };
  wc.lpszClassName = "DeskrunRoutesRefusing";
  RegisterClassA(&wc);
  HWND refusing =
      CreateWindowExA(0, "DeskrunRoutesRefusing", "", WS_CHILD, 0, 0, 1, 1, desk.client, nullptr, nullptr, nullptr);
  desk.d.project->AddWindow(refusing);
  char* handed = static_cast<char*>(fastmalloc(16));
  std::strcpy(handed, "C:\\THIRD");
  EXPECT_EQ(0, desk.send(kMsgSetWorkDir, 1, reinterpret_cast<LPARAM>(handed)));
  EXPECT_EQ("C:\\OTHER", desk.options.workingDirectory);
  // WM_SETPRIVDIR with a refused close: warning 38145 on the error stack, the directory stays.
  desk.options.privateDirectory = "C:\\PRIV";
  OpenErrorStack(desk.d.app);
  EXPECT_EQ(0, desk.send(kMsgSetPrivDir, 0, reinterpret_cast<LPARAM>("C:\\PRIV2")));
  EXPECT_EQ("C:\\PRIV", desk.options.privateDirectory);
  LONG position = 0;
  EXPECT_TRUE(HasStackedError(desk.d.app, 38145, &position));
  ClearErrorStack(desk.d.app);
  CloseErrorStackNoShow(desk.d.app, nullptr);
  desk.d.project->RemoveWindow(refusing);
  DestroyWindow(refusing);
  // Allowed: the new private directory is kept and every document window hears WM_PRIVCHG.
  log().clear();
  EXPECT_EQ(0, desk.send(kMsgSetPrivDir, 0, reinterpret_cast<LPARAM>("C:\\PRIV2")));
  EXPECT_EQ("C:\\PRIV2", desk.options.privateDirectory);
  pump();
  EXPECT_TRUE(got(kMsgPrivChanged, 1));
  DestroyWindow(doc);
}

TEST(DesktopStart, DesignServicesMakeTheWorkspaceADropTarget) {
  Desktop desk;
  ASSERT_TRUE(CreateDesignServices(desk.d));
  DSDesignServices* services = DesignServicesOf(desk.window);
  ASSERT_NE(nullptr, services);
  EXPECT_EQ(desk.client, services->GetAttachedWindow());
  // A drop over the workspace is taken; one outside the desktop is not.
  const char* names[] = {"C:\\WORK\\a.fsl"};
  POINT inside{100, 100};
  ClientToScreen(desk.client, &inside);
  EXPECT_TRUE(services->DropFiles(inside, names, 1));
  EXPECT_FALSE(services->DropFiles(POINT{-500, -500}, names, 1));
  ReleaseDesignServices(desk.d);
  EXPECT_EQ(nullptr, DesignServicesOf(desk.window));
  // No scanner link is installed: TWAIN is not available.
  EXPECT_FALSE(BindTwain(desk.window));
}

TEST(DesktopFrame, BroadcastsReachTheDocumentWindows) {
  Desktop desk;
  HWND doc = desk.document();
  struct {
    UINT message;
    UINT expected;
  } cases[] = {{WM_FONTCHANGE, WM_FONTCHANGE}, {WM_WININICHANGE, kMsgDeskSettingChange}};
  for (const auto& c : cases) {
    log().clear();
    if (c.message == WM_WININICHANGE)
      SettingsChanged(desk.d, c.message, 0, 0);
    else
      ForwardToDocuments(desk.d, c.message, 5, 0);
    EXPECT_TRUE(std::any_of(log().begin(), log().end(), [&](const Received& r) { return r.message == c.expected; }))
        << c.message;
  }
  // A library's settings notice re-reads the printer as well: one installed since is the
  // current printer, and the menus see it.
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
  vrplat::spool::TestPrinter added;
  added.name = "Added Later";
  added.isDefault = true;
  vrplat::spool::AddTestPrinter(added);
  log().clear();
  desk.send(kMsgIniChangeNotify, 3, 0);
  EXPECT_TRUE(got(kMsgDeskSettingChange, 3));
  EXPECT_TRUE(desk.d.printerInstalled);
  PrinterRecord* current = prGetPrinter(desk.window);
  ASSERT_NE(current, nullptr);
  EXPECT_STREQ("Added Later", current->device);
  prnDeinitPrinter(desk.window);
  vrplat::spool::RemoveTestPrinters();
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::Host);
  DestroyWindow(doc);
}

TEST(DesktopStatus, ErrorRecallCursorAndClick) {
  Desktop desk;
  HWND status = CreateWindowExA(0, "DeskrunRoutesDesk", "", WS_CHILD | WS_VISIBLE, 0, 280, 400, 20, desk.window,
                                nullptr, nullptr, nullptr);
  InstallErrorRecall(status);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  // Without a previous error stack: the arrow, and a click does nothing.
  SendMessageA(status, WM_SETCURSOR, reinterpret_cast<WPARAM>(status), HTCLIENT);
  EXPECT_EQ(arrow, GetCursor());
  EXPECT_FALSE(ErrorRecallMessage(status, WM_LBUTTONDOWN, 0, 0));
  // With one: the recall cursor, unless a modal dialog is up.
  desk.d.app->prevErrorStack.count = 1;
  SendMessageA(status, WM_SETCURSOR, reinterpret_cast<WPARAM>(status), HTCLIENT);
  EXPECT_NE(arrow, GetCursor());
  desk.d.app->flags |= APF_MODAL;
  SendMessageA(status, WM_SETCURSOR, reinterpret_cast<WPARAM>(status), HTCLIENT);
  EXPECT_EQ(arrow, GetCursor());
  desk.d.app->flags &= ~APF_MODAL;
  desk.d.app->prevErrorStack.count = 0;
  DestroyWindow(status);
}

TEST(DesktopHelp, HelpPathAndTheHelpComponent) {
  // The help-files location is the local machine's key of release "11".
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE,
                                         "Software\\Tolvo\\Vandrel Varevur\\11\\Location of Help Files\\EN", &key));
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\HELP"), 8);
  RegCloseKey(key);
  EXPECT_EQ("C:\\HELP", HelpFilesLocation());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tolvo\\Vandrel Varevur\\11\\Location of Help Files\\EN");
  EXPECT_EQ("", HelpFilesLocation());
  // Without the help-component library help is shown as usual.
  EXPECT_TRUE(HelpComponentInstalled());
}

}  // namespace deskroutes_test

namespace deskroutes_test {

struct LoopThread : public CWinThread {
  int ExitInstance() override { return 7; }
  BOOL OnIdle(LONG) override { return FALSE; }
};

bool g_afterFault = false;

TEST(DesktopLoop, AFaultWhileAMessageRunsIsReportedAndTheLoopGoesOn) {
  Desktop desk;
  WNDCLASSA wc{};
  wc.lpfnWndProc = +[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER + 1) {
      VrRaisedException fault{VR_EXCEPTION_INT_DIVIDE_BY_ZERO, 0, {}};
      throw fault;
    }
    if (m == WM_USER + 2) g_afterFault = true;
    return DefWindowProcA(w, m, wp, lp);
  };
  wc.lpszClassName = "DeskrunRoutesFaulting";
  RegisterClassA(&wc);
  HWND faulting =
      CreateWindowExA(0, "DeskrunRoutesFaulting", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  desk.d.app->errorStack.flags |= ERRSTACK_SILENT;  // the report is made without its dialog
  g_afterFault = false;
  PostMessageA(faulting, WM_USER + 1, 0, 0);
  PostMessageA(faulting, WM_USER + 2, 0, 0);
  PostQuitMessage(0);
  LoopThread thread;
  EXPECT_EQ(7, RunGuardedLoop(thread));
  EXPECT_TRUE(g_afterFault);
  // The fault went onto the error stack, which was shown (and so became the previous one).
  EXPECT_EQ(1, ExistPrevErrorStack(desk.d.app));
  desk.d.app->errorStack.flags &= ~ERRSTACK_SILENT;
  DestroyWindow(faulting);
}

}  // namespace deskroutes_test

namespace deskroutes_test {

std::vector<Received> g_wheel;
LRESULT CALLBACK wheelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND || m == WM_VSCROLL || m == WM_HSCROLL || m == WM_LBUTTONDOWN) g_wheel.push_back({m, wp, lp});
  return DefWindowProcA(w, m, wp, lp);
}

TEST(DesktopFrame, WheelZoomsFormsAndScrollsOtherDocuments) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &wheelProc;
  wc.lpszClassName = "DeskrunWheelFrame";
  RegisterClassA(&wc);
  wc.lpfnWndProc = +[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return DefMDIChildProcA(w, m, wp, lp); };
  wc.lpszClassName = "DeskrunWheelDoc";
  RegisterClassA(&wc);
  wc.lpfnWndProc = &wheelProc;
  wc.cbWndExtra = FORM_WINDOW_EXTRA;
  wc.lpszClassName = "RT-FormMgr32";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "DeskrunWheelFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400,
                               nullptr, nullptr, nullptr, nullptr);
  // The application whose forms are registered.
  wc.lpfnWndProc = &DefWindowProcA;
  wc.lpszClassName = "DeskrunWheelApp";
  RegisterClassA(&wc);
  HWND app = CreateWindowExA(0, "DeskrunWheelApp", "app", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
  APinit(app);
  CLIENTCREATESTRUCT ccs{};
  HWND client =
      CreateWindowExA(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE, 0, 0, 500, 400, frame, nullptr, nullptr, &ccs);
  ASSERT_NE(nullptr, client);
  MDICREATESTRUCTA mcs{};
  mcs.szClass = "DeskrunWheelDoc";
  mcs.szTitle = "doc";
  mcs.cx = mcs.cy = 200;
  HWND doc = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  ASSERT_NE(nullptr, doc);
  HWND form =
      CreateWindowExA(0, "RT-FormMgr32", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, doc, nullptr, nullptr, nullptr);
  FormMgrView record{};
  SetWindowLongPtrA(form, FORM_WORD_DESKTOP, reinterpret_cast<LONG_PTR>(&record));
  APformRegister(nullptr, form);
  DesktopRecord d;
  d.window = frame;
  d.mdiClient = client;
  const WPARAM away = MAKEWPARAM(0, 120), towards = MAKEWPARAM(0, static_cast<WORD>(-120));
  auto commands = [] {
    std::vector<WPARAM> out;
    for (const Received& r : g_wheel)
      if (r.message == WM_COMMAND) out.push_back(r.w);
    return out;
  };
  // Ctrl and eight notches away from step 3: 7304 once, then 7305 seven times.
  SetWheelZoomStep(3);
  g_wheel.clear();
  for (int i = 0; i < 8; i++) TranslateWheel(d, frame, away | MK_CONTROL, 0);
  std::vector<WPARAM> want(8, 7305);
  want[0] = 7304;
  EXPECT_EQ(want, commands());
  // A form of the run mode's pages turns pages; another form is clicked on its scroll arrow.
  record.stateFlags = 0x2;
  g_wheel.clear();
  TranslateWheel(d, frame, away, 0);
  TranslateWheel(d, frame, towards, 0);
  EXPECT_EQ((std::vector<WPARAM>{7422, 7423}), commands());
  record.stateFlags = 0;
  g_wheel.clear();
  TranslateWheel(d, frame, away, 0);
  ASSERT_EQ(1u, g_wheel.size());
  EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDOWN), g_wheel[0].message);
  EXPECT_EQ(MAKELPARAM(95, 5), g_wheel[0].l);  // the top right arrow
  // A form window the application has not registered: its words are not read as a form record.
  APformUnregister(nullptr, form);
  record.stateFlags = 0x2;
  SetWindowLongPtrA(form, FORM_WORD_DESKTOP, 0x7FF0DEADBEEF);
  g_wheel.clear();
  TranslateWheel(d, frame, away, 0);
  ASSERT_EQ(1u, g_wheel.size());
  EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDOWN), g_wheel[0].message);
  // Without a form the first visible child scrolls a line (horizontally with Shift).
  SetWindowLongPtrA(form, FORM_WORD_DESKTOP, 0);
  DestroyWindow(form);
  HWND plain =
      CreateWindowExA(0, "DeskrunWheelFrame", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, doc, nullptr, nullptr, nullptr);
  g_wheel.clear();
  TranslateWheel(d, frame, away, 0);
  TranslateWheel(d, frame, towards | MK_SHIFT, 0);
  ASSERT_EQ(2u, g_wheel.size());
  EXPECT_EQ(static_cast<UINT>(WM_VSCROLL), g_wheel[0].message);
  EXPECT_EQ(static_cast<WPARAM>(SB_LINEUP), g_wheel[0].w);
  EXPECT_EQ(static_cast<UINT>(WM_HSCROLL), g_wheel[1].message);
  EXPECT_EQ(static_cast<WPARAM>(SB_LINEDOWN), g_wheel[1].w);
  DestroyWindow(plain);
  DestroyWindow(frame);
  APfini(app);
  DestroyWindow(app);
  SetWheelZoomStep(3);
}

}  // namespace deskroutes_test

namespace deskroutes_test {

TEST(DesktopFrame, DocumentTabsFollowTheWindowsAndAClickRestoresAndActivates) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &DefWindowProcA;
  wc.lpszClassName = "DeskrunTabFrame";
  RegisterClassA(&wc);
  wc.lpfnWndProc = +[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return DefMDIChildProcA(w, m, wp, lp); };
  wc.lpszClassName = "DeskrunTabDoc";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "DeskrunTabFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                               nullptr, nullptr, nullptr);
  CLIENTCREATESTRUCT ccs{};
  HWND client =
      CreateWindowExA(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE, 0, 0, 500, 400, frame, nullptr, nullptr, &ccs);
  auto make = [&](const char* title) {
    MDICREATESTRUCTA mcs{};
    mcs.szClass = "DeskrunTabDoc";
    mcs.szTitle = title;
    mcs.cx = mcs.cy = 150;
    return reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  };
  HWND one = make("One"), two = make("Two");
  WDocTabCtrlDataSrc tabs;
  NoteDocumentTab(&tabs, 1, one);
  NoteDocumentTab(&tabs, 1, two);
  ASSERT_EQ(2, tabs.GetCount());
  EXPECT_EQ(CString("Two"), tabs.GetTitleAt(1));
  // Hidden loses its tab, shown gets it back.
  ShowWindow(one, SW_HIDE);
  NoteDocumentTab(&tabs, 24, one);
  EXPECT_EQ(-1, tabs.Find(one));
  ShowWindow(one, SW_SHOW);
  NoteDocumentTab(&tabs, 24, one);
  EXPECT_NE(-1, tabs.Find(one));
  // The click on a minimised document's tab restores and activates it.
  SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(two), 0);
  ShowWindow(one, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(one));
  ActivateDocumentTab(client, one, false);
  EXPECT_FALSE(IsIconic(one));
  EXPECT_EQ(one, reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)));
  // Going loses the tab.
  NoteDocumentTab(&tabs, 2, two);
  EXPECT_EQ(1, tabs.GetCount());
  DestroyWindow(frame);
}

}  // namespace deskroutes_test

namespace deskroutes_test {

TEST(DesktopStatus, PaneTextsGoToTheApplicationRecordsSlots) {
  Desktop desk;
  LRESULT r = 0;
  auto setStatus = [&](WPARAM pane, const char* text) {
    HandlePrivateMessage(desk.d, WM_SETSTATUS, pane << 8, reinterpret_cast<LPARAM>(text), &r);
  };
  LONG widths[2] = {10, 20};
  HandlePrivateMessage(desk.d, WM_STATUSFORMAT, 2, reinterpret_cast<LPARAM>(widths), &r);
  ASSERT_EQ(3, desk.d.app->statusSlotCount);
  LONG width = 0;
  std::memcpy(&width, desk.d.app->statusSlots[2] + 128, sizeof width);
  EXPECT_EQ(26, width);
  // A text is kept in its pane's slot, cut to 127 characters; its given length is kept too.
  setStatus(1, "Ready");
  EXPECT_EQ(1, APhasStatusMsg(desk.d.app, 1, "Ready"));
  std::string longText(300, 'x');
  setStatus(2, longText.c_str());
  EXPECT_EQ(127u, std::strlen(desk.d.app->statusSlots[2]));
  LONG length = 0;
  std::memcpy(&length, desk.d.app->statusSlots[2] + 136, sizeof length);
  EXPECT_EQ(300, length);
  // A pane beyond the count is ignored; a null text clears the pane.
  setStatus(3, "nowhere");
  EXPECT_EQ(0, APhasStatusMsg(desk.d.app, 3, "nowhere"));
  setStatus(1, nullptr);
  EXPECT_EQ(1, APhasStatusMsg(desk.d.app, 1, nullptr));
  // A new format makes new empty slots.
  setStatus(0, "zero");
  HandlePrivateMessage(desk.d, WM_STATUSFORMAT, 0, 0, &r);
  EXPECT_EQ(1, desk.d.app->statusSlotCount);
  EXPECT_EQ(1, APhasStatusMsg(desk.d.app, 0, nullptr));
}

// The message pane shows what its area was given: the frame's idle text written over it ("Ready"
// as a menu closes) gives way at the next update; a button's prompt stays until the area changes.
TEST(DesktopStatus, TheMessagePaneComesBackToItsAreasTextAfterAPrompt) {
  Desktop desk;
  LRESULT r = 0;
  LONG widths[1] = {10};
  HandlePrivateMessage(desk.d, WM_STATUSFORMAT, 1, reinterpret_cast<LPARAM>(widths), &r);
  HandlePrivateMessage(desk.d, WM_SETSTATUS, 0, reinterpret_cast<LPARAM>("Record 3 of 130"), &r);
  const ItemData* items = DesktopToolbarItems();
  WTolvoToolBarItem* pane = nullptr;
  for (int i = 0; i < kToolbarItemCount && !pane; i++)
    if (items[i].nCommandId == 40001 && items[i].pfnConstruct) pane = items[i].pfnConstruct();
  ASSERT_NE(nullptr, pane);
  pane->UpdateItem();
  EXPECT_STREQ("Record 3 of 130", pane->GetItemText().GetString());
  pane->SetItemText(CFrameWnd::GetIdleMessage());
  pane->UpdateItem();
  EXPECT_STREQ("Record 3 of 130", pane->GetItemText().GetString()) << "the idle text gives way";
  // A button's prompt stays while the area says the same.
  pane->SetItemText("Opens a table");
  pane->UpdateItem();
  EXPECT_STREQ("Opens a table", pane->GetItemText().GetString());
  HandlePrivateMessage(desk.d, WM_SETSTATUS, 0, reinterpret_cast<LPARAM>("Record 4 of 130"), &r);
  pane->UpdateItem();
  EXPECT_STREQ("Record 4 of 130", pane->GetItemText().GetString());
  delete pane;
}

}  // namespace deskroutes_test

namespace deskroutes_test {

namespace ui = vrplat::uidriver;

TEST(DesktopDialogs, PrivateDirectoryDialogValidatesChangesAndHoldsACloseBack) {
  Desktop desk;
  CreateDirectoryA("C:\\privA", nullptr);
  CreateDirectoryA("C:\\privB", nullptr);
  desk.options.privateDirectory = "C:\\privA";
  bool startedRight = false, missingRefused = false, modal = false;
  ui::AddDialogRule({"Private Directory", 14007},
                    {ui::Run([&](HWND dialog) {
                       char text[300] = {};
                       GetDlgItemTextA(dialog, 51, text, sizeof text);
                       startedRight = std::string(text) == "C:\\privA" && IsWindowEnabled(GetDlgItem(dialog, IDOK));
                       modal = (desk.d.app->flags & APF_MODAL) != 0;
                     }),
                     ui::TypeInto(51, "C:\\missing"),
                     ui::Run([&](HWND dialog) { missingRefused = !IsWindowEnabled(GetDlgItem(dialog, IDOK)); }),
                     ui::TypeInto(51, "C:\\privB"), ui::PressButton(IDOK)},
                    true);
  EXPECT_TRUE(RunPrivateDirectoryDialog(desk.d));
  EXPECT_TRUE(startedRight);
  EXPECT_TRUE(missingRefused);
  EXPECT_TRUE(modal) << "a desktop dialog is up while it shows";
  EXPECT_EQ("C:\\privB", desk.options.privateDirectory);
  // A close asked for while the dialog is up comes again when it ends.
  ui::AddDialogRule({"Private Directory", 14007},
                    {ui::Run([&](HWND) { EXPECT_EQ(CloseDecision::Deferred, DecideClose(desk.d, false)); }),
                     ui::PressButton(IDCANCEL)},
                    true);
  log().clear();
  EXPECT_FALSE(RunPrivateDirectoryDialog(desk.d));
  EXPECT_EQ("C:\\privB", desk.options.privateDirectory);
  EXPECT_EQ(0u, desk.d.app->flags & (APF_MODAL | APF_CLOSE_PENDING));
  pump();
  EXPECT_TRUE(got(WM_CLOSE, 0));
  ui::ClearDialogRules();
}

}  // namespace deskroutes_test

namespace deskroutes_test {

// The settings messages of the preferences reach the desktop's record; the rest is logged.
DesktopRecord* g_preferencesDesk = nullptr;
WNDPROC g_preferencesBase = nullptr;
// The desktop's own answers to the settings and desktop-information messages (the file
// dialogs find the session through item 2).
LRESULT CALLBACK preferencesDeskProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_GETPROJVAL || m == WM_SETPROJVAL || m == WM_GETDESKINFO || m == WM_GETDESKINFOLEN) {
    LRESULT r = 0;
    HandlePrivateMessage(*g_preferencesDesk, m, wp, lp, &r);
    return r;
  }
  return CallWindowProcA(g_preferencesBase, w, m, wp, lp);
}

TEST(DesktopDialogs, WorkingDirectoryAndPrivateBrowseChooseThroughTheDirectoryBrowser) {
  Desktop desk;
  // The session whose WORK alias the working directory's browser starts at.
  ASSERT_EQ(0, VNMinit(&desk.d.session, desk.window, nullptr, nullptr, nullptr));
  desk.d.deskInfo[2] = std::string(reinterpret_cast<const char*>(&desk.d.session), sizeof desk.d.session);
  g_preferencesDesk = &desk.d;
  g_preferencesBase = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(desk.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&preferencesDeskProc)));
  CreateDirectoryA("C:\\WORK", nullptr);
  ASSERT_EQ(0, VNMsetProjectAlias(desk.d.session, "C:\\WORK"));
  CreateDirectoryA("C:\\workB", nullptr);
  CreateDirectoryA("C:\\privC", nullptr);
  std::string shot =
      std::string(std::getenv("VANDREL_HOME") ? std::getenv("VANDREL_HOME") : "/tmp") + "/directory_browser.png";
  std::string startedWith;
  ui::AddDialogRule({"Set Working Directory", 0},
                    {ui::Run([&](HWND dialog) {
                       char text[300] = {};
                       GetDlgItemTextA(dialog, 101, text, sizeof text);
                       startedWith = text;
                       EXPECT_TRUE(vrplat::ui::CaptureWindowPng(dialog, shot.c_str()));
                     }),
                     ui::TypeInto(101, "C:\\workB"), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, DispatchCommand(desk.d, kCmdWorkingDirectory, 0, nullptr));
  EXPECT_EQ("C:\\WORK", startedWith) << "the browser starts at the working directory";
  EXPECT_EQ("C:\\workB", desk.options.workingDirectory);
  // Cancelled, nothing changes.
  ui::AddDialogRule({"Set Working Directory", 0}, {ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(0, DispatchCommand(desk.d, kCmdWorkingDirectory, 0, nullptr));
  EXPECT_EQ("C:\\workB", desk.options.workingDirectory);

  // The private directory's Browse button puts the choice into the dialog's edit.
  desk.options.privateDirectory = "C:\\privA";
  CreateDirectoryA("C:\\privA", nullptr);
  std::string afterBrowse;
  ui::AddDialogRule({"Directory Browser", 0}, {ui::TypeInto(101, "C:\\privC"), ui::PressButton(IDOK)}, true);
  ui::AddDialogRule({"Private Directory", 14007},
                    {ui::PressButton(52), ui::Run([&](HWND dialog) {
                       char text[300] = {};
                       GetDlgItemTextA(dialog, 51, text, sizeof text);
                       afterBrowse = text;
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_FALSE(RunPrivateDirectoryDialog(desk.d));
  EXPECT_EQ("C:\\privC", afterBrowse);
  EXPECT_EQ("C:\\privA", desk.options.privateDirectory);
  ui::ClearDialogRules();
  SetWindowLongPtrA(desk.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_preferencesBase));
  desk.d.deskInfo[2].clear();
  VNMexit(desk.d.session);
  desk.d.session = nullptr;
}

TEST(DesktopDialogs, PreferencesShowTheSettingsAndSaveThemOnOK) {
  Desktop desk;
  ASSERT_EQ(0, VNMinit(&desk.d.session, desk.window, nullptr, nullptr, nullptr));
  g_preferencesDesk = &desk.d;
  g_preferencesBase = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(desk.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&preferencesDeskProc)));
  SettingsStore& settings = desk.d.project->settings();
  settings.Put("Properties", "SystemFont", "A face name longer than thirty characters", 1);
  settings.Put("Properties", "DisableHyperlinks", "false", 1);
  std::string shot = std::string(std::getenv("VANDREL_HOME") ? std::getenv("VANDREL_HOME") : "/tmp") + "/preferences.png";
  std::string face;
  int pages = 0;
  bool boxClear = false, changeEnabled = false;
  std::string chosen;
  auto general = [](HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  };
  ui::AddDialogRule({"Preferences", 0},
                    {ui::Run([&](HWND sheet) {
                       HWND page = general(sheet);
                       char text[100] = {};
                       GetDlgItemTextA(page, 30, text, sizeof text);
                       face = text;
                       boxClear = IsDlgButtonChecked(page, 22) == BST_UNCHECKED;
                       changeEnabled = IsWindowEnabled(GetDlgItem(page, 31)) != 0;
                       pages = TabCtrl_GetItemCount(reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0)));
                       CheckDlgButton(page, 22, BST_CHECKED);
                       EXPECT_TRUE(vrplat::ui::CaptureWindowPng(sheet, shot.c_str()));
                       // Change, twice to the same face: the font dialog, and the restart
                       // warning each time.
                       for (int i = 0; i < 2; ++i)
                         SendMessageA(page, WM_COMMAND, MAKEWPARAM(31, BN_CLICKED),
                                      reinterpret_cast<LPARAM>(GetDlgItem(page, 31)));
                       GetDlgItemTextA(page, 30, text, sizeof text);
                       chosen = text;
                     }),
                     ui::PressButton(IDOK)},
                    true);
  ui::AddDialogRule({"Font", 0}, {ui::TypeInto(1136, "DejaVu Sans"), ui::TypeInto(1138, "12"), ui::PressButton(IDOK)});
  vrplat::headless::TakeMessageBoxLog();
  log().clear();
  EXPECT_EQ(0, DispatchCommand(desk.d, kCmdPreferences, 0, nullptr));
  EXPECT_EQ("A face name longer than thirty", face) << "cut to 30 characters";
  EXPECT_EQ("DejaVu Sans", chosen);
  int warnings = 0;
  for (const auto& m : vrplat::headless::TakeMessageBoxLog())
    if (m.caption == "Warning" && m.text.find("restart") != std::string::npos) ++warnings;
  EXPECT_EQ(2, warnings) << "the warning also when the same font is chosen again";
  EXPECT_EQ(4, pages) << "General, the database page, the engine page and the designer's page";
  EXPECT_TRUE(boxClear) << "\"false\" in any case is not \"True\"";
  EXPECT_TRUE(changeEnabled);
  EXPECT_EQ("True", settings.Get("Properties", "DisableHyperlinks").value_or(""));
  EXPECT_EQ("DejaVu Sans", settings.Get("Properties", "SystemFont").value_or("")) << "the chosen font is saved";
  EXPECT_TRUE(got(kMsgSaveNow, 1)) << "the settings are saved at once";
  // Cancel keeps what was there and saves nothing.
  ui::AddDialogRule({"Preferences", 0},
                    {ui::Run([&](HWND sheet) { CheckDlgButton(general(sheet), 22, BST_UNCHECKED); }),
                     ui::PressButton(IDCANCEL)},
                    true);
  log().clear();
  EXPECT_EQ(0, DispatchCommand(desk.d, kCmdPreferences, 0, nullptr));
  EXPECT_EQ("True", settings.Get("Properties", "DisableHyperlinks").value_or(""));
  EXPECT_FALSE(got(kMsgSaveNow, 1));
  // A design window's Properties|Designer opens the sheet on the designer's page.
  int current = -1;
  std::string caption;
  ui::AddDialogRule({"Preferences", 0},
                    {ui::Run([&](HWND sheet) {
                       HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
                       current = TabCtrl_GetCurSel(tabs);
                       char text[64] = {};
                       TCITEMA item{};
                       item.mask = TCIF_TEXT;
                       item.pszText = text;
                       item.cchTextMax = sizeof text;
                       SendMessageA(tabs, TCM_GETITEMA, WPARAM(current), reinterpret_cast<LPARAM>(&item));
                       caption = text;
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(0, DispatchCommand(desk.d, kCmdPreferences, kCmdPropertiesDesigner, nullptr));
  EXPECT_EQ(3, current);
  EXPECT_EQ("Designer", caption);
  ui::ClearDialogRules();
  SetWindowLongPtrA(desk.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_preferencesBase));
  VNMexit(desk.d.session);
  desk.d.session = nullptr;
}

// A folder that does not exist is refused with the path services' message, in a box captioned
// like the desktop that owns it; checked silently (as the private directory's edit does while
// typing) nothing is shown.
TEST(DesktopDialogs, AMissingDirectoryIsRefusedAndNamed) {
  Desktop desk;
  SetWindowTextA(desk.window, "Vandrel Varevur");
  CreateDirectoryA("C:\\Here", nullptr);
  RemoveDirectoryA("C:\\Here\\NoSuchFolder");
  vrplat::headless::TakeMessageBoxLog();
  for (bool report : {true, false}) {
    SCOPED_TRACE(report);
    std::string typed = "C:\\Here\\NoSuchFolder";
    EXPECT_EQ(kDirectoryInvalid, ValidateDirectoryText(nullptr, typed, report, desk.window));
    EXPECT_EQ("C:\\Here\\NoSuchFolder", typed);
    std::vector<vrplat::headless::MessageBoxRecord> boxes = vrplat::headless::TakeMessageBoxLog();
    if (!report) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Path C:\\Here\\NoSuchFolder\\ does not exist.", boxes[0].text);
    EXPECT_EQ("Vandrel Varevur", boxes[0].caption);
    EXPECT_EQ(desk.window, boxes[0].owner);
  }
  desk.d.session = nullptr;
}

// A working directory typed into the browser as an alias, alone or with a folder after it, is
// the alias's folder; a server alias is refused and says why.
// A typed name that is no folder (none of that name, or a file's) is refused by the browser with
// the path it looked for; the browser stays and the next choice is taken.
TEST(DesktopDialogs, TheBrowserSaysWhichTypedFolderDoesNotExistAndStays) {
  Desktop desk;
  CreateDirectoryA("C:\\WORK", nullptr);
  CreateDirectoryA("C:\\workB", nullptr);
  HANDLE file = CreateFileA("C:\\WORK\\notes.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);
  for (const char* typed : {"C:\\nope", "C:\\WORK\\notes.txt"}) {
    desk.options.workingDirectory = "C:\\WORK";
    vrplat::headless::TakeMessageBoxLog();
    bool stayed = false;
    ui::AddDialogRule({"Set Working Directory", 0},
                      {ui::TypeInto(101, typed), ui::PressButton(IDOK), ui::Run([&](HWND dialog) {
                         char text[300] = {};
                         GetDlgItemTextA(dialog, 101, text, sizeof text);
                         stayed = IsWindow(dialog) && std::string(text) == typed;
                       }),
                       ui::TypeInto(101, "C:\\workB"), ui::PressButton(IDOK)},
                      true);
    EXPECT_EQ(0, DispatchCommand(desk.d, kCmdWorkingDirectory, 0, nullptr));
    EXPECT_TRUE(stayed) << typed;
    std::vector<vrplat::headless::MessageBoxRecord> boxes = vrplat::headless::TakeMessageBoxLog();
    ASSERT_EQ(1u, boxes.size()) << typed;
    EXPECT_EQ("Path " + std::string(typed) + "\\ does not exist.", boxes[0].text);
    EXPECT_EQ("Set Working Directory", boxes[0].caption);
    EXPECT_EQ("C:\\workB", desk.options.workingDirectory) << "the second choice is taken";
  }
  DeleteFileA("C:\\WORK\\notes.txt");
  ui::ClearDialogRules();
}

TEST(DesktopDialogs, AWorkingDirectoryTypedAsAnAliasIsItsFolder) {
  Desktop desk;
  ASSERT_EQ(0, VNMinit(&desk.d.session, desk.window, nullptr, nullptr, nullptr));
  desk.d.deskInfo[2] = std::string(reinterpret_cast<const char*>(&desk.d.session), sizeof desk.d.session);
  g_preferencesDesk = &desk.d;
  g_preferencesBase = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(desk.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&preferencesDeskProc)));
  CreateDirectoryA("C:\\projA", nullptr);
  CreateDirectoryA("C:\\projA\\sub", nullptr);
  ASSERT_NE(nullptr, VNMaddAlias(desk.d.session, "PROJ", "", "C:\\projA"));
  ASSERT_NE(nullptr, VNMaddAlias(desk.d.session, "FARAWAY", "PGSQL", ""));
  vrplat::headless::TakeMessageBoxLog();
  for (const auto& [typed, expected] : {std::pair{":PROJ:", "C:\\projA"}, std::pair{":proj:sub", "C:\\projA\\sub"}}) {
    ui::AddDialogRule({"Set Working Directory", 0}, {ui::TypeInto(101, typed), ui::PressButton(IDOK)}, true);
    EXPECT_EQ(0, DispatchCommand(desk.d, kCmdWorkingDirectory, 0, nullptr));
    EXPECT_EQ(0, lstrcmpiA(expected, desk.options.workingDirectory.c_str())) << typed << ": " << desk.options.workingDirectory;
  }
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  // The command validates what the browser gives back as the directory's check does.
  std::string server = ":FARAWAY:";
  EXPECT_EQ(kDirectoryInvalid, ValidateDirectoryText(desk.d.session, server, true));
  std::string boxes;
  for (const auto& m : vrplat::headless::TakeMessageBoxLog()) boxes += m.text + "|";
  EXPECT_NE(std::string::npos, boxes.find("Alias is server based.")) << boxes;
  ui::ClearDialogRules();
  SetWindowLongPtrA(desk.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_preferencesBase));
  desk.d.deskInfo[2].clear();
  VNMexit(desk.d.session);
  desk.d.session = nullptr;
}

TEST(DesktopDialogs, FileAliasesOpensTheAliasManager) {
  Desktop desk;
  ASSERT_EQ(0, VNMinit(&desk.d.session, desk.window, nullptr, nullptr, nullptr));
  std::string shot = std::string(std::getenv("VANDREL_HOME") ? std::getenv("VANDREL_HOME") : "/tmp") + "/aliases.png";
  bool shown = false;
  ui::AddDialogRule({"Alias Manager", 24610},
                    {ui::Run([&](HWND dialog) {
                       shown = IsWindowVisible(dialog) != 0;
                       EXPECT_TRUE(vrplat::ui::CaptureWindowPng(dialog, shot.c_str()));
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(0, DispatchCommand(desk.d, kCmdAliasManager, 0, nullptr));
  EXPECT_TRUE(shown) << "File|Aliases did not show the alias manager";
  ui::ClearDialogRules();
  VNMexit(desk.d.session);
  desk.d.session = nullptr;
}

}  // namespace deskroutes_test
namespace deskroutes_test {

TEST(DesktopCommands, ToolbarButtonsWithoutAHandlerAreDisabled) {
  Desktop desk;
  const UINT mode = CurrentApplicationMode();
  // The standard and property toolbars' buttons on an empty desktop: what reaches a routine,
  // and what would reach none (no document takes it, no module offers it).
  const struct {
    UINT id;
    bool handled;
    const char* what;
  } cases[] = {
      {30951, false, "Open (for the mode)"},
      {30620, false, "Save"},
      {30638, false, "Print"},
      {30651, false, "Cut"},
      {30652, false, "Copy"},
      {30653, false, "Paste"},
      {30927, false, "Open Form"},
      {30926, false, "Open Table (no module table)"},
      {30928, false, "Open Query"},
      {30929, false, "Open SQL file"},
      {30932, false, "Open Library"},
      {30930, false, "Open Report"},
      {30931, false, "Open Script"},
      {30807, false, "Project viewer (no module opens it)"},
      {kCmdAbout, true, "About"},
      {kCmdExit, true, "Exit"},
      {kCmdCascade, true, "Cascade"},
      {53250, true, "Status bar"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.handled, CommandHasHandler(desk.d, c.id, mode)) << c.what;
  // The voice command stands on the speech engine's components.
  EXPECT_EQ(VoiceComponentsInstalled(), CommandHasHandler(desk.d, kVoiceCommand, mode));
  // The alias manager needs the session.
  EXPECT_FALSE(CommandHasHandler(desk.d, kCmdAliasManager, mode));
  // The Project Viewer once a module offers to open it.
  desk.d.app->projectViewerProc = reinterpret_cast<void*>(&pump);
  EXPECT_TRUE(CommandHasHandler(desk.d, 30807, mode));
  desk.d.app->projectViewerProc = nullptr;
}

// The toolbar's Open (30951) runs the mode's Open command; with no document that is Open Form,
// which runs the Open slot's entry numbered for it, as File|Open does.
TEST(DesktopCommands, TheToolbarsOpenFollowsTheOpenMenusFormEntry) {
  Desktop desk;
  const UINT mode = CurrentApplicationMode();
  MenuEntry form;
  form.hasText = true;
  form.text = "&Form...";
  form.ownId = 7851;
  form.ownerRoutine = DesktopModuleEntry;
  desk.d.slotTrees[1].children.push_back(form);
  NumberTree(desk.d.slotTrees[1], static_cast<LONG>(ModuleSlotFirstId(1)));
  ASSERT_NE(0, LastRememberedNumbers().open);
  EXPECT_TRUE(CommandHasHandler(desk.d, 7851, mode));
  EXPECT_TRUE(CommandHasHandler(desk.d, 30927, mode));
  if (OpenCommandForMode(mode) == 7851) EXPECT_TRUE(CommandHasHandler(desk.d, 30951, mode));
  // Query, SQL and library entries are served by no module of this edition.
  for (UINT id : {30804u, 7856u, 7855u}) EXPECT_FALSE(CommandHasHandler(desk.d, id, mode)) << id;
  desk.d.slotTrees[1].children.clear();
  LastRememberedNumbers() = RememberedNumbers{};
  EXPECT_FALSE(CommandHasHandler(desk.d, 30951, mode));
}

TEST(DesktopCommands, HelpIsOfferedOnlyWhileItCanBeShown) {
  Desktop desk;
  const UINT mode = CurrentApplicationMode();
  // The help commands of the Help menu and the tutorials (their files' folder set).
  HKEY key = nullptr;
  const char* kLocation = "Software\\Tolvo\\Vandrel Varevur\\11\\Location of Help Files\\EN";
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLocation, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                           nullptr));
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\HELP"), 8);
  RegCloseKey(key);
  const UINT helpCommands[] = {30715, 30716, 30717, 30718, 30719, 30720, 30724, 30725, 30726, 30727};
  for (bool available : {false, true}) {
    SetHelpAvailable(available);
    for (UINT id : helpCommands) EXPECT_EQ(available, CommandHasHandler(desk.d, id, mode)) << id;
    EXPECT_TRUE(CommandHasHandler(desk.d, kCmdAbout, mode)) << "the About box is no help";
  }
  SetHelpAvailable(false);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kLocation);
  // A dialog's Help button is disabled once the dialog idles, and kept while help can be shown.
  bool helpEnabled[2] = {true, false};
  for (bool available : {false, true}) {
    SetHelpAvailable(available);
    ui::AddDialogRule({"Private Directory", 14007},
                      {ui::Run([&](HWND dialog) { helpEnabled[available] = IsWindowEnabled(GetDlgItem(dialog, IDHELP)); }),
                       ui::PressButton(IDCANCEL)},
                      true);
    EXPECT_FALSE(RunPrivateDirectoryDialog(desk.d));
  }
  SetHelpAvailable(false);
  ui::ClearDialogRules();
  EXPECT_FALSE(helpEnabled[0]);
  EXPECT_TRUE(helpEnabled[1]);
}

}  // namespace deskroutes_test
namespace deskroutes_test {

TEST(DesktopDialogs, AboutBoxShowsItsPictureIconAndText) {
  HINSTANCE resources = LoadLibraryA("vrres09.dll");
  ASSERT_NE(nullptr, resources);
  HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(resources);
  std::string shot = std::string(std::getenv("VANDREL_HOME") ? std::getenv("VANDREL_HOME") : "/tmp") + "/about.png";
  RECT client{};
  COLORREF iconPanel = 0, pictureCorner = 0;
  ui::AddDialogRule({"About", 0},
                    {ui::Run([&](HWND dialog) {
                       GetClientRect(dialog, &client);
                       UpdateWindow(dialog);
                       EXPECT_TRUE(vrplat::ui::CaptureWindowPng(dialog, shot.c_str()));
                       POINT corner{0, 0};
                       ClientToScreen(dialog, &corner);
                       RECT outer;
                       GetWindowRect(dialog, &outer);
                       int dx = corner.x - outer.left, dy = corner.y - outer.top;
                       pictureCorner = vrplat::ui::ReadPixel(dialog, dx + 8 + 2, dy + 8 + 2, true);
                       iconPanel = vrplat::ui::ReadPixel(dialog, dx + 8 + 458, dy + 8 + 104, true);
                     }),
                     ui::PressButton(IDOK)},
                    true);
  CMainFrame frame;
  frame.OnAbout();
  ui::ClearDialogRules();
  AfxSetResourceHandle(before);
  // The box is as wide as its picture (512 pixels and the margins), so the texts below the
  // picture have the whole width; the picture and its icon panel are on the face.
  EXPECT_GE(client.right, 512 + 16);
  EXPECT_GE(client.bottom, 184 + 100);
  EXPECT_EQ(RGB(224, 236, 240), iconPanel);
  EXPECT_NE(GetSysColor(COLOR_BTNFACE), pictureCorner);
  FreeLibrary(resources);
}

}  // namespace deskroutes_test

namespace deskroutes_test {

// The mode switch's prompt on the status line follows the mode: the switch it offers there, and
// nothing in a mode without one. A command whose number names another kind of text is prompted
// by its menu tip.
TEST(DesktopCommands, TheModeSwitchIsPromptedByTheSwitchTheModeOffers) {
  HINSTANCE resources = LoadLibraryA("vrres09.dll");
  ASSERT_NE(nullptr, resources);
  HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(resources);
  CMainFrame frame;
  struct Case {
    UINT mode;
    const char* prompt;
  } cases[] = {{kAppModeDesignForm, "Run Form"},      {kAppModeRunForm, "Design Form"},
               {kAppModeDesignReport, "Run Report"},  {kAppModeRunReport, "Design Report"},
               {kAppModeReportPreviewMaximised, "Design Report"}, {kAppModeTableData, ""}};
  const UINT kept = CurrentApplicationMode();
  for (const Case& c : cases) {
    SetCurrentApplicationMode(c.mode);
    CString text;
    frame.GetMessageString(7520, text);
    EXPECT_EQ(std::string(c.prompt), std::string(static_cast<LPCSTR>(text))) << c.mode;
  }
  SetCurrentApplicationMode(kept);
  CString other;
  frame.GetMessageString(7300, other);
  EXPECT_FALSE(other.IsEmpty()) << "another command keeps its own prompt";
  // Locate|Field... shares its number with a property group's name: its prompt is its own.
  CString field;
  frame.GetMessageString(5011, field);
  EXPECT_EQ("Locate Field.", std::string(static_cast<LPCSTR>(field)));
  CString filter;
  frame.GetMessageString(7465, filter);
  EXPECT_EQ("Filter", std::string(static_cast<LPCSTR>(filter))) << "a command's own text keeps its status part";
  AfxSetResourceHandle(before);
  FreeLibrary(resources);
}

TEST(DesktopCommands, HelpMenuWithoutTheQuickTourStartsWithAnItem) {
  Desktop desk;
  HINSTANCE resources = LoadLibraryA("vrres09.dll");
  ASSERT_NE(nullptr, resources);
  HMENU menu = LoadMenuA(resources, MAKEINTRESOURCEA(14001));  // the desktop menu
  ASSERT_NE(nullptr, menu);
  ASSERT_EQ(-1, APcbtPresent()) << "the quick tour is not installed here";
  PrepareMenu(desk.d, menu);
  HMENU help = GetSubMenu(menu, GetMenuItemCount(menu) - 1);
  ASSERT_NE(nullptr, help);
  EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(help, kCmdQuickTour, MF_BYCOMMAND));
  ASSERT_GT(GetMenuItemCount(help), 0);
  EXPECT_FALSE(GetMenuState(help, 0, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(static_cast<UINT>(kCmdAbout), GetMenuItemID(help, 0));
  DestroyMenu(menu);
  FreeLibrary(resources);
}

}  // namespace deskroutes_test

namespace deskroutes_test {

// Every pop-up of the desktop's menus, the design windows' and the Project Viewer's chooses
// each item by a key of its own. Two pairs of the table window's commands carry the same
// letter in their own texts (Paste and Persistent Field View, Field and Filter); Windows then
// steps between the two with the key.
TEST(DesktopCommands, EachMenuItemHasAMnemonicOfItsOwn) {
  HINSTANCE resources = LoadLibraryA("vrres09.dll");
  ASSERT_NE(nullptr, resources);
  const std::vector<std::pair<UINT, UINT>> shared = {{30653, 7392}, {5011, 7465}};
  std::string found;
  std::function<void(HMENU, const std::string&)> walk = [&](HMENU popup, const std::string& path) {
    std::map<char, std::pair<UINT, std::string>> keys;
    for (int i = 0; i < GetMenuItemCount(popup); i++) {
      char text[128] = {};
      GetMenuStringA(popup, UINT(i), text, sizeof text, MF_BYPOSITION);
      const UINT id = GetMenuItemID(popup, i);
      if (HMENU sub = GetSubMenu(popup, i)) walk(sub, path + "|" + text);
      const char* mark = std::strchr(text, '&');
      if (!mark || !mark[1]) continue;
      const char key = char(std::tolower(static_cast<unsigned char>(mark[1])));
      auto [other, fresh] = keys.emplace(key, std::make_pair(id, std::string(text)));
      const bool allowed = std::find(shared.begin(), shared.end(), std::make_pair(other->second.first, id)) != shared.end();
      if (!fresh && !allowed) found += path + ": '" + other->second.second + "' and '" + text + "'\n";
    }
  };
  for (UINT id : {14001u, 14003u, 7003u, 7004u, 7005u, 7006u, 11001u}) {
    HMENU menu = LoadMenuA(resources, MAKEINTRESOURCEA(id));
    ASSERT_NE(nullptr, menu) << id;
    walk(menu, std::to_string(id));
    DestroyMenu(menu);
  }
  EXPECT_EQ("", found);
  // The record commands keep the mnemonics of their own texts.
  HMENU table = LoadMenuA(resources, MAKEINTRESOURCEA(14003));
  char text[128] = {};
  GetMenuStringA(table, 7449, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ("C&ancel Changes\tAlt+Bksp", text);
  GetMenuStringA(table, 7460, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ("Lookup &Help\tCtrl+Space", text);
  DestroyMenu(table);
  FreeLibrary(resources);
}

// Print is offered while a printer is installed ("PDF File" always is) and the print-design
// command 7215 only while none is; Send follows whether mail is set up.
TEST(DesktopCommands, PrintAndSendFollowThePrintersAndTheMail) {
  Desktop desk;
  EXPECT_TRUE(AnyPrinterInstalled());
  for (bool installed : {true, false}) {
    desk.d.printerInstalled = installed;
    PrepareMenu(desk.d, nullptr);
    EXPECT_EQ(installed ? 0u : static_cast<DWORD>(MFLAG_GRAYED), GetMenuFlag(kCmdPrint)) << installed;
    EXPECT_EQ(installed ? static_cast<DWORD>(MFLAG_GRAYED) : 0u, GetMenuFlag(7215)) << installed;
  }
  EXPECT_EQ(VDL_IsMail() ? 0u : static_cast<DWORD>(MFLAG_GRAYED), GetMenuFlag(kCmdSendMail));
}

}  // namespace deskroutes_test

namespace deskroutes_test {

namespace {

// Every command id of the desktop menu and of the toolbar item table, once each.
std::vector<UINT> DesktopCommandIds(HMENU menu) {
  std::vector<UINT> ids;
  auto add = [&](UINT id) {
    if (id != 0 && id != static_cast<UINT>(-1) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  std::vector<HMENU> pending{menu};
  while (!pending.empty()) {
    HMENU m = pending.back();
    pending.pop_back();
    for (int i = 0, n = GetMenuItemCount(m); i < n; i++) {
      if (HMENU sub = GetSubMenu(m, i))
        pending.push_back(sub);
      else if (!(GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR))
        add(GetMenuItemID(m, i));
    }
  }
  const ItemData* items = DesktopToolbarItems();
  for (int i = 0; i < kToolbarItemCount; i++)
    if (items[i].pfnConstruct) add(items[i].nCommandId);
  return ids;
}

}  // namespace

// The commands of the desktop menu and the toolbars on a desktop without documents: each that
// is enabled is in this table with what it does, and all others are greyed. Those that the
// dispatcher carries out here are run: each opens its dialog, says why it cannot run, or closes
// the desktop. The rest are the main frame's own, the toolbar library's, or the frame
// procedure's panes, run where those are made.
TEST(DesktopCommands, EveryEnabledCommandOfAnEmptyDesktopHasAnEffect) {
  enum Effect { Closes, Dialog, Says, Frame };
  const struct {
    UINT id;
    Effect effect;
    const char* what;
  } cases[] = {
      {kCmdExit, Closes, "File|Exit"},
      {kCmdWorkingDirectory, Dialog, "File|Working Directory"},
      {kCmdPrivateDirectory, Dialog, "File|Private Directory"},
      {kCmdPrinterSetup, Dialog, "File|Printer Setup"},
      {kCmdPreferences, Dialog, "Tools|Preferences"},
      {30704, Says, "Tools|Table Repair (the expert is missing)"},
      {30705, Dialog, "Tools|Add-In Manager"},
      {30723, Says, "Tools|Experts (the experts are missing)"},
      {30832, Frame, "View|Toolbars (the toolbar library's list)"},
      {30600, Frame, "File|New"},
      {30708, Frame, "Data Model Designer"},
      {30721, Frame, "Help|About"},
      {30771, Frame, "the alias combo"},
      {30772, Frame, "Select Alias"},
      {21771, Frame, "reset the status bar"},
      {53250, Frame, "View|Status Bar"},
      {53286, Frame, "status bar on two lines"},
      {53287, Frame, "status bar at the top"},
      {53350, Frame, "Tools|Customize"},
      {40001, Frame, "status pane"},
      {40002, Frame, "status pane"},
      {40003, Frame, "status pane"},
      {40004, Frame, "status pane"},
      {40005, Frame, "document tabs"},
      {30740, Frame, "Guidewell (the task-help panel)"},
  };
  Desktop desk;
  HINSTANCE resources = LoadLibraryA("vrres09.dll");
  ASSERT_NE(nullptr, resources);
  HMENU menu = LoadMenuA(resources, MAKEINTRESOURCEA(14001));
  ASSERT_NE(nullptr, menu);
  PrepareMenu(desk.d, menu);
  const UINT mode = CurrentApplicationMode();
  CommandContext context;
  context.mode = mode;
  context.printerInstalled = desk.d.printerInstalled;
  context.menuFlag = &GetMenuFlag;
  std::vector<UINT> enabled;
  for (UINT id : DesktopCommandIds(menu)) {
    CommandState s = CommandUpdateState(id, context);
    if (!s.unchanged && s.enabled && CommandHasHandler(desk.d, id, mode)) enabled.push_back(id);
  }
  std::sort(enabled.begin(), enabled.end());
  std::vector<UINT> listed;
  for (const auto& c : cases) listed.push_back(c.id);
  // Tools|Voice Commands, the main frame's, where the speech engine is installed.
  if (VoiceComponentsInstalled()) listed.push_back(kVoiceCommand);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, enabled) << "an enabled command without an effect here, or a listed one greyed";
  std::vector<std::string> shown;
  ui::AddDialogRule({"", 0}, {ui::Run([&](HWND dialog) {
                                char title[128] = {0};
                                GetWindowTextA(dialog, title, sizeof title);
                                shown.push_back(title);
                              }),
                              ui::CloseDialog()});
  for (const auto& c : cases) {
    if (c.effect == Frame) continue;
    shown.clear();
    vrplat::headless::TakeMessageBoxLog();
    // The working directory's browser starts at the session's WORK alias: the desktop's session,
    // opened at its start, is there for it.
    const bool session = c.id == kCmdWorkingDirectory;
    if (session) {
      ASSERT_EQ(0, VNMinit(&desk.d.session, desk.window, nullptr, nullptr, nullptr));
      CreateDirectoryA("C:\\WORK", nullptr);  // the alias names a folder that is there
      ASSERT_EQ(0, VNMsetProjectAlias(desk.d.session, "C:\\WORK"));
      desk.d.deskInfo[2] = std::string(reinterpret_cast<const char*>(&desk.d.session), sizeof desk.d.session);
      g_preferencesDesk = &desk.d;
      g_preferencesBase = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(desk.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&preferencesDeskProc)));
    }
    DispatchCommand(desk.d, c.id, 0, nullptr);
    if (session) {
      SetWindowLongPtrA(desk.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_preferencesBase));
      desk.d.deskInfo[2].clear();
      VNMexit(desk.d.session);
      desk.d.session = nullptr;
    }
    MSG m{};
    bool closing = PeekMessageA(&m, desk.window, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
    if (c.effect == Closes)
      EXPECT_TRUE(closing) << c.what;
    else if (c.effect == Says)
      EXPECT_EQ(1u, vrplat::headless::TakeMessageBoxLog().size()) << c.what;
    else
      EXPECT_EQ(1u, shown.size()) << c.what;
  }
  ui::ClearDialogRules();
  DestroyMenu(menu);
  FreeLibrary(resources);
}

}  // namespace deskroutes_test

namespace deskroutes_test {

// The field palette's command opens the palette, and again closes it.
TEST(DesktopCommands, TheFieldPaletteCommandOpensAndClosesThePalette) {
  Desktop desk;
  ASSERT_FALSE(FPisActive());
  EXPECT_EQ(0, DispatchCommand(desk.d, DESKCMD_FIELD_PALETTE, 0, nullptr));
  ASSERT_TRUE(FPisActive());
  HWND palette = FPwindow();
  EXPECT_EQ(desk.window, GetWindow(palette, GW_OWNER));
  char title[64] = {};
  GetWindowTextA(palette, title, sizeof title);
  EXPECT_STREQ("Field Palette", title);
  EXPECT_EQ(0, DispatchCommand(desk.d, DESKCMD_FIELD_PALETTE, 0, nullptr));
  EXPECT_FALSE(FPisActive());
  EXPECT_FALSE(IsWindow(palette));
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Vndlwin\\Field Palette");
}

}  // namespace deskroutes_test
