// File and path utilities over the platform's DOS path mapping, in a real temporary folder.
#include "coresvc/pathutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/dosfile.h"
#include "drives.h"
#include "coresvc/fastmem.h"
#include "coresvc/startup.h"

namespace pathutil_test {

// A fresh folder under the temporary folder, made the current directory for the test.
class PathFolder : public ::testing::Test {
 protected:
  // Leaves root_ ending in a backslash, so the tests and helpers can append names to it directly.
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    // The result is not tested because the call also fails when the folder is already there.
    CreateDirectoryA(temp, nullptr);
    root_ = std::string(temp);
    if (root_.back() != '\\') root_ += '\\';
    root_ += "PATHUTIL" + std::to_string(GetTickCount() & 0xFFFF) + "\\";
    // Creation fails on an existing folder, so passing this line proves that the test starts with
    // an empty one.
    ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr)) << root_;
    // Saved before the move, because TearDown has to bring back this directory: it belongs to the
    // whole process and would otherwise carry over into later tests.
    GetCurrentDirectoryA(MAX_PATH, saved_);
    ASSERT_TRUE(SetCurrentDirectoryA(root_.c_str()));
  }
  void TearDown() override { SetCurrentDirectoryA(saved_); }

  // CreateDirectoryA makes one level at a time, so a parent must stand before its children in the
  // list, "A" before "A\\B".
  void MakeDirs(std::initializer_list<const char*> names) {
    for (const char* name : names) ASSERT_TRUE(CreateDirectoryA((root_ + name).c_str(), nullptr)) << name;
  }
  // Takes a name relative to root_ and writes the text without its final zero. A failed assertion
  // returns from this helper only; the calling test goes on.
  void MakeFile(const std::string& name, const char* text = "x") {
    HANDLE file = nullptr;
    ASSERT_EQ(FileOpenForWrite((root_ + name).c_str(), &file), 0) << name;
    ASSERT_EQ(FileWrite(file, text, static_cast<DWORD>(strlen(text))), 0);
    FileClose(file);
  }

  std::string root_;
  char saved_[MAX_PATH] = "";
};

TEST(PathParts, GetExtensionKnowsOnlyKnownExtensions) {
  struct Case {
    const char* path;
    const char* extension;  // what GetExtension points at
    const char* dot;        // what GetExtensionDot points at
  } cases[] = {
      {"C:\\DATA\\CUSTOMER.DB", "DB", ".DB"}, {"C:\\DATA\\NOTES.ABCD", "", ""},  // unknown extension
      {"C:\\DATA.X\\FILE", "", ""},                                              // the dot lies in the directory
      {"C:\\DATA\\INDEX.X0F", "X0F", ".X0F"},                                    // index extensions
      {"C:\\DATA\\INDEX.ya3", "ya3", ".ya3"}, {"C:\\DATA\\INDEX.XW1", "", ""},   // W is past V
      {"C:\\DATA\\INDEX.X0G", "", ""},                                           // G is no hexadecimal digit
      {"C:\\DATA\\A.B.rsl", "rsl", ".rsl"},   {"FORM.fsl", "fsl", ".fsl"},      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GetExtension(c.path), c.extension) << c.path;
    EXPECT_STREQ(GetExtensionDot(c.path), c.dot) << c.path;
    // Compares addresses, not text. With an extension the two results lie one character apart,
    // "DB" just after ".DB"; without one both functions must return the same position.
    EXPECT_EQ(GetExtension(c.path)[0] ? GetExtension(c.path) - 1 : GetExtension(c.path), GetExtensionDot(c.path))
        << c.path;
  }
  // An array and not a literal, since RemoveExtension cuts the text in place.
  char path[] = "C:\\DATA\\CUSTOMER.DB";
  RemoveExtension(path);
  EXPECT_STREQ(path, "C:\\DATA\\CUSTOMER");
  // Unlike GetExtensionDot, this one accepts an extension it does not know, but it still ignores a
  // dot in the directory.
  EXPECT_STREQ(GetSQLExtensionDot("C:\\D.X\\Q.ABCD"), ".ABCD");
  EXPECT_STREQ(GetSQLExtensionDot("C:\\D.X\\Q"), "");
}

TEST(PathParts, DriveNameAndClasses) {
  // Drives count from A as 0, so C is 2 and Z is 25. A path without a drive gives -65, which is 0
  // - 'A' and lies below every drive number.
  EXPECT_EQ(GetDrive("c:\\x"), 2);
  EXPECT_EQ(GetDrive("Z:"), 25);
  EXPECT_EQ(GetDrive("\\x"), -65);
  EXPECT_STREQ(GetPathX("C:\\A\\B.DB"), "\\A\\B.DB");
  EXPECT_STREQ(GetPathX("\\A"), "\\A");
  EXPECT_STREQ(GetFileName("C:\\A\\B.DB"), "B.DB");
  EXPECT_STREQ(GetFileName("C:B.DB"), "B.DB");
  EXPECT_STREQ(GetFileName("B.DB"), "B.DB");
  EXPECT_STREQ(GetFileName(nullptr), "");  // no text is no crash
  EXPECT_STREQ(GetExtension(nullptr), "");
  // Wildcards pass as name characters, so this check alone does not rule out a pattern. The dot
  // fails here but passes as a path character below.
  EXPECT_TRUE(IsFileNameChar('~') && IsFileNameChar('*') && IsFileNameChar(0xE9));
  EXPECT_FALSE(IsFileNameChar(' ') || IsFileNameChar('\\') || IsFileNameChar('|') || IsFileNameChar('.'));
  EXPECT_TRUE(IsPathChar('\\') && IsPathChar(':') && IsPathChar('.'));
  EXPECT_FALSE(IsPathChar('|'));
  EXPECT_TRUE(IsAbsPath("\\X") && IsAbsPath("D:X"));
  EXPECT_FALSE(IsAbsPath("X\\Y"));
  EXPECT_TRUE(HasWildcardChars("A?") && HasWildcardChars("*"));
  EXPECT_FALSE(HasWildcardChars("AB"));
  // Takes a drive number or a letter in either case. Since '#' also answers 1, that result does
  // not prove that a drive exists.
  EXPECT_EQ(IsGoodDrive(2), 1);
  EXPECT_EQ(IsGoodDrive('z'), 1);
  EXPECT_EQ(IsGoodDrive('Q'), 0);  // no such drive
  EXPECT_EQ(IsGoodDrive('#'), 1);  // no drive letter at all
}

TEST(PathParts, ParsingKeepsUnknownExtensionsInTheName) {
  PathInfo info;
  // The drive comes back in capitals and the directory keeps both its backslashes. The unknown
  // ".ABC" stays in the name, so joining the parts still gives the whole path.
  GetPathInfoFromString("c:\\DIR\\FILE.ABC", &info, PI_ALL);
  EXPECT_STREQ(info.drive, "C:");
  EXPECT_STREQ(info.directory, "\\DIR\\");
  EXPECT_STREQ(info.name, "FILE.ABC");
  EXPECT_STREQ(info.extension, "");

  char drive[3], directory[MAX_PATH], name[MAX_PATH], extension[MAX_PATH];
  // A known extension is split off together with its dot, and a missing drive gives an empty
  // string.
  GetComponents("SUB\\REPORT.rsl", drive, directory, name, extension);
  EXPECT_STREQ(drive, "");
  EXPECT_STREQ(directory, "SUB\\");
  EXPECT_STREQ(name, "REPORT");
  EXPECT_STREQ(extension, ".rsl");
}

TEST(Drives, TypesAndComponentLengths) {
  EXPECT_EQ(GetDriveTypeCached("C:\\"), static_cast<UINT>(DRIVE_FIXED));
  EXPECT_EQ(GetDriveTypeCached("c:\\"), static_cast<UINT>(DRIVE_FIXED));
  // A letter without a drive and a character that is no letter are told apart: the first gives
  // DRIVE_NO_ROOT_DIR, the second 0.
  EXPECT_EQ(GetDriveTypeCached("Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  EXPECT_EQ(GetDriveTypeCached("1:\\"), 0u);
  // Twelve is the 8.3 length, 8 + 1 + 3, and the answer whenever no volume can be asked. A fixed
  // drive with long names must give more.
  EXPECT_GT(GetMaxComponentLength("C:\\ANY\\FILE"), 12u);
  EXPECT_EQ(GetMaxComponentLength("data\\x"), 12u);  // a relative name has no volume to ask
  EXPECT_EQ(GetMaxComponentLength("Q:\\X"), 12u);
}

TEST_F(PathFolder, ValidateDirectoryMergesIntoTheCurrentDirectory) {
  MakeDirs({"A", "A\\B", "A\\X"});
  // From A\B the ".." leads to A, so "..\\X\\" has to come out as A\X\, a folder beside the
  // current one.
  ASSERT_TRUE(SetCurrentDirectoryA((root_ + "A\\B").c_str()));
  char out[MAX_PATH] = "";
  EXPECT_EQ(ValidateDirectory(nullptr, "..\\X\\", out), 1);
  EXPECT_STREQ(out, (root_ + "A\\X\\").c_str());
  // Without a final backslash the last component is a file name.
  EXPECT_EQ(ValidateDirectory(nullptr, (root_ + "A\\B").c_str(), out), 1);
  EXPECT_STREQ(out, (root_ + "A\\").c_str());
  // A missing directory is not valid and writes nothing.
  strcpy(out, "unchanged");
  EXPECT_EQ(ValidateDirectory(nullptr, "..\\MISSING\\", out), 0);
  EXPECT_STREQ(out, "unchanged");
  EXPECT_EQ(ValidateDirectory(nullptr, "Q:\\", out), 0);  // no such drive
}

TEST_F(PathFolder, ValidateFileNameAndMergePaths) {
  MakeDirs({"A", "A\\SUB"});
  ASSERT_TRUE(SetCurrentDirectoryA((root_ + "A").c_str()));
  char out[MAX_PATH] = "";
  // Only the folder has to exist: NEW.DB was never created and is still valid.
  EXPECT_EQ(ValidateFileName(nullptr, "NEW.DB", out), 1);
  EXPECT_STREQ(out, (root_ + "A\\NEW.DB").c_str());
  // The dot parts are folded away, SUB followed by ".." cancelling out, and spaces in a name are
  // allowed.
  EXPECT_EQ(ValidateFileName(nullptr, ".\\SUB\\..\\Annual report 1.fsl", out), 1);
  EXPECT_STREQ(out, (root_ + "A\\Annual report 1.fsl").c_str());
  // A name that names a directory becomes the directory.
  EXPECT_EQ(ValidateFileName(nullptr, "SUB", out), 1);
  EXPECT_STREQ(out, (root_ + "A\\SUB\\").c_str());
  // Characters illegal in names, too long names, missing drives.
  EXPECT_EQ(ValidateFileName(nullptr, "BAD|NAME.DB", out), 0);
  // The name has 303 characters, more than MAX_PATH allows.
  EXPECT_EQ(ValidateFileName(nullptr, (std::string(300, 'N') + ".DB").c_str(), out), 0);
  EXPECT_EQ(ValidateFileName(nullptr, "Q:FILE.DB", out), 0);

  char merged[MAX_PATH] = "";
  // The second path takes the place of the file name in the first: OLD.DB drops out and
  // SUB\NEW.TXT follows A\. Neither file exists; the last call fails because its folder does not.
  EXPECT_EQ(MergePaths((root_ + "A\\OLD.DB").c_str(), "SUB\\NEW.TXT", merged), 1);
  EXPECT_STREQ(merged, (root_ + "A\\SUB\\NEW.TXT").c_str());
  EXPECT_EQ(MergePaths((root_ + "A\\OLD.DB").c_str(), "NOPE\\NEW.TXT", merged), 0);
}

// Name and extension are matched apart. "R?PORT" has no extension and so refuses REPORT.RSL, "*."
// accepts only names without one, yet a lone "*" accepts A.DB too.
TEST(Wildcards, EightDotThreeRules) {
  struct Case {
    const char* name;
    const char* pattern;
    int match;
  } cases[] = {
      {"REPORT.RSL", "*.RSL", 1},    {"REPORT.RSL", "R?PORT", 0},
      {"REPORT.RSL", "REPORT.*", 1}, {"report.rsl", "*.rsl", 1},
      {"REPORT.RSL", "*.*", 1},      {"REPORT", "*.", 1},
      {"REPORT.RSL", "*.", 0},       {"REPORT.RSL", "REP*.R?L", 1},
      {"REPORT.RSL", "*.DB", 0},     {"LONGFILENAME.DB", "LONGFILE.DB", 1},  // both cut to eight characters
      {"A.DB", "B*.DB", 0},          {"A.DB", "*", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

// Here the name is matched as one string. For "abab.x" against "*ab.x" the star takes nothing,
// "ab" fits, and the pattern's dot then meets the second "a": that ends the match, while an
// ordinary character, as in "aXbab", lets the star try further on.
TEST(Wildcards, LongRules) {
  struct Case {
    const char* name;
    const char* pattern;
    int match;
  } cases[] = {
      {"Annual report.fsl", "*rep*.FSL", 1},
      {"Annual report.fsl", "*.fsl", 1},
      {"Annual report.fsl", "*.db", 0},
      {"Annual report.fsl", "", 1},  // an empty pattern matches anything
      {"Annual report.fsl", "*", 1},
      {"abc", "a?c", 1},
      {"a.c", "a?c", 0},    // "?" does not match a dot
      {"ab", "ab?", 0},     // nor the end of the name
      {"abc", "abc.*", 1},  // a dot at the end of the name with a final "*"
      {"abc", "abc.", 1},
      {"abc", "abc.d", 0},
      {"aXbab", "*ab", 1},     // backtracking past the first "a"
      {"abab.x", "*ab.x", 0},  // a pattern dot against another character fails outright
      {"abc", "ab", 0},
      {"ab", "abc", 0},
      {"ABC.DB", "abc.db", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatchLong(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST_F(PathFolder, UniqueFilenameUsesTheUniquePath) {
  // The final backslash is cut off to show that UniquePath puts it back. A null argument then
  // returns the stored path without changing it.
  std::string directory = root_.substr(0, root_.size() - 1);
  EXPECT_STREQ(UniquePath(directory.c_str()), root_.c_str());
  EXPECT_STREQ(UniquePath(nullptr), root_.c_str());
  for (int i = 0; i < 3; ++i) {
    LPSTR name = UniqueFilename("TMP", "db", FALSE);
    ASSERT_NE(name, nullptr);
    std::string text = name;
    // The length is the folder, 3 for "TMP", 5 capital hexadecimal digits and 3 for ".db".
    ASSERT_EQ(text.size(), root_.size() + 3 + 5 + 3) << text;
    EXPECT_EQ(text.substr(0, root_.size() + 3), root_ + "TMP");
    for (char c : text.substr(root_.size() + 3, 5)) EXPECT_TRUE(isdigit(c) || (c >= 'A' && c <= 'F')) << text;
    EXPECT_EQ(text.substr(text.size() - 3), ".db");
    // UniqueFilename only finds a free name and creates nothing, so the test makes the file itself
    // before asking again.
    EXPECT_EQ(FileExists(name), 0);
    MakeFile(text.substr(root_.size()));  // the next name must differ from this one
    // The caller owns the returned string and releases it with fastfree; the checks above use a
    // copy.
    fastfree(name);
  }
  // TRUE leaves out the folder: one character, five digits and ".TXT" make ten.
  LPSTR bare = UniqueFilename("Q", "TXT", TRUE);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(strlen(bare), 1u + 5 + 4);
  fastfree(bare);
  FreeUniquePath();
  EXPECT_STREQ(UniquePath(nullptr), "");
  LPSTR temp = UniqueFilename("TMP", "db", FALSE);  // falls back to the temporary folder
  ASSERT_NE(temp, nullptr);
  char tempPath[MAX_PATH];
  GetTempPathA(MAX_PATH, tempPath);
  EXPECT_EQ(strncmp(temp, tempPath, strlen(tempPath)), 0) << temp;
  fastfree(temp);
}

TEST_F(PathFolder, FileLayer) {
  std::string path = root_ + "DATA.BIN";
  HANDLE file = nullptr;
  ASSERT_EQ(FileOpenForWrite(path.c_str(), &file), 0);
  EXPECT_EQ(FileWrite(file, "abcdef", 6), 0);
  DWORD size = 0;
  EXPECT_EQ(FileSize(file, &size), 0);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(FileSeek(file, 2, FILE_BEGIN), 0);
  char buffer[8] = "";
  // The count goes in as the room and comes back as the bytes read. From offset 2 of 6 only 4 are
  // left, and the short read is still a success.
  LONG count = 8;
  EXPECT_EQ(FileRead(file, buffer, &count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  // FILE_BEGIN, FILE_CURRENT and FILE_END are 0 to 2, so 7 is no valid origin and is reported as
  // an error.
  EXPECT_EQ(FileSeek(file, 0, 7), SRVERR_ACCESS);
  EXPECT_EQ(FileClose(file), 0);

  EXPECT_EQ(FileExistForRead(path.c_str(), FALSE), 1);
  EXPECT_EQ(FileExistForRead((root_ + "NONE.BIN").c_str(), FALSE), 0);
  HANDLE missing = nullptr;
  // Opening a missing file gives SRVERR_INTERNAL, while deleting one gives SRVERR_NOT_FOUND, so
  // callers cannot test for one common code.
  EXPECT_EQ(FileOpenForRead((root_ + "NONE.BIN").c_str(), &missing), SRVERR_INTERNAL);
  EXPECT_EQ(FileRename(path.c_str(), (root_ + "MOVED.BIN").c_str()), 0);
  // The first rename took the source away, so the same source fails now with the rename code.
  EXPECT_EQ(FileRename(path.c_str(), (root_ + "AGAIN.BIN").c_str()), SRVERR_RENAME);
  EXPECT_EQ(FileDelete((root_ + "MOVED.BIN").c_str()), 0);
  EXPECT_EQ(FileExists((root_ + "MOVED.BIN").c_str()), 0);
  EXPECT_EQ(FileDelete((root_ + "MOVED.BIN").c_str()), SRVERR_NOT_FOUND);
}

// The texts come back with their %s marks unfilled. The one for 25201 has two, so whoever formats
// it must pass two strings, the other three only one.
TEST(PathTexts, MessagesAndErrorTextsAreInTheResourceLibrary) {
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {25200, "Drive %s does not exist."},
      {25201, "Path %s%s does not exist."},
      {25204, "Filename %s is too long."},
      {25205, "Filename %s is not valid."},
      {SRVERR_INTERNAL - 7521, "Internal error."},
      {SRVERR_READ - 7521, "Disk error occurred while reading file."},
      {SRVERR_WRITE - 7521, "Error occurred while writing to file. Check disk space."},
      {SRVERR_NOT_FOUND - 7521, "Could not find requested file."},
      {SRVERR_RENAME - 7521, "Could not rename the specified file."},
      {SRVERR_DELETE - 7521, "Could not delete the specified file."},
      {SRVERR_ACCESS - 7521, "Error occurred while accessing file from disk."},
  };
  // Category 129 texts stand under the string id code - 7521.
  for (const Case& c : cases) EXPECT_STREQ(GetRCString(nullptr, c.id), c.text) << c.id;
}

}  // namespace pathutil_test
