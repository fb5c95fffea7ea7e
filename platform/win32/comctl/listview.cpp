// List view: items with sub-item texts, an image, state bits and a parameter, shown as
// icons, small icons, a list or a report with a column header row. State changes ask the
// parent first (LVN_ITEMCHANGING) and tell it afterwards (LVN_ITEMCHANGED). Labels are
// edited in place, items are dragged out (LVN_BEGINDRAG), and the report and list views scroll.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "comctl_internal.h"

namespace vrcomctl {
namespace {

// One text of an item. While callback is set, text stays empty and CellText asks the parent for
// the string at each use, until an answer carries LVIF_DI_SETITEM and the cell becomes a stored
// one.
struct Cell {
  std::string text;
  bool callback = false;
};

// cells starts with one entry and SetCell only grows it, so cells[0] exists for every item and is
// indexed without a check when a label is sorted or stored.
struct LvItem {
  std::vector<Cell> cells{Cell{}};  // [0] the label, then the sub-items
  int image = 0;
  UINT state = 0;
  LPARAM lParam = 0;
  int indent = 0;
};

// A column names the cell it shows through subItem, so its position and the cell number are
// independent: inserting or deleting a column moves no item text.
struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 50;
  std::string text;
  int subItem = 0;
};

// One timer id serves both sides: the LabelEditor base kills it when an edit starts or ends, and
// the list sets it after a click on the current item's label.
constexpr UINT_PTR kEditTimer = 0x7646;

LabelEditor* ListEditorOf(HWND window);

// The state of one list window, made at WM_NCCREATE and deleted at WM_NCDESTROY. Nearly any notice
// lets the parent destroy the window or change the items, so code that goes on after one compares
// StateOf<List>(window) with its own pointer and checks its index again. The LabelEditor base runs
// the edit and reaches the items through the overrides below.
struct List : LabelEditor {
  List() : LabelEditor(kEditTimer, ListEditorOf) {}
  std::vector<LvItem> items;
  std::vector<Column> columns;
  HIMAGELIST normal = nullptr, small = nullptr, stateImages = nullptr;
  DWORD exStyle = 0;
  COLORREF back = CLR_DEFAULT, text = CLR_DEFAULT, textBack = CLR_DEFAULT;
  // An item index in both views. In the list view it is the first item of a column, so ScrollView
  // and UpdateBars round it down to a multiple of the items per column.
  int top = 0;      // first item shown in the report and list views
  int xOffset = 0;  // pixels scrolled to the left in the report view
  // Guards UpdateBars against itself: SetScrollInfo may show or hide a bar, the new client size
  // arrives as WM_SIZE, and that calls Changed and so UpdateBars again.
  bool updatingBars = false;
  bool noRedraw = false;  // WM_SETREDRAW FALSE: changes are shown once redrawing is on again
  HFONT font = nullptr;
  bool focused = false;
  // Label editing.
  int editItem = -1;
  int clickEdit = -1;  // an edit to start when the double-click time passes
  // A button held down on an item, until it goes up or a drag begins.
  int pressItem = -1;
  // Where the button went down, in client coordinates; PastDragThreshold measures from here and
  // the drag notice reports it.
  POINT pressAt{};
  bool pressRight = false;
  bool dragged = false;  // a drag began since the button went down: its release is no click

 protected:
  bool MayEditLabels(HWND window) override;
  bool LabelItemValid(LPARAM item) override;
  LPARAM EditedItem() override { return editItem; }
  void SetEditedItem(LPARAM item) override { editItem = static_cast<int>(item); }
  LPARAM NoLabelItem() override { return -1; }
  void ForgetClickEdit() override { clickEdit = -1; }
  HFONT LabelFont() override { return font; }
  bool PlaceLabelEdit(HWND window, LPARAM item, std::string& text, RECT& place) override;
  LRESULT NotifyLabel(HWND window, LabelNotice notice, LPARAM item, char* text, int size) override;
  bool StoreLabel(HWND window, LPARAM item, char* text, int size) override;
  void LabelChanged(HWND window) override;
};

// Looks the state up afresh through the window. Once WM_NCDESTROY has cleared it, the result no
// longer equals the old editor, which is how LabelEditor learns that its owner is gone without
// touching freed memory.
LabelEditor* ListEditorOf(HWND window) { return StateOf<List>(window); }

DWORD View(HWND window) { return Style(window) & LVS_TYPEMASK; }
int Count(const List& l) { return static_cast<int>(l.items.size()); }
bool ValidIndex(const List& l, int index) { return index >= 0 && index < Count(l); }

// Zero in the other views and with LVS_NOCOLUMNHEADER, so callers can subtract it or compare with
// it without asking for the view. A font 13 pixels high gives a header of 19.
int HeaderHeight(HWND window, const List& l) {
  if (View(window) != LVS_REPORT || (Style(window) & LVS_NOCOLUMNHEADER)) return 0;
  return FontHeight(l.font) + 6;
}

// The taller of text and small image, plus a gap: a 13-pixel font gives 16, and 16-pixel images
// raise that to 17. FontHeight is at least 1, so the result is never zero and can be divided by.
int RowHeight(const List& l) {
  int height = FontHeight(l.font) + 3;
  int cx = 0, cy = 0;
  if (l.small && ImageList_GetIconSize(l.small, &cx, &cy)) height = std::max(height, cy + 1);
  return height;
}

// The space kept before a label: 18 for images 16 wide, and 0 without a small image list, which
// makes the icon rectangle empty and lets the label start at the left edge.
int SmallIconWidth(const List& l) {
  int cx = 0, cy = 0;
  return l.small && ImageList_GetIconSize(l.small, &cx, &cy) ? cx + 2 : 0;
}

constexpr int kIconCellWidth = 75;
constexpr int kListColumnWidth = 100;

// The rectangle of an item in the current view (all of it, LVIR_BOUNDS).
RECT ItemBounds(HWND window, const List& l, int index, int part = LVIR_BOUNDS) {
  RECT client;
  GetClientRect(window, &client);
  int height = RowHeight(l);
  RECT r{};
  switch (View(window)) {
    case LVS_REPORT: {
      int width = 0;
      for (const Column& c : l.columns) width += c.cx;
      // Rows count from the first one shown: with a header of 19, rows of 17 and top 3, item 5
      // starts at 19 + 2 * 17 = 53. Rows before top end at or above the header's lower edge, which
      // is how Paint recognises them.
      int y = HeaderHeight(window, l) + (index - l.top) * height;
      int x = -l.xOffset;
      r = {x, y, x + std::max(width, 1), y + height};
      if (part == LVIR_ICON) r.right = r.left + SmallIconWidth(l);
      if (part == LVIR_LABEL) {
        r.left = x + SmallIconWidth(l);
        r.right = l.columns.empty() ? r.right : x + l.columns[0].cx;
      }
      return r;
    }
    case LVS_LIST: {
      // Items run down a column and then into the next. With 10 to a column and top 10, item 25 is
      // at column 1, row 5. Division truncates toward zero, so an item before top gets a negative
      // row or column and lies outside the client area.
      int perColumn = std::max(1, static_cast<int>(client.bottom / height));
      int column = (index - l.top) / perColumn, row = (index - l.top) % perColumn;
      r = {column * kListColumnWidth, row * height, (column + 1) * kListColumnWidth, (row + 1) * height};
      break;
    }
    case LVS_SMALLICON: {
      // Items run across, and a window narrower than one cell still holds one per row. A client
      // 350 wide holds 3, so item 7 falls in row 2, column 1.
      int perRow = std::max(1, static_cast<int>(client.right / kListColumnWidth));
      r = {(index % perRow) * kListColumnWidth, (index / perRow) * height, 0, 0};
      r.right = r.left + kListColumnWidth;
      r.bottom = r.top + height;
      break;
    }
    default: {  // icons: a grid of cells with the icon above the label
      int perRow = std::max(1, static_cast<int>(client.right / kIconCellWidth));
      // The top 36 pixels hold the icon and the rest two lines of label: 62 in all for a 13-pixel
      // font. With four cells to a row, item 6 starts at (150, 62).
      int cellHeight = 32 + 4 + 2 * FontHeight(l.font);
      r = {(index % perRow) * kIconCellWidth, (index / perRow) * cellHeight, 0, 0};
      r.right = r.left + kIconCellWidth;
      r.bottom = r.top + cellHeight;
      if (part == LVIR_ICON) r.bottom = r.top + 36;
      if (part == LVIR_LABEL) r.top += 36;
      return r;
    }
  }
  // Reached by the list and small icon views, where the image takes the left end of the cell and
  // the label the rest.
  if (part == LVIR_ICON) r.right = r.left + SmallIconWidth(l);
  if (part == LVIR_LABEL) r.left += SmallIconWidth(l);
  return r;
}

// The index must be valid; a sub-item the item has no cell for reads as empty. For a callback cell
// this sends a message to the parent, so the caller must treat its references into the items as
// stale afterwards. The text is returned by value for that reason.
std::string CellText(HWND window, List& l, int index, int subItem) {
  LvItem& item = l.items[index];
  if (subItem < 0 || subItem >= static_cast<int>(item.cells.size())) return "";
  if (!item.cells[subItem].callback) return item.cells[subItem].text;
  NMLVDISPINFOA info{};
  char buffer[260] = {};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = index;
  info.item.iSubItem = subItem;
  info.item.lParam = item.lParam;
  // The parent may fill this buffer or point pszText at a string of its own; both are read below.
  info.item.pszText = buffer;
  info.item.cchTextMax = sizeof buffer;
  SendNotify(window, LVN_GETDISPINFOA, &info.hdr);
  // Ends the text even if the parent filled the buffer to its last byte, so at most 259 characters
  // come from it.
  buffer[sizeof buffer - 1] = '\0';
  std::string text = info.item.pszText && info.item.pszText != LPSTR_TEXTCALLBACKA ? info.item.pszText : "";
  // The parent may have changed the items, or destroyed the list, while it answered.
  if ((info.item.mask & LVIF_DI_SETITEM) && StateOf<List>(window) == &l && ValidIndex(l, index) &&
      subItem < static_cast<int>(l.items[index].cells.size())) {
    // Looked up again instead of going through item, because the parent may have inserted or
    // removed items and the vector may have moved its storage.
    Cell& cell = l.items[index].cells[subItem];
    cell.callback = false;
    cell.text = text;
  }
  return text;
}

// Sub-items come into being when they are first set: setting number 3 on an item with only a label
// also makes empty cells 1 and 2. An index below 0 or above 1000 is ignored, which bounds that
// growth.
void SetCell(LvItem& item, int subItem, LPCSTR text) {
  if (subItem < 0 || subItem > 1000) return;
  if (static_cast<int>(item.cells.size()) <= subItem) item.cells.resize(subItem + 1);
  Cell& cell = item.cells[subItem];
  // LPSTR_TEXTCALLBACKA is a marker and not a string, so the pointer itself is compared and its
  // target is never read. Assigning the flag both ways lets a plain text end an earlier callback.
  cell.callback = text == LPSTR_TEXTCALLBACKA;
  cell.text = cell.callback || !text ? "" : text;
}

// The meaning of the answer depends on the code: nonzero refuses an LVN_ITEMCHANGING and, for
// LVN_DELETEALLITEMS, waives the notices for the single items. Index -1 stands for no particular
// item, as in a column click.
LRESULT NotifyList(HWND window, UINT code, int index, int subItem, UINT newState, UINT oldState, UINT changed,
                   LPARAM lParam) {
  NMLISTVIEW note{};
  note.iItem = index;
  note.iSubItem = subItem;
  note.uNewState = newState;
  note.uOldState = oldState;
  note.uChanged = changed;
  note.lParam = lParam;
  return SendNotify(window, code, &note.hdr);
}

// Changes state bits of one item with the parent's consent.
bool ChangeState(HWND window, List& l, int index, UINT state, UINT mask) {
  // False means a bad index or a refusal; a request that changes nothing is a success and sends no
  // notice.
  if (!ValidIndex(l, index)) return false;
  UINT old = l.items[index].state;
  // Bits outside mask keep their value. An item that is selected (2), asked for state 1 under mask
  // 3, ends up focused and unselected (1).
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  if (NotifyList(window, LVN_ITEMCHANGING, index, 0, now, old, LVIF_STATE, l.items[index].lParam)) return false;
  // The parent may have deleted items while it was asked, so the index is checked again before it
  // is used.
  if (!ValidIndex(l, index)) return false;
  // One focused item at most, and one selected one with LVS_SINGLESEL.
  if ((now & ~old) & LVIS_FOCUSED)
    for (int n = 0; n < Count(l); ++n)
      if (n != index && (l.items[n].state & LVIS_FOCUSED)) ChangeState(window, l, n, 0, LVIS_FOCUSED);
  // As with the focus above, the other items lose the bit before this one takes it, each with its
  // own notices. The nested calls only clear a bit, so now & ~old is empty in them and the
  // recursion stops after one level.
  if (((now & ~old) & LVIS_SELECTED) && (Style(window) & LVS_SINGLESEL))
    for (int n = 0; n < Count(l); ++n)
      if (n != index && (l.items[n].state & LVIS_SELECTED)) ChangeState(window, l, n, 0, LVIS_SELECTED);
  // Stored before LVN_ITEMCHANGED goes out, so a parent that reads the item while handling the
  // notice sees the new state.
  l.items[index].state = now;
  InvalidateRect(window, nullptr, TRUE);
  NotifyList(window, LVN_ITEMCHANGED, index, 0, now, old, LVIF_STATE, l.items[index].lParam);
  return true;
}

void Changed(HWND window, List& l);
bool EndEdit(HWND window, List& l, bool cancel);

// The others are cleared first, then both bits are set in one call, so the parent gets one pair of
// notices for the new item. If it is already selected and focused, it gets none.
void SelectOnly(HWND window, List& l, int index) {
  for (int n = 0; n < Count(l); ++n)
    if (n != index && (l.items[n].state & LVIS_SELECTED)) ChangeState(window, l, n, 0, LVIS_SELECTED);
  ChangeState(window, l, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Takes the items to be in order already and walks to the first one that belongs after the text.
// Equal texts are passed over, so a new item goes behind its equals: b inserted into a, b, b, c
// lands at 3. The comparison ignores case.
int SortedPosition(HWND window, List& l, const std::string& text) {
  bool descending = (Style(window) & LVS_SORTDESCENDING) != 0;
  int at = 0;
  while (at < Count(l)) {
    int c = lstrcmpiA(CellText(window, l, at, 0).c_str(), text.c_str());
    if (descending ? c < 0 : c > 0) break;
    ++at;
  }
  return at;
}

// Writes only the fields out.mask asks for. Text is cut to cchTextMax - 1 characters, and the
// state holds just the bits in stateMask. The caller has checked the index.
void Describe(HWND window, List& l, int index, LVITEMA& out) {
  LvItem& item = l.items[index];
  if ((out.mask & LVIF_TEXT) && out.pszText && out.cchTextMax > 0)
    lstrcpynA(out.pszText, CellText(window, l, index, out.iSubItem).c_str(), out.cchTextMax);
  if (out.mask & LVIF_IMAGE) out.iImage = item.image;
  if (out.mask & LVIF_PARAM) out.lParam = item.lParam;
  if (out.mask & LVIF_STATE) out.state = item.state & out.stateMask;
  if (out.mask & LVIF_INDENT) out.iIndent = item.indent;
}

int HitTest(HWND window, List& l, LVHITTESTINFO& hit) {
  hit.iItem = -1;
  hit.iSubItem = 0;
  RECT client;
  GetClientRect(window, &client);
  // Outside the client area the flags tell on which sides.
  UINT outside = (hit.pt.y < 0 ? LVHT_ABOVE : 0) | (hit.pt.y >= client.bottom ? LVHT_BELOW : 0) |
                 (hit.pt.x < 0 ? LVHT_TOLEFT : 0) | (hit.pt.x >= client.right ? LVHT_TORIGHT : 0);
  if (outside) return hit.flags = outside, -1;
  // The header belongs to no item, so a point over it must not fall through to the loop below.
  if (hit.pt.y < HeaderHeight(window, l)) return hit.flags = LVHT_NOWHERE, -1;
  // In the two scrolling views the items before top are out of sight and are skipped; the icon
  // views do not use top, so the search starts at 0.
  for (int n = View(window) == LVS_REPORT || View(window) == LVS_LIST ? l.top : 0; n < Count(l); ++n) {
    RECT bounds = ItemBounds(window, l, n);
    if (!PtInRect(&bounds, hit.pt)) continue;
    RECT icon = ItemBounds(window, l, n, LVIR_ICON);
    hit.flags = PtInRect(&icon, hit.pt) && icon.right > icon.left ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
    hit.iItem = n;
    if (View(window) == LVS_REPORT) {
      int x = -l.xOffset;
      for (const Column& c : l.columns) {
        // Gives the cell the column shows and not the column's position, unlike LVN_COLUMNCLICK. A
        // column of width 0 is never hit: with widths 50, 0 and 80, x = 60 falls in the third.
        if (hit.pt.x >= x && hit.pt.x < x + c.cx) hit.iSubItem = c.subItem;
        x += c.cx;
      }
    }
    return n;
  }
  hit.flags = LVHT_NOWHERE;
  return -1;
}

void PaintHeader(HWND window, List& l, HDC dc) {
  int height = HeaderHeight(window, l);
  if (!height) return;
  RECT client;
  GetClientRect(window, &client);
  int x = -l.xOffset;
  for (const Column& c : l.columns) {
    RECT cell = {x, 0, x + c.cx, height};
    DrawFrameControl(dc, &cell, DFC_BUTTON, DFCS_BUTTONPUSH);
    RECT text = {cell.left + 6, 0, cell.right - 6, height};
    UINT align = (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                 : (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                 : DT_LEFT;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, c.text.c_str(), -1, &text, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    x += c.cx;
  }
  // The header continues as an empty button to the right edge when the columns end before it.
  if (x < client.right) {
    RECT rest = {x, 0, client.right, height};
    DrawFrameControl(dc, &rest, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
}

// Draws background, items and header in that order. WM_ERASEBKGND reports the background as done
// without drawing, so the fill here is what removes the previous picture; with CLR_NONE nothing is
// filled.
void Paint(HWND window, List& l, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  COLORREF back = l.back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : l.back;
  if (back != CLR_NONE) {
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(l.font));
  SetBkMode(dc, TRANSPARENT);
  bool report = View(window) == LVS_REPORT;
  bool fullRow = report && (l.exStyle & LVS_EX_FULLROWSELECT);
  COLORREF textColour = l.text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : l.text;
  for (int n = 0; n < Count(l); ++n) {
    RECT bounds = ItemBounds(window, l, n);
    if (bounds.bottom <= HeaderHeight(window, l) && report) continue;
    // Report rows only go further down, so the first one below the window ends the loop. In the
    // other views a later item can start at the top of the next column, and the loop must go on.
    if (bounds.top > client.bottom) {
      if (report) break;
      continue;
    }
    const LvItem& item = l.items[n];
    // Without the focus a selection is hidden unless LVS_SHOWSELALWAYS is set; it is then filled
    // in the dimmer COLOR_3DFACE with ordinary text colour.
    bool selected = (item.state & LVIS_SELECTED) && (l.focused || (Style(window) & LVS_SHOWSELALWAYS));
    RECT label = ItemBounds(window, l, n, LVIR_LABEL);
    HIMAGELIST images = View(window) == LVS_ICON ? l.normal : l.small;
    if (images) {
      RECT icon = ItemBounds(window, l, n, LVIR_ICON);
      int cx = 0, cy = 0;
      ImageList_GetIconSize(images, &cx, &cy);
      // The image is centred across its rectangle: 32 pixels in a 75-pixel cell start 21 from the
      // left. The overlay bits of the item state sit where ImageList_Draw expects them, so they
      // are passed on unshifted.
      ImageList_Draw(images, item.image, dc, icon.left + (icon.right - icon.left - cx) / 2, icon.top + 1,
                     (selected && l.focused ? ILD_SELECTED : ILD_TRANSPARENT) | (item.state & LVIS_OVERLAYMASK));
    }
    std::string first = CellText(window, l, n, 0);
    // The highlight covers the whole row with LVS_EX_FULLROWSELECT and the first column in a plain
    // report. In the other views it shrinks to the text plus 4 pixels, within the label.
    RECT highlight = fullRow ? bounds : label;
    if (!fullRow && !report)
      highlight.right = std::min<LONG>(label.right, label.left + TextWidth(l.font, first.c_str()) + 4);
    if (selected) FillRect(dc, &highlight, GetSysColorBrush(l.focused ? COLOR_HIGHLIGHT : COLOR_3DFACE));
    UINT lineFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (report) {
      int x = -l.xOffset;
      for (size_t c = 0; c < l.columns.size(); ++c) {
        const Column& column = l.columns[c];
        RECT cell = {x + (c == 0 ? SmallIconWidth(l) : 0) + 2, bounds.top, x + column.cx - 2, bounds.bottom};
        // The text colour has to follow the highlight: outside full-row mode only the first column
        // is filled, and highlight-coloured text in the others would stand on the plain
        // background.
        bool lit = selected && (c == 0 || fullRow);
        SetTextColor(dc, lit && l.focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
        UINT align = (column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                     : (column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                          : DT_LEFT;
        std::string text = CellText(window, l, n, column.subItem);
        DrawTextA(dc, text.c_str(), -1, &cell, align | lineFormat);
        x += column.cx;
      }
      // Each row draws its own bottom line and its piece of the line at each column's right edge,
      // so the grid ends with the last item.
      if (l.exStyle & LVS_EX_GRIDLINES) {
        HBRUSH grid = GetSysColorBrush(COLOR_3DFACE);
        RECT line = {0, bounds.bottom - 1, client.right, bounds.bottom};
        FillRect(dc, &line, grid);
        int gx = -l.xOffset;
        for (const Column& column : l.columns) {
          gx += column.cx;
          RECT v = {gx - 1, bounds.top, gx, bounds.bottom};
          FillRect(dc, &v, grid);
        }
      }
    } else {
      SetTextColor(dc, selected && l.focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
      RECT text = label;
      text.left += 2;
      DrawTextA(dc, first.c_str(), -1, &text,
                View(window) == LVS_ICON ? DT_CENTER | DT_WORDBREAK | DT_NOPREFIX : DT_LEFT | lineFormat);
    }
    if (l.focused && (item.state & LVIS_FOCUSED)) DrawFocusRect(dc, &highlight);
  }
  // Drawn after the rows so that the header lies over them, and before the old font goes back
  // because its titles use the list's font too.
  PaintHeader(window, l, dc);
  SelectObject(dc, oldFont);
}

// The search excludes start, so -1 with a forward step begins at the first item. The LVNI_ state
// flags have the same values as the LVIS_ bits, which allows the direct comparison; an item must
// have all of them. Without state flags any item matches and the neighbour is returned.
int NextItem(HWND window, List& l, int start, UINT flags) {
  UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  int step = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) ? -1 : 1;
  for (int n = start + step; n >= 0 && n < Count(l); n += step)
    if ((l.items[n].state & want) == want) return n;
  return -1;
}

// ---- Scrolling: the report view by rows (and pixels across), the list view by columns ----

int PerPage(HWND window, const List& l) {
  RECT client;
  GetClientRect(window, &client);
  int height = RowHeight(l);
  switch (View(window)) {
    // Counts rows that fit completely: a client 200 high with a header of 19 and rows of 17 gives
    // 181 / 17 = 10. It can be 0 in a very low window, so code that scrolls by the result raises
    // it to 1.
    case LVS_REPORT: return std::max(0, static_cast<int>((client.bottom - HeaderHeight(window, l)) / height));
    case LVS_LIST: {
      int perColumn = std::max(1, static_cast<int>(client.bottom / height));
      // Counts only columns that fit completely, but at least one: 10 rows in a client 350 wide
      // make 30 items.
      return perColumn * std::max(1, static_cast<int>(client.right / kListColumnWidth));
    }
    default: return Count(l);  // the icon views show every item
  }
}

// At least 1 however low the window is, since the scrolling code divides by it.
int PerColumn(HWND window, const List& l) {
  RECT client;
  GetClientRect(window, &client);
  return std::max(1, static_cast<int>(client.bottom / RowHeight(l)));
}

int ColumnsWidth(const List& l) {
  int width = 0;
  for (const Column& c : l.columns) width += c.cx;
  return width;
}

// Besides setting the bars, this is where top and xOffset are brought back into range after items,
// columns, font or window size change. With LVS_NOSCROLL, and in the icon views, it does neither.
void UpdateBars(HWND window, List& l) {
  if (l.updatingBars || !IsWindow(window) || (Style(window) & LVS_NOSCROLL)) return;
  DWORD view = View(window);
  if (view != LVS_REPORT && view != LVS_LIST) return;
  l.updatingBars = true;
  for (int pass = 0; pass < 2; ++pass) {  // a bar that comes or goes changes the client area
    RECT client;
    GetClientRect(window, &client);
    SCROLLINFO v{}, h{};
    v.cbSize = h.cbSize = sizeof(SCROLLINFO);
    v.fMask = h.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (view == LVS_REPORT) {
      int page = PerPage(window, l);
      // The last page stays full: 50 items at 10 a page allow top up to 40, which is also the last
      // position a bar with nMax 49 and nPage 10 can reach. A list shorter than a page goes back
      // to 0.
      l.top = std::max(0, std::min(l.top, Count(l) - std::max(page, 1)));
      v.nMax = std::max(Count(l) - 1, 0);
      v.nPage = static_cast<UINT>(page);
      v.nPos = l.top;
      int width = ColumnsWidth(l);
      // Scrolls no further than needed to show the right end: columns 400 wide in a client of 300
      // allow 100, and columns that fit give 0.
      l.xOffset = std::max(0, std::min(l.xOffset, width - static_cast<int>(client.right)));
      h.nMax = std::max(width - 1, 0);
      h.nPage = static_cast<UINT>(std::max(0, static_cast<int>(client.right)));
      h.nPos = l.xOffset;
    } else {
      int perColumn = PerColumn(window, l);
      // Rounds up, so that a part-filled last column counts: 25 items at 10 a column make 3.
      int columns = (Count(l) + perColumn - 1) / perColumn;
      int shown = std::max(1, static_cast<int>(client.right / kListColumnWidth));
      int first = std::max(0, std::min(l.top / perColumn, columns - shown));
      // Puts top back at the start of a column, which matters after a change of height has altered
      // the number of items in one.
      l.top = first * perColumn;
      h.nMax = std::max(columns - 1, 0);
      h.nPage = static_cast<UINT>(shown);
      h.nPos = first;
    }
    // In the list view v is still zero apart from its size and mask, and the empty range takes the
    // vertical bar away.
    SetScrollInfo(window, SB_VERT, &v, TRUE);
    SetScrollInfo(window, SB_HORZ, &h, TRUE);
  }
  l.updatingBars = false;
}

// The usual last step after a change to items, columns or look. With redrawing off it puts off
// both the repaint and the clamping of top; WM_SETREDRAW calls it again, and that catches up once
// redrawing is on.
void Changed(HWND window, List& l) {
  if (l.noRedraw) return;
  InvalidateRect(window, nullptr, TRUE);
  UpdateBars(window, l);
}

// Moves the first item shown (report: a row, list: a column's first item) and the
// report's horizontal offset; an edit in progress is committed first.
void ScrollView(HWND window, List& l, int top, int xOffset) {
  // Rounds down to the start of a column: with 10 items a column, 25 becomes 20.
  if (View(window) == LVS_LIST) top = (std::max(top, 0) / PerColumn(window, l)) * PerColumn(window, l);
  // The inner result is -1 for an empty list, so the lower bound has to be applied last.
  top = std::max(0, std::min(top, Count(l) - 1));
  xOffset = std::max(0, xOffset);
  if (top == l.top && xOffset == l.xOffset) return;
  // The editor is a child window at a fixed place and would stay there while its label scrolled
  // away. The test above comes first, so a request that moves nothing leaves the edit alone.
  if (l.edit) EndEdit(window, l, false);
  l.top = top;
  l.xOffset = xOffset;
  Changed(window, l);  // clamps both
}

bool EnsureVisible(HWND window, List& l, int index, bool partialOk) {
  if (!ValidIndex(l, index)) return false;
  DWORD view = View(window);
  if (view == LVS_REPORT) {
    // Scrolls as little as possible: an item above becomes the first row, one below the last. With
    // 10 rows a page and top 0, item 14 moves top to 5.
    int page = std::max(1, PerPage(window, l));
    if (index < l.top)
      ScrollView(window, l, index, l.xOffset);
    else if (index >= l.top + page)
      ScrollView(window, l, index - page + 1, l.xOffset);
  } else if (view == LVS_LIST) {
    int perColumn = PerColumn(window, l);
    RECT client;
    GetClientRect(window, &client);
    int shown = std::max(1, static_cast<int>(client.right / kListColumnWidth));
    // The same rule in whole columns: with 3 shown from column 0, an item in column 4 makes column
    // 2 the first. The icon views have no branch here, since they do not scroll.
    int column = index / perColumn, first = l.top / perColumn;
    if (column < first)
      ScrollView(window, l, column * perColumn, 0);
    else if (column >= first + shown)
      ScrollView(window, l, (column - shown + 1) * perColumn, 0);
  }
  (void)partialOk;
  return true;
}

// ---- Label editing ----

void FillDispInfo(List& l, int index, NMLVDISPINFOA& info, char* text, int size) {
  // Reads the item directly, so the index must be valid. The text pointer is null for a cancelled
  // edit, which is how the parent tells a cancel from an empty label.
  info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE | LVIF_IMAGE;
  info.item.iItem = index;
  info.item.iSubItem = 0;
  info.item.state = l.items[index].state;
  info.item.stateMask = 0xFFFF;
  info.item.lParam = l.items[index].lParam;
  info.item.iImage = l.items[index].image;
  info.item.pszText = text;
  info.item.cchTextMax = size;
}

bool List::MayEditLabels(HWND window) { return (Style(window) & LVS_EDITLABELS) != 0; }

// Compared at full LPARAM width, so a value that passes fits an int and the casts in the other
// overrides lose nothing.
bool List::LabelItemValid(LPARAM item) { return item >= 0 && item < Count(*this); }

// The item is shown; the editor starts on its label, wide enough for the text.
bool List::PlaceLabelEdit(HWND window, LPARAM item, std::string& text, RECT& place) {
  int index = static_cast<int>(item);
  // Comes before the rectangle is taken because it may scroll the list and so move the label.
  EnsureVisible(window, *this, index, false);
  if (StateOf<List>(window) != this || !ValidIndex(*this, index)) return false;
  RECT label = ItemBounds(window, *this, index, LVIR_LABEL);
  text = CellText(window, *this, index, 0);
  // CellText may have asked the parent for a callback text, and the list or the item may be gone
  // since.
  if (StateOf<List>(window) != this || !ValidIndex(*this, index)) return false;
  RECT client;
  GetClientRect(window, &client);
  // Room for the text plus 16 pixels, no narrower than the label or 48, then cut at the client's
  // right edge but kept at 20 or more. A text of 100 in a label of 60 asks for 116; starting at x
  // = 10 in a client 100 wide it gets 90.
  int width = std::max<int>(TextWidth(font, text.c_str()) + 16, std::max<int>(label.right - label.left, 48));
  width = std::max(20, std::min<int>(width, client.right - label.left));
  // An icon view label is two lines high, but the editor has one. With a 13-pixel font and no
  // small images, the label's 26 pixels are limited to 18.
  int height = std::min<int>(label.bottom - label.top, RowHeight(*this) + 2);
  place = {label.left, label.top, label.left + width, label.top + height};
  return true;
}

LRESULT List::NotifyLabel(HWND window, LabelNotice notice, LPARAM item, char* text, int size) {
  // The two notices read the answer in opposite ways: nonzero refuses the edit at Begin and
  // accepts the new text at End. LabelEditor checks the item before either call.
  NMLVDISPINFOA info{};
  FillDispInfo(*this, static_cast<int>(item), info, text, size);
  return SendNotify(window, notice == LabelNotice::Begin ? LVN_BEGINLABELEDITA : LVN_ENDLABELEDITA, &info.hdr);
}

// A label given by callback is the parent's to store.
bool List::StoreLabel(HWND window, LPARAM item, char* text, int size) {
  (void)window;
  (void)size;
  Cell& cell = items[static_cast<size_t>(item)].cells[0];
  if (!cell.callback) cell.text = text;
  // True tells EndLabelEdit that the list still exists; storing the text here sends no message
  // that could destroy it.
  return true;
}

void List::LabelChanged(HWND window) { Changed(window, *this); }

bool EndEdit(HWND window, List& l, bool cancel) { return l.EndLabelEdit(window, cancel); }

HWND EditLabel(HWND window, List& l, int index) { return l.StartLabelEdit(window, index); }

// Keeps the indexes the list remembers right when an item comes or goes at `index`.
void ItemsMoved(HWND window, List& l, int index, int delta) {
  // An insertion at 3 moves a remembered 3 to 4 and leaves 2 alone; a deletion at 3 turns 3 into
  // -1 and 5 into 4. It has to run right after the vector changes and before the next notice,
  // because an edit in progress reads editItem again once the parent has answered.
  auto follow = [&](int& remembered) {
    if (remembered < 0 || remembered < index) return;
    if (delta < 0 && remembered == index)
      remembered = -1;
    else
      remembered += delta;
  };
  follow(l.editItem);
  follow(l.clickEdit);
  follow(l.pressItem);
}

// ---- Dragging ----

void CancelPress(HWND window, List& l) {
  l.pressItem = -1;
  // Lets go only of a capture this window holds; the parent may have taken it for a drag of its
  // own.
  if (GetCapture() == window) ReleaseCapture();
}

// The item's small image and label on the window colour, which is the mask; `origin`
// receives the image's upper-left corner in client coordinates.
HIMAGELIST DragImageOf(HWND window, List& l, int index, POINT* origin) {
  std::string text = CellText(window, l, index, 0);
  // Fetching a callback text lets the parent change the items, so the index is checked again
  // before the image is read.
  if (!ValidIndex(l, index)) return nullptr;
  HIMAGELIST images = View(window) == LVS_ICON ? l.normal : l.small;
  int cx = 0, cy = 0;
  if (images) ImageList_GetIconSize(images, &cx, &cy);
  HIMAGELIST list = ItemDragImage(images, l.items[index].image, images ? cx + 2 : 0, std::max(RowHeight(l), cy), l.font,
                                  text.c_str());
  if (list && origin) {
    RECT bounds = ItemBounds(window, l, index, LVIR_BOUNDS);
    *origin = {bounds.left, bounds.top};
  }
  return list;
}

// The longer messages of the control, one routine each.
LRESULT ListViewDestroy(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  KillTimer(window, kEditTimer);
  // Must come before the items are deleted: with the editor already gone, the deletion below has
  // no edit to end and sends no end-of-edit notice.
  l->DropLabelEdit();  // going away with the list: no answer is asked for
  CancelPress(window, *l);
  // Goes through the ordinary message so that the parent still hears of the items and can release
  // what their lParam refers to. The List itself lives on until WM_NCDESTROY.
  ListViewProc(window, LVM_DELETEALLITEMS, 0, 0);
  if (!(Style(window) & LVS_SHAREIMAGELISTS)) {
    // Unless shared, the control owns its image lists.
    for (HIMAGELIST list : {l->normal, l->small, l->stateImages})
      if (list) ImageList_Destroy(list);
    l->normal = l->small = l->stateImages = nullptr;
  }
  return 0;
}

LRESULT ListViewStyleChanged(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
    // Another view: the report's bars do not fit it.
    if (l->edit) EndEdit(window, *l, false);
    if (StateOf<List>(window) != l) return 0;
    DWORD view = View(window);
    // The icon views take no account of top, so it is reset here and a later return to a scrolling
    // view starts at the first item.
    if (view != LVS_REPORT && view != LVS_LIST) {
      ShowScrollBar(window, SB_BOTH, FALSE);
      l->top = 0;
    }
    l->xOffset = 0;
    Changed(window, *l);
  }
  return 0;
}

LRESULT ListViewInsertItem(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* from = reinterpret_cast<const LVITEMA*>(lParam);
  // A new item begins with its label; sub-items are added afterwards with LVM_SETITEM or
  // LVM_SETITEMTEXT.
  if (!from || from->iItem < 0 || from->iSubItem != 0) return -1;
  LvItem item;
  if (from->mask & LVIF_TEXT) SetCell(item, 0, from->pszText);
  if (from->mask & LVIF_IMAGE) item.image = from->iImage;
  if (from->mask & LVIF_PARAM) item.lParam = from->lParam;
  if (from->mask & LVIF_INDENT) item.indent = from->iIndent;
  // Focus and selection come once the row is in, as changes the parent is asked about
  // (LVN_ITEMCHANGING, LVN_ITEMCHANGED) before it hears of the insertion, so that the
  // one-focus rules hold.
  // A stateMask of 0 does not limit the state an inserted row takes.
  const UINT mask = from->stateMask ? from->stateMask : ~0u;
  UINT given = (from->mask & LVIF_STATE) ? from->state & mask : 0;
  UINT later = given & (LVIS_FOCUSED | LVIS_SELECTED);
  // The other bits are stored without asking. A state of focused, selected and cut (7) leaves 4 in
  // the item and 3 for ChangeState.
  item.state = given & ~later;
  // An index past the end appends. A sort style overrides the requested place altogether, so the
  // return value is what tells the caller where the item went.
  int at = std::min(from->iItem, Count(*l));
  if (Style(window) & (LVS_SORTASCENDING | LVS_SORTDESCENDING))
    at = SortedPosition(window, *l, item.cells[0].callback ? "" : item.cells[0].text);
  l->items.insert(l->items.begin() + at, item);
  // Remembered indexes are corrected before ChangeState, whose notices let the parent call back
  // into the list.
  ItemsMoved(window, *l, at, 1);
  if (later) ChangeState(window, *l, at, later, later);
  if (StateOf<List>(window) != l) return at;  // the parent destroyed the control
  NotifyList(window, LVN_INSERTITEM, at, 0, 0, 0, 0, item.lParam);
  if (StateOf<List>(window) != l) return at;
  Changed(window, *l);
  return at;
}

LRESULT ListViewDeleteItem(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  int index = static_cast<int>(wParam);
  if (!ValidIndex(*l, index)) return FALSE;
  // An edit of the item that goes is cancelled first.
  if (l->edit && l->editItem == index) EndEdit(window, *l, true);
  if (StateOf<List>(window) != l || !ValidIndex(*l, index)) return FALSE;
  // Sent while the item is still in place, so the parent can read it one last time. It may also
  // delete items meanwhile, hence the second check of the index.
  NotifyList(window, LVN_DELETEITEM, index, 0, 0, 0, 0, l->items[index].lParam);
  if (ValidIndex(*l, index)) {
    l->items.erase(l->items.begin() + index);
    ItemsMoved(window, *l, index, -1);
  }
  Changed(window, *l);
  return TRUE;
}

LRESULT ListViewDeleteAllItems(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  if (l->items.empty()) return TRUE;
  if (l->edit) EndEdit(window, *l, true);
  if (StateOf<List>(window) != l) return FALSE;
  // Cleared before the notices, so that no pending click or press refers to items that are going.
  l->clickEdit = l->pressItem = -1;
  // A parent that answers TRUE does not want one LVN_DELETEITEM per item.
  bool quiet = NotifyList(window, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
  while (!l->items.empty()) {
    // Items go from the front, so the parent sees index 0 each time. It may remove items itself
    // while answering, which is why emptiness is tested again before the erase.
    if (!quiet) NotifyList(window, LVN_DELETEITEM, 0, 0, 0, 0, 0, l->items.front().lParam);
    if (!l->items.empty()) l->items.erase(l->items.begin());
  }
  l->top = 0;
  Changed(window, *l);
  return TRUE;
}

LRESULT ListViewGetItem(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* item = reinterpret_cast<LVITEMA*>(lParam);
  if (!item || !ValidIndex(*l, item->iItem)) return FALSE;
  Describe(window, *l, item->iItem, *item);
  return TRUE;
}

LRESULT ListViewSetItem(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* item = reinterpret_cast<const LVITEMA*>(lParam);
  if (!item || !ValidIndex(*l, item->iItem)) return FALSE;
  int index = item->iItem;
  // A new parameter is asked for and told about like a state change; a refusal
  // leaves the whole item as it was.
  bool newParam = item->iSubItem == 0 && (item->mask & LVIF_PARAM) && l->items[index].lParam != item->lParam;
  if (newParam) {
    if (NotifyList(window, LVN_ITEMCHANGING, index, 0, 0, 0, LVIF_PARAM, l->items[index].lParam)) return FALSE;
    if (StateOf<List>(window) != l || !ValidIndex(*l, index)) return FALSE;
  }
  // Taken only after the parent has been asked, because a reference from before could point into
  // storage the vector has since given up.
  LvItem& own = l->items[index];
  if (item->mask & LVIF_TEXT) SetCell(own, item->iSubItem, item->pszText);
  // Image, indent, parameter and state belong to the item as a whole; for a sub-item only the text
  // is taken.
  if (item->iSubItem == 0) {
    if (item->mask & LVIF_IMAGE) own.image = item->iImage;
    if (item->mask & LVIF_INDENT) own.indent = item->iIndent;
    if (newParam) {
      own.lParam = item->lParam;
      NotifyList(window, LVN_ITEMCHANGED, index, 0, 0, 0, LVIF_PARAM, item->lParam);
      if (StateOf<List>(window) != l || !ValidIndex(*l, index)) return FALSE;
    }
    if ((item->mask & LVIF_STATE) && !ChangeState(window, *l, item->iItem, item->state, item->stateMask))
      return FALSE;
  }
  Changed(window, *l);
  return TRUE;
}

LRESULT ListViewGetItemText(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* item = reinterpret_cast<LVITEMA*>(lParam);
  if (!item || !item->pszText || item->cchTextMax <= 0 || !ValidIndex(*l, static_cast<int>(wParam))) return 0;
  std::string text = CellText(window, *l, static_cast<int>(wParam), item->iSubItem);
  lstrcpynA(item->pszText, text.c_str(), item->cchTextMax);
  // The length after truncation: a text of 20 characters read into a buffer of 8 returns 7.
  return lstrlenA(item->pszText);
}

LRESULT ListViewSetItemText(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* item = reinterpret_cast<const LVITEMA*>(lParam);
  int index = static_cast<int>(wParam);  // an item index is the word's low 32 bits
  if (!item || !ValidIndex(*l, index)) return FALSE;
  SetCell(l->items[static_cast<size_t>(index)], item->iSubItem, item->pszText);
  Changed(window, *l);
  return TRUE;
}

LRESULT ListViewSetItemState(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* item = reinterpret_cast<const LVITEMA*>(lParam);
  if (!item) return FALSE;
  int index = static_cast<int>(wParam);
  if (index == -1) {
    // Index -1 addresses all items. Each one asks the parent separately, and the answer is TRUE
    // even if some changes are refused.
    for (int n = 0; n < Count(*l); ++n) ChangeState(window, *l, n, item->state, item->stateMask);
    return TRUE;
  }
  return ChangeState(window, *l, index, item->state, item->stateMask);
}

LRESULT ListViewFindItem(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* find = reinterpret_cast<const LVFINDINFOA*>(lParam);
  if (!find || Count(*l) == 0) return -1;
  // The search begins behind the given item, and -1 means from the start. With LVFI_WRAP and 5
  // items, a start of 3 tries 4, 0, 1, 2 and finally 3 itself; without it the search ends after 4.
  int start = static_cast<int>(wParam) + 1;
  if (start < 0 || start > Count(*l)) start = 0;
  for (int k = 0; k < Count(*l); ++k) {
    int n = start + k;
    if (n >= Count(*l)) {
      if (!(find->flags & LVFI_WRAP)) break;
      n -= Count(*l);
    }
    // A search by parameter takes precedence over text and, unlike text, needs no question to the
    // parent for callback labels.
    if (find->flags & LVFI_PARAM) {
      if (l->items[n].lParam == find->lParam) return n;
    } else if ((find->flags & (LVFI_STRING | LVFI_PARTIAL)) && find->psz) {
      std::string text = CellText(window, *l, n, 0);
      if (find->flags & LVFI_PARTIAL) {
        size_t length = static_cast<size_t>(lstrlenA(find->psz));
        // LVFI_PARTIAL compares only the beginning, without regard to case: Rep finds report. The
        // length test keeps the comparison within the item's text.
        if (text.size() >= length &&
            CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), static_cast<int>(length), find->psz,
                           static_cast<int>(length)) == CSTR_EQUAL)
          return n;
      } else if (lstrcmpiA(text.c_str(), find->psz) == 0) {
        return n;
      }
    }
  }
  return -1;
}

LRESULT ListViewSortItems(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
  if (!compare) return FALSE;
  // The edit and the remembered click are known by index, and after sorting the same index may be
  // another item.
  if (l->edit) EndEdit(window, *l, true);
  l->clickEdit = l->pressItem = -1;
  // The callback receives the two lParam values, not indexes, with wParam as its third argument.
  // Items it calls equal keep their order, and state and texts travel with their item.
  std::stable_sort(l->items.begin(), l->items.end(), [&](const LvItem& a, const LvItem& b) {
    return compare(a.lParam, b.lParam, static_cast<LPARAM>(wParam)) < 0;
  });
  Changed(window, *l);
  return TRUE;
}

LRESULT ListViewInsertColumn(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* from = reinterpret_cast<const LVCOLUMNA*>(lParam);
  if (!from || static_cast<int>(wParam) < 0) return -1;
  Column column;
  int at = std::min(static_cast<int>(wParam), static_cast<int>(l->columns.size()));
  // Without LVCF_SUBITEM the column shows the cell with the number of its own position: one
  // inserted at 2 shows sub-item 2. Columns pushed to the right keep the cells they had.
  column.subItem = (from->mask & LVCF_SUBITEM) ? from->iSubItem : at;
  if (from->mask & LVCF_FMT) column.fmt = from->fmt;
  if (from->mask & LVCF_WIDTH) column.cx = from->cx;
  if ((from->mask & LVCF_TEXT) && from->pszText && from->pszText != LPSTR_TEXTCALLBACKA)
    column.text = from->pszText;
  // The first column's text is always left-aligned, as on Windows.
  if (at == 0) column.fmt &= ~LVCFMT_JUSTIFYMASK;
  l->columns.insert(l->columns.begin() + at, column);
  Changed(window, *l);
  return at;
}

LRESULT ListViewColumn(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<LVCOLUMNA*>(lParam);
  // wParam is unsigned, so an index of -1 arrives as a huge number and fails this test too.
  if (!c || wParam >= l->columns.size()) return FALSE;
  Column& own = l->columns[wParam];
  if (message == LVM_GETCOLUMNA) {
    if (c->mask & LVCF_FMT) c->fmt = own.fmt;
    if (c->mask & LVCF_WIDTH) c->cx = own.cx;
    if (c->mask & LVCF_SUBITEM) c->iSubItem = own.subItem;
    if ((c->mask & LVCF_TEXT) && c->pszText && c->cchTextMax > 0)
      lstrcpynA(c->pszText, own.text.c_str(), c->cchTextMax);
  } else {
    if (c->mask & LVCF_FMT) own.fmt = c->fmt;
    if (c->mask & LVCF_WIDTH) own.cx = c->cx;
    if (c->mask & LVCF_SUBITEM) own.subItem = c->iSubItem;
    if ((c->mask & LVCF_TEXT) && c->pszText) own.text = c->pszText;
    Changed(window, *l);
  }
  return TRUE;
}

LRESULT ListViewSetColumnWidth(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam >= l->columns.size()) return FALSE;
  Column& c = l->columns[wParam];
  // Sign extension of the low word is what lets the negative LVSCW_ values through.
  int width = static_cast<SHORT>(LOWORD(lParam));
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    // The 12 pixels match the 6 that PaintHeader leaves on each side of a title. A title of 40
    // asks for 52; a cell text of 60 asks for 66, or 84 in the first column with images 16 wide,
    // and the largest wins.
    int widest = width == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(l->font, c.text.c_str()) + 12 : 0;
    for (int n = 0; n < Count(*l); ++n)
      widest = std::max(widest, TextWidth(l->font, CellText(window, *l, n, c.subItem).c_str()) + 6 +
                                    (wParam == 0 ? SmallIconWidth(*l) : 0));
    width = widest;
  }
  c.cx = std::max(width, 0);
  Changed(window, *l);
  return TRUE;
}

LRESULT ListViewImageList(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  HIMAGELIST* slot = wParam == LVSIL_SMALL ? &l->small : wParam == LVSIL_STATE ? &l->stateImages : &l->normal;
  // The previous list is returned and not destroyed: replacing a list hands the old one back to
  // the caller, and the one in the slot is what ListViewDestroy frees.
  HIMAGELIST old = *slot;
  if (message == LVM_SETIMAGELIST) {
    *slot = reinterpret_cast<HIMAGELIST>(lParam);
    Changed(window, *l);
  }
  return reinterpret_cast<LRESULT>(old);
}

LRESULT ListViewSetExtendedStyle(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD old = l->exStyle;
  // A mask of 0 replaces the whole style. With grid lines (1) set, mask 0x20 and value 0x20 give
  // 0x21, while mask 0 and value 0x20 give 0x20.
  DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
  l->exStyle = (l->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
  Changed(window, *l);
  return static_cast<LRESULT>(old);
}

LRESULT ListViewGetItemRect(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  // The rectangle is input as well: its left field says which part is wanted. Any value other than
  // LVIR_ICON and LVIR_LABEL gives the whole item.
  auto* rect = reinterpret_cast<RECT*>(lParam);
  if (!rect || !ValidIndex(*l, static_cast<int>(wParam))) return FALSE;
  *rect = ItemBounds(window, *l, static_cast<int>(wParam), rect->left);
  return TRUE;
}

LRESULT ListViewScrollBy(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  // The report view scrolls whole rows (dy rounded to rows), the list view whole columns.
  int dx = static_cast<int>(wParam), dy = static_cast<int>(lParam);
  DWORD view = View(window);
  if (view == LVS_REPORT) {
    int height = RowHeight(*l);
    // Rounds to the nearest row, alike in both directions: with rows of 17, 25 pixels move one
    // row, 26 move two and -26 move two back.
    int rows = dy >= 0 ? (dy + height / 2) / height : -((-dy + height / 2) / height);
    ScrollView(window, *l, l->top + rows, l->xOffset + dx);
  } else if (view == LVS_LIST) {
    // Half a column is the turning point: 49 pixels move nothing, 50 move one column, and negative
    // distances mirror that.
    int columns = dx >= 0 ? (dx + kListColumnWidth / 2) / kListColumnWidth
                          : -((-dx + kListColumnWidth / 2) / kListColumnWidth);
    ScrollView(window, *l, l->top + columns * PerColumn(window, *l), 0);
  }
  return TRUE;
}

LRESULT ListViewScroll(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD view = View(window);
  if (view != LVS_REPORT && view != LVS_LIST) return 0;
  bool columns = view == LVS_LIST;  // the list view scrolls its columns on either bar
  if (message == WM_MOUSEWHEEL) {
    int delta = static_cast<SHORT>(HIWORD(wParam));
    // A positive delta means the wheel was turned away from the user and moves the list up, hence
    // the minus sign. Multiplying first keeps part of a notch: 40 gives one row, while 30 gives
    // none and is not saved up.
    int steps = -delta * 3 / 120;  // three rows a notch
    if (columns) steps = -delta / 120;
    ScrollView(window, *l, l->top + steps * (columns ? PerColumn(window, *l) : 1), l->xOffset);
    return 0;
  }
  if (message == WM_HSCROLL && !columns) {
    int x = 0;
    if (!HorizontalScrollTarget(window, wParam, l->xOffset, x)) return 0;
    ScrollView(window, *l, l->top, x);
    return 0;
  }
  // The list view is moved by WM_HSCROLL alone. The switch below can then serve both views,
  // because the sideways scroll codes have the same values as their vertical counterparts.
  if (message == WM_VSCROLL && columns) return 0;
  int unit = columns ? PerColumn(window, *l) : 1;
  int page = columns ? std::max(unit, PerPage(window, *l)) : std::max(1, PerPage(window, *l));
  int top = l->top;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: top -= unit; break;
    case SB_LINEDOWN: top += unit; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK:
    // The bar's position counts rows or columns, as UpdateBars set it up, and top counts items:
    // position 2 with 10 items a column is item 20.
    case SB_THUMBPOSITION: top = HIWORD(wParam) * unit; break;
    case SB_TOP: top = 0; break;
    // One past the last item on purpose simple: ScrollView limits it to the last item and
    // UpdateBars then moves it back to a full last page.
    case SB_BOTTOM: top = Count(*l); break;
    default: return 0;
  }
  ScrollView(window, *l, top, l->xOffset);
  return 0;
}

LRESULT ListViewTimer(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam != kEditTimer) return DefWindowProcA(window, message, wParam, lParam);
  // A window timer repeats until it is killed, and this one is meant to fire once.
  KillTimer(window, kEditTimer);
  if (ValidIndex(*l, l->clickEdit) && (l->items[l->clickEdit].state & LVIS_FOCUSED)) {
    int index = l->clickEdit;
    // Forgotten before the edit starts, since starting it asks the parent, and messages handled
    // meanwhile must not find the click still pending.
    l->clickEdit = -1;
    EditLabel(window, *l, index);
  }
  l->clickEdit = -1;
  return 0;
}

LRESULT ListViewButtonDown(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before SetFocus, whose WM_SETFOCUS sets the flag; afterwards a click that merely brought
  // the focus here could not be told from one in a list that had it.
  bool hadFocus = l->focused;
  l->dragged = false;
  KillTimer(window, kEditTimer);
  l->clickEdit = -1;
  SetFocus(window);  // an edit in progress loses the focus and commits
  if (StateOf<List>(window) != l) return 0;
  // Sign extension matters for points left of or above the client area, whose coordinates are
  // negative.
  POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  if (pt.y < HeaderHeight(window, *l)) {
    if (message == WM_LBUTTONDOWN && !(Style(window) & LVS_NOSORTHEADER)) {
      int x = -l->xOffset;
      for (const Column& c : l->columns) {
        if (pt.x >= x && pt.x < x + c.cx) {
          // Reports the column's position, worked out from its address, and leaves the loop at
          // once, because the parent may change the columns while it handles the click.
          NotifyList(window, LVN_COLUMNCLICK, -1, static_cast<int>(&c - l->columns.data()), 0, 0, 0, 0);
          break;
        }
        x += c.cx;
      }
    }
    return 0;
  }
  LVHITTESTINFO hit{pt, 0, -1, 0};
  int index = HitTest(window, *l, hit);
  if (index < 0) {
    // A press on empty space clears the selection, except with Ctrl held.
    if (!(wParam & MK_CONTROL))
      for (int n = 0; n < Count(*l); ++n) ChangeState(window, *l, n, 0, LVIS_SELECTED);
    return 0;
  }
  UINT before = l->items[index].state;
  // True only if the list had the focus and this item alone was selected, and focused too, before
  // the press. It has to be worked out before the selection changes below, and it keeps the click
  // that selects an item from also editing it.
  bool wasCurrent = hadFocus && (before & LVIS_SELECTED) && (before & LVIS_FOCUSED) &&
                    ListViewProc(window, LVM_GETSELECTEDCOUNT, 0, 0) == 1;
  if ((wParam & MK_CONTROL) && !(Style(window) & LVS_SINGLESEL)) {
    // Ctrl toggles the selection of this item and moves the focus to it. Otherwise the item
    // becomes the only selected one, except for a right press on a selected item, which keeps a
    // multiple selection together.
    UINT now = l->items[index].state & LVIS_SELECTED;
    ChangeState(window, *l, index, (now ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else if (!(message == WM_RBUTTONDOWN && (before & LVIS_SELECTED))) {
    SelectOnly(window, *l, index);
  }
  if (StateOf<List>(window) != l || !ValidIndex(*l, index)) return 0;
  // Held down on the item: a drag begins when the mouse leaves the drag rectangle.
  l->pressItem = index;
  l->pressAt = pt;
  l->pressRight = message == WM_RBUTTONDOWN;
  if (!l->pressRight && wasCurrent && !(wParam & (MK_CONTROL | MK_SHIFT)) && (hit.flags & LVHT_ONITEMLABEL) &&
      (Style(window) & LVS_EDITLABELS))
    l->clickEdit = index;
  // With the capture held, moves and the release reach the list even outside its window, so a drag
  // can start there and the press is properly ended.
  SetCapture(window);
  return 0;
}

LRESULT ListViewMouseMove(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  if (l->pressItem < 0) return DefWindowProcA(window, message, wParam, lParam);
  UINT button = l->pressRight ? MK_RBUTTON : MK_LBUTTON;
  // The button went up without the list being told, so the press is dropped and does not turn into
  // a drag.
  if (!(wParam & button)) {
    CancelPress(window, *l);
    return DefWindowProcA(window, message, wParam, lParam);
  }
  if (!PastDragThreshold(l->pressAt, lParam)) return DefWindowProcA(window, message, wParam, lParam);
  // Copied first because CancelPress forgets the item. The capture is given up before the notice,
  // so that the parent can take it for the drag.
  int index = l->pressItem;
  bool right = l->pressRight;
  POINT start = l->pressAt;
  l->clickEdit = -1;
  CancelPress(window, *l);
  if (!ValidIndex(*l, index)) return 0;
  l->dragged = true;
  NMLISTVIEW note{};
  note.iItem = index;
  // The point where the button went down, not where the mouse is now.
  note.ptAction = start;
  note.lParam = l->items[index].lParam;
  SendNotify(window, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, &note.hdr);
  return 0;
}

LRESULT ListViewButtonUp(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  // Saved before the press and the click are cleared. It is -1 unless a left press on an item is
  // being released.
  int edit = message == WM_LBUTTONUP && l->pressItem >= 0 && !l->pressRight ? l->clickEdit : -1;
  CancelPress(window, *l);
  l->clickEdit = -1;
  if (l->dragged) {
    l->dragged = false;
    return 0;
  }
  SendNotify(window, message == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK);
  // A click on the current item's label edits it, unless a double click follows.
  if (StateOf<List>(window) == l && ValidIndex(*l, edit)) {
    l->clickEdit = edit;
    // Waits out the double-click time: a second press in that time comes as WM_LBUTTONDBLCLK,
    // which stops this timer.
    SetTimer(window, kEditTimer, GetDoubleClickTime(), nullptr);
  }
  return 0;
}

LRESULT ListViewKeyDown(HWND window, List* l, UINT message, WPARAM wParam, LPARAM lParam) {
  int focus = NextItem(window, *l, -1, LVNI_FOCUSED);
  int target = -1;
  int page = std::max(1, static_cast<int>(ListViewProc(window, LVM_GETCOUNTPERPAGE, 0, 0)));
  switch (wParam) {
    // Without a focused item the arrows go to the first one. Up from the first item and Down from
    // the last give an invalid target, and nothing changes.
    case VK_UP: target = focus < 0 ? 0 : focus - 1; break;
    case VK_DOWN: target = focus < 0 ? 0 : focus + 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count(*l) - 1; break;
    // Page moves stop at the ends instead of going past them. In an empty list no target is valid,
    // so the keys do nothing.
    case VK_PRIOR: target = std::max(0, focus - page); break;
    case VK_NEXT: target = std::min(Count(*l) - 1, focus + page); break;
    case VK_RETURN: SendNotify(window, NM_RETURN); return 0;
    default: return 0;
  }
  if (ValidIndex(*l, target)) {
    SelectOnly(window, *l, target);
    ListViewProc(window, LVM_ENSUREVISIBLE, target, FALSE);
  }
  return 0;
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  List* l = StateOf<List>(window);
  // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no List and get the default
  // treatment; all cases below except WM_NCCREATE can rely on l.
  if (!l && message != WM_NCCREATE) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_NCCREATE: SetState(window, new List); return DefWindowProcA(window, message, wParam, lParam);
    case WM_SETREDRAW:
      l->noRedraw = !wParam;
      Changed(window, *l);
      return 0;
    case WM_DESTROY: return ListViewDestroy(window, l, message, wParam, lParam);
    case WM_NCDESTROY:
      // The window forgets the List before it is freed, so that later lookups return null.
      SetState<List>(window, nullptr);
      delete l;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(window, wParam, [&](HDC dc) { Paint(window, *l, dc); });
    case WM_SETFONT: {
      LRESULT result = FontMessage(window, message, wParam, lParam, l->font);
      // Row and header heights come from the font, so the page sizes and the limits of top change
      // with it.
      UpdateBars(window, *l);
      return result;
    }
    case WM_GETFONT: return FontMessage(window, message, wParam, lParam, l->font);
    case WM_STYLECHANGED: return ListViewStyleChanged(window, l, message, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      l->focused = message == WM_SETFOCUS;
      InvalidateRect(window, nullptr, TRUE);
      SendNotify(window, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    case LVM_GETITEMCOUNT: return Count(*l);
    // The count is only a hint for reserving memory and adds no items; the cap keeps a huge value
    // from asking for a huge block.
    case LVM_SETITEMCOUNT: l->items.reserve(std::min<size_t>(wParam, 100000)); return TRUE;
    case LVM_INSERTITEMA: return ListViewInsertItem(window, l, message, wParam, lParam);
    case LVM_DELETEITEM: return ListViewDeleteItem(window, l, message, wParam, lParam);
    case LVM_DELETEALLITEMS: return ListViewDeleteAllItems(window, l, message, wParam, lParam);
    case LVM_GETITEMA: return ListViewGetItem(window, l, message, wParam, lParam);
    case LVM_SETITEMA: return ListViewSetItem(window, l, message, wParam, lParam);
    case LVM_GETITEMTEXTA: return ListViewGetItemText(window, l, message, wParam, lParam);
    case LVM_SETITEMTEXTA: return ListViewSetItemText(window, l, message, wParam, lParam);
    case LVM_SETITEMSTATE: return ListViewSetItemState(window, l, message, wParam, lParam);
    case LVM_GETITEMSTATE: {
      int index = static_cast<int>(wParam);
      return ValidIndex(*l, index) ? l->items[static_cast<size_t>(index)].state & static_cast<UINT>(lParam) : 0;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(l->items.begin(), l->items.end(),
                           [](const LvItem& i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_GETNEXTITEM: return NextItem(window, *l, static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_FINDITEMA: return ListViewFindItem(window, l, message, wParam, lParam);
    case LVM_SORTITEMS: return ListViewSortItems(window, l, message, wParam, lParam);
    case LVM_INSERTCOLUMNA: return ListViewInsertColumn(window, l, message, wParam, lParam);
    case LVM_DELETECOLUMN:
      if (wParam >= l->columns.size()) return FALSE;
      l->columns.erase(l->columns.begin() + wParam);
      Changed(window, *l);
      return TRUE;
    case LVM_GETCOLUMNA:
    case LVM_SETCOLUMNA: return ListViewColumn(window, l, message, wParam, lParam);
    case LVM_GETCOLUMNWIDTH:
      if (View(window) == LVS_LIST) return kListColumnWidth;
      return wParam < l->columns.size() ? l->columns[wParam].cx : 0;
    case LVM_SETCOLUMNWIDTH: return ListViewSetColumnWidth(window, l, message, wParam, lParam);
    case LVM_GETHEADER: return 0;  // the column header is drawn by the list view itself
    case LVM_SETIMAGELIST:
    case LVM_GETIMAGELIST: return ListViewImageList(window, l, message, wParam, lParam);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return ListViewSetExtendedStyle(window, l, message, wParam, lParam);
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(l->exStyle);
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
    case LVM_SETTEXTBKCOLOR:
      (message == LVM_SETBKCOLOR     ? l->back
       : message == LVM_SETTEXTCOLOR ? l->text
                                     : l->textBack) = static_cast<COLORREF>(lParam);
      Changed(window, *l);
      return TRUE;
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(l->back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : l->back);
    case LVM_GETTEXTCOLOR:
      return static_cast<LRESULT>(l->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : l->text);
    case LVM_GETTEXTBKCOLOR:
      return static_cast<LRESULT>(l->textBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : l->textBack);
    case LVM_GETITEMRECT: return ListViewGetItemRect(window, l, message, wParam, lParam);
    case LVM_HITTEST: {
      auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
      return hit ? HitTest(window, *l, *hit) : -1;
    }
    case LVM_GETCOUNTPERPAGE: return PerPage(window, *l);
    case LVM_GETTOPINDEX: return View(window) == LVS_REPORT || View(window) == LVS_LIST ? l->top : 0;
    case LVM_ENSUREVISIBLE: return EnsureVisible(window, *l, static_cast<int>(wParam), lParam != 0);
    case LVM_SCROLL: return ListViewScrollBy(window, l, message, wParam, lParam);
    case WM_SIZE: Changed(window, *l); return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL: return ListViewScroll(window, l, message, wParam, lParam);
    case LVM_EDITLABELA:
      if (static_cast<int>(wParam) == -1) {
        EndEdit(window, *l, true);
        return 0;
      }
      return reinterpret_cast<LRESULT>(EditLabel(window, *l, static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(l->edit);
    case LVM_CANCELEDITLABEL: EndEdit(window, *l, true); return 0;
    case LVM_CREATEDRAGIMAGE: {
      int index = static_cast<int>(wParam);
      if (!ValidIndex(*l, index)) return 0;
      return reinterpret_cast<LRESULT>(DragImageOf(window, *l, index, reinterpret_cast<POINT*>(lParam)));
    }
    case WM_COMMAND: l->LabelCommand(window, wParam, lParam); return 0;
    case WM_TIMER: return ListViewTimer(window, l, message, wParam, lParam);
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: Changed(window, *l); return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: return ListViewButtonDown(window, l, message, wParam, lParam);
    case WM_MOUSEMOVE: return ListViewMouseMove(window, l, message, wParam, lParam);
    case WM_CAPTURECHANGED:
      // Another window took the mouse, so the release may not arrive here and the press is
      // forgotten. The message then goes on to the default procedure.
      if (reinterpret_cast<HWND>(lParam) != window) l->pressItem = -1;
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: return ListViewButtonUp(window, l, message, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      // Stops the edit that the first click of the pair had set up. No press is recorded, so the
      // release that follows starts no edit either.
      KillTimer(window, kEditTimer);
      l->clickEdit = -1;
      SendNotify(window, NM_DBLCLK);
      return 0;
    case WM_KEYDOWN: return ListViewKeyDown(window, l, message, wParam, lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace vrcomctl
