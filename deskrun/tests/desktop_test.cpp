// The desktop window's routines: the first window, the splash choice, the timer's countdowns,
// the desktop properties, the close decisions, the command states and the saved desktop state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "app.h"
#include "commands.h"
#include "deskproto/commands.h"
#include "deskrun/deskstate.h"
#include "autoserver.h"
#include "desktop.h"
#include "layoutrt/layoutrt.h"
#include "mainframe.h"
#include "regkeys.h"
#include "workspace.h"
#include "maker/mfcsvc.h"
#include "win32/file.h"
#include "win32/headless.h"
#include "win32/registry.h"
#include "win32/testhooks.h"
#include "win32/user.h"

namespace desktop_test {

using namespace deskrun;

TEST(DesktopStart, FirstWindowAndSplashAndColourDepth) {
  // Five sixths of the width (630 below 600), four fifths of the height, centred.
  struct {
    int sw, sh;
    RECT want;
  } rects[] = {{1024, 768, {85, 77, 938, 691}}, {640, 480, {5, 48, 635, 432}}, {1280, 1024, {107, 102, 1173, 921}}};
  for (const auto& c : rects) {
    RECT r = InitialDesktopRect(c.sw, c.sh);
    EXPECT_EQ(c.want.left, r.left) << c.sw;
    EXPECT_EQ(c.want.top, r.top) << c.sw;
    EXPECT_EQ(c.want.right, r.right) << c.sw;
    EXPECT_EQ(c.want.bottom, r.bottom) << c.sw;
  }
  EXPECT_EQ(0x00CF8000u, DesktopWindowStyle(false));
  EXPECT_EQ(0x00CB8000u, DesktopWindowStyle(true));
  // "MyOwnSplashScreen" gives the splash and never the welcome box; quiet gives neither;
  // show command 7 without the value gives no welcome box.
  struct {
    bool own, quiet;
    int show;
    SplashChoice want;
  } splash[] = {
      {true, false, SW_SHOWNORMAL, SplashChoice::Splash},     {true, false, SW_SHOWMINNOACTIVE, SplashChoice::Splash},
      {true, true, SW_SHOWNORMAL, SplashChoice::None},        {false, true, SW_SHOWNORMAL, SplashChoice::None},
      {false, false, SW_SHOWMINNOACTIVE, SplashChoice::None}, {false, false, SW_SHOWNORMAL, SplashChoice::Welcome}};
  for (const auto& c : splash) EXPECT_EQ(c.want, ChooseSplash(c.own, c.quiet, c.show)) << c.own << c.quiet << c.show;
  EXPECT_STREQ("True", ColourDepthValue(8));
  EXPECT_STREQ("False", ColourDepthValue(16));
}

// A desktop record over a plain window, with a project for its settings.
struct Desk {
  HWND window = nullptr;
  StartupOptions options;
  DesktopRecord d;
  std::vector<UINT> got;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (auto* self = reinterpret_cast<Desk*>(GetWindowLongPtrA(w, GWLP_USERDATA))) self->got.push_back(m);
    return DefWindowProcA(w, m, wp, lp);
  }
  Desk() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "DeskrunTestDesk";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "DeskrunTestDesk", "desk", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    d.window = window;
    d.options = &options;
    d.project = std::make_unique<DesktopProject>(nullptr, &options, nullptr, nullptr);
    FillDeskInfo(d, "C:\\VANDREL");
  }
  ~Desk() {
    d.project.reset();
    DestroyWindow(window);
  }
  void Put(const char* key, const char* value) { d.project->settings().Put("Properties", key, value, 1); }
};

// The publishing commands are offered while a running report (its preview) is the active
// document: not in its design, not without a document; a running form publishes itself as RTF
// and as an HTML form, a running report as an HTML page.
TEST(DesktopCommands, PublishingFollowsTheActiveReportsRun) {
  const UINT publishing[] = {30643, 30644, 30645, 30647, 30648, 30649, 30618, 7105};
  struct {
    const char* what;
    bool formActive;
    DWORD flags;
    bool enabled;
  } cases[] = {{"no document", false, 0, false},
               {"a running report", true, kFMDocReport, true},
               {"a running report's further flags", true, kFMDocReport | kFMDocSizeToFit | kFMDocDialog, true},
               {"a report in design", true, kFMDocReport | kFMDocDesign, false},
               {"a form in design", true, kFMDocDesign, false},
               {"a running form", true, 0, false},
               {"flags without a form", false, kFMDocReport, false}};
  for (const auto& k : cases)
    for (UINT mode : {UINT(7004), UINT(7002), kAppModeNoDocument}) {
      CommandContext c;
      c.mode = mode;
      c.formActive = k.formActive;
      c.formFlags = k.flags;
      const bool runningForm = k.formActive && k.flags == 0;
      for (UINT id : publishing)
        EXPECT_EQ(k.enabled || (id == 30643 && runningForm), CommandUpdateState(id, c).enabled) << id << ": " << k.what;
      EXPECT_EQ(runningForm || k.enabled, CommandUpdateState(DESKCMD_FILE_PUBLISH_HTML, c).enabled) << k.what;
    }
}

// The maximised preview's toggle (30646) is offered while a running report is the active
// document, checked while its preview is maximised; its update puts the desktop in the
// preview's application mode, the maximised one (7104) or the preview's own (7004).
TEST(DesktopCommands, TheMaximisedPreviewToggleFollowsTheActiveReportsPreview) {
  struct {
    const char* what;
    bool formActive;
    DWORD flags;
    bool maximised, enabled;
    int check;
    UINT mode;  // the application mode its update sets (0: none)
  } cases[] = {{"no document", false, 0, false, false, 0, 0},
               {"a running report", true, kFMDocReport, false, true, 0, 7004},
               {"its preview maximised", true, kFMDocReport, true, true, 1, 7104},
               {"a report in design", true, kFMDocReport | kFMDocDesign, false, false, 0, 0},
               {"a running form", true, 0, false, false, 0, 0}};
  for (const auto& k : cases) {
    CommandContext c;
    c.mode = 7004;
    c.formActive = k.formActive;
    c.formFlags = k.flags;
    c.previewMaximised = k.maximised;
    const CommandState s = CommandUpdateState(30646, c);
    EXPECT_EQ(k.enabled, s.enabled) << k.what;
    EXPECT_EQ(k.check, s.check) << k.what;
    EXPECT_EQ(k.mode, s.applicationMode) << k.what;
  }
}

TEST(DesktopTimer, RefreshAndIdleCountdowns) {
  Desk desk;
  int refreshes = 0, idles = 0;
  auto tick = [&] {
    TimerTick(
        desk.d, [&] { refreshes++; }, [&] { idles++; });
  };
  desk.Put("RefreshRate", "3");
  // The first tick refreshes at once (the countdown starts at 0), then every fourth tick: the
  // countdown of 3 runs 3, 2, 1, 0. The idle callbacks run likewise every sixth tick (item 10 is 5).
  std::vector<int> refreshed, idled;
  for (int i = 1; i <= 12; i++) {
    int r = refreshes, k = idles;
    tick();
    if (refreshes > r) refreshed.push_back(i);
    if (idles > k) idled.push_back(i);
  }
  EXPECT_EQ((std::vector<int>{1, 5, 9}), refreshed);
  EXPECT_EQ((std::vector<int>{1, 7}), idled);
  // "RefreshRate" = 0 stops the refresh after the next one.
  desk.Put("RefreshRate", "0");
  desk.d.refreshCountdown = 0;
  refreshes = 0;
  for (int i = 0; i < 50; i++) tick();
  EXPECT_EQ(1, refreshes);
  // Without the property the resource text gives 60 ticks.
  desk.Put("RefreshRate", nullptr);
  desk.d.refreshCountdown = 0;
  refreshes = 0;
  for (int i = 0; i < 61; i++) tick();
  EXPECT_EQ(1, refreshes);
  tick();
  EXPECT_EQ(2, refreshes);
  // Nothing once the window is being destroyed.
  desk.d.destroyed = true;
  refreshes = 0;
  desk.d.refreshCountdown = 0;
  tick();
  EXPECT_EQ(0, refreshes);
}

TEST(DesktopProperties, RetryPeriodAndFlags) {
  struct {
    const char* value;
    SHORT want;
  } cases[] = {{nullptr, 3}, {"0", 3}, {"2", 3}, {"3", 3}, {"4", 4}, {"10", 10}, {"-5", 3}, {"junk", 3}};
  for (const auto& c : cases) {
    std::optional<std::string> v;
    if (c.value) v = c.value;
    EXPECT_EQ(c.want, RetryPeriodFor(v)) << (c.value ? c.value : "(none)");
  }
  // The title and the application record's flags follow section "Properties".
  Desk desk;
  APinit(desk.window);
  desk.d.app = AppGetInfo();
  ASSERT_NE(nullptr, desk.d.app);
  desk.Put("Title", "My Desktop");
  desk.Put("ShowStartupExpert", "true");
  desk.Put("StandardTransactions", "FALSE");
  ApplyDesktopProperties(desk.d);
  char title[64] = {0};
  GetWindowTextA(desk.window, title, sizeof title);
  EXPECT_STREQ("My Desktop", title);
  EXPECT_NE(0u, desk.d.app->desktopOptions & APO_EXPERTS_ON_CREATE);  // experts on create: set without the key
  EXPECT_NE(0u, desk.d.app->desktopOptions & APO_STARTUP_EXPERT);
  EXPECT_EQ(0u, desk.d.app->flags & APF_STANDARD_TRANSACTIONS);
  APfini(desk.window);
}

TEST(DesktopClose, ShiftSavesModalDefersClosingIgnores) {
  Desk desk;
  APinit(desk.window);
  desk.d.app = AppGetInfo();
  ASSERT_NE(nullptr, desk.d.app);
  // Shift+close saves the desktop (WM_SAVENOW to the window) and stays open.
  desk.got.clear();
  EXPECT_EQ(CloseDecision::SaveAndStay, DecideClose(desk.d, true));
  EXPECT_NE(std::find(desk.got.begin(), desk.got.end(), kMsgSaveNow), desk.got.end());
  // A close while a modal dialog is up is remembered (flag 8) and the desktop stays.
  desk.d.app->flags |= APF_MODAL;
  EXPECT_EQ(CloseDecision::Deferred, DecideClose(desk.d, false));
  EXPECT_NE(0u, desk.d.app->flags & APF_CLOSE_PENDING);
  desk.d.app->flags &= ~(APF_MODAL | APF_CLOSE_PENDING);
  // A document window that refuses the end of the session refuses the close.
  WNDCLASSA wc{};
  wc.lpfnWndProc = +[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    return m == WM_QUERYENDSESSION ? 0 : DefWindowProcA(w, m, wp, lp);
  };
  wc.lpszClassName = "DeskrunTestRefusing";
  RegisterClassA(&wc);
  HWND refusing =
      CreateWindowExA(0, "DeskrunTestRefusing", "", WS_CHILD, 0, 0, 1, 1, desk.window, nullptr, nullptr, nullptr);
  desk.d.project->AddWindow(refusing);
  EXPECT_EQ(CloseDecision::Refused, DecideClose(desk.d, false));
  desk.d.project->RemoveWindow(refusing);
  DestroyWindow(refusing);
  // An automation client that holds the application object keeps the desktop, minimised; once
  // it lets go the close goes ahead.
  ASSERT_EQ(S_OK, RegisterAutomationServer(desk.window));
  EXPECT_FALSE(AutomationClientHoldsDesktop()) << "the desktop's own reference is no client's";
  IDispatch* client = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(kAutomationClassId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&client)));
  ShowWindow(desk.window, SW_SHOWNORMAL);
  EXPECT_EQ(CloseDecision::Held, DecideClose(desk.d, false));
  EXPECT_TRUE(IsIconic(desk.window));
  EXPECT_EQ(0u, desk.d.app->flags & APF_CLOSING) << "not closing";
  client->Release();
  EXPECT_FALSE(AutomationClientHoldsDesktop());
  RevokeAutomationServer();
  // Then the close goes ahead and marks the record closing; a second close is ignored.
  EXPECT_EQ(CloseDecision::Proceed, DecideClose(desk.d, false));
  EXPECT_NE(0u, desk.d.app->flags & APF_CLOSING);
  EXPECT_EQ(CloseDecision::Ignore, DecideClose(desk.d, false));
  APfini(desk.window);
}

TEST(DesktopCommands, StatesByModeAndFlags) {
  DWORD flags[3] = {0, 0, 0};  // 7000-series test flags, by command below
  static DWORD* current = nullptr;
  current = flags;
  CommandContext c;
  c.menuFlag = [](UINT id) -> DWORD {
    if (id == 30623) return current[0];
    if (id == 7410) return current[1];
    if (id == 30700) return current[2];
    return 0;
  };
  struct Case {
    UINT id, mode;
    bool enabled;
    int check;
  } cases[] = {
      {7402, kAppModeNoDocument, false, 0},  // needs 7000 or 7002
      {30833, kAppModeNoDocument, false, 0},
      {7402, 7000, true, 0},
      {30638, kAppModeNoDocument, false, 0},  // no printer installed (the context says)
      {7404, 7000, true, 0},
      {7404, 7002, false, 0},
      {7201, kAppModeNoDocument, false, 0},  // outside 7000 and 7002
      {13106, 13000, true, 0},
      {13106, 7000, false, 0},
      {30951, kAppModeNoDocument, true, 0},
      {30740, kAppModeNoDocument, true, 0},
  };
  for (const Case& k : cases) {
    c.mode = k.mode;
    CommandState s = CommandUpdateState(k.id, c);
    EXPECT_EQ(k.enabled, s.enabled) << k.id << " in " << k.mode;
    EXPECT_EQ(k.check, s.check) << k.id << " in " << k.mode;
  }
  c.mode = kAppModeNoDocument;
  // Menu flags: bit 0 or 1 disables, bit 3 checks, bit 16 gives a radio mark.
  flags[0] = 0x3;
  EXPECT_FALSE(CommandUpdateState(30623, c).enabled);
  flags[0] = 0x8;
  EXPECT_EQ(1, CommandUpdateState(30623, c).check);
  EXPECT_FALSE(CommandUpdateState(30623, c).radio);
  flags[0] = 0x10000;
  CommandState radio = CommandUpdateState(30623, c);
  EXPECT_TRUE(radio.enabled);
  EXPECT_EQ(1, radio.check);
  EXPECT_TRUE(radio.radio);
  // 7394 in mode 7001: marked while bit 16 of 7410's flag is clear.
  c.mode = 7001;
  EXPECT_EQ(1, CommandUpdateState(7394, c).check);
  flags[1] = 0x10000;
  EXPECT_EQ(0, CommandUpdateState(7394, c).check);
  // The status bar's commands follow its form and place; customisation needs framework mode off.
  c.statusBarTwoLines = true;
  EXPECT_TRUE(CommandUpdateState(53285, c).enabled);
  EXPECT_FALSE(CommandUpdateState(53286, c).enabled);
  c.statusBarBottom = false;
  EXPECT_FALSE(CommandUpdateState(53287, c).enabled);
  EXPECT_TRUE(CommandUpdateState(53288, c).enabled);
  c.statusBarHidden = true;
  EXPECT_EQ(1, CommandUpdateState(53250, c).check);
  c.frameworkMode = true;
  EXPECT_FALSE(CommandUpdateState(53350, c).enabled);
  // "Open" by application mode, and the toolbars' customisation modes.
  struct {
    UINT mode, open, customize;
  } modes[] = {{kAppModeNoDocument, 7851, 39212}, {7002, 7852, 39215},  {7104, 7852, 39225},   {10120, 30601, 39221},
               {10679, 39224, 39224},          {12000, 7856, 39220}, {13000, 30804, 39222}, {15119, 7855, 39219}};
  for (const auto& m : modes) {
    EXPECT_EQ(m.open, OpenCommandForMode(m.mode)) << m.mode;
    EXPECT_EQ(m.customize, CustomizeModeFor(m.mode)) << m.mode;
  }
}

TEST(DesktopWorkspace, BackgroundScrollingAndMinimisedDocuments) {
  struct {
    const char* tile;
    bool tiles;
  } tiles[] = {{nullptr, true}, {"True", true}, {"T", true}, {"true", false}, {"False", false}, {"", false}};
  for (const auto& t : tiles) {
    std::optional<std::string> v;
    if (t.tile) v = t.tile;
    EXPECT_EQ(t.tiles, BackgroundTiles(v)) << (t.tile ? t.tile : "(none)");
  }
  POINT at = CentredPicturePosition(800, 600, 100, 50);
  EXPECT_EQ(350, at.x);
  EXPECT_EQ(275, at.y);
  // A line down at the last position does not move; a page of 1 reaches the maximum itself.
  struct {
    int position, amount, minimum, maximum, page, want;
  } clamps[] = {{90, 4, 0, 100, 11, 0},
                {96, 4, 0, 100, 1, 4},
                {99, 4, 0, 100, 1, 1},
                {2, -4, 0, 100, 10, -2},
                {50, 4, 0, 100, 10, 4}};
  for (const auto& c : clamps)
    EXPECT_EQ(c.want, ClampScroll(c.position, c.amount, c.minimum, c.maximum, c.page)) << c.position << "+" << c.amount;
  int amount = 0;
  EXPECT_FALSE(ScrollAmount(SB_THUMBTRACK, 4, 10, 30, 0, 100, amount));  // left to the MDI client
  EXPECT_TRUE(ScrollAmount(SB_THUMBPOSITION, 4, 10, 30, 0, 100, amount));
  EXPECT_EQ(20, amount);
  EXPECT_TRUE(ScrollAmount(SB_PAGEUP, 4, 10, 0, 0, 100, amount));
  EXPECT_EQ(-32, amount);
  SIZE size = MinimisedDocumentSize(800, 600);
  EXPECT_EQ(600, size.cx);
  EXPECT_EQ(480, size.cy);
}

// A 24-bit picture file of 4 x 2 pixels, red on the left half and blue on the right.
std::string WritePicture() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string path = std::string(temp) + "deskrun_background.bmp";
  std::string bytes;
  auto u16 = [&](unsigned v) {
    bytes += char(v & 0xFF);
    bytes += char((v >> 8) & 0xFF);
  };
  auto u32 = [&](unsigned v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const unsigned rowBytes = 12, dataSize = rowBytes * 2;
  bytes += "BM";
  u32(54 + dataSize);
  u32(0);
  u32(54);
  u32(40);
  u32(4);
  u32(2);
  u16(1);
  u16(24);
  u32(0);
  u32(dataSize);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int row = 0; row < 2; row++)
    for (int col = 0; col < 4; col++)
      bytes += col < 2 ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\x00\x00", 3);
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD wrote = 0;
  ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
  CloseHandle(f);
  return path;
}

TEST(DesktopWorkspace, BackgroundPictureTilesOrCentres) {
  Desk desk;
  ShowWindow(desk.window, SW_SHOW);
  CLIENTCREATESTRUCT ccs{};
  HWND client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, desk.window, nullptr,
                                nullptr, &ccs);
  ASSERT_NE(nullptr, client);
  desk.d.mdiClient = client;
  InstallWorkspace(client, &desk.d);
  std::string picture = WritePicture();
  ASSERT_EQ(0, SendMessageA(client, kMsgLoadData, 0, reinterpret_cast<LPARAM>(picture.c_str())));
  COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), workspace = GetSysColor(COLOR_APPWORKSPACE);
  // No "Tile" key: the picture repeats from the top left corner.
  InvalidateRect(client, nullptr, TRUE);
  EXPECT_EQ(red, vrplat::ui::ReadPixel(client, 0, 0));
  EXPECT_EQ(blue, vrplat::ui::ReadPixel(client, 3, 1));
  EXPECT_EQ(red, vrplat::ui::ReadPixel(client, 4, 2));
  EXPECT_EQ(blue, vrplat::ui::ReadPixel(client, 39, 19));
  // "true" (a lower-case t) centres it at ((40 - 4) / 2, (20 - 2) / 2) in the workspace colour.
  desk.Put("Tile", "true");
  InvalidateRect(client, nullptr, TRUE);
  EXPECT_EQ(workspace, vrplat::ui::ReadPixel(client, 0, 0));
  EXPECT_EQ(red, vrplat::ui::ReadPixel(client, 18, 9));
  EXPECT_EQ(blue, vrplat::ui::ReadPixel(client, 21, 10));
  EXPECT_EQ(workspace, vrplat::ui::ReadPixel(client, 22, 9));
  EXPECT_EQ(workspace, vrplat::ui::ReadPixel(client, 18, 11));
  // A picture that cannot be read leaves none, with the error as a warning; 0 removes it.
  EXPECT_NE(0, SendMessageA(client, kMsgLoadData, 0, reinterpret_cast<LPARAM>("Z:\\no\\such.bmp")));
  EXPECT_EQ(reinterpret_cast<HANDLE>(1), GetPropA(client, "b"));
  EXPECT_EQ(0, SendMessageA(client, kMsgLoadData, 0, 0));
  DestroyWindow(client);
  DeleteFileA(picture.c_str());
}

TEST(DesktopLoop, TimersDoNotRestartIdleProcessing) {
  CVandrelApp app;
  MSG msg{};
  msg.message = WM_TIMER;
  EXPECT_FALSE(app.IsIdleMessage(&msg));
  msg.message = WM_KEYDOWN;
  msg.wParam = 'A';
  EXPECT_TRUE(app.IsIdleMessage(&msg));
}

// ---- the desktop state ----

void WriteText(const std::string& path, const std::string& text) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  DWORD wrote = 0;
  ::WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
  CloseHandle(f);
}

std::string RegistryPlacement() {
  HKEY key;
  std::string path = std::string(kDesktopKey) + "\\Desktop";
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char value[128] = {0};
  DWORD size = sizeof value - 1;
  RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return value;
}

void SetRegistryPlacement(const char* line) {
  HKEY key;
  std::string path = std::string(kDesktopKey) + "\\Desktop";
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key));
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(line), static_cast<DWORD>(strlen(line) + 1));
  RegCloseKey(key);
}

TEST(DesktopState, SettingsFileLines) {
  std::vector<std::string> seen;
  SettingsFileSink sink;
  sink.pair = [&](const std::string& s, const std::string& k, const std::string& v) {
    seen.push_back(s + ":" + k + "=" + v);
  };
  sink.placement = [&](const std::string& l) { seen.push_back("placement:" + l); };
  sink.window = [&](const std::string& l) { seen.push_back("window:" + l); };
  sink.folder = [&](const std::string& l) { seen.push_back("folder:" + l); };
  std::string text =
      "before=ignored\r\n"
      "  [Properties]\r\n"
      "k = v\r\n"
      "noequals\r\n"
      " = empty key\r\n"
      "k =\r\n"
      "[desktop]\r\n"
      "10 20 640 480 0 1\r\n"
      "[Windows]\r\n"
      "VNRABC32.DLL 1 2 3 4 0 0 a b\r\n"
      "[FOLDER]\r\n"
      "c:\\data\\my table.db 1 0 10 20\r\n"
      "[]\r\n"
      "lost=line\r\n";
  ReadSettingsText(text, sink);
  EXPECT_EQ((std::vector<std::string>{"Properties:k=v", "Properties:k=", "placement:10 20 640 480 0 1",
                                      "window:VNRABC32.DLL 1 2 3 4 0 0 a b", "folder:c:\\data\\my table.db 1 0 10 20"}),
            seen);
  // A line longer than 1024 characters is read as two.
  seen.clear();
  ReadSettingsText("[S]\r\n" + std::string(1024, 'a') + "x=1\r\n", sink);
  EXPECT_EQ((std::vector<std::string>{"S:x=1"}), seen);
  // Window lines need nine fields.
  std::string library;
  SavedWindowRecord r{};
  EXPECT_TRUE(ParseWindowLine("VNRABC32.DLL 1 2 3 4 0 1 ff 10", library, r));
  EXPECT_EQ("VNRABC32.DLL", library);
  EXPECT_EQ(1, r.maximised);
  EXPECT_EQ(0xFFu, r.word1);
  EXPECT_FALSE(ParseWindowLine("VNRABC32.DLL 1 2 3 4 0 1 ff", library, r));
  DesktopPlacement p;
  EXPECT_FALSE(ParsePlacementLine("10 20 640 480 0", p));
  // Section kinds, without case.
  EXPECT_EQ(1, SectionKind("WINDOWS"));
  EXPECT_EQ(2, SectionKind("folder"));
  EXPECT_EQ(3, SectionKind("Desktop"));
  EXPECT_EQ(4, SectionKind("History"));
  EXPECT_EQ(0, SectionKind(""));
}

TEST(DesktopState, PlacementRestoresMaximisedAndTheFileWins) {
  Desk desk;
  desk.options.showCommand = SW_SHOWNORMAL;
  // "10 20 640 480 0 1" from the registry: shown maximised, restored size 640 x 480 at 10, 20.
  SetRegistryPlacement("10 20 640 480 0 1");
  LoadDesktopState(desk.d, true);
  EXPECT_EQ(SW_SHOWMAXIMIZED, desk.options.showCommand);
  RECT r;
  GetWindowRect(desk.window, &r);
  EXPECT_EQ(10, r.left);
  EXPECT_EQ(20, r.top);
  EXPECT_EQ(640, r.right - r.left);
  EXPECT_EQ(480, r.bottom - r.top);
  EXPECT_FALSE(desk.d.placementFromFile);
  // The same placement in the working directory's file wins and is not saved back.
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string file = std::string(temp) + "deskrun_state.dsk";
  WriteText(file, "[Desktop]\r\n30 40 500 400 0 0\r\n[Properties]\r\nSystemFont=Arial\r\n");
  desk.options.desktopSettingsFile = file;
  SetRegistryPlacement("10 20 640 480 0 1");
  LoadDesktopState(desk.d, true);
  GetWindowRect(desk.window, &r);
  EXPECT_EQ(30, r.left);
  EXPECT_EQ(500, r.right - r.left);
  EXPECT_TRUE(desk.d.placementFromFile);
  SaveDesktopState(desk.d, true, false);
  EXPECT_EQ("10 20 640 480 0 1", RegistryPlacement());
  DeleteFileA(file.c_str());
}

TEST(DesktopState, SaveOnExitFalseKeepsThePlacementButWritesTheFont) {
  Desk desk;
  desk.d.placement.left = 1;
  desk.d.placement.top = 2;
  desk.d.placement.width = 300;
  desk.d.placement.height = 200;
  desk.Put("SaveOnExit", "false");
  desk.Put("SystemFont", "Arial,10");
  SetRegistryPlacement("10 20 640 480 0 1");
  std::string path = std::string(kDesktopKey) + "\\Properties";
  HKEY key;
  // A value that a test before this one left in the registry would hide what the save writes.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, "SaveOnExit");
    RegCloseKey(key);
  }
  SaveDesktopState(desk.d, true, false);
  EXPECT_EQ("10 20 640 480 0 1", RegistryPlacement());
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key));
  char value[64] = {0};
  DWORD size = sizeof value - 1;
  EXPECT_EQ(ERROR_SUCCESS,
            RegQueryValueExA(key, "SystemFont", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size));
  EXPECT_STREQ("Arial,10", value);
  // "SaveOnExit" stays out of the registry: only the font and the hyperlink setting go back.
  EXPECT_NE(ERROR_SUCCESS, RegQueryValueExA(key, "SaveOnExit", nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(key);
  // WM_SAVENOW with wParam 1 saves the placement anyway.
  SaveDesktopState(desk.d, true, true);
  EXPECT_EQ("1 2 300 200 0 0", RegistryPlacement());
  // Once per run.
  desk.d.placement.left = 5;
  desk.d.saved = false;
  desk.Put("SaveOnExit", nullptr);
  SaveDesktopStateOnce(desk.d);
  EXPECT_EQ("5 2 300 200 0 0", RegistryPlacement());
  desk.d.placement.left = 6;
  SaveDesktopStateOnce(desk.d);
  EXPECT_EQ("5 2 300 200 0 0", RegistryPlacement());
}

TEST(DesktopState, FolderLineWithABlankInTheName) {
  Desk desk;
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string table = std::string(temp) + "my table.db";
  WriteText(table, "x");
  std::string file = std::string(temp) + "deskrun_folder.dsk";
  WriteText(file, "[Folder]\r\n" + table + " 1 0 10 20\r\n" + std::string(temp) + "missing file.db 1 0 1 1\r\n");
  desk.options.desktopSettingsFile = file;
  LoadDesktopState(desk.d, false);
  ASSERT_EQ(1, desk.d.project->catalogCount());
  EXPECT_EQ(table, std::string(desk.d.project->catalogItem(0).name));
  EXPECT_EQ(10, desk.d.project->catalogItem(0).x);
  EXPECT_EQ(20, desk.d.project->catalogItem(0).y);
  DeleteFileA(file.c_str());
  DeleteFileA(table.c_str());
}

}  // namespace desktop_test

namespace desktop_test {

// ExitInstance cleans up as far as start-up got: nothing after an early failure or before the
// command line, the command-line record alone after a hand-over, everything otherwise (the
// service library's menu flags are one of the things the full cleanup clears). It answers 0.
TEST(DesktopExit, ExitInstanceBranchesByHowFarStartUpGot) {
  struct Case {
    const char* what;
    bool started, commandLine, earlyFailure, handedOver;
    bool flagsCleared;
  } cases[] = {
      {"failed before the command line", false, false, false, false, false},
      {"early failure", true, true, true, false, false},
      {"handed over to the running desktop", true, true, false, true, false},
      {"ran", true, true, false, false, true},
  };
  for (const Case& c : cases) {
    SetMenuFlag(30620, 2);
    {
      deskrun::CVandrelApp app;
      app.m_fullCleanup = c.started;
      app.m_commandLineHandled = c.commandLine;
      app.m_earlyFailure = c.earlyFailure;
      app.m_handedOver = c.handedOver;
      app.m_pOptions = new StartupOptions;
      app.m_pOptions->workingDirectory = "C:\\WORK";
      EXPECT_EQ(app.ExitInstance(), 0) << c.what;
      EXPECT_EQ(app.m_pOptions, nullptr) << c.what;  // freed in every case
    }
    EXPECT_EQ(GetMenuFlag(30620) == 0, c.flagsCleared) << c.what;
  }
  CleanupMenuFlags();
}

}  // namespace desktop_test

namespace desktop_test {

// A drive removal query: the desktop asks before a drive it works on goes, Cancel refuses the
// removal, OK closes the desktop; other devices, kinds and events pass without a word.
TEST(DesktopDrives, RemovalQueryAsksAndOkClosesTheDesktop) {
  namespace headless = vrplat::headless;
  Desk desk;
  struct Record {
    DWORD size, deviceType, reserved, unitMask;
    WORD flags;
  };
  struct Case {
    const char* what;
    WPARAM event;
    DWORD deviceType, unitMask;
    WORD flags;
    int answer;  // the box's answer; 0: no box expected
    LRESULT result;
    const char* drive;  // in the box's text
  } cases[] = {
      {"volume refused", 0x8001, 2, 1u << 2, 1, IDCANCEL, 0, "drive C "},
      {"volume allowed", 0x8001, 2, 1u << 2, 1, IDOK, 1, "drive C "},
      {"network drive: the lowest letter", 0x8001, 4, (1u << 5) | (1u << 3), 2, IDCANCEL, 0, "drive D "},
      {"volume of another kind", 0x8001, 2, 1u << 2, 0, 0, 1, nullptr},
      {"a port, not a volume", 0x8001, 3, 1u << 2, 1, 0, 1, nullptr},
      {"no drive in the mask", 0x8001, 2, 0, 1, 0, 1, nullptr},
      {"removal complete", 0x8004, 2, 1u << 2, 1, 0, 1, nullptr},
      {"removal pending", 0x8003, 2, 1u << 2, 1, 0, 1, nullptr},
  };
  headless::TakeMessageBoxLog();
  for (const Case& c : cases) {
    headless::ClearMessageBoxRules();
    if (c.answer) headless::AddMessageBoxRule("Removing drive", "Plug and Play", c.answer);
    Record r{sizeof(Record), c.deviceType, 0, c.unitMask, c.flags};
    EXPECT_EQ(c.result, DeviceChange(desk.d, c.event, reinterpret_cast<LPARAM>(&r))) << c.what;
    std::vector<headless::MessageBoxRecord> boxes = headless::TakeMessageBoxLog();
    ASSERT_EQ(boxes.size(), c.answer ? 1u : 0u) << c.what;
    MSG msg;
    bool closed = PeekMessageA(&msg, desk.window, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
    EXPECT_EQ(closed, c.answer == IDOK) << c.what;
    if (!c.answer) continue;
    EXPECT_NE(boxes[0].text.find(c.drive), std::string::npos) << c.what << ": " << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("\nPress OK to proceed, or Cancel to stop device removal."), std::string::npos);
    EXPECT_EQ(boxes[0].caption, "Vandrel Plug and Play Message");
    EXPECT_EQ(boxes[0].owner, desk.window);
    EXPECT_EQ(boxes[0].type & 0xF, UINT(MB_OKCANCEL));
  }
  headless::ClearMessageBoxRules();
}

}  // namespace desktop_test
