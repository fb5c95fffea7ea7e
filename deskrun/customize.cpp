// The desktop's side of toolbar customisation: the toolbar library's notices, the control buttons
// and their registrations, the controls menu and the customisation sheet.
#include "customize.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "deskproto/messages.h"
#include "deskproto/scripttoolbar.h"
#include "win32/registry.h"

namespace deskrun {

namespace {

struct NativeItem {
  const char* cls;
  UINT item;
};
constexpr NativeItem kNativeItems[] = {{"listbox", 7242},           {"combobox", 7243},          {"spinbox", 7244},
                                       {"msctls_progress32", 7245}, {"msctls_trackbar32", 7246}};
// ActiveX controls by the class name their class id has: resource texts 7603 and 7604.
constexpr UINT kVcrControl = 7247, kWebServerControl = 7248;
constexpr UINT kVcrName = 7603, kWebServerName = 7604;

std::string resourceText(UINT id, const char* fallback) {
  char text[256] = {0};
  return APloadStringA(nullptr, id, text, sizeof text) > 0 ? std::string(text) : std::string(fallback);
}

// The class name that HKEY_CLASSES_ROOT\CLSID\<class id> gives, or "".
std::string classNameOf(const std::string& classId) {
  const std::string key = "CLSID\\" + classId;
  char name[256] = {0};
  LONG size = sizeof name;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), name, &size) != ERROR_SUCCESS) return std::string();
  return name;
}

// The controls menu's item for one registered control ("<class> <kind> <number>"), or 0.
UINT itemOfControl(const char* value) {
  char cls[200] = {0}, kind[16] = {0};
  if (std::sscanf(value, "%199s %15s", cls, kind) != 2) return 0;
  if (std::strcmp(kind, "nwc") == 0) {
    for (const NativeItem& n : kNativeItems)
      if (::lstrcmpiA(cls, n.cls) == 0) return n.item;
    return 0;
  }
  const std::string name = classNameOf(cls);
  if (name.empty()) return 0;
  if (name == resourceText(kVcrName, "Vandrel VCR Control")) return kVcrControl;
  if (name == resourceText(kWebServerName, "Tolvo Web Server Control")) return kWebServerControl;
  return 0;
}

// The text of a controls-menu item: resource text of the item's own id.
std::string itemText(UINT item) { return resourceText(item, ""); }

}  // namespace

std::vector<UINT> RegisteredControlItems() {
  std::vector<UINT> items;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kControlsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return items;
  for (DWORD i = 0;; ++i) {
    char name[64] = {0};
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    char value[512] = {0};
    LONG length = sizeof value;
    if (RegQueryValueA(key, name, value, &length) != ERROR_SUCCESS) continue;
    const UINT item = itemOfControl(value);
    if (item && std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
  }
  RegCloseKey(key);
  return items;
}

void RebuildControlsMenu(HMENU menu) {
  if (!menu) return;
  bool removed = false;
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
    const UINT id = GetMenuItemID(menu, i);
    if (id >= kFirstControlItem && id <= kLastControlItem) {
      RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
      removed = true;
    }
  }
  if (removed) {
    const int last = GetMenuItemCount(menu) - 1;
    if (last >= 0) RemoveMenu(menu, static_cast<UINT>(last), MF_BYPOSITION);
  }
  const std::vector<UINT> items = RegisteredControlItems();
  if (items.empty()) return;
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  for (UINT item : items) AppendMenuA(menu, MF_STRING, item, itemText(item).c_str());
}

void AddControlsContextItems(HMENU menu, UINT toolbarId, UINT mode) {
  if (!menu || toolbarId != kControlsToolbar) return;
  const UINT state = mode == kAppModeDesignForm ? MF_ENABLED : MF_GRAYED;
  AppendMenuA(menu, MF_STRING | state, kAddControlItem, resourceText(2032, "Add ActiveX Control...").c_str());
  AppendMenuA(menu, MF_STRING | state, kRemoveControlItem, resourceText(2031, "Remove ActiveX Control...").c_str());
}

bool UnregisterControl(UINT command, DeskBar* deskBar) {
  if (command < kControlCommandBase + kFirstControl || command > kControlCommandBase + kLastControl) return false;
  const UINT number = command - kControlCommandBase;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kControlsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  const std::string name = std::to_string(number);
  RegDeleteKeyA(key, name.c_str());
  RegCloseKey(key);
  if (deskBar) {
    ToolbarItemDef control{};
    static_assert(sizeof control >= 46, "the control record");
    control.commandId = number;
    RemoveToolbarControl(deskBar, kDeskControlToolbar, &control, 0x2);
  }
  return true;
}

LRESULT CustomizeNotice(CustomizeState& state, CFrameWnd* frame, ScriptToolbars& toolbars, DeskBar* deskBar,
                        HMENU frameMenu, UINT mode, WPARAM code, LPARAM record,
                        LRESULT (*passOn)(CFrameWnd*, WPARAM, LPARAM)) {
  auto base = [&] { return passOn ? passOn(frame, code, record) : 1; };
  switch (code) {
    case CZN_TOOLBARLIST:
      TLVUIToolBarListDialog(frame);
      return 1;
    case CZN_CONTEXTMENU:
      if (const auto* r = reinterpret_cast<const WCZNContextMenu*>(record)) AddControlsContextItems(r->hMenu, r->nToolBarId, mode);
      return 1;
    case CZN_CONTEXTCOMMAND:
      if (const auto* r = reinterpret_cast<const WCZNContextCommand*>(record))
        if (r->nToolBarId == kControlsToolbar && r->nCommandId == kAddControlItem && frame && frame->m_hWnd)
          ::SendMessageA(frame->m_hWnd, WM_COMMAND, kCmdAddControl, 0);
      return 1;
    case CZN_BEGINBUTTONMOVE:
      state.moving = true;
      return base();
    case CZN_BUTTONREMOVED: {
      const auto* r = reinterpret_cast<const WCZNButton*>(record);
      if (!state.moving && r) {
        const UINT command = r->pItem && RunTimeCommand(r->pItem) ? RunTimeCommand(r->pItem)
                                                                  : (r->pCommandId ? *r->pCommandId : 0);
        if (UnregisterControl(command, deskBar)) {
          // The frame's control list forgets the button, which the library takes off itself.
          state.removing = true;
          toolbars.SetForgetting(true);
          if (frame && frame->m_hWnd)
            ::SendMessageA(frame->m_hWnd, WM_SCRIPTTOOLBAR, deskproto::kToolbarRemoveControl, command);
          toolbars.SetForgetting(false);
          state.removing = false;
          RebuildControlsMenu(frameMenu ? GetSubMenu(frameMenu, 3) : nullptr);
        }
      }
      state.moving = false;
      return base();
    }
    case CZN_TOOLBARSHOWN:
      if (const auto* r = reinterpret_cast<const WCZNToolBar*>(record)) toolbars.ToolbarShown(frame, r->nToolBarId);
      return 1;
    default: return base();
  }
}

void OpenCustomizeSheet(CustomizeState& state, CFrameWnd* frame) {
  if (state.sheetOpen || !frame) return;
  state.sheetOpen = true;
  const std::string title = resourceText(2035, "Customize");
  {
    WCustomizeSheet sheet(title.c_str(), frame, 1);
    WToolPage page;
    sheet.AddPage(&page);
    sheet.DoModal();
  }
  state.sheetOpen = false;
}

}  // namespace deskrun
