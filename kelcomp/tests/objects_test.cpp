// Scripts over tables and objects: the database classes' methods, fields bound by name, record
// fields, properties, named objects and automation members; the statement blocks compiled into
// intrinsic calls (scan, forEach, index, create, switchMenu, query and SQL, event statements).
#include "kc_support.h"

namespace kctest {
namespace objects_test {

using namespace kelcomp;
using kelexec::kelOpcode;

// The procedure selectors and slot offsets called, in order: "P<selector>" or "<opcode>:<slot>".
std::vector<std::string> calls(const std::vector<Insn>& code) {
  std::vector<std::string> out;
  for (const Insn& i : code) {
    switch (i.op) {
      case kelexec::opCallProc: out.push_back("P" + std::to_string(i.operands[1])); break;
      case kelexec::opForCompare: out.push_back("F" + std::to_string(i.operands[1])); break;
      case kelexec::opCallONE:
      case kelexec::opCallTWO:
      case kelexec::opCallTHREE:
      case kelexec::opCallProp:
      case kelexec::opCallSwitch:
        out.push_back(std::string(kelexec::kelOpcodeTable[i.op].name) + ":" + std::to_string(i.operands[0]));
        break;
      case kelexec::opCallTempONE:
      case kelexec::opCallTempTWO:
        out.push_back(std::string(kelexec::kelOpcodeTable[i.op].name) + ":" + std::to_string(i.operands[1]));
        break;
      default: break;
    }
  }
  return out;
}
std::string P(const char* name, std::vector<std::uint8_t> args) {
  return "P" + std::to_string(procSelector(name, args));
}
std::string M(const char* op, const char* name, std::vector<std::uint8_t> args) {
  return std::string(op) + ":" + std::to_string(procSelector(name, args));
}
int countOp(const std::vector<Insn>& code, int op) {
  int n = 0;
  for (const Insn& i : code) n += i.op == op;
  return n;
}

// A Proc section compiled and finished; the code of its routines by name.
struct Built {
  explicit Built(const std::string& source) {
    error = Job::firstError(job.procs(source));
    if (error.empty()) {
      EXPECT_EQ(job.finish(), 0);
      out = job.parser.output();
    }
  }
  std::vector<Insn> routine(const std::string& name) const {
    for (const auto& m : out->methods)
      if (m.mangled.compare(0, name.size(), name) == 0 && static_cast<unsigned char>(m.mangled[name.size()]) < 32)
        return decode(out->code, m.entry);
    ADD_FAILURE() << "no routine " << name;
    return {};
  }
  // The byte-code checker's answer over every routine of the module.
  int check() const {
    std::vector<std::uint32_t> starts;
    for (const auto& m : out->methods) starts.push_back(m.entry);
    const std::uint32_t routines[] = {out->initStart, out->releaseStart};
    const kelexec::kelCheckReport r =
        kelexec::kelCheckModuleCode(out->code.data(), std::uint32_t(out->code.size()), starts.data(),
                                    int(starts.size()), routines, 2, out->dataSize, nullptr, 0);
    if (r.result != kelexec::kCheckOk)
      ADD_FAILURE() << "refused at " << r.offset << ", opcode " << int(out->code[r.offset]) << " "
                    << int(out->code[r.offset + 1] | out->code[r.offset + 2] << 8);
    return r.result;
  }
  Job job;
  std::string error;
  const kelModuleOutput* out = nullptr;
};

constexpr std::uint8_t V = kelVarClassBit;

// ---------------------------------------------------------------------------------------------
TEST_F(CompilerTest, CursorMethodsAndFieldsCompileToTheirCallsAndPassTheChecker) {
  Built b(
      "proc walk() LongInt\r\n"
      "  var tc TCursor n LongInt s String endVar\r\n"
      "  n = 0\r\n"
      "  if not tc.open(\"orders\") then return -1 endIf\r\n"
      "  while not tc.eot()\r\n"
      "    s = tc.\"Name\"\r\n"
      "    s = tc.Name\r\n"
      "    tc.City = s\r\n"
      "    tc.(2) = \"x\"\r\n"
      "    n = n + 1\r\n"
      "    tc.nextRecord()\r\n"
      "  endWhile\r\n"
      "  tc.close()\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc others() var t Table d Database ses Session ok Logical endVar\r\n"
      "  ok = d.open(\"work\") ok = ses.open(\"s\") ok = d.close()\r\n"
      "endProc\r\n");
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.check(), kelexec::kCheckOk);
  const auto code = b.routine("WALK");
  const std::uint8_t tc = kelClassTCursor | V;
  const std::string bindS = M("opCallTempTWO", "KEL$BIND", {tc, kelClassString, kelClassUIObject});
  const std::string bindN = M("opCallTempTWO", "KEL$BIND", {tc, kelClassSmallInt, kelClassUIObject});
  const auto got = calls(code);
  auto has = [&](const std::string& c) { return std::find(got.begin(), got.end(), c) != got.end(); };
  EXPECT_TRUE(has(P("open", {tc, kelClassString})));
  EXPECT_TRUE(has(P("eot", {tc})));
  EXPECT_TRUE(has(P("nextRecord", {tc})));
  EXPECT_TRUE(has(P("close", {tc})));
  // "Name" twice, City, and the field by number: four bindings by name or number.
  EXPECT_EQ(std::count(got.begin(), got.end(), bindS), 3);
  EXPECT_EQ(std::count(got.begin(), got.end(), bindN), 1);
  // Each binding has the cursor on top of its argument.
  const std::int64_t bindSlots[] = {procSelector("KEL$BIND", {tc, kelClassString, kelClassUIObject}),
                                    procSelector("KEL$BIND", {tc, kelClassSmallInt, kelClassUIObject})};
  for (size_t k = 1; k < code.size(); ++k)
    if (code[k].op == kelexec::opCallTempTWO &&
        (code[k].operands[1] == bindSlots[0] || code[k].operands[1] == bindSlots[1])) {
      EXPECT_EQ(code[k - 1].op, kelexec::opSwitchStack) << k;
    }
  // The field names travel as String constants.
  const auto& names = b.out->names;
  for (const char* n : {"Name", "CITY", "NAME"}) EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  std::vector<std::string> procs;
  for (const auto& c : calls(b.routine("OTHERS")))
    if (c[0] == 'P') procs.push_back(c);
  EXPECT_EQ(procs, (std::vector<std::string>{P("open", {kelClassDatabase | V, kelClassString}),
                                             P("open", {kelClassSession | V, kelClassString}),
                                             P("close", {kelClassDatabase | V})}));
}

// A field of a record is its number through the element operator of Record, read or assigned;
// the record variable is built from its descriptor.
TEST_F(CompilerTest, RecordFieldsAreNumberedAndRecordsBuiltFromTheirDescriptor) {
  Built b(
      "proc p() var r Record a LongInt b String endRecord x LongInt endVar\r\n"
      "  r.a = 5 x = r.a r.b = \"t\"\r\n"
      "endProc\r\n");
  ASSERT_EQ(b.error, "");
  const auto code = b.routine("P");
  int props = 0;
  for (size_t k = 0; k < code.size(); ++k) {
    if (code[k].op != kelexec::opCallProp) continue;
    ++props;
    ASSERT_GE(k, 2u);
    EXPECT_EQ(code[k - 1].op, kelexec::opPushRefData);  // the field number, a SmallInt constant
  }
  EXPECT_EQ(props, 3);
  // The record's datum entry carries its descriptor: two fields, LongInt A and String B.
  const std::uint8_t* list = nullptr;
  std::uint16_t count = 0;
  for (const Insn& i : code)
    if (i.op == kelexec::opUnInitList) list = b.out->code.data() + i.at + 7, count = std::uint16_t(i.operands[0]);
  ASSERT_NE(list, nullptr);
  bool found = false;
  for (std::uint16_t k = 0; k < count; ++k) {
    const std::uint8_t* e = list + 9 * k;
    if (e[4] != kelClassRecord) continue;
    std::int32_t init;
    std::memcpy(&init, e + 5, 4);
    ASSERT_NE(init, 0);
    const std::uint8_t* image = e + 5 + init;
    const std::uint8_t want[] = {2, 0, 0, 0, kelClassLongInt, 'A', 0, kelClassString, 'B', 0};
    EXPECT_EQ(std::memcmp(image, want, sizeof want), 0);
    found = true;
  }
  EXPECT_TRUE(found);
  Built bad("proc p() var r Record a LongInt endRecord endVar r.c = 1 endProc");
  EXPECT_EQ(bad.error, msg(mRecordElement));
}

// A record field whose type has a shape of its own carries it in the descriptor: a nested
// record's descriptor, an array's element class and size, after the field's name, its class byte
// marked. Fields of records inside records are reached through the dotted path.
TEST_F(CompilerTest, NestedRecordAndArrayFieldsCarryTheirShapes) {
  Built b(
      "type Inner = record Id LongInt endRecord\r\n"
      "     Outer = record Head Inner Lines Array[2] String Note String endRecord endType\r\n"
      "proc p() var o Outer endVar\r\n"
      "  o.Head.Id = 5 o.Lines[2] = \"t\" o.Note = \"u\"\r\n"
      "endProc\r\n");
  ASSERT_EQ(b.error, "");
  const std::uint8_t* list = nullptr;
  std::uint16_t count = 0;
  for (const Insn& i : b.routine("P"))
    if (i.op == kelexec::opUnInitList) list = b.out->code.data() + i.at + 7, count = std::uint16_t(i.operands[0]);
  ASSERT_NE(list, nullptr);
  const std::uint8_t* image = nullptr;
  for (std::uint16_t k = 0; k < count; ++k) {
    const std::uint8_t* e = list + 9 * k;
    std::int32_t init;
    std::memcpy(&init, e + 5, 4);
    if (e[4] == kelClassRecord && init) image = e + 5 + init;
  }
  ASSERT_NE(image, nullptr);
  const std::uint8_t want[] = {3, 0, 0, 0,
                               kelClassRecord | kelShapedField, 'H', 'E', 'A', 'D', 0, 1, 0, 0, 0, kelClassLongInt, 'I', 'D', 0,
                               kelClassArray | kelShapedField, 'L', 'I', 'N', 'E', 'S', 0, kelClassString, 2, 0, 0, 0,
                               kelClassString, 'N', 'O', 'T', 'E', 0};
  EXPECT_EQ(std::memcmp(image, want, sizeof want), 0);
}

// Property names and ids over the property catalog (here the test's stand-in).
TEST_F(CompilerTest, PropertyNamesIdsAndPropertyParts) {
  const std::vector<std::string> names{"Name", "Value", "Color", "Font", "Size"};
  const std::vector<std::pair<std::string, std::uint32_t>> full{{"Font.Color", (3u << 16) | 2u},
                                                                {"Font.Size", (3u << 16) | 4u}};
  SetPropertyCatalogForTest(&names, &full);
  char buffer[256];
  EXPECT_STREQ(kelGetPropertyName(2, buffer), "Color");
  EXPECT_STREQ(kelGetFullPropertyName(2, buffer), "Color");
  EXPECT_STREQ(kelGetFullPropertyName((3u << 16) | 4u, buffer), "Font.Size");
  EXPECT_STREQ(kelGetFullPropertyName(0, buffer), "");
  EXPECT_EQ(kelGetFullPropertyId("font.COLOR"), (3u << 16) | 2u);
  EXPECT_EQ(kelGetFullPropertyId("value"), 1u);
  EXPECT_EQ(kelGetFullPropertyId("Nothing"), 0u);
  bool takes = false;
  EXPECT_EQ(PropertyPartStart({"FIELD1", "FONT", "COLOR"}, kelClassUIObject, &takes), 1);
  EXPECT_TRUE(takes);
  EXPECT_EQ(PropertyPartStart({"FIELD1", "BOX"}, kelClassForm, &takes), -1);
  EXPECT_EQ(PropertyPartStart({"A", "B"}, kelClassOleAuto, &takes), 0);
  EXPECT_EQ(PropertyPartStart({"VALUE"}, kelClassTCursor, &takes), -1);
  EXPECT_TRUE(takes);
  EXPECT_EQ(PropertyPartStart({"VALUE"}, kelClassString, &takes), -1);
  EXPECT_FALSE(takes);

  // A named object of the form: its properties read and assigned through the property intrinsics.
  Job job;
  kelContext c;
  c.kind = kelRequestObject;
  c.document = &job.doc;
  c.objectPath = {"#FORM1", "field1"};
  job.parser.compile(c);
  const char* src =
      "method pushButton(var eventInfo Event)\r\n"
      "  var x AnyType endVar\r\n"
      "  field1.value = 3\r\n"
      "  x = field1.Font.Color\r\n"
      "endMethod\r\n";
  ASSERT_EQ(Job::firstError(job.request(kelRequestHeaders, src, 22, 1)), "");
  ASSERT_EQ(Job::firstError(job.request(kelRequestMethodBody, src, 22, 1)), "");
  ASSERT_EQ(job.finish(), 0);
  const kelModuleOutput& out = *job.parser.output();
  ASSERT_EQ(out.methods.size(), 1u);
  const auto code = decode(out.code, out.methods[0].entry);
  std::vector<std::int64_t> ids;
  for (const Insn& i : code)
    if (i.op == kelexec::opPushLong) ids.push_back(i.operands[0]);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, (3 << 16) | 2}));
  const auto got = calls(code);
  const std::string put = M("opCallTHREE", "KEL$PUTPROPERTY", {kelClassUIObject, kelClassCLONG, kelClassAnyType});
  const std::string get = M("opCallTempTWO", "KEL$GETPROPERTY", {kelClassUIObject, kelClassCLONG, kelClassAnyType});
  EXPECT_NE(std::find(got.begin(), got.end(), put), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), get), got.end());
  // One hidden object local, initialised with the object's path.
  bool path = false;
  for (const Insn& i : code) {
    if (i.op != kelexec::opUnInitList) continue;
    const std::uint8_t* list = out.code.data() + i.at + 7;
    for (std::int64_t k = 0; k < i.operands[0]; ++k) {
      const std::uint8_t* e = list + 9 * k;
      if (e[4] != kelClassUIObject) continue;
      std::int32_t init;
      std::memcpy(&init, e + 5, 4);
      if (init) path = std::string(reinterpret_cast<const char*>(e + 5 + init)) == "#FORM1.FIELD1";
    }
  }
  EXPECT_TRUE(path);

  // Property errors: an unknown name on an object, a name on a value without properties, a
  // property before a method.
  struct Bad {
    const char* body;
    int message;
  };
  const Bad bad[] = {
      {"field1.nothing = 3", mObjectOrProperty},
      {"var s String endVar s.Value = 1", mNoSuchProperty},
      {"field1.value.moveTo(1)", mPropertyBeforeMethod},
  };
  for (const Bad& e : bad) {
    Job j;
    kelContext o;
    o.kind = kelRequestObject;
    o.document = &j.doc;
    o.objectPath = {"#FORM1", "field1"};
    j.parser.compile(o);
    const std::string s = std::string("method pushButton(var eventInfo Event) ") + e.body + " endMethod";
    ASSERT_EQ(Job::firstError(j.request(kelRequestHeaders, s, 22, 1)), "");
    EXPECT_EQ(Job::firstError(j.request(kelRequestMethodBody, s, 22, 1)), msg(e.message)) << e.body;
  }
  SetPropertyCatalogForTest(nullptr, nullptr);
  // Without the catalog no name is a property.
  Job none;
  kelContext o;
  o.kind = kelRequestObject;
  o.document = &none.doc;
  o.objectPath = {"#FORM1", "field1"};
  none.parser.compile(o);
  const std::string s = "method pushButton(var eventInfo Event) field1.value = 3 endMethod";
  ASSERT_EQ(Job::firstError(none.request(kelRequestHeaders, s, 22, 1)), "");
  EXPECT_EQ(Job::firstError(none.request(kelRequestMethodBody, s, 22, 1)), msg(mObjectOrProperty));
}

// Members of an automation value are bound by name: one name-table index per name, the
// late-bound mark on property ids, opIDispatch for calls with the result flag when it is used.
TEST_F(CompilerTest, AutomationMembersAreBoundByName) {
  Built b(
      "proc p() var o OleAuto x AnyType endVar\r\n"
      "  x = o.Caption x = o.Caption o.Caption = 2\r\n"
      "  o.Run(1, 2) x = o.Count()\r\n"
      "endProc\r\n");
  ASSERT_EQ(b.error, "");
  const auto code = b.routine("P");
  const auto& names = b.out->names;
  const auto caption = std::find(names.begin(), names.end(), "CAPTION");
  ASSERT_NE(caption, names.end());
  const std::int64_t id = 0x4200000 | std::int64_t(caption - names.begin() + 1);
  std::vector<std::int64_t> ids;
  std::vector<std::pair<std::int64_t, std::int64_t>> dispatches;
  for (const Insn& i : code) {
    if (i.op == kelexec::opPushLong) ids.push_back(i.operands[0]);
    if (i.op == kelexec::opIDispatch) dispatches.push_back({i.operands[0], i.operands[1]});
  }
  EXPECT_EQ(ids, (std::vector<std::int64_t>{id, id, id}));
  EXPECT_EQ(dispatches, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 0}, {0, 0x80000000LL}}));
}

// The members after a caret on an object are an OLE control's own: bound by name at run time on
// a control of the form (or on self in a control's method), refused with 27574 at the caret on
// any other object, while a caret on a value that is no object still gives 27575.
TEST_F(CompilerTest, ControlMembersNeedAnOleControlObject) {
  struct Object {
    std::vector<std::string> path;
    bool control;
  };
  const Object objects[] = {{{"SELF"}, false},
                            {{"CONTAINER"}, false},
                            {{"#FORM1", "ole1"}, true},
                            {{"#FORM1", "field1"}, false},
                            {{"#FORM1", "button1"}, false},
                            {{"#FORM1", "box1"}, false},
                            {{"#FORM1", "box1", "ole2"}, true}};
  struct Case {
    const char* object;  // whose method the body is (null: the form's)
    const char* body;
    int message;  // 0: compiles
  };
  const Case cases[] = {
      {nullptr, "ole1^DoIt(1, 2)", 0},
      {nullptr, "var x AnyType endVar x = ole1^Caption", 0},
      {nullptr, "ole1^Caption = 2", 0},
      {nullptr, "box1.ole2^Refresh()", 0},
      {"ole1", "self^DoIt()", 0},
      {nullptr, "var o OleAuto endVar o^Run()", 0},
      {nullptr, "field1^DoIt()", mOleControlExpected},
      {nullptr, "var x AnyType endVar x = button1^Caption", mOleControlExpected},
      {nullptr, "box1^DoIt()", mOleControlExpected},
      {nullptr, "box1.field9^DoIt()", mObjectOrProperty},
      {"field1", "self^DoIt()", mOleControlExpected},
      {nullptr, "container^DoIt()", mOleControlExpected},
      {nullptr, "var u UIObject endVar u^DoIt()", mOleControlExpected},
      {nullptr, "var f Form endVar f^DoIt()", mOleControlExpected},
      {nullptr, "var s String endVar s^DoIt()", mOleAutoExpected},
      {nullptr, "var n LongInt endVar n^Caption = 1", mOleAutoExpected},
  };
  for (const Case& c : cases) {
    Job job;
    std::map<std::string, kelSymbolHandle*> handles;
    for (const Object& o : objects) {
      kelContext k;
      k.kind = kelRequestObject;
      k.document = &job.doc;
      k.objectPath = o.path;
      k.objectClassName = "UIOBJECT";
      k.objectOleControl = o.control;
      k.objectMethodCount = 1;
      ASSERT_EQ(job.parser.compile(k), 0);
      handles[o.path.back()] = k.self;
    }
    kelSymbolHandle* on = c.object ? handles[c.object] : nullptr;
    const std::string src = std::string("method pushButton(var eventInfo Event)\r\n") + c.body + "\r\nendMethod\r\n";
    ASSERT_EQ(Job::firstError(job.request(kelRequestHeaders, src, 22, 1, on)), "") << c.body;
    const auto m = job.request(kelRequestMethodBody, src, 22, 1, on);
    if (c.message == 0) {
      EXPECT_EQ(Job::firstError(m), "") << c.body;
      continue;
    }
    ASSERT_FALSE(m.empty()) << c.body;
    EXPECT_EQ(m[0].text, msg(c.message)) << c.body;
    EXPECT_EQ(m[0].line, 2) << c.body;
    if (c.message != mObjectOrProperty) {
      EXPECT_EQ(m[0].column, int(std::string(c.body).find('^'))) << c.body;
    }
  }

  // What a control's members compile to: a call by name over the object's value, and property
  // ids late-bound by name through the UIObject's property intrinsics.
  Job job;
  kelContext k;
  k.kind = kelRequestObject;
  k.document = &job.doc;
  k.objectPath = {"#FORM1", "ole1"};
  k.objectOleControl = 1;
  ASSERT_EQ(job.parser.compile(k), 0);
  const char* src =
      "method pushButton(var eventInfo Event)\r\n"
      "  var x AnyType endVar\r\n"
      "  ole1^DoIt(1, 2)\r\n"
      "  x = ole1^Count()\r\n"
      "  x = ole1^Caption\r\n"
      "  ole1^Caption = x\r\n"
      "endMethod\r\n";
  ASSERT_EQ(Job::firstError(job.request(kelRequestHeaders, src, 22, 1)), "");
  ASSERT_EQ(Job::firstError(job.request(kelRequestMethodBody, src, 22, 1)), "");
  ASSERT_EQ(job.finish(), 0);
  const kelModuleOutput& out = *job.parser.output();
  const auto code = decode(out.code, out.methods[0].entry);
  const auto& names = out.names;
  const auto caption = std::find(names.begin(), names.end(), "CAPTION");
  ASSERT_NE(caption, names.end());
  const std::int64_t id = 0x4200000 | std::int64_t(caption - names.begin() + 1);
  std::vector<std::int64_t> ids;
  std::vector<std::pair<std::int64_t, std::int64_t>> dispatches;
  for (const Insn& i : code) {
    if (i.op == kelexec::opPushLong) ids.push_back(i.operands[0]);
    if (i.op == kelexec::opIDispatch) dispatches.push_back({i.operands[0], i.operands[1]});
  }
  EXPECT_EQ(ids, (std::vector<std::int64_t>{id, id}));
  EXPECT_EQ(dispatches, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 0}, {0, 0x80000000LL}}));
  const auto got = calls(code);
  const std::string put = M("opCallTHREE", "KEL$PUTPROPERTY", {kelClassUIObject, kelClassCLONG, kelClassAnyType});
  const std::string get = M("opCallTempTWO", "KEL$GETPROPERTY", {kelClassUIObject, kelClassCLONG, kelClassAnyType});
  EXPECT_EQ(std::count(got.begin(), got.end(), put), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), get), 1);
}

// Scan loops and forEach loops: their intrinsics and their type checks.
TEST_F(CompilerTest, ScanAndForEachLoopsCallTheirIntrinsics) {
  Built b(
      "proc s() var tc TCursor n LongInt endVar n = 0\r\n"
      "  scan tc for n < 10 : n = n + 1 if n = 3 then loop endIf endScan\r\n"
      "endProc\r\n"
      "proc f() var d DynArray[] LongInt k String endVar forEach k in d quitLoop endForEach endProc\r\n");
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.check(), kelexec::kCheckOk);
  const std::uint8_t tc = kelClassTCursor | V;
  const auto scan = calls(b.routine("S"));
  std::vector<std::string> wanted;
  for (const auto& c : scan)
    if (c == P("KEL$HOME", {tc}) || c == P("KEL$EOT", {tc}) || c == P("KEL$NEXTRECORD", {tc})) wanted.push_back(c);
  EXPECT_EQ(wanted, (std::vector<std::string>{P("KEL$HOME", {tc}), P("KEL$EOT", {tc}), P("KEL$NEXTRECORD", {tc})}));
  const auto each = calls(b.routine("F"));
  const std::uint8_t it = kelClassDynIterator | V;
  EXPECT_EQ(each, (std::vector<std::string>{
                      P("KEL$SETITERATOR", {it, kelClassDynArray | V}),
                      "F" + std::to_string(procSelector("KEL$NEXTITERATOR", {it, kelClassString | V}))}));
  struct Bad {
    const char* source;
    int message;
  };
  const Bad bad[] = {
      {"proc p() var t Table endVar scan t : endScan endProc", mExpectTCursor},
      {"proc p() var tc TCursor endVar scan tc : endWhile endProc", mEndScan},
      {"proc p() var a Array[2] String k String endVar forEach k in a endForEach endProc", mExpectDynArray},
      {"proc p() var d DynArray[] String k LongInt endVar forEach k in d endForEach endProc", mStringOrAny},
  };
  for (const Bad& e : bad) EXPECT_EQ(Built(e.source).error, msg(e.message)) << e.source;
}

// Index blocks call the index procedures in source order; the short form takes no TO or TAG.
TEST_F(CompilerTest, IndexBlocksCallTheIndexProceduresInSourceOrder) {
  Built b("proc p() index \"t.db\" unique caseInsensitive on \"a\", \"b\" tag \"ix\" of \"f\" endIndex endProc");
  ASSERT_EQ(b.error, "");
  const std::uint8_t s = kelClassString;
  EXPECT_EQ(calls(b.routine("P")),
            (std::vector<std::string>{P("KEL$STARTINDEX", {}), P("KEL$SETINDEXSRCTABLE", {s}),
                                      P("KEL$SETINDEXUNIQUE", {}), P("KEL$SETINDEXCASEINSENSITIVE", {}),
                                      P("KEL$SETINDEXFIELD", {s}), P("KEL$SETINDEXFIELD", {s}),
                                      P("KEL$SETINDEXTAGNAME", {s}), P("KEL$SETINDEXID", {s}), P("KEL$ENDINDEX", {})}));
  Built shortForm("proc p() index maintained \"t.db\" on \"a\" endIndex endProc");
  EXPECT_EQ(shortForm.error, "");
  EXPECT_EQ(Built("proc p() index maintained \"t.db\" on \"a\" to \"x\" endIndex endProc").error, msg(mSyntax));
  EXPECT_EQ(Built("proc p() index 1 on \"a\" endIndex endProc").error, msg(mExpectTableTCursorString));
}

// Table creation: the Table's intrinsics on copies of the target, clauses in source order.
TEST_F(CompilerTest, CreateBlocksCallTheTableIntrinsicsInSourceOrder) {
  Built b(
      "proc p() var t Table tc TCursor endVar\r\n"
      "  t = create \"new.db\" with \"Name\" : \"A20\", \"Qty\" : \"N\" key \"Name\" like tc endCreate\r\n"
      "endProc\r\n");
  ASSERT_EQ(b.error, "");
  const auto code = b.routine("P");
  const std::uint8_t t = kelClassTable | V, s = kelClassString;
  EXPECT_EQ(calls(code), (std::vector<std::string>{
                             M("opCallONE", "KEL$STARTTABLE", {t}), M("opCallTWO", "KEL$SETTABLENAME", {t, s}),
                             M("opCallTHREE", "KEL$WITH", {t, s, s}), M("opCallTHREE", "KEL$WITH", {t, s, s}),
                             M("opCallTWO", "KEL$SETKEYFIELD", {t, s}),
                             M("opCallTWO", "KEL$FROMX", {t, kelClassTCursor}), M("opCallONE", "KEL$ENDTABLE", {t})}));
  // Every intrinsic but the last works on a copy of the target.
  EXPECT_EQ(countOp(code, kelexec::opPushLast), 6);
  EXPECT_EQ(Built("proc p() var s String endVar s = create \"x\" endCreate endProc").error, msg(mExpectTable));
  EXPECT_EQ(Built("proc p() var t Table endVar t = create \"x\" database 1 endCreate endProc").error,
            msg(mExpectDatabase));
  EXPECT_NE(Built("proc p() create \"x\" endCreate endProc").error, "");
}

// A pop-up menu switch: the cases' texts pushed by the table after the cases, opSwitchMenu with a
// displacement per case and one for a dismissed menu.
TEST_F(CompilerTest, SwitchMenuBuildsTheMenuTableAfterTheCases) {
  Built b(
      "proc p() LongInt var n LongInt endVar n = 0\r\n"
      "  switchMenu case \"One\" : n = 1 case \"Two\" : n = 2 endSwitchMenu\r\n"
      "  return n endProc\r\n"
      "proc q() switchMenu case \"A\" : otherwise : endSwitchMenu endProc\r\n");
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.check(), kelexec::kCheckOk);
  const auto code = b.routine("P");
  const Insn* menu = nullptr;
  for (const Insn& i : code)
    if (i.op == kelexec::opSwitchMenu) menu = &i;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->operands[0], 2);
  ASSERT_EQ(menu->operands.size(), 4u);
  EXPECT_EQ(menu->operands[3], 4);  // dismissed: on after the table
  // Each case's displacement, counted from its entry, reaches its code.
  const std::uint32_t entries = menu->at + 3;
  for (int k = 0; k < 2; ++k) {
    const std::uint32_t target = std::uint32_t(std::int64_t(entries + 4 * k) + menu->operands[1 + k]);
    EXPECT_LT(target, menu->at);
  }
  for (const Insn& i : b.routine("Q"))
    if (i.op == kelexec::opSwitchMenu) {
      EXPECT_NE(i.operands[2], 4);  // otherwise has code of its own
    }
  EXPECT_EQ(Built("proc p() switchMenu case \"A\" : endWhile endProc").error, msg(mEndSwitchMenu));
}

// Query and SQL blocks: the raw text inline with the substitution offsets, and their limits.
TEST_F(CompilerTest, QueryAndSqlBlocksCarryTheirTextAndSubstitutions) {
  Built b(
      "proc p() var q Query s SQL v String n LongInt endVar v = \"x\" n = 1\r\n"
      "  q = Query\r\n"
      "orders.db | Name  | Qty |\r\n"
      "          | Check ~v | ~(n + 1) |\r\n"
      "EndQuery\r\n"
      "  s = sql select * from \"a.db\" where x = ~v endSql\r\n"
      "endProc\r\n");
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.check(), kelexec::kCheckOk);
  const auto code = b.routine("P");
  std::vector<std::string> texts;
  std::vector<std::vector<std::int64_t>> subs;
  for (const Insn& i : code) {
    if (i.op == kelexec::opPushRefCode) texts.push_back(i.bytes);
    if (i.op == kelexec::opQuery) subs.push_back(i.operands);
  }
  ASSERT_EQ(texts.size(), 2u);
  const std::string q = "QUERY\r\norders.db | Name  | Qty |\r\n          | Check | |\r\nEndQuery";
  EXPECT_EQ(texts[0], q + std::string(1, '\0'));
  const std::int64_t first = std::int64_t(q.find("Check ") + 6);
  EXPECT_EQ(subs[0], (std::vector<std::int64_t>{2, first, first + 2}));
  const std::string sql = " select * from \"a.db\" where x = ";
  EXPECT_EQ(texts[1], sql + std::string(1, '\0'));
  EXPECT_EQ(subs[1], (std::vector<std::int64_t>{1, std::int64_t(sql.size())}));

  std::string many = "proc p() var q Query v String endVar v = \"a\" q = query x";
  for (int i = 0; i < 201; ++i) many += " ~v";
  many += " endQuery endProc";
  EXPECT_EQ(Built(many).error, msg(mQueryVars));
  EXPECT_EQ(Built("proc p() var q Query endVar q = query never closed").error, msg(mEndQuery));
  EXPECT_EQ(Built("proc p() var s SQL endVar s = sql select").error, msg(mEndSql));
  EXPECT_EQ(Built("proc p() var s String endVar s = query x endQuery endProc").error, msg(mExpectQuery));
  EXPECT_EQ(Built("proc p() var q Query t TCursor endVar q = query ~t endQuery endProc").error, msg(mWrongType));
}

// The event statements: only in built-in event methods; the default behaviour under the flag.
TEST_F(CompilerTest, EventStatementsSetTheDefaultFlagAndRunTheDefault) {
  Job job;
  const char* src = "method pushButton(var eventInfo Event) disableDefault doDefault passEvent endMethod";
  ASSERT_EQ(Job::firstError(job.request(kelRequestHeaders, src, 22, 1)), "");
  ASSERT_EQ(Job::firstError(job.request(kelRequestMethodBody, src, 22, 1)), "");
  ASSERT_EQ(job.finish(), 0);
  const kelModuleOutput& out = *job.parser.output();
  const auto code = decode(out.code, out.methods[0].entry);
  const std::uint8_t ev = kelClassEvent | V, lg = kelClassLogical | V;
  EXPECT_EQ(calls(code),
            (std::vector<std::string>{P("KEL$SETFALSE", {lg}), P("KEL$SETFALSE", {lg}), P("KEL$DEFAULT", {ev}),
                                      P("KEL$PASS", {ev}), P("KEL$DEFAULT", {ev})}));
  EXPECT_EQ(countOp(code, kelexec::opJumpZ), 1);  // the closing default, under the flag
  Job custom;
  const char* c = "method mine() doDefault endMethod";
  ASSERT_EQ(Job::firstError(custom.request(kelRequestHeaders, c, 40, 0)), "");
  EXPECT_EQ(Job::firstError(custom.request(kelRequestMethodBody, c, 40, 0)), msg(mEventStmt));
  EXPECT_EQ(Built("proc p() passEvent endProc").error, msg(mEventStmt));
}

// A built-in event method keeps its header but for blanks and letter case, and returns nothing.
TEST_F(CompilerTest, BuiltInEventHeadersMustMatchTheirPrototypes) {
  struct Case {
    const char* source;
    int message;  // 0: compiles
  };
  const Case cases[] = {
      {"method pushButton(var eventInfo Event) endMethod", 0},
      {"method PUSHBUTTON ( var  EventInfo\r\n event ) endMethod", 0},
      {"method pushButton(var info Event) endMethod", mBuiltinHeader},
      {"method pushButton(const eventInfo Event) endMethod", mBuiltinHeader},
      {"method pushButton(var eventInfo Event) Logical return True endMethod", mBuiltinResult},
  };
  for (const Case& c : cases) {
    Job job;
    const auto m = job.request(kelRequestHeaders, c.source, 22, 1);
    EXPECT_EQ(Job::firstError(m), c.message ? msg(c.message) : "") << c.source;
  }
}

}  // namespace objects_test
}  // namespace kctest
