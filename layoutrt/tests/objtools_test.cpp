// The object toolbars of design mode over a real desk bar and registered tools: the group made
// once, tools on the toolbars their "bar" names, names of equal character sums on toolbars of
// their own, removal (refused for fixed tools, the last tool taking its toolbar along), the
// tools' menu items, the page's tree, and button images read from untrusted bytes.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/apputil.h"
#include "coresvc/deskbar.h"
#include "designframe.h"
#include "layoutrt/objtools.h"
#include "lrttest.h"
#include "treetext.h"
#include "win32/registry.h"

namespace objtools_test {

constexpr char kObjects[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Toolbars\\Objects";
constexpr char kVcrClass[] = "{11111111-2222-3333-4444-555555555555}";
constexpr char kOtherClass[] = "Acme.Gauge.1";

// A 2 x 2 picture of 24 bits as a BMP file image.
std::vector<BYTE> smallBmp() {
  std::vector<BYTE> b(54 + 16, 0);
  auto put32 = [&](size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [&](size_t at, WORD v) { std::memcpy(&b[at], &v, 2); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<DWORD>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  put16(26, 1);
  put16(28, 24);
  put32(34, 16);
  for (size_t i = 54; i < b.size(); ++i) b[i] = 0x80;
  return b;
}

class ObjectToolbars : public lrttest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegDeleteTree();
    desk->answerMessage = [this](UINT message, WPARAM w, LPARAM l, LRESULT* answer) {
      if (message != WM_SCRIPTTOOLBAR) return false;
      notices.push_back({w, l});
      return *answer = 0, true;
    };
    bar = designframe::MakeDeskBar(desk->window(), desk->mdiClient());
    ASSERT_NE(nullptr, bar);
    ASSERT_EQ(bar, DeskBarOfWindow(desk->window()));
    classKey("CLSID\\" + std::string(kVcrClass), "Vandrel VCR Control");
    classKey(kOtherClass, "Acme Gauge");
  }
  void TearDown() override {
    DestroyDeskBar(bar);
    desk->answerMessage = nullptr;
    RegDeleteTree();
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + std::string(kVcrClass)).c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, kOtherClass);
    EngineTest::TearDown();
  }
  static void RegDeleteTree() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kObjects, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      char name[260];
      while (RegEnumKeyA(key, 0, name, sizeof name) == ERROR_SUCCESS)
        if (RegDeleteKeyA(key, name) != ERROR_SUCCESS) break;
      RegCloseKey(key);
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, kObjects);
  }
  static void classKey(const std::string& path, const char* name) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                              &key, nullptr));
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(name), DWORD(std::strlen(name) + 1));
    RegCloseKey(key);
  }
  // Registers a tool: its default value, and its "bar" and "Bmp" values when given.
  static void tool(int id, const std::string& value, const char* barName = nullptr,
                   const std::vector<BYTE>* bmp = nullptr) {
    HKEY key = nullptr;
    const std::string path = std::string(kObjects) + "\\" + std::to_string(id);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                              &key, nullptr));
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    if (barName)
      RegSetValueExA(key, "bar", 0, REG_SZ, reinterpret_cast<const BYTE*>(barName), DWORD(std::strlen(barName) + 1));
    if (bmp) RegSetValueExA(key, "Bmp", 0, REG_BINARY, bmp->data(), DWORD(bmp->size()));
    RegCloseKey(key);
  }
  static bool toolKeyExists(int id) {
    HKEY key = nullptr;
    const std::string path = std::string(kObjects) + "\\" + std::to_string(id);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  struct BarSeen {
    LONG id;
    std::string name;
  };
  std::vector<BarSeen> bars() {
    std::vector<BarSeen> seen;
    EnumToolbars(
        bar,
        [](ToolbarInfo* info, LPARAM user) -> BOOL {
          reinterpret_cast<std::vector<BarSeen>*>(user)->push_back({LONG(info->id), info->name});
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&seen));
    return seen;
  }
  // Whether the toolbar holds an item of the command (read through the desk bar's own lookup).
  bool holds(LONG toolbar, DWORD command) {
    ToolbarItemDef* found = nullptr;
    return VdlGetButtonInfo(bar, toolbar, command, &found) != nullptr;
  }
  LONG idOf(const char* name) {
    LONG id = -1;
    return GetToolbarId(bar, name, &id) ? id : -1;
  }
  DeskBar* bar = nullptr;
  std::vector<std::pair<WPARAM, LPARAM>> notices;  // the desktop's toolbar notices
};

TEST_F(ObjectToolbars, TheGroupIsMadeOnceWithTheFormToolsAndTheRegisteredToolsOnTheirToolbars) {
  const std::vector<BYTE> bmp = smallBmp();
  tool(1001, "listbox nwc 1001");
  tool(1002, "unknownclass nwc 1002");  // a native tool of no known class is skipped
  tool(1010, std::string(kOtherClass) + " ocx 1010", "Mine", &bmp);
  tool(1011, std::string(kVcrClass) + " ocx 1011");
  ASSERT_EQ(1, CreateObjectToolbars(desk->window(), bar, TBF_IGNORESTATE));
  const size_t made = bars().size();
  EXPECT_EQ(kObjectGroupBar, idOf("Object"));
  EXPECT_EQ(kFormToolsBar, idOf("Form"));
  EXPECT_EQ(kActiveXBar, idOf("ActiveX Controls"));
  for (DWORD formTool : {0u, 1u, 8u, 13u}) EXPECT_TRUE(holds(kFormToolsBar, formTool)) << formTool;
  EXPECT_TRUE(holds(kActiveXBar, 1001));
  EXPECT_FALSE(holds(kActiveXBar, 1002));
  EXPECT_TRUE(holds(kActiveXBar, 1011));
  const LONG mine = idOf("Mine");
  ASSERT_GT(mine, 0);
  EXPECT_TRUE(holds(mine, 1010));
  EXPECT_FALSE(holds(kActiveXBar, 1010));
  HIMAGELIST list = nullptr;
  int index = -1;
  GetOcxButtonImage(bar, 1010, &list, &index, nullptr);
  EXPECT_GE(index, 0);  // the "Bmp" value became the tool's image

  // A second activation finds the group and adds nothing.
  EXPECT_EQ(1, CreateObjectToolbars(desk->window(), bar, TBF_IGNORESTATE));
  EXPECT_EQ(made, bars().size());
  ToolbarItemDef* found = nullptr;
  ASSERT_NE(nullptr, VdlGetButtonInfo(bar, mine, 1010, &found));

  // Without the tools' key the toolbars are still made, and the answer is 0.
  DestroyDeskBar(bar);
  RegDeleteTree();
  bar = CreateDeskBar(desk->window(), desk->window(), desk->mdiClient(), 0);
  EXPECT_EQ(0, CreateObjectToolbars(desk->window(), bar, TBF_IGNORESTATE));
  EXPECT_EQ(kActiveXBar, idOf("ActiveX Controls"));
}

TEST_F(ObjectToolbars, TwoBarNamesOfEqualCharacterSumsGetToolbarsOfTheirOwn) {
  // "ab" and "ba" add up to the same; so does a name that equals another toolbar's id.
  tool(1020, std::string(kOtherClass) + " ocx 1020", "ab");
  tool(1021, std::string(kOtherClass) + " ocx 1021", "ba");
  tool(1022, std::string(kOtherClass) + " ocx 1022", "AB");  // the same toolbar as "ab"
  ASSERT_EQ(1, CreateObjectToolbars(desk->window(), bar, TBF_IGNORESTATE));
  const LONG ab = idOf("ab"), ba = idOf("ba");
  ASSERT_GT(ab, 0);
  ASSERT_GT(ba, 0);
  EXPECT_NE(ab, ba);
  EXPECT_TRUE(holds(ab, 1020));
  EXPECT_TRUE(holds(ab, 1022));
  EXPECT_TRUE(holds(ba, 1021));
  EXPECT_FALSE(holds(kActiveXBar, 1021));
  // The registry keeps the names, not the ids.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kObjects) + "\\1021").c_str(), 0, KEY_READ, &key));
  char name[20] = {};
  DWORD size = sizeof name;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "bar", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size));
  EXPECT_STREQ("ba", name);
  RegCloseKey(key);
}

TEST_F(ObjectToolbars, RemovingAToolRefusesFixedIdsAndTakesAlongTheLastToolsNamedToolbar) {
  tool(1007, "combobox nwc 1007");
  tool(1030, std::string(kOtherClass) + " ocx 1030", "Gauges");
  tool(1031, std::string(kOtherClass) + " ocx 1031");
  ASSERT_EQ(1, CreateObjectToolbars(desk->window(), bar, TBF_IGNORESTATE));
  ObjectToolPageData page{nullptr, nullptr};

  EXPECT_EQ(0, RemoveObjectTool(&page, 1007));
  EXPECT_TRUE(toolKeyExists(1007));
  EXPECT_TRUE(holds(kActiveXBar, 1007));

  notices.clear();
  ASSERT_GT(idOf("Gauges"), 0);
  EXPECT_EQ(1, RemoveObjectTool(&page, 1030));
  EXPECT_FALSE(toolKeyExists(1030));
  EXPECT_EQ(-1, idOf("Gauges"));  // its last tool took the toolbar along
  ASSERT_EQ(1u, notices.size());
  EXPECT_EQ(14u, notices[0].first);
  EXPECT_EQ(1030 + kActiveXCommandBase, notices[0].second);

  // "ActiveX Controls" stays when its tools are gone.
  EXPECT_EQ(1, RemoveObjectTool(&page, 1031));
  EXPECT_FALSE(holds(kActiveXBar, 1031));
  EXPECT_EQ(kActiveXBar, idOf("ActiveX Controls"));
  EXPECT_EQ(0, RemoveObjectTool(&page, 1031));  // its key is gone: nothing to remove
}

TEST_F(ObjectToolbars, TheMenuGetsOneItemPerKindAndOneVcrItemForAnyNumberOfVcrTools) {
  tool(1001, "listbox nwc 1001");
  tool(1002, "LISTBOX nwc 1002");
  tool(1003, "msctls_trackbar32 nwc 1003");
  for (int id : {1040, 1041, 1042}) tool(id, std::string(kVcrClass) + " ocx " + std::to_string(id));
  tool(1043, std::string(kOtherClass) + " ocx 1043");
  tool(1044, "{99999999-2222-3333-4444-555555555555} ocx 1044");  // no display name: no item
  HMENU menuBar = CreateMenu();
  for (int i = 0; i < 4; ++i) AppendMenuA(menuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "m");
  AppendToolMenuItems(menuBar);
  HMENU menu = GetSubMenu(menuBar, 3);
  std::vector<std::pair<UINT, std::string>> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[100] = {};
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    items.push_back({GetMenuItemID(menu, i), text});
  }
  const std::vector<std::pair<UINT, std::string>> expected = {
      {0, ""},          {7242, "List Bo&x"}, {7246, "Trac&kBar"}, {7247, "&VCR Control"},
      {0, ""},          {1043 + kActiveXCommandBase, "Acme Gauge"},
  };
  EXPECT_EQ(expected, items);
  DestroyMenu(menuBar);
}

TEST_F(ObjectToolbars, ThePagesTreeMatchesBarNamesWithoutCaseAndRefusesANameTwice) {
  tool(1050, std::string(kOtherClass) + " ocx 1050", "Mine");
  tool(1051, std::string(kOtherClass) + " ocx 1051", "MINE");
  tool(1052, "VCR.VcrCtrl.1 ocx 1052");
  tool(1053, "spinbox nwc 1053");
  HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD, 0, 0, 200, 200, desk->window(), nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, tree);
  HTREEITEM first = FillObjectToolTree(tree);
  auto text = [&](HTREEITEM item) { return layoutrt::TreeItemText(tree, item); };
  auto children = [&](HTREEITEM parent) {
    std::vector<std::string> out;
    for (HTREEITEM c = TreeView_GetNextItem(tree, parent, TVGN_CHILD); c; c = TreeView_GetNextItem(tree, c, TVGN_NEXT))
      out.push_back(text(c));
    return out;
  };
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("ActiveX Controls", text(first));
  EXPECT_EQ((std::vector<std::string>{"Vandrel VCR Control", "Spin Box"}), children(first));
  HTREEITEM mine = TreeView_GetNextItem(tree, first, TVGN_NEXT);
  ASSERT_NE(nullptr, mine);
  EXPECT_EQ("Mine", text(mine));
  EXPECT_EQ((std::vector<std::string>{"Acme Gauge", "Acme Gauge"}), children(mine));
  EXPECT_EQ(nullptr, TreeView_GetNextItem(tree, mine, TVGN_NEXT));

  EXPECT_FALSE(IsNewBarNameUnique(tree, "mine"));
  EXPECT_FALSE(IsNewBarNameUnique(tree, ""));
  EXPECT_TRUE(IsNewBarNameUnique(tree, "Gauges"));
  DestroyWindow(tree);
}

TEST_F(ObjectToolbars, ThePageRemovesOnlyUserToolsAndTheirEmptiedToolbarItems) {
  tool(1005, "listbox nwc 1005", "Lists");
  tool(1070, std::string(kOtherClass) + " ocx 1070", "Lists");
  tool(1071, std::string(kOtherClass) + " ocx 1071");
  ASSERT_EQ(1, CreateObjectToolbars(desk->window(), bar, TBF_IGNORESTATE));
  APregisterDialogClasses();  // the page's "VandrelButton"
  PROPSHEETPAGEA page;
  InitObjectToolPage(&page, nullptr);
  EXPECT_EQ(48u, page.dwSize);
  HWND dialog = CreateDialogParamA(page.hInstance, page.pszTemplate, desk->window(), page.pfnDlgProc,
                                   reinterpret_cast<LPARAM>(&page));
  ASSERT_NE(nullptr, dialog);
  HWND tree = GetDlgItem(dialog, 100), remove = GetDlgItem(dialog, 103);
  auto find = [&](LPARAM id) -> HTREEITEM {
    for (HTREEITEM r = TreeView_GetNextItem(tree, nullptr, TVGN_ROOT); r; r = TreeView_GetNextItem(tree, r, TVGN_NEXT))
      for (HTREEITEM c = TreeView_GetNextItem(tree, r, TVGN_CHILD); c; c = TreeView_GetNextItem(tree, c, TVGN_NEXT)) {
        TVITEMA tv{};
        tv.mask = TVIF_PARAM;
        tv.hItem = c;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        if (tv.lParam == id) return c;
      }
    return nullptr;
  };
  auto roots = [&] {
    std::vector<std::string> out;
    for (HTREEITEM r = TreeView_GetNextItem(tree, nullptr, TVGN_ROOT); r; r = TreeView_GetNextItem(tree, r, TVGN_NEXT))
      out.push_back(layoutrt::TreeItemText(tree, r));
    return out;
  };
  auto removeTool = [&](LPARAM id) {
    TreeView_SelectItem(tree, find(id));
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), reinterpret_cast<LPARAM>(remove));
  };
  EXPECT_EQ((std::vector<std::string>{"ActiveX Controls", "Lists"}), roots());
  TreeView_SelectItem(tree, find(1005));
  EXPECT_FALSE(IsWindowEnabled(remove));  // a fixed tool
  removeTool(1005);
  EXPECT_NE(nullptr, find(1005));
  TreeView_SelectItem(tree, find(1070));
  EXPECT_TRUE(IsWindowEnabled(remove));
  removeTool(1070);
  EXPECT_EQ(nullptr, find(1070));
  EXPECT_EQ((std::vector<std::string>{"ActiveX Controls", "Lists"}), roots());  // "Lists" keeps its fixed tool
  removeTool(1071);
  EXPECT_EQ((std::vector<std::string>{"Lists"}), roots());  // the emptied item goes, toolbar 7101 stays
  EXPECT_EQ(kActiveXBar, idOf("ActiveX Controls"));
  DestroyWindow(dialog);
}

TEST_F(ObjectToolbars, ButtonImagesAndSettingsTextsFromTheRegistryAreReadWithinBounds) {
  const std::vector<BYTE> good = smallBmp();
  std::vector<BYTE> truncated(good.begin(), good.begin() + 30);
  std::vector<BYTE> lying = good;
  const DWORD huge = 0x7FFFFFF0;
  std::memcpy(&lying[34], &huge, 4);  // an image size far past the bytes
  std::memcpy(&lying[18], &huge, 4);  // and a width to match
  tool(1060, std::string(kOtherClass) + " ocx 1060", nullptr, &good);
  tool(1061, std::string(kOtherClass) + " ocx 1061", nullptr, &truncated);
  tool(1062, std::string(kOtherClass) + " ocx 1062", nullptr, &lying);
  tool(1063, std::string(400, 'x') + " ocx 1063");  // a class past its 260 bytes
  tool(1064, std::string(kOtherClass) + " ocx");    // no id
  struct Case {
    int id;
    bool image;
  };
  for (Case c : {Case{1060, true}, Case{1061, false}, Case{1062, false}}) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kObjects) + "\\" + std::to_string(c.id)).c_str(),
                                            0, KEY_READ, &key));
    HBITMAP b = ReadToolBitmap(key);
    EXPECT_EQ(c.image, b != nullptr) << c.id;
    if (b) DeleteObject(b);
    RegCloseKey(key);
  }
  ASSERT_EQ(1, CreateObjectToolbars(desk->window(), bar, TBF_IGNORESTATE));
  EXPECT_TRUE(holds(kActiveXBar, 1061));  // a tool without a readable image still comes
  EXPECT_FALSE(holds(kActiveXBar, 1063));
  EXPECT_FALSE(holds(kActiveXBar, 1064));
  char name[260];
  GetControlDisplayName("No.Such.Class", name);
  EXPECT_STREQ("", name);
}

}  // namespace objtools_test
