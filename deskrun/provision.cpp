// Per-user provisioning at every normal start: the user's copies of the machine's configuration,
// of the toolbar and status-bar layout files and of the framework settings.
#include "provision.h"

#include <cctype>

#include "coresvc/dosfile.h"
#include "regkeys.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/registry.h"

namespace deskrun {

namespace {

std::string readString(HKEY root, const char* subKey, const char* value, DWORD limit) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char buffer[262] = {};
  DWORD size = limit < sizeof buffer - 1 ? limit : sizeof buffer - 1, type = 0;
  LONG rc = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return "";
  buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
  return buffer;
}

const char* const kProvisionedTrees[] = {"Software\\Tolvo\\Vandrel Varevur\\11.0",
                                         "Software\\Tolvo\\Vandrel Varevur\\11", "Software\\Tolvo\\Web Server"};

}  // namespace

namespace {

std::string trimmed(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? "" : text.substr(b, e - b + 1);
}

bool rootKey(const std::string& name, HKEY& root) {
  static const struct {
    const char* name;
    HKEY key;
  } kRoots[] = {{"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                {"HKEY_USERS", HKEY_USERS}};
  for (const auto& r : kRoots)
    if (name == r.name) return root = r.key, true;
  return false;
}

bool containsNoCase(const std::string& text, const std::string& part) {
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  return upper(text).find(upper(part)) != std::string::npos;
}

}  // namespace

long CopyRegistryTree(const char* source, const char* destination, int recurse, int checkPaths, bool overwrite) {
  std::string from = trimmed(source ? source : ""), to = trimmed(destination ? destination : "");
  long bits = 0;
  if (containsNoCase(from, to)) bits |= 8;
  size_t fs = from.find('\\'), ts = to.find('\\');
  HKEY fromRoot = nullptr, toRoot = nullptr;
  std::string fromPath = fs == std::string::npos ? "" : from.substr(fs + 1);
  std::string toPath = ts == std::string::npos ? "" : to.substr(ts + 1);
  if (fs == std::string::npos || !rootKey(from.substr(0, fs), fromRoot) || fromPath.empty()) bits |= 4;
  if (ts == std::string::npos || !rootKey(to.substr(0, ts), toRoot) || toPath.empty()) bits |= 8;
  if (bits) return bits;
  HKEY in = nullptr, out = nullptr;
  if (RegOpenKeyExA(fromRoot, fromPath.c_str(), 0, KEY_READ, &in) != ERROR_SUCCESS) return 2;
  if (RegCreateKeyExA(toRoot, toPath.c_str(), 0, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr,
                      &out, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(in);
    return 1;
  }
  // Values: a missing or empty one of the user's is taken from the machine's (every one when
  // overwriting). Not built: folder tokens ("$PERSONAL$") in the copied texts stay as they
  // are until the special-folder resolver exists.
  for (DWORD i = 0;; i++) {
    char name[256];
    DWORD nameSize = sizeof name, type = 0, size = 0;
    if (RegEnumValueA(in, i, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::string data(size, '\0');
    nameSize = sizeof name;
    if (RegEnumValueA(in, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
      break;
    DWORD mineSize = 0;
    BYTE first = 0;
    LONG mine = RegQueryValueExA(out, name, nullptr, nullptr, nullptr, &mineSize);
    if (mine == ERROR_SUCCESS && mineSize == 1) {
      DWORD one = 1;
      RegQueryValueExA(out, name, nullptr, nullptr, &first, &one);
    }
    bool empty = mine != ERROR_SUCCESS || mineSize == 0 || (mineSize == 1 && first == 0);
    if (empty || overwrite) RegSetValueExA(out, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), size);
  }
  if (recurse)
    for (DWORD i = 0;; i++) {
      char name[256];
      DWORD nameSize = sizeof name;
      if (RegEnumKeyExA(in, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      bits |=
          CopyRegistryTree((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), recurse, checkPaths, overwrite);
    }
  RegCloseKey(in);
  RegCloseKey(out);
  return bits;
}

std::string LanguageCode() {
  std::string code = readString(HKEY_LOCAL_MACHINE, "Software\\Tolvo\\Stowage\\11", "PreferredLanguage", 5);
  return code.empty() ? "EN" : code;
}

std::string ConfigurationFolder() { return readString(HKEY_CURRENT_USER, kProductKey, "ConfigDir", 260); }

std::string ProductFolder() {
  return readString(HKEY_CURRENT_USER, (std::string(kConfigurationKey) + "\\VandrelDir").c_str(), nullptr, 260);
}

std::string HelpFilesLocation() {
  return readString(HKEY_LOCAL_MACHINE, "Software\\Tolvo\\Vandrel Varevur\\11\\Location of Help Files\\EN", nullptr,
                    260);
}

namespace {
bool helpAvailable = false;
}  // namespace

bool HelpAvailable() { return helpAvailable; }
void SetHelpAvailable(bool available) { helpAvailable = available; }

std::string LayoutFileName(const char* kind) { return "VDL_" + LanguageCode() + "_RUN_" + kind + ".cfg"; }

void ProvisionUser(bool clean) {
  for (const char* tree : kProvisionedTrees)
    CopyRegistryTree((std::string("HKEY_LOCAL_MACHINE\\") + tree).c_str(),
                     (std::string("HKEY_CURRENT_USER\\") + tree).c_str(), 1, 1, clean);

  std::string config = ConfigurationFolder();
  std::string bars = LayoutFileName("bars"), sbar = LayoutFileName("sbar");
  if (!config.empty()) {
    std::string target = config + "\\" + bars;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(target.c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      FindClose(find);  // the user has the layout: nothing is copied
    } else {
      std::string product = ProductFolder();
      std::string barsCopy = config + "\\" + bars, sbarCopy = config + "\\" + sbar;
      CopyFileA((product + "\\" + bars).c_str(), barsCopy.c_str(), FALSE);
      CopyFileA((product + "\\" + sbar).c_str(), sbarCopy.c_str(), FALSE);
      DWORD attributes = GetFileAttributesA(barsCopy.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES) {
        attributes &= ~FILE_ATTRIBUTE_READONLY;
        SetFileAttributesA(barsCopy.c_str(), attributes);
        SetFileAttributesA(sbarCopy.c_str(), attributes);
      }
    }
  }

  std::string fwFolder =
      readString(HKEY_CURRENT_USER, (std::string(kConfigurationKey) + "\\Framework").c_str(), "FWIni", 260);
  std::string local =
      readString(HKEY_CURRENT_USER, (std::string(kConfigurationKey) + "\\VandrelLocalDir").c_str(), nullptr, 260);
  if (fwFolder.empty() || local.empty()) return;
  std::string fw = fwFolder + "\\fw.ini";
  if (FileExists(fw.c_str())) return;
  if (CopyFileA((local + "\\frmwrk\\fwsetup\\fw.ini").c_str(), fw.c_str(), FALSE))
    SetFileAttributesA(fw.c_str(), FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE);
}

}  // namespace deskrun
