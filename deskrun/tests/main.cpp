// Test runner of the desktop program. A test that needs a second desktop process starts this
// executable again with DESKRUN_TEST_ROLE set; the role runs instead of the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "roles.h"

// The libraries that export an ordinal table each define the table's symbol, and the desktop
// loads several of them; under AddressSanitizer that counts as one global defined twice.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

int main(int argc, char** argv) {
  if (const char* role = std::getenv("DESKRUN_TEST_ROLE")) return deskrun_test::RunRole(role);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
