// The design window's own menus on the desktop program under a virtual X server and a window
// manager (jwm): opened in design, the frame keeps the activation while the floating tools
// appear; the field nudged with an arrow key is put back by Edit|Undo and moved again by
// Edit|Redo; View|Run Form runs the form and the running form's View|Design Form brings the
// design back; Properties|Align Toolbar hides and shows the floating Align toolbar;
// Properties|Designer opens the preferences on the designer's page. The design
// saved at the end holds the redone move. A changed design closed while it runs asks to be
// saved: Cancel keeps it running, Yes saves the change, No closes it unsaved; a form run over an
// unchanged design closes without a question.
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>

#include "designdesk.h"
#include "deskrunfixture.h"

namespace designmenus_x11_test {
using namespace data_test;
using xdesk_fixture::Picture;
using xdesk_fixture::readText;

class DesignMenusOnTheDesktop : public designdesk_fixture::DesignOnTheDesktop {
 protected:
  // Alt, the menu's key, Down as many times as asked, Return.
  void choose(::Window frame, KeySym menu, int downs) {
    key(frame, XK_Alt_L);
    key(frame, menu, Mod1Mask);
    for (int i = 0; i < downs; ++i) key(frame, XK_Down);
    key(frame, XK_Return);
  }
  ::Window focused() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
  }
};

TEST_F(DesignMenusOnTheDesktop, UndoRedoRunAndTheDesignersPageComeFromTheDesignWindowsOwnMenus) {
  const std::string jwm = testsupport::FindProgram("jwm");
  if (jwm.empty()) GTEST_SKIP() << "jwm is not installed";
  const std::string file = saveForm();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(801, 850, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;
  ASSERT_TRUE(manageFrame(frame, jwm));

  const std::string designing = "Vandrel Varevur - Form Design : DESIGNED.FSL";
  openDesigning(frame, "designed.fsl", designing, started.errors);
  if (HasFatalFailure()) return;
  testsupport::WaitXIdle(display, frame);
  // The floating Align toolbar shows, and the focus stays with the frame.
  const ::Window align = waitFor("Design Align", 20);
  EXPECT_NE(0u, align) << shown();
  if (align) EXPECT_NE(align, focused()) << "the Align toolbar took the focus";
  keptShot(frame, width, height, "menus_opened");

  // The field selected and nudged right with an arrow key.
  auto box = [](std::int32_t left, std::int32_t top) {
    return RECT{24 + left / 15, 119 + top / 15, 24 + (left + 2400) / 15, 119 + (top + 300) / 15};
  };
  const RECT before = box(1500, 900);
  click(frame, (before.left + before.right) / 2, (before.top + before.bottom) / 2);
  testsupport::WaitXIdle(display, frame);
  key(frame, XK_Right);
  testsupport::WaitXIdle(display, frame);
  const Picture nudged = keptShot(frame, width, height, "menus_nudged");
  // Edit|Undo (the first entry of the design's Edit menu) and Edit|Redo (the second).
  choose(frame, XK_e, 0);
  testsupport::WaitXIdle(display, frame);
  const Picture undone = keptShot(frame, width, height, "menus_undone");
  const RECT edge{before.left - 2, before.top - 1, before.left + 20, before.bottom + 1};
  EXPECT_GT(differing(nudged, undone, edge), 4) << "undo moves the field back";
  choose(frame, XK_e, 1);
  testsupport::WaitXIdle(display, frame);
  const Picture redone = keptShot(frame, width, height, "menus_redone");
  EXPECT_EQ(0, differing(nudged, redone, edge)) << "redo moves it again";
  EXPECT_GT(differing(undone, redone, edge), 4);

  // View|Run Form: the form runs; its View|Design Form brings the design back.
  choose(frame, XK_v, 0);
  const std::string running = "Vandrel Varevur - Form : DESIGNED.FSL";
  EXPECT_EQ(running, titleSaying(frame, running)) << readText(started.errors);
  testsupport::WaitXIdle(display, frame);
  choose(frame, XK_v, 0);
  const std::string changed = designing + " *";  // the design holds the moves
  EXPECT_EQ(changed, titleSaying(frame, changed)) << readText(started.errors);
  testsupport::WaitXIdle(display, frame);

  // Properties|Align Toolbar (the fifth entry) hides the floating Align toolbar and shows it
  // again.
  if (align) {
    choose(frame, XK_p, 4);
    testsupport::WaitXIdle(display, frame);
    for (int tries = 0; tries < 100 && shownOnDisplay(align); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(shownOnDisplay(align)) << "hidden";
    choose(frame, XK_p, 4);
    testsupport::WaitXIdle(display, frame);
    ::Window again = 0;
    for (int tries = 0; tries < 100; ++tries) {
      again = findWindow("Design Align");
      if (again && shownOnDisplay(again)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(again && shownOnDisplay(again)) << "shown again " << shown();
  }

  // Properties|Designer (past Object and Form): the preferences, on the designer's page.
  choose(frame, XK_p, 2);
  const ::Window sheet = waitFor("Preferences", 30);
  ASSERT_NE(0u, sheet) << shown() << readText(started.errors);
  settle(sheet);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(display, sheet, &a));
  keptShot(sheet, a.width, a.height, "menus_designer");
  key(sheet, XK_Escape);
  for (int tries = 0; tries < 100 && shownOnDisplay(sheet); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(shownOnDisplay(sheet)) << "Escape closes the sheet";

  // Saved: the field stands where the redone move put it (one arrow step to the right).
  closeSaving(frame);
  if (HasFatalFailure()) return;
  const LongPoint saved = savedField(file);
  EXPECT_GT(saved.x, 1500) << "the redone move was saved";
  EXPECT_EQ(900, saved.y);
  endDesktop();
}

TEST_F(DesignMenusOnTheDesktop, AChangedDesignClosedWhileItRunsAsksToBeSaved) {
  const std::string jwm = testsupport::FindProgram("jwm");
  if (jwm.empty()) GTEST_SKIP() << "jwm is not installed";
  const std::string file = saveForm();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(851, 900, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  ASSERT_TRUE(manageFrame(frame, jwm));
  const std::string designing = "Vandrel Varevur - Form Design : DESIGNED.FSL";
  const std::string running = "Vandrel Varevur - Form : DESIGNED.FSL";
  auto closeWindow = [&] {
    press(frame, XK_Control_L, true, 0);
    key(frame, XK_F4, ControlMask);
    press(frame, XK_Control_L, false, ControlMask);
  };
  openDesigning(frame, "designed.fsl", designing, started.errors);
  if (HasFatalFailure()) return;
  testsupport::WaitXIdle(display, frame);

  // The field nudged right: the design is changed, and then run.
  const RECT field{24 + 1500 / 15, 119 + 900 / 15, 24 + 3900 / 15, 119 + 1200 / 15};
  click(frame, (field.left + field.right) / 2, (field.top + field.bottom) / 2);
  testsupport::WaitXIdle(display, frame);
  key(frame, XK_Right);
  ASSERT_EQ(designing + " *", titleSaying(frame, designing + " *"));
  choose(frame, XK_v, 0);
  ASSERT_EQ(running, titleSaying(frame, running)) << readText(started.errors);
  testsupport::WaitXIdle(display, frame);

  // Closed while running: asked; Cancel leaves the form running and the file as it was.
  closeWindow();
  ::Window query = boxOf(frame, "Vandrel", 30);
  ASSERT_NE(0u, query) << "no question: " << shown();
  settle(query);
  key(query, XK_Escape);
  waitGone("Vandrel");
  testsupport::WaitXIdle(display, frame);
  EXPECT_EQ(running, titleOf(frame)) << "Cancel keeps the form";
  EXPECT_EQ(1500, savedField(file).x) << "nothing saved";

  // Asked again, Yes: the design window closes and the file holds the nudge.
  closeWindow();
  query = boxOf(frame, "Vandrel", 30);
  ASSERT_NE(0u, query) << "no question: " << shown();
  settle(query);
  key(query, XK_Return);
  EXPECT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << shown() << readText(started.errors);
  const std::int32_t saved = savedField(file).x;
  EXPECT_GT(saved, 1500) << "the change was saved";

  // Changed again, run and closed, No: the window closes and the file stays as saved.
  openDesigning(frame, "designed.fsl", designing, started.errors);
  if (HasFatalFailure()) return;
  testsupport::WaitXIdle(display, frame);
  click(frame, (field.left + field.right) / 2 + 1, (field.top + field.bottom) / 2);
  testsupport::WaitXIdle(display, frame);
  key(frame, XK_Right);
  ASSERT_EQ(designing + " *", titleSaying(frame, designing + " *"));
  choose(frame, XK_v, 0);
  ASSERT_EQ(running, titleSaying(frame, running)) << readText(started.errors);
  testsupport::WaitXIdle(display, frame);
  closeWindow();
  query = boxOf(frame, "Vandrel", 30);
  ASSERT_NE(0u, query) << "no question: " << shown();
  settle(query);
  key(query, XK_n);
  EXPECT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << shown();
  EXPECT_EQ(saved, savedField(file).x) << "No saves nothing";
  testsupport::WaitXIdle(display, frame);

  // Opened in design again, unchanged, run and closed: nothing to ask.
  openDesigning(frame, "designed.fsl", designing, started.errors);
  if (HasFatalFailure()) return;
  testsupport::WaitXIdle(display, frame);
  choose(frame, XK_v, 0);
  ASSERT_EQ(running, titleSaying(frame, running)) << readText(started.errors);
  testsupport::WaitXIdle(display, frame);
  closeWindow();
  EXPECT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << shown();
  EXPECT_EQ(0u, boxOf(frame, "Vandrel", 2)) << "asked about an unchanged design";
  endDesktop();
}

}  // namespace designmenus_x11_test
