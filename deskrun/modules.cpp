// The module manager: the scan of the program folder for desktop modules, the module table, and
// the calls through which the desktop reaches them, among them the object action menu of files.
#include "deskrun/modules.h"
#include "textcase.h"
#include "addins.h"

#include <cctype>
#include <cstring>

#include "coresvc/appstate.h"
#include "coresvc/bmpcache.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dosfile.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "runfile.h"
#include "tableview.h"
#include "win32/dialogs.h"
#include "win32/menus.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "win32/user.h"
#include "deskproto/messages.h"

namespace deskrun {

const UINT kModuleSlotCodes[kModuleSlotCount] = {6, 9, 11, 12, 13, 15, 16, 17, 18};
const char* const kDocumentKinds[9] = {"DB", "FSL", "QBE", "SQL", "RSL", "MSL", "SSL", "LSL", "DM"};

namespace {

constexpr size_t kMaxIcons = 100;
constexpr UINT kModulePatternText = 14013;
constexpr UINT kDesktopOpenMenu = 14006;  // the desktop module's entries of the Open menu
const char kDesktopModuleName[] = "desktop";

// The desktop module's icons (resource names of the resource library and their names).
const struct {
  UINT resource;
  const char* name;
} kDesktopIconIds[5] = {{14101, "sc"}, {14102, "ovd"}, {14104, "com"}, {14103, "exe"}, {14105, "bat"}};
ModuleIconRecord g_desktopIcons[5];

// The icon goes into the process-wide icon table, where GetIconFromName finds it; the module
// manager also lists what it handed over.
void addIcon(const char* name, HICON icon) {
  std::vector<DesktopIcon>& icons = DesktopIcons();
  if (icons.size() >= kMaxIcons) return;  // a full table drops the icon silently
  AddIcon(icon, name);
  icons.push_back(DesktopIcon{std::string(name).substr(0, 3), icon});
}

bool g_desktopIconsLoaded = false;

void setProgress(HWND progress, int value) {
  if (progress) SetDlgItemInt(progress, 1, static_cast<UINT>(value), FALSE);
}

}  // namespace

void LoadDesktopModuleIcons() {
  if (g_desktopIconsLoaded) return;
  for (int i = 0; i < 5; i++) {
    g_desktopIcons[i].icon = LoadIconA(GetResourceInst(), MAKEINTRESOURCEA(kDesktopIconIds[i].resource));
    g_desktopIcons[i].name = kDesktopIconIds[i].name;
  }
  g_desktopIconsLoaded = true;
}

std::vector<DesktopIcon>& DesktopIcons() {
  static std::vector<DesktopIcon> icons;
  return icons;
}

int ModuleSlotOfCommand(UINT id) {
  for (int slot = 0; slot < kModuleSlotCount; slot++)
    if (id >= ModuleSlotFirstId(slot) && id < ModuleSlotFirstId(slot + 1)) return slot;
  return -1;
}

bool RegisterModule(HWND desktop, ModuleTable& table, const std::string& name, HMODULE library) {
  DriftalEntryProc entry =
      library ? reinterpret_cast<DriftalEntryProc>(reinterpret_cast<void*>(GetProcAddress(library, DRIFTAL_ENTRY_NAME)))
              : DesktopModuleEntry;
  if (!entry || entry(desktop, DRIFTAL_START, 0, 0) != DRIFTAL_HANDSHAKE) {
    if (library) FreeLibrary(library);
    return false;
  }
  table.records.push_back(ModuleRecord{name, library, entry});
  LRESULT count = entry(desktop, DRIFTAL_ICONS, 0, 0);
  if (count < 1) return true;
  auto* icons = reinterpret_cast<const ModuleIconRecord*>(entry(desktop, DRIFTAL_ICONS, 1, 0));
  if (!icons) return true;
  for (LRESULT i = 0; i < count; i++)
    if (icons[i].name) addIcon(icons[i].name, icons[i].icon);
  return true;
}

void LoadModules(HWND desktop, const std::string& programFolder, HWND progress, ModuleTable& table) {
  table.records.clear();
  RegisterModule(desktop, table, kDesktopModuleName, nullptr);
  setProgress(progress, 20);
  std::string pattern = programFolder + GetRCString(nullptr, kModulePatternText);
  std::vector<std::string> files;
  DosFindRecord found;
  std::memset(&found, 0, sizeof found);
  for (int ok = DosFindFirst(pattern.c_str(), 128, &found); ok; ok = DosFindNext(&found)) files.push_back(found.name);
  DosFindClose(&found);
  int sum = 0, n = static_cast<int>(files.size());
  for (const std::string& file : files) {
    size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot < 2 || file.compare(dot - 2, 2, "32") != 0) continue;
    std::string path = programFolder + "\\" + file;
    if (HMODULE library = LoadLibraryA(path.c_str())) RegisterModule(desktop, table, path, library);
    sum += 80;
    setProgress(progress, 20 + sum / n);
  }
  // Adjacent exchanges by name, without case.
  std::vector<ModuleRecord>& r = table.records;
  for (size_t pass = 1; pass < r.size(); pass++)
    for (size_t i = 0; i + 1 < r.size(); i++)
      if (compareNoCase(r[i].name, r[i + 1].name) > 0) std::swap(r[i], r[i + 1]);
}

HMODULE FindModuleLibrary(const ModuleTable& table, const char* text) {
  if (!text || !*text) return nullptr;
  std::string wanted = text;
  for (const ModuleRecord& m : table.records) {
    size_t cut = m.name.find_last_of("\\:");
    std::string file = cut == std::string::npos ? m.name : m.name.substr(cut + 1);
    if (file.size() >= wanted.size() && compareNoCase(file.substr(0, wanted.size()), wanted) == 0) return m.library;
  }
  return nullptr;
}

HMENU BuildModuleMenu(HWND desktop, const ModuleTable& table, MenuEntry& tree, UINT code, LONG firstId, bool sort) {
  FreeTree(tree);
  for (const ModuleRecord& m : table.records) {
    HMENU menu = reinterpret_cast<HMENU>(m.entry(desktop, code, 0, 0));
    if (!menu) continue;
    MenuEntry copy;
    CopyMenuToTree(menu, copy, m.entry, nullptr, nullptr);
    DestroyMenu(menu);
    AppendTree(tree, std::move(copy));
  }
  // The add-ins' entries of the slot's menu kind follow the modules'.
  for (int kind = 0; kind < kModuleSlotCount; ++kind)
    if (kModuleSlotCodes[kind] == code) AppendAddinMenus(tree, kind);
  if (tree.children.empty()) return nullptr;
  NumberTree(tree, firstId);
  if (sort) {
    HMODULE lit = GetModuleHandleA("VNRLIT32");
    SortTopLevel(
        tree, lit ? reinterpret_cast<DriftalEntryProc>(reinterpret_cast<void*>(GetProcAddress(lit, DRIFTAL_ENTRY_NAME)))
                  : nullptr);
  }
  return BuildMenu(tree, true, true);
}

namespace {

// Where a slot's item stands in the menu bar: the item of its own id while the slot was never
// filled, then the item or popup that the filling put there (its id, or its popup's first id,
// in the slot's block).
bool findSlotItem(HMENU menu, UINT itemId, UINT first, HMENU& parent, int& position, int depth = 0) {
  if (!menu || depth > 4) return false;
  const auto inBlock = [&](UINT id) { return id == itemId || (id >= first && id < first + 50); };
  for (int i = 0, n = GetMenuItemCount(menu); i < n; i++) {
    HMENU sub = GetSubMenu(menu, i);
    const UINT id = GetMenuItemID(menu, i);
    if ((!sub && inBlock(id)) || (sub && GetMenuItemCount(sub) > 0 && inBlock(GetMenuItemID(sub, 0)) &&
                                  ModuleSlotOfCommand(GetMenuItemID(sub, 0)) >= 0)) {
      parent = menu, position = i;
      return true;
    }
    if (sub && findSlotItem(sub, itemId, first, parent, position, depth + 1)) return true;
  }
  return false;
}

// The first "&" of a text taken out.
std::string withoutMnemonic(std::string text) {
  const size_t amp = text.find('&');
  if (amp != std::string::npos) text.erase(amp, 1);
  return text;
}

}  // namespace

void FillModuleSlots(HWND desktop, HMENU bar, const ModuleTable& table, MenuEntry* slotTrees) {
  for (int slot = 0; slot < kModuleSlotTitled; slot++) {
    const UINT first = ModuleSlotFirstId(slot);
    HMENU parent = nullptr;
    int position = 0;
    if (!findSlotItem(bar, kModuleSlotItems[slot], first, parent, position)) continue;
    HMENU popup = BuildModuleMenu(desktop, table, slotTrees[slot], kModuleSlotCodes[slot], LONG(first), true);
    const std::string title = GetRCString(nullptr, kModuleSlotTitles + UINT(slot));
    if (!popup) {
      RemoveMenu(parent, UINT(position), MF_BYPOSITION);
    } else if (GetMenuItemCount(popup) < 2 && !GetSubMenu(popup, 0)) {
      char text[256] = {0};
      GetMenuStringA(popup, 0, text, sizeof text, MF_BYPOSITION);
      const std::string one = title + " " + withoutMnemonic(text);
      ModifyMenuA(parent, UINT(position), MF_BYPOSITION | MF_STRING, GetMenuItemID(popup, 0), one.c_str());
      DestroyMenu(popup);
    } else {
      ModifyMenuA(parent, UINT(position), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title.c_str());
    }
  }
}

LRESULT CreateNewDocumentOfKind(HWND desktop, const ModuleTable& table, int kindIndex) {
  if (kindIndex < 0 || kindIndex >= 9) return 0;
  NewDocumentRequest request{1, kDocumentKinds[kindIndex]};
  for (const ModuleRecord& m : table.records)
    if (m.entry(desktop, DRIFTAL_CLAIMS_KIND, 0, reinterpret_cast<LPARAM>(&request)))
      return m.entry(desktop, DRIFTAL_OPEN_MENU, 1, reinterpret_cast<LPARAM>(kDocumentKinds[kindIndex]));
  return 0;
}

void NotifyModulesStarted(HWND desktop, const ModuleTable& table) {
  for (const ModuleRecord& m : table.records) m.entry(desktop, DRIFTAL_STARTED, 0, 0);
}

void FreeModules(HWND desktop, ModuleTable& table) {
  for (size_t i = table.records.size(); i-- > 0;) {
    ModuleRecord& m = table.records[i];
    if (m.library) {
      if (m.entry) m.entry(desktop, DRIFTAL_STOP, 0, 0);
      FreeLibrary(m.library);
    }
  }
  table.records.clear();
}

LRESULT DesktopModuleEntry(HWND desktop, UINT code, WPARAM wParam, LPARAM lParam) {
  switch (code) {
    case DRIFTAL_START: return DRIFTAL_HANDSHAKE;
    case DRIFTAL_OBJECT_MENU:
      return reinterpret_cast<LRESULT>(DesktopModuleMenu(desktop, reinterpret_cast<const char*>(lParam)));
    case DRIFTAL_RUN_COMMAND:
      return DesktopModuleCommand(desktop, static_cast<UINT>(wParam), reinterpret_cast<const char*>(lParam));
    case DRIFTAL_ICONS:
      if (wParam == 0) return 5;
      LoadDesktopModuleIcons();  // loaded at start-up; a table made without the start loads them here
      return reinterpret_cast<LRESULT>(g_desktopIcons);
    case DRIFTAL_OPEN_MENU:
      // The desktop opens tables itself: its Open menu holds the Table entry.
      if (wParam == 0) return reinterpret_cast<LRESULT>(coresvc::ResourcePopupMenu(kDesktopOpenMenu));
      return wParam == kOpenTableCommand ? OpenTableFromDialog(desktop) : 0;
    case DRIFTAL_NETWORK_MENU:
      // The database services own the network menu and answer its commands.
      return VNSRVNetMsg(desktop, LONG(wParam));
    default: return 0;
  }
}

int RunSlotCommand(HWND desktop, LONG number, MenuEntry& slotTree, UINT slotCode) {
  MenuEntry* e = FindByNumber(slotTree, number, nullptr);
  if (!e) return 0;
  if (!e->ownerRoutine) return RunAddinCommand(*e) ? 1 : 0;
  e->ownerRoutine(desktop, slotCode, e->ownId, 0);
  return 1;
}

// ---- object action menus ----

namespace {

bool sameText(const MenuEntry& a, const MenuEntry& b) {
  if (!a.hasText || !b.hasText) return a.hasText == b.hasText;
  return a.text == b.text;
}

}  // namespace

HMENU BuildObjectMenu(HWND desktop, ObjectMenuState& state, const std::string& fileList, const ModuleTable& table) {
  FreeTree(state.tree);
  state.files = fileList.substr(0, 259);
  std::vector<std::string> files = SplitFileList(fileList);
  for (const ModuleRecord& m : table.records) {
    std::vector<MenuEntry> perFile;
    for (const std::string& file : files) {
      MenuEntry tree;
      HMENU menu =
          reinterpret_cast<HMENU>(m.entry(desktop, DRIFTAL_OBJECT_MENU, 0, reinterpret_cast<LPARAM>(file.c_str())));
      if (menu) {
        CopyMenuToTree(menu, tree, m.entry, nullptr, nullptr);
        DestroyMenu(menu);
      }
      perFile.push_back(std::move(tree));
    }
    if (perFile.empty()) continue;
    for (const MenuEntry& e : perFile[0].children) {
      bool everywhere = true;
      for (size_t f = 1; f < perFile.size() && everywhere; f++) {
        bool found = false;
        for (const MenuEntry& other : perFile[f].children) found = found || sameText(e, other);
        everywhere = found;
      }
      if (everywhere) state.tree.children.push_back(e);
    }
  }
  NumberTree(state.tree, kObjectMenuFirst);
  return BuildMenu(state.tree, true, true);
}

void RunObjectCommand(HWND desktop, LONG number, ObjectMenuState& state) {
  int position = 0;
  MenuEntry* e = FindByNumber(state.tree, number, &position);
  for (const std::string& file : SplitFileList(state.files)) {
    if (!e || !APcbtAllowMsg(113, 0, 0, 0, position)) {
      MessageBeep(0);
      continue;
    }
    if (e->ownerWindow)
      SendMessageA(e->ownerWindow, WM_DESKMENUCOMMAND, e->ownId, reinterpret_cast<LPARAM>(&state));
    else if (e->ownerRoutine)
      e->ownerRoutine(desktop, DRIFTAL_RUN_COMMAND, e->ownId, reinterpret_cast<LPARAM>(file.c_str()));
  }
}

void ShowObjectMenu(HWND desktop, ObjectMenuState& state, HWND window, const ProjCatItem& item,
                    const ModuleTable& table) {
  std::string files(item.name, strnlen(item.name, sizeof item.name));
  HMENU menu = BuildObjectMenu(desktop, state, files, table);
  if (!menu) return;
  POINT at{item.x, item.y};
  if (window && IsWindow(window))
    ClientToScreen(window, &at);
  else
    GetCursorPos(&at);
  TrackPopupMenu(menu, TPM_LEFTBUTTON, at.x, at.y, 0, desktop, nullptr);
  DestroyMenu(menu);
}

LRESULT RunDefaultAction(HWND desktop, const std::string& fileList, const ModuleTable& table) {
  ObjectMenuState temporary;
  HMENU menu = BuildObjectMenu(desktop, temporary, fileList, table);
  DestroyMenu(menu);
  if (temporary.tree.children.empty()) return 0;
  MenuEntry& first = temporary.tree.children[0];
  if (first.ownerWindow || !first.ownerRoutine) {
    MessageBeep(0);
    return 0;
  }
  LRESULT result = 0;
  for (const std::string& file : SplitFileList(fileList))
    result = first.ownerRoutine(desktop, DRIFTAL_RUN_COMMAND, first.ownId, reinterpret_cast<LPARAM>(file.c_str()));
  return result;
}

}  // namespace deskrun
