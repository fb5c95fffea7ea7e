// The bitmap cache's use count, loads, kinds and system-colour entries, and the icon table.
#include <gtest/gtest.h>

#include "coresvc/bmpcache.h"
#include "coresvc/resload.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace bmpcache_test {

HBITMAP smallBitmap() {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, 4, 4);
  ReleaseDC(nullptr, screen);
  return b;
}

// A resource bitmap made outside the cache: the caller's own bitmap, of the resource's size.
TEST(BitmapCache, ResourceBitmapsOutsideTheCache) {
  HPALETTE palette = reinterpret_cast<HPALETTE>(1);
  HBITMAP made = LoadResourceBitmap(nullptr, 106, &palette);
  ASSERT_NE(nullptr, made);
  BITMAP b{}, cached{};
  GetObjectA(made, sizeof(b), &b);
  ASSERT_EQ(1, InitBitmapCache());
  GetObjectA(GetBitmap(106), sizeof(cached), &cached);
  EXPECT_EQ(cached.bmWidth, b.bmWidth);
  EXPECT_EQ(cached.bmHeight, b.bmHeight);
  EXPECT_NE(static_cast<HANDLE>(made), IsBitmapInCache(106));
  EXPECT_EQ(0, ShutdownBitmapCache());
  DeleteObject(made);
  if (palette) DeleteObject(palette);
  palette = reinterpret_cast<HPALETTE>(1);
  EXPECT_EQ(nullptr, LoadResourceBitmap(nullptr, 65000, &palette));
  EXPECT_EQ(nullptr, palette);
}

TEST(BitmapCache, UseCountLoadsKindsAndSystemColours) {
  ASSERT_EQ(1, InitBitmapCache());
  ASSERT_EQ(2, InitBitmapCache());
  // A resource bitmap loads once; the same handle comes back.
  HBITMAP grid = GetBitmap(106);
  ASSERT_NE(nullptr, GetResourceInst());
  EXPECT_NE(nullptr, grid);
  EXPECT_EQ(grid, GetBitmap(106));
  EXPECT_EQ(static_cast<HANDLE>(grid), IsBitmapInCache(106));
  // A missing resource caches its null.
  EXPECT_EQ(nullptr, GetBitmap(65000));
  EXPECT_EQ(nullptr, IsBitmapInCache(65000));
  // Set on a new key answers 0, on a present key 1 (the old bitmap is freed).
  HBITMAP first = smallBitmap(), second = smallBitmap();
  EXPECT_EQ(0, SetBitmap(9001, first));
  EXPECT_EQ(1, SetBitmap(9001, second));
  EXPECT_EQ(second, GetBitmap(9001));
  EXPECT_EQ(0, GetObjectType(first));  // deleted
  // An image list under a key: GetBitmap answers null, IsBitmapInCache the handle.
  HANDLE list = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x4242));
  EXPECT_EQ(0, SetImageList(9002, list));
  EXPECT_EQ(nullptr, GetBitmap(9002));
  EXPECT_EQ(list, GetImageList(9002));
  EXPECT_EQ(list, IsBitmapInCache(9002));
  EXPECT_EQ(nullptr, GetImageList(9001));
  // A system-colour bitmap is dropped at a colour change until its owner stores a new one.
  HBITMAP coloured = smallBitmap();
  EXPECT_EQ(0, SetSystemColorBitmap(9003, coloured));
  SystemColorChange();
  EXPECT_EQ(nullptr, GetBitmap(9003));
  EXPECT_EQ(0, GetObjectType(coloured));
  EXPECT_EQ(second, GetBitmap(9001));  // plain bitmaps stay
  SetImageList(9002, nullptr);         // the test's fake list is not the cache's to destroy
  // The first shutdown frees nothing, the second frees everything.
  EXPECT_EQ(1, ShutdownBitmapCache());
  EXPECT_NE(0, GetObjectType(second));
  EXPECT_EQ(0, ShutdownBitmapCache());
  EXPECT_EQ(0, GetObjectType(second));
  EXPECT_EQ(0, ShutdownBitmapCache());  // not below 0
  // Starting again empties the cache.
  EXPECT_EQ(1, InitBitmapCache());
  EXPECT_EQ(nullptr, IsBitmapInCache(9001));
  EXPECT_EQ(0, ShutdownBitmapCache());
}

TEST(IconTable, NamesAreCutAndTheDefaultIsFound) {
  HICON fallback = LoadIconA(nullptr, IDI_APPLICATION), db = LoadIconA(nullptr, IDI_QUESTION),
        table = LoadIconA(nullptr, IDI_EXCLAMATION), blank = LoadIconA(nullptr, IDI_HAND);
  LONG before = IconTableCount();
  ASSERT_EQ(0, before) << "the icon table is process-wide; this test fills it first";
  EXPECT_EQ(nullptr, GetIconFromName(nullptr, "C:\\DATA\\A.DB"));  // empty table
  EXPECT_EQ(1, AddIcon(fallback, nullptr));
  EXPECT_EQ(1, AddIcon(db, "DB"));
  EXPECT_EQ(1, AddIcon(table, "FSLXY"));  // stored as "FSL"
  EXPECT_EQ(db, GetIconFromName(nullptr, "C:\\DATA\\A.db"));
  EXPECT_EQ(table, GetIconFromName(nullptr, "C:\\DATA\\B.FSL"));
  EXPECT_EQ(fallback, GetIconFromName(nullptr, "C:\\DATA\\NOEXT"));
  EXPECT_EQ(1, AddIcon(blank, ""));  // an unnamed entry after entry 0 becomes the default
  EXPECT_EQ(blank, GetIconFromName(nullptr, "C:\\DATA\\NOEXT"));
  EXPECT_EQ(db, GetIconFromName(nullptr, "C:\\DATA\\A.DB"));
  while (IconTableCount() < 100) EXPECT_EQ(1, AddIcon(fallback, "zzz"));
  EXPECT_EQ(0, AddIcon(fallback, "QQQ"));  // full
}

}  // namespace bmpcache_test
