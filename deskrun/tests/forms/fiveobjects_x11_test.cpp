// One form holding the five kinds of held object together, run by the desktop program under a
// virtual X server: a list box and a trackbar (native controls), an OLE document and an ActiveX
// control whose servers are not here, and an OLE field over a table holding a stored object. The
// controls and the pictures show in the form's window; a double click on the list box and a drag
// of the trackbar's thumb run the objects' script methods for those events; a button's method
// writes the running form as text and saves a copy of the form from the desktop, whose OLE
// document and control come out byte for byte and which saves again unchanged; the table's
// object is kept.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "layoutrt/field.h"
#include "layoutrt/shapes.h"
#include "nativectl.h"
#include "objsvc/ole2store.h"
#include "oleobj.h"
#include "olefixture.h"
#include "xdeskfixture.h"

namespace fiveobjects_x11_test {

using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

// A class id that no server serves here.
constexpr CLSID kNoServer = {0x5A1D3C70, 0x9E21, 0x4B7A, {0x8C, 0x11, 0x2F, 0x63, 0xD4, 0x0E, 0x7B, 0x19}};

// The bytes of a host file (empty when it cannot be read).
std::vector<char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FiveObjectsFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // What the OLE objects of a saved form hold, in the page's order, as each writes it: a native
  // control its class name and stored settings, any other object its kind, class id, stored
  // object and cached picture (nothing when the form cannot be read).
  std::vector<std::vector<std::uint8_t>> heldBytes(const std::string& file) {
    std::vector<std::vector<std::uint8_t>> out;
    UIManager* d = CreateDesignManager(desk->window(), file.c_str(), 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(d) << file << ": " << lastMessage();
    if (!d) return out;
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next) {
      if (!layoutrt::isOle(o)) continue;
      const layoutrt::FormOle* x = layoutrt::asOle(o);
      BIOMEMSOURCE src{nullptr};
      BIOSTRUCT* s = nullptr;
      if (bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY) != 0) continue;
      if (x->held->native) {
        bioWrite(s, x->held->native->className(), LONG(std::strlen(x->held->native->className())));
        EXPECT_EQ(0, x->held->native->save(s));
      } else {
        bioWrite(s, &x->kind, sizeof x->kind);
        bioWrite(s, x->identity, sizeof x->identity);
        EXPECT_EQ(1, SaveOLE2(x->held->pending, s));
        if (!x->held->picture.empty()) bioWrite(s, x->held->picture.data(), LONG(x->held->picture.size()));
      }
      const LONG size = bioGetPosition(s);
      HGLOBAL memory = nullptr;
      bioClose(s, &memory);
      std::vector<std::uint8_t> bytes(std::size_t(size > 0 ? size : 0));
      if (memory && size > 0) std::memcpy(bytes.data(), GlobalLock(memory), bytes.size()), GlobalUnlock(memory);
      if (memory) GlobalFree(memory);
      out.push_back(std::move(bytes));
    }
    FMcloseAllTables(d);
    UIOdestroy(d);
    return out;
  }
  // The source of a method (its first line given) that appends an event's id, its argument and
  // its name to EVENTS.DB.
  std::string eventMethod(const std::string& header, int event, const std::string& argument, const char* name) {
    return appendRowMethod(header, "EVENTS.DB",
                           {{"Code", std::to_string(event)}, {"Arg", argument}, {"Name", std::string("\"") + name + "\""}});
  }
  // An OLE object of the page at twips (left, top), width by height, shown.
  UIObject* oleAt(UIObject* page, const char* name, std::int32_t left, std::int32_t top, std::int32_t width,
                  std::int32_t height) {
    UIObject* o = add(page, "OLE", name);
    o->left = left, o->top = top, o->width = width, o->height = height;
    o->objectFlags |= kUIOVisible;
    return o;
  }
  // The pixels of one colour in a rectangle of a picture.
  static long colourIn(const Picture& p, const RECT& r, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    long n = 0;
    for (int y = std::max<int>(0, r.top); y < r.bottom && y < p.height; ++y)
      for (int x = std::max<int>(0, r.left); x < r.right && x < p.width; ++x) {
        const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
        if (q[0] == red && q[1] == green && q[2] == blue) ++n;
      }
    return n;
  }
  // A box of the form in twips as pixels of the frame (the client area at 9, 93).
  static RECT at(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    return RECT{9 + left / 15, 93 + top / 15, 9 + (left + width) / 15, 93 + (top + height) / 15};
  }
};

TEST_F(FiveObjectsFromTheDesktop, TheControlsAndPicturesShowTheirEventsRunMethodsAndTheFormWritesAndSavesWhole) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "DOCS.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                               testsupport::ZqeField("Doc", ZQE_FLD_BLOB, 0, ZQE_SUB_OLE)},
                                              {{"", {1}}}, {{"1", "Five"}}));
  // The table's object presents a green picture.
  ASSERT_TRUE(oletest::putFirstRecordObject(db, Path("DOCS.DB").c_str(), 3,
                                            oletest::storedObject(oletest::solidDib(0, 255, 0, 16), "Sheet.Chart.3",
                                                                  1000, -1000)));
  const std::vector<std::uint8_t> tableObject = oletest::firstRecordBlob(db, Path("DOCS.DB").c_str(), 3);
  ASSERT_GT(tableObject.size(), 250u);
  // The events the methods see, in the order they ran (the table has no key).
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "EVENTS.DB",
                                              {testsupport::ZqeField("Code", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Arg", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                              {}));

  UIManager* d = newDocumentOver(1, "DOCS.DB");
  ASSERT_TRUE(d);
  FormMgr* f = FMrecord(d);
  UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
  if (!page) page = add(d, "Page", "Page1");
  // The OLE field at 200, 300 (2400 square), the record's Id and Name under it.
  FormField* doc = field(page, "Doc", f->dataModel, 3, kFTBlob, 300);
  doc->width = 2400, doc->height = 2400;
  ASSERT_EQ(0, FFsetDisplayType(doc, kFDOle));
  field(page, "Id", f->dataModel, 1, kFTLong, 2900)->width = 1200;
  FormField* name = field(page, "Name", f->dataModel, 2, kFTAlpha, 2900);
  name->left = 3000, name->width = 1800;
  // A trackbar and a list box under it.
  UIObject* track = oleAt(page, "Track1", 3000, 300, 3000, 600);
  ASSERT_EQ(1, FMoleSetNativeClass(track, "msctls_trackbar32"));
  UIObject* list = oleAt(page, "List1", 3000, 1200, 1800, 1200);
  ASSERT_EQ(1, FMoleSetNativeClass(list, "listbox"));
  // An OLE document (red) without its server: its stored object and no cached picture, so that
  // the desktop's bridge shows the picture the object presents.
  UIObject* document = oleAt(page, "Doc1", 6600, 300, 1500, 1500);
  const std::vector<std::uint8_t> documentBytes =
      oletest::storedObject(oletest::solidDib(255, 0, 0, 16), "Sheet.Chart.3", 1000, -1000);
  OLE2STORAGE* stored = oletest::storageOf(documentBytes);
  ASSERT_NE(nullptr, stored);
  ASSERT_EQ(0, OLE2attachObject(document, stored, 0));
  // An ActiveX control of a class no server serves here: its stored bytes and its cached picture
  // (blue).
  UIObject* control = oleAt(page, "Gauge1", 6600, 2100, 1500, 1500);
  {
    layoutrt::FormOle* x = layoutrt::asOle(control);
    x->kind = layoutrt::kOleKindControl;
    x->oleState |= layoutrt::kOleStControl;
    std::memcpy(x->identity, &kNoServer, sizeof kNoServer);
    x->held->pending = oletest::storageOf(oletest::storedObject(oletest::solidDib(0, 0, 128, 4), "Gauge.Control.2"));
    ASSERT_NE(nullptr, x->held->pending);
    x->held->picture = oletest::solidDib(0, 0, 255, 16);
  }
  // The methods: the list box's double click (700), the trackbar's thumb tracked (807, with its
  // position) and changed (809); a button that writes the running form as text and saves a copy
  // of the form through the desktop.
  std::uint32_t id = 0;
  ASSERT_EQ(0, dsvtReserveName(list, "DoubleClick", &id));
  ASSERT_EQ(0, dsvtNewSource(list, id, "DoubleClick", eventMethod("method DoubleClick()", 700, "0", "DoubleClick").c_str()));
  ASSERT_EQ(0, dsvtReserveName(track, "ThumbTrack", &id));
  ASSERT_EQ(0, dsvtNewSource(track, id, "ThumbTrack",
                             eventMethod("method ThumbTrack(newPos LongInt)", 807, "newPos", "ThumbTrack").c_str()));
  ASSERT_EQ(0, dsvtReserveName(track, "Changed", &id));
  ASSERT_EQ(0, dsvtNewSource(track, id, "Changed", eventMethod("method Changed()", 809, "0", "Changed").c_str()));
  UIObject* button = add(page, "Button", "Go");
  button->left = 200, button->top = 3500, button->width = 1400, button->height = 400;
  button->objectFlags |= kUIOVisible;
  const std::string go =
      "method pushButton(var eventInfo Event)\r\n"
      "  var f Form g Form tc TCursor loaded, written Logical endVar\r\n"
      "  if f.attach() then f.writeText(" + literal(Path("FIVE.TXT")) + ") endIf\r\n"
      "  written = False\r\n"
      "  loaded = g.load(" + literal(Path("FIVECOPY.FSL")) + ")\r\n"
      "  if loaded then\r\n"
      "    written = g.save(" + literal(Path("FIVESAVED.FSL")) + ")\r\n"
      "    g.close()\r\n"
      "  endIf\r\n"
      "  if tc.open(" + literal(Path("EVENTS.DB")) + ") then\r\n"
      "    tc.edit() tc.insertRecord() tc.Code = 1 tc.Arg = 0\r\n"
      "    tc.Name = String(loaded) + \" \" + String(written)\r\n"
      "    tc.postRecord() tc.endEdit() tc.close()\r\n"
      "  endIf\r\n"
      "endMethod\r\n";
  ASSERT_EQ(0, dsvtNewSource(button, kEvPushButton, "pushButton", go.c_str()));
  const std::string saved = saveAndClose(d, "FIVEFORM");
  ASSERT_FALSE(saved.empty());
  const std::string formFile = hostRoot + "/work/FIVEFORM.fsl";
  const std::vector<char> original = fileBytes(formFile);
  ASSERT_FALSE(original.empty());
  {
    // Read back and run here first: the five come back with what they hold.
    UIManager* again = readBackAndRun(saved + ".fsl");
    ASSERT_TRUE(again);
    int kinds[4] = {};
      UIObject* pg = static_cast<UIContainer*>(static_cast<UIObject*>(again))->first;
    for (UIObject* o = pg ? static_cast<UIContainer*>(pg)->first : nullptr; o; o = o->next) {
      if (!layoutrt::isOle(o)) continue;
      const layoutrt::FormOle* x = layoutrt::asOle(o);
      if (x->held->native) ++kinds[1];
      if (x->kind == layoutrt::kOleKindControl && x->held->pending && !x->held->picture.empty()) ++kinds[0];
      if (x->kind == layoutrt::kOleKindDocument && x->held->pending) ++kinds[3];
    }
    EXPECT_EQ(1, kinds[0]) << "the ActiveX control with its bytes and its cached picture";
    EXPECT_EQ(2, kinds[1]) << "the list box and the trackbar";
    EXPECT_EQ(1, kinds[3]) << "the OLE document with its storage";
    FMcloseAllTables(again);
    UIOdestroy(again);
  }
  ASSERT_EQ(0, system(("cp '" + formFile + "' '" + hostRoot + "/work/FIVECOPY.FSL'").c_str()));

  xdesk_fixture::Started started;
  startOnDisplay(191, 280, saved + ".fsl", started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png));
  const RECT trackBox = at(3000, 300, 3000, 600), listBox = at(3000, 1200, 1800, 1200);
  const RECT fieldBox = at(200, 300, 2400, 2400), documentBox = at(6600, 300, 1500, 1500),
             controlBox = at(6600, 2100, 1500, 1500);
  // Everything drawn once the display has caught up with the program.
  auto shown = [&](const Picture& p) {
    return ink(p, trackBox) > 20 && ink(p, RECT{listBox.left - 2, listBox.top - 2, listBox.right + 2,
                                               listBox.bottom + 2}) > 300 &&
           colourIn(p, fieldBox, 0, 255, 0) >= 200 && colourIn(p, documentBox, 255, 0, 0) >= 200 &&
           colourIn(p, controlBox, 0, 0, 255) >= 200;
  };
  Picture screen;
  for (int tries = 0; tries < 100; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    screen = shot(xid, png.width, png.height);
    if (shown(screen)) break;
  }
  EXPECT_GT(ink(screen, trackBox), 20) << "the trackbar " << readText(started.errors);
  EXPECT_GT(ink(screen, RECT{listBox.left - 2, listBox.top - 2, listBox.right + 2, listBox.bottom + 2}), 300)
      << "the list box";
  EXPECT_GE(colourIn(screen, fieldBox, 0, 255, 0), 200) << "the table's object in the OLE field";
  EXPECT_GE(colourIn(screen, documentBox, 255, 0, 0), 200) << "the OLE document's picture";
  EXPECT_GE(colourIn(screen, controlBox, 0, 0, 255), 200) << "the ActiveX control's cached picture";
  EXPECT_EQ(0, colourIn(screen, controlBox, 0, 0, 128)) << "the control's own stored picture is not what shows";
  savePng(screen, "fiveobjects");

  // A double click in the list box runs its DoubleClick method.
  doubleClick(xid, (listBox.left + listBox.right) / 2, (listBox.top + listBox.bottom) / 2);
  std::vector<std::string> events = rowsOnceThere("EVENTS.DB", "LLA", 1);
  ASSERT_EQ(std::vector<std::string>{"700|0|DoubleClick"}, events) << readText(started.errors);

  // The thumb (at the channel's left end, 8 pixels in, its middle 12 down) dragged to the right:
  // each move runs ThumbTrack with the thumb's position, then Changed.
  drag(xid, trackBox.left + 8, trackBox.top + 12, trackBox.left + 108, trackBox.top + 12);
  events = rowsOnceThere("EVENTS.DB", "LLA", 9);
  ASSERT_GE(events.size(), 9u) << readText(started.errors);
  int tracked = 0;
  std::int32_t last = 0;
  for (std::size_t i = 1; i < events.size(); ++i) {
    if (events[i].rfind("807|", 0) != 0) continue;
    ++tracked;
    const std::int32_t position = std::atoi(events[i].c_str() + 4);
    EXPECT_GT(position, last) << "the thumb moves right: " << events[i];
    last = position;
    ASSERT_LT(i + 1, events.size());
    EXPECT_EQ("809|0|Changed", events[i + 1]) << "Changed follows each ThumbTrack";
  }
  EXPECT_EQ(4, tracked) << "one ThumbTrack for each of the drag's four moves";
  EXPECT_EQ(0u, events[1].rfind("807|", 0)) << "the drag's first event is ThumbTrack";

  // The button writes the running form as text and saves the form's copy through the desktop.
  click(xid, 9 + 200 / 15 + 30, 93 + 3500 / 15 + 10);
  std::string text;
  for (int tries = 0; tries < 100 && fileBytes(hostRoot + "/work/FIVESAVED.fsl").empty(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  text = readText(hostRoot + "/work/FIVE.TXT");
  events = rowsOnceThere("EVENTS.DB", "LLA", events.size() + 1);
  EXPECT_EQ("1|0|True True", events.back()) << "the copy loaded and saved";
  const std::size_t one = text.find('1'), five = text.find("Five");
  ASSERT_NE(std::string::npos, one) << "the record's Id: " << text << readText(started.errors);
  ASSERT_NE(std::string::npos, five) << text;
  EXPECT_LT(one, five);
  EXPECT_EQ(std::string::npos, text.substr(one, five - one).find('\n')) << "Id and Name on one line: " << text;
  endDesktop();
  EXPECT_EQ(original, fileBytes(formFile)) << "the form the desktop ran is as it was";
  EXPECT_EQ(tableObject, oletest::firstRecordBlob(db, Path("DOCS.DB").c_str(), 3)) << "the table's object byte for byte";
  // The copy the desktop saved holds the OLE document and the control as the form did, byte for
  // byte; the native controls' stored forms now carry their windows' places and settings. Read
  // back and saved again here, the copy gives all four back byte for byte.
  const std::vector<std::vector<std::uint8_t>> before = heldBytes(saved + ".fsl"),
                                               after = heldBytes(work + "\\FIVESAVED.fsl");
  ASSERT_EQ(4u, before.size()) << "the trackbar, the list box, the OLE document and the control";
  ASSERT_EQ(4u, after.size());
  EXPECT_EQ(before[2], after[2]) << "the OLE document";
  EXPECT_EQ(before[3], after[3]) << "the ActiveX control";
  UIManager* copy = CreateDesignManager(desk->window(), (work + "\\FIVESAVED.fsl").c_str(), 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(copy) << lastMessage();
  docs.push_back(copy);
  static_cast<FormDocument*>(static_cast<UIObject*>(copy))->session = session;
  ASSERT_FALSE(saveAndClose(copy, "FIVEAGAIN").empty());
  EXPECT_EQ(after, heldBytes(work + "\\FIVEAGAIN.fsl")) << "the desktop's copy saved again";
}

}  // namespace fiveobjects_x11_test
