// Compiled scripts that reach container elements through their cells: a cell that a running
// method holds on its operand stack keeps naming its element while the method touches many
// other element blocks meanwhile.
#include <memory>
#include <string>

#include "kc_support.h"
#include "kelrun/RTL/datum.h"

namespace kctest {
namespace {

struct Compiled {
  explicit Compiled(const std::string& source) {
    errors = Job::firstError(job.procs(source));
    if (errors.empty()) {
      EXPECT_EQ(job.finish(), 0);
      module = std::make_unique<Module>(*job.parser.output());
    }
  }
  // Runs a procedure without arguments that answers a LongInt; answers it (or the failure).
  std::int32_t run(const std::string& name, DWORD* failure = nullptr) {
    std::uint32_t cell = 0;
    kelDatum* v = module->scratch(kelClassLongInt, &cell);
    const DWORD rc = module->call(name, {cell});
    if (failure) {
      *failure = rc;
    } else if (rc != 0) {
      LPSTR text = nullptr;
      DWORD code = 0;
      GetErrorStack(AppGetInfo(), 0, &code, nullptr, &text, nullptr);
      ADD_FAILURE() << name << " failed: " << rc << " " << code << " " << (text ? text : "");
    }
    return rc ? -1 : kelLongIntValue(v);
  }
  Job job;
  std::string errors;
  std::unique_ptr<Module> module;
};

// d["k1"] + (d["k2"] + (... + d["kN"])): every operand's cell is on the stack before the first
// addition, and each DynArray item is an element block of its own.
std::string nestedSum(const std::string& container, int n, int step, int first) {
  std::string e;
  for (int k = 0; k < n; ++k) {
    if (k) e += " + (";
    e += container + "[" + (container == "d" ? "\"k" + std::to_string(first + k * step) + "\"" : std::to_string(first + k * step)) + "]";
  }
  for (int k = 1; k < n; ++k) e += ")";
  return e;
}

TEST_F(CompilerTest, HeldElementCellsKeepTheirElements) {
  const int n = 24;  // more element blocks than the value layer's 16 areas
  std::string fill = "  for i from 1 to " + std::to_string(n) + " d[\"k\" + String(i)] = i endFor\r\n";
  const std::string dynSum =
      "proc dynSum() LongInt\r\n"
      "  var d DynArray[] LongInt i LongInt endVar\r\n" + fill +
      "  return " + nestedSum("d", n, 1, 1) + "\r\n"
      "endProc\r\n";
  // A block holds at most 2048 elements: elements 2048 apart lie in different blocks.
  const std::string arrSum =
      "proc arrSum() LongInt\r\n"
      "  var a Array[" + std::to_string(2048 * n) + "] LongInt i LongInt endVar\r\n"
      "  for i from 1 to " + std::to_string(n) + " a[(i - 1) * 2048 + 1] = i endFor\r\n"
      "  return " + nestedSum("a", n, 2048, 1) + "\r\n"
      "endProc\r\n";
  const int total = n * (n + 1) / 2;
  const struct {
    const char* name;
    std::string source;
    std::int32_t want;
  } cases[] = {
      {"DYNSUM", dynSum, total},
      {"ARRSUM", arrSum, total},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Compiled c(k.source);
    ASSERT_EQ(c.errors, "");
    EXPECT_EQ(c.run(k.name), k.want);
  }
}

}  // namespace
}  // namespace kctest
