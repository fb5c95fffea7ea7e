// A server table through the engine's cursor against libpq on the same server: 100 000
// inserts inside one transaction, and a scan of every row, each side on a table of its own
// with the same columns. The server is a private one started once for the run
// (testsupport/pgserver.h) and the tables of the scans are filled once beforehand (each by its
// own side, then vacuumed, so that no scan pays for the first visit of the new rows); then each
// measurement runs in a process of its own, the engine's and libpq's alternating (the
// alternating-process method of peer_run.h). An insert process makes a fresh table, times its
// inserts and the commit, and drops the table again; a scan process times one scan of the
// filled table. Prints the median and spread of each side and of the ratio (engine / libpq).
//
//   zqe_pgsql_bench [rows [insert rounds [scan rounds]]]
//   zqe_pgsql_bench --run engine-insert|libpq-insert|engine-scan|libpq-scan <socket folder> <port> <rows>
//     one measurement in this process; prints its seconds first
#include <libpq-fe.h>
#include <unistd.h>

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

using benchzqe::Now;
using benchzqe::Check;
using benchzqe::Fld;

// The tables the scans read, filled once by the run that alternates.
const char* kEngineScanTable = "engine_rows";
const char* kLibpqScanTable = "pq_rows";

// Where the server is: its socket folder and port; the login is the test server's own.
struct Where {
  std::string socketDir;
  int port = 0;
};

bool Ok(PGresult* r) {
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  if (!ok) std::fprintf(stderr, "libpq: %s", PQresultErrorMessage(r));
  PQclear(r);
  return ok;
}

PGconn* Connect(const Where& w) {
  const pgtest::Server login;  // not started: its user and password only
  std::string conninfo = "host=" + w.socketDir + " port=" + std::to_string(w.port) +
                         " dbname=vrtest user=" + login.user + " password='" + login.password + "'";
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    std::fprintf(stderr, "libpq: %s", PQerrorMessage(conn));
    PQfinish(conn);
    return nullptr;
  }
  return conn;
}

// The rows of a table, counted through libpq (-1 when the query fails).
long CountRows(PGconn* conn, const std::string& table) {
  PGresult* r = PQexec(conn, ("SELECT count(*) FROM " + table).c_str());
  long n = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? std::atol(PQgetvalue(r, 0, 0)) : -1;
  PQclear(r);
  return n;
}

// The engine's session on the server: started, the database open. False when it cannot be.
bool OpenEngine(const Where& w, hZqeDb* db) { return benchzqe::OpenServerDatabase(w.socketDir, w.port, db); }

// The engine's inserts of `rows` rows into a table it makes, in one transaction; answers the
// seconds of the inserts and the commit (negative when something failed).
double EngineInsert(const Where& w, long rows, const std::string& table) {
  hZqeDb db = 0;
  if (!OpenEngine(w, &db)) return -1;
  std::vector<ZqeFieldDesc> fields = {Fld("N", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 20),
                                      Fld("Price", ZQE_FLD_NUMBER)};
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strncpy(b.tableName, table.c_str(), sizeof b.tableName - 1);
  std::strcpy(b.tableType, "PGSQL");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  if (!Check(ZqeCreateTable(db, 1, &b), "create")) return -1;
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, table.c_str(), "PGSQL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open table"))
    return -1;
  ZqeCursorProps props;
  ZqeGetCursorProps(c, &props);
  std::vector<BYTE> rec(props.recBufSize);
  const double t0 = Now();
  hZqeXact x = 0;
  if (!Check(ZqeBeginTran(db, ZQE_XIL_READCOMMITTED, &x), "begin")) return -1;
  for (long i = 0; i < rows; i++) {
    ZqeInitRecord(c, rec.data());
    LONG n = LONG(i);
    double price = double(i) * 0.5;
    std::string name = "name " + std::to_string(i);
    ZqePutField(c, 1, rec.data(), &n);
    ZqePutField(c, 2, rec.data(), name.c_str());
    ZqePutField(c, 3, rec.data(), &price);
    if (!Check(ZqeInsertRecord(c, 0, rec.data()), "insert")) return -1;
  }
  if (!Check(ZqeEndTran(db, x, ZQE_XEND_COMMIT), "commit")) return -1;
  const double seconds = Now() - t0;
  ZqeCloseCursor(&c);
  ZqeCloseDatabase(&db);
  ZqeExit();
  return seconds;
}

// libpq's inserts of the same rows into a table of the same columns: a prepared insert in one
// transaction.
double LibpqInsert(PGconn* conn, long rows, const std::string& table) {
  if (!Ok(PQexec(conn, ("CREATE TABLE " + table + " (n integer, name varchar(20), price double precision)").c_str())) ||
      !Ok(PQprepare(conn, "ins", ("INSERT INTO " + table + " VALUES ($1, $2, $3)").c_str(), 3, nullptr)))
    return -1;
  const double t0 = Now();
  if (!Ok(PQexec(conn, "BEGIN"))) return -1;
  for (long i = 0; i < rows; i++) {
    std::string n = std::to_string(i), name = "name " + n, price = std::to_string(double(i) * 0.5);
    const char* vals[] = {n.c_str(), name.c_str(), price.c_str()};
    if (!Ok(PQexecPrepared(conn, "ins", 3, vals, nullptr, nullptr, 0))) return -1;
  }
  if (!Ok(PQexec(conn, "COMMIT"))) return -1;
  return Now() - t0;
}

// One process of an insert: a fresh table of its own, its rows checked after the clock and
// the table dropped again, so that the server's tables stay as they were.
int RunInsert(bool engine, const Where& w, long rows) {
  const std::string table = std::string(engine ? "engine_ins_" : "pq_ins_") + std::to_string(getpid());
  PGconn* conn = Connect(w);
  if (!conn) return 1;
  const double seconds = engine ? EngineInsert(w, rows, table) : LibpqInsert(conn, rows, table);
  const long stored = seconds >= 0 ? CountRows(conn, table) : -1;
  const bool dropped = Ok(PQexec(conn, ("DROP TABLE IF EXISTS " + table).c_str()));
  PQfinish(conn);
  if (seconds < 0) return 1;
  if (stored != rows) {
    std::fprintf(stderr, "%s insert: the table holds %ld rows, not %ld\n", engine ? "engine" : "libpq", stored, rows);
    return 1;
  }
  std::printf("%.6f\n", seconds);
  return dropped ? 0 : 1;
}

// One process of a scan of the filled table; the rows seen and the sum of their numbers are
// checked against what was inserted.
int RunScan(bool engine, const Where& w, long rows) {
  long seen = 0, sum = 0;
  double seconds = -1;
  if (engine) {
    hZqeDb db = 0;
    if (!OpenEngine(w, &db)) return 1;
    hZqeCur c = 0;
    if (!Check(ZqeOpenTable(db, kEngineScanTable, "PGSQL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open table"))
      return 1;
    ZqeCursorProps props;
    ZqeGetCursorProps(c, &props);
    std::vector<BYTE> rec(props.recBufSize);
    const double t0 = Now();
    ZqeSetToBegin(c);
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      LONG n = 0;
      WORD blank = 0;
      ZqeGetField(c, 1, rec.data(), &n, &blank);
      sum += n;
      seen++;
    }
    seconds = Now() - t0;
    ZqeCloseCursor(&c);
    ZqeCloseDatabase(&db);
    ZqeExit();
  } else {
    PGconn* conn = Connect(w);
    if (!conn) return 1;
    const double t0 = Now();
    PGresult* all = PQexec(conn, (std::string("SELECT n, name, price FROM ") + kLibpqScanTable).c_str());
    for (int i = 0; i < PQntuples(all); i++) sum += std::atol(PQgetvalue(all, i, 0));
    seconds = Now() - t0;
    seen = PQntuples(all);
    PQclear(all);
    PQfinish(conn);
  }
  if (seen != rows || sum != rows * (rows - 1) / 2) {
    std::fprintf(stderr, "the %s scan saw %ld rows (sum %ld), not %ld\n", engine ? "engine's" : "libpq", seen, sum,
                 rows);
    return 1;
  }
  std::printf("%.6f\n", seconds);
  return 0;
}

// A whole positive number from an argument, or -1.
long Positive(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == 0 && v > 0 ? v : -1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zqe_pgsql_bench [rows [insert rounds [scan rounds]]]\n"
               "       zqe_pgsql_bench --run engine-insert|libpq-insert|engine-scan|libpq-scan <socket folder> "
               "<port> <rows>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc != 6) return Usage();
    const std::string part = argv[2];
    Where w{argv[3], int(Positive(argv[4]))};
    const long rows = Positive(argv[5]);
    if (w.port <= 0 || rows <= 0) return Usage();
    if (part == "engine-insert" || part == "libpq-insert") return RunInsert(part == "engine-insert", w, rows);
    if (part == "engine-scan" || part == "libpq-scan") return RunScan(part == "engine-scan", w, rows);
    std::fprintf(stderr, "zqe_pgsql_bench: no part '%s'\n", part.c_str());
    return Usage();
  }
  if (argc > 4) return Usage();
  // An insert process takes seconds, a scan process a fraction of one: the scans get more rounds.
  const long rows = argc > 1 ? Positive(argv[1]) : 100000;
  const long rounds = argc > 2 ? Positive(argv[2]) : 7;
  const long scanRounds = argc > 3 ? Positive(argv[3]) : 11;
  if (rows <= 0 || rounds <= 0 || scanRounds <= 0) return Usage();

  pgtest::Server server;
  if (!server.Start()) {
    std::fprintf(stderr, "no server: %s\n", server.error.c_str());
    return 1;
  }
  const Where w{server.socketDir, server.port};
  // The tables of the scans, each filled by its own side as the inserts do.
  PGconn* conn = Connect(w);
  if (!conn) return 1;
  const bool filled = EngineInsert(w, rows, kEngineScanTable) >= 0 && LibpqInsert(conn, rows, kLibpqScanTable) >= 0 &&
                      Ok(PQexec(conn, "VACUUM ANALYZE"));
  PQfinish(conn);
  if (!filled) return 1;

  const std::string self = benchpeer::selfPath(), port = std::to_string(w.port), n = std::to_string(rows);
  auto side = [&](const char* part) { return std::vector<std::string>{self, "--run", part, w.socketDir, port, n}; };
  const benchpeer::Alternation inserts =
      benchpeer::alternate({side("engine-insert"), side("libpq-insert")}, int(rounds));
  const benchpeer::Alternation scans = benchpeer::alternate({side("engine-scan"), side("libpq-scan")}, int(scanRounds));
  std::printf("%ld rows, a process for each measurement, the sides alternating\n", rows);
  std::printf("inserts in one transaction, %ld rounds (aim: ratio at most 1.5)\n", rounds);
  benchpeer::printAlternation(inserts, {"engine cursor", "libpq"});
  std::printf("scan of every row, %ld rounds (aim: ratio at most 1.3)\n", scanRounds);
  benchpeer::printAlternation(scans, {"engine cursor", "libpq"});
  const bool all = inserts.times[0].runs == rounds && inserts.times[1].runs == rounds &&
                   scans.times[0].runs == scanRounds && scans.times[1].runs == scanRounds;
  if (!all) std::fprintf(stderr, "zqe_pgsql_bench: some measurements failed\n");
  return all ? 0 : 1;
}
