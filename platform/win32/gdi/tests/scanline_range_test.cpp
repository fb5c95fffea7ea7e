// GetDIBits and SetDIBits with a run of scan lines: the caller's buffer holds only the lines
// of the run, the run's first scan line first in memory.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include <windows.h>

namespace scanlines {

const COLORREF kRows[4] = {RGB(10, 0, 0), RGB(0, 20, 0), RGB(0, 0, 30), RGB(40, 40, 0)};  // top to bottom

// A one-pixel-wide bitmap of four rows, in a memory context.
struct Column {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(1, 4, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  Column() {
    for (int y = 0; y < 4; ++y) SetPixel(dc, 0, y, kRows[y]);
  }
  ~Column() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

BITMAPINFO ThirtyTwoBits(LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 1;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

COLORREF FromQuad(uint32_t quad) { return RGB((quad >> 16) & 0xFF, (quad >> 8) & 0xFF, quad & 0xFF); }
uint32_t ToQuad(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

struct RunCase {
  const char* name;
  bool topDown;
  UINT start, lines;
  int answered;                   // lines the call answers
  std::vector<int> rowsInMemory;  // the bitmap rows (from the top) in the buffer, in memory order
};

const RunCase kRuns[] = {
    {"bottom-up, scan lines 1 and 2", false, 1, 2, 2, {2, 1}}, {"top-down, scan lines 1 and 2", true, 1, 2, 2, {1, 2}},
    {"bottom-up, the top line only", false, 3, 1, 1, {0}},     {"top-down, a run past the end", true, 3, 5, 1, {3}},
    {"bottom-up, all four", false, 0, 4, 4, {3, 2, 1, 0}},
};

TEST(ScanLineRuns, GetDIBitsFillsOnlyTheRun) {
  Column column;
  for (const RunCase& c : kRuns) {
    BITMAPINFO info = ThirtyTwoBits(c.topDown ? -4 : 4);
    std::vector<uint32_t> buffer(size_t(c.answered), 0xDEADBEEF);  // exactly the lines that come
    EXPECT_EQ(GetDIBits(column.dc, column.bitmap, c.start, c.lines, buffer.data(), &info, DIB_RGB_COLORS), c.answered)
        << c.name;
    for (size_t i = 0; i < buffer.size(); ++i)
      EXPECT_EQ(FromQuad(buffer[i]), kRows[c.rowsInMemory[i]]) << c.name << " memory row " << i;
  }
}

TEST(ScanLineRuns, SetDIBitsTakesOnlyTheRun) {
  for (const RunCase& c : kRuns) {
    Column column;
    BITMAPINFO info = ThirtyTwoBits(c.topDown ? -4 : 4);
    std::vector<uint32_t> buffer;
    for (int row : c.rowsInMemory) buffer.push_back(ToQuad(RGB(200, row * 10, 7)));
    // Deselected while it is written, as SetDIBits asks of a bitmap.
    SelectObject(column.dc, column.old);
    EXPECT_EQ(SetDIBits(column.dc, column.bitmap, c.start, c.lines, buffer.data(), &info, DIB_RGB_COLORS), c.answered)
        << c.name;
    SelectObject(column.dc, column.bitmap);
    for (int y = 0; y < 4; ++y) {
      bool written = false;
      for (int row : c.rowsInMemory) written = written || row == y;
      EXPECT_EQ(GetPixel(column.dc, 0, y), written ? RGB(200, y * 10, 7) : kRows[y]) << c.name << " row " << y;
    }
  }
}

}  // namespace scanlines
