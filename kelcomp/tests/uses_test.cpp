// `Uses` blocks: outside procedures declared with their prototypes, called from compiled
// source, bound through the executor's library loader and run.
#include <algorithm>

#include "kc_support.h"
#include <filesystem>
#include <fstream>

namespace kctest {
namespace uses_test {

using namespace kelcomp;

// Names are upper case as the scanner folds them; an external name keeps its case.
const char kUses[] =
    "Uses KCUSES\r\n"
    "  KcCombine(a CLONG, b CLONG) CLONG\r\n"
    "  combineAgain(a CLONG, b CLONG) CLONG [STDCALL \"KcCombine\"]\r\n"
    "  KcNext(w CWORD) CWORD [CDECL]\r\n"
    "  KcHalf(v CLONG) CDOUBLE\r\n"
    "  KcStore(v CLONG)\r\n"
    "  KcStored() CLONG\r\n"
    "endUses\r\n";

// A module bound for running: the writer's module through kelBindModule (null resolver: the
// executor finds the library itself), its initialiser run.
struct Bound {
  Bound(Job& job, kxtest::World* w, std::uint32_t form) : world(w), form(form) {
    if (job.finish() != 0) return;
    out = job.parser.output();
    if (job.writer.build() != 0) return;
    bind(&job.writer);
  }
  // A module read back from its file.
  Bound(kelexec::kelDLL* module, const kelModuleOutput* o, kxtest::World* w, std::uint32_t form)
      : world(w), form(form), out(o) {
    bind(module);
  }
  void bind(kelexec::kelDLL* module) {
    rc = kelexec::kelBindModule(module, form, nullptr, bound);
    if (rc != 0 || !bound) return;
    scratch.assign(256, 0);
    scratchBase = kelexec::kelMapArea(scratch.data(), std::uint32_t(scratch.size()), true);
    kelexec::kelSetEnvironmentData(world->objects[form].env, bound->dataBase);
    const std::uint32_t self[] = {form};
    initialised = kelexec::kelCallMethodGuarded(&bound->initialiser, 0, self, 1) == 0;
  }
  ~Bound() {
    for (kelDatum* v : values) kelClear(v);
    if (bound && initialised) {
      const std::uint32_t self[] = {form};
      kelexec::kelCallMethodGuarded(&bound->finaliser, 0, self, 1);
    }
    bound.reset();
    if (kelEnvironment* env = world->objects[form].env) {
      kelexec::kelSetEnvironmentData(env, 0);
      kelexec::kelSetEnvironmentModule(env, nullptr);  // the module belongs to the test
    }
    if (scratchBase) kelexec::kelUnmapArea(scratchBase);
  }
  // Runs a procedure without arguments answering a LongInt.
  std::int32_t run(const std::string& name, DWORD* failure = nullptr) {
    std::uint32_t entry = 0;
    for (const auto& m : out->methods)
      if (m.mangled.compare(0, name.size(), name) == 0 && static_cast<unsigned char>(m.mangled[name.size()]) < 32)
        entry = m.entry;
    EXPECT_NE(entry, 0u) << name;
    auto* r = reinterpret_cast<kelDatum*>(scratch.data() + 32 * values.size());
    kelexec::kelInitDatum(kelClassLongInt, r, 0);
    values.push_back(r);
    const std::uint32_t cell = scratchBase + std::uint32_t(32 * (values.size() - 1));
    const kelexec::kelCompiledMethod m{kelexec::kelExecuteMethod, bound->codeBase + entry, bound->dataBase};
    const DWORD rc = kelexec::kelCallMethodGuarded(&m, 0, &cell, 1);
    if (failure)
      *failure = rc;
    else
      EXPECT_EQ(rc, 0u) << name;
    return kelLongIntValue(r);
  }
  kxtest::World* world;
  std::uint32_t form;
  const kelModuleOutput* out = nullptr;
  std::unique_ptr<kelexec::kelBoundModule> bound;
  int rc = -1;
  bool initialised = false;
  std::vector<std::uint8_t> scratch;
  std::uint32_t scratchBase = 0;
  std::vector<kelDatum*> values;
};

TEST_F(CompilerTest, OutsideProceduresOfUsesBlocksAreCalledWithConvertedValues) {
  Job job(true);
  ASSERT_EQ(Job::firstError(job.request(kelRequestUses, kUses)), "");
  ASSERT_EQ(Job::firstError(job.procs("proc combined() LongInt\r\n"
                                      "  var n LongInt endVar n = 7\r\n"
                                      "  return KcCombine(n, 3) + combineAgain(1, 2) * 10000\r\n"
                                      "endProc\r\n"
                                      "proc nested() LongInt\r\n"
                                      "  return KcCombine(KcCombine(1, 2), KcNext(41))\r\n"
                                      "endProc\r\n"
                                      "proc halves() LongInt\r\n"
                                      "  var h Number endVar h = KcHalf(9)\r\n"
                                      "  if h <> 4.5 then return -1 endIf\r\n"
                                      "  return 1\r\n"
                                      "endProc\r\n"
                                      "proc stored() LongInt\r\n"
                                      "  KcStore(1234)\r\n"
                                      "  return KcStored()\r\n"
                                      "endProc\r\n")),
            "");
  Bound b(job, world, kForm);
  ASSERT_EQ(b.rc, 0);
  ASSERT_TRUE(b.initialised);
  EXPECT_FALSE(b.bound->importMissing);
  // Every call left an import: procedure (the external name when given), library and the
  // operand that binding filled.
  ASSERT_EQ(b.out->imports.size(), 8u);
  std::vector<std::string> procedures;
  for (const auto& i : b.out->imports) {
    procedures.push_back(i.procedure);
    EXPECT_EQ(i.library, "KCUSES");
  }
  EXPECT_EQ(std::count(procedures.begin(), procedures.end(), "KCCOMBINE"), 3);
  EXPECT_EQ(std::count(procedures.begin(), procedures.end(), "KcCombine"), 1);
  EXPECT_EQ(std::count(procedures.begin(), procedures.end(), "COMBINEAGAIN"), 0);
  EXPECT_EQ(b.run("COMBINED"), 703 + 102 * 10000);
  EXPECT_EQ(b.run("NESTED"), 102 * 100 + 42);
  EXPECT_EQ(b.run("HALVES"), 1);
  EXPECT_EQ(b.run("STORED"), 1234);
}

// Each C result type comes back as its value: CWORD as a 16-bit word (SmallInt), CLONG and
// CHANDLE as LongInt, CDOUBLE and CLONGDOUBLE as Number. A number argument that looks like an
// address reaches the procedure as the number it is.
TEST_F(CompilerTest, OutsideProcedureResultsOfEveryCTypeAndNumbersThatLookLikeAddresses) {
  Job job(true);
  ASSERT_EQ(Job::firstError(job.request(1,
                                        "Uses KCUSES\r\n"
                                        "  KcWordOf(v CLONG) CWORD\r\n"
                                        "  KcLongOf(v CLONG) CLONG\r\n"
                                        "  KcDoubleOf(v CLONG) CDOUBLE\r\n"
                                        "  KcLongDoubleOf(v CLONG) CLONGDOUBLE\r\n"
                                        "  KcHandleOf(v CLONG) CHANDLE\r\n"
                                        "  KcStore(v CLONG)\r\n"
                                        "  KcStored() CLONG\r\n"
                                        "endUses\r\n")),
            "");
  ASSERT_EQ(
      Job::firstError(job.procs("proc wordOf() LongInt var s SmallInt endVar s = KcWordOf(65534) return s endProc\r\n"
                                "proc longOf() LongInt return KcLongOf(-70000) endProc\r\n"
                                "proc doubleOf() LongInt\r\n"
                                "  var n Number endVar n = KcDoubleOf(9)\r\n"
                                "  if n <> 9.25 then return -1 endIf return 1\r\n"
                                "endProc\r\n"
                                "proc longDoubleOf() LongInt\r\n"
                                "  var n Number endVar n = KcLongDoubleOf(9)\r\n"
                                "  if n <> 9.5 then return -1 endIf return 1\r\n"
                                "endProc\r\n"
                                "proc handleOf() LongInt return KcHandleOf(123456) endProc\r\n"
                                "proc addressLike() LongInt\r\n"
                                "  var n LongInt endVar n = 1073741840\r\n"
                                "  KcStore(n)\r\n"
                                "  return KcStored()\r\n"
                                "endProc\r\n")),
      "");
  Bound b(job, world, kForm);
  ASSERT_EQ(b.rc, 0);
  ASSERT_TRUE(b.initialised);
  struct Row {
    const char* proc;
    std::int32_t expected;
  } rows[] = {{"WORDOF", -2},      {"LONGOF", -70000},   {"DOUBLEOF", 1},
              {"LONGDOUBLEOF", 1}, {"HANDLEOF", 123456}, {"ADDRESSLIKE", 1073741840}};
  for (const Row& r : rows) EXPECT_EQ(b.run(r.proc), r.expected) << r.proc;
}

// A small script compiled from source is written as a module file, read back, bound and run.
TEST_F(CompilerTest, CompiledScriptWrittenAsAModuleFileLoadsBackAndRuns) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kcfile_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "Small.fsl") << "the form's document";
  Job job(true);
  ASSERT_EQ(Job::firstError(job.request(kelRequestUses, kUses)), "");
  ASSERT_EQ(Job::firstError(job.procs("proc twice(n LongInt) LongInt return n * 2 endProc\r\n"
                                      "proc answer() LongInt\r\n"
                                      "  var i, sum LongInt endVar sum = 0\r\n"
                                      "  for i from 1 to 3 sum = sum + twice(i) endFor\r\n"
                                      "  return KcCombine(sum, 30)\r\n"
                                      "endProc\r\n"
                                      // The text "0" is a name like any other, not the name list's seed.
                                      "proc zero() LongInt\r\n"
                                      "  var s String endVar s = \"0\" + \"1\"\r\n"
                                      "  if s = \"01\" then return 1 endIf return 0\r\n"
                                      "endProc\r\n")),
            "");
  ASSERT_EQ(job.finish(), 0);
  const fs::path file = dir / "Small.FTL";
  ASSERT_EQ(job.writer.writeFile((dir / "Small.fsl").c_str(), file.c_str()), 0);
  {
    std::ifstream in(file, std::ios::binary);
    char mz[2] = {};
    in.read(mz, 2);
    EXPECT_EQ(std::string(mz, 2), "MZ");
  }
  int error = -1;
  kelexec::kelDLLFile* f = kelexec::LoadPDllFile(file.c_str(), &error);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(error, 0);
  // The symbol block travels in the file unchanged.
  const kelexec::kelModuleBlock sym = f->symbolBlock();
  ASSERT_TRUE(sym);
  EXPECT_EQ(std::vector<std::uint8_t>(sym.data, sym.data + sym.size), job.parser.output()->symbols);
  f->releaseBlock();
  {
    Bound b(f, job.parser.output(), world, kForm);
    ASSERT_EQ(b.rc, 0);
    ASSERT_TRUE(b.initialised);
    EXPECT_EQ(b.run("ANSWER"), 12 * 100 + 30);
    EXPECT_EQ(b.run("ZERO"), 1);
  }
  f->release();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The limits of a module: code up to its buffer's reservation, outside calls within the 16-bit
// code offsets of the import tables, datum lists within their 16-bit counts. Each gives 27034 at
// the line that passes it.
TEST_F(CompilerTest, ModulesPastTheirLimitsGiveOutOfMemoryAtTheLine) {
  struct Case {
    const char* what;
    std::string body;
    int line;  // of the message, counted from the proc's first line
  } cases[] = {
      {"an outside call past 64 KB of code", "", 2503},
      {"65536 constants", "", 65536},
      {"code past 2 MB", "", 0},
  };
  for (int k = 0; k < 2500; ++k) cases[0].body += "i=i+1\r\n";
  cases[0].body += "i=i+1\r\ni=i+1\r\nKcStore(i)\r\n";
  for (int k = 1; k <= 65536; ++k) cases[1].body += "i=" + std::to_string(100000 + k) + "\r\n";
  for (int k = 0; k < 80000; ++k) cases[2].body += "i=i+1\r\n";
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    ASSERT_EQ(Job::firstError(job.request(kelRequestUses, kUses)), "");
    const std::vector<Message> m = job.procs("proc p()\r\nvar i LongInt endVar\r\n" + c.body + "endProc\r\n");
    ASSERT_EQ(Job::firstError(m), msg(mOutOfMemory));
    for (const Message& e : m)
      if (!e.warning && c.line) {
        EXPECT_EQ(e.line, c.line + 2);
      }
  }
}

// Declarations and calls that are refused, each with its message.
TEST_F(CompilerTest, UsesDeclarationsAndOutsideCallsGiveTheirMessages) {
  const std::string longName(128, 'x');
  struct Case {
    std::string uses, procs;
    int message;
  } cases[] = {
      {"Uses KCUSES f(a CLONG) [CDECL PASCAL] endUses", "", 27165},
      {"Uses KCUSES f(a CLONG) [\"a\" \"b\"] endUses", "", 27166},
      {"Uses KCUSES f(a CLONG) [\"" + longName + "\"] endUses", "", 27167},
      {"Uses KCUSES f(a CLONG) f(b CLONG) endUses", "", 27120},
      {"Uses f(a CLONG) endUses", "", 27128},
      {"Uses KCUSES f(a CLONG) CLONG endUses", "proc p() LongInt return f(\"text\") endProc", 27093},
      {"Uses KCUSES f(a CLONG) endUses", "proc p() LongInt return f(1) endProc", 27084},
      {"Uses KCUSES f(var a CLONG) endUses", "proc p() var n LongInt endVar f(n) endProc", 27093},
      {"Uses kelscript \"NOSUCH\" endUses", "", 24600},
      {"Uses KCUSES endUses", "proc p() var n CLONG endVar endProc", 27064},
      // After a parameter's type only ')' or ',' may follow, and ')' comes first.
      {"Uses KCUSES f(a CLONG b CLONG) endUses", "", 27143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uses + " / " + c.procs);
    Job job;
    std::vector<Message> m = job.request(kelRequestUses, c.uses);
    if (Job::firstError(m).empty() && !c.procs.empty()) m = job.procs(c.procs);
    EXPECT_EQ(Job::firstError(m), msg(c.message));
  }
}

}  // namespace uses_test
}  // namespace kctest
