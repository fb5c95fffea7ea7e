// The desktop window's routines: the information items, the timer tick, the properties,
// placement tracking, the close and the shut-down, the deferred start and the command dispatcher.
#include "desktop.h"
#include "taskhelp.h"
#include "autoserver.h"
#include "oleapp.h"
#include "selfreg.h"
#include "tableview.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/apputil.h"
#include "coresvc/bmpcache.h"
#include "coresvc/dbconfig.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmtvalue.h"
#include "coresvc/forms.h"
#include "coresvc/mailwrap.h"
#include "coresvc/pathutil.h"
#include "coresvc/pix.h"
#include "coresvc/printing.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "win32/winspool.h"
#include "app.h"
#include "commands.h"
#include "addins.h"
#include "deskrun/menutree.h"
#include "provision.h"
#include "deskrun/deskstate.h"
#include "ddeserve.h"
#include "dialogs.h"
#include "preferences.h"
#include "instance.h"
#include "directories.h"
#include "toolbars.h"
#include "coresvc/deskbar.h"
#include "layoutrt/fieldpal.h"
#include "layoutrt/textfmt.h"
#include "workspace.h"
#include "maker/dsgnsvc.h"
#include "maker/mfcsvc.h"
#include "maker/tlvctl90.h"
#include "maker/tlvui90.h"
#include "maker/txtlist.h"
#include "textobj/textobj.h"
#include "mfc/window.h"
#include "win32/user.h"
#include "win32/twain.h"
#include "kelrun/sys/twainlink.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"
#include "voice.h"

// The script database objects' end (their library's export): the default Session and Database
// of the application that owns the window go.
extern "C" void kelFiniKelDatabase(HWND window);

namespace deskrun {

namespace {

constexpr int kItemMdiClient = 1, kItemSession = 2, kItemProgramFolder = 5, kItemStartupFolder = 7, kItemDesign = 8,
              kItemKeyWindow = 9, kItemIdle = 10, kItemStatusHeight = 12;
// The design library is found among the loaded modules by its file.
constexpr char kDesignLibraryFile[] = "VNROBJ32.DLL";
constexpr UINT kTextTitle = 14000, kTextRefreshRate = 14121, kTextExpertsMissing = 14150,
               kTextRepairMissing = 14153, kTextDdeWaiting = 14127;

template <typename T>
std::string bytesOf(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string text(UINT id, const char* fallback) {
  const char* t = GetRCString(nullptr, id);
  return t && *t ? std::string(t) : std::string(fallback);
}

APInfo* appOf(DesktopRecord& d) { return d.app ? d.app : AppGetInfo(); }

// Runs an expert of the design library (the loaded module): true when it ran.
bool runExpert(DesktopRecord& d, const char* key) {
  HMODULE module = d.modules ? FindModuleLibrary(*d.modules, kDesignLibraryFile) : nullptr;
  if (!module) return false;
  typedef HWND (*RunExpertProc)(HWND, LPCSTR, LPCSTR);
  auto run = reinterpret_cast<RunExpertProc>(reinterpret_cast<void (*)()>(GetProcAddress(module, "RunExpert")));
  return run && run(d.window, key, nullptr) != nullptr;
}

void messageBoxText(HWND owner, UINT id, const char* fallback) {
  MessageBoxA(owner, text(id, fallback).c_str(), text(kTextTitle, "Vandrel Varevur").c_str(),
              MB_OK | MB_ICONEXCLAMATION);
}

HWND activeChild(DesktopRecord& d) {
  if (!d.mdiClient) return nullptr;
  return reinterpret_cast<HWND>(SendMessageA(d.mdiClient, WM_MDIGETACTIVE, 0, 0));
}

// The MDI child that contains a window.
HWND mdiChildOf(DesktopRecord& d, HWND window) {
  for (HWND w = window; w; w = GetParent(w))
    if (GetParent(w) == d.mdiClient) return w;
  return nullptr;
}

std::vector<HWND> documentWindows(DesktopRecord& d) {
  std::vector<HWND> out;
  if (!d.mdiClient) return out;
  for (HWND w = GetWindow(d.mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) out.push_back(w);
  return out;
}

constexpr int kDesignServicesWord = DESKTOP_WORD_DESIGN;

HWND hitTest(void* data, POINT screen, BOOL* own) {
  auto* d = static_cast<DesktopRecord*>(data);
  HWND under = WindowFromPoint(screen);
  if (own) *own = d && under && under == d->mdiClient;
  return under;
}

void dropNames(void* data, const char* const* names, int count) {
  auto* d = static_cast<DesktopRecord*>(data);
  for (int i = 0; d && i < count; i++)
    if (names[i]) OpenDocuments(*d, std::string(names[i]).substr(0, 260));
}

// The scanner link of the TWAIN services (the TWAIN block scripts use): bound when
// "scanlink.dll" of the program folder has every routine.
TwainLinkTable g_twain{};

}  // namespace

bool BindTwain(HWND desktop) {
  kelSetTwainLink(nullptr);
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  char* slash = n && n < sizeof path ? std::strrchr(path, '\\') : nullptr;
  if (!slash) return false;
  const std::string file = std::string(path, slash) + "\\scanlink.dll";  // never a search path
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES || !BindScanLink(file.c_str(), desktop, &g_twain))
    return false;
  kelSetTwainLink(&g_twain);
  return g_twain.available != 0;
}

// The link's state is freed whether or not it found a source: TwainInit made it either way.
void EndTwain(bool) {
  kelSetTwainLink(nullptr);
  if (g_twain.library && g_twain.exit) g_twain.exit();
  if (g_twain.library) FreeLibrary(g_twain.library);
  g_twain = TwainLinkTable{};
}

DSDesignServices* DesignServicesOf(HWND desktop) {
  if (!desktop || !IsWindow(desktop)) return nullptr;
  return reinterpret_cast<DSDesignServices*>(GetWindowLongPtrA(desktop, kDesignServicesWord));
}

bool CreateDesignServices(DesktopRecord& d) {
  DSDesignServices* services = DSCreateDesignServices();
  if (!services) return false;
  if (!services->Init() || !services->AttachDefaults() ||
      !services->RegisterClient(&d, &hitTest, nullptr, &dropNames) || !services->AttachWindow(d.mdiClient)) {
    services->Release();
    return false;
  }
  SetWindowLongPtrA(d.window, kDesignServicesWord, reinterpret_cast<LONG_PTR>(services));
  return true;
}

void ReleaseDesignServices(DesktopRecord& d) {
  DSDesignServices* services = DesignServicesOf(d.window);
  if (!services) return;
  services->DetachWindow();
  services->Release();
  SetWindowLongPtrA(d.window, kDesignServicesWord, 0);
}

void ChangeWorkingDirectory(DesktopRecord& d, const char* directory, bool restoreWindows) {
  bool maximised = d.window && IsZoomed(d.window);
  if (d.window) SendMessageA(d.window, kMsgSetStatus, 1, 0);
  std::vector<HWND> keep;
  if (d.project) {
    keep = d.project->windows();
    SaveDesktopState(d, false, false);
    d.project->flags |= kProjectWorkDirChanging;
    d.project->CloseWindows();  // while the desktop still hands out this project's window list
    d.project.reset();
  }
  if (directory && d.options) {
    std::string text = directory;
    while (text.size() > 3 && text.back() == '\\') text.pop_back();
    d.options->workingDirectory = text;
  }
  std::vector<HWND> surviving;
  for (HWND w : keep)
    if (IsWindow(w)) surviving.push_back(w);
  d.project = std::make_unique<DesktopProject>(d.window, d.options, d.session, &surviving);
  if (d.session && d.options && !d.options->workingDirectory.empty()) {
    VNMsetProjectAlias(d.session, d.options->workingDirectory.c_str());
    std::string config = d.options->workingDirectory;
    if (config.back() != '\\') config += '\\';
    config += "VNDLWORK.CFG";
    if (GetFileAttributesA(config.c_str()) != INVALID_FILE_ATTRIBUTES) {
      APInfo* app = appOf(d);
      WORD error = VNMloadSessionAliases(d.session, config.c_str());
      if (error == 37392 && app) LogErrorStack(app, error, 0);  // a warning; other errors are dropped
    }
  }
  LoadDesktopState(d, restoreWindows && !(d.options && d.options->cleanDesktop));
  ApplyDesktopProperties(d);
  for (HWND w : d.project->windows()) PostMessageA(w, kMsgWorkChanged, 1, 0);
  if (maximised && d.window) ShowWindow(d.window, SW_MAXIMIZE);
}

namespace {}  // namespace

DesktopRecord* RecordOf(HWND desktop) {
  if (!desktop || !IsWindow(desktop)) return nullptr;
  return reinterpret_cast<DesktopRecord*>(GetWindowLongPtrA(desktop, GWLP_USERDATA));
}

void FillDeskInfo(DesktopRecord& d, const std::string& programFolder) {
  d.deskInfo[kItemMdiClient] = bytesOf(d.mdiClient);
  d.deskInfo[kItemSession] = bytesOf(d.session);
  d.deskInfo[kItemProgramFolder] = programFolder + std::string(1, '\0');
  d.deskInfo[kItemStartupFolder] = programFolder + std::string(1, '\0');
  SetDeskInfoNumber(d, kItemDesign, 1);
  SetDeskInfoNumber(d, kItemKeyWindow, 0);
  SetDeskInfoNumber(d, kItemIdle, kIdleTicks);
  SetDeskInfoNumber(d, kItemStatusHeight, d.statusHeight);
}

LONG DeskInfoNumber(const DesktopRecord& d, int item) {
  const std::string& b = d.deskInfo[static_cast<size_t>(item)];
  LONG value = 0;
  if (b.size() >= sizeof value) std::memcpy(&value, b.data(), sizeof value);
  return value;
}

void SetDeskInfoNumber(DesktopRecord& d, int item, LONG value) {
  d.deskInfo[static_cast<size_t>(item)] = bytesOf(value);
}

bool CountDown(LONG& countdown) {
  bool wasZero = countdown == 0;
  countdown--;
  return wasZero;
}

LONG ReloadCountdown(LONG ticks) { return ticks == 0 ? -1 : ticks; }

void TimerTick(DesktopRecord& d, const std::function<void()>& refresh, const std::function<void()>& idle) {
  if (d.destroyed || !d.project) return;
  if (CountDown(d.refreshCountdown)) {
    if (refresh) refresh();
    std::optional<std::string> rate = d.project->settings().Get("Properties", "RefreshRate");
    std::string ticks = rate ? *rate : text(kTextRefreshRate, "60");
    d.refreshCountdown = ReloadCountdown(std::atol(ticks.c_str()));
  }
  if (CountDown(d.idleCountdown)) {
    if (idle) idle();
    d.idleCountdown = ReloadCountdown(DeskInfoNumber(d, kItemIdle));
  }
}

SHORT RetryPeriodFor(const std::optional<std::string>& value) {
  if (!value) return 3;
  long n = std::atol(value->c_str());
  if (n <= 3) return 3;
  return static_cast<SHORT>(n > 0x7FFF ? 0x7FFF : n);
}

void ApplyDesktopProperties(DesktopRecord& d) {
  if (!d.project || !d.window) return;
  SettingsStore& s = d.project->settings();
  APInfo* app = appOf(d);
  auto get = [&](const char* key) { return s.Get("Properties", key); };
  auto isFalse = [](const std::optional<std::string>& v) { return v && EqualNoCase(*v, "False"); };
  auto isTrue = [](const std::optional<std::string>& v) { return v && EqualNoCase(*v, "True"); };
  if (!s.SectionExists("Properties")) {
    SetWindowTextA(d.window, text(kTextTitle, "Vandrel Varevur").c_str());
    if (d.mdiClient) SendMessageA(d.mdiClient, kMsgLoadData, 0, 0);
    if (d.session) VNMsetBlankAsZero(d.session, 1);
  } else {
    std::optional<std::string> title = get("Title");
    SetWindowTextA(d.window, title ? title->c_str() : text(kTextTitle, "Vandrel Varevur").c_str());
    std::optional<std::string> background = get("Background");
    if (d.mdiClient)
      SendMessageA(d.mdiClient, kMsgLoadData, 0, background ? reinterpret_cast<LPARAM>(background->c_str()) : 0);
    if (d.session) VNMsetBlankAsZero(d.session, isFalse(get("BlankIsZero")) ? 0 : 1);
    if (app) {
      if (isFalse(get("ExpertsOnCreate")))
        app->desktopOptions &= ~DWORD(APO_EXPERTS_ON_CREATE);
      else
        app->desktopOptions |= APO_EXPERTS_ON_CREATE;
      if (isTrue(get("ShowStartupExpert")))
        app->desktopOptions |= APO_STARTUP_EXPERT;
      else
        app->desktopOptions &= ~DWORD(APO_STARTUP_EXPERT);
      if (isFalse(get("StandardTransactions")))
        app->flags &= ~DWORD(APF_STANDARD_TRANSACTIONS);
      else
        app->flags |= APF_STANDARD_TRANSACTIONS;
      std::optional<std::string> traps = get("Automation Traps");
      if (traps) {
        if (isTrue(traps))
          app->desktopOptions |= APO_AUTOMATION_TRAPS;
        else
          app->desktopOptions &= ~DWORD(APO_AUTOMATION_TRAPS);
      }
    }
    if (d.session) VNMsetRetryPeriod(d.session, RetryPeriodFor(get("RetryPeriod")));
  }
  FmtLoadDefaults(d.window);
  APdeskPropChange(d.window);
}

void TrackSysCommand(DesktopRecord& d, WPARAM command) {
  switch (command & 0xFFF0) {
    case SC_MINIMIZE:
      d.placement.minimised = 1;
      d.placement.maximised = 0;
      break;
    case SC_MAXIMIZE:
      d.placement.maximised = 1;
      d.placement.minimised = 0;
      break;
    case SC_RESTORE: d.placement.maximised = d.placement.minimised = 0; break;
  }
}

void TrackMove(DesktopRecord& d, HWND window) {
  if (IsIconic(window)) {
    d.placement.minimised = 1;
  } else if (IsZoomed(window)) {
    d.placement.maximised = 1;
  } else if (!d.placement.minimised && !d.placement.maximised) {
    RECT r;
    GetWindowRect(window, &r);
    d.placement.left = r.left;
    d.placement.top = r.top;
  }
}

void TrackSize(DesktopRecord& d, HWND window, UINT type, int width, int height) {
  if (type == SIZE_MINIMIZED) {
    d.placement.minimised = 1;
  } else if (type == SIZE_MAXIMIZED) {
    d.placement.maximised = 1;
  } else if (!d.placement.minimised && !d.placement.maximised) {
    RECT r;
    GetWindowRect(window, &r);
    d.placement.width = r.right - r.left;
    d.placement.height = r.bottom - r.top;
  }
  d.clientWidth = width;
  d.clientHeight = height;
}

bool CloseQuery(DesktopRecord& d) {
  (void)kTextDdeWaiting;  // Not built: the desktop's DDE conversations; none waits
  if (!APcanCloseNonMDIs()) return false;
  if (d.project)
    for (HWND w : d.project->windows())
      if (IsWindow(w) && SendMessageA(w, WM_QUERYENDSESSION, 0, 0) == 0) return false;
  return true;
}

CloseDecision DecideClose(DesktopRecord& d, bool shiftHeld) {
  if (shiftHeld) {
    SendMessageA(d.window, kMsgSaveNow, 0, 0);
    return CloseDecision::SaveAndStay;
  }
  APInfo* app = appOf(d);
  if (app && (app->flags & APF_CLOSING)) return CloseDecision::Ignore;
  if (app && (app->flags & APF_MODAL)) {
    app->flags |= APF_CLOSE_PENDING;
    return CloseDecision::Deferred;
  }
  if (!CloseQuery(d)) return CloseDecision::Refused;
  // An automation client still holds the desktop: it stays, out of the way.
  if (AutomationClientHoldsDesktop()) {
    if (d.window) ShowWindow(d.window, SW_MINIMIZE);
    return CloseDecision::Held;
  }
  if (app) app->flags |= APF_CLOSING;
  return CloseDecision::Proceed;
}

void DeferredStart(DesktopRecord& d) {
  if (d.started || d.destroyed) return;
  d.started = true;
  std::string folder = d.deskInfo[kItemStartupFolder].c_str();
  TxtListInit();
  d.moduleTable = std::make_unique<ModuleTable>();
  LoadModules(d.window, folder, d.splash, *d.moduleTable);
  d.modules = d.moduleTable.get();
  // The Text class of forms and reports, before the forms engine registers its classes.
  txtInit(0);
  FormTextRegister(d.window);
  if (AddinsRegistered()) StartFontCatalog(d.window);
  StartAddins();
  TraceStep("add-ins loaded");
  ResetDesktopToolbar(d);
  // "TRO_FONT" of the design library, when it is loaded as a module.
  if (HMODULE design = FindModuleLibrary(*d.modules, kDesignLibraryFile)) {
    typedef void (*TroFontProc)(HWND, void*, void*, LONG, LONG, LONG);
    if (auto proc = reinterpret_cast<TroFontProc>(reinterpret_cast<void (*)()>(GetProcAddress(design, "TRO_FONT")))) {
      char buffer[256] = {0};
      proc(d.window, nullptr, buffer, 0, 0, 0);
    }
  }
  if (d.options && !d.options->documents.empty()) d.options->cleanDesktop = true;
  ChangeWorkingDirectory(d, nullptr, true);
  // The form objects registered before the settings were read: the custom colours of the colour
  // choices come from the settings now.
  DLGloadCustomColor(d.window);
  // Conversations are served from before the window shows.
  StartDdeServer(d.window);
  d.startupMilliseconds = static_cast<LONG>(GetTickCount() - StartTicks());
  int show = d.options && d.options->showCommand ? d.options->showCommand : SW_SHOWNORMAL;
  ShowWindow(d.window, show);
  UpdateWindow(d.window);
  if (d.mdiClient) SendMessageA(d.mdiClient, WM_MDIICONARRANGE, 0, 0);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  d.idleCountdown = DeskInfoNumber(d, kItemIdle);
  NotifyModulesStarted(d.window, *d.modules);
  // The Open slot's entries get their numbers now, before any menu was shown: the toolbar's Open
  // buttons run them.
  FillOpenSlot(d);
  bool posted = false;
  if (d.options)
    for (const std::string& name : d.options->documents) {
      PostMessageA(d.window, WM_DODEFAULT, static_cast<WPARAM>(d.options->verbId), reinterpret_cast<LPARAM>(name.c_str()));
      posted = true;
    }
  APInfo* app = appOf(d);
  if (!posted && d.menuGeneration == 0) ChangeMenu(d, 1 | kChangeMenuRedraw, 0);
  if (!posted && !(d.options && d.options->quiet) && app && (app->desktopOptions & APO_STARTUP_EXPERT)) {
    StartFontCatalog(d.window);
    runExpert(d, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\CoreUI\\Startup");
  }
  if (d.mdiClient) CreateDesignServices(d);
  SetTimer(d.window, kDesktopTimerId, kDesktopTimerMilliseconds, nullptr);
  // From now on a later start hands its documents to this desktop (served as soon as it
  // writes, and on the timer and when idle); a desktop that finds the channel taken runs
  // without it.
  if (FAILED(RegisterAutomationServer(d.window))) TraceStep("automation server: not registered");
  d.endpoint = std::make_shared<DesktopEndpoint>();
  if (!d.endpoint->Open(d.window)) d.endpoint.reset();
  TraceStep(d.endpoint ? "single-instance channel" : "single-instance channel: taken");
}

void ServeHandOver(DesktopRecord& d) {
  if (d.endpoint && !d.destroyed && d.window) d.endpoint->Serve(d.window, 0);
}

LRESULT OpenByName(DesktopRecord& d, const std::string& names) {
  size_t start = names.find_first_not_of(" \t");
  if (!d.modules || start == std::string::npos) return 0;
  // A table opens in a table window of the workspace; the answer is that window.
  if (IsTableName(names.substr(start))) return reinterpret_cast<LRESULT>(OpenTableWindow(d, names.substr(start)));
  return RunDefaultAction(d.window, names.substr(start), *d.modules);
}

void OpenHandedOver(DesktopRecord& d) {
  if (d.handedOver.empty()) return;
  std::string names = std::move(d.handedOver.front());
  d.handedOver.pop_front();
  if (!d.destroyed) OpenByName(d, names);
}

LRESULT OpenDocuments(DesktopRecord& d, const std::string& names) {
  if (!d.modules) return 0;
  RedrawWindow(d.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  LRESULT result = OpenByName(d, names);
  if (d.menuGeneration == 0) ChangeMenu(d, 1 | kChangeMenuRedraw, 0);
  return result;
}

// Takes the Quick Tour item out of its menu, and the separator that then leads the menu.
void RemoveQuickTour(HMENU menu) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; i++) {
    HMENU popup = GetSubMenu(menu, i);
    if (!popup || GetMenuState(popup, kCmdQuickTour, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
    RemoveMenu(popup, kCmdQuickTour, MF_BYCOMMAND);
    if (GetMenuItemCount(popup) > 0 && (GetMenuState(popup, 0, MF_BYPOSITION) & MF_SEPARATOR))
      RemoveMenu(popup, 0, MF_BYPOSITION);
    return;
  }
  RemoveMenu(menu, kCmdQuickTour, MF_BYCOMMAND);
}

void PrepareMenu(DesktopRecord& d, HMENU menu) {
  if (d.preparingMenu) return;
  d.preparingMenu = true;
  HWND child = activeChild(d);
  if (child) SendMessageA(child, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  std::vector<HWND> docs = documentWindows(d);
  bool none = docs.empty();
  bool allMinimised = !none;
  for (HWND w : docs)
    if (!IsIconic(w)) allMinimised = false;
  SetMenuFlag(kCmdCloseWindow, none ? MFLAG_GRAYED : 0);
  SetMenuFlag(kCmdArrangeIcons, none ? MFLAG_GRAYED : 0);
  SetMenuFlag(kCmdCloseAll, none ? MFLAG_GRAYED : 0);
  for (UINT id : {kCmdTileVertical, kCmdTileHorizontal, kCmdCascade})
    SetMenuFlag(id, none || allMinimised ? MFLAG_GRAYED : 0);
  SetMenuFlag(kCmdSendMail, VDL_IsMail() ? 0 : MFLAG_GRAYED);
  if (menu && APcbtPresent() != 0) RemoveQuickTour(menu);
  if (menu && d.modules) FillModuleSlots(d.window, menu, *d.modules, d.slotTrees);
  SetMenuFlag(kCmdPrint, d.printerInstalled ? 0 : MFLAG_GRAYED);
  SetMenuFlag(7215, d.printerInstalled ? MFLAG_GRAYED : 0);
  d.menuPrepared = true;
  d.preparingMenu = false;
}

void FillOpenSlot(DesktopRecord& d) {
  if (!d.menuPrepared) PrepareMenu(d, GetMenu(d.window));
  // Without a menu bar (a desktop that has not shown one yet) the slot is filled here alone.
  if (d.slotTrees[1].children.empty() && d.modules)
    if (HMENU built = BuildModuleMenu(d.window, *d.modules, d.slotTrees[1], kModuleSlotCodes[1],
                                      LONG(ModuleSlotFirstId(1)), true))
      DestroyMenu(built);
}

LONG OpenTableNumber(DesktopRecord& d) {
  FillOpenSlot(d);
  MenuEntry* e = FindByOwnId(d.slotTrees[1], kOpenTableCommand);
  return e && e->ownerRoutine == DesktopModuleEntry ? e->number : 0;
}

// The Open slot (File|Open) as a menu at the pointer: what the Open button offers in the modes
// whose documents open nothing of their own; the entry chosen runs as from File|Open.
void ShowOpenMenu(DesktopRecord& d) {
  if (!d.modules) return;
  MenuEntry& slot = d.slotTrees[1];
  HMENU menu = slot.children.empty()
                   ? BuildModuleMenu(d.window, *d.modules, slot, kModuleSlotCodes[1], LONG(ModuleSlotFirstId(1)), true)
                   : BuildMenu(slot, true, true);
  if (!menu) return;
  POINT at{};
  GetCursorPos(&at);
  UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, d.window, nullptr));
  DestroyMenu(menu);
  if (chosen) DispatchCommand(d, chosen, 0, nullptr);
}

LRESULT DispatchHandedBackCommand(DesktopRecord& d, WPARAM id, LPARAM record, LPARAM* value) {
  auto* target = reinterpret_cast<DeskCommandTarget*>(record);
  *value = target ? target->value : 0;
  HWND window = target ? static_cast<HWND>(target->window) : nullptr;
  if (target) fastfree(target);
  return DispatchCommand(d, LOWORD(id), *value, window);
}

bool CommandOfferedTo(const DesktopRecord& d, HWND window, UINT id) {
  for (const auto& [held, command] : d.commandsOffered)
    if (held == window && command == id) return true;
  return false;
}

LRESULT OfferCommandToDocument(DesktopRecord& d, HWND window, WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (CommandOfferedTo(d, window, id)) return -1;
  d.commandsOffered.emplace_back(window, id);
  const LRESULT answer = SendMessageA(window, kMsgMenuCommand, wParam, lParam);
  // The window may have given the desktop other commands meanwhile: only its own entry goes.
  for (auto it = d.commandsOffered.end(); it != d.commandsOffered.begin();) {
    --it;
    if (it->first == window && it->second == id) {
      d.commandsOffered.erase(it);
      break;
    }
  }
  return answer;
}

bool IsMainFrameCommand(UINT id) {
  switch (id) {
    case kCmdAbout:
    case 53250:
    case 53285:
    case 53286:
    case 53287:
    case 53288:
    case 21771:
    case 53350:
    case 32796:
    case 32877:
    case 32878:
    case DESKCMD_GUIDEWELL:
    case kVoiceCommand: return true;
  }
  return false;
}

// The number of the module's menu entry whose own id the command is (the Open slot's Form, Report
// and Script carry the ids of the Open commands), or the command itself.
static UINT SlotNumberOfOwnId(DesktopRecord& d, UINT id) {
  if (id >= 23000 && id <= 23450) return id;
  if (id == DESKCMD_FORM_OPEN || id == DESKCMD_REPORT_OPEN || id == DESKCMD_SCRIPT_OPEN) FillOpenSlot(d);
  for (MenuEntry& tree : d.slotTrees)
    if (MenuEntry* e = FindByOwnId(tree, id); e && e->children.empty() && e->number >= 23000 && e->number <= 23450)
      return static_cast<UINT>(e->number);
  return id;
}

bool IsModuleEntryCommand(DesktopRecord& d, UINT id) {
  if (!d.menuPrepared) PrepareMenu(d, GetMenu(d.window));
  return id < 40000 && SlotNumberOfOwnId(d, id) != id;
}

LRESULT DispatchCommand(DesktopRecord& d, UINT id, LPARAM lParam, HWND target) {
  if (!d.menuPrepared) PrepareMenu(d, GetMenu(d.window));
  if (id >= 40000) return -1;
  id = SlotNumberOfOwnId(d, id);
  if (!target || !IsWindow(target)) target = activeChild(d);
  HWND w = d.window;
  switch (id) {
    case kCmdExit: PostMessageA(w, WM_CLOSE, 0, 0); return 0;
    case kCmdCloseWindow:
      if (HWND child = mdiChildOf(d, target)) SendMessageA(child, WM_CLOSE, 0, 0);
      return 0;
    case kCmdWorkingDirectory: RunWorkingDirectoryBrowser(d); return 0;
    case kCmdPrivateDirectory: RunPrivateDirectoryDialog(d); return 0;
    case kCmdPrinterSetup: prnPrinterSetup(w); return 0;
    case kCmdPreferences:
      // A design window's Properties|Designer asks for the designer's page.
      OpenPreferences(w, lParam == kCmdPropertiesDesigner ? kPreferencesDesignerPage : 0);
      return 0;
    case kCmdAliasManager:
      if (d.session) VNMdbDlg(d.session);
      return 0;
    case kCmdSendMail: VDL_SendMail(w, nullptr); return 0;
    case kCmdTileVertical:
    case kCmdTileHorizontal:
      if (d.mdiClient) SendMessageA(d.mdiClient, WM_MDITILE, id == kCmdTileVertical ? 0 : 1, 0);
      return 0;
    case kCmdCascade:
      if (d.mdiClient) SendMessageA(d.mdiClient, WM_MDICASCADE, 0, 0);
      return 0;
    case kCmdArrangeIcons:
      if (d.mdiClient) SendMessageA(d.mdiClient, WM_MDIICONARRANGE, 0, 0);
      return 0;
    case kCmdCloseAll:
      if (CloseQuery(d)) {
        // Each window has answered its save question already: it is not asked again.
        APInfo* app = appOf(d);
        const DWORD kept = app ? app->flags & APF_CLOSING_ALL : 0;
        if (app) app->flags |= APF_CLOSING_ALL;
        for (HWND doc : documentWindows(d)) SendMessageA(doc, WM_CLOSE, 0, 0);
        if (app) app->flags = (app->flags & ~APF_CLOSING_ALL) | kept;
      }
      return 0;
    case 30704:
      if (!runExpert(d, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\CoreUI\\TableRepair"))
        messageBoxText(w, kTextRepairMissing, "The table repair expert has not been installed.");
      return 0;
    case DESKCMD_EXPERTS_OPEN:
      if (!runExpert(d, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\Document"))
        messageBoxText(w, kTextExpertsMissing, "The experts have not been installed.");
      return 0;
    case 30705: RunAddinManager(); return 0;
    case DESKCMD_FOLDER_OPEN: {
      APInfo* app = appOf(d);
      if (app && app->hwndProjectViewer && IsWindow(app->hwndProjectViewer)) {
        if (IsIconic(app->hwndProjectViewer)) ShowWindow(app->hwndProjectViewer, SW_RESTORE);
        if (!IsWindowVisible(app->hwndProjectViewer)) ShowWindow(app->hwndProjectViewer, SW_SHOW);
        SetActiveWindow(app->hwndProjectViewer);
      } else if (app && app->projectViewerProc) {
        // The viewer's module makes the viewer and names it in the application record.
        reinterpret_cast<void (*)(HWND)>(app->projectViewerProc)(w);
        if (!app->hwndProjectViewer) app->hwndProjectViewer = activeChild(d);
      }
      return 0;
    }
    case DESKCMD_QBE_DO_JOIN:
      if (HWND focus = GetFocus()) {
        SendMessageA(focus, WM_KEYDOWN, VK_F5, 0);
        SendMessageA(focus, WM_KEYUP, VK_F5, 0xC0000001);
      }
      return 0;
    case 12254:
      if (!target) return -2;
      return OfferCommandToDocument(d, target, id, lParam);
    case DESKCMD_TOOLBARS: TLVUIToolBarListDialog(CWnd::FromHandle(w)); return 0;
    case DESKCMD_FILE_OPEN: ShowOpenMenu(d); return 0;
    case DESKCMD_FIELD_PALETTE:
      // The field palette opens and closes with its command, whose check mark it keeps.
      if (FPisActive())
        FPkill();
      else
        FPactivate();
      return 0;
  }
  if (id >= 16101 && id <= 16108) return 0;  // the module of resource text 14147 is absent in this edition
  if (id >= 30715 && id <= 30724) {
    SendMessageA(w, kMsgHelpCommand, id, 0);
    return 0;
  }
  static const UINT kNewKinds[] = {7871, 7872, 7874, 7875, 7876, 7877, 17030, 30803};
  for (int k = 0; k < 8; k++)
    if (id == kNewKinds[k] && d.modules) {
      CreateNewDocumentOfKind(w, *d.modules, k);
      break;
    }
  if (id >= 25000 && id <= 25099) {
    RunObjectCommand(w, static_cast<LONG>(id), d.objectMenu);
    HWND focus = GetFocus();
    if ((!focus || focus == w) && target) SetFocus(target);
    return 0;
  }
  if (id >= 23000 && id <= 23450) {
    int slot = ModuleSlotOfCommand(id);
    if (slot < 0) return -2;
    return RunSlotCommand(w, static_cast<LONG>(id), d.slotTrees[slot], kModuleSlotCodes[slot]) ? 0 : -2;
  }
  // The main frame carries out its own commands (-1: the frame procedure gets them). What is left
  // goes to a document window; one that hands the command back while it holds it gets -1 too.
  if (IsMainFrameCommand(id)) return -1;
  if (MenuEntry* e = FindByNumber(d.desktopMenu, static_cast<LONG>(id), nullptr)) {
    if (e->ownerWindow && e->ownerWindow != w) {
      const LRESULT answer =
          OfferCommandToDocument(d, target && IsWindow(target) ? target : e->ownerWindow, e->ownId, 0);
      return answer == -1 ? -1 : 0;
    }
  }
  if (!target) return -2;
  return OfferCommandToDocument(d, target, id, lParam);
}

bool CommandHasHandler(DesktopRecord& d, UINT id, UINT mode) {
  if (id >= 40000) return true;  // the default frame procedure's
  if (id == kVoiceCommand) return VoiceComponentsInstalled();
  if (IsMainFrameCommand(id)) return true;
  // The property buttons and the mode's Open button stand for other commands.
  switch (id) {
    case DESKCMD_OPEN: return CommandHasHandler(d, OpenCommandForMode(mode), mode);
    case DESKCMD_OPEN_TABLE: return OpenTableNumber(d) != 0;
    case DESKCMD_FILE_OPEN: return OpenTableNumber(d) != 0 || !d.slotTrees[1].children.empty();
    // The Open shortcuts (and the mode's Open commands they stand for) run the entries that
    // the Open slot's numbering remembered.
    case DESKCMD_OPEN_FORM:
    case DESKCMD_FORM_OPEN:
      return LastRememberedNumbers().open != 0 && CommandHasHandler(d, LastRememberedNumbers().open, mode);
    // Open Query, Open SQL file and Open Library name fixed entries of the Open slot that the
    // query, SQL and library modules fill; no module of this edition serves those kinds, and
    // the entries at those numbers are other modules' (a form's, a report's).
    case DESKCMD_OPEN_QUERY:
    case DESKCMD_QUERY_OPEN:
    case DESKCMD_OPEN_SQL_FILE:
    case DESKCMD_SQL_FILE_OPEN:
    case DESKCMD_OPEN_LIBRARY:
    case DESKCMD_LIBRARY_OPEN: return false;
    case DESKCMD_OPEN_REPORT:
    case DESKCMD_REPORT_OPEN:
      return LastRememberedNumbers().close != 0 && CommandHasHandler(d, LastRememberedNumbers().close, mode);
    case DESKCMD_OPEN_SCRIPT:
    case DESKCMD_SCRIPT_OPEN:
      return LastRememberedNumbers().print != 0 && CommandHasHandler(d, LastRememberedNumbers().print, mode);
    case 30725:
    case 30726:
    case 30727: return HelpAvailable() && !HelpFilesLocation().empty();
  }
  // The clicks of the desk bar's buttons, whose states say whether they act.
  if (DeskBarButtonOf(id, nullptr)) return true;
  // The dispatcher's own.
  switch (id) {
    case kCmdExit:
    case kCmdCloseWindow:
    case kCmdWorkingDirectory:
    case kCmdPrivateDirectory:
    case kCmdPrinterSetup:
    case kCmdPreferences:
    case kCmdSendMail:
    case kCmdTileVertical:
    case kCmdTileHorizontal:
    case kCmdCascade:
    case kCmdArrangeIcons:
    case kCmdCloseAll:
    case 30704:
    case DESKCMD_EXPERTS_OPEN:
    case 30705:
    case DESKCMD_QBE_DO_JOIN:
    case DESKCMD_FIELD_PALETTE:
    case DESKCMD_TOOLBARS: return true;
    // Commands whose handlers are the main frame's message-map entries.
    case DESKCMD_FILE_NEW:
    case DESKCMD_FILE_NEW_FROM_PROJECT:
    case 30707:
    case DESKCMD_DATA_MODEL_DESIGNER:
    case 30771:
    case 30772:
    case 30821:
    case 30822: return true;
    case kCmdAliasManager: return d.session != nullptr;
    case DESKCMD_FOLDER_OPEN: {
      // The Project Viewer is a module's window: without the module that opens it, and with no
      // viewer open, the command has nothing to show.
      APInfo* app = appOf(d);
      return app && (app->projectViewerProc || (app->hwndProjectViewer && IsWindow(app->hwndProjectViewer)));
    }
  }
  // The help commands; the quick tour when one is registered.
  if (id == kCmdQuickTour) return APcbtPresent() == 0;
  if (id >= 30715 && id <= 30724) return HelpAvailable();
  if (id >= 25000 && id <= 25099) return true;
  if (id >= 23000 && id <= 23450) {
    int slot = ModuleSlotOfCommand(id);
    if (slot < 0) return false;
    MenuEntry* e = FindByNumber(d.slotTrees[slot], static_cast<LONG>(id), nullptr);
    return e && e->ownerRoutine;
  }
  if (MenuEntry* e = FindByNumber(d.desktopMenu, static_cast<LONG>(id), nullptr)) {
    if (e->ownerWindow && e->ownerWindow != d.window) return true;
  }
  // What is left goes to the active document window, when there is one.
  return activeChild(d) != nullptr;
}

namespace {

// The volume form of the device-change record.
struct VolumeRecord {
  DWORD size;
  DWORD deviceType;  // 2 volume, 4 network
  DWORD reserved;
  DWORD unitMask;  // bit 0 drive A, ...
  WORD flags;      // 1 media, 2 network
};
constexpr WPARAM kDeviceQueryRemove = 0x8001;

// The drive letter whose removal the desktop warns about, or 0.
char WarnedDrive(LPARAM record) {
  const auto* r = reinterpret_cast<const VolumeRecord*>(record);
  if (!r || r->size < offsetof(VolumeRecord, flags) + sizeof(WORD)) return 0;
  if (r->deviceType != 2 && r->deviceType != 4) return 0;
  if (r->flags != 1 && r->flags != 2) return 0;
  for (int i = 0; i < 26; ++i) {
    if (!(r->unitMask & (1u << i))) continue;
    char drive = static_cast<char>('A' + i);
    char root[4] = {drive, ':', '\\', 0};
    return GetDriveTypeA(root) == DRIVE_CDROM ? 0 : drive;
  }
  return 0;
}

}  // namespace

LRESULT DeviceChange(DesktopRecord& d, WPARAM event, LPARAM record) {
  if (event != kDeviceQueryRemove) return 1;
  char drive = WarnedDrive(record);
  if (!drive) return 1;
  std::string format = text(14260, "Warning!  Removing drive %c will cause Vandrel to shutdown.");
  std::string message;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'c') {
      message += drive;
      ++i;
    } else {
      message += format[i];
    }
  }
  message += "\nPress OK to proceed, or Cancel to stop device removal.";
  std::string caption = text(14262, "Vandrel Plug and Play Message");
  if (MessageBoxA(d.window, message.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return 0;
  PostMessageA(d.window, WM_CLOSE, 0, 0);
  return 1;
}

void DestroyDesktop(DesktopRecord& d) {
  if (d.destroyed) return;
  d.destroyed = true;
  d.endpoint.reset();
  KillTimer(d.window, kDesktopTimerId);
  APInfo* app = appOf(d);
  if (app) app->flags |= APF_CLOSING;
  if (d.help) {
    ShutdownHelp(d.help);
    d.help = nullptr;
  }
  SaveDesktopStateOnce(d);
  d.project.reset();
  APyield(nullptr, 1001);
  if (d.started) txtExit(0);
  FmtExit();
  MFCSVCWindowDestroyed();
  if (d.options && !d.options->privateDirectory.empty()) {
    EngineFileRemover remover;
    ClearPrivateTables(d.options->privateDirectory, remover);
  }
  FreeTree(d.objectMenu.tree);
  FreeTree(d.desktopMenu);
  for (MenuEntry& t : d.slotTrees) FreeTree(t);
  ReleaseDesignServices(d);
  StopDdeServer();
  if (d.modules) FreeModules(d.window, *d.modules);
  d.modules = nullptr;
  UnloadAddins();
  d.moduleTable.reset();
  TraceStep("modules freed");
  EndTwain(d.twainAvailable);
  d.twainAvailable = false;
  if (TxtListIsOpen()) TxtListClose();
  // The run time ends with the desktop: the database objects' defaults go before the session.
  kelFiniKelDatabase(d.window);
  TraceStep("database objects ended");
  if (d.session) {
    VNMexit(d.session);
    d.session = nullptr;
  }
  TraceStep("database session ended");
  prnDeinitPrinter(d.window);
  ReleaseOleApplication(d.app);  // the service, the application object, the bridge
  APfini(d.window);
  d.app = nullptr;
  RevokeAutomationServer();
  TraceStep("application record released");
  if (d.options && !d.options->keepDirectories) WriteDirectoriesBack(*d.options);
  if (d.font) DeleteObject(d.font);
  d.font = nullptr;
}

}  // namespace deskrun

// ---- the desktop menu, the toolbar requests and the messages of the desktop routines ----

namespace deskrun {

namespace {

constexpr UINT kTextWindowMenu = 14022, kTextToolsMenu = 2000;
constexpr UINT kDesktopMenuResource = 14001;  // the class menu
constexpr UINT kTableMenuResource = 14003;    // the class menu while a table window is active
constexpr UINT kCmdInstallYourMenu = 7464;

struct MenuChangeRecord {
  void* owner;  // a module's entry routine or a window
  HMENU menu;
};

HMENU submenuNamed(HMENU bar, const char* name) {
  if (!bar || !name) return nullptr;
  int count = GetMenuItemCount(bar);
  for (int i = 0; i < count; i++) {
    char text[64] = {0};
    GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (std::strcmp(text, name) == 0) return GetSubMenu(bar, i);
  }
  return nullptr;
}

// Builds the menu bar from the desktop's tree and installs it with its window menu.
void installMenuBar(DesktopRecord& d) {
  if (!d.window) return;
  HMENU bar = BuildMenu(d.desktopMenu, false, false);
  HMENU old = GetMenu(d.window);
  HMENU windowMenu = submenuNamed(bar, GetRCString(nullptr, kTextWindowMenu));
  // Without the speech engine's components the voice command leaves the Tools menu.
  if (!VoiceComponentsInstalled())
    if (HMENU tools = submenuNamed(bar, GetRCString(nullptr, kTextToolsMenu))) RemoveMenu(tools, kVoiceCommand, MF_BYCOMMAND);
  if (d.mdiClient)
    SendMessageA(d.mdiClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(windowMenu));
  if (GetMenu(d.window) != bar) SetMenu(d.window, bar);
  if (d.frame) {
    auto* frame = static_cast<CFrameWnd*>(d.frame);
    frame->m_hMenuDefault = bar;
  }
  // The bar it replaces goes when the desktop built it; a bar that a framework window put there
  // stays its owner's.
  if (old && old != bar && old == d.installedBar) DestroyMenu(old);
  d.installedBar = bar;
}

// The desktop's own menu (mode 0 and the fall-backs that install it).
void installOwnMenu(DesktopRecord& d) {
  HINSTANCE resources = GetResourceInst();
  HWND child = activeChild(d);
  const UINT id = child && QueryClass(child) == kTableWindowClass ? kTableMenuResource : kDesktopMenuResource;
  HMENU menu = resources ? LoadMenuA(resources, MAKEINTRESOURCEA(id)) : nullptr;
  FreeTree(d.desktopMenu);
  if (menu) {
    CopyMenuToTree(menu, d.desktopMenu, nullptr, d.window, nullptr);
    DestroyMenu(menu);
  }
  CleanupMenuFlags();
  static const UINT kDisabled[] = {DESKCMD_FILE_CLOSE,
                                   DESKCMD_FILE_SAVE,
                                   DESKCMD_FILE_SAVE_AS,
                                   DESKCMD_FILE_PUBLISH_HTML,
                                   DESKCMD_FILE_PRINT,
                                   DESKCMD_FILE_SEND,
                                   DESKCMD_EDIT_UNDO,
                                   DESKCMD_EDIT_CUT,
                                   DESKCMD_EDIT_COPY,
                                   DESKCMD_EDIT_PASTE,
                                   DESKCMD_WINDOW_CASCADE,
                                   DESKCMD_WINDOW_TILE_HORIZONTAL,
                                   DESKCMD_WINDOW_TILE_VERTICAL,
                                   DESKCMD_WINDOW_ARRANGE_ICONS,
                                   DESKCMD_WINDOW_CLOSE_ALL};
  for (UINT id : kDisabled) SetMenuFlag(id, MFLAG_DISABLED);
  d.menuGeneration++;
}

}  // namespace

LRESULT ChangeMenu(DesktopRecord& d, WPARAM w, LPARAM l) {
  UINT mode = static_cast<UINT>(w & 0x0FFFFFFF);
  bool redraw = (w & kChangeMenuRedraw) != 0;
  const auto* change = reinterpret_cast<const MenuChangeRecord*>(l);
  HMENU given = change ? change->menu : nullptr;
  d.menuPrepared = false;
  switch (mode) {
    case 0:
      installOwnMenu(d);
      d.ownMenuMode = 0;
      break;
    case 1:
    case 5: {
      HWND child = activeChild(d);
      if (mode == 1) {
        if ((d.ownMenuMode == 1 || d.ownMenuMode == 5) && d.ownMenuGeneration == d.menuGeneration) return 0;
        HWND best = APfindBestWindow(d.window, nullptr);
        if (best && best != child) return 0;
      } else if (HWND best = APfindBestWindow(d.window, nullptr)) {
        SendMessageA(best, WM_COMMAND, kCmdInstallYourMenu, 0);
      }
      if (HWND form = APgetDesktopForm(d.window, 0)) {
        SendMessageA(form, WM_COMMAND, kCmdInstallYourMenu, 0);
        return 0;
      }
      installOwnMenu(d);
      d.ownMenuMode = static_cast<int>(mode);
      d.ownMenuGeneration = d.menuGeneration;
      break;
    }
    case 2:
      if (given) {
        MenuEntry copy;
        CopyMenuToTree(given, copy, nullptr, nullptr, nullptr);
        NumberTree(copy, 26000);
        AppendTree(d.desktopMenu, std::move(copy));
        DestroyMenu(given);
      }
      break;
    case 3:
      if (given) {
        FreeTree(d.desktopMenu);
        void* owner = change->owner;
        // An owner word below 65536 names a window, any other a module's entry routine.
        if (owner && IsWindow(static_cast<HWND>(owner)))
          CopyMenuToTree(given, d.desktopMenu, nullptr, static_cast<HWND>(owner), nullptr);
        else
          CopyMenuToTree(given, d.desktopMenu, reinterpret_cast<DriftalEntryProc>(owner), nullptr, nullptr);
        DestroyMenu(given);
        d.menuGeneration++;
        d.ownMenuMode = 3;
      }
      break;
    case 4: return reinterpret_cast<LRESULT>(GetMenu(d.window));
    default:
      if (mode > 5 && given) DestroyMenu(given);
      break;
  }
  installMenuBar(d);
  if (d.window && (mode != 1 || redraw)) DrawMenuBar(d.window);
  return 0;
}

void ResetDesktopToolbar(DesktopRecord& d) {
  // The desk bar's toolbar 0 takes the desktop's own definition again; the frame's toolbars
  // follow the application mode.
  if (d.deskBar) SetToolbarWithId(d.deskBar, 0, 14000, nullptr, d.window, FALSE);
  SetCurrentApplicationMode(kAppModeNoDocument);
  LRESULT ignored = 0;
  HandlePrivateMessage(d, WM_STATUSFORMAT, 0, 0, &ignored);
}

bool HandleDesktopMessage(DesktopRecord& d, UINT message, WPARAM w, LPARAM l, LRESULT* result) {
  *result = 0;
  HWND child = activeChild(d);
  switch (message) {
    case kMsgChangeMenu: *result = ChangeMenu(d, w, l); return true;
    case kMsgSetToolbar:
      if (LOWORD(w) == 0)
        ResetDesktopToolbar(d);
      else
        *result = SetToolbarMsg(d.deskBar, 0, static_cast<UINT>(w), l, 0);
      return true;
    case kMsgToolButton:
      if (LOWORD(l) == 4) return true;
      if ((l & (1 << 24)) && w < 8) {
        if (d.modules) *result = CreateNewDocumentOfKind(d.window, *d.modules, static_cast<int>(w));
      } else if (w == DESKCMD_FILE_SAVE || w == 30807) {
        *result = DispatchCommand(d, static_cast<UINT>(w), 0, nullptr);
      } else if (child) {
        *result = SendMessageA(child, message, w, l);
      }
      return true;
    case kMsgSetAppMode:
      if (w != 0) return true;
      SetCurrentApplicationMode(static_cast<UINT>(l));
      *result = l;
      return true;
    case kMsgHelpKey:
      if (child && SendMessageA(child, message, w, l)) return true;
      return HandleDesktopMessage(d, kMsgHelpMenuItem, w, l, result);
    case kMsgHelpMenuItem: {
      // An add-in entry of a module slot gives its own help.
      if (l >= 23000 && l <= 23399) {
        const int slot = ModuleSlotOfCommand(static_cast<UINT>(l));
        MenuEntry* e = slot >= 0 ? FindByNumber(d.slotTrees[slot], static_cast<LONG>(l), nullptr) : nullptr;
        if (e && RunAddinHelp(*e)) return true;
      }
      DWORD context = 0xFFFFFFFF;
      if (w == 2) {
        DWORD id = MenuIdToHelpId(static_cast<DWORD>(l));
        if (id) context = id;
      }
      if (d.help) DoHelp(d.help, context);
      return true;
    }
    case kMsgDoHelp:
      if (d.help) DoHelp(d.help, static_cast<DWORD>(l));
      return true;
    case kMsgDoHelpEx:
      if (d.help) DoHelpEx(d.help, reinterpret_cast<LPCSTR>(l));
      return true;
    case kMsgHelpCommand: {
      static const struct {
        UINT id;
        DWORD context;
      } kContexts[] = {{30715, 0x3FFFFFFF}, {30716, 0x7FFFFFFF}, {30717, 1479},
                       {30718, 158},        {30719, 1477},       {30720, 1478}};
      for (const auto& c : kContexts)
        if (w == c.id) {
          if (d.help) DoHelp(d.help, c.context);
          *result = 1;
          return true;
        }
      if (w == 30722) {
        APcbtLaunch();
        *result = 1;
      } else if (w == 30724) {
        if (d.help) DoHelpEx(d.help, d.helpCommand.empty() ? nullptr : d.helpCommand.c_str());
        *result = 1;
      }
      return true;
    }
    case kMsgSetProp:
    case kMsgSetWorkDir: {
      const char* text = reinterpret_cast<const char*>(l);
      bool handedOver = message == kMsgSetWorkDir && w != 0;
      if (message == kMsgSetProp && w != 14) return true;
      if (message == kMsgSetWorkDir)
        RedrawWindow(d.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      if (text && CloseQuery(d)) {
        ChangeWorkingDirectory(d, std::string(text).c_str(), false);
        *result = 1;
      }
      if (handedOver && text) fastfree(const_cast<char*>(text));
      return true;
    }
    case kMsgSetPrivDir: {
      const char* text = reinterpret_cast<const char*>(l);
      std::string directory = text ? text : "";
      if (w != 0 && text) fastfree(const_cast<char*>(text));
      *result = ChangePrivateDirectory(d, directory);
      return true;
    }
    case kMsgMenuEvent:
      *result = DispatchCommand(d, LOWORD(w), l, nullptr);
      return *result != -1;  // -1: the default frame procedure takes the command
    case kMsgMenuEventEx: {
      LPARAM value = 0;
      *result = DispatchHandedBackCommand(d, w, l, &value);
      if (*result == -1) *result = SendMessageA(d.window, WM_COMMAND, w, value);
      return true;
    }
    case kMsgIniChangeNotify:
      SettingsChanged(d, message, w, l);
      return true;
    case kMsgLaunchBrowser:
      if (l && *reinterpret_cast<const char*>(l)) WEBLaunchWebBrowser(reinterpret_cast<const char*>(l), 1);
      *result = 1;
      return true;
    case kMsgSetAppPos:
      d.appPosition[0] = static_cast<LONG>(w);
      d.appPosition[1] = static_cast<LONG>(l);
      *result = 1;
      return true;
    case kMsgLoadAddins:
      *result = LoadAddinsFromRegistry();
      return true;
    case kMsgRunExpert:
      // The panel asks for an expert by name; only the names of its table run one.
      if (l) {
        if (const char* key = ExpertKeyFor(reinterpret_cast<const char*>(l))) runExpert(d, key);
        fastfree(reinterpret_cast<void*>(l));
      }
      *result = 1;
      return true;
    case kMsgTaskHelpSelect:
      if (TaskHelp* help = CurrentTaskHelp()) help->Selecting(static_cast<DWORD_PTR>(l), static_cast<DWORD_PTR>(w));
      *result = 1;
      return true;
    case kMsgChildNotify:
      if (w == 2) {
        HWND going = reinterpret_cast<HWND>(l);
        APInfo* app = appOf(d);
        if (app && app->hwndProjectViewer == going) app->hwndProjectViewer = nullptr;
        bool others = false;
        for (HWND doc : documentWindows(d))
          if (doc != going) others = true;
        if (!others) {
          ResetDesktopToolbar(d);
          ChangeMenu(d, 1, 0);
          if (d.window) DrawMenuBar(d.window);
        }
      }
      return false;  // the document-window list is kept by the private messages
  }
  return false;
}

LRESULT ChangePrivateDirectory(DesktopRecord& d, const std::string& directory) {
  APInfo* app = appOf(d);
  if (!CloseQuery(d)) {
    if (app) LogErrorStack(app, 38145, 0);  // "Private directory was not changed. ..." as a warning
    return 0;
  }
  if (d.project) d.project->flags |= kProjectPrivDirChanging;
  if (d.session) {
    VNMfreeAllTables(d.session);
    WORD error = VNMsetPrivateAlias(d.session, directory.c_str());
    if (error) {
      if (d.project) d.project->flags &= ~kProjectPrivDirChanging;
      if (app) {
        LogErrorStack(app, error, 1);
        ShowErrorStack(app, 0);
      }
      return error;
    }
  }
  StorePrivateDirectory(d, directory);
  if (d.project) {
    d.project->flags &= ~kProjectPrivDirChanging;
    for (HWND w : d.project->windows()) PostMessageA(w, kMsgPrivChanged, 1, 0);
  }
  return 0;
}

}  // namespace deskrun

namespace deskrun {

void ForwardToDocuments(DesktopRecord& d, UINT message, WPARAM w, LPARAM l) {
  // The bitmaps drawn in system colours go with the old colours.
  if (message == WM_SYSCOLORCHANGE) SystemColorChange();
  if (!d.project) return;
  std::vector<HWND> windows = d.project->windows();  // a window may leave the list meanwhile
  for (HWND window : windows)
    if (IsWindow(window)) SendMessageA(window, message, w, l);
}

bool AnyPrinterInstalled() {
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  return EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 1, buffer.data(), needed, &needed,
                       &count) &&
         count > 0;
}

void SettingsChanged(DesktopRecord& d, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_WININICHANGE || message == kMsgIniChangeNotify) {
    d.printerInstalled = AnyPrinterInstalled();
    d.menuPrepared = false;
  }
  GetSystemFormats();
  // The printer service reads only the system's own notices: a library's notice rebuilds the
  // printer as a change of the system's printer list would.
  if (message == kMsgIniChangeNotify)
    prnReinitPrinter(d.window, WM_WININICHANGE, w, "devices");
  else
    prnReinitPrinter(d.window, message, w, reinterpret_cast<LPCSTR>(l));
  pixMsg(d.window, message, w, l);
  ForwardToDocuments(d, kMsgDeskSettingChange, w, l);
}

// Not built: the engine has no operation that hands memory back when the system runs low (no
// operation 292 among its ordinals), so the desktop asks nothing of it.
void CompactEngineMemory() {}

namespace {

constexpr UINT kErrorRecallCursor = 14001;
const char kRecallProp[] = "VrDeskErrorRecall";

LRESULT CALLBACK errorRecallProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (ErrorRecallMessage(window, message, w, l)) return message == WM_SETCURSOR ? TRUE : 0;
  auto old = reinterpret_cast<WNDPROC>(GetPropA(window, kRecallProp));
  if (message == WM_NCDESTROY) {
    RemovePropA(window, kRecallProp);
    if (old) SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcA(old, window, message, w, l) : DefWindowProcA(window, message, w, l);
}

bool previousStackShown(APInfo* app) { return app && ExistPrevErrorStack(app) && !(app->flags & APF_MODAL); }

}  // namespace

void InstallErrorRecall(HWND status) {
  if (!status || GetPropA(status, kRecallProp)) return;
  LONG_PTR old = SetWindowLongPtrA(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&errorRecallProc));
  SetPropA(status, kRecallProp, reinterpret_cast<HANDLE>(old));
}

bool ErrorRecallMessage(HWND status, UINT message, WPARAM w, LPARAM l) {
  APInfo* app = AppGetInfo();
  if (message == WM_SETCURSOR && reinterpret_cast<HWND>(w) == status && LOWORD(l) == HTCLIENT) {
    HCURSOR cursor = nullptr;
    if (previousStackShown(app)) cursor = LoadCursorA(GetResourceInst(), MAKEINTRESOURCEA(kErrorRecallCursor));
    SetCursor(cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW));
    return true;
  }
  if (message == WM_LBUTTONDOWN && previousStackShown(app)) {
    if (HWND desktop = AppGetDesktop()) BringWindowToTop(desktop);
    ShowPreviousErrorStack(app, 4, nullptr, nullptr, nullptr, nullptr);
    return true;
  }
  return false;
}

}  // namespace deskrun

namespace deskrun {

namespace {
int g_zoomStep = 3;  // the wheel's zoom step, 1 to 5
constexpr char kFormClass[] = "RT-FormMgr32";

bool isFormWindow(HWND w) {
  char name[32] = {0};
  return w && GetClassNameA(w, name, sizeof name) && std::strcmp(name, kFormClass) == 0;
}

void clickAt(HWND window, int x, int y) {
  LPARAM at = MAKELPARAM(x, y);
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(window, WM_LBUTTONUP, 0, at);
}
}  // namespace

int WheelZoomStep() { return g_zoomStep; }
void SetWheelZoomStep(int step) { g_zoomStep = step < 1 ? 1 : step > 5 ? 5 : step; }

void TranslateWheel(DesktopRecord& d, HWND frame, WPARAM w, LPARAM l) {
  HWND doc = activeChild(d);
  if (!doc) return;
  UINT keys = LOWORD(w);
  bool away = static_cast<short>(HIWORD(w)) > 0;
  HWND child = nullptr;
  for (HWND c = GetWindow(doc, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c)) {
      child = c;
      break;
    }
  if (!child) child = doc;
  HWND form = nullptr;
  for (HWND c = child; c && !form; c = GetWindow(c, GW_HWNDNEXT))
    if (isFormWindow(c)) form = c;
  if (!form && isFormWindow(child)) form = child;
  auto zoom = [&] {
    SetWheelZoomStep(g_zoomStep + (away ? 1 : -1));
    SendMessageA(frame, WM_COMMAND, static_cast<WPARAM>(7300 + g_zoomStep), 0);
  };
  if (form) {
    // The form record is read only from a form registered with the application: the window
    // words of another form window hold other records.
    auto registered = [](HWND f) {
      return APenumForms(nullptr, [](HWND w, LONG_PTR user) -> LONG { return w == reinterpret_cast<HWND>(user); },
                         reinterpret_cast<LONG_PTR>(f)) != 0;
    };
    auto* record =
        registered(form) ? reinterpret_cast<FormMgrView*>(GetWindowLongPtrA(form, FORM_WORD_DESKTOP)) : nullptr;
    if (keys == MK_CONTROL) {
      zoom();
    } else if (record && (record->stateFlags & FORM_STATE_RECORD_WHEEL)) {
      SendMessageA(frame, WM_COMMAND, away ? 7422 : 7423, 0);
    } else {
      // A click on the form's own scroll arrow, 5 pixels inside its client area.
      RECT r;
      GetClientRect(form, &r);
      bool shift = keys == MK_SHIFT;
      if (away)
        shift ? clickAt(form, r.left + 5, r.bottom - 5) : clickAt(form, r.right - 5, r.top + 5);
      else
        shift ? clickAt(form, r.right - 20, r.bottom - 5) : clickAt(form, r.right - 5, r.bottom - 20);
    }
    return;
  }
  SendMessageA(child, keys == MK_SHIFT ? WM_HSCROLL : WM_VSCROLL, away ? SB_LINEUP : SB_LINEDOWN, 0);
}

void EnterIdle(WPARAM idleCode, LPARAM window) {
  // The dialog is the whole lParam (a handle is pointer-sized here).
  HWND dialog = reinterpret_cast<HWND>(window);
  if (idleCode != 0 || !dialog || !IsWindow(dialog)) return;
  if (!HelpAvailable()) {
    // The dialog's Help button follows the help commands: disabled while no help can be shown.
    HWND button = GetDlgItem(dialog, IDHELP);
    if (button && IsWindowEnabled(button)) EnableWindow(button, FALSE);
    return;
  }
  bool f1 = (GetKeyState(VK_F1) & 0x8000) != 0;
  bool modifiers =
      (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000);
  if (f1 && !modifiers) PostMessageA(dialog, kMsgHelpKey, idleCode, 0);
}

}  // namespace deskrun
