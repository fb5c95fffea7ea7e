// The field palette: its window and children, the table list of a folder or alias and the
// field list of a table (the engine's field list), a field dragged from it (or placed with
// "Add") onto a form in design as a labeled field bound to its table, and its place on the
// screen kept in the registry.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "designundo.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "coresvc/tablelink.h"
#include "deskproto/commands.h"
#include "deskproto/messages.h"
#include "internal.h"
#include "layoutrt/data.h"
#include "layoutrt/designtools.h"
#include "layoutrt/designwin.h"
#include "layoutrt/embed.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/fieldpal.h"
#include "layoutrt/selection.h"
#include "treetext.h"
#include "maker/menuflags.h"
#include "objsvc/propids.h"
#include "win32/commctrl.h"
#include "win32/registry.h"
#include "zqe/zqe.h"

namespace lrfieldpal {

constexpr char kClassName[] = "VandrelFieldPalette";
constexpr char kPlacementKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Vndlwin\\Field Palette";
constexpr char kFrameworkLibrary[] = "VdlFwApi.dll";
// String resource numbers, read through text(). kInfoLibrary differs from the rest: its string is
// the file name of the library that showInfo loads, not a text shown to the user.
constexpr UINT kTitle = 7320, kNotInModel = 7321, kInfoText = 7322, kCannotAdd = 7323, kBrowseText = 7324,
               kAddText = 7325, kCancelText = 7326, kHelpText = 7327, kNoInfoLibrary = 7328, kWarning = 14138,
               kInfoLibrary = 14145;
// Sent by endDrag to the palette window, whose handler deletes the drag and clears the pointer to
// it in one place.
constexpr UINT kDeleteDrag = 1523;
constexpr LPARAM kHelpContext = 754;
constexpr int kWorkingFolderItem = 14;
// The size a new field gets before its label and edit region exist to be measured; FPplaceField
// then replaces it.
constexpr int kPlacedWidth = 6000, kPlacedHeight = 500;

// A field on its way to a form: its table and name, the palette that holds the capture, the
// design window the image was last shown over, and the image.
struct FieldDrag {
  // The table carries its folder in front, as FPplaceField needs it to look the table up in the
  // data model.
  std::string table, field;
  HWND palette;
  // The target stays set when the pointer leaves a design window, so that coming back to the same
  // one moves the image instead of entering the window again; shown tells whether the image is
  // visible now.
  HWND target = nullptr;
  bool shown = false;
  HIMAGELIST images = nullptr;
};

// The state of the one palette, shared by the window procedure and the FP calls. It outlives the
// window: the folder and the last choice stay after a close, while window, drag and lastFocus are
// cleared in WM_DESTROY.
struct Palette {
  char folder[257] = ":WORK:";
  char table[264] = {};
  char fullName[264] = {};
  char field[264] = {};
  // Set once the user has clicked, focused or typed in the field list, and cleared after Add has
  // placed a field. The selection fillFieldTree makes does not set it by itself, so Add does
  // nothing until the list was used.
  int fieldChosen = 0;
  // Not null from beginDrag until kDeleteDrag or WM_DESTROY. Both ways to start a drag test it
  // first, so there is one drag at a time.
  FieldDrag* drag = nullptr;
  HWND lastFocus = nullptr;
  HWND window = nullptr;
};
Palette& palette() {
  static Palette p;
  return p;
}

std::string text(UINT id) {
  char buffer[300] = {};
  APloadStringA(nullptr, id, buffer, sizeof buffer - 1);
  return buffer;
}

VNMSession* sessionOf() { return AppGetDefaultSession(); }

// The program folder's copy of a library, never one of the current folder or a search path.
HMODULE programFolderLibrary(const char* name) {
  // A name with a separator is refused, since joined to the program's folder it could lead out of
  // it.
  if (!name || !*name || std::strchr(name, '\\') || std::strchr(name, '/')) return nullptr;
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A result that fills the buffer is a cut path and counts as a failure. Otherwise the name
  // replaces what follows the last backslash, provided folder, backslash, name and closing null
  // fit in MAX_PATH.
  char* slash = n && n < sizeof path ? std::strrchr(path, '\\') : nullptr;
  if (!slash || size_t(slash - path) + 1 + std::strlen(name) + 1 > sizeof path) return nullptr;
  std::strcpy(slash + 1, name);
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return nullptr;
  // The caller owns the module and must release it with FreeLibrary.
  return LoadLibraryA(path);
}

// Whether the outside framework reports an application (its answer picks the folder).
bool frameworkIsApplication() {
  HMODULE library = programFolderLibrary(kFrameworkLibrary);
  if (!library) return false;
  typedef LONG (*IsApplicationProc)();
  bool answer = false;
  // The function is called before the library is freed, as its address is void afterwards. Without
  // the library or the export the answer is false, and the palette starts in ":WORK:".
  if (auto f = reinterpret_cast<IsApplicationProc>(GetProcAddress(library, "IsApplication"))) answer = f() != 0;
  FreeLibrary(library);
  return answer;
}

// The placement texts are untrusted: each number is read as a decimal within the screen's reach.
void readPlacement(int* values) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPlacementKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  char textValue[64] = {};
  LONG size = sizeof textValue - 1;
  if (RegQueryValueA(key, nullptr, textValue, &size) == ERROR_SUCCESS) {
    textValue[sizeof textValue - 1] = 0;
    const char* p = textValue;
    // The numbers are left, top, width and height. One that is out of range keeps the caller's
    // default and reading goes on; text that is no number ends the loop. So "10 999999 300" sets
    // left to 10 and width to 300, with top and height unchanged.
    for (int i = 0; i < 4; ++i) {
      while (*p == ' ') ++p;
      char* end = nullptr;
      // strtol sets errno on overflow but does not clear it on success, so an old error would make
      // a good number look bad.
      errno = 0;
      const long v = std::strtol(p, &end, 10);
      if (end == p) break;
      if (errno == 0 && v > -100000 && v < 100000) values[i] = int(v);
      p = end;
    }
  }
  RegCloseKey(key);
}

void writePlacement(HWND window) {
  HKEY key = nullptr;
  // The key is opened first and created when it can't be opened, as on the first close of a
  // palette. If both fail the place is not kept.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPlacementKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
      RegCreateKeyExA(HKEY_CURRENT_USER, kPlacementKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
          ERROR_SUCCESS)
    return;
  RECT r;
  GetWindowRect(window, &r);
  char value[64];
  // Width and height are stored rather than the right and bottom edges, in the order readPlacement
  // expects: a window from 600,40 to 960,290 gives "600 40 360 250".
  std::snprintf(value, sizeof value, "%d %d %d %d", int(r.left), int(r.top), int(r.right - r.left),
                int(r.bottom - r.top));
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(std::strlen(value) + 1));
  RegCloseKey(key);
}

HWND child(HWND window, int id) { return GetDlgItem(window, id); }

// The name selected in the combo box, or an empty string when nothing is selected or the name does
// not fit. Callers take empty as no table.
std::string chosenTable(HWND window) {
  HWND combo = child(window, kFPTables);
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (at < 0) return {};
  char name[264] = {};
  // CB_GETLBTEXT takes no buffer size, so the length is asked for first. 263 characters still fit
  // with the closing null; 264 are refused.
  if (SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(at), 0) >= LRESULT(sizeof name)) return {};
  SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(name));
  return name;
}

// The rectangle of a child in the palette's client area; the tree goes below the combo box,
// which is made first. A drop-down combo box takes the height given as its list's and keeps its
// field's own.
RECT controlRect(HWND window, int id) {
  // Sizes follow the system font through the dialog base units, a quarter of the width and an
  // eighth of the height each. With units of 8 by 16, a button of 30 by 10 becomes 60 by 20
  // pixels.
  const LONG units = GetDialogBaseUnits();
  const int ux = LOWORD(units), uy = HIWORD(units);
  RECT client;
  GetClientRect(window, &client);
  const int w = client.right, h = client.bottom;
  const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  const int bw = ux * 30 / 4, bh = uy * 10 / 8;
  // The width left over by the five buttons and four frame widths is split into eight gaps: four
  // between the buttons and two at either end.
  const int g = (w - 4 * fx - 5 * bw) / 8;
  switch (id) {
    case kFPTables: return RECT{fx, fy, w - fx, fy + uy * 100 / 8};
    case kFPFields: {
      RECT combo = {};
      // The combo box's real height is measured because it is that of the closed field, not of the
      // rectangle asked for. The combo box must therefore exist before this is called for the
      // tree.
      GetWindowRect(child(window, kFPTables), &combo);
      const int top = int(combo.bottom - combo.top) + 2 * fy;
      return RECT{fx, top, w - fx, h - 2 * fy - bh};
    }
    default: {
      // The buttons' slots from the left: Info, Browse, Add, Cancel, Help.
      static const int kSlot[8] = {0, 4, 5, 0, 2, 3, 0, 6};
      const int slot = id >= 1 && id <= 7 ? kSlot[id] : 0;
      // Slots count from 2, so slot 2 starts two gaps in and slot 6 starts after six gaps and four
      // buttons. With a frame of 4, a gap of 4 and buttons 60 wide, they begin at 16 and 272.
      const int left = 2 * fx + slot * g + (slot - 2) * bw;
      return RECT{left, h - bh - fy, left + bw, h - fy};
    }
  }
}

// Called by VNMenumFiles for a table found; user is the address of the vector in FPtableNames. The
// working folder is passed so that the name is stored with its path stripped.
LONG addTableName(void*, LONG_PTR user, LPCSTR name) {
  char working[MAX_PATH] = {};
  AppGetWorkingDir(working, sizeof working);
  char stripped[MAX_PATH + 1] = {};
  VNMstripPath(name, stripped, working);
  reinterpret_cast<std::vector<std::string>*>(user)->emplace_back(stripped);
  return 0;
}

void fillFieldTree(HWND window);

// Reads the tables of the current folder anew. With keep the chosen table is selected again if it
// is still listed; otherwise, or when it is gone, the first one is.
void fillTableList(HWND window, int keep) {
  if (!AppGetInfo()) return;
  Palette& p = palette();
  // The choice must be read before CB_RESETCONTENT empties the list.
  std::string kept = keep ? chosenTable(window) : std::string();
  if (kept.empty()) keep = 0;
  HWND combo = child(window, kFPTables), tree = child(window, kFPFields);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  for (const std::string& name : FPtableNames(p.folder))
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  LRESULT at = 0;
  if (keep) {
    at = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(kept.c_str()));
    if (at < 0) at = 0;
  }
  // Setting the selection by message sends no CBN_SELENDOK, so the fields are filled here
  // directly. An empty list answers below zero, and the tree stays cleared.
  if (SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0) >= 0) fillFieldTree(window);
}

// Opens the table's database, server or local, walks the engine's field list into the tree and
// selects the first field. When the database can't be opened the tree is left empty.
void fillFieldTree(HWND window) {
  HWND tree = child(window, kFPFields);
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  const std::string table = chosenTable(window);
  if (table.empty()) return;
  Palette& p = palette();
  VNMSession* session = sessionOf();
  char alias[264] = {}, path[264] = {};
  VNMdecomposeAlias(p.folder, alias, path);
  hZqeDb db = 0;
  bool server = alias[0] && VNMisDBserver(session, alias);
  char name[MAX_PATH + 1] = {};
  if (server) {
    VNMAlias* open = VNMfindDB(session, alias);
    // An alias that is already open is used through its own handle; otherwise one is opened here.
    if (open && open->db) {
      db = open->db;
    } else if (VNMopenDBextended(session, alias, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db) != 0) {
      return;
    }
    // A server table is passed by its name alone, while a local one needs the full path, built
    // from folder and table.
    std::snprintf(name, sizeof name, "%s", table.c_str());
  } else {
    if (VNMopenDBextended(session, nullptr, nullptr, 0, 1, nullptr, 0, nullptr, nullptr, &db) != 0) return;
    char given[MAX_PATH + 1];
    std::snprintf(given, sizeof given, "%s%s", p.folder, table.c_str());
    if (VNMfullDBpathname(session, given, name) != 0) {
      VNMcloseDatabase(session, db);
      return;
    }
    // The engine takes local names in the OEM character set, and the field names it returns are
    // turned back below for the tree.
    CharToOemA(name, name);
  }
  hZqeCur list = 0;
  if (ZqeOpenFieldList(db, name, "", 1, &list) == ZQE_OK) {
    ZqeFieldDesc record{};
    while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&record), nullptr) == ZQE_OK) {
      // The array is one byte longer than the name in the record and zeroed, so it ends with a
      // null even when the name fills its whole field.
      char field[sizeof record.name + 1] = {};
      std::memcpy(field, record.name, sizeof record.name);
      OemToCharA(field, field);
      TVINSERTSTRUCTA is{};
      is.hParent = TVI_ROOT;
      // Fields are listed alphabetically, not in the table's own order.
      is.hInsertAfter = TVI_SORT;
      is.item.mask = TVIF_TEXT;
      is.item.pszText = field;
      TreeView_InsertItem(tree, &is);
    }
    ZqeCloseCursor(&list);
  }
  // Just the database opened for a local table is closed. A server's handle may be the session's
  // own open one, so it is left open.
  if (!server) VNMcloseDatabase(session, db);
  // Selecting the item makes the tree send TVN_SELCHANGED, through which rememberChoice stores
  // table and field for Add.
  TreeView_SelectItem(tree, TreeView_GetNextItem(tree, nullptr, TVGN_ROOT));
}

std::string treeText(HWND tree, HTREEITEM item) { return layoutrt::TreeItemText(tree, item); }

// Copies the selection into the shared state, where Add reads it later. With no item selected the
// field becomes empty.
void rememberChoice(HWND window) {
  Palette& p = palette();
  const std::string table = chosenTable(window);
  std::snprintf(p.table, sizeof p.table, "%s", table.c_str());
  std::snprintf(p.fullName, sizeof p.fullName, "%s%s", p.folder, table.c_str());
  HWND tree = child(window, kFPFields);
  HTREEITEM item = TreeView_GetSelection(tree);
  std::snprintf(p.field, sizeof p.field, "%s", item ? treeText(tree, item).c_str() : "");
}

// ---- the drag ----

FieldDrag* beginDrag(HWND window, const std::string& table, const std::string& field) {
  auto* d = new FieldDrag{table, field, window};
  SetCapture(window);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SIZE size{};
  GetTextExtentPoint32A(dc, field.c_str(), int(field.size()), &size);
  // An empty name measures zero, and neither the bitmap nor the image list can be made with no
  // extent.
  if (size.cx < 1) size.cx = 1;
  if (size.cy < 1) size.cy = 1;
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT r = {0, 0, size.cx, size.cy};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkColor(dc, RGB(255, 255, 255));
  TextOutA(dc, 0, 0, field.c_str(), int(field.size()));
  // The bitmap must be out of the device context before the image list reads it.
  SelectObject(dc, oldBitmap);
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  d->images = ImageList_Create(size.cx, size.cy, ILC_MASK, 0, 2);
  if (d->images) {
    // White becomes the transparent colour, so just the letters follow the pointer. The list
    // copies the bitmap, which is why it can be deleted below.
    ImageList_AddMasked(d->images, bitmap, RGB(255, 255, 255));
    ImageList_BeginDrag(d->images, 0, 0, 0);
  }
  DeleteObject(bitmap);
  return d;
}

void deleteDrag(FieldDrag* d) {
  if (!d) return;
  // The capture is released only if the palette still holds it; another window may have taken it
  // since.
  if (GetCapture() == d->palette) ReleaseCapture();
  if (d->images) ImageList_Destroy(d->images);
  delete d;
}

// Ends the image's drag and has the palette free the record. The message is sent, not posted, so d
// is already deleted when this returns and must not be used after it.
void endDrag(FieldDrag* d) {
  if (!d) return;
  ImageList_DragShowNolock(FALSE);
  ImageList_EndDrag();
  SendMessageA(d->palette, kDeleteDrag, 0, 0);
}

bool inDesign(HWND window) {
  UIManager* d = DSGNgetFormMgr(window);
  return d && FMinDesignMode(d);
}

// The design window under a screen point, or null. Climbs from the innermost window through its
// parents, since the pointer is usually over a child of the design window.
HWND dragTargetAt(POINT screen) {
  if (!AppGetInfo()) return nullptr;
  for (HWND w = WindowFromPoint(screen); w; w = GetParent(w)) {
    if (inDesign(w)) return w;
    // The climb ends at a window that is no child, because GetParent of a popup gives its owner,
    // which need not lie under the pointer.
    if (!(GetWindowLongA(w, GWL_STYLE) & WS_CHILD)) break;
  }
  return nullptr;
}

void dragMove(FieldDrag* d, POINT screen) {
  HWND target = dragTargetAt(screen);
  if (!target) {
    SetCursor(LoadCursorA(nullptr, IDC_NO));
    ImageList_DragShowNolock(FALSE);
    d->shown = false;
    return;
  }
  SetCursor(LoadCursorA(nullptr, IDC_CROSS));
  RECT r;
  GetWindowRect(target, &r);
  // ImageList_DragEnter and ImageList_DragMove count from the corner of the whole window, not of
  // its client area. The image sits 3 pixels off the pointer: for a window at 420,180 the point
  // 500,300 gives 83,123.
  const int x = screen.x - r.left + 3, y = screen.y - r.top + 3;
  if (target == d->target) {
    ImageList_DragMove(x, y);
  } else {
    if (d->target) ImageList_DragLeave(d->target);
    ImageList_DragEnter(target, x, y);
    d->target = target;
    d->shown = true;
  }
  // Reached with the image hidden when the pointer returns to the window it was last over, where
  // no new DragEnter has shown it.
  if (!d->shown) {
    ImageList_DragShowNolock(TRUE);
    d->shown = true;
  }
}

void dropAt(FieldDrag* d, POINT screen) {
  // The field is placed before endDrag, which deletes the strings passed here. With no design
  // window under the pointer the drag simply ends.
  if (HWND target = dragTargetAt(screen)) FPplaceField(target, screen, d->table.c_str(), d->field.c_str(), d->palette);
  endDrag(d);
}

void showInfo(HWND window) {
  Palette& p = palette();
  const std::string table = chosenTable(window);
  if (table.empty()) return;
  const std::string full = std::string(p.folder) + table;
  const std::string libraryName = text(kInfoLibrary);
  if (HMODULE library = programFolderLibrary(libraryName.c_str())) {
    typedef LONG (*CreateDialogProc)(HWND, LPCSTR, LONG, LONG);
    if (auto f = reinterpret_cast<CreateDialogProc>(GetProcAddress(library, "DoCreatDlgProc")))
      f(window, full.c_str(), 0, 5);
    FreeLibrary(library);
    return;
  }
  MessageBoxA(window, text(kNoInfoLibrary).c_str(), text(kTitle).c_str(), MB_OK | MB_ICONINFORMATION);
}

void browse(HWND window) {
  Palette& p = palette();
  char start[264] = {};
  std::snprintf(start, sizeof start, "%s", p.folder);
  LPSTR names[1] = {nullptr};
  BrowserInfo request{};
  request.owner = window;
  request.parentWnd = window;
  request.instance = GetResourceInst();
  request.alias = start;
  request.dirMode = 1;
  request.reserved = 1;
  request.nameCount = 1;
  request.names = names;
  // A cancelled browse leaves folder and lists as they were. After a choice the table list is
  // filled without keeping the old table, which belonged to the other folder.
  if (MakeBrowser(&request) && request.nameCount >= 1 && names[0]) {
    char chosen[257] = {};
    std::snprintf(chosen, sizeof chosen, "%s", names[0]);
    FPtakeBrowsedFolder(sessionOf(), chosen);
    FPsetFolder(chosen);
    fillTableList(window, 0);
  }
  // The name belongs to the caller and is freed whether or not it was used.
  if (names[0]) fastfree(names[0]);
}

// Places the remembered field in the active design window at once. When no design window is active
// the drag stays under way, and the field goes where the user next releases the left button.
void add(HWND window) {
  Palette& p = palette();
  if (!p.fieldChosen || p.drag) return;
  POINT at = {10, 60};
  ClientToScreen(window, &at);
  p.drag = beginDrag(window, p.fullName, p.field);
  APInfo* app = AppGetInfo();
  HWND client = app ? AppGetDesktopClient() : nullptr;
  HWND active = client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  if (active && inDesign(active)) {
    FieldDrag* d = p.drag;
    FPplaceField(active, POINT{124, 242}, d->table.c_str(), d->field.c_str(), window);
    // d is gone after this call, and the palette's drag is null again.
    endDrag(d);
    p.fieldChosen = 0;
  }
}

void createChildren(HWND window) {
  struct Child {
    int id;
    const char* cls;
    DWORD style;
    UINT caption;
  };
  const DWORD common = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  // The combo box must stay first, as the tree's rectangle is measured from it. The order is also
  // the tab order, and a caption of 0 means none.
  const Child children[] = {
      {kFPTables, "COMBOBOX", common | WS_VSCROLL | CBS_HASSTRINGS | CBS_SORT | CBS_DROPDOWNLIST, 0},
      {kFPFields, WC_TREEVIEWA, common | WS_BORDER, 0},
      {kFPInfo, "BUTTON", common, kInfoText},
      {kFPBrowse, "BUTTON", common, kBrowseText},
      {kFPAdd, "BUTTON", common | BS_DEFPUSHBUTTON, kAddText},
      {kFPCancel, "BUTTON", common, kCancelText},
      {kFPHelp, "BUTTON", common, kHelpText},
  };
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  for (const Child& c : children) {
    const std::string caption = c.caption ? text(c.caption) : std::string();
    const RECT r = controlRect(window, c.id);
    HWND made = CreateWindowExA(0, c.cls, caption.c_str(), c.style, r.left, r.top, r.right - r.left,
                                std::max(0, int(r.bottom - r.top)), window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), nullptr, nullptr);
    if (made) SendMessageA(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
}

void rememberFocus(HWND window) {
  HWND focus = GetFocus();
  // Just the palette's own children are remembered, so that WM_SETFOCUS can give the focus back to
  // the control last used.
  if (focus && GetParent(focus) == window) palette().lastFocus = focus;
}

LRESULT CALLBACK paletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Palette& p = palette();
  switch (message) {
    case WM_CREATE:
      if (AppGetInfo()) {
        // Set before CreateWindowExA returns to FPactivate, so code that runs during creation
        // already finds the window.
        p.window = window;
        createChildren(window);
        // The folder must be set before the table list is filled from it.
        FPsetFolder(frameworkIsApplication() ? ":Tables:" : ":WORK:");
        fillTableList(window, 0);
      }
      return 0;
    case WM_SETFOCUS: {
      HWND to = p.lastFocus && IsWindow(p.lastFocus) ? p.lastFocus : child(window, kFPTables);
      if (to) SetFocus(to);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_F5) fillTableList(window, 1);
      break;
    case WM_HELP:
      rememberFocus(window);
      SendMessageA(AppGetDesktop(), WM_DOHELP, 0, kHelpContext);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kFPTables && code == CBN_SELENDOK) {
        fillFieldTree(window);
        return 0;
      }
      // A button's click has notification code 0; the other notices go on to the default handling.
      if (code != 0) break;
      rememberFocus(window);
      switch (id) {
        case kFPInfo: showInfo(window); return 0;
        case kFPBrowse: browse(window); return 0;
        case kFPAdd: add(window); return 0;
        case kFPCancel:
          // WM_CLOSE goes first, because its handler stores the placement before the default
          // handling destroys the window.
          SendMessageA(window, WM_CLOSE, 0, 0);
          if (IsWindow(window)) DestroyWindow(window);
          return 0;
        case kFPHelp: SendMessageA(AppGetDesktop(), WM_DOHELP, 0, kHelpContext); return 0;
      }
      break;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->idFrom != UINT_PTR(kFPFields)) break;
      switch (header->code) {
        case NM_SETFOCUS:
        case NM_CLICK: p.fieldChosen = 1; return 0;
        case TVN_KEYDOWN:
          p.fieldChosen = 1;
          // Space in the field list works as the Add button. fieldChosen is set just above, as
          // add() does nothing without it.
          if (reinterpret_cast<const NMTVKEYDOWN*>(lParam)->wVKey == VK_SPACE)
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(kFPAdd, 0), reinterpret_cast<LPARAM>(child(window, kFPAdd)));
          return 0;
        case TVN_SELCHANGED: rememberChoice(window); return 0;
        case TVN_BEGINDRAG:
        case TVN_BEGINRDRAG: {
          if (p.drag) return 0;
          const auto* tv = reinterpret_cast<const NMTREEVIEWA*>(lParam);
          const std::string table = std::string(p.folder) + chosenTable(window);
          // The item comes from the notice rather than from the remembered choice, since the item
          // dragged need not be the one selected.
          p.drag = beginDrag(window, table, treeText(child(window, kFPFields), tv->itemNew.hItem));
          return 0;
        }
      }
      break;
    }
    case WM_MOUSEMOVE:
      if (p.drag && GetCapture() == window) {
        // With the mouse captured, positions left of or above the palette are negative, so each
        // half is read as a signed short: 0xFFF6 is -10, not 65526.
        POINT at = {short(LOWORD(lParam)), short(HIWORD(lParam))};
        ClientToScreen(window, &at);
        dragMove(p.drag, at);
      }
      return 0;
    case WM_LBUTTONUP:
      if (p.drag && GetCapture() == window) {
        POINT at = {short(LOWORD(lParam)), short(HIWORD(lParam))};
        ClientToScreen(window, &at);
        dropAt(p.drag, at);
      }
      return 0;
    case kDeleteDrag:
      deleteDrag(p.drag);
      p.drag = nullptr;
      return 0;
    // The break matters: DefWindowProcA then destroys the window, which must still exist while its
    // rectangle is read.
    case WM_CLOSE: writePlacement(window); break;
    case WM_DESTROY:
      // A palette may be destroyed in the middle of a drag; deleteDrag accepts null when there is
      // none.
      deleteDrag(p.drag);
      p.drag = nullptr;
      p.window = nullptr;
      p.lastFocus = nullptr;
      // Comes after window is cleared, since FPadjustMenu asks FPisActive, which looks at that
      // pointer.
      FPadjustMenu();
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace lrfieldpal

// The tables in a folder or alias, their paths stripped. Empty when there is no application info
// or no folder.
std::vector<std::string> FPtableNames(const char* folder) {
  using namespace lrfieldpal;
  std::vector<std::string> names;
  if (!AppGetInfo() || !folder) return names;
  PathSpec spec{};
  spec.kind = 1;
  FPsplitFolder(folder, spec.alias, spec.directory);
  // The alias decides the file pattern when the folder names one; otherwise the directory does.
  VNMfileObjDBextension(sessionOf(), spec.alias[0] ? spec.alias : spec.directory, 1, spec.pattern);
  VNMenumFiles(AppGetDesktop(), addTableName, reinterpret_cast<LONG_PTR>(&names), &spec);
  return names;
}

void FPregister() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = lrfieldpal::paletteProc;
  wc.cbWndExtra = 4;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = lrfieldpal::kClassName;
  // A failed registration leaves the flag false, so the next call tries again.
  registered = RegisterClassA(&wc) != 0;
}

void FPactivate() {
  using namespace lrfieldpal;
  HWND desktop = AppGetDesktop();
  if (!AppGetInfo() || !desktop) return;
  FPregister();
  const LONG units = GetDialogBaseUnits();
  const int ux = LOWORD(units), uy = HIWORD(units);
  RECT frame = {};
  GetWindowRect(desktop, &frame);
  // The default place is near the desktop's upper right corner. With base units of 8 by 16 it is
  // 360 by 250 pixels, 30 from the right edge and 30 below the top; on a desktop ending at 1024
  // its left is 634.
  int place[4] = {0, 0, ux * 45, uy * 125 / 8};
  place[0] = frame.right - place[2] - ux * 15 / 4;
  place[1] = frame.top + uy * 15 / 8;
  // Overwrites just the numbers that were stored and are in range, so the defaults must be set
  // before it.
  readPlacement(place);
  HWND window = CreateWindowExA(0, kClassName, text(kTitle).c_str(),
                                WS_POPUPWINDOW | WS_VISIBLE | WS_CLIPCHILDREN | WS_DLGFRAME, place[0], place[1],
                                place[2], place[3], desktop, nullptr, GetModuleHandleA(nullptr), nullptr);
  palette().window = window;
  FPadjustMenu();
}

void FPkill() {
  // Closed by WM_CLOSE rather than destroyed directly, so that the placement is written.
  if (HWND w = lrfieldpal::palette().window) SendMessageA(w, WM_CLOSE, 0, 0);
}

bool FPisActive() { return AppGetInfo() && lrfieldpal::palette().window; }

HWND FPwindow() { return lrfieldpal::palette().window; }

void FPadjustMenu() {
  HWND desktop = AppGetDesktop();
  if (desktop && GetMenu(desktop)) SetMenuFlag(DESKCMD_FIELD_PALETTE, FPisActive() ? 8 : 0);
}

void FPresynch() {
  if (HWND w = lrfieldpal::palette().window) lrfieldpal::fillTableList(w, 1);
}

void FPsetFolder(const char* folder) {
  // A null folder becomes an empty one, and a longer text is cut to the 256 characters the buffer
  // holds.
  std::snprintf(lrfieldpal::palette().folder, sizeof lrfieldpal::palette().folder, "%s", folder ? folder : "");
}

const char* FPfolder() { return lrfieldpal::palette().folder; }

// The caller's buffers must hold 32 characters for the alias and 260 for the path. ":WORK:sub"
// gives "WORK" and "sub", ":WORK:" gives "WORK" and an empty path, and a folder that does not
// start with a colon is all path.
void FPsplitFolder(const char* folder, char* alias, char* path) {
  alias[0] = path[0] = 0;
  if (!folder) return;
  if (folder[0] != ':') {
    std::snprintf(path, 260, "%s", folder);
    return;
  }
  // ":ALIAS:path"; a folder with no second colon names neither alias nor path.
  const char* second = std::strchr(folder + 1, ':');
  if (!second) return;
  const size_t length = size_t(second - folder - 1);
  // An alias of 32 characters or more would not fit with its null; it is left empty, while the
  // path is still filled in.
  if (length < 32) {
    std::memcpy(alias, folder + 1, length);
    alias[length] = 0;
  }
  std::snprintf(path, 260, "%s", second + 1);
}

// Changes the folder in place: for a server alias a closing backslash is dropped, so ":NAME:\"
// becomes ":NAME:". Other folders keep it, since table names are appended to the folder directly.
void FPtakeBrowsedFolder(VNMSession* session, char* folder) {
  const size_t n = std::strlen(folder);
  if (n == 0 || folder[n - 1] != '\\') return;
  char alias[32] = {}, path[260] = {};
  FPsplitFolder(folder, alias, path);
  if (alias[0] && VNMisDBserver(session, alias)) folder[n - 1] = 0;
}

// Makes a labeled field in the document of a design window, bound to table and field, and returns
// it. The point is in screen pixels, and owner is the parent of the message boxes. Null means that
// nothing was placed.
UIObject* FPplaceField(HWND designWindow, POINT screen, const char* table, const char* field, HWND owner) {
  using namespace lrfieldpal;
  UIManager* document = DSGNgetFormMgr(designWindow);
  if (!document || !table || !field) return nullptr;
  // A table that is not yet in the data model is added only if the user agrees; any other answer
  // places nothing.
  if (!FMtableFromName(document, table, 1)) {
    if (MessageBoxA(owner, text(kNotInModel).c_str(), text(kWarning).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
      return nullptr;
    auto* form = static_cast<FormDocument*>(document);
    auto* session = form->session ? static_cast<VNMSession*>(form->session) : sessionOf();
    TableLink* link = FMcreateTableLink(session, table);
    if (!link || KELaddTableLink(document, nullptr, link) != 0) {
      // A link that the document did not take is still owned here and is destroyed; after success
      // it is left to the document.
      if (link) FMdestroyTableLink(link);
      MessageBoxA(owner, text(kCannotAdd).c_str(), text(kWarning).c_str(), MB_OK | MB_ICONERROR);
      return nullptr;
    }
    FMopenAllTables(document);
    FMsetModified(document, 1);  // the data model changed
  }
  UIObject* o = FMcreateObjectOfClass(document, FMclassByName("Field"));
  if (!o) return nullptr;
  POINT client = screen;
  // Measured from the engine window when there is one, since the design window's own client area
  // also holds the rulers and the format bar.
  ScreenToClient(document->window ? document->window : designWindow, &client);
  const LongPoint pixels = {client.x, client.y};
  LongPoint at = {};
  UIM_def_pix2Pos(document, &at, &pixels, 1);
  o->left = at.x;
  o->top = at.y;
  o->width = kPlacedWidth;
  o->height = kPlacedHeight;
  UICinsertChild(document, o, 1, nullptr, 1);
  UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, kPRidTableName, const_cast<char*>(table));
  UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, kPRidFieldName, const_cast<char*>(field));
  auto* formField = static_cast<FormField*>(o);
  FFsetDisplayType(formField, kFDLabeled);
  // Sized to its label and edit region with equal margins.
  std::int32_t left = 30000, top = 30000, right = 0, bottom = 0;
  bool any = false;
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) {
    any = true;
    // The smallest left and top are the margins before the children, and the same amounts are
    // added after the farthest edges. Children from 45 to 2400 give a width of 2445.
    left = std::min(left, c->left);
    top = std::min(top, c->top);
    right = std::max(right, c->left + c->width);
    bottom = std::max(bottom, c->top + c->height);
  }
  // Without children the starting values would give a field 30000 wide and high, so the first size
  // is kept.
  if (any) {
    o->width = right + left;
    o->height = bottom + top;
  }
  FMautoEmbedSelf(o, 2, nullptr);
  // A placed field changes the design: it is saved when the design is closed; undo takes it out.
  FMsetModified(document, 1);
  // Recorded once the field stands in its container with its final size, as recordPlaced expects
  // objects that are already placed.
  layoutrt::lrdesignundo::recordPlaced(document, {o});
  FOBselectAll(document, 0, 0);
  FOBSelect(o, 3);
  return o;
}
