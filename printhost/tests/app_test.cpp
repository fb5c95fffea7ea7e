// The print server application: its command line, the language bundles, the crash-recovery
// hook, one server per user, and closing while a job prints.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "printhost/app.h"
#include "testsupport/child.h"
#include "win32/commctrl.h"
#include "win32/dialogs.h"
#include "testclient.h"
#include "win32/headless.h"
#include "win32/registry.h"
#include "win32/sysinfo.h"
#include "win32/testhooks.h"
#include "win32/user.h"


namespace app_test {

using namespace printhost;
using printhost_testclient::SpoolFile;
using printhost_testclient::TestClient;

TEST(CommandLine, SwitchesInAnyCaseAndTheLanguage) {
  struct Case {
    std::vector<std::string> args;
    bool visible, selfDestruct;
    const char* language;
  } cases[] = {
      {{"/V"}, true, false, "EN"},
      {{"-v", "/selfdestruct"}, true, true, "EN"},
      {{"-SELFDESTRUCT"}, false, true, "EN"},
      {{"/Vx", "V", "SelfDestruct"}, false, false, "EN"},  // longer switch, plain parameters
      {{"-lfr"}, false, false, "fr"},
      {{"/LDE"}, false, false, "DE"},
      {{"/l..\\x"}, false, false, "EN"},  // a code that is no two letters is refused
      {{"/Lfra"}, false, false, "EN"},
  };
  for (const Case& c : cases) {
    CPrintHostCommandLineInfo info;
    info.Parse(c.args);
    EXPECT_EQ(info.visible, c.visible) << c.args[0];
    EXPECT_EQ(info.selfDestruct, c.selfDestruct) << c.args[0];
    EXPECT_EQ(info.language, c.language) << c.args[0];
  }
}

TEST(LanguageBundles, LowerCaseCodeLoadsItsBundleAndAMissingOneKeepsTheOld) {
  CPrintHostApp app;
  app.commandLine.Parse({"-lfr"});
  ASSERT_TRUE(app.SwitchLanguage());
  EXPECT_EQ(app.Text(32878), "Pr\xEAt");
  vrplat::headless::TakeMessageBoxLog();
  app.commandLine.language = "xx";
  EXPECT_FALSE(app.SwitchLanguage());
  auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Impossible de charger la biblioth\xE8que de langue : PrintHost110xx.DLL");
  EXPECT_EQ(boxes[0].caption, "Print Host 110");
  EXPECT_EQ(app.Text(32873), "Annul\xE9") << "the bundle loaded before stays";
}

TEST(CrashRecovery, TheStandInIsBoundAndItsEntriesRun) {
  vrplat::TakeDebugOutput();
  EXPECT_EQ(HookUpCrashRecovery(), 1);
  EXPECT_EQ(ProcessWndProcException(nullptr, nullptr), 0);
  int fault = 1;
  MSG msg{};
  EXPECT_EQ(ProcessWndProcException(&fault, &msg), 1);
  auto log = vrplat::TakeDebugOutput();
  EXPECT_NE(std::find(log.begin(), log.end(), "TlvRcvy110: thread handler ready\n"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "TlvRcvy110: window-procedure exception recorded\n"), log.end());
}

class Application : public ::testing::Test {
 protected:
  void SetUp() override {
    unlink(vrplat::RegistryFilePath().c_str());
    vrplat::RegistryReload();
    vrplat::headless::ClearMessageBoxRules();
    vrplat::headless::TakeMessageBoxLog();
  }
  void TearDown() override { vrplat::headless::ClearMessageBoxRules(); }
  // Answers messages until `done`, the quit message or five seconds; true unless timed out.
  static bool Pump(const std::function<bool()>& done, bool* quit = nullptr) {
    DWORD start = GetTickCount();
    while (!done()) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          if (quit) *quit = true;
          return true;
        }
        DispatchMessageA(&msg);
      }
      if (GetTickCount() - start > 5000) return false;
      Sleep(1);
    }
    return true;
  }
};

TEST_F(Application, SecondStartEndsAtOnceAndLeavesTheFirstAlone) {
  CPrintHostApp first;
  ASSERT_TRUE(first.InitInstance({}));
  HWND window = first.mainWindow->Window();
  EXPECT_EQ(FindWindowA(nullptr, kApplicationName), window);
  EXPECT_FALSE(IsWindowVisible(window)) << "hidden without V";
  CPrintHostApp second;
  EXPECT_FALSE(second.InitInstance({"/V"}));
  EXPECT_EQ(second.mainWindow, nullptr);
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(Application, StatusWindowIsTheBundlesDialogAndAnswersThroughItsMessageMap) {
  CPrintHostApp app;
  ASSERT_TRUE(app.InitInstance({}));
  HWND window = app.mainWindow->Window();
  EXPECT_EQ(CWnd::FromHandlePermanent(window), app.mainWindow.get()) << "the dialog's messages reach the object";
  char text[128] = {};
  GetDlgItemTextA(window, 1000, text, sizeof text);
  EXPECT_STREQ(text, "Status : Ready");
  GetDlgItemTextA(window, 1001, text, sizeof text);
  EXPECT_STREQ(text, "Number of print jobs in queue :  ");
  // the progress state of a job, sent as the job's status reports send it
  SendMessageA(window, kStatusMessage, 32792, 40);
  EXPECT_EQ(SendDlgItemMessageA(window, 1003, PBM_GETPOS, 0, 0), 40);
  EXPECT_EQ(SendDlgItemMessageA(window, 1003, PBM_GETRANGE, FALSE, 0), 100);
  // the session's end is agreed to while idle, and the registered control message is taken
  EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), TRUE);
  vrplat::TakeDebugOutput();
  SendMessageA(window, RegisterWindowMessageA(kControlMessageName), 1, 77);
  auto log = vrplat::TakeDebugOutput();
  EXPECT_NE(std::find(log.begin(), log.end(), "printhost: control message for job 77, which is not printing\n"),
            log.end());
  EXPECT_EQ(app.queue->pauseSet.count(77u), 0u);
}

TEST_F(Application, AboutCommandShowsTheBundlesAboutBoxModally) {
  CPrintHostApp app;
  ASSERT_TRUE(app.InitInstance({}));
  struct Seen {
    HMODULE module = nullptr;
    UINT templateId = 0;
    int shown = 0;
  } seen;
  vrplat::ui::SetModalDialogHook(
      [](const vrplat::ui::ModalDialogInfo& info, void* context) {
        auto* s = static_cast<Seen*>(context);
        s->module = info.module;
        s->templateId = info.templateId;
        ++s->shown;
        EndDialog(info.dialog, IDOK);
        return false;
      },
      &seen);
  // a quit that an earlier test's server left behind would end the modal loop at once
  MSG left;
  while (PeekMessageA(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
  SendMessageA(app.mainWindow->Window(), WM_COMMAND, kAboutCommand, 0);
  vrplat::ui::SetModalDialogHook(nullptr, nullptr);
  EXPECT_EQ(seen.shown, 1);
  EXPECT_EQ(seen.templateId, 131u);
  EXPECT_EQ(seen.module, app.languageBundle);
  EXPECT_EQ(app.mainWindow->aboutShown, 1);
  EXPECT_TRUE(IsWindow(app.mainWindow->Window())) << "the status window stays";
}

TEST_F(Application, HelpCommandAnswersThatNoHelpIsAvailable) {
  CPrintHostApp app;
  ASSERT_TRUE(app.InitInstance({}));
  vrplat::headless::TakeMessageBoxLog();
  SendMessageA(app.mainWindow->Window(), WM_COMMAND, kHelpCommand, 0);
  auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Help is not available.");
  EXPECT_TRUE(IsWindow(app.mainWindow->Window()));
}

TEST_F(Application, VisibleStatusWindowSitsAtTheWorkAreasCorner) {
  CPrintHostApp app;
  ASSERT_TRUE(app.InitInstance({"-v"}));
  HWND window = app.mainWindow->Window();
  EXPECT_TRUE(IsWindowVisible(window));
  RECT area{}, own{};
  if (!SystemParametersInfoA(0x0030 /* the work area */, 0, &area, 0)) GetWindowRect(GetDesktopWindow(), &area);
  GetWindowRect(window, &own);
  EXPECT_EQ(own.right, area.right - 2);
  EXPECT_EQ(own.bottom, area.bottom - 2);
  // its large icon is the language bundle's 134
  HICON icon = reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_BIG, 0));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon, LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(134)));
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP picture{};
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof picture, &picture);
  EXPECT_EQ(picture.bmWidth, 32);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
}

// Starts the program of the build's program folder; its process id, or 0.
pid_t StartProgram(const std::vector<std::string>& args) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return 0;
  std::string program = self;
  program = program.substr(0, program.find_last_of('/')) + "/printhost";
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = testsupport::StartChild(argv);
  return pid > 0 ? pid : 0;
}

// Waits up to `ms` for a child to end; its exit code (128 for a signal), or -1.
int WaitChild(pid_t pid, int ms) {
  const int answer = testsupport::WaitChild(pid, std::chrono::milliseconds(ms));
  return answer > 128 ? 128 : answer;
}

TEST_F(Application, SecondProgramOfTheUserEndsAtOnce) {
  pid_t first = StartProgram({});
  ASSERT_NE(first, 0);
  // the first server is up once its queue exists
  HANDLE queue = nullptr;
  for (int i = 0; i < 1000 && !queue; ++i) {
    queue = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "SKP110QueuedJobObject");
    if (!queue) usleep(10000);
  }
  ASSERT_NE(queue, nullptr);
  pid_t second = StartProgram({"/V"});
  ASSERT_NE(second, 0);
  EXPECT_EQ(WaitChild(second, 10000), 0) << "the second start ends at once";
  EXPECT_EQ(kill(first, 0), 0) << "the first server still runs";
  CloseHandle(queue);
  kill(first, SIGTERM);
  WaitChild(first, 10000);
}

TEST_F(Application, JobInAnotherLanguageSwitchesTheBundle) {
  CPrintHostApp app;
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_EQ(app.Text(32878), "Ready");
  TestClient client;
  ASSERT_TRUE(client.SendAndWait(client.Print(1, SpoolFile(SpoolFolder(), "FR.QC"), 1, "FR")));
  ASSERT_TRUE(Pump([&] { return app.Text(32878) != "Ready"; }));
  EXPECT_EQ(app.Text(32878), "Pr\xEAt");
  EXPECT_EQ(app.commandLine.language, "FR");
}

TEST_F(Application, KeepStatusFileComesFromTheSettingsKey) {
  for (bool keep : {false, true}) {
    unlink(vrplat::RegistryFilePath().c_str());
    vrplat::RegistryReload();
    if (keep) {
      HKEY key;
      ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tolvo\\PrintMill\\11\\PrintHost", 0, nullptr, 0,
                                KEY_WRITE, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      DWORD one = 1;
      RegSetValueExA(key, "KeepStatusFile", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
      RegCloseKey(key);
    }
    CPrintHostApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.listener.keepStatusFile, keep);
    EXPECT_EQ(app.listener.statusFile.IsOpen(), keep);
    TestClient client;
    ASSERT_TRUE(client.SendAndWait(client.Print(3, SpoolFile(SpoolFolder(), "KEEP.QC"))));
    ASSERT_TRUE(Pump([&] { return app.processor->jobsRun == 1 && !app.queue->Busy(); }));
    EXPECT_EQ(app.listener.statusFile.Count(), keep ? 1u : 0u) << "keep " << keep;
    EXPECT_EQ(app.queue->completed.Entries().size(), keep ? 1u : 0u) << "keep " << keep;
  }
}

TEST_F(Application, ClosingWhileIdleClosesWithoutAQuestion) {
  CPrintHostApp app;
  ASSERT_TRUE(app.InitInstance({}));
  HWND window = app.mainWindow->Window();
  PostMessageA(window, WM_CLOSE, 0, 0);
  bool quit = false;
  ASSERT_TRUE(Pump([&] { return !IsWindow(window); }, &quit));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
}

TEST_F(Application, ClosingWhilePrintingAsksOnce) {
  for (int answer : {IDNO, IDYES}) {
    CPrintHostApp app;
    ASSERT_TRUE(app.InitInstance({}));
    HWND window = app.mainWindow->Window();
    vrplat::headless::ClearMessageBoxRules();
    vrplat::headless::AddMessageBoxRule("", "", answer);
    TestClient client;
    ASSERT_TRUE(client.SendAndWait(client.Print(1, SpoolFile(SpoolFolder(), "CLOSE1.QC"))));
    ASSERT_TRUE(client.SendAndWait(client.Print(2, SpoolFile(SpoolFolder(), "CLOSE2.QC"))));
    // the close arrives while the first job ends and answers its messages
    PostMessageA(window, WM_CLOSE, 0, 0);
    bool quit = false;
    Pump([&] { return !IsWindow(window) || (app.listener.queue.Count() == 0 && !app.queue->Busy()); }, &quit);
    auto boxes = vrplat::headless::TakeMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u) << "answer " << answer;
    EXPECT_EQ(boxes[0].text, "A document is being printed. Close the print server and abort it?");
    if (answer == IDNO) {
      EXPECT_TRUE(IsWindow(window)) << "No keeps the server running";
      EXPECT_FALSE(app.queue->ClosePending());
    } else {
      Pump([&] { return !IsWindow(window); }, &quit);
      EXPECT_FALSE(IsWindow(window)) << "Yes closes after the job";
      EXPECT_TRUE(app.processor->abort);
      EXPECT_EQ(app.listener.queue.Count(), 0u) << "the queue is drained";
    }
    // the queue is empty before the next round
    app.listener.queue.Drain();
  }
}

}  // namespace app_test
