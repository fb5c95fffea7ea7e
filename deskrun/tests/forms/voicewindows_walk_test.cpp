// The voice menus on the desktop program under a virtual X server follow the document window a
// user makes active, by a click or through the Window menu: a table window and a running form
// of the example application, each taking the spoken commands of its own kind at once. The
// task-help panel shown first over a table window, docked at the left, is painted whole.
#include <X11/keysym.h>

#include <filesystem>
#include <string>

#include "speech/engine.h"
#include "testsupport/child.h"
#include "designdesk.h"
#include "win32/registry.h"
#include "xdeskfixture.h"

namespace voicewindows_walk_test {

using xdesk_fixture::readText;

// The WAV file of `words` as espeak-ng says them; empty when it cannot.
std::string Said(const std::string& words, const std::string& path) {
  const pid_t pid = testsupport::StartChild({"espeak-ng", "-v", "en-us", "-s", "175", "-w", path, words}, {},
                                            testsupport::Quiet());
  return pid > 0 && testsupport::WaitChild(pid) == 0 ? path : std::string();
}

class VoiceWindows : public xdesk_fixture::DesktopOnXTest {
 protected:
  void SetUp() override {
    DesktopOnXTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!vrspeech::RecogniserInstalled()) GTEST_SKIP() << "the recogniser's model is not installed";
    if (Said("next record", hostRoot + "/probe.wav").empty()) GTEST_SKIP() << "espeak-ng is not installed";
    const std::string from = deskrun_fixture::programFolder() + "/../examples/orders";
    for (const char* file : {"CUSTOMER.DB", "ORDERS.DB", "TOTALS.DB", "CUSTOMERS.fsl", "ORDERLIB.lsl"})
      ASSERT_EQ(0, system(("cp '" + from + "/" + file + "' '" + hostRoot + "/work/'").c_str())) << file;
    home = hostRoot + "/home";
    std::filesystem::create_directories(home + "/voice");
  }
  // Says `words` into the folder the voice control hears; true once the control has taken it.
  bool say(const std::string& words) {
    const std::string name = "u" + std::to_string(++said_);
    const std::string wav = Said(words, hostRoot + "/" + name + ".wav");
    if (wav.empty()) return false;
    const std::string target = home + "/voice/" + name + ".wav";
    std::filesystem::copy_file(wav, home + "/voice/" + name + ".part");
    std::filesystem::rename(home + "/voice/" + name + ".part", target);
    for (int tries = 0; tries < 1200; ++tries) {
      if (!std::filesystem::exists(target) && !std::filesystem::exists(target + ".heard")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The last text the self-test saw in an area of the status line, without its trailing blanks.
  static std::string area(const std::string& folder, int which) {
    std::string last;
    std::istringstream in(readText(folder + "/status.txt"));
    const std::string prefix = std::to_string(which) + " ";
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) last = line.substr(prefix.size());
    while (!last.empty() && last.back() == ' ') last.pop_back();
    return last;
  }
  // The mode area once it shows `wanted` (what it shows last after a wait).
  static std::string modeSaying(const std::string& folder, const std::string& wanted) {
    std::string now;
    for (int tries = 0; tries < 100 && (now = area(folder, 1)) != wanted; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return now;
  }

  // Alt+W, then the key of an entry of the Window menu.
  void windowMenu(::Window xid, KeySym entry) {
    press(xid, XK_Alt_L, true, 0);
    key(xid, XK_w, Mod1Mask);
    press(xid, XK_Alt_L, false, Mod1Mask);
    settle(xid);
    key(xid, entry);
  }

  std::string home;
  int said_ = 0;
};

// Voice control started, a table window open and a form run after it (cascaded over it): the
// form's "edit data" and the table's "next record" each reach the window made active just
// before, whether a click or the Window menu made it active. A table command is no command of
// the form's menu, and the form's Edit Data reached through the table's menu would be the
// table's, so a menu left behind shows as a command carried out nowhere.
TEST_F(VoiceWindows, TheVoiceMenusFollowTheWindowMadeActive) {
  xdesk_fixture::Started started;
  startOnDisplay(4101, 4150, work + "\\CUSTOMER.DB", started,
                 {{"VANDREL_HOME", home}, {"VANDREL_DESKTOP_SELFTEST_COMMAND", "30933"}});
  if (HasFatalFailure()) return;
  const std::string& folder = started.folder;
  for (int tries = 0; tries < 1200 && !std::filesystem::exists(folder + "/command.txt"); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ("30933 enabled\n", readText(folder + "/command.txt")) << readText(started.errors);
  ASSERT_EQ("Record 1 of 5", statusSaying(folder, "Record 1 of 5")) << readText(started.errors);
  // File|Open|Form, the form's name typed into the dialog.
  click(started.xid, 19, 31);
  key(started.xid, XK_o);
  key(started.xid, XK_f);
  settle(started.xid);
  for (char c : std::string("customers.fsl")) key(started.xid, c == '.' ? XK_period : KeySym(XK_a + (c - 'a')));
  key(started.xid, XK_Return);
  ASSERT_NE(std::string::npos, statusSaying(folder, "1 of 5 [").find("1 of 5 [")) << readText(started.errors);
  settle(started.xid);
  ASSERT_EQ("View", area(folder, 1));

  // The Window menu's first window, the table.
  windowMenu(started.xid, XK_1);
  settle(started.xid);
  ASSERT_TRUE(say("next record"));
  EXPECT_EQ("Record 2 of 5", statusSaying(folder, "Record 2 of 5")) << "the table window chosen from the Window menu";

  // A click on the form's lower edge, below the table window.
  click(started.xid, 415, 620);
  ASSERT_TRUE(say("edit data"));
  EXPECT_EQ("Edit", modeSaying(folder, "Edit")) << "the form clicked";
  key(started.xid, XK_F9);
  ASSERT_EQ("View", modeSaying(folder, "View"));

  // A click on the table window's caption, above the form.
  click(started.xid, 206, 82);
  ASSERT_TRUE(say("next record"));
  EXPECT_EQ("Record 3 of 5", statusSaying(folder, "Record 3 of 5")) << "the table window clicked";

  // The Window menu's second window, the form.
  windowMenu(started.xid, XK_2);
  settle(started.xid);
  ASSERT_TRUE(say("edit data"));
  EXPECT_EQ("Edit", modeSaying(folder, "Edit")) << "the form chosen from the Window menu";
  endDesktop();
}

// The table window at the document area's top left, the task-help panel shown by a button put
// on the toolbar through Tools|Customize: the panel docks at the left and the table window moves
// right of it, the first time as whole as when it is shown again.
class PanelOverATable : public designdesk_fixture::DesignOnTheDesktop {
 protected:
  static constexpr char kPanelKey[] = "SOFTWARE\\Tolvo\\User Assistant\\11\\Settings\\Vandrel";
  void SetUp() override {
    DesignOnTheDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegDeleteKeyA(HKEY_CURRENT_USER, kPanelKey);
    const std::string from = deskrun_fixture::programFolder() + "/../examples/orders";
    ASSERT_EQ(0, system(("cp '" + from + "/CUSTOMER.DB' '" + hostRoot + "/work/'").c_str()));
  }
  void TearDown() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, kPanelKey);
    DesignOnTheDesktop::TearDown();
  }
  static bool isWhite(const xdesk_fixture::Picture& p, int x, int y) {
    const std::uint8_t* c = &p.rgb[(std::size_t(y) * p.width + x) * 3];
    return c[0] > 245 && c[1] > 245 && c[2] > 245;
  }
};

TEST_F(PanelOverATable, TheFirstShowDockedLeftLeavesNothingOfTheMovedTableWindow) {
  xdesk_fixture::Started started;
  startOnDisplay(4151, 4200, work + "\\CUSTOMER.DB", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  ASSERT_EQ("Record 1 of 5", statusSaying(started.folder, "Record 1 of 5")) << readText(started.errors);
  // Under a window manager when there is one, as a user runs the desktop.
  pid_t manager = 0;
  if (const std::string jwm = testsupport::FindProgram("jwm"); !jwm.empty()) {
    const std::string managerHome = hostRoot + "/jwmhome";
    std::filesystem::create_directories(managerHome);
    manager = testsupport::StartChild(
        {jwm}, testsupport::EnvironmentWith({"DISPLAY=" + xvfb.name(), "HOME=" + managerHome}), testsupport::Quiet());
    auto framed = [&] {
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display, frame, &root, &parent, &children, &count)) return false;
      if (children) XFree(children);
      return parent != root;
    };
    for (int tries = 0; tries < 100 && manager > 0 && !framed(); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  struct Manager {
    pid_t pid;
    ~Manager() { testsupport::StopChild(pid); }
  } managed{manager};
  settle(frame);
  key(frame, XK_Alt_L);
  key(frame, XK_t, Mod1Mask);
  key(frame, XK_c);
  const ::Window sheet = waitFor("Customize", 30);
  ASSERT_NE(0u, sheet) << shown();
  settle(sheet);
  // Guidewell dragged to the end of the Property toolbar.
  dragCommand(frame, sheet, "Guidewell", POINT{270, 55}, "panel_table_customize");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(closeSheetWithOk(sheet));
  settle(frame);
  const xdesk_fixture::Picture before = settledShot(frame, started.width, started.height);
  click(frame, 273, 55);
  const xdesk_fixture::Picture after = settledShot(frame, started.width, started.height);
  EXPECT_TRUE(savePng(after, "panel_table_first_show"));

  // The pane: the widest white run of the middle row.
  const int middle = started.height / 2;
  int left = 0, right = 0;
  for (int x = 0; x < after.width;) {
    int end = x;
    while (end < after.width && isWhite(after, end, middle)) ++end;
    if (end - x > right - left) left = x, right = end;
    x = end > x ? end : x + 1;
  }
  ASSERT_GT(right - left, 100) << "the panel is not shown";
  // Hidden and shown again by the button, the panel is drawn from nothing over a document area
  // that has already made room for it: the first show must give the same picture, the pane's
  // title band and the moved table window's caption included.
  click(frame, 273, 55);
  settle(frame);
  click(frame, 273, 55);
  const xdesk_fixture::Picture again = settledShot(frame, started.width, started.height);
  EXPECT_TRUE(savePng(again, "panel_table_shown_again"));
  const RECT area{0, 70, started.width, started.height - 30};  // below the toolbars, above the status line
  EXPECT_EQ(0, differing(after, again, area)) << "the first show left something of another picture";
  EXPECT_GT(differing(before, after, area), 0);
  endDesktop();
}

}  // namespace voicewindows_walk_test
