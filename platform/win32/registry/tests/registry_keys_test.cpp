// Keys, values, handles and enumeration of the registry calls.
#include <thread>
#include <vector>

#include "regtest.h"

namespace registry_keys_test {

using KeysTest = RegistryTest;

TEST_F(KeysTest, CreateReportsDispositionAndMakesEveryLevel) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tolvo\\Vandrel Varevur\\11.0\\INIT", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  // One call makes all five levels; the disposition speaks of the last one.
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\tolvo\\vandrel varevur\\11.0\\init", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  // The same path in other spellings must find the existing keys. A comparison with case would
  // create a second tree beside the first and answer "created".
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);

  // Every level exists, keeps its first spelling, and opens in any case.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\TOLVO", 0, KEY_READ, &key), ERROR_SUCCESS);
  char name[64];
  ASSERT_EQ(RegEnumKeyA(key, 0, name, sizeof name), ERROR_SUCCESS);
  // The later call spelt this level in lower case, which must not rename it.
  EXPECT_STREQ(name, "Vandrel Varevur");
  RegCloseKey(key);

  // Hives are separate.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tolvo", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // The variable still held the closed handle from above, so null here shows that a failed open
  // clears its output.
  EXPECT_EQ(key, nullptr);
}

TEST_F(KeysTest, PathForms) {
  // A backslash at the end is accepted and adds no level, as the open below without one shows.
  HKEY key = CreateKey(HKEY_CLASSES_ROOT, "CLSID\\{FB99D700}\\InProcServer32\\");
  RegCloseKey(key);
  HKEY opened = nullptr;
  // A doubled backslash inside the path counts as one separator, while a leading one is refused
  // below by both open and create.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\\\{fb99d700}\\InProcServer32", 0, KEY_READ, &opened),
            ERROR_SUCCESS);
  RegCloseKey(opened);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "\\CLSID", 0, KEY_READ, &opened), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "\\CLSID", &opened), ERROR_BAD_PATHNAME);
  // The limit is 255 bytes for one name: 256 is refused, 255 is accepted.
  EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, std::string(256, 'x').c_str(), &opened), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, std::string(255, 'x').c_str(), &opened), ERROR_SUCCESS);
  RegCloseKey(opened);
}

TEST_F(KeysTest, EmptySubkeyOpensTheKeyItself) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software");
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKeyA(key, "", &same), ERROR_SUCCESS);
  // This form hands back the very handle it was given and does not open another. The key is
  // therefore closed once for itself and not again for "same".
  EXPECT_EQ(same, key);
  ASSERT_EQ(RegCreateKeyA(key, nullptr, &same), ERROR_SUCCESS);
  EXPECT_EQ(same, key);
  HKEY other = nullptr;
  ASSERT_EQ(RegOpenKeyExA(key, nullptr, 0, KEY_READ, &other), ERROR_SUCCESS);
  // The Ex form opens a new handle even for the key itself, so both handles have to be closed, and
  // closing one must leave the other valid.
  EXPECT_NE(other, key);
  EXPECT_EQ(RegCloseKey(other), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  HKEY user = nullptr;
  // The handle obtained here works as a parent like the predefined one, but it is an opened handle
  // and is closed at the end.
  ASSERT_EQ(RegOpenCurrentUser(KEY_READ, &user), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(user, "Software", 0, KEY_READ, &other), ERROR_SUCCESS);
  RegCloseKey(other);
  RegCloseKey(user);
}

TEST_F(KeysTest, InvalidHandles) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software");
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  DWORD data = 1;
  // A closed handle, null, a number that was not handed out, and predefined handles that have no
  // hive in this registry. All must be answered alike.
  const HKEY bad[] = {key,          nullptr, (HKEY)(ULONG_PTR)0x12345, HKEY_CURRENT_CONFIG, HKEY_PERFORMANCE_DATA,
                      HKEY_DYN_DATA};
  for (HKEY h : bad) {
    HKEY out = nullptr;
    DWORD count = 0;
    char name[8];
    // For the first entry this is a second close of the same handle, which must be refused and not
    // counted as success.
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(h, "Software", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyA(h, "Software", &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(h, "x", 0, REG_DWORD, (const BYTE*)&data, 4), ERROR_INVALID_HANDLE);
    EXPECT_EQ(QueryValue(h, "x").status, ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyA(h, 0, name, sizeof name), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKeyA(h, "Software"), ERROR_INVALID_HANDLE);
  }
  // The predefined keys need no closing, and closing them is harmless.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  // Opening a hive with no subkey gives an ordinary handle, which is closed like any other.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Key handles on a 64-bit host: the predefined keys have the sign-extended values of 64-bit
// Windows; opened keys are below 2^31, so a handle kept in a 32-bit field (truncated, then
// sign- or zero-extended) still names its key. Other pointer-sized values name no key.
TEST_F(KeysTest, HandlesSurviveA32BitFieldAndPredefinedKeysAreSignExtended) {
  // The order matters: the index is added to 0x80000000 below to get the expected handle.
  const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};
  for (DWORD i = 0; i < 4; ++i) {
    HKEY root = roots[i];
    // For i = 3 the expected value is 0xFFFFFFFF80000003, the 32-bit handle with its top bit
    // spread over the upper half.
    EXPECT_EQ((ULONG_PTR)root, 0xFFFFFFFF80000000ull + i);
    EXPECT_EQ((HKEY)LongToHandle(HandleToLong(root)), root);
    HKEY key = CreateKey(root, "Software\\Wide");
    ASSERT_NE(key, nullptr);
    // With bit 31 clear, sign extension and zero extension give the same 64-bit value, which the
    // next checks rely on.
    EXPECT_LT((ULONG_PTR)key, 0x80000000ull) << key;
    HKEY signExtended = (HKEY)LongToHandle(HandleToLong(key));
    HKEY zeroExtended = (HKEY)ULongToHandle(HandleToULong(key));
    EXPECT_EQ(signExtended, key);
    EXPECT_EQ(zeroExtended, key);
    // Stores the hive's index under the same path in each hive, so the read further down shows
    // which hive was really reached.
    ASSERT_EQ(SetValue(signExtended, "Hive", REG_DWORD, std::string((const char*)&i, 4)), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(zeroExtended), ERROR_SUCCESS);

    // The root read back zero-extended from a 32-bit field is the same hive.
    HKEY rootZeroExtended = (HKEY)ULongToHandle(HandleToULong(root));
    // For HKEY_CLASSES_ROOT this is 0x80000000 with an empty upper half. It differs from the
    // predefined constant but must lead to the same hive.
    ASSERT_EQ(RegOpenKeyExA(rootZeroExtended, "Software\\Wide", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryValue(key, "Hive").data, std::string((const char*)&i, 4));

    // Upper bits that no extension of a 32-bit value gives: no key.
    const ULONG_PTR notKeys[] = {(ULONG_PTR)key | (1ull << 40), (ULONG_PTR)key | 0xFFFFFFFF00000000ull,
                                 ((ULONG_PTR)root & 0xFFFFFFFFull) | (1ull << 32)};
    for (ULONG_PTR value : notKeys) {
      HKEY out = nullptr;
      EXPECT_EQ(QueryValue((HKEY)value, "Hive").status, ERROR_INVALID_HANDLE) << std::hex << value;
      EXPECT_EQ(RegOpenKeyExA((HKEY)value, nullptr, 0, KEY_READ, &out), ERROR_INVALID_HANDLE) << std::hex << value;
      EXPECT_EQ(RegCloseKey((HKEY)value), ERROR_INVALID_HANDLE) << std::hex << value;
    }
    // The key must still be open here: none of the refused closes above may have closed it by its
    // lower 32 bits.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  }
}

// Each row is set, written, read back by a fresh load of the file and compared byte for byte.
struct TypedValue {
  // Names the value in the registry and also labels the row in a failure message. Names must
  // differ by more than case, or one row would overwrite another.
  const char* name;
  DWORD type;
  // The exact bytes to store, with a terminator only where the row spells one.
  std::string data;
};

// Starts with a zero byte, which a string type could not carry as plain text but REG_BINARY has to
// keep.
std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += (char)i;
  return s;
}

std::string TextWithEveryByte() {
  std::string s;
  // Begins at 1, because a zero inside would end the text early. The terminator is added once at
  // the end, so the result has 256 bytes in all.
  for (int i = 1; i < 256; ++i) s += (char)i;
  return s + '\0';
}

TEST_F(KeysTest, EveryTypeSurvivesTheFile) {
  using namespace std::string_literals;
  // The s suffix keeps zeros inside the literals: "a\0b\0"s has four bytes, while a plain C string
  // would stop after the first. Several rows are malformed for their type, such as a DWORD of
  // three bytes or a text with no terminator. They must come back unchanged and not be padded, cut
  // or completed.
  const std::vector<TypedValue> rows = {
      {"sz", REG_SZ, "C:\\Program Files\\Vandrel\0"s},
      {"sz every byte", REG_SZ, TextWithEveryByte()},
      {"sz empty", REG_SZ, "\0"s},
      {"sz no terminator", REG_SZ, "abc"s},
      {"sz inner zero", REG_SZ, "a\0b\0"s},
      {"sz no data", REG_SZ, ""s},
      {"expand", REG_EXPAND_SZ, "%SystemRoot%\\x\0"s},
      {"dword", REG_DWORD, "\x09\x00\x00\x00"s},
      {"dword high", REG_DWORD, "\xff\xfe\x00\x80"s},
      {"dword short", REG_DWORD, "\x01\x02\x03"s},
      {"dword be", REG_DWORD_BIG_ENDIAN, "\x12\x34\x56\x78"s},
      {"binary every byte", REG_BINARY, AllBytes()},
      {"binary empty", REG_BINARY, ""s},
      {"multi", REG_MULTI_SZ, "one\0two words\0\0"s},
      {"multi with empty string", REG_MULTI_SZ, "a\0\0b\0\0"s},
      {"multi empty list", REG_MULTI_SZ, "\0"s},
      {"multi only empty string", REG_MULTI_SZ, "\0\0"s},
      {"multi unterminated", REG_MULTI_SZ, "a\0b"s},
      {"multi single terminator", REG_MULTI_SZ, "a\0"s},
      {"none", REG_NONE, ""s},
      {"none with data", REG_NONE, "\x01\x02"s},
      {"qword", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
      {"logical", 0x80000008, "A\0B\0\0\0"s},
      {"locked logical", 0xC0000008, "\xff"s},
  };
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Types");
  for (const TypedValue& row : rows) ASSERT_EQ(SetValue(key, row.name, row.type, row.data), ERROR_SUCCESS) << row.name;
  RegCloseKey(key);

  // Forces the comparison below to use what was parsed from the file and not the values still in
  // memory.
  vrplat::RegistryReload();
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Types", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const TypedValue& row : rows) {
    ValueRead v = QueryValue(key, row.name);
    // Stops at a missing value, since the type and data of a failed query say nothing.
    ASSERT_EQ(v.status, ERROR_SUCCESS) << row.name;
    EXPECT_EQ(v.type, row.type) << row.name;
    EXPECT_EQ(v.data, row.data) << row.name;
  }
  DWORD count = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Catches values that appear or vanish on the way through the file, which the queries by name
  // would not all notice.
  EXPECT_EQ(count, rows.size());
  RegCloseKey(key);
}

TEST_F(KeysTest, NamesWithAnyByteSurviveTheFile) {
  // Quotes, escapes, separators of the file format, control bytes, bytes that Windows-1252
  // leaves undefined and accented letters, in key names and value names.
  const std::string odd = "a\"b%25c\x01\x7f\x81\x8d\x8f\x90\x9d\x80\xe9\xff #x ";
  // The odd name is a middle level, so it has to survive both as a key and as part of its child's
  // path. It holds no backslash, because that would split it into two levels.
  std::string path = "Software\\" + odd + "\\inner";
  HKEY key = CreateKey(HKEY_USERS, path.c_str());
  ASSERT_EQ(SetValue(key, odd.c_str(), REG_SZ, odd + '\0'), ERROR_SUCCESS);
  // With its quotes and line break this name looks like records of the file. Written without
  // escapes, it would break the line structure.
  ASSERT_EQ(SetValue(key, "key \"x\"\nvalue", REG_DWORD, std::string(4, '\x07')), ERROR_SUCCESS);
  RegCloseKey(key);

  vrplat::RegistryReload();
  ASSERT_EQ(RegOpenKeyExA(HKEY_USERS, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  // The name contains the literal text %25. It must come back as these three characters, which
  // works only if the percent sign is itself escaped on writing.
  EXPECT_EQ(QueryValue(key, odd.c_str()).data, odd + '\0');
  EXPECT_EQ(QueryValue(key, "key \"x\"\nvalue").data, std::string(4, '\x07'));
  RegCloseKey(key);
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_USERS, "Software", 0, KEY_READ, &parent), ERROR_SUCCESS);
  char name[64];
  ASSERT_EQ(RegEnumKeyA(parent, 0, name, sizeof name), ERROR_SUCCESS);
  // Compares the stored spelling byte for byte. The open by path above would also accept a
  // spelling that differs in case.
  EXPECT_EQ(std::string(name), odd);
  RegCloseKey(parent);
}

TEST_F(KeysTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\\xc4rger");  // Ärger
  RegCloseKey(key);
  // 0xE4 folds to 0xC4, so the fold has to cover accented letters and not just A to Z.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\\xe4RGER", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key, "Language", REG_DWORD, std::string(4, '\x09')), ERROR_SUCCESS);
  // Replaces the data of "Language" and adds no second value; the enumeration below depends on
  // that.
  ASSERT_EQ(SetValue(key, "LANGUAGE", REG_DWORD, std::string("\x0a\0\0\0", 4)), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key, "\x9a\x9c\x9e\xff", REG_SZ, std::string("x\0", 2)), ERROR_SUCCESS);  // š œ ž ÿ
  EXPECT_EQ(QueryValue(key, "\x8a\x8c\x8e\x9f").status, ERROR_SUCCESS);                        // Š Œ Ž Ÿ
  // The sharp s has no single upper-case letter in Windows-1252, so it folds to itself and matches
  // nothing here.
  EXPECT_EQ(QueryValue(key, "\xdf").status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(QueryValue(key, "language").data, std::string("\x0a\0\0\0", 4));
  char name[32];
  DWORD nameSize = sizeof name;
  ASSERT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Language");
  nameSize = sizeof name;
  // Only indexes 0 and 1 exist: the two spellings of "Language" share one value, and the accented
  // name is the other.
  EXPECT_EQ(RegEnumValueA(key, 2, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(KeysTest, SizeQueries) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Sizes");
  const std::string text("Hello\0", 6);
  ASSERT_EQ(SetValue(key, "Greeting", REG_SZ, text), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // With no data buffer the call only reports type and size, and it succeeds.
  ASSERT_EQ(RegQueryValueExA(key, "greeting", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 6u);
  char buf[16] = "xxxxxxxxxxxxxxx";
  // One byte less than the six needed for "Hello" and its zero. The call must fail, yet still
  // report the needed size and the type.
  size = 5;
  type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Greeting", nullptr, &type, (LPBYTE)buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(type, REG_SZ);
  size = 6;
  ASSERT_EQ(RegQueryValueExA(key, "Greeting", nullptr, nullptr, (LPBYTE)buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "Hello");
  // A buffer without a size gives the call no way to know how much it may write, so this is
  // refused.
  EXPECT_EQ(RegQueryValueExA(key, "Greeting", nullptr, nullptr, (LPBYTE)buf, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Without a default value the unnamed value is missing.
  EXPECT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Four bytes are promised but there is no pointer to them. With a size of 0, as in the next
  // call, null is fine and makes an empty value.
  EXPECT_EQ(RegSetValueExA(key, "Null", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
  EXPECT_EQ(RegSetValueExA(key, "Null", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  EXPECT_EQ(QueryValue(key, "Null").data, "");

  // The same rules through the default-value calls.
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)"Default", 8), ERROR_SUCCESS);
  LONG lsize = 0;
  ASSERT_EQ(RegQueryValueA(key, nullptr, nullptr, &lsize), ERROR_SUCCESS);
  // Seven letters and the zero. This call counts the terminator in the size, unlike the name
  // lengths of the enumeration calls.
  EXPECT_EQ(lsize, 8);
  lsize = 7;
  EXPECT_EQ(RegQueryValueA(key, "", buf, &lsize), ERROR_MORE_DATA);
  EXPECT_EQ(lsize, 8);
  // No new size is set before this call: the refused one above has already left the needed 8 in
  // lsize.
  ASSERT_EQ(RegQueryValueA(key, "", buf, &lsize), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "Default");
  RegCloseKey(key);
}

TEST_F(KeysTest, DefaultValueOfSubkey) {
  // RegSetValueA makes the subkey and stores the whole text with its zero, whatever size is given.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Vndlwin7Table\\DefaultIcon", REG_SZ, "Z:\\bin\\deskrun,1", 3),
            ERROR_SUCCESS);
  char buf[64];
  LONG size = sizeof buf;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "VNDLWIN7TABLE\\defaulticon", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "Z:\\bin\\deskrun,1");
  // Sixteen characters and the zero, although the size given when setting was only 3.
  EXPECT_EQ(size, 17);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vndlwin7Table\\DefaultIcon", 0, KEY_READ, &key), ERROR_SUCCESS);
  ValueRead v = QueryValue(key, "");
  EXPECT_EQ(v.type, REG_SZ);
  EXPECT_EQ(v.data, std::string("Z:\\bin\\deskrun,1\0", 17));
  RegCloseKey(key);

  // A key without a default value answers an empty text; a missing key is not found.
  size = sizeof buf;
  // This key came into being only as a level on the way to DefaultIcon, so nothing has set its
  // default value.
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Vndlwin7Table", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "");
  // The size of 1 is the zero alone. RegQueryValueExA differs here: it answers "not found" for a
  // missing unnamed value.
  EXPECT_EQ(size, 1);
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Vndlwin7Table\\Missing", buf, &size), ERROR_FILE_NOT_FOUND);
  // This call accepts REG_SZ and nothing else; other types need RegSetValueExA.
  EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "x", REG_DWORD, "1", 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "x", REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vndlwin7Table", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key, "", REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
  size = sizeof buf;
  // The default value exists but is a DWORD. The call can return only text, so it reports the
  // wrong kind of data and does not hand out raw bytes.
  EXPECT_EQ(RegQueryValueA(key, nullptr, buf, &size), ERROR_INVALID_DATA);
  RegCloseKey(key);
}

TEST_F(KeysTest, EnumerationOrderAndBuffers) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Enum");
  // Made out of order and in mixed case, so that neither creation order nor plain byte order gives
  // the list expected below.
  for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2"}) RegCloseKey(CreateKey(key, name));
  HKEY classed = nullptr;
  char cls[] = "REG_SZ";
  ASSERT_EQ(RegCreateKeyExA(key, "Delta", 0, cls, 0, KEY_ALL_ACCESS, nullptr, &classed, nullptr), ERROR_SUCCESS);
  RegCloseKey(classed);
  // The name doubles as the data, which makes each value one byte long with no terminator.
  for (const char* name : {"z", "A", "m"}) ASSERT_EQ(SetValue(key, name, REG_BINARY, name), ERROR_SUCCESS);

  // Subkeys come sorted without case, values in the order they were made.
  std::vector<std::string> keys, values;
  char name[16];
  DWORD i = 0;
  while (RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS) keys.push_back(name), ++i;
  EXPECT_EQ(RegEnumKeyA(key, i, name, sizeof name), ERROR_NO_MORE_ITEMS);
  // Folded, the names sort as ALPHA, ALPHA2, BETA, DELTA, GAMMA. By plain bytes "ALPHA2" would
  // come before "Alpha", and "Delta" before "beta".
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "Delta", "gamma"}));
  for (i = 0;; ++i) {
    // Set anew in each round: the call takes the buffer size in this variable and leaves the
    // name's length there.
    DWORD size = sizeof name;
    if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    EXPECT_EQ(size, strlen(name));
    values.push_back(name);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"z", "A", "m"}));

  // Name buffers count the zero; data buffers report the size needed.
  EXPECT_EQ(RegEnumKeyA(key, 1, name, 6), ERROR_MORE_DATA);
  // "ALPHA2" has six letters and needs seven bytes with its zero, so the buffer of 6 above is one
  // short.
  EXPECT_EQ(RegEnumKeyA(key, 1, name, 7), ERROR_SUCCESS);
  DWORD size = 1, type = 0;
  // Even the one-letter name "z" needs two bytes.
  EXPECT_EQ(RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  BYTE data[4];
  DWORD dataSize = 0;
  size = sizeof name;
  // The data buffer is large enough, but the size says 0, and the size is what counts. The call
  // fails and reports the 1 byte it needs.
  EXPECT_EQ(RegEnumValueA(key, 1, name, &size, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
  EXPECT_EQ(dataSize, 1u);
  size = sizeof name;
  // dataSize still holds the 1 reported by the refused call and now serves as the buffer size.
  ASSERT_EQ(RegEnumValueA(key, 1, name, &size, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(data[0], 'A');

  size = sizeof name;
  char clsOut[16];
  DWORD clsSize = sizeof clsOut;
  FILETIME written{};
  ASSERT_EQ(RegEnumKeyExA(key, 3, name, &size, nullptr, clsOut, &clsSize, &written), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Delta");
  // On success the lengths of name and class leave out the zero: 5 for "Delta" and 6 for "REG_SZ".
  EXPECT_EQ(size, 5u);
  EXPECT_STREQ(clsOut, "REG_SZ");
  EXPECT_EQ(clsSize, 6u);
  // The low half of a FILETIME runs over after about 430 seconds, so any present-day time since
  // 1601 has a high half that is not zero.
  EXPECT_NE(written.dwHighDateTime, 0u);

  DWORD subKeys = 0, maxSub = 0, maxClass = 0, valueCount = 0, maxValueName = 0, maxValue = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSub, &maxClass, &valueCount, &maxValueName,
                             &maxValue, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 5u);
  // The longest subkey name is "ALPHA2" with 6 letters, counted without its zero. The longest
  // class, 6, is that of Delta.
  EXPECT_EQ(maxSub, 6u);
  EXPECT_EQ(maxClass, 6u);
  EXPECT_EQ(valueCount, 3u);
  EXPECT_EQ(maxValueName, 1u);
  EXPECT_EQ(maxValue, 1u);
  // Beats both maxima at once: the name has 13 characters and the data 300 bytes. The figures must
  // follow the change at once on the same handle.
  ASSERT_EQ(SetValue(key, "a longer name", REG_SZ, std::string(300, 'q')), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount, &maxValueName,
                             &maxValue, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(valueCount, 4u);
  EXPECT_EQ(maxValueName, 13u);
  EXPECT_EQ(maxValue, 300u);
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Enum\\Delta", 0, KEY_READ, &classed), ERROR_SUCCESS);
  char small[4];
  DWORD smallSize = sizeof small;
  EXPECT_EQ(RegQueryInfoKeyA(classed, small, &smallSize, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_MORE_DATA);
  // The buffer of 4 is too small, and the size reported is the class length without its zero. A
  // caller needs one byte more than this number.
  EXPECT_EQ(smallSize, 6u);
  RegCloseKey(classed);
}

TEST_F(KeysTest, DeleteKeysAndValues) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Del\\Child");
  RegCloseKey(key);
  // A key with subkeys stays, as on Windows NT; the hives cannot be deleted.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Del"), ERROR_ACCESS_DENIED);
  // The refused delete must not have removed the child on the way.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Del\\Child", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // An empty name means the key of the handle, here the hive itself, so access is denied. Null is
  // treated as a bad argument instead.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Del\\Missing"), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\del\\CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Del\\Child", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // An empty subkey deletes the key of the handle itself.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Del", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // Works only now that Child is gone; with a subkey left, the delete would be refused as above.
  EXPECT_EQ(RegDeleteKeyA(key, ""), ERROR_SUCCESS);
  // The handle outlives its key and still has to be closed.
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Del", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

  key = CreateKey(HKEY_CURRENT_USER, "Software\\Values");
  ASSERT_EQ(SetValue(key, "", REG_SZ, std::string("d\0", 2)), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key, "Named", REG_SZ, std::string("n\0", 2)), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "NAMED"), ERROR_SUCCESS);
  // The delete above matched without case and removed the value, so its original spelling finds
  // nothing either.
  EXPECT_EQ(RegDeleteValueA(key, "Named"), ERROR_FILE_NOT_FOUND);
  // Null stands for the unnamed value, as the empty name does in the query that follows.
  EXPECT_EQ(RegDeleteValueA(key, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(QueryValue(key, "").status, ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  // The deletions are in the file.
  vrplat::RegistryReload();
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Del", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Values", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD values = 9;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Both values are gone while their key stays: deleting the last value does not remove the key.
  EXPECT_EQ(values, 0u);
  RegCloseKey(key);
}

TEST_F(KeysTest, KeyDeletedWhileOpen) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Doomed");
  HKEY second = nullptr;
  // A second handle on the same key, opened through a separate call, so that the deletion has to
  // reach handles other than the one in use.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Doomed", 0, KEY_READ, &second), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(key, "v", REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
  // Open handles do not prevent the deletion; they only learn of it at their next use.
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Doomed"), ERROR_SUCCESS);

  for (HKEY h : {key, second}) {
    HKEY sub = nullptr;
    char name[8];
    EXPECT_EQ(QueryValue(h, "v").status, ERROR_KEY_DELETED);
    EXPECT_EQ(SetValue(h, "v", REG_DWORD, std::string(4, '\0')), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyA(h, 0, name, sizeof name), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyA(h, "Sub", &sub), ERROR_KEY_DELETED);
    // Deleting through a handle whose key is already gone reports the deletion and does not count
    // as success.
    EXPECT_EQ(RegDeleteKeyA(h, ""), ERROR_KEY_DELETED);
  }
  // A new key of the same name is another key: the old handles stay on the deleted one.
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Doomed"));
  // The new key has the same path, yet the old handle must not move over to it. Code that looked
  // the path up again would fail here.
  EXPECT_EQ(QueryValue(key, "v").status, ERROR_KEY_DELETED);
  // A deleted key's handle stays valid for closing, and each of the two has to be closed on its
  // own.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(second), ERROR_SUCCESS);
}

TEST_F(KeysTest, ThreadsShareTheRegistry) {
  const int threads = 4, perThread = 20;
  std::vector<std::thread> workers;
  // One counter for each thread, so no two threads write the same element and no lock is needed.
  // The vector must not be resized while they run.
  std::vector<int> failures(threads, 0);
  for (int t = 0; t < threads; ++t) {
    // t is copied because the loop changes it while the threads run. perThread needs no capture,
    // being a constant known at compile time.
    workers.emplace_back([t, &failures] {
      for (int i = 0; i < perThread; ++i) {
        // Thread and round form a name that no other round uses, such as "T2_7". All keys share
        // the parent "Threads", which the threads may try to create at the same moment.
        std::string path = "Software\\Threads\\T" + std::to_string(t) + "_" + std::to_string(i);
        HKEY key = nullptr;
        // The number is unique too: thread 3 in round 7 stores 3007, so data that landed in
        // another thread's key would be noticed.
        DWORD n = (DWORD)(t * 1000 + i);
        // The calls run from left to right and stop at the first that fails, so a round adds at
        // most one failure and does not use a key that was not opened.
        if (RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key) != ERROR_SUCCESS ||
            RegSetValueExA(key, "n", 0, REG_DWORD, (const BYTE*)&n, 4) != ERROR_SUCCESS ||
            QueryValue(key, "n").data != std::string((const char*)&n, 4) || RegCloseKey(key) != ERROR_SUCCESS)
          ++failures[t];
      }
    });
  }
  // The counters may be read only after all threads have ended, and a std::thread must be joined
  // before it is destroyed.
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(failures, std::vector<int>(threads, 0));
  // From here on the count comes from the file, so a change that one thread's write lost from it
  // would show.
  vrplat::RegistryReload();
  HKEY key = nullptr;
  DWORD subKeys = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Threads", 0, KEY_READ, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Four threads with 20 keys each make 80 subkeys.
  EXPECT_EQ(subKeys, (DWORD)(threads * perThread));
  RegCloseKey(key);
}

}  // namespace registry_keys_test
