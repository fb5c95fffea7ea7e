// Start-up of the runtime service library in fresh processes: which resource library it
// loads for the user's language setting, and that it refuses to load without the
// resource library or without the file-selection template.
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testsupport/child.h"
#include "vrplat/hostpath.h"

namespace attach_test {

const char kInitKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\INIT";

void WriteLanguage(const char* language) {
  if (std::string(language) == "none") return;
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, kInitKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  DWORD value = strtoul(language, nullptr, 0);
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "LANGUAGE", 0, REG_DWORD, (const BYTE*)&value, sizeof(value)));
  RegCloseKey(key);
}

// The child: set the language, put the fixtures' resource libraries into the system folder
// (where a library the build does not ship is found by its bare name), load the library from
// the program folder, and tell what happened.
int RunChild(const char* language) {
  WriteLanguage(language);
  std::string system;
  std::error_code e;
  if (!vrplat::HostPathOf("C:\\WINDOWS\\SYSTEM32", system) || (std::filesystem::create_directories(system, e), e)) {
    printf("no system folder\n");
    return 2;
  }
  for (const char* name : {"VRRES0C.DLL", "VRRES0D.DLL"})
    std::filesystem::copy_file(std::string(VR_FIXTURE_DIR) + "/" + name, system + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, e);
  HMODULE library = LoadLibraryA("libcoresvc.so");
  if (!library) {
    printf("failed %u\n", static_cast<unsigned>(GetLastError()));
    return 0;
  }
  for (const char* name : {"VRRES09.DLL", "VRRES0C.DLL", "VRRES0D.DLL"})
    if (GetModuleHandleA(name)) printf("loaded %s\n", name);
  return 0;
}

struct Outcome {
  int status;
  std::string output;
};

// Runs a program with a fresh VANDREL_HOME and collects what it prints.
Outcome RunProgram(const std::string& program, const std::string& arg1, const std::string& arg2,
                   const std::string& home) {
  std::vector<std::string> argv{program, arg1};
  if (!arg2.empty()) argv.push_back(arg2);
  testsupport::ChildRun run = testsupport::RunProgram(argv, testsupport::EnvironmentWith({"VANDREL_HOME=" + home}));
  return {run.answer >= 128 ? -1 : run.answer, run.output};  // a signal that ended it is no exit code
}

std::string FreshHome() {
  char pattern[] = "/tmp/vr-attach-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "";
}

std::string Self() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return std::string(path, n > 0 ? n : 0);
}

Outcome Attach(const char* language) { return RunProgram(Self(), "--child", language, FreshHome()); }

TEST(LibraryAttach, WithoutLanguageLoadsTheEnglishResourceLibrary) {
  Outcome outcome = Attach("none");
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("loaded VRRES09.DLL\n", outcome.output);
}

TEST(LibraryAttach, LanguageTwelveAsksForVRRES0C) {
  Outcome outcome = Attach("12");
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("loaded VRRES0C.DLL\n", outcome.output);
}

TEST(LibraryAttach, FailsWithoutTheResourceLibrary) {
  Outcome outcome = Attach("0x7f");  // no VRRES7F.DLL anywhere
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("failed " + std::to_string(ERROR_DLL_INIT_FAILED) + "\n", outcome.output);
}

TEST(LibraryAttach, FailsWithoutTheSelectFileTemplate) {
  Outcome outcome = Attach("13");  // VRRES0D.DLL has strings only
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("failed " + std::to_string(ERROR_DLL_INIT_FAILED) + "\n", outcome.output);
}

TEST(LibraryAttach, AProgramThatImportsTheLibraryDoesNotStartWhenAttachFails) {
  std::string home = FreshHome();
  ASSERT_EQ(0, RunProgram(Self(), "--write-language", "0x7f", home).status);
  std::string program = Self();
  program = program.substr(0, program.rfind('/')) + "/coresvc_tests";
  Outcome outcome = RunProgram(program, "--gtest_list_tests", "", home);
  EXPECT_EQ(1, outcome.status);
  EXPECT_NE(std::string::npos, outcome.output.find("failed to initialise")) << outcome.output;
}

}  // namespace attach_test

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return attach_test::RunChild(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--write-language") {
    attach_test::WriteLanguage(argv[2]);
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
