// Engine start-up and shut-down, the ANSI and OEM language drivers of the process, the
// conversions through them, the engine-block count and the idle and refresh hand-overs.
#include "dbengine.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "dbcallback.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"

namespace coresvc::db {

namespace csdbengine {

EngineCalls BindAll() {
  EngineCalls c = ZQE_BOUND_TABLE(EngineCalls, VNM_ENGINE_CALLS);
  c.openAnswerFields = zqe::NotBuilt<decltype(c.openAnswerFields)>();
  return c;
}

}  // namespace csdbengine

EngineCalls& Engine() {
  static EngineCalls calls = csdbengine::BindAll();
  return calls;
}

void CopyText(char* out, const char* text, size_t max) {
  size_t n = 0;
  if (text)
    while (n < max && text[n]) n++;
  std::memmove(out, text ? text : "", n);
  out[n] = 0;
}

// Two texts equal but for the case of ASCII letters are the same to the locale's compare
// too: that common answer (a type or alias name against its own constant) is had without it.
bool SameText(const char* a, const char* b) {
  a = a ? a : "";
  b = b ? b : "";
  for (size_t i = 0;; i++) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) break;
    if (!x) return true;
  }
  // Letters and digits alone weigh as they read: two such names that differ here differ in
  // every locale, and need no comparison by the locale's rules.
  auto plain = [](const char* s) {
    for (; *s; ++s)
      if (!((*s >= 'A' && *s <= 'Z') || (*s >= 'a' && *s <= 'z') || (*s >= '0' && *s <= '9'))) return false;
    return true;
  };
  if (plain(a) && plain(b)) return false;
  return lstrcmpiA(a, b) == 0;
}

void Wipe(void* buffer, size_t size) {
  volatile BYTE* p = static_cast<volatile BYTE*>(buffer);
  while (size--) *p++ = 0;
}

}  // namespace coresvc::db

using coresvc::db::CopyText;
using coresvc::db::Engine;
using coresvc::db::SameText;

namespace csdbengine {

const WORD kInterfaceVersion = 451;
const UINT kLanguageString = 24768;
const UINT kStartFailedString = 14002;
const UINT kNetworkQuestion = 24593;
const UINT kPrivateInUse = 24595;
const UINT kConfigQuestion = 24596;
const WORD kConfigInUse = ZQE_CFGMULTIFILE;  // 8454
const WORD kNetworkFatal = 11273;
const char kCacheKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\INIT";

LONG startCount = 0;
DWORD ansiLd = 0, oemLd = 0;
LONG blockCount = 0;

std::string LoadText(UINT id) {
  char text[512] = "";
  APloadStringA(nullptr, id, text, sizeof text);
  return text;
}

int AskYesNo(HWND owner, const std::string& text) {
  return MessageBoxA(owner, text.c_str(), "Error", MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

std::string EngineText(WORD code) {
  LPSTR text = VNMengineErrorToString(code);
  std::string s = text ? text : "";
  if (text) fastfree(text);
  return s;
}

// The cache's value name of one kind: "LANGCACHE-<system driver>-A" or without the number.
std::string CacheName(bool haveSystem, WORD systemNumber, char kind) {
  char name[48];
  if (haveSystem)
    std::snprintf(name, sizeof name, "LANGCACHE-%u-%c", unsigned(systemNumber), kind);
  else
    std::snprintf(name, sizeof name, "LANGCACHE-%c", kind);
  return name;
}

DWORD ReadCache(const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kCacheKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    value = 0;
  RegCloseKey(key);
  return value;
}

void WriteCache(const std::string& name, DWORD value) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kCacheKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

bool DescOf(DWORD ld, ZqeLangDriverDesc* desc) {
  std::memset(desc, 0, sizeof *desc);
  return ld && Engine().ldDesc(ld, desc) == ZQE_OK;
}

// Chooses the ANSI and OEM drivers that belong with the engine's system driver.
WORD SettleDrivers(const char* systemName) {
  auto& e = Engine();
  hZqeLd system = 0;
  ZqeLangDriverDesc sys;
  bool haveSystem = e.openLd(systemName, &system) == ZQE_OK && DescOf(system, &sys);
  if (!haveSystem) {
    if (system) e.closeLd(&system);
    system = 0;
    std::memset(&sys, 0, sizeof sys);
  }
  std::string ansiName = CacheName(haveSystem, sys.number, 'A');
  std::string oemName = CacheName(haveSystem, sys.number, 'O');
  WORD result = ZQE_OK;
  DWORD cachedA = ReadCache(ansiName), cachedO = ReadCache(oemName);
  if (cachedA && e.openLdByNumber(WORD(cachedA), &ansiLd) != ZQE_OK) ansiLd = 0;
  if (cachedO && e.openLdByNumber(WORD(cachedO), &oemLd) != ZQE_OK) oemLd = 0;
  if (!(ansiLd && oemLd)) {
    char ansiCand[33] = "", oemCand[33] = "", ansiFall[33] = "KLLT1US0", oemFall[33] = "";
    ZqeLangDriverDesc d;
    if (DescOf(ansiLd, &d))
      CopyText(ansiCand, d.name, 31);
    else if (haveSystem && sys.kind == ZQE_LD_ANSI)
      CopyText(ansiCand, sys.name, 31);
    if (DescOf(oemLd, &d))
      CopyText(oemCand, d.name, 31);
    else if (haveSystem && sys.kind == ZQE_LD_OEM)
      CopyText(oemCand, sys.name, 31);
    DWORD list = 0;
    result = e.openLdList(&list);
    if (result == ZQE_OK) {
      while ((!ansiCand[0] || !oemCand[0]) && e.nextLd(list, &d) == ZQE_OK) {
        char name[33];
        CopyText(name, d.name, 31);
        bool sameLocale = haveSystem && d.locale == sys.locale;
        if (d.kind == ZQE_LD_ANSI && !ansiCand[0]) {
          if (!haveSystem || (sameLocale && d.collation == sys.collation && d.partnerCodePage == sys.codePage)) {
            CopyText(ansiCand, name, 31);
          } else if (sameLocale) {
            if (d.collation == sys.collation || d.collation == 16) CopyText(ansiFall, name, 31);
          } else if (SameText(name, "ANSIINTL")) {
            if (!SameText(ansiFall, "KLLT1US0")) CopyText(ansiFall, name, 31);
          } else if (!ansiFall[0]) {
            CopyText(ansiFall, name, 31);
          }
        } else if (d.kind == ZQE_LD_OEM && !oemCand[0]) {
          if (!haveSystem || (sameLocale && d.collation == sys.collation && d.codePage == sys.partnerCodePage)) {
            CopyText(oemCand, name, 31);
          } else if (sameLocale) {
            CopyText(oemFall, name, 31);
          } else if (SameText(name, "intl")) {
            CopyText(oemFall, name, 31);
          } else if (!oemFall[0]) {
            CopyText(oemFall, name, 31);
          }
        }
      }
      e.closeLdList(&list);
      if (!ansiCand[0]) CopyText(ansiCand, ansiFall, 31);
      if (!oemCand[0]) CopyText(oemCand, oemFall, 31);
      if (!ansiLd && ansiCand[0] && e.openLd(ansiCand, &ansiLd) != ZQE_OK) ansiLd = 0;
      if (!oemLd && oemCand[0] && e.openLd(oemCand, &oemLd) != ZQE_OK) oemLd = 0;
      if (!ansiLd || !oemLd) {
        result = ZQE_EOF;
      } else {
        ZqeLangDriverDesc a, o;
        if (DescOf(ansiLd, &a) && DescOf(oemLd, &o)) {
          WriteCache(ansiName, a.number);
          WriteCache(oemName, o.number);
        }
      }
    }
  }
  if (system) e.closeLd(&system);
  return result;
}

void CloseDrivers() {
  if (ansiLd) Engine().closeLd(&ansiLd);
  if (oemLd) Engine().closeLd(&oemLd);
  ansiLd = oemLd = 0;
}

void LowerStartCount() {
  if (--startCount <= 0) {
    startCount = 0;
    CloseDrivers();
  }
}

// With network locking off the engine's control directory must be a folder that exists.
void SettleNetworkDirectory(const char* workDir) {
  auto& e = Engine();
  hZqeObj system = 0;
  if (e.objFromKind(0, ZQE_OBJ_SYSTEM, &system) != ZQE_OK) return;
  char dir[262] = "";
  WORD length = 0;
  if (e.getProp(system, ZQE_PROP_NETDIR, dir, 261, &length) == ZQE_OK && VNMcheckPath(dir) == 0) return;
  char temp[MAX_PATH + 1] = "";
  if (!GetTempPathA(sizeof temp, temp) || !temp[0]) CopyText(temp, workDir, MAX_PATH);
  e.setProp(system, ZQE_PROP_NETDIR, reinterpret_cast<ULONG_PTR>(temp));
}

}  // namespace csdbengine

SRVAPI WORD VNMinit(VNMSession** out, HWND desktop, LPCSTR configFile, LPCSTR workDir, LPCSTR privateDir) {
  auto& e = Engine();
  if (!out) return VNM_INVALID_ARGUMENT;
  *out = nullptr;
  ZqeStartRecord start;
  std::memset(&start, 0, sizeof start);
  start.version = csdbengine::kInterfaceVersion;
  char dir[MAX_PATH + 1] = "";
  if (workDir)
    CopyText(dir, workDir, MAX_PATH);
  else if (desktop)
    SendMessageA(desktop, WM_GETPROP, DESKPROP_WORKDIR, reinterpret_cast<LPARAM>(dir));
  dir[MAX_PATH] = 0;
  CharToOemA(dir, start.workDir);
  if (configFile) CopyText(start.iniFile, configFile, sizeof start.iniFile - 1);
  APloadStringA(nullptr, csdbengine::kLanguageString, start.langDriver, sizeof start.langDriver);
  csdbengine::startCount++;

  // The engine keeps its locks between processes without a lock file, so the start record
  // carries no network switch; the flag only steers the control directory below.
  bool noNetwork = false, running = false;
  WORD r = ZQE_OK;
  for (;;) {
    if (!running) {
      r = e.init(&start);
      running = r == ZQE_OK;
    }
    if (running && noNetwork) csdbengine::SettleNetworkDirectory(dir);
    if (r == ZQE_OK) r = e.loadDriver("VANDREL");
    if (r == ZQE_OK) break;
    if (r == csdbengine::kConfigInUse) {
      start.iniFile[0] = 0;
      if (csdbengine::AskYesNo(desktop, csdbengine::LoadText(csdbengine::kConfigQuestion)) == IDYES) continue;
      break;
    }
    if ((r >> 8) == 0x2C) {
      if (noNetwork || r == csdbengine::kNetworkFatal) break;
      std::string question = csdbengine::LoadText(csdbengine::kNetworkQuestion);
      size_t at = question.find("%s");
      if (at != std::string::npos) question.replace(at, 2, csdbengine::EngineText(r));
      if (csdbengine::AskYesNo(desktop, question) != IDYES) break;
      noNetwork = true;
      if (running) e.exit();
      running = false;
      continue;
    }
    break;
  }
  VNMSession* session = nullptr;
  if (r != ZQE_OK && (!running || r == csdbengine::kConfigInUse)) {
    if (running) e.exit();
    csdbengine::LowerStartCount();
    return r;
  }
  if (r == ZQE_OK) {
    session = VNMnewSession(nullptr, 1, desktop);
    if (!session) r = VNM_NO_MEMORY;
  }
  if (r == ZQE_OK) coresvc::db::RegisterInputRequest(session);
  if (r == ZQE_OK) {
    hZqeObj object = 0;
    if (e.objFromKind(0, ZQE_OBJ_SESSION, &object) != ZQE_OK || !object) object = session->engineSession;
    e.setProp(object, ZQE_PROP_SESSIONWORD, 0xFFFF80F0u);

    ZqeSysConfig config;
    std::memset(&config, 0, sizeof config);
    e.sysConfig(&config);
    char file[262];
    CopyText(file, config.configFile, 260);
    OemToCharA(file, file);
    if (session->configFile) fastfree(session->configFile);
    session->configFile = static_cast<LPSTR>(fastmalloc(DWORD(std::strlen(file) + 1)));
    if (session->configFile) std::strcpy(session->configFile, file);

    char systemDriver[33];
    CopyText(systemDriver, config.langDriver, 31);
    csdbengine::SettleDrivers(systemDriver);  // a driver that cannot be settled leaves the Windows conversions

    VNMaddExpertsAlias(session);
    r = VNMsetProjectAlias(session, workDir);
    if (r == ZQE_OK) {
      r = VNMsetPrivateAlias(session, privateDir);
      if (r != ZQE_OK && (r >> 8) == 0x28) {
        Error(csdbengine::LoadText(csdbengine::kPrivateInUse).c_str());
        r = VNM_START_FAILED;
      }
    }
  }
  if (r != ZQE_OK) {
    std::string text = csdbengine::LoadText(csdbengine::kStartFailedString);
    std::string engine = r == VNM_START_FAILED ? "" : csdbengine::EngineText(r);
    if (!engine.empty()) text += ":\r\n" + engine;
    Error(text.c_str());
    VNMfreeSession(session);
    e.exit();
    csdbengine::LowerStartCount();
    return VNM_START_FAILED;
  }
  if (desktop) RegisterIdleFct(desktop, VNMuseIdleTime, reinterpret_cast<LONG_PTR>(session));
  *out = session;
  return 0;
}

SRVAPI void VNMexit(VNMSession* session) {
  if (!session) return;
  if (session->desktop) DeregisterIdleFct(session->desktop, VNMuseIdleTime, reinterpret_cast<LONG_PTR>(session));
  for (LONG i = 0; i < session->ownedTextCount; i++) fastfree(session->ownedTexts[i]);
  fastfree(session->ownedTexts);
  session->ownedTexts = nullptr;
  session->ownedTextCount = 0;
  VNMfreeSession(session);
  csdbengine::LowerStartCount();
  Engine().exit();
}

SRVAPI DWORD VNMansiLD(void) { return csdbengine::ansiLd; }
SRVAPI DWORD VNMoemLD(void) { return csdbengine::oemLd; }

namespace csdbengine {
bool IsAnsiDriver(DWORD ld) {
  ZqeLangDriverDesc d;
  return DescOf(ld, &d) && d.kind == ZQE_LD_ANSI;
}
}  // namespace csdbengine

SRVAPI WORD VNMoemToAnsiLd(LPCSTR source, LPSTR destination, DWORD ld) {
  if (!destination) return VNM_INVALID_ARGUMENT;
  if (!source) source = "";
  if (!ld) {
    OemToCharA(source, destination);
    return 0;
  }
  DWORD length = DWORD(std::strlen(source));
  if (csdbengine::IsAnsiDriver(ld)) {
    std::memmove(destination, source, length + 1);
    return 0;
  }
  WORD lost = 0;
  WORD r = Engine().nativeToAnsi(ld, destination, source, length, &lost);
  if (r != ZQE_OK) return r;
  destination[length] = 0;
  return lost ? WORD(VNM_CHARS_NOT_SUPPORTED) : WORD(0);
}

SRVAPI WORD VNMansiToOemLd(LPCSTR source, LPSTR destination, DWORD ld) {
  if (!destination) return VNM_INVALID_ARGUMENT;
  if (!source) {
    destination[0] = 0;
    return 0;
  }
  if (!ld) {
    CharToOemA(source, destination);
    return 0;
  }
  DWORD length = DWORD(std::strlen(source));
  if (csdbengine::IsAnsiDriver(ld)) {
    std::memmove(destination, source, length + 1);
    return 0;
  }
  WORD lost = 0;
  WORD r = Engine().ansiToNative(ld, destination, source, length, &lost);
  if (r != ZQE_OK) return r;
  destination[length] = 0;
  return lost ? WORD(VNM_CHARS_NOT_SUPPORTED) : WORD(0);
}

SRVAPI void VNMoemToAnsi(LPCSTR source, LPSTR destination) { OemToCharA(source ? source : "", destination); }
SRVAPI void VNMansiToOem(LPCSTR source, LPSTR destination) { CharToOemA(source ? source : "", destination); }

namespace csdbengine {
int CompareOem(LPCSTR a, LPCSTR b, DWORD ld, bool caseBlind) {
  if (ld) return caseBlind ? Engine().ldStrCmpi(ld, a, b) : Engine().ldStrCmp(ld, a, b);
  char x[33], y[33];
  CopyText(x, a, 32);
  CopyText(y, b, 32);
  OemToCharA(x, x);
  OemToCharA(y, y);
  return caseBlind ? lstrcmpiA(x, y) : lstrcmpA(x, y);
}
}  // namespace csdbengine

SRVAPI int VNMoemStrcmpLd(LPCSTR a, LPCSTR b, DWORD ld) {
  return csdbengine::CompareOem(a ? a : "", b ? b : "", ld, false);
}
SRVAPI int VNMoemStrcmpiLd(LPCSTR a, LPCSTR b, DWORD ld) {
  return csdbengine::CompareOem(a ? a : "", b ? b : "", ld, true);
}

SRVAPI LONG VNMblockEngine(VNMSession*, LONG direction) {
  if (direction > 0)
    csdbengine::blockCount++;
  else if (direction < 0 && csdbengine::blockCount > 0)
    csdbengine::blockCount--;
  return csdbengine::blockCount;
}

SRVAPI void VNMautoRefresh(VNMSession* session) {
  if (!session || (session->flags & VNMS_IN_REFRESH)) return;
  VNMblockEngine(session, 1);
  APInfo* app = AppGetInfo();
  if (csdbengine::blockCount > 1 || (app && (app->errorStack.flags & ERRSTACK_LOCKED))) {
    session->flags |= VNMS_REFRESH_PENDING;
  } else {
    session->flags |= VNMS_IN_REFRESH;
    WORD r = Engine().refreshCursors();
    if (r != ZQE_OK && app) LogErrorStack(app, r, 1);
    session->flags &= ~DWORD(VNMS_IN_REFRESH | VNMS_REFRESH_PENDING);
  }
  VNMblockEngine(session, -1);
}

SRVAPI WORD VNMuseIdleTime(LONG_PTR user) {
  VNMSession* session = reinterpret_cast<VNMSession*>(user);
  VNMblockEngine(session, 1);
  if (session && csdbengine::blockCount < 2 && !(session->flags & VNMS_IN_IDLE)) {
    session->flags |= VNMS_IN_IDLE;
    Engine().idle();
    session->flags &= ~DWORD(VNMS_IN_IDLE);
  }
  VNMblockEngine(session, -1);
  return 0;
}
