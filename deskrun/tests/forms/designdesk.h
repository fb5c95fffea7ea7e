// The designer's desktop under a virtual X server: the windows found by their titles, a saved
// form opened through File|Open|Form (in design, or viewed) and closed saving; and a saved form
// over the orders with two fields, the expert of documents registered, and the saved field read
// back.
#pragma once
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "layoutrt/field.h"
#include "richtext/richtext.h"
#include "xdeskfixture.h"

namespace designdesk {

class DesignDeskTest : public xdesk_fixture::DesktopOnXTest {
 protected:
  ::Window waitFor(const std::string& title, int seconds = 60) {
    ::Window found = 0;
    for (int tries = 0; tries < seconds * 20 && !found; ++tries) {
      found = findWindow(title);
      if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return found;
  }
  // A key with Alt held, as a dialog's mnemonics take it.
  void alt(::Window xid, KeySym symbol) {
    press(xid, XK_Alt_L, true, 0);
    key(xid, symbol, Mod1Mask);
    press(xid, XK_Alt_L, false, Mod1Mask);
  }
  ::Window dialogTitled(const std::string& title) {
    const ::Window w = waitFor(title, 30);
    if (w) settle(w);
    return w;
  }
  void waitGone(const std::string& title) {
    for (int tries = 0; tries < 200 && findWindow(title); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A button of the floating Design Object bar (its 14 tools in one row): its centre.
  POINT toolButton(::Window tools, int tool) {
    XWindowAttributes a{};
    if (!tools || !XGetWindowAttributes(display, tools, &a)) return POINT{0, 0};
    const int border = (a.width - (4 + 23 * 14)) / 2, caption = a.height - border - 26;
    return POINT{border + 2 + 23 * tool + 11, caption + (a.height - caption - border) / 2};
  }
  // The tool chosen on the floating bar and its object dragged over the rectangle of the frame
  // (the first click on the frame's caption brings it back to the front).
  void placeByDragging(::Window frame, ::Window tools, int tool, const RECT& r, int width) {
    const POINT b = toolButton(tools, tool);
    click(tools, b.x, b.y);
    click(frame, width / 2, 8);
    drag(frame, r.left, r.top, r.right, r.bottom);
  }
  // The right button on the object, and the menu's item chosen by its mnemonic.
  void menuItem(::Window frame, POINT at, KeySym mnemonic, const char* png, int width, int height) {
    const xdesk_fixture::Picture before = settledShot(frame, width, height);
    click(frame, at.x, at.y, Button3);
    const RECT under{at.x + 4, at.y + 4, at.x + 90, at.y + 90};
    keptChangedShot(frame, width, height, before, under, png);
    key(frame, mnemonic);
  }
  // The titles of the top-level windows, for messages.
  std::string shown() {
    ::Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    std::string out;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
      const std::string t = titleOf(children[i]);
      if (!t.empty()) out += "[" + t + "] ";
    }
    if (children) XFree(children);
    return out;
  }
  // File|Open|Form, the name typed and the design chosen.
  void openInDesign(::Window frame, const std::string& file) { openForm(frame, file, XK_e); }
  // File|Open|Form, the name typed and the way of opening chosen by its key (e the design, v
  // the form viewed).
  void openForm(::Window frame, const std::string& file, KeySym way) {
    key(frame, XK_Alt_L);
    key(frame, XK_f, Mod1Mask);
    key(frame, XK_Right);
    key(frame, XK_Return);
    const ::Window dialog = waitFor("Open Form", 30);
    ASSERT_NE(0u, dialog) << shown();
    settle(dialog);
    press(dialog, XK_Alt_L, true, 0);
    key(dialog, XK_n, Mod1Mask);
    press(dialog, XK_Alt_L, false, Mod1Mask);
    typeText(dialog, file);
    press(dialog, XK_Alt_L, true, 0);
    key(dialog, way, Mod1Mask);
    press(dialog, XK_Alt_L, false, Mod1Mask);
    key(dialog, XK_Return);
  }
  // File|Open|Form in design as openInDesign, and the frame's title once it names the design
  // (`wanted`); the test stops when it does not, saying what the program wrote to `errors`.
  void openDesigning(::Window frame, const std::string& file, const std::string& wanted, const std::string& errors) {
    openInDesign(frame, file);
    if (HasFatalFailure()) return;
    ASSERT_EQ(wanted, titleSaying(frame, wanted)) << shown() << xdesk_fixture::readText(errors);
  }
  // Ctrl+F4 closes the design window; its save query is answered Yes, and the frame's title
  // then names the desktop alone.
  void closeSaving(::Window frame) {
    press(frame, XK_Control_L, true, 0);
    key(frame, XK_F4, ControlMask);
    press(frame, XK_Control_L, false, ControlMask);
    const ::Window query = waitFor("Vandrel", 30);
    ASSERT_NE(0u, query) << shown();
    settle(query);
    key(query, XK_Return);
    EXPECT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << "the design window closed";
  }
  // Tools|Customize (the fourth entry of the Tools menu): the sheet, which opens on its
  // Commands page, or 0.
  ::Window openCustomize(::Window frame) {
    key(frame, XK_Alt_L);
    key(frame, XK_t, Mod1Mask);
    for (int i = 0; i < 3; ++i) key(frame, XK_Down);
    key(frame, XK_Return);
    const ::Window sheet = waitFor("Customize", 30);
    if (sheet) settle(sheet);
    return sheet;
  }
  // Tools|Customize by its mnemonic (the Tools menu of an empty desktop holds more entries
  // than a form's): the sheet, or 0.
  ::Window customizeByMnemonic(::Window frame) {
    key(frame, XK_Alt_L);
    key(frame, XK_t, Mod1Mask);
    key(frame, XK_c);
    const ::Window sheet = waitFor("Customize", 30);
    if (sheet) settle(sheet);
    return sheet;
  }
  bool shownOnDisplay(::Window xid) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display, xid, &a) && a.map_state == IsViewable;
  }
  // The command whose name begins with `name`, chosen in the sheet's list by typing it, dragged
  // from its highlighted row to a point of the frame's picture; the sheet's picture is kept as
  // the PNG `png`.
  void dragCommand(::Window frame, ::Window sheet, const std::string& name, POINT to, const std::string& png) {
    for (char c : name) {
      const bool upper = c >= 'A' && c <= 'Z';
      const KeySym symbol = c == ' ' ? XK_space : XStringToKeysym(std::string(1, char(upper ? c - 'A' + 'a' : c)).c_str());
      key(sheet, symbol, upper ? ShiftMask : 0);
    }
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display, sheet, &a));
    const xdesk_fixture::Picture listed = settledShot(sheet, a.width, a.height);
    EXPECT_TRUE(savePng(listed, png.c_str()));
    // The highlighted row: navy across the list's left part.
    const int column = 60;
    int first = -1, last = -1;
    for (int y = 0; y < listed.height; ++y) {
      const std::uint8_t* p = &listed.rgb[(std::size_t(y) * listed.width + column) * 3];
      if (p[0] < 48 && p[1] < 48 && p[2] > 96) {
        if (first < 0) first = y;
        last = y;
      }
    }
    ASSERT_GE(first, 0) << name << " is not highlighted";
    int sheetX = 0, sheetY = 0;
    ::Window child = 0;
    ASSERT_TRUE(XTranslateCoordinates(display, sheet, frame, 0, 0, &sheetX, &sheetY, &child));
    drag(sheet, column, (first + last) / 2, to.x - sheetX, to.y - sheetY);
    // The list's type-ahead starts again a second after its last key (the program's own clock,
    // which no idle answer speaks for).
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  }
  // The sheet closed with OK (its button left of Cancel at its bottom right): whether it went.
  bool closeSheetWithOk(::Window sheet) {
    XWindowAttributes size{};
    if (!XGetWindowAttributes(display, sheet, &size)) return false;
    click(sheet, size.width - 140, size.height - 25);
    for (int tries = 0; tries < 100 && shownOnDisplay(sheet); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return !shownOnDisplay(sheet);
  }
  // The frame's title once it says what is wanted (or after 30 seconds).
  std::string titleSaying(::Window frame, const std::string& wanted) {
    std::string title;
    for (int tries = 0; tries < 600 && title != wanted; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      title = titleOf(frame);
    }
    return title;
  }
};

}  // namespace designdesk

namespace designdesk_fixture {
using namespace data_test;

using xdesk_fixture::Picture;
using xdesk_fixture::readText;

constexpr char kExpertsKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\09\\Document";

class DesignOnTheDesktop : public designdesk::DesignDeskTest {
 protected:
  // The desktop's saved documents carry the rulers of the rich-text store, which reads them.
  void SetUp() override {
    DesignDeskTest::SetUp();
    if (!IsSkipped()) {
      ASSERT_EQ(0, esStartup());
    }
  }
  void TearDown() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, kExpertsKey);
    if (!IsSkipped()) esShutdown();
    DesignDeskTest::TearDown();
  }
  // File|Open|Report (the second entry of the Open menu) for a new report's design over `table`,
  // chosen by Change table in the table's own file dialog, under the name `name` (both typed in
  // lower case).
  void newReportOver(::Window frame, const std::string& table, const std::string& name) {
    key(frame, XK_Alt_L);
    key(frame, XK_f, Mod1Mask);
    key(frame, XK_Right);
    key(frame, XK_Down);
    key(frame, XK_Return);
    const ::Window dialog = waitFor("Open Report", 30);
    ASSERT_NE(0u, dialog) << shown();
    settle(dialog);
    alt(dialog, XK_e);  // the design
    alt(dialog, XK_c);  // Change table: the table's own file dialog
    const ::Window tables = waitFor("Select File", 30);
    ASSERT_NE(0u, tables) << shown();
    settle(tables);
    alt(tables, XK_n);
    typeText(tables, table);
    key(tables, XK_Return);
    settle(dialog);
    alt(dialog, XK_n);
    typeText(dialog, name);
    key(dialog, XK_Return);
  }
  // A form over the orders with two fields, Name at 1500 x 900 twips of its page and Id at
  // 7500 x 2400; its path.
  std::string saveForm() {
    Orders("ORDERS.DB", 3);
    Lines("LINES.DB", 3, 1);
    const OrdersForm form = ordersForm();
    EXPECT_TRUE(form.document);
    if (!form.document) return {};
    FormField* f = field(form.page, "Name", form.orders, 2, kFTAlpha, 900);
    f->left = 1500;
    field(form.page, "Id", form.orders, 1, kFTLong, 2400)->left = 7500;  // clear of the sheet
    const std::string name = saveAndClose(form.document, "DESIGNED");
    return name.empty() ? name : name + ".fsl";
  }
  // The saved form's field Name as the file holds it: its left and top edges in twips.
  LongPoint savedField(const std::string& file) {
    LongPoint at{-1, -1};
    UIManager* again = readSaved(file, 1);
    EXPECT_TRUE(again) << lastMessage();
    if (!again) return at;
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(again))->first;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next) {
      if (FormField* f = FFfield(o); f && UIOnameText(f) && std::strcmp(UIOnameText(f), "Name") == 0) at = LongPoint{f->left, f->top};
    }
    UIOdestroy(again);
    return at;
  }
  // A script whose run method appends a record to RAN.DB, registered as the expert of documents.
  void registerExpert() {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RAN.DB", {testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 20)}, {}, {}));
    const std::string source =
        "method run(var eventInfo Event)\r\n"
        "  var tc TCursor endVar\r\n"
        "  if tc.open(" + literal(Path("RAN.DB")) + ") then\r\n"
        "    tc.edit()\r\n"
        "    tc.insertRecord()\r\n"
        "    tc.Text = \"expert\"\r\n"
        "    tc.postRecord()\r\n"
        "    tc.endEdit()\r\n"
        "    tc.close()\r\n"
        "  endIf\r\n"
        "endMethod\r\n";
    UIManager* script = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
    ASSERT_TRUE(script);
    EXPECT_EQ(0, dsvtNewSource(script, 25, "run", source.c_str()));
    const std::string path = Path("EXPERT");
    FMsetDocumentPath(script, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(script, 1)) << lastMessage();
    UIOdestroy(script);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kExpertsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                             nullptr));
    const std::string file = path + ".ssl";
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "File Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                                            DWORD(file.size() + 1)));
    RegCloseKey(key);
  }
};

}  // namespace designdesk_fixture
