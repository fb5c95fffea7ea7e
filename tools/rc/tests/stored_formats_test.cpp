// The resource block is a stored format: tests/data/sample.rc (strings in two languages,
// dialogs, menus, accelerators, a bitmap, an icon, a cursor, data and version information)
// compiled by this build gives the bytes the i386 build's vrrc wrote (tests/data/sample.res).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rc_compiler.h"

namespace stored_formats_test {

std::string DataFile(const char* name) { return std::string(std::getenv("VR_TEST_DATA")) + "/" + name; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Dword(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(RcStoredFormat, SampleCompilesToTheBlockOfTheI386Build) {
  std::vector<uint8_t> fixture = ReadBytes(DataFile("sample.res"));
  ASSERT_GT(fixture.size(), 16u);
  vrrc::Compilation c = vrrc::CompileFile(DataFile("sample.rc"));
  std::vector<uint8_t> block = vrrc::BuildBlock(c.resources);
  ASSERT_EQ(block.size(), fixture.size());
  // Compare entry by entry first, so a difference names the resource it is in.
  uint32_t count = Dword(fixture, 8);
  ASSERT_EQ(Dword(block, 8), count);
  for (uint32_t i = 0; i < count; ++i) {
    size_t entry = 16 + 20 * i;
    std::vector<uint8_t> want(fixture.begin() + entry, fixture.begin() + entry + 20);
    std::vector<uint8_t> got(block.begin() + entry, block.begin() + entry + 20);
    ASSERT_EQ(got, want) << "directory entry " << i;
    uint32_t offset = Dword(fixture, entry + 12), size = Dword(fixture, entry + 16);
    EXPECT_TRUE(std::equal(fixture.begin() + offset, fixture.begin() + offset + size, block.begin() + offset))
        << "payload of entry " << i << " (type " << Dword(fixture, entry) << ", name " << Dword(fixture, entry + 4)
        << ")";
  }
  EXPECT_EQ(block, fixture);
}

}  // namespace stored_formats_test
