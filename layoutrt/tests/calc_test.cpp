// Calculated fields of a form over real tables: an expression replaced (the old one kept when the
// new one does not compile), evaluated in run mode through its compiled method, a self-reference,
// a blank reference of an empty table, and a summary inside an expression.
#include <cmath>

#include "datafixture.h"
#include "layoutrt/calc.h"
#include "layoutrt/summary.h"
#include "objsvc/methods.h"

namespace data_test {
namespace calc_test {

class Calculations : public DataTest {
 protected:
  FormField* CalcField(UIManager* d, const char* expression) {
    UIObject* page = add(d, "Page", "Page1");
    FormField* f = FFfield(add(page, "Field", "Calc"));
    FieldBinding b{};
    b.kind = kFBCalculated;
    EXPECT_EQ(0, FFdefineField(f, &b));
    EXPECT_EQ(1, FFsetCalculation(f, expression)) << expression;
    return f;
  }
  void TearDown() override {
    for (UIManager* d : docs) FFfreeSummaries(FMrecord(d)->dataModel);
    DataTest::TearDown();
  }
  // The stored result as a number (NAN for blank, -1 for an error).
  static double Result(FormField* f) {
    const ValueProp& v = f->binding.value;
    if (v.flags & kVPError) return -1;
    if (v.flags & kVPBlank) return NAN;
    switch (v.type) {
      case kVTShort: return VPget<std::int16_t>(&v);
      case kVTLong: return VPget<std::int32_t>(&v);
      default: return VPget<double>(&v);
    }
  }
};

TEST_F(Calculations, ABadExpressionKeepsTheOldOneWithTheCompilersFirstMessage) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  FormField* f = CalcField(d, "[ORDERS.Id] * 2");
  FMopenErrors(d);
  EXPECT_EQ(0, FFsetCalculation(f, "[ORDERS.Id] * "));
  DWORD code = 0;
  EXPECT_NE("", lastMessage(&code));
  EXPECT_EQ(DWORD(kCalcCompileError), code);
  FMcloseErrors(d);
  const char* source = nullptr;
  ASSERT_EQ(0, dsvtGetSource(f, 24, &source));
  EXPECT_STREQ("[ORDERS.Id] * 2", source);
  // Outside run mode nothing is evaluated.
  EXPECT_EQ(kFDMNotRunMode, CallFFCalcEval(f, 0));
  Run(d);
  ASSERT_EQ(0, CallFFCalcEval(f, 0));
  EXPECT_EQ(2, Result(f)) << "the first order's id doubled";
  ASSERT_EQ(0, FDMdoAction(d, nullptr, 3072));
  ASSERT_EQ(0, CallFFCalcEval(f, 0));
  EXPECT_EQ(2 * LongOf(FMrecord(d)->dataModel, 1), Result(f)) << "the record the form moved to";
  // The field's own value is the result.
  ValueProp shown;
  ASSERT_EQ(0, FFgetValue(f, &shown));
  ASSERT_EQ(f->binding.value.type, shown.type);
  EXPECT_EQ(0, std::memcmp(f->binding.value.data, shown.data, sizeof shown.data));
  FreeValueProp(&shown);
  // A calculation that is being evaluated refers to itself.
  f->eventState |= 0x10;
  EXPECT_EQ(kCalcSelfReference, CallFFCalcEval(f, 0));
  f->eventState &= ~0x10u;
}

TEST_F(Calculations, AFieldOfAnEmptyTableEntersBlank) {
  Orders("EMPTY", 0);
  UIManager* d = Form("EMPTY");
  FormField* f = CalcField(d, "[EMPTY.Id] + 1");
  Run(d);
  EXPECT_EQ(0, CallFFCalcEval(f, 0)) << "a blank reference is no error of the calculation";
  EXPECT_FALSE(f->binding.value.flags & kVPError);
}

TEST_F(Calculations, ASummaryInsideAnExpression) {
  Orders("ORDERS", 4);
  UIManager* d = Form("ORDERS");
  FormField* f = CalcField(d, "SUM([ORDERS.Id]) + 100");
  Run(d);
  ASSERT_NE(nullptr, f->binding.summaryBindings);
  ASSERT_EQ(0, FFrecalcSummaries(FMrecord(d)->dataModel));
  ASSERT_EQ(0, CallFFCalcEval(f, 0));
  EXPECT_EQ(110, Result(f));
}

TEST_F(Calculations, TheReferencesAnswerWhatTheyUseAndTakeARenumberedField) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 2);
  UIManager* d = Form("ORDERS");
  TableLink* orders = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, orders, "LINES");
  FormField* f = CalcField(d, "[LINES.Line] * 10");
  Run(d);
  TableLink* link = nullptr;
  std::uint16_t number = 0;
  std::int32_t record = -1;
  ASSERT_EQ(1, FFcalcFirstTableReference(f, &link, &number, &record));
  EXPECT_EQ(lines, link);
  EXPECT_EQ(2, number);
  EXPECT_EQ(1, FFcalcUsesField(f, lines, 2, record));
  EXPECT_EQ(0, FFcalcUsesField(f, lines, 3, record));
  EXPECT_EQ(1, FFcalcUsesField(f, orders, 1, record)) << "the master's linking field";
  EXPECT_EQ(0, FFcalcUsesField(f, orders, 2, record)) << "another field of the master";
  TableLink* deepest = nullptr;
  EXPECT_NE(0, FFcalcDependency(f, orders, &deepest));
  EXPECT_EQ(lines, deepest);
  // The table's field 2 became field 3: the reference follows; bad indexes are refused.
  EXPECT_EQ(0, FFcalcNewFieldNumber(f, 1, 3));
  EXPECT_EQ(1, FFcalcUsesField(f, lines, 3, record));
  EXPECT_EQ(kFMInternal, FFcalcNewFieldNumber(f, 0, 3));
  EXPECT_EQ(kFMInternal, FFcalcNewFieldNumber(f, 9, 3));
  FormField* plain = FFfield(add(static_cast<UIContainer*>(static_cast<UIObject*>(d))->first, "Field", "Plain"));
  EXPECT_EQ(0, FFcalcFirstTableReference(plain, &link, &number, &record)) << "no calculation";
  EXPECT_EQ(0, FFcalcNewFieldNumber(plain, 1, 3));
}

}  // namespace calc_test
}  // namespace data_test
