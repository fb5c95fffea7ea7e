// Imports 1 000 000 delimited rows (or the count given) into a table through the engine's text
// driver and exports them to a delimited file again, and runs the sqlite3 shell's .import and
// CSV output over the same file in the same run; prints both times and the ratios.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_bench_util.h"

namespace {

using benchzqe::Now;
using benchzqe::Check;
using benchzqe::Fld;

double Shell(const std::string& command) {
  double t0 = Now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return -1;
  }
  return Now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  char tmpl[] = "/tmp/xferbenchXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  {
    FILE* f = std::fopen((dir + "/ROWS.CSV").c_str(), "wb");
    for (long i = 1; i <= n; ++i) std::fprintf(f, "%ld,\"Name %ld\",%ld.5\r\n", i, i, i % 1000);
    std::fclose(f);
  }
  hZqeDb db = 0;
  if (!Check(ZqeInit(nullptr), "start")) return 1;
  if (!Check(ZqeOpenDatabase(vrplat::DosPathOf(dir).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db),
             "open database"))
    return 1;
  std::vector<ZqeFieldDesc> fields = {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 20),
                                      Fld("Amount", ZQE_FLD_NUMBER)};
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "ROWS.DB");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  if (!Check(ZqeCreateTable(db, 1, &b), "create")) return 1;
  // Import.
  double t0 = Now();
  hZqeCur text = 0, table = 0;
  if (!Check(ZqeOpenTable(db, "ROWS.CSV", "ASCIIDRV-\"-,", nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &text), "text") ||
      !Check(ZqeOpenTable(db, "ROWS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &table), "table"))
    return 1;
  ZqeSetFieldMap(text, WORD(fields.size()), fields.data());
  DWORD problems = 0, moved = 0;
  if (!Check(ZqeBatchMove(nullptr, text, nullptr, table, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr,
                          nullptr, nullptr, &problems, nullptr, nullptr, 0, 0, &moved, 1),
             "import"))
    return 1;
  const double import = Now() - t0;
  ZqeCloseCursor(&text);
  // Export.
  t0 = Now();
  ZqeCreateBlock out;
  std::memset(&out, 0, sizeof out);
  std::strcpy(out.tableName, "OUT.CSV");
  std::strcpy(out.tableType, "ASCIIDRV");
  if (!Check(ZqeCreateTable(db, 1, &out), "create text") ||
      !Check(ZqeOpenTable(db, "OUT.CSV", "ASCIIDRV-\"-,", nullptr, nullptr, 0, 0, 0, 1, 0, nullptr, &text), "text"))
    return 1;
  ZqeSetFieldMap(text, WORD(fields.size()), fields.data());
  ZqeSetToBegin(table);
  moved = 0;
  if (!Check(ZqeBatchMove(nullptr, table, nullptr, text, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr,
                          nullptr, nullptr, &problems, nullptr, nullptr, 0, 0, &moved, 1),
             "export"))
    return 1;
  const double exported = Now() - t0;
  ZqeCloseCursor(&text);
  ZqeCloseCursor(&table);
  // The peer: the sqlite3 shell on the same file.
  const std::string peer = dir + "/peer.sqlite";
  const std::string schema = "CREATE TABLE t(Id INTEGER, Name TEXT, Amount REAL);";
  Shell("sqlite3 '" + peer + "' '" + schema + "'");
  const double peerImport = Shell("sqlite3 '" + peer + "' '.mode csv' '.import " + dir + "/ROWS.CSV t'");
  const double peerExport = Shell("sqlite3 -csv '" + peer + "' 'SELECT * FROM t' > '" + dir + "/peer.csv'");
  std::printf("rows %ld (moved %lu, problems %lu)\n", n, (unsigned long)moved, (unsigned long)problems);
  std::printf("import: engine %.3f s, sqlite3 .import %.3f s, ratio %.2f (aim 2)\n", import, peerImport,
              peerImport > 0 ? import / peerImport : 0);
  std::printf("export: engine %.3f s, sqlite3 CSV output %.3f s, ratio %.2f (aim 1.5)\n", exported, peerExport,
              peerExport > 0 ? exported / peerExport : 0);
  ZqeCloseDatabase(&db);
  ZqeExit();
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
