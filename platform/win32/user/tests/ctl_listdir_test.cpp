// LB_DIR and CB_DIR: which files, folders and drives each DDL_* choice lists, and how.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

namespace ctl_listdir_test {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
// The sub and ro.txt calls and the patterns in the tests spell this path out again, so a change
// here has to be made there too.
const char* const kFolder = "C:\\lbdirtest";

// The folder is made once for the suite and the tests only read it, so they can run in any order;
// the parent window is new for each test.
class ListDir : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CreateDirectoryA(kFolder, nullptr);
    CreateDirectoryA("C:\\lbdirtest\\sub", nullptr);
    // No hidden attribute is set on .hidden: the cases expect its leading dot alone to keep it out
    // of a list unless DDL_HIDDEN is given.
    for (const char* name : {"a.txt", "b.dat", "ro.txt", ".hidden"}) {
      std::string path = std::string(kFolder) + "\\" + name;
      HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    SetFileAttributesA("C:\\lbdirtest\\ro.txt", FILE_ATTRIBUTE_READONLY);
  }
  static void TearDownTestSuite() {
    // DeleteFileA refuses a read-only file, so the attribute is cleared first; a file left behind
    // would also make RemoveDirectoryA fail on the folder, which has to be empty.
    SetFileAttributesA("C:\\lbdirtest\\ro.txt", FILE_ATTRIBUTE_NORMAL);
    for (const char* name : {"a.txt", "b.dat", "ro.txt", ".hidden"})
      DeleteFileA((std::string(kFolder) + "\\" + name).c_str());
    RemoveDirectoryA("C:\\lbdirtest\\sub");
    RemoveDirectoryA(kFolder);
  }
  void SetUp() override {
    parent_ = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, kInstance, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  // Destroying the parent destroys its child windows too, so a test may leave its lists and combo
  // box open.
  void TearDown() override { DestroyWindow(parent_); }
  // Without LBS_SORT in the style the list keeps the order of insertion, which is what lets the
  // tests check the order LB_DIR adds in.
  HWND List(DWORD style = 0) {
    return CreateWindowExA(0, "ListBox", "", WS_CHILD | style, 0, 0, 100, 200, parent_, reinterpret_cast<HMENU>(5),
                           kInstance, nullptr);
  }
  // The message parameters let the same loop read a combo box. An error count of -1 gives an empty
  // vector, because the loop never starts.
  static std::vector<std::string> Items(HWND list, UINT countMessage = LB_GETCOUNT, UINT textMessage = LB_GETTEXT) {
    std::vector<std::string> out;
    LRESULT count = SendMessageA(list, countMessage, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // LB_GETTEXT is told no buffer size, so the buffer must hold the longest entry and its
      // terminating null.
      char buffer[300] = {};
      SendMessageA(list, textMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
      out.push_back(buffer);
    }
    return out;
  }
  // Builds the expected drive entries in letter order from the bit mask, where bit 0 is drive A: a
  // mask of 0x0C gives "[-c-]" and "[-d-]".
  static std::vector<std::string> Drives() {
    std::vector<std::string> out;
    DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
      if (drives & (1u << i)) out.push_back(std::string("[-") + static_cast<char>('a' + i) + "-]");
    }
    return out;
  }
  HWND parent_ = nullptr;
};

using Names = std::vector<std::string>;

// Without DDL_EXCLUSIVE the chosen kind is added to the ordinary files; with it, only the chosen
// kind is listed. Folders must match the pattern as well, so "*.txt" drops "[..]" and "[sub]"
// despite DDL_DIRECTORY.
TEST_F(ListDir, AttributesChooseTheEntries) {
  struct Case {
    UINT attributes;
    const char* pattern;
    Names expected;
  };
  // The entries come in the folder's order (by upper-case name, ".." first).
  const Case cases[] = {
      {DDL_READWRITE, "C:\\lbdirtest\\*.*", {"a.txt", "b.dat", "ro.txt"}},
      {DDL_HIDDEN, "C:\\lbdirtest\\*.*", {".hidden", "a.txt", "b.dat", "ro.txt"}},
      {DDL_DIRECTORY, "C:\\lbdirtest\\*.*", {"[..]", "a.txt", "b.dat", "ro.txt", "[sub]"}},
      {DDL_EXCLUSIVE | DDL_READONLY, "C:\\lbdirtest\\*.*", {"ro.txt"}},
      {DDL_EXCLUSIVE | DDL_DIRECTORY, "C:\\lbdirtest\\*.*", {"[..]", "[sub]"}},
      {DDL_EXCLUSIVE | DDL_ARCHIVE, "C:\\lbdirtest\\*.*", {"a.txt", "b.dat", "ro.txt"}},
      {DDL_EXCLUSIVE, "C:\\lbdirtest\\*.*", {}},
      {DDL_DIRECTORY, "C:\\lbdirtest\\*.txt", {"a.txt", "ro.txt"}},
      {DDL_READWRITE, "c:\\LBDIRTEST\\B.*", {"b.dat"}},
  };
  for (const Case& c : cases) {
    // LB_DIR appends, so each case needs a list of its own.
    HWND list = List();
    LRESULT last = SendMessageA(list, LB_DIR, c.attributes, reinterpret_cast<LPARAM>(c.pattern));
    EXPECT_EQ(Items(list), c.expected) << std::hex << c.attributes << " " << c.pattern;
    // The index of the last name added.
    EXPECT_EQ(last, c.expected.empty() ? LB_ERR : static_cast<LRESULT>(c.expected.size()) - 1) << c.attributes;
    DestroyWindow(list);
  }
}

TEST_F(ListDir, DrivesAndErrors) {
  HWND list = List();
  Names drives = Drives();
  // With no drives, size() - 1 would be -1, the value of LB_ERR, and the index check below would
  // accept a failure.
  ASSERT_FALSE(drives.empty());
  LRESULT last = SendMessageA(list, LB_DIR, DDL_EXCLUSIVE | DDL_DRIVES, reinterpret_cast<LPARAM>("C:\\lbdirtest\\*.*"));
  EXPECT_EQ(Items(list), drives);
  EXPECT_EQ(last, static_cast<LRESULT>(drives.size()) - 1);
  // Files first, then the drives; the list is added to, not emptied.
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("kept"));
  SendMessageA(list, LB_DIR, DDL_DRIVES, reinterpret_cast<LPARAM>("C:\\lbdirtest\\*.dat"));
  Names expected{"kept", "b.dat"};
  expected.insert(expected.end(), drives.begin(), drives.end());
  EXPECT_EQ(Items(list), expected);
  // A folder that does not exist, or no pattern: LB_ERR and nothing added.
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(list, LB_DIR, DDL_DIRECTORY, reinterpret_cast<LPARAM>("C:\\no such folder\\*.*")), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_DIR, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
  // A sorted list sorts what it is given.
  HWND sorted = List(LBS_SORT);
  SendMessageA(sorted, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>("C:\\lbdirtest\\*.*"));
  EXPECT_EQ(Items(sorted), (Names{"a.txt", "b.dat", "ro.txt"}));
}

TEST_F(ListDir, ComboBoxListsThroughItsList) {
  HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 200, parent_,
                               reinterpret_cast<HMENU>(6), kInstance, nullptr);
  ASSERT_NE(combo, nullptr);
  LRESULT last = SendMessageA(combo, CB_DIR, DDL_DIRECTORY, reinterpret_cast<LPARAM>("C:\\lbdirtest\\*.txt"));
  EXPECT_EQ(last, 1);
  // CB_DIR was given DDL_DIRECTORY, but no folder matches "*.txt", so two files remain and the
  // last index is 1.
  EXPECT_EQ(Items(combo, CB_GETCOUNT, CB_GETLBTEXT), (Names{"a.txt", "ro.txt"}));
  EXPECT_EQ(SendMessageA(combo, CB_DIR, 0, reinterpret_cast<LPARAM>("Q:\\nowhere\\*.*")), CB_ERR);
}

}  // namespace ctl_listdir_test
