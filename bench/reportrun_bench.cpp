// A report run's data over 1 000 000 records (or the count given): two group levels (Region,
// then Customer) whose inner level has a Sum, an Avg and a Count of the amount and a Unique
// Count of a code, finished into the run's spool group by group, against SQLite's GROUP BY with
// SUM, AVG, COUNT and COUNT(DISTINCT) over the same table file. The table is made once in a
// scratch folder; then each side runs in processes of its own, alternating (peer_run.h): each
// process runs its side twice and prints its fastest (wall seconds). Prints the median and
// spread of each side and of the ratio (run / SQLite) by round. Fewer records to a customer give
// more groups, each of whose values the run finishes into the spool and looks up there.
//
//   reportrun_bench [records [rounds [records-per-customer]]]   (1000 records to a customer)
//   reportrun_bench --run report|sqlite <folder> <records> <records-per-customer>: one process
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/tablelink.h"
#include "form_bench.h"
#include "peer_run.h"
#include "objsvc/reportdata.h"
#include "testsupport/zqebatch.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Check;
using benchzqe::Fld;
using benchzqe::Now;

// Record i, with p records to a customer: Region (i - 1) / 100p, Customer (i - 1) / p, Amount
// (i * 7919) % 100003, Code i % 700 (so that a customer of a thousand records holds 700 distinct
// codes).
long gPerCustomer = 1000;
long regionOf(long i) { return (i - 1) / (100 * gPerCustomer); }
long customerOf(long i) { return (i - 1) / gPerCustomer; }
double amountOf(long i) { return double((long long)i * 7919 % 100003); }
long codeOf(long i) { return i % 700; }

bool fill(hZqeDb db, long n) {
  const std::vector<ZqeFieldDesc> fields = {Fld("Id", ZQE_FLD_LONG), Fld("Region", ZQE_FLD_LONG),
                                            Fld("Customer", ZQE_FLD_LONG), Fld("Amount", ZQE_FLD_NUMBER),
                                            Fld("Code", ZQE_FLD_LONG)};
  return Check(testsupport::MakeZqeBatchTable(db, "SALES", fields, true, LONG(n),
                                              [](hZqeCur c, BYTE* rec, LONG i) {
                                                LONG region = LONG(regionOf(i)), customer = LONG(customerOf(i)),
                                                     code = LONG(codeOf(i));
                                                double amount = amountOf(i);
                                                ZqeResult r = ZqePutField(c, 1, rec, &i);
                                                if (!r) r = ZqePutField(c, 2, rec, &region);
                                                if (!r) r = ZqePutField(c, 3, rec, &customer);
                                                if (!r) r = ZqePutField(c, 4, rec, &amount);
                                                if (!r) r = ZqePutField(c, 5, rec, &code);
                                                return r;
                                              }),
               "fill");
}

// What both sides must answer: the number of customer groups, the sum of their sums and of their
// distinct counts.
struct Answer {
  long groups = 0;
  double sum = 0, distinct = 0, count = 0;
};
Answer expected(long n) {
  Answer a;
  std::vector<bool> seen(700);
  long customer = -1;
  long distinct = 0;
  for (long i = 1; i <= n; ++i) {
    if (customerOf(i) != customer) {
      a.distinct += double(distinct);
      distinct = 0;
      std::fill(seen.begin(), seen.end(), false);
      customer = customerOf(i);
      ++a.groups;
    }
    if (!seen[std::size_t(codeOf(i))]) seen[std::size_t(codeOf(i))] = true, ++distinct;
    a.sum += amountOf(i);
    a.count += 1;
  }
  a.distinct += double(distinct);
  return a;
}

long positive(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == 0 && v > 0 ? v : 0;
}

double numberOf(const objsvc::ValueSpool::Found& f) {
  double d = 0;
  if (f.value.size() == 8) std::memcpy(&d, f.value.data(), 8);
  if (f.value.size() == 4) {
    std::uint32_t u = 0;
    std::memcpy(&u, f.value.data(), 4);
    d = u;
  }
  return d;
}

void endForms(formbench::Start& start) {
  if (start.db) ZqeCloseDatabase(&start.db);
  VNMexit(AppGetInfo()->session);
  ClearErrorStack(AppGetInfo());
  DriftalEntry(nullptr, 3, 0, 0);
  (void)std::system(("rm -rf '" + start.dir + "'").c_str());
}

// One pass of the run over the table: its answer.
bool runOnce(TableLink* sales, Answer* out) {
  objsvc::ReportRun* made = nullptr;
  if (objsvc::ReportRun::start(sales, {{2, objsvc::GroupBreak::kValue, 0, false}, {3, objsvc::GroupBreak::kValue, 0, false}},
                               &made))
    return false;
  std::unique_ptr<objsvc::ReportRun> run(made);
  std::uint32_t sum = 0, avg = 0, count = 0, unique = 0;
  if (run->addSummary(4, kRPSum, 0, 2, &sum) || run->addSummary(4, kRPAvg, 0, 2, &avg) ||
      run->addSummary(4, kRPCount, 0, 2, &count) || run->addSummary(5, kRPCount, kRPUnique, 2, &unique))
    return false;
  for (;;) {
    run->aggregate();
    if (run->groupBreak() == run->reportLevel() || run->recNext() != 0) break;
  }
  Answer a;
  objsvc::ValueSpool::Found f;
  for (std::uint32_t g = 1; run->value(sum, g, &f); ++g) {
    ++a.groups;
    a.sum += numberOf(f);
    if (run->value(unique, g, &f)) a.distinct += numberOf(f);
    if (run->value(count, g, &f)) a.count += numberOf(f);
  }
  *out = a;
  return true;
}

int runReport(const std::string& folder, long n) {
  formbench::Start start;
  if (!formbench::StartForms("reportrunbench", start)) return 1;
  TableLink* sales = FMcreateTableLink(AppGetInfo()->session, (vrplat::DosPathOf(folder) + "\\SALES").c_str());
  if (!sales || FMopenTable(sales, TLOPEN_DATA)) {
    std::fprintf(stderr, "the table could not be opened\n");
    endForms(start);
    return 1;
  }
  double best = 1e9;
  Answer got;
  bool ok = true;
  for (int round = 0; ok && round < 2; ++round) {
    const double t0 = Now();
    ok = runOnce(sales, &got);
    best = std::min(best, Now() - t0);
  }
  FMdestroyTableLink(sales);
  endForms(start);
  const Answer want = expected(n);
  if (!ok || got.groups != want.groups || got.sum != want.sum || got.distinct != want.distinct ||
      got.count != want.count) {
    std::fprintf(stderr, "the run's answer is wrong: %ld groups, sum %.0f, distinct %.0f, count %.0f\n", got.groups,
                 got.sum, got.distinct, got.count);
    return 1;
  }
  std::printf("%.6f %ld %.0f\n", best, got.groups, got.sum);
  return 0;
}

bool raw(const std::string& dir, Answer* out) {
  sqlite3* db = nullptr;
  bool got = sqlite3_open_v2((dir + "/SALES.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  sqlite3_stmt* q = nullptr;
  got = got && sqlite3_prepare_v2(db,
                                  "SELECT SUM(\"Amount\"), AVG(\"Amount\"), COUNT(\"Amount\"), COUNT(DISTINCT \"Code\") "
                                  "FROM records GROUP BY \"Region\", \"Customer\" ORDER BY \"Region\", \"Customer\"",
                                  -1, &q, nullptr) == SQLITE_OK;
  Answer a;
  while (got && sqlite3_step(q) == SQLITE_ROW) {
    ++a.groups;
    a.sum += sqlite3_column_double(q, 0);
    a.count += sqlite3_column_double(q, 2);
    a.distinct += sqlite3_column_double(q, 3);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  *out = a;
  return got;
}

int runSqlite(const std::string& folder, long n) {
  double best = 1e9;
  Answer got;
  for (int round = 0; round < 2; ++round) {
    const double t0 = Now();
    if (!raw(folder, &got)) {
      std::fprintf(stderr, "SQLite could not read %s/SALES.DB\n", folder.c_str());
      return 1;
    }
    best = std::min(best, Now() - t0);
  }
  const Answer want = expected(n);
  if (got.groups != want.groups || got.sum != want.sum || got.distinct != want.distinct || got.count != want.count) {
    std::fprintf(stderr, "SQLite's answer is wrong\n");
    return 1;
  }
  std::printf("%.6f %ld %.0f\n", best, got.groups, got.sum);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const long n = argc > 4 ? positive(argv[4]) : 0;
    gPerCustomer = argc > 5 ? positive(argv[5]) : 0;
    const bool report = argc > 2 && std::strcmp(argv[2], "report") == 0;
    if (argc != 6 || n == 0 || gPerCustomer == 0 || (!report && std::strcmp(argv[2], "sqlite") != 0)) {
      std::fprintf(stderr, "usage: reportrun_bench --run report|sqlite <folder> <records> <records-per-customer>\n");
      return 2;
    }
    return report ? runReport(argv[3], n) : runSqlite(argv[3], n);
  }
  const long n = argc > 1 ? positive(argv[1]) : 1000000;
  const long rounds = argc > 2 ? positive(argv[2]) : 5;
  gPerCustomer = argc > 3 ? positive(argv[3]) : 1000;
  if (argc > 4 || n == 0 || n > 100000000 || rounds == 0 || gPerCustomer == 0 || gPerCustomer > 1000000) {
    std::fprintf(stderr, "usage: reportrun_bench [records [rounds [records-per-customer]]] (positive whole numbers)\n");
    return 2;
  }
  formbench::Start start;
  if (!formbench::StartForms("reportrunbench", start)) return 1;
  const bool filled = fill(start.db, n);
  const std::string folder = start.dir;
  ZqeCloseDatabase(&start.db);
  if (!filled) {
    endForms(start);
    return 1;
  }
  const std::string self = benchpeer::selfPath(), count = std::to_string(n), per = std::to_string(gPerCustomer);
  const benchpeer::Alternation a = benchpeer::alternate(
      {{self, "--run", "report", folder, count, per}, {self, "--run", "sqlite", folder, count, per}}, int(rounds));
  std::printf("a run with two group levels, Sum, Avg, Count and a Unique Count over %ld records, %ld to a customer, "
              "%ld alternating rounds (the fastest of two a process, wall seconds; aim: within 4)\n",
              n, gPerCustomer, rounds);
  benchpeer::printAlternation(a, {"report run", "SQLite GROUP BY"});
  endForms(start);
  return a.times[0].runs == int(rounds) && a.times[1].runs == int(rounds) ? 0 : 1;
}
