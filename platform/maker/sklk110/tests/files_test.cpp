// The file calls: a file opened by the name form of its path, read, sought and measured; the
// modes and names refused; a file given back on closing when its flags ask for it; and the
// ANSI characters of document characters.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "maker/sklk110.h"
#include "vrplat/hostpath.h"

namespace sklk110_files_test {

class FileCalls : public ::testing::Test {
 protected:
  std::string folder;
  void SetUp() override {
    char pattern[] = "/tmp/sklk110f-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder = pattern;
  }
  void TearDown() override { EXPECT_EQ(0, system(("rm -rf '" + folder + "'").c_str())); }
  std::string Make(const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    return vrplat::DosPathOf(folder + "/" + name);
  }
  bool Exists(const std::string& name) {
    struct stat st;
    return stat((folder + "/" + name).c_str(), &st) == 0;
  }
  // Opens by the name form, freed at once as its callers do.
  static HWFILE Open(const std::string& path, WORD mode) {
    LPNWFNAME name = ByteToNWFNAME(path.c_str());
    HWFILE f = wopen(name, mode);
    wfreeNWFNAME(name);
    return f;
  }
};

TEST_F(FileCalls, ReadSeekAndMeasureByTheNameForm) {
  std::string path = Make("job.que", "0123456789");
  LPNWFNAME name = ByteToNWFNAME(path.c_str());
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name[0], WORD(BYTE(path[0]))) << "the bytes of the path are set 0";
  EXPECT_EQ(name[path.size()], 0);
  HWFILE f = wopen(name, WOPEN_READ | WOPEN_SHARED);
  wfreeNWFNAME(name);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(wfsize(f), 10);
  char buffer[16] = {};
  EXPECT_EQ(wread(f, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(wtell(f), 4);
  struct Seek {
    LONGLONG offset;
    int origin;
    LONGLONG answer, position;
  } seeks[] = {
      {2, 1, 6, 6},                            // from the position
      {-3, 2, 7, 7},                           // from the end
      {1, 0, 1, 1},                            // from the start
      {-5, 1, -1, 1},                          // before the start: refused, the position stays
      {0, 3, -1, 1},                           // no such origin
      {LLONG_MAX, 2, -1, 1}, {20, 0, 20, 20},  // past the end: reads nothing there
  };
  for (const Seek& s : seeks) {
    EXPECT_EQ(wseek(f, s.offset, s.origin), s.answer) << s.offset << " from " << s.origin;
    EXPECT_EQ(wtell(f), s.position);
  }
  EXPECT_EQ(wread(f, buffer, sizeof buffer), 0);
  wseek(f, 8, 0);
  EXPECT_EQ(wread(f, buffer, sizeof buffer), 2);
  EXPECT_EQ(wflags(f), 0u);
  EXPECT_EQ(wclose(f), 0);
  EXPECT_TRUE(Exists("job.que")) << "kept without the flag";

  // The calls on no file.
  EXPECT_EQ(wread(nullptr, buffer, 1), -1);
  EXPECT_EQ(wseek(nullptr, 0, 0), -1);
  EXPECT_EQ(wtell(nullptr), -1);
  EXPECT_EQ(wfsize(nullptr), -1);
  EXPECT_EQ(wclose(nullptr), -1);
  EXPECT_EQ(ByteToNWFNAME(nullptr), nullptr);
}

TEST_F(FileCalls, AFileFlaggedIsGivenBackOnClosing) {
  std::string path = Make("spool.que", "data");
  HWFILE f = Open(path, 129);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(wSetFlags(f, wflags(f) | WFLAG_DELETE_ON_CLOSE), 0u);
  EXPECT_EQ(wflags(f), DWORD(WFLAG_DELETE_ON_CLOSE));
  EXPECT_TRUE(Exists("spool.que")) << "while it is open";
  EXPECT_EQ(wclose(f), 0);
  EXPECT_FALSE(Exists("spool.que"));
}

TEST_F(FileCalls, ModesAndNamesThatCannotOpen) {
  std::string path = Make("a.que", "x");
  struct Case {
    WORD mode;
    bool opens;
  } modes[] = {
      {WOPEN_READ, true}, {WOPEN_READ | WOPEN_SHARED, true}, {WOPEN_READ | WOPEN_WRITE, true}, {WOPEN_SHARED, false},
      {0, false},         {WOPEN_READ | 0x04, false}};
  for (const Case& c : modes) {
    HWFILE f = Open(path, c.mode);
    EXPECT_EQ(f != nullptr, c.opens) << "mode " << c.mode;
    if (f) wclose(f);
  }
  EXPECT_EQ(Open(vrplat::DosPathOf(folder + "/missing.que"), WOPEN_READ), nullptr);
  EXPECT_EQ(wopen(nullptr, WOPEN_READ), nullptr);
  // A name of a character with no ANSI form names no file.
  LPNWFNAME name = ByteToNWFNAME(path.c_str());
  name[3] = 0x0141;
  EXPECT_EQ(wopen(name, WOPEN_READ), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
  wfreeNWFNAME(name);
}

TEST(DocumentCharacters, AnsiFormIsSetZerosIndexFromSpaceOn) {
  struct Case {
    WORD character;
    BYTE ansi;
  } cases[] = {{0x0041, 'A'}, {0x0020, ' '}, {0x00E9, 0xE9}, {0x00FF, 0xFF}, {0x001F, 0},
               {0x0000, 0},   {0x0141, 0},   {0x0C41, 0},    {0x2441, 0},    {0x2641, 0}};
  for (const Case& c : cases) EXPECT_EQ(TpiGetAnsi(c.character), c.ansi) << std::hex << c.character;
}

}  // namespace sklk110_files_test
