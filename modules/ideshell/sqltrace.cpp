// The SQL trace: the engine's text of every SQL statement prepared on a traced database goes to
// the tracer as "::SQLTrace=> " lines while the tracer's SQL command is on. The trace is counted
// per database: it stays registered while any database is traced, and its buffer goes with the
// last.
#include <cstdio>
#include <map>

#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "ideshell/ideshell.h"
#include "win32/registry.h"

namespace idesqltrace {

constexpr WORD kBufferSize = 8198;
constexpr char kSettingsKey[] = "Software\\Tolvo\\Database Engine\\Settings\\System\\Init";

struct Traced {
  int opens = 0;
  DWORD before = 0;  // the database's options before the trace
};
std::map<hZqeDb, Traced>& Databases() {
  static std::map<hZqeDb, Traced> databases;
  return databases;
}
KelTracer* gOwner = nullptr;  // the tracer whose buffer the engine holds

// The options of the engine's settings ("SQL TRACE"); 0 and a missing value trace everything.
DWORD DefaultOptions() {
  DWORD value = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0, size = sizeof value;
    if (RegQueryValueExA(key, "SQL TRACE", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
      value = 0;
    RegCloseKey(key);
  }
  return value ? value : 0xFFFFFFFFu;
}

void Unregister() {
  if (!gOwner) return;
  ZqeRegisterCallback(0, ZQE_CB_SQLTRACE, 0, 0, nullptr, nullptr);
  if (gOwner->sqlBuffer) fastfree(gOwner->sqlBuffer);
  gOwner->sqlBuffer = nullptr;
  gOwner = nullptr;
}

}  // namespace idesqltrace

using namespace idesqltrace;

extern "C" {

IDESHELLAPI void setSqlTraceOptions(hZqeDb db, DWORD options) {
  if (!db || !GetTracer(nullptr, true)) return;
  Traced& t = Databases()[db];
  if (t.opens++ == 0) {
    WORD length = 0;
    if (ZqeGetProp(db, ZQE_DBPROP_SQLTRACE, &t.before, sizeof t.before, &length) != 0) t.before = 0;
  }
  ZqeSetProp(db, ZQE_DBPROP_SQLTRACE, options ? options : DefaultOptions());
}

IDESHELLAPI void registerSqlTrace(hZqeDb db, int on) {
  if (on) {
    if (db) setSqlTraceOptions(db, 0);
    KelTracer* tracer = GetTracer(nullptr, true);
    if (!tracer || gOwner) return;
    void* buffer = fastmalloc(kBufferSize);
    if (!buffer) return;
    if (ZqeRegisterCallback(0, ZQE_CB_SQLTRACE, reinterpret_cast<ULONG_PTR>(tracer->app), kBufferSize, buffer,
                            SqlTraceCallback) != 0) {
      fastfree(buffer);
      return;
    }
    tracer->sqlBuffer = buffer;
    gOwner = tracer;
    return;
  }
  if (db) {
    auto it = Databases().find(db);
    if (it != Databases().end() && --it->second.opens <= 0) {
      ZqeSetProp(db, ZQE_DBPROP_SQLTRACE, it->second.before);
      Databases().erase(it);
    }
  }
  if (Databases().empty()) Unregister();
}

IDESHELLAPI DWORD WINAPI SqlTraceCallback(DWORD, ULONG_PTR client, void* record) {
  auto* app = reinterpret_cast<APInfo*>(client);
  if (!app || !record || !(app->traceOptions & TRACE_SQL)) return 0;
  KelTracer* tracer = GetTracer(app, true);
  if (!tracer) return 0;
  char line[1100];
  std::snprintf(line, sizeof line, "::SQLTrace=> %.1024s\n", static_cast<const char*>(record) + 6);
  tracer->SetSilent(!tracer->isVisible());
  tracer->putText(line);
  return 0;
}

}  // extern "C"

// The module's stop: every trace goes.
void ReleaseSqlTrace() {
  Unregister();
  Databases().clear();
}
