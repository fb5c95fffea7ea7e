// The print server application: command line, language bundle, crash-recovery hook, the
// print library's objects and the start and end of the program.
#include <strings.h>

#include <cstring>

#include "printhost/app.h"

#include "win32/profile.h"
#include "win32/winspool.h"

#include "mfc/object.h"
#include "printhost/commands.h"
#include "win32/commctrl.h"
#include "win32/dialogs.h"
#include "win32/errors.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/resource.h"
#include "win32/sysinfo.h"
#include "win32/user.h"

namespace printhost {

// ---- command line ------------------------------------------------------------------------------

void CPrintHostCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL last) {
  if (!flag) {
    CCommandLineInfo::ParseParam(param, flag, last);  // plain parameters are not looked at
    return;
  }
  std::string s = param;
  if (strcasecmp(s.c_str(), "V") == 0) {
    visible = true;
  } else if (strcasecmp(s.c_str(), "SelfDestruct") == 0) {
    selfDestruct = true;
  } else if (!s.empty() && (s[0] == 'L' || s[0] == 'l')) {
    std::string code = s.substr(1);
    char field[3] = {};
    std::strncpy(field, code.c_str(), 2);
    // The code names a file: two letters only, anything else is refused.
    if (code.size() == 2 && LanguageCodeValid(field, sizeof(field)))
      language = code;
    else
      OutputDebugStringA(("printhost: language code refused: " + code + "\n").c_str());
  }
}

void CPrintHostCommandLineInfo::Parse(const std::vector<std::string>& arguments) {
  AfxParseCommandLine(*this, arguments);
}

// ---- crash recovery -------------------------------------------------------------------------------

namespace {

const char* const kRecoveryEntries[] = {"_RCV_Initialize",
                                        "_RCV_InitHandler",
                                        "_RCV_UnInitHandler",
                                        "_RCV_InitThreadHandler",
                                        "_RCV_ProcessWndProcException",
                                        "_RCV_ExceptionHandler",
                                        "_RCV_SetNotificationProc",
                                        "_RCV_SafeLoadLib",
                                        "_RCV_SetThresholdTime"};

struct Recovery {
  HMODULE library = nullptr;
  FARPROC entries[9] = {};
  bool translator = false;
} g_recovery;

bool BindRecovery() {
  if (g_recovery.library) return true;
  HMODULE library = LoadLibraryA("TlvRcvy110.dll");
  if (!library) {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string own(path, n);
    size_t slash = own.find_last_of('\\');
    if (slash != std::string::npos) library = LoadLibraryA((own.substr(0, slash + 1) + "TlvRcvy110.dll").c_str());
  }
  if (!library) return false;
  for (int i = 0; i < 9; ++i) {
    g_recovery.entries[i] = GetProcAddress(library, kRecoveryEntries[i]);
    if (!g_recovery.entries[i]) {
      FreeLibrary(library);
      return false;
    }
  }
  g_recovery.library = library;
  return true;
}

}  // namespace

bool CrashTranslatorWanted() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tolvo\\TARM", 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  DWORD value = 1, type = 0, size = sizeof(value);
  LONG error = RegQueryValueExA(key, "Enable", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return error != ERROR_SUCCESS || value != 0;
}

int HookUpCrashRecovery() {
  // Faults of this build are not turned into exceptions (the host has no structured
  // exceptions); the switch is still read, as the recovery library expects.
  g_recovery.translator = CrashTranslatorWanted();
  if (!BindRecovery()) return 0;
  reinterpret_cast<void (*)()>(reinterpret_cast<void*>(g_recovery.entries[3]))();
  return 1;
}

int ProcessWndProcException(void* exception, const MSG* message) {
  if (!exception) return 0;
  if (!BindRecovery()) return 1;
  reinterpret_cast<void (*)(void*, const MSG*)>(reinterpret_cast<void*>(g_recovery.entries[4]))(exception, message);
  return 1;
}

// ---- printer objects ----------------------------------------------------------------------------

bool PrinterObjects::Start(const std::string& language, uint32_t clientCode) {
  // Printer services: the spooler's printers, asked once so that a spooler that does not
  // answer is known at start-up rather than at the first job.
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed ? needed : 1);
  printerNames.clear();
  if (needed && EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
      if (info[i].pPrinterName) printerNames.emplace_back(info[i].pPrinterName);
  }
  servicesStarted = true;
  // Printer selection: the user's default printer ("name,driver,port"), for jobs that name none.
  char device[512] = {};
  GetProfileStringA("windows", "device", "", device, sizeof(device));
  defaultPrinter = std::string(device).substr(0, std::string(device).find(','));
  if (defaultPrinter.empty() && !printerNames.empty()) defaultPrinter = printerNames.front();
  selectionStarted = true;
  (void)language;
  (void)clientCode;
  return true;
}

// ---- application ---------------------------------------------------------------------------------

CPrintHostApp::CPrintHostApp() = default;

CPrintHostApp::~CPrintHostApp() {
  listener.Stop();
  mainWindow.reset();
  queue.reset();
  ReleaseLanguageBundle();
}

// The bundle goes, and with it the framework's resource module when that is the bundle.
void CPrintHostApp::ReleaseLanguageBundle() {
  if (!languageBundle) return;
  if (AfxGetResourceHandle() == languageBundle) AfxSetResourceHandle(nullptr);
  FreeLibrary(languageBundle);
  languageBundle = nullptr;
}

std::string CPrintHostApp::Text(UINT id) const {
  if (!languageBundle) return std::string();
  char buffer[1024];
  int n = LoadStringA(languageBundle, id, buffer, sizeof(buffer));
  return n > 0 ? std::string(buffer, n) : std::string();
}

bool CPrintHostApp::SwitchLanguage() {
  std::string name = "PrintHost110" + commandLine.language + ".DLL";
  HMODULE bundle = LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!bundle) {
    MessageBoxA(GetActiveWindow(), (Text(32869) + name).c_str(), Text(32776).c_str(), MB_ICONWARNING | MB_OK);
    return false;
  }
  if (languageBundle && languageBundle != bundle) FreeLibrary(languageBundle);
  languageBundle = bundle;
  // the source of the dialogs and texts from now on
  AfxSetResourceHandle(bundle);
  return true;
}

bool CPrintHostApp::InitInstance(const std::vector<std::string>& arguments) {
  if (FindWindowA(nullptr, kApplicationName)) return false;  // another server runs
  // ... here or in another process of this user
  instance = vrplat::ListenInstanceChannel("PrintHost110");
  if (!instance && GetLastError() == ERROR_ALREADY_EXISTS) return false;
  commandLine.Parse(arguments);
  InitCommonControls();
  recovery = HookUpCrashRecovery();
  SwitchLanguage();
  if (!printers.Start(commandLine.language, ClientCode("NW9"))) return false;

  processor = std::make_unique<CQueueCodeProcessor>(SpoolFolder());
  if (!printers.defaultPrinter.empty()) processor->defaultPrinter = printers.defaultPrinter;
  processor->text = [this](UINT id) { return Text(id); };
  // Job errors are shown as the warning box of the language bundle.
  processor->errorBox = [this](uint32_t code, const std::string& detail) {
    std::string text = Text(code);
    if (text.empty()) text = "Print error " + std::to_string(code);
    if (!detail.empty()) text += " " + detail;
    MessageBoxA(GetActiveWindow(), text.c_str(), Text(32776).c_str(), MB_ICONWARNING | MB_OK | MB_TASKMODAL);
  };
  // A manual feed's request for paper is a warning box of its own over the active window.
  processor->warningBox = [this](const std::string& text) {
    MessageBoxA(GetActiveWindow(), text.c_str(), Text(32776).c_str(), MB_ICONWARNING | MB_OK | MB_TASKMODAL);
  };
  // The keep-status-file flag comes from the server's settings key.
  HKEY key;
  DWORD keep = 0;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tolvo\\PrintMill\\11\\PrintHost", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    DWORD type = 0, size = sizeof(keep);
    if (RegQueryValueExA(key, "KeepStatusFile", nullptr, &type, reinterpret_cast<BYTE*>(&keep), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
      keep = 0;
    RegCloseKey(key);
  }
  processor->settings.SetKeepStatusFile(keep);

  queue = std::make_unique<PrintQueue>(listener, *processor);
  queue->language = commandLine.language;
  queue->text = [this](UINT id) { return Text(id); };
  queue->switchLanguage = [this](const std::string& code) {
    commandLine.language = code;
    return SwitchLanguage();
  };
  mainWindow = std::make_unique<CPrintHostMainDlg>(*this);
  if (!mainWindow->Create(commandLine.visible)) return false;
  queue->window = mainWindow->Window();
  processor->window = mainWindow->Window();
  queue->view = mainWindow.get();
  listener.mainWindow = mainWindow->Window();
  listener.selfDestruct = commandLine.selfDestruct;
  listener.keepStatusFile = processor->settings.KeepStatusFile() != 0;
  listener.spoolFolder = SpoolFolder();
  listener.defaultTitle = [this] { return DocumentText(Text(32774), 259); };
  if (listener.keepStatusFile) queue->LoadCompletedList();
  listener.Start();
  return true;
}

int CPrintHostApp::Run() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    HWND dialog = mainWindow ? mainWindow->Window() : nullptr;
    if (dialog && IsDialogMessageA(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return ExitInstance();
}

int CPrintHostApp::ExitInstance() {
  listener.Stop();
  instance.reset();
  ReleaseLanguageBundle();
  return 0;
}

}  // namespace printhost
