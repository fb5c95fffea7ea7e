// The desktop program under a virtual X server, a saved form opened through File|Open|Form to be
// viewed: it runs in its design window, whose title names the form, and the desktop's toolbar
// takes the running form's buttons. Design Form and Run Form, the desktop's commands that click
// the run and design buttons of the desk bar's first toolbar, are dragged onto the Standard
// toolbar through Tools|Customize: Design Form turns the same window to the form's design, Run
// Form back to the running form, and closing that one window leaves the desktop empty. The X
// server's pictures are kept as PNGs.
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>

#include "designdesk.h"

namespace runwindow_x11_test {
using namespace data_test;
using xdesk_fixture::Picture;
using xdesk_fixture::readText;

// In the frame's picture: the row of the toolbars, the Standard toolbar's first button (the
// buttons are 23 pixels apart) and the record buttons of a running form on the toolbar beside it;
// the document window below them.
constexpr int kToolbarY = 55, kFirstButtonX = 24, kButtonStep = 23;
constexpr RECT kRecordButtons{300, 46, 440, 64};
constexpr RECT kDocumentWindow{10, 95, 790, 605};

using RunWindowOnTheDesktop = designdesk_fixture::DesignOnTheDesktop;

TEST_F(RunWindowOnTheDesktop, AFormViewedRunsInItsDesignWindowAndTheRunButtonsSwitchThatWindowToDesignAndBack) {
  saveForm();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(571, 620, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;
  const Picture alone = settledShot(frame, width, height);

  // Viewed, the form runs in its design window: the window's title names the form, and the
  // toolbar beside the Standard one shows the running form's record buttons.
  openForm(frame, "designed.fsl", XK_v);
  if (HasFatalFailure()) return;
  const std::string running = "Vandrel Varevur - Form : DESIGNED.FSL";
  ASSERT_EQ(running, titleSaying(frame, running)) << shown();
  const Picture ran = settledShot(frame, width, height);
  EXPECT_TRUE(savePng(ran, "runwindow_running"));
  EXPECT_GT(differing(alone, ran, kRecordButtons), 100) << "the record buttons";

  // Customize opens over the running form (a command the form hands back to the desktop is the
  // desktop's own), and Design Form and Run Form go to the start of the Standard toolbar.
  const ::Window sheet = openCustomize(frame);
  ASSERT_NE(0u, sheet) << shown();
  const POINT start{kFirstButtonX - 9, kToolbarY};
  dragCommand(frame, sheet, "Design F", start, "runwindow_customize_Design");
  if (HasFatalFailure()) return;
  dragCommand(frame, sheet, "Run F", start, "runwindow_customize_Run");
  if (HasFatalFailure()) return;
  // The toolbar took each command as it was dropped: the sheet is closed with OK.
  ASSERT_TRUE(closeSheetWithOk(sheet)) << "the sheet closed";
  const Picture placed = settledShot(frame, width, height);
  EXPECT_TRUE(savePng(placed, "runwindow_placed"));
  EXPECT_EQ(0u, findWindow("Customize")) << "the command ran once: no second sheet";

  // Design Form (now the second button): the same window shows the form's design.
  click(frame, kFirstButtonX + kButtonStep, kToolbarY);
  const std::string designing = "Vandrel Varevur - Form Design : DESIGNED.FSL";
  ASSERT_EQ(designing, titleSaying(frame, designing)) << shown();
  const Picture designed = settledShot(frame, width, height);
  EXPECT_TRUE(savePng(designed, "runwindow_designed"));
  EXPECT_GT(differing(ran, designed, kDocumentWindow), 1000) << "the design's rulers and empty fields";

  // Run Form (the first button): the form runs again in that window, as it ran first.
  click(frame, kFirstButtonX, kToolbarY);
  ASSERT_EQ(running, titleSaying(frame, running)) << shown();
  const Picture again = settledShot(frame, width, height);
  EXPECT_TRUE(savePng(again, "runwindow_again"));
  EXPECT_LT(differing(ran, again, kDocumentWindow), 50) << "the running form as before";

  // It was the one window: closed, the desktop is empty.
  press(frame, XK_Control_L, true, 0);
  key(frame, XK_F4, ControlMask);
  press(frame, XK_Control_L, false, ControlMask);
  EXPECT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << shown();
  endDesktop();
}

}  // namespace runwindow_x11_test
