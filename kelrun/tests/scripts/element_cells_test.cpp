// Compiled scripts that reach container elements through their cells: a cell that a running
// method holds on its operand stack keeps naming its element while the method touches many
// other element blocks meanwhile.
#include <memory>
#include <string>

#include "testsupport/scripttest.h"
#include "kelrun/RTL/datum.h"

namespace kctest {
namespace element_cells_test {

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
    e += container + "[" +
         (container == "d" ? "\"k" + std::to_string(first + k * step) + "\"" : std::to_string(first + k * step)) + "]";
  }
  for (int k = 1; k < n; ++k) e += ")";
  return e;
}

TEST_F(CompilerTest, HeldElementCellsKeepTheirElements) {
  const int n = 24;  // more element blocks than the value layer's 16 areas
  std::string fill = "  for i from 1 to " + std::to_string(n) + " d[\"k\" + String(i)] = i endFor\r\n";
  const std::string dynSum =
      "proc dynSum() LongInt\r\n"
      "  var d DynArray[] LongInt i LongInt endVar\r\n" +
      fill + "  return " + nestedSum("d", n, 1, 1) +
      "\r\n"
      "endProc\r\n";
  // A block holds at most 2048 elements: elements 2048 apart lie in different blocks.
  const std::string arrSum =
      "proc arrSum() LongInt\r\n"
      "  var a Array[" +
      std::to_string(2048 * n) +
      "] LongInt i LongInt endVar\r\n"
      "  for i from 1 to " +
      std::to_string(n) +
      " a[(i - 1) * 2048 + 1] = i endFor\r\n"
      "  return " +
      nestedSum("a", n, 2048, 1) +
      "\r\n"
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

// Element stores and the other refusals of the values in compiled scripts: a value the element
// takes is stored; a refusal fails the procedure with its message on the error stack.
TEST_F(CompilerTest, ElementStoresAndRefusalsInScripts) {
  const auto proc = [](const std::string& locals, const std::string& body) {
    return "proc p() LongInt\r\n  var " + locals + " endVar\r\n" + body + "endProc\r\n";
  };
  const std::string small = "a Array[4096] SmallInt i LongInt s SmallInt";
  const struct {
    const char* name;
    std::string source;
    std::int32_t want;             // the answer when the procedure succeeds
    DWORD code;                    // else the newest code on the error stack
    const char* text;              // and the start of its text
    const char* reason = nullptr;  // and the reason it ends with
  } cases[] = {
      {"SmallInt constant", proc(small, "  a[2049] = 7\r\n  return a[2049]\r\n"), 7, 0, ""},
      {"SmallInt variable", proc(small, "  s = -32768\r\n  i = 4096\r\n  a[i] = s\r\n  return a[4096]\r\n"), -32768, 0,
       ""},
      {"LongInt converted in range", proc(small, "  i = 2049\r\n  a[i] = smallInt(i)\r\n  return a[i]\r\n"), 2049, 0,
       ""},
      {"LongInt in range", proc(small, "  i = 2\r\n  a[i] = i\r\n  return 1\r\n"), 0, 34837,
       "Cannot convert data of type 'LongInt' to SmallInt."},
      {"LongInt out of range", proc(small, "  i = 40000\r\n  a[1] = i\r\n  return 1\r\n"), 0, 34837,
       "Cannot convert data of type 'LongInt' to SmallInt."},
      {"LongInt converted out of range", proc(small, "  i = 40000\r\n  a[1] = smallInt(i)\r\n  return 1\r\n"), 0, 34834,
       "Overflow. The source data is numerically too large (positive or negative) to store in the destination."},
      {"index beyond the limit", proc("a Array[10] SmallInt i LongInt", "  i = 11\r\n  a[i] = 3\r\n  return 1\r\n"), 0,
       34948, "The specified array index is out of bounds. The index is  11, and the array limit is 10."},
      {"SmallInt overflow", proc(small, "  s = 32767\r\n  s = s + 1\r\n  return 1\r\n"), 0, 33539,
       "Number is out of range for the given type."},
      {"division by zero", proc(small, "  i = 0\r\n  i = 10 / i\r\n  return 1\r\n"), 0, 34849,
       "Cannot divide by zero."},
      {"fixed array resized", proc("a Array[10] SmallInt", "  a.setSize(5)\r\n  return 1\r\n"), 0, 34947,
       "The 'setSize' operation is not allowed on fixed-size arrays."},
      {"range beyond the count", proc("a Array[] SmallInt", "  a.setSize(4)\r\n  a.remove(2, 5)\r\n  return 1\r\n"), 0,
       34840, "Array:Method:remove: The value of the parameter, 'nElements', is not legal.", "The range is too large."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Compiled c(k.source);
    ASSERT_EQ(c.errors, "");
    std::uint32_t cell = 0;
    kelDatum* v = c.module->scratch(kelClassLongInt, &cell);
    clearStack();
    kelexec::kelSetSelf(kForm);  // the form's script runs the procedure: its failures are logged
    const DWORD rc = c.module->call("P", {cell}, kForm);
    kelexec::kelSetSelf(0);
    LPSTR text = nullptr;
    DWORD code = 0;
    GetErrorStack(AppGetInfo(), 0, &code, nullptr, &text, nullptr);
    if (!k.code) {
      EXPECT_EQ(rc, 0u);
      EXPECT_EQ(kelLongIntValue(v), k.want);
      EXPECT_EQ(code, 0u);
      continue;
    }
    EXPECT_EQ(rc, kelexec::kScriptException);
    EXPECT_EQ(code, k.code);
    // The message texts end with CR LF.
    const std::string got = text ? text : "";
    const std::string want = std::string(k.text) + (k.reason ? "" : "\r\n");
    EXPECT_EQ(got.substr(0, want.size()), want);
    if (k.reason) EXPECT_NE(got.find(std::string(k.reason) + "\r\n"), std::string::npos) << got;
  }
}

}  // namespace element_cells_test
}  // namespace kctest
