// Table: a table name attached in a Database, with its alias resolved (a private Database opened
// for an alias of its own) and the options a TCursor takes when it opens through it.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "coresvc/pathutil.h"
#include "DB/engine.h"
#include "DB/args.h"
#include "DB/keldb.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/strings.h"

namespace keldb {

namespace {
std::string trimRight(const char* s) {
  std::string t = s ? s : "";
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  return t;
}
}  // namespace

int TableObj::attach(DatabaseObj* given, const char* text, const char* typeText) {
  const std::string n = trimRight(text);
  if (n.empty()) {
    kelWarnCode(kMsgClass, kBlankTableName);
    return kBlankTableName;
  }
  std::string t = typeText ? typeText : "";
  if (t.size() > 31) t.resize(31);
  unAttach(false);

  DatabaseObj* deflt = kelGetDefaultDatabase();
  const bool explicitDb = given && given != deflt;
  VNMSession* session = explicitDb ? given->session : deflt->session;

  // The name's parts.
  char aliasPart[VNM_PATH_MAX + 1] = {}, rest[VNM_PATH_MAX + 1] = {};
  VNMdecomposeAlias(n.c_str(), aliasPart, rest);
  if (!aliasPart[0] && n[0] == ':') {
    kelWarnCode(kMsgClass, kBadTableName, n.c_str());
    return kCtxTable;
  }
  std::string path = aliasPart[0] ? std::string(rest) : n;
  if (path.empty()) {
    kelWarnCode(kMsgClass, kBadTableName, n.c_str());
    return kCtxTable;
  }
  VNMAlias* aliasRecord = aliasPart[0] ? VNMfindDB(session, aliasPart) : nullptr;
  if (aliasPart[0] && !aliasRecord) {
    kelWarnCode(kMsgClass, kAliasUndefined, aliasPart);
    return kCtxTable;
  }
  if (aliasRecord && strcasecmp(aliasRecord->desc.dbType, "STANDARD") != 0) driverName = aliasRecord->desc.dbType;

  DatabaseObj* useDb = explicitDb ? given : nullptr;
  if (aliasPart[0] && !kelIsWorkAlias(aliasPart)) {
    if (!explicitDb) {
      // Each attachment opens a private Database of its own: the cursors opened through an
      // earlier attachment share that one and keep it.
      if (!privateDb) privateDb = kelNewPrivateDb();
      if (privateDb->openInSession(aliasPart, kelGetDefaultSession()) != 0) {
        kelReleasePrivateDb(privateDb);
        kelWarnCode(kMsgClass, kAliasUndefined, aliasPart);
        driverName.clear();
        return kCtxTable;
      }
      // A server's connection stays for the session, as a table the desktop opens keeps it: the
      // script's next table of the alias needs no login again.
      VNMholdServerDatabase(privateDb->session, privateDb->db);
      useDb = privateDb;
    } else if (aliasRecord && aliasRecord->db != given->db) {
      // The alias's own database (none while it is not open) must be the one given.
      const char* dbName = given->record ? given->record->desc.name : "";
      kelWarnCode2(kMsgClass, kAliasDbMismatch, aliasPart, dbName);
      driverName.clear();
      return kCtxTable;
    }
  }
  database = useDb ? useDb : deflt;
  alias = aliasPart;
  fullGiven = n;

  // The table type.
  if (database->isServer()) {
    type = !t.empty() ? t : driverName;
  } else {
    char derived[32] = {};
    kelDefaultTableType(path.c_str(), derived, sizeof derived);
    type = !t.empty() && strcasecmp(t.c_str(), derived) != 0 ? t : std::string(derived);
  }
  for (char& ch : type) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  database->registerTable(this);
  name = path;
  return 0;
}

TableObj::~TableObj() {
  unAttach(false);
  kelReleasePrivateDb(privateDb);
  delete pending;
}

// The engine's persistent exclusive lock on the name, held without a cursor. A dBASE table has
// no persistent lock by name (35074): a cursor that opens it exclusively is the exclusive lock.
int TableObj::lockPersistent() {
  if (!attached()) return kTableNotAttached;
  if (type == "DBASE") return kCtxTable;
  std::string full = name;
  kelResolveTableNameIn(database->session, database->db, name.c_str(), &full);
  std::vector<char> oem(full.size() + 1);
  VNMansiToOem(full.c_str(), oem.data());
  int r = Engine().acquireNameLock(database->db, oem.data(), type.empty() ? "VANDREL" : type.c_str());
  if (r) return r;
  heldLocks.insert(heldLocks.begin(), HeldLock{ZQE_TLOCK_EXCLUSIVE, nullptr});
  return 0;
}

int TableObj::lock(WORD kind) {
  if (!attached()) return kTableNotAttached;
  const bool dbaseExclusive = kind == ZQE_TLOCK_EXCLUSIVE && type == "DBASE";
  if (kind == ZQE_TLOCK_EXCLUSIVE && !dbaseExclusive) return lockPersistent();
  const bool was = exclusive;
  if (dbaseExclusive) exclusive = true;  // for this open only
  auto* c = new CursorObj;
  int r = c->openTable(this, database, true);
  exclusive = was;
  if (r == 0 && !dbaseExclusive) r = c->tableLock(kind);
  if (r) {
    c->close(false);
    delete c;
    return r;
  }
  heldLocks.insert(heldLocks.begin(), HeldLock{kind, c});
  return 0;
}

int TableObj::unlock(WORD kind) {
  for (auto it = heldLocks.begin(); it != heldLocks.end(); ++it) {
    if (it->kind != kind) continue;
    if (CursorObj* c = it->cursor) {
      c->tableUnlock(kind);
      c->close(false);
      delete c;
    } else if (database && database->isOpen()) {
      std::string full = name;
      kelResolveTableNameIn(database->session, database->db, name.c_str(), &full);
      std::vector<char> oem(full.size() + 1);
      VNMansiToOem(full.c_str(), oem.data());
      Engine().releaseNameLock(database->db, oem.data(), type.empty() ? "VANDREL" : type.c_str());
    }
    heldLocks.erase(it);
    return 0;
  }
  return kTableNotLocked;
}

void TableObj::unlockAll() {
  while (!heldLocks.empty()) unlock(heldLocks.front().kind);
}

int TableObj::unAttach(bool keepRegistration) {
  unlockAll();
  if (!keepRegistration && database) database->unregisterTable(this);
  // The Table's share of its private Database (a close of that Database keeps it: the close
  // is in progress).
  if (!keepRegistration) kelReleasePrivateDb(privateDb);
  database = nullptr;
  name.clear();
  fullGiven.clear();
  alias.clear();
  type.clear();
  driverName.clear();
  indexName.clear();
  tagName.clear();
  showDeleted = readOnly = exclusive = false;
  return 0;
}

int TableObj::describe(kelDatum* dynArray) const {
  if (!attached()) return kInternal;
  kelDynEmpty(dynArray);
  const std::pair<const char*, const std::string*> texts[] = {
      {"tablename", &name}, {"tableType", &type}, {"initialIndex", &indexName}, {"initialTagName", &tagName}};
  for (const auto& [key, text] : texts) {
    Temp value(kelInitString);
    kelAssignString(value.v(), text->c_str());
    if (!kelDynSetItem(dynArray, key, value.v())) return kNoMemory;
  }
  Temp shown(kelInitLogical);
  kelInitLogicalWith(shown.v(), showDeleted ? 1 : 0);
  return kelDynSetItem(dynArray, "showDeleted", shown.v()) ? 0 : int(kNoMemory);
}

std::string TableObj::linkName() const {
  if (!database) return name;
  if (!alias.empty() && !kelIsWorkAlias(alias.c_str())) return ":" + alias + ":" + name;
  std::string full;
  if (kelResolveTableNameIn(database->session, database->db, name.c_str(), &full)) return full;
  return name;
}

}  // namespace keldb
