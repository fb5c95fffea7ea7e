// What the system services' script tests share: a module compiled from source and run in the
// database objects' world (a desktop with its session over a working folder of its own), with
// its procedures that take a String and answer a String or a LongInt.
#pragma once
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "dbscript.h"

namespace kelsystest {

using keldbtest::DbObjectTest;

struct Script : keldbtest::DbScript {
  using DbScript::DbScript;
  // The compiler keeps procedure names in upper case.
  static std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  long run(const std::string& name, const char* arg, DWORD* failure = nullptr) {
    return DbScript::run(upper(name), arg, failure);
  }
  // Runs a procedure that takes a String and answers a String; "<failed n>" when it failed
  // with the newest code n.
  std::string text(const std::string& name, const char* arg = "") {
    std::uint32_t result = 0, in = 0;
    kelDatum* r = module->scratch(kelClassString, &result);
    kelDatum* a = module->scratch(kelClassString, &in);
    kelAssignString(a, arg);
    const DWORD rc = module->call(upper(name), {in, result});
    if (rc) {
      DWORD code = 0;
      GetErrorStack(AppGetInfo(), 0, &code, nullptr, nullptr, nullptr);
      return "<failed " + std::to_string(code) + ">";
    }
    return kelIsAssigned(r) ? kelTextOf(r) : "<unassigned>";
  }
};

inline std::string NewestText() {
  LPSTR text = nullptr;
  GetErrorStack(AppGetInfo(), 0, nullptr, nullptr, &text, nullptr);
  return text ? text : "";
}

}  // namespace kelsystest
