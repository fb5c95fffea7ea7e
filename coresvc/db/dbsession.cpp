// Database sessions: the session record over one engine session, its options, the table
// locks it holds for its callers, second table names and answer-field descriptors.
#include <cstring>

#include "coresvc/appinfo.h"
#include "dbcallback.h"
#include "dbengine.h"
#include "dbprompt.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"

using coresvc::db::CopyText;
using coresvc::db::Engine;

namespace {

const WORD kDefaultRetry = 10;

DWORD WINAPI LoginCallback(DWORD kind, ULONG_PTR client, void* data);

void LogOnDesktop(VNMSession* session, WORD code) {
  APInfo* app = AppGetInfo();
  if (app && session && session->desktop) LogErrorStack(app, code, 1);
}

bool SameTable(const VNMTableName& a, const VNMTableName& b) {
  return lstrcmpiA(a.path, b.path) == 0 && lstrcmpiA(a.alias, b.alias) == 0;
}

void ReleaseEngineLocks(VNMtbl* t) {
  if (t->cursor && (t->lockType == 1 || t->lockType == 2)) Engine().releaseTableLock(t->cursor, 1, WORD(t->lockType));
}

void ReleaseRecord(VNMSession* session, VNMtbl* t) {
  for (VNMtbl** p = &session->locks; *p; p = &(*p)->next)
    if (*p == t) {
      *p = t->next;
      break;
    }
  ReleaseEngineLocks(t);
  if (t->cursor) Engine().closeCursor(&t->cursor);
  if (t->db) VNMcloseDatabase(session, t->db);
  fastfree(t);
}

// Opens the record's table in the share mode of the lock type, asking for a password
// while the engine wants one.
WORD OpenLockedTable(VNMSession* session, VNMtbl* t, LONG type) {
  WORD share = type == 4 ? 1 : 0;
  for (;;) {
    WORD r = Engine().openTable(t->db, t->name.path, nullptr, nullptr, nullptr, 0, 0, share, 2, 0, nullptr, &t->cursor);
    if (r != ZQE_NOTABLERIGHTS) return r;
    if (!coresvc::db::AskTablePassword(session, t->name.path)) return r;
  }
}

WORD AcquireLock(VNMSession* session, VNMtbl* t, LONG type) {
  for (;;) {
    WORD r = Engine().acquireTableLock(t->cursor, WORD(type));
    if (r != ZQE_NOTABLERIGHTS) return r;
    if (!coresvc::db::AskTablePassword(session, t->name.path)) return r;
  }
}

bool IsAbsolute(LPCSTR name) { return (name[0] && name[1] == ':') || name[0] == '\\'; }

bool HasAlias(LPCSTR name) {
  char alias[32];
  VNMdecomposeAlias(name, alias, nullptr);
  return alias[0] != 0;
}

// The text up to and including the last backslash of a full path.
void CutAfterDirectory(LPSTR path) {
  LPSTR slash = std::strrchr(path, '\\');
  if (slash)
    slash[1] = 0;
  else
    path[0] = 0;
}

}  // namespace

SRVAPI VNMSession* VNMnewSession(LPCSTR name, LONG adopt, HWND desktop) {
  auto& e = Engine();
  VNMSession* s = static_cast<VNMSession*>(fastmalloc(sizeof(VNMSession)));
  if (!s) return nullptr;
  std::memset(s, 0, sizeof *s);
  WORD r;
  if (adopt) {
    r = e.currentSession(&s->engineSession);
    s->flags |= VNMS_ADOPTED;
  } else {
    r = e.newSession(name ? name : "", &s->engineSession);
  }
  s->desktop = desktop;
  if (r == ZQE_OK) r = VNMsetCurrSession(s);
  if (r == ZQE_OK) r = e.setRetryPeriod(kDefaultRetry);
  if (r != ZQE_OK) {
    VNMfreeSession(s);
    return nullptr;
  }
  VNMgetDBs(s);
  if (!adopt) {
    VNMsetProjectAlias(s, nullptr);
    VNMsetPrivateAlias(s, nullptr);
  }
  s->loginBuffer = static_cast<BYTE*>(fastmalloc(sizeof(VNMLoginBuffer)));
  if (s->loginBuffer) {
    std::memset(s->loginBuffer, 0, sizeof(VNMLoginBuffer));
    e.registerCallback(0, VNM_CB_DBLOGIN, reinterpret_cast<ULONG_PTR>(s), sizeof(VNMLoginBuffer), s->loginBuffer,
                       LoginCallback);
  }
  coresvc::db::RegisterSessionCallbacks(s);
  return s;
}

SRVAPI void VNMfreeSession(VNMSession* s) {
  if (!s) return;
  auto& e = Engine();
  if (s->loginBuffer) {
    if (s->engineSession && VNMsetCurrSession(s) == ZQE_OK)
      e.registerCallback(0, VNM_CB_DBLOGIN, 0, 0, nullptr, nullptr);
    coresvc::db::Wipe(s->loginBuffer, sizeof(VNMLoginBuffer));
    fastfree(s->loginBuffer);
    s->loginBuffer = nullptr;
  }
  if (s->inputRequestBuffer && s->engineSession && VNMsetCurrSession(s) == ZQE_OK)
    e.registerCallback(0, VNM_CB_INPUTREQUEST, 0, 0, nullptr, nullptr);
  while (s->clientCount > 0) VNMcloseClientDBs(s, s->clients[0].window);
  VNMfreeAllTables(s);
  for (VNMAlias* a = s->aliases; a; a = a->next)
    while (a->db && a->openCount > 0) VNMcloseDatabase(s, a->db);
  if (!(s->flags & VNMS_ADOPTED) && s->engineSession) e.closeSession(s->engineSession);
  VNMfreeDBs(s->aliases);
  fastfree(s->configFile);
  fastfree(s->projectAliasFile);
  fastfree(s->inputRequestBuffer);
  fastfree(s);
}

SRVAPI WORD VNMsetCurrSession(VNMSession* s) {
  if (!s) return ZQE_INVALIDHNDL;
  return Engine().selectSession(s->engineSession);
}

SRVAPI WORD VNMsetRetryPeriod(VNMSession* s, SHORT period) {
  if (!s) return ZQE_INVALIDHNDL;
  s->retryPeriod = period;
  VNMsetCurrSession(s);
  return Engine().setRetryPeriod(WORD(period));
}

SRVAPI SHORT VNMgetRetryPeriod(VNMSession* s) { return s ? s->retryPeriod : SHORT(0); }

SRVAPI void VNMsetBlankAsZero(VNMSession* s, LONG flag) {
  if (!s) return;
  s->blankAsZero = flag ? 1 : 0;
  if (!s->desktop) return;
  char value[8];
  std::strcpy(value, flag ? "TRUE" : "FALSE");
  ProjVal v = {"Properties", "BlankIsZero", value, 1};
  SendMessageA(s->desktop, WM_SETPROJVAL, 1, reinterpret_cast<LPARAM>(&v));
}

SRVAPI LONG VNMgetBlankAsZero(VNMSession* s) { return s ? s->blankAsZero : 0; }

SRVAPI VNMSession* VNMgetSession(HWND window) {
  HWND desktop = APgetDesktop(window);
  if (!desktop) return nullptr;
  VNMSession* s = nullptr;
  SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_SESSION, reinterpret_cast<LPARAM>(&s));
  return s;
}

SRVAPI VNMtbl* VNMfindTbl(VNMSession* s, LPCSTR table) {
  if (!s || !table) return nullptr;
  VNMTableName name;
  VNMparseTableName(s, table, &name);
  for (VNMtbl* t = s->locks; t; t = t->next)
    if (SameTable(t->name, name)) return t;
  return nullptr;
}

SRVAPI WORD VNMlockTable(VNMSession* s, LPCSTR table, LPCSTR tag, LONG type, LONG prompt) {
  if (!s || !table) return VNM_INVALID_TABLE;
  if (type == 5) type = 4;
  if (type < 0 || type > 4) return VNM_INVALID_ARGUMENT;
  VNMtbl* t = VNMfindTbl(s, table);
  bool created = false;
  if (!t) {
    if (type == 0) return 0;
    t = static_cast<VNMtbl*>(fastmalloc(sizeof(VNMtbl)));
    if (!t) return VNM_INVALID_TABLE;
    std::memset(t, 0, sizeof *t);
    VNMparseTableName(s, table, &t->name);
    CopyText(t->tag, tag, 31);
    VNMtbl** end = &s->locks;
    while (*end) end = &(*end)->next;
    *end = t;
    created = true;
  }
  if (type == 0) {
    ReleaseRecord(s, t);
    return 0;
  }
  if (t->cursor && ((type == 4 && t->lockType < 4) || (type < 4 && t->lockType == 4))) {
    Engine().closeCursor(&t->cursor);
    t->lockType = 0;
  }
  WORD r = 0;
  if (!t->db) {
    hZqeDb db = 0;
    r = VNMopenDBinternal(s, t->name.alias, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db, prompt);
    if (r == 0) t->db = db;
  }
  if (r == 0 && !t->cursor) {
    VNMsetCurrSession(s);
    r = OpenLockedTable(s, t, type);
  }
  if (r == 0 && (type == 1 || type == 2)) r = AcquireLock(s, t, type);
  if (r == 0 && (t->lockType == 1 || t->lockType == 2) && t->lockType != type)
    Engine().releaseTableLock(t->cursor, 0, WORD(t->lockType));
  if (r == 0) {
    t->lockType = type;
    return 0;
  }
  LogOnDesktop(s, r);
  if (created) ReleaseRecord(s, t);
  return r;
}

SRVAPI WORD VNMtableLockType(VNMSession* s, LPCSTR table, LONG* type) {
  VNMtbl* t = VNMfindTbl(s, table);
  if (type) *type = t ? t->lockType : 0;
  return t ? WORD(0) : WORD(VNM_INVALID_TABLE);
}

SRVAPI void VNMfreeAllTables(VNMSession* s) {
  if (!s) return;
  while (s->locks) ReleaseRecord(s, s->locks);
}

SRVAPI LONG VNMenumVNMtbls(VNMSession* s, VNMtblEnumProc callback, LONG_PTR user) {
  if (!s || !callback) return 0;
  for (VNMtbl* t = s->locks; t;) {
    VNMtbl* next = t->next;
    LONG r = callback(user, t);
    if (r) return r;
    t = next;
  }
  return 0;
}

SRVAPI WORD VNMfullNameOf2nd(VNMSession* s, LPCSTR first, LPCSTR second, LPSTR out) {
  if (!out) return VNM_INVALID_ARGUMENT;
  out[0] = 0;
  if (!second || !second[0]) return 0;
  if (IsAbsolute(second)) {
    if (std::strlen(second) >= VNM_PATH_MAX) return VNM_NAME_TOO_LONG;
    std::strcpy(out, second);
    return 0;
  }
  char name[VNM_PATH_MAX + 2];
  if (HasAlias(second)) {
    CopyText(name, second, VNM_PATH_MAX);
    return VNMfullPathname(s, name, out);
  }
  char alias[32];
  VNMdecomposeAlias(first ? first : "", alias, nullptr);
  if (alias[0] && VNMisDBserver(s, alias)) {
    LPCSTR base = VNMbaseName(s, second);
    if (std::strlen(base) >= VNM_PATH_MAX) return VNM_NAME_TOO_LONG;
    std::strcpy(out, base);
    return 0;
  }
  char full[VNM_PATH_MAX + 2] = "";
  CopyText(name, first ? first : "", VNM_PATH_MAX);
  WORD r = VNMfullPathname(s, name, full);
  if (r == VNM_NAME_TOO_LONG) return r;
  CutAfterDirectory(full);
  r = VNMaddPaths(full, second);
  if (r != VNM_NAME_TOO_LONG) std::strcpy(out, full);
  return r;
}

SRVAPI LPSTR VNMlogicalNameOf2nd(VNMSession* s, LPCSTR first, LPCSTR second, LPSTR out) {
  if (!out) return out;
  if (!first) first = "";
  if (!second) second = "";
  char alias[32];
  VNMdecomposeAlias(first, alias, nullptr);
  if (!second[0] || HasAlias(second) || IsAbsolute(second) || (!alias[0] && !IsAbsolute(first))) {
    CopyText(out, second, VNM_PATH_MAX - 1);
    return out;
  }
  if (alias[0]) {
    if (VNMcombineAlias(alias, second, out) != 0) CopyText(out, second, VNM_PATH_MAX - 1);
    return out;
  }
  char full[VNM_PATH_MAX + 2] = "", name[VNM_PATH_MAX + 2];
  CopyText(name, first, VNM_PATH_MAX);
  VNMfullPathname(s, name, full);
  CutAfterDirectory(full);
  if (VNMaddPaths(full, second) != 0) CopyText(full, second, VNM_PATH_MAX - 1);
  std::strcpy(out, full);
  return out;
}

SRVAPI WORD VNMstrip2ndName(VNMSession* s, LPCSTR first, LPCSTR second, LPSTR out) {
  if (!out) return VNM_INVALID_ARGUMENT;
  out[0] = 0;
  if (!second || !second[0]) return 0;
  char a[VNM_PATH_MAX + 2], b[VNM_PATH_MAX + 2], fa[VNM_PATH_MAX + 2] = "", fb[VNM_PATH_MAX + 2] = "";
  CopyText(a, first ? first : "", VNM_PATH_MAX);
  CopyText(b, second, VNM_PATH_MAX);
  VNMfullPathname(s, a, fa);
  VNMfullPathname(s, b, fb);
  char alias[32];
  VNMdecomposeAlias(first ? first : "", alias, nullptr);
  if (alias[0] && VNMisDBserver(s, alias)) return VNMstripAliasOrPath(s, alias, second, out);
  CutAfterDirectory(fa);
  VNMstripSlash(fa);
  return VNMstripAliasOrPath(s, fa, fb, out);
}

// Not built: the answer-field list, which belongs to query cursors; it answers "not built"
// until the engine has queries. No match answers the engine's not-found code rather than the
// last entry.
SRVAPI WORD VNMfieldInfo(hZqeCur cursor, WORD field, WORD table, BYTE* descriptor) {
  if (!descriptor) return VNM_INVALID_ARGUMENT;
  hZqeCur list = 0;
  WORD r = Engine().openAnswerFields(cursor, &list);
  if (r != ZQE_OK) return r;
  WORD result = ZQE_NOTFOUND;
  while (Engine().nextRecord(list, 0, descriptor, nullptr) == ZQE_OK) {
    WORD f, t;
    std::memcpy(&f, descriptor + 68, 2);
    std::memcpy(&t, descriptor + 70, 2);
    if (f == field && t == table) {
      result = ZQE_OK;
      break;
    }
  }
  Engine().closeCursor(&list);
  return result;
}

namespace {

// The engine asks for an alias's database to be opened (or, holding a handle, closed).
DWORD WINAPI LoginCallback(DWORD, ULONG_PTR client, void* data) {
  VNMSession* s = reinterpret_cast<VNMSession*>(client);
  VNMLoginBuffer* b = static_cast<VNMLoginBuffer*>(data);
  if (!s || !b) return 2;
  if (b->db) {
    VNMcloseDatabase(s, b->db);
    b->db = 0;
    return 4;
  }
  char alias[32];
  CopyText(alias, b->alias, 31);
  VNMAlias* a = VNMfindDB(s, alias);
  if (!a) return 2;
  char password[33];
  CopyText(password, b->password, 31);
  coresvc::db::Wipe(b->password, sizeof b->password);
  hZqeDb db = 0;
  WORD r = VNMopenDBinternal(s, alias, nullptr, LONG(b->openMode), LONG(b->shareMode), password[0] ? password : nullptr,
                             0, nullptr, nullptr, &db, 1);
  coresvc::db::Wipe(password, sizeof password);
  if (r != 0) return 2;
  b->db = db;
  b->opened = 1;
  return 4;
}

}  // namespace
