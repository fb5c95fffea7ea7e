// Validity checks (required, minimum, maximum, default, lookup table) and referential
// integrity between a master and a detail table. Both are kept in the table file
// (zqe_valchecks, zqe_refints) and checked on every write before the table changes.
#include <sys/time.h>

#include <cstring>
#include <ctime>

#include "valid.h"
#include "win32/hostpath.h"

namespace zqe {

struct RefRule {
  ZqeRefIntDesc desc;
  std::string otherPath;  // host path of the other table
};

struct Rules {
  std::vector<ZqeValCheckDesc> checks;
  std::vector<std::string> lookupPaths;  // host paths, "" without a lookup table
  std::vector<RefRule> refs;
};

namespace {

Rules& RulesOf(Table& t) {
  if (t.rules) return *t.rules;
  auto r = std::make_shared<Rules>();
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(t.db, "SELECT desc, lookup FROM zqe_valchecks ORDER BY field", -1, &q, nullptr) == SQLITE_OK) {
    while (sqlite3_step(q) == SQLITE_ROW) {
      ZqeValCheckDesc d;
      std::memset(&d, 0, sizeof d);
      std::memcpy(&d, sqlite3_column_blob(q, 0), std::min<size_t>(sizeof d, size_t(sqlite3_column_bytes(q, 0))));
      if (d.fieldNum < 1 || d.fieldNum > t.fields.size()) continue;
      r->checks.push_back(d);
      const unsigned char* l = sqlite3_column_text(q, 1);
      r->lookupPaths.push_back(l ? reinterpret_cast<const char*>(l) : "");
    }
  }
  sqlite3_finalize(q);
  q = nullptr;
  if (sqlite3_prepare_v2(t.db, "SELECT desc, other FROM zqe_refints ORDER BY num", -1, &q, nullptr) == SQLITE_OK) {
    while (sqlite3_step(q) == SQLITE_ROW) {
      RefRule rr;
      std::memset(&rr.desc, 0, sizeof rr.desc);
      std::memcpy(&rr.desc, sqlite3_column_blob(q, 0),
                  std::min<size_t>(sizeof rr.desc, size_t(sqlite3_column_bytes(q, 0))));
      const unsigned char* o = sqlite3_column_text(q, 1);
      rr.otherPath = o ? reinterpret_cast<const char*>(o) : "";
      r->refs.push_back(rr);
    }
  }
  sqlite3_finalize(q);
  t.rules = r;
  return *r;
}

LONG Today(LONG* ms) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t now = tv.tv_sec;
  struct tm lt;
  localtime_r(&now, &lt);
  // 1 January 1970 is day 719163.
  time_t local = now + lt.tm_gmtoff;
  if (ms) *ms = LONG((local % 86400) * 1000 + tv.tv_usec / 1000);
  return LONG(719163 + local / 86400);
}

// The special values as the field's record form.
void SpecialValue(const ZqeFieldDesc& d, WORD kind, BYTE* out) {
  LONG ms = 0;
  LONG day = Today(&ms);
  if (d.type == ZQE_FLD_DATE) {
    std::memcpy(out, &day, 4);
  } else if (d.type == ZQE_FLD_TIME) {
    std::memcpy(out, &ms, 4);
  } else if (d.type == ZQE_FLD_TIMESTAMP) {
    double v = double(day) * 86400000.0 + (kind == ZQE_VCHK_TODAY ? 0 : ms);
    std::memcpy(out, &v, 8);
  }
}

// Compares a field value with a check value of the same form: <0, 0, >0.
int Compare(const ZqeFieldDesc& d, const BYTE* a, const BYTE* b) {
  auto num = [&](const BYTE* p) -> double {
    switch (d.type) {
      case ZQE_FLD_SHORT: { SHORT v; std::memcpy(&v, p, 2); return v; }
      case ZQE_FLD_LOGICAL: case ZQE_FLD_USHORT: { WORD v; std::memcpy(&v, p, 2); return v; }
      case ZQE_FLD_LONG: case ZQE_FLD_DATE: case ZQE_FLD_TIME: { LONG v; std::memcpy(&v, p, 4); return v; }
      case ZQE_FLD_ULONG: { DWORD v; std::memcpy(&v, p, 4); return v; }
      case ZQE_FLD_BCD: { ZqeBcd v; std::memcpy(&v, p, sizeof v); double x = 0; ZqeBcdToFloat(&v, &x); return x; }
      default: { double v; std::memcpy(&v, p, 8); return v; }
    }
  };
  if (d.type == ZQE_FLD_ALPHA) {
    return std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), d.length);
  }
  double x = num(a), y = num(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

bool Comparable(const ZqeFieldDesc& d) {
  return !IsBlobType(d.type) && d.type != ZQE_FLD_BYTES && d.type != ZQE_FLD_VARBYTES && d.length <= 256;
}

// Whether a table holds a record whose fields equal the given fields of rec.
ZqeResult HasMatch(const std::string& path, const std::vector<WORD>& otherFields, Table& src,
                   const std::vector<WORD>& srcFields, const BYTE* rec, bool* found) {
  std::shared_ptr<Table> o;
  if (ZqeResult r = ShareTable(path, true, o)) return r;
  std::string sql = "SELECT 1 FROM records WHERE ";
  for (size_t k = 0; k < otherFields.size(); k++) {
    if (otherFields[k] < 1 || otherFields[k] > o->fields.size()) return ZQE_INVALIDFIELDNO;
    sql += (k ? " AND " : "") + Quote(o->fields[otherFields[k] - 1].nameUtf8) + " = ?" + std::to_string(k + 1);
  }
  sql += " LIMIT 1";
  int rc;
  sqlite3_stmt* q = o->stmts.Get(o->db, sql, &rc);
  if (!q) return MapSqlite(rc);
  for (size_t k = 0; k < srcFields.size(); k++) BindField(src, q, int(k) + 1, srcFields[k] - 1, rec);
  rc = sqlite3_step(q);
  *found = rc == SQLITE_ROW;
  sqlite3_reset(q);
  sqlite3_clear_bindings(q);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

std::vector<WORD> Fields(const WORD* f, WORD n) { return std::vector<WORD>(f, f + std::min<WORD>(n, 16)); }

bool AnyBlank(Table& t, const std::vector<WORD>& f, const BYTE* rec) {
  for (WORD n : f)
    if (n < 1 || n > t.fields.size() || rec[t.fields[n - 1].desc.nullOffset]) return true;
  return false;
}

ZqeResult CheckValues(Table& t, const BYTE* rec) {
  Rules& rs = RulesOf(t);
  for (size_t i = 0; i < rs.checks.size(); i++) {
    const ZqeValCheckDesc& v = rs.checks[i];
    const ZqeFieldDesc& d = t.fields[v.fieldNum - 1].desc;
    bool blank = rec[d.nullOffset] != 0;
    if (blank) {
      if (v.required) return ZQE_REQUIRED;
      continue;  // a blank value passes the other checks
    }
    if (Comparable(d)) {
      BYTE special[256];
      auto bound = [&](WORD kind, const BYTE* value) -> const BYTE* {
        if (kind == ZQE_VCHK_VALUE) return value;
        std::memset(special, 0, sizeof special);
        SpecialValue(d, kind, special);
        return special;
      };
      if (v.hasMin && Compare(d, rec + d.offset, bound(v.hasMin, v.minValue)) < 0) return ZQE_MINVALERR;
      if (v.hasMax && Compare(d, rec + d.offset, bound(v.hasMax, v.maxValue)) > 0) return ZQE_MAXVALERR;
    }
    if (v.lookupType && !rs.lookupPaths[i].empty()) {
      bool found = false;
      if (ZqeResult r = HasMatch(rs.lookupPaths[i], {1}, t, {v.fieldNum}, rec, &found)) return r;
      if (!found) return ZQE_NOTINLOOKUP;
    }
  }
  return ZQE_OK;
}

// A detail record needs its master record.
ZqeResult CheckMasters(Table& t, const BYTE* rec) {
  for (auto& rr : RulesOf(t).refs) {
    if (rr.desc.kind != 1) continue;
    auto mine = Fields(rr.desc.thisFields, rr.desc.fieldCount);
    if (AnyBlank(t, mine, rec)) continue;  // a blank link has no master to need
    bool found = false;
    if (ZqeResult r = HasMatch(rr.otherPath, Fields(rr.desc.otherFields, rr.desc.fieldCount), t, mine, rec, &found))
      return r;
    if (!found) return ZQE_FOREIGNKEYERR;
  }
  return ZQE_OK;
}

ZqeResult ReadStored(Table& t, sqlite3_int64 rowid, std::vector<BYTE>& rec) {
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, t.rowSql, &rc);
  if (!q) return MapSqlite(rc);
  sqlite3_bind_int64(q, 1, rowid);
  rc = sqlite3_step(q);
  ZqeResult r = ZQE_OK;
  if (rc == SQLITE_ROW) {
    rec.assign(t.recBufSize, 0);
    RowToBuffer(t, q, rec.data());
  } else {
    r = rc == SQLITE_DONE ? ZqeResult(ZQE_DELETED) : MapSqlite(rc);
  }
  sqlite3_reset(q);
  return r;
}

bool SameLink(Table& t, const std::vector<WORD>& f, const BYTE* a, const BYTE* b) {
  for (WORD n : f) {
    const ZqeFieldDesc& d = t.fields[n - 1].desc;
    if (a[d.nullOffset] != b[d.nullOffset]) return false;
    if (!a[d.nullOffset] && std::memcmp(a + d.offset, b + d.offset, d.length) != 0) return false;
  }
  return true;
}

// The master side: details of the stored record stop its change or delete, or follow a
// changed link when the rule cascades.
ZqeResult CheckDetails(Table& t, sqlite3_int64 rowid, const BYTE* newRec) {
  Rules& rs = RulesOf(t);
  bool any = false;
  for (auto& rr : rs.refs) any = any || rr.desc.kind == 0;
  if (!any) return ZQE_OK;
  std::vector<BYTE> old;
  if (ZqeResult r = ReadStored(t, rowid, old)) return r;
  for (auto& rr : rs.refs) {
    if (rr.desc.kind != 0) continue;
    auto mine = Fields(rr.desc.thisFields, rr.desc.fieldCount);
    if (AnyBlank(t, mine, old.data())) continue;
    if (newRec && SameLink(t, mine, old.data(), newRec)) continue;
    if (!FileExists(rr.otherPath)) continue;  // a detail table that is gone holds no details
    auto theirs = Fields(rr.desc.otherFields, rr.desc.fieldCount);
    bool found = false;
    if (ZqeResult r = HasMatch(rr.otherPath, theirs, t, mine, old.data(), &found)) return r;
    if (!found) continue;
    if (!newRec || rr.desc.modifyRule != 1) return ZQE_DETAILRECORDSEXIST;
    // Cascade: the details take the new link values.
    std::shared_ptr<Table> o;
    if (ZqeResult r = ShareTable(rr.otherPath, false, o)) return r;
    if (!o->writable) return ZQE_READONLYFIELD;
    size_t n = theirs.size();
    std::string sql = "UPDATE records SET ";
    for (size_t k = 0; k < n; k++)
      sql += (k ? ", " : "") + Quote(o->fields[theirs[k] - 1].nameUtf8) + " = ?" + std::to_string(k + 1);
    sql += " WHERE ";
    for (size_t k = 0; k < n; k++)
      sql += (k ? " AND " : "") + Quote(o->fields[theirs[k] - 1].nameUtf8) + " = ?" + std::to_string(n + k + 1);
    BeforeWrite(*o, nullptr);
    ZqeResult r = BeginWrite(*o);
    if (r) return r;
    int rc;
    sqlite3_stmt* q = o->stmts.Get(o->db, sql, &rc);
    if (!q) {
      r = MapSqlite(rc);
    } else {
      for (size_t k = 0; k < n; k++) {
        BindField(t, q, int(k) + 1, mine[k] - 1, newRec);
        BindField(t, q, int(n + k) + 1, mine[k] - 1, old.data());
      }
      rc = sqlite3_step(q);
      sqlite3_reset(q);
      sqlite3_clear_bindings(q);
      if (rc != SQLITE_DONE) r = MapSqlite(rc);
    }
    r = EndWrite(*o, r);
    if (r) return r;
    NotifyChanged(*o, nullptr);
  }
  return ZQE_OK;
}

std::string Text(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

}  // namespace

WORD ValCheckCount(Table& t) { return WORD(RulesOf(t).checks.size()); }
WORD RefIntCount(Table& t) { return WORD(RulesOf(t).refs.size()); }

void ApplyDefaults(Table& t, BYTE* rec) {
  for (auto& v : RulesOf(t).checks) {
    if (!v.hasDefault) continue;
    const ZqeFieldDesc& d = t.fields[v.fieldNum - 1].desc;
    if (!Comparable(d)) continue;
    if (v.hasDefault == ZQE_VCHK_VALUE) {
      std::memcpy(rec + d.offset, v.defaultValue, d.length);
      if (d.type == ZQE_FLD_ALPHA) rec[d.offset + d.length - 1] = 0;
    } else {
      SpecialValue(d, v.hasDefault, rec + d.offset);
    }
    rec[d.nullOffset] = 0;
  }
}

ZqeResult CheckInsertRules(Cursor& c, const BYTE* rec) {
  Table& t = *c.table;
  if (ZqeResult r = CheckValues(t, rec)) return r;
  return CheckMasters(t, rec);
}

ZqeResult CheckModifyRules(Cursor& c, const BYTE* rec, sqlite3_int64 rowid) {
  Table& t = *c.table;
  if (ZqeResult r = CheckValues(t, rec)) return r;
  if (ZqeResult r = CheckMasters(t, rec)) return r;
  return CheckDetails(t, rowid, rec);
}

ZqeResult CheckDeleteRules(Cursor& c, sqlite3_int64 rowid) { return CheckDetails(*c.table, rowid, nullptr); }

ZqeResult StoreCreateRules(Database& db, const std::string& path, const ZqeCreateBlock* block) {
  if (!block->valCheckCount && !block->refIntCount && !block->secCount && !block->protect &&
      !block->password[0])
    return ZQE_OK;
  const BYTE* vals = reinterpret_cast<const BYTE*>(uintptr_t(block->valChecks));
  const BYTE* refs = reinterpret_cast<const BYTE*>(uintptr_t(block->refInts));
  if ((block->valCheckCount && !vals) || (block->refIntCount && !refs)) return ZQE_INVALIDPARAM;
  sqlite3* s = nullptr;
  if (sqlite3_open_v2(path.c_str(), &s, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(s);
    return ZQE_OPENFAILED;
  }
  SetupConnection(s);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(s, sqlite3_close_v2);
  if (!Exec(s, "BEGIN; CREATE TABLE IF NOT EXISTS zqe_valchecks(field INTEGER PRIMARY KEY, desc BLOB, lookup TEXT);"
               "CREATE TABLE IF NOT EXISTS zqe_refints(num INTEGER PRIMARY KEY, desc BLOB, other TEXT);"))
    return ZQE_WRITEFAILED;
  ZqeResult r = ZQE_OK;
  WORD fieldCount = 0;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(s, "SELECT count(*) FROM zqe_fields", -1, &q, nullptr);
    if (q && sqlite3_step(q) == SQLITE_ROW) fieldCount = WORD(sqlite3_column_int(q, 0));
    sqlite3_finalize(q);
  }
  for (WORD i = 0; !r && i < block->valCheckCount; i++) {
    ZqeValCheckDesc d;
    std::memcpy(&d, vals + size_t(i) * sizeof d, sizeof d);
    if (d.fieldNum < 1 || d.fieldNum > fieldCount || d.hasMin > 4 || d.hasMax > 4 || d.hasDefault > 4) {
      r = ZQE_INVALIDPARAM;
      break;
    }
    std::string lookup;
    std::string name = Text(d.lookupTable, sizeof d.lookupTable);
    if (d.lookupType && !name.empty()) {
      if (!TablePath(db, name.c_str(), lookup) || !FileExists(lookup)) { r = ZQE_NOSUCHTABLE; break; }
    }
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(s, "INSERT OR REPLACE INTO zqe_valchecks(field, desc, lookup) VALUES (?1, ?2, ?3)", -1, &q, nullptr);
    sqlite3_bind_int(q, 1, d.fieldNum);
    sqlite3_bind_blob(q, 2, &d, sizeof d, SQLITE_TRANSIENT);
    sqlite3_bind_text(q, 3, lookup.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(q) != SQLITE_DONE) r = ZQE_WRITEFAILED;
    sqlite3_finalize(q);
  }
  auto addRule = [&](sqlite3* to, ZqeRefIntDesc d, const std::string& other) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(to, "INSERT INTO zqe_refints(desc, other) VALUES (?1, ?2)", -1, &q, nullptr);
    bool ok = false;
    if (q) {
      d.number = WORD(0);
      sqlite3_bind_blob(q, 1, &d, sizeof d, SQLITE_TRANSIENT);
      sqlite3_bind_text(q, 2, other.c_str(), -1, SQLITE_TRANSIENT);
      ok = sqlite3_step(q) == SQLITE_DONE;
    }
    sqlite3_finalize(q);
    return ok;
  };
  for (WORD i = 0; !r && i < block->refIntCount; i++) {
    ZqeRefIntDesc d;
    std::memcpy(&d, refs + size_t(i) * sizeof d, sizeof d);
    std::string other;
    std::string name = Text(d.otherTable, sizeof d.otherTable);
    if (d.kind != 1 || d.fieldCount < 1 || d.fieldCount > 16) { r = ZQE_INVALIDPARAM; break; }
    if (!TablePath(db, name.c_str(), other) || !FileExists(other)) { r = ZQE_NOSUCHTABLE; break; }
    for (WORD k = 0; k < d.fieldCount; k++)
      if (d.thisFields[k] < 1 || d.thisFields[k] > fieldCount) r = ZQE_INVALIDFIELDNO;
    if (r) break;
    if (!addRule(s, d, other)) { r = ZQE_WRITEFAILED; break; }
    // The master learns of its detail, so its deletes and changes see the rule.
    std::shared_ptr<Table> m;
    if ((r = ShareTable(other, false, m))) break;
    for (WORD k = 0; k < d.fieldCount; k++)
      if (d.otherFields[k] < 1 || d.otherFields[k] > m->fields.size()) r = ZQE_INVALIDFIELDNO;
    if (r) break;
    ZqeRefIntDesc back = d;
    back.kind = 0;
    std::string mine = vrplat::DosPathOf(path);
    std::memset(back.otherTable, 0, sizeof back.otherTable);
    std::strncpy(back.otherTable, mine.c_str(), sizeof back.otherTable - 1);
    std::memcpy(back.thisFields, d.otherFields, sizeof back.thisFields);
    std::memcpy(back.otherFields, d.thisFields, sizeof back.otherFields);
    if (!Exec(m->db, "CREATE TABLE IF NOT EXISTS zqe_refints(num INTEGER PRIMARY KEY, desc BLOB, other TEXT)") ||
        !addRule(m->db, back, path)) {
      r = ZQE_WRITEFAILED;
      break;
    }
    m->rules.reset();
  }
  if (!r) r = StoreSecurity(s, block);
  if (r || !Exec(s, "COMMIT")) {
    Exec(s, "ROLLBACK");
    return r ? r : ZqeResult(ZQE_WRITEFAILED);
  }
  return ZQE_OK;
}

}  // namespace zqe

using namespace zqe;

namespace {

ZqeResult OpenList(hZqeDb dbh, const char* tableName, hZqeCur* list, bool refs) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  *list = 0;
  Database* db = GetDb(dbh);
  if (!db) return Report(ZQE_OPENDBFIRST, "");
  std::string path;
  const char* ctx = tableName ? tableName : "";
  if (!TablePath(*db, tableName, path)) return Report(ZQE_INVALIDPARAM, ctx);
  if (!FileExists(path)) return Report(ZQE_NOSUCHTABLE, ctx);
  std::shared_ptr<Table> t;
  if (ZqeResult r = ShareTable(path, true, t)) return Report(r, ctx);
  DWORD rights;
  if (ZqeResult r = OpenRights(*t, &rights)) return Report(r, ctx);
  Rules& rs = RulesOf(*t);
  std::vector<std::vector<BYTE>> recs;
  if (refs) {
    WORD n = 0;
    for (auto& rr : rs.refs) {
      ZqeRefIntDesc d = rr.desc;
      d.number = ++n;
      std::vector<BYTE> b(sizeof d);
      std::memcpy(b.data(), &d, sizeof d);
      recs.push_back(b);
    }
    return Report(MakeListCursor(WORD(sizeof(ZqeRefIntDesc)), std::move(recs), list), "");
  }
  for (auto& v : rs.checks) {
    std::vector<BYTE> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    recs.push_back(b);
  }
  return Report(MakeListCursor(WORD(sizeof(ZqeValCheckDesc)), std::move(recs), list), "");
}

}  // namespace

ZQEAPI ZqeOpenVchkList(hZqeDb db, const char* tableName, const char*, hZqeCur* list) {
  return OpenList(db, tableName, list, false);
}

ZQEAPI ZqeOpenRintList(hZqeDb db, const char* tableName, const char*, hZqeCur* list) {
  return OpenList(db, tableName, list, true);
}

ZQEAPI ZqeGetVchkDesc(hZqeCur cur, WORD number, ZqeValCheckDesc* desc) {
  CURSOR_OR_FAIL(cur);
  if (!desc) return Report(ZQE_INVALIDPARAM, "");
  Rules& rs = RulesOf(t);
  if (number < 1 || number > rs.checks.size()) return Report(ZQE_INVALIDPARAM, c->name);
  std::memcpy(desc, &rs.checks[number - 1], sizeof *desc);
  return Report(ZQE_OK, "");
}
