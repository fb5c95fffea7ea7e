// The example application's CUSTOMERS form in the desktop program under a virtual X server, with
// a modal window up over it: Help|About holds the frame still (a click on the toolbar's Next
// button does not move the record, and the box stays the one About window, in front), and a
// script handed over by a later start (-B) puts up its box after that start has ended.
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "xdeskfixture.h"

namespace modalhold_x11_test {

using xdesk_fixture::readText;

class ModalOverTheForm : public xdesk_fixture::CustomersFormOnX {
 protected:
  // The status line's main areas so far, as the program's self-test keeps them.
  std::vector<std::string> statusLines() {
    std::vector<std::string> out;
    std::istringstream in(readText(started.folder + "/status.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("0 ", 0) == 0) out.push_back(line.substr(2));
    return out;
  }
  bool saidSoFar(const std::string& wanted) {
    for (const std::string& s : statusLines())
      if (s.find(wanted) != std::string::npos) return true;
    return false;
  }
  // The toolbar's Next button, in the frame's coordinates.
  static constexpr int kNextX = 382, kToolbarY = 55;
};

TEST_F(ModalOverTheForm, AboutHoldsTheFrameStillAndStaysInFront) {
  startCustomersForm(4201, 4250, started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  // Help|About from the keyboard: the menu's only entry.
  key(frame, XK_Alt_L);
  key(frame, XK_h, Mod1Mask);
  key(frame, XK_Return);
  const ::Window about = waitWindow("About");
  ASSERT_NE(0u, about) << readText(started.errors);
  settle(about);

  click(frame, kNextX, kToolbarY);
  settle(about);
  EXPECT_FALSE(saidSoFar("2 of 5")) << "the record moved under the About box";
  EXPECT_EQ(1u, windowsTitled("About").size());
  const std::vector<::Window> stack = shownOnRoot();
  const auto level = [&](::Window w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
  EXPECT_GT(level(about), level(frame)) << "the About box dropped behind the frame";

  // Once the box is closed, the same button moves the record by one.
  key(about, XK_Return);
  for (int tries = 0; tries < 100 && !windowsTitled("About").empty(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(windowsTitled("About").empty());
  settle(frame);
  click(frame, kNextX, kToolbarY);
  EXPECT_NE(std::string::npos, statusSaying(started.folder, "2 of 5").find("2 of 5"))
      << readText(started.folder + "/status.txt");
  EXPECT_FALSE(saidSoFar("3 of 5"));
  endDesktop();
}

// deskrun -B with the totals script: the later start hands the script over and ends while the
// script's box is still waiting for its answer.
TEST_F(ModalOverTheForm, AScriptHandedOverRunsAfterTheLaterStartHasEnded) {
  startCustomersForm(4201, 4250, started);
  if (HasFatalFailure()) return;
  const std::string second = hostRoot + "/second";
  ASSERT_EQ(0, system(("mkdir -p '" + second + "'").c_str()));
  const pid_t later = deskrun_fixture::startDesktop({{"DISPLAY", xvfb.name()}, {"VANDREL_DISPLAY", "x11"}},
                                                    second + "/errors.txt", {"-w" + work, "-B", work + "\\TOTALS.ssl"});
  ASSERT_GT(later, 0);
  const bool ended = testsupport::WaitChild(later, std::chrono::milliseconds(30000)) != -1;
  if (!ended) {
    kill(later, SIGTERM);
    testsupport::WaitChild(later);
  }
  EXPECT_TRUE(ended) << "the later start waited for the script\n" << readText(second + "/errors.txt");
  const ::Window box = waitWindow("Totals");
  ASSERT_NE(0u, box) << readText(started.errors);
  settle(box);
  answer(box);
  EXPECT_EQ(5u, rowsOnceThere("TOTALS.DB", "LA", 5, 10).size()) << readText(started.errors);
  endDesktop();
}

}  // namespace modalhold_x11_test
