// Per-user provisioning at every normal start: the user's copies of the machine's configuration,
// of the toolbar and status-bar layout files and of the framework settings.
#include "provision.h"

#include <cctype>

#include "coresvc/dosfile.h"
#include "regkeys.h"
#include "regpath.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/registry.h"

namespace deskrun {

namespace {

// Answers an empty text for a missing key or value, for a type other than REG_SZ, and for a value
// longer than `limit` bytes, which makes the query fail instead of being cut.
std::string readString(HKEY root, const char* subKey, const char* value, DWORD limit) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char buffer[262] = {};
  DWORD size = limit < sizeof buffer - 1 ? limit : sizeof buffer - 1, type = 0;
  LONG rc = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return "";
  // Registry texts need not be stored with a terminator, so one is set after the bytes read.
  buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
  return buffer;
}

const char* const kProvisionedTrees[] = {"Software\\Tolvo\\Vandrel Varevur\\11.0",
                                         "Software\\Tolvo\\Vandrel Varevur\\11", "Software\\Tolvo\\Web Server"};

}  // namespace

std::string LanguageCode() {
  // Five bytes hold four characters and the terminator: "EN" fits, while a longer text fails to
  // read and falls back to "EN".
  std::string code = readString(HKEY_LOCAL_MACHINE, "Software\\Tolvo\\Stowage\\11", "PreferredLanguage", 5);
  return code.empty() ? "EN" : code;
}

std::string ConfigurationFolder() { return readString(HKEY_CURRENT_USER, kProductKey, "ConfigDir", 260); }

std::string ProductFolder() {
  // A null value name reads the default value of the key.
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

// For the kind "bars" and the language "EN" this gives "VDL_EN_RUN_bars.cfg".
std::string LayoutFileName(const char* kind) { return "VDL_" + LanguageCode() + "_RUN_" + kind + ".cfg"; }

void ProvisionUser(bool clean) {
  // This copy comes first because the steps below read their folders from the current user's keys,
  // which it may just have created. With `clean` set, it also replaces values the user already
  // has.
  for (const char* tree : kProvisionedTrees)
    CopyRegistryTree((std::string("HKEY_LOCAL_MACHINE\\") + tree).c_str(),
                     (std::string("HKEY_CURRENT_USER\\") + tree).c_str(), 1, 1, clean);

  std::string config = ConfigurationFolder();
  std::string bars = LayoutFileName("bars"), sbar = LayoutFileName("sbar");
  if (!config.empty()) {
    std::string target = config + "\\" + bars;
    WIN32_FIND_DATAA found;
    // The toolbar file alone decides for both: if it is missing, the two files are copied, over an
    // existing status-bar file as well.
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
        // CopyFileA carries the attributes over, so a read-only original would leave the user with
        // layout files that cannot be written.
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
  // The folders come from the registry; without either one there is nothing to copy from or to.
  if (fwFolder.empty() || local.empty()) return;
  std::string fw = fwFolder + "\\fw.ini";
  // An existing file is kept, so the user's own settings survive each later start.
  if (FileExists(fw.c_str())) return;
  if (CopyFileA((local + "\\frmwrk\\fwsetup\\fw.ini").c_str(), fw.c_str(), FALSE))
    SetFileAttributesA(fw.c_str(), FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE);
}

}  // namespace deskrun
