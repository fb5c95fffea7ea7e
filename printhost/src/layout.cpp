// Where a job's pages go on the sheets: N-up cells with their stepping, and poster tiles, each
// set up on the device context as a window onto the page's device units.
#include <algorithm>
#include <cstring>

#include "printhost/queuecode.h"
#include "printhost/translator.h"
#include "win32/gdi.h"

namespace printhost {

SheetLayout SheetLayout::FromSettings(const uint8_t* block) {
  auto word = [&](size_t offset) { return int32_t(Get32(block + offset)); };
  SheetLayout l;
  l.mode = uint32_t(word(1879));
  l.columns = std::max(1, word(1883));
  l.rows = std::max(1, word(1887));
  l.fillOrder = uint32_t(word(2287));
  l.scaleX = word(2291) > 0 ? word(2291) : 100;
  l.scaleY = word(2295) > 0 ? word(2295) : 100;
  l.reverse = word(2571) != 0;
  const uint8_t* table = block + 1891;
  for (int i = 0; i < 4; ++i) l.margins[i] = std::max(0, int32_t(Get32(table + 4 + 4 * i)));
  l.paperHeight = std::max(0, int32_t(Get32(table + 304)));
  l.paperWidth = std::max(0, int32_t(Get32(table + 308)));
  l.paperSwap = Get32(table + 332) == 2;
  // Large grids are bounded so that the cells keep a size.
  l.columns = std::min(l.columns, 64), l.rows = std::min(l.rows, 64);
  l.scaleX = std::min(l.scaleX, 10000), l.scaleY = std::min(l.scaleY, 10000);
  if (l.reverse) l.column = l.columns, l.row = l.rows;
  return l;
}

int SheetLayout::Tiles() const {
  if ((mode != 3 && mode != 4) || (scaleX <= 100 && scaleY <= 100)) return 1;
  return int((scaleX + 99) / 100) * int((scaleY + 99) / 100);
}

void SheetLayout::Tile(int t, int* tileColumn, int* tileRow) const {
  int across = std::max(1, int((scaleX + 99) / 100));
  *tileRow = (t + across - 1) / across - 1;
  *tileColumn = t - *tileRow * across;
}

bool SheetLayout::NewSheet() const {
  if (!NUp()) return true;
  return reverse ? (column == columns && row == rows) : (column == 1 && row == 1);
}

bool SheetLayout::Step() {
  if (!NUp()) return true;
  ++placed;
  sheetOpen = true;
  int32_t& fast = fillOrder == 1 ? column : row;
  int32_t& slow = fillOrder == 1 ? row : column;
  int32_t fastMax = fillOrder == 1 ? columns : rows, slowMax = fillOrder == 1 ? rows : columns;
  bool complete = false;
  if (!reverse) {
    if (++fast > fastMax) {
      fast = 1;
      if (++slow > slowMax) complete = true;
    }
  } else if (--fast < 1) {
    fast = fastMax;
    if (--slow < 1) complete = true;
  }
  if (complete) {
    column = reverse ? columns : 1, row = reverse ? rows : 1;
    placed = 0;
    sheetOpen = false;
  }
  return complete;
}

void SheetLayout::Place(HDC dc, int t) const {
  int dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  int pageW = std::max(1, GetDeviceCaps(dc, PHYSICALWIDTH)), pageH = std::max(1, GetDeviceCaps(dc, PHYSICALHEIGHT));
  auto dx = [&](int64_t spool) { return int(spool * dpiX / 1200); };
  auto dy = [&](int64_t spool) { return int(spool * dpiY / 1200); };
  if (NUp()) {
    int paperW = paperWidth ? dx(paperWidth) : pageW, paperH = paperHeight ? dy(paperHeight) : pageH;
    if (paperSwap) std::swap(paperW, paperH);
    int cellW = std::max(1, (paperW - dx(margins[0]) - dx(margins[2])) / columns);
    int cellH = std::max(1, (paperH - dy(margins[1]) - dy(margins[3])) / rows);
    double rx = double(cellW) / pageW, ry = double(cellH) / pageH;
    int fw = rx > ry ? int(pageW * ry) : cellW, fh = rx > ry ? cellH : int(pageH * rx);
    fw = std::max(1, fw * 95 / 100), fh = std::max(1, fh * 95 / 100);
    int gx = std::max(2, dx(12)), gy = std::max(2, dy(12));
    int ox = (cellW - gx - fw) / 2 + offX * fw / pageW, oy = (cellH - gy - fh) / 2 + offY * fh / pageH;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, pageW, pageH, nullptr);
    SetViewportExtEx(dc, fw, fh, nullptr);
    SetViewportOrgEx(dc, (column - 1) * cellW + dx(margins[0]) + ox - offX, (row - 1) * cellH + dy(margins[1]) + oy - offY,
                     nullptr);
    return;
  }
  if (Tiles() > 1) {
    int tileColumn, tileRow;
    Tile(t, &tileColumn, &tileRow);
    int w = GetDeviceCaps(dc, HORZSIZE) * 100 / 254 * dpiX / 10, h = GetDeviceCaps(dc, VERTSIZE) * 100 / 254 * dpiY / 10;
    w = std::max(1, w), h = std::max(1, h);
    int vw = w * scaleX / 100, vh = h * scaleY / 100;
    if (scaleY > 100) vw = vw * 95 / 100, vh = vh * 95 / 100;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, (tileColumn - 1) * w * 100 / scaleX, tileRow * h * 100 / scaleY, nullptr);
    SetWindowExtEx(dc, w, h, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetViewportExtEx(dc, std::max(1, vw), std::max(1, vh), nullptr);
  }
}

}  // namespace printhost
