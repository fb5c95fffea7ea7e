// Session: binding to the desktop's database session or starting one under a name, its
// registered Databases, the retry period, and the table locks it takes by name.
#include <strings.h>

#include <cstring>

#include "coresvc/appinfo.h"
#include "DB/engine.h"
#include "DB/keldb.h"

namespace keldb {

// The name locks of the sessions: a table locked by name is held by a cursor opened on it.
struct NameLock {
  SessionObj* session;
  std::string name;
  WORD kind;
  CursorObj* cursor;
};
namespace {
std::vector<NameLock>& nameLocks() {
  static std::vector<NameLock> locks;
  return locks;
}
}  // namespace

int kelOpenSessionObj(SessionObj* s, const char* name) {
  kelCloseSessionObj(s);
  if (name && *name) {
    s->session = VNMnewSession(name, 0, AppGetDesktop());
    s->owned = s->session != nullptr;
  } else {
    SessionObj* d = kelGetDefaultSession();
    s->session = d ? d->session : nullptr;
    s->owned = false;
  }
  return s->session ? 0 : kCtxSession;
}

void kelReleaseNameLocks(SessionObj* s) {
  auto& locks = nameLocks();
  for (auto it = locks.begin(); it != locks.end();) {
    if (it->session != s) {
      ++it;
      continue;
    }
    if (it->cursor) {
      if (it->kind != ZQE_TLOCK_EXCLUSIVE) it->cursor->tableUnlock(it->kind);
      it->cursor->cursorFlags |= kCfSessionClose;
      it->cursor->close(false);
      delete it->cursor;
    }
    it = locks.erase(it);
  }
}

void kelCloseSessionObj(SessionObj* s) {
  if (!s->session) return;
  kelReleaseNameLocks(s);
  std::vector<DatabaseObj*> dbs = s->databases;
  // The private Databases stay while the loop runs; one whose last cursor this close closed is
  // held by nobody afterwards.
  for (DatabaseObj* d : dbs)
    if (d->privateShared) ++d->holders;
  for (DatabaseObj* d : dbs)
    if (d->isOpen()) d->close(true);
  for (DatabaseObj* d : dbs)
    if (d->privateShared && --d->holders <= 0) delete d;
  s->databases.clear();
  if (s->owned) VNMfreeSession(s->session);
  s->session = nullptr;
  s->owned = false;
}

int kelLockTableByName(SessionObj* s, const char* name, WORD kind) {
  auto* c = new CursorObj;
  TableObj t;
  int r = t.attach(nullptr, name, "");
  if (r == 0) {
    t.exclusive = kind == ZQE_TLOCK_EXCLUSIVE;
    r = c->openTable(&t, nullptr, true);
  }
  if (r == 0 && kind != ZQE_TLOCK_EXCLUSIVE) {
    r = c->tableLock(kind);
    if (r) c->close(false);
  }
  t.unAttach(false);
  if (r) {
    delete c;
    return r;
  }
  nameLocks().insert(nameLocks().begin(), NameLock{s, name, kind, c});
  return 0;
}

int kelUnlockTableByName(SessionObj* s, const char* name, WORD kind) {
  auto& locks = nameLocks();
  for (auto it = locks.begin(); it != locks.end(); ++it) {
    if (it->session != s || it->kind != kind || strcasecmp(it->name.c_str(), name) != 0) continue;
    if (it->cursor) {
      if (kind != ZQE_TLOCK_EXCLUSIVE) it->cursor->tableUnlock(kind);
      it->cursor->cursorFlags |= kCfSessionClose;
      it->cursor->close(false);
      delete it->cursor;
    }
    locks.erase(it);
    return 0;
  }
  return 35148;
}

int kelSetRetryPeriod(SessionObj* s, int period) {
  if (period < 0) return -1;
  return VNMsetRetryPeriod(s->session, SHORT(period));
}

}  // namespace keldb
