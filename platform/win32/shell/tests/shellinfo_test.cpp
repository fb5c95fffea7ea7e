// The desktop folder's references, the system image lists of both sizes, and icons taken from
// a library's icon resources or from an icon file.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/commctrl.h"
#include "win32/shellapi.h"
#include "vrplat/lebytes.h"

#include <string>
#include <vector>

namespace shellinfo_test {

TEST(DesktopFolder, EachRequestGivesOneReferenceOnTheSameFolder) {
  IShellFolder* a = nullptr;
  IShellFolder* b = nullptr;
  ASSERT_EQ(S_OK, SHGetDesktopFolder(&a));
  ASSERT_EQ(S_OK, SHGetDesktopFolder(&b));
  EXPECT_EQ(a, b);
  // The folder is shared by the process, so only the change in the count is checked, not its
  // absolute value. If nothing else holds it, the two requests make 2, AddRef answers 3 and
  // Release answers 2 again.
  ULONG held = a->AddRef();
  EXPECT_EQ(held - 1, a->Release());
  // These two releases give back the references of the two requests; the extra one is already
  // gone.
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
  // One byte less than the record is enough to be refused, before the flags are looked at.
  EXPECT_EQ(0u, SHGetFileInfoA("C:\\", 0, &info, sizeof info - 1, SHGFI_SYSICONINDEX));
  // The record is complete here, but without SHGFI_SYSICONINDEX no list is given.
  EXPECT_EQ(0u, SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_ICON));
}

TEST(ExtractIcons, ALibrarysIconsInBothSizesAndNoneFromAMissingFile) {
  UINT count = ExtractIconExA("VRRES09.DLL", -1, nullptr, nullptr, 0);
  // The exact number depends on the library, so the test needs only one icon and keeps the count
  // for the check past the end.
  ASSERT_GE(count, 1u);
  HICON large = nullptr, small = nullptr;
  ASSERT_EQ(1u, ExtractIconExA("VRRES09.DLL", 0, &large, &small, 1));
  ICONINFO info{};
  ASSERT_NE(nullptr, large);
  ASSERT_NE(nullptr, small);
  EXPECT_TRUE(GetIconInfo(large, &info));
  BITMAP bm{};
  // An icon without a colour bitmap has only its mask; the mask is as wide as the icon, so the
  // width can be read from either.
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  EXPECT_EQ(32, bm.bmWidth);
  // GetIconInfo makes new bitmaps that belong to the caller; destroying the icon does not free
  // them.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  DestroyIcon(large);
  DestroyIcon(small);
  // Past the last icon nothing is extracted.
  large = nullptr;
  // Valid indexes end at count - 1, so the extraction loop stops before its first round and the
  // null handle set above stays untouched.
  EXPECT_EQ(0u, ExtractIconExA("VRRES09.DLL", int(count), &large, nullptr, 1));
  EXPECT_EQ(nullptr, large);
  EXPECT_EQ(0u, ExtractIconExA("NOSUCHLIB.DLL", 0, &large, nullptr, 1));
  EXPECT_EQ(0u, ExtractIconExA(nullptr, 0, &large, nullptr, 1));
}

// An icon file of 16 x 16 images (32 bits a pixel, a mask after the pixels), `count` of them.
std::vector<BYTE> iconFile(int count) {
  // A 40-byte header, 1024 bytes of pixels and 64 of mask make 1128. A mask row needs 2 bytes for
  // 16 bits but is padded to 4.
  constexpr DWORD kImage = 40 + 16 * 16 * 4 + 16 * 4;
  std::vector<BYTE> out(6 + 16 * std::size_t(count) + kImage * std::size_t(count), 0);
  vrplat::le::Put16(&out[2], 1);
  vrplat::le::Put16(&out[4], WORD(count));
  for (int i = 0; i < count; i++) {
    BYTE* entry = &out[6 + 16 * std::size_t(i)];
    entry[0] = entry[1] = 16;
    vrplat::le::Put16(entry + 4, 1);
    vrplat::le::Put16(entry + 6, 32);
    // The images follow the whole directory, one after another: with two images they begin at 38
    // and 1166, and the file is 2294 bytes long.
    const DWORD offset = DWORD(6 + 16 * count) + kImage * DWORD(i);
    vrplat::le::Put32(entry + 8, kImage);
    vrplat::le::Put32(entry + 12, offset);
    BYTE* header = &out[offset];
    vrplat::le::Put32(header, 40);
    vrplat::le::Put32(header + 4, 16);
    vrplat::le::Put32(header + 8, 32);  // the pixels and the mask
    vrplat::le::Put16(header + 12, 1);
    vrplat::le::Put16(header + 14, 32);
    // The fourth byte of each pixel is its alpha; 0xFF makes the otherwise zero pixels opaque
    // black.
    for (int p = 0; p < 16 * 16; p++) out[offset + 40 + 4 * std::size_t(p) + 3] = 0xFF;
  }
  return out;
}
std::string writeFile(const char* name, const std::vector<BYTE>& bytes) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  // The process id keeps runs at the same time from sharing a file. It comes after the extension,
  // so the icon files are recognised by their bytes, not by a name ending in .ico.
  const std::string path = std::string(temp) + name + std::to_string(GetCurrentProcessId());
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  if (h != INVALID_HANDLE_VALUE) {
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
  }
  return path;
}

// An icon file's icons by index (-1 counts them, past the last gives none); a file that is no
// icon file, a missing one and a cut directory answer 1; a library's icons are read as well.
TEST(ExtractIcons, AnIconFilesIconsByIndexAndOneForAFileWithoutIcons) {
  const std::string two = writeFile("vrtwo.ico", iconFile(2));
  std::vector<BYTE> cut = iconFile(1);
  // The directory stays whole but its image no longer fits: of 1150 bytes 1050 remain, 1028 of
  // them after offset 22, while the entry asks for 1128.
  cut.resize(cut.size() - 100);
  const std::string shortened = writeFile("vrcut.ico", cut);
  // Six bytes are just enough for the header to be looked at; the first word is then not zero, so
  // the file is refused as an icon file.
  const std::string text = writeFile("vrtext.txt", std::vector<BYTE>{'h', 'e', 'l', 'l', 'o', '\n'});
  // For index -1 the returned handle is the count itself, not an icon, and must not be destroyed.
  EXPECT_EQ(reinterpret_cast<HICON>(2), ExtractIconA(nullptr, two.c_str(), UINT(-1)));
  HICON icon = ExtractIconA(nullptr, two.c_str(), 1);
  ASSERT_NE(nullptr, icon);
  // The answer 1 is not null either, so both checks are needed before the handle is used as an
  // icon.
  ASSERT_NE(reinterpret_cast<HICON>(1), icon);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bm{};
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  EXPECT_EQ(16, bm.bmWidth);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  // An icon file with too few icons answers null; 1 is kept for files that hold no icons at all.
  EXPECT_EQ(nullptr, ExtractIconA(nullptr, two.c_str(), 2));
  for (const std::string& none : {text, shortened, std::string("C:\\NOSUCH\\NONE.ICO")})
    EXPECT_EQ(reinterpret_cast<HICON>(1), ExtractIconA(nullptr, none.c_str(), 0)) << none;
  EXPECT_EQ(reinterpret_cast<HICON>(1), ExtractIconA(nullptr, nullptr, 0));
  // A library is no icon file, so this goes the second way, through ExtractIconExA and the
  // library's resources.
  HICON fromLibrary = ExtractIconA(nullptr, "VRRES09.DLL", 0);
  EXPECT_NE(nullptr, fromLibrary);
  EXPECT_NE(reinterpret_cast<HICON>(1), fromLibrary);
  if (fromLibrary) DestroyIcon(fromLibrary);
  for (const std::string& f : {two, shortened, text}) DeleteFileA(f.c_str());
}

}  // namespace shellinfo_test
