// Filters on cursors: the filter expression block compiled into one SQL condition whose
// values are bound parameters, and filter functions called for each candidate record.
//
// The block: a header of five 16-bit words (version 0 or 1, total size, node count, node
// area start, literal area start), the node area and the literal area. Nodes begin with a
// 32-bit class and a 32-bit operator; operand references are offsets into the node area,
// names and values offsets into the literal area. Evaluation starts at node offset 0.
//
// Blank values take part in comparisons as lower than every other value and equal to each
// other (the order of the indexes), so a condition and its negation split the records.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "core.h"
#include "filter.h"
#include "langdrv.h"

namespace zqe {

struct Filter {
  ULONG_PTR client = 0;
  WORD priority = 0;
  ZqeFilterFn fn = nullptr;
  std::string sql;                     // the condition; empty when the block has none
  std::vector<sqlite3_value*> values;  // its parameters in order, owned
  std::vector<sqlite3_value*> pool;    // every value made, owned
  ~Filter() {
    for (auto* v : pool) sqlite3_value_free(v);
  }
};

namespace {

enum : DWORD { kUnary = 1, kBinary = 2, kCompare = 3, kField = 4, kConst = 5 };
constexpr int kMaxDepth = 200;
// Nodes may share operands (the block is a graph), which the SQL spells out at each use:
// a condition, or a part of one, longer than kMaxSql characters or with more than
// kMaxValues values is refused, and so is a block whose parts add up to more than kMaxWork
// characters, however the sharing is arranged.
constexpr size_t kMaxSql = 64 * 1024, kMaxValues = 4096, kMaxWork = 16 * 1024 * 1024;

struct Expr {
  std::string sql;
  std::vector<sqlite3_value*> vals;  // parameters of sql in order (owned by the filter)
  bool logical = false;              // a condition (0/1, never null)
  bool isConst = false;
  bool blob = false;  // a BLOB field: only blank tests apply
  WORD type = 0;
  std::string text;  // a text constant, UTF-8
};

void Append(Expr& to, const Expr& e) { to.vals.insert(to.vals.end(), e.vals.begin(), e.vals.end()); }

class Compiler {
 public:
  Compiler(const Table& t, const BYTE* blk, WORD size, Filter& f) : t_(t), blk_(blk), size_(size), f_(f) {}

  ZqeResult Run() {
    WORD version = W(0), nodeStart = W(6), litStart = W(8);
    if (version > 1 || nodeStart < 10 || litStart < nodeStart || litStart > size_) return ZQE_INVALIDFILTER;
    nodes_ = blk_ + nodeStart;
    nodeSize_ = size_t(litStart - nodeStart);
    lits_ = blk_ + litStart;
    litSize_ = size_t(size_ - litStart);
    if (nodeSize_ == 0) return ZQE_OK;  // no expression: only the function decides
    Expr e;
    ZqeResult r = Node(0, 0, e);
    if (r) return r;
    if (e.blob) return ZQE_INVALIDFILTER;
    if (!e.logical) {
      // a value standing alone passes when it is not blank and not zero
      e.sql = "(coalesce(" + e.sql + ", 0) <> 0)";
    }
    f_.sql = e.sql;
    f_.values = e.vals;
    return ZQE_OK;
  }

 private:
  const Table& t_;
  const BYTE* blk_;
  WORD size_;
  Filter& f_;
  const BYTE* nodes_ = nullptr;
  size_t nodeSize_ = 0;
  const BYTE* lits_ = nullptr;
  size_t litSize_ = 0;
  // Each node is compiled once; a later use copies it (with its height, for the depth).
  struct Done {
    Expr expr;
    int height = 0;
  };
  std::map<size_t, Done> done_;
  int deepest_ = 0;  // the deepest level the node being compiled reaches
  size_t work_ = 0;  // characters of SQL made so far

  WORD W(size_t off) const {
    WORD v;
    std::memcpy(&v, blk_ + off, 2);
    return v;
  }
  WORD NW(size_t off) const {
    WORD v;
    std::memcpy(&v, nodes_ + off, 2);
    return v;
  }
  DWORD ND(size_t off) const {
    DWORD v;
    std::memcpy(&v, nodes_ + off, 4);
    return v;
  }

  // A value made by SQLite from a bound parameter, kept by the filter.
  sqlite3_value* MakeValue(const std::function<void(sqlite3_stmt*)>& bind) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(t_.db, "SELECT ?1", -1, &q, nullptr) != SQLITE_OK) {
      sqlite3_finalize(q);
      return nullptr;
    }
    bind(q);
    sqlite3_value* v = nullptr;
    if (sqlite3_step(q) == SQLITE_ROW) v = sqlite3_value_dup(sqlite3_column_value(q, 0));
    sqlite3_finalize(q);
    if (v) f_.pool.push_back(v);
    return v;
  }

  // The column of a field as the filter compares it.
  std::string Column(const Field& f) const {
    std::string col = Quote(f.nameUtf8);
    if (f.desc.type == ZQE_FLD_BCD) return "CAST(" + col + " AS REAL)";
    return col;
  }

  ZqeResult Constant(WORD type, WORD size, WORD off, Expr& e) {
    if (size_t(off) + size > litSize_) return ZQE_INVALIDFILTER;
    const BYTE* p = lits_ + off;
    e.isConst = true;
    e.type = type;
    sqlite3_value* v = nullptr;
    auto need = [&](WORD n) { return size >= n; };
    switch (type) {
      case ZQE_FLD_ALPHA: {
        size_t len = strnlen(reinterpret_cast<const char*>(p), size);
        e.text = ToUtf8(t_, reinterpret_cast<const char*>(p), len);
        std::string txt = e.text;
        v = MakeValue([&](sqlite3_stmt* q) { sqlite3_bind_text(q, 1, txt.data(), int(txt.size()), SQLITE_TRANSIENT); });
        break;
      }
      case ZQE_FLD_LOGICAL:
      case ZQE_FLD_SHORT:
      case ZQE_FLD_USHORT: {
        if (!need(2)) return ZQE_INVALIDFILTER;
        WORD w;
        std::memcpy(&w, p, 2);
        sqlite3_int64 n = type == ZQE_FLD_SHORT ? sqlite3_int64(SHORT(w)) : sqlite3_int64(w);
        if (type == ZQE_FLD_LOGICAL) {
          DWORD d = w;
          if (size >= 4) std::memcpy(&d, p, 4);
          n = d != 0;
        }
        v = MakeValue([&](sqlite3_stmt* q) { sqlite3_bind_int64(q, 1, n); });
        break;
      }
      case ZQE_FLD_DATE:
      case ZQE_FLD_TIME:
      case ZQE_FLD_LONG:
      case ZQE_FLD_ULONG: {
        if (!need(4)) return ZQE_INVALIDFILTER;
        DWORD d;
        std::memcpy(&d, p, 4);
        sqlite3_int64 n = type == ZQE_FLD_ULONG ? sqlite3_int64(d) : sqlite3_int64(LONG(d));
        v = MakeValue([&](sqlite3_stmt* q) { sqlite3_bind_int64(q, 1, n); });
        break;
      }
      case ZQE_FLD_NUMBER:
      case ZQE_FLD_TIMESTAMP:
      case ZQE_FLD_FLOATIEEE: {
        if (!need(8)) return ZQE_INVALIDFILTER;
        double d;
        std::memcpy(&d, p, 8);
        if (d != d) return ZQE_INVALIDFILTER;
        v = MakeValue([&](sqlite3_stmt* q) { sqlite3_bind_double(q, 1, d); });
        break;
      }
      case ZQE_FLD_BCD: {
        if (!need(kZqeBcdSize)) return ZQE_INVALIDFILTER;
        ZqeBcd b;
        std::memcpy(&b, p, sizeof b);
        if (b.precision < 1 || b.precision > 64 || (b.signPlaces & 0x3F) > b.precision) return ZQE_INVALIDFILTER;
        double d = 0;
        int digits = b.precision, places = b.signPlaces & 0x3F;
        for (int i = 0; i < digits; i++) {
          int nib = (i % 2 == 0) ? b.fraction[i / 2] >> 4 : b.fraction[i / 2] & 0x0F;
          if (nib > 9) return ZQE_INVALIDFILTER;
          d = d * 10 + nib;
        }
        for (int i = 0; i < places; i++) d /= 10;
        if (b.signPlaces & 0x80) d = -d;
        v = MakeValue([&](sqlite3_stmt* q) { sqlite3_bind_double(q, 1, d); });
        break;
      }
      default: return ZQE_INVALIDFILTER;  // no filter compares values of this type
    }
    if (!v) return ZQE_NOMEMORY;
    e.sql = "?";
    e.vals.push_back(v);
    return ZQE_OK;
  }

  static std::string Cond(const Expr& e) { return e.logical ? e.sql : "(coalesce(" + e.sql + ", 0) <> 0)"; }

  // The node at 'off', compiled once however many nodes use it.
  ZqeResult Node(size_t off, int depth, Expr& e) {
    auto it = done_.find(off);
    if (it != done_.end()) {
      if (depth + it->second.height > kMaxDepth) return ZQE_INVALIDFILTER;
      work_ += it->second.expr.sql.size();
      if (work_ > kMaxWork) return ZQE_INVALIDFILTER;
      e = it->second.expr;
      deepest_ = std::max(deepest_, depth + it->second.height);
      return ZQE_OK;
    }
    int outer = deepest_;
    deepest_ = depth;
    ZqeResult r = Compile(off, depth, e);
    int height = deepest_ - depth;
    deepest_ = std::max(outer, deepest_);
    if (r) return r;
    work_ += e.sql.size();
    if (e.sql.size() > kMaxSql || e.vals.size() > kMaxValues || work_ > kMaxWork) return ZQE_INVALIDFILTER;
    done_[off] = Done{e, height};
    return ZQE_OK;
  }

  ZqeResult Compile(size_t off, int depth, Expr& e) {
    if (depth > kMaxDepth) return ZQE_INVALIDFILTER;  // too deep, or a reference cycle
    if (off + 8 > nodeSize_) return ZQE_INVALIDFILTER;
    DWORD cls = ND(off), op = ND(off + 4);
    static const size_t kSize[] = {0, 10, 12, 16, 12, 14};
    if (cls < kUnary || cls > kConst || off + kSize[cls] > nodeSize_) return ZQE_INVALIDFILTER;
    switch (cls) {
      case kField: {
        if (op != 13) return ZQE_INVALIDFILTER;
        WORD no = NW(off + 8), name = NW(off + 10);
        if (no < 1 || no > t_.fields.size() || name >= litSize_) return ZQE_INVALIDFILTER;
        if (!std::memchr(lits_ + name, 0, litSize_ - name)) return ZQE_INVALIDFILTER;  // name cut off
        const Field& f = t_.fields[no - 1];
        e.type = f.desc.type;
        e.blob = IsBlobType(f.desc.type);
        e.sql = Column(f);
        if (f.desc.type == ZQE_FLD_ALPHA) e.sql += " COLLATE " + Quote(CollationName(t_.ld, false));
        return ZQE_OK;
      }
      case kConst:
        if (op != 14) return ZQE_INVALIDFILTER;
        return Constant(NW(off + 8), NW(off + 10), NW(off + 12), e);
      case kUnary: {
        Expr a;
        ZqeResult r = Node(NW(off + 8), depth + 1, a);
        if (r) return r;
        Append(e, a);
        if (op == 1 || op == 2) {
          // an empty text counts as blank
          std::string blank =
              a.type == ZQE_FLD_ALPHA ? "(coalesce(length(" + a.sql + "), 0) = 0)" : "(" + a.sql + " IS NULL)";
          e.sql = op == 1 ? blank : "(NOT " + blank + ")";
          e.logical = true;
          return ZQE_OK;
        }
        if (a.blob) return ZQE_INVALIDFILTER;
        if (op == 9) {
          e.sql = "(NOT " + Cond(a) + ")";
          e.logical = true;
          return ZQE_OK;
        }
        if (op == 15) {
          e.sql = "(-" + a.sql + ")";
          e.type = a.type;
          return ZQE_OK;
        }
        return ZQE_INVALIDFILTER;
      }
      case kBinary: {
        if (op == 10 || op == 11) return Chain(off, op, depth, e);
        Expr a, b;
        ZqeResult r = Node(NW(off + 8), depth + 1, a);
        if (!r) r = Node(NW(off + 10), depth + 1, b);
        if (r) return r;
        if (a.blob || b.blob) return ZQE_INVALIDFILTER;
        if (op >= 3 && op <= 8) return Comparison(op, a, b, e);
        if (op >= 16 && op <= 20) {
          bool text = a.type == ZQE_FLD_ALPHA || b.type == ZQE_FLD_ALPHA;
          if (text && op != 16) return ZQE_INVALIDFILTER;
          static const char* kOp[] = {" + ", " - ", " * ", " / ", " % "};
          std::string l = a.sql, rr = b.sql;
          if (op == 19) l = "CAST(" + l + " AS REAL)";
          Append(e, a);
          Append(e, b);
          e.sql = "(" + l + (text ? " || " : kOp[op - 16]) + rr + ")";
          e.type = a.type ? a.type : b.type;
          return ZQE_OK;
        }
        return ZQE_INVALIDFILTER;
      }
      case kCompare: {
        if (op != 3 && op != 30) return ZQE_INVALIDFILTER;
        WORD caseBlind = NW(off + 8), partial = NW(off + 10);
        Expr a, b;
        ZqeResult r = Node(NW(off + 12), depth + 1, a);
        if (!r) r = Node(NW(off + 14), depth + 1, b);
        if (r) return r;
        if (a.blob || b.blob) return ZQE_INVALIDFILTER;
        if (!a.isConst && b.isConst) std::swap(a, b);  // a: the value the other is matched with
        e.logical = true;
        bool text = a.type == ZQE_FLD_ALPHA || b.type == ZQE_FLD_ALPHA;
        if (text && a.isConst && partial == 0 && a.text.empty()) {
          e.sql = "1";  // an empty partial value matches every value
          return ZQE_OK;
        }
        if (!text) return Comparison(3, a, b, e);
        std::string coll = " COLLATE " + Quote(CollationName(t_.ld, caseBlind != 0));
        std::string l = StripCollate(a.sql), rr = StripCollate(b.sql);
        if (partial && partial != 0xFFFF) {
          std::string n = std::to_string(partial);
          l = "substr(" + l + ", 1, " + n + ")";
          rr = "substr(" + rr + ", 1, " + n + ")";
        }
        Append(e, b);
        Append(e, a);
        e.sql = "(" + rr + coll + " IS " + l + ")";
        return ZQE_OK;
      }
    }
    return ZQE_INVALIDFILTER;
  }

  // An AND or OR (op 10, 11) with the nodes of the same operator below it: the system's
  // filter compiler builds a list of alternatives or conditions as a chain of them, so the
  // chain is walked without recursion and its length is no depth. Its operands, left to
  // right, are joined as a balanced tree, whose depth SQLite's own parser takes. A node
  // met again in the walk (shared, or a cycle) is an operand of its own.
  ZqeResult Chain(size_t off, DWORD op, int depth, Expr& e) {
    std::vector<size_t> operands, stack = {off};
    std::set<size_t> walked;
    while (!stack.empty()) {
      size_t n = stack.back();
      stack.pop_back();
      bool link = n == off || (!done_.count(n) && n + 12 <= nodeSize_ && ND(n) == kBinary && ND(n + 4) == op);
      if (!link || !walked.insert(n).second) {
        operands.push_back(n);
        continue;
      }
      stack.push_back(NW(n + 10));  // the right operand after everything on the left
      stack.push_back(NW(n + 8));
    }
    std::vector<std::string> parts;
    for (size_t n : operands) {
      Expr a;
      if (ZqeResult r = Node(n, depth + 1, a)) return r;
      if (a.blob) return ZQE_INVALIDFILTER;
      Append(e, a);
      parts.push_back(Cond(a));
      if (e.vals.size() > kMaxValues) return ZQE_INVALIDFILTER;
    }
    const char* join = op == 10 ? " AND " : " OR ";
    while (parts.size() > 1) {
      std::vector<std::string> next;
      for (size_t i = 0; i + 1 < parts.size(); i += 2) next.push_back("(" + parts[i] + join + parts[i + 1] + ")");
      if (parts.size() % 2) next.push_back(std::move(parts.back()));
      parts.swap(next);
    }
    e.sql = std::move(parts[0]);
    e.logical = true;
    return ZQE_OK;
  }

  static std::string StripCollate(const std::string& s) {
    size_t p = s.rfind(" COLLATE ");
    return p == std::string::npos ? s : s.substr(0, p);
  }

  // l op r with blank lower than every value; op 3-8: =, <>, >, <, >=, <=.
  ZqeResult Comparison(DWORD op, const Expr& a, const Expr& b, Expr& e) {
    e.logical = true;
    // A field's collation decides text comparisons; put it on the left.
    std::string l = a.sql, r = b.sql;
    if (b.sql.find(" COLLATE ") != std::string::npos && a.sql.find(" COLLATE ") == std::string::npos) {
      size_t p = b.sql.rfind(" COLLATE ");
      l = "(" + a.sql + ")" + b.sql.substr(p);
    }
    if (op == 3 || op == 4) {
      Append(e, a);
      Append(e, b);
      e.sql = "(" + l + (op == 3 ? " IS " : " IS NOT ") + r + ")";
      return ZQE_OK;
    }
    static const char* kOp[] = {" > ", " < ", " >= ", " <= "};
    // coalesce(l op r, blank order): l op r when both have values, else by blankness
    Append(e, a);
    Append(e, b);
    Append(e, a);
    Append(e, b);
    e.sql = "coalesce(" + l + kOp[op - 5] + r + ", (" + a.sql + " IS NOT NULL)" + kOp[op - 5] + "(" + b.sql +
            " IS NOT NULL))";
    return ZQE_OK;
  }
};

DWORD NextFilterHandle() {
  static DWORD next = 0x4000;
  return ++next;
}

Cursor::FilterUse* FindUse(Cursor& c, hZqeFilter h) {
  for (auto& u : c.filters)
    if (u.handle == h) return &u;
  return nullptr;
}

}  // namespace

std::string FilterWhere(const Cursor& c, std::vector<sqlite3_value*>& values) {
  std::string w;
  for (auto& u : c.filters) {
    if (!u.active || u.filter->sql.empty()) continue;
    w += " AND " + u.filter->sql;
    values.insert(values.end(), u.filter->values.begin(), u.filter->values.end());
  }
  return w;
}

bool HasFilterFunctions(const Cursor& c) {
  for (auto& u : c.filters)
    if (u.active && u.filter->fn) return true;
  return false;
}

bool PassesFilterFunctions(Cursor& c, sqlite3_stmt* row) {
  if (!HasFilterFunctions(c)) return true;
  std::vector<const Filter*> fns;
  for (auto& u : c.filters)
    if (u.active && u.filter->fn) fns.push_back(u.filter.get());
  std::stable_sort(fns.begin(), fns.end(), [](const Filter* a, const Filter* b) { return a->priority < b->priority; });
  std::vector<BYTE> rec(c.table->recBufSize);
  RowToBuffer(*c.table, row, rec.data());
  // The function may read fields through the cursor; it sees a copy of the record.
  auto keep = c.table;
  for (const Filter* f : fns)
    if (!f->fn(f->client, rec.data())) return false;
  return true;
}

ZqeResult RowPassesFilters(Cursor& c, sqlite3_int64 rowid, bool* passes) {
  *passes = true;
  bool any = false;
  for (auto& u : c.filters) any = any || u.active;
  if (!any) return ZQE_OK;
  std::vector<sqlite3_value*> vals;
  std::string sql = "SELECT " + SelectList(*c.table) + " FROM records WHERE rowid = ?" + FilterWhere(c, vals);
  int rc;
  sqlite3_stmt* q = c.stmts.Get(c.table->db, sql, &rc);
  if (!q) return MapSqlite(rc);
  sqlite3_reset(q);
  sqlite3_clear_bindings(q);
  sqlite3_bind_int64(q, 1, rowid);
  for (size_t i = 0; i < vals.size(); i++) sqlite3_bind_value(q, int(i) + 2, vals[i]);
  rc = sqlite3_step(q);
  if (rc == SQLITE_ROW)
    *passes = PassesFilterFunctions(c, q);
  else if (rc == SQLITE_DONE)
    *passes = false;
  sqlite3_reset(q);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? ZqeResult(ZQE_OK) : MapSqlite(rc);
}

bool FilterCondition(hZqeCur cur, hZqeFilter filter, std::string& sql, size_t* values) {
  LOCKED_STATE;
  Cursor* c = GetCursor(cur);
  if (!c) return false;
  Cursor::FilterUse* u = FindUse(*c, filter);
  if (!u) return false;
  sql = u->filter->sql;
  if (values) *values = u->filter->values.size();
  return true;
}

}  // namespace zqe

using namespace zqe;

// A filter is compiled against the cursor's table when it is added, so a bad block is
// refused at once; it restricts the cursor once activated.
ZQEAPI ZqeAddFilter(hZqeCur cur, ULONG_PTR client, WORD priority, WORD, const BYTE* expr, ZqeFilterFn fn,
                    hZqeFilter* filter) {
  CURSOR_OR_FAIL(cur);
  if (!filter) return Report(ZQE_INVALIDPARAM, "");
  *filter = 0;
  auto f = std::make_shared<Filter>();
  f->client = client;
  f->priority = priority;
  f->fn = fn;
  if (expr) {
    WORD size;
    std::memcpy(&size, expr + 2, 2);
    if (size < 10) return Report(ZQE_INVALIDFILTER, c->name);
    ZqeResult r = Compiler(t, expr, size, *f).Run();
    if (r) return Report(r, c->name);
  }
  if (f->sql.empty() && !fn) return Report(ZQE_INVALIDFILTER, c->name);
  Cursor::FilterUse u;
  u.handle = NextFilterHandle();
  u.filter = f;
  c->filters.push_back(u);
  *filter = u.handle;
  return Report(ZQE_OK, "");
}

namespace {

// Applies a change of the cursor's filters: the walk restarts from the position.
ZqeResult ChangeFilters(Cursor& c, hZqeFilter h, int what) {
  if (h && !FindUse(c, h)) return ZQE_NOSUCHFILTER;
  Park(c);
  if (c.pos == Pos::On) c.pos = Pos::Crack;  // the record may no longer be one of the cursor's
  if (what == 2) {
    c.filters.erase(std::remove_if(c.filters.begin(), c.filters.end(),
                                   [&](const Cursor::FilterUse& u) { return !h || u.handle == h; }),
                    c.filters.end());
  } else {
    for (auto& u : c.filters)
      if (!h || u.handle == h) u.active = what == 1;
  }
  return ZQE_OK;
}

}  // namespace

ZQEAPI ZqeDropFilter(hZqeCur cur, hZqeFilter filter) {
  CURSOR_OR_FAIL(cur);
  return Report(ChangeFilters(*c, filter, 2), c->name);
}

ZQEAPI ZqeActivateFilter(hZqeCur cur, hZqeFilter filter) {
  CURSOR_OR_FAIL(cur);
  return Report(ChangeFilters(*c, filter, 1), c->name);
}

ZQEAPI ZqeDeactivateFilter(hZqeCur cur, hZqeFilter filter) {
  CURSOR_OR_FAIL(cur);
  return Report(ChangeFilters(*c, filter, 0), c->name);
}

namespace zqe {

// A filter made of an SQL condition over the record's columns and its values in order
// (owned by the filter), active at once: the records of a live answer of a query.
ZqeResult AddConditionFilter(Cursor& c, const std::string& sql, std::vector<sqlite3_value*> values) {
  auto f = std::make_shared<Filter>();
  f->sql = "(" + sql + ")";
  f->values = values;
  f->pool = std::move(values);
  Cursor::FilterUse u;
  u.handle = NextFilterHandle();
  u.filter = f;
  c.filters.push_back(u);
  return ChangeFilters(c, u.handle, 1);
}

}  // namespace zqe
