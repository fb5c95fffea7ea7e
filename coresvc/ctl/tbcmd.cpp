// The command interface of the desk bar's toolbars: the dispatcher SetToolbarMsg, clicks from
// code, button information records, control items, and the formatting toolbar's flag words,
// which the maker's service library keeps.
#include <cstring>
#include "deskbarint.h"
#include "coresvc/fonts.h"
#include "deskproto/messages.h"

using namespace coresvc::desk;

namespace {

constexpr LONG kFormatting = 3015;

// The service library, taken from the program folder only. It stays loaded once taken: the
// flag words live in it, and unloading it between a store and a query would lose them.
HMODULE LoadMakerServices() {
  static HMODULE library = [] {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    char* slash = n && n < sizeof path ? std::strrchr(path, '\\') : nullptr;
    if (!slash || size_t(slash - path) + sizeof("\\libmfcsvc.so") > sizeof path) return HMODULE(nullptr);
    std::strcpy(slash, "\\libmfcsvc.so");
    return LoadLibraryA(path);
  }();
  return library;
}

// The command of a formatting button by its group and index; 0 for none.
DWORD FormattingCommand(int group, int index) {
  if (group == 0 && index == 0) return 100;
  if (group == 4 && index == 0) return 101;
  if (group == 5 && index >= 0 && index <= 3) return 102 + index;
  if (group == 6 && index >= 0 && index <= 3) return 110 + index;
  return 0;
}

ButtonToolbar* ButtonsOf(DeskBar* bar, LONG id) {
  Toolbar* t = FindToolbar(bar, id);
  return t && !t->IsTabGroup() ? static_cast<ButtonToolbar*>(t) : nullptr;
}

LRESULT ClickFromCode(ToolbarItem* item) {
  if (item->definition.style & kStyleChildWindow) return 0;
  auto* button = static_cast<ButtonItem*>(item);
  button->forceInside = 1;
  button->Mouse(WM_LBUTTONDOWN, MK_LBUTTON);
  button->forceInside = 0;
  return 1;
}

}  // namespace

SRVAPI DWORD QueryToolBarButtonFlag(DWORD commandId) {
  HMODULE library = LoadMakerServices();
  if (!library) return 0;
  DWORD result = 0;
  typedef DWORD (*GetFlag)(UINT);
  if (auto f = reinterpret_cast<GetFlag>(GetProcAddress(library, "GetToolBarButtonFlag"))) result = f(commandId);
  return result;
}

SRVAPI void StoreToolBarButtonFlag(DWORD commandId, DWORD flags) {
  HMODULE library = LoadMakerServices();
  if (!library) return;
  typedef void (*SetFlag)(UINT, DWORD);
  if (auto f = reinterpret_cast<SetFlag>(GetProcAddress(library, "SetToolBarButtonFlag"))) f(commandId, flags);
}

SRVAPI LRESULT SetToolbarMsg(DeskBar* bar, LONG id, UINT operation, LPARAM message, LPARAM extra) {
  Toolbar* t = FindToolbar(bar, id);
  if (!t || operation < 1 || operation > 6) return 0;
  auto* buttons = t->IsTabGroup() ? nullptr : static_cast<ButtonToolbar*>(t);
  DWORD word = static_cast<DWORD>(message);
  switch (operation) {
    case 1: return buttons ? reinterpret_cast<LRESULT>(buttons->FillToolbar(reinterpret_cast<ToolbarItemDef**>(message), nullptr)) : 0;
    case 2:
      if (id == kFormatting) {
        if (DWORD command = FormattingCommand((word >> 16) & 0xFF, (word >> 24) & 0xFF))
          StoreToolBarButtonFlag(command, word & (kStateChecked | kStateDisabled));
        return 0;
      }
      return buttons ? buttons->SetItemState(word) : 0;
    case 3: t->ChangePlacement(LOWORD(word), HIWORD(word), POINT{-1, -1}); return 0;
    case 4:
      if ((t->flags & TBF_FLOATING) && t->window) {
        t->MoveTo(static_cast<SHORT>(LOWORD(word)), static_cast<SHORT>(HIWORD(word)));
        return 0;
      }
      return 1;
    case 5: return (static_cast<LRESULT>(t->position) << 16) | (t->flags & 0xFFFF);
    case 6: {
      auto* out = reinterpret_cast<POINT*>(message);
      if (!out) return 0;
      *out = {0, 0};
      if (!(t->flags & TBF_FLOATING)) return 1;
      if (!t->window) return 0;
      RECT r;
      GetWindowRect(t->window, &r);
      *out = {r.left, r.top};
      return 1;
    }
  }
  return 0;
}

SRVAPI BOOL CallToolBarCmd(DeskBar* bar, LONG id, DWORD commandId) {
  DWORD word = QueryToolBarButtonFlag(commandId);
  if (id == kFormatting) {
    WORD code = 3;
    if (commandId >= 110 && commandId <= 113) {
      for (DWORD c = 110; c <= 113; ++c) {
        DWORD f = QueryToolBarButtonFlag(c);
        if (f & kStateChecked) {
          StoreToolBarButtonFlag(c, f & ~kStateChecked);
          break;
        }
      }
      code = 2;
    }
    word ^= kStateChecked;
    StoreToolBarButtonFlag(commandId, word);
    fonNotifyExpertFontDialog(nullptr, WM_TOOLBUTTON, commandId, static_cast<LPARAM>((word & 0xFFFF) | (DWORD(code) << 16)));
  }
  ButtonToolbar* t = ButtonsOf(bar, id);
  ToolbarItem* item = t ? t->ItemByCommand(commandId) : nullptr;
  if (!item) return 0;
  if (id == kFormatting)
    item->definition.state = word;
  else
    ClickFromCode(item);
  return 1;
}

SRVAPI LRESULT CallToolBarCmdEx(DeskBar* bar, LONG id, DWORD commandId, DWORD tooltip, DWORD status) {
  ButtonToolbar* t = ButtonsOf(bar, id);
  ToolbarItem* item = t ? t->ItemByIds(commandId, tooltip, status) : nullptr;
  return item ? ClickFromCode(item) : 0;
}

SRVAPI ToolbarItemDef* VdlGetButtonInfo(DeskBar* bar, LONG id, DWORD commandId, ToolbarItemDef** out) {
  ButtonToolbar* t = ButtonsOf(bar, id);
  ToolbarItem* item = t ? t->ItemByCommand(commandId) : nullptr;
  ToolbarItemDef* result = item ? &item->definition : nullptr;
  if (out) *out = result;
  return result;
}

SRVAPI void VdlGetButtonInfoEx(DeskBar* bar, LONG id, DWORD commandId, DWORD tooltip, DWORD status,
                               ToolbarItemDef** out) {
  ButtonToolbar* t = ButtonsOf(bar, id);
  ToolbarItem* item = t ? t->ItemByIds(commandId, tooltip, status) : nullptr;
  if (out) *out = item ? &item->definition : nullptr;
}

SRVAPI void* SetComboState(DeskBar* bar, DWORD state) {
  Toolbar* t = FindToolbar(bar, kFormatting);
  if (t) t->comboState = state;
  return t;
}

SRVAPI HWND GetToolBarComboHwnd(DeskBar* bar, LONG id, DWORD commandId) {
  ButtonToolbar* t = ButtonsOf(bar, id);
  ToolbarItem* item = t ? t->ItemByCommand(commandId) : nullptr;
  return item && item->IsChildWindow() ? static_cast<HWND>(item->handle) : nullptr;
}

SRVAPI HWND SBgetButtonCoords(DeskBar* bar, DWORD commandId, RECT* rect) {
  ButtonToolbar* t = ButtonsOf(bar, 0);
  return t ? t->ButtonCoords(commandId, rect) : nullptr;
}

SRVAPI BOOL SetToolbarWithId(DeskBar* bar, LONG id, DWORD definitionId, ToolbarLoadProc callback, HWND target,
                             BOOL drop) {
  if (drop) {
    SetToolbarDefinition(bar, definitionId, nullptr);
    return 0;
  }
  ButtonToolbar* t = ButtonsOf(bar, id);
  if (!t) return 0;
  ToolbarItemDef** list = GetToolbarDefinition(bar, definitionId, callback);
  if (list && target)
    for (ToolbarItemDef** p = list; *p; ++p) (*p)->target = target;
  return t->FillToolbar(list, nullptr) != nullptr;
}

SRVAPI BOOL AddToolbarControl(DeskBar* bar, LONG id, const ToolbarItemDef* record) {
  ButtonToolbar* t = ButtonsOf(bar, id);
  return t ? t->AddItem(record) : 0;
}

SRVAPI LONG RemoveToolbarControl(DeskBar* bar, LONG id, const ToolbarItemDef* record, DWORD mode) {
  ButtonToolbar* t = ButtonsOf(bar, id);
  return t && record ? t->RemoveItem(record, mode) : -1;
}
