// Experts and their installation on demand: the feature that carries each expert, the request
// to the application manager that installs a missing feature, and running an expert's document.
// Also the document types by extension.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "internal.h"
#include "kelrun/sys/experts.h"
#include "win32/registry.h"
#include "deskproto/messages.h"

namespace objsvc {
namespace {
#define EXPERTS_KEY "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\"
constexpr char kAlwaysInstalled[] = "VN_Always_Installed";
constexpr int kExtensionListMax = 255;

struct ExpertFeature {
  const char* key;
  const char* button;  // null: the expert has no button
  const char* feature;
};
constexpr ExpertFeature kExpertFeatures[] = {
    {EXPERTS_KEY "Object\\Button", "Button", "VN_Exp_Button"},
    {EXPERTS_KEY "Object\\Graph", "Graph", "VN_Exp_Chart"},
    {EXPERTS_KEY "Document\\Graph", "Chart", "VN_Exp_Chart"},
    {EXPERTS_KEY "Object\\Crosstab", "Crosstab", "VN_Exp_Crosstab"},
    {EXPERTS_KEY "Document\\Crosstab", "Crosstab", "VN_Exp_Crosstab"},
    {EXPERTS_KEY "Document\\Database", "Database", "VN_Exp_Database"},
    {EXPERTS_KEY "Document\\Doc", "Documentation", "VN_Exp_Doc"},
    {EXPERTS_KEY "Document\\Duplicate", "Find Duplicate", "VN_Exp_Duplicat"},
    {EXPERTS_KEY "Object\\Field", "Field", "VN_Exp_Field"},
    {EXPERTS_KEY "Document\\Form", "Form", "VN_Exp_Form"},
    {EXPERTS_KEY "CoreUI\\HTMLTable", nullptr, "VN_Exp_HTML"},
    {EXPERTS_KEY "CoreUI\\HTMLReport", nullptr, "VN_Exp_HTML"},
    {EXPERTS_KEY "Document\\HTMLImp", "HTML Import", "VN_Exp_HTMLimp"},
    {EXPERTS_KEY "Document\\Import", "Text Import", "VN_Exp_Import"},
    {EXPERTS_KEY "Document\\Label", "Mailing Label", "VN_Exp_Label"},
    {EXPERTS_KEY "Document\\Launcher", "Launcher Expert", "VN_Exp_Launcher"},
    {EXPERTS_KEY "Document\\Launcher", "Launcher", "VN_Exp_Launcher"},
    {EXPERTS_KEY "Document\\Merge", "Merge", "VN_Exp_Merge"},
    {"Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\09\\UAScripts", nullptr, "VN_Exp_GWscripts1"},
    {EXPERTS_KEY "Document\\Query", "Query", "VN_Exp_Query"},
    {EXPERTS_KEY "Document\\Report", "Report", "VN_Exp_Report"},
    {EXPERTS_KEY "Document\\Search", "Search & Replace", "VN_Exp_Search"},
    {EXPERTS_KEY "CoreUI\\Startup", nullptr, "VN_Exp_Startup"},
    {EXPERTS_KEY "Document\\Table", "Table", "VN_Exp_Table"},
    {EXPERTS_KEY "Object\\Text", "Text", "VN_Exp_Text"},
    {EXPERTS_KEY "Object\\Text", nullptr, "VN_Exp_Text"},
    {EXPERTS_KEY "Document\\Utils", "Utilities", "VN_Exp_Utils"},
    {"Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\Document", nullptr, kAlwaysInstalled},
    {EXPERTS_KEY "CoreUI\\TableRepair", nullptr, kAlwaysInstalled},
    {EXPERTS_KEY "CoreUI\\ImportExport", nullptr, kAlwaysInstalled},
};
#undef EXPERTS_KEY

// The request that the application manager's feature call takes.
constexpr std::size_t kRequestSize = 572, kFeatureAt = 133, kFeatureMax = 128;
constexpr std::uint32_t kRequestWord = 600;
constexpr LONG kFeaturePresent = 2, kManagerMissing = 19, kEntryMissing = 20, kRequestFlags = 128;
constexpr UINT kHtmlImportInstalled = WM_LOADADDINS;
constexpr char kManagerFile[] = "FTMG11EN.dll", kManagerEntry[] = "AppMgrFeatureCB";

typedef LONG(WINAPI* FeatureCall)(LONG operation, LONG argument, void* request, LONG flags);
FeatureCall gFeatureCall = nullptr;
std::string gManagerFolder;  // empty: the program's folder

// The folder of the running program: outside libraries are loaded from there and from nowhere
// else (never the current folder or a search path).
std::string programFolder() {
  if (!gManagerFolder.empty()) return gManagerFolder;
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return std::string();
  const char* slash = std::strrchr(path, '\\');
  return slash ? std::string(path, std::size_t(slash - path)) : std::string();
}
}  // namespace

HMODULE loadFromProgramFolder(const char* file) {
  const std::string folder = programFolder();
  if (folder.empty()) return nullptr;
  return LoadLibraryA((folder + "\\" + file).c_str());
}
}  // namespace objsvc

using namespace objsvc;

extern "C" OBJAPI void ObjSetInstallManagerFolder(const char* folder) {
  gManagerFolder = folder ? folder : "";
  gFeatureCall = nullptr;
}

LONG InstallManagerCall(LONG operation, LONG argument, void* request, LONG flags) {
  if (!gFeatureCall) {
    static HMODULE library = nullptr;
    HMODULE loaded = loadFromProgramFolder(kManagerFile);
    if (!loaded) return kManagerMissing;
    auto entry = reinterpret_cast<FeatureCall>(reinterpret_cast<void (*)()>(GetProcAddress(loaded, kManagerEntry)));
    if (!entry) {
      FreeLibrary(loaded);
      return kEntryMissing;
    }
    // The library and its entry stay for the life of the process.
    if (library && library != loaded) FreeLibrary(library);
    library = loaded;
    gFeatureCall = entry;
  }
  return gFeatureCall(operation, argument, request, flags);
}

int EnsureFeatureInstalled(const char* feature) {
  if (!feature || !*feature) return 0;
  unsigned char request[kRequestSize] = {};
  std::memcpy(request, &kRequestWord, sizeof kRequestWord);
  std::strncpy(reinterpret_cast<char*>(request + kFeatureAt), feature, kFeatureMax);
  const LONG rc = InstallManagerCall(0, 0, request, kRequestFlags);
  if (rc == kFeaturePresent) {
    // A newly installed HTML import expert goes into the desktop's menus.
    if (std::strcmp(feature, "VN_Exp_HTMLimp") == 0)
      if (HWND desktop = AppGetDesktop()) SendMessageA(desktop, kHtmlImportInstalled, 0, 0);
    return 1;
  }
  if (rc == kManagerMissing)
    MessageBoxA(nullptr, "AppMgr Dll not found or wrong language version, please re-install Vandrel.", "Error", MB_OK);
  return 0;
}

const char* ExpertFeatureByKey(const char* key) {
  if (!key || !*key) return nullptr;
  for (const ExpertFeature& row : kExpertFeatures)
    if (strcasecmp(row.key, key) == 0) return row.feature;
  return nullptr;
}

int EnsureExpertInstalled(const char* key) {
  const char* feature = ExpertFeatureByKey(key);
  if (!feature) return 0;
  if (strcasecmp(feature, kAlwaysInstalled) == 0) return 1;
  return EnsureFeatureInstalled(feature);
}

int DSGNobjTypeFromExtension(const char* extension) {
  if (!extension || !*extension) return 0;
  if (*extension == '.') ++extension;
  // The type lists 7031 to 7041: the first whose list holds the whole extension.
  for (int type = 1; type <= 11; ++type) {
    char list[256] = {};
    loadString(7030u + unsigned(type), list, sizeof list);
    for (char* at = list; *at;) {
      while (*at == ' ') ++at;
      char* end = at;
      while (*end && *end != ' ') ++end;
      if (end > at && std::size_t(end - at) == std::strlen(extension) && strncasecmp(at, extension, std::size_t(end - at)) == 0)
        return type;
      at = end;
    }
  }
  return 0;
}

extern "C" OBJAPI HWND RunExpert(HWND desktop, const char* key, const char* file) {
  if (key && *key && !EnsureExpertInstalled(key)) return nullptr;
  std::string name = file && *file ? std::string(file) : std::string();
  if (name.empty() && key && *key) name = kelsys::kelExpertFile(key);
  if (name.empty()) return nullptr;
  const ObjFormsEngine* engine = formsEngine();
  if (!engine || !engine->runExpert) return nullptr;
  APInfo* app = AppGetInfo();
  if (app) OpenErrorStack(app);
  int type = DSGNobjTypeFromExtension(GetExtension(name.c_str()));
  if (!type) type = 1;
  HWND window = engine->runExpert(app && app->hwndDesktop ? app->hwndDesktop : desktop, name.c_str(), type);
  if (app) CloseErrorStack(app);
  return window;
}

int EnumExpertNames(ExpertNameProc callback, const char* kind, void* data) {
  if (!callback || !kind) return 0;
  const std::string key = kelsys::kelExpertKey(kind);
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  int rc = 1;
  char name[261];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::string path = key + "\\" + name;
    HKEY expert = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &expert) != ERROR_SUCCESS) {
      rc = 0;
      continue;
    }
    RegCloseKey(expert);
    if (callback(path.c_str(), data)) {
      rc = 0;
      break;
    }
    rc = 1;
  }
  RegCloseKey(k);
  return rc;
}

int DSGNextensions(int type, char* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  return loadString(7030u + unsigned(type), buffer, kExtensionListMax + 1);
}

char* NormalizeKeyToLocale(const char* kindOrKey, char* buffer) {
  if (!buffer) return buffer;
  const std::string key = kelsys::kelExpertKey(kindOrKey ? kindOrKey : "");
  std::snprintf(buffer, MAX_PATH, "%s", key.c_str());
  return buffer;
}

int GetExpert(const char* kindOrKey, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  char key[MAX_PATH];
  NormalizeKeyToLocale(kindOrKey, key);
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  DWORD type = 0, bytes = DWORD(size);
  const LONG rc = RegQueryValueExA(k, "File Name", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) {
    buffer[0] = 0;
    return 0;
  }
  buffer[size - 1] = 0;
  return buffer[0] ? 1 : 0;
}

int IsExpert(const char* kindOrKey) {
  char file[MAX_PATH];
  return GetExpert(kindOrKey, file, sizeof file);
}

namespace {
// Whether the file-name part of a catalogue entry matches one of the patterns (separated by
// ";" or blanks).
bool matchesOneOf(const char* name, const char* patterns) {
  if (!patterns) return false;
  const char* slash = std::strrchr(name, '\\');
  const char* file = slash ? slash + 1 : name;
  std::string pattern;
  for (const char* at = patterns;; ++at) {
    if (*at && *at != ';' && *at != ' ') {
      pattern.push_back(*at);
      continue;
    }
    if (!pattern.empty() && WildcardMatch(file, pattern.c_str())) return true;
    pattern.clear();
    if (!*at) return false;
  }
}
}  // namespace

int DSGNenumCatalog(HWND desktop, const char* patterns, DSGNcatalogProc callback, void* data) {
  if (!desktop || !callback) return 0;
  // The desktop frees the entry at the end of the walk; one stopped early is freed here.
  for (LRESULT at = SendMessageA(desktop, WM_ENUMPROJCAT, 0, 0); at; at = SendMessageA(desktop, WM_ENUMPROJCAT, 0, at)) {
    auto* entry = reinterpret_cast<ProjCatItem*>(at);
    entry->name[sizeof entry->name - 1] = 0;
    if (!matchesOneOf(entry->name, patterns)) continue;
    if (const int rc = callback(data, entry)) {
      fastfree(entry);
      return rc;
    }
  }
  return 0;
}

int DSGNenumFilenames(HWND desktop, const char* patterns, DSGNfileNameProc callback, void* data, int flags) {
  if (!desktop || !callback) return 0;
  struct Walk {
    DSGNfileNameProc callback;
    void* data;
    int flags;
    char folder[MAX_PATH];
  } walk{callback, data, flags, {}};
  SendMessageA(desktop, WM_GETPROP, 14, reinterpret_cast<LPARAM>(walk.folder));
  walk.folder[sizeof walk.folder - 1] = 0;
  const DSGNcatalogProc each = [](void* user, ProjCatItem* entry) {
    const auto* w = static_cast<const Walk*>(user);
    char name[MAX_PATH - 1];
    std::snprintf(name, sizeof name, "%s", entry->name);
    if (w->flags & 1) {
      const char* slash = std::strrchr(name, '\\');
      char* dot = std::strrchr(name, '.');
      const char* file = slash ? slash + 1 : name;
      if (dot && dot > file) *dot = 0;
    }
    if (w->flags & 2) {
      char stripped[MAX_PATH] = {};
      VNMstripPath(name, stripped, w->folder);
      std::snprintf(name, sizeof name, "%s", stripped);
    }
    return w->callback(w->data, name);
  };
  return DSGNenumCatalog(desktop, patterns, each, &walk);
}
