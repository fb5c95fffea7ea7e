// The notification registry of the application record.
#include "notify.h"

#include "coresvc/appinfo.h"

int apnArray::size() { return sizeof(APNRegistration); }

void apnArray::nregister(APNotifyProc callback, HINSTANCE instance, HWND window) {
  if (!grow(1)) return;
  APNRegistration* slot = reinterpret_cast<APNRegistration*>(m_storage) + m_count;
  slot->instance = instance;
  slot->window = window;
  slot->callback = callback;
  ++m_count;
}

void apnArray::notify(APNotifyInfo* info) {
  // A snapshot, so that callbacks may register and unregister while it runs.
  int n = 0;
  APNRegistration* copy = static_cast<APNRegistration*>(copyOf(n));
  if (!copy) return;
  for (int i = 0; i < n; ++i)
    if (IsWindow(copy[i].window) && copy[i].callback) copy[i].callback(info, copy[i].window);
  freeCopy(copy);
}

void apnArray::unregister(HINSTANCE instance, HWND window) {
  for (int i = 0; i < m_count; ++i) {
    APNRegistration* r = at(i);
    if (r->instance == instance && r->window == window) {
      remove(i);
      return;
    }
  }
}

SRVAPI void APNinit(HWND) {
  APInfo* app = AppGetInfo();
  if (!app) return;
  for (apnArray*& slot : app->notifyRegistries) slot = nullptr;
}

SRVAPI void APNfini(HWND) {
  APInfo* app = AppGetInfo();
  if (!app) return;
  APNnotifyEx(app, APN_KIND_SHUTDOWN, 0, 0, 0, 0);
  for (apnArray* registry : app->notifyRegistries) delete registry;
}

SRVAPI void APNregisterFct(APInfo* app, HINSTANCE instance, HWND window, int kind, APNotifyProc callback) {
  if (!app || kind < 0 || kind >= AP_NOTIFY_KINDS) return;
  apnArray*& registry = app->notifyRegistries[kind];
  if (!registry) registry = new apnArray;
  if (!callback) return;
  registry->nregister(callback, instance, window);
}

SRVAPI void APNregister(APInfo* app, HINSTANCE instance, HWND window, int kind, LPCSTR procedureName) {
  APNotifyProc callback =
      reinterpret_cast<APNotifyProc>(reinterpret_cast<void*>(GetProcAddress(instance, procedureName)));
  APNregisterFct(app, instance, window, kind, callback);
}

SRVAPI void APNnotify(APInfo* app, int kind, APNotifyInfo* info) {
  if (!app || kind < 0 || kind >= AP_NOTIFY_KINDS) return;
  if (apnArray* registry = app->notifyRegistries[kind]) registry->notify(info);
}

SRVAPI void APNnotifyEx(APInfo* app, int kind, LONG source, LONG detail, LONG object, LONG extra) {
  APNotifyInfo info = {source, detail, object, extra};
  APNnotify(app, kind, &info);
}

SRVAPI void APNunregister(APInfo* app, HINSTANCE instance, HWND window, int kind) {
  if (!app || kind < 0 || kind >= AP_NOTIFY_KINDS) return;
  if (apnArray* registry = app->notifyRegistries[kind]) registry->unregister(instance, window);
}

SRVAPI void APNunregisterAll(APInfo* app, HINSTANCE instance, HWND window) {
  if (!app) return;
  for (apnArray* registry : app->notifyRegistries)
    if (registry) registry->unregister(instance, window);
}
