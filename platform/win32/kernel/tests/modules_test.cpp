// The module loader over the fixture libraries VRTESTMOD.DLL and VRFAILMOD.DLL of the
// program folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"
#include "win32/module.h"
#include "win32/sysinfo.h"

namespace modules_test {

// Calls through this type must use the same calling convention as the fixture's exports, so WINAPI
// has to stay in step with them.
typedef int(WINAPI* BinaryProc)(int, int);

// Builds a host path with a forward slash, for dlopen, stat and std::filesystem. Tests that hand a
// full path to the loader build a DOS path with DosPathOf instead.
std::string FixturePath(const char* file) { return std::string(vrplat::ProgramFolder()) + "/" + file; }

// Formats only the pointer's value, so a handle can still be printed after its module is unloaded.
// The text has to match how the fixture's entry prints its own handle.
std::string Hex(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// The step through void (*)() is the usual neutral type for converting between unrelated function
// pointers. A null stays null, so callers can check the converted result.
BinaryProc AsBinary(FARPROC proc) { return reinterpret_cast<BinaryProc>(reinterpret_cast<void (*)()>(proc)); }

// rfind with position 0 can match only at the start of a line, so this is a prefix test that
// doesn't search the rest of the line.
int CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

class ModulesTest : public ::testing::Test {
 protected:
  // Taking the debug output also empties it. Tests compare the whole list of lines, so a line left
  // by an earlier test would make them fail.
  void SetUp() override { vrplat::TakeDebugOutput(); }
};

TEST_F(ModulesTest, LoadsByNameWithoutCaseOrExtensionAndRunsTheEntry) {
  HMODULE module = LoadLibraryA("vrtestmod");
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(GetModuleHandleA("VRTESTMOD.DLL"), module);
  EXPECT_EQ(GetModuleHandleA("VrTestMod"), module);
  EXPECT_EQ(vrplat::ModuleOfAddress(reinterpret_cast<const void*>(GetProcAddress(module, "VrTestAdd"))), module);
  // Comparing the whole vector proves that the entry ran exactly once, and that the handle it was
  // given is the one LoadLibraryA returned.
  EXPECT_EQ(vrplat::TakeDebugOutput(), std::vector<std::string>{"VRTESTMOD attach " + Hex(module) + " dynamic"});

  ASSERT_TRUE(FreeLibrary(module));
  EXPECT_EQ(vrplat::TakeDebugOutput(), std::vector<std::string>{"VRTESTMOD detach " + Hex(module) + " dynamic"});
  // Clearing the last error first ensures that the code checked below was set by this call and
  // isn't a leftover.
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleA("VRTESTMOD.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModulesTest, LoadsByDosPathMatchedWithoutCase) {
  std::string dosPath = vrplat::DosPathOf(vrplat::ProgramFolder()) + "\\vrtestmod.dll";
  HMODULE module = LoadLibraryA(dosPath.c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(GetModuleHandleA("vrtestmod.dll"), module);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModulesTest, ProceduresByNameAndOrdinalAreTheModulesOwn) {
  HMODULE module = LoadLibraryA("VRTESTMOD.DLL");
  ASSERT_NE(module, nullptr);

  auto add = AsBinary(GetProcAddress(module, "VrTestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  // MAKEINTRESOURCE puts the ordinal in the pointer's low word with the rest zero, which is how
  // GetProcAddress tells an ordinal from the address of a name.
  auto byOrdinal1 = AsBinary(GetProcAddress(module, MAKEINTRESOURCE(1)));
  auto byOrdinal7 = AsBinary(GetProcAddress(module, MAKEINTRESOURCE(7)));
  EXPECT_EQ(byOrdinal1, add);
  ASSERT_NE(byOrdinal7, nullptr);
  // 3 and 4 give 12 here, where VrTestAdd would give 7, so ordinal 7 is shown to reach a different
  // function.
  EXPECT_EQ(byOrdinal7(3, 4), 12);

  // Missing names and ordinals, and names that only a library it depends on exports.
  const LPCSTR missingNames[] = {"VrTestSub", MAKEINTRESOURCE(2), MAKEINTRESOURCE(0), "OutputDebugStringA",
                                 "GetLastError"};
  // A plain dlsym on a library handle also searches the library's dependencies, so the last two
  // names would be found that way. The loader has to reject symbols that live outside the module
  // itself.
  for (LPCSTR missing : missingNames) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, missing), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }

  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(vrplat::ModuleResourceData(module, &data, &size));
  ASSERT_EQ(size, 4u);
  // The bytes are read while the module is still loaded, and only after the size check has shown
  // that four of them are there.
  EXPECT_EQ(std::vector<BYTE>(data, data + size), (std::vector<BYTE>{'V', 'R', 1, 2}));
  // The kernel itself has no resource block (the symbols of others do not count).
  EXPECT_FALSE(
      vrplat::ModuleResourceData(vrplat::ModuleOfAddress(reinterpret_cast<const void*>(&GetLastError)), &data, &size));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModulesTest, ReferenceCountsKeepTheModuleUntilTheLastFree) {
  HMODULE first = LoadLibraryA("VRTESTMOD.DLL");
  // The second load spells the module as a full DOS path, yet must reach the same entry: the count
  // goes to 2 and attach isn't run again.
  HMODULE second = LoadLibraryA((vrplat::DosPathOf(vrplat::ProgramFolder()) + "\\VRTESTMOD.DLL").c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(CountStartingWith(vrplat::TakeDebugOutput(), "VRTESTMOD attach"), 1);

  // The count goes from 2 to 1, so no detach line may appear and the name must still resolve.
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(vrplat::TakeDebugOutput().empty());
  EXPECT_EQ(GetModuleHandleA("VRTESTMOD"), first);

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(CountStartingWith(vrplat::TakeDebugOutput(), "VRTESTMOD detach"), 1);
  EXPECT_EQ(GetModuleHandleA("VRTESTMOD"), nullptr);
  // RTLD_NOLOAD returns a handle only for a library that is already resident, so null shows that
  // the host's loader has let go of it too, not just the module table.
  EXPECT_EQ(dlopen(FixturePath("VRTESTMOD.DLL").c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);

  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModulesTest, FailingEntryFailsTheLoadAndLeavesNothingLoaded) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("VrFailMod"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // The entry ran once for attach (again on the second attempt: the library was really
    // unloaded) and never for detach.
    EXPECT_EQ(vrplat::TakeDebugOutput(), std::vector<std::string>{"VRFAILMOD attach"});
    EXPECT_EQ(GetModuleHandleA("VRFAILMOD.DLL"), nullptr);
    EXPECT_EQ(dlopen(FixturePath("VRFAILMOD.DLL").c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
  }
}

TEST_F(ModulesTest, FailingEntryOfALibraryLoadedAtStartEndsTheProgram) {
  std::string path = FixturePath("VRFAILMOD.DLL");
  // EXPECT_EXIT runs the statement in a child process, so the exit doesn't end the test run.
  // Calling dlopen directly bypasses LoadLibraryA, which would have reported the failure as an
  // error code. The message is a regular expression matched against stderr, hence the escaped dot.
  EXPECT_EXIT(dlopen(path.c_str(), RTLD_NOW), ::testing::ExitedWithCode(1),
              "VRFAILMOD\\.DLL: the library failed to initialise");
}

TEST_F(ModulesTest, ModuleFileNameIsTheDosPathAndTruncatesAsWindows) {
  HMODULE module = LoadLibraryA("VRTESTMOD.DLL");
  ASSERT_NE(module, nullptr);
  char full[MAX_PATH];
  DWORD length = GetModuleFileNameA(module, full, sizeof full);
  ASSERT_GT(length, 0u);
  std::string name(full);
  ASSERT_EQ(name.size(), length);
  // 14 is the backslash plus the 13 characters of VRTESTMOD.DLL.
  EXPECT_EQ(name.substr(name.size() - 14), "\\VRTESTMOD.DLL");
  std::string host;
  ASSERT_TRUE(vrplat::HostPathOf(full, host));
  // equivalent compares the files themselves rather than the text, so the two paths may be spelled
  // differently.
  EXPECT_TRUE(std::filesystem::equivalent(host, FixturePath("VRTESTMOD.DLL")));

  struct Case {
    DWORD size;
    DWORD result;
    std::string text;
    DWORD error;
  };
  // The returned length leaves out the terminator, so the name fits only from length + 1 upwards.
  // A smaller buffer gets size - 1 characters and a terminator, and the result is the size itself:
  // size 5 holds 4 characters and returns 5, size 1 holds just the terminator.
  const Case cases[] = {
      {length + 1, length, name, 0},
      {length, length, name.substr(0, length - 1), ERROR_INSUFFICIENT_BUFFER},
      {5, 5, name.substr(0, 4), ERROR_INSUFFICIENT_BUFFER},
      {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    // The extra byte past the size passed in is a guard; it must still be 'x' after the call.
    std::vector<char> buffer(c.size + 1, 'x');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(module, buffer.data(), c.size), c.result) << c.size;
    EXPECT_EQ(std::string(buffer.data()), c.text) << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer, size " << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.size;
  }
  // With size 0 there is no room even for a terminator, so nothing may be written and the result
  // is 0.
  char untouched = 'x';
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(module, &untouched, 0), 0u);
  EXPECT_EQ(untouched, 'x');
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(FreeLibrary(module));

  // The program itself, and a handle that is no module.
  ASSERT_GT(GetModuleFileNameA(nullptr, full, sizeof full), 0u);
  // This is the file name of the test executable; renaming that target breaks this check and the
  // GetModuleHandleA lookup by the same name.
  EXPECT_TRUE(std::string(full).ends_with("\\winkernel_tests")) << full;
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(&untouched), full, sizeof full), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModulesTest, MissingOrBrokenModulesAreReported) {
  // A file that is no library, found through the system folder.
  std::string junk;
  ASSERT_TRUE(vrplat::HostPathOf("C:\\WINDOWS\\SYSTEM32\\VRJUNK.DLL", junk));
  std::filesystem::create_directories(std::filesystem::path(junk).parent_path());
  // The temporary stream closes at the end of the statement, so the text is on disk before any
  // load looks for the file.
  std::ofstream(junk) << "not a library";

  struct Case {
    const char* name;
    DWORD error;
  };
  // The last case differs from the others because its file exists: the search succeeds and opening
  // it fails, which must be reported as a bad format and not as a missing module.
  const Case cases[] = {
      {"VRNOSUCH.DLL", ERROR_MOD_NOT_FOUND},
      {"vrnosuch", ERROR_MOD_NOT_FOUND},
      {"C:\\NOWHERE\\VRTESTMOD.DLL", ERROR_MOD_NOT_FOUND},
      {"VRTESTMOD.", ERROR_MOD_NOT_FOUND},  // the dot says: no extension, none appended
      {"", ERROR_MOD_NOT_FOUND},
      {"vrjunk", ERROR_BAD_EXE_FORMAT},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.name), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleA("VRNOSUCH"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  int notAModule = 0;
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&notAModule), "VrTestAdd"), nullptr);
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&notAModule)));
  std::filesystem::remove(junk);
}

TEST_F(ModulesTest, SystemLibraryNamesStandForThePlatformAreas) {
  // The expected handle comes from the address of a linked-in function, so it doesn't depend on
  // the name lookup being tested.
  HMODULE kernel = vrplat::ModuleOfAddress(reinterpret_cast<const void*>(&GetLastError));
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(GetModuleHandleA("kernel32"), kernel);
  EXPECT_EQ(GetModuleHandleA("KERNEL32.DLL"), kernel);
  HMODULE loaded = LoadLibraryA("Kernel32.dll");
  EXPECT_EQ(loaded, kernel);
  EXPECT_EQ(GetProcAddress(loaded, "GetLastError"),
            reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetLastError)));
  EXPECT_TRUE(FreeLibrary(loaded));
  EXPECT_EQ(GetModuleHandleA("KERNEL32.DLL"), kernel);  // linked in: stays

  // The program: its own handle, file and folder.
  static int inProgram = 0;
  EXPECT_EQ(GetModuleHandleA(nullptr), vrplat::ModuleOfAddress(&inProgram));
  EXPECT_EQ(GetModuleHandleA("winkernel_tests"), GetModuleHandleA(nullptr));
  struct stat st;
  EXPECT_EQ(stat(FixturePath("VRTESTMOD.DLL").c_str(), &st), 0) << vrplat::ProgramFolder();
}

// A library planted in the current folder under a bare name is never loaded (its entry would run
// at once); the same file in the system folder is found there, and a path that names the current
// folder on purpose still loads it.
TEST_F(ModulesTest, ABareNameIsNeverLoadedFromTheCurrentFolder) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("vrplant-" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::copy_file(FixturePath("VRTESTMOD.DLL"), folder / "VRPLANTED.DLL", fs::copy_options::overwrite_existing);
  // The current folder of the host and of the layer both.
  const fs::path before = fs::current_path();
  char dosBefore[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, dosBefore);
  fs::current_path(folder);
  ASSERT_TRUE(SetCurrentDirectoryA(vrplat::DosPathOf(folder.string()).c_str()));
  // Emptied here so that the check after the loop speaks only for the two bare-name loads.
  vrplat::TakeDebugOutput();
  for (const char* name : {"VRPLANTED.DLL", "vrplanted"}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
  }
  EXPECT_TRUE(vrplat::TakeDebugOutput().empty()) << "the planted library's entry ran";
  HMODULE named = LoadLibraryA(".\\VRPLANTED.DLL");
  EXPECT_NE(named, nullptr) << GetLastError();
  if (named) EXPECT_TRUE(FreeLibrary(named));
  // Both current folders are put back before the temporary folder is deleted, and so that later
  // tests don't inherit them.
  fs::current_path(before);
  SetCurrentDirectoryA(dosBefore);

  std::string system;
  ASSERT_TRUE(vrplat::HostPathOf("C:\\WINDOWS\\SYSTEM32", system));
  // The outermost folder made here, taken away again at the end.
  fs::path made;
  // Walks up from the system folder while the path doesn't exist, keeping the last missing one. If
  // both WINDOWS and SYSTEM32 are missing, made ends as WINDOWS, and removing it takes both away.
  // If the system folder already exists, made stays empty and only the copied library is removed.
  // Comparing with parent_path stops the walk at the root.
  for (fs::path p = system; !p.empty() && p != p.parent_path() && !fs::exists(p); p = p.parent_path()) made = p;
  fs::create_directories(system);
  fs::copy_file(folder / "VRPLANTED.DLL", fs::path(system) / "VRPLANTED.DLL", fs::copy_options::overwrite_existing);
  HMODULE found = LoadLibraryA("vrplanted");
  EXPECT_NE(found, nullptr) << GetLastError();
  if (found) EXPECT_TRUE(FreeLibrary(found));
  fs::remove(fs::path(system) / "VRPLANTED.DLL");
  if (!made.empty()) fs::remove_all(made);
  fs::remove_all(folder);
  // Drops the attach and detach lines of the loads that succeeded, so they don't reach whichever
  // test reads the output next.
  vrplat::TakeDebugOutput();
}

}  // namespace modules_test
