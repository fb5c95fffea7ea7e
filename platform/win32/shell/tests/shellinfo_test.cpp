// The desktop folder's references, the system image lists of both sizes, and icons taken from
// a library's icon resources.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/commctrl.h"
#include "win32/shellapi.h"

namespace shellinfo_test {

TEST(DesktopFolder, EachRequestGivesOneReferenceOnTheSameFolder) {
  IShellFolder* a = nullptr;
  IShellFolder* b = nullptr;
  ASSERT_EQ(S_OK, SHGetDesktopFolder(&a));
  ASSERT_EQ(S_OK, SHGetDesktopFolder(&b));
  EXPECT_EQ(a, b);
  ULONG held = a->AddRef();
  EXPECT_EQ(held - 1, a->Release());
  a->Release();
  b->Release();
  EXPECT_EQ(E_INVALIDARG, SHGetDesktopFolder(nullptr));
}

TEST(SystemImageLists, SmallAndLargeListsWithTheirFirstImage) {
  SHFILEINFOA info{};
  auto small = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  auto large = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX));
  ASSERT_NE(nullptr, small);
  ASSERT_NE(nullptr, large);
  EXPECT_NE(small, large);
  EXPECT_EQ(0, info.iIcon);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(small, &cx, &cy));
  EXPECT_EQ(16, cx);
  ASSERT_TRUE(ImageList_GetIconSize(large, &cx, &cy));
  EXPECT_EQ(32, cx);
  EXPECT_GE(ImageList_GetImageCount(small), 1);
  // The same lists for the process; a short record or another request gives nothing.
  EXPECT_EQ(reinterpret_cast<DWORD_PTR>(small),
            SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  EXPECT_EQ(0u, SHGetFileInfoA("C:\\", 0, &info, sizeof info - 1, SHGFI_SYSICONINDEX));
  EXPECT_EQ(0u, SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_ICON));
}

TEST(ExtractIcons, ALibrarysIconsInBothSizesAndNoneFromAMissingFile) {
  UINT count = ExtractIconExA("VRRES09.DLL", -1, nullptr, nullptr, 0);
  ASSERT_GE(count, 1u);
  HICON large = nullptr, small = nullptr;
  ASSERT_EQ(1u, ExtractIconExA("VRRES09.DLL", 0, &large, &small, 1));
  ICONINFO info{};
  ASSERT_NE(nullptr, large);
  ASSERT_NE(nullptr, small);
  EXPECT_TRUE(GetIconInfo(large, &info));
  BITMAP bm{};
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  EXPECT_EQ(32, bm.bmWidth);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  DestroyIcon(large);
  DestroyIcon(small);
  // Past the last icon nothing is extracted.
  large = nullptr;
  EXPECT_EQ(0u, ExtractIconExA("VRRES09.DLL", int(count), &large, nullptr, 1));
  EXPECT_EQ(nullptr, large);
  EXPECT_EQ(0u, ExtractIconExA("NOSUCHLIB.DLL", 0, &large, nullptr, 1));
  EXPECT_EQ(0u, ExtractIconExA(nullptr, 0, &large, nullptr, 1));
}

}  // namespace shellinfo_test
