// Calculated fields with summaries and field references: the aggregator table the caller reads,
// the element numbering of the generated procedure, and the aggregator checks.
#include "kc_support.h"

namespace kctest {
namespace calcfield_test {

using namespace kelcomp;

// The form engine's field references of the test document: table link 1 "orders", 2
// "customer"; the field number is the position in the list, and Notes is a memo (type 3).
bool fieldReference(const kelCompileDocument*, const char* table, const char* field, int, std::int32_t* link,
                    std::int32_t* number, std::int32_t* type) {
  const std::string t = upperOf(table, std::strlen(table)), f = upperOf(field, std::strlen(field));
  const char* fields[] = {"QTY", "PRICE", "NOTES", "ID"};
  *link = t == "ORDERS" ? 1 : t == "CUSTOMER" ? 2 : 0;
  if (!*link) return false;
  for (int i = 0; i < 4; ++i)
    if (f == fields[i]) {
      *number = i + 1;
      *type = f == "NOTES" ? 3 : 1;
      return true;
    }
  return false;
}

struct Calc {
  explicit Calc(const std::string& expression) {
    job.doc.fieldReference = &fieldReference;
    kelContext c;
    DSTerrors list;
    job.calcField(expression.c_str(), c, list);
    const char* text;
    int line, column, warning;
    if (list.GetNextError(&text, &line, &column, &warning) == 0) {
      error = text;
      EXPECT_EQ(column, 0) << expression;
    }
    if (c.aggregators) table = *c.aggregators;
    hasTable = c.aggregators != nullptr;
  }
  // The entries as "g<code>:<count>" for groups and "v<code>:<link>.<field>" for values.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : table.entries)
      out.push_back(e.kind == 2
                        ? "g" + std::to_string(e.code) + ":" + std::to_string(e.count)
                        : "v" + std::to_string(e.code) + ":" + std::to_string(e.link) + "." + std::to_string(e.field));
    return out;
  }
  Job job;
  std::string error;
  AggregatorInfo table;
  bool hasTable = false;
};

struct TableCase {
  const char* expression;
  std::vector<std::string> entries;
};

TEST_F(CompilerTest, CalculatedFieldsDescribeTheirSummariesAndReferences) {
  const TableCase cases[] = {
      // No summaries: the value entries in order.
      {"[orders.Qty] * 2 + [customer->Id]", {"v0:1.1", "v0:2.4"}},
      // A summary of one field is a plain value carrying the summary's code.
      {"SUM([orders.Qty])", {"v1:1.1"}},
      {"cumCount([orders.Qty]) + 1", {"v130:1.1"}},
      // One summary over the whole expression: its group and the values of its argument.
      {"SUM([orders.Qty] * [orders.Price])", {"g1:2", "v0:1.1", "v0:1.2"}},
      // Several parts: the header group, then each part in source order; CUMSUM is one
      // cumulative summary, not a SUM.
      {"CUMSUM([orders.Qty] + 1) + SUM([orders.Price] * 2) - [orders.Id]",
       {"g0:3", "g11:1", "v0:1.1", "g1:1", "v0:1.2", "v0:1.4"}},
      // MIN and MAX with two arguments are the ordinary functions.
      {"MAX([orders.Qty], 5)", {"v0:1.1"}},
      // A quoted table name and an escaped character.
      {"[\"orders\".Qty]", {"v0:1.1"}},
  };
  for (const TableCase& c : cases) {
    Calc r(c.expression);
    EXPECT_EQ(r.error, "") << c.expression;
    EXPECT_TRUE(r.hasTable) << c.expression;
    EXPECT_EQ(r.entries(), c.entries) << c.expression;
  }
  // The stored form: the count, then four words per entry.
  Calc s("SUM([orders.Qty] * [orders.Price])");
  const std::vector<std::uint8_t> saved = s.table.SaveMe();
  ASSERT_EQ(saved.size(), 2u + 3 * 16);
  EXPECT_EQ(saved[0], 3);
  std::uint32_t words[12];
  std::memcpy(words, saved.data() + 2, sizeof words);
  EXPECT_EQ(std::vector<std::uint32_t>(words, words + 12),
            (std::vector<std::uint32_t>{2, 1, 2, 0, 0, 0, 1, 1, 0, 0, 1, 2}));
}

struct FailCase {
  const char* expression;
  int message;
};

TEST_F(CompilerTest, CalculatedFieldAggregatorsAreCheckedAtColumnZero) {
  const FailCase cases[] = {
      {"SUM(SUM([orders.Qty]) + 1)", mNestedAggregate},
      {"COUNT([orders.Qty] + 1)", mCountExpression},
      {"SUM([orders.Qty] + [customer.Id])", mAggregateTables},
      {"AVG([orders.Notes] + 1)", mAggregateType},
      {"[orders.Nothing]", mFieldRef},
      {"[nowhere.Qty] + 1", mFieldRef},
      // A message at a given position reads as "Expression is invalid in a calculated field.";
      // a message at the current token keeps its own.
      {"1 + 1234567890123456789012", mCalcInvalid},
      {"[orders.Qty] + A2345678901234567890123456789012345678901234567890123456789012345", mCalcInvalid},
      {"[orders.Qty] + nosuch(1)", mCalcInvalid},
      {"([orders.Qty] + 1", mSyntax},
  };
  for (const FailCase& c : cases) {
    Calc r(c.expression);
    EXPECT_EQ(r.error, msg(c.message)) << c.expression;
    EXPECT_FALSE(r.hasTable) << c.expression;
  }
  // COUNT of one field is accepted; the calculated-field form in a method is refused.
  EXPECT_EQ(Calc("COUNT([orders.Qty])").error, "");
  Job job;
  EXPECT_EQ(Job::firstError(job.procs("QWIIDFAQQWWZZ proc p() endProc")), msg(mInvalidExpr));
  Job other;
  EXPECT_EQ(Job::firstError(other.procs("proc p() var x AnyType endVar x = var([t.f]) endProc")), msg(mCalcOnly));
}

// A summary of one field keeps its meaning in a document that has objects named after summaries
// (a report's "Sum" and "Count" fields): the expression compiles to the same table as without them.
TEST_F(CompilerTest, SummaryNamesStayTheSummariesBesideObjectsNamedSo) {
  for (const char* expression : {"SUM([orders.Qty]) / COUNT([orders.Qty])", "Count([orders.Qty]) + 1"}) {
    Job job;
    job.doc.fieldReference = &fieldReference;
    for (const char* name : {"Sum", "Count"}) {
      kelContext o;
      o.kind = kelRequestObject;
      o.document = &job.doc;
      o.objectPath = {"#FORM1", name};
      job.parser.compile(o);
    }
    kelContext c;
    DSTerrors list;
    job.calcField(expression, c, list);
    const char* text = "";
    int line, column, warning;
    EXPECT_NE(0, list.GetNextError(&text, &line, &column, &warning)) << expression << ": " << text;
    ASSERT_TRUE(c.aggregators) << expression;
    auto described = [](const AggregatorInfo& table) {
      std::vector<std::string> out;
      for (const auto& e : table.entries)
        out.push_back(std::to_string(e.kind) + "/" + std::to_string(e.code) + ":" + std::to_string(e.link) + "." +
                      std::to_string(e.field));
      return out;
    };
    const Calc alone(expression);
    ASSERT_EQ("", alone.error);
    EXPECT_EQ(described(alone.table), described(*c.aggregators)) << expression;
  }
}

// The generated procedure reads each reference from its element: for the parts of the
// expression 2 + the parts before it, inside a summary's case 2, 3, ... in order.
TEST_F(CompilerTest, CalculatedFieldReferencesReadTheirElements) {
  Calc r("CUMSUM([orders.Qty] + [orders.Price]) + [orders.Id]");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.job.finish(), 0);
  const kelModuleOutput& out = *r.job.parser.output();
  ASSERT_EQ(out.methods.size(), 1u);
  // The SmallInt constants pushed just before each element read, in code order.
  std::vector<std::int16_t> elements;
  const std::uint8_t* list = out.code.data() + out.datumOffset;
  auto constantAt = [&](std::int32_t offset) -> int {
    for (std::uint32_t i = 0; i < out.datumCount; ++i) {
      const std::uint8_t* e = list + 9 * i;
      std::int32_t off, init;
      std::memcpy(&off, e, 4);
      std::memcpy(&init, e + 5, 4);
      if (off == offset && e[4] == kelClassSmallInt && init) {
        std::int16_t v;
        std::memcpy(&v, e + 5 + init, 2);
        return v;
      }
    }
    return -1;
  };
  const auto& code = out.code;
  for (std::uint32_t i = out.methods[0].entry; i + 10 < out.initStart; ++i) {
    if (code[i] == kelexec::opPushRefData && code[i + 5] == kelexec::opCallProp) {
      std::int32_t off;
      std::memcpy(&off, &code[i + 1], 4);
      elements.push_back(std::int16_t(constantAt(off)));
    }
  }
  // Case 1: ANYVAR[1] (the case number) read, ANYVAR[2] for the summary, ANYVAR[3] for Id;
  // case 2: Qty and Price from elements 2 and 3; and the results stored into element 1.
  std::vector<std::int16_t> reads;
  for (std::int16_t e : elements)
    if (e != 1) reads.push_back(e);
  EXPECT_EQ(reads, (std::vector<std::int16_t>{2, 3, 2, 3}));
}

}  // namespace calcfield_test
}  // namespace kctest
