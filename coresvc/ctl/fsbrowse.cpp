// Browse requests: a caller's request for a file or a directory becomes a file-selection
// record; files go through the file dialogs, directories through the framework service
// library's directory chooser; the answer is written back into the request.
#include <windows.h>

#include <cstring>
#include <string>

#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "coresvc/strutil.h"

namespace {

constexpr WORD kDirectoryBrowserTemplate = 24705;
constexpr WORD kUnknownAlias = 33082;

LPSTR Duplicate(const char* text) {
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<LPSTR>(fastmalloc(DWORD(n)));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

bool Absolute(const char* dir) { return dir && ((dir[0] && dir[1] == ':') || (dir[0] == '\\' && dir[1] == '\\')); }

// The directory chooser of the framework service library, bound by name for one request.
struct Chooser {
  typedef HANDLE(WINAPI* InitFn)();
  typedef void(WINAPI* AddFn)(HANDLE, const LPCSTR*);
  typedef void(WINAPI* TextFn)(HANDLE, LPCSTR);
  typedef void(WINAPI* HelpFn)(HANDLE, HWND, DWORD);
  typedef BOOL(WINAPI* ShowFn)(HWND, HANDLE);
  typedef void(WINAPI* ResultFn)(HANDLE, LPSTR);
  typedef void(WINAPI* FreeFn)(HANDLE);
  HMODULE library = nullptr;
  InitFn init = nullptr;
  AddFn add = nullptr;
  TextFn title = nullptr, start = nullptr;
  HelpFn help = nullptr;
  ShowFn show = nullptr;
  ResultFn result = nullptr;
  FreeFn release = nullptr;

  // Only from the program folder: a library of that name elsewhere is never taken.
  bool Load() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    char* slash = n ? std::strrchr(path, '\\') : nullptr;
    if (!slash) return false;
    std::strcpy(slash + 1, "libmfcsvc.so");
    library = LoadLibraryA(path);
    if (!library) return false;
    init = reinterpret_cast<InitFn>(GetProcAddress(library, "InitAliasPath"));
    add = reinterpret_cast<AddFn>(GetProcAddress(library, "AddAliasPath"));
    title = reinterpret_cast<TextFn>(GetProcAddress(library, "SetDirectoryBrowserTitle"));
    start = reinterpret_cast<TextFn>(GetProcAddress(library, "SetDirBrowserStartingDirectory"));
    help = reinterpret_cast<HelpFn>(GetProcAddress(library, "SetHelpInfo"));
    show = reinterpret_cast<ShowFn>(GetProcAddress(library, "CreateDirectoryChooserDialog"));
    result = reinterpret_cast<ResultFn>(GetProcAddress(library, "GetReturnString"));
    release = reinterpret_cast<FreeFn>(GetProcAddress(library, "FreeAliasPath"));
    return init && add && title && start && help && show && result && release;
  }
  ~Chooser() {
    if (library) FreeLibrary(library);
  }
};

// A request for one directory, answered into a one-entry names array.
BrowserInfo DirectoryRequest(HWND owner, LPSTR alias, LPSTR* names) {
  BrowserInfo r{};
  r.owner = owner;
  r.instance = GetResourceInst();
  r.dirMode = 1;
  r.reserved = 1;
  r.nameCount = 1;
  r.names = names;
  r.alias = alias;
  return r;
}

bool HaveDirectoryTemplate() {
  HINSTANCE resources = GetResourceInst();
  HRSRC found = FindResourceA(resources, MAKEINTRESOURCEA(kDirectoryBrowserTemplate), (LPCSTR)RT_DIALOG);
  return found && LoadResource(resources, found);
}

int ChooseDirectory(FSINFO* fs, BrowserInfo* request, bool ex) {
  if (!HaveDirectoryTemplate()) return 0;
  Chooser c;
  if (!c.Load()) return 0;
  DWORD helpContext = ex ? 14 : (request->title ? 14 : 13);
  HANDLE handle = c.init();
  if (!handle) return 0;
  for (DWORD i = 0; i < fs->pathCount; i++) {
    FSpathEntry* e = &fs->paths[i];
    if (e->path[0] != ':') continue;
    char name[FS_NAME_MAX], full[FS_NAME_MAX] = {};
    strncpyz(name, e->path, sizeof name);
    VNMfullPathname(fs->session, name, full);
    LPCSTR pair[2] = {e->path + 1, full};
    c.add(handle, pair);
  }
  char startText[FS_NAME_MAX * 2];
  FSbrowseStartText(request->alias, request->dir, startText);
  LPCSTR title = fs->title ? fs->title : "";
  if (ex) {
    c.help(handle, fs->owner, helpContext);
    c.title(handle, title);
    c.start(handle, startText);
  } else {
    c.title(handle, title);
    c.start(handle, startText);
    c.help(handle, fs->owner, helpContext);
  }
  int answer = c.show(request->owner, handle) ? 1 : 0;
  char chosen[FS_NAME_MAX] = {};
  c.result(handle, chosen);
  chosen[FS_NAME_MAX - 1] = 0;
  strncpyz(fs->fileName, chosen, sizeof fs->fileName);
  c.release(handle);
  return answer;
}

void WriteBack(FSINFO* fs, BrowserInfo* request, bool ex) {
  char name[FS_NAME_MAX];
  strncpyz(name, fs->fileName, sizeof name);
  // A chosen directory is all directory: its last component is no file part.
  if (request->dirMode && name[0] && name[std::strlen(name) - 1] != '\\' && name[std::strlen(name) - 1] != ':' &&
      std::strlen(name) + 1 < sizeof name)
    std::strcat(name, "\\");
  PathSpec spec{};
  if (VNMdecomposePathSpec(fs->owner, &spec, fs->curKind, name, nullptr)) return;
  if (request->splitResult) {
    std::string dir;
    const char* d = spec.directory;
    if (spec.alias[0]) {
      if (request->alias) strncpyz(request->alias, spec.alias, 32);
      dir = d;
    } else if (d[0] && d[1] == ':' && d[2] == '\\') {
      char root[4] = {d[0], ':', '\\', 0};
      if (request->alias) strncpyz(request->alias, root, 32);
      if (request->driveOut) strncpyz(request->driveOut, root, 4);
      dir = d + 3;
    } else if (d[0] && d[1] == ':') {
      char root[4] = {d[0], ':', '\\', 0};
      if (request->alias) strncpyz(request->alias, root, 32);
      if (request->driveOut) strncpyz(request->driveOut, root, 4);
      dir = d + 2;
    } else {
      if (request->alias) request->alias[0] = 0;
      dir = d;
    }
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    if (request->dir) strncpyz(request->dir, dir.c_str(), FS_NAME_MAX);
    if (!request->dirMode) {
      request->kind = fs->curKind;
      if (request->pattern) strncpyz(request->pattern, spec.pattern, FS_NAME_MAX);
    }
  }
  if (!request->names) return;
  LONG room = request->nameCount > 0 ? request->nameCount : 1;
  request->nameCount = 0;
  if (request->dirMode) {
    std::string text;
    if (spec.alias[0]) text = std::string(":") + spec.alias + ":";
    text += spec.directory;
    if ((ex || !spec.server) && !text.empty() && text.back() != '\\') text += '\\';
    if ((request->names[0] = Duplicate(text.c_str()))) request->nameCount = 1;
    return;
  }
  // Several names come back only as far as the caller's array has room.
  DWORD count = (fs->flags & FSF_MULTISELECT) && fs->nameCount ? fs->nameCount : 1;
  if (count > DWORD(room)) count = DWORD(room);
  for (DWORD i = 0; i < count; i++) {
    char one[FS_NAME_MAX];
    strncpyz(one, (fs->flags & FSF_MULTISELECT) && fs->nameCount ? fs->names[i] : fs->fileName, sizeof one);
    if (ex)
      FSremoveDots(one);
    else if (request->splitResult)
      strncpyz(one, VNMbaseName(fs->session, one), sizeof one);
    if (!(request->names[i] = Duplicate(one))) break;
    request->nameCount = LONG(i + 1);
  }
}

int Browse(HWND owner, BrowserInfo* request, bool ex) {
  if (!request) return 0;
  if (!request->owner) request->owner = owner;
  FSINFO* fs = FSinfoFromBrowser(request);
  if (!fs) return 0;
  int answer;
  if (!request->dirMode) {
    fs->helpId = 116;
    answer = request->saveMode ? FSfileSave(request->owner, fs) : FSfileSelect(request->owner, fs);
  } else {
    answer = ChooseDirectory(fs, request, ex);
  }
  if (answer) WriteBack(fs, request, ex);
  FSdestroyFSinfo(fs);
  return answer;
}

int Positioned(BrowserInfo* request, bool ex) {
  if (!request) return 0;
  if (request->size.x == 0 && request->size.y == 0) {
    request->size.x = 297;
    request->size.y = 218;
    request->pos.x = (GetSystemMetrics(SM_CXSCREEN) - 297) / 2;
    request->pos.y = (GetSystemMetrics(SM_CYSCREEN) - 218) / 2;
  } else if (request->owner) {
    ClientToScreen(request->owner, &request->pos);
  }
  int answer = ex ? FSbrowseEx(request->owner, request) : FSbrowse(request->owner, request);
  if (request->owner && IsWindow(request->owner) && IsWindowEnabled(request->owner)) SetActiveWindow(request->owner);
  return answer;
}

}  // namespace

SRVAPI void FSbrowseStartText(LPCSTR alias, LPCSTR dir, LPSTR out) {
  out[0] = 0;
  if (!alias || !alias[0]) return;
  if (!dir) {
    strncpyz(out, alias, FS_NAME_MAX);
  } else if (Absolute(dir)) {
    strncpyz(out, dir, FS_NAME_MAX);
  } else if (alias[0] == ':') {
    strncpyz(out, (std::string(alias) + dir).c_str(), FS_NAME_MAX);
  } else {
    strncpyz(out, (std::string(":") + alias + ":").c_str(), FS_NAME_MAX);
  }
}

SRVAPI void FSremoveDots(LPSTR name) {
  if (!name) return;
  // The floor: the name's start, or what follows a drive or a \\server\share root.
  size_t floor = 0;
  if (name[0] && name[1] == ':') {
    floor = 2;
  } else if (name[0] == ':') {
    const char* close = std::strchr(name + 1, ':');
    if (close) floor = size_t(close - name) + 1;
  }
  std::string text = name;
  std::string out;
  size_t i = 0;
  out.assign(text, 0, floor);
  i = floor;
  while (i < text.size()) {
    if (text[i] == '\\' && text.compare(i, 3, "\\..") == 0 && (i + 3 == text.size() || text[i + 3] == '\\')) {
      size_t cut = out.find_last_of('\\');
      if (cut == std::string::npos || cut < floor) cut = floor;
      out.erase(cut);
      i += 3;
      continue;
    }
    if (text[i] == '\\' && text.compare(i, 2, "\\.") == 0 && (i + 2 == text.size() || text[i + 2] == '\\')) {
      i += 2;
      continue;
    }
    out += text[i++];
  }
  std::strcpy(name, out.c_str());
}

SRVAPI FSINFO* FSinfoFromBrowser(BrowserInfo* r) {
  if (!r) return nullptr;
  // Only a request that opens needs no overwrite question; a save asks before it replaces.
  LONG flags = FSF_DATABASES | (r->saveMode ? 0 : FSF_NOOVERWRITEPROMPT);
  if (r->multiSelect) flags |= FSF_MULTISELECT;
  if (r->noServers) flags |= FSF_NOSERVERS;
  if (r->dirMode) flags |= FSF_DIRONLY;
  DWORD mask = r->kindMask;
  if (mask == 0 && !r->filterText) mask = 0xFFFFFFFFu;
  if (!r->dirMode) {
    if (r->kind > 0 && r->kind < 32) mask |= 1u << r->kind;
    if (mask & (1u << 9)) mask |= 1u << 1;
  }
  DWORD bits = 0;
  for (int k = 0; k < 32; k++)
    if (mask & (1u << k)) bits++;
  bool haveDir = r->dir && r->dir[0];
  HWND desktop = AppGetDesktop();
  FSINFO* fs = FScreateFSinfo(desktop ? desktop : r->owner, flags, bits, haveDir ? 1 : 0, 0);
  if (!fs) return nullptr;
  if (r->alias && r->alias[0]) {
    char bare[40];
    VNMstripColons(r->alias, bare);
    if (!VNMisDBserver(fs->session, bare)) {
      char name[FS_NAME_MAX], full[FS_NAME_MAX] = {};
      strncpyz(name, r->alias, sizeof name);
      bool found = VNMfullPathname(fs->session, name, full) == 0 && VNMcheckPath(full) == 0;
      if (!found) {
        std::string colons = std::string(":") + bare + ":";
        strncpyz(name, colons.c_str(), sizeof name);
        found = VNMfullPathname(fs->session, name, full) == 0 && VNMcheckPath(full) == 0;
      }
      if (!found) {
        if (fs->app) LogErrorStack(fs->app, kUnknownAlias, 1);
        if (r->dir) r->dir[0] = 0;
        r->alias[0] = 0;
        haveDir = false;
      } else {
        char swapped[FS_NAME_MAX * 2] = {};
        if (VNMexternalizeAlias(r->alias, swapped) == 0 && std::strcmp(swapped, r->alias) != 0)
          strncpyz(r->alias, swapped, 32);
      }
    } else if (r->alias[0] != ':') {
      std::string colons = std::string(":") + r->alias + ":";
      strncpyz(r->alias, colons.c_str(), 32);
    }
    fs->curPath = 0;
    for (DWORD i = 0; r->alias[0] && i < fs->pathCount; i++)
      if (lstrcmpiA(fs->paths[i].path, r->alias) == 0) fs->curPath = LONG(i);
  }
  if (haveDir) {
    FSpathEntry* e = &fs->paths[fs->pathCount - 1];
    strncpyz(e->path, r->dir, sizeof e->path);
    e->kind = VNMgetAliasTypeFromPath(r->dir);
    fs->curPath = LONG(fs->pathCount - 1);
  }
  if (r->title) {
    fs->title = Duplicate(r->title);
    fs->titleOwned = fs->title ? 1 : 0;
  }
  // The filter text and default extension stay the request's: the record only borrows them.
  fs->filterText = r->filterText;
  fs->defExt = r->defExt;
  fs->ofnFlags = r->ofnFlags;
  fs->curKind = r->kind;
  DWORD slot = 0;
  for (int k = 0; k < 32; k++)
    if (mask & (1u << k)) fs->types[slot++] = k;
  if (!r->dirMode && fs->curKind == 0)
    for (DWORD i = 0; i < fs->typeCount; i++)
      if (fs->types[i]) {
        fs->curKind = fs->types[i];
        break;
      }
  PathSpec spec{};
  const char* pattern = (!r->dirMode && r->pattern && r->pattern[0]) ? r->pattern : "";
  if (VNMbuildFileFilter(fs->owner, &spec, r->kind, r->alias ? r->alias : "", r->dir ? r->dir : "", pattern) == 0)
    VNMcomposePathSpec(&spec, fs->fileName);
  return fs;
}

SRVAPI int FSbrowse(HWND owner, BrowserInfo* request) { return Browse(owner, request, false); }
SRVAPI int FSbrowseEx(HWND owner, BrowserInfo* request) { return Browse(owner, request, true); }
SRVAPI int MakeBrowser(BrowserInfo* request) { return Positioned(request, false); }
SRVAPI int MakeBrowserEx(BrowserInfo* request) { return Positioned(request, true); }

SRVAPI int WINAPI CommonBrowserDialog(HWND owner, LPSTR path, int size) {
  if (!path) return 0;
  char alias[262] = {};
  strncpyz(alias, path, sizeof alias);
  LPSTR names[1] = {nullptr};
  BrowserInfo request = DirectoryRequest(owner, alias, names);
  request.parentWnd = owner;
  request.noServers = 1;
  int answer = MakeBrowser(&request);
  int result = 0;
  if (answer && request.nameCount >= 1 && names[0]) {
    std::string chosen = names[0];
    if (chosen.size() > 1 && chosen.back() == '\\' && !(chosen.size() == 3 && chosen[1] == ':')) chosen.pop_back();
    if (size > 0) strncpyz(path, chosen.c_str(), size_t(size));
    result = 1;
  }
  if (names[0]) fastfree(names[0]);
  return result;
}

SRVAPI int FSbrowseCommand(HWND dialog, FSINFO* fs) {
  if (!fs) return 1;
  const char* selected = fs->curPath >= 0 && DWORD(fs->curPath) < fs->pathCount ? fs->paths[fs->curPath].path : "";
  PathSpec place{};
  VNMdecomposePathSpec(fs->owner, &place, fs->curKind, selected, nullptr);
  char alias[40] = {}, pattern[FS_NAME_MAX] = {};
  strncpyz(alias, place.alias, sizeof alias);
  GetDlgItemTextA(dialog, 4007, pattern, sizeof pattern);
  if (!pattern[0]) FSkindPattern(fs->session, "", fs->curKind, pattern);
  LPSTR names[1] = {nullptr};
  BrowserInfo r = DirectoryRequest(dialog, alias, names);
  r.style = 0x10C80000;
  r.splitResult = 1;
  r.dir = place.directory;
  r.pattern = pattern;
  r.kind = fs->curKind;
  for (DWORD i = 0; i < fs->typeCount; i++)
    if (fs->types[i] >= 0 && fs->types[i] < 32) r.kindMask |= 1u << fs->types[i];
  if (r.kindMask & 2) r.kindMask |= 1u << 9;
  r.noServers = (fs->flags & FSF_NOSERVERS) ? 1 : 0;
  if (!MakeBrowser(&r)) {
    if (names[0]) fastfree(names[0]);
    return 1;
  }
  HWND edit = GetDlgItem(dialog, 4012) ? GetDlgItem(dialog, 4012) : GetDlgItem(dialog, 4007);
  bool kindChanged = r.kind != fs->curKind;
  if (kindChanged) FSselectKind(dialog, fs, r.kind);
  std::string chosen = names[0] ? names[0] : "";
  if (names[0]) fastfree(names[0]);
  if (!edit) return 1;
  // The chosen place: the dialog moves there through the OK processing of the typed name.
  SetWindowTextA(edit, chosen.c_str());
  fs->editChanged = 1;
  PostMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)edit, TRUE);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  return 1;
}
