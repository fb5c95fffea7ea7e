// List view: items with sub-item texts, an image, state bits and a parameter, shown as
// icons, small icons, a list or a report with a column header row. State changes ask the
// parent first (LVN_ITEMCHANGING) and tell it afterwards (LVN_ITEMCHANGED).
#include <algorithm>
#include <string>
#include <vector>
#include "comctl_internal.h"

namespace vrcomctl {
namespace {

struct Cell {
  std::string text;
  bool callback = false;
};

struct LvItem {
  std::vector<Cell> cells{Cell{}};  // [0] the label, then the sub-items
  int image = 0;
  UINT state = 0;
  LPARAM lParam = 0;
  int indent = 0;
};

struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 50;
  std::string text;
  int subItem = 0;
};

struct List {
  std::vector<LvItem> items;
  std::vector<Column> columns;
  HIMAGELIST normal = nullptr, small = nullptr, stateImages = nullptr;
  DWORD exStyle = 0;
  COLORREF back = CLR_DEFAULT, text = CLR_DEFAULT, textBack = CLR_DEFAULT;
  int top = 0;  // first row shown in the report and list views
  HFONT font = nullptr;
  bool focused = false;
};

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }
DWORD View(HWND window) { return Style(window) & LVS_TYPEMASK; }
int Count(const List& l) { return static_cast<int>(l.items.size()); }
bool ValidIndex(const List& l, int index) { return index >= 0 && index < Count(l); }

int HeaderHeight(HWND window, const List& l) {
  if (View(window) != LVS_REPORT || (Style(window) & LVS_NOCOLUMNHEADER)) return 0;
  return FontHeight(l.font) + 6;
}

int RowHeight(const List& l) {
  int height = FontHeight(l.font) + 3;
  int cx = 0, cy = 0;
  if (l.small && ImageList_GetIconSize(l.small, &cx, &cy)) height = std::max(height, cy + 1);
  return height;
}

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
      int y = HeaderHeight(window, l) + (index - l.top) * height;
      r = {0, y, std::max(width, 1), y + height};
      if (part == LVIR_ICON) r.right = r.left + SmallIconWidth(l);
      if (part == LVIR_LABEL) {
        r.left = SmallIconWidth(l);
        r.right = l.columns.empty() ? r.right : l.columns[0].cx;
      }
      return r;
    }
    case LVS_LIST: {
      int perColumn = std::max(1, static_cast<int>(client.bottom / height));
      int column = (index - l.top) / perColumn, row = (index - l.top) % perColumn;
      r = {column * kListColumnWidth, row * height, (column + 1) * kListColumnWidth, (row + 1) * height};
      break;
    }
    case LVS_SMALLICON: {
      int perRow = std::max(1, static_cast<int>(client.right / kListColumnWidth));
      r = {(index % perRow) * kListColumnWidth, (index / perRow) * height, 0, 0};
      r.right = r.left + kListColumnWidth;
      r.bottom = r.top + height;
      break;
    }
    default: {  // icons: a grid of cells with the icon above the label
      int perRow = std::max(1, static_cast<int>(client.right / kIconCellWidth));
      int cellHeight = 32 + 4 + 2 * FontHeight(l.font);
      r = {(index % perRow) * kIconCellWidth, (index / perRow) * cellHeight, 0, 0};
      r.right = r.left + kIconCellWidth;
      r.bottom = r.top + cellHeight;
      if (part == LVIR_ICON) r.bottom = r.top + 36;
      if (part == LVIR_LABEL) r.top += 36;
      return r;
    }
  }
  if (part == LVIR_ICON) r.right = r.left + SmallIconWidth(l);
  if (part == LVIR_LABEL) r.left += SmallIconWidth(l);
  return r;
}

std::string CellText(HWND window, List& l, int index, int subItem) {
  LvItem& item = l.items[index];
  if (subItem < 0 || subItem >= static_cast<int>(item.cells.size())) return "";
  Cell& cell = item.cells[subItem];
  if (!cell.callback) return cell.text;
  NMLVDISPINFOA info{};
  char buffer[260] = {};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = index;
  info.item.iSubItem = subItem;
  info.item.lParam = item.lParam;
  info.item.pszText = buffer;
  info.item.cchTextMax = sizeof buffer;
  SendNotify(window, LVN_GETDISPINFOA, &info.hdr);
  buffer[sizeof buffer - 1] = '\0';
  std::string text = info.item.pszText && info.item.pszText != LPSTR_TEXTCALLBACKA ? info.item.pszText : "";
  if (info.item.mask & LVIF_DI_SETITEM) {
    cell.callback = false;
    cell.text = text;
  }
  return text;
}

void SetCell(LvItem& item, int subItem, LPCSTR text) {
  if (subItem < 0 || subItem > 1000) return;
  if (static_cast<int>(item.cells.size()) <= subItem) item.cells.resize(subItem + 1);
  Cell& cell = item.cells[subItem];
  cell.callback = text == LPSTR_TEXTCALLBACKA;
  cell.text = cell.callback || !text ? "" : text;
}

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
  if (!ValidIndex(l, index)) return false;
  UINT old = l.items[index].state;
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  if (NotifyList(window, LVN_ITEMCHANGING, index, 0, now, old, LVIF_STATE, l.items[index].lParam)) return false;
  if (!ValidIndex(l, index)) return false;
  // One focused item at most, and one selected one with LVS_SINGLESEL.
  if ((now & ~old) & LVIS_FOCUSED)
    for (int n = 0; n < Count(l); ++n)
      if (n != index && (l.items[n].state & LVIS_FOCUSED)) ChangeState(window, l, n, 0, LVIS_FOCUSED);
  if (((now & ~old) & LVIS_SELECTED) && (Style(window) & LVS_SINGLESEL))
    for (int n = 0; n < Count(l); ++n)
      if (n != index && (l.items[n].state & LVIS_SELECTED)) ChangeState(window, l, n, 0, LVIS_SELECTED);
  l.items[index].state = now;
  InvalidateRect(window, nullptr, TRUE);
  NotifyList(window, LVN_ITEMCHANGED, index, 0, now, old, LVIF_STATE, l.items[index].lParam);
  return true;
}

void SelectOnly(HWND window, List& l, int index) {
  for (int n = 0; n < Count(l); ++n)
    if (n != index && (l.items[n].state & LVIS_SELECTED)) ChangeState(window, l, n, 0, LVIS_SELECTED);
  ChangeState(window, l, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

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
  if (hit.pt.y < HeaderHeight(window, l)) return hit.flags = hit.pt.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE, -1;
  for (int n = View(window) == LVS_REPORT || View(window) == LVS_LIST ? l.top : 0; n < Count(l); ++n) {
    RECT bounds = ItemBounds(window, l, n);
    if (!PtInRect(&bounds, hit.pt)) continue;
    RECT icon = ItemBounds(window, l, n, LVIR_ICON);
    hit.flags = PtInRect(&icon, hit.pt) && icon.right > icon.left ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
    hit.iItem = n;
    if (View(window) == LVS_REPORT) {
      int x = 0;
      for (const Column& c : l.columns) {
        if (hit.pt.x >= x && hit.pt.x < x + c.cx) hit.iSubItem = c.subItem;
        x += c.cx;
      }
    }
    return n;
  }
  hit.flags = hit.pt.y >= client.bottom ? LVHT_BELOW : LVHT_NOWHERE;
  return -1;
}

void PaintHeader(HWND window, List& l, HDC dc) {
  int height = HeaderHeight(window, l);
  if (!height) return;
  RECT client;
  GetClientRect(window, &client);
  int x = 0;
  for (const Column& c : l.columns) {
    RECT cell = {x, 0, x + c.cx, height};
    DrawFrameControl(dc, &cell, DFC_BUTTON, DFCS_BUTTONPUSH);
    RECT text = {cell.left + 6, 0, cell.right - 6, height};
    UINT align = (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
                 : (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, c.text.c_str(), -1, &text, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    x += c.cx;
  }
  if (x < client.right) {
    RECT rest = {x, 0, client.right, height};
    DrawFrameControl(dc, &rest, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
}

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
    if (bounds.top > client.bottom) {
      if (report) break;
      continue;
    }
    const LvItem& item = l.items[n];
    bool selected = (item.state & LVIS_SELECTED) && (l.focused || (Style(window) & LVS_SHOWSELALWAYS));
    RECT label = ItemBounds(window, l, n, LVIR_LABEL);
    HIMAGELIST images = View(window) == LVS_ICON ? l.normal : l.small;
    if (images) {
      RECT icon = ItemBounds(window, l, n, LVIR_ICON);
      int cx = 0, cy = 0;
      ImageList_GetIconSize(images, &cx, &cy);
      ImageList_Draw(images, item.image, dc, icon.left + (icon.right - icon.left - cx) / 2, icon.top + 1,
                     (selected && l.focused ? ILD_SELECTED : ILD_TRANSPARENT) | (item.state & LVIS_OVERLAYMASK));
    }
    std::string first = CellText(window, l, n, 0);
    RECT highlight = fullRow ? bounds : label;
    if (!fullRow && !report) highlight.right = std::min<LONG>(label.right, label.left + TextWidth(l.font, first.c_str()) + 4);
    if (selected) FillRect(dc, &highlight, GetSysColorBrush(l.focused ? COLOR_HIGHLIGHT : COLOR_3DFACE));
    UINT lineFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (report) {
      int x = 0;
      for (size_t c = 0; c < l.columns.size(); ++c) {
        const Column& column = l.columns[c];
        RECT cell = {x + (c == 0 ? SmallIconWidth(l) : 0) + 2, bounds.top, x + column.cx - 2, bounds.bottom};
        bool lit = selected && (c == 0 || fullRow);
        SetTextColor(dc, lit && l.focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
        UINT align = (column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
                     : (column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
        std::string text = CellText(window, l, n, column.subItem);
        DrawTextA(dc, text.c_str(), -1, &cell, align | lineFormat);
        x += column.cx;
      }
      if (l.exStyle & LVS_EX_GRIDLINES) {
        HBRUSH grid = GetSysColorBrush(COLOR_3DFACE);
        RECT line = {0, bounds.bottom - 1, client.right, bounds.bottom};
        FillRect(dc, &line, grid);
        int gx = 0;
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
  PaintHeader(window, l, dc);
  SelectObject(dc, oldFont);
}

int NextItem(HWND window, List& l, int start, UINT flags) {
  UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  int step = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) ? -1 : 1;
  for (int n = start + step; n >= 0 && n < Count(l); n += step)
    if ((l.items[n].state & want) == want) return n;
  return -1;
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  List* l = StateOf<List>(window);
  if (!l && message != WM_NCCREATE) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_NCCREATE:
      SetState(window, new List);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_DESTROY:
      ListViewProc(window, LVM_DELETEALLITEMS, 0, 0);
      if (!(Style(window) & LVS_SHAREIMAGELISTS)) {
        // Unless shared, the control owns its image lists.
        for (HIMAGELIST list : {l->normal, l->small, l->stateImages})
          if (list) ImageList_Destroy(list);
        l->normal = l->small = l->stateImages = nullptr;
      }
      return 0;
    case WM_NCDESTROY:
      SetState<List>(window, nullptr);
      delete l;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintMessage(window, wParam, [&](HDC dc) { Paint(window, *l, dc); });
    case WM_SETFONT:
    case WM_GETFONT:
      return FontMessage(window, message, wParam, lParam, l->font);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      l->focused = message == WM_SETFOCUS;
      InvalidateRect(window, nullptr, TRUE);
      SendNotify(window, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    case LVM_GETITEMCOUNT:
      return Count(*l);
    case LVM_SETITEMCOUNT:
      l->items.reserve(std::min<size_t>(wParam, 100000));
      return TRUE;
    case LVM_INSERTITEMA: {
      auto* from = reinterpret_cast<const LVITEMA*>(lParam);
      if (!from || from->iItem < 0 || from->iSubItem != 0) return -1;
      LvItem item;
      if (from->mask & LVIF_TEXT) SetCell(item, 0, from->pszText);
      if (from->mask & LVIF_IMAGE) item.image = from->iImage;
      if (from->mask & LVIF_PARAM) item.lParam = from->lParam;
      if (from->mask & LVIF_INDENT) item.indent = from->iIndent;
      if (from->mask & LVIF_STATE) item.state = from->state & from->stateMask;
      int at = std::min(from->iItem, Count(*l));
      if (Style(window) & (LVS_SORTASCENDING | LVS_SORTDESCENDING))
        at = SortedPosition(window, *l, item.cells[0].callback ? "" : item.cells[0].text);
      l->items.insert(l->items.begin() + at, item);
      NotifyList(window, LVN_INSERTITEM, at, 0, 0, 0, 0, item.lParam);
      InvalidateRect(window, nullptr, TRUE);
      return at;
    }
    case LVM_DELETEITEM: {
      int index = static_cast<int>(wParam);
      if (!ValidIndex(*l, index)) return FALSE;
      NotifyList(window, LVN_DELETEITEM, index, 0, 0, 0, 0, l->items[index].lParam);
      if (ValidIndex(*l, index)) l->items.erase(l->items.begin() + index);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      if (l->items.empty()) return TRUE;
      // A parent that answers TRUE does not want one LVN_DELETEITEM per item.
      bool quiet = NotifyList(window, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
      while (!l->items.empty()) {
        if (!quiet) NotifyList(window, LVN_DELETEITEM, 0, 0, 0, 0, 0, l->items.front().lParam);
        if (!l->items.empty()) l->items.erase(l->items.begin());
      }
      l->top = 0;
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item || !ValidIndex(*l, item->iItem)) return FALSE;
      Describe(window, *l, item->iItem, *item);
      return TRUE;
    }
    case LVM_SETITEMA: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item || !ValidIndex(*l, item->iItem)) return FALSE;
      LvItem& own = l->items[item->iItem];
      if (item->mask & LVIF_TEXT) SetCell(own, item->iSubItem, item->pszText);
      if (item->iSubItem == 0) {
        if (item->mask & LVIF_IMAGE) own.image = item->iImage;
        if (item->mask & LVIF_PARAM) own.lParam = item->lParam;
        if (item->mask & LVIF_INDENT) own.indent = item->iIndent;
        if ((item->mask & LVIF_STATE) && !ChangeState(window, *l, item->iItem, item->state, item->stateMask))
          return FALSE;
      }
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item || !item->pszText || item->cchTextMax <= 0 || !ValidIndex(*l, static_cast<int>(wParam))) return 0;
      std::string text = CellText(window, *l, static_cast<int>(wParam), item->iSubItem);
      lstrcpynA(item->pszText, text.c_str(), item->cchTextMax);
      return lstrlenA(item->pszText);
    }
    case LVM_SETITEMTEXTA: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item || !ValidIndex(*l, static_cast<int>(wParam))) return FALSE;
      SetCell(l->items[wParam], item->iSubItem, item->pszText);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item) return FALSE;
      int index = static_cast<int>(wParam);
      if (index == -1) {
        for (int n = 0; n < Count(*l); ++n) ChangeState(window, *l, n, item->state, item->stateMask);
        return TRUE;
      }
      return ChangeState(window, *l, index, item->state, item->stateMask);
    }
    case LVM_GETITEMSTATE:
      return ValidIndex(*l, static_cast<int>(wParam)) ? l->items[wParam].state & static_cast<UINT>(lParam) : 0;
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(l->items.begin(), l->items.end(), [](const LvItem& i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_GETNEXTITEM:
      return NextItem(window, *l, static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_FINDITEMA: {
      auto* find = reinterpret_cast<const LVFINDINFOA*>(lParam);
      if (!find || Count(*l) == 0) return -1;
      int start = static_cast<int>(wParam) + 1;
      if (start < 0 || start > Count(*l)) start = 0;
      for (int k = 0; k < Count(*l); ++k) {
        int n = start + k;
        if (n >= Count(*l)) {
          if (!(find->flags & LVFI_WRAP)) break;
          n -= Count(*l);
        }
        if (find->flags & LVFI_PARAM) {
          if (l->items[n].lParam == find->lParam) return n;
        } else if ((find->flags & (LVFI_STRING | LVFI_PARTIAL)) && find->psz) {
          std::string text = CellText(window, *l, n, 0);
          if (find->flags & LVFI_PARTIAL) {
            size_t length = static_cast<size_t>(lstrlenA(find->psz));
            if (text.size() >= length && CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(),
                                                        static_cast<int>(length), find->psz,
                                                        static_cast<int>(length)) == CSTR_EQUAL)
              return n;
          } else if (lstrcmpiA(text.c_str(), find->psz) == 0) {
            return n;
          }
        }
      }
      return -1;
    }
    case LVM_SORTITEMS: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!compare) return FALSE;
      std::stable_sort(l->items.begin(), l->items.end(), [&](const LvItem& a, const LvItem& b) {
        return compare(a.lParam, b.lParam, static_cast<LPARAM>(wParam)) < 0;
      });
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case LVM_INSERTCOLUMNA: {
      auto* from = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (!from || static_cast<int>(wParam) < 0) return -1;
      Column column;
      int at = std::min(static_cast<int>(wParam), static_cast<int>(l->columns.size()));
      column.subItem = (from->mask & LVCF_SUBITEM) ? from->iSubItem : at;
      if (from->mask & LVCF_FMT) column.fmt = from->fmt;
      if (from->mask & LVCF_WIDTH) column.cx = from->cx;
      if ((from->mask & LVCF_TEXT) && from->pszText && from->pszText != LPSTR_TEXTCALLBACKA) column.text = from->pszText;
      // The first column's text is always left-aligned, as on Windows.
      if (at == 0) column.fmt &= ~LVCFMT_JUSTIFYMASK;
      l->columns.insert(l->columns.begin() + at, column);
      InvalidateRect(window, nullptr, TRUE);
      return at;
    }
    case LVM_DELETECOLUMN:
      if (wParam >= l->columns.size()) return FALSE;
      l->columns.erase(l->columns.begin() + wParam);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case LVM_GETCOLUMNA:
    case LVM_SETCOLUMNA: {
      auto* c = reinterpret_cast<LVCOLUMNA*>(lParam);
      if (!c || wParam >= l->columns.size()) return FALSE;
      Column& own = l->columns[wParam];
      if (message == LVM_GETCOLUMNA) {
        if (c->mask & LVCF_FMT) c->fmt = own.fmt;
        if (c->mask & LVCF_WIDTH) c->cx = own.cx;
        if (c->mask & LVCF_SUBITEM) c->iSubItem = own.subItem;
        if ((c->mask & LVCF_TEXT) && c->pszText && c->cchTextMax > 0) lstrcpynA(c->pszText, own.text.c_str(), c->cchTextMax);
      } else {
        if (c->mask & LVCF_FMT) own.fmt = c->fmt;
        if (c->mask & LVCF_WIDTH) own.cx = c->cx;
        if (c->mask & LVCF_SUBITEM) own.subItem = c->iSubItem;
        if ((c->mask & LVCF_TEXT) && c->pszText) own.text = c->pszText;
        InvalidateRect(window, nullptr, TRUE);
      }
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      if (View(window) == LVS_LIST) return kListColumnWidth;
      return wParam < l->columns.size() ? l->columns[wParam].cx : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (wParam >= l->columns.size()) return FALSE;
      Column& c = l->columns[wParam];
      int width = static_cast<SHORT>(LOWORD(lParam));
      if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        int widest = width == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(l->font, c.text.c_str()) + 12 : 0;
        for (int n = 0; n < Count(*l); ++n)
          widest = std::max(widest, TextWidth(l->font, CellText(window, *l, n, c.subItem).c_str()) + 6 +
                                        (wParam == 0 ? SmallIconWidth(*l) : 0));
        width = widest;
      }
      c.cx = std::max(width, 0);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETHEADER:
      return 0;  // the column header is drawn by the list view itself
    case LVM_SETIMAGELIST:
    case LVM_GETIMAGELIST: {
      HIMAGELIST* slot = wParam == LVSIL_SMALL ? &l->small : wParam == LVSIL_STATE ? &l->stateImages : &l->normal;
      HIMAGELIST old = *slot;
      if (message == LVM_SETIMAGELIST) {
        *slot = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(window, nullptr, TRUE);
      }
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = l->exStyle;
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      l->exStyle = (l->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
      InvalidateRect(window, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return static_cast<LRESULT>(l->exStyle);
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
    case LVM_SETTEXTBKCOLOR:
      (message == LVM_SETBKCOLOR ? l->back : message == LVM_SETTEXTCOLOR ? l->text : l->textBack) =
          static_cast<COLORREF>(lParam);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case LVM_GETBKCOLOR:
      return static_cast<LRESULT>(l->back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : l->back);
    case LVM_GETTEXTCOLOR:
      return static_cast<LRESULT>(l->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : l->text);
    case LVM_GETTEXTBKCOLOR:
      return static_cast<LRESULT>(l->textBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : l->textBack);
    case LVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || !ValidIndex(*l, static_cast<int>(wParam))) return FALSE;
      *rect = ItemBounds(window, *l, static_cast<int>(wParam), rect->left);
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
      return hit ? HitTest(window, *l, *hit) : -1;
    }
    case LVM_GETCOUNTPERPAGE: {
      RECT client;
      GetClientRect(window, &client);
      return std::max(0, static_cast<int>((client.bottom - HeaderHeight(window, *l)) / RowHeight(*l)));
    }
    case LVM_GETTOPINDEX:
      return View(window) == LVS_REPORT || View(window) == LVS_LIST ? l->top : 0;
    case LVM_ENSUREVISIBLE: {
      int index = static_cast<int>(wParam);
      if (!ValidIndex(*l, index)) return FALSE;
      if (View(window) == LVS_REPORT) {
        int page = std::max(1, static_cast<int>(ListViewProc(window, LVM_GETCOUNTPERPAGE, 0, 0)));
        if (index < l->top) l->top = index;
        else if (index >= l->top + page) l->top = index - page + 1;
        InvalidateRect(window, nullptr, TRUE);
      }
      return TRUE;
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      SetFocus(window);
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (pt.y < HeaderHeight(window, *l)) {
        if (message == WM_LBUTTONDOWN && !(Style(window) & LVS_NOSORTHEADER)) {
          int x = 0;
          for (const Column& c : l->columns) {
            if (pt.x >= x && pt.x < x + c.cx) {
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
        if (!(wParam & MK_CONTROL))
          for (int n = 0; n < Count(*l); ++n) ChangeState(window, *l, n, 0, LVIS_SELECTED);
        return 0;
      }
      if ((wParam & MK_CONTROL) && !(Style(window) & LVS_SINGLESEL)) {
        UINT now = l->items[index].state & LVIS_SELECTED;
        ChangeState(window, *l, index, (now ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      } else {
        SelectOnly(window, *l, index);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      SendNotify(window, NM_CLICK);
      return 0;
    case WM_RBUTTONUP:
      SendNotify(window, NM_RCLICK);
      return 0;
    case WM_LBUTTONDBLCLK:
      SendNotify(window, NM_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      int focus = NextItem(window, *l, -1, LVNI_FOCUSED);
      int target = -1;
      int page = std::max(1, static_cast<int>(ListViewProc(window, LVM_GETCOUNTPERPAGE, 0, 0)));
      switch (wParam) {
        case VK_UP: target = focus < 0 ? 0 : focus - 1; break;
        case VK_DOWN: target = focus < 0 ? 0 : focus + 1; break;
        case VK_HOME: target = 0; break;
        case VK_END: target = Count(*l) - 1; break;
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
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace vrcomctl
