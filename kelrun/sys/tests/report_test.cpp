// A whole application script: it creates a table, fills it, writes a report of it to a text
// file, reads the report back and compares it, lists the folder, and shows the result in a
// message box that the test answers.
#include <unistd.h>

#include <string>

#include "sysscript.h"
#include "win32/headless.h"

namespace kelsystest {
namespace report_test {

namespace hl = vrplat::headless;

class ReportScript : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    hl::ClearMessageBoxRules();
    hl::TakeMessageBoxLog();
  }
  void TearDown() override {
    hl::ClearMessageBoxRules();
    DbObjectTest::TearDown();
  }
};

TEST_F(ReportScript, TableReportReadBackListedAndShown) {
  Script s(
      "proc report(w String) String\r\n"
      "  var t Table tc TCursor ts TextStream fs FileSystem\r\n"
      "      i LongInt line String expected String got String answer String\r\n"
      "      names Array[] String found LongInt endVar\r\n"
      "  t = create \"STOCK\" with \"Id\" : \"I\", \"Item\" : \"A20\", \"Qty\" : \"I\" key \"Id\" endCreate\r\n"
      "  if not tc.open(t) then return \"no table\" endIf\r\n"
      "  tc.edit()\r\n"
      "  for i from 1 to 5\r\n"
      "    tc.insertRecord()\r\n"
      "    tc.Id = i\r\n"
      "    tc.Item = \"Item \" + String(i)\r\n"
      "    tc.Qty = i * 10\r\n"
      "    tc.postRecord()\r\n"
      "  endFor\r\n"
      "  tc.endEdit()\r\n"
      "  tc.home()\r\n"
      "  expected = \"\"\r\n"
      "  if not ts.create(w) then return \"no report\" endIf\r\n"
      "  ts.writeLine(\"Stock report\")\r\n"
      "  for i from 1 to tc.nRecords()\r\n"
      "    line = String(tc.Id, \";\", tc.Item, \";\", tc.Qty)\r\n"
      "    ts.writeLine(line)\r\n"
      "    expected = expected + line + \"|\"\r\n"
      "    tc.nextRecord()\r\n"
      "  endFor\r\n"
      "  ts.close()\r\n"
      "  tc.close()\r\n"
      "  if not ts.open(w, \"r\") then return \"cannot reopen\" endIf\r\n"
      "  ts.readLine(line)\r\n"
      "  if line <> \"Stock report\" then return \"bad title \" + line endIf\r\n"
      "  got = \"\"\r\n"
      "  while ts.readLine(line)\r\n"
      "    got = got + line + \"|\"\r\n"
      "  endWhile\r\n"
      "  ts.close()\r\n"
      "  if got <> expected then return \"differs: \" + got endIf\r\n"
      "  fs.enumFileList(\"*.TXT\", names)\r\n"
      "  found = 0\r\n"
      "  for i from 1 to names.size()\r\n"
      "    if upper(names[i]) = upper(w) then found = found + 1 endIf\r\n"
      "  endFor\r\n"
      "  if found <> 1 then return \"not listed\" endIf\r\n"
      "  if not fs.findFirst(w) then return \"not found\" endIf\r\n"
      "  answer = msgQuestion(\"Report\", \"Report of \" + String(fs.size()) + \" bytes written. Keep it?\")\r\n"
      "  if answer = \"No\" then\r\n"
      "    fs.delete(w)\r\n"
      "  endIf\r\n"
      "  return answer + \" \" + got\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  hl::AddMessageBoxRule("Keep it?", "Report", IDNO);
  EXPECT_EQ("No 1;Item 1;10|2;Item 2;20|3;Item 3;30|4;Item 4;40|5;Item 5;50|", s.text("report", "STOCK.TXT"));
  const auto log = hl::TakeMessageBoxLog();
  ASSERT_EQ(1u, log.size());
  // "Stock report" and five lines of "n;Item n;m0", each with CR LF.
  EXPECT_EQ("Report of 79 bytes written. Keep it?", log[0].text);
  EXPECT_NE(0, access((hostRoot + "/work/STOCK.TXT").c_str(), F_OK));  // the answer No deleted it
}

}  // namespace report_test
}  // namespace kelsystest
