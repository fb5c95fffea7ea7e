// The query-by-example text (reading, writing, round trip and its errors), the compiler's
// parameters, and the SQL dialect's translation, apart from any table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../src/qbe.h"
#include "zqe_fields.h"

using namespace zqe::qbe;
using zqetest::Fld;

namespace qbe_test {

// A query built to strain the text form: names with blanks and quotes, a row operation beside a
// row check, and cell texts that look like syntax. The round trip proves only what is in here, so
// a new kind of row, check or cell needs an example added.
Query Sample() {
  Query q;
  q.answer = ":PRIV:ANS.DB";
  q.fieldOrder = {"Name", "Count of \"No\""};
  q.sort = {"Name"};
  TableImage t;
  t.name = "customer.db";
  t.fields = {"Cust No", "Name"};
  Row r;
  r.cells = {{"Cust No", kNoCheck, "_c"}, {"Name", kCheckPlus, ""}};
  t.rows.push_back(r);
  Row r2;
  r2.op = kRowDelete;
  r2.check = kCheck;
  // The text "Check" stands in a cell with no check mark, so it must come back as text and not as
  // a mark. The other cell holds a bar both outside and inside quotes, and neither may end the
  // cell.
  r2.cells = {{"Cust No", kNoCheck, "Check"}, {"Name", kCheckDesc, "a | b, \"x|y\""}};
  t.rows.push_back(r2);
  q.tables.push_back(t);
  TableImage o;
  o.name = ":WORK:orders";
  o.fields = {"Cust No", "Order No"};
  Row r3;
  // The reader trims blanks around plain cell text, so the ones around _c survive only if the
  // writer protects them. The second text adds a line break and a backslash right before a quote,
  // where a missing escape would shift the end of the text.
  r3.cells = {{"Cust No", kNoCheck, " _c "}, {"Order No", kCheckGroup, "calc count all\nas \"N\\\""}};
  o.rows.push_back(r3);
  q.tables.push_back(o);
  return q;
}

TEST(QbeText, WriteThenParseGivesTheSameQuery) {
  Query q = Sample();
  std::string text = Write(q);
  Query back;
  Error err;
  ASSERT_EQ(Parse(text, back, err), ZQE_OK) << text;
  EXPECT_TRUE(back == q) << text;
  // Writing what was read must give the same characters again, so repeated loading and saving does
  // not alter the text.
  EXPECT_EQ(Write(back), text);
  // A text read from a file ends with CR LF and a zero byte.
  ASSERT_EQ(Parse(text + "\r\n" + std::string(1, '\0') + "junk", back, err), ZQE_OK);
  // The query still held the first parse's tables, so equality also shows that Parse replaces its
  // output instead of adding to it. "junk" is ignored because of the zero byte before it; further
  // text after EndQuery is otherwise a syntax error.
  EXPECT_TRUE(back == q);
}

TEST(QbeText, HandWrittenTextIsRead) {
  Query q;
  Error err;
  // Keywords in lower case, indentation, a blank before the colon and bars without blanks around
  // them are all accepted.
  ASSERT_EQ(Parse("  query\n\nanswer : :PRIV:x.db\n\ncustomer.db|Name|City|\ninsert checkplus| Smith |Boston|\n"
                  "   |   | |\nendquery\n\n",
                  q, err),
            ZQE_OK)
      << err.text;
  EXPECT_EQ(q.answer, ":PRIV:x.db");
  ASSERT_EQ(q.tables.size(), 1u);
  ASSERT_EQ(q.tables[0].rows.size(), 2u);
  EXPECT_EQ(q.tables[0].rows[0].op, kRowInsert);
  // A check written before the first bar belongs to the row, so it is looked for there and not in
  // a cell.
  EXPECT_EQ(q.tables[0].rows[0].check, kCheckPlus);
  EXPECT_EQ(q.tables[0].rows[0].cells[0].text, "Smith");
  // A row of blank cells still counts as a row and keeps its cells, with empty text.
  EXPECT_EQ(q.tables[0].rows[1].cells[1].text, "");
}

TEST(QbeText, MalformedTextIsRefused) {
  const char* const bad[] = {
      "",
      "Select\nEndQuery\n",
      "Query\n\nt.db | a |\n | 1 |\n",                   // no end
      "Query\n\nt.db | a |\n | 1 | 2 |\n\nEndQuery\n",   // a cell too many
      "Query\n\nt.db | a |\n | \"open |\n\nEndQuery\n",  // an open quote
      "Query\n\nt.db | a |\nRemove | 1 |\n\nEndQuery\n",
      "Query\n\nt.db | a | A |\n | 1 | 2 |\n\nEndQuery\n",  // a field twice
      "Query\n\nt.db | a |\n | #\"bad\\q\" |\n\nEndQuery\n",
      "Query\nANSWER: a\nANSWER: b\nEndQuery\n",
      "Query\nSORT: a\nEndQuery\n",
      "Query\nEndQuery\nmore\n",
      "Query\n\nt.db | a\n\nEndQuery\n",
  };
  for (const char* t : bad) {
    // Fresh objects for each text, so nothing left by one refused parse can influence the next.
    Query q;
    Error err;
    EXPECT_EQ(Parse(t, q, err), ZQE_QRYSYNTAX) << t;
  }
}

TEST(QbeCompile, ConstantsBecomeParameters) {
  Source s;
  s.fields = {Fld("Name", ZQE_FLD_ALPHA, 0, 30), Fld("Qty", ZQE_FLD_LONG), Fld("Day", ZQE_FLD_DATE),
              Fld("Ok", ZQE_FLD_LOGICAL)};
  struct Case {
    const char* crit;
    int field;
    Param::Kind kind;
    const char* value;
  };
  // The operator stays out of the value, and a trailing ".." becomes the wildcard "%", while a
  // typed "%" is escaped to match itself: "50%.." gives "50\%%". The number's form decides its
  // kind, so 2.5 is Real even against a LONG field. Dates are day numbers with 1/1/1 as day 1:
  // 1898 full years make 693230 days, and 12/30 is day 364 of 1899, giving 693594.
  const Case cases[] = {
      {"\"'; DROP TABLE x; --\"", 0, Param::Text, "'; DROP TABLE x; --"},
      {"Robert'); DELETE", 0, Param::Text, "Robert'); DELETE"},
      {"Sm..", 0, Param::Text, "Sm%"},
      {"50%..", 0, Param::Text, "50\\%%"},
      {"> 12", 1, Param::Int, "12"},
      {"<= 2.5", 1, Param::Real, "2.5"},
      {"1/1/1", 2, Param::Int, "1"},
      {"12/30/1899", 2, Param::Int, "693594"},
      {"yes", 3, Param::Int, "1"},
  };
  for (const Case& c : cases) {
    Query q;
    TableImage t;
    t.name = "t.db";
    t.fields = {s.fields[size_t(c.field)].name};
    Row r;
    r.cells = {{t.fields[0], kCheck, c.crit}};
    t.rows.push_back(r);
    q.tables.push_back(t);
    Compiled out;
    Error err;
    ASSERT_EQ(Compile(q, {s}, Formats(), out, err), ZQE_OK) << c.crit;
    ASSERT_EQ(out.params.size(), 1u) << c.crit;
    EXPECT_EQ(out.params[0].kind, c.kind) << c.crit;
    // to_string writes 2.5 as "2.500000", so the first three characters are compared. A Real case
    // whose value is not three characters long would need another cut.
    std::string v = out.params[0].kind == Param::Text  ? out.params[0].s
                    : out.params[0].kind == Param::Int ? std::to_string(out.params[0].i)
                                                       : std::to_string(out.params[0].r).substr(0, 3);
    EXPECT_EQ(v, c.value) << c.crit;
    // The typed words may appear only in the parameter, never in the statement, so quotes or SQL
    // inside a criterion cannot change its structure.
    EXPECT_EQ(out.sql.find("DROP"), std::string::npos) << out.sql;
    EXPECT_EQ(out.sql.find("Robert"), std::string::npos) << out.sql;
  }
}

// A grouped question is summed up in one pass over its records when its groups are the
// fields it shows, sorted, each summary a count, sum, average, min or max of a value; anything
// else leaves it to the statement's GROUP BY. The pass's fields and sort are those of the
// answer.
TEST(QbeCompile, GroupedQuestionsSummedInOnePass) {
  Source s;
  s.fields = {Fld("Region", ZQE_FLD_ALPHA, 0, 12), Fld("Qty", ZQE_FLD_LONG), Fld("Cost", ZQE_FLD_BCD, 0, 2),
              Fld("Day", ZQE_FLD_DATE)};
  using K = Compiled::PassField;
  // Columns are numbered with the keys first, whatever the order of the cells, and a value has one
  // number for all its summaries: sum and max of Qty are both column 1 after the key Region. In
  // the sort, true means descending.
  struct Case {
    std::vector<Cell> cells;
    std::vector<std::pair<int, int>> fields;  // kind, column; empty: no pass
    std::vector<std::pair<int, bool>> sort;
  };
  const Case cases[] = {
      {{{"Region", kCheck, ""}, {"Qty", kNoCheck, "calc sum, calc max"}},
       {{K::Key, 0}, {K::Sum, 1}, {K::Max, 1}},
       {{0, false}}},
      {{{"Region", kCheckDesc, ""}, {"Day", kCheck, ""}, {"Qty", kNoCheck, "calc count all, calc average"}},
       {{K::Key, 0}, {K::Key, 1}, {K::Count, 2}, {K::Average, 2}},
       {{0, true}, {1, false}}},
      {{{"Qty", kNoCheck, "calc min"}, {"Day", kCheckPlus, ""}}, {{K::Key, 0}, {K::Min, 1}}, {{0, false}}},
      // A count of unique values, a deviation, a group not shown, a decimal's group, no
      // groups, no summaries.
      {{{"Region", kCheck, ""}, {"Qty", kNoCheck, "calc count"}}, {}, {}},
      {{{"Region", kCheck, ""}, {"Qty", kNoCheck, "calc std"}}, {}, {}},
      {{{"Region", kCheckGroup, ""}, {"Day", kCheck, ""}, {"Qty", kNoCheck, "calc sum"}}, {}, {}},
      {{{"Cost", kCheck, ""}, {"Qty", kNoCheck, "calc sum"}}, {}, {}},
      {{{"Qty", kNoCheck, "calc sum"}}, {}, {}},
      {{{"Region", kCheck, ""}, {"Qty", kCheck, ""}}, {}, {}},
  };
  for (const Case& c : cases) {
    Query q;
    TableImage t;
    t.name = "t.db";
    for (const ZqeFieldDesc& f : s.fields) t.fields.push_back(f.name);
    Row r;
    r.cells = c.cells;
    t.rows.push_back(r);
    q.tables.push_back(t);
    Compiled out;
    Error err;
    std::string what;
    for (const Cell& cell : c.cells) what += cell.field + " " + cell.text + "; ";
    ASSERT_EQ(Compile(q, {s}, Formats(), out, err), ZQE_OK) << what;
    // Having no pass is not an error: Compile still succeeds, and an empty passSql tells the
    // caller so.
    EXPECT_EQ(out.passSql.empty(), c.fields.empty()) << what << ": " << out.passSql;
    std::vector<std::pair<int, int>> fields;
    for (const K& f : out.passFields) fields.emplace_back(int(f.kind), f.column);
    EXPECT_EQ(fields, c.fields) << what;
    // The sort is compared only where a pass is expected; without one its content is left open.
    if (!c.fields.empty()) EXPECT_EQ(out.passSort, c.sort) << what;
    EXPECT_EQ(out.passSql.find("GROUP BY"), std::string::npos) << out.passSql;
  }
}

TEST(SqlDialect, TablesBecomeAttachedFilesAndStringsParameters) {
  struct Case {
    const char* text;
    std::vector<std::string> tables;
    const char* sql;
  };
  // Tables are numbered in order of appearance and get their alias from the given one or from the
  // name without its extension, so orders.a still resolves for orders.db. The target of an UPDATE
  // or DELETE is plain "records" yet still takes number 0, which is why the subquery's table b is
  // zqe_t1. Strings become parameters, while numbers stay in the text.
  const Case cases[] = {
      {"SELECT Name FROM customer WHERE City = 'Bo''ston'",
       {"customer"},
       "SELECT \"Name\" FROM \"zqe_t0\".records AS \"customer\" WHERE \"City\" = ?1"},
      {"select o.\"Order No\" from \"orders.db\" o, :WORK:customer c where o.x = c.x",
       {"orders.db", ":WORK:customer"},
       "select \"o\" . \"Order No\" from \"zqe_t0\".records AS \"o\" , \"zqe_t1\".records AS \"c\" where \"o\" . \"x\" "
       "= \"c\" . \"x\""},
      {"SELECT COUNT(*) FROM orders.db JOIN cust.dbf ON orders.a = cust.a;  -- done",
       {"orders.db", "cust.dbf"},
       "SELECT COUNT ( * ) FROM \"zqe_t0\".records AS \"orders\" JOIN \"zqe_t1\".records AS \"cust\" ON \"orders\" . "
       "\"a\" = \"cust\" . \"a\""},
      {"UPDATE orders SET Amount = Amount * 2 WHERE orders.\"Cust No\" = 3",
       {"orders"},
       "UPDATE records SET \"Amount\" = \"Amount\" * 2 WHERE records . \"Cust No\" = 3"},
      {"DELETE FROM \"orders.db\" WHERE a IN (SELECT a FROM b)",
       {"orders.db", "b"},
       "DELETE FROM records WHERE \"a\" IN ( SELECT \"a\" FROM \"zqe_t1\".records AS \"b\" )"},
  };
  for (const Case& c : cases) {
    SqlStatement st;
    Error err;
    ASSERT_EQ(TranslateSql(c.text, st, err), ZQE_OK) << c.text;
    std::vector<std::string> names;
    for (auto& t : st.tables) names.push_back(t.name);
    EXPECT_EQ(names, c.tables) << c.text;
    // Leading blanks are skipped, but those between tokens must match exactly, since the
    // translation puts one blank between most tokens.
    EXPECT_EQ(st.sql.substr(st.sql.find_first_not_of(' ')), c.sql) << c.text;
  }
  SqlStatement st;
  Error err;
  // The doubled quote is one quote inside the string, so OR and the comment marker after it remain
  // data.
  ASSERT_EQ(TranslateSql("SELECT a FROM t WHERE b = 'x'' OR 1=1 --'", st, err), ZQE_OK);
  ASSERT_EQ(st.params.size(), 1u);
  EXPECT_EQ(st.params[0].s, "x' OR 1=1 --");
  // A semicolon at the end, even with a comment after it, was accepted above; a further statement
  // behind it is refused, also when a comment stands between them.
  const char* const refused[] = {
      "SELECT 1; SELECT 2",       "SELECT a FROM t; /* */ DROP TABLE t", "SELECT 'x", "SELECT a FROM", "PRAGMA x",
      "SELECT a FROM t WHERE (b", "SELECT a FROM t WHERE b = ?",         "/* open"};
  for (const char* t : refused) EXPECT_NE(TranslateSql(t, st, err), ZQE_OK) << t;
  // The loop accepts any error code; a second statement must be reported with its own.
  EXPECT_EQ(TranslateSql("SELECT 1; SELECT 2", st, err), ZQE_QRYMULTISTMT);
}

}  // namespace qbe_test
