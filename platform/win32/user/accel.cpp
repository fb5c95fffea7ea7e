// Accelerator tables: loading them from a module's resources, building and copying them,
// and turning key messages into the commands they stand for.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include "menu_internal.h"
#include "win32/errors.h"
#include "win32/resource.h"
#include "heldlock.h"

#ifndef ERROR_INVALID_ACCEL_HANDLE
#define ERROR_INVALID_ACCEL_HANDLE 1403L
#endif

namespace {

struct AccelTable {
  std::mutex mutex;
  std::map<HACCEL, std::vector<ACCEL>> tables;
  UINT_PTR next = 0x00B00010;
};

AccelTable& Accels() {
  static AccelTable* table = new AccelTable;  // lives as long as the process
  return *table;
}

HACCEL NewTable(std::vector<ACCEL> entries) {
  AccelTable& t = Accels();
  vruser::HeldLock<std::mutex> guard(t.mutex);
  HACCEL handle = reinterpret_cast<HACCEL>(t.next);
  t.next += 4;
  t.tables[handle] = std::move(entries);
  return handle;
}

bool Entries(HACCEL table, std::vector<ACCEL>& out) {
  AccelTable& t = Accels();
  vruser::HeldLock<std::mutex> guard(t.mutex);
  auto it = t.tables.find(table);
  if (it == t.tables.end()) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return false;
  }
  out = it->second;
  return true;
}

bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Whether a key message matches an entry.
bool Matches(const ACCEL& entry, const MSG& msg) {
  bool alt = Down(VK_MENU) || (msg.lParam & 0x20000000) != 0;
  if (entry.fVirt & FVIRTKEY) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    if (entry.key != (msg.wParam & 0xFFFF)) return false;
    return Down(VK_SHIFT) == ((entry.fVirt & FSHIFT) != 0) && Down(VK_CONTROL) == ((entry.fVirt & FCONTROL) != 0) &&
           alt == ((entry.fVirt & FALT) != 0);
  }
  // A character: WM_CHAR, or WM_SYSCHAR for an entry with Alt (its letter in either case).
  if (msg.message == WM_CHAR) return !(entry.fVirt & FALT) && entry.key == (msg.wParam & 0xFFFF);
  if (msg.message == WM_SYSCHAR) {
    if (!(entry.fVirt & FALT)) return false;
    auto fold = [](unsigned c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
    return fold(entry.key) == fold(msg.wParam & 0xFFFF);
  }
  return false;
}

// Whether `menu` has the command, and where: the popup that holds it and its position
// in the menu (the popup's position on the bar).
bool FindCommand(HMENU menu, UINT command, HMENU& popup, int& popupPosition, bool& disabled) {
  vruser::HeldLock<std::recursive_mutex> guard(vrmenu::MenuLock());
  vrmenu::Menu* owner = nullptr;
  vrmenu::MenuItem* item = vrmenu::FindItem(menu, command, MF_BYCOMMAND, &owner);
  if (!item) return false;
  disabled = (item->state & MFS_GRAYED) != 0;
  popup = owner->handle != menu ? owner->handle : nullptr;
  popupPosition = 0;
  if (popup) {
    vrmenu::Menu* top = vrmenu::FindMenu(menu);
    for (size_t i = 0; top && i < top->items.size(); ++i) {
      if (top->items[i].submenu == popup) popupPosition = static_cast<int>(i);
    }
  }
  return true;
}

}  // namespace

WINBASEAPI HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count) {
  if (entries == nullptr || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<ACCEL> copy(entries, entries + count);
  for (ACCEL& entry : copy) entry.fVirt &= FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;
  return NewTable(std::move(copy));
}

WINBASEAPI BOOL WINAPI DestroyAcceleratorTable(HACCEL table) {
  AccelTable& t = Accels();
  vruser::HeldLock<std::mutex> guard(t.mutex);
  return t.tables.erase(table) ? TRUE : FALSE;
}

WINBASEAPI int WINAPI CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count) {
  std::vector<ACCEL> all;
  if (!Entries(table, all)) return 0;
  if (entries == nullptr) return static_cast<int>(all.size());
  int n = std::min<int>(count, static_cast<int>(all.size()));
  for (int i = 0; i < n; ++i) entries[i] = all[static_cast<size_t>(i)];
  return n < 0 ? 0 : n;
}

WINBASEAPI HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  HRSRC info = FindResourceA(instance, name, RT_ACCELERATOR);
  if (!info) return nullptr;
  HGLOBAL data = LoadResource(instance, info);
  DWORD size = SizeofResource(instance, info);
  const BYTE* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
  if (!bytes || size < 8) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // 8-byte entries: WORD flags, key, command, padding; the last one has 0x80 in its flags.
  std::vector<ACCEL> entries;
  for (DWORD offset = 0; offset + 8 <= size; offset += 8) {
    const BYTE* p = bytes + offset;
    WORD flags = static_cast<WORD>(p[0] | (p[1] << 8));
    ACCEL entry{};
    entry.fVirt = static_cast<BYTE>(flags & (FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT));
    entry.key = static_cast<WORD>(p[2] | (p[3] << 8));
    entry.cmd = static_cast<WORD>(p[4] | (p[5] << 8));
    entries.push_back(entry);
    if (flags & 0x80) break;
  }
  return NewTable(std::move(entries));
}

WINBASEAPI int WINAPI TranslateAcceleratorA(HWND window, HACCEL table, LPMSG msg) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<ACCEL> entries;
  if (!Entries(table, entries)) return 0;
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR &&
      msg->message != WM_SYSCHAR) {
    return 0;
  }
  for (const ACCEL& entry : entries) {
    if (!Matches(entry, *msg)) continue;
    // The menus are told as if they were opened, then a disabled item stops the command.
    // Items of the system menu give WM_SYSCOMMAND; while the window is minimised a
    // command that a menu holds is not sent.
    UINT command = entry.cmd;
    bool minimized = IsIconic(window) != 0;
    HMENU popup = nullptr;
    int position = 0;
    bool disabled = false;
    HMENU system = (GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU) ? GetSystemMenu(window, FALSE) : nullptr;
    if (system && FindCommand(system, command, popup, position, disabled)) {
      if (GetCapture() == nullptr) {
        SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(system), 0);
        SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system), MAKELPARAM(0, TRUE));
        FindCommand(system, command, popup, position, disabled);
      }
      if (!disabled) SendMessageA(window, WM_SYSCOMMAND, command, 0);
      return 1;
    }
    HMENU menu = GetMenu(window);
    if (menu && FindCommand(menu, command, popup, position, disabled)) {
      if (minimized) return 1;
      if (GetCapture() == nullptr) {
        SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        if (popup) SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, FALSE));
        FindCommand(menu, command, popup, position, disabled);
      }
      if (disabled) return 1;
    }
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return 1;
  }
  return 0;
}
