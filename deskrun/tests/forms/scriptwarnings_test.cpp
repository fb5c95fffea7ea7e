// A script's warnings stand on its form's error stack, where the error functions find them.
#include <gtest/gtest.h>

#include <string>

#include "coresvc/errstack.h"
#include "docfixture.h"
#include "kelexec/kelexec.h"
#include "layoutrt/display.h"
#include "testsupport/hostfiles.h"
#include "vrplat/hostpath.h"

namespace scriptwarnings_test {

class ScriptWarnings : public docfile_test::DocFileBase {
 protected:
  void TearDown() override {
    ClearErrorStack(app);
    DocFileBase::TearDown();
  }
};

TEST_F(ScriptWarnings, AFailedReadFromFileIsOnTheScriptsErrorStack) {
  const std::string host = vrtest::MakeScratchFolder("vrwarn");
  ASSERT_FALSE(host.empty());
  // Backslashes doubled: the paths stand in script string literals.
  std::string folder;
  for (char c : vrplat::DosPathOf(host)) folder += c == '\\' ? std::string("\\\\") : std::string(1, c);
  const std::string present = folder + "\\\\present.txt";
  vrtest::WriteHostFile(host + "/present.txt", "some text");
  const std::string missing = folder + "\\\\missing.txt";
  const std::string declarations = "var s String ok Logical n LongInt endVar";
  // The warning of the failed read: errorCode() sees it (a SmallInt), and the script goes on.
  EXPECT_EQ(34825, ExecuteStringInternal(("ok = s.readFromFile(\"" + missing +
                                          "\")\r\nif ok then formReturn(-1) return endIf\r\nn = errorCode()\r\n"
                                          "if n < 0 then n = n + 65536 endIf\r\nformReturn(n)")
                                             .c_str(),
                                         declarations.c_str()));
  // A read that works leaves nothing.
  EXPECT_EQ(0, ExecuteStringInternal(("ok = s.readFromFile(\"" + present +
                                      "\")\r\nif not ok then formReturn(-1) return endIf\r\nformReturn(errorCode())")
                                         .c_str(),
                                     declarations.c_str()));
  vrtest::RemoveScratchFolder(host);
}

}  // namespace scriptwarnings_test
