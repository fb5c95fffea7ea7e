// The system configuration record (operation 121) and object properties (1071-1073):
// the system object's properties live in the configuration tree, a session's own words
// here; other objects' properties are the engine core's.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "config.h"
#include "core.h"
#include "langdrv.h"
#include "textdrv.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"
#include "zqeinternal.h"

using namespace zqe;

namespace {

// Atomic because it can be set and read from different threads. Null means no core is attached,
// and the property calls then answer ZQE_NOTBUILT.
std::atomic<ObjectPropertyHook> g_hook{nullptr};

// Keyed by object and property, so two sessions keep separate values of the same property. It has
// its own lock, apart from the engine's mutex.
struct SessionWords {
  std::mutex lock;
  std::map<std::pair<hZqeObj, DWORD>, DWORD> words;
};
SessionWords& W() {
  // Made on first use and never freed, so a call that arrives while static objects are being
  // destroyed still finds it valid.
  static SessionWords* w = new SessionWords;
  return *w;
}

constexpr const char* kNativeInit = "DRIVERS\\VANDREL\\INIT";

// The high 16 bits of a property number give its class: 0x00020005 shifted right by 16 is 2, a
// system property.
bool IsSystemProperty(DWORD prop) { return (prop >> 16) == 0x0002; }
bool IsSessionProperty(DWORD prop) { return (prop >> 16) == 0xFF07; }

// The needed size is reported before any check, so a caller that gets ZQE_BUFTOOSMALL can read it
// from length and ask again. Nothing is copied unless the whole value fits.
ZqeResult Answer(const void* data, WORD needed, void* buffer, WORD size, WORD* length) {
  if (length) *length = needed;
  if (!buffer) return ZQE_INVALIDPARAM;
  if (size < needed) return ZQE_BUFTOOSMALL;
  std::memcpy(buffer, data, needed);
  return ZQE_OK;
}

// Sets a value of the active configuration (operation 406 on one value).
ZqeResult SetConfigText(const char* path, const char* name, const std::string& value) {
  ZqeFieldDesc d;
  // Zeroing the descriptor also ends the name with a null, since strncpy below copies at most one
  // byte less than the field holds.
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, name, sizeof d.name - 1);
  d.type = ZQE_FLD_ALPHA;
  d.units1 = 127;
  d.length = 128;
  BYTE slot[128] = {};
  // At most 127 bytes go into the 128-byte zeroed slot, so the text always keeps its terminator.
  if (value.size() > 127) return ZQE_INVALIDCFGPARAM;
  std::memcpy(slot, value.data(), value.size());
  ZqeResult rc = ZqeCfgModifyNode(0, path, 1, &d, slot);
  // Modifying comes first so that an existing value is replaced; the node is added only when the
  // modification finds nothing to change.
  if (rc == ZQE_OBJNOTFOUND) rc = ZqeCfgAddNode(0, path, 1, &d, slot);
  return rc;
}

// Cuts text that is too long at size - 1 bytes, so the field always ends with a null. The size
// must be at least 1.
void CopyField(char* dest, size_t size, const std::string& text) {
  std::memset(dest, 0, size);
  std::memcpy(dest, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

void zqe::SetObjectPropertyHook(ObjectPropertyHook hook) { g_hook = hook; }

ZQEAPI ZqeGetSysConfig(ZqeSysConfig* config) {
  if (!config) return Report(ZQE_INVALIDPARAM, "");
  ZqeSysConfig c;
  std::memset(&c, 0, sizeof c);
  std::string share = ConfigValue("SYSTEM\\INIT", "LOCAL SHARE");
  // The comparison is exact: a missing value or "true" in small letters counts as 0.
  c.localShare = share == "TRUE" ? 1 : 0;
  c.netShare = 1;  // locks are byte-range locks that hold between processes
  // A missing or non-numeric setting becomes 0 through atoi.
  c.minBufSize = WORD(std::atoi(ConfigValue("SYSTEM\\INIT", "MINBUFSIZE").c_str()));
  c.maxBufSize = WORD(std::atoi(ConfigValue("SYSTEM\\INIT", "MAXBUFSIZE").c_str()));
  WORD n = 0;
  while (DriverAt(n)) n++;
  c.langDriverCount = n;
  CopyField(c.userName, sizeof c.userName, vrplat::Utf8ToOem(HostUserName().c_str()));
  CopyField(c.configFile, sizeof c.configFile, vrplat::AnsiToOem(vrplat::DosPathOf(ConfigFilePath()).c_str()));
  CopyField(c.langDriver, sizeof c.langDriver, SystemLangDriverName());
  std::memcpy(config, &c, sizeof c);
  return Report(ZQE_OK, "");
}

// The build date and time are the compiler's ("Mmm dd yyyy", "hh:mm:ss").
ZQEAPI ZqeGetSysVersion(ZqeSysVersion* version) {
  if (!version) return Report(ZQE_INVALIDPARAM, "");
  ZqeSysVersion v;
  std::memset(&v, 0, sizeof v);
  v.engineVersion = ZQE_ENGINE_VERSION;
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* built = __DATE__;
  // The offset in the month list gives the number: "Mar" is found at 6, and 6 / 3 + 1 is 3. Only
  // the first letter of each name is a capital, so a match cannot straddle two months.
  const char* at = std::strstr(kMonths, std::string(built, 3).c_str());
  const WORD month = at ? WORD((at - kMonths) / 3 + 1) : 1;
  LONG date = 0, time = 0;
  // The day stands at offset 4, padded with a space below 10, which atoi skips; the year starts at
  // offset 7.
  ZqeDateEncode(month, WORD(std::atoi(built + 4)), SHORT(std::atoi(built + 7)), &date);
  const char* clock = __TIME__;
  // Seconds are passed as milliseconds: "12:34:56" gives 12, 34 and 56000, which still fits a
  // WORD.
  ZqeTimeEncode(WORD(std::atoi(clock)), WORD(std::atoi(clock + 3)), WORD(std::atoi(clock + 6) * 1000), &time);
  v.date = date;
  v.time = time;
  v.netProtocol = 0;
  CopyField(v.languageId, sizeof v.languageId, "0009");  // the messages are English
  std::memcpy(version, &v, sizeof v);
  return Report(ZQE_OK, "");
}

// The handle given is ignored; only the kind decides. The result is cleared first, so an
// unsupported kind leaves 0 there.
ZQEAPI ZqeGetObjFromKind(hZqeObj, WORD kind, hZqeObj* obj) {
  if (!obj) return Report(ZQE_INVALIDPARAM, "");
  *obj = 0;
  if (kind == ZQE_OBJ_SYSTEM) {
    *obj = kSystemObject;
    return Report(ZQE_OK, "");
  }
  if (kind == ZQE_OBJ_SESSION) {
    *obj = CurrentSession();
    return Report(*obj ? ZQE_OK : ZQE_NOTINITIALIZED, "");
  }
  return Report(ZQE_NOTSUPPORTED, "object kind");
}

ZQEAPI ZqeGetProp(hZqeObj obj, DWORD prop, void* buffer, WORD size, WORD* length) {
  // Failures that come before Answer leave a length of 0, not a stale one.
  if (length) *length = 0;
  // Tested ahead of the property classes because its handle names a database, looked up here under
  // the engine's mutex instead of going to the hook.
  if (prop == ZQE_DBPROP_SQLTRACE) {
    LOCKED_STATE;
    NEED_STARTED;
    Database* d = GetDb(obj);
    if (!d) return Report(ZQE_INVALIDHNDL, "property");
    DWORD v = d->sqlTrace;
    return Report(Answer(&v, 4, buffer, size, length), "");
  }
  // Whatever is asked of the system object stays in this switch, so a property it does not know
  // answers ZQE_NOTSUPPORTED and never reaches the hook.
  if (IsSystemProperty(prop) || IsSessionProperty(prop) || obj == kSystemObject) {
    switch (prop) {
      case ZQE_PROP_NETDIR: {
        std::string dir = ConfigValue(kNativeInit, "NET DIR");
        // The size counts the terminating null, so an empty directory still needs a buffer of 1
        // byte.
        return Report(Answer(dir.c_str(), WORD(dir.size() + 1), buffer, size, length), "");
      }
      case ZQE_PROP_CFGMODE: {
        WORD mode = ConfigMode();
        return Report(Answer(&mode, 2, buffer, size, length), "");
      }
      case ZQE_PROP_SESSIONWORD: {
        if (obj == kSystemObject) return Report(ZQE_NOTSUPPORTED, "property");
        std::lock_guard<std::mutex> g(W().lock);
        // A word never set reads as 0, and reading it creates its entry.
        DWORD v = W().words[{obj, prop}];
        return Report(Answer(&v, 4, buffer, size, length), "");
      }
      default: return Report(ZQE_NOTSUPPORTED, "property");
    }
  }
  // Loaded once, so the null test and the call use the same pointer even if the hook is replaced
  // meanwhile.
  ObjectPropertyHook hook = g_hook;
  if (!hook) return Report(ZQE_NOTBUILT, "property");
  return hook(obj, prop, buffer, size, length, false, 0);
}

ZQEAPI ZqeSetProp(hZqeObj obj, DWORD prop, ULONG_PTR value) {
  if (prop == ZQE_DBPROP_SQLTRACE) {
    LOCKED_STATE;
    NEED_STARTED;
    Database* d = GetDb(obj);
    if (!d) return Report(ZQE_INVALIDHNDL, "property");
    d->sqlTrace = DWORD(value);
    return Report(ZQE_OK, "");
  }
  {
    bool handled = false;
    // The text driver is asked before the class tests and the hook; its result counts only when it
    // sets handled.
    ZqeResult r = TextCursorProperty(obj, prop, value, &handled);
    if (handled) return Report(r, "property");
  }
  if (IsSystemProperty(prop) || IsSessionProperty(prop) || obj == kSystemObject) {
    switch (prop) {
      case ZQE_PROP_NETDIR: {
        const char* text = reinterpret_cast<const char*>(value);
        // The value carries a pointer to the text. strnlen looks at no more than 261 bytes, so a
        // longer text is refused without being read to its end.
        if (!text || strnlen(text, 261) > 260) return Report(ZQE_INVALIDPARAM, "property");
        return Report(SetConfigText(kNativeInit, "NET DIR", text), "");
      }
      case ZQE_PROP_CFGMODE:
        // Compared at full width before the cast to WORD, so a value with high bits set cannot be
        // cut down to a valid mode.
        if (value != ZQE_CFGMODE_PERSISTENT && value != ZQE_CFGMODE_SESSION && value != ZQE_CFGMODE_ALL)
          return Report(ZQE_INVALIDPARAM, "property");
        SetConfigMode(WORD(value));
        return Report(ZQE_OK, "");
      case ZQE_PROP_SESSIONWORD: {
        if (obj == kSystemObject) return Report(ZQE_NOTSUPPORTED, "property");
        std::lock_guard<std::mutex> g(W().lock);
        W().words[{obj, prop}] = DWORD(value);  // a 32-bit word
        return Report(ZQE_OK, "");
      }
      default: return Report(ZQE_NOTSUPPORTED, "property");
    }
  }
  ObjectPropertyHook hook = g_hook;
  if (!hook) return Report(ZQE_NOTBUILT, "property");
  // The same hook serves reads and writes: true selects the write, so the buffer arguments are
  // empty and only value matters.
  return hook(obj, prop, nullptr, 0, nullptr, true, value);
}
