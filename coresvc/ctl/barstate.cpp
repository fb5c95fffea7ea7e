// Bar states in the registry, the toolbar preferences page, and two small queries: whether the
// application bar shows and whether a window belongs to a toolbar.
#include <cstdio>
#include <cstring>
#include "deskbarint.h"
#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"

using namespace coresvc::desk;

#include "coresvc/doctab.h"
#include "deskproto/messages.h"

namespace {

// The path is relative to HKEY_CURRENT_USER, so bar states are kept per user. OpenSubKey appends
// one more level from kSubKeys.
const char kToolbarsKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Toolbars";

// Maps a toolbar id to its registry subkey. An id missing here has no stored state, and OpenSubKey
// fails for it before touching the registry.
struct SubKey {
  LONG id;
  const char* name;
};
const SubKey kSubKeys[] = {{0, "Standard"},   {14001, "Global"},     {7100, "Objects"},
                           {7103, "Align"},   {3015, "Formatting"},  {9999, "Application Bar"}};

// One stored state word and the position and flags it stands for. Flag 0x2 marks the states for
// which ReadBarState also looks up a point.
struct StateName {
  const char* name;
  LONG position;
  DWORD flags;
};
// Two words can give one result: "Vert1" and "Vert2" both read as position 2 with flag 0x2.
// saveBarProperty writes only the "1" forms, but both are accepted on reading.
const StateName kStates[] = {{"Fix", 0, 0},         {"FixVert", 1, 0},  {"Vert1", 2, 0x2},
                             {"Vert2", 2, 0x2},     {"Horz1", 4, 0x2},  {"Horz2", 4, 0x2},
                             {"FixBottom", 6, 0},   {"FixRight", 7, 0}, {"Off", 0, 0x1}};

const char* SubKeyName(LONG id) {
  for (const SubKey& k : kSubKeys)
    if (k.id == id) return k.name;
  return nullptr;
}

// On success the caller owns the key and must close it with RegCloseKey. Reading only opens an
// existing key, so a query never creates one; writing creates it when absent.
bool OpenSubKey(LONG id, bool create, HKEY* key) {
  const char* sub = SubKeyName(id);
  if (!sub) return false;
  char path[300];
  std::snprintf(path, sizeof path, "%s\\%s", kToolbarsKey, sub);
  if (create)
    return RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key, nullptr) ==
           ERROR_SUCCESS;
  return RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, key) == ERROR_SUCCESS;
}

// The buffer must hold at least 260 bytes, the size told to the registry. On failure the buffer's
// content is not to be used.
bool ReadString(HKEY key, const char* value, char* buffer) {
  DWORD size = 260, type = 0;
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return false;
  // Registry strings may be stored without their terminator, so one is added here. A value that
  // fills all 260 bytes loses its last byte to it.
  buffer[size < 260 ? size : 259] = 0;
  return true;
}

// The preferences page's check boxes.
struct PageBox {
  int control;
  LONG toolbar;
  UINT command;  // 0: none
  bool writesState;
};
// Box 81, for instance, stands for toolbar 14001 and posts command 30831 when changed. Toolbar 0
// gets special treatment on opening, and the rows must stay in step with the six slots of
// PageRecord::initial.
const PageBox kBoxes[] = {{80, 0, 30830, false},    {81, 14001, 30831, false}, {82, 7100, 7902, true},
                          {83, 7103, 7901, true},   {84, 3015, 7903, true},    {89, 9999, 0, true}};

// Per-page state, allocated in WM_INITDIALOG, kept as a window property and freed in WM_DESTROY.
// The bar is borrowed and must outlive the page.
struct PageRecord {
  DeskBar* bar;
  LONG initial[6];
};

const char kPageProperty[] = "pB";

INT_PTR CALLBACK ToolbarPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the record, so the other cases test it first.
  auto* record = static_cast<PageRecord*>(GetPropA(page, kPageProperty));
  switch (message) {
    case WM_INITDIALOG: {
      // A property sheet hands its page description in lParam; GetToolBarPropPage put the DeskBar
      // into that description's own lParam.
      auto* sheetPage = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
      auto* made = static_cast<PageRecord*>(fastmalloc(sizeof(PageRecord)));
      if (!made) return 0;
      std::memset(made, 0, sizeof *made);
      made->bar = sheetPage ? reinterpret_cast<DeskBar*>(sheetPage->lParam) : nullptr;
      SetPropA(page, kPageProperty, made);
      for (int i = 0; i < 6; ++i) {
        const PageBox& box = kBoxes[i];
        Toolbar* t = FindToolbar(made->bar, box.toolbar);
        LONG checked;
        if (box.toolbar == 0) {
          // This box is ticked only for a toolbar that exists and is not hidden, and is greyed out
          // when there is no such toolbar.
          checked = t && !(t->flags & TBF_HIDDEN);
          if (HWND control = GetDlgItem(page, box.control)) EnableWindow(control, t != nullptr);
        } else {
          DWORD flags = 0;
          // An existing toolbar counts as on. Without one, the stored state decides, and a failed
          // read counts as off.
          checked = t || (ReadBarState(box.toolbar, nullptr, &flags, nullptr) && !(flags & TBF_HIDDEN));
        }
        if (GetDlgItem(page, box.control))
          CheckDlgButton(page, box.control, checked ? BST_CHECKED : BST_UNCHECKED);
        else
          checked = 0;  // a box the dialog lacks counts as unchecked
        made->initial[i] = checked;
      }
      return 1;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (!record || !header) return 0;
      if (header->code == PSN_APPLY) {
        for (int i = 0; i < 6; ++i) {
          const PageBox& box = kBoxes[i];
          LONG now = GetDlgItem(page, box.control) && IsDlgButtonChecked(page, box.control) == BST_CHECKED;
          // The commands posted below carry no on or off value, so an unchanged box must be
          // skipped.
          if (now == record->initial[i]) continue;
          // Posted rather than sent, so the command is handled after this notification has been
          // left.
          if (box.command && record->bar) PostMessageA(record->bar->commandWindow, WM_COMMAND, box.command, 0);
          // Position 8 stores "Off" and position 0 stores "Fix". saveBarProperty returns at once
          // for ids other than 9999, so of these boxes only 89 reaches the registry.
          if (box.writesState) saveBarProperty(box.toolbar, now ? 0 : 8, 0, POINT{0, 0});
          if (box.control == 89) ShowDocTab(now);
        }
        // A dialog procedure returns a notification's result through DWLP_MSGRESULT; the 1
        // returned below tells Windows to use it.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return 1;
      }
      if (header->code == PSN_HELP && record->bar) SendMessageA(record->bar->ownerWindow, WM_DOHELP, 0, 89);
      return 0;
    }
    case WM_HELP:
      if (record && record->bar) SendMessageA(record->bar->ownerWindow, WM_DOHELP, 0, 89);
      return 0;
    case WM_DESTROY:
      if (record) {
        fastfree(record);
        RemovePropA(page, kPageProperty);
      }
      return 0;
  }
  return 0;
}

// Compares the whole class name without regard to case; a failed name query counts as no toolbar.
bool ClassIsToolbar(HWND window) {
  char name[256] = {};
  if (!GetClassNameA(window, name, 255)) return false;
  for (const char* c : {kToolbarClass, kDockbarClass, "SysTabControl32", "tooltips_class32"})
    if (lstrcmpiA(name, c) == 0) return true;
  return false;
}

}  // namespace

// Each output pointer may be null. Ids other than 9999 and 15120 get fixed values without a
// registry read: position 4, flags 0x2, point (-10000, -10000). For 9999, "Vert1" with "120 45"
// gives position 2, flags 0x2 and point (120, 45). The result is 0 when the key or its state value
// can't be read.
SRVAPI BOOL ReadBarState(LONG id, LONG* position, DWORD* flags, POINT* point) {
  LONG p = 0;
  DWORD f = 0;
  POINT at = {-1, -1};
  BOOL result = 0;
  if (id != 9999 && id != 15120) {
    p = 4;
    f = 0x2;
    at = {-10000, -10000};
    result = 1;
  } else if (!SubKeyName(id)) {
    result = 1;
  } else {
    HKEY key;
    if (OpenSubKey(id, false, &key)) {
      char text[260];
      if (ReadString(key, "SpeedBarState", text)) {
        for (const StateName& s : kStates)
          if (lstrcmpiA(text, s.name) == 0) {
            p = s.position;
            f = s.flags;
            break;
          }
        if (f & 0x2) {
          char pos[260];
          int x, y;
          // Both numbers must parse; otherwise the point stays at (-1, -1), which tells the caller
          // that no place is stored.
          if (ReadString(key, "SpeedBarPos", pos) && pos[0] && std::sscanf(pos, "%d %d", &x, &y) == 2) at = {x, y};
        }
        result = 1;
      }
      RegCloseKey(key);
    }
  }
  if (position) *position = p;
  if (flags) *flags = f;
  if (point) *point = at;
  return result;
}

// Stores a state for id 9999 only; other ids report success with nothing written. Position 8 wins
// over the flags, then flag 0x2 selects a floating word with its point, and otherwise the docked
// position picks the word. Position 3 is stored as "FixVert" and so reads back as 1.
SRVAPI BOOL saveBarProperty(LONG id, LONG position, DWORD flags, POINT point) {
  if (id != 9999) return 1;
  HKEY key;
  if (!OpenSubKey(id, true, &key)) return 0;
  const char* name;
  char pos[64] = "";
  if (position == 8) {
    name = "Off";
  } else if (flags & 0x2) {
    name = IsHorizontalPosition(position) ? "Horz1" : "Vert1";
    std::snprintf(pos, sizeof pos, "%d %d", static_cast<int>(point.x), static_cast<int>(point.y));
  } else if (position == 1 || position == 2 || position == 3) {
    name = "FixVert";
  } else if (position == 6) {
    name = "FixBottom";
  } else if (position == 7) {
    name = "FixRight";
  } else {
    name = "Fix";
  }
  RegSetValueExA(key, "SpeedBarState", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), lstrlenA(name) + 1);
  // Written even when empty, so a docked or hidden bar leaves no old floating point behind. The
  // extra byte in both lengths is the terminator.
  RegSetValueExA(key, "SpeedBarPos", 0, REG_SZ, reinterpret_cast<const BYTE*>(pos), lstrlenA(pos) + 1);
  RegCloseKey(key);
  return 1;
}

// Fills the caller's structure; the page itself is created later from it. Clearing it first leaves
// the fields not set here at zero.
SRVAPI void GetToolBarPropPage(DeskBar* bar, PROPSHEETPAGEA* page) {
  if (!page) return;
  std::memset(page, 0, sizeof *page);
  page->dwSize = sizeof *page;
  // Enables the sheet's Help button for this page, which arrives in ToolbarPageProc as PSN_HELP.
  page->dwFlags = PSP_HASHELP;
  page->hInstance = GetResourceInst();
  page->pszTemplate = MAKEINTRESOURCEA(14011);
  page->pfnDlgProc = ToolbarPageProc;
  page->lParam = reinterpret_cast<LPARAM>(bar);
}

SRVAPI LRESULT IsAppBarVisible(void) { return SendMessageA(AppGetDesktop(), WM_SCRIPTTOOLBAR, 22, 0); }

// A direct child of a toolbar window also counts, such as a control placed on it; deeper
// descendants do not.
SRVAPI BOOL IsToolBar(HWND window) {
  if (!window || !IsWindow(window)) return 0;
  if (ClassIsToolbar(window)) return 1;
  HWND parent = GetParent(window);
  return parent && ClassIsToolbar(parent) ? 1 : 0;
}

// Only a floating bar with a window has a point worth keeping, its top left corner in screen
// coordinates. The others pass (0, 0).
void coresvc::desk::Toolbar::SaveBarState() {
  POINT at = {0, 0};
  if ((flags & TBF_FLOATING) && window) {
    RECT r;
    GetWindowRect(window, &r);
    at = {r.left, r.top};
  }
  saveBarProperty(id, position, flags, at);
}
