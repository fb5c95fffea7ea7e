// Registry and path services: root names, the tree copy with its folder tokens, and the text
// and path operations the copy and the folder resolver stand on.
#include "regpath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32/errors.h"
#include "win32/file.h"
#include "win32/registry.h"

namespace regpath_test {

// Stores exactly the bytes of data and adds no terminating zero. That lets the tests write a text
// without its end, or a lone zero byte, which a plain C string could not express.
void setValue(HKEY root, const std::string& subKey, const char* name, DWORD type, const std::string& data) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}
std::string text(const char* t) { return std::string(t, std::strlen(t) + 1); }  // with its zero
// Answers every byte of the value, the terminating zero included, so a copy that lost or doubled
// the zero would not compare equal. Expected texts therefore go through text(). A value of more
// than 299 bytes fails the query and reads as "(none)".
std::string valueOf(HKEY root, const std::string& subKey, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "(no key)";
  char buffer[300] = {};
  DWORD size = sizeof buffer - 1, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buffer, size) : "(none)";
}

TEST(RegistryPaths, RootNamesAreExactAfterTrimming) {
  // Starts from a root that no case expects, so an untouched variable cannot pass for a parsed
  // one.
  HKEY root = HKEY_CLASSES_ROOT;
  EXPECT_TRUE(deskrun::ParseRootKey("  HKEY_USERS ", &root));
  EXPECT_EQ(HKEY_USERS, root);
  EXPECT_TRUE(deskrun::ParseRootKey("HKEY_DYN_DATA", &root));
  EXPECT_EQ(HKEY_DYN_DATA, root);
  EXPECT_FALSE(deskrun::ParseRootKey("hkey_users", &root));
  // A failed parse sets the result to null; it does not leave the root found by the call before.
  EXPECT_EQ(nullptr, root);
  EXPECT_FALSE(deskrun::ParseRootKey("", &root));
}

// The copy: a value that holds one zero byte is taken as missing; texts of six bytes or more have
// their tokens replaced, the maker's token list first; a token no folder answers stays; a short
// value is copied as it is.
TEST(RegistryPaths, TheTreeCopyExpandsTokensOfLongEnoughTexts) {
  const std::string source = "Software\\RegPathTest\\Machine", target = "Software\\RegPathTest\\User";
  // In this list the value's name is the token and its data is the folder. The blanks around the
  // folder are trimmed, so "$PERSONAL$\Data" becomes "C:\Listed\Data". The key is shared by the
  // whole machine and is deleted at the end, or later copies would use this folder as well.
  setValue(HKEY_LOCAL_MACHINE, "Software\\Tolvo\\Stowage\\9\\PathTokens", "$PERSONAL$", REG_SZ, text(" C:\\Listed "));
  setValue(HKEY_LOCAL_MACHINE, source, "Data", REG_SZ, text("$PERSONAL$\\Data"));
  setValue(HKEY_LOCAL_MACHINE, source, "Cookies", REG_SZ, text("$COOKIES$\\x"));
  // Five bytes without a terminating zero, one short of the six from which tokens are looked for,
  // so the value must arrive byte for byte.
  setValue(HKEY_LOCAL_MACHINE, source, "Short", REG_BINARY, std::string("$WIN$", 5));
  setValue(HKEY_LOCAL_MACHINE, source, "Zero", REG_SZ, text("machine"));
  setValue(HKEY_LOCAL_MACHINE, source, "Kept", REG_SZ, text("machine"));
  setValue(HKEY_LOCAL_MACHINE, source + "\\Sub", "Windows", REG_SZ, text("$WINDOWS$\\Fonts"));
  // This is what an empty REG_SZ looks like in the registry. The copy fills it with "machine",
  // while Kept, which holds a real text, stays as it is.
  setValue(HKEY_CURRENT_USER, target, "Zero", REG_SZ, std::string(1, '\0'));
  setValue(HKEY_CURRENT_USER, target, "Kept", REG_SZ, text("mine"));

  // The blanks around the target path are deliberate: the copy has to trim them. An answer of 0
  // means that no failure bit is set.
  EXPECT_EQ(0, deskrun::CopyRegistryTree(("HKEY_LOCAL_MACHINE\\" + source).c_str(),
                                         (" HKEY_CURRENT_USER\\" + target + " ").c_str(), 1, 0, false));
  EXPECT_EQ(text("C:\\Listed\\Data"), valueOf(HKEY_CURRENT_USER, target, "Data")) << "the listed folder, not the shell's";
  EXPECT_EQ(text("$COOKIES$\\x"), valueOf(HKEY_CURRENT_USER, target, "Cookies"));
  EXPECT_EQ(std::string("$WIN$", 5), valueOf(HKEY_CURRENT_USER, target, "Short"));
  EXPECT_EQ(text("machine"), valueOf(HKEY_CURRENT_USER, target, "Zero"));
  EXPECT_EQ(text("mine"), valueOf(HKEY_CURRENT_USER, target, "Kept"));
  // The Windows folder differs between machines, so the expected text is built from what the
  // system reports.
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  EXPECT_EQ(text((std::string(windows) + "\\Fonts").c_str()), valueOf(HKEY_CURRENT_USER, target + "\\Sub", "Windows"))
      << "a subkey's token is the special folder's";
  // Overwriting replaces what the user holds.
  EXPECT_EQ(0, deskrun::CopyRegistryTree(("HKEY_LOCAL_MACHINE\\" + source).c_str(),
                                         ("HKEY_CURRENT_USER\\" + target).c_str(), 0, 0, true));
  EXPECT_EQ(text("machine"), valueOf(HKEY_CURRENT_USER, target, "Kept"));
  // A root without a subkey cannot be the source of a copy, which is answered with 4 like a root
  // name that is unknown.
  EXPECT_EQ(4, deskrun::CopyRegistryTree("HKEY_LOCAL_MACHINE", ("HKEY_CURRENT_USER\\" + target).c_str(), 1, 0, false));
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tolvo\\Stowage\\9\\PathTokens");
}

TEST(RegistryPaths, TextAndPathOperations) {
  // The functions run while the table is being filled; the loop below only compares. The path rows
  // show that the double backslash opening a share name survives while doubled ones further on
  // shrink to one, that a bare "C:" gains its backslash, and that a true last argument of
  // NormalisePath also trims the blanks around each component. PathRoot takes a single letter
  // before the colon, so "AB:\x" has no root.
  const struct {
    // Without the separator TextBefore answers the whole text and TextAfter an empty one, so the
    // two do not mirror each other. ReplaceText makes one pass and does not search its own output:
    // in "aaa" the first two letters become "a", the third is left over, and the result is "aa".
    // Searching again would give "a".
    std::string got, want;
  } cases[] = {
      {deskrun::NormalisePath("C:", false), "C:\\"},
      {deskrun::NormalisePath("\\\\srv\\\\share\\\\", false), "\\\\srv\\share"},
      {deskrun::NormalisePath("a\\\\b\\", false), "a\\b"},
      {deskrun::NormalisePath(" a \\ b \\", true), "a\\b"},
      {deskrun::JoinPath(" C:\\x ", " y ", false), "C:\\x\\y"},
      {deskrun::JoinPath("", "y", false), "y"},
      {deskrun::JoinPath("C:\\x\\", "y", true), "C:\\x\\y"},
      {deskrun::ParentPath("C:\\a\\b"), "C:\\a"},
      {deskrun::ParentPath("b"), ""},
      {deskrun::LastComponent("C:\\a\\b"), "b"},
      {deskrun::LastComponent("b"), "b"},
      {deskrun::PathRoot("C:\\a\\b"), "C:"},
      {deskrun::PathRoot("AB:\\x"), ""},
      {deskrun::PathRoot("\\\\srv\\share\\dir\\f"), "\\\\srv\\share"},
      {deskrun::PathRoot("rel\\x"), ""},
      {deskrun::TextBefore("a=b=c", "="), "a"},
      {deskrun::TextBefore("abc", "="), "abc"},
      {deskrun::TextAfter("a=b=c", "="), "b=c"},
      {deskrun::TextAfter("abc", "="), ""},
      {deskrun::TextAfter("xKEYy", "key", false), "y"},
      {deskrun::StripLeading("\\a\\", "\\"), "a\\"},
      {deskrun::StripTrailing("\\a\\", "\\"), "\\a"},
      {deskrun::ReplaceText("aaa", "aa", "a", true), "aa"},
      {deskrun::ReplaceText("%SystemDrive%\\P", "%systemdrive%", "C:", false), "C:\\P"},
      {deskrun::TrimText(" \t x y \r\n"), "x y"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, c.got);
  // The old entry must be gone afterwards, which shows that SplitText clears the list before it
  // fills it.
  std::vector<std::string> parts = {"old"};
  // Three separators make four parts, so the answer is 4. Parts are trimmed, and the empty ones at
  // the end are kept.
  EXPECT_EQ(3, deskrun::SplitText(" a ; b;;", ";", parts) - 1);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "", ""}), parts);
  // An empty text gives no parts at all, not one empty part.
  EXPECT_EQ(0, deskrun::SplitText("", ";", parts));
  EXPECT_TRUE(parts.empty());
  EXPECT_TRUE(deskrun::ContainsText("Software\\A", "software\\a", false));
  EXPECT_FALSE(deskrun::ContainsText("Software\\A", "software\\a", true));
  EXPECT_TRUE(deskrun::EqualsText("abc", "ABC", false));
  EXPECT_FALSE(deskrun::EqualsText("abc", "ABC", true));
}

// A folder that does not exist yet can be made: it is made for the probe and taken back, parents
// included; a folder that exists is probed with a file.
TEST(RegistryPaths, CanCreateInLeavesNoFolderBehind) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string base = deskrun::JoinPath(temp, "regpath_probe", true);
  // Two levels below a base that does not exist, so the probe has to make three folders. Asking
  // for the base afterwards shows that the topmost one was taken back too.
  const std::string deep = deskrun::JoinPath(base, "one\\two", true);
  EXPECT_TRUE(deskrun::CanCreateIn(deep, true));
  EXPECT_FALSE(deskrun::PathIsFolder(base));
  EXPECT_TRUE(deskrun::CanCreateIn(temp, false));
  EXPECT_TRUE(deskrun::CreateDirectoryPath(deep));
  EXPECT_TRUE(deskrun::PathIsFolder(deep));
  EXPECT_FALSE(deskrun::PathHasFile(deep));
  const std::string unique = deskrun::MakeUniqueName(deep);
  EXPECT_EQ(5u, deskrun::LastComponent(unique).size());
  // MakeUniqueName only finds a name; no file of that name is there after the call.
  EXPECT_FALSE(deskrun::PathHasFile(unique));
  // RemoveDirectoryA takes empty folders only, so they go from the innermost outwards.
  RemoveDirectoryA(deep.c_str());
  RemoveDirectoryA(deskrun::ParentPath(deep).c_str());
  RemoveDirectoryA(base.c_str());
  EXPECT_FALSE(deskrun::PathIsFolder(""));
  // A path without a drive or share does not count as a folder.
  EXPECT_FALSE(deskrun::PathIsFolder("no\\root"));
  EXPECT_FALSE(deskrun::PathHasFile(""));
  EXPECT_TRUE(deskrun::DriveExists('c'));
  const std::string free = deskrun::FirstFreeDriveLetter();
  // Must hold before free[0] is read below.
  ASSERT_EQ(1u, free.size());
  EXPECT_FALSE(deskrun::DriveExists(free[0]));
  // Letters before F are not offered, even when one of them is unused.
  EXPECT_GE(free[0], 'F');
}

}  // namespace regpath_test
