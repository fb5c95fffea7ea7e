// Compile requests, the scanner, the parser's messages and the literals.
#include "kc_support.h"

namespace kctest {
namespace compiler_test {

using namespace kelcomp;

// ---------------------------------------------------------------------------------------------
// Requests and message lists.
TEST_F(CompilerTest, MessageListAnswersInOrderAndPrefersErrorsForTheLast) {
  // With nothing in the list, both readers answer kErrGeneral instead of 0.
  DSTerrors empty;
  const char* text = nullptr;
  int line = 0, column = 0, warning = 0;
  EXPECT_EQ(empty.GetLastError(&text, &line, &column, &warning), kErrGeneral);
  EXPECT_EQ(empty.GetNextError(&text, &line, &column, &warning), kErrGeneral);

  DSTerrors warnings;
  warnings.Append(1, 2, true, "first warning");
  warnings.Append(3, 4, true, "second warning");
  // Without any error in the list, the last warning stands in for the last error.
  ASSERT_EQ(warnings.GetLastError(&text, &line, &column, &warning), 0);
  EXPECT_STREQ(text, "second warning");
  EXPECT_EQ(warning, 1);

  DSTerrors mixed;
  mixed.Append(1, 0, true, "w1");
  mixed.Append(2, 5, false, std::string(120, 'x').c_str());
  mixed.Append(3, 0, true, "w2");
  ASSERT_EQ(mixed.GetLastError(&text, &line, &column, &warning), 0);
  EXPECT_EQ(std::strlen(text), 79u);  // cut to 79 characters
  EXPECT_EQ(line, 2);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(mixed.ctErrors(), 1u);
  EXPECT_EQ(mixed.ctWarnings(), 2u);
  EXPECT_EQ(mixed.ctEntries(), 3u);
  // GetNextError still starts at the first entry, which shows that GetLastError does not move the
  // reading position.
  ASSERT_EQ(mixed.GetNextError(&text, &line, &column, &warning), 0);
  EXPECT_STREQ(text, "w1");
}

TEST_F(CompilerTest, RequestKindsOutsideTheTableAndMissingSelf) {
  Job run;
  // The source could not compile, so an empty message list with answer 0 shows that these kinds
  // never parse it.
  for (int k : {5, 6, 9, 12}) {
    EXPECT_TRUE(run.request(k, "this is not Kelscript at all ((").empty()) << k;
    EXPECT_EQ(run.lastAnswer, 0) << k;
  }
  // A request without self: the message, and compilation goes on.
  kelContext c;
  c.kind = kelRequestProcBody;
  c.source = "proc p() endProc";
  DSTerrors list;
  c.messages = &list;
  EXPECT_EQ(run.parser.compile(c), 0);
  const char* text;
  // Starting from -1 proves that the zeros checked below were written by the call.
  int line = -1, column = -1, warning;
  ASSERT_EQ(list.GetNextError(&text, &line, &column, &warning), 0);
  EXPECT_STREQ(text, "Intern Error: hSelf not set in Compile");
  EXPECT_EQ(line, 0);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(list.ctErrors(), 1u);
  EXPECT_EQ(run.parser.runError(), 0);
}

TEST_F(CompilerTest, ObjectNamedTwiceAnswers35055WithTheTextOnTheErrorStack) {
  Job run;
  kelContext a, b;
  a.kind = b.kind = kelRequestObject;
  a.document = b.document = &run.doc;
  // Both requests name one path on one parser. The second finds FIELD1 already in the member scope
  // of #FORM1, which declareObject reports as mObjectName. #FORM1 itself must already be an
  // object, or the first request would fail with mObjectExpected.
  a.objectPath = b.objectPath = {"#FORM1", "field1"};
  EXPECT_EQ(run.parser.compile(a), 0);
  EXPECT_NE(a.self, nullptr);
  EXPECT_EQ(run.parser.compile(b), kErrObjectName);
  EXPECT_EQ(newestCode(), DWORD(kErrObjectName));
  EXPECT_NE(newestText().find("field1"), std::string::npos);
  // The failed request's code stays with the parser after compile has returned.
  EXPECT_EQ(run.parser.runError(), kErrObjectName);

  // Declarations that fail for another reason answer their own message as a failed request.
  struct Case {
    std::vector<std::string> path;
    int message;
  } cases[] = {
      {{"#FORM1", "nosuch", "box"}, mObjectExpected},
      {{"#FORM1", ""}, mObjectExpected},
      {{"#FORM1", std::string(65, 'f')}, mIdentTooLong},
  };
  // Each path takes a different exit of declareObject: an ancestor that is not found, an empty
  // last name, and a name of 65 characters, one over the limit. A new Job per case is needed
  // because a failure stays in runError and would carry over to the next check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Job job;
    kelContext k;
    k.kind = kelRequestObject;
    k.document = &job.doc;
    k.objectPath = c.path;
    EXPECT_EQ(job.parser.compile(k), kErrGeneral);
    EXPECT_EQ(k.self, nullptr);
    EXPECT_EQ(newestCode(), DWORD(kErrGeneral));
    EXPECT_EQ(newestText(), msg(c.message));
    EXPECT_EQ(job.parser.runError(), kErrGeneral);
  }
}

TEST_F(CompilerTest, FinishAfterAFailedRequestWritesNothing) {
  Job run;
  EXPECT_FALSE(run.procs("proc p() x = endProc").empty());
  // Finish answers 0 even though a request failed, so a caller learns whether there is a module
  // from output() being null or not.
  EXPECT_EQ(run.finish(), 0);
  EXPECT_FALSE((run.parser.output() != nullptr));

  Job good;
  EXPECT_EQ(Job::firstError(good.procs("proc p() endProc")), "");
  EXPECT_EQ(good.finish(), 0);
  EXPECT_TRUE((good.parser.output() != nullptr));
  // The stub takes 3 bytes of no-operation, 1 opcode byte and 4 bytes of displacement, 8 in all.
  // The size is asserted first because the lines below index into the code.
  ASSERT_GE((*good.parser.output()).code.size(), 8u);
  // The module stub: three no-operation bytes and a 32-bit relative jump.
  EXPECT_EQ((*good.parser.output()).code[0], 0x90);
  EXPECT_EQ((*good.parser.output()).code[2], 0x90);
  EXPECT_EQ((*good.parser.output()).code[3], 0xE9);
}

// ---------------------------------------------------------------------------------------------
// The scanner.
struct ScanCase {
  const char* source;
  int message;  // 0: compiles
};

TEST_F(CompilerTest, ScannerAcceptsTheLexicalFormsAndRefusesTheBadOnes) {
  const ScanCase cases[] = {
      {"proc p() endProc", 0},
      {"PROC P() ENDPROC", 0},
      {"Proc p() EndProc", 0},
      {"proc p() var x LongInt endVar x = 0x1F endproc", 0},
      {"proc p() var x Number endVar x = .5 endproc", 0},
      {"proc p() var x Number endVar x = 1.5e3 x = 2. x = 3e+2 endproc", 0},
      {"proc p() var x Number endVar x = 1e endproc", -1},
      {"proc p() {} x = 1 } endproc", 0},  // "{}" does not end the comment
      {"proc p() ; a comment to the end of the line\r\n endproc", 0},
      {"proc p() var s String endVar s = \"one\r\ntwo\" endproc", 0},  // strings span lines
      {"proc p() var s String endVar s = \"\\65\\n\\\"\\\\\" endproc", 0},
      {"proc p() var s String endVar s = \"\\256\" endproc", mInvalidString},
      {"proc p() var s String endVar s = \"\\q\" endproc", -1},
      {"proc p() var s String endVar s = \"never closed endproc", -1},
      {"proc p() x = 1 & 2 endproc", -1},
  };
  for (const ScanCase& c : cases) {
    Job run;
    const std::string err = Job::firstError(run.procs(c.source));
    // The message field is read three ways: 0 wants no message, a positive number wants exactly
    // that message, and -1 accepts any message as long as there is one.
    if (c.message == 0)
      EXPECT_EQ(err, "") << c.source;
    else if (c.message > 0)
      EXPECT_EQ(err, msg(c.message)) << c.source;
    else
      EXPECT_NE(err, "") << c.source;
  }
  // The texts the escapes and line breaks make.
  Job run;
  // Escape numbers are decimal, so \65\66 becomes "AB"; read as hexadecimal or octal they would
  // give other characters. The CR LF inside the second literal must survive unchanged, and the
  // names come out in order of first use.
  ASSERT_EQ(Job::firstError(run.procs("proc p() var s String endVar s = \"\\65\\66\" s = \"one\r\ntwo\" endproc")), "");
  ASSERT_EQ(run.finish(), 0);
  EXPECT_EQ(run.parser.output()->names, (std::vector<std::string>{"AB", "one\r\ntwo"}));
}

TEST_F(CompilerTest, IdentifiersOfSixtyFiveCharactersAreRefusedAtTheIdentifier) {
  // The longest accepted name and the shortest refused one, either side of the 64-character limit
  // that Compiler::declare checks.
  const std::string ok(64, 'a'), bad(65, 'b');
  Job run;
  EXPECT_EQ(Job::firstError(run.procs("proc p() var " + ok + " SmallInt endVar endproc")), "");
  Job run2;
  const auto m = run2.procs("proc p()\r\n  var " + bad + " SmallInt endVar endproc");
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[0].text, msg(mIdentTooLong));
  // Lines count from 1 and columns from 0. On the second line two blanks, "var" and one blank fill
  // columns 0 to 5, so the identifier starts at 6.
  EXPECT_EQ(m[0].line, 2);
  EXPECT_EQ(m[0].column, 6);
}

// Lines end with CR LF, CR alone or LF alone: messages land on the same line either way.
TEST_F(CompilerTest, MessagesLandOnTheirLineWhateverTheLineEnds) {
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    const std::string e = eol;
    Job run;
    const auto m = run.procs("proc p()" + e + "var x SmallInt endVar" + e + "x = 1" + e + "while x < 2" + e + "endIf" +
                             e + "endproc");
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0].text, msg(mEndWhile));
    EXPECT_EQ(m[0].line, 5) << int(eol[0]) << int(eol[1]);
    EXPECT_EQ(m[0].column, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// The parser's messages.
TEST_F(CompilerTest, WrongClosingKeywordsGiveTheMessageOfTheOpenBlock) {
  // One fault per source, each with the message that must come first. Where a block is closed by
  // the wrong keyword, the expected message names the block that is open and not the keyword that
  // was found.
  const ScanCase cases[] = {
      {"proc p() var x SmallInt endVar x = 1 if x = 1 then x = 2 endWhile endproc", mEndIf},
      {"proc p() var x SmallInt endVar x = 1 while x < 2 x = x + 1 endIf endproc", mEndWhile},
      {"proc p() var x SmallInt endVar for x from 1 to 2 endWhile endproc", mEndFor},
      {"proc p() var x SmallInt endVar x = 1 switch case x = 1 : x = 2 endIf endproc", mEndSwitch},
      {"proc p() var x SmallInt endVar x = 1 if x = 1 x = 2 endIf endproc", mThen},
      {"proc p() var x SmallInt endVar x = 1 endMethod", mEndProc},
      {"proc p() var x SmallInt endVar x = 1 switch case x = 1 x = 2 endSwitch endproc", mColon},
      {"proc p() var x SmallInt endVar x = 1 switch x = 1 endSwitch endproc", mCase},
      {"proc p() var x SmallInt endVar quitLoop endproc", mBreakOutside},
      {"proc p() var x SmallInt endVar loop endproc", mLoopOutside},
      {"proc p() var x SmallInt endVar retry endproc", mKeyword},
      {"proc p() var x SmallInt endVar x endproc", mEqualExpected},
      {"proc p() endproc x", mUnknownIdent},
      {"proc p() endproc const a = 1 endConst", mSyntax},
      {"proc p() SmallInt endproc", mFunctionReturn},
      {"proc p() var x Nonsense endVar endproc", mTypeExpected},
      {"proc p() var x SmallInt endVar x[1] = 2 endproc", mArrayVar},
      {"proc p() var x SmallInt endVar x = \"a\" endproc", mIncompatible},
      // The operator catalogue has no "%" for any class: integers take their remainder with mod.
      {"proc p() var a, b LongInt endVar a = 7 b = 3 a = a % b endproc", mIncompatible},
      {"proc p() var x SmallInt endVar x = iif(x = 1, 2 3) endproc", mComma},
      {"proc p() var t Table endVar scan t: endScan endproc", mExpectTCursor},
      {"proc p() var a Array[3] SmallInt endVar forEach x in a endForEach endproc", mExpectDynArray},
      {"proc p() var x SmallInt endVar x = 1 endproc proc p() var y SmallInt endVar endproc", mOverload},
  };
  // Only the first message is compared; whatever the parser reports after it is left open.
  for (const ScanCase& c : cases) {
    Job run;
    EXPECT_EQ(Job::firstError(run.procs(c.source)), msg(c.message)) << c.source;
  }
  // A method closed by ENDPROC; a bare return in a routine without result stands alone.
  Job method;
  // The header pass accepts the wrong closing keyword, and the body pass over the same source
  // refuses it. Both requests run on one Job with the same method id, 40.
  EXPECT_EQ(Job::firstError(method.request(kelRequestHeaders, "method m() endProc", 40, 0)), "");
  EXPECT_EQ(Job::firstError(method.request(kelRequestMethodBody, "method m() endProc", 40, 0)), msg(mEndMethod));
  Job bare;
  // A value returned from a procedure without a result must give some message; which one is not
  // fixed here.
  EXPECT_NE(Job::firstError(bare.procs("proc p() return 1 endproc")), "");
  Job bareOk;
  EXPECT_EQ(Job::firstError(bareOk.procs("proc p() return endproc proc q() SmallInt return 1 endproc")), "");
}

TEST_F(CompilerTest, DeclarationBlocksAreRefusedOutsideTheirRequestKinds) {
  struct Case {
    // The pairs show that a block depends on the request kind: a type block is refused in kind 3
    // and accepted in 2, a var block the other way round, and a const block is refused in 3 and
    // accepted in 4. The rows after those use a kind that accepts the block, so the fault in the
    // declaration is what gets reported.
    int kind;
    const char* source;
    int message;
  } cases[] = {
      {3, "type t = SmallInt endType", mTypeHere},
      {2, "var v SmallInt endVar", mVarHere},
      {4, "uses endUses", mUsesHere},
      {3, "const c = 1 endConst", mConstHere},
      {2, "proc p() endProc", mProcHere},
      {11, "method m() endMethod", mMethodHere},
      {2, "type t = SmallInt endType", 0},
      {3, "var v SmallInt endVar", 0},
      {4, "const c = 1 d = -c e = SmallInt(3) endConst", 0},
      {4, "const c = c endConst", mRecursiveConst},
      {2, "type t = Array[0] SmallInt endType", mConstRange},
      {2, "type t = DynArray[] Array[2] SmallInt endType", mNoAggregateElems},
      {2, "type t = t endType", mRecursiveType},
      {4, "const c = 1 c = 2 endConst", mDuplicate},
  };
  for (const Case& c : cases) {
    Job run;
    const std::string err = Job::firstError(run.request(c.kind, c.source));
    EXPECT_EQ(err, c.message ? msg(c.message) : "") << c.source;
  }
}

// Parameters p0 to p30 make 31, and args31 is thirty ones plus one more. Parameters and arguments
// are refused with different messages, so each needs its own source.
TEST_F(CompilerTest, ThirtyOneArgumentsOrParametersAreTooMany) {
  std::string params, args30, args31;
  for (int i = 0; i < 31; ++i) params += (i ? ", " : "") + std::string("p") + std::to_string(i) + " SmallInt";
  for (int i = 0; i < 30; ++i) args30 += (i ? ", " : "") + std::string("1");
  args31 = args30 + ", 1";
  Job run;
  EXPECT_EQ(Job::firstError(run.procs("proc p(" + params + ") endproc")), msg(mTooManyParams));
  Job run2;
  EXPECT_EQ(Job::firstError(run2.procs("proc p() var x AnyType endVar x = max(" + args31 + ") endproc")),
            msg(mTooManyArgs));
}

// ---------------------------------------------------------------------------------------------
// Literals: the class each one compiles to (read from the module's datum list).
struct LiteralCase {
  // Which fields count depends on the row: with a message set, the class and values are ignored; a
  // Number is checked against real, the integer classes against value.
  const char* text;
  int cls;
  long long value;  // integers
  double real;
  int message;
};

TEST_F(CompilerTest, NumericLiteralsTakeTheirClassesAndLimits) {
  // The rows sit on the edges where the class changes: 32767 is a SmallInt, 32768 a LongInt,
  // 2147483648 a Number. The negative limits are chosen with their sign, so -32768 is still a
  // SmallInt. Hexadecimal follows the bit pattern up to 0x8000, which is the SmallInt -32768,
  // while 0x8001 is the LongInt 32769. A decimal point alone makes a Number, even for 0.000.
  const LiteralCase cases[] = {
      {"32767", kelClassSmallInt, 32767, 0, 0},
      {"-32768", kelClassSmallInt, -32768, 0, 0},
      {"32768", kelClassLongInt, 32768, 0, 0},
      {"2147483647", kelClassLongInt, 2147483647, 0, 0},
      {"-2147483648", kelClassLongInt, INT32_MIN, 0, 0},
      {"2147483648", kelClassNumber, 0, 2147483648.0, 0},
      {"0x8000", kelClassSmallInt, -32768, 0, 0},
      {"0x8001", kelClassLongInt, 0x8001, 0, 0},
      {"007", kelClassSmallInt, 7, 0, 0},
      {"0.000", kelClassNumber, 0, 0.0, 0},
      {"-1.5", kelClassNumber, 0, -1.5, 0},
      {"12345678901", kelClassNumber, 0, 12345678901.0, 0},
      {"1234567890123456789", 0, 0, 0, mNumberLong},
      {"1.234567890123456789", 0, 0, 0, mNumberLong},
      {"1e5000", 0, 0, 0, mNumberBig},
      {"1e-5000", 0, 0, 0, mNumberSmall},
  };
  for (const LiteralCase& c : cases) {
    Job run;
    // The variable is AnyType so that it takes a literal of any class, and the class found in the
    // datum list is the literal's own.
    const std::string src = std::string("proc p() var x AnyType endVar x = ") + c.text + " endproc";
    const std::string err = Job::firstError(run.procs(src));
    if (c.message) {
      EXPECT_EQ(err, msg(c.message)) << c.text;
      continue;
    }
    ASSERT_EQ(err, "") << c.text;
    ASSERT_EQ(run.finish(), 0);
    const kelModuleOutput& out = (*run.parser.output());
    // Exactly one datum also means that a minus sign became part of the constant; an operand and a
    // separate negation would not give -32768 as a stored SmallInt.
    ASSERT_EQ(out.datumCount, 1u) << c.text;
    // An entry of the datum list is 9 bytes: a 4-byte offset, the class at byte 4 and a 4-byte
    // distance to the initial value at byte 5.
    const std::uint8_t* e = out.code.data() + out.datumOffset;
    EXPECT_EQ(e[4], c.cls) << c.text;
    std::int32_t init;
    std::memcpy(&init, e + 5, 4);
    // The distance counts from its own field, not from the start of the entry: a stored 20 puts
    // the value at e + 25.
    const std::uint8_t* image = e + 5 + init;
    if (c.cls == kelClassSmallInt) {
      std::int16_t v;
      std::memcpy(&v, image, 2);
      EXPECT_EQ(v, c.value) << c.text;
    } else if (c.cls == kelClassLongInt) {
      std::int32_t v;
      std::memcpy(&v, image, 4);
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      // A Number is stored as a 10-byte extended value. The copy relies on long double having that
      // format, as it does on x87, and starting from zero fills the bytes beyond the tenth.
      long double v = 0;
      std::memcpy(&v, image, 10);
      EXPECT_EQ(double(v), c.real) << c.text;
    }
  }
}

TEST_F(CompilerTest, EqualConstantsShareOneSlotAndEqualTextsOneName) {
  Job run;
  ASSERT_EQ(Job::firstError(run.procs("proc p() var x AnyType endVar x = 5 x = 5 x = \"t\" x = \"t\" x = 6 endproc")),
            "");
  ASSERT_EQ(run.finish(), 0);
  // Five assignments leave three datums: one for both 5s, one for both "t"s and one for 6. The
  // text itself is listed once in names.
  EXPECT_EQ((*run.parser.output()).datumCount, 3u);
  EXPECT_EQ((*run.parser.output()).names, std::vector<std::string>{"t"});
}

// ---------------------------------------------------------------------------------------------
// Mangled names and prototypes.
TEST_F(CompilerTest, MangledNamesAndPrototypeTexts) {
  std::string m;
  MangleMethodName(&m, "Name", nullptr, nullptr, 0, 0);
  // The trailing byte 1 is the argument count, zero, plus one.
  EXPECT_EQ(m, std::string("NAME\x01", 5));
  const std::uint8_t cls[] = {kelClassSmallInt}, modes[] = {1};
  MangleMethodName(&m, "name", cls, modes, 1, 0);
  // After the name come 2 for one argument plus one, mode 1 for var, and 0x11 for SmallInt. No
  // result byte follows, because the result class is 0.
  EXPECT_EQ(m, std::string("NAME\x02\x01\x11", 7));
  EXPECT_EQ(PrototypeFromMangled(m), "NAME(var SmallInt)");
  const std::uint8_t cls2[] = {kelClassString, kelClassLongInt}, modes2[] = {2, 0};
  MangleMethodName(&m, "f", cls2, modes2, 2, kelClassLogical);
  // Read in order: F, 3 for two arguments plus one, 2 and 8 for const String, 0 and 0x10 for a
  // LongInt by value, 0x12 for the Logical result. The explicit length 7 is needed because the
  // zero mode byte would otherwise end the expected string after four characters.
  EXPECT_EQ(m, std::string("F\x03\x02\x08\x00\x10\x12", 7));
  EXPECT_EQ(PrototypeFromMangled(m, "x."), "x.F(const String,LongInt) Logical");

  // A custom method's prototype text from its header pass.
  Job run;
  kelContext c;
  // The header pass alone hands back the mangled name, and the statement x = 1 in the body adds no
  // message. The result must equal what MangleMethodName gave for the same signature above.
  c.kind = kelRequestHeaders;
  c.builtIn = 0;
  c.document = &run.doc;
  c.self = run.self;
  c.methodId = 40;
  c.source = "method name(var x SmallInt) x = 1 endMethod";
  DSTerrors list;
  c.messages = &list;
  ASSERT_EQ(run.parser.compile(c), 0);
  EXPECT_EQ(list.ctEntries(), 0u);
  ASSERT_NE(c.prototype, nullptr);
  EXPECT_EQ(std::string(c.prototype), std::string("NAME\x02\x01\x11", 7));
  // The prototype arrives as an array that the caller owns, so each request that fills it needs
  // this delete[].
  delete[] c.prototype;
  char proto[256];
  ASSERT_TRUE(LoadMethodPrototype(22, proto, sizeof proto));
  EXPECT_STREQ(proto, "pushButton(var eventInfo Event)");
}

// ---------------------------------------------------------------------------------------------
// Statement intrinsics.
namespace {
// The procedure selectors that opCallProc instructions of the code name, in order.
std::vector<std::uint16_t> procCalls(const std::vector<std::uint8_t>& code, std::uint32_t from, std::uint32_t to) {
  std::vector<std::uint16_t> out;
  // The opcode is at i and the selector in the two bytes at i + 3, low byte first: 0x34 then 0x12
  // reads as 0x1234. The bound i + 5 <= to keeps the last byte read, i + 4, inside the range.
  for (std::uint32_t i = from; i + 5 <= to; ++i)
    if (code[i] == kelexec::opCallProc) out.push_back(std::uint16_t(code[i + 3] | code[i + 4] << 8));
  return out;
}
}  // namespace

TEST_F(CompilerTest, SortBlocksCallTheSortProceduresInSourceOrder) {
  Job run;
  ASSERT_EQ(
      Job::firstError(run.procs("proc p() sort \"a.db\" on \"x\" d, \"y\" on \"z\" D to \"b.db\" endSort endproc")),
      "");
  ASSERT_EQ(run.finish(), 0);
  const auto& code = (*run.parser.output()).code;
  // The scan starts at 8 to step over the module stub and stops where the initialisation code
  // begins.
  const auto calls = procCalls(code, 8, std::uint32_t((*run.parser.output()).initStart));
  const std::uint8_t S = kelClassString | kelVarClassBit, s = kelClassString;
  (void)S;
  // The source table is set before the keys and the destination after them. Each key makes its own
  // call: "x" with d is descending, "y" without a letter ascending, and "z" with a capital D
  // descending again, so the letter counts in either case.
  const std::vector<std::uint16_t> want = {procSelector("KEL$STARTSORT", {}),
                                           procSelector("KEL$SETSORTSRCTABLE", {s}),
                                           procSelector("KEL$SETSORTDESCENDING", {s}),
                                           procSelector("KEL$SETSORTASCENDING", {s}),
                                           procSelector("KEL$SETSORTDESCENDING", {s}),
                                           procSelector("KEL$SETSORTDESTTABLE", {s}),
                                           procSelector("KEL$ENDSORT", {})};
  EXPECT_EQ(calls, want);
  Job bad;
  // After a sort key the only letter accepted is d, so the x here gives mSortD.
  EXPECT_EQ(Job::firstError(bad.procs("proc p() sort \"a.db\" on \"x\" x endSort endproc")), msg(mSortD));
  Job badSource;
  // An integer cannot name the source table; the message lists what can stand there.
  EXPECT_EQ(Job::firstError(badSource.procs("proc p() sort 1 on \"x\" endSort endproc")),
            msg(mExpectTableTCursorString));
}

}  // namespace compiler_test
}  // namespace kctest

namespace kctest {
namespace compiler_test {

using namespace kelcomp;

// ---------------------------------------------------------------------------------------------
// Calculated fields.
TEST_F(CompilerTest, CalculatedFieldsBecomeNumberedProceduresWithMessagesAtColumnZero) {
  Job run;
  EXPECT_EQ(Job::firstError(run.request(kelRequestCalcField, "1 + 2", 24)), "");
  EXPECT_EQ(Job::firstError(run.request(kelRequestCalcField, "\"a\" + \"b\"", 24)), "");
  const auto bad = run.request(kelRequestCalcField, "1 +", 24);
  ASSERT_FALSE(bad.empty());
  EXPECT_EQ(bad[0].column, 0);
  EXPECT_EQ(bad[0].line, 1);
  Job fields;
  // The bracketed field form belongs to calculated fields; in an ordinary procedure it is refused.
  EXPECT_EQ(Job::firstError(fields.procs("proc p() var x AnyType endVar x = [t.f] endproc")), msg(mCalcOnly));

  // Two calculated fields compiled one after the other: consecutive procedure numbers, each of
  // the "NR = 2" form (the case number passed in is not read).
  Job two;
  ASSERT_EQ(Job::firstError(two.request(kelRequestCalcField, "3", 24)), "");
  ASSERT_EQ(Job::firstError(two.request(kelRequestCalcField, "4", 24)), "");
  ASSERT_EQ(two.finish(), 0);
  std::vector<int> numbers;
  for (const auto& m : (*two.parser.output()).methods) {
    // The fixed part GENPROCXX has 9 characters and the number follows it. atoi stops at the count
    // byte that ends the name, since a control character is not a digit.
    ASSERT_EQ(m.mangled.compare(0, 9, "GENPROCXX"), 0);
    numbers.push_back(std::atoi(m.mangled.c_str() + 9));
  }
  ASSERT_EQ(numbers.size(), 2u);
  // Only the step between the two is checked, so the first number may be any value.
  EXPECT_EQ(numbers[1], numbers[0] + 1);
}

}  // namespace compiler_test
}  // namespace kctest
