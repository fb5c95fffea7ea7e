// Per-user provisioning: the layout files and the framework settings file.
#include "provision.h"
#include "regpath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "regkeys.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"
#include "win32/registry.h"

namespace provision_test {

// Opens the key or creates it with its parents, always under the current user. A null name means
// the key's default value, and the size counts the terminating zero, which belongs to the data of
// a REG_SZ value.
void setString(const std::string& subKey, const char* name, const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(key);
}

// The standard streams need a path of the host system, so the DOS path is translated first. The
// unnamed stream closes at the end of its statement, which puts the text on disk before the next
// call looks for it.
void write(const char* dos, const char* text) {
  std::string host;
  ASSERT_TRUE(vrplat::HostPathOf(dos, host));
  std::ofstream(host) << text;
}

// A file that is missing reads as an empty text, so the tests ask GetFileAttributesA where absence
// itself is the point.
std::string read(const char* dos) {
  std::string host;
  vrplat::HostPathOf(dos, host);
  std::ifstream f(host);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(Provisioning, LayoutFilesAreCopiedOnlyWhenTheToolbarFileIsMissing) {
  for (const char* d :
       {"C:\\cfg", "C:\\product", "C:\\fw", "C:\\local", "C:\\local\\frmwrk", "C:\\local\\frmwrk\\fwsetup"})
    CreateDirectoryA(d, nullptr);
  write("C:\\product\\VDL_EN_RUN_bars.cfg", "bars");
  write("C:\\product\\VDL_EN_RUN_sbar.cfg", "sbar");
  // A file copy normally takes the read-only attribute along. The expectation below wants it
  // cleared, since the user's layout has to remain writable.
  SetFileAttributesA("C:\\product\\VDL_EN_RUN_bars.cfg", FILE_ATTRIBUTE_READONLY);
  // ConfigDir is where the layout files go, and the default value of VandrelDir is where they come
  // from.
  setString(deskrun::kProductKey, "ConfigDir", "C:\\cfg");
  setString(std::string(deskrun::kConfigurationKey) + "\\VandrelDir", nullptr, "C:\\product");
  EXPECT_EQ("VDL_EN_RUN_bars.cfg", deskrun::LayoutFileName("bars"));

  deskrun::ProvisionUser(false);
  EXPECT_EQ("bars", read("C:\\cfg\\VDL_EN_RUN_bars.cfg"));
  EXPECT_EQ("sbar", read("C:\\cfg\\VDL_EN_RUN_sbar.cfg"));
  EXPECT_EQ(0u, GetFileAttributesA("C:\\cfg\\VDL_EN_RUN_bars.cfg") & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\fw\\fw.ini")) << "no FWIni value: no fw.ini";

  // The user's own layout stays, even with the status-bar file missing.
  write("C:\\cfg\\VDL_EN_RUN_bars.cfg", "mine");
  DeleteFileA("C:\\cfg\\VDL_EN_RUN_sbar.cfg");
  write("C:\\local\\frmwrk\\fwsetup\\fw.ini", "[fw]");
  // FWIni names the folder that receives fw.ini, while the default value of VandrelLocalDir is the
  // root above frmwrk\fwsetup, where it is taken from. Neither was set for the first call, so that
  // one made no fw.ini.
  setString(std::string(deskrun::kConfigurationKey) + "\\Framework", "FWIni", "C:\\fw");
  setString(std::string(deskrun::kConfigurationKey) + "\\VandrelLocalDir", nullptr, "C:\\local");
  deskrun::ProvisionUser(false);
  EXPECT_EQ("mine", read("C:\\cfg\\VDL_EN_RUN_bars.cfg"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\cfg\\VDL_EN_RUN_sbar.cfg"));
  EXPECT_EQ("[fw]", read("C:\\fw\\fw.ini"));
  write("C:\\fw\\fw.ini", "edited");
  deskrun::ProvisionUser(false);
  EXPECT_EQ("edited", read("C:\\fw\\fw.ini")) << "an existing fw.ini is kept";
}

std::string machineOrUserValue(HKEY root, const char* subKey, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char buffer[64] = {};
  DWORD size = sizeof buffer - 1, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buffer) : "<none>";
}

// Writes the source side of the copy, under the local machine, where setString writes the user's
// side.
void setMachineString(const char* subKey, const char* name, const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(key);
}

// Each value covers one case: Port is held by both sides, Root by the machine only, Empty by the
// user as an empty text, and the Mime subkey shows that the copy descends into the tree.
TEST(Provisioning, TheMachinesTreesAreCopiedToTheUserWithoutOverwritingTheUsersValues) {
  const char* tree = "Software\\Tolvo\\Web Server";
  setMachineString(tree, "Port", "8080");
  setMachineString(tree, "Root", "C:\\www");
  setMachineString("Software\\Tolvo\\Web Server\\Mime", "htm", "text/html");
  setString(tree, "Port", "9090");
  // Stores a single byte, the terminating zero. That does not count as a value of the user's, so
  // the machine's "filled" replaces it.
  setString(tree, "Empty", "");
  setMachineString(tree, "Empty", "filled");
  deskrun::ProvisionUser(false);
  EXPECT_EQ("9090", machineOrUserValue(HKEY_CURRENT_USER, tree, "Port")) << "the user's own value stays";
  EXPECT_EQ("C:\\www", machineOrUserValue(HKEY_CURRENT_USER, tree, "Root"));
  EXPECT_EQ("filled", machineOrUserValue(HKEY_CURRENT_USER, tree, "Empty")) << "an empty value is taken as missing";
  EXPECT_EQ("text/html", machineOrUserValue(HKEY_CURRENT_USER, "Software\\Tolvo\\Web Server\\Mime", "htm"));
  deskrun::ProvisionUser(true);  // the clean copy takes the machine's values
  EXPECT_EQ("8080", machineOrUserValue(HKEY_CURRENT_USER, tree, "Port"));

  // The failure bits: bad paths, a copy into itself, a missing source.
  EXPECT_EQ(8, deskrun::CopyRegistryTree("HKEY_CURRENT_USER\\A\\B", "HKEY_CURRENT_USER\\A", 1, 1, false));
  EXPECT_EQ(8, deskrun::CopyRegistryTree("HKEY_CURRENT_USER\\A", "HKEY_CURRENT_USER\\A", 1, 1, false));
  EXPECT_EQ(4, deskrun::CopyRegistryTree("HKEY_NOWHERE\\A", "HKEY_CURRENT_USER\\B", 1, 1, false));
  EXPECT_EQ(8, deskrun::CopyRegistryTree("HKEY_CURRENT_USER\\A", "HKEY_CURRENT_USER", 1, 1, false));
  EXPECT_EQ(2, deskrun::CopyRegistryTree("HKEY_LOCAL_MACHINE\\No\\Such", "HKEY_CURRENT_USER\\Copy", 1, 1, false));
}

}  // namespace provision_test
