// The status line's field-view marker on the example application's running CUSTOMERS form: a
// click into the City once edit mode is on puts the caret into it and shows "Field "; the marker
// goes when field view ends: Esc (the value given back), the value posted (Ctrl+F5), the next
// record (F12) and the focus moved on (Tab).
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "xdeskfixture.h"

namespace fieldview_x11_test {

using xdesk_fixture::readText;

class FieldViewMarker : public xdesk_fixture::CustomersFormOnX {};

TEST_F(FieldViewMarker, FieldShowsInFieldViewAndGoesWhenFieldViewEnds) {
  startCustomersForm(801, 840, started);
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
  startCustomersForm(801, 840, started);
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

namespace fieldview_x11_test {

using xdesk_fixture::Picture;

// A click into the text of a field in field view puts the caret at the character clicked: the
// Name of the first customer ("Harbour Supplies") is clicked at the left edge of the "S" of
// "Supplies" (the start of the ink after the widest blank between letters of the field's
// row), a letter typed there and the record posted with F12.
class CaretAtTheClick : public xdesk_fixture::CustomersFormOnX {};

TEST_F(CaretAtTheClick, ALetterTypedAfterAClickGoesWhereTheClickWas) {
  startCustomersForm(801, 840, started);
  if (HasFatalFailure()) return;
  clickField("CustNo");
  key(started.xid, XK_F9);
  clickField("Name");
  clickField("Name");
  ASSERT_EQ("Field ", paneSaying(started, 3, "Field ")) << readText(started.errors);
  const Picture p = settledShot(started.xid, started.width, started.height);
  ASSERT_TRUE(savePng(p, "caret-at-the-click"));
  // The field's row (its top at 840 twips of the client area, 9, 93 of the frame); the
  // columns holding ink from the field's left (360 twips) on.
  const int top = 93 + 840 / 15 + 3, bottom = top + 12, left = 9 + 360 / 15 + 2, right = 9 + 360 / 15 + 300;
  std::vector<bool> inked;
  for (int x = left; x < right; ++x) inked.push_back(ink(p, RECT{x, top, x + 1, bottom}) > 0);
  int first = -1, last = -1, gapStart = -1, gapWidth = 0, blankFrom = -1;
  for (int i = 0; i < int(inked.size()); ++i) {
    if (!inked[i]) {
      if (first >= 0 && blankFrom < 0) blankFrom = i;
      continue;
    }
    if (first < 0) first = i;
    if (blankFrom >= 0 && i - blankFrom > gapWidth && blankFrom > first) gapStart = blankFrom, gapWidth = i - blankFrom;
    blankFrom = -1;
    last = i;
  }
  ASSERT_GT(gapWidth, 1) << "no blank between the words of the Name (first ink " << first << ", last " << last << ")";
  const int sAt = left + gapStart + gapWidth;  // the first column of the "S"
  click(started.xid, sAt + 1, (top + bottom) / 2);
  key(started.xid, XK_x);
  key(started.xid, XK_F12);
  const std::string posted = "1001|Harbour xSupplies|Portsmouth";
  EXPECT_EQ(posted, firstCustomerOnceLike(posted)) << "clicked at x " << sAt + 1 << "\n" << readText(started.errors);
  endDesktop();
}

}  // namespace fieldview_x11_test

namespace fieldview_x11_test {

// Ctrl+C in field view copies the letters selected and nothing else: "Harb" selected in the
// Name (Home, Shift+Right four times) and copied, the field drawn as before the copy, then
// pasted at the end of the City in field view and the record posted with F12.
class CopyInFieldView : public xdesk_fixture::CustomersFormOnX {};

TEST_F(CopyInFieldView, CopyTakesTheSelectedLettersAndLeavesTheFieldAsDrawn) {
  startCustomersForm(801, 840, started);
  if (HasFatalFailure()) return;
  clickField("CustNo");
  key(started.xid, XK_F9);
  clickField("Name");
  clickField("Name");
  key(started.xid, XK_Home);
  press(started.xid, XK_Shift_L, true, 0);
  for (int i = 0; i < 4; ++i) key(started.xid, XK_Right, ShiftMask);
  press(started.xid, XK_Shift_L, false, ShiftMask);
  // The Name's box: from the field's left (360 twips) to the form's right, its row's height.
  const RECT box{9 + 360 / 15, 93 + 840 / 15, 9 + 360 / 15 + 300, 93 + 840 / 15 + 18};
  const xdesk_fixture::Picture before = settledShot(started.xid, started.width, started.height);
  control(XK_c);
  const xdesk_fixture::Picture after = settledShot(started.xid, started.width, started.height);
  savePng(after, "copy-in-field-view");
  // The caret blinks, 530 ms a phase, so the two pictures may catch it apart: within two phases
  // some settled picture shows it as `before` did, while a drawing the copy changed shows in all.
  long least = differing(before, after, box);
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
       least != 0 && std::chrono::steady_clock::now() < until;)
    least = std::min(least, differing(before, settledShot(started.xid, started.width, started.height), box));
  EXPECT_EQ(0, least) << "the Name drawn otherwise after the copy";
  EXPECT_EQ("Field ", paneSaying(started, 3, "Field ")) << "field view goes on after the copy";
  clickField("City");
  clickField("City");
  key(started.xid, XK_End);
  control(XK_v);
  key(started.xid, XK_F12);
  const std::string posted = "1001|Harbour Supplies|PortsmouthHarb";
  EXPECT_EQ(posted, firstCustomerOnceLike(posted)) << readText(started.errors);
  endDesktop();
}

}  // namespace fieldview_x11_test
