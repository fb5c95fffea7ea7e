// New identifiers: random version-4 values that do not repeat, and a refused null.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "win32/errors.h"
#include "win32/rpc.h"

namespace uuid_test {

TEST(Identifiers, AreRandomVersionFourAndDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    UUID u{};
    ASSERT_EQ(UuidCreate(&u), RPC_S_OK);
    EXPECT_EQ(u.Data3 >> 12, 4) << "version 4";
    EXPECT_EQ(u.Data4[0] & 0xC0, 0x80) << "variant 1";
    seen.insert(std::string(reinterpret_cast<const char*>(&u), sizeof u));
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(UuidCreate(nullptr), ERROR_INVALID_PARAMETER);
}

}  // namespace uuid_test
