// Test runner of the desktop program. A test that needs a second desktop process starts this
// executable again with DESKRUN_TEST_ROLE set; the role runs instead of the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "roles.h"

int main(int argc, char** argv) {
  if (const char* role = std::getenv("DESKRUN_TEST_ROLE")) return deskrun_test::RunRole(role);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
