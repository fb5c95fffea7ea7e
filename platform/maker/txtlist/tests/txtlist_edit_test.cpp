// Lists that a program edits: ids chosen and given, the walks in id order, and saving to a
// string-list file that reads back equal, without harming the old file when a save fails.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "maker/txtlist.h"

namespace txtlist_edit_test {

std::string textOf(HTXTLIST list, DWORD id) {
  DWORD n = 0;
  if (SLgetStrLen(list, id, &n)) return "<none>";
  std::string out(n + 1, '\0');
  SLgetStr(list, id, out.data(), n + 1);
  out.resize(n);
  return out;
}

std::string formatted(HTXTLIST list) {
  size_t n = 0;
  if (SLformatStrList(list, nullptr, &n)) return "<bad>";
  std::string out(n, '\0');
  SLformatStrList(list, out.data(), &n);
  return out;
}

TEST(StringListEdits, IdsAreTheFirstFreeAndGivenIdsAreKept) {
  HTXTLIST list = 0;
  ASSERT_EQ(SL_OK, SLcreateStrList(&list, 1));
  DWORD a = 0, b = 0, c = 0;
  EXPECT_EQ(SL_OK, SLaddStrByID(list, "three", 3));
  EXPECT_EQ(SL_OK, SLaddStr(list, "a", &a));
  EXPECT_EQ(SL_OK, SLaddStr(list, "b", &b));
  EXPECT_EQ(SL_OK, SLaddStr(list, "c", &c));
  EXPECT_EQ(1u, a);
  EXPECT_EQ(2u, b);
  EXPECT_EQ(4u, c) << "3 is taken";
  EXPECT_EQ(SL_ERR_ID_USED, SLaddStrByID(list, "again", 3));
  EXPECT_EQ("three", textOf(list, 3));
  EXPECT_EQ(SL_OK, SLsetStr(list, 3, "THREE"));
  EXPECT_EQ(SL_ERR_NO_STRING, SLsetStr(list, 9, "nine"));
  EXPECT_EQ(SL_ERR_NO_STRING, SLaddStrByID(list, "zero", 0));
  EXPECT_EQ(SL_ERR_ARGUMENT, SLaddStrByID(list, std::string(65536, 'x').c_str(), 9)) << "a file could not hold it";
  EXPECT_EQ(SL_OK, SLremoveStr(list, 1));
  EXPECT_EQ(SL_ERR_NO_STRING, SLremoveStr(list, 1));
  DWORD count = 0;
  EXPECT_EQ(SL_OK, SLgetStrCount(list, &count));
  EXPECT_EQ(3u, count);
  EXPECT_EQ(SL_OK, SLaddStr(list, "again a", &a));
  EXPECT_EQ(1u, a) << "a freed id is used again";
  char name[8] = "x";
  EXPECT_EQ(SL_OK, SLgetStrName(list, name, sizeof name));
  EXPECT_STREQ("", name) << "a new list has no file";
  EXPECT_EQ(SL_ERR_NAME, SLsaveStrList(list, 1));
  EXPECT_EQ(SL_OK, SLemptyStrList(list));
  EXPECT_EQ(SL_OK, SLgetStrCount(list, &count));
  EXPECT_EQ(0u, count);
  EXPECT_EQ(SL_OK, SLfreeStrList(list));
  EXPECT_EQ(SL_ERR_BAD_LIST, SLaddStr(list, "gone", &a));
}

TEST(StringListEdits, WalksGoInIdOrderAndStayAtTheirEnds) {
  HTXTLIST list = 0;
  ASSERT_EQ(SL_OK, SLcreateStrList(&list, 1));
  DWORD length = 0, id = 0;
  EXPECT_EQ(SL_END, SLgetFirstStrID(list, &length, &id)) << "an empty list";
  EXPECT_EQ(SL_END, SLgetPrevStrID(list, &length, &id));
  for (DWORD i : {30u, 10u, 20u}) SLaddStrByID(list, std::string(i / 10, 'x').c_str(), i);
  std::vector<DWORD> seen;
  for (int rc = SLgetFirstStrID(list, &length, &id); rc == SL_OK; rc = SLgetNextStrID(list, &length, &id)) {
    EXPECT_EQ(id / 10, length);
    seen.push_back(id);
  }
  EXPECT_EQ((std::vector<DWORD>{10, 20, 30}), seen);
  EXPECT_EQ(SL_OK, SLgetPrevStrID(list, &length, &id)) << "the walk stayed on the last";
  EXPECT_EQ(20u, id);
  // Removing the text a walk stands on: the next step goes on from its place.
  EXPECT_EQ(SL_OK, SLremoveStr(list, 20));
  EXPECT_EQ(SL_OK, SLgetNextStrID(list, &length, &id));
  EXPECT_EQ(30u, id);
  SLremoveStr(list, 30);
  EXPECT_EQ(SL_OK, SLgetPrevStrID(list, &length, &id));
  EXPECT_EQ(10u, id);
  EXPECT_EQ(SL_END, SLgetPrevStrID(list, &length, &id));
  SLfreeStrList(list);
}

TEST(StringListEdits, SavedListsReadBackEqual) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "txtlist_saved.vnr";
  const std::string other = std::string(dir) + "txtlist_saved_as.vnr";
  HTXTLIST list = 0;
  ASSERT_EQ(SL_OK, SLcreateStrList(&list, 1));
  const std::string odd = "tab\there\\back\r\nlines =; and 8-bit \xe9";
  SLaddStrByID(list, odd.c_str(), 7);
  SLaddStrByID(list, "", 40000);
  SLaddStrByID(list, "; not a comment", 4294967295u);
  ASSERT_EQ(SL_OK, SLsaveStrListAs(path.c_str(), list, 1));
  char name[MAX_PATH] = "";
  SLgetStrName(list, name, sizeof name);
  EXPECT_EQ(path, name) << "the list takes the file's name";
  HTXTLIST back = 0;
  ASSERT_EQ(SL_OK, SLloadStrList(path.c_str(), &back, 1, 1, 1));
  EXPECT_EQ(formatted(list), formatted(back));
  EXPECT_EQ(odd, textOf(back, 7));
  EXPECT_EQ("", textOf(back, 40000));
  EXPECT_EQ("; not a comment", textOf(back, 4294967295u));
  SLgetStrName(back, name, sizeof name);
  EXPECT_EQ(path, name);

  // A change saved to the loaded list's own file.
  SLsetStr(back, 7, "changed");
  ASSERT_EQ(SL_OK, SLsaveStrList(back, 1));
  HTXTLIST third = 0;
  ASSERT_EQ(SL_OK, SLloadStrList(path.c_str(), &third, 1, 1, 1));
  EXPECT_EQ("changed", textOf(third, 7));

  // A save that cannot be put in place (the name is a folder) leaves the folder and no file beside it.
  ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
  EXPECT_EQ(SL_ERR_SAVE, SLsaveStrListAs(other.c_str(), list, 1));
  EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA(other.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((std::string(dir) + "vnr*.TMP").c_str(), &found);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h) << "the file written for the save was taken away";
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  SLgetStrName(list, name, sizeof name);
  EXPECT_EQ(path, name) << "a failed save keeps the old name";
  RemoveDirectoryA(other.c_str());
  EXPECT_EQ(SL_ERR_NAME, SLsaveStrListAs((std::string(dir)).c_str(), list, 1)) << "a folder's name ends in a separator";

  for (HTXTLIST l : {list, back, third}) SLfreeStrList(l);
  DeleteFileA(path.c_str());
}

}  // namespace txtlist_edit_test
