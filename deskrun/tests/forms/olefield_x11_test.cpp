// A form with an OLE field over a table whose record holds a stored object of a class without
// a server here, saved and run by the desktop program under a virtual X server: the object's
// picture shows in the field, and the table's object is as it was when the desktop has gone.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/field.h"
#include "objsvc/ole2store.h"
#include "vrplat/lebytes.h"
#include "olefixture.h"
#include "xdeskfixture.h"

namespace olefield_x11_test {

using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

// An embedded object presented by a picture of 16 x 16 red pixels.
std::vector<std::uint8_t> storedObject() {
  return oletest::storedObject(oletest::solidDib(255, 0, 0, 16), "Sheet.Chart.3", 1000, -1000);
}


class OleFieldFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // The OLE BLOB of the table's first record, as bytes.
  std::vector<std::uint8_t> firstBlob() { return oletest::firstRecordBlob(db, Path("DOCS.DB").c_str(), 2); }
};

TEST_F(OleFieldFromTheDesktop, AStoredObjectShowsItsPictureAndTheTableKeepsIt) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "DOCS.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Doc", ZQE_FLD_BLOB, 0, ZQE_SUB_OLE)},
                                              {{"", {1}}}, {{"1"}}));
  ASSERT_TRUE(oletest::putFirstRecordObject(db, Path("DOCS.DB").c_str(), 2, storedObject()));
  const std::vector<std::uint8_t> before = firstBlob();
  ASSERT_GT(before.size(), 250u);

  UIManager* d = newDocumentOver(1, "DOCS.DB");
  ASSERT_TRUE(d);
  FormMgr* f = FMrecord(d);
  UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
  if (!page) page = add(d, "Page", "Page1");
  FormField* doc = field(page, "Doc", f->dataModel, 2, kFTBlob, 300);
  doc->width = 2400, doc->height = 2400;
  ASSERT_EQ(0, FFsetDisplayType(doc, kFDOle));
  const std::string name = saveAndClose(d, "DOCFORM");
  ASSERT_FALSE(name.empty());
  {
    // Read back and run here first: the field shows the object's picture.
    UIManager* again = readBackAndRun(name + ".fsl");
    ASSERT_TRUE(again);
    UIObject* pg = static_cast<UIContainer*>(static_cast<UIObject*>(again))->first;
    UIObject* loaded = pg ? static_cast<UIContainer*>(pg)->first : nullptr;
    ASSERT_NE(nullptr, loaded);
    const long red = oletest::pixelsOf(again, loaded, RGB(255, 0, 0));
    EXPECT_GE(red, 200) << "the picture in this process";
    FMcloseAllTables(again);
    UIOdestroy(again);
  }

  xdesk_fixture::Started started;
  startOnDisplay(471, 520, name + ".fsl", started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png));
  // The field's inner box at twips 200, 300 of the form (the client area at 9, 93 of the frame).
  auto redIn = [&](const Picture& p) {
    long red = 0;
    for (int y = 93 + 300 / 15; y < 93 + 2700 / 15 && y < p.height; ++y)
      for (int x = 9 + 200 / 15; x < 9 + 2600 / 15 && x < p.width; ++x) {
        const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
        if (q[0] == 255 && q[1] == 0 && q[2] == 0) ++red;
      }
    return red;
  };
  Picture screen;
  long red = 0;
  for (int tries = 0; tries < 100 && red < 200; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    screen = shot(xid, png.width, png.height);
    red = redIn(screen);
  }
  EXPECT_GE(red, 200) << "the stored object's picture in the field on the X display " << readText(started.errors);
  endDesktop();
  EXPECT_EQ(before, firstBlob()) << "the table's object byte for byte";
}

}  // namespace olefield_x11_test
