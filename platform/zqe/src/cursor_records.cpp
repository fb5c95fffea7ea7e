// Cursors: the records they read and write, batches, the properties of cursors and
// databases, and column summaries.

#include "cursor_state.h"

using namespace zqe;
using namespace zqe::cw;

// ---- Records -------------------------------------------------------------------------------

namespace {

// Whether the field can hold the value (in the record's form) as it is: SQLite keeps no
// NaN (it would read back blank), and a logical value is 0 or 1.
bool Holds(const ZqeFieldDesc& d, const BYTE* p) {
  switch (d.type) {
    case ZQE_FLD_LOGICAL: {
      WORD v;
      std::memcpy(&v, p, 2);
      return v <= 1;
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_TIMESTAMP: {
      double v;
      std::memcpy(&v, p, 8);
      return v == v;
    }
    default: return true;
  }
}

// The first field of a record buffer whose value its field cannot hold (0: none).
WORD UnfitField(const Table& t, const BYTE* rec) {
  for (auto& f : t.fields)
    if (!rec[f.desc.nullOffset] && !Holds(f.desc, rec + f.desc.offset)) return f.desc.fieldNum;
  return 0;
}

}  // namespace

namespace zqe {

void InitRecord(Table& t, BYTE* rec) {
  std::memset(rec, 0, t.recBufSize);
  for (auto& f : t.fields) rec[f.desc.nullOffset] = 1;
  ApplyDefaults(t, rec);
}

ZqeResult PutFieldValue(const ZqeFieldDesc& d, BYTE* rec, const void* src) {
  if (IsBlobType(d.type)) return ZQE_INVALIDPARAM;  // through the BLOB operations
  if (!Holds(d, static_cast<const BYTE*>(src))) return ZQE_INVALIDPARAM;
  if (d.type == ZQE_FLD_ALPHA) {
    const char* s = static_cast<const char*>(src);
    size_t n = strnlen(s, d.length - 1);
    std::memset(rec + d.offset, 0, d.length);
    std::memcpy(rec + d.offset, s, n);
  } else if (d.type == ZQE_FLD_VARBYTES) {
    WORD len;
    std::memcpy(&len, src, 2);
    if (len > d.length - 2) return ZQE_INVALIDPARAM;
    std::memset(rec + d.offset, 0, d.length);
    std::memcpy(rec + d.offset, src, size_t(len) + 2);
  } else {
    std::memcpy(rec + d.offset, src, d.length);
  }
  rec[d.nullOffset] = 0;
  return ZQE_OK;
}

}  // namespace zqe

ZQEAPI ZqeInitRecord(hZqeCur cur, BYTE* rec) {
  CURSOR_OR_FAIL(cur);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  InitRecord(t, rec);
  return Report(ZQE_OK, "");
}

namespace {
// The engine's lock held over one call, for a caller that has looked up the state already.
struct HeldState {
  explicit HeldState(State& s) : s(s) {
    s.lock.lock();
    s.lockDepth++;
  }
  ~HeldState() {
    s.lockDepth--;
    s.lock.unlock();
  }
  HeldState(const HeldState&) = delete;
  HeldState& operator=(const HeldState&) = delete;
  State& s;
};
}  // namespace

ZQEAPI ZqeGetField(hZqeCur cur, WORD field, const BYTE* rec, void* dest, WORD* blank) {
  // A report reads every field of every row through here: the engine's state is looked up once
  // for the lock and the start check.
  State& s = S();
  HeldState held(s);
  if (!s.started) return Report(ZQE_NOTINITIALIZED, "");
  Cursor* c = GetCursor(cur);
  if (!c || c->isList) return Report(ZQE_INVALIDHNDL, "");
  const Table& t = *c->table;
  if (field < 1 || field > t.fields.size()) return Report(ZQE_INVALIDFIELDNO, c->name);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  const ZqeFieldDesc& d = t.fields[field - 1].desc;
  if (FieldRightsOf(*c, field) == kFieldNone) return Report(ZQE_NOFIELDRIGHTS, d.name);
  bool isBlank = rec[d.nullOffset] != 0;
  if (blank) *blank = isBlank ? 1 : 0;
  if (dest) {
    if (isBlank)
      std::memset(dest, 0, d.length);
    else
      std::memcpy(dest, rec + d.offset, d.length);
    if (d.type == ZQE_FLD_ALPHA) static_cast<char*>(dest)[d.length - 1] = 0;
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqePutField(hZqeCur cur, WORD field, BYTE* rec, const void* src) {
  CURSOR_OR_FAIL(cur);
  if (field < 1 || field > t.fields.size()) return Report(ZQE_INVALIDFIELDNO, c->name);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  const ZqeFieldDesc& d = t.fields[field - 1].desc;
  if (!src) {
    if (IsBlobType(d.type)) DropBlobs(*c, rec);
    std::memset(rec + d.offset, 0, d.length);
    rec[d.nullOffset] = 1;
    return Report(ZQE_OK, "");
  }
  ZqeResult r = PutFieldValue(d, rec, src);
  return Report(r, r ? std::string(d.name) : std::string());
}

// Whether a value (in the record's form) is one the field can hold.
ZQEAPI ZqeVerifyField(hZqeCur cur, WORD field, const void* value, WORD* blank) {
  CURSOR_OR_FAIL(cur);
  if (field < 1 || field > t.fields.size()) return Report(ZQE_INVALIDFIELDNO, c->name);
  const ZqeFieldDesc& d = t.fields[field - 1].desc;
  if (blank) *blank = value ? 0 : 1;
  if (!value) return Report(ZQE_OK, "");
  const BYTE* p = static_cast<const BYTE*>(value);
  bool ok = true;
  switch (d.type) {
    case ZQE_FLD_ALPHA: ok = strnlen((const char*)p, d.length) < d.length; break;
    case ZQE_FLD_DATE: {
      LONG v;
      std::memcpy(&v, p, 4);
      ok = v >= 1 && v <= 3652059;
      break;
    }
    case ZQE_FLD_TIME: {
      LONG v;
      std::memcpy(&v, p, 4);
      ok = v >= 0 && v < 86400000;
      break;
    }
    case ZQE_FLD_LOGICAL:
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE:
    case ZQE_FLD_TIMESTAMP: ok = Holds(d, p); break;
    case ZQE_FLD_BCD: {
      int prec = p[0], places = p[1] & 0x3F;
      ok = prec >= 1 && prec <= 64 && places <= prec;
      for (int i = 0; ok && i < prec; i++) ok = ((i % 2 == 0) ? p[2 + i / 2] >> 4 : p[2 + i / 2] & 0x0F) <= 9;
      break;
    }
    case ZQE_FLD_VARBYTES: {
      WORD v;
      std::memcpy(&v, p, 2);
      ok = v <= d.length - 2;
      break;
    }
    default: break;
  }
  if (!ok) return Report(ZQE_INVALIDPARAM, d.name);
  return Report(CheckFieldValue(t, field, p), d.name);  // the field's validity check
}

namespace {

// Whether another row (not rowid 'self') has the record's primary key; the unique SQLite
// index catches the others, but it lets blank key values repeat.
ZqeResult CheckBlankKey(Table& t, const BYTE* rec, sqlite3_int64 self) {
  if (!t.hasPrimary) return ZQE_OK;
  const Index& ix = t.indexes[0];
  bool anyBlank = false;
  for (int f : ix.fields) anyBlank = anyBlank || rec[t.fields[size_t(f)].desc.nullOffset];
  if (!anyBlank) return ZQE_OK;
  std::string sql = "SELECT 1 FROM records WHERE rowid IS NOT ?1";
  for (size_t i = 0; i < ix.fields.size(); i++)
    sql += " AND " + OrderExpr(t, &ix, i) + " IS " + OrderValue(t, &ix, i, "?" + std::to_string(i + 2));
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, sql, &rc);
  if (!q) return MapSqlite(rc);
  if (self)
    sqlite3_bind_int64(q, 1, self);
  else
    sqlite3_bind_null(q, 1);
  for (size_t i = 0; i < ix.fields.size(); i++) BindField(t, q, int(i) + 2, size_t(ix.fields[i]), rec);
  rc = sqlite3_step(q);
  sqlite3_reset(q);
  if (rc == SQLITE_ROW) return ZQE_KEYVIOL;
  return rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

// Fills blank auto-increment fields with the table's next number and moves it on. The
// number is taken inside the write transaction of the insert (a batch or a transaction
// holds its own from its start), which holds the file's write lock, so every process and
// session gets numbers of its own; the counter is written in the same transaction. The
// first time a table is written the counter starts above both the stored counter and the
// largest number in the table (a file written by other means gives no number twice); after
// that the stored counter is read again in each write transaction.
ZqeResult FillAutoInc(Table& t, BYTE* rec) {
  if (t.batchDepth == 0 && !t.autoDirty) t.autoNext.clear();  // another process may have written since
  for (auto& f : t.fields) {
    if (f.desc.type != ZQE_FLD_LONG || f.desc.subType != ZQE_SUB_AUTOINC) continue;
    auto it = t.autoNext.find(f.desc.fieldNum);
    if (it == t.autoNext.end()) {
      std::string key = "autoinc:" + std::to_string(f.desc.fieldNum);
      bool scanned = t.autoScanned.count(f.desc.fieldNum) != 0;
      std::string sql = scanned ? "SELECT coalesce((SELECT value FROM zqe_table WHERE key = ?1), 1)"
                                : "SELECT max(coalesce((SELECT value FROM zqe_table WHERE key = ?1), 1), "
                                  "coalesce((SELECT max(" +
                                      Quote(f.nameUtf8) + ") FROM records), 0) + 1)";
      int rc;
      sqlite3_stmt* q = t.stmts.Get(t.db, sql, &rc);
      if (!q) return MapSqlite(rc);
      sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(q);
      sqlite3_int64 next = rc == SQLITE_ROW ? sqlite3_column_int64(q, 0) : 1;
      sqlite3_reset(q);
      if (rc != SQLITE_ROW) return MapSqlite(rc);
      it = t.autoNext.emplace(f.desc.fieldNum, next).first;
      t.autoScanned.insert(f.desc.fieldNum);
    }
    LONG v;
    if (rec[f.desc.nullOffset]) {
      v = LONG(it->second);
      std::memcpy(rec + f.desc.offset, &v, 4);
      rec[f.desc.nullOffset] = 0;
    } else {
      std::memcpy(&v, rec + f.desc.offset, 4);
    }
    if (v >= it->second) {
      it->second = sqlite3_int64(v) + 1;
      t.autoDirty = true;
    }
  }
  return t.batchDepth > 0 ? ZqeResult(ZQE_OK) : SaveAutoInc(t);
}

}  // namespace

// Whether a write of the record takes more than one statement (and so a savepoint).
static bool NeedsSavepoint(Cursor& c, const BYTE* rec, bool insert) {
  Table& t = *c.table;
  if (insert && t.hasAutoInc && t.batchDepth == 0) return true;
  for (auto& f : t.fields)
    if (IsBlobType(f.desc.type) && !rec[f.desc.nullOffset]) return true;
  return !insert;
}

ZQEAPI ZqeInsertRecord(hZqeCur cur, WORD lock, BYTE* rec) {
  CURSOR_OR_FAIL(cur);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  if (!CanWrite(*c)) return Report(ZQE_READONLYFIELD, c->name);
  if (WORD bad = UnfitField(t, rec)) return Report(ZQE_INVALIDPARAM, t.fields[bad - 1].desc.name);
  if (ZqeResult lr = CheckWrite(*c, 0))
    return ReportLock(lr, lr == ZQE_INVALIDHNDL ? std::string() : c->name);  // closed while waiting
  BeforeWrite(t, c);
  // A single statement is atomic by itself; more statements share a savepoint. New
  // auto-increment numbers are read under the file's write lock, taken at the start.
  bool savepoint = NeedsSavepoint(*c, rec, true);
  bool immediate = t.hasAutoInc && t.batchDepth == 0 && sqlite3_get_autocommit(t.db);
  int brc;
  if (immediate && !Exec(t.db, "BEGIN IMMEDIATE", &brc)) return Report(MapSqlite(brc), c->name);
  ZqeResult r = savepoint ? BeginWrite(t) : ZqeResult(ZQE_OK);
  if (r) {
    if (immediate) Exec(t.db, "ROLLBACK");
    return Report(r, c->name);
  }
  std::vector<BYTE> before;
  if (t.hasAutoInc) {
    before.assign(rec, rec + t.recBufSize);  // a failed insert leaves the caller's record as it was
    r = FillAutoInc(t, rec);
  }
  if (!r) r = CheckBlankKey(t, rec, 0);
  if (!r) r = CheckInsertRules(*c, rec);
  sqlite3_int64 rowid = 0;
  if (!r) {
    int rc = SQLITE_OK;
    if (!t.insertStmt) t.insertStmt = t.stmts.Get(t.db, t.insertSql, &rc);
    sqlite3_stmt* q = t.insertStmt;
    if (!q) {
      r = MapSqlite(rc);
    } else {
      for (size_t i = 0; i < t.fields.size(); i++) BindFieldInPlace(t, q, int(i) + 1, i, rec);
      rc = sqlite3_step(q);
      sqlite3_reset(q);
      sqlite3_clear_bindings(q);  // nothing bound stays pointing into the caller's record
      if (rc != SQLITE_DONE)
        r = MapSqlite(rc);
      else
        rowid = sqlite3_last_insert_rowid(t.db);
    }
  }
  if (!r) r = WriteBlobs(*c, rec, rowid);
  if (savepoint) r = EndWrite(t, r);
  if (immediate && !sqlite3_get_autocommit(t.db)) {
    if (!r && !Exec(t.db, "COMMIT", &brc)) r = MapSqlite(brc);
    if (r) Exec(t.db, "ROLLBACK");
  }
  if (r) {
    if (!before.empty()) std::memcpy(rec, before.data(), t.recBufSize);
    if (t.batchDepth == 0) {
      t.autoNext.clear();  // the counter as written in the file counts
      t.autoDirty = false;
    }
    return Report(r, c->name);
  }
  std::memcpy(rec + t.rowIdOffset, &rowid, 8);
  TakeServerNumbers(t, rec);
  NotifyChanged(t, c);
  StandOnWritten(*c, rowid);
  if (lock != ZQE_RLOCK_NONE) LockRecord(*c, rowid);  // a new record is nobody else's yet
  return Report(ZQE_OK, "");
}

namespace {

// Whether the cursor holds the bytes of the stored record: the last record it read (or
// wrote) is this one, and its image of the stored values is still the newest it has.
bool KnowsStoredRecord(const Cursor& c, sqlite3_int64 rowid) {
  if (c.readImageRowid != rowid || c.readImage.size() != c.table->recBufSize) return false;
  for (const auto& im : c.images)
    if (im.first == rowid) return true;
  return false;
}

// Whether field i of rec differs from the same field of the image (two blanks are equal).
bool FieldDiffers(const Table& t, size_t i, const BYTE* rec, const BYTE* image) {
  const ZqeFieldDesc& d = t.fields[i].desc;
  const bool blank = rec[d.nullOffset] != 0, wasBlank = image[d.nullOffset] != 0;
  if (blank != wasBlank) return true;
  if (blank) return false;
  return std::memcmp(rec + d.offset, image + d.offset, d.length) != 0;
}

// Whether the walk of c goes on past a write, in its own read, of the fields `set` of the row
// it stands on: the write changed nothing the walk's order or its conditions read (the
// active index's fields, which a range also bounds), so the rows still to come and their
// order are those the walk would have delivered without it.
bool WalkOutlivesWrite(const Cursor& c, const std::vector<bool>& set) {
  const Table& t = *c.table;
  if (t.server || t.dbase || c.showDeleted) return false;
  for (const auto& f : c.filters)
    if (f.active) return false;
  if (const Index* ix = ActiveIndex(c)) {
    if (!ix->keyColumn.empty() || ix->computedKey) return false;
    for (int f : ix->fields)
      if (f < 0 || size_t(f) >= set.size() || set[size_t(f)]) return false;
  }
  return true;
}

}  // namespace

ZQEAPI ZqeModifyRecord(hZqeCur cur, BYTE* rec, WORD freeLock) {
  CURSOR_OR_FAIL(cur);
  if (!rec) return Report(ZQE_INVALIDPARAM, "");
  if (!CanWrite(*c)) return Report(ZQE_READONLYFIELD, c->name);
  if (c->pos != Pos::On) return Report(ZQE_NOCURRREC, c->name);
  if (WORD bad = UnfitField(t, rec)) return Report(ZQE_INVALIDPARAM, t.fields[bad - 1].desc.name);
  sqlite3_int64 rowid = c->rowid;
  if (ZqeResult lr = CheckWrite(*c, rowid))
    return ReportLock(lr, lr == ZQE_INVALIDHNDL ? std::string() : c->name);  // closed while waiting
  ZqeResult r = ZQE_OK;
  uint64_t stored = 0;
  bool hashed = false, walkOn = false;
  std::vector<sqlite3_value*> place;
  // A walk whose read is the newest keeps it through the write: the write then begins no
  // read of its own. Another user's commit meanwhile makes the write's lock fail at once (the
  // read is older than the file); it is then done again after the walk gives its read up.
  // Not for the write that checkpoints the log: with no read open, the checkpoint copies the
  // whole log, and the log starts again from its beginning instead of growing.
  const auto keeps = [&] {
    return t.batchDepth == 0 && WalkReadIsNewest(*c) &&
           WalFrames(c->streamStamp) + 1 < uint32_t(std::max(t.walCheckpointFrames, 1));
  };
  std::vector<bool> changedFields;
  for (bool keepWalk = keeps();; keepWalk = false) {
    for (Cursor* o : t.cursors)
      if (!keepWalk || o != c) ParkForWrite(*o, o == c);
    r = BeginWrite(t);
    if (r) return Report(r, c->name);
    int writeRc = SQLITE_OK;
    bool predicted = false;  // the row the write leaves is known from the walk's row and the values written
    uint64_t predictedHash = 0;
    r = CheckBlankKey(t, rec, rowid);
    // Inside the write, so nobody writes in between. A write in the walk's read stores the
    // row only while that read is the newest: the row the walk stands on is the stored one.
    if (!r) r = keepWalk ? CheckUnchangedAs(*c, rowid, HashColumns(c->stream)) : CheckUnchanged(*c, rowid);
    if (!r) r = CheckModifyRules(*c, rec, rowid);
    if (!r) {
      // Only the fields that differ from the record as this cursor read it are set, so the
      // indexes of the others are not rewritten; without that image every field is set.
      const bool known = KnowsStoredRecord(*c, rowid);
      std::vector<bool>& set = changedFields;
      set.assign(t.fields.size(), true);
      for (size_t i = 0; i < t.fields.size(); i++) {
        // A BLOB changes through its own operations, or becomes blank here.
        if (IsBlobType(t.fields[i].desc.type) && !rec[t.fields[i].desc.nullOffset])
          set[i] = false;
        else if (known && !IsBlobType(t.fields[i].desc.type) && !FieldDiffers(t, i, rec, c->readImage.data()))
          set[i] = false;
      }
      // The statement of the same fields as the last write's is made once.
      if (t.updateSql.empty() || t.updateSet != set || t.updateShowsDeleted != c->showDeleted) {
        std::string sql = "UPDATE records SET ";
        bool first = true;
        for (size_t i = 0; i < t.fields.size(); i++) {
          if (!set[i]) continue;
          sql += (first ? "" : ", ") + Quote(t.fields[i].nameUtf8) + " = ?" + std::to_string(i + 1);
          first = false;
        }
        sql += (first ? "rowid = rowid" : "") + std::string(" WHERE rowid = ?") + std::to_string(t.fields.size() + 1) +
               (c->showDeleted ? kDbaseShowDeleted : "");
        t.updateSql = std::move(sql);
        t.updateSet = set;
        t.updateShowsDeleted = c->showDeleted;
      }
      // A write in the walk's read changes the walk's row (the stored one) in the fields it
      // sets; when each column stores the value bound to it, the row it leaves is known.
      predicted = keepWalk && !t.dbase && !t.server && t.storesBound &&
                  sqlite3_column_count(c->stream) == int(t.fields.size()) + 1;
      RowHash after;
      for (size_t i = 0; predicted && i < t.fields.size(); i++) {
        if (set[i])
          predicted = HashBoundField(t, i, rec, after);
        else
          after.Add(sqlite3_column_value(c->stream, int(i) + 1));
      }
      if (predicted) predictedHash = after.Value();
      int rc;
      sqlite3_stmt* q = t.stmts.Get(t.db, t.updateSql, &rc);
      if (!q) {
        r = MapSqlite(rc);
      } else {
        for (size_t i = 0; i < t.fields.size(); i++)
          if (set[i]) BindField(t, q, int(i) + 1, i, rec);
        sqlite3_bind_int64(q, int(t.fields.size()) + 1, rowid);
        rc = sqlite3_step(q);
        sqlite3_reset(q);
        sqlite3_clear_bindings(q);
        writeRc = rc;
        if (rc != SQLITE_DONE)
          r = MapSqlite(rc);
        else if (sqlite3_changes(t.db) == 0)
          r = ZQE_DELETED;
      }
    }
    if (!r) r = WriteBlobs(*c, rec, rowid);
    // The stored row is read for the cursor's image inside the write, not in a transaction of
    // its own after it.
    // So are the values of its place in the walk, which the next move starts from.
    // A walk that goes on past the write keeps its place (the values of its row).
    walkOn = !r && keepWalk && WalkOutlivesWrite(*c, changedFields);
    ZqeResult hr = ZQE_OK;
    if (!r && walkOn && predicted) {
      stored = predictedHash;  // the walk keeps its place: nothing to read
      hashed = true;
    } else {
      hashed = !r && StoredRowHash(t, rowid, &stored, &hr, c, walkOn ? nullptr : &place);
    }
    t.committedFrames = 0;
    r = EndWrite(t, r);
    if (keepWalk && r && writeRc == SQLITE_BUSY) {
      Park(*c);
      continue;
    }
    break;
  }
  if (!r && walkOn) {
    // The walk's read, kept through the commit, is the file as this commit left it. It is
    // still the newest when the log holds just the frames this commit left in it: while the
    // read is open the log cannot start again from its beginning, so any later commit by
    // another connection makes it longer.
    const volatile BYTE* index = WalIndexOf(t);
    const WalStamp now = ReadWalStampAt(index);
    walkOn = now.known && t.committedFrames != 0 && WalFrames(now) == t.committedFrames;
    if (walkOn) {
      c->streamStamp = now;
      t.keptWalk = c;
      t.keptIndex = index;
    }
  }
  if (r) {
    for (sqlite3_value* v : place) sqlite3_value_free(v);
    if (r == ZQE_DELETED) c->pos = Pos::Crack;
    return Report(r, c->name);
  }
  NotifyChanged(t, c);
  if (walkOn) {
    c->streamRowWritten = true;  // the walk's next step goes on from its row
  } else {
    StandOnWritten(*c, rowid);
    if (hashed && !place.empty()) {
      c->at = std::move(place);  // known: the move need not read the row again
      c->atByRowid = false;
    }
  }
  AfterModify(*c, rowid, freeLock != 0, hashed ? &stored : nullptr);
  if (hashed) {
    c->readImage.assign(rec, rec + t.recBufSize);
    c->readImageRowid = rowid;
  }
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeDeleteRecord(hZqeCur cur, BYTE*) {
  CURSOR_OR_FAIL(cur);
  if (!CanWrite(*c)) return Report(ZQE_READONLYFIELD, c->name);
  if (c->pos != Pos::On) return Report(ZQE_NOCURRREC, c->name);
  if (ZqeResult lr = CheckWrite(*c, c->rowid))
    return ReportLock(lr, lr == ZQE_INVALIDHNDL ? std::string() : c->name);  // closed while waiting
  sqlite3_int64 deleted = c->rowid;
  Materialize(*c);  // the place between the neighbours stays known
  BeforeWrite(t, c);
  ZqeResult r = BeginWrite(t);
  if (r) return Report(r, c->name);
  r = CheckDeleteRules(*c, c->rowid);
  int rc = SQLITE_OK;
  sqlite3_stmt* q = r ? nullptr : t.stmts.Get(t.db, "DELETE FROM records WHERE rowid = ?1", &rc);
  if (r) {
  } else if (!q) {
    r = MapSqlite(rc);
  } else {
    sqlite3_bind_int64(q, 1, c->rowid);
    rc = sqlite3_step(q);
    sqlite3_reset(q);
    if (rc != SQLITE_DONE)
      r = MapSqlite(rc);
    else if (sqlite3_changes(t.db) == 0)
      r = ZQE_DELETED;
  }
  r = EndWrite(t, r);
  if (r && r != ZQE_DELETED) return Report(r, c->name);
  c->pos = Pos::Crack;  // between the neighbours of the deleted record
  c->crackBefore = false;
  if (!r) NotifyChanged(t, c);
  AfterDelete(*c, deleted);
  return Report(r, c->name);
}

// ---- Batch mode ----------------------------------------------------------------------------

// While batch mode is on, the table's writes share one transaction, committed when the
// last batch ends (or its cursor closes).
ZQEAPI ZqeBeginBatch(hZqeCur cur) {
  CURSOR_OR_FAIL(cur);
  if (c->batch) return Report(ZQE_OK, "");
  if (t.batchDepth == 0) {
    BeforeWrite(t, c);
    int rc;
    if (!Exec(t.db, "BEGIN IMMEDIATE", &rc)) return Report(MapSqlite(rc), c->name);
    if (!t.autoDirty) t.autoNext.clear();  // numbers from the file as it is now
  }
  t.batchDepth++;
  c->batch = true;
  c->batchLock = TakeBatchLock(*c);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeEndBatch(hZqeCur cur) {
  CURSOR_OR_FAIL(cur);
  if (!c->batch) return Report(ZQE_OK, "");
  c->batch = false;
  if (c->batchLock) GiveBatchLockUp(*c);
  c->batchLock = false;
  if (--t.batchDepth == 0) {
    BeforeWrite(t, c);
    ZqeResult r = SaveAutoInc(t);
    if (r) {
      Exec(t.db, "ROLLBACK");
      return Report(r, c->name);
    }
    int rc;
    if (!Exec(t.db, "COMMIT", &rc)) return Report(MapSqlite(rc), c->name);
  }
  return Report(ZQE_OK, "");
}

// ---- Properties of cursors and databases (operations 1071, 1072) ---------------------------

namespace {

ZqeResult AnswerProp(const void* data, WORD needed, void* buffer, WORD size, WORD* length) {
  if (length) *length = needed;
  if (!buffer) return ZQE_INVALIDPARAM;
  if (size < needed) return ZQE_BUFTOOSMALL;
  std::memcpy(buffer, data, needed);
  return ZQE_OK;
}

ZqeResult ObjectProperty(hZqeObj obj, DWORD prop, void* buffer, WORD size, WORD* length, bool set, ULONG_PTR value) {
  LOCKED_STATE;
  NEED_STARTED;
  if (Database* db = GetDb(obj)) {
    if (prop != ZQE_PROP_DBTYPE) return Report(ZQE_NOTSUPPORTED, "property");
    if (set) return Report(ZQE_READONLYFIELD, "property");
    char text[32] = {};
    std::strncpy(text, db->type.c_str(), sizeof text - 1);
    return Report(AnswerProp(text, WORD(std::strlen(text) + 1), buffer, size, length), "");
  }
  ZqeResult stmtResult;
  if (StatementProperty(obj, prop, buffer, size, length, set, value, &stmtResult)) return stmtResult;
  Cursor* c = GetCursor(obj);
  if (!c || c->isList) return Report(ZQE_INVALIDHNDL, "");
  switch (prop) {
    case ZQE_PROP_CURTABLENAME: {
      if (set) return Report(ZQE_READONLYFIELD, "property");
      std::string dos = vrplat::DosPathOf(c->table->path);
      if (dos.size() > 260) dos.resize(260);
      return Report(AnswerProp(dos.c_str(), WORD(dos.size() + 1), buffer, size, length), "");
    }
    case ZQE_PROP_CURXLTMODE: {
      if (!set) return Report(AnswerProp(&c->translateMode, 2, buffer, size, length), "");
      if (value > 2) return Report(ZQE_INVALIDPARAM, "property");
      c->translateMode = WORD(value);
      return Report(ZQE_OK, "");
    }
    case ZQE_PROP_CURSOFTDEL: {
      WORD shown = c->showDeleted ? 1 : 0;
      if (!set) return Report(AnswerProp(&shown, 2, buffer, size, length), "");
      // Only dBASE tables keep deleted records; a native table has none to show.
      if (!c->table || !c->table->dbase) return Report(value ? ZqeResult(ZQE_NOTSUPPORTED) : ZqeResult(ZQE_OK), "property");
      if (c->showDeleted != (value != 0)) {
        Park(*c);  // the walks start again with the records now seen
        c->showDeleted = value != 0;
      }
      return Report(ZQE_OK, "");
    }
    case ZQE_PROP_CURUSERWORD: {
      static std::map<DWORD, DWORD>* words = new std::map<DWORD, DWORD>;
      if (set) {
        (*words)[obj] = DWORD(value);  // a 32-bit word
        return Report(ZQE_OK, "");
      }
      auto it = words->find(obj);
      DWORD v = it == words->end() ? 0 : it->second;
      return Report(AnswerProp(&v, 4, buffer, size, length), "");
    }
    default: return Report(ZQE_NOTSUPPORTED, "property");
  }
}

const bool kPropertiesHooked = (SetObjectPropertyHook(&ObjectProperty), true);

}  // namespace

// ---- Column summary ------------------------------------------------------------------------

namespace {

bool SummarisedType(WORD type) {
  switch (type) {
    case ZQE_FLD_SHORT:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_LONG:
    case ZQE_FLD_ULONG:
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE: return true;  // stored as the number itself
    default: return false;
  }
}

// zqe_summary(value): the whole column summary in one pass, one read of the field per record
// (six aggregates over the field cost three times as much). The sums add each value as a
// double in record order, as total() does, so the answers are those of the six aggregates. A
// text or blob value (no number) makes the caller ask the six aggregates instead, which
// order such values their own way.
struct SummaryRun {
  sqlite3_int64 records, values;
  double sum, squares, least, greatest;
  bool notNumber;
};

void SummaryStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* s = static_cast<SummaryRun*>(sqlite3_aggregate_context(ctx, sizeof(SummaryRun)));
  if (!s) return sqlite3_result_error_nomem(ctx);
  s->records++;
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL) return;
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
    s->notNumber = true;
    return;
  }
  const double x = sqlite3_value_double(argv[0]);
  if (s->values++ == 0) {
    s->least = s->greatest = x;
  } else if (x < s->least) {
    s->least = x;
  } else if (x > s->greatest) {
    s->greatest = x;
  }
  s->sum += x;
  s->squares += x * x;
}

void SummaryFinal(sqlite3_context* ctx) {
  auto* s = static_cast<SummaryRun*>(sqlite3_aggregate_context(ctx, 0));
  const SummaryRun none{};
  sqlite3_result_blob(ctx, s ? s : &none, sizeof(SummaryRun), SQLITE_TRANSIENT);
}

// Runs the summary's statement; false with *rc set when it fails, *notNumber when a value
// was no number.
bool RunSummary(Cursor& c, Binder& b, bool one, ZqeColumnSummary* s, bool* notNumber, int* rc) {
  sqlite3_stmt* q = Prepare(c, c.stmts, b, rc);
  if (!q) return false;
  *rc = sqlite3_step(q);
  if (*rc == SQLITE_ROW && one) {
    SummaryRun run{};
    if (sqlite3_column_bytes(q, 0) == int(sizeof run)) std::memcpy(&run, sqlite3_column_blob(q, 0), sizeof run);
    *s = {DWORD(run.records), DWORD(run.values), run.sum, run.squares, run.least, run.greatest};
    *notNumber = run.notNumber;
  } else if (*rc == SQLITE_ROW) {
    s->records = DWORD(sqlite3_column_int64(q, 0));
    s->values = DWORD(sqlite3_column_int64(q, 1));
    s->sum = sqlite3_column_double(q, 2);
    s->squares = sqlite3_column_double(q, 3);
    s->least = sqlite3_column_double(q, 4);
    s->greatest = sqlite3_column_double(q, 5);
  }
  sqlite3_reset(q);
  return *rc == SQLITE_ROW;
}

}  // namespace

void zqe::RegisterColumnSummary(sqlite3* db) {
  sqlite3_create_function(db, "zqe_summary", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, SummaryStep,
                          SummaryFinal);
}

ZQEAPI ZqeGetColumnSummary(hZqeCur cur, WORD field, ZqeColumnSummary* out) {
  ANY_CURSOR(cur);
  if (!out) return Report(ZQE_INVALIDPARAM, "");
  if (c->isList || c->text || !c->table) return Report(ZQE_NOTSUPPORTED, c->name);
  Table& t = *c->table;
  if (field == 0 || field > t.fields.size()) return Report(ZQE_INVALIDPARAM, c->name);
  if (t.server || t.tableType != "VANDREL" || HasFilterFunctions(*c) ||
      !SummarisedType(t.fields[field - 1].desc.type))
    return Report(ZQE_NOTSUPPORTED, c->name);
  Binder b;
  const std::string col = Quote(t.fields[field - 1].nameUtf8);
  b.sql = "SELECT zqe_summary(" + col + ") FROM records WHERE 1";
  const std::string where = RangeWhere(*c, b);
  b.sql += where;
  // Over every record (no range, no filter), the summary stays good while nobody writes.
  sqlite3_int64 version = -1, changes = -1;
  const bool whole = b.values.empty() && DataVersion(t, &version);
  std::string fileState;
  if (whole) {
    changes = sqlite3_total_changes64(t.db);
    if (t.summary.field == field && t.summary.dataVersion == version && t.summary.changes == changes) {
      *out = t.summary.value;
      return Report(ZQE_OK, "");
    }
    // What an earlier open of the file summarised, while nobody wrote to it since.
    if (SummaryKeepable(t)) fileState = SummaryStateOf(t.path);
    ZqeColumnSummary kept;
    if (!fileState.empty() && KeptSummary(t.path, field, fileState, &kept)) {
      t.summary = {field, version, changes, kept};
      *out = kept;
      return Report(ZQE_OK, "");
    }
  }
  int rc;
  ZqeColumnSummary s{};
  bool notNumber = false;
  if (!RunSummary(*c, b, true, &s, &notNumber, &rc)) return Report(MapSqlite(rc), c->name);
  if (notNumber) {
    // The same range again, bound the same way, through the six aggregates.
    b.sql = "SELECT count(*), count(" + col + "), total(" + col + "), total(CAST(" + col + " AS REAL) * " + col +
            "), min(" + col + "), max(" + col + ") FROM records WHERE 1" + where;
    s = {};
    if (!RunSummary(*c, b, false, &s, &notNumber, &rc)) return Report(MapSqlite(rc), c->name);
  }
  *out = s;
  if (whole) {
    t.summary = {field, version, changes, s};
    if (!fileState.empty()) KeepSummary(t.path, field, fileState, s);
  }
  return Report(ZQE_OK, "");
}

// The sequence number of the record the cursor stands on: its place, from 1, in the cursor's
// order and range (the number a move's record properties carry). No record there answers as a
// read of it would, with 0.
ZQEAPI ZqeGetSeqNo(hZqeCur cur, DWORD* seqNo) {
  ANY_CURSOR(cur);
  if (!seqNo) return Report(ZQE_INVALIDPARAM, "");
  *seqNo = 0;
  if (c->isList) {
    ZqeResult r = ListMove(*c, 0, nullptr);
    if (r == ZQE_OK) *seqNo = DWORD(c->listPos + 1);
    return Report(r, "");
  }
  ZqeRecProps p;
  ZqeResult r = WithProps(*c, ReadCurrent(*c, nullptr), &p, false);
  if (r == ZQE_OK) *seqNo = p.seqNum;
  return Report(r, c->name);
}
