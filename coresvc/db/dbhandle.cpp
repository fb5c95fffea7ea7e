// Alias records and the engine databases opened through them: the session's alias list,
// opening, sharing, reopening and closing a database, client opens per window, the
// language driver of a server alias, and opening a table together with its database.
#include <strings.h>

#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbconfig.h"
#include "dbengine.h"
#include "dbprompt.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"

using coresvc::db::CopyText;
using coresvc::db::Engine;
using coresvc::db::SameText;
using coresvc::db::Wipe;

namespace {

const LONG kMaxOpens = 32000;
const WORD kReadOnlyRefusal1 = 10500, kReadOnlyRefusal2 = 10501;

void FreePassword(VNMAlias* a) {
  if (!a->password) return;
  Wipe(a->password, std::strlen(a->password));
  fastfree(a->password);
  a->password = nullptr;
}

void FreeOwned(VNMAlias* a) {
  FreePassword(a);
  fastfree(a->paramDescs);
  fastfree(a->paramValues);
  a->paramDescs = nullptr;
  a->paramValues = nullptr;
  a->paramCount = 0;
}

void CloseLd(VNMAlias* a) {
  if (a->ld) Engine().closeLd(&a->ld);
  a->ld = 0;
}

// The error stack of the session's window, opened for the length of one operation.
struct StackBracket {
  explicit StackBracket(VNMSession*) : app(AppGetInfo()) { OpenErrorStack(app); }
  ~StackBracket() { CloseErrorStack(app); }
  void log(WORD code) {
    if (app) LogErrorStack(app, code, 1);
  }
  void clear() {
    if (app) ClearErrorStack(app);
  }
  // Shows what the stack holds now, inside the bracket.
  void show() {
    if (app) ShowErrorStack(app, ERRDLG_FORCE);
  }
  APInfo* app;
};

// A path or name as the engine takes it for the alias: through a server alias's language
// driver; the engine takes the paths of directory aliases in the Windows ANSI set.
void ToEngine(VNMSession* s, VNMAlias* a, LPCSTR in, LPSTR out) {
  if (VNMdbServer(a))
    VNMansiToOemLd(in, out, VNMgetAliasLdObj(s, a->desc.name));
  else
    std::strcpy(out, in);
}

void PointAtPath(VNMAlias* a) {
  if (!VNMdbServer(a) && !(a->flags & VNMA_HIDDEN) && a->desc.phyName[0]) Engine().setDirectory(a->db, a->desc.phyName);
}

}  // namespace

SRVAPI VNMAlias* VNMfindDB(VNMSession* s, LPCSTR name) {
  if (!s) return nullptr;
  char alias[32];
  VNMstripColons(name ? name : "", alias);
  LPCSTR wanted = alias;
  if (SameText(alias, "WORK"))
    wanted = VNMprojectString();
  else if (SameText(alias, "PRIV"))
    wanted = VNMprivateString();
  for (VNMAlias* a = s->aliases; a; a = a->next)
    if (SameText(a->desc.name, wanted)) return a;
  return nullptr;
}

SRVAPI VNMAlias* VNMfindDBbyHandle(VNMSession* s, hZqeDb db) {
  if (!s || !db) return nullptr;
  for (VNMAlias* a = s->aliases; a; a = a->next)
    if (a->db == db) return a;
  return nullptr;
}

SRVAPI VNMAlias* VNMnewAlias(VNMSession* s) {
  if (!s) return nullptr;
  VNMAlias* a = static_cast<VNMAlias*>(fastmalloc(sizeof(VNMAlias)));
  if (!a) return nullptr;
  std::memset(a, 0, sizeof *a);
  VNMAlias** end = &s->aliases;
  while (*end) end = &(*end)->next;
  *end = a;
  return a;
}

namespace coresvc::db {
// Defined with the alias rules: the name flags and the sorted place of a record.
void SetNameFlags(VNMAlias* a);
void SortIn(VNMSession* s, VNMAlias* a);
}  // namespace coresvc::db

SRVAPI WORD VNMgetDBs(VNMSession* s) {
  if (!s) return ZQE_INVALIDHNDL;
  auto& e = Engine();
  VNMfreeDBs(s->aliases);
  s->aliases = nullptr;
  VNMAlias* hidden = VNMaddAlias(s, "", "", "");
  if (hidden) hidden->flags = VNMA_HIDDEN | VNMA_BUILTIN;
  hZqeCur list = 0;
  WORD r = e.openDatabaseList(&list);
  if (r != ZQE_OK) return r;
  DWORD count = 0;
  r = e.recordCount(list, &count);
  for (DWORD i = 0; r == ZQE_OK && i < count; i++) {
    VNMAlias* a = VNMnewAlias(s);
    if (!a) {
      r = VNM_NO_MEMORY;
      break;
    }
    r = e.nextRecord(list, 0, reinterpret_cast<BYTE*>(&a->desc), nullptr);
    if (r != ZQE_OK) {
      VNMremoveAlias(s, a);
      break;
    }
    a->desc.name[31] = 0;
    a->desc.text[31] = 0;
    a->desc.phyName[260] = 0;
    a->desc.dbType[31] = 0;
    VNMoemToAnsi(a->desc.name, a->desc.name);
    VNMoemToAnsi(a->desc.phyName, a->desc.phyName);
    // The alias's optional parameters, from the configured database's list.
    WORD n = 0;
    r = VNMloadOptParams(s, &a->paramDescs, &a->paramValues, &n, a->desc.name, 0);
    a->paramCount = n;
    if (r != 0) break;
    coresvc::db::SetNameFlags(a);
    coresvc::db::SortIn(s, a);
  }
  e.closeCursor(&list);
  return r;
}

SRVAPI void VNMfreeDBs(VNMAlias* first) {
  while (first) {
    VNMAlias* next = first->next;
    FreeOwned(first);
    fastfree(first);
    first = next;
  }
}

SRVAPI void VNMremoveAlias(VNMSession* s, VNMAlias* a) {
  if (!s || !a) return;
  while (a->db && a->openCount > 0) VNMcloseDatabase(s, a->db);
  CloseLd(a);
  FreeOwned(a);
  for (VNMAlias** p = &s->aliases; *p; p = &(*p)->next)
    if (*p == a) {
      *p = a->next;
      break;
    }
  fastfree(a);
}

SRVAPI WORD VNMopenDBinternal(VNMSession* s, LPCSTR aliasName, LPCSTR, LONG openMode, LONG shareMode, LPCSTR password,
                              LONG paramCount, const ZqeFieldDesc* descs, const BYTE* values, hZqeDb* out, LONG ask) {
  if (!out) return VNM_INVALID_ARGUMENT;
  *out = 0;
  if (!s) return VNM_INVALID_ALIAS;
  VNMAlias* a = VNMfindDB(s, aliasName && aliasName[0] ? aliasName : VNMprojectString());
  if (!a) return VNM_INVALID_ALIAS;
  auto& e = Engine();
  StackBracket stack(s);
  bool server = VNMdbServer(a) != 0;
  if (!a->db) {
    if (!server) {
      WORD r = VNMcheckPath(a->desc.phyName);
      if (r) return r;
    }
    // The parameters go to the engine converted; the caller's are not changed.
    LONG count = paramCount;
    const ZqeFieldDesc* useDescs = descs;
    const BYTE* useValues = values;
    if (count == 0) {
      count = a->paramCount;
      useDescs = a->paramDescs;
      useValues = a->paramValues;
    }
    // A server alias's own parameters stay under those the caller gives (a password alone
    // still reaches the alias's server).
    std::vector<ZqeFieldDesc> mergedDescs;
    std::vector<BYTE> mergedValues;
    if (server && paramCount > 0 && descs && values && a->paramCount > 0 && a->paramDescs && a->paramValues) {
      auto add = [&](const ZqeFieldDesc& d, const BYTE* v) {
        if (strcasecmp(d.name, "Password") == 0) return;  // it goes as the open's password, not a parameter
        for (size_t i = 0; i < mergedDescs.size(); i++)
          if (strcasecmp(mergedDescs[i].name, d.name) == 0) {
            std::memcpy(mergedValues.data() + i * VNM_PARAM_VALUE, v, VNM_PARAM_VALUE);
            return;
          }
        ZqeFieldDesc copy = d;
        copy.offset = WORD(mergedDescs.size() * VNM_PARAM_VALUE);
        mergedDescs.push_back(copy);
        mergedValues.insert(mergedValues.end(), v, v + VNM_PARAM_VALUE);
      };
      for (LONG i = 0; i < a->paramCount; i++) add(a->paramDescs[i], a->paramValues + i * VNM_PARAM_VALUE);
      for (LONG i = 0; i < paramCount; i++) add(descs[i], values + i * VNM_PARAM_VALUE);
      count = LONG(mergedDescs.size());
      useDescs = mergedDescs.data();
      useValues = mergedValues.data();
    }
    ZqeFieldDesc* d = nullptr;
    BYTE* v = nullptr;
    if (count > 0 && useDescs && useValues) {
      d = static_cast<ZqeFieldDesc*>(fastmalloc(DWORD(count * sizeof(ZqeFieldDesc))));
      v = static_cast<BYTE*>(fastmalloc(DWORD(count * 128)));
      if (!d || !v) {
        fastfree(d);
        fastfree(v);
        return VNM_NO_MEMORY;
      }
      std::memcpy(d, useDescs, count * sizeof(ZqeFieldDesc));
      std::memcpy(v, useValues, count * 128);
    } else {
      count = 0;
    }
    char pass[33] = "";
    CopyText(pass, password ? password : (a->password ? a->password : ""), 31);
    if (server && !pass[0]) {
      ZqeDriverDesc desc;
      std::memset(&desc, 0, sizeof desc);
      e.loadDriver(a->desc.dbType);
      WORD r = e.driverDesc(a->desc.dbType, &desc);
      if (r != ZQE_OK) {
        fastfree(d);
        fastfree(v);
        return r;
      }
      if (desc.login && ask && !coresvc::db::AskUser(s, a)) {
        fastfree(d);
        fastfree(v);
        return VNM_OPEN_CANCELLED;
      }
      CopyText(pass, a->password ? a->password : "", 31);
    }
    DWORD ld = server ? VNMgetAliasLdObj(s, a->desc.name) : 0;
    LONG mode = openMode;
    WORD r;
    for (;;) {
      VNMsetCurrSession(s);
      char enginePass[33];
      VNMansiToOemLd(pass, enginePass, ld);
      VNMconvertOptParams(d, v, count, ld, 0);
      char name[33];
      VNMansiToOemLd(a->desc.name, name, ld);
      // Directory aliases open as the engine's standard database, then take the alias's path.
      r = e.openDatabase(server ? name : nullptr, a->desc.dbType, WORD(mode), WORD(shareMode), enginePass, WORD(count),
                         d, v, &a->db);
      Wipe(enginePass, sizeof enginePass);
      if (r != ZQE_OK) stack.log(r);
      VNMconvertOptParams(d, v, count, ld, 1);
      if (r == ZQE_OK) {
        a->openMode = mode;
        a->shareMode = shareMode;
        break;
      }
      a->db = 0;
      if ((r == kReadOnlyRefusal1 || r == kReadOnlyRefusal2) && mode == 0) {
        stack.clear();
        mode = 1;
        continue;
      }
      if (!(ask && server)) break;
      stack.show();  // why the login failed, before it is asked again
      if (!coresvc::db::AskUser(s, a)) {
        r = VNM_OPEN_CANCELLED;
        break;
      }
      stack.clear();
      CopyText(pass, a->password ? a->password : "", 31);
    }
    // The record holds a password only until the open that needs it is over; the parameters
    // may carry one too (a script's PASSWORD), so their copy is wiped before it is let go.
    FreePassword(a);
    Wipe(pass, sizeof pass);
    if (v) Wipe(v, size_t(count) * 128);
    if (!mergedValues.empty()) Wipe(mergedValues.data(), mergedValues.size());
    fastfree(d);
    fastfree(v);
    if (r != ZQE_OK) return r;
  }
  if (a->openCount >= kMaxOpens) return VNM_CANNOT_OPEN_DB;
  a->openCount++;
  *out = a->db;
  PointAtPath(a);
  if (server) VNMgetDBldObj(s, a->db);
  return 0;
}

SRVAPI WORD VNMopenDBextended(VNMSession* s, LPCSTR alias, LPCSTR type, LONG openMode, LONG shareMode, LPCSTR password,
                              LONG paramCount, const ZqeFieldDesc* descs, const BYTE* values, hZqeDb* db) {
  return VNMopenDBinternal(s, alias, type, openMode, shareMode, password, paramCount, descs, values, db, 1);
}

SRVAPI WORD VNMopenDatabase(VNMSession* s, LPCSTR alias, LPCSTR type, LONG openMode, LONG shareMode, LONG,
                            LPCSTR password, hZqeDb* db) {
  return VNMopenDBinternal(s, alias, type, openMode, shareMode, password, 0, nullptr, nullptr, db, 1);
}

SRVAPI WORD VNMopenDB(VNMSession* s, LPCSTR alias, LONG ask) {
  VNMAlias* a = VNMfindDB(s, alias);
  if (!a) return VNM_INVALID_DRIVER;
  hZqeDb db = 0;
  return VNMopenDBinternal(s, a->desc.name, a->desc.dbType, a->openMode, a->shareMode, a->password, a->paramCount,
                           a->paramDescs, a->paramValues, &db, ask);
}

SRVAPI LONG VNMcloseDatabase(VNMSession* s, hZqeDb db) {
  VNMAlias* a = VNMfindDBbyHandle(s, db);
  if (!a) return 0;
  if (--a->openCount > 0) return a->openCount;
  CloseLd(a);
  if (a->openCount == 0) Engine().closeDatabase(&a->db);
  a->db = 0;
  a->openCount = 0;
  a->flags &= ~DWORD(VNMA_HELD_OPEN);
  FreePassword(a);
  return 0;
}

SRVAPI void VNMholdServerDatabase(VNMSession* s, hZqeDb db) {
  VNMAlias* a = VNMfindDBbyHandle(s, db);
  if (!a || !VNMdbServer(a) || a->openCount != 1 || (a->flags & VNMA_HELD_OPEN)) return;
  a->openCount = 2;
  a->flags |= VNMA_HELD_OPEN;
}

SRVAPI WORD VNMreOpenDatabase(VNMSession* s, hZqeDb db) {
  VNMAlias* a = VNMfindDBbyHandle(s, db);
  if (!a || a->openCount >= kMaxOpens) return VNM_CANNOT_OPEN_DB;
  a->openCount++;
  PointAtPath(a);
  return 0;
}

namespace {
VNMClientDBs* FindClient(VNMSession* s, HWND window) {
  for (LONG i = 0; i < s->clientCount; i++)
    if (s->clients[i].window == window) return &s->clients[i];
  return nullptr;
}

VNMClientDBs* AddClient(VNMSession* s, HWND window) {
  VNMClientDBs* grown =
      static_cast<VNMClientDBs*>(fastrealloc(s->clients, DWORD((s->clientCount + 1) * sizeof(VNMClientDBs))));
  if (!grown) return nullptr;
  s->clients = grown;
  VNMClientDBs* c = &s->clients[s->clientCount++];
  c->window = window;
  c->count = 0;
  c->handles = nullptr;
  return c;
}

bool AddHandle(VNMClientDBs* c, hZqeDb db) {
  hZqeDb* grown = static_cast<hZqeDb*>(fastrealloc(c->handles, DWORD((c->count + 1) * sizeof(hZqeDb))));
  if (!grown) return false;
  c->handles = grown;
  c->handles[c->count++] = db;
  return true;
}
}  // namespace

SRVAPI WORD VNMopenClientDB(VNMSession* s, HWND client, LPCSTR alias, hZqeDb* out) {
  if (out) *out = 0;
  if (!s) return VNM_INVALID_ALIAS;
  VNMClientDBs* c = FindClient(s, client);
  if (!c) c = AddClient(s, client);
  if (!c) return VNM_NO_MEMORY;
  hZqeDb db = 0;
  WORD r = VNMopenDBinternal(s, alias, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db, 1);
  if (r == 0 && !AddHandle(FindClient(s, client), db)) {
    VNMcloseDatabase(s, db);
    return VNM_NO_MEMORY;
  }
  if (r == 0 && out) *out = db;
  return r;
}

SRVAPI void VNMcloseClientDBs(VNMSession* s, HWND client) {
  if (!s) return;
  VNMClientDBs* c = FindClient(s, client);
  if (!c) return;
  for (LONG i = c->count - 1; i >= 0; i--) VNMcloseDatabase(s, c->handles[i]);
  fastfree(c->handles);
  LONG at = LONG(c - s->clients);
  std::memmove(c, c + 1, (s->clientCount - at - 1) * sizeof(VNMClientDBs));
  if (--s->clientCount == 0) {
    fastfree(s->clients);
    s->clients = nullptr;
  }
}

SRVAPI void VNMreassignClientDBs(VNMSession* s, HWND from, HWND to) {
  if (!s) return;
  VNMClientDBs* c = FindClient(s, from);
  if (c) c->window = to;
}

SRVAPI void VNMcloneClientDBs(VNMSession* s, HWND from, HWND to) {
  if (!s || from == to || !FindClient(s, from)) return;
  VNMClientDBs* c = AddClient(s, to);
  if (!c) return;
  VNMClientDBs* old = FindClient(s, from);  // the table may have moved
  c = &s->clients[s->clientCount - 1];
  for (LONG i = 0; i < old->count; i++)
    if (VNMreOpenDatabase(s, old->handles[i]) == 0 && !AddHandle(c, old->handles[i]))
      VNMcloseDatabase(s, old->handles[i]);
}

namespace {
DWORD LoadLd(VNMAlias* a, hZqeDb db, LPCSTR alias) {
  if (!a || !VNMdbServer(a)) return 0;
  if (a->ld) return a->ld;
  char name[33] = "";
  char oem[33] = "";
  if (alias) VNMansiToOem(alias, oem);
  if (Engine().ldName(db, alias ? oem : nullptr, name) != ZQE_OK || !name[0]) return 0;
  if (Engine().openLd(name, &a->ld) != ZQE_OK) a->ld = 0;
  return a->ld;
}
}  // namespace

SRVAPI DWORD VNMgetDBldObj(VNMSession* s, hZqeDb db) { return LoadLd(VNMfindDBbyHandle(s, db), db, nullptr); }

SRVAPI DWORD VNMgetAliasLdObj(VNMSession* s, LPCSTR alias) {
  VNMAlias* a = VNMfindDB(s, alias);
  return a ? LoadLd(a, a->db, a->desc.name) : 0;
}

SRVAPI WORD VNMopenDBandTableEx(VNMSession* s, LPCSTR table, const VNMTableOptions* options, hZqeDb* db,
                                hZqeCur* cursor, LONG openMode, LONG shareMode, LONG ask) {
  if (db) *db = 0;
  if (cursor) *cursor = 0;
  if (!s || !table || !db || !cursor) return VNM_INVALID_ARGUMENT;
  auto& e = Engine();
  StackBracket stack(s);
  VNMTableName name;
  VNMparseTableName(s, table, &name);
  WORD r = VNMopenDBinternal(s, name.alias, nullptr, openMode, shareMode, nullptr, 0, nullptr, nullptr, db, ask);
  if (r != 0) {
    stack.log(r);
    return r;
  }
  VNMAlias* a = VNMfindDBbyHandle(s, *db);
  char path[VNM_PATH_MAX + 1];
  ToEngine(s, a, name.path, path);
  LONG mode = openMode;
  for (;;) {
    VNMsetCurrSession(s);
    r = e.openTable(*db, path, nullptr, options ? options->indexName : nullptr, nullptr,
                    options ? options->indexId : WORD(0), WORD(mode), WORD(shareMode), 2, 0, nullptr, cursor);
    if ((r == kReadOnlyRefusal1 || r == kReadOnlyRefusal2 || r == ZQE_READONLYFIELD) && mode != 1) {
      mode = 1;
      continue;
    }
    if (r == ZQE_NOTABLERIGHTS && ask) {
      if (!coresvc::db::AskTablePassword(s, name.path)) {
        r = VNM_PASSWORD_CANCELLED;
        break;
      }
      continue;
    }
    break;
  }
  if (r == ZQE_OK) {
    ZqeCursorProps props;
    std::memset(&props, 0, sizeof props);
    e.cursorProps(*cursor, &props);
    char type[33];
    CopyText(type, props.tableType, 31);
    if (SameText(type, "ASCIIDRV")) {
      e.closeCursor(cursor);
      *cursor = 0;
      r = VNM_UNRECOGNIZED_TABLE;
    } else if (a && a->cursorValue) {
      e.setProp(*cursor, ZQE_PROP_CURUSERWORD, a->cursorValue);
    }
  }
  if (r != ZQE_OK) {
    stack.log(r);
    VNMcloseDatabase(s, *db);
    *db = 0;
    *cursor = 0;
  }
  return r;
}

SRVAPI WORD VNMopenDBandTable(VNMSession* s, LPCSTR table, const VNMTableOptions* options, hZqeDb* db, hZqeCur* cursor,
                              LONG ask) {
  if (!table) return VNM_INVALID_ARGUMENT;
  VNMAlias* server = VNMisServerPath(s, table);
  if (!server) return VNMopenDBandTableEx(s, table, options, db, cursor, 0, 0, ask);
  VNMTableOptions* copy = static_cast<VNMTableOptions*>(fastmalloc(sizeof(VNMTableOptions)));
  if (!copy) return VNM_NO_MEMORY;
  if (options)
    std::memcpy(copy, options, sizeof *copy);
  else
    std::memset(copy, 0, sizeof *copy);
  if (copy->indexId == 0 && !copy->indexName[0]) copy->indexId = 0xFFFF;
  WORD r = VNMopenDBandTableEx(s, table, copy, db, cursor, 1, 0, ask);
  fastfree(copy);
  if (r == 0) VNMholdServerDatabase(s, *db);
  return r;
}
