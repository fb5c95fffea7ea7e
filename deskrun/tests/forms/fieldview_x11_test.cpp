// The status line's field-view marker on the example application's running CUSTOMERS form: a
// click into the City once edit mode is on puts the caret into it and shows "Field "; the marker
// goes when field view ends: Esc (the value given back), the value posted (Ctrl+F5), the next
// record (F12) and the focus moved on (Tab).
#include <X11/keysym.h>

#include <string>

#include "xdeskfixture.h"

namespace fieldview_x11_test {

using xdesk_fixture::readText;

class FieldViewMarker : public xdesk_fixture::CustomersFormOnX {};

TEST_F(FieldViewMarker, FieldShowsInFieldViewAndGoesWhenFieldViewEnds) {
  startOnDisplay(801, 840, work + "\\CUSTOMERS.fsl", started);
  if (HasFatalFailure()) return;
  clickField("City");
  key(started.xid, XK_F9);
  ASSERT_EQ("", paneSaying(started, 3, "")) << "no field view before the click";
  struct Step {
    const char* what;
    bool typed;
    KeySym ends;
    unsigned int state;
  };
  for (const Step& s : {Step{"Esc", false, XK_Escape, 0}, Step{"Ctrl+F5", true, XK_F5, ControlMask},
                        Step{"F12", true, XK_F12, 0}, Step{"Tab", false, XK_Tab, 0}}) {
    clickField("City");
    EXPECT_EQ("Field ", paneSaying(started, 3, "Field ")) << s.what << "\n" << readText(started.errors);
    if (s.typed) key(started.xid, XK_x);
    if (s.state & ControlMask)
      control(s.ends);
    else
      key(started.xid, s.ends);
    settle(started.xid);
    EXPECT_EQ("", paneSaying(started, 3, "")) << "after " << s.what << "\n" << readText(started.errors);
  }
  endDesktop();
}

}  // namespace fieldview_x11_test

namespace fieldview_x11_test {

// Keys that edit the City of the first customer, posted with F12: in field view (a click into
// the City once edit mode is on) End and Backspace take the last letter only and the typed
// letter follows the rest; with the City arrived at (its whole value showing) Backspace takes the
// whole value and the typing stands alone.
class EditKeysInAField : public xdesk_fixture::CustomersFormOnX {};

TEST_F(EditKeysInAField, BackspaceInFieldViewTakesOneLetterAndOutsideItTheWholeValue) {
  startOnDisplay(801, 840, work + "\\CUSTOMERS.fsl", started);
  if (HasFatalFailure()) return;
  clickField("CustNo");
  key(started.xid, XK_F9);
  struct Case {
    bool fieldView;
    const char* after;
  };
  for (const Case& c : {Case{true, "Portsmoutx"}, Case{false, "x"}}) {
    clickField("City");
    if (c.fieldView) {
      clickField("City");
      key(started.xid, XK_End);
    }
    key(started.xid, XK_BackSpace);
    key(started.xid, XK_x);
    key(started.xid, XK_F12);
    const std::string posted = std::string("1001|Harbour Supplies|") + c.after;
    EXPECT_EQ(posted, firstCustomerOnceLike(posted)) << (c.fieldView ? "field view" : "whole value") << "\n"
                                                     << readText(started.errors);
    control(XK_F11);
    clickField("CustNo");
  }
  endDesktop();
}

}  // namespace fieldview_x11_test
