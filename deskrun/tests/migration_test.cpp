// The settings migration: when it copies, what it keeps, and its stamp.
#include "migration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/apputil.h"
#include "win32/errors.h"
#include "win32/headless.h"
#include "win32/registry.h"

namespace migration_test {

// Each test writes a machine-side tree under HKEY_LOCAL_MACHINE and, where needed, user values
// under HKEY_CURRENT_USER, runs a SettingsMigration and reads the registry back to see what was
// copied. Stamps are raw bytes built by stamp() on both sides, so the tests control which side is
// later. The tests share the same registry keys, so the fixture clears them before and after each
// one.
void setValue(HKEY root, const std::string& subKey, const char* name, DWORD type, const std::string& data) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}
// Lays v out lowest byte first: stamp(1000) is E8 03 and six zero bytes, and stamp(7, 4) is the
// REG_DWORD 7. The size must not exceed 8, as a shift by 64 bits or more is undefined.
std::string stamp(uint64_t v, size_t size = 8) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; i++) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
// Returns the stored bytes uncut, so text written by setValue, which stores no terminator,
// compares equal to the plain literal. A missing key and a missing value give different markers;
// data over 64 bytes also reads as "(none)".
std::string valueOf(HKEY root, const std::string& subKey, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "(no key)";
  char buffer[64] = {};
  DWORD size = sizeof buffer, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buffer, size) : "(none)";
}
// The deep delete takes a key under an opened one, never under a predefined root.
void removeTree(HKEY root, const std::string& path) {
  // The path needs a backslash: "SOFTWARE\\Tolvo\\Setup" opens "SOFTWARE\\Tolvo" and deletes
  // "Setup" below it.
  const size_t cut = path.rfind('\\');
  HKEY parent = nullptr;
  // With no parent there is nothing to delete, which lets clear() run when no test has written
  // yet.
  if (RegOpenKeyExA(root, path.substr(0, cut).c_str(), 0, KEY_ALL_ACCESS, &parent) != ERROR_SUCCESS) return;
  RegDeepDeleteKey(parent, path.substr(cut + 1).c_str(), 2, 20);
  RegCloseKey(parent);
}

class Migration : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  void clear() {
    removeTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolvo\\Setup");
    removeTree(HKEY_CURRENT_USER, "SOFTWARE\\Tolvo\\Setup");
    removeTree(HKEY_CURRENT_USER, "Software\\MigrationTest");
  }
  // A machine tree that mirrors HKEY_CURRENT_USER, stamped `machine`.
  void setUp(uint64_t machine, size_t size = 8) {
    setValue(HKEY_LOCAL_MACHINE, deskrun::kMigrationKey, "SetupTimeStamp", REG_BINARY, stamp(machine, size));
    // The path below the migration key repeats the path under HKEY_CURRENT_USER, so these values
    // are expected in Software\MigrationTest there.
    const std::string tree = std::string(deskrun::kMigrationKey) + "\\Software\\MigrationTest";
    setValue(HKEY_LOCAL_MACHINE, tree, "Filled", REG_SZ, "machine");
    setValue(HKEY_LOCAL_MACHINE, tree, "Empty", REG_SZ, "machine");
    setValue(HKEY_LOCAL_MACHINE, tree + "\\Deep", "New", REG_DWORD, stamp(7, 4));
  }
  // Every call makes a new object, so two calls in one test act as two starts of the program.
  bool migrate() {
    deskrun::SettingsMigration m;
    return m.migrated();
  }
  std::string user(const char* name, const char* sub = "") {
    return valueOf(HKEY_CURRENT_USER, std::string("Software\\MigrationTest") + sub, name);
  }
};

TEST_F(Migration, ANewerSetUpIsCopiedOnceWithoutReplacingTheUsersValues) {
  setUp(1000);
  setValue(HKEY_CURRENT_USER, "Software\\MigrationTest", "Filled", REG_SZ, "mine");
  // Stores zero bytes of data, the case that counts as empty, unlike a value that is absent.
  setValue(HKEY_CURRENT_USER, "Software\\MigrationTest", "Empty", REG_SZ, "");
  EXPECT_TRUE(migrate());
  EXPECT_EQ("mine", user("Filled")) << "a value with data stays";
  EXPECT_EQ("machine", user("Empty")) << "an empty value is replaced";
  EXPECT_EQ(stamp(7, 4), user("New", "\\Deep"));
  // Only the length is checked, since the test does not set the stamp that the migration writes.
  EXPECT_EQ(8u, valueOf(HKEY_CURRENT_USER, deskrun::kMigrationKey, "SetupTimeStamp").size());
  EXPECT_FALSE(migrate()) << "the user's stamp is now later than the set-up's";
}

TEST_F(Migration, TheStampsDecide) {
  const struct {
    uint64_t machine;
    size_t machineSize;
    uint64_t user;
    size_t userSize;
    bool migrates;
  } cases[] = {
      {500, 8, 500, 8, false},  // equal
      {501, 8, 500, 8, true},   // one unit later
      {499, 8, 500, 8, false},
      {501, 4, 500, 8, true},   // a stamp of another size proves nothing
      {499, 8, 500, 4, true},
  };
  for (const auto& c : cases) {
    // Without this, values copied in an earlier round would still be there and a round that must
    // not migrate would find "machine".
    clear();
    setUp(c.machine, c.machineSize);
    setValue(HKEY_CURRENT_USER, deskrun::kMigrationKey, "SetupTimeStamp", REG_BINARY, stamp(c.user, c.userSize));
    EXPECT_EQ(c.migrates, migrate()) << c.machine << " " << c.user;
    EXPECT_EQ(c.migrates ? "machine" : "(no key)", user("Empty")) << c.machine << " " << c.user;
  }
}

// True here means that the migration ran, not that it copied: the second start gives true again
// although the first has already left a user stamp.
TEST_F(Migration, WithoutAMachineTreeEveryStartStampsAndCopiesNothing) {
  EXPECT_TRUE(migrate());
  const std::string first = valueOf(HKEY_CURRENT_USER, deskrun::kMigrationKey, "SetupTimeStamp");
  EXPECT_EQ(8u, first.size());
  EXPECT_TRUE(migrate());
  EXPECT_EQ("(no key)", user("Empty"));
}

TEST_F(Migration, TheBenchmarkKeyShowsTheTimeTaken) {
  setUp(1);
  // The length 2 takes the terminator along with the digit.
  setValue(HKEY_LOCAL_MACHINE, deskrun::kMigrationBenchmarkKey, "", REG_SZ, std::string("1", 2));
  // Empties the log, so that the count below covers this migration's box alone.
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_TRUE(migrate());
  auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Benchmark of migration", boxes[0].caption);
  const std::string& t = boxes[0].text;
  ASSERT_EQ(0u, t.find("\n\rTime to execute migration: ")) << t;
  ASSERT_GT(t.size(), 9u);
  EXPECT_EQ(" s\r\n\r\n", t.substr(t.size() - 6));
  // The heading is 29 characters and the ending 6, together 35: a text of 43 characters leaves a
  // number of 8, such as 0.001234.
  const std::string number = t.substr(29, t.size() - 35);
  ASSERT_NE(std::string::npos, number.find('.')) << number;
  EXPECT_EQ(6u, number.size() - number.find('.') - 1) << "six decimals: " << number;
  // clear() does not name this key, so the test removes it itself.
  removeTree(HKEY_LOCAL_MACHINE, deskrun::kMigrationBenchmarkKey);
}

}  // namespace migration_test
