// Property menus: the base steps (the header, the fixed object menu, items from properties,
// showing the menu), the menu-info table behind the items, and the value menus of typefaces,
// font styles, sizes and justification.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "maker/menuflags.h"
#include "coresvc/fmtcat.h"
#include "docfixture.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/shapes.h"
#include "objsvc/propids.h"
#include "objsvc/props.h"
#include "uidriver/uidriver.h"
#include "win32/testhooks.h"

namespace propmenus_test {
namespace ui = vrplat::uidriver;

std::vector<UINT> gCommands;
LRESULT CALLBACK Recorder(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) gCommands.push_back(UINT(LOWORD(wp)));
  return DefWindowProcA(w, m, wp, lp);
}

class PropMenus : public docfile_test::DocFileBase {
 protected:
  // The desktop whose menu table an object's menu fills: its document's owner, else the
  // application's desktop.
  static HWND menuDesktop(UIObject* o) {
    UIManager* m = UIOmanager(o);
    if (m && FMrecord(m))
      if (HWND owner = static_cast<FormDocument*>(static_cast<UIObject*>(m))->owner) return owner;
    return AppGetInfo()->hwndDesktop;
  }
  void SetUp() override {
    DocFileBase::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = "PropMenuRecorder";
    wc.hInstance = GetModuleHandleA(nullptr);
    RegisterClassA(&wc);
    recorder = CreateWindowExA(0, "PropMenuRecorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    gCommands.clear();
  }
  void TearDown() override {
    DestroyWindow(recorder);
    UnregisterClassA("PropMenuRecorder", GetModuleHandleA(nullptr));
    DocFileBase::TearDown();
  }
  UIManager* form(UIObject** page) {
    UIManager* d = newDocument();
    *page = FormPageAdd(d);
    return d;
  }
  static std::string textOf(HMENU menu, int at) {
    char text[64] = {};
    GetMenuStringA(menu, UINT(at), text, sizeof text, MF_BYPOSITION);
    return text;
  }
  static UINT stateOf(HMENU menu, UINT command) { return GetMenuState(menu, command, MF_BYCOMMAND); }
  static UINT stateAt(HMENU menu, int at) { return GetMenuState(menu, UINT(at), MF_BYPOSITION); }
  FMmenuRequest request() {
    FMmenuRequest r{};
    r.window = recorder;
    return r;
  }
  // A visible box on the page of a new form.
  UIObject* visibleBox() {
    UIObject* page = nullptr;
    form(&page);
    UIObject* box = add(page, "Box", "B");
    box->objectFlags |= kUIOVisible;
    return box;
  }
  // A menu of the object begun in a mode (its header made; the caller ends it with step 5), and
  // the item of a property with choices added to it under a text.
  FMmenuRequest begun(UIObject* o, std::uint32_t mode) {
    FMmenuRequest r = request();
    r.mode = mode;
    EXPECT_EQ(0, FMbaseMenuStep(o, 0, &r));
    return r;
  }
  static void addChoices(UIObject* o, FMmenuRequest& r, std::uint32_t property, const PRchoiceRow* rows, const char* text) {
    FMmenuRequest item = r;
    item.entryFlags = 0;
    item.property = property;
    item.choices = rows;
    std::strcpy(item.text, text);
    EXPECT_EQ(0, FMbaseMenuStep(o, 2, &item));
    r.itemCount = item.itemCount;
  }
  HWND recorder = nullptr;
};

TEST_F(PropMenus, ABoxMenuHasTheFixedItemsAndAPrototypeCopyDisablesCutCopyAndPaste) {
  // The items of kind 2 take the desktop's command states, which other tests leave as they set
  // them: Cut is offered, as for an object selected in design.
  SetMenuFlag(30651, 0);
  UIObject* page = nullptr;
  form(&page);
  UIObject* box = add(page, "Box", "Box1");
  FMmenuRequest r = request();
  ASSERT_EQ(0, FMbaseMenuStep(box, 0, &r));
  ASSERT_EQ(0, FMbaseMenuStep(box, 1, &r));
  EXPECT_EQ("Box1", textOf(r.menu, 0)) << "the header is the object's name";
  EXPECT_EQ("P&roperties", textOf(r.menu, 1));
  EXPECT_EQ("&Object Explorer", textOf(r.menu, 2));
  EXPECT_EQ("Cu&t", textOf(r.menu, 4));
  EXPECT_EQ("Copy to Tool&bar", textOf(r.menu, 7));
  EXPECT_EQ(0u, stateOf(r.menu, 30651) & (MF_DISABLED | MF_GRAYED));
  EXPECT_EQ(UINT(MF_GRAYED), stateOf(r.menu, 7342) & MF_GRAYED) << "no explorer to open: greyed, not a dead item";
  EXPECT_EQ(0, FMbaseMenuStep(box, 5, &r));
  // A prototype copy.
  UIObject* proto = FMmakePrototype(box, 1);
  ASSERT_NE(nullptr, proto);
  FMmenuRequest p = request();
  ASSERT_EQ(0, FMbaseMenuStep(proto, 0, &p));
  ASSERT_EQ(0, FMbaseMenuStep(proto, 1, &p));
  EXPECT_EQ("PROTO:Box", textOf(p.menu, 0));
  EXPECT_NE(0u, stateAt(p.menu, 1) & MF_SEPARATOR) << "a separator after the header";
  for (UINT command : {7342u, 30651u, 30652u, 30653u, 7213u})
    EXPECT_NE(0u, stateOf(p.menu, command) & MF_DISABLED) << command;
  EXPECT_EQ(0u, stateOf(p.menu, 7225) & MF_DISABLED);
  FMbaseMenuStep(proto, 5, &p);
  UIOdestroy(proto);
}

TEST_F(PropMenus, TheMenuOpensOnTheFormAndItsItemsComeFromTheTable) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_NE(nullptr, d);
  docs.push_back(d);
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  HWND w = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  ASSERT_NE(nullptr, w);
  UIObject* box = add(FormPageNth(d, 1), "Box", "Shown");
  ui::TakeMenuLog();
  ui::AddPopupMenuRule(ui::ChooseText("Copy to Toolbar"));
  POINT at{40, 40};
  FMpropertyMenu(d, box, 0, 0, &at, 0);
  const auto log = ui::TakeMenuLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_TRUE(log[0].answered);
  EXPECT_EQ(7213u, log[0].command);
  DestroyWindow(frame);
}

// The picture of an open menu, taken from its popup window, and the menu cancelled.
struct MenuShot {
  std::string path;
  bool saved = false;
  int itemRows = 0;  // rows of the picture holding dark pixels (the items' texts)
};
bool pictureMenu(const vrplat::ui::PopupMenuInfo& info, void* context) {
  auto* shot = static_cast<MenuShot*>(context);
  if (info.popup && !shot->saved) {
    shot->saved = ui::SavePng(info.popup, shot->path);
    RECT r{};
    GetClientRect(info.popup, &r);
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) {
        const COLORREF c = ui::PixelAt(info.popup, x, y);
        if (GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80) {
          ++shot->itemRows;
          break;
        }
      }
  }
  EndMenu();
  return false;
}

TEST_F(PropMenus, ABoxMenuOpenOnTheFormIsDrawnWithItsItems) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_NE(nullptr, d);
  docs.push_back(d);
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  HWND w = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  ASSERT_NE(nullptr, w);
  UIObject* box = add(FormPageNth(d, 1), "Box", "Pictured");
  const char* out = std::getenv("VR_TEST_OUTPUT");
  MenuShot shot{std::string(out ? out : ".") + "/form_box_menu.png"};
  vrplat::ui::SetPopupMenuHook(pictureMenu, &shot);
  POINT at{40, 40};
  FMpropertyMenu(d, box, 0, 0, &at, 0);
  ui::Install();  // the driver answers menus again
  EXPECT_TRUE(shot.saved);
  EXPECT_GT(shot.itemRows, 8 * 5) << "the header and the fixed items are drawn";
  DestroyWindow(frame);
}

TEST_F(PropMenus, ItemsFromPropertiesTheFilterAndAFullTable) {
  UIObject* box = visibleBox();
  FMmenuRequest r = request();
  ASSERT_EQ(0, FMbaseMenuStep(box, 0, &r));
  // A set boolean is a check item whose value clears it.
  FMmenuRequest item = r;
  item.entryFlags = 0;  // an item request of its own
  item.property = 50;
  std::strcpy(item.text, "Visible");
  ASSERT_EQ(0, FMbaseMenuStep(box, 2, &item));
  r.itemCount = item.itemCount;
  ASSERT_NE(0xFFFFFFFFu, stateOf(r.menu, 10240 + 1)) << "the item is there";
  EXPECT_NE(0u, stateOf(r.menu, 10240 + 1) & MF_CHECKED);
  FMmenuInfo info{};
  ASSERT_EQ(0, CTRLgetMenuInfo(menuDesktop(box), 10240 + 1, &info));
  EXPECT_EQ(50u, info.property);
  EXPECT_EQ(0u, info.value);
  // Filter mode keeps only the target property.
  item = r;
  item.entryFlags = 0;  // an item request of its own
  item.mode |= 0x2;
  item.target = 37;
  item.property = 50;
  ASSERT_EQ(0, FMbaseMenuStep(box, 2, &item));
  EXPECT_EQ(r.itemCount, item.itemCount) << "left out";
  item.entryFlags = 0;
  item.property = 37;
  item.choices = PRchoiceTable("PRcolorValue");
  std::strcpy(item.text, "Color");
  ASSERT_EQ(0, FMbaseMenuStep(box, 2, &item));
  EXPECT_GT(item.itemCount, r.itemCount) << "the colours of the target";
  // The table holds 300 entries; the 301st item fails.
  r.itemCount = item.itemCount;
  int rc = 0;
  while (rc == 0 && r.itemCount < 400) {
    FMmenuRequest plain = r;
    plain.entryFlags = 0;
    plain.property = 35;
    std::strcpy(plain.text, "x");
    rc = FMbaseMenuStep(box, 2, &plain);
    r.itemCount = plain.itemCount;
  }
  EXPECT_EQ(33026, rc);
  EXPECT_EQ(300u, r.itemCount);
  FMbaseMenuStep(box, 5, &r);
}

TEST_F(PropMenus, AMenuOfOneItemSendsItsCommandAtOnce) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* box = add(page, "Box", "Alone");
  FMmenuRequest r = request();
  ASSERT_EQ(0, FMbaseMenuStep(box, 0, &r));
  ui::TakeMenuLog();
  ASSERT_EQ(0, FMbaseMenuStep(box, 4, &r));
  EXPECT_TRUE(ui::TakeMenuLog().empty()) << "no menu was shown";
  ASSERT_EQ(1u, gCommands.size());
  EXPECT_EQ(10240u, gCommands[0]);
  FMbaseMenuStep(box, 5, &r);
}

TEST_F(PropMenus, ValueMenusOfTypefacesStylesAndJustification) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* box = add(page, "Box", "V");
  CTRLpushMenuInfo(desk->window());
  std::vector<std::string> names;
  for (int i = 0; i < 25; ++i) names.push_back("Face" + std::to_string(i));
  std::vector<const char*> faces;
  for (const std::string& n : names) faces.push_back(n.c_str());
  struct Case {
    int count;
    int items;
  } cases[] = {{25, 22}, {20, 20}};
  for (const Case& c : cases) {
    FMmenuRequest r = request();
    HMENU popup = CreatePopupMenu();
    ASSERT_EQ(0, FMtypefaceItems(&r, popup, "Face3", faces.data(), c.count));
    EXPECT_EQ(c.items, GetMenuItemCount(popup)) << c.count;
    EXPECT_NE(0u, stateAt(popup, 3) & MF_CHECKED);
    if (c.count > 20) {
      EXPECT_NE(0u, stateAt(popup, 20) & MF_SEPARATOR);
      EXPECT_EQ("More Typefaces...", textOf(popup, 21));
    }
    DestroyMenu(popup);
  }
  // Font style byte 0x80: Bold and Italic are checked.
  FMmenuRequest r = request();
  r.choices = PRchoiceTable("font_style");
  HMENU popup = CreatePopupMenu();
  const std::uint8_t style = 0x80;
  ASSERT_EQ(0, FMvalueMenu(box, &r, &style, popup));
  ASSERT_EQ(5, GetMenuItemCount(popup));
  const bool expected[5] = {false, true, true, false, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], (stateAt(popup, i) & MF_CHECKED) != 0) << i;
  DestroyMenu(popup);
  // Justification 9: Center and the vertical Center.
  r = request();
  r.choices = PRchoiceTable("PRtvJustValue");
  popup = CreatePopupMenu();
  const std::uint8_t just = 9;
  ASSERT_EQ(0, FMvalueMenu(box, &r, &just, popup));
  ASSERT_EQ(6, GetMenuItemCount(popup));
  const bool centred[6] = {false, true, false, false, true, false};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(centred[i], (stateAt(popup, i) & MF_CHECKED) != 0) << i;
  DestroyMenu(popup);
  // Font sizes without an object: 8, 10, 12 and 14, none checked.
  r = request();
  r.choices = PRchoiceTable("font_size");
  popup = CreatePopupMenu();
  ASSERT_EQ(0, FMvalueMenu(nullptr, &r, nullptr, popup));
  ASSERT_EQ(4, GetMenuItemCount(popup));
  EXPECT_EQ("14", textOf(popup, 3));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0u, stateAt(popup, i) & MF_CHECKED);
  DestroyMenu(popup);
  CTRLpopMenuInfo(desk->window());
}

// The format menu lists the formats of its property's kind, at most 20 with the current one
// checked, then a separator and "More Formats...", whose entry runs the format dialog. A
// property of no format kind has no format menu.
TEST_F(PropMenus, TheFormatMenuListsTwentyFormatsOfItsKindAndMoreFormats) {
  auto formatsOf = [](int kind) {
    std::vector<std::pair<std::string, WORD>> out;
    LONG at = 0, next = 0;
    for (char name[256]; FmtEnumPickList(&at, kind, name, &next), name[0]; at = next) out.emplace_back(name, WORD(next));
    return out;
  };
  // More date formats than a menu shows.
  for (int i = static_cast<int>(formatsOf(1).size()); i < 24; ++i) {
    WORD handle = 0;
    const std::string name = "dd.mm.yy " + std::to_string(i);
    ASSERT_EQ(0u, FmtStr2Hdl(desk->window(), "DD2M2Y3O(%D.%M.%Y)", name.c_str(), &handle, FALSE)) << i;
  }
  UIObject* page = nullptr;
  form(&page);
  UIObject* box = add(page, "Box", "Box1");
  CTRLpushMenuInfo(menuDesktop(box));
  struct Case {
    std::uint32_t property;
    int kind;
  } cases[] = {{0x60055, 1}, {0x6008E, 3}, {0x60057, 0}};
  for (const Case& c : cases) {
    const auto formats = formatsOf(c.kind);
    ASSERT_FALSE(formats.empty()) << c.kind;
    const std::size_t listed = std::min<std::size_t>(formats.size(), 20);
    if (c.kind == 1) ASSERT_EQ(20u, listed);
    FMmenuRequest r = request();
    r.property = c.property;
    r.choices = PRchoiceTable("PRformatValue");
    r.itemCount = 0;
    HMENU popup = CreatePopupMenu();
    const WORD current = formats[1 % formats.size()].second;
    ASSERT_EQ(0, FMvalueMenu(box, &r, &current, popup)) << c.kind;
    ASSERT_EQ(int(listed) + 2, GetMenuItemCount(popup)) << c.kind;
    for (std::size_t i = 0; i < listed; ++i) {
      EXPECT_EQ(formats[i].first, textOf(popup, int(i))) << c.kind << " " << i;
      EXPECT_EQ(formats[i].second == current, (stateAt(popup, int(i)) & MF_CHECKED) != 0) << c.kind << " " << i;
    }
    EXPECT_NE(0u, stateAt(popup, int(listed)) & MF_SEPARATOR);
    EXPECT_EQ("More Formats...", textOf(popup, int(listed) + 1));
    FMmenuInfo first{}, more{};
    ASSERT_EQ(0, CTRLgetMenuInfo(menuDesktop(box), GetMenuItemID(popup, 0), &first));
    EXPECT_EQ(kFMInfoValue, first.flags & 0xFFF);
    EXPECT_EQ(formats[0].second, first.value);
    ASSERT_EQ(0, CTRLgetMenuInfo(menuDesktop(box), GetMenuItemID(popup, int(listed) + 1), &more));
    EXPECT_EQ(kFMInfoChooser, more.flags & 0xFFF);
    EXPECT_NE(0u, more.value);
    DestroyMenu(popup);
    CTRLpopMenuInfo(menuDesktop(box));
    CTRLpushMenuInfo(menuDesktop(box));
  }
  FMmenuRequest r = request();
  r.property = 0x60025;
  r.choices = PRchoiceTable("PRformatValue");
  HMENU popup = CreatePopupMenu();
  EXPECT_EQ(33026, FMvalueMenu(box, &r, nullptr, popup)) << "Color has no format kind";
  DestroyMenu(popup);
  CTRLpopMenuInfo(menuDesktop(box));
}

// "More Formats..." runs the format dialog of its property's kind: the format chosen there is
// the value; Cancel leaves the value; a property of no format kind opens no dialog.
TEST_F(PropMenus, MoreFormatsRunsTheFormatDialogOfItsKind) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* box = add(page, "Box", "Box1");
  CTRLpushMenuInfo(menuDesktop(box));
  FMmenuRequest r = request();
  r.property = 0x60057;  // Format.NumberFormat
  r.choices = PRchoiceTable("PRformatValue");
  HMENU popup = CreatePopupMenu();
  ASSERT_EQ(0, FMvalueMenu(box, &r, nullptr, popup));
  FMmenuInfo more{};
  ASSERT_EQ(0, CTRLgetMenuInfo(menuDesktop(box), GetMenuItemID(popup, GetMenuItemCount(popup) - 1), &more));
  DestroyMenu(popup);
  CTRLpopMenuInfo(menuDesktop(box));
  auto picker = reinterpret_cast<FMmenuChooser>(more.value);
  ASSERT_NE(nullptr, picker);
  WORD comma = 0;
  ASSERT_NE(0u, FmtGetFormatOfName("Comma", 0, &comma));
  constexpr int kNumberFormats = 24200, kFormatList = 311;
  auto chooseComma = ui::Run([](HWND d) {
    HWND list = ui::FindControl(d, kFormatList);
    const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Comma"));
    ASSERT_GE(at, 0);
    SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(kFormatList, LBN_SELCHANGE), LPARAM(list));
  });
  alignas(8) std::uint8_t value[256] = {};
  ui::AddDialogRule({"", kNumberFormats}, {ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(0, picker(menuDesktop(box), value, r.property, box));
  EXPECT_EQ(0, value[0] | value[1]) << "Cancel leaves the value";
  ui::AddDialogRule({"", kNumberFormats}, {chooseComma, ui::PressButton(IDOK)}, true);
  EXPECT_EQ(1, picker(menuDesktop(box), value, r.property, box));
  WORD chosen = 0;
  std::memcpy(&chosen, value, sizeof chosen);
  EXPECT_EQ(comma, chosen);
  EXPECT_EQ(0, picker(menuDesktop(box), value, 0x60025, box)) << "Color has no format dialog";
  ui::ClearDialogRules();
}

// A choice list of a dialog holds the names of its table's rows, the special rows left out; an
// owner-drawn list of swatches their values; a dialog without the list is left alone.
TEST_F(PropMenus, AChoiceListHoldsTheRowsOfItsTable) {
  HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  HWND names = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_NOTIFY, 0, 0, 100, 100, dialog, HMENU(7), nullptr, nullptr);
  HWND swatches = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_OWNERDRAWFIXED, 0, 0, 100, 100, dialog, HMENU(8),
                                  nullptr, nullptr);
  ASSERT_NE(nullptr, names);
  ASSERT_NE(nullptr, swatches);
  SendMessageA(names, LB_ADDSTRING, 0, LPARAM("left over"));
  ASSERT_EQ(1, PRfillChoiceList(dialog, 7, PRchoiceTable("PRbmpMagValue")));
  const char* expected[] = {"Best Fit", "25%", "50%", "100%", "200%", "400%"};
  ASSERT_EQ(6, SendMessageA(names, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < 6; ++i) {
    char text[32] = {};
    SendMessageA(names, LB_GETTEXT, WPARAM(i), LPARAM(text));
    EXPECT_STREQ(expected[i], text);
  }
  // The pattern table's head row is special: 24 patterns, by value.
  ASSERT_EQ(1, PRfillChoiceList(dialog, 8, PRchoiceTable("PRpatternStyleValue")));
  ASSERT_EQ(24, SendMessageA(swatches, LB_GETCOUNT, 0, 0));
  EXPECT_EQ(70, SendMessageA(swatches, LB_GETITEMDATA, 1, 0));
  EXPECT_EQ(66, SendMessageA(swatches, LB_GETITEMDATA, 23, 0));
  EXPECT_EQ(0, PRfillChoiceList(dialog, 9, PRchoiceTable("PRbmpMagValue")));
  DestroyWindow(dialog);
}
}  // namespace propmenus_test

namespace propmenus_test {
// The property sheet's pages as the object's own steps build them: their templates in order.
struct SheetPages {
  FMsheetRequest r{};
  std::vector<unsigned> templates;
  int begin = -1, pages = -1;
  explicit SheetPages(UIObject* o) {
    r.object = o;
    r.parameter = 0x5EE7;
    auto stepOf = UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu);
    begin = stepOf(o, 7, &r);
    pages = stepOf(o, 8, &r);
    for (UINT i = 0; i < r.header.nPages; ++i) templates.push_back(unsigned(ULONG_PTR(r.header.ppsp[i].pszTemplate)));
  }
  ~SheetPages() { UIop<UIOpropertyMenuOp>(r.object, kSlotPropertyMenu)(r.object, 11, &r); }
};

TEST_F(PropMenus, SheetPagesOnePerTemplateClassFirstRefusedPagesDropped) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* loose = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  struct Case {
    UIObject* object;
    const char* caption;
    std::vector<unsigned> templates;
  };
  const Case cases[] = {
      // General, Pattern, Frame, Design, Run Time.
      {add(page, "Box"), "Box", {3100, 3110, 3120, 3150, 3170}},
      // The field's own General page (with its display type); Alignment, LineSpacing and
      // WordWrap share the Text page: it comes once.
      {add(page, "Field"), "Field", {3230, 3110, 3120, 3130, 3190, 3270, 3275, 3250, 3240, 3150, 3170}},
      // Outside a form: the object's own general page, its Design and Run Time pages refused.
      {loose, nullptr, {3305, 3110, 3120}},
  };
  for (const Case& c : cases) {
    SheetPages s(c.object);
    EXPECT_EQ(0, s.begin);
    EXPECT_EQ(0, s.pages);
    EXPECT_EQ(c.templates, s.templates) << c.object->cls->className;
    if (c.caption) EXPECT_STREQ(c.caption, s.r.caption);
    EXPECT_EQ(DWORD(sizeof(PROPSHEETHEADERA)), s.r.header.dwSize);
    EXPECT_EQ(DWORD(0x209), s.r.header.dwFlags);
    EXPECT_EQ(s.r.caption, s.r.header.pszCaption);
    EXPECT_EQ(0u, s.r.header.nStartPage);
    for (UINT i = 0; i < s.r.header.nPages; ++i) {
      const PROPSHEETPAGEA& p = s.r.header.ppsp[i];
      EXPECT_EQ(DWORD(sizeof(PROPSHEETPAGEA)), p.dwSize);
      EXPECT_EQ(DWORD(PSP_HASHELP), p.dwFlags);
      EXPECT_EQ(s.r.header.hInstance, p.hInstance);
      EXPECT_EQ(LPARAM(0x5EE7), p.lParam) << "every page gets the sheet's parameter";
      EXPECT_NE(nullptr, p.pfnDlgProc);
    }
  }
  // A row past the table is no page; freeing empties the list; a sheet without pages is not run.
  SheetPages s(cases[0].object);
  auto stepOf = UIop<UIOpropertyMenuOp>(s.r.object, kSlotPropertyMenu);
  s.r.page = 0;
  s.r.row = kFMNoPageRow;
  EXPECT_NE(0, FMbaseMenuStep(s.r.object, 9, reinterpret_cast<FMmenuRequest*>(&s.r)));
  EXPECT_EQ(0, stepOf(s.r.object, 11, &s.r));
  EXPECT_EQ(0u, s.r.header.nPages);
  EXPECT_EQ(nullptr, s.r.header.ppsp);
  EXPECT_EQ(0, stepOf(s.r.object, 10, &s.r));
  UIOdestroy(loose);
}

TEST_F(PropMenus, PageTableRowsOfProperties) {
  const std::pair<std::uint32_t, std::uint32_t> rows[] = {{0, 0}, {59, 1}, {3, 4}, {8, 5}, {84, 10}, {89, 11},
                                                          {83, 26}, {10, 31}, {35, kFMNoPageRow}};
  for (auto [property, row] : rows) EXPECT_EQ(row, FMpageRowOf(property)) << property;
  EXPECT_EQ(3143u, FMpageTable()[41].dialog);
  EXPECT_EQ(3190u, FMpageTable()[12].dialog);
}
}  // namespace propmenus_test

namespace propmenus_test {
// A colour's choices: its rows are owner-drawn swatches carrying their colours; a row that
// starts a column gets a disabled bar of its own in the designer's menu, and breaks the column
// itself in a prototype's menu.
TEST_F(PropMenus, AColourSubMenuDrawsItsSwatchesAndBreaksItsColumns) {
  UIObject* box = visibleBox();
  const PRchoiceRow* rows = PRchoiceTable("PRcolorValue");
  ASSERT_NE(nullptr, rows);
  for (std::uint32_t mode : {0u, 0x4u}) {
    SCOPED_TRACE(mode);
    FMmenuRequest r = begun(box, mode);
    addChoices(box, r, 37, rows, "Color");
    HMENU colours = nullptr;
    for (int i = 0; i < GetMenuItemCount(r.menu) && !colours; ++i)
      if (textOf(r.menu, i) == "Color") colours = GetSubMenu(r.menu, i);
    ASSERT_NE(nullptr, colours);
    int drawn = 0, bars = 0, breaks = 0, texts = 0;
    for (int i = 0; i < GetMenuItemCount(colours); ++i) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STATE;
      ASSERT_TRUE(GetMenuItemInfoA(colours, UINT(i), TRUE, &info));
      if (info.fType & MFT_MENUBREAK) ++breaks;
      if (info.wID == 10239) {
        ++bars;
        EXPECT_NE(0u, info.fType & MFT_OWNERDRAW);
        EXPECT_NE(0u, info.fState & MFS_DISABLED);
        continue;
      }
      FMmenuInfo entry{};
      ASSERT_EQ(0, CTRLgetMenuInfo(menuDesktop(box), info.wID, &entry));
      if (info.fType & MFT_OWNERDRAW) {
        ++drawn;
        EXPECT_EQ(entry.value, info.dwItemData) << "the swatch carries its colour";
        EXPECT_NE(0u, entry.flags & kPRRowSwatch);
      } else {
        ++texts;
      }
    }
    int swatches = 0, columns = 0;
    for (const PRchoiceRow* row = rows; row->textId >= 0; ++row) {
      if (row->flags & kPRRowHidden) continue;
      if (row->flags & kPRRowSwatch) ++swatches;
      if (row->flags & kPRRowColumn) ++columns;
    }
    EXPECT_EQ(swatches, drawn);
    EXPECT_GE(drawn, 25) << "the named colours, the custom slots and Transparent are swatches";
    EXPECT_EQ(0, texts) << "every colour is a swatch; the palette's head row is not listed";
    EXPECT_EQ(mode ? 0 : columns, bars);
    EXPECT_EQ(columns, breaks);
    FMbaseMenuStep(box, 5, &r);
  }
}
}  // namespace propmenus_test

namespace propmenus_test {
// The head rows of the colour, style and font tables name a design-time palette or page, which
// opens nothing: no menu lists them, in the designer's menus or a prototype's, and a table of
// such a row alone adds nothing at all. Every other row is an item whose entry carries its value;
// only colours are drawn (swatches), the styles and patterns are named items in columns.
TEST_F(PropMenus, TheHeadRowsOfPalettesAreNotListed) {
  UIObject* box = visibleBox();
  struct Case {
    std::uint32_t property;
    const char* table;
  } cases[] = {
      {kPRidColor, "PRcolorValue"},
      {kPRidLineStyle, "PRlineStyleValue"},
      {PRcomponentCode(kPRidFrame, kPRidStyle), "PRframeStyleValue"},
      {PRcomponentCode(kPRidPattern, kPRidStyle), "PRpatternStyleValue"},
      {PRcomponentCode(kPRidFont, kPRidFontHandle), "font_handle"},
  };
  for (const Case& c : cases) {
    for (std::uint32_t mode : {0u, 0x4u}) {
      SCOPED_TRACE(std::string(c.table) + " mode " + std::to_string(mode));
      const PRchoiceRow* rows = PRchoiceTable(c.table);
      ASSERT_NE(nullptr, rows);
      ASSERT_EQ(kPRRowHidden | kPRRowPalette | kPRRowSwatch, rows[0].flags) << "the table's head row";
      std::vector<std::uintptr_t> values;
      for (const PRchoiceRow* row = rows; row->textId >= 0; ++row)
        if (!(row->flags & kPRRowHidden)) values.push_back(row->value);
      FMmenuRequest r = begun(box, mode);
      const int before = GetMenuItemCount(r.menu);
      const std::uint32_t entries = r.itemCount;
      addChoices(box, r, c.property, rows, "Choices");
      if (values.empty()) {
        EXPECT_EQ(before, GetMenuItemCount(r.menu)) << "neither an item nor an empty sub-menu";
        EXPECT_EQ(entries, r.itemCount);
        FMbaseMenuStep(box, 5, &r);
        continue;
      }
      ASSERT_EQ(before + 1, GetMenuItemCount(r.menu));
      HMENU choices = GetSubMenu(r.menu, before);
      ASSERT_NE(nullptr, choices);
      std::vector<std::uintptr_t> listed;
      int columns = 0;
      for (int i = 0; i < GetMenuItemCount(choices); ++i) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID;
        ASSERT_TRUE(GetMenuItemInfoA(choices, UINT(i), TRUE, &info));
        if (info.fType & MFT_MENUBREAK) ++columns;
        if (info.wID == 10239) continue;  // a column's bar
        FMmenuInfo entry{};
        ASSERT_EQ(0, CTRLgetMenuInfo(menuDesktop(box), info.wID, &entry));
        EXPECT_EQ(0u, entry.flags & (kPRRowHidden | kPRRowPalette)) << i;
        listed.push_back(entry.value);
        // An owner-drawn item is one the menu drawing knows (a colour's swatch); any other
        // would be measured by nobody and show as nothing.
        if (info.fType & MFT_OWNERDRAW) {
          MEASUREITEMSTRUCT measure{};
          measure.CtlType = ODT_MENU;
          measure.itemID = info.wID;
          EXPECT_EQ(1, CTRLsetMenuSize(menuDesktop(box), &measure)) << "item " << i << " value " << entry.value;
        }
      }
      EXPECT_EQ(values, listed);
      int starts = 0;
      for (const PRchoiceRow* row = rows + 1; row->textId >= 0; ++row) starts += (row->flags & kPRRowColumn) ? 1 : 0;
      EXPECT_EQ(starts, columns) << "each column's first row breaks the menu";
      FMbaseMenuStep(box, 5, &r);
    }
  }
}
}  // namespace propmenus_test
