// Scripts over real tables: scan loops and cursor methods compiled and run against the engine.
#include <memory>

#include "testsupport/scripttest.h"
#include "dbfixture.h"

namespace kctest {
namespace scan_test {

// Compiles a Kelscript procedure through Job, loads the parser's output into a Module and calls it
// on a real table, so that one number checks both scan forms.
class TableScriptTest : public keldbtest::DbObjectTest {};

TEST_F(TableScriptTest, ScanLoopsWalkTheTableWithTheirCondition) {
  Create("ITEMS", 5);
  Job job;
  // The first scan adds the Ids, 15 for five records, so n > 0 holds throughout the second. That
  // scan must start again at the first record: without a rewind the answer would stay 15, and
  // without quitLoop it would be 515.
  ASSERT_EQ(Job::firstError(job.procs("proc total(name String) LongInt\r\n"
                                      "  var tc TCursor n LongInt x AnyType endVar\r\n"
                                      "  n = 0\r\n"
                                      "  if not tc.open(name) then return -1 endIf\r\n"
                                      "  scan tc :\r\n"
                                      "    tc.fieldValue(\"Id\", x)\r\n"
                                      "    n = n + x\r\n"
                                      "  endScan\r\n"
                                      "  scan tc for n > 0 :\r\n"
                                      "    tc.fieldValue(\"Id\", x)\r\n"
                                      "    if x = 4 then quitLoop endIf\r\n"
                                      "    n = n + 100\r\n"
                                      "  endScan\r\n"
                                      "  tc.close()\r\n"
                                      "  return n\r\n"
                                      "endProc\r\n")),
            "");
  ASSERT_EQ(job.finish(), 0);
  Module m(*job.parser.output());
  std::uint32_t result = 0, arg = 0;
  // scratch hands back the datum and stores its position; call takes the positions, argument first
  // and result last.
  kelDatum* r = m.scratch(kelClassLongInt, &result);
  kelAssignString(m.scratch(kelClassString, &arg), "ITEMS");
  ASSERT_EQ(m.call("TOTAL", {arg, result}), 0u) << newestCode() << " " << newestText();
  // 1 + ... + 5, then three records before Id 4.
  EXPECT_EQ(kelLongIntValue(r), 15 + 300);
}

}  // namespace scan_test
}  // namespace kctest
