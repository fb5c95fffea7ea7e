// The desktop program under a virtual X server, given a form over 100 000 orders whose table
// frame shows five of them at a time: the frame's rows show, PgDn brings the next five and the
// status line says where the table is; the X server's picture is kept as a PNG.
#include <X11/keysym.h>

#include <string>

#include "layoutrt/records.h"
#include "xdeskfixture.h"

namespace recordframe_x11_test {
using namespace data_test;

using xdesk_fixture::readText;

constexpr int kOrders = 100000;

class FrameOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name) {
    UIObject* o = add(parent, cls, name);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  // The orders and a saved form whose frame of five rows shows each order's Id and Name; its
  // path without the extension.
  std::string saveFrameForm() {
    Orders("ORDERS.DB", kOrders);
    Lines("LINES.DB", 1, 1);
    const OrdersForm form = ordersForm();
    EXPECT_TRUE(form.document);
    if (!form.document) return {};
    auto* t = static_cast<FormTable*>(placeAt(form.page, "TableFrame", {200, 200, 5200, 1700}, "Frame"));
    EXPECT_EQ(0, FormTableInsertColumns(t, 1, 2, 2000));
    auto* row = static_cast<FormRecord*>(placeAt(t, "Record", {0, 0, 5000, 300}, "Row"));
    row->recordFlags |= kFRTableRow;
    row->link = form.orders;
    t->rowRecord = row;
    for (FormField* f : {field(row, "Id", form.orders, 1, kFTLong, 0), field(row, "Name", form.orders, 2, kFTAlpha, 0)})
      f->width = 1800;
    row->first->left = 105;
    row->first->next->left = 2210;
    const std::string name = work + "\\FRAMEFORM";
    FMsetDocumentPath(form.document, name.c_str(), name.c_str());
    EXPECT_EQ(1, SaveDesign(form.document, 1)) << lastMessage();
    for (UIManager* doc : docs) FMcloseAllTables(doc);
    for (UIManager* doc : docs) UIOdestroy(doc);
    docs.clear();
    return name;
  }

};

TEST_F(FrameOnTheDesktop, PgDnOverAFrameOfAHundredThousandOrdersBringsTheNextFive) {
  const std::string name = saveFrameForm();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(181, 270, name + ".fsl", started);
  if (HasFatalFailure()) return;
  // A click into the first row's Name field (twips 2500, 350 of the form, whose client area
  // begins at 9, 93 of the frame) gives the form the focus; PgDn brings the next five orders.
  click(started.xid, 9 + 2500 / 15, 93 + 350 / 15);
  EXPECT_NE(std::string::npos, statusSaying(started.folder, "1 of 100000").find("1 of 100000"));
  key(started.xid, XK_Next);
  const std::string last = statusSaying(started.folder, "6 of 100000");
  EXPECT_NE(std::string::npos, last.find("6 of 100000"))
      << readText(started.folder + "/status.txt") << "\n" << readText(started.errors);
  const xdesk_fixture::Picture after = settledShot(started.xid, started.width, started.height);
  ASSERT_FALSE(after.rgb.empty());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = unsigned(started.width), image.height = unsigned(started.height);
  image.format = PNG_FORMAT_RGB;
  const char* out = std::getenv("VR_TEST_OUTPUT");
  const std::string png = std::string(out ? out : ".") + "/form_tableframe_desktop.png";
  EXPECT_TRUE(png_image_write_to_file(&image, png.c_str(), 0, after.rgb.data(), 0, nullptr)) << png;
  endDesktop();
}
}  // namespace recordframe_x11_test
