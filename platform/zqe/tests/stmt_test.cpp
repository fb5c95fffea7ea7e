// Statements: query-by-example text and SQL give the same answer tables, the cell-by-cell
// build gives the same answer and text, constants never become statement text, errors
// carry their context, changing queries, and the SQL dialect's tables and statements.
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "stmt_fixture.h"
#include "testsupport/child.h"
#include "zqe_fixture.h"

using namespace zqetest;

namespace stmt_test {

TEST_F(StmtTest, QbeJoinCountMatchesSql) {
  Answer q, s;
  ASSERT_EQ(RunQbe(kJoinQuery, &q), ZQE_OK);
  ASSERT_EQ(RunSql("SELECT c.Name, COUNT(o.\"Order No\") AS \"Count of Order No\" FROM \"customer.db\" c, "
                   "orders.db o WHERE c.\"Cust No\" = o.\"Cust No\" AND o.Amount > 100 GROUP BY c.Name ORDER BY c.Name",
                   &s, ":PRIV:SQLANS.DB"),
            ZQE_OK);
  EXPECT_EQ(Names(q), "Name,Count of Order No");
  EXPECT_EQ(Rows(q), "Adams|2;Baker|2;Clark|1;O'Brien \\ \"; DROP TABLE orders|1;");
  EXPECT_EQ(Rows(s), Rows(q));
  ASSERT_EQ(q.fields.size(), s.fields.size());
  for (size_t i = 0; i < q.fields.size(); i++) {
    EXPECT_STREQ(q.fields[i].name, s.fields[i].name);
    EXPECT_EQ(WORD(q.fields[i].type), WORD(s.fields[i].type)) << i;
    EXPECT_EQ(SHORT(q.fields[i].units1), SHORT(s.fields[i].units1)) << i;
  }
  EXPECT_EQ(WORD(q.fields[0].type), ZQE_FLD_ALPHA);
  EXPECT_EQ(SHORT(q.fields[0].units1), 40);
  EXPECT_EQ(WORD(q.fields[1].type), ZQE_FLD_LONG);
  // The answer is a table of the private directory, which the engine opens by name.
  EXPECT_TRUE(Exists("ANSWER.DB"));
  EXPECT_TRUE(Exists("SQLANS.DB"));
}

// A grouped query's answer summed up in one pass over the records is the one SQLite's GROUP
// BY gives: blank groups first, texts in their byte order (capitals first, a prefix before
// what it begins), summaries of blanks, negative and fractional values, least and greatest
// texts, a group of two fields sorted one way and the other, and the queries that still go
// through the statement (a count of unique values).
TEST_F(StmtTest, GroupedAnswersSummedInOnePassAreThoseOfGroupBy) {
  ASSERT_EQ(Create("sales.db",
                   {Fld("No", ZQE_FLD_LONG), Fld("Region", ZQE_FLD_ALPHA, 0, 12), Fld("Qty", ZQE_FLD_LONG),
                    Fld("Price", ZQE_FLD_NUMBER)},
                   {Idx(nullptr, {1})}),
            ZQE_OK);
  struct S {
    const char* region;
    LONG qty;
    double price;
  };
  constexpr LONG kBlank = -999;
  const S sales[] = {{"Boston", 3, 0.1},  {"boston", -2, 0.2}, {"Bo", 5, kBlank}, {nullptr, 1, 0.7},
                     {"Boston", 4, 0.2},  {nullptr, kBlank, 0.1}, {"Bo", 3, 2.5}, {"Boston", kBlank, 0.7},
                     {"Zed", 7, -1.25}, {"boston", 1, kBlank}, {"Boston", 3, 0.3}};
  Fill("sales.db", std::size(sales), [&](Rec& r, size_t i) {
    r.Put<LONG>(1, LONG(i + 1));
    if (sales[i].region) r.PutText(2, sales[i].region);
    if (sales[i].qty != kBlank) r.Put<LONG>(3, sales[i].qty);
    if (sales[i].price != kBlank) r.Put<double>(4, sales[i].price);
  });
  struct Case {
    const char* qbe;
    const char* sql;
    const char* rows;  // "" where the comparison with SQL alone is the check
  };
  const Case cases[] = {
      {"sales.db | Region | Qty | Price |\n | Check | calc sum, calc count all, calc min, calc max | calc average |\n",
       "SELECT Region, SUM(Qty), COUNT(Qty), MIN(Qty), MAX(Qty), AVG(Price) FROM \"sales.db\" GROUP BY Region "
       "ORDER BY Region",
       "<blank>|1|1|1|1|0.4;Bo|8|2|3|5|2.5;Boston|10|3|3|4|0.325;Zed|7|1|7|7|-1.25;boston|-1|2|-2|1|0.2;"},
      {"sales.db | Region | Qty | Price |\n | CheckDescending | Check | calc sum |\n",
       "SELECT Region, Qty, SUM(Price) FROM \"sales.db\" GROUP BY Region, Qty ORDER BY Region DESC, Qty", ""},
      {"sales.db | Region | Qty |\n | calc min, calc max | Check |\n",
       "SELECT Qty, MIN(Region), MAX(Region) FROM \"sales.db\" GROUP BY Qty ORDER BY Qty",
       "<blank>|Boston|Boston;-2|boston|boston;1|boston|boston;3|Bo|Boston;4|Boston|Boston;5|Bo|Bo;"
       "7|Zed|Zed;"},
      {"sales.db | Region | Price |\n | Check | calc sum, calc count all |\n",
       "SELECT Region, SUM(Price), COUNT(Price) FROM \"sales.db\" GROUP BY Region ORDER BY Region", ""},
      {"sales.db | Region | Qty |\n | Check | calc count |\n",
       "SELECT Region, COUNT(DISTINCT Qty) FROM \"sales.db\" GROUP BY Region ORDER BY Region",
       "<blank>|1;Bo|2;Boston|2;Zed|1;boston|2;"},
  };
  for (const Case& c : cases) {
    Answer q, sql;
    const std::string text = std::string("Query\n\n") + c.qbe + "\nEndQuery\n";
    ASSERT_EQ(RunQbe(text, &q), ZQE_OK) << text;
    ASSERT_EQ(RunSql(c.sql, &sql, ":PRIV:SQLANS.DB"), ZQE_OK) << c.sql;
    EXPECT_EQ(Rows(q), Rows(sql)) << text;
    if (*c.rows) EXPECT_EQ(Rows(q), c.rows) << text;
  }
}

TEST_F(StmtTest, CellByCellBuildGivesTheSameAnswerAndText) {
  hZqeStmt s = 0;
  ASSERT_EQ(ZqeQbeCreate(db, "dummy", 0, &s), ZQE_OK);
  ASSERT_EQ(ZqeQbeSetCell(s, "customer.db", 0, "#", 1, 0, ""), ZQE_OK);
  ASSERT_EQ(ZqeQbeSetCell(s, "customer.db", 0, "Cust No", 1, 0, "_c"), ZQE_OK);
  ASSERT_EQ(ZqeQbeSetCell(s, "customer.db", 0, "Name", 1, 2, ""), ZQE_OK);
  ASSERT_EQ(ZqeQbeSetCell(s, "orders.db", 0, "Cust No", 1, 0, "_c"), ZQE_OK);
  ASSERT_EQ(ZqeQbeSetCell(s, "orders.db", 0, "Order No", 1, 0, "calc count all"), ZQE_OK);
  ASSERT_EQ(ZqeQbeSetCell(s, "orders.db", 0, "Amount", 1, 0, "> 100"), ZQE_OK);
  WORD state = 9;
  ASSERT_EQ(ZqeQbeComplete(s, &state), ZQE_OK);
  WORD len = 0;
  ASSERT_EQ(ZqeQryTextLength(s, ZQE_QPROP_TEXT, 0, &len), ZQE_OK);
  std::string text(len, '\0');
  ASSERT_EQ(ZqeQryText(s, ZQE_QPROP_TEXT, 0, text.data(), len), ZQE_OK);
  EXPECT_EQ(text, kJoinQuery);
  // The answer's fields before the run, and the run itself.
  ZqeCursorProps p;
  ASSERT_EQ(ZqeQryAnswerProps(s, 0, &p), ZQE_OK);
  ASSERT_EQ(WORD(p.fields), 2);
  ZqeFieldDesc d[2];
  ASSERT_EQ(ZqeQryAnswerDescs(s, d), ZQE_OK);
  EXPECT_STREQ(d[1].name, "Count of Order No");
  hZqeCur c = 0;
  ASSERT_EQ(ZqeQryExecute(s, &c), ZQE_OK);
  Answer built = Read(c);
  ZqeCloseCursor(&c);
  Answer fromText;
  ASSERT_EQ(RunQbe(kJoinQuery, &fromText), ZQE_OK);
  EXPECT_EQ(Rows(built), Rows(fromText));
  EXPECT_EQ(Names(built), Names(fromText));
  // Read back through 912, 913 and 915, as the model loader does.
  WORD tables = 0, fields = 0, rows = 0, check = 9;
  ASSERT_EQ(ZqeQbeTableCount(s, &tables), ZQE_OK);
  EXPECT_EQ(tables, 2);
  char name[32];
  ASSERT_EQ(ZqeQbeTableDesc(s, 2, name, 0, &fields, &rows), ZQE_OK);
  EXPECT_STREQ(name, "orders.db");
  // Cells are numbered by the table's own fields (Order No, Cust No, Amount, Sold).
  EXPECT_EQ(fields, 4);
  EXPECT_EQ(rows, 1);
  char cell[301];
  ASSERT_EQ(ZqeQbeGetCell(s, 2, 1, 1, cell, &check), ZQE_OK);
  EXPECT_STREQ(cell, "calc count all");
  ASSERT_EQ(ZqeQbeGetCell(s, 2, 1, 2, cell, &check), ZQE_OK);
  EXPECT_STREQ(cell, "_c");
  ASSERT_EQ(ZqeQbeGetCell(s, 2, 1, 4, cell, &check), ZQE_OK);
  EXPECT_STREQ(cell, "");
  EXPECT_EQ(check, 0);
  ASSERT_EQ(ZqeQbeGetCell(s, 1, 1, 2, cell, &check), ZQE_OK);
  EXPECT_EQ(check, 2);
  EXPECT_NE(ZqeQbeGetCell(s, 2, 1, 5, cell, &check), ZQE_OK);
  // Cells set for every field, the unused ones empty, complete to the same text.
  hZqeStmt all = 0;
  ASSERT_EQ(ZqeQbeCreate(db, "dummy", 0, &all), ZQE_OK);
  for (const char* f : {"Cust No", "Name", "City"})
    ASSERT_EQ(ZqeQbeSetCell(all, "customer.db", 0, f, 1, std::strcmp(f, "Name") == 0 ? 2 : 0,
                            std::strcmp(f, "Cust No") == 0 ? "_c" : ""),
              ZQE_OK);
  for (const char* f : {"Order No", "Cust No", "Amount", "Sold"}) {
    const char* t = std::strcmp(f, "Cust No") == 0    ? "_c"
                    : std::strcmp(f, "Order No") == 0 ? "calc count all"
                    : std::strcmp(f, "Amount") == 0   ? "> 100"
                                                      : "";
    ASSERT_EQ(ZqeQbeSetCell(all, "orders.db", 0, f, 1, 0, t), ZQE_OK);
  }
  ASSERT_EQ(ZqeQbeComplete(all, &state), ZQE_OK);
  ASSERT_EQ(ZqeQryTextLength(all, ZQE_QPROP_TEXT, 0, &len), ZQE_OK);
  std::string allText(len, '\0');
  ASSERT_EQ(ZqeQryText(all, ZQE_QPROP_TEXT, 0, allText.data(), len), ZQE_OK);
  EXPECT_EQ(allText,
            "Query\r\n\r\ncustomer.db | Cust No | Name      |\r\n            | _c      | CheckPlus |\r\n\r\n"
            "orders.db | Order No       | Cust No | Amount |\r\n          | calc count all | _c      | > 100  |\r\n\r\n"
            "EndQuery\r\n");
  ASSERT_EQ(ZqeQryFree(&all), ZQE_OK);
  ASSERT_EQ(ZqeQryFree(&s), ZQE_OK);
  EXPECT_EQ(s, 0u);
}

TEST_F(StmtTest, QuotesBackslashesAndStatementsInValuesStayValues) {
  DWORD before = Count("orders.db");
  Answer a;
  // The criterion's text holds a quote, a backslash and "; DROP TABLE".
  ASSERT_EQ(RunQbe("Query\n\ncustomer.db | Cust No | Name |\n | Check | \"O'Brien \\\\ \\\"; DROP TABLE orders\" |\n\n"
                   "EndQuery\n",
                   &a),
            ZQE_OK);
  EXPECT_EQ(Rows(a), "4;");
  // Unquoted, the same words are a pattern, and still only data.
  ASSERT_EQ(
      RunQbe("Query\n\ncustomer.db | Cust No | Name |\n | Check | O'Brien..; DROP TABLE orders |\n\nEndQuery\n", &a),
      ZQE_OK);
  EXPECT_EQ(Rows(a), "4;");
  ASSERT_EQ(RunSql("SELECT \"Cust No\" FROM customer WHERE Name = 'O''Brien \\ \"; DROP TABLE orders'", &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "4;");
  // A second statement is refused, never run.
  EXPECT_EQ(RunSql("SELECT * FROM customer; DROP TABLE orders", nullptr), ZQE_QRYMULTISTMT);
  EXPECT_EQ(RunSql("DELETE FROM orders.db WHERE \"Cust No\" = 9; DELETE FROM orders.db", nullptr), ZQE_QRYMULTISTMT);
  EXPECT_EQ(Count("orders.db"), before);
  EXPECT_EQ(Count("customer.db"), 5u);
}

TEST_F(StmtTest, NamesWithControlCharactersAreRefused) {
  Answer a;
  // Two 0x01 bytes in a quoted name once closed its quotes early and read SQLite's own tables.
  EXPECT_EQ(RunSql("SELECT \"a\x01 FROM sqlite_master --\x01\" FROM orders", &a), ZQE_QRYSYNTAX);
  EXPECT_EQ(RunSql("SELECT \"Cust\x01No\" FROM customer", &a), ZQE_QRYSYNTAX);
  EXPECT_EQ(RunSql("CREATE TABLE \"bad.db\" (\"a\x1f\" INTEGER)", nullptr), ZQE_QRYSYNTAX);
  EXPECT_FALSE(Exists("bad.db"));
  // The engine's own create refuses such a field name too; a quote in a name is only a name.
  EXPECT_EQ(Create("ctl.db", {Fld("Tab\there", ZQE_FLD_LONG)}, {}), ZQE_INVALIDPARAM);
  EXPECT_EQ(Create("ctl.db", {Fld("Del\x7f", ZQE_FLD_LONG)}, {}), ZQE_INVALIDPARAM);
  EXPECT_FALSE(Exists("ctl.db"));
  ASSERT_EQ(Create("quote.db", {Fld("a\" b", ZQE_FLD_LONG)}, {}), ZQE_OK);
  ASSERT_EQ(RunSql("SELECT \"a\"\" b\" FROM quote", &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "");
}

TEST_F(StmtTest, ErrorsCarryTheirContext) {
  struct Case {
    const char* text;
    ZqeResult code;
    const char* table;
    const char* field;
  };
  const Case cases[] = {
      {"Query\n\norders.db | Nope |\n | Check |\n\nEndQuery\n", ZQE_QRYFIELDNOTFOUND, "orders.db", "Nope"},
      {"Query\n\norders.db | Amount |\n | Check abc |\n\nEndQuery\n", ZQE_QRYTYPEMISMATCH, "orders.db", "Amount"},
      {"Query\n\norders.db | Sold |\n | Check 2/30/2020 |\n\nEndQuery\n", ZQE_QRYTYPEMISMATCH, "orders.db", "Sold"},
      {"Query\n\norders.db | Amount |\n | Check > _x |\n\nEndQuery\n", ZQE_QRYEXAMPLE, "orders.db", "Amount"},
      {"Query\n\ncustomer.db | Name |\n | calc sum |\n\nEndQuery\n", ZQE_QRYTYPEMISMATCH, "customer.db", "Name"},
      {"Query\n\nmissing.db | Name |\n | Check |\n\nEndQuery\n", ZQE_NOSUCHTABLE, "", ""},
      {"Query\n\norders.db | Amount |\n | Check | x |\n\nEndQuery\n", ZQE_QRYSYNTAX, "orders.db", ""},
      {"Query\n\n:NOALIAS:orders | Amount |\n | Check |\n\nEndQuery\n", ZQE_OPENDBFIRST, "", ""},
  };
  for (const Case& c : cases) {
    hZqeStmt s = 7;
    EXPECT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE, c.text, 0, &s), c.code) << c.text;
    EXPECT_EQ(s, 0u);
    if (*c.table) {
      EXPECT_EQ(Context(3), c.table) << c.text;
    }
    if (*c.field) {
      EXPECT_EQ(Context(4), c.field) << c.text;
    }
    // Each code has a message of its own, not the bare number.
    char message[128] = {};
    ASSERT_EQ(ZqeGetErrorString(c.code, message), ZQE_OK);
    EXPECT_EQ(std::string(message).find("Engine error"), std::string::npos) << message;
  }
  for (ZqeResult code : {ZQE_QRYMULTISTMT, ZQE_QRYUNRELATED, ZQE_QRYEMPTY, ZQE_QRYNOTPREPARED, ZQE_QRYCANCELLED}) {
    char message[128] = {};
    ASSERT_EQ(ZqeGetErrorString(code, message), ZQE_OK);
    EXPECT_EQ(std::string(message).find("Engine error"), std::string::npos) << code << ": " << message;
  }
  char message[128] = {};
  ASSERT_EQ(ZqeGetErrorString(ZQE_QRYFIELDNOTFOUND, message), ZQE_OK);
  EXPECT_STREQ("The query names a field that is not in its table: check the field's name.", message);
  // The database a query needs is named in context 11, cut at its colon.
  hZqeStmt s = 0;
  EXPECT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE, cases[7].text, 0, &s), ZQE_OPENDBFIRST);
  EXPECT_EQ(Context(11), "NOALIAS:");
  // An SQL statement naming an unknown field answers the engine's code, with the field
  // as its context.
  ASSERT_EQ(ZqeSqlAllocStmt(db, ZQE_LANG_SQL, &s), ZQE_OK);
  EXPECT_EQ(ZqeSqlPrepare(s, "SELECT Nope FROM orders"), ZQE_QRYFIELDNOTFOUND);
  EXPECT_NE(Context(1).find("Nope"), std::string::npos) << Context(1);
  EXPECT_EQ(Context(4), "Nope");
  EXPECT_EQ(ZqeSqlPrepare(s, "SELECT \"Order No\" FROM orders WHERE Amount >"), ZQE_QRYSYNTAX);
  EXPECT_EQ(ZqeSqlExecute(s, nullptr), ZQE_QRYNOTPREPARED);
  EXPECT_EQ(ZqeSqlFreeStmt(s), ZQE_OK);
}

// Criteria, checks and summaries over one or two tables; answers as text.
TEST_F(StmtTest, CriteriaChecksAndSummaries) {
  struct Case {
    const char* body;  // the table blocks
    const char* names;
    const char* rows;
  };
  const Case cases[] = {
      {"orders.db | Order No | Amount |\n | Check | >= 120, <= 250 |\n", "Order No", "11;12;13;17;"},
      {"orders.db | Amount | Cust No |\n | Check > 100 | Check |\n", "Amount,Cust No",
       "120|2;150|1;250|1;300|3;500|4;"},
      {"orders.db | Amount | Cust No |\n | CheckPlus 120 | CheckPlus |\n", "Amount,Cust No", "120|2;120|2;"},
      {"orders.db | Amount | Cust No |\n | CheckDescending | Check |\n", "Amount,Cust No",
       "500|4;300|3;250|1;150|1;120|2;80|3;50|1;"},
      {"customer.db | Name | City |\n | Check | Check Boston or Cork |\n", "Name,City",
       "Adams|Boston;Clark|Boston;O'Brien \\ \"; DROP TABLE orders|Cork;"},
      {"customer.db | Name | City |\n | Check | Check blank |\n", "Name,City", "Davis|<blank>;"},
      {"customer.db | Name | City |\n | Check | Check not blank, not Boston |\n", "Name,City",
       "Baker|Denver;O'Brien \\ \"; DROP TABLE orders|Cork;"},
      {"customer.db | Name |\n | Check ..a.. |\n", "Name", "Adams;Baker;Clark;Davis;O'Brien \\ \"; DROP TABLE orders;"},
      {"customer.db | Name |\n | Check like B% |\n", "Name", "Baker;"},
      {"customer.db | Name |\n | Check C@ark |\n", "Name", "Clark;"},
      // Two rows that no element joins: either question's records.
      {"customer.db | Name | City |\n | Check | Denver |\n | Check | Cork |\n", "Name",
       "Baker;O'Brien \\ \"; DROP TABLE orders;"},
      {"orders.db | Cust No | Amount |\n | Check | calc sum, calc max, calc min as Least |\n",
       "Cust No,Sum of Amount,Max of Amount,Least", "1|450|250|50;2|240|120|120;3|380|300|80;4|500|500|500;"},
      {"orders.db | Amount |\n | calc count |\n", "Count of Amount", "7;"},
      {"orders.db | Amount |\n | calc count all |\n", "Count of Amount", "8;"},
      {"orders.db | Amount |\n | calc sum unique |\n", "Sum of Amount", "1450;"},
      {"orders.db | Amount |\n | calc average |\n", "Average of Amount", "196.25;"},
      {"orders.db | Sold | Order No |\n | Check < 9/7/1999 | |\n", "Sold", "730000;730001;730002;730003;"},
      // An outer join keeps the customer without orders.
      {"customer.db | Cust No | Name |\n | _c! | Check |\n\norders.db | Cust No | Order No |\n | _c | calc count |\n",
       "Name,Count of Order No", "Adams|3;Baker|2;Clark|2;Davis|0;O'Brien \\ \"; DROP TABLE orders|1;"},
      // An element compared with another row's field.
      {"orders.db | Order No | Amount |\n | Check | _a |\n | | > _a, < 90 |\n", "Order No", "10;"},
      {"orders.db | Order No | Cust No | Amount |\n | Check | _k | |\n\ncustomer.db | Cust No | City |\n | _k | Boston "
       "|\n",
       "Order No", "10;11;12;14;15;"},
  };
  for (const Case& c : cases) {
    Answer a;
    std::string text = std::string("Query\n\n") + c.body + "\nEndQuery\n";
    ASSERT_EQ(RunQbe(text, &a), ZQE_OK) << text;
    EXPECT_EQ(Names(a), c.names) << text;
    EXPECT_EQ(Rows(a), c.rows) << text;
  }
}

TEST_F(StmtTest, AnswerOptionsOrderAndSort) {
  hZqeStmt s = 0;
  ASSERT_EQ(
      ZqeQryPrepare(db, ZQE_LANG_QBE,
                    "Query\n\norders.db | Order No | Cust No | Amount |\n | CheckPlus | CheckPlus | CheckPlus |\n\n"
                    "EndQuery\n",
                    0, &s),
      ZQE_OK);
  const WORD order[] = {3, 1, 2}, sort[] = {3, 1};
  ASSERT_EQ(ZqeQrySetAnswer(s, ":PRIV:sorted.db", nullptr, 3, order, 2, sort), ZQE_OK);
  char name[261];
  WORD count = 0, nOrder = 3, got[3] = {}, nSort = 0;
  ASSERT_EQ(ZqeQryGetAnswer(s, name, nullptr, &count, &nOrder, got, &nSort, nullptr), ZQE_OK);
  EXPECT_STREQ(name, ":PRIV:sorted.db");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(nOrder, 3);
  EXPECT_EQ(got[0], 3);
  EXPECT_EQ(nSort, 2);
  hZqeCur c = 0;
  ASSERT_EQ(ZqeQryExecute(s, &c), ZQE_OK);
  Answer a = Read(c);
  ZqeCloseCursor(&c);
  EXPECT_EQ(Names(a), "Amount,Order No,Cust No");
  EXPECT_EQ(Rows(a), "50|10|1;80|14|3;120|13|2;120|17|2;150|11|1;250|12|1;300|15|3;500|16|4;");
  EXPECT_TRUE(Exists("sorted.db"));
  // The text carries the options and reads back to the same answer.
  WORD len = 0;
  ASSERT_EQ(ZqeQryTextLength(s, ZQE_QPROP_TEXT, 0, &len), ZQE_OK);
  std::string text(len, '\0');
  ASSERT_EQ(ZqeQryText(s, ZQE_QPROP_TEXT, 0, text.data(), len), ZQE_OK);
  EXPECT_NE(text.find("SORT: \"Amount\", \"Order No\""), std::string::npos) << text;
  Answer again;
  ASSERT_EQ(RunQbe(text, &again), ZQE_OK);
  EXPECT_EQ(Rows(again), Rows(a));
  // A sort field checked descending sorts descending; the other fields checked plus keep the
  // records that have the same values.
  hZqeStmt d = 0;
  ASSERT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE,
                          "Query\n\norders.db | Cust No | Amount |\n | CheckDescending | CheckPlus |\n\nEndQuery\n", 0,
                          &d),
            ZQE_OK);
  const WORD bySort[] = {1, 2};
  ASSERT_EQ(ZqeQrySetAnswer(d, ":PRIV:desc.db", nullptr, 0, nullptr, 2, bySort), ZQE_OK);
  ASSERT_EQ(ZqeQryExecute(d, &c), ZQE_OK);
  Answer down = Read(c);
  ZqeCloseCursor(&c);
  ZqeQryFree(&d);
  EXPECT_EQ(Rows(down), "4|500;3|80;3|300;2|120;2|120;1|50;1|150;1|250;");
  EXPECT_EQ(ZqeQrySetAnswer(s, nullptr, nullptr, 1, std::vector<WORD>{9}.data(), 0, nullptr), ZQE_INVALIDFIELDNO);
  // A name that cannot be a file name is refused, and the options stay as they were.
  EXPECT_EQ(ZqeQrySetAnswer(s, ":PRIV:a\nb", nullptr, 0, nullptr, 0, nullptr), ZQE_INVALIDFILENAME);
  EXPECT_EQ(ZqeQryNameAnswer(s, "A", "x|y"), ZQE_INVALIDFILENAME);
  ASSERT_EQ(ZqeQryGetAnswer(s, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ZQE_OK);
  EXPECT_STREQ(name, ":PRIV:sorted.db");
  ASSERT_EQ(ZqeQryFree(&s), ZQE_OK);
}

TEST_F(StmtTest, InsertDeleteAndChangeTo) {
  // CHANGETO on the orders of Boston's customers.
  ASSERT_EQ(RunQbe("Query\n\norders.db | Cust No | Amount |\n | _k | changeto 1 |\n\n"
                   "customer.db | Cust No | City |\n | _k | Boston |\n\nEndQuery\n",
                   nullptr),
            ZQE_OK);
  Answer a;
  ASSERT_EQ(RunSql("SELECT \"Order No\", Amount FROM orders ORDER BY \"Order No\"", &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "10|1;11|1;12|1;13|120;14|1;15|1;16|500;17|120;");
  // Delete the orders of customer 2.
  ASSERT_EQ(RunQbe("Query\n\norders.db | Cust No |\nDelete | 2 |\n\nEndQuery\n", nullptr), ZQE_OK);
  EXPECT_EQ(Count("orders.db"), 6u);
  // Insert a record made of constants, then one per customer of Denver... of Cork.
  ASSERT_EQ(
      RunQbe("Query\n\norders.db | Order No | Cust No | Amount |\nInsert | 20 | 5 | 9.5 |\n\nEndQuery\n", nullptr),
      ZQE_OK);
  ASSERT_EQ(RunQbe("Query\n\norders.db | Order No | Cust No |\nInsert | 21 | _k |\n\n"
                   "customer.db | Cust No | City |\n | _k | Cork |\n\nEndQuery\n",
                   nullptr),
            ZQE_OK);
  ASSERT_EQ(RunSql("SELECT \"Order No\", \"Cust No\", Amount FROM orders WHERE \"Order No\" >= 20", &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "20|5|9.5;21|4|<blank>;");
  // A key that exists already: the record goes to ERRORINS, the others are inserted and
  // listed in INSERTED.
  ASSERT_EQ(RunQbe("Query\n\norders.db | Order No |\nInsert | 20 |\n\nEndQuery\n", nullptr), ZQE_OK);
  EXPECT_EQ(Count("orders.db"), 8u);
  EXPECT_EQ(Count("ERRORINS.DB"), 1u);
  EXPECT_EQ(Count("INSERTED.DB"), 0u);
}

// CALC expressions (as answer fields, in comparisons, after CHANGETO and in Insert rows),
// the spread summaries, and the answer's order: shown fields first, then CALC's.
TEST_F(StmtTest, CalcExpressionsAndSpreads) {
  struct Case {
    const char* body;
    const char* names;
    const char* rows;
  };
  const Case cases[] = {
      {"orders.db | Order No | Amount |\n | Check <= 12 | _a, calc _a * 2 as Double |\n", "Order No,Double",
       "10|100;11|300;12|500;"},
      {"customer.db | Name | City |\n | Check _n, calc _n + \" / \" + _c as Place | _c, Boston |\n", "Name,Place",
       "Adams|Adams / Boston;Clark|Clark / Boston;"},
      {"orders.db | Order No | Sold |\n | Check 10, _o, calc (_o - 4) / 4 | _s, calc _s + 30 as Due |\n",
       "Order No,Calc of Order No,Due", "10|1.5|730030;"},
      {"orders.db | Order No | Cust No | Amount |\n | Check | _c | > _c * 100 |\n", "Order No", "11;12;16;"},
      {"orders.db | Amount | Cust No |\n | calc sum | Check |\n", "Cust No,Sum of Amount", "1|450;2|240;3|380;4|500;"},
      {"orders.db | Cust No | Amount |\n | Check | calc std, calc var |\n", "Cust No,Std of Amount,Var of Amount",
       "1|100|10000;2|0|0;3|155.563|24200;4|<blank>|<blank>;"},
  };
  for (const Case& c : cases) {
    Answer a;
    std::string text = std::string("Query\n\n") + c.body + "\nEndQuery\n";
    ASSERT_EQ(RunQbe(text, &a), ZQE_OK) << text;
    EXPECT_EQ(Names(a), c.names) << text;
    EXPECT_EQ(Rows(a), c.rows) << text;
  }
  // CHANGETO and Insert take expressions.
  ASSERT_EQ(RunQbe("Query\n\norders.db | Cust No | Amount |\n | 2 | _a, changeto _a * 1.5 |\n\nEndQuery\n", nullptr),
            ZQE_OK);
  ASSERT_EQ(RunQbe("Query\n\norders.db | Order No | Cust No |\nInsert | 30 | _k + 10 |\n\n"
                   "customer.db | Cust No | City |\n | _k | Denver |\n\nEndQuery\n",
                   nullptr),
            ZQE_OK);
  Answer a;
  ASSERT_EQ(RunSql("SELECT \"Order No\", \"Cust No\", Amount FROM orders WHERE \"Cust No\" IN (2, 12)", &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "13|2|180;17|2|180;30|12|<blank>;");
  // A blank number is no number in a calculation, or zero when the statement says so.
  const char* blanks =
      "Query\n\norders.db | Order No | Amount |\n | Check 30 | _a, calc _a + 1 as P, calc sum as S |\n\nEndQuery\n";
  for (DWORD zero : {0u, 1u}) {
    hZqeStmt s = 0;
    ASSERT_EQ(ZqeQryPrepare(db, ZQE_LANG_QBE, blanks, 0, &s), ZQE_OK);
    ASSERT_EQ(ZqeQrySetProp(s, ZQE_QPROP_BLANKASZERO, zero), ZQE_OK);
    hZqeCur c = 0;
    ASSERT_EQ(ZqeQryExecute(s, &c), ZQE_OK);
    EXPECT_EQ(Rows(Read(c)), zero ? "30|1|0;" : "30|<blank>|<blank>;");
    ZqeCloseCursor(&c);
    ZqeQryFree(&s);
  }
  // Errors: a text multiplied, an element nothing defines, a date plus a text.
  const std::pair<const char*, ZqeResult> errors[] = {
      {"customer.db | Name |\n | _n, calc _n * 2 |\n", ZQE_QRYTYPEMISMATCH},
      {"orders.db | Amount |\n | calc _x + 1 |\n", ZQE_QRYEXAMPLE},
      {"orders.db | Sold | Order No |\n | _s, calc _s + \"a\" | Check |\n", ZQE_QRYTYPEMISMATCH},
      {"orders.db | Amount |\n | _a, calc _a * (2 |\n", ZQE_QRYSYNTAX},
      {"orders.db | Order No | Amount |\n | Check | _a, changeto _a + \"x\" |\n", ZQE_QRYTYPEMISMATCH},
  };
  for (auto& e : errors) {
    std::string text = std::string("Query\n\n") + e.first + "\nEndQuery\n";
    EXPECT_EQ(RunQbe(text, nullptr), e.second) << text;
  }
}

// Set queries: a Set row defines a set; ONLY, NO, EVERY and EXACTLY compare the values of
// each group (the checked fields) with it.
TEST_F(StmtTest, SetQueriesCompareGroupsWithTheSet) {
  struct Case {
    const char* op;
    const char* set;  // the Set row's criteria
    const char* rows;
  };
  const Case cases[] = {
      {"only", ">= 250", "4;"},  {"no", ">= 250", "2;"},   {"every", ">= 250", ""},
      {"exactly", ">= 250", ""}, {"every", "250", "1;"},   {"exactly", "250", ""},
      {"no", "250", "2;3;4;"},   {"exactly", "120", "2;"}, {"every", "50 or 150", "1;"},
  };
  for (const Case& c : cases) {
    Answer a;
    std::string text = std::string("Query\n\norders.db | Cust No | Amount |\n | Check | ") + c.op +
                       " _a |\nSet | | _a, " + c.set + " |\n\nEndQuery\n";
    ASSERT_EQ(RunQbe(text, &a), ZQE_OK) << text;
    EXPECT_EQ(Names(a), "Cust No") << text;
    EXPECT_EQ(Rows(a), c.rows) << text;
  }
  // The set from another table, the groups joined to their names.
  Answer a;
  ASSERT_EQ(RunQbe("Query\n\ncustomer.db | Cust No | Name |\n | _c | Check |\n\n"
                   "orders.db | Cust No | Amount |\n | _c | only _a |\nSet | | _a, 120 |\n\nEndQuery\n",
                   &a),
            ZQE_OK);
  EXPECT_EQ(Rows(a), "Baker;");
  const std::pair<const char*, ZqeResult> errors[] = {
      // The element of a set comparison must come from a Set row.
      {"orders.db | Cust No | Amount |\n | Check | only _a |\n | | _a |\n", ZQE_QRYEXAMPLE},
      // A Set row shows nothing.
      {"orders.db | Cust No | Amount |\n | Check | only _a |\nSet | Check | _a |\n", ZQE_QRYSYNTAX},
      // A set that nothing compares with.
      {"orders.db | Cust No | Amount |\n | Check | |\nSet | | _a, 120 |\n", ZQE_QRYSYNTAX},
      // A set of dates against numbers.
      {"orders.db | Cust No | Amount | Sold |\n | Check | only _d | |\nSet | | | _d |\n", ZQE_QRYTYPEMISMATCH},
  };
  for (auto& e : errors) {
    std::string text = std::string("Query\n\n") + e.first + "\nEndQuery\n";
    EXPECT_EQ(RunQbe(text, nullptr), e.second) << text;
  }
}

// In a changing query the sets select the records the change applies to: each record of
// the changed table is a group, compared through the rows joined to it; an Insert row's
// new records group by their values.
TEST_F(StmtTest, SetQueriesSelectTheRecordsAChangeAppliesTo) {
  struct Case {
    const char* body;
    const char* check;  // SQL read back afterwards
    const char* rows;
  };
  const Case cases[] = {
      // Customers all of whose orders are of 250 or more: only O'Brien (500).
      {"customer.db | Cust No |\nDelete | _c |\n\norders.db | Cust No | Amount |\n | _c | only _a |\n"
       "Set | | _a, >= 250 |\n",
       "SELECT \"Cust No\" FROM customer ORDER BY 1", "1;2;3;5;"},
      // Customers with no order of 250 or more: Baker; Davis has no orders, so no group.
      {"customer.db | Cust No | City |\n | _c | changeto Nowhere |\n\norders.db | Cust No | Amount |\n"
       " | _c | no _a |\nSet | | _a, >= 250 |\n",
       "SELECT \"Cust No\", City FROM customer ORDER BY 1", "1|Boston;2|Nowhere;3|Boston;5|<blank>;"},
      // A new customer for each customer who ordered every amount of the set (50 and 150).
      {"customer.db | Cust No | Name |\nInsert | _c + 100 | Big |\n\norders.db | Cust No | Amount |\n"
       " | _c | every _a |\nSet | | _a, 50 or 150 |\n",
       "SELECT \"Cust No\", Name FROM customer WHERE \"Cust No\" > 5", "101|Big;"},
      // The changed table's own records as the groups: the orders of exactly 120.
      {"orders.db | Cust No | Amount |\n | changeto 9 | exactly _a |\nSet | | _a, 120 |\n",
       "SELECT \"Order No\" FROM orders WHERE \"Cust No\" = 9 ORDER BY 1", "13;17;"},
  };
  for (const Case& c : cases) {
    std::string text = std::string("Query\n\n") + c.body + "\nEndQuery\n";
    ASSERT_EQ(RunQbe(text, nullptr), ZQE_OK) << text;
    Answer a;
    ASSERT_EQ(RunSql(c.check, &a), ZQE_OK) << c.check;
    EXPECT_EQ(Rows(a), c.rows) << text;
  }
  const std::pair<const char*, ZqeResult> errors[] = {
      // A set the change does not compare with.
      {"orders.db | Cust No | Amount |\nDelete | 3 | |\nSet | | _a, 120 |\n", ZQE_QRYSYNTAX},
      // A set compared by a question beside the change.
      {"orders.db | Cust No | Amount |\nDelete | 3 | |\n\ncustomer.db | Cust No |\n | only _k |\nSet | _k |\n",
       ZQE_QRYUNRELATED},
      // A set in an insert of constants.
      {"orders.db | Order No | Amount |\nInsert | 40 | |\nSet | | _a, 120 |\n", ZQE_QRYSYNTAX},
  };
  for (auto& e : errors) {
    std::string text = std::string("Query\n\n") + e.first + "\nEndQuery\n";
    EXPECT_EQ(RunQbe(text, nullptr), e.second) << text;
  }
  // Nothing was written by the refused queries.
  EXPECT_EQ(Count("orders.db"), 8u);
}

TEST_F(StmtTest, SqlDialectTablesAndStatements) {
  Answer a;
  // Table names as file names, with and without extension, as quoted names, and joins.
  ASSERT_EQ(RunSql("select o.\"Order No\", c.Name from \"orders.db\" o inner join customer.db c on "
                   "o.\"Cust No\" = c.\"Cust No\" where c.City = 'Denver' order by 1",
                   &a),
            ZQE_OK);
  EXPECT_EQ(Names(a), "Order No,Name");
  EXPECT_EQ(Rows(a), "13|Baker;17|Baker;");
  ASSERT_EQ(RunSql("SELECT \"orders.db\".\"Cust No\", SUM(Amount) AS Total FROM \"orders.db\" GROUP BY \"Cust No\" "
                   "HAVING SUM(Amount) > 300 ORDER BY 1",
                   &a),
            ZQE_OK);
  EXPECT_EQ(Names(a), "Cust No,Total");
  EXPECT_EQ(Rows(a), "1|450;3|380;4|500;");
  // Changing statements write through the table, which open cursors see.
  hZqeCur open = Open("orders.db");
  ASSERT_EQ(RunSql("UPDATE orders SET Amount = Amount * 2 WHERE \"Cust No\" IN (SELECT \"Cust No\" FROM customer "
                   "WHERE City = 'Boston')",
                   nullptr),
            ZQE_OK);
  ASSERT_EQ(RunSql("DELETE FROM \"orders.db\" WHERE Amount <= 100", nullptr), ZQE_OK);
  ASSERT_EQ(RunSql("INSERT INTO orders (\"Order No\", \"Cust No\", Amount) VALUES (30, 5, 1)", nullptr), ZQE_OK);
  DWORD n = 0;
  ASSERT_EQ(ZqeGetRecordCount(open, &n), ZQE_OK);
  EXPECT_EQ(n, 8u);
  ZqeCloseCursor(&open);
  ASSERT_EQ(RunSql("SELECT \"Order No\", Amount FROM orders ORDER BY 1", &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "11|300;12|500;13|120;14|160;15|600;16|500;17|120;30|1;");
  // The statements the dialect does not read, and the kinds not built yet.
  EXPECT_EQ(RunSql("SELECT * FROM", nullptr), ZQE_QRYSYNTAX);
  EXPECT_EQ(RunSql("SELECT 'open", nullptr), ZQE_QRYSYNTAX);
  EXPECT_EQ(RunSql("VACUUM", nullptr), ZQE_QRYSYNTAX);
  EXPECT_EQ(RunSql("ATTACH 'x' AS y", nullptr), ZQE_QRYSYNTAX);
  // Definitions go through the engine's own operations.
  ASSERT_EQ(RunSql("CREATE TABLE \"parts.db\" (\"Part No\" INTEGER, Name CHAR(20), Price MONEY, Cost NUMERIC(10, 2), "
                   "Added DATE, Notes BLOB(10, 1), PRIMARY KEY (\"Part No\"))",
                   nullptr),
            ZQE_OK);
  EXPECT_EQ(RunSql("CREATE TABLE parts (a INTEGER)", nullptr), ZQE_FILEEXISTS);
  EXPECT_EQ(RunSql("CREATE TABLE t2 (a CHAR(300))", nullptr), ZQE_BADFIELDTYPE);
  EXPECT_EQ(RunSql("CREATE TABLE t2 (a WIDGET)", nullptr), ZQE_BADFIELDTYPE);
  EXPECT_EQ(RunSql("CREATE TABLE t2 (a INTEGER, PRIMARY KEY (b))", nullptr), ZQE_QRYFIELDNOTFOUND);
  ASSERT_EQ(RunSql("INSERT INTO parts VALUES (1, 'Bolt', 0.25, '1.50', NULL, 'long note')", nullptr), ZQE_OK);
  ASSERT_EQ(RunSql("CREATE INDEX byName ON parts (Name DESC)", nullptr), ZQE_OK);
  hZqeCur pc = 0;
  ASSERT_EQ(ZqeOpenTable(db, "parts.db", "VANDREL", "byName", nullptr, 0, 0, 0, 2, 0, nullptr, &pc), ZQE_OK);
  Answer parts = Read(pc);
  ZqeCloseCursor(&pc);
  ASSERT_EQ(parts.fields.size(), 6u);
  EXPECT_EQ(WORD(parts.fields[2].subType), ZQE_SUB_MONEY);
  EXPECT_EQ(WORD(parts.fields[3].type), ZQE_FLD_BCD);
  EXPECT_EQ(WORD(parts.fields[5].subType), ZQE_SUB_MEMO);
  EXPECT_EQ(Rows(parts).substr(0, 12), "1|Bolt|0.25|");
  EXPECT_EQ(RunSql("CREATE INDEX byName ON parts (Nope)", nullptr), ZQE_QRYFIELDNOTFOUND);
  ASSERT_EQ(RunSql("DROP INDEX parts.byName", nullptr), ZQE_OK);
  ASSERT_EQ(RunSql("DROP TABLE parts.db", nullptr), ZQE_OK);
  EXPECT_FALSE(Exists("parts.db"));
  EXPECT_EQ(RunSql("DROP TABLE parts.db", nullptr), ZQE_NOSUCHTABLE);
  EXPECT_EQ(RunSql("DROP VIEW v", nullptr), ZQE_QRYSYNTAX);
  // The stored sort keys of a text index are no fields of an answer.
  hZqeCur cc = Open("customer.db");
  ZqeIndexDesc byName = Idx("byName", {2}, false, true);
  ASSERT_EQ(ZqeAddIndex(db, cc, nullptr, nullptr, &byName, nullptr), ZQE_OK);
  ZqeCloseCursor(&cc);
  ASSERT_EQ(RunSql("SELECT * FROM customer WHERE \"Cust No\" < 3", &a), ZQE_OK);
  EXPECT_EQ(Names(a), "Cust No,Name,City");
  EXPECT_EQ(Rows(a), "1|Adams|Boston;2|Baker|Denver;");
  // Statement properties of the answer.
  hZqeStmt s = 0;
  ASSERT_EQ(ZqeSqlAllocStmt(db, ZQE_LANG_SQL, &s), ZQE_OK);
  ASSERT_EQ(ZqeSqlPrepare(s, "SELECT Name, City FROM customer"), ZQE_OK);
  ZqeFieldDesc d[2];
  WORD len = 0;
  EXPECT_EQ(ZqeGetProp(s, ZQE_SPROP_FIELDDESCS, d, 10, &len), ZQE_BUFTOOSMALL);
  EXPECT_EQ(len, 2 * sizeof(ZqeFieldDesc));
  ASSERT_EQ(ZqeGetProp(s, ZQE_SPROP_FIELDDESCS, d, sizeof d, &len), ZQE_OK);
  EXPECT_STREQ(d[1].name, "City");
  EXPECT_EQ(SHORT(d[1].units1), 20);
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetProp(s, ZQE_SPROP_CURPROPS, &p, sizeof p, &len), ZQE_OK);
  EXPECT_EQ(WORD(p.fields), 2);
  EXPECT_EQ(ZqeSqlFreeStmt(s), ZQE_OK);
  EXPECT_EQ(ZqeSqlFreeStmt(s), ZQE_INVALIDHNDL);
  hZqeCur cur = 0;
  EXPECT_EQ(ZqeSqlExecute(s, &cur), ZQE_INVALIDHNDL);
}

TEST_F(StmtTest, AnswerTableInUseIsRefusedAndTheTableKept) {
  Answer a;
  ASSERT_EQ(RunQbe("Query\n\ncustomer.db | Name |\n | Check |\n\nEndQuery\n", &a), ZQE_OK);
  hZqeCur held = Open("ANSWER.DB");
  EXPECT_EQ(RunQbe("Query\n\norders.db | Amount |\n | Check |\n\nEndQuery\n", nullptr), ZQE_TABLEINUSE);
  Answer still = Read(held);
  EXPECT_EQ(Rows(still), Rows(a));
  ZqeCloseCursor(&held);
  // An answer over a table the query reads would destroy it.
  EXPECT_EQ(RunQbe("Query\nANSWER: orders.db\n\norders.db | Amount |\n | Check |\n\nEndQuery\n", nullptr),
            ZQE_TABLEINUSE);
  EXPECT_EQ(Count("orders.db"), 8u);
}

// A run replaces the answer it made last without opening it again, but only while the file
// is the one it left: a file another put in its place keeps its bytes.
TEST_F(StmtTest, AFilePutWhereTheAnswerWasIsNotReplaced) {
  const char* query = "Query\n\ncustomer.db | Name |\n | Check |\n\nEndQuery\n";
  ASSERT_EQ(RunQbe(query, nullptr), ZQE_OK);
  ASSERT_EQ(RunQbe(query, nullptr), ZQE_OK);
  Answer a;
  ASSERT_EQ(RunQbe(query, &a), ZQE_OK);
  EXPECT_FALSE(a.rows.empty());
  ASSERT_EQ(RunQbe(query, nullptr), ZQE_OK);
  const std::string path = dir + "/ANSWER.DB", data = "notes of another program, no table";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
  }
  EXPECT_NE(RunQbe(query, nullptr), ZQE_OK);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);
}

// SQL text is in the session's code page, as query texts are: values and field names with
// its letters go through INSERT, UPDATE, WHERE and SELECT as they do through a query, and a
// letter a table's character set lacks is refused rather than stored as '?'.
TEST_F(StmtTest, SqlTextInTheCodePageKeepsItsLetters) {
  const std::string size =
                        "Gr\xF6\xDF"
                        "e",
                    mueller =
                        "M\xFC"
                        "ller",
                    ete = "\xE9t\xE9";  // code page 1252
  ASSERT_EQ(
      Create("kunde.db", {Fld("Nr", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld(size.c_str(), ZQE_FLD_LONG)},
             {Idx(nullptr, {1})}),
      ZQE_OK);
  const std::string writes[] = {
      "INSERT INTO kunde (Nr, Name, \"" + size + "\") VALUES (1, '" + mueller + "', 40)",
      "INSERT INTO kunde (Nr, Name, " + size + ") VALUES (2, 'Zoe', 7)",
      "UPDATE kunde SET Name = '" + ete + "' WHERE Name = 'Zoe'",
      "UPDATE kunde SET " + size + " = " + size + " + 1 WHERE Name = '" + mueller + "'",
      "INSERT INTO kunde (Nr, Name) SELECT Nr + 10, Name FROM kunde WHERE Name = '" + ete + "'",
      "DELETE FROM kunde WHERE Name = '" + ete + "' AND Nr > 10",
  };
  for (const std::string& w : writes) EXPECT_EQ(RunSql(w, nullptr), ZQE_OK) << w;
  // Stored in the table's characters, as any SQLite tool reads them.
  EXPECT_EQ(SqlText("kunde.db",
                    "SELECT group_concat(Name || '=' || \"Gr\xC3\xB6\xC3\x9F"
                    "e\", ',') FROM records"),
            "M\xC3\xBCller=41,\xC3\xA9t\xC3\xA9=7");
  struct Case {
    std::string sql, query;
    std::string rows;
  } cases[] = {
      {"SELECT Name, " + size + " FROM kunde WHERE Name = '" + mueller + "'",
       "kunde.db | Name | " + size + " |\n | Check " + mueller + " | Check |\n", mueller + "|41;"},
      {"SELECT Name, \"" + size + "\" FROM kunde WHERE Name = '" + ete + "'",
       "kunde.db | Name | " + size + " |\n | Check " + ete + " | Check |\n", ete + "|7;"},
      {"SELECT Name, " + size + " FROM kunde WHERE " + size + " > 20",
       "kunde.db | Name | " + size + " |\n | Check | Check > 20 |\n", mueller + "|41;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Answer s, q;
    ASSERT_EQ(RunSql(c.sql, &s, ":PRIV:SQLANS.DB"), ZQE_OK);
    ASSERT_EQ(RunQbe("Query\n\n" + c.query + "\nEndQuery\n", &q), ZQE_OK);
    EXPECT_EQ(Rows(s), c.rows);
    EXPECT_EQ(Rows(q), Rows(s));
    EXPECT_EQ(Names(s), "Name," + size);
    EXPECT_EQ(Names(q), Names(s));
  }
  // A field the table lacks is named in the code page.
  EXPECT_EQ(ZqeSqlExecDirect(db, ZQE_LANG_SQL,
                             "SELECT \"Gr\xF6\xDF"
                             "er\" FROM kunde",
                             nullptr),
            ZQE_QRYFIELDNOTFOUND);
  char field[300] = {};
  ASSERT_EQ(ZqeGetErrorContext(4, field), ZQE_OK);
  EXPECT_EQ(std::string(field),
            "Gr\xF6\xDF"
            "er");

  // A table of code page 437 has no euro sign: the statement is refused and writes nothing.
  std::vector<ZqeFieldDesc> fields = {Fld("Nr", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20)};
  ZqeFieldDesc opt = Fld("LANGDRIVER", ZQE_FLD_ALPHA, 0, 32);
  opt.offset = 0;
  opt.length = 6;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "oem.db");
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  b.optParamCount = 1;
  b.optParamDescs = &opt;
  b.optParamValues = "ascii";
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  EXPECT_EQ(RunSql("INSERT INTO oem (Nr, Name) VALUES (1, '" + mueller + "')", nullptr), ZQE_OK);
  EXPECT_NE(RunSql("INSERT INTO oem (Nr, Name) VALUES (2, '5 \x80')", nullptr), ZQE_OK);
  EXPECT_NE(RunSql("UPDATE oem SET Name = '\x80'", nullptr), ZQE_OK);
  EXPECT_EQ(SqlText("oem.db", "SELECT group_concat(Nr || Name) FROM records"), "1M\xC3\xBCller");
}

// A changing statement naming a field its tables lack is refused when it is prepared, with
// the field as the context, as a SELECT is; nothing is written.
TEST_F(StmtTest, ChangingSqlNamingAMissingFieldIsRefusedAtPrepare) {
  const char* const texts[] = {
      "UPDATE orders SET Nope = 1",
      "UPDATE orders SET Amount = Nope + 1",
      "INSERT INTO orders (\"Order No\", Nope) VALUES (30, 1)",
      "INSERT INTO orders (\"Order No\", Amount) SELECT \"Cust No\", Nope FROM customer",
      "DELETE FROM orders WHERE Nope = 1",
      "SELECT Nope FROM orders",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    hZqeStmt s = 0;
    ASSERT_EQ(ZqeSqlAllocStmt(db, ZQE_LANG_SQL, &s), ZQE_OK);
    EXPECT_EQ(ZqeSqlPrepare(s, text), ZQE_QRYFIELDNOTFOUND);
    char field[300] = {};
    ASSERT_EQ(ZqeGetErrorContext(4, field), ZQE_OK);
    EXPECT_STREQ(field, "Nope");
    hZqeCur c = 0;
    EXPECT_EQ(ZqeSqlExecute(s, &c), ZQE_QRYNOTPREPARED);
    EXPECT_EQ(ZqeSqlFreeStmt(s), ZQE_OK);
  }
  EXPECT_EQ(Count("orders.db"), 8u);
  EXPECT_EQ(Sql("orders.db", "SELECT count(*) FROM records WHERE Amount IN (50, 150, 250, 120, 80, 300, 500)"), 8);
  // The same statements with the field there prepare and run.
  EXPECT_EQ(RunSql("UPDATE orders SET Amount = Amount + 1 WHERE \"Order No\" = 10", nullptr), ZQE_OK);
  EXPECT_EQ(RunSql("DELETE FROM orders WHERE Amount = 51", nullptr), ZQE_OK);
  EXPECT_EQ(Count("orders.db"), 7u);
}

// A statement whose table was deleted after it was prepared answers "not found" with the
// table, when it runs.
TEST_F(StmtTest, AStatementWhoseTableWentAnswersNotFound) {
  struct Case {
    WORD lang;
    const char* text;
  } cases[] = {
      {ZQE_LANG_SQL, "SELECT Amount FROM gone"},
      {ZQE_LANG_SQL, "SELECT o.Amount FROM orders o, gone g WHERE o.\"Order No\" = g.\"Order No\""},
      {ZQE_LANG_SQL, "UPDATE gone SET Amount = 1"},
      {ZQE_LANG_SQL, "DELETE FROM gone"},
      {ZQE_LANG_SQL, "INSERT INTO orders (\"Order No\") SELECT \"Order No\" + 100 FROM gone"},
      {ZQE_LANG_QBE, "Query\n\ngone.db | Amount |\n | Check |\n\nEndQuery\n"},
      {ZQE_LANG_QBE, "Query\n\ngone.db | Amount |\n | changeto 1 |\n\nEndQuery\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(ZqeCopyTable(db, 1, "orders.db", nullptr, "gone.db"), ZQE_OK);
    hZqeStmt s = 0;
    ASSERT_EQ(ZqeQryPrepare(db, c.lang, c.text, 0, &s), ZQE_OK);
    ASSERT_EQ(ZqeDeleteTable(db, "gone.db", nullptr), ZQE_OK);
    EXPECT_EQ(ZqeQryRun(s), ZQE_NOSUCHTABLE);
    char table[300] = {};
    ASSERT_EQ(ZqeGetErrorContext(3, table), ZQE_OK);
    EXPECT_STRCASEEQ(table, c.lang == ZQE_LANG_SQL ? "gone" : "gone.db");
    EXPECT_FALSE(Exists("gone.db")) << "nothing made in its place";
    ZqeQryFree(&s);
  }
  EXPECT_EQ(Count("orders.db"), 8u);
}

// Statements over more tables than SQLite attaches to one connection: 11 or 14 different
// tables, or one table named 41 times, are read like a few; past what one statement can
// join the answer names the cause.
TEST_F(StmtTest, StatementsOverManyTables) {
  for (int i = 1; i <= 14; i++) {
    std::string name = "T" + std::to_string(i) + ".DB";
    ASSERT_EQ(Create(name.c_str(), {Fld("K", ZQE_FLD_LONG), Fld("V", ZQE_FLD_LONG)}, {Idx(nullptr, {1})}), ZQE_OK);
    Fill(name.c_str(), 2, [&](Rec& r, size_t k) {
      r.Put<LONG>(1, LONG(k + 1));
      r.Put<LONG>(2, LONG(i * (k + 1)));
    });
  }
  // SELECT the sum of V over tables first..last (or table 1 n times) joined on K, K = 1.
  auto join = [](int n, bool same, const std::string& head) {
    std::string sum, from, where;
    for (int i = 1; i <= n; i++) {
      std::string a = "a" + std::to_string(i);
      sum += (i > 1 ? " + " : "") + a + ".V";
      from += (i > 1 ? ", " : "") + std::string("T") + std::to_string(same ? 1 : i) + " " + a;
      where += (i > 1 ? " AND a1.K = " + a + ".K" : std::string("a1.K = 1"));
    }
    return head + sum + " FROM " + from + " WHERE " + where;
  };
  struct Case {
    int tables;
    bool same;
    const char* rows;
  } cases[] = {{11, false, "66;"}, {14, false, "105;"}, {41, true, "41;"}, {9, false, "45;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tables) + (c.same ? " uses of one table" : " tables"));
    Answer a;
    ASSERT_EQ(RunSql(join(c.tables, c.same, "SELECT "), &a), ZQE_OK);
    EXPECT_EQ(Rows(a), c.rows);
  }
  // The same through a query by example: 14 tables tied by an example element.
  std::string q = "Query\n\nT1.DB | K | V |\n | _k, 2 | Check |\n\n";
  for (int i = 2; i <= 14; i++) q += "T" + std::to_string(i) + ".DB | K | V |\n | _k | Check |\n\n";
  Answer qa;
  ASSERT_EQ(RunQbe(q + "EndQuery\n", &qa), ZQE_OK);
  EXPECT_EQ(Rows(qa), "2|4|6|8|10|12|14|16|18|20|22|24|26|28;");
  // A changing statement that reads 13 other tables.
  ASSERT_EQ(RunSql(join(13, false, "INSERT INTO T14 (K, V) SELECT a1.K + 100, "), nullptr), ZQE_OK);
  EXPECT_EQ(Sql("T14.DB", "SELECT V FROM records WHERE K = 101"), 91);
  ASSERT_EQ(RunSql("UPDATE T14 SET V = 0 WHERE K IN (SELECT a1.K FROM T1 a1, T2 a2, T3 a3, T4 a4, T5 a5, T6 a6, "
                   "T7 a7, T8 a8, T9 a9, T10 a10, T11 a11, T12 a12 WHERE a1.K = 2 AND a12.K = 2)",
                   nullptr),
            ZQE_OK);
  EXPECT_EQ(SqlText("T14.DB", "SELECT group_concat(K || '=' || V) FROM records"), "1=14,2=0,101=91");
  // More than one statement can join.
  EXPECT_EQ(ZqeSqlExecDirect(db, ZQE_LANG_SQL, join(70, true, "SELECT ").c_str(), nullptr), ZQE_OPENTABLELIMIT);
  // A table read past the attached ones keeps its field rights and its field descriptions.
  std::vector<ZqeFieldDesc> f = {Fld("K", ZQE_FLD_LONG), Fld("Salary", ZQE_FLD_NUMBER),
                                 Fld("Name", ZQE_FLD_ALPHA, 0, 20)};
  std::vector<ZqeIndexDesc> ix = {Idx(nullptr, {1})};
  ZqeSecDesc aux;
  std::memset(&aux, 0, sizeof aux);
  std::strcpy(aux.password, "Clerk8");
  aux.tableRights = 31;
  aux.fieldRights[1] = 2;  // Salary: nothing
  ZqeCreateBlock b = Block("STAFF.DB", f, ix);
  std::strcpy(b.password, "Owner98");
  b.protect = 1;
  b.secCount = 1;
  b.secs = &aux;
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  ASSERT_EQ(ZqeAddPassword("Clerk8"), ZQE_OK);
  ASSERT_EQ(RunSql("INSERT INTO STAFF (K, Name) VALUES (1, 'Ann')", nullptr), ZQE_OK);
  std::string tables = " FROM ", tied = " WHERE s.K = 1";
  for (int i = 1; i <= 12; i++) {
    std::string n = std::to_string(i);
    tables += "T" + n + " a" + n + ", ";
    tied += " AND a" + n + ".K = s.K";
  }
  tables += "STAFF s" + tied;  // the protected table is the thirteenth file
  EXPECT_EQ(RunSql("SELECT s.Salary" + tables, nullptr), ZQE_NOFIELDRIGHTS);
  EXPECT_EQ(RunSql("SELECT a1.V" + tables + " AND s.Salary > 1", nullptr), ZQE_NOFIELDRIGHTS);
  Answer staff;
  ASSERT_EQ(RunSql("SELECT s.Name, a12.V" + tables, &staff), ZQE_OK);
  EXPECT_EQ(Rows(staff), "Ann|12;");
  ASSERT_EQ(staff.fields.size(), 2u);
  EXPECT_EQ(WORD(staff.fields[0].type), ZQE_FLD_ALPHA);
  EXPECT_EQ(SHORT(staff.fields[0].units1), 20);
  for (int i = 1; i <= 14; i++) EXPECT_EQ(Count(("T" + std::to_string(i) + ".DB").c_str()), i == 14 ? 3u : 2u);
}
// A query run again describes its tables from what the session kept of them while they are
// unchanged: a table restructured, replaced by another under its name, or protected since
// is described anew, both for a new statement and for one prepared before the change.
TEST_F(StmtTest, AKeptDescriptionNeverAnswersForAChangedTable) {
  const char* text = "Query\n\ncustomer.db | Cust No | City |\n | Check | Check |\n\nEndQuery\n";
  hZqeStmt kept = 0;
  Answer a;
  ASSERT_EQ(RunQbe(text, &a, &kept), ZQE_OK);
  ASSERT_EQ(RunQbe(text, &a), ZQE_OK);
  ASSERT_EQ(a.fields.size(), 2u);
  EXPECT_EQ(SHORT(a.fields[1].units1), 20);
  auto again = [&](Answer* out) {
    hZqeCur c = 0;
    ZqeResult r = ZqeQryExecute(kept, &c);
    if (!r) {
      *out = Read(c);
      ZqeCloseCursor(&c);
    }
    return r;
  };
  auto cityWidth = [](const Answer& x) { return x.fields.size() == 2 ? SHORT(x.fields[1].units1) : SHORT(-1); };
  ASSERT_EQ(again(&a), ZQE_OK);
  EXPECT_EQ(cityWidth(a), 20);

  // Restructured: City is wider.
  {
    std::vector<ZqeFieldDesc> f = {Fld("Cust No", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 40),
                                   Fld("City", ZQE_FLD_ALPHA, 0, 30)};
    for (size_t i = 0; i < f.size(); i++) f[i].fieldNum = WORD(i + 1);
    std::vector<DWORD> ops = {ZQE_CR_NOOP, ZQE_CR_NOOP, ZQE_CR_MODIFY};
    std::vector<ZqeIndexDesc> ix;
    ZqeCreateBlock b = Block("customer.db", f, ix);
    b.fieldOps = ops.data();
    ASSERT_EQ(ZqeDoRestructure(db, 1, &b, nullptr, nullptr, nullptr, 0), ZQE_OK);
  }
  ASSERT_EQ(RunQbe(text, &a), ZQE_OK);
  EXPECT_EQ(cityWidth(a), 30);
  ASSERT_EQ(again(&a), ZQE_OK);
  EXPECT_EQ(cityWidth(a), 30);
  EXPECT_EQ(Rows(a), "1|Boston;2|Denver;3|Boston;4|Cork;5|<blank>;");

  // Another table renamed into its name.
  ASSERT_EQ(Create("other.db", {Fld("Cust No", ZQE_FLD_LONG), Fld("City", ZQE_FLD_ALPHA, 0, 25)}, {Idx(nullptr, {1})}),
            ZQE_OK);
  Fill("other.db", 1, [](Rec& r, size_t) {
    r.Put<LONG>(1, 9);
    r.PutText(2, "Oslo");
  });
  ASSERT_EQ(ZqeDeleteTable(db, "customer.db", nullptr), ZQE_OK);
  ASSERT_EQ(ZqeRenameTable(db, "other.db", nullptr, "customer.db"), ZQE_OK);
  ASSERT_EQ(RunQbe(text, &a), ZQE_OK);
  EXPECT_EQ(cityWidth(a), 25);
  EXPECT_EQ(Rows(a), "9|Oslo;");
  ASSERT_EQ(again(&a), ZQE_OK);
  EXPECT_EQ(cityWidth(a), 25);
  EXPECT_EQ(Rows(a), "9|Oslo;");

  // Protected: the session has no password for it.
  {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "customer.db");
    std::strcpy(b.tableType, "VANDREL");
    std::strcpy(b.password, "Sesame1");
    b.protect = 1;
    ASSERT_EQ(ZqeDoRestructure(db, 1, &b, nullptr, nullptr, nullptr, 0), ZQE_OK);
  }
  EXPECT_EQ(RunQbe(text, &a), ZQE_NOTABLERIGHTS);
  EXPECT_EQ(again(&a), ZQE_NOTABLERIGHTS);
  ZqeQryFree(&kept);
}

// The private answer is written in one go and left in the write-ahead mode every table file
// is in: a stock reader finds its records, and none of the files it was made with is left.
TEST_F(StmtTest, AnAnswerIsLeftInTheLogModeOfTablesAndNothingBeside) {
  ASSERT_EQ(RunQbe(kJoinQuery, nullptr), ZQE_OK);
  ASSERT_EQ(RunQbe(kJoinQuery, nullptr), ZQE_OK);  // replacing the answer made before, unopened
  const std::string path = dir + "/ANSWER.DB";
  unsigned char head[20] = {};
  {
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
  }
  EXPECT_EQ(head[18], 2);  // read and written through the log
  EXPECT_EQ(head[19], 2);
  for (const char* left : {".new", ".new-journal", ".new-wal", ".new-shm", "-journal"})
    EXPECT_NE(access((path + left).c_str(), F_OK), 0) << left;
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM records", -1, &q, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(q, 0), 4);
  sqlite3_finalize(q);
  sqlite3_close(raw);
  // Answers of other fields in turn, each made as it was the time before, are each their own.
  const char* cities = "Query\n\ncustomer.db | City | Cust No |\n | Check | Check |\n\nEndQuery\n";
  for (int round = 0; round < 2; round++) {
    Answer a;
    ASSERT_EQ(RunQbe(cities, &a), ZQE_OK);
    EXPECT_EQ(Names(a), "City,Cust No");
    EXPECT_EQ(Rows(a), "<blank>|5;Boston|1;Boston|3;Cork|4;Denver|2;");
    ASSERT_EQ(RunQbe(kJoinQuery, &a), ZQE_OK);
    EXPECT_EQ(Names(a), "Name,Count of Order No");
    EXPECT_EQ(Rows(a), "Adams|2;Baker|2;Clark|1;O'Brien \\ \"; DROP TABLE orders|1;");
  }
}

// ---- Another process's changes between runs ----------------------------------------------

constexpr const char* kChildDirVar = "ZQE_STMT_CHILD_DIR";
constexpr const char* kChildDoVar = "ZQE_STMT_CHILD_DO";

// The second process: "append" adds order 18 of customer 5 for 700 to orders.db; "replace"
// makes customer.db anew with the one customer 5, "Evans"; "answer" makes ANSWER.DB anew so.
TEST(StmtChild, ChangesATable) {
  const char* d = std::getenv(kChildDirVar);
  const char* what = std::getenv(kChildDoVar);
  if (!d || !what) GTEST_SKIP() << "runs only as the second process of a statement test";
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  hZqeDb db = 0;
  const std::string dos = vrplat::DosPathOf(d);
  ASSERT_EQ(ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  const bool answer = std::strcmp(what, "answer") == 0;
  const bool replace = answer || std::strcmp(what, "replace") == 0;
  const char* made = answer ? "ANSWER.DB" : "customer.db";
  if (replace) {
    std::vector<ZqeFieldDesc> f = {Fld("Cust No", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 40),
                                   Fld("City", ZQE_FLD_ALPHA, 0, 20)};
    std::vector<ZqeIndexDesc> ix = {Idx(nullptr, {1})};
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, made);
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    b.indexCount = 1;
    b.indexes = ix.data();
    ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  }
  hZqeCur c = 0;
  ASSERT_EQ(ZqeOpenTable(db, replace ? made : "orders.db", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr,
                         &c),
            ZQE_OK);
  Rec r(c);
  r.Clear();
  if (replace) {
    r.Put<LONG>(1, 5);
    r.PutText(2, "Evans");
  } else {
    r.Put<LONG>(1, 18);
    r.Put<LONG>(2, 5);
    r.Put<double>(3, 700);
  }
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ZqeCloseCursor(&c);
  ZqeCloseDatabase(&db);
  ZqeExit();
}

// The connection a database's queries run on keeps their files attached between runs: a
// record another process adds is in the next run's answer, and a table another process
// makes anew in place of one a run read is read anew, its log left alone.
TEST_F(StmtTest, ARunReadsWhatAnotherProcessChangedSinceTheLast) {
  auto other = [&](const char* what) {
    pid_t pid = testsupport::StartSelf("StmtChild.ChangesATable",
                                       {std::string(kChildDirVar) + "=" + dir, std::string(kChildDoVar) + "=" + what});
    ASSERT_EQ(testsupport::WaitChild(pid), 0) << what;
  };
  Answer a;
  ASSERT_EQ(RunQbe(kJoinQuery, &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "Adams|2;Baker|2;Clark|1;O'Brien \\ \"; DROP TABLE orders|1;");
  other("append");
  ASSERT_EQ(RunQbe(kJoinQuery, &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "Adams|2;Baker|2;Clark|1;Davis|1;O'Brien \\ \"; DROP TABLE orders|1;");
  other("replace");
  // Another connection reads the new file, so its log and log index are in use.
  const std::string path = dir + "/customer.db";
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "BEGIN; SELECT COUNT(*) FROM records", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(RunQbe(kJoinQuery, &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "Evans|1;");
  EXPECT_EQ(access((path + "-wal").c_str(), F_OK), 0);
  EXPECT_EQ(access((path + "-shm").c_str(), F_OK), 0);
  sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  // The same holds when the file is renamed here and a table made under the old name.
  ASSERT_EQ(ZqeRenameTable(db, "customer.db", nullptr, "cust2.db"), ZQE_OK);
  EXPECT_NE(RunQbe(kJoinQuery, &a), ZQE_OK);
  other("replace");
  ASSERT_EQ(RunQbe(kJoinQuery, &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "Evans|1;");
  // An answer made here twice alike (the second described as the first was), then made anew
  // by another process as another table, is described from its file.
  ASSERT_EQ(RunQbe(kJoinQuery, &a), ZQE_OK);
  ASSERT_EQ(RunQbe(kJoinQuery, &a), ZQE_OK);
  EXPECT_EQ(Names(a), "Name,Count of Order No");
  other("answer");
  hZqeCur c = 0;
  ASSERT_EQ(ZqeOpenTable(db, "ANSWER.DB", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK);
  a = Read(c);
  ZqeCloseCursor(&c);
  EXPECT_EQ(Names(a), "Cust No,Name,City");
  EXPECT_EQ(Rows(a), "5|Evans|<blank>;");
  // Closing the database lets go of its files: nothing of the attachments is left beside them.
  ASSERT_EQ(ZqeCloseDatabase(&db), ZQE_OK);
  for (const char* left : {"customer.db-wal", "customer.db-shm", "orders.db-wal", "orders.db-shm"})
    EXPECT_NE(access((dir + "/" + left).c_str(), F_OK), 0) << left;
}

}  // namespace stmt_test

namespace stmt_test {

// A table renamed away after a run read it, then read under its new name by a run and a cursor
// in its place: once the cursor, the runs and the database are closed, no log or log index is
// left beside the table under either name, nor beside the other table of the runs.
TEST_F(StmtTest, ATableRenamedAwayAndReadUnderItsNewNameLeavesNoCompanionsOnceClosed) {
  Answer a;
  ASSERT_EQ(RunQbe(kJoinQuery, &a), ZQE_OK);
  ASSERT_EQ(ZqeRenameTable(db, "customer.db", nullptr, "cust2.db"), ZQE_OK);
  std::string renamed = kJoinQuery;
  renamed.replace(renamed.find("customer.db"), std::strlen("customer.db"), "cust2.db   ");
  ASSERT_EQ(RunQbe(renamed, &a), ZQE_OK);
  EXPECT_EQ(Rows(a), "Adams|2;Baker|2;Clark|1;O'Brien \\ \"; DROP TABLE orders|1;");
  hZqeCur c = Open("cust2.db");
  EXPECT_EQ(Read(c).rows.size(), 5u);
  ZqeCloseCursor(&c);
  ASSERT_EQ(ZqeCloseDatabase(&db), ZQE_OK);
  for (const char* table : {"customer.db", "cust2.db", "orders.db"})
    for (const char* side : {"-wal", "-shm"})
      EXPECT_NE(access((dir + "/" + table + side).c_str(), F_OK), 0) << table << side;
}

}  // namespace stmt_test
