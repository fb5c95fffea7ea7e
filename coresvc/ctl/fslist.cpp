// The file list of the file dialogs: four groups sorted each on its own (plain names, names
// of other aliases, drive paths, private names), each name placed by a binary search, with the
// icon of its file kind after a tab.
#include <windows.h>

#include <cstring>

#include "coresvc/dbsvc.h"
#include "coresvc/dlgutil.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/strutil.h"

namespace csfslist {

constexpr int kFileList = 4002, kNameEdit = 4007, kNewNameEdit = 4012;
constexpr WORD kNoMemory = 33025, kEnumEnd = 8706;

int IconOfKind(LONG kind) {
  switch (kind) {
    case 1:
    case 9:
    case 10:
    case 11:
    case 12: return 1;
    case 3: return 2;
    case 2: return 3;
    case 4: return 4;
    case 6: return 5;
    case 22: return 6;
    case 21:
    case 26:
    case 27: return 7;
    case 24: return 8;
    case 5:
    case 8:
    case 13:
    case 32:
    case 33:
    case 34: return 9;
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 31: return 10;
    case 7:
    case 23: return 11;
    case 25: return 12;
    default: return 0;
  }
}

int GroupOf(LPCSTR name) {
  const char* colon = std::strchr(name, ':');
  if (!colon) return 0;
  if (name[0] != ':') return 2;
  const char* priv = VNMprivateString();
  size_t n = std::strlen(priv);
  if (std::strncmp(name + 1, priv, n) == 0 && name[1 + n] == ':') return 3;
  return 1;
}

void AliasOfSelection(const FSINFO* fs, char* alias) {
  alias[0] = 0;
  if (fs->curPath < 0 || DWORD(fs->curPath) >= fs->pathCount) return;
  char rest[FS_NAME_MAX];
  VNMdecomposeAlias(fs->paths[fs->curPath].path, alias, rest);
}

struct FillState {
  FSINFO* fs;
  HWND list;
  char alias[40];
  bool failed;
};

LONG AddFound(void*, LONG_PTR user, LPCSTR name) {
  auto* f = reinterpret_cast<FillState*>(user);
  return FSaddName(f->fs, f->list, name, f->alias) < 0 ? (f->failed = true, 1) : 0;
}

}  // namespace csfslist

SRVAPI void FSkindPattern(VNMSession* session, LPCSTR alias, LONG kind, LPSTR out) {
  // A directory that is no alias lists by the kind's own extensions.
  if (alias && alias[0])
    VNMfileObjDBextension(session, alias, kind, out);
  else
    VNMfileObjExtension(kind, out);
}

SRVAPI LONG FSaddName(FSINFO* fs, HWND list, LPCSTR name, LPCSTR alias) {
  if (!fs || !list || !name) return -1;
  if (reinterpret_cast<ULONG_PTR>(fs->filterFn) >= 0x10000 && !fs->filterFn(fs->filterData, list, name)) return -2;
  int group = csfslist::GroupOf(name);
  FSgroup& g = fs->groups[group];
  // The first item of the group not smaller than the name, by the locale's comparison.
  LONG low = g.start, high = g.start + g.count;
  char item[FS_NAME_MAX + 4];
  while (low < high) {
    LONG mid = (low + high) / 2;
    item[0] = 0;
    if (SendMessageA(list, LB_GETTEXTLEN, WPARAM(mid), 0) < LONG(sizeof item))
      SendMessageA(list, LB_GETTEXT, WPARAM(mid), (LPARAM)item);
    if (lstrcmpA(item, name) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  char text[FS_NAME_MAX + 4];
  strncpyz(text, name, FS_NAME_MAX);
  LONG kind = VNMfileObjFromName(fs->session, alias && alias[0] ? alias : nullptr, name, fs->curKind);
  LRESULT at = DLGinsertIconStringHLB(list, int(low), text, csfslist::IconOfKind(kind));
  if (at < 0) return -1;
  g.count++;
  for (int later = group + 1; later < 4; later++) fs->groups[later].start++;
  return LONG(at);
}

SRVAPI int FSfillFileList(HWND dialog, FSINFO* fs) {
  HWND list = GetDlgItem(dialog, csfslist::kFileList);
  if (!fs || !list) return 0;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  DLGresetHLB(list);
  std::memset(fs->groups, 0, sizeof fs->groups);
  int complete = 0;
  PathSpec spec{};
  const char* base = fs->curPath >= 0 && DWORD(fs->curPath) < fs->pathCount ? fs->paths[fs->curPath].path : "";
  char pattern[FS_NAME_MAX] = {};
  if (!GetDlgItemTextA(dialog, csfslist::kNameEdit, pattern, sizeof pattern))
    GetDlgItemTextA(dialog, csfslist::kNewNameEdit, pattern, sizeof pattern);
  csfslist::FillState f{fs, list, {}, false};
  csfslist::AliasOfSelection(fs, f.alias);
  if (!pattern[0]) {
    char bare[40] = {};
    VNMstripColons(f.alias, bare);
    LONG kind = VNMisDBserver(fs->session, bare) && fs->curKind == 1 ? 9 : fs->curKind;
    FSkindPattern(fs->session, f.alias, kind, pattern);
  }
  LONG kind = FSkindHasNoExtension(fs->curKind) ? 0 : fs->curKind;
  WORD r = VNMdecomposePathSpec(fs->owner, &spec, kind, pattern, base);
  if (r == 0) {
    if (fs->flags & FSF_NOSERVERS) spec.skipServerNames = 1;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    r = VNMenumFiles(fs->owner, csfslist::AddFound, reinterpret_cast<LONG_PTR>(&f), &spec);
    SetCursor(old);
    if (f.failed) r = csfslist::kNoMemory;
    if (r == 0 || r == csfslist::kEnumEnd) complete = 1;
  }
  if (!complete && r != VNM_OPEN_CANCELLED && fs->app) LogErrorStack(fs->app, r, 1);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return complete;
}

SRVAPI LONG FSgetSelectedFile(HWND dialog, LPSTR buffer) {
  HWND list = GetDlgItem(dialog, csfslist::kFileList);
  if (!list) return -1;
  LONG index = LONG(SendMessageA(list, LB_GETCURSEL, 0, 0));
  if (index < 0 || !buffer) return index;
  char text[FS_NAME_MAX + 4] = {};
  if (SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0) >= LONG(sizeof text)) return -1;
  if (SendMessageA(list, LB_GETTEXT, WPARAM(index), (LPARAM)text) < 0) return -1;
  if (char* tab = std::strchr(text, '\t')) *tab = 0;
  std::strcpy(buffer, text);
  return index;
}

SRVAPI LONG FSremoveFile(HWND dialog, FSINFO* fs, LONG index) {
  HWND list = GetDlgItem(dialog, csfslist::kFileList);
  if (!fs || !list || index < 0) return -1;
  if (DLGdeleteStringHLB(list, int(index)) < 0) return -1;
  SendMessageA(list, LB_SETCURSEL, WPARAM(-1), 0);
  fs->fileName[0] = 0;
  for (int g = 0; g < 4; g++) {
    if (index >= fs->groups[g].start && index < fs->groups[g].start + fs->groups[g].count) {
      fs->groups[g].count--;
      for (int later = g + 1; later < 4; later++) fs->groups[later].start--;
      break;
    }
  }
  return index;
}
