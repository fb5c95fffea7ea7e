// Fuzz target: query-by-example text and SQL statements. The input is read as a query
// text: a text that reads is written again, and that text must read back into the same
// query and write the same text; the query is then compiled over tables whose fields are
// the ones its header names (text, whole-number, number and date fields in turn). The
// same input is translated as an SQL statement. The statement a query compiles into must
// prepare over tables of those fields.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qbe.h"
#include "win32/textconv.h"
#include "zqe_fields.h"

using namespace zqe::qbe;

namespace {

std::string Quoted(const std::string& id) {
  std::string o = "\"";
  for (char ch : id) o += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return o + "\"";
}

// The statement a query compiles into prepares over tables of its fields (SQLite's own
// limits on the size of an expression or a compound excepted).
void CheckPrepares(const Query& q, const Compiled& c) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  RegisterQueryFunctions(db);
  bool made = true;
  for (size_t i = 0; made && i < q.tables.size(); i++) {
    std::string schema = Quoted("zqe_t" + std::to_string(i));
    std::string ddl = "ATTACH ':memory:' AS " + schema + "; CREATE TABLE " + schema + ".records(";
    for (size_t f = 0; f < q.tables[i].fields.size(); f++) {
      // The table's column is the field's name (ANSI, at most 31 characters) in UTF-8.
      std::string name = vrplat::AnsiToUtf8(q.tables[i].fields[f].substr(0, 31).c_str());
      ddl += (f ? ", " : "") + Quoted(name);
    }
    ddl += ")";
    made = !q.tables[i].fields.empty() && sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  if (made) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, c.sql.c_str(), -1, &st, nullptr);
    std::string msg = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK && msg.find("too large") == std::string::npos && msg.find("too many") == std::string::npos &&
        msg.find("too deep") == std::string::npos) {
      std::fprintf(stderr, "does not prepare: %s\n%s\n", msg.c_str(), c.sql.c_str());
      std::abort();
    }
  }
  sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Query q;
  Error err;
  if (Parse(text, q, err) == ZQE_OK) {
    std::string written = Write(q);
    Query back;
    if (Parse(written, back, err) != ZQE_OK || !(back == q) || Write(back) != written) std::abort();
    static const WORD kTypes[] = {ZQE_FLD_ALPHA, ZQE_FLD_LONG, ZQE_FLD_NUMBER, ZQE_FLD_DATE, ZQE_FLD_LOGICAL};
    std::vector<Source> sources;
    for (const TableImage& t : q.tables) {
      Source s;
      for (size_t i = 0; i < t.fields.size(); i++)
        s.fields.push_back(
            zqetest::Fld(t.fields[i].c_str(), kTypes[i % 5], 0, kTypes[i % 5] == ZQE_FLD_ALPHA ? 20 : 0));
      sources.push_back(s);
    }
    Compiled c;
    if (Compile(q, sources, Formats(), c, err) == ZQE_OK) {
      // Every constant is a parameter: the statement holds as many as it binds.
      size_t marks = 0;
      for (size_t i = 0; i + 1 < c.sql.size(); i++)
        if (c.sql[i] == '?' && c.sql[i + 1] >= '1' && c.sql[i + 1] <= '9') marks++;
      if (marks < c.params.size()) std::abort();
      CheckPrepares(q, c);
    }
  }
  SqlStatement st;
  TranslateSql(text, st, err);
  return 0;
}
