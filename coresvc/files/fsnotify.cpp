// File-system change notification through the application record.
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"

namespace {
FileSystemNotifyRegistration* Registrations(APInfo* app) {
  return static_cast<FileSystemNotifyRegistration*>(app->fsNotify);
}
}  // namespace

SRVAPI int FileSystemNotifyRegister(HWND, FileSystemNotifyProc callback, LONG_PTR user) {
  APInfo* app = AppGetInfo();
  if (!app) return 0;
  void* grown = fastrealloc(app->fsNotify, (app->fsNotifyCount + 1) * sizeof(FileSystemNotifyRegistration));
  if (!grown) return 0;
  app->fsNotify = grown;
  Registrations(app)[app->fsNotifyCount++] = {callback, user};
  return 1;
}

SRVAPI int FileSystemNotifyUnRegister(HWND, FileSystemNotifyProc callback, LONG_PTR user) {
  APInfo* app = AppGetInfo();
  if (!app) return 0;
  FileSystemNotifyRegistration* r = Registrations(app);
  for (LONG i = 0; i < app->fsNotifyCount; ++i) {
    if (r[i].callback != callback || r[i].user != user) continue;
    memmove(r + i, r + i + 1, (app->fsNotifyCount - i - 1) * sizeof(*r));
    if (--app->fsNotifyCount == 0) {
      fastfree(app->fsNotify);
      app->fsNotify = nullptr;
    }
    return 1;
  }
  return 0;
}

SRVAPI void FileSystemNotifyChange(HWND window, WORD code, WORD fileObject, LPCSTR name) {
  APInfo* app = AppGetInfo();
  if (!app || !app->fsNotifyCount) return;
  // A copy, so that callbacks may register and unregister while it runs.
  std::vector<FileSystemNotifyRegistration> copy(Registrations(app), Registrations(app) + app->fsNotifyCount);
  for (const FileSystemNotifyRegistration& r : copy)
    if (r.callback) r.callback(window, code, fileObject, name, r.user);
}
