// Menu entry trees: a menu copied into a tree of owners and own ids, its entries numbered into
// the desktop's id ranges, the menu built again, and a chosen command handed back to its owner.
#include "deskrun/menutree.h"
#include "textcase.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "coresvc/dosfile.h"
#include "win32/menus.h"

namespace deskrun {

namespace {

void numberFrom(MenuEntry& e, LONG& next) {
  e.number = next++;
  RememberedNumbers& r = LastRememberedNumbers();
  if (e.ownId == 7851) r.open = e.number;
  if (e.ownId == 7852) r.close = e.number;
  if (e.ownId == 7854) r.print = e.number;
  for (MenuEntry& c : e.children) numberFrom(c, next);
}

}  // namespace

RememberedNumbers& LastRememberedNumbers() {
  static RememberedNumbers numbers;
  return numbers;
}

void CopyMenuToTree(HMENU menu, MenuEntry& root, DriftalEntryProc owner, HWND ownerWindow, void* addIn) {
  root.children.clear();
  if (!menu) return;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; i++) {
    MenuEntry e;
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    HMENU sub = GetSubMenu(menu, i);
    if (!sub && (state & MF_SEPARATOR)) {
      e.flags = (state & MF_MENUBREAK) ? kEntrySeparatorBreak : kEntrySeparator;
      e.ownerRoutine = owner;
      e.ownerWindow = ownerWindow;
      e.addIn = addIn;
    } else {
      char text[64] = {};
      GetMenuStringA(menu, static_cast<UINT>(i), text, static_cast<int>(kEntryTextMax) + 1, MF_BYPOSITION);
      e.hasText = true;
      e.text = std::string(text).substr(0, kEntryTextMax);
      e.ownerRoutine = owner;
      e.ownerWindow = ownerWindow;
      e.addIn = addIn;
      if (sub) {
        e.flags = state & 0xFF;
        e.popup = true;
        CopyMenuToTree(sub, e, owner, ownerWindow, addIn);
      } else {
        e.flags = state;
        e.ownId = GetMenuItemID(menu, i);
        e.number = static_cast<LONG>(e.ownId);
      }
    }
    root.children.push_back(std::move(e));
  }
}

void FreeTree(MenuEntry& root) { root.children.clear(); }

int AppendTree(MenuEntry& target, MenuEntry&& source) {
  for (MenuEntry& e : source.children) target.children.push_back(std::move(e));
  source.children.clear();
  return 1;
}

LONG NumberTree(MenuEntry& root, LONG first) {
  LONG next = first;
  numberFrom(root, next);
  return next;
}

MenuEntry* FindByNumber(MenuEntry& root, LONG number, int* position) {
  if (root.number == number) {
    if (position) *position = 0;
    return &root;
  }
  for (size_t i = 0; i < root.children.size(); i++) {
    MenuEntry& c = root.children[i];
    if (c.number == number) {
      if (position) *position = static_cast<int>(i);
      return &c;
    }
    if (MenuEntry* found = c.children.empty() ? nullptr : FindByNumber(c, number, position)) return found;
  }
  return nullptr;
}

MenuEntry* FindByOwnId(MenuEntry& root, UINT ownId) {
  for (MenuEntry& c : root.children) {
    if (!c.isPopup() && c.hasText && c.ownId == ownId) return &c;
    if (MenuEntry* found = FindByOwnId(c, ownId)) return found;
  }
  return nullptr;
}

HMENU BuildMenu(MenuEntry& root, bool popup, bool defaultFirst) {
  if (defaultFirst) {
    for (size_t i = 0; i < root.children.size(); i++) {
      MenuEntry& e = root.children[i];
      if (e.hasText && !e.isPopup() && (e.flags & kEntryChecked)) {
        e.flags &= ~kEntryChecked;
        if (i) std::swap(root.children[0], root.children[i]);
        break;
      }
    }
  }
  HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
  for (MenuEntry& e : root.children) {
    if (!e.hasText) {
      AppendMenuA(menu, MF_SEPARATOR | (e.flags == kEntrySeparatorBreak ? MF_MENUBREAK : 0), 0, nullptr);
    } else if (e.isPopup()) {
      HMENU sub = BuildMenu(e, true, defaultFirst);
      AppendMenuA(menu, MF_POPUP | (e.flags & (MF_GRAYED | MF_DISABLED)), reinterpret_cast<UINT_PTR>(sub),
                  e.text.c_str());
    } else {
      AppendMenuA(menu, MF_STRING | (e.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), static_cast<UINT_PTR>(e.number),
                  e.text.c_str());
    }
  }
  return menu;
}

void SortTopLevel(MenuEntry& root, DriftalEntryProc lastOwner) {
  auto last = [&](const MenuEntry& e) { return !e.hasText || e.ownerRoutine == lastOwner; };
  std::stable_partition(root.children.begin(), root.children.end(), [&](const MenuEntry& e) { return !last(e); });
  auto end = std::find_if(root.children.begin(), root.children.end(), last);
  std::stable_sort(root.children.begin(), end,
                   [](const MenuEntry& a, const MenuEntry& b) { return compareNoCase(a.text, b.text) < 0; });
}

std::vector<std::string> SplitFileList(const std::string& list) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < list.size() && out.size() < 256) {
    std::string rest = list.substr(at);
    if (FileExists(rest.c_str())) {
      out.push_back(rest);
      break;
    }
    size_t semi = list.find(';', at);
    std::string name = list.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
    if (!name.empty()) out.push_back(name);
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  return out;
}

}  // namespace deskrun
