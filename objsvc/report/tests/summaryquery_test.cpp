// The summary query of a data model's tuple: its entries and answer fields, the join examples,
// the table limit, and a detail tuple's master value that finds exactly its records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enginefixture.h"
#include "objsvc/reportdata.h"

namespace summaryquery_test {

using objsvc::SummaryQuery;

class SummaryQueries : public objtest::EngineTest {
 protected:
  TableLink* Orders() {
    return Table("ORDERS", {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Customer", ZQE_FLD_ALPHA, 20)},
                 {{"1", "Ann"}, {"2", "Bob"}});
  }
  TableLink* Lines() {
    return Table("LINES",
                 {testsupport::ZqeField("Line", ZQE_FLD_LONG), testsupport::ZqeField("Order", ZQE_FLD_LONG),
                  testsupport::ZqeField("Amount", ZQE_FLD_LONG)},
                 {{"1", "1", "5"}, {"2", "1", "7"}, {"3", "2", "9"}});
  }
  static std::vector<std::string> Texts(const std::vector<SummaryQuery::Cell>& cells) {
    std::vector<std::string> out;
    for (const auto& c : cells) out.push_back(c.field + ":" + std::to_string(c.check) + ":" + c.text);
    return out;
  }
};

// Sum and Max of one field share its entry (operators 0x01 | 0x08) and give two answer fields
// after the plain ones.
TEST_F(SummaryQueries, OperatorsOfOneFieldShareItsEntry) {
  TableLink* lines = Lines();
  ASSERT_NE(nullptr, lines);
  SummaryQuery q;
  ASSERT_EQ(0, q.addTable(lines));
  ASSERT_EQ(0, q.addEntry(1, 0, true, 0, 0));
  ASSERT_EQ(1, q.addEntry(3, kRPSum, true, 0, 0));
  ASSERT_EQ(1, q.addEntry(3, kRPMax, true, 0, 0));
  EXPECT_EQ(-1, q.addEntry(3, kRPMax, true, 0, 0)) << "the same operator twice";
  ASSERT_EQ(2, q.addEntry(2, 0, true, 0, 0));
  ASSERT_EQ(3u, q.entries().size());
  EXPECT_EQ(0x01 | 0x08, q.entries()[1].operators);
  EXPECT_EQ(4, q.answerFieldCount());
  TableLink* l = nullptr;
  WORD field = 0;
  int op = -1;
  ASSERT_EQ(0, q.mapQueryFieldToSource(2, &l, &field, &op));
  EXPECT_EQ(2, field) << "plain fields first";
  ASSERT_EQ(0, q.mapQueryFieldToSource(4, &l, &field, &op));
  EXPECT_EQ(3, field);
  EXPECT_EQ(int(kRPMax), op);
  EXPECT_EQ(33026, q.mapQueryFieldToSource(5, &l, &field, &op));
  EXPECT_EQ(3, q.mapFieldToQueryField(lines, 3, kRPSum));
  EXPECT_EQ(0, q.mapFieldToQueryField(lines, 3, kRPMin));
  std::vector<SummaryQuery::Cell> cells;
  ASSERT_EQ(0, q.cells(&cells));
  EXPECT_EQ((std::vector<std::string>{"Line:1:", "Amount:0:calc sum,calc max", "Order:1:"}), Texts(cells));
  hZqeStmt s = 0;
  ASSERT_EQ(0, q.compose(db, 0, &s));
  ZqeCursorProps p;
  ASSERT_EQ(ZQE_OK, ZqeQryAnswerProps(s, 0, &p));
  const WORD answerFields = p.fields;  // the record is packed
  EXPECT_EQ(4, answerFields);
  ZqeQryFree(&s);
  // The 17th table.
  SummaryQuery many;
  for (int i = 0; i < 16; ++i) ASSERT_EQ(i, many.addTable(lines));
  EXPECT_EQ(-33826, many.addTable(lines));
}

// A master joined to its detail: "_join1!" in the master's condition (its records kept without
// details), "_join1" in the detail's; a field number 0 stops the query.
TEST_F(SummaryQueries, JoinsWriteTheirExamples) {
  TableLink* orders = Orders();
  TableLink* lines = Lines();
  ASSERT_TRUE(orders && lines);
  SummaryQuery q;
  ASSERT_EQ(0, q.addTable(orders));
  ASSERT_EQ(1, q.addTable(lines));
  ASSERT_EQ(0, q.addEntry(1, 0, true, 0, 0));
  ASSERT_EQ(1, q.addEntry(2, 0, true, 0, 0));
  ASSERT_EQ(2, q.addEntry(3, kRPSum, true, 0, 1));
  ASSERT_EQ(0, q.join(1, 0, {{2, 1}}));
  std::vector<SummaryQuery::Cell> cells;
  ASSERT_EQ(0, q.cells(&cells));
  EXPECT_EQ((std::vector<std::string>{"Id:1:_join1!", "Customer:1:", "Amount:0:calc sum", "Order:0:_join1"}),
            Texts(cells));
  hZqeStmt s = 0;
  ASSERT_EQ(0, q.compose(db, 0, &s));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeQryExecute(s, &c));
  DWORD n = 0;
  ASSERT_EQ(ZQE_OK, ZqeGetRecordCount(c, &n));
  EXPECT_EQ(2u, n) << "one answer row per order";
  ZqeCloseCursor(&c);
  ZqeQryFree(&s);
  SummaryQuery bad;
  ASSERT_EQ(0, bad.addTable(orders));
  ASSERT_EQ(0, bad.addEntry(0, 0, true, 0, 0));
  EXPECT_EQ(33807, bad.cells(&cells));
}

// A detail tuple takes its master's current value; a value holding quotes and ending in a
// backslash is written escaped and finds exactly its records.
TEST_F(SummaryQueries, MasterValuesFindExactlyTheirRecords) {
  EXPECT_EQ("\"5\\\" \\\"Smith\\\\\"", SummaryQuery::quoted("5\" \"Smith\\"));
  const std::string tricky = "5\" \"Smith\\";
  TableLink* master = Table("CUST", {testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)}, {{tricky}});
  TableLink* detail = Table("SALES", {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                      testsupport::ZqeField("Amount", ZQE_FLD_LONG)},
                            {{"1", tricky, "5"}, {"2", "5\" \"Smith", "7"}, {"3", tricky, "9"}, {"4", "Smith\\", "1"}});
  ASSERT_TRUE(master && detail);
  ASSERT_EQ(ZQE_OK, ZqeSetToBegin(master->cursor));
  ASSERT_TRUE(Next(master));
  WORD masterField = 1, detailField = 2;
  detail->master = master;
  detail->masterFields = &masterField;
  detail->detailFields = &detailField;
  detail->linkFieldCount = 1;
  SummaryQuery q;
  ASSERT_EQ(0, q.addTable(detail));
  ASSERT_EQ(0, q.addEntry(1, 0, true, 0, 0));
  ASSERT_EQ(1, q.addEntry(2, 0, true, SummaryQuery::kHidden | SummaryQuery::kDetailLink, 0));
  std::vector<SummaryQuery::Cell> cells;
  ASSERT_EQ(0, q.cells(&cells));
  ASSERT_EQ(2u, cells.size());
  EXPECT_EQ(SummaryQuery::quoted(tricky.c_str()), cells[1].text);
  hZqeStmt s = 0;
  const int composed = q.compose(db, 0, &s);
  detail->master = nullptr;
  detail->masterFields = detail->detailFields = nullptr;
  detail->linkFieldCount = 0;
  ASSERT_EQ(0, composed);
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeQryExecute(s, &c));
  std::vector<LONG> ids;
  std::vector<BYTE> rec(4096);
  while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
    LONG id = 0;
    WORD blank = 0;
    ZqeGetField(c, 1, rec.data(), &id, &blank);
    ids.push_back(id);
  }
  EXPECT_EQ((std::vector<LONG>{1, 3}), ids);
  ZqeCloseCursor(&c);
  ZqeQryFree(&s);
}


// A query over a whole data model: the top's first field, the detail joined to it; the link
// fields only join, or are shown when asked; the statement and its text come out by the
// arguments. A top that is a query, a detail with a range of its own, and no top are refused.
TEST_F(SummaryQueries, ATreeQueryJoinsTheWholeDataModel) {
  TableLink* orders = Orders();
  TableLink* lines = Lines();
  ASSERT_TRUE(orders && lines);
  WORD masterField = 1, detailField = 2;
  lines->masterFields = &masterField;
  lines->detailFields = &detailField;
  lines->linkFieldCount = 1;
  FMaddTableLink(lines, orders, TLO_ONE_TO_MANY);
  struct Unlink {
    TableLink *orders, *lines;
    ~Unlink() {
      orders->firstOneToMany = nullptr;
      lines->master = nullptr;
      lines->masterFields = lines->detailFields = nullptr;
      lines->linkFieldCount = 0;
    }
  } unlink{orders, lines};
  for (bool showLinks : {false, true}) {
    hZqeStmt s = 0;
    std::string text;
    ASSERT_EQ(0, SummaryQuery::makeTreeQuery(orders, showLinks, &s, &text));
    ASSERT_NE(0u, s);
    EXPECT_NE(std::string::npos, text.find("_join1!")) << text;
    EXPECT_NE(std::string::npos, text.find("_join1")) << text;
    EXPECT_NE(std::string::npos, text.find("ORDERS")) << text;
    EXPECT_NE(std::string::npos, text.find("LINES")) << text;
    ZqeCursorProps p;
    ASSERT_EQ(ZQE_OK, ZqeQryAnswerProps(s, 0, &p));
    const WORD fields = p.fields;
    EXPECT_EQ(showLinks ? 2 : 1, fields) << "the top's Id, and the detail's Order when shown";
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeQryExecute(s, &c));
    DWORD n = 0;
    ASSERT_EQ(ZQE_OK, ZqeGetRecordCount(c, &n));
    EXPECT_EQ(2u, n) << text;
    ZqeCloseCursor(&c);
    ZqeQryFree(&s);
  }
  // Without a place for the statement it is freed; the text alone comes out.
  std::string text;
  ASSERT_EQ(0, SummaryQuery::makeTreeQuery(orders, false, nullptr, &text));
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(33090, SummaryQuery::makeTreeQuery(nullptr, false, nullptr, &text));
  EXPECT_TRUE(text.empty());
  BYTE range[] = {'1', 0};
  lines->rangeValues = range;
  lines->rangeValuesSize = sizeof range;
  EXPECT_EQ(33886, SummaryQuery::makeTreeQuery(orders, false, nullptr, nullptr));
  lines->rangeValues = nullptr;
  lines->rangeValuesSize = 0;
  orders->linkOptions |= TLO_QBE;
  EXPECT_EQ(33875, SummaryQuery::makeTreeQuery(orders, false, nullptr, nullptr));
  orders->linkOptions &= ~DWORD(TLO_QBE);
}

}  // namespace summaryquery_test
