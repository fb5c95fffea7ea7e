// The controls library: start, the flat look, plug-in hooks, and opening web addresses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "maker/tlvctl90.h"

namespace tlvctl90_controls_test {

// Works on the library's process-wide state, which has a start but no end: the first check of
// TLVCTLIsInitialized holds only while nothing earlier in the process has started the library.
TEST(Controls, StartAndFlatLook) {
  TTlvCtlInitData wrong;
  // The size is checked before the started flag, so a record of the wrong size is refused and
  // leaves the library not started.
  wrong.cbSize = 3;
  EXPECT_FALSE(TLVCTLInit(&wrong));
  EXPECT_FALSE(TLVCTLIsInitialized());
  TTlvCtlInitData init;
  EXPECT_TRUE(TLVCTLInit(&init));
  EXPECT_TRUE(TLVCTLInit(&init));
  EXPECT_TRUE(TLVCTLIsInitialized());
  // The answer is the state before the call, so FALSE here means that the look was off, not that
  // the call failed. Switching off below answers TRUE for the same reason.
  EXPECT_FALSE(EnableFlatLook(TRUE, 8127));
  EXPECT_TRUE(IsFlatLookEnabled());
  EXPECT_EQ(GetFlatLookStyle(), 8127);
  EXPECT_TRUE(EnableFlatLook(FALSE, -1));
  EXPECT_FALSE(IsFlatLookEnabled());
}

// Appends its name to a log shared by the plug-ins, so the log's text shows who was asked and in
// what order. The log is borrowed and must outlive the recorder.
struct Recorder : WWndPlugIn {
  Recorder(const char* n, bool c, std::string* l) : name(n), consume(c), log(l) {}
  std::string name;
  bool consume;
  std::string* log;
  BOOL OnPlugInMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT* result) override {
    *log += name;
    if (!consume) return FALSE;
    *result = message + 1;
    return TRUE;
  }
};

TEST(Controls, PlugInsSeeMessagesInOrderUntilOneTakesIt) {
  std::string log;
  // "a" declines while "b" and "c" both consume, so "c" can be reached only once "b" is gone.
  Recorder first("a", false, &log), second("b", true, &log), third("c", true, &log);
  WWndPlugInClient client;
  EXPECT_TRUE(client.AddPlugIn(&first));
  EXPECT_TRUE(client.AddPlugIn(&second));
  EXPECT_TRUE(client.AddPlugIn(&third));
  // A second registration of the same pointer is refused; otherwise "b" would stay in the list
  // after one RemovePlugIn.
  EXPECT_FALSE(client.AddPlugIn(&second));
  LRESULT result = 0;
  // Message 41: "a" logs and declines, "b" logs and answers 41 + 1 = 42, and the loop ends before
  // "c".
  EXPECT_TRUE(client.CallPlugIns(nullptr, 41, 0, 0, &result));
  EXPECT_EQ(log, "ab");
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(client.RemovePlugIn(&second));
  log.clear();
  EXPECT_TRUE(client.CallPlugIns(nullptr, 1, 0, 0, &result));
  EXPECT_EQ(log, "ac");
  EXPECT_EQ(client.GetPlugInCount(), 2);
}

// The opener is found on the path; this one writes its arguments, one per line.
TEST(Controls, WebAddressGoesToTheOpenerAsOneArgument) {
  std::string home = std::getenv("VANDREL_HOME") ? std::getenv("VANDREL_HOME") : "/tmp";
  std::string folder = home + "/opener";
  std::filesystem::create_directories(folder);
  std::string out = folder + "/args.txt";
  // Arguments left by an earlier run would end the wait below before the opener has run.
  std::remove(out.c_str());
  {
    std::ofstream script(folder + "/xdg-open");
    // The script writes to a second name and renames it at the end, so the wait below finds either
    // no file or the complete one.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out << ".tmp'\nmv '" << out
           << ".tmp' '" << out << "'\n";
  }
  chmod((folder + "/xdg-open").c_str(), 0700);
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The folder goes in front, so this script is found before an installed xdg-open.
  setenv("PATH", (folder + ":" + path).c_str(), 1);

  // A shell would split this at the space and the semicolon and expand the rest; it arrives whole
  // only as a single argument.
  const char* url = "https://example.test/a page?x=1&y='2';$(rm -rf /)";
  ASSERT_TRUE(WEBLaunchWebBrowser(url, 1));
  std::string got;
  // The launch does not wait for the opener, so the file is polled for, at most 200 times 20 ms,
  // about 4 seconds.
  for (int i = 0; i < 200 && got.empty(); ++i) {
    std::ifstream in(out);
    // Reading up to a NUL takes the whole file with its line ends, so an address split in two
    // would show as an extra line.
    std::getline(in, got, '\0');
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(got, std::string(url) + "\n");  // one argument, untouched

  EXPECT_FALSE(WEBLaunchWebBrowser("", 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(WEBLaunchWebBrowser("--help", 1));  // never an option of the opener
  EXPECT_FALSE(WEBLaunchWebBrowser(nullptr, 1));
  // With the path cut down to this folder and the script removed, no opener can be found.
  setenv("PATH", folder.c_str(), 1);
  std::remove((folder + "/xdg-open").c_str());
  EXPECT_FALSE(WEBLaunchWebBrowser("https://example.test/", 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  setenv("PATH", path.c_str(), 1);
}

}  // namespace tlvctl90_controls_test
