// Design windows' property pages: the pages each kind of object gets, their controls showing and
// applying their properties, the colour, font, style and picture pages, and the setup sheet.
#include "designwindows.h"

namespace designwindow_test {
namespace ui = vrplat::uidriver;

// The pages of a sheet, by caption, and a page shown by its caption.
std::vector<std::string> pageCaptions(HWND sheet) {
  std::vector<std::string> out;
  HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  const int n = int(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
    out.push_back(textOf(pageOfSheet(sheet)));
  }
  SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
  return out;
}
HWND showPage(HWND sheet, const std::string& caption) {
  const std::vector<std::string> captions = pageCaptions(sheet);
  for (std::size_t i = 0; i < captions.size(); ++i)
    if (captions[i] == caption) {
      SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
      return pageOfSheet(sheet);
    }
  return nullptr;
}
std::size_t catalogBytes(std::uint32_t key) {
  const std::uint32_t size = PRgetPropertyCatalog()[key & 0xFFFF].size;
  return size == 0 || size > 4 ? 4 : size;
}
std::int32_t propertyOf(UIObject* o, std::uint32_t key) {
  alignas(8) std::uint8_t value[256] = {};
  EXPECT_EQ(0, UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, key, value)) << std::hex << key;
  std::int32_t v = 0;
  std::memcpy(&v, value, catalogBytes(key));
  return v;
}
void choose(HWND list, int index) {
  SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Each kind of object gets the pages of the properties its class shows on the sheet, General
// first, each page once, every page from its own dialog; the title names the object's class.
TEST_F(DesignWindows, EachKindOfObjectGetsThePagesOfItsProperties) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  APInfo* app = AppGetInfo();
  struct Case {
    const char* cls;
    std::vector<std::string> pages;
  } cases[] = {
      {"Box", {"General", "Pattern", "Frame", "Design", "Run Time"}},
      {"Field",
       {"General", "Pattern", "Frame", "Font", "Text", "Magnification", "Raster Operation", "Format", "Picture", "Design",
        "Run Time"}},
      {"Line", {"General", "Style", "Design", "Run Time"}},
      {"Ellipse", {"General", "Line Style", "Pattern", "Design", "Run Time"}},
      {"Bitmap", {"General", "Magnification", "Raster Operation", "Frame", "Design", "Run Time"}},
      {"Form", {"General", "Pattern"}},
  };
  for (const Case& c : cases) {
    UIObject* o = std::string(c.cls) == "Form" ? static_cast<UIObject*>(d) : add(FormPageNth(d, 1), c.cls, nullptr);
    if (PRSHTmodelessWindow(app)) PRSHTupdateModeless(app, o);
    else ASSERT_EQ(1, PRSHTcreateModeless(app, o));
    HWND sheet = pumpSheet(app);
    ASSERT_NE(nullptr, sheet) << c.cls;
    EXPECT_EQ(c.pages, pageCaptions(sheet)) << c.cls;
    const char* shown = o->cls->displayName && o->cls->displayName[0] ? o->cls->displayName : o->cls->className;
    EXPECT_EQ(std::string("Properties for ") + shown, textOf(sheet)) << "the title follows the object";
  }
  PRSHTdestroyModeless(app);
}

// The controls of the pages show the properties of the shown object and write what the user
// changes: check boxes, a choice list that locks the thickness of dotted frames and gives it
// back for solid ones, and radio buttons of which Curved turns the arrows off.
TEST_F(DesignWindows, PageControlsShowAndApplyTheirProperties) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  APInfo* app = AppGetInfo();
  ASSERT_EQ(1, PRSHTcreateModeless(app, box));
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND apply = GetDlgItem(sheet, 12321);

  // General: the check box shows the property; a click enables Apply, a click back disables it
  // again, and Apply writes the box's state.
  HWND general = showPage(sheet, "General");
  ASSERT_NE(nullptr, general);
  const bool transparent = propertyOf(box, 0x24) != 0;
  EXPECT_EQ(transparent, SendDlgItemMessageA(general, 3114, BM_GETCHECK, 0, 0) == BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(apply));
  SendDlgItemMessageA(general, 3114, BM_CLICK, 0, 0);
  EXPECT_TRUE(IsWindowEnabled(apply));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(!transparent, propertyOf(box, 0x24) != 0);
  EXPECT_FALSE(IsWindowEnabled(apply));
  // Design: a property the box does not give leaves its item disabled.
  HWND design = showPage(sheet, "Design");
  ASSERT_NE(nullptr, design);
  alignas(8) std::uint8_t unread[256] = {};
  ASSERT_NE(0, UIop<UIOpropertyOp>(box, kSlotGetProperty)(box, 0x90081, unread));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(design, 3151)));

  // Frame: a dotted style locks the thickness at its first width; Apply writes the style, and
  // a solid one frees the thickness again.
  HWND framePage = showPage(sheet, "Frame");
  ASSERT_NE(nullptr, framePage);
  HWND styles = GetDlgItem(framePage, 3121), thickness = GetDlgItem(framePage, 3122);
  ASSERT_EQ(14, SendMessageA(styles, LB_GETCOUNT, 0, 0)) << "the special row is not listed";
  EXPECT_EQ(7, SendMessageA(thickness, CB_GETCOUNT, 0, 0));
  SendMessageA(thickness, CB_SETCURSEL, 3, 0);
  const std::int32_t width = propertyOf(box, 0x50028);
  choose(styles, 3);  // Dot
  EXPECT_FALSE(IsWindowEnabled(thickness));
  EXPECT_EQ(0, SendMessageA(thickness, CB_GETCURSEL, 0, 0));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(2, propertyOf(box, 0x50026));
  EXPECT_EQ(width, propertyOf(box, 0x50028)) << "the locked width is not written";
  EXPECT_EQ(3, SendMessageA(thickness, CB_GETCURSEL, 0, 0)) << "the width shown before is given back";
  EXPECT_TRUE(IsWindowEnabled(thickness));
  choose(styles, 1);  // Solid
  EXPECT_TRUE(IsWindowEnabled(thickness));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(0, propertyOf(box, 0x50026));

  // A line's Style page: Curved checks "No arrow" and turns the ends off; Straight turns them on.
  UIObject* line = add(FormPageNth(d, 1), "Line", "Line1");
  PRSHTupdateModeless(app, line);
  pumpSheet(app);
  HWND style = showPage(sheet, "Style");
  ASSERT_NE(nullptr, style);
  SendDlgItemMessageA(style, 3287, BM_CLICK, 0, 0);
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(1, propertyOf(line, 0x2E)) << "an arrow on one end";
  SendDlgItemMessageA(style, 3285, BM_CLICK, 0, 0);
  for (int id : {3286, 3287, 3298}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(style, id))) << id;
  EXPECT_EQ(BST_CHECKED, SendDlgItemMessageA(style, 3286, BM_GETCHECK, 0, 0));
  EXPECT_EQ(BST_UNCHECKED, SendDlgItemMessageA(style, 3287, BM_GETCHECK, 0, 0));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(2, propertyOf(line, 0x2D)) << "curved";
  EXPECT_EQ(0, propertyOf(line, 0x2E)) << "no arrows";
  for (int id : {3286, 3287, 3298}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(style, id))) << "reloaded curved: " << id;
  SendDlgItemMessageA(style, 3284, BM_CLICK, 0, 0);
  for (int id : {3286, 3287, 3298}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(style, id))) << id;
  PRSHTdestroyModeless(app);
}

// A field's Format page chooses the first data type the field has and lists that type's
// formats; another format chosen is written by Apply. Its Text page writes the alignment.
TEST_F(DesignWindows, TheFormatAndTextPagesOfAFieldApplyTheirChoices) {
  UIObject* field = nullptr;
  HWND sheet = sheetOfNewField(&field);
  ASSERT_NE(nullptr, sheet);
  APInfo* app = AppGetInfo();
  HWND format = showPage(sheet, "Format");
  ASSERT_NE(nullptr, format);
  const int kinds[] = {3251, 3252, 3253, 3254, 3255};
  int chosen = 0;
  for (int id : kinds)
    if (SendDlgItemMessageA(format, id, BM_GETCHECK, 0, 0) == BST_CHECKED) ++chosen;
  ASSERT_EQ(1, chosen) << "one data type is chosen";
  ASSERT_EQ(BST_CHECKED, SendDlgItemMessageA(format, 3251, BM_GETCHECK, 0, 0)) << "dates come first";
  HWND list = GetDlgItem(format, 3256);
  LONG at = 0, next = 0;
  int dates = 0;
  for (char name[256]; FmtEnumPickList(&at, 1, name, &next), name[0]; at = next) ++dates;
  ASSERT_EQ(dates, SendMessageA(list, LB_GETCOUNT, 0, 0));
  ASSERT_GE(dates, 2);
  const std::int32_t before = propertyOf(field, 0x60055);
  int other = 0;
  for (; other < dates; ++other) {
    char name[256] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(other), LPARAM(name));
    WORD handle = 0;
    if (FmtGetFormatOfName(name, 1, &handle) && handle != WORD(before)) break;
  }
  ASSERT_LT(other, dates);
  choose(list, other);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, 12321)));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  char name[256] = {};
  SendMessageA(list, LB_GETTEXT, WPARAM(other), LPARAM(name));
  WORD expected = 0;
  FmtGetFormatOfName(name, 1, &expected);
  EXPECT_EQ(expected, WORD(propertyOf(field, 0x60055)));

  HWND text = showPage(sheet, "Text");
  ASSERT_NE(nullptr, text);
  SendDlgItemMessageA(text, 3194, BM_CLICK, 0, 0);
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(2, propertyOf(field, 0x54)) << "right aligned";
  EXPECT_EQ(BST_CHECKED, SendDlgItemMessageA(text, 3194, BM_GETCHECK, 0, 0));
  EXPECT_EQ(BST_UNCHECKED, SendDlgItemMessageA(text, 3192, BM_GETCHECK, 0, 0));
  PRSHTdestroyModeless(app);
}

// A page of a row of the page table for an object, made as the object's class fills it and
// activated as the sheet would.
struct RowPage {
  layoutrt::PropSheet sheet;
  PROPSHEETPAGEA description{};
  HWND window = nullptr;
  RowPage(UIObject* o, std::uint32_t row, HWND parent) {
    sheet.app = AppGetInfo();
    sheet.object = o;
    FMsheetRequest r{};
    r.object = o;
    r.row = row;
    r.page = 0;
    r.parameter = reinterpret_cast<std::uintptr_t>(&sheet);
    r.header.ppsp = &description;
    r.header.nPages = 0;
    EXPECT_EQ(0, FMbaseMenuStep(o, 9, reinterpret_cast<FMmenuRequest*>(&r)));
    sheet.header.ppsp = &description;
    sheet.header.nPages = 1;
    window = CreateDialogParamA(description.hInstance, description.pszTemplate, parent, description.pfnDlgProc,
                                reinterpret_cast<LPARAM>(&description));
    EXPECT_NE(nullptr, window) << row;
    PSHNOTIFY note{};
    note.hdr.hwndFrom = parent;
    note.hdr.code = PSN_SETACTIVE;
    if (window) SendMessageA(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
  }
  ~RowPage() {
    if (window) DestroyWindow(window);
  }
  bool visible(int id) const { return IsWindowVisible(GetDlgItem(window, id)) != FALSE; }
};

// A design changed through the sheet is marked changed, so that closing it asks to save it.
TEST_F(DesignWindows, AnApplyOfTheSheetMarksTheDesignChanged) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  ASSERT_FALSE(FMrecord(d)->state & kFMStModified);
  APInfo* app = AppGetInfo();
  ASSERT_EQ(1, PRSHTcreateModeless(app, box));
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND general = showPage(sheet, "General");
  ASSERT_NE(nullptr, general);
  choose(GetDlgItem(general, 3111), 10);
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(0x0000FF, propertyOf(box, 0x25) & 0xFFFFFF);
  EXPECT_TRUE(FMrecord(d)->state & kFMStModified);
  PRSHTdestroyModeless(app);
}

// What one Apply of the sheet puts is one step of the design's undo: a colour chosen for a
// transparent box (the page clears Transparent with it) is taken back whole, Transparent and
// colour together, and done again whole; so is Transparent checked with another colour.
TEST_F(DesignWindows, UndoTakesBackAWholeApplyOfTheSheet) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  std::int32_t on = 1;
  alignas(8) std::uint8_t v[256] = {};
  std::memcpy(v, &on, sizeof on);
  ASSERT_EQ(0, UIop<UIOpropertyOp>(box, kSlotPutProperty)(box, 0x24, v));
  const std::int32_t transparentColour = propertyOf(box, 0x25);
  // The box selected: the design window puts what the sheet applies on the selection too.
  clickOn(d, box);
  const std::int32_t formColour = propertyOf(d, 0x25);
  APInfo* app = AppGetInfo();
  ASSERT_EQ(1, PRSHTcreateModeless(app, box));
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND general = pageOfSheet(sheet);
  HWND colours = GetDlgItem(general, 3111), transparent = GetDlgItem(general, 3114);
  auto state = [&] { return std::pair{propertyOf(box, 0x24), propertyOf(box, 0x25)}; };
  const auto before = state();
  ASSERT_EQ(1, before.first);

  choose(colours, 10);  // Red
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  const auto red = state();
  ASSERT_EQ(0, red.first);
  ASSERT_EQ(0x0000FF, red.second & 0xFFFFFF);
  EXPECT_EQ(0, FMformCommand(d, DESKCMD_EDIT_UNDO, 0));
  EXPECT_EQ(before, state()) << "transparent again, with its colour";
  EXPECT_EQ(transparentColour, propertyOf(box, 0x25));
  EXPECT_FALSE(FMundoAvailable(d, 0)) << "one step";
  EXPECT_EQ(0, FMformCommand(d, DESKCMD_EDIT_REDO, 0));
  EXPECT_EQ(red, state());

  pumpSheet(app);
  choose(colours, 12);  // Blue, and Transparent checked again
  SendMessageA(transparent, BM_CLICK, 0, 0);
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(1, propertyOf(box, 0x24));
  EXPECT_EQ(0, FMformCommand(d, DESKCMD_EDIT_UNDO, 0));
  EXPECT_EQ(red, state()) << "red and not transparent, as before that Apply";
  EXPECT_EQ(formColour, propertyOf(d, 0x25)) << "the form keeps its own colour";
  PRSHTdestroyModeless(app);
}

// The pages of single rows add their own behaviour: the General page with scroll bars shows no
// colour for a bitmap, the Run Time page with the tab order lists the other tab stops, the
// Record Layout page shows the counts and turns "Variable height" off for left-right filling,
// and the button's page shows the label centring for push buttons and the styles for the others.
TEST_F(DesignWindows, RowPagesAddTheirOwnBehaviour) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* bitmap = add(FormPageNth(d, 1), "Bitmap", nullptr);
  UIObject* box = boxOf(d);
  for (UIObject* o : {bitmap, box}) {
    RowPage page(o, 9, frameWindow);
    ASSERT_NE(nullptr, page.window);
    ShowWindow(page.window, SW_SHOW);
    EXPECT_EQ("General", textOf(page.window));
    for (int id : {3111, 3116, 3114, 3112}) EXPECT_EQ(o != bitmap, page.visible(id)) << id;
  }
  // The Run Time page with the tab order lists the other tab stops by their paths.
  UIObject* first = add(FormPageNth(d, 1), "Field", "First");
  add(FormPageNth(d, 1), "Field", "Second");
  {
    RowPage runTime(first, 6, frameWindow);
    ASSERT_NE(nullptr, runTime.window);
    HWND next = GetDlgItem(runTime.window, 3346);
    ASSERT_EQ(1, SendMessageA(next, LB_GETCOUNT, 0, 0));
    char path[256] = {};
    SendMessageA(next, LB_GETTEXT, 0, LPARAM(path));
    EXPECT_NE(nullptr, std::strstr(path, "Second")) << path;
  }
  // The field's General page: "Define Values..." goes with the display types that list values.
  {
    RowPage fieldGeneral(first, 13, frameWindow);
    ASSERT_NE(nullptr, fieldGeneral.window);
    const std::int32_t type = propertyOf(first, 70);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(fieldGeneral.window, 3232)));
    EXPECT_EQ(type >= 1 && type <= 4, IsWindowEnabled(GetDlgItem(fieldGeneral.window, 3233)) != FALSE) << type;
    // Define Values gives the field the display type chosen in the list: a drop-down field
    // gets its list.
    const PRchoiceRow* rows = nullptr;
    for (int i = 0; i < first->cls->propertyCount && !rows; ++i)
      if (first->cls->properties[i].id == 70) rows = first->cls->properties[i].choices;
    ASSERT_NE(nullptr, rows);
    if (rows->textId >= 0 && (rows->flags & kPRRowHidden)) ++rows;  // the list's special head row
    int dropDown = -1;
    for (int i = 0; rows[i].textId >= 0 && dropDown < 0; ++i)
      if (rows[i].value == 1) dropDown = i;
    ASSERT_GE(dropDown, 0);
    HWND kinds = GetDlgItem(fieldGeneral.window, 3232);
    SendMessageA(kinds, CB_SETCURSEL, WPARAM(dropDown), 0);
    SendMessageA(fieldGeneral.window, WM_COMMAND, MAKEWPARAM(3232, CBN_SELCHANGE), LPARAM(kinds));
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(fieldGeneral.window, 3233)));
    SendMessageA(fieldGeneral.window, WM_COMMAND, MAKEWPARAM(3233, BN_CLICKED), LPARAM(GetDlgItem(fieldGeneral.window, 3233)));
    EXPECT_EQ(1, propertyOf(first, 70)) << "the field is a drop-down field";
    EXPECT_NE(nullptr, static_cast<UIContainer*>(first)->first) << "with its list";
  }
  // The Record Layout page of a multi-record object: its counts and separations, and the fill
  // order gating "Variable height" (only top-down filling can vary the height).
  UIObject* multi = add(FormPageNth(d, 1), "Multirecord", "Multi");
  {
    RowPage layout(multi, 27, frameWindow);
    ASSERT_NE(nullptr, layout.window);
    char text[64] = {};
    GetDlgItemTextA(layout.window, 3330, text, sizeof text);
    EXPECT_EQ(propertyOf(multi, 211), std::atoi(text)) << "rows";
    GetDlgItemTextA(layout.window, 3331, text, sizeof text);
    EXPECT_EQ(propertyOf(multi, 210), std::atoi(text)) << "columns";
    // Left-right filling turns "Variable height" off; this object has no such property, so
    // top-down filling, which would enable it, leaves it disabled as well.
    HWND variable = GetDlgItem(layout.window, 3340);
    EnableWindow(variable, TRUE);
    SendMessageA(variable, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageA(layout.window, 3335, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(variable)) << "left-right filling";
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(variable, BM_GETCHECK, 0, 0));
    SendDlgItemMessageA(layout.window, 3334, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(variable)) << "a property the object does not have";
  }
  UIObject* button = add(FormPageNth(d, 1), "Button", nullptr);
  RowPage page(button, 21, frameWindow);
  ASSERT_NE(nullptr, page.window);
  ShowWindow(page.window, SW_SHOW);
  alignas(8) std::uint8_t type[256] = {};
  ASSERT_EQ(0, UIop<UIOpropertyOp>(button, kSlotGetProperty)(button, 39, type));
  EXPECT_EQ(BST_CHECKED, SendDlgItemMessageA(page.window, 3145 + type[0], BM_GETCHECK, 0, 0));
  SendDlgItemMessageA(page.window, 3146, BM_CLICK, 0, 0);
  EXPECT_FALSE(page.visible(3150));
  EXPECT_TRUE(page.visible(3148));
  EXPECT_TRUE(page.visible(3149));
  SendDlgItemMessageA(page.window, 3145, BM_CLICK, 0, 0);
  EXPECT_TRUE(page.visible(3150));
  EXPECT_FALSE(page.visible(3148));
  EXPECT_FALSE(page.visible(3149));
}

// The General page's colour grid: 24 swatches with the shown colour selected; a colour chosen
// clears "Transparent", and applied with "Transparent" checked again it carries 0xFF in its
// high byte; "Add Custom Color..." goes with the custom slots only.
TEST_F(DesignWindows, TheColourGridChoosesAColourAndClearsTransparent) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  std::int32_t on = 1;
  alignas(8) std::uint8_t v[256] = {};
  std::memcpy(v, &on, sizeof on);
  ASSERT_EQ(0, UIop<UIOpropertyOp>(box, kSlotPutProperty)(box, 0x24, v));
  APInfo* app = AppGetInfo();
  ASSERT_EQ(1, PRSHTcreateModeless(app, box));
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND general = pageOfSheet(sheet);
  HWND colours = GetDlgItem(general, 3111), transparent = GetDlgItem(general, 3114), custom = GetDlgItem(general, 3112);
  ASSERT_EQ(24, SendMessageA(colours, LB_GETCOUNT, 0, 0));
  EXPECT_EQ(0x0000FF, SendMessageA(colours, LB_GETITEMDATA, 10, 0)) << "Red";
  // The colours stand in a grid of eight rows and three whole columns.
  RECT client{}, first{}, ninth{}, last{};
  GetClientRect(colours, &client);
  SendMessageA(colours, LB_GETITEMRECT, 0, LPARAM(&first));
  SendMessageA(colours, LB_GETITEMRECT, 8, LPARAM(&ninth));
  SendMessageA(colours, LB_GETITEMRECT, 23, LPARAM(&last));
  EXPECT_EQ(first.right, ninth.left);
  EXPECT_EQ(first.top, ninth.top);
  EXPECT_EQ(client.right, 3 * (first.right - first.left));
  EXPECT_EQ(client.right, last.right);
  EXPECT_EQ(client.bottom, last.bottom);
  EXPECT_EQ(16, SendMessageA(colours, LB_ITEMFROMPOINT, 0, MAKELPARAM(last.left + 2, first.top + 2)));
  const std::uint32_t shown = std::uint32_t(propertyOf(box, 0x25));
  const LRESULT at = SendMessageA(colours, LB_GETCURSEL, 0, 0);
  ASSERT_GE(at, 0);
  EXPECT_EQ(shown & 0xFFFFFF, std::uint32_t(SendMessageA(colours, LB_GETITEMDATA, WPARAM(at), 0)) & 0xFFFFFF);
  EXPECT_EQ(BST_CHECKED, SendMessageA(transparent, BM_GETCHECK, 0, 0));

  choose(colours, 10);
  EXPECT_EQ(BST_UNCHECKED, SendMessageA(transparent, BM_GETCHECK, 0, 0)) << "a colour is not transparent";
  EXPECT_FALSE(IsWindowEnabled(custom));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(0x0000FF, propertyOf(box, 0x25) & 0xFFFFFF);
  EXPECT_EQ(0, propertyOf(box, 0x24));

  choose(colours, 12);  // Blue
  SendMessageA(transparent, BM_CLICK, 0, 0);
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  alignas(8) std::uint8_t written[256] = {};
  ASSERT_EQ(0, UIop<UIOpropertyOp>(box, kSlotGetProperty)(box, 0x25, written));
  std::uint32_t colour = 0;
  std::memcpy(&colour, written, sizeof colour);
  EXPECT_EQ(0xFFFF0000u, colour) << "blue, marked transparent";

  choose(colours, 16);
  EXPECT_TRUE(IsWindowEnabled(custom));
  choose(colours, 15);
  EXPECT_FALSE(IsWindowEnabled(custom));
  PRSHTdestroyModeless(app);
}

std::string comboChoice(HWND combo) {
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  char text[256] = {};
  if (at >= 0) SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), LPARAM(text));
  return text;
}
std::string textProperty(UIObject* o, std::uint32_t key) {
  alignas(8) char text[256] = {};
  EXPECT_EQ(0, UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, key, text)) << std::hex << key;
  return text;
}

// A field's Font page shows its typeface, style and size; another face and a typed size (two
// digits at most) are written by Apply, and the size list follows the face chosen.
TEST_F(DesignWindows, TheFontPageShowsAndAppliesTheFieldsFont) {
  UIObject* field = nullptr;
  HWND sheet = sheetOfNewField(&field);
  ASSERT_NE(nullptr, sheet);
  APInfo* app = AppGetInfo();
  HWND font = showPage(sheet, "Font");
  ASSERT_NE(nullptr, font);
  HWND faces = GetDlgItem(font, 3131), styles = GetDlgItem(font, 3132), sizes = GetDlgItem(font, 3133);
  const std::string face = textProperty(field, 0x3002A);
  ASSERT_FALSE(face.empty());
  ASSERT_GE(SendMessageA(faces, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(face, comboChoice(faces));
  EXPECT_GE(SendMessageA(styles, CB_GETCURSEL, 0, 0), 0);
  const int size = propertyOf(field, 0x3002B);
  EXPECT_EQ(std::to_string(size), comboChoice(sizes));

  // Another face: Apply writes it.
  LRESULT other = 0;
  for (; other < SendMessageA(faces, CB_GETCOUNT, 0, 0); ++other) {
    char text[256] = {};
    SendMessageA(faces, CB_GETLBTEXT, WPARAM(other), LPARAM(text));
    if (face != text) break;
  }
  char chosen[256] = {};
  SendMessageA(faces, CB_GETLBTEXT, WPARAM(other), LPARAM(chosen));
  SendMessageA(faces, CB_SETCURSEL, WPARAM(other), 0);
  SendMessageA(font, WM_COMMAND, MAKEWPARAM(3131, CBN_SELCHANGE), reinterpret_cast<LPARAM>(faces));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, 12321)));
  EXPECT_GT(SendMessageA(sizes, CB_GETCOUNT, 0, 0), 0) << "the sizes of the face chosen";
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(std::string(chosen), textProperty(field, 0x3002A));

  // A size typed in the size box is written when the box loses the focus and the page applies.
  // The largest size of the face.
  ASSERT_GE(SendMessageA(sizes, CB_GETCOUNT, 0, 0), 2);
  char largest[16] = {};
  SendMessageA(sizes, CB_GETLBTEXT, WPARAM(SendMessageA(sizes, CB_GETCOUNT, 0, 0) - 1), LPARAM(largest));
  const int typed = std::atoi(largest);
  ASSERT_NE(propertyOf(field, 0x3002B), typed);
  SetWindowTextA(sizes, std::to_string(typed).c_str());
  SendMessageA(font, WM_COMMAND, MAKEWPARAM(3133, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(sizes));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(typed, propertyOf(field, 0x3002B));
  PRSHTdestroyModeless(app);
}

// An object seen through other property values: reads of the keys given answer those values
// (or fail, for the unreadable ones) and everything else is the object's own. The object keeps
// a copy of its class with the property read replaced while the record lives.
class SeenAs {
 public:
  SeenAs(UIObject* o, std::map<std::uint32_t, std::int32_t> values, std::vector<std::uint32_t> unreadable = {})
      : object(o), own(o->cls), copy(*o->cls) {
    current() = this;
    shown = std::move(values);
    hidden = std::move(unreadable);
    copy.ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(+[](UIObject* x, std::uint32_t key, void* value) -> int {
      SeenAs* s = current();
      for (std::uint32_t k : s->hidden)
        if (k == key) return 33859;
      if (auto it = s->shown.find(key); it != s->shown.end()) {
        std::memset(value, 0, 256);
        std::memcpy(value, &it->second, sizeof it->second);
        return 0;
      }
      return reinterpret_cast<UIOpropertyOp>(s->own->ops[kSlotGetProperty])(x, key, value);
    });
    o->cls = &copy;
  }
  ~SeenAs() {
    object->cls = own;
    current() = nullptr;
  }
  static SeenAs*& current() {
    static SeenAs* s = nullptr;
    return s;
  }
  UIObject* object;
  UIClassInfo* own;
  UIClassInfo copy;
  std::map<std::uint32_t, std::int32_t> shown;
  std::vector<std::uint32_t> hidden;
};

// A control's state after the user acted on it: whether it holds a change, and the value its
// Apply writes.
layoutrt::PropControl* controlOf(HWND page, int id) {
  layoutrt::PropPage* p = layoutrt::pageOf(page);
  return p ? p->control(id) : nullptr;
}
bool changed(HWND page, int id) {
  layoutrt::PropControl* c = controlOf(page, id);
  return c && (c->flags & layoutrt::PropControl::kChanged);
}
std::int32_t pending(HWND page, int id) {
  layoutrt::PropControl* c = controlOf(page, id);
  std::int32_t v = 0;
  if (c) std::memcpy(&v, c->value, sizeof v);
  return v;
}
void comboChoose(HWND page, int id, int index) {
  HWND combo = GetDlgItem(page, id);
  SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}
// The list index of an owner-drawn list's item with the value.
int itemWithValue(HWND list, std::int32_t v) {
  for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i)
    if (std::int32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0)) == v) return i;
  return -1;
}
bool checkedItem(HWND page, int id) { return SendDlgItemMessageA(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The Text page is one page however many of its properties a class shows, and a property
// without a page asks for the row past the table.
TEST_F(DesignWindows, TheTextPropertiesShareOnePageAndAnUnknownPropertyHasNone) {
  const FMpageRow* rows = FMpageTable();
  for (std::uint32_t property : {84u, 89u, 131u}) {
    const std::uint32_t row = FMpageRowOf(property);
    ASSERT_LT(row, std::uint32_t(kFMNoPageRow)) << property;
    EXPECT_EQ(3190u, rows[row].dialog) << property;
  }
  EXPECT_EQ(std::uint32_t(kFMNoPageRow), FMpageRowOf(42));
  EXPECT_EQ(42, kFMNoPageRow);
  UIObject* field = nullptr;
  HWND sheet = sheetOfNewField(&field);
  ASSERT_NE(nullptr, sheet);
  int on = 0, text = 0;
  for (int i = 0; i < field->cls->propertyCount; ++i) {
    const PRpropEntry& e = field->cls->properties[i];
    if (e.id == 84 || e.id == 89 || e.id == 131) on += (e.flags & 0x1) != 0;
  }
  for (const std::string& caption : pageCaptions(sheet)) text += caption == "Text";
  EXPECT_GE(on, 2) << "the field shows several of the Text page's properties";
  EXPECT_EQ(1, text);
  PRSHTdestroyModeless(AppGetInfo());
}

// What the pages' controls show for a property value: alignments of both axes, font styles,
// lengths in inches and centimetres.
TEST_F(DesignWindows, PageControlsShowTheValuesOfTheirProperties) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* field = add(FormPageNth(d, 1), "Field", "Shown");
  UIObject* multi = add(FormPageNth(d, 1), "Multirecord", "Multi");
  // Alignment: a combined value checks one button of each group.
  struct Align {
    std::int32_t value;
    std::vector<int> checked;
  } aligns[] = {{12, {3193, 3311}}, {7, {3192, 3312}}, {15, {3193, 3313}}, {8, {3194, 3312}}, {2, {}}};
  for (const Align& a : aligns) {
    SeenAs seen(field, {{0x51, a.value}});
    RowPage page(field, 29, frameWindow);
    ASSERT_NE(nullptr, page.window);
    for (int id : {3192, 3193, 3194, 3311, 3312, 3313}) {
      const bool expected = std::find(a.checked.begin(), a.checked.end(), id) != a.checked.end();
      EXPECT_EQ(expected, checkedItem(page.window, id)) << a.value << " " << id;
    }
  }
  // Font styles: bold with italic, or 0x80, show the fourth entry.
  struct Style {
    std::int32_t value;
    int shown;
  } styles[] = {{0x1, 0}, {0x2, 1}, {0x4, 2}, {0x6, 3}, {0x80, 3}, {0x82, 3}, {0x12, 1}};
  for (const Style& s : styles) {
    SeenAs seen(field, {{0x30080, s.value}});
    RowPage page(field, 4, frameWindow);
    ASSERT_NE(nullptr, page.window);
    EXPECT_EQ(s.shown, SendDlgItemMessageA(page.window, 3132, CB_GETCURSEL, 0, 0)) << std::hex << s.value;
    EXPECT_EQ((s.value & 0x10) != 0, checkedItem(page.window, 3135)) << "underline " << s.value;
  }
  // A length in twips: inches, or centimetres in a document that measures in them.
  FormMgr* form = FMrecord(d);
  ASSERT_NE(nullptr, form);
  const auto units = form->gridUnits;
  // The numbers as the default number format writes them.
  auto number = [](double v) {
    WORD handle = 0;
    FmtGetDefFormat(FMT_SLOT_NUMBER, &handle);
    char text[64] = {};
    FormatDouble(text, nullptr, v, handle);
    return std::string(text);
  };
  struct Length {
    std::uint16_t units;
    std::int32_t twips;
    double shown;
  } lengths[] = {{1, 1440, 1.0}, {2, 1440, 2.54}, {1, 720, 0.5}, {2, 0, 0.0}};
  EXPECT_EQ("2.54", number(2.54));
  for (const Length& l : lengths) {
    form->gridUnits = l.units;
    SeenAs seen(multi, {{0xDB, l.twips}});
    RowPage page(multi, 27, frameWindow);
    ASSERT_NE(nullptr, page.window);
    EXPECT_EQ(number(l.shown), textOf(GetDlgItem(page.window, 3332))) << l.twips << " in units " << l.units;
  }
  form->gridUnits = units;
}

// What a user's action on a control leaves: whether the control holds a change (Apply enabled)
// and the value it writes.
TEST_F(DesignWindows, APageControlActedOnHoldsTheValueItWrites) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* field = add(FormPageNth(d, 1), "Field", "Acted");
  UIObject* multi = add(FormPageNth(d, 1), "Multirecord", "Multi");
  FormMgr* form = FMrecord(d);
  const auto units = form->gridUnits;
  enum Act { kClick, kCombo, kTyped, kTypedSize };
  struct Case {
    const char* what;
    UIObject* object;
    std::uint32_t row;
    std::map<std::uint32_t, std::int32_t> seen;
    std::uint16_t units;
    int id;
    Act act;
    int index;
    const char* text;
    bool changed;
    std::int32_t written;
  } cases[] = {
      {"Underline checked", field, 4, {{0x30080, 0x1}}, 1, 3135, kClick, 0, nullptr, true, 0x110},
      {"Underline unchecked", field, 4, {{0x30080, 0x11}}, 1, 3135, kClick, 0, nullptr, true, 0x210},
      {"Strikeout checked", field, 4, {{0x30080, 0x2}}, 1, 3134, kClick, 0, nullptr, true, 0x108},
      {"bold italic chosen", field, 4, {{0x30080, 0x1}}, 1, 3132, kCombo, 3, nullptr, true, 0x106},
      {"bold chosen over italic", field, 4, {{0x30080, 0x4}}, 1, 3132, kCombo, 1, nullptr, true, 0x2},
      {"italic chosen over bold underlined", field, 4, {{0x30080, 0x12}}, 1, 3132, kCombo, 2, nullptr, true, 0x14},
      {"size typed, three digits", field, 4, {{0x3002B, 10}}, 1, 3133, kTypedSize, 0, "123", true, 12},
      {"size typed, the size it has", field, 4, {{0x3002B, 10}}, 1, 3133, kTypedSize, 0, "10", false, 10},
      {"size typed, the size it has and letters", field, 4, {{0x3002B, 10}}, 1, 3133, kTypedSize, 0, "10abc", false, 10},
      {"size typed, a digit and a letter", field, 4, {{0x3002B, 10}}, 1, 3133, kTypedSize, 0, "1x", false, 10},
      {"size typed, letters", field, 4, {{0x3002B, 10}}, 1, 3133, kTypedSize, 0, "ab", false, 10},
      {"separation typed in inches", multi, 27, {{0xDB, 1440}}, 1, 3332, kTyped, 0, "2", true, 2880},
      {"separation typed in centimetres", multi, 27, {{0xDB, 0}}, 2, 3332, kTyped, 0, "2.54", true, 1440},
      {"separation retyped", multi, 27, {{0xDB, 1440}}, 1, 3332, kTyped, 0, "1", false, 1440},
      {"separation not a number", multi, 27, {{0xDB, 1440}}, 1, 3332, kTyped, 0, "wide", false, 1440},
  };
  for (const Case& c : cases) {
    form->gridUnits = c.units;
    SeenAs seen(c.object, c.seen);
    RowPage page(c.object, c.row, frameWindow);
    ASSERT_NE(nullptr, page.window) << c.what;
    HWND item = GetDlgItem(page.window, c.id);
    switch (c.act) {
      case kClick: SendMessageA(item, BM_CLICK, 0, 0); break;
      case kCombo: comboChoose(page.window, c.id, c.index); break;
      case kTyped: typeText(item, c.text); break;
      case kTypedSize:
        SetWindowTextA(item, c.text);
        SendMessageA(page.window, WM_COMMAND, MAKEWPARAM(c.id, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(item));
        break;
    }
    EXPECT_EQ(c.changed, changed(page.window, c.id)) << c.what;
    if (c.changed) EXPECT_EQ(c.written, pending(page.window, c.id)) << c.what;
  }
  form->gridUnits = units;
}

// The frame styles drawn in dashes or dots (1-4) lock the thickness at its thinnest until
// Apply; the others leave it free.
TEST_F(DesignWindows, DashedAndDottedFramesLockTheThicknessUntilApply) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIObject* box = boxOf(DSGNgetFormMgr(frame));
  for (std::int32_t style : {0, 1, 2, 3, 4, 6, 9, 13}) {
    RowPage page(box, 3, frameWindow);
    ASSERT_NE(nullptr, page.window);
    HWND styles = GetDlgItem(page.window, 3121), thickness = GetDlgItem(page.window, 3122);
    SendMessageA(thickness, CB_SETCURSEL, 4, 0);
    const int at = itemWithValue(styles, style);
    ASSERT_GE(at, 0) << style;
    if (SendMessageA(styles, LB_GETCURSEL, 0, 0) == at) continue;  // the style the box has
    choose(styles, at);
    const bool locked = style >= 1 && style <= 4;
    EXPECT_EQ(!locked, IsWindowEnabled(thickness) != FALSE) << style;
    EXPECT_EQ(locked ? 0 : 4, SendMessageA(thickness, CB_GETCURSEL, 0, 0)) << style;
    layoutrt::pageOf(page.window)->OnApply(false);
    EXPECT_TRUE(IsWindowEnabled(thickness)) << "Apply frees the thickness: " << style;
    EXPECT_EQ(4, SendMessageA(thickness, CB_GETCURSEL, 0, 0)) << "and gives back its width: " << style;
    EXPECT_EQ(style, propertyOf(box, 0x50026));
  }
}

// The thickness list offers seven widths: on the screen whole pixels, on a printer the fixed
// widths in twips of the named sizes.
TEST_F(DesignWindows, ThicknessesAreWholePixelsOnTheScreenAndPointsOnAPrinter) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  FormMgr* form = FMrecord(d);
  const auto display = form->displayFlags;
  const int ppi = ScreenLogPixelsX ? ScreenLogPixelsX : 96;
  for (bool printer : {false, true}) {
    form->displayFlags = printer ? display & ~kFMDispScreen : display | kFMDispScreen;
    RowPage page(box, 3, frameWindow);
    ASSERT_NE(nullptr, page.window);
    HWND thickness = GetDlgItem(page.window, 3122);
    ASSERT_EQ(7, SendMessageA(thickness, CB_GETCOUNT, 0, 0));
    const std::int32_t kPrinter[] = {5, 10, 20, 40, 60, 120, 200};
    for (int i = 0; i < 7; ++i) {
      const std::int32_t width = printer ? kPrinter[i] : (i + 1) * 1440 / ppi;
      EXPECT_EQ(printer ? 4320 + i : width, SendMessageA(thickness, CB_GETITEMDATA, WPARAM(i), 0)) << i;
      comboChoose(page.window, 3122, i);
      EXPECT_EQ(width, std::int16_t(pending(page.window, 3122))) << printer << " " << i;
    }
  }
  form->displayFlags = display;
}

// The ink an item of an owner-drawn list or combo box of a page leaves on a 48 x 20 picture.
long inkOfItem(HWND page, int id, int index, bool combo) {
  HWND list = GetDlgItem(page, id);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 48, 20);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = combo ? ODT_COMBOBOX : ODT_LISTBOX;
  item.CtlID = UINT(id);
  item.itemID = UINT(index);
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = list;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 48, 20};
  item.itemData = ULONG_PTR(SendMessageA(list, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(index), 0));
  SendMessageA(page, WM_DRAWITEM, WPARAM(id), LPARAM(&item));
  const COLORREF back = GetSysColor(COLOR_WINDOW);
  long ink = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 48; ++x) ink += GetPixel(dc, x, y) != back;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ink;
}

// The style lists show their styles: every frame style and pattern leaves ink, dashes less
// than a solid line, and the screen's widths grow a pixel at a time.
TEST_F(DesignWindows, TheStyleListsDrawTheirStyles) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  RowPage framePage(box, 3, frameWindow);
  ASSERT_NE(nullptr, framePage.window);
  HWND styles = GetDlgItem(framePage.window, 3121);
  for (int i = 0; i < SendMessageA(styles, LB_GETCOUNT, 0, 0); ++i)
    if (SendMessageA(styles, LB_GETITEMDATA, WPARAM(i), 0) != 5)  // the style without a frame
      EXPECT_GT(inkOfItem(framePage.window, 3121, i, false), 20) << "frame style item " << i;
  EXPECT_GT(inkOfItem(framePage.window, 3121, itemWithValue(styles, 0), false),
            inkOfItem(framePage.window, 3121, itemWithValue(styles, 2), false))
      << "a solid frame inks more than a dotted one";
  FormMgr* form = FMrecord(d);
  const auto display = form->displayFlags;
  form->displayFlags |= kFMDispScreen;
  {
    RowPage widths(box, 3, frameWindow);
    long before = 0;
    for (int i = 0; i < 7; ++i) {
      const long ink = inkOfItem(widths.window, 3122, i, true);
      EXPECT_GT(ink, before) << "width " << i;
      before = ink;
    }
  }
  form->displayFlags = display;
  RowPage patterns(box, 2, frameWindow);
  ASSERT_NE(nullptr, patterns.window);
  const LRESULT n = SendDlgItemMessageA(patterns.window, 3113, LB_GETCOUNT, 0, 0);
  ASSERT_EQ(24, n);
  for (int i = 0; i < n; ++i) EXPECT_GT(inkOfItem(patterns.window, 3113, i, false), 20) << "pattern " << i;
  EXPECT_NE(inkOfItem(patterns.window, 3113, 1, false), inkOfItem(patterns.window, 3113, 4, false))
      << "light and maximum dots differ";
}

// A field whose date format cannot be read has no Date radio: the first readable kind is chosen.
TEST_F(DesignWindows, AnUnreadableFormatKindHidesItsRadio) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIObject* field = add(FormPageNth(DSGNgetFormMgr(frame), 1), "Field", "Number");
  SeenAs seen(field, {}, {0x60055});
  RowPage page(field, 15, frameWindow);
  ASSERT_NE(nullptr, page.window);
  ShowWindow(page.window, SW_SHOW);
  EXPECT_FALSE(page.visible(3251));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.window, 3251)));
  EXPECT_FALSE(checkedItem(page.window, 3251));
  EXPECT_TRUE(checkedItem(page.window, 3252)) << "numbers, the next kind the field reads";
  LONG at = 0, next = 0;
  int numbers = 0;
  for (char name[256]; FmtEnumPickList(&at, 0, name, &next), name[0]; at = next) ++numbers;
  EXPECT_EQ(numbers, SendDlgItemMessageA(page.window, 3256, LB_GETCOUNT, 0, 0)) << "the list holds number formats";
}

// Radio buttons need values: a field that has none, chosen to show as radio buttons, keeps the
// page with the message that says so.
TEST_F(DesignWindows, RadioButtonsWithoutValuesKeepThePage) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIObject* field = add(FormPageNth(DSGNgetFormMgr(frame), 1), "Field", "NoValues");
  RowPage page(field, 13, frameWindow);
  ASSERT_NE(nullptr, page.window);
  const PRchoiceRow* rows = nullptr;
  for (int i = 0; i < field->cls->propertyCount && !rows; ++i)
    if (field->cls->properties[i].id == 70) rows = field->cls->properties[i].choices;
  ASSERT_NE(nullptr, rows);
  if (rows->textId >= 0 && (rows->flags & kPRRowHidden)) ++rows;
  int radios = -1;
  for (int i = 0; rows[i].textId >= 0 && radios < 0; ++i)
    if (rows[i].value == 3) radios = i;
  ASSERT_GE(radios, 0);
  vrplat::headless::TakeMessageBoxLog();
  comboChoose(page.window, 3232, radios);
  ASSERT_TRUE(changed(page.window, 3232));
  EXPECT_FALSE(layoutrt::pageOf(page.window)->OnKillActive(frameWindow));
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].text.find("A field object with Display Type Radio Buttons needs at least one value defined."))
      << boxes[0].text;
  EXPECT_EQ(page.window, boxes[0].owner);
}

// A click on a colour page's "Add Custom Color..." whose colour dialog is given a colour of its
// own (its red, green and blue boxes typed, then OK) by a timer of the frame.
void addCustomColour(HWND frame, HWND page, COLORREF colour) {
  static int gTicks = 0;
  static COLORREF gColour = 0;
  gTicks = 0;
  gColour = colour;
  SetTimer(frame, 77, 1, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = FindWindowA(nullptr, "Custom Color");
    if (!dialog) return;
    HWND boxes = reinterpret_cast<HWND>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (++gTicks == 2) {
      const UINT parts[3] = {GetRValue(gColour), GetGValue(gColour), GetBValue(gColour)};
      for (int k = 0; k < 3; ++k) SetDlgItemInt(boxes, 105 + k, parts[k], FALSE);
    } else if (gTicks == 3) {
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
  });
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(3112, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 3112)));
  KillTimer(frame, 77);
}

// The colour lists: a system colour selects the custom slot that holds it and leaves the
// selection alone when none does; a custom colour chosen in one list shows in another open list
// when it next draws the slot.
TEST_F(DesignWindows, ColourListsShareTheirCustomColours) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  UIObject* other = add(FormPageNth(d, 1), "Box", "Other");
  std::vector<std::uint32_t> kept;
  for (int i = 0; i < kPRCustomColors; ++i) kept.push_back(PRcustomColor(i));
  PRsetCustomColor(3, 0x80000005u);
  {
    SeenAs seen(box, {{0x25, std::int32_t(0x80000005u)}});
    RowPage page(box, 1, frameWindow);
    ASSERT_NE(nullptr, page.window);
    EXPECT_EQ(19, SendDlgItemMessageA(page.window, 3111, LB_GETCURSEL, 0, 0)) << "the slot holding the system colour";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page.window, 3112)));
  }
  PRsetCustomColor(3, 0xFFFFFF);
  {
    SeenAs seen(box, {{0x25, 0x0000FF}});
    RowPage page(box, 1, frameWindow);
    ASSERT_NE(nullptr, page.window);
    ASSERT_EQ(10, SendDlgItemMessageA(page.window, 3111, LB_GETCURSEL, 0, 0));
    layoutrt::PropControl* colours = controlOf(page.window, 3111);
    std::int32_t system = std::int32_t(0x80000005u);
    alignas(8) std::uint8_t v[256] = {};
    std::memcpy(v, &system, sizeof system);
    seen.shown[0x25] = system;
    colours->SetChanged(true);
    colours->Refresh();
    EXPECT_EQ(10, SendDlgItemMessageA(page.window, 3111, LB_GETCURSEL, 0, 0)) << "no slot holds it: the selection stays";
  }

  RowPage first(box, 1, frameWindow), second(other, 1, frameWindow);
  ASSERT_NE(nullptr, first.window);
  ASSERT_NE(nullptr, second.window);
  ShowWindow(first.window, SW_SHOW);
  ShowWindow(second.window, SW_SHOW);
  HWND mine = GetDlgItem(first.window, 3111), theirs = GetDlgItem(second.window, 3111);
  choose(mine, 17);
  addCustomColour(frameWindow, first.window, RGB(0, 100, 100));
  const std::uint32_t made = std::uint32_t(SendMessageA(mine, LB_GETITEMDATA, 17, 0));
  EXPECT_EQ(RGB(0, 100, 100), made);
  EXPECT_EQ(made, PRcustomColor(1));
  // The other list draws the slot.
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.CtlID = 3111;
  item.itemID = 17;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = theirs;
  item.hDC = GetDC(theirs);
  item.itemData = ULONG_PTR(SendMessageA(theirs, LB_GETITEMDATA, 17, 0));
  SendMessageA(theirs, LB_GETITEMRECT, 17, LPARAM(&item.rcItem));
  SendMessageA(second.window, WM_DRAWITEM, 3111, LPARAM(&item));
  ReleaseDC(theirs, item.hDC);
  EXPECT_EQ(made, std::uint32_t(SendMessageA(theirs, LB_GETITEMDATA, 17, 0))) << "drawn with the new colour";
  for (int i = 0; i < kPRCustomColors; ++i) PRsetCustomColor(i, kept[std::size_t(i)]);
}

// A custom colour chosen in the colour dialog of one colour list is the colour table's: the
// property menus offer its swatch, a colour list opened afterwards shows it, the desktop settings
// keep it, and a desktop started again over those settings gives it back once its form objects
// register.
TEST_F(DesignWindows, ACustomColourFromTheColourDialogReachesTheMenusTheListsAndTheSettings) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIObject* box = boxOf(DSGNgetFormMgr(frame));
  std::vector<std::uint32_t> kept;
  for (int i = 0; i < kPRCustomColors; ++i) kept.push_back(PRcustomColor(i)), PRsetCustomColor(i, 0xFFFFFF);
  const COLORREF made = RGB(10, 200, 30);
  {
    RowPage page(box, 1, frameWindow);
    ASSERT_NE(nullptr, page.window);
    ShowWindow(page.window, SW_SHOW);
    choose(GetDlgItem(page.window, 3111), 18);  // the third custom slot
    addCustomColour(frameWindow, page.window, made);
  }
  ASSERT_EQ(made, PRcustomColor(2)) << "the colour table's third custom row";
  EXPECT_EQ("001ec80a", desk->setting("Properties", "CustomColor3"));
  EXPECT_FALSE(desk->hasSetting("Properties", "CustomColor1")) << "white slots are not written";

  // The box's Color menu: the custom swatch carries the colour and applies it.
  FMmenuRequest r{};
  r.window = frameWindow;
  ASSERT_EQ(0, FMbaseMenuStep(box, 0, &r));
  FMmenuRequest item = r;
  item.entryFlags = 0;
  item.property = 37;
  item.choices = PRchoiceTable("PRcolorValue");
  std::strcpy(item.text, "Color");
  ASSERT_EQ(0, FMbaseMenuStep(box, 2, &item));
  HMENU colours = GetSubMenu(r.menu, GetMenuItemCount(r.menu) - 1);
  ASSERT_NE(nullptr, colours);
  int found = 0;
  for (int i = 0; i < GetMenuItemCount(colours); ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfoA(colours, UINT(i), TRUE, &info));
    FMmenuInfo entry{};
    if (info.dwItemData != made || CTRLgetMenuInfo(AppGetInfo()->hwndDesktop, info.wID, &entry) != 0) continue;
    ++found;
    EXPECT_NE(0u, info.fType & MFT_OWNERDRAW);
    EXPECT_EQ(std::uintptr_t(made), entry.value);
  }
  FMbaseMenuStep(box, 5, &r);
  EXPECT_EQ(1, found) << "one swatch of the custom colour in the Color menu";

  {
    RowPage later(box, 1, frameWindow);
    ASSERT_NE(nullptr, later.window);
    EXPECT_EQ(LRESULT(made), SendDlgItemMessageA(later.window, 3111, LB_GETITEMDATA, 18, 0))
        << "a colour list opened later";
  }

  // A new start: the table white again, a desktop over the same settings.
  for (int i = 0; i < kPRCustomColors; ++i) PRsetCustomColor(i, 0xFFFFFF);
  {
    vrtest::TestDesktop again;
    again.setSetting("Properties", "CustomColor3", desk->setting("Properties", "CustomColor3"));
    ASSERT_NE(nullptr, FOBregister(again.window()));
    EXPECT_EQ(made, PRcustomColor(2)) << "loaded from the settings when the form objects register";
    PRsetCustomColor(2, 0x123456);
    FOBregister(again.window());
    EXPECT_EQ(0x123456u, PRcustomColor(2)) << "loaded once for the application";
  }
  for (int i = 0; i < kPRCustomColors; ++i) PRsetCustomColor(i, kept[std::size_t(i)]);
}

// The Picture page: "(None)" and the pictures of the input-picture library, each one the
// picture service accepts; a chosen picture is written with its description shown; a picture
// the library lacks joins it under its own text; the assistant's picture is chosen, and a
// cancelled assistant changes nothing.
TEST_F(DesignWindows, ThePicturePageChoosesAndAddsInputPictures) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIObject* field = add(FormPageNth(DSGNgetFormMgr(frame), 1), "Field", "Coded");
  hZqeLd driver = 0;
  ASSERT_EQ(ZQE_OK, ZqeGetDefaultLangDriver(&driver));
  auto putPicture = [&](const char* picture) {
    alignas(8) char v[256] = {};
    std::snprintf(v, sizeof v, "%s", picture);
    return UIop<UIOpropertyOp>(field, kSlotPutProperty)(field, 0xAC, v);
  };
  {
    RowPage page(field, 14, frameWindow);
    ASSERT_NE(nullptr, page.window);
    HWND chooser = GetDlgItem(page.window, 3241);
    ASSERT_TRUE(IsWindowEnabled(chooser)) << "the library is in the program folder";
    const LRESULT n = SendMessageA(chooser, CB_GETCOUNT, 0, 0);
    ASSERT_GE(n, 5);
    EXPECT_EQ("(None)", comboChoice(chooser)) << "the field has no picture";
    // Every picture offered is one the picture service accepts.
    std::vector<std::string> offered;
    for (LRESULT i = 1; i < n; ++i) {
      comboChoose(page.window, 3241, int(i));
      const std::string picture(reinterpret_cast<const char*>(controlOf(page.window, 3241)->value));
      EXPECT_EQ(0, pixCheckPicture(driver, picture.c_str())) << picture;
      EXPECT_FALSE(textOf(GetDlgItem(page.window, 3242)).empty()) << "its description: " << picture;
      offered.push_back(picture);
    }
    comboChoose(page.window, 3241, 1);
    EXPECT_TRUE(changed(page.window, 3241));
    layoutrt::pageOf(page.window)->OnApply(false);
    EXPECT_EQ(offered[0], textProperty(field, 0xAC));
    comboChoose(page.window, 3241, 0);
    EXPECT_EQ("", textOf(GetDlgItem(page.window, 3242)));
    EXPECT_TRUE(changed(page.window, 3241));
  }
  // A picture the library lacks is added under its own text and chosen.
  ASSERT_EQ(0, putPicture("&&-##"));
  {
    RowPage page(field, 14, frameWindow);
    ASSERT_NE(nullptr, page.window);
    HWND chooser = GetDlgItem(page.window, 3241);
    EXPECT_EQ("&&-##", comboChoice(chooser));
    EXPECT_FALSE(changed(page.window, 3241));
    // The assistant: cancelled, nothing changes; its picture is chosen and written.
    ui::AddDialogRule({"Input Picture Assistant", 0}, {ui::TypeInto(101, "###"), ui::PressButton(IDCANCEL)}, true);
    SendMessageA(page.window, WM_COMMAND, MAKEWPARAM(3243, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page.window, 3243)));
    EXPECT_EQ("&&-##", comboChoice(chooser));
    EXPECT_FALSE(changed(page.window, 3241));
    ui::AddDialogRule({"Input Picture Assistant", 0},
                      {ui::Run([](HWND dialog) { EXPECT_EQ("&&-##", textOf(GetDlgItem(dialog, 101))); }),
                       ui::TypeInto(101, "##-&&&"), ui::TypeInto(102, "Batch"), ui::PressButton(IDOK)},
                      true);
    SendMessageA(page.window, WM_COMMAND, MAKEWPARAM(3243, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page.window, 3243)));
    EXPECT_EQ("Batch", comboChoice(chooser));
    EXPECT_TRUE(changed(page.window, 3241));
    layoutrt::pageOf(page.window)->OnApply(false);
    EXPECT_EQ("##-&&&", textProperty(field, 0xAC));
  }
}

// The setup sheet of a design window (command 7227): "Design Setup" in design mode shows the
// document's options, grid and rulers of its mode; OK writes them back and lays the window out,
// with the rulers' unit told of a new unit; Cancel changes nothing. In run mode ("Form Setup")
// only the drawing option and the horizontal and expanded rulers of the run-mode byte change.
TEST_F(DesignWindows, TheSetupSheetShowsAndChangesTheDocumentsOptionsGridAndRulers) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  FormMgr* f = FMrecord(d);
  ASSERT_NE(nullptr, f);
  f->displayFlags = (f->displayFlags & ~0x800Eu) | 0x2 | 0x8;  // frame objects; outlined move off
  f->gridUnits = 2, f->gridMajor = 2, f->gridSubdivisions = 20;
  FMgridCalculateInterval(d);
  f->rulerFlags = 0x183D;
  struct Seen {
    std::string caption;
    bool boxes[4] = {};
    std::string unit, major, minor;
    int minorPosition = -1;
    bool rulers[3] = {};
    bool enabled[5] = {};
  } seen;
  auto look = ui::Run([&seen](HWND sheet) {
    seen.caption = textOf(sheet);
    HWND page = pageOfSheet(sheet);
    ASSERT_NE(nullptr, page);
    for (int i = 0; i < 4; ++i) seen.boxes[i] = checkedItem(page, 100 + i);
    seen.unit = textOf(GetDlgItem(page, 251));
    seen.major = textOf(GetDlgItem(page, 252));
    seen.minor = textOf(GetDlgItem(page, 254));
    seen.minorPosition = LOWORD(SendDlgItemMessageA(page, 255, UDM_GETPOS, 0, 0));
    for (int i = 0; i < 3; ++i) seen.rulers[i] = checkedItem(page, 120 + i);
    const int ids[5] = {100, 102, 120, 121, 251};
    for (int i = 0; i < 5; ++i) seen.enabled[i] = IsWindowEnabled(GetDlgItem(page, ids[i])) != 0;
  });
  ui::AddDialogRule({"Design Setup", 0}, {look, ui::PressButton(IDCANCEL)}, true);
  SendMessageA(frame, WM_COMMAND, 7227, 0);
  EXPECT_EQ("Design Setup", seen.caption);
  const bool boxes[4] = {true, true, true, false};  // from inside, frame, flicker-free, outlined
  for (int i = 0; i < 4; ++i) EXPECT_EQ(boxes[i], seen.boxes[i]) << 100 + i;
  EXPECT_EQ("Centimeters", seen.unit);
  EXPECT_EQ("2", seen.major);
  EXPECT_EQ("20", seen.minor);
  EXPECT_EQ(3, seen.minorPosition);
  const bool rulers[3] = {true, true, false};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rulers[i], seen.rulers[i]) << 120 + i;
  EXPECT_EQ(0x183Du, f->rulerFlags) << "Cancel changes nothing";

  // OK: inches, the minor division moved by its up-down, the vertical ruler off and the
  // expanded one on, frame objects off and outlined move on.
  HWND horizontal = f->rulers[0];
  ASSERT_NE(nullptr, horizontal);
  auto change = ui::Run([](HWND sheet) {
    HWND page = pageOfSheet(sheet);
    HWND units = GetDlgItem(page, 251);
    SendMessageA(units, CB_SETCURSEL, 0, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(251, CBN_SELCHANGE), reinterpret_cast<LPARAM>(units));
    EXPECT_EQ("16", textOf(GetDlgItem(page, 254))) << "the new unit's division at the same position";
    // The arrow of the minor up-down while its edit has the focus: the typed 8 is position 1,
    // one up is position 2, ten to the inch.
    HWND minor = GetDlgItem(page, 254);
    typeText(minor, "8");
    designpages::pressArrow(page, 255, 1);
    EXPECT_EQ("10", textOf(minor));
    for (int id : {101, 103, 120, 122}) SendDlgItemMessageA(page, id, BM_CLICK, 0, 0);
  });
  ui::AddDialogRule({"Design Setup", 0}, {change, ui::PressButton(IDOK)}, true);
  for (MSG m; PeekMessageA(&m, horizontal, 1030, 1030, PM_REMOVE);) {}
  f->displayFlags &= ~kFMDispRulers;
  SendMessageA(frame, WM_COMMAND, 7227, 0);
  EXPECT_EQ(0u, f->displayFlags & 0x2) << "frame objects off";
  EXPECT_EQ(0u, f->displayFlags & 0x8) << "outlined move on clears the bit";
  EXPECT_EQ(1, f->gridUnits);
  EXPECT_EQ(10, f->gridSubdivisions);
  EXPECT_EQ(2, f->gridMajor);
  std::int32_t interval[2] = {};
  FMgridSetInterval(interval, 1, 2, 10);
  EXPECT_EQ(interval[0], f->gridX) << "the grid is worked out again";
  EXPECT_NE(0u, f->state & kFMStModified) << "a new grid is a change of the document, which a close offers to save";
  EXPECT_EQ((0x183Du & ~0x4u) | 0x40u, f->rulerFlags);
  MSG told{};
  EXPECT_TRUE(PeekMessageA(&told, horizontal, 1030, 1030, PM_REMOVE)) << "the ruler hears of the new unit";
  EXPECT_EQ(1u, told.wParam);
  EXPECT_NE(0u, f->displayFlags & kFMDispRulers) << "rulers changed and on: the frame shows them";
  EXPECT_TRUE(IsWindowVisible(f->formatBar)) << "the window is laid out for the expanded ruler";

  // Run mode: the run byte, and the design-only controls disabled.
  FMsetModified(d, 0);
  f->documentFlags &= ~kFMDocDesign;
  seen = Seen{};
  auto runChange = ui::Run([](HWND sheet) {
    HWND page = pageOfSheet(sheet);
    SendDlgItemMessageA(page, 121, BM_CLICK, 0, 0);
    SendDlgItemMessageA(page, 102, BM_CLICK, 0, 0);
  });
  ui::AddDialogRule({"Form Setup", 0}, {look, runChange, ui::PressButton(IDOK)}, true);
  const std::uint32_t before = f->rulerFlags;
  const std::uint16_t unit = f->gridUnits;
  EXPECT_EQ(1, DSGNdocumentSetup(frame, d));
  f->documentFlags |= kFMDocDesign;
  EXPECT_EQ("Form Setup", seen.caption);
  const bool enabled[5] = {false, true, false, true, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(enabled[i], seen.enabled[i]) << i;
  EXPECT_EQ(before & 0xFFu, f->rulerFlags & 0xFFu) << "the design byte stays";
  EXPECT_EQ(((before >> 8) ^ 0x20u) & 0xFFu, (f->rulerFlags >> 8) & 0xFFu) << "the run byte's horizontal ruler";
  EXPECT_NE(0u, f->displayFlags & 0x4) << "flicker-free off sets the bit";
  EXPECT_EQ(unit, f->gridUnits);
  EXPECT_EQ(0u, f->state & kFMStModified) << "the grid is as it was";
  EXPECT_EQ(0, DSGNdocumentSetup(frame, nullptr));
}

}  // namespace designwindow_test
