// The compiler state shared by the scanner, the parser, the symbol table and the code generator.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelrun/kelclass.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelexec/module.h"
#include "vrplat/lebytes.h"

namespace kelcomp {

// Terminal numbers of the parser.
enum Terminal : int {
#define KC_TERM(n, id, text) id = n,
#include "kelcomp_terminals.inc"
#undef KC_TERM
  tCount
};
const char* terminalName(int t);

// Message ids of the compiler.
enum Msg : int {
  mOutOfMemory = 27034,
  mDuplicate = 27035,
  mStringTooLong = 27036,
  mIncompatible = 27038,
  mReturnInProc = 27042,
  mBreakOutside = 27043,
  mLoopOutside = 27044,
  mFieldRef = 27046,
  mCalcOnly = 27047,
  mExpectLogical = 27048,
  mExpectString = 27049,
  mExpectStringSmallInt = 27050,
  mExpectTable = 27051,
  mExpectDynArray = 27052,
  mExpectSmallLong = 27053,
  mExpectTableTCursorString = 27054,
  mExpectTableString = 27055,
  mExpectDatabase = 27056,
  mExpectQuery = 27057,
  mIifType = 27059,
  mSortD = 27060,
  mConversion = 27061,
  mConversion2 = 27062,
  mBuiltinResult = 27063,
  mCTypes = 27064,
  mCalcInvalid = 27065,
  mTooManySymbols = 27068,
  mUnknownIdent = 27070,
  mAssignConst = 27071,
  mAssignProperty = 27072,
  mFunctionReturn = 27074,
  mMethodReturn = 27075,
  mEndProc = 27076,
  mEndMethod = 27077,
  mTooManyParams = 27078,
  mRecordVar = 27079,
  mConstWrongType = 27080,
  mConstRange = 27081,
  mArrayVar = 27083,
  mProcContext = 27084,
  mNotProperty = 27085,
  mObjectProperty = 27086,
  mPropertyExpected = 27087,
  mObjectOrProperty = 27088,
  mGetProperty = 27089,
  mKeyword = 27090,
  mUnary = 27091,
  mBuiltinHeader = 27092,
  mParamMismatch = 27093,
  mByValue = 27094,
  mNoSuchProperty = 27095,
  mQueryVars = 27097,
  mExpectTCursor = 27098,
  mTypeHere = 27102,
  mVarHere = 27103,
  mUsesHere = 27104,
  mConstHere = 27105,
  mProcHere = 27106,
  mMethodExpected = 27107,
  mEqualExpected = 27108,
  mConstIdent = 27109,
  mPropertyBeforeMethod = 27110,
  mEventStmt = 27111,
  mStringOrAny = 27112,
  mInvalidType = 27113,
  mRecordElement = 27114,
  mNoAggregateElems = 27115,
  mRecursiveType = 27116,
  mInvalidExpr = 27117,
  mInvalidString = 27118,
  mReturnValue = 27119,
  mOverload = 27120,
  mEndIf = 27121,
  mEndWhile = 27122,
  mEndFor = 27123,
  mThen = 27124,
  mComma = 27125,
  mParen = 27126,
  mParenOrComma = 27127,
  mIdentExpected = 27128,
  mTypeExpected = 27129,
  mVarExpected = 27130,
  mObjectExpected = 27131,
  mRecordExpected = 27132,
  mSyntax = 27133,
  mNotDeclared = 27134,
  mIdentTooLong = 27135,
  mEndForEach = 27136,
  mEndSwitch = 27137,
  mEndSwitchMenu = 27138,
  mEndScan = 27139,
  mBracketOpen = 27140,
  mBracketClose = 27141,
  mParenOpen = 27142,
  mParenClose = 27143,
  mConstExpected = 27144,
  mReturnType = 27145,
  mMethodHere = 27146,
  mEndQuery = 27147,
  mColon = 27148,
  mCase = 27149,
  mIn = 27150,
  mTooManyArgs = 27151,
  mTooManyLocals = 27152,
  mNumberBig = 27154,
  mNumberSmall = 27155,
  mNumberLong = 27156,
  mWrongType = 27157,
  mRecursiveConst = 27158,
  mObjectName = 27159,
  mEndSql = 27160,
  mAggregateType = 27161,
  mNestedAggregate = 27162,
  mAggregateTables = 27163,
  mCountExpression = 27164,
  mConventions = 27165,
  mExternalNames = 27166,
  mExternalTooLong = 27167,
  mInvalidAlias = 24600,
  mTooManyLibraries = 27571,
  mOleControlExpected = 27574,
  mOleAutoExpected = 27575,
};

// A type: a class id and, for arrays, dynamic arrays and records, the type record.
struct TypeRec;
struct TypeRef {
  int classId = 0;
  const TypeRec* rec = nullptr;
  bool operator==(const TypeRef& o) const;
};
struct Scope;
struct TypeRec {
  int classId = 0;
  int size = 0;                                         // value size rounded up to 4
  TypeRef element;                                      // arrays and dynamic arrays
  int count = 0;                                        // array size, 0 for a resizeable array
  std::unique_ptr<Scope> members;                       // records
  std::vector<std::pair<std::string, TypeRef>> fields;  // records, in field-number order
};

enum SymKind : int { kConst = 0, kType = 1, kVar = 2, kRoutine = 3, kRecVar = 4, kObject = 5 };

struct Routine;
struct View;
struct Symbol {
  std::string name;  // upper case
  int kind = 0;
  TypeRef type;  // constant, type, variable
  // Constant value: integers and logicals in i, reals in d, texts in text.
  std::int64_t i = 0;
  long double d = 0;
  std::string text;
  // Variables.
  bool local = false, byRef = false, readOnly = false;
  std::int32_t offset = 0;
  Routine* routine = nullptr;  // kind 3
  // Objects.
  Symbol* parent = nullptr;
  std::unique_ptr<Scope> objectScope;
  std::uint16_t module = 0;
  std::vector<std::string> path;
  bool hasMethods = false;
  bool oleControl = false;  // an OLE control of the document
  Symbol* nextOverload = nullptr;
};

struct Scope {
  Scope* parent = nullptr;
  std::multimap<std::string, std::unique_ptr<Symbol>> names;
  // Tables of `Uses` script libraries imported here: only their constants and types are seen.
  std::vector<const Scope*> imports;
  Symbol* find(const std::string& upper) const {
    auto it = names.find(upper);
    return it == names.end() ? nullptr : it->second.get();
  }
};

struct Param {
  std::string name;
  int mode = 0;  // 0 value, 1 var, 2 const
  TypeRef type;
};

struct Routine {
  bool method = false;  // METHOD (hidden self) as opposed to PROC
  std::string name;
  std::vector<Param> params;
  bool hasResult = false;
  TypeRef result;
  int requestMethodId = 0;
  std::int32_t entry = -1;                // code offset of the native entry, -1 until placed
  std::vector<std::uint32_t> callFixups;  // opCall displacements waiting for the entry
  std::string mangled;
  int methodId = 0;
  bool builtInEvent = false;
  Symbol* symbol = nullptr;
  Symbol* owner = nullptr;  // a method's object (the self of its request)
  // An outside procedure of a `Uses` block: its library, the name it is found by there (the
  // external name, else the name as written) and its calling convention (0 none, 1 CDECL,
  // 2 PASCAL, 3 STDCALL).
  bool outside = false;
  std::string library, external;
  int convention = 0;
  std::unique_ptr<Scope> locals;  // the parameters and locals, once the body is compiled
};

// One datum-list entry being collected.
struct Datum {
  std::int32_t offset;
  int classId;
  // Initial value image (empty for a blank value).
  std::vector<std::uint8_t> image;
};

struct Token {
  int term = 0;
  const char* start = nullptr;
  const char* end = nullptr;
  int line = 1;
  const char* lineStart = nullptr;
  std::string upper() const;
  std::string text() const { return std::string(start, end); }
};

// A compile error in flight: unwinds to the request that is running.
struct CompileError {
  int id;
};

// An operand on the expression stack.
struct Value {
  TypeRef type;
  Symbol* sym = nullptr;  // the variable when the value is one
  bool assignable = false;
  bool pure = false;        // the code is one push with no side effect
  bool isConstant = false;  // a constant of the pool
  std::uint32_t codeStart = 0;
  bool noValue = false;  // a call without result
  bool isCall = false;
  bool builtIn = false;      // a call of the class library's method or procedure
  Symbol* object = nullptr;  // a named object of the document that the value designates
  bool oleControl = false;   // it designates an OLE control: its members may be the control's
  // A property part left for an assignment: the object and the property id are pushed.
  bool property = false;
  int propertyObject = 0;  // the object's class
  // A property read bound by name at run time: where its id is pushed and where its call
  // stands, so that an assignment of it alone may hand the variable itself as the result.
  bool lateRead = false;
  std::uint32_t lateIdAt = 0, lateCallAt = 0;
};
// The bit of a late-bound property id that makes the read's result cell the assignment's
// target itself: the run time stores into it as the assignment from an AnyType would.
constexpr std::uint32_t kLateReadIntoTarget = 0x80000000u;

// The message of a call without a result where its value is needed: a method or procedure of
// the class library gives 27075, a routine of the module or of a library 27084.
inline int noValueMessage(const Value& v) { return v.builtIn ? mMethodReturn : mProcContext; }

// The class a user-interface object's value is checked as: any type.
inline int scalarOf(int c) { return c == kelClassUIObject ? kelClassAnyType : c; }

inline bool isNameTerm(int t) {
  return t == tIDENTIFIER || t == tCONST_IDEN || t == tTYPE_IDEN || t == tVAR_IDEN || t == tPROC_IDEN ||
         t == tREC_IDEN || t == tOBJECT_IDEN;
}

// One part of a calculated field's expression that the caller supplies: a summary with an
// expression of its own (a case of the generated switch), or a plain value (a field reference,
// maybe under a summary applied directly to it).
struct CalcGroup {
  bool summary;
  int position;                // summary: position in the name table (1 to 20); plain: 0 or the summary's
  int code;                    // the summary's code (0 for none)
  size_t start, length;        // the whole call or reference in the expression
  size_t argStart, argLength;  // a summary's argument
};
struct CalcState {
  int form = 1;  // 1 without summaries, 2 one summary covering the expression, 3 the others
  bool multiple = false;
  int summaries = 0;
  std::vector<CalcGroup> groups;
  std::vector<std::vector<AggregatorInfo::Entry>> entries;  // the value entries of each group
  int caseNumber = 0;                                       // CASE labels of the generated switch passed so far
  int plainSeen = 0;                                        // plain references met outside the summaries' cases
};
// A failure found before the calculated field's source is parsed (its message id).
struct CalcFailure {
  int id;
};
int summaryCodeOf(const std::string& upper);

struct LoopRec {
  std::vector<std::uint32_t> exits;      // QUITLOOP displacement operands
  std::vector<std::uint32_t> continues;  // LOOP displacement operands before the continue position is known
  std::int32_t continueAt = -1;
  size_t tryDepth = 0;  // try blocks open when the loop began
};

struct TryRec {
  std::int32_t record;
  std::uint32_t tryAt;  // position of the opTry instruction
  std::uint32_t onfailOperand;
  bool inOnfail = false;
};

struct RoutineState {
  Routine* routine = nullptr;
  std::int32_t localsSize = 0, tempsSize = 0;
  std::vector<Datum> data;
  std::vector<std::uint32_t> returns;
  std::vector<LoopRec> loops;
  std::vector<TryRec> tries;
  std::map<int, std::vector<std::int32_t>> freeTemps, usedTemps;
  std::uint32_t startOperand = 0;
  std::uint32_t entry = 0;
  std::int32_t argBytes = 0;
  bool returned = false;
  std::unique_ptr<Scope> scope;
  // Hidden UIObject locals of the named objects, by name text.
  std::map<std::string, std::int32_t> hiddenObjects;
  // The flag of the default behaviour of an event method (0: not used yet).
  std::int32_t defaultFlag = 0;
};

struct KCTESTAPI Compiler {
  explicit Compiler(kelexec::kelDLLComp* writer);
  ~Compiler();

  kelexec::kelDLLComp* writer;
  std::vector<std::string> ownNames;  // the name table when there is no writer
  std::uint32_t addName(const std::string& text);
  std::uint16_t runError = 0;

  // Request in progress.
  int kind = 0;
  int methodId = 0;
  std::uint16_t moduleNumber = 0;
  bool library = false;
  bool builtIn = true;
  DSTerrors* messages = nullptr;
  bool debug = false;
  bool parsing = false;
  bool positioning = true;
  Symbol* self = nullptr;
  Symbol* currentMethod = nullptr;
  Routine* lastRoutine = nullptr;
  std::vector<std::uint32_t> debugLines;
  std::vector<kelContext::LineMark> lineMarks;  // each statement's code start and line

  // Scanner.
  const char* src = nullptr;
  const char* pos = nullptr;
  int line = 1;
  const char* lineStart = nullptr;
  bool headerScan = false;
  bool inRoutine = false;
  bool routineHasResult = false;
  int prevTerm = -1;
  Token tok;   // the lookahead
  Token last;  // the last token taken
  bool haveLast = false;
  std::uint8_t keywordBuckets[251];
  int scanRaw(Token& t);  // one token, classification not applied
  void next();            // advances the lookahead
  int classify(Token& t);
  void resetScanner(const char* source);

  // Messages.
  [[noreturn]] void error(int id);                     // at the last token taken
  [[noreturn]] void errorAt(int id, const Token& t);   // at a given position
  [[noreturn]] void reportAt(int id, const Token& t);  // at a token, as error() reports
  [[noreturn]] void internalError(const char* tag);
  void warning(int id, const std::string& arg);
  void addMessage(int id, int line, int column, bool warning, const char* arg, const char* text = nullptr);
  [[noreturn]] void syntaxError(std::initializer_list<int> expected);
  int argListDepth = 0;
  // Statements, operands and types open inside one another; past a bound the parse ends with
  // 27034 as a full state stack would.
  int nesting = 0;
  struct Nest {
    Compiler& c;
    explicit Nest(Compiler& k);
    ~Nest() { --c.nesting; }
  };

  // Symbols.
  Scope system;
  Scope root;
  Scope* module = nullptr;
  Scope* current = nullptr;
  std::vector<std::unique_ptr<TypeRec>> typeRecs;
  std::vector<std::unique_ptr<Routine>> routines;
  std::vector<Symbol*> namedObjects;
  int objectsDeclared = 0;
  Symbol* lookup(const std::string& upper) const;
  Symbol* declare(const std::string& upper, int kind, Scope* scope = nullptr);
  TypeRef builtinType(int classId) const { return TypeRef{classId, nullptr}; }
  int sizeOf(const TypeRef& t) const;
  void buildSystemTable();
  // Answers the object, else none with the message of the failure in `why` (27159 the name is
  // taken, 27135 it is too long, 27131 a container of the path is not a declared object or the
  // name is empty).
  Symbol* declareObject(const std::vector<std::string>& path, const char* className, int methods, int* why);

  // Code.
  std::vector<std::uint8_t> code;
  std::uint32_t dataSize = 0;
  std::vector<Datum> moduleData;
  std::vector<std::uint8_t> images;  // initial-value images of the routine being closed
  struct PoolEntry {
    int classId;
    std::int64_t i;
    long double d;
    std::string text;
    std::int32_t offset;
  };
  std::vector<PoolEntry> pool;
  // The pool position of each constant by class and value (an entry past the pool's end, left
  // by a failed request, is stale and found again).
  std::map<std::string, std::size_t> poolIndex;
  std::unique_ptr<RoutineState> rs;
  std::vector<Value> vstack;
  std::uint32_t here() const { return std::uint32_t(code.size()); }
  // The code buffer's reservation (2 MB) less the room every instruction is given (2 KB): code
  // that reaches it ends the compile with 27034.
  static constexpr std::size_t kCodeLimit = kelexec::kMaxModuleCode;
  [[noreturn]] void codeFull();
  void u8(std::uint8_t v) {
    if (__builtin_expect(code.size() >= kCodeLimit, 0)) codeFull();
    code.push_back(v);
  }
  void u16(std::uint16_t v) { u8(std::uint8_t(v)), u8(std::uint8_t(v >> 8)); }
  void u32(std::uint32_t v) { u16(std::uint16_t(v)), u16(std::uint16_t(v >> 16)); }
  // One emitter an instruction (emitPushRefData(data), ...), generated from the interpreter's
  // instruction table: the opcode, then its fixed operands in the table's order and widths; an
  // instruction's variable part (inline bytes, a datum list, repeated operands) the caller writes
  // right after it.
#define KX_PUT_u8(v) u8(v);
#define KX_PUT_u16(v) u16(v);
#define KX_PUT_s16(v) u16(std::uint16_t(v));
#define KX_PUT_u32(v) u32(v);
#define KX_PUT_s32(v) u32(std::uint32_t(v));
#define KX_EMIT(name, opcode, params, puts) \
  void emit##name params {                  \
    u8(kelexec::opcode);                    \
    puts                                    \
  }
#include "kelexec_emitters.inc"
#undef KX_EMIT
#undef KX_PUT_u8
#undef KX_PUT_u16
#undef KX_PUT_s16
#undef KX_PUT_u32
#undef KX_PUT_s32
  void put32(std::uint32_t at, std::uint32_t v) { vrplat::le::Put32(&code[at], v); }
  std::uint32_t get32(std::uint32_t at) const { return vrplat::le::Get32(&code[at]); }
  void flushDebug();
  // A jump (opJump or opJumpZ) whose displacement is patched later: answers its operand.
  std::uint32_t jumpForward(int opcode);
  // An opJump back to `target`.
  void jumpBack(std::uint32_t target);
  void patch(std::uint32_t operand, std::uint32_t target);
  void patchHere(std::uint32_t operand) { patch(operand, here()); }
  void swapSpans(std::uint32_t a, std::uint32_t b, std::uint32_t end);
  std::int32_t allocLocal(int size);
  std::int32_t temp(const TypeRef& t);
  void releaseTemps();
  std::int32_t constant(int classId, std::int64_t i, long double d, const std::string& text);
  void pushRef(const Symbol* v);
  void beginRoutine(Routine* r);
  void endRoutine();
  void emitDatumList(const std::vector<Datum>& list, bool inlineList, std::uint32_t initOperand);
  std::vector<std::uint8_t> datumBytes(const std::vector<Datum>& list, std::uint32_t* length);
  bool lookupOperator(int kind, int left, int right, int* slot, int* result);
  int lookupMethod(const char* name, const std::vector<std::uint8_t>& args, int* dispatch, int* result, int* flags);
  void emitAssign(const Value& target, const Value& value);
  bool assignsLateReadInPlace(const Value& target, const Value& value);
  void emitStore(int targetClass, int valueClass, bool valueOnTop);
  bool canStore(int targetClass, int valueClass);
  void finishModule(kelModuleOutput& out);

  // Parser.
  void parseSource();
  void parseDeclBlocks(bool insideRoutine);
  void parseConstBlock();
  void parseTypeBlock();
  void parseVarBlock(bool local);
  void parseUsesBlock();
  TypeRef parseType(const std::string& declaring);
  void parseRoutine();
  void parseStatements(std::initializer_list<int> closers);
  bool atCloser() const;
  void parseStatement();
  void parseIf();
  void parseWhile();
  void parseFor();
  void parseSwitch();
  void parseTry();
  void parseReturn(bool bare);
  void parseScan();
  void parseForEach();
  Symbol* parseLoopVariable();
  void parseSort();
  void parseIndex();
  void parseSwitchMenu();
  void parseEventStatement(int term);
  void parseCreate(const Value& target);
  void parseQueryBlock(const Value& target, bool sql);
  // Calls of the class library's procedures and methods by name, the arguments already pushed
  // in source order (procedures) or in call order (methods); answers the result class.
  int callIntrinsicProc(const char* name, const std::vector<Value>& args, bool keepResult, int missingMsg,
                        std::uint32_t start);
  void callIntrinsicMethod(const char* name, const std::vector<int>& classes, int words, int missingMsg);
  // Calculated fields.
  std::unique_ptr<CalcState> calc;
  const kelCompileDocument* document = nullptr;
  std::string prepareCalcField(const std::string& expr, int number);
  Value parseFieldReference(int code);
  bool atPlainSummary() const;
  Value parsePlainSummary();
  int buildAggregators(AggregatorInfo& out);
  // Member chains and object expressions.
  struct NameRun {
    std::vector<std::string> names;
    std::vector<Token> toks;
    bool method = false;
    Token methodTok;
    bool methodLate = false;  // the method name followed a caret
    // The first caret of the run: how many names came before it (none: -1), and where it stands.
    int caretAt = -1;
    Token caretTok;
    bool computedNext = false;
  };
  NameRun gatherNames(bool afterCaret = false);
  Value parseChain(Value v);
  // members: the names are an OLE control's own members (they follow a caret on one).
  Value applyNames(Value v, const NameRun& run, size_t from, bool members = false);
  Value parseObjectExpr(Symbol* object, const Token& t);
  Value parseQuotedName();
  Value hiddenObject(const std::string& text, std::uint32_t start);
  Value bindText(Value v, const std::string& text, const Token& at);
  Value bindKey(Value v, const Value& key);
  Value recordField(Value v, const std::string& name, const Token& at);
  Value propertyPart(Value v, const std::string& name, const Token& at, bool beforeMethod, bool member = false);
  bool isOleControl(const Symbol* object) const;
  Value callOnValue(Value receiver, const Token& nameTok, bool late = false);
  Value automationCall(Value receiver, const Token& nameTok, size_t argCount);
  Value customMethodCall(Value receiver, const Token& nameTok, std::vector<Value> args);
  // Routines of the module matched by argument list; the copies of by-value arguments; a
  // custom method of a named object of the document called on it.
  bool argumentsMatch(const Routine* r, const std::vector<Value>& args);
  void emitArgumentCopies(const Routine* r, std::vector<Value>& args);
  Value objectMethodCall(const Value& receiver, Routine* r, std::vector<Value> args);
  Value emitMethodCall(const Value& receiver, const Routine* r, size_t argCount, bool byId);
  bool statementCall() const;
  void closeKeyword(int wanted, int msg);
  Value parseExpr();
  Value parseOr();
  Value parseAnd();
  Value parseCompare();
  Value parseAdd();
  Value parseMul();
  Value parseUnary();
  Value parseOperand();
  Value parseNumber(bool negative);
  Value binary(int kind, const Value& l, const Value& r);
  Value parseIif();
  Value parseCall(Symbol* procs, const Token& nameTok, bool statement);
  Value parseBuiltinCall(const Token& nameTok, bool statement);
  Value parseIndexed(Value v);
  std::vector<Value> parseArguments();
  void requireCondition(const Value& v);
  Symbol* implicitVariable(const Token& t);
  std::string decodeString(const Token& t);
  Routine* findRoutine(const std::string& name);
  void take(int term, int msg);
  bool accept(int term);
  int lastLiteralClass = 0;
  std::int64_t lastLiteralInt = 0;
  long double lastLiteralReal = 0;
  bool assignTarget = false;
  void reorderSpans(const std::vector<std::uint32_t>& starts, std::uint32_t end);
  // Outside calls: the code offset of each call's 32-bit operand, which binding fills; moved
  // with the code that holds it.
  struct ImportSite {
    std::string procedure, library;
    std::uint32_t offset;
  };
  std::vector<ImportSite> importSites;
  Param parsePrototypeParam();
  void parseOutsidePrototype(const Token& nameTok, const std::string& library);
  void loadScriptLibrary(const std::string& name);
  // The methods of script libraries that Library values call: the prototypes written after
  // KELSCRIPT in Uses blocks and the methods the libraries' symbol blocks list, by upper-case
  // name (one entry per mangled name).
  std::multimap<std::string, Routine*> libraryMethods;
  void parseLibraryPrototype(const Token& nameTok);
  void libraryRoutine(const View& v, std::uint32_t entry);
  void addLibraryMethod(std::unique_ptr<Routine> r, const Token* at);
  Value libraryCall(Value receiver, const Token& nameTok, std::vector<Value> args);
  // Script libraries loaded for this compiler state (table indexes 2 onward), by full path.
  struct LibraryTable {
    std::string path;
    Scope scope;
  };
  std::vector<std::unique_ptr<LibraryTable>> libraryTables;
  std::vector<std::uint8_t> symbolBlock();
  Value emitOutsideCall(Routine* r, std::vector<Value>& args, std::uint32_t start);
  bool outsideArgument(const Param& p, const Value& a, int* selector, int* kind, int* words);
  std::vector<std::unique_ptr<kelSymbolHandle>> handles;
  kelSymbolHandle* handleOf(Symbol* s);
};

std::vector<std::uint8_t> shapeImage(const TypeRef& t);
// The lookups the design-object runtime registered, or null.
const kelObjectLookup* RegisteredObjectLookup();
int upperByte(int c);
KCTESTAPI std::string upperOf(const char* s, size_t n);
// A real in the 10-byte extended format of constant images.
void putExtendedValue(long double d, std::uint8_t out[10]);

}  // namespace kelcomp

struct kelSymbolHandle {
  kelcomp::Symbol* symbol;
};
