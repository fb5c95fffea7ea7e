// dBASE tables walked and searched in the order of an index: the records' keys kept in
// memory in the order SQLite gives the index's columns, so a cursor's walk or seek through
// an index reads the records it needs instead of sorting the whole file.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core.h"
#include "dbase.h"
#include "langdrv.h"
#include "vtabrecords.h"

namespace zqe {

namespace {

std::string Trimmed(const BYTE* p, size_t n) {
  size_t b = 0;
  while (b < n && p[b] == ' ') b++;
  while (n > b && (p[n - 1] == ' ' || p[n - 1] == 0)) n--;
  return std::string(reinterpret_cast<const char*>(p + b), n - b);
}

// The text of a character field as UTF-8; false when it is blank.
bool FieldText(const DbaseTable& dt, const dbf::FieldDef& fd, const BYTE* p, std::string& out) {
  size_t n = fd.length;
  while (n && (p[n - 1] == ' ' || p[n - 1] == 0)) n--;
  if (!n) return false;
  out = ToUtf8(*dt.owner, reinterpret_cast<const char*>(p), n);
  return true;
}

// Key bytes: a class byte (NULL, number, bytes) and the value, so that byte order is
// SQLite's order of the values; bytes are escaped (0 as 0 FF) and end in 0 0.
constexpr char kNullClass = 0x01, kNumberClass = 0x02, kBytesClass = 0x04;

void PutNumber(std::string& out, double v) {
  if (v == 0) v = 0;  // -0 and 0 are one value
  uint64_t u;
  std::memcpy(&u, &v, 8);
  u = (u >> 63) ? ~u : u | (uint64_t(1) << 63);
  out += kNumberClass;
  for (int i = 7; i >= 0; i--) out += char(BYTE(u >> (8 * i)));
}

void PutBytes(std::string& out, const char* p, size_t n) {
  out += kBytesClass;
  for (size_t i = 0; i < n; i++) {
    out += p[i];
    if (p[i] == 0) out += char(0xFF);
  }
  out += char(0);
  out += char(0);
}

void PutCell(std::string& out, const DbaseCell& c, bool invert) {
  size_t start = out.size();
  switch (c.kind) {
    case SQLITE_INTEGER: PutNumber(out, double(c.i)); break;
    case SQLITE_FLOAT: PutNumber(out, c.d); break;
    case SQLITE_BLOB: PutBytes(out, c.bytes.data(), c.bytes.size()); break;
    default: out += kNullClass; break;
  }
  if (invert)
    for (size_t i = start; i < out.size(); i++) out[i] = char(~BYTE(out[i]));
}

// A bound value in key bytes; false for a value this order cannot place (text).
bool PutValue(std::string& out, sqlite3_value* v, bool invert) {
  DbaseCell c;
  c.kind = v ? sqlite3_value_type(v) : SQLITE_NULL;
  switch (c.kind) {
    case SQLITE_INTEGER: c.i = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: c.d = sqlite3_value_double(v); break;
    case SQLITE_BLOB: {
      const char* b = static_cast<const char*>(sqlite3_value_blob(v));
      c.bytes.assign(b ? b : "", size_t(sqlite3_value_bytes(v)));
      break;
    }
    case SQLITE_NULL: break;
    default: return false;
  }
  PutCell(out, c, invert);
  return true;
}

void PutRecordNumber(std::string& out, DWORD n) {
  for (int i = 3; i >= 0; i--) out += char(BYTE(n >> (8 * i)));
}

// The smallest key after every key that starts with p ("" when there is none).
std::string After(std::string p) {
  while (!p.empty() && BYTE(p.back()) == 0xFF) p.pop_back();
  if (!p.empty()) p.back() = char(BYTE(p.back()) + 1);
  return p;
}

// Deleted records keep their keys (a cursor may show them); the walk leaves them out.
bool RecordKey(const DbaseTable& dt, const DbaseOrder& o, DWORD n, const BYTE* rec, std::string& out) {
  out.clear();
  if (!rec) return false;
  DbaseCell c;
  for (int col : o.cols) {
    if (!DbaseCellOf(dt, rec, col, c)) return false;
    PutCell(out, c, o.descending);
  }
  PutRecordNumber(out, n);
  return true;
}

void Build(DbaseTable& dt, DbaseOrder& o) {
  o.keys.clear();
  const dbf::Header& h = dt.file.header();
  std::vector<BYTE> rec(h.recordLength);
  std::string k;
  std::vector<std::string> all;
  all.reserve(h.count);
  for (DWORD n = 1; n <= h.count; n++) {
    if (!dt.file.Read(n, rec.data())) break;
    if (RecordKey(dt, o, n, rec.data(), k)) all.push_back(k);
  }
  std::sort(all.begin(), all.end());
  for (auto& s : all) o.keys.emplace_hint(o.keys.end(), std::move(s));
  o.built = true;
  o.version++;
}

std::string Signature(const std::vector<int>& cols, bool desc) {
  std::string s;
  for (int c : cols) s += std::to_string(c) + ",";
  return s + (desc ? "d" : "a");
}

// The columns of an index whose order is its fields' (text fields by their sort keys).
bool IndexColumns(const DbaseTable& dt, const DbaseIndex& x, std::vector<int>& cols) {
  cols.clear();
  const dbf::Header& h = dt.file.header();
  if (!x.key.fieldTuple || !x.tag.filter.empty()) {
    // A computed key or a FOR condition: the order of the index's key column.
    if (x.frozen || !x.key.root || x.id < 1 || x.id > kDbaseKeyColumns) return false;
    cols.push_back(int(h.fields.size() + dt.sortCols.size()) + x.id);
    return true;
  }
  if (x.key.fields.empty()) return false;
  for (int f : x.key.fields) {
    if (size_t(f) >= h.fields.size()) return false;
    char type = h.fields[size_t(f)].type;
    if (type == 'C') {
      auto it = std::find(dt.sortCols.begin(), dt.sortCols.end(), std::make_pair(f, x.key.upper));
      if (it == dt.sortCols.end()) return false;
      cols.push_back(int(h.fields.size() + size_t(it - dt.sortCols.begin())));
    } else if (type == 'N' || type == 'F' || type == 'D' || type == 'L') {
      cols.push_back(f);
    } else {
      return false;
    }
  }
  return true;
}

// The key column of index 'id': the key as the index file orders it, NULL outside its
// FOR condition (and for an index with no such id).
bool KeyCell(const DbaseTable& dt, const BYTE* rec, WORD id, DbaseCell& out) {
  if (id < 1 || id > kDbaseKeyColumns) return false;
  const dbf::Header& h = dt.file.header();
  for (const DbaseIndex& x : dt.indexes) {
    if (x.id != id) continue;
    if (x.frozen || !x.key.root) return true;
    if (x.filter.root && !dbf::EvalCondition(x.filter, h, rec)) return true;
    dbf::KeyValue k = dbf::EvalKey(x.key, h, rec);
    if (x.key.type == 'C') {
      out.kind = SQLITE_BLOB;
      out.bytes = std::move(k.text);
    } else {
      out.kind = SQLITE_FLOAT;
      out.d = k.number;
    }
    return true;
  }
  return true;
}

constexpr unsigned char kOps[] = {SQLITE_INDEX_CONSTRAINT_EQ,     SQLITE_INDEX_CONSTRAINT_IS,
                                  SQLITE_INDEX_CONSTRAINT_ISNULL, SQLITE_INDEX_CONSTRAINT_ISNOTNULL,
                                  SQLITE_INDEX_CONSTRAINT_GT,     SQLITE_INDEX_CONSTRAINT_GE,
                                  SQLITE_INDEX_CONSTRAINT_LT,     SQLITE_INDEX_CONSTRAINT_LE};
constexpr char kOpLetters[] = "eenNgGlL";

int OpIndex(unsigned char op) {
  for (size_t i = 0; i < sizeof kOps; i++)
    if (kOps[i] == op) return int(i);
  return -1;
}

}  // namespace

bool DbaseCellOf(const DbaseTable& dt, const BYTE* rec, int col, DbaseCell& out) {
  const dbf::Header& h = dt.file.header();
  out.kind = SQLITE_NULL;
  out.bytes.clear();
  if (col < 0) return false;
  if (size_t(col) >= h.fields.size()) {
    size_t k = size_t(col) - h.fields.size();
    if (k > dt.sortCols.size()) return KeyCell(dt, rec, WORD(k - dt.sortCols.size()), out);
    if (k == dt.sortCols.size()) return false;
    const dbf::FieldDef& fd = h.fields[size_t(dt.sortCols[k].first)];
    std::string text;
    if (FieldText(dt, fd, rec + fd.offset, text)) {
      out.kind = SQLITE_BLOB;
      out.bytes = DriverSortKey(dt.owner->ld, text.data(), text.size(), dt.sortCols[k].second);
    }
    return true;
  }
  const dbf::FieldDef& fd = h.fields[size_t(col)];
  const Field& f = dt.owner->fields[size_t(col)];
  const BYTE* p = rec + fd.offset;
  switch (fd.type) {
    case 'C':
      if (FieldText(dt, fd, p, out.bytes)) out.kind = SQLITE_TEXT;
      return true;
    case 'N':
    case 'F': {
      std::string s = Trimmed(p, fd.length);
      if (s.empty() || s[0] == '*') return true;
      char* e = nullptr;
      double v = std::strtod(s.c_str(), &e);
      if (e == s.c_str() || !std::isfinite(v)) return true;
      if (f.desc.type == ZQE_FLD_SHORT || f.desc.type == ZQE_FLD_LONG) {
        out.kind = SQLITE_INTEGER;
        out.i = std::llround(v);
      } else {
        out.kind = SQLITE_FLOAT;
        out.d = v;
      }
      return true;
    }
    case 'D': {
      LONG day = 0;
      if (DateOfText(p, &day)) {
        out.kind = SQLITE_INTEGER;
        out.i = day;
      }
      return true;
    }
    case 'L': {
      char ch = char(p[0]);
      if (ch && std::strchr("TtYyFfNn", ch)) {
        out.kind = SQLITE_INTEGER;
        out.i = std::strchr("TtYy", ch) ? 1 : 0;
      }
      return true;
    }
    default: return false;  // memo kinds
  }
}

std::string DbaseColumns(const DbaseTable& dt) {
  std::string s = RecordsColumns(*dt.owner);
  s.pop_back();
  for (auto& k : dt.sortCols) s += ", " + Quote(SortKeyColumnName(k.first, k.second)) + " BLOB HIDDEN";
  s += ", zqe_deleted INTEGER HIDDEN";
  for (WORD id = 1; id <= kDbaseKeyColumns; id++) s += ", " + DbaseKeyColumn(id) + " HIDDEN";
  return s + ")";
}

std::string DbaseKeyColumn(WORD id) { return "zqe_key" + std::to_string(id); }

namespace {

// A cell as an SQLite value (owned by the caller).
sqlite3_value* CellValue(Table& t, const DbaseCell& c) {
  int rc;
  sqlite3_stmt* q = t.stmts.Get(t.db, "SELECT ?1", &rc);
  if (!q) return nullptr;
  if (c.kind == SQLITE_BLOB)
    sqlite3_bind_blob(q, 1, c.bytes.data(), int(c.bytes.size()), SQLITE_TRANSIENT);
  else if (c.kind == SQLITE_FLOAT)
    sqlite3_bind_double(q, 1, c.d);
  else
    sqlite3_bind_null(q, 1);
  sqlite3_value* v = nullptr;
  if (sqlite3_step(q) == SQLITE_ROW) v = sqlite3_value_dup(sqlite3_column_value(q, 0));
  sqlite3_reset(q);
  sqlite3_clear_bindings(q);
  return v;
}

}  // namespace

sqlite3_value* DbaseKeyValue(Table& t, WORD id, long long rowid) {
  DbaseTable& dt = *t.dbase;
  const dbf::Header& h = dt.file.header();
  std::vector<BYTE> rec(h.recordLength);
  DbaseCell c;
  // A record that cannot be read has a NULL key.
  if (rowid >= 1 && rowid <= (long long)h.count && dt.file.Read(DWORD(rowid), rec.data()))
    KeyCell(dt, rec.data(), id, c);
  return CellValue(t, c);
}

sqlite3_value* DbaseSoughtKey(Table& t, WORD id, const std::vector<int>& fields,
                              const std::vector<sqlite3_value*>& values, size_t chars, size_t* prefix) {
  DbaseTable& dt = *t.dbase;
  const dbf::Header& h = dt.file.header();
  const DbaseIndex* x = nullptr;
  for (const DbaseIndex& o : dt.indexes)
    if (o.id == id) x = &o;
  if (!x || !x->key.root || fields.size() < values.size()) return nullptr;
  std::vector<BYTE> rec(h.recordLength, ' ');
  std::vector<int> given(fields.begin(), fields.begin() + long(values.size()));
  for (size_t k = 0; k < values.size(); k++) {
    if (size_t(given[k]) >= h.fields.size()) return nullptr;
    if (!std::strchr("CNFDL", h.fields[size_t(given[k])].type)) continue;  // memo kinds make no key
    if (DbasePutField(dt, rec.data(), given[k], values[k])) return nullptr;
  }
  const size_t whole = x->key.type == 'C' ? size_t(x->key.length) : 8;
  const size_t part = dbf::KeyPrefix(x->key, h, rec.data(), given, chars);
  if (!part) return nullptr;
  *prefix = part < whole ? part : 0;
  dbf::KeyValue k = dbf::EvalKey(x->key, h, rec.data());
  DbaseCell c;
  if (x->key.type == 'C') {
    c.kind = SQLITE_BLOB;
    c.bytes = k.text.substr(0, part);
  } else {
    c.kind = SQLITE_FLOAT;
    c.d = k.number;
  }
  return CellValue(t, c);
}

namespace {

const DbaseIndex* IndexOfId(const DbaseTable& dt, WORD id) {
  for (const DbaseIndex& o : dt.indexes)
    if (o.id == id) return &o;
  return nullptr;
}

constexpr long kJulianOfDayOne = 1721425;  // a date key's number for the engine's day 0

}  // namespace

sqlite3_value* DbaseGivenKey(Table& t, WORD id, const BYTE* key, size_t chars, size_t* prefix, size_t* used) {
  *prefix = 0;
  *used = 0;
  const DbaseIndex* x = t.dbase ? IndexOfId(*t.dbase, id) : nullptr;
  if (!x || !x->key.root || !key) return nullptr;
  DbaseCell c;
  if (x->key.type == 'C') {
    const size_t whole = size_t(x->key.length);
    size_t n = 0;
    if (chars)
      n = std::min(chars, whole);
    else
      while (n < whole && key[n]) n++;
    *used = n;
    c.kind = SQLITE_BLOB;
    c.bytes.assign(reinterpret_cast<const char*>(key), n);
    if (chars && n < whole)
      *prefix = n;
    else
      c.bytes.resize(whole, ' ');
  } else {
    double v;
    std::memcpy(&v, key, sizeof v);
    *used = sizeof v;
    if (!std::isfinite(v)) return nullptr;
    c.kind = SQLITE_FLOAT;
    c.d = x->key.type == 'D' ? v + double(kJulianOfDayOne) : v;
  }
  return CellValue(t, c);
}

WORD DbaseKeyType(const Table& t, WORD id) {
  const DbaseIndex* x = t.dbase ? IndexOfId(*t.dbase, id) : nullptr;
  if (!x || !x->key.root) return 0;
  return x->key.type == 'C' ? WORD(ZQE_FLD_ALPHA) : x->key.type == 'D' ? WORD(ZQE_FLD_DATE) : WORD(ZQE_FLD_NUMBER);
}

void SetDbaseSortColumns(Table& t) {
  DbaseTable& dt = *t.dbase;
  dt.sortCols.clear();
  t.sortKeys.clear();
  const dbf::Header& h = dt.file.header();
  for (size_t i = 0; i < h.fields.size(); i++)
    if (h.fields[i].type == 'C' && t.fields[i].desc.type == ZQE_FLD_ALPHA)
      for (bool blind : {false, true}) {
        dt.sortCols.push_back({int(i), blind});
        t.sortKeys.insert({int(i), blind});
      }
}

void DbaseOrdersFollow(DbaseTable& dt, DWORD n, const BYTE* before, const BYTE* after) {
  std::string k;
  for (auto& [sig, o] : dt.orders) {
    if (!o.built) continue;
    if (before && RecordKey(dt, o, n, before, k)) o.keys.erase(k);
    if (after && RecordKey(dt, o, n, after, k)) o.keys.insert(k);
    o.version++;
  }
}

void DropDbaseOrders(DbaseTable& dt) {
  for (auto& [sig, o] : dt.orders) {
    o.keys.clear();
    o.built = false;
    o.version++;
  }
}

void PlanDbaseOrder(DbaseTable& dt, sqlite3_index_info* info) {
  const double rows = std::max<double>(1, dt.file.header().count);
  double best = info->estimatedCost;
  if (info->nOrderBy > 0 && !info->orderByConsumed) best += rows * std::log2(rows + 1);
  std::vector<int> cols;
  for (const DbaseIndex& x : dt.indexes) {
    if (!IndexColumns(dt, x, cols)) continue;
    const size_t nc = cols.size();
    bool desc = x.tag.descending;
    // The order asked for: the index's columns and the record number, all one way or all
    // the other, or a beginning of them.
    bool ordered = info->nOrderBy > 0, reverse = false;
    for (int i = 0; ordered && i < info->nOrderBy; i++) {
      const auto& ob = info->aOrderBy[i];
      bool wantDesc = size_t(i) < nc ? desc : false;
      if (i == 0) reverse = (ob.desc != 0) != wantDesc;
      if (size_t(i) > nc || (size_t(i) < nc ? ob.iColumn != cols[size_t(i)] : ob.iColumn != -1) ||
          ((ob.desc != 0) != (wantDesc != reverse)))
        ordered = false;
    }
    // Equal values on the leading columns, then bounds on the next (the record number
    // after the last column).
    std::vector<std::pair<int, int>> used;  // (constraint, op letter index), in argv order
    std::string items;
    size_t k = 0;
    for (; k < nc; k++) {
      int found = -1;
      for (int i = 0; i < info->nConstraint && found < 0; i++) {
        const auto& c = info->aConstraint[i];
        int op = OpIndex(c.op);
        if (c.usable && c.iColumn == cols[k] && op >= 0 && op <= 2) found = i;
      }
      if (found < 0) break;
      used.push_back({found, OpIndex(info->aConstraint[found].op)});
    }
    bool low = false, high = false;
    int column = k < nc ? cols[k] : -1;
    for (int i = 0; i < info->nConstraint; i++) {
      const auto& c = info->aConstraint[i];
      int op = OpIndex(c.op);
      if (!c.usable || c.iColumn != column || op < 3 || (column == -1 && op == 3)) continue;
      bool isLow = op == 3 || op == 4 || op == 5;
      if (isLow ? low : high) continue;
      (isLow ? low : high) = true;
      used.push_back({i, op});
    }
    if (!ordered && used.empty()) continue;
    double est = rows;
    for (size_t j = 0; j < k; j++) est /= 10;
    if (x.tag.unique && k == nc) est = 1;
    if (low) est /= 3;
    if (high) est /= 3;
    est = std::max(1.0, est);
    double cost = est * 2.5 + std::log2(rows + 1);
    // Without the order asked for, SQLite sorts what the walk gives.
    double total = cost + (info->nOrderBy > 0 && !ordered ? est * std::log2(est + 1) : 0);
    if (total >= best) continue;
    best = total;
    std::string plan = Signature(cols, desc) + "|" + (reverse ? "r" : "f") + "|";
    int argv = 0;
    for (int i = 0; i < info->nConstraint; i++) info->aConstraintUsage[i] = {0, 0};
    for (auto& [ci, op] : used) {
      size_t pos = 0;
      while (pos < nc && cols[pos] != info->aConstraint[ci].iColumn) pos++;
      plan += kOpLetters[op] + std::to_string(pos) + ";";
      if (op != 2 && op != 3) info->aConstraintUsage[ci].argvIndex = ++argv;
    }
    if (info->needToFreeIdxStr) sqlite3_free(info->idxStr);
    info->idxStr = sqlite3_mprintf("%s", plan.c_str());
    info->needToFreeIdxStr = 1;
    info->idxNum = 2;
    info->orderByConsumed = ordered ? 1 : 0;
    info->estimatedCost = cost;
    info->estimatedRows = sqlite3_int64(est);
    info->idxFlags = 0;  // a unique tag leaves records of equal keys in the table
  }
}

bool DbaseWalk::Start(DbaseTable& dt, const char* plan, int argc, sqlite3_value** argv) {
  done = true;
  at.clear();
  if (!plan) return false;
  std::string p = plan;
  size_t bar1 = p.find('|'), bar2 = bar1 == std::string::npos ? bar1 : p.find('|', bar1 + 1);
  if (bar2 == std::string::npos) return false;
  std::string sig = p.substr(0, bar1);
  reverse = p[bar1 + 1] == 'r';
  DbaseOrder& o = dt.orders[sig];
  if (o.cols.empty()) {
    // The columns from the signature: numbers, then the direction.
    size_t i = 0;
    while (i < sig.size() && sig[i] >= '0' && sig[i] <= '9') {
      o.cols.push_back(std::atoi(sig.c_str() + i));
      i = sig.find(',', i) + 1;
    }
    o.descending = i < sig.size() && sig[i] == 'd';
    if (o.cols.empty()) return false;
  }
  if (dt.ordersGeneration != dt.file.generation()) {
    DropDbaseOrders(dt);
    dt.ordersGeneration = dt.file.generation();
  }
  if (!o.built) Build(dt, o);
  order = &o;
  // The bounds: the leading equal values, then the low and high ends on the next column.
  std::string prefix;
  std::string low, high;  // low inclusive, high exclusive, relative to nothing ("" open)
  bool noRows = false;
  int arg = 0;
  size_t i = bar2 + 1;
  const size_t nc = o.cols.size();
  while (i < p.size()) {
    char op = p[i];
    size_t semi = p.find(';', i);
    if (semi == std::string::npos) return false;
    size_t pos = size_t(std::atoi(p.c_str() + i + 1));
    i = semi + 1;
    sqlite3_value* v = nullptr;
    if (op != 'n' && op != 'N') {
      if (arg >= argc) return false;
      v = argv[arg++];
    }
    if (op == 'e' || op == 'n') {
      // A value this order cannot place (text) ends the bounds: the walk takes every key
      // of the values before it, and SQLite checks the rest.
      std::string more;
      if (op == 'e' && !PutValue(more, v, o.descending)) break;
      if (op == 'n') PutCell(more, DbaseCell{}, o.descending);
      prefix += more;
      continue;
    }
    // A bound on column pos (the record number when pos is past the columns), as a
    // beginning of keys: values at or after it (from), or past every key it begins (past).
    std::string b = prefix;
    bool isLow = op == 'N' || op == 'g' || op == 'G';
    bool inclusive = op == 'G' || op == 'L';
    bool invert = pos < nc && o.descending;
    if (op == 'N') {
      b += invert ? char(~BYTE(kNullClass)) : char(kNumberClass);
      // Not NULL: after the NULL class ascending, before it descending.
      if (invert) {
        if (high.empty() || b < high) high = b;
      } else if (b > low) {
        low = b;
      }
      continue;
    }
    if (pos >= nc) {
      if (sqlite3_value_type(v) != SQLITE_INTEGER && sqlite3_value_type(v) != SQLITE_FLOAT) continue;
      double d = sqlite3_value_double(v);
      // Record numbers r with r > d start at floor(d) + 1, those with r >= d at ceil(d).
      double first = isLow ? (inclusive ? std::ceil(d) : std::floor(d) + 1) : (inclusive ? std::floor(d) + 1 : std::ceil(d));
      if (first < 0) first = 0;
      if (first > 4294967295.0) {
        if (isLow) noRows = true;
        continue;
      }
      PutRecordNumber(b, DWORD(first));
      if (isLow) {
        if (b > low) low = b;
      } else if (high.empty() || b < high) {
        high = b;
      }
      continue;
    }
    if (!PutValue(b, v, invert)) continue;
    // Ascending: "> v" starts past v's keys, ">= v" at them; "< v" ends before them, "<= v"
    // past them. Descending columns turn each about.
    bool lowEnd = isLow != invert;
    bool past = lowEnd ? !inclusive : inclusive;
    std::string edge = past ? After(b) : b;
    if (past && edge.empty()) {
      if (lowEnd) noRows = true;
      continue;
    }
    if (lowEnd) {
      if (edge > low) low = edge;
    } else if (high.empty() || edge < high) {
      high = edge;
    }
  }
  if (!prefix.empty()) {
    if (prefix > low) low = prefix;
    std::string end = After(prefix);
    if (!end.empty() && (high.empty() || end < high)) high = end;
  }
  lo = low;
  hi = high;
  if (noRows || (!hi.empty() && lo >= hi)) return true;  // done: nothing in the bounds
  done = false;
  version = o.version;
  it = o.keys.end();
  return true;
}

DWORD DbaseWalk::Next() {
  if (done || !order) return 0;
  auto& keys = order->keys;
  if (at.empty() || version != order->version) {
    // First step, or the keys changed under the walk: placed again after its key.
    if (at.empty())
      it = reverse ? (hi.empty() ? keys.end() : keys.lower_bound(hi)) : keys.lower_bound(lo);
    else
      it = reverse ? keys.lower_bound(at) : keys.upper_bound(at);
    version = order->version;
    if (reverse) {
      if (it == keys.begin()) return done = true, 0;
      --it;
    }
  } else if (reverse) {
    if (it == keys.begin()) return done = true, 0;
    --it;
  } else {
    ++it;
  }
  if (it == keys.end() || (reverse ? *it < lo : (!hi.empty() && *it >= hi))) return done = true, 0;
  at = *it;
  const BYTE* e = reinterpret_cast<const BYTE*>(at.data() + at.size() - 4);
  return DWORD(e[0]) << 24 | DWORD(e[1]) << 16 | DWORD(e[2]) << 8 | DWORD(e[3]);
}

}  // namespace zqe
