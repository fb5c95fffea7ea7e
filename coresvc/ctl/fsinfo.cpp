// The file-selection record: its creation over the desktop's session, the path list of
// aliases, history directories and drives with their display texts, and the drive queries.
#include <windows.h>

#include <cstring>

#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/drvtree.h"
#include "coresvc/fsselect.h"
#include "coresvc/strutil.h"
#include "dbenum.h"
#include "drives.h"

namespace csfsinfo {

bool GrowPaths(FSINFO* fs, DWORD by) {
  DWORD bytes = DWORD((fs->pathCount + by) * sizeof(FSpathEntry));
  auto* grown = static_cast<FSpathEntry*>(fs->paths ? fastrealloc(fs->paths, bytes) : fastmalloc(bytes));
  if (!grown) return false;
  std::memset(grown + fs->pathCount, 0, by * sizeof(FSpathEntry));
  fs->paths = grown;
  return true;
}

FSpathEntry* Append(FSINFO* fs, const char* path, LONG kind, LONG added) {
  if (!GrowPaths(fs, 1)) return nullptr;
  FSpathEntry* e = &fs->paths[fs->pathCount++];
  strncpyz(e->path, path, sizeof e->path);
  e->kind = kind;
  e->added = added;
  return e;
}

struct AliasWalk {
  FSINFO* fs;
  bool failed;
};

LONG AddAlias(LONG_PTR user, VNMAlias* alias) {
  auto* w = reinterpret_cast<AliasWalk*>(user);
  FSINFO* fs = w->fs;
  if ((alias->flags & VNMA_HIDDEN) || (alias->flags & VNMA_REMOVED)) return 0;
  if ((fs->flags & FSF_NOSERVERS) && VNMdbServer(alias)) return 0;
  char path[40] = ":";
  strncpyz(path + 1, alias->desc.name, 32);
  std::strcat(path, ":");
  if (!Append(fs, path, VNMgetAliasType(alias), 0)) {
    w->failed = true;
    return 1;  // the walk stops; the entries made so far stay
  }
  if (lstrcmpiA(alias->desc.name, VNMprojectString()) == 0 && fs->pathCount > 1) {
    FSpathEntry project = fs->paths[fs->pathCount - 1];
    std::memmove(fs->paths + 1, fs->paths, (fs->pathCount - 1) * sizeof(FSpathEntry));
    fs->paths[0] = project;
  }
  return 0;
}

void FreeOwned(FSINFO* fs) {
  if (fs->paths) fastfree(fs->paths);
  if (fs->names) {
    for (DWORD i = fs->nameCount; i-- > 0;)
      if (fs->names[i]) fastfree(fs->names[i]);
    fastfree(fs->names);
  }
  if (fs->titleOwned && fs->title) fastfree(fs->title);
  if (fs->okText) fastfree(fs->okText);
  if (fs->types) fastfree(fs->types);
  fastfree(fs);
}

// Appends a text to the session's directory history; empties it when it cannot grow.
void RecordHistory(VNMSession* s, const char* text) {
  if (!s) return;
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(fastmalloc(DWORD(n)));
  DWORD bytes = DWORD((s->ownedTextCount + 1) * sizeof(LPSTR));
  auto* grown = static_cast<LPSTR*>(s->ownedTexts ? fastrealloc(s->ownedTexts, bytes) : fastmalloc(bytes));
  if (!copy || !grown) {
    if (copy) fastfree(copy);
    for (LONG i = 0; i < s->ownedTextCount; i++) fastfree(s->ownedTexts[i]);
    if (s->ownedTexts) fastfree(s->ownedTexts);
    s->ownedTexts = nullptr;
    s->ownedTextCount = 0;
    if (grown && grown != s->ownedTexts) fastfree(grown);
    return;
  }
  std::memcpy(copy, text, n);
  s->ownedTexts = grown;
  s->ownedTexts[s->ownedTextCount++] = copy;
}

}  // namespace csfsinfo

SRVAPI FSINFO* FScreateFSinfo(HWND owner, LONG flags, DWORD typeCount, DWORD reserved, DWORD nameCount) {
  if (typeCount > 64 || reserved > 64 || nameCount > 4096) return nullptr;
  auto* fs = static_cast<FSINFO*>(fastmalloc(sizeof(FSINFO)));
  if (!fs) return nullptr;
  std::memset(fs, 0, sizeof *fs);
  fs->owner = owner;
  fs->app = AppGetInfo();
  fs->flags = flags;
  fs->types = static_cast<LONG*>(fastmalloc(DWORD((typeCount + 1) * sizeof(LONG))));
  if (!fs->types) {
    fastfree(fs);
    return nullptr;
  }
  std::memset(fs->types, 0, (typeCount + 1) * sizeof(LONG));
  fs->typeCount = typeCount;
  if (owner) SendMessageA(owner, WM_GETDESKINFO, DESKINFO_SESSION, (LPARAM)&fs->session);
  if ((flags & FSF_DATABASES) && fs->session) {
    csfsinfo::AliasWalk walk{fs, false};
    VNMenumDBs(fs->session, csfsinfo::AddAlias, reinterpret_cast<LONG_PTR>(&walk));
  }
  if (!(flags & FSF_NOSESSIONDIRS) && fs->session) {
    for (LONG i = 0; i < fs->session->ownedTextCount; i++) {
      const char* text = fs->session->ownedTexts[i];
      if (!csfsinfo::Append(fs, text, VNMgetAliasTypeFromPath(text), 0)) {
        csfsinfo::FreeOwned(fs);
        return nullptr;
      }
    }
  }
  if (reserved) {
    if (!csfsinfo::GrowPaths(fs, reserved)) {
      csfsinfo::FreeOwned(fs);
      return nullptr;
    }
    fs->pathCount += reserved;
  }
  if (nameCount) {
    fs->names = FSresizeNames(nullptr, 0, nameCount);
    if (!fs->names) {
      csfsinfo::FreeOwned(fs);
      return nullptr;
    }
    fs->nameCount = nameCount;
  }
  return fs;
}

SRVAPI void FSdestroyFSinfo(FSINFO* record) {
  if (record) csfsinfo::FreeOwned(record);
}

SRVAPI FSINFO* FSgetFSINFO(HWND dialog) { return dialog ? static_cast<FSINFO*>(GetPropA(dialog, "FSI")) : nullptr; }

SRVAPI LPSTR* FSresizeNames(LPSTR* names, DWORD count, DWORD newCount) {
  if (newCount <= count) {
    for (DWORD i = count; i-- > newCount;) fastfree(names[i]);
    if (!newCount) {
      if (names) fastfree(names);
      return nullptr;
    }
    return names;
  }
  DWORD bytes = DWORD(newCount * sizeof(LPSTR));
  auto* grown = static_cast<LPSTR*>(names ? fastrealloc(names, bytes) : fastmalloc(bytes));
  if (!grown) {
    for (DWORD i = 0; i < count; i++) fastfree(names[i]);
    if (names) fastfree(names);
    return nullptr;
  }
  for (DWORD i = count; i < newCount; i++) {
    grown[i] = static_cast<LPSTR>(fastmalloc(FS_NAME_MAX));
    if (!grown[i]) {
      for (DWORD j = 0; j < i; j++) fastfree(grown[j]);
      fastfree(grown);
      return nullptr;
    }
    grown[i][0] = 0;
  }
  return grown;
}

SRVAPI LONG FSfindPath(const FSINFO* record, LPCSTR text) {
  if (!record || !text) return -1;
  for (DWORD i = 0; i < record->pathCount; i++)
    if (lstrcmpiA(record->paths[i].path, text) == 0) return LONG(i);
  return -1;
}

SRVAPI LPCSTR FSentryText(const FSpathEntry* entry) {
  if (!entry) return "";
  if (entry->path[0] == ':') return entry->path + 1;
  return std::strlen(entry->label) > std::strlen(entry->path) ? entry->label : entry->path;
}

SRVAPI void FSabbreviatePath(LPCSTR full, LPSTR out, int limit) {
  char text[FS_NAME_MAX];
  strncpyz(text, full, sizeof text);
  CharLowerA(text);
  int length = int(std::strlen(text));
  if (length <= limit) {
    std::strcpy(out, text);
    return;
  }
  // head\...\tail: the head up to its first backslash, the tail from a backslash at or after
  // the cut; without either the tail alone, cut to fit.
  const char* first = std::strchr(text, '\\');
  int head = first ? int(first - text) + 1 : 0;
  int cut = length - (limit - (head + 3));
  const char* tail = (first && cut > head && cut < length) ? std::strchr(text + cut, '\\') : nullptr;
  if (first && tail) {
    std::memcpy(out, text, size_t(head));
    std::strcpy(out + head, "...");
    std::strcat(out, tail);
    return;
  }
  std::strcpy(out, "...");
  std::strcat(out, text + length - (limit - 3));
}

SRVAPI void FSmakeDriveLabel(FSpathEntry* entry) {
  if (!entry) return;
  strncpyz(entry->label, entry->path, sizeof entry->label);
  UINT type = GetDriveTypeCached(entry->path);
  if (type == DRIVE_FIXED || type == DRIVE_RAMDISK) {
    char root[4] = {entry->path[0], ':', '\\', 0};
    char volume[256] = {};
    std::strcat(entry->label, " ");
    if (GetVolumeInformationA(root, volume, sizeof volume, nullptr, nullptr, nullptr, nullptr, 0))
      std::strncat(entry->label, volume, 255 - std::strlen(entry->label));
    else
      std::strncat(entry->label, "Don't know", 255 - std::strlen(entry->label));
  }
  // Remote drives would show their connection; this platform maps none.
}

SRVAPI LONG FSappendDrives(FSINFO* record) {
  if (!record) return -1;
  char drive[3] = "A:";
  DWORD count = 0;
  for (char c = 'A'; c <= 'Z'; c++) {
    drive[0] = c;
    UINT t = GetDriveTypeCached(drive);
    if (t >= 2 && t <= 6) count++;
  }
  if (!count) return 0;
  if (!csfsinfo::GrowPaths(record, count)) return -1;
  for (char c = 'A'; c <= 'Z'; c++) {
    drive[0] = c;
    UINT t = GetDriveTypeCached(drive);
    if (t < 2 || t > 6) continue;
    FSpathEntry* e = &record->paths[record->pathCount++];
    std::strcpy(e->path, drive);
    e->kind = VNMgetAliasTypeFromPath(drive);
    FSmakeDriveLabel(e);
  }
  return 0;
}

SRVAPI LONG FSselectPath(HWND dialog, FSINFO* record, LPCSTR text) {
  if (!record || !text || !text[0]) return -1;
  HWND list = dialog ? GetDlgItem(dialog, 4004) : nullptr;
  LONG index = FSfindPath(record, text);
  if (index < 0 && (record->flags & FSF_REUSEADDED)) {
    for (DWORD i = 0; i < record->pathCount; i++) {
      FSpathEntry* e = &record->paths[i];
      if (!e->added) continue;
      strncpyz(e->path, text, sizeof e->path);
      e->kind = VNMgetAliasTypeFromPath(text);
      e->label[0] = 0;
      index = LONG(i);
      if (list) {
        SendMessageA(list, CB_DELETESTRING, i, 0);
        SendMessageA(list, CB_INSERTSTRING, i, (LPARAM)FSentryText(e));
      }
      break;
    }
  }
  if (index < 0) {
    FSpathEntry* e = csfsinfo::Append(record, text, VNMgetAliasTypeFromPath(text), (record->flags & FSF_REUSEADDED) ? 1 : 0);
    if (!e) return -1;
    index = LONG(record->pathCount - 1);
    if (list) SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)FSentryText(e));
    if (!(record->flags & FSF_NOSESSIONDIRS)) csfsinfo::RecordHistory(record->session, text);
  }
  // The entry is current before the list shows it: a selection notice then changes nothing.
  record->curPath = index;
  if (list) SendMessageA(list, CB_SETCURSEL, WPARAM(index), 0);
  if (dialog) {
    // The path label shows the entry's full directory, shortened to 26 characters.
    char name[FS_NAME_MAX], full[FS_NAME_MAX] = {}, shown[FS_NAME_MAX];
    strncpyz(name, record->paths[index].path, sizeof name);
    if (VNMfullPathname(record->session, name, full) == 0) {
      FSabbreviatePath(full, shown, 26);
      SetDlgItemTextA(dialog, 4009, shown);
    }
    // The drive tree shows the entry's path (the tree copies the text).
    if (!(record->flags & FSF_NOTREESYNC))
      if (HWND tree = GetDlgItem(dialog, 4013)) SendMessageA(tree, DTM_SETPATH, 0, (LPARAM)record->paths[index].path);
  }
  return index;
}
