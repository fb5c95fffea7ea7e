// The notification registry: listeners register a callback per notification kind under
// their library instance and a window of their own; raising a kind calls every live
// registration of it.
#pragma once
#include <windows.h>
#include "arrays.h"
#include "coresvc/coresvcapi.h"

struct APInfo;

struct APNotifyInfo {
  LONG source;
  LONG detail;
  LONG object;
  LONG extra;
};
static_assert(sizeof(APNotifyInfo) == 16, "APNotifyInfo layout");

typedef void (*APNotifyProc)(APNotifyInfo* info, HWND listener);

struct APNRegistration {
  HINSTANCE instance;
  HWND window;
  APNotifyProc callback;
};
static_assert(sizeof(APNRegistration) == 24 && offsetof(APNRegistration, callback) == 16, "registration layout");

class SRVCLASS apnArray : public arArray {
 public:
  int size() override;
  void nregister(APNotifyProc callback, HINSTANCE instance, HWND window);
  void notify(APNotifyInfo* info);
  void unregister(HINSTANCE instance, HWND window);
  APNRegistration* at(int i) { return static_cast<APNRegistration*>(locationOf(i)); }
};

#define APN_KIND_SHUTDOWN 6

SRVAPI void APNinit(HWND ignored);
SRVAPI void APNfini(HWND ignored);
SRVAPI void APNregisterFct(APInfo* app, HINSTANCE instance, HWND window, int kind, APNotifyProc callback);
SRVAPI void APNregister(APInfo* app, HINSTANCE instance, HWND window, int kind, LPCSTR procedureName);
SRVAPI void APNnotify(APInfo* app, int kind, APNotifyInfo* info);
SRVAPI void APNnotifyEx(APInfo* app, int kind, LONG source, LONG detail, LONG object, LONG extra);
SRVAPI void APNunregister(APInfo* app, HINSTANCE instance, HWND window, int kind);
SRVAPI void APNunregisterAll(APInfo* app, HINSTANCE instance, HWND window);
