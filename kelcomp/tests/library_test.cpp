// Script libraries called through Library values: one module compiled as a library and written
// to its file, another that names it in a Uses block, opens it and calls its methods.
#include <filesystem>
#include <fstream>

#include "kc_support.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "kelrun/RTL/library.h"
#include "vrplat/hostpath.h"

namespace kctest {
namespace library_test {

using namespace kelcomp;
namespace fs = std::filesystem;

class LibraryCallTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    priv = fs::path(vrplat::SystemDriveRoot()) / "KCLIBS";
    fs::create_directories(priv);
    desk->setPrivateDir("C:\\KCLIBS");
    std::ofstream(priv / "KCMATH.LSL") << "the library's document";
  }
  void TearDown() override {
    kelexec::kelCloseScriptLibraries();
    std::error_code ec;
    fs::remove_all(priv, ec);
    CompilerTest::TearDown();
  }
  // Compiles methods into a library's module, each as its own method (ids from 40) in the two
  // passes a document's methods take, then finishes the module.
  template <size_t N>
  static void compileMethods(Job& lib, const char* const (&methods)[N]) {
    int id = 40;
    for (const char* m : methods) {
      ASSERT_EQ(Job::firstError(lib.request(kelRequestHeaders, m, id, 0)), "") << m;
      ASSERT_EQ(Job::firstError(lib.request(kelRequestMethodBody, m, id, 0)), "") << m;
      ++id;
    }
    ASSERT_EQ(lib.finish(), 0);
  }
  // Compiles the library: its module variable, a procedure of its own and three methods. The
  // module may claim another version, or (delivered) no source.
  void writeLibrary(std::uint16_t version = kelexec::kModuleVersion, bool sourcePresent = true,
                    bool withErrors = false) {
    Job lib(true);
    ASSERT_EQ(Job::firstError(lib.request(kelRequestConst, "Const INCREMENT = 5 endConst")), "");
    ASSERT_EQ(Job::firstError(lib.request(kelRequestVar, "Var calls LongInt endVar")), "");
    ASSERT_EQ(Job::firstError(lib.procs("proc twice(x LongInt) LongInt return x * 2 endProc")), "");
    const char* methods[] = {
        "method add(a LongInt, b LongInt) LongInt\r\n"
        "  if not calls.isAssigned() then calls = 0 endIf\r\n"
        "  calls = calls + 1\r\n"
        "  return twice(a) + b\r\n"
        "endMethod\r\n",
        "method greet(var s String)\r\n"
        "  s = s + \" from the library\"\r\n"
        "endMethod\r\n",
        "method counted() LongInt\r\n"
        "  if not calls.isAssigned() then calls = 0 endIf\r\n"
        "  calls = calls + INCREMENT\r\n"
        "  return calls\r\n"
        "endMethod\r\n",
    };
    ASSERT_NO_FATAL_FAILURE(compileMethods(lib, methods));
    lib.writer.module.header.version = version;
    lib.writer.setSourcePresent(sourcePresent);
    lib.writer.setCompiledWithErrors(withErrors);
    ASSERT_EQ(lib.writer.writeFile((priv / "KCMATH.LSL").c_str(), (priv / "KCMATH.LTL").c_str()), 0);
  }
  // Compiles a library of overloads of one name with the same argument count: their mangled
  // names are equal up to the zero byte that the first by-value argument puts in them.
  void writeOverloads() {
    std::ofstream(priv / "KCOVER.LSL") << "the overloads' document";
    Job lib(true);
    const char* methods[] = {
        "method pick(n LongInt, var s String) LongInt return n + 100 endMethod\r\n",
        "method pick(n LongInt, var d Date) LongInt return n + 200 endMethod\r\n",
        "method pick(n LongInt, m LongInt) LongInt return n + m + 300 endMethod\r\n",
        "method pick(n LongInt) LongInt return n + 400 endMethod\r\n",
    };
    ASSERT_NO_FATAL_FAILURE(compileMethods(lib, methods));
    ASSERT_EQ(lib.writer.writeFile((priv / "KCOVER.LSL").c_str(), (priv / "KCOVER.LTL").c_str()), 0);
  }
  // Compiles the caller and runs its procedure P; answers the failure code.
  DWORD runCaller(const std::string& uses, const std::string& body, std::int32_t* result,
                  std::string* firstError = nullptr) {
    Job job;
    std::string e = Job::firstError(job.request(kelRequestUses, uses));
    if (e.empty()) e = Job::firstError(job.procs("proc p() LongInt\r\n" + body + "endProc\r\n"));
    if (firstError) *firstError = e;
    if (!e.empty()) return DWORD(-1);
    if (job.finish() != 0) return DWORD(-2);
    Module mod(*job.parser.output());
    std::uint32_t cell = 0;
    kelDatum* r = mod.scratch(kelClassLongInt, &cell);
    // The procedure runs on the form's behalf, as its event methods would call it.
    kelexec::kelSetSelf(kForm);
    const DWORD rc = mod.call("P", {cell}, kForm);
    const DWORD code = newestCode();
    if (rc != 0 && firstError) *firstError = std::to_string(code) + " " + newestText();
    kelexec::kelSetSelf(0);
    *result = kelIsAssigned(r) ? kelLongIntValue(r) : -1;
    return rc;
  }
  // The codes on the error stack, newest first.
  std::vector<DWORD> stackCodes() const {
    std::vector<DWORD> codes;
    for (int i = 0; i < stackCount(); ++i) {
      DWORD code = 0;
      GetErrorStack(app(), i, &code, nullptr, nullptr, nullptr);
      codes.push_back(code);
    }
    return codes;
  }
  fs::path priv;
};

// The library's methods come from its symbol block, or from prototypes written after
// KELSCRIPT; calls pass arguments by value and by reference and take results; the library keeps
// its data between calls while it stays open and is unloaded when the last value closes it.
TEST_F(LibraryCallTest, MethodsOfAnOpenLibraryAreCalledWithArgumentsAndResults) {
  writeLibrary();
  const std::string body =
      "  var lib Library s String n LongInt endVar\r\n"
      "  if not lib.open(\"KCMATH\") then return -1 endIf\r\n"
      "  s = \"hello\"\r\n"
      "  lib.greet(s)\r\n"
      "  if s <> \"hello from the library\" then return -2 endIf\r\n"
      "  n = lib.add(20, 3)\r\n"                  // twice(20) + 3 = 43, calls = 1
      "  n = n * 1000 + lib.counted()\r\n"        // calls = 1 + INCREMENT = 6
      "  return n * 10 + lib.add(1, 1) - 3\r\n";  // 43006 * 10 + 3 - 3
  struct Case {
    const char* name;
    std::string uses;
  } cases[] = {
      {"methods from the library's symbols", "Uses KELSCRIPT \"KCMATH.LTL\" endUses"},
      {"prototypes after KELSCRIPT",
       "Uses KELSCRIPT \"KCMATH.LTL\"\r\n"
       "  greet(var s String)\r\n"
       "  add(a LongInt, b LongInt) LongInt\r\n"
       "  counted() LongInt\r\n"
       "endUses"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t n = 0;
    std::string error;
    ASSERT_EQ(runCaller(c.uses, body, &n, &error), 0u) << error;
    EXPECT_EQ(n, 430060);
    // The Library value went with the procedure's frame, and the library with it.
    EXPECT_EQ(kelexec::kelOpenScriptLibraryCount(), 0);
  }

  // Two values share the library and its data; closing one keeps it for the other.
  std::int32_t n = 0;
  ASSERT_EQ(runCaller("Uses KELSCRIPT \"KCMATH.LTL\" endUses",
                      "  var a, b Library endVar\r\n"
                      "  a.open(\"KCMATH.LSL\") b.open(\"KCMATH\")\r\n"
                      "  a.counted()\r\n"
                      "  a.close()\r\n"
                      "  return b.counted()\r\n",
                      &n),
            0u);
  EXPECT_EQ(n, 10);

  // A library named by its path, in the Uses block and when it is opened.
  ASSERT_EQ(runCaller("Uses KELSCRIPT \"C:\\\\KCLIBS\\\\KCMATH.LTL\" endUses",
                      "  var lib Library endVar\r\n"
                      "  lib.open(\"C:\\\\KCLIBS\\\\KCMATH\")\r\n"
                      "  return lib.add(4, 1)\r\n",
                      &n),
            0u);
  EXPECT_EQ(n, 9);

  // A library named through an alias of the desktop's session, in the Uses block and when it is
  // opened.
  VNMSession* session = nullptr;
  ASSERT_EQ(VNMinit(&session, desk->window(), nullptr, nullptr, nullptr), 0);
  desk->setSession(session);
  ASSERT_NE(AppGetDefaultSession(), nullptr);
  ASSERT_NE(VNMaddAlias(session, "KCLIB", "STANDARD", "C:\\KCLIBS"), nullptr);
  std::string error;
  ASSERT_EQ(runCaller("Uses KELSCRIPT \":KCLIB:KCMATH.LTL\" endUses",
                      "  var lib Library endVar\r\n"
                      "  if not lib.open(\":KCLIB:KCMATH\") then return -1 endIf\r\n"
                      "  return lib.add(5, 2)\r\n",
                      &n, &error),
            0u)
      << error;
  EXPECT_EQ(n, 12);
  desk->setSession(nullptr);
  VNMexit(session);
}

// Overloads whose mangled names differ only after the zero byte of a by-value argument each
// reach their own method, called again and again through the name cache; a call whose prototype
// the library does not have is refused, not sent to a method that has the same leading bytes.
TEST_F(LibraryCallTest, OverloadsDifferingAfterAByValueArgumentReachTheirOwnMethods) {
  writeOverloads();
  const std::string uses = "Uses KELSCRIPT \"KCOVER.LTL\" endUses";
  struct Case {
    const char* call;
    std::int32_t expected;
  } cases[] = {
      {"lib.pick(1, s)", 101},
      {"lib.pick(2, d)", 202},
      {"lib.pick(3, 4)", 307},
      {"lib.pick(5)", 405},
      // Each in turn, so every call follows one that has the same leading bytes.
      {"lib.pick(1, s) * 1000000 + lib.pick(2, d) * 1000 + lib.pick(3, 4) + lib.pick(1, s) - lib.pick(2, d)",
       101202307 + 101 - 202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::int32_t n = 0;
    std::string error;
    ASSERT_EQ(runCaller(uses,
                        "  var lib Library s String d Date endVar\r\n"
                        "  s = \"x\" d = today()\r\n"
                        "  if not lib.open(\"KCOVER\") then return -1 endIf\r\n"
                        "  return " +
                            std::string(c.call) + "\r\n",
                        &n, &error),
              0u)
        << error;
    EXPECT_EQ(n, c.expected);
  }
  // A prototype the library lacks, equal to one of its methods up to the by-value argument.
  std::int32_t n = 0;
  const DWORD rc = runCaller("Uses KELSCRIPT \"KCOVER.LTL\" pick(n LongInt, var t Time) LongInt endUses",
                             "  var lib Library t Time endVar\r\n"
                             "  t = time()\r\n"
                             "  lib.open(\"KCOVER\")\r\n"
                             "  return lib.pick(1, t)\r\n",
                             &n);
  EXPECT_NE(rc, 0u);
  EXPECT_EQ(newestCode(), DWORD(kelexec::kErrMethodNotVisible));
  EXPECT_EQ(n, -1);
  EXPECT_EQ(kelexec::kelOpenScriptLibraryCount(), 0);
  ClearErrorStack(app());
}

// What the compiler refuses, and what the run time refuses with its code.
TEST_F(LibraryCallTest, UnknownMethodsMismatchesAndMissingLibrariesAreRefused) {
  writeLibrary();
  struct Case {
    const char* body;
    int message;
  } cases[] = {
      {"  var lib Library endVar return lib.nosuch(1)\r\n", mUnknownIdent},
      {"  var lib Library endVar return lib.add(1)\r\n", mParamMismatch},
      {"  var lib Library endVar lib.greet(\"text\") return 0\r\n", mParamMismatch},  // var needs a variable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::int32_t n = 0;
    std::string error;
    runCaller("Uses KELSCRIPT \"KCMATH.LTL\" endUses", c.body, &n, &error);
    EXPECT_EQ(error, msg(c.message));
  }
  // The same prototype twice is one method; a prototype differing only in its result is an
  // overload that cannot be.
  {
    Job job;
    EXPECT_EQ(Job::firstError(job.request(kelRequestUses,
                                          "Uses KELSCRIPT \"KCMATH.LTL\" add(a LongInt, b LongInt) LongInt endUses")),
              "");
    Job clash;
    EXPECT_EQ(Job::firstError(clash.request(
                  kelRequestUses, "Uses KELSCRIPT \"KCMATH.LTL\" add(a LongInt, b LongInt) SmallInt endUses")),
              msg(mOverload));
    // After a parameter's type only ')' or ',' may follow, and ')' comes first.
    Job unparted;
    EXPECT_EQ(Job::firstError(
                  unparted.request(kelRequestUses, "Uses KELSCRIPT \"KCMATH.LTL\" add(a LongInt b LongInt) endUses")),
              msg(mParenClose));
  }
  // A library that is not there, or whose file is of another version, is not opened: open
  // answers False with 35003 naming the library, and the method goes on; one compiled with errors
  // answers False with 35002. A method the library lacks fails the call with "not visible". None leaves a library
  // loaded.
  struct OpenCase {
    const char* name;
    bool sourcePresent;
    std::uint16_t version;
    int reason;  // the loader's
    bool withErrors = false;
    DWORD code = 35003;
  } opens[] = {
      {"NOSUCH", true, kelexec::kModuleVersion, 34881},
      {"KCMATH", true, kelexec::kModuleVersion, kelexec::kErrLibraryHasErrors, true, 35002},
      {"KCMATH", true, 0x1000, kelexec::kErrLibraryVersion},  // with its source: open and save it again
      {"KCMATH", false, 0x1000, kelexec::kErrOldDeliveredForm},  // delivered by an earlier version
  };
  for (const OpenCase& c : opens) {
    SCOPED_TRACE(c.reason);
    writeLibrary(c.version, c.sourcePresent, c.withErrors);
    clearStack();
    std::int32_t n = 0;
    std::string error;
    const DWORD rc = runCaller("",
                               "  var lib Library endVar\r\n"
                               "  if lib.open(\"" + std::string(c.name) + "\") then return 1 endIf\r\n"
                               "  return 2\r\n",
                               &n, &error);
    EXPECT_EQ(rc, 0u) << error;
    EXPECT_EQ(n, 2);
    const std::vector<DWORD> codes = stackCodes();
    ASSERT_GE(codes.size(), 1u);
    EXPECT_EQ(codes[0], c.code);
    if (c.code == 35003) EXPECT_NE(newestText().find(c.name), std::string::npos) << newestText();
    EXPECT_EQ(kelexec::kelOpenScriptLibraryCount(), 0);
    ClearErrorStack(app());
  }
  writeLibrary();
  struct RunCase {
    const char* body;
    int code;
  } runs[] = {
      {"  var lib Library endVar lib.open(\"KCMATH\") return lib.missing(1)\r\n", kelexec::kErrMethodNotVisible},
      {"  var lib Library endVar return lib.add(1, 2)\r\n", kelexec::kErrMethodNotVisible},  // none open
  };
  for (const RunCase& c : runs) {
    SCOPED_TRACE(c.body);
    std::int32_t n = 0;
    const std::string uses = "Uses KELSCRIPT \"KCMATH.LTL\" missing(a LongInt) LongInt endUses";
    const DWORD rc = runCaller(uses, c.body, &n);
    EXPECT_NE(rc, 0u);
    EXPECT_EQ(newestCode(), DWORD(c.code));
    EXPECT_EQ(kelexec::kelOpenScriptLibraryCount(), 0);
    ClearErrorStack(app());
  }
}

// Two libraries that hold each other through their global Library variables: when the caller
// lets go of the last variable outside them, both close events run (each tells a third library,
// which the caller also holds) and both documents are unloaded.
TEST_F(LibraryCallTest, LibrariesHoldingEachOtherCloseTogetherWithTheLastOutsideVariable) {
  for (const char* doc : {"KCRINGA.LSL", "KCRINGB.LSL", "KCLOG.LSL"}) std::ofstream(priv / doc) << "a library's document";
  auto write = [&](const char* name, const char* uses, const char* vars, std::vector<std::string> methods) {
    Job lib(true);
    if (*uses) ASSERT_EQ(Job::firstError(lib.request(kelRequestUses, uses)), "");
    ASSERT_EQ(Job::firstError(lib.request(kelRequestVar, vars)), "");
    int id = 40;
    for (const std::string& m : methods) {
      ASSERT_EQ(Job::firstError(lib.request(kelRequestHeaders, m, id, 0)), "") << m;
      ASSERT_EQ(Job::firstError(lib.request(kelRequestMethodBody, m, id, 0)), "") << m;
      ++id;
    }
    ASSERT_EQ(lib.finish(), 0);
    const std::string base = (priv / name).string();
    ASSERT_EQ(lib.writer.writeFile((base + ".LSL").c_str(), (base + ".LTL").c_str()), 0);
  };
  const std::string closeMethod =
      "method close()\r\n"
      "  log.note()\r\n"
      "endMethod\r\n";
  ASSERT_NO_FATAL_FAILURE(write("KCLOG", "", "Var closes LongInt endVar",
                                {"method note()\r\n"
                                 "  if not closes.isAssigned() then closes = 0 endIf\r\n"
                                 "  closes = closes + 1\r\n"
                                 "endMethod\r\n",
                                 "method count() LongInt\r\n"
                                 "  if not closes.isAssigned() then return 0 endIf\r\n"
                                 "  return closes\r\n"
                                 "endMethod\r\n"}));
  ASSERT_NO_FATAL_FAILURE(write("KCRINGB", "Uses KELSCRIPT \"KCLOG.LTL\" endUses", "Var other, log Library endVar",
                                {"method back() LongInt\r\n"
                                 "  log.open(\"KCLOG\")\r\n"
                                 "  if not other.open(\"KCRINGA\") then return -1 endIf\r\n"
                                 "  return 7\r\n"
                                 "endMethod\r\n",
                                 closeMethod}));
  ASSERT_NO_FATAL_FAILURE(write("KCRINGA", "Uses KELSCRIPT \"KCRINGB.LTL\" KELSCRIPT \"KCLOG.LTL\" endUses",
                                "Var other, log Library endVar",
                                {"method hold() LongInt\r\n"
                                 "  log.open(\"KCLOG\")\r\n"
                                 "  if not other.open(\"KCRINGB\") then return -1 endIf\r\n"
                                 "  return other.back()\r\n"
                                 "endMethod\r\n",
                                 closeMethod}));
  std::int32_t n = 0;
  std::string error;
  ASSERT_EQ(runCaller("Uses KELSCRIPT \"KCRINGA.LTL\" KELSCRIPT \"KCLOG.LTL\" endUses",
                      "  var a, lg Library endVar\r\n"
                      "  lg.open(\"KCLOG\")\r\n"
                      "  if not a.open(\"KCRINGA\") then return -1 endIf\r\n"
                      "  if a.hold() <> 7 then return -2 endIf\r\n"
                      "  if lg.count() <> 0 then return -3 endIf\r\n"
                      "  a.close()\r\n"
                      "  return lg.count()\r\n",
                      &n, &error),
            0u)
      << error;
  EXPECT_EQ(n, 2);
  EXPECT_EQ(kelexec::kelOpenScriptLibraryCount(), 0);
}

// A TableView declared and never used raises nothing; using it raises 35062 and fails the method.
TEST_F(LibraryCallTest, ATableViewIsRefusedOnlyWhenUsed) {
  std::int32_t n = 0;
  std::string error;
  EXPECT_EQ(runCaller("", "  var tv TableView endVar\r\n  return 5\r\n", &n, &error), 0u) << error;
  EXPECT_EQ(n, 5);
  const char* uses[] = {"  if tv.isAssigned() then return 1 endIf\r\n", "  tv.open(\"Orders\")\r\n",
                        "  dlgCopy(\"Orders\")\r\n", "  dlgNetWho()\r\n",
                        "  var tc TCursor endVar tc.attach(tv)\r\n"};
  for (const char* use : uses) {
    SCOPED_TRACE(use);
    clearStack();
    EXPECT_NE(runCaller("", std::string("  var tv TableView endVar\r\n") + use + "  return 5\r\n", &n, &error), 0u)
        << error;
    EXPECT_EQ(newestCode(), 35062u);
  }
}

// A library's Record, Array and DynArray types come with its Uses block: the caller declares
// variables of them, fills them and passes them to the library's methods, by reference and by
// value, and reads what the library put into them. A type of the same name declared in the
// caller's own module is its own (the library's are imported into the scope, not the module).
TEST_F(LibraryCallTest, RecordAndArrayTypesOfAUsesLibraryAreImported) {
  std::ofstream(priv / "KCTYPES.LSL") << "the types' document";
  {
    Job lib(true);
    ASSERT_EQ(Job::firstError(lib.request(kelRequestType,
                                          "Type LibRec = Record id LongInt label String endRecord\r\n"
                                          "  LibArr = Array[3] LongInt\r\n"
                                          "  LibDyn = DynArray[] LongInt\r\n"
                                          "endType\r\n")),
              "");
    const char* methods[] = {
        "method tally(var r LibRec, a LibArr, var d LibDyn) LongInt\r\n"
        "  var i, s LongInt endVar\r\n"
        "  s = r.id\r\n"
        "  for i from 1 to 3 s = s + a[i] endFor\r\n"
        "  r.label = r.label + \"!\"\r\n"
        "  d[\"seen\"] = s\r\n"
        "  return s\r\n"
        "endMethod\r\n",
        "method made() LibRec\r\n"
        "  var r LibRec endVar\r\n"
        "  r.id = 7 r.label = \"made\"\r\n"
        "  return r\r\n"
        "endMethod\r\n",
    };
    ASSERT_NO_FATAL_FAILURE(compileMethods(lib, methods));
    ASSERT_EQ(lib.writer.writeFile((priv / "KCTYPES.LSL").c_str(), (priv / "KCTYPES.LTL").c_str()), 0);
  }
  std::int32_t n = 0;
  std::string error;
  ASSERT_EQ(runCaller("Uses KELSCRIPT \"KCTYPES.LTL\" endUses",
                      "  var lib Library r, m LibRec a LibArr d LibDyn endVar\r\n"
                      "  if not lib.open(\"KCTYPES\") then return -1 endIf\r\n"
                      "  r.id = 1000 r.label = \"rec\"\r\n"
                      "  a[1] = 1 a[2] = 20 a[3] = 300\r\n"
                      "  if lib.tally(r, a, d) <> 1321 then return -2 endIf\r\n"
                      "  if r.label <> \"rec!\" then return -3 endIf\r\n"
                      "  if d[\"seen\"] <> 1321 then return -4 endIf\r\n"
                      "  m = lib.made()\r\n"
                      "  if m.label <> \"made\" then return -5 endIf\r\n"
                      "  return m.id\r\n",
                      &n, &error),
            0u)
      << error;
  EXPECT_EQ(n, 7);

  // The imported types are the library's: their fields, their array size, their element class.
  struct Case {
    const char* body;
    int message;
  } refused[] = {
      {"  var r LibRec endVar r.missing = 1 return 0\r\n", 0},
      {"  var a LibArr b Array[4] LongInt endVar a = b return 0\r\n", mIncompatible},
      {"  var d LibDyn e DynArray[] String endVar d = e return 0\r\n", mIncompatible},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.body);
    ASSERT_NE(runCaller("Uses KELSCRIPT \"KCTYPES.LTL\" endUses", c.body, &n, &error), 0u);
    if (c.message)
      EXPECT_EQ(error, msg(c.message));
    else
      EXPECT_FALSE(error.empty());
  }
}

}  // namespace library_test
}  // namespace kctest
