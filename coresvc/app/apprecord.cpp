// The application record: the one record of the process and what reads it (the desktop's
// directories, session, settings and the application properties). The bottom layer of the
// application services: it calls nothing above it.
#include "coresvc/appinfo.h"

#include <cstring>

#include "apprecord.h"
#include "coresvc/apputil.h"
#include "coresvc/fastmem.h"
#include "coresvc/strutil.h"

// The application property map: 32-bit keys to 32-bit values, in insertion order.
class AppPropertyMap {
 public:
  ~AppPropertyMap() { fastfree(pairs_); }
  int find(LONG key) const {
    for (int i = 0; i < count_; ++i)
      if (pairs_[i].key == key) return i;
    return -1;
  }
  LONG valueAt(int i) const { return pairs_[i].value; }
  void setValueAt(int i, LONG value) { pairs_[i].value = value; }
  bool add(LONG key, LONG value) {
    Pair* grown = static_cast<Pair*>(fastrealloc(pairs_, (count_ + 1) * sizeof(Pair)));
    if (!grown) return false;
    pairs_ = grown;
    pairs_[count_++] = {key, value};
    return true;
  }
  void removeAt(int i) {
    memmove(pairs_ + i, pairs_ + i + 1, (count_ - i - 1) * sizeof(Pair));
    --count_;
  }

 private:
  struct Pair {
    LONG key;
    LONG value;
  };
  Pair* pairs_ = nullptr;
  int count_ = 0;
};

namespace {

APInfo* processInfo = nullptr;
DWORD processInfoOwner = 0;

LRESULT SendToDesktop(UINT message, WPARAM wParam, LPARAM lParam) {
  APInfo* app = AppGetInfo();
  if (!app || !IsWindow(app->hwndDesktop)) return 0;
  return SendMessageA(app->hwndDesktop, message, wParam, lParam);
}

// The common reading of a directory: length, then text into an allocation, then a
// bounded copy into the caller's buffer.
void ReadDirectory(UINT lengthMessage, UINT textMessage, WPARAM item, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  LONG length = (LONG)SendToDesktop(lengthMessage, item, 0);
  if (length <= 0) return;
  // The desktop may fill a whole path buffer for the working directory, whatever the
  // length it announced: the allocation is never smaller than that.
  DWORD room = (DWORD)length + 1 < MAX_PATH ? MAX_PATH : (DWORD)length + 1;
  char* text = static_cast<char*>(fastmalloc(room));
  if (!text) return;
  memset(text, 0, room);
  SendToDesktop(textMessage, item, (LPARAM)text);
  text[length] = 0;
  strncpyz(buffer, text, size);
  fastfree(text);
}

}  // namespace

namespace coresvc {

void InstallAppRecord(APInfo* app) {
  processInfo = app;
  processInfoOwner = app ? GetCurrentProcessId() : 0;
}

void DestroyExtInfo(AppExtInfo* ext) {
  if (!ext) return;
  // The add-in lists belong to the desktop program's add-in support, which keeps none yet.
  delete ext->properties;
  fastfree(ext);
}

}  // namespace coresvc

SRVAPI APInfo* AppGetInfo(void) {
  // A record made before a fork belongs to the parent's desktop.
  if (processInfo && processInfoOwner != GetCurrentProcessId()) return nullptr;
  return processInfo;
}

SRVAPI HWND AppGetDesktop(void) {
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}

SRVAPI HWND AppGetDesktopClient(void) {
  HWND client = nullptr;
  SendToDesktop(WM_GETDESKINFO, DESKINFO_MDICLIENT, (LPARAM)&client);
  return client;
}

SRVAPI AppExtInfo* AppGetCPPInfo(void) {
  APInfo* app = AppGetInfo();
  return app ? app->extInfo : nullptr;
}

SRVAPI VNMSession* AppGetDefaultSession(void) {
  APInfo* app = AppGetInfo();
  if (!app) return nullptr;
  SendToDesktop(WM_GETDESKINFO, DESKINFO_SESSION, (LPARAM)&app->session);
  return app->session;
}

SRVAPI LONG AppSetProp(LONG key, LONG value) {
  AppExtInfo* ext = AppGetCPPInfo();
  if (!ext) return 0;
  if (!ext->properties) ext->properties = new AppPropertyMap;
  int i = ext->properties->find(key);
  if (i < 0) {
    ext->properties->add(key, value);
    return 0;
  }
  LONG old = ext->properties->valueAt(i);
  ext->properties->setValueAt(i, value);
  return old;
}

SRVAPI LONG AppGetProp(LONG key) {
  AppExtInfo* ext = AppGetCPPInfo();
  if (!ext || !ext->properties) return 0;
  int i = ext->properties->find(key);
  return i < 0 ? 0 : ext->properties->valueAt(i);
}

SRVAPI LONG AppRemoveProp(LONG key) {
  AppExtInfo* ext = AppGetCPPInfo();
  if (!ext || !ext->properties) return 0;
  int i = ext->properties->find(key);
  if (i < 0) return 0;
  LONG old = ext->properties->valueAt(i);
  ext->properties->removeAt(i);
  return old;
}

SRVAPI LONG AppGetPrivDirLen(void) { return (LONG)SendToDesktop(WM_GETDESKINFOLEN, DESKINFO_PRIVDIR, 0); }

SRVAPI void AppGetPrivDir(LPSTR buffer, int size) {
  ReadDirectory(WM_GETDESKINFOLEN, WM_GETDESKINFO, DESKINFO_PRIVDIR, buffer, size);
}

SRVAPI LRESULT AppSetPrivDir(LPCSTR directory) {
  DeskInfoText text = {directory ? (LONG)strlen(directory) + 1 : 0, directory};
  return SendToDesktop(WM_SETDESKINFO, DESKINFO_PRIVDIR, (LPARAM)&text);
}

SRVAPI LONG AppGetWorkingDirLen(void) { return (LONG)SendToDesktop(WM_GETPROPLEN, DESKPROP_WORKDIR, 0); }

SRVAPI void AppGetWorkingDir(LPSTR buffer, int size) {
  ReadDirectory(WM_GETPROPLEN, WM_GETPROP, DESKPROP_WORKDIR, buffer, size);
}

SRVAPI LRESULT AppSetWorkingDir(LPCSTR directory) {
  return SendToDesktop(WM_SETPROP, DESKPROP_WORKDIR, (LPARAM)directory);
}

SRVAPI LONG AppGetStartUpDirLen(void) { return (LONG)SendToDesktop(WM_GETDESKINFOLEN, DESKINFO_STARTUPDIR, 0); }

SRVAPI void AppGetStartUpDir(LPSTR buffer, int size) {
  ReadDirectory(WM_GETDESKINFOLEN, WM_GETDESKINFO, DESKINFO_STARTUPDIR, buffer, size);
}

SRVAPI HWND APgetDesktop(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  HWND desktop = GetDesktop(window);
  if (!desktop || !IsWindow(desktop)) return nullptr;
  char name[81] = "";
  GetClassNameA(desktop, name, sizeof(name));
  return lstrcmpiA(name, DESKTOP_CLASS_NAME) == 0 ? desktop : nullptr;
}

namespace coresvc {

LPSTR ReadDesktopSetting(HWND desktop, LPCSTR section, LPCSTR key) {
  if (!desktop || !IsWindow(desktop)) return nullptr;
  ProjVal val = {section, key, nullptr, 1};
  if (!SendMessageA(desktop, WM_GETPROJVAL, 0, (LPARAM)&val)) return nullptr;
  return val.value;
}

LRESULT WriteDesktopSetting(HWND desktop, LPCSTR section, LPCSTR key, LPCSTR value) {
  if (!desktop || !IsWindow(desktop)) return 0;
  ProjVal val = {section, key, const_cast<LPSTR>(value), 1};
  return SendMessageA(desktop, WM_SETPROJVAL, 1, (LPARAM)&val);
}

}  // namespace coresvc
