// Query and SQL values from Kelscript: query text read from files and strings, run into answer
// tables, Tables and TCursors, the model methods, and the same answers through SQL.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "DB/qbemodel.h"
#include "DB/query.h"
#include "coresvc/sqlopts.h"
#include "coresvc/dberrtext.h"
#include "dbscript.h"
#include "testsupport/child.h"
#include "uidriver/uidriver.h"

namespace keldbtest {
namespace query_test {

using namespace keldb;
using testsupport::ZqeField;

// The join of the tests: the customers with their count of orders over 100.
const char* const kJoin =
    "Query\r\n\r\nCUST | Cust No | Name      |\r\n     | _c      | CheckPlus |\r\n\r\n"
    "ORDERS | Order No       | Cust No | Amount |\r\n       | calc count all | _c      | > 100  |\r\n\r\n"
    "EndQuery\r\n";

class QueryScriptTest : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                          db, "CUST",
                          {ZqeField("Cust No", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20),
                           ZqeField("City", ZQE_FLD_ALPHA, 20)},
                          {{"", {1}}}, {{"1", "Adams", "Boston"}, {"2", "Baker", "Denver"}, {"3", "Clark", ""}}));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS",
                                                {ZqeField("Order No", ZQE_FLD_LONG), ZqeField("Cust No", ZQE_FLD_LONG),
                                                 ZqeField("Amount", ZQE_FLD_NUMBER)},
                                                {{"", {1}}},
                                                {{"10", "1", "50"},
                                                 {"11", "1", "150"},
                                                 {"12", "1", "250"},
                                                 {"13", "2", "120"},
                                                 {"14", "3", "300"},
                                                 {"15", "3", "80"}}));
    std::ofstream(hostRoot + "/work/JOIN.QBE", std::ios::binary) << kJoin;
  }
  // The records of a table of the working folder (or a path), as "a|b;c|d;".
  std::string Rows(const std::string& name) {
    hZqeCur c = 0;
    std::string path = name.find('\\') == std::string::npos ? work + "\\" + name : name;
    if (ZqeOpenTable(db, path.c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c)) return "<none>";
    ZqeCursorProps p{};
    ZqeGetCursorProps(c, &p);
    std::vector<ZqeFieldDesc> d(p.fields);
    ZqeGetFieldDescs(c, d.data());
    std::vector<BYTE> rec(p.recBufSize);
    std::string out;
    ZqeSetToBegin(c);
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      for (size_t i = 0; i < d.size(); i++) {
        BYTE v[300] = {};
        WORD blank = 0;
        ZqeGetField(c, WORD(i + 1), rec.data(), v, &blank);
        if (i) out += "|";
        if (blank) continue;
        if (d[i].type == ZQE_FLD_ALPHA) out += reinterpret_cast<char*>(v);
        if (d[i].type == ZQE_FLD_LONG) out += std::to_string(*reinterpret_cast<LONG*>(v));
        if (d[i].type == ZQE_FLD_SHORT) out += std::to_string(*reinterpret_cast<SHORT*>(v));
        if (d[i].type == ZQE_FLD_NUMBER) out += std::to_string(*reinterpret_cast<double*>(v));
      }
      out += ";";
    }
    ZqeCloseCursor(&c);
    return out;
  }
  // The text of an entry of the error stack, the oldest first.
  std::string StackText(LONG oldest) {
    DWORD code = 0;
    LPSTR text = nullptr;
    GetErrorStack(app(), stackCount() - 1 - oldest, &code, nullptr, &text, nullptr);
    return text ? text : "";
  }
  std::string File(const std::string& name) {
    std::ifstream in(hostRoot + "/work/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// A join with a count read from a .QBE file, run into a named answer, a Table and a TCursor,
// one criterion changed and run again; SQL gives the same answers, and the text written back
// reads the same.
TEST_F(QueryScriptTest, AJoinReadFromAFileRunsIntoEachKindOfAnswer) {
  DbScript s(
      "proc run(f String) LongInt\r\n"
      "  var q Query t Table tc TCursor d Database sq SQL n LongInt endVar\r\n"
      "  d.open()\r\n"
      "  if not q.readFromFile(f) then return -1 endIf\r\n"
      "  if not q.executeQBE(\"QANS.DB\") then return -2 endIf\r\n"
      "  t.attach(\"QTAB.DB\")\r\n"
      "  if not q.executeQBE(t) then return -3 endIf\r\n"
      "  if not q.executeQBE(tc) then return -4 endIf\r\n"
      "  n = tc.nRecords()\r\n"
      "  if q.getCriteria(\"ORDERS\", \"Amount\") <> \"> 100\" then return -5 endIf\r\n"
      "  if not q.setCriteria(\"ORDERS\", \"Amount\", \"> 200\") then return -6 endIf\r\n"
      "  if not q.executeQBE(\"QANS2.DB\") then return -7 endIf\r\n"
      "  if not q.writeQBE(\"BACK\") then return -8 endIf\r\n"
      "  sq.readFromString(\"SELECT c.Name, COUNT(o.\\\"Order No\\\") AS \\\"Count of Order No\\\" \"\r\n"
      "    + \"FROM CUST c, ORDERS o WHERE c.\\\"Cust No\\\" = o.\\\"Cust No\\\" AND o.Amount > 100 \"\r\n"
      "    + \"GROUP BY c.Name ORDER BY c.Name\")\r\n"
      "  if not sq.executeSQL(d, \"SANS.DB\") then return -9 endIf\r\n"
      "  sq = SQL\r\n"
      "SELECT c.Name, COUNT(o.\"Order No\") AS \"Count of Order No\"\r\n"
      "FROM CUST c, ORDERS o WHERE c.\"Cust No\" = o.\"Cust No\" AND o.Amount > 200\r\n"
      "GROUP BY c.Name ORDER BY c.Name\r\n"
      "  endSQL\r\n"
      "  if not executeSQL(d, sq, \"SANS2.DB\") then return -10 endIf\r\n"
      "  return n\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(3, s.run("RUN", "JOIN"));
  EXPECT_EQ("Adams|2;Baker|1;Clark|1;", Rows("QANS.DB"));
  EXPECT_EQ(Rows("QANS.DB"), Rows("QTAB.DB"));
  EXPECT_EQ(Rows("SANS.DB"), Rows("QANS.DB"));
  EXPECT_EQ("Adams|1;Clark|1;", Rows("QANS2.DB"));
  EXPECT_EQ(Rows("SANS2.DB"), Rows("QANS2.DB"));
  // The text written back is the changed query, and reads back to the same text.
  std::string back = File("BACK.QBE");
  ASSERT_FALSE(back.empty());
  EXPECT_EQ('\0', back.back());
  back.pop_back();
  std::string changed = kJoin;
  changed.replace(changed.find("> 100  |"), 8, "> 200  |");
  EXPECT_EQ(changed, back);
}

// A query answer held in a TCursor counts its own open of the default Database: closing the
// answer leaves the Database open for the next queries.
TEST_F(QueryScriptTest, ClosingAnAnswerTCursorLeavesTheDatabaseOpen) {
  DbScript s(
      "proc run(f String) LongInt\r\n"
      "  var q Query tc TCursor t Table n LongInt endVar\r\n"
      "  if not q.readFromFile(f) then return -1 endIf\r\n"
      "  if not q.executeQBE(tc) then return -2 endIf\r\n"
      "  n = tc.nRecords()\r\n"
      "  tc.close()\r\n"
      "  if not q.executeQBE(\"QANS.DB\") then return -3 endIf\r\n"
      "  if not q.executeQBE(tc) then return -4 endIf\r\n"
      "  tc.close()\r\n"
      "  if not t.attach(\"QANS.DB\") then return -5 endIf\r\n"
      "  if not q.executeQBE(t) then return -6 endIf\r\n"
      "  return n\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(3, s.run("RUN", "JOIN"));
  EXPECT_EQ("Adams|2;Baker|1;Clark|1;", Rows("QANS.DB"));
  EXPECT_TRUE(Codes().empty());
}

// The model methods from a script: ids, first-row forms, failure values and their codes.
TEST_F(QueryScriptTest, ModelMethodsAnswerAndReport) {
  DbScript s(
      "proc ids(x String) LongInt\r\n"
      "  var q Query a, b SmallInt endVar\r\n"
      "  if not q.isEmpty() then return -1 endIf\r\n"
      "  a = q.appendTable(\"CUST\")\r\n"
      "  b = q.appendTable(\"ORDERS\")\r\n"
      "  if q.getTableNo(b) <> 2 or q.getTableID(2) <> b then return -2 endIf\r\n"
      "  if q.isEmpty() then return -3 endIf\r\n"
      "  return (a - 32700) * 100 + (b - 32700)\r\n"
      "endProc\r\n"
      "proc firstRow(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  q.appendTable(\"CUST\")\r\n"
      "  if not q.setRowOp(\"CUST\", 1) then return -1 endIf\r\n"
      "  if q.getRowID(q.getTableID(1), 1) <> 32760 then return -2 endIf\r\n"
      "  return q.getRowOp(\"CUST\")\r\n"
      "endProc\r\n"
      "proc noRows(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  q.appendTable(\"CUST\")\r\n"
      "  return q.getRowOp(\"CUST\")\r\n"
      "endProc\r\n"
      "proc unknown(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  q.appendTable(\"CUST\")\r\n"
      "  if q.getCriteria(x, \"Name\") <> \"0\" then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc order(x String) LongInt\r\n"
      "  var q Query a Array[] String endVar\r\n"
      "  q.readFromString(x)\r\n"
      "  a.setSize(3)\r\n"
      "  a[1] = \"Name\" a[2] = \"Count of Order No\" a[3] = \"City\"\r\n"
      "  if q.setAnswerFieldOrder(a) then return -1 endIf\r\n"
      "  a.setSize(2)\r\n"
      "  a[1] = \"Count of Order No\" a[2] = \"Name\"\r\n"
      "  if not q.setAnswerFieldOrder(a) then return -2 endIf\r\n"
      "  if not q.executeQBE(\"ORD.DB\") then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc ext(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  return q.appendTable(x)\r\n"
      "endProc\r\n"
      "proc qbeString(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  q.readFromString(x)\r\n"
      "  q.setCriteria(\"ORDERS\", \"Amount\", \"> 200\")\r\n"
      "  if q.createQBEString() = \"\" then return -1 endIf\r\n"
      "  if not q.isQueryValid() then return -2 endIf\r\n"
      "  if not q.hasCriteria(\"ORDERS\", \"Amount\") then return -3 endIf\r\n"
      "  if not q.removeCriteria(\"ORDERS\", \"Amount\") then return -4 endIf\r\n"
      "  if q.hasCriteria(\"ORDERS\", \"Amount\") then return -5 endIf\r\n"
      "  return q.getCheck(\"CUST\", \"Name\")\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(6059, s.run("IDS", ""));  // 32760 and 32759
  EXPECT_EQ(std::vector<DWORD>{}, Codes());
  EXPECT_EQ(1, s.run("FIRSTROW", ""));
  EXPECT_EQ(0, s.run("NOROWS", ""));
  EXPECT_EQ(std::vector<DWORD>({kQbeNoRow, kQbeNoRow}), Codes());
  EXPECT_EQ(1, s.run("UNKNOWN", "NOSUCH"));
  EXPECT_EQ(std::vector<DWORD>{kQbeNoTableName}, Codes());
  EXPECT_EQ(1, s.run("ORDER", kJoin));
  EXPECT_EQ("2|Adams;1|Baker;1|Clark;", Rows("ORD.DB"));
  EXPECT_EQ(0, s.run("EXT", "WHAT.QBE"));
  EXPECT_EQ(std::vector<DWORD>({kQbeBadExtension, kQbeBadExtension}), Codes());
  EXPECT_EQ(kQbeCheckPlus, s.run("QBESTRING", kJoin));
}

TEST_F(QueryScriptTest, FilesAndFailures) {
  DbScript s(
      "proc missing(f String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  if q.readFromFile(f) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc restart(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  q.setQueryRestartOptions(2)\r\n"
      "  if q.setQueryRestartOptions(4) then return -1 endIf\r\n"
      "  return q.getQueryRestartOptions()\r\n"
      "endProc\r\n"
      "proc local(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  q.readFromString(x)\r\n"
      "  if q.isExecuteQBELocal() then return -1 endIf\r\n"
      "  q.executeQBE()\r\n"
      "  if not q.isExecuteQBELocal() then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc roundTrip(x String) LongInt\r\n"
      "  var q, r Query endVar\r\n"
      "  q.readFromString(x)\r\n"
      "  q.writeQBE(\"RT.QBE\")\r\n"
      "  r.readFromFile(\"RT\")\r\n"
      "  if r.createQBEString() <> q.createQBEString() then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc bad(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  q.readFromString(x)\r\n"
      "  if q.executeQBE() then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(0, s.run("MISSING", "NOFILE.QBE"));
  EXPECT_EQ(std::vector<DWORD>({35120, 35077}), Codes());
  EXPECT_EQ(2, s.run("RESTART", ""));
  EXPECT_EQ(1, s.run("LOCAL", kJoin));
  EXPECT_EQ(1, s.run("ROUNDTRIP", kJoin));
  // A text that is no query: the engine's code, then the method's.
  EXPECT_EQ(1, s.run("BAD", "Query\r\n\r\nNOSUCH | X |\r\n | Check |\r\n\r\nEndQuery\r\n"));
  std::vector<DWORD> codes = Codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(35077u, codes.back());
}

// SQL from a file, written back and read again; an SQL error gives the engine's code with its
// code; the answer forms of executeSQLFile add no extension; values substituted into an embedded block stay one constant each.
TEST_F(QueryScriptTest, SqlFilesErrorsAndSubstitutedValues) {
  std::ofstream(hostRoot + "/work/BIG.SQL", std::ios::binary)
      << "SELECT \"Order No\", Amount FROM ORDERS WHERE Amount > 100 ORDER BY \"Order No\"";
  DbScript s(
      "proc file(f String) LongInt\r\n"
      "  var d Database sq, back SQL endVar\r\n"
      "  d.open()\r\n"
      "  if not executeSQLFile(d, f) then return -1 endIf\r\n"
      "  if executeSQLFile(d, f, \"FANS.DB\") then return -2 endIf\r\n"
      "  if not executeSQLFile(d, f + \".SQL\", \"FANS.DB\") then return -8 endIf\r\n"
      "  sq.readFromFile(\"BIG.SQL\")\r\n"
      "  if not sq.writeSQL(\"COPY\") then return -3 endIf\r\n"
      "  if not back.readFromFile(\"COPY.SQL\") then return -4 endIf\r\n"
      "  if not back.executeSQL(d, \"BANS.DB\") then return -5 endIf\r\n"
      "  if not writeSQL(\"SELECT Name FROM CUST\", \"TEXT.SQL\") then return -6 endIf\r\n"
      "  if not executeSQLString(d, \"SELECT Name FROM CUST WHERE \\\"Cust No\\\" = 2\", \"SSANS.DB\") then return -7 "
      "endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc long(x String) LongInt\r\n"
      "  var sq SQL endVar\r\n"
      "  sq.readFromString(x)\r\n"
      "  if not sq.writeSQL(\"LONG\") then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc bad(x String) LongInt\r\n"
      "  var d Database sq SQL endVar\r\n"
      "  d.open()\r\n"
      "  sq.readFromString(x)\r\n"
      "  if sq.executeSQL(d, \"XANS.DB\") then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc badQuery(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  q.readFromString(x)\r\n"
      "  if q.executeQBE(\"XQ.DB\") then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc block(v String) LongInt\r\n"
      "  var d Database sq SQL q Query endVar\r\n"
      "  d.open()\r\n"
      "  sq = SQL SELECT Name FROM CUST WHERE Name = ~v endSQL\r\n"
      "  if not sq.executeSQL(d, \"BLK.DB\") then return -1 endIf\r\n"
      "  q = Query\r\n"
      "CUST | Name     |\r\n"
      "     | Check ~v |\r\n"
      "EndQuery\r\n"
      "  if not q.executeQBE(\"QBLK.DB\") then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1, s.run("FILE", "BIG"));
  EXPECT_EQ("11|150.000000;12|250.000000;13|120.000000;14|300.000000;", Rows("FANS.DB"));
  EXPECT_EQ(Rows("FANS.DB"), Rows("BANS.DB"));
  EXPECT_EQ("Baker;", Rows("SSANS.DB"));
  EXPECT_EQ("SELECT Name FROM CUST", File("TEXT.SQL"));
  std::string copy = File("COPY.SQL");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(File("BIG.SQL"), copy.substr(0, copy.size() - 1));
  // A statement longer than 65 535 characters is written whole.
  const std::string longText = "SELECT Name FROM CUST WHERE Name <> '" + std::string(70000, 'x') + "'";
  EXPECT_EQ(1, s.run("LONG", longText.c_str()));
  EXPECT_EQ(longText + std::string(1, '\0'), File("LONG.SQL"));
  // The engine's code with its context (the desktop's text of engine codes), then the method's.
  VNMregisterEngineErr(desk->window());
  EXPECT_EQ(1, s.run("BAD", "SELECT Nope FROM CUST"));
  std::vector<DWORD> codes = Codes();
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(35084u, codes.back());
  EXPECT_LT(codes.front(), 0x4000u);
  EXPECT_NE(std::string::npos, StackText(0).find("Nope")) << StackText(0);
  EXPECT_EQ(1, s.run("BAD", "SELECT Name FROM NOTHERE"));
  EXPECT_NE(std::string::npos, StackText(0).find("NOTHERE")) << StackText(0);
  EXPECT_EQ(1, s.run("BADQUERY", "Query\r\n\r\nCUST | Nope  |\r\n     | Check |\r\n\r\nEndQuery\r\n"));
  EXPECT_EQ(35077u, Codes().back());
  EXPECT_NE(std::string::npos, StackText(0).find("Nope")) << StackText(0);

  // A value that reads like more of the statement is only a value.
  EXPECT_EQ(1, s.run("BLOCK", "Baker' OR 'x' = 'x"));
  EXPECT_EQ("", Rows("BLK.DB"));
  EXPECT_EQ(1, s.run("BLOCK", "Baker"));
  EXPECT_EQ("Baker;", Rows("BLK.DB"));
  EXPECT_EQ("Baker;", Rows("QBLK.DB"));
  EXPECT_EQ(1, s.run("BLOCK", "Adams | Check"));
  EXPECT_EQ("", Rows("QBLK.DB"));
}

}  // namespace query_test
}  // namespace keldbtest

namespace keldbtest {
namespace query_test {

std::string Shell(const std::string& command) { return testsupport::RunShell(command).output; }

// Generic filters read back what was set, on a TCursor and on a Table (whose TCursor applies
// them, and the Table's range); sortTo of 10 000 records gives the order of ORDER BY in the sqlite3 shell.
TEST_F(QueryScriptTest, FiltersReadBackAndSortToMatchesOrderBy) {
  DbScript s(
      "proc onCursor(x String) LongInt\r\n"
      "  var tc TCursor d DynArray[] String a, f Array[] String t String endVar\r\n"
      "  tc.open(\"ORDERS\")\r\n"
      "  d[\"Amount\"] = \">100\"\r\n"
      "  d[\"Cust No\"] = \"1\"\r\n"
      "  if not tc.setGenFilter(d) then return -1 endIf\r\n"
      "  if not tc.getGenFilter(t) then return -2 endIf\r\n"
      "  if t <> x then return -3 endIf\r\n"
      "  tc.getGenFilter(a, f)\r\n"
      "  if a[2] <> \"1\" or f[3] <> \"Amount\" or a[3] <> \">100\" then return -4 endIf\r\n"
      "  return tc.nRecords()\r\n"
      "endProc\r\n"
      "proc onTable(x String) LongInt\r\n"
      "  var tb Table tc TCursor d, e DynArray[] String t String endVar\r\n"
      "  tb.attach(\"ORDERS\")\r\n"
      "  d[\"Cust No\"] = \"3\"\r\n"
      "  tb.setGenFilter(d)\r\n"
      "  tb.getGenFilter(e)\r\n"
      "  if e[\"Cust No\"] <> \"3\" then return -1 endIf\r\n"
      "  tc.open(tb)\r\n"
      "  tc.getGenFilter(t)\r\n"
      "  if t <> x then return -2 endIf\r\n"
      "  return tc.nRecords()\r\n"
      "endProc\r\n"
      "proc sortItems(x String) LongInt\r\n"
      "  var tc TCursor f, o Array[] AnyType endVar\r\n"
      "  tc.open(\"ITEMS\")\r\n"
      "  f.setSize(2) o.setSize(2)\r\n"
      "  f[1] = \"Name\" o[1] = \"d\" f[2] = \"Id\" o[2] = 0\r\n"
      "  if not tc.sortTo(x, 2, f, o) then return -1 endIf\r\n"
      "  f[1] = \"Nope\" o[1] = 1\r\n"
      "  if tc.sortTo(\"BAD\", 2, f, o) then return -3 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc tableRange(x String) LongInt\r\n"
      "  var tb Table tc, tc2 TCursor a Array[] AnyType endVar\r\n"
      "  tb.attach(\"CUST\")\r\n"
      "  if not tb.setRange(2, 3) then return -1 endIf\r\n"
      "  tb.getRange(a)\r\n"
      "  if a.size() <> 2 or a[2] <> 3 then return -2 endIf\r\n"
      "  tc.open(tb)\r\n"
      "  tc2.open(\"CUST\")\r\n"
      "  if not tc2.setFilter(1) then return -3 endIf\r\n"
      "  return tc.nRecords() * 10 + tc2.nRecords()\r\n"
      "endProc\r\n"
      "proc badOrder(x String) LongInt\r\n"
      "  var tc TCursor f, o Array[] AnyType endVar\r\n"
      "  tc.open(\"ITEMS\")\r\n"
      "  f.setSize(1) o.setSize(1)\r\n"
      "  f[1] = \"Name\" o[1] = x\r\n"
      "  tc.sortTo(\"BAD\", 1, f, o)\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(2, s.run("ONCURSOR", "Cust No | 1 | Amount | >100 | "));
  EXPECT_EQ(2, s.run("ONTABLE", "Cust No | 3 | "));
  // A Table's range applies when a TCursor opens it; a TCursor's setFilter is its setRange.
  EXPECT_EQ(21, s.run("TABLERANGE", ""));
  Create("ITEMS", 10000);
  EXPECT_EQ(1, s.run("SORTITEMS", "SORTED"));
  EXPECT_EQ(std::vector<DWORD>{kCtxTCursor}, Codes());
  // The order the stock shell gives the same file, record by record.
  const std::string items = hostRoot + "/work/ITEMS.DB";
  std::string expected;
  std::istringstream lines(Shell("sqlite3 '" + items + "' 'SELECT Id FROM records ORDER BY Name DESC, Id'"));
  for (std::string l; std::getline(lines, l);) expected += l + ";";
  std::string got;
  std::istringstream rows(Rows("SORTED.DB"));
  for (std::string r; std::getline(rows, r, ';');) got += r.substr(0, r.find('|')) + ";";
  EXPECT_EQ(10000, std::count(got.begin(), got.end(), ';'));
  EXPECT_EQ(expected, got);
  // An order text that does not begin with D fails the method; the destination is not made.
  DWORD failure = 0;
  EXPECT_EQ(-1000, s.run("BADORDER", "Up", &failure));
  EXPECT_EQ(DWORD(kCtxTCursor), failure);
  EXPECT_EQ("<none>", Rows("BAD.DB"));
}

}  // namespace query_test
}  // namespace keldbtest

namespace keldbtest {
namespace query_test {

// The session's password question, as the desktop shows it.
constexpr int kPasswordDialog = 24620, kPasswordEdit = 2151;
namespace ui = vrplat::uidriver;

// A query over a protected table asks for its password through the session's question and runs
// once it is given; refused, it fails with the engine's code.
TEST_F(QueryScriptTest, APreparedQueryAsksForATablePassword) {
  ASSERT_NO_FATAL_FAILURE(CreateSecret());
  DbScript s(
      "proc run(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  q.readFromString(x)\r\n"
      "  if not q.executeQBE(\"SANS.DB\") then return 0 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const char* text = "Query\r\n\r\nSECRET | Id    |\r\n       | Check |\r\n\r\nEndQuery\r\n";
  int asked = 0;
  ui::AddDialogRule({"", kPasswordDialog}, {ui::Run([&](HWND) { ++asked; }), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(0, s.run("RUN", text));
  EXPECT_EQ(1, asked);
  ui::AddDialogRule({"", kPasswordDialog},
                    {ui::Run([&](HWND) { ++asked; }), ui::TypeInto(kPasswordEdit, "Sesame1"), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(1, s.run("RUN", text));
  EXPECT_EQ(2, asked);
  EXPECT_NE("<none>", Rows("SANS.DB"));
}

}  // namespace query_test
}  // namespace keldbtest

namespace keldbtest {
namespace query_test {

// A table sorted into itself, by no destination or by its own name, or by the sort statement on
// a Table, takes the order of ORDER BY in the sqlite3 shell; the forms of setGenFilter with an index switch to it when the table has
// it, and set the filter all the same when it has not.
TEST_F(QueryScriptTest, SortsIntoItselfAndFiltersOnAnIndex) {
  Create("LOOSE", 300, false);
  ASSERT_NO_FATAL_FAILURE(CreateNamed());
  DbScript s(
      "proc sortSelf(x String) LongInt\r\n"
      "  var tc TCursor f, o Array[] AnyType endVar\r\n"
      "  tc.open(\"LOOSE\")\r\n"
      "  f.setSize(1) o.setSize(1)\r\n"
      "  f[1] = \"Name\" o[1] = 0\r\n"
      "  if x = \"\" then o[1] = \"Down\" endIf\r\n"
      "  if not tc.sortTo(x, 1, f, o) then return -1 endIf\r\n"
      "  return tc.nRecords()\r\n"
      "endProc\r\n"
      "proc sortStatement(x String) LongInt\r\n"
      "  var tb Table d DynArray[] String endVar\r\n"
      "  tb.attach(\"LOOSE\")\r\n"
      "  d[\"Id\"] = \"<10\"\r\n"
      "  tb.setGenFilter(d)\r\n"
      "  sort tb on \"Name\" D endSort\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc onIndex(x String) LongInt\r\n"
      "  var tc TCursor a Array[] String d DynArray[] String ok Logical endVar\r\n"
      "  tc.open(\"ORD\")\r\n"
      "  a.setSize(1) a[1] = \">1\"\r\n"
      "  d[\"Name\"] = \"<C\"\r\n"
      "  ok = true\r\n"
      "  if x = \"name\" then ok = tc.setGenFilter(\"ByName\", a) endIf\r\n"
      "  if x = \"tag\" then ok = tc.setGenFilter(\"ByName\", \"\", d) endIf\r\n"
      "  if x = \"none\" then ok = tc.setGenFilter(\"NoSuch\", a) endIf\r\n"
      "  if not ok then return -1 endIf\r\n"
      "  return tc.\"Id\" * 10 + tc.nRecords()\r\n"
      "endProc\r\n"
      "proc types(x String) LongInt\r\n"
      "  var q Query sq SQL endVar\r\n"
      "  if q.DataType() <> \"Query\" or sq.DataType() <> \"SQL\" then return -1 endIf\r\n"
      "  if not q.isFixedType() or not sq.isFixedType() then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string loose = hostRoot + "/work/LOOSE.DB";
  auto ids = [&](const std::string& rows) {
    std::string out;
    std::istringstream in(rows);
    for (std::string r; std::getline(in, r, ';');) out += r.substr(0, r.find('|')) + ";";
    return out;
  };
  auto shell = [&](const char* order) {
    std::string out;
    std::istringstream lines(Shell("sqlite3 '" + loose + "' 'SELECT Id FROM records ORDER BY " + order + "'"));
    for (std::string l; std::getline(lines, l);) out += l + ";";
    return out;
  };
  const std::string down = shell("Name DESC, Id");
  const std::string before = ids(Rows("LOOSE.DB"));
  ASSERT_NE(down, before);
  EXPECT_EQ(300, s.run("SORTSELF", ""));
  EXPECT_EQ(down, ids(Rows("LOOSE.DB")));
  EXPECT_EQ(300, s.run("SORTSELF", "LOOSE.DB"));
  EXPECT_EQ(shell("Name, Id"), ids(Rows("LOOSE.DB")));
  EXPECT_EQ("<none>", Rows("LOOSE.DB.DB"));
  // The sort statement sorts a Table's whole table, whatever filter a TCursor on it would apply.
  EXPECT_EQ(1, s.run("SORTSTATEMENT", ""));
  EXPECT_EQ(down, ids(Rows("LOOSE.DB")));

  // ORD: Id 1, 2, 3 with Name C, B, A; Id > 1 on the index ByName begins with 3.
  EXPECT_EQ(32, s.run("ONINDEX", "name"));
  EXPECT_EQ(32, s.run("ONINDEX", "tag"));
  EXPECT_EQ(22, s.run("ONINDEX", "none"));
  EXPECT_EQ(std::vector<DWORD>{}, Codes());
  EXPECT_EQ(1, s.run("TYPES", ""));
}

}  // namespace query_test
}  // namespace keldbtest

namespace keldbtest {
namespace query_test {

// A Ctrl+Break while a query runs asks the user; confirmed, the run stops with "QBE terminated
// by user." and the method fails; declined, the query runs on.
TEST_F(QueryScriptTest, ABreakConfirmedStopsARunningQuery) {
  Create("ITEMS", 20000);
  static int asked = 0;
  static int answer = IDYES;
  kelexec::kelSetBreakPrompt([](APInfo*, const char*) {
    ++asked;
    return answer;
  });
  Val q(kelClassQuery), text(kelClassString), name(kelClassString);
  SetText(text, "Query\r\n\r\nITEMS | Id    | Name  |\r\n      | Check | Check |\r\n\r\nEndQuery\r\n");
  SetText(name, "BRK.DB");
  ASSERT_EQ(1, Call(kelClassQuery, 3, {q, text}));
  for (int confirm : {IDYES, IDNO}) {
    answer = confirm;
    clearStack();
    kelexec::kelSetControlBreakHit();
    long ran = -2;  // -2: the method unwound
    try {
      ran = Call(kelClassQuery, 6, {q, name});
    } catch (const kelexec::kelScriptFailure&) {
    } catch (const kelScriptError&) {
    }
    EXPECT_EQ(0, kelexec::isControlBreakHit());
    if (confirm == IDYES) {
      std::vector<DWORD> codes = Codes();
      EXPECT_NE(1, ran);
      EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), 35183u));
      EXPECT_EQ(35077u, codes.empty() ? 0u : codes.back());
    } else {
      EXPECT_EQ(1, ran);
      std::string rows = Rows("BRK.DB");
      EXPECT_EQ(20000, std::count(rows.begin(), rows.end(), ';'));
    }
  }
  EXPECT_EQ(2, asked);
  kelexec::kelSetBreakPrompt(nullptr);
}

}  // namespace query_test
}  // namespace keldbtest

namespace keldbtest {
namespace query_test {

// The session's "blank as zero" reaches the queries a script runs: a blank amount then counts in
// an average as 0.
TEST_F(QueryScriptTest, BlankAsZeroOfTheSessionReachesTheQuery) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NUMS", {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Amount", ZQE_FLD_NUMBER)},
                                              {{"", {1}}}, {{"1", "10"}, {"2", ""}, {"3", "20"}}));
  DbScript s(
      "proc run(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  q.readFromString(\"Query\\r\\n\\r\\nNUMS | Amount       |\\r\\n     | calc average |\\r\\n\\r\\nEndQuery\\r\\n\")\r\n"
      "  if not q.executeQBE(x) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1, s.run("RUN", "AVG1.DB"));
  EXPECT_EQ("15.000000;", Rows("AVG1.DB"));
  VNMsetBlankAsZero(session, 1);
  EXPECT_EQ(1, s.run("RUN", "AVG2.DB"));
  EXPECT_EQ("10.000000;", Rows("AVG2.DB"));
  VNMsetBlankAsZero(session, 0);
}

// An SQL value's text read as the SQL runner reads it: the options block the runner writes goes,
// its Answer comes back, and the statement starts where the block ends.
TEST(SqlAnswerHeader, TheRunnersBlockIsStrippedAndItsAnswerKept) {
  SqlFileOptions written;
  std::strcpy(written.answer, ":WORK:out.db");
  std::strcpy(written.alias, "Sales");
  written.defaulted = SQLOPT_UNUSED;
  struct Case {
    std::string text, answer, rest;
  } cases[] = {
      {SqlOptionsBlock(written) + "select * from t", ":WORK:out.db", "select * from t"},
      {"select a from :WORK:t", "", "select a from :WORK:t"},
      {"/*\r\nAnswer :x.db\r\n*/select 1", "", "Answer :x.db\r\n*/select 1"},
      {"Type: DBASE\r\nAnswer:\r\n  next.db\r\nselect 1", "next.db", "select 1"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(c.answer, kelStripAnswerHeader(&text)) << c.text;
    EXPECT_EQ(c.rest, text) << c.text;
  }
}

}  // namespace query_test
}  // namespace keldbtest
