// File-drop lists: the count and the names of ANSI and UTF-16 lists, short buffers, and a
// block that ends before its list does.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/shellapi.h"

#include <cstring>
#include <string>

namespace dropfiles_test {

HDROP Block(const std::string& names, BOOL wide, size_t cut = 0) {
  std::string list = names;
  if (wide) {
    std::string w;
    for (char c : names) w += std::string{c, '\0'};
    list = w + std::string(2, '\0');
  } else {
    list += '\0';
  }
  size_t size = sizeof(DROPFILES) + list.size() - cut;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size);
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  DROPFILES header = {sizeof(DROPFILES), {3, 4}, FALSE, wide};
  std::memcpy(p, &header, sizeof header);
  std::memcpy(p + sizeof header, list.data(), list.size() - cut);
  GlobalUnlock(h);
  return reinterpret_cast<HDROP>(h);
}

TEST(DropFiles, NamesOfAnsiAndWideLists) {
  for (BOOL wide : {FALSE, TRUE}) {
    HDROP drop = Block(std::string("C:\\A.DB") + '\0' + "B.TXT" + '\0', wide);
    EXPECT_EQ(2u, DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0));
    EXPECT_EQ(7u, DragQueryFileA(drop, 0, nullptr, 0));
    char name[MAX_PATH] = {};
    EXPECT_EQ(5u, DragQueryFileA(drop, 1, name, sizeof name));
    EXPECT_STREQ("B.TXT", name);
    EXPECT_EQ(3u, DragQueryFileA(drop, 0, name, 4)) << "a short buffer takes what fits";
    EXPECT_STREQ("C:\\", name);
    EXPECT_EQ(0u, DragQueryFileA(drop, 2, name, sizeof name));
    POINT pt = {};
    EXPECT_TRUE(DragQueryPoint(drop, &pt));
    EXPECT_EQ(3, pt.x);
    DragFinish(drop);
  }
  // A block cut inside its last name gives the whole names only up to its end.
  HDROP cut = Block(std::string("ONE") + '\0' + "TWO" + '\0', FALSE, 3);
  EXPECT_EQ(2u, DragQueryFileA(cut, 0xFFFFFFFF, nullptr, 0));
  char name[MAX_PATH] = {};
  DragQueryFileA(cut, 1, name, sizeof name);
  EXPECT_STREQ("TW", name);
  DragFinish(cut);
}

}  // namespace dropfiles_test
