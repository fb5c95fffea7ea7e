#include "desktop.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/apputil.h"
#include "coresvc/dbconfig.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/forms.h"
#include "coresvc/pathutil.h"
#include "coresvc/startup.h"
#include "app.h"
#include "deskrun/deskstate.h"
#include "directories.h"
#include "workspace.h"
#include "maker/mfcsvc.h"
#include "maker/tlvui90.h"
#include "maker/txtlist.h"
#include "win32/user.h"

// The script database objects' end (their library's export): the default Session and Database
// of the application that owns the window go.
extern "C" void kelFiniKelDatabase(HWND window);

namespace deskrun {

namespace {

constexpr int kItemMdiClient = 1, kItemSession = 2, kItemProgramFolder = 5, kItemStartupFolder = 7,
              kItemDesign = 8, kItemKeyWindow = 9, kItemIdle = 10, kItemStatusHeight = 12;
constexpr UINT kTextTitle = 14000, kTextRefreshRate = 14121, kTextDesignLibrary = 14133,
               kTextExpertsMissing = 14150, kTextRepairMissing = 14153, kTextDdeWaiting = 14127;

template <typename T>
std::string bytesOf(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string text(UINT id, const char* fallback) {
  const char* t = GetRCString(nullptr, id);
  return t && *t ? std::string(t) : std::string(fallback);
}

APInfo* appOf(DesktopRecord& d) { return d.app ? d.app : AppGetInfo(); }

// Runs an expert of the design library: true when it ran.
bool runExpert(HWND desktop, const char* key) {
  std::string library = text(kTextDesignLibrary, "");
  if (library.empty()) return false;
  HMODULE module = LoadLibraryA(library.c_str());
  if (!module) return false;
  typedef LONG (*RunExpertProc)(HWND, LPCSTR, LONG);
  auto run = reinterpret_cast<RunExpertProc>(reinterpret_cast<void (*)()>(GetProcAddress(module, "RunExpert")));
  bool ran = run && run(desktop, key, 0) != 0;
  FreeLibrary(module);
  return ran;
}

void messageBoxText(HWND owner, UINT id, const char* fallback) {
  MessageBoxA(owner, text(id, fallback).c_str(), text(kTextTitle, "Vandrel Varevur").c_str(), MB_OK | MB_ICONEXCLAMATION);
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

// The working directory of the start: the project, its aliases and settings, the saved desktop.
void openWorkingDirectory(DesktopRecord& d) {
  d.project = std::make_unique<DesktopProject>(d.window, d.options, d.session, nullptr);
  if (d.session && d.options && !d.options->workingDirectory.empty()) {
    std::string config = d.options->workingDirectory;
    if (config.back() != '\\') config += '\\';
    config += "VNDLWORK.CFG";
    if (GetFileAttributesA(config.c_str()) != INVALID_FILE_ATTRIBUTES) VNMloadSessionAliases(d.session, config.c_str());
  }
  LoadDesktopState(d, !(d.options && d.options->cleanDesktop));
  ApplyDesktopProperties(d);
}

}  // namespace

DesktopRecord* RecordOf(HWND desktop) {
  if (!desktop || !IsWindow(desktop)) return nullptr;
  return reinterpret_cast<DesktopRecord*>(GetWindowLongPtrA(desktop, GWLP_USERDATA));
}

void NotBuiltYet(HWND owner, const char* what) {
  std::string message = std::string(what) + " is not built yet in this edition of the desktop.";
  MessageBoxA(owner, message.c_str(), text(kTextTitle, "Vandrel Varevur").c_str(), MB_OK | MB_ICONINFORMATION);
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

void SetDeskInfoNumber(DesktopRecord& d, int item, LONG value) { d.deskInfo[static_cast<size_t>(item)] = bytesOf(value); }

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
        app->desktopOptions &= ~0x2u;
      else
        app->desktopOptions |= 0x2;
      if (isTrue(get("ShowStartupExpert")))
        app->desktopOptions |= 0x4;
      else
        app->desktopOptions &= ~0x4u;
      if (isFalse(get("StandardTransactions")))
        app->flags &= ~0x10u;
      else
        app->flags |= 0x10;
      std::optional<std::string> traps = get("Automation Traps");
      if (traps) {
        if (isTrue(traps))
          app->desktopOptions |= 0x8;
        else
          app->desktopOptions &= ~0x8u;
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
    case SC_RESTORE:
      d.placement.maximised = d.placement.minimised = 0;
      break;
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
  (void)kTextDdeWaiting;  // the DDE conversations of the desktop are not built: none waits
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
  // The automation server (which could hold the desktop for a client) is not built: no client.
  if (app) app->flags |= APF_CLOSING;
  return CloseDecision::Proceed;
}

void DeferredStart(DesktopRecord& d) {
  if (d.started || d.destroyed) return;
  d.started = true;
  std::string folder = d.deskInfo[kItemStartupFolder].c_str();
  // TWAIN: the scanner link is bound when its library is present.
  if (HMODULE twain = LoadLibraryA("scanlink.dll")) FreeLibrary(twain);
  TxtListInit();
  d.moduleTable = std::make_unique<ModuleTable>();
  LoadModules(d.window, folder, d.splash, *d.moduleTable);
  d.modules = d.moduleTable.get();
  // "TRO_FONT" of the design library, when it is loaded as a module.
  if (HMODULE design = FindModuleLibrary(*d.modules, text(kTextDesignLibrary, "").c_str())) {
    typedef void (*TroFontProc)(HWND, void*, void*, LONG, LONG, LONG);
    if (auto proc = reinterpret_cast<TroFontProc>(reinterpret_cast<void (*)()>(GetProcAddress(design, "TRO_FONT")))) {
      char buffer[256] = {0};
      proc(d.window, nullptr, buffer, 0, 0, 0);
    }
  }
  if (d.options && !d.options->documents.empty()) d.options->cleanDesktop = true;
  openWorkingDirectory(d);
  int show = d.options && d.options->showCommand ? d.options->showCommand : SW_SHOWNORMAL;
  ShowWindow(d.window, show);
  UpdateWindow(d.window);
  if (d.mdiClient) SendMessageA(d.mdiClient, WM_MDIICONARRANGE, 0, 0);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  d.idleCountdown = DeskInfoNumber(d, kItemIdle);
  NotifyModulesStarted(d.window, *d.modules);
  bool posted = false;
  if (d.options)
    for (const std::string& name : d.options->documents) {
      PostMessageA(d.window, WM_DODEFAULT, 0, reinterpret_cast<LPARAM>(name.c_str()));
      posted = true;
    }
  APInfo* app = appOf(d);
  if (!posted && !(d.options && d.options->quiet) && app && (app->desktopOptions & 0x4))
    runExpert(d.window, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\CoreUI\\Startup");
  SetTimer(d.window, kDesktopTimerId, kDesktopTimerMilliseconds, nullptr);
}

LRESULT OpenDocuments(DesktopRecord& d, const std::string& names) {
  if (!d.modules) return 0;
  RedrawWindow(d.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  size_t start = names.find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  return RunDefaultAction(d.window, names.substr(start), *d.modules);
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
  // Simple mail is not built: sending mail is never available.
  SetMenuFlag(kCmdSendMail, MFLAG_GRAYED);
  if (menu && APcbtPresent() != 0) RemoveMenu(menu, kCmdQuickTour, MF_BYCOMMAND);
  // The printer services are not built: no printer is installed as far as the desktop knows.
  SetMenuFlag(kCmdPrint, MFLAG_GRAYED);
  SetMenuFlag(7215, 0);
  d.menuPrepared = true;
  d.preparingMenu = false;
}

LRESULT DispatchCommand(DesktopRecord& d, UINT id, LPARAM lParam, HWND target) {
  if (!d.menuPrepared) PrepareMenu(d, GetMenu(d.window));
  if (id >= 40000) return -1;
  if (!target || !IsWindow(target)) target = activeChild(d);
  HWND w = d.window;
  switch (id) {
    case kCmdExit:
      PostMessageA(w, WM_CLOSE, 0, 0);
      return 0;
    case kCmdCloseWindow:
      if (HWND child = mdiChildOf(d, target)) SendMessageA(child, WM_CLOSE, 0, 0);
      return 0;
    case kCmdWorkingDirectory:
      NotBuiltYet(w, "The working directory dialog");
      return 0;
    case kCmdPrivateDirectory:
      NotBuiltYet(w, "The private directory dialog");
      return 0;
    case kCmdPrinterSetup:
      NotBuiltYet(w, "Printer setup");
      return 0;
    case kCmdPreferences:
      NotBuiltYet(w, "The desktop preferences dialog");
      return 0;
    case kCmdAliasManager:
      NotBuiltYet(w, "The alias manager");
      return 0;
    case kCmdSendMail:
      NotBuiltYet(w, "Sending mail");
      return 0;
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
      if (CloseQuery(d))
        for (HWND doc : documentWindows(d)) SendMessageA(doc, WM_CLOSE, 0, 0);
      return 0;
    case 30704:
      if (!runExpert(w, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\CoreUI\\TableRepair"))
        messageBoxText(w, kTextRepairMissing, "The table repair expert has not been installed.");
      return 0;
    case 30723:
      if (!runExpert(w, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\Document"))
        messageBoxText(w, kTextExpertsMissing, "The experts have not been installed.");
      return 0;
    case 30705:
      NotBuiltYet(w, "The add-in manager");
      return 0;
    case 30807: {
      APInfo* app = appOf(d);
      if (app && app->hwndProjectViewer && IsWindow(app->hwndProjectViewer)) {
        if (IsIconic(app->hwndProjectViewer)) ShowWindow(app->hwndProjectViewer, SW_RESTORE);
        if (!IsWindowVisible(app->hwndProjectViewer)) ShowWindow(app->hwndProjectViewer, SW_SHOW);
        SetActiveWindow(app->hwndProjectViewer);
      } else if (app && app->projectViewerProc) {
        reinterpret_cast<void (*)(HWND)>(app->projectViewerProc)(w);
        app->hwndProjectViewer = activeChild(d);
      }
      return 0;
    }
    case 13114:
      if (HWND focus = GetFocus()) {
        SendMessageA(focus, WM_KEYDOWN, VK_F5, 0);
        SendMessageA(focus, WM_KEYUP, VK_F5, 0xC0000001);
      }
      return 0;
    case 12254:
      if (!target) return -2;
      return SendMessageA(target, kMsgMenuCommand, id, lParam);
    case 30832:
      TLVUIToolBarListDialog(CWnd::FromHandle(w));
      return 0;
  }
  if (id >= 16101 && id <= 16108) return 0;  // the module of resource text 14147 is absent in this edition
  if (id >= 30715 && id <= 30724) {
    NotBuiltYet(w, "Help");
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
  if (MenuEntry* e = FindByNumber(d.desktopMenu, static_cast<LONG>(id), nullptr)) {
    if (e->ownerWindow && e->ownerWindow != w) {
      SendMessageA(target && IsWindow(target) ? target : e->ownerWindow, kMsgMenuCommand, e->ownId, 0);
      return 0;
    }
  }
  if (!target) return -2;
  return SendMessageA(target, kMsgMenuCommand, id, lParam);
}

namespace {

// The volume form of the device-change record.
struct VolumeRecord {
  DWORD size;
  DWORD deviceType;  // 2 volume, 4 network
  DWORD reserved;
  DWORD unitMask;    // bit 0 drive A, ...
  WORD flags;        // 1 media, 2 network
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
  FmtExit();
  MFCSVCWindowDestroyed();
  if (d.options && !d.options->privateDirectory.empty()) {
    EngineFileRemover remover;
    ClearPrivateTables(d.options->privateDirectory, remover);
  }
  FreeTree(d.objectMenu.tree);
  FreeTree(d.desktopMenu);
  for (MenuEntry& t : d.slotTrees) FreeTree(t);
  if (d.modules) FreeModules(d.window, *d.modules);
  d.modules = nullptr;
  d.moduleTable.reset();
  TraceStep("modules freed");
  if (TxtListIsOpen()) TxtListClose();
  // The run time ends with the desktop: the database objects' defaults go before the session.
  kelFiniKelDatabase(d.window);
  TraceStep("database objects ended");
  if (d.session) {
    VNMexit(d.session);
    d.session = nullptr;
  }
  TraceStep("database session ended");
  APfini(d.window);
  d.app = nullptr;
  TraceStep("application record released");
  if (d.options && !d.options->keepDirectories) WriteDirectoriesBack(*d.options);
  if (d.font) DeleteObject(d.font);
  d.font = nullptr;
}

}  // namespace deskrun
