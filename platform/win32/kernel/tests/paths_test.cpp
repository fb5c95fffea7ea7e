// DOS paths over the host: drive mapping, matching without case, canonical forms, the
// current directory, 8.3 names and the search path.
#include <unistd.h>
#include <climits>
#include <cstring>
#include <vector>

#include "fsfixture.h"

using vrtest::FsTest;

namespace paths_test {

class PathTest : public FsTest {
 protected:
  void SetUp() override {
    FsTest::SetUp();
    Write("a.txt", "a");
    MakeDir("Sub");
    Write("Sub/Inner.DAT", "inner");
    MakeDir("Mixed Case Folder");
    Write("Mixed Case Folder/x.txt", "x");
    Write("\xC3\xA4rger.txt", "umlaut");  // "ärger.txt" in UTF-8
    Write("\xC5\x93uvre", "oe");          // "œuvre"
  }
};

std::string HostOf(const std::string& dos) {
  std::string host;
  EXPECT_TRUE(vrplat::HostPathOf(dos.c_str(), host)) << dos << " error " << GetLastError();
  return host;
}

TEST_F(PathTest, MapsDrivesAndMatchesNamesWithoutCase) {
  std::string c = vrplat::SystemDriveRoot();
  ASSERT_TRUE(SetCurrentDirectoryA(dos_.c_str()));
  std::string base = dos_.substr(dos_.rfind('\\') + 1);
  // Two entries that differ in case only: the first in the host's byte order answers.
  Write("twin.txt", "2");
  Write("Twin.txt", "1");
  struct Case {
    std::string dos, host;
  } cases[] = {
      {Dos("TWIN.TXT"), Host("Twin.txt")},
      {Dos("twin.txt"), Host("twin.txt")},
      {Dos("A.TXT"), Host("a.txt")},
      {dos_ + "/sub/INNER.dat", Host("Sub/Inner.DAT")},
      {Dos("SUB\\missing\\new.txt"), Host("Sub/missing/new.txt")},  // missing parts kept as given
      {Dos("sub\\..\\A.TXT"), Host("a.txt")},
      {Dos(".\\sub\\.\\inner.dat"), Host("Sub/Inner.DAT")},
      {Dos("mixed case folder\\X.TXT"), Host("Mixed Case Folder/x.txt")},
      {Dos("A.TXT."), Host("a.txt")},                   // trailing dots are not part of a name
      {Dos("\xC4RGER.TXT"), Host("\xC3\xA4rger.txt")},  // Windows-1252 folding of a-umlaut
      {Dos("\x8CUVRE"), Host("\xC5\x93uvre")},          // and of oe
      {Dos("caf\xE9.txt"), Host("caf\xC3\xA9.txt")},    // new names go to the host as UTF-8
      {"Z:\\", "/"},
      {"z:/TMP", "/tmp"},
      {"Z:\\..\\..\\tmp", "/tmp"},
      {"C:\\", c},
      {"c:\\windows\\temp", c + "/WINDOWS/TEMP"},
      {"C:\\Windows\\System32\\NEW.DLL", c + "/WINDOWS/SYSTEM32/NEW.DLL"},
      {"a.txt", Host("a.txt")},  // relative to the current directory
      {"SUB\\inner.dat", Host("Sub/Inner.DAT")},
      {"..\\" + base + "\\A.txt", Host("a.txt")},
      {"\\tmp", "/tmp"},              // root of the current drive
      {"Z:a.txt", Host("a.txt")},     // drive-relative on the current drive
      {"C:new.txt", c + "/new.txt"},  // another drive: its root
  };
  for (const Case& k : cases) EXPECT_EQ(HostOf(k.dos), k.host) << k.dos;
}

// Opening answers alike whether the path is spelt as the folders hold it or otherwise,
// through links, and where a part is missing or is a file.
TEST_F(PathTest, OpensAnswerAlikeForEverySpellingAndKindOfEntry) {
  ASSERT_EQ(symlink("a.txt", Host("link.txt").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Host("dangling").c_str()), 0);
  ASSERT_EQ(symlink("Sub", Host("SubLink").c_str()), 0);
  struct Case {
    std::string dos;
    DWORD disposition;
    DWORD error;          // the last error after the call
    const char* content;  // what the opened file reads, or nullptr when it does not open
  } cases[] = {
      {Dos("a.txt"), OPEN_EXISTING, NO_ERROR, "a"},
      {Dos("A.Txt"), OPEN_EXISTING, NO_ERROR, "a"},
      {Dos("sub\\Inner.DAT"), OPEN_EXISTING, NO_ERROR, "inner"},
      {Dos("Sub\\inner.dat"), OPEN_EXISTING, NO_ERROR, "inner"},
      {Dos("link.txt"), OPEN_EXISTING, NO_ERROR, "a"},  // a link opens what it points at
      {Dos("LINK.TXT"), OPEN_EXISTING, NO_ERROR, "a"},
      {Dos("SubLink\\Inner.DAT"), OPEN_EXISTING, NO_ERROR, "inner"},
      {Dos("dangling"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
      {Dos("Sub\\INNER.DAT"), CREATE_NEW, ERROR_FILE_EXISTS, nullptr},  // a name in another case is taken
      {Dos("Sub\\INNER.DAT"), OPEN_ALWAYS, ERROR_ALREADY_EXISTS, "inner"},
      {Dos("a.txt\\x.txt"), CREATE_NEW, ERROR_PATH_NOT_FOUND, nullptr},  // a file is no folder
      {Dos("none\\x.txt"), CREATE_NEW, ERROR_PATH_NOT_FOUND, nullptr},
      {Dos("none\\x.txt"), OPEN_EXISTING, ERROR_PATH_NOT_FOUND, nullptr},
      {Dos("Sub\\none.txt"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
      {Dos("sub\\new.txt"), CREATE_NEW, NO_ERROR, ""},
  };
  for (const Case& k : cases) {
    SetLastError(0xDEAD);
    HANDLE h = CreateFileA(k.dos.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, k.disposition, 0,
                           nullptr);
    EXPECT_EQ(GetLastError(), k.error) << k.dos;
    ASSERT_EQ(h != INVALID_HANDLE_VALUE, k.content != nullptr) << k.dos;
    if (!k.content) continue;
    char buf[16] = "";
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, buf, sizeof(buf) - 1, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), k.content) << k.dos;
    CloseHandle(h);
  }
  struct stat st;
  EXPECT_EQ(stat(Host("Sub/new.txt").c_str(), &st), 0);  // made in the folder as it is spelt there
  EXPECT_NE(stat(Host("Sub/INNER.DAT").c_str(), &st), 0);
}

TEST_F(PathTest, ReachesTmpFileGivenInUpperCase) {
  struct stat st;
  if (stat("/tmp/a.txt", &st) == 0 || stat("/tmp/A.TXT", &st) == 0) GTEST_SKIP() << "/tmp/a.txt is in use";
  std::ofstream("/tmp/a.txt") << "x";
  std::string host;
  EXPECT_TRUE(vrplat::HostPathOf("Z:\\tmp\\A.TXT", host));
  EXPECT_EQ(host, "/tmp/a.txt");
  unlink("/tmp/a.txt");
}

TEST_F(PathTest, RefusesPathsItCannotMap) {
  struct Case {
    const char* dos;
    DWORD error;
  } cases[] = {
      {"Q:\\data\\x.db", ERROR_PATH_NOT_FOUND},
      {"\\\\server\\share\\x.db", ERROR_BAD_NETPATH},
      {"Z:\\tmp\\a*b.txt", ERROR_INVALID_NAME},
      {"Z:\\tmp\\a?b.txt", ERROR_INVALID_NAME},
      {"Z:\\tmp\\a|b", ERROR_INVALID_NAME},
      {"1:\\x", ERROR_INVALID_NAME},
      {"", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& k : cases) {
    std::string host = "unchanged";
    SetLastError(0);
    EXPECT_FALSE(vrplat::HostPathOf(k.dos, host)) << k.dos;
    EXPECT_EQ(GetLastError(), k.error) << k.dos;
  }
  EXPECT_EQ(CreateFileA("Q:\\x.db", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(PathTest, DosFormOfHostPaths) {
  std::string c = vrplat::SystemDriveRoot();
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  std::string cwdDos = vrplat::DosPathOf(cwd);
  EXPECT_EQ(vrplat::DosPathOf("/"), "Z:\\");
  EXPECT_EQ(vrplat::DosPathOf("/tmp//x/./y/../z"), "Z:\\tmp\\x\\z");
  EXPECT_EQ(vrplat::DosPathOf(c), "C:\\");
  EXPECT_EQ(vrplat::DosPathOf(c + "/WINDOWS/TEMP"), "C:\\WINDOWS\\TEMP");
  EXPECT_EQ(vrplat::DosPathOf(c + "x").substr(0, 2), "Z:");  // a sibling folder is no C: path
  EXPECT_EQ(vrplat::DosPathOf("/tmp/caf\xC3\xA9"), "Z:\\tmp\\caf\xE9");
  EXPECT_EQ(vrplat::DosPathOf("rel/file"), (cwdDos == "Z:\\" ? std::string("Z:") : cwdDos) + "\\rel\\file");
  // The system drive's folders exist.
  EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\SYSTEM32") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\TEMP") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(PathTest, FullPathNames) {
  ASSERT_TRUE(SetCurrentDirectoryA("c:\\windows"));
  struct Case {
    const char* in;
    const char* full;       // GetFullPathNameA
    const char* canonical;  // FullDosPath
  } cases[] = {
      {"foo.txt", "c:\\windows\\foo.txt", "c:\\windows\\foo.txt"},
      {"..\\foo", "C:\\foo", "C:\\foo"},
      {"\\x\\y\\", "C:\\x\\y\\", "C:\\x\\y"},
      {"z:", "Z:\\", "Z:\\"},
      {"c:system32", "c:\\windows\\system32", "c:\\windows\\system32"},
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c", "C:\\a\\c"},
      {"C:\\a\\\\\\b", "C:\\a\\b", "C:\\a\\b"},
      {"c:/a/b", "C:\\a\\b", "C:\\a\\b"},
      {"C:\\a.\\b", "C:\\a\\b", "C:\\a\\b"},
      {"C:\\a\\b. . ", "C:\\a\\b", "C:\\a\\b"},
      {"C:\\a\\...", "C:\\a\\...", "C:\\a\\..."},
      {"C:\\..\\..", "C:\\", "C:\\"},
      {"\\\\server\\share\\x\\..\\y", "\\\\server\\share\\y", "\\\\server\\share\\y"},
      {"c:\\a b\\c.d", "C:\\a b\\c.d", "C:\\a b\\c.d"},  // canonical already: only the drive letter
      {"c:\\", "C:\\", "C:\\"},
      {"C:\\a \\b", "C:\\a \\b", "C:\\a \\b"},  // a folder keeps a blank at its end
      {"C:\\a\\b.", "C:\\a\\b", "C:\\a\\b"},
      {"C:\\a\\b\\", "C:\\a\\b\\", "C:\\a\\b"},
      {"C:\\a/b", "C:\\a\\b", "C:\\a\\b"},
  };
  for (const Case& k : cases) {
    char buf[MAX_PATH];
    LPSTR part = nullptr;
    DWORD n = GetFullPathNameA(k.in, sizeof(buf), buf, &part);
    // The current directory keeps the case it was set with ("c:\windows").
    std::string expect = k.full;
    std::string canonicalExpect = k.canonical;
    if (expect.rfind("c:\\windows", 0) == 0) expect.replace(0, 1, "C");
    if (canonicalExpect.rfind("c:\\windows", 0) == 0) canonicalExpect.replace(0, 1, "C");
    EXPECT_EQ(std::string(buf), expect) << k.in;
    EXPECT_EQ(n, expect.size()) << k.in;
    if (expect.back() == '\\') {
      EXPECT_EQ(part, nullptr) << k.in;
    } else {
      EXPECT_STREQ(part, expect.substr(expect.rfind('\\') + 1).c_str()) << k.in;
    }
    std::string canonical;
    EXPECT_TRUE(vrplat::FullDosPath(k.in, canonical));
    EXPECT_EQ(canonical, canonicalExpect) << k.in;
  }
  // Too small a buffer: the size needed, with the terminating zero; the buffer untouched.
  char small[4] = "abc";
  EXPECT_EQ(GetFullPathNameA("C:\\abcdef", sizeof(small), small, nullptr), 10u);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(GetFullPathNameA("", sizeof(small), small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
}

TEST_F(PathTest, CurrentDirectory) {
  char buf[MAX_PATH];
  ASSERT_TRUE(SetCurrentDirectoryA(Dos("SUB\\").c_str()));
  DWORD n = GetCurrentDirectoryA(sizeof(buf), buf);
  EXPECT_EQ(std::string(buf), Dos("SUB"));
  EXPECT_EQ(n, strlen(buf));
  EXPECT_EQ(GetCurrentDirectoryA(3, buf), n + 1);  // too small: the size needed
  // Relative names now start there.
  HANDLE h = CreateFileA("inner.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  EXPECT_EQ(GetCurrentDirectoryA(sizeof(buf), buf), 3u);
  EXPECT_STREQ(buf, "C:\\");

  struct Case {
    std::string path;
    DWORD error;
  } bad[] = {
      {Dos("nothing"), ERROR_FILE_NOT_FOUND},
      {Dos("nothing\\deeper"), ERROR_PATH_NOT_FOUND},
      {Dos("a.txt"), ERROR_DIRECTORY},
      {"Q:\\", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& k : bad) {
    EXPECT_FALSE(SetCurrentDirectoryA(k.path.c_str())) << k.path;
    EXPECT_EQ(GetLastError(), k.error) << k.path;
  }
  EXPECT_EQ(GetCurrentDirectoryA(sizeof(buf), buf), 3u);  // unchanged by the failures
}

TEST_F(PathTest, ShortAndLongNames) {
  // Files that share their first characters are numbered in the order they were made; the
  // file system stamps birth times with a coarse clock, so the test lets it move on between
  // such files (a tie would leave the order to inode numbers, which a busy machine reuses).
  auto madeLater = [] { usleep(20000); };
  MakeDir("names");
  Write("names/Long File Name.text", "1");
  madeLater();
  Write("names/LongFileNumber2.text", "2");
  Write("names/SHORT.TXT", "3");
  Write("names/lower.txt", "4");
  MakeDir("taken");
  Write("taken/LONGFI~1.TEX", "real 8.3 name");
  Write("taken/Long File Name.text", "long");
  auto shortOf = [](const std::string& path) {
    char buf[MAX_PATH] = "";
    DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof(buf));
    EXPECT_EQ(n, strlen(buf)) << path;
    return std::string(buf);
  };
  auto tail = [](const std::string& p) { return p.substr(p.rfind('\\') + 1); };
  std::string s1 = shortOf(Dos("names\\Long File Name.text"));
  EXPECT_EQ(tail(s1), "LONGFI~1.TEX");
  EXPECT_EQ(tail(shortOf(Dos("names\\longfilenumber2.TEXT"))), "LONGFI~2.TEX");
  EXPECT_EQ(tail(shortOf(Dos("names\\SHORT.TXT"))), "SHORT.TXT");  // 8.3 names stay as given
  EXPECT_EQ(tail(shortOf(Dos("names\\lower.txt"))), "lower.txt");
  EXPECT_EQ(tail(shortOf(Dos("taken\\Long File Name.text"))), "LONGFI~2.TEX");  // ~1 is taken
  // A newer file with the same start gets the next number, even though its name sorts
  // first: the short names of the older files stay.
  madeLater();
  Write("names/Long Fig.text", "5");
  EXPECT_EQ(tail(shortOf(Dos("names\\Long Fig.text"))), "LONGFI~3.TEX");
  EXPECT_EQ(tail(shortOf(Dos("names\\Long File Name.text"))), "LONGFI~1.TEX");

  // The short form reaches the file, and the long form comes back with the folder's case.
  std::string host;
  ASSERT_TRUE(vrplat::HostPathOf(s1.c_str(), host));
  EXPECT_EQ(host, Host("names/Long File Name.text"));
  char longBuf[MAX_PATH];
  DWORD n = GetLongPathNameA(s1.c_str(), longBuf, sizeof(longBuf));
  EXPECT_EQ(std::string(longBuf), Dos("names\\Long File Name.text"));
  EXPECT_EQ(n, strlen(longBuf));
  GetLongPathNameA(Dos("NAMES\\LOWER.TXT").c_str(), longBuf, sizeof(longBuf));
  EXPECT_EQ(tail(longBuf), "lower.txt");
  EXPECT_NE(std::string(longBuf).find("\\names\\"), std::string::npos);

  // Relative input stays relative.
  ASSERT_TRUE(SetCurrentDirectoryA(dos_.c_str()));
  EXPECT_EQ(shortOf("names\\Long File Name.text"), "names\\LONGFI~1.TEX");
  // In place, and with too small a buffer.
  char inPlace[MAX_PATH] = "names\\Long File Name.text";
  EXPECT_GT(GetShortPathNameA(inPlace, inPlace, sizeof(inPlace)), 0u);
  EXPECT_STREQ(inPlace, "names\\LONGFI~1.TEX");
  char small[5];
  EXPECT_EQ(GetShortPathNameA("names\\Long File Name.text", small, sizeof(small)), 19u);
  // Missing files.
  EXPECT_EQ(GetShortPathNameA(Dos("names\\none.txt").c_str(), longBuf, sizeof(longBuf)), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetLongPathNameA(Dos("none\\none.txt").c_str(), longBuf, sizeof(longBuf)), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(PathTest, SearchPath) {
  char buf[MAX_PATH];
  LPSTR part = nullptr;
  // A list of folders, with the extension added to a name that has none.
  std::string list = Dos("nothing") + ";" + Dos("sub");
  DWORD n = SearchPathA(list.c_str(), "INNER", ".dat", sizeof(buf), buf, &part);
  EXPECT_EQ(std::string(buf), Dos("sub\\INNER.dat"));
  EXPECT_EQ(n, strlen(buf));
  EXPECT_STREQ(part, "INNER.dat");
  // Without a list the current directory is searched.
  ASSERT_TRUE(SetCurrentDirectoryA(dos_.c_str()));
  EXPECT_GT(SearchPathA(nullptr, "A.TXT", ".dll", sizeof(buf), buf, nullptr), 0u);  // has an extension
  EXPECT_EQ(std::string(buf), Dos("A.TXT"));
  EXPECT_EQ(SearchPathA(nullptr, "no-such-file.dll", nullptr, sizeof(buf), buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SearchPathA(dos_.c_str(), "a.txt", nullptr, 4, buf, nullptr), Dos("a.txt").size() + 1);
}

}  // namespace paths_test

namespace paths_test {

// The system's folders are its user's alone whatever the umask and the mode of the folder they
// are made in: $VANDREL_HOME with the folders on the way to it, the system drive's folders and a
// folder a program makes there; a folder made elsewhere keeps what the umask gives. A file or a
// folder is made private on request.
TEST(SystemFolders, AreMadeForTheirUserAlone) {
  char parent[] = "/tmp/vrmodesXXXXXX";
  ASSERT_NE(mkdtemp(parent), nullptr);
  ASSERT_EQ(0, chmod(parent, 0755));
  const std::string home = std::string(parent) + "/data/vandrel";
  const char* saved = std::getenv("VANDREL_HOME");
  const std::string keep = saved ? saved : "";
  setenv("VANDREL_HOME", home.c_str(), 1);
  const mode_t umaskBefore = umask(022);
  auto mode = [](const std::string& host) {
    struct stat st {};
    return stat(host.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  };

  const std::string c = vrplat::SystemDriveRoot();
  EXPECT_EQ(home + "/c", c);
  for (const std::string& folder : {std::string(parent) + "/data", home, c, c + "/WINDOWS", c + "/WINDOWS/TEMP",
                                    c + "/WINDOWS/SYSTEM32", c + "/My Documents"})
    EXPECT_EQ(0700, mode(folder)) << folder;
  ASSERT_TRUE(CreateDirectoryA("C:\\WINDOWS\\TEMP\\Spool", nullptr));
  EXPECT_EQ(0700, mode(c + "/WINDOWS/TEMP/Spool"));
  const std::string outside = std::string(parent) + "/outside";
  ASSERT_TRUE(CreateDirectoryA(vrplat::DosPathOf(outside).c_str(), nullptr));
  EXPECT_EQ(0755, mode(outside)) << "a folder of the user's own";
  EXPECT_FALSE(vrplat::InVandrelHome(std::string(parent) + "/data/vandrelx"));
  EXPECT_TRUE(vrplat::InVandrelHome(home + "/c/../c"));

  // Made private on request: a file 0600, a folder 0700; a name that is not there is refused.
  const std::string copy = outside + "/job.qc";
  std::ofstream(copy) << "job";
  ASSERT_EQ(0644, mode(copy));
  EXPECT_TRUE(vrplat::KeepPrivate(vrplat::DosPathOf(copy).c_str()));
  EXPECT_EQ(0600, mode(copy));
  EXPECT_TRUE(vrplat::KeepPrivate(vrplat::DosPathOf(outside).c_str()));
  EXPECT_EQ(0700, mode(outside));
  SetLastError(0);
  EXPECT_FALSE(vrplat::KeepPrivate(vrplat::DosPathOf(outside + "/none").c_str()));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());

  umask(umaskBefore);
  if (saved)
    setenv("VANDREL_HOME", keep.c_str(), 1);
  else
    unsetenv("VANDREL_HOME");
  std::system(("rm -rf '" + std::string(parent) + "'").c_str());
}

}  // namespace paths_test

namespace paths_test {

// A host folder may hold names that differ only in case; a path goes through the spelling
// under which the rest of it lies.
TEST_F(PathTest, SpellingsOfOneNameLeadWhereTheRestOfThePathIs) {
  struct Case {
    const char* what;
    std::vector<const char*> folders, files;
    const char* asked;  // below the case's folder
    const char* host;   // where it leads, below the case's folder
  };
  const Case cases[] = {
      {"the file under the later name in byte order", {"ab", "AB"}, {"ab/f.txt"}, "AB\\F.TXT", "ab/f.txt"},
      {"the file under the earlier name", {"ab", "AB"}, {"AB/f.txt"}, "Ab\\F.TXT", "AB/f.txt"},
      {"both hold it: the exact spelling", {"ab", "AB"}, {"ab/f.txt", "AB/f.txt"}, "ab\\F.TXT", "ab/f.txt"},
      {"both hold it: the other exact spelling", {"ab", "AB"}, {"ab/f.txt", "AB/f.txt"}, "AB\\f.txt", "AB/f.txt"},
      {"neither exact: the first in byte order", {"ab", "AB"}, {"ab/f.txt", "AB/f.txt"}, "aB\\F.TXT", "AB/f.txt"},
      {"three spellings, deeper down", {"ab", "Ab", "AB", "Ab/deep"}, {"Ab/deep/f.txt"}, "aB\\DEEP\\F.TXT",
       "Ab/deep/f.txt"},
      {"the folder itself", {"ab", "AB", "ab/sub"}, {}, "AB\\SUB", "ab/sub"},
      {"a file to make: the folder that holds its parent", {"ab", "AB", "ab/sub"}, {}, "AB\\SUB\\NEW.TXT",
       "ab/sub/NEW.TXT"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = "c" + std::to_string(n++);
    MakeDir(base);
    for (const char* folder : c.folders) MakeDir(base + "/" + folder);
    for (const char* file : c.files) Write(base + "/" + file, file);
    EXPECT_EQ(HostOf(Dos(base + "\\" + c.asked)), Host(base + "/" + c.host));
    if (c.files.empty()) continue;
    // Opening it reads the file the path leads to, and its long name names that one.
    HANDLE h = CreateFileA(Dos(base + "\\" + c.asked).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    char text[64] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, text, sizeof text - 1, &got, nullptr));
    EXPECT_EQ(std::string(text, got), c.host);
    CloseHandle(h);
    char longName[MAX_PATH];
    ASSERT_GT(GetLongPathNameA(Dos(base + "\\" + c.asked).c_str(), longName, sizeof longName), 0u);
    std::string expected = Dos(base + "\\" + c.host);
    for (char& ch : expected)
      if (ch == '/') ch = '\\';
    EXPECT_EQ(std::string(longName), expected);
  }
  // A file made through another spelling lands beside its parent, and is found there again
  // by the same path and by a listing of that path's folder.
  MakeDir("made");
  MakeDir("made/Dbs");
  MakeDir("MADE");
  const std::string made = Dos("MADE\\DBS\\T.DB");
  HANDLE h = CreateFileA(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(h);
  EXPECT_TRUE(Exists("made/Dbs/T.DB"));
  EXPECT_NE(GetFileAttributesA(made.c_str()), INVALID_FILE_ATTRIBUTES);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(Dos("MADE\\DBS\\*.DB").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(found.cFileName, "T.DB");
  FindClose(search);
  // Under neither spelling: the errors of a path that is not there.
  EXPECT_EQ(CreateFileA(Dos("MADE\\NONE\\T.DB").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA(Dos("MADE\\NONE").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace paths_test
