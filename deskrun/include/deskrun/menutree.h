// Menu entry trees: every menu the desktop shows is first copied into a tree that remembers
// each item's owner and own id; the desktop numbers the entries into its own id ranges,
// builds a fresh menu, and hands a chosen command back to its owner under the owner's id.
#pragma once
#include <string>
#include <vector>

#include "deskrun/modproto.h"
#include "win32/types.h"

namespace deskrun {

constexpr size_t kEntryTextMax = 49;
constexpr DWORD kEntrySeparator = 0x800;
constexpr DWORD kEntrySeparatorBreak = 0x40;
constexpr DWORD kEntryChecked = 0x8;

struct MenuEntry {
  bool hasText = false;  // false for separators and the root
  std::string text;
  DWORD flags = 0;
  std::vector<MenuEntry> children;
  DriftalEntryProc ownerRoutine = nullptr;  // a module
  HWND ownerWindow = nullptr;               // entries copied from a window's menu
  void* addIn = nullptr;                    // an add-in command object
  UINT ownId = 0;
  LONG number = 0;
  bool isPopup() const { return !children.empty() || popup; }
  bool popup = false;
};

// The numbers of the entries with own ids 7851, 7852 and 7854 when a tree was last numbered.
struct RememberedNumbers {
  LONG open = 0, close = 0, print = 0;
};
RememberedNumbers& LastRememberedNumbers();

void CopyMenuToTree(HMENU menu, MenuEntry& root, DriftalEntryProc owner, HWND ownerWindow, void* addIn);
void FreeTree(MenuEntry& root);
int AppendTree(MenuEntry& target, MenuEntry&& source);
// Pre-order numbering from `first` (the root takes it). Answers the next free number.
LONG NumberTree(MenuEntry& root, LONG first);
MenuEntry* FindByNumber(MenuEntry& root, LONG number, int* position);
MenuEntry* FindByOwnId(MenuEntry& root, UINT ownId);
HMENU BuildMenu(MenuEntry& root, bool popup, bool defaultFirst);
// Separators and entries not owned by a module (other than `lastOwner`'s) go last.
void SortTopLevel(MenuEntry& root, DriftalEntryProc lastOwner);

// Splits a ";" list of files: where the rest of the text names an existing file it is one
// name. At most 256 names.
std::vector<std::string> SplitFileList(const std::string& list);

}  // namespace deskrun
