// Menus on the screen: layout and drawing of menu bars and popup menus in the look of
// Windows 2000, the popup menu window class "#32768", and the modal menu loop of
// TrackPopupMenu and of the menu bar.
#include <algorithm>
#include <cstring>
#include <optional>
#include "menu_internal.h"
#include "menubar.h"
#include "userinternal.h"
#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/gditext.h"
#include "win32/headless.h"
#include "win32/testhooks.h"
#include "heldlock.h"

#ifndef ERROR_INVALID_MENU_HANDLE
#define ERROR_INVALID_MENU_HANDLE 1401L
#endif
#ifndef ERROR_POPUP_ALREADY_ACTIVE
#define ERROR_POPUP_ALREADY_ACTIVE 1446L
#endif

namespace vrmenu {
namespace {

// Frame width on each side of a popup. LayoutPopup starts columns and rows at this offset, and
// OpenSubmenu subtracts it again to line a submenu up with its parent item.
constexpr int kPopupBorder = 3;
constexpr int kSeparatorHeight = 9;
constexpr int kArrowColumn = 16;
constexpr int kBarPadding = 6;

// Space left of the label for the check mark. LayoutPopup adds it to the widths and PaintPopup
// starts labels and bitmaps after it, so both must use the same value.
int CheckColumn() { return GetSystemMetrics(SM_CXMENUCHECK) + 4; }
// The taller of the text with 4 pixels of air and the system menu height less 2. With a text
// height of 13 and SM_CYMENU 19 both give 17.
int ItemHeight(int textHeight) { return std::max(textHeight + 4, GetSystemMetrics(SM_CYMENU) - 2); }

// Created on the first call and then shared, so callers must not delete it. It has the same face
// and height as MenuFont(), with bold weight, for items with MFS_DEFAULT.
HFONT BoldMenuFont() {
  static HFONT font = [] {
    LOGFONTA log{};
    log.lfHeight = -11;
    log.lfWeight = FW_BOLD;
    log.lfCharSet = ANSI_CHARSET;
    std::strcpy(log.lfFaceName, "Tahoma");
    return CreateFontIndirectA(&log);
  }();
  return font;
}

// The label without its '&' marks ("&&" stays one '&').
std::string Plain(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Steps over the mark so that the character after it is copied: "&File" gives "File" and
    // "A&&B" gives "A&B". A lone '&' at the very end has nothing after it and is kept.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

// Splits at the first tab: "Save\tCtrl+S" gives "Save" and "Ctrl+S". Without a tab, `tab` is npos,
// so substr takes the whole text as the label and the accelerator is empty.
void SplitLabel(const std::string& text, std::string& label, std::string& accel) {
  size_t tab = text.find('\t');
  label = text.substr(0, tab);
  accel = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Measures without the '&' marks, because DrawTextA does not print them either; counting them
// would make the columns too wide.
SIZE Extent(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  std::string plain = Plain(text);
  GetTextExtentPoint32A(dc, plain.c_str(), static_cast<int>(plain.size()), &size);
  return size;
}

// A copy of a menu's items, for work done without the lock.
bool Snapshot(HMENU handle, std::vector<MenuItem>& items, bool* system = nullptr) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* menu = FindMenu(handle);
  if (!menu) return false;
  // The copy lets callers send WM_MEASUREITEM or WM_DRAWITEM with the lock released. A handler may
  // change or destroy the menu meanwhile, so later steps look the handle up again instead of
  // keeping a pointer.
  items = menu->items;
  if (system) *system = menu->systemMenu;
  return true;
}

// Writes a finished layout back under the lock. The menu may have changed since its snapshot, so
// the copy stops at the shorter of the two lists, and a menu that is gone is ignored.
void StoreLayout(HMENU handle, const std::vector<RECT>& rects, int width, int height) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* menu = FindMenu(handle);
  if (!menu) return;
  for (size_t i = 0; i < menu->items.size() && i < rects.size(); ++i) menu->items[i].rect = rects[i];
  menu->width = width;
  menu->height = height;
}

SIZE MeasureOwnerDrawn(HWND owner, const MenuItem& item) {
  // Zeroed first, so an item measures 0 by 0 when there is no owner or the owner does not fill in
  // a size.
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_MENU;
  measure.itemID = item.id;
  measure.itemData = item.data;
  if (owner) SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  return SIZE{static_cast<LONG>(measure.itemWidth), static_cast<LONG>(measure.itemHeight)};
}

void DrawOwnerDrawn(HWND owner, HMENU menu, const MenuItem& item, HDC dc, const RECT& rect) {
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_MENU;
  draw.itemID = item.id;
  draw.itemAction = ODA_DRAWENTIRE;
  if (item.state & MFS_HILITE) draw.itemState |= ODS_SELECTED;
  if (item.state & MF_GRAYED) draw.itemState |= ODS_GRAYED;
  if (item.state & MF_DISABLED) draw.itemState |= ODS_DISABLED;
  if (item.state & MFS_CHECKED) draw.itemState |= ODS_CHECKED;
  if (item.state & MFS_DEFAULT) draw.itemState |= ODS_DEFAULT;
  // For ODT_MENU the hwndItem field carries the menu handle, not a window, which is why the cast
  // is needed.
  draw.hwndItem = reinterpret_cast<HWND>(menu);
  draw.hDC = dc;
  draw.rcItem = rect;
  draw.itemData = item.data;
  if (owner) SendMessageA(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
}

void DrawCheck(HDC dc, const RECT& box, bool radio, COLORREF color) {
  int cx = (box.left + box.right) / 2;
  int cy = (box.top + box.bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  if (radio) {
    Ellipse(dc, cx - 3, cy - 3, cx + 3, cy + 3);
  } else {
    // Three one-pixel strokes, each a pixel lower, make a thick tick. In a box from (0, 0) to (17,
    // 17) the centre is (8, 8), and the first stroke runs from (5, 7) through (7, 9) up towards
    // (12, 4).
    for (int i = 0; i < 3; ++i) {
      MoveToEx(dc, cx - 3, cy - 1 + i, nullptr);
      LineTo(dc, cx - 1, cy + 1 + i);
      LineTo(dc, cx + 4, cy - 4 + i);
    }
  }
  // The old pen and brush go back into the DC before the new ones are deleted, because GDI objects
  // must not be deleted while selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void DrawArrow(HDC dc, const RECT& rect, COLORREF color) {
  // Places the triangle inside the arrow column at the right edge. For a right edge of 100 the
  // base is at x = 100 - 8 - 2 = 90 and the tip at 93.
  int x = rect.right - kArrowColumn / 2 - 2;
  int cy = (rect.top + rect.bottom) / 2;
  POINT points[3] = {{x, cy - 3}, {x + 3, cy}, {x, cy + 3}};
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Polygon(dc, points, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// Text of an item, grayed items embossed as Windows 2000 draws them.
void DrawLabel(HDC dc, const std::string& text, RECT rect, UINT format, bool grayed, bool hot) {
  // The light copy, one pixel down and right, must be drawn first so that the shadow-coloured text
  // lands on top of it. A highlighted grayed item gets plain gray text without the embossing.
  if (grayed && !hot) {
    RECT shifted = rect;
    OffsetRect(&shifted, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
  } else if (grayed) {
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  }
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

// One of the system's bitmaps for items (the maximised MDI child's buttons and menu).
void DrawSystemBitmap(HDC dc, HBITMAP bitmap, const RECT& rect) {
  UINT_PTR kind = reinterpret_cast<UINT_PTR>(bitmap);
  RECT r = rect;
  InflateRect(&r, -1, -1);
  if (kind == reinterpret_cast<UINT_PTR>(HBMMENU_SYSTEM)) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_ACTIVECAPTION));
    return;
  }
  // The _D handles draw the same button as their enabled forms. A system handle with no case here
  // draws nothing and leaves the background as it is.
  UINT state = 0;
  if (kind == reinterpret_cast<UINT_PTR>(HBMMENU_MBAR_CLOSE) ||
      kind == reinterpret_cast<UINT_PTR>(HBMMENU_MBAR_CLOSE_D))
    state = DFCS_CAPTIONCLOSE;
  else if (kind == reinterpret_cast<UINT_PTR>(HBMMENU_MBAR_MINIMIZE) ||
           kind == reinterpret_cast<UINT_PTR>(HBMMENU_MBAR_MINIMIZE_D))
    state = DFCS_CAPTIONMIN;
  else if (kind == reinterpret_cast<UINT_PTR>(HBMMENU_MBAR_RESTORE))
    state = DFCS_CAPTIONRESTORE;
  else
    return;
  DrawFrameControl(dc, &r, DFC_CAPTION, state);
}

// The HBMMENU_* values are small integers cast to handles, not real bitmaps, so they must be kept
// away from GetObjectA and SelectObject. Null is 0 and falls outside the range.
bool IsSystemBitmap(HBITMAP bitmap) {
  UINT_PTR kind = reinterpret_cast<UINT_PTR>(bitmap);
  return kind >= 1 && kind <= 11;
}

}  // namespace

// Built once and kept for the life of the process. The negative height asks for a character height
// of 11 pixels rather than a cell height.
HFONT MenuFont() {
  static HFONT font = [] {
    LOGFONTA log{};
    log.lfHeight = -11;
    log.lfWeight = FW_NORMAL;
    log.lfCharSet = ANSI_CHARSET;
    std::strcpy(log.lfFaceName, "Tahoma");
    return CreateFontIndirectA(&log);
  }();
  return font;
}

SIZE LayoutPopup(HMENU handle, HWND owner) {
  std::vector<MenuItem> items;
  if (!Snapshot(handle, items)) return SIZE{0, 0};
  // Measured on an information context of the display: the screen's own context would take a
  // picture of the whole screen first.
  HDC dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  int lineHeight = ItemHeight(metrics.tmHeight);
  // Columns: items of a column share the label and accelerator widths.
  std::vector<RECT> rects(items.size());
  int x = kPopupBorder, width = 0, height = 0;
  size_t start = 0;
  // Closes the column of items from `start` up to, but not including, `end`. The first pass places
  // rows and collects the widest label and accelerator; the later passes give all items of the
  // column one common width.
  auto finishColumn = [&](size_t end) {
    int labelWidth = 0, accelWidth = 0, y = kPopupBorder;
    for (size_t i = start; i < end; ++i) {
      const MenuItem& item = items[i];
      int h = lineHeight, w = 0;
      if (item.type & MFT_SEPARATOR) {
        h = kSeparatorHeight;
      } else if (item.type & MFT_OWNERDRAW) {
        // Sends WM_MEASUREITEM to the owner, which is why the layout works on the snapshot and
        // holds no lock here.
        SIZE s = MeasureOwnerDrawn(owner, item);
        h = s.cy;
        w = s.cx + CheckColumn();
      } else if ((item.type & MFT_BITMAP) && !IsSystemBitmap(item.bitmap)) {
        BITMAP bm{};
        // A null or unreadable bitmap leaves the item at the normal line height with no width of
        // its own, so the rest of the column decides its width.
        if (item.bitmap && GetObjectA(item.bitmap, sizeof bm, &bm)) {
          w = bm.bmWidth + CheckColumn();
          h = std::max<int>(h, bm.bmHeight);
        }
      } else {
        std::string label, accel;
        SplitLabel(item.text, label, accel);
        // A default item is measured in the bold font because PaintPopup draws it in bold; the
        // normal font would give a column too narrow for it. The normal font is put back for the
        // next item.
        SelectObject(dc, (item.state & MFS_DEFAULT) ? BoldMenuFont() : MenuFont());
        labelWidth = std::max<int>(labelWidth, Extent(dc, label).cx);
        if (!accel.empty()) accelWidth = std::max<int>(accelWidth, Extent(dc, accel).cx);
        SelectObject(dc, MenuFont());
      }
      // Text items have w = 0 at this point. Their right edge is set once the width of the whole
      // column is known.
      rects[i] = RECT{x, y, x + w, y + h};
      y += h;
    }
    // Label and accelerator widths are maxima over the column, with 12 pixels between them when
    // there is an accelerator. With a check column of 17, labels up to 60 and accelerators up to
    // 40, this is 17 + 60 + 52 + 16 = 145.
    int columnWidth = CheckColumn() + labelWidth + (accelWidth ? accelWidth + 12 : 0) + kArrowColumn;
    // Owner-drawn and bitmap items may be wider than the text, so they can still widen the column.
    for (size_t i = start; i < end; ++i) columnWidth = std::max<int>(columnWidth, rects[i].right - rects[i].left);
    for (size_t i = start; i < end; ++i) rects[i].right = x + columnWidth;
    x += columnWidth;
    width = x;
    height = std::max(height, y);
    start = end;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    // The test against `start` ignores a break flag on the first item of a column, which would
    // otherwise close a column with no items in it.
    if (i > start && (items[i].type & (MFT_MENUBREAK | MFT_MENUBARBREAK))) finishColumn(i);
  }
  finishColumn(items.size());
  SelectObject(dc, oldFont);
  if (dc) DeleteDC(dc);
  // Accelerator column start, kept as the right edge minus the accelerator part.
  SIZE size{width + kPopupBorder, height + kPopupBorder};
  // A menu without items still gets a small frame of 8 by 8 pixels, so that a window can be
  // created for it.
  if (items.empty()) size = SIZE{2 * kPopupBorder + 2, 2 * kPopupBorder + 2};
  // Keeps the rectangles and size in the menu itself. PaintPopup, ScreenRectOf and GetMenuItemRect
  // read them from there, so a layout must come before any of these.
  StoreLayout(handle, rects, size.cx, size.cy);
  return size;
}

int LayoutBar(HMENU handle, HWND owner, int width) {
  std::vector<MenuItem> items;
  if (!Snapshot(handle, items)) return 0;
  HDC dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);  // measured as the popups are
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  int rowHeight = GetSystemMetrics(SM_CYMENU);
  std::vector<RECT> rects(items.size());
  int x = 0, y = 0;
  size_t rowStart = 0;
  // Index of the first right-justified item; the item count means that none has been found.
  size_t rightFrom = items.size();
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    int w;
    if (item.type & MFT_OWNERDRAW) {
      w = MeasureOwnerDrawn(owner, item).cx;
    } else if (item.type & MFT_SEPARATOR) {
      w = 2 * kBarPadding;
    } else if (IsSystemBitmap(item.bitmap) && !item.hasText) {
      w = GetSystemMetrics(SM_CXMENUSIZE);
    } else {
      std::string label, accel;
      SplitLabel(item.text, label, accel);
      w = Extent(dc, label).cx + 2 * kBarPadding;
    }
    // Starts a new row when the item would pass the right end or carries a break flag. In a bar
    // 200 wide, items of 80, 80 and 60 put the third on row two, as 160 + 60 is 220. An item wider
    // than the bar stays on its row if it is the first there.
    if ((x > 0 && x + w > width) || (i > rowStart && (item.type & (MFT_MENUBREAK | MFT_MENUBARBREAK)))) {
      x = 0;
      y += rowHeight;
      rowStart = i;
    }
    if ((item.type & MFT_RIGHTJUSTIFY) && rightFrom == items.size()) rightFrom = i;
    rects[i] = RECT{x, y, x + w, y + rowHeight};
    x += w;
  }
  // Items from the first right-justified one on go to the right end of the last row.
  if (rightFrom < items.size() && rects.back().top == rects[rightFrom].top) {
    int shift = width - rects.back().right;
    if (shift > 0)
      for (size_t i = rightFrom; i < items.size(); ++i) OffsetRect(&rects[i], shift, 0);
  }
  SelectObject(dc, oldFont);
  if (dc) DeleteDC(dc);
  // An empty bar still takes up one row.
  int height = items.empty() ? rowHeight : y + rowHeight;
  StoreLayout(handle, rects, width, height);
  return height;
}

void PaintPopup(HMENU handle, HWND owner, HDC dc) {
  std::vector<MenuItem> items;
  if (!Snapshot(handle, items)) return;
  int width, height;
  {
    vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
    Menu* m = FindMenu(handle);
    // Stays 0 when the menu is gone or was never laid out, and the background and frame are then
    // empty.
    width = m ? m->width : 0;
    height = m ? m->height : 0;
  }
  RECT all{0, 0, width, height};
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  DrawEdge(dc, &all, EDGE_RAISED, BF_RECT);
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  SetBkMode(dc, TRANSPARENT);
  // The accelerator column of each column of items.
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    RECT r = item.rect;
    bool hot = (item.state & MFS_HILITE) != 0;
    bool grayed = (item.state & MFS_GRAYED) != 0;
    // Handled before the highlight fill, so a separator is just an etched line across the middle
    // of its row.
    if (item.type & MFT_SEPARATOR) {
      RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    if (item.type & MFT_OWNERDRAW) {
      // The owner draws the whole item. No highlight, check mark or arrow is added here; the owner
      // learns of them through the state flags.
      DrawOwnerDrawn(owner, handle, item, dc, r);
      continue;
    }
    FillRect(dc, &r, GetSysColorBrush(hot ? COLOR_HIGHLIGHT : COLOR_MENU));
    COLORREF ink = GetSysColor(grayed ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    if (item.state & MFS_CHECKED) {
      RECT box{r.left, r.top, r.left + CheckColumn(), r.bottom};
      DrawCheck(dc, box, (item.type & MFT_RADIOCHECK) != 0, ink);
    }
    if (item.submenu) DrawArrow(dc, r, ink);
    // A bitmap item shows its picture in place of a label, so the loop goes on to the next item
    // after the copy. The old bitmap is selected back before the memory DC is deleted.
    if ((item.type & MFT_BITMAP) && item.bitmap && !IsSystemBitmap(item.bitmap)) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, item.bitmap);
      BITMAP bm{};
      GetObjectA(item.bitmap, sizeof bm, &bm);
      BitBlt(dc, r.left + CheckColumn(), r.top, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
      continue;
    }
    std::string label, accel;
    SplitLabel(item.text, label, accel);
    SelectObject(dc, (item.state & MFS_DEFAULT) ? BoldMenuFont() : MenuFont());
    // Label and accelerator share this rectangle, one aligned left and the other right; the gap
    // added by LayoutPopup keeps them apart. For an item from 3 to 148 with a check column of 17
    // it runs from 20 to 132.
    RECT text{r.left + CheckColumn(), r.top, r.right - kArrowColumn, r.bottom};
    DrawLabel(dc, label, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, grayed, hot);
    if (!accel.empty()) DrawLabel(dc, accel, text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, grayed, hot);
    SelectObject(dc, MenuFont());
  }
  SelectObject(dc, oldFont);
}

void PaintBar(HMENU handle, HWND owner, HDC dc, const RECT& place) {
  std::vector<MenuItem> items;
  if (!Snapshot(handle, items)) return;
  FillRect(dc, &place, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  SetBkMode(dc, TRANSPARENT);
  for (const MenuItem& item : items) {
    RECT r = item.rect;
    OffsetRect(&r, place.left, place.top);
    // Rows are laid out from top to bottom, so once an item starts below the bar's place all later
    // ones do too.
    if (r.top >= place.bottom) break;
    bool hot = (item.state & MFS_HILITE) != 0;
    bool grayed = (item.state & MFS_GRAYED) != 0;
    if (item.type & MFT_OWNERDRAW) {
      DrawOwnerDrawn(owner, handle, item, dc, r);
      continue;
    }
    if (item.type & MFT_SEPARATOR) continue;
    if (IsSystemBitmap(item.bitmap) && !item.hasText) {
      DrawSystemBitmap(dc, item.bitmap, r);
      continue;
    }
    // The open item is drawn pressed in, as Windows 2000 does in its classic look.
    if (hot) {
      RECT edge = r;
      DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    }
    RECT text = r;
    // Moving the text one pixel down and right goes with the sunken edge. DrawLabel is told the
    // item is not hot because the bar has no highlight colour behind the text.
    if (hot) OffsetRect(&text, 1, 1);
    DrawLabel(dc, item.text.substr(0, item.text.find('\t')), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, grayed,
              false);
  }
  SelectObject(dc, oldFont);
}

// ---------------------------------------------------------------------------------------
// The menu loop.

namespace {

// One open menu of a loop. `hot` is the position of the highlighted item, or -1 for none.
struct Level {
  HMENU menu = nullptr;
  HWND popup = nullptr;  // null for the bar
  int hot = -1;
};

// State of one menu loop, kept on the stack of the function that runs it. Each level after the
// first is the submenu of the hot item of the level before. Handlers end the loop by setting
// `done`; `chosen` tells a choice from a cancel, and `command`, `system` and `target` matter only
// when it is set.
struct Loop {
  HWND owner = nullptr;
  UINT flags = 0;
  bool bar = false;  // levels[0] is the window's menu bar
  std::vector<Level> levels;
  bool done = false;
  bool chosen = false;
  bool system = false;    // the choice came from a system menu
  HWND target = nullptr;  // the window of that system menu
  UINT command = 0;
  bool hookCalled = false;
  bool hookWantsIdle = false;
};

// Innermost running loop of this thread. Run sets it and restores the previous one at its end, so
// it points at a Loop that is still alive on the stack.
thread_local Loop* currentLoop = nullptr;
// Set while a loop tells its owner that it starts (WM_ENTERMENULOOP, WM_INITMENU...) and opens
// its first window: a menu asked for then is refused, as no menu is up yet to recurse from.
thread_local bool loopStarting = false;

// Clears the flag on early returns as well, such as when no popup window can be created. The flag
// needs no counter: while it is set, both entry points refuse to start another loop on the thread.
struct StartingLoop {
  StartingLoop() { loopStarting = true; }
  ~StartingLoop() { loopStarting = false; }
  StartingLoop(const StartingLoop&) = delete;
  StartingLoop& operator=(const StartingLoop&) = delete;
};

struct HookSlot {
  vrplat::ui::PopupMenuHook hook = nullptr;
  void* context = nullptr;
};
HookSlot& Hook() {
  static HookSlot slot;
  return slot;
}

// A menu bar loop leaves its flags at 0, so it always notifies its window.
bool Notifies(const Loop& loop) { return !(loop.flags & TPM_NONOTIFY); }

bool IsSystemMenu(HMENU menu) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* m = FindMenu(menu);
  return m && m->systemMenu;
}

// The system menu's items follow the window's state, as Windows sets them before
// WM_INITMENUPOPUP.
void UpdateSystemMenu(HWND window, HMENU menu) {
  // A maximised window with a sizing frame, for example, gets Restore enabled and Move, Size and
  // Maximize grayed. Minimize also depends on the window having that button, and Close on the
  // class style CS_NOCLOSE.
  DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  bool minimized = (style & WS_MINIMIZE) != 0, maximized = (style & WS_MAXIMIZE) != 0;
  auto set = [&](UINT id, bool enabled) {
    EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  };
  set(SC_RESTORE, minimized || maximized);
  set(SC_MOVE, !maximized);
  set(SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized);
  set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized);
  set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized);
  set(SC_CLOSE, !(GetClassLongA(window, GCL_STYLE) & CS_NOCLOSE));
}

void Repaint(Loop& loop, size_t level) {
  if (level >= loop.levels.size()) return;
  if (loop.levels[level].popup) {
    InvalidateRect(loop.levels[level].popup, nullptr, TRUE);
  } else {
    RedrawMenuBar(loop.owner);
  }
}

void SetHot(Loop& loop, size_t level, int position) {
  Level& l = loop.levels[level];
  // Leaving early when nothing changes keeps mouse moves within one item from repainting and from
  // sending WM_MENUSELECT again and again.
  if (l.hot == position) return;
  std::vector<MenuItem> items;
  bool system = false;
  Snapshot(l.menu, items, &system);
  if (l.hot >= 0) HiliteMenuItem(loop.owner, l.menu, static_cast<UINT>(l.hot), MF_BYPOSITION | MF_UNHILITE);
  l.hot = position;
  if (position >= 0) HiliteMenuItem(loop.owner, l.menu, static_cast<UINT>(position), MF_BYPOSITION | MF_HILITE);
  Repaint(loop, level);
  // The owner is told last, after the highlight and the stored position agree, since its handler
  // can run arbitrary code. Clearing the highlight with -1 sends nothing.
  if (Notifies(loop) && position >= 0 && static_cast<size_t>(position) < items.size()) {
    const MenuItem& item = items[static_cast<size_t>(position)];
    UINT flags = (item.state & ~UINT(MFS_HILITE)) | MF_HILITE |
                 (item.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) | (item.submenu ? MF_POPUP : 0) |
                 (system ? MF_SYSMENU : 0);
    // WM_MENUSELECT identifies an item that opens a submenu by its position and other items by
    // their command id.
    UINT idOrPosition = item.submenu ? static_cast<UINT>(position) : item.id;
    SendMessageA(loop.owner, WM_MENUSELECT, MAKEWPARAM(idOrPosition, flags), reinterpret_cast<LPARAM>(l.menu));
  }
}

HWND MenuWindow(HMENU menu) {
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* m = FindMenu(menu);
  return m ? m->window : nullptr;
}

// Grayed items count as selectable: they can be highlighted, and Choose decides what happens when
// one is picked.
bool Selectable(const MenuItem& item) { return !(item.type & MFT_SEPARATOR); }

// The next selectable position from `from` in direction `step` (wrapping), -1 if none.
int NextSelectable(HMENU menu, int from, int step) {
  std::vector<MenuItem> items;
  Snapshot(menu, items);
  int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  int p = from;
  for (int i = 0; i < n; ++i) {
    // Adding n keeps the remainder from going negative. With 4 items, going down from 3 gives 0
    // and going up from 0 gives (0 - 1 + 4) % 4 = 3. From -1 the search starts at the first or
    // last item. The starting item is tried last, so a sole selectable item is found again.
    p = p < 0 ? (step > 0 ? 0 : n - 1) : (p + step + n) % n;
    if (Selectable(items[static_cast<size_t>(p)])) return p;
  }
  return -1;
}

LRESULT CALLBACK PopupMenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      // The menu handle lives in the window's extra bytes, where ShowPopup stores it after
      // creating the window.
      HMENU menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(window, 0));
      // The popup window is owned by the root window, which may differ from the window that asked
      // for the menu. WM_DRAWITEM belongs to the latter, so the running loop's owner is preferred.
      HWND owner = currentLoop ? currentLoop->owner : GetWindow(window, GW_OWNER);
      PaintPopup(menu, owner, dc);
      EndPaint(window, &paint);
      return 0;
    }
    // Claims the background is erased, because PaintPopup fills the whole popup itself and a
    // separate erase would flicker.
    case WM_ERASEBKGND: return 1;
    // A click on the popup must not take the activation away from the owner's window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case MN_GETHMENU: return GetWindowLongPtrA(window, 0);
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// Runs during static initialisation, so the class exists before a menu is shown. cbWndExtra
// reserves room for the one pointer-sized value that holds the menu handle.
[[maybe_unused]] const bool popupClassRegistered = [] {
  vruser::RegisterSystemClasses();
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  info.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
  info.lpfnWndProc = PopupMenuProc;
  info.cbWndExtra = sizeof(LONG_PTR);
  info.lpszClassName = "#32768";
  RegisterClassExA(&info);
  return true;
}();

// Opens a popup window for `menu` with its top left corner near (x, y), within the screen.
HWND ShowPopup(Loop& loop, HMENU menu, int x, int y, UINT align, const RECT* exclude) {
  // The layout comes first because the alignment and the screen limits below need the size. It
  // also refreshes the item rectangles after changes made in WM_INITMENUPOPUP.
  SIZE size = LayoutPopup(menu, loop.owner);
  if (align & TPM_CENTERALIGN)
    x -= size.cx / 2;
  else if (align & TPM_RIGHTALIGN)
    x -= size.cx;
  if (align & TPM_VCENTERALIGN)
    y -= size.cy / 2;
  else if (align & TPM_BOTTOMALIGN)
    y -= size.cy;
  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // On a screen 1024 wide, a popup 151 wide asked for at x = 1000 moves to 873. With an exclusion
  // rectangle starting at 900 it goes to that rectangle's left instead, at 749, so that it does
  // not cover the item it came from.
  if (x + size.cx > screenWidth) x = exclude ? exclude->left - size.cx : screenWidth - size.cx;
  if (y + size.cy > screenHeight)
    y = exclude && (align & TPM_VERTICAL) ? exclude->top - size.cy : screenHeight - size.cy;
  // Clamping to 0 comes last, so a popup larger than the screen still shows its top left corner.
  x = std::max(0, x);
  y = std::max(0, y);
  HWND root = loop.owner ? GetAncestor(loop.owner, GA_ROOT) : nullptr;
  HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "#32768", "", WS_POPUP | WS_CLIPSIBLINGS, x, y,
                               size.cx, size.cy, root, nullptr, nullptr, nullptr);
  if (!popup) return nullptr;
  // Must be set before the window is shown, as WM_PAINT and MN_GETHMENU read the menu from here.
  SetWindowLongPtrA(popup, 0, reinterpret_cast<LONG_PTR>(menu));
  SetWindowPos(popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return popup;
}

RECT ScreenRectOf(Loop& loop, size_t level, int position) {
  RECT r{};
  std::vector<MenuItem> items;
  Snapshot(loop.levels[level].menu, items);
  // An unknown menu leaves the snapshot empty, so it ends here too. Callers recognise the empty
  // rectangle as "no such item".
  if (position < 0 || static_cast<size_t>(position) >= items.size()) return r;
  r = items[static_cast<size_t>(position)].rect;
  if (loop.levels[level].popup) {
    RECT w;
    GetWindowRect(loop.levels[level].popup, &w);
    // Item rectangles are relative to the popup's client area. The window style has no border or
    // caption, so the window's corner is also the client's corner.
    OffsetRect(&r, w.left, w.top);
  } else {
    // The bar's place as the non-client layout puts it (which also lays out the items).
    vruser::NonClientLayout l = vruser::LayoutNonClient(loop.owner);
    r = RECT{};
    Snapshot(loop.levels[level].menu, items);
    r = items[static_cast<size_t>(position)].rect;
    RECT w;
    GetWindowRect(loop.owner, &w);
    OffsetRect(&r, w.left + l.menu.left, w.top + l.menu.top);
  }
  return r;
}

void CloseLevels(Loop& loop, size_t keep) {
  while (loop.levels.size() > keep) {
    // A copy, because the level is removed from the stack before its window is destroyed and the
    // owner is told. Handlers that run then already see the shortened stack. Levels close from the
    // deepest up, until `keep` of them are left.
    Level l = loop.levels.back();
    if (l.hot >= 0) HiliteMenuItem(loop.owner, l.menu, static_cast<UINT>(l.hot), MF_BYPOSITION | MF_UNHILITE);
    loop.levels.pop_back();
    if (l.popup) {
      DestroyWindow(l.popup);
      if (Notifies(loop)) SendMessageA(loop.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(l.menu), 0);
    }
  }
}

// Opens the submenu of the hot item of `level`; `selectFirst` as the keyboard opens it.
void OpenSubmenu(Loop& loop, size_t level, bool selectFirst) {
  // Closes deeper popups first, so the new submenu becomes the level right after this one.
  CloseLevels(loop, level + 1);
  Level& l = loop.levels[level];
  // Null for an item without a submenu or when nothing is hot, and the call then does nothing
  // more.
  HMENU sub = GetSubMenu(l.menu, l.hot);
  if (!sub) return;
  // Remembered by value, because the message below may change the stack of levels and `l` must not
  // be used after it.
  int position = l.hot;
  bool system = IsSystemMenu(sub);
  if (system) UpdateSystemMenu(loop.owner, sub);
  if (Notifies(loop))
    SendMessageA(loop.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(position, system));
  // The handler of WM_INITMENUPOPUP may have ended the loop or closed this level. The message is
  // sent before the layout, so items the owner adds or changes in it are measured.
  if (loop.done || level >= loop.levels.size()) return;
  RECT item = ScreenRectOf(loop, level, position);
  // Beside a popup item the submenu overlaps by the border width, and moving it up by the same
  // amount puts its first row level with the parent item. Below the bar, TPM_VERTICAL makes it
  // flip above the item when it does not fit on the screen.
  HWND popup;
  if (loop.levels[level].popup)
    popup = ShowPopup(loop, sub, item.right - kPopupBorder, item.top - kPopupBorder, 0, &item);
  else
    popup = ShowPopup(loop, sub, item.left, item.bottom, TPM_VERTICAL, &item);
  if (!popup) return;
  loop.levels.push_back(Level{sub, popup, -1});
  if (selectFirst) SetHot(loop, loop.levels.size() - 1, NextSelectable(sub, -1, 1));
}

// Handles a picked item: a submenu is opened, a separator is ignored, and a command is recorded in
// the loop. Nothing is posted here; Finish does that once the menus are closed.
void Choose(Loop& loop, size_t level, int position, bool byKeyboard) {
  std::vector<MenuItem> items;
  bool system = false;
  Snapshot(loop.levels[level].menu, items, &system);
  if (position < 0 || static_cast<size_t>(position) >= items.size()) return;
  const MenuItem& item = items[static_cast<size_t>(position)];
  if (!Selectable(item)) return;
  if (item.submenu) {
    SetHot(loop, level, position);
    OpenSubmenu(loop, level, byKeyboard);
    return;
  }
  if (item.state & MFS_GRAYED) {
    // A grayed item closes the menu from the keyboard and is ignored by the mouse.
    if (byKeyboard) loop.done = true;
    return;
  }
  loop.command = item.id;
  loop.chosen = true;
  loop.system = system;
  // Taken while the menu is still there, so that WM_SYSCOMMAND goes to the window the system menu
  // belongs to, which need not be the loop's owner.
  loop.target = system ? MenuWindow(loop.levels[level].menu) : nullptr;
  loop.done = true;
}

// The item whose mnemonic is `key`, -1 when none; `count` gets the number of matches.
int MnemonicItem(HMENU menu, char key, int after, int* count) {
  std::vector<MenuItem> items;
  Snapshot(menu, items);
  // Folds only ASCII letters; other characters must match exactly.
  auto fold = [](unsigned char c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c); };
  // `first` is the first match and `next` the first one after `after`. For "&Save", "&Select" and
  // "E&xit" with key 's', after = 0 gives 1, and after = 1 finds no later match and wraps to 0.
  // The count is 2 both times.
  int first = -1, next = -1;
  *count = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& text = items[i].text;
    for (size_t k = 0; k + 1 < text.size(); ++k) {
      if (text[k] != '&') continue;
      // "&&" stands for a printed '&', so both characters are skipped and the search for the
      // mnemonic goes on.
      if (text[k + 1] == '&') {
        ++k;
        continue;
      }
      if (fold(static_cast<unsigned char>(text[k + 1])) == fold(static_cast<unsigned char>(key))) {
        ++*count;
        if (first < 0) first = static_cast<int>(i);
        if (next < 0 && static_cast<int>(i) > after) next = static_cast<int>(i);
      }
      // The first single '&' decides the mnemonic; later marks in the same label are not looked
      // at.
      break;
    }
  }
  return next >= 0 ? next : first;
}

void Character(Loop& loop, char key) {
  // Characters go to the deepest open menu only.
  size_t level = loop.levels.size() - 1;
  Level& l = loop.levels[level];
  int count = 0;
  int position = MnemonicItem(l.menu, key, l.hot, &count);
  // The owner is asked only when no label has the mnemonic. Its answer carries an action in the
  // high word and an item position in the low word; an answer without a case here ends in the
  // beep.
  if (position < 0 && Notifies(loop)) {
    UINT kind = l.popup ? MF_POPUP : 0;
    if (IsSystemMenu(l.menu)) kind |= MF_SYSMENU;
    LRESULT answer = SendMessageA(loop.owner, WM_MENUCHAR, MAKEWPARAM(static_cast<BYTE>(key), kind),
                                  reinterpret_cast<LPARAM>(l.menu));
    switch (HIWORD(answer)) {
      case MNC_EXECUTE: Choose(loop, level, LOWORD(answer), true); return;
      case MNC_SELECT: SetHot(loop, level, LOWORD(answer)); return;
      case MNC_CLOSE: loop.done = true; return;
      default: break;
    }
  }
  if (position < 0) {
    MessageBeep(0);
    return;
  }
  // With several items on the same key the highlight just moves to the next match on each press,
  // and Enter makes the choice. A single match is acted on at once.
  if (count > 1) {
    SetHot(loop, level, position);
  } else {
    SetHot(loop, level, position);
    Choose(loop, level, position, true);
  }
}

// The bar's neighbour of the open item, its popup opened.
void MoveOnBar(Loop& loop, int step) {
  if (!loop.bar) return;
  // Read before the popups are closed. An arrow key opens the neighbour's popup only if one was
  // open before; otherwise just the highlight moves.
  bool wasOpen = loop.levels.size() > 1;
  CloseLevels(loop, 1);
  SetHot(loop, 0, NextSelectable(loop.levels[0].menu, loop.levels[0].hot, step));
  if (wasOpen) OpenSubmenu(loop, 0, true);
}

void Key(Loop& loop, UINT vk) {
  size_t level = loop.levels.size() - 1;
  Level& l = loop.levels[level];
  // True when the bar itself has the keyboard, with no popup open.
  bool onBar = loop.bar && level == 0;
  switch (vk) {
    case VK_UP:
    case VK_DOWN:
      if (onBar) {
        if (vk == VK_DOWN && l.hot >= 0) OpenSubmenu(loop, 0, true);
      } else {
        SetHot(loop, level, NextSelectable(l.menu, l.hot, vk == VK_DOWN ? 1 : -1));
      }
      break;
    case VK_LEFT:
      if (onBar) {
        MoveOnBar(loop, -1);
      } else if (level > (loop.bar ? 1u : 0u)) {
        // Keeps `level` levels, which drops just the deepest popup. The first popup under a bar is
        // not closed this way; from there the arrow moves to the bar's neighbour.
        CloseLevels(loop, level);
      } else if (loop.bar) {
        MoveOnBar(loop, -1);
      }
      break;
    case VK_RIGHT:
      if (onBar) {
        MoveOnBar(loop, 1);
      } else if (l.hot >= 0 && GetSubMenu(l.menu, l.hot)) {
        OpenSubmenu(loop, level, true);
      } else if (loop.bar) {
        MoveOnBar(loop, 1);
      }
      break;
    case VK_RETURN:
      if (onBar) {
        if (l.hot >= 0) OpenSubmenu(loop, 0, true);
      } else if (l.hot >= 0) {
        Choose(loop, level, l.hot, true);
      }
      break;
    case VK_ESCAPE:
      // Escape goes back one level at a time. With a popup open under the bar the first press
      // returns to the bar and the second ends the loop.
      if (level == 0) {
        loop.done = true;
      } else if (loop.bar && level == 1) {
        CloseLevels(loop, 1);
      } else {
        CloseLevels(loop, level);
      }
      break;
    case VK_MENU:
    case VK_F10: loop.done = true; break;
    default: break;
  }
}

// The level and item under a screen point; false when the point is on no menu.
bool HitTest(Loop& loop, POINT point, size_t& level, int& position) {
  // Searches from the deepest level up, because a submenu overlaps its parent and lies on top of
  // it.
  for (size_t i = loop.levels.size(); i-- > 0;) {
    RECT area;
    if (loop.levels[i].popup) {
      GetWindowRect(loop.levels[i].popup, &area);
    } else {
      std::vector<MenuItem> items;
      Snapshot(loop.levels[i].menu, items);
      area = RECT{0, 0, 0, 0};
      // The bar has no window of its own, so its area is the union of its item rectangles. A point
      // on the empty part of the bar thus counts as being on no menu.
      for (size_t k = 0; k < items.size(); ++k) {
        RECT r = ScreenRectOf(loop, i, static_cast<int>(k));
        UnionRect(&area, &area, &r);
      }
    }
    if (!PtInRect(&area, point)) continue;
    level = i;
    // Stays -1 over a popup's border or a separator. The function still returns true, so a click
    // there does not close the menu as a click outside does.
    position = -1;
    std::vector<MenuItem> items;
    Snapshot(loop.levels[i].menu, items);
    for (size_t k = 0; k < items.size(); ++k) {
      RECT r = ScreenRectOf(loop, i, static_cast<int>(k));
      if (PtInRect(&r, point) && Selectable(items[k])) position = static_cast<int>(k);
    }
    return true;
  }
  return false;
}

void Mouse(Loop& loop, const MSG& msg) {
  size_t level = 0;
  int position = -1;
  bool on = HitTest(loop, msg.pt, level, position);
  switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      if (!on || position < 0) return;
      if (loop.bar && level == 0 && loop.levels.size() == 1) return;  // the bar alone follows clicks
      if (loop.levels[level].hot != position) {
        // Submenus of the previously hot item close before the highlight moves, and the new item's
        // submenu then opens without a selected entry.
        CloseLevels(loop, level + 1);
        SetHot(loop, level, position);
        if (GetSubMenu(loop.levels[level].menu, position)) OpenSubmenu(loop, level, false);
      }
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      if (!on) {
        loop.done = true;
        return;
      }
      // Pressing a button opens menus from the bar, while items inside a popup react to the
      // release.
      if (loop.bar && level == 0 && position >= 0) {
        if (loop.levels[0].hot == position && loop.levels.size() > 1) {
          loop.done = true;  // a second click on the open item closes the menu
          return;
        }
        CloseLevels(loop, 1);
        SetHot(loop, 0, position);
        OpenSubmenu(loop, 0, false);
      }
      return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
      if (msg.message == WM_RBUTTONUP || msg.message == WM_NCRBUTTONUP) {
        // The right button chooses items only when the caller asked for it with TPM_RIGHTBUTTON.
        if (!(loop.flags & TPM_RIGHTBUTTON)) return;
      }
      // A release on a bar item that has a submenu is left alone, since it normally ends the click
      // that opened that submenu. A bar item that is a plain command is chosen here.
      if (on && position >= 0 && !(loop.bar && level == 0 && GetSubMenu(loop.levels[0].menu, position)))
        Choose(loop, level, position, false);
      return;
    default: return;
  }
}

bool IsMouse(UINT m) {
  // The non-client messages are included because the menu bar lies in the window's non-client
  // area.
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// The loop itself: runs until a choice or a cancel.
void Run(Loop& loop) {
  Loop* outer = currentLoop;
  currentLoop = &loop;
  while (!loop.done) {
    MSG msg;
    // PeekMessageA returns at once on an empty queue, which gives room for the idle work below;
    // WaitMessage then blocks until something arrives.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // With the owner destroyed there is nobody to serve, so the loop ends without a choice.
      if (!IsWindow(loop.owner)) break;
      if (Notifies(loop) && !loop.levels.empty()) {
        SendMessageA(loop.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(loop.levels.back().popup));
        if (loop.done) break;
      }
      HookSlot hook = Hook();
      // The hook runs once each time the queue falls idle after keyboard or mouse input, and again
      // while it keeps returning true. The slot was copied, so a hook may replace itself during
      // the call.
      if (hook.hook && (!loop.hookCalled || loop.hookWantsIdle)) {
        loop.hookCalled = true;
        HWND popup = loop.levels.back().popup;
        vrplat::ui::PopupMenuInfo info{loop.levels.back().menu, loop.owner, popup};
        loop.hookWantsIdle = hook.hook(info, hook.context);
        // Goes back to the loop condition, since the hook may have set `done` through
        // ChooseMenuItem or EndMenu.
        continue;
      }
      if (!hook.hook && vrplat::headless::IsHeadless()) {
        // Nobody at the screen and no rule: the menu is closed as if cancelled.
        break;
      }
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // Posted again so that the message loop outside the menu also sees the quit; taking it here
      // removed it from the queue.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (CallMsgFilterA(&msg, MSGF_MENU)) continue;  // a message filter took it
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      loop.hookCalled = false;
      UINT vk = static_cast<UINT>(msg.wParam);
      // These keys steer the menu and are not translated, so they produce no WM_CHAR. Other keys
      // are translated and come back as characters for the mnemonic search.
      if (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_RETURN || vk == VK_ESCAPE ||
          vk == VK_MENU || vk == VK_F10) {
        Key(loop, vk);
      } else {
        TranslateMessage(&msg);
      }
      continue;
    }
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
      loop.hookCalled = false;
      // Control characters below the space are dropped without a beep.
      if (msg.wParam >= 0x20) Character(loop, static_cast<char>(msg.wParam));
      continue;
    }
    if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) continue;
    if (IsMouse(msg.message)) {
      loop.hookCalled = false;
      Mouse(loop, msg);
      continue;
    }
    // Paint, timer and other messages still reach their windows, so the popups get drawn and the
    // rest of the program goes on while the menu is up.
    DispatchMessageA(&msg);
  }
  // Restored before Finish runs, so handlers of the closing messages no longer find this loop as
  // the current one.
  currentLoop = outer;
}

// Ends a loop: closes its windows, tells the owner, and reports the choice.
UINT Finish(Loop& loop, bool popupLoop) {
  // The popups go first while the bar keeps its highlight; then the bar's level is removed and the
  // bar redrawn without it.
  CloseLevels(loop, loop.bar ? 1 : 0);
  if (loop.bar && !loop.levels.empty()) {
    CloseLevels(loop, 0);
    RedrawMenuBar(loop.owner);
  }
  if (IsWindow(loop.owner) && Notifies(loop)) {
    // Flags of 0xFFFF with a null menu are the standard sign that the menu has closed. The owner
    // may have been destroyed during the loop, hence the check before sending.
    SendMessageA(loop.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessageA(loop.owner, WM_EXITMENULOOP, popupLoop, 0);
  }
  if (!loop.chosen) return 0;
  // With TPM_RETURNCMD the caller gets the id as the result and no message is posted. Otherwise
  // the command is posted, not sent, so it is handled after the menu function has returned.
  if (!(loop.flags & TPM_RETURNCMD) && IsWindow(loop.owner)) {
    if (loop.system)
      PostMessageA(loop.target && IsWindow(loop.target) ? loop.target : loop.owner, WM_SYSCOMMAND, loop.command, 0);
    else
      PostMessageA(loop.owner, WM_COMMAND, MAKEWPARAM(loop.command, 0), 0);
  }
  return loop.command;
}

}  // namespace

void TrackMenuBar(HWND window, int startPosition, char key) {
  HMENU bar = GetMenu(window);
  // A bar loop does not nest: the request is dropped when the thread already runs a menu loop or
  // is just starting one.
  if (!bar || currentLoop || loopStarting) return;
  Loop loop;
  loop.owner = window;
  loop.bar = true;
  loop.levels.push_back(Level{bar, nullptr, -1});
  std::optional<StartingLoop> starting;
  starting.emplace();
  SendMessageA(window, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  if (key) {
    int count = 0;
    // Passing -1 as the current position makes the first matching item win.
    int position = MnemonicItem(bar, key, -1, &count);
    if (position < 0) {
      MessageBeep(0);
      // Run is skipped, but Finish is still called below, so WM_ENTERMENULOOP is matched by
      // WM_EXITMENULOOP.
      loop.done = true;
    } else {
      SetHot(loop, 0, position);
      if (GetSubMenu(bar, position))
        OpenSubmenu(loop, 0, true);
      else
        Choose(loop, 0, position, true);
    }
  } else if (startPosition >= 0) {
    SetHot(loop, 0, startPosition);
    OpenSubmenu(loop, 0, false);
  } else {
    SetHot(loop, 0, NextSelectable(bar, -1, 1));
  }
  // The start is over, so from here on handlers may open a nested popup with TPM_RECURSE.
  starting.reset();
  if (!loop.done) Run(loop);
  Finish(loop, false);
}

}  // namespace vrmenu

using namespace vrmenu;

namespace vrplat::ui {

void SetPopupMenuHook(PopupMenuHook hook, void* context) {
  Hook().hook = hook;
  Hook().context = context;
}

bool ChooseMenuItem(UINT command) {
  // Works on the loop of the calling thread, so it has to be called from the hook or from a
  // handler running inside that loop.
  Loop* loop = currentLoop;
  if (!loop) return false;
  // Tries the deepest open menu first. FindItem also searches submenus, so a command in a submenu
  // that has not been opened is still found from an outer level.
  for (size_t i = loop->levels.size(); i-- > 0;) {
    MenuItem found;
    bool system = false;
    HWND target = nullptr;
    {
      vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
      Menu* owner = nullptr;
      MenuItem* item = FindItem(loop->levels[i].menu, command, MF_BYCOMMAND, &owner);
      if (!item) continue;
      // Copied out because the item pointer may be used only while the lock is held.
      found = *item;
      system = owner->systemMenu;
      target = owner->window;
    }
    // An item that opens a submenu or is grayed cannot be chosen; the loop is left running and no
    // other level is tried.
    if (found.submenu || (found.state & MFS_GRAYED)) return false;
    loop->command = found.id;
    loop->chosen = true;
    loop->system = system;
    loop->target = system ? target : nullptr;
    loop->done = true;
    return true;
  }
  return false;
}

}  // namespace vrplat::ui

WINBASEAPI BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A nested popup is accepted only with TPM_RECURSE, and not at all while another loop on the
  // thread is still starting.
  if (loopStarting || (currentLoop && !(flags & TPM_RECURSE))) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  Loop loop;
  loop.owner = owner;
  loop.flags = flags;
  std::optional<StartingLoop> starting;
  starting.emplace();
  bool system = IsSystemMenu(menu);
  if (Notifies(loop)) {
    SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageA(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  }
  // Done before WM_INITMENUPOPUP, so the owner's handler has the last word on which items are
  // enabled.
  if (system) UpdateSystemMenu(owner, menu);
  if (Notifies(loop)) SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, system));
  RECT exclude{};
  // The exclusion rectangle is used only when the caller set the structure's size correctly;
  // otherwise the parameters are ignored.
  bool hasExclude = params && params->cbSize == sizeof(TPMPARAMS);
  if (hasExclude) exclude = params->rcExclude;
  HWND popup = ShowPopup(loop, menu, x, y, flags, hasExclude ? &exclude : nullptr);
  if (!popup) return FALSE;
  // The popup becomes levels[0], as this loop has no bar.
  loop.levels.push_back(Level{menu, popup, -1});
  starting.reset();
  Run(loop);
  UINT command = Finish(loop, true);
  // With TPM_RETURNCMD the result is the chosen id, or 0 on a cancel. Without it the result is
  // TRUE even when nothing was chosen.
  return (flags & TPM_RETURNCMD) ? static_cast<BOOL>(command) : TRUE;
}

WINBASEAPI BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

WINBASEAPI BOOL WINAPI EndMenu(void) {
  // Just sets the flag of the innermost loop. The windows close later, when control is back in Run
  // and Finish is called.
  if (currentLoop) currentLoop->done = true;
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetMenuItemRect(HWND window, HMENU menu, UINT item, LPRECT rect) {
  if (rect == nullptr) return FALSE;
  // An open menu is looked up in the running loop first, as only the loop knows where the popup
  // windows are.
  if (Loop* loop = currentLoop) {
    for (size_t i = 0; i < loop->levels.size(); ++i) {
      if (loop->levels[i].menu == menu) {
        *rect = ScreenRectOf(*loop, i, static_cast<int>(item));
        return !IsRectEmpty(rect);
      }
    }
  }
  if (window && GetMenu(window) == menu) {
    // A temporary loop with one level and no popup makes ScreenRectOf take its menu bar path. It
    // is never run or made current.
    Loop temp;
    temp.owner = window;
    temp.levels.push_back(Level{menu, nullptr, -1});
    *rect = ScreenRectOf(temp, 0, static_cast<int>(item));
    return !IsRectEmpty(rect);
  }
  // A popup that is not open: the item where its last layout put it, as no window places it.
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m || !m->popup || item >= m->items.size()) return FALSE;
  *rect = m->items[item].rect;
  return !IsRectEmpty(rect);
}

WINBASEAPI int WINAPI MenuItemFromPoint(HWND window, HMENU menu, POINT point) {
  // An invalid menu gives -1, so the loop body is not entered and the result is -1 as well.
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    RECT r;
    if (GetMenuItemRect(window, menu, static_cast<UINT>(i), &r) && PtInRect(&r, point)) return i;
  }
  return -1;
}

namespace vruser {

int MenuBarHeight(HWND window, int width) {
  // For a child window the menu field holds its control id, so the style must be checked before
  // GetMenu is asked.
  if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) return 0;
  HMENU menu = GetMenu(window);
  if (!menu) return 0;
  return LayoutBar(menu, window, width);
}

void DrawMenuBarInto(HWND window, HDC dc, const RECT& place) {
  HMENU menu = GetMenu(window);
  if (!menu) return;
  // Laid out again for the width at hand, because PaintBar draws at the stored rectangles and they
  // may come from another width.
  LayoutBar(menu, window, place.right - place.left);
  PaintBar(menu, window, dc, place);
}

// Returns true for any point within the bar's place; `item` stays -1 where no item lies. It uses
// the rectangles of the last layout, so the bar must have been laid out before.
bool MenuBarHitTest(HWND window, const RECT& place, POINT point, int* item) {
  if (item) *item = -1;
  HMENU menu = GetMenu(window);
  if (!menu || !PtInRect(&place, point)) return false;
  vruser::HeldLock<std::recursive_mutex> guard(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m) return false;
  // Stored rectangles count from the bar's corner, so the point is moved into the same
  // coordinates.
  POINT inBar{point.x - place.left, point.y - place.top};
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (PtInRect(&m->items[i].rect, inBar)) {
      if (item) *item = static_cast<int>(i);
      break;
    }
  }
  return true;
}

bool MenuSysCommand(HWND window, WPARAM command, LPARAM lParam) {
  // The low four bits of a WM_SYSCOMMAND value are used by the system and must be masked off
  // before comparing. For SC_MOUSEMENU they hold the hit-test code read below.
  UINT kind = command & 0xFFF0;
  if (kind != SC_KEYMENU && kind != SC_MOUSEMENU) return false;
  HWND root = GetAncestor(window, GA_ROOT);
  char key = static_cast<char>(lParam & 0xFF);
  bool systemIcon = kind == SC_MOUSEMENU && (command & 0x0F) == HTSYSMENU;
  if ((kind == SC_KEYMENU && (key == ' ' || !GetMenu(root))) || systemIcon) {
    // Alt+Space, or a window without a bar: the system menu under the caption's icon.
    HMENU system = GetSystemMenu(window, FALSE);
    // Returns true although nothing was shown: the command counts as handled.
    if (!system) return true;
    RECT w;
    GetWindowRect(window, &w);
    NonClientLayout l = LayoutNonClient(window);
    // TPM_RETURNCMD keeps Finish from posting the choice, and the line below posts it once to
    // `window`.
    UINT choice = static_cast<UINT>(TrackPopupMenuEx(system, TPM_RETURNCMD | TPM_LEFTALIGN, w.left + l.inside.left,
                                                     w.top + l.caption.bottom, window, nullptr));
    if (choice) PostMessageA(window, WM_SYSCOMMAND, choice, 0);
    return true;
  }
  if (kind == SC_KEYMENU) {
    // Without a mnemonic the key is 0, and TrackMenuBar then highlights the first item with no
    // popup open.
    TrackMenuBar(root, -1, key);
  } else {
    // The halves are signed, since screen coordinates can be negative with several monitors:
    // 0xFFF6 must become -10, not 65526.
    POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    HMENU bar = GetMenu(root);
    int item = MenuItemFromPoint(root, bar, point);
    // When the point is on no item, `item` is -1 and the loop starts with just the first
    // selectable bar item highlighted.
    TrackMenuBar(root, item, 0);
  }
  return true;
}

}  // namespace vruser
