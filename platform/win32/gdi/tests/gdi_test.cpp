// Drawing objects: the handle table and stock objects, device contexts and their
// capabilities, selection, and device-dependent bitmaps.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include <windows.h>

namespace gdi_test {

// Checks the fixed figures of a display that needs no screen, through three kinds of context. The
// same table is run against an information, a display and a memory context, so a capability that
// depended on the kind of context would fail here.
TEST(DeviceCaps, HeadlessDisplay) {
  // The driver name is matched without regard to case: this call passes capitals and the next one
  // small letters, and both have to give a context.
  HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateDCA("display", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(ic && dc && memory);
  EXPECT_EQ(GetObjectType(ic), DWORD(OBJ_DC));
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC));
  EXPECT_EQ(GetObjectType(memory), DWORD(OBJ_MEMDC));
  // The physical sizes follow from the pixels and the 96 dots per inch: 1280 * 25.4 / 96 is 338.7,
  // rounded to 339 millimetres, and 1024 * 25.4 / 96 is 270.9, rounded to 271. ASPECTXY is the
  // diagonal of a 36 by 36 square, 50.9, rounded to 51. Change one of these figures and its
  // partners have to change with it.
  const struct {
    int index;
    int value;
  } caps[] = {
      {HORZRES, 1280},
      {VERTRES, 1024},
      {BITSPIXEL, 32},
      {PLANES, 1},
      {LOGPIXELSX, 96},
      {LOGPIXELSY, 96},
      {NUMCOLORS, -1},
      {SIZEPALETTE, 0},
      {HORZSIZE, 339},
      {VERTSIZE, 271},
      {TECHNOLOGY, DT_RASDISPLAY},
      {ASPECTX, 36},
      {ASPECTXY, 51},
      {CLIPCAPS, CP_RECTANGLE},
      {CURVECAPS, 511},
      {LINECAPS, 254},
      {POLYGONALCAPS, 255},
  };
  // A memory context reports its display's capabilities, whatever bitmap it holds.
  for (HDC context : {ic, dc, memory}) {
    for (const auto& cap : caps) EXPECT_EQ(GetDeviceCaps(context, cap.index), cap.value) << cap.index;
    // RASTERCAPS is a set of flags, so single bits are tested instead of the whole value. The
    // palette bit has to be clear, which agrees with SIZEPALETTE 0 and 32 bits per pixel above.
    int raster = GetDeviceCaps(context, RASTERCAPS);
    EXPECT_EQ(raster & RC_PALETTE, 0);
    EXPECT_NE(raster & RC_BITBLT, 0);
    EXPECT_NE(raster & RC_STRETCHDIB, 0);
  }
  // A null context answers 0 here. That differs from CreateCompatibleDC, where null stands for the
  // display.
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
  EXPECT_TRUE(DeleteDC(ic));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteDC(memory));
}

// The display can be named by the driver argument or, with a null driver, by the device argument.
// A printer needs both the WINSPOOL driver and a device name that is not empty; its name alone
// gives null.
TEST(DeviceContexts, DisplayAndPrinterNames) {
  EXPECT_NE(CreateDCA(nullptr, "DISPLAY", nullptr, nullptr), nullptr);
  EXPECT_NE(CreateDCA(nullptr, "\\\\.\\DISPLAY1", nullptr, nullptr), nullptr);
  HDC printer = CreateDCA("WINSPOOL", "Some Printer", nullptr, nullptr);
  EXPECT_NE(printer, nullptr);
  // TECHNOLOGY tells the two kinds of device apart: DT_RASPRINTER here, DT_RASDISPLAY for the
  // display contexts of the previous test.
  EXPECT_EQ(GetDeviceCaps(printer, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_TRUE(DeleteDC(printer));
  // The error code is cleared first, so that the code read afterwards must come from the call
  // under test and not from an earlier one.
  SetLastError(0);
  EXPECT_EQ(CreateDCA("WINSPOOL", "", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateDCA(nullptr, "Some Printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateICA(nullptr, nullptr, nullptr, nullptr), nullptr);
  SetLastError(0);
  // A value that belongs to no context is refused with an error instead of being treated like
  // null, which would have given a context for the display.
  EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x0A0B0C0D)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(StockObjects, KindsAndColours) {
  const struct {
    int index;
    DWORD type;
  } kinds[] = {
      {WHITE_BRUSH, OBJ_BRUSH},     {LTGRAY_BRUSH, OBJ_BRUSH},  {GRAY_BRUSH, OBJ_BRUSH},   {DKGRAY_BRUSH, OBJ_BRUSH},
      {BLACK_BRUSH, OBJ_BRUSH},     {NULL_BRUSH, OBJ_BRUSH},    {WHITE_PEN, OBJ_PEN},      {BLACK_PEN, OBJ_PEN},
      {NULL_PEN, OBJ_PEN},          {OEM_FIXED_FONT, OBJ_FONT}, {ANSI_VAR_FONT, OBJ_FONT}, {SYSTEM_FONT, OBJ_FONT},
      {DEFAULT_GUI_FONT, OBJ_FONT}, {DEFAULT_PALETTE, OBJ_PAL}, {DC_BRUSH, OBJ_BRUSH},     {DC_PEN, OBJ_PEN},
  };
  // Asking twice for an index must give the same handle, since callers compare stock handles for
  // equality, as the selection test below does. DeleteObject reports success on them and yet the
  // object keeps its type, so code that deletes whatever it was handed does no harm.
  for (const auto& kind : kinds) {
    HGDIOBJ object = GetStockObject(kind.index);
    ASSERT_NE(object, nullptr) << kind.index;
    EXPECT_EQ(GetObjectType(object), kind.type) << kind.index;
    EXPECT_EQ(GetStockObject(kind.index), object);
    EXPECT_TRUE(DeleteObject(object));  // stock objects stay
    EXPECT_EQ(GetObjectType(object), kind.type);
  }
  // 9 is a gap in the numbering of stock objects, between NULL_PEN and OEM_FIXED_FONT. It has to
  // be refused although it lies inside the range, just as -1 is refused outside it.
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(-1), nullptr);

  const struct {
    int index;
    COLORREF colour;
  } brushes[] = {{WHITE_BRUSH, RGB(255, 255, 255)},
                 {LTGRAY_BRUSH, RGB(192, 192, 192)},
                 {GRAY_BRUSH, RGB(128, 128, 128)},
                 {DKGRAY_BRUSH, RGB(64, 64, 64)},
                 {BLACK_BRUSH, RGB(0, 0, 0)}};
  for (const auto& brush : brushes) {
    LOGBRUSH log{};
    // GetObjectA returns the number of bytes it wrote, so the assertion makes sure that the record
    // is filled before its fields are read.
    ASSERT_EQ(GetObjectA(GetStockObject(brush.index), sizeof log, &log), int(sizeof log));
    EXPECT_EQ(log.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(log.lbColor, brush.colour);
  }
  LOGBRUSH hollow{};
  GetObjectA(GetStockObject(NULL_BRUSH), sizeof hollow, &hollow);
  EXPECT_EQ(hollow.lbStyle, UINT(BS_NULL));
  LOGPEN pen{};
  GetObjectA(GetStockObject(NULL_PEN), sizeof pen, &pen);
  EXPECT_EQ(pen.lopnStyle, UINT(PS_NULL));
  WORD entries = 0;
  // For a palette GetObjectA gives just the count of entries, as one 16-bit word, hence the result
  // 2. The 20 entries belong to the default palette object and are separate from the display's
  // SIZEPALETTE of 0.
  EXPECT_EQ(GetObjectA(GetStockObject(DEFAULT_PALETTE), sizeof entries, &entries), 2);
  EXPECT_EQ(entries, 20);
}

// The outline pattern of the service library: an 8 by 8 checkerboard, one row per 16-bit
// word as bitmaps require.
TEST(Bitmaps, MonochromeWordRowsRoundTrip) {
  // A word is stored low byte first, so 0x55 becomes the bytes 0x55, 0x00. The first byte holds
  // the eight pixels of the row and the second is padding.
  const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(GetObjectType(bitmap), DWORD(OBJ_BITMAP));
  BITMAP info{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmType, 0);
  EXPECT_EQ(info.bmWidth, 8);
  EXPECT_EQ(info.bmHeight, 8);
  EXPECT_EQ(info.bmWidthBytes, 2);
  EXPECT_EQ(info.bmPlanes, 1);
  EXPECT_EQ(info.bmBitsPixel, 1);
  // A bitmap made with CreateBitmap gives no pointer to its pixels; they are reached through
  // GetBitmapBits and SetBitmapBits. A section, tested further down, does give one.
  EXPECT_EQ(info.bmBits, nullptr);
  // A zero count with a null buffer asks for the size: 8 rows of 2 bytes make 16.
  EXPECT_EQ(GetBitmapBits(bitmap, 0, nullptr), 16);
  WORD back[8] = {};
  EXPECT_EQ(GetBitmapBits(bitmap, sizeof back, back), 16);
  EXPECT_EQ(std::memcmp(back, rows, sizeof rows), 0);

  // A pattern brush keeps its own copy: the bitmap may go first.
  HBRUSH brush = CreatePatternBrush(bitmap);
  ASSERT_NE(brush, nullptr);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(GetObjectType(bitmap), 0u);
  LOGBRUSH log{};
  ASSERT_EQ(GetObjectA(brush, sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lbStyle, UINT(BS_PATTERN));
  // The brush still reports the handle value it was made from, although that bitmap is gone by
  // now. The value serves for comparison and cannot be used as a bitmap, as the last line of this
  // test shows.
  EXPECT_EQ(log.lbHatch, reinterpret_cast<ULONG_PTR>(bitmap));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(CreatePatternBrush(bitmap), nullptr);  // deleted bitmap
}

// The row length is width times depth, rounded up to whole 16-bit words: 17 pixels of 1 bit need
// 17 bits and take 4 bytes, 3 pixels of 24 bits need 72 bits and take 10 bytes. Depths 2 and 12
// are first raised to 4 and 16, so 3 pixels asked for at 12 bits take 48 bits, 6 bytes.
TEST(Bitmaps, RowsArePaddedToWords) {
  const struct {
    int width;
    UINT bits;
    LONG widthBytes;
    WORD depth;
  } cases[] = {
      {8, 1, 2, 1},   {16, 1, 2, 1},   {17, 1, 4, 1},  {3, 4, 2, 4},    {5, 4, 4, 4}, {3, 8, 4, 8},   {1, 16, 2, 16},
      {3, 16, 6, 16}, {3, 24, 10, 24}, {2, 24, 6, 24}, {3, 32, 12, 32}, {3, 2, 2, 4}, {3, 12, 6, 16},
  };
  for (const auto& c : cases) {
    HBITMAP bitmap = CreateBitmap(c.width, 2, 1, c.bits, nullptr);
    ASSERT_NE(bitmap, nullptr) << c.width << "x" << c.bits;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidthBytes, c.widthBytes) << c.width << "x" << c.bits;
    EXPECT_EQ(info.bmBitsPixel, c.depth) << c.width << "x" << c.bits;
    // The bitmap is two rows high, so the size must be twice the row length, padding included.
    EXPECT_EQ(GetBitmapBits(bitmap, 0, nullptr), 2 * c.widthBytes);
    DeleteObject(bitmap);
  }
}

TEST(Bitmaps, PixelsKeptAndChanged) {
  // Three 24-bit pixels per row: 9 bytes, padded to 10.
  std::vector<BYTE> rows(20);
  // Byte i holds i + 1, so a byte read back tells where it came from: part[4] must be 5 and
  // back[3] must be 4.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<BYTE>(i + 1);
  HBITMAP bitmap = CreateBitmap(3, 2, 1, 24, rows.data());
  ASSERT_NE(bitmap, nullptr);
  // The buffer is longer than the 20 bytes of the bitmap and filled with a marker, which shows
  // whether the call writes past the pixels it has.
  std::vector<BYTE> back(32, 0xEE);
  EXPECT_EQ(GetBitmapBits(bitmap, 32, back.data()), 20);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), back.begin()));
  EXPECT_EQ(back[20], 0xEE);  // no more than the pixels written
  std::vector<BYTE> part(5, 0);
  EXPECT_EQ(GetBitmapBits(bitmap, 5, part.data()), 5);
  EXPECT_EQ(part[4], 5);

  const BYTE change[3] = {0xA1, 0xA2, 0xA3};
  EXPECT_EQ(SetBitmapBits(bitmap, 3, change), 3);
  // The count of 1000 has to be cut to the bitmap's 20 bytes before anything is read, because rows
  // itself holds no more than 20. The call also puts back the three bytes changed just before,
  // which the check of back[0] confirms.
  EXPECT_EQ(SetBitmapBits(bitmap, 1000, rows.data()), 20);  // no more than the pixels taken
  EXPECT_EQ(GetBitmapBits(bitmap, 32, back.data()), 20);
  EXPECT_EQ(back[0], 1);
  SetBitmapBits(bitmap, 3, change);
  GetBitmapBits(bitmap, 32, back.data());
  EXPECT_EQ(back[0], 0xA1);
  // A short SetBitmapBits starts at the first byte and leaves the rest alone: bytes 0 to 2 are
  // changed, byte 3 still holds its 4.
  EXPECT_EQ(back[3], 4);

  BITMAP described{};
  described.bmWidth = 3;
  described.bmHeight = 2;
  // The row length in the record has to agree with the padded length that the width and depth
  // give, 9 bytes rounded up to 10, since the rows are read from bmBits at that distance.
  described.bmWidthBytes = 10;
  described.bmPlanes = 1;
  described.bmBitsPixel = 24;
  described.bmBits = rows.data();
  HBITMAP indirect = CreateBitmapIndirect(&described);
  ASSERT_NE(indirect, nullptr);
  GetBitmapBits(indirect, 32, back.data());
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), back.begin()));
  DeleteObject(indirect);
  DeleteObject(bitmap);
}

// A width or height of zero is no error: it gives a shared 1 by 1 monochrome bitmap that behaves
// like a stock object. Negative sizes, impossible depths and sizes too big to store do fail, with
// a code that tells bad arguments from lack of memory.
TEST(Bitmaps, RefusedAndEmptySizes) {
  HBITMAP empty = CreateBitmap(0, 5, 1, 1, nullptr);
  ASSERT_NE(empty, nullptr);
  BITMAP info{};
  GetObjectA(empty, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmHeight, 1);
  // A different zero side and a different depth still give the same handle, so the requested
  // format does not matter once a side is zero.
  EXPECT_EQ(CreateBitmap(5, 0, 1, 8, nullptr), empty);  // the one stock bitmap
  EXPECT_TRUE(DeleteObject(empty));
  EXPECT_EQ(GetObjectType(empty), DWORD(OBJ_BITMAP));
  const BYTE change[2] = {1, 2};
  EXPECT_EQ(SetBitmapBits(empty, 2, change), 0);  // the shared bitmap stays as it is

  // Depths have to lie between 1 and 32 bits, so 0 and 33 fail, and so do two planes of 24 bits,
  // which would make 48 bits a pixel. The last case is valid in form but needs 100000 * 100000 * 4
  // = 40,000,000,000 bytes. That does not fit in 32 bits, so the size has to be worked out in a
  // wider type to reach the memory error.
  const struct {
    int width, height;
    UINT planes, bits;
    DWORD error;
  } refused[] = {
      {-1, 4, 1, 1, ERROR_INVALID_PARAMETER},
      {4, -1, 1, 1, ERROR_INVALID_PARAMETER},
      {4, 4, 1, 0, ERROR_INVALID_PARAMETER},
      {4, 4, 1, 33, ERROR_INVALID_PARAMETER},
      {4, 4, 0, 8, ERROR_INVALID_PARAMETER},
      {4, 4, 2, 24, ERROR_INVALID_PARAMETER},
      {100000, 100000, 1, 32, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const auto& r : refused) {
    SetLastError(0);
    EXPECT_EQ(CreateBitmap(r.width, r.height, r.planes, r.bits, nullptr), nullptr) << r.width << " " << r.bits;
    EXPECT_EQ(GetLastError(), r.error);
  }
  EXPECT_EQ(CreateBitmapIndirect(nullptr), nullptr);
  BITMAP small{};
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 1, nullptr);
  SetLastError(0);
  // A buffer one byte too short gets nothing, not a partial record: the result is 0 and the error
  // says why.
  EXPECT_EQ(GetObjectA(bitmap, sizeof small - 1, &small), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  DeleteObject(bitmap);
}

TEST(Bitmaps, CompatibleWithTheContext) {
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  ASSERT_TRUE(screen && memory);
  // Reads the depth back from the bitmap itself, so that the checks below rest on what was created
  // and not on what was asked for.
  auto depthOf = [](HBITMAP bitmap) {
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    return info.bmBitsPixel;
  };
  // A display context gives its own depth, 32 bits. A memory context gives the depth of the bitmap
  // it holds at that moment, so the result changes from 1 to 8 as soon as an 8-bit bitmap is
  // selected.
  HBITMAP colour = CreateCompatibleBitmap(screen, 10, 10);
  EXPECT_EQ(depthOf(colour), 32);
  HBITMAP mono = CreateCompatibleBitmap(memory, 10, 10);  // holds its 1 by 1 monochrome bitmap
  EXPECT_EQ(depthOf(mono), 1);
  HBITMAP eight = CreateBitmap(4, 4, 1, 8, nullptr);
  HGDIOBJ original = SelectObject(memory, eight);
  EXPECT_EQ(depthOf(CreateCompatibleBitmap(memory, 2, 2)), 8);
  // The first bitmap has to go back in before the end of the test, because DeleteObject refuses a
  // bitmap that a context still holds.
  SelectObject(memory, original);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 2, 2), nullptr);
  DeleteObject(colour);
  DeleteObject(mono);
  DeleteObject(eight);
  DeleteDC(memory);
  DeleteDC(screen);
}

// Selecting hands back the object that was held before, and a selected object counts as in use.
// Pens and brushes may be held by several contexts at once, a bitmap by one. Deletion is refused
// until the last holder has let go, either by selecting something else or by being deleted.
TEST(Selection, PreviousObjectsAndReferences) {
  HDC memory = CreateCompatibleDC(nullptr);
  HDC other = CreateCompatibleDC(nullptr);
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  // A new context holds the black pen, the white brush and the system font.
  EXPECT_EQ(GetCurrentObject(memory, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(memory, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(memory, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(memory, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
  HGDIOBJ defaultBitmap = GetCurrentObject(memory, OBJ_BITMAP);
  BITMAP info{};
  GetObjectA(defaultBitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmBitsPixel, 1);

  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_DASH, 3, RGB(4, 5, 6));
  EXPECT_EQ(SelectObject(memory, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(memory, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(display, brush), GetStockObject(WHITE_BRUSH));  // in two contexts at once
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(brush));  // still selected: refused, not freed under the context
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
  // This releases the brush from the first of its two contexts. The display context still holds
  // it, so the next DeleteObject must fail as well, and it succeeds once that context is deleted.
  EXPECT_EQ(SelectObject(memory, GetStockObject(WHITE_BRUSH)), brush);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_TRUE(DeleteDC(display));  // deleting a context lets go of its objects
  EXPECT_TRUE(DeleteObject(brush));

  // A bitmap goes into one memory context at a time and never into a display context.
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  EXPECT_EQ(SelectObject(memory, bitmap), defaultBitmap);
  // Selecting a bitmap into the context that already holds it is not a conflict: the call returns
  // the same bitmap as the previous object, where another context gets null and ERROR_BUSY.
  EXPECT_EQ(SelectObject(memory, bitmap), bitmap);  // again into the same one
  SetLastError(0);
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(SelectObject(screen, CreateBitmap(1, 1, 1, 1, nullptr)), nullptr);
  // The failed attempts to select it elsewhere have not loosened the hold of the first context, so
  // the bitmap still cannot be deleted.
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_NE(SelectObject(other, bitmap), nullptr);                           // free again
  EXPECT_EQ(SelectObject(other, GetStockObject(DEFAULT_PALETTE)), nullptr);  // palettes use SelectPalette
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(pen));  // the deleted context held it last
  EXPECT_TRUE(DeleteDC(screen));
}

// Handles that are deleted, null, made up or of the wrong kind must fail in each call that takes
// them, without touching a live object that may now sit in the same slot.
TEST(ObjectTable, StaleAndWrongHandles) {
  HPEN pen = CreatePen(PS_SOLID, -2, RGB(9, 9, 9));
  LOGPEN log{};
  ASSERT_EQ(GetObjectA(pen, sizeof log, &log), int(sizeof log));
  // The pen was made with a width of -2 and reports 2: the sign is dropped when the pen is made.
  EXPECT_EQ(log.lopnWidth.x, 2);
  EXPECT_EQ(log.lopnColor, RGB(9, 9, 9));
  // With a null buffer the call answers with the size of the record for this kind of object, so a
  // caller can ask for the size first.
  EXPECT_EQ(GetObjectA(pen, 0, nullptr), int(sizeof log));
  EXPECT_EQ(CreatePen(7, 1, 0), nullptr);
  EXPECT_TRUE(DeleteObject(pen));
  HBRUSH reused = CreateSolidBrush(0);  // may take the pen's slot; the handle differs

  HDC dc = CreateCompatibleDC(nullptr);
  // The first entry is the important one: the pen is deleted, and the brush made above may have
  // taken its slot. Looking up the slot alone would find the brush, so the handle has to be told
  // apart from the one now in use.
  const HGDIOBJ bad[] = {pen, nullptr, reinterpret_cast<HGDIOBJ>(0x12345678), reinterpret_cast<HGDIOBJ>(-1)};
  for (HGDIOBJ object : bad) {
    SetLastError(0);
    EXPECT_EQ(GetObjectType(object), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeleteObject(object));
    EXPECT_EQ(SelectObject(dc, object), nullptr);
    EXPECT_EQ(GetObjectA(object, sizeof log, &log), 0);
    EXPECT_EQ(GetBitmapBits(static_cast<HBITMAP>(object), 4, &log), 0);
  }
  // Shows that DeleteObject on the old pen handle in the loop above did not delete the brush by
  // mistake.
  EXPECT_NE(GetObjectType(reused), 0u);
  // An object of another kind is not a context, and a context is freed with DeleteDC.
  SetLastError(0);
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(reused), GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetBitmapBits(reinterpret_cast<HBITMAP>(reused), 4, &log), 0);
  // DeleteObject refuses the context and leaves it alive, so the DeleteDC that follows still
  // succeeds. A second DeleteDC on the same handle then fails, as the handle is stale by then.
  EXPECT_FALSE(DeleteObject(dc));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(reused));
}

}  // namespace gdi_test

// ---- Drawing on pixels -------------------------------------------------------------

#include <cstdio>
#include <filesystem>
#include <functional>
#include "win32/gdisurface.h"
#include "win32/testhooks.h"

namespace gdi_test {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory context over a 32-bit top-down section of w by h pixels, all white.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap that the context came with. The destructor selects it again, because a bitmap that
  // is still selected cannot be deleted.
  HGDIOBJ old = nullptr;
  // Points straight into the memory of the section, so it is valid as long as the bitmap is. A
  // pixel is 0x00RRGGBB here while a COLORREF is 0x00BBGGRR, so the two must not be compared
  // directly. At 32 bits the rows have no padding and the pixel at x, y is pixels[y * w + x].
  uint32_t* pixels = nullptr;
  int w, h;
  // The indexing of pixels by whole 32-bit values fits the default depth. With another depth
  // passed in, the pixels are to be read through At.
  Canvas(int width, int height, int bits = 32) : w(width), h(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height asks for rows stored from the top down, so pixels[0] is the top left
    // corner. A positive one would put the bottom row first and turn the direct accesses of the
    // tests upside down.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(bits);
    void* bitsOut = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bitsOut, nullptr, 0);
    pixels = static_cast<uint32_t*>(bitsOut);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    // White is the starting state that Picture, Count and the checks for untouched pixels rely on.
    // The fill has to come after the selection, since before that the context draws on its own 1
    // by 1 bitmap.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    // The order matters: the section is taken out of the context first, then deleted, then the
    // context goes. Deleting the bitmap while it is selected would be refused and the section
    // would stay behind.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  // The pixels that are not white, as a picture of '#' and '.'.
  std::string Picture() const {
    std::string out;
    for (int y = 0; y < h; ++y) {
      // Whatever is not exactly white becomes '#', so the picture shows shape and not colour.
      for (int x = 0; x < w; ++x) out += At(x, y) == kWhite ? '.' : '#';
      out += '\n';
    }
    return out;
  }
  int Count(COLORREF colour) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += At(x, y) == colour;
    return n;
  }
};

// Runs lines to the right, left, down, up and along slopes, because leaving out the end pixel must
// follow the direction of drawing and not merely the larger coordinate.
TEST(Lines, LastPixelIsLeftOut) {
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {{1, 1, 8, 1}, {8, 2, 1, 2}, {2, 1, 2, 7}, {3, 7, 3, 1}, {1, 1, 7, 7}, {7, 1, 1, 7}, {0, 0, 9, 3}};
  for (const Case& c : cases) {
    Canvas canvas(10, 10);
    MoveToEx(canvas.dc, c.x0, c.y0, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc, c.x1, c.y1));
    // A line takes one pixel for each step along its longer axis, with the start counted and the
    // end not: from 0,0 to 9,3 that is 9 pixels, from 1,1 to 7,7 it is 6.
    int length = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
    EXPECT_EQ(canvas.Count(kBlack), length) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    EXPECT_EQ(canvas.At(c.x0, c.y0), kBlack);
    EXPECT_EQ(canvas.At(c.x1, c.y1), kWhite);
    // The current position moves to the end point although that pixel stays white. The next LineTo
    // therefore draws it as its own first pixel, and joined lines touch no corner twice.
    POINT position{};
    GetCurrentPositionEx(canvas.dc, &position);
    EXPECT_EQ(position.x, c.x1);
    EXPECT_EQ(position.y, c.y1);
  }
}

TEST(Lines, DottedPenAndOpaqueGaps) {
  Canvas canvas(12, 2);
  HPEN dot = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(canvas.dc, dot);
  // The background mode of a new context is opaque, so on row 0 the gaps are painted in this blue.
  // Row 1 is drawn after the switch to transparent, and its gaps keep the white of the canvas.
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  MoveToEx(canvas.dc, 0, 0, nullptr);
  LineTo(canvas.dc, 12, 0);
  SetBkMode(canvas.dc, TRANSPARENT);
  MoveToEx(canvas.dc, 0, 1, nullptr);
  LineTo(canvas.dc, 12, 1);
  for (int x = 0; x < 12; ++x) {
    // The pattern runs three pixels on and three off: x from 0 to 2 is red, 3 to 5 is a gap, 6 to
    // 8 is red again.
    bool on = (x / 3) % 2 == 0;
    EXPECT_EQ(canvas.At(x, 0), on ? RGB(255, 0, 0) : RGB(0, 0, 255)) << x;
    EXPECT_EQ(canvas.At(x, 1), on ? RGB(255, 0, 0) : kWhite) << x;
  }
  SelectObject(canvas.dc, old);
  DeleteObject(dot);
}

TEST(Shapes, RectangleExtents) {
  const COLORREF red = RGB(255, 0, 0);
  HBRUSH brush = CreateSolidBrush(red);
  // The box 1,1 to 6,6 leaves out its right and bottom edge, so a 1-pixel pen covers 1 to 5.
  // Without a pen the fill ends one pixel earlier, at 4. A solid pen 3 wide is centred on that
  // outline and reaches from 0 to 6, leaving a single inner pixel at 3,3. PS_INSIDEFRAME keeps its
  // width inside the box: columns 1, 2, 4 and 5 are pen.
  struct Case {
    int style, width;
    const char* picture;
  } cases[] = {
      {PS_SOLID, 1, "........\n.#####..\n.#rrr#..\n.#rrr#..\n.#rrr#..\n.#####..\n........\n"},
      {PS_NULL, 1, "........\n.rrrr...\n.rrrr...\n.rrrr...\n.rrrr...\n........\n........\n"},
      {PS_SOLID, 3, "#######.\n#######.\n#######.\n###r###.\n#######.\n#######.\n#######.\n"},
      {PS_INSIDEFRAME, 2, "........\n.#####..\n.#####..\n.##r##..\n.#####..\n.#####..\n........\n"},
  };
  for (const Case& c : cases) {
    Canvas canvas(8, 7);
    HPEN pen = CreatePen(c.style, c.width, kBlack);
    HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
    HGDIOBJ oldBrush = SelectObject(canvas.dc, brush);
    ASSERT_TRUE(Rectangle(canvas.dc, 1, 1, 6, 6));
    std::string picture;
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 8; ++x) {
        COLORREF p = canvas.At(x, y);
        // A colour that is neither white, brush nor pen shows as '?', which no expected picture
        // contains, so blended or wrong colours fail too.
        picture += p == kWhite ? '.' : p == red ? 'r' : p == kBlack ? '#' : '?';
      }
      picture += '\n';
    }
    EXPECT_EQ(picture, c.picture) << "style " << c.style << " width " << c.width;
    SelectObject(canvas.dc, oldBrush);
    SelectObject(canvas.dc, oldPen);
    DeleteObject(pen);
  }
  DeleteObject(brush);
}

TEST(Shapes, FillFrameAndInvertRect) {
  Canvas canvas(6, 5);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT r{1, 1, 4, 3};
  ASSERT_TRUE(FillRect(canvas.dc, &r, black));
  // The right and bottom edges are left out: the rectangle 1,1 to 4,3 covers columns 1 to 3 and
  // rows 1 and 2.
  EXPECT_EQ(canvas.Picture(), "......\n.###..\n.###..\n......\n......\n");
  RECT all{0, 0, 6, 5};
  ASSERT_TRUE(InvertRect(canvas.dc, &all));
  EXPECT_EQ(canvas.Picture(), "######\n#...##\n#...##\n######\n######\n");
  InvertRect(canvas.dc, &all);
  // FrameRect draws its border one pixel wide inside the rectangle: columns 0 and 4, rows 0 and 3.
  // Column 5 and row 4 have to stay white.
  RECT frame{0, 0, 5, 4};
  FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ASSERT_TRUE(FrameRect(canvas.dc, &frame, black));
  EXPECT_EQ(canvas.Picture(), "#####.\n#...#.\n#...#.\n#####.\n......\n");
  EXPECT_FALSE(FillRect(canvas.dc, nullptr, black));
}

TEST(Shapes, EllipseStaysInItsBox) {
  Canvas canvas(14, 12);
  SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(Ellipse(canvas.dc, 2, 1, 12, 11));
  // The extremes start outside the canvas, so an ellipse that drew nothing would fail the checks
  // instead of passing by chance.
  int left = 99, right = -1, top = 99, bottom = -1;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 14; ++x)
      if (canvas.At(x, y) != kWhite) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // The box 2,1 to 12,11 leaves out its last column and row, so the ellipse must touch columns 2
  // and 11 and rows 1 and 10 exactly. One that is a pixel too small fails as much as one that
  // spills over.
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 11);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 10);
  EXPECT_EQ(canvas.At(2, 1), kWhite);  // corners stay out
  EXPECT_EQ(canvas.At(11, 10), kWhite);
  EXPECT_EQ(canvas.At(7, 6), kBlack);
}

TEST(Shapes, StarFillModes) {
  // A five-pointed star drawn in one stroke: its middle is enclosed twice.
  const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas canvas(21, 21);
    // Without a pen the pixels are decided by the fill alone; an outline would also paint where
    // the strokes of the star cross.
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(canvas.dc, mode);
    ASSERT_TRUE(Polygon(canvas.dc, star, 5));
    // The outline goes round the centre twice in the same direction. ALTERNATE counts two
    // crossings, an even number, and leaves a hole; WINDING adds up to a number other than zero
    // and fills it. The points of the star are enclosed once, so both modes fill them.
    EXPECT_EQ(canvas.At(10, 11), mode == WINDING ? kBlack : kWhite) << mode;  // the centre
    EXPECT_EQ(canvas.At(10, 3), kBlack);                                      // the top point
    EXPECT_EQ(canvas.At(2, 8), kBlack);                                       // the left point
    EXPECT_EQ(canvas.At(10, 20), kWhite);
  }
}

TEST(RasterOps, BinaryOperationsOnKnownPixels) {
  // In each of the three colour bytes P and D bring together the four possible pairs of bits, 1
  // and 1, 1 and 0, 0 and 1, 0 and 0. One pixel therefore tests the whole truth table of an
  // operation. For R2_MASKPEN the result is 0x00C088A0: F0 & CC, CC & AA and AA & F0.
  const uint32_t P = 0x00F0CCAA, D = 0x00CCAAF0;  // native 0x00RRGGBB
  // Leaves the unused top byte out of the comparison. Operations with a NOT set it to ones in the
  // expected value, and nothing is claimed about it in the bitmap.
  const uint32_t M = 0x00FFFFFF;
  // The order is that of the R2 codes, which run from R2_BLACK, 1, to R2_WHITE, 16, so code rop is
  // found at index rop - 1. Moving an entry would test an operation against the wrong formula.
  std::function<uint32_t(uint32_t, uint32_t)> ops[16] = {
      [](uint32_t, uint32_t) { return 0u; },         [](uint32_t p, uint32_t d) { return ~(p | d); },
      [](uint32_t p, uint32_t d) { return ~p & d; }, [](uint32_t p, uint32_t) { return ~p; },
      [](uint32_t p, uint32_t d) { return p & ~d; }, [](uint32_t, uint32_t d) { return ~d; },
      [](uint32_t p, uint32_t d) { return p ^ d; },  [](uint32_t p, uint32_t d) { return ~(p & d); },
      [](uint32_t p, uint32_t d) { return p & d; },  [](uint32_t p, uint32_t d) { return ~(p ^ d); },
      [](uint32_t, uint32_t d) { return d; },        [](uint32_t p, uint32_t d) { return ~p | d; },
      [](uint32_t p, uint32_t) { return p; },        [](uint32_t p, uint32_t d) { return p | ~d; },
      [](uint32_t p, uint32_t d) { return p | d; },  [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }};
  for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
    Canvas canvas(2, 1);
    canvas.pixels[0] = D;
    // P is written red first, as the pixels are stored, while RGB takes the three channels one by
    // one. The macro keeps the low byte of each argument, so the shifts need no mask.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(P >> 16, P >> 8, P));
    HGDIOBJ old = SelectObject(canvas.dc, pen);
    // SetROP2 returns the mode held before, and on a fresh canvas that is R2_COPYPEN.
    EXPECT_EQ(SetROP2(canvas.dc, rop), R2_COPYPEN);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    // The line from 0 to 1 covers pixel 0 alone, since the end is left out; pixel 1 must still be
    // white.
    LineTo(canvas.dc, 1, 0);
    EXPECT_EQ(canvas.pixels[0] & M, ops[rop - 1](P, D) & M) << "R2 " << rop;
    EXPECT_EQ(canvas.pixels[1] & M, 0x00FFFFFFu);  // the end pixel
    SelectObject(canvas.dc, old);
    DeleteObject(pen);
  }
}

TEST(RasterOps, TernaryOperationsPerPixel) {
  // In each colour byte the three values cover the eight combinations of pattern, source and
  // destination bits. In the red byte, F0, CC and AA also make the result equal to bits 16 to 23
  // of the operation code: 0x00B8074A gives (CC & AA) | (33 & F0) = 88 | 30 = B8. A new case can
  // be checked by hand that way.
  const uint32_t P = 0x00F0F00F, S = 0x00CCCC33, D = 0x00AA55AA, M = 0x00FFFFFF;
  struct Case {
    DWORD rop;
    std::function<uint32_t(uint32_t, uint32_t, uint32_t)> f;
  } cases[] = {
      {SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
      {SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
      {PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
      {DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
      {MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
      {SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
      {SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
      {0x00B8074A, [](uint32_t p, uint32_t s, uint32_t d) { return (s & d) | (~s & p); }},
      {0x00990066, [](uint32_t, uint32_t s, uint32_t d) { return ~(s ^ d); }},
  };
  Canvas source(3, 2);
  for (int i = 0; i < 6; ++i) source.pixels[i] = S;
  HBRUSH brush = CreateSolidBrush(RGB(P >> 16, P >> 8, P));
  for (const Case& c : cases) {
    Canvas canvas(3, 2);
    for (int i = 0; i < 6; ++i) canvas.pixels[i] = D;
    HGDIOBJ old = SelectObject(canvas.dc, brush);
    // The blit covers columns 1 and 2 of both rows, which are the indexes 1, 2, 4 and 5. Index 0
    // lies outside and must keep D.
    ASSERT_TRUE(BitBlt(canvas.dc, 1, 0, 2, 2, source.dc, 0, 0, c.rop)) << std::hex << c.rop;
    EXPECT_EQ(canvas.pixels[0] & M, D);
    for (int i : {1, 2, 4, 5}) EXPECT_EQ(canvas.pixels[i] & M, c.f(P, S, D) & M) << std::hex << c.rop;
    SelectObject(canvas.dc, old);
  }
  DeleteObject(brush);
}

TEST(RasterOps, PatInvertTwiceRestores) {
  Canvas canvas(8, 8);
  // The 64 pixels get 64 different values, so a pixel restored from the wrong place would show.
  for (int i = 0; i < 64; ++i) canvas.pixels[i] = uint32_t(i * 0x030507);
  std::vector<uint32_t> before(canvas.pixels, canvas.pixels + 64);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(10, 200, 30));
  SelectObject(canvas.dc, hatch);
  ASSERT_TRUE(PatBlt(canvas.dc, 0, 0, 8, 8, PATINVERT));
  EXPECT_NE(std::vector<uint32_t>(canvas.pixels, canvas.pixels + 64), before);
  // Starting at 8,8 with negative sizes covers the same pixels 0 to 7. XOR undoes itself only if
  // the second pass puts the same pattern colour on the same pixel, so the hatch has to be aligned
  // to the brush origin and not to the corner where the blit starts.
  ASSERT_TRUE(PatBlt(canvas.dc, 8, 8, -8, -8, PATINVERT));
  EXPECT_EQ(std::vector<uint32_t>(canvas.pixels, canvas.pixels + 64), before);
  EXPECT_FALSE(PatBlt(canvas.dc, 0, 0, 8, 8, SRCCOPY));  // needs a source
  SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
}

TEST(Brushes, MonochromePatternTakesTextAndBackgroundColours) {
  const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(pattern);
  DeleteObject(pattern);  // the brush keeps its own copy
  Canvas canvas(8, 8);
  const COLORREF text = RGB(200, 0, 0), back = RGB(0, 0, 200);
  SetTextColor(canvas.dc, text);
  SetBkColor(canvas.dc, back);
  RECT all{0, 0, 8, 8};
  ASSERT_TRUE(FillRect(canvas.dc, &all, brush));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The leftmost pixel is the highest bit of the row's first byte, which is the low byte of
      // the word. For row 0, 0x55, x = 0 is a 0 bit and takes the text colour, x = 1 a 1 bit and
      // takes the background colour.
      bool one = ((rows[y] >> (7 - x)) & 1) != 0;
      EXPECT_EQ(canvas.At(x, y), one ? back : text) << x << "," << y;
    }
  // The brush origin shifts the pattern.
  SetBrushOrgEx(canvas.dc, 1, 0, nullptr);
  FillRect(canvas.dc, &all, brush);
  // With the origin moved one pixel to the right, pixel 0 shows column 7 of the pattern. In row 0
  // that is a 1 bit, so the corner changes from the text to the background colour.
  EXPECT_EQ(canvas.At(0, 0), back);
  DeleteObject(brush);
}

TEST(Brushes, HatchGapsFollowTheBackgroundMode) {
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kBlack);
  Canvas canvas(8, 8);
  SelectObject(canvas.dc, hatch);
  SetBkColor(canvas.dc, RGB(0, 255, 0));
  SetBkMode(canvas.dc, TRANSPARENT);
  PatBlt(canvas.dc, 0, 0, 8, 8, PATCOPY);
  // A horizontal hatch has one line in each 8 rows, which makes 8 black pixels here and 56 in the
  // gaps. In transparent mode the gaps keep the white canvas; the opaque pass below paints them
  // green.
  EXPECT_EQ(canvas.Count(kBlack), 8);
  EXPECT_EQ(canvas.Count(kWhite), 56);
  SetBkMode(canvas.dc, OPAQUE);
  PatBlt(canvas.dc, 0, 0, 8, 8, PATCOPY);
  EXPECT_EQ(canvas.Count(RGB(0, 255, 0)), 56);
  SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
}

TEST(Bitmaps, MonochromeAndColourConversions) {
  // Monochrome device bitmaps take the destination's text (0) and background (1) colours.
  const BYTE rows[2] = {0x40, 0};  // 0 1 0 0
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, rows);
  HDC monoDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMono = SelectObject(monoDc, mono);
  Canvas canvas(4, 1);
  SetTextColor(canvas.dc, RGB(1, 2, 3));
  SetBkColor(canvas.dc, RGB(9, 8, 7));
  ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 4, 1, monoDc, 0, 0, SRCCOPY));
  EXPECT_EQ(canvas.At(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(canvas.At(1, 0), RGB(9, 8, 7));
  // Colour to monochrome: the source's background colour becomes 1, all else 0.
  canvas.pixels[2] = 0x00102030;
  // The colour equals pixel 2, which was written as 0x00102030, red byte first. The match is made
  // against the background colour of the source context, so it is set on the canvas and not on the
  // monochrome side.
  SetBkColor(canvas.dc, RGB(0x10, 0x20, 0x30));
  ASSERT_TRUE(BitBlt(monoDc, 0, 0, 4, 1, canvas.dc, 0, 0, SRCCOPY));
  // Reading a monochrome bitmap gives white for a 1 bit and black for a 0 bit, whatever colours
  // took part in the blit.
  EXPECT_EQ(GetPixel(monoDc, 2, 0), kWhite);
  EXPECT_EQ(GetPixel(monoDc, 0, 0), kBlack);
  SelectObject(monoDc, oldMono);
  DeleteDC(monoDc);
  DeleteObject(mono);
}

TEST(Bitmaps, OneBitDibUsesItsColourTable) {
  // BITMAPINFO declares room for one colour only, so a header followed by a table of the needed
  // length is laid out here and cast for the calls.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 8;
  info.header.biHeight = 2;  // bottom-up
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  // The fields of RGBQUAD are in the order blue, green, red, the reverse of the arguments of RGB.
  info.colours[0] = RGBQUAD{0, 0, 255, 0};              // red
  info.colours[1] = RGBQUAD{255, 0, 0, 0};              // blue
  // Rows of a device-independent bitmap are padded to 4 bytes, so the second row starts at index
  // 4. 0xF0 sets the left half of the bottom row to colour 1, and 0x0F sets the right half of the
  // top row.
  const BYTE bits[8] = {0xF0, 0, 0, 0, 0x0F, 0, 0, 0};  // bottom row first
  Canvas canvas(8, 2);
  SetTextColor(canvas.dc, RGB(0, 255, 0));  // not used for device-independent pixels
  ASSERT_EQ(
      SetDIBitsToDevice(canvas.dc, 0, 0, 8, 2, 0, 0, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
      2);
  EXPECT_EQ(canvas.At(0, 1), RGB(0, 0, 255));  // bottom row, bit set
  EXPECT_EQ(canvas.At(7, 1), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));  // top row
  EXPECT_EQ(canvas.At(7, 0), RGB(0, 0, 255));
  // Stretched twice as wide, mirrored top to bottom.
  Canvas wide(16, 2);
  // Starting at y = 2 with a height of -2 covers rows 1 and 0 and turns the picture over, so the
  // bottom row of the source lands on top. Its first pixel, blue, fills x = 0 and 1, as the width
  // is doubled.
  ASSERT_EQ(StretchDIBits(wide.dc, 0, 2, 16, -2, 0, 0, 8, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                          SRCCOPY),
            2);
  EXPECT_EQ(wide.At(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(wide.At(1, 0), RGB(0, 0, 255));
  EXPECT_EQ(wide.At(15, 1), RGB(0, 0, 255));
  // Refused: compressed pictures and palette indexes.
  info.header.biCompression = BI_RLE8;
  EXPECT_EQ(
      SetDIBitsToDevice(canvas.dc, 0, 0, 8, 2, 0, 0, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
      0);
}

TEST(Bitmaps, GetDIBitsAndSectionRecords) {
  Canvas canvas(3, 2);
  SetPixel(canvas.dc, 0, 0, RGB(255, 0, 0));
  SetPixel(canvas.dc, 2, 1, RGB(0, 0, 255));
  DIBSECTION section{};
  ASSERT_EQ(GetObjectA(canvas.bitmap, sizeof section, &section), int(sizeof section));
  EXPECT_EQ(section.dsBm.bmWidth, 3);
  EXPECT_EQ(section.dsBm.bmWidthBytes, 12);
  // The section reports the same address that CreateDIBSection handed out, so drawing calls and
  // direct access work on one memory.
  EXPECT_EQ(section.dsBm.bmBits, canvas.pixels);
  EXPECT_EQ(section.dsBmih.biHeight, -2);
  SelectObject(canvas.dc, canvas.old);  // GetDIBits wants the bitmap out of the context
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biBitCount = 24;
  // A positive height asks for rows from the bottom up although the section stores them from the
  // top down, so the call has to turn them over. The width is left at zero and filled in by the
  // call, as checked below.
  info.header.biHeight = 2;
  BYTE out[24] = {};
  ASSERT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, out, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  EXPECT_EQ(info.header.biSizeImage, 24u);  // rows of 9 bytes padded to 12
  EXPECT_EQ(info.header.biWidth, 3);
  // Bottom-up: the first row is the bottom one, blue at x = 2; pixels are B, G, R.
  const BYTE expected[24] = {255, 255, 255, 255, 255, 255, 255, 0,   0,   0, 0, 0,
                             0,   0,   255, 255, 255, 255, 255, 255, 255, 0, 0, 0};
  EXPECT_EQ(std::memcmp(out, expected, 24), 0);
  // To one bit per pixel: the standard black and white table, nearest colours.
  info.header.biBitCount = 1;
  BYTE mono[8] = {};
  ASSERT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, mono, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  EXPECT_EQ(info.colours[1].rgbRed, 255);
  // One bit per pixel with the leftmost in the highest bit: white, white, black is 110, which is
  // 0xC0. The second row starts at byte 4 because of the padding, and black, white, white is 011,
  // which is 0x60.
  EXPECT_EQ(mono[0], 0xC0);  // bottom row: white, white, blue (black)
  EXPECT_EQ(mono[4], 0x60);  // top row: red (black), white, white
  // Puts the canvas back as its destructor expects it, with the section selected and the first
  // bitmap in old.
  canvas.old = SelectObject(canvas.dc, canvas.bitmap);
}

TEST(Surfaces, WindowContextDrawsIntoItsPart) {
  std::vector<uint32_t> surface(10 * 6, 0x00FFFFFF);
  HWND window = reinterpret_cast<HWND>(0x1234);
  // The surface is 10 by 6 pixels with 10 pixels from row to row, and the context gets the part
  // that starts at 3,2 and is 4 wide and 3 high.
  HDC dc = vrplat::gdi::CreateSurfaceDC(window, surface.data(), 10, 6, 10, 3, 2, 4, 3);
  ASSERT_NE(dc, nullptr);
  // Deliberately larger than the part on each side: the fill has to be cut to the window's part,
  // or it would overwrite neighbours on the same surface.
  RECT all{-5, -5, 50, 50};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  int black = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
      EXPECT_EQ(surface[size_t(y * 10 + x)], inside ? 0u : 0x00FFFFFFu) << x << "," << y;
      black += inside;
    }
  EXPECT_EQ(black, 12);
  // Coordinates count from the corner of the part: 0,0 is the surface pixel 3,2, at index 2 * 10 +
  // 3 = 23. The part is 4 wide, so x = 4 is already outside, even though the surface has a pixel
  // there.
  EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(dc, 4, 0), CLR_INVALID);  // outside its part
  EXPECT_EQ(vrplat::gdi::CreateSurfaceDC(window, nullptr, 10, 6, 10, 0, 0, 1, 1), nullptr);
  EXPECT_TRUE(vrplat::gdi::ReleaseWindowDC(window, dc));
}

TEST(Surfaces, SavedAsPng) {
  Canvas canvas(16, 16);
  SelectObject(canvas.dc, GetStockObject(GRAY_BRUSH));
  Ellipse(canvas.dc, 2, 2, 14, 14);
  const char* home = std::getenv("VANDREL_HOME");
  std::string folder = home ? home : "/tmp";
  // The folder is made beforehand because SaveSurfacePng is expected to fail, not to create it,
  // when the folder is missing, as the check near the end shows.
  std::filesystem::create_directories(folder);
  std::string path = folder + "/picture.png";
  ASSERT_TRUE(vrplat::SaveSurfacePng(canvas.dc, path.c_str()));
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  unsigned char signature[8] = {};
  EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
  std::fclose(file);
  // The eight bytes with which a PNG file begins. They show that a PNG was written; the picture
  // itself is not decoded here.
  EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_FALSE(vrplat::SaveSurfacePng(canvas.dc, "/nonexistent-folder/x.png"));
  EXPECT_FALSE(vrplat::SaveBitmapPng(nullptr, path.c_str()));
}

TEST(Bitmaps, FourBitSectionBlitsThroughItsTable) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 16;
  info.header.biHeight = -1;
  info.header.biPlanes = 1;
  info.header.biBitCount = 4;
  // The three channels follow different rules, so a swapped channel or a wrong index gives a
  // colour that does not match. For i = 2 the entry is blue 32, green 253, red 6.
  for (int i = 0; i < 16; ++i) info.colours[i] = RGBQUAD{BYTE(i * 16), BYTE(255 - i), BYTE(i * 3), 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  // Two pixels share a byte, the left one in the high half. For i = 3 the byte is 0x67, pixels 6
  // and 7, so the pixel at x holds index x.
  for (int i = 0; i < 8; ++i) static_cast<BYTE*>(bits)[i] = BYTE((2 * i) << 4 | (2 * i + 1));
  HGDIOBJ old = SelectObject(dc, section);
  Canvas canvas(16, 1);
  ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 16, 1, dc, 0, 0, SRCCOPY));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(canvas.At(i, 0), RGB(i * 3, 255 - i, i * 16)) << i;
  // Drawing into the section picks the nearest entry of its table.
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(44, 241, 236)), RGB(45, 240, 240));
  // Entry 15 is RGB(45, 240, 240), off by 1, 1 and 4 from the colour asked for, while entry 14 is
  // off by 12 in blue. The index is stored in the high half of the byte, as pixel 0 is the left
  // one.
  EXPECT_EQ(static_cast<BYTE*>(bits)[0] >> 4, 15);
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
}

TEST(Bitmaps, StretchModesWhenShrinking) {
  // One black pixel in four: AND keeps it, OR and colour-on-colour lose it here.
  Canvas source(4, 1);
  SetPixel(source.dc, 1, 0, kBlack);
  struct Case {
    int mode;
    COLORREF expected;
  } cases[] = {{BLACKONWHITE, kBlack}, {WHITEONBLACK, kWhite}, {COLORONCOLOR, kWhite}};
  for (const Case& c : cases) {
    Canvas canvas(1, 1);
    SetStretchBltMode(canvas.dc, c.mode);
    // Four source pixels fall on one. BLACKONWHITE combines them with AND, so a single black pixel
    // wins; WHITEONBLACK uses OR, so the white ones win; COLORONCOLOR drops pixels, and the black
    // one at x = 1 is among those dropped.
    ASSERT_TRUE(StretchBlt(canvas.dc, 0, 0, 1, 1, source.dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(canvas.At(0, 0), c.expected) << c.mode;
  }
  // Enlarged and mirrored.
  Canvas wide(8, 1);
  ASSERT_TRUE(StretchBlt(wide.dc, 8, 0, -8, 1, source.dc, 0, 0, 4, 1, SRCCOPY));
  // The source row is .#.. and doubled it becomes ..##...., which mirrored gives ....##.. as
  // expected.
  EXPECT_EQ(wide.Picture(), "....##..\n");
}

TEST(Shapes, RoundRectAndRefusals) {
  Canvas canvas(12, 10);
  SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(RoundRect(canvas.dc, 1, 1, 11, 9, 6, 6));
  EXPECT_EQ(canvas.At(1, 1), kWhite);  // rounded corner
  EXPECT_EQ(canvas.At(1, 5), kBlack);  // straight side
  EXPECT_EQ(canvas.At(6, 1), kBlack);
  EXPECT_EQ(canvas.At(11, 5), kWhite);
  // An information context never draws; a stale handle is refused.
  HDC info = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_FALSE(Rectangle(info, 0, 0, 4, 4));
  EXPECT_EQ(GetPixel(info, 0, 0), CLR_INVALID);
  DeleteDC(info);
  // The handle was deleted one line above. Drawing through it fails with an error code, where the
  // information context before it was valid but unable to draw.
  EXPECT_FALSE(LineTo(info, 3, 3));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // The codes run from 1 to 16, so 0 is refused, and the result 0 cannot be taken for a previous
  // mode.
  EXPECT_EQ(SetROP2(canvas.dc, 0), 0);
  // Far-off shapes are refused or clipped without walking their whole extent.
  EXPECT_FALSE(Ellipse(canvas.dc, -2147483647, 0, 2147483647, 5));
  EXPECT_TRUE(Ellipse(canvas.dc, -100000000, -100000000, 100000000, 100000000));
  EXPECT_TRUE(PatBlt(canvas.dc, -60000000, -60000000, 120000000, 120000000, BLACKNESS));
  // The canvas has 12 * 10 = 120 pixels, and the huge blit must reach each of them after clipping.
  EXPECT_EQ(canvas.Count(kBlack), 120);
  // The distance from -2147483647 to 5 does not fit in a 32-bit integer, so the edges cannot be
  // worked out in that type and the polygon is refused.
  const POINT far[] = {{-2147483647, 0}, {5, 5}, {0, 9}};
  EXPECT_FALSE(Polygon(canvas.dc, far, 3));
  EXPECT_EQ(CreateHatchBrush(9, kBlack), nullptr);
  BITMAPINFO bad{};
  bad.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bad.bmiHeader.biWidth = 4;
  bad.bmiHeader.biHeight = 4;
  bad.bmiHeader.biPlanes = 1;
  bad.bmiHeader.biBitCount = 7;
  // The pointer starts with a value other than null, so the last check proves that the failing
  // call itself sets it to null. A depth of 7 bits is not one that a device-independent bitmap can
  // have.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(canvas.dc, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
}

}  // namespace gdi_test
