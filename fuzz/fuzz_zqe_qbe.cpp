// Fuzz target: query-by-example text and SQL statements. The input is read as a query
// text: a text that reads is written again, and that text must read back into the same
// query and write the same text; the query is then compiled over tables whose fields are
// the ones its header names (text, whole-number, number and date fields in turn). The
// same input is translated as an SQL statement.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qbe.h"
#include "zqe_fields.h"

using namespace zqe::qbe;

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
        s.fields.push_back(zqetest::Fld(t.fields[i].c_str(), kTypes[i % 5], 0, kTypes[i % 5] == ZQE_FLD_ALPHA ? 20 : 0));
      sources.push_back(s);
    }
    Compiled c;
    if (Compile(q, sources, Formats(), c, err) == ZQE_OK) {
      // Every constant is a parameter: the statement holds as many as it binds.
      size_t marks = 0;
      for (size_t i = 0; i + 1 < c.sql.size(); i++)
        if (c.sql[i] == '?' && c.sql[i + 1] >= '1' && c.sql[i + 1] <= '9') marks++;
      if (marks < c.params.size()) std::abort();
    }
  }
  SqlStatement st;
  TranslateSql(text, st, err);
  return 0;
}
