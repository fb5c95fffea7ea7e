// Menus: the menu objects and their items, menu templates, window menus and the system
// menu.
#include <algorithm>
#include <cstring>
#include <map>
#include "menu_internal.h"
#include "menubar.h"
#include "userinternal.h"
#include "win32/resource.h"
#include "win32/textconv.h"
#include "vrplat/lebytes.h"
#include "heldlock.h"

#ifndef ERROR_INVALID_MENU_HANDLE
#define ERROR_INVALID_MENU_HANDLE 1401L
#endif
#ifndef ERROR_MENU_ITEM_NOT_FOUND
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#endif
#ifndef ERROR_CHILD_WINDOW_MENU
#define ERROR_CHILD_WINDOW_MENU 1436L
#endif

namespace vrmenu {
namespace {

// Owns every menu object, popups included, side by side; an item refers to its popup by handle,
// not by pointer. A handle is just a key, so one that was destroyed fails the lookup in FindMenu
// instead of reaching freed memory. Because the map holds unique_ptrs, a Menu keeps its address
// while other menus are created or destroyed.
struct MenuTable {
  std::map<HMENU, std::unique_ptr<Menu>> menus;
  // Grows by 4 for each menu (0x00A00010, then 0x00A00014) and is not moved back when a menu is
  // destroyed, so an old handle does not soon come to name a new menu.
  UINT_PTR next = 0x00A00010;
  std::map<HWND, HMENU> systemMenus;  // each window's own copy of the system menu
};

MenuTable& Table() {
  static MenuTable* table = new MenuTable;  // lives as long as the process
  return *table;
}

HMENU NewMenu(bool popup) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  MenuTable& table = Table();
  auto menu = std::make_unique<Menu>();
  HMENU handle = reinterpret_cast<HMENU>(table.next);
  table.next += 4;
  menu->handle = handle;
  menu->popup = popup;
  table.menus[handle] = std::move(menu);
  return handle;
}

// Searches depth first and returns the first match. An item's submenu is searched before the
// item's own id is compared, so in a menu holding a popup with command 5 followed by a plain
// command 5, the one inside the popup is found. `owner` and `position` may be null and are written
// only on success; they name the menu that really holds the item, which can be a nested one.
MenuItem* FindByCommand(Menu* menu, UINT id, Menu** owner, int* position, int depth) {
  if (depth > 32) return nullptr;  // a menu that contains itself
  for (size_t i = 0; i < menu->items.size(); ++i) {
    MenuItem& item = menu->items[i];
    if (item.submenu) {
      if (Menu* sub = FindMenu(item.submenu)) {
        if (MenuItem* found = FindByCommand(sub, id, owner, position, depth + 1)) return found;
      }
    }
    // Separators made by ItemFromFlags have id 0, so without this test a search for command 0
    // would stop at one of them.
    if (item.id == id && !(item.type & MFT_SEPARATOR)) {
      if (owner) *owner = menu;
      if (position) *position = static_cast<int>(i);
      return &item;
    }
  }
  return nullptr;
}

// An item from the MF_ flags of AppendMenuA and its family. MF_DEFAULT means nothing there
// and is passed over, as on Windows: the default item is set by SetMenuDefaultItem or
// SetMenuItemInfoA, and an item these calls make or replace is never the default.
bool ItemFromFlags(UINT flags, UINT_PTR idOrMenu, LPCSTR content, MenuItem& item) {
  // Starts from a blank item so that nothing of the caller's earlier contents survives. The check
  // mark bitmaps are blank too, which is why ModifyMenuA copies them over from the old item
  // afterwards.
  item = MenuItem{};
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE);
  item.type = flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(idOrMenu);
    // The popup must already exist. FindMenu has set the last error when this fails, so callers
    // just return FALSE.
    if (!FindMenu(sub)) return false;
    item.submenu = sub;
    // The low 32 bits of the popup's handle serve as its id, so a search by command can find the
    // popup item itself by that value.
    item.id = static_cast<UINT>(idOrMenu);
  } else {
    item.id = static_cast<UINT>(idOrMenu);
  }
  // The order of these tests decides what `content` means when several flags are given: separator
  // wins over owner-draw, and owner-draw over bitmap. Only the last branch reads `content` as a
  // string and copies it; for the other kinds it is stored as a plain value or ignored.
  if (flags & MF_SEPARATOR) {
    item.type |= MFT_SEPARATOR;
    item.id = 0;
  } else if (flags & MF_OWNERDRAW) {
    item.type |= MFT_OWNERDRAW;
    item.data = reinterpret_cast<ULONG_PTR>(content);
  } else if (flags & MF_BITMAP) {
    item.type |= MFT_BITMAP;
    item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(content));
  } else if (content == nullptr) {
    item.type |= MFT_SEPARATOR;  // a string item without text is drawn as a separator
  } else {
    item.hasText = true;
    item.text = content;
  }
  return true;
}

// Redraws the bar of the window that shows the menu (after a change to one of its items).
void RedrawOwnerBar(HMENU menu) {
  // The window is read under the lock, but GetMenu and the redraw run after it is released,
  // because they work on the window and take other locks. Callers therefore end their own guard
  // first. The recorded window may since have been given another menu, so GetMenu has to confirm
  // the link. Popups are skipped, as they are not a bar.
  HWND window = nullptr;
  {
    vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
    Menu* m = FindMenu(menu);
    if (m && !m->popup) window = m->window;
  }
  if (window && IsWindow(window) && GetMenu(window) == menu) RedrawMenuBar(window);
}

// Accepts the full structure and the older, shorter one that ends before hbmpItem. With the
// shorter size that last field lies outside the caller's memory, so it must be neither read nor
// written.
bool ValidInfoSize(UINT size) { return size == sizeof(MENUITEMINFOA) || size == offsetof(MENUITEMINFOA, hbmpItem); }

// Applies the fields of a MENUITEMINFOA to an item.
bool ApplyInfo(MenuItem& item, const MENUITEMINFOA& info) {
  UINT mask = info.fMask;
  // The submenu is checked before any field is changed, so a false return leaves the item as it
  // was. SetMenuItemInfoA depends on this, since it applies the fields straight to the live item.
  if (mask & MIIM_SUBMENU) {
    if (info.hSubMenu && !FindMenu(info.hSubMenu)) return false;
  }
  // MIIM_TYPE sets the type and the content together: fType decides whether dwTypeData is a bitmap
  // handle or a string. The old bitmap and text are dropped first so that an item changed from one
  // kind to the other keeps no leftovers.
  if (mask & MIIM_TYPE) {
    item.type = info.fType;
    item.bitmap = nullptr;
    item.hasText = false;
    item.text.clear();
    if (info.fType & MFT_BITMAP) {
      item.bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
    } else if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && info.dwTypeData) {
      item.hasText = true;
      item.text = info.dwTypeData;
    }
  }
  // MIIM_FTYPE changes the type but not the content, so the bitmap bit is taken from the item and
  // not from the caller. A bitmap item given fType MFT_RADIOCHECK ends up with both bits; a text
  // item given MFT_BITMAP stays a text item.
  if (mask & MIIM_FTYPE) item.type = (info.fType & ~UINT(MFT_BITMAP)) | (item.type & MFT_BITMAP);
  if (mask & MIIM_STRING) {
    item.hasText = info.dwTypeData != nullptr;
    item.text = info.dwTypeData ? info.dwTypeData : "";
  }
  if ((mask & MIIM_BITMAP) && info.cbSize == sizeof(MENUITEMINFOA)) item.bitmap = info.hbmpItem;
  // The state is replaced as a whole: a flag left out of fState is cleared. Passing just
  // MFS_CHECKED for a grayed item enables it.
  if (mask & MIIM_STATE) item.state = info.fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
  if (mask & MIIM_ID) item.id = info.wID;
  if (mask & MIIM_SUBMENU) item.submenu = info.hSubMenu;
  if (mask & MIIM_CHECKMARKS) {
    item.checked = info.hbmpChecked;
    item.unchecked = info.hbmpUnchecked;
  }
  if (mask & MIIM_DATA) item.data = info.dwItemData;
  return true;
}

// Copies text into a caller's buffer of `size` characters; the length copied.
int CopyText(const std::string& text, LPSTR buffer, int size) {
  // Without a usable buffer the full length is returned, so a caller can ask for the size first.
  // Otherwise the text is cut to fit and always terminated: "Open" into a buffer of 3 gives n =
  // min(2, 4) = 2, stores "Op" and a zero, and returns 2.
  if (buffer == nullptr || size <= 0) return static_cast<int>(text.size());
  int n = std::min<int>(size - 1, static_cast<int>(text.size()));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n;
}

// Expects MenuLock to be held. A handle that is not in the table is passed over, so a popup
// already destroyed through another parent does no harm. The systemMenus entries are left to the
// callers.
void DestroyMenuTree(HMENU handle, int depth) {
  std::unique_ptr<Menu> menu;
  {
    MenuTable& table = Table();
    auto it = table.menus.find(handle);
    if (it == table.menus.end()) return;
    // The menu leaves the table before its submenus are visited, so a menu that contains itself is
    // not found the second time and the recursion ends. The local pointer keeps the items alive
    // for the loop below.
    menu = std::move(it->second);
    table.menus.erase(it);
  }
  if (depth > 32) return;
  for (MenuItem& item : menu->items) {
    if (item.submenu) DestroyMenuTree(item.submenu, depth + 1);
  }
}

// Reads a UTF-16 string at `p` (zero-terminated) within [p, end); the text in Windows-1252.
bool ReadTemplateText(const BYTE*& p, const BYTE* end, std::string& text) {
  // Moves `p` past the terminating zero, so the caller can go on with the next field. Units are
  // put together from single bytes, low byte first, because a template gives no promise of
  // alignment. A null `end` means the length is unknown and the bounds test is skipped.
  std::u16string units;
  for (;;) {
    if (end && p + 2 > end) return false;
    char16_t unit = static_cast<char16_t>(p[0] | (p[1] << 8));
    p += 2;
    if (unit == 0) break;
    units.push_back(unit);
    // Keeps a string without a terminator from being read on and on when no `end` is known.
    if (units.size() > 0x10000) return false;
  }
  text = vrplat::Utf16ToAnsi(units.data(), static_cast<int>(units.size()));
  return true;
}

WORD Word(const BYTE* p) { return vrplat::le::Get16(p); }
DWORD Dword(const BYTE* p) { return vrplat::le::Get32(p); }

// One level of a standard template into `menu`; false on a malformed template.
bool ParseStandard(HMENU menu, const BYTE*& p, const BYTE* end, int depth) {
  // `p` is shared by all levels: when a nested level returns, it stands just after that level's
  // last item, where the parent's next item begins. Any false return makes the whole template
  // fail.
  if (depth > 16) return false;
  for (;;) {
    if (end && p + 2 > end) return false;
    WORD flags = Word(p);
    p += 2;
    UINT_PTR id = 0;
    // A popup entry has no id word; its text follows the flags directly. Reading an id here would
    // swallow the first character.
    if (!(flags & MF_POPUP)) {
      if (end && p + 2 > end) return false;
      id = Word(p);
      p += 2;
    }
    std::string text;
    if (!ReadTemplateText(p, end, text)) return false;
    // A template's item has its text: the bitmap and owner-draw flags, which would make
    // the text's address the item's bitmap or data, are not taken from it.
    UINT itemFlags = flags & ~UINT(MF_END | MF_POPUP | MF_BITMAP | MF_OWNERDRAW);
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      // The popup is not attached to `menu` yet, so destroying the parent would not reach it; it
      // has to be destroyed here on failure.
      if (!ParseStandard(sub, p, end, depth + 1)) {
        DestroyMenu(sub);
        return false;
      }
      AppendMenuA(menu, itemFlags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    } else if (id == 0 && text.empty() && !(flags & (MF_OWNERDRAW | MF_BITMAP))) {
      AppendMenuA(menu, itemFlags | MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(menu, itemFlags, id, text.c_str());
    }
    // The end flag sits on the last item of a level, so it is tested after that item has been
    // added. On a popup it ends the level the popup belongs to, not the one inside it.
    if (flags & MF_END) return true;
  }
}

// One level of an extended template; items start at multiples of 4 from `base`.
bool ParseExtended(HMENU menu, const BYTE* base, const BYTE*& p, const BYTE* end, int depth) {
  if (depth > 16) return false;
  // Rounds up to the next multiple of 4, counted from the template's start and not from the memory
  // address: offset 30 gives (30 + 3) & ~3 = 32, and 32 stays 32. `base` is handed down unchanged
  // so that nested levels count from the same place.
  auto align = [&] {
    size_t offset = static_cast<size_t>(p - base);
    p = base + ((offset + 3) & ~size_t(3));
  };
  for (;;) {
    align();
    // The fixed part of an item is three DWORDs and one WORD, 14 bytes in all; the text follows
    // without padding.
    if (end && p + 14 > end) return false;
    DWORD type = Dword(p);
    DWORD state = Dword(p + 4);
    DWORD id = Dword(p + 8);
    WORD resInfo = Word(p + 12);
    p += 14;
    std::string text;
    if (!ReadTemplateText(p, end, text)) return false;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    info.fType = type;
    info.fState = state;
    info.wID = id;
    // The text has been read for every kind of item, since `p` must move past it, but only string
    // items keep it. The pointer is good until the end of this pass, which is enough because
    // ApplyInfo copies the string into the item.
    if (!(type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP))) {
      info.fMask |= MIIM_STRING;
      info.dwTypeData = const_cast<LPSTR>(text.c_str());
    }
    HMENU sub = nullptr;
    // Bit 0x01 says that a nested level follows this item: an aligned help id, then the level's
    // own items. Bit 0x80, tested at the end, marks the last item of the current level.
    if (resInfo & 0x01) {
      align();
      if (end && p + 4 > end) return false;
      DWORD helpId = Dword(p);  // the popup's help id is its menu's
      p += 4;
      sub = CreatePopupMenu();
      if (helpId != 0) {
        MENUINFO menuInfo{};
        menuInfo.cbSize = sizeof menuInfo;
        menuInfo.fMask = MIM_HELPID;
        menuInfo.dwContextHelpID = helpId;
        SetMenuInfo(sub, &menuInfo);
      }
      if (!ParseExtended(sub, base, p, end, depth + 1)) {
        DestroyMenu(sub);
        return false;
      }
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = sub;
    }
    // As a position, 0xFFFFFFFF is beyond the item count, so the item is appended.
    InsertMenuItemA(menu, 0xFFFFFFFF, TRUE, &info);
    if (resInfo & 0x80) return true;
  }
}

// A template of `size` bytes (a resource's, even an empty one), or one in memory that is
// read as far as its fields reach (sized false).
HMENU LoadTemplate(const void* data, size_t size, bool sized) {
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BYTE* base = static_cast<const BYTE*>(data);
  // A null `end` turns off the bounds tests in both parsers. That is why `sized` is separate from
  // `size`: a resource of 0 bytes still gets an `end` and is refused below.
  const BYTE* end = sized ? base + size : nullptr;
  if (end && size < 4) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  WORD version = Word(base);
  WORD offset = Word(base + 2);
  HMENU menu = CreateMenu();
  bool ok = false;
  if (version == 0) {
    // The second header word is the distance from the end of the 4-byte header to the first item:
    // an offset of 4 puts it at byte 8.
    const BYTE* p = base + 4 + offset;
    ok = !(end && p >= end) && ParseStandard(menu, p, end, 0);
  } else if (version == 1) {
    const BYTE* p = base + 4 + offset;
    ok = !(end && p >= end) && ParseExtended(menu, base, p, end, 0);
  }
  // An unknown version also arrives here, as `ok` is still false. DestroyMenu frees the popups
  // attached so far. The error is set after it, because looking up handles on the way can set the
  // last error as well.
  if (!ok) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

}  // namespace

// Guards the table, the menus and their items. It has to be recursive because functions that hold
// it call others that take it again: SetMenuInfo and GetMenuDefaultItem call themselves for
// submenus. The mutex is left allocated, so it can still be used while the process shuts down.
std::recursive_mutex& MenuLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

// Takes no lock itself: the caller holds MenuLock for the lookup and for as long as it uses the
// pointer, since DestroyMenu on another thread would free the menu. Many callers return right
// after a failure and rely on the last error set here.
Menu* FindMenu(HMENU handle) {
  MenuTable& table = Table();
  auto it = table.menus.find(handle);
  if (it == table.menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

// A position refers to the given menu alone, while a command is searched for in its submenus too,
// so `owner` can differ from `handle`. The result points into a vector and is stale after any
// insert or erase in that menu. An item that is not found sets no item error here; several callers
// ask FindMenu again to tell a bad handle from a missing item.
MenuItem* FindItem(HMENU handle, UINT item, UINT flags, Menu** owner, int* position) {
  Menu* menu = FindMenu(handle);
  if (!menu) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (position) *position = static_cast<int>(item);
    return &menu->items[item];
  }
  return FindByCommand(menu, item, owner, position, 0);
}

HMENU BuildSystemMenu(HWND window) {
  bool mdiChild = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenuA(menu, MF_STRING, SC_MOVE, "&Move");
  AppendMenuA(menu, MF_STRING, SC_SIZE, "&Size");
  AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, SC_CLOSE, mdiChild ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
  if (mdiChild) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
  }
  // Must come after SC_CLOSE is appended: SetMenuDefaultItem looks for it among the items present
  // and fails without it.
  SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  if (Menu* m = FindMenu(menu)) {
    m->systemMenu = true;
    m->window = window;
  }
  return menu;
}

}  // namespace vrmenu

using namespace vrmenu;

WINBASEAPI HMENU WINAPI CreateMenu(void) { return NewMenu(false); }
WINBASEAPI HMENU WINAPI CreatePopupMenu(void) { return NewMenu(true); }

WINBASEAPI BOOL WINAPI DestroyMenu(HMENU menu) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  if (!FindMenu(menu)) return FALSE;
  DestroyMenuTree(menu, 0);
  // Also forgets the handle as a window's system menu, so the next GetSystemMenu builds a new copy
  // instead of returning a dead handle.
  for (auto it = Table().systemMenus.begin(); it != Table().systemMenus.end();) {
    it = it->second == menu ? Table().systemMenus.erase(it) : std::next(it);
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI IsMenu(HMENU menu) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  // Looks in the table directly and not through FindMenu, so that merely asking leaves the last
  // error alone.
  return Table().menus.count(menu) != 0;
}

WINBASEAPI BOOL WINAPI InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrMenu, LPCSTR content) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* target = FindMenu(menu);
  if (!target) return FALSE;
  MenuItem item;
  if (!ItemFromFlags(flags, idOrMenu, content, item)) return FALSE;
  // The default place is the end. By position, a new item goes in front of the one there: in a
  // menu of 3, position 1 moves the old item to 2, and position 9 appends. By command, it goes in
  // front of the item found, in whichever submenu holds it; if none is found, it is appended to
  // the given menu.
  size_t at = target->items.size();
  if (flags & MF_BYPOSITION) {
    if (position < target->items.size()) at = position;
  } else {
    Menu* owner = nullptr;
    int index = 0;
    if (FindItem(menu, position, MF_BYCOMMAND, &owner, &index)) {
      target = owner;
      at = static_cast<size_t>(index);
    }
  }
  target->items.insert(target->items.begin() + static_cast<long>(at), item);
  return TRUE;
}

WINBASEAPI BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrMenu, LPCSTR content) {
  return InsertMenuA(menu, 0xFFFFFFFF, flags | MF_BYPOSITION, idOrMenu, content);
}

WINBASEAPI BOOL WINAPI ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrMenu, LPCSTR content) {
  HMENU oldSub = nullptr;
  {
    vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
    MenuItem* item = FindItem(menu, position, flags);
    if (!item) {
      if (FindMenu(menu)) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    MenuItem replacement;
    // The new item is built aside, so when the flags name a bad popup the old item stays
    // untouched.
    if (!ItemFromFlags(flags, idOrMenu, content, replacement)) return FALSE;
    // When the same popup is passed again it must live on; only one that is really replaced is
    // noted for destruction.
    if (item->submenu && item->submenu != replacement.submenu) oldSub = item->submenu;
    replacement.checked = item->checked;
    replacement.unchecked = item->unchecked;
    *item = replacement;
  }
  // A replaced popup is destroyed with its items, as Windows does.
  if (oldSub) DestroyMenu(oldSub);
  RedrawOwnerBar(menu);
  return TRUE;
}

WINBASEAPI BOOL WINAPI InsertMenuItemA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA info) {
  if (info == nullptr || !ValidInfoSize(info->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* target = FindMenu(menu);
  if (!target) return FALSE;
  MenuItem item;
  // Fields not named in fMask keep the defaults of a fresh item, whereas SetMenuItemInfoA keeps
  // the values the item already has.
  if (!ApplyInfo(item, *info)) return FALSE;
  size_t at = target->items.size();
  if (byPosition) {
    if (position < target->items.size()) at = position;
  } else {
    Menu* owner = nullptr;
    int index = 0;
    if (FindItem(menu, position, MF_BYCOMMAND, &owner, &index)) {
      target = owner;
      at = static_cast<size_t>(index);
    }
  }
  target->items.insert(target->items.begin() + static_cast<long>(at), item);
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA info) {
  if (info == nullptr || !ValidInfoSize(info->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
    MenuItem* item = FindItem(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!item) {
      if (FindMenu(menu)) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    if (!ApplyInfo(*item, *info)) return FALSE;
  }
  RedrawOwnerBar(menu);
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPMENUITEMINFOA info) {
  if (info == nullptr || !ValidInfoSize(info->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  MenuItem* item = FindItem(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!item) {
    if (FindMenu(menu)) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = item->type;
  if (mask & (MIIM_TYPE | MIIM_STRING)) {
    // With MIIM_TYPE, dwTypeData carries the bitmap handle itself for a bitmap item, so it must
    // not be treated as a text buffer.
    if ((mask & MIIM_TYPE) && (item->type & MFT_BITMAP)) {
      info->dwTypeData = reinterpret_cast<LPSTR>(item->bitmap);
      info->cch = 0;  // a bitmap item has no text
    } else if (!(item->type & (MFT_SEPARATOR | MFT_OWNERDRAW)) || (mask & MIIM_STRING)) {
      // Supports asking twice: with a null buffer or a zero cch just the length is returned,
      // without the terminator. For "Open" that is 4; the caller then passes cch 5 and gets the
      // whole text and 4 again.
      if (info->dwTypeData == nullptr || info->cch == 0) {
        info->cch = static_cast<UINT>(item->text.size());
      } else {
        info->cch = static_cast<UINT>(CopyText(item->text, info->dwTypeData, static_cast<int>(info->cch)));
      }
    }
  }
  if ((mask & MIIM_BITMAP) && info->cbSize == sizeof(MENUITEMINFOA)) {
    info->hbmpItem = item->bitmap;  // the bitmap of an MFT_BITMAP item too
  }
  if (mask & MIIM_STATE) info->fState = item->state;
  if (mask & MIIM_ID) info->wID = item->id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = item->submenu;
  if (mask & MIIM_CHECKMARKS) {
    info->hbmpChecked = item->checked;
    info->hbmpUnchecked = item->unchecked;
  }
  if (mask & MIIM_DATA) info->dwItemData = item->data;
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetMenuInfo(HMENU menu, LPMENUINFO info) {
  if (info == nullptr || info->cbSize != sizeof(MENUINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  if (info->fMask & MIM_STYLE) info->dwStyle = m->style;
  if (info->fMask & MIM_MAXHEIGHT) info->cyMax = m->maxHeight;
  if (info->fMask & MIM_BACKGROUND) info->hbrBack = m->background;
  if (info->fMask & MIM_HELPID) info->dwContextHelpID = m->helpId;
  if (info->fMask & MIM_MENUDATA) info->dwMenuData = m->menuData;
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetMenuInfo(HMENU menu, LPCMENUINFO info) {
  if (info == nullptr || info->cbSize != sizeof(MENUINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  if (info->fMask & MIM_STYLE) m->style = info->dwStyle;
  if (info->fMask & MIM_MAXHEIGHT) m->maxHeight = info->cyMax;
  if (info->fMask & MIM_BACKGROUND) m->background = info->hbrBack;
  if (info->fMask & MIM_HELPID) m->helpId = info->dwContextHelpID;
  if (info->fMask & MIM_MENUDATA) m->menuData = info->dwMenuData;
  // The submenus receive the same `info`, this flag included, so the settings spread through
  // deeper levels as well.
  if (info->fMask & MIM_APPLYTOSUBMENUS) {
    std::vector<HMENU> subs;
    for (const MenuItem& item : m->items)
      if (item.submenu) subs.push_back(item.submenu);
    for (HMENU sub : subs) SetMenuInfo(sub, info);
  }
  return TRUE;
}

namespace {

BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroy) {
  HMENU sub = nullptr;
  {
    vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
    Menu* owner = nullptr;
    int index = 0;
    MenuItem* item = FindItem(menu, position, flags, &owner, &index);
    if (!item) {
      if (FindMenu(menu)) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    // The handle is read before the erase, which makes `item` invalid. The position belongs to
    // `owner`, which may be a submenu of `menu`. With `destroy` false the popup stays in the
    // table, so the program can attach it elsewhere or must destroy it itself.
    sub = item->submenu;
    owner->items.erase(owner->items.begin() + index);
  }
  if (destroy && sub) DestroyMenu(sub);
  return TRUE;
}

}  // namespace

WINBASEAPI BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) {
  return RemoveItem(menu, position, flags, true);
}

WINBASEAPI BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) {
  return RemoveItem(menu, position, flags, false);
}

WINBASEAPI int WINAPI GetMenuItemCount(HMENU menu) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* m = FindMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

WINBASEAPI UINT WINAPI GetMenuItemID(HMENU menu, int position) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  MenuItem* item = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  // A popup has no command to report, although its id field may hold part of its handle, so it
  // gives the same answer as a missing item.
  if (!item || item->submenu) return 0xFFFFFFFF;
  return item->id;
}

WINBASEAPI int WINAPI GetMenuStringA(HMENU menu, UINT position, LPSTR buffer, int size, UINT flags) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  MenuItem* item = FindItem(menu, position, flags);
  if (!item) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return CopyText(item->hasText ? item->text : std::string(), buffer, size);
}

WINBASEAPI HMENU WINAPI GetSubMenu(HMENU menu, int position) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  MenuItem* item = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return item ? item->submenu : nullptr;
}

WINBASEAPI UINT WINAPI GetMenuState(HMENU menu, UINT position, UINT flags) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  MenuItem* item = FindItem(menu, position, flags);
  if (!item) return 0xFFFFFFFF;
  UINT state =
      item->state |
      (item->type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_RIGHTJUSTIFY));
  if (item->submenu) {
    Menu* sub = FindMenu(item->submenu);
    UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // For a popup the second byte holds the number of items, so type flags from 0x100 up are cut
    // off and the count is limited to 255. A grayed popup (0x01) with 3 items gives 0x01 | 0x10 |
    // 0x300 = 0x311.
    state = (state & 0xFF) | MF_POPUP | (std::min<UINT>(count, 0xFF) << 8);
  }
  return state;
}

WINBASEAPI DWORD WINAPI CheckMenuItem(HMENU menu, UINT position, UINT check) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  MenuItem* item = FindItem(menu, position, check & MF_BYPOSITION);
  if (!item) return 0xFFFFFFFF;
  DWORD previous = item->state & MF_CHECKED;
  if (check & MF_CHECKED)
    item->state |= MF_CHECKED;
  else
    item->state &= ~UINT(MF_CHECKED);
  return previous;
}

WINBASEAPI BOOL WINAPI EnableMenuItem(HMENU menu, UINT position, UINT enable) {
  BOOL previous;
  {
    vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
    MenuItem* item = FindItem(menu, position, enable & MF_BYPOSITION);
    if (!item) return static_cast<BOOL>(0xFFFFFFFF);
    previous = static_cast<BOOL>(item->state & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together. MF_ENABLED is 0, so enabling a grayed item clears them, and
    // the call returns MF_GRAYED as the earlier state.
    item->state = (item->state & ~UINT(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  }
  RedrawOwnerBar(menu);
  return previous;
}

WINBASEAPI BOOL WINAPI CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* owner = nullptr;
  int firstPos = 0, lastPos = 0, checkPos = 0;
  if (flags & MF_BYPOSITION) {
    owner = FindMenu(menu);
    if (!owner || first > last || last >= owner->items.size() || check < first || check > last) return FALSE;
    firstPos = static_cast<int>(first);
    lastPos = static_cast<int>(last);
    checkPos = static_cast<int>(check);
  } else {
    Menu* lastOwner = nullptr;
    Menu* checkOwner = nullptr;
    // All three commands must lie in the same menu, because the loop below walks positions in a
    // single item list.
    if (!FindItem(menu, first, MF_BYCOMMAND, &owner, &firstPos) ||
        !FindItem(menu, last, MF_BYCOMMAND, &lastOwner, &lastPos) ||
        !FindItem(menu, check, MF_BYCOMMAND, &checkOwner, &checkPos) || owner != lastOwner || owner != checkOwner) {
      return FALSE;
    }
    // Commands may stand in the menu in the opposite order to the arguments, so the range is
    // turned round before the check item is tested against it.
    if (firstPos > lastPos) std::swap(firstPos, lastPos);
    if (checkPos < firstPos || checkPos > lastPos) return FALSE;
  }
  for (int i = firstPos; i <= lastPos; ++i) {
    MenuItem& item = owner->items[static_cast<size_t>(i)];
    if (i == checkPos) {
      item.state |= MFS_CHECKED;
      item.type |= MFT_RADIOCHECK;
    } else {
      // Only the check is taken away; the radio type stays on an item that was chosen before. For
      // positions 0 to 2 with 1 chosen, items 0 and 2 are unchecked and 1 gets both the check and
      // the radio mark.
      item.state &= ~UINT(MFS_CHECKED);
    }
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT position, UINT byPosition) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  MenuItem* target = nullptr;
  // 0xFFFFFFFF asks for no default at all: `target` stays null and the loop below just clears the
  // flag. A position or command that is not found returns earlier, so the present default is kept.
  if (position != 0xFFFFFFFF) {
    if (byPosition) {
      if (position >= m->items.size()) return FALSE;
      target = &m->items[position];
    } else {
      // Looks only at this menu's own items, unlike FindItem, and takes the first match.
      for (MenuItem& item : m->items)
        if (item.id == position && !(item.type & MFT_SEPARATOR)) target = target ? target : &item;
      if (!target) return FALSE;
    }
  }
  for (MenuItem& item : m->items) item.state &= ~UINT(MFS_DEFAULT);
  if (target) target->state |= MFS_DEFAULT;
  return TRUE;
}

WINBASEAPI UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m) return 0xFFFFFFFF;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& item = m->items[i];
    if (!(item.state & MFS_DEFAULT)) continue;
    if ((item.state & MFS_GRAYED) && !(flags & GMDI_USEDISABLED)) return 0xFFFFFFFF;
    if (item.submenu && (flags & GMDI_GOINTOPOPUPS)) {
      UINT inner = GetMenuDefaultItem(item.submenu, byPosition, flags);
      // If the popup has no usable default of its own, the popup item itself is the answer. A
      // position returned from inside counts within the submenu, not within `menu`.
      if (inner != 0xFFFFFFFF) return inner;
    }
    return byPosition ? static_cast<UINT>(i) : item.id;
  }
  return 0xFFFFFFFF;
}

WINBASEAPI BOOL WINAPI HiliteMenuItem(HWND window, HMENU menu, UINT position, UINT hilite) {
  if (!IsWindow(window)) return FALSE;
  {
    vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
    MenuItem* item = FindItem(menu, position, hilite & MF_BYPOSITION);
    if (!item) return FALSE;
    if (hilite & MF_HILITE)
      item->state |= MFS_HILITE;
    else
      item->state &= ~UINT(MFS_HILITE);
  }
  if (GetMenu(window) == menu) RedrawMenuBar(window);
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  MenuItem* item = FindItem(menu, position, flags & MF_BYPOSITION);
  if (!item) return FALSE;
  item->checked = checked;
  item->unchecked = unchecked;
  return TRUE;
}

WINBASEAPI LONG WINAPI GetMenuCheckMarkDimensions(void) {
  return MAKELONG(GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK));
}

WINBASEAPI HMENU WINAPI LoadMenuIndirectA(const VOID* menuTemplate) { return LoadTemplate(menuTemplate, 0, false); }

WINBASEAPI HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name) {
  HRSRC info = FindResourceA(instance, name, RT_MENU);
  if (!info) return nullptr;
  HGLOBAL data = LoadResource(instance, info);
  DWORD size = SizeofResource(instance, info);
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes) return nullptr;
  // The resource's size sets the bound for parsing, so a cut-off template fails instead of being
  // read past its end.
  return LoadTemplate(bytes, size, true);
}

WINBASEAPI BOOL WINAPI SetMenu(HWND window, HMENU menu) {
  std::shared_ptr<vruser::Window> record = vruser::FindWindowRecord(window);
  if (!record) return FALSE;
  // For a child window the idOrMenu field holds its control id, so storing a menu there would
  // overwrite the id.
  if (record->style & WS_CHILD) {
    SetLastError(ERROR_CHILD_WINDOW_MENU);
    return FALSE;
  }
  {
    vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
    if (menu) {
      Menu* m = FindMenu(menu);
      if (!m) return FALSE;
      m->window = window;
    }
  }
  {
    vruser::HeldLock<std::recursive_mutex> guard(vruser::UserLock());
    // The two locks are taken one after the other here, not one inside the other. A null menu
    // takes the bar away. The menu that was there before is not destroyed and remains the caller's
    // to free.
    record->idOrMenu = reinterpret_cast<UINT_PTR>(menu);
  }
  // Nothing moves or changes size; SWP_FRAMECHANGED has the frame calculated again, so the client
  // area makes room for the bar or takes its space back.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

WINBASEAPI HMENU WINAPI GetMenu(HWND window) {
  std::shared_ptr<vruser::Window> record = vruser::FindWindowRecord(window);
  if (!record || (record->style & WS_CHILD)) return nullptr;
  HMENU menu;
  {
    vruser::HeldLock<std::recursive_mutex> guard(vruser::UserLock());
    menu = reinterpret_cast<HMENU>(record->idOrMenu);
  }
  // The record can still hold the handle of a menu destroyed since; the check turns that into no
  // menu.
  return IsMenu(menu) ? menu : nullptr;
}

namespace vrmenu {
void RedrawMenuBar(HWND window) {
  if (IsWindow(window) && GetMenu(window))
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}
}  // namespace vrmenu

// The bar is laid out afresh: the frame is calculated again (WM_NCCALCSIZE), so a bar
// that now wraps to more or fewer rows moves the client area, and it is drawn again.
WINBASEAPI BOOL WINAPI DrawMenuBar(HWND window) {
  if (!IsWindow(window)) return FALSE;
  if (!GetMenu(window)) return TRUE;
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

WINBASEAPI HMENU WINAPI GetSystemMenu(HWND window, BOOL revert) {
  if (!IsWindow(window)) return nullptr;
  HMENU existing = nullptr;
  {
    vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
    MenuTable& table = Table();
    // Copies of windows that are gone, or destroyed as a submenu of another menu, are
    // dropped here.
    for (auto it = table.systemMenus.begin(); it != table.systemMenus.end();) {
      if (!IsWindow(it->first) || !table.menus.count(it->second)) {
        DestroyMenuTree(it->second, 0);
        it = table.systemMenus.erase(it);
      } else {
        ++it;
      }
    }
    auto it = table.systemMenus.find(window);
    if (it != table.systemMenus.end()) existing = it->second;
  }
  if (revert) {
    // DestroyMenu also removes the window's entry from systemMenus, so a later call without
    // `revert` starts from a fresh, unchanged copy.
    if (existing) DestroyMenu(existing);
    return nullptr;
  }
  if (existing) return existing;
  if (!(GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU)) return nullptr;
  HMENU menu = BuildSystemMenu(window);
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Table().systemMenus[window] = menu;
  return menu;
}

namespace vruser {

void DestroyWindowMenus(HWND window) {
  if (!(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) {
    if (HMENU menu = GetMenu(window)) DestroyMenu(menu);
  }
  // The handle is copied out first, because DestroyMenu erases the entry this iterator points to.
  HMENU system = nullptr;
  {
    vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
    auto it = Table().systemMenus.find(window);
    if (it != Table().systemMenus.end()) system = it->second;
  }
  if (system) DestroyMenu(system);
}

HMENU WindowMenuAtCreation(HWND window, HMENU given) {
  std::shared_ptr<Window> record = FindWindowRecord(window);
  // A child window's value is its control id and goes back unchanged, without being looked up as a
  // menu.
  if (!record || (record->style & WS_CHILD)) return given;
  HMENU menu = given;
  if (menu == nullptr) {
    HINSTANCE instance = nullptr;
    std::string name;
    ULONG_PTR number = 0;
    bool isNumber = true;
    {
      // The class's menu name or number is copied under the lock, so loading the resource below
      // can run without holding it.
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      if (record->cls) {
        instance = record->cls->instance;
        isNumber = record->cls->menuIsNumber;
        number = record->cls->menuNumber;
        if (!isNumber) name = record->cls->MenuName();
      }
    }
    DWORD saved = GetLastError();
    if (isNumber && number != 0) {
      menu = LoadMenuA(instance, MAKEINTRESOURCEA(number));
    } else if (!isNumber && !name.empty()) {
      menu = LoadMenuA(instance, name.c_str());
    }
    SetLastError(saved);  // a class menu that does not load leaves the window without one
  }
  {
    // Covers both a handle given by the program and a menu just loaded from the class. The window
    // link set here is what RedrawOwnerBar later uses to find the bar to draw.
    vruser::HeldLock<std::recursive_mutex> guard(vrmenu::MenuLock());
    vrmenu::Menu* m = menu ? vrmenu::FindMenu(menu) : nullptr;
    if (m != nullptr)
      m->window = window;
    else
      menu = nullptr;  // not a menu: the window has none, rather than a stale handle
  }
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  record->idOrMenu = reinterpret_cast<UINT_PTR>(menu);
  return menu;
}

}  // namespace vruser
