// The lookup rules over a small vocabulary: chain order, the UIObject receiver rule, var
// parameters, the two "not found" answers, variable argument lists, result-class mode, the
// copy lookup and operators.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "kelrun/Grammar/kellibry.h"

namespace vocab_lookup_test {

// Class ids are plain bytes that fit an argument slot. Var is bit 7 or'd onto an id, so String |
// Var is 0x88 and the id stays readable in the low seven bits.
constexpr uint8_t AnyType = 1, String = 8, Date = 11, Number = 14, LongInt = 16, SmallInt = 17, Logical = 18,
                  UIObject = 20, Record = 23, TCursor = 31, CLONG = 40, CDOUBLE = 41, Var = 0x80;

// Builds a row without its owner class, name hash or chain link. Those stay zero until
// kelLinkMethodChains fills them in. The argument list must fit argClasses, because the loop
// copies it without checking.
kelMethodEntry method(const char* name, int number, int8_t flags, uint8_t result, std::initializer_list<uint8_t> args) {
  kelMethodEntry e{};
  e.methodName = name;
  e.methodNumber = number;
  e.methodFlags = flags;
  e.resultClass = result;
  e.cArgs = int8_t(args.size());
  int i = 0;
  for (uint8_t a : args) e.argClasses[i++] = a;
  return e;
}

// gtest builds a new fixture for each test, so every test links fresh rows. The vocabulary holds
// pointers into these members, which therefore have to live together in one object.
struct VocabLookup : ::testing::Test {
  // Row order is part of the test: the two kel$convertFrom rows take the same argument and differ
  // in result class, so the order decides which is met first. A virtual row's number indexes the
  // class's method vector, so kel$dup with number 2 means anyVector[2], which is 4 * 43. The other
  // rows are numbered 0 to 8 on their own.
  kelMethodEntry anyMethods[10] = {
      method("kel$dup", 2, kelMethodVirtual, 0, {AnyType, Logical}),
      method("View", 0, 0, 0, {AnyType}),
      method("kel$convertFrom", 1, 0, CLONG, {AnyType}),
      method("kel$convertFrom", 2, 0, CDOUBLE, {AnyType}),
      method("Fmt", 3, kelMethodVarArgs, String, {String, AnyType}),
      method("Swap", 4, 0, 0, {String | Var, String}),
      method("Pair", 5, 0, 0, {SmallInt, LongInt}),
      method("Now", 6, 0, Date, {}),
      method("Show", 7, 0, 0, {AnyType}),
      method("Grow", 8, 0, 0, {Number | Var}),
  };
  kelMethodEntry uiMethods[1] = {method("kel$dup", 0, kelMethodVirtual, 0, {UIObject, Logical})};
  kelMethodEntry recordMethods[3] = {
      method("View", 0, 0, 0, {Record}),
      method("Now", 1, 0, Date, {}),
      method("Show", 2, 0, 0, {AnyType}),
  };
  // An operator's position here is also its position in anyVector: kind 17 dispatches through 4 *
  // 274 and kind 6 through 4 * 72. The two operators take slots 0 and 1, which is why the virtual
  // method starts at 2.
  kelOperatorEntry anyOperators[2] = {{17, AnyType, AnyType, Logical}, {6, AnyType, SmallInt, AnyType}};
  int32_t anyVector[3] = {4 * 274, 4 * 72, 4 * 43};
  int32_t uiVector[1] = {4 * 400};
  kelExternalClassDefinition classes[3] = {};
  // Indexed by class id, not by position in classes. Ids that SetUp does not fill stay null, and
  // the operator test uses such an id as a class without a record.
  kelExternalClassDefinition* info[kelClassIdSlots] = {};
  kelMethodEntry* methodBuckets[kelHashBuckets] = {};
  kelConstantEntry* constantBuckets[kelHashBuckets] = {};
  kelLibraryDescriptor library{};
  kelVocabulary v{};

  void SetUp() override {
    // The counts have to agree with the arrays beside them: 10 methods are 9 procedures plus 1
    // virtual, and the 3 vector slots are 2 operators plus that virtual.
    classes[0] = {"AnyType",    AnyType, 62,         0, 0,       3, 0,         nullptr, 2,
                  anyOperators, 10,      anyMethods, 9, nullptr, 3, anyVector, 0,       nullptr};
    classes[1] = {"UIObject", UIObject, 98,        0, 0x10,    3, 0,        nullptr, 0,
                  nullptr,    1,        uiMethods, 0, nullptr, 1, uiVector, 0,       nullptr};
    classes[2] = {"Record", Record,        30, 0,       0x2, 1,       0, nullptr, 0, nullptr,
                  3,        recordMethods, 3,  nullptr, 0,   nullptr, 0, nullptr};
    for (auto& c : classes) info[c.classId] = &c;
    // Linking has to follow the filling of classes, since it walks their method tables. The order
    // of the array becomes the chain order that the lookups depend on.
    kelLinkMethodChains(classes, 3, methodBuckets);
    library.cLibraries = 1;
    library.libraries[0] = {3, classes, 0, nullptr};
    v = {&library, info, methodBuckets, constantBuckets};
  }

  // The zeroed request leaves unused argument slots at 0. With the default mode 0 the result class
  // is passed along but does not affect the choice, as ResultClassMode shows.
  int lookup(const char* name, std::initializer_list<uint8_t> args, kelSearchMethodReturn* out, int mode = 0,
             uint8_t resultClass = 0) {
    kelSearchMethod r{};
    r.searchName = name;
    r.searchResultClass = resultClass;
    r.cSearchArgs = uint8_t(args.size());
    int i = 0;
    for (uint8_t a : args) r.searchArgClasses[i++] = a;
    return kelVocabLookupMethod(v, &r, out, mode);
  }
};

TEST_F(VocabLookup, LinkingFollowsClassOrder) {
  // The upper-case spelling must land in the bucket of the row stored as kel$dup, so the hash has
  // to fold case.
  const kelMethodEntry* e = methodBuckets[kelNameHash("KEL$DUP") % kelHashBuckets];
  ASSERT_EQ(e, &anyMethods[0]);
  EXPECT_EQ(e->nextMethod, &uiMethods[0]);
  EXPECT_EQ(uiMethods[0].methodClass, &classes[1]);
  EXPECT_EQ(uiMethods[0].nameHash, kelNameHash("kel$dup"));
}

TEST_F(VocabLookup, ChosenEntries) {
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> args;
    uint8_t result;
    // A procedure's dispatch id is class id * 256 + method number, so AnyType's Now gives 1 * 256
    // + 6 = 262. A virtual method's id is the byte offset held in its class's vector, so
    // UIObject's kel$dup gives 4 * 400 = 1600.
    int32_t dispatch;
    int32_t flags;
  } cases[] = {
      // First match in chain order: AnyType's procedure before Record's.
      {"now", {}, Date, AnyType * 256 + 6, 0},
      // Exact receiver: AnyType's own virtual row.
      {"KEL$DUP", {AnyType, Logical}, 0, 4 * 43, kelMethodVirtual},
      // A String receiver widens to AnyType (not position-0 UIObject), so the walk stops there.
      {"kel$dup", {String, Logical}, 0, 4 * 43, kelMethodVirtual},
      // A UIObject receiver passes over AnyType's row for UIObject's own.
      {"Kel$Dup", {UIObject, Logical}, 0, 4 * 400, kelMethodVirtual},
      // With no later match the widened AnyType row stays.
      {"View", {UIObject}, 0, AnyType * 256 + 0, 0},
      {"View", {Record}, 0, Record * 256 + 0, 0},
      // Only widened matches: the last of them is taken.
      {"Show", {UIObject}, 0, Record * 256 + 2, 0},
      {"Show", {String}, 0, AnyType * 256 + 7, 0},
      // Variable argument list: more arguments than listed match on the listed positions.
      {"Fmt", {String, SmallInt}, String, AnyType * 256 + 3, kelMethodVarArgs},
      {"Fmt", {String, SmallInt, Record, TCursor}, String, AnyType * 256 + 3, kelMethodVarArgs},
      // A var parameter given a variable.
      {"Swap", {String | Var, String}, 0, AnyType * 256 + 4, 0},
      {"Swap", {String | Var, String | Var}, 0, AnyType * 256 + 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kelSearchMethodReturn out{};
    ASSERT_EQ(lookup(c.name, c.args, &out), 0);
    EXPECT_EQ(out.resultClass, c.result);
    // Unary plus makes a temporary copy, because the macro takes its arguments by reference and a
    // reference cannot bind to a packed field.
    EXPECT_EQ(+out.dispatchId, c.dispatch);
    EXPECT_EQ(+out.methodFlags, c.flags);
  }
}

// Two refusals are told apart: the name was met but no row fits the arguments, or no row carries
// the name at all.
TEST_F(VocabLookup, RefusedCalls) {
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> args;
    int answer;
  } cases[] = {
      {"View", {TCursor}, kelErrParameterMismatch},               // AnyType takes ids up to 20 only
      {"View", {Record | Var, Record}, kelErrParameterMismatch},  // only other arities
      {"Pair", {LongInt, SmallInt}, kelErrParameterMismatch},     // no promotion between classes
      {"Pair", {SmallInt}, kelErrParameterMismatch},
      {"Fmt", {String}, kelErrParameterMismatch},  // fewer than listed never match
      {"NoSuchMethod", {String}, kelErrUnknownMethod},
      {"", {}, kelErrUnknownMethod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from 7s proves that a refused lookup writes the "nothing found" values itself
    // instead of leaving what the caller had.
    kelSearchMethodReturn out{7, 7, 7};
    EXPECT_EQ(lookup(c.name, c.args, &out), c.answer);
    EXPECT_EQ(out.resultClass, 255);
    EXPECT_EQ(+out.dispatchId, -1);
    EXPECT_EQ(+out.methodFlags, 0);
  }
}

TEST_F(VocabLookup, VarParameterNotMetLeavesResult) {
  // Swap wants a variable in its first position. The second list has its variable in the other
  // position, which must not make up for it.
  for (auto args : {std::initializer_list<uint8_t>{String, String}, {String, String | Var}}) {
    kelSearchMethodReturn out;
    std::memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(lookup("swap", args, &out), kelErrNotByReference);
    // Comparing raw bytes covers the whole struct, padding included. Unlike the other refusals,
    // this one must leave the result untouched.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&out);
    for (size_t i = 0; i < sizeof out; ++i) EXPECT_EQ(bytes[i], 0x5A);
  }
  kelSearchMethodReturn out;
  std::memset(&out, 0x5A, sizeof out);
  EXPECT_EQ(lookup("Grow", {Number}, &out), kelErrNotByReference);
  EXPECT_EQ(out.resultClass, 0x5A);
}

TEST_F(VocabLookup, ResultClassMode) {
  kelSearchMethodReturn out{};
  // Mode 1 also compares the result class, so row 1, which gives CLONG, is passed over and row 2
  // is taken.
  ASSERT_EQ(lookup("KEL$CONVERTFROM", {SmallInt}, &out, 1, CDOUBLE), 0);
  EXPECT_EQ(+out.dispatchId, AnyType * 256 + 2);
  EXPECT_EQ(out.resultClass, CDOUBLE);
  ASSERT_EQ(lookup("KEL$CONVERTFROM", {SmallInt}, &out, 0, CDOUBLE), 0);  // normal mode: the first row
  EXPECT_EQ(+out.dispatchId, AnyType * 256 + 1);
  // Skipped rows still count as the name being met.
  EXPECT_EQ(lookup("KEL$CONVERTFROM", {SmallInt}, &out, 1, 69), kelErrParameterMismatch);
}

// Unlike the normal lookup, this one does not widen a receiver to AnyType, and every miss answers
// -1 instead of naming a reason.
TEST_F(VocabLookup, ParmPassDemandsExactClasses) {
  kelSearchMethod r{};
  r.searchName = "KEL$DUP";
  r.cSearchArgs = 2;
  kelSearchMethodReturn out{};
  r.searchArgClasses[0] = UIObject;
  r.searchArgClasses[1] = Logical;
  ASSERT_EQ(kelVocabLookupParmPass(v, &r, &out), 0);
  EXPECT_EQ(+out.dispatchId, 4 * 400);
  r.searchArgClasses[0] = AnyType | Var;  // bit 7 is ignored
  ASSERT_EQ(kelVocabLookupParmPass(v, &r, &out), 0);
  EXPECT_EQ(+out.dispatchId, 4 * 43);
  r.searchArgClasses[0] = SmallInt;  // no AnyType widening
  EXPECT_EQ(kelVocabLookupParmPass(v, &r, &out), -1);
  EXPECT_EQ(out.resultClass, 255);
  EXPECT_EQ(+out.dispatchId, -1);
  // With the receiver back to one that matched above, the count of 3 against the 2 listed
  // arguments is the sole reason for the refusal.
  r.searchArgClasses[0] = UIObject;
  r.cSearchArgs = 3;
  EXPECT_EQ(kelVocabLookupParmPass(v, &r, &out), -1);
}

TEST_F(VocabLookup, Operators) {
  kelSearchOperatorReturn out{};
  kelSearchOperator r{17, AnyType, AnyType};
  ASSERT_EQ(kelVocabLookupOperator(v, &r, &out), 0);
  EXPECT_EQ(out.resultClass, Logical);
  // The operator's dispatch id is the vector entry at the operator's own position, here position
  // 0.
  EXPECT_EQ(+out.dispatchId, 4 * 274);
  EXPECT_EQ(+out.reserved1, 0);
  r = {6, AnyType, SmallInt};
  ASSERT_EQ(kelVocabLookupOperator(v, &r, &out), 0);
  EXPECT_EQ(+out.dispatchId, 4 * 72);
  r = {6, AnyType, LongInt};  // no widening for operators
  EXPECT_EQ(kelVocabLookupOperator(v, &r, &out), -1);
  EXPECT_EQ(out.resultClass, 255);
  EXPECT_EQ(+out.dispatchId, -1);

  // A left class without a record warns once per call and changes nothing.
  for (uint8_t left : {uint8_t(13), uint8_t(AnyType | Var), uint8_t(200)}) {
    kelSearchOperatorReturn kept;
    std::memset(&kept, 0x33, sizeof kept);
    // The warning counter runs on across calls, so the test compares it with its value just before
    // the call and not with a fixed number.
    const int before = kelInvalidKeyClassWarnings();
    r = {17, left, AnyType};
    EXPECT_EQ(kelVocabLookupOperator(v, &r, &kept), -1);
    EXPECT_EQ(kelInvalidKeyClassWarnings(), before + 1);
    EXPECT_EQ(kept.resultClass, 0x33);
  }
}

TEST_F(VocabLookup, ClassIdByName) {
  EXPECT_EQ(kelVocabFindClassIdOf(v, "uiobject"), UIObject);
  // The built-in vocabulary has a TCursor but this fixture has none, so -1 shows that the search
  // stays within the vocabulary it is given.
  EXPECT_EQ(kelVocabFindClassIdOf(v, "TCursor"), -1);
}

}  // namespace vocab_lookup_test
