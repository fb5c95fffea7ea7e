// A form holding native controls and an OLE document in OLE objects, saved and then run by the
// desktop program under a virtual X server: the controls and the document's cached picture show
// in the form's window, and a click on the trackbar runs the object's script method for the
// control's event.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelrun/ui/events.h"
#include "layoutrt/shapes.h"
#include "nativectl.h"
#include "oleobj.h"
#include "xdeskfixture.h"

namespace olecontrol_x11_test {

using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

class ControlFromTheDesktop : public xdesk_fixture::DesktopOnXTest {};

// A packed DIB of 8 x 8 red pixels (24 bits).
std::vector<std::uint8_t> redDib() {
  std::vector<std::uint8_t> d(40 + 8 * 24, 0);
  const std::uint32_t header[] = {40, 8, 8};
  std::memcpy(d.data(), header, sizeof header);
  d[12] = 1, d[14] = 24;
  for (int i = 0; i < 64; ++i) d[40 + 3 * i + 2] = 255;
  return d;
}

TEST_F(ControlFromTheDesktop, ControlsAndAnOleDocumentShowAndATrackbarsChangedEventRunsTheObjectsMethod) {
  Orders("ORDERS.DB", 1);
  Lines("LINES.DB", 1, 1);
  const OrdersForm form = ordersForm();
  ASSERT_TRUE(form.document);
  UIManager* d = form.document;
  // A trackbar at twips 200, 2600 of the form, 3000 by 600; its Changed event appends a line.
  UIObject* track = add(form.page, "OLE", "Track1");
  track->left = 200, track->top = 2600, track->width = 3000, track->height = 600;
  track->objectFlags |= kUIOVisible;
  ASSERT_EQ(1, FMoleSetNativeClass(track, "msctls_trackbar32"));
  // A list box beside it, and an OLE document without its server showing its cached picture.
  UIObject* list = add(form.page, "OLE", "List1");
  list->left = 3600, list->top = 2600, list->width = 1800, list->height = 1200;
  list->objectFlags |= kUIOVisible;
  ASSERT_EQ(1, FMoleSetNativeClass(list, "listbox"));
  UIObject* picture = add(form.page, "OLE", "Doc1");
  picture->left = 6000, picture->top = 2600, picture->width = 1500, picture->height = 1500;
  picture->objectFlags |= kUIOVisible;
  layoutrt::asOle(picture)->held->picture = redDib();
  const std::string source = appendLineMethod("method Changed()", 8, 9, "Changed");
  std::uint32_t id = 0;
  ASSERT_EQ(0, dsvtReserveName(track, "Changed", &id));
  ASSERT_EQ(0, dsvtNewSource(track, id, "Changed", source.c_str()));
  const std::string name = saveAndClose(d, "TRACKFORM");
  ASSERT_FALSE(name.empty());
  {
    // Read back and run here first: the trackbar comes back as a native control with a window.
    UIManager* again = readBackAndRun(name + ".fsl");
    ASSERT_TRUE(again);
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(again))->first;
    UIObject* loaded = nullptr;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next)
      if (layoutrt::isOle(o) && layoutrt::asOle(o)->held->native &&
          std::strcmp(layoutrt::asOle(o)->held->native->className(), "msctls_trackbar32") == 0)
        loaded = o;
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(1, layoutrt::FMoleAttachControl(loaded));
    layoutrt::OleHeld* h = layoutrt::asOle(loaded)->held;
    ASSERT_NE(nullptr, h->native);
    EXPECT_STREQ("msctls_trackbar32", h->native->className());
    EXPECT_NE(nullptr, h->sink) << "the running form hears the control's events";
    int shown = 0;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next)
      if (layoutrt::isOle(o) && layoutrt::asOle(o)->held->picture == redDib()) ++shown;
    EXPECT_EQ(1, shown) << "the cached picture read back";
    FMcloseAllTables(again);
    UIOdestroy(again);
  }

  xdesk_fixture::Started started;
  startOnDisplay(181, 270, name + ".fsl", started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  // The trackbar's window is drawn in the form's client area (at 9, 93 of the frame): its
  // thumb, channel and ticks leave dark pixels in its box.
  const RECT area{9 + 200 / 15, 93 + 2600 / 15, 9 + 3200 / 15, 93 + 3200 / 15};
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png));
  EXPECT_GT(ink(png, area), 20) << readText(started.errors);
  Picture screen;
  long drawn = 0;
  for (int tries = 0; tries < 100 && drawn <= 20; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    screen = shot(xid, png.width, png.height);
    drawn = ink(screen, area);
  }
  EXPECT_GT(drawn, 20) << "the trackbar on the X display";
  // The OLE document's cached picture: red pixels at twips 6000, 2600 (8 by 8 pixels).
  long red = 0;
  for (int y = 93 + 2600 / 15; y < 93 + 2600 / 15 + 20 && y < screen.height; ++y)
    for (int x = 9 + 6000 / 15; x < 9 + 6000 / 15 + 20 && x < screen.width; ++x) {
      const std::uint8_t* q = &screen.rgb[(std::size_t(y) * screen.width + x) * 3];
      if (q[0] == 255 && q[1] == 0 && q[2] == 0) ++red;
    }
  EXPECT_GE(red, 40) << "the OLE document's picture on the X display";
  // The list box: its frame drawn around its box at twips 3600, 2600 (120 by 80 pixels).
  const RECT listArea{9 + 3600 / 15 - 2, 93 + 2600 / 15 - 2, 9 + 5400 / 15 + 2, 93 + 3800 / 15 + 2};
  EXPECT_GT(ink(screen, listArea), 300) << "the list box on the X display";
  // A click on the channel right of the thumb pages the trackbar: its Changed event follows and
  // runs the object's method, which appends a line.
  click(xid, area.right - 15, (area.top + area.bottom) / 2);
  const std::vector<std::string> lineRows = rowsOnceThere("LINES.DB", "LLA", 2);
  ASSERT_LE(2u, lineRows.size()) << readText(started.errors);
  EXPECT_EQ("8|9|Changed", lineRows.back()) << "the line the event method appended";
  endDesktop();
}

}  // namespace olecontrol_x11_test
