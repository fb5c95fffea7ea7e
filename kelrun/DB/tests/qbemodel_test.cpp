// The query-by-example model: table and row ids, cells and their checks, criteria limits, the
// statement and text built through the engine, the model read back, the dump, answer names and
// the answer line of a query text.
#include <fstream>
#include <sstream>

#include "DB/qbemodel.h"
#include "dbfixture.h"

namespace keldbtest {
namespace qbemodel_test {

using namespace keldb;
using testsupport::ZqeField;

class QbeModelTest : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST",
                                                {ZqeField("Cust No", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                                 ZqeField("City", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1}}}, {{"1", "Adams", "Boston"}, {"2", "Baker", "Denver"}}));
    ASSERT_EQ(ZQE_OK,
              testsupport::MakeZqeTable(db, "ORDERS",
                                        {ZqeField("Order No", ZQE_FLD_LONG), ZqeField("Cust No", ZQE_FLD_LONG),
                                         ZqeField("Amount", ZQE_FLD_NUMBER)},
                                        {{"", {1}}}, {{"10", "1", "50"}, {"11", "1", "150"}, {"12", "2", "250"}}));
  }
};

TEST_F(QbeModelTest, IdsCountDownAndNamesFindTheirImages) {
  kelQBEModel m;
  SHORT a = 0, b = 0, c = 0;
  ASSERT_EQ(0, m.appendTable("CUST", &a));
  ASSERT_EQ(0, m.appendTable("orders.db", &b));
  EXPECT_EQ(32760, a);
  EXPECT_EQ(32759, b);
  EXPECT_EQ(2, m.tableNoOf(32759));
  EXPECT_EQ(32759, m.tableIdAt(2));
  EXPECT_EQ(32760, m.tableIdAt(0));
  EXPECT_EQ(0, m.tableIdAt(3));
  // Names with and without the driver's extension, in any case, find the same image.
  EXPECT_EQ(a, m.tableIdOf("cust.db"));
  EXPECT_EQ(b, m.tableIdOf("ORDERS"));
  EXPECT_EQ(0, m.tableIdOf("NOPE"));
  EXPECT_EQ(2, m.fieldNumberOf(a, "name"));
  // Inserting before the first image; a failed insert still uses up its id.
  ASSERT_EQ(0, m.insertTable("CUST", a, &c));
  EXPECT_EQ(32758, c);
  EXPECT_EQ(1, m.tableNoOf(c));
  EXPECT_EQ(kQbeNoTableId, m.insertTable("CUST", 5, &c));
  SHORT rows[2] = {};
  ASSERT_EQ(0, m.appendRow(a, &rows[0]));
  ASSERT_EQ(0, m.appendRow(a, &rows[1]));
  EXPECT_EQ(32760, rows[0]);
  EXPECT_EQ(32759, rows[1]);
  EXPECT_EQ(2, m.rowNoOf(a, 32759));
  EXPECT_EQ(kQbeUnexpected, m.removeRow(a, 5));
  // Removing every image leaves an empty model.
  EXPECT_EQ(0, m.removeTable(a));
  EXPECT_EQ(0, m.removeTable(b));
  EXPECT_EQ(0, m.removeTable(32758));
  EXPECT_TRUE(m.isEmpty());
  EXPECT_EQ(kQbeExhausted, m.removeTable(a));
}

TEST_F(QbeModelTest, QbeExtensionAndMissingTablesAreRefused) {
  kelQBEModel m;
  SHORT id = 0;
  for (const char* name : {"Q1.QBE", "q2.qbe"}) {
    EXPECT_EQ(kQbeBadExtension, m.appendTable(name, &id)) << name;
  }
  EXPECT_TRUE(m.isEmpty());
  EXPECT_NE(0, m.appendTable("NOSUCH", &id));
  EXPECT_TRUE(m.isEmpty());
  // In a model that holds images a failed description is the unexpected error.
  ASSERT_EQ(0, m.appendTable("CUST", &id));
  EXPECT_EQ(kQbeUnexpected, m.appendTable("NOSUCH", &id));
  EXPECT_EQ(1, m.tableCount());
}

TEST_F(QbeModelTest, CellsChecksAndCriteria) {
  kelQBEModel m;
  SHORT t = 0, row = 0;
  ASSERT_EQ(0, m.appendTable("CUST", &t));
  // Reading through the first-row form appends a row; getRowOp does not.
  int op = 9, check = 9;
  EXPECT_EQ(kQbeNoRow, m.getRowOp(t, -1, &op));
  EXPECT_EQ(kQbeNoField, m.getCheck(t, -1, 1, &check));
  row = m.rowIdAt(t, 1);
  EXPECT_EQ(32760, row);
  // A criterion of 300 characters is kept, 301 is refused and changes nothing.
  const std::string ok(300, 'x'), tooLong(301, 'y');
  EXPECT_EQ(0, m.setCriteria(t, row, 2, ok.c_str()));
  EXPECT_EQ(kStringTooLong, m.setCriteria(t, row, 2, tooLong.c_str()));
  std::string got;
  bool has = false;
  EXPECT_EQ(0, m.getCriteria(t, row, 2, &got, &has));
  EXPECT_EQ(ok, got);
  EXPECT_TRUE(m.hasCriteria(t, row, 2));
  EXPECT_FALSE(m.hasCriteria(t, row, 3));
  EXPECT_FALSE(m.hasCriteria(t, row, 99));
  EXPECT_EQ(kQbeBlankValue, m.setCriteria(t, row, 2, nullptr));
  for (int bad : {0, 4}) EXPECT_EQ(kQbeNoField, m.setCriteria(t, row, bad, "a")) << bad;
  // removeCriteria: a row without the cell changes nothing; a cell without criteria is 35205.
  EXPECT_EQ(0, m.removeCriteria(t, row, 3));
  EXPECT_EQ(0, m.removeCriteria(t, row, 2));
  EXPECT_EQ(kQbeNoField, m.removeCriteria(t, row, 2));
  // checkField on a row with a row check spreads it over the fields without a cell; field 2
  // has one (its criteria went) and keeps its own check.
  EXPECT_EQ(0, m.checkRow(t, row, kQbeCheck));
  EXPECT_EQ(0, m.checkField(t, row, 3, kQbeCheckPlus));
  for (int f = 1; f <= 3; f++) {
    EXPECT_EQ(0, m.getCheck(t, row, f, &check)) << f;
    EXPECT_EQ(f == 3 ? kQbeCheckPlus : f == 2 ? kQbeNone : kQbeCheck, check) << f;
  }
  // checkRow 0 and setRowOp 0 clear the cells' checks.
  EXPECT_EQ(0, m.checkRow(t, row, 0));
  EXPECT_EQ(0, m.getCheck(t, row, 3, &check));
  EXPECT_EQ(0, check);
  EXPECT_EQ(0, m.checkField(t, row, 1, kQbeCheckDesc));
  EXPECT_EQ(0, m.setRowOp(t, row, 2));
  EXPECT_EQ(0, m.getRowOp(t, row, &op));
  EXPECT_EQ(2, op);
  EXPECT_EQ(0, m.setRowOp(t, row, 0));
  EXPECT_EQ(0, m.getCheck(t, row, 1, &check));
  EXPECT_EQ(0, check);
}

TEST_F(QbeModelTest, AnEmptyModelGivesNoStatementAndNoWarning) {
  kelQBEModel m;
  EXPECT_EQ(0u, m.buildStatement());
  std::string text = "x";
  EXPECT_FALSE(m.queryText(&text));
  EXPECT_EQ("", text);
}

// A join built cell by cell gives the same text as the query written by hand, and the model
// read back from that text gives the same text again.
TEST_F(QbeModelTest, BuiltAndReadBackGiveTheSameText) {
  kelQBEModel m;
  SHORT c = 0, o = 0, cr = 0, orow = 0;
  ASSERT_EQ(0, m.appendTable("CUST", &c));
  ASSERT_EQ(0, m.appendTable("ORDERS", &o));
  ASSERT_EQ(0, m.appendRow(c, &cr));
  ASSERT_EQ(0, m.appendRow(o, &orow));
  ASSERT_EQ(0, m.setCriteria(c, cr, 1, "_c"));
  ASSERT_EQ(0, m.checkField(c, cr, 2, kQbeCheckPlus));
  ASSERT_EQ(0, m.setCriteria(o, orow, 1, "calc count all"));
  ASSERT_EQ(0, m.setCriteria(o, orow, 2, "_c"));
  ASSERT_EQ(0, m.setCriteria(o, orow, 3, "> 100"));
  std::string text;
  ASSERT_TRUE(m.queryText(&text));
  const std::string expected =
      "Query\r\n\r\nCUST | Cust No | Name      |\r\n     | _c      | CheckPlus |\r\n\r\n"
      "ORDERS | Order No       | Cust No | Amount |\r\n       | calc count all | _c      | > 100  |\r\n\r\n"
      "EndQuery\r\n";
  EXPECT_EQ(expected, text);
  hZqeStmt s = 0;
  ASSERT_EQ(ZQE_OK, ZqeQryPrepare(kelGetDefaultDatabase()->db, ZQE_LANG_QBE, text.c_str(), 0, &s));
  kelQBEModel back;
  ASSERT_EQ(0, back.loadFromStatement(s));
  ZqeQryFree(&s);
  // Every field of every row has a cell after loading.
  std::string crit;
  bool has = false;
  EXPECT_EQ(0, back.getCriteria(back.tableIdAt(1), back.rowIdAt(back.tableIdAt(1), 1), 3, &crit, &has));
  EXPECT_EQ("", crit);
  std::string again;
  ASSERT_TRUE(back.queryText(&again));
  EXPECT_EQ(expected, again);
}

TEST_F(QbeModelTest, TheDumpListsEachCellOnALine) {
  kelQBEModel m;
  SHORT t = 0, r1 = 0, r2 = 0, r3 = 0;
  ASSERT_EQ(0, m.appendTable("CUST", &t));
  ASSERT_EQ(0, m.appendRow(t, &r1));
  ASSERT_EQ(0, m.appendRow(t, &r2));
  ASSERT_EQ(0, m.appendRow(t, &r3));
  ASSERT_EQ(0, m.setCriteria(t, r1, 2, "A.."));
  ASSERT_EQ(0, m.checkField(t, r1, 3, 7));
  ASSERT_EQ(0, m.checkRow(t, r3, kQbeCheck));
  EXPECT_EQ((std::vector<std::string>{
                "CUST|32760|1|32760|Name|NONE|\"A..\"",
                "CUST|32760|1|32760|City|CheckErr|\"\"",
                "CUST|32760|3|32758|Cust No|CHECK|\"\"",
                "CUST|32760|3|32758|Name|CHECK|\"\"",
                "CUST|32760|3|32758|City|CHECK|\"\"",
            }),
            m.dumpLines());
  const std::string file = hostRoot + "/dump.txt";
  ASSERT_TRUE(m.dump(vrplat::DosPathOf(file).c_str()));
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(0u, all.str().find("CUST|32760|1|32760|Name|NONE|\"A..\"\r\nCUST|"));
}

TEST_F(QbeModelTest, AnswerNamesAndTheAnswerLine) {
  kelQBEModel m;
  EXPECT_EQ(":PRIV:ANSWER", m.getAnswerName());
  // A plain name goes to the private alias.
  EXPECT_TRUE(m.setAnswerName("RESULT.DB"));
  EXPECT_EQ(":PRIV:RESULT.DB", m.getAnswerName());
  EXPECT_FALSE(m.setAnswerName(":NOALIAS:X.DB"));
  EXPECT_EQ(":PRIV:RESULT.DB", m.getAnswerName());
  EXPECT_TRUE(m.setAnswerName(nullptr));
  EXPECT_EQ(":PRIV:ANSWER", m.getAnswerName());

  char in[300] = ":PRIV:", priv[300] = {};
  ASSERT_EQ(0, VNMfullPathname(kelGetDefaultDatabase()->session, in, priv));
  struct Case {
    std::string text, expected;
  };
  const std::string body = "\r\n\r\nCUST | Name |\r\n | Check |\r\n\r\nEndQuery\r\n";
  const std::vector<Case> cases = {
      {"Query\r\nANSWER: :PRIV:ANS.DB" + body, std::string("Query\r\nANSWER: ") + priv + "ANS.DB" + body},
      {"Query\r\nanswer   :   :PRIV:ANS.DB" + body, std::string("Query\r\nanswer   :   ") + priv + "ANS.DB" + body},
      // The word must not start the text; fewer than three colons leave it as it is.
      {"ANSWER: :PRIV:ANS.DB" + body, "ANSWER: :PRIV:ANS.DB" + body},
      {"Query\r\nANSWER: ANS.DB" + body, "Query\r\nANSWER: ANS.DB" + body},
      {"Query\r\nANSWER x: :PRIV:ANS.DB" + body, "Query\r\nANSWER x: :PRIV:ANS.DB" + body},
      {"Query" + body, "Query" + body},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, kelQueryRewriteAnswer(c.text)) << c.text;
}

}  // namespace qbemodel_test
}  // namespace keldbtest
