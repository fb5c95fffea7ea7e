// The engine's index operations: an index added to a native table (its description checked
// against the table's fields) and one dropped, by name, tag or number.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core.h"
#include "dbase.h"
#include "pgsql.h"

using namespace zqe;

// ---- Indexes: add and drop ----------------------------------------------------------------

// A new index joins the table's: the primary one first.
static void KeepIndex(Table& t, const Index& ix) {
  if (ix.primary) {
    t.indexes.insert(t.indexes.begin(), ix);
    t.hasPrimary = true;
    for (Cursor* c : t.cursors)
      if (c->index >= 0) c->index++;
  } else {
    t.indexes.push_back(ix);
  }
}

// The index an index description asks for on a table's fields; the description is checked.
ZqeResult zqe::IndexFromDesc(const Table& t, const ZqeIndexDesc& d, Index& ix) {
  ix.primary = d.primary != 0;
  ix.unique = ix.primary || d.unique;
  ix.maintained = ix.primary || d.maintained;
  ix.caseInsensitive = !ix.primary && d.caseInsensitive;
  ix.descending = !ix.primary && d.descending;
  ix.name = ix.primary ? "" : d.name;
  ix.tag = d.tagName;
  if (d.keyFieldCount == 0 || d.keyFieldCount > 16) return ZQE_INVALIDPARAM;
  bool anyDesc = false;
  for (WORD k = 0; k < d.keyFieldCount; k++) anyDesc = anyDesc || d.descFields[k];
  for (WORD k = 0; k < d.keyFieldCount; k++) {
    WORD fn = d.keyFields[k];
    if (fn < 1 || fn > t.fields.size() || IsBlobType(t.fields[fn - 1].desc.type)) return ZQE_INVALIDPARAM;
    if (ix.primary && fn != k + 1) return ZQE_INVALIDPARAM;
    ix.fields.push_back(fn - 1);
    ix.desc.push_back(!ix.primary && (anyDesc ? d.descFields[k] != 0 : d.descending != 0));
  }
  if (ix.primary && t.hasPrimary) return ZQE_INDEXEXISTS;
  if (!ix.primary && ix.name.empty()) return ZQE_INVALIDPARAM;
  return ZQE_OK;
}

// The table whose indexes an operation changes: the cursor's, or the table by name (a server
// database's through its driver).
static ZqeResult IndexedTable(hZqeDb dbh, hZqeCur curh, const char* tableName, std::shared_ptr<Table>& tp) {
  std::string path;
  Database* db = curh ? nullptr : GetDb(dbh);
  return db && IsServerDatabase(*db) ? OpenServerTable(*db, tableName, false, tp)
                                     : TableFor(GetDb(dbh), curh, tableName, tp, path);
}

ZQEAPI ZqeAddIndex(hZqeDb dbh, hZqeCur curh, const char* tableName, const char*, const ZqeIndexDesc* desc,
                   const char*) {
  LOCKED_STATE;
  NEED_STARTED;
  const char* ctx = tableName ? tableName : "";
  if (!desc) return Report(ZQE_INVALIDPARAM, ctx);
  std::shared_ptr<Table> tp;
  ZqeResult r = IndexedTable(dbh, curh, tableName, tp);
  if (r) return Report(r, ctx);
  Table& t = *tp;
  ZqeIndexDesc d;
  std::memcpy(&d, desc, sizeof d);
  if (t.dbase) {
    BeforeWrite(t, nullptr);
    return Report(AddDbaseIndex(t, d), ctx);
  }
  d.name[260] = 0;
  d.tagName[31] = 0;
  Index ix;
  if ((r = IndexFromDesc(t, d, ix))) return Report(r, ctx);
  WORD id = ix.primary ? 0 : 1;
  for (auto& o : t.indexes) {
    if (!ix.primary && sqlite3_stricmp(o.name.c_str(), ix.name.c_str()) == 0) return Report(ZQE_INDEXEXISTS, ix.name);
    if (!ix.primary) id = std::max<WORD>(id, WORD(o.id + 1));
  }
  ix.id = id;
  ix.sqlName = IndexSqlName(id);
  if (t.server) {
    if ((r = AddServerIndex(t, ix))) return Report(r, ctx);
    KeepIndex(t, ix);
    return Report(ZQE_OK, "");
  }
  BeforeWrite(t, nullptr);
  if ((r = BeginWrite(t))) return Report(r, ctx);
  int rc;
  // A text field the table keeps no sort key of yet gets its column: the records are
  // rebuilt with it (within the write, so that a failure leaves them as they were).
  auto keysBefore = t.sortKeys;
  auto keys = t.sortKeys;
  for (int f : ix.fields)
    if (t.fields[size_t(f)].desc.type == ZQE_FLD_ALPHA) keys.insert({f, ix.caseInsensitive});
  if (!r && keys != t.sortKeys) r = RebuildRecords(t, keys);
  if (!r && !Exec(t.db, IndexDdl(t, ix), &rc)) r = MapSqlite(rc);  // a unique index over duplicates: key violation
  if (!r) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(t.db, "INSERT INTO zqe_indexes VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", -1, &q,
                       nullptr);
    if (q) BindIndexRow(q, ix);
    rc = q ? sqlite3_step(q) : SQLITE_ERROR;
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) r = MapSqlite(rc);
  }
  r = EndWrite(t, r);
  if (r) {
    t.sortKeys = keysBefore;
    return Report(r, ctx);
  }
  KeepIndex(t, ix);
  return Report(ZQE_OK, "");
}

// The index a name, tag and id select: a name first, else a non-zero id, else the primary.
int zqe::FindIndex(const Table& t, const char* name, const char* tag, WORD id) {
  if (name && *name) {
    std::string n = name;
    size_t slash = n.find_last_of("\\/:");
    if (slash != std::string::npos) n = n.substr(slash + 1);
    // A dBASE production file holds many tags: the tag picks one of them; a tag's name
    // alone also names it.
    bool byTag = t.dbase && tag && *tag;
    for (size_t i = 0; i < t.indexes.size(); i++) {
      const Index& ix = t.indexes[i];
      if (ix.primary || sqlite3_stricmp(ix.name.c_str(), n.c_str()) != 0) continue;
      if (!byTag || ix.tag.empty() || sqlite3_stricmp(ix.tag.c_str(), tag) == 0) return int(i);
    }
    if (t.dbase)
      for (size_t i = 0; i < t.indexes.size(); i++)
        if (!t.indexes[i].tag.empty() && sqlite3_stricmp(t.indexes[i].tag.c_str(), n.c_str()) == 0) return int(i);
    return -2;
  }
  if (t.dbase && tag && *tag) {
    for (size_t i = 0; i < t.indexes.size(); i++)
      if (sqlite3_stricmp(t.indexes[i].tag.c_str(), tag) == 0) return int(i);
    return -2;
  }
  if (id == 0xFFFF) return -1;
  if (id == 0) return t.hasPrimary ? 0 : -1;
  for (size_t i = 0; i < t.indexes.size(); i++)
    if (t.indexes[i].id == id) return int(i);
  return -2;
}

ZQEAPI ZqeDeleteIndex(hZqeDb dbh, hZqeCur curh, const char* tableName, const char*, const char* indexName,
                      const char* tagName, WORD indexId) {
  LOCKED_STATE;
  NEED_STARTED;
  const char* ctx = tableName ? tableName : "";
  std::shared_ptr<Table> tp;
  ZqeResult r = IndexedTable(dbh, curh, tableName, tp);
  if (r) return Report(r, ctx);
  Table& t = *tp;
  int x = FindIndex(t, indexName, tagName, indexId);
  if (x < 0) return Report(ZQE_INDEXNOTFOUND, indexName ? indexName : ctx);
  for (Cursor* c : t.cursors)
    if (c->index == x) return Report(ZQE_TABLEINUSE, indexName ? indexName : ctx);  // the active index of a cursor
  if (t.server) {
    if ((r = DeleteServerIndex(t, size_t(x)))) return Report(r, ctx);
  } else {
    BeforeWrite(t, nullptr);
    if (t.dbase) {
      if ((r = DeleteDbaseIndex(t, size_t(x)))) return Report(r, ctx);
      for (Cursor* c : t.cursors) {
        c->EndStream();
        c->stmts.Clear();
        if (c->index > x) c->index--;
      }
      return Report(ZQE_OK, "");
    }
    if ((r = BeginWrite(t))) return Report(r, ctx);
    int rc;
    if (!Exec(t.db, "DROP INDEX " + Quote(t.indexes[size_t(x)].sqlName), &rc)) r = MapSqlite(rc);
    if (!r && !Exec(t.db, "DELETE FROM zqe_indexes WHERE id = " + std::to_string(t.indexes[size_t(x)].id), &rc))
      r = MapSqlite(rc);
    r = EndWrite(t, r);
    if (r) return Report(r, ctx);
  }
  t.stmts.Clear();
  t.insertStmt = nullptr;
  for (Cursor* c : t.cursors) {
    c->EndStream();
    c->stmts.Clear();
    if (c->index > x) c->index--;
  }
  if (t.indexes[size_t(x)].primary) t.hasPrimary = false;
  t.indexes.erase(t.indexes.begin() + x);
  return Report(ZQE_OK, "");
}
