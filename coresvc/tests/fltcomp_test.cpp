// The filter-expression compiler: the trees it builds byte for byte, its messages and
// error positions, the scanner's words and values, and the check mode.
#include <gtest/gtest.h>

#include "coresvc/fltcomp.h"
#include "fltfixture.h"

using flttest::Block;
using flttest::Field;

namespace fltcomp_test {

// join(compare(first, field), compare(second, field)): one field compared with two texts,
// the nodes made in the order the compiler makes them.
std::vector<BYTE> TwoTexts(WORD join, WORD field, const char* name, const char* first, const char* second,
                           WORD (*compare)(Block& b, WORD value, WORD field)) {
  Block b;
  WORD f1 = b.FieldNode(field, name);
  WORD c1 = b.TextConst(first);
  WORD e1 = compare(b, c1, f1);
  WORD f2 = b.FieldNode(field, name);
  WORD c2 = b.TextConst(second);
  WORD e2 = compare(b, c2, f2);
  return b.Bytes(b.Binary(join, e1, e2));
}

class FilterCompiler : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    UseFields({Field(1, "Name", ZQE_FLD_ALPHA, 20), Field(2, "Qty", ZQE_FLD_LONG), Field(3, "City", ZQE_FLD_ALPHA, 30),
               Field(4, "Cust No", ZQE_FLD_SHORT), Field(5, "Price", ZQE_FLD_NUMBER), Field(6, "Photo", ZQE_FLD_BLOB),
               Field(7, "Born", ZQE_FLD_DATE), Field(8, "Paid", ZQE_FLD_LOGICAL)});
  }
};

TEST_F(FilterCompiler, BuildsTheTreesOfPlainConditions) {
  struct Case {
    const char* text;
    WORD field;
    std::vector<BYTE> (*expected)();
  };
  static const Case kCases[] = {
      // equal(text constant, field): the value stands first.
      {"Smith", 1,
       [] {
         Block b;
         WORD f = b.FieldNode(1, "Name");
         WORD c = b.TextConst("Smith");
         return b.Bytes(b.Binary(3, c, f));
       }},
      // > 5 is less(5, field), 5 converted to the field's type.
      {"> 5", 2,
       [] {
         Block b;
         WORD f = b.FieldNode(2, "Qty");
         WORD c = b.LongConst(5);
         return b.Bytes(b.Binary(6, c, f));
       }},
      // and(partial(A), partial(B)), each case-insensitive with partial length 1.
      {"A.., B..", 1,
       [] { return TwoTexts(10, 1, "Name", "A", "B", [](Block& b, WORD c, WORD f) { return b.Partial(1, c, f); }); }},
      // A bare .. matches every value: partial length 0.
      {"..", 1,
       [] {
         Block b;
         WORD f = b.FieldNode(1, "Name");
         WORD c = b.TextConst("");
         return b.Bytes(b.Partial(0, c, f));
       }},
      // or(is blank(field), less(100, field)).
      {"blank OR > 100", 2,
       [] {
         Block b;
         WORD f1 = b.FieldNode(2, "Qty");
         WORD blank = b.Unary(1, f1);
         WORD f2 = b.FieldNode(2, "Qty");
         WORD c = b.LongConst(100);
         WORD less = b.Binary(6, c, f2);
         return b.Bytes(b.Binary(11, blank, less));
       }},
      // New York is one text constant.
      {"New York or Boston", 3,
       [] {
         return TwoTexts(11, 3, "City", "New York", "Boston",
                         [](Block& b, WORD c, WORD f) { return b.Binary(3, c, f); });
       }},
      // A quoted a, backslash, double quote, b is the three characters a " b; NOT wraps it.
      {"not \"a\\\"b\"", 1,
       [] {
         Block b;
         WORD f = b.FieldNode(1, "Name");
         WORD c = b.TextConst("a\"b");
         WORD eq = b.Binary(3, c, f);
         return b.Bytes(b.Unary(9, eq));
       }},
      // A field on the left of a comparison with another field; a bracketed name.
      {"[Cust No] >= Qty", 2,
       [] {
         Block b;
         WORD l = b.FieldNode(4, "Cust No");
         WORD r = b.FieldNode(2, "Qty");
         return b.Bytes(b.Binary(7, l, r));
       }},
      // A minus before a word is part of the text constant.
      {"<> -7", 2,
       [] {
         Block b;
         WORD f = b.FieldNode(2, "Qty");
         WORD c = b.LongConst(-7);
         return b.Bytes(b.Binary(4, c, f));
       }},
      // The blank test of a named field.
      {"Qty = blank", 1,
       [] {
         Block b;
         WORD f = b.FieldNode(2, "Qty");
         return b.Bytes(b.Unary(1, f));
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(0, Compile(c.field, c.text)) << message;
    EXPECT_EQ(c.expected(), Compiled());
  }
}

TEST_F(FilterCompiler, RetypesTextConstantsBuiltBeforeTheFieldIsMet) {
  // (2 + 3) < Qty: the sum is built of text constants, then re-typed in place to the
  // field's type; each re-typing counts as one more placement.
  ASSERT_EQ(0, Compile(2, "2 + 3 < Qty")) << message;
  std::vector<BYTE> got = Compiled();
  Block b;
  WORD two = b.TextConst("2");
  WORD three = b.TextConst("3");
  WORD sum = b.Binary(16, two, three);
  WORD f = b.FieldNode(2, "Qty");
  // re-typed in place: the new values follow in the literal area
  LONG v2 = 2, v3 = 3;
  WORD at2 = b.Lit(&v2, 4), at3 = b.Lit(&v3, 4);
  WORD root = b.Binary(6, sum, f);
  b.count += 2;
  std::vector<BYTE> expected;
  {
    Block r = b;
    // overwrite the two constant nodes with 32-bit constants
    auto put = [&](WORD off, WORD lit) {
      Block n;
      n.nodes.clear();
      n.Const(6, 4, lit);
      std::copy(n.nodes.begin(), n.nodes.end(), r.nodes.begin() + off);
    };
    put(two, at2);
    put(three, at3);
    expected = r.Bytes(root);
  }
  EXPECT_EQ(expected, got);
}

TEST_F(FilterCompiler, ReportsItsMessagesAndTheErrorPosition) {
  struct Case {
    const char* text;
    WORD field;
    const char* message;
    int position;
  };
  static const Case kCases[] = {
      {"5 AND", 2, "The filter expression is not valid, Expecting another condition after the AND operator", 5},
      {"(5", 2, "The filter expression is not valid, Expecting a closing parenthesis", 2},
      {"abc", 2, "The filter expression is not valid, Can't convert abc to a fldInt32", 3},
      {"5,", 2, "The filter expression is not valid, Expecting another condition after the , operator", 2},
      {"5 or", 2, "The filter expression is not valid, Expecting another condition after the OR operator", 4},
      {"not", 2, "The filter expression is not valid, Expecting a condition to negate after the NOT operator", 3},
      {"> ", 2, "The filter expression is not valid, Expecting a field or value after the > operator", 2},
      {"Qty <>", 2, "The filter expression is not valid, Expecting a field or value after the <> operator", 6},
      {"Qty + ", 2, "The filter expression is not valid, Expecting a numeric field or value after the + operator", 6},
      {"Qty % )", 2, "The filter expression is not valid, Expecting a numeric field or value after the % operator", 7},
      {"99999", 4, "The filter expression is not valid, Can't convert 99999 to a fldInt16", 5},
      {"x", 6, "The filter expression is not valid, Filters are not supported for this field type.", 1},
      {"maybe", 8, "The filter expression is not valid, Can't convert maybe to a fldBool", 5},
      {"abc", 7, "The filter expression is not valid, Can't convert abc to a fldDate", 3},
      // No error production fits: the parse aborts without a message.
      {"5 6", 2, "The filter expression is not valid", 3},
      {"\"open", 1, "The filter expression is not valid", 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FLTERR_INVALID, Compile(c.field, c.text));
    EXPECT_EQ(c.message, message);
    EXPECT_EQ(c.position, position);
    EXPECT_EQ(0, loggedAsError);
    EXPECT_EQ(nullptr, slot.compiled);
  }
}

TEST_F(FilterCompiler, KeepsThePreviousExpressionWhenACompilationFails) {
  ASSERT_EQ(0, Compile(1, "Smith"));
  std::vector<BYTE> before = Compiled();
  EXPECT_EQ(FLTERR_INVALID, Compile(1, "(Smith"));
  EXPECT_EQ(before, Compiled());
  // An empty or absent text is no expression and changes nothing.
  EXPECT_EQ(0, Compile(1, ""));
  EXPECT_EQ(0, FLcompileFilterExpr(&slot, &fs, app, 1, nullptr, 1, &position));
  EXPECT_EQ(before, Compiled());
}

TEST_F(FilterCompiler, ChecksSyntaxOnlyWithoutTreeOutput) {
  int pos = -1;
  // No tree: a value that would not convert is no error yet.
  EXPECT_EQ(0, FLcompileFilterExpr(&slot, &fs, app, 2, "abc", 0, &pos));
  EXPECT_EQ(nullptr, slot.compiled);
  OpenErrorStack(app);
  EXPECT_EQ(FLTERR_INVALID, FLcompileFilterExpr(&slot, &fs, app, 2, "5 AND", 0, &pos));
  ClearErrorStack(app);
  CloseErrorStackNoShow(app, nullptr);
  EXPECT_EQ(5, pos);
}

TEST_F(FilterCompiler, CheckModeMarksTheFieldsNamed) {
  WORD used[8];
  for (WORD i = 0; i < 8; i++) used[i] = 0xFFFF;
  EXPECT_EQ(0, FLcheckFilterExpr(&fs, app, 1, "> 3, [Cust No] = Qty or Price = blank", used));
  std::vector<WORD> got(used, used + 8);
  std::vector<WORD> expected = {0, 1, 0xFFFF, 3, 4, 0xFFFF, 0xFFFF, 0xFFFF};
  EXPECT_EQ(expected, got);
}

TEST_F(FilterCompiler, ScansWordsKeywordsAndValues) {
  using coresvc::flt::Token;
  coresvc::flt::TableView view = coresvc::flt::ViewOf(&fs);
  struct Case {
    const char* text;
    std::vector<std::pair<int, std::string>> tokens;
  };
  using namespace coresvc::flt;
  static const Case kCases[] = {
      {"New York or Boston", {{kTokWord, "New York"}, {kTokOr, "or"}, {kTokWord, "Boston"}}},
      {"qty>=5", {{kTokField, "Qty"}, {kTokGe, ">="}, {kTokWord, "5"}}},
      {"=<", {{kTokEq, "="}, {kTokLt, "<"}}},
      {"Sm\\,ith, Jo..", {{kTokWord, "Sm,ith"}, {',', ","}, {kTokDotDot, "Jo"}}},
      {"[no such] [city]", {{kTokWord, "no such"}, {kTokBrField, "City"}}},
      {"intl_and BLANK today Now",
       {{kTokAnd, "intl_and"}, {kTokBlank, "BLANK"}, {kTokToday, "today"}, {kTokNow, "Now"}}},
      {"1/2/2026", {{kTokDate, "1/2/2026"}}},
      {"\"x\\\\y\"", {{kTokString, "x\\y"}}},
      {"\"open", {{kTokBadString, "open"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<Token> got = ScanAll(view, c.text);
    ASSERT_EQ(c.tokens.size(), got.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(c.tokens[i].first, got[i].kind) << i;
      EXPECT_EQ(c.tokens[i].second, got[i].text) << i;
    }
  }
}

TEST_F(FilterCompiler, TypesDateAndFloatConstantsByTheField) {
  ASSERT_EQ(0, Compile(7, "1/2/2026")) << message;
  std::vector<BYTE> got = Compiled();
  // The date constant: type 2, 4 bytes.
  WORD type, size;
  std::memcpy(&type, got.data() + 10 + 28 + 8, 2);
  std::memcpy(&size, got.data() + 10 + 28 + 10, 2);
  EXPECT_EQ(2, type);
  EXPECT_EQ(4, size);
  ASSERT_EQ(0, Compile(5, ">= 2.5")) << message;
  got = Compiled();
  std::memcpy(&type, got.data() + 10 + 28 + 8, 2);
  std::memcpy(&size, got.data() + 10 + 28 + 10, 2);
  EXPECT_EQ(7, type);
  EXPECT_EQ(8, size);
  WORD lit, litStart;
  std::memcpy(&lit, got.data() + 10 + 28 + 12, 2);
  std::memcpy(&litStart, got.data() + 8, 2);
  double v = 0;
  std::memcpy(&v, got.data() + litStart + lit, 8);
  EXPECT_EQ(2.5, v);
}

}  // namespace fltcomp_test
