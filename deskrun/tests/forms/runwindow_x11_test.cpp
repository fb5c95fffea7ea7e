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

class RunWindowOnTheDesktop : public designdesk_fixture::DesignOnTheDesktop {
 protected:
  // Tools|Customize (the fourth entry of the Tools menu): the sheet, which opens on its
  // Commands page, or 0.
  ::Window openCustomize(::Window frame) {
    key(frame, XK_Alt_L);
    key(frame, XK_t, Mod1Mask);
    for (int i = 0; i < 3; ++i) key(frame, XK_Down);
    key(frame, XK_Return);
    const ::Window sheet = waitFor("Customize", 30);
    if (sheet) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return sheet;
  }
  bool shownOnDisplay(::Window xid) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display, xid, &a) && a.map_state == IsViewable;
  }
  // The command whose name begins with `name`, chosen in the sheet's list by typing it, dragged
  // from its highlighted row to a point of the frame's picture.
  void dragCommand(::Window frame, ::Window sheet, const std::string& name, POINT to) {
    for (char c : name) {
      const bool upper = c >= 'A' && c <= 'Z';
      const KeySym symbol = c == ' ' ? XK_space : XStringToKeysym(std::string(1, char(upper ? c - 'A' + 'a' : c)).c_str());
      key(sheet, symbol, upper ? ShiftMask : 0);
    }
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display, sheet, &a));
    const Picture listed = settledShot(sheet, a.width, a.height);
    EXPECT_TRUE(savePng(listed, ("runwindow_customize_" + name.substr(0, name.find(' '))).c_str()));
    // The highlighted row: navy across the list's left part.
    const int column = 60;
    int first = -1, last = -1;
    for (int y = 0; y < listed.height; ++y) {
      const std::uint8_t* p = &listed.rgb[(std::size_t(y) * listed.width + column) * 3];
      if (p[0] < 48 && p[1] < 48 && p[2] > 96) {
        if (first < 0) first = y;
        last = y;
      }
    }
    ASSERT_GE(first, 0) << name << " is not highlighted";
    int sheetX = 0, sheetY = 0;
    ::Window child = 0;
    ASSERT_TRUE(XTranslateCoordinates(display, sheet, frame, 0, 0, &sheetX, &sheetY, &child));
    drag(sheet, column, (first + last) / 2, to.x - sheetX, to.y - sheetY);
    // Type-ahead starts again after a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  }
};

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
  dragCommand(frame, sheet, "Design F", start);
  if (HasFatalFailure()) return;
  dragCommand(frame, sheet, "Run F", start);
  if (HasFatalFailure()) return;
  // The toolbar took each command as it was dropped: the sheet is closed with OK.
  XWindowAttributes sheetSize{};
  ASSERT_TRUE(XGetWindowAttributes(display, sheet, &sheetSize));
  click(sheet, sheetSize.width - 140, sheetSize.height - 25);
  for (int tries = 0; tries < 100 && shownOnDisplay(sheet); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(shownOnDisplay(sheet)) << "the sheet closed";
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
