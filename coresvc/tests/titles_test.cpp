// File-name legality, window titles and typed name lists.
#include <gtest/gtest.h>

#include <string>

#include "coresvc/titles.h"
#include "enginefixture.h"

namespace {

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
      {22, "C:\\A\\B\\C\\D\\REPORT.RSL"}, {20, "C:\\...\\D\\REPORT.RSL"}, {18, "C:\\...\\REPORT.RSL"},
      {16, "...\\REPORT.RSL"},          {12, "REPORT.RSL"},          {9, "...T.RSL"},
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
  FormatWindowTitle(nullptr, 0, "Table", lower, out, 5);
  EXPECT_STREQ("Table : ", out);  // no room for the name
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

}  // namespace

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
