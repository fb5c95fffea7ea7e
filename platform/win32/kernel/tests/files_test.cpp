// File handles: dispositions, reading and writing, 64-bit file pointers, share modes,
// byte-range locks between handles and processes, times, the 16-bit family, and
// deleting, copying and moving files.

#include <cstring>
#include <vector>

#include "fsfixture.h"
#include "testsupport/child.h"

using vrtest::FsTest;

namespace files_test {

class FileTest : public FsTest {
 protected:
  HANDLE Open(const std::string& rel, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING,
              DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileA(Dos(rel).c_str(), access, share, nullptr, disposition, flags, nullptr);
  }
};

constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TEST_F(FileTest, CreationDispositions) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;          // last error after the call
    const char* content;  // afterwards; null when the file must not exist
  } cases[] = {
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_NEW, false, true, NO_ERROR, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, false, true, NO_ERROR, ""},
      {OPEN_EXISTING, true, true, NO_ERROR, "old"},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {OPEN_ALWAYS, false, true, NO_ERROR, ""},
      {TRUNCATE_EXISTING, true, true, NO_ERROR, ""},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
  };
  int i = 0;
  for (const Case& k : cases) {
    std::string name = "disp" + std::to_string(i++) + ".dat";
    if (k.exists) Write(name, "old");
    SetLastError(12345);
    HANDLE h = Open(name, kRW, 0, k.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, k.opens) << name;
    EXPECT_EQ(GetLastError(), k.error) << name;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(Exists(name), k.content != nullptr) << name;
    if (k.content) {
      EXPECT_EQ(Read(name), k.content) << name;
    }
  }
  EXPECT_EQ(Open("missing\\x.dat", kRW, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Open("x.dat", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);  // needs write access
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Open("x.dat", kRW, 0, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(FileTest, ReadWriteAndPointer) {
  HANDLE h = Open("rw.dat", kRW, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[32] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &n, nullptr));  // at the end: success, no bytes
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 4u);
  // A move before the start fails and leaves the pointer.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u);
  // Positioned I/O through OVERLAPPED moves the pointer past what it read.
  OVERLAPPED ov = {};
  ov.Offset = 1;
  ASSERT_TRUE(ReadFile(h, buf, 4, &n, &ov));
  EXPECT_EQ(std::string(buf, n), "ello");
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u);

  // 64-bit positions: 5 GB (a sparse file on the host).
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(h, 0x40000000, &high, FILE_BEGIN), 0x40000000u);
  EXPECT_EQ(high, 1);
  ASSERT_TRUE(SetEndOfFile(h));
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 0x40000000u);
  EXPECT_EQ(sizeHigh, 1u);
  LARGE_INTEGER size, pos, dist;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 0x140000000LL);
  dist.QuadPart = -0x100000000LL;
  ASSERT_TRUE(SetFilePointerEx(h, dist, &pos, FILE_END));
  EXPECT_EQ(pos.QuadPart, 0x40000000LL);
  // 0xFFFFFFFF is a valid low part: success shows in the last error.
  high = 0;
  SetLastError(77);
  EXPECT_EQ(SetFilePointer(h, (LONG)0xFFFFFFFF, &high, FILE_BEGIN), 0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
  // Without the high part a position past 4 GB cannot be reached.
  EXPECT_EQ(SetFilePointer(h, 0x10, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_NE(GetLastError(), (DWORD)NO_ERROR);
  // Back to a small file.
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 3u);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_EQ(GetFileType(h), (DWORD)FILE_TYPE_DISK);
  CloseHandle(h);
  EXPECT_EQ(Read("rw.dat"), "hel");

  // Access is checked per handle.
  HANDLE r = Open("rw.dat", GENERIC_READ, kShareAll);
  HANDLE w = Open("rw.dat", GENERIC_WRITE, kShareAll);
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReadFile(w, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(r));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(r);
  CloseHandle(w);
  EXPECT_EQ(Read("rw.dat"), "hel");
}

TEST_F(FileTest, InvalidHandles) {
  DWORD n;
  char buf[4];
  EXPECT_FALSE(ReadFile(nullptr, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize((HANDLE)0x12345, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  HANDLE h = Open("x.dat", kRW, 0, CREATE_NEW);
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(FileTest, ShareModes) {
  Write("s.dat", "data");
  struct Case {
    DWORD access1, share1, flags1, access2, share2;
    bool second;
  } cases[] = {
      {GENERIC_READ, FILE_SHARE_READ, 0, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, 0, GENERIC_WRITE, kShareAll, false},  // first does not share writing
      {kRW, kShareAll, 0, GENERIC_READ, FILE_SHARE_READ, false},            // second would not let the first write
      {GENERIC_READ, 0, 0, GENERIC_READ, kShareAll, false},
      {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_READ, 0, 0, 0, 0, true},  // attribute-only opens take no part
      {0, 0, 0, GENERIC_READ, 0, true},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_DELETE_ON_CLOSE, GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE, false},  // delete-on-close needs the others to share deleting
      {GENERIC_READ, kShareAll, FILE_FLAG_DELETE_ON_CLOSE, GENERIC_READ, kShareAll, true},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    const Case& k = cases[i];
    Write("s.dat", "data");
    HANDLE a = Open("s.dat", k.access1, k.share1, OPEN_EXISTING, k.flags1);
    ASSERT_NE(a, INVALID_HANDLE_VALUE) << i;
    HANDLE b = Open("s.dat", k.access2, k.share2);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, k.second) << i;
    if (b == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION) << i;
    } else {
      CloseHandle(b);
    }
    CloseHandle(a);
  }
  // A refused CREATE_ALWAYS leaves the file as it was; after the close it succeeds.
  Write("s.dat", "data");
  HANDLE a = Open("s.dat", GENERIC_READ, FILE_SHARE_READ);
  EXPECT_EQ(Open("s.dat", kRW, kShareAll, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Read("s.dat"), "data");
  // Deleting and renaming need the open handles to share deleting.
  EXPECT_FALSE(DeleteFileA(Dos("s.dat").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileA(Dos("s.dat").c_str(), Dos("t.dat").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(Exists("s.dat"));
  // A duplicate keeps the restriction until both handles are closed.
  HANDLE dup = nullptr;
  ASSERT_TRUE(DuplicateHandle((HANDLE)(LONG_PTR)-1, a, (HANDLE)(LONG_PTR)-1, &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(a);
  EXPECT_EQ(Open("s.dat", GENERIC_WRITE, kShareAll), INVALID_HANDLE_VALUE);
  CloseHandle(dup);
  HANDLE w = Open("s.dat", kRW, 0, CREATE_ALWAYS);
  EXPECT_NE(w, INVALID_HANDLE_VALUE);
  CloseHandle(w);
  EXPECT_EQ(Read("s.dat"), "");
  // Sharing deleting lets the name go while the handle stays usable.
  HANDLE d = Open("s.dat", kRW, kShareAll);
  EXPECT_TRUE(DeleteFileA(Dos("s.dat").c_str()));
  EXPECT_FALSE(Exists("s.dat"));
  DWORD n;
  EXPECT_TRUE(WriteFile(d, "x", 1, &n, nullptr));
  CloseHandle(d);
}

TEST_F(FileTest, DeleteOnCloseAndDuplicates) {
  HANDLE h = Open("temp.dat", kRW, kShareAll, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  HANDLE dup = nullptr;
  ASSERT_TRUE(DuplicateHandle((HANDLE)(LONG_PTR)-1, h, (HANDLE)(LONG_PTR)-1, &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  DWORD n;
  ASSERT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
  // A duplicate shares the file pointer.
  EXPECT_EQ(SetFilePointer(dup, 0, nullptr, FILE_CURRENT), 3u);
  CloseHandle(h);
  EXPECT_TRUE(Exists("temp.dat"));  // still open through the duplicate
  CloseHandle(dup);
  EXPECT_FALSE(Exists("temp.dat"));
  // DUPLICATE_CLOSE_SOURCE closes the source.
  HANDLE a = Open("x.dat", kRW, 0, CREATE_NEW);
  HANDLE b = nullptr;
  ASSERT_TRUE(DuplicateHandle((HANDLE)(LONG_PTR)-1, a, (HANDLE)(LONG_PTR)-1, &b, 0, FALSE,
                              DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
  EXPECT_FALSE(CloseHandle(a));
  EXPECT_TRUE(CloseHandle(b));
}

TEST_F(FileTest, ReadOnlyFiles) {
  Write("ro.dat", "keep");
  ASSERT_TRUE(SetFileAttributesA(Dos("ro.dat").c_str(), FILE_ATTRIBUTE_READONLY));
  struct stat st;
  ASSERT_EQ(stat(Host("ro.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(GetFileAttributesA(Dos("ro.dat").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  // Refused even to the superuser, as Windows refuses it to everyone.
  EXPECT_EQ(Open("ro.dat", GENERIC_WRITE, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open("ro.dat", GENERIC_READ, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA(Dos("ro.dat").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read("ro.dat"), "keep");
  HANDLE r = Open("ro.dat", GENERIC_READ, FILE_SHARE_READ);
  EXPECT_NE(r, INVALID_HANDLE_VALUE);
  CloseHandle(r);
  ASSERT_TRUE(SetFileAttributesA(Dos("ro.dat").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(Dos("ro.dat").c_str()), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_TRUE(DeleteFileA(Dos("ro.dat").c_str()));
  // Created read-only: the creating handle may still write.
  HANDLE c = Open("new-ro.dat", kRW, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  DWORD n;
  EXPECT_TRUE(WriteFile(c, "abc", 3, &n, nullptr));
  CloseHandle(c);
  EXPECT_EQ(GetFileAttributesA(Dos("new-ro.dat").c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
}

// The host keeps the read-only state only; hidden and system follow from the file's name
// and kind. A request it cannot keep fails whole and changes nothing.
TEST_F(FileTest, AttributesTheHostCannotKeepAreRefused) {
  constexpr DWORD kNotIndexed = 0x00002000u;
  constexpr DWORD R = FILE_ATTRIBUTE_READONLY, H = FILE_ATTRIBUTE_HIDDEN, A = FILE_ATTRIBUTE_ARCHIVE;
  struct Case {
    const char* name;  // a folder when it ends with '/'
    DWORD attributes;
    bool kept;
    DWORD after;  // GetFileAttributesA afterwards
  } cases[] = {
      {"plain.dat", R | A, true, R | A},
      {"plain.dat", FILE_ATTRIBUTE_NORMAL, true, A},  // clears read-only; archive is the kind's
      {"plain.dat", 0, true, A},
      {"plain.dat", R | H, false, A},
      {"plain.dat", FILE_ATTRIBUTE_SYSTEM, false, A},
      {"plain.dat", R | FILE_ATTRIBUTE_TEMPORARY, false, A},
      {"plain.dat", FILE_ATTRIBUTE_OFFLINE, false, A},
      {"plain.dat", R | kNotIndexed, false, A},
      {"plain.dat", R | FILE_ATTRIBUTE_DIRECTORY, true, R | A},  // not settable: ignored
      {".dot.dat", H | R, true, H | R | A},
      {".dot.dat", R, false, H | A},  // its name keeps it hidden
      {"folder/", FILE_ATTRIBUTE_DIRECTORY, true, FILE_ATTRIBUTE_DIRECTORY},
      {"folder/", H | FILE_ATTRIBUTE_DIRECTORY, false, FILE_ATTRIBUTE_DIRECTORY},
  };
  int i = 0;
  for (const Case& k : cases) {
    std::string name = k.name;
    std::string rel = "attr" + std::to_string(i++);
    MakeDir(rel);
    if (name.back() == '/') {
      name.pop_back();
      MakeDir(rel + "/" + name);
    } else {
      Write(rel + "/" + name, "x");
    }
    std::string dos = Dos(rel + "\\" + name);
    SetLastError(12345);
    EXPECT_EQ(SetFileAttributesA(dos.c_str(), k.attributes) != FALSE, k.kept) << name << " " << k.attributes;
    EXPECT_EQ(GetLastError(), k.kept ? 12345u : (DWORD)ERROR_NOT_SUPPORTED) << name << " " << k.attributes;
    EXPECT_EQ(GetFileAttributesA(dos.c_str()), k.after) << name << " " << k.attributes;
    // What GetFileAttributesA answers can always be given back, with read-only changed.
    DWORD now = GetFileAttributesA(dos.c_str());
    EXPECT_TRUE(SetFileAttributesA(dos.c_str(), now & ~R)) << name;
    EXPECT_TRUE(SetFileAttributesA(dos.c_str(), now | R)) << name;
    EXPECT_TRUE(SetFileAttributesA(dos.c_str(), now & ~R)) << name;
  }
  // A read-only source gives a read-only copy, also when the copy's name hides it.
  Write("src.dat", "x");
  ASSERT_TRUE(SetFileAttributesA(Dos("src.dat").c_str(), R));
  ASSERT_TRUE(CopyFileA(Dos("src.dat").c_str(), Dos(".copy.dat").c_str(), TRUE));
  EXPECT_EQ(GetFileAttributesA(Dos(".copy.dat").c_str()), H | R | A);
  EXPECT_TRUE(SetFileAttributesA(Dos(".copy.dat").c_str(), H));
  EXPECT_TRUE(SetFileAttributesA(Dos("src.dat").c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST_F(FileTest, FoldersOpenOnlyWithBackupSemantics) {
  MakeDir("dir");
  EXPECT_EQ(Open("dir", GENERIC_READ, kShareAll), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  HANDLE h = Open("dir", GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
  // The NUL device swallows writes.
  HANDLE nul = CreateFileA("Z:\\anything\\NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  DWORD n;
  EXPECT_TRUE(WriteFile(nul, "abc", 3, &n, nullptr));
  EXPECT_EQ(GetFileType(nul), (DWORD)FILE_TYPE_CHAR);
  CloseHandle(nul);
}

TEST_F(FileTest, LocksBetweenHandles) {
  Write("lock.dat", std::string(64, 'x'));
  HANDLE a = Open("lock.dat", kRW, kShareAll);
  HANDLE b = Open("lock.dat", kRW, kShareAll);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(a, 10, 0, 5, 0));
  EXPECT_FALSE(LockFile(b, 12, 0, 1, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_LOCK_VIOLATION);
  EXPECT_FALSE(LockFile(a, 14, 0, 2, 0));  // a handle's own locks do not overlap either
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_LOCK_VIOLATION);
  EXPECT_TRUE(LockFile(b, 15, 0, 5, 0));  // adjacent is fine
  // Locked bytes cannot be read or written through the other handle.
  char buf[8];
  DWORD n;
  SetFilePointer(b, 8, nullptr, FILE_BEGIN);
  EXPECT_FALSE(ReadFile(b, buf, 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_LOCK_VIOLATION);
  EXPECT_FALSE(WriteFile(b, "yyyy", 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_LOCK_VIOLATION);
  SetFilePointer(a, 8, nullptr, FILE_BEGIN);
  EXPECT_TRUE(ReadFile(a, buf, 4, &n, nullptr));  // the owner can
  EXPECT_EQ(n, 4u);
  SetFilePointer(b, 0, nullptr, FILE_BEGIN);
  EXPECT_TRUE(ReadFile(b, buf, 8, &n, nullptr));  // and anyone outside the range
  // Unlocking needs the exact region.
  EXPECT_FALSE(UnlockFile(a, 10, 0, 4, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);
  EXPECT_FALSE(UnlockFile(b, 10, 0, 5, 0));  // not b's lock
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);
  EXPECT_TRUE(UnlockFile(a, 10, 0, 5, 0));
  EXPECT_TRUE(LockFile(b, 10, 0, 5, 0));
  // Regions beyond the end of the file, with a high offset part.
  EXPECT_TRUE(LockFile(a, 0, 1, 0x1000, 0));
  EXPECT_FALSE(LockFile(b, 0x800, 1, 1, 0));
  // Closing a handle ends its locks; a read-only handle locks exclusively too.
  CloseHandle(a);
  HANDLE r = Open("lock.dat", GENERIC_READ, kShareAll);
  EXPECT_TRUE(LockFile(r, 0x800, 1, 1, 0));
  EXPECT_FALSE(LockFile(b, 0x800, 1, 1, 0));
  EXPECT_FALSE(LockFile(r, 12, 0, 1, 0));  // still b's
  // Reads at the pointer of a handle whose locks sit on a second descriptor meet the
  // others' locks as well, and the others meet its locks.
  SetFilePointer(r, 8, nullptr, FILE_BEGIN);
  EXPECT_FALSE(ReadFile(r, buf, 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_LOCK_VIOLATION);
  SetFilePointer(r, 0, nullptr, FILE_BEGIN);
  EXPECT_TRUE(ReadFile(r, buf, 8, &n, nullptr));
  EXPECT_EQ(n, 8u);
  ASSERT_TRUE(LockFile(r, 30, 0, 2, 0));
  SetFilePointer(b, 28, nullptr, FILE_BEGIN);
  EXPECT_FALSE(ReadFile(b, buf, 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_LOCK_VIOLATION);
  CloseHandle(r);
  CloseHandle(b);
}

TEST_F(FileTest, LocksBetweenProcesses) {
  Write("lock.dat", std::string(64, 'x'));
  HANDLE a = Open("lock.dat", kRW, kShareAll);
  ASSERT_TRUE(LockFile(a, 0, 0, 10, 0));
  pid_t child = testsupport::ForkChild([&]() -> int {
    // The child opens the file on its own; the parent's lock stops it. It takes a lock
    // of its own and ends without unlocking.
    HANDLE c = CreateFileA(Dos("lock.dat").c_str(), kRW, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    int code = 0;
    if (c == INVALID_HANDLE_VALUE) code |= 1;
    if (LockFile(c, 5, 0, 1, 0) || GetLastError() != ERROR_LOCK_VIOLATION) code |= 2;
    if (!LockFile(c, 20, 0, 5, 0)) code |= 4;
    // Reads and writes at the file pointer meet the parent's lock, and pass beside it.
    char buf[4];
    DWORD n = 0;
    SetFilePointer(c, 8, nullptr, FILE_BEGIN);
    if (ReadFile(c, buf, 4, &n, nullptr) || GetLastError() != ERROR_LOCK_VIOLATION) code |= 8;
    if (WriteFile(c, "yyyy", 4, &n, nullptr) || GetLastError() != ERROR_LOCK_VIOLATION) code |= 16;
    SetFilePointer(c, 10, nullptr, FILE_BEGIN);
    if (!ReadFile(c, buf, 4, &n, nullptr) || n != 4) code |= 32;
    _exit(code);
  });
  ASSERT_GE(child, 0);
  EXPECT_EQ(testsupport::WaitChild(child), 0);
  EXPECT_TRUE(LockFile(a, 20, 0, 5, 0));  // the child's lock ended with it
  CloseHandle(a);
}

TEST_F(FileTest, TimesAndInformation) {
  HANDLE h = Open("t.dat", kRW, FILE_SHARE_READ, CREATE_NEW);
  DWORD n;
  WriteFile(h, "12345", 5, &n, nullptr);
  FILETIME when;
  ASSERT_TRUE(DosDateTimeToFileTime((WORD)((21 << 9) | (2 << 5) | 3), (WORD)((4 << 11) | (5 << 5) | 3), &when));
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
  FILETIME got;
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  EXPECT_EQ(CompareFileTime(&got, &when), 0);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(info.nFileSizeLow, 5u);
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  EXPECT_EQ(CompareFileTime(&info.ftLastWriteTime, &when), 0);
  struct stat st;
  ASSERT_EQ(stat(Host("t.dat").c_str(), &st), 0);
  EXPECT_EQ(((uint64_t)info.nFileIndexHigh << 32 | info.nFileIndexLow), (uint64_t)st.st_ino);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(Dos("t.dat").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &when), 0);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  // Zero and all-ones times are left alone.
  FILETIME zero = {0, 0}, keep = {0xFFFFFFFF, 0xFFFFFFFF};
  ASSERT_TRUE(SetFileTime(h, nullptr, &zero, &keep));
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  EXPECT_EQ(CompareFileTime(&got, &when), 0);
  CloseHandle(h);
  HANDLE r = Open("t.dat", GENERIC_READ, FILE_SHARE_READ);
  EXPECT_FALSE(SetFileTime(r, nullptr, nullptr, &when));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(r);
}

TEST_F(FileTest, SixteenBitFamily) {
  HFILE f = _lcreat(Dos("old.dat").c_str(), 0);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(_lwrite(f, "abcdef", 6), 6u);
  EXPECT_EQ(_llseek(f, 2, FILE_BEGIN), 2);
  char buf[8] = {};
  EXPECT_EQ(_lread(f, buf, 3), 3u);
  EXPECT_STREQ(buf, "cde");
  EXPECT_EQ(_llseek(f, 4, FILE_BEGIN), 4);
  EXPECT_EQ(_lwrite(f, "", 0), 0u);  // no bytes: the file ends here
  EXPECT_EQ(_llseek(f, 0, FILE_END), 4);
  EXPECT_EQ(_hwrite(f, "XY", 2), 2);
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(_lclose(f), HFILE_ERROR);
  EXPECT_EQ(Read("old.dat"), "abcdXY");

  HFILE ex = _lopen(Dos("OLD.DAT").c_str(), OF_READ | OF_SHARE_EXCLUSIVE);
  ASSERT_NE(ex, HFILE_ERROR);
  EXPECT_EQ(_lopen(Dos("old.dat").c_str(), OF_READ | OF_SHARE_DENY_NONE), HFILE_ERROR);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  _lclose(ex);
  HFILE ro = _lopen(Dos("old.dat").c_str(), OF_READ | OF_SHARE_DENY_WRITE);
  EXPECT_EQ(_lwrite(ro, "z", 1), (UINT)HFILE_ERROR);
  _lclose(ro);
  EXPECT_EQ(_lopen(Dos("none.dat").c_str(), OF_READ), HFILE_ERROR);

  OFSTRUCT of;
  memset(&of, 0, sizeof(of));
  EXPECT_EQ(OpenFile(Dos("old.dat").c_str(), &of, OF_EXIST), 1);
  EXPECT_EQ(std::string(of.szPathName), Dos("old.dat"));
  EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
  HFILE again = OpenFile(nullptr, &of, OF_REOPEN | OF_READ | OF_VERIFY);  // same date and time
  EXPECT_NE(again, HFILE_ERROR);
  _lclose(again);
  EXPECT_EQ(OpenFile(Dos("none.dat").c_str(), &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenFile(Dos("x\\..\\parse.dat").c_str(), &of, OF_PARSE), 0);
  EXPECT_EQ(std::string(of.szPathName), Dos("parse.dat"));
  HFILE made = OpenFile(Dos("made.dat").c_str(), &of, OF_CREATE | OF_WRITE);
  ASSERT_NE(made, HFILE_ERROR);
  _lclose(made);
  EXPECT_TRUE(Exists("made.dat"));
  EXPECT_EQ(OpenFile(Dos("made.dat").c_str(), &of, OF_DELETE), 1);
  EXPECT_FALSE(Exists("made.dat"));
}

TEST_F(FileTest, DeleteCopyMove) {
  Write("a.txt", "alpha");
  MakeDir("dir");
  struct Case {
    std::string name;
    DWORD error;
  } deletes[] = {
      {Dos("none.txt"), ERROR_FILE_NOT_FOUND},
      {Dos("none\\x.txt"), ERROR_PATH_NOT_FOUND},
      {Dos("dir"), ERROR_ACCESS_DENIED},
      {Dos("*.txt"), ERROR_INVALID_NAME},
  };
  for (const Case& k : deletes) {
    EXPECT_FALSE(DeleteFileA(k.name.c_str())) << k.name;
    EXPECT_EQ(GetLastError(), k.error) << k.name;
  }

  // Copy: refuses to overwrite when asked, keeps the last-write time.
  FILETIME when;
  DosDateTimeToFileTime((WORD)((20 << 9) | (6 << 5) | 15), 0, &when);
  HANDLE h = CreateFileA(Dos("a.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(h, nullptr, nullptr, &when);
  CloseHandle(h);
  Write("b.txt", "beta");
  EXPECT_FALSE(CopyFileA(Dos("a.txt").c_str(), Dos("B.TXT").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_EQ(Read("b.txt"), "beta");
  EXPECT_TRUE(CopyFileA(Dos("A.TXT").c_str(), Dos("b.txt").c_str(), FALSE));
  EXPECT_EQ(Read("b.txt"), "alpha");
  WIN32_FILE_ATTRIBUTE_DATA data;
  GetFileAttributesExA(Dos("b.txt").c_str(), GetFileExInfoStandard, &data);
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &when), 0);
  EXPECT_TRUE(CopyFileA(Dos("a.txt").c_str(), Dos("c.txt").c_str(), TRUE));
  EXPECT_EQ(Read("c.txt"), "alpha");
  // A copy onto itself fails without losing the data.
  EXPECT_FALSE(CopyFileA(Dos("a.txt").c_str(), Dos("A.txt").c_str(), FALSE));
  EXPECT_EQ(Read("a.txt"), "alpha");
  EXPECT_FALSE(CopyFileA(Dos("none.txt").c_str(), Dos("d.txt").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileA(Dos("dir").c_str(), Dos("d.txt").c_str(), FALSE));
  EXPECT_FALSE(Exists("d.txt"));

  // Move: no replacing unless asked; letter case alone may change; folders move too.
  EXPECT_FALSE(MoveFileA(Dos("a.txt").c_str(), Dos("B.txt").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExA(Dos("c.txt").c_str(), Dos("B.TXT").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(Exists("c.txt"));
  EXPECT_FALSE(Exists("b.txt"));
  EXPECT_EQ(Read("B.TXT"), "alpha");
  EXPECT_TRUE(MoveFileA(Dos("a.txt").c_str(), Dos("A.TXT").c_str()));
  EXPECT_TRUE(Exists("A.TXT"));
  EXPECT_FALSE(Exists("a.txt"));
  EXPECT_TRUE(MoveFileA(Dos("dir").c_str(), Dos("moved\\..\\Folder").c_str()));
  EXPECT_TRUE(Exists("Folder"));
  EXPECT_FALSE(MoveFileExA(Dos("A.TXT").c_str(), Dos("Folder").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(MoveFileA(Dos("none.txt").c_str(), Dos("x.txt").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileA(Dos("A.TXT").c_str(), Dos("none\\x.txt").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Read("A.TXT"), "alpha");
}

}  // namespace files_test
