// The module scan and registration, the module menu slots, New documents, and the object
// action menu merged over the modules' menus for several files.
#include "deskrun/modules.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "coresvc/bmpcache.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"
#include "win32/menus.h"
#include "win32/module.h"

namespace modules_test {

using namespace deskrun;

std::string moduleFolder() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  std::string host = self;
  return vrplat::DosPathOf(host.substr(0, host.rfind('/')) + "/deskrun_modules");
}

std::string logOf(HMODULE library) {
  auto log = reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "ModuleLog")));
  return log ? log() : "";
}

std::string itemText(HMENU menu, int index) {
  char text[128] = {};
  GetMenuStringA(menu, static_cast<UINT>(index), text, sizeof text, MF_BYPOSITION);
  return text;
}

class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    DesktopIcons().clear();
    LoadModules(nullptr, moduleFolder(), nullptr, table);
  }
  void TearDown() override { FreeModules(nullptr, table); }
  ModuleTable table;
};

TEST_F(Modules, ScanKeepsOnlyModulesThatAnswerTheHandshake) {
  ASSERT_EQ(2u, table.records.size());
  EXPECT_EQ("desktop", table.records[0].name) << "sorted by name without case";
  EXPECT_EQ(moduleFolder() + "\\VNRABC32.DLL", table.records[1].name);
  EXPECT_EQ(nullptr, GetModuleHandleA("VNRX.DLL")) << "a base name without 32 is never loaded";
  EXPECT_EQ(nullptr, GetModuleHandleA("VNRBAD32.DLL")) << "a wrong handshake frees the library";
  HMODULE abc = FindModuleLibrary(table, "vnrabc");
  ASSERT_NE(nullptr, abc);
  EXPECT_EQ(nullptr, FindModuleLibrary(table, ""));
  EXPECT_EQ(nullptr, FindModuleLibrary(table, "vnrabd"));
  EXPECT_EQ("0;4;4;", logOf(abc));
  // The module's icons: a null name skipped, a four-letter one kept under three letters.
  std::vector<std::string> names;
  for (const DesktopIcon& i : DesktopIcons()) names.push_back(i.name);
  EXPECT_EQ((std::vector<std::string>{"sc", "ovd", "com", "exe", "bat", "frm", "rp"}), names);
  // The desktop module's icons come from the resource library and reach the process-wide
  // icon table, where a file's icon is found by its extension.
  for (size_t i = 0; i < 5; i++) EXPECT_NE(nullptr, DesktopIcons()[i].icon) << DesktopIcons()[i].name;
  EXPECT_EQ(DesktopIcons()[3].icon, GetIconFromName(nullptr, "C:\\APP\\TOOL.EXE"));
  EXPECT_EQ(DesktopIcons()[4].icon, GetIconFromName(nullptr, "C:\\APP\\RUN.bat"));

  NotifyModulesStarted(nullptr, table);
  EXPECT_EQ("0;4;4;20;", logOf(abc));
}

TEST_F(Modules, SlotMenusAreNumberedInTheirBlockAndSorted) {
  MenuEntry tree;
  HMENU menu = BuildModuleMenu(nullptr, table, tree, DRIFTAL_NEW_MENU, ModuleSlotFirstId(0), true);
  ASSERT_NE(nullptr, menu);
  ASSERT_EQ(4, GetMenuItemCount(menu));
  EXPECT_EQ("Alpha", itemText(menu, 0));
  EXPECT_EQ("bravo", itemText(menu, 1));
  EXPECT_EQ("Form", itemText(menu, 2));
  EXPECT_EQ(static_cast<UINT>(MF_SEPARATOR), GetMenuState(menu, 3, MF_BYPOSITION) & MF_SEPARATOR);
  UINT alpha = GetMenuItemID(menu, 0);
  EXPECT_GE(alpha, 23001u);
  EXPECT_LT(alpha, 23050u);
  EXPECT_EQ(0, ModuleSlotOfCommand(alpha));
  EXPECT_EQ(1, RunSlotCommand(nullptr, static_cast<LONG>(alpha), tree, DRIFTAL_NEW_MENU));
  EXPECT_NE(std::string::npos, logOf(table.records[1].library).find("new 12;")) << "the module gets its own id";
  EXPECT_EQ(0, RunSlotCommand(nullptr, 23049, tree, DRIFTAL_NEW_MENU));
  DestroyMenu(menu);
  EXPECT_EQ(nullptr, BuildModuleMenu(nullptr, table, tree, DRIFTAL_UTILITIES_MENU, ModuleSlotFirstId(2), true));
  for (int slot = 0; slot < kModuleSlotCount; slot++) EXPECT_EQ(23000u + 50u * slot, ModuleSlotFirstId(slot));
  EXPECT_EQ(8, ModuleSlotOfCommand(23449));
  EXPECT_EQ(-1, ModuleSlotOfCommand(23450));

  EXPECT_EQ(77, CreateNewDocumentOfKind(nullptr, table, 1));  // FSL, claimed
  EXPECT_EQ(0, CreateNewDocumentOfKind(nullptr, table, 4));   // RSL: nobody
}

// The slot items of a menu bar: New becomes the modules' popup under its title, System Settings
// and Open, each with a single entry, one item named by the title and the entry; filled again,
// the items the first filling put there are found and filled anew.
TEST_F(Modules, TheSlotItemsOfAMenuBarTakeTheModulesMenus) {
  HMENU bar = CreateMenu(), file = CreatePopupMenu();
  for (UINT id : {30600u, 30601u, 30604u, 30622u}) AppendMenuA(file, MF_STRING, id, "item");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  MenuEntry trees[kModuleSlotCount];
  for (int round = 0; round < 2; round++) {
    FillModuleSlots(nullptr, bar, table, trees);
    ASSERT_EQ(4, GetMenuItemCount(file)) << "round " << round;
    EXPECT_EQ("&New", itemText(file, 0));
    HMENU added = GetSubMenu(file, 0);
    ASSERT_NE(nullptr, added);
    ASSERT_EQ(4, GetMenuItemCount(added));
    EXPECT_EQ("Alpha", itemText(added, 0));
    EXPECT_EQ(0, ModuleSlotOfCommand(GetMenuItemID(added, 0)));
    // Open holds the desktop's own Table entry alone.
    EXPECT_EQ("&Open Table...", itemText(file, 1));
    EXPECT_EQ(1, ModuleSlotOfCommand(GetMenuItemID(file, 1)));
    EXPECT_EQ("S&ystem Settings Repair", itemText(file, 2));
    EXPECT_EQ(4, ModuleSlotOfCommand(GetMenuItemID(file, 2)));
    EXPECT_EQ(30622u, GetMenuItemID(file, 3));
  }
  EXPECT_EQ(1, RunSlotCommand(nullptr, static_cast<LONG>(GetMenuItemID(file, 2)), trees[4], DRIFTAL_SETTINGS_MENU));
  for (MenuEntry& t : trees) FreeTree(t);
  DestroyMenu(bar);
}

// The desktop module's answers to the slot codes: the network menu of the database services
// for code 12, nothing for the slots it does not fill; the network commands answer 1.
TEST(DesktopModule, AnswersTheNetworkSlotWithTheDatabaseServicesMenu) {
  HMENU net = reinterpret_cast<HMENU>(DesktopModuleEntry(nullptr, DRIFTAL_NETWORK_MENU, 0, 0));
  ASSERT_NE(nullptr, net);
  ASSERT_EQ(2, GetMenuItemCount(net));
  const struct {
    const char* text;
    UINT id;
  } entries[] = {{"&User Name...", 24102}, {"&All Users...", 24103}};
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(entries[i].text, itemText(net, i));
    EXPECT_EQ(entries[i].id, GetMenuItemID(net, i));
    EXPECT_EQ(0u, GetMenuState(net, UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) << i;
    EXPECT_EQ(1, DesktopModuleEntry(nullptr, DRIFTAL_NETWORK_MENU, entries[i].id, 0)) << entries[i].text;
  }
  DestroyMenu(net);
  const UINT others[] = {DRIFTAL_NEW_MENU,  DRIFTAL_UTILITIES_MENU,  DRIFTAL_SETTINGS_MENU, DRIFTAL_FILE_MENU,
                         DRIFTAL_PROPERTIES_MENU, DRIFTAL_TOOLS_MENU, DRIFTAL_HELP_MENU};
  for (UINT code : others)
    EXPECT_EQ(0, DesktopModuleEntry(nullptr, code, 0, 0)) << "code " << code;
}

// With the desktop module alone, the File menu keeps Open (its Table entry) and Network (the
// network menu under its title, sorted, numbered in the Network block); the other titled slots
// are removed. A network entry chosen reaches the desktop module with its own id.
TEST(DesktopModule, AloneItFillsTheNetworkSlotOfTheMenuBar) {
  DesktopIcons().clear();
  ModuleTable alone;
  ASSERT_TRUE(RegisterModule(nullptr, alone, "desktop", nullptr));
  HMENU bar = CreateMenu(), file = CreatePopupMenu();
  for (UINT id : {30600u, 30601u, 30602u, 30603u, 30604u, 30622u}) AppendMenuA(file, MF_STRING, id, "item");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  MenuEntry trees[kModuleSlotCount];
  FillModuleSlots(nullptr, bar, alone, trees);
  ASSERT_EQ(3, GetMenuItemCount(file));
  EXPECT_EQ("&Open Table...", itemText(file, 0));
  EXPECT_EQ("&Network", itemText(file, 1));
  EXPECT_EQ(30622u, GetMenuItemID(file, 2));
  HMENU net = GetSubMenu(file, 1);
  ASSERT_NE(nullptr, net);
  ASSERT_EQ(2, GetMenuItemCount(net));
  const struct {
    const char* text;
    UINT ownId;
  } sorted[] = {{"&All Users...", 24103}, {"&User Name...", 24102}};
  for (int i = 0; i < 2; i++) {
    const UINT number = GetMenuItemID(net, i);
    EXPECT_EQ(sorted[i].text, itemText(net, i));
    EXPECT_EQ(3, ModuleSlotOfCommand(number)) << sorted[i].text;
    MenuEntry* e = FindByNumber(trees[3], LONG(number), nullptr);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(sorted[i].ownId, e->ownId);
    EXPECT_EQ(DesktopModuleEntry, e->ownerRoutine);
    EXPECT_EQ(1, RunSlotCommand(nullptr, LONG(number), trees[3], DRIFTAL_NETWORK_MENU));
  }
  EXPECT_EQ(0, RunSlotCommand(nullptr, 23199, trees[3], DRIFTAL_NETWORK_MENU)) << "no entry of that number";
  for (MenuEntry& t : trees) FreeTree(t);
  DestroyMenu(bar);
  FreeModules(nullptr, alone);
}

TEST_F(Modules, ObjectMenusMergeOverFilesAndRunTheirOwnersIds) {
  ObjectMenuState state;
  HMENU one = BuildObjectMenu(nullptr, state, "C:\\a.fsl", table);
  ASSERT_EQ(2, GetMenuItemCount(one));
  EXPECT_EQ(25001u, GetMenuItemID(one, 0));
  DestroyMenu(one);

  HMENU both = BuildObjectMenu(nullptr, state, "C:\\a.fsl;C:\\b.fsl", table);
  ASSERT_EQ(1, GetMenuItemCount(both));
  EXPECT_EQ("&Open", itemText(both, 0));
  ASSERT_EQ(1u, state.tree.children.size());
  EXPECT_EQ(101u, state.tree.children[0].ownId) << "the first file's id";
  RunObjectCommand(nullptr, 25001, state);
  EXPECT_NE(std::string::npos, logOf(table.records[1].library).find("2;run 101 C:\\a.fsl;2;run 101 C:\\b.fsl;"));
  DestroyMenu(both);

  // The checked item is the default: moved first, no longer checked.
  HMENU c = BuildObjectMenu(nullptr, state, "C:\\c.fsl", table);
  EXPECT_EQ("&Z", itemText(c, 0));
  EXPECT_EQ("&Y", itemText(c, 1));
  EXPECT_EQ("&X", itemText(c, 2));
  EXPECT_EQ(0u, GetMenuState(c, 0, MF_BYPOSITION) & MF_CHECKED);
  DestroyMenu(c);
  EXPECT_EQ(40 + 303, RunDefaultAction(nullptr, "C:\\c.fsl", table));

  // Shown at the item's point; headless, the menu is cancelled and the state keeps the files.
  ProjCatItem item{};
  std::strcpy(item.name, "C:\\a.fsl;C:\\b.fsl");
  item.x = item.y = 5;
  ShowObjectMenu(nullptr, state, nullptr, item, table);
  EXPECT_EQ("C:\\a.fsl;C:\\b.fsl", state.files);
  EXPECT_EQ(1u, state.tree.children.size());
  std::memset(item.name, 'n', sizeof item.name);  // no terminator: read within the field
  ShowObjectMenu(nullptr, state, nullptr, item, table);
  EXPECT_EQ(259u, state.files.size());

  HMENU none = BuildObjectMenu(nullptr, state, "C:\\nothing.xyz", table);
  EXPECT_EQ(0, GetMenuItemCount(none));
  DestroyMenu(none);
  EXPECT_EQ(0, RunDefaultAction(nullptr, "C:\\nothing.xyz", table));
}

TEST(MenuTrees, FileListsSplitOnlyWhereNeeded) {
  std::ofstream([] {
    std::string host;
    vrplat::HostPathOf("C:\\odd;name.fsl", host);
    return host;
  }()) << "x";
  EXPECT_EQ((std::vector<std::string>{"C:\\odd;name.fsl"}), SplitFileList("C:\\odd;name.fsl"));
  EXPECT_EQ((std::vector<std::string>{"C:\\a.fsl", "C:\\b.fsl"}), SplitFileList("C:\\a.fsl;C:\\b.fsl"));
  std::string many;
  for (int i = 0; i < 300; i++) many += "f" + std::to_string(i) + ";";
  EXPECT_EQ(256u, SplitFileList(many).size());
}

}  // namespace modules_test
