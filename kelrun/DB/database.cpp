// Database and Session: opening databases by alias in a session, their lists of cursors and
// tables, transactions, and the session's name locks.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "DB/engine.h"
#include "DB/keldb.h"

namespace keldb {

// ---- Database ----------------------------------------------------------------------------------

int DatabaseObj::openByAlias(const char* alias, VNMSession* s) {
  close(false);
  session = s;
  hZqeDb handle = 0;
  WORD r = VNMopenDatabase(s, alias ? alias : "", "", 0, 0, 0, nullptr, &handle);
  if (r == VNM_INVALID_ALIAS) {
    kelWarnCode(136, kAliasUndefined, alias ? alias : "");
    return kAliasUndefined;
  }
  if (r == VNM_INVALID_PATH) {
    kelWarnCode(136, kAliasPathMissing, alias ? alias : "");
    return kAliasPathMissing;
  }
  if (r) {
    kelWarnResult(r);
    return r;
  }
  db = handle;
  record = VNMfindDBbyHandle(s, handle);
  if (!record) {
    VNMcloseDatabase(s, handle);
    db = 0;
    return kInternal;
  }
  return 0;
}

int DatabaseObj::openInSession(const char* alias, SessionObj* s) {
  int r = openByAlias(alias, s ? s->session : nullptr);
  owner = s;
  if (r == 0 && s && std::find(s->databases.begin(), s->databases.end(), this) == s->databases.end())
    s->databases.insert(s->databases.begin(), this);
  return r;
}

int DatabaseObj::close(bool keepRegistration) {
  if (xact) endTransaction(2);
  if (isOpen()) {
    // Closing a cursor takes it out of the list.
    while (!cursors.empty()) {
      CursorObj* c = cursors.front();
      c->close(false);
      if (!cursors.empty() && cursors.front() == c) cursors.erase(cursors.begin());
    }
    while (!tables.empty()) {
      TableObj* t = tables.front();
      t->unAttach(true);
      if (!tables.empty() && tables.front() == t) tables.erase(tables.begin());
    }
    if (!keepRegistration && owner) {
      auto& list = owner->databases;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    VNMcloseDatabase(session, db);
  }
  if (!password.empty()) std::fill(password.begin(), password.end(), '\0');
  password.clear();
  hasPassword = false;
  delete xact;
  xact = nullptr;
  record = nullptr;
  db = 0;
  return 0;
}

void DatabaseObj::registerCursor(CursorObj* c) {
  if (std::find(cursors.begin(), cursors.end(), c) == cursors.end()) cursors.insert(cursors.begin(), c);
}
void DatabaseObj::unregisterCursor(CursorObj* c) {
  auto it = std::find(cursors.begin(), cursors.end(), c);
  if (it != cursors.end()) cursors.erase(it);
}
void DatabaseObj::registerTable(TableObj* t) {
  if (std::find(tables.begin(), tables.end(), t) == tables.end()) tables.insert(tables.begin(), t);
}
void DatabaseObj::unregisterTable(TableObj* t) {
  auto it = std::find(tables.begin(), tables.end(), t);
  if (it != tables.end()) tables.erase(it);
}

bool DatabaseObj::isServer() const { return isOpen() && VNMdbServer(record) != 0; }

int DatabaseObj::beginTransaction(int level) {
  if (!isOpen()) return kDbNotOpen;
  if (!xact) xact = new XactDesc;
  int r = xact->begin(db, level, "temp");
  if (r) {
    delete xact;
    xact = nullptr;
  }
  return r;
}

int DatabaseObj::endTransaction(int mode) {
  if (!xact) return ZQE_NOTRANSACTION;
  int r = xact->end(db, mode);
  if (r == 0) {
    delete xact;
    xact = nullptr;
    // The cursors of this database read again what the transaction left.
    for (CursorObj* c : cursors)
      if (c->isOpen()) {
        Engine().forceReread(c->cursor());
        c->reread();
      }
  }
  return r;
}

bool DatabaseObj::transactionActive() const { return xact && xact->isActive(db); }

}  // namespace keldb
