// A Kelscript module compiled from source for the database objects' script tests, with a call
// of one of its procedures that takes a String and answers a LongInt.
#pragma once
#include <memory>
#include <string>

#include "dbfixture.h"
#include "testsupport/scripttest.h"

namespace keldbtest {

struct DbScript {
  explicit DbScript(const std::string& source) {
    errors = kctest::Job::firstError(job.procs(source));
    if (errors.empty()) {
      if (job.finish() != 0) {
        errors = "the module could not be finished";
        return;
      }
      module = std::make_unique<kctest::Module>(*job.parser.output());
    }
  }
  // Runs a procedure with a String argument answering a LongInt; -1000 when it failed (the
  // first entry of the error stack in *failure when asked for).
  long run(const std::string& name, const char* text, DWORD* failure = nullptr) {
    std::uint32_t result = 0, arg = 0;
    kelDatum* r = module->scratch(kelClassLongInt, &result);
    kelDatum* a = module->scratch(kelClassString, &arg);
    kelAssignString(a, text);
    const DWORD rc = module->call(name, {arg, result});
    if (rc) {
      LPSTR message = nullptr;
      DWORD code = 0;
      GetErrorStack(AppGetInfo(), 0, &code, nullptr, &message, nullptr);
      if (failure)
        *failure = code;
      else
        ADD_FAILURE() << name << " failed: " << code << " " << (message ? message : "");
      return -1000;
    }
    return kelLongIntValue(r);
  }
  kctest::Job job;
  std::string errors;
  std::unique_ptr<kctest::Module> module;
};

// A script of these tests compiles: a script the compiler refuses fails the test.
#define DBSCRIPT_ASSERT_COMPILED(s) ASSERT_EQ((s).errors, "") << "the compiler refuses the script"

}  // namespace keldbtest
