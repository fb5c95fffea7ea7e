// Initialization files: reading, listing, truncation and the layout-keeping writes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/hostfiles.h"
#include "win32/errors.h"
#include "vrplat/hostpath.h"
#include "win32/profile.h"

namespace profile_test {

// A path that cannot be mapped is recorded as a failure but does not stop the test. The name need
// not exist yet, so the result can also be used for files still to be made.
std::string HostOf(const char* dos) {
  std::string host;
  EXPECT_TRUE(vrplat::HostPathOf(dos, host)) << dos;
  return host;
}

// True for a folder as well as a file, and false whenever stat fails, whatever the reason.
bool Exists(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0;
}

// A returned list with its final zero, which must follow the counted characters.
std::string List(const char* buf, DWORD n) {
  // Reads one place past the counted characters, so n must be smaller than the size of the buffer.
  EXPECT_EQ(buf[n], '\0');
  return std::string(buf, n);
}
// The array length keeps the zeros inside the literal, where a plain conversion would stop at the
// first. "Colors\0Sizes\0" has N = 14 with the zero the language adds, and N - 1 = 13 characters
// remain, the last being the zero written out.
template <size_t N>
std::string List(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Each test starts from a newly written TEST.INI, so what one test writes to it does not reach the
// next.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = HostOf("C:\\WINDOWS\\TEST.INI");
    // The odd lines are here on purpose: tests below rely on the blanks, the quotes, the key
    // without a value, the single LF ending and the blank line before [Sizes].
    vrtest::WriteHostFile(file_,
                          "; settings of the test\r\n"
                          "[Colors]\r\n"
                          "Background = \"blue\"  \r\n"
                          "Foreground=red\n"
                          "  Quoted='single'\r\n"
                          "Empty=\r\n"
                          "NoEquals\r\n"
                          "; Comment=not a key\r\n"
                          "\r\n"
                          "[Sizes]\r\n"
                          "Width=640\r\n"
                          "Negative=-12\r\n"
                          "Junk=12abc\r\n"
                          "Hex=0x10\r\n");
  }
  // Removes only TEST.INI; a test that makes another profile clears up after itself.
  void TearDown() override { std::remove(file_.c_str()); }

  // The default cannot be mistaken for a value in the file, which tells a missing key from an
  // empty one. Building the string from n rather than up to the first zero makes a wrong count
  // show as a wrong value.
  static std::string Get(const char* section, const char* key, const char* def = "<default>",
                         const char* file = "test.ini") {
    char buf[256];
    DWORD n = GetPrivateProfileStringA(section, key, def, buf, sizeof buf, file);
    return std::string(buf, n);
  }

  std::string file_;
};

TEST_F(ProfileTest, ReadsValues) {
  struct {
    const char* section;
    const char* key;
    const char* def;
    const char* want;
  } cases[] = {
      {"Colors", "Background", "x", "blue"},  // blanks and quotes stripped
      {"COLORS", "foreground", "x", "red"},   // without case; a line ending in LF alone
      {"Colors", "Quoted", "x", "single"},
      {"Colors", "Empty", "x", ""},
      {"Colors", "NoEquals", "x", ""},
      {"Colors", "; Comment", "x", "x"},                // comments are not keys
      {"Colors", "Width", "x", "x"},                    // keys belong to their section
      {"Colors", "Missing", "fallback  ", "fallback"},  // the default loses trailing blanks
      {"Nowhere", "Width", nullptr, ""},
      {"Sizes", "Width", "x", "640"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def), c.want) << c.section << "/" << c.key;
  // A name without a path is in C:\WINDOWS; a full path reaches the same file.
  EXPECT_EQ(Get("Sizes", "Width", "x", "C:\\WINDOWS\\test.ini"), "640");
  // A file that does not exist reads like a missing key: the caller's default comes back.
  EXPECT_EQ(Get("Sizes", "Width", "missing", "absent.ini"), "missing");
}

TEST_F(ProfileTest, TruncationAndLists) {
  char buf[64];
  // The size includes the final zero: 3 leaves room for "bl" and the count is 2. A default is cut
  // the same way, so size 4 gives "def".
  EXPECT_EQ(GetPrivateProfileStringA("Colors", "Background", "", buf, 3, "test.ini"), 2u);
  EXPECT_STREQ(buf, "bl");
  EXPECT_EQ(GetPrivateProfileStringA("Colors", "Missing", "default", buf, 4, "test.ini"), 3u);
  EXPECT_STREQ(buf, "def");
  EXPECT_EQ(GetPrivateProfileStringA("Colors", "Background", "", buf, 0, "test.ini"), 0u);

  // Lists: each name terminated, a second zero at the end; the count leaves out that zero.
  DWORD n = GetPrivateProfileStringA("Colors", nullptr, "", buf, sizeof buf, "test.ini");
  // Names come in file order and without their values; the comment line is left out although it
  // holds an equals sign. The count is 11 + 11 + 7 + 6 + 9 = 44.
  EXPECT_EQ(List(buf, n), List("Background\0Foreground\0Quoted\0Empty\0NoEquals\0"));
  n = GetPrivateProfileSectionNamesA(buf, sizeof buf, "test.ini");
  EXPECT_EQ(List(buf, n), List("Colors\0Sizes\0"));
  // Without a section the call lists the section names, so the count equals the one just returned.
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, "test.ini"), n);
  // A list that does not fit: size - 2, ended by two zeros.
  std::memset(buf, 'x', sizeof buf);
  // The whole list needs 14 bytes. With 10, the 8 characters "Colors\0S" are kept and places 8 and
  // 9 hold the two zeros; the 'x' at 10 shows that nothing is written past the given size.
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, 10, "test.ini"), 8u);
  EXPECT_EQ(buf[8], '\0');
  EXPECT_EQ(buf[9], '\0');
  EXPECT_EQ(buf[10], 'x');
  // An empty list is two zeros.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(GetPrivateProfileStringA("Nowhere", nullptr, "", buf, sizeof buf, "test.ini"), 0u);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], '\0');

  // Here the values come along with the keys, as they stand in the file.
  n = GetPrivateProfileSectionA("sizes", buf, sizeof buf, "test.ini");
  EXPECT_EQ(List(buf, n), List("Width=640\0Negative=-12\0Junk=12abc\0Hex=0x10\0"));
}

TEST_F(ProfileTest, Integers) {
  EXPECT_EQ(GetPrivateProfileIntA("Sizes", "Width", 7, "test.ini"), 640u);
  // The result is unsigned, so -12 arrives as 4294967284 and the cast turns it back.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Sizes", "Negative", 7, "test.ini")), -12);
  // Reading stops at the first character that is no decimal digit: "12abc" gives 12, "0x10" gives
  // 0 and "blue" gives 0. The default 7 is only for a key or file that is missing.
  EXPECT_EQ(GetPrivateProfileIntA("Sizes", "Junk", 7, "test.ini"), 12u);
  EXPECT_EQ(GetPrivateProfileIntA("Sizes", "Hex", 7, "test.ini"), 0u);
  EXPECT_EQ(GetPrivateProfileIntA("Colors", "Background", 7, "test.ini"), 0u);
  EXPECT_EQ(GetPrivateProfileIntA("Sizes", "Missing", 7, "test.ini"), 7u);
  EXPECT_EQ(GetPrivateProfileIntA("Sizes", "Missing", 7, "absent.ini"), 7u);
}

TEST_F(ProfileTest, WritesKeepTheLayout) {
  // The four writes build on each other, and the file is compared once after them. A replaced line
  // takes the caller's spelling of the key and a CRLF ending; a new key goes before the blank line
  // that closes its section; a null value deletes the line; a new section goes to the end.
  ASSERT_TRUE(WritePrivateProfileStringA("colors", "FOREGROUND", "green", "test.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("Colors", "Border", "1", "test.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("Sizes", "Junk", nullptr, "test.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("Fonts", "Face", "Arial", "test.ini"));
  EXPECT_EQ(vrtest::ReadHostFile(file_),
            "; settings of the test\r\n"
            "[Colors]\r\n"
            "Background = \"blue\"  \r\n"
            "FOREGROUND=green\r\n"
            "  Quoted='single'\r\n"
            "Empty=\r\n"
            "NoEquals\r\n"
            "; Comment=not a key\r\n"
            "Border=1\r\n"
            "\r\n"
            "[Sizes]\r\n"
            "Width=640\r\n"
            "Negative=-12\r\n"
            "Hex=0x10\r\n"
            "[Fonts]\r\n"
            "Face=Arial\r\n");
  EXPECT_EQ(Get("Colors", "Foreground"), "green");
  // The section's comment and closing blank line go with it, while the comment above the first
  // section stays.
  ASSERT_TRUE(WritePrivateProfileStringA("Colors", nullptr, nullptr, "test.ini"));  // the whole section
  EXPECT_EQ(vrtest::ReadHostFile(file_),
            "; settings of the test\r\n"
            "[Sizes]\r\n"
            "Width=640\r\n"
            "Negative=-12\r\n"
            "Hex=0x10\r\n"
            "[Fonts]\r\n"
            "Face=Arial\r\n");
  // Deleting what is not there leaves the file as it is.
  ASSERT_TRUE(WritePrivateProfileStringA("Nowhere", nullptr, nullptr, "test.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("Sizes", "Nothing", nullptr, "test.ini"));
  EXPECT_EQ(Get("Sizes", "Width"), "640");
}

TEST_F(ProfileTest, WriteSections) {
  // Replaces all lines of the section, so Width and the other old keys are gone. The written zero
  // and the one the language adds together end the list.
  ASSERT_TRUE(WritePrivateProfileSectionA("Sizes", "Height=480\0Depth=8\0", "test.ini"));
  char buf[64];
  DWORD n = GetPrivateProfileSectionA("Sizes", buf, sizeof buf, "test.ini");
  EXPECT_EQ(List(buf, n), List("Height=480\0Depth=8\0"));
  ASSERT_TRUE(WritePrivateProfileSectionA("New", "a=1\0", "test.ini"));
  EXPECT_EQ(Get("new", "A"), "1");
  ASSERT_TRUE(WritePrivateProfileSectionA("Colors", nullptr, "test.ini"));
  EXPECT_EQ(Get("Colors", "Background"), "<default>");
  EXPECT_EQ(Get("Sizes", "Depth"), "8");
}

TEST_F(ProfileTest, NewFilesErrorsAndTheWindowsProfile) {
  std::string created = HostOf("C:\\WINDOWS\\Fresh.ini");
  // A file left by an earlier run would spoil the check that deleting creates nothing.
  std::remove(created.c_str());
  // Deleting from a file that does not exist creates nothing.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", nullptr, "Fresh.ini"));
  EXPECT_FALSE(Exists(created));
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "Fresh.ini"));
  EXPECT_EQ(vrtest::ReadHostFile(created), "[S]\r\nk=v\r\n");
  EXPECT_EQ(Get("s", "K", "", "FRESH.INI"), "v");
  std::remove(created.c_str());
  // No temporary files are left beside the profiles.
  std::string folder = HostOf("C:\\WINDOWS");
  DIR* d = opendir(folder.c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) EXPECT_EQ(std::string(e->d_name).find(".vrtmp"), std::string::npos) << e->d_name;
  closedir(d);

  SetLastError(0);
  // A missing file is created, but a missing folder is not.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\NO SUCH FOLDER\\X.INI"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", "test.ini"));

  ASSERT_TRUE(WriteProfileStringA("Desktop", "Wallpaper", "none"));
  char buf[32];
  EXPECT_EQ(GetProfileStringA("desktop", "wallpaper", "", buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "none");
  // Reading by full path shows that the calls without a file name work on WIN.INI.
  EXPECT_EQ(GetPrivateProfileStringA("Desktop", "Wallpaper", "", buf, sizeof buf, "C:\\WINDOWS\\WIN.INI"), 4u);
  ASSERT_TRUE(WriteProfileStringA("Desktop", "Tile", "3"));
  EXPECT_EQ(GetProfileIntA("Desktop", "Tile", 0), 3u);
  ASSERT_TRUE(WriteProfileStringA("Desktop", nullptr, nullptr));
  EXPECT_EQ(GetProfileIntA("Desktop", "Tile", 9), 9u);
}

// A profile that cannot be read to its end is not taken for an empty or shorter one: reads
// give the defaults, writes are refused as access denied and nothing is put in its place.
TEST(ProfileUnreadable, WritesAreRefusedAndTheFileIsLeft) {
  // A folder under the profile's name can be found but not read as a file, whichever user runs the
  // test. One left by an earlier run is accepted.
  std::string folder = HostOf("C:\\WINDOWS\\FOLDER.INI");
  ASSERT_TRUE(mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST);
  vrtest::WriteHostFile(folder + "/inside.txt", "kept");
  char buf[16];
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "def", buf, sizeof buf, "folder.ini"), 3u);
  EXPECT_STREQ(buf, "def");
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "folder.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileSectionA("S", "k=v\0", "folder.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(vrtest::ReadHostFile(folder + "/inside.txt"), "kept");
  // rmdir takes only an empty folder, so the file goes first; its success also shows that the
  // refused writes left nothing inside.
  std::remove((folder + "/inside.txt").c_str());
  EXPECT_EQ(rmdir(folder.c_str()), 0);
}

TEST(ProfileDuplicates, FirstSectionAndFirstKeyWin) {
  std::string host = HostOf("C:\\WINDOWS\\DUP.INI");
  vrtest::WriteHostFile(host, "[A]\nk=1\nk=2\n[a]\nk=3\nj=4\n");
  char buf[16];
  GetPrivateProfileStringA("A", "k", "", buf, sizeof buf, "dup.ini");
  EXPECT_STREQ(buf, "1");
  // [A] and [a] count as one name, and only the first k of the first section changes. The other
  // duplicates keep their values, but the rewrite gives every line a CRLF ending.
  ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "9", "dup.ini"));
  EXPECT_EQ(vrtest::ReadHostFile(host), "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\nj=4\r\n");
  std::remove(host.c_str());
}

}  // namespace profile_test
