// The one-shot verbs and the whole handling of the command line.
#include "verbs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "regkeys.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"
#include "win32/registry.h"

namespace verbs_test {

std::string readValue(const std::string& subKey, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char buffer[512] = {};
  DWORD size = sizeof buffer - 1, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return "<none>";
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(buffer));
  return buffer;
}

std::string testModule(const char* name) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  std::string host = self;
  return vrplat::DosPathOf(host.substr(0, host.rfind('/')) + "/deskrun_modules/" + name);
}

TEST(Verbs, TransferOfTheOldSettingsFile) {
  CreateDirectoryA("C:\\WINDOWS", nullptr);
  std::string host;
  ASSERT_TRUE(vrplat::HostPathOf("C:\\WINDOWS\\VNWWIN.INI", host));
  std::ofstream(host) << "[Desktop]\nTitle=Old\nBackground=blue.bmp\nbitmapbuttons=1\n[Properties]\nSaveOnExit=True\n";
  HKEY stale = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(deskrun::kDesktopKey) + "\\Stale\\Deeper").c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &stale, nullptr);
  RegCloseKey(stale);
  deskrun::TransferOldSettings();
  std::string desk = deskrun::kDesktopKey;
  EXPECT_EQ("blue.bmp", readValue(desk + "\\Desktop", "Background"));
  EXPECT_EQ("<none>", readValue(desk + "\\Desktop", "Title"));
  EXPECT_EQ("<none>", readValue(desk + "\\Desktop", "bitmapbuttons"));
  EXPECT_EQ("True", readValue(desk + "\\Properties", "SaveOnExit"));
  EXPECT_EQ("<no key>", readValue(desk + "\\Stale", nullptr)) << "the old tree is deleted first";
}

TEST(Verbs, AddInRegistration) {
  std::string addin = testModule("VNRABC32.DLL");
  EXPECT_EQ(4, deskrun::RegisterAddInVerb("C:\\no such addin.dll"));
  EXPECT_EQ(3, deskrun::RegisterAddInVerb(testModule("VNRBAD32.DLL")));
  EXPECT_EQ(0, deskrun::RegisterAddInVerb(addin));
  std::string key = std::string(deskrun::kProductKey) + "\\AddIns";
  EXPECT_EQ("1", readValue(key, "Count"));
  EXPECT_EQ(addin, readValue(key, "1"));
  EXPECT_EQ(1, deskrun::RegisterAddInVerb(addin)) << "already listed";
  EXPECT_EQ("1", readValue(key, "Count"));
  EXPECT_TRUE(deskrun::RunDatabaseVerbs({"-addin"}));
  for (std::vector<std::string> verb : {std::vector<std::string>{"-Alias", "A", "PATH:C:\\x"},
                                        std::vector<std::string>{"-ALIAS", "A", "PATH:C:\\x", "STANDARD"}}) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(deskrun::RunDatabaseVerbs(verb));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("-ALIAS is not built yet"))
        << "the verb says that no alias was added";
  }
  EXPECT_FALSE(deskrun::RunDatabaseVerbs({"x.fsl", "-ALIAS"})) << "only as the first argument";
}

TEST(Verbs, NormalStartParsesAfterProvisioning) {
  deskrun::StartupOptions options;
  deskrun::CommandLineOutcome outcome;
  HANDLE mapping = nullptr;
  ASSERT_TRUE(deskrun::HandleCommandLine({"-WC:\\work", "a.fsl", "$FW"}, 1, options, &mapping, outcome));
  EXPECT_EQ("C:\\work", options.workingDirectory);
  EXPECT_EQ(std::vector<std::string>{"a.fsl"}, options.documents);
  EXPECT_EQ(1, options.showCommand) << "the process's show command";
  EXPECT_TRUE(outcome.frameworkMode);
  EXPECT_FALSE(outcome.handedOver || outcome.verbRan || outcome.earlyFailure);
  if (mapping) CloseHandle(mapping);

  deskrun::StartupOptions untouched;
  EXPECT_FALSE(deskrun::HandleCommandLine({"/TRANSFERINI"}, 1, untouched, &mapping, outcome));
  EXPECT_TRUE(outcome.verbRan);
  EXPECT_EQ(nullptr, mapping);
}

}  // namespace verbs_test
