// Record numbers in a walk: 16 000 records walked from the first, each move asking for the
// record properties (its sequence and physical numbers), against the same walk without them,
// over a native table, a dBASE table and a server table (a private server started for the
// run, testsupport/pgserver.h). Each walk runs in a process of its own, the two alternating
// (peer_run.h); the ratio is the walk with the properties over the walk without them in the
// same round. Each process checks the numbers it was given. Aim: at most 2 for each table.
//
//   zqe_recno_bench [records [rounds]]
//   zqe_recno_bench --run native|dbase <folder> <records> <0|1>
//   zqe_recno_bench --run server <socket folder> <port> <records> <0|1>
//     one walk in this process (1: asking for the properties); prints its seconds
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "peer_run.h"
#include "testsupport/pgserver.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"
#include "zqe_server_bench.h"

namespace {

using benchzqe::Check;
using benchzqe::Fld;
using benchzqe::Now;

const char* kServerTable = "recno_rows";

const char* TableOf(const std::string& kind) {
  return kind == "native" ? "NUMS.DB" : kind == "dbase" ? "NUMS.DBF" : kServerTable;
}
const char* DriverOf(const std::string& kind) {
  return kind == "native" ? "VANDREL" : kind == "dbase" ? "DBASE" : "PGSQL";
}

// Makes the table of a kind with `records` records: N (1, 2, ...) and a name.
bool Fill(hZqeDb db, const std::string& kind, long records) {
  std::vector<ZqeFieldDesc> fields = {Fld("N", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 20)};
  if (kind == "dbase") fields = {Fld("N", ZQE_FLD_LONG, 9), Fld("NAME", ZQE_FLD_ALPHA, 20)};
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, TableOf(kind));
  std::strcpy(b.tableType, DriverOf(kind));
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  if (!Check(ZqeCreateTable(db, 1, &b), "create")) return false;
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, TableOf(kind), DriverOf(kind), nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open"))
    return false;
  ZqeCursorProps props;
  ZqeGetCursorProps(c, &props);
  std::vector<BYTE> rec(props.recBufSize);
  hZqeXact x = 0;
  const bool server = kind == "server";
  if (server ? !Check(ZqeBeginTran(db, ZQE_XIL_READCOMMITTED, &x), "begin") : !Check(ZqeBeginBatch(c), "batch"))
    return false;
  for (long i = 1; i <= records; i++) {
    ZqeInitRecord(c, rec.data());
    LONG n = LONG(i);
    const std::string name = "name " + std::to_string(i);
    ZqePutField(c, 1, rec.data(), &n);
    ZqePutField(c, 2, rec.data(), name.c_str());
    if (!Check(ZqeInsertRecord(c, 0, rec.data()), "insert")) return false;
  }
  if (server ? !Check(ZqeEndTran(db, x, ZQE_XEND_COMMIT), "commit") : !Check(ZqeEndBatch(c), "end batch"))
    return false;
  return Check(ZqeCloseCursor(&c), "close");
}

// One walk of the table from its first record; with `props` each move asks for the record
// properties, which must number the records 1, 2, ... in both ways.
int Walk(hZqeDb db, const std::string& kind, long records, bool props) {
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, TableOf(kind), DriverOf(kind), nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open"))
    return 1;
  ZqeCursorProps cp;
  ZqeGetCursorProps(c, &cp);
  std::vector<BYTE> rec(cp.recBufSize);
  ZqeRecProps p{};
  long seen = 0, wrong = 0;
  const double t0 = Now();
  ZqeSetToBegin(c);
  while (ZqeGetNextRecord(c, 0, rec.data(), props ? &p : nullptr) == ZQE_OK) {
    ++seen;
    if (props && (p.seqNum != DWORD(seen) || p.phyRecNum != DWORD(seen))) ++wrong;
  }
  const double seconds = Now() - t0;
  ZqeCloseCursor(&c);
  if (seen != records || wrong) {
    std::fprintf(stderr, "the %s walk saw %ld records, %ld numbered wrongly\n", kind.c_str(), seen, wrong);
    return 1;
  }
  std::printf("%.9f\n", seconds);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zqe_recno_bench [records [rounds]]\n"
               "       zqe_recno_bench --run native|dbase <folder> <records> <0|1>\n"
               "       zqe_recno_bench --run server <socket folder> <port> <records> <0|1>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc < 3) return Usage();
    const std::string kind = argv[2];
    if ((kind == "native" || kind == "dbase") && argc == 6) {
      const long records = benchzqe::Count(argv[4]);
      if (records <= 0) return Usage();
      benchzqe::Engine e;
      if (!e.open(argv[3])) return 1;
      return Walk(e.db, kind, records, std::strcmp(argv[5], "1") == 0);
    }
    if (kind == "server" && argc == 7) {
      const long port = benchzqe::Count(argv[4]), records = benchzqe::Count(argv[5]);
      if (port <= 0 || records <= 0) return Usage();
      hZqeDb db = 0;
      if (!benchzqe::OpenServerDatabase(argv[3], int(port), &db)) return 1;
      const int r = Walk(db, kind, records, std::strcmp(argv[6], "1") == 0);
      ZqeCloseDatabase(&db);
      ZqeExit();
      return r;
    }
    return Usage();
  }
  if (argc > 3) return Usage();
  const long records = argc > 1 ? benchzqe::Count(argv[1]) : 16000;
  const long rounds = argc > 2 ? benchzqe::Count(argv[2]) : 7;
  if (records <= 0 || rounds <= 0) return Usage();

  benchzqe::Scratch scratch("vrrecno");
  if (scratch.dir.empty()) return 1;
  {
    benchzqe::Engine e;
    if (!e.open(scratch.dir) || !Fill(e.db, "native", records) || !Fill(e.db, "dbase", records)) return 1;
  }
  pgtest::Server server;
  const bool haveServer = server.Start();
  if (!haveServer) std::fprintf(stderr, "no server, the server table is left out: %s\n", server.error.c_str());
  if (haveServer) {
    hZqeDb db = 0;
    const bool filled = benchzqe::OpenServerDatabase(server.socketDir, server.port, &db) && Fill(db, "server", records);
    if (db) ZqeCloseDatabase(&db);
    ZqeExit();
    if (!filled) return 1;
  }

  const std::string self = benchpeer::selfPath(), n = std::to_string(records);
  std::printf("%ld records walked from the first, a process a walk, %ld alternating rounds (aim: ratio at most 2)\n",
              records, rounds);
  bool all = true;
  for (const char* kind : {"native", "dbase", "server"}) {
    std::vector<std::vector<std::string>> sides;
    if (std::strcmp(kind, "server") == 0) {
      if (!haveServer) continue;
      const std::string port = std::to_string(server.port);
      sides = {{self, "--run", kind, server.socketDir, port, n, "1"}, {self, "--run", kind, server.socketDir, port, n, "0"}};
    } else {
      sides = {{self, "--run", kind, scratch.dir, n, "1"}, {self, "--run", kind, scratch.dir, n, "0"}};
    }
    const benchpeer::Alternation a = benchpeer::alternate(sides, int(rounds));
    std::printf("%s table: with the properties %.4f s, without %.4f s, ratio %.2f (%.2f to %.2f)\n", kind,
                a.times[0].median, a.times[1].median, a.ratios[1].median, a.ratios[1].low, a.ratios[1].high);
    benchpeer::printAlternation(a, {std::string(kind) + ", with the properties", std::string(kind) + ", without"});
    std::fflush(stdout);
    all = all && a.times[0].runs == rounds && a.times[1].runs == rounds;
  }
  if (!all) std::fprintf(stderr, "zqe_recno_bench: some walks failed\n");
  return all ? 0 : 1;
}
