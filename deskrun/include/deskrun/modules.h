// The module manager: the scan of the program folder for desktop modules at the end of
// start-up, the module table, and the operations through which the desktop reaches them,
// among them the object action menu of files.
#pragma once
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "deskrun/menutree.h"
#include "deskrun/modproto.h"
#include "win32/types.h"
#include "deskproto/commands.h"

namespace deskrun {

struct ModuleRecord {
  std::string name;  // the library's full path, or "desktop"
  HMODULE library;   // null for the desktop module
  DriftalEntryProc entry;
};

struct ModuleTable {
  std::vector<ModuleRecord> records;
};

// Module menu slots: code, first command id.
constexpr int kModuleSlotCount = 9;
extern const UINT kModuleSlotCodes[kModuleSlotCount];
constexpr UINT ModuleSlotFirstId(int slot) { return 23000 + 50 * static_cast<UINT>(slot); }
// The slot a command id belongs to, or -1.
int ModuleSlotOfCommand(UINT id);

// Icons that modules hand over, by their three-letter names (at most 100).
struct DesktopIcon {
  std::string name;
  HICON icon;
};
std::vector<DesktopIcon>& DesktopIcons();
// The desktop module's five icons from the resource library, once (start-up, before the scan).
void LoadDesktopModuleIcons();

// Scans `programFolder` for "VNR*.DLL" libraries whose base names end in "32" (a progress
// dialog's item 1 climbs from 20 towards 100) and registers the desktop module first.
void LoadModules(HWND desktop, const std::string& programFolder, HWND progress, ModuleTable& table);
// The handshake and icon exchange of one library; a null library registers the desktop module.
bool RegisterModule(HWND desktop, ModuleTable& table, const std::string& name, HMODULE library);
HMODULE FindModuleLibrary(const ModuleTable& table, const char* text);
HMENU BuildModuleMenu(HWND desktop, const ModuleTable& table, MenuEntry& tree, UINT code, LONG firstId, bool sort);
LRESULT CreateNewDocumentOfKind(HWND desktop, const ModuleTable& table, int kindIndex);
void NotifyModulesStarted(HWND desktop, const ModuleTable& table);
void FreeModules(HWND desktop, ModuleTable& table);
LRESULT DesktopModuleEntry(HWND desktop, UINT code, WPARAM wParam, LPARAM lParam);
// The desktop module's own id of its Open menu's Table entry (the Open Table button's id).
constexpr UINT kOpenTableCommand = 30926;
// The menu items that slots 0 to 4 fill (DESKCMD_FILE_NEW + slot) and their titles (resource texts 14015
// + slot).
constexpr int kModuleSlotTitled = 5;
constexpr UINT kModuleSlotItems[kModuleSlotTitled] = {30600, 30601, 30602, 30603, 30604};
constexpr UINT kModuleSlotTitles = 14015;
// Fills the menu items of slots 0 to 4 in a menu bar from the modules' menus: a popup under the
// slot's title, one item named by the title and its entry, or no item when no module offers one.
void FillModuleSlots(HWND desktop, HMENU bar, const ModuleTable& table, MenuEntry* slotTrees);
// 1 when an owner took the command of a module menu slot.
int RunSlotCommand(HWND desktop, LONG number, MenuEntry& slotTree, UINT slotCode);

// The object action menu of the last file list.
struct ObjectMenuState {
  std::string files;  // at most 259 characters are kept
  MenuEntry tree;
};
constexpr LONG kObjectMenuFirst = 25000;
HMENU BuildObjectMenu(HWND desktop, ObjectMenuState& state, const std::string& fileList, const ModuleTable& table);
void RunObjectCommand(HWND desktop, LONG number, ObjectMenuState& state);
// WM_ITEMSEL: the menu for the item's file list at its point (client coordinates of `window`),
// or at the mouse when no window is given; the chosen command comes back as WM_COMMAND.
void ShowObjectMenu(HWND desktop, ObjectMenuState& state, HWND window, const ProjCatItem& item,
                    const ModuleTable& table);
LRESULT RunDefaultAction(HWND desktop, const std::string& fileList, const ModuleTable& table);

extern const char* const kDocumentKinds[9];

}  // namespace deskrun
