// Transactions of a database: every native table of the database's folder that is open,
// or is opened while the transaction runs, takes part. Each table file has its own SQLite
// connection, so the transaction is one SQLite transaction (BEGIN IMMEDIATE) on each of
// them, ended on each together; the writes of the cursors then share it the way they
// share a batch. All three isolation levels run serialized: each table's writer lock is
// held from the start, and no level sees less isolation than it asks for.
#define _FILE_OFFSET_BITS 64
#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>

#include "core.h"
#include "pgsql.h"

namespace zqe {

struct Transaction {
  DWORD handle = 0;
  WORD isolation = 2;
  bool active = true;
  std::vector<std::shared_ptr<Table>> tables;  // kept open until the end
  ~Transaction();
};

namespace {

std::string RealDir(const std::string& dir) {
  char real[4096];
  return realpath(dir.c_str(), real) ? std::string(real) : dir;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool Joined(const Transaction& x, const Table& t) {
  for (auto& j : x.tables)
    if (j.get() == &t) return true;
  return false;
}

ZqeResult Join(Transaction& x, const std::shared_ptr<Table>& t) {
  if (t->temporary || Joined(x, *t)) return ZQE_OK;
  if (t->batchDepth == 0) {
    BeforeWrite(*t, nullptr);
    int rc;
    if (!Exec(t->db, t->writable ? "BEGIN IMMEDIATE" : "BEGIN", &rc)) return MapSqlite(rc);
    if (!t->autoDirty) t->autoNext.clear();  // auto-increment numbers from the file as it is now
  }
  t->batchDepth++;  // batch mode inside the transaction adds to it, and commits with it
  x.tables.push_back(t);
  return ZQE_OK;
}

// Ends the transaction on every table: commit or roll back. A batch begun inside the
// transaction goes on in a new SQLite transaction of its own.
ZqeResult Finish(Transaction& x, bool commit) {
  ZqeResult first = ZQE_OK;
  for (auto& t : x.tables) {
    BeforeWrite(*t, nullptr);
    ZqeResult r = ZQE_OK;
    bool batchOpen = t->batchDepth > 1;
    if (commit) {
      r = SaveAutoInc(*t);
      int rc;
      if (!r && !Exec(t->db, "COMMIT", &rc)) r = MapSqlite(rc);
      if (r) Exec(t->db, "ROLLBACK");
    } else {
      Exec(t->db, "ROLLBACK");
    }
    if (!commit || r) {
      t->autoNext.clear();  // read again from the file
      t->autoDirty = false;
    }
    t->batchDepth = t->batchDepth > 0 ? t->batchDepth - 1 : 0;
    if (batchOpen && !Exec(t->db, "BEGIN IMMEDIATE")) t->batchDepth = 0;
    if (batchOpen && !t->autoDirty) t->autoNext.clear();
    if (r && !first) first = r;
  }
  x.tables.clear();
  x.active = false;
  return first;
}

Transaction* XactOf(Database& db, hZqeXact h) {
  return db.xact && db.xact->active && db.xact->handle == h ? db.xact.get() : nullptr;
}

}  // namespace

// A database dropped (closed, or the engine stopped) with a running transaction rolls it
// back.
Transaction::~Transaction() {
  if (active) Finish(*this, false);
}

void JoinTransaction(Database& db, const std::shared_ptr<Table>& t) {
  if (!db.xact || !db.xact->active || !t) return;
  Join(*db.xact, t);
}

}  // namespace zqe

using namespace zqe;

ZQEAPI ZqeBeginTran(hZqeDb dbh, WORD isolation, hZqeXact* xact) {
  LOCKED_STATE;
  NEED_STARTED;
  Database* db = GetDb(dbh);
  if (!db) return Report(ZQE_INVALIDHNDL, "");
  if (!xact || isolation > ZQE_XIL_REPEATABLEREAD) return Report(ZQE_INVALIDPARAM, "");
  if (db->xact && db->xact->active) return Report(ZQE_ACTIVETRAN, "");
  auto x = std::make_shared<Transaction>();
  x->handle = NewHandle();
  x->isolation = isolation;
  std::string dir = RealDir(db->dir);
  for (auto& entry : S().tables) {
    auto t = entry.second.lock();
    if (!t || RealDir(ParentOf(t->path)) != dir) continue;
    ZqeResult r = Join(*x, t);
    if (r) {
      Finish(*x, false);
      return Report(r, t->path);
    }
  }
  for (auto& t : OpenServerTables(*db)) {
    if (ZqeResult r = Join(*x, t)) {
      Finish(*x, false);
      return Report(r, t->tableType);
    }
  }
  db->xact = x;
  *xact = x->handle;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeEndTran(hZqeDb dbh, hZqeXact xact, WORD mode) {
  LOCKED_STATE;
  NEED_STARTED;
  Database* db = GetDb(dbh);
  if (!db) return Report(ZQE_INVALIDHNDL, "");
  Transaction* x = XactOf(*db, xact);
  if (!x) return Report(ZQE_NOTRANSACTION, "");
  if (mode != ZQE_XEND_COMMIT && mode != ZQE_XEND_ROLLBACK) return Report(ZQE_INVALIDPARAM, "");
  ZqeResult r = Finish(*x, mode == ZQE_XEND_COMMIT);
  db->xact.reset();
  return Report(r, "");
}

ZQEAPI ZqeGetTranInfo(hZqeDb dbh, hZqeXact xact, ZqeXactInfo* info) {
  LOCKED_STATE;
  NEED_STARTED;
  Database* db = GetDb(dbh);
  if (!db) return Report(ZQE_INVALIDHNDL, "");
  if (!info) return Report(ZQE_INVALIDPARAM, "");
  Transaction* x = XactOf(*db, xact);
  if (!x) return Report(ZQE_NOTRANSACTION, "");
  ZqeXactInfo i;
  std::memset(&i, 0, sizeof i);
  i.state = ZQE_XSTATE_ACTIVE;
  i.isolation = x->isolation;
  i.tables = DWORD(x->tables.size());
  std::memcpy(info, &i, sizeof i);
  return Report(ZQE_OK, "");
}
