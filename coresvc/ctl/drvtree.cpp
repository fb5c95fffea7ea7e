// The drive tree of the file dialogs: one root (a drive, a share or an alias) and the folders
// below it, read when a branch opens; the parent hears which folder the user picked.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/drvtree.h"
#include "coresvc/startup.h"
#include "ctlsvc.h"
#include "deskproto/messages.h"

namespace {

constexpr UINT kNoTreeMapped = 24462, kNoTree = 24460;
constexpr UINT kGetSetting = WM_GETPROJVAL;

// One folder of the tree. A node owns its children, so deleting the root frees the whole tree;
// parent is only a back link, null for the root.
struct Node {
  std::string name;
  std::string fullPath;  // an alias root's directory
  Node* parent = nullptr;
  int x = 0, y = 0;
  // loaded means the folder has been read, even if nothing was found. hasSubdirs comes from
  // ProbeSubdirs alone and decides whether DrawFolder draws a plus or minus.
  bool loaded = false, hasSubdirs = false, expanded = false, isAlias = false;
  std::vector<Node*> children;
  ~Node() {
    for (Node* c : children) delete c;
  }
};

// The state of one tree window, made in WM_CREATE and freed in WM_DESTROY. Scroll positions and
// sizes are in pixels, not rows.
struct Tree {
  HWND hwnd = nullptr, parent = nullptr;
  int id = 0;
  int clientWidth = 0, clientHeight = 0;
  int scrollX = 0, scrollY = 0;
  HFONT font = nullptr;
  int rowHeight = 11, textReserve = 0;
  bool hasFocus = false;
  Node* root = nullptr;
  LPARAM noTree = 0;  // the code shown when there is no root
  // Points into the tree owned by root, so it must be cleared whenever root is deleted.
  Node* selected = nullptr;
  VNMSession* session = nullptr;
  bool expandable = false;
  int iconSize = 11, iconTop = 0;
  // Set while Select runs. A parent that answers DTN_SELCHANGED with DTM_SETPATH, or with anything
  // else that ends in Select, is ignored until the first selection is finished.
  bool busy = false;
};

// The pointer sits in the window's extra bytes at offset 0, so the window class must reserve room
// for one. It is null before WM_CREATE and after WM_DESTROY, which is why the message handlers
// test it.
Tree* TreeOf(HWND w) { return reinterpret_cast<Tree*>(GetWindowLongPtrA(w, 0)); }

// Builds the path up from the root and ends it with a backslash, so callers can append a pattern
// or a name. A root "C:" becomes "C:\", while "C:\" is left as it is. An alias root contributes
// its directory instead of its name.
std::string PathOf(const Node* n) {
  if (!n->parent) {
    std::string p = n->isAlias ? n->fullPath : n->name;
    if (!(p.size() <= 3 && !p.empty() && p.back() == '\\')) p += '\\';
    return p;
  }
  return PathOf(n->parent) + n->name + "\\";
}

// The root itself gives an empty string; folder b inside a gives "a\b\", without the drive, share
// or alias.
std::string RelativeOf(const Node* n) { return n->parent ? RelativeOf(n->parent) + n->name + "\\" : std::string(); }

// Stops at the first subfolder found. Names that start with a dot are skipped, which drops "." and
// ".." but also folders such as ".git"; ReadChildren uses the same test, so the sign and the list
// agree. With expandable off the disk is not touched and no node gets a sign.
bool ProbeSubdirs(const Tree& t, std::string path) {
  if (!t.expandable) return false;
  if (!path.empty() && path.back() == '\\') path.pop_back();
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((path + "\\*.*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    if ((f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && f.cFileName[0] != '.') any = true;
  } while (!any && FindNextFileA(h, &f));
  FindClose(h);
  return any;
}

// Appends to children without looking for duplicates, so it may only be called on a node that has
// none.
void ReadChildren(Tree& t, Node* n) {
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((PathOf(n) + "*.*").c_str(), &f);
  // Set before the search result is tested, so a folder that can't be read counts as read and
  // empty.
  n->loaded = true;
  n->expanded = true;
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || f.cFileName[0] == '.') continue;
    auto* c = new Node;
    c->name = f.cFileName;
    // The parent link has to be in place before PathOf(c) is called below, because PathOf climbs
    // through it.
    c->parent = n;
    n->children.push_back(c);
    c->hasSubdirs = ProbeSubdirs(t, PathOf(c));
  } while (FindNextFileA(h, &f));
  FindClose(h);
  // Byte order, as the names are stored: B before a.
  for (size_t i = 0; i < n->children.size(); i++)
    for (size_t j = i + 1; j < n->children.size(); j++)
      if (std::strcmp(n->children[i]->name.c_str(), n->children[j]->name.c_str()) > 0)
        std::swap(n->children[i], n->children[j]);
}

// Clearing loaded makes the next opening read the disk again; hasSubdirs stays, so the node shows
// a plus once more. The one caller closes the selected node itself, so t.selected never points at
// a node deleted here.
void Close(Node* n) {
  for (Node* c : n->children) delete c;
  n->children.clear();
  n->loaded = n->expanded = false;
}

// Parent first, then each child with its whole branch. Paint walks in the same order, so row i is
// drawn at i * rowHeight; mouse hits and scrolling depend on that match.
void Order(Node* n, std::vector<Node*>& out) {
  out.push_back(n);
  for (Node* c : n->children) Order(c, out);
}
std::vector<Node*> Rows(const Tree& t) {
  std::vector<Node*> out;
  if (t.root) Order(t.root, out);
  return out;
}
int IndexOf(const std::vector<Node*>& rows, const Node* n) {
  for (size_t i = 0; i < rows.size(); i++)
    if (rows[i] == n) return int(i);
  return -1;
}

// The text lives only until SendMessageA returns, so the parent must copy it if it wants to keep
// it.
void Notify(Tree& t, UINT code, const Node* n) {
  std::string relative = RelativeOf(n);
  SendMessageA(t.parent, code, WPARAM(t.id), (LPARAM)relative.c_str());
}

// Must run after any change in the number of rows or the window height. With 20 rows of 16 pixels
// and a client height of 200, the range is 0 to 120. A scroll position left beyond the new end, as
// after closing a branch, is pulled back.
void UpdateBars(Tree& t) {
  int rows = int(Rows(t).size());
  int content = t.root ? rows * t.rowHeight : 0;
  int maxY = t.root ? (content - t.clientHeight > 0 ? content - t.clientHeight : 0) : 0;
  if (t.scrollY > maxY) t.scrollY = maxY;
  if (t.scrollY < 0) t.scrollY = 0;
  SetScrollRange(t.hwnd, SB_VERT, 0, maxY, FALSE);
  SetScrollPos(t.hwnd, SB_VERT, t.scrollY, TRUE);
}

// Takes any y and clamps it, so callers may pass values before the first row or far past the last.
void ScrollTo(Tree& t, int y) {
  int rows = int(Rows(t).size());
  int maxY = rows * t.rowHeight - t.clientHeight;
  if (maxY < 0) maxY = 0;
  if (y > maxY) y = maxY;
  if (y < 0) y = 0;
  if (y == t.scrollY) return;
  t.scrollY = y;
  SetScrollPos(t.hwnd, SB_VERT, y, TRUE);
  InvalidateRect(t.hwnd, nullptr, TRUE);
}

void Select(Tree& t, Node* n, bool notify) {
  if (!n || n == t.selected || t.busy) return;
  t.busy = true;
  t.selected = n;
  InvalidateRect(t.hwnd, nullptr, TRUE);
  if (notify) Notify(t, DTN_SELCHANGED, n);
  std::vector<Node*> rows = Rows(t);
  // Scrolls just far enough to show the row. With rows of 16 pixels, a height of 200 and no
  // scrolling yet, row 20 starts at 320 and ends at 336, so the view moves to 136 and the row
  // becomes the lowest one shown.
  int y = IndexOf(rows, n) * t.rowHeight;
  if (y < t.scrollY)
    ScrollTo(t, y);
  else if (y + t.rowHeight > t.scrollY + t.clientHeight)
    ScrollTo(t, y + t.rowHeight - t.clientHeight);
  t.busy = false;
}

// Toggles the selected node: one with children is closed, one without is read from disk. A folder
// already read, empty and without a sign is left alone, which saves a useless search.
void OpenSelected(Tree& t, bool notify) {
  Node* n = t.selected;
  if (!n) return;
  if (n->loaded && n->children.empty() && !n->hasSubdirs) return;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  if (!n->children.empty())
    Close(n);
  else
    ReadChildren(t, n);
  UpdateBars(t);
  InvalidateRect(t.hwnd, nullptr, TRUE);
  if (notify) Notify(t, DTN_OPENED, n);
  SetCursor(old);
}

Node* MakeRoot(Tree& t, const std::string& text) {
  auto* n = new Node;
  n->name = text;
  n->isAlias = !text.empty() && text[0] == ':';
  n->expanded = true;
  if (n->isAlias) {
    // full starts out zeroed, so an alias for which no directory is written ends up as an empty
    // string and is caught below.
    char name[VNM_PATH_MAX], full[VNM_PATH_MAX] = {};
    lstrcpynA(name, text.c_str(), sizeof name);
    VNMfullPathname(t.session, name, full);
    n->fullPath = full;
    // With an empty directory PathOf would yield "\", and the search would list the top of the
    // current drive under the alias.
    if (!full[0]) return n;
  }
  n->hasSubdirs = ProbeSubdirs(t, PathOf(n));
  ReadChildren(t, n);
  return n;
}

void SetRoot(Tree& t, LPARAM value) {
  delete t.root;
  t.root = nullptr;
  t.selected = nullptr;
  t.scrollX = t.scrollY = 0;
  // Values below 0x10000 can't be string pointers; they are codes, kept in noTree for WM_PAINT to
  // choose its text by.
  if (value && ULONG_PTR(value) >= 0x10000) {
    t.root = MakeRoot(t, reinterpret_cast<const char*>(value));
    Select(t, t.root, false);
  } else {
    t.noTree = value;
  }
  InvalidateRect(t.hwnd, nullptr, TRUE);
  // Comes after Select, which may have set a scroll position while the old range was still in
  // force; this sets the new range and then the position again.
  UpdateBars(t);
}

// Shows and selects a path; the caller's text is not changed.
void SetPath(Tree& t, LPARAM value) {
  if (t.busy) return;
  if (!value || ULONG_PTR(value) < 0x10000) {
    SetRoot(t, value);
    return;
  }
  std::string text = reinterpret_cast<const char*>(value);
  if (text.empty()) return;
  // Splits the text into root and rest. ":data:sub\x" gives ":data:" and "sub\x"; "\\srv\pub\a"
  // gives "\\srv\pub" and "\a"; "C:\a\b" gives "C:" and "\a\b".
  size_t rootEnd;
  if (text[0] == ':') {
    size_t close = text.find(':', 1);
    rootEnd = close == std::string::npos ? text.size() : close + 1;
  } else if (text.size() > 2 && text[0] == '\\' && text[1] == '\\') {
    size_t server = text.find('\\', 2);
    size_t share = server == std::string::npos ? std::string::npos : text.find('\\', server + 1);
    rootEnd = share == std::string::npos ? text.size() : share;
  } else {
    size_t slash = text.find('\\');
    rootEnd = slash == std::string::npos ? text.size() : slash;
  }
  std::string rootText = text.substr(0, rootEnd);
  if (rootText.size() == 2 && rootText[1] == ':') {
    UINT type = GetDriveTypeA((rootText + "\\").c_str());
    if (type == DRIVE_REMOVABLE || type == DRIVE_CDROM) {
      // Without this mode Windows may show its own "no disk" box for an empty drive. The previous
      // mode is put back right after the query because it applies to the whole process.
      UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
      ULARGE_INTEGER free = {};
      BOOL ready = GetDiskFreeSpaceExA((rootText + "\\").c_str(), &free, nullptr, nullptr);
      SetErrorMode(mode);
      if (!ready) return;  // no medium: the tree stays as it is
    }
  }
  // The comparison ignores case, so a path on the same root keeps the tree and its open branches.
  // The root text of a drive path is cut before the backslash, so a root set as "C:\" differs from
  // "C:" and is built anew.
  if (!t.root || lstrcmpiA(t.root->name.c_str(), rootText.c_str()) != 0) {
    delete t.root;
    t.selected = nullptr;
    t.scrollX = t.scrollY = 0;
    t.root = MakeRoot(t, rootText);
  }
  Node* at = t.root;
  std::string rest = text.substr(rootEnd);
  size_t start = 0;
  while (start < rest.size()) {
    size_t slash = rest.find('\\', start);
    std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? rest.size() : slash + 1;
    // Skips the empty parts made by the leading backslash of the rest, by doubled backslashes and
    // the like.
    if (part.empty()) continue;
    Node* next = nullptr;
    for (Node* c : at->children)
      if (lstrcmpiA(c->name.c_str(), part.c_str()) == 0) next = c;
    // A part that isn't found ends the walk, and the deepest folder reached so far is selected.
    if (!next) break;
    at = next;
    // The last folder of the path is opened too. A folder already read and found empty has
    // expanded set and isn't read again.
    if (at->children.empty() && !at->expanded) ReadChildren(t, at);
  }
  // Select returns at once for the node already selected; clearing it first makes sure the row is
  // scrolled into view in that case as well.
  t.selected = nullptr;
  Select(t, at, false);
  InvalidateRect(t.hwnd, nullptr, TRUE);
  UpdateBars(t);
}

void Metrics(Tree& t, HFONT font) {
  t.font = font;
  HDC dc = GetDC(t.hwnd);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  // The old font must go back into the device context before it is released.
  if (old) SelectObject(dc, old);
  ReleaseDC(t.hwnd, dc);
  t.iconSize = tm.tmHeight > 14 ? 15 : 11;
  t.iconTop = (15 - int(tm.tmHeight)) / 2;
  // Rows are at least 11 pixels high, the size of the small icon: a font height of 8 gives 11, one
  // of 13 gives 13. Mouse hits and the height rounding in WM_CREATE divide by this value, so it
  // must not be zero.
  t.rowHeight = tm.tmHeight <= 10 ? 11 : int(tm.tmHeight);
  t.textReserve = int(tm.tmAveCharWidth) * 13;
}

// A folder drawn in lines: closed, or open for the selected node; a plus or minus when it can
// open or close.
void DrawFolder(HDC dc, const Tree& t, int x, int y, const Node* n) {
  int s = t.iconSize;
  HBRUSH fill = CreateSolidBrush(n == t.selected ? RGB(255, 255, 160) : RGB(240, 208, 96));
  RECT body = {x, y + s / 4, x + s, y + s - 1};
  FillRect(dc, &body, fill);
  DeleteObject(fill);
  FrameRect(dc, &body, (HBRUSH)GetStockObject(BLACK_BRUSH));
  if (!n->hasSubdirs) return;
  int cx = x + s / 2, cy = y + s / 2 + 1;
  MoveToEx(dc, cx - 2, cy, nullptr);
  // LineTo leaves out its end point, so both strokes are five pixels long and centred on cx, cy.
  LineTo(dc, cx + 3, cy);
  if (!n->expanded) {
    MoveToEx(dc, cx, cy - 2, nullptr);
    LineTo(dc, cx, cy + 3);
  }
}

// Draws a node and its branch and returns the y of the last row used, from which the next sibling
// is placed. x and y are in content pixels; the scroll position is subtracted only when drawing.
// Each level is indented by 20.
int Paint(HDC dc, Tree& t, Node* n, int x, int y, const RECT& clip) {
  n->x = x;
  n->y = y;
  int d = x + 20;
  // The clip rectangle is in window pixels, so the scroll position is added to compare it with y.
  // Rows outside are not drawn, but their children are still visited, since these may be visible.
  if (y + t.rowHeight >= clip.top + t.scrollY && y <= clip.bottom + t.scrollY) {
    int sy = y - t.scrollY, sx = x - t.scrollX;
    MoveToEx(dc, sx, sy + t.rowHeight / 2, nullptr);
    LineTo(dc, d - t.scrollX - t.iconSize, sy + t.rowHeight / 2);
    DrawFolder(dc, t, d - t.scrollX - t.iconSize, sy + t.iconTop, n);
    if (n == t.selected) {
      SIZE size = {};
      GetTextExtentPoint32A(dc, n->name.c_str(), int(n->name.size()), &size);
      RECT mark = {d - t.scrollX + 2, sy, d - t.scrollX + 6 + size.cx, sy + t.rowHeight};
      FillRect(dc, &mark, GetSysColorBrush(t.hasFocus ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(t.hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    TextOutA(dc, d - t.scrollX + 4, sy, n->name.c_str(), int(n->name.size()));
  }
  int last = y;
  for (Node* c : n->children) {
    int r = last + t.rowHeight;
    // The vertical line runs from below the parent's row to the middle of the child's row, where
    // the child's own horizontal line begins.
    MoveToEx(dc, d - t.scrollX, y - t.scrollY + t.rowHeight, nullptr);
    LineTo(dc, d - t.scrollX, r - t.scrollY + t.rowHeight / 2);
    last = Paint(dc, t, c, d, r, clip);
  }
  return last;
}

// toParent decides whether the parent sees the key as well; with no root each key is simply passed
// on.
void Key(Tree& t, WPARAM key) {
  bool toParent = true;
  if (t.root) {
    std::vector<Node*> rows = Rows(t);
    int at = IndexOf(rows, t.selected);
    int last = int(rows.size()) - 1;
    switch (key) {
      case VK_LEFT:
        if (t.selected && t.selected->parent) Select(t, t.selected->parent, true);
        toParent = false;
        break;
      case VK_RIGHT:
        if (t.selected && t.selected->children.empty()) OpenSelected(t, false);
        // Tested again after opening, so a single press both opens a closed branch and moves to
        // its first child.
        if (t.selected && !t.selected->children.empty()) Select(t, t.selected->children[0], true);
        toParent = false;
        break;
      case VK_UP:
        if (at > 0) Select(t, rows[size_t(at - 1)], true);
        toParent = false;
        break;
      case VK_DOWN:
        if (at >= 0 && at < last) Select(t, rows[size_t(at + 1)], true);
        break;
      case VK_PRIOR:
      case VK_NEXT: {
        int n = t.rowHeight ? t.clientHeight / t.rowHeight : 0;
        if (n && at >= 0) {
          // Moves one row less than a full page, so one row stays in view: at 200 / 16 = 12 rows a
          // page, Page Down goes 11 rows on, and the result is clamped to the list.
          int to = key == VK_NEXT ? at + n - 1 : at - (n - 1);
          if (to < 0) to = 0;
          if (to > last) to = last;
          Select(t, rows[size_t(to)], true);
        }
        break;
      }
      case VK_HOME:
        Select(t, t.root, true);
        toParent = false;
        break;
      case VK_END:
        Select(t, rows.back(), true);
        toParent = false;
        break;
      case VK_ADD:
        if (t.selected && t.selected->children.empty()) OpenSelected(t, false);
        toParent = false;
        break;
      case VK_SUBTRACT:
        if (t.selected && !t.selected->children.empty()) OpenSelected(t, false);
        toParent = false;
        break;
    }
  }
  if (toParent) SendMessageA(t.parent, WM_KEYDOWN, key, 0);
}

LRESULT CALLBACK DrvTreeProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  Tree* t = TreeOf(w);
  switch (message) {
    case WM_CREATE: {
      t = new Tree;
      // Stored before anything else, because the SetWindowPos below sends WM_SIZE back to this
      // procedure while WM_CREATE is still running.
      SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(t));
      t->hwnd = w;
      t->parent = GetParent(w);
      t->id = GetDlgCtrlID(w);
      if (HWND desktop = AppGetDesktop()) SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_SESSION, (LPARAM)&t->session);
      HFONT font = t->parent ? (HFONT)SendMessageA(t->parent, WM_GETFONT, 0, 0) : nullptr;
      Metrics(*t, font ? font : (HFONT)GetStockObject(DEFAULT_GUI_FONT));
      if (!(GetWindowLongA(w, GWL_STYLE) & 0x100)) {
        RECT r;
        GetWindowRect(w, &r);
        // Without style bit 0x100 the height is cut to whole rows: 205 pixels with rows of 16
        // become 192. Control 4021 of the parent, if present, is resized along with it.
        int height = (r.bottom - r.top) / t->rowHeight * t->rowHeight;
        SetWindowPos(w, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (HWND frame = GetDlgItem(t->parent, 4021))
          SetWindowPos(frame, nullptr, 0, 0, r.right - r.left + 3, height + 3,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      RECT client;
      GetClientRect(w, &client);
      t->clientWidth = client.right;
      t->clientHeight = client.bottom;
      if (HWND desktop = AppGetDesktop()) {
        ProjVal read = {"Properties", "ExpandableBranches", nullptr, 0};
        // The returned value belongs to the caller and is released with fastfree. If there is no
        // desktop or no value, expandable stays false.
        if (SendMessageA(desktop, WM_GETPROJVAL, 0, reinterpret_cast<LPARAM>(&read)) && read.value) {
          t->expandable = lstrcmpiA(read.value, "True") == 0;
          fastfree(read.value);
        }
      }
      return 0;
    }
    case WM_DESTROY:
      if (t) {
        delete t->root;
        delete t;
        // Later messages to the window, such as WM_NCDESTROY, then find a null pointer instead of
        // freed memory.
        SetWindowLongPtrA(w, 0, 0);
      }
      return 0;
    case WM_SETFONT:
      if (t) Metrics(*t, (HFONT)wParam);
      return 0;
    case WM_GETFONT: return t ? (LRESULT)t->font : 0;
    case WM_SIZE:
      if (t) {
        t->clientWidth = LOWORD(lParam);
        t->clientHeight = HIWORD(lParam);
        InvalidateRect(w, nullptr, TRUE);
        UpdateBars(*t);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (t) t->hasFocus = message == WM_SETFOCUS;
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    // Claims the keys the dialog manager would otherwise take, so Tab, Escape and Enter arrive as
    // characters and WM_CHAR has to do their dialog work itself.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (t) {
        SetBkMode(dc, TRANSPARENT);
        HGDIOBJ old = t->font ? SelectObject(dc, t->font) : nullptr;
        if (t->root) {
          Paint(dc, *t, t->root, 0, 0, ps.rcPaint);
        } else {
          char text[128] = {};
          if (LPSTR s = GetRCString(nullptr, (t->noTree & 0xFFFF) ? kNoTreeMapped : kNoTree))
            lstrcpynA(text, s, sizeof text);
          TextOutA(dc, 2, 2, text, int(std::strlen(text)));
        }
        if (old) SelectObject(dc, old);
      }
      EndPaint(w, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      if (t) Key(*t, wParam);
      return 0;
    case WM_CHAR:
      if (!t) return 0;
      if (wParam == VK_TAB) {
        // A wParam of 1 moves the focus to the previous control, 0 to the next one.
        PostMessageA(t->parent, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
      } else if (wParam == VK_ESCAPE) {
        PostMessageA(t->parent, WM_COMMAND, IDCANCEL, 0);
      } else if (t->root && wParam == VK_RETURN) {
        SendMessageA(t->parent, WM_COMMAND, IDOK, 0);
      } else if (t->root && wParam == ' ' && t->selected) {
        Notify(*t, DTN_SELCHANGED, t->selected);
        if (!t->selected->children.empty()) {
          if (t->selected->expanded) OpenSelected(*t, false);
        } else {
          OpenSelected(*t, true);
        }
      } else if (t->root && wParam == '+') {
        // The keypad plus has already been handled as VK_ADD before this character arrives; the
        // test for children keeps it from closing the branch just opened. The test for minus below
        // works the same way round.
        if (t->selected && t->selected->children.empty()) OpenSelected(*t, false);
      } else if (t->root && wParam == '-') {
        if (t->selected && !t->selected->children.empty()) OpenSelected(*t, false);
      } else if (t->root) {
        std::vector<Node*> rows = Rows(*t);
        int at = IndexOf(rows, t->selected);
        char wanted = char(wParam & 0xFF);
        if (wanted >= 'a' && wanted <= 'z') wanted = char(wanted - 'a' + 'A');
        // Starts after the selected row, wraps round and ends on that row itself: with 5 rows and
        // row 3 selected the order is 4, 0, 1, 2, 3. Pressing a letter repeatedly thus steps
        // through the rows that begin with it. Just a to z are matched without regard to case.
        for (size_t k = 1; k <= rows.size(); k++) {
          Node* n = rows[(size_t(at < 0 ? 0 : at) + k) % rows.size()];
          char first = n->name.empty() ? 0 : n->name[0];
          if (first >= 'a' && first <= 'z') first = char(first - 'a' + 'A');
          if (first == wanted) {
            Select(*t, n, false);
            break;
          }
        }
        SendMessageA(t->parent, WM_CHAR, wParam, lParam);
      } else {
        SendMessageA(t->parent, WM_CHAR, wParam, lParam);
      }
      return 0;
    case WM_SYSCHAR: return SendMessageA(t ? t->parent : GetParent(w), message, wParam, lParam);
    case WM_VSCROLL:
      if (t && t->root) {
        int page = t->clientHeight, line = t->rowHeight, y = t->scrollY;
        switch (LOWORD(wParam)) {
          case SB_LINEUP: y -= line; break;
          case SB_LINEDOWN: y += line; break;
          case SB_PAGEUP: y -= page; break;
          case SB_PAGEDOWN: y += page; break;
          case SB_THUMBPOSITION:
          case SB_THUMBTRACK: y = HIWORD(wParam); break;
          case SB_TOP: y = 0; break;
          // Far beyond any real content height; ScrollTo cuts it to the last position.
          case SB_BOTTOM: y = 1 << 30; break;
        }
        ScrollTo(*t, y);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!t || !t->root) {
        MessageBeep(0);
        return 0;
      }
      SetFocus(w);
      std::vector<Node*> rows = Rows(*t);
      // The row number is an index into the list from Rows; the scroll position turns the window
      // position into a content position first.
      int row = (short(HIWORD(lParam)) + t->scrollY) / t->rowHeight;
      if (row < 0 || row >= int(rows.size())) return 0;
      Node* hit = rows[size_t(row)];
      if (message == WM_LBUTTONDOWN) {
        Select(*t, hit, true);
      } else if (!hit->children.empty()) {
        Select(*t, hit, false);
        OpenSelected(*t, false);
      } else {
        // The first click of the pair has normally selected this row as WM_LBUTTONDOWN, so this
        // seldom changes anything; it makes sure OpenSelected works on the row that was hit.
        Select(*t, hit, false);
        OpenSelected(*t, true);
        Notify(*t, DTN_SELCHANGED, hit);
      }
      return 0;
    }
    case DTM_SETROOT:
      if (t) SetRoot(*t, lParam);
      return 0;
    case DTM_SETPATH:
      if (t) SetPath(*t, lParam);
      return 0;
    case DTM_GETSELECTED:
      // For tests and hosts: the relative path of the selection into a 260-character buffer.
      if (t && t->selected && lParam) lstrcpynA(reinterpret_cast<LPSTR>(lParam), RelativeOf(t->selected).c_str(), 260);
      // The result tells whether there is a selection, so a null buffer can be passed just to ask
      // that.
      return t && t->selected ? 1 : 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

}  // namespace

namespace coresvc {
// For registering the window class, which must provide the extra bytes that TreeOf reads.
WNDPROC DriveTreeProc() { return DrvTreeProc; }
}  // namespace coresvc
