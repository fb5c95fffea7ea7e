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

}  // namespace calc_test
}  // namespace data_test
