// File-name legality, window titles and typed name lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/titles.h"
#include "enginefixture.h"

namespace titles_test {

TEST(NameLegality, IllegalCharacters) {
  EXPECT_EQ(33076u, InvalidCharInFileName("WHAT?.DB"));
  EXPECT_EQ(33076u, InvalidCharInFileName("C:\\DIR\\FILE.DB"));
  EXPECT_EQ(0u, InvalidCharInPathName("C:\\DIR\\FILE.DB"));
  EXPECT_EQ(33074u, InvalidCharInFileName(""));
  EXPECT_EQ(33074u, InvalidCharInPathName(""));
  EXPECT_EQ(33076u, InvalidCharInPathName("C:\\DIR\\A|B.DB"));
  EXPECT_EQ(33077u, InvalidCharInPathName("C:\\D<R\\FILE.DB"));
  EXPECT_EQ(0u, InvalidCharInFileName("ORDERS.DB"));
  EXPECT_EQ(1, FileIsValidLength("C:\\ORDERS.DB"));
  EXPECT_EQ(0, FileIsValidLength(("C:\\" + std::string(300, 'A') + ".DB").c_str()));
}

TEST(NameLegality, LongNameVolumeKeepsTheName) {
  // C: preserves case and allows long names: the name is untouched.
  char name[64] = "C:\\Orders\xE9.db";
  EXPECT_EQ(0u, LegalizeFileName(name));
  EXPECT_STREQ("C:\\Orders\xE9.db", name);
}

TEST(WindowTitles, AbbreviationCases) {
  struct Case {
    int room;
    const char* expected;
  } cases[] = {
      {22, "C:\\A\\B\\C\\D\\REPORT.RSL"},
      {20, "C:\\...\\D\\REPORT.RSL"},
      {18, "C:\\...\\REPORT.RSL"},
      {16, "...\\REPORT.RSL"},
      {12, "REPORT.RSL"},
      {9, "...T.RSL"},
  };
  for (const Case& c : cases) {
    char out[300];
    coresvc::AbbreviateName("C:/A/B/C/D/REPORT.RSL", c.room, out);
    EXPECT_STREQ(c.expected, out) << c.room;
  }
}

TEST(WindowTitles, TitleOfKindAndName) {
  char out[300];
  EXPECT_EQ(10, FormatWindowTitle(nullptr, 0, "Form", nullptr, out, 200));
  EXPECT_STREQ("Form : New", out);
  char name[] = "C:\\A\\B\\C\\D\\REPORT.RSL";
  EXPECT_EQ(28, FormatWindowTitle(nullptr, TITLE_UPPER, "Report", name, out, 29));
  EXPECT_STREQ("Report : C:\\...\\D\\REPORT.RSL", out);
  char lower[] = "c:\\x.db";
  FormatWindowTitle(nullptr, TITLE_UPPER, "Table", lower, out, 200);
  EXPECT_STREQ("C:\\X.DB", lower);  // upper-cased in place
  EXPECT_EQ(8, FormatWindowTitle(nullptr, 0, "Table", lower, out, 9));
  EXPECT_STREQ("Table : ", out);  // no room for the name
}

TEST(WindowTitles, TitleIsCutToTheMaximum) {
  // The maximum is the size of the output: the title is cut to maximum - 1 characters and
  // terminated, and the answer is the whole title's length, so an answer of maximum or more
  // says it was cut. Nothing is written past the maximum, nor anything at all for 0.
  const std::string longKind(300, 'K'), hugeKind(1100, 'H');
  struct Case {
    const char* kind;
    const char* name;
    int maximum;
    std::string expected;
    int result;
  } cases[] = {
      {"Form", nullptr, 200, "Form : New", 10},
      {"Form", nullptr, 11, "Form : New", 10},
      {"Form", nullptr, 10, "Form : ..", 9},  // the name abbreviated
      {"Table", "x.db", 5, "Tabl", 8},        // no room for the name and the kind cut
      {"Form", nullptr, 1, "", 7},
      {"Form", nullptr, 0, "", 7},
      {longKind.c_str(), "x.db", 64, std::string(63, 'K'), 303},
      {hugeKind.c_str(), nullptr, 2000, hugeKind + " : New", 1106},  // past what wsprintf makes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind).substr(0, 8) + " " + std::to_string(c.maximum));
    std::vector<char> out(2200, '#');
    char name[64] = "";
    if (c.name) strcpy(name, c.name);
    EXPECT_EQ(c.result, FormatWindowTitle(nullptr, 0, c.kind, c.name ? name : nullptr, out.data(), c.maximum));
    if (c.maximum > 0) EXPECT_EQ(c.expected, std::string(out.data()));
    for (size_t i = c.maximum > 0 ? c.maximum : 0; i < out.size(); ++i) ASSERT_EQ('#', out[i]) << "written at " << i;
  }
}

TEST(NameLists, CountTrimAndStrip) {
  EXPECT_EQ(2, CountFileNames("\"a b.db\" \"c.db\""));
  EXPECT_EQ(1, CountFileNames("  orders.db"));
  EXPECT_EQ(0, CountFileNames("   "));
  char text[64] = "  padded  ";
  TrimBlanks(text);
  EXPECT_STREQ("padded", text);
  char one[64] = " \"my file.db\" ";
  StripFileNameQuotes(one);
  EXPECT_STREQ("my file.db", one);
  char two[64] = "\"a.db\" \"b.db\"";
  StripFileNameQuotes(two);
  EXPECT_STREQ("\"a.db\" \"b.db\"", two);
}

TEST(NameLegality, ExpandedNamesAreJudgedOnTheirFullPath) {
  // Without a drive a name has no volume traits, so it is upper-cased; expanded, it lies on
  // the current directory's drive, which preserves case.
  char current[MAX_PATH] = "";
  ASSERT_TRUE(GetCurrentDirectoryA(sizeof current, current));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  char plain[64] = "Orders\xE9.db", expanded[64] = "Orders\xE9.db";
  EXPECT_EQ(0u, LegalizeFileName(plain));
  EXPECT_STREQ("ORDERS\xC9.DB", plain);
  EXPECT_EQ(0u, ExpandAndLegalizeFileName(nullptr, expanded));
  EXPECT_STREQ("Orders\xE9.db", expanded);
  char empty[4] = "";
  EXPECT_EQ(0u, ExpandAndLegalizeFileName(nullptr, empty));
  EXPECT_EQ(0u, ExpandAndLegalizeFileName(nullptr, nullptr));
  SetCurrentDirectoryA(current);
}

TEST(NameForms, ShortAndLongFormsFitTheOutput) {
  // A long name on disk, its 8.3 form, and answers cut to the output's size: terminated,
  // nothing past the size, and the whole answer's length as the result.
  char pattern[] = "/tmp/vrnamesXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const std::string dir = vrplat::DosPathOf(pattern) + "\\";
  HANDLE file = CreateFileA((dir + "QuarterlyOrders.db").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);
  const std::string longName = dir + "QuarterlyOrders.db", shortName = dir + "QUARTE~1.DB";
  const std::string missing = dir + "NOSUCH.DB";
  struct Case {
    const char* name;
    int (*form)(LPCSTR, LPSTR, DWORD);
    std::string path;
    DWORD size;
    std::string expected;
  } cases[] = {
      {"short form", Get8dot3Name, longName, 300, shortName},
      {"short form cut", Get8dot3Name, longName, 10, shortName.substr(0, 9)},
      {"short form, exactly", Get8dot3Name, longName, (DWORD)shortName.size() + 1, shortName},
      {"short form, one short", Get8dot3Name, longName, (DWORD)shortName.size(),
       shortName.substr(0, shortName.size() - 1)},
      {"long form", GetLongFileName, shortName, 300, longName},
      {"long form cut", GetLongFileName, shortName, 12, longName.substr(0, 11)},
      {"missing: unchanged", GetLongFileName, missing, 300, missing},
      {"missing: unchanged, cut", Get8dot3Name, missing, 5, missing.substr(0, 4)},
      {"size 1", GetLongFileName, shortName, 1, ""},
      {"size 0", Get8dot3Name, longName, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> out(400, '#');
    int result = c.form(c.path.c_str(), out.data(), c.size);
    if (c.size > 0) EXPECT_EQ(c.expected, std::string(out.data()));
    for (size_t i = c.size; i < out.size(); ++i) ASSERT_EQ('#', out[i]) << "written at " << i;
    const std::string answer =
        c.form == Get8dot3Name ? (c.path == missing ? missing : shortName) : (c.path == missing ? missing : longName);
    EXPECT_EQ((int)answer.size(), result);
  }

  // In the path's own buffer, and for a name without a folder.
  std::vector<char> same(300, '#');
  strcpy(same.data(), longName.c_str());
  EXPECT_EQ((int)shortName.size(), Get8dot3Name(same.data(), same.data(), 300));
  EXPECT_EQ(shortName, std::string(same.data()));
  strcpy(same.data(), missing.c_str());
  EXPECT_EQ((int)missing.size(), GetLongFileName(same.data(), same.data(), 6));
  EXPECT_EQ(missing.substr(0, 5), std::string(same.data()));
  char current[MAX_PATH] = "";
  ASSERT_TRUE(GetCurrentDirectoryA(sizeof current, current));
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  char bare[32];
  EXPECT_EQ(11, Get8dot3Name("QuarterlyOrders.db", bare, sizeof bare));
  EXPECT_STREQ("QUARTE~1.DB", bare);
  EXPECT_EQ(18, GetLongFileName("quarte~1.db", bare, sizeof bare));
  EXPECT_STREQ("QuarterlyOrders.db", bare);
  SetCurrentDirectoryA(current);
  DeleteFileA(longName.c_str());
  RemoveDirectoryA(dir.c_str());
}

class WorkDirProbe : public EngineTable {};

TEST_F(WorkDirProbe, AFolderWithoutTheProbeTableIsGood) {
  EXPECT_EQ(1, IsGoodWorkDir(dosDir.c_str()));
  EXPECT_EQ(1, IsGoodWorkDir((dosDir + "\\missing").c_str()));
  // The probe leaves nothing behind.
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dosDir + "\\_z_q_z_0*").c_str(), &found);
  EXPECT_EQ(INVALID_HANDLE_VALUE, search);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  EXPECT_EQ(1, IsGoodWorkDir(nullptr));
  EXPECT_EQ(1, IsGoodWorkDir(std::string(400, 'D').c_str()));
}

}  // namespace titles_test
