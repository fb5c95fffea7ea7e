// The directory chooser: a modal dialog with a tree of the aliases it was given and of the
// drives, whose branches are read when they open, and an edit with the chosen directory.
#include <windows.h>

#include "win32/commctrl.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "maker/mfcsvc.h"
#include "maker/tlvctl90.h"
#include "deskproto/messages.h"

namespace {

// Callers work through one opaque handle: InitAliasPath creates a ChooserState, the setters fill
// it, CreateDirectoryChooserDialog runs the modal dialog over it, GetReturnString copies the
// choice out and FreeAliasPath deletes it. ChooserProc reaches the state through DWLP_USER. Tree
// and edit are coupled one way: selecting an item writes its directory into the edit, while OK
// reads only the edit, so a typed path counts as much as a picked one. Each tree item carries a
// pointer to a path string that the state owns, and Fill reads a branch from that path.
constexpr WORD kEdit = 101, kTree = 102, kHelp = 9;
constexpr UINT kDoHelp = WM_DOHELP;  // the desktop's help request: lParam the context

struct ChooserState {
  std::vector<std::pair<std::string, std::string>> aliases;  // shown name ("WORK:"), directory
  std::string title = "Directory Browser";
  std::string start;
  std::string result;
  HWND helpWindow = nullptr;
  DWORD helpContext = 0;
  HWND tree = nullptr;
  // Owned here and deleted with the state. Tree items hold these same pointers, so the state must
  // outlive the dialog and must not be copied, or the strings would be deleted twice.
  std::vector<std::string*> paths;  // the directory of each tree item (item data)
  ~ChooserState() {
    for (std::string* p : paths) delete p;
  }
};

// TVI_ROOT is a marker and not a real item, so the top level has to be asked for with TVGN_ROOT.
HTREEITEM FirstChild(HWND tree, HTREEITEM parent) {
  if (parent == TVI_ROOT) return TreeView_GetNextItem(tree, nullptr, TVGN_ROOT);
  return TreeView_GetNextItem(tree, parent, TVGN_CHILD);
}
HTREEITEM NextSibling(HWND tree, HTREEITEM item) { return TreeView_GetNextItem(tree, item, TVGN_NEXT); }
BOOL GetItem(HWND tree, TVITEMA* item) {
  return SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)) != 0;
}

bool IsDirectory(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// An empty path stays empty; a slash added to it would turn it into the root of the current drive.
std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

// A text typed in alias form (":NAME:" and maybe a path below it) of one of the chooser's
// aliases is that alias's directory; any other text stays as it is.
std::string ExpandAlias(const ChooserState& s, const std::string& text) {
  size_t second = text.size() > 1 && text[0] == ':' ? text.find(':', 1) : std::string::npos;
  if (second == std::string::npos) return text;
  // The closing colon stays in the name because aliases are stored with it: ":WORK:sub" has its
  // second colon at 5, which gives "WORK:" and "sub". With WORK: standing for C:\Data the result
  // is C:\Data\sub, and ":WORK:\sub" gives the same.
  const std::string shown = text.substr(1, second), rest = text.substr(second + 1);
  for (const auto& alias : s.aliases)
    if (lstrcmpiA(alias.first.c_str(), shown.c_str()) == 0 && !alias.second.empty()) {
      std::string directory = alias.second;
      if (rest.empty()) return directory;
      return WithSlash(directory) + (rest[0] == '\\' ? rest.substr(1) : rest);
    }
  return text;
}

std::vector<std::string> Subdirectories(const std::string& directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((WithSlash(directory) + "*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // Skips every name that begins with a dot. That includes "." and "..", which would otherwise
    // let a branch open into itself or its parent without end.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName[0] != '.')
      names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
  return names;
}

// The item is given a child count of 1 without looking at the disk, so it shows an expand button
// at once; Fill corrects the count if nothing is found.
HTREEITEM AddItem(ChooserState& s, HTREEITEM parent, const std::string& text, const std::string& path) {
  auto* data = new std::string(path);
  s.paths.push_back(data);
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<LPSTR>(text.c_str());
  insert.item.lParam = reinterpret_cast<LPARAM>(data);
  insert.item.cChildren = 1;  // read when it opens
  return TreeView_InsertItem(s.tree, &insert);
}

const std::string* PathOf(HWND tree, HTREEITEM item) {
  TVITEMA it = {};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  if (!item || !GetItem(tree, &it)) return nullptr;
  return reinterpret_cast<const std::string*>(it.lParam);
}

// Reads the subdirectories of an item the first time it opens.
void Fill(ChooserState& s, HTREEITEM item) {
  // Existing children mean the branch was read before; reading it again would add every name
  // twice.
  if (FirstChild(s.tree, item)) return;
  const std::string* path = PathOf(s.tree, item);
  if (!path) return;
  std::vector<std::string> names = Subdirectories(*path);
  // AddItem appends to s.paths while path is in use. That is sound because the vector holds
  // pointers: when it grows, the strings themselves stay where they are.
  for (const std::string& name : names) AddItem(s, item, name, WithSlash(*path) + name);
  // Takes the expand button away. A directory that cannot be read also yields no names and ends up
  // here.
  if (names.empty()) {
    TVITEMA it = {};
    it.mask = TVIF_CHILDREN;
    it.hItem = item;
    it.cChildren = 0;
    SendMessageA(s.tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  }
}

HTREEITEM ChildNamed(HWND tree, HTREEITEM parent, const std::string& name) {
  char text[MAX_PATH];
  for (HTREEITEM c = FirstChild(tree, parent); c; c = NextSibling(tree, c)) {
    TVITEMA it = {};
    it.mask = TVIF_TEXT;
    it.hItem = c;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    if (GetItem(tree, &it) && lstrcmpiA(text, name.c_str()) == 0) return c;
  }
  return nullptr;
}

// Opens the tree down to the start text: an alias in colons and a path below it, or a path.
void SelectStart(ChooserState& s) {
  std::string start = s.start;
  HTREEITEM item = nullptr;
  std::string rest;
  if (start.size() > 1 && start[0] == ':') {
    size_t close = start.find(':', 1);
    // The name is rebuilt with its colon to match the item text: ":WORK:\a" closes at 5, giving
    // "WORK:" and the rest "\a". Without a closing colon everything after the first one is the
    // name.
    std::string name = start.substr(1, close == std::string::npos ? std::string::npos : close - 1) + ":";
    item = ChildNamed(s.tree, TVI_ROOT, name);
    rest = close == std::string::npos ? std::string() : start.substr(close + 1);
  } else if (start.size() >= 2 && start[1] == ':') {
    item = ChildNamed(s.tree, TVI_ROOT, start.substr(0, 2));
    // Skips drive, colon and slash: "C:\Tools\Bin" leaves "Tools\Bin". The minimum keeps a bare
    // "C:" from asking for a position past its end, which would throw.
    rest = start.substr(std::min<size_t>(start.size(), 3));
  }
  while (item && !rest.empty()) {
    size_t slash = rest.find('\\');
    std::string part = rest.substr(0, slash);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    // Leading or doubled slashes give empty parts, which are passed over.
    if (part.empty()) continue;
    // ChildNamed sees only items already in the tree, so the branch must be read before the next
    // part is looked up.
    Fill(s, item);
    TreeView_Expand(s.tree, item, TVE_EXPAND);
    HTREEITEM child = ChildNamed(s.tree, item, part);
    // A missing part ends the walk, and the deepest directory that was found gets selected.
    if (!child) break;
    item = child;
  }
  if (item) {
    TreeView_SelectItem(s.tree, item);
    TreeView_EnsureVisible(s.tree, item);
  }
}

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<ChooserState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // Stored before the tree exists, because the tree's notifications arrive during this same
      // message and need the state.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      s = reinterpret_cast<ChooserState*>(lParam);
      SetWindowTextA(dialog, s->title.c_str());
      RECT area = {6, 30, 184, 150};
      MapDialogRect(dialog, &area);
      s->tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS |
                                    TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                area.left, area.top, area.right - area.left, area.bottom - area.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTree)), nullptr, nullptr);
      SendMessageA(s->tree, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), 0);
      // Tab order follows the window order, so this puts the tree right after the edit instead of
      // behind the buttons.
      SetWindowPos(s->tree, GetDlgItem(dialog, kEdit), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      for (const auto& alias : s->aliases) AddItem(*s, TVI_ROOT, alias.first, alias.second);
      char drives[128] = {};
      GetLogicalDriveStringsA(sizeof drives, drives);
      // The buffer holds zero-terminated roots one after another, ended by an empty string. "C:\"
      // is shown as "C:", the form SelectStart looks for, and keeps "C:\" as its directory.
      for (const char* d = drives; *d; d += std::strlen(d) + 1) AddItem(*s, TVI_ROOT, std::string(d, 2), d);
      // Leaves room for the terminator in the MAX_PATH buffer that OK reads into.
      SendDlgItemMessageA(dialog, kEdit, EM_LIMITTEXT, MAX_PATH - 1, 0);
      // Needs the aliases and drives in place. Selecting an item already writes its directory into
      // the edit, so the start text has to be set after this call.
      SelectStart(*s);
      // The edit starts with the start directory, also when the tree has no item for it.
      if (!s->start.empty() && s->start[0] != ':') {
        SetDlgItemTextA(dialog, kEdit, s->start.c_str());
      } else if (const std::string* path = PathOf(s->tree, TreeView_GetSelection(s->tree))) {
        SetDlgItemTextA(dialog, kEdit, path->c_str());
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      // The state is null until WM_INITDIALOG has stored it, and notifications of other controls
      // are not for this code.
      if (!s || header->idFrom != kTree) return FALSE;
      auto* view = reinterpret_cast<NMTREEVIEWA*>(lParam);
      // Runs before the branch opens, so the children are there when it is drawn; collapsing sends
      // the same code with another action.
      if (header->code == TVN_ITEMEXPANDINGA && view->action == TVE_EXPAND) Fill(*s, view->itemNew.hItem);
      if (header->code == TVN_SELCHANGEDA)
        if (const std::string* path = PathOf(s->tree, view->itemNew.hItem))
          SetDlgItemTextA(dialog, kEdit, path->c_str());
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          char text[MAX_PATH] = {};
          GetDlgItemTextA(dialog, kEdit, text, sizeof text);
          std::string chosen = ExpandAlias(*s, text);
          // An alias the chooser does not list (a server's, say) goes back as it was typed:
          // the caller knows what the alias stands for and says why it cannot be used.
          const bool otherAlias = !chosen.empty() && chosen[0] == ':' && chosen.find(':', 1) != std::string::npos;
          if (chosen.empty()) {
            MessageBeep(0);  // nothing chosen: the chooser stays
            SetFocus(GetDlgItem(dialog, kEdit));
            return TRUE;
          }
          if (!otherAlias && !IsDirectory(chosen)) {
            // No such directory: the user is told which, and the chooser stays with the text
            // selected for another try.
            const std::string message = "Path " + WithSlash(chosen) + " does not exist.";
            MessageBoxA(dialog, message.c_str(), s->title.c_str(), MB_OK | MB_ICONEXCLAMATION);
            HWND edit = GetDlgItem(dialog, kEdit);
            SetFocus(edit);
            SendMessageA(edit, EM_SETSEL, 0, -1);
            return TRUE;
          }
          // The one place a result is set; cancelling or closing leaves it empty.
          s->result = chosen;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case kHelp:
          if (s && s->helpWindow && s->helpContext) SendMessageA(s->helpWindow, kDoHelp, 0, s->helpContext);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
  }
  return FALSE;
}

ChooserState* State(HANDLE chooser) { return static_cast<ChooserState*>(chooser); }

}  // namespace

extern "C" {

HANDLE WINAPI InitAliasPath(void) { return new ChooserState; }

// Both strings are copied. The shown name must end in its colon, as in "WORK:", since ExpandAlias
// and SelectStart compare with it; a pair lacking either string is ignored.
void WINAPI AddAliasPath(HANDLE chooser, const LPCSTR* pair) {
  if (!chooser || !pair || !pair[0] || !pair[1]) return;
  State(chooser)->aliases.emplace_back(pair[0], pair[1]);
}

// A null or empty title keeps the one already set.
void WINAPI SetDirectoryBrowserTitle(HANDLE chooser, LPCSTR title) {
  if (chooser && title && title[0]) State(chooser)->title = title;
}

void WINAPI SetDirBrowserStartingDirectory(HANDLE chooser, LPCSTR start) {
  if (chooser) State(chooser)->start = start ? start : "";
}

void WINAPI SetHelpInfo(HANDLE chooser, HWND helpWindow, DWORD helpContext) {
  if (!chooser) return;
  State(chooser)->helpWindow = helpWindow;
  State(chooser)->helpContext = helpContext;
}

// Returns only after the dialog has closed. Cancel and a dialog that could not be created both
// give FALSE.
BOOL WINAPI CreateDirectoryChooserDialog(HWND parent, HANDLE chooser) {
  if (!chooser) return FALSE;
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES};
  // Registers the tree view class, without which creating the tree in WM_INITDIALOG would fail.
  InitCommonControlsEx(&controls);
  WDialogTemplate dialog("Directory Browser", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 250,
                         158);
  dialog.AddItem(0x0082, "&Directory name:", 0, 6, 6, 178, 8, 0xFFFF);
  dialog.AddItem(0x0081, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 16, 178, 12, kEdit);
  dialog.AddItem(0x0080, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 192, 6, 50, 14, IDOK);
  dialog.AddItem(0x0080, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 192, 23, 50, 14, IDCANCEL);
  dialog.AddItem(0x0080, "Help", BS_PUSHBUTTON | WS_TABSTOP, 192, 46, 50, 14, kHelp);
  // Keeps an earlier choice from being read back after this run is cancelled.
  State(chooser)->result.clear();
  INT_PTR answer =
      DialogBoxIndirectParamA(nullptr, dialog.Get(), parent, ChooserProc, reinterpret_cast<LPARAM>(chooser));
  return answer == IDOK;
}

// The buffer must hold MAX_PATH characters: up to 259 are copied, then the terminator. A null
// chooser gives an empty string.
void WINAPI GetReturnString(HANDLE chooser, LPSTR buffer) {
  if (!buffer) return;
  buffer[0] = 0;
  if (chooser) lstrcpynA(buffer, State(chooser)->result.c_str(), MAX_PATH);
}

void WINAPI FreeAliasPath(HANDLE chooser) { delete State(chooser); }
}
