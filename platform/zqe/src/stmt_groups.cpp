// Grouped answers in one pass: the records a grouped query summarises are read once, in the
// order they come, each added to its group's summaries as SQLite's own count(), sum(), avg(),
// min() and max() add them; the groups are then sorted. SQLite's GROUP BY sorts every record
// by its group first, which over many records and few groups is most of the query's time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "stmt_state.h"

namespace zqe {
namespace st {

namespace {

using PassField = qbe::Compiled::PassField;

// From this release on SQLite's sum() and avg() compensate the rounding of their additions,
// which a plain running sum does not give bit for bit; a newer library answers by its own
// GROUP BY.
constexpr int kCompensatedSums = 3043000;

// Values compared as SQLite compares them with its plain (BINARY) collating sequence: null,
// then numbers by value (a whole number and a real exactly), then texts and blobs by their
// bytes, the shorter first where one begins the other.
int StorageRank(int type) {
  switch (type) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return 2;
    default: return 3;
  }
}

int WholeAndReal(sqlite3_int64 i, double r) {
  if (r < -9223372036854775808.0) return 1;
  if (r >= 9223372036854775808.0) return -1;
  const auto y = sqlite3_int64(r);
  if (i < y) return -1;
  if (i > y) return 1;
  const double s = double(i);
  return s < r ? -1 : s > r ? 1 : 0;
}

int Compare(sqlite3_value* a, sqlite3_value* b) {
  const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
  const int ra = StorageRank(ta), rb = StorageRank(tb);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) return 0;
  if (ra == 1) {
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
      const sqlite3_int64 x = sqlite3_value_int64(a), y = sqlite3_value_int64(b);
      return x < y ? -1 : x > y;
    }
    if (ta == SQLITE_FLOAT && tb == SQLITE_FLOAT) {
      const double x = sqlite3_value_double(a), y = sqlite3_value_double(b);
      return x < y ? -1 : x > y;
    }
    if (ta == SQLITE_INTEGER) return WholeAndReal(sqlite3_value_int64(a), sqlite3_value_double(b));
    return -WholeAndReal(sqlite3_value_int64(b), sqlite3_value_double(a));
  }
  const void* x = ra == 2 ? static_cast<const void*>(sqlite3_value_text(a)) : sqlite3_value_blob(a);
  const int nx = sqlite3_value_bytes(a);
  const void* y = rb == 2 ? static_cast<const void*>(sqlite3_value_text(b)) : sqlite3_value_blob(b);
  const int ny = sqlite3_value_bytes(b);
  const int n = std::min(nx, ny);
  const int c = n > 0 ? std::memcmp(x, y, size_t(n)) : 0;
  return c != 0 ? c : nx - ny;
}

// One summary of one group: sum() and avg() keep a whole sum while it is exact and a real sum
// of every value; count() the values that are not null; min() and max() the first value of
// the least or greatest.
struct Summary {
  sqlite3_int64 count = 0, whole = 0;
  double real = 0;
  bool approx = false, overflow = false;
  sqlite3_value* best = nullptr;
};

struct Group {
  std::vector<sqlite3_value*> keys;
  std::vector<Summary> summaries;  // one for each answer field
};

class OnePass : public RowSink {
 public:
  explicit OnePass(const qbe::Compiled& c) : c_(c) {}
  ~OnePass() override {
    for (Group& g : groups_) {
      for (sqlite3_value* v : g.keys) sqlite3_value_free(v);
      for (Summary& m : g.summaries) sqlite3_value_free(m.best);
    }
    sqlite3_finalize(make_);
  }

  bool Start(sqlite3* db, sqlite3_stmt* q) override {
    db_ = db;
    const int n = sqlite3_column_count(q);
    if (n < c_.passKeys) return false;
    std::vector<bool> compared(size_t(n), false);
    for (int i = 0; i < c_.passKeys; i++) compared[size_t(i)] = true;
    for (const PassField& f : c_.passFields) {
      if (f.column < 0 || f.column >= n) return false;
      if (f.kind == PassField::Min || f.kind == PassField::Max) compared[size_t(f.column)] = true;
    }
    // The groups and the least and greatest values compare by the collating sequence of their
    // column; only the plain one is SQLite's byte order.
    for (int i = 0; i < n; i++) {
      const char* origin = compared[size_t(i)] ? sqlite3_column_origin_name(q, i) : nullptr;
      if (!origin) continue;
      const char* sequence = nullptr;
      if (sqlite3_table_column_metadata(db, sqlite3_column_database_name(q, i), sqlite3_column_table_name(q, i),
                                        origin, nullptr, &sequence, nullptr, nullptr, nullptr) != SQLITE_OK ||
          !sequence || sqlite3_stricmp(sequence, "BINARY") != 0)
        return false;
    }
    return true;
  }

  bool Row(sqlite3_stmt* q) override {
    key_.clear();
    for (int i = 0; i < c_.passKeys; i++) AddKey(q, i);
    auto found = index_.find(key_);
    size_t at;
    if (found == index_.end()) {
      at = groups_.size();
      index_.emplace(key_, at);
      Group g;
      for (int i = 0; i < c_.passKeys; i++) g.keys.push_back(sqlite3_value_dup(sqlite3_column_value(q, i)));
      g.summaries.resize(c_.passFields.size());
      groups_.push_back(std::move(g));
    } else {
      at = found->second;
    }
    Group& g = groups_[at];
    for (size_t k = 0; k < c_.passFields.size(); k++) {
      const PassField& f = c_.passFields[k];
      if (f.kind == PassField::Key) continue;
      Summary& m = g.summaries[k];
      const int type = sqlite3_column_type(q, f.column);
      if (type == SQLITE_NULL) continue;
      switch (f.kind) {
        case PassField::Count: m.count++; break;
        case PassField::Sum:
        case PassField::Average:
          // A text or blob summed is read as a number its own way: the statement answers that.
          if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
          m.count++;
          if (type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(q, f.column);
            m.real += double(v);
            if (!m.approx && !m.overflow && __builtin_add_overflow(m.whole, v, &m.whole)) m.approx = m.overflow = true;
          } else {
            m.real += sqlite3_column_double(q, f.column);
            m.approx = true;
          }
          break;
        default: {
          sqlite3_value* v = sqlite3_column_value(q, f.column);
          const int c = m.best ? Compare(m.best, v) : 0;
          if (!m.best || (f.kind == PassField::Max ? c < 0 : c > 0)) {
            sqlite3_value_free(m.best);
            m.best = sqlite3_value_dup(v);
            if (!m.best) return false;
          }
          break;
        }
      }
    }
    return true;
  }

  // The answer's records, one a group, in the answer's order; false when a sum went beyond
  // whole numbers (SQLite's sum() fails there, which its statement reports).
  bool Answer(Rows& rows) {
    if (sqlite3_prepare_v2(db_, "SELECT ?1", -1, &make_, nullptr) != SQLITE_OK) return false;
    for (Group& g : groups_) {
      std::vector<sqlite3_value*> row;
      bool ok = true;
      for (size_t k = 0; k < c_.passFields.size() && ok; k++) {
        const PassField& f = c_.passFields[k];
        const Summary& m = g.summaries[k];
        sqlite3_value* v = nullptr;
        if (f.kind == PassField::Key) {
          v = sqlite3_value_dup(g.keys[size_t(f.column)]);
        } else if ((f.kind == PassField::Min || f.kind == PassField::Max) && m.best) {
          v = sqlite3_value_dup(m.best);
        } else {
          sqlite3_reset(make_);
          if (f.kind == PassField::Count)
            sqlite3_bind_int64(make_, 1, m.count);
          else if (m.count == 0 || f.kind == PassField::Min || f.kind == PassField::Max)
            sqlite3_bind_null(make_, 1);
          else if (f.kind == PassField::Average)
            sqlite3_bind_double(make_, 1, m.real / double(m.count));
          else if (m.overflow)
            ok = false;
          else if (m.approx)
            sqlite3_bind_double(make_, 1, m.real);
          else
            sqlite3_bind_int64(make_, 1, m.whole);
          if (ok && sqlite3_step(make_) == SQLITE_ROW) v = sqlite3_value_dup(sqlite3_column_value(make_, 0));
        }
        if (!v) ok = false;
        row.push_back(v);
      }
      if (!ok) {
        for (sqlite3_value* v : row) sqlite3_value_free(v);
        return false;
      }
      rows.push_back(std::move(row));
    }
    const auto& sort = c_.passSort;
    std::sort(rows.begin(), rows.end(), [&sort](const std::vector<sqlite3_value*>& a, const std::vector<sqlite3_value*>& b) {
      for (const auto& k : sort) {
        const int c = Compare(a[size_t(k.first)], b[size_t(k.first)]);
        if (c != 0) return k.second ? c > 0 : c < 0;
      }
      return false;
    });
    return true;
  }

 private:
  // A group's values as bytes that are equal when SQLite finds the values equal: a real that
  // is a whole number is that number.
  void AddKey(sqlite3_stmt* q, int i) {
    const int type = sqlite3_column_type(q, i);
    auto put = [this](char tag, const void* bytes, size_t n) {
      key_ += tag;
      if (tag == 't' || tag == 'b') {
        const auto length = std::uint32_t(n);
        key_.append(reinterpret_cast<const char*>(&length), sizeof length);
      }
      key_.append(static_cast<const char*>(bytes), n);
    };
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
      const double r = sqlite3_column_double(q, i);
      sqlite3_int64 whole = sqlite3_column_int64(q, i);
      if (type == SQLITE_INTEGER || (r == std::floor(r) && r >= -9223372036854775808.0 && r < 9223372036854775808.0)) {
        if (type == SQLITE_FLOAT) whole = sqlite3_int64(r);
        put('i', &whole, sizeof whole);
      } else {
        put('f', &r, sizeof r);
      }
    } else if (type == SQLITE_TEXT) {
      const unsigned char* text = sqlite3_column_text(q, i);
      put('t', text, size_t(sqlite3_column_bytes(q, i)));
    } else if (type == SQLITE_BLOB) {
      const void* blob = sqlite3_column_blob(q, i);
      put('b', blob, size_t(sqlite3_column_bytes(q, i)));
    } else {
      key_ += 'n';
    }
  }

  const qbe::Compiled& c_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* make_ = nullptr;  // gives a summary's value its SQLite value
  std::string key_;
  std::unordered_map<std::string, size_t> index_;
  std::vector<Group> groups_;
};

}  // namespace

bool GroupInOnePass(const Stmt& s, Rows& rows, ZqeResult* r) {
  const qbe::Compiled& c = s.comp;
  if (c.kind != qbe::Compiled::Select || c.passSql.empty() || sqlite3_libversion_number() >= kCompensatedSums)
    return false;
  // A server's tables group there.
  for (const std::string& p : s.paths)
    if (IsServerTablePath(p)) return false;
  OnePass pass(c);
  Rows none;
  *r = RunSelect(s, c.passSql, c.params, none, nullptr, nullptr, &pass);
  if (*r) return true;
  if (pass.declined) return false;
  if (!pass.Answer(rows)) {
    for (auto& row : rows)
      for (sqlite3_value* v : row) sqlite3_value_free(v);
    rows.clear();
    return false;
  }
  return true;
}

}  // namespace st
}  // namespace zqe
