// DOS-style searches, dates, disk space and existence tests in a real temporary folder.
#include "coresvc/dosfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace dosfile_test {

// Gives each test its own folder under the temporary path. root_ ends in a backslash, so tests
// append bare names to it, and the current directory is saved here and put back afterwards because
// it belongs to the whole process.
class DosFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    // The result is ignored because the call also fails when the temporary folder already exists,
    // which is fine here.
    CreateDirectoryA(temp, nullptr);
    root_ = std::string(temp);
    if (root_.back() != '\\') root_ += '\\';
    root_ += "DOSFILE" + std::to_string(GetTickCount() & 0xFFFF) + "\\";
    ASSERT_TRUE(MakeDir(root_.c_str())) << root_;
    GetCurrentDirectoryA(MAX_PATH, saved_);
  }
  void TearDown() override { SetCurrentDirectoryA(saved_); }

  // Writes five bytes, the size a later check on the find record expects. The file is opened
  // without sharing, so it must be closed before anything else can open it.
  void MakeFile(const std::string& name) {
    HANDLE file =
        CreateFileA((root_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    DWORD written = 0;
    WriteFile(file, "hello", 5, &written, nullptr);
    CloseHandle(file);
  }

  // Walks the whole folder with the given attribute filter. A set is returned so that tests do not
  // depend on the order of the search.
  std::set<std::string> Find(WORD filter) {
    std::set<std::string> names;
    DosFindRecord record;
    // Junk bytes show that DosFindFirst needs no cleared record, and that the null handle checked
    // after the loop was really written.
    memset(&record, 0xCD, sizeof record);
    for (int more = DosFindFirst((root_ + "*.*").c_str(), filter, &record); more; more = DosFindNext(&record))
      names.insert(record.name);
    EXPECT_EQ(record.handle, nullptr);  // the walk closes its search at the end
    return names;
  }

  std::string root_;
  char saved_[MAX_PATH] = "";
};

TEST_F(DosFolder, FindFirstFiltersByAttributes) {
  MakeFile("A.TXT");
  MakeFile("B.DB");
  ASSERT_TRUE(MakeDir((root_ + "SUB").c_str()));
  // Exact equality also proves that the "." and ".." entries are left out along with SUB.
  std::set<std::string> plain = Find(0);
  EXPECT_EQ(plain, (std::set<std::string>{"A.TXT", "B.DB"}));

  // The directory filter adds folders to the plain files rather than replacing them. Only
  // membership is checked, since the dot entries may be listed too.
  std::set<std::string> withDirs = Find(FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(withDirs.count("SUB"));
  EXPECT_TRUE(withDirs.count("A.TXT") && withDirs.count("B.DB"));

  // The accepted entry's fields are copied into the record.
  DosFindRecord record;
  ASSERT_EQ(DosFindFirst((root_ + "B.DB").c_str(), 0, &record), 1);
  EXPECT_STREQ(record.name, "B.DB");
  EXPECT_EQ(record.size, 5u);
  EXPECT_EQ(record.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(record.lastWrite.dwLowDateTime | record.lastWrite.dwHighDateTime, 0u);
  EXPECT_EQ(DosFindClose(&record), &record);
  EXPECT_EQ(record.handle, nullptr);

  // Only a directory matches, and it is filtered out: nothing found, no search left open.
  ASSERT_EQ(DosFindFirst((root_ + "SUB").c_str(), 0, &record), 0);
  EXPECT_EQ(record.handle, nullptr);
  // After a failed search the record must still be fit for DosFindNext, which then reports no more
  // entries.
  EXPECT_EQ(DosFindFirst((root_ + "NONE.*").c_str(), 0x16, &record), 0);
  EXPECT_EQ(DosFindNext(&record), 0);
}

TEST_F(DosFolder, HiddenEntriesNeedTheirAttributeInTheFilter) {
  // Entries whose names start with a dot are hidden on this file system.
  ASSERT_TRUE(MakeDir((root_ + ".HIDDIR").c_str()));
  MakeFile(".HID.TXT");
  MakeFile("SEEN.TXT");
  // Masking to two bits keeps other attributes, such as archive, from upsetting the comparison.
  ASSERT_EQ(GetFileAttributesA((root_ + ".HID.TXT").c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  ASSERT_EQ(GetFileAttributesA((root_ + ".HIDDIR").c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(Find(0), (std::set<std::string>{"SEEN.TXT"}));
  std::set<std::string> dirs = Find(FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(dirs.count(".HIDDIR"));  // one of its special attributes is in the filter
  EXPECT_FALSE(dirs.count(".HID.TXT"));
  EXPECT_TRUE(dirs.count("SEEN.TXT"));
  // An entry passes if it has neither attribute or shares one with the filter. .HIDDIR carries
  // both, so either filter admits it, while .HID.TXT is only hidden and needs this one.
  std::set<std::string> hidden = Find(FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(hidden.count(".HID.TXT"));
  EXPECT_TRUE(hidden.count(".HIDDIR"));
  EXPECT_TRUE(hidden.count("SEEN.TXT"));
}

TEST_F(DosFolder, ExistenceTests) {
  MakeFile("F.TXT");
  EXPECT_EQ(FileExists((root_ + "F.TXT").c_str()), 1);
  EXPECT_EQ(FileExists((root_ + "f.txt").c_str()), 1);  // names match without case
  // A folder counts as existing for FileExists, whereas DirExists rejects a plain file.
  EXPECT_EQ(FileExists(root_.c_str()), 1);
  EXPECT_EQ(FileExists((root_ + "NONE").c_str()), 0);
  // 300 characters exceed MAX_PATH (260), and the answer must simply be "not there".
  EXPECT_EQ(FileExists((std::string(300, 'x')).c_str()), 0);
  EXPECT_NE(DirExists(root_.c_str()), 0);
  EXPECT_EQ(DirExists((root_ + "F.TXT").c_str()), 0);
  EXPECT_EQ(DirExistsOEM((root_ + "NONE").c_str()), 0);
  EXPECT_EQ(MakeDir((root_ + "NONE\\DEEPER").c_str()), 0);  // the parent is missing

  // The destination comes first, the reverse of the Windows CopyFile order.
  ASSERT_NE(srvCopyFile((root_ + "COPY.TXT").c_str(), (root_ + "F.TXT").c_str()), 0);
  EXPECT_NE(srvCopyFile((root_ + "COPY.TXT").c_str(), (root_ + "F.TXT").c_str()), 0);  // overwrites
  EXPECT_EQ(srvCopyFile((root_ + "C2.TXT").c_str(), (root_ + "NONE.TXT").c_str()), 0);
}

TEST_F(DosFolder, SetFDateStoresTheDosTimeAsItStands) {
  MakeFile("D.TXT");
  std::string path = root_ + "D.TXT";
  // 14 March 2003, 10:20:30.
  const WORD dateTime[2] = {static_cast<WORD>(((2003 - 1980) << 9) | (3 << 5) | 14),
                            static_cast<WORD>((10 << 11) | (20 << 5) | 15)};
  // The date word goes first, then the time. Seconds are stored in units of two, so 30 becomes 15
  // and survives the round trip exactly; an odd second could not.
  ASSERT_EQ(DosSetFDate(path.c_str(), dateTime), 1);
  // The file can be opened again at once.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Opening with no sharing would fail if DosSetFDate had kept its handle.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME written{};
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);
  WORD date = 0, time = 0;
  // This conversion applies no time zone, so equal words mean that DosSetFDate did not shift the
  // time either.
  ASSERT_TRUE(FileTimeToDosDateTime(&written, &date, &time));
  EXPECT_EQ(date, dateTime[0]);
  EXPECT_EQ(time, dateTime[1]);
  EXPECT_EQ(DosSetFDate((root_ + "NONE.TXT").c_str(), dateTime), 0);
}

TEST(DosDisk, SpaceIsReportedIn64Bits) {
  // Drives count from zero: A is 0, C is 2 and Z is 25.
  const int driveC = 2;
  LONGLONG total = DiskMax(driveC), free = DiskFree(driveC);
  ASSERT_GT(total, 0);
  EXPECT_GE(free, 0);
  EXPECT_LE(free, total);
  // The kilobyte count is capped to fit a LONG: 4 TB gives 4294967296 K, which is reported as
  // 2147483647.
  EXPECT_EQ(DiskMaxK(driveC), static_cast<LONG>(std::min<LONGLONG>(total / 1024, 0x7FFFFFFF)));
  EXPECT_GE(DiskFreeK(driveC), 0);
  EXPECT_EQ(DiskFreeK(16), -1);  // Q: has no drive
  EXPECT_EQ(DiskMaxK(16), -1);
  EXPECT_EQ(DiskFree(16), -1);
  // -1 and 26 lie just outside the drive letters and give the same -1 as an absent drive.
  EXPECT_EQ(DiskMax(-1), -1);
  EXPECT_EQ(DiskMax(26), -1);
}

TEST(DosDisk, CurrentDriveAndDirectoryFollowTheSystem) {
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryA("Z:\\"));
  EXPECT_EQ(GetCurrDrive(), 25);
  char buffer[MAX_PATH];
  // The result is the length of the path without its terminator, 3 for the root of a drive.
  EXPECT_EQ(GetCurrDir(0, buffer), 3);
  EXPECT_STREQ(buffer, "Z:\\");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  EXPECT_EQ(GetCurrDrive(), 2);
  SetCurrentDirectoryA(saved);
}

}  // namespace dosfile_test
