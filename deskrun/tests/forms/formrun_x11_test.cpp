// The desktop program under a virtual X server, given a form over orders and their lines on its
// command line: the saved form reads back and runs in this process first, then opens in a window
// of the desktop with its fields showing the first order and its button drawn; the X server's
// picture of the desktop equals the program's own picture of it; F12 and F11 move between the
// orders, a value typed in edit mode posts to the table, and a click on the button runs its
// pushButton method, which appends a line through a TCursor.
#include <X11/keysym.h>

#include <map>
#include <string>
#include <vector>

#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "kelrun/ui/events.h"
#include "objsvc/methods.h"
#include "xdeskfixture.h"

namespace formrun_x11_test {
using namespace data_test;

using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

class FormFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  void TearDown() override {
    DesktopOnXTest::TearDown();
    if (writer) writer->release();
  }
  // The fields are yellow, so that the picture shows where they are.
  FormField* field(UIObject* page, const char* name, TableLink* link, std::uint16_t number, std::uint16_t type,
                   std::int32_t top) {
    FormField* f = DesktopOnXTest::field(page, name, link, number, type, top);
    f->colour = RGB(255, 255, 0);
    return f;
  }
  kelexec::kelDLLComp* writer = nullptr;
};

TEST_F(FormFromTheDesktop, AFormNamedOnTheCommandLineShowsMovesPostsAndItsButtonAppendsThroughATCursor) {
  Orders("ORDERS.DB", 3);
  Lines("LINES.DB", 3, 2);
  // The form: Id and Name of the orders, the first line's text, and a button that appends a
  // line through a TCursor.
  const OrdersForm form = ordersForm();
  ASSERT_TRUE(form.document);
  UIManager* d = form.document;
  FormMgr* f = FMrecord(d);
  TableLink* lines = form.lines;
  UIObject* page = form.page;
  // Name an edit field, Id labeled with its label and edit region, and Text a labeled field as
  // it is made, without them (it draws its value itself).
  FormField* nameField = field(page, "Name", f->dataModel, 2, kFTAlpha, 200);
  ASSERT_EQ(0, FFsetDisplayType(nameField, kFDEdit));
  FormField* idField = field(page, "Id", f->dataModel, 1, kFTLong, 700);
  idField->formFlags &= ~kFOSizeToFit;  // the region sized within the field, not to the page
  ASSERT_EQ(0, FFsetDisplayType(idField, kFDLabeled));
  ASSERT_NE(nullptr, FFgetEditRegion(idField));
  field(page, "Text", lines, 3, kFTAlpha, 1200);
  UIObject* button = add(page, "Button", "Go");
  button->left = 200, button->top = 1800, button->width = 1400, button->height = 400;
  button->objectFlags |= kUIOVisible;
  const std::string source = appendLineMethod("method pushButton(var eventInfo Event)", 9, 1, "Pushed");
  ASSERT_EQ(0, dsvtNewSource(button, kEvPushButton, "pushButton", source.c_str()));
  const std::string name = saveAndClose(d, "ORDERFORM");
  ASSERT_FALSE(name.empty());
  const std::string saved = hostRoot + "/work/ORDERFORM.fsl";
  ASSERT_EQ(0, access(saved.c_str(), F_OK)) << "saved as a form";
  (void)lines;
  // The saved form reads back and runs here first: a fault then shows here, not as a message
  // box that nobody answers on the virtual display.
  {
    UIManager* again = readBackAndRun(name + ".fsl");
    ASSERT_TRUE(again);
    ASSERT_NE(nullptr, FMrecord(again)->dataModel);
    // The reloaded fields show the first order and its first line.
    std::map<std::string, std::string> shown;
    UIObject* first = static_cast<UIContainer*>(static_cast<UIObject*>(again))->first;
    for (UIObject* o = first ? static_cast<UIContainer*>(first)->first : nullptr; o; o = o->next)
      if (FormField* ff = FFfield(o)) {
        char text[256] = {};
        FFgetValueText(ff, text);
        shown[nameOf(o)] = text;
      }
    EXPECT_EQ((std::map<std::string, std::string>{{"Id", "1"}, {"Name", "O1"}, {"Text", "L1.1"}}), shown);
    for (UIObject* o = first ? static_cast<UIContainer*>(first)->first : nullptr; o; o = o->next)
      if (FormField* ff = FFfield(o)) {
        EXPECT_EQ(nameOf(o) == std::string("Id"), FFgetEditRegion(ff) != nullptr) << nameOf(o) << " kept its kind";
      }
    FMcloseAllTables(again);
    UIOdestroy(again);
  }

  xdesk_fixture::Started started;
  startOnDisplay(175, 264, name + ".fsl", started);
  if (HasFatalFailure()) return;
  const std::string& folder = started.folder;
  const std::string& errors = started.errors;
  const ::Window xid = started.xid;
  // The X server's picture equals the program's own picture of its frame with the form in it.
  Picture png;
  ASSERT_TRUE(readPng(folder + "/frame.png", png));
  // The form's window is in the picture: its three yellow fields, the one with the focus inverted
  // (blue) under its field cursor, as it holds its whole value.
  long yellow = 0, inverted = 0;
  for (std::size_t i = 0; i + 2 < png.rgb.size(); i += 3) {
    if (png.rgb[i] == 255 && png.rgb[i + 1] == 255 && png.rgb[i + 2] == 0) ++yellow;
    if (png.rgb[i] == 0 && png.rgb[i + 1] == 0 && png.rgb[i + 2] == 255) ++inverted;
  }
  EXPECT_GT(yellow, 2 * 150 * 15) << readText(errors);
  EXPECT_GT(inverted, 150 * 15) << "the focused field's cursor";
  EXPECT_EQ(0, differingFromTheDisplay(xid, png)) << "pixels differ between the X display and the program's picture";
  // Each field shows its value of the first order: text drawn inside its box (at twips 200 and
  // 200, 700, 1200 down the form, 2400 by 300, in a client area at 9, 93 of the frame).
  auto box = [](std::int32_t top) {
    return RECT{9 + 200 / 15 + 2, 93 + top / 15 + 2, 9 + 2600 / 15 - 2, 93 + (top + 300) / 15 - 2};
  };
  const RECT boxes[3] = {box(200), box(700), box(1200)};
  for (const RECT& r : boxes) EXPECT_GT(ink(png, r), 10) << "a value drawn at " << r.top;

  // A click on the Id field gives the form the focus. F12 moves to the second order: every
  // field shows another value; F11 comes back to the first, drawn as before.
  click(xid, boxes[1].left + 20, boxes[1].top + 5);
  const Picture focused = settledShot(xid, png.width, png.height);
  key(xid, XK_F12);
  Picture moved;
  for (int tries = 0; tries < 50; ++tries) {
    moved = shot(xid, png.width, png.height);
    if (differing(moved, focused, boxes[0]) && differing(moved, focused, boxes[1]) &&
        differing(moved, focused, boxes[2]))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (const RECT& r : boxes) {
    EXPECT_NE(0, differing(moved, focused, r)) << "F12 changed the value at " << r.top;
    EXPECT_GT(ink(moved, r), 10) << "a value drawn at " << r.top;
  }
  // F11: each field shows what it showed before (the fields only: the status bar's clock may
  // have moved on meanwhile).
  key(xid, XK_F11);
  auto backAsBefore = [&] {
    const xdesk_fixture::Picture back = shot(xid, png.width, png.height);
    long n = 0;
    for (const RECT& r : boxes) n += differing(back, focused, r);
    return n;
  };
  for (int tries = 0; tries < 50 && backAsBefore(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0, backAsBefore()) << "F11 shows the first order again";

  // In edit mode (F9), Shift+Tab goes back to the Name; a value typed there replaces the whole
  // value and posts when F12 moves on.
  key(xid, XK_F9);
  press(xid, XK_Shift_L, true, 0);
  key(xid, XK_Tab, ShiftMask);
  key(xid, XK_Z, ShiftMask);
  press(xid, XK_Shift_L, false, ShiftMask);
  for (KeySym k : {XK_e, XK_d}) key(xid, k);
  key(xid, XK_F12);
  std::vector<std::string> orderRows;
  for (int tries = 0; tries < 50 && (orderRows.empty() || orderRows[0] != "1|Zed"); ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    orderRows = rows("ORDERS.DB", "LA");
  }
  EXPECT_EQ((std::vector<std::string>{"1|Zed", "2|O2", "3|O3"}), orderRows) << "read back by the engine";

  // A click on the button (at twips 200, 1800 of the form, whose client area begins at 9, 93 of
  // the frame) runs its pushButton method.
  click(xid, 9 + 200 / 15 + 30, 93 + 1800 / 15 + 10);
  const std::vector<std::string> lineRows = rowsOnceThere("LINES.DB", "LLA", 7);
  ASSERT_EQ(7u, lineRows.size()) << readText(errors);
  EXPECT_EQ("9|1|Pushed", lineRows.back()) << "the line the method appended, read back by the engine";
  endDesktop();
}

// Closing the desktop asks its running forms whether they may close: a form whose menu action
// refuses the close keeps the desktop and itself open; without the refusal the desktop ends.
class ClosingTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // Starts the desktop on a form whose methods are given, and has the window manager close the
  // desktop's frame; answers whether the desktop has ended within ten seconds.
  bool closeEnds(const char* menuAction) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(d);
    if (!d) return false;
    if (menuAction) EXPECT_EQ(0, dsvtNewSource(d, kEvMenuAction, "menuAction", menuAction));
    const std::string name = work + "\\CLOSING";
    FMsetDocumentPath(d, name.c_str(), name.c_str());
    EXPECT_EQ(1, SaveDesign(d, 1)) << lastMessage();
    UIOdestroy(d);
    // A desktop that ends by itself keeps its settings (its working folder among them): in a
    // home of its own, so that the desktops of later tests do not start in this test's folder.
    const std::string home = hostRoot + "/home";
    EXPECT_EQ(0, system(("mkdir -p '" + home + "'").c_str()));
    startOnDisplay(175, 264, name + ".fsl", started, {{"VANDREL_HOME", home}});
    if (HasFatalFailure()) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = started.xid;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, started.xid, False, NoEventMask, &e);
    XSync(display, False);
    return endsAfterInput(started.xid, 10);
  }
  xdesk_fixture::Started started;
};

TEST_F(ClosingTheDesktop, AFormThatRefusesToCloseKeepsTheDesktopAndItselfOpen) {
  EXPECT_FALSE(closeEnds("method menuAction(var eventInfo MenuEvent)\r\n"
                         "  if eventInfo.id() = MenuCanClose then eventInfo.setErrorCode(CanNotDepart) endIf\r\n"
                         "endMethod\r\n"))
      << readText(started.errors);
  if (HasFatalFailure() || pid <= 0) return;
  EXPECT_EQ(started.xid, findWindow(started.title)) << "the frame still shows";
  endDesktop();
}

TEST_F(ClosingTheDesktop, AFormThatAgreesLetsTheDesktopEnd) {
  EXPECT_TRUE(closeEnds(nullptr)) << readText(started.errors);
  if (pid > 0) endDesktop();
}

// File|Exit of the desktop's menu while a running form has the focus ends the desktop as its
// close box does: with nothing changed, and with a value typed in edit mode and not yet posted,
// which the form posts as it closes.
class RunningFormOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // Starts the desktop on a form over ORDERS.DB with its Name field, clicks the field, types
  // `typed` in edit mode when it is not empty, and chooses File|Exit; answers whether the
  // desktop has ended within ten seconds.
  bool fileExitEnds(const std::string& typed) {
    Orders("ORDERS.DB", 2);
    Lines("LINES.DB", 2, 1);
    const OrdersForm form = ordersForm();
    if (!form.document) return false;
    UIManager* d = form.document;
    FormField* name = field(form.page, "Name", form.orders, 2, kFTAlpha, 200);
    EXPECT_EQ(0, FFsetDisplayType(name, kFDEdit));
    const std::string file = saveAndClose(d, "EXITING");
    if (file.empty()) return false;
    const std::string home = hostRoot + "/home";
    EXPECT_EQ(0, system(("mkdir -p '" + home + "'").c_str()));
    startOnDisplay(175, 264, file + ".fsl", started, {{"VANDREL_HOME", home}});
    if (HasFatalFailure()) return false;
    // The field's box: twips 200, 200 of the form, whose client area begins at 9, 93 of the frame.
    click(started.xid, 9 + 200 / 15 + 20, 93 + 200 / 15 + 8);
    if (!typed.empty()) {
      key(started.xid, XK_F9);
      for (char c : typed) key(started.xid, KeySym(c));
    }
    click(started.xid, 19, 31);  // the File menu
    key(started.xid, XK_x);      // E&xit
    return endedWithin(10);
  }
  xdesk_fixture::Started started;
};

TEST_F(RunningFormOnTheDesktop, FileExitEndsTheDesktop) {
  EXPECT_TRUE(fileExitEnds("")) << readText(started.errors);
  if (pid > 0) endDesktop();
  EXPECT_EQ((std::vector<std::string>{"1|O1", "2|O2"}), rows("ORDERS.DB", "LA")) << "nothing changed";
}

TEST_F(RunningFormOnTheDesktop, FileExitPostsTheValueBeingEditedAndEndsTheDesktop) {
  EXPECT_TRUE(fileExitEnds("zed")) << readText(started.errors);
  if (pid > 0) endDesktop();
  EXPECT_EQ((std::vector<std::string>{"1|zed", "2|O2"}), rows("ORDERS.DB", "LA")) << "read back by the engine";
}

// In edit mode F2 turns on field view: the value keeps its text and a key edits it where the
// caret stands (Home: in front of it) instead of replacing it. A click on another field moves
// the focus there, and what is typed goes into that field.
TEST_F(RunningFormOnTheDesktop, FieldViewEditsTheValueAndAClickMovesTheFocus) {
  Orders("ORDERS.DB", 2);
  Lines("LINES.DB", 2, 1);
  const OrdersForm form = ordersForm();
  ASSERT_TRUE(form.document);
  ASSERT_EQ(0, FFsetDisplayType(field(form.page, "Name", form.orders, 2, kFTAlpha, 200), kFDEdit));
  ASSERT_EQ(0, FFsetDisplayType(field(form.page, "Text", form.lines, 3, kFTAlpha, 700), kFDEdit));
  const std::string file = saveAndClose(form.document, "FIELDVIEW");
  ASSERT_FALSE(file.empty());
  startOnDisplay(175, 264, file + ".fsl", started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  // A click on the form away from its fields gives it the focus (its first field holds it). The
  // fields' boxes: twips 200 from the left and 200 and 700 down the form, whose client area
  // begins at 9, 93 of the frame.
  click(xid, 9 + 300, 93 + 300);
  key(xid, XK_F9);
  key(xid, XK_F2);
  key(xid, XK_Home);
  key(xid, XK_a);
  click(xid, 9 + 200 / 15 + 20, 93 + 700 / 15 + 8);
  for (KeySym k : {XK_z, XK_z}) key(xid, k);
  key(xid, XK_F12);  // posts both
  // A table's records once its first is the one wanted (or after five seconds).
  auto firstBecomes = [&](const char* table, const std::string& kinds, const std::string& wanted) {
    std::vector<std::string> out;
    for (int tries = 0; tries < 50 && (out.empty() || out[0] != wanted); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      out = rows(table, kinds);
    }
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"1|aO1", "2|O2"}), firstBecomes("ORDERS.DB", "LA", "1|aO1"))
      << readText(started.errors);
  EXPECT_EQ((std::vector<std::string>{"1|1|zz", "2|1|L2.1"}), firstBecomes("LINES.DB", "LLA", "1|1|zz"))
      << "the clicked field took the keys";
  endDesktop();
}

// Under a window manager (jwm), a desktop minimised to the task bar and restored from it shows
// its form again: the form's window paints anew, it is not left black.
TEST_F(RunningFormOnTheDesktop, AFormPaintsAgainWhenTheDesktopIsRestoredUnderAWindowManager) {
  const std::string jwm = testsupport::FindProgram("jwm");
  if (jwm.empty()) GTEST_SKIP() << "jwm is not installed";
  // The example application's form, written into the working folder.
  deskrun_fixture::RunProgram({deskrun_fixture::programFolder() + "/mkexamples", hostRoot + "/work"});
  ASSERT_EQ(0, access((hostRoot + "/work/CUSTOMERS.fsl").c_str(), F_OK));
  startCustomersForm(175, 264, started);
  if (HasFatalFailure()) return;
  // The window manager frames the desktop's window once it runs.
  ASSERT_TRUE(manageFrame(started.xid, jwm));
  // A blank part of the form's client area (which begins at 9, 93 of the frame), right of its
  // fields: white while the form shows.
  const RECT area{9 + 300, 93 + 20, 9 + 700, 93 + 400};
  auto blackIn = [&](const Picture& p) {
    long n = 0;
    for (int y = area.top; y < area.bottom && y < p.height; ++y)
      for (int x = area.left; x < area.right && x < p.width; ++x) {
        const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
        n += q[0] == 0 && q[1] == 0 && q[2] == 0;
      }
    return n;
  };
  EXPECT_EQ(0, blackIn(settledShot(started.xid, started.width, started.height))) << "the form shows at first";
  // The task bar's way: xdotool asks the window manager to iconify the window, then to activate
  // it again.
  const std::string xdotool = testsupport::FindProgram("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";
  const std::string on = "DISPLAY=" + xvfb.name() + " '" + xdotool + "' ";
  ASSERT_EQ(0, system((on + "windowminimize " + std::to_string(started.xid)).c_str()));
  XWindowAttributes attributes{};
  for (int tries = 0; tries < 30; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (XGetWindowAttributes(display, started.xid, &attributes) && attributes.map_state != IsViewable) break;
  }
  ASSERT_NE(IsViewable, attributes.map_state) << "the window manager did not iconify the desktop";
  testsupport::WaitXIdle(display, started.xid);
  ASSERT_EQ(0, system((on + "windowactivate " + std::to_string(started.xid) + " 2>/dev/null").c_str()));
  long black = -1;
  for (int tries = 0; tries < 50 && black != 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Picture shown = shot(started.xid, started.width, started.height);
    if (shown.width) black = blackIn(shown);
  }
  EXPECT_EQ(0, black) << "the form's window was left black after the restore";
  endWindowManager();
  endDesktop();
}

}  // namespace formrun_x11_test
