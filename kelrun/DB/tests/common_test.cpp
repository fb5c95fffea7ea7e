// The services the database objects share: the vocabulary of field types, table types and lock
// words, the classes of reported codes, the context reports and long table names.
#include "dbfixture.h"

namespace keldbtest {
namespace common_test {

using namespace keldb;

// Each word goes through all three parsers, and 0 means that the parser does not take it. Native
// codes carry 0x100 and dBASE codes 0x200 above the type number, while the other drivers get the
// bare number: "Alpha" gives 0x101, 0x201 and 1. Case does not matter. "LOGICALLY" passes because
// it begins with a whole known word, but the cut-off "Logi" does not.
TEST(DbVocabulary, FieldTypeSynonymsByDriver) {
  struct Case {
    const char* text;
    WORD native, dbase, other;
  } cases[] = {
      {"Alpha", 0x101, 0x201, 1},
      {"c", 0x101, 0x201, 1},
      {"D", 0x104, 0x205, 0},
      {"Date", 0, 0x205, 0},
      {"short number", 0x105, 0, 5},
      {"Numeric", 0x102, 0x202, 7},
      {"$", 0x103, 0, 0},
      {"Formatted Memo", 0x108, 0, 0},
      {"LongInteger", 0x10B, 0, 0},
      {"#", 0x111, 0, 0},
      {"logical", 0, 0x204, 0},
      {"LOGICALLY", 0, 0x204, 0},
      {"Logi", 0, 0, 0},
      {"Boolean", 0, 0x204, 0},
      {"Float Number", 0, 0x206, 0},
      {"nonsense", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.native, kelParseNativeFieldType(c.text));
    EXPECT_EQ(c.dbase, kelParseDbaseFieldType(c.text));
    EXPECT_EQ(c.other, kelParseOtherFieldType(c.text));
  }
  // A null pointer is answered like an unknown word.
  EXPECT_EQ(0, kelParseNativeFieldType(nullptr));
}

// The subtype can decide the name: type 3 has one only with subtype 22 or 26, and subtype 21 turns
// both 7 and 8 into "Money". A pair without a name gives a null pointer, not an empty string.
TEST(DbVocabulary, ReportedFieldTypeNames) {
  struct Case {
    WORD type, sub;
    const char* name;
  } cases[] = {
      {1, 0, "Alpha"},     {3, 22, "Memo"},   {3, 26, "Graphic"}, {3, 27, nullptr}, {3, 0, nullptr},
      {7, 21, "Money"},    {7, 0, "Numeric"}, {8, 21, "Money"},   {8, 1, "BCD"},    {13, 0, "UNIT32"},
      {15, 0, "VARBYTES"}, {16, 0, nullptr},  {0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.sub);
    const char* n = kelFieldTypeName(c.type, c.sub);
    if (c.name)
      EXPECT_STREQ(c.name, n);
    else
      EXPECT_EQ(nullptr, n);
  }
}

TEST(DbVocabulary, LockWordsAndTableTypes) {
  struct Lock {
    const char* word;
    WORD kind;
  } locks[] = {{"read", 2}, {"PWL", 2}, {"WRITE", 1}, {"wl", 1}, {"Full", 3}, {"exclusive", 3}, {"Shared", 0}, {"", 0}};
  for (const Lock& l : locks) {
    SCOPED_TRACE(l.word);
    EXPECT_EQ(l.kind, kelLockKindOfWord(l.word));
  }
  // The extension picks the type only while none is given: "orders.dbf" stays VANDREL when the
  // caller passed that, and an unknown extension leaves the text empty.
  struct Type {
    const char* name;
    const char* given;
    const char* type;
  } types[] = {
      {"orders", "", "VANDREL"}, {"orders.db", "", "VANDREL"},         {"ORDERS.DBF", "", "DBASE"},
      {"orders.txt", "", ""},    {"orders.dbf", "VANDREL", "VANDREL"},
  };
  for (const Type& t : types) {
    SCOPED_TRACE(t.name);
    char type[32];
    // The buffer is both input and output, so every case fills it afresh.
    std::snprintf(type, sizeof type, "%s", t.given);
    kelDefaultTableType(t.name, type, sizeof type);
    EXPECT_STREQ(t.type, type);
  }
}

class DbReports : public DbObjectTest {};

TEST_F(DbReports, CodesGoWithTheirClassAndContextOnce) {
  EXPECT_EQ(0, kelResultClass(0x2100));
  EXPECT_EQ(0, kelResultClass(0x3FFF));
  EXPECT_EQ(kelMsgClass, kelResultClass(0x20FF));
  EXPECT_EQ(kelMsgClass, kelResultClass(0x4000));
  // Success reports nothing, kInternal leaves only the context, a result equal to the context is
  // not reported twice, and an engine error comes before its context.
  struct Case {
    int result;
    std::vector<DWORD> codes;
  } cases[] = {
      {0, {}},
      {kInternal, {kCtxTCursor}},
      {kCtxTCursor, {kCtxTCursor}},
      {ZQE_LOCKED, {ZQE_LOCKED, kCtxTCursor}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    clearStack();
    kelWarnMethodResult(c.result, kCtxTCursor, "open");
    EXPECT_EQ(c.codes, Codes());
  }
  clearStack();
  kelWarnResultIn(kLockedInSession, kCtxTable);
  // Stops the test here, since front() on an empty vector is undefined.
  ASSERT_FALSE(Codes().empty());
  EXPECT_EQ(kLockedInSession, int(Codes().front()));
}

TEST_F(DbReports, TableNamesUpTo260CharactersResolve) {
  std::string full;
  std::string name(260, 'a');
  // "C:" and 258 letters make exactly 260 characters, the longest name accepted; the call below
  // passes 261.
  EXPECT_TRUE(kelResolveTableNameIn(session, 0, ("C:" + std::string(258, 'b')).c_str(), &full));
  EXPECT_EQ(260u, full.size());
  bool failed = false;
  try {
    kelResolveTableNameIn(session, 0, (name + "a").c_str(), &full);
  } catch (const kelexec::kelScriptFailure&) {
    failed = true;
  } catch (const kelScriptError&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ((std::vector<DWORD>{kBadTableName, kStringTooLong}), Codes());
  EXPECT_TRUE(kelResolveTableNameIn(session, 0, "\\TEMP\\X.DB", &full));
  EXPECT_EQ("\\TEMP\\X.DB", full);
}

// The answer is 1 for equal, 0 for unequal or not comparable, and -1 when one side is blank. Only
// the error code tells the two meanings of 0 apart. The last argument makes the comparison ignore
// case.
TEST_F(DbReports, ValuesCompareForLocate) {
  Val a(kelClassString), b(kelClassString), d(kelClassDate), t(kelClassTime), m(kelClassMemo);
  SetText(a, "abc");
  SetText(b, "ABC");
  int error = 0;
  EXPECT_EQ(0, kelValuesEqual(&error, a, b, false));
  EXPECT_EQ(1, kelValuesEqual(&error, a, b, true));
  Val empty(kelClassString);
  EXPECT_EQ(-1, kelValuesEqual(&error, a, empty, false));
  EXPECT_EQ(0, kelValuesEqual(&error, d, t, false));
  EXPECT_EQ(kDifferentTypes, error);
  Val m2(kelClassMemo);
  // Two memos are refused although their classes match, so the error differs from that of date
  // against time.
  EXPECT_EQ(0, kelValuesEqual(&error, m, m2, false));
  EXPECT_EQ(kCannotCompare, error);
}

}  // namespace common_test
}  // namespace keldbtest
