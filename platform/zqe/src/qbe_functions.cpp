// The SQL functions that compiled queries call: the sample standard deviation and variance
// of CALC STD and CALC VAR (Welford's running sums, so large values lose no precision).
#include <sqlite3.h>

#include <cmath>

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
  sqlite3_create_function(db, "zqe_var", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, SpreadStep,
                          VarFinal);
  sqlite3_create_function(db, "zqe_std", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, SpreadStep,
                          StdFinal);
}

}  // namespace zqe::qbe
