// The desk bar over the test desktop: toolbars and their ids, definition lists from resource
// bytes, button states and the formatting toolbar's flag words, bar states in the registry, the
// items' layout and press schedule, the tracer toolbars' windows in their dock areas, and the
// button image table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "coresvc/bmpcache.h"
#include "coresvc/deskbar.h"
#include "coresvc/resload.h"
#include "deskbarint.h"
#include "deskbarfixture.h"
#include "vrplat/lebytes.h"
#include "win32/testhooks.h"

namespace deskbar_test {

using namespace coresvc::desk;
using namespace deskbar_fixture;

// One 22-byte record of a definition resource.
struct Rec {
  int16_t page, width;
  uint8_t group, index;
  uint16_t command;
  uint32_t style;
  uint16_t state, value, type, tooltip, status;
};

// The bytes of a definition: each block a count and its records.
std::vector<BYTE> Definition(const std::vector<std::vector<Rec>>& blocks) {
  std::vector<BYTE> out;
  for (size_t b = 0; b < 13; ++b) {
    const std::vector<Rec> none;
    const std::vector<Rec>& records = b < blocks.size() ? blocks[b] : none;
    vrplat::le::Append16(out, static_cast<uint16_t>(records.size()));
    for (const Rec& r : records) {
      vrplat::le::Append16(out, static_cast<uint16_t>(r.page));
      vrplat::le::Append16(out, static_cast<uint16_t>(r.width));
      out.push_back(r.group);
      out.push_back(r.index);
      vrplat::le::Append16(out, r.command);
      vrplat::le::Append32(out, r.style);
      vrplat::le::Append16(out, r.state);
      vrplat::le::Append16(out, r.value);
      vrplat::le::Append16(out, r.type);
      vrplat::le::Append16(out, r.tooltip);
      vrplat::le::Append16(out, r.status);
    }
  }
  return out;
}

ToolbarItemDef** Parse(const std::vector<BYTE>& bytes) {
  ToolbarItemDef** list = nullptr;
  ParseToolbarDefinition(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, nullptr, &list);
  return list;
}

// An image-table button (23 by 22) of a behaviour type.
Rec Button(uint8_t group, uint8_t index, uint16_t command, uint32_t type = 1, int16_t page = 0) {
  return {page, 0, group, index, command, type, 0, 24150, 2, 0, 0};
}

// ---- the desk bar ----

TEST_F(DeskBarTest, ToolbarIdsSlotsAndNames) {
  EXPECT_TRUE(Ids().empty());  // no toolbar: the callback is never called
  ASSERT_TRUE(AddToolbar(bar, -1, "AB", 0, 0, nullptr));
  LONG id = 0;
  ASSERT_TRUE(GetToolbarId(bar, "ab", &id));
  EXPECT_EQ(131, id);
  // A name whose characters sum to another toolbar's id does not take that toolbar over.
  EXPECT_FALSE(AddToolbar(bar, -1, "BA", 0, 0, nullptr));
  EXPECT_FALSE(GetToolbarId(bar, "BA", nullptr));
  EXPECT_TRUE(AddToolbar(bar, -1, "AB", 0, 0, nullptr));  // the same name finds its own toolbar

  ASSERT_TRUE(AddToolbar(bar, 7000, "First", 0, 0, nullptr));
  ASSERT_TRUE(AddToolbar(bar, 7001, "Second", 0, 0, nullptr));
  EXPECT_TRUE(AddToolbar(bar, 7000, "Other", TBF_HORZONLY, 0, nullptr));  // exists: kept as it is
  ASSERT_TRUE(GetToolbarId(bar, "First", &id));
  EXPECT_EQ(7000, id);
  EXPECT_FALSE(GetToolbarId(bar, "Other", &id));
  EXPECT_EQ(0u, FindToolbar(bar, 7000)->flags & TBF_HORZONLY);
  EXPECT_EQ((std::vector<LONG>{131, 7000, 7001}), Ids());

  EXPECT_TRUE(RemoveToolbar(bar, 7000));
  EXPECT_TRUE(RemoveToolbar(bar, 7000));  // also when there is none
  ASSERT_TRUE(AddToolbar(bar, 7002, "Third", 0, 0, nullptr));
  EXPECT_EQ((std::vector<LONG>{131, 7002, 7001}), Ids());  // the middle slot is used again
}

TEST_F(DeskBarTest, NewToolbarsFloatOutOfSightAndToolbarZeroIsAlwaysAdded) {
  ASSERT_TRUE(AddToolbar(bar, 7000, "Tools", 0, 0, nullptr));
  Toolbar* t = FindToolbar(bar, 7000);
  EXPECT_EQ(TBF_FLOATING, t->flags & (TBF_FLOATING | TBF_HIDDEN));
  EXPECT_EQ(-10000, t->floatX);
  EXPECT_EQ(-10000, t->floatY);
  EXPECT_EQ(0, t->position);
  // The application bar without a saved state is not added; toolbar 0 is.
  EXPECT_FALSE(AddToolbar(bar, 9999, "Application Bar", 0, 0, nullptr));
  EXPECT_TRUE(AddToolbar(bar, 9999, "Application Bar", TBF_IGNORESTATE, 0, nullptr));
  EXPECT_TRUE(AddToolbar(bar, 0, "Standard", 0, 0, nullptr));
}

TEST_F(DeskBarTest, SpaceOfARightDockAndImagesOfControls) {
  RECT space = {1, 1, 1, 1};
  EXPECT_FALSE(GetDeskBarSpace(bar, &space));
  EXPECT_FALSE(GetDeskBarSpace(nullptr, &space));
  ASSERT_TRUE(AddToolbar(bar, 15120, "Tracer", 0, 0, nullptr));
  SetToolbarMsg(bar, 15120, 3, MAKELPARAM(0xFFFF, 7), 0);  // dock it at the right
  HWND dock = GetToolbarHwnd(bar, 15120);
  ASSERT_NE(nullptr, dock);
  EXPECT_EQ(bar->rightDock->window, dock);
  SetWindowPos(dock, nullptr, 0, 0, 30, 200, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(GetDeskBarSpace(bar, &space));
  EXPECT_EQ(0, space.left);
  EXPECT_EQ(0, space.top);
  EXPECT_EQ(-30, space.right);
  EXPECT_EQ(0, space.bottom);

  HIMAGELIST list = nullptr;
  int index = 5;
  HWND window = nullptr;
  EXPECT_TRUE(GetOcxButtonImage(bar, 4711, &list, &index, &window));
  EXPECT_EQ(-1, index);
  EXPECT_EQ(desk->window(), window);
  HDC screen = GetDC(nullptr);
  HBITMAP first = CreateCompatibleBitmap(screen, 16, 15), second = CreateCompatibleBitmap(screen, 16, 15);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(AddButtonImageInList(bar, first, 4711));
  ASSERT_TRUE(AddButtonImageInList(bar, second, 4711));  // already there: the bitmap stays the caller's
  BITMAP info;
  EXPECT_NE(0, GetObjectA(second, sizeof info, &info));
  DeleteObject(second);
  EXPECT_TRUE(GetOcxButtonImage(bar, 4711, &list, &index, &window));
  EXPECT_EQ(0, index);
  EXPECT_EQ(static_cast<HIMAGELIST>(GetImageList(24170)), list);
}

// ---- definitions ----

TEST_F(DeskBarTest, DefinitionBytesBuildItemsInTheGroupsTheirRecordsName) {
  // Records stored in block 2 that carry group 3, and one of type 8.
  std::vector<BYTE> bytes = Definition({{}, {}, {Button(3, 0, 501), Button(3, 1, 502)}, {}, {Button(4, 0, 503)}});
  std::memcpy(&bytes[2 + 2 + 2 + 2 * 22 + 2 + 2 + 16], "\x08\x00", 2);  // the third record's type
  EXPECT_EQ(26u + 22u * 3, bytes.size());
  ToolbarItemDef** list = Parse(bytes);
  ASSERT_NE(nullptr, list);
  ASSERT_TRUE(AddToolbar(bar, 7000, "Tools", 0, 0, nullptr));
  SetToolbarMsg(bar, 7000, 1, reinterpret_cast<LPARAM>(list), 0);
  ButtonToolbar* t = Buttons(7000);
  EXPECT_EQ(2, t->itemCount);  // type 8 makes no item
  EXPECT_EQ(2, t->groups[3].count);
  EXPECT_EQ(0, t->groups[2].count);
  ToolbarItemDef* info = nullptr;
  EXPECT_NE(nullptr, VdlGetButtonInfo(bar, 7000, 502, &info));
  EXPECT_EQ(3, info->group);
  EXPECT_EQ(nullptr, VdlGetButtonInfo(bar, 7000, 503, &info));
  EXPECT_EQ(nullptr, info);
  FreeToolbarDefinition(list);

  // Sizes: 13 empty blocks are an empty list; a block that runs past the end is no list.
  std::vector<BYTE> empty = Definition({});
  EXPECT_EQ(0, ParseToolbarDefinition(empty.data(), 26, nullptr, nullptr, &list));
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(nullptr, list[0]);
  FreeToolbarDefinition(list);
  EXPECT_EQ(0, ParseToolbarDefinition(bytes.data(), static_cast<DWORD>(bytes.size() - 1), nullptr, nullptr, &list));
  EXPECT_EQ(nullptr, list);
  EXPECT_EQ(0, ParseToolbarDefinition(empty.data(), 25, nullptr, nullptr, &list));
  EXPECT_EQ(nullptr, list);
}

TEST_F(DeskBarTest, ShippedDefinitionsAndTheirKinds) {
  ToolbarItemDef** list = nullptr;
  EXPECT_EQ(10, LoadToolBar(nullptr, 3015, nullptr, &list));
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(0x20000u, list[0]->style);  // a combo box keeps its window style apart
  EXPECT_EQ(0x00200003u, list[0]->windowStyle);
  EXPECT_EQ(0x10000u | 0x2000u | 3u, list[2]->style);
  EXPECT_EQ(24404u, list[2]->image);
  FreeToolbarDefinition(list);
  EXPECT_EQ(10, LoadToolBar(nullptr, 0x10000 + 3015, nullptr, &list));  // the low 16 bits
  FreeToolbarDefinition(list);
  EXPECT_EQ(0, LoadToolBar(nullptr, 3016, nullptr, &list));
  EXPECT_EQ(nullptr, list);
}

TEST_F(DeskBarTest, DefinitionSlotsAndInsertedControls) {
  for (DWORD id = 1; id <= 10; ++id) ASSERT_TRUE(SetToolbarDefinition(bar, id, Parse(Definition({}))));
  EXPECT_EQ(nullptr, GetToolbarDefinition(bar, 3015, nullptr));  // the eleventh id gets no list
  EXPECT_FALSE(SetToolbarDefinition(bar, 11, nullptr));
  EXPECT_NE(nullptr, GetToolbarDefinition(bar, 10, nullptr));

  DeskBar* other = CreateDeskBar(desk->window(), desk->window(), desk->mdiClient(), 0);
  // A definition never loaded, dropped: it takes a slot and answers 0.
  EXPECT_FALSE(SetToolbarWithId(other, 0, 4242, nullptr, nullptr, TRUE));
  EXPECT_EQ(4242u, other->definitions[0].id);
  ASSERT_TRUE(SetToolbarDefinition(other, 500, Parse(Definition({{}, {}, {}, {Button(3, 0, 31)}, {}, {}, {},
                                                                  {Button(7, 0, 71)}}))));
  ToolbarItemDef added = {};
  added.group = 5;
  added.commandId = 51;
  added.style = 0x10000 | kStyleOwnTexts | 1;
  added.tooltipText = reinterpret_cast<ULONG_PTR>("Tip");
  added.statusText = reinterpret_cast<ULONG_PTR>("");
  ASSERT_TRUE(AddToolbarControlInList(other, 500, &added));
  added.group = 12;
  added.commandId = 121;
  ASSERT_TRUE(AddToolbarControlInList(other, 500, &added));  // after the last group: at the end
  ToolbarItemDef** list = GetToolbarDefinition(other, 500, nullptr);
  std::vector<DWORD> order;
  for (ToolbarItemDef** p = list; *p; ++p) order.push_back((*p)->commandId);
  EXPECT_EQ((std::vector<DWORD>{31, 51, 71, 121}), order);
  EXPECT_STREQ("Tip", reinterpret_cast<LPCSTR>(list[1]->tooltipText));
  EXPECT_NE(reinterpret_cast<ULONG_PTR>("Tip"), list[1]->tooltipText);  // a copy of its own
  EXPECT_EQ(0u, list[1]->statusText);                                   // an empty text is none
  // The same into a toolbar's items.
  ASSERT_TRUE(AddToolbar(other, 7000, "Tools", 0, 0, nullptr));
  ASSERT_FALSE(SetToolbarWithId(other, 7000, 500, nullptr, nullptr, FALSE));  // no window: 0
  auto* t = static_cast<ButtonToolbar*>(FindToolbar(other, 7000));
  EXPECT_EQ(4, t->itemCount);
  // A toolbar without a window cannot be laid out: removing answers -1, yet the item goes.
  EXPECT_EQ(-1, RemoveToolbarControl(other, 7000, list[1], 0x2));
  EXPECT_EQ(3, t->itemCount);
  EXPECT_EQ(nullptr, t->ItemByCommand(51));
  ToolbarItemDef five = *list[0];
  five.group = 5;
  five.commandId = 55;
  five.style = 0x10000 | 1;
  AddToolbarControl(other, 7000, &five);
  EXPECT_EQ(55u, t->items[1]->definition.commandId);  // between groups 3 and 7
  DestroyDeskBar(other);
}

// ---- commands and button states ----

class FormattingTest : public DeskBarTest {
 protected:
  void SetUp() override {
    DeskBarTest::SetUp();
    // The desktop keeps the service library loaded for its life; the flag words live in it.
    static HMODULE services = [] {
      char path[MAX_PATH];
      GetModuleFileNameA(nullptr, path, sizeof path);
      std::strcpy(std::strrchr(path, '\\'), "\\libmfcsvc.so");
      return LoadLibraryA(path);
    }();
    ASSERT_NE(nullptr, services);
    for (DWORD c : {102u, 110u, 111u, 112u, 113u}) StoreToolBarButtonFlag(c, 0);
  }
};

TEST_F(FormattingTest, StatesOfTheFormattingToolbarLiveInTheServiceLibrary) {
  ASSERT_TRUE(AddToolbar(bar, 3015, "Formatting", 0, 0, nullptr));
  SetToolbarWithId(bar, 3015, 3015, nullptr, nullptr, FALSE);
  ASSERT_EQ(10, Buttons(3015)->itemCount);
  EXPECT_EQ(0, SetToolbarMsg(bar, 3015, 2, 0x00050008, 0));
  EXPECT_EQ(0x8u, QueryToolBarButtonFlag(102));
  EXPECT_EQ(0u, VdlGetButtonInfo(bar, 3015, 102, nullptr)->state);  // the items are not touched
  SetToolbarMsg(bar, 3015, 2, 0x0007000A, 0);                        // group 7: no command
  EXPECT_EQ(0, SetToolbarMsg(bar, 3015, 0, 0, 0));
  EXPECT_EQ(0, SetToolbarMsg(bar, 3015, 7, 0, 0));

  StoreToolBarButtonFlag(110, 0x8);
  EXPECT_TRUE(CallToolBarCmd(bar, 3015, 111));
  EXPECT_EQ(0u, QueryToolBarButtonFlag(110));
  EXPECT_EQ(0x8u, QueryToolBarButtonFlag(111));
  EXPECT_EQ(0x8u, VdlGetButtonInfo(bar, 3015, 111, nullptr)->state);
  EXPECT_TRUE(CallToolBarCmd(bar, 3015, 111));  // the checked one again: none stays checked
  EXPECT_EQ(0u, QueryToolBarButtonFlag(111));
  // Without the toolbar the word still toggles.
  RemoveToolbar(bar, 3015);
  EXPECT_FALSE(CallToolBarCmd(bar, 3015, 102));
  EXPECT_EQ(0u, QueryToolBarButtonFlag(102));
}

TEST_F(DeskBarTest, StatesPlacesAndQueries) {
  // A paged group, a radio group and a plain group.
  std::vector<BYTE> bytes =
      Definition({{Button(0, 0, 11, 2), Button(0, 1, 12, 2), Button(0, 2, 13, 2)},
                  {Button(1, 0, 21)},
                  {},
                  {{0, 16, 3, 0, 30, 0, 0, 0, 7, 0, 0}, Button(3, 1, 31, 1, 1), Button(3, 2, 32, 1, 2)}});
  ToolbarItemDef** list = Parse(bytes);
  ASSERT_TRUE(AddToolbar(bar, 7000, "Tools", TBF_HORZONLY, 0, nullptr));
  SetToolbarMsg(bar, 7000, 1, reinterpret_cast<LPARAM>(list), 0);
  ButtonToolbar* t = Buttons(7000);
  EXPECT_EQ(2, t->groups[3].paged);
  EXPECT_EQ(0, t->groups[0].paged);
  RECT page2 = t->ItemByCommand(32)->rect;
  EXPECT_EQ(t->ItemByCommand(31)->rect.left, page2.left);  // the pages start at one place
  EXPECT_EQ(nullptr, t->HitTest(page2.right - 1, page2.top + 1));  // not on page 0

  SetToolbarMsg(bar, 7000, 2, 0x00000008, 0);  // group 0, index 0 checked
  SetToolbarMsg(bar, 7000, 2, 0x01000008, 0);  // index 1 checked: index 0 goes
  EXPECT_EQ(0u, VdlGetButtonInfo(bar, 7000, 11, nullptr)->state);
  EXPECT_EQ(8u, VdlGetButtonInfo(bar, 7000, 12, nullptr)->state);
  SetToolbarMsg(bar, 7000, 2, 0x02000000, 0);  // state 0 touches no other button
  EXPECT_EQ(8u, VdlGetButtonInfo(bar, 7000, 12, nullptr)->state);
  SetToolbarMsg(bar, 7000, 2, 0xFF000002, 0);  // every item of group 0
  for (DWORD c : {11u, 12u, 13u}) EXPECT_EQ(2u, VdlGetButtonInfo(bar, 7000, c, nullptr)->state);
  EXPECT_EQ(0u, VdlGetButtonInfo(bar, 7000, 21, nullptr)->state);

  SetToolbarMsg(bar, 7000, 3, MAKELPARAM(0xFFFF, 6), 0);
  EXPECT_EQ(0x60102, SetToolbarMsg(bar, 7000, 5, 0, 0));
  SetToolbarMsg(bar, 7000, 3, MAKELPARAM(0xFFFF, 2), 0);  // horizontal only: stays at 6
  EXPECT_EQ(0x60102, SetToolbarMsg(bar, 7000, 5, 0, 0));
  POINT at = {5, 5};
  EXPECT_EQ(0, SetToolbarMsg(bar, 7000, 6, reinterpret_cast<LPARAM>(&at), 0));  // floating, no window
  EXPECT_EQ(1, SetToolbarMsg(bar, 7000, 4, MAKELPARAM(10, 10), 0));
  EXPECT_EQ(0, SetToolbarMsg(bar, 7001, 5, 0, 0));  // no such toolbar
  FreeToolbarDefinition(list);
}

// ---- bar state ----

TEST_F(DeskBarTest, BarStatesInTheRegistry) {
  HKEY key;
  const char* path = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Toolbars\\Application Bar";
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, path, &key));
  auto put = [&](const char* value, const char* text) {
    RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), lstrlenA(text) + 1);
  };
  struct Case {
    const char* state;
    const char* pos;
    LONG position;
    DWORD flags;
    POINT point;
  } cases[] = {{"Vert2", "12 34", 2, 0x2, {12, 34}},  {"Horz2", "x", 4, 0x2, {-1, -1}},
               {"off", "", 0, 0x1, {-1, -1}},        {"FixRight", "5 5", 7, 0, {-1, -1}},
               {"Sideways", "", 0, 0, {-1, -1}}};
  for (const Case& c : cases) {
    put("SpeedBarState", c.state);
    put("SpeedBarPos", c.pos);
    LONG position = -5;
    DWORD flags = 99;
    POINT point = {};
    EXPECT_TRUE(ReadBarState(9999, &position, &flags, &point)) << c.state;
    EXPECT_EQ(c.position, position) << c.state;
    EXPECT_EQ(c.flags, flags) << c.state;
    EXPECT_EQ(c.point.x, point.x) << c.state;
    EXPECT_EQ(c.point.y, point.y) << c.state;
  }
  RegCloseKey(key);
  LONG position = -5;
  DWORD flags = 9;
  POINT point = {};
  EXPECT_TRUE(ReadBarState(15120, &position, &flags, &point));
  EXPECT_EQ(0, position);
  EXPECT_EQ(0u, flags);
  EXPECT_EQ(-1, point.x);

  auto read = [&](const char* value) {
    char text[64] = {};
    DWORD size = sizeof text, type = 0;
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return std::string("(none)");
    RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(k);
    return std::string(text);
  };
  struct Write {
    LONG position;
    DWORD flags;
    const char* state;
    const char* pos;
  } writes[] = {{8, 0x2, "Off", ""}, {5, 0, "Fix", ""}, {3, 0, "FixVert", ""}, {6, 0x2, "Horz1", "10 20"},
                {3, 0x2, "Vert1", "10 20"}, {6, 0, "FixBottom", ""}};
  for (const Write& w : writes) {
    EXPECT_TRUE(saveBarProperty(9999, w.position, w.flags, POINT{10, 20}));
    EXPECT_EQ(w.state, read("SpeedBarState"));
    EXPECT_EQ(w.pos, read("SpeedBarPos"));
  }
  EXPECT_TRUE(saveBarProperty(7100, 8, 0, POINT{0, 0}));  // only the application bar is stored
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Toolbars\\Objects",
                                         0, KEY_READ, &key));
}

// A design window that answers the desk bar's page request with the toolbar page.
LRESULT CALLBACK DesignWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TOOLBARCONTEXT) {
    struct PageRequest {
      DeskBar* bar;
      LONG one;
      HPROPSHEETPAGE page;
    }* request = reinterpret_cast<PageRequest*>(lParam);
    PROPSHEETPAGEA page;
    GetToolBarPropPage(request->bar, &page);
    request->page = CreatePropertySheetPageA(&page);
    return 0;
  }
  return DefMDIChildProcA(window, message, wParam, lParam);
}

// The toolbar property sheet, driven from a timer while it runs: the page a design window
// gives it, its boxes as the desk bar and the saved states set them, and what OK sends and
// writes for the boxes that changed.
TEST_F(DeskBarTest, ToolbarPropertySheetWithThePageOfTheActiveDesignWindow) {
  ASSERT_TRUE(AddToolbar(bar, 0, "Standard", 0, 0, nullptr));
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DesignWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "DeskBarTestDesign";
  RegisterClassA(&wc);
  HWND design = CreateWindowExA(WS_EX_MDICHILD, "DeskBarTestDesign", "Form1", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200,
                                desk->mdiClient(), nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(nullptr, design);
  SendMessageA(desk->mdiClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(design), 0);
  ASSERT_EQ(design, reinterpret_cast<HWND>(SendMessageA(desk->mdiClient(), WM_MDIGETACTIVE, 0, 0)));

  auto fixtureAnswer = desk->answerMessage;
  std::vector<WPARAM> commands;
  desk->answerMessage = [&](UINT message, WPARAM w, LPARAM l, LRESULT* answer) {
    if (message == WM_COMMAND) commands.push_back(w);
    return fixtureAnswer(message, w, l, answer);
  };
  struct Seen {
    bool found = false;
    UINT standard = 0, appBar = 0;
    BOOL standardEnabled = 0;
    bool objectsBox = true;
  };
  static Seen seen;
  seen = Seen();
  SetTimer(desk->window(), 78, 1, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND sheet = FindWindowA(nullptr, "Properties for Toolbar");
    if (!sheet || seen.found) return;
    seen.found = true;
    HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    seen.standard = IsDlgButtonChecked(page, 80);
    seen.appBar = IsDlgButtonChecked(page, 89);
    seen.standardEnabled = IsWindowEnabled(GetDlgItem(page, 80));
    seen.objectsBox = GetDlgItem(page, 82) != nullptr;
    if (const char* out = getenv("VR_TEST_OUTPUT"))
      vrplat::ui::CaptureWindowPng(sheet, (std::string(out) + "/toolbar_preferences.png").c_str());
    CheckDlgButton(page, 80, BST_UNCHECKED);
    CheckDlgButton(page, 89, BST_CHECKED);
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  ShowToolbarProperties(bar, 7100);
  KillTimer(desk->window(), 78);
  Pump();
  desk->answerMessage = fixtureAnswer;

  ASSERT_TRUE(seen.found);
  EXPECT_EQ(static_cast<UINT>(BST_CHECKED), seen.standard);  // toolbar 0 is there and shown
  EXPECT_TRUE(seen.standardEnabled);
  EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), seen.appBar);  // no saved state for the application bar
  EXPECT_FALSE(seen.objectsBox);                             // the shipped page has only the two boxes
  // Unchecking Standard sends its command and writes nothing; checking the application bar
  // sends none and writes its state as docked.
  EXPECT_EQ((std::vector<WPARAM>{30830}), commands);
  LONG position = -1;
  DWORD flags = 99;
  EXPECT_TRUE(ReadBarState(9999, &position, &flags, nullptr));
  EXPECT_EQ(0, position);
  EXPECT_EQ(0u, flags);
  HKEY key;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kToolbarsKey) + "\\Standard").c_str(), 0,
                                         KEY_READ, &key));
  SendMessageA(desk->mdiClient(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(design), 0);
}

// ---- the tracer's toolbars: windows, dock areas and dragging ----

TEST_F(DeskBarTest, TracerToolbarWindowsAndWhatTheyHold) {
  ASSERT_TRUE(AddToolbar(bar, 15120, "Tracer", 0, 0, nullptr));
  ASSERT_TRUE(SetToolbarWithId(bar, 15120, 15120, nullptr, nullptr, FALSE));
  ButtonToolbar* t = Buttons(15120);
  ASSERT_NE(nullptr, t->window);
  char cls[64];
  GetClassNameA(t->window, cls, sizeof cls);
  EXPECT_STREQ("VNDLRUNToolbarClass32", cls);
  EXPECT_EQ(bar->topDock->window, GetParent(t->window));
  HWND combo = GetToolBarComboHwnd(bar, 15120, 130);
  ASSERT_NE(nullptr, combo);
  EXPECT_TRUE(IsToolBar(combo));
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 20, 20, t->window, nullptr, nullptr, nullptr);
  EXPECT_TRUE(IsToolBar(edit));
  EXPECT_FALSE(IsToolBar(desk->window()));
  EXPECT_FALSE(IsToolBar(reinterpret_cast<HWND>(0x7777)));
  // The docked layout: 3 in from the left, the lists 200 wide, groups 10 apart.
  RECT first = t->ItemByCommand(130)->rect, second = t->ItemByCommand(131)->rect;
  EXPECT_EQ(3, first.left);
  EXPECT_EQ(203, first.right);
  EXPECT_EQ(213, second.left);
  RECT run = t->ItemByCommand(15156)->rect, over = t->ItemByCommand(15157)->rect;
  EXPECT_EQ(423, run.left);
  EXPECT_EQ(run.right, over.left);  // a group's buttons touch
  RECT where;
  EXPECT_EQ(nullptr, SBgetButtonCoords(bar, 15156, &where));  // only toolbar 0 is asked
}

// The tracer toolbar docked at the top of the frame and then floating in its own frame, as
// pictures; the float keeps its items and its window leaves the top dock.
TEST_F(DeskBarTest, PicturesOfTheTracerToolbarDockedAndFloating) {
  ShowWindow(desk->window(), SW_SHOWNA);
  ASSERT_TRUE(AddToolbar(bar, 15120, "Tracer", 0, 0, nullptr));
  ASSERT_TRUE(SetToolbarWithId(bar, 15120, 15120, nullptr, nullptr, FALSE));
  ButtonToolbar* t = Buttons(15120);
  ASSERT_NE(nullptr, t->window);
  const char* out = getenv("VR_TEST_OUTPUT");
  Pump();
  // The frame brings the top dock into view and puts its documents below it, as the desktop does.
  HWND dock = bar->topDock->window;
  SetWindowPos(dock, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  RECT client, docked;
  GetClientRect(desk->window(), &client);
  GetWindowRect(dock, &docked);
  int below = docked.bottom - docked.top;
  MoveWindow(desk->mdiClient(), 0, below, client.right, client.bottom - below, TRUE);
  Pump();
  if (out) EXPECT_TRUE(vrplat::ui::CaptureWindowPng(desk->window(), (std::string(out) + "/toolbar_docked.png").c_str()));
  // The docked bar paints its buttons: some pixel of the run button differs from the face.
  RECT run = t->ItemByCommand(15156)->rect;
  COLORREF face = vrplat::ui::ReadPixel(t->window, run.right + 2, (run.top + run.bottom) / 2);
  bool drawn = false;
  for (int x = run.left; x < run.right && !drawn; ++x)
    for (int y = run.top; y < run.bottom && !drawn; ++y) drawn = vrplat::ui::ReadPixel(t->window, x, y) != face;
  EXPECT_TRUE(drawn);
  EXPECT_TRUE(IsWindowVisible(GetToolBarComboHwnd(bar, 15120, 130)));  // the trace's lists show

  RECT frame;
  GetWindowRect(desk->window(), &frame);
  t->ChangeDock(TBF_FLOATING, 4, POINT{frame.left + 120, frame.top + 160});
  Pump();
  ASSERT_TRUE(t->flags & TBF_FLOATING);
  ASSERT_NE(nullptr, t->window);
  EXPECT_EQ(0, bar->topDock->count);
  EXPECT_NE(bar->topDock->window, GetParent(t->window));
  EXPECT_NE(nullptr, t->ItemByCommand(15156));
  HWND floating = GetAncestor(t->window, GA_ROOT);
  if (out) EXPECT_TRUE(vrplat::ui::CaptureWindowPng(floating, (std::string(out) + "/toolbar_floating.png").c_str()));
}

TEST_F(DeskBarTest, RowsOfTheTopDockAndTheLastBottomToolbar) {
  ASSERT_TRUE(AddToolbar(bar, 15120, "Tracer", 0, 0, nullptr));
  ASSERT_TRUE(SetToolbarWithId(bar, 15120, 15120, nullptr, nullptr, FALSE));
  ASSERT_TRUE(AddToolbar(bar, 15117, "Watch", TBF_IGNORESTATE, 0, nullptr));
  Toolbar* first = FindToolbar(bar, 15120);
  RECT r;
  GetWindowRect(first->window, &r);
  struct Case {
    int below;
    DWORD newRow;
  } cases[] = {{9, 0}, {10, 1}};
  for (const Case& c : cases) {
    Toolbar* t = FindToolbar(bar, 15117);
    t->ChangeDock(0, 0, POINT{r.left + 5, r.top + c.below});
    ASSERT_EQ(2, bar->topDock->count);
    EXPECT_EQ(t, bar->topDock->head->next->toolbar);
    EXPECT_EQ(c.newRow, bar->topDock->head->next->newRow) << c.below;
  }
  // A toolbar dropped at the end of a dock of two rows starts a third.
  SetToolbarMsg(bar, 15117, 3, MAKELPARAM(0xFFFF, 6), 0);  // to the bottom dock
  EXPECT_EQ(1, bar->topDock->count);
  ASSERT_EQ(1, bar->bottomDock->count);
  HWND bottom = bar->bottomDock->window;
  ASSERT_NE(nullptr, bottom);
  RemoveToolbar(bar, 15117);
  Pump();
  EXPECT_EQ(nullptr, bar->bottomDock->window);
  EXPECT_EQ((std::vector<HWND>{bottom}), posted);
}

TEST(ToolbarDrag, ShortDragsKeepThePlaceAndHorizontalOnlyNeverDocksAtTheSides) {
  RECT start = {100, 100, 300, 132};
  EXPECT_TRUE(DragKeepsPlace(start, RECT{103, 104, 303, 136}));
  EXPECT_FALSE(DragKeepsPlace(start, RECT{105, 100, 305, 132}));
  EXPECT_FALSE(DragKeepsPlace(start, RECT{100, 95, 300, 127}));

  DragTargets targets = {{0, 0, 800, 1}, {0, 599, 800, 600}, {0, 0, 1, 600}, {799, 0, 800, 600}};
  RECT h = {300, 300, 500, 332}, v = {0, 200, 32, 400}, f = {300, 300, 500, 350};
  LONG position = 0;
  EXPECT_EQ(DragChoice::V, ChooseDragFrame(h, v, f, targets, false, true, true, DragChoice::H, &position));
  EXPECT_EQ(2, position);
  EXPECT_EQ(DragChoice::F, ChooseDragFrame(h, v, f, targets, true, true, true, DragChoice::H, &position));
  EXPECT_EQ(DragChoice::H, ChooseDragFrame(h, v, f, targets, true, false, true, DragChoice::H, &position));
  RECT top = {300, 0, 500, 32};
  EXPECT_EQ(DragChoice::H, ChooseDragFrame(top, v, f, targets, true, true, true, DragChoice::F, &position));
  EXPECT_EQ(4, position);
}

// The drag loop under the mouse, through the platform's input path: a press on the empty part
// of the docked tracer toolbar and a move of 2 pixels change nothing; a drag into the frame's
// middle floats it, the thick frame showing over the frame's window while the button is down;
// the floating toolbar dragged to the frame's left edge docks there, unless it may dock only
// horizontally.
TEST_F(DeskBarTest, DraggingTheTracerToolbarWithTheMouse) {
  ButtonToolbar* t = DockedTracerToolbarToDrag();
  ASSERT_NE(nullptr, t);
  Pump();
  HWND docked = t->window;
  RECT start;
  GetWindowRect(docked, &start);
  // Between the two lists: no item there, so the empty area drags the toolbar.
  POINT press = {start.left + 208, start.top + 10};
  ASSERT_EQ(HTCAPTION, SendMessageA(docked, WM_NCHITTEST, 0, MAKELPARAM(press.x, press.y)));

  ASSERT_TRUE(DragWithTheMouse(docked, {press, {press.x + 2, press.y + 1}}));
  EXPECT_EQ(docked, t->window) << "a drag under 4 pixels keeps the window";
  EXPECT_EQ(bar->topDock, t->dockArea);
  EXPECT_FALSE(t->flags & TBF_FLOATING);

  // Into the middle: the floating frame, SM_CXFRAME thick, follows the cursor. (Each press is
  // somewhere else than the one before, which would otherwise make a double click.)
  press = {start.left + 418, start.top + 10};
  ASSERT_EQ(HTCAPTION, SendMessageA(docked, WM_NCHITTEST, 0, MAKELPARAM(press.x, press.y)));
  POINT middle = {press.x + 40, press.y + 200};
  RECT frame = {start.left + 40, start.top + 200, 0, 0};  // the window's corner, moved as the cursor
  int inverted = 0, other = 0;
  ASSERT_TRUE(DragWithTheMouse(docked, {press, {press.x + 20, press.y + 100}, middle}, [&] {
    HDC screen = GetDC(nullptr);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      inverted = other = 0;
      // Along the frame's top edge, over the MDI client: the outline pattern inverts every
      // other pixel of what the window shows.
      for (int x = frame.left + 8; x < frame.left + 40; ++x) {
        COLORREF shown = GetPixel(screen, x, frame.top + 1);
        COLORREF below = vrplat::ui::ReadPixel(desk->window(), x, frame.top + 1, true);
        if (shown == (below ^ 0x00FFFFFF)) ++inverted;
        else if (shown != below) ++other;
      }
      if (inverted < 16) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (inverted < 16 && std::chrono::steady_clock::now() < deadline);
    ReleaseDC(nullptr, screen);
  }));
  EXPECT_EQ(16, inverted);
  EXPECT_EQ(0, other);
  ASSERT_TRUE(t->flags & TBF_FLOATING);
  EXPECT_EQ(4, t->position);
  EXPECT_EQ(0, bar->topDock->count);
  HWND floating = GetAncestor(t->window, GA_ROOT);
  RECT now;
  GetWindowRect(floating, &now);
  EXPECT_EQ(frame.left, now.left);
  EXPECT_EQ(frame.top, now.top);

  // By the caption to the frame's left edge: the column shape meets the left target.
  RECT client;
  GetClientRect(desk->window(), &client);
  MapWindowPoints(desk->window(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  POINT caption = {now.left + 40, now.top + 5};
  ASSERT_EQ(HTCAPTION, SendMessageA(floating, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)));
  POINT edge = {client.left + 4, client.top + 250};
  ASSERT_TRUE(DragWithTheMouse(floating, {caption, edge}));
  EXPECT_FALSE(t->flags & TBF_FLOATING);
  EXPECT_EQ(2, t->position);
  EXPECT_EQ(bar->leftDock, t->dockArea);
  EXPECT_EQ(bar->leftDock->window, GetParent(t->window));

  // Horizontal only: the same drag from floating never docks at the side.
  t->ChangeDock(TBF_FLOATING, 4, POINT{now.left, now.top});
  t->flags |= TBF_HORZONLY;
  floating = GetAncestor(t->window, GA_ROOT);
  caption.x += 30;
  ASSERT_TRUE(DragWithTheMouse(floating, {caption, edge}));
  EXPECT_TRUE(t->flags & TBF_FLOATING);
  EXPECT_EQ(0, bar->leftDock->count);
}

// A tab group moved to another place makes its pages again in a new page dock there: the pages
// leave the old dock and join the new one, and the group lands in the dock area of its new place.
TEST_F(DeskBarTest, ATabGroupRebuildsItsPagesAtItsNewPlace) {
  ASSERT_TRUE(AddToolbar(bar, 7100, "Objects", TBF_TABGROUP | TBF_IGNORESTATE, -1, nullptr));
  ASSERT_TRUE(AddToolbar(bar, 7101, "Fields", TBF_IGNORESTATE, 7100, nullptr));
  ASSERT_TRUE(AddToolbar(bar, 7102, "Tools", TBF_IGNORESTATE, 7100, nullptr));
  auto* group = static_cast<TabGroupToolbar*>(FindToolbar(bar, 7100));
  ASSERT_TRUE(group->IsTabGroup());
  Buttons(7101)->LayoutToolbar();
  Buttons(7102)->LayoutToolbar();
  ASSERT_EQ(bar->topDock, group->dockArea);  // the pages' first layout placed the group
  EXPECT_EQ(group->pageDock, Buttons(7101)->dockArea);
  TabDockArea* first = group->pageDock;

  group->ChangePlacement(group->flags | TBF_FLOATING, 4, POINT{300, 200});
  EXPECT_TRUE(group->flags & TBF_FLOATING);
  EXPECT_EQ(0, bar->topDock->count);
  auto* frame = dynamic_cast<FloatFrameDockArea*>(group->dockArea);
  ASSERT_NE(nullptr, frame) << "a floating group has a floating frame of its own";
  ASSERT_NE(nullptr, frame->head);
  EXPECT_EQ(group, frame->head->toolbar);
  EXPECT_EQ(1, frame->count);
  EXPECT_NE(first, group->pageDock);
  EXPECT_EQ(300, group->pageDock->savedX);
  EXPECT_EQ(200, group->pageDock->savedY);
  for (LONG page : {7101, 7102}) EXPECT_EQ(group->pageDock, Buttons(page)->dockArea) << page;

  // Docked again at the bottom: the floating frame goes with the move.
  group->ChangePlacement(group->flags & ~TBF_FLOATING, 6, POINT{-1, -1});
  EXPECT_FALSE(group->flags & TBF_FLOATING);
  EXPECT_EQ(6, group->position);
  EXPECT_EQ(bar->bottomDock, group->dockArea);
  ASSERT_EQ(1, bar->bottomDock->count);
  for (LONG page : {7101, 7102}) EXPECT_EQ(group->pageDock, Buttons(page)->dockArea) << page;
}

// A docked tab group removed after its pages leaves its dock area: the area's rows no longer
// name it when they are laid out again.
TEST_F(DeskBarTest, ARemovedTabGroupLeavesItsDockArea) {
  ASSERT_TRUE(AddToolbar(bar, 7100, "Objects", TBF_TABGROUP | TBF_IGNORESTATE, -1, nullptr));
  ASSERT_TRUE(AddToolbar(bar, 7101, "Fields", TBF_IGNORESTATE, 7100, nullptr));
  ASSERT_TRUE(AddToolbar(bar, 7102, "Tools", TBF_IGNORESTATE, 7100, nullptr));
  Buttons(7101)->LayoutToolbar();
  Buttons(7102)->LayoutToolbar();
  ASSERT_EQ(bar->topDock, FindToolbar(bar, 7100)->dockArea);
  const int before = bar->topDock->count;
  EXPECT_TRUE(RemoveToolbar(bar, 7101));
  EXPECT_TRUE(RemoveToolbar(bar, 7102));
  EXPECT_TRUE(RemoveToolbar(bar, 7100));
  EXPECT_EQ(nullptr, FindToolbar(bar, 7100));
  EXPECT_EQ(before - 1, bar->topDock->count);
  RECT frame{0, 0, 800, 600};
  SizeToolbar(bar, &frame);
  bar->topDock->Reposition();
}

// Given the part of the frame that its own bars leave, the edge docks line that part: the top
// dock across its top, a side dock below the top dock down to the part's bottom, and a frame
// resize keeps them there; the space they report is what the client shrinks by.
TEST_F(DeskBarTest, EdgeDocksLineTheAreaTheFrameGivesThem) {
  const RECT area{12, 40, 612, 440};
  SetDeskBarArea(bar, &area);
  ASSERT_TRUE(AddToolbar(bar, 15120, "Tracer", 0, 0, nullptr));
  ASSERT_TRUE(SetToolbarWithId(bar, 15120, 15120, nullptr, nullptr, FALSE));
  ASSERT_TRUE(AddToolbar(bar, 15117, "Watch", 0, 0, nullptr));
  ASSERT_TRUE(SetToolbarWithId(bar, 15117, 15120, nullptr, nullptr, FALSE));
  SetToolbarMsg(bar, 15117, 3, MAKELPARAM(0, 7), 0);  // dock it at the right
  HWND top = GetToolbarHwnd(bar, 15120), right = GetToolbarHwnd(bar, 15117);
  ASSERT_EQ(bar->topDock->window, top);
  ASSERT_EQ(bar->rightDock->window, right);
  auto placeOf = [&](HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, desk->window(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  for (int resized = 0; resized < 2; ++resized) {
    SCOPED_TRACE(resized ? "after a frame resize" : "as added");
    const RECT t = placeOf(top), s = placeOf(right);
    EXPECT_EQ(area.left, t.left);
    EXPECT_EQ(area.top, t.top);
    EXPECT_EQ(area.right, t.right);
    ASSERT_GT(t.bottom, t.top);
    EXPECT_EQ(area.right, s.right);
    EXPECT_GT(s.right, s.left);
    EXPECT_EQ(t.bottom, s.top);
    EXPECT_EQ(area.bottom, s.bottom);
    RECT space;
    ASSERT_TRUE(GetDeskBarSpace(bar, &space));
    EXPECT_EQ(t.bottom - t.top, space.top);
    EXPECT_EQ(-(s.right - s.left), space.right);
    EXPECT_EQ(0, space.left);
    EXPECT_EQ(0, space.bottom);
    const RECT frame{0, 0, 900, 700};
    SizeToolbar(bar, &frame);
  }
}

// ---- items ----

TEST_F(DeskBarTest, TextButtonStripsAndFloatingGrids) {
  ASSERT_TRUE(AddToolbar(bar, 7000, "Tools", 0, 0, nullptr));
  std::vector<BYTE> bytes = Definition({{{0, 0, 0, 0, 1, 3, 0, 14148, 1, 0, 0}, {0, 0, 0, 1, 2, 1, 0, 14148, 1, 0, 0}},
                                        {Button(1, 0, 41), Button(1, 1, 42), Button(1, 2, 43), Button(1, 3, 44),
                                         Button(1, 4, 45)}});
  ToolbarItemDef** list = Parse(bytes);
  SetToolbarMsg(bar, 7000, 1, reinterpret_cast<LPARAM>(list), 0);
  ButtonToolbar* t = Buttons(7000);
  for (int i = 0; i < 2; ++i) {
    ToolbarItem* item = t->items[i];
    int w = item->GetItemSize().cx;
    BITMAP info = {};
    ASSERT_NE(0, GetObjectA(item->handle, sizeof info, &info));
    EXPECT_EQ(i == 0 ? 3 * w - 2 : 2 * w - 1, info.bmWidth);
    EXPECT_EQ(22, info.bmHeight);
  }
  t->position = 5;
  t->Arrange();
  std::vector<POINT> corners;
  for (int i = 0; i < 5; ++i) corners.push_back({t->groups[1].items[i]->rect.left, t->groups[1].items[i]->rect.top});
  int x = t->groups[0].items[1]->rect.right + 10;  // after the first group's row
  std::vector<POINT> expected = {{x, 3}, {x + 22, 3}, {x + 44, 3}, {x, 24}, {x + 22, 24}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(expected[i].x, corners[i].x) << i;
    EXPECT_EQ(expected[i].y, corners[i].y) << i;
  }
  FreeToolbarDefinition(list);
}

TEST(RepeatSchedule, RepeatsAtOnceThenFasterDownToEveryPass) {
  vrplat::SetTickCount64(1000);
  RepeatSchedule schedule;
  std::vector<DWORD> gaps;
  DWORD last = 0;
  for (int pass = 0; pass < 4000 && gaps.size() < 34; ++pass) {
    DWORD now = GetTickCount();
    if (schedule.Due(now)) {
      if (pass) gaps.push_back(now - last);
      last = now;
    }
    EXPECT_GE(schedule.Wait(now), 1u);
    vrplat::AdvanceClock(1);
  }
  vrplat::UseRealClock();
  std::vector<DWORD> expected = {200, 200, 200};
  for (DWORD ms : {100u, 50u, 25u, 12u, 6u, 3u, 1u})
    for (int i = 0; i < 4; ++i) expected.push_back(ms);
  for (int i = 0; i < 3; ++i) expected.push_back(1);  // interval 0: every pass
  expected.resize(gaps.size());
  EXPECT_EQ(expected, gaps);
  EXPECT_EQ(34u, gaps.size());
}

// ---- the button image table ----

TEST(ButtonImages, CommandsFindTheirStripAndImage) {
  struct Case {
    UINT command;
    DWORD strip;
    int image;
    int count;
  } cases[] = {{24163, 24100, 21, 33}, {24164, 24100, 19, 33}, {24451, 24432, 17, 18}, {24452, 24432, 16, 18}};
  for (const Case& c : cases) {
    HIMAGELIST list = nullptr;
    int image = -1;
    ASSERT_TRUE(GetButtonImageEx(c.command, &list, &image)) << c.command;
    EXPECT_EQ(c.image, image);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(static_cast<HIMAGELIST>(GetImageList(c.strip)), list);
    EXPECT_EQ(c.count, ImageList_GetImageCount(list));
  }
  HIMAGELIST a = nullptr, b = nullptr;
  int i = 0;
  GetButtonImageEx(24160, &a, &i);
  GetButtonImageEx(24161, &b, &i);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(GetButtonImageEx(15120, &a, &i));
}

}  // namespace deskbar_test
