// Refresh: cursors let go of the snapshot their walks read, so what other users wrote
// shows at the next move; a table whose file another connection changed calls the
// records-changed callbacks of the session's cursors on it. Read batches keep a cursor's
// position while the caller walks the records around it.
#include <algorithm>
#include <cstring>

#include "dbase.h"
#include "lock.h"

using namespace zqe;

namespace {

struct Seen {
  Table* table = nullptr;
  sqlite3_int64 version = 0;
};

// The data version of each table file when it was last looked at, by path.
std::map<std::string, Seen>& Versions() {
  static auto* m = new std::map<std::string, Seen>;
  return *m;
}

struct Batch {
  std::vector<BYTE> bookmark;
  bool onRecord = false;
  Pos pos = Pos::Bof;
};

std::map<DWORD, std::vector<Batch>>& Batches() {
  static auto* m = new std::map<DWORD, std::vector<Batch>>;
  return *m;
}

}  // namespace

bool zqe::DataVersion(Table& t, sqlite3_int64* v) {
  if (t.dbase) {
    // A dBASE file's version: the times its time or size showed another program's write.
    if (t.dbase->file.Refresh()) return false;
    *v = sqlite3_int64(t.dbase->file.generation());
    return true;
  }
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, "PRAGMA data_version", &rc);
  if (!q) return false;
  bool ok = sqlite3_step(q) == SQLITE_ROW;
  if (ok) *v = sqlite3_column_int64(q, 0);
  sqlite3_reset(q);
  return ok;
}

ZQEAPI ZqeRefreshCursors() {
  LOCKED_STATE;
  NEED_STARTED;
  DWORD ses = S().currentSession;
  std::vector<std::shared_ptr<Table>> tables;
  for (auto& e : S().cursors) {
    Cursor& c = *e.second;
    if (c.isList || !c.table || c.session != ses) continue;
    if (std::find(tables.begin(), tables.end(), c.table) == tables.end()) tables.push_back(c.table);
  }
  std::vector<std::pair<DWORD, Callback>> calls;
  for (auto& t : tables) {
    if (t->batchDepth > 0) continue;  // the table's own transaction is running
    for (Cursor* c : t->cursors) Park(*c);
    if (t->server) t->writes++;  // other users' writes on the server show in no version of ours
    sqlite3_int64 v = 0;
    if (!DataVersion(*t, &v)) continue;
    Seen& s = Versions()[t->path];
    bool changed = s.table == t.get() && s.version != v;
    s.table = t.get();
    s.version = v;
    if (!changed) continue;
    for (Cursor* c : t->cursors) {
      if (c->session != ses) continue;
      auto it = S().cursorCallbacks.find({c->handle, DWORD(ZQE_CB_RECORDSCHANGED)});
      if (it != S().cursorCallbacks.end() && it->second.fn) calls.push_back({c->handle, it->second});
    }
  }
  for (auto& cb : calls) cb.second.fn(ZQE_CB_RECORDSCHANGED, cb.second.client, cb.second.buf);
  return Report(ZQE_OK, "");
}

// The engine keeps no rows ahead for a cursor, so the numbers are only checked.
ZQEAPI ZqeSetRefreshRange(hZqeCur cur, WORD, WORD) {
  CURSOR_OR_FAIL(cur);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeBeginReadBatch(hZqeCur cur, WORD, BYTE*) {
  CURSOR_OR_FAIL(cur);
  ZqeCursorProps p;
  ZqeResult r = ZqeGetCursorProps(cur, &p);
  if (r) return r;
  Batch b;
  b.pos = c->pos;
  b.onRecord = c->pos == Pos::On;
  if (b.onRecord) {
    b.bookmark.assign(p.bookMarkSize, 0);
    r = ZqeGetBookMark(cur, b.bookmark.data());
    if (r) return r;
  }
  Batches()[cur].push_back(std::move(b));
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeEndReadBatch(hZqeCur cur) {
  CURSOR_OR_FAIL(cur);
  auto it = Batches().find(cur);
  if (it == Batches().end() || it->second.empty()) return Report(ZQE_INVALIDPARAM, c->name);
  Batch b = std::move(it->second.back());
  it->second.pop_back();
  if (it->second.empty()) Batches().erase(it);
  if (b.onRecord) return ZqeSetToBookMark(cur, b.bookmark.data());
  if (b.pos == Pos::Eof) return ZqeSetToEnd(cur);
  return ZqeSetToBegin(cur);
}
