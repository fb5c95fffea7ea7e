// Imports 1 000 000 delimited rows (or the count given) into a table through the engine's text
// driver and exports them to a delimited file again, against the sqlite3 shell's .import and
// CSV output of the same file, by the alternating-process method of peer_run.h: each side of
// each comparison runs in processes of its own, in turn, `rounds` times (the shell through a
// `--run` process of this program that times it), and the figures are the medians and spreads
// of the sides and of the ratios (engine / shell) by round.
// - import: into an empty table made just before the clock in a folder of the process's own;
//   the shell's into a database file with the table made the same way.
// - export: the table the setup imported, into a new delimited file; the shell's CSV output
//   of its own database filled by the setup.
// The rows, the table and the shell's database are made once beforehand in a scratch folder,
// removed at the end.
//
//   xfer_bench [rows [rounds]]
//   xfer_bench --run <part> <folder> <rows>: one measurement, its seconds printed first
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "peer_run.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Now;
using benchzqe::Check;
using benchzqe::Fld;
using benchzqe::Count;
using benchzqe::Engine;

const char kSchema[] = "CREATE TABLE t(Id INTEGER, Name TEXT, Amount REAL);";

double Shell(const std::string& command) {
  double t0 = Now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return -1;
  }
  return Now() - t0;
}

std::vector<ZqeFieldDesc> Fields() {
  return {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 20), Fld("Amount", ZQE_FLD_NUMBER)};
}

// ROWS.CSV of `folder` into a new table ROWS.DB there (made before the clock); answers the
// seconds or a negative number, and the rows moved and the problems.
double Import(const std::string& folder, DWORD* moved, DWORD* problems) {
  Engine e;
  if (!e.open(folder)) return -1;
  std::vector<ZqeFieldDesc> fields = Fields();
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "ROWS.DB");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  if (!Check(ZqeCreateTable(e.db, 1, &b), "create")) return -1;
  const double t0 = Now();
  hZqeCur text = 0, table = 0;
  if (!Check(ZqeOpenTable(e.db, "ROWS.CSV", "ASCIIDRV-\"-,", nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &text),
             "text") ||
      !Check(ZqeOpenTable(e.db, "ROWS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &table), "table"))
    return -1;
  ZqeSetFieldMap(text, WORD(fields.size()), fields.data());
  *problems = *moved = 0;
  if (!Check(ZqeBatchMove(nullptr, text, nullptr, table, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr,
                          nullptr, nullptr, problems, nullptr, nullptr, 0, 0, moved, 1),
             "import"))
    return -1;
  const double t = Now() - t0;
  ZqeCloseCursor(&text);
  ZqeCloseCursor(&table);
  return t;
}

// ROWS.DB of `folder` into a new delimited file `out` there; answers the seconds or a negative
// number, and the rows moved.
double Export(const std::string& folder, const char* out, DWORD* moved) {
  Engine e;
  if (!e.open(folder)) return -1;
  std::vector<ZqeFieldDesc> fields = Fields();
  hZqeCur text = 0, table = 0;
  if (!Check(ZqeOpenTable(e.db, "ROWS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &table), "table"))
    return -1;
  const double t0 = Now();
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, out);
  std::strcpy(b.tableType, "ASCIIDRV");
  if (!Check(ZqeCreateTable(e.db, 1, &b), "create text") ||
      !Check(ZqeOpenTable(e.db, out, "ASCIIDRV-\"-,", nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &text), "text"))
    return -1;
  ZqeSetFieldMap(text, WORD(fields.size()), fields.data());
  ZqeSetToBegin(table);
  DWORD problems = 0;
  *moved = 0;
  if (!Check(ZqeBatchMove(nullptr, table, nullptr, text, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr,
                          nullptr, nullptr, &problems, nullptr, nullptr, 0, 0, moved, 1),
             "export"))
    return -1;
  const double t = Now() - t0;
  ZqeCloseCursor(&text);
  ZqeCloseCursor(&table);
  return t;
}

// The shell's database `file` with the empty table, then the rows imported into it (timed).
double ShellImport(const std::string& file, const std::string& rows) {
  if (Shell("sqlite3 '" + file + "' '" + kSchema + "'") < 0) return -1;
  return Shell("sqlite3 '" + file + "' '.mode csv' '.import " + rows + " t'");
}

// The number of rows of the shell's table, or -1.
long ShellCount(const std::string& file) {
  FILE* f = popen(("sqlite3 '" + file + "' 'SELECT count(*) FROM t'").c_str(), "r");
  if (!f) return -1;
  long count = -1;
  if (std::fscanf(f, "%ld", &count) != 1) count = -1;
  return pclose(f) == 0 ? count : -1;
}

// The lines of a delimited file, or -1.
long Lines(const std::string& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return -1;
  long lines = 0;
  char buf[65536];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
    for (std::size_t i = 0; i < got; i++) lines += buf[i] == '\n';
  std::fclose(f);
  return lines;
}

// One measurement in a process of its own, under the scratch folder `dir`.
int Run(const std::string& part, const std::string& dir, long n) {
  const benchzqe::Scratch folder("run", dir);
  if (folder.dir.empty()) return 1;
  const std::string& sub = folder.dir;
  double t = -1;
  long got = -1;
  if (part == "import-engine") {
    DWORD moved = 0, problems = 0;
    if (link((dir + "/ROWS.CSV").c_str(), (sub + "/ROWS.CSV").c_str()) == 0) t = Import(sub, &moved, &problems);
    got = long(moved);
  } else if (part == "export-engine") {
    // The table the setup made, under a name of its own in this folder.
    DWORD moved = 0;
    if (link((dir + "/table/ROWS.DB").c_str(), (sub + "/ROWS.DB").c_str()) == 0) t = Export(sub, "OUT.CSV", &moved);
    got = long(moved);
  } else if (part == "import-sqlite") {
    t = ShellImport(sub + "/peer.sqlite", dir + "/ROWS.CSV");
    if (t >= 0) got = ShellCount(sub + "/peer.sqlite");
  } else if (part == "export-sqlite") {
    t = Shell("sqlite3 -csv '" + dir + "/peer.sqlite' 'SELECT * FROM t' > '" + sub + "/peer.csv'");
    if (t >= 0) got = Lines(sub + "/peer.csv");
  } else {
    std::fprintf(stderr, "xfer_bench: no part %s (import- or export- with engine or sqlite)\n", part.c_str());
    return 2;
  }
  if (t < 0) return 1;
  if (got != n) {
    std::fprintf(stderr, "xfer_bench: %s moved %ld of %ld rows\n", part.c_str(), got, n);
    return 1;
  }
  std::printf("%.6f\n", t);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const long n = argc == 5 ? Count(argv[4]) : -1;
    if (n < 0) {
      std::fprintf(stderr, "usage: xfer_bench --run <part> <folder> <rows>\n");
      return 2;
    }
    return Run(argv[2], argv[3], n);
  }
  const long n = argc > 1 ? Count(argv[1]) : 1000000;
  const long rounds = argc > 2 ? Count(argv[2]) : 7;
  if (n < 0 || rounds < 0 || argc > 3) {
    std::fprintf(stderr, "usage: xfer_bench [rows [rounds]] (both whole numbers above zero)\n");
    return 2;
  }
  const benchzqe::Scratch scratch("xferbench");
  if (scratch.dir.empty()) return 1;
  const std::string dir = scratch.dir;
  {
    FILE* f = std::fopen((dir + "/ROWS.CSV").c_str(), "wb");
    if (!f) return 1;
    for (long i = 1; i <= n; ++i) std::fprintf(f, "%ld,\"Name %ld\",%ld.5\r\n", i, i, i % 1000);
    if (std::fclose(f) != 0) return 1;
  }
  // The table the exports read, and the shell's database of the same rows.
  DWORD moved = 0, problems = 0;
  const std::string table = dir + "/table";
  if (mkdir(table.c_str(), 0700) != 0 || link((dir + "/ROWS.CSV").c_str(), (table + "/ROWS.CSV").c_str()) != 0 ||
      Import(table, &moved, &problems) < 0 || ShellImport(dir + "/peer.sqlite", dir + "/ROWS.CSV") < 0)
    return 1;
  if (long(moved) != n || problems != 0 || ShellCount(dir + "/peer.sqlite") != n) {
    std::fprintf(stderr, "xfer_bench: the setup moved %lu rows with %lu problems\n", (unsigned long)moved,
                 (unsigned long)problems);
    return 1;
  }
  const std::string self = benchpeer::selfPath(), count = std::to_string(n);
  const int r = int(rounds);
  std::printf("rows %ld, %d alternating rounds, each side a process of its own\n", n, r);
  std::printf("import (aim at most 1.2)\n");
  benchpeer::printAlternation(
      benchpeer::alternate({{self, "--run", "import-engine", dir, count}, {self, "--run", "import-sqlite", dir, count}},
                           r),
      {"engine", "sqlite3 .import"});
  std::printf("export (aim at most 1.2)\n");
  benchpeer::printAlternation(
      benchpeer::alternate({{self, "--run", "export-engine", dir, count}, {self, "--run", "export-sqlite", dir, count}},
                           r),
      {"engine", "sqlite3 CSV output"});
  return 0;
}
