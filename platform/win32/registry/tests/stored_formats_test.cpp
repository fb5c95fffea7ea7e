// The registry file as the i386 build wrote it (tests/data/registry.txt): read back, every
// key, class, time and value is the one written; written again by this build, the file
// has the same bytes.
#include <cstdlib>

#include "registry_sample.h"
#include "regtest.h"
#include "testsupport/hostfiles.h"

namespace stored_formats_test {

std::string Fixture() { return vrtest::ReadHostFile(std::string(std::getenv("VR_TEST_DATA")) + "/registry.txt"); }

// A FILETIME counts 100 ns steps in two 32-bit halves; joining them gives one number, so a whole
// second can be added as 10000000.
uint64_t FileTimeOf(const SYSTEMTIME& t) {
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&t, &ft));
  return (uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime;
}

TEST_F(RegistryTest, FileOfTheI386BuildReadsBackEqual) {
  std::string fixture = Fixture();
  ASSERT_FALSE(fixture.empty());
  // The fixture has made the registry start empty, so the file is put in place first and then
  // loaded by a second reload.
  vrtest::WriteHostFile(vrplat::RegistryFilePath(), fixture);
  vrplat::RegistryReload();

  const uint64_t first = FileTimeOf(regsample::SampleClock());
  const auto& keys = regsample::Keys();
  for (size_t k = 0; k < keys.size(); ++k) {
    SCOPED_TRACE(keys[k].path);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(keys[k].root, keys[k].path, 0, KEY_READ, &key), ERROR_SUCCESS);
    char keyClass[64] = {};
    // The counts start at values no sample key has, so a query that left them unset would fail
    // below, even for the last key, which has no values.
    DWORD classSize = sizeof keyClass, subkeys = 9, values = 99;
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKeyA(key, keyClass, &classSize, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, &written),
              ERROR_SUCCESS);
    EXPECT_STREQ(keyClass, keys[k].keyClass);
    // The sample's clock moves 1000 ms before each key but the first: key 3 must be 30000000 steps
    // after key 0.
    EXPECT_EQ((uint64_t)written.dwHighDateTime << 32 | written.dwLowDateTime, first + 10000000ull * k);
    // No sample path lies below another, so each opened key is a leaf.
    EXPECT_EQ(subkeys, 0u);

    DWORD expected = 0;
    for (const regsample::SampleValue& v : regsample::Values()) {
      if (v.key != static_cast<int>(k)) continue;
      ++expected;
      ValueRead r = QueryValue(key, v.name.c_str());
      ASSERT_EQ(r.status, ERROR_SUCCESS) << v.name;
      EXPECT_EQ(r.type, v.type) << v.name;
      // Comparing whole strings counts length and inner zeros: "Short dword" must come back as 2
      // bytes, not widened to 4.
      EXPECT_EQ(r.data, v.data) << v.name;
    }
    EXPECT_EQ(values, expected);
    // Values enumerate in the order they were made.
    DWORD index = 0;
    for (const regsample::SampleValue& v : regsample::Values()) {
      if (v.key != static_cast<int>(k)) continue;
      char name[64];
      // The call replaces the buffer size with the name's length, so it is set anew for each
      // value; the unnamed value gives 0.
      DWORD nameSize = sizeof name;
      ASSERT_EQ(RegEnumValueA(key, index++, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
      EXPECT_EQ(std::string(name, nameSize), v.name);
    }
    RegCloseKey(key);
  }
}

TEST_F(RegistryTest, SampleWrittenByThisBuildHasTheBytesOfTheI386File) {
  ASSERT_EQ(regsample::Write(), "");
  // No reload comes between, so what Write() stored must already be in the file here.
  EXPECT_EQ(vrtest::ReadHostFile(vrplat::RegistryFilePath()), Fixture());
}

}  // namespace stored_formats_test
