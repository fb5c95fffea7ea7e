// A dialog command placed on a toolbar through Tools|Customize runs once for each click: Open
// Table dragged to the end of the Property toolbar opens one Open Table dialog; Escape closes it
// and none follows, and a table chosen in it opens with no dialog after it. The same holds with
// a document window active, whose window hands the desktop's commands back to the frame.
#include <X11/keysym.h>

#include <string>

#include "designdesk.h"

namespace customizedopen_x11_test {
using xdesk_fixture::readText;

// In the frame's picture: the row of the toolbars, the Property toolbar's end, where the dragged
// command goes, and the button it becomes.
constexpr int kToolbarY = 55;
constexpr POINT kDropAt{270, kToolbarY};
constexpr POINT kOpenTableButton{273, kToolbarY};

class CustomizedOpenOnTheDesktop : public designdesk_fixture::DesignOnTheDesktop {
 protected:
  // How many Open Table dialogs are shown on the display.
  int dialogsShown() {
    int shownNow = 0;
    for (::Window w : windowsTitled("Open Table")) shownNow += shownOnDisplay(w) ? 1 : 0;
    return shownNow;
  }
  // The button clicked: the one dialog it opens, or 0.
  ::Window clickOpenTable() {
    click(frame, kOpenTableButton.x, kOpenTableButton.y);
    const ::Window dialog = waitFor("Open Table", 30);
    if (dialog) settle(dialog);
    return dialog;
  }
  // The dialog dismissed by `how`; once the desktop is idle again no dialog is shown.
  void expectNoneAfter(const char* how) {
    waitGone("Open Table");
    settle(frame);
    EXPECT_EQ(0, dialogsShown()) << how << ": no second dialog";
  }

  ::Window frame = 0;
};

TEST_F(CustomizedOpenOnTheDesktop, ACustomizedOpenTableButtonOpensOneDialogPerClick) {
  saveForm();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(3261, 3310, "", started);
  if (HasFatalFailure()) return;
  frame = started.xid;

  const ::Window sheet = customizeByMnemonic(frame);
  ASSERT_NE(0u, sheet) << shown();
  dragCommand(frame, sheet, "Open T", kDropAt, "customizedopen_customize");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(closeSheetWithOk(sheet));
  settle(frame);
  ASSERT_EQ(0, dialogsShown()) << "placing the command runs nothing";

  // Escape, then Cancel's key of the dialog (Escape again on a fresh one), each time alone.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round ? "second click" : "first click");
    const ::Window dialog = clickOpenTable();
    ASSERT_NE(0u, dialog) << shown() << readText(started.errors);
    EXPECT_EQ(1, dialogsShown());
    key(dialog, XK_Escape);
    expectNoneAfter("Escape");
  }

  // A table chosen: it opens, and no dialog comes after it.
  {
    const ::Window dialog = clickOpenTable();
    ASSERT_NE(0u, dialog) << shown();
    alt(dialog, XK_n);
    for (char c : std::string("orders.db")) key(dialog, c == '.' ? XK_period : XStringToKeysym(std::string(1, c).c_str()));
    key(dialog, XK_Return);
    const std::string table = "Vandrel Varevur - orders.db";
    EXPECT_EQ(table, titleSaying(frame, table)) << shown() << readText(started.errors);
    expectNoneAfter("a table chosen");
    press(frame, XK_Control_L, true, 0);
    key(frame, XK_F4, ControlMask);
    press(frame, XK_Control_L, false, ControlMask);
    ASSERT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << shown();
  }

  // With a running form active the command goes through the form's window and back. The
  // running form's toolbar is its own: the command is placed on it too.
  openForm(frame, "designed.fsl", XK_v);
  if (HasFatalFailure()) return;
  const std::string running = "Vandrel Varevur - Form : DESIGNED.FSL";
  ASSERT_EQ(running, titleSaying(frame, running)) << shown();
  const ::Window overForm0 = customizeByMnemonic(frame);
  ASSERT_NE(0u, overForm0) << shown();
  dragCommand(frame, overForm0, "Open T", kDropAt, "customizedopen_customize_form");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(closeSheetWithOk(overForm0));
  settle(frame);
  const ::Window overForm = clickOpenTable();
  ASSERT_NE(0u, overForm) << shown() << readText(started.errors);
  EXPECT_EQ(1, dialogsShown());
  key(overForm, XK_Escape);
  expectNoneAfter("Escape over the form");
  endDesktop();
}

}  // namespace customizedopen_x11_test
