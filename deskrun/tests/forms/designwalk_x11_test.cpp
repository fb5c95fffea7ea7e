// The desktop program under a virtual X server, used as a designer would use it: a saved form
// opened through File|Open|Form with "Edit the form design", its field selected with a click,
// dragged and nudged with an arrow key, its right-button menu opened, the design saved through
// the close query, and the form opened in design again with the field where it was moved;
// Properties opens the field's sheet, which follows a click on another field; Tools|Experts runs
// the expert registered for documents. The X server's pictures are kept as
// PNGs.
#include "designdesk.h"

namespace designwalk_x11_test {
using namespace data_test;
using designdesk_fixture::DesignOnTheDesktop;
using xdesk_fixture::Picture;
using xdesk_fixture::readText;

TEST_F(DesignOnTheDesktop, AFieldMovedInTheDesignWindowIsWhereItWasMovedWhenTheFormIsOpenedAgain) {
  const std::string file = saveForm();
  if (HasFailure()) return;
  registerExpert();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(381, 430, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;
  // File|Open|Form in design: the design window's picture once its title says so.
  auto openedInDesign = [&](const char* png) {
    Picture picture;  // none when the window did not open
    openDesigning(frame, "designed.fsl", "Vandrel Varevur - Form Design : DESIGNED.FSL", started.errors);
    if (HasFatalFailure()) return picture;
    picture = keptShot(frame, width, height, png);
    return picture;
  };
  const Picture opened = openedInDesign("design_opened");
  if (opened.width == 0) return;
  // The field's box in the frame's picture: the design window's page starts at (24, 119), right
  // of the vertical ruler's scale and below the horizontal ruler.
  auto box = [](std::int32_t left, std::int32_t top) {
    return RECT{24 + left / 15, 119 + top / 15, 24 + (left + 2400) / 15, 119 + (top + 300) / 15};
  };
  const RECT before = box(1500, 900);
  // Its frame shows there, and nothing in it.
  EXPECT_GT(ink(opened, RECT{before.left, before.top, before.right, before.top + 1}), 100);
  // A click selects it: its nibs stand at the middles of its edges.
  click(frame, (before.left + before.right) / 2, (before.top + before.bottom) / 2);
  const Picture selected = keptShot(frame, width, height, "design_selected");
  const int midX = (before.left + before.right) / 2, midY = (before.top + before.bottom) / 2;
  for (POINT nib : {POINT{midX, before.top}, POINT{midX, before.bottom}, POINT{before.left, midY}, POINT{before.right, midY}})
    EXPECT_GT(differing(opened, selected, RECT{nib.x - 4, nib.y - 4, nib.x + 4, nib.y + 4}), 4)
        << "a nib at " << nib.x << "," << nib.y;
  // Dragged 60 pixels right and 30 down, then one pixel further right with the arrow key.
  drag(frame, (before.left + before.right) / 2, (before.top + before.bottom) / 2, (before.left + before.right) / 2 + 60,
       (before.top + before.bottom) / 2 + 30);
  key(frame, XK_Right);
  const std::int32_t movedLeft = 1500 + 61 * 15, movedTop = 900 + 30 * 15;
  EXPECT_EQ("Vandrel Varevur - Form Design : DESIGNED.FSL *", titleSaying(frame, "Vandrel Varevur - Form Design : DESIGNED.FSL *"))
      << "a changed design is marked";
  const Picture moved = keptShot(frame, width, height, "design_moved");
  const RECT after = box(movedLeft, movedTop);
  EXPECT_GT(ink(moved, RECT{after.left + 4, after.top, after.right - 4, after.top + 1}), 100) << "the field's new place";
  EXPECT_EQ(0, ink(moved, RECT{before.left + 4, before.top, after.left - 8, before.top + 1})) << "its old place is empty";

  // The right button opens the field's menu over the window; its Properties opens the modeless
  // sheet of the field, which follows a click on the other field.
  click(frame, (after.left + after.right) / 2, (after.top + after.bottom) / 2, Button3);
  const Picture menu = keptShot(frame, width, height, "design_menu");
  const int menuX = (after.left + after.right) / 2, menuY = (after.top + after.bottom) / 2;
  EXPECT_GT(differing(moved, menu, RECT{menuX + 10, menuY + 10, menuX + 90, menuY + 100}), 2000) << "the menu shows";
  key(frame, XK_r);
  const ::Window sheet = waitFor("Properties for Field", 30);
  ASSERT_NE(0u, sheet) << shown();
  XWindowAttributes sheetSize{};
  ASSERT_TRUE(XGetWindowAttributes(display, sheet, &sheetSize));
  const Picture ofName = keptShot(sheet, sheetSize.width, sheetSize.height, "design_sheet_name");
  // The other field: its name shows on the sheet's General page instead (the first click brings
  // the frame back to the front).
  const RECT other = box(7500, 2400);
  for (int i = 0; i < 2; ++i) click(frame, (other.left + other.right) / 2, (other.top + other.bottom) / 2);
  const Picture ofId = keptShot(sheet, sheetSize.width, sheetSize.height, "design_sheet_id");
  EXPECT_GT(differing(ofName, ofId, RECT{0, 0, sheetSize.width, sheetSize.height}), 20) << "the sheet follows the click";
  const std::string followed = "Properties for Field";
  click(sheet, 76, sheetSize.height - 24);
  for (int tries = 0; tries < 100 && findWindow(followed); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0u, findWindow(followed)) << "OK closes the sheet";

  // Closed, the design asks to be saved; Yes saves it.
  closeSaving(frame);
  if (HasFatalFailure()) return;
  const LongPoint saved = savedField(file);
  EXPECT_EQ(movedLeft, saved.x);
  EXPECT_EQ(movedTop, saved.y);

  // Opened in design again: the field stands where it was moved.
  const Picture reopened = openedInDesign("design_reopened");
  if (reopened.width == 0) return;
  EXPECT_GT(ink(reopened, RECT{after.left + 4, after.top, after.right - 4, after.top + 1}), 100);
  EXPECT_EQ(0, ink(reopened, RECT{before.left + 4, before.top, after.left - 8, before.top + 1}));

  // Tools|Experts runs the expert of documents: its script appends its record.
  key(frame, XK_Alt_L);
  key(frame, XK_t, Mod1Mask);
  key(frame, XK_Return);
  const std::vector<std::string> ran = rowsOnceThere("RAN.DB", "A", 1, 30);
  EXPECT_EQ(std::vector<std::string>{"expert"}, ran) << shown() << readText(started.errors);

  endDesktop();
}
}  // namespace designwalk_x11_test
