// Tab control: a row of tabs above a display area. Selecting a tab (mouse, arrow keys)
// asks the parent first with TCN_SELCHANGING and tells it with TCN_SELCHANGE.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "comctl_internal.h"

namespace vrcomctl {
namespace {

constexpr int kPadX = 6;    // room left and right of a tab's label
constexpr int kRowTop = 2;  // the row's distance from the top
constexpr int kSelectedRise = 2;
constexpr int kRowLeft = 2;  // the first tab's distance from the left
constexpr int kFrame = 4;    // the display area's inset from the control's sides

struct TabItem {
  std::string text;
  int image = -1;
  std::vector<BYTE> extra;  // the application's bytes (TCIF_PARAM): an LPARAM unless TCM_SETITEMEXTRA said otherwise
  DWORD state = 0;
};

constexpr size_t kMaxItemExtra = 0x10000;  // TCM_SETITEMEXTRA refuses more bytes per item

struct Tab {
  std::vector<TabItem> items;
  int selected = -1;
  int focus = -1;
  HIMAGELIST images = nullptr;
  HFONT font = nullptr;
  int fixedWidth = 0;
  int fixedHeight = 0;
  bool focused = false;
  size_t itemExtra = sizeof(LPARAM);
};


int ItemHeight(const Tab& t) {
  if (t.fixedHeight > 0) return t.fixedHeight;
  int height = FontHeight(t.font) + 5;
  int cx = 0, cy = 0;
  if (t.images && ImageList_GetIconSize(t.images, &cx, &cy)) height = std::max(height, cy + 5);
  return height;
}

int ItemWidth(const Tab& t, const TabItem& item) {
  int width = TextWidth(t.font, item.text.c_str()) + 2 * kPadX;
  int cx = 0, cy = 0;
  if (t.images && item.image >= 0 && ImageList_GetIconSize(t.images, &cx, &cy)) width += cx + 3;
  return width;
}

// Where the tabs lie for a control `width` pixels wide: one rectangle per item (the selected
// one not raised) and the number of rows. Multi-line tabs wrap into rows; the row holding
// the selection is moved next to the display area, the others keep their cyclic order
// above it, and rows are stretched to the full width when there are several.
struct Layout {
  std::vector<RECT> rects;
  int rows = 0;
};

Layout Arrange(HWND window, const Tab& t, int width, int bottom) {
  Layout layout;
  int count = static_cast<int>(t.items.size());
  if (count == 0) return layout;
  DWORD style = Style(window);
  bool fixed = (style & TCS_FIXEDWIDTH) && t.fixedWidth > 0;
  bool multi = (style & TCS_MULTILINE) != 0;
  int height = ItemHeight(t);
  int room = std::max(1, width - 2 * kRowLeft);
  std::vector<int> widths(count), rowOf(count);
  std::vector<int> rowFirst{0};
  int x = 0;
  for (int n = 0; n < count; ++n) {
    widths[n] = fixed ? t.fixedWidth : ItemWidth(t, t.items[n]);
    if (multi && x > 0 && x + widths[n] > room) {
      rowFirst.push_back(n);
      x = 0;
    }
    rowOf[n] = static_cast<int>(rowFirst.size()) - 1;
    x += widths[n];
  }
  int rows = static_cast<int>(rowFirst.size());
  rowFirst.push_back(count);
  if (rows > 1 && !(style & TCS_RAGGEDRIGHT)) {
    for (int r = 0; r < rows; ++r) {
      int used = 0, first = rowFirst[r], end = rowFirst[r + 1];
      for (int n = first; n < end; ++n) used += widths[n];
      int spare = std::max(0, room - used), share = spare / (end - first);
      for (int n = first; n < end; ++n) widths[n] += share + (n == end - 1 ? spare - share * (end - first) : 0);
    }
  }
  int selectedRow = t.selected >= 0 && t.selected < count ? rowOf[t.selected] : 0;
  layout.rows = rows;
  layout.rects.resize(count);
  x = kRowLeft;
  for (int n = 0; n < count; ++n) {
    if (n > 0 && rowOf[n] != rowOf[n - 1]) x = kRowLeft;
    int fromBody = (rowOf[n] - selectedRow + rows) % rows;  // 0: the row next to the display area
    int top =
        (style & TCS_BOTTOM) ? bottom - kRowTop - (rows - fromBody) * height : kRowTop + (rows - 1 - fromBody) * height;
    layout.rects[n] = {x, top, x + widths[n], top + height};
    x += widths[n];
  }
  return layout;
}

Layout ArrangeNow(HWND window, const Tab& t) {
  RECT client;
  GetClientRect(window, &client);
  return Arrange(window, t, client.right, client.bottom);
}

bool ItemRect(HWND window, const Tab& t, int index, RECT& rect) {
  if (index < 0 || index >= static_cast<int>(t.items.size())) return false;
  rect = ArrangeNow(window, t).rects[index];
  return true;
}

// Window rectangle to display rectangle (or back when `larger`); the rows are those of a
// control as wide as the window rectangle.
void AdjustRect(HWND window, const Tab& t, bool larger, RECT& rect) {
  int outerWidth = (rect.right - rect.left) + (larger ? 2 * kFrame : 0);
  Layout layout = Arrange(window, t, outerWidth, 0);
  int row = layout.rows * ItemHeight(t);
  bool bottom = (Style(window) & TCS_BOTTOM) != 0;
  int d = larger ? -1 : 1;
  rect.left += kFrame * d;
  rect.right -= kFrame * d;
  if (bottom) {
    rect.top += kFrame * d;
    rect.bottom -= (kRowTop + row + kFrame) * d;
  } else {
    rect.top += (kRowTop + row + kFrame) * d;
    rect.bottom -= kFrame * d;
  }
}

// Moves the selection with the parent's consent; true when it moved.
bool Select(HWND window, Tab& t, int index) {
  if (index < 0 || index >= static_cast<int>(t.items.size()) || index == t.selected) return false;
  if (SendNotify(window, TCN_SELCHANGING)) return false;
  t.selected = index;
  t.focus = index;
  InvalidateRect(window, nullptr, TRUE);
  SendNotify(window, TCN_SELCHANGE);
  return true;
}

// The item's data as WM_DRAWITEM gives it: the bytes themselves when they fit in the
// word, else where they are kept.
ULONG_PTR ItemData(const Tab& t, const TabItem& item) {
  if (t.itemExtra > sizeof(ULONG_PTR)) return reinterpret_cast<ULONG_PTR>(item.extra.data());
  ULONG_PTR data = 0;
  if (!item.extra.empty()) std::memcpy(&data, item.extra.data(), std::min(item.extra.size(), sizeof data));
  return data;
}

// An owner-drawn tab: the frame is the control's, the inside is the parent's.
void DrawOwnerTab(HDC dc, HWND window, const Tab& t, int index, RECT inside, bool selected) {
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_TAB;
  draw.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
  draw.itemID = static_cast<UINT>(index);
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = selected ? ODS_SELECTED : 0;
  draw.hwndItem = window;
  draw.hDC = dc;
  draw.rcItem = inside;
  draw.itemData = ItemData(t, t.items[index]);
  HWND parent = vrctl::NotifyWindow(window);
  if (parent) SendMessageA(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
}

void DrawTab(HDC dc, HWND window, const Tab& t, int index, RECT r) {
  bool selected = index == t.selected;
  if (selected) {
    r.left -= 2;
    r.right += 2;
    r.top -= kSelectedRise;
    r.bottom += 1;
  }
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
  RECT face = {r.left + 1, r.top + 1, r.right - 1, r.bottom};
  FillRect(dc, &face, GetSysColorBrush(COLOR_3DFACE));
  HGDIOBJ old = SelectObject(dc, light);
  // Left side and top with clipped corners, as Windows draws them.
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top + 2);
  LineTo(dc, r.left + 2, r.top);
  LineTo(dc, r.right - 2, r.top);
  SelectObject(dc, dark);
  MoveToEx(dc, r.right - 2, r.top + 1, nullptr);
  LineTo(dc, r.right - 1, r.top + 2);
  LineTo(dc, r.right - 1, r.bottom);
  SelectObject(dc, shadow);
  MoveToEx(dc, r.right - 2, r.top + 2, nullptr);
  LineTo(dc, r.right - 2, r.bottom);
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(shadow);
  DeleteObject(dark);
  const TabItem& item = t.items[index];
  if (Style(window) & TCS_OWNERDRAWFIXED) {
    DrawOwnerTab(dc, window, t, index, {r.left + 1, r.top + 1, r.right - 2, r.bottom}, selected);
    return;
  }
  RECT label = r;
  if (!selected) label.top += 1;
  int cx = 0, cy = 0;
  if (t.images && item.image >= 0 && ImageList_GetIconSize(t.images, &cx, &cy)) {
    ImageList_Draw(t.images, item.image, dc, label.left + kPadX, label.top + (label.bottom - label.top - cy) / 2,
                   ILD_TRANSPARENT);
    label.left += cx + 3;
    label.left += kPadX;
    DrawTextA(dc, item.text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  } else {
    DrawTextA(dc, item.text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  if (selected && t.focused && !(Style(window) & TCS_FOCUSNEVER)) {
    RECT focus = r;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

void Paint(HWND window, Tab& t, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  // The display area's raised frame, then the tabs over its top edge.
  Layout layout = Arrange(window, t, client.right, client.bottom);
  RECT frame = client;
  int rows = layout.rows * ItemHeight(t);
  if (rows) {
    if (Style(window) & TCS_BOTTOM)
      frame.bottom -= kRowTop + rows;
    else
      frame.top = kRowTop + rows;
  }
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(t.font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // An owner may change the tabs, or destroy the control, while it draws one.
  auto unchanged = [&, count = t.items.size()] { return StateOf<Tab>(window) == &t && t.items.size() == count; };
  int selected = t.selected;
  for (int n = 0; n < static_cast<int>(layout.rects.size()) && unchanged(); ++n)
    if (n != selected) DrawTab(dc, window, t, n, layout.rects[n]);
  if (unchanged() && t.selected == selected && selected >= 0 && selected < static_cast<int>(layout.rects.size()))
    DrawTab(dc, window, t, selected, layout.rects[selected]);
  SelectObject(dc, oldFont);
}

// TCIF_PARAM carries the item's extra bytes from where the record's lParam starts (a
// larger record when TCM_SETITEMEXTRA asked for more than an LPARAM).
void Store(const Tab& t, TabItem& item, const TCITEMA& from) {
  if (from.mask & TCIF_TEXT) item.text = from.pszText && from.pszText != LPSTR(-1) ? from.pszText : "";
  if (from.mask & TCIF_IMAGE) item.image = from.iImage;
  if (from.mask & TCIF_PARAM) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&from.lParam);
    item.extra.assign(bytes, bytes + t.itemExtra);
  }
  if (from.mask & TCIF_STATE) item.state = (item.state & ~from.dwStateMask) | (from.dwState & from.dwStateMask);
}

}  // namespace

LRESULT CALLBACK TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT kept = 0;
  if (KeepState<Tab>(window, message, wParam, lParam, kept)) return kept;
  Tab* t = StateOf<Tab>(window);
  if (!t) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_STYLECHANGED:
    case WM_SIZE:
      // Rows and their order follow the width and the style.
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_PAINT: return PaintMessage(window, wParam, [&](HDC dc) { Paint(window, *t, dc); });
    case WM_SETFONT:
    case WM_GETFONT: return FontMessage(window, message, wParam, lParam, t->font);
    case WM_GETDLGCODE: {
      // Ctrl+Tab belongs to the tabs, not to the dialog's Tab order.
      auto* msg = reinterpret_cast<const MSG*>(lParam);
      bool ctrlTab = msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000);
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (ctrlTab ? DLGC_WANTTAB : 0);
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      t->focused = message == WM_SETFOCUS;
      InvalidateRect(window, nullptr, FALSE);
      SendNotify(window, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(t->items.size());
    case TCM_INSERTITEMA: {
      auto* from = reinterpret_cast<const TCITEMA*>(lParam);
      if (!from || static_cast<int>(wParam) < 0) return -1;
      int at = std::min(static_cast<int>(wParam), static_cast<int>(t->items.size()));
      TabItem item;
      item.extra.assign(t->itemExtra, 0);
      Store(*t, item, *from);
      t->items.insert(t->items.begin() + at, item);
      if (t->items.size() == 1)
        t->selected = t->focus = 0;  // the first tab becomes the selected one
      else if (at <= t->selected)
        ++t->selected;
      InvalidateRect(window, nullptr, TRUE);
      return at;
    }
    case TCM_SETITEMA:
    case TCM_GETITEMA: {
      int index = static_cast<int>(wParam);
      auto* item = reinterpret_cast<TCITEMA*>(lParam);
      if (!item || index < 0 || index >= static_cast<int>(t->items.size())) return FALSE;
      TabItem& own = t->items[index];
      if (message == TCM_SETITEMA) {
        Store(*t, own, *item);
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
      }
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
        lstrcpynA(item->pszText, own.text.c_str(), item->cchTextMax);
      if (item->mask & TCIF_IMAGE) item->iImage = own.image;
      if ((item->mask & TCIF_PARAM) && !own.extra.empty())
        std::memcpy(&item->lParam, own.extra.data(), own.extra.size());
      if (item->mask & TCIF_STATE) item->dwState = own.state & item->dwStateMask;
      return TRUE;
    }
    case TCM_DELETEITEM: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(t->items.size())) return FALSE;
      t->items.erase(t->items.begin() + index);
      if (index == t->selected)
        t->selected = -1;
      else if (index < t->selected)
        --t->selected;
      if (index == t->focus)
        t->focus = t->selected;
      else if (index < t->focus)
        --t->focus;
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case TCM_SETITEMEXTRA:
      // Only while there are no items: each item keeps that many bytes.
      if (!t->items.empty() || static_cast<INT_PTR>(wParam) < 0 || wParam > kMaxItemExtra) return FALSE;
      t->itemExtra = static_cast<size_t>(wParam);
      return TRUE;
    case TCM_DELETEALLITEMS:
      t->items.clear();
      t->selected = t->focus = -1;
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL: return t->selected;
    case TCM_SETCURSEL: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(t->items.size())) return -1;
      int old = t->selected;
      t->selected = t->focus = index;
      if (old != index) InvalidateRect(window, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS: return t->focus;
    case TCM_SETCURFOCUS:
      if (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < static_cast<int>(t->items.size()))
        Select(window, *t, static_cast<int>(wParam));
      return 0;
    case TCM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return FALSE;
      return ItemRect(window, *t, static_cast<int>(wParam), *rect);
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      Layout layout = ArrangeNow(window, *t);
      for (int n = 0; n < static_cast<int>(t->items.size()); ++n) {
        if (PtInRect(&layout.rects[n], info->pt)) {
          info->flags = TCHT_ONITEMLABEL;
          return n;
        }
      }
      info->flags = TCHT_NOWHERE;
      return -1;
    }
    case TCM_ADJUSTRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect) AdjustRect(window, *t, wParam != 0, *rect);
      return 0;
    }
    case TCM_SETITEMSIZE: {
      LRESULT old = MAKELONG(t->fixedWidth, t->fixedHeight);
      t->fixedWidth = static_cast<SHORT>(LOWORD(lParam));
      t->fixedHeight = static_cast<SHORT>(HIWORD(lParam));
      InvalidateRect(window, nullptr, TRUE);
      return old;
    }
    case TCM_GETROWCOUNT: return ArrangeNow(window, *t).rows;
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = t->images;
      t->images = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(window, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(t->images);
    case WM_LBUTTONDOWN: {
      TCHITTESTINFO hit{{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}, 0};
      int index = static_cast<int>(TabProc(window, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
      if (index >= 0) {
        if (!(Style(window) & TCS_FOCUSNEVER)) SetFocus(window);
        Select(window, *t, index);
      }
      return 0;
    }
    case WM_LBUTTONUP: SendNotify(window, NM_CLICK); return 0;
    case WM_RBUTTONUP: SendNotify(window, NM_RCLICK); return 0;
    case WM_KEYDOWN: {
      int count = static_cast<int>(t->items.size());
      if (count == 0) break;
      NMTCKEYDOWN note{};
      note.wVKey = static_cast<WORD>(wParam);
      note.flags = static_cast<UINT>(HIWORD(lParam));
      SendNotify(window, TCN_KEYDOWN, &note.hdr);
      int from = t->selected < 0 ? 0 : t->selected;
      int to = -1;
      if (GetKeyState(VK_CONTROL) & 0x8000) {
        // Ctrl+Tab and Ctrl+PgDn go to the next tab, with Shift or PgUp to the previous one,
        // round from the last to the first.
        bool back = wParam == VK_PRIOR || (wParam == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
        if (wParam == VK_TAB || wParam == VK_NEXT || wParam == VK_PRIOR) {
          Select(window, *t, (from + (back ? count - 1 : 1)) % count);
          return 0;
        }
      }
      switch (wParam) {
        case VK_LEFT:
        case VK_UP: to = from - 1; break;
        case VK_RIGHT:
        case VK_DOWN: to = from + 1; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = count - 1; break;
        default: break;
      }
      if (to < 0 && wParam != VK_LEFT && wParam != VK_UP) break;
      if (to >= 0 && to < count) Select(window, *t, to);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace vrcomctl
