// A server table through the engine's cursor against libpq on the same server in the same
// run: 100 000 inserts inside one transaction, then a scan of every row, each on a table
// of its own with the same columns. Prints the times and the ratios (engine / libpq).
// The server is a private one started for the run (testsupport/pgserver.h).
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/pgserver.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Now;
using benchzqe::Check;
using benchzqe::Fld;

constexpr long kRows = 100000;

struct Params {
  std::vector<ZqeFieldDesc> descs;
  std::vector<BYTE> values;
  void Add(const char* name, const std::string& value) {
    ZqeFieldDesc d = Fld(name, ZQE_FLD_ALPHA, 127);
    d.offset = WORD(descs.size() * 128);
    d.length = 128;
    descs.push_back(d);
    values.resize(descs.size() * 128, 0);
    std::memcpy(values.data() + d.offset, value.data(), std::min<size_t>(value.size(), 127));
  }
};

bool Ok(PGresult* r) {
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  if (!ok) std::fprintf(stderr, "libpq: %s", PQresultErrorMessage(r));
  PQclear(r);
  return ok;
}

}  // namespace

int main() {
  pgtest::Server server;
  if (!server.Start()) {
    std::fprintf(stderr, "no server: %s\n", server.error.c_str());
    return 1;
  }
  // The engine's side.
  Params p;
  p.Add("SERVER NAME", server.socketDir);
  p.Add("PORT", std::to_string(server.port));
  p.Add("DATABASE NAME", "vrtest");
  p.Add("USER NAME", server.user);
  hZqeDb db = 0;
  if (!Check(ZqeInit(nullptr), "start") ||
      !Check(ZqeOpenDatabase("SRV", "PGSQL", 0, 0, server.password, WORD(p.descs.size()), p.descs.data(),
                             p.values.data(), &db),
             "open database"))
    return 1;
  std::vector<ZqeFieldDesc> fields = {Fld("N", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 20),
                                      Fld("Price", ZQE_FLD_NUMBER)};
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "engine_rows");
  std::strcpy(b.tableType, "PGSQL");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  if (!Check(ZqeCreateTable(db, 1, &b), "create")) return 1;
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, "engine_rows", "PGSQL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open table"))
    return 1;
  ZqeCursorProps props;
  ZqeGetCursorProps(c, &props);
  std::vector<BYTE> rec(props.recBufSize);
  double t0 = Now();
  hZqeXact x = 0;
  if (!Check(ZqeBeginTran(db, ZQE_XIL_READCOMMITTED, &x), "begin")) return 1;
  for (long i = 0; i < kRows; i++) {
    ZqeInitRecord(c, rec.data());
    LONG n = LONG(i);
    double price = double(i) * 0.5;
    std::string name = "name " + std::to_string(i);
    ZqePutField(c, 1, rec.data(), &n);
    ZqePutField(c, 2, rec.data(), name.c_str());
    ZqePutField(c, 3, rec.data(), &price);
    if (!Check(ZqeInsertRecord(c, 0, rec.data()), "insert")) return 1;
  }
  if (!Check(ZqeEndTran(db, x, ZQE_XEND_COMMIT), "commit")) return 1;
  double engineInsert = Now() - t0;
  t0 = Now();
  long seen = 0, sum = 0;
  ZqeSetToBegin(c);
  while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
    LONG n = 0;
    WORD blank = 0;
    ZqeGetField(c, 1, rec.data(), &n, &blank);
    sum += n;
    seen++;
  }
  double engineScan = Now() - t0;
  ZqeCloseCursor(&c);
  ZqeExit();
  if (seen != kRows) {
    std::fprintf(stderr, "the engine's scan saw %ld rows\n", seen);
    return 1;
  }

  // libpq on the same server: a prepared insert in one transaction, one query for the scan.
  std::string conninfo = "host=" + server.socketDir + " port=" + std::to_string(server.port) +
                         " dbname=vrtest user=" + server.user + " password='" + server.password + "'";
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    std::fprintf(stderr, "libpq: %s", PQerrorMessage(conn));
    return 1;
  }
  if (!Ok(PQexec(conn, "CREATE TABLE pq_rows (n integer, name varchar(20), price double precision)")) ||
      !Ok(PQprepare(conn, "ins", "INSERT INTO pq_rows VALUES ($1, $2, $3)", 3, nullptr)))
    return 1;
  t0 = Now();
  if (!Ok(PQexec(conn, "BEGIN"))) return 1;
  for (long i = 0; i < kRows; i++) {
    std::string n = std::to_string(i), name = "name " + n, price = std::to_string(double(i) * 0.5);
    const char* vals[] = {n.c_str(), name.c_str(), price.c_str()};
    if (!Ok(PQexecPrepared(conn, "ins", 3, vals, nullptr, nullptr, 0))) return 1;
  }
  if (!Ok(PQexec(conn, "COMMIT"))) return 1;
  double pqInsert = Now() - t0;
  t0 = Now();
  PGresult* all = PQexec(conn, "SELECT n, name, price FROM pq_rows");
  long pqSum = 0;
  for (int i = 0; i < PQntuples(all); i++) pqSum += std::atol(PQgetvalue(all, i, 0));
  double pqScan = Now() - t0;
  long pqSeen = PQntuples(all);
  PQclear(all);
  PQfinish(conn);
  if (pqSeen != kRows || pqSum != sum) {
    std::fprintf(stderr, "the two scans differ\n");
    return 1;
  }
  std::printf("rows %ld\n", kRows);
  std::printf("insert: engine %.3f s, libpq %.3f s, ratio %.2f (aim 1.5)\n", engineInsert, pqInsert,
              engineInsert / pqInsert);
  std::printf("scan:   engine %.3f s, libpq %.3f s, ratio %.2f (aim 1.3)\n", engineScan, pqScan, engineScan / pqScan);
  return 0;
}
