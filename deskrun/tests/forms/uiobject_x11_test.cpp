// A form's script reaching its own objects in the desktop under a virtual X server: the form
// named on the desktop's command line has a button whose method sets a field's Value, copies a
// box's colour to another box, moves the form to the next record, locates one, and writes what
// each answered into a table; the X server's picture shows the new value and colour.
#include <map>
#include <string>
#include <vector>

#include "kelexec/module.h"
#include "layoutrt/shapes.h"
#include "objsvc/methods.h"
#include "xdeskfixture.h"

namespace uiobject_x11_test {
using namespace data_test;

using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

class ScriptOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  FormBox* box(UIObject* page, const char* name, std::int32_t top, COLORREF fill) {
    auto* b = static_cast<FormBox*>(add(page, "Box", name));
    b->left = 3000, b->top = top, b->width = 1200, b->height = 600;
    b->objectFlags |= kUIOVisible;
    b->fill = fill;
    return b;
  }
  // The pixels of a colour in a rectangle of a picture.
  static long count(const Picture& p, const RECT& r, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    long n = 0;
    for (int y = r.top; y < r.bottom && y < p.height; ++y)
      for (int x = r.left; x < r.right && x < p.width; ++x) {
        const std::size_t at = (std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 3;
        n += p.rgb[at] == red && p.rgb[at + 1] == green && p.rgb[at + 2] == blue;
      }
    return n;
  }
  // A rectangle of the form in twips as pixels of the frame (its client area begins at 9, 93).
  static RECT at(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    return RECT{9 + left / 15 + 2, 93 + top / 15 + 2, 9 + (left + width) / 15 - 2, 93 + (top + height) / 15 - 2};
  }
};

TEST_F(ScriptOnTheDesktop, AButtonSetsAValueCopiesAColourMovesAndLocatesAndThePictureShowsIt) {
  Orders("ORDERS.DB", 3);
  Lines("LINES.DB", 3, 2);
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RESULTS.DB",
                                              {testsupport::ZqeField("Item", ZQE_FLD_ALPHA, 20),
                                               testsupport::ZqeField("Answer", ZQE_FLD_ALPHA, 40)},
                                              {{"", {1}}}));
  const OrdersForm form = ordersForm();
  ASSERT_TRUE(form.document);
  UIManager* d = form.document;
  UIObject* page = form.page;
  field(page, "Customer", FMrecord(d)->dataModel, 2, kFTAlpha, 200);
  auto* spare = FFfield(add(page, "Field", "Spare"));
  spare->left = 200, spare->top = 700, spare->width = 2400, spare->height = 300;
  spare->objectFlags |= kUIOVisible;
  spare->frame = FormFrame{0, 0, 15};
  box(page, "Box1", 200, RGB(0, 255, 0));
  box(page, "Box2", 1000, RGB(255, 0, 0));
  UIObject* button = add(page, "Button", "Go");
  button->left = 200, button->top = 1800, button->width = 1400, button->height = 400;
  button->objectFlags |= kUIOVisible;
  const std::string source =
      "method pushButton(var eventInfo Event)\r\n"
      "  var tc TCursor moved, found, shown String endVar\r\n"
      "  Spare.Value = 5\r\n"
      "  Box1.Color = Box2.Color\r\n"
      "  moved = String(Customer.nextRecord()) + \" \" + Customer.Value\r\n"
      "  found = String(Customer.locate(\"Name\", \"O3\")) + \" \" + Customer.Value\r\n"
      "  shown = String(Spare.Value) + \" \" + String(Box1.Color = Box2.Color)\r\n"
      "  if tc.open(" + literal(Path("RESULTS.DB")) + ") then\r\n"
      "    tc.edit()\r\n"
      "    tc.insertRecord() tc.Item = \"1 written\" tc.Answer = shown tc.postRecord()\r\n"
      "    tc.insertRecord() tc.Item = \"2 nextRecord\" tc.Answer = moved tc.postRecord()\r\n"
      "    tc.insertRecord() tc.Item = \"3 locate\" tc.Answer = found tc.postRecord()\r\n"
      "    tc.endEdit()\r\n"
      "    tc.close()\r\n"
      "  endIf\r\n"
      "endMethod\r\n";
  ASSERT_EQ(0, dsvtNewSource(button, kEvPushButton, "pushButton", source.c_str()));
  const std::string name = saveAndClose(d, "SCRIPTFORM");
  ASSERT_FALSE(name.empty());
  ASSERT_TRUE(readsBackAndRuns(name + ".fsl"));

  xdesk_fixture::Started started;
  startOnDisplay(181, 270, name + ".fsl", started);
  if (HasFatalFailure()) return;
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png));
  const RECT box1 = at(3000, 200, 1200, 600), spareBox = at(200, 700, 2400, 300);
  const Picture before = settledShot(started.xid, png.width, png.height);
  const long area = (box1.right - box1.left) * (box1.bottom - box1.top);
  EXPECT_GT(count(before, box1, 0, 255, 0), area / 2) << "Box1 starts green";
  EXPECT_EQ(0, count(before, box1, 255, 0, 0));

  click(started.xid, 9 + 200 / 15 + 30, 93 + 1800 / 15 + 10);
  const std::vector<std::string> answers = rowsOnceThere("RESULTS.DB", "AA", 3);
  EXPECT_EQ((std::vector<std::string>{"1 written|5 True", "2 nextRecord|True O2", "3 locate|True O3"}), answers)
      << readText(started.errors);
  // The picture shows Box1 in Box2's red and the value written into Spare.
  Picture after;
  for (int tries = 0; tries < 50; ++tries) {
    after = shot(started.xid, png.width, png.height);
    if (count(after, box1, 255, 0, 0) > area / 2 && differing(after, before, spareBox)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GT(count(after, box1, 255, 0, 0), area / 2) << "Box1 took Box2's colour";
  EXPECT_EQ(0, count(after, box1, 0, 255, 0));
  EXPECT_NE(0, differing(after, before, spareBox)) << "Spare shows its new value";
  EXPECT_GT(ink(after, spareBox), 10) << "a value drawn in Spare";
  endDesktop();
}

}  // namespace uiobject_x11_test
