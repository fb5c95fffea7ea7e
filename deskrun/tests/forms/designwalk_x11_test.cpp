// The desktop program under a virtual X server, used as a designer would use it: a saved form
// opened through File|Open|Form with "Edit the form design", its field selected with a click,
// dragged and nudged with an arrow key, its right-button menu opened, the design saved through
// the close query, and the form opened in design again with the field where it was moved;
// Properties opens the field's sheet, which follows a click on another field; Tools|Experts runs
// the expert registered for documents. The field palette, opened from the toolbar, puts a field
// of the form's tables on it by dragging. The X server's pictures are kept as PNGs.
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "designdesk.h"
#include "win32/registry.h"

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
  const RECT nibs{before.left - 4, before.top - 4, before.right + 4, before.bottom + 4};
  const Picture selected = keptChangedShot(frame, width, height, opened, nibs, "design_selected");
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
  const RECT after = box(movedLeft, movedTop);
  const Picture moved = keptChangedShot(frame, width, height, selected, after, "design_moved");
  EXPECT_GT(ink(moved, RECT{after.left + 4, after.top, after.right - 4, after.top + 1}), 100) << "the field's new place";
  EXPECT_EQ(0, ink(moved, RECT{before.left + 4, before.top, after.left - 8, before.top + 1})) << "its old place is empty";

  // The right button opens the field's menu over the window; its Properties opens the modeless
  // sheet of the field, which follows a click on the other field.
  click(frame, (after.left + after.right) / 2, (after.top + after.bottom) / 2, Button3);
  const int menuX = (after.left + after.right) / 2, menuY = (after.top + after.bottom) / 2;
  const RECT underMenu{menuX + 10, menuY + 10, menuX + 90, menuY + 100};
  const Picture menu = keptChangedShot(frame, width, height, moved, underMenu, "design_menu");
  EXPECT_GT(differing(moved, menu, underMenu), 2000) << "the menu shows";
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
  const RECT wholeSheet{0, 0, sheetSize.width, sheetSize.height};
  const Picture ofId = keptChangedShot(sheet, sheetSize.width, sheetSize.height, ofName, wholeSheet, "design_sheet_id");
  EXPECT_GT(differing(ofName, ofId, wholeSheet), 20) << "the sheet follows the click";
  const std::string followed = "Properties for Field";
  click(sheet, 76, sheetSize.height - 24);
  for (int tries = 0; tries < 300 && findWindow(followed); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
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

// The field palette in a design window: its command dragged onto the Standard toolbar through
// Tools|Customize and clicked; a field of a table that the form's data model lacks dragged from
// the palette's tree onto the form asks once whether to add the table, and No leaves the form as
// it was; a field of the orders dragged there lands bound to them, saved with the design and
// found again when it is opened in design once more. The palette's place is kept when it is
// closed and opened again.
constexpr char kPalettePlaceKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Vndlwin\\Field Palette";

TEST_F(DesignOnTheDesktop, AFieldDraggedFromThePaletteLandsBoundAndIsKeptWhenTheFormIsOpenedAgain) {
  // The palette opens at its default place.
  RegDeleteKeyA(HKEY_CURRENT_USER, kPalettePlaceKey);
  const std::string file = saveForm();
  if (HasFailure()) return;
  Orders("AREAS.DB", 1);  // not in the form's data model; first in the palette's list
  xdesk_fixture::Started started;
  startOnDisplay(621, 670, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;
  const std::string designing = "Vandrel Varevur - Form Design : DESIGNED.FSL";
  openDesigning(frame, "designed.fsl", designing, started.errors);
  if (HasFatalFailure()) return;

  // The Field Palette command goes to the start of the Standard toolbar.
  constexpr int kToolbarY = 55, kFirstButtonX = 24;
  const ::Window sheet = openCustomize(frame);
  ASSERT_NE(0u, sheet) << shown();
  dragCommand(frame, sheet, "Field P", POINT{kFirstButtonX - 9, kToolbarY}, "palette_customize");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(closeSheetWithOk(sheet)) << "the sheet closed";
  const Picture opened = keptShot(frame, width, height, "palette_design");
  click(frame, kFirstButtonX, kToolbarY);
  const ::Window palette = waitFor("Field Palette", 30);
  ASSERT_NE(0u, palette) << shown() << readText(started.errors);
  XWindowAttributes at{};
  ASSERT_TRUE(XGetWindowAttributes(display, palette, &at));
  const Picture areas = keptShot(palette, at.width, at.height, "palette_areas");
  // The field names of the tree, a band of ink each (the frames' lines, inked all along, are
  // not), from the top: the second is "Name".
  auto nameRow = [&](const Picture& p) {
    std::vector<int> rows;
    bool inRow = false;
    for (int y = 45; y < p.height - 40; ++y) {
      const long n = ink(p, RECT{10, y, 60, y + 1});
      const bool inked = n > 0 && n < 40;
      if (inked && !inRow) rows.push_back(y);
      inRow = inked;
    }
    return rows.size() == 2 ? rows[1] + 4 : -1;
  };
  const int row = nameRow(areas);
  ASSERT_GT(row, 0) << "the tree lists Id and Name";
  // The design's page, where fields are dropped, in the palette's coordinates; the part of the
  // design window the palette leaves free.
  int paletteX = 0, paletteY = 0;
  ::Window under = 0;
  ASSERT_TRUE(XTranslateCoordinates(display, palette, frame, 0, 0, &paletteX, &paletteY, &under));
  constexpr int kPageX = 24, kPageY = 119, kDropX = 60, kDropY = 260;
  const RECT free{10, 95, std::min(790, paletteX - 2), 605};
  // The tree's row dragged to the drop point of the page.
  auto dragName = [&](int treeRow) {
    drag(palette, 30, treeRow, kPageX + kDropX - paletteX, kPageY + kDropY - paletteY);
  };

  // A field of a table the data model lacks: asked once, No leaves the form as it was.
  dragName(row);
  const ::Window warning = waitFor("Warning", 30);
  ASSERT_NE(0u, warning) << shown();
  XWindowAttributes asked{};
  ASSERT_TRUE(XGetWindowAttributes(display, warning, &asked));
  keptShot(warning, asked.width, asked.height, "palette_asked");
  key(warning, XK_n);
  for (int tries = 0; tries < 100 && findWindow("Warning"); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0u, findWindow("Warning")) << "No closes the question";
  const Picture refused = keptShot(frame, width, height, "palette_refused");
  settle(frame);  // a second question would show before the program answers that it is idle
  EXPECT_EQ(0u, findWindow("Warning")) << "asked once";
  EXPECT_EQ(designing, titleOf(frame)) << "the design is unchanged";
  EXPECT_EQ(0, differing(opened, refused, free)) << "nothing placed";

  // The orders, the last table of the list: a field of theirs lands bound where it is dropped.
  click(palette, 100, 36);
  key(palette, XK_End);
  key(palette, XK_Return);
  const Picture orders = keptShot(palette, at.width, at.height, "palette_orders");
  EXPECT_GT(differing(areas, orders, RECT{4, 28, at.width - 24, 44}), 20) << "the orders chosen";
  dragName(row);
  EXPECT_EQ(designing + " *", titleSaying(frame, designing + " *")) << "a field placed";
  EXPECT_EQ(0u, findWindow("Warning")) << "the orders are in the data model: nothing asked";
  const Picture placed = keptShot(frame, width, height, "palette_placed");
  const RECT where{kPageX + kDropX, kPageY + kDropY, kPageX + kDropX + 200, kPageY + kDropY + 30};
  EXPECT_GT(differing(opened, placed, where), 100) << "the field and its label";
  EXPECT_EQ(0, differing(opened, placed, RECT{free.left, free.top, free.right, where.top - 4})) << "the rest as it was";

  // Closed saving, and opened in design again: the field where it was dropped, its label's
  // words as they were placed.
  closeSaving(frame);
  if (HasFatalFailure()) return;
  openDesigning(frame, "designed.fsl", designing, started.errors);
  if (HasFatalFailure()) return;
  const Picture reopened = keptShot(frame, width, height, "palette_reopened");
  const RECT label{where.left + 4, where.top + 3, where.left + 90, where.top + 14};  // within the nibs
  EXPECT_GT(ink(reopened, label), 30) << "the label's words";
  EXPECT_EQ(0, differing(placed, reopened, label)) << "the field as it was placed";

  // Moved by its caption, closed with Cancel and opened again: the palette where it was moved.
  // In one move, the point given in the window's first place; the window follows the pointer,
  // which is released where it holds the caption.
  button(palette, 100, 10, Button1, true);
  moveHeld(palette, 100 - 300, 10 + 200);
  button(palette, 100, 10, Button1, false);
  XWindowAttributes moved{};
  ASSERT_TRUE(XGetWindowAttributes(display, palette, &moved));
  EXPECT_EQ(at.x - 300, moved.x);
  EXPECT_EQ(at.y + 200, moved.y);
  click(palette, 275, 232);  // Cancel
  for (int tries = 0; tries < 100 && findWindow("Field Palette"); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(0u, findWindow("Field Palette")) << "Cancel closes the palette";
  click(frame, width / 2, 8);  // the frame to the front
  click(frame, kFirstButtonX, kToolbarY);
  const ::Window reopenedPalette = waitFor("Field Palette", 30);
  ASSERT_NE(0u, reopenedPalette) << shown();
  XWindowAttributes placedAgain{};
  ASSERT_TRUE(XGetWindowAttributes(display, reopenedPalette, &placedAgain));
  EXPECT_EQ(moved.x, placedAgain.x) << "the palette's place kept";
  EXPECT_EQ(moved.y, placedAgain.y);
  EXPECT_EQ(at.width, placedAgain.width);
  EXPECT_EQ(at.height, placedAgain.height);
  click(reopenedPalette, 275, 232);  // closed again, out of the form's way

  // Closed again, unchanged: no question.
  press(frame, XK_Control_L, true, 0);
  key(frame, XK_F4, ControlMask);
  press(frame, XK_Control_L, false, ControlMask);
  ASSERT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << shown();

  // Viewed, the form shows the first order's name in the dropped field's edit region, right of
  // its label: the field is bound to the orders' Name.
  openForm(frame, "designed.fsl", XK_v);
  if (HasFatalFailure()) return;
  const std::string running = "Vandrel Varevur - Form : DESIGNED.FSL";
  ASSERT_EQ(running, titleSaying(frame, running)) << shown();
  const Picture viewed = keptShot(frame, width, height, "palette_viewed");
  // Without the rulers, the page starts at the client area, (10, 93) of the frame's picture.
  constexpr int kRunPageX = 10, kRunPageY = 93;
  const RECT value{kRunPageX + kDropX + 100, kRunPageY + kDropY + 2, kRunPageX + kDropX + 125, kRunPageY + kDropY + 16};
  EXPECT_GT(ink(viewed, value), 10) << "\"O1\"";
  press(frame, XK_Control_L, true, 0);
  key(frame, XK_F4, ControlMask);
  press(frame, XK_Control_L, false, ControlMask);
  ASSERT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << shown();
  endDesktop();
  RegDeleteKeyA(HKEY_CURRENT_USER, kPalettePlaceKey);
}
}  // namespace designwalk_x11_test
