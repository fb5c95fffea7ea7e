// Running files: the associated program from the registry, the desktop module's menu, and
// programs started from an argument vector (never a shell).
#include "runfile.h"
#include "testsupport/child.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "win32/errors.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"
#include "win32/menus.h"
#include "win32/registry.h"

namespace runfile_test {

using Strings = std::vector<std::string>;

// Writes the default value of a key below HKEY_CLASSES_ROOT, making the key when needed. A failed
// ASSERT leaves only this helper; the calling test runs on with the failure recorded.
void setClassesValue(const char* subKey, const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(key);
}

// A path that cannot be mapped is recorded as a failure, and the test goes on with whatever is in
// the string.
std::string hostOf(const char* dos) {
  std::string host;
  EXPECT_TRUE(vrplat::HostPathOf(dos, host));
  return host;
}

// A host program that writes its arguments, one a line, to a file beside it.
void makeRecorder(const char* dosPath, const char* outputDos) {
  std::string host = hostOf(dosPath);
  std::ofstream f(host);
  // "$@" in quotes keeps each argument whole, so "two three" becomes one line and not two. The
  // single quotes do the same for an output path with blanks.
  f << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << hostOf(outputDos) << "'\n";
  // The script must be closed before it is started: the text has to be on disk, and Linux refuses
  // to execute a file still open for writing.
  f.close();
  chmod(host.c_str(), 0755);
}

// A file that does not exist yet reads as no lines, which lets a caller poll for output.
Strings readLines(const char* dosPath) {
  Strings out;
  std::ifstream f(hostOf(dosPath));
  for (std::string line; std::getline(f, line);) out.push_back(line);
  return out;
}

void waitFor(int pid) { testsupport::WaitChild(pid); }

// Looks the item up by position, not by command id; text beyond 255 characters is cut.
std::string menuText(HMENU menu, int index) {
  char text[256] = {};
  GetMenuStringA(menu, static_cast<UINT>(index), text, sizeof text, MF_BYPOSITION);
  return text;
}

TEST(RunFile, OpenCommandCandidatesAndParameters) {
  // Without quotes the program's end is unclear, so every blank is a possible end: the candidates
  // grow from "C:\Program" to the whole text, shortest first.
  EXPECT_EQ((Strings{"C:\\Program", "C:\\Program Files\\Pad\\pad.exe", "C:\\Program Files\\Pad\\pad.exe %1"}),
            deskrun::OpenCommandCandidates("C:\\Program Files\\Pad\\pad.exe %1"));
  EXPECT_EQ(Strings{"C:\\pad.exe"}, deskrun::OpenCommandCandidates("C:\\pad.exe"));
  // Quotes settle where the path ends, so the first candidate already holds the blank and has lost
  // its quotes.
  EXPECT_EQ("C:\\A B\\x.exe", deskrun::OpenCommandCandidates("\"C:\\A B\\x.exe\" \"%1\"")[0]);
  // Blanks outside quotes separate and runs of them count once; a quoted blank stays, shell
  // characters mean nothing, and "" is an argument of its own.
  EXPECT_EQ((Strings{"-a", "two words", "$(rm -rf x); echo", ""}),
            deskrun::SplitParameters("  -a \"two words\"  \"$(rm -rf x); echo\" \"\""));
  EXPECT_TRUE(deskrun::IsProgramFile("C:\\x\\REPORT.EXE"));
  EXPECT_TRUE(deskrun::IsProgramFile("run.bat"));
  // Only the extension at the end counts, not an ".exe" in a folder's name.
  EXPECT_FALSE(deskrun::IsProgramFile("C:\\exe.dir\\notes"));
}

TEST(RunFile, AssociatedProgramsAndTheModuleMenu) {
  CreateDirectoryA("C:\\Program Files", nullptr);
  CreateDirectoryA("C:\\Program Files\\Word Pad", nullptr);
  makeRecorder("C:\\Program Files\\Word Pad\\pad", "C:\\args.txt");
  setClassesValue(".wri", "wrifile");
  setClassesValue("wrifile\\Shell\\Open\\Command", "C:\\Program Files\\Word Pad\\pad %1");
  setClassesValue(".fsl", "vandrel.form");
  setClassesValue("vandrel.form\\Shell\\Open\\Command", "C:\\Program Files\\Word Pad\\deskrun");
  // The program exists, so the null menu for form.fsl below cannot come from a missing file.
  makeRecorder("C:\\Program Files\\Word Pad\\deskrun", "C:\\unused.txt");
  std::ofstream(hostOf("C:\\letter.wri")) << "x";

  // A document: the program path with blanks is found at the blank before %1.
  EXPECT_EQ("C:\\Program Files\\Word Pad\\pad", deskrun::FindAssociatedProgram("C:\\letter.wri"));
  EXPECT_EQ("", deskrun::FindAssociatedProgram("C:\\nothing.zzz"));
  // A program file is its own answer; this one is never created, so its existence is not asked
  // for.
  EXPECT_EQ("C:\\report.exe", deskrun::FindAssociatedProgram("C:\\report.exe"));

  HMENU menu = deskrun::DesktopModuleMenu(nullptr, "C:\\letter.wri");
  ASSERT_NE(nullptr, menu);
  EXPECT_EQ(1, GetMenuItemCount(menu));
  EXPECT_EQ("R&un pad", menuText(menu, 0));
  DestroyMenu(menu);
  menu = deskrun::DesktopModuleMenu(nullptr, "C:\\tools\\report.exe");
  ASSERT_NE(nullptr, menu);
  EXPECT_EQ(2, GetMenuItemCount(menu));
  EXPECT_EQ("R&un report.exe", menuText(menu, 0));
  EXPECT_EQ("Run report.exe W/&Params", menuText(menu, 1));
  EXPECT_EQ(static_cast<UINT>(deskrun::kCmdRunWithParameters), GetMenuItemID(menu, 1));
  DestroyMenu(menu);
  EXPECT_EQ(nullptr, deskrun::DesktopModuleMenu(nullptr, "C:\\form.fsl")) << "the desktop opens its own documents";
  EXPECT_EQ(nullptr, deskrun::DesktopModuleMenu(nullptr, "C:\\nothing.zzz"));

  // Opening the document hands the program the document's host path as its one argument.
  DeleteFileA("C:\\args.txt");
  deskrun::RunWithProgram(nullptr, "C:\\letter.wri");
  // RunWithProgram is used without a process id to wait for, so the output is polled, for 200 x 10
  // ms = 2 s at most. The loop waits for a line and not for the file, since the shell creates the
  // file empty before the first printf.
  for (int i = 0; i < 200 && readLines("C:\\args.txt").empty(); i++) usleep(10000);
  EXPECT_EQ(Strings{hostOf("C:\\letter.wri")}, readLines("C:\\args.txt"));
  deskrun::RunWithProgram(nullptr, "C:\\nothing.zzz");  // no association: nothing happens
}

TEST(RunFile, ParametersReachTheProgramAsTheyWereTyped) {
  makeRecorder("C:\\echoargs", "C:\\params.txt");
  // A shell would end the command at ";" and replace $HOME. Both arriving unchanged shows that the
  // split arguments go straight to the program.
  int pid = deskrun::StartProgram("C:\\echoargs", deskrun::SplitParameters("one \"two three\" ;ls $HOME"));
  ASSERT_GT(pid, 0);
  // The recorder must have ended before its file is read, or lines could be lacking.
  waitFor(pid);
  EXPECT_EQ((Strings{"one", "two three", ";ls", "$HOME"}), readLines("C:\\params.txt"));
  // 0 stands for "not started", which is why the successful start above is checked for a process
  // id above 0.
  EXPECT_EQ(0, deskrun::StartProgram("C:\\no such program", {}));
  EXPECT_EQ(0, deskrun::RunWithParametersText(nullptr, "C:\\no such program", "x"));
}

}  // namespace runfile_test
