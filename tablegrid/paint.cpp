// Painting the grid: the area outside it, the separator strips and grid lines in their
// looks, the headings, the data cells of the rows in view (read from the engine while
// painting, never more), the record marker, and the heading, text and number renderers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "coresvc/apputil.h"
#include "coresvc/bitmap.h"
#include "coresvc/dbsvc.h"
#include "coresvc/hyperlink.h"
#include "coresvc/resload.h"
#include "tgedit.h"
#include "tgviewer.h"
#include "vrplat/lebytes.h"
#include "deskproto/commands.h"

namespace tablegrid {

namespace {

// An empty or inverted rectangle is skipped, so callers may pass strips that work out to nothing.
// The brush belongs to the cache and must not be deleted here.
void Fill(HDC dc, const RECT& r, DWORD color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = GetCachedBrush(color);
  if (b) FillRect(dc, &r, b);
}

// The old pen goes back before returning, so a cached pen is not left selected when the cache is
// flushed. LineTo leaves out its end point: a line from y 0 to y 10 covers 0 to 9.
void Line(HDC dc, HPEN pen, int x1, int y1, int x2, int y2) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
}

// Fills just the parts of the client area that the grid leaves free, then the freeze bar and the
// frame over them. The order matters, because the bar lies inside the bottom area that was just
// filled.
void PaintBackground(TVWindow* v, HDC dc) {
  RECT client{0, 0, v->clientWidth, v->clientHeight};
  RECT g = GridRect(v, true);
  LONG f = Frame(v);
  // With no frame (f is 0) this rectangle is empty and Fill skips it; with f at 1 it covers x 1
  // and 2.
  Fill(dc, RECT{f, g.top, 3 * f, client.bottom}, v->backgroundColor);
  if (g.right < client.right) Fill(dc, RECT{g.right, g.top, client.right, g.bottom}, v->backgroundColor);
  if (g.bottom < client.bottom) Fill(dc, RECT{g.left, g.bottom, client.right, client.bottom}, v->backgroundColor);
  if (FreezeBar(v)) {
    // The freeze bar along the bottom, with its two freeze boxes: the second only while the
    // columns are not scrolled.
    RECT panel{g.left, client.bottom - f - 2 - FreezeBar(v) - 2, g.right, client.bottom - f};
    // COLOR_MENU is a system colour index, not an RGB value; the high bit is set to tell the two
    // apart.
    Fill(dc, panel, 0x80000000 | COLOR_MENU);
    DrawEdge(dc, &panel, BDR_RAISEDINNER, BF_RECT);
    RECT first = FreezeBox(v), second = FreezeBox2(v);
    DrawGridBitmap(dc, v->memoryDc, GRID_BITMAP_FIRST, first.left, first.top, 8, 8, SRCAND);
    if (second.right > second.left)
      DrawGridBitmap(dc, v->memoryDc, GRID_BITMAP_FIRST + 1, second.left, second.top, 8, 8, SRCAND);
    // The tip belongs to the window, so it is set only when painting on the window's own DC. The
    // larger right edge is taken because the second box may be empty, and then the first box alone
    // counts.
    if (dc == v->dc)
      SetFreezeBoxTip(v, RECT{first.left, first.top, std::max(first.right, second.right), first.bottom});
  }
  if (f) {
    HPEN white = GetCachedPen(0xFFFFFF, PS_SOLID), grey = GetCachedPen(0x808080, PS_SOLID);
    // White runs up the left side and along the top first, grey down the right and along the
    // bottom after it, so the two corners where the colours meet end up grey.
    Line(dc, white, 0, client.bottom - 1, 0, 0);
    Line(dc, white, 0, 0, client.right, 0);
    Line(dc, grey, client.right - 1, 0, client.right - 1, client.bottom);
    Line(dc, grey, 0, client.bottom - 1, client.right, client.bottom - 1);
  }
}

// Lays the separators in the plain grid colour; DrawGridLines later draws its looks over them.
// Column -1 stands for the strip before the first column. The visibility values must have been
// cached for this pass: -1 skips a column, 1 ends the walk.
void PaintStrips(TVWindow* v, HDC dc) {
  RECT band{Frame(v), Frame(v), GridRect(v, true).right, Band(v)};
  Fill(dc, band, v->gridColor);
  Fill(dc, ColumnSeparatorRect(v, -1, true), v->gridColor);
  for (LONG i = 0; i < v->columnCount; ++i) {
    if (v->columns[i].visibility == -1) continue;
    if (v->columns[i].visibility == 1) break;
    Fill(dc, ColumnSeparatorRect(v, i, true), v->gridColor);
  }
  for (LONG r = 0; r < v->rowsInView; ++r) Fill(dc, RowSeparatorRect(v, r, true), v->gridColor);
}

// The grid lines of spacing -1 (3-D) and of spacing n above 0 (n dark lines, 2 apart,
// with light lines between them); spacing 0 leaves the one-pixel strips.
void DrawGridLines(TVWindow* v, HDC dc) {
  LONG n = v->gridLines.spacing;
  if (n == 0) return;
  HPEN dark, light;
  if (n == -1) {
    dark = GetCachedPen(0x808080, PS_SOLID);
    light = GetCachedPen(0xFFFFFF, PS_SOLID);
    // From here on n is 1 for the 3-D look too, so the code below has to test gridLines.spacing,
    // not n, to tell 3-D from a single line.
    n = 1;
  } else {
    dark = GetCachedPen(v->gridLines.color, int(v->gridLines.lineStyle));
    light = GetCachedPen(v->highlightColor, PS_SOLID);
  }
  RECT g = GridRect(v, true);
  LONG top = Frame(v);
  // Draws one group of n lines starting at base. With n at 3 and base 10, dark lines fall on 10,
  // 12 and 14 and light ones on 11 and 13. The last dark line gets no light neighbour, except in
  // 3-D, where the pair is 10 dark and 11 light.
  auto lines = [&](bool horizontal, LONG base, LONG from, LONG to) {
    for (LONG k = 0; k < n; ++k) {
      LONG at = base + 2 * k;
      if (horizontal)
        Line(dc, dark, from, at, to, at);
      else
        Line(dc, dark, at, from, at, to);
      if (k < n - 1 || v->gridLines.spacing == -1) {
        if (horizontal)
          Line(dc, light, from, at + 1, to, at + 1);
        else
          Line(dc, light, at + 1, from, at + 1, to);
      }
    }
  };
  if (v->gridLines.headingLines) {
    // With top 1 and a heading height of 20, the query look puts the line at 23, under the
    // heading, and the other look at 13, through its middle. The 3-D look overrides both with 23.
    LONG y = v->gridLines.queryLook ? top + 2 + LONG(v->headingHeight) : top + LONG(v->headingHeight) / 2 + 2;
    if (v->gridLines.spacing == -1) y = top + LONG(v->headingHeight) + 2;
    lines(true, y, g.left, g.right - (v->gridLines.columnLines ? 2 : 0));
  }
  if (v->gridLines.columnLines) {
    // When the heading line runs through the middle of the headings, the column lines start at
    // that height instead of crossing the upper half; otherwise they start at the top.
    LONG y0 = v->gridLines.headingLines && !v->gridLines.queryLook ? top + LONG(v->headingHeight) / 2 : top;
    LONG y1 = v->gridLines.rowLines ? g.bottom - 2 : g.bottom;
    // The round for -1 draws the line at the left edge of the grid, which has no column of its own
    // to take a position from.
    for (LONG i = -1; i < v->columnCount; ++i) {
      if (i >= 0 && v->columns[i].visibility == -1) continue;
      if (i >= 0 && v->columns[i].visibility == 1) break;
      LONG x = i < 0 ? Frame(v) + 2 : v->columns[i].right + 2 + XShift(v, i, true);
      lines(false, x, y0, y1);
    }
  }
  if (v->gridLines.rowLines)
    for (LONG r = 0; r < v->rowsInView; ++r) lines(true, RowSeparatorRect(v, r, true).top + 2, g.left, g.right);
}

// Both colours are resolved before the comparison, because the DC reports plain RGB values while a
// stored colour may be a system colour index. The DC is touched only when something changes.
void SetColors(HDC dc, DWORD text, DWORD back) {
  COLORREF t = ResolveColor(text), b = ResolveColor(back);
  if (GetTextColor(dc) != t) SetTextColor(dc, t);
  if (GetBkColor(dc) != b) SetBkColor(dc, b);
}

// Tells whether a column's heading is drawn pressed. The record number column is ruled out first,
// whatever the mode. Modes 3 and 4 mark the other columns, mode 2 goes by the per-column flags (a
// null array marks none), and other modes mark the current column.
bool Marked(TVWindow* v, LONG column) {
  if (column == 0 && v->hasRecordNumberColumn) return false;
  if (v->selectionMode == 3 || v->selectionMode == 4) return true;
  if (v->selectionMode == 2) return v->selectedColumns && v->selectedColumns[column];
  return column == v->currentColumn;
}

// The range is inclusive, and last may lie past the final column, since the loop also stops at
// columnCount. The visibility values must be cached beforehand.
void PaintHeadings(TVWindow* v, HDC dc, LONG first, LONG last) {
  for (LONG i = first; i <= last && i < v->columnCount; ++i) {
    TVColumn& c = v->columns[i];
    if (c.visibility == -1) continue;
    if (c.visibility == 1) break;
    RECT r = HeadingRect(v, i, true);
    if (r.right <= r.left) continue;
    if (IsLiveQueryView(v) && c.desc.type != 0) {
      // The field-type icon at the left, clipped to the heading.
      DrawGridBitmap(dc, v->memoryDc, GRID_BITMAP_FIELD_TYPE, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SRCCOPY);
      // The text and the edge drawn below use what is left of the heading beside the icon: a
      // heading from 100 with an icon 16 wide continues at 116.
      r.left += GridBitmapOf(GRID_BITMAP_FIELD_TYPE).width;
    }
    CellPaintRecord cell{};
    cell.dc = dc;
    cell.cell = r;
    cell.text = c.heading;
    cell.options = c.fieldNumber;
    cell.brush = GetCachedBrush(c.props.headingColor);
    cell.textFlags = WORD(c.props.headingTextFlags);
    // For headings this field is a fill mode, not a font height: 1 fills the whole cell, 0 just
    // the box behind the text. The 0 case keeps the heading line through the middle visible on
    // both sides of the text.
    cell.heightOrMode = !v->gridLines.queryLook && v->gridLines.headingLines && v->gridLines.spacing != 0 ? 0 : 1;
    // The corner heading above the record numbers gets its text in its own background colour, so
    // the text does not show.
    bool corner = i == 0 && v->hasRecordNumberColumn && IsThreeStyle(v);
    SetColors(dc, corner ? c.props.headingColor : c.props.headingTextColor, c.props.headingColor);
    HGDIOBJ oldFont = SelectObject(dc, c.props.headingFont);
    if (c.headingRenderer) c.headingRenderer(&cell);
    SelectObject(dc, oldFont);
    if (IsThreeStyle(v)) {
      if (Marked(v, i)) {
        DrawEdge(dc, &r, BDR_SUNKENINNER, BF_TOPLEFT);
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
      } else {
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
      }
    }
  }
}

// A cell's tip: a BLOB cell's shows its column's heading; another's shows its text when the
// text needs more room than the cell has.
void CellTip(TVWindow* v, LONG row, LONG column, const RECT& cell, const char* text) {
  const TVColumn& c = v->columns[column];
  bool wide = c.desc.type == 3;
  if (!wide && text && *text) {
    // DT_CALCRECT draws nothing; it moves the right edge to where the text would end. A cell from
    // 100 to 150 with text 60 wide gives 160, which is past 150, so the tip is wanted.
    RECT need = cell;
    HGDIOBJ old = SelectObject(v->dc, c.props.dataFont);
    DrawTextA(v->dc, text, -1, &need, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(v->dc, old);
    wide = need.right > cell.right;
  }
  SetCellTip(v, row, column, cell, wide ? text : nullptr);
}

// Blanks the rows from fromRow down after a failed read, so that no old contents stay on the
// screen as if they were current.
void FillRows(TVWindow* v, HDC dc, LONG fromRow) {
  for (LONG r = fromRow; r < v->rowsInView; ++r) Fill(dc, RowRect(v, r, true), v->backgroundColor);
}

// Both ranges are inclusive. The rows are read inside one engine read batch: if it can't be opened
// the rows are blanked and the function returns at once, while a read error further on leaves the
// row loop and still reaches endReadBatch.
void PaintCells(TVWindow* v, HDC dc, LONG firstRow, LONG lastRow, LONG firstColumn, LONG lastColumn) {
  if (v->rowsInView <= 0) return;
  EngineCalls& e = Engine();
  int r = e.beginReadBatch(v->cursor, 1, v->pendingRecord);
  // ZQE_BOF is not treated as a failure here; painting goes on as after a successful start.
  if (r && r != ZQE_BOF) {
    ReportViewError(v, r);
    FillRows(v, dc, firstRow);
    return;
  }
  // The record number of the first row painted: the current one's, counted once per pass.
  const bool newRow = HasNewRow(v);
  DWORD number = v->hasRecordNumberColumn && firstColumn == 0 ? CurrentRowNumber(v) : 0;
  // Moves the number back from the current row to the first painted one: number 120 on row 5 gives
  // 117 for row 2. Zero means that no number is known and stays zero.
  if (number) number = DWORD(LONG(number) - v->currentRow + firstRow);
  // The record properties only for the deletion marks: asking them costs the engine the
  // record's place in the cursor's order.
  ZqeRecProps props{};
  ZqeRecProps* asked = ShowsDeletionMarks(v) ? &props : nullptr;
  // The cursor walks the rows' records from the current one; the new row is not among them.
  LONG at = 0;
  // Until one record has been read, the cursor stands on the current record without its having
  // been fetched, so the shortcut to the next record must not be used even for offset 1.
  bool read = false;
  // Reads the record of a row into v->record. Offsets count from the current record: for rows at
  // -3, -2 and -1, the first is reached by skipping three back and reading there, the others by
  // plain next-record calls. A row that does not follow the last one read takes the skip again.
  auto readRow = [&](LONG row) -> int {
    const LONG want = CursorOffsetOfRow(v, row);
    // Cleared before each read, so the deleted flag of the previously read record can't carry
    // over.
    props = ZqeRecProps{};
    int rr;
    if (read && want == at + 1) {
      rr = e.nextRecord(v->cursor, 0, v->record, asked);
    } else {
      rr = SkipRecords(v, want - at);
      if (!rr) rr = e.getRecord(v->cursor, 0, v->record, asked);
    }
    at = want;
    read = true;
    return rr;
  };
  RECT client{0, 0, v->clientWidth, v->clientHeight};
  char text[512];
  for (LONG row = firstRow; row <= lastRow; ++row, number = number ? number + 1 : 0) {
    const bool isNewRow = newRow && row == v->currentRow;
    if (!isNewRow) {
      r = readRow(row);
      if (r) {
        ReportViewError(v, r);
        if (row > firstRow) OutputDebugStringA("DbiGetNextRecord returned an error\r\n");
        // The rows above keep what was painted; this one and those below are blanked, since the
        // cursor's place can't be relied on after an error.
        FillRows(v, dc, row);
        break;
      }
    }
    // The current row shows the record being edited: what was typed into its fields is in the
    // edit buffer before it is posted. BLOB cells of a stored record show what is stored.
    BYTE* const edited = row == v->currentRow ? v->pendingRecord : nullptr;
    // ResolveCellLook takes the record number from here for the column with field number 0, which
    // has no field to read.
    v->paintNumber = number;
    for (LONG i = firstColumn; i <= lastColumn && i < v->columnCount; ++i) {
      TVColumn& c = v->columns[i];
      // A column of zero width is passed over even when it counts as visible.
      if (c.visibility == -1 || c.props.width == 0) continue;
      if (c.visibility == 1) break;
      RECT cellRect = (i == 0 && v->hasRecordNumberColumn && IsThreeStyle(v)) ? RecordNumberCellRect(v, row, true)
                                                                              : CellRect(v, row, i, true);
      CellPaintRecord cell{};
      cell.dc = dc;
      cell.cell = cellRect;
      cell.client = client;
      cell.window = v->window;
      cell.brush = GetCachedBrush(c.props.dataColor);
      cell.textFlags = WORD(c.props.dataTextFlags);
      cell.heightOrMode = c.props.dataFontHeight;
      cell.options = 1 | (c.props.dataColorSolid ? 2 : 0);
      // The BLOB context and the text buffer are locals, so a renderer must finish with them
      // before it returns and keep no pointer to them.
      BlobCellContext blob{};
      if (c.desc.type == 3) {
        text[0] = 0;
        blob.link = v->link;
        blob.record = isNewRow ? v->pendingRecord : v->record;
        blob.fieldNumber = c.fieldNumber;
        blob.subType = c.desc.subType;
        blob.textLength = c.desc.units1;
        blob.magnification = c.props.magnification;
        // The cell asks for a placeholder unless the column shows BLOBs completely or this is the
        // current cell.
        blob.placeholder = !c.props.completeDisplay && !(row == v->currentRow && i == v->currentColumn);
        cell.blob = &blob;
        // This resource number stands when the subtype is not in the table below; subtype 24, for
        // example, replaces it with 10102. PlaceholderRenderer loads the string.
        cell.placeholder = 10110;
        static const struct {
          WORD sub;
          LONG id;
        } kPlaceholders[] = {{22, 10100}, {23, 10101}, {24, 10102}, {25, 10103}, {26, 10104}, {27, 10105}, {28, 10106}};
        for (auto& p : kPlaceholders)
          if (p.sub == c.desc.subType) cell.placeholder = p.id;
      } else {
        LONG fr = FieldTextOf(v, i, edited ? edited : v->record, text, sizeof text);
        if (fr) {
          // A field that can't be turned into text is shown as an empty cell; the rest of the row
          // is still painted.
          text[0] = 0;
        }
      }
      cell.text = text;
      // The look must be judged by the record whose value is shown: the edit buffer for the
      // current row, but the stored record for a BLOB column unless the row is new.
      CellLook look = ResolveCellLook(v, c, edited && (isNewRow || c.desc.type != 3) ? edited : v->record);
      if (c.desc.type != 3 && CellShowsHyperlink(text)) {
        // A link is drawn in the link colour with the column's own data font.
        look.textColor = GetHyperlinkColor();
        look.font = c.props.dataFont;
        look.fontHeight = c.props.dataFontHeight;
      }
      // The brush was made for the column's own colour and is replaced only when a range gives
      // another one.
      if (look.color != c.props.dataColor) cell.brush = GetCachedBrush(look.color);
      cell.heightOrMode = look.fontHeight;
      cell.options = 1 | (look.solid ? 2 : 0);
      SetColors(dc, look.textColor, look.color);
      HGDIOBJ oldFont = SelectObject(dc, look.font);
      // Some field types have no renderer; their cells are just filled, which also removes what
      // stood there before.
      if (c.dataRenderer)
        c.dataRenderer(&cell);
      else if (cell.brush)
        FillRect(dc, &cellRect, cell.brush);
      SelectObject(dc, oldFont);
      if (i == 0 && v->hasRecordNumberColumn && IsThreeStyle(v)) DrawEdge(dc, &cellRect, BDR_RAISEDINNER, BF_RECT);
      // The mark is drawn after the renderer because it covers the left 16 pixels of the first
      // column, or less in a narrower cell. The 13 by 11 bitmap is centred there: in a cell at 0,
      // 0 that is 20 high it lands at 1, 4.
      if (i == 0 && ShowsDeletionMarks(v)) {
        RECT mark{cellRect.left, cellRect.top, std::min(cellRect.left + 16, cellRect.right), cellRect.bottom};
        if (cell.brush) FillRect(dc, &mark, cell.brush);
        DrawGridBitmap(dc, v->memoryDc, props.deleted ? GRID_BITMAP_DELETED : GRID_BITMAP_KEPT,
                       (mark.left + mark.right - 13) / 2, (mark.top + mark.bottom - 11) / 2, 13, 11, SRCCOPY);
      }
      if (dc == v->dc) CellTip(v, row, i, cellRect, c.desc.type == 3 ? c.heading : text);
      // The value 0xFFFFFFFF means no frame. The frame comes last in the cell so that neither the
      // renderer nor the deletion mark paints over it.
      if (row == v->currentRow && i == v->currentColumn && v->frameColor != 0xFFFFFFFF) {
        // The current-cell frame.
        HBRUSH frame = GetCachedBrush(v->frameColor);
        if (frame) FrameRect(dc, &cellRect, frame);
      }
    }
  }
  // Back to zero, so that a look resolved outside a painting pass takes the record number as blank
  // instead of using a stale one.
  v->paintNumber = 0;
  e.endReadBatch(v->cursor);
}

// The painting loops read the stored visibility instead of working it out per column, so this must
// run before them whenever the columns or the scroll position may have changed.
void CacheVisibility(TVWindow* v) {
  for (LONG i = 0; i < v->columnCount; ++i) v->columns[i].visibility = ColumnVisibility(v, i, false, 0);
}

}  // namespace

// Starts from the column's own colours and font and replaces the whole set when the value falls in
// one of the column's ranges. Without ranges, for a field type that can't have them, or when the
// field can't be read, the column's look stands.
CellLook ResolveCellLook(TVWindow* v, const TVColumn& c, BYTE* record) {
  CellLook look{c.props.dataTextColor, c.props.dataColor, c.props.dataColorSolid != 0, c.props.dataFont,
                c.props.dataFontHeight};
  if (!c.props.ranges || !FieldAllowsRanges(c.desc)) return look;
  union {
    char text[512];
    double d;
    DWORD l;
    BYTE raw[512];
  } value;
  // A field may fill just part of the union, so the rest is zeroed before the value is compared.
  std::memset(&value, 0, sizeof value);
  bool blank;
  if (c.fieldNumber == 0) {
    value.l = v->paintNumber;
    blank = v->paintNumber == 0;
  } else {
    WORD isBlank = 0;
    if (!v->link || FPgetField(v->link, c.fieldNumber, record, &value, &isBlank) != 0) return look;
    blank = isBlank & 1;
  }
  // A blank value is looked up with a null pointer, so it can't be mistaken for a zero.
  const BYTE* r = RangeListFind(c.props.ranges, blank ? nullptr : &value, c.desc, ViewLd(v));
  if (!r) return look;
  // The entry is a packed run of bytes, so its members are read by offset through the
  // little-endian helpers instead of through a struct, which would depend on alignment.
  look.textColor = vrplat::le::Get32(r + RANGE_TEXT_COLOR);
  look.color = vrplat::le::Get32(r + RANGE_COLOR);
  look.solid = vrplat::le::Get16(r + RANGE_SOLID) != 0;
  look.font = ScreenFont(vrplat::le::Get16(r + RANGE_FONT));
  // The height goes through SHORT to keep its sign: the stored word 0xFFF4 becomes -12, not 65524.
  look.fontHeight = SHORT(vrplat::le::Get16(r + RANGE_FONT_HEIGHT));
  return look;
}

// Laid out and painted once; then not while a viewer covers the grid (it would be painted over
// the viewer), nor in persistent field view of a graphic or OLE column, whose viewer stands
// over the cell.
bool CanPaint(TVWindow* v) {
  if (!(v->displayFlags & TV_DISPLAY_DRAWING) || !(v->displayFlags & TV_DISPLAY_PAINTED)) return false;
  // With no rows in view there are no cells to read or cover, so this comes before the viewer
  // tests and lets the empty grid be painted.
  if (v->rowsInView <= 0) return true;
  if (v->editorFlags & ES_COVERS) return false;
  if ((v->editorFlags & ES_PERSISTENT) && v->targetColumn >= 0 && v->targetColumn < v->columnCount) {
    const ZqeFieldDesc& d = v->columns[v->targetColumn].desc;
    if (d.type == ZQE_FLD_BLOB && d.subType >= 25 && d.subType <= 27) return false;
  }
  return true;
}

bool HeadingsAnimate(TVWindow* v) { return IsLiveQueryView(v) && AreWeHavingFunYet(v->desktop); }

void AnimateHeadings(TVWindow* v) {
  // Steps through the turning bitmaps and starts again after the last one. A frame number below
  // the range, such as an initial zero, also starts at the first. The frame advances even when
  // there is no DC to draw on.
  v->animationFrame = v->animationFrame >= GRID_BITMAP_LAST || v->animationFrame < GRID_BITMAP_TURN_FIRST
                          ? GRID_BITMAP_TURN_FIRST
                          : v->animationFrame + 1;
  if (!v->dc) return;
  CacheVisibility(v);
  for (LONG i = 0; i < v->columnCount; ++i) {
    const TVColumn& c = v->columns[i];
    if (c.visibility == -1 || c.desc.type == 0) continue;
    if (c.visibility == 1) break;
    RECT r = HeadingRect(v, i, true);
    DrawGridBitmap(v->dc, v->memoryDc, v->animationFrame, r.left, r.top, r.right - r.left, r.bottom - r.top, SRCCOPY);
  }
}

// Shifts the origin of pattern brushes along with the window and the scroll position, so that
// newly painted parts join the pattern already on the screen. It must be set before the brushes
// are used.
void AlignBrushOrigin(TVWindow* v, HDC dc) {
  POINT origin{0, 0};
  if (v->window) ClientToScreen(v->window, &origin);
  LONG x = origin.x + v->scrollOffset, y = origin.y;
  // Record rows of sequence-numbered tables keep their pattern phase while scrolling.
  if (TableKind(v) == 1) y -= LONG((CurrentNumber(v) - DWORD(v->currentRow) - 1) & 7) * Pitch(v);
  // C++ keeps the sign in a remainder, so a window left of or above the screen needs the second
  // step: -3 gives -3, then 5.
  SetBrushOrgEx(dc, int(((x % 8) + 8) % 8), int(((y % 8) + 8) % 8), nullptr);
}

// Paints from back to front: surroundings, separators, grid lines, headings, cells, marker. A
// later step may cover an earlier one, so the order must be kept. The flag that marks a running
// pass is held from start to end.
void PaintArea(TVWindow* v, const RECT& area, HDC dc) {
  v->displayFlags |= TV_DISPLAY_IN_PASS;
  CacheVisibility(v);
  if (dc == v->dc) AlignBrushOrigin(v, dc);
  PaintBackground(v, dc);
  int saved = 0;
  if (v->gridLines.spacing == -1) {
    saved = SaveDC(dc);
    // In the 3-D look the outermost pixel on each side is clipped away, so that what follows can't
    // overwrite the frame that PaintBackground has just drawn.
    IntersectClipRect(dc, 1, 1, v->clientWidth - 1, v->clientHeight - 1);
  }
  LONG firstColumn = TVColumnAt(v, true, area.left, true), lastColumn = TVColumnAt(v, true, area.right, true);
  LONG firstRow = TVRowAt(v, area.top, true), lastRow = TVRowAt(v, area.bottom, true);
  PaintStrips(v, dc);
  DrawGridLines(v, dc);
  // The three-dimensional style repaints the whole heading row on each pass; the others do so only
  // when the area reaches into the heading band, and then just for the columns touched.
  if (IsThreeStyle(v))
    PaintHeadings(v, dc, 0, v->columnCount - 1);
  else if (area.top < Band(v))
    PaintHeadings(v, dc, firstColumn, lastColumn);
  PaintCells(v, dc, firstRow, lastRow, firstColumn, lastColumn);
  if (v->marker.show && v->markerShow > 0) DrawMarker(v, false);
  if (saved) RestoreDC(dc, saved);
  v->displayFlags &= ~TV_DISPLAY_IN_PASS;
  // The caches are emptied only after the last drawing step, when their brushes and pens are no
  // longer needed.
  FlushBrushCache();
  FlushPenCache();
}

void Paint(TVWindow* v) {
  PAINTSTRUCT ps;
  BeginPaint(v->window, &ps);
  // Must be set before CanPaint is asked, which refuses to paint until this flag is there.
  v->displayFlags |= TV_DISPLAY_PAINTED;
  if (ps.rcPaint.right > ps.rcPaint.left && ps.rcPaint.bottom > ps.rcPaint.top) {
    if (CanPaint(v))
      PaintArea(v, ps.rcPaint, v->dc);
    else if ((v->editorFlags & ES_COVERS) && !(v->child && IsWindowVisible(v->child)) && v->currentColumn >= 0 &&
             v->currentColumn < v->columnCount)
      Fill(v->dc, ps.rcPaint, v->columns[v->currentColumn].props.dataColor);  // the viewer not shown yet
  }
  EndPaint(v->window, &ps);
}

// Redraws the data cells at once, without waiting for a paint message and without touching the
// headings, grid lines or surroundings. It needs the same preparation as PaintArea: cached
// visibility, brush origin and, in 3-D, the clip.
void RepaintDataCells(TVWindow* v) {
  if (!CanPaint(v) || !v->window) return;
  RECT client{0, 0, v->clientWidth, v->clientHeight};
  v->displayFlags |= TV_DISPLAY_IN_PASS;
  CacheVisibility(v);
  AlignBrushOrigin(v, v->dc);
  int saved = 0;
  if (v->gridLines.spacing == -1) {
    saved = SaveDC(v->dc);
    IntersectClipRect(v->dc, 1, 1, v->clientWidth - 1, v->clientHeight - 1);
  }
  PaintCells(v, v->dc, 0, v->rowsInView - 1, TVColumnAt(v, true, 0, true), TVColumnAt(v, true, client.right, true));
  if (saved) RestoreDC(v->dc, saved);
  v->displayFlags &= ~TV_DISPLAY_IN_PASS;
  FlushBrushCache();
  FlushPenCache();
  // Validates the whole window, not just the cells, so a paint request still pending for it is
  // dropped too.
  ValidateRect(v->window, nullptr);
}

// Erasing paints the marker's rectangle in the grid colour, as PaintStrips does for the
// separators; drawing puts one line along its top edge.
void DrawMarker(TVWindow* v, bool erase) {
  if (v->rowsInView <= 0 || !v->dc) return;
  RECT r = MarkerRect(v, true);
  if (erase) {
    Fill(v->dc, r, v->gridColor);
    return;
  }
  Line(v->dc, GetCachedPen(v->marker.color, int(v->marker.lineStyle)), r.left, r.top, r.right, r.top);
}

// Hide and show calls nest through a counter. From 1, two hides lead to -1 and erase once, on
// reaching 0; the first show then brings it to 0 and draws nothing, the second to 1 and draws.
// Each hide therefore needs its own show.
void HideMarker(TVWindow* v) {
  if (--v->markerShow == 0 && v->marker.show && CanPaint(v)) DrawMarker(v, true);
}

void ShowMarker(TVWindow* v) {
  if (++v->markerShow == 1 && v->marker.show && CanPaint(v)) DrawMarker(v, false);
}

// ---- Renderers ---------------------------------------------------------------------------------------
namespace {

UINT TextAlign(WORD flags) { return (flags & 1) ? TA_CENTER : (flags & 2) ? TA_RIGHT : TA_LEFT; }

// Gives the point that goes with the alignment from TextAlign: in a cell from 10 to 110 it is 60
// for centred text, 108 for right-aligned and 12 for left-aligned. Changing one of the two
// functions alone would misplace the text.
POINT Origin(const CellPaintRecord* c, LONG textHeight) {
  POINT p;
  p.x = (c->textFlags & TV_TEXT_CENTRE)  ? (c->cell.left + c->cell.right) / 2
        : (c->textFlags & TV_TEXT_RIGHT) ? c->cell.right - 2
                                         : c->cell.left + 2;
  if (c->textFlags & TV_TEXT_MIDDLE)
    p.y = (c->cell.top + c->cell.bottom - textHeight) / 2;
  else if (c->textFlags & TV_TEXT_BOTTOM)
    p.y = c->cell.bottom - textHeight;
  else
    p.y = c->cell.top;
  return p;
}

LONG TextHeight(HDC dc) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  return tm.tmHeight;
}

// Text is clipped to the cell. Option bit 2 also fills the cell with the background colour; the
// renderers below clear that bit because they have filled it already.
void DrawTextAt(CellPaintRecord* c, const char* text, int length) {
  UINT old = SetTextAlign(c->dc, TextAlign(c->textFlags));
  POINT p = Origin(c, TextHeight(c->dc));
  ExtTextOutA(c->dc, p.x, p.y, ETO_CLIPPED | ((c->options & 2) ? ETO_OPAQUE : 0), &c->cell, text, UINT(length),
              nullptr);
  SetTextAlign(c->dc, old);
}

}  // namespace

// Works out the text's box itself, since it may have to fill exactly that box, and therefore draws
// from the left edge whatever the alignment: text 40 wide centred in a cell from 0 to 100 starts
// at 30.
void HeadingRenderer(CellPaintRecord* c) {
  SIZE size{};
  int length = lstrlenA(c->text);
  GetTextExtentPoint32A(c->dc, c->text, length, &size);
  RECT t;
  t.left = (c->textFlags & TV_TEXT_CENTRE)  ? (c->cell.left + c->cell.right - size.cx) / 2
           : (c->textFlags & TV_TEXT_RIGHT) ? c->cell.right - size.cx - 2
                                            : c->cell.left + 2;
  t.top = (c->textFlags & TV_TEXT_MIDDLE)   ? (c->cell.top + c->cell.bottom - size.cy) / 2
          : (c->textFlags & TV_TEXT_BOTTOM) ? c->cell.bottom - size.cy
                                            : c->cell.top;
  t.right = t.left + size.cx;
  t.bottom = t.top + size.cy;
  RECT clipped;
  // Text wider than the heading has a box that reaches beyond it; cutting the box keeps the fill
  // out of the neighbouring headings.
  IntersectRect(&clipped, &t, &c->cell);
  if (c->brush) FillRect(c->dc, c->heightOrMode ? &c->cell : &clipped, c->brush);
  int oldMode = SetBkMode(c->dc, TRANSPARENT);
  ExtTextOutA(c->dc, t.left, t.top, ETO_CLIPPED, &c->cell, c->text, UINT(length), nullptr);
  SetBkMode(c->dc, oldMode);
}

void TextRenderer(CellPaintRecord* c) {
  if (c->brush) FillRect(c->dc, &c->cell, c->brush);
  if (!c->text || !c->text[0]) return;
  int oldMode = SetBkMode(c->dc, TRANSPARENT);
  // The option is changed on a copy, so the caller's record stays as it was.
  CellPaintRecord plain = *c;
  plain.options &= ~2u;
  DrawTextAt(&plain, c->text, lstrlenA(c->text));
  SetBkMode(c->dc, oldMode);
}

// A number cut off at the cell's edge would read as a different number, so one that does not fit
// is replaced by a row of asterisks.
void NumberRenderer(CellPaintRecord* c) {
  if (c->brush) FillRect(c->dc, &c->cell, c->brush);
  if (!c->text || !c->text[0]) return;
  int length = lstrlenA(c->text);
  SIZE size{};
  GetTextExtentPoint32A(c->dc, c->text, length, &size);
  LONG room = c->cell.right - c->cell.left;
  // A centred number also counts as not fitting when its cell runs past the right edge of the
  // window, where part of it could be out of sight. A client width of 0 turns this test off.
  bool fits =
      size.cx <= room && !((c->textFlags & TV_TEXT_CENTRE) && c->client.right && c->client.right < c->cell.right);
  int oldMode = SetBkMode(c->dc, TRANSPARENT);
  CellPaintRecord plain = *c;
  plain.options &= ~2u;
  if (fits) {
    DrawTextAt(&plain, c->text, length);
  } else {
    char stars[257];
    SIZE star{};
    GetTextExtentPoint32A(c->dc, "*", 1, &star);
    // Whole asterisks only: 50 pixels of room and a width of 7 give 7 of them. The count is held
    // to 0 to 256 because the buffer has one more place for the closing zero.
    int n = star.cx > 0 ? int(room / star.cx) : 0;
    if (n > 256) n = 256;
    if (n < 0) n = 0;
    std::memset(stars, '*', size_t(n));
    stars[n] = 0;
    DrawTextAt(&plain, stars, n);
  }
  SetBkMode(c->dc, oldMode);
}

void PlaceholderRenderer(CellPaintRecord* c) {
  char text[64] = "";
  APloadStringA(nullptr, UINT(c->placeholder), text, sizeof text);
  CellPaintRecord copy = *c;
  copy.text = text;
  TextRenderer(&copy);
}

// ---- Command tests -------------------------------------------------------------------------------------
namespace {

bool OneOf(WPARAM id, std::initializer_list<WPARAM> ids) {
  for (WPARAM i : ids)
    if (i == id) return true;
  return false;
}

bool ClipboardHas(UINT format) { return IsClipboardFormatAvailable(format) != 0; }

// Answers two kinds of question: whether the cell takes a message itself, and, for
// FVM_COMMAND_AVAILABLE, whether the command in wParam can be used now. Pasting depends on what
// the clipboard holds at that moment.
int TextTest(const CellCommandRecord* r) {
  if (r->message == WM_SETTEXT || r->message == WM_LBUTTONDOWN || r->message == WM_LBUTTONDBLCLK) return 1;
  if (r->message != FVM_COMMAND_AVAILABLE) return 0;
  if (OneOf(r->wParam, {DESKCMD_EDIT_CUT, DESKCMD_EDIT_COPY, DESKCMD_EDIT_DELETE, DESKCMD_EDIT_CUT_TO,
                        DESKCMD_EDIT_COPY_TO, DESKCMD_EDIT_PASTE_FROM}))
    return 1;
  if (r->wParam == DESKCMD_EDIT_PASTE) return ClipboardHas(CF_TEXT);
  if (r->wParam == DESKCMD_EDIT_PASTE_LINK)
    return r->field && r->field->type == ZQE_FLD_ALPHA && ClipboardHas(RegisterClipboardFormatA("Link"));
  return 0;
}

int MemoTest(const CellCommandRecord* r) {
  if (r->message == WM_SETTEXT || r->message == WM_LBUTTONDOWN || r->message == WM_LBUTTONDBLCLK) return 1;
  return r->message == FVM_COMMAND_AVAILABLE && OneOf(r->wParam, {DESKCMD_EDIT_COPY, DESKCMD_EDIT_SEARCH_TEXT});
}

int BinaryTest(const CellCommandRecord* r) {
  return r->message == FVM_COMMAND_AVAILABLE &&
         OneOf(r->wParam, {DESKCMD_EDIT_DELETE, DESKCMD_EDIT_CUT_TO, DESKCMD_EDIT_COPY_TO, DESKCMD_EDIT_PASTE_FROM});
}

// Unlike in TextTest, paste is accepted here without a look at the clipboard.
int OleTest(const CellCommandRecord* r) {
  if (OneOf(r->message, {WM_LBUTTONDBLCLK, 1499, 1502, 1505})) return 1;
  return r->message == FVM_COMMAND_AVAILABLE &&
         OneOf(r->wParam, {DESKCMD_EDIT_CUT, DESKCMD_EDIT_COPY, DESKCMD_EDIT_PASTE, DESKCMD_EDIT_DELETE,
                           DESKCMD_EDIT_PASTE_LINK, DESKCMD_EDIT_INSERT_OBJECT, 30664});
}

int GraphicTest(const CellCommandRecord* r) {
  if (r->message == WM_LBUTTONDBLCLK) return 1;
  if (r->message != FVM_COMMAND_AVAILABLE) return 0;
  // The view handed over here is the desktop that CellAccepts puts in the record.
  if (r->wParam == DESKCMD_EDIT_PASTE) return Bitmap_canPaste(r->view);
  return OneOf(r->wParam, {DESKCMD_EDIT_CUT, DESKCMD_EDIT_COPY, DESKCMD_EDIT_DELETE, DESKCMD_EDIT_CUT_TO,
                           DESKCMD_EDIT_COPY_TO, DESKCMD_EDIT_PASTE_FROM});
}

}  // namespace

// Asks the current column's test. With no valid current column, or a column without a test, the
// answer is no. The record and its pointer to the field description last just for this call.
bool CellAccepts(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam) {
  if (v->currentColumn < 0 || v->currentColumn >= v->columnCount) return false;
  const TVColumn& c = v->columns[v->currentColumn];
  if (!c.commandTest) return false;
  const CellCommandRecord r{message, wParam, lParam, v->window, &c.desc, v->desktop};
  return c.commandTest(&r) != 0;
}

// The type and subtype must be filled in before this runs, because both choices depend on them.
// The two switches are separate, so a type can have a renderer without a command test: type 9 gets
// TextRenderer but accepts no command.
void ChooseRenderers(TVColumn& c) {
  c.headingRenderer = HeadingRenderer;
  WORD t = c.desc.type;
  switch (t) {
    case 9:
    case 14:
    case 15:
    case 16:
    case 17: c.commandTest = nullptr; break;
    case 3:
      switch (c.desc.subType) {
        case 22:
        case 24: c.commandTest = MemoTest; break;
        case 23: c.commandTest = BinaryTest; break;
        case 25:
        case 27: c.commandTest = OleTest; break;
        case 26: c.commandTest = GraphicTest; break;
        default: c.commandTest = nullptr; break;
      }
      break;
    default: c.commandTest = t > 17 ? nullptr : TextTest; break;
  }
  switch (t) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 12:
    case 13: c.dataRenderer = NumberRenderer; break;
    case 3:
      switch (c.desc.subType) {
        case 22:
        case 24: c.dataRenderer = MemoRenderer; break;
        case 25:
        case 27: c.dataRenderer = OleRenderer; break;
        case 26: c.dataRenderer = GraphicRenderer; break;
        default: c.dataRenderer = BinaryRenderer; break;
      }
      break;
    case 16:
    // PaintCells handles the null renderer by filling the cell with its background.
    case 17: c.dataRenderer = nullptr; break;
    default: c.dataRenderer = TextRenderer; break;
  }
}

}  // namespace tablegrid
