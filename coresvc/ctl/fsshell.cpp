// The shell-style file list of the open-document dialog: a list view of the selected place's
// files with the table icon, sorted by name, its item records, the text of its selection, and
// the context menu of table commands that call two outside libraries named by resource
// strings. The shell's functions are bound by name from its library at each use.
#include <windows.h>

#include "win32/commctrl.h"
#include "win32/shellapi.h"

#include <climits>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"

namespace csfsshell {

constexpr int kShellList = 24812, kNameEdit = 4007;
constexpr WORD kNoMemory = 33025, kInternal = 33026, kEnumEnd = 8706;
constexpr char kShellLibrary[] = "shell32.dll";
constexpr char kStateProp[] = "FSSL";

template <typename F>
F Entry(HMODULE library, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// Loads the shell's library by name, binds one entry, and frees the library afterwards.
class ShellEntry {
 public:
  explicit ShellEntry(const char* name, const char* library = kShellLibrary) : module_(LoadLibraryA(library)) {
    if (module_) entry_ = Entry<void*>(module_, name);
  }
  ~ShellEntry() {
    if (module_) FreeLibrary(module_);
  }
  template <typename F>
  F Get() const {
    return reinterpret_cast<F>(entry_);
  }

 private:
  HMODULE module_;
  void* entry_ = nullptr;
};

struct ListRecord {
  IShellFolder* folder;
  void* root;
  void* combinedRoot;
  FSDLGSTATE* state;
};

// An identifier list of one name item: its byte count, the name with its zero, and the
// ending zero count.
BYTE* NameItem(LPCSTR name) {
  size_t n = std::strlen(name);
  if (n > 0xFFF0) return nullptr;
  auto* id = static_cast<BYTE*>(fastmalloc(n + 5));
  if (!id) return nullptr;
  WORD count = WORD(n + 3);
  std::memcpy(id, &count, 2);
  std::memcpy(id + 2, name, n + 1);
  return id;  // the ending zero count is the block's zero fill
}

struct EnumState {
  FSINFO* fs;
  HWND list;
  IShellFolder* folder;
  bool failed;
};

LONG AddItem(void*, LONG_PTR user, LPCSTR name) {
  auto* e = reinterpret_cast<EnumState*>(user);
  auto* item = static_cast<FSshellItem*>(fastmalloc(sizeof(FSshellItem)));
  BYTE* id = item ? NameItem(name) : nullptr;
  if (!id) {
    fastfree(item);
    e->failed = true;
    return 1;
  }
  item->folder = e->folder;
  item->id = id;
  e->folder->AddRef();
  LVITEMA lv{};
  lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  // Appended: the sort puts the items in order afterwards, and an append moves no items.
  lv.iItem = INT_MAX;
  lv.pszText = const_cast<LPSTR>(name);
  lv.iImage = 0;
  lv.lParam = reinterpret_cast<LPARAM>(item);
  if (SendMessageA(e->list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv)) < 0) {
    FSfreeShellItem(item);
    e->failed = true;
    return 1;
  }
  return 0;
}

bool Enumerate(FSDLGSTATE* state, HWND list, IShellFolder* folder) {
  FSINFO* fs = state->fs;
  std::memset(fs->groups, 0, sizeof fs->groups);
  const char* base = fs->curPath >= 0 && DWORD(fs->curPath) < fs->pathCount ? fs->paths[fs->curPath].path : "";
  char pattern[FS_NAME_MAX] = {};
  GetDlgItemTextA(state->dialog, kNameEdit, pattern, sizeof pattern);
  PathSpec spec{};
  WORD r = VNMdecomposePathSpec(fs->owner, &spec, fs->curKind, pattern[0] ? pattern : nullptr, base);
  if (r) {
    if (fs->app) LogErrorStack(fs->app, r, 1);
    return false;
  }
  if (!pattern[0]) {
    LONG kind = spec.alias[0] && VNMisDBserver(fs->session, spec.alias) && fs->curKind == 1 ? 9 : fs->curKind;
    char alias[40] = {};
    if (spec.alias[0]) wsprintfA(alias, ":%s:", spec.alias);
    FSkindPattern(fs->session, alias, kind, pattern);
    r = VNMdecomposePathSpec(fs->owner, &spec, fs->curKind, pattern, base);
    if (r) {
      if (fs->app) LogErrorStack(fs->app, r, 1);
      return false;
    }
  }
  spec.skipServerNames = (fs->flags & FSF_NOSERVERS) ? 1 : 0;
  EnumState e{fs, list, folder, false};
  r = VNMenumFiles(fs->owner, AddItem, reinterpret_cast<LONG_PTR>(&e), &spec);
  if (e.failed) r = kNoMemory;
  if (r == 0 || r == kEnumEnd) return true;
  if (r != VNM_OPEN_CANCELLED && fs->app) LogErrorStack(fs->app, r, 1);
  return false;
}

// The icon file and index of the ".db" type from the class registry.
void TableIconSource(char* file, int* index) {
  std::strcpy(file, "VNDVIEW.DLL");
  *index = 0;
  char cls[256] = {}, clsid[256] = {}, key[300], icon[MAX_PATH + 16] = {};
  LONG size = sizeof cls;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, ".db", cls, &size) != ERROR_SUCCESS || !cls[0]) return;
  wsprintfA(key, "%s\\CLSID", cls);
  size = sizeof clsid;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key, clsid, &size) != ERROR_SUCCESS || !clsid[0]) return;
  wsprintfA(key, "CLSID\\%s\\DefaultIcon", clsid);
  size = sizeof icon;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key, icon, &size) != ERROR_SUCCESS || !icon[0]) return;
  char* comma = std::strchr(icon, ',');
  if (!comma) return;
  *comma = 0;
  std::strncpy(file, icon, MAX_PATH - 1);
  file[MAX_PATH - 1] = 0;
  *index = std::atoi(comma + 1);
}

void ReplaceFirstImage(HIMAGELIST list, HICON icon) {
  ICONINFO info{};
  if (!list || !icon || !GetIconInfo(icon, &info)) return;
  ImageList_Replace(list, 0, info.hbmColor, info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
}

bool SetImageLists(HWND list) {
  char file[MAX_PATH];
  int index = 0;
  TableIconSource(file, &index);
  HICON large = nullptr, small = nullptr;
  FSextractIconEx(file, index, &large, &small, 1);
  SHFILEINFOA info{};
  auto smallList = reinterpret_cast<HIMAGELIST>(
      FSgetFileInfo("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  auto largeList = reinterpret_cast<HIMAGELIST>(FSgetFileInfo("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX));
  bool ok = smallList && largeList && smallList != reinterpret_cast<HIMAGELIST>(-1) &&
            largeList != reinterpret_cast<HIMAGELIST>(-1);
  if (ok) {
    ReplaceFirstImage(smallList, small);
    ReplaceFirstImage(largeList, large);
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(smallList));
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(largeList));
  }
  if (large) DestroyIcon(large);
  if (small) DestroyIcon(small);
  return ok;
}

int CALLBACK CompareNames(LPARAM a, LPARAM b, LPARAM) {
  auto* x = reinterpret_cast<const FSshellItem*>(a);
  auto* y = reinterpret_cast<const FSshellItem*>(b);
  return lstrcmpiA(reinterpret_cast<const char*>(x->id) + 2, reinterpret_cast<const char*>(y->id) + 2);
}

// The selected path entry's text followed by the item's name, at most 255 characters.
void FullName(const FSINFO* fs, const BYTE* id, char* out) {
  const char* base = fs->curPath >= 0 && DWORD(fs->curPath) < fs->pathCount ? fs->paths[fs->curPath].path : "";
  const char* name = id ? reinterpret_cast<const char*>(id) + 2 : "";
  size_t b = std::min<size_t>(std::strlen(base), 255);
  std::memcpy(out, base, b);
  size_t n = std::min<size_t>(std::strlen(name), 255 - b);
  std::memcpy(out + b, name, n);
  out[b + n] = 0;
}

// The outside library named by a resource string, or nothing when the string is empty.
HMODULE OutsideLibrary(UINT stringId) {
  char name[MAX_PATH + 1] = {};
  LPCSTR text = GetRCString(nullptr, stringId);
  if (!text || !text[0]) return nullptr;
  std::strncpy(name, text, MAX_PATH);
  return LoadLibraryA(name);
}

typedef LONG(WINAPI* CreateDialogEntry)(HWND dialog, LPCSTR fullName, LONG mode, LONG page);
typedef LONG(WINAPI* TableUtilityEntry)(HWND desktop, void* request);

void TableStructure(HWND dialog, LPCSTR fullName, LONG mode, LONG page) {
  HMODULE library = OutsideLibrary(14145);
  if (!library) return;
  if (auto entry = Entry<CreateDialogEntry>(library, "DoCreatDlgProc"))
    entry(dialog, fullName, mode, page);
  FreeLibrary(library);
}

// The table-utility request in its 64-bit layout: the name's pointer keeps its full width.
struct TableUtilityRequest {
  DWORD reserved0;
  LPCSTR fullName;
  DWORD reserved1[3];
  DWORD operation;  // 1 add, 2 copy, 3 delete, 4 empty
  DWORD confirm;    // 1 for delete and empty
  DWORD reserved2[6];
};

void TableUtility(HWND desktop, LPCSTR fullName, DWORD operation) {
  HMODULE library = OutsideLibrary(14147);
  if (!library) return;
  if (auto entry = Entry<TableUtilityEntry>(library, "TblUtilsDlgProc")) {
    TableUtilityRequest request{};
    request.fullName = fullName;
    request.operation = operation;
    request.confirm = operation == 3 || operation == 4 ? 1 : 0;
    entry(desktop, &request);
  }
  FreeLibrary(library);
}

}  // namespace csfsshell

SRVAPI HRESULT FSdesktopFolder(IShellFolder** folder) {
  if (folder) *folder = nullptr;
  auto entry = csfsshell::ShellEntry("SHGetDesktopFolder");
  auto f = entry.Get<HRESULT(WINAPI*)(IShellFolder**)>();
  HRESULT r = f ? f(folder) : HRESULT(-1);
  // The folder's code is the shell library's: once a folder is handed out the library stays
  // loaded for the process, or the items' references would outlive it.
  static HMODULE held = nullptr;
  if (r == S_OK && !held) held = LoadLibraryA(csfsshell::kShellLibrary);
  return r;
}

SRVAPI DWORD_PTR FSgetFileInfo(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags) {
  auto entry = csfsshell::ShellEntry("SHGetFileInfoA");
  auto f = entry.Get<DWORD_PTR(WINAPI*)(LPCSTR, DWORD, SHFILEINFOA*, UINT, UINT)>();
  return f ? f(path, attributes, info, size, flags) : DWORD_PTR(-1);
}

SRVAPI UINT FSextractIconEx(LPCSTR file, int index, HICON* large, HICON* small, UINT count) {
  auto entry = csfsshell::ShellEntry("ExtractIconExA");
  auto f = entry.Get<UINT(WINAPI*)(LPCSTR, int, HICON*, HICON*, UINT)>();
  return f ? f(file, index, large, small, count) : UINT(-1);
}

SRVAPI void FSfreeShellItem(FSshellItem* item) {
  if (!item) return;
  if (item->folder) item->folder->Release();
  fastfree(item->id);
  fastfree(item);
}

SRVAPI BOOL FSshellListNotify(const NMHDR* header) {
  if (!header || header->idFrom != UINT_PTR(csfsshell::kShellList) || header->code != UINT(LVN_DELETEITEM)) return FALSE;
  FSfreeShellItem(reinterpret_cast<FSshellItem*>(reinterpret_cast<const NMLISTVIEW*>(header)->lParam));
  return TRUE;
}

SRVAPI BOOL FSshellListClick(HWND dialog, const NMHDR* header) {
  if (!header || header->idFrom != UINT_PTR(csfsshell::kShellList) || header->code != UINT(NM_RCLICK)) return FALSE;
  HWND list = header->hwndFrom;
  LONG at = LONG(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  if (at < 0) return FALSE;
  LVITEMA lv{};
  lv.mask = LVIF_PARAM;
  lv.iItem = at;
  SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv));
  auto* item = reinterpret_cast<const FSshellItem*>(lv.lParam);
  if (!item) return FALSE;
  FSshellListMenu(dialog, item->folder, item->id);
  return TRUE;
}

SRVAPI HWND FScreateShellList(HWND dialog, FSDLGSTATE* state) {
  RECT client{};
  GetClientRect(dialog, &client);
  HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                              WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_LIST | LVS_SINGLESEL | LVS_SHAREIMAGELISTS |
                                  LVS_AUTOARRANGE,
                              0, 0, client.right, client.bottom, dialog, reinterpret_cast<HMENU>(csfsshell::kShellList),
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)), nullptr);
  if (list && state) SetPropA(list, csfsshell::kStateProp, state);
  return list;
}

SRVAPI WORD FSfillShellList(FSDLGSTATE* state, HWND list) {
  if (!state || !state->fs || !list) return csfsshell::kInternal;
  IShellFolder* folder = nullptr;
  if (FSdesktopFolder(&folder) != S_OK || !folder) return 0;
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  WORD result = 0;
  auto* record = static_cast<csfsshell::ListRecord*>(fastmalloc(sizeof(csfsshell::ListRecord)));
  if (!record) {
    result = csfsshell::kNoMemory;
  } else {
    record->folder = folder;
    folder->AddRef();
    record->state = state;
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    bool ok = csfsshell::SetImageLists(list);
    if (ok) {
      HWND captured = SetCapture(state->dialog);
      HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
      // The list is shown once, when it is filled and sorted.
      SendMessageA(list, WM_SETREDRAW, FALSE, 0);
      ok = csfsshell::Enumerate(state, list, folder);
      SetCursor(old);
      ReleaseCapture();
      (void)captured;
    }
    if (ok)
      SendMessageA(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(csfsshell::CompareNames));
    else
      result = csfsshell::kInternal;
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    record->folder->Release();
    fastfree(record);
  }
  folder->Release();
  return result;
}

SRVAPI LONG FSshellListSelection(HWND list, LPSTR buffer, LONG size, BOOL quote) {
  if (!list || !buffer || size <= 0) return -1;
  LONG count = LONG(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)), written = 0, used = 0;
  for (LONG i = 0; i < count; i++) {
    if (!(SendMessageA(list, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) & LVIS_SELECTED)) continue;
    char text[MAX_PATH + 1] = {};
    LVITEMA lv{};
    lv.iSubItem = 0;
    lv.pszText = text;
    lv.cchTextMax = MAX_PATH + 1;
    SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&lv));
    LONG n = LONG(std::strlen(text));
    if (size - used < n + 4) return -1;
    if (quote) {
      if (written) buffer[used++] = ' ';
      buffer[used++] = '"';
      std::memcpy(buffer + used, text, size_t(n));
      used += n;
      buffer[used++] = '"';
      buffer[used] = 0;
    } else {
      std::memcpy(buffer + used, text, size_t(n));
      used += n;
      buffer[used++] = 0;
      buffer[used] = 0;
    }
    written++;
  }
  if (!written) buffer[0] = 0;
  return written;
}

SRVAPI LONG FSshellListCount(HWND list) { return LONG(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

SRVAPI LONG FSshellListCommand(HWND dialog, const BYTE* id, UINT command) {
  HWND list = GetDlgItem(dialog, csfsshell::kShellList);
  auto* state = list ? static_cast<FSDLGSTATE*>(GetPropA(list, csfsshell::kStateProp)) : nullptr;
  if (!state || !state->fs) return 1;
  char full[256];
  csfsshell::FullName(state->fs, id, full);
  switch (command) {
    case 24301:
      if (id) SetWindowTextA(state->nameEdit, reinterpret_cast<const char*>(id) + 2);
      state->flags |= FSD_TABLEACCEPTED;
      PostMessageA((state->flags & FSD_EXPLORER) ? GetParent(dialog) : dialog, WM_COMMAND, IDCANCEL, 0);
      break;
    case 24303: csfsshell::TableStructure(dialog, full, 0, 5); break;
    case 24302: csfsshell::TableStructure(dialog, full, 1, 2); break;
    case 24305: csfsshell::TableUtility(state->owner, full, 1); break;
    case 24307: csfsshell::TableUtility(state->owner, full, 4); break;
    case 24304:
      csfsshell::TableUtility(state->owner, full, 2);
      FSfillShellList(state, list);
      break;
    case 24306:
      csfsshell::TableUtility(state->owner, full, 3);
      SetWindowTextA(state->nameEdit, "*");
      FSfillShellList(state, list);
      break;
    default: break;
  }
  return 1;
}

SRVAPI LONG FSshellListMenu(HWND dialog, IShellFolder*, const BYTE* id) {
  HMENU menu = static_cast<HMENU>(APloadMenu(nullptr, MAKEINTRESOURCEA(24300)));
  if (!menu) return 1;
  HMENU popup = GetSubMenu(menu, 0);
  POINT at{};
  GetCursorPos(&at);
  UINT command = popup ? UINT(TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, dialog, nullptr)) : 0;
  DestroyMenu(menu);
  if (command) FSshellListCommand(dialog, id, command);
  return 1;
}
