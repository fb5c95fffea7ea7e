// The property sheet in the desktop program under a virtual X server: a field's colour chosen
// on its General page and its underline on its Font page, applied, saved with the design and
// there again when the form is opened in design once more. The X server's pictures are kept as
// PNGs.
#include "designdesk.h"

namespace propsheet_x11_test {
using namespace data_test;
using xdesk_fixture::Picture;
using xdesk_fixture::readText;

class SheetOnTheDesktop : public designdesk_fixture::DesignOnTheDesktop {
 protected:
  const std::string designing = "Vandrel Varevur - Form Design : DESIGNED.FSL";
  // The saved form opened in design on a desktop started for it: the form's file.
  std::string startDesigning(xdesk_fixture::Started& started) {
    const std::string file = saveForm();
    if (HasFailure()) return file;
    startOnDisplay(381, 430, "", started);
    if (HasFatalFailure()) return file;
    openDesigning(started.xid, "designed.fsl", designing, started.errors);
    return file;
  }
};

TEST_F(SheetOnTheDesktop, TheColourAndFontPagesChangeAFieldThatKeepsThemWhenSavedAndOpenedAgain) {
  xdesk_fixture::Started started;
  const std::string file = startDesigning(started);
  if (HasFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;
  const Picture opened = keptShot(frame, width, height, "sheet_design_opened");
  // The field Name: its box in the frame's picture (the design window's page starts at (24, 119),
  // right of the vertical ruler's scale and below the horizontal ruler).
  const RECT name{24 + 1500 / 15, 119 + 900 / 15, 24 + (1500 + 2400) / 15, 119 + (900 + 300) / 15};
  const int x = (name.left + name.right) / 2, y = (name.top + name.bottom) / 2;
  click(frame, x, y);
  click(frame, x, y, Button3);
  settledShot(frame, width, height);
  key(frame, XK_r);
  const ::Window sheet = waitFor("Properties for Field", 30);
  ASSERT_NE(0u, sheet) << shown();
  XWindowAttributes size{};
  ASSERT_TRUE(XGetWindowAttributes(display, sheet, &size));
  const Picture general = keptShot(sheet, size.width, size.height, "sheet_general");
  // General: Red, at the third row of the grid's second column; Transparent is cleared with it.
  click(sheet, 100, 171);
  const Picture red = keptShot(sheet, size.width, size.height, "sheet_general_red");
  EXPECT_GT(differing(general, red, RECT{28, 118, 40, 130}), 10) << "Transparent is cleared";
  click(sheet, 233, 380);  // Apply
  // Frame: its style list shows the styles.
  click(sheet, 136, 44);
  const Picture frames = keptShot(sheet, size.width, size.height, "sheet_frame");
  EXPECT_GT(ink(frames, RECT{30, 190, 174, 248}), 300) << "the frame styles are drawn";
  // Font: Underline checked and a blue text (the fifth row of its colour grid's second column).
  click(sheet, 176, 44);
  const Picture font = keptShot(sheet, size.width, size.height, "sheet_font");
  EXPECT_GT(differing(frames, font, RECT{20, 60, 350, 240}), 500) << "the Font page shows";
  click(sheet, 35, 215);
  click(sheet, 260, 132);
  const Picture underlined = keptShot(sheet, size.width, size.height, "sheet_font_underlined");
  EXPECT_GT(differing(font, underlined, RECT{28, 209, 40, 221}), 10) << "Underline is checked";
  // OK applies the Font page and closes the sheet.
  click(sheet, 76, 380);
  for (int tries = 0; tries < 100 && findWindow("Properties for Field"); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(0u, findWindow("Properties for Field")) << "OK closes the sheet";
  const Picture applied = keptShot(frame, width, height, "sheet_design_applied");
  EXPECT_EQ(designing + " *", titleOf(frame)) << "a changed design is marked";

  // Closed, the design asks to be saved; Yes saves it, with the field's colour and font.
  closeSaving(frame);
  if (HasFatalFailure()) return;
  ASSERT_EQ("Vandrel Varevur", titleOf(frame)) << "the design window closed";
  {
    UIManager* again = CreateDesignManager(desk->window(), file.c_str(), 0, 1, 1, nullptr, nullptr);
    ASSERT_TRUE(again) << lastMessage();
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(again))->first;
    FormField* saved = nullptr;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o && !saved; o = o->next)
      if (FormField* f = FFfield(o); f && UIOnameText(f) && std::strcmp(UIOnameText(f), "Name") == 0) saved = f;
    ASSERT_TRUE(saved);
    auto property = [&](std::uint32_t key) {
      alignas(8) std::uint8_t v[256] = {};
      EXPECT_EQ(0, UIop<UIOpropertyOp>(saved, kSlotGetProperty)(saved, key, v)) << std::hex << key;
      std::uint32_t n = 0;
      std::memcpy(&n, v, sizeof n);
      return n;
    };
    EXPECT_EQ(0x0000FFu, property(0x25) & 0xFFFFFF) << "red";
    EXPECT_EQ(0u, property(0x24)) << "not transparent";
    EXPECT_NE(0u, property(0x30080) & 0x10) << "underlined";
    EXPECT_EQ(0xFF0000u, property(0x30025) & 0xFFFFFF) << "blue text";
    UIOdestroy(again);
  }

  // Opened in design again: the field is red.
  openDesigning(frame, "designed.fsl", designing, started.errors);
  if (HasFatalFailure()) return;
  const Picture reopened = keptShot(frame, width, height, "sheet_design_reopened");
  long reds = 0;
  for (int py = name.top + 2; py < name.bottom - 2; ++py)
    for (int px = name.left + 2; px < name.right - 2; ++px) {
      const std::uint8_t* c = &reopened.rgb[(std::size_t(py) * std::size_t(reopened.width) + std::size_t(px)) * 3];
      reds += c[0] > 200 && c[1] < 60 && c[2] < 60;
    }
  EXPECT_GT(reds, (name.right - name.left - 4) * (name.bottom - name.top - 4) / 2) << "the field is red";
  endDesktop();
}
// With nothing to reset, Escape closes the sheet, and so does the close box (the display's
// request to close its window).
TEST_F(SheetOnTheDesktop, EscapeAndTheCloseBoxCloseTheSheet) {
  xdesk_fixture::Started started;
  startDesigning(started);
  if (HasFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;
  const int x = 24 + (1500 + 1200) / 15, y = 119 + (900 + 150) / 15;  // the field Name
  auto openSheet = [&] {
    click(frame, x, y);
    click(frame, x, y, Button3);
    settledShot(frame, width, height);
    key(frame, XK_r);
    return waitFor("Properties for Field", 30);
  };
  auto gone = [&] {
    for (int tries = 0; tries < 100 && findWindow("Properties for Field"); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return findWindow("Properties for Field") == 0;
  };
  ::Window sheet = openSheet();
  ASSERT_NE(0u, sheet) << shown();
  key(sheet, XK_Escape);
  EXPECT_TRUE(gone()) << "Escape closes the sheet";
  sheet = openSheet();
  ASSERT_NE(0u, sheet) << shown();
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = sheet;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, sheet, False, NoEventMask, &close);
  XFlush(display);
  EXPECT_TRUE(gone()) << "the close box closes the sheet";
  endDesktop();
}
// A name that another field has is refused with one message: its OK closes it, and the sheet
// stays open on the page with nothing renamed.
TEST_F(SheetOnTheDesktop, ANameThatIsTakenIsRefusedWithOneMessage) {
  xdesk_fixture::Started started;
  startDesigning(started);
  if (HasFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;
  const int x = 24 + (1500 + 1200) / 15, y = 119 + (900 + 150) / 15;  // the field Name
  click(frame, x, y);
  click(frame, x, y, Button3);
  settledShot(frame, width, height);
  key(frame, XK_r);
  const ::Window sheet = waitFor("Properties for Field", 30);
  ASSERT_NE(0u, sheet) << shown();
  XWindowAttributes size{};
  ASSERT_TRUE(XGetWindowAttributes(display, sheet, &size));
  keptShot(sheet, size.width, size.height, "sheet_name_before");
  click(sheet, 108, 101);
  // "Name" becomes "id", the other field's name in other letters.
  key(sheet, XK_End);
  for (int i = 0; i < 4; ++i) key(sheet, XK_BackSpace);
  key(sheet, XK_i);
  key(sheet, XK_d);
  keptShot(sheet, size.width, size.height, "sheet_name_typed");
  click(sheet, 76, 380);  // OK
  const ::Window error = waitFor("Error", 30);
  ASSERT_NE(0u, error) << shown();
  XWindowAttributes box{};
  ASSERT_TRUE(XGetWindowAttributes(display, error, &box));
  keptShot(error, box.width, box.height, "sheet_name_conflict");
  click(error, 134, 77);  // its OK
  int seen = 0;
  for (int tries = 0; tries < 30; ++tries) {
    settle(sheet);
    if (::Window again = findWindow("Error")) {
      ++seen;
      click(again, 134, 77);
    }
  }
  EXPECT_EQ(0, seen) << "the message comes once";
  EXPECT_NE(0u, findWindow("Properties for Field")) << "the sheet stays";
  endDesktop();
}
}  // namespace propsheet_x11_test
