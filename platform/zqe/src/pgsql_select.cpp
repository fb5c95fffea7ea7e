// The statements that run on the server: a SELECT over the server's tables translated into
// the server's words when every construct of it means there what it means here, and its
// answer handed back as SQLite's.
#include "pgsql_server.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "core.h"
#include "qbe.h"

namespace zqe {

using namespace pg;

// ---- Statements that run on the server --------------------------------------------------------
//
// A SELECT whose tables are all on one server runs there as one statement when every
// construct in its text means on the server what it means in SQLite over the virtual
// tables. Those that go: the fields of the tables (alpha, memo, short, long, number, money,
// logical, date, time and timestamp), read through the same expressions as the walks read
// them, their texts compared under "C" as SQLite's BINARY compares UTF-8; the statement's
// parameters, bound and typed (texts under "C" too); whole-number and decimal literals; the
// comparisons, AND, OR, NOT, IS [NOT] NULL, IN, BETWEEN, EXISTS, CASE; + - * /; joins
// (inner, left, cross, comma lists) and subqueries; DISTINCT, GROUP BY, HAVING; ORDER BY
// (blanks first going up and last going down, as here); LIMIT and OFFSET; COUNT, SUM, MIN,
// MAX and AVG (a real, as here). Everything else runs here over the walks: text literals,
// LIKE (SQLite's ignores case), other functions, casts, ||, %, the row id, UNION and the
// other set operations, BCD and byte fields, fields of types the driver only shows, names
// it cannot place in one table. A query by example without an order of its own keeps the
// order its join reads in here, so it runs here too. A statement the server refuses (a type
// SQLite converts, a division by nothing SQLite answers blank, a number too big for its
// type) runs here as well: it ran under a savepoint, so nothing of it stays.

namespace {

std::atomic<unsigned long long> gStatementsOnServer{0};

struct STok {
  enum Kind { Word, Name, Param, Num, Punct } kind;
  std::string text;
};

// The tokens of a statement as the engine compiles it; false when it holds one that no
// translation takes (a text literal, an operator of SQLite's own).
bool Tokens(const std::string& sql, std::vector<STok>& out) {
  for (size_t i = 0; i < sql.size();) {
    unsigned char ch = static_cast<unsigned char>(sql[i]);
    if (std::isspace(ch)) {
      i++;
    } else if (ch == '"') {
      std::string name;
      size_t j = i + 1;
      for (;; j++) {
        if (j >= sql.size()) return false;
        if (sql[j] == '"') {
          if (j + 1 < sql.size() && sql[j + 1] == '"') {
            name += '"';
            j++;
            continue;
          }
          break;
        }
        name += sql[j];
      }
      out.push_back({STok::Name, name});
      i = j + 1;
    } else if (ch == '?') {
      size_t j = i + 1;
      while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j]))) j++;
      if (j == i + 1) return false;
      out.push_back({STok::Param, sql.substr(i + 1, j - i - 1)});
      i = j;
    } else if (std::isdigit(ch)) {
      size_t j = i;
      while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '.' ||
                                ((sql[j] == '+' || sql[j] == '-') && (sql[j - 1] == 'e' || sql[j - 1] == 'E'))))
        j++;
      out.push_back({STok::Num, sql.substr(i, j - i)});
      i = j;
    } else if (std::isalpha(ch) || ch == '_') {
      size_t j = i;
      while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_')) j++;
      std::string w = sql.substr(i, j - i);
      for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
      out.push_back({STok::Word, w});
      i = j;
    } else {
      static const char* const kPunct[] = {"<>", "!=", "<=", ">=", "==", "(", ")", ",", ".",
                                           "=",  "<",  ">",  "+",  "-",  "*", "/"};
      bool found = false;
      for (const char* p : kPunct)
        if (sql.compare(i, std::strlen(p), p) == 0) {
          std::string t = p;
          if (t == "==") t = "=";
          if (t == "!=") t = "<>";
          out.push_back({STok::Punct, t});
          i += std::strlen(p);
          found = true;
          break;
        }
      if (!found) return false;
    }
  }
  return true;
}

bool IsTok(const std::vector<STok>& t, size_t i, STok::Kind k, const char* text = nullptr) {
  return i < t.size() && t[i].kind == k && (!text || t[i].text == text);
}

// The field types whose values the server's expressions give as SQLite has them.
bool FieldGoesToServer(const Field& f, const PgColumn& c) {
  if (c.binary || c.readOnly) return false;
  switch (f.desc.type) {
    case ZQE_FLD_ALPHA:
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LONG:
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_LOGICAL:
    case ZQE_FLD_DATE:
    case ZQE_FLD_TIME:
    case ZQE_FLD_TIMESTAMP: return true;
    case ZQE_FLD_BLOB: return f.desc.subType == ZQE_SUB_MEMO;
    default: return false;
  }
}

struct ServerText {
  std::string sql;
  std::vector<std::string> values;  // the parameters, as texts
  std::vector<bool> isNull;
};

std::string Lower(std::string v) {
  for (char& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
  return v;
}

// A table's correlation name in a statement ("zqe_t<k>".records AS "name"): the table, and the
// server's own name for it.
struct TableUse {
  size_t table;
  std::string as;
};

// The tables' correlation names, each given one of the server's own, and the names the select
// lists give their columns; false when a name is used twice (its scopes are SQLite's to tell
// apart) or a table is not one of `tables`.
bool NoteTableUses(const std::vector<STok>& t, const std::vector<PgTable*>& tables, std::map<std::string, TableUse>& uses,
                   std::map<std::string, std::string>& columnNames) {
  for (size_t i = 0; i < t.size(); i++) {
    if (IsTok(t, i, STok::Name) && t[i].text.compare(0, 5, "zqe_t") == 0 && IsTok(t, i + 1, STok::Punct, ".")) {
      if (!IsTok(t, i + 2, STok::Word, "RECORDS") || !IsTok(t, i + 3, STok::Word, "AS") || !IsTok(t, i + 4, STok::Name))
        return false;
      char* end = nullptr;
      unsigned long k = std::strtoul(t[i].text.c_str() + 5, &end, 10);
      if (!end || *end || k >= tables.size() || !tables[k]) return false;
      if (!uses.emplace(Lower(t[i + 4].text), TableUse{k, "zqe_u" + std::to_string(uses.size())}).second) return false;
      i += 4;
    } else if (IsTok(t, i, STok::Word, "AS") && IsTok(t, i + 1, STok::Name)) {
      columnNames[Lower(t[i + 1].text)] = t[i + 1].text;
    }
  }
  return !uses.empty();
}

// A field of a used table as the server reads it; false when the table has no such field or
// its values do not go to the server.
bool FieldExpr(const std::vector<PgTable*>& tables, const TableUse& u, const std::string& name, std::string& expr) {
  PgTable& pt = *tables[u.table];
  for (size_t f = 0; f < pt.cols.size() && f < pt.owner->fields.size(); f++) {
    const Field& fd = pt.owner->fields[f];
    if (sqlite3_stricmp(fd.nameUtf8.c_str(), name.c_str()) != 0) continue;
    const PgColumn& c = pt.cols[f];
    if (!FieldGoesToServer(fd, c)) return false;
    std::string e = c.readExpr;
    size_t at = e.find(c.quoted);
    if (at == std::string::npos) return false;
    e.replace(at, c.quoted.size(), u.as + "." + c.quoted);
    expr = CompareKind(fd, c) == 't' ? "((" + e + ") COLLATE \"C\")" : "(" + e + ")";
    return true;
  }
  return false;
}

// A parameter ?N of the statement as one of the server's ($n with its type, the same $n each
// time ?N recurs); false for a value the server would not read as SQLite does.
bool PlaceParam(const STok& k, const std::vector<qbe::Param>& params, std::map<std::string, std::string>& placed,
                ServerText& out) {
  size_t n = size_t(std::strtoul(k.text.c_str(), nullptr, 10));
  if (n < 1 || n > params.size()) return false;
  const qbe::Param& p = params[n - 1];
  if (p.kind == qbe::Param::Null) {
    out.sql += " NULL";
    return true;
  }
  auto at = placed.find(k.text);
  if (at == placed.end()) {
    std::string v;
    if (p.kind == qbe::Param::Int) {
      v = std::to_string(p.i);
    } else if (p.kind == qbe::Param::Real && std::isfinite(p.r)) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", p.r);
      v = buf;
    } else if (p.kind == qbe::Param::Text && p.s.find('\0') == std::string::npos && Utf8Ok(p.s.data(), p.s.size())) {
      v = p.s;
    } else {
      return false;
    }
    out.values.push_back(v);
    std::string ph = "$" + std::to_string(out.values.size());
    ph = p.kind == qbe::Param::Int    ? ph + "::int8"
         : p.kind == qbe::Param::Real ? ph + "::float8"
                                      : "(" + ph + "::text COLLATE \"C\")";
    at = placed.emplace(k.text, ph).first;
  }
  out.sql += " " + at->second;
  return true;
}

// A number of the statement in the server's words: a whole number as it is, any other as a
// float8; false for one out of range or written in hexadecimal.
bool NumberText(const std::string& text, std::string& sql) {
  bool whole = text.find_first_not_of("0123456789") == std::string::npos;
  if (whole) {
    errno = 0;
    std::strtoll(text.c_str(), nullptr, 10);
    if (errno || text.size() > 18) return false;
    sql += " " + text;
    return true;
  }
  if (text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (!end || *end || !std::isfinite(v)) return false;
  sql += " (" + text + ")::float8";
  return true;
}

// The statement in the server's words, or false when some construct of it has no sure
// translation. Table k is tables[k].
bool Translate(const std::vector<STok>& t, const std::vector<PgTable*>& tables, const std::vector<qbe::Param>& params,
               bool needOrder, ServerText& out) {
  std::map<std::string, TableUse> uses;
  std::map<std::string, std::string> columnNames;  // by lower case: as written
  if (!NoteTableUses(t, tables, uses, columnNames)) return false;
  auto field = [&](const TableUse& u, const std::string& name, std::string& expr) {
    return FieldExpr(tables, u, name, expr);
  };
  static const std::set<std::string> kWords = {
      "SELECT", "DISTINCT", "ALL",  "FROM", "WHERE", "AND",   "OR",   "NOT",  "ON",    "JOIN",   "INNER",
      "LEFT",   "OUTER",    "CROSS", "IS",  "NULL",  "IN",    "BETWEEN", "EXISTS", "CASE", "WHEN", "THEN",
      "ELSE",   "END",      "GROUP", "BY",  "HAVING", "ORDER", "ASC", "DESC", "LIMIT", "OFFSET", "AS"};
  static const std::set<std::string> kAggregates = {"COUNT", "SUM", "MIN", "MAX", "AVG"};
  struct Level {
    bool avg = false;         // closes "AVG(...)" as a real
    bool ordering = false;    // inside ORDER BY
    bool desc = false;        // the running order term goes down
  };
  std::vector<Level> levels(1);
  bool topOrder = false;
  std::map<std::string, std::string> placed;  // ?N: its $n
  std::string& sql = out.sql;
  auto endTerm = [&](Level& l) {
    if (!l.ordering) return;
    sql += l.desc ? " NULLS LAST" : " NULLS FIRST";
    l.desc = false;
  };
  for (size_t i = 0; i < t.size(); i++) {
    const STok& k = t[i];
    Level& level = levels.back();
    switch (k.kind) {
      case STok::Word:
        if (kAggregates.count(k.text)) {
          if (!IsTok(t, i + 1, STok::Punct, "(")) return false;
          sql += k.text == "AVG" ? " (AVG" : " " + k.text;
          continue;
        }
        if (!kWords.count(k.text)) return false;
        if (k.text == "IS" && !(IsTok(t, i + 1, STok::Word, "NULL") ||
                                (IsTok(t, i + 1, STok::Word, "NOT") && IsTok(t, i + 2, STok::Word, "NULL"))))
          return false;  // SQLite's IS compares any two values
        if (k.text == "ORDER") {
          if (!IsTok(t, i + 1, STok::Word, "BY")) return false;
          sql += " ORDER BY";
          i++;
          level.ordering = true;
          level.desc = false;
          if (levels.size() == 1) topOrder = true;
          continue;
        }
        if (k.text == "LIMIT" || k.text == "OFFSET") {
          endTerm(level);
          level.ordering = false;
        }
        if (level.ordering && k.text == "DESC") level.desc = true;
        if (level.ordering && k.text == "ASC") level.desc = false;
        if (k.text == "AS" && IsTok(t, i + 1, STok::Name)) {  // a column's name
          sql += " AS " + Quote(t[i + 1].text);
          i++;
          continue;
        }
        sql += " " + k.text;
        break;
      case STok::Name: {
        std::string expr;
        if (k.text.compare(0, 5, "zqe_t") == 0 && IsTok(t, i + 1, STok::Punct, ".") &&
            IsTok(t, i + 2, STok::Word, "RECORDS")) {
          const TableUse& u = uses.at(Lower(t[i + 4].text));
          sql += " " + tables[u.table]->qualified + " AS " + u.as;
          i += 4;
          continue;
        }
        if (IsTok(t, i + 1, STok::Punct, ".")) {  // "name"."field"
          auto u = uses.find(Lower(k.text));
          if (u == uses.end() || !IsTok(t, i + 2, STok::Name) || !field(u->second, t[i + 2].text, expr)) return false;
          sql += " " + expr;
          i += 2;
          continue;
        }
        // A name alone: a field of exactly one of the tables, or a column's name.
        int found = 0;
        for (auto& [n, u] : uses) {
          (void)n;
          std::string e;
          if (field(u, k.text, e)) {
            expr = e;
            found++;
          } else {
            // a field of the name that does not go (or none): counted when the name is there
            const PgTable& pt = *tables[u.table];
            for (const Field& f : pt.owner->fields)
              if (sqlite3_stricmp(f.nameUtf8.c_str(), k.text.c_str()) == 0) found += 2;
          }
        }
        auto named = columnNames.find(Lower(k.text));
        if (found == 1 && named == columnNames.end()) {
          sql += " " + expr;
        } else if (found == 0 && named != columnNames.end()) {
          sql += " " + Quote(named->second);
        } else {
          return false;
        }
        break;
      }
      case STok::Param:
        if (!PlaceParam(k, params, placed, out)) return false;
        break;
      case STok::Num:
        if (!NumberText(k.text, sql)) return false;
        break;
      case STok::Punct:
        if (k.text == "(") {
          levels.push_back(Level{});
          levels.back().avg = i > 0 && IsTok(t, i - 1, STok::Word, "AVG");
          sql += " (";
          continue;
        }
        if (k.text == ")") {
          if (levels.size() < 2) return false;
          endTerm(levels.back());
          bool avg = levels.back().avg;
          levels.pop_back();
          sql += avg ? " ))::float8" : " )";
          continue;
        }
        if (k.text == ",") {
          endTerm(level);
          sql += " ,";
          continue;
        }
        if (k.text == "*") {
          // COUNT(*), or a product of two values; never "every column".
          bool count = i >= 2 && IsTok(t, i - 1, STok::Punct, "(") && IsTok(t, i - 2, STok::Word, "COUNT");
          bool product = i >= 1 && (t[i - 1].kind == STok::Name || t[i - 1].kind == STok::Param ||
                                    t[i - 1].kind == STok::Num || IsTok(t, i - 1, STok::Punct, ")"));
          if (!count && !product) return false;
        }
        if (k.text == ".") return false;
        sql += " " + k.text;
        break;
    }
  }
  if (levels.size() != 1) return false;
  endTerm(levels.back());
  return !needOrder || topOrder;
}

// A value of the server's answer as SQLite gives it, bound to parameter n of `q`; false for
// a type that is not one of the statement's.
bool BindServerValue(PGresult* r, int row, int col, sqlite3_stmt* q, int n) {
  if (PQgetisnull(r, row, col)) return sqlite3_bind_null(q, n) == SQLITE_OK;
  const char* v = PQgetvalue(r, row, col);
  switch (PQftype(r, col)) {
    case 16: return sqlite3_bind_int(q, n, v[0] == 't' ? 1 : 0) == SQLITE_OK;  // boolean
    case 20:
    case 21:
    case 23: return sqlite3_bind_int64(q, n, std::strtoll(v, nullptr, 10)) == SQLITE_OK;
    case 700:
    case 701: return sqlite3_bind_double(q, n, std::strtod(v, nullptr)) == SQLITE_OK;
    case 1700: {  // numeric: a sum of whole numbers (AVG is made a real)
      if (std::strpbrk(v, ".eE") || std::strlen(v) > 18) return false;
      return sqlite3_bind_int64(q, n, std::strtoll(v, nullptr, 10)) == SQLITE_OK;
    }
    case 25:
    case 1043: return sqlite3_bind_text(q, n, v, PQgetlength(r, row, col), SQLITE_TRANSIENT) == SQLITE_OK;
    default: return false;
  }
}

}  // namespace

unsigned long long ServerStatementsRun() { return gStatementsOnServer; }

ZqeResult RunSelectOnServer(sqlite3* db, const std::vector<std::string>& paths, const std::string& text,
                            const std::vector<qbe::Param>& params, bool needOrder, int columns,
                            std::vector<std::vector<sqlite3_value*>>& rows) {
  if (paths.empty() || TableOffTheServer(paths) != paths.size() || columns < 1) return ZQE_NOTSUPPORTED;
  std::vector<std::shared_ptr<Table>> open;
  std::vector<PgTable*> tables;
  for (const std::string& p : paths) {
    std::shared_ptr<Table> t;
    if (OpenServerTableAt(p, true, t) != ZQE_OK || !t || !t->server) return ZQE_NOTSUPPORTED;
    tables.push_back(t->server.get());
    open.push_back(std::move(t));
  }
  PgServer& s = *tables[0]->server;
  if (s.localQueries) return ZQE_NOTSUPPORTED;
  std::vector<STok> toks;
  ServerText st;
  if (!Tokens(text, toks) || !Translate(toks, tables, params, needOrder, st)) return ZQE_NOTSUPPORTED;
  if (!Alive(s)) return ZQE_NOTSUPPORTED;
  std::vector<const char*> vals;
  for (auto& v : st.values) vals.push_back(v.c_str());
  Res r(RunSaved(s, s.inServerXact || !s.pending.empty(), st.sql, vals, nullptr, nullptr, false));
  if (r.status() != PGRES_TUPLES_OK || PQnfields(r.r) != columns) return ZQE_NOTSUPPORTED;
  std::string select = "SELECT ?1";
  for (int i = 2; i <= columns; i++) select += ", ?" + std::to_string(i);
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, select.c_str(), -1, &q, nullptr) != SQLITE_OK) {
    sqlite3_finalize(q);
    return ZQE_NOTSUPPORTED;
  }
  std::vector<std::vector<sqlite3_value*>> got;
  bool ok = true;
  for (int row = 0; ok && row < PQntuples(r.r); row++) {
    sqlite3_reset(q);
    for (int col = 0; ok && col < columns; col++) ok = BindServerValue(r.r, row, col, q, col + 1);
    if (!ok || sqlite3_step(q) != SQLITE_ROW) {
      ok = false;
      break;
    }
    std::vector<sqlite3_value*> one;
    for (int col = 0; col < columns; col++) one.push_back(sqlite3_value_dup(sqlite3_column_value(q, col)));
    got.push_back(std::move(one));
  }
  sqlite3_finalize(q);
  if (!ok) {
    for (auto& one : got)
      for (auto* v : one) sqlite3_value_free(v);
    return ZQE_NOTSUPPORTED;
  }
  for (auto& one : got) rows.push_back(std::move(one));
  gStatementsOnServer++;
  return ZQE_OK;
}

}  // namespace zqe
