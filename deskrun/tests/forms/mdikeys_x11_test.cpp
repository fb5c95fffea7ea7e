// The desktop's keys between its document windows, on the desktop program under a virtual X
// server: Ctrl+F6 makes the next document window active, Ctrl+Shift+F6 the previous one, with
// a running form among them.
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "xdeskfixture.h"

namespace mdikeys_x11_test {

using xdesk_fixture::readText;

class DocumentKeysOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  void SetUp() override {
    DesktopOnXTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    copyExample({"CUSTOMER.DB", "ORDERS.DB", "CUSTOMERS.fsl", "ORDERLIB.lsl"});
  }
  // Ctrl+F6, with Shift for the previous window; the frame's title names the active document.
  std::string next(::Window xid, bool previous) {
    press(xid, XK_Control_L, true, 0);
    if (previous) press(xid, XK_Shift_L, true, ControlMask);
    const unsigned int held = ControlMask | (previous ? ShiftMask : 0);
    key(xid, XK_F6, held);
    if (previous) press(xid, XK_Shift_L, false, held);
    press(xid, XK_Control_L, false, ControlMask);
    settle(xid);
    return titleOf(xid);
  }
};

TEST_F(DocumentKeysOnTheDesktop, CtrlF6GoesToTheNextDocumentWindowAndWithShiftToThePrevious) {
  xdesk_fixture::Started started;
  // The form is opened last, so it is active; the two tables lie behind it, ORDERS the lowest.
  startOnDisplay(3151, 3200, work + "\\CUSTOMERS.fsl", started, {}, {work + "\\ORDERS.DB", work + "\\CUSTOMER.DB"});
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  settle(xid);
  const std::string form = titleOf(xid);
  ASSERT_NE(std::string::npos, form.find("CUSTOMERS")) << form;
  // Next: the window right behind the active one; the one that was active goes to the back.
  const std::string second = next(xid, false);
  EXPECT_NE(form, second);
  EXPECT_NE(std::string::npos, second.find("CUSTOMER.DB")) << second << readText(started.errors);
  const std::string third = next(xid, false);
  EXPECT_NE(std::string::npos, third.find("ORDERS")) << third;
  EXPECT_EQ(form, next(xid, false)) << "round to the form";
  // Previous: the window at the back, which is the one that was active before.
  EXPECT_EQ(third, next(xid, true));
  EXPECT_EQ(form, next(xid, false));
  EXPECT_EQ(third, next(xid, true));
  EXPECT_EQ(second, next(xid, true));
  endDesktop();
}

}  // namespace mdikeys_x11_test
