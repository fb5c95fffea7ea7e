// Order and ranges of a filter structure: the ranges derived from field filters, explicit
// ranges, index choice, and a link's range turned into field expressions.
#include <gtest/gtest.h>

#include "coresvc/fastmem.h"
#include "coresvc/fltcomp.h"
#include "fltfixture.h"

using flttest::Field;

namespace fltorder_test {

class FilterRanges : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    UseFields({Field(1, "Name", ZQE_FLD_ALPHA, 20), Field(2, "Qty", ZQE_FLD_LONG), Field(3, "Born", ZQE_FLD_DATE),
               Field(4, "City", ZQE_FLD_ALPHA, 20)});
    fields[0].length = 21;
    fs.fieldCount = 4;
    std::memset(&index, 0, sizeof index);
    index.maintained = 1;
  }
  void TearDown() override {
    Reset();
    FilterTest::TearDown();
  }
  void Reset() {
    for (DWORD i = 0; i < 4; i++) {
      if (!fs.slots[i]) continue;
      fastfree(fs.slots[i]->text);
      fastfree(fs.slots[i]->compiled);
      fastfree(fs.slots[i]);
      fs.slots[i] = nullptr;
    }
    fastfree(fs.range);
    fs.range = nullptr;
    fs.rangeLength = 0;
  }
  // Compiles text for field n into its slot.
  void Set(WORD n, const char* text) {
    int pos = 0;
    OpenErrorStack(app);
    ASSERT_EQ(0, FLsetFldFilterExpr(&fs, app, n, text, &pos)) << text;
    ASSERT_EQ(0, FLcompileFilterExpr(fs.slots[n - 1], &fs, app, n, text, 1, &pos)) << text;
    ClearErrorStack(app);
    CloseErrorStackNoShow(app, nullptr);
  }
  std::string Derived(std::vector<WORD> keys) {
    index.keyFieldCount = WORD(keys.size());
    for (size_t i = 0; i < keys.size(); i++) index.keyFields[i] = keys[i];
    EXPECT_EQ(0, coresvc::flt::DeriveRange(link.get(), &fs, &index));
    if (!fs.range) return "(none)";
    EXPECT_EQ(0, fs.range[fs.rangeLength]);
    return std::string(fs.range, size_t(fs.rangeLength));
  }
  ZqeIndexDesc index;
};

TEST_F(FilterRanges, DerivesRangesFromTheFieldFilters) {
  struct Case {
    std::vector<std::pair<WORD, const char*>> filters;
    std::vector<WORD> keys;
    std::string range;
  };
  using namespace std::string_literals;
  const Case kCases[] = {
      {{{1, "Smith"}}, {1}, "Smith\0\0\0"s},
      {{{2, "<> 5"}}, {2}, "(none)"},
      // The range includes both bounds; the filter itself excludes them.
      {{{2, "> 5, < 10"}},
       {2},
       "5\0"
       "10\0"s},
      {{{2, "5 < Qty"}}, {2}, "5\0\0"s},
      // Below a NOT the comparison is complemented, and an OR is descended.
      {{{2, "not (< 3 or > 8)"}},
       {2},
       "3\0"
       "8\0"s},
      // An OR that is not below a NOT gives nothing.
      {{{2, "3 or 8"}}, {2}, "(none)"},
      // Exact values of leading key fields, then the bounds of the next one.
      {{{1, "Smith"}, {2, ">= 7"}},
       {1, 2},
       "Smith\0"
       "7\0\0"s},
      {{{1, "Smith"}}, {1, 2}, "Smith\0\0\0"s},
      // The first exact value stays.
      {{{1, "Smith, Jones"}}, {1}, "Smith\0\0\0"s},
      // A date key field contributes an empty text: no value is known at all.
      {{{3, "1/2/2026"}}, {3}, "(none)"},
      // A condition in another field's expression counts too.
      {{{4, "Name = Adams"}}, {1}, "Adams\0\0\0"s},
      // A negated field never bounds the range.
      {{{2, "-Qty > 5"}}, {2}, "(none)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.filters[0].second);
    for (auto& f : c.filters) Set(f.first, f.second);
    EXPECT_EQ(c.range, Derived(c.keys));
    Reset();
  }
}

TEST_F(FilterRanges, ExplicitRangesAndTheIndex) {
  char* buffer = static_cast<char*>(fastmalloc(8));
  std::memcpy(buffer, "A\0\0M\0\0\0", 8);
  EXPECT_EQ(0, FLsetOrderRange(&fs, buffer, 5, 1));
  EXPECT_EQ(DWORD(FLT_ORDER_OWN | FLT_EXPLICIT_RANGE | FLT_RANGE_CHANGED), fs.flags);
  char* copy = nullptr;
  unsigned length = 0;
  int partial = 0;
  ASSERT_EQ(0, FLgetOrderRange(&fs, &copy, &length, &partial));
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(5u, length);
  EXPECT_EQ(1, partial);
  EXPECT_EQ(0, std::memcmp(copy, "A\0\0M\0\0", 6));
  fastfree(copy);
  // Mode 0 changes nothing; mode 3 with the same index keeps the range.
  EXPECT_EQ(0, FLsetFilterIndex(&fs, 0, nullptr));
  EXPECT_EQ(DWORD(FLT_ORDER_OWN | FLT_EXPLICIT_RANGE | FLT_RANGE_CHANGED), fs.flags);
  ZqeIndexDesc same = link->indexDesc;
  EXPECT_EQ(0, FLsetFilterIndex(&fs, 3, &same));
  EXPECT_NE(nullptr, fs.range);
  // Another index drops it.
  ZqeIndexDesc other = link->indexDesc;
  std::strcpy(other.name, "ByCity");
  EXPECT_EQ(0, FLsetFilterIndex(&fs, 3, &other));
  EXPECT_EQ(nullptr, fs.range);
  EXPECT_EQ(&other, fs.index);
  EXPECT_EQ(DWORD(FLT_ORDER_OWN), fs.flags);
  unsigned flags = 0;
  ZqeIndexDesc* got = nullptr;
  EXPECT_EQ(0, FLgetFilterIndex(&fs, &flags, &got));
  EXPECT_EQ(&other, got);
  // Two bytes or less: no range, to be reinstalled.
  char small[3] = {0, 0, 0};
  EXPECT_EQ(0, FLsetOrderRange(&fs, small, 2, 0));
  EXPECT_EQ(nullptr, fs.range);
  EXPECT_EQ(DWORD(FLT_ORDER_OWN | FLT_RANGE_CHANGED), fs.flags);
  EXPECT_EQ(0, FLgetOrderRange(&fs, &copy, &length, &partial));
  EXPECT_EQ(nullptr, copy);
  EXPECT_EQ(0u, length);
}

TEST_F(FilterRanges, TheLinksRangeBecomesFieldExpressions) {
  link->indexDesc.keyFieldCount = 2;
  link->indexDesc.keyFields[0] = 1;
  link->indexDesc.keyFields[1] = 4;
  struct Case {
    std::string range;
    const char* name;
    const char* city;
  };
  using namespace std::string_literals;
  const Case kCases[] = {
      {"Smith\0\0\0"s, "\"Smith\"", nullptr},
      {"Smith\0"
       "A\0"
       "M\0"s,
       "\"Smith\"", "((>= \"A\")) AND ( <= \"M\")"},
      // "Blank" is a value like any other; quotes and backslashes are escaped.
      {"Blank\0\0"
       "x\"\\\0"s,
       "\"Blank\"", "(<= \"x\\\"\\\\\")"},
      // An empty exact value gives no expression.
      {"\0"
       "B\0\0"s,
       nullptr, "(>= \"B\")"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name ? c.name : "-");
    link->rangeValues = reinterpret_cast<BYTE*>(const_cast<char*>(c.range.data()));
    link->rangeValuesSize = DWORD(c.range.size());
    EXPECT_EQ(0, FLappendRangeToFilter(link.get(), &fs, app));
    const char* name = FLgetFldFilterExpr(&fs, 1);
    const char* city = FLgetFldFilterExpr(&fs, 4);
    EXPECT_STREQ(c.name, name);
    EXPECT_STREQ(c.city, city);
    // each text compiles
    if (city) {
      EXPECT_EQ(0, FLcheckFilterExpr(&fs, nullptr, 4, city, nullptr));
    }
    FLsetFldFilterExpr(&fs, app, 1, nullptr, nullptr);
    FLsetFldFilterExpr(&fs, app, 4, nullptr, nullptr);
  }
  // An existing expression is joined with AND.
  int pos = 0;
  ASSERT_EQ(0, FLsetFldFilterExpr(&fs, app, 1, "S..", &pos));
  std::string range = "Smith\0\0\0"s;
  link->rangeValues = reinterpret_cast<BYTE*>(range.data());
  link->rangeValuesSize = DWORD(range.size());
  EXPECT_EQ(0, FLappendRangeToFilter(link.get(), &fs, app));
  EXPECT_STREQ("(S..) AND \"Smith\"", FLgetFldFilterExpr(&fs, 1));
  link->rangeValues = nullptr;
  link->rangeValuesSize = 0;
}

}  // namespace fltorder_test
