// The example application's CUSTOMERS form in the desktop program under a virtual X server,
// edited as a new user edits it: invalid characters typed into the orders' Amount and cancelled,
// the focus moved with Tab, Shift+Tab, Home, End and clicks, F2, the record posted with F11, F12
// and Ctrl+F12, the form closed over an unposted edit, and text longer than its field typed into
// the form and into the table window. After each sequence the tables, read through the engine,
// hold what the user last saw posted and every other record as it was. Under a window manager,
// the desktop minimised and restored gives the keys back to the form or table window that had them.
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "layoutrt/runmode.h"
#include "textobj/textobj.h"
#include "uidriver/uidriver.h"
#include "xdeskfixture.h"

namespace customersform_x11_test {

using xdesk_fixture::Picture;
using xdesk_fixture::readText;

class CustomersForm : public xdesk_fixture::DesktopOnXTest {
 protected:
  void SetUp() override {
    DesktopOnXTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The application as the build wrote it, copied into the working folder.
    copyExample({"CUSTOMER.DB", "ORDERS.DB", "TOTALS.DB", "CUSTOMERS.fsl", "ORDERLIB.lsl", "TOTALS.ssl"});
    if (HasFatalFailure()) return;
    customers = rows("CUSTOMER.DB", "LAA");
    orders = rows("ORDERS.DB", "LLAN");
    ASSERT_EQ(5u, customers.size());
    ASSERT_EQ("1002|Linden Bakery|Leipzig", customers[1]);
    ASSERT_EQ(130u, orders.size());
  }
  // The desktop's message box (a top-level window titled "Vandrel", or what a method's box is
  // titled, besides the frame), once it shows, or 0 after so many seconds.
  ::Window messageBox(int seconds, const std::string& title = "Vandrel") { return boxOf(started.xid, title, seconds); }
  // Answers the message box with Enter and waits until it has gone: whether one came.
  bool answerMessage(int seconds, const std::string& title = "Vandrel") {
    const ::Window box = messageBox(seconds, title);
    if (!box) return false;
    key(box, XK_Return);
    for (int tries = 0; tries < 100 && !windowsTitled(title).empty(); ++tries) {
      bool open = false;
      for (::Window w : windowsTitled(title)) open = open || w == box;
      if (!open) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }
  // Types letters, digits and blanks.
  void type(const std::string& text) {
    for (char c : text) {
      if (c >= 'A' && c <= 'Z') {
        press(started.xid, XK_Shift_L, true, 0);
        key(started.xid, KeySym(XK_A + (c - 'A')), ShiftMask);
        press(started.xid, XK_Shift_L, false, ShiftMask);
      } else if (c >= 'a' && c <= 'z') {
        key(started.xid, KeySym(XK_a + (c - 'a')));
      } else if (c >= '0' && c <= '9') {
        key(started.xid, KeySym(XK_0 + (c - '0')));
      } else {
        key(started.xid, XK_space);
      }
    }
  }
  // A field of the form (or its Totals button), clicked: the form's client area begins at 9, 93
  // of the frame, its fields at 360 twips from the left.
  // The pointer then moves on to a blank part of the form, as a user's hand does: the field
  // under a pointer left still is another matter (the idle timer's).
  void clickField(const std::string& name) {
    const int top = name == "Name" ? 840 : name == "City" ? 1320 : name == "OrderNo" ? 2040 : name == "Item" ? 2520
                    : name == "Amount" ? 3000 : name == "Totals" ? 3720 : 360;
    click(started.xid, 9 + 360 / 15 + 20, 93 + top / 15 + 10);
    movePointer(started.xid, 600, 450);
  }
  // Runs a sequence of steps separated by blanks: a key (F2, F9, F11, F12, C-F12 for Ctrl+F12,
  // Tab, S-Tab, Home, End, Ins, BS for Backspace, A-BS for Alt+Backspace, close for Ctrl+F4), 'text' typed (no blanks
  // in it: _ types one), click:<field>, box (a message comes and is answered with Enter), box?
  // (one may come) or box:<title> (a method's box so titled comes and is answered). The failures
  // name the step.
  void walk(const std::string& steps) {
    std::istringstream in(steps);
    for (std::string s; in >> s;) {
      SCOPED_TRACE(s);
      const ::Window x = started.xid;
      if (s.size() > 1 && s.front() == '\'') {
        std::string text = s.substr(1, s.size() - 2);
        for (char& c : text) c = c == '_' ? ' ' : c;
        type(text);
      } else if (s.rfind("click:", 0) == 0) {
        clickField(s.substr(6));
      } else if (s == "box") {
        EXPECT_TRUE(answerMessage(15)) << "a message in " << steps << "\n" << readText(started.errors);
      } else if (s.rfind("box:", 0) == 0) {
        EXPECT_TRUE(answerMessage(30, s.substr(4))) << "a box in " << steps << "\n" << readText(started.errors);
      } else if (s == "box?") {
        answerMessage(2);
      } else if (s == "A-BS") {
        press(x, XK_Alt_L, true, 0);
        key(x, XK_BackSpace, Mod1Mask);
        press(x, XK_Alt_L, false, Mod1Mask);
      } else if (s == "S-Tab") {
        press(x, XK_Shift_L, true, 0);
        key(x, XK_Tab, ShiftMask);
        press(x, XK_Shift_L, false, ShiftMask);
      } else if (s == "C-F12" || s == "close") {
        press(x, XK_Control_L, true, 0);
        key(x, s == "close" ? XK_F4 : XK_F12, ControlMask);
        press(x, XK_Control_L, false, ControlMask);
      } else {
        const KeySym k = s == "Tab" ? XK_Tab : s == "Home" ? XK_Home : s == "End" ? XK_End : s == "F2" ? XK_F2
                         : s == "F9" ? XK_F9 : s == "F11" ? XK_F11 : s == "F12" ? XK_F12 : s == "Ins" ? XK_Insert : s == "BS" ? XK_BackSpace : NoSymbol;
        ASSERT_NE(KeySym(NoSymbol), k) << "an unknown step";
        key(x, k);
      }
    }
    // The last key taken before the tables are read.
    ASSERT_EQ(0, waitpid(pid, nullptr, WNOHANG)) << "the desktop ended in " << steps << "\n" << readText(started.errors);
    settledShot(started.xid, started.width, started.height);
  }
  // The customers as the engine reads them once they are as expected (or after ten seconds).
  std::vector<std::string> customersOnceLike(const std::vector<std::string>& expected) {
    std::vector<std::string> now = rows("CUSTOMER.DB", "LAA");
    for (int tries = 0; tries < 100 && now != expected; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      now = rows("CUSTOMER.DB", "LAA");
    }
    return now;
  }
  // The form run in this process, its fields by name, or null.
  UIManager* runHere(std::map<std::string, FormField*>* fields) {
    UIManager* d = readBackAndRun(work + "\\CUSTOMERS.fsl");
    UIObject* page = d ? static_cast<UIContainer*>(static_cast<UIObject*>(d))->first : nullptr;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next)
      if (FormField* f = FFfield(o)) (*fields)[nameOf(o)] = f;
    return d;
  }
  void refusesTextLongerThanTheName(const char* document, const char* post);
  void refusesASpaceInTheAmount(const std::string& steps, const std::string& amount);
  xdesk_fixture::Started started;
  std::vector<std::string> customers, orders;
};

// The sequences of the editing in one desktop, each from where the last one left the form: the
// customer record each one changes (-1: none), to what, and where the form then stands. Typing
// into Amount, a number, gives "Invalid character(s) in this field." and Alt+Backspace cancels.
TEST_F(CustomersForm, EditsCancelledAfterInvalidCharactersNeverWipeOrDropARecord) {
  startCustomersForm(671, 720, started);
  if (HasFatalFailure()) return;
  clickField("CustNo");  // the form takes the focus
  struct Sequence {
    const char* what;
    const char* steps;
    int record;
    const char* becomes;
  } const sequences[] = {
      {"cancel after an invalid character", "F9 End 'x' box A-BS F12", -1, ""},
      {"an edit after the cancel, posted with F12", "End 'x' box A-BS Home Tab 'Zed' F12", 1, "1002|Zed|Leipzig"},
      {"the cancel repeated with a click and Tab, Shift+Tab, posted with F11",
       "End 'x' box A-BS click:Name End 'x' box A-BS Tab S-Tab End 'x' box A-BS Home Tab 'GmbH' F11", 2,
       "1003|GmbH|Aberdeen"},
      {"F2 in the Name, then the City, posted with Ctrl+F12",
       "End 'x' box A-BS Home Tab F2 box? Tab 'Ulm' C-F12", 1, "1002|Zed|Ulm"},
      {"the form closed over an unposted edit", "End 'x' box A-BS Home Tab 'Vera' close", 4,
       "1005|Vera|York"},
  };
  std::vector<std::string> expected = customers;
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.what);
    walk(s.steps);
    if (s.record >= 0) expected[s.record] = s.becomes;
    EXPECT_EQ(expected, customersOnceLike(expected)) << s.steps << "\n" << readText(started.errors);
    EXPECT_EQ(orders, rows("ORDERS.DB", "LLAN")) << "the orders as they were";
    if (HasFailure()) break;
  }
  endDesktop();
}

// The Totals button's method tells the user what it did in a box of its own; once the box is
// answered, the mouse and the keyboard reach the form again: a click moves into the Name, F9
// starts editing, the typed text lands there and F12 posts it. The table the method filled holds
// a row for each customer.
TEST_F(CustomersForm, TheFormTakesTheKeyboardAgainAfterAMethodsBox) {
  startCustomersForm(671, 720, started);
  if (HasFatalFailure()) return;
  clickField("CustNo");
  walk("click:Totals box:Totals click:Name F9 'Zed' F12");
  std::vector<std::string> expected = customers;
  expected[0] = "1001|Zed|Portsmouth";
  EXPECT_EQ(expected, customersOnceLike(expected)) << readText(started.errors);
  EXPECT_EQ(5u, rows("TOTALS.DB", "LA").size());
  EXPECT_EQ(orders, rows("ORDERS.DB", "LLAN"));
  endDesktop();
}

// The focused field shows its whole value selected (the field drawn inverted). A method's box,
// put up and answered over the form, leaves the field drawn as it was before the box: the
// field's editor, opened meanwhile, does not draw its own selection under the field's cursor;
// and the status line shows the form's record again (the library the method opened and closed
// had the focus at no time).
TEST_F(CustomersForm, TheFocusedFieldIsDrawnAsBeforeOnceABoxOverTheFormIsAnswered) {
  startCustomersForm(671, 720, started);
  if (HasFatalFailure()) return;
  clickField("Name");
  const RECT name{9 + 24 - 4, 93 + 840 / 15 - 4, 9 + 24 + 340, 93 + 840 / 15 + 30};
  const Picture before = keptShot(started.xid, started.width, started.height, "focused-before");
  ASSERT_GT(ink(before, name), 6000) << "the field inverted whole";
  walk("click:Totals box:Totals");
  const Picture after = keptShot(started.xid, started.width, started.height, "focused-after-totals");
  EXPECT_EQ(0, differing(before, after, name)) << "the Name field after the Totals box" << readText(started.errors);
  EXPECT_EQ("1 of 5 [CUSTOMER.DB]", statusSaying(started.folder, " of 5"))
      << "the form's record status shown again\n" << readText(started.folder + "/status.txt");
  endDesktop();
}

// F12 in edit mode posts the record and moves to the next; the field that had the focus is
// drawn focused on the next record too (its whole value inverted), and Tab goes on from it.
TEST_F(CustomersForm, TheFocusedFieldIsDrawnFocusedAfterF12InEditMode) {
  startCustomersForm(671, 720, started);
  if (HasFatalFailure()) return;
  clickField("Name");
  const RECT name{9 + 24 - 4, 93 + 840 / 15 - 4, 9 + 24 + 340, 93 + 840 / 15 + 30};
  walk("F9");
  ASSERT_GT(ink(keptShot(started.xid, started.width, started.height, "edit-before-f12"), name), 6000)
      << "the Name field inverted whole in edit mode";
  walk("'Zed' F12");
  ASSERT_EQ("2 of 5 [CUSTOMER.DB]", statusSaying(started.folder, "2 of 5"));
  EXPECT_GT(ink(keptShot(started.xid, started.width, started.height, "edit-after-f12"), name), 6000)
      << "the Name field drawn focused on the next record" << readText(started.errors);
  walk("Tab 'Ulm' F12");
  std::vector<std::string> expected = customers;
  expected[0] = "1001|Zed|Portsmouth";
  expected[1] = "1002|Linden Bakery|Ulm";
  EXPECT_EQ(expected, customersOnceLike(expected)) << "Tab went on from the Name field";
  endDesktop();
}

// A space typed into the first order's Amount (84.50) stands for the number's decimal point and
// makes the text "." (no number): leaving the field or posting is refused with "Missing number."
// and nothing is written; cancelled, the order is as it was. The same after " x" (the x refused
// with "Invalid character(s) in this field."). A digit after the point makes it a number again,
// posted as typed. `amount`: what order 1 then holds (empty: as it was).
void CustomersForm::refusesASpaceInTheAmount(const std::string& steps, const std::string& amount) {
  startCustomersForm(671, 720, started);
  if (HasFatalFailure()) return;
  walk(steps);
  std::vector<std::string> expected = orders;
  if (!amount.empty()) expected[0] = "1001|1|Rope, 50 m|" + amount;
  EXPECT_EQ(expected, rows("ORDERS.DB", "LLAN")) << steps << "\n" << readText(started.errors);
  EXPECT_EQ(customers, rows("CUSTOMER.DB", "LAA"));
  endDesktop();
}

TEST_F(CustomersForm, ASpaceInANumberIsRefusedOnTab) { refusesASpaceInTheAmount("F9 End '_' Tab box A-BS F12", ""); }

TEST_F(CustomersForm, ASpaceInANumberIsRefusedOnF12) {
  refusesASpaceInTheAmount("F9 End '_' F12 box F12 box A-BS F12", "");
}

TEST_F(CustomersForm, ASpaceAndAnInvalidCharacterInANumberAreRefusedOnHome) {
  refusesASpaceInTheAmount("F9 End '_x' box Home box F11 box A-BS F11", "");
}

TEST_F(CustomersForm, ASpaceBeforeDigitsIsTheDecimalPoint) { refusesASpaceInTheAmount("F9 End '_5' F12", "0.50"); }

// The form in front of a table window over ORDERS.DB: a click on the table window's caption (the
// part the form leaves free) brings it to the front and makes it the one the frame names and the
// status line speaks for; a click on the form's client area (the part right of the table window)
// brings the form back. Neither click changes a record.
TEST_F(CustomersForm, AClickActivatesTheWindowItLandsIn) {
  startOnDisplay(671, 720, work + "\\CUSTOMERS.fsl", started, {}, {work + "\\ORDERS.DB"});
  if (HasFatalFailure()) return;
  auto titleOnceSaying = [&](const std::string& wanted) { return titleSaying(started.xid, wanted); };
  EXPECT_NE(std::string::npos, titleOnceSaying("CUSTOMERS.FSL").find("CUSTOMERS.FSL"));
  click(started.xid, 414, 83);  // the table window's caption
  EXPECT_NE(std::string::npos, titleOnceSaying("ORDERS.DB").find("ORDERS.DB")) << readText(started.errors);
  EXPECT_NE(std::string::npos, statusSaying(started.folder, "of 130").find("of 130"));
  click(started.xid, 807, 399);  // the form's client area
  EXPECT_NE(std::string::npos, titleOnceSaying("CUSTOMERS.FSL").find("CUSTOMERS.FSL")) << readText(started.errors);
  EXPECT_NE(std::string::npos, statusSaying(started.folder, "[CUSTOMER.DB]").find("[CUSTOMER.DB]"));
  EXPECT_EQ(orders, rows("ORDERS.DB", "LLAN"));
  EXPECT_EQ(customers, rows("CUSTOMER.DB", "LAA"));
  endDesktop();
}

// Under a window manager (jwm) the desktop minimised through it and restored from its task bar
// gives the keys back to the window that had them: the form's focused field takes F12 and what
// is typed, and a table window in front takes Down, with no click first.
class RestoredDesktop : public CustomersForm {
 protected:
  void TearDown() override {
    if (manager > 0) {
      kill(manager, SIGTERM);
      waitpid(manager, nullptr, 0);
    }
    CustomersForm::TearDown();
  }
  // Starts the display and the window manager on it, then the desktop (with `before` opened
  // ahead of the form), and waits until the manager has taken the desktop's window.
  void startManaged(const std::vector<std::string>& before = {}) {
    const std::string jwm = testsupport::FindProgram("jwm");
    xdotool = testsupport::FindProgram("xdotool");
    if (jwm.empty() || xdotool.empty()) GTEST_SKIP() << "jwm or xdotool is not installed";
    ASSERT_TRUE(xvfb.Start(671, 720, "1280x1024x24")) << "Xvfb did not start";
    const std::string home = hostRoot + "/jwmhome";
    ASSERT_EQ(0, system(("mkdir -p '" + home + "'").c_str()));
    manager = deskrun_fixture::startProgram({jwm}, {{"DISPLAY", xvfb.name()}, {"HOME", home}});
    ASSERT_GT(manager, 0);
    // The manager runs once it names its check window on the root.
    Display* probe = XOpenDisplay(xvfb.name().c_str());
    ASSERT_TRUE(probe);
    const Atom check = XInternAtom(probe, "_NET_SUPPORTING_WM_CHECK", False);
    auto has = [](Display* on, ::Window w, Atom property) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, left = 0;
      unsigned char* data = nullptr;
      const bool found = XGetWindowProperty(on, w, property, 0, 2, False, AnyPropertyType, &type, &format, &count,
                                            &left, &data) == Success &&
                         type != None && count > 0;
      if (data) XFree(data);
      return found;
    };
    for (int tries = 0; tries < 200 && !has(probe, DefaultRootWindow(probe), check); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool runs = has(probe, DefaultRootWindow(probe), check);
    XCloseDisplay(probe);
    ASSERT_TRUE(runs) << "the window manager did not start";
    startOnDisplay(671, 720, work + "\\CUSTOMERS.fsl", started, {}, before);
    if (HasFatalFailure()) return;
    const Atom state = XInternAtom(display, "WM_STATE", False);
    for (int tries = 0; tries < 200 && !has(display, started.xid, state); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(has(display, started.xid, state)) << "the window manager did not take the desktop's window";
    testsupport::WaitXIdle(display, started.xid);
  }
  // Minimises the desktop through the window manager and restores it as its task bar does.
  void minimiseAndRestore() {
    const std::string on = "DISPLAY=" + xvfb.name() + " '" + xdotool + "' ";
    ASSERT_EQ(0, system((on + "windowminimize " + std::to_string(started.xid)).c_str()));
    XWindowAttributes attributes{};
    for (int tries = 0; tries < 30; ++tries) {
      if (XGetWindowAttributes(display, started.xid, &attributes) && attributes.map_state != IsViewable) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(IsViewable, attributes.map_state) << "the window manager did not iconify the desktop";
    testsupport::WaitXIdle(display, started.xid);
    ASSERT_EQ(0, system((on + "windowactivate " + std::to_string(started.xid) + " 2>/dev/null").c_str()));
    for (int tries = 0; tries < 30; ++tries) {
      if (XGetWindowAttributes(display, started.xid, &attributes) && attributes.map_state == IsViewable) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(IsViewable, attributes.map_state) << "the desktop was not restored";
    testsupport::WaitXIdle(display, started.xid);
  }
  pid_t manager = 0;
  std::string xdotool;
};

TEST_F(RestoredDesktop, TheFormsFocusedFieldTakesTheKeysAgain) {
  startManaged();
  if (IsSkipped() || HasFatalFailure()) return;
  clickField("Name");
  ASSERT_EQ("1 of 5 [CUSTOMER.DB]", statusSaying(started.folder, " of 5"));
  minimiseAndRestore();
  if (HasFatalFailure()) return;
  walk("F12");
  EXPECT_EQ("2 of 5 [CUSTOMER.DB]", statusSaying(started.folder, "2 of 5"))
      << "F12 after the restore\n" << readText(started.folder + "/status.txt");
  walk("F9 'Zed' F12");
  std::vector<std::string> expected = customers;
  expected[1] = "1002|Zed|Leipzig";
  EXPECT_EQ(expected, customersOnceLike(expected)) << readText(started.errors);
  endDesktop();
}

TEST_F(RestoredDesktop, ATableWindowInFrontTakesTheKeysAgain) {
  startManaged({work + "\\ORDERS.DB"});
  if (IsSkipped() || HasFatalFailure()) return;
  click(started.xid, 414, 83);  // the table window's caption
  ASSERT_NE(std::string::npos, statusSaying(started.folder, "1 of 130").find("1 of 130"));
  minimiseAndRestore();
  if (HasFatalFailure()) return;
  key(started.xid, XK_Down);
  EXPECT_NE(std::string::npos, statusSaying(started.folder, "2 of 130").find("2 of 130"))
      << "Down after the restore\n" << readText(started.folder + "/status.txt");
  EXPECT_EQ(orders, rows("ORDERS.DB", "LLAN"));
  endDesktop();
}

// A value typed into a table window in edit mode locks the record; the status line goes on
// saying which record it is, beside the mode and the lock.
TEST_F(CustomersForm, ATableWindowsLockedRecordKeepsItsRecordStatus) {
  startOnDisplay(671, 720, work + "\\CUSTOMERS.fsl", started, {}, {work + "\\ORDERS.DB"});
  if (HasFatalFailure()) return;
  click(started.xid, 414, 83);  // the table window's caption
  ASSERT_NE(std::string::npos, statusSaying(started.folder, "1 of 130").find("1 of 130"));
  key(started.xid, XK_F9);
  key(started.xid, XK_Right);
  key(started.xid, XK_7);
  settle(started.xid);
  // Each pane as last written.
  auto shown = [&] {
    std::map<char, std::string> panes;
    std::istringstream in(readText(started.folder + "/status.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.size() > 1) panes[line[0]] = line.substr(2);
    return panes;
  };
  std::map<char, std::string> panes = shown();
  for (int tries = 0; tries < 50 && panes['2'] != "Locked "; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    panes = shown();
  }
  EXPECT_EQ("Locked ", panes['2']) << readText(started.folder + "/status.txt");
  EXPECT_EQ("Edit ", panes['1']);
  EXPECT_EQ("Record 1 of 130", panes['0']) << "the record pane after typing\n"
                                           << readText(started.folder + "/status.txt");
  endDesktop();
}

// Insert on the last customer, on the desktop: the order fields of the blank new customer look
// as those of the blank record after the last customer (empty), not as the last customer's
// order; the new customer and its first order typed and posted with F12 write the customer and
// one new order with its CustNo, every other order untouched.
TEST_F(CustomersForm, InsertOnTheLastCustomerShowsAnEmptyOrder) {
  startCustomersForm(671, 720, started);
  if (HasFatalFailure()) return;
  clickField("CustNo");
  const RECT orderFields{9, 93 + 2040 / 15, 9 + 360 / 15 + 4800 / 15, 93 + 3000 / 15 + 20};
  walk("F12 F12 F12 F12");
  const Picture last = settledShot(started.xid, started.width, started.height);
  walk("F9 F12");
  const Picture blank = settledShot(started.xid, started.width, started.height);
  ASSERT_GT(differing(last, blank, orderFields), 0) << "the last customer's order shows";
  walk("F11 Ins");
  const Picture inserted = settledShot(started.xid, started.width, started.height);
  EXPECT_EQ(0, differing(inserted, blank, orderFields)) << "the new customer shows no order\n"
                                                        << readText(started.errors);
  EXPECT_TRUE(savePng(inserted, "customer-inserted"));
  walk("click:CustNo '1006' Tab 'Holm' click:OrderNo '1' Tab 'Twine' Tab '2' F12");
  std::vector<std::string> expected = customers;
  expected.push_back("1006|Holm|");
  EXPECT_EQ(expected, customersOnceLike(expected)) << readText(started.errors);
  std::vector<std::string> now = rowsOnceThere("ORDERS.DB", "LLAN", orders.size() + 1);
  std::vector<std::string> wanted = orders;
  wanted.push_back("1006|1|Twine|2.00");
  std::sort(now.begin(), now.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(wanted, now) << "one new order, for the new customer; the others as they were";
  endDesktop();
}

// Text longer than the Name's 30 characters, typed into the first customer's Name of the form
// or of the table window: the 31st character is refused with a message (and a beep) and the
// field keeps the 30 it shows; cancelled, the table is as it was; posted, it holds what the field
// showed.
void CustomersForm::refusesTextLongerThanTheName(const char* document, const char* post) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyzABCD";
  startOnDisplay(671, 720, work + "\\" + document, started);
  if (HasFatalFailure()) return;
  if (std::string(document) == "CUSTOMERS.fsl") clickField("CustNo");
  // In the table window the first row's CustNo is the current cell; Tab goes to its Name.
  walk("F9 Tab '" + thirty + "E' box A-BS");
  EXPECT_EQ(customers, customersOnceLike(customers)) << "cancelled\n" << readText(started.errors);
  walk("Tab S-Tab '" + thirty + "E' box " + post);
  std::vector<std::string> expected = customers;
  expected[0] = "1001|" + thirty + "|Portsmouth";
  EXPECT_EQ(expected, customersOnceLike(expected)) << "posted\n" << readText(started.errors);
  EXPECT_EQ(orders, rows("ORDERS.DB", "LLAN"));
  endDesktop();
}

TEST_F(CustomersForm, TextLongerThanItsFieldIsRefusedByTheForm) { refusesTextLongerThanTheName("CUSTOMERS.fsl", "F12"); }

TEST_F(CustomersForm, TextLongerThanItsFieldIsRefusedByTheTableWindow) {
  refusesTextLongerThanTheName("CUSTOMER.DB", "F9");
}

// The table window's City of the first customer in field view (F2): End and Backspace take its
// last letter, the typed letter follows the rest, and F9 posts it.
TEST_F(CustomersForm, BackspaceInTheTableWindowsFieldViewTakesTheLetterBeforeTheCaret) {
  startOnDisplay(671, 720, work + "\\CUSTOMER.DB", started);
  if (HasFatalFailure()) return;
  walk("F9 Tab Tab F2 End BS 'x' F9");
  std::vector<std::string> expected = customers;
  expected[0] = "1001|Harbour Supplies|Portsmoutx";
  EXPECT_EQ(expected, customersOnceLike(expected)) << readText(started.errors);
  endDesktop();
}

// The same in this process, the keys handed to the running form as its window hands them on,
// the message box answered by the UI driver: it says "Text will not fit in field.", the field keeps its 30 characters, and the
// record cancelled leaves the table as it was.
TEST_F(CustomersForm, TheFormSaysTheTextWillNotFitAndKeepsWhatFits) {
  std::map<std::string, FormField*> fields;
  UIManager* d = runHere(&fields);
  ASSERT_TRUE(d);
  FormField* name = fields["Name"];
  ASSERT_TRUE(name);
  std::vector<std::string> shown;  // the texts of the message boxes' controls
  vrplat::uidriver::AddDialogRule({}, {vrplat::uidriver::Run([&](HWND box) {
                                         for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                                           char text[256] = {};
                                           GetWindowTextA(c, text, sizeof text);
                                           if (text[0]) shown.push_back(text);
                                         }
                                       }),
                                       vrplat::uidriver::CloseDialog()});
  ASSERT_EQ(0, FDMdoAction(d, nullptr, 3078));  // edit mode
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  const std::string thirty = "abcdefghijklmnopqrstuvwxyzABCD";
  // Key-downs as the form's window hands them on: the virtual key with its character.
  auto type = [&](const std::string& text) {
    for (char c : text) {
      const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
      FDMkeyEvent(d, std::toupper(static_cast<unsigned char>(c)), c, upper ? 0x4 : 0, 0);
    }
  };
  type(thirty);
  EXPECT_TRUE(shown.empty()) << "thirty characters fit";
  type("E");
  EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "Text will not fit in field."))
      << ::testing::PrintToString(shown);
  char text[256] = {};
  FFgetValueText(name, text);
  EXPECT_EQ(thirty, std::string(text)) << "the field keeps what fits";
  EXPECT_EQ(0, FDMdoAction(d, nullptr, 3082));  // Cancel Changes
  vrplat::uidriver::ClearDialogRules();
  FMcloseAllTables(d);
  UIOdestroy(d);
  EXPECT_EQ(customers, rows("CUSTOMER.DB", "LAA"));
}

// Insert on the last customer of the running form (Edit mode, End, Insert): the blank new
// customer shows no order, as the blank record after the last customer does; an order typed for
// it and the record posted write the new customer and one new order with its CustNo, every other
// order as it was.
TEST_F(CustomersForm, ANewCustomerShowsNoOrderAndItsFirstOrderTakesItsNumber) {
  std::map<std::string, FormField*> fields;
  UIManager* d = runHere(&fields);
  ASSERT_TRUE(d);
  for (const char* name : {"CustNo", "Name", "OrderNo", "Item", "Amount"}) ASSERT_TRUE(fields[name]) << name;
  auto shown = [&](const char* name) {
    char text[256] = {};
    FFgetValueText(fields[name], text);
    return std::string(text);
  };
  auto orderShown = [&] { return shown("OrderNo") + "|" + shown("Item") + "|" + shown("Amount"); };
  auto type = [&](const std::string& text) {
    for (char c : text) {
      const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
      const int vk = c == '.' ? 0xBE : std::toupper(static_cast<unsigned char>(c));
      FDMkeyEvent(d, vk, c, upper ? 0x4 : 0, 0);
    }
  };
  ASSERT_EQ(0, FDMdoAction(d, nullptr, 3078));  // edit mode
  ASSERT_EQ(0, FDMdoAction(d, nullptr, kActDataEnd));
  ASSERT_EQ("1005", shown("CustNo"));
  const std::string lastOrder = orderShown();
  EXPECT_NE("||", lastOrder) << "the last customer has an order";
  ASSERT_EQ(0, FDMdoAction(d, nullptr, 3084));  // Insert
  EXPECT_EQ("", shown("CustNo"));
  EXPECT_EQ("||", orderShown()) << "the new customer shows no order (the last showed " << lastOrder << ")";
  // The new customer typed, then its first order.
  ASSERT_EQ(0, KELmoveTo(d, fields["CustNo"], 1));
  type("1006");
  ASSERT_EQ(0, KELmoveTo(d, fields["Name"], 1));
  type("Holm");
  ASSERT_EQ(0, KELmoveTo(d, fields["OrderNo"], 1));
  type("1");
  ASSERT_EQ(0, KELmoveTo(d, fields["Item"], 1));
  type("Twine");
  ASSERT_EQ(0, KELmoveTo(d, fields["Amount"], 1));
  type("2.50");
  EXPECT_EQ(0, FDMdoAction(d, nullptr, 3079));  // post (end edit)
  FMcloseAllTables(d);
  UIOdestroy(d);
  std::vector<std::string> expected = customers;
  expected.push_back("1006|Holm|");
  EXPECT_EQ(expected, rows("CUSTOMER.DB", "LAA"));
  std::vector<std::string> now = rows("ORDERS.DB", "LLAN");
  std::vector<std::string> wanted = orders;
  wanted.push_back("1006|1|Twine|2.50");
  std::sort(now.begin(), now.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(wanted, now) << "one new order, for the new customer; the others as they were";
}

}  // namespace customersform_x11_test
