// Summary answers: the cross-tab table a request of row, column and value fields gives, its
// column values in ascending order with blanks first, its names, its limits and its errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "enginefixture.h"
#include "coresvc/fltstruct.h"
#include "objsvc/aggregate.h"
#include "objsvc/summaryanswer.h"

namespace summaryanswer_test {

using objsvc::SummaryAnswer;
using objsvc::SummaryRequestField;
using testsupport::ZqeField;

class SummaryAnswers : public objtest::EngineTest {
 protected:
  // Sales: Id (the key), Customer, Month (text, blank for one sale), Amount.
  TableLink* Sales() {
    return Table("SALES",
                 {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Customer", ZQE_FLD_ALPHA, 20), ZqeField("Month", ZQE_FLD_ALPHA, 10),
                  ZqeField("Amount", ZQE_FLD_LONG)},
                 {{"1", "Ann", "Mar", "5"},
                  {"2", "Ann", "Feb", "7"},
                  {"3", "Bob", "Mar", "9"},
                  {"4", "Ann", "Mar", "1"},
                  {"5", "Bob", "", "4"}});
  }
  // Every record of the answer's table as texts (fields joined by "|"), in the answer order.
  static std::vector<std::string> Rows(SummaryAnswer* a) {
    std::vector<std::string> out;
    TableLink* l = a->link();
    EXPECT_EQ(ZQE_OK, ZqeSetToBegin(l->cursor));
    while (Next(l)) {
      std::string row;
      for (int p = 0; p < a->rows() + a->columns() * a->values(); ++p) {
        const WORD n = a->fieldAt(p);
        char value[300] = "";
        WORD blank = 0;
        EXPECT_EQ(ZQE_OK, ZqeGetField(l->cursor, n, l->recordBuffer, value, &blank));
        const ZqeFieldDesc* d = FMfldDesc(l, n);
        std::string text = blank ? "-" : Text(d->type, value);
        row += (p ? "|" : "") + text;
      }
      out.push_back(row);
    }
    return out;
  }
  static std::string Text(WORD type, const char* value) {
    if (type == ZQE_FLD_ALPHA) return value;
    double v = 0;
    if (type == ZQE_FLD_NUMBER) {
      std::memcpy(&v, value, 8);
    } else {
      std::int32_t i = 0;
      std::memcpy(&i, value, 4);
      v = i;
    }
    char out[32];
    std::snprintf(out, sizeof out, "%g", v);
    return out;
  }
  static WORD FieldCount(TableLink* l) {
    const WORD n = l->cursorProps.fields;  // the record is packed
    return n;
  }
  static std::vector<std::string> Names(SummaryAnswer* a) {
    std::vector<std::string> out;
    for (WORD i = 1; i <= FieldCount(a->link()); ++i) out.push_back(FMfldDesc(a->link(), i)->name);
    return out;
  }
};

// Customers by month, Sum and Count of the amount: one row a customer, one group of two value
// fields a month, the blank month first and named "(Blank)"; the fields named for the owner.
TEST_F(SummaryAnswers, RowsByColumnValuesWithTheBlankFirst) {
  TableLink* sales = Sales();
  ASSERT_NE(nullptr, sales);
  SummaryAnswer* a = nullptr;
  std::vector<std::string> names;
  const std::vector<SummaryRequestField> request{{sales, 2, 0}, {sales, 3, 0}, {sales, 4, kRPSum}, {sales, 4, kRPCount}};
  ASSERT_EQ(0, SummaryAnswer::make(request, 1, 1, 2, &a, &names));
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(3, a->columns());
  // In the order found (the answer is ordered by customer, then month).
  EXPECT_EQ((std::vector<std::string>{"Feb", "Mar", "(Blank)"}), names);
  EXPECT_EQ((std::vector<int>{2, 0, 1}), (std::vector<int>{a->foundIndex(0), a->foundIndex(1), a->foundIndex(2)}))
      << "ascending: (Blank), Feb, Mar";
  EXPECT_EQ((std::vector<std::string>{"Ann|-|-|7|1|6|2", "Bob|4|1|-|-|9|1"}), Rows(a));
  // Room for 30 months of two values after the customer.
  ASSERT_EQ(61, FieldCount(a->link()));
  const auto fields = Names(a);
  EXPECT_EQ("Category 1", fields[0]);
  EXPECT_EQ("Feb(1)", fields[1]);
  EXPECT_EQ("Feb(2)", fields[2]);
  EXPECT_EQ("(Blank)(2)", fields[6]);
  EXPECT_EQ(1, PrivateFiles()) << "the summary answer is gone, the cross-tab table stays";
  EXPECT_EQ(sales, SummaryAnswer::free(a));
  EXPECT_EQ(0, PrivateFiles()) << "the cross-tab table goes with its summary";
}

// Without a column field the value fields follow the row fields in one group: 3 row and 2 value
// fields give 5 fields, the last two Val1(1) and Val1(2).
TEST_F(SummaryAnswers, WithoutAColumnFieldOneGroupFollowsTheRows) {
  TableLink* sales = Sales();
  SummaryAnswer* a = nullptr;
  const std::vector<SummaryRequestField> request{
      {sales, 2, 0}, {sales, 3, 0}, {sales, 1, 0}, {sales, 4, kRPSum}, {sales, 4, kRPMax}};
  std::vector<std::string> names;
  ASSERT_EQ(0, SummaryAnswer::make(request, 3, 0, 2, &a));
  EXPECT_EQ((std::vector<std::string>{"Customer", "Month", "Id", "Val1(1)", "Val1(2)"}), Names(a));
  EXPECT_EQ(5u, Rows(a).size());
  SummaryAnswer::free(a);
  ASSERT_EQ(0, SummaryAnswer::make(request, 3, 0, 2, &a, &names));
  EXPECT_EQ((std::vector<std::string>{"Value"}), names);
  SummaryAnswer::free(a);
}

// A table named through the session's working-folder alias, as the desktop's documents name
// theirs: the engine knows no alias of that name, so the query must name the table's folder.
TEST_F(SummaryAnswers, ATableNamedByTheWorkingAliasIsSummarised) {
  ASSERT_NE(nullptr, Sales());
  TableLink* sales = FMcreateTableLink(session, ":WORK:sales.db");
  ASSERT_NE(nullptr, sales);
  links.push_back(sales);
  ASSERT_EQ(0, FMopenTable(sales, TLOPEN_DATA));
  SummaryAnswer* a = nullptr;
  const std::vector<SummaryRequestField> request{{sales, 2, 0}, {sales, 4, kRPSum}};
  ASSERT_EQ(0, SummaryAnswer::make(request, 1, 0, 1, &a));
  EXPECT_EQ((std::vector<std::string>{"Ann|13", "Bob|13"}), Rows(a));
  SummaryAnswer::free(a);
}

// 126 column values of two value fields fill 253 of the 254 fields; a 127th answers 33808 and
// leaves nothing behind. A request without values or headings, and a table without records.
TEST_F(SummaryAnswers, LimitsAndErrors) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 127; ++i) rows.push_back({std::to_string(i), "C" + std::to_string(i), std::to_string(i)});
  TableLink* wide =
      Table("WIDE", {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Col", ZQE_FLD_ALPHA, 10), ZqeField("Amount", ZQE_FLD_LONG)}, rows);
  ASSERT_NE(nullptr, wide);
  SummaryAnswer* a = nullptr;
  const std::vector<SummaryRequestField> request{{wide, 1, 0}, {wide, 2, 0}, {wide, 3, kRPSum}, {wide, 3, kRPCount}};
  EXPECT_EQ(33808, SummaryAnswer::make(request, 1, 1, 2, &a));
  EXPECT_EQ(nullptr, a);
  EXPECT_EQ(0, PrivateFiles());
  // The same request over 126 values: 253 fields.
  TableLink* fewer = Table("FEWER", {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Col", ZQE_FLD_ALPHA, 10), ZqeField("Amount", ZQE_FLD_LONG)},
                           std::vector<std::vector<std::string>>(rows.begin(), rows.end() - 1));
  const std::vector<SummaryRequestField> fewerRequest{{fewer, 1, 0}, {fewer, 2, 0}, {fewer, 3, kRPSum}, {fewer, 3, kRPCount}};
  ASSERT_EQ(0, SummaryAnswer::make(fewerRequest, 1, 1, 2, &a));
  EXPECT_EQ(126, a->columns());
  EXPECT_EQ(253, FieldCount(a->link()));
  SummaryAnswer::free(a);

  EXPECT_EQ(33807, SummaryAnswer::make({{wide, 1, 0}}, 1, 0, 0, &a)) << "no value field";
  EXPECT_EQ(33807, SummaryAnswer::make({{wide, 3, kRPSum}}, 0, 0, 1, &a)) << "no heading";
  EXPECT_EQ(33824, SummaryAnswer::make({{nullptr, 1, 0}, {nullptr, 3, kRPSum}}, 1, 0, 1, &a));
  TableLink* none = Table("NONE", {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Amount", ZQE_FLD_LONG)}, {});
  EXPECT_EQ(33917, SummaryAnswer::make({{none, 1, 0}, {none, 2, kRPSum}}, 1, 0, 1, &a));
  EXPECT_EQ(0, PrivateFiles());
}

// Saving the cross-tab: the value fields in ascending column order under readable names.
TEST_F(SummaryAnswers, SavingTheCrossTabOrdersItsGroups) {
  TableLink* sales = Sales();
  SummaryAnswer* a = nullptr;
  std::vector<std::string> names;
  ASSERT_EQ(0, SummaryAnswer::make({{sales, 2, 0}, {sales, 3, 0}, {sales, 4, kRPSum}}, 1, 1, 1, &a, &names));
  const std::string saved = work + "\\SAVED";
  ASSERT_EQ(0, a->save(saved.c_str()));
  SummaryAnswer::free(a);
  // (The rows as texts show a blank number as 0.)
  EXPECT_EQ((std::vector<std::string>{"Ann|0|7|6", "Bob|4|0|9"}), testsupport::ZqeTableRows(db, saved));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, saved.c_str(), nullptr, nullptr, nullptr, 0, 1, 0, 1, 0, nullptr, &c));
  ZqeFieldDesc d[4];
  ASSERT_EQ(ZQE_OK, ZqeGetFieldDescs(c, d));
  EXPECT_STREQ("Category 1", d[0].name);
  EXPECT_STREQ("(Blank)", d[1].name);
  EXPECT_STREQ("Feb", d[2].name);
  EXPECT_STREQ("Mar", d[3].name);
  ZqeCloseCursor(&c);
}

// A top that shows only some of its table's records is summarised over those records: a detail
// kept to its master's record, and a link with a filter. The copy that stands for it in the
// query goes when the build ends; the top keeps its restriction.
TEST_F(SummaryAnswers, ARestrictedTopIsSummarisedOverTheRecordsItShows) {
  TableLink* orders = Table("ORDERS", {ZqeField("Order", ZQE_FLD_LONG)}, {{"1"}, {"2"}});
  // Lines keyed on their order and line number.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "LINES",
                                              {ZqeField("Order", ZQE_FLD_LONG), ZqeField("Line", ZQE_FLD_LONG),
                                               ZqeField("Customer", ZQE_FLD_ALPHA, 20), ZqeField("Amount", ZQE_FLD_LONG)},
                                              {{"", {1, 2}}},
                                              {{"1", "1", "Ann", "5"},
                                               {"1", "2", "Bob", "7"},
                                               {"2", "1", "Ann", "100"},
                                               {"2", "2", "Ann", "20"},
                                               {"2", "3", "Bob", "3"}}));
  TableLink* lines = FMcreateTableLink(session, (work + "\\LINES").c_str());
  ASSERT_TRUE(orders && lines);
  links.push_back(lines);
  ASSERT_EQ(0, FMopenTable(lines, TLOPEN_DATA));
  // The detail of the second order: its cursor's range holds that order's lines.
  WORD masterField = 1, detailField = 1;
  lines->master = orders;
  lines->masterFields = &masterField;
  lines->detailFields = &detailField;
  lines->linkFieldCount = 1;
  std::vector<BYTE> key(lines->cursorProps.recBufSize);
  ASSERT_EQ(ZQE_OK, ZqeInitRecord(lines->cursor, key.data()));
  const std::int32_t second = 2;
  ASSERT_EQ(ZQE_OK, ZqePutField(lines->cursor, 1, key.data(), reinterpret_cast<const BYTE*>(&second)));
  ASSERT_EQ(ZQE_OK, ZqeSetRange(lines->cursor, 0, 1, 0, key.data(), 1, 1, 0, key.data(), 1));
  const std::vector<SummaryRequestField> request{{lines, 3, 0}, {lines, 4, kRPSum}, {lines, 4, kRPCount}};
  SummaryAnswer* a = nullptr;
  ASSERT_EQ(0, SummaryAnswer::make(request, 1, 0, 2, &a));
  EXPECT_EQ((std::vector<std::string>{"Ann|120|2", "Bob|3|1"}), Rows(a));
  EXPECT_EQ(1, PrivateFiles()) << "only the cross-tab table stays";
  EXPECT_EQ(lines, SummaryAnswer::free(a));
  EXPECT_EQ(3u, Records(lines).size()) << "the detail keeps its range";
  // A master without lines: nothing to summarise.
  const std::int32_t third = 3;
  ASSERT_EQ(ZQE_OK, ZqePutField(lines->cursor, 1, key.data(), reinterpret_cast<const BYTE*>(&third)));
  ASSERT_EQ(ZQE_OK, ZqeSetRange(lines->cursor, 0, 1, 0, key.data(), 1, 1, 0, key.data(), 1));
  EXPECT_EQ(33917, SummaryAnswer::make(request, 1, 0, 2, &a));
  EXPECT_EQ(0, PrivateFiles());
  lines->master = nullptr;
  lines->masterFields = lines->detailFields = nullptr;
  lines->linkFieldCount = 0;

  // A filter on the customer: only Ann's sales, by month.
  TableLink* sales = Sales();
  FilterStruct* fs = FLgetFilterStruct(sales, -1);
  ASSERT_NE(nullptr, fs);
  int position = 0;
  ASSERT_EQ(0, FLsetFldFilterExpr(fs, nullptr, 2, "Ann", &position));
  ASSERT_EQ(0, FLapplyFilterStruct(sales, nullptr, 0, fs, &position));
  ASSERT_EQ(3u, Records(sales).size());
  std::vector<std::string> names;
  ASSERT_EQ(0, SummaryAnswer::make({{sales, 2, 0}, {sales, 3, 0}, {sales, 4, kRPSum}}, 1, 1, 1, &a, &names));
  EXPECT_EQ((std::vector<std::string>{"Feb", "Mar"}), names) << "Bob's blank month is not among them";
  EXPECT_EQ((std::vector<std::string>{"Ann|7|6"}), Rows(a));
  SummaryAnswer::free(a);
  EXPECT_EQ(0, PrivateFiles());
}

}  // namespace summaryanswer_test
