// The application object: start-up step by step, the idle processing and key routing of the
// message loop, and the end in its order.
#include "app.h"
#include "migration.h"
#include "oleapp.h"
#include "parser.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coresvc/appauto.h"
#include "coresvc/appinfo.h"
#include "coresvc/bmpcache.h"
#include "coresvc/deskbar.h"
#include "coresvc/splash.h"
#include "coresvc/apputil.h"
#include "coresvc/dberrtext.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/pathutil.h"
#include "coresvc/pix.h"
#include "coresvc/startup.h"
#include "directories.h"
#include "provision.h"
#include "oleinsert.h"
#include "regkeys.h"
#include "verbs.h"
#include "winclasses.h"
#include "featlog/featlog.h"
#include "maker/dsgnsvc.h"
#include "maker/vnkole32.h"
#include "maker/mfcsvc.h"
#include "win32/headless.h"
#include "maker/tlvui90.h"
#include "maker/tlvutl110.h"
#include "mfc/ole.h"
#include "win32/registry.h"
#include "win32/commctrl.h"
#include "win32/user.h"
#include "zqe/binding.h"

namespace deskrun {

namespace {

HINSTANCE gResources = nullptr;
DWORD gStartTicks = 0;
std::chrono::steady_clock::time_point gEntry = std::chrono::steady_clock::now();
HANDLE gMapping = nullptr;
WCmdStringParser* gParser = nullptr;

constexpr UINT kTextLoading = 2009, kTextHelpFile = 14036;
constexpr WORD kDesktopErrorCategory = 149;

std::string programFolder() {
  char path[MAX_PATH] = {0};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  size_t slash = folder.find_last_of('\\');
  return slash == std::string::npos ? folder : folder.substr(0, slash);
}

// The engine's server-call callback (kind 21): its data is the 4-byte status word; 0 restores
// the arrow, 1 shows the server-busy cursor (14000 of the resource library, else the wait
// cursor). It always answers 0.
DWORD WINAPI serverCallCallback(DWORD, ULONG_PTR, void* data) {
  DWORD status = 0;
  if (data) std::memcpy(&status, data, sizeof status);
  if (status == 0) {
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  } else if (status == 1) {
    HCURSOR busy = gResources ? LoadCursorA(gResources, MAKEINTRESOURCEA(14000)) : nullptr;
    SetCursor(busy ? busy : LoadCursorA(nullptr, IDC_WAIT));
  }
  return 0;
}
DWORD gServerCallStatus = 0;  // the callback's buffer, which the engine fills

void registerServerCallCallback() {
  HMODULE loader = zqe::Loader();
  if (!loader) return;
  zqe::Bound<206>(loader)(0, 21, 0, sizeof gServerCallStatus, &gServerCallStatus, &serverCallCallback);
  FreeLibrary(loader);  // the session keeps its own reference to the engine
}

bool configurationValueExists(const char* name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kConfigurationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool exists = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return exists;
}

// The desktop's error category: 38145 and 38146 are the resource library's texts 14113 and 14114.
LONG WINAPI desktopErrorCallback(ErrorCallbackInfo* info) {
  DWORD code = info->code;
  if (code != 38145 && code != 38146) return 33026;
  info->textModule = 0;  // the resource library
  info->stringId = static_cast<LONG>(code - 24032);
  return 0;
}

}  // namespace

std::vector<std::string>& StartupTrace() {
  static std::vector<std::string> trace;
  return trace;
}

void TraceStep(const char* step) {
  StartupTrace().push_back(step);
  if (const char* trace = std::getenv("VANDREL_DESKTOP_TRACE")) {
    // "time" adds the milliseconds since the program's entry.
    if (std::strcmp(trace, "time") == 0)
      std::fprintf(stderr, "deskrun: %s (%.1f ms)\n", step, MillisecondsSinceEntry());
    else
      std::fprintf(stderr, "deskrun: %s\n", step);
  }
}

SplashChoice ChooseSplash(bool ownSplash, bool quiet, int showCommand) {
  if (quiet) return SplashChoice::None;
  if (ownSplash) return SplashChoice::Splash;
  if (showCommand == SW_SHOWMINNOACTIVE) return SplashChoice::None;
  return SplashChoice::Welcome;
}

const char* ColourDepthValue(int bits) { return bits < 9 ? "True" : "False"; }

void StartFontCatalog(HWND desktop) {
  static bool started = false;
  if (started) return;
  started = true;
  fonInitFonts(desktop);
  TraceStep("font catalog");
}

void WriteColourDepth() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kConfigurationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  // An information context of the display tells its depth without a picture of the screen.
  GetDesktopWindow();
  HDC screen = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  if (screen) DeleteDC(screen);
  const char* value = ColourDepthValue(bits);
  RegSetValueExA(key, "256Colors", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>(std::strlen(value) + 1));
  RegCloseKey(key);
}

HINSTANCE ResourceLibraryHandle() { return gResources; }
DWORD StartTicks() { return gStartTicks; }
double MillisecondsSinceEntry() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gEntry).count();
}

// The application's own command: the framework's About command, which does nothing here (the
// desktop's About box is its own command, 30721).
BEGIN_MESSAGE_MAP(CVandrelApp, WTolvoWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CVandrelApp::CVandrelApp() : WTolvoWinApp("Vandrel") {}
CVandrelApp::~CVandrelApp() = default;

BOOL CVandrelApp::InitInstance() {
  StartupTrace().clear();
  // The settings the suite's set-up left for every user, copied once after each set-up.
  SettingsMigration migration;
  TraceStep("feature queue");
  if (!InitV10FeaturesQueue()) return FALSE;
  m_fullCleanup = true;
  TraceStep("resource library");
  gResources = LoadLibraryA("vrres09.dll");
  if (gResources) AfxSetResourceHandle(gResources);
  TraceStep("command line");
  m_pOptions = new StartupOptions;
  CommandLineOutcome outcome;
  bool go = HandleCommandLine(m_arguments, m_nCmdShow, *m_pOptions, &gMapping, outcome);
  m_commandLineHandled = true;
  gStartTicks = outcome.startTicks;
  m_earlyFailure = outcome.earlyFailure;
  m_handedOver = outcome.handedOver;
  m_exitCode = outcome.exitCode;
  if (!go) return FALSE;
  TraceStep("OLE");
  if (!AfxOleInit()) return FALSE;
  TraceStep("database verbs");
  if (RunDatabaseVerbs(m_arguments)) return FALSE;
  AfxEnableControlContainer();
  TTlvCtlInitData controls;
  TLVCTLInit(&controls);
  if (!gParser) gParser = new VdlParser;
  // The help path: the help-files location followed by "\vndlrun11"; the framework's own
  // pointer is kept and put back at exit.
  std::string helpFiles = HelpFilesLocation();
  if (!helpFiles.empty()) {
    m_helpPath = helpFiles + "\\vndlrun11";
    m_savedHelpPath = m_pszHelpFilePath;
    m_pszHelpFilePath = m_helpPath.c_str();
    m_helpPathReplaced = true;
  }
  std::string config = ConfigurationFolder();
  std::string frameLayout = config.empty() ? std::string() : config + "\\sframe.ini";
  std::string prefix = "VDL_" + LanguageCode() + "_RUN_";
  TraceStep("user-interface libraries");
  TTlvUiInitData ui;
  ui.pszFrameLayoutFile = frameLayout.empty() ? nullptr : frameLayout.c_str();
  ui.pszConfigFolder = config.empty() ? nullptr : config.c_str();
  ui.pszLayoutPrefix = prefix.c_str();
  ui.pszApplicationKey = "VandrelApp";
  ui.pszVersion = "1.00";
  ui.nCustomizeId = 104;
  ui.pParser = gParser;
  TLVUIInit(&ui);
  m_pCustomize = new WAppCustomizeMgr;
  m_pCustomize->Initialize(104);
  CTLCLASS_InitControlSubClassing();
  EnableFlatLook(TRUE, 8127);
  TraceStep("main frame");
  m_pFrame = new CMainFrame;
  m_pFrame->m_pOptions = m_pOptions;
  m_pFrame->m_frameworkMode = outcome.frameworkMode;
  m_pMainWnd = m_pFrame;
  if (!StartUp()) return FALSE;
  return WTolvoWinApp::InitInstance();
}

bool CVandrelApp::StartUp() {
  TLVUTLInitModule();
  TraceStep("splash");
  SplashChoice splash = ChooseSplash(configurationValueExists("MyOwnSplashScreen"), m_pOptions->quiet, m_nCmdShow);
  HWND splashWindow = nullptr;
  if (splash == SplashChoice::Splash) {
    TraceStep("splash window");
    splashWindow = MakeSplashWnd();
  } else if (splash == SplashChoice::Welcome) {
    TraceStep("welcome box");
    WLCWELCOMEPARAMS p{};
    p.hBitmapInstance = gResources;
    p.idBitmap = p.idBitmap256 = p.idBitmap16 = 24710;
    p.hTextInstance = gResources;
    p.idProductText = 2004;
    p.idVersionText = 2005;
    p.idFirstNoticeText = 2006;
    p.nNoticeTextCount = 2;
    p.idExtraText = 2008;
    p.idProgressText = kTextLoading;
    p.crText = 0xFFFFFF;
    p.dwShowProgress = 1;
    m_welcomeUp = WLCWelcomeBox(&p, m_nCmdShow) != FALSE;
    if (m_welcomeUp) WLCSetProgressMessage(GetRCString(nullptr, kTextLoading));
  }
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // Floating-point exceptions are masked on this platform from the start.
  TraceStep("services");
  LoadDesktopModuleIcons();
  // The desktop-information table starts empty with the desktop record.
  // The desktop's own control classes, which the dialogs of every module name.
  RegisterVandrelButton(m_hInstance);
  RegisterVandrelCombo(m_hInstance);
  RegisterVandrelEdit(m_hInstance);
  m_controlClasses = true;
  InitBitmapCache();
  m_bitmapCacheStarted = true;
  InitCommonControls();
  InitSRV();
  // The desk bar of the service library: its toolbar and dock bar classes. The desktop's
  // visible toolbars are the maker's; the desk bar keeps the states behind them.
  RegisterDeskBar(m_hInstance);
  TraceStep("window class");
  if (!RegisterDesktopClass(m_hInstance, gResources)) {
    m_classFailed = true;
    return false;
  }
  TraceStep("desktop window");
  ChooseStartDirectories(*m_pOptions, nullptr);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  m_pFrame->m_initialRect = InitialDesktopRect(sw, sh);
  if (!m_pFrame->CreateDesktopWindow(gResources)) {
    m_createFailed = true;
    m_pMainWnd = nullptr;  // the frame deleted itself with its failed window
    m_pFrame = nullptr;
    if (splashWindow) DestroyWindow(splashWindow);
    if (m_welcomeUp) WLCEndWelcomeWindow();
    return false;
  }
  m_hDesktop = m_pFrame->GetSafeHwnd();
  DesktopRecord* desk = m_pFrame->Desk();
  std::string folder = programFolder();
  CompleteStartDirectories(*m_pOptions, UserStartFolder());
  FillDeskInfo(*desk, folder);
  TraceStep("database session");
  VNMSession* session = nullptr;
  const char* config = m_pOptions->engineConfigFile.empty() ? nullptr : m_pOptions->engineConfigFile.c_str();
  WORD error =
      VNMinit(&session, m_hDesktop, config, m_pOptions->workingDirectory.c_str(), m_pOptions->privateDirectory.c_str());
  if (error || !session) {
    if (error != 38146) {
      std::string text = "The database session could not be opened (error " + std::to_string(error) + ").";
      MessageBoxA(nullptr, text.c_str(), GetRCString(nullptr, 14000), MB_OK | MB_ICONSTOP);
    }
    m_createFailed = true;
    if (splashWindow) DestroyWindow(splashWindow);
    if (m_welcomeUp) WLCEndWelcomeWindow();
    return false;
  }
  desk->session = session;
  desk->deskInfo[2] = std::string(reinterpret_cast<const char*>(&session), sizeof session);
  desk->splash = splashWindow;
  if (!m_pOptions->privateDirectory.empty()) {
    std::string withSlash = m_pOptions->privateDirectory;
    if (withSlash.back() != '\\') withSlash += '\\';
    UniquePath(withSlash.c_str());
  }
  TraceStep("application record");
  APinit(m_hDesktop);
  desk->app = AppGetInfo();
  if (desk->app) {
    // Tables are the desktop's own documents: their kind gets the plain document-action
    // handler, whose Open opens the table through the desktop in a table window (another
    // program's OpenTable); the table verbs it does not serve answer that they are not supported.
    AppAutoRegister(desk->app, FILEOBJ_TABLES, nullptr);
    // The OLE bridge: its first export answers the application OLE object, which is asked for
    // its class manager. Without the library forms get no OLE container.
    desk->app->oleBridge = nullptr;
    desk->app->oleClassManager = nullptr;
    if (HMODULE bridge = LoadLibraryA("VNKOLE32.DLL")) {
      using Application = IUnknown* (*)();
      if (auto first = reinterpret_cast<Application>(reinterpret_cast<void*>(GetProcAddress(bridge, MAKEINTRESOURCE(1))))) {
        IUnknown* application = first();
        void* manager = nullptr;
        if (application && SUCCEEDED(application->QueryInterface(IID_IKClassMgr, &manager))) {
          desk->app->oleBridge = application;
          desk->app->oleClassManager = manager;
        } else if (application) {
          application->Release();
        }
      }
    }
    // The application object: the frame that the bridge's embedded and in-place objects reach.
    CreateOleApplication(desk->app, m_hDesktop);
    TraceStep(desk->app->oleBridge ? "OLE bridge" : "OLE bridge: not loaded");
    RegisterOleInsertDialog();  // the Ole values' insertObject() asks it
  }
  TraceStep("formats");
  pixInit();
  FmtInit(m_hDesktop);
  TraceStep("error callbacks");
  if (desk->app) RegisterErrorCallback(desk->app, kDesktopErrorCategory, &desktopErrorCallback);
  VNMregisterEngineErr(m_hDesktop);
  TraceStep("help");
  desk->help = InitHelp(m_hDesktop, m_hInstance, kTextHelpFile);
  SetDeskInfoNumber(*desk, 9, 0);
  registerServerCallCallback();
  TraceStep("post start");
  PostMessageA(m_hDesktop, kMsgStartDesktop, 0, 0);
  if (splashWindow) {
    DestroyWindow(splashWindow);
    desk->splash = nullptr;
  }
  if (m_welcomeUp) {
    WLCEndWelcomeWindow();
    m_welcomeUp = false;
  }
  return true;
}

void CVandrelApp::Cleanup() {
  if (m_earlyFailure) return;
  if (m_handedOver) {
    delete m_pOptions;
    m_pOptions = nullptr;
    return;
  }
  if (m_bitmapCacheStarted) {
    ShutdownBitmapCache();
    m_bitmapCacheStarted = false;
  }
  ExitSRV();
  if (m_controlClasses) {
    UnregisterVandrelEdit(m_hInstance);
    UnregisterVandrelCombo(m_hInstance);
    UnregisterVandrelButton(m_hInstance);
    m_controlClasses = false;
  }
  CleanupMenuFlags();
  CleanupToolBarButtonFlags();
  OldFontComboBox_ResetContent(OFC_SIZES);
  OldFontComboBox_ResetContent(OFC_FONTS);
  FreeUniquePath();
  if (gMapping) {
    CloseHandle(gMapping);
    gMapping = nullptr;
  }
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

int CVandrelApp::ExitInstance() {
  TraceStep("exit");
  if (m_helpPathReplaced) {
    m_pszHelpFilePath = m_savedHelpPath;
    m_helpPath.clear();
    m_helpPathReplaced = false;
  }
  delete m_pCustomize;
  m_pCustomize = nullptr;
  if (m_fullCleanup || m_commandLineHandled) Cleanup();
  delete m_pOptions;
  m_pOptions = nullptr;
  delete gParser;
  gParser = nullptr;
  TLVUIExit();
  if (gResources) {
    AfxSetResourceHandle(nullptr);
    FreeLibrary(gResources);
    gResources = nullptr;
  }
  WTolvoWinApp::ExitInstance();
  EnableFlatLook(FALSE, -1);
  return m_exitCode;
}

BOOL CVandrelApp::OnIdle(LONG count) {
  if (!m_pMainWnd || !m_pFrame) return FALSE;
  if (count == 0 && m_pFrame->Desk()) ServeHandOver(*m_pFrame->Desk());
  HWND client = m_pFrame->m_hWndMDIClient;
  HWND active = client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  if (active && count == 0) {
    b_gInOnUpdateMenus = 1;
    SendMessageA(active, WM_INITMENU, reinterpret_cast<WPARAM>(::GetMenu(m_pFrame->GetSafeHwnd())), 0x12345678);
    b_gInOnUpdateMenus = 0;
  }
  return WTolvoWinApp::OnIdle(count);
}

BOOL CVandrelApp::IsIdleMessage(MSG* msg) {
  if (msg->message == WM_TIMER) return FALSE;
  return WTolvoWinApp::IsIdleMessage(msg);
}

bool RouteDesktopKey(DesktopRecord* desk, MSG* msg, HWND desktop) {
  if (!desk) return true;  // the key is swallowed
  HWND client = desk->mdiClient;
  HWND child = client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  HWND activeWindow = GetActiveWindow();
  HWND other = activeWindow != desktop ? activeWindow : nullptr;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  bool modifiers = ctrl || (GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000);
  bool ctrlTab = ctrl && msg->wParam == VK_TAB;
  APInfo* app = desk->app;
  HWND target = other ? other : child ? child : desktop;
  if (msg->message == WM_KEYDOWN && (!modifiers || ctrlTab)) {
    // The application's modeless dialog is the designer's property sheet: its keys (Tab,
    // Escape, Ctrl+Tab through the pages) are the sheet's dialog keys.
    HWND modeless = app ? reinterpret_cast<HWND>(std::uintptr_t(app->modelessSheets[1])) : nullptr;
    if (modeless && (!IsWindow(modeless) || (msg->hwnd != modeless && !IsChild(modeless, msg->hwnd))))
      modeless = nullptr;
    if (child && IsWindow(child) &&
        ((modeless && SendMessageA(modeless, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(msg))) ||
         SendMessageA(child, kMsgKeyDownEvent, msg->wParam, msg->lParam)))
      return true;
    if (msg->wParam == VK_F1) {
      if (HelpAvailable()) SendMessageA(target, kMsgHelpKey, 0, 0);  // else F1 is disabled
      return true;
    }
  }
  // The design windows' key handler of the design services.
  if (DSTranslateKey(msg, target)) return true;
  // The floating window of the application record takes its keys here.
  if (other && app && app->hwndFloatingPalette == other) {
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return true;
  }
  if (desk->keyboardHook && desk->keyboardHook(msg->hwnd, msg->message, msg->wParam, desk->keyboardHookData))
    return true;
  if (desk->mdiSysKeys && activeWindow == desktop && client && TranslateMDISysAccel(client, msg)) return true;
  return false;
}

bool FilterDesktopMessage(DesktopRecord* desk, MSG* msg, HWND desktop) {
  return desk && desk->messageFilter && desk->messageFilter(msg, desktop);
}

namespace {

struct PumpState {
  CWinThread* thread;
  BOOL* idle;
  LONG* idleCount;
  bool quit;
};

// Pumps messages until none waits; a message for which IsIdleMessage is true restarts the idle
// processing.
LONG pumpUntilEmpty(void* argument) {
  auto* state = static_cast<PumpState*>(argument);
  MSG peek;
  do {
    if (!state->thread->PumpMessage()) {
      state->quit = true;
      return 0;
    }
    if (state->thread->IsIdleMessage(&state->thread->m_msgCur)) {
      *state->idle = TRUE;
      *state->idleCount = 0;
    }
  } while (PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
  return 0;
}

}  // namespace

int RunGuardedLoop(CWinThread& thread) {
  BOOL idle = TRUE;
  LONG idleCount = 0;
  MSG peek;
  for (;;) {
    while (idle && !PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE))
      if (!thread.OnIdle(idleCount++)) idle = FALSE;
    PumpState state{&thread, &idle, &idleCount, false};
    APInfo* app = AppGetInfo();
    LONG ignored = 0;
    DWORD fault = RunGuarded(app, &pumpUntilEmpty, &state, &ignored);
    if (state.quit) return thread.ExitInstance();
    // The filter has put the fault on the error stack; the user sees it and the loop goes on
    // with the next message.
    if (fault && (app = AppGetInfo()) != nullptr) ShowErrorStack(app, 5);
  }
}

int CVandrelApp::Run() { return RunGuardedLoop(*this); }

BOOL CVandrelApp::PreTranslateMessage(MSG* msg) {
  // The frame deletes itself when its window goes (the framework lets go of the main window
  // first): a message that comes after it goes to no desktop.
  if (m_pFrame && m_pMainWnd != m_pFrame) m_pFrame = nullptr;
  if (m_pFrame && FilterDesktopMessage(m_pFrame->Desk(), msg, m_hDesktop)) return TRUE;
  if (msg->message >= WM_KEYDOWN && msg->message <= WM_KEYLAST && m_pFrame) {
    if (RouteDesktopKey(m_pFrame->Desk(), msg, m_hDesktop)) return TRUE;
  }
  if (msg->message == WM_TIMER) return FALSE;
  return WTolvoWinApp::PreTranslateMessage(msg);
}

void CVandrelApp::WinHelp(DWORD_PTR data, UINT command) {
  if (!HelpComponentInstalled()) return;
  WTolvoWinApp::WinHelp(data, command);
}

bool HelpComponentInstalled() {
  HMODULE library = LoadLibraryA("vndsrv32.dll");
  if (!library) return true;
  typedef LONG (*InstalledProc)(LPCSTR);
  auto installed =
      reinterpret_cast<InstalledProc>(reinterpret_cast<void (*)()>(GetProcAddress(library, "isComponentInstalled")));
  bool yes = !installed || installed("VN_Help") != 0;
  FreeLibrary(library);
  return yes;
}

}  // namespace deskrun

namespace deskrun {

int RunDesktopProgram(const std::vector<std::string>& arguments, int showCommand) {
  gEntry = std::chrono::steady_clock::now();
  CVandrelApp app;
  app.m_arguments = arguments;
  std::string line;
  for (const std::string& a : arguments) line += (line.empty() ? "" : " ") + a;
  int code = AfxWinMain(GetModuleHandleA(nullptr), nullptr, line.data(), showCommand);
  // Nobody saw the boxes that a headless run answered by itself: the trace says what they said.
  if (std::getenv("VANDREL_DESKTOP_TRACE") && vrplat::headless::IsHeadless())
    for (const vrplat::headless::MessageBoxRecord& box : vrplat::headless::TakeMessageBoxLog())
      std::fprintf(stderr, "deskrun: message box \"%s\": %s\n", box.caption.c_str(), box.text.c_str());
  return code;
}

}  // namespace deskrun
