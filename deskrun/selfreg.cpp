// The desktop's own entries in the registry and the registration of control libraries.
#include "selfreg.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "addins.h"
#include "autoserver.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fsselect.h"
#include "deskproto/messages.h"
#include "maker/dsgnsvc.h"
#include "coresvc/apputil.h"
#include "coresvc/startup.h"
#include "regkeys.h"
#include "regpath.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/sysinfo.h"
#include "win32/user.h"

namespace deskrun {

namespace {

constexpr char kFontClass[] = "{0002A122-0000-0000-C000-000000000046}";
constexpr char kTableClass[] = "{421CBA21-18D4-101B-8D01-04021C007002}";
constexpr char kShellExtensionClass[] = "{421CBA28-18D4-101B-8D01-04021C007002}";
constexpr char kRegisteredTypeLib[] = "{F10CC340-C5CD-11CE-976C-0020AF3EFF2D}";
constexpr char kTableProgId[] = "Vndlwin7Table";
constexpr UINT kControlRegistered = 14251, kNoSelfRegistration = 14252, kControlFailed = 14253;
constexpr UINT kAddinRegistered = 14271, kAddinError = 14272, kNotAnAddin = 14273, kRegisterAddinTitle = 14274,
               kAddinKnown = 14275, kOkButton = 16423;
constexpr LONG kLibraryKind = 14, kAddinManagerHelp = 1278;
constexpr LPARAM kAddinMenusChanged = 0x10000005;
constexpr LPARAM kAddinManagerHelpContext = 99;

// The default value of a key (made when missing) as a text.
bool setText(HKEY root, const std::string& subKey, const std::string& text) {
  return RegSetValueA(root, subKey.c_str(), REG_SZ, text.c_str(), static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
}

LONG createKey(HKEY root, const std::string& path, HKEY* key, DWORD* disposition = nullptr) {
  return RegCreateKeyExA(root, path.c_str(), 0, const_cast<char*>("REG_SZ"), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, key, disposition);
}

// The upper-cased path with `name` and what follows it replaced by `with`; empty when the path
// does not hold the name.
std::string besideProgram(const std::string& program, const char* name, const char* with) {
  std::string upper = program;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const size_t at = upper.find(name);
  return at == std::string::npos ? "" : upper.substr(0, at) + with;
}

DWORD platformId() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  return GetVersionExA(&v) ? v.dwPlatformId : 2;
}

// Deletes `name` under the key `parent` of `root` (opened first: the deep delete takes no
// predefined root of the user or the machine).
void deleteUnder(HKEY root, const char* parent, const char* name, int depth) {
  HKEY key = nullptr;
  if (parent && *parent) {
    if (RegOpenKeyExA(root, parent, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  }
  RegDeepDeleteKey(key ? key : root, name, static_cast<int>(platformId()), depth);
  if (key) RegCloseKey(key);
}

typedef HRESULT(WINAPI* ServerRegistration)();

// Loads the library and runs one of its registration exports: `loaded` and `found` say how far
// it got.
HRESULT runExport(const std::string& path, const char* name, bool* loaded, bool* found) {
  *loaded = *found = false;
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return E_FAIL;
  *loaded = true;
  HRESULT hr = E_FAIL;
  if (auto call = reinterpret_cast<ServerRegistration>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)))) {
    *found = true;
    hr = call();
  }
  FreeLibrary(module);
  return hr;
}

}  // namespace

std::string RegisteredProgramPath() {
  char path[MAX_PATH + 1] = {}, shortPath[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return GetShortPathNameA(path, shortPath, MAX_PATH) ? shortPath : path;
}

int RegisterSystem() {
  HKEY root = nullptr, objects = nullptr;
  if (createKey(HKEY_LOCAL_MACHINE, kProductKey, &root) != ERROR_SUCCESS) return 1;
  DWORD disposition = 0;
  if (createKey(root, "Toolbars\\Objects", &objects, &disposition) != ERROR_SUCCESS) {
    RegCloseKey(root);
    return 1;
  }
  RegCloseKey(objects);
  if (disposition == REG_OPENED_EXISTING_KEY) {
    // The toolbar-objects list starts empty.
    HKEY toolbars = nullptr;
    if (RegOpenKeyExA(root, "Toolbars", 0, KEY_ALL_ACCESS, &toolbars) == ERROR_SUCCESS) {
      RegDeepDeleteKey(toolbars, "Objects", static_cast<int>(platformId()), 2);
      const LONG again = createKey(toolbars, "Objects", &objects);
      RegCloseKey(toolbars);
      if (again != ERROR_SUCCESS) {
        RegCloseKey(root);
        return 1;
      }
      RegCloseKey(objects);
    }
  }
  RegCloseKey(root);
  RegisterFontClass();
  RegisterAutomationClass();
  RegisterTableDocumentType();
  return 0;
}

void RegisterFontClass() {
  HKEY classes = nullptr, existing = nullptr;
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, "CLSID", &classes) != ERROR_SUCCESS) return;
  if (RegOpenKeyExA(classes, kFontClass, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
    RegCloseKey(existing);  // a second registration leaves the first one's entries
  } else if (setText(classes, kFontClass, "Caprien Font")) {
    const std::string bridge = besideProgram(RegisteredProgramPath(), "DESKRUN.EXE", "VNKOLE32.DLL");
    if (!bridge.empty()) setText(classes, std::string(kFontClass) + "\\InprocServer32", bridge);
  }
  RegCloseKey(classes);
}

HRESULT RegisterAutomationClass() {
  const std::string program = RegisteredProgramPath();
  const std::string cls = std::string("CLSID\\") + kAutomationClassText;
  HKEY classes = nullptr;
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, "CLSID", &classes) != ERROR_SUCCESS) return E_FAIL;
  RegCloseKey(classes);
  const struct {
    std::string key, text;
  } entries[] = {
      {kAutomationProgId, kAutomationProgId},
      {std::string(kAutomationProgId) + "\\CLSID", kAutomationClassText},
      {cls, "Vandrel 11 Application"},
      {cls + "\\ProgID", kAutomationProgId},
      {cls + "\\InprocHandler32", "OLE32.DLL"},
      {cls + "\\LocalServer32", program + " /Automation"},
      {cls + "\\Version", "11.0"},
      {cls + "\\VersionIndependentProgID", kAutomationProgId},
      {cls + "\\TypeLib", kRegisteredTypeLib},
  };
  for (const auto& e : entries)
    if (!setText(HKEY_CLASSES_ROOT, e.key, e.text)) return E_FAIL;
  // The dispatch interface and its number of methods, from the server's own type information.
  const int methods = AutomationMethodCount();
  if (methods <= 0) return E_FAIL;
  if (!setText(HKEY_CLASSES_ROOT, std::string("Interface\\") + kAutomationDispatchText + "\\NumMethod",
               std::to_string(methods)))
    return E_FAIL;
  return S_OK;
}

HRESULT RegisterTableDocumentType() {
  const std::string program = RegisteredProgramPath();
  const std::string prog = kTableProgId, cls = std::string("CLSID\\") + kTableClass;
  std::vector<std::pair<std::string, std::string>> entries = {
      {prog, "Vandrel 11 Table"},
      {prog + "\\DefaultIcon", program + ",1"},
      {prog + "\\CLSID", kTableClass},
      {prog + "\\Insertable", ""},
      {cls, "Vandrel 11 Table"},
      {cls + "\\ProgID", prog},
      {cls + "\\InprocHandler32", "OLE32.DLL"},
      {cls + "\\LocalServer32", program + " -Embedding"},
  };
  const std::string icon = besideProgram(program, "VDLWIN32.EXE", "VNDVW32.DLL,0");
  if (!icon.empty()) entries.emplace_back(cls + "\\DefaultIcon", icon);
  const std::vector<std::pair<std::string, std::string>> rest = {
      {cls + "\\Insertable", ""},
      {cls + "\\AuxUserType\\2", "Vandrel 11"},
      {cls + "\\AuxUserType\\3", "Vandrel for Windows"},
      {cls + "\\DataFormats\\GetSet\\0", "Embed Source,1,8,3"},
      {cls + "\\DataFormats\\GetSet\\1", "3,1,32,1"},
      {cls + "\\DataFormats\\GetSet\\2", "Link Source,1,4,1"},
      {cls + "\\DataFormats\\GetSet\\3", "1,1,1,1"},
      {cls + "\\DataFormats\\GetSet\\4", "Vandrel,1,1,1"},
      {cls + "\\DataFormats\\GetSet\\5", "2,1,16,1"},
      {cls + "\\MiscStatus", "0"},
      {cls + "\\MiscStatus\\4", "2"},
      {cls + "\\Verb\\0", "&Edit,0,2"},
      {cls + "\\Verb\\1", "&Open,0,2"},
      {prog + "\\protocol\\StdFileEditing\\server", program},
      {prog + "\\protocol\\StdFileEditing\\verb\\0", "&Edit"},
      {prog + "\\protocol\\StdFileEditing\\verb\\1", "&Open"},
  };
  entries.insert(entries.end(), rest.begin(), rest.end());
  for (const auto& e : entries)
    if (!setText(HKEY_CLASSES_ROOT, e.first, e.second)) return E_FAIL;
  return S_OK;
}

void UnregisterSystem() {
  deleteUnder(HKEY_LOCAL_MACHINE, "Software\\Tolvo\\Vandrel Varevur", "11.0", 20);
  for (const char* cls : {kShellExtensionClass, kTableClass, kAutomationClassText, kFontClass})
    deleteUnder(HKEY_CLASSES_ROOT, "CLSID", cls, 10);
  deleteUnder(HKEY_CLASSES_ROOT, nullptr, kAutomationProgId, 10);
  static const char* const kExtensions[] = {".DB", ".FSL", ".RSL", ".SSL", ".LSL", ".QBE", ".SQL", ".DM", ".FT", ".FP"};
  static const char* const kMoreExtensions[] = {".DBF", ".FDL", ".RDL", ".SDL", ".LDL", ".VNR"};
  static const char* const kProgIds[] = {kTableProgId,        "VndlwinForm",      "VndlwinReport",
                                         "VndlwinScript",     "VndlwinLibrary",   "VndlwinQuery",
                                         "VndlwinSQLQuery",   "VndlwinDataModel", "VndlwinScreenSheet",
                                         "VndlwinPrinterSheet"};
  for (int i = 0; i < 10; i++) {
    deleteUnder(HKEY_CLASSES_ROOT, nullptr, kExtensions[i], 1);  // only while nothing lies below it
    deleteUnder(HKEY_CLASSES_ROOT, nullptr, kProgIds[i], 10);
    if (i < 6) deleteUnder(HKEY_CLASSES_ROOT, nullptr, kMoreExtensions[i], 1);
  }
  HKEY approved = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved", 0,
                    KEY_ALL_ACCESS, &approved) == ERROR_SUCCESS) {
    RegDeleteValueA(approved, kShellExtensionClass);
    RegCloseKey(approved);
  }
  deleteUnder(HKEY_CLASSES_ROOT, "TypeLib", kRegisteredTypeLib, 10);
  deleteUnder(HKEY_CLASSES_ROOT, "Interface", kAutomationDispatchText, 3);
  deleteUnder(HKEY_CLASSES_ROOT, "Interface", "{F10CC363-C5CD-11CE-976C-0020AF3EFF2D}", 3);
  for (char y : {'1', '3'})
    for (char x = '1'; x <= '5'; x++) {
      const std::string id = std::string("{F94BFB") + x + y + "-D434-11CE-AC13-0020AF3EFF2D}";
      deleteUnder(HKEY_CLASSES_ROOT, "Interface", id.c_str(), 3);
    }
  PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("WM_LAUNCHDONE"), 0, 0);
}

int RegisterControlFile(const std::string& libraryPath) {
  if (libraryPath.empty()) return 0;
  bool loaded = false, found = false;
  const HRESULT hr = runExport(libraryPath, "DllRegisterServer", &loaded, &found);
  if (loaded && found && hr == S_OK) return 1;
  char text[300];
  if (found)
    std::snprintf(text, sizeof text, GetRCString(nullptr, kControlFailed), static_cast<unsigned>(hr));
  else
    std::snprintf(text, sizeof text, "%s", GetRCString(nullptr, kNoSelfRegistration));
  MessageBoxA(nullptr, text, libraryPath.c_str(), MB_OK | MB_TASKMODAL);
  return 0;
}

int RegisterServerSilently(const std::string& libraryPath) {
  bool loaded = false, found = false;
  if (!libraryPath.empty()) runExport(libraryPath, "DllRegisterServer", &loaded, &found);
  return 0;
}

int UnregisterServerSilently(const std::string& libraryPath) {
  bool loaded = false, found = false;
  if (!libraryPath.empty()) runExport(libraryPath, "DllUnregisterServer", &loaded, &found);
  return 0;
}

int AddAddinToList(const std::string& libraryPath) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kProductKey) + "\\AddIns").c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 0;
  DWORD count = 0, size = sizeof count, type = 0;
  if (RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    count = 0;
  const DWORD next = count + 1;
  const bool written =
      RegSetValueExA(key, std::to_string(next).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(libraryPath.c_str()),
                     static_cast<DWORD>(libraryPath.size() + 1)) == ERROR_SUCCESS &&
      RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&next), sizeof next) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written ? 1 : 0;
}

void RegisterAddinByDialog(HWND owner) {
  HWND desktop = AppGetDesktop();
  FSINFO* record = FScreateFSinfo(desktop, 6, 1, 0, 1);
  if (!record) return;
  const std::string title = GetRCString(nullptr, kRegisterAddinTitle);
  record->title = const_cast<LPSTR>(title.c_str());
  const std::string ok = GetRCString(nullptr, kOkButton);
  record->okText = const_cast<LPSTR>(ok.c_str());
  record->types[0] = kLibraryKind;
  record->curKind = kLibraryKind;
  record->helpId = kAddinManagerHelp;
  char path[MAX_PATH + 1] = {};
  if (FSfileSelect(owner, record)) {
    VNMSession* session = VNMgetSession(desktop);
    char name[FS_NAME_MAX + 1] = {};
    std::snprintf(name, sizeof name, "%s", record->fileName);
    if (!session || VNMfullPathname(session, name, path)) std::snprintf(path, sizeof path, "%s", name);
  }
  record->title = nullptr;
  record->okText = nullptr;
  FSdestroyFSinfo(record);
  if (!path[0]) return;
  UINT text = kAddinError;
  switch (LoadAddin(path)) {
    case 0:
      if (AddAddinToList(path)) {
        SendMessageA(desktop, WM_CHANGEMENU, 0, kAddinMenusChanged);
        text = kAddinRegistered;
      }
      break;
    case 1: text = kAddinKnown; break;
    case 2:
    case 3: text = kNotAnAddin; break;
    default: break;
  }
  MessageBoxA(owner, GetRCString(nullptr, text), title.c_str(), MB_OK | MB_TASKMODAL);
}

void AddinManagerCallback(int code, HWND window) {
  AppExtInfo* ext = AppGetCPPInfo();
  auto* list = ext ? static_cast<DSStringList*>(ext->addinManagerList) : nullptr;
  switch (code) {
    case 1: RegisterAddinByDialog(window); break;
    case 2: {
      ReregisterAddins();
      RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kProductKey) + "\\AddIns").c_str());
      // The list is written from the dialog's last entry to its first.
      for (int i = list ? list->GetCount() - 1 : -1; i >= 0; --i) {
        char entry[MAX_PATH + 1] = {};
        std::snprintf(entry, sizeof entry, "%s", list->GetAt(i) ? list->GetAt(i) : "");
        AddAddinToList(entry);
      }
      SendMessageA(AppGetDesktop(), WM_CHANGEMENU, 0, kAddinMenusChanged);
      break;
    }
    case 3: SendMessageA(AppGetDesktop(), WM_DOHELP, 0, kAddinManagerHelpContext); break;
    default: break;
  }
}

void RunAddinManager() {
  AppExtInfo* ext = AppGetCPPInfo();
  if (!ext) return;
  if (!ext->addinManagerList) {
    auto* list = new DSStringList;
    list->SetOwnsTexts(TRUE);
    ext->addinManagerList = list;
  }
  DSRunAddinManager(ext, reinterpret_cast<DWORD_PTR>(ext->addinNames), static_cast<DSStringList*>(ext->addinManagerList),
                    AddinManagerCallback);
}

}  // namespace deskrun
