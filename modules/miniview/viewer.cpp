// The Project Viewer window: the directory box, the object-type rows, the custom filter box and
// the object list; listing, selection, type-ahead, and what goes back to the desktop.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/forms.h"
#include "coresvc/closedlg.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsdrag.h"
#include "coresvc/fsselect.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "maker/menuflags.h"
#include "win32/module.h"
#include "win32/shellapi.h"
#include "miniview/miniview.h"
#include "viewer.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"

namespace miniviewer {

// Runs one MDI child window on a single Context, stored in the window's extra bytes. CreateViewer
// registers the classes and passes start options through gCreateValue; FrameProc then has Create
// build the Context, and Destroy saves the settings and frees it. The child window procedures find
// the Context through their parent and turn keys and clicks into calls such as SelectRow,
// SelectItem or ChangeWorkDir. Changes of rows, filter, directory or files end in ListObjects,
// which rebuilds the items and carries the selection over by name. Messages sent to the desktop
// may close the viewer, so code that goes on afterwards looks the Context up again.
constexpr char kFrameClass[] = "TVProjectViewerForm";  // the name the close checks know
constexpr char kTypesClass[] = "VrViewerTypes";
constexpr char kObjectsClass[] = "VrViewerObjects";
constexpr char kSection[] = "ProjectViewer";
constexpr UINT kMsgItemSel = WM_ITEMSEL;
constexpr UINT kMsgMenuCommand = WM_DESKMENUCOMMAND;
constexpr UINT kMsgToolButton = WM_TOOLBUTTON;  // WM_TOOLBUTTON of the desktop
constexpr UINT kMsgSetWorkDir = WM_SETWORKDIR, kMsgWorkChanged = WM_WORKCHG, kMsgSetPrivDir = WM_SETPRIVDIR, kMsgPrivChanged = WM_PRIVCHG;
constexpr int kRowCodes[VIEWER_ROWS] = {0, 3, 4, 6};
// The first entry is null because the Custom row takes its patterns from the filter box;
// ListObjects picks the source by row, so the null is not turned into a string.
const char* const kRowPatterns[VIEWER_ROWS] = {nullptr, "*.fsl;*.fdl", "*.rsl;*.rdl", "*.ssl;*.sdl"};

// One line of the object list. ListObjects replaces the items on each listing, so an index or
// pointer into them does not outlive a relist; what must survive is carried over by name.
struct Item {
  std::string name;
  bool selected = false;
  int icon = 0;  // the cell of the kinds' picture
};

// The documents' kinds by extension (resource texts 11015-11034 in this order) and their cells of
// the kinds' picture; any other extension has cell 0.
constexpr int kExtensionIcons[20] = {1, 1, 2, 11, 3, 4, 12, 5, 13, 6, 6, 7, 8, 9, 9, 9, 9, 9, 9, 10};

// The state of one viewer window. Create allocates it and stores it in the frame's window slot,
// Destroy clears the slot and deletes it. It owns the two fonts and the three bitmaps; the child
// windows go with the frame.
struct Context {
  HWND desktop = nullptr, viewer = nullptr, dirBox = nullptr, types = nullptr, objects = nullptr, filter = nullptr;
  // The pane that was last given the focus. FrameProc passes the focus on to it when the frame
  // itself receives WM_SETFOCUS, so returning to the viewer resumes where the user was.
  HWND focusWindow = nullptr;
  HWND dirEdit = nullptr;  // the edit inside the directory box
  HWND browse = nullptr;   // the button beside it that runs the directory browser
  HBITMAP browseFace = nullptr;
  HBITMAP rowsPicture = nullptr, kindsPicture = nullptr;  // each cell a picture beside its mask
  std::vector<std::string> extensions;                   // the kinds' extensions, in icon-table order
  bool rows[VIEWER_ROWS] = {true, false, false, false};
  // The anchor is the fixed end of a Shift range and stays put while the range is extended;
  // currentRow is the row last clicked or reached, from which the arrow keys go on.
  int anchorRow = 0, currentRow = 0;
  // Chooses the source of the listing: the desktop's project catalogue when true, the files of the
  // working directory when false.
  bool referencesOnly = false;
  // Set by ChangeWorkDir after it changed the directory. The next work-directory message then
  // skips UpdateHistory, which has already run, and clears the flag.
  bool changeMadeHere = false;
  // True while ObjectMenu waits for the desktop. During that time WM_HELPKEY may choose its topic
  // from the kind of the selected objects.
  bool helpByItem = false;
  bool active = false;  // the viewer's menu is the desktop's
  int widest = 0, hpos = 0;  // the widest name in pixels; the horizontal scroll position
  bool pressed = false;       // a left press on the object list may start a drag
  int minWidth = 0, minHeight = 0;  // the smallest the frame may be made
  POINT pressedAt{};
  HFONT font = nullptr, bold = nullptr;
  // Sizes in pixels. Create replaces the values here with measurements of the chosen fonts and the
  // directory box; Layout, the painting and the hit tests share them, so a click lands on the row
  // that was drawn there.
  int labelHeight = 13, labelWidth = 150, rowHeight = 20, rowWidth = 80, boxHeight = 22, itemHeight = 16;
  std::vector<Item> items;
  // Indexes into items. Top is the first row drawn; focus and anchor are -1 when there is none.
  // ListObjects resets them on each listing and then finds them again by name.
  int top = 0, focus = -1, anchor = -1;
  // Items per step of the vertical scroll bar. Positions are divided by it when set and multiplied
  // by it when a thumb message comes back, so both sides must use the same value.
  int factor = 1;
  // The prefix typed so far, in upper case. A relist, a click on another item, cursor movement and
  // Tab clear it.
  std::string typeAhead;
  std::vector<std::string> history;  // slot 0: the working directory
};

// The halves of lParam are signed: while the mouse is captured, the pointer may be left of or
// above the window. 0xFFFE must read as -2, not as 65534.
int PointX(LPARAM lp) { return int(static_cast<short>(LOWORD(lp))); }
int PointY(LPARAM lp) { return int(static_cast<short>(HIWORD(lp))); }

// The module's own instance: owner of the viewer's classes and windows.
HINSTANCE Instance() { return vrplat::ModuleOfAddress(reinterpret_cast<const void*>(&Instance)); }

// Returns null for a null window, before Create has stored the Context and after Destroy has
// cleared the slot. Callers rely on this to tell whether a viewer still lives after a call that
// may have closed it.
Context* Of(HWND viewer) { return viewer ? reinterpret_cast<Context*>(GetWindowLongPtrA(viewer, 0)) : nullptr; }
Context* OfChild(HWND child) { return Of(GetParent(child)); }
// Carries the start options from CreateViewer to WM_CREATE, which runs inside the creation call.
// CreateViewer sets it just before and zeroes it just after.
LONG gCreateValue = 0;

// Loads a resource text and falls back to the given one when the resource is missing or empty, so
// that captions and setting names still have a value.
std::string Text(UINT id, const char* fallback) {
  char text[300] = "";
  if (APloadStringA(nullptr, id, text, sizeof text) > 0 && text[0]) return text;
  return fallback;
}

// Copies the setting into a string and releases the block that ReadDesktopSetting returned. A
// setting that does not exist and an empty one both come back as an empty string.
std::string Setting(HWND desktop, const char* key) {
  LPSTR v = coresvc::ReadDesktopSetting(desktop, kSection, key);
  std::string out = v ? v : "";
  if (v) fastfree(v);
  return out;
}

// Asks the desktop each time instead of keeping a copy, so the answer follows changes made
// elsewhere. Without a desktop window, or when the buffer is left unfilled, it is empty.
std::string WorkDir(HWND desktop) {
  char dir[MAX_PATH + 1] = "";
  if (desktop) SendMessageA(desktop, WM_GETPROP, DESKPROP_WORKDIR, reinterpret_cast<LPARAM>(dir));
  return dir;
}

// Removes blanks and tabs at both ends: "  a b " gives "a b". A string of blanks alone gives an
// empty string, which the first test catches before the subtraction is used.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A wildcard match without case ('*' any run, '?' one character).
bool Match(const char* pattern, const char* name) {
  // The end of the pattern matches just the end of the name, so "*.fsl" does not accept "A.FSLX".
  if (!*pattern) return !*name;
  // A star either stands for nothing, and the rest of the pattern is tried here, or takes one
  // character and is tried again. For "*.fsl" and "AB.FSL" it takes A and B, then the rest matches
  // from the dot.
  if (*pattern == '*') return Match(pattern + 1, name) || (*name && Match(pattern, name + 1));
  if (!*name) return false;
  // The cast to unsigned char is required: tolower is undefined for negative values, which
  // characters above 127 would give where char is signed.
  if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) != std::tolower(static_cast<unsigned char>(*name)))
    return false;
  return Match(pattern + 1, name + 1);
}
// A ';'-separated pattern list split once, "*.*" standing for every name.
std::vector<std::string> SplitPatterns(const std::string& patterns) {
  std::vector<std::string> out;
  size_t at = 0;
  // The bound includes the size, so an empty last part is visited and then dropped. For "a;" the
  // parts are "a" and "", and the next start, 3, ends the loop. An empty list yields no patterns
  // and therefore matches nothing.
  while (at <= patterns.size()) {
    size_t end = patterns.find(';', at);
    if (end == std::string::npos) end = patterns.size();
    std::string p = Trim(patterns.substr(at, end - at));
    // Taken literally, "*.*" would ask for a dot and miss a name such as README; as "*" it accepts
    // names without an extension too.
    if (p == "*.*") p = "*";
    if (!p.empty()) out.push_back(p);
    at = end + 1;
  }
  return out;
}
bool MatchAny(const std::vector<std::string>& patterns, const char* name) {
  // The name of a file without its folder or alias.
  const char* bare = name;
  // The name proper begins after the last backslash or colon, so ":WORK:ORDERS.FSL" is compared as
  // "ORDERS.FSL". Catalogue names can carry such a prefix.
  for (const char* p = name; *p; p++)
    if (*p == '\\' || *p == ':') bare = p + 1;
  for (const std::string& p : patterns)
    if (Match(p.c_str(), bare)) return true;
  return false;
}

// Gives the picture cell for a name's extension. The index found in c->extensions is used in
// kExtensionIcons as well, so the two tables must keep the same order.
int IconOf(const Context* c, const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t cut = name.find_last_of("\\:");
  // A dot that stands before the last separator belongs to a folder: in "C:\A.B\README" the name
  // itself has no extension and gets cell 0.
  if (dot == std::string::npos || (cut != std::string::npos && dot < cut)) return 0;
  // The table's extensions are kept in upper case: one case-folding of the name's suffices.
  std::string extension = name.substr(dot + 1);
  // An extension of more than 8 characters is given cell 0 without a search.
  if (extension.empty() || extension.size() > 8) return 0;
  CharUpperA(extension.data());
  for (size_t i = 0; i < c->extensions.size() && i < std::size(kExtensionIcons); i++)
    if (extension == c->extensions[i]) return kExtensionIcons[i];
  return 0;
}

// One cell of a picture with its mask: the mask merged in first (where the picture is), then the
// picture ANDed over it, so that what lies around the picture shows through.
void DrawCell(HDC dc, HBITMAP picture, int x, int y, int size, int pictureX, int maskX, int top) {
  if (!picture) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ was = SelectObject(memory, picture);
  // MERGEPAINT ORs the inverted mask into the target. Where the mask is black the target turns
  // white, and the AND that follows leaves the picture's own colour; where it is white the target
  // stays, so the picture must be white there as well. Swapping the two steps would lose the
  // picture.
  BitBlt(dc, x, y, size, size, memory, maskX, top, MERGEPAINT);
  BitBlt(dc, x, y, size, size, memory, pictureX, top, SRCAND);
  // The old bitmap goes back in before the memory context is deleted, since a bitmap can be
  // selected into just one context at a time and the picture is drawn again for the next row.
  SelectObject(memory, was);
  DeleteDC(memory);
}

// Returns the filter as it stands in the box, applied or not, and an empty string before the box
// exists.
std::string FilterText(Context* c) {
  char text[260] = "";
  if (c->filter) GetWindowTextA(c->filter, text, sizeof text);
  return text;
}

// Brings both scroll bars in line with the items, the top row and the widest name. Call it after
// changing one of these or the size of the list; it does not repaint the rows.
void UpdateScroll(Context* c) {
  // The list's own WM_SIZE can arrive while CreateWindowExA is still running, before Create has
  // stored the handle.
  if (!c->objects) return;
  RECT r{};
  GetClientRect(c->objects, &r);
  const int n = int(c->items.size());
  c->factor = ViewerScrollFactor(size_t(n));
  // With 100 items of 16 pixels the rows need 1600 pixels, so a client height of 400 needs the
  // bar. When it is not needed the range becomes 0 to 0, which hides the bar.
  const bool needed = n && r.bottom < n * c->itemHeight;
  SetScrollRange(c->objects, SB_VERT, 0, needed ? n / c->factor : 0, FALSE);
  SetScrollPos(c->objects, SB_VERT, c->top / c->factor, TRUE);
  // Across: on while the widest name passes the client width.
  const int across = c->widest > r.right ? c->widest - int(r.right) : 0;
  // A wider window or shorter names reduce the range; without this the rows would stay shifted
  // further left than the bar can show.
  c->hpos = std::min(c->hpos, across);
  SetScrollRange(c->objects, SB_HORZ, 0, across, FALSE);
  SetScrollPos(c->objects, SB_HORZ, c->hpos, TRUE);
}

void Status(Context* c, const char* text) {
  if (c->desktop) SendMessageA(c->desktop, WM_SETSTATUS, 0, reinterpret_cast<LPARAM>(text));
}

// The desktop's File, Tools, Window and Help menus with the viewer as their owner; the document
// commands among them are greyed while the viewer is active.
void InstallMenu(Context* c, bool activation) {
  struct {
    void* owner;
    HMENU menu;
  } change{c->viewer, static_cast<HMENU>(APloadMenu(nullptr, MAKEINTRESOURCEA(11001)))};
  // Without a menu resource nothing is sent, and the viewer is not marked active.
  if (!change.menu) return;
  static const UINT kGreyed[] = {DESKCMD_FILE_CLOSE,
                                 DESKCMD_FILE_SAVE,
                                 DESKCMD_FILE_SAVE_AS,
                                 DESKCMD_FILE_PUBLISH_HTML,
                                 DESKCMD_FILE_PRINT,
                                 DESKCMD_FILE_SEND,
                                 11011,
                                 DESKCMD_WINDOW_CASCADE,
                                 DESKCMD_WINDOW_TILE_HORIZONTAL,
                                 DESKCMD_WINDOW_TILE_VERTICAL,
                                 DESKCMD_WINDOW_ARRANGE_ICONS,
                                 DESKCMD_WINDOW_CLOSE_ALL};
  DWORD flags[std::size(kGreyed)];
  for (DWORD& f : flags) f = 2;
  // The earlier flag list is dropped before the new one is set, and both happen before the desktop
  // is told to change the menu, so the new menu comes up with these flags in place.
  CleanupMenuFlags();
  SetMenuFlagList(kGreyed, flags, int(std::size(kGreyed)));
  SendMessageA(c->desktop, WM_CHANGEMENU, 3, reinterpret_cast<LPARAM>(&change));
  // The status line is set up just when the viewer is being activated. A plain rebuild of the
  // menu, as FrameProc asks for with false, leaves the text there alone.
  if (activation) {
    const DWORD one = 1;
    SendMessageA(c->desktop, WM_STATUSFORMAT, 1, reinterpret_cast<LPARAM>(&one));
    SendMessageA(c->desktop, WM_SETSTATUS, 0, reinterpret_cast<LPARAM>(""));
  }
  // The flag also governs painting: both lists draw their focus rectangle just while it is set.
  c->active = true;
}

void WithdrawMenu(Context* c) {
  SendMessageA(c->desktop, WM_CHANGEMENU, 0x10000001, 0);
  c->active = false;
}

// After the menu changed on activation, minimising, maximising or restoring, the desktop learns
// which window is active and puts its toolbar back.
void TellDesktop(Context* c) {
  SendMessageA(c->desktop, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(c->viewer), 0);
  SendMessageA(c->desktop, WM_SETTOOLBAR, 0, 0);
}

// The horizontal scroll position kept within 0..widest - client width.
void ScrollAcross(Context* c, int to) {
  RECT r{};
  GetClientRect(c->objects, &r);
  const int range = std::max(0, c->widest - int(r.right));
  // Callers may pass a position outside the range. With a widest name of 500 and a client width of
  // 300 the range is 200, so End, which passes 500, stops at 200 and a step left of 0 stays at 0.
  to = std::max(0, std::min(range, to));
  if (to == c->hpos) return;
  c->hpos = to;
  SetScrollPos(c->objects, SB_HORZ, to, TRUE);
  InvalidateRect(c->objects, nullptr, TRUE);
}

}  // namespace miniviewer

using namespace miniviewer;

namespace miniviewer {

void ListObjects(Context* c) {
  // The names of the focus, anchor, top and selected items carry over.
  std::string focus = c->focus >= 0 && c->focus < int(c->items.size()) ? c->items[size_t(c->focus)].name : "";
  // The names are copied before the items are replaced, because indexes mean nothing in the new
  // listing. An item that has gone leaves focus or anchor at -1, and top at 0.
  std::string anchor = c->anchor >= 0 && c->anchor < int(c->items.size()) ? c->items[size_t(c->anchor)].name : "";
  std::string top = c->top < int(c->items.size()) ? c->items[size_t(c->top)].name : "";
  std::vector<std::string> selected;
  for (const Item& i : c->items)
    if (i.selected && selected.size() < 256) selected.push_back(i.name);
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  std::vector<std::string> reported;
  for (int row = 0; row < VIEWER_ROWS; row++) {
    if (!c->rows[row]) continue;
    // The patterns are split once per row and then applied to each name. The rows are worked
    // through one after another, so each adds its own matches to the same collection.
    const std::vector<std::string> patterns = SplitPatterns(row == VIEWER_CUSTOM ? FilterText(c) : kRowPatterns[row]);
    if (c->referencesOnly) {
      // The catalogue is walked by handing the entry just returned back to the desktop: 0 asks for
      // the first one, and a result of 0 ends the walk.
      for (LRESULT at = SendMessageA(c->desktop, WM_ENUMPROJCAT, 0, 0); at;
           at = SendMessageA(c->desktop, WM_ENUMPROJCAT, 0, at)) {
        const auto* item = reinterpret_cast<const ProjCatItem*>(at);
        if (MatchAny(patterns, item->name)) reported.push_back(item->name);
      }
    } else {
      const std::string dir = WorkDir(c->desktop);
      WIN32_FIND_DATAA found{};
      // With an empty directory the walk is skipped; otherwise the pattern would be "\*" and list
      // the root of the current drive.
      HANDLE walk = dir.empty() ? INVALID_HANDLE_VALUE : FindFirstFileA((dir + "\\*").c_str(), &found);
      if (walk != INVALID_HANDLE_VALUE) {
        do {
          if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
          if (MatchAny(patterns, found.cFileName)) reported.push_back(found.cFileName);
        } while (FindNextFileA(walk, &found));
        FindClose(walk);
      }
    }
  }
  // The collected names pass through ViewerSortListing as a whole, after the last row, so the
  // order does not depend on which row reported a name.
  std::vector<std::string> names = ViewerSortListing(std::move(reported));
  c->items.clear();
  c->items.reserve(names.size());
  c->top = 0;
  c->focus = c->anchor = -1;
  for (std::string& n : names) {
    Item item;
    item.name = std::move(n);
    item.icon = IconOf(c, item.name);
    for (const std::string& s : selected)
      if (s == item.name) item.selected = true;
    // The index is the size of the list before this item is appended, which is the place the item
    // is about to take.
    if (item.name == focus) c->focus = int(c->items.size());
    if (item.name == anchor) c->anchor = int(c->items.size());
    if (item.name == top) c->top = int(c->items.size());
    c->items.push_back(std::move(item));
  }
  // A relist abandons the typed prefix, since the next character would otherwise continue a search
  // in a list that has changed.
  c->typeAhead.clear();
  // The widest name in the list's font, with the icon and a margin.
  c->widest = 0;
  c->hpos = 0;
  if (c->objects && !c->items.empty()) {
    HDC dc = GetDC(c->objects);
    HGDIOBJ was = SelectObject(dc, c->font);
    // The characters' advances give each name's width at once; only the names near the widest
    // are measured whole, which also counts what the font adds to a run of characters.
    int advance[256] = {};
    // When the advances cannot be read, the sums stay useless and the test below lets each name be
    // measured in full.
    const bool advances = GetCharWidth32A(dc, 0, 255, advance) != 0;
    std::vector<int> sums;
    sums.reserve(c->items.size());
    int largest = 0;
    for (const Item& i : c->items) {
      int sum = 0;
      for (unsigned char ch : i.name) sum += advance[ch];
      sums.push_back(sum);
      largest = std::max(largest, sum);
    }
    int widest = 0;
    for (size_t k = 0; k < c->items.size(); k++) {
      // Names whose sum is more than 8 pixels below the largest are not measured. With sums of
      // 100, 95 and 60, the first two are measured and the third is skipped. This keeps long
      // listings quick, as the exact measurement is the costly step.
      if (advances && sums[k] + 8 < largest) continue;
      SIZE s{};
      const std::string& name = c->items[k].name;
      if (GetTextExtentPoint32A(dc, name.c_str(), int(name.size()), &s)) widest = std::max(widest, int(s.cx));
    }
    SelectObject(dc, was);
    ReleaseDC(c->objects, dc);
    c->widest = widest + 6 + 16;
  }
  UpdateScroll(c);
  if (c->objects) InvalidateRect(c->objects, nullptr, TRUE);
  SetCursor(old);
}

// The registration passes the window handle and not the Context pointer. A notification that
// arrives after the viewer has gone then finds no Context and does nothing, where a stored pointer
// would dangle.
void WINAPI Notified(HWND, WORD, WORD, LPCSTR, LONG_PTR user) {
  if (Context* c = Of(reinterpret_cast<HWND>(user))) ListObjects(c);
}

// Places the panes with a margin of 9 pixels. With a label of 13, a box of 22 and a client height
// of 320, the lists begin at 70 and are 241 high, so they end at 311, 9 above the bottom.
void Layout(Context* c) {
  RECT r{};
  GetClientRect(c->viewer, &r);
  const int W = r.right, H = r.bottom;
  const int pane = H - c->boxHeight - c->labelHeight - 44;
  const int listY = c->labelHeight + c->boxHeight + 35;
  // The 200 is the height of the combo box including its drop-down list; the closed box takes its
  // height from its font.
  if (c->dirBox) MoveWindow(c->dirBox, 9, c->labelHeight + 17, W - c->boxHeight - 22, 200, TRUE);
  if (c->browse) MoveWindow(c->browse, W - c->boxHeight - 9, c->labelHeight + 17, c->boxHeight, c->boxHeight, TRUE);
  if (c->types) MoveWindow(c->types, 9, listY, c->rowWidth, pane, TRUE);
  const bool filter = c->rows[VIEWER_CUSTOM];
  if (c->filter) {
    ShowWindow(c->filter, filter ? SW_SHOW : SW_HIDE);
    MoveWindow(c->filter, c->rowWidth + 19, listY, W - c->rowWidth - 28, c->boxHeight, TRUE);
  }
  if (c->objects) {
    // With the filter box shown, the object list starts lower by the box height plus 4 and is
    // shorter by the same amount, so its lower edge stays level with the type list.
    const int y = filter ? listY + c->boxHeight + 4 : listY;
    MoveWindow(c->objects, c->rowWidth + 19, y, W - c->rowWidth - 28, filter ? pane - c->boxHeight - 4 : pane, TRUE);
  }
  UpdateScroll(c);
}

// WM_TOOLBUTTON for a row's kind (Forms 1, Reports 4, Scripts 6); the Custom row has none.
void ToolButton(Context* c, int row, LPARAM how) {
  static const WPARAM kCodes[VIEWER_ROWS] = {0, 1, 4, 6};
  // Row 0 has no code of its own, so the test begins above it and nothing is sent for it.
  if (row > 0 && row < VIEWER_ROWS) SendMessageA(c->desktop, kMsgToolButton, kCodes[row], how);
}

// Row selection of the object-type list: single, toggle (Ctrl) or range (Shift).
void SelectRow(Context* c, int row, bool shift, bool ctrl) {
  const bool customBefore = c->rows[VIEWER_CUSTOM];
  if (shift) {
    for (bool& r : c->rows) r = false;
    // The range runs from the anchor to the row in either direction. With the anchor at 1, Shift
    // on row 3 selects 1 to 3, and a following Shift on row 0 selects 0 to 1, because the anchor
    // is not moved.
    for (int i = std::min(c->anchorRow, row); i <= std::max(c->anchorRow, row); i++) c->rows[i] = true;
    c->currentRow = row;
  } else {
    if (!ctrl)
      for (bool& r : c->rows) r = false;
    c->anchorRow = c->currentRow = row;
    // Without Ctrl the rows have just been cleared, so the toggle selects this one. With Ctrl it
    // may clear the last selected row, and the listing is then empty.
    c->rows[row] = !c->rows[row];
  }
  // The filter box appears or disappears with the Custom row, so the panes are laid out again when
  // that row changed and are left alone otherwise.
  if (customBefore != c->rows[VIEWER_CUSTOM]) Layout(c);
  if (c->types) InvalidateRect(c->types, nullptr, TRUE);
  ListObjects(c);
}

// Joins the selected names in list order with semicolons, as in "A.FSL;B.FSL". With nothing
// selected the result is empty.
std::string JoinedSelection(const Context* c) {
  std::string out;
  for (const Item& i : c->items)
    if (i.selected) out += (out.empty() ? "" : ";") + i.name;
  return out;
}

// The kind shared by the selected objects, for help: 1 forms, 2 reports, 3 scripts, 0 others.
int SelectedKind(const Context* c) {
  int kind = -1;
  for (const Item& i : c->items) {
    if (!i.selected) continue;
    // By the kind's picture: forms, reports and scripts (not their delivered forms).
    const int k = i.icon == 2 ? 1 : i.icon == 4 ? 2 : i.icon == 5 ? 3 : 0;
    // A second, different kind settles the answer at 0. A form together with a report gives 0,
    // while two forms give 1.
    if (kind >= 0 && kind != k) return 0;
    kind = k;
  }
  return kind < 0 ? 0 : kind;
}

// Tab and Shift+Tab between the panes: directory box, object-type list, custom filter box (when
// shown), object list.
void FocusTo(Context* c, HWND w) {
  if (!w) return;
  // The pane is recorded before the focus moves, so the frame already knows it if the focus change
  // leads back to the frame.
  c->focusWindow = w;
  SetFocus(w);
}
// Reads the box's own style bit. IsWindowVisible would also depend on the parents and report a
// hidden box while the frame itself is not shown.
bool FilterShown(const Context* c) { return c->filter && (GetWindowLongA(c->filter, GWL_STYLE) & WS_VISIBLE); }

void OpenSelected(Context* c) {
  HWND viewer = c->viewer;
  // File changes caused by opening documents would relist over and over; notifications stay off
  // during the loop and one listing follows at the end.
  FileSystemNotifyUnRegister(nullptr, Notified, reinterpret_cast<LONG_PTR>(viewer));
  // The names are copied first because messages handled during a send can relist and replace
  // c->items, which would break a loop running over it.
  std::vector<std::string> names;
  for (const Item& i : c->items)
    if (i.selected) names.push_back(i.name);
  for (const std::string& n : names) {
    SendMessageA(c->desktop, WM_DODEFAULT, 0, reinterpret_cast<LPARAM>(n.c_str()));
    // The window test covers a closed viewer, and the Context test a handle that now has another
    // one or none. In both cases c has been deleted and must not be touched, not even to register
    // again.
    if (!IsWindow(viewer) || Of(viewer) != c) return;  // the desktop closed the viewer meanwhile
  }
  FileSystemNotifyRegister(nullptr, Notified, reinterpret_cast<LONG_PTR>(viewer));
  ListObjects(c);
}

// The selected names as full paths in one file-drop block (null when none can be made).
HGLOBAL DropBlock(Context* c) {
  VNMSession* session = VNMgetSession(c->desktop);
  std::string list;
  for (const Item& i : c->items) {
    if (!i.selected) continue;
    char in[VNM_PATH_MAX + 2] = "", full[VNM_PATH_MAX + 2] = "";
    std::snprintf(in, sizeof in, "%s", i.name.c_str());
    // A name that cannot be expanded is left out, and so is each name when there is no session. If
    // nothing remains the function returns null and no drag takes place.
    if (!session || VNMfullPathname(session, in, full) != 0) continue;
    // The length includes the terminating zero, which separates the names in the block.
    list.append(full, std::strlen(full) + 1);
  }
  if (list.empty()) return nullptr;
  // The extra byte, zeroed by GMEM_ZEROINIT, is the second zero that ends a file-drop list. The
  // one name "C:\A.FSL" takes 8 characters and its zero, so 10 bytes follow the header.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size() + 1);
  auto* p = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  DROPFILES head{};
  // The names start right behind the header. The wide flag stays zero, which declares them as ANSI
  // text.
  head.pFiles = sizeof(DROPFILES);
  std::memcpy(p, &head, sizeof head);
  std::memcpy(p + sizeof head, list.data(), list.size());
  GlobalUnlock(block);
  return block;
}

// Drags the selected documents out of the viewer as a file-drop list; the listing is not
// refreshed by what the drop does meanwhile, but once afterwards.
void DragSelected(Context* c) {
  const HWND viewer = c->viewer;
  // The unregistering is matched by the registration at the end, unless the viewer was closed in
  // between; Destroy has then unregistered it itself.
  FileSystemNotifyUnRegister(nullptr, Notified, reinterpret_cast<LONG_PTR>(viewer));
  IDataObject* data = nullptr;
  IDropSource* source = nullptr;
  HGLOBAL block = DropBlock(c);
  if (block && SUCCEEDED(FSmakeFileDataObject(nullptr, &data)) && (source = FSmakeDropSource()) != nullptr) {
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {TYMED_HGLOBAL, block, nullptr};
    if (SUCCEEDED(data->SetData(&format, &medium, TRUE))) {
      block = nullptr;  // the data object owns it now
      DWORD effect = DROPEFFECT_NONE;
      DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
    }
  }
  // The block is still ours when a step before or in SetData failed. After success the pointer was
  // cleared, so it is not freed twice.
  if (block) GlobalFree(block);
  if (source) source->Release();
  if (data) data->Release();
  // DoDragDrop runs its own message loop, in which the viewer can be closed. The saved handle is
  // used for the check because c may already be deleted.
  if (!IsWindow(viewer) || Of(viewer) != c) return;
  FileSystemNotifyRegister(nullptr, Notified, reinterpret_cast<LONG_PTR>(viewer));
  ListObjects(c);
}

void ObjectMenu(Context* c, POINT at) {
  if (c->focus < 0) return;
  ProjCatItem item{};
  std::string joined = JoinedSelection(c);
  // The joined names are cut to the size of the field when the selection is long; snprintf still
  // ends them with a zero.
  std::snprintf(item.name, sizeof item.name, "%s", joined.c_str());
  item.x = at.x;
  item.y = at.y;
  // The handle is saved before the send, because reading c->viewer afterwards would touch a
  // deleted Context if the desktop closed the viewer.
  const HWND viewer = c->viewer;
  c->helpByItem = true;
  SendMessageA(c->desktop, kMsgItemSel, reinterpret_cast<WPARAM>(c->objects), reinterpret_cast<LPARAM>(&item));
  if (Of(viewer) == c) c->helpByItem = false;  // the desktop may have closed the viewer meanwhile
}

// Counts the rows that fit completely, but at least 1, so that paging and the scroll limits work
// in a very low window. Both divisor and result are held above zero.
int VisibleRows(const Context* c) {
  RECT r{};
  if (c->objects) GetClientRect(c->objects, &r);
  return std::max(1, int(r.bottom) / std::max(1, c->itemHeight));
}

// The focus item brought into view by scrolling as little as needed.
void EnsureVisible(Context* c) {
  if (c->focus < 0) return;
  const int rows = VisibleRows(c);
  if (c->focus < c->top) c->top = c->focus;
  // The focus becomes the last full row. With 10 rows from top 0 and the focus on 12, top becomes
  // 3 and rows 3 to 12 are visible.
  if (c->focus >= c->top + rows) c->top = c->focus - rows + 1;
  UpdateScroll(c);
  InvalidateRect(c->objects, nullptr, TRUE);
}

// Applies one click or key to the selection. Shift selects from the anchor to the item and keeps
// the anchor; Ctrl toggles the item and makes it the anchor; otherwise it alone is selected. An
// index outside the list changes nothing. It does not scroll: callers do that where it is wanted.
void SelectItem(Context* c, int index, bool shift, bool ctrl) {
  if (index < 0 || index >= int(c->items.size())) return;
  // Shift without an anchor falls through to the other branches, which then set one for the next
  // range.
  if (shift && c->anchor >= 0) {
    for (Item& i : c->items) i.selected = false;
    for (int i = std::min(c->anchor, index); i <= std::max(c->anchor, index); i++) c->items[size_t(i)].selected = true;
    c->focus = index;
  } else if (ctrl) {
    c->anchor = c->focus = index;
    c->items[size_t(index)].selected = !c->items[size_t(index)].selected;
  } else {
    for (Item& i : c->items) i.selected = false;
    c->anchor = c->focus = index;
    c->items[size_t(index)].selected = true;
  }
  InvalidateRect(c->objects, nullptr, TRUE);
}

// Extends the typed prefix by a character and selects the first item that begins with it. With
// apple, bar and base, "b" and "ba" select bar and "bas" selects base; Backspace then goes back to
// bar.
void TypeAhead(Context* c, char ch) {
  if (c->items.empty()) return;
  // Tab and Enter were dealt with as WM_KEYDOWN, but their characters still arrive and must not
  // become part of the prefix.
  if (ch == '\t' || ch == '\r') return;
  const auto first = [c] {
    c->top = 0;
    SelectItem(c, 0, false, false);
    c->typeAhead.clear();
    UpdateScroll(c);
    Status(c, nullptr);
  };
  // Escape gives up the search: the first item is selected, the list scrolls to the top and the
  // status text is withdrawn.
  if (ch == 27) {
    first();
    return;
  }
  bool fromStart = false;
  if (ch == '\b') {
    if (c->typeAhead.empty()) return;
    c->typeAhead.pop_back();
    if (c->typeAhead.empty()) {
      first();
      return;
    }
    // A shorter prefix may match an item above the focus, so the search starts at the top again.
    fromStart = true;
  } else {
    if (c->typeAhead.size() >= 259) return;
    char upper[2] = {ch, 0};
    CharUpperA(upper);
    c->typeAhead += upper[0];
    fromStart = c->typeAhead.size() == 1;
  }
  std::string wanted = c->typeAhead;
  CharUpperA(wanted.data());
  const int n = int(c->items.size());
  // A longer prefix is searched from the focused item on, not from the one after it, so the item
  // stays selected as long as it still fits.
  const int start = fromStart || c->focus < 0 ? 0 : c->focus;
  for (int k = 0; k < n - (fromStart ? 0 : start); k++) {
    const int i = start + k;
    std::string name = c->items[size_t(i)].name.substr(0, wanted.size());
    CharUpperA(name.data());
    if (name == wanted) {
      SelectItem(c, i, false, false);
      RECT r{};
      GetClientRect(c->objects, &r);
      const int rows = std::max(1, int(r.bottom) / c->itemHeight);
      // An item that is already in view does not move the list; one outside it becomes the top
      // row.
      if (i < c->top || i >= c->top + rows) c->top = i;
      UpdateScroll(c);
      char text[300];
      std::snprintf(text, sizeof text, Text(11035, "Searching for: %s").c_str(), wanted.c_str());
      Status(c, text);
      return;
    }
  }
  c->typeAhead.pop_back();  // nothing begins so: the character is dropped
  MessageBeep(MB_OK);
}

LRESULT CALLBACK ObjectsProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Context* c = OfChild(w);
  if (!c) return DefWindowProcA(w, m, wp, lp);
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r{};
      GetClientRect(w, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
      HGDIOBJ oldFont = SelectObject(dc, c->font);
      SetBkMode(dc, TRANSPARENT);
      // The list holding the focus of the active viewer shows where the keys act: the top item
      // becomes the focus when there is none, an empty list shows the focus at its top.
      const bool focused = c->active && GetFocus() == w;
      if (focused && c->focus < 0 && !c->items.empty()) {
        for (Item& i : c->items) i.selected = false;
        // Painting changes the selection here: a focused list without a focus item takes its top
        // row. Keys and menus that need a focus item therefore have one once the list has been
        // painted.
        c->focus = c->anchor = c->top;
        c->items[size_t(c->top)].selected = true;
      }
      if (focused && c->items.empty()) {
        RECT top{0, 0, r.right, c->itemHeight};
        DrawFocusRect(dc, &top);
      }
      int y = 1;
      for (size_t i = size_t(c->top); i < c->items.size() && y < r.bottom; i++, y += c->itemHeight) {
        const Item& item = c->items[i];
        RECT row{0, y - 1, r.right, y - 1 + c->itemHeight};
        if (item.selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(item.selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const int x = 2 - c->hpos;
        DrawCell(dc, c->kindsPicture, x, y + std::max(0, (c->itemHeight - 16) / 2), 16, 1, 18, 17 * item.icon + 1);
        TextOutA(dc, x + 17, y, item.name.c_str(), int(item.name.size()));
        if (int(i) == c->focus && focused) DrawFocusRect(dc, &row);
      }
      SelectObject(dc, oldFont);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      SetFocus(w);
      c->focusWindow = w;
      // The rows are drawn from pixel 1, hence the subtraction. With rows of 16 pixels and top 3,
      // a click at y 40 is row 39 / 16 + 3 = 5.
      const int row = (PointY(lp) - 1) / c->itemHeight + c->top;
      // A press on the focus item leaves the selection as it is, so several selected items can be
      // dragged by it. A press below the last row changes nothing either.
      if (row < int(c->items.size()) && row != c->focus) {
        c->typeAhead.clear();
        SelectItem(c, row, (wp & MK_SHIFT) != 0, (wp & MK_CONTROL) != 0);
      }
      if (m == WM_RBUTTONDOWN) ObjectMenu(c, POINT{PointX(lp), PointY(lp)});
      // The message is tested first: after a right click ObjectMenu may have closed the viewer,
      // and c must then not be read.
      if (m == WM_LBUTTONDOWN && c->focus >= 0) {
        c->pressed = true;
        c->pressedAt = POINT{PointX(lp), PointY(lp)};
        // The capture keeps the mouse messages coming when the pointer leaves the list before the
        // drag threshold is passed.
        SetCapture(w);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      // More than 2 pixels from the press point: the selected documents are dragged.
      if (c->pressed && GetCapture() == w &&
          std::abs(PointX(lp) - c->pressedAt.x) + std::abs(PointY(lp) - c->pressedAt.y) > 2) {
        // The press ends and the capture is released before the drag starts, as DoDragDrop handles
        // the mouse itself. The case returns right after it, because c may be gone by then.
        c->pressed = false;
        ReleaseCapture();
        DragSelected(c);
      }
      return 0;
    case WM_LBUTTONUP:
      if (c->pressed) {
        c->pressed = false;
        if (GetCapture() == w) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (c->focus >= 0) OpenSelected(c);
      return 0;
    case WM_CHAR:
      if (!IsIconic(c->viewer)) TypeAhead(c, char(wp));
      return 0;
    case WM_KEYDOWN:
      switch (wp) {
        case VK_RETURN:
          if (c->focus >= 0) OpenSelected(c);
          return 0;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: {
          if (c->items.empty()) return 0;
          const int last = int(c->items.size()) - 1;
          const bool ctrl = GetKeyState(VK_CONTROL) < 0;
          // Home and End scroll sideways; with Ctrl they go to the first or last item.
          if ((wp == VK_HOME || wp == VK_END) && !ctrl) {  // across only
            ScrollAcross(c, wp == VK_HOME ? 0 : c->widest);
            return 0;
          }
          // A page is one row less than fits, so one row of the old view remains visible. In a
          // list showing 10 rows, Page Down moves by 9.
          const int page = std::max(1, VisibleRows(c) - 1);
          int next = wp == VK_UP ? c->focus - 1 : wp == VK_DOWN ? c->focus + 1 : wp == VK_PRIOR ? c->focus - page
                     : wp == VK_NEXT ? c->focus + page : wp == VK_HOME ? 0 : last;
          // The clamp also covers a list without a focus: Up from -1 gives -2 and ends at item 0.
          next = std::max(0, std::min(last, next));
          c->typeAhead.clear();
          Status(c, nullptr);
          // Ctrl takes precedence over Shift. Ctrl with an arrow or page key toggles the item
          // reached, while Ctrl+Home and Ctrl+End select it alone.
          SelectItem(c, next, GetKeyState(VK_SHIFT) < 0 && !ctrl, ctrl && wp != VK_HOME && wp != VK_END);
          EnsureVisible(c);
          return 0;
        }
        case VK_LEFT:
        case VK_RIGHT: ScrollAcross(c, c->hpos + (wp == VK_LEFT ? -10 : 10)); return 0;
        case VK_F5: ListObjects(c); return 0;
        case VK_TAB:
          c->typeAhead.clear();
          Status(c, nullptr);
          FocusTo(c, GetKeyState(VK_SHIFT) < 0 ? (FilterShown(c) ? c->filter : c->types) : c->dirBox);
          return 0;
        case VK_APPS:
        // The menu opens at the lower edge of the focus row: with focus 5, top 3 and rows of 16
        // pixels, at (5 - 3 + 1) * 16 = 48.
        case VK_F6: ObjectMenu(c, POINT{0, (c->focus - c->top + 1) * c->itemHeight}); return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(w, nullptr, TRUE); break;
    case WM_SIZE: UpdateScroll(c); return 0;
    case WM_VSCROLL: {
      const int n = int(c->items.size());
      const int page = std::max(1, VisibleRows(c) - 1);
      int top = c->top;
      switch (LOWORD(wp)) {
        case SB_LINEUP: top--; break;
        case SB_LINEDOWN: top++; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = n - 1; break;
        case SB_THUMBTRACK:
        // The message carries the thumb position in 16 bits and in scroll-bar steps, so it is
        // multiplied back into an item index; with a factor of 2, position 100 is item 200.
        case SB_THUMBPOSITION: top = int(HIWORD(wp)) * c->factor; break;
        default: return 0;
      }
      // The last page stays filled: top goes no further than the item count less the visible rows,
      // and not below 0 when the items fit.
      c->top = std::max(0, std::min(std::max(0, n - VisibleRows(c)), top));
      UpdateScroll(c);
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    }
    case WM_HSCROLL:
      switch (LOWORD(wp)) {
        case SB_LINELEFT: ScrollAcross(c, c->hpos - 1); break;
        case SB_LINERIGHT: ScrollAcross(c, c->hpos + 1); break;
        case SB_PAGELEFT: ScrollAcross(c, c->hpos - 10); break;
        case SB_PAGERIGHT: ScrollAcross(c, c->hpos + 10); break;
        case SB_LEFT: ScrollAcross(c, 0); break;
        case SB_RIGHT: ScrollAcross(c, c->widest); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollAcross(c, int(HIWORD(wp))); break;
      }
      return 0;
    // Asks for the keys and characters, so that dialog-style keyboard handling does not take Tab,
    // Enter or the arrows before this procedure sees them.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
  }
  return DefWindowProcA(w, m, wp, lp);
}

LRESULT CALLBACK TypesProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Context* c = OfChild(w);
  if (!c) return DefWindowProcA(w, m, wp, lp);
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r{};
      GetClientRect(w, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
      HGDIOBJ oldFont = SelectObject(dc, c->bold);
      SetBkMode(dc, TRANSPARENT);
      for (int row = 0; row < VIEWER_ROWS; row++) {
        RECT cell{0, row * c->rowHeight, r.right, (row + 1) * c->rowHeight};
        if (c->rows[row]) FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(c->rows[row] ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        std::string t = Text(UINT(11002 + row), "");
        // A large font makes the rows higher than the 20-pixel picture, which is then centred; a
        // row of 26 moves it down by 3.
        const int iconOffset = c->rowHeight > 20 ? (c->rowHeight - 20) / 2 : 0;
        DrawCell(dc, c->rowsPicture, 2, int(cell.top) + iconOffset, 20, 1, 22, 21 * row + 1);
        TextOutA(dc, 24, cell.top + 2, t.c_str(), int(t.size()));
        if (c->rows[row] && c->active && GetFocus() == w) DrawFocusRect(dc, &cell);
      }
      SelectObject(dc, oldFont);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(w, nullptr, TRUE); break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      const int row = PointY(lp) / c->rowHeight;
      // A click below the last row is ignored before it can index c->rows.
      if (row >= VIEWER_ROWS) return 0;
      SetFocus(w);
      c->focusWindow = w;
      const bool shift = m == WM_LBUTTONDOWN && (wp & MK_SHIFT);
      // The modifiers count for the left button. A right click always selects the single row, so
      // the tool button that follows belongs to exactly that row.
      SelectRow(c, row, shift, m == WM_LBUTTONDOWN && (wp & MK_CONTROL));
      // The desktop's tool button of the row's kind: Shift with a left click, or a right click.
      if (shift) ToolButton(c, c->currentRow, 0);
      if (m == WM_RBUTTONDOWN) ToolButton(c, row, 4);
      return 0;
    }
    case WM_KEYDOWN:
      if (wp == VK_TAB) {
        FocusTo(c, GetKeyState(VK_SHIFT) < 0 ? (c->browse ? c->browse : c->dirBox) : FilterShown(c) ? c->filter : c->objects);
        return 0;
      }
      if (wp == VK_APPS || wp == VK_F6) {
        ToolButton(c, c->currentRow, 4);
        return 0;
      }
      // The bounds keep the row index within the table; at either end the key does nothing. Moving
      // the row selects it and relists at once.
      if ((wp == VK_UP && c->currentRow > 0) || (wp == VK_DOWN && c->currentRow < VIEWER_ROWS - 1))
        SelectRow(c, c->currentRow + (wp == VK_UP ? -1 : 1), GetKeyState(VK_SHIFT) < 0, false);
      else if (wp == VK_F5)
        ListObjects(c);
      return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// History of the directory box: slot 0 the working directory, up to nine earlier ones.
void WriteHistory(Context* c) {
  for (unsigned n = 1; n <= 9; n++) {
    char key[16];
    std::snprintf(key, sizeof key, "%s%u", Text(11014, "Item").c_str(), n);
    // Slots beyond the history are written as empty, so entries of an earlier, longer history do
    // not come back.
    std::string value = n - 1 < c->history.size() ? Trim(c->history[n - 1]) : "";
    coresvc::WriteDesktopSetting(c->desktop, Text(11013, "History").c_str(), key, value.c_str());
  }
}

// The session's aliases after the history, as ":alias:" (server aliases and the built-in ones but
// the private alias left out), each once.
void AddAliases(Context* c) {
  VNMSession* session = VNMgetSession(c->desktop);
  if (!session || !c->dirBox) return;
  // AddAliases runs again whenever the box is dropped down, so aliases defined meanwhile show up;
  // the exact search below keeps those already there from being added twice.
  for (const VNMAlias* a = session->aliases; a; a = a->next) {
    const char* name = a->desc.name;
    if (!name[0] || VNMdbServer(a)) continue;
    if ((a->flags & VNMA_BUILTIN) && lstrcmpiA(name, VNMprivateString()) != 0) continue;
    const std::string text = ":" + std::string(name) + ":";
    if (SendMessageA(c->dirBox, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())) == CB_ERR)
      SendMessageA(c->dirBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

// A directory or alias form as a full path through the session's aliases, without trailing
// backslashes ("" when it cannot be expanded).
std::string FullDirectory(Context* c, const std::string& text) {
  VNMSession* session = VNMgetSession(c->desktop);
  char in[VNM_PATH_MAX + 2] = "", full[VNM_PATH_MAX + 2] = "";
  std::snprintf(in, sizeof in, "%s", text.c_str());
  // Without a session there is nothing to expand with, and the result is empty, as it is for a
  // form that cannot be resolved.
  if (!session || VNMfullPathname(session, in, full) != 0) return "";
  std::string dir = full;
  while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  return dir;
}

// Loads the history from the settings at start and fills the box. Slot 0 is the present working
// directory, whatever the settings say, and the remaining entries follow without duplicates.
void FillDirectoryBox(Context* c) {
  c->history.clear();
  std::string work = WorkDir(c->desktop);
  // A bare "C:" would mean the current folder of that drive; the backslash makes it the root.
  // UpdateHistory does the same, so the two forms do not stand as separate entries.
  if (work.size() == 2 && work[1] == ':') work += '\\';
  c->history.push_back(work);
  const std::string section = Text(11013, "History");
  const auto item = [&](unsigned n, bool* found) {
    char key[16];
    std::snprintf(key, sizeof key, "%s%u", Text(11014, "Item").c_str(), n);
    LPSTR v = coresvc::ReadDesktopSetting(c->desktop, section.c_str(), key);
    *found = v != nullptr;
    std::string value = v ? Trim(v) : "";
    if (v) fastfree(v);
    return value;
  };
  // The working directory as the history last named it (an alias form stays), when Item1 names it.
  bool found = false;
  const std::string first = item(1, &found);
  const bool firstNamesWork = found && !first.empty() && lstrcmpiA(FullDirectory(c, first).c_str(), FullDirectory(c, work).c_str()) == 0;
  // The stored form replaces the full path, so a directory chosen as an alias still shows as that
  // alias after a restart.
  if (firstNamesWork) c->history[0] = first;
  // Item1 is skipped when it already became slot 0; otherwise it is read as an earlier directory.
  // An empty entry is passed over, while a missing one ends the history.
  for (unsigned n = firstNamesWork ? 2 : 1; n <= 9 && c->history.size() < 10; n++) {
    std::string value = item(n, &found);
    if (!found) break;
    bool known = value.empty();
    for (const std::string& h : c->history) known = known || lstrcmpiA(h.c_str(), value.c_str()) == 0;
    if (!known) c->history.push_back(value);
  }
  SendMessageA(c->dirBox, CB_RESETCONTENT, 0, 0);
  for (const std::string& h : c->history) SendMessageA(c->dirBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(h.c_str()));
  // Written back just when the working directory was not the stored first entry, since the
  // numbering has then moved.
  if (!firstNamesWork) WriteHistory(c);
  AddAliases(c);
  SendMessageA(c->dirBox, CB_SETCURSEL, 0, 0);
}

// Makes the directory the first entry, with an earlier occurrence removed so that it moves up
// instead of standing twice: A, B, C with B chosen becomes B, A, C. It then saves the history,
// refills the box and relists.
void UpdateHistory(Context* c, std::string dir) {
  if (dir.size() == 2 && dir[1] == ':') dir += '\\';
  for (size_t i = 0; i < c->history.size(); i++)
    if (lstrcmpiA(c->history[i].c_str(), dir.c_str()) == 0) {
      c->history.erase(c->history.begin() + long(i));
      break;
    }
  c->history.insert(c->history.begin(), dir);
  if (c->history.size() > 10) c->history.resize(10);
  WriteHistory(c);
  SendMessageA(c->dirBox, CB_RESETCONTENT, 0, 0);
  for (const std::string& h : c->history) SendMessageA(c->dirBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(h.c_str()));
  AddAliases(c);
  SendMessageA(c->dirBox, CB_SETCURSEL, 0, 0);
  ListObjects(c);
}

// Enter in the directory box: the typed folder becomes the working directory when the document
// windows may close; else everything stays as it was.
void ChangeWorkDir(Context* c) {
  char typed[MAX_PATH + 1] = "";
  GetWindowTextA(c->dirBox, typed, sizeof typed);
  std::string text = Trim(typed);
  // Empty text or the present directory changes nothing; the selection is set again so that the
  // box shows slot 0.
  if (text.empty() || (!c->history.empty() && text == c->history[0])) {
    SendMessageA(c->dirBox, CB_SETCURSEL, 0, 0);
    return;
  }
  VNMSession* session = VNMgetSession(c->desktop);
  char in[VNM_PATH_MAX + 2] = "", full[VNM_PATH_MAX + 2] = "";
  std::snprintf(in, sizeof in, "%s", text.c_str());
  APInfo* app = AppGetInfo();
  if (!session || VNMfullPathname(session, in, full) != 0) {
    LogErrorStack(app, 37382, 1);
    ShowErrorStack(app, 0);
    return;
  }
  std::string dir = full;
  while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  // The folder must exist and be a directory before the user is asked to let the document windows
  // close.
  const DWORD attributes = GetFileAttributesA(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    LogErrorStack(app, 37382, 1);
    ShowErrorStack(app, 0);
    SendMessageA(c->dirBox, CB_SETCURSEL, 0, 0);
    return;
  }
  FileSystemNotifyUnRegister(nullptr, Notified, reinterpret_cast<LONG_PTR>(c->viewer));
  // CanCloseAll may refuse, so it comes before the directory is set. The notifications are off
  // meanwhile, and they are registered again on both outcomes.
  const bool allowed = CanCloseAll(c->desktop, 1) != 0;
  if (allowed) SendMessageA(c->desktop, WM_SETPROP, DESKPROP_WORKDIR, reinterpret_cast<LPARAM>(dir.c_str()));
  FileSystemNotifyRegister(nullptr, Notified, reinterpret_cast<LONG_PTR>(c->viewer));
  // The directory is read back from the desktop, which shows whether it really took the new one;
  // if not, the box returns to the old entry.
  if (!allowed || lstrcmpiA(WorkDir(c->desktop).c_str(), dir.c_str()) != 0) {
    SendMessageA(c->dirBox, CB_SETCURSEL, 0, 0);
    return;
  }
  c->changeMadeHere = true;
  // An alias typed as ":WORK:" enters the history in that form; other input enters as the expanded
  // path. The text is known not to be empty here, so its first and last characters may be read.
  UpdateHistory(c, text[0] == ':' && text.back() == ':' ? text : dir);
}

LRESULT CALLBACK DirEditProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The former procedure is fetched at the start, so the message that removes the property,
  // WM_NCDESTROY, can still be passed on to it.
  auto old = reinterpret_cast<WNDPROC>(GetPropA(w, "l"));
  // The edit's parent is the combo box and not the viewer, so the Context is found one level
  // further up than in the other child procedures.
  HWND box = GetParent(w);
  if (Context* c = OfChild(box)) {
    if (m == WM_KEYDOWN && wp == VK_RETURN) {
      ChangeWorkDir(c);
      return 0;
    }
    if (m == WM_KEYDOWN && wp == VK_TAB) {
      // The drop-down list is closed before the focus leaves, so that it does not stay open over
      // the other panes.
      SendMessageA(box, CB_SHOWDROPDOWN, FALSE, 0);
      FocusTo(c, GetKeyState(VK_SHIFT) < 0 ? (FilterShown(c) ? c->filter : c->objects) : c->browse ? c->browse : c->types);
      return 0;
    }
    if (m == WM_KEYDOWN && wp == VK_F5) {
      ListObjects(c);
      return 0;
    }
    // The characters that follow the handled keys are swallowed, because a single-line edit would
    // answer them with a beep.
    if (m == WM_CHAR && (wp == '\r' || wp == '\t' || wp == 27)) return 0;
  }
  if (m == WM_NCDESTROY) RemovePropA(w, "l");
  return old ? CallWindowProcA(old, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

LRESULT CALLBACK FilterProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(w, "l"));
  if (Context* c = OfChild(w)) {
    if (m == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_F5)) {
      ListObjects(c);
      return 0;
    }
    if (m == WM_KEYDOWN && wp == VK_TAB) {
      FocusTo(c, GetKeyState(VK_SHIFT) < 0 ? c->types : c->objects);
      return 0;
    }
    if (m == WM_CHAR && (wp == '\r' || wp == '\t' || wp == 27)) return 0;
    // Leaving the box applies an edited filter even without Enter. The message then goes on to the
    // former procedure, which needs it to hide the caret. Once the Context is cleared on closing,
    // no listing is made.
    if (m == WM_KILLFOCUS) ListObjects(c);
  }
  if (m == WM_NCDESTROY) RemovePropA(w, "l");
  return old ? CallWindowProcA(old, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

// The directory browser from the directory box's text; a chosen folder goes into the box and is
// taken as if typed.
void BrowseDirectory(Context* c) {
  char start[MAX_PATH + 1] = "";
  GetWindowTextA(c->dirBox, start, sizeof start);
  LPSTR names[1] = {};
  BrowserInfo r{};
  r.owner = c->viewer;
  r.instance = GetResourceInst();
  r.dirMode = 1;
  r.reserved = 1;
  r.dir = start;
  r.nameCount = 1;
  r.names = names;
  // Cancelling or an empty result leaves the box as it was. A name that was returned is ours to
  // release on both paths.
  if (!MakeBrowser(&r) || r.nameCount < 1 || !names[0]) {
    if (names[0]) fastfree(names[0]);
    return;
  }
  std::string chosen = names[0];
  fastfree(names[0]);
  if (!chosen.empty() && chosen.back() == '\\') chosen.pop_back();
  SetWindowTextA(c->dirBox, chosen.c_str());
  // Enter is posted to the edit, so DirEditProc runs ChangeWorkDir after this function has
  // returned, by the same way as typed input.
  PostMessageA(c->dirEdit ? c->dirEdit : c->dirBox, WM_KEYDOWN, VK_RETURN, 0);
}

LRESULT CALLBACK BrowseProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(w, "l"));
  if (Context* c = OfChild(w)) {
    if (m == WM_KEYDOWN && wp == VK_TAB) {
      FocusTo(c, GetKeyState(VK_SHIFT) < 0 ? c->dirBox : c->types);
      return 0;
    }
    // The keys open the browser directly on key-down; a mouse click comes through BN_CLICKED in
    // FrameProc instead.
    if (m == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_SPACE)) {
      BrowseDirectory(c);
      return 0;
    }
    if (m == WM_KEYDOWN && wp == VK_F5) {
      ListObjects(c);
      return 0;
    }
    // The key-down was kept from the button, so the matching key-up is too; the button would
    // otherwise see half a keystroke.
    if (m == WM_KEYUP && (wp == VK_SPACE || wp == VK_RETURN || wp == VK_TAB || wp == VK_F5)) return 0;
    if (m == WM_CHAR && (wp == '\r' || wp == '\t' || wp == ' ')) return 0;
    // A click gives the button the focus without FocusTo, so the pane is recorded here.
    if (m == WM_SETFOCUS) c->focusWindow = w;
    if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  }
  if (m == WM_NCDESTROY) RemovePropA(w, "l");
  return old ? CallWindowProcA(old, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

// The browse button: button face with a black frame whose corners are left out, raised or (while
// pressed) sunken edges, the face picture, and the focus rectangle.
void DrawBrowseButton(Context* c, const DRAWITEMSTRUCT* d) {
  HDC dc = d->hDC;
  RECT r = d->rcItem;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  // LineTo leaves out its end point. Starting one pixel in and ending one short leaves the four
  // corners unpainted.
  MoveToEx(dc, r.left + 1, r.top, nullptr);
  LineTo(dc, r.right - 1, r.top);
  MoveToEx(dc, r.left + 1, r.bottom - 1, nullptr);
  LineTo(dc, r.right - 1, r.bottom - 1);
  MoveToEx(dc, r.left, r.top + 1, nullptr);
  LineTo(dc, r.left, r.bottom - 1);
  MoveToEx(dc, r.right - 1, r.top + 1, nullptr);
  LineTo(dc, r.right - 1, r.bottom - 1);
  const bool pressed = (d->itemState & ODS_SELECTED) != 0;
  const bool focused = (d->itemState & ODS_FOCUS) != 0;
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  SelectObject(dc, pressed ? dark : light);  // inside the top and left edge
  MoveToEx(dc, r.left + 1, r.bottom - 2, nullptr);
  LineTo(dc, r.left + 1, r.top + 1);
  LineTo(dc, r.right - 1, r.top + 1);
  if (!pressed) {  // inside the bottom and right edge
    SelectObject(dc, dark);
    MoveToEx(dc, r.left + 1, r.bottom - 2, nullptr);
    LineTo(dc, r.right - 2, r.bottom - 2);
    LineTo(dc, r.right - 2, r.top);
  }
  // The old pen is selected back first, because a pen must not be deleted while a device context
  // still uses it.
  SelectObject(dc, oldPen);
  DeleteObject(light);
  DeleteObject(dark);
  // While the button is pressed, the picture and the focus rectangle move one pixel right and
  // down.
  const int shift = pressed ? 1 : 0;
  BITMAP info{};
  if (c->browseFace && GetObjectA(c->browseFace, sizeof info, &info)) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ was = SelectObject(memory, c->browseFace);
    const int x = r.left + (r.right - r.left - info.bmWidth) / 2 + shift;
    const int y = r.top + (r.bottom - r.top - info.bmHeight) / 2 + shift;
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, was);
    DeleteDC(memory);
  }
  if (focused) {
    RECT f = pressed ? RECT{r.left + 4, r.top + 4, r.right - 3, r.bottom - 3}
                     : RECT{r.left + 3, r.top + 3, r.right - 4, r.bottom - 4};
    DrawFocusRect(dc, &f);
  }
}

// Puts a procedure in front of a control's own. The former one is kept in the window property
// before the switch, so the first message to the new procedure can already pass on what it does
// not handle.
void Subclass(HWND w, WNDPROC proc) {
  if (!w) return;
  SetPropA(w, "l", reinterpret_cast<HANDLE>(GetWindowLongPtrA(w, GWLP_WNDPROC)));
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

// Builds the Context and the panes during WM_CREATE. It returns false when the memory is lacking,
// and FrameProc then refuses the window.
bool Create(HWND viewer, LONG value) {
  auto* c = new (std::nothrow) Context;
  if (!c) return false;
  // Stored before the children are created, since their procedures look the Context up from their
  // first messages on.
  SetWindowLongPtrA(viewer, 0, reinterpret_cast<LONG_PTR>(c));
  APInfo* app = AppGetInfo();
  c->viewer = viewer;
  // Without a known desktop window, the parent of the MDI client, two levels up, is taken for it.
  c->desktop = app && app->hwndDesktop ? app->hwndDesktop : GetParent(GetParent(viewer));
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  HDC dc = GetDC(viewer);
  // The height of 8 points' cell is a ninth of an inch here: at 96 pixels per inch, 10.67 is cut
  // to 10.
  const int height = int(GetDeviceCaps(dc, LOGPIXELSY) * (1.0 / 9.0));
  const std::string face = Text(11012, "MS Sans Serif");
  c->font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, DRAFT_QUALITY, 0x20, face.c_str());
  c->bold = CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, DRAFT_QUALITY, 0x20, face.c_str());
  HGDIOBJ was = SelectObject(dc, c->bold);
  SIZE s{};
  std::string label = Text(11001, "Working Directory or Database:");
  GetTextExtentPoint32A(dc, label.c_str(), int(label.size()), &s);
  c->labelHeight = s.cy;
  c->labelWidth = s.cx;
  int widest = 0, tallest = 0;
  for (int row = 0; row < VIEWER_ROWS; row++) {
    std::string t = Text(UINT(11002 + row), "Custom");
    GetTextExtentPoint32A(dc, t.c_str(), int(t.size()), &s);
    widest = std::max(widest, int(s.cx));
    tallest = std::max(tallest, int(s.cy));
  }
  // A row is at least as high as its 20-pixel picture, and an item below at least as high as its
  // 16-pixel icon.
  c->rowHeight = std::max(20, tallest);
  c->rowWidth = widest + 34;  // the text stands 24 pixels in; a margin on the right
  SelectObject(dc, c->font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  c->itemHeight = std::max(16, int(tm.tmHeight));
  SelectObject(dc, was);
  ReleaseDC(viewer, dc);
  // The rows the user had selected ("Filters": bit n, row n); none gives Custom alone.
  const unsigned filters = unsigned(std::strtoul(Setting(c->desktop, "Filters").c_str(), nullptr, 10)) & 15u;
  if (filters) {
    for (int row = 0; row < VIEWER_ROWS; row++) {
      c->rows[row] = (filters >> row) & 1u;
      // The last selected row ends up as anchor and current row, here row 3 for the setting 10.
      if (c->rows[row]) c->anchorRow = c->currentRow = row;
    }
  }
  // The high word of the creation value holds the references flag; CreateViewer packs it there.
  c->referencesOnly = (DWORD(value) >> 16) != 0;
  FileSystemNotifyRegister(nullptr, Notified, reinterpret_cast<LONG_PTR>(viewer));
  HINSTANCE instance = Instance();
  c->dirBox = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                              9, c->labelHeight + 17, 200, 200, viewer, nullptr, instance, nullptr);
  SendMessageA(c->dirBox, WM_SETFONT, reinterpret_cast<WPARAM>(c->bold), 0);
  SendMessageA(c->dirBox, CB_LIMITTEXT, 260, 0);
  RECT box{};
  GetWindowRect(c->dirBox, &box);
  // The box was created 200 high including its drop-down list. A measurement above 100 is taken to
  // include the list, and 22 is used instead.
  c->boxHeight = std::max(20, int(box.bottom - box.top) > 100 ? 22 : int(box.bottom - box.top));
  c->dirEdit = FindWindowExA(c->dirBox, nullptr, "Edit", nullptr);
  Subclass(c->dirEdit, DirEditProc);
  c->browseFace = static_cast<HBITMAP>(APloadBitmap(GetResourceInst(), MAKEINTRESOURCEA(11004)));
  c->kindsPicture = static_cast<HBITMAP>(APloadBitmap(GetResourceInst(), MAKEINTRESOURCEA(11002)));
  c->rowsPicture = static_cast<HBITMAP>(APloadBitmap(GetResourceInst(), MAKEINTRESOURCEA(11000)));
  for (UINT id = 11015; id <= 11034; id++) {
    std::string extension = Text(id, "");
    CharUpperA(extension.data());
    // A missing text is stored as an empty one, so the following extensions keep their places
    // beside kExtensionIcons. IconOf turns away empty extensions, so such a slot matches nothing.
    c->extensions.push_back(extension);
  }
  c->browse = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, c->boxHeight, c->boxHeight,
                              viewer, nullptr, instance, nullptr);
  Subclass(c->browse, BrowseProc);
  c->types = CreateWindowExA(WS_EX_CLIENTEDGE, kTypesClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, viewer, nullptr,
                             instance, nullptr);
  c->objects = CreateWindowExA(WS_EX_CLIENTEDGE, kObjectsClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0,
                               0, 10, 10, viewer, nullptr, instance, nullptr);
  std::string filter = Setting(c->desktop, "CustomFilter");
  c->filter = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", filter.empty() ? "*.*" : filter.c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 10, viewer, nullptr,
                              instance, nullptr);
  SendMessageA(c->filter, WM_SETFONT, reinterpret_cast<WPARAM>(c->font), 0);
  Subclass(c->filter, FilterProc);
  // The frame must hold the label with its margins, or the type list with 200 pixels beside it,
  // whichever is wider. With a label of 150 and rows of 80 that is 280, plus the borders.
  const int minWidth = std::max(c->labelWidth + 26, c->rowWidth + 200) + 2 * GetSystemMetrics(SM_CXFRAME);
  const int minHeight = c->labelHeight + c->boxHeight + (VIEWER_ROWS + 2) * c->rowHeight +
                        2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 43;
  c->minWidth = minWidth;
  c->minHeight = minHeight;
  MoveWindow(viewer, 0, 0, minWidth * 3 / 2, std::max(minHeight, 320), TRUE);
  Layout(c);
  FillDirectoryBox(c);
  // The listing comes after the fonts, the extension table and the filter box, as it reads each of
  // them.
  ListObjects(c);
  SetFocus(c->dirBox);
  c->focusWindow = c->dirBox;
  SetCursor(old);
  return true;
}

// Runs on WM_DESTROY, while the child windows still exist, so the filter text can still be read
// from its box.
void Destroy(HWND viewer) {
  Context* c = Of(viewer);
  if (!c) return;
  char mask[16];
  unsigned bits = 0;
  for (int row = 0; row < VIEWER_ROWS; row++)
    if (c->rows[row]) bits |= 1u << row;
  // Row n is stored as bit n: rows 1 and 3 give 2 + 8 = 10, which Create reads back the same way.
  std::snprintf(mask, sizeof mask, "%u", bits);
  coresvc::WriteDesktopSetting(c->desktop, kSection, "Filters", mask);
  coresvc::WriteDesktopSetting(c->desktop, kSection, "CustomFilter", FilterText(c).c_str());
  // The application's handle is cleared just when it names this viewer, so closing one does not
  // disown another that has been made since.
  if (APInfo* app = AppGetInfo())
    if (app->hwndProjectViewer == viewer) app->hwndProjectViewer = nullptr;
  FileSystemNotifyUnRegister(nullptr, Notified, reinterpret_cast<LONG_PTR>(viewer));
  if (c->font) DeleteObject(c->font);
  if (c->bold) DeleteObject(c->bold);
  for (HBITMAP b : {c->browseFace, c->kindsPicture, c->rowsPicture})
    if (b) DeleteObject(b);
  // The slot is cleared before the Context is deleted. The children receive further messages while
  // they are destroyed, find no Context and pass them to the default handling.
  SetWindowLongPtrA(viewer, 0, 0);
  delete c;
}

LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Null until Create has stored the Context and again after Destroy, so the cases test it; the
  // system sends messages such as WM_GETMINMAXINFO before WM_CREATE.
  Context* c = Of(w);
  switch (m) {
    case WM_CREATE:
      // Returning -1 makes the creation fail, so no viewer stays open without its Context.
      if (!Create(w, gCreateValue)) return -1;
      return 0;
    case WM_DESTROY: Destroy(w); break;
    case WM_SIZE:
      if (c && (wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED)) Layout(c);
      break;
    case WM_SETFOCUS:
      // The frame has no use for the keyboard itself; the focus goes on to the pane that had it
      // last.
      if (c && c->focusWindow) SetFocus(c->focusWindow);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (c) {
        RECT r{};
        GetClientRect(w, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        // A raised edge round the client.
        const auto line = [dc](int colour, int x0, int y0, int x1, int y1) {
          HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
          HGDIOBJ old = SelectObject(dc, pen);
          MoveToEx(dc, x0, y0, nullptr);
          LineTo(dc, x1, y1);
          SelectObject(dc, old);
          DeleteObject(pen);
        };
        line(COLOR_BTNHIGHLIGHT, 0, r.bottom - 1, 0, 0);
        line(COLOR_BTNHIGHLIGHT, 0, 0, r.right - 1, 0);
        line(COLOR_BTNSHADOW, r.right - 1, 0, r.right - 1, r.bottom - 1);
        line(COLOR_BTNSHADOW, 0, r.bottom - 1, r.right, r.bottom - 1);
        HGDIOBJ was = SelectObject(dc, c->bold);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        std::string label = Text(11001, "Working Directory or Database:");
        TextOutA(dc, 8, 9, label.c_str(), int(label.size()));
        SelectObject(dc, was);
      }
      EndPaint(w, &ps);
      return 0;
    }
    case WM_CLOSE:
      if (c) APactivateNextWindow(w);
      break;
    case WM_GETMINMAXINFO:
      if (c) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = c->minWidth;
        info->ptMinTrackSize.y = c->minHeight;
        if (c->dirBox) SendMessageA(c->dirBox, CB_SHOWDROPDOWN, FALSE, 0);
        return 0;
      }
      break;
    case WM_ENTERIDLE:
      // F1 while a dialog of the viewer runs: that dialog's help.
      if (wp == MSGF_DIALOGBOX && GetKeyState(VK_F1) < 0 && lp)
        PostMessageA(reinterpret_cast<HWND>(lp), WM_HELPKEY, 0, 0);
      break;
    case WM_MDIACTIVATE:
      if (c) {
        // For this message lParam is the child being activated. The menu is installed when that is
        // this window and it is not minimised; otherwise it is withdrawn.
        if (reinterpret_cast<HWND>(lp) == w && !IsIconic(w))
          InstallMenu(c, true);
        else
          WithdrawMenu(c);
        TellDesktop(c);
      }
      break;
    case WM_SYSCOMMAND:
      if (c) {
        // The system uses the low four bits of the command itself, so they are masked off before
        // comparing. The command still goes on to the default procedure, which does the actual
        // resizing.
        const WPARAM kind = wp & 0xFFF0;
        if (kind == SC_MINIMIZE) {
          WithdrawMenu(c);
          TellDesktop(c);
        } else if (kind == SC_RESTORE || (kind == SC_MAXIMIZE && !IsIconic(w))) {
          InstallMenu(c, true);
          TellDesktop(c);
        }
      }
      break;
    case WM_INITMENU:
      if (c) {
        // The desktop may have given the menu items other numbers, so the flags are set under the
        // mapped one; 0 means no mapping, and the number is used as it is.
        const auto real = [c](UINT id) {
          const UINT mapped = UINT(SendMessageA(c->desktop, WM_GETREALMENUID, id, 0));
          return mapped ? mapped : id;
        };
        SetMenuFlag(real(11010), c->referencesOnly ? MFLAG_CHECKED : 0);
        const DWORD none = c->focus < 0 ? MFLAG_GRAYED : 0;
        SetMenuFlag(real(11011), none);
        SetMenuFlag(real(11012), none);
      }
      break;
    case WM_DRAWITEM:
      if (c && reinterpret_cast<const DRAWITEMSTRUCT*>(lp)->hwndItem == c->browse) {
        DrawBrowseButton(c, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return 1;
      }
      break;
    case WM_COMMAND:
      if (c && c->browse && reinterpret_cast<HWND>(lp) == c->browse && HIWORD(wp) == BN_CLICKED) {
        BrowseDirectory(c);
        return 0;
      }
      // This command rebuilds the menu without an activation, so the status line is left alone.
      if (c && LOWORD(wp) == 7464) {
        InstallMenu(c, false);
        return 0;
      }
      if (c && reinterpret_cast<HWND>(lp) == c->dirBox && HIWORD(wp) == CBN_DROPDOWN) AddAliases(c);
      // Posted rather than called, because the combo box has not yet put the chosen entry into its
      // edit when it sends this notification; ChangeWorkDir reads the text from there.
      if (c && reinterpret_cast<HWND>(lp) == c->dirBox && HIWORD(wp) == CBN_SELENDOK)
        PostMessageA(c->dirEdit ? c->dirEdit : c->dirBox, WM_KEYDOWN, VK_RETURN, 0);
      break;
    case WM_HELPKEY: {
      static const struct {
        UINT id;
        LPARAM context;
      } kMenuHelp[] = {{11002, 1200}, {11003, 1211}, {11004, 1204}, {11005, 1207}, {11006, 1210},
                       {11007, 1208}, {11008, 1209}, {11009, 1205}, {11010, 1206}, {11011, 1180},
                       {11012, 1179}, {11013, 1213}, {11014, 1083}, {11015, 1084}, {11016, 1072}};
      // The topic is looked for in steps: a fixed one for wParam 0, the menu item's for wParam 2,
      // then the kind of the selected objects while their menu is up. With two forms selected the
      // kind is 1 and the topic 1295. When none applies, 0 is returned.
      LPARAM context = 0;
      if (wp == 0) context = 93;
      if (wp == 2)
        for (const auto& h : kMenuHelp)
          if (h.id == LOWORD(lp)) context = h.context;
      if (!context && c && c->helpByItem) {
        static const LPARAM kKinds[4] = {1297, 1295, 1299, 1300};
        context = kKinds[SelectedKind(c)];
      }
      if (context && c) SendMessageA(c->desktop, WM_DOHELP, 0, context);
      return context ? 1 : 0;
    }
    case kMsgMenuCommand:
      if (!c) break;
      switch (wp) {
        case 11002:
        case 11004:
        case 11007:
        case 11008: {
          const int row = wp == 11002 ? 0 : wp == 11004 ? 1 : wp == 11007 ? 2 : 3;
          // A row chosen from the menu replaces the former selection and becomes anchor and
          // current row, as a plain click would make it.
          for (bool& r : c->rows) r = false;
          c->rows[row] = true;
          c->anchorRow = c->currentRow = row;
          InvalidateRect(c->types, nullptr, TRUE);
          ListObjects(c);
          return 0;
        }
        case 11010:
          c->referencesOnly = !c->referencesOnly;
          ListObjects(c);
          return 0;
        case 11013: ListObjects(c); return 0;
        case 11011:
          if (c->focus >= 0) OpenSelected(c);
          return 0;
        case 11012: ObjectMenu(c, POINT{0, (c->focus - c->top + 1) * c->itemHeight}); return 0;
        // Posted to the MDI client, so the window is destroyed after this message has been
        // finished and not in the middle of it.
        case DESKCMD_FILE_CLOSE: PostMessageA(GetParent(w), WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0); return 0;
      }
      return 0;
    case kMsgSetWorkDir:
    case kMsgWorkChanged:
      if (!c || !wp) return 1;
      // A change made elsewhere is taken into the history, which also relists; after a change made
      // here ChangeWorkDir has done this already. The flag is cleared either way, so it covers one
      // message.
      if (!c->changeMadeHere) UpdateHistory(c, Trim(WorkDir(c->desktop)));
      c->changeMadeHere = false;
      return 0;
    case kMsgSetPrivDir:
    case kMsgPrivChanged:
      if (c && wp) UpdateHistory(c, Trim(WorkDir(c->desktop)));
      return 1;
  }
  return DefMDIChildProcA(w, m, wp, lp);
}

void RegisterClasses() {
  WNDCLASSA existing;
  // The frame class stands for the three, which are registered together; a second registration is
  // avoided when another viewer is opened.
  if (GetClassInfoA(Instance(), kFrameClass, &existing)) return;
  WNDCLASSA c{};
  c.lpfnWndProc = FrameProc;
  // Room in each window for the pointer that Of reads. Without it there would be nowhere to store
  // the Context.
  c.cbWndExtra = sizeof(LONG_PTR);
  c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  c.lpszClassName = kFrameClass;
  c.hInstance = Instance();
  RegisterClassA(&c);
  c.lpfnWndProc = TypesProc;
  c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  c.lpszClassName = kTypesClass;
  RegisterClassA(&c);
  c.lpfnWndProc = ObjectsProc;
  // Needed for WM_LBUTTONDBLCLK, with which the object list opens documents; windows of a class
  // without this style receive two plain presses instead.
  c.style = CS_DBLCLKS;
  c.lpszClassName = kObjectsClass;
  RegisterClassA(&c);
}

}  // namespace miniviewer

// Creates a viewer in the desktop's MDI client. It returns null when the application has no
// project viewer, when there is no client or when the creation fails. It does not look for an open
// viewer; OpenViewer does that first.
HWND CreateViewer(HWND window, const ViewerReference* reference) {
  APInfo* app = AppGetInfo();
  if (app && !app->projectViewerPresent) return nullptr;
  RegisterClasses();
  HWND client = window ? reinterpret_cast<HWND>(SendMessageA(window, WM_GETMDICLIENT, 0, 0)) : nullptr;
  if (!client) client = AppGetDesktopClient();
  if (!client) return nullptr;
  static const std::string title = Text(11000, "Project Viewer");
  MDICREATESTRUCTA create{};
  create.szClass = kFrameClass;
  create.szTitle = title.c_str();
  create.hOwner = Instance();
  create.style = 0x56CF0000;
  if (reference) {
    create.x = reference->x;
    create.y = reference->y;
    create.cx = reference->width;
    create.cy = reference->height;
    // The references flag goes into the high word and the row into the low one: flag 1 and row 2
    // give 0x00010002.
    gCreateValue = LONG((DWORD(reference->referencesOnly & 0xFFFF) << 16) | DWORD(reference->row & 0xFFFF));
  } else {
    create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
    HWND desktop = app && app->hwndDesktop ? app->hwndDesktop : window;
    const bool references = lstrcmpiA(Setting(desktop, "ReferencesOnly").c_str(), "True") == 0;
    gCreateValue = LONG(DWORD(references ? 1 : 0) << 16);
  }
  HWND made = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  if (!made)  // a client that takes no creation requests: the child made directly
    made = CreateWindowExA(WS_EX_MDICHILD, kFrameClass, create.szTitle, create.style, reference ? create.x : 0,
                           reference ? create.y : 0, reference ? create.cx : 400, reference ? create.cy : 300, client,
                           nullptr, Instance(), nullptr);

  // Reset after both attempts, because the direct creation also runs WM_CREATE and reads the same
  // value.
  gCreateValue = 0;
  if (made && app) app->hwndProjectViewer = made;
  return made;
}

// Opens the viewer or, when one is already there, activates it, so repeated calls give no second
// window. The handle is tested with IsWindow, as a stored one may belong to a window that has
// gone.
void OpenViewer(HWND window) {
  APInfo* app = AppGetInfo();
  if (!app || !app->projectViewerPresent) return;
  if (app->hwndProjectViewer && IsWindow(app->hwndProjectViewer)) {
    APactivateWindow(app->hwndProjectViewer);
    return;
  }
  CreateViewer(window, nullptr);
}

// Copies the viewer's state out for a caller. It returns false and leaves the structure untouched
// when the window has no Context or no structure is given. Names, selected and icons run in
// parallel: the same index describes the same item.
MINIVIEWAPI bool ViewerGetState(HWND viewer, ViewerState* s) {
  Context* c = Of(viewer);
  if (!c || !s) return false;
  for (int i = 0; i < VIEWER_ROWS; i++) s->rows[i] = c->rows[i];
  s->anchorRow = c->anchorRow;
  s->currentRow = c->currentRow;
  s->filterShown = FilterShown(c);
  s->referencesOnly = c->referencesOnly;
  s->names.clear();
  s->selected.clear();
  s->icons.clear();
  for (const Item& i : c->items) {
    s->names.push_back(i.name);
    s->selected.push_back(i.selected);
    s->icons.push_back(i.icon);
  }
  s->focus = c->focus;
  s->typeAhead = c->typeAhead;
  // Taken from the first history slot, so it may be an alias form and not a full path.
  s->workDir = c->history.empty() ? "" : c->history[0];
  return true;
}

// Gives null for a window that is null or has no Context, as ViewerDirectoryBox does.
MINIVIEWAPI HWND ViewerObjectList(HWND viewer) {
  Context* c = Of(viewer);
  return c ? c->objects : nullptr;
}
MINIVIEWAPI HWND ViewerDirectoryBox(HWND viewer) {
  Context* c = Of(viewer);
  return c ? c->dirBox : nullptr;
}
