// The print tests' own system folder: for each test the process's Windows home (and with it
// WIN.INI, whose [windows] "device" and [devices] lines the printing services read and the
// spooler keeps) moves to a new scratch folder, so that the printers and settings of the
// user's own profile, or lines left there by a test process that died, cannot change what a
// print test sees. The desktop of the test is made and dropped inside it.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "deskfixture.h"

class PrintHomeTest : public DeskTest {
 protected:
  void SetUp() override {
    const char* home = std::getenv("VANDREL_HOME");
    hadHome_ = home != nullptr;
    savedHome_ = home ? home : "";
    char name[] = "/tmp/vrprnhomeXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    scratchHome_ = name;
    setenv("VANDREL_HOME", scratchHome_.c_str(), 1);
    DeskTest::SetUp();
  }
  void TearDown() override {
    DeskTest::TearDown();
    if (hadHome_)
      setenv("VANDREL_HOME", savedHome_.c_str(), 1);
    else
      unsetenv("VANDREL_HOME");
    if (!scratchHome_.empty()) {
      EXPECT_EQ(std::system(("rm -rf '" + scratchHome_ + "'").c_str()), 0);
    }
  }
  // The scratch folder's WIN.INI.
  std::string ProfileFile() const { return scratchHome_ + "/c/WINDOWS/win.ini"; }

 private:
  bool hadHome_ = false;
  std::string savedHome_, scratchHome_;
};
