// The field palette over real tables: the tables of ":WORK:", of an alias with a path and of a
// plain folder and the fields of the chosen one; a browsed server alias losing its backslash;
// a field dropped on a form in design, asking once for a table the data model lacks; the
// palette's place kept in the registry; and "Info..." without its library.
#include <string>
#include <vector>

#include "datafixture.h"
#include "designframe.h"
#include "layoutrt/designwin.h"
#include "layoutrt/display.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldpal.h"
#include "objsvc/propids.h"
#include "treetext.h"
#include "win32/registry.h"

namespace fieldpal_test {

// Must be the key the palette itself writes when it closes. The fixture deletes it before and
// after a test, and the placement test plants an unreadable value in it.
constexpr char kPlacementKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Vndlwin\\Field Palette";

// Drives the palette from outside, by window messages and the FP functions. The helpers ask
// FPwindow() afresh at each call because a test may close and reopen the palette, which gives a
// new window.
class FieldPalette : public data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Gone before a test opens the palette, so the palette starts at its default place and not
    // where an earlier run left it.
    RegDeleteKeyA(HKEY_CURRENT_USER, kPlacementKey);
    Orders("ORDERS.DB", 2);
    Lines("LINES.DB", 1, 1);
  }
  // The order matters: the palette goes before the frame it may be working on, and the key is
  // deleted only after the window is destroyed, so a place stored while closing does not reach the
  // next test.
  void TearDown() override {
    if (FPwindow()) DestroyWindow(FPwindow());
    frame.Close();
    RegDeleteKeyA(HKEY_CURRENT_USER, kPlacementKey);
    DataTest::TearDown();
  }
  // The names in the order the drop-down list shows them, so comparisons also check the sorting.
  // CB_GETLBTEXT is not told the size of the buffer, so a name must fit in 264 bytes with its
  // terminator.
  static std::vector<std::string> tables() {
    HWND combo = GetDlgItem(FPwindow(), kFPTables);
    std::vector<std::string> out;
    for (LRESULT i = 0, n = SendMessageA(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
      char name[264] = {};
      SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(name));
      out.push_back(name);
    }
    return out;
  }
  // Follows TVGN_NEXT from the first root item, so only top-level items are returned; children of
  // an item would not appear.
  static std::vector<std::string> fields() {
    HWND tree = GetDlgItem(FPwindow(), kFPFields);
    std::vector<std::string> out;
    for (HTREEITEM i = TreeView_GetNextItem(tree, nullptr, TVGN_ROOT); i; i = TreeView_GetNextItem(tree, i, TVGN_NEXT))
      out.push_back(layoutrt::TreeItemText(tree, i));
    return out;
  }
  // CB_SELECTSTRING changes the selection without notifying the parent, so the CBN_SELENDOK a
  // user's click would cause is sent by hand; without it the field tree would keep the former
  // table's fields. The match is by prefix and ignores case, and -1 searches from the top of the
  // list.
  static void choose(const char* table) {
    HWND combo = GetDlgItem(FPwindow(), kFPTables);
    SendMessageA(combo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(table));
    SendMessageA(FPwindow(), WM_COMMAND, MAKEWPARAM(kFPTables, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
  }
  // With nothing selected CB_GETCURSEL answers CB_ERR, the text request fails and the zeroed
  // buffer gives an empty string.
  static std::string chosen() {
    HWND combo = GetDlgItem(FPwindow(), kFPTables);
    char name[264] = {};
    SendMessageA(combo, CB_GETLBTEXT, SendMessageA(combo, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(name));
    return name;
  }
  // A form of one page opened in design in a window of an MDI frame of the test's own.
  HWND designWindow() { return frame.Open(desk->window()) ? frame.OpenDesign(desk->window(), session) : nullptr; }
  // The document of a new design window (null when none opened).
  UIManager* designed(HWND* window) {
    *window = designWindow();
    return *window ? DSGNgetFormMgr(*window) : nullptr;
  }
  // The palette open on the working alias with the orders chosen.
  HWND paletteOnOrders() {
    // The folder is set first, then FPresynch fills the list from it, and only then can ORDERS.DB
    // be found and chosen. Null when the palette did not open.
    FPactivate();
    if (!FPwindow()) return nullptr;
    FPsetFolder(":WORK:");
    FPresynch();
    choose("ORDERS.DB");
    return FPwindow();
  }
  designframe::DesignFrame frame;
};

TEST_F(FieldPalette, FoldersSplitIntoAliasAndPathAndABrowsedServerAliasLosesItsBackslash) {
  struct Case {
    const char* folder;
    const char* alias;
    const char* path;
  };
  // ":DATA:sub\dir\" splits at its second colon into "DATA" and "sub\dir\". Without a leading
  // colon the whole text is the path; with a leading colon but no second one both parts are empty.
  // The last alias has 36 characters, too many for the 32 bytes below, so it comes back empty
  // while its path "x" is still given.
  for (const Case& c : {Case{":WORK:", "WORK", ""}, Case{":DATA:sub\\dir\\", "DATA", "sub\\dir\\"},
                        Case{"C:\\tables\\", "", "C:\\tables\\"}, Case{":NOSECOND", "", ""},
                        Case{":ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:x", "", "x"}}) {
    // Filled with "?" so that a part the function leaves unwritten fails the comparison instead of
    // passing as empty.
    char alias[32] = "?", path[260] = "?";
    FPsplitFolder(c.folder, alias, path);
    EXPECT_STREQ(c.alias, alias) << c.folder;
    EXPECT_STREQ(c.path, path) << c.folder;
  }
  // Two kinds of alias for the cases below: only the server one loses the backslash after its
  // second colon. The STANDARD alias and the plain folder must come back exactly as given.
  ASSERT_NE(nullptr, VNMcreateAlias(session, "SRV", "SQLSERVER", "", 0));
  ASSERT_NE(nullptr, VNMaddAlias(session, "LOCAL", "STANDARD", work.c_str()));
  for (auto [given, taken] : {std::pair<const char*, const char*>{":SRV:\\", ":SRV:"}, {":SRV:", ":SRV:"},
                              {":LOCAL:\\", ":LOCAL:\\"}, {"C:\\data\\", "C:\\data\\"}}) {
    // A writable copy, since the function edits the folder in place.
    char folder[257];
    std::snprintf(folder, sizeof folder, "%s", given);
    FPtakeBrowsedFolder(session, folder);
    EXPECT_STREQ(taken, folder) << given;
  }
}

TEST_F(FieldPalette, ItListsTheTablesOfWorkOfAnAliasWithAPathAndOfAPlainFolderAndTheFieldsOfTheChosenOne) {
  EXPECT_FALSE(FPisActive());
  FPactivate();
  ASSERT_TRUE(FPisActive());
  EXPECT_STREQ(":WORK:", FPfolder());  // no framework library reports an application
  // ORDERS.DB was created first in SetUp, so LINES.DB ahead of it shows that the list is sorted
  // and not in order of creation.
  EXPECT_EQ((std::vector<std::string>{"LINES.DB", "ORDERS.DB"}), tables());
  // Opening the palette chooses the first table of the list by itself, and the tree is filled to
  // match.
  EXPECT_EQ("LINES.DB", chosen());
  EXPECT_EQ((std::vector<std::string>{"Line", "Order", "Text"}), fields());
  choose("ORDERS.DB");
  EXPECT_EQ((std::vector<std::string>{"Id", "Name"}), fields());

  // F5 keeps the chosen table.
  SendMessageA(FPwindow(), WM_KEYDOWN, VK_F5, 0);
  // LINES.DB is first in the list, so a refresh that merely started over would show that one here.
  EXPECT_EQ("ORDERS.DB", chosen());

  // An alias and a path below it.
  ASSERT_NE(nullptr, VNMaddAlias(session, "ROOT", "STANDARD", vrplat::DosPathOf(hostRoot).c_str()));
  FPsetFolder(":ROOT:work\\");
  FPresynch();
  EXPECT_EQ((std::vector<std::string>{"LINES.DB", "ORDERS.DB"}), tables());
  // The choice goes by name: ORDERS.DB also exists in the newly listed folder and stays chosen,
  // though FPsetFolder and FPresynch refilled the list.
  EXPECT_EQ("ORDERS.DB", chosen());
  EXPECT_EQ((std::vector<std::string>{"Id", "Name"}), fields());

  // A plain folder.
  FPsetFolder((work + "\\").c_str());
  FPresynch();
  EXPECT_EQ((std::vector<std::string>{"LINES.DB", "ORDERS.DB"}), tables());
  EXPECT_EQ((std::vector<std::string>{"Id", "Name"}), fields());

  FPkill();
  EXPECT_FALSE(FPisActive());
}

TEST_F(FieldPalette, ItsChildrenStandInItsClientAreaTheTreeBelowTheTablesAndTheButtonsInARowAtEqualSteps) {
  FPactivate();
  ASSERT_TRUE(FPwindow());
  RECT client;
  GetClientRect(FPwindow(), &client);
  // Gives a child's rectangle in the palette's client coordinates, so it can be compared with the
  // client area and the other children. A missing child is reported and yields an empty rectangle.
  // MapWindowPoints takes the RECT as two points, its corners.
  auto place = [](int id) {
    RECT r{};
    HWND c = GetDlgItem(FPwindow(), id);
    EXPECT_TRUE(c && IsWindowVisible(c)) << id;
    if (!c) return r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, FPwindow(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT tables = place(kFPTables), tree = place(kFPFields);
  // The drop-down box is as tall as its field; its list takes the height it was given.
  EXPECT_LT(tables.bottom - tables.top, 40);
  EXPECT_GE(tree.top, tables.bottom);
  EXPECT_GT(tree.bottom - tree.top, 40);
  // The expected order from left to right; the checks below compare each button with its neighbour
  // in this list.
  const int order[] = {kFPInfo, kFPBrowse, kFPAdd, kFPCancel, kFPHelp};
  std::vector<RECT> buttons;
  for (int id : order) buttons.push_back(place(id));
  for (size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_GE(buttons[i].left, 0) << order[i];
    EXPECT_LE(buttons[i].right, client.right) << order[i];
    EXPECT_GE(buttons[i].top, tree.bottom) << order[i];
    EXPECT_EQ(buttons[0].top, buttons[i].top) << order[i];
    // The step from the first button to the second is the measure, so checking starts with the
    // third: if the first two began at 10 and 70, the third would have to begin at 130.
    if (i > 1) EXPECT_EQ(buttons[1].left - buttons[0].left, buttons[i].left - buttons[i - 1].left) << order[i];
  }
  EXPECT_GT(buttons[1].left, buttons[0].right) << "Browse right of Info";
  FPkill();
}

TEST_F(FieldPalette, ClosingAndReopeningRestoresItsPlaceAndABadStoredPlaceKeepsTheDefaults) {
  FPactivate();
  ASSERT_TRUE(FPwindow());
  // SetUp removed the stored place, so this is the default rectangle, kept for comparison with the
  // bad value later.
  RECT first;
  GetWindowRect(FPwindow(), &first);
  // Four different numbers, so that a mix-up of position and size, or of width and height, would
  // show after reopening.
  MoveWindow(FPwindow(), 33, 44, 301, 282, FALSE);
  FPkill();
  ASSERT_FALSE(FPisActive());
  FPactivate();
  RECT r;
  GetWindowRect(FPwindow(), &r);
  EXPECT_EQ(33, r.left);
  EXPECT_EQ(44, r.top);
  EXPECT_EQ(301, r.right - r.left);
  EXPECT_EQ(282, r.bottom - r.top);
  FPkill();

  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kPlacementKey, 0, KEY_ALL_ACCESS, &key));
  // The first number is too large, so the left edge falls back to its default. Reading stops at
  // "x", so the top, width and height keep theirs too, and the -7 is never used.
  const char bad[] = "99999999999999999999 x -7";
  // The null name writes the key's default value, and sizeof counts the terminating zero that a
  // REG_SZ value should include.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(bad), sizeof bad);
  RegCloseKey(key);
  FPactivate();
  GetWindowRect(FPwindow(), &r);
  EXPECT_EQ(first.left, r.left);  // out of reach: the default
  EXPECT_EQ(first.top, r.top);    // not a number: this and the rest stay
  EXPECT_EQ(first.right - first.left, r.right - r.left);
  FPkill();
}

TEST_F(FieldPalette, AFieldOfATableTheModelLacksIsPlacedBoundAfterOneQuestionAndNoChangesNothing) {
  HWND window = nullptr;
  UIManager* d = designed(&window);
  ASSERT_NE(nullptr, d);
  POINT at = {60, 80};
  // FPplaceField is given a screen position, so the point in the form's window is converted first.
  ClientToScreen(d->window, &at);
  const std::string table = Path("ORDERS.DB");

  vrplat::headless::AddMessageBoxRule("not part of the form's data model", "", IDNO);
  // Empties the log, so the count after the call covers only the question FPplaceField asks.
  vrplat::headless::TakeMessageBoxLog();
  const size_t before = children(FormPageNth(d, 1)).size();
  EXPECT_EQ(nullptr, FPplaceField(window, at, table.c_str(), "Name", nullptr));
  EXPECT_EQ(1u, vrplat::headless::TakeMessageBoxLog().size());
  // Refusing must leave no trace: no table in the data model, no new object on the page and no
  // modified flag.
  EXPECT_EQ(nullptr, FMrecord(d)->dataModel);
  EXPECT_EQ(before, children(FormPageNth(d, 1)).size());
  EXPECT_FALSE(FMrecord(d)->state & kFMStModified) << "No leaves the design unchanged";

  vrplat::headless::AddMessageBoxRule("not part of the form's data model", "", IDYES);
  UIObject* placed = FPplaceField(window, at, table.c_str(), "Name", nullptr);
  ASSERT_NE(nullptr, placed);
  EXPECT_EQ(1u, vrplat::headless::TakeMessageBoxLog().size());
  ASSERT_NE(nullptr, FMtableFromName(d, table.c_str(), 1));
  EXPECT_TRUE(FMrecord(d)->state & kFMStModified) << "the placed field is saved with the design";
  char value[256] = {};
  ASSERT_EQ(0, UIop<UIOpropertyOp>(placed, kSlotGetProperty)(placed, kPRidFieldName, value));
  EXPECT_STREQ("Name", value);
  ASSERT_EQ(0, UIop<UIOpropertyOp>(placed, kSlotGetProperty)(placed, kPRidTableName, value));
  // Only part of the name is compared, so the test does not fix the form in which the table name
  // is reported.
  EXPECT_NE(std::string::npos, std::string(value).find("ORDERS")) << value;
  EXPECT_EQ(kFDLabeled, static_cast<FormField*>(placed)->displayType);
  // Laid out in a field of 6000 x 500, then sized to its label and edit region with equal
  // margins.
  std::int32_t left = 30000, top = 30000, right = 0, bottom = 0;
  // Builds the box around the field's children, in the field's own coordinates. Equal margins mean
  // the width is the right edge plus the left margin: children from 60 to 1000 need a width of
  // 1060. The same holds for the height.
  for (UIObject* c : children(placed)) {
    left = std::min(left, c->left), top = std::min(top, c->top);
    right = std::max(right, c->left + c->width), bottom = std::max(bottom, c->top + c->height);
  }
  EXPECT_GT(right, 0);
  EXPECT_LE(right, 6000);
  EXPECT_LE(bottom, 500);
  EXPECT_EQ(placed->width, right + left);
  EXPECT_EQ(placed->height, bottom + top);
  EXPECT_EQ(FormPageNth(d, 1), placed->container);  // embedded in the page under it

  // The table is in the model now: a second field asks nothing.
  UIObject* second = FPplaceField(window, at, table.c_str(), "Id", nullptr);
  ASSERT_NE(nullptr, second);
  // The log was emptied after the first placement, so anything in it now would be a question about
  // the second field.
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
}

TEST_F(FieldPalette, AFieldDraggedFromTheTreeOntoTheFormLandsBoundWhereItWasDropped) {
  HWND window = nullptr;
  UIManager* d = designed(&window);
  ASSERT_NE(nullptr, d);
  HWND palette = paletteOnOrders();
  ASSERT_NE(nullptr, palette);
  HWND tree = GetDlgItem(palette, kFPFields);
  HTREEITEM name = nullptr;
  for (HTREEITEM i = TreeView_GetNextItem(tree, nullptr, TVGN_ROOT); i; i = TreeView_GetNextItem(tree, i, TVGN_NEXT))
    if (layoutrt::TreeItemText(tree, i) == "Name") name = i;
  ASSERT_NE(nullptr, name);
  vrplat::headless::AddMessageBoxRule("not part of the form's data model", "", IDYES);
  // The notification is built by hand in place of a real mouse drag; the palette learns the
  // dragged field from itemNew.hItem.
  NMTREEVIEWA begin{};
  begin.hdr.hwndFrom = tree;
  begin.hdr.idFrom = kFPFields;
  begin.hdr.code = TVN_BEGINDRAG;
  begin.itemNew.hItem = name;
  SendMessageA(palette, WM_NOTIFY, kFPFields, reinterpret_cast<LPARAM>(&begin));
  // While it holds the capture the palette receives the mouse messages even over the form, which
  // is how it sees the release there.
  EXPECT_EQ(palette, GetCapture());
  // Moved over the form's work area and released there.
  POINT over = {80, 120};
  ClientToScreen(d->window, &over);
  // Mouse messages carry the client coordinates of the window that gets them, here the palette, so
  // the point over the form goes through the screen into the palette's coordinates.
  POINT local = over;
  ScreenToClient(palette, &local);
  SendMessageA(palette, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(local.x, local.y));
  SendMessageA(palette, WM_LBUTTONUP, 0, MAKELPARAM(local.x, local.y));
  EXPECT_NE(palette, GetCapture());  // the drag is over
  UIObject* placed = nullptr;
  for (UIObject* o : children(FormPageNth(d, 1)))
    if (o->cls && o->cls->key == kFMTypeField) placed = o;
  ASSERT_NE(nullptr, placed);
  char value[256] = {};
  ASSERT_EQ(0, UIop<UIOpropertyOp>(placed, kSlotGetProperty)(placed, kPRidFieldName, value));
  EXPECT_STREQ("Name", value);
  // The same 80, 120 as the drop, before its conversion to the screen. It is turned into form
  // units here, and the tolerance of 30 below is in those units, not in pixels.
  LongPoint pixel{80, 120}, at{};
  UIM_def_pix2Pos(d, &at, &pixel, 1);
  LongRect bounds{};
  GlobalObjectBounds(placed, &bounds);
  EXPECT_NEAR(at.x, bounds.left, 30);
  EXPECT_NEAR(at.y, bounds.top, 30);
  FPkill();

  // Saved and read again: the field where it was dropped, bound to the orders' Name.
  const std::string file = work + "\\PLACED";
  // The path is set without an extension; the saved design is then read from the same name with
  // ".fsl".
  FMsetDocumentPath(d, file.c_str(), file.c_str());
  ASSERT_EQ(1, SaveDesign(d, 1)) << lastMessage();
  UIManager* again = CreateDesignManager(desk->window(), (file + ".fsl").c_str(), 0, 1, 1, nullptr, nullptr);
  ASSERT_NE(nullptr, again) << lastMessage();
  FormField* read = nullptr;
  for (UIObject* o : children(FormPageNth(again, 1)))
    if (FormField* f = FFfield(o); f && f->displayType == kFDLabeled) read = f;
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(placed->left, read->left);
  EXPECT_EQ(placed->top, read->top);
  EXPECT_EQ(kFBTable, read->binding.kind);
  // The link is looked up in the document read back, since that document has a data model of its
  // own; the link of the first one would not compare equal.
  EXPECT_EQ(FMtableFromName(again, Path("ORDERS.DB").c_str(), 1), read->binding.tableLink);
  // Name is the second column of the orders table, after Id.
  EXPECT_EQ(2, read->binding.fieldNumber);
  UIOdestroy(again);
}

TEST_F(FieldPalette, SpaceInTheFieldTreeAddsTheChosenFieldToTheActiveDesign) {
  HWND window = nullptr;
  UIManager* d = designed(&window);
  ASSERT_NE(nullptr, d);
  // The desktop's document area is the frame's.
  desk->answerMessage = [](UINT message, WPARAM w, LPARAM l, LRESULT* answer) {
    // Answers only the question for the MDI client window; false leaves any other message to the
    // desktop's usual handling.
    if (message != WM_GETDESKINFO || w != DESKINFO_MDICLIENT || !l) return false;
    *reinterpret_cast<HWND*>(l) = designframe::client();
    *answer = sizeof(HWND);
    return true;
  };
  HWND palette = paletteOnOrders();
  ASSERT_NE(nullptr, palette);
  HWND tree = GetDlgItem(palette, kFPFields);
  vrplat::headless::AddMessageBoxRule("not part of the form's data model", "", IDYES);
  const size_t before = children(FormPageNth(d, 1)).size();
  // Without a field chosen in the tree, Add does nothing.
  SendMessageA(palette, WM_COMMAND, MAKEWPARAM(kFPAdd, 0), 0);
  EXPECT_EQ(before, children(FormPageNth(d, 1)).size());
  // NMTVKEYDOWN names the key but no item, so the palette has to find the field from the tree's
  // current selection.
  NMTVKEYDOWN space{};
  space.hdr.hwndFrom = tree;
  space.hdr.idFrom = kFPFields;
  space.hdr.code = TVN_KEYDOWN;
  space.wVKey = VK_SPACE;
  SendMessageA(palette, WM_NOTIFY, kFPFields, reinterpret_cast<LPARAM>(&space));
  const std::vector<UIObject*> after = children(FormPageNth(d, 1));
  // Checked before after.back() is read: exactly one object was added, and it stands last among
  // the page's children.
  ASSERT_EQ(before + 1, after.size());
  char value[256] = {};
  ASSERT_EQ(0, UIop<UIOpropertyOp>(after.back(), kSlotGetProperty)(after.back(), kPRidFieldName, value));
  EXPECT_STREQ("Id", value);  // the tree's first field, chosen when the table was
  EXPECT_NE(palette, GetCapture());
  // A placed field clears the choice: Add again places nothing.
  SendMessageA(palette, WM_COMMAND, MAKEWPARAM(kFPAdd, 0), 0);
  EXPECT_EQ(before + 1, children(FormPageNth(d, 1)).size());
  FPkill();
  // Takes the handler off again, so the desktop no longer points to this test's frame as its
  // document area.
  desk->answerMessage = nullptr;
}

TEST_F(FieldPalette, InfoSaysTheTableInformationLibraryIsAbsent) {
  FPactivate();
  ASSERT_TRUE(FPwindow());
  // Drops messages from opening the palette, so the single entry expected below is the answer to
  // the Info button.
  vrplat::headless::TakeMessageBoxLog();
  SendMessageA(FPwindow(), WM_COMMAND, MAKEWPARAM(kFPInfo, 0), 0);
  auto shown = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, shown.size());
  EXPECT_NE(std::string::npos, shown[0].text.find("not part of this edition")) << shown[0].text;
  FPkill();
}

}  // namespace fieldpal_test
