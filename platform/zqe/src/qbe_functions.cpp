// The SQL functions that compiled queries call: the sample standard deviation and variance
// of CALC STD and CALC VAR (Welford's running sums, so large values lose no precision),
// and the plain text of a formatted memo that criteria compare.
#include <sqlite3.h>

#include <cmath>

#include "callbacks.h"
#include "core.h"
#include "langdrv.h"
#include "qbe.h"

namespace zqe::qbe {
namespace {

struct Spread {
  sqlite3_int64 n;
  double mean, m2;
};

void SpreadStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;  // blanks do not count
  auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, sizeof(Spread)));
  if (!s) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  double x = sqlite3_value_double(argv[0]);
  s->n++;
  double delta = x - s->mean;
  s->mean += delta / double(s->n);
  s->m2 += delta * (x - s->mean);
}

// The variance of fewer than two values is blank.
bool Variance(sqlite3_context* ctx, double& v) {
  auto* s = static_cast<Spread*>(sqlite3_aggregate_context(ctx, 0));
  if (!s || s->n < 2) {
    sqlite3_result_null(ctx);
    return false;
  }
  v = s->m2 / double(s->n - 1);
  return true;
}

void VarFinal(sqlite3_context* ctx) {
  double v;
  if (Variance(ctx, v)) sqlite3_result_double(ctx, v);
}

void StdFinal(sqlite3_context* ctx) {
  double v;
  if (Variance(ctx, v)) sqlite3_result_double(ctx, std::sqrt(v));
}

}  // namespace

void RegisterQueryFunctions(sqlite3* db) {
  sqlite3_create_function(db, "zqe_var", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, SpreadStep, VarFinal);
  sqlite3_create_function(db, "zqe_std", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, SpreadStep, StdFinal);
}

}  // namespace zqe::qbe

namespace zqe {
namespace {

// zqe_memotext(value, driver number): the plain text of a stored formatted memo as the
// session's text locator finds it, in the bytes of the table's code page; the value as
// stored when there is no locator or the value is no formatted memo.
void MemoText(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const char* p = static_cast<const char*>(sqlite3_value_blob(argv[0]));
  size_t n = size_t(sqlite3_value_bytes(argv[0]));
  const LangDriver* d = FindDriverByNumber(WORD(sqlite3_value_int(argv[1])));
  if (!d) d = DriverAt(0);
  bool ascii = !p || IsAscii(p, n);
  std::string bytes = !p ? std::string() : ascii ? std::string(p, n) : Utf8ToDriver(d, p, n);
  size_t at = 0, length = 0;
  if (!LocateMemoText(bytes, &at, &length)) return sqlite3_result_text(ctx, p ? p : "", int(n), SQLITE_TRANSIENT);
  std::string text = bytes.substr(at, length);
  if (!IsAscii(text.data(), text.size())) text = DriverToUtf8(d, text.data(), text.size());
  sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

void RegisterMemoText(sqlite3* db) {
  sqlite3_create_function(db, "zqe_memotext", 2, SQLITE_UTF8, nullptr, MemoText, nullptr, nullptr);
}

}  // namespace zqe
