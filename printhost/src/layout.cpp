// Where a job's pages go on the sheets: N-up cells with their stepping, strips and poster tiles,
// each set up on the device context as a window onto the page's device units.
#include <algorithm>
#include <cstring>

#include "printhost/queuecode.h"
#include "printhost/translator.h"
#include "win32/gdi.h"

namespace printhost {

namespace {

// The device's page in device units from its size in millimetres, at least a dot each way.
void MillimetrePage(HDC dc, int dpiX, int dpiY, int* w, int* h) {
  *w = std::max(1, GetDeviceCaps(dc, HORZSIZE) * 100 / 254 * dpiX / 10);
  *h = std::max(1, GetDeviceCaps(dc, VERTSIZE) * 100 / 254 * dpiY / 10);
}

}  // namespace

// Turns the offset o into a shift in device x and y. With bit 0x10 the side follows the page index
// and odd pages mirror even ones: flags 0x11 and o = 50 on a portrait page give dx = 50 for index
// 0 and dx = -50 for index 1. A landscape page gets the same value in dy.
void BindingShift(int32_t o, uint32_t flags, int pageIndex, bool landscape, int32_t* dx, int32_t* dy) {
  // (along, across): along the sheet's width for a portrait page, its height for a landscape one.
  auto put = [&](int32_t a, int32_t b, bool turned) {
    if (turned) *dx = b, *dy = a;
    else *dx = a, *dy = b;
  };
  *dx = *dy = 0;
  if (o == 0) return;
  // Without bit 0x10 both the page index and the landscape flag are ignored. The bits are tested
  // in order, so 1 wins over 2 and 2 over 4, and with none of them set the shift is -o in y.
  if (!(flags & 0x10)) {
    if (flags & 1) put(o, 0, false);
    else if (flags & 2) put(-o, 0, false);
    else if (flags & 4) put(0, o, false);
    else put(0, -o, false);
    return;
  }
  bool odd = pageIndex % 2 != 0;
  uint32_t toward = odd ? 2 : 1, away = odd ? 1 : 2, side = odd ? 8 : 4;
  if (flags & toward) put(o, 0, landscape);
  else if (flags & away) put(-o, 0, landscape);
  else if (flags & side) put(0, o, landscape);
  else put(0, -o, landscape);
}

// Reads fixed byte offsets without a length check, so the caller must pass a block of at least
// 2575 bytes; the last word read starts at 2571.
SheetLayout SheetLayout::FromSettings(const uint8_t* block) {
  auto word = [&](size_t offset) { return int32_t(Get32(block + offset)); };
  SheetLayout l;
  l.mode = uint32_t(word(1879));
  // Zero or negative counts become 1, because CellsOf divides by them.
  l.columns = std::max(1, word(1883));
  l.rows = std::max(1, word(1887));
  l.fillOrder = uint32_t(word(2287));
  l.scaleX = word(2291) > 0 ? word(2291) : 100;
  l.scaleY = word(2295) > 0 ? word(2295) : 100;
  l.reverse = word(2571) != 0;
  const uint8_t* table = block + 1891;
  // Four margins follow each other from table + 4 in the order left, top, right, bottom, as
  // CellsOf uses them. Negative ones count as none.
  for (int i = 0; i < 4; ++i) l.margins[i] = std::max(0, int32_t(Get32(table + 4 + 4 * i)));
  l.paperHeight = std::max(0, int32_t(Get32(table + 304)));
  l.paperWidth = std::max(0, int32_t(Get32(table + 308)));
  l.orientation = Get32(table + 332);
  l.paperSwap = l.orientation == 2;
  l.borders = word(2279) != 0;
  l.numbers = word(2283) != 0;
  // Large grids are bounded so that the cells keep a size, and posters to ten times the page
  // each way, so that a page is drawn at most a hundred times.
  l.columns = std::min(l.columns, 64), l.rows = std::min(l.rows, 64);
  l.scaleX = std::min(l.scaleX, 1000), l.scaleY = std::min(l.scaleY, 1000);
  // Reverse order starts on the last cell. This has to follow the bounding above: with 100 columns
  // asked for, a start at column 100 would never match the 64 that NewSheet compares with.
  if (l.reverse) l.column = l.columns, l.row = l.rows;
  return l;
}

// Sheets needed for one poster page, each scale rounded up to whole hundreds: 250 by 150 gives 3 *
// 2 = 6. One scale above 100 is enough to make a poster in modes 3 and 4.
int SheetLayout::Tiles() const {
  if ((mode != 3 && mode != 4) || (scaleX <= 100 && scaleY <= 100)) return 1;
  return int((scaleX + 99) / 100) * int((scaleY + 99) / 100);
}

// Here t counts from 1, and the results differ in base: the column starts at 1, the row at 0. With
// scaleX 250 there are 3 across, so t = 5 gives row (5 + 2) / 3 - 1 = 1 and column 5 - 3 = 2.
// Place relies on this when it subtracts one from the column alone.
void SheetLayout::Tile(int t, int* tileColumn, int* tileRow) const {
  int across = std::max(1, int((scaleX + 99) / 100));
  *tileRow = (t + across - 1) / across - 1;
  *tileColumn = t - *tileRow * across;
}

// Rounds up, so a partly filled last strip counts: 5000 over 2400 gives 3. The sum is taken in 64
// bits so that a large width cannot overflow, and the result stops at 100.
int SheetLayout::StripCount(int32_t pageWidth, int32_t stripWidth) {
  if (pageWidth <= 0 || stripWidth <= 0) return 1;
  int64_t count = (int64_t(pageWidth) + stripWidth - 1) / stripWidth;
  return int(std::min<int64_t>(count, 100));
}

// True while the cursor stands on the cell where a sheet begins, which is the last cell in reverse
// order. Outside N-up each page takes a new sheet.
bool SheetLayout::NewSheet() const {
  if (!NUp()) return true;
  return reverse ? (column == columns && row == rows) : (column == 1 && row == 1);
}

// Moves the cursor to the next cell and returns true when the sheet is full. Place reads the same
// cursor, so a page must be placed before the step that follows it. On a 2 by 2 grid with
// fillOrder 1 the cursor goes (1,1), (2,1), (1,2), (2,2) as column and row; the fourth step
// returns true and puts it back on (1,1).
bool SheetLayout::Step() {
  if (!NUp()) return true;
  ++placed;
  sheetOpen = true;
  // References let one piece of code serve both orders: the fast index moves with each page, the
  // slow one only when the fast one wraps.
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
    // The slow index has just run one past its range, so both are put back on the starting cell
    // before the next page is placed.
    column = reverse ? columns : 1, row = reverse ? rows : 1;
    placed = 0;
    sheetOpen = false;
  }
  return complete;
}

// Paper sizes and margins are in 1200ths of an inch, so 1200 of them at 600 dpi make 600 dots. A
// paper size of 0 falls back to the device's physical page.
SheetLayout::Cells SheetLayout::CellsOf(HDC dc) const {
  int dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  int pageW = std::max(1, GetDeviceCaps(dc, PHYSICALWIDTH)), pageH = std::max(1, GetDeviceCaps(dc, PHYSICALHEIGHT));
  int paperW = paperWidth ? int(int64_t(paperWidth) * dpiX / 1200) : pageW;
  int paperH = paperHeight ? int(int64_t(paperHeight) * dpiY / 1200) : pageH;
  if (paperSwap) std::swap(paperW, paperH);
  int left = int(int64_t(margins[0]) * dpiX / 1200), right = int(int64_t(margins[2]) * dpiX / 1200);
  int top = int(int64_t(margins[1]) * dpiY / 1200), bottom = int(int64_t(margins[3]) * dpiY / 1200);
  // Device coordinates begin at the printable area's corner, not the paper's edge, so the physical
  // offset is taken off the margins. The division drops its remainder, which stays blank at the
  // right and bottom.
  return {std::max(1, (paperW - left - right) / columns), std::max(1, (paperH - top - bottom) / rows), left - offX,
          top - offY};
}

// Draws borders and page numbers for one sheet, where count is the number of cells that hold a
// page. The member pageNumber moves on here, so numbering runs through from sheet to sheet and a
// second call for the same sheet would number it differently.
void SheetLayout::DrawSheet(HDC dc, int count) {
  if (!NUp() || (!borders && !numbers)) return;
  int dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  Cells c = CellsOf(dc);
  int tx = std::max(2, 12 * dpiX / 1200), ty = std::max(2, 12 * dpiY / 1200);
  // Place leaves a scaled mapping behind; the cells are in device dots, so the mapping is reset
  // first. It is not put back afterwards, as Place sets a full mapping for each N-up page.
  SetMapMode(dc, MM_TEXT);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  HFONT font = nullptr;
  TEXTMETRICA metrics{};
  if (numbers) {
    // A negative height asks GDI for the character height without internal leading, which is what
    // a point size means.
    font = CreateFontA(-(dpiX * NumberPoints() / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_ONLY_PRECIS, 0,
                       DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN, "Times New Roman");
  }
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  if (font) GetTextMetricsA(dc, &metrics);
  UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  COLORREF oldColour = SetTextColor(dc, RGB(0, 0, 0));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
  // The cells in stepping order: across first or down first, from the last in reverse order.
  int cells = columns * rows;
  for (int i = 0; i < cells; ++i) {
    // Must visit the cells in the same order as Step, or the numbers land on the wrong pages. With
    // 3 columns, 2 rows and fillOrder 1, i = 4 gives column 1, row 1, counted from 0.
    int fast = i % (fillOrder == 1 ? columns : rows), slow = i / (fillOrder == 1 ? columns : rows);
    int col = fillOrder == 1 ? fast : slow, row = fillOrder == 1 ? slow : fast;
    if (reverse) col = columns - 1 - col, row = rows - 1 - row;
    int x = c.left + col * c.cellW, y = c.top + row * c.cellH;
    if (borders) {
      // Each cell draws its right and bottom edge; left and top edges are drawn only in the first
      // column and row, so neighbours share one line.
      RECT r{x + c.cellW - tx, y, x + c.cellW, y + c.cellH};
      FillRect(dc, &r, black);
      r = {x, y + c.cellH - ty, x + c.cellW, y + c.cellH};
      FillRect(dc, &r, black);
      if (col == 0) r = {x, y, x + tx, y + c.cellH}, FillRect(dc, &r, black);
      if (row == 0) r = {x, y, x + c.cellW, y + ty}, FillRect(dc, &r, black);
    }
    // Cells past count on a partly filled sheet still get borders but no number.
    if (font && i < count) {
      std::string text = std::to_string(pageNumber++);
      int width = int(text.size()) * metrics.tmAveCharWidth;
      TextOutA(dc, x + c.cellW / 2 - width / 2, y + c.cellH - 2 * ty, text.c_str(), int(text.size()));
    }
  }
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
  SetTextAlign(dc, oldAlign);
  // The font has to be selected out of the context before it can be deleted.
  if (font) SelectObject(dc, oldFont), DeleteObject(font);
}

// The first case that applies decides: N-up, strips, fit to paper, then poster. If none does, the
// context's mapping is left as it was. The index t counts from 1 and matters only to strips and
// posters.
void SheetLayout::Place(HDC dc, int t) {
  int dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  int pageW = std::max(1, GetDeviceCaps(dc, PHYSICALWIDTH)), pageH = std::max(1, GetDeviceCaps(dc, PHYSICALHEIGHT));
  auto dx = [&](int64_t spool) { return int(spool * dpiX / 1200); };
  auto dy = [&](int64_t spool) { return int(spool * dpiY / 1200); };
  if (NUp()) {
    Cells cells = CellsOf(dc);
    int cellW = cells.cellW, cellH = cells.cellH;
    // The smaller ratio scales both sides, so the page keeps its shape. A 5000 by 7000 page in a
    // 2500 by 1750 cell has ratios 0.5 and 0.25 and becomes 1250 by 1750, then 1187 by 1662 at 95
    // %.
    double rx = double(cellW) / pageW, ry = double(cellH) / pageH;
    int fw = rx > ry ? int(pageW * ry) : cellW, fh = rx > ry ? cellH : int(pageH * rx);
    fw = std::max(1, fw * 95 / 100), fh = std::max(1, fh * 95 / 100);
    int gx = std::max(2, dx(12)), gy = std::max(2, dy(12));
    // Centres the page in what the border line leaves of the cell, then adds the unprintable
    // offset at the page's reduced scale, since page coordinates start at the printable corner.
    int ox = (cellW - gx - fw) / 2 + offX * fw / pageW, oy = (cellH - gy - fh) / 2 + offY * fh / pageH;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, pageW, pageH, nullptr);
    SetViewportExtEx(dc, fw, fh, nullptr);
    SetViewportOrgEx(dc, (column - 1) * cellW + cells.left + ox, (row - 1) * cellH + cells.top + oy, nullptr);
    return;
  }
  if (strips) {
    // Strip t: the page's t-th sheet width of device units, at 95 % of the sheet.
    if (int64_t(scaleY) * scaleY / 100 <= 0) scaleY = 100;
    int w, h;
    MillimetrePage(dc, dpiX, dpiY, &w, &h);
    SetMapMode(dc, MM_ANISOTROPIC);
    // Strip 2 starts one page width w into the page; a t of 0 is treated as strip 1.
    SetWindowOrgEx(dc, w * (std::max(1, t) - 1), 0, nullptr);
    SetWindowExtEx(dc, w, h, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetViewportExtEx(dc, std::max(1, w * 95 / 100), std::max(1, h * 95 / 100), nullptr);
    return;
  }
  if (mode == 1) {
    // Fit to paper: the page's device size into the paper less its margins.
    int paperW = paperWidth ? dx(paperWidth) : pageW, paperH = paperHeight ? dy(paperHeight) : pageH;
    if (paperSwap) std::swap(paperW, paperH);
    int printW = std::max(1, paperW - dx(margins[0]) - dx(margins[2]));
    int printH = std::max(1, paperH - dy(margins[1]) - dy(margins[3]));
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, pageW, pageH, nullptr);
    SetViewportExtEx(dc, printW, printH, nullptr);
    SetViewportOrgEx(dc, dx(margins[0]) - offX * pageW / printW, dy(margins[1]) - offY * pageH / printH, nullptr);
    return;
  }
  if (Tiles() > 1) {
    int tileColumn, tileRow;
    Tile(t, &tileColumn, &tileRow);
    int w, h;
    MillimetrePage(dc, dpiX, dpiY, &w, &h);
    int vw = w * scaleX / 100, vh = h * scaleY / 100;
    if (scaleY > 100) vw = vw * 95 / 100, vh = vh * 95 / 100;
    SetMapMode(dc, MM_ANISOTROPIC);
    // The window origin is in unscaled page units, so it advances by less than a page per tile.
    // With w = 4800 and both scales 200, column 2 starts at 2400. The viewport is 9600 wide, cut
    // to 9120, so a sheet shows slightly more than 2400 units and neighbouring tiles overlap.
    SetWindowOrgEx(dc, (tileColumn - 1) * w * 100 / scaleX, tileRow * h * 100 / scaleY, nullptr);
    SetWindowExtEx(dc, w, h, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetViewportExtEx(dc, std::max(1, vw), std::max(1, vh), nullptr);
  }
}

}  // namespace printhost
