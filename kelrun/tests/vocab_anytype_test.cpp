// Lookups over the built-in class tables filled so far: AnyType (the rows every value class
// reaches), the numeric classes and the date and time classes.
#include <gtest/gtest.h>

#include <initializer_list>

#include "kelrun/Grammar/kellibry.h"

namespace vocab_anytype_test {

constexpr uint8_t AnyType = 1, Point = 2, String = 8, Number = 14, LongInt = 16, SmallInt = 17, Logical = 18,
                  UIObject = 20, Record = 23, DDE = 25, TCursor = 31, CWORD = 39, CLONG = 40, Var = 0x80;

struct Answer {
  int code;
  int result;
  int dispatch;
  int flags;
};

Answer lookup(const char* name, std::initializer_list<uint8_t> args, int mode = 0, uint8_t resultClass = 0) {
  kelSearchMethod r{};
  r.searchName = name;
  r.searchResultClass = resultClass;
  r.cSearchArgs = uint8_t(args.size());
  int i = 0;
  for (uint8_t a : args) r.searchArgClasses[i++] = a;
  kelSearchMethodReturn out{};
  int code = kelLookupMethod(&r, &out, mode);
  return {code, out.resultClass, out.dispatchId, out.methodFlags};
}

TEST(VocabAnyType, MethodRows) {
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> args;
    Answer want;
  } cases[] = {
      // Virtual rows answer the byte offset of their slot.
      {"kel$getProperty", {AnyType, CLONG, UIObject}, {0, 0, 4 * 339, 1}},
      // The earlier (AnyType, CLONG, AnyType) row takes a Point value: first match wins.
      {"kel$putProperty", {AnyType, CLONG, Point}, {0, 0, 4 * 334, 1}},
      {"KEL$DUP", {AnyType, Logical}, {0, 0, 4 * 29, 1}},
      // Procedures answer class id x 256 + procedure number.
      {"ToHex", {SmallInt}, {0, String, 256 + 5, 0}},
      {"toHex", {LongInt}, {0, String, 256 + 6, 0}},
      {"ToHex", {Number}, {0, String, 256 + 7, 0}},
      {"blank", {}, {0, AnyType, 256 + 23, 0}},
      {"blank", {AnyType | Var}, {0, 0, 256 + 21, 0}},
      {"kel$ForCompare", {Number, Number, Number}, {0, CWORD, 256 + 56, 0}},
      {"DataType", {SmallInt}, {0, String, 256 + 20, 0}},
      // A UIObject receiver prefers the later row of its own class.
      {"isAssigned", {UIObject}, {0, Logical, 256 + 15, 0}},
      {"View", {UIObject}, {0, 0, 256 + 1, 0}},
      // Classes from 21 on are not taken by an AnyType position; a class of its own may take them.
      {"View", {TCursor}, {35053, 255, -1, 0}},
      {"View", {Record}, {0, 0, Record * 256 + 1, 0}},  // Record's own row
      {"unAssign", {AnyType}, {35052, 0, 0, 0}},
      {"NoSuchMethod", {AnyType}, {35054, 255, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = lookup(c.name, c.args);
    EXPECT_EQ(a.code, c.want.code);
    if (c.want.code == 35052) continue;  // the result record keeps what it held
    EXPECT_EQ(a.result, c.want.result);
    EXPECT_EQ(a.dispatch, c.want.dispatch);
    EXPECT_EQ(a.flags, c.want.flags);
  }
  // The conversion members are found by the class they produce.
  Answer a = lookup("kel$convertFrom", {SmallInt}, 1, CLONG);
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.dispatch, 256 + 25);
  EXPECT_EQ(lookup("kel$convertFrom", {SmallInt}, 1, Number).code, 35053);
}

TEST(VocabAnyType, OperatorRows) {
  struct Case {
    int kind;
    uint8_t right;
    int result;
    int slot;
  } cases[] = {{5, DDE, DDE, 29},           {17, DDE, Logical, 274}, {6, DDE, AnyType, 72},
               {21, SmallInt, AnyType, 58}, {22, 0, AnyType, 61},    {11, UIObject, Logical, 196},
               {19, AnyType, AnyType, 317}, {11, DDE, 255, -1},      {16, Record, 255, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    kelSearchOperator r{c.kind, AnyType, c.right};
    kelSearchOperatorReturn out{};
    int code = kelLookupOperator(&r, &out);
    EXPECT_EQ(code, c.slot < 0 ? -1 : 0);
    EXPECT_EQ(out.resultClass, c.result);
    EXPECT_EQ(+out.dispatchId, c.slot < 0 ? -1 : 4 * c.slot);
  }
}

TEST(VocabAnyType, ParmPassAndDocs) {
  kelSearchMethod r{};
  r.searchName = "kel$dup";
  r.cSearchArgs = 2;
  r.searchArgClasses[0] = AnyType;
  r.searchArgClasses[1] = Number;
  kelSearchMethodReturn out{};
  EXPECT_EQ(kelLookupParmPass(&r, &out), 0);
  EXPECT_EQ(+out.dispatchId, 4 * 29);
  // No AnyType widening in the copy lookup: a Number copies into no SmallInt, a SmallInt into a
  // Number through its own direct copy.
  r.searchArgClasses[0] = Number;
  r.searchArgClasses[1] = SmallInt;
  EXPECT_EQ(kelLookupParmPass(&r, &out), -1);
  r.searchArgClasses[0] = SmallInt;
  r.searchArgClasses[1] = Number;
  EXPECT_EQ(kelLookupParmPass(&r, &out), 0);
  EXPECT_EQ(+out.dispatchId, 4 * 41);

  ASSERT_EQ(kelGetDocsCount(0, 6), 15);
  const kelDocumentEntry* docs = kelGetDocs(0, 6);
  EXPECT_STREQ(docs[0].docName, "view");
  EXPECT_STREQ(docs[0].docSignature, "(const title String)");
  EXPECT_STREQ(docs[0].docReturn, " ");
  EXPECT_EQ(docs[13].docLevel, 0);
  EXPECT_STREQ(docs[13].docSignature, "(const dn DynArray[] AnyType)");
}

// The numeric classes' rows, reached by name and argument classes.
TEST(VocabNumeric, MethodAndOperatorRows) {
  constexpr uint8_t Currency = 12, Date = 11;
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> args;
    int result;
    int dispatch;
  } cases[] = {
      {"HasMenuChoiceAttribute", {LongInt, LongInt}, Logical, LongInt * 256 + 14},
      {"bitIsSet", {LongInt, LongInt}, Logical, LongInt * 256 + 11},
      {"bitAND", {SmallInt, SmallInt}, SmallInt, LongInt * 256 + 1},
      {"bitAND", {SmallInt, LongInt}, AnyType, LongInt * 256 + 3},
      {"Abs", {Currency}, Currency, Number * 256 + 6},
      {"Abs", {Date}, AnyType, Number * 256 + 7},
      {"Int", {AnyType}, SmallInt, SmallInt * 256 + 0},
      {"SmallInt", {Number}, SmallInt, SmallInt * 256 + 1},
      {"Mod", {SmallInt, LongInt}, Number, Number * 256 + 81},
      {"Cos", {SmallInt}, Number, Number * 256 + 8},
      {"cos", {Number}, Number, Number * 256 + 10},
      {"COS", {String}, Number, Number * 256 + 11},
      {"kel$SetTrue", {Logical}, 0, Logical * 256 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = lookup(c.name, c.args);
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.result, c.result);
    EXPECT_EQ(a.dispatch, c.dispatch);
  }
  // Assigning a SmallInt to a Number uses slot 41; a Number has no row for a SmallInt receiver.
  kelSearchOperator r{5, SmallInt, Number};
  kelSearchOperatorReturn out{};
  EXPECT_EQ(kelLookupOperator(&r, &out), 0);
  EXPECT_EQ(+out.dispatchId, 4 * 41);
  r = {5, Number, SmallInt};
  EXPECT_EQ(kelLookupOperator(&r, &out), -1);
  r = {6, SmallInt, LongInt};
  EXPECT_EQ(kelLookupOperator(&r, &out), 0);
  EXPECT_EQ(out.resultClass, LongInt);
  EXPECT_EQ(+out.dispatchId, 4 * 77);
  r = {6, Currency, Date};
  EXPECT_EQ(kelLookupOperator(&r, &out), -1);
}

// Container rows: overloads by argument classes and count, var receivers.
TEST(VocabContainers, ArrayRows) {
  constexpr uint8_t Array = 21, DynArray = 22, Iterator = 66;
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> args;
    int code;
    int dispatch;
  } cases[] = {
      {"exchange", {Array | Var, LongInt, LongInt}, 0, Array * 256 + 8},
      {"exchange", {Array | Var, SmallInt, LongInt}, 0, Array * 256 + 9},
      {"Remove", {Array | Var, LongInt}, 0, Array * 256 + 15},
      {"Remove", {Array | Var, LongInt, LongInt}, 0, Array * 256 + 16},
      {"setSize", {Array, LongInt}, 35052, 0},
      {"kel$SetIterator", {Iterator, DynArray}, 0, Iterator * 256 + 0},
      {"kel$NextIterator", {Iterator, String | Var}, 0, Iterator * 256 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = lookup(c.name, c.args);
    EXPECT_EQ(a.code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(a.dispatch, c.dispatch);
    }
  }
}

// Text, large-object and OLE rows: variadic procedures, var receivers, shared entry points.
TEST(VocabTextAndOle, VariadicAndVarRows) {
  constexpr uint8_t Binary = 3, OleAuto = 5, Graphic = 6, Memo = 7, Array = 21, DynArray = 22;
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> args;
    int code;
    int dispatch;
    int flags;
  } cases[] = {
      {"Memo", {String}, 0, Memo * 256 + 4, 0},
      {"Memo", {String, Number, String}, 0, Memo * 256 + 6, kelMethodVarArgs},
      {"String", {Number}, 0, String * 256 + 9, 0},
      {"String", {Number, Number}, 0, String * 256 + 10, kelMethodVarArgs},
      {"readFromFile", {Memo | Var, String}, 0, Memo * 256 + 0, 0},
      {"readFromFile", {Memo, String}, 35052, 0, 0},
      {"ClipboardEnum", {Binary, Array | Var}, 0, Binary * 256 + 7, 0},
      {"enumClipboardFormats", {Binary, Array | Var}, 0, Binary * 256 + 6, 0},
      {"writeToFile", {Graphic, String, SmallInt, DynArray | Var}, 0, Graphic * 256 + 3, 0},
      {"writeToFile", {Graphic, String, SmallInt, DynArray}, 35052, 0, 0},
      {"invoke", {OleAuto, String, Number, Number}, 0, OleAuto * 256 + 17, kelMethodVarArgs},
      {"first", {OleAuto, AnyType}, 0, 4 * 362, kelMethodVirtual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = lookup(c.name, c.args);
    EXPECT_EQ(a.code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(a.dispatch, c.dispatch);
      EXPECT_EQ(a.flags, c.flags);
    }
  }
}

// Date procedures by argument count; DateTime rows reached through the AnyType widening.
TEST(VocabDates, ProceduresByArgumentCount) {
  constexpr uint8_t Date = 11, Time = 10, DateTime = 9;
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> args;
    int result;
    int dispatch;
  } cases[] = {
      {"Date", {}, Date, Date * 256 + 9},
      {"Today", {}, Date, Date * 256 + 10},
      {"Date", {String}, Date, Date * 256 + 11},
      {"Date", {SmallInt, SmallInt}, Date, Date * 256 + 12},
      {"DateVal", {String}, Date, Date * 256 + 13},
      {"Date", {SmallInt, SmallInt, SmallInt}, Date, Date * 256 + 14},
      {"hour", {Time}, SmallInt, DateTime * 256 + 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = lookup(c.name, c.args);
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.result, c.result);
    EXPECT_EQ(a.dispatch, c.dispatch);
  }
  EXPECT_EQ(lookup("Date", {SmallInt, SmallInt, SmallInt, SmallInt}).code, 35053);
}

}  // namespace vocab_anytype_test
