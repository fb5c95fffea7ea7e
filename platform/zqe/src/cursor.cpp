// Cursors: opening tables, properties, moves in the order of the active index, ranges,
// keys, bookmarks, sequence numbers, clones, and the records they read and write.
//
// A cursor's position is the order values of its record (the index fields, then the row
// id). A walk is one SQL statement that delivers the records after (or before) the
// position in order; it runs as long as the cursor keeps moving the same way. The
// records after a position P are those that share P's first L values and follow it on
// value L+1, for L from the deepest level up, so each level is one index-driven query.
#define _FILE_OFFSET_BITS 64  // folders and files with 64-bit inode numbers and sizes
#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "callbacks.h"
#include "config.h"
#include "core.h"
#include "dbase.h"
#include "described.h"
#include "pgsql.h"
#include "langdrv.h"
#include "lock.h"
#include "textdrv.h"
#include "valid.h"
#include "vrplat/hostpath.h"
#include "win32/textconv.h"

namespace zqe {

namespace {

const Index* ActiveIndex(const Cursor& c) { return c.index >= 0 ? &c.table->indexes[size_t(c.index)] : nullptr; }
// The read of one record by its row id, as the cursor sees the table.
std::string KeyColumnWhere(const Cursor& c);
std::string RowSql(const Cursor& c) {
  return (c.showDeleted ? c.table->rowSql + kDbaseShowDeleted : c.table->rowSql) + KeyColumnWhere(c);
}
size_t OrderCount(const Cursor& c) {
  const Index* ix = ActiveIndex(c);
  if (ix && !ix->keyColumn.empty()) return 2;  // the key column, the record number
  return (ix ? ix->fields.size() : 0) + 1;
}

// An index walked through its key column (a computed dBASE key): its seeks, ranges and key
// comparisons go by the key the values make.
bool KeyedByColumn(const Cursor& c) {
  const Index* ix = ActiveIndex(c);
  return ix && !ix->keyColumn.empty();
}

// An index walked through its key column leaves out the records its condition does not hold.
std::string KeyColumnWhere(const Cursor& c) {
  const Index* ix = ActiveIndex(c);
  return ix && !ix->keyColumn.empty() ? " AND " + Quote(ix->keyColumn) + " IS NOT NULL" : "";
}

struct Binder {
  std::vector<sqlite3_value*> values;  // not owned
  std::string sql;
};

// A prepared statement of the cursor's own, reset and bound.
sqlite3_stmt* Prepare(Cursor& c, StmtCache& cache, const Binder& b, int* rc) {
  sqlite3_stmt* s = cache.Get(c.table->db, b.sql, rc);
  if (!s) return nullptr;
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  for (size_t i = 0; i < b.values.size(); i++) sqlite3_bind_value(s, int(i) + 1, b.values[i]);
  return s;
}

std::string OrderBy(const Cursor& c, bool forward) {
  const Index* ix = ActiveIndex(c);
  std::string s = " ORDER BY ";
  for (size_t k = 0; k < OrderCount(c); k++) {
    bool asc = OrderDescending(ix, k) ? !forward : forward;
    s += (k ? ", " : "") + OrderExpr(*c.table, ix, k) + (asc ? " ASC" : " DESC");
  }
  return s;
}

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// An order column and the expression its values are compared with ("?" standing for the
// bound value): the sort-key column and the key of the value for an indexed text field.
struct Col {
  std::string e, p = "?";
};

Col OrderCol(const Cursor& c, size_t k) {
  const Index* ix = ActiveIndex(c);
  return {OrderExpr(*c.table, ix, k), OrderValue(*c.table, ix, k, "?")};
}

// "record follows value v on column k" in the index's own order (strict).
std::string After(Binder& b, const Col& e, sqlite3_value* v, bool desc) {
  if (!desc) {
    if (IsNull(v)) return e.e + " IS NOT NULL";
    b.values.push_back(v);
    return e.e + " > " + e.p;
  }
  if (IsNull(v)) return "";
  b.values.push_back(v);
  return "(" + e.e + " < " + e.p + " OR " + e.e + " IS NULL)";
}
std::string Before(Binder& b, const Col& e, sqlite3_value* v, bool desc) { return After(b, e, v, !desc); }
std::string Equal(Binder& b, const Col& e, sqlite3_value* v) {
  if (IsNull(v)) return e.e + " IS NULL";
  b.values.push_back(v);
  return e.e + " IS " + e.p;
}

// The order column of key field k, or its first 'partial' characters (compared as text
// in the driver's order).
Col KeyExpr(const Cursor& c, size_t k, size_t partial) {
  const Index* ix = ActiveIndex(c);
  if (!partial) return OrderCol(c, k);
  // A key column's leading bytes (the value bound is cut to them already).
  if (!ix->keyColumn.empty()) return {"substr(" + Quote(ix->keyColumn) + ", 1, " + std::to_string(partial) + ")", "?"};
  const Field& f = c.table->fields[size_t(ix->fields[k])];
  if (f.desc.type != ZQE_FLD_ALPHA) return OrderCol(c, k);
  return {"substr(" + Quote(f.nameUtf8) + ", 1, " + std::to_string(partial) + ")" + OrderCollation(*c.table, ix, k),
          "?"};
}

// The records whose first n key values lie after (greater) or before the values, in
// the index's order (byValue: in ascending order of the values on every field, whatever
// each field's direction), or equal to them when inclusive.
std::string KeyBound(Cursor& c, Binder& b, const std::vector<sqlite3_value*>& vals, size_t partial, bool greater,
                     bool inclusive, bool byValue = false) {
  const Index* ix = ActiveIndex(c);
  std::vector<std::string> terms;
  size_t n = vals.size();
  for (size_t i = 0; i <= n; i++) {
    if (i == n && !inclusive) break;
    Binder tb;
    std::string t;
    for (size_t j = 0; j < i; j++)
      t += (j ? " AND " : "") + Equal(tb, KeyExpr(c, j, j + 1 == n ? partial : 0), vals[j]);
    if (i < n) {
      Col e = KeyExpr(c, i, i + 1 == n ? partial : 0);
      bool desc = !byValue && OrderDescending(ix, i);
      std::string s = greater ? After(tb, e, vals[i], desc) : Before(tb, e, vals[i], desc);
      if (s.empty()) continue;  // no record can satisfy this term
      t += (i ? " AND " : "") + s;
    }
    terms.push_back(t.empty() ? "1" : t);
    b.values.insert(b.values.end(), tb.values.begin(), tb.values.end());
  }
  if (terms.empty()) return "0";
  std::string r = "(";
  for (size_t i = 0; i < terms.size(); i++) r += (i ? " OR (" : "(") + terms[i] + ")";
  return r + ")";
}

// The records before the values in the index's order (strict), as terms that no two records
// share, each a plain bound the index can count by itself: the sequence number counts them
// one by one, so no record is tested against the whole bound (a pass over the table).
struct BeforeTerm {
  std::string sql;
  std::vector<sqlite3_value*> values;  // not owned
};
std::vector<BeforeTerm> BeforeTerms(Cursor& c, const std::vector<sqlite3_value*>& vals) {
  const Index* ix = ActiveIndex(c);
  std::vector<BeforeTerm> terms;
  for (size_t i = 0; i < vals.size(); i++) {
    Binder prefix;
    std::string equal;
    for (size_t j = 0; j < i; j++) equal += (j ? " AND " : "") + Equal(prefix, KeyExpr(c, j, 0), vals[j]);
    const Col e = KeyExpr(c, i, 0);
    auto add = [&](const std::string& bound, sqlite3_value* v) {
      BeforeTerm t;
      t.sql = equal.empty() ? bound : equal + " AND " + bound;
      t.values = prefix.values;
      if (v) t.values.push_back(v);
      terms.push_back(std::move(t));
    };
    // Blank values come first: before a value in ascending order are the lower ones and the
    // blank ones; in descending order the higher ones, or all values before a blank one.
    if (OrderDescending(ix, i)) {
      if (IsNull(vals[i]))
        add(e.e + " IS NOT NULL", nullptr);
      else
        add(e.e + " > " + e.p, vals[i]);
    } else if (!IsNull(vals[i])) {
      add(e.e + " < " + e.p, vals[i]);
      add(e.e + " IS NULL", nullptr);
    }
  }
  return terms;
}

// The range's conditions, with a plain bound on the first field for the index to use.
// The low and high keys are the ends by value on each field, whichever way the index
// orders it (blank the lowest value).
std::string RangeWhere(Cursor& c, Binder& b) {
  if (!c.range.active) return FilterWhere(c, b.values) + (c.showDeleted ? kDbaseShowDeleted : "") + KeyColumnWhere(c);
  std::string w;
  if (!c.range.low.empty()) {
    if (!IsNull(c.range.low[0])) {
      b.values.push_back(c.range.low[0]);
      Col e = OrderCol(c, 0);
      w += " AND " + e.e + " >= " + e.p;
    }
    w += " AND " + KeyBound(c, b, c.range.low, c.range.lowPartial, true, c.range.lowIncl, true);
  }
  if (!c.range.high.empty()) {
    bool partialFirst = c.range.high.size() == 1 && c.range.highPartial;
    // Blank keys sort first: "<=" would leave them out, so the plain bound needs a low end
    // that leaves them out itself.
    bool lowSkipsBlanks = !c.range.low.empty() && !IsNull(c.range.low[0]);
    if (!IsNull(c.range.high[0]) && !partialFirst && lowSkipsBlanks) {
      b.values.push_back(c.range.high[0]);
      Col e = OrderCol(c, 0);
      w += " AND " + e.e + " <= " + e.p;
    }
    w += " AND " + KeyBound(c, b, c.range.high, c.range.highPartial, false, c.range.highIncl, true);
  }
  return w + FilterWhere(c, b.values) + (c.showDeleted ? kDbaseShowDeleted : "") + KeyColumnWhere(c);
}

// Kept numbers taken from another cursor: their key is to be checked against this one's.
constexpr uint64_t kKeyUnchecked = ~uint64_t(0);

// The records' state now, as the table's connection sees it.
RecordsState StateOf(Table& t) {
  RecordsState s;
  if (t.dbase) {
    // A dBASE file's version: the times its time or size showed another program's write.
    s.known = t.dbase->file.Look() == ZQE_OK;
    s.version = sqlite3_int64(t.dbase->file.generation());
  } else {
    // The pager's data version: as it is while a read of the file is open (nothing another
    // connection commits shows in that read), else once a new read has looked at the file.
    sqlite3_int64 seen = 0;
    s.known = sqlite3_txn_state(t.db, "main") != SQLITE_TXN_NONE || DataVersion(t, &seen);
    unsigned int v = 0;
    s.known = s.known && sqlite3_file_control(t.db, "main", SQLITE_FCNTL_DATA_VERSION, &v) == SQLITE_OK;
    s.version = sqlite3_int64(v);
  }
  s.changes = sqlite3_total_changes64(t.db);
  s.writes = t.writes;
  return s;
}

// A condition (RangeWhere's text and values) as one text: the same key, the same records.
std::string ConditionKey(const Binder& b, const std::string& where) {
  std::string k = where;
  for (sqlite3_value* v : b.values) {
    k += '\x01';
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER) {
      k += 'i' + std::to_string(sqlite3_value_int64(v));
    } else if (type == SQLITE_FLOAT) {
      const double d = sqlite3_value_double(v);
      k += 'f';
      k.append(reinterpret_cast<const char*>(&d), sizeof d);
    } else if (type == SQLITE_NULL) {
      k += 'n';
    } else {
      const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
      const int n = sqlite3_value_bytes(v);
      k += (type == SQLITE_TEXT ? 't' : 'b') + std::to_string(n) + ':';
      if (p && n > 0) k.append(static_cast<const char*>(p), size_t(n));
    }
  }
  return k;
}

// The key of the cursor's order over a condition's records.
std::string OrderKey(const Cursor& c, const std::string& condition) {
  const Index* ix = ActiveIndex(c);
  return std::to_string(c.index) + ':' + (ix ? ix->sqlName : std::string()) + '\x02' + condition;
}

// The count of the records of a condition (b holds its values, `where` its text, `key` both)
// in the state `now`: kept from an earlier count while nobody wrote since, else counted.
ZqeResult CountRecords(Cursor& c, Binder& b, const std::string& where, const std::string& key,
                       const RecordsState& now, DWORD* out) {
  KeptNumbers& k = c.table->numbers;
  for (const KeptNumbers::Count& e : k.counts)
    if (e.key == key && e.state == now) {
      *out = e.count;
      return ZQE_OK;
    }
  // A count of all the records has no condition at all: SQLite then counts the table's pages
  // instead of stepping through its rows.
  b.sql = where.empty() ? std::string("SELECT count(*) FROM records") : "SELECT count(*) FROM records WHERE 1" + where;
  int rc;
  sqlite3_stmt* q = Prepare(c, c.table->stmts, b, &rc);
  if (!q) return MapSqlite(rc);
  rc = sqlite3_step(q);
  const DWORD n = rc == SQLITE_ROW ? DWORD(sqlite3_column_int64(q, 0)) : 0;
  sqlite3_reset(q);
  if (rc != SQLITE_ROW) return MapSqlite(rc);
  *out = n;
  if (!now.known) return ZQE_OK;
  // Counts of an older state are of no more use; a few conditions are kept at once.
  auto stale = [&](const KeptNumbers::Count& e) { return !(e.state == now) || e.key == key; };
  k.counts.erase(std::remove_if(k.counts.begin(), k.counts.end(), stale), k.counts.end());
  if (k.counts.size() >= 8) k.counts.erase(k.counts.begin());
  k.counts.push_back({now, key, n});
  return ZQE_OK;
}

// The place a move reached, kept with its offset from the known place.
void NotePlace(Cursor& c, int64_t offset) {
  auto& s = c.seq;
  s.newest = (s.newest + 1) % s.places.size();
  s.places[s.newest] = {c.rowid, offset};
}

// The kept offset of the record the cursor stands on, if a move since the known place
// reached it.
const std::pair<sqlite3_int64, int64_t>* KeptPlace(const Cursor& c) {
  if (!c.seq.valid || c.pos != Pos::On || c.rowid == 0) return nullptr;
  const size_t n = c.seq.places.size();
  for (size_t i = 0; i < n; i++) {  // the newest first
    const auto& p = c.seq.places[(c.seq.newest + n - i) % n];
    if (p.first == c.rowid) return &p;
  }
  return nullptr;
}

// Whether the cursor's order and conditions are still those its kept numbers are of; checked
// again only after the walk was given up, which every change of them does first, or when the
// numbers came from another cursor (kKeyUnchecked).
bool KeyHolds(Cursor& c) {
  if (c.seq.parks == c.parks) return true;
  Binder b;
  const std::string where = RangeWhere(c, b);
  if (c.seq.key != OrderKey(c, ConditionKey(b, where))) return false;
  c.seq.parks = c.parks;
  return true;
}

// Begins the numbers the moves keep from a known place: the first record (1), the last (the
// count, from the end: offset 0), or a record whose number is known; `before` is the state
// read before the move.
void StartNumbers(Cursor& c, const RecordsState& before, bool fromEnd, int64_t number) {
  auto& s = c.seq;
  s.valid = !HasFilterFunctions(c);  // a filter function's records are counted by reading them all
  if (!s.valid) return;
  Binder b;
  const std::string where = RangeWhere(c, b);
  s.key = OrderKey(c, ConditionKey(b, where));
  s.state = before;
  s.fromEnd = fromEnd;
  s.places.fill({0, 0});
  s.newest = 0;
  s.parks = c.parks;
  NotePlace(c, number);
}

}  // namespace

void TakeValues(const Cursor& c, sqlite3_stmt* s, std::vector<sqlite3_value*>& out) {
  const Index* ix = ActiveIndex(c);
  if (ix && !ix->keyColumn.empty()) {
    sqlite3_value* k = DbaseKeyValue(*c.table, ix->keyColumnId, sqlite3_column_int64(s, 0));
    if (!k) k = sqlite3_value_dup(sqlite3_column_value(s, 0));  // no key read: placed by record number
    out.push_back(k);
  } else if (ix) {
    for (int f : ix->fields) out.push_back(sqlite3_value_dup(sqlite3_column_value(s, f + 1)));
  }
  out.push_back(sqlite3_value_dup(sqlite3_column_value(s, 0)));
}

namespace {

void Materialize(Cursor& c) {
  if (c.atByRowid) {
    c.atByRowid = false;
    Table& t = *c.table;
    int rc;
    sqlite3_stmt* q = t.stmts.Get(t.db, RowSql(c), &rc);
    if (!q) return;
    sqlite3_bind_int64(q, 1, c.rowid);
    if (sqlite3_step(q) == SQLITE_ROW) {
      c.ClearAt();
      TakeValues(c, q, c.at);
    } else {
      c.ClearAt();
      c.pos = Pos::Bof;  // the record is gone and its place unknown
    }
    sqlite3_reset(q);
    return;
  }
  if (!c.atInStream || !c.stream) return;
  std::vector<sqlite3_value*> v;
  TakeValues(c, c.stream, v);
  c.ClearAt();
  c.at = v;
}

void TakeRow(Cursor& c, sqlite3_stmt* s, BYTE* rec, bool fromStream) {
  c.ClearAt();
  c.atByRowid = false;
  c.pos = Pos::On;
  c.crackBefore = false;
  if (fromStream) {
    c.atInStream = true;
    c.streamRowWritten = false;
  }
  else
    TakeValues(c, s, c.at);
  if (!rec) {
    c.rowid = sqlite3_column_int64(s, 0);
    return;
  }
  // A cursor that cannot write needs no image of what it read.
  uint64_t hash = 0;
  RowToBuffer(*c.table, s, rec, CanWrite(c) ? &hash : nullptr);
  std::memcpy(&c.rowid, rec + c.table->rowIdOffset, sizeof c.rowid);
  NoteImage(c, c.rowid, hash, rec);  // what the caller now holds of the record
}

// Prepares the walk's query for its level and phase; false when that level holds no
// record.
// Whether the level of the row id holds no record in either direction: the walk starts on
// a record of a native table whose active index is unique and whose key has no blank field,
// so no other record has that key.
bool UniqueKeyLevel(const Cursor& c) {
  const Index* ix = ActiveIndex(c);
  if (!ix || !ix->unique || !ix->maintained || ix->computedKey || c.table->server || c.table->tableType != "VANDREL")
    return false;
  if (c.pos != Pos::On || c.crackBefore || size_t(c.streamLevel) != ix->fields.size() ||
      c.origin.size() != ix->fields.size() + 1)
    return false;
  for (size_t j = 0; j < ix->fields.size(); j++)
    if (IsNull(c.origin[j])) return false;
  return true;
}

bool StartLevel(Cursor& c, int* rc) {
  if (c.streamLevel >= 0 && UniqueKeyLevel(c)) return false;
  Binder b;
  b.sql = "SELECT " + SelectList(*c.table) + " FROM records WHERE 1";
  b.sql += RangeWhere(c, b);
  if (c.streamLevel >= 0) {
    const Index* ix = ActiveIndex(c);
    size_t L = size_t(c.streamLevel);
    for (size_t j = 0; j < L; j++) b.sql += " AND " + Equal(b, OrderCol(c, j), c.origin[j]);
    Col col = OrderCol(c, L);
    const std::string& e = col.e;
    sqlite3_value* v = c.origin[L];
    bool ascInWalk = OrderDescending(ix, L) ? !c.streamForward : c.streamForward;
    if (ascInWalk) {
      if (c.streamPhase > 0) return false;
      if (IsNull(v)) {
        b.sql += " AND " + e + " IS NOT NULL";
      } else {
        bool incl = c.crackBefore && c.streamForward && L + 1 == c.origin.size();
        b.values.push_back(v);
        b.sql += " AND " + e + (incl ? " >= " : " > ") + col.p;
      }
    } else {
      if (IsNull(v) || c.streamPhase > 1) return false;
      if (c.streamPhase == 0) {
        b.values.push_back(v);
        b.sql += " AND " + e + " < " + col.p;
      } else {
        b.sql += " AND " + e + " IS NULL";
      }
    }
  }
  b.sql += OrderBy(c, c.streamForward);
  c.stream = Prepare(c, c.stmts, b, rc);
  // The walk's read begins at its first step, so the log index read now is as new as the
  // snapshot it reads, or older; not known when another statement's read is under way.
  c.streamStamp = c.stream && sqlite3_txn_state(c.table->db, "main") == SQLITE_TXN_NONE ? ReadWalStamp(*c.table)
                                                                                        : WalStamp();
  return c.stream != nullptr;
}

}  // namespace

void Park(Cursor& c) {
  c.parks++;
  Materialize(c);
  c.atInStream = false;
  c.EndStream();
}

void ParkForWrite(Cursor& c, bool writer) {
  if (writer && c.atByRowid) {
    c.EndStream();
    return;
  }
  Park(c);
}

namespace {

ZqeResult Walk(Cursor& c, bool forward, BYTE* rec) {
  if (forward && c.pos == Pos::Eof) return ZQE_EOF;
  if (!forward && c.pos == Pos::Bof) return ZQE_BOF;
  if (!c.stream || c.streamForward != forward) {
    Park(c);
    c.streamForward = forward;
    c.streamPhase = 0;
    if (c.pos == Pos::Bof || c.pos == Pos::Eof) {
      c.streamLevel = -1;
    } else {
      for (auto* v : c.at) c.origin.push_back(sqlite3_value_dup(v));
      c.streamLevel = int(c.origin.size()) - 1;
    }
  }
  for (;;) {
    int rc = SQLITE_OK;
    if (!c.stream) {
      if (!StartLevel(c, &rc)) {
        if (rc != SQLITE_OK) {
          c.EndStream();
          return MapSqlite(rc);
        }
        // this level holds nothing in this direction: the next one
      }
    }
    if (c.stream) {
      rc = sqlite3_step(c.stream);
      if (rc == SQLITE_ROW && !PassesFilterFunctions(c, c.stream)) continue;  // filtered out
      if (rc == SQLITE_ROW) {
        TakeRow(c, c.stream, rec, true);
        return ZQE_OK;
      }
      if (rc != SQLITE_DONE) {
        ZqeResult r = MapSqlite(rc);
        c.EndStream();
        return r;
      }
      sqlite3_reset(c.stream);
      c.stream = nullptr;
    }
    // The next phase of the level, else the level above.
    if (c.streamLevel >= 0 && c.streamPhase == 0) {
      c.streamPhase = 1;
      continue;
    }
    c.streamPhase = 0;
    if (--c.streamLevel < 0) break;
  }
  c.EndStream();
  c.ClearAt();
  c.crackBefore = false;
  c.pos = forward ? Pos::Eof : Pos::Bof;
  return forward ? ZQE_EOF : ZQE_BOF;
}

}  // namespace

// A move by one record; the sequence number follows it: the first record from the
// beginning, the last from the end, the one after or before a record whose number is kept.
// The places kept before stay true while the records and the key do, whatever the move.
ZqeResult Step(Cursor& c, bool forward, BYTE* rec) {
  const bool fromEnd = c.pos == (forward ? Pos::Bof : Pos::Eof);
  const auto* place = c.crackBefore ? nullptr : KeptPlace(c);
  if (place && !KeyHolds(c)) place = nullptr;
  const int64_t offset = place ? place->second + (forward ? 1 : -1) : 0;
  RecordsState before;
  if (fromEnd) before = StateOf(*c.table);
  ZqeResult r = Walk(c, forward, rec);
  if (r != ZQE_OK || c.pos != Pos::On) return r;
  if (fromEnd) {
    StartNumbers(c, before, !forward, forward ? 1 : 0);
  } else if (place) {
    NotePlace(c, offset);
    c.seq.parks = c.parks;  // a walk the move itself gave up changed no condition
  }
  return r;
}

void StandOnWritten(Cursor& c, sqlite3_int64 rowid) {
  c.EndStream();
  c.ClearAt();
  c.rowid = rowid;
  c.pos = Pos::On;
  c.crackBefore = false;
  c.atByRowid = true;
}

ZqeResult StandOn(Cursor& c, sqlite3_int64 rowid, BYTE* rec) {
  Park(c);
  int rc;
  sqlite3_stmt* q = c.table->stmts.Get(c.table->db, RowSql(c), &rc);
  if (!q) return MapSqlite(rc);
  sqlite3_bind_int64(q, 1, rowid);
  rc = sqlite3_step(q);
  ZqeResult r = ZQE_OK;
  if (rc == SQLITE_ROW)
    TakeRow(c, q, rec, false);
  else
    r = rc == SQLITE_DONE ? ZqeResult(ZQE_DELETED) : MapSqlite(rc);
  sqlite3_reset(q);
  return r;
}

ZqeResult MakeListCursor(WORD recSize, std::vector<std::vector<BYTE>> recs, hZqeCur* cur) {
  auto c = std::make_unique<Cursor>();
  c->isList = true;
  c->listRecSize = recSize;
  c->list = std::move(recs);
  c->session = S().currentSession;
  DWORD h = NewHandle();
  c->handle = h;
  S().cursors[h] = std::move(c);
  *cur = h;
  return ZQE_OK;
}

// The value of field i of a record buffer as SQLite holds it (owned by the caller).
static sqlite3_value* FieldValue(Table& t, size_t i, const BYTE* rec) {
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, "SELECT ?1", &rc);
  if (!q) return nullptr;
  BindField(t, q, 1, i, rec);
  sqlite3_value* v = nullptr;
  if (sqlite3_step(q) == SQLITE_ROW) v = sqlite3_value_dup(sqlite3_column_value(q, 0));
  sqlite3_reset(q);
  sqlite3_clear_bindings(q);
  return v;
}

// Compares two values in the order of order column k: -1, 0 or 1.
static int CompareValues(Cursor& c, size_t k, sqlite3_value* a, sqlite3_value* b) {
  const Index* ix = ActiveIndex(c);
  std::string coll = OrderCollation(*c.table, ix, k);
  int rc;
  sqlite3_stmt* q = c.table->stmts.Get(c.table->db,
                                       "SELECT CASE WHEN ?1" + coll +
                                           " IS ?2 THEN 0 WHEN ?1 IS NULL THEN -1 WHEN ?2 IS NULL THEN 1 WHEN ?1" +
                                           coll + " < ?2 THEN -1 ELSE 1 END",
                                       &rc);
  if (!q) return 0;
  sqlite3_bind_value(q, 1, a);
  sqlite3_bind_value(q, 2, b);
  int r = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : 0;
  sqlite3_reset(q);
  if (OrderDescending(ix, k)) r = -r;
  return r;
}

}  // namespace zqe

using namespace zqe;

#define ANY_CURSOR(h)       \
  LOCKED_STATE;             \
  NEED_STARTED;             \
  Cursor* c = GetCursor(h); \
  if (!c) return Report(ZQE_INVALIDHNDL, "")

// Whether the row the walk of c stands on is the stored record of c's position (below).
static bool WalkReadIsNewest(Cursor& c);

namespace {

void FreeValues(std::vector<sqlite3_value*>& v) {
  for (auto* x : v) sqlite3_value_free(x);
  v.clear();
}

// A key buffer of the active index spread into a record buffer.
void KeyToRecord(const Table& t, const Index& ix, const BYTE* key, std::vector<BYTE>& rec) {
  rec.assign(t.recBufSize, 0);
  size_t off = 0;
  for (int f : ix.fields) {
    const ZqeFieldDesc& d = t.fields[size_t(f)].desc;
    std::memcpy(rec.data() + d.offset, key + off, d.length);
    off += d.length;
  }
  for (size_t k = 0; k < ix.fields.size(); k++) rec[t.fields[size_t(ix.fields[k])].desc.nullOffset] = key[off + k];
}

WORD KeySize(const Table& t, const Index* ix) {
  if (!ix) return 0;
  WORD n = 0;
  for (int f : ix->fields) n = WORD(n + t.fields[size_t(f)].desc.length + 1);
  return n;
}

// The first 'fields' key values (0: all) of a key or record buffer.
bool KeyValues(Cursor& c, WORD directKey, WORD fields, const BYTE* key, std::vector<sqlite3_value*>& out) {
  const Index* ix = ActiveIndex(c);
  if (!ix || !key) return false;
  size_t n = fields == 0 || fields > ix->fields.size() ? ix->fields.size() : fields;
  std::vector<BYTE> rec;
  const BYTE* r = key;
  if (directKey) {
    KeyToRecord(*c.table, *ix, key, rec);
    r = rec.data();
  }
  for (size_t k = 0; k < n; k++) {
    sqlite3_value* v = FieldValue(*c.table, size_t(ix->fields[k]), r);
    if (!v) {
      FreeValues(out);
      return false;
    }
    out.push_back(v);
  }
  return true;
}

// The values a seek, a range or a key comparison looks for, from a key or record buffer, and
// the characters of the last that count ('len', 0 all). An index walked through its key
// column looks for one value, the key its first 'fields' fields make, or the leading bytes
// of it that they decide.
bool SoughtValues(Cursor& c, WORD directKey, WORD fields, WORD len, const BYTE* key, std::vector<sqlite3_value*>& out,
                  size_t* partial) {
  *partial = len;
  if (!KeyedByColumn(c)) return KeyValues(c, directKey, fields, key, out);
  const Index* ix = ActiveIndex(c);
  std::vector<sqlite3_value*> given;
  if (!KeyValues(c, directKey, fields, key, given)) return false;
  sqlite3_value* v = DbaseSoughtKey(*c.table, ix->keyColumnId, ix->fields, given, len, partial);
  FreeValues(given);
  if (!v) return false;
  out.push_back(v);
  return true;
}

ZqeResult ReadCurrent(Cursor& c, BYTE* rec) {
  if (c.pos == Pos::Bof) return ZQE_BOF;
  if (c.pos == Pos::Eof) return ZQE_EOF;
  if (c.pos == Pos::Crack) return ZQE_NOCURRREC;
  Table& t = *c.table;
  if (WalkReadIsNewest(c)) {
    // Nothing was committed since the walk's read began: the row it stands on is the record
    // as stored now, and needs no statement of its own.
    if (rec) {
      uint64_t hash = 0;
      RowToBuffer(t, c.stream, rec, CanWrite(c) ? &hash : nullptr);
      NoteImage(c, c.rowid, hash, rec);  // what the caller now holds of the record
    }
    return ZQE_OK;
  }
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, RowSql(c), &rc);
  if (!q) return MapSqlite(rc);
  sqlite3_bind_int64(q, 1, c.rowid);
  rc = sqlite3_step(q);
  ZqeResult r = ZQE_OK;
  if (rc == SQLITE_ROW) {
    if (rec) {
      uint64_t hash = 0;
      RowToBuffer(t, q, rec, CanWrite(c) ? &hash : nullptr);
      NoteImage(c, c.rowid, hash, rec);  // what the caller now holds of the record
    }
  } else if (rc == SQLITE_DONE) {
    Materialize(c);
    c.pos = Pos::Crack;
    r = ZQE_DELETED;
  } else {
    r = MapSqlite(rc);
  }
  sqlite3_reset(q);
  return r;
}

// The order values of a stored record (for bookmark comparisons).
ZqeResult ValuesOfRow(Cursor& c, sqlite3_int64 rowid, std::vector<sqlite3_value*>& out) {
  Table& t = *c.table;
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, RowSql(c), &rc);
  if (!q) return MapSqlite(rc);
  sqlite3_bind_int64(q, 1, rowid);
  rc = sqlite3_step(q);
  ZqeResult r = ZQE_OK;
  if (rc == SQLITE_ROW)
    TakeValues(c, q, out);
  else
    r = rc == SQLITE_DONE ? ZqeResult(ZQE_DELETED) : MapSqlite(rc);
  sqlite3_reset(q);
  return r;
}

// Whether index x can order a cursor: a dBASE key computed with no key column cannot. Such a
// key is a tag whose FOR condition this driver does not read, which it neither keeps nor
// walks (not maintained, which regenerating cannot mend), or one index more than the table
// has key columns for.
ZqeResult UnwalkableIndex(const Table& t, int x) {
  if (x < 0 || !t.indexes[size_t(x)].computedKey || !t.indexes[size_t(x)].keyColumn.empty()) return ZQE_OK;
  return t.indexes[size_t(x)].maintained ? ZqeResult(ZQE_NOTSUPPORTED) : ZqeResult(ZQE_INDEXNOTMAINT);
}

constexpr DWORD kBookmarkMagic = 0x4D42515A;  // "ZQBM"
constexpr WORD kBookmarkSize = 16;

DWORD PathTag(const std::string& p) {
  DWORD h = 2166136261u;
  for (unsigned char ch : p) h = (h ^ ch) * 16777619u;
  return h;
}

}  // namespace

// ---- Opening and closing -----------------------------------------------------------------

ZQEAPI ZqeOpenTable(hZqeDb dbh, const char* tableName, const char* driverType, const char* indexName, const char* tagName,
                    WORD indexId, WORD openMode, WORD shareMode, WORD translateMode, WORD, const void*, hZqeCur* cur) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!cur) return Report(ZQE_INVALIDPARAM, "");
  *cur = 0;
  NEED_DATABASE(dbh);
  const char* ctx = tableName ? tableName : "";
  if (IsTextDriver(driverType)) return Report(OpenTextCursor(*db, tableName, driverType, cur), ctx);
  auto c = std::make_unique<Cursor>();
  ZqeResult r;
  if (IsServerDatabase(*db) && !NamesLocalTable(tableName)) {
    if ((r = OpenServerTable(*db, tableName, openMode == 1, c->table))) return Report(r, ctx);
  } else {
    std::string path;
    if (!TablePath(*db, tableName, path)) return Report(TablePathError(tableName), ctx);
    // A table that is not there: the client may have it put back and look again.
    while (!FileExists(path))
      if (!AskRetryTableNotFound(ctx)) return Report(ZQE_NOSUCHTABLE, ctx);
    if ((r = ShareTable(path, openMode == 1, c->table))) return Report(r, ctx);
  }
  DWORD rights = 0x1F;
  if ((r = CursorRights(*c, &rights)) != ZQE_OK) return Report(r, ctx);         // a password is needed
  if (openMode != 1 && !(rights & 0x2)) return Report(ZQE_READONLYFIELD, ctx);  // the password reads only
  if (c->table->dbase && (r = OpenDbaseIndexFile(*c->table, indexName))) return Report(r, indexName);
  int x = FindIndex(*c->table, indexName, tagName, indexId);
  if (x == -2) return Report(ZQE_INDEXNOTFOUND, indexName && *indexName ? indexName : ctx);
  if (ZqeResult u = UnwalkableIndex(*c->table, x)) return Report(u, indexName ? indexName : ctx);
  c->index = x;
  c->name = ctx;
  c->openMode = c->table->writable ? openMode : 1;
  c->shareMode = shareMode;
  c->translateMode = translateMode;
  c->session = S().currentSession;
  r = LockOnOpen(*c);
  if (r) return ReportLock(r, ctx);
  DWORD h = NewHandle();
  c->handle = h;
  c->table->cursors.push_back(c.get());
  JoinTransaction(*db, c->table);
  S().cursors[h] = std::move(c);
  *cur = h;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCloseCursor(hZqeCur* cur) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!cur) return Report(ZQE_INVALIDHNDL, "");
  Cursor* c = GetCursor(*cur);
  if (!c) return Report(ZQE_INVALIDHNDL, "");
  if (c->batch && c->table && c->table->batchDepth > 0 && --c->table->batchDepth == 0) {
    SaveAutoInc(*c->table);
    Exec(c->table->db, "COMMIT");
  }
  for (auto it = S().cursorCallbacks.begin(); it != S().cursorCallbacks.end();)
    it = it->first.first == *cur ? S().cursorCallbacks.erase(it) : std::next(it);
  S().lastHandle = 0;
  S().cursors.erase(*cur);
  *cur = 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCloneCursor(hZqeCur cur, WORD readOnly, WORD, hZqeCur* clone) {
  CURSOR_OR_FAIL(cur);
  if (!clone) return Report(ZQE_INVALIDPARAM, "");
  Materialize(*c);
  auto n = std::make_unique<Cursor>();
  n->table = c->table;
  n->name = c->name;
  n->openMode = readOnly ? 1 : c->openMode;
  n->shareMode = c->shareMode;
  n->translateMode = c->translateMode;
  n->rights = c->rights;
  n->famRights = c->famRights;
  n->fieldRights = c->fieldRights;
  n->index = c->index;
  n->showDeleted = c->showDeleted;
  n->pos = c->pos;
  n->rowid = c->rowid;
  n->crackBefore = c->crackBefore;
  n->seq = c->seq;  // the same records in the same order, while its key says so
  n->seq.parks = kKeyUnchecked;
  n->session = c->session;
  if (ZqeResult lr = LockOnOpen(*n))
    return ReportLock(lr, lr == ZQE_INVALIDHNDL ? std::string() : c->name);  // closed while waiting
  n->filters = c->filters;  // the clone shares the filters and their handles
  for (auto* v : c->at) n->at.push_back(sqlite3_value_dup(v));
  if (c->range.active) {
    n->range.active = true;
    for (auto* v : c->range.low) n->range.low.push_back(sqlite3_value_dup(v));
    for (auto* v : c->range.high) n->range.high.push_back(sqlite3_value_dup(v));
    n->range.lowPartial = c->range.lowPartial;
    n->range.highPartial = c->range.highPartial;
    n->range.lowIncl = c->range.lowIncl;
    n->range.highIncl = c->range.highIncl;
  }
  DWORD h = NewHandle();
  n->handle = h;
  t.cursors.push_back(n.get());
  S().cursors[h] = std::move(n);
  *clone = h;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSetToCursor(hZqeCur dest, hZqeCur src) {
  CURSOR_OR_FAIL(dest);
  Cursor* s = GetCursor(src);
  if (!s || s->isList) return Report(ZQE_INVALIDHNDL, "");
  if (s->table != c->table) return Report(ZQE_DIFFBOOKMARK, c->name);
  if (s->pos == Pos::On) {
    ZqeResult r = StandOn(*c, s->rowid, nullptr);
    if (r == ZQE_OK && s->seq.valid) {
      c->seq = s->seq;  // its numbers hold where its key is this cursor's
      c->seq.parks = kKeyUnchecked;
    }
    return Report(r, c->name);
  }
  Park(*c);
  c->ClearAt();
  c->pos = s->pos == Pos::Crack ? Pos::Bof : s->pos;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeForceReread(hZqeCur cur) {
  CURSOR_OR_FAIL(cur);
  Park(*c);  // the next move sees what others wrote
  return Report(ZQE_OK, "");
}

// ---- Properties ----------------------------------------------------------------------------

ZQEAPI ZqeGetCursorProps(hZqeCur cur, ZqeCursorProps* props) {
  ANY_CURSOR(cur);
  if (!props) return Report(ZQE_INVALIDPARAM, "");
  if (c->text) return Report(TextProps(*c, props), c->name);
  ZqeCursorProps p;
  std::memset(&p, 0, sizeof p);
  if (c->isList) {
    p.recSize = p.recBufSize = c->listRecSize;
    std::memcpy(props, &p, sizeof p);
    return Report(ZQE_OK, "");
  }
  Table& t = *c->table;
  std::string base = c->name;
  size_t slash = base.find_last_of("\\/:");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  if (base.find('.') == std::string::npos) base += ".DB";
  std::strncpy(p.tableName, base.c_str(), sizeof p.tableName - 1);
  p.fileNameSize = 260;
  std::strncpy(p.tableType, t.tableType.c_str(), sizeof p.tableType - 1);
  p.fields = WORD(t.fields.size());
  p.recSize = t.recSize;
  p.recBufSize = t.recBufSize;
  p.keySize = KeySize(t, ActiveIndex(*c));
  p.indexes = WORD(t.indexes.size());
  p.valChecks = ValCheckCount(t);
  p.refIntChecks = RefIntCount(t);
  p.bookMarkSize = kBookmarkSize;
  p.bookMarkStable = 1;
  p.openMode = c->openMode;
  p.shareMode = c->shareMode;
  p.indexed = c->index >= 0 ? 1 : 0;
  p.seqNums = 1;
  p.translateMode = c->translateMode;
  RightsProps(*c, p);
  p.tableLevel = 7;
  if (t.dbase) {
    p.softDeletes = 1;
    p.deletedOn = c->showDeleted ? 1 : 0;
  }
  std::strncpy(p.langDriver, t.langDriver.c_str(), sizeof p.langDriver - 1);
  p.blockSize = 4;
  p.tempTable = t.temporary ? 1 : 0;
  p.filters = WORD(c->filters.size());
  for (auto& f : t.fields)
    if (IsBlobType(f.desc.type)) p.blobFields++;
  std::memcpy(props, &p, sizeof p);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetFieldDescs(hZqeCur cur, ZqeFieldDesc* descs) {
  {
    LOCKED_STATE;
    Cursor* tc = GetCursor(cur);
    if (tc && tc->text) return Report(descs ? TextFieldDescs(*tc, descs) : ZqeResult(ZQE_INVALIDPARAM), tc->name);
  }
  CURSOR_OR_FAIL(cur);
  if (!descs) return Report(ZQE_INVALIDPARAM, "");
  for (size_t i = 0; i < t.fields.size(); i++) {
    ZqeFieldDesc d = t.fields[i].desc;
    if (c->translateMode == 0) d = PhysicalFieldDesc(t, i);  // untranslated: the driver's own field types
    std::memcpy(&descs[i], &d, sizeof d);
  }
  MarkFieldDescs(*c, descs);
  return Report(ZQE_OK, "");
}

// ---- Moves ---------------------------------------------------------------------------------

ZQEAPI ZqeSetToBegin(hZqeCur cur) {
  ANY_CURSOR(cur);
  if (c->text) return Report(TextMove(*c, 0), c->name);
  if (c->isList) {
    c->listPos = -1;
    return Report(ZQE_OK, "");
  }
  Park(*c);
  c->ClearAt();
  c->pos = Pos::Bof;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSetToEnd(hZqeCur cur) {
  ANY_CURSOR(cur);
  if (c->text) return Report(TextMove(*c, 1), c->name);
  if (c->isList) {
    c->listPos = long(c->list.size());
    return Report(ZQE_OK, "");
  }
  Park(*c);
  c->ClearAt();
  c->pos = Pos::Eof;
  return Report(ZQE_OK, "");
}

static ZqeResult ListMove(Cursor& c, long delta, BYTE* rec) {
  long n = long(c.list.size());
  long p = c.listPos + delta;
  if (p < 0) {
    c.listPos = -1;
    return ZQE_BOF;
  }
  if (p >= n) {
    c.listPos = n;
    return ZQE_EOF;
  }
  c.listPos = p;
  if (rec) std::memcpy(rec, c.list[size_t(p)].data(), c.listRecSize);
  return ZQE_OK;
}

// The sequence number of the record the cursor stands on in the state `now`: from the
// numbers its moves kept, else counted once (and then kept). 0 when it cannot be had.
static DWORD SequenceNumber(Cursor& c, const RecordsState& now) {
  const bool functions = HasFilterFunctions(c);
  Binder b;
  std::string where, condition, key;
  bool keyed = false;
  auto makeKey = [&] {
    if (keyed) return;
    where = RangeWhere(c, b);
    condition = ConditionKey(b, where);
    key = OrderKey(c, condition);
    keyed = true;
  };
  const auto* place = !functions && c.seq.valid && c.seq.state == now ? KeptPlace(c) : nullptr;
  if (place && !KeyHolds(c)) place = nullptr;
  if (place) {
    int64_t n = place->second;
    if (c.seq.fromEnd) {
      // The places are offsets from the last record: the count makes them numbers.
      makeKey();
      DWORD count = 0;
      if (CountRecords(c, b, where, condition, now, &count) == ZQE_OK) {
        for (auto& p : c.seq.places) p.second += count;
        c.seq.fromEnd = false;
        n += count;
      } else {
        n = 0;
      }
    }
    if (n > 0 && n <= int64_t(UINT32_MAX)) return DWORD(n);
  }
  // Counted: the records before this one in the cursor's order.
  Materialize(c);
  if (c.pos != Pos::On) return 0;
  Binder cb;
  if (c.at.empty()) {
    const std::string all = RangeWhere(c, cb);
    cb.sql = all.empty() ? std::string("SELECT count(*) FROM records") : "SELECT count(*) FROM records WHERE 1" + all;
  } else {
    cb.sql = "SELECT 0";
    for (const BeforeTerm& t : BeforeTerms(c, c.at)) {
      cb.sql += " + (SELECT count(*) FROM records WHERE 1" + RangeWhere(c, cb) + " AND " + t.sql + ")";
      cb.values.insert(cb.values.end(), t.values.begin(), t.values.end());
    }
  }
  int rc;
  DWORD n = 0;
  sqlite3_stmt* q = Prepare(c, c.table->stmts, cb, &rc);
  if (q && sqlite3_step(q) == SQLITE_ROW) n = DWORD(sqlite3_column_int64(q, 0) + 1);
  if (q) sqlite3_reset(q);
  if (n && !functions) {
    makeKey();
    auto& s = c.seq;
    s.valid = true;
    s.parks = c.parks;
    s.key = key;
    s.state = now;
    s.fromEnd = false;
    s.places.fill({0, 0});
    s.newest = 0;
    NotePlace(c, n);
  }
  return n;
}

// The physical number of the record the cursor stands on in the state `now`: its place among
// the stored records by row id (a dBASE record's number is its place in the file, deleted
// records counted). The row ids are read once while nobody writes, and not even that when
// they are 1 to the count.
static DWORD PhysicalNumber(Cursor& c, const RecordsState& now) {
  Table& t = *c.table;
  if (t.dbase) return DWORD(c.rowid);
  KeptNumbers& k = t.numbers;
  if (!(k.rowidsState == now)) {
    k.rowids.clear();
    k.rowids.shrink_to_fit();
    k.dense = false;
    k.rowidsState = RecordsState();
    int rc;
    if (!t.server) {
      // A table never deleted from has the row ids 1 to its count.
      DWORD count = 0;
      Binder b;
      sqlite3_stmt* q = t.stmts.Get(t.db, "SELECT min(rowid), max(rowid) FROM records", &rc);
      if (q && sqlite3_step(q) == SQLITE_ROW && CountRecords(c, b, "", "", now, &count) == ZQE_OK)
        k.dense = sqlite3_column_int64(q, 0) == 1 && sqlite3_column_int64(q, 1) == sqlite3_int64(count);
      if (q) sqlite3_reset(q);
    }
    if (!k.dense) {
      sqlite3_stmt* q = t.stmts.Get(t.db, "SELECT rowid FROM records ORDER BY rowid", &rc);
      if (!q) return 0;
      while ((rc = sqlite3_step(q)) == SQLITE_ROW) k.rowids.push_back(sqlite3_column_int64(q, 0));
      sqlite3_reset(q);
      if (rc != SQLITE_DONE) {
        k.rowids.clear();
        return 0;
      }
    }
    k.rowidsState = now;
  }
  if (k.dense) return DWORD(c.rowid);
  auto at = std::lower_bound(k.rowids.begin(), k.rowids.end(), c.rowid);
  if (at == k.rowids.end() || *at != c.rowid) return 0;
  return DWORD(at - k.rowids.begin() + 1);
}

// Fills the record properties (when asked for) after a move that answered r; the physical
// number only when `physical`.
static ZqeResult WithProps(Cursor& c, ZqeResult r, void* props, bool physical = true) {
  if (!props) return r;
  ZqeRecProps p;
  std::memset(&p, 0, sizeof p);
  if (r == ZQE_OK && c.pos == Pos::On) {
    const RecordsState now = StateOf(*c.table);
    p.seqNum = SequenceNumber(c, now);
    // In the order of the row ids over every record, a record's place is its physical number.
    bool everyRecord = c.index < 0 && !c.range.active && !c.showDeleted && !c.table->dbase;
    for (const Cursor::FilterUse& u : c.filters) everyRecord = everyRecord && !u.active;
    if (physical && c.pos == Pos::On) p.phyRecNum = everyRecord && p.seqNum ? p.seqNum : PhysicalNumber(c, now);
    if (c.table->dbase) p.deleted = DbaseRecordDeleted(*c.table, c.rowid) ? 1 : 0;
  }
  std::memcpy(props, &p, sizeof p);
  return r;
}

// Whether the row the walk of c stands on is the stored record of c's position as the file
// holds it now: the walk's read snapshot is not older than a log index header that no
// commit, by this connection or any other, has changed since.
static bool WalkReadIsNewest(Cursor& c) {
  if (!c.stream || !c.atInStream || c.pos != Pos::On || !c.streamStamp.known || c.streamRowWritten) return false;
  if (sqlite3_stmt_busy(c.stream) == 0 || sqlite3_column_int64(c.stream, 0) != c.rowid) return false;
  Table& t = *c.table;
  return WalStampHolds(t.keptWalk == &c ? t.keptIndex : WalIndexOf(t), c.streamStamp);
}

// Locks the record the cursor stands on, then reads it, so the record read is the one
// locked; a lock that cannot be had is answered and the cursor stays on the record.
static ZqeResult LockAndRead(Cursor* c, BYTE* rec, void* props) {
  ZqeResult lr = LockRecord(*c, c->rowid);
  if (lr)
    return ReportLock(lr, lr == ZQE_INVALIDHNDL ? std::string()
                                                : c->name);  // the cursor may be gone when it was closed while waiting
  if (!props && WalkReadIsNewest(*c)) {
    // Nothing was committed since the walk's read began: the row it stands on is the
    // record as stored now, so the walk goes on in the same read.
    if (rec) {
      uint64_t hash = 0;
      RowToBuffer(*c->table, c->stream, rec, CanWrite(*c) ? &hash : nullptr);
      NoteImage(*c, c->rowid, hash, rec);  // what the caller now holds of the record
    }
    return Report(ZQE_OK, c->name);
  }
  for (Cursor* o : c->table->cursors) Park(*o);              // no walk keeps an older snapshot of the file
  ZqeResult r = WithProps(*c, ReadCurrent(*c, rec), props);
  if (r) UnlockRecord(*c, c->rowid);
  return Report(r, c->name);
}

// A move that asks for a lock takes it on the record it reaches.
static ZqeResult MoveAndLock(Cursor* c, WORD lock, ZqeResult moved, BYTE* rec, void* props) {
  if (moved || lock == ZQE_RLOCK_NONE || c->pos != Pos::On) return Report(WithProps(*c, moved, props), c->name);
  return LockAndRead(c, rec, props);
}

ZQEAPI ZqeGetNextRecord(hZqeCur cur, WORD lock, BYTE* rec, void* props) {
  ANY_CURSOR(cur);
  if (c->text) return Report(TextMove(*c, 2), c->name);
  if (c->isList) return Report(ListMove(*c, 1, rec), "");
  if (lock > ZQE_RLOCK_PROBE) return Report(ZQE_INVALIDPARAM, c->name);
  return MoveAndLock(c, lock, Step(*c, true, rec), rec, props);
}

ZQEAPI ZqeGetPriorRecord(hZqeCur cur, WORD lock, BYTE* rec, void* props) {
  ANY_CURSOR(cur);
  if (c->isList) return Report(ListMove(*c, -1, rec), "");
  if (lock > ZQE_RLOCK_PROBE) return Report(ZQE_INVALIDPARAM, c->name);
  return MoveAndLock(c, lock, Step(*c, false, rec), rec, props);
}

ZQEAPI ZqeGetRecord(hZqeCur cur, WORD lock, BYTE* rec, void* props) {
  ANY_CURSOR(cur);
  if (c->isList) return Report(ListMove(*c, 0, rec), "");
  if (lock > ZQE_RLOCK_PROBE) return Report(ZQE_INVALIDPARAM, c->name);
  if (lock != ZQE_RLOCK_NONE && c->pos == Pos::On) return LockAndRead(c, rec, props);
  return Report(WithProps(*c, ReadCurrent(*c, rec), props), c->name);
}

ZQEAPI ZqeGetRelativeRecord(hZqeCur cur, LONG offset, WORD lock, BYTE* rec, void* props) {
  ANY_CURSOR(cur);
  if (c->isList) return Report(ListMove(*c, offset, rec), "");
  if (lock > ZQE_RLOCK_PROBE) return Report(ZQE_INVALIDPARAM, c->name);
  if (offset == 0) {
    if (lock != ZQE_RLOCK_NONE && c->pos == Pos::On) return LockAndRead(c, rec, props);
    return Report(WithProps(*c, ReadCurrent(*c, rec), props), c->name);
  }
  bool forward = offset > 0;
  int64_t n = forward ? int64_t(offset) : -int64_t(offset);
  ZqeResult r = ZQE_OK;
  for (int64_t i = 0; i < n && r == ZQE_OK; i++) r = Step(*c, forward, i + 1 == n ? rec : nullptr);
  return MoveAndLock(c, lock, r, rec, props);
}

ZQEAPI ZqeGetRecordCount(hZqeCur cur, DWORD* count) {
  ANY_CURSOR(cur);
  if (!count) return Report(ZQE_INVALIDPARAM, "");
  if (c->text) return Report(TextCount(*c, count), c->name);
  if (c->isList) {
    *count = DWORD(c->list.size());
    return Report(ZQE_OK, "");
  }
  Binder b;
  const std::string where = RangeWhere(*c, b);
  if (!HasFilterFunctions(*c)) {
    // Kept while nobody writes to the table; counted again after any process's write.
    const RecordsState now = StateOf(*c->table);
    return Report(CountRecords(*c, b, where, ConditionKey(b, where), now, count), c->name);
  }
  // The filter functions see every candidate record.
  b.sql = "SELECT " + SelectList(*c->table) + " FROM records WHERE 1" + where;
  int rc;
  Park(*c);  // the count's walk is the cursor's own
  sqlite3_stmt* q = Prepare(*c, c->stmts, b, &rc);
  if (!q) return Report(MapSqlite(rc), c->name);
  DWORD n = 0;
  while ((rc = sqlite3_step(q)) == SQLITE_ROW)
    if (PassesFilterFunctions(*c, q)) n++;
  sqlite3_reset(q);
  if (rc == SQLITE_DONE) *count = n;
  return Report(rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc), c->name);
}

// Sequence number n: the n-th record in the cursor's order and range.
ZQEAPI ZqeSetToSeqNo(hZqeCur cur, DWORD seqNo) {
  CURSOR_OR_FAIL(cur);
  if (seqNo == 0) return Report(ZQE_BOF, c->name);
  const RecordsState before = StateOf(t);
  Binder b;
  b.sql = "SELECT rowid FROM records WHERE 1";
  b.sql += RangeWhere(*c, b);
  b.sql += OrderBy(*c, true) + " LIMIT 1 OFFSET " + std::to_string(seqNo - 1);
  int rc;
  sqlite3_stmt* q = Prepare(*c, c->table->stmts, b, &rc);
  if (!q) return Report(MapSqlite(rc), c->name);
  rc = sqlite3_step(q);
  sqlite3_int64 rowid = rc == SQLITE_ROW ? sqlite3_column_int64(q, 0) : 0;
  sqlite3_reset(q);
  if (rc == SQLITE_DONE) {
    Park(*c);
    c->ClearAt();
    c->pos = Pos::Eof;
    return Report(ZQE_EOF, c->name);
  }
  if (rc != SQLITE_ROW) return Report(MapSqlite(rc), c->name);
  ZqeResult r = StandOn(*c, rowid, nullptr);
  if (r == ZQE_OK) StartNumbers(*c, before, false, seqNo);  // the number asked for is the record's
  return Report(r, c->name);
}

// Record number n: the n-th record in the order the records were stored; of a dBASE
// table, the record of that number in the file (one flagged deleted only for a cursor that
// shows those).
ZQEAPI ZqeSetToRecordNo(hZqeCur cur, DWORD recNo) {
  CURSOR_OR_FAIL(cur);
  if (recNo == 0) return Report(ZQE_BOF, c->name);
  int rc;
  sqlite3_stmt* q =
      t.dbase ? t.stmts.Get(t.db,
                            std::string("SELECT rowid FROM records WHERE rowid = ?1") +
                                (c->showDeleted ? kDbaseShowDeleted : ""),
                            &rc)
              : t.stmts.Get(t.db, "SELECT rowid FROM records ORDER BY rowid LIMIT 1 OFFSET ?1", &rc);
  if (!q) return Report(MapSqlite(rc), c->name);
  sqlite3_bind_int64(q, 1, t.dbase ? sqlite3_int64(recNo) : sqlite3_int64(recNo) - 1);
  rc = sqlite3_step(q);
  sqlite3_int64 rowid = rc == SQLITE_ROW ? sqlite3_column_int64(q, 0) : 0;
  sqlite3_reset(q);
  if (rc == SQLITE_DONE && t.dbase && recNo <= t.dbase->file.header().count) return Report(ZQE_NOTFOUND, c->name);
  if (rc == SQLITE_DONE) return Report(ZQE_EOF, c->name);
  if (rc != SQLITE_ROW) return Report(MapSqlite(rc), c->name);
  bool passes;
  ZqeResult r = RowPassesFilters(*c, rowid, &passes);
  if (r) return Report(r, c->name);
  if (!passes) return Report(ZQE_NOTFOUND, c->name);
  return Report(StandOn(*c, rowid, nullptr), c->name);
}

// ---- Bookmarks -----------------------------------------------------------------------------

ZQEAPI ZqeGetBookMark(hZqeCur cur, BYTE* bookmark) {
  CURSOR_OR_FAIL(cur);
  if (!bookmark) return Report(ZQE_INVALIDPARAM, "");
  if (c->pos != Pos::On)
    return Report(c->pos == Pos::Bof ? ZQE_BOF : c->pos == Pos::Eof ? ZQE_EOF : ZQE_NOCURRREC, c->name);
  DWORD tag = PathTag(t.path);
  sqlite3_int64 rowid = c->rowid;
  std::memset(bookmark, 0, kBookmarkSize);
  std::memcpy(bookmark, &kBookmarkMagic, 4);
  std::memcpy(bookmark + 4, &tag, 4);
  std::memcpy(bookmark + 8, &rowid, 8);
  return Report(ZQE_OK, "");
}

static bool BookmarkRow(const Table& t, const BYTE* bm, sqlite3_int64* rowid) {
  if (!bm) return false;
  DWORD magic, tag;
  std::memcpy(&magic, bm, 4);
  std::memcpy(&tag, bm + 4, 4);
  std::memcpy(rowid, bm + 8, 8);
  return magic == kBookmarkMagic && tag == PathTag(t.path) && *rowid > 0;
}

ZQEAPI ZqeSetToBookMark(hZqeCur cur, const BYTE* bookmark) {
  CURSOR_OR_FAIL(cur);
  sqlite3_int64 rowid;
  if (!BookmarkRow(t, bookmark, &rowid)) return Report(ZQE_DIFFBOOKMARK, c->name);
  bool passes;
  ZqeResult r = RowPassesFilters(*c, rowid, &passes);
  if (r) return Report(r, c->name);
  if (!passes) return Report(ZQE_NOTFOUND, c->name);  // the record is not one of the filtered cursor's
  return Report(StandOn(*c, rowid, nullptr), c->name);
}

ZQEAPI ZqeCompareBookMarks(hZqeCur cur, const BYTE* first, const BYTE* second, SHORT* result) {
  CURSOR_OR_FAIL(cur);
  if (!result) return Report(ZQE_INVALIDPARAM, "");
  sqlite3_int64 a, b;
  if (!BookmarkRow(t, first, &a) || !BookmarkRow(t, second, &b)) return Report(ZQE_DIFFBOOKMARK, c->name);
  if (a == b) {
    *result = 0;
    return Report(ZQE_OK, "");
  }
  std::vector<sqlite3_value*> va, vb;
  ZqeResult r = ValuesOfRow(*c, a, va);
  if (!r) r = ValuesOfRow(*c, b, vb);
  int cmp = 0;
  for (size_t k = 0; !r && k < va.size() && cmp == 0; k++) cmp = CompareValues(*c, k, va[k], vb[k]);
  FreeValues(va);
  FreeValues(vb);
  if (r) return Report(r, c->name);
  *result = SHORT(cmp > 0 ? 1 : -1);
  return Report(ZQE_OK, "");
}

// ---- Indexes -------------------------------------------------------------------------------

static void FillIndexDesc(const Table& t, const Index& ix, ZqeIndexDesc& d) {
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, ix.name.c_str(), sizeof d.name - 1);
  std::strncpy(d.tagName, ix.tag.c_str(), sizeof d.tagName - 1);
  d.indexId = ix.id;
  d.primary = ix.primary;
  d.unique = ix.unique;
  d.descending = ix.descending;
  d.maintained = ix.maintained;
  d.caseInsensitive = ix.caseInsensitive;
  d.keyFieldCount = WORD(ix.fields.size());
  d.keyLen = KeySize(t, &ix);
  if (!ix.keyExpr.empty()) {
    d.expIdx = 1;
    std::strncpy(d.keyExp, ix.keyExpr.c_str(), sizeof d.keyExp - 1);
  }
  for (size_t k = 0; k < ix.fields.size() && k < 16; k++) {
    d.keyFields[k] = WORD(ix.fields[k] + 1);
    d.descFields[k] = ix.desc[k] ? 1 : 0;
  }
}

ZQEAPI ZqeOpenIndex(hZqeCur cur, const char* indexName, WORD indexId) {
  CURSOR_OR_FAIL(cur);
  // A dBASE index file beside the table joins its indexes, kept up to date from now on.
  if (t.dbase)
    if (ZqeResult r = OpenDbaseIndexFile(t, indexName)) return Report(r, indexName);
  if (FindIndex(t, indexName, nullptr, indexId) == -2) return Report(ZQE_INDEXNOTFOUND, indexName ? indexName : "");
  return Report(ZQE_OK, "");  // every index of a native table is kept open
}

ZQEAPI ZqeGetIndexSeqNo(hZqeCur cur, const char* indexName, const char* tagName, WORD indexId, WORD* seqNo) {
  CURSOR_OR_FAIL(cur);
  if (!seqNo) return Report(ZQE_INVALIDPARAM, "");
  int x = FindIndex(t, indexName, tagName, indexId);
  if (x < 0) return Report(ZQE_INDEXNOTFOUND, indexName ? indexName : "");
  *seqNo = WORD(x + 1);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeGetIndexDesc(hZqeCur cur, WORD number, ZqeIndexDesc* desc) {
  CURSOR_OR_FAIL(cur);
  if (!desc) return Report(ZQE_INVALIDPARAM, "");
  int x = number == 0 ? c->index : int(number) - 1;
  if (x < 0 || x >= int(t.indexes.size())) return Report(ZQE_INDEXNOTFOUND, c->name);
  ZqeIndexDesc d;
  FillIndexDesc(t, t.indexes[size_t(x)], d);
  std::memcpy(desc, &d, sizeof d);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeSwitchToIndex(hZqeCur cur, const char* indexName, const char* tagName, WORD indexId, WORD stayOnRecord) {
  CURSOR_OR_FAIL(cur);
  if (t.dbase)
    if (ZqeResult r = OpenDbaseIndexFile(t, indexName)) return Report(r, indexName);
  int x = FindIndex(t, indexName, tagName, indexId);
  if (x == -2) return Report(ZQE_INDEXNOTFOUND, indexName ? indexName : "");
  if (ZqeResult u = UnwalkableIndex(t, x)) return Report(u, indexName ? indexName : "");
  // A dBASE index file that no longer matches the records (another program wrote the table and
  // left it) is not switched to: the caller regenerates it first.
  if (t.dbase && x >= 0 && !t.indexes[size_t(x)].maintained)
    return Report(ZQE_INDEXNOTMAINT, indexName ? indexName : "");
  bool stay = stayOnRecord && c->pos == Pos::On;
  sqlite3_int64 rowid = c->rowid;
  Park(*c);
  c->stmts.Clear();
  c->range.Clear();
  c->index = x;
  c->ClearAt();
  c->pos = Pos::Bof;
  if (stay) return Report(StandOn(*c, rowid, nullptr), c->name);
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeOpenIndexList(hZqeDb dbh, const char* tableName, const char*, hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  *list = 0;
  NEED_DATABASE(dbh);
  const char* ctx = tableName ? tableName : "";
  std::shared_ptr<Table> t;
  ZqeResult r = ShareNamedTable(*db, tableName, true, t);
  if (r) return Report(r, ctx);
  std::vector<std::vector<BYTE>> recs;
  for (auto& ix : t->indexes) {
    ZqeIndexDesc d;
    FillIndexDesc(*t, ix, d);
    recs.emplace_back(sizeof d);
    std::memcpy(recs.back().data(), &d, sizeof d);
  }
  return Report(MakeListCursor(sizeof(ZqeIndexDesc), std::move(recs), list), ctx);
}

ZQEAPI ZqeOpenFieldList(hZqeDb dbh, const char* tableName, const char* driverType, WORD physical, hZqeCur* list) {
  LOCKED_STATE;
  NEED_STARTED;
  if (!list) return Report(ZQE_INVALIDPARAM, "");
  *list = 0;
  NEED_DATABASE(dbh);
  const char* ctx = tableName ? tableName : "";
  if (IsTextDriver(driverType)) return Report(ZQE_NOTSUPPORTED, ctx);  // a text file's fields are its map's
  // A dBASE table's name without extension is its .DBF file.
  const bool dbase = driverType && strcasecmp(driverType, "DBASE") == 0;
  const std::string name = dbase ? DbaseTableName(tableName) : std::string(ctx);
  std::string path;
  if (!TablePath(*db, name.c_str(), path)) return Report(TablePathError(name.c_str()), ctx);
  if (!FileExists(path)) return Report(ZQE_NOSUCHTABLE, ctx);
  std::shared_ptr<Table> t;
  if (ZqeResult r = ShareTable(path, true, t)) return Report(r, ctx);
  std::vector<std::vector<BYTE>> recs;
  for (size_t i = 0; i < t->fields.size(); i++) {
    const ZqeFieldDesc d = physical ? PhysicalFieldDesc(*t, i) : t->fields[i].desc;
    recs.emplace_back(sizeof d);
    std::memcpy(recs.back().data(), &d, sizeof d);
  }
  return Report(MakeListCursor(sizeof(ZqeFieldDesc), std::move(recs), list), ctx);
}

// ---- Ranges and keys ----------------------------------------------------------------------

ZQEAPI ZqeSetRange(hZqeCur cur, WORD keyItself, WORD lowFields, WORD lowLen, const BYTE* low, WORD lowIncl,
                   WORD highFields, WORD highLen, const BYTE* high, WORD highIncl) {
  CURSOR_OR_FAIL(cur);
  Park(*c);
  c->range.Clear();
  c->ClearAt();
  c->pos = Pos::Bof;
  if (!low && !high) return Report(ZQE_OK, "");
  if (c->index < 0) return Report(ZQE_INDEXNOTFOUND, c->name);  // a range needs an index
  size_t lowPart = 0, highPart = 0;
  if (low && !SoughtValues(*c, keyItself, lowFields, lowLen, low, c->range.low, &lowPart)) {
    c->range.Clear();
    return Report(ZQE_INVALIDPARAM, c->name);
  }
  if (high && !SoughtValues(*c, keyItself, highFields, highLen, high, c->range.high, &highPart)) {
    c->range.Clear();
    return Report(ZQE_INVALIDPARAM, c->name);
  }
  c->range.lowPartial = lowPart;
  c->range.highPartial = highPart;
  c->range.lowIncl = lowIncl != 0;
  c->range.highIncl = highIncl != 0;
  c->range.active = true;  // the low and the high value, whichever way the index orders its fields
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeExtractKey(hZqeCur cur, const BYTE* rec, BYTE* key) {
  CURSOR_OR_FAIL(cur);
  const Index* ix = ActiveIndex(*c);
  if (!ix) return Report(ZQE_INDEXNOTFOUND, c->name);
  if (!key) return Report(ZQE_INVALIDPARAM, "");
  std::vector<BYTE> buf;
  if (!rec) {
    buf.resize(t.recBufSize);
    ZqeResult r = ReadCurrent(*c, buf.data());
    if (r) return Report(r, c->name);
    rec = buf.data();
  }
  size_t off = 0;
  for (int f : ix->fields) {
    const ZqeFieldDesc& d = t.fields[size_t(f)].desc;
    std::memcpy(key + off, rec + d.offset, d.length);
    off += d.length;
  }
  for (int f : ix->fields) key[off++] = rec[t.fields[size_t(f)].desc.nullOffset] ? 1 : 0;
  return Report(ZQE_OK, "");
}

ZQEAPI ZqeCompareKeys(hZqeCur cur, const BYTE* key1, const BYTE* key2, WORD fields, WORD len, SHORT* result) {
  CURSOR_OR_FAIL(cur);
  if (!result || !key1 || !key2) return Report(ZQE_INVALIDPARAM, "");
  const Index* ix = ActiveIndex(*c);
  if (!ix) return Report(ZQE_INDEXNOTFOUND, c->name);
  std::vector<sqlite3_value*> a, b;
  size_t part = 0;
  if (!SoughtValues(*c, 1, fields, len, key1, a, &part) || !SoughtValues(*c, 1, fields, len, key2, b, &part)) {
    FreeValues(a);
    FreeValues(b);
    return Report(ZQE_INVALIDPARAM, c->name);
  }
  int cmp = 0;
  if (KeyedByColumn(*c)) cmp = CompareValues(*c, 0, a[0], b[0]);  // the keys' leading bytes, as sought
  for (size_t k = 0; !KeyedByColumn(*c) && k < a.size() && cmp == 0; k++) {
    const ZqeFieldDesc& d = t.fields[size_t(ix->fields[k])].desc;
    if (len && k + 1 == a.size() && d.type == ZQE_FLD_ALPHA && !IsNull(a[k]) && !IsNull(b[k])) {
      // the first 'len' characters of the last field
      std::vector<BYTE> r1(t.recBufSize), r2(t.recBufSize);
      std::vector<BYTE> k1, k2;
      KeyToRecord(t, *ix, key1, r1);
      KeyToRecord(t, *ix, key2, r2);
      r1[d.offset + std::min<size_t>(len, d.length - 1)] = 0;
      r2[d.offset + std::min<size_t>(len, d.length - 1)] = 0;
      sqlite3_value* p1 = FieldValue(t, size_t(ix->fields[k]), r1.data());
      sqlite3_value* p2 = FieldValue(t, size_t(ix->fields[k]), r2.data());
      cmp = CompareValues(*c, k, p1, p2);
      sqlite3_value_free(p1);
      sqlite3_value_free(p2);
    } else {
      cmp = CompareValues(*c, k, a[k], b[k]);
    }
  }
  FreeValues(a);
  FreeValues(b);
  *result = SHORT(cmp);
  return Report(ZQE_OK, "");
}

// Stands on the first record whose key is at least the one given, in the cursor's range;
// ZQE_OK when its first 'fields' values equal the key's, else ZQE_NOTFOUND with the
// cursor just before that record (or at the end).
ZQEAPI ZqeGetRecordForKey(hZqeCur cur, WORD directKey, WORD fields, WORD len, const BYTE* key, BYTE* rec) {
  CURSOR_OR_FAIL(cur);
  if (!key) return Report(ZQE_INVALIDPARAM, "");
  if (c->index < 0) return Report(ZQE_INDEXNOTFOUND, c->name);
  std::vector<sqlite3_value*> vals;
  size_t part = 0;
  if (!SoughtValues(*c, directKey, fields, len, key, vals, &part)) return Report(ZQE_INVALIDPARAM, c->name);
  Park(*c);
  Binder b;
  b.sql = "SELECT " + SelectList(t) + ", (";
  for (size_t j = 0; j < vals.size(); j++)
    b.sql += (j ? " AND " : "") + Equal(b, KeyExpr(*c, j, j + 1 == vals.size() ? part : 0), vals[j]);
  b.sql += ") FROM records WHERE 1";
  b.sql += RangeWhere(*c, b);
  // A plain bound on the first field, for one search of the index: the bound below alone
  // is a union of searches, each sorted.
  const Index* ix = ActiveIndex(*c);
  if (!OrderDescending(ix, 0) && !IsNull(vals[0])) {
    // A key column's value is cut to its leading bytes already.
    bool partial =
        !KeyedByColumn(*c) && vals.size() == 1 && part && t.fields[size_t(ix->fields[0])].desc.type == ZQE_FLD_ALPHA;
    std::string value = partial ? "substr(?, 1, " + std::to_string(part) + ")" : "?";
    b.values.push_back(vals[0]);
    b.sql += " AND " + OrderExpr(t, ix, 0) + " >= " + OrderValue(t, ix, 0, value);
  }
  b.sql += " AND " + KeyBound(*c, b, vals, part, true, true);
  b.sql += OrderBy(*c, true) + " LIMIT 1";
  int rc;
  sqlite3_stmt* q = Prepare(*c, c->stmts, b, &rc);
  if (!q) {
    FreeValues(vals);
    return Report(MapSqlite(rc), c->name);
  }
  rc = sqlite3_step(q);
  ZqeResult r = ZQE_OK;
  if (rc == SQLITE_ROW) {
    bool equal = sqlite3_column_int(q, int(t.fields.size()) + 1) != 0;
    TakeRow(*c, q, equal ? rec : nullptr, false);
    if (!equal) {
      c->pos = Pos::Crack;
      c->crackBefore = true;
      r = ZQE_NOTFOUND;
    }
  } else if (rc == SQLITE_DONE) {
    c->ClearAt();
    c->pos = Pos::Eof;
    r = ZQE_NOTFOUND;
  } else {
    r = MapSqlite(rc);
  }
  sqlite3_reset(q);
  FreeValues(vals);
  return Report(r, c->name);
}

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

ZQEAPI ZqeGetField(hZqeCur cur, WORD field, const BYTE* rec, void* dest, WORD* blank) {
  CURSOR_OR_FAIL(cur);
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
