// Directory searches with Windows' wildcard rules, the entries' attribute data and 8.3
// names, file attributes and folders.
#include <utime.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fsfixture.h"
#include "fsinternal.h"

using vrtest::FsTest;

// Checks directory searches from the pattern matcher up to the calls a program makes. The table
// here hands patterns and names straight to the matcher; the FindTest fixture then builds a small
// tree in a temporary host folder, which the later tests reach by DOS path. Files are written with
// host calls and read back through the Windows ones, so names, sizes, times and permission bits
// have to be translated on the way. Expected lists are compared in order, so the order of entries
// is tested along with their names.
TEST(Wildcards, WindowsRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "abc", true},
      {"*.*", "README", true},  // "*.*" is every name, with or without a dot
      {"*.*", "a.b.c", true},
      {"*.", "README", true},  // "*." is the names without an extension
      {"*.", "a.txt", false},
      {"*.txt", "a.TXT", true},
      {"*.txt", "a.b.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"abc?", "abc", true},  // "?" matches nothing at the end of the name
      {"abc??", "abcd", true},
      {"abc?", "abcde", false},
      {"a?.txt", "a.txt", true},  // and nothing at a dot
      {"a?.txt", "ab.txt", true},
      {"???", "ab", true},
      {"???", "abcd", false},
      {"file.*", "file", true},
      {"file.*", "file.txt", true},
      {"file.*", "filex", false},
      {"abc.", "abc", true},  // a trailing dot: no extension
      {"abc.", "abc.d", false},
      {"*.?", "a.b", true},
      {"*.?", "a", true},
      {"*.?", "a.bc", false},
      {"*rep*.FSL", "Annual report.fsl", true},
      {"a*b", "aXXb", true},
      {"a*b", "aXXbc", false},
      {"*.htm", "page.html", false},
      {"\xC4RGER.*", "\xE4rger.txt", true},  // Windows-1252 case folding
      {"REPORT.RSL", "report.rsl", true},
  };
  // The matcher is given one name at a time, so "*.htm" misses "page.html" here, while the folder
  // search below finds a .html file with the same pattern.
  for (const Case& k : cases)
    EXPECT_EQ(vrplat::fs::WildcardMatches(k.pattern, k.name), k.match) << k.pattern << " vs " << k.name;
}

namespace find_test {

// The tree mixes upper and lower case, a name without an extension, a leading dot and a long name
// with spaces. Tests spell out the full listing of this folder, so a file added here changes what
// "*" and several other patterns must return.
class FindTest : public FsTest {
 protected:
  void SetUp() override {
    // Must come first: it creates the host folder that Write and MakeDir put in front of their
    // paths.
    FsTest::SetUp();
    Write("alpha.txt", "12345");
    Write("Beta.TXT", "");
    Write("gamma.dat", "g");
    Write("README", "r");
    Write(".hidden", "h");
    Write("Long Document Name.html", "<html>");
    // Made before inner.txt, because an output stream creates no missing folders and the file
    // would not appear.
    MakeDir("Sub");
    Write("Sub/inner.txt", "i");
  }

  // Runs a search to its end and returns the names in the order they arrive. If the search can't
  // start, the list is empty and the error goes to the caller's variable, when one was passed;
  // after a search that did start, that variable is left as it was.
  std::vector<std::string> Names(const std::string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    // The first call has already filled in an entry, so it is stored before the next one is asked
    // for; testing first would lose it.
    do names.push_back(d.cFileName);
    while (FindNextFileA(h, &d));
    // Read before FindClose, since a later call may replace the last error.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  }

  // Gets just the first entry of a search. The search is closed at once, and the data stays usable
  // because it lives in the caller's structure.
  bool Find(const std::string& pattern, WIN32_FIND_DATAA& d) {
    HANDLE h = FindFirstFileA(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
  }
};

using List = std::vector<std::string>;

// Lists are in the order of the upper-case names: ALPHA.TXT comes before BETA.TXT, although a
// plain byte comparison would put "Beta.TXT" ahead of "alpha.txt".
TEST_F(FindTest, PatternsOverAFolder) {
  EXPECT_EQ(Names(Dos("*.txt")), (List{"alpha.txt", "Beta.TXT"}));
  EXPECT_EQ(Names(Dos("*")), (List{".", "..", ".hidden", "alpha.txt", "Beta.TXT", "gamma.dat",
                                   "Long Document Name.html", "README", "Sub"}));
  EXPECT_EQ(Names(Dos("*.*")), Names(Dos("*")));
  // "*." finds the names without an extension, and ".hidden" through its 8.3 name HIDDEN~1.
  EXPECT_EQ(Names(Dos("*.")), (List{".", "..", ".hidden", "README", "Sub"}));
  // "?" matches nothing at a dot or at the end: up to five characters before the dot.
  EXPECT_EQ(Names(Dos("?????.*")), (List{".", "..", ".hidden", "alpha.txt", "Beta.TXT", "gamma.dat", "Sub"}));
  EXPECT_EQ(Names(Dos("*.htm")), (List{"Long Document Name.html"}));  // through its 8.3 name
  EXPECT_EQ(Names(Dos("ALPHA.TXT")), (List{"alpha.txt"}));            // the folder's own case
  EXPECT_EQ(Names(Dos("sub\\*")), (List{".", "..", "inner.txt"}));
  // From here patterns without a drive start at Sub; the fixture's TearDown sets the former
  // directory back.
  ASSERT_TRUE(SetCurrentDirectoryA(Dos("Sub").c_str()));
  EXPECT_EQ(Names("*.txt"), (List{"inner.txt"}));
  EXPECT_EQ(Names("..\\g*"), (List{"gamma.dat"}));
  // Drive roots have no "." and "..".
  for (const std::string& n : Names("Z:\\*")) EXPECT_TRUE(n != "." && n != "..") << n;
  for (const std::string& n : Names("C:\\*")) EXPECT_TRUE(n != "." && n != "..") << n;
  EXPECT_EQ(Names("C:\\win*"), (List{"WINDOWS"}));
}

// The error tells two failures apart: the folder exists but nothing in it matches, or the folder
// part itself can't be searched.
TEST_F(FindTest, Errors) {
  DWORD error = 0;
  EXPECT_TRUE(Names(Dos("*.xyz"), &error).empty());
  EXPECT_EQ(error, (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Names(Dos("none\\*"), &error).empty());
  EXPECT_EQ(error, (DWORD)ERROR_PATH_NOT_FOUND);
  // A file used as a folder counts as a missing path, although the file itself exists.
  EXPECT_TRUE(Names(Dos("alpha.txt\\*"), &error).empty());
  EXPECT_EQ(error, (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(Names(Dos(""), &error).empty());  // a folder name ending in "\"
  EXPECT_EQ(error, (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Names("Q:\\*", &error).empty());
  EXPECT_EQ(error, (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(FindClose((HANDLE)0x4321));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(Dos("*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The refusal must leave the search open, as the FindClose after it has to succeed on the same
  // handle.
  EXPECT_FALSE(CloseHandle(h));  // a search ends with FindClose
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  // A file handle is no search.
  HANDLE f = CreateFileA(Dos("alpha.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(FindClose(f));
  CloseHandle(f);
}

TEST_F(FindTest, EntryData) {
  struct utimbuf times = {1000000000, 1000000000};  // 2001-09-09 01:46:40 UTC
  utime(Host("alpha.txt").c_str(), &times);
  chmod(Host("gamma.dat").c_str(), 0444);
  // The fields take 4 + 3*8 + 4*4 + 260 + 14 = 318 bytes, rounded up to 320 by the 4-byte
  // alignment.
  static_assert(sizeof(WIN32_FIND_DATAA) == 320, "find data as the system lays it out");
  WIN32_FIND_DATAA d;
  ASSERT_TRUE(Find(Dos("alpha.txt"), d));
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(d.nFileSizeLow, 5u);
  EXPECT_EQ(d.nFileSizeHigh, 0u);
  // The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
  uint64_t t = (uint64_t)d.ftLastWriteTime.dwHighDateTime << 32 | d.ftLastWriteTime.dwLowDateTime;
  // File times count 100 ns steps from 1601, and 11644473600 seconds lie between 1601 and 1970.
  EXPECT_EQ(t, (1000000000ULL + 11644473600ULL) * 10000000ULL);
  EXPECT_STREQ(d.cAlternateFileName, "");  // already an 8.3 name
  ASSERT_TRUE(Find(Dos("Long*"), d));
  EXPECT_STREQ(d.cFileName, "Long Document Name.html");
  // Spaces are dropped, six letters are kept before "~1", and the extension is cut to three.
  EXPECT_STREQ(d.cAlternateFileName, "LONGDO~1.HTM");
  ASSERT_TRUE(Find(Dos("sub"), d));
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(d.nFileSizeLow, 0u);
  ASSERT_TRUE(Find(Dos(".hidden"), d));
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_STREQ(d.cAlternateFileName, "HIDDEN~1");
  ASSERT_TRUE(Find(Dos("gamma.dat"), d));
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(Find(Dos("sub\\*"), d));
  EXPECT_STREQ(d.cFileName, ".");
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
}

// A folder large enough that its entries are looked up in parts: every entry once, in the
// order of the upper-case names, each with its own size and kind.
TEST_F(FindTest, ALargeFolderListsEveryEntryWithItsOwnData) {
  constexpr int kFiles = 12300;
  MakeDir("Big");
  for (int i = 0; i < kFiles; i++) {
    // 7919 is prime and does not divide 12300, so each number from 0 to 12299 comes up once: 0,
    // 7919, 3538 and so on. A count that is a multiple of 7919 would write some names twice and
    // miss others.
    const int n = int((long(i) * 7919) % kFiles);  // written in no order
    char name[32];
    // Odd numbers get "f" and even ones "F", so a case-sensitive sort would split the list in two
    // instead of keeping the numbers in sequence.
    std::snprintf(name, sizeof name, "Big/%s%05d.txt", n % 2 ? "f" : "F", n);
    // The size, 0 to 6 bytes, follows from the number in the name, so data taken from a
    // neighbouring entry shows up below.
    Write(name, std::string(size_t(n % 7), 'x'));
  }
  MakeDir("Big/G folder");
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(Dos("Big\\*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<WIN32_FIND_DATAA> all;
  do all.push_back(d);
  while (FindNextFileA(h, &d));
  const DWORD ended = GetLastError();
  FindClose(h);
  EXPECT_EQ(ended, DWORD(ERROR_NO_MORE_FILES));
  // The extra three are ".", ".." and "G folder". The check is fatal because the loop below
  // indexes by this count.
  ASSERT_EQ(all.size(), size_t(kFiles + 3));
  EXPECT_STREQ(all[0].cFileName, ".");
  EXPECT_STREQ(all[1].cFileName, "..");
  for (int n = 0; n < kFiles; n++) {
    const WIN32_FIND_DATAA& e = all[size_t(n) + 2];
    char name[32];
    std::snprintf(name, sizeof name, "%s%05d.txt", n % 2 ? "f" : "F", n);
    ASSERT_STREQ(e.cFileName, name);
    ASSERT_EQ(e.nFileSizeLow, DWORD(n % 7)) << name;
    ASSERT_EQ(e.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE)) << name;
  }
  EXPECT_STREQ(all.back().cFileName, "G folder");
  EXPECT_EQ(all.back().dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
}

// The code page setting outlasts a single call, and TearDown switches back to ANSI even if an
// assertion ends this test early.
TEST_F(FindTest, OemFileApis) {
  Write("caf\xC3\xA9.txt", "");  // "café.txt"
  EXPECT_TRUE(AreFileApisANSI());
  SetFileApisToOEM();
  EXPECT_FALSE(AreFileApisANSI());
  WIN32_FIND_DATAA d;
  ASSERT_TRUE(Find(Dos("CAF\x90.TXT"), d));  // E acute is 0x90 in code page 437
  EXPECT_STREQ(d.cFileName, "caf\x82.txt");  // and e acute 0x82
  SetFileApisToANSI();
  ASSERT_TRUE(Find(Dos("CAF\xC9.TXT"), d));
  EXPECT_STREQ(d.cFileName, "caf\xE9.txt");
}

TEST_F(FindTest, AttributesAndFolders) {
  EXPECT_EQ(GetFileAttributesA("C:\\"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(Dos("SUB").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  struct Case {
    std::string path;
    DWORD error;
  } missing[] = {
      {Dos("none.txt"), ERROR_FILE_NOT_FOUND},
      {Dos("none\\none.txt"), ERROR_PATH_NOT_FOUND},
      {Dos("a*.txt"), ERROR_INVALID_NAME},
  };
  for (const Case& k : missing) {
    EXPECT_EQ(GetFileAttributesA(k.path.c_str()), INVALID_FILE_ATTRIBUTES) << k.path;
    EXPECT_EQ(GetLastError(), k.error) << k.path;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  // The level passed is the end marker of the enumeration, so the call fails although the file
  // exists.
  EXPECT_FALSE(GetFileAttributesExA(Dos("alpha.txt").c_str(), GetFileExMaxInfoLevel, &data));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  // Folders.
  EXPECT_TRUE(CreateDirectoryA(Dos("New Folder").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(Dos("new folder").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA(Dos("none\\deeper").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  struct RemoveCase {
    std::string path;
    DWORD error;
  } removes[] = {
      {Dos("sub"), ERROR_DIR_NOT_EMPTY},
      {Dos("alpha.txt"), ERROR_DIRECTORY},
      {Dos("none"), ERROR_FILE_NOT_FOUND},
  };
  for (const RemoveCase& k : removes) {
    EXPECT_FALSE(RemoveDirectoryA(k.path.c_str())) << k.path;
    EXPECT_EQ(GetLastError(), k.error) << k.path;
  }
  ASSERT_TRUE(SetCurrentDirectoryA(Dos("new folder").c_str()));
  EXPECT_FALSE(RemoveDirectoryA(Dos("NEW FOLDER").c_str()));  // in use as the current directory
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  // Leaving the folder lifts the sharing violation, and also makes the relative name in the next
  // call resolve to it.
  ASSERT_TRUE(SetCurrentDirectoryA(dos_.c_str()));
  EXPECT_TRUE(RemoveDirectoryA("NEW FOLDER"));
  EXPECT_FALSE(Exists("New Folder"));
}

}  // namespace find_test
