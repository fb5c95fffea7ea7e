// String-list files: texts found by id, their escapes, and files refused whole when a line is bad.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "maker/txtlist.h"

namespace txtlist_files_test {

std::string textOf(HTXTLIST list, DWORD id, int* rc = nullptr) {
  DWORD n = 0;
  int r = SLgetStrLen(list, id, &n);
  std::string out(n + 1, '\0');
  if (!r) r = SLgetStr(list, id, out.data(), n + 1);
  if (rc) *rc = r;
  out.resize(r ? 0 : n);
  return out;
}

TEST(StringListFiles, TextsByIdWithTheirEscapes) {
  const char file[] = "VNR1\r\n; titles\r\n7=Orders of \\\"today\\\\\\\"\r\n\r\n12=two\\nlines\\tand a tab\n40000=last";
  HTXTLIST list = 0;
  // A quote is no escape: the line is refused.
  EXPECT_EQ(SL_ERR_FORMAT, SLparseStrList(file, std::strlen(file), &list));
  EXPECT_EQ(0u, list);
  const char good[] = "VNR1\r\n; titles\r\n7=Orders of \\\\today\r\n\r\n12=two\\nlines\\tand a tab\n40000=last";
  ASSERT_EQ(SL_OK, SLparseStrList(good, std::strlen(good), &list));
  EXPECT_EQ("Orders of \\today", textOf(list, 7));
  EXPECT_EQ("two\nlines\tand a tab", textOf(list, 12));
  EXPECT_EQ("last", textOf(list, 40000));
  int rc = 0;
  textOf(list, 8, &rc);
  EXPECT_EQ(SL_ERR_NO_STRING, rc);
  char small[5];
  EXPECT_EQ(SL_OK, SLgetStr(list, 7, small, sizeof small));
  EXPECT_STREQ("Orde", small) << "cut to the buffer";
  EXPECT_EQ(SL_OK, SLfreeStrList(list));
  EXPECT_EQ(SL_ERR_BAD_LIST, SLfreeStrList(list));
  DWORD n = 0;
  EXPECT_EQ(SL_ERR_BAD_LIST, SLgetStrLen(list, 7, &n));
}

TEST(StringListFiles, BadFilesAreRefusedWhole) {
  struct Case {
    const char* what;
    const char* text;
  };
  for (const Case& c : {Case{"no header", "7=a\n"}, Case{"another header", "VNR2\n7=a\n"}, Case{"empty", ""},
                        Case{"id 0", "VNR1\n0=a\n"}, Case{"id too large", "VNR1\n4294967296=a\n"},
                        Case{"no equals", "VNR1\n7 a\n"}, Case{"twice", "VNR1\n7=a\n7=b\n"},
                        Case{"escape at the end", "VNR1\n7=a\\"}, Case{"unknown escape", "VNR1\n7=\\q\n"}}) {
    HTXTLIST list = 99;
    EXPECT_EQ(SL_ERR_FORMAT, SLparseStrList(c.text, std::strlen(c.text), &list)) << c.what;
    EXPECT_EQ(0u, list) << c.what;
  }
  const std::string tooLong = "VNR1\n1=" + std::string(65536, 'x');
  HTXTLIST list = 0;
  EXPECT_EQ(SL_ERR_FORMAT, SLparseStrList(tooLong.data(), tooLong.size(), &list));
  const std::string longest = "VNR1\n1=" + std::string(65535, 'x');
  ASSERT_EQ(SL_OK, SLparseStrList(longest.data(), longest.size(), &list));
  DWORD n = 0;
  EXPECT_EQ(SL_OK, SLgetStrLen(list, 1, &n));
  EXPECT_EQ(65535u, n);
  SLfreeStrList(list);
}

TEST(StringListFiles, LoadedFromAFile) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "txtlist_titles.vnr";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  const char text[] = "VNR1\r\n3=Customers\r\n";
  DWORD written = 0;
  WriteFile(h, text, DWORD(std::strlen(text)), &written, nullptr);
  CloseHandle(h);
  HTXTLIST list = 0;
  ASSERT_EQ(SL_OK, SLloadStrList(path.c_str(), &list, 0, 1, 1));
  EXPECT_EQ("Customers", textOf(list, 3));
  SLfreeStrList(list);
  DeleteFileA(path.c_str());
  EXPECT_EQ(SL_ERR_NO_FILE, SLloadStrList(path.c_str(), &list, 0, 1, 1));
  EXPECT_EQ(0u, list);
}

}  // namespace txtlist_files_test
