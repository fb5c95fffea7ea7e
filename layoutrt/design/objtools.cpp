// The object toolbars of design mode: the "Object" group of the desk bar with the form tools and
// the registered native-control and ActiveX tools, the "Align" toolbar, the tools' insert
// commands in the desktop's fourth menu, and the "Object Toolbar" property page.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/bitmap.h"
#include "coresvc/biostream.h"
#include "coresvc/deskbar.h"
#include "coresvc/resload.h"
#include "deskproto/messages.h"
#include "internal.h"
#include "layoutrt/objtools.h"
#include "treetext.h"
#include "win32/registry.h"

namespace lrobjtools {

// Each subkey is one tool. RemoveObjectTool finds a subkey by the tool's id written in decimal.
constexpr char kObjectsKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Toolbars\\Objects";
constexpr UINT kObjectName = 7159, kFormName = 7163, kActiveXName = 7162, kAlignName = 7127, kVcrName = 7603,
               kWebServerName = 7604;
constexpr UINT kVcrCommand = 7247, kWebServerCommand = 7248, kListBoxCommand = 7242;
constexpr UINT kRefreshToolbars = 7014, kDesktopHelp = WM_DOHELP, kToolbarNotice = WM_SCRIPTTOOLBAR;
// The "Object" group is added with kGroupBars, and the toolbars inside it with kPageBars and the
// group as their parent.
constexpr DWORD kPageBars = 0x80, kGroupBars = 0x20;
constexpr DWORD kActiveXItemFlags = 0x18402, kNativeItemFlags = 0x12002;
constexpr int kTreeControl = 100, kRemoveButton = 103, kPageDialog = 7070, kPageHelp = 71;
// The window property under which ObjectToolPageProc keeps its data from WM_INITDIALOG to
// WM_DESTROY.
constexpr char kPageProperty[] = "pOBP";

// The native controls that a tool may stand for.
struct NativeTool {
  const char* controlClass;
  DWORD button;
  // Also the caption in the property page's tree. The status text is the string six ids further
  // on.
  DWORD tooltip;
  // The command of the menu item; the toolbar button uses the id from the tool's key instead.
  UINT command;
  const char* caption;
};
constexpr NativeTool kNativeTools[] = {
    {"msctls_progress32", 28603, 28941, 7245, "Progress B&ar"}, {"listbox", 28601, 28942, 7242, "List Bo&x"},
    {"combobox", 28602, 28943, 7243, "&Combo Box"},             {"spinbox", 28607, 28944, 7244, "Sp&in Box"},
    {"msctls_trackbar32", 28608, 28945, 7246, "Trac&kBar"},
};

// Ignores case, as the class is text from the registry. A native tool with an unknown class gives
// null, and callers then leave it out.
const NativeTool* nativeTool(const char* controlClass) {
  for (const NativeTool& t : kNativeTools)
    if (lstrcmpiA(t.controlClass, controlClass) == 0) return &t;
  return nullptr;
}

// One registered tool as its key gives it.
struct ToolEntry {
  // The sizes of this field and the next go with the widths in readTool's scan format, which leave
  // one byte for the terminator.
  char controlClass[260] = {};
  char kind[16] = {};
  int id = 0;
  // Empty when the tool names no toolbar of its own; it then belongs to the ActiveX toolbar.
  char bar[20] = {};
  bool native = false;
};

// Reads a tool's key: false when it has no default value of the form "class kind id".
bool readTool(HKEY tool, ToolEntry& e) {
  char text[260] = {};
  LONG size = sizeof text;
  if (RegQueryValueA(tool, nullptr, text, &size) != ERROR_SUCCESS) return false;
  // Registry text need not end in a terminator, so one is forced here, and likewise for the
  // toolbar name below.
  text[sizeof text - 1] = 0;
  // The parts are split at white space and all three are required: "combobox nwc 120" gives a
  // native tool with id 120. A kind other than "nwc" is treated as an ActiveX control.
  if (std::sscanf(text, "%259s %15s %d", e.controlClass, e.kind, &e.id) != 3) return false;
  e.native = lstrcmpiA(e.kind, "nwc") == 0;
  // A toolbar name that is missing, too long for the field or not a string does not reject the
  // tool; it only leaves the name empty.
  DWORD type = 0, length = sizeof e.bar - 1;
  if (RegQueryValueExA(tool, "bar", nullptr, &type, reinterpret_cast<BYTE*>(e.bar), &length) != ERROR_SUCCESS ||
      type != REG_SZ)
    e.bar[0] = 0;
  e.bar[sizeof e.bar - 1] = 0;
  return true;
}

// Runs `each`(tool key, entry) over the registered tools in their key order; false when the
// tools' key is missing.
template <typename Each>
bool forEachTool(REGSAM access, Each each) {
  // Subkeys are visited by index, so `each` must not add or delete tools during the walk. The
  // tool's handle is closed as soon as `each` returns.
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kObjectsKey, 0, access, &key) != ERROR_SUCCESS) return false;
  char name[260];
  for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    HKEY tool = nullptr;
    // A subkey that cannot be opened or read as a tool is passed over, and the walk goes on.
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &tool) != ERROR_SUCCESS) continue;
    ToolEntry e;
    if (readTool(tool, e)) each(tool, e);
    RegCloseKey(tool);
  }
  RegCloseKey(key);
  return true;
}

std::string loadString(UINT id) {
  // The zeroed buffer gives an empty string when nothing is loaded.
  char text[260] = {};
  APloadStringA(nullptr, id, text, sizeof text - 1);
  return text;
}

// The names that toolbars of registered tools were given ids for in this process.
struct NamedBar {
  std::string name;
  LONG id;
};
// Entries are added by ObjectToolbarId and stay when the toolbars are removed, so a name gets the
// same id when they are built again.
std::vector<NamedBar>& namedBars() {
  static std::vector<NamedBar> bars;
  return bars;
}

struct IdSearch {
  LONG id;
  const char* name;
  bool taken;
};

BOOL CALLBACK idTaken(ToolbarInfo* info, LPARAM user) {
  auto* s = reinterpret_cast<IdSearch*>(user);
  // An id held by a toolbar of the same name is not a conflict; only another name makes it taken.
  if (static_cast<LONG>(info->id) == s->id && lstrcmpiA(info->name, s->name) != 0) s->taken = true;
  return s->taken;
}

HWND designWindowOf(UIManager* document) {
  FormMgr* f = document ? FMrecord(document) : nullptr;
  // The stored frame may outlive its window, so it is checked before anything is posted to it.
  return f && f->frame && IsWindow(f->frame) ? f->frame : nullptr;
}

HTREEITEM nextRoot(HWND tree, HTREEITEM item) {
  // A null item starts at the first root, so a loop can begin with null and feed each result back
  // in.
  return TreeView_GetNextItem(tree, item, item ? TVGN_NEXT : TVGN_ROOT);
}

std::string itemText(HWND tree, HTREEITEM item) { return layoutrt::TreeItemText(tree, item); }

LPARAM itemData(HWND tree, HTREEITEM item) {
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  // Answers 0 both when the item cannot be read and for a toolbar's root, so callers can take 0 as
  // "no tool".
  return SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)) ? tv.lParam : 0;
}

HTREEITEM insertItem(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text, LPARAM data) {
  TVINSERTSTRUCTA is = {};
  is.hParent = parent;
  is.hInsertAfter = after;
  is.item.mask = TVIF_TEXT | TVIF_PARAM;
  is.item.pszText = const_cast<char*>(text);
  is.item.lParam = data;
  return TreeView_InsertItem(tree, &is);
}

}  // namespace lrobjtools


int ShowDeskToolbar(DeskBar* bar, LONG id, int on) {
  using namespace lrobjtools;
  if (!bar) return 0;
  // Code 5 reads the toolbar's flag word and code 3 writes it back. Reading first keeps the other
  // flags as they were.
  DWORD word = static_cast<DWORD>(SetToolbarMsg(bar, id, 5, 0, 0));
  if (on)
    word &= ~DWORD(TBF_HIDDEN);
  else
    word |= TBF_HIDDEN;
  SetToolbarMsg(bar, id, 3, static_cast<LPARAM>(word), 0);
  return 1;
}

int CreateAlignToolbar(HWND window, DeskBar* bar, DWORD flags) {
  using namespace lrobjtools;
  // The toolbar has to exist before its content can be set by id.
  if (!AddToolbar(bar, kAlignBar, loadString(kAlignName).c_str(), flags, 0, nullptr)) return 0;
  return SetToolbarWithId(bar, kAlignBar, kAlignBar, nullptr, window, FALSE);
}

int CreateObjectToolbars(HWND window, DeskBar* bar, DWORD flags) {
  using namespace lrobjtools;
  if (!bar) return 0;
  const std::string object = loadString(kObjectName);
  LONG existing = 0;
  // A toolbar with the group's name means that the set is already built. Answering 1 here keeps a
  // second call from adding the tools twice.
  if (GetToolbarId(bar, object.c_str(), &existing)) return 1;
  // The group comes first because the other toolbars name it as their parent.
  if (!AddToolbar(bar, kObjectGroupBar, object.c_str(), flags | kGroupBars, -1, nullptr)) return 0;
  if (!AddToolbar(bar, kFormToolsBar, loadString(kFormName).c_str(), kPageBars, kObjectGroupBar, nullptr) ||
      !AddToolbar(bar, kActiveXBar, loadString(kActiveXName).c_str(), kPageBars, kObjectGroupBar, nullptr)) {
    // Takes back what was added, so a failed call leaves no group that the name test above would
    // mistake for a finished set.
    RemoveToolbar(bar, kFormToolsBar);
    RemoveToolbar(bar, kObjectGroupBar);
    return 0;
  }
  ToolbarItemDef** list = nullptr;
  // The form tools are optional: when no definition loads, the toolbar stays empty and the
  // registered tools are still read.
  if (LoadToolBar(GetResourceInst(), kFormToolsBar, window, &list) > 0 && list) {
    SetToolbarMsg(bar, kFormToolsBar, 1, reinterpret_cast<LPARAM>(list), 0);
  }
  FreeToolbarDefinition(list);
  // The answer depends on the tools' key: it is 0 when that cannot be opened, although the
  // toolbars remain.
  return LoadObjectTools(bar, window);
}

void RemoveObjectToolbars(DeskBar* bar) {
  using namespace lrobjtools;
  if (!bar) return;
  for (const NamedBar& b : namedBars()) {
    LONG id = 0;
    // A name is removed only while the toolbar holding it has the id given out here, so a toolbar
    // of the same name made elsewhere is left alone.
    if (GetToolbarId(bar, b.name.c_str(), &id) && id == b.id) RemoveToolbar(bar, id);
  }
  // The toolbars inside the group go before the group itself.
  RemoveToolbar(bar, kActiveXBar);
  RemoveToolbar(bar, kFormToolsBar);
  RemoveToolbar(bar, kObjectGroupBar);
}

int LoadObjectTools(DeskBar* bar, HWND window) {
  using namespace lrobjtools;
  return forEachTool(KEY_ALL_ACCESS, [&](HKEY tool, const ToolEntry& e) {
    ToolbarItemDef item = {};
    item.commandId = static_cast<DWORD>(e.id);
    item.module = GetResourceInst();
    item.target = window;
    // Declared outside the branch because the item may point into it until AddToolToBar has
    // returned.
    char display[260] = {};
    if (e.native) {
      const NativeTool* n = nativeTool(e.controlClass);
      if (!n) return;
      item.style = kNativeItemFlags;
      // For native tools these fields hold resource ids; tooltip 28941, for example, goes with
      // status text 28947.
      item.image = n->button;
      item.tooltipText = n->tooltip;
      item.statusText = n->tooltip + 6;
    } else {
      if (HBITMAP image = ReadToolBitmap(tool)) {
        // The image list takes a copy; the bitmap goes either way.
        if (!AddButtonImageInList(bar, image, item.commandId)) DeleteObject(image);
      }
      GetControlDisplayName(e.controlClass, display);
      item.style = kActiveXItemFlags;
      // Here the same two fields carry pointers to the display name instead of string ids, and the
      // item's style differs accordingly.
      item.tooltipText = reinterpret_cast<ULONG_PTR>(display);
      item.statusText = reinterpret_cast<ULONG_PTR>(display);
    }
    AddToolToBar(bar, e.bar, &item);
  }) ? 1 : 0;
}

// Answers a bitmap that the caller owns, or null when the value is missing, not binary or not
// readable as a picture.
HBITMAP ReadToolBitmap(HKEY toolKey) {
  using namespace lrobjtools;
  // The length of the longest value under the key, whichever it is, so a block of this size is
  // large enough for "Bmp".
  DWORD longest = 0;
  if (RegQueryInfoKeyA(toolKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest,
                       nullptr, nullptr) != ERROR_SUCCESS ||
      longest == 0)
    return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, longest);
  if (!block) return nullptr;
  HBITMAP result = nullptr;
  DWORD type = 0, size = longest;
  void* bytes = GlobalLock(block);
  const bool read = bytes && RegQueryValueExA(toolKey, "Bmp", nullptr, &type, static_cast<BYTE*>(bytes), &size) ==
                                 ERROR_SUCCESS;
  // The lock is needed only while the registry fills the block; the stream is given the handle.
  if (bytes) GlobalUnlock(block);
  if (read && type == REG_BINARY) {
    // The value is untrusted: it is read as any BMP file image from outside is.
    BIOMEMSOURCE source{block};
    BIOSTRUCT* stream = nullptr;
    if (bioOpen(0, &source, &stream, BIO_READ | BIO_SRC_MEMORY) == 0) {
      stream->sourceSize = static_cast<LONG>(size);  // the value's bytes, not the whole block
      BitmapRec picture;
      Bitmap_init(&picture);
      const int failed = Bitmap_readBmpBio(&picture, stream);
      bioClose(stream, nullptr);
      HPALETTE palette = nullptr;
      HDC screen = GetDC(nullptr);
      // The two calls report in opposite ways: Bitmap_readBmpBio answers 0 for success,
      // Bitmap_toDDB 0 for failure.
      if (failed == 0 && Bitmap_toDDB(&picture, &result, &palette, screen) == 0) result = nullptr;
      ReleaseDC(nullptr, screen);
      // The palette is not handed to the caller, so it is deleted here.
      if (palette) DeleteObject(palette);
      Bitmap_unbind(&picture);
    }
  }
  // Freed last, since the stream reads from this block until it is closed.
  GlobalFree(block);
  return result;
}

// The buffer must hold at least 260 bytes, because byte 259 is written at the end. It is an empty
// string whenever no name is found.
void GetControlDisplayName(const char* controlClass, char* buffer) {
  using namespace lrobjtools;
  buffer[0] = 0;
  if (!controlClass || !*controlClass) return;
  char path[300];
  // A class that begins with a brace is looked up under CLSID, and anything else as a program id
  // directly under the classes root.
  std::snprintf(path, sizeof path, controlClass[0] == '{' ? "CLSID\\%.255s" : "%.255s", controlClass);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  LONG size = 259;
  if (RegQueryValueA(key, nullptr, buffer, &size) != ERROR_SUCCESS) buffer[0] = 0;
  buffer[259] = 0;
  RegCloseKey(key);
}

LONG ObjectToolbarId(DeskBar* bar, const char* name) {
  using namespace lrobjtools;
  // Remembered names come first, then a toolbar that the desk bar already has; only a new name
  // gets an id made for it.
  for (const NamedBar& b : namedBars())
    if (lstrcmpiA(b.name.c_str(), name) == 0) return b.id;
  LONG id = 0;
  if (bar && GetToolbarId(bar, name, &id)) return id;
  id = 0;
  // The id starts as the sum of the name's characters: "AB" gives 65 + 66 = 131. "BA" gives the
  // same sum and, with 131 taken, moves on to 132. Characters above 127 count as negative, which
  // is why the sum can fall below 1.
  for (const char* c = name; *c; ++c) id += static_cast<signed char>(*c);
  // Ids below 1 are the desk bar's own toolbar; an id another name holds moves on to the next.
  if (id < 1) id = 1;
  for (;; ++id) {
    bool taken = false;
    // Remembered ids are checked apart from the desk bar's, since a remembered toolbar may not be
    // on the bar at the moment.
    for (const NamedBar& b : namedBars()) taken = taken || b.id == id;
    IdSearch search{id, name, false};
    if (bar) EnumToolbars(bar, idTaken, reinterpret_cast<LPARAM>(&search));
    if (!taken && !search.taken) break;
  }
  namedBars().push_back({name, id});
  return id;
}

BOOL AddToolToBar(DeskBar* bar, const char* barName, const ToolbarItemDef* item) {
  using namespace lrobjtools;
  // The ActiveX toolbar is the fallback for a tool without a toolbar name and for a named toolbar
  // that cannot be added.
  LONG target = kActiveXBar;
  if (barName && *barName) {
    const LONG id = ObjectToolbarId(bar, barName);
    if (AddToolbar(bar, id, barName, kPageBars, kObjectGroupBar, nullptr)) target = id;
  }
  return AddToolbarControl(bar, target, item);
}

int RemoveObjectTool(ObjectToolPageData* page, int toolId) {
  using namespace lrobjtools;
  // Tools up to kLastFixedTool cannot be removed.
  if (toolId <= kLastFixedTool) return 0;
  char name[16];
  std::snprintf(name, sizeof name, "%d", toolId);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kObjectsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  char barName[20] = {};
  HKEY tool = nullptr;
  // The toolbar's name has to be read before the key is deleted, as it is stored nowhere else that
  // this function looks.
  if (RegOpenKeyExA(key, name, 0, KEY_READ, &tool) == ERROR_SUCCESS) {
    ToolEntry e;
    if (readTool(tool, e)) std::memcpy(barName, e.bar, sizeof barName);
    RegCloseKey(tool);
  }
  // RegDeleteKeyA fails on a key that has subkeys of its own. Toolbars and menu are touched only
  // after the deletion has succeeded.
  const bool deleted = RegDeleteKeyA(key, name) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (!deleted) return 0;
  HWND desktop = AppGetDesktop();
  DeskBar* bar = DeskBarOfWindow(desktop);
  LONG object = 0;
  if (bar && GetToolbarId(bar, loadString(kObjectName).c_str(), &object)) {
    LONG barId = kActiveXBar;
    // Falls back to the ActiveX toolbar, just as AddToolToBar does when it places a tool.
    if (barName[0] && !GetToolbarId(bar, barName, &barId)) barId = kActiveXBar;
    ToolbarItemDef item = {};
    // The button to remove is described by its command id alone.
    item.commandId = static_cast<DWORD>(toolId);
    RemoveToolbarControl(bar, barId, &item, 2);
    // Tells the desktop the tool's menu command, which is its id plus the base that
    // AppendToolMenuItems uses.
    if (desktop) SendMessageA(desktop, kToolbarNotice, 14, toolId + kActiveXCommandBase);
    // A named toolbar holds only the registered tools that name it: with none left it goes.
    if (barId != kActiveXBar) {
      bool more = false;
      // The removed tool's key is already gone, so only the remaining tools are compared.
      forEachTool(KEY_READ, [&](HKEY, const ToolEntry& e) { more = more || lstrcmpiA(e.bar, barName) == 0; });
      if (!more) RemoveToolbar(bar, barId);
    }
  }
  if (bar) SetToolbarWithId(bar, 0, 7000, nullptr, nullptr, TRUE);
  RebuildToolMenu();
  // Posted rather than sent, so the design window handles it after this function has returned.
  if (HWND window = designWindowOf(page ? page->document : nullptr)) PostMessageA(window, kRefreshToolbars, 0, 0);
  return 1;
}

void AppendToolMenuItems(HMENU menuBar) {
  using namespace lrobjtools;
  // Index 3 is the fourth menu. Without a menu bar or that submenu nothing is added.
  HMENU menu = menuBar ? GetSubMenu(menuBar, 3) : nullptr;
  if (!menu) return;
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  const std::string vcr = loadString(kVcrName), webServer = loadString(kWebServerName);
  // Several registered tools may share a control; these flags give each native control, the VCR
  // control and the web server control one menu item at most.
  bool nativeShown[std::size(kNativeTools)] = {}, vcrShown = false, webShown = false, otherShown = false;
  forEachTool(KEY_READ, [&](HKEY, const ToolEntry& e) {
    if (e.native) {
      if (const NativeTool* n = nativeTool(e.controlClass)) {
        // The entry's distance from the start of the table is its index into the flags.
        bool& shown = nativeShown[n - kNativeTools];
        if (!shown) AppendMenuA(menu, MF_STRING, n->command, n->caption);
        shown = true;
      }
      return;
    }
    char display[260];
    GetControlDisplayName(e.controlClass, display);
    // A control whose name cannot be found in the registry gets no menu item.
    if (!display[0]) return;
    if (lstrcmpiA(display, vcr.c_str()) == 0) {
      if (!vcrShown) AppendMenuA(menu, MF_STRING, kVcrCommand, "&VCR Control");
      vcrShown = true;
    } else if (lstrcmpiA(display, webServer.c_str()) == 0) {
      if (!webShown) AppendMenuA(menu, MF_STRING, kWebServerCommand, "T&WS Control");
      webShown = true;
    } else {
      // The separator goes in just before the first of the other controls, so a menu without any
      // has no trailing bar.
      if (!otherShown) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      otherShown = true;
      // The base keeps the menu command apart from the bare tool id, and the same sum is used when
      // a removal is announced.
      AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(e.id + kActiveXCommandBase), display);
    }
  });
}

void RebuildToolMenu() {
  using namespace lrobjtools;
  HWND desktop = AppGetDesktop();
  HMENU menuBar = desktop ? GetMenu(desktop) : nullptr;
  HMENU menu = menuBar ? GetSubMenu(menuBar, 3) : nullptr;
  if (!menu) return;
  // The registered tools' items follow "List Box" and the separator before it.
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
    // The id is read before the item is deleted. Going from the last item upwards keeps the
    // positions still to be visited unchanged.
    const bool listBox = GetMenuItemID(menu, i) == kListBoxCommand;
    DeleteMenu(menu, i, MF_BYPOSITION);
    if (listBox) {
      // The separator is now at i - 1; AppendToolMenuItems starts with a new one, so leaving it
      // would show two.
      if (i > 0) DeleteMenu(menu, i - 1, MF_BYPOSITION);
      break;
    }
  }
  AppendToolMenuItems(menuBar);
}

HTREEITEM FillObjectToolTree(HWND tree) {
  using namespace lrobjtools;
  const std::string activeX = loadString(kActiveXName), vcr = loadString(kVcrName), web = loadString(kWebServerName);
  // The first root stands for the ActiveX toolbar and receives the tools that name no toolbar.
  // Roots carry 0 as their data and tools carry their id, which is how the page tells them apart.
  HTREEITEM first = insertItem(tree, TVI_ROOT, TVI_FIRST, activeX.c_str(), 0);
  forEachTool(KEY_READ, [&](HKEY, const ToolEntry& e) {
    std::string caption;
    if (e.native) {
      const NativeTool* n = nativeTool(e.controlClass);
      if (!n) return;
      caption = loadString(n->tooltip);
    } else if (lstrcmpiA(e.controlClass, "VCR.VcrCtrl.1") == 0) {
      caption = vcr;
    } else if (lstrcmpiA(e.controlClass, "Tolvo.WebServerCtrl.1") == 0) {
      caption = web;
    } else {
      char display[260];
      // The name may come back empty, and the tool is still listed, so that it can be removed.
      GetControlDisplayName(e.controlClass, display);
      caption = display;
    }
    HTREEITEM parent = first;
    if (e.bar[0]) {
      parent = nullptr;
      // The search begins after the first root, so only roots made for named toolbars are
      // compared. Tools that share a name, whatever its case, end up under one root.
      for (HTREEITEM r = nextRoot(tree, first); r; r = nextRoot(tree, r))
        if (lstrcmpiA(itemText(tree, r).c_str(), e.bar) == 0) {
          parent = r;
          break;
        }
      if (!parent) {
        parent = insertItem(tree, TVI_ROOT, TVI_LAST, e.bar, 0);
        TreeView_Expand(tree, parent, TVE_EXPAND);
      }
    }
    insertItem(tree, parent, TVI_LAST, caption.c_str(), static_cast<LPARAM>(e.id));
  });
  return first;
}

bool IsNewBarNameUnique(HWND tree, const char* text) {
  using namespace lrobjtools;
  // The tree passes null text when a label edit is cancelled, which counts as not acceptable.
  if (!text || !*text) return false;
  for (HTREEITEM r = nextRoot(tree, nullptr); r; r = nextRoot(tree, r))
    if (lstrcmpiA(itemText(tree, r).c_str(), text) == 0) return false;
  return true;
}

void InitObjectToolPage(PROPSHEETPAGEA* page, UIManager* document) {
  using namespace lrobjtools;
  std::memset(page, 0, sizeof *page);
  page->dwSize = 48;
  page->dwFlags = PSP_HASHELP;
  page->hInstance = GetResourceInst();
  page->pszTemplate = MAKEINTRESOURCEA(kPageDialog);
  page->pfnDlgProc = ObjectToolPageProc;
  // The document travels in the page's lParam, and WM_INITDIALOG picks it up from there.
  page->lParam = reinterpret_cast<LPARAM>(document);
}

INT_PTR CALLBACK ObjectToolPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace lrobjtools;
  // Null until WM_INITDIALOG has stored it, so messages that arrive earlier must not rely on it.
  auto* data = static_cast<ObjectToolPageData*>(GetPropA(dialog, kPageProperty));
  HWND tree = GetDlgItem(dialog, kTreeControl);
  switch (message) {
    case WM_INITDIALOG: {
      const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
      // The dialog owns this object through the window property, and WM_DESTROY deletes it.
      data = new ObjectToolPageData{sheetPage ? reinterpret_cast<UIManager*>(sheetPage->lParam) : nullptr, nullptr};
      SetPropA(dialog, kPageProperty, data);
      data->firstRoot = FillObjectToolTree(tree);
      TreeView_Expand(tree, data->firstRoot, TVE_EXPAND);
      // Nothing removable is selected yet; TVN_SELCHANGED enables the button later.
      EnableWindow(GetDlgItem(dialog, kRemoveButton), FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kRemoveButton && data) {
        HTREEITEM item = TreeView_GetSelection(tree);
        const LPARAM id = item ? itemData(tree, item) : 0;
        // The item leaves the tree only when the tool was really removed. A toolbar's root has id
        // 0 and is never passed on.
        if (id && RemoveObjectTool(data, static_cast<int>(id))) {
          // The parent must be fetched before the deletion, since the item's handle is invalid
          // afterwards.
          HTREEITEM parent = TreeView_GetNextItem(tree, item, TVGN_PARENT);
          TreeView_DeleteItem(tree, item);
          // A toolbar that has lost its last tool disappears from the tree as well.
          if (parent && !TreeView_GetNextItem(tree, parent, TVGN_CHILD)) TreeView_DeleteItem(tree, parent);
          // The first root may have been the one just deleted, so it is looked up again.
          data->firstRoot = nextRoot(tree, nullptr);
        }
        return TRUE;
      }
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      switch (header->code) {
        case TVN_SELCHANGED: {
          const auto* tv = reinterpret_cast<const NMTREEVIEWA*>(lParam);
          // Roots carry 0, so selecting a toolbar disables the button, as selecting a fixed tool
          // does.
          EnableWindow(GetDlgItem(dialog, kRemoveButton), static_cast<DWORD>(tv->itemNew.lParam) > kLastFixedTool);
          return TRUE;
        }
        case TVN_BEGINLABELEDIT: {
          const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(lParam);
          // Only an item labelled "New Bar" may be renamed. A result of TRUE cancels the edit for
          // the others.
          const bool newBar = info->item.pszText && lstrcmpiA(info->item.pszText, "New Bar") == 0;
          if (newBar)
            if (HWND edit = TreeView_GetEditControl(tree)) SendMessageA(edit, EM_LIMITTEXT, 20, 0);
          // A dialog procedure's return value says only that the message was handled; the answer
          // to the notification goes through DWLP_MSGRESULT.
          SetWindowLongPtrA(dialog, DWLP_MSGRESULT, newBar ? FALSE : TRUE);
          return TRUE;
        }
        case TVN_ENDLABELEDIT: {
          const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(lParam);
          const bool take = IsNewBarNameUnique(tree, info->item.pszText);
          if (take) TreeView_SelectItem(tree, info->item.hItem);
          // TRUE lets the tree keep the new label, and FALSE brings back the old one.
          SetWindowLongPtrA(dialog, DWLP_MSGRESULT, take ? TRUE : FALSE);
          return TRUE;
        }
        case PSN_APPLY: {
          HWND edit = TreeView_GetEditControl(tree);
          // Applying while a label is being edited ends the edit, keeping its text subject to
          // TVN_ENDLABELEDIT, and holds the sheet on this page. The next attempt finds no edit
          // control and goes through.
          if (edit && GetFocus() == edit) {
            TreeView_EndEditLabelNow(tree, FALSE);
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
          } else {
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, PSNRET_NOERROR);
          }
          return TRUE;
        }
        case PSN_SETACTIVE: SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0); return TRUE;
        case PSN_HELP:
          if (HWND desktop = AppGetDesktop()) SendMessageA(desktop, kDesktopHelp, 0, kPageHelp);
          return TRUE;
      }
      break;
    }
    case WM_HELP:
      if (HWND desktop = AppGetDesktop()) SendMessageA(desktop, kDesktopHelp, 0, kPageHelp);
      return TRUE;
    case WM_DESTROY:
      // Deleting null is harmless, so this also holds when the page was never initialised.
      delete data;
      RemovePropA(dialog, kPageProperty);
      break;
  }
  return FALSE;
}
