// DOS dates and times, file-time comparison, temporary names, drives and disk space.
#include <sys/statvfs.h>

#include <cstring>

#include "fsfixture.h"

using vrtest::FsTest;

namespace disk_test {

// Checks the packed DOS date and time conversions, the order of file times, temporary file names,
// and what the drive calls report. DosDate and DosTime pack the expected words independently of
// the calls under test, while Make and Value turn 64-bit numbers into file times and back. The
// FsTest cases work on files in the fixture's folder, which Dos names as a DOS path. The drive
// tests expect exactly two drives, C: and Z:, and measure the size of C: against the host's own
// statvfs figures.
WORD DosDate(int y, int m, int d) { return (WORD)(((y - 1980) << 9) | (m << 5) | d); }
// Hours start at bit 11, minutes at bit 5, and the low five bits count two-second steps, so 58
// seconds are stored as 29 and an odd second is lost. Nothing is range-checked.
WORD DosTime(int h, int mi, int s) { return (WORD)((h << 11) | (mi << 5) | (s / 2)); }

uint64_t Value(const FILETIME& ft) { return (uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime; }
FILETIME Make(uint64_t v) { return FILETIME{(DWORD)v, (DWORD)(v >> 32)}; }

TEST(DosDateTime, RoundTripsAndLimits) {
  struct Case {
    int y, m, d, h, mi, s;
  } cases[] = {
      {1980, 1, 1, 0, 0, 0},   {1984, 2, 29, 12, 30, 58}, {2000, 2, 29, 23, 59, 58},
      {2038, 1, 19, 3, 14, 8}, {2100, 3, 1, 1, 2, 4},     {2107, 12, 31, 23, 59, 58},
  };
  // The seconds in the table are all even, so packing loses nothing and both words must come back
  // exactly.
  for (const Case& k : cases) {
    FILETIME ft;
    ASSERT_TRUE(DosDateTimeToFileTime(DosDate(k.y, k.m, k.d), DosTime(k.h, k.mi, k.s), &ft)) << k.y;
    WORD date = 0, time = 0;
    ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time)) << k.y;
    EXPECT_EQ(date, DosDate(k.y, k.m, k.d)) << k.y;
    EXPECT_EQ(time, DosTime(k.h, k.mi, k.s)) << k.y;
  }
  // Known values: 1 January 1980 and the Unix epoch's distance.
  FILETIME ft;
  // 0x0021 is year 0 (1980), month 1, day 1.
  ASSERT_TRUE(DosDateTimeToFileTime(0x0021, 0, &ft));
  EXPECT_EQ(Value(ft), 119600064000000000ULL);
  ASSERT_TRUE(DosDateTimeToFileTime(0xFF9F, 0xBF7D, &ft));  // 2107-12-31 23:59:58
  // 4039286400 seconds are the 46751 days from 1980 through 2107, with 2100 not a leap year. The
  // last DOS time is two seconds, or 20000000 units, short of that end.
  EXPECT_EQ(Value(ft) + 20000000ULL, 119600064000000000ULL + 4039286400ULL * 10000000ULL);
  // Two-second resolution: an odd second and its fraction are dropped.
  FILETIME odd = Make(119600064000000000ULL + 12ULL * 3600 * 10000000 + 1ULL * 10000000 + 9999999);
  WORD date, time;
  ASSERT_TRUE(FileTimeToDosDateTime(&odd, &date, &time));
  // The input is 12:00:01.9999999, one unit short of the next step, and still goes down to
  // 12:00:00.
  EXPECT_EQ(time, DosTime(12, 0, 0));
  // Outside 1980-2107.
  FILETIME before = Make(119600064000000000ULL - 1), after = Make(119600064000000000ULL + 4039286400ULL * 10000000ULL);
  // One unit before 1980 and the first instant of 2108 are the nearest values on either side that
  // do not fit.
  EXPECT_FALSE(FileTimeToDosDateTime(&before, &date, &time));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(FileTimeToDosDateTime(&after, &date, &time));
  // Fields out of range.
  struct Bad {
    WORD date, time;
  } bad[] = {
      {(WORD)((1 << 9) | (0 << 5) | 1), 0},   // month 0
      {(WORD)((1 << 9) | (13 << 5) | 1), 0},  // month 13
      {(WORD)((1 << 9) | (1 << 5) | 0), 0},   // day 0
      {DosDate(1981, 2, 29), 0},              // no leap year
      {DosDate(2100, 2, 29), 0},
      {DosDate(1981, 4, 31), 0},
      {DosDate(1981, 1, 1), (WORD)(24 << 11)},
      {DosDate(1981, 1, 1), (WORD)(60 << 5)},
      {DosDate(1981, 1, 1), 30},  // 60 seconds
  };
  // The bit fields can hold more than a calendar allows, such as hour 24 or a seconds count of 30,
  // so each part must be checked. The bad times come with a valid date, so that the time alone
  // causes the refusal.
  for (const Bad& k : bad) {
    EXPECT_FALSE(DosDateTimeToFileTime(k.date, k.time, &ft)) << k.date << " " << k.time;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
}

TEST(FileTimes, Compare) {
  // c has high part 1 and low part 4; comparing only the low parts would place it before b, which
  // has 6.
  FILETIME a = Make(5), b = Make(6), c = Make(0x100000004ULL);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
  EXPECT_EQ(CompareFileTime(&b, &c), -1);  // the high part counts first
}

TEST_F(FsTest, DosDateOfAFileRoundTrips) {
  Write("d.dat", "x");
  FILETIME ft;
  ASSERT_TRUE(DosDateTimeToFileTime(DosDate(1997, 7, 14), DosTime(16, 45, 30), &ft));
  HANDLE h = CreateFileA(Dos("d.dat").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Only the third time, the last write, is set; null leaves the creation and access times as they
  // are.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
  WIN32_FIND_DATAA d;
  // The file was made as d.dat, so finding it in capitals also shows that names match without
  // regard to case.
  HANDLE f = FindFirstFileA(Dos("D.DAT").c_str(), &d);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  FindClose(f);
  WORD date, time;
  ASSERT_TRUE(FileTimeToDosDateTime(&d.ftLastWriteTime, &date, &time));
  EXPECT_EQ(date, DosDate(1997, 7, 14));
  EXPECT_EQ(time, DosTime(16, 45, 30));
}

TEST_F(FsTest, TempPathAndNames) {
  char buf[MAX_PATH];
  // On success the length excludes the terminating null: 16 characters here. When the buffer is
  // too small, the result is the size needed with the null, 17.
  EXPECT_EQ(GetTempPathA(sizeof(buf), buf), 16u);
  EXPECT_STREQ(buf, "C:\\WINDOWS\\TEMP\\");
  EXPECT_EQ(GetTempPathA(5, buf), 17u);
  // The path from the first call is still needed here, so the short call must not have touched the
  // buffer.
  EXPECT_EQ(GetFileAttributesA(buf), FILE_ATTRIBUTE_DIRECTORY);

  // A given number: the name only, nothing created; only its low 16 bits count.
  EXPECT_EQ(GetTempFileNameA(dos_.c_str(), "ABCDEF", 0x1A2B, buf), 0x1A2Bu);
  // Only the first three letters of the prefix are used, and the number follows in upper-case hex.
  EXPECT_EQ(std::string(buf), Dos("ABC1A2B.TMP"));
  EXPECT_FALSE(Exists("ABC1A2B.TMP"));
  // 0x12345 keeps 0x2345, and a folder that already ends in a backslash gets no second one.
  EXPECT_EQ(GetTempFileNameA((dos_ + "\\").c_str(), "x", 0x12345, buf), 0x2345u);
  EXPECT_EQ(std::string(buf), Dos("x2345.TMP"));
  // Number 0: a free number is picked and the file is made.
  UINT first = GetTempFileNameA(dos_.c_str(), "vr", 0, buf);
  ASSERT_NE(first, 0u);
  std::string name1 = buf;
  std::string file = name1.substr(dos_.size() + 1);  // vr, 1 to 4 upper-case hex digits, .TMP
  EXPECT_EQ(file.substr(0, 2), "vr") << name1;
  // Two prefix letters, at least one digit and the four characters of .TMP make 7; a shorter name
  // would break the substr arithmetic below.
  ASSERT_GE(file.size(), 7u);
  EXPECT_EQ(file.substr(file.size() - 4), ".TMP") << name1;
  std::string digits = file.substr(2, file.size() - 6);
  EXPECT_TRUE(digits.size() >= 1 && digits.size() <= 4 &&
              digits.find_first_not_of("0123456789ABCDEF") == std::string::npos)
      << name1;
  EXPECT_EQ(GetFileAttributesA(name1.c_str()), FILE_ATTRIBUTE_ARCHIVE);
  UINT second = GetTempFileNameA(dos_.c_str(), "vr", 0, buf);
  EXPECT_NE(second, 0u);
  // The first file still exists, so its number is taken and another must be picked.
  EXPECT_NE(std::string(buf), name1);
  // No folder: the temporary folder.
  ASSERT_NE(GetTempFileNameA(nullptr, "QQQ", 1, buf), 0u);
  // The number is written without leading zeros.
  EXPECT_STREQ(buf, "C:\\WINDOWS\\TEMP\\QQQ1.TMP");
  EXPECT_EQ(GetTempFileNameA(Dos("none").c_str(), "vr", 0, buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST(Drives, TypesAndLists) {
  struct Case {
    const char* root;
    UINT type;
  } cases[] = {
      {"C:\\", DRIVE_FIXED},  {"c:", DRIVE_FIXED},         {"Z:\\", DRIVE_FIXED},
      {nullptr, DRIVE_FIXED}, {"Q:\\", DRIVE_NO_ROOT_DIR}, {"C:\\WINDOWS\\", DRIVE_NO_ROOT_DIR},
      {"", DRIVE_UNKNOWN},    {"xyz", DRIVE_UNKNOWN},      {"1:\\", DRIVE_UNKNOWN},
  };
  // A root is a letter and a colon in either case, with or without the backslash. A deeper path or
  // an unused letter has no root directory, text of another form is unknown, and null stands for
  // the current drive.
  for (const Case& k : cases) EXPECT_EQ(GetDriveTypeA(k.root), k.type) << (k.root ? k.root : "(null)");
  // Bit 0 is A:, so C: sets bit 2 and Z: sets bit 25.
  EXPECT_EQ(GetLogicalDrives(), 0x02000004u);
  char buf[16];
  // The filler makes sure that the zeros compared below were written by the call.
  memset(buf, '#', sizeof(buf));
  // Two strings of four bytes, nulls included, make 8; the extra null that ends the list is not
  // counted. A buffer of 8 is therefore one too small, and the call then asks for 9.
  EXPECT_EQ(GetLogicalDriveStringsA(sizeof(buf), buf), 8u);
  EXPECT_EQ(memcmp(buf, "C:\\\0Z:\\\0\0", 9), 0);
  EXPECT_EQ(GetLogicalDriveStringsA(8, buf), 9u);
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  // SetErrorMode returns the mode it replaces, so this call both restores the old mode and checks
  // the one set above.
  EXPECT_EQ(SetErrorMode(old), (UINT)SEM_FAILCRITICALERRORS);
}

TEST(Drives, VolumeInformation) {
  char name[32], fsName[32];
  DWORD serial = 0, maxComponent = 0, flags = 0;
  ASSERT_TRUE(
      GetVolumeInformationA("C:\\", name, sizeof(name), &serial, &maxComponent, &flags, fsName, sizeof(fsName)));
  EXPECT_STREQ(name, "VANDREL");
  EXPECT_NE(serial, 0u);
  EXPECT_EQ(maxComponent, 255u);
  EXPECT_EQ(flags & FS_CASE_IS_PRESERVED, FS_CASE_IS_PRESERVED);
  EXPECT_EQ(flags & FS_CASE_SENSITIVE, 0u);
  EXPECT_STREQ(fsName, "NTFS");
  ASSERT_TRUE(GetVolumeInformationA("Z:\\", name, sizeof(name), nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_STREQ(name, "HOST");
  EXPECT_FALSE(GetVolumeInformationA("Q:\\", name, sizeof(name), nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DRIVE);
  // Three bytes cannot hold the volume name and its null, so the call fails instead of cutting the
  // name.
  EXPECT_FALSE(GetVolumeInformationA("C:\\", name, 3, nullptr, nullptr, nullptr, nullptr, 0));
}

TEST(Drives, FreeSpace) {
  struct statvfs st;
  ASSERT_EQ(statvfs(vrplat::SystemDriveRoot().c_str(), &st), 0);
  // statvfs counts f_blocks in units of f_frsize, not of f_bsize.
  uint64_t block = st.f_frsize;
  ULARGE_INTEGER toCaller, total, totalFree;
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &toCaller, &total, &totalFree));
  EXPECT_EQ(total.QuadPart, (uint64_t)st.f_blocks * block);  // 64 bits, not cut to 32
  // Free space can change between two calls, so it is checked only for order and not against
  // statvfs.
  EXPECT_LE(toCaller.QuadPart, totalFree.QuadPart);
  EXPECT_LE(totalFree.QuadPart, total.QuadPart);
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\WINDOWS\\TEMP", &toCaller, nullptr, nullptr));  // any folder
  ASSERT_TRUE(GetDiskFreeSpaceExA(nullptr, &toCaller, nullptr, nullptr));

  DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &bytes, &freeClusters, &clusters));
  EXPECT_EQ(bytes, 512u);
  // The cast comes first so that the product of three 32-bit numbers is formed in 64 bits.
  uint64_t size = (uint64_t)sectors * bytes * clusters;
  EXPECT_LE(size, 0x7FFFFFFFULL);  // capped below 2 GB for old callers
  EXPECT_LE(freeClusters, clusters);
  if (total.QuadPart < 0x7FFFFFFFULL) {
    // Only a volume below the cap can be compared. Its size is rounded down to whole clusters:
    // 10000 bytes in clusters of 4096 would give 8192.
    EXPECT_EQ(size, total.QuadPart / (sectors * bytes) * sectors * bytes);
  }

  struct Case {
    const char* root;
    DWORD error;
  } bad[] = {{"Q:\\", ERROR_INVALID_DRIVE}, {"C:\\none\\", ERROR_PATH_NOT_FOUND}};
  // A missing drive and a missing folder on an existing drive give different errors, and both
  // calls must report the same one.
  for (const Case& k : bad) {
    EXPECT_FALSE(GetDiskFreeSpaceA(k.root, &sectors, &bytes, &freeClusters, &clusters)) << k.root;
    EXPECT_EQ(GetLastError(), k.error) << k.root;
    EXPECT_FALSE(GetDiskFreeSpaceExA(k.root, &toCaller, &total, &totalFree)) << k.root;
    EXPECT_EQ(GetLastError(), k.error) << k.root;
  }
}

}  // namespace disk_test
