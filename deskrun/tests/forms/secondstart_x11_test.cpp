// A second start of the desktop program in the working folder of one that runs, under a window
// manager (jwm): the second cannot have the private directory and says so in message boxes,
// each of which stands above the welcome box the second start shows meanwhile; the first
// desktop, which no longer has the input focus, shows its caption inactive while they are up.
#include <X11/Xutil.h>
#include <signal.h>

#include <string>
#include <vector>

#include "testsupport/child.h"
#include "xdeskfixture.h"

namespace secondstart_x11_test {

using xdesk_fixture::readText;

class SecondStartOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // The desktop program's window in a root child (the child itself, or what a manager framed).
  ::Window programWindowIn(::Window w) {
    XClassHint hint{};
    if (XGetClassHint(display, w, &hint)) {
      const bool ours = hint.res_name && std::string(hint.res_name) == "vandrel";
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      if (ours) return w;
    }
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !found; ++i) found = programWindowIn(children[i]);
    }
    if (children) XFree(children);
    return found;
  }
  bool overrideRedirect(::Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display, w, &a) && a.override_redirect;
  }
};

TEST_F(SecondStartOnTheDesktop, ItsMessageBoxesStandAboveItsWelcomeBoxAndTheFirstShowsInactive) {
  const std::string jwm = testsupport::FindProgram("jwm");
  if (jwm.empty()) GTEST_SKIP() << "jwm is not installed";
  xdesk_fixture::Started started;
  startOnDisplay(3201, 3250, "", started);
  if (HasFatalFailure()) return;
  const std::string home = hostRoot + "/jwmhome";
  ASSERT_EQ(0, system(("mkdir -p '" + home + "'").c_str()));
  const pid_t manager = deskrun_fixture::startProgram({jwm}, {{"DISPLAY", xvfb.name()}, {"HOME", home}});
  ASSERT_GT(manager, 0);
  struct ManagerEnder {
    pid_t pid;
    ~ManagerEnder() {
      kill(pid, SIGTERM);
      testsupport::WaitChild(pid);
    }
  } managerEnder{manager};
  settle(started.xid);
  // The first desktop's caption, as it shows while the desktop is the active program.
  const int captionY = 10, captionX = started.width / 2;
  auto captionPixel = [&] {
    const xdesk_fixture::Picture p = settledShot(started.xid, started.width, started.height);
    const std::uint8_t* q = &p.rgb[(std::size_t(captionY) * p.width + captionX) * 3];
    return (q[0] << 16) | (q[1] << 8) | q[2];
  };
  const int activeCaption = captionPixel();

  const std::string second = hostRoot + "/second";
  ASSERT_EQ(0, system(("mkdir -p '" + second + "'").c_str()));
  const pid_t other = deskrun_fixture::startDesktop(
      {{"DISPLAY", xvfb.name()}, {"VANDREL_DISPLAY", "x11"}, {"VANDREL_DESKTOP_SELFTEST", second}},
      second + "/errors.txt", {"-w" + work});
  ASSERT_GT(other, 0);
  // Whatever the test meets, the second desktop does not outlive it.
  struct Ender {
    pid_t pid;
    bool* ended;
    ~Ender() {
      if (*ended || kill(pid, 0) != 0) return;
      kill(pid, SIGTERM);
      testsupport::WaitChild(pid);
    }
  };
  bool ended = false;
  Ender ender{other, &ended};
  std::vector<std::string> boxes;
  int answer = 0;
  auto gone = [&] { return ended || (ended = testsupport::ChildEnded(other, &answer)); };
  for (int round = 0; round < 4 && !gone(); ++round) {
    // The next box of the second desktop: a window of the program with a caption that is not
    // the first desktop's frame.
    ::Window box = 0, holder = 0;
    for (int tries = 0; tries < (boxes.empty() ? 1200 : 300) && !box && !gone(); ++tries) {
      for (::Window top : shownOnRoot()) {
        ::Window w = programWindowIn(top);
        if (w && w != started.xid && !overrideRedirect(top) && !titleOf(w).empty()) box = w, holder = top;
      }
      if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!box) break;
    settle(box);
    boxes.push_back(titleOf(box));
    // Above every popup of the program that shows (the welcome box).
    const std::vector<::Window> stack = shownOnRoot();
    const auto levelOf = [&](::Window w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
    for (::Window top : stack) {
      if (overrideRedirect(top) && programWindowIn(top))
        EXPECT_GT(levelOf(holder), levelOf(top)) << "\"" << boxes.back() << "\" is under a popup";
    }
    EXPECT_NE(activeCaption, captionPixel()) << "the first desktop still shows active under \"" << boxes.back()
                                             << "\"";
    key(box, XK_Return);
  }
  ASSERT_FALSE(boxes.empty()) << readText(second + "/errors.txt");
  EXPECT_EQ("Error", boxes.front());
  if (!gone()) ended = testsupport::WaitChild(other, std::chrono::milliseconds(30000)) != -1 || kill(other, 0) != 0;
  EXPECT_TRUE(ended) << "the second desktop did not end";
  endDesktop();
}

}  // namespace secondstart_x11_test
