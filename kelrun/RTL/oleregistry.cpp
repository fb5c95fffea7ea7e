// The OleAuto and Ole routines that read what the registry lists: the automation servers and
// controls, a server's keys, the classes of document servers, and a control file's own
// registration.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <strings.h>

#include "DB/keldb.h"
#include "RTL/oleautoargs.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dosfile.h"
#include "coresvc/resload.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "win32/oleauto.h"

namespace kroleauto {
using D = kelDatum;

// ---- what the registry lists --------------------------------------------------------------
// Whether a subkey's default value can be read (into `value` when given).
bool keyPresent(HKEY k, const char* sub, std::string* value = nullptr) {
  char text[260];
  LONG size = sizeof text;
  if (RegQueryValueA(k, sub, text, &size) != ERROR_SUCCESS) return false;
  text[sizeof text - 1] = 0;
  if (value) *value = text;
  return true;
}
// A class that counts as an automation server (or, controls only, as a control).
bool listedServer(HKEY k, bool controlsOnly) {
  if (keyPresent(k, "Control")) return true;
  if (controlsOnly || keyPresent(k, "Insertable")) return false;
  if (keyPresent(k, "LocalServer32") || keyPresent(k, "LocalServer")) return true;
  std::string file;
  if (keyPresent(k, "InProcServer32", &file)) return strcasecmp(file.c_str(), "OLE32.DLL") != 0;
  if (keyPresent(k, "InProcServer", &file)) return strcasecmp(file.c_str(), "OLE2.DLL") != 0;
  return false;
}
// Description -> program id of every listed class under HKEY_CLASSES_ROOT\CLSID.
int enumServers(bool controlsOnly, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  D* dyn = dynArgument(a[0]);
  kelDynEmpty(dyn);
  HKEY classes = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS)
    return storeLogical(result, false);
  bool stored = false;
  char name[260];
  for (DWORD i = 0; RegEnumKeyA(classes, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(classes, name, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) continue;
    std::string progId, description;
    if (keyPresent(k, "ProgId", &progId) && listedServer(k, controlsOnly)) {
      if (!keyPresent(k, nullptr, &description) || description.empty()) description = progId;
      storeText(dyn, description, progId);
      stored = true;
    }
    RegCloseKey(k);
  }
  RegCloseKey(classes);
  return storeLogical(result, stored);
}
int enumAutomationServers(int, kelDatum* const* a, kelDatum* result) { return enumServers(false, a, result); }
int enumControls(int, kelDatum* const* a, kelDatum* result) { return enumServers(true, a, result); }

// Every key below `path`, depth first, each before its own subkeys.
void keysBelow(const std::string& path, std::vector<std::string>& out, int depth = 0) {
  HKEY k = nullptr;
  if (depth > 32 || RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
  std::vector<std::string> subs;
  char name[260];
  for (DWORD i = 0; RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i) subs.push_back(path + "\\" + name);
  RegCloseKey(k);
  for (const std::string& s : subs) {
    out.push_back(s);
    keysBelow(s, out, depth + 1);
  }
}

// enumServerInfo(serverName, info): the class id and every key below the class by its name.
int enumServerInfo(int, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  char name[260];
  name[0] = 0;
  kelArgToString(a[0], name, sizeof name);
  D* dyn = dynArgument(a[1]);
  kelDynEmpty(dyn);
  WCHAR wide[260];
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 260) <= 0) wide[0] = 0;
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(wide, &clsid))) return storeLogical(result, false);
  WCHAR id[39];
  StringFromGUID2(clsid, id, 39);
  std::string idText;
  for (int i = 0; i < 38; ++i) idText += char(id[i]);
  storeText(dyn, "CLSID", idText);
  std::vector<std::string> paths;
  keysBelow("CLSID\\" + idText, paths);
  for (const std::string& path : paths) {
    std::string value;
    if (!keyPresent(HKEY_CLASSES_ROOT, path.c_str(), &value)) continue;
    const std::string last = path.substr(path.rfind('\\') + 1);
    // The toolbox picture lives in the server's module, which is not loaded to read it; no
    // picture is listed until the module's resources can be read without loading it.
    if (strcasecmp(last.c_str(), "ToolboxBitmap32") == 0) continue;
    storeText(dyn, last, value);
  }
  return storeLogical(result, true);
}

// registerControl(fileName) / unregisterControl(fileName): a control file's own registration.
// Only the control plug-ins of the program folder may register themselves; no file is loaded
// otherwise.
int registerControlFile(bool, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  char name[260];
  name[0] = 0;
  if (!kelArgToString(a[0], name, sizeof name)) return storeLogical(result, false);  // no text: nothing to register
  char path[260];
  std::strcpy(path, name);
  if (APInfo* app = AppGetInfo(); app && app->session) {
    char full[260] = "";
    if (VNMfullPathname(app->session, name, full) == 0 && full[0]) std::strcpy(path, full);
  }
  if (!FileExists(path)) {
    keldb::kelWarnCode(kelMsgClass, 35063, path);
  } else {
    // No control plug-in of ours registers itself: every file is refused without being run.
    char text[500] = "";
    APloadStringA(nullptr, 14252, text, sizeof text - 1);
    keldb::kelWarnCode(kelMsgClass, 34850, text);
  }
  keldb::kelMethodLeave();
  return storeLogical(result, false);
}
int registerControl(int, kelDatum* const* a, kelDatum* result) { return registerControlFile(true, a, result); }
int unregisterControl(int, kelDatum* const* a, kelDatum* result) { return registerControlFile(false, a, result); }

// ---- Ole values: the classes of document servers ---------------------------------------------------
// enumServerClassNames(classes): description -> class name of every class with an OLE
// document server (its protocol\StdFileEditing\server key); file extensions are skipped.
int oleEnumServerClassNames(int, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  storeLogical(result, false);
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, &root) != ERROR_SUCCESS) return 1;
  D* dyn = dynArgument(a[1]);
  kelDynEmpty(dyn);
  storeLogical(result, true);
  char name[256];
  for (DWORD i = 0; RegEnumKeyA(root, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    name[sizeof name - 1] = 0;
    if (name[0] == '.') continue;
    std::string description;
    if (!keyPresent(HKEY_CLASSES_ROOT, (std::string(name) + "\\protocol\\StdFileEditing\\server").c_str()) ||
        !keyPresent(HKEY_CLASSES_ROOT, name, &description) || description.empty())
      continue;
    storeText(dyn, description, name);
  }
  RegCloseKey(root);
  return 1;
}

const kelRoutineBinding kRegistryBindings[] = {
    {kelClassOleAuto, 5, "enumAutomationServers", &enumAutomationServers},
    {kelClassOleAuto, 6, "enumControls", &enumControls},
    {kelClassOleAuto, 7, "enumServerInfo", &enumServerInfo},
    {kelClassOleAuto, 15, "registerControl", &registerControl},
    {kelClassOleAuto, 16, "unregisterControl", &unregisterControl},
    {kelClassOle, 6, "enumServerClassNames", &oleEnumServerClassNames},
};
[[gnu::constructor]] void bindRegistry() {
  kelAddRoutineBindings(kRegistryBindings, int(sizeof kRegistryBindings / sizeof kRegistryBindings[0]));
}

}  // namespace kroleauto
