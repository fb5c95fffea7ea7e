// The registry file: values that outlive the process, changes made by other processes,
// and files that are damaged.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "regtest.h"
#include "testsupport/child.h"
#include "testsupport/hostfiles.h"

namespace registry_file_test {

// ---- other processes ----
//
// A child is a forked copy of this process that first drops everything it inherited of
// the registry (as a freshly started process has nothing) and then does one action.

pid_t StartChild(bool (*action)(const char*), const char* argument = "") {
  // The lambda copies both pointers, and the fork gives the child its own copy of the memory
  // behind them. The reload has to come before the action, or the child would answer from the tree
  // it inherited instead of from the file. The exit status is the only result that reaches the
  // parent: 0 for success, 1 for failure.
  return testsupport::ForkChild([=] {
    vrplat::RegistryReload();
    int status = action(argument) ? 0 : 1;
    // Flushes stdio here so that text still in the buffers is not lost if the child ends without
    // the usual exit handling.
    fflush(nullptr);
    return status;
  });
}

using testsupport::WaitChild;

// Blocks until the child has ended, so its changes are complete when this returns. Tests that need
// processes to overlap call StartChild and WaitChild apart.
int RunChild(bool (*action)(const char*), const char* argument = "") { return WaitChild(StartChild(action, argument)); }

// Children report what went wrong on stderr.
bool Check(bool ok, const char* what) {
  // A failed expectation in a child is recorded only in the child's copy of the test state. The
  // text here explains the failure, and the returned bool becomes the exit status.
  if (!ok) fprintf(stderr, "child: %s\n", what);
  return ok;
}

const char kInit[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\INIT";

// The bytes 0x00 to 0xFF in order. The first one is a zero, so the result has to be handled by its
// length and not as a C string.
std::string EveryByte() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += (char)i;
  return s;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves just this helper, so a
// caller that must know about it asks HasFailure afterwards.
void WriteSample() {
  HKEY key = CreateKey(HKEY_CURRENT_USER, kInit);
  DWORD language = 10;
  ASSERT_EQ(RegSetValueExA(key, "LANGUAGE", 0, REG_DWORD, (const BYTE*)&language, 4), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key, "Bits", REG_BINARY, EveryByte()), ERROR_SUCCESS);
  // The count of 10 keeps the inner zeros: four bytes of path, a zero, three bytes of the second
  // string and two closing zeros. Without it the string would end after "C:\A".
  ASSERT_EQ(SetValue(key, "Folders", REG_MULTI_SZ, std::string("C:\\A\0\xe9t\xe9\0\0", 10)), ERROR_SUCCESS);
  RegCloseKey(key);
  // The size argument is 0 on purpose: this call stores the whole text with its zero, whatever
  // size is given.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".db", REG_SZ, "Vndlwin7Table", 0), ERROR_SUCCESS);
}

// The counterpart of WriteSample; the two must change together. It opens with KEY_READ and creates
// nothing, so a sample that is not there fails at the first open.
void CheckSample() {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kInit, 0, KEY_READ, &key), ERROR_SUCCESS);
  ValueRead v = QueryValue(key, "LANGUAGE");
  EXPECT_EQ(v.type, REG_DWORD);
  // 10 stored as a DWORD is the four bytes 0A 00 00 00, low byte first.
  EXPECT_EQ(v.data, std::string("\x0a\0\0\0", 4));
  v = QueryValue(key, "Bits");
  EXPECT_EQ(v.type, REG_BINARY);
  EXPECT_EQ(v.data, EveryByte());
  v = QueryValue(key, "Folders");
  EXPECT_EQ(v.type, REG_MULTI_SZ);
  EXPECT_EQ(v.data, std::string("C:\\A\0\xe9t\xe9\0\0", 10));
  RegCloseKey(key);
  char text[32];
  LONG size = sizeof text;
  // Written as ".db" and asked for as ".DB", so the lookup without case is also tested on a tree
  // read from the file.
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".DB", text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "Vndlwin7Table");
}

void CheckSampleLanguage(DWORD language) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kInit, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryValue(key, "LANGUAGE").data, std::string((const char*)&language, 4));
  RegCloseKey(key);
}

bool ChildWrite(const char*) {
  WriteSample();
  // HasFailure also sees failures recorded before the fork, since the child starts with a copy of
  // the parent's results. An earlier failure in the parent therefore makes the child report one
  // too.
  return Check(!testing::Test::HasFailure(), "writing the sample failed");
}

bool ChildCheck(const char*) {
  CheckSample();
  return Check(!testing::Test::HasFailure(), "the sample does not read back");
}

bool ChildDelete(const char*) {
  return Check(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Doomed") == ERROR_SUCCESS, "delete failed");
}

// One value after another, each a separate change of the file.
bool ChildAdd(const char* prefix) {
  HKEY key = nullptr;
  // Creating a key that exists opens it, so it does not matter which of the concurrent writers
  // comes first.
  if (!Check(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Shared", &key) == ERROR_SUCCESS, "create failed"))
    return false;
  for (int i = 0; i < 40; ++i) {
    std::string name = prefix + std::to_string(i);
    // The data carries its own terminator: for prefix "a" and i = 0 the name is "a0" and the
    // stored bytes are 'a', '0' and a zero.
    if (!Check(SetValue(key, name.c_str(), REG_SZ, name + '\0') == ERROR_SUCCESS, "set failed")) return false;
  }
  return RegCloseKey(key) == ERROR_SUCCESS;
}

using FileTest = RegistryTest;

TEST_F(FileTest, ValuesWrittenHereAreReadByAnotherProcess) {
  WriteSample();
  // The child has dropped the inherited tree, so exit status 0 means that the sample came from the
  // file.
  EXPECT_EQ(RunChild(ChildCheck), 0);
}

TEST_F(FileTest, ValuesWrittenByAnotherProcessAreReadHere) {
  // This process has read the (empty) registry; the other process's file replaces it.
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kInit, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RunChild(ChildWrite), 0);
  // No RegistryReload stands before this check: the calls themselves have to notice that the file
  // was replaced since the failed open above.
  CheckSample();
}

TEST_F(FileTest, HandlesFollowChangesOfAnotherProcess) {
  // The key is made and closed first, so that the handles under test come from plain opens of an
  // existing key.
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Doomed"));
  HKEY doomed = nullptr, software = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Doomed", 0, KEY_ALL_ACCESS, &doomed), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software), ERROR_SUCCESS);
  ASSERT_EQ(RunChild(ChildDelete), 0);

  // The open handle has to learn of the deletion from the file. It answers that its key was
  // deleted, which differs from the "not found" that an open by path would give.
  EXPECT_EQ(QueryValue(doomed, "x").status, ERROR_KEY_DELETED);
  EXPECT_EQ(SetValue(doomed, "x", REG_SZ, std::string(1, '\0')), ERROR_KEY_DELETED);
  // Starts at 9 so that the 0 expected below must have been written by the call.
  DWORD subKeys = 9;
  ASSERT_EQ(RegQueryInfoKeyA(software, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  // The surviving handle writes into the other process's version of the file.
  ASSERT_EQ(SetValue(software, "After", REG_SZ, std::string("yes\0", 4)), ERROR_SUCCESS);
  // Drops the tree in memory, so "After" can be found only if the write reached the file.
  vrplat::RegistryReload();
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software), ERROR_SUCCESS);
  EXPECT_EQ(QueryValue(software, "After").data, std::string("yes\0", 4));
  RegCloseKey(software);
}

TEST_F(FileTest, ConcurrentWritersLoseNothing) {
  // Two processes and this one change the same key at the same time; every change is kept.
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Shared");
  // Both children run while the loop below writes. Waiting for them here would put the writers in
  // sequence and test nothing.
  pid_t a = StartChild(ChildAdd, "a"), b = StartChild(ChildAdd, "b");
  for (int i = 0; i < 40; ++i) {
    std::string name = "c" + std::to_string(i);
    ASSERT_EQ(SetValue(key, name.c_str(), REG_SZ, name + '\0'), ERROR_SUCCESS);
  }
  // Both waits must come before the count, which would otherwise be taken while values are still
  // being added.
  EXPECT_EQ(WaitChild(a), 0);
  EXPECT_EQ(WaitChild(b), 0);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Three writers with 40 values each. A writer that saved a stale tree over another's change
  // would leave fewer than 120.
  EXPECT_EQ(values, 120u);
  for (const char* name : {"a0", "a39", "b0", "b39", "c0", "c39"})
    EXPECT_EQ(QueryValue(key, name).data, std::string(name) + '\0') << name;
  RegCloseKey(key);
}

TEST_F(FileTest, MissingFileIsAnEmptyRegistryAndFirstChangeMakesIt) {
  const std::string path = vrplat::RegistryFilePath();
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // Reading alone must not make the file; the first change below does.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  key = CreateKey(HKEY_LOCAL_MACHINE, "Software");
  RegCloseKey(key);
  std::string text = vrtest::ReadHostFile(path);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("VandrelRegistry 1\n", 0), 0u) << text;
  EXPECT_NE(text.find("key \"HKEY_LOCAL_MACHINE\\Software\""), std::string::npos) << text;
  // The ".new" file is an intermediate step of a write and must be gone once the change is
  // complete.
  EXPECT_NE(access((path + ".new").c_str(), F_OK), 0);
}

TEST_F(FileTest, FailedWriteChangesNothing) {
  WriteSample();
  const std::string path = vrplat::RegistryFilePath();
  const std::string before = vrtest::ReadHostFile(path);
  // The new file cannot be made where a folder stands in its way.
  ASSERT_EQ(mkdir((path + ".new").c_str(), 0700), 0);
  // The key exists already, so opening it has to work even though no file can be written now.
  HKEY key = CreateKey(HKEY_CURRENT_USER, kInit);
  testing::internal::CaptureStderr();
  // Four bytes of 07 differ from the stored 0A 00 00 00, so a change that was wrongly kept in
  // memory would show in the query below.
  EXPECT_EQ(SetValue(key, "LANGUAGE", REG_DWORD, std::string(4, '\x07')), ERROR_REGISTRY_IO_FAILED);
  HKEY made = nullptr;
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Unwritten", &made), ERROR_REGISTRY_IO_FAILED);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(path), std::string::npos);
  EXPECT_EQ(vrtest::ReadHostFile(path), before);
  // What this process sees is what the file holds.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Unwritten", 0, KEY_READ, &made), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(QueryValue(key, "LANGUAGE").data, std::string("\x0a\0\0\0", 4));
  ASSERT_EQ(rmdir((path + ".new").c_str()), 0);
  // With the folder gone the same handle writes again: a failed write must not leave the handle or
  // the registry unusable.
  EXPECT_EQ(SetValue(key, "LANGUAGE", REG_DWORD, std::string("\x07\0\0\0", 4)), ERROR_SUCCESS);
  RegCloseKey(key);
  vrplat::RegistryReload();
  CheckSampleLanguage(7);
}

// ---- damaged files ----

uint32_t Crc32(const std::string& s) {
  // The common reflected CRC-32: it starts with all ones, takes the low bit first and inverts the
  // result. The text "123456789" gives CBF43926.
  uint32_t crc = 0xFFFFFFFFu;
  // Must be unsigned: a negative char such as 0xE9 would be sign-extended and would flip the upper
  // 24 bits of the sum as well.
  for (unsigned char c : s) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// A text followed by a correct end line.
std::string SealedRaw(const std::string& text, int records) {
  char end[48];
  // The sum covers all the text before the end line, header and line breaks included, but not the
  // end line itself. With a correct sum in place, a damage case has to be caught by the check it
  // is named for.
  snprintf(end, sizeof end, "end %d %08X\n", records, (unsigned)Crc32(text));
  return text + end;
}

// A file of the given records with a correct end line.
std::string Sealed(const std::string& body, int records) { return SealedRaw("VandrelRegistry 1\n" + body, records); }

// Every call that reads or writes answers the damage, and the file is not touched.
void ExpectRefused(const std::string& path, const std::string& bytes) {
  HKEY key = nullptr;
  DWORD value = 1;
  char name[8];
  // Uses EXPECT throughout, so one call that answers wrongly does not hide the others.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\New", &key), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_DWORD, (const BYTE*)&value, 4), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software"), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegEnumKeyA(HKEY_CURRENT_USER, 0, name, sizeof name), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(QueryValue(HKEY_CURRENT_USER, "v").status, ERROR_REGISTRY_CORRUPT);
  // A write that started from an empty tree would destroy what can still be rescued from the
  // damaged file, so the bytes must be the same as before.
  EXPECT_EQ(vrtest::ReadHostFile(path), bytes);
}

TEST_F(FileTest, FileCutInHalfIsReportedOnceAndKept) {
  WriteSample();
  const std::string path = vrplat::RegistryFilePath();
  const std::string full = vrtest::ReadHostFile(path);
  const std::string half = full.substr(0, full.size() / 2);
  vrtest::WriteHostFile(path, half);

  // Capturing starts before the reload, so a report made while loading is counted too.
  testing::internal::CaptureStderr();
  vrplat::RegistryReload();
  ExpectRefused(path, half);
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find(path), std::string::npos) << report;
  // The first and the last place of the path are the same only when it occurs once, although
  // several calls were refused.
  EXPECT_EQ(report.find(path), report.rfind(path)) << "reported more than once: " << report;

  // Once the file is whole again, the calls work without a restart.
  vrtest::WriteHostFile(path, full);
  CheckSample();
}

TEST_F(FileTest, DamagedFilesAreRefused) {
  WriteSample();
  const std::string path = vrplat::RegistryFilePath();
  const std::string good = vrtest::ReadHostFile(path);
  std::string flipped = good;
  // 'L' becomes 'l', which names the same value when compared without case. The text still parses,
  // so the checksum has to catch the change.
  flipped[good.find("LANGUAGE")] = 'l';
  std::string withoutEnd = good.substr(0, good.rfind("end "));

  // Shared by the cases below as one valid record. The count given to Sealed includes it: key plus
  // one value line makes 2.
  const std::string key = "key \"HKEY_CURRENT_USER\\Software\" time 1\n";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"a byte changed", flipped},
      {"no end line", withoutEnd},
      {"end line without its line break", good.substr(0, good.size() - 1)},
      {"text after the end line", good + "key \"HKEY_USERS\\X\"\n"},
      {"no header", SealedRaw(key, 1)},
      {"unknown version", SealedRaw("VandrelRegistry 2\n", 0)},
      {"record count wrong", Sealed(key, 2)},
      {"unknown hive", Sealed("key \"HKEY_CURRENT_CONFIG\\X\"\n", 1)},
      {"key before its parent", Sealed("key \"HKEY_CURRENT_USER\\A\\B\"\n", 1)},
      {"key listed twice", Sealed(key + "key \"HKEY_CURRENT_USER\\SOFTWARE\"\n", 2)},
      {"empty key name", Sealed("key \"HKEY_CURRENT_USER\\\"\n", 1)},
      {"value before any key", Sealed("value \"x\" dword 0x00000001\n", 1)},
      {"value listed twice", Sealed(key + "value \"x\" none\nvalue \"X\" none\n", 3)},
      {"unknown type word", Sealed(key + "value \"x\" word 1\n", 2)},
      {"odd hex digits", Sealed(key + "value \"x\" binary 0A1\n", 2)},
      {"bad escape", Sealed(key + "value \"x\" sz \"%4\"\n", 2)},
      {"raw control byte", Sealed(key + "value \"x\" sz \"a\tb\"\n", 2)},
      {"broken UTF-8", Sealed(key + "value \"x\" sz \"\xc3\"\n", 2)},
      {"character outside 1252", Sealed(key + "value \"x\" sz \"\xe2\x82\xac\xe4\xb8\x80\"\n", 2)},
      {"undefined 1252 byte spelt as a character", Sealed(key + "value \"x\" sz \"\xc2\x81\"\n", 2)},
      {"unclosed quote", Sealed(key + "value \"x\" sz \"abc\n", 2)},
      {"dword too long", Sealed(key + "value \"x\" dword 0x123456789\n", 2)},
      {"carriage return line ends", Sealed(key + "value \"x\" none\r\n", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vrtest::WriteHostFile(path, c.bytes);
    testing::internal::CaptureStderr();
    // Makes each case a fresh load, so the report expected below belongs to this file and not to
    // the one before.
    vrplat::RegistryReload();
    ExpectRefused(path, c.bytes);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(path), std::string::npos);
  }

  // The same forms written correctly are read.
  vrtest::WriteHostFile(path, Sealed(key + "value \"x\" sz \"\xe2\x82\xac%81\"\n"
                                           "value \"y\" dword_be 0x01020304\n"
                                           "# a comment\n"
                                           "value \"z\" hex(0x80000008) 4100\n",
                                     4));
  vrplat::RegistryReload();
  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software), ERROR_SUCCESS);
  // The euro sign in UTF-8 becomes byte 0x80, %81 becomes 0x81, and the zero comes from reading a
  // quoted sz text. The file's record count is 4 because the comment line is not a record.
  EXPECT_EQ(QueryValue(software, "x").data, std::string("\x80\x81\0", 3));
  // The big-endian type keeps the high byte first, so 0x01020304 is stored as 01 02 03 04.
  EXPECT_EQ(QueryValue(software, "y").data, "\x01\x02\x03\x04");
  ValueRead z = QueryValue(software, "z");
  EXPECT_EQ(z.type, 0x80000008u);
  // A type without a word of its own is written as hex(type) followed by its bytes: 4100 is 'A'
  // and a zero.
  EXPECT_EQ(z.data, std::string("A\0", 2));
  RegCloseKey(software);
}

}  // namespace registry_file_test
