// The example application's CUSTOMERS form in the desktop program under a virtual X server: what
// the status bar's panes show of the record status once the program is idle, whichever message
// had the form say it (a key, or the idle timer that pays a rebuild owed).
#include <X11/keysym.h>

#include "testsupport/xvfb.h"
#include "xdeskfixture.h"

namespace statuspanes_x11_test {

using xdesk_fixture::Picture;
using xdesk_fixture::readText;

class StatusPanes : public xdesk_fixture::CustomersFormOnX {
 protected:
  // The part of the frame's status bar that shows the record status (the message pane, left of
  // the clock and the key indicators).
  RECT recordPane() const { return RECT{150, started.height - 30, 750, started.height}; }
};

// The filter dialog over the form, answered with OK, starts the form again on its first record:
// the focus comes back to the form as the dialog closes (the record status said at once, still
// of the third customer) and the form moves within the same command, so the status of the first
// customer is owed and paid by the form's idle timer. The status bar shows it as soon as the
// program is idle again, not only once a later key or pointer move wakes the bar's own update:
// the picture of its pane does not change when a key wakes the bar afterwards.
TEST_F(StatusPanes, TheRecordStatusAfterAFilterShowsWithoutAnotherMessage) {
  startOnDisplay(671, 720, work + "\\CUSTOMERS.fsl", started);
  if (HasFatalFailure()) return;
  clickField("CustNo");  // the form takes the keys
  key(started.xid, XK_F12);
  key(started.xid, XK_F12);
  ASSERT_EQ("3 of 5 [CUSTOMER.DB]", statusSaying(started.folder, "3 of 5")) << readText(started.errors);
  // The toolbar's Filter button clicked, the pointer itself resting on it as a hand's does: the
  // bar keeps the button under the pointer instead of saying its idle text ("Ready") once it
  // finds the pointer elsewhere.
  XWarpPointer(display, None, started.xid, 0, 0, 0, 0, 460, 55);
  XSync(display, False);
  settle(started.xid);
  click(started.xid, 460, 55);
  ::Window dialog = 0;
  for (int tries = 0; tries < 100 && !dialog; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    dialog = findWindow("Filter Tables");
  }
  ASSERT_NE(0u, dialog) << "the filter dialog" << readText(started.errors);
  key(dialog, XK_Return);
  ASSERT_EQ("1 of 5 [CUSTOMER.DB]", statusSaying(started.folder, "1 of 5"))
      << readText(started.folder + "/status.txt") << readText(started.errors);
  const Picture idle = keptShot(started.xid, started.width, started.height, "status-after-filter");
  // Shift pressed and let go, which the form takes as no command: a message that restarts the
  // program's idle processing, after which every pane has taken what its area was given. The
  // pointer stays where it is: moved off the button, the bar's hover timer would find it gone on
  // a later tick and say the idle text there, which a timer message leaves on show until the next
  // key or pointer move; moved on the button, the bar would show the button's prompt if it had
  // lost the button while the dialog covered it.
  press(started.xid, XK_Shift_L, true, 0);
  press(started.xid, XK_Shift_L, false, ShiftMask);
  const Picture woken = keptShot(started.xid, started.width, started.height, "status-after-key");
  EXPECT_EQ(0, differing(idle, woken, recordPane())) << "the pane showed the record status of before the filter";
  endDesktop();
}

}  // namespace statuspanes_x11_test
