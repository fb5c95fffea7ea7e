// Cursors: opening tables, properties, moves in the order of the active index, sequence
// numbers and clones (bookmarks, indexes, ranges and keys in cursor_keys.cpp; the records
// they read and write in cursor_records.cpp).
//
// A cursor's position is the order values of its record (the index fields, then the row
// id). A walk is one SQL statement that delivers the records after (or before) the
// position in order; it runs as long as the cursor keeps moving the same way. The
// records after a position P are those that share P's first L values and follow it on
// value L+1, for L from the deepest level up, so each level is one index-driven query.
#define _FILE_OFFSET_BITS 64  // folders and files with 64-bit inode numbers and sizes
#include "cursor_state.h"

namespace zqe {

using namespace cw;

namespace cw {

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
                     bool inclusive, bool byValue) {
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

// Whether two values are the same value (type and bytes).
bool SameValue(sqlite3_value* a, sqlite3_value* b) {
  const int type = sqlite3_value_type(a);
  if (type != sqlite3_value_type(b)) return false;
  switch (type) {
    case SQLITE_NULL: return true;
    case SQLITE_INTEGER: return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT: {
      const double x = sqlite3_value_double(a), y = sqlite3_value_double(b);
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: {
      const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(a)) : sqlite3_value_blob(a);
      const void* q = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(b)) : sqlite3_value_blob(b);
      const int n = sqlite3_value_bytes(a);
      return n == sqlite3_value_bytes(b) && (n == 0 || std::memcmp(p, q, size_t(n)) == 0);
    }
  }
}

// A range of one whole value on the index's first field, both ends included: its records are
// those whose first field is that value.
bool EqualityRange(const Cursor& c) {
  const Range& r = c.range;
  return r.active && r.low.size() == 1 && r.high.size() == 1 && !r.lowPartial && !r.highPartial && r.lowIncl &&
         r.highIncl && !IsNull(r.low[0]) && SameValue(r.low[0], r.high[0]);
}

// The range's conditions, with a plain bound on the first field for the index to use.
// The low and high keys are the ends by value on each field, whichever way the index
// orders it (blank the lowest value).
static std::string MakeRangeWhere(Cursor& c, Binder& b) {
  if (!c.range.active) return FilterWhere(c, b.values) + (c.showDeleted ? kDbaseShowDeleted : "") + KeyColumnWhere(c);
  std::string w;
  if (EqualityRange(c)) {
    b.values.push_back(c.range.low[0]);
    Col e = OrderCol(c, 0);
    w = " AND " + e.e + " = " + e.p;
  } else if (!c.range.low.empty()) {
    if (!IsNull(c.range.low[0])) {
      b.values.push_back(c.range.low[0]);
      Col e = OrderCol(c, 0);
      w += " AND " + e.e + " >= " + e.p;
    }
    // One whole value, its end included: the plain bound says it all (a blank one, nothing).
    if (c.range.low.size() != 1 || c.range.lowPartial || !c.range.lowIncl)
      w += " AND " + KeyBound(c, b, c.range.low, c.range.lowPartial, true, c.range.lowIncl, true);
  }
  if (!c.range.high.empty() && !EqualityRange(c)) {
    bool partialFirst = c.range.high.size() == 1 && c.range.highPartial;
    // Blank keys sort first: "<=" would leave them out, so the plain bound needs a low end
    // that leaves them out itself.
    bool lowSkipsBlanks = !c.range.low.empty() && !IsNull(c.range.low[0]);
    const bool plain = !IsNull(c.range.high[0]) && !partialFirst && lowSkipsBlanks;
    if (plain) {
      b.values.push_back(c.range.high[0]);
      Col e = OrderCol(c, 0);
      w += " AND " + e.e + " <= " + e.p;
    }
    if (!plain || c.range.high.size() != 1 || c.range.highPartial || !c.range.highIncl)
      w += " AND " + KeyBound(c, b, c.range.high, c.range.highPartial, false, c.range.highIncl, true);
  }
  return w + FilterWhere(c, b.values) + (c.showDeleted ? kDbaseShowDeleted : "") + KeyColumnWhere(c);
}

// Whether the conditions the cursor kept are those it has now.
static bool ConditionsHold(const Cursor& c) {
  const auto& k = c.conditions;
  if (!k.valid || k.table != c.table.get() || k.shape != c.table->shape || k.range != c.range.version ||
      k.index != c.index || k.showDeleted != c.showDeleted || k.filters.size() != c.filters.size())
    return false;
  for (size_t i = 0; i < k.filters.size(); i++)
    if (k.filters[i].filter != c.filters[i].filter || k.filters[i].active != c.filters[i].active) return false;
  return true;
}

// The conditions are made into text once and kept: every walk, count and seek of the cursor
// asks for them, and they change only when the range, the filters or the index do.
const std::string& RangeWhere(Cursor& c, Binder& b) {
  auto& k = c.conditions;
  if (!ConditionsHold(c)) {
    Binder made;
    std::string where = MakeRangeWhere(c, made);
    k.where = std::move(where);
    k.values = std::move(made.values);
    k.table = c.table.get();
    k.shape = c.table->shape;
    k.range = c.range.version;
    k.index = c.index;
    k.showDeleted = c.showDeleted;
    k.filters = c.filters;
    k.keyed = false;
    k.walkHead.clear();
    k.walkOrder[0].clear();
    k.walkOrder[1].clear();
    k.valid = true;
  }
  b.values.insert(b.values.end(), k.values.begin(), k.values.end());
  return k.where;
}

// Kept numbers taken from another cursor: their key is to be checked against this one's.
constexpr uint64_t kKeyUnchecked = ~uint64_t(0);

// The records' state now, as the table's connection sees it.
// look: whether a dBASE file is looked at for another program's writes (else its version is
// the one its last look saw).
RecordsState StateOf(Table& t, bool look = true) {
  RecordsState s;
  if (t.dbase) {
    // A dBASE file's version: the times its time or size showed another program's write.
    s.known = !look || t.dbase->file.Look() == ZQE_OK;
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

// The key of the cursor's order over its conditions as they are now.
const std::string& KeptOrderKey(Cursor& c) {
  Binder b;
  const std::string where = RangeWhere(c, b);
  auto& k = c.conditions;
  if (!k.keyed) {
    k.orderKey = OrderKey(c, ConditionKey(b, where));
    k.keyed = true;
  }
  return k.orderKey;
}

// The count of the records of a condition (b holds its values, `where` its text, `key` both)
// in the state `now`: kept from an earlier count while nobody wrote since, else counted.
ZqeResult CountRecords(Cursor& c, Binder& b, const std::string& where, const std::string& key,
                       const RecordsState& now, DWORD* out) {
  // The server counts a whole table of its own, in one statement, as SQLite counts a file's.
  if (c.table->server && where.empty()) return CountServerRecords(*c.table, out);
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

// The bit of a row id in the ring's mask.
uint64_t PlaceBit(sqlite3_int64 rowid) { return uint64_t(1) << ((uint64_t(rowid) * 0x9E3779B97F4A7C15ull) >> 58); }

// Empties the ring of places.
void ClearPlaces(Cursor& c) {
  c.seq.places.fill({0, 0});
  c.seq.newest = 0;
  c.seq.mask = 0;
}

// The place a move reached, kept with its offset from the known place.
void NotePlace(Cursor& c, int64_t offset) {
  auto& s = c.seq;
  s.newest = (s.newest + 1) % s.places.size();
  s.places[s.newest] = {c.rowid, offset};
  if (s.newest == 0) {
    // Once round the ring: the bits of the places overwritten go.
    s.mask = 0;
    for (const auto& p : s.places)
      if (p.first) s.mask |= PlaceBit(p.first);
  } else {
    s.mask |= PlaceBit(c.rowid);
  }
}

// The kept offset of the record the cursor stands on, if a move since the known place
// reached it.
const std::pair<sqlite3_int64, int64_t>* KeptPlace(const Cursor& c) {
  if (!c.seq.valid || c.pos != Pos::On || c.rowid == 0 || !(c.seq.mask & PlaceBit(c.rowid))) return nullptr;
  // The newest first: back to the ring's start, then from its end.
  const auto& places = c.seq.places;
  for (size_t i = c.seq.newest + 1; i-- > 0;)
    if (places[i].first == c.rowid) return &places[i];
  for (size_t i = places.size(); i-- > c.seq.newest + 1;)
    if (places[i].first == c.rowid) return &places[i];
  return nullptr;
}

// Whether the cursor's order and conditions are still those its kept numbers are of; checked
// again only after the walk was given up, which every change of them does first, or when the
// numbers came from another cursor (kKeyUnchecked).
bool KeyHolds(Cursor& c) {
  if (c.seq.parks == c.parks) return true;
  if (c.seq.key != KeptOrderKey(c)) return false;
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
  s.key = KeptOrderKey(c);
  s.state = before;
  s.fromEnd = fromEnd;
  ClearPlaces(c);
  s.parks = c.parks;
  NotePlace(c, number);
}

}  // namespace cw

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

namespace cw {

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
  {
    const std::string where = RangeWhere(c, b);
    auto& k = c.conditions;
    if (k.walkHead.empty()) k.walkHead = "SELECT " + SelectList(*c.table) + " FROM records WHERE 1" + where;
    b.sql = k.walkHead;
  }
  if (c.streamLevel >= 0) {
    const Index* ix = ActiveIndex(c);
    size_t L = size_t(c.streamLevel);
    // The first field's value is the range's own when the range holds one value only.
    const size_t pinned = L > 0 && EqualityRange(c) && SameValue(c.origin[0], c.range.low[0]) ? 1 : 0;
    for (size_t j = pinned; j < L; j++) b.sql += " AND " + Equal(b, OrderCol(c, j), c.origin[j]);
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
  std::string& order = c.conditions.walkOrder[c.streamForward ? 1 : 0];
  if (order.empty()) order = OrderBy(c, c.streamForward);
  b.sql += order;
  c.stream = Prepare(c, c.stmts, b, rc);
  // The walk's read begins at its first step, so the log index read now is as new as the
  // snapshot it reads, or older; not known when another statement's read is under way.
  c.streamStamp = c.stream && sqlite3_txn_state(c.table->db, "main") == SQLITE_TXN_NONE ? ReadWalStamp(*c.table)
                                                                                        : WalStamp();
  return c.stream != nullptr;
}

}  // namespace cw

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

namespace cw {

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

}  // namespace cw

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

namespace cw {

// The value of field i of a record buffer as SQLite holds it (owned by the caller).
sqlite3_value* FieldValue(Table& t, size_t i, const BYTE* rec) {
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
int CompareValues(Cursor& c, size_t k, sqlite3_value* a, sqlite3_value* b) {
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

}  // namespace cw

}  // namespace zqe

using namespace zqe;


namespace zqe::cw {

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


DWORD PathTag(const std::string& p) {
  DWORD h = 2166136261u;
  for (unsigned char ch : p) h = (h ^ ch) * 16777619u;
  return h;
}

}  // namespace zqe::cw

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

ZqeResult ListMove(Cursor& c, long delta, BYTE* rec) {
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
    ClearPlaces(c);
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
ZqeResult WithProps(Cursor& c, ZqeResult r, void* props, bool physical) {
  if (!props) return r;
  ZqeRecProps p;
  std::memset(&p, 0, sizeof p);
  if (r == ZQE_OK && c.pos == Pos::On) {
    // A record a walk's read gave is numbered in the file as that read found it (its start
    // looked at the file); another program's later write shows in the next read.
    const bool walked = c.table->dbase && c.atInStream && c.stream && sqlite3_stmt_busy(c.stream);
    const RecordsState now = StateOf(*c.table, !walked);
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
bool WalkReadIsNewest(Cursor& c) {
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

