// The registry procedures from compiled scripts, over the platform's registry file of the test
// program's own home: values by class, listings in order, deletion, the refused root, and the
// plain readers.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "coresvc/blob.h"
#include "sysscript.h"
#include "win32/memory.h"
#include "win32/registry.h"
#include "kelrun/sys/experts.h"

// Exercises the script registry procedures and two plain C readers against real keys under the
// current user's root, and checks both the answers and what is left in the registry. The fixture
// picks a key of its own for the process, the tests fill it through scripts, Put or direct Win32
// calls, and TearDown removes it with all its subkeys. Scripts return their results as text, so
// one comparison covers class and value, while refusals are read from the newest error. The tests
// of the experts also write under the program's fixed key, which TearDown does not reach, and tidy
// up there themselves.
extern "C" LONG VdlReadRegistryValueString(HKEY root, const char* path, const char* name, char* buffer,
                                           DWORD bufferSize);
extern "C" LONG VdlReadRegistryValueDword(HKEY root, const char* path, const char* name, DWORD* value);

namespace kelsystest {
namespace registry_test {

using keldbtest::SetLong;
using keldbtest::SetText;
using keldbtest::Val;

class RegistryScript : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    // The process id keeps two test programs running at the same time from deleting or listing
    // each other's keys.
    base = "Software\\VandrelTests\\Registry" + std::to_string(getpid());
  }
  void TearDown() override {
    DeleteTree(base);
    DbObjectTest::TearDown();
  }
  // Removes a key from the leaves up, because RegDeleteKeyA refuses a key that still has subkeys.
  // A key that cannot be opened ends the call quietly, so TearDown also works for a test that
  // never created the base key.
  static void DeleteTree(const std::string& path) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
    char name[256];
    std::vector<std::string> subs;
    // The names are collected before anything is deleted: removing a subkey during the enumeration
    // would shift the indexes and skip some of its siblings.
    for (DWORD i = 0;; ++i) {
      // RegEnumKeyExA overwrites the size with the length of the name it found, so the full buffer
      // size has to be set again on each pass.
      DWORD size = sizeof name;
      if (RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      subs.push_back(path + "\\" + name);
    }
    // Closed before the recursion, so no handle to this key is held while its subkeys and the key
    // itself are deleted.
    RegCloseKey(k);
    for (const std::string& s : subs) DeleteTree(s);
    RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
  }
  // A string value under the current user's root, the key made when missing.
  static void Put(const std::string& key, const char* name, const std::string& text) {
    HKEY k = nullptr;
    // A failed assertion here returns from Put alone; the calling test goes on and shows the
    // missing value in its own checks.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                             nullptr));
    // The stored size counts the terminating zero: "mailer.ssl" is written as 11 bytes and an
    // empty text as 1.
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(k);
  }
  // Path below the current user's root, without a trailing backslash; the tests append theirs.
  std::string base;
};

// Each procedure called from the tests takes the key path as its one argument. The listing in keys
// starts with a "stale" entry, so an enumeration that appended instead of replacing would show it.
// The listings answer "False" for a failed call but an empty text for an empty list, which keeps
// the two apart. A search answers the field count and a colon, then each row with its five fields
// parted by semicolons and closed by a bar.
const char* const kSource =
    "proc putLong(k String) String return String(setRegistryValue(k, \"n\", LongInt(42))) endProc\r\n"
    "proc putNumber(k String) String return String(setRegistryValue(k, \"x\", 2.5)) endProc\r\n"
    "proc putBlank(k String) String\r\n"
    "  var v String endVar return String(setRegistryValue(k, \"b\", v))\r\n"
    "endProc\r\n"
    "proc putBadRoot(k String) String\r\n"
    "  return String(setRegistryValue(k, \"n\", 1, LongInt(-2147483643)))\r\n"
    "endProc\r\n"
    "proc putEmpty(k String) String return String(setRegistryValue(\"\", \"n\", 1)) endProc\r\n"
    "proc show(a AnyType) String\r\n"
    "  if a.isBlank() then return \"blank\" endIf\r\n"
    "  return a.dataType() + \" \" + String(a)\r\n"
    "endProc\r\n"
    "proc getN(k String) String return show(getRegistryValue(k, \"n\")) endProc\r\n"
    "proc getX(k String) String return show(getRegistryValue(k, \"x\")) endProc\r\n"
    "proc getData(k String) String return show(getRegistryValue(k, \"data\")) endProc\r\n"
    "proc keys(k String) String\r\n"
    "  var names Array[] String r String i LongInt endVar\r\n"
    "  names.addLast(\"stale\")\r\n"
    "  if not enumRegistryKeys(k, RegKeyCurrentUser, names) then return \"False\" endIf\r\n"
    "  r = \"\"\r\n"
    "  for i from 1 to names.size() r = r + names[i] + \"|\" endFor\r\n"
    "  return r\r\n"
    "endProc\r\n"
    "proc values(k String) String\r\n"
    "  var names Array[] String r String i LongInt endVar\r\n"
    "  if not enumRegistryValueNames(k, RegKeyCurrentUser, names) then return \"False\" endIf\r\n"
    "  r = \"\"\r\n"
    "  for i from 1 to names.size() r = r + names[i] + \"|\" endFor\r\n"
    "  return r\r\n"
    "endProc\r\n"
    "proc search(k String, t String, mode LongInt) String\r\n"
    "  var tc TCursor r String i LongInt endVar\r\n"
    "  if not searchRegistry(k, t, RegKeyCurrentUser, mode, tc) then return \"False\" endIf\r\n"
    "  r = String(tc.nFields()) + \":\"\r\n"
    "  for i from 1 to tc.nRecords()\r\n"
    "    r = r + tc.RegistryType + \";\" + tc.RootKeyConst + \";\" + tc.KeyPath + \";\" + tc.ValueName + \";\" + tc.Data + \"|\"\r\n"
    "    tc.nextRecord()\r\n"
    "  endFor\r\n"
    "  return r\r\n"
    "endProc\r\n"
    "proc searchKeys(k String) String return search(k, \"b\", 1) endProc\r\n"
    "proc searchNames(k String) String return search(k, \"N\", 2) endProc\r\n"
    "proc searchData(k String) String return search(k, \"2.5\", 6) endProc\r\n"
    "proc searchNothing(k String) String return search(k, \"\", 7) endProc\r\n"
    "proc delKey(k String) String return String(deleteRegistryKey(k, \"\", RegKeyCurrentUser)) endProc\r\n"
    "proc delN(k String) String return String(deleteRegistryKey(k, \"n\", RegKeyCurrentUser)) endProc\r\n";

// Both values go under one key, so the later checks also show that writing "x" leaves "n" alone
// and that a refused write adds nothing readable as "data".
TEST_F(RegistryScript, ValuesByClassBlankDataAndTheRefusedRoot) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string k = base + "\\Values";
  // A LongInt comes back a LongInt; a Number is written as its text and comes back a String.
  EXPECT_EQ("True", s.text("putLong", k.c_str()));
  // The class name in front of the value comes from dataType, so a 42 returned as a String would
  // fail here even though its digits are the same.
  EXPECT_EQ("LongInt 42", s.text("getN", k.c_str()));
  EXPECT_EQ("True", s.text("putNumber", k.c_str()));
  EXPECT_EQ("String 2.50", s.text("getX", k.c_str()));
  // Blank data makes only the key.
  const std::string blankKey = base + "\\Blank";
  EXPECT_EQ("True", s.text("putBlank", blankKey.c_str()));
  // The empty answer means that the listing succeeded and found no names; a failed listing would
  // have read "False".
  EXPECT_EQ("", s.text("values", blankKey.c_str()));
  // A root that is none of the four standard ones.
  clearStack();
  // The root passed is -2147483643, which is 0x80000005 in 32 bits. The call answers False and
  // leaves its message on the stack instead of failing the script, unlike the empty key at the
  // end.
  EXPECT_EQ("False", s.text("putBadRoot", k.c_str()));
  EXPECT_EQ("Error: Invalid registry entry point handle.\r\n", NewestText());
  // A missing value: a blank result and the reason.
  EXPECT_EQ("blank", s.text("getData", k.c_str()));
  // The key itself exists and holds "n" and "x", so it is the value name alone that cannot be
  // found.
  EXPECT_EQ("Error: Cannot find the registry key or value name.\r\n", NewestText());
  // An empty key is refused.
  EXPECT_EQ("<failed 34840>", s.text("putEmpty", k.c_str()));
}

// No procedure in the shared source takes a Binary, so the values are built by hand and passed to
// the System class's routine number 6 in the order key, value name, data, root.
TEST_F(RegistryScript, BinaryDataIsWrittenWithItsLengthAndCannotBeReadBack) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  Val key(kelClassString), value(kelClassString), root(kelClassLongInt), bin(kelClassBinary);
  SetText(key, (base + "\\Bytes").c_str());
  SetText(value, "data");
  // The current user's root is 0x80000001. Going through a 32-bit signed integer gives
  // -2147483647; converted directly it would be 2147483649 where long has 64 bits.
  SetLong(root, long(std::int32_t(0x80000001u)));
  Blob* blob = Blob_newOfSize(5);
  ASSERT_NE(nullptr, blob);
  // The third byte is zero on purpose: a writer that took the data for text would stop after two
  // bytes instead of five.
  std::memcpy(GlobalLock(blob->memory), "\x01\x02\x00\x03\x04", 5);
  GlobalUnlock(blob->memory);
  ASSERT_TRUE(kelAttachBinaryRecord(static_cast<kelBinary*>(bin.v()), blob));
  // The record was attached through the value's pointer, so the value is marked as assigned by
  // hand before it is passed on.
  kelSetPlainAssigned(bin.v());
  EXPECT_EQ(1, Call(kelClassSystem, 6, {key, value, bin, root}));
  HKEY k = nullptr;
  // Read back through the Win32 calls, so the check does not depend on the script procedures being
  // tested.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (base + "\\Bytes").c_str(), 0, KEY_READ, &k));
  BYTE got[64] = {};
  // The buffer is larger than the data, so a write of too many bytes shows as a size other than 5
  // and not as a failed query.
  DWORD type = 0, size = sizeof got;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k, "data", nullptr, &type, got, &size));
  RegCloseKey(k);
  EXPECT_EQ(REG_BINARY, type);
  ASSERT_EQ(5u, size);
  EXPECT_EQ(0, std::memcmp(got, "\x01\x02\x00\x03\x04", 5));
  // A REG_BINARY value has no script class.
  clearStack();
  // The result is blank just as for a missing value; only the message tells the two cases apart.
  EXPECT_EQ("blank", s.text("getData", (base + "\\Bytes").c_str()));
  EXPECT_EQ("Error: Illegal converion of registry type to KEL type.\r\n", NewestText());
}

TEST_F(RegistryScript, KeysListInPreOrderAndDeletionKeepsKeysWithSubkeys) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string k = base + "\\Tree";
  // Creating "\\A\\B" also creates the missing key A on the way, so the tree holds three keys: A,
  // A\\B and C.
  for (const char* sub : {"\\A\\B", "\\C"}) {
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, (k + sub).c_str(), &h));
    RegCloseKey(h);
  }
  EXPECT_EQ("True", s.text("putLong", (k + "\\C").c_str()));
  EXPECT_EQ("True", s.text("putNumber", (k + "\\C").c_str()));
  // Each key comes before its subkeys, with its path written out from below the root. The starting
  // key is not in its own listing, and the "stale" entry is gone.
  EXPECT_EQ(k + "\\A|" + k + "\\A\\B|" + k + "\\C|", s.text("keys", k.c_str()));
  EXPECT_EQ("n|x|", s.text("values", (k + "\\C").c_str()));
  // A missing key is a failed listing, not an empty one.
  EXPECT_EQ("False", s.text("keys", (k + "\\Missing").c_str()));
  // The search: key paths below the key (not the key itself) keep their case; value names and
  // texts; mode 7 searches nothing but makes the table.
  EXPECT_EQ("5:Key;RegKeyCurrentUser;" + k + "\\A\\B;;|", s.text("searchKeys", k.c_str()));
  // The search text is "N" and the value is "n", so case is ignored. The row gives the key that
  // holds the value and leaves the data field empty.
  EXPECT_EQ("5:ValueName;RegKeyCurrentUser;" + k + "\\C;n;|", s.text("searchNames", k.c_str()));
  // The search text "2.5" is only part of the stored "2.50", so a partial match is enough; the 42
  // in the same key gives no row.
  EXPECT_EQ("5:Data;RegKeyCurrentUser;" + k + "\\C;x;2.50|", s.text("searchData", k.c_str()));
  // Five fields and no rows: the table exists although nothing was found.
  EXPECT_EQ("5:", s.text("searchNothing", k.c_str()));
  // A key with subkeys stays; a value name deletes only that value.
  clearStack();
  // A still holds B at this point, which is why it is refused.
  EXPECT_EQ("False", s.text("delKey", (k + "\\A").c_str()));
  EXPECT_EQ("Error: Cannot delete a registry key that has subkeys.\r\n", NewestText());
  EXPECT_EQ("True", s.text("delN", (k + "\\C").c_str()));
  EXPECT_EQ("x|", s.text("values", (k + "\\C").c_str()));
  EXPECT_EQ("True", s.text("delKey", (k + "\\A\\B").c_str()));
  // B went in the step before, and its parent A stays behind although it has no subkeys left.
  EXPECT_EQ(k + "\\A|" + k + "\\C|", s.text("keys", k.c_str()));
}

TEST_F(RegistryScript, PlainReadersRefuseWhatTheBufferCannotHold) {
  const std::string k = base + "\\Plain";
  HKEY h = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, k.c_str(), &h));
  const DWORD n = 7;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, "n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4));
  // Twelve characters and the terminating zero make 13 bytes, the number on which the two buffer
  // sizes below turn.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, "t", 0, REG_SZ, reinterpret_cast<const BYTE*>("twelve chars"), 13));
  RegCloseKey(h);
  DWORD got = 0;
  EXPECT_EQ(ERROR_SUCCESS, VdlReadRegistryValueDword(HKEY_CURRENT_USER, k.c_str(), "n", &got));
  EXPECT_EQ(7u, got);
  char buffer[16];
  // The filler makes any write to the buffer visible after a refused read.
  std::memset(buffer, '#', sizeof buffer);
  // Twelve bytes would hold the characters but not their terminator. The reader answers
  // ERROR_MORE_DATA and, as the next check shows, does not start a cut-off copy.
  EXPECT_EQ(ERROR_MORE_DATA, VdlReadRegistryValueString(HKEY_CURRENT_USER, k.c_str(), "t", buffer, 12));
  EXPECT_EQ('#', buffer[0]);
  // Exactly 13 bytes is enough; no spare byte is needed.
  EXPECT_EQ(ERROR_SUCCESS, VdlReadRegistryValueString(HKEY_CURRENT_USER, k.c_str(), "t", buffer, 13));
  EXPECT_STREQ("twelve chars", buffer);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, VdlReadRegistryValueString(HKEY_CURRENT_USER, (k + "\\No").c_str(), "t", buffer, 16));
}

TEST_F(RegistryScript, ExpertsOfAKindAndTheirDirectory) {
  Script s(
      "proc experts(k String) String\r\n"
      "  var d DynArray[] String r String n String endVar\r\n"
      "  d[\"stale\"] = \"x\"\r\n"
      "  if not enumExperts(k, d) then return \"False\" endIf\r\n"
      "  r = \"\"\r\n"
      "  forEach n in d r = r + n + \"=\" + d[n] + \"|\" endForEach\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc dir(w String) String return expertsDir() endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // A kind that is not one of the three is a key template; "??" is the language code.
  const std::string kind = base + "\\Experts\\09\\Mine";
  Put(kind + "\\Mailer", "File Name", "mailer.ssl");
  Put(kind + "\\Group\\Charts", "File Name", "charts.fsl");
  Put(kind + "\\Group", "Name", "no file: left out");
  Put(kind + "\\Blank", "File Name", "");
  // An expert is named by the last part of its key, so Group\\Charts appears as "Charts". Blank
  // has an empty file name and is left out, as is Group, which has no file name at all.
  EXPECT_EQ("Charts=charts.fsl|Mailer=mailer.ssl|", s.text("experts", (base + "\\Experts\\??\\Mine").c_str()));
  // A kind without a key is an empty list and not a failure, and the "stale" entry is removed here
  // too.
  EXPECT_EQ("", s.text("experts", (base + "\\Experts\\??\\None").c_str()));

  const std::string experts = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\09";
  Put(experts, "Directory", work);
  EXPECT_EQ(work, s.text("dir"));
  Put(experts, "Directory", work + "\\missing");
  EXPECT_EQ("", s.text("dir")) << "a directory that does not exist";
  // This key lies outside the base key, so TearDown would leave it and later runs would find the
  // missing directory.
  DeleteTree(experts);
}


// A 2x1 picture file of 24 bits.
void WriteBitmap(const std::string& path) {
  // Builds the file in memory with every number in little-endian order: 40 in four bytes becomes
  // 28 00 00 00.
  std::vector<BYTE> v{'B', 'M'};
  auto le = [&v](std::uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(BYTE(x >> (8 * i)));
  };
  // The whole file is 62 bytes: a 14-byte file header, a 40-byte picture header and 8 bytes of
  // pixels, which therefore start at offset 54.
  le(14 + 40 + 8, 4);
  le(0, 4);
  le(14 + 40, 4);
  le(40, 4);
  le(2, 4);
  le(1, 4);
  le(1, 2);
  le(24, 2);
  for (int i = 0; i < 6; ++i) le(0, 4);
  // Pixels are stored blue, green, red, so 0, 0, 255 is red. Two pixels take 6 bytes, and a row is
  // filled up to a multiple of four, here 8.
  v.insert(v.end(), {0, 0, 255, 0, 255, 0, 0, 0});  // red, green, the row's padding
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(v.data(), 1, v.size(), f);
  std::fclose(f);
}

TEST_F(RegistryScript, ExpertsIntoATableWithTheirIcons) {
  Script s("proc experts(k String) String return String(enumExperts(k, \"EXPERTS\")) endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string kind = base + "\\Experts\\09\\Mine";
  WriteBitmap(hostRoot + "/work/bar.bmp");
  Put(kind + "\\Charts\\Bar", "name", "Bar chart");  // value names in any case
  Put(kind + "\\Charts\\Bar", "DESCRIPTION", "Bars of a table");
  Put(kind + "\\Charts\\Bar", "File Name", "bar.fsl");
  Put(kind + "\\Charts\\Bar", "Icon", "bar.bmp");
  Put(kind + "\\Mailer", "File Name", "mailer.ssl");
  ASSERT_EQ("True", s.text("experts", (base + "\\Experts\\??\\Mine").c_str()));
  const TableText t = ReadTable(db, "EXPERTS");
  EXPECT_EQ("Expert A25, Name A25, Description A255, File Name A255, Icon M10", t.schema);
  ASSERT_EQ(2u, t.rows.size()) << "the group key holds no value: no row";
  const std::string bar = "Bar;Bar chart;Bars of a table;bar.fsl;";
  // Has to be an assertion, because the substr below would throw on a row shorter than this
  // prefix.
  ASSERT_EQ(0u, t.rows[0].find(bar)) << t.rows[0];
  const std::string icon = t.rows[0].substr(bar.size());
  // 48 is 40 for the picture header plus 8 for the row; the 14 bytes of the file header are not
  // stored.
  EXPECT_EQ(48u, icon.size()) << "the picture's header and its one row";
  // The length is given because the text contains zeros; without it the string would end after its
  // first byte.
  EXPECT_EQ(0, icon.compare(0, 4, std::string("\x28\0\0\0", 4)));
  EXPECT_EQ("Mailer;;;mailer.ssl;", t.rows[1]);
  // An icon that cannot be read: the row without it, and False with the message standing.
  Put(kind + "\\Mailer", "Icon", "missing.bmp");
  EXPECT_EQ("False", s.text("experts", (base + "\\Experts\\??\\Mine").c_str()));
  EXPECT_EQ(34825u, newestCode());
  // An expert without a file cannot be run: 35063 names the expert.
  Script run("proc run(k String) String return String(runExpert(k, \"Nobody\")) endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(run);
  EXPECT_EQ("False", run.text("run", (base + "\\Experts\\??\\Mine").c_str()));
  EXPECT_EQ(35063u, newestCode());
  EXPECT_NE(std::string::npos, NewestText().find("'Nobody'")) << NewestText();
}

// The language part of the experts' keys: the LANGUAGE value as two upper-case hexadecimal
// digits, "09" without one; only the first "??" of a key is filled in.
TEST_F(RegistryScript, ExpertKeysTakeTheProgramsLanguage) {
  const char* init = "Software\\Tolvo\\Vandrel Varevur\\11.0\\INIT";
  DWORD kept = 0, size = sizeof kept, type = 0;
  HKEY k = nullptr;
  bool had = false;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, init, 0, KEY_READ, &k) == ERROR_SUCCESS) {
    // The value in place before the test is kept so that the end can put it back; had stays false
    // when the key or the value is missing.
    had = RegQueryValueExA(k, "LANGUAGE", nullptr, &type, reinterpret_cast<BYTE*>(&kept), &size) == ERROR_SUCCESS;
    RegCloseKey(k);
  }
  const std::string experts = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\";
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, init, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  // Deleted so that the check below sees the default; the result is ignored because the value may
  // not have existed.
  RegDeleteValueA(k, "LANGUAGE");
  // "object" is one of the known kinds: it is matched whatever its case and comes back as "Object"
  // below the program's own key.
  EXPECT_EQ(experts + "09\\Object", kelsys::kelExpertKey("object"));
  // 0x0C is written with its leading zero and in upper case, giving "0C".
  const DWORD french = 0x0C;
  RegSetValueExA(k, "LANGUAGE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&french), sizeof french);
  EXPECT_EQ(experts + "0C\\Document", kelsys::kelExpertKey("Document"));
  EXPECT_EQ("Keys\\0C\\and\\??", kelsys::kelExpertKey("Keys\\??\\and\\??"));
  EXPECT_EQ("No language", kelsys::kelExpertKey("No language"));
  Put(experts + "0C\\Document\\Mine", "File Name", "mine.fsl");
  EXPECT_EQ("mine.fsl", kelsys::kelExpertFile(experts + "??\\Document\\Mine"));
  // Made below the program's key, so the fixture's TearDown would not remove it.
  DeleteTree(experts + "0C\\Document\\Mine");
  // Either the old value is written back or the test's own is deleted, so other tests see the
  // language they would have seen without this one.
  if (had)
    RegSetValueExA(k, "LANGUAGE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kept), sizeof kept);
  else
    RegDeleteValueA(k, "LANGUAGE");
  RegCloseKey(k);
}

}  // namespace registry_test
}  // namespace kelsystest
