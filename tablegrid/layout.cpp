// The grid layout model: columns built from the table's fields, widths and their
// estimates, column edges, frozen columns, moving columns, headings, grid lines and the
// heights of the heading band and the rows.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/resload.h"
#include "tgdesign.h"
#include "tglookup.h"
#include "tgview.h"
#include "tgviewer.h"
#include "vrplat/lebytes.h"

namespace tablegrid {

// Holds the column model of a table view: BuildColumns fills the column array from the table's
// fields, InitLookDefaults then gives it fonts, colours and estimated widths, and the setters
// change it afterwards. A setter checks or clamps its argument, stores it, marks the layout with
// TV_LAYOUT_CHANGED and has the window repainted. Widths are the stored truth; RelayoutColumns
// derives the left and right edges from them and must run before code that reads new positions.
// Colours are plain RGB or, with the top bits at 0x8, a system colour index that is resolved on
// use. Screen fonts sit in one list shared by the views.
DWORD ResolveColor(DWORD color) {
  if ((color & 0xB0000000) == 0x80000000) return GetSysColor(int(color & 0xFFFFFF));
  return color & 0xFFFFFF;
}

namespace {

// Borrows the view's own DC when it has one, otherwise takes the screen DC. A caller must call
// ReleaseDC exactly when *release comes back true, since a borrowed DC belongs to the view.
HDC MetricsDc(TVWindow* v, bool* release) {
  *release = !(v && v->dc);
  return *release ? GetDC(nullptr) : v->dc;
}

}  // namespace

// Measures with the font selected for a moment and puts the old one back, so a borrowed view DC is
// unchanged. The metrics start zeroed, so a failed query yields the fallback of 6 and never a zero
// width.
LONG AverageCharWidth(HDC dc, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  return tm.tmAveCharWidth ? tm.tmAveCharWidth : 6;
}

LONG FontHeight(HDC dc, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  return tm.tmHeight ? tm.tmHeight : 13;
}

// The widest a column may be. With a client width of 400 and spacing -1 this gives 400 - 4 - 5 =
// 391. A negative remainder becomes 0, because converting it to DWORD would turn it into a huge
// limit.
DWORD MaxColumnWidth(TVWindow* v) {
  LONG base = (v->style & (0x04 | 0x08 | 0x10 | 0x20))
                  ? v->clientWidth
                  : GetSystemMetrics(SM_CXFULLSCREEN) - GetSystemMetrics(SM_CXVSCROLL);
  if (v->gridLines.spacing == -1) base -= 4;
  base -= 5;
  return base > 0 ? DWORD(base) : 0;
}

// Mode 2 measures the data, 4 the heading, and other modes take the wider of the two. The data
// width is the character count plus two, times the average character width: a type 1 field of
// length 21 at 6 pixels gives (20 + 2) * 6 = 132. The fonts in the column's props must be set
// beforehand.
DWORD EstimateColumnWidth(TVWindow* v, LONG column, LONG mode) {
  TVColumn& c = v->columns[column];
  // One is taken off a type 1 length, with length 0 kept at 0 instead of -1. Types above 17 count
  // as 0 characters, which keeps the index inside the table.
  LONG chars = c.desc.type == 1 ? (c.desc.length ? LONG(c.desc.length) - 1 : 0)
                                : (c.desc.type <= 17 ? kTypeCharacters[c.desc.type] : 0);
  bool release;
  HDC dc = MetricsDc(v, &release);
  DWORD data = DWORD((chars + 2) * AverageCharWidth(dc, c.props.dataFont));
  // The record number column is measured by six digits instead of its heading text.
  const char* text = column == 0 && v->hasRecordNumberColumn && IsThreeStyle(v) ? "123456" : c.heading;
  HGDIOBJ old = SelectObject(dc, c.props.headingFont);
  SIZE extent{};
  GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
  SelectObject(dc, old);
  if (release) ReleaseDC(nullptr, dc);
  DWORD heading = DWORD(extent.cx);
  if (IsLiveQueryView(v) && c.desc.type != 0) heading += 16;  // the field-type icon
  DWORD w = mode == 2 ? data : mode == 4 ? heading : (data > heading ? data : heading);
  // An estimate may take at most half of the allowed maximum, so a long text field does not fill
  // the view; a limit of 391 caps it at 195.
  DWORD half = MaxColumnWidth(v) / 2;
  return w < half ? w : half;
}

// Repaints from the column's left edge to the right end of the client area, since a change in one
// column moves those after it. The edge is shifted for scrolling and clamped to 0 when it lies off
// to the left.
void InvalidateFromColumn(TVWindow* v, LONG column) {
  if (!v->window || column < 0 || column >= v->columnCount) return;
  RECT r;
  GetClientRect(v->window, &r);
  r.left = v->columns[column].left + XShift(v, column, true);
  if (r.left < 0) r.left = 0;
  InvalidateRect(v->window, &r, FALSE);
}

// Rebuilds the edges as a running sum of widths and line widths. With spacing -1 and a first width
// of 100, column 0 spans 3 to 103 and the next starts at 103 plus the line width.
void RelayoutColumns(TVWindow* v) {
  LONG x = v->gridLines.spacing == -1 ? 3 : 0;
  LONG cw = ColumnLineWidth(v);
  for (LONG i = 0; i < v->columnCount; ++i) {
    TVColumn& c = v->columns[i];
    c.left = x;
    c.right = x + LONG(c.props.width);
    x = c.right + cw;
  }
  // The scroll offset depends on the edges just computed: it is 0 when the first unfrozen column
  // is the first visible one, and negative once the view is scrolled right.
  if (v->frozenCount < v->columnCount && v->firstVisibleColumn < v->columnCount)
    v->scrollOffset = v->columns[v->frozenCount].left - v->columns[v->firstVisibleColumn].left;
  // Frozen columns that fill the client area would leave no room to scroll the others.
  // SetFrozenColumns raises the 0 to 1, so one column stays frozen, and it returns at once if that
  // is already so.
  if (v->frozenCount > 0 && v->frozenCount < v->columnCount && v->clientWidth > 0 &&
      v->columns[v->frozenCount].left >= v->clientWidth)
    SetFrozenColumns(v, 0);
}

// Sets one column, or all for a negative index. Mode bit 1 makes the width a count of average
// characters (10 at 6 pixels is 60); bits 2 and 4 make the data or heading estimate a lower bound,
// so 60 grows to 132 if that is the estimate.
int SetColumnWidth(TVWindow* v, LONG column, LONG width, LONG mode) {
  if (column >= v->columnCount) return TV_BAD_COLUMN;
  if (width < 0) width = 0;
  LONG first = column < 0 ? 0 : column, last = column < 0 ? v->columnCount - 1 : column;
  bool changed = false;
  bool release;
  HDC dc = MetricsDc(v, &release);
  for (LONG i = first; i <= last; ++i) {
    TVColumn& c = v->columns[i];
    DWORD w = DWORD(width);
    if (mode & 1) w *= DWORD(AverageCharWidth(dc, c.props.dataFont));
    if (mode & 6) {
      DWORD e = EstimateColumnWidth(v, i, mode & 6);
      if (w < e) w = e;
    }
    // The order of the limits decides which wins: the maximum overrides the form's minimum of 30,
    // while the 16 pixels for column 0 with deleted records shown override the maximum.
    if ((v->style & TV_STYLE_FORM) && w < 30) w = 30;
    DWORD max = MaxColumnWidth(v);
    if (w > max) w = max;
    if (i == 0 && v->link && (v->link->linkOptions & TLO_SHOW_DELETED) && w < 16) w = 16;
    if (w != c.props.width) {
      c.props.width = w;
      changed = true;
    }
  }
  if (release) ReleaseDC(nullptr, dc);
  if (changed) {
    // The edges come first, because InvalidateFromColumn reads the column's left edge.
    RelayoutColumns(v);
    InvalidateFromColumn(v, first);
    v->layoutState |= TV_LAYOUT_CHANGED;
  }
  return 0;
}

namespace {

// Sets a BLOB column property on a column or on the columns that take it: 0 or the code.
template <typename Takes, typename Set>
int SetBlobColumnProperty(HWND view, LONG column, Takes takes, Set set) {
  TVWindow* v = ViewOf(view);
  if (!v || column < -1 || column >= v->columnCount) return TV_BAD_COLUMN;
  // A single column that does not take the property is refused with the code from takes. For -1
  // such columns are passed over in the loop, and the call still returns 0.
  if (column >= 0) {
    if (int r = takes(v->columns[column].desc)) return r;
  }
  const LONG first = column < 0 ? 0 : column, last = column < 0 ? v->columnCount - 1 : column;
  for (LONG i = first; i <= last; ++i)
    if (takes(v->columns[i].desc) == 0) set(v->columns[i].props);
  InvalidateFromColumn(v, first);
  v->layoutState |= TV_LAYOUT_CHANGED;
  return 0;
}

}  // namespace

// Adds five average data characters to the current column: 60 pixels at 6 per character become 90.
// A column already at the maximum keeps its width, and then nothing is repainted or marked as
// changed.
int WidenCurrentColumn(TVWindow* v) {
  LONG i = v->currentColumn;
  if (i < 0 || i >= v->columnCount) return 0;
  TVColumn& c = v->columns[i];
  bool release;
  HDC dc = MetricsDc(v, &release);
  DWORD w = DWORD(5 * AverageCharWidth(dc, c.props.dataFont)) + c.props.width;
  if (release) ReleaseDC(nullptr, dc);
  DWORD max = MaxColumnWidth(v);
  if (w > max) w = max;
  if (i == 0 && v->link && (v->link->linkOptions & TLO_SHOW_DELETED) && w < 16) w = 16;
  if (w != c.props.width) {
    c.props.width = w;
    RelayoutColumns(v);
    InvalidateFromColumn(v, i);
    v->layoutState |= TV_LAYOUT_CHANGED;
    // Scrolling needs the new edges, so it follows RelayoutColumns.
    ScrollColumnIntoView(v, i, 0);
  }
  return 0;
}

// Refuses a count at or above the number of columns and raises anything below 1 to 1. The view is
// scrolled back so that the first unfrozen column follows the frozen ones, which is why the offset
// becomes 0.
int SetFrozenColumns(TVWindow* v, LONG n) {
  if (n >= v->columnCount) return TV_BAD_COLUMN;
  if (n < 1) n = 1;
  if (n == v->frozenCount) return 0;
  if (v->window && v->firstVisibleColumn != v->frozenCount) InvalidateRect(v->window, nullptr, FALSE);
  v->frozenCount = n;
  v->firstVisibleColumn = n;
  v->scrollOffset = 0;
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  UpdateScrollBars(v);
  v->layoutState |= TV_LAYOUT_CHANGED;
  return 0;
}

// Takes one column out and puts it back at index to, shifting those between by one place. With
// from 1 and to 3, the order A B C D becomes A C D B.
int MoveColumn(TVWindow* v, LONG from, LONG to, LONG follow) {
  if (from < 0 || to < 0 || from >= v->columnCount || to >= v->columnCount) return TV_BAD_COLUMN;
  if ((v->style & TV_STYLE_FORM) && (from == 0 || to == 0)) return TV_BAD_COLUMN;
  // Field number 0 marks the record number column, which neither moves nor gives up its place.
  if (v->columns[from].fieldNumber == 0 || v->columns[to].fieldNumber == 0) return TV_BAD_COLUMN;
  if (from == to) return 0;
  // Leaving the field can fail, so it is done before anything is changed and its code is passed
  // on.
  if (int r = LeaveFieldInPlace(v)) return r;
  HideMarker(v);
  LONG low = from < to ? from : to;
  if (v->firstVisibleColumn != v->frozenCount && v->firstVisibleColumn < low && low >= v->frozenCount)
    low = v->firstVisibleColumn;
  InvalidateFromColumn(v, low);
  bool fromFrozen = from < v->frozenCount, toFrozen = to < v->frozenCount;
  // A move across the frozen border would change which columns are frozen, so freezing and
  // scrolling are reset and the whole window is repainted.
  if (fromFrozen != toFrozen) {
    v->frozenCount = 0;
    v->firstVisibleColumn = 0;
    v->scrollOffset = 0;
    if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  }
  // The structure is copied as raw bytes, so pointers inside it travel with the column. The
  // selection array is shifted in the same way to stay in step.
  TVColumn saved = v->columns[from];
  LONG savedSelected = v->selectedColumns ? v->selectedColumns[from] : 0;
  if (from < to) {
    std::memmove(&v->columns[from], &v->columns[from + 1], sizeof(TVColumn) * size_t(to - from));
    if (v->selectedColumns)
      std::memmove(&v->selectedColumns[from], &v->selectedColumns[from + 1], sizeof(LONG) * size_t(to - from));
  } else {
    std::memmove(&v->columns[to + 1], &v->columns[to], sizeof(TVColumn) * size_t(from - to));
    if (v->selectedColumns)
      std::memmove(&v->selectedColumns[to + 1], &v->selectedColumns[to], sizeof(LONG) * size_t(from - to));
  }
  v->columns[to] = saved;
  if (v->selectedColumns) v->selectedColumns[to] = savedSelected;
  // Keeps the current column on the same field. After a move from 1 to 3, a current column of 1
  // becomes 3, while 2 and 3 become 1 and 2. Without follow the index stays and may name another
  // field.
  if (follow) {
    LONG& cur = v->currentColumn;
    if (cur == from)
      cur = to;
    else if (from < to && cur > from && cur <= to)
      --cur;
    else if (from > to && cur >= to && cur < from)
      ++cur;
  }
  RelayoutColumns(v);
  UpdateScrollBars(v);
  ShowMarker(v);
  v->layoutState |= TV_LAYOUT_CHANGED;
  return 0;
}

int SetHeadingText(TVWindow* v, LONG column, LPCSTR text) {
  if (column >= v->columnCount) return TV_BAD_COLUMN;
  LONG first = column < 0 ? 0 : column, last = column < 0 ? v->columnCount - 1 : column;
  for (LONG i = first; i <= last; ++i) {
    // Null text gives an empty heading, and longer text is cut to 260 characters plus the
    // terminator. While the layout is still the default one, the width is estimated again to suit
    // the new text.
    lstrcpynA(v->columns[i].heading, text ? text : "", 261);
    if (v->layoutState & TV_LAYOUT_DEFAULT) v->columns[i].props.width = EstimateColumnWidth(v, i, 6);
  }
  RelayoutColumns(v);
  InvalidateFromColumn(v, first);
  v->layoutState |= TV_LAYOUT_CHANGED;
  return 0;
}

int SetGridSpacing(TVWindow* v, LONG spacing) {
  if (spacing < -1) spacing = -1;
  if (spacing > 5) spacing = 5;
  if (spacing == v->gridLines.spacing) return 0;
  v->gridLines.spacing = spacing;
  // Spacing 2 gives a line width of 7, and 5 gives 13. InitLookDefaults repeats this formula, so
  // the two must change together.
  v->gridLines.lineWidth = spacing == -1 ? 6 : spacing == 0 ? 1 : 2 * spacing + 3;
  RelayoutColumns(v);
  SizeTableView(v, v->clientWidth, v->clientHeight);
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  v->layoutState |= TV_LAYOUT_CHANGED;
  return 0;
}

// Kind 0 is the heading lines, 1 the row lines, 2 the column lines and -1 all three. The low word
// of value switches off with 0, toggles with 2 and switches on with anything else.
int SetGridLines(TVWindow* v, LONG kind, LONG value) {
  if (kind < -1 || kind > 2) return TV_BAD_INDICATOR;
  LONG* flags[3] = {&v->gridLines.headingLines, &v->gridLines.rowLines, &v->gridLines.columnLines};
  LONG first = kind < 0 ? 0 : kind, last = kind < 0 ? 2 : kind;
  bool changed = false;
  for (LONG k = first; k <= last; ++k) {
    // With kind -1 a toggle flips each flag by itself, so on, off, on becomes off, on, off.
    LONG now = (value & 0xFFFF) == 2 ? !*flags[k] : (value & 0xFFFF) ? 1 : 0;
    if (now != *flags[k]) {
      *flags[k] = now;
      changed = true;
    }
  }
  if (!changed) return 0;
  RelayoutColumns(v);
  SizeTableView(v, v->clientWidth, v->clientHeight);
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  v->layoutState |= TV_LAYOUT_CHANGED;
  return 0;
}

int SetHeight(TVWindow* v, bool heading, DWORD height) {
  DWORD max = heading ? MaxHeadingHeight(v) : MaxRowHeight(v);
  if (height < 7) height = 7;
  // The floor of 7 wins over the maximum: with a maximum of 5, a request for 20 gives 7.
  if (height > max) height = max < 7 ? 7 : max;
  DWORD& field = heading ? v->headingHeight : v->rowHeight;
  if (field == height) return 0;
  field = height;
  SizeTableView(v, v->clientWidth, v->clientHeight);
  if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  v->layoutState |= TV_LAYOUT_CHANGED;
  return 0;
}

// ---- Building the columns and the default look -----------------------------------------------------------
namespace {

// The default fonts of a fresh look, as font-catalogue ids, and the screen fonts opened for
// the ids the views use (kept while any view lives).
FontId gDataFontId = 0, gHeadingFontId = 0;
struct OpenFont {
  FontId id;
  HFONT font;
};
// The list owns its handles. Columns keep plain copies of them, which are valid until
// ReleaseViewFonts runs.
std::vector<OpenFont> gScreenFonts;

// Chooses text flags by field type. Type 0, which BuildColumns leaves on the record number column,
// gets the same flags as the headings.
DWORD DataAlignment(WORD type) {
  switch (type) {
    case 0: return 0x825;
    case 5:
    case 6:
    case 7:
    case 8:
    case 12:
    case 13:
    case 14: return 0x822;
    case 17: return 0;
    default: return 0x820;
  }
}

}  // namespace

// Tells whether the screen can show the colour without approximating it. System colours are
// resolved first, as GetNearestColor expects an RGB value.
bool ExactColor(DWORD color) {
  HDC dc = GetDC(nullptr);
  COLORREF c = ResolveColor(color);
  bool exact = GetNearestColor(dc, c) == c;
  ReleaseDC(nullptr, dc);
  return exact;
}

// Types 1, 3 and 9 have no format to look up and keep 0.
WORD DefaultFormat(const ZqeFieldDesc& d) {
  WORD format = 0;
  if (d.type != 1 && d.type != 9 && d.type != 3) FmtGetVdlDef(d.type, d.subType, &format);
  return format;
}

HFONT ScreenFont(WORD id) {
  if (id == 0) id = fonGetDefaultFont(FON_SCREEN);
  for (const OpenFont& f : gScreenFonts)
    if (f.id == id) return f.font;
  HFONT font = fonOpenFont(id, FON_SCREEN, 1024);
  // The stock font is not put in the list, so ReleaseViewFonts does not delete it and the next
  // call for this id tries to open it again.
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  else gScreenFonts.push_back({id, font});
  return font;
}

// Stores the font id, handle and measured height for the data or the heading. Columns that already
// have the id are skipped, and the column widths and row height stay as they are.
int SetColumnFont(TVWindow* v, LONG column, WORD id, bool heading) {
  if (column >= v->columnCount) return TV_BAD_COLUMN;
  LONG first = column < 0 ? 0 : column, last = column < 0 ? v->columnCount - 1 : column;
  bool changed = false;
  for (LONG i = first; i <= last; ++i) {
    TVColumnProps& p = v->columns[i].props;
    WORD& stored = heading ? p.headingFontId : p.dataFontId;
    if (stored == id) continue;
    stored = id;
    HFONT font = ScreenFont(id);
    bool release;
    HDC dc = MetricsDc(v, &release);
    (heading ? p.headingFontHeight : p.dataFontHeight) = FontHeight(dc, font);
    if (release) ReleaseDC(nullptr, dc);
    (heading ? p.headingFont : p.dataFont) = font;
    changed = true;
  }
  if (changed) {
    v->layoutState |= TV_LAYOUT_CHANGED;
    if (v->window) InvalidateRect(v->window, nullptr, FALSE);
  }
  return 0;
}

void LoadViewFonts(TVWindow*) {
  if (!gDataFontId) gDataFontId = fonGetDefaultFont(FON_SCREEN);
  // The heading font is the bold form of the data font, so the data font id has to be settled
  // first.
  if (!gHeadingFontId) gHeadingFontId = fonPutAttributes(gDataFontId, FONATTR_BOLD | FONATTR_ADD);
}

// Deletes the fonts whose handles the columns copied, so no column may be drawn or measured with
// them afterwards. Clearing the ids makes the next LoadViewFonts choose them anew.
void ReleaseViewFonts() {
  for (const OpenFont& f : gScreenFonts) DeleteObject(f.font);
  gScreenFonts.clear();
  gDataFontId = gHeadingFontId = 0;
}

// Needs the columns built, since it reads their count and types. It sets widths but not edges,
// which are left to RelayoutColumns.
void InitLookDefaults(TVWindow* v) {
  LoadViewFonts(v);
  bool numberStyle = IsThreeStyle(v);
  if (v->link) v->link->linkOptions |= TLO_STRICT_TRANSLATION;
  for (char* p : v->preferred)
    if (p) p[0] = 0;
  bool release;
  HDC dc = MetricsDc(v, &release);
  HFONT dataFont = ScreenFont(gDataFontId), headingFont = ScreenFont(gHeadingFontId);
  LONG text = FontHeight(dc, dataFont);
  LONG headingText = FontHeight(dc, headingFont);
  if (release) ReleaseDC(nullptr, dc);
  v->rowHeight = DWORD(text < 7 ? 7 : text);
  // The heading band is 1.3 times the data text height in whole pixels: 16 gives 20.
  LONG heading = text * 13 / 10;
  v->headingHeight = DWORD(heading < 7 ? 7 : heading);
  v->gridColor = v->highlightColor = numberStyle ? 0x80000005 : 0x80000004;
  v->backgroundColor = 0x8000000C;
  v->frozenCount = v->columnCount > 1 ? 1 : 0;
  v->firstVisibleColumn = v->frozenCount;
  TVGridLines& g = v->gridLines;
  g.queryLook = (v->style & 0x4A) == 0;
  g.spacing = numberStyle ? 1 : -1;
  g.headingLines = numberStyle ? 0 : 1;
  g.rowLines = numberStyle ? 1 : 0;
  g.columnLines = 1;
  g.lineWidth = g.spacing == -1 ? 6 : g.spacing == 0 ? 1 : 2 * g.spacing + 3;
  g.color = 0x808080;
  g.lineStyle = 0;
  v->marker = TVRecordMarker{0, 0x808080, 0};
  for (LONG i = 0; i < v->columnCount; ++i) {
    TVColumnProps& p = v->columns[i].props;
    p.dataFontId = gDataFontId;
    p.dataFont = dataFont;
    p.dataFontHeight = text;
    p.dataTextColor = 0x80000008;
    p.dataColor = (i == 0 && v->hasRecordNumberColumn && numberStyle) ? 0x80000004 : v->gridColor;
    p.dataColorSolid = ExactColor(p.dataColor);
    p.headingFontId = gHeadingFontId;
    p.headingFont = headingFont;
    p.headingFontHeight = headingText;
    p.headingTextColor = 0x80000008;
    p.headingColor = numberStyle ? 0x80000004 : v->gridColor;
    p.headingColorSolid = ExactColor(p.headingColor);
    p.headingTextFlags = 0x825;
    p.dataTextFlags = DataAlignment(v->columns[i].desc.type);
    p.magnification = 100;
  }
  // Widths need a loop of their own after the look is set, because the estimate reads the column's
  // fonts and the grid spacing.
  for (LONG i = 0; i < v->columnCount; ++i) v->columns[i].props.width = EstimateColumnWidth(v, i, 6);
}

void BuildColumns(TVWindow* v) {
  // Links and column objects hang on the old columns, so they go before the array is overwritten.
  FreeMasterLinks(v);
  DropColumnObjects(v);
  LONG n = 0;
  if (v->hasRecordNumberColumn) {
    TVColumn& c = v->columns[n++];
    std::memset(&c, 0, sizeof c);
    std::strcpy(c.desc.name, "#");
    SHORT kind = v->link ? v->link->cursorProps.seqNums : -1;
    // A sequence number setting of 1 gives subtype 1, 0 gives 2, and any other value, or no link,
    // gives 0.
    c.desc.subType = kind == 1 ? 1 : kind == 0 ? 2 : 0;
    c.desc.length = 4;
    c.fieldNumber = 0;
    if (v->link && (v->link->linkOptions & TLO_QUERY_KINDS)) {
      APloadStringA(nullptr, 10221, c.heading, sizeof c.heading);
    } else {
      const char* name = v->logicalName ? v->logicalName : "";
      // Keeps what follows the last separator: "C:\data\orders.db" gives "orders.db".
      const char* file = name;
      for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') file = p + 1;
      lstrcpynA(c.heading, file, sizeof c.heading);
    }
    ChooseRenderers(c);
  }
  for (DWORD f = 0; f < v->fieldCount && n < v->columnCapacity; ++f) {
    const ZqeFieldDesc& d = v->fields[f];
    DWORD rights = vrplat::le::Get32(d.reserved + 4);
    // Fields with rights value 2 and fields of type 16 get no column.
    if (rights == 2 || d.type == 16) continue;
    if ((v->style & TV_STYLE_DIALOG) && d.name[0] == '_') continue;
    TVColumn& c = v->columns[n++];
    std::memset(&c, 0, sizeof c);
    c.desc = d;
    // Numbers count from 1 in table order, including the fields passed over, so they can have
    // gaps. ReorderToTable sorts by them.
    c.fieldNumber = WORD(f + 1);
    c.selectable = (rights == 0 || rights == 3) && d.type != 9 && d.type != 14 && d.type != 15;
    char ansi[64];
    // The heading gets the name converted to ANSI, while desc.name keeps the table's own encoding.
    VNMoemToAnsiLd(d.name, ansi, ViewLd(v));
    lstrcpynA(c.heading, ansi, sizeof c.heading);
    c.props.format = DefaultFormat(d);
    ChooseRenderers(c);
  }
  v->columnCount = n;
  v->currentColumn = v->hasRecordNumberColumn && n > 1 ? 1 : 0;
  MakeColumnObjects(v);
}

void FreeColumns(TVWindow* v) {
  if (!v->columns) return;
  FreeMasterLinks(v);
  DropColumnObjects(v);
  // Walks the capacity and not the count, so range lists in slots past columnCount are released
  // too.
  for (LONG i = 0; i < v->columnCapacity; ++i) v->columns[i].props.ranges = RangeListFree(v->columns[i].props.ranges);
  free(v->columns);
  v->columns = nullptr;
}

// Puts the columns back in field order by moving the lowest remaining number forward: 3 1 2
// becomes 1 3 2, then 1 2 3. The record number column stays first. Edges travel with their
// columns, so RelayoutColumns has to follow.
void ReorderToTable(TVWindow* v) {
  for (LONG i = v->hasRecordNumberColumn; i < v->columnCount; ++i) {
    LONG best = i;
    for (LONG j = i + 1; j < v->columnCount; ++j)
      if (v->columns[j].fieldNumber < v->columns[best].fieldNumber) best = j;
    if (best != i) {
      TVColumn t = v->columns[best];
      std::memmove(&v->columns[i + 1], &v->columns[i], sizeof(TVColumn) * size_t(best - i));
      v->columns[i] = t;
    }
  }
}

}  // namespace tablegrid

using namespace tablegrid;

int TVSetCompleteDisplay(HWND view, LONG column, BOOL on) {
  return SetBlobColumnProperty(
      view, column, [](const ZqeFieldDesc& d) { return d.type == ZQE_FLD_BLOB ? 0 : int(TV_BAD_FIELD_TYPE); },
      [on](TVColumnProps& p) { p.completeDisplay = on ? 1 : 0; });
}

// Accepts a positive percentage or -1. Only BLOB subtypes 25 to 27 take it; other BLOBs and other
// field types are refused with different codes.
int TVSetMagnification(HWND view, LONG column, LONG percent) {
  if (percent <= 0 && percent != -1) return TV_BAD_MAGNIFICATION;
  const int r = SetBlobColumnProperty(
      view, column,
      [](const ZqeFieldDesc& d) {
        if (d.type != ZQE_FLD_BLOB) return int(TV_BAD_FIELD_TYPE);
        return d.subType >= 25 && d.subType <= 27 ? 0 : int(TV_NOT_MAGNIFIABLE);
      },
      [percent](TVColumnProps& p) { p.magnification = percent; });
  // The viewer open over the current cell takes it too.
  TVWindow* v = ViewOf(view);
  if (r == 0 && v && v->child && (column < 0 || column == v->currentColumn))
    SendMessageA(v->child, FVM_SET_MAGNIFICATION, WPARAM(percent), 0);
  return r;
}
