// The framework service library: flag words shared between windows and the two hidden
// font lists of the font page.
#include "maker/mfcsvc.h"
#include "maker/pretranslate.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/module.h"

extern "C" {
// Keeps process-wide state that separate windows share: two maps of flag words, keyed by command
// id and by button id, two font lists and this update flag. Each store is created on first use and
// reached through a small accessor, and the exported functions are thin, range-checked wrappers
// around those. MFCSVCWindowDestroyed resets the update flag and the font lists but leaves both
// flag maps alone; they have clean-up calls of their own.
__attribute__((visibility("default"))) int b_gInOnUpdateMenus = 0;
}

namespace {

// Process-wide, never destroyed: windows of other libraries read them during their own
// unload-time clean-up.
std::unordered_map<UINT, DWORD>& MenuFlags() {
  static auto* flags = new std::unordered_map<UINT, DWORD>;
  return *flags;
}
std::unordered_map<UINT, DWORD>& ButtonFlags() {
  static auto* flags = new std::unordered_map<UINT, DWORD>;
  return *flags;
}

struct FontEntry {
  std::string text;
  DWORD_PTR data;
};
struct FontList {
  // An entry's position is the index callers use, so entries are only appended or cleared
  // together.
  std::vector<FontEntry> entries;
  int current = -1;
};
// Null for an unknown list number; callers turn that into CB_ERR, 0 or no action.
FontList* List(int list) {
  static FontList* lists = new FontList[2];
  if (list != OFC_SIZES && list != OFC_FONTS) return nullptr;
  return &lists[list];
}

// Searches with find because operator[] would add an entry for every id merely asked about.
DWORD Lookup(const std::unordered_map<UINT, DWORD>& map, UINT id) {
  auto it = map.find(id);
  return it == map.end() ? 0 : it->second;
}

}  // namespace

void SetMenuFlag(UINT commandId, DWORD flags) { MenuFlags()[commandId] = flags; }
void SetMenuFlagList(const UINT* commandIds, const DWORD* flags, int count) {
  if (!commandIds || !flags) return;
  for (int i = 0; i < count; ++i) MenuFlags()[commandIds[i]] = flags[i];
}
DWORD GetMenuFlag(UINT commandId) { return Lookup(MenuFlags(), commandId); }
void CleanupMenuFlags() { MenuFlags().clear(); }
void SetToolBarButtonFlag(UINT buttonId, DWORD flags) { ButtonFlags()[buttonId] = flags; }
DWORD GetToolBarButtonFlag(UINT buttonId) { return Lookup(ButtonFlags(), buttonId); }
void CleanupToolBarButtonFlags() { ButtonFlags().clear(); }

int OldFontComboBox_GetCount(int list) {
  FontList* l = List(list);
  return l ? static_cast<int>(l->entries.size()) : CB_ERR;
}
int OldFontComboBox_GetLBTextLen(int list, int index) {
  FontList* l = List(list);
  if (!l || index < 0 || index >= static_cast<int>(l->entries.size())) return CB_ERR;
  return static_cast<int>(l->entries[static_cast<size_t>(index)].text.size());
}
// No buffer size is passed, so the caller must provide GetLBTextLen plus one bytes: "Arial"
// answers 5 and writes 6.
int OldFontComboBox_GetLBText(int list, int index, LPSTR text) {
  int length = OldFontComboBox_GetLBTextLen(list, index);
  if (length == CB_ERR || !text) return CB_ERR;
  std::memcpy(text, List(list)->entries[static_cast<size_t>(index)].text.c_str(), static_cast<size_t>(length) + 1);
  return length;
}
DWORD_PTR OldFontComboBox_GetItemData(int list, int index) {
  FontList* l = List(list);
  if (!l || index < 0 || index >= static_cast<int>(l->entries.size())) return 0;
  return l->entries[static_cast<size_t>(index)].data;
}
int OldFontComboBox_GetCurSel(int list) {
  FontList* l = List(list);
  return l ? l->current : CB_ERR;
}
int OldFontComboBox_SetCurSel(int list, int index) {
  FontList* l = List(list);
  if (!l) return CB_ERR;
  // An index outside the list also drops the current selection, so -1 serves to deselect.
  if (index < 0 || index >= static_cast<int>(l->entries.size())) {
    l->current = -1;
    return CB_ERR;
  }
  l->current = index;
  return index;
}
void OldFontComboBox_ResetContent(int list) {
  if (FontList* l = List(list)) {
    l->entries.clear();
    // The old index would point past the end of the emptied list.
    l->current = -1;
  }
}
int OldFontComboBox_AddString(int list, LPCSTR text, DWORD_PTR data) {
  FontList* l = List(list);
  if (!l || !text) return CB_ERR;
  l->entries.push_back({text, data});
  return static_cast<int>(l->entries.size()) - 1;
}

void MFCSVCWindowDestroyed() {
  b_gInOnUpdateMenus = 0;
  OldFontComboBox_ResetContent(OFC_SIZES);
  OldFontComboBox_ResetContent(OFC_FONTS);
}

// The application's own pre-translation: the windows from the message's window up to the main
// window, then the main window for a window outside it.
extern "C" __attribute__((visibility("default"))) int CallPreTranslateMessage(tagMSG* message) {
  // A null message, or a process without a framework application, answers 0, and the caller
  // dispatches as usual.
  CWinApp* app = message ? AfxGetApp() : nullptr;
  return app && app->PreTranslateMessage(message) ? 1 : 0;
}

// Pairs an ordinal with its function; the row with 0 and null ends the table.
extern "C" __attribute__((visibility("default"))) const VrOrdinalEntry VrOrdinals_mfcsvc[] = {
    {12, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&MFCSVCWindowDestroyed))},
    {0, nullptr},
};
