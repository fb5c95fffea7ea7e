// A changing statement's writes through the engine's own write path.
#include "stmt_state.h"

namespace zqe {
namespace st {

// ---- Writes through the engine's own write path ----------------------------------------
//
// Changing queries and SQL's INSERT, UPDATE and DELETE find the records to write (and the
// new values) with one SQLite statement, then write them one by one through a cursor of
// the engine, as any writer does: validity checks, referential integrity, other users'
// table and record locks, auto-increment numbers, the rights of the session's passwords,
// and the change notices to other cursors. The writes share one transaction (the
// cursor's batch).


// The error of a record that was not written, kept for the report.
struct WriteError {
  ZqeResult code = ZQE_OK;
  std::string context, table, user, field;
  void Take(ZqeResult r, const std::string& tableName, const std::string& fieldName) {
    code = r;
    context = LastErrorContext();
    table = tableName;
    user = r == ZQE_LOCKED ? ConflictUser() : "";
    field = fieldName;
  }
  ZqeResult Give() const {
    if (code == ZQE_LOCKED || code == ZQE_TABLEINUSE) return ReportConflict(code, table, user);
    Report(code, context.empty() ? table : context);
    SetErrorContextEntry(3, table);
    SetErrorContextEntry(4, field);
    return code;
  }
};

// A value as the field holds it in a record buffer; false when it cannot hold it.
bool ValueToField(const Table& t, const ZqeFieldDesc& d, sqlite3_value* v, BYTE* out) {
  int type = sqlite3_value_numeric_type(v);
  auto whole = [&](double lo, double hi, int64_t& n) {
    if (type == SQLITE_INTEGER)
      n = sqlite3_value_int64(v);
    else if (type == SQLITE_FLOAT && std::nearbyint(sqlite3_value_double(v)) == sqlite3_value_double(v))
      n = int64_t(sqlite3_value_double(v));
    else
      return false;
    return double(n) >= lo && double(n) <= hi;
  };
  int64_t n = 0;
  switch (d.type) {
    case ZQE_FLD_ALPHA: {
      const char* u = reinterpret_cast<const char*>(sqlite3_value_text(v));
      if (!u) return false;
      // A letter the table's character set lacks is refused, never stored as '?'.
      bool lost = false;
      std::string a = IsAscii(u, std::strlen(u)) ? std::string(u) : Utf8ToDriver(t.ld, u, std::strlen(u), &lost);
      a.resize(std::strlen(a.c_str()));
      if (lost || a.size() >= size_t(d.length)) return false;  // or longer than the field
      std::memcpy(out, a.c_str(), a.size() + 1);
      return true;
    }
    case ZQE_FLD_SHORT: {
      if (!whole(-32768, 32767, n)) return false;
      SHORT w = SHORT(n);
      std::memcpy(out, &w, 2);
      return true;
    }
    case ZQE_FLD_USHORT:
    case ZQE_FLD_LOGICAL: {
      if (!whole(0, d.type == ZQE_FLD_LOGICAL ? 1 : 65535, n)) return false;
      WORD w = WORD(n);
      std::memcpy(out, &w, 2);
      return true;
    }
    case ZQE_FLD_LONG:
    case ZQE_FLD_DATE:
    case ZQE_FLD_TIME: {
      double lo = d.type == ZQE_FLD_DATE ? 1 : d.type == ZQE_FLD_TIME ? 0 : -2147483648.0;
      double hi = d.type == ZQE_FLD_DATE ? 3652059 : d.type == ZQE_FLD_TIME ? 86399999 : 2147483647.0;
      if (!whole(lo, hi, n)) return false;
      LONG w = LONG(n);
      std::memcpy(out, &w, 4);
      return true;
    }
    case ZQE_FLD_ULONG: {
      if (!whole(0, 4294967295.0, n)) return false;
      DWORD w = DWORD(n);
      std::memcpy(out, &w, 4);
      return true;
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_TIMESTAMP:
    case ZQE_FLD_BCD: {
      if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
      double x = sqlite3_value_double(v);
      if (!std::isfinite(x)) return false;
      if (d.type != ZQE_FLD_BCD) {
        std::memcpy(out, &x, 8);
        return true;
      }
      ZqeBcd b;
      if (ZqeFloatToBcd(&x, WORD(d.units1), WORD(d.units2), &b) != ZQE_OK) return false;
      std::memcpy(out, &b, sizeof b);
      return true;
    }
    case ZQE_FLD_BYTES:
    case ZQE_FLD_VARBYTES: {
      const void* p = sqlite3_value_blob(v);
      size_t len = size_t(sqlite3_value_bytes(v));
      size_t room = d.type == ZQE_FLD_BYTES ? size_t(d.length) : size_t(d.length) - 2;
      if (len > room) return false;
      std::memset(out, 0, d.length);
      if (d.type == ZQE_FLD_VARBYTES) {
        WORD w = WORD(len);
        std::memcpy(out, &w, 2);
        if (len) std::memcpy(out + 2, p, len);
      } else if (len) {
        std::memcpy(out, p, len);
      }
      return true;
    }
    default: return false;
  }
}

bool IsBlank(sqlite3_value* v) {
  return !v || sqlite3_value_type(v) == SQLITE_NULL || (sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

// Whether two values are the same value (a change that changes nothing is none).
bool SameValue(sqlite3_value* a, sqlite3_value* b) {
  if (IsBlank(a) || IsBlank(b)) return IsBlank(a) && IsBlank(b);
  int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
  if ((ta == SQLITE_INTEGER || ta == SQLITE_FLOAT) && (tb == SQLITE_INTEGER || tb == SQLITE_FLOAT))
    return ta == SQLITE_INTEGER && tb == SQLITE_INTEGER ? sqlite3_value_int64(a) == sqlite3_value_int64(b)
                                                        : sqlite3_value_double(a) == sqlite3_value_double(b);
  if (ta != tb) return false;
  int n = sqlite3_value_bytes(a);
  return n == sqlite3_value_bytes(b) &&
         (n == 0 || std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(n)) == 0);
}

// The stored values of a record (every field), or none when it is gone.
bool StoredRow(Table& t, sqlite3_int64 rowid, std::vector<sqlite3_value*>& out) {
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, t.rowSql, &rc);
  if (!q) return false;
  sqlite3_bind_int64(q, 1, rowid);
  bool found = sqlite3_step(q) == SQLITE_ROW;
  if (found)
    for (size_t i = 0; i < t.fields.size(); i++) out.push_back(sqlite3_value_dup(sqlite3_column_value(q, int(i) + 1)));
  sqlite3_reset(q);
  return found;
}

ZqeResult PutBlobColumn(Table& t, size_t field, sqlite3_int64 rowid, sqlite3_value* v) {
  std::string sql = "UPDATE records SET " + Quote(t.fields[field].nameUtf8) + " = ?1 WHERE rowid = ?2";
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, sql, &rc);
  if (!q) return MapSqlite(rc);
  sqlite3_bind_value(q, 1, v);
  sqlite3_bind_int64(q, 2, rowid);
  rc = sqlite3_step(q);
  sqlite3_reset(q);
  sqlite3_clear_bindings(q);
  return rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

// The names of the auxiliary tables by kind: written, and not written.
const char* AuxDone(WriteKind k) {
  return k == WriteKind::Insert   ? ":PRIV:INSERTED.DB"
         : k == WriteKind::Delete ? ":PRIV:DELETED.DB"
                                  : ":PRIV:CHANGED.DB";
}
const char* AuxFailed(WriteKind k) {
  return k == WriteKind::Insert   ? ":PRIV:ERRORINS.DB"
         : k == WriteKind::Delete ? ":PRIV:ERRORDEL.DB"
                                  : ":PRIV:ERRORCHG.DB";
}

// A new table on a server (replacing one of the name that nobody has open), its records
// written through an engine cursor as one job.
ZqeResult WriteServerRowsTable(const std::string& path, const std::string& name, const ZqeCreateBlock& block,
                               const std::vector<int>& cols, const Rows& rows) {
  DWORD dbh = 0;
  std::string table;
  Database* db = SplitServerTablePath(path, dbh, table) ? GetDb(dbh) : nullptr;
  if (!db) return Report(ZQE_INVALIDHNDL, name);
  ZqeCreateBlock b = block;
  std::memset(b.tableName, 0, sizeof b.tableName);
  std::strncpy(b.tableName, table.c_str(), sizeof b.tableName - 1);
  std::strcpy(b.tableType, "PGSQL");
  if (ZqeResult r = CreateServerTable(*db, 1, &b)) return r == ZQE_TABLEINUSE ? ReportLock(r, name) : Report(r, name);
  WriteJob job;
  job.kind = WriteKind::Insert;
  job.path = path;
  job.name = name;
  job.rights = kRightInsert;
  for (WORD i = 0; i < b.fieldCount; i++) job.fields.push_back(int(i));
  Rows ordered;  // the values in field order (borrowed; none: blank)
  if (!cols.empty()) {
    ordered.reserve(rows.size());
    for (const auto& row : rows) {
      std::vector<sqlite3_value*> v(b.fieldCount, nullptr);
      for (size_t i = 0; i < v.size() && i < cols.size(); i++)
        if (size_t(cols[i]) < row.size()) v[i] = row[size_t(cols[i])];
      ordered.push_back(std::move(v));
    }
  }
  Stmt writer;
  writer.db = dbh;
  return ApplyRows(writer, job, cols.empty() ? rows : ordered, nullptr);
}

ZqeResult WriteAux(Stmt& s, const char* name, const std::vector<ZqeFieldDesc>& fields, const Rows& rows) {
  std::string path;
  qbe::Error e;
  if (ResolveTable(s, name, path, e)) return ReportResolve(e);
  return WriteRowsTable(path, name, fields, {}, rows, ProtectedSource(s.paths));
}

// A cursor on a table of the statement by its path (a server table on its database).
ZqeResult OpenStmtTable(const Stmt& s, const std::string& path, WORD mode, hZqeCur* cur) {
  DWORD db = s.db;
  std::string name;
  if (!SplitServerTablePath(path, db, name)) name = vrplat::DosPathOf(path);
  const char* type = IsServerTablePath(path) ? "PGSQL" : "VANDREL";
  return ZqeOpenTable(db, name.c_str(), type, nullptr, nullptr, 0, mode, 0, 2, 0, nullptr, cur);
}

// rows: for Delete and Change the row id first; then the values of job.fields.
ZqeResult ApplyRows(Stmt& s, const WriteJob& job, const Rows& rows, DWORD* written) {
  if (written) *written = 0;
  DWORD need = job.kind == WriteKind::Delete   ? DWORD(kRightDelete)
               : job.kind == WriteKind::Change ? DWORD(kRightModify)
                                               : DWORD(kRightInsert);
  if (!(job.rights & need)) {
    Report(ZQE_NOTABLERIGHTS, job.name);
    SetErrorContextEntry(3, job.name);
    return ZQE_NOTABLERIGHTS;
  }
  hZqeCur cur = 0;
  ZqeResult r = OpenStmtTable(s, job.path, 0, &cur);
  if (r) {
    if (r == ZQE_LOCKED || r == ZQE_TABLEINUSE) return r;
    return Report(r, job.name);
  }
  Cursor* c = GetCursor(cur);
  Table& t = *c->table;
  std::shared_ptr<Table> keep = c->table;
  // The engine's writes check the rights of each field themselves.
  WriteError failure;
  std::vector<ZqeFieldDesc> descs;
  for (const Field& f : t.fields) descs.push_back(f.desc);
  RowsHolder done, failed;
  // The whole job is one transaction of the table's connection, begun with the file's
  // write lock (a writer in the way is waited for; one that keeps it answers the lock).
  r = ZqeBeginBatch(cur);
  const bool begun = !r && (r = BeginWrite(t)) == ZQE_OK;  // undone together when it is atomic
  std::vector<BYTE> rec(t.recBufSize), fieldBuf(512);
  size_t first = job.kind == WriteKind::Insert ? 0 : 1;
  for (size_t k = 0; !r && k < rows.size(); k++) {
    const auto& row = rows[k];
    sqlite3_int64 rowid = first ? sqlite3_value_int64(row[0]) : 0;
    ZqeResult w = ZQE_OK;
    std::string badField;
    std::vector<sqlite3_value*> before;  // the record as it was
    if (job.kind == WriteKind::Insert) {
      ZqeInitRecord(cur, rec.data());
    } else {
      w = StandOn(*c, rowid, rec.data());
      if (w == ZQE_DELETED) continue;  // gone since it was found (another query of the job)
      if (!w) w = ZqeGetRecord(cur, 0, rec.data(), nullptr);
      if (!w) StoredRow(t, rowid, before);
    }
    std::vector<std::pair<size_t, sqlite3_value*>> blobs;
    for (size_t i = 0; !w && i < job.fields.size() && first + i < row.size(); i++) {
      size_t f = size_t(job.fields[i]);
      const ZqeFieldDesc& d = t.fields[f].desc;
      sqlite3_value* v = row[first + i];
      if (job.kind == WriteKind::Insert && IsBlank(v)) continue;  // the field's default, or its number
      if (job.kind == WriteKind::Change && f < before.size() && SameValue(before[f], v)) continue;
      if (IsBlank(v)) {
        w = ZqePutField(cur, WORD(f + 1), rec.data(), nullptr);
      } else if (IsBlobType(d.type)) {
        blobs.push_back({f, v});
      } else if (!ValueToField(t, d, v, fieldBuf.data())) {
        w = ZQE_INVALIDPARAM;
        Report(w, d.name);
      } else {
        w = ZqePutField(cur, WORD(f + 1), rec.data(), fieldBuf.data());
      }
      if (w) badField = d.name;
    }
    if (!w) {
      if (job.kind == WriteKind::Insert)
        w = ZqeInsertRecord(cur, 0, rec.data());
      else if (job.kind == WriteKind::Change)
        w = ZqeModifyRecord(cur, rec.data(), 1);
      else
        w = ZqeDeleteRecord(cur, nullptr);
    }
    sqlite3_int64 at = rowid;
    if (!w && job.kind == WriteKind::Insert) std::memcpy(&at, rec.data() + t.rowIdOffset, 8);
    for (size_t b = 0; !w && b < blobs.size(); b++)
      if ((w = PutBlobColumn(t, blobs[b].first, at, blobs[b].second)) != ZQE_OK) Report(w, job.name);
    if (w) {
      failure.Take(w, job.name, badField);
      for (auto* v : before) sqlite3_value_free(v);
      if (job.atomic) {
        r = w;
        break;
      }
      // The record as it stands (Delete, Change) or as the query would have made it.
      if (job.aux) {
        std::vector<sqlite3_value*> kept;
        if (job.kind == WriteKind::Insert) {
          std::vector<sqlite3_value*> vals(t.fields.size(), nullptr);
          for (size_t i = 0; i < job.fields.size() && i < row.size(); i++) vals[size_t(job.fields[i])] = row[i];
          for (auto* v : vals) kept.push_back(v ? sqlite3_value_dup(v) : nullptr);  // none: blank
        } else {
          StoredRow(t, rowid, kept);
        }
        failed.rows.push_back(std::move(kept));
      }
      continue;
    }
    if (written) (*written)++;
    if (!job.aux) {
      for (auto* v : before) sqlite3_value_free(v);
    } else {
      if (job.kind == WriteKind::Insert) {
        std::vector<sqlite3_value*> now;
        StoredRow(t, at, now);
        done.rows.push_back(std::move(now));
      } else {
        done.rows.push_back(std::move(before));
        before.clear();
      }
    }
  }
  if (begun) r = EndWrite(t, r);
  // The job is written only when its transaction commits: a commit that fails leaves
  // nothing of it, and the query answers the failure.
  if (ZqeResult ended = ZqeEndBatch(cur); ended && !r) {
    if (!sqlite3_get_autocommit(t.db)) Exec(t.db, "ROLLBACK");
    r = ended;
  }
  ZqeCloseCursor(&cur);
  keep.reset();
  if (r) return failure.code ? failure.Give() : Report(r, job.name);
  if (job.aux) {
    // What was written, and what could not be (that table only when there is some).
    if (ZqeResult a = WriteAux(s, AuxDone(job.kind), descs, done.rows)) return a;
    std::string errPath;
    qbe::Error e;
    if (!ResolveTable(s, AuxFailed(job.kind), errPath, e) && FileExists(errPath) && !TableInUse(errPath))
      ZqeDeleteTable(s.db, vrplat::DosPathOf(errPath).c_str(), "VANDREL");
    if (!failed.rows.empty())
      if (ZqeResult a = WriteAux(s, AuxFailed(job.kind), descs, failed.rows)) return a;
  }
  return Report(ZQE_OK, "");
}

// Writes a changing query's rows into its table.
ZqeResult ApplyChange(Stmt& s, const Rows& rows) {
  const qbe::Compiled& c = s.comp;
  WriteJob job;
  job.kind = c.kind == qbe::Compiled::Delete   ? WriteKind::Delete
             : c.kind == qbe::Compiled::Change ? WriteKind::Change
                                               : WriteKind::Insert;
  job.path = s.paths[size_t(c.target)];
  job.name = s.q.tables[size_t(c.target)].name;
  job.rights = s.rights[size_t(c.target)];
  job.fields = c.targetFields;
  // With the auxiliary tables, records that cannot be written go to the error table and
  // the others are written; without them the query is written whole or not at all.
  auto aux = s.props.find(ZQE_QPROP_AUXTABLES);
  job.aux = aux == s.props.end() || aux->second != 0;
  job.atomic = !job.aux;
  return ApplyRows(s, job, rows, nullptr);
}

}  // namespace st
}  // namespace zqe
