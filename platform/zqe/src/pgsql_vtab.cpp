// The server driver's virtual table: the table "records" a cursor reads and writes a server
// table through, in keyed pages, with every value a bound parameter.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "pgsql_server.h"
#include "vtabrecords.h"

namespace zqe {

using namespace pg;

namespace {

struct VTab {
  sqlite3_vtab base{};
  PgTable* owner = nullptr;
  sqlite3* conn = nullptr;  // the connection the table is declared on
  // A dry run (a statement's changing text): the rows it would write are kept here, and
  // nothing reaches the server.
  std::vector<std::vector<sqlite3_value*>>* sink = nullptr;
  bool statement = false;  // a table of a statement (not a cursor's)
  sqlite3_int64 nextNew = 0;  // the row ids a dry run gives the rows it would insert
  // The table counts in its connection's xactDepth: SQLite also commits and rolls back a table
  // declared inside a transaction, whose xBegin it never called.
  bool counted = false;
};

// A condition of a walk sent to the server: `lhs op $n` with the value as a parameter
// (none for IS NULL and IS NOT NULL).
struct PgCond {
  int col = -1;  // the field
  std::string lhs, op, cast;
  bool hasValue = true;
  std::string value;
};

// The page of rows a walk holds: one at a time, counted while it is held.
struct HeldPage {
  std::unique_ptr<Res> res;
  int rows = 0;
  HeldPage() = default;
  HeldPage(const HeldPage&) = delete;
  HeldPage& operator=(const HeldPage&) = delete;
  ~HeldPage() { reset(); }
  void reset() {
    res.reset();
    gRowsHeld -= rows;
    rows = 0;
  }
  HeldPage& operator=(std::unique_ptr<Res> r) {
    reset();
    res = std::move(r);
    rows = res && res->status() == PGRES_TUPLES_OK ? PQntuples(res->r) : 0;
    long long now = gRowsHeld += rows, most = gRowsHeldMost;
    while (now > most && !gRowsHeldMost.compare_exchange_weak(most, now)) {
    }
    return *this;
  }
  Res* operator->() const { return res.get(); }
  Res& operator*() const { return *res; }
  explicit operator bool() const { return res != nullptr; }
};

struct VCursor {
  sqlite3_vtab_cursor base{};
  PgTable* pt = nullptr;
  HeldPage page;
  int row = 0;
  bool byRowid = false;   // one row by its identity
  bool more = false;      // the server has rows after this page
  // The walk's order: fields (-1 the identity, always last) and whether each goes down.
  std::vector<std::pair<int, bool>> order;
  // The order's keys of the page's last row, as parameters: the next page starts after it.
  std::vector<std::string> last;
  std::string low, high;  // bounds of the identity given by the statement ("" none)
  bool lowIncl = true, highIncl = true;
  std::vector<PgCond> conds;  // conditions on fields the server checks
};

int Fail(sqlite3_vtab* v, int rc, const std::string& what) { return VtabFail(v, rc, what); }

int FailServer(sqlite3_vtab* v, PgServer& s, const Res& r) {
  s.failed = true;
  ZqeResult code = CodeOf(s, r);
  int rc = code == ZQE_KEYVIOL || code == ZQE_REQUIRED ? SQLITE_CONSTRAINT
           : code == ZQE_LOCKED                         ? SQLITE_BUSY
           : code == ZQE_INVALIDPARAM                   ? SQLITE_MISMATCH
           : code == ZQE_READONLYFIELD                  ? SQLITE_READONLY
           : code == ZQE_OPENFAILED                     ? SQLITE_IOERR
                                                        : SQLITE_ERROR;
  PendingMessage() = s.host + ": " + ServerMessage(s, r);
  return Fail(v, rc, PendingMessage());
}

// The virtual table's columns: a 64-bit integer's holds integers, so that a key given as the
// decimal's text compares with it as the number it spells, and walks order by the number.
std::string ServerRecordsColumns(const PgTable& pt) {
  std::vector<bool> integers;
  for (const PgColumn& c : pt.cols) integers.push_back(c.int8);
  return RecordsColumns(*pt.owner, integers);
}

int xConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** err) {
  auto* pt = static_cast<PgTable*>(aux);
  int rc = DeclareRecords<VTab>(db, ServerRecordsColumns(*pt), pt, out, err);
  if (rc == SQLITE_OK) reinterpret_cast<VTab*>(*out)->conn = db;
  // A write the server refuses for a constraint has changed nothing (it ran in a savepoint of
  // its own), so an INSERT OR IGNORE may pass over it as over a row of a file's table.
  if (rc == SQLITE_OK) sqlite3_vtab_config(db, SQLITE_VTAB_CONSTRAINT_SUPPORT, 1);
  return rc;
}
int xDisconnect(sqlite3_vtab* v) { return DropRecords<VTab>(v); }

// Whether a field's value as the virtual table gives it compares on the server as SQLite
// compares it: numbers as numbers; texts byte by byte (SQLite's BINARY against the
// server's "C"). 'n' a number, 't' a text, 0 neither (SQLite alone checks it).

// idxStr: for each value given, "<field>:<op>;" (field -1 the identity). Conditions on
// the identity are the walk's bounds and SQLite leaves them to it; conditions on fields
// are checked by the server and again by SQLite, so a condition the server cannot take
// as SQLite means it (a value of another type) is simply not sent. Walks go in the order
// of the identity.
int xBestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
  if (PlanOneRow(info)) return SQLITE_OK;
  PgTable& pt = *reinterpret_cast<VTab*>(v)->owner;
  const bool local = reinterpret_cast<VTab*>(v)->statement && pt.server->localQueries;
  std::string plan;
  int arg = 0, bounds = 0;
  bool equal = false;
  for (int i = 0; i < info->nConstraint; i++) {
    const auto& c = info->aConstraint[i];
    if (!c.usable) continue;
    char k = c.op == SQLITE_INDEX_CONSTRAINT_GT        ? '>'
             : c.op == SQLITE_INDEX_CONSTRAINT_GE      ? 'g'
             : c.op == SQLITE_INDEX_CONSTRAINT_LT      ? '<'
             : c.op == SQLITE_INDEX_CONSTRAINT_LE      ? 'l'
             : c.op == SQLITE_INDEX_CONSTRAINT_EQ      ? '='
             : c.op == SQLITE_INDEX_CONSTRAINT_IS      ? 'i'
             : c.op == SQLITE_INDEX_CONSTRAINT_ISNULL  ? 'n'
             : c.op == SQLITE_INDEX_CONSTRAINT_ISNOTNULL ? 'N'
                                                       : 0;
    if (!k || local) continue;
    if (c.iColumn == -1) {
      if (k == '=' || k == 'i' || k == 'n' || k == 'N' || bounds >= 2) continue;
      bounds++;
      info->aConstraintUsage[i].omit = 1;
    } else {
      if (c.iColumn < 0 || size_t(c.iColumn) >= pt.cols.size() || plan.size() > 2000) continue;
      char kind = CompareKind(pt.owner->fields[size_t(c.iColumn)], pt.cols[size_t(c.iColumn)]);
      if (!kind) continue;
      const char* coll = sqlite3_vtab_collation(info, i);
      if (kind == 't' && k != 'n' && k != 'N' && (!coll || sqlite3_stricmp(coll, "BINARY") != 0)) continue;
      if (k == '=') equal = true;
    }
    info->aConstraintUsage[i].argvIndex = ++arg;
    plan += std::to_string(c.iColumn) + ":" + k + ";";
  }
  // An order on fields the server compares as SQLite does goes to the server, which walks
  // it (on its index of the same keys, where it has one); the identity ends it.
  std::string order;
  for (int i = 0; i < info->nOrderBy && !local; i++) {
    int col = info->aOrderBy[i].iColumn;
    if (col >= 0 && (size_t(col) >= pt.cols.size() || !CompareKind(pt.owner->fields[size_t(col)], pt.cols[size_t(col)]) ||
                     i >= 16)) {
      order.clear();
      break;
    }
    order += std::to_string(col) + (info->aOrderBy[i].desc ? "d," : "a,");
    if (col < 0 || i + 1 == info->nOrderBy) {
      info->orderByConsumed = 1;
      break;
    }
  }
  info->idxNum = plan.empty() && order.empty() ? 0 : 2;
  if (info->idxNum) {
    info->idxStr = sqlite3_mprintf("%s|%s", order.c_str(), plan.c_str());
    info->needToFreeIdxStr = 1;
  }
  info->estimatedRows = equal ? 10 : plan.empty() ? 100000 : 10000;
  info->estimatedCost = double(info->estimatedRows) * 4;
  return SQLITE_OK;
}

int xOpen(sqlite3_vtab* v, sqlite3_vtab_cursor** out) {
  auto* c = new VCursor;
  c->pt = reinterpret_cast<VTab*>(v)->owner;
  *out = &c->base;
  return SQLITE_OK;
}
int xClose(sqlite3_vtab_cursor* c) {
  delete reinterpret_cast<VCursor*>(c);
  return SQLITE_OK;
}

// The keys of order term k (a field's presence and value, or the identity) as the walk
// compares them.
void OrderKeys(const PgTable& pt, int col, std::vector<std::string>& out) {
  if (col < 0) {
    out.push_back(pt.rowidExpr);
    return;
  }
  const Field& f = pt.owner->fields[size_t(col)];
  out.push_back(KeyPresent(f, pt.cols[size_t(col)]));
  out.push_back(KeyOf(f, pt.cols[size_t(col)]));
}

// "The row's keys come after the values in the walk": terms going one way compared as one
// row (which the server's index answers), one group after another.
std::string AfterKeys(const std::vector<std::string>& keys, const std::vector<bool>& down,
                      const std::vector<std::string>& params) {
  struct Group {
    std::string l, r;
    bool down;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < keys.size(); i++) {
    if (groups.empty() || groups.back().down != down[i]) groups.push_back({"", "", down[i]});
    Group& g = groups.back();
    g.l += (g.l.empty() ? "" : ", ") + keys[i];
    g.r += (g.r.empty() ? "" : ", ") + params[i];
  }
  auto cmp = [](const Group& g, const char* op) { return "ROW(" + g.l + ") " + op + " ROW(" + g.r + ")"; };
  if (groups.size() == 1) return cmp(groups[0], groups[0].down ? "<" : ">");
  // The first group bounds the walk, the rest go on from there.
  std::string w = cmp(groups[0], groups[0].down ? "<=" : ">=") + " AND (";
  for (size_t g = 0; g < groups.size(); g++) {
    w += g ? " OR (" : "(";
    for (size_t e = 0; e < g; e++) w += cmp(groups[e], "=") + " AND ";
    w += cmp(groups[g], groups[g].down ? "<" : ">") + ")";
  }
  return w + ")";
}

// Reads the next page of the walk, after the last row read (the first page when `first`).
int ReadPage(VCursor* c, bool first) {
  PgTable& pt = *c->pt;
  PgServer& s = *pt.server;
  std::string sql = "SELECT " + pt.select + " FROM " + pt.qualified + " WHERE true";
  std::vector<std::string> args;
  auto param = [&](const std::string& v, const std::string& cast) {
    args.push_back(v);
    return "$" + std::to_string(args.size()) + cast;
  };
  if (!c->low.empty()) sql += " AND " + pt.rowidExpr + (c->lowIncl ? " >= " : " > ") + param(c->low, "::int8");
  if (!c->high.empty()) sql += " AND " + pt.rowidExpr + (c->highIncl ? " <= " : " < ") + param(c->high, "::int8");
  for (const PgCond& k : c->conds) {
    sql += " AND " + k.lhs + " " + k.op;
    if (k.hasValue) sql += " " + param(k.value, k.cast);
    // A condition on a field of the order is also one on its keys, which the index answers.
    if (k.col < 0 || std::none_of(c->order.begin(), c->order.end(), [&](auto& o) { return o.first == k.col; }))
      continue;
    const Field& f = pt.owner->fields[size_t(k.col)];
    std::string present = KeyPresent(f, pt.cols[size_t(k.col)]), key = KeyOf(f, pt.cols[size_t(k.col)]);
    if (!k.hasValue) {
      sql += " AND " + std::string(k.op == "IS NULL" ? "NOT " : "") + present;
    } else {
      std::string v = param(k.value, k.cast);
      sql += " AND ROW(" + present + ", " + key + ") " + k.op + " ROW(true, " + v + ")";
      if (k.op[0] == '<') sql += " AND " + present;
    }
  }
  std::vector<std::string> keys;
  std::vector<bool> down;
  for (auto& o : c->order) {
    OrderKeys(pt, o.first, keys);
    down.resize(keys.size(), o.second);
  }
  if (!first && c->last.size() == keys.size()) {
    std::vector<std::string> params;
    size_t i = 0;
    for (auto& o : c->order) {
      if (o.first < 0) {
        params.push_back(param(c->last[i++], "::int8"));
      } else {
        params.push_back(param(c->last[i++], "::bool"));
        params.push_back(param(c->last[i++], KeyCast(pt.owner->fields[size_t(o.first)], pt.cols[size_t(o.first)])));
      }
    }
    sql += " AND " + AfterKeys(keys, down, params);
  }
  sql += " ORDER BY ";
  for (size_t i = 0; i < keys.size(); i++) sql += (i ? ", " : "") + keys[i] + (down[i] ? " DESC" : "");
  sql += " LIMIT " + std::to_string(kPageRows);
  std::vector<const char*> vals;
  for (auto& a : args) vals.push_back(a.c_str());
  c->page.reset();  // the page read is let go before the next comes
  c->page = std::make_unique<Res>(Run(s, sql, vals));
  c->row = 0;
  CountRowsRead(c->page->status() == PGRES_TUPLES_OK ? PQntuples(c->page->r) : 0);
  if (c->page->status() != PGRES_TUPLES_OK) {
    int rc = FailServer(c->base.pVtab, s, *c->page);
    c->page.reset();
    return rc;
  }
  int n = PQntuples(c->page->r);
  c->more = n == kPageRows;
  c->last.clear();
  if (n) {
    PGresult* r = c->page->r;
    for (auto& o : c->order) {
      if (o.first < 0) {
        c->last.push_back(PQgetvalue(r, n - 1, 0));
        continue;
      }
      bool blank = PQgetisnull(r, n - 1, o.first + 1);
      c->last.push_back(blank ? "false" : "true");
      c->last.push_back(blank ? BlankKey(pt.owner->fields[size_t(o.first)], pt.cols[size_t(o.first)])
                              : PQgetvalue(r, n - 1, o.first + 1));
    }
  }
  return SQLITE_OK;
}

// A value that is a 64-bit integer exactly: an integer, a whole double within the range, or
// the text of one as an integer writes it.
bool WholeValue(sqlite3_value* v, sqlite3_int64& n) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: n = sqlite3_value_int64(v); return true;
    case SQLITE_FLOAT: {
      double d = sqlite3_value_double(v);
      // -2^63 is exact as a double; 2^63 is past the range.
      if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != std::trunc(d)) return false;
      n = sqlite3_int64(d);
      return true;
    }
    case SQLITE_TEXT: {
      const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
      if (!t || !*t) return false;
      errno = 0;
      char* end = nullptr;
      n = std::strtoll(t, &end, 10);
      return !errno && end && !*end && std::to_string(n) == t;
    }
    default: return false;
  }
}

// A condition on field `col` as the server checks it; false when the value is not one the
// server compares as SQLite does.
bool FieldCondition(const PgTable& pt, int col, char k, sqlite3_value* v, PgCond& out) {
  const PgColumn& c = pt.cols[size_t(col)];
  char kind = CompareKind(pt.owner->fields[size_t(col)], c);
  out.col = col;
  if (k == 'i') k = sqlite3_value_type(v) == SQLITE_NULL ? 'n' : '=';  // "IS": equal, or blank
  if (k == 'n' || k == 'N') {
    out.lhs = c.readExpr;
    out.op = k == 'n' ? "IS NULL" : "IS NOT NULL";
    out.hasValue = false;
    return true;
  }
  static const std::map<char, const char*> ops = {{'>', ">"}, {'g', ">="}, {'<', "<"}, {'l', "<="}, {'=', "="}};
  out.op = ops.at(k);
  int type = sqlite3_value_type(v);
  if (kind == 'n' && c.int8) {
    // The server compares a 64-bit integer with a double as a double, SQLite exactly: only a
    // whole number goes, as an integer (a text too, which SQLite reads as the integer it
    // spells).
    sqlite3_int64 n = 0;
    if (!WholeValue(v, n)) return false;
    out.value = std::to_string(n);
    out.cast = "::int8";
    out.lhs = c.readExpr;
    return true;
  }
  if (kind == 'n') {
    if (type == SQLITE_INTEGER) {
      out.value = std::to_string(sqlite3_value_int64(v));
      out.cast = "::int8";
    } else if (type == SQLITE_FLOAT && std::isfinite(sqlite3_value_double(v))) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", sqlite3_value_double(v));
      out.value = buf;
      out.cast = "::float8";
    } else {
      return false;
    }
    out.lhs = c.readExpr;
    return true;
  }
  if (type != SQLITE_TEXT) return false;
  const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
  int n = sqlite3_value_bytes(v);
  // A text the server cannot hold (a NUL in it) or that is not UTF-8 stays with SQLite.
  if (!t || int(std::strlen(t)) != n || !Utf8Ok(t, size_t(n))) return false;
  out.value.assign(t, size_t(n));
  out.lhs = "(" + c.readExpr + ") COLLATE \"C\"";
  out.cast = "::text";
  return true;
}

int xFilter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  PgTable& pt = *c->pt;
  c->low.clear();
  c->high.clear();
  c->conds.clear();
  c->more = false;
  c->byRowid = idxNum == 1;
  if (idxNum == 1 && argc == 1) {
    if (sqlite3_value_numeric_type(argv[0]) != SQLITE_INTEGER) {
      c->page.reset();
      return SQLITE_OK;
    }
    std::string id = std::to_string(sqlite3_value_int64(argv[0]));
    const char* vals[] = {id.c_str()};
    c->page.reset();
    c->page = std::make_unique<Res>(
        Run(*pt.server, "SELECT " + pt.select + " FROM " + pt.qualified + " WHERE " + pt.rowidWhere, {vals[0]}));
    c->row = 0;
    if (c->page->status() != PGRES_TUPLES_OK) {
      int rc = FailServer(cur->pVtab, *pt.server, *c->page);
      c->page.reset();
      return rc;
    }
    return SQLITE_OK;
  }
  // The order ("field" and "a" or "d" for each term; none: the identity's), then the conditions.
  c->order.clear();
  const char* p = idxNum == 2 ? idxStr : nullptr;
  while (p && *p && *p != '|') {
    char* end = nullptr;
    long col = std::strtol(p, &end, 10);
    if (!end || (*end != 'a' && *end != 'd')) break;
    if (col >= 0 && size_t(col) < pt.cols.size()) c->order.push_back({int(col), *end == 'd'});
    if (col < 0) c->order.push_back({-1, *end == 'd'});
    p = end + 1;
    if (*p == ',') p++;
  }
  if (c->order.empty() || c->order.back().first >= 0)
    c->order.push_back({-1, !c->order.empty() && c->order.back().second});
  if (p && *p == '|') p++;
  for (int i = 0; p && *p && i < argc; i++) {
    char* end = nullptr;
    long col = std::strtol(p, &end, 10);
    if (!end || *end != ':' || !end[1]) break;
    char k = end[1];
    p = std::strchr(end, ';');
    if (p) p++;
    if (col >= 0) {
      PgCond cond;
      if (size_t(col) < pt.cols.size() && FieldCondition(pt, int(col), k, argv[i], cond))
        c->conds.push_back(std::move(cond));
      continue;
    }
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
      c->page.reset();  // nothing compares with a blank
      return SQLITE_OK;
    }
    double v = sqlite3_value_double(argv[i]);
    bool lower = k == '>' || k == 'g';
    // An identity is a whole number: bounds between two round to the inclusive one.
    double r = lower ? std::ceil(v) : std::floor(v);
    bool incl = (k == 'g' || k == 'l') || r != v;
    if (!std::isfinite(r) || std::fabs(r) > 9.2e18) {
      if ((lower && r > 0) || (!lower && r < 0)) {
        c->page.reset();
        return SQLITE_OK;
      }
      continue;
    }
    std::string text = std::to_string(sqlite3_int64(r));
    if (lower) {
      c->low = text;
      c->lowIncl = incl;
    } else {
      c->high = text;
      c->highIncl = incl;
    }
  }
  return ReadPage(c, true);
}

int xNext(sqlite3_vtab_cursor* cur) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  if (!c->page) return SQLITE_OK;
  c->row++;
  if (c->row >= PQntuples(c->page->r) && c->more) return ReadPage(c, false);
  return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor* cur) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  return !c->page || c->row >= PQntuples(c->page->r);
}

int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  PgTable& pt = *c->pt;
  if (i < 0 || size_t(i) >= pt.cols.size()) return sqlite3_result_null(ctx), SQLITE_OK;
  // A cursor's write of some fields leaves the others' columns out of its UPDATE: their
  // values as read are not sent back (a value the engine holds less exactly than the server
  // would be rewritten rounded). A statement's dry run keeps whole rows, so it reads them all.
  if (sqlite3_vtab_nochange(ctx) && !reinterpret_cast<VTab*>(cur->pVtab)->statement) return SQLITE_OK;
  PGresult* r = c->page->r;
  int col = i + 1;
  if (PQgetisnull(r, c->row, col)) return sqlite3_result_null(ctx), SQLITE_OK;
  const char* v = PQgetvalue(r, c->row, col);
  const ZqeFieldDesc& d = pt.owner->fields[size_t(i)].desc;
  // A bigint reads as the integer it is, whatever its field's type says.
  if (pt.cols[size_t(i)].int8) return sqlite3_result_int64(ctx, std::strtoll(v, nullptr, 10)), SQLITE_OK;
  ServerValue value;
  switch (ReadServerValue(d, pt.cols[size_t(i)].binary, v, size_t(PQgetlength(r, c->row, col)), value)) {
    case ServerValueRead::Ok: break;
    case ServerValueRead::NoMemory: return SQLITE_NOMEM;
    case ServerValueRead::TooLong:
      PendingMessage() = "field " + pt.owner->fields[size_t(i)].nameUtf8 + " holds " + std::to_string(value.bytes.size()) +
                         " bytes on the server, more than its size " + std::to_string(d.units1);
      return Fail(cur->pVtab, SQLITE_MISMATCH, PendingMessage());
  }
  switch (value.kind) {
    case ServerValue::Bytes:
      sqlite3_result_blob(ctx, value.bytes.data(), int(value.bytes.size()), SQLITE_TRANSIENT);
      break;
    case ServerValue::Text:
      sqlite3_result_text(ctx, value.bytes.data(), int(value.bytes.size()), SQLITE_TRANSIENT);
      break;
    case ServerValue::Real: sqlite3_result_double(ctx, value.real); break;
    case ServerValue::Integer: sqlite3_result_int64(ctx, value.integer); break;
  }
  return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* id) {
  auto* c = reinterpret_cast<VCursor*>(cur);
  *id = std::strtoll(PQgetvalue(c->page->r, c->row, 0), nullptr, 10);
  return SQLITE_OK;
}

// The value of an SQLite value as a parameter's text (or bytes).
void ParamOf(const Field& f, const PgColumn& col, sqlite3_value* v, std::string& text, int& format) {
  format = 0;
  if (col.binary) {
    const char* b = static_cast<const char*>(sqlite3_value_blob(v));
    text.assign(b ? b : "", b ? size_t(sqlite3_value_bytes(v)) : 0);
    format = 1;
    return;
  }
  switch (f.desc.type) {
    case ZQE_FLD_NUMBER: {
      double x = sqlite3_value_double(v);
      std::string digits;
      int exponent = 0;
      if (!col.decimal || x == 0 || !std::isfinite(x)) break;
      ShortestDigits(std::fabs(x), digits, exponent);
      text = (x < 0 ? "-0." : "0.") + digits + "e" + std::to_string(exponent);
      return;
    }
    case ZQE_FLD_TIMESTAMP: break;
    case ZQE_FLD_ALPHA:
    case ZQE_FLD_BCD:
    case ZQE_FLD_BLOB: {
      const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
      text.assign(t ? t : "", t ? size_t(sqlite3_value_bytes(v)) : 0);
      return;
    }
    default: text = std::to_string(sqlite3_value_int64(v)); return;
  }
  // The shortest text that reads back as the same double.
  char buf[40];
  const auto end = std::to_chars(buf, buf + sizeof buf, sqlite3_value_double(v)).ptr;
  text.assign(buf, end);
}

// A dry run's write: the row it would write is kept (the row id first, but for an insert;
// then the value of every field), for the engine to write through a cursor.
int DryUpdate(VTab& vt, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  if (!vt.sink) return Fail(&vt.base, SQLITE_READONLY, "read only");
  bool insert = argc > 1 && sqlite3_value_type(argv[0]) == SQLITE_NULL;
  std::vector<sqlite3_value*> row;
  if (!insert) row.push_back(sqlite3_value_dup(argv[0]));
  for (int i = 2; i < argc; i++) row.push_back(sqlite3_value_dup(argv[i]));
  if (insert) *rowid = --vt.nextNew;
  vt.sink->push_back(std::move(row));
  return SQLITE_OK;
}

// The statement of a write of the shape xUpdate gives.
std::string WriteStatement(const PgTable& pt, const std::string& shape) {
  const bool insert = shape[0] == 'i';
  std::string cols, exprs, numbered;
  int n = insert ? 0 : 1;  // an update's first parameter is the row's identity
  for (size_t i = 0; i + 1 < shape.size(); i++) {
    const PgColumn& col = pt.cols[i];
    if (shape[i + 1] == '#') numbered += ", " + col.readExpr;
    if (shape[i + 1] != 'v') continue;
    std::string e = WriteExpr(pt.owner->fields[i], col, ++n);
    if (insert) {
      cols += (cols.empty() ? "" : ", ") + col.quoted;
      exprs += (exprs.empty() ? "" : ", ") + e;
    } else {
      exprs += (exprs.empty() ? "" : ", ") + col.quoted + " = " + e;
    }
  }
  if (!insert) return "UPDATE " + pt.qualified + " SET " + exprs + " WHERE " + pt.rowidWhere;
  return cols.empty() ? "INSERT INTO " + pt.qualified + " DEFAULT VALUES RETURNING " + pt.rowidExpr + numbered
                      : "INSERT INTO " + pt.qualified + " (" + cols + ") VALUES (" + exprs + ") RETURNING " +
                            pt.rowidExpr + numbered;
}

int xUpdate(sqlite3_vtab* v, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  PgTable& pt = *reinterpret_cast<VTab*>(v)->owner;
  PgServer& s = *pt.server;
  if (s.readOnly || pt.ctid) return Fail(v, SQLITE_READONLY, "read only");
  bool del = argc == 1, insert = argc > 1 && sqlite3_value_type(argv[0]) == SQLITE_NULL;
  std::string id = del || !insert ? std::to_string(sqlite3_value_int64(argv[0])) : std::string();
  if (del) {
    Res r(RunWrite(s, "DELETE FROM " + pt.qualified + " WHERE " + pt.rowidWhere, {id.c_str()}, {}, {}));
    if (!r.ok()) return FailServer(v, s, r);
    return SQLITE_OK;
  }
  if (!insert && sqlite3_value_int64(argv[1]) != sqlite3_value_int64(argv[0]))
    return Fail(v, SQLITE_CONSTRAINT, "row identities stay");
  // The row's parameters, in buffers the table keeps between its writes.
  PgTable::WriteBuffers& b = pt.buffers;
  size_t n = 0;  // parameters so far
  b.formats.clear();
  b.lengths.clear();
  b.blank.clear();
  b.numbered.clear();
  const auto next = [&]() -> std::string& {
    if (b.texts.size() <= n) b.texts.emplace_back();
    std::string& text = b.texts[n++];
    text.clear();
    return text;
  };
  // What the row writes of each column ("-" nothing, "#" a number the server gives, "v" its
  // value), after "i" for an insert or "u": the statement is made once for each.
  std::string& shape = b.shape;
  shape.assign(1, insert ? 'i' : 'u');
  if (!insert) {
    next() = id;
    b.formats.push_back(0), b.lengths.push_back(0), b.blank.push_back(false);
  }
  for (size_t i = 0; i < pt.cols.size(); i++) {
    const PgColumn& col = pt.cols[i];
    sqlite3_value* val = argv[2 + i];
    if (col.readOnly || sqlite3_value_nochange(val)) {
      shape += '-';
      continue;
    }
    bool isNull = sqlite3_value_type(val) == SQLITE_NULL;
    // A new row's blank identity column takes the server's next number.
    if (insert && isNull && pt.owner->fields[i].desc.subType == ZQE_SUB_AUTOINC) {
      shape += '#';
      b.numbered.push_back(i);
      continue;
    }
    shape += 'v';
    std::string& text = next();
    int format = 0;
    if (!isNull) ParamOf(pt.owner->fields[i], col, val, text, format);
    b.formats.push_back(format);
    b.lengths.push_back(int(text.size()));
    b.blank.push_back(isNull);
  }
  if (!insert && n == 1) return SQLITE_OK;  // nothing of the row changes
  std::vector<const char*>& vals = b.values;
  vals.clear();
  for (size_t i = 0; i < n; i++) vals.push_back(b.blank[i] ? nullptr : b.texts[i].c_str());
  std::string& sql = pt.writes[shape];
  if (sql.empty()) sql = WriteStatement(pt, shape);
  Res r(RunWrite(s, sql, vals, b.lengths, b.formats));
  if (!r.ok()) return FailServer(v, s, r);
  if (insert) {
    if (PQntuples(r.r) != 1) return Fail(v, SQLITE_ERROR, "no identity");
    *rowid = std::strtoll(PQgetvalue(r.r, 0, 0), nullptr, 10);
    pt.newNumbers.clear();
    for (size_t k = 0; k < b.numbered.size(); k++)
      pt.newNumbers.emplace_back(b.numbered[k], std::strtoll(PQgetvalue(r.r, 0, int(k) + 1), nullptr, 10));
  } else if (std::atoi(PQcmdTuples(r.r)) == 0) {
    return Fail(v, SQLITE_CORRUPT, "no such record");
  }
  return SQLITE_OK;
}

int xBegin(sqlite3_vtab* v) {
  VTab& vt = *reinterpret_cast<VTab*>(v);
  PgServer& s = *vt.owner->server;
  if (vt.counted) return SQLITE_OK;
  vt.counted = true;
  if (s.xactDepth++ == 0) {
    s.failed = false;
    s.pending.push_back("BEGIN");
    s.statementXact = vt.conn && sqlite3_get_autocommit(vt.conn);
  }
  return SQLITE_OK;
}
int xSync(sqlite3_vtab*) { return SQLITE_OK; }
int xCommit(sqlite3_vtab* v) {
  VTab& vt = *reinterpret_cast<VTab*>(v);
  PgServer& s = *vt.owner->server;
  if (!vt.counted) return SQLITE_OK;  // another table's transaction, or the locks', goes on
  vt.counted = false;
  if (s.xactDepth > 0 && --s.xactDepth == 0) {
    PGresult* out = nullptr;
    bool ok = EndServerXact(s, true, &out);
    Res r(out);
    if (!ok) return FailServer(v, s, r);
  }
  return SQLITE_OK;
}
int xRollback(sqlite3_vtab* v) {
  VTab& vt = *reinterpret_cast<VTab*>(v);
  PgServer& s = *vt.owner->server;
  if (!vt.counted) return SQLITE_OK;
  vt.counted = false;
  if (s.xactDepth > 0 && --s.xactDepth == 0) {
    EndServerXact(s, false);
  } else if (s.xactDepth == 1 && !s.locks.empty()) {
    // Only the record locks' transaction is left: the rollback ends it, and the locks with it.
    EndServerXact(s, false);
    s.locks.clear();
    s.xactDepth = 0;
  }
  return SQLITE_OK;
}
int xConnectExposed(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** err) {
  auto* e = static_cast<Exposed*>(aux);
  int rc = DeclareRecords<VTab>(db, ServerRecordsColumns(*e->table->server), e->table->server.get(), out, err);
  if (rc == SQLITE_OK) {
    reinterpret_cast<VTab*>(*out)->sink = e->sink;
    reinterpret_cast<VTab*>(*out)->statement = true;
  }
  return rc;
}
int xUpdateExposed(sqlite3_vtab* v, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  return DryUpdate(*reinterpret_cast<VTab*>(v), argc, argv, rowid);
}
}  // namespace

namespace pg {

const sqlite3_module kModule = {
    1,       xConnect,  xConnect, xBestIndex, xDisconnect, xDisconnect, xOpen,       xClose,
    xFilter, xNext,     xEof,     xColumn,    xRowid,      xUpdate,     xBegin,      xSync,
    xCommit, xRollback, nullptr,  nullptr,
};

const sqlite3_module kExposedModule = [] {
  sqlite3_module m = kModule;
  m.xCreate = m.xConnect = xConnectExposed;
  m.xUpdate = xUpdateExposed;
  m.xBegin = nullptr;  // a dry run and a read hold no server transaction
  m.xSync = m.xCommit = m.xRollback = nullptr;
  return m;
}();

}  // namespace pg
}  // namespace zqe
