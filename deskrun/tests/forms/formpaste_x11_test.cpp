// Text pasted into a field of the example application's running CUSTOMERS form on the desktop,
// in edit mode, as a user pastes it: text another program of the display copied (xclip) arrives
// in place of the field's selected value through Ctrl+V and is posted; text with letters the table's characters
// lack is refused with a message and the field keeps its value; Edit|Paste is offered once a
// field's value was copied with Ctrl+C, and pastes it.
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "xdeskfixture.h"

namespace formpaste_x11_test {

using xdesk_fixture::Picture;
using xdesk_fixture::readText;

class PasteIntoAField : public xdesk_fixture::CustomersFormOnX {
 protected:
  void SetUp() override {
    CustomersFormOnX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
  }
  // Another program of the display takes the clipboard with UTF-8 text (xclip stays behind to
  // answer for it until someone else takes the clipboard or the display ends).
  void copyElsewhere(const std::string& text) {
    const std::string file = hostRoot + "/clip.txt";
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    ASSERT_EQ(0, system(("DISPLAY=" + xvfb.name() + " xclip -selection clipboard -i '" + file + "'").c_str()));
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    for (int tries = 0; tries < 100 && XGetSelectionOwner(display, clipboard) == None; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(static_cast<::Window>(None), XGetSelectionOwner(display, clipboard));
  }
  // Whether the menu's n-th entry (from 0, separators not counted) is drawn enabled (black text,
  // or the highlight's white on its blue) rather than greyed; -1 when it has fewer entries.
  static int entryEnabled(const Picture& p, int n) {
    const std::string states = xdesk_fixture::MenuEntryStates(p);
    return n < int(states.size()) ? states[std::size_t(n)] == '+' : -1;
  }
  // Alt+E opens the Edit menu: whether its Paste (Cut, Copy, Paste, ...) is offered; the menu
  // stays open, its picture kept under the name.
  int pasteOffered(const char* name) {
    key(started.xid, XK_Alt_L);
    key(started.xid, XK_e, Mod1Mask);
    int width = 0, height = 0;
    ::Window menu = 0;
    for (int tries = 0; tries < 100 && !menu; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      menu = topMenu(&width, &height);
    }
    EXPECT_NE(0u, menu) << "the Edit menu shows";
    if (!menu) return -1;
    settle(started.xid);
    const Picture shown = shot(menu, width, height);
    savePng(shown, name);
    return entryEnabled(shown, 2);
  }
};

// Ctrl+V in the City, which shows its whole value selected: the text another program copied
// ("Zoë Œ€", all of it in the table's characters) takes the value's place, no message comes,
// and F12 posts it. Then text with Cyrillic letters: "Invalid character(s) in this field."
// comes, the City keeps what it had, and posting writes nothing new.
TEST_F(PasteIntoAField, CtrlVPutsTextAnotherProgramCopiedInPlaceOfTheSelectedValue) {
  startCustomersForm(761, 800, started);
  if (HasFatalFailure()) return;
  clickField("City");
  key(started.xid, XK_F9);
  copyElsewhere("Zo\xC3\xAB \xC5\x92\xE2\x82\xAC");
  if (HasFatalFailure()) return;
  control(XK_v);
  if (const ::Window box = messageBox(2)) {
    ADD_FAILURE() << "a message instead of the paste\n" << readText(started.errors);
    answer(box);
  }
  key(started.xid, XK_F12);
  std::vector<std::string> expected = customers;
  // The engine's rows come in the table's characters (windows-1252).
  const std::string pasted = "1001|Harbour Supplies|Zo\xEB \x8C\x80";
  EXPECT_EQ(pasted, firstCustomerOnceLike(pasted)) << readText(started.errors);
  expected[0] = pasted;

  // Back to the first customer, its City edited again with text the table cannot hold.
  control(XK_F11);
  clickField("City");
  copyElsewhere("Zo\xC3\xAB \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
  if (HasFatalFailure()) return;
  control(XK_v);
  const ::Window refusal = messageBox(15);
  EXPECT_NE(0u, refusal) << "the refusal's message\n" << readText(started.errors);
  if (refusal) answer(refusal);
  key(started.xid, XK_F12);
  settle(started.xid);
  EXPECT_EQ(expected, rows("CUSTOMER.DB", "LAA")) << "nothing of the refused text\n" << readText(started.errors);
  EXPECT_TRUE(messageBox(1) == 0) << "the refusal comes once";
  endDesktop();
}

// Once Ctrl+C has copied the Name ("Harbour Supplies", the field's whole value selected on
// arrival), Edit|Paste is offered in the City, and picked it puts the copied text in place of
// the City's selected value.
TEST_F(PasteIntoAField, EditPasteIsOfferedOnceAFieldWasCopied) {
  startCustomersForm(761, 800, started);
  if (HasFatalFailure()) return;
  clickField("CustNo");
  key(started.xid, XK_F9);
  clickField("Name");
  control(XK_c);
  clickField("City");
  EXPECT_EQ(1, pasteOffered("paste-after-copy")) << readText(started.errors);
  key(started.xid, XK_p);
  if (const ::Window box = messageBox(2)) {
    ADD_FAILURE() << "a message instead of the paste\n" << readText(started.errors);
    answer(box);
  }
  key(started.xid, XK_F12);
  const std::string pasted = "1001|Harbour Supplies|Harbour Supplies";
  EXPECT_EQ(pasted, firstCustomerOnceLike(pasted)) << readText(started.errors);
  endDesktop();
}

// In field view (a click into the City once edit mode is on) the caret placed by the keys:
// Ctrl+V puts what another program copied at the caret, the rest of the City kept around it;
// with two letters selected (Shift+Right) only they give way to the text. Then letters pasted
// into the customer's number are refused as a typed letter is ("Invalid character(s) in this
// field."), and posting writes nothing new.
TEST_F(PasteIntoAField, InFieldViewThePasteGoesInAtTheCaretOrInPlaceOfTheSelectionOnly) {
  startCustomersForm(761, 800, started);
  if (HasFatalFailure()) return;
  clickField("City");
  key(started.xid, XK_F9);
  struct Case {
    int right, selected;
    const char* after;
  };
  for (const Case& c : {Case{3, 0, "PorXYtsmouth"}, Case{1, 2, "PXYXYtsmouth"}}) {
    clickField("City");
    key(started.xid, XK_Home);
    for (int i = 0; i < c.right; ++i) key(started.xid, XK_Right);
    if (c.selected) press(started.xid, XK_Shift_L, true, 0);
    for (int i = 0; i < c.selected; ++i) key(started.xid, XK_Right, ShiftMask);
    if (c.selected) press(started.xid, XK_Shift_L, false, ShiftMask);
    copyElsewhere("XY");
    if (HasFatalFailure()) return;
    control(XK_v);
    if (const ::Window box = messageBox(2)) {
      ADD_FAILURE() << "a message instead of the paste\n" << readText(started.errors);
      answer(box);
    }
    key(started.xid, XK_F12);
    const std::string pasted = std::string("1001|Harbour Supplies|") + c.after;
    EXPECT_EQ(pasted, firstCustomerOnceLike(pasted)) << readText(started.errors);
    control(XK_F11);
  }
  std::vector<std::string> expected = customers;
  expected[0] = "1001|Harbour Supplies|PXYXYtsmouth";
  clickField("CustNo");
  clickField("CustNo");
  key(started.xid, XK_End);
  copyElsewhere("2x");
  if (HasFatalFailure()) return;
  control(XK_v);
  const ::Window refusal = messageBox(15);
  EXPECT_NE(0u, refusal) << "the refusal's message\n" << readText(started.errors);
  if (refusal) answer(refusal);
  key(started.xid, XK_F12);
  settle(started.xid);
  EXPECT_EQ(expected, rows("CUSTOMER.DB", "LAA")) << "nothing of the refused text\n" << readText(started.errors);
  endDesktop();
}

}  // namespace formpaste_x11_test
