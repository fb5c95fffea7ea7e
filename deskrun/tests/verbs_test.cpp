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
#include "zqe/zqe.h"

namespace verbs_test {

std::string readValue(const std::string& subKey, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char buffer[512] = {};
  // One byte less than the buffer is offered, so the zero fill always leaves a terminator, even
  // for a string stored without one.
  DWORD size = sizeof buffer - 1, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return "<none>";
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(buffer));
  return buffer;
}

// Builds the DOS path of a module in the deskrun_modules folder beside the test executable, so the
// result doesn't depend on the current directory. readlink writes no terminator, hence the
// explicit one; a failed call gives an empty path.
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
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // disk before the transfer reads it.
  std::ofstream(host) << "[Desktop]\nTitle=Old\nBackground=blue.bmp\nbitmapbuttons=1\n[Properties]\nSaveOnExit=True\n";
  HKEY stale = nullptr;
  // Two levels deep, because the delete has to remove a key that has subkeys of its own.
  RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(deskrun::kDesktopKey) + "\\Stale\\Deeper").c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &stale, nullptr);
  RegCloseKey(stale);
  deskrun::TransferOldSettings();
  std::string desk = deskrun::kDesktopKey;
  EXPECT_EQ("blue.bmp", readValue(desk + "\\Desktop", "Background"));
  // Title and bitmapbuttons stand in the same section as Background but must not be carried over.
  EXPECT_EQ("<none>", readValue(desk + "\\Desktop", "Title"));
  EXPECT_EQ("<none>", readValue(desk + "\\Desktop", "bitmapbuttons"));
  EXPECT_EQ("True", readValue(desk + "\\Properties", "SaveOnExit"));
  EXPECT_EQ("<no key>", readValue(desk + "\\Stale", nullptr)) << "the old tree is deleted first";
}

TEST(Verbs, AddInRegistration) {
  std::string addin = testModule("VNRABC32.DLL");
  // The results are told apart by number: 4 for a file that does not exist, 3 for the VNRBAD32.DLL
  // module, 0 for a new entry and 1 for a repeated one. The two failures come first, so the Count
  // of 1 below also shows that they listed nothing.
  EXPECT_EQ(4, deskrun::RegisterAddInVerb("C:\\no such addin.dll"));
  EXPECT_EQ(3, deskrun::RegisterAddInVerb(testModule("VNRBAD32.DLL")));
  EXPECT_EQ(0, deskrun::RegisterAddInVerb(addin));
  std::string key = std::string(deskrun::kProductKey) + "\\AddIns";
  EXPECT_EQ("1", readValue(key, "Count"));
  EXPECT_EQ(addin, readValue(key, "1"));
  EXPECT_EQ(1, deskrun::RegisterAddInVerb(addin)) << "already listed";
  EXPECT_EQ("1", readValue(key, "Count"));
  // True means that the arguments were taken as a verb, not that it succeeded: here the path is
  // missing.
  EXPECT_TRUE(deskrun::RunDatabaseVerbs({"-addin"}));
  EXPECT_FALSE(deskrun::RunDatabaseVerbs({"x.fsl", "-ALIAS"})) << "only as the first argument";
}

// The values of a node of the engine's saved configuration, "NAME=value" each; empty when the
// node is missing.
std::vector<std::string> ConfiguredValues(const char* alias, const char* node) {
  std::vector<std::string> out;
  // Each call starts and ends the engine itself, so it sees what was saved and not what an earlier
  // session held in memory. The failure text matches no expected list, not even an empty one.
  if (ZqeInit(nullptr) != ZQE_OK) return {"<no engine>"};
  char path[262] = {};
  ZqeCfgBuildPath(0, "DATABASES", alias, node, path);
  WORD count = 0;
  ZqeFieldDesc descs[40];
  // Room for 40 values of 128 bytes. Each value is found through its descriptor's offset, and the
  // loop below stops at 40 even if the count is higher.
  BYTE values[40 * 128];
  if (ZqeCfgGetValues(0, path, &count, descs, values) == ZQE_OK)
    for (WORD i = 0; i < count && i < 40; i++)
      out.push_back(std::string(descs[i].name) + "=" + reinterpret_cast<const char*>(values + descs[i].offset));
  ZqeExit();
  return out;
}

// -ALIAS adds a persistent alias to the engine's saved configuration, which every later start
// of the engine reads: a standard one for the driver types VANDREL and DBASE (the folder as a
// PATH pair or alone), one of a listed driver with its parameters; an unlisted driver type,
// missing arguments or a name already taken add or change nothing.
TEST(Verbs, TheAliasVerbAddsAPersistentAlias) {
  using V = std::vector<std::string>;
  // The order matters: the last case repeats SALES and needs the second to have added it, and its
  // PATH must still be C:\SALES. For REMOTE, the semicolon separates the parameters and the colon
  // each name from its value, so "USER NAME:sam" ends up in DB OPEN as "USER NAME=sam".
  const struct {
    V verb;
    const char* alias;
    V info, open;
    bool refused;
  } cases[] = {
      {{"-Alias", "SHORT", "PATH:C:\\x"}, "SHORT", {}, {}, true},
      {{"-ALIAS", "SALES", "PATH:C:\\SALES", "vandrel"}, "SALES", {"TYPE=STANDARD", "PATH=C:\\SALES"}, {}, false},
      {{"-ALIAS", "FOLDER", "C:\\DATA", "DBASE"}, "FOLDER", {"TYPE=STANDARD", "PATH=C:\\DATA"}, {}, false},
      {{"-alias", "REMOTE", "SERVER NAME:db.example;USER NAME:sam", "pgsql"},
       "REMOTE",
       {"TYPE=PGSQL", "PATH="},
       {"SERVER NAME=db.example", "USER NAME=sam"},
       false},
      {{"-ALIAS", "NOPE", "PATH:C:\\x", "ORACLE"}, "NOPE", {}, {}, true},
      {{"-ALIAS", "SALES", "PATH:C:\\OTHER", "VANDREL"}, "SALES", {"TYPE=STANDARD", "PATH=C:\\SALES"}, {}, true},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    // The verb returns true for refused aliases too, so a refusal can be recognised only by the
    // message captured from stderr.
    EXPECT_TRUE(deskrun::RunDatabaseVerbs(c.verb));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.info, ConfiguredValues(c.alias, "DB INFO")) << c.verb[1] << " " << said;
    EXPECT_EQ(c.open, ConfiguredValues(c.alias, "DB OPEN")) << c.verb[1];
    EXPECT_EQ(c.refused, said.find("not added") != std::string::npos || said.find("needs") != std::string::npos)
        << said;
  }
  // The saved configuration is the test home's: the aliases leave it again.
  ASSERT_EQ(ZQE_OK, ZqeInit(nullptr));
  // Only the three aliases that were added are dropped; SHORT and NOPE never got a node.
  for (const char* alias : {"SALES", "FOLDER", "REMOTE"}) {
    char path[262] = {};
    ZqeCfgBuildPath(0, "DATABASES", alias, nullptr, path);
    EXPECT_EQ(ZQE_OK, ZqeCfgDropNode(0, path)) << alias;
  }
  // The drops are saved as well, since later engine starts read the saved configuration.
  EXPECT_EQ(ZQE_OK, ZqeSaveConfigFile(0, nullptr, 1));
  ZqeExit();
}

TEST(Verbs, NormalStartParsesAfterProvisioning) {
  deskrun::StartupOptions options;
  deskrun::CommandLineOutcome outcome;
  HANDLE mapping = nullptr;
  // The mapping handle comes back through the pointer and is the caller's to close, as done below
  // when there is one. $FW sets the framework mode and is not counted as a document.
  ASSERT_TRUE(deskrun::HandleCommandLine({"-WC:\\work", "a.fsl", "$FW"}, 1, options, &mapping, outcome));
  EXPECT_EQ("C:\\work", options.workingDirectory);
  EXPECT_EQ(std::vector<std::string>{"a.fsl"}, options.documents);
  EXPECT_EQ(1, options.showCommand) << "the process's show command";
  EXPECT_TRUE(outcome.frameworkMode);
  EXPECT_FALSE(outcome.handedOver || outcome.verbRan || outcome.earlyFailure);
  if (mapping) CloseHandle(mapping);

  deskrun::StartupOptions untouched;
  // False tells the caller not to go on with a normal start, because the verb has already done the
  // work. The variable was not cleared after the close above, so the null expected below has to
  // hold after this call too.
  EXPECT_FALSE(deskrun::HandleCommandLine({"/TRANSFERINI"}, 1, untouched, &mapping, outcome));
  EXPECT_TRUE(outcome.verbRan);
  EXPECT_EQ(nullptr, mapping);
}

}  // namespace verbs_test
