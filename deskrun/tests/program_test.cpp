// The desktop program itself, started as a process: headless, its traced start-up order and its
// end through File|Exit; under a virtual X server, its frame window on the X display (menu,
// toolbars and status bar, compared pixel by pixel with the program's own picture of it) and
// File|Exit typed on the X display ending it with exit code 0.
#include <algorithm>
#include <gtest/gtest.h>
// Before the X headers, whose None would stand for a name of its own.
#include "deskrun/startopts.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "autoserver.h"
#include "deskproto/messages.h"
#include "programfixture.h"
#include "regkeys.h"
#include "speech/engine.h"
#include "tables.h"
#include "testsupport/cupsd.h"
#include "testsupport/hostfiles.h"
#include "testsupport/xvfb.h"
#include "vrplat/hostpath.h"
#include "win32/oleauto.h"
#include "win32/registry.h"
#include "win32/user.h"
#include "zqe/zqe.h"

extern char** environ;

namespace program_test {

TEST(DesktopProgram, HeadlessStartTracesItsOrderAndEndsThroughFileExit) {
  const std::vector<std::string> order = {"feature queue",
                                          "resource library",
                                          "command line",
                                          "OLE",
                                          "database verbs",
                                          "user-interface libraries",
                                          "main frame",
                                          "splash",
                                          "welcome box",
                                          "services",
                                          "window class",
                                          "desktop window",
                                          "database session",
                                          "application record",
                                          "OLE bridge",  // VNKOLE32 loaded, its class manager kept
                                          "formats",
                                          "error callbacks",
                                          "help",
                                          "post start",
                                          "add-ins loaded",
                                          "conversation server",
                                          "single-instance channel",
                                          "first paint",
                                          "font catalog",  // after the paint, which does not use it
                                          "modules freed",
                                          "database objects ended",
                                          "database session ended",
                                          "application record released",
                                          "exit"};
  struct Case {
    bool ownSplash;
    std::vector<std::string> expect;
  } cases[] = {{false, order}, {true, order}};
  cases[1].expect[8] = "splash window";
  for (const Case& c : cases) {
    SetOwnSplash(c.ownSplash);
    const ScratchFolder folder(c.ownSplash ? "splash" : "welcome");
    std::string errors = folder + "/errors.txt";
    pid_t pid = StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_TRACE=1", "VANDREL_DESKTOP_SELFTEST=" + folder,
                              "VANDREL_DESKTOP_SELFTEST_EXIT=1"},
                             errors);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(0, WaitExit(pid, 120)) << vrtest::ReadHostFile(errors);
    EXPECT_EQ(c.expect, TracedSteps(vrtest::ReadHostFile(errors))) << vrtest::ReadHostFile(errors);
    std::map<std::string, std::string> ready = ReadReady(folder);
    EXPECT_EQ("Vandrel Varevur", ready["title"]);
    EXPECT_EQ("5", ready["menu"]);  // File, View, Tools, Window, Help
    EXPECT_EQ(0, access((folder + "/frame.png").c_str(), F_OK));
    // The toolbar buttons show their images below the menu: on an empty desktop the first (Open,
    // which opens a form then) and the project viewer's (its module is loaded), the first after
    // the separator, are drawn in colour; every other button is greyed, drawn in the shadow grey.
    Png frame;
    ASSERT_TRUE(ReadPng(folder + "/frame.png", frame));
    EXPECT_GT(CountColour(frame, 46, 64, 128, 128, 128), 20);
    long open = 0, between = 0, after = 0;
    for (int y = 40; y < std::min(68, frame.height); ++y)
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t* p = &frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3];
        if (p[0] == 255 && p[1] == 255 && p[2] == 0) ++(x < 34 ? open : x < 150 ? between : after);
      }
    EXPECT_GT(open, 0) << "the Open button is greyed";
    EXPECT_EQ(0, between) << "a button of the empty desktop is enabled";
    EXPECT_GT(after, 0) << "the project viewer's button is greyed";
  }
  SetOwnSplash(false);
}

// The font catalog starts after the first paint, which does not use it; an add-in the registry
// names may use it as it loads, so with one named the catalog starts before the add-ins.
TEST(DesktopProgram, TheFontCatalogStartsAfterTheFirstPaintOrBeforeTheAddins) {
  const std::string addins = std::string(deskrun::kProductKey) + "\\AddIns";
  for (bool named : {false, true}) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, addins.c_str(), &key));
    const DWORD count = named ? 1 : 0;
    RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    const char library[] = "no_such_addin.dll";
    if (named) RegSetValueExA(key, "1", 0, REG_SZ, reinterpret_cast<const BYTE*>(library), sizeof library);
    RegCloseKey(key);
    const ScratchFolder folder(named ? "addinfonts" : "fonts");
    std::string errors = folder + "/errors.txt";
    pid_t pid = StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_TRACE=1", "VANDREL_DESKTOP_SELFTEST=" + folder,
                              "VANDREL_DESKTOP_SELFTEST_EXIT=1"},
                             errors);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(0, WaitExit(pid, 120)) << vrtest::ReadHostFile(errors);
    const std::vector<std::string> steps = TracedSteps(vrtest::ReadHostFile(errors));
    auto at = [&steps](const char* step) { return std::find(steps.begin(), steps.end(), step) - steps.begin(); };
    ASSERT_EQ(1, std::count(steps.begin(), steps.end(), "font catalog")) << vrtest::ReadHostFile(errors);
    if (named) {
      EXPECT_LT(at("font catalog"), at("add-ins loaded")) << vrtest::ReadHostFile(errors);
    } else {
      EXPECT_EQ(at("first paint") + 1, at("font catalog")) << vrtest::ReadHostFile(errors);
    }
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, addins.c_str());
}

void SetHandOverClass(const char* subKey, const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(key);
}

TEST(DesktopProgram, ASecondStartHandsItsDocumentsToTheRunningDesktop) {
  // A document whose associated program records the path it is given.
  const ScratchFolder folder("handover");
  std::string programs, record = folder + "/opened.txt", document;
  ASSERT_TRUE(vrplat::HostPathOf("C:\\handover", programs));
  mkdir(programs.c_str(), 0755);
  ASSERT_TRUE(vrplat::HostPathOf("C:\\handover\\letter.hov", document));
  std::ofstream(document) << "x";
  {
    std::ofstream recorder(programs + "/rec");
    recorder << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
  }
  chmod((programs + "/rec").c_str(), 0755);
  SetHandOverClass(".hov", "hovfile");
  SetHandOverClass("hovfile\\Shell\\Open\\Command", "C:\\handover\\rec %1");
  unlink(record.c_str());

  std::string firstErrors = folder + "/first.txt", secondErrors = folder + "/second.txt";
  Reaper first{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_TRACE=1", "VANDREL_DESKTOP_SELFTEST=" + folder},
                            firstErrors)};
  ASSERT_GT(first.pid, 0);
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(firstErrors);
  std::vector<std::string> steps = TracedSteps(vrtest::ReadHostFile(firstErrors));
  ASSERT_NE(std::find(steps.begin(), steps.end(), "single-instance channel"), steps.end())
      << vrtest::ReadHostFile(firstErrors);

  // The second start finds the first, hands over its document and ends before any window.
  pid_t second =
      StartDesktop({"VANDREL_HEADLESS=1"}, secondErrors, {"-B", "C:\\handover\\letter.hov"});
  ASSERT_GT(second, 0);
  EXPECT_GE(WaitExit(second, 60), 0) << vrtest::ReadHostFile(secondErrors);
  steps = TracedSteps(vrtest::ReadHostFile(secondErrors));
  EXPECT_EQ(std::find(steps.begin(), steps.end(), "main frame"), steps.end()) << vrtest::ReadHostFile(secondErrors);

  // The running desktop opens what the second one named.
  for (int i = 0; i < 500 && vrtest::ReadHostFile(record).empty(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(document + "\n", vrtest::ReadHostFile(record)) << vrtest::ReadHostFile(firstErrors);
  EXPECT_EQ(0, waitpid(first.pid, nullptr, WNOHANG)) << "the first desktop runs on";
}

// Another process of the user may ask the desktop through the window channel who it is and the
// lengths of its texts, but a private message whose parameter would be an address in the
// desktop is answered 0 unread: the desktop writes and reads nothing there, and runs on.
TEST(DesktopProgram, PrivateMessagesOfAnotherProcessCarryNoAddresses) {
  const ScratchFolder folder("crossing");
  const std::string errors = folder + "/errors.txt";
  Reaper desk{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_SELFTEST=" + folder}, errors)};
  ASSERT_GT(desk.pid, 0);
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  HWND window = nullptr;
  for (int i = 0; i < 500 && !(window = FindWindowA(deskrun::kDesktopClass, nullptr)); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(window, nullptr);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  ASSERT_EQ(DWORD(desk.pid), process);
  EXPECT_EQ(deskrun::kIdentifyAnswer, SendMessageA(window, WM_IDENTIFY, 0, 0));
  const LRESULT length = SendMessageA(window, WM_GETDESKINFOLEN, DESKINFO_PRIVDIR, 0);
  EXPECT_GT(length, 0);

  const LPARAM nowhere = 0x10;  // no address of the desktop: a read or a write there ends it
  const struct {
    UINT message;
    WPARAM w;
  } refused[] = {{WM_GETDESKINFO, DESKINFO_PRIVDIR}, {WM_SETDESKINFO, DESKINFO_PRIVDIR},
                 {WM_GETPROP, DESKPROP_WORKDIR},     {WM_GETPROJVAL, 0},
                 {WM_SETSTATUS, 0},                  {WM_DODEFAULT, 0},
                 {WM_GETCHILDLIST, 0}};
  for (const auto& c : refused) EXPECT_EQ(0, SendMessageA(window, c.message, c.w, nowhere)) << c.message;
  EXPECT_EQ(0, waitpid(desk.pid, nullptr, WNOHANG)) << "the desktop runs on\n" << vrtest::ReadHostFile(errors);
  EXPECT_EQ(deskrun::kIdentifyAnswer, SendMessageA(window, WM_IDENTIFY, 0, 0));
  EXPECT_EQ(length, SendMessageA(window, WM_GETDESKINFOLEN, DESKINFO_PRIVDIR, 0)) << "its private directory kept";
}

// Another program reaches the running desktop's automation object by its class: it reads a
// property by name and its Quit ends the desktop.
TEST(DesktopProgram, AnotherProgramCallsTheRunningDesktopsAutomationObject) {
  const ScratchFolder folder("automation");
  const std::string errors = folder + "/errors.txt";
  Reaper desk{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_TRACE=1", "VANDREL_DESKTOP_SELFTEST=" + folder},
                           errors)};
  ASSERT_GT(desk.pid, 0);
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  IDispatch* d = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&d)))
      << vrtest::ReadHostFile(errors);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"ErrorCount")};
  DISPID id = 0;
  ASSERT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, names, 1, 1033, &id));
  EXPECT_EQ(137, id);
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(S_OK, d->Invoke(id, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
  EXPECT_EQ(VT_I4, result.vt);
  EXPECT_EQ(0, result.lVal);
  // Quit closes the desktop, which a client still holding it keeps running, out of the way.
  ASSERT_EQ(S_OK, d->Invoke(141, IID_NULL, 1033, DISPATCH_METHOD, &none, &result, nullptr, nullptr));
  EXPECT_EQ(S_OK, d->Invoke(id, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr))
      << "held by its client, the desktop runs on";
  // Let go, the desktop closes (the close asked again until the desktop has dropped the client).
  d->Release();
  HWND window = FindWindowA(deskrun::kDesktopClass, nullptr);
  ASSERT_NE(nullptr, window);
  int status = -1;
  bool exited = false;
  for (int i = 0; i < 3000 && !exited; i++) {
    if (i % 25 == 0) PostMessageA(window, WM_CLOSE, 0, 0);
    exited = waitpid(desk.pid, &status, WNOHANG) == desk.pid;
    if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(exited) << vrtest::ReadHostFile(errors);
  EXPECT_TRUE(WIFEXITED(status)) << vrtest::ReadHostFile(errors);
  desk.pid = 0;
  void* gone = nullptr;
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER,
                                                  IID_IDispatch, &gone))
      << "the class went with the desktop";
}

// Another program opens the running desktop's documents through its automation object, one
// verb a kind: each reaches the handler of its kind, which opens the document in the desktop;
// a kind without a handler and a verb its handler does not serve answer 33276.
TEST(DesktopProgram, AnotherProgramOpensDocumentsOfEachKindThroughTheAutomationObject) {
  const ScratchFolder folder("automation-kinds");
  const std::string examples = ProgramFolder() + "/../examples/orders";
  for (const char* file : {"CUSTOMERS.fsl", "ORDREPORT.rsl", "ORDERLIB.lsl", "TOTALS.ssl", "CUSTOMER.DB", "ORDERS.DB",
                           "TOTALS.DB"})
    ASSERT_EQ(0, system(("cp '" + examples + "/" + file + "' '" + folder + "/'").c_str())) << file;
  const std::string errors = folder + "/errors.txt";
  Reaper desk{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_SELFTEST=" + folder}, errors,
                           {"-W" + vrplat::DosPathOf(folder)})};
  ASSERT_GT(desk.pid, 0);
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  HWND window = FindWindowA(deskrun::kDesktopClass, nullptr);
  ASSERT_NE(nullptr, window);
  IDispatch* d = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&d)))
      << vrtest::ReadHostFile(errors);
  const std::string dos = vrplat::DosPathOf(folder) + "\\";
  auto call = [&](DISPID id, const std::string& name) -> LONG {
    std::u16string wide(name.begin(), name.end());
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(wide.c_str()));
    DISPPARAMS params{&argument, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = d->Invoke(id, IID_NULL, 1033, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    VariantClear(&argument);
    EXPECT_EQ(S_OK, hr) << id << " " << name;
    EXPECT_EQ(VT_I4, result.vt) << id << " " << name;
    return result.lVal;
  };
  const struct {
    DISPID id;
    const char* verb;
    const char* file;
    LONG answer;  // 0: the desktop answered the window it opened the document in
  } cases[] = {
      {104, "OpenTable", "ORDERS.DB", 0},
      {114, "TableInfoStructure", "ORDERS.DB", 33276},
      {100, "OpenForm", "CUSTOMERS.fsl", 0},
      {101, "OpenReport", "ORDREPORT.rsl", 0},
      {108, "DesignLibrary", "ORDERLIB.lsl", 0},
      {122, "OpenQuery", "ORDERS.QBE", 33276},
      {119, "FileCopy", "TOTALS.DB", 33276},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.answer, call(c.id, dos + c.file)) << c.verb << " " << c.file << "\n" << vrtest::ReadHostFile(errors);
  EXPECT_EQ(0, waitpid(desk.pid, nullptr, WNOHANG)) << "the desktop runs on\n" << vrtest::ReadHostFile(errors);
  d->Release();
  kill(desk.pid, SIGTERM);
  WaitExit(desk.pid, 30);
  desk.pid = 0;
}

// Another program's OpenTable of a table that is not there gets the verb's error answer at
// once: the desktop shows no question or report that would hold the call until someone at the
// desktop answers it, and it opens the next table asked for.
TEST(DesktopProgram, AnotherProgramsOpenTableOfAMissingTableIsAnsweredWithoutAQuestion) {
  const ScratchFolder folder("automation-missing");
  const std::string examples = ProgramFolder() + "/../examples/orders";
  ASSERT_EQ(0, system(("cp '" + examples + "/ORDERS.DB' '" + folder + "/'").c_str()));
  const std::string errors = folder + "/errors.txt";
  Reaper desk{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_SELFTEST=" + folder}, errors,
                           {"-W" + vrplat::DosPathOf(folder)})};
  ASSERT_GT(desk.pid, 0);
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  const std::string dos = vrplat::DosPathOf(folder) + "\\";
  // Each call on a thread of its own: one that waits for an answer at the desktop is found out
  // by the time-out, not by a test that never ends.
  auto openTable = [&](const std::string& name) -> std::optional<LONG> {
    auto answer = std::make_shared<std::atomic<LONG>>(-1);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([answer, done, name] {
      IDispatch* d = nullptr;
      if (CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                           reinterpret_cast<void**>(&d)) == S_OK) {
        std::u16string wide(name.begin(), name.end());
        VARIANT argument, result;
        VariantInit(&argument);
        VariantInit(&result);
        argument.vt = VT_BSTR;
        argument.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(wide.c_str()));
        DISPPARAMS params{&argument, nullptr, 1, 0};
        if (d->Invoke(104, IID_NULL, 1033, DISPATCH_METHOD, &params, &result, nullptr, nullptr) == S_OK &&
            result.vt == VT_I4)
          *answer = result.lVal;
        VariantClear(&argument);
        d->Release();
      }
      *done = true;
    }).detach();
    for (int tries = 0; tries < 600 && !*done; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!*done) return std::nullopt;
    return answer->load();
  };
  const std::optional<LONG> missing = openTable(dos + "NOSUCH.DB");
  ASSERT_TRUE(missing) << "the call waits at the desktop\n" << vrtest::ReadHostFile(errors);
  EXPECT_EQ(33276, *missing);
  // What failed is the caller's to read: the last error report holds it.
  IDispatch* d = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&d)));
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT count;
  VariantInit(&count);
  ASSERT_EQ(S_OK, d->Invoke(137, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &count, nullptr, nullptr));
  EXPECT_GT(count.lVal, 0) << "no error report kept";
  VARIANT code;
  VariantInit(&code);
  ASSERT_EQ(S_OK, d->Invoke(134, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &code, nullptr, nullptr));
  EXPECT_NE(0, code.lVal);
  d->Release();
  const std::optional<LONG> there = openTable(dos + "ORDERS.DB");
  ASSERT_TRUE(there) << vrtest::ReadHostFile(errors);
  EXPECT_EQ(0, *there);
  EXPECT_EQ(0, waitpid(desk.pid, nullptr, WNOHANG)) << "the desktop runs on\n" << vrtest::ReadHostFile(errors);
  kill(desk.pid, SIGTERM);
  WaitExit(desk.pid, 30);
  desk.pid = 0;
}

// Two desktops hold a conversation: the first serves its "System" topic, the second (which
// finds the service taken) asks it for items as a client.
TEST(DesktopProgram, TwoDesktopsHoldAConversationTheSecondAskingTheFirst) {
  const ScratchFolder folder("dde");
  std::string a = folder + "/a", b = folder + "/b";
  mkdir(a.c_str(), 0700);
  mkdir(b.c_str(), 0700);
  unlink((a + "/ready").c_str());
  unlink((b + "/dde.txt").c_str());
  Reaper server{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_TRACE=1", "VANDREL_DESKTOP_SELFTEST=" + a},
                             a + "/errors.txt")};
  ASSERT_GT(server.pid, 0);
  ASSERT_TRUE(WaitFile(a + "/ready", 120)) << vrtest::ReadHostFile(a + "/errors.txt");
  std::vector<std::string> steps = TracedSteps(vrtest::ReadHostFile(a + "/errors.txt"));
  ASSERT_NE(std::find(steps.begin(), steps.end(), "conversation server"), steps.end())
      << vrtest::ReadHostFile(a + "/errors.txt");
  // A private directory of its own: the first one's is taken.
  Reaper client{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_TRACE=1", "VANDREL_DESKTOP_SELFTEST=" + b,
                              "VANDREL_DESKTOP_DDEPROBE=Vandrel|System|Status|Topics|SysItems|Formats|Nothing"},
                             b + "/errors.txt", {"-P", vrplat::DosPathOf(b)})};
  ASSERT_GT(client.pid, 0);
  ASSERT_TRUE(WaitFile(b + "/dde.txt", 120)) << vrtest::ReadHostFile(b + "/errors.txt");
  steps = TracedSteps(vrtest::ReadHostFile(b + "/errors.txt"));
  EXPECT_NE(std::find(steps.begin(), steps.end(), "conversation server: taken"), steps.end());
  std::istringstream lines(vrtest::ReadHostFile(b + "/dde.txt"));
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  ASSERT_EQ(5u, got.size()) << vrtest::ReadHostFile(b + "/dde.txt");
  EXPECT_EQ("Status=Ready", got[0]);
  EXPECT_EQ("Topics=", got[1]);
  EXPECT_EQ("SysItems=Topics\tSysItems\tReturnMessage\tStatus\tFormats\tHelp", got[2]);
  EXPECT_EQ(0u, got[3].find("Formats=1\t")) << got[3];
  EXPECT_NE(std::string::npos, got[3].find("\t2\t3\t8")) << got[3];
  EXPECT_EQ("Nothing=<none>", got[4]);
  EXPECT_EQ(0, waitpid(server.pid, nullptr, WNOHANG)) << "the serving desktop runs on";
}

TEST_F(DesktopOnX, FrameShowsOnTheDisplayAndFileExitEndsIt) {
  const ScratchFolder folder("x11");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartShown(folder, errors);
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  std::map<std::string, std::string> ready = ReadReady(folder);
  EXPECT_EQ("Vandrel Varevur", ready["title"]);
  ::Window xid = WaitFrame();
  ASSERT_NE(0u, xid) << "the frame window is not on the X display";
  // Where the program put it is where the X window stands.
  std::istringstream rect(ready["rect"]);
  int left, top, right, bottom;
  rect >> left >> top >> right >> bottom;
  ::Window root;
  int x, y;
  unsigned int width, height, border, depth;
  XGetGeometry(display_, xid, &root, &x, &y, &width, &height, &border, &depth);
  EXPECT_EQ(right - left, static_cast<int>(width));
  EXPECT_EQ(bottom - top, static_cast<int>(height));
  // The X server's picture of the frame (menu bar, toolbars, workspace and status bar) against
  // the program's own picture of its surface.
  Png png;
  ASSERT_TRUE(ReadPng(folder + "/frame.png", png));
  ASSERT_EQ(static_cast<int>(width), png.width);
  ASSERT_EQ(static_cast<int>(height), png.height);
  Png shown = Picture(xid, width, height);  // kept as the build's picture of the desktop
  ASSERT_EQ(png.width, shown.width) << "the frame's window is not viewable";
  long differ = 0;
  for (size_t i = 0; i + 2 < png.rgb.size(); i += 3)
    if (std::memcmp(&png.rgb[i], &shown.rgb[i], 3) != 0) ++differ;
  std::string pictures = ProgramFolder() + "/../testoutput";
  mkdir(pictures.c_str(), 0755);
  EXPECT_TRUE(WritePng(pictures + "/desktop_x11.png", shown));
  EXPECT_EQ(0, differ) << "pixels differ between the X display and the program's picture";
  // File|Exit from the keyboard: Alt+F opens the File menu, X chooses Exit.
  Key(xid, XK_Alt_L, true, 0);
  Key(xid, XK_f, true, Mod1Mask);
  Key(xid, XK_f, false, Mod1Mask);
  Key(xid, XK_Alt_L, false, Mod1Mask);
  Key(xid, XK_x, true, 0);
  Key(xid, XK_x, false, 0);
  EXPECT_EQ(0, WaitExit(pid, 60)) << vrtest::ReadHostFile(errors);
  reaper.pid = 0;
}

// A screen smaller than the headless one: the program measures the screen it is shown on, so
// its frame takes five sixths of that screen's width and four fifths of its height, centred.
class DesktopOnSmallX : public DesktopOnX {
 protected:
  const char* ScreenSize() const override { return "1024x768x24"; }
};

TEST_F(DesktopOnSmallX, TheFrameIsPlacedOnTheScreenItIsShownOn) {
  // No placement kept from an earlier run.
  RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(deskrun::kDesktopKey) + "\\Desktop").c_str());
  const ScratchFolder folder("x11small");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartShown(folder, errors);
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  std::map<std::string, std::string> ready = ReadReady(folder);
  std::istringstream rect(ready["rect"]);
  int left = 0, top = 0, right = 0, bottom = 0;
  rect >> left >> top >> right >> bottom;
  EXPECT_EQ(1024 * 5 / 6, right - left) << ready["rect"];
  EXPECT_EQ(768 * 4 / 5, bottom - top) << ready["rect"];
  EXPECT_EQ((1024 - (right - left)) / 2, left);
  EXPECT_EQ((768 - (bottom - top)) / 2, top);
}

TEST_F(DesktopOnX, ADisplayThatCannotBeReachedEndsTheProgramAtOnce) {
  // A display number that no server holds (the fixture's own server number plus a gap).
  const ScratchFolder folder("nodisplay");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartDesktop({"DISPLAY=:" + std::to_string(std::stoi(name_.substr(1)) + 97), "VANDREL_DISPLAY=x11",
                            "-VANDREL_HEADLESS", "VANDREL_DESKTOP_SELFTEST=" + folder},
                           errors);
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  EXPECT_EQ(1, WaitExit(pid, 60)) << "the desktop ran on without a display";
  reaper.pid = 0;
  EXPECT_NE(std::string::npos, vrtest::ReadHostFile(errors).find("the X display is not reachable"))
      << vrtest::ReadHostFile(errors);
  EXPECT_FALSE(std::filesystem::exists(folder + "/ready"));
}

TEST_F(DesktopOnX, AToolbarButtonShowsItsTooltipAndItsStatusPrompt) {
  const ScratchFolder folder("tips");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartShown(folder, errors);
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  ::Window xid = WaitFrame();
  ASSERT_NE(0u, xid);
  // A frame of a known size (the display's resize reaches the program as a user's would).
  XMoveResizeWindow(display_, xid, 40, 40, 1000, 700);
  testsupport::WaitXIdle(display_, xid);
  auto grab = [&](Png& png) {
    ::Window root;
    int x, y;
    unsigned int width, height, border, depth;
    XGetGeometry(display_, xid, &root, &x, &y, &width, &height, &border, &depth);
    XImage* image = XGetImage(display_, root, 0, 0, 1280, 1024, AllPlanes, ZPixmap);
    png.width = 1280;
    png.height = 1024;
    png.rgb.assign(static_cast<size_t>(1280) * 1024 * 3, 0);
    for (int row = 0; row < 1024; ++row)
      for (int col = 0; col < 1280; ++col) {
        unsigned long pixel = XGetPixel(image, col, row);
        uint8_t* p = &png.rgb[(static_cast<size_t>(row) * 1280 + col) * 3];
        p[0] = (pixel >> 16) & 0xFF;
        p[1] = (pixel >> 8) & 0xFF;
        p[2] = pixel & 0xFF;
      }
    XDestroyImage(image);
    return std::pair<int, int>{x, y + static_cast<int>(height)};
  };
  // The status bar's band (its last 20 rows) before: no text.
  Png before;
  const std::pair<int, int> corner = grab(before);
  const int left = corner.first, bottom = corner.second;
  // Dark text pixels in the status bar's band of the frame.
  auto darkInStatus = [&](const Png& png) {
    int n = 0;
    for (int y = bottom - 20; y < bottom - 4; ++y)
      for (int x = left + 4; x < left + 700; ++x) {
        const uint8_t* p = &png.rgb[(static_cast<size_t>(y) * png.width + x) * 3];
        if (p[0] < 64 && p[1] < 64 && p[2] < 64) ++n;
      }
    return n;
  };
  int darkBefore = darkInStatus(before);
  // The pointer over the Project Viewer button of the Standard toolbar (window 171, 55).
  XEvent event{};
  event.xmotion.type = MotionNotify;
  event.xmotion.display = display_;
  event.xmotion.window = xid;
  event.xmotion.root = DefaultRootWindow(display_);
  event.xmotion.time = CurrentTime;
  event.xmotion.same_screen = True;
  for (int step = 0; step < 3; ++step) {
    event.xmotion.x = 168 + step;
    event.xmotion.y = 54;
    XSendEvent(display_, xid, False, PointerMotionMask, &event);
    testsupport::WaitXIdle(display_, xid);
  }
  // The tooltip is a window of its own, just below the pointer.
  bool tip = false;
  for (int tries = 0; tries < 60 && !tip; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::Window root = DefaultRootWindow(display_), parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, root, &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (children[i] != xid && XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable &&
            a.override_redirect && a.height < 40 && a.y > 0)
          tip = true;
      }
      if (children) XFree(children);
    }
  }
  EXPECT_TRUE(tip) << "no tooltip over the button";
  Png after;
  grab(after);
  int darkAfter = darkInStatus(after);
  EXPECT_GT(darkAfter, darkBefore + 20) << "no prompt in the status bar";
  // The screen as the X server shows it.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 1280;
  image.height = 1024;
  image.format = PNG_FORMAT_RGB;
  const char* home = std::getenv("VANDREL_HOME");
  std::string shot = std::string(home ? home : "/tmp") + "/toolbar_tip.png";
  EXPECT_TRUE(png_image_write_to_file(&image, shot.c_str(), 0, after.rgb.data(), 1280 * 3, nullptr)) << shot;
  kill(pid, SIGTERM);
  WaitExit(pid, 30);
  reaper.pid = 0;
}

// With no document open, the Standard toolbar's first button (Open) is enabled and opens the
// Open Form dialog, as the mode without documents asks.
TEST_F(DesktopOnX, TheFirstToolbarButtonOpensAFormWithNoDocumentOpen) {
  const ScratchFolder folder("openbutton");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartShown(folder, errors);
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  ::Window xid = WaitFrame();
  ASSERT_NE(0u, xid);
  testsupport::WaitXIdle(display_, xid);
  // A click on the button (window 24, 55).
  for (bool down : {true, false}) {
    XEvent event{};
    event.xbutton.type = down ? ButtonPress : ButtonRelease;
    event.xbutton.display = display_;
    event.xbutton.window = xid;
    event.xbutton.root = DefaultRootWindow(display_);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = 24, event.xbutton.y = 55;
    event.xbutton.button = Button1;
    event.xbutton.state = down ? 0 : Button1Mask;
    event.xbutton.same_screen = True;
    XSendEvent(display_, xid, False, down ? ButtonPressMask : ButtonReleaseMask, &event);
    XSync(display_, False);
    testsupport::WaitXIdle(display_, xid);
  }
  bool opened = false;
  for (int tries = 0; tries < 100 && !opened; ++tries) {
    opened = !TopWindows("Open Form").empty();
    if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(opened) << Shown() << vrtest::ReadHostFile(errors);
  kill(pid, SIGKILL);
  WaitExit(pid, 30);
  reaper.pid = 0;
}

// A first start works in the user's documents folder on the system drive, not beside the
// program: a table named there without a folder opens, and the engine's user file of the
// working directory is made there.
TEST(DesktopProgram, AFirstStartWorksInTheUsersDocuments) {
  for (const char* which : {"WorkDir", "PrivDir"}) {
    std::string key = std::string(deskrun::kConfigurationKey) + "\\" + which;
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  }
  const std::string documents = vrplat::SystemDriveRoot() + "/My Documents";
  MakeTable(documents, "FIRST.DB");
  const ScratchFolder folder("documents");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_SELFTEST=" + folder, "VANDREL_DESKTOP_SELFTEST_EXIT=1"},
                           errors, {"FIRST.DB"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(0, WaitExit(pid, 120)) << vrtest::ReadHostFile(errors);
  Png png;
  ASSERT_TRUE(ReadPng(folder + "/frame.png", png)) << vrtest::ReadHostFile(errors);
  EXPECT_GT(CountColour(png, 80, png.height - 40, 255, 255, 255), 3000) << "the table's grid";
  EXPECT_EQ(0, access((documents + "/ZQEUSERS.LCK").c_str(), F_OK));
  vrtest::RemoveScratchFolder(folder);
  for (const char* f : {"FIRST.DB", "ZQEUSERS.LCK"}) unlink((documents + "/" + f).c_str());
}

// A plain second start (no -B) is a desktop of its own, and so needs a private directory of its
// own: on the one the first desktop works in it says "Private directory is already in use." and
// ends before its deferred start, leaving the first desktop's answer tables there as they were
// (its end clears the private tables of the directory it works in). With another private
// directory it runs beside the first.
TEST(DesktopProgram, ASecondStartNeedsAPrivateDirectoryOfItsOwn) {
  const ScratchFolder folder("second");
  const std::string first = folder + "/first", second = folder + "/second", other = folder + "/other";
  for (const std::string& f : {first, second, other}) mkdir(f.c_str(), 0700);
  const std::string privateDir = folder + "/priv";
  mkdir(privateDir.c_str(), 0700);
  MakeTable(privateDir, "ANSWER.DB");
  Reaper desk{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_SELFTEST=" + first}, first + "/errors.txt",
                           {"-P", vrplat::DosPathOf(privateDir)})};
  ASSERT_GT(desk.pid, 0);
  ASSERT_TRUE(WaitFile(first + "/ready", 120)) << vrtest::ReadHostFile(first + "/errors.txt");

  pid_t again = StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_TRACE=1", "VANDREL_DESKTOP_SELFTEST=" + second},
                             second + "/errors.txt", {"-P", vrplat::DosPathOf(privateDir)});
  ASSERT_GT(again, 0);
  EXPECT_NE(-1, WaitExit(again, 120)) << "the start ends by itself";
  const std::string said = vrtest::ReadHostFile(second + "/errors.txt");
  std::vector<std::string> steps = TracedSteps(said);
  EXPECT_EQ(std::find(steps.begin(), steps.end(), "post start"), steps.end()) << said;
  EXPECT_NE(said.find("Private directory is already in use."), std::string::npos) << said;
  EXPECT_NE(access((second + "/ready").c_str(), F_OK), 0) << said;
  EXPECT_EQ(0, access((privateDir + "/ANSWER.DB").c_str(), F_OK)) << "the first desktop's answer stays";
  EXPECT_EQ(0, waitpid(desk.pid, nullptr, WNOHANG)) << "the first desktop runs on";

  Reaper beside{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_SELFTEST=" + other}, other + "/errors.txt",
                             {"-P", vrplat::DosPathOf(other)})};
  ASSERT_GT(beside.pid, 0);
  EXPECT_TRUE(WaitFile(other + "/ready", 120)) << vrtest::ReadHostFile(other + "/errors.txt");
}

// A table named on the command line by its host path, as a shell passes it, opens as a
// document: the path is not read as switches.
TEST(DesktopProgram, ATableNamedByItsHostPathOpens) {
  const ScratchFolder folder("hostpath");
  MakeTable(folder, "PEOPLE.DB");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_SELFTEST=" + folder, "VANDREL_DESKTOP_SELFTEST_EXIT=1"},
                           errors, {folder + "/PEOPLE.DB"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(0, WaitExit(pid, 120)) << vrtest::ReadHostFile(errors);
  Png png;
  ASSERT_TRUE(ReadPng(folder + "/frame.png", png)) << vrtest::ReadHostFile(errors);
  // The grid's white cells stand in the grey workspace.
  EXPECT_GT(CountColour(png, 80, png.height - 40, 255, 255, 255), 3000) << vrtest::ReadHostFile(errors);
  vrtest::RemoveScratchFolder(folder);
}

TEST_F(DesktopOnX, ATableOpensInAWindowOfTheFrame) {
  const ScratchFolder folder("table");
  MakeTable(folder, "PEOPLE.DB");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartDesktop(
      {"DISPLAY=" + name_, "VANDREL_DISPLAY=x11", "-VANDREL_HEADLESS", "VANDREL_DESKTOP_SELFTEST=" + folder}, errors,
      {vrplat::DosPathOf(folder) + "\\PEOPLE.DB"});
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  Png png;
  ASSERT_TRUE(ReadPng(folder + "/frame.png", png));
  // The grid's white cells stand in the grey workspace, below the tool bar and above the status bar.
  EXPECT_GT(CountColour(png, 80, png.height - 40, 255, 255, 255), 3000) << vrtest::ReadHostFile(errors);
  std::string title = ReadReady(folder)["title"];
  // The frame reaches the display after the program has said it is ready: on a loaded machine
  // its window may be named, mapped and painted some seconds later.
  ::Window xid = 0;
  for (int tries = 0; tries < 600 && !xid; ++tries) {
    xid = FindWindow(title.c_str());
    if (!xid) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(0u, xid);
  long differ = -1;
  for (int tries = 0; tries < 300 && differ != 0; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XImage* image = XGetImage(display_, xid, 0, 0, unsigned(png.width), unsigned(png.height), AllPlanes, ZPixmap);
    if (!image) continue;  // not viewable yet
    differ = 0;
    for (int row = 0; row < png.height; ++row)
      for (int col = 0; col < png.width; ++col) {
        unsigned long pixel = XGetPixel(image, col, row);
        const uint8_t* p = &png.rgb[(static_cast<size_t>(row) * png.width + col) * 3];
        if (((pixel >> 16) & 0xFF) != p[0] || ((pixel >> 8) & 0xFF) != p[1] || (pixel & 0xFF) != p[2]) ++differ;
      }
    XDestroyImage(image);
  }
  EXPECT_NE(-1, differ) << "the frame's window never became viewable";
  EXPECT_EQ(0, differ) << "pixels differ between the X display and the program's picture";
  kill(pid, SIGTERM);
  WaitExit(pid, 30);
  reaper.pid = 0;
  vrtest::RemoveScratchFolder(folder);
}

// The status line's panes say what is open now: a table window shows its mode ("View ", then
// "Edit " after F9) in the mode pane; after the desktop ended in edit mode, a new start with
// nothing open shows no mode at all (not the texts of the last session's saved bar).
TEST_F(DesktopOnX, TheStatusPanesFollowWhatIsOpen) {
  const ScratchFolder folder("panes");
  MakeTable(folder, "PEOPLE.DB");
  std::string errors = folder + "/errors.txt";
  const std::vector<std::string> settings = {"DISPLAY=" + name_, "VANDREL_DISPLAY=x11", "-VANDREL_HEADLESS",
                                             "VANDREL_DESKTOP_SELFTEST=" + folder};
  pid_t pid = StartDesktop(settings, errors, {vrplat::DosPathOf(folder) + "\\PEOPLE.DB"});
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  ::Window xid = 0;
  const std::string title = ReadReady(folder)["title"];
  for (int tries = 0; tries < 600 && !xid; ++tries) {
    xid = FindWindow(title.c_str());
    if (!xid) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(0u, xid);
  // The lines the self-test kept of what the panes were given, once one of them is `line`.
  auto saidOnce = [&](const std::string& line) {
    for (int tries = 0; tries < 100; ++tries) {
      if (("\n" + vrtest::ReadHostFile(folder + "/status.txt")).find("\n" + line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  EXPECT_TRUE(saidOnce("1 View ")) << vrtest::ReadHostFile(folder + "/status.txt");
  Key(xid, XK_F9, true, 0);
  Key(xid, XK_F9, false, 0);
  EXPECT_TRUE(saidOnce("1 Edit ")) << vrtest::ReadHostFile(folder + "/status.txt");
  // The window manager's close ends the desktop, which keeps its bars.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, xid, False, NoEventMask, &e);
  XSync(display_, False);
  EXPECT_GE(WaitExit(pid, 30), 0);
  reaper.pid = 0;
  // A new start with nothing open: no text in the status line's panes.
  (void)unlink((folder + "/ready").c_str());
  (void)unlink((folder + "/frame.png").c_str());
  pid = StartDesktop(settings, errors);
  ASSERT_GT(pid, 0);
  reaper.pid = pid;
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  Png png;
  ASSERT_TRUE(ReadPng(folder + "/frame.png", png));
  int dark = 0;
  for (int y = png.height - 20; y < png.height - 4; ++y)
    for (int x = 4; x < png.width / 2; ++x) {
      const uint8_t* p = &png.rgb[(static_cast<size_t>(y) * png.width + x) * 3];
      if (p[0] < 64 && p[1] < 64 && p[2] < 64) ++dark;
    }
  EXPECT_EQ(0, dark) << "text in the status panes with nothing open";
  kill(pid, SIGTERM);
  WaitExit(pid, 30);
  reaper.pid = 0;
  vrtest::RemoveScratchFolder(folder);
}

// File | Private Directory... from the keyboard, then its Browse button: the directory
// browser of the file dialogs opens on the display over the dialog; Escape closes both.
TEST_F(DesktopOnX, ThePrivateDirectorysBrowseOpensTheDirectoryBrowser) {
  const ScratchFolder folder("browse");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartShown(folder, errors);
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  std::string title = ReadReady(folder)["title"];
  auto wait = [&](const char* name) {
    ::Window found = 0;
    for (int tries = 0; tries < 600 && !found; ++tries) {
      std::vector<::Window> shown = TopWindows(name);
      if (!shown.empty()) found = shown.back();
      else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return found;
  };
  ::Window frame = wait(title.c_str());
  ASSERT_NE(0u, frame);
  // The File menu, its fifth item (Open, Close, the separator skipped, Working Directory,
  // Private Directory).
  Key(frame, XK_Alt_L, true, 0);
  Key(frame, XK_f, true, Mod1Mask);
  Key(frame, XK_f, false, Mod1Mask);
  Key(frame, XK_Alt_L, false, Mod1Mask);
  for (int i = 0; i < 3; i++) {
    Key(frame, XK_Down, true, 0);
    Key(frame, XK_Down, false, 0);
  }
  Key(frame, XK_Return, true, 0);
  Key(frame, XK_Return, false, 0);
  ::Window dialog = wait("Private Directory");
  ASSERT_NE(0u, dialog) << "shown: " << Shown() << vrtest::ReadHostFile(errors);
  Key(dialog, XK_Alt_L, true, 0);
  Key(dialog, XK_b, true, Mod1Mask);
  Key(dialog, XK_b, false, Mod1Mask);
  Key(dialog, XK_Alt_L, false, Mod1Mask);
  ::Window browser = wait("Directory Browser");
  ASSERT_NE(0u, browser) << "shown: " << Shown() << vrtest::ReadHostFile(errors);
  // The browser's picture as the display shows it, once it is painted.
  testsupport::WaitXIdle(display_, browser);
  ::Window root;
  int x, y;
  unsigned int width, height, border, depth;
  XGetGeometry(display_, browser, &root, &x, &y, &width, &height, &border, &depth);
  Png shown = Picture(browser, width, height);
  EXPECT_GT(shown.width, 0) << "the browser is not viewable";
  std::string pictures = ProgramFolder() + "/../testoutput";
  mkdir(pictures.c_str(), 0755);
  if (shown.width) EXPECT_TRUE(WritePng(pictures + "/directory_browser_x11.png", shown));
  Key(browser, XK_Escape, true, 0);
  Key(browser, XK_Escape, false, 0);
  for (int tries = 0; tries < 200 && !TopWindows("Directory Browser").empty(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(TopWindows("Directory Browser").empty()) << "Escape closes the browser";
  EXPECT_FALSE(TopWindows("Private Directory").empty()) << "and leaves the dialog";
  kill(pid, SIGTERM);
  WaitExit(pid, 30);
  reaper.pid = 0;
  vrtest::RemoveScratchFolder(folder);
}

// Tools|Customize in the running desktop opens the toolbar library's sheet under the desktop's
// title for it; Escape closes it, and the command opens it again afterwards.
TEST_F(DesktopOnX, ToolsCustomizeOpensTheCustomizeSheet) {
  const ScratchFolder folder("customize");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartShown(folder, errors);
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  std::string title = ReadReady(folder)["title"];
  auto wait = [&](const char* name, bool present) {
    ::Window found = 0;
    for (int tries = 0; tries < 600; ++tries) {
      std::vector<::Window> shown = TopWindows(name);
      found = shown.empty() ? 0 : shown.back();
      if ((found != 0) == present) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return found;
  };
  ::Window frame = wait(title.c_str(), true);
  ASSERT_NE(0u, frame);
  for (int round = 0; round < 2; ++round) {
    Key(frame, XK_Alt_L, true, 0);
    Key(frame, XK_t, true, Mod1Mask);
    Key(frame, XK_t, false, Mod1Mask);
    Key(frame, XK_Alt_L, false, Mod1Mask);
    Key(frame, XK_c, true, 0);
    Key(frame, XK_c, false, 0);
    ::Window sheet = wait("Customize", true);
    ASSERT_NE(0u, sheet) << "round " << round << ", shown: " << Shown() << vrtest::ReadHostFile(errors);
    Key(sheet, XK_Escape, true, 0);
    Key(sheet, XK_Escape, false, 0);
    EXPECT_EQ(0u, wait("Customize", false)) << "Escape closes the sheet";
  }
  kill(pid, SIGTERM);
  WaitExit(pid, 30);
  reaper.pid = 0;
  vrtest::RemoveScratchFolder(folder);
}

// File|Printer Setup on a desktop whose printers are two queues of a scheduler of the test's
// own: the set-up dialog shows them with the default one chosen; another one picked and OK make
// it the current printer, which the dialog shows chosen when it opens again. The X server's
// pictures of the dialog before, after the pick and on opening again tell it.
TEST_F(DesktopOnX, PrinterSetupPicksAnotherPrinter) {
  if (!cupstest::Installed("/usr/sbin/cupsd") || !cupstest::Installed("ipptool"))
    GTEST_SKIP() << "cupsd or ipptool is not installed";
  cupstest::Scheduler cups;
  ASSERT_TRUE(cups.Start()) << "the test's scheduler did not start";
  for (const char* queue : {"Laser", "Plotter"})
    ASSERT_TRUE(cups.Ipp(queue, std::string("{\n  NAME \"add\"\n  OPERATION CUPS-Add-Modify-Printer\n") +
                                    cupstest::kHead + "  GROUP printer-attributes-tag\n  ATTR uri device-uri vrout:" +
                                    cups.folder + "/out/" + queue +
                                    ".pdf\n  ATTR boolean printer-is-accepting-jobs true\n"
                                    "  ATTR enum printer-state 3\n  STATUS successful-ok\n}\n"))
        << cupstest::Read(cups.folder + "/ipp.out");
  ASSERT_TRUE(cups.Ipp("Laser", std::string("{\n  NAME \"default\"\n  OPERATION CUPS-Set-Default\n") +
                                    cupstest::kHead + "  STATUS successful-ok\n}\n"));
  const ScratchFolder folder("printersetup");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartDesktop({"DISPLAY=" + name_, "VANDREL_DISPLAY=x11", "-VANDREL_HEADLESS",
                            "VANDREL_DESKTOP_SELFTEST=" + folder, "CUPS_SERVER=" + cups.Server()},
                           errors);
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  std::string title = ReadReady(folder)["title"];
  ::Window frame = 0;
  for (int tries = 0; tries < 600 && !frame; ++tries) {
    frame = FindWindow(title.c_str());
    if (!frame) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(0u, frame);
  // Alt+F, S: File|Printer Setup; the dialog's X window once it is shown.
  auto open = [&]() -> ::Window {
    Key(frame, XK_Alt_L, true, 0);
    Key(frame, XK_f, true, Mod1Mask);
    Key(frame, XK_f, false, Mod1Mask);
    Key(frame, XK_Alt_L, false, Mod1Mask);
    Key(frame, XK_s, true, 0);
    Key(frame, XK_s, false, 0);
    for (int tries = 0; tries < 300; ++tries) {
      std::vector<::Window> shown = TopWindows("Printer Setup");
      if (!shown.empty()) return shown.front();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  };
  // The dialog as the X server shows it, once two looks with an idle answer between them agree.
  auto picture = [&](::Window xid) {
    Png shown;
    for (int tries = 0; tries < 50; ++tries) {
      testsupport::WaitXIdle(display_, xid);
      ::Window root;
      int x, y;
      unsigned int width, height, border, depth;
      if (!XGetGeometry(display_, xid, &root, &x, &y, &width, &height, &border, &depth)) continue;
      XImage* image = XGetImage(display_, xid, 0, 0, width, height, AllPlanes, ZPixmap);
      if (!image) continue;
      Png now;
      now.width = int(width);
      now.height = int(height);
      now.rgb.resize(size_t(width) * height * 3);
      for (int row = 0; row < now.height; ++row)
        for (int col = 0; col < now.width; ++col) {
          unsigned long pixel = XGetPixel(image, col, row);
          uint8_t* q = &now.rgb[(static_cast<size_t>(row) * now.width + col) * 3];
          q[0] = (pixel >> 16) & 0xFF;
          q[1] = (pixel >> 8) & 0xFF;
          q[2] = pixel & 0xFF;
        }
      XDestroyImage(image);
      bool steady = now.width == shown.width && now.height == shown.height && now.rgb == shown.rgb;
      shown = now;
      if (steady) break;
    }
    return shown;
  };
  ::Window dialog = open();
  ASSERT_NE(0u, dialog) << Shown() << vrtest::ReadHostFile(errors);
  Png before = picture(dialog);
  Key(dialog, XK_Down, true, 0);  // the list has the focus: the next printer
  Key(dialog, XK_Down, false, 0);
  Png picked = picture(dialog);
  std::string pictures = ProgramFolder() + "/../testoutput";
  mkdir(pictures.c_str(), 0755);
  EXPECT_TRUE(WritePng(pictures + "/printer_setup_x11.png", picked));
  EXPECT_NE(before.rgb, picked.rgb) << "picking the other printer changed nothing shown";
  Key(dialog, XK_Return, true, 0);
  Key(dialog, XK_Return, false, 0);
  for (int tries = 0; tries < 200 && !TopWindows("Printer Setup").empty(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(TopWindows("Printer Setup").empty()) << "OK did not close the dialog";
  // Open again: the printer picked is the current one.
  dialog = open();
  ASSERT_NE(0u, dialog) << Shown() << vrtest::ReadHostFile(errors);
  Png again = picture(dialog);
  EXPECT_EQ(again.rgb, picked.rgb) << "the dialog does not show the picked printer as the current one";
  EXPECT_NE(again.rgb, before.rgb);
  Key(dialog, XK_Escape, true, 0);
  Key(dialog, XK_Escape, false, 0);
  kill(pid, SIGTERM);
  WaitExit(pid, 30);
  reaper.pid = 0;
  vrtest::RemoveScratchFolder(folder);
}

}  // namespace program_test
