// The drive tree control: folders in byte order, paths shown and selected, keys and
// paging, and the notifications its parent hears.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/drvtree.h"
#include "deskfixture.h"
#include "testsupport/hostfiles.h"
#include "vrplat/hostpath.h"

namespace drvtree_test {

std::vector<std::pair<UINT, std::string>> g_heard;

LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == DTN_SELCHANGED || m == DTN_OPENED) g_heard.push_back({m, reinterpret_cast<const char*>(lp)});
  return DefWindowProcA(w, m, wp, lp);
}

class DriveTree : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    host = vrtest::MakeScratchFolder("vrtree");
    ASSERT_FALSE(host.empty());
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "DriveTreeTestParent";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "DriveTreeTestParent", "", WS_OVERLAPPED, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                             nullptr);
    // 0x100 keeps the size: a client area of exactly 100 pixels.
    tree = CreateWindowExA(0, "CORESVCDrvTreeClass32", "", WS_CHILD | WS_VISIBLE | 0x100, 0, 0, 200, 100, parent,
                           reinterpret_cast<HMENU>(4013), nullptr, nullptr);
    ASSERT_NE(nullptr, tree);
    font = CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    SendMessageA(tree, WM_SETFONT, (WPARAM)font, 0);
    g_heard.clear();
  }
  void TearDown() override {
    DestroyWindow(parent);
    DeleteObject(font);
    vrtest::RemoveScratchFolder(host);
    DeskTest::TearDown();
  }
  void Folders(std::initializer_list<const char*> names) {
    for (const char* n : names) ASSERT_EQ(0, system(("mkdir -p '" + host + "/" + n + "'").c_str()));
  }
  std::string Selected() {
    char text[260] = {};
    SendMessageA(tree, DTM_GETSELECTED, 0, (LPARAM)text);
    return text;
  }
  void Keys(WPARAM key) { SendMessageA(tree, WM_KEYDOWN, key, 0); }

  std::string host;
  HWND parent = nullptr, tree = nullptr;
  HFONT font = nullptr;
};

TEST_F(DriveTree, FoldersListInByteOrderAndKeysWalkThem) {
  Folders({"b", "A", "b/inner"});
  std::string root = vrplat::DosPathOf(host);
  SendMessageA(tree, DTM_SETROOT, 0, (LPARAM)root.c_str());
  EXPECT_EQ("", Selected());  // the root, selected without a notification
  EXPECT_TRUE(g_heard.empty());
  Keys(VK_DOWN);
  EXPECT_EQ("A\\", Selected());
  Keys(VK_DOWN);
  EXPECT_EQ("b\\", Selected());
  ASSERT_EQ(2u, g_heard.size());
  EXPECT_EQ(UINT(DTN_SELCHANGED), g_heard[1].first);
  EXPECT_EQ("b\\", g_heard[1].second);
  // Right opens b and goes to its first folder; Left goes back; Home to the root.
  Keys(VK_RIGHT);
  EXPECT_EQ("b\\inner\\", Selected());
  Keys(VK_LEFT);
  EXPECT_EQ("b\\", Selected());
  Keys(VK_HOME);
  EXPECT_EQ("", Selected());
  // A character selects the next folder beginning with it, letters without case.
  SendMessageA(tree, WM_CHAR, 'B', 0);
  EXPECT_EQ("b\\", Selected());

  // A path below the root keeps the tree and selects the folder; another root rebuilds it.
  g_heard.clear();
  std::string inner = root + "\\b\\inner";
  SendMessageA(tree, DTM_SETPATH, 0, (LPARAM)inner.c_str());
  std::string selected = Selected();
  ASSERT_GE(selected.size(), 8u);
  EXPECT_EQ("b\\inner\\", selected.substr(selected.size() - 8)) << selected;
  EXPECT_TRUE(g_heard.empty()) << "a path set by the host is no choice of the user";
}

TEST_F(DriveTree, PageDownMovesAPageLessOneRow) {
  for (int i = 0; i < 12; i++) Folders({("d" + std::string(i < 10 ? "0" : "") + std::to_string(i)).c_str()});
  std::string root = vrplat::DosPathOf(host);
  SendMessageA(tree, DTM_SETROOT, 0, (LPARAM)root.c_str());
  // 100 pixels of 13-pixel rows: 7 rows a page, so 6 rows on.
  Keys(VK_NEXT);
  EXPECT_EQ("d05\\", Selected());
  Keys(VK_NEXT);
  EXPECT_EQ("d11\\", Selected());
  Keys(VK_NEXT);
  EXPECT_EQ("d11\\", Selected());  // the last folder
  Keys(VK_PRIOR);
  EXPECT_EQ("d05\\", Selected());
  Keys(VK_END);
  EXPECT_EQ("d11\\", Selected());
}

TEST_F(DriveTree, WithoutARootTheTreeSaysWhyAndClicksDoNothing) {
  SendMessageA(tree, DTM_SETROOT, 0, 1);
  EXPECT_EQ(0, SendMessageA(tree, DTM_GETSELECTED, 0, 0));
  SendMessageA(tree, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  Keys(VK_DOWN);
  EXPECT_TRUE(g_heard.empty());
  // An empty directory and one that cannot be read are both a root without folders.
  std::string missing = vrplat::DosPathOf(host) + "\\missing";
  SendMessageA(tree, DTM_SETROOT, 0, (LPARAM)missing.c_str());
  EXPECT_EQ(1, SendMessageA(tree, DTM_GETSELECTED, 0, 0));
  Keys(VK_DOWN);
  EXPECT_EQ("", Selected());
}

}  // namespace drvtree_test
