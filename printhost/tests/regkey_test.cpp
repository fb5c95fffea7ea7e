// Registry keys by full path, value helpers, recursive deletion and logical values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "printhost/regkey.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace regkey_test {

using namespace printhost;

// Each test starts from an empty registry. The backing file goes first, so that the reload finds
// nothing left of an earlier test.
class RegKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    unlink(vrplat::RegistryFilePath().c_str());
    vrplat::RegistryReload();
  }
  // Writes a logical value (two-byte text) under HKEY_CURRENT_USER\Software\PhLogic.
  void Logical(const char* name, const std::u16string& text) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\PhLogic", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Low byte first, then a two-byte zero as terminator: "a|b" is stored as eight bytes, 61 00 7C
    // 00 62 00 00 00.
    std::vector<uint8_t> bytes;
    for (char16_t c : text) bytes.push_back(uint8_t(c)), bytes.push_back(uint8_t(c >> 8));
    bytes.push_back(0), bytes.push_back(0);
    RegSetValueExA(key, name, 0, kLogicalType, bytes.data(), DWORD(bytes.size()));
    RegCloseKey(key);
  }
  // Reads with the last argument true, which asks for the expansion; false would hand back the
  // stored text. The result is taken as two bytes per character and only the low bytes are kept,
  // which is enough for the plain letters used here.
  LONG Expand(const char* name, std::string* out, DWORD* type) {
    CPrintRegKey key;
    key.OpenPath("HKEY_CURRENT_USER\\Software\\PhLogic", KEY_READ | KEY_WRITE);
    std::vector<uint8_t> data;
    LONG error = key.ReadValue(name, &data, type, nullptr, true);
    out->clear();
    for (size_t i = 0; i + 1 < data.size() && data[i]; i += 2) *out += char(data[i]);
    return error;
  }
};

TEST_F(RegKeys, RootNamesInAnyCaseAndUnknownRoots) {
  CPrintRegKey key;
  EXPECT_EQ(key.OpenPath("hkey_current_user\\Software\\PhTest", KEY_READ | KEY_WRITE), ERROR_SUCCESS);
  // SetUp has emptied the registry, so this open has to create the key. The direct call further
  // down finds it without the class, which shows that the lower-case root led to the real one.
  EXPECT_TRUE(key.Created());
  EXPECT_TRUE(key.WriteDword("Count", 7));
  HKEY direct;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\PhTest", 0, KEY_READ, &direct), ERROR_SUCCESS);
  RegCloseKey(direct);

  CPrintRegKey bad;
  EXPECT_EQ(bad.OpenPath("HKEY_NOWHERE\\Software", KEY_READ), ERROR_BADKEY);
  EXPECT_EQ(bad.Handle(), nullptr);
  EXPECT_EQ(bad.LastError(), ERROR_BADKEY);
}

TEST_F(RegKeys, TypedValuesAreCheckedOnRead) {
  CPrintRegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\PhTest"), ERROR_SUCCESS);
  uint8_t date[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(key.WriteString("Name", "Letter"));
  EXPECT_TRUE(key.WriteBinary("Date", date, 8));
  EXPECT_TRUE(key.WriteBinary("Short", date, 4));
  DWORD value = 0;
  EXPECT_FALSE(key.ReadDword("Name", &value)) << "a text is no DWORD";
  uint8_t back[8] = {};
  EXPECT_TRUE(key.ReadBinary8("Date", back));
  EXPECT_EQ(back[7], 8);
  // ReadBinary8 wants exactly eight bytes; the four of "Short" are refused, not padded.
  EXPECT_FALSE(key.ReadBinary8("Short", back));
  std::string text;
  EXPECT_TRUE(key.ReadString("Name", &text));
  EXPECT_EQ(text, "Letter");
  // a locked value is never overwritten
  DWORD one = 1;
  // The lock is a bit in the value's type, so it is set here through the API itself. WriteValue
  // must look at the stored type before it writes.
  RegSetValueExA(key.Handle(), "Locked", 0, REG_DWORD | kLockedBit, reinterpret_cast<BYTE*>(&one), 4);
  EXPECT_EQ(key.WriteValue("Locked", REG_DWORD, &one, 4, false), ERROR_ACCESS_DENIED);
}

TEST_F(RegKeys, SubtreesAreDeletedDepthFirst) {
  CPrintRegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\PhTree"), ERROR_SUCCESS);
  LONG error;
  auto child = key.OpenChild("A\\B\\C", &error);
  ASSERT_TRUE(child);
  child->WriteDword("x", 1);
  auto sibling = key.OpenChild("A\\D", &error);
  ASSERT_TRUE(sibling);
  // The two child keys are closed first, so that the deletion meets no handle of this test below
  // "A".
  child.reset();
  sibling.reset();
  EXPECT_EQ(key.DeleteSubtree("A"), ERROR_SUCCESS);
  EXPECT_FALSE(key.OpenExistingChild("A", &error));
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegKeys, LogicalValuesExpandReferencesAndJoins) {
  HKEY key;
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\PhLogic", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  RegSetValueExA(key, "Plain", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\Data"), 8);
  RegCloseKey(key);
  Logical("Two", u"a|b");
  Logical("Pair", u"x|y");
  // The outer quotes stay in the result and each doubled quote inside becomes a single one.
  Logical("Quoted", u"\"say \"\"hi\"\"\"");
  Logical("Path", u"<Software\\PhLogic\\Plain>\\ignored");
  // A star joins every part on its left with every part on its right, the left one changing
  // slowest: a with x and y, then b with x and y.
  Logical("Join", u"<Software\\PhLogic\\Two>*<Software\\PhLogic\\Pair>");
  Logical("Self", u"<Software\\PhLogic\\Self>");
  // A leading backslash lets the reference begin with a root name; without it the path is looked
  // up under HKEY_CURRENT_USER. Loop1 and Loop2 name each other, so the expansion has to notice
  // the circle and end with an error.
  Logical("Loop1", u"<\\HKEY_CURRENT_USER\\Software\\PhLogic\\Loop2>");
  Logical("Loop2", u"<Software\\PhLogic\\Loop1>");
  Logical("OpenQuote", u"\"never closed");
  Logical("OpenRef", u"<Software\\PhLogic\\Plain");
  Logical("Stray", u"a>b");

  struct Case {
    const char* name;
    LONG error;
    const char* text;
    DWORD type;
  } cases[] = {
      {"Two", 0, "a|b", kLogicalType},           {"Quoted", 0, "\"say \"hi\"\"", kLogicalType},
      {"Path", 0, "C:\\Data", REG_SZ},  // a plain value ends the expansion with its type
      {"Join", 0, "ax|ay|bx|by", kLogicalType},  {"Self", kLogicalBadText, "", 0},
      {"Loop1", kLogicalBadText, "", 0},         {"OpenQuote", kLogicalOpenQuote, "", 0},
      {"OpenRef", kLogicalOpenReference, "", 0}, {"Stray", kLogicalBadText, "", 0},
  };
  for (const Case& c : cases) {
    std::string text;
    DWORD type = 0;
    EXPECT_EQ(Expand(c.name, &text, &type), c.error) << c.name;
    // Text and type are compared only after a success; a failed case is judged by its error code
    // alone.
    if (c.error == 0) {
      EXPECT_EQ(text, c.text) << c.name;
      EXPECT_EQ(type, c.type) << c.name;
    }
  }
}

TEST_F(RegKeys, WritesThroughALogicalValueLandWhereItPoints) {
  // The logical text is itself a path, key and value name together. Nothing has created PhElse
  // yet, so the write must also make the key.
  Logical("Target", u"Software\\PhElse\\Value");
  CPrintRegKey key;
  key.OpenPath("HKEY_CURRENT_USER\\Software\\PhLogic", KEY_READ | KEY_WRITE);
  DWORD five = 5;
  ASSERT_EQ(key.WriteValue("Target", REG_DWORD, &five, 4, true), ERROR_SUCCESS);
  CPrintRegKey other;
  other.Open(HKEY_CURRENT_USER, "Software\\PhElse");
  DWORD back = 0;
  EXPECT_TRUE(other.ReadDword("Value", &back));
  EXPECT_EQ(back, 5u);
}

}  // namespace regkey_test
