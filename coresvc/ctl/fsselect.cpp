// File selection: the record of a file-selection request and the select call.
// Not built: the dialog that shows the request.
#include "coresvc/fsselect.h"

#include <cstring>

#include "coresvc/fastmem.h"

namespace {

FSselectSeam g_seam = nullptr;

}  // namespace

SRVAPI FSINFO* FScreateFSinfo(HWND owner, DWORD options, DWORD n, DWORD, DWORD) {
  if (n > 64) return nullptr;
  auto* fs = static_cast<FSINFO*>(fastmalloc(sizeof(FSINFO)));
  if (!fs) return nullptr;
  std::memset(fs, 0, sizeof *fs);
  fs->kinds = static_cast<DWORD*>(fastmalloc(DWORD((n + 1) * sizeof(DWORD))));
  if (!fs->kinds) {
    fastfree(fs);
    return nullptr;
  }
  std::memset(fs->kinds, 0, (n + 1) * sizeof(DWORD));
  fs->owner = owner;
  fs->app = AppGetInfo();
  fs->options = options;
  fs->kindCount = n + 1;
  // Not built: the dialog, whose part it is to fill the alias lists.
  return fs;
}

SRVAPI int FSfileSelect(HWND owner, FSINFO* record) {
  if (!record) return 0;
  if (g_seam) return g_seam(owner, record);
  // Not built: the file-selection dialog; nothing is chosen.
  return 0;
}

SRVAPI void FSdestroyFSinfo(FSINFO* record) {
  if (!record) return;
  if (record->aliases) {
    for (DWORD i = 0; i < record->aliasCount; i++)
      if (record->aliases[i]) fastfree(record->aliases[i]);
    fastfree(record->aliases);
  }
  if (record->kinds) fastfree(record->kinds);
  if (record->title) fastfree(record->title);
  fastfree(record);
}

SRVAPI void FSsetSelectSeam(FSselectSeam seam) { g_seam = seam; }
