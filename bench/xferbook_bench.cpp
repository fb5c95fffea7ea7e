// Imports a BIFF8 workbook of 100 000 rows of 10 columns (or the rows given; a sheet holds at
// most 65 536 rows, so the rows are split over two sheets) into a table the
// way a spreadsheet import does it (the workbook's stream read from its compound file, its
// cell range converted into delimited text, the text read into a new table through the
// engine's text driver), against ssconvert turning the same workbook into CSV, by the
// alternating-process method of peer_run.h: each side runs in processes of its own, in turn,
// `rounds` times, and the figures are the medians and spreads of the sides and of the ratios
// (import / ssconvert) by round. The workbook is made once beforehand by ssconvert from a CSV
// file, in a scratch folder removed at the end.
//
//   xferbook_bench [rows [rounds]]
//   xferbook_bench --run <part> <folder> <rows>: one measurement, its seconds printed first
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peer_run.h"
#include "vrplat/hostpath.h"
#include "maker/sklk110.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Check;
using benchzqe::Count;
using benchzqe::Engine;
using benchzqe::Fld;
using benchzqe::Now;

constexpr int kColumns = 10;

double Shell(const std::string& command) {
  const double t0 = Now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return -1;
  }
  return Now() - t0;
}

// BOOK.XLS of `folder` into a new table ROWS.DB there; answers the seconds or a negative
// number, and the rows moved.
double Import(const std::string& folder, DWORD* moved) {
  Engine e;
  if (!e.open(folder)) return -1;
  std::vector<ZqeFieldDesc> fields;
  fields.push_back(Fld("Id", ZQE_FLD_LONG));
  for (int c = 1; c < kColumns; ++c)
    fields.push_back(c % 2 ? Fld(("T" + std::to_string(c)).c_str(), ZQE_FLD_ALPHA, 20)
                           : Fld(("N" + std::to_string(c)).c_str(), ZQE_FLD_NUMBER));
  const double t0 = Now();
  std::ifstream in(folder + "/BOOK.XLS", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string bytes = s.str();
  LONG kind = 0;
  if (!sklk::ExcelRecordStream(bytes, &kind) || kind != 44) return -1;
  sklk::CellGrid grid;
  grid.range.lastPage = 1;
  grid.range.lastRow = 65535;
  grid.range.lastCol = kColumns - 1;
  if (sklk::ExcelCells(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), true, grid)) return -1;
  const std::string text = grid.Lines(7);
  {
    std::ofstream out(folder + "/ROWS.TXT", std::ios::binary);
    out.write(text.data(), std::streamsize(text.size()));
  }
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "ROWS.DB");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  if (!Check(ZqeCreateTable(e.db, 1, &b), "create")) return -1;
  hZqeCur txt = 0, table = 0;
  if (!Check(ZqeOpenTable(e.db, "ROWS.TXT", "ASCIIDRV-\"-\x07", nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &txt),
             "text") ||
      !Check(ZqeOpenTable(e.db, "ROWS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &table), "table"))
    return -1;
  ZqeSetFieldMap(txt, WORD(fields.size()), fields.data());
  DWORD problems = 0;
  *moved = 0;
  if (!Check(ZqeBatchMove(nullptr, txt, nullptr, table, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr,
                          nullptr, nullptr, &problems, nullptr, nullptr, 0, 0, moved, 1),
             "import"))
    return -1;
  const double t = Now() - t0;
  ZqeCloseCursor(&txt);
  ZqeCloseCursor(&table);
  if (problems) std::fprintf(stderr, "xferbook_bench: %lu problems\n", (unsigned long)problems);
  return t;
}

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

int Run(const std::string& part, const std::string& dir, long n) {
  const benchzqe::Scratch folder("run", dir);
  if (folder.dir.empty()) return 1;
  const std::string& sub = folder.dir;
  double t = -1;
  long got = -1;
  if (part == "import") {
    DWORD moved = 0;
    if (link((dir + "/BOOK.XLS").c_str(), (sub + "/BOOK.XLS").c_str()) == 0) t = Import(sub, &moved);
    got = long(moved);
  } else if (part == "ssconvert") {
    t = Shell("ssconvert -S '" + dir + "/BOOK.XLS' '" + sub + "/out%n.csv' >/dev/null 2>&1");
    if (t >= 0) got = Lines(sub + "/out0.csv") + Lines(sub + "/out1.csv");
  } else {
    std::fprintf(stderr, "xferbook_bench: no part %s (import or ssconvert)\n", part.c_str());
    return 2;
  }
  if (t < 0) return 1;
  if (got != n) {
    std::fprintf(stderr, "xferbook_bench: %s gave %ld of %ld rows\n", part.c_str(), got, n);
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
      std::fprintf(stderr, "usage: xferbook_bench --run <part> <folder> <rows>\n");
      return 2;
    }
    return Run(argv[2], argv[3], n);
  }
  const long n = argc > 1 ? Count(argv[1]) : 100000;
  const long rounds = argc > 2 ? Count(argv[2]) : 5;
  if (n < 2 || n > 2 * 65536 || rounds < 0 || argc > 3) {
    std::fprintf(stderr, "usage: xferbook_bench [rows [rounds]] (rows from 2 to 131072, rounds above zero)\n");
    return 2;
  }
  const benchzqe::Scratch scratch("xferbook");
  if (scratch.dir.empty()) return 1;
  const std::string dir = scratch.dir;
  // Two sheets of half the rows each, from two CSV files.
  for (int part = 0; part < 2; ++part) {
    FILE* f = std::fopen((dir + "/rows" + std::to_string(part) + ".csv").c_str(), "wb");
    if (!f) return 1;
    const long from = part ? n / 2 + 1 : 1, to = part ? n : n / 2;
    for (long i = from; i <= to; ++i) {
      std::fprintf(f, "%ld", i);
      for (int c = 1; c < kColumns; ++c)
        if (c % 2)
          std::fprintf(f, ",Name %ld-%d", i, c);
        else
          std::fprintf(f, ",%ld.%d", i % 1000, c);
      std::fprintf(f, "\n");
    }
    if (std::fclose(f) != 0) return 1;
  }
  if (Shell("ssconvert --merge-to='" + dir + "/BOOK.XLS' --export-type=Gnumeric_Excel:excel_biff8 '" + dir +
            "/rows0.csv' '" + dir + "/rows1.csv' >/dev/null 2>&1") < 0)
    return 1;
  const std::string self = benchpeer::selfPath(), count = std::to_string(n);
  const int r = int(rounds);
  std::printf("rows %ld of %d columns, %d alternating rounds, each side a process of its own\n", n, kColumns, r);
  std::printf("BIFF8 workbook import (aim at most 1.5)\n");
  benchpeer::printAlternation(
      benchpeer::alternate({{self, "--run", "import", dir, count}, {self, "--run", "ssconvert", dir, count}}, r),
      {"import", "ssconvert to CSV"});
  return 0;
}
