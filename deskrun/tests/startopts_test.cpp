// The command line: the "Flags" grammar, the arguments, the verbs, and the hand-over of
// documents to a running desktop from a second process.
#include "deskrun/startopts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "instance.h"
#include "regkeys.h"
#include "roles.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/user.h"
#include "vrplat/hostpath.h"

namespace startopts_test {

using deskrun::ClassifyArguments;
using deskrun::CommandLine;
using deskrun::ParseSwitches;
using deskrun::StartupOptions;
using deskrun::Verb;
using Args = std::vector<std::string>;

StartupOptions parse(const char* flags, const Args& args) {
  StartupOptions o;
  ParseSwitches(flags, ClassifyArguments(args), o);
  return o;
}

TEST(CommandLineFlags, GrammarOfTheRegistryValue) {
  struct Case {
    const char* flags;
    const char* work;
    const char* priv;
    Args documents;
    bool b, c, q;
  } cases[] = {
      {"-WC:\\proj", "C:\\proj", "", {}, false, false, false},
      {"-W C:\\proj", "C:\\proj", "", {}, false, false, false},
      {"  /w\tC:\\proj  -q", "C:\\proj", "", {}, false, false, true},
      {"-Cfoo bar.fsl", "", "", {"bar.fsl"}, false, true, false},  // text after a flag is skipped
      {"a.fsl b.fsl", "", "", {"a.fsl", "b.fsl"}, false, false, false},
      {"-B C:\\My Forms\\a b.fsl", "", "", {"C:\\My Forms\\a b.fsl"}, true, false, false},
      {"-B -WC:\\a b -Q", "C:\\a b -Q", "", {}, true, false, false},  // with B a value runs to the end
      {"-PC:\\p1 -P C:\\p2", "", "C:\\p2", {}, false, false, false},
      {"-W", "", "", {}, false, false, false},  // a pending value at the end sets nothing
      {"-x -e -f d.fsl", "", "", {"d.fsl"}, false, false, false},
      {"1 2 3 4 5 6 7 8 9 10 11", "", "", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, false, false, false},
  };
  for (const Case& c : cases) {
    StartupOptions o = parse(c.flags, {});
    EXPECT_EQ(c.work, o.workingDirectory) << c.flags;
    EXPECT_EQ(c.priv, o.privateDirectory) << c.flags;
    EXPECT_EQ(c.documents, o.documents) << c.flags;
    EXPECT_EQ(c.b, o.useRunningDesktop) << c.flags;
    EXPECT_EQ(c.c, o.cleanDesktop) << c.flags;
    EXPECT_EQ(c.q, o.quiet) << c.flags;
  }
}

TEST(CommandLineArguments, SwitchesValuesAndDocuments) {
  StartupOptions a = parse(nullptr, {"-WC:\\proj", "/p", "C:\\priv", "-s", "-T", "-n", "x.fsl", "-oC:\\z.cfg",
                                     "-dmy.dsk", "-I", "win.dsk", "-m"});
  EXPECT_EQ("C:\\proj", a.workingDirectory);
  EXPECT_EQ("C:\\priv", a.privateDirectory);
  EXPECT_EQ("C:\\z.cfg", a.engineConfigFile);
  EXPECT_EQ("my.dsk", a.desktopSettingsFile);
  EXPECT_EQ("win.dsk", a.windowsSettingsFile);
  EXPECT_FALSE(a.fixedFrame);
  EXPECT_TRUE(a.keepDirectories);
  EXPECT_EQ(SW_SHOWMINNOACTIVE, a.showCommand);
  EXPECT_EQ(Args{"x.fsl"}, a.documents);

  // The arguments come after "Flags": a value given again, and Y clearing N.
  StartupOptions b = parse("-N -WC:\\old", {"-W", "C:\\new", "-y"});
  EXPECT_EQ("C:\\new", b.workingDirectory);
  EXPECT_FALSE(b.keepDirectories);

  Args eleven;
  for (int i = 1; i <= 11; i++) eleven.push_back("doc" + std::to_string(i));
  StartupOptions c = parse(nullptr, eleven);
  ASSERT_EQ(10u, c.documents.size());
  EXPECT_EQ("doc10", c.documents.back());

  StartupOptions e = parse(nullptr, {"-Embedding"});
  EXPECT_TRUE(e.cleanDesktop && e.quiet);
  EXPECT_EQ(SW_SHOWMINNOACTIVE, e.showCommand);
  StartupOptions f = parse(nullptr, {"-embedding"});  // exact case only
  EXPECT_FALSE(f.quiet);
}

// A host path that names an existing file is a document in its DOS form; the same text
// naming nothing stays what it was (a switch, or a name the desktop reports).
TEST(CommandLineArguments, HostPathsOfExistingFilesAreDocuments) {
  char folder[] = "/tmp/deskrun_hostpath_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string file = std::string(folder) + "/orders.ssl";
  std::fclose(std::fopen(file.c_str(), "w"));
  const Args given = {file,          "/B", std::string(folder) + "/missing.ssl", "-WC:\\proj", "C:\\x\\y.fsl",
                      "-B" + file,   "-w" + std::string(folder) + "/missing"};
  const Args mapped = deskrun::DosFormOfHostPaths(given);
  ASSERT_EQ(given.size(), mapped.size());
  EXPECT_EQ(vrplat::DosPathOf(file), mapped[0]);
  EXPECT_EQ(0u, mapped[0].find("Z:\\tmp\\deskrun_hostpath_"));
  for (size_t i = 1; i < given.size(); ++i) EXPECT_EQ(given[i], mapped[i]);
  // An existing folder given with a switch that takes a value is the switch with its DOS form.
  EXPECT_EQ((Args{"-w" + vrplat::DosPathOf(folder), "-P" + vrplat::DosPathOf(folder)}),
            deskrun::DosFormOfHostPaths({"-w" + std::string(folder), "-P" + std::string(folder)}));
  // Parsed, the mapped name is one document, not switches.
  StartupOptions o = parse(nullptr, {mapped[0]});
  EXPECT_EQ(Args{mapped[0]}, o.documents);
  std::remove(file.c_str());
  rmdir(folder);
}

TEST(CommandLineArguments, OverlongNamesAreRefusedNotCut) {
  std::string name(300, 'n');
  std::string dir = "C:\\" + std::string(270, 'd');
  StartupOptions o = parse(("-W" + dir).c_str(), {name, "short.fsl", "-P" + dir});
  EXPECT_EQ(Args{"short.fsl"}, o.documents);
  EXPECT_EQ("", o.workingDirectory);
  EXPECT_EQ("", o.privateDirectory);
  ASSERT_EQ(3u, o.refused.size());
  EXPECT_EQ(name, o.refused[1]);
  StartupOptions edge = parse(nullptr, {std::string(255, 'e')});
  EXPECT_EQ(1u, edge.documents.size());
}

TEST(CommandLineVerbs, WholeWordsInTheirOrder) {
  struct Case {
    Args args;
    Verb verb;
    bool automation;
  } cases[] = {
      {{"/UNREGISTER"}, Verb::Unregister, false},
      {{"/register"}, Verb::Register, false},
      {{"/REGISTER", "/TRANSFERINI"}, Verb::Register, false},
      {{"/TransferIni"}, Verb::TransferIni, false},
      {{"/OCX:\"C:\\ctl\\grid.ocx\"", "/REGISTER"}, Verb::RegisterControl, false},
      {{"C:\\forms\\automation.fsl"}, Verb::None, false},
      {{"C:\\x\\/REGISTERED.fsl"}, Verb::None, false},
      {{"-Automation"}, Verb::None, true},
      {{"/AUTOMATION"}, Verb::None, true},
  };
  for (const Case& c : cases) {
    CommandLine line = ClassifyArguments(c.args);
    EXPECT_EQ(c.verb, line.verb) << c.args[0];
    EXPECT_EQ(c.automation, line.automation) << c.args[0];
  }
  EXPECT_EQ("C:\\CTL\\GRID.OCX", ClassifyArguments({"/ocx:\"C:\\ctl\\grid.ocx\""}).controlPath);
  EXPECT_TRUE(ClassifyArguments({"/CLEANREG"}).cleanRegistry);
  EXPECT_TRUE(ClassifyArguments({"$FW"}).frameworkMode);
  StartupOptions o = parse(nullptr, {"-Automation"});
  EXPECT_EQ(SW_MINIMIZE, o.showCommand);
  EXPECT_TRUE(o.quiet);
  StartupOptions doc = parse(nullptr, {"C:\\forms\\automation.fsl"});
  EXPECT_FALSE(doc.quiet);
}

// A running desktop: the shared block and the listening end of the channel.
struct RunningDesktop {
  HANDLE mapping = nullptr;
  std::unique_ptr<vrplat::InstanceListener> listener;
  std::vector<std::string> received;
  int cameForward = 0;
  bool answerIdentify = true;

  bool start() {
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, deskrun::kSharedBlockSize,
                                 deskrun::kSharedBlockName);
    listener = vrplat::ListenInstanceChannel(deskrun::kDesktopClass);
    return mapping && listener;
  }
  ~RunningDesktop() {
    listener.reset();
    if (mapping) CloseHandle(mapping);
  }
  static void serve(void* self) {
    auto* d = static_cast<RunningDesktop*>(self);
    d->listener->Serve(20, [d](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg == WM_IDENTIFY) return d->answerIdentify ? deskrun::kIdentifyAnswer : 0;
      if (msg == deskrun::kComeForward) return ++d->cameForward;
      if (msg == WM_DODEFAULT && w == 0 && l == deskrun::kHandOverMarker) {
        std::string name;
        if (deskrun::ReadHandedOverName(name)) d->received.push_back(name);
        return 1;
      }
      return 0;
    });
  }
};

void setFlags(const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, deskrun::kConfigurationKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr));
  if (value)
    RegSetValueExA(key, "Flags", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(strlen(value) + 1));
  else
    RegDeleteValueA(key, "Flags");
  RegCloseKey(key);
}

TEST(SingleInstance, SecondStartWithBHandsItsDocumentsOver) {
  RunningDesktop desk;
  ASSERT_TRUE(desk.start());
  std::string longName(300, 'L');
  int pid = deskrun_test::StartRole("handover", {"-B", "C:\\forms\\one.fsl", "C:\\two.fsl"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(0, deskrun_test::WaitRole(pid, 60000, RunningDesktop::serve, &desk));
  EXPECT_EQ((Args{"C:\\forms\\one.fsl", "C:\\two.fsl"}), desk.received);
  EXPECT_EQ(1, desk.cameForward);

  // Without B a second start is a desktop of its own, although the block exists.
  desk.received.clear();
  pid = deskrun_test::StartRole("handover", {"C:\\three.fsl"});
  EXPECT_EQ(3, deskrun_test::WaitRole(pid, 60000, RunningDesktop::serve, &desk));
  EXPECT_TRUE(desk.received.empty());

  // "Flags" = "-B" makes every start hand over.
  setFlags("-B");
  pid = deskrun_test::StartRole("handover", {"C:\\four.fsl"});
  EXPECT_EQ(0, deskrun_test::WaitRole(pid, 60000, RunningDesktop::serve, &desk));
  EXPECT_EQ(Args{"C:\\four.fsl"}, desk.received);
  setFlags(nullptr);

  // A desktop that does not identify itself is not one.
  desk.received.clear();
  desk.answerIdentify = false;
  pid = deskrun_test::StartRole("handover", {"-B", "C:\\five.fsl"});
  EXPECT_EQ(3, deskrun_test::WaitRole(pid, 60000, RunningDesktop::serve, &desk));
  EXPECT_TRUE(desk.received.empty());
}

TEST(SingleInstance, FirstStartIsADesktopOfItsOwn) {
  StartupOptions o;
  o.useRunningDesktop = true;
  o.documents = {"C:\\a.fsl"};
  HANDLE mapping = nullptr;
  EXPECT_FALSE(deskrun::HandOverToRunningDesktop(o, &mapping));
  EXPECT_NE(nullptr, mapping) << "the block stays open until exit";
  if (mapping) CloseHandle(mapping);
}

}  // namespace startopts_test

namespace startopts_test {

std::vector<std::string> g_opened;
deskrun::DesktopEndpoint* g_watched = nullptr;  // the endpoint that posts to the fake desktop
std::vector<std::pair<WPARAM, std::string>> g_verbs;  // the verbs the fake desktop was handed

LRESULT CALLBACK fakeDesktopProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == deskrun::kMsgServeHandOver && g_watched) {
    g_watched->Serve(w, 0);
    g_watched->Rearm();
    return 0;
  }
  if (m == WM_IDENTIFY) return deskrun::kIdentifyAnswer;
  if (m == WM_DODEFAULT && wp == 0 && lp == deskrun::kHandOverMarker) {
    std::string name;
    if (deskrun::ReadHandedOverName(name)) g_opened.push_back(name);
    return 1;
  }
  if (m == WM_DODEFAULT && lp == deskrun::kHandOverVerbMarker) {
    std::string name;
    if (!deskrun::ReadHandedOverName(name)) return -1;
    g_verbs.emplace_back(wp, name);
    return name.find("BAD") == std::string::npos ? 0 : 33276;  // the code the verb answered
  }
  return DefWindowProcA(w, m, wp, lp);
}

struct EndpointWithWindow {
  HWND window = nullptr;
  deskrun::DesktopEndpoint endpoint;
  HANDLE mapping = nullptr;
  // The fake desktop's window, of a class of its own, and the shared block a desktop makes.
  explicit EndpointWithWindow(const char* className) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = fakeDesktopProc;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    window = CreateWindowExA(0, className, "desk", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, deskrun::kSharedBlockSize,
                                 deskrun::kSharedBlockName);
  }
  ~EndpointWithWindow() {
    endpoint.Close();
    CloseHandle(mapping);
    DestroyWindow(window);
  }
  static void serve(void* self) {
    auto* e = static_cast<EndpointWithWindow*>(self);
    e->endpoint.Serve(e->window, 20);
  }
  // Only the window's messages: the endpoint's own notice must bring the requests in.
  static void pump(void*) {
    MSG m;
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT) == WAIT_TIMEOUT) return;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
};

TEST(SingleInstance, TheDesktopsEndpointServesTheHandOver) {
  EndpointWithWindow e("DeskrunFakeDesktop");
  ASSERT_TRUE(e.endpoint.Open());
  deskrun::DesktopEndpoint second;
  EXPECT_FALSE(second.Open()) << "one desktop listens per user";
  g_opened.clear();
  std::string longest(255, 'x');
  int pid = deskrun_test::StartRole("handover", {"-B", "C:\\a.fsl", longest});
  EXPECT_EQ(0, deskrun_test::WaitRole(pid, 60000, EndpointWithWindow::serve, &e));
  EXPECT_EQ((Args{"C:\\a.fsl", longest}), g_opened);
  e.endpoint.Close();

  // A watched endpoint posts its notice when a request is written: served with no timer and
  // no poll of the caller's, twice in a row.
  ASSERT_TRUE(e.endpoint.Open(e.window));
  g_watched = &e.endpoint;
  for (const char* name : {"C:\\b.fsl", "C:\\c.fsl"}) {
    g_opened.clear();
    pid = deskrun_test::StartRole("handover", {"-B", name});
    EXPECT_EQ(0, deskrun_test::WaitRole(pid, 60000, EndpointWithWindow::pump, &e));
    EXPECT_EQ(Args{name}, g_opened);
  }
  g_watched = nullptr;
}

// The file manager's verbs: each file goes to the dispatch id, once, in the order given; a file
// whose verb the desktop did not carry out makes the start end with a failure.
TEST(SingleInstance, AVerbHandsEachFileToItsDispatchIdInOrder) {
  EndpointWithWindow e("DeskrunFakeVerbDesktop");
  ASSERT_TRUE(e.endpoint.Open());
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::pair<WPARAM, std::string>> handed;
    std::vector<std::string> opened;
  } cases[] = {
      {{"-B", "-verb:113", "C:\\r\\a.rsl", "C:\\b.rsl"}, 0, {{113, "C:\\r\\a.rsl"}, {113, "C:\\b.rsl"}}, {}},
      {{"-B", "/VERB:116", "C:\\T.DB", "C:\\BAD.DB", "C:\\U.DB"},
       4,
       {{116, "C:\\T.DB"}, {116, "C:\\BAD.DB"}, {116, "C:\\U.DB"}},
       {}},
      {{"-B", "C:\\plain.fsl"}, 0, {}, {"C:\\plain.fsl"}},  // no verb: opened as before
      {},
  };
  // A selection of the file manager in one start: more than the ten documents of a plain start.
  Case& twelve = cases[3];
  twelve.arguments = {"-B", "-verb:126"};
  for (int i = 0; i < 12; i++) {
    twelve.arguments.push_back("C:\\T" + std::to_string(i) + ".DB");
    twelve.handed.emplace_back(126, twelve.arguments.back());
  }
  for (const Case& c : cases) {
    g_verbs.clear();
    g_opened.clear();
    int pid = deskrun_test::StartRole("handover", c.arguments);
    EXPECT_EQ(c.exitCode, deskrun_test::WaitRole(pid, 60000, EndpointWithWindow::serve, &e)) << c.arguments[1];
    EXPECT_EQ(c.handed, g_verbs) << c.arguments[1];
    EXPECT_EQ(c.opened, g_opened) << c.arguments[1];
  }
}

TEST(CommandLineVerbs, TheVerbSwitchTakesAPositiveDispatchId) {
  const struct {
    const char* argument;
    LONG id;
  } cases[] = {{"-verb:113", 113}, {"/VERB:126", 126}, {"-Verb:0", -1}, {"-verb:abc", -1},
               {"-verb:12x", -1},  {"-verb:-5", -1},   {"-verbose", 0},  {"C:\\verb:1.fsl", 0}};
  for (const auto& c : cases) {
    deskrun::CommandLine line = deskrun::ClassifyArguments({c.argument, "C:\\R.RSL"});
    EXPECT_EQ(c.id, line.verbId) << c.argument;
    deskrun::StartupOptions o;
    deskrun::ParseSwitches(nullptr, line, o);
    EXPECT_EQ(c.id > 0 ? c.id : 0, o.verbId) << c.argument;
    EXPECT_EQ("C:\\R.RSL", o.documents.back()) << "the switch is no document: " << c.argument;
  }
}

}  // namespace startopts_test
