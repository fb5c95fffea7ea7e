// The non-client area in the classic look: frames, client edges, the caption with its
// gradient, icon and buttons, and the place of the window scroll bars.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "ctl_scrollbar.h"
#include "menubar.h"
#include "userinternal.h"
#include "win32/gdi.h"
#include "win32/headless.h"
#include "win32/menus.h"
#include "heldlock.h"

namespace vruser {
namespace {

using Record = std::shared_ptr<Window>;

// The colour is a system colour index, not a COLORREF, and the brush belongs to the system, so it
// is not deleted here. An empty or inverted rectangle paints nothing, so callers may pass strips
// that have shrunk away.
void Fill(HDC dc, int left, int top, int right, int bottom, int colour) {
  if (right <= left || bottom <= top) return;
  RECT r{left, top, right, bottom};
  FillRect(dc, &r, GetSysColorBrush(colour));
}

// Two-pixel 3-D edges: `outerTopLeft` etc. are system colour indices.
void Edge(HDC dc, RECT& r, int outerTopLeft, int outerBottomRight, int innerTopLeft, int innerBottomRight) {
  // Each pass paints one ring a pixel wide and then shrinks the caller's rectangle by that pixel,
  // so on return `r` is what lies inside the edge. The top and left strips stop a pixel short of
  // the far corner, which belongs to the bottom and right strips.
  const int colours[2][2] = {{outerTopLeft, outerBottomRight}, {innerTopLeft, innerBottomRight}};
  for (const auto& c : colours) {
    // A negative first colour skips the ring and also the shrinking, so a call with -1 for the
    // inner pair draws and consumes exactly one pixel.
    if (c[0] < 0) continue;
    Fill(dc, r.left, r.top, r.right - 1, r.top + 1, c[0]);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, c[0]);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, c[1]);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, c[1]);
    r.left += 1;
    r.top += 1;
    r.right -= 1;
    r.bottom -= 1;
  }
}

// A caption button, drawn by the drawing layer's frame controls.
enum class Glyph { Close, Maximize, Restore, Minimize, Help };
void CaptionButton(HDC dc, const RECT& box, Glyph glyph, bool enabled) {
  // Indexed by the value of Glyph, so the order here must follow the order of the enumerators.
  static const UINT kinds[] = {DFCS_CAPTIONCLOSE, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE, DFCS_CAPTIONMIN,
                               DFCS_CAPTIONHELP};
  RECT r = box;
  DrawFrameControl(dc, &r, DFC_CAPTION, kinds[static_cast<int>(glyph)] | (enabled ? 0 : DFCS_INACTIVE));
}

// The caption's gradient from the caption colour on the left to the gradient colour on
// the right, one column at a time.
void CaptionGradient(HDC dc, const RECT& r, bool active) {
  COLORREF from = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  COLORREF to = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
  int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    auto mix = [&](int shift) {
      // A COLORREF keeps red in its lowest byte, so shifts 0, 8 and 16 pick red, green and blue.
      // For a channel going from 0 to 200 over 101 columns, column 50 gives 0 + 200 * 50 / 100 =
      // 100. A width of one takes the starting colour, which avoids a division by zero.
      int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
      return width > 1 ? a + (b - a) * x / (width - 1) : a;
    };
    // A 32-bit DIB pixel has blue in the lowest byte, the reverse of a COLORREF, hence red moves
    // up to bit 16 and blue down to bit 0.
    row[static_cast<size_t>(x)] = static_cast<uint32_t>((mix(0) << 16) | (mix(8) << 8) | mix(16));
  }
  // The gradient varies only from left to right, so one computed row is copied to every line and
  // the whole caption goes out in a single call.
  std::vector<uint32_t> image(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) std::memcpy(image.data() + static_cast<size_t>(y) * width, row.data(), width * 4);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height declares the rows top-down. At 32 bits a pixel each row is already a
  // multiple of four bytes, so no padding is needed between rows.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, r.left, r.top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                    static_cast<UINT>(height), image.data(), &info, DIB_RGB_COLORS);
}

// The window's small icon in the caption (the class's small icon, else its icon).
void DrawCaptionIcon(HWND handle, HDC dc, const RECT& place) {
  // Both icons are borrowed from the window class, so they are not destroyed here. With neither
  // set the place stays as the gradient left it.
  HICON icon = reinterpret_cast<HICON>(GetClassLongPtrA(handle, GCLP_HICONSM));
  if (icon == nullptr) icon = reinterpret_cast<HICON>(GetClassLongPtrA(handle, GCLP_HICON));
  if (icon == nullptr) return;
  DrawIconInto(dc, place, icon);
}

// The caption text in the bold caption font, left after the icon, cut to the buttons.
void DrawCaptionText(HWND handle, HDC dc, const NonClientLayout& l) {
  // The window manager's own copy of the text: painting sends no WM_GETTEXT.
  std::string text;
  {
    // The lock covers just the copy of the text; the font and drawing calls below run without it.
    // A handle with no record draws no text.
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record w = FindWindowRecord(handle);
    if (!w) return;
    text = w->text;
  }
  int length = static_cast<int>(text.size());
  if (length <= 0) return;
  LOGFONTA log{};
  // A negative height asks for a character height of 11 pixels, without the internal leading,
  // where a positive one would mean the cell height.
  log.lfHeight = -11;
  log.lfWeight = FW_BOLD;
  log.lfCharSet = ANSI_CHARSET;
  std::strcpy(log.lfFaceName, "Tahoma");
  HFONT font = CreateFontIndirectA(&log);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(l.active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  RECT r = l.caption;
  // With an icon the text starts 3 pixels after it: an icon 16 wide placed 2 pixels into the
  // caption gives 18 + 3 = 21 pixels from the caption's left. Without one the indent is 2.
  r.left += (l.sysMenu.right > l.sysMenu.left) ? l.sysMenu.right - l.caption.left + 3 : 2;
  LONG right = r.right;
  // The text ends at the leftmost button that has a place. An absent button is an all-zero
  // rectangle, and without the width test its left of 0 would pull the limit to the window's edge.
  for (const RECT* b : {&l.minimize, &l.help, &l.maximize, &l.close}) {
    if (b->right > b->left) right = std::min(right, b->left);
  }
  r.right = right - 2;
  DrawTextA(dc, text.c_str(), length, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The old font goes back into the device context first, because a font must not be deleted while
  // it is selected.
  SelectObject(dc, old);
  DeleteObject(font);
}

}  // namespace

NonClientLayout LayoutWithoutMenu(HWND handle);

// All rectangles of the result are relative to the window's top left corner, not to the screen.
// The menu bar takes its height from the top of `inside`; the client rectangle comes from the
// window record and is not moved here.
NonClientLayout LayoutNonClient(HWND handle) {
  NonClientLayout layout = LayoutWithoutMenu(handle);
  // The menu bar lies below the caption (its height is asked outside the window lock).
  int height = MenuBarHeight(handle, layout.inside.right - layout.inside.left);
  if (height > 0) {
    layout.menu = RECT{layout.inside.left, layout.inside.top, layout.inside.right, layout.inside.top + height};
    layout.inside.top += height;
  }
  return layout;
}

// An unknown handle gives an all-zero layout, in which each part is empty; HitTest then answers
// HTNOWHERE. The styles, the rectangles and the active flag are read under one lock, so they
// describe the same moment.
NonClientLayout LayoutWithoutMenu(HWND handle) {
  NonClientLayout layout{};
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record w = FindWindowRecord(handle);
  if (!w) return layout;
  DWORD style = w->style, exStyle = w->exStyle;
  layout.window = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  layout.client = w->client;
  // The record's client rectangle shares its coordinates with the window rectangle, so subtracting
  // the window's origin makes it window-relative.
  layout.client.left -= w->rect.left;
  layout.client.right -= w->rect.left;
  layout.client.top -= w->rect.top;
  layout.client.bottom -= w->rect.top;
  RECT r = layout.window;
  int frame = 0;
  // The order decides, since the styles overlap: WS_CAPTION is WS_BORDER and WS_DLGFRAME together,
  // so a captioned window without a sizing frame must reach the dialog case before the thin border
  // is tried.
  if (style & WS_THICKFRAME) {
    frame = GetSystemMetrics(SM_CXFRAME);
    layout.frameKind = NonClientLayout::Thick;
  } else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME)) {
    frame = GetSystemMetrics(SM_CXDLGFRAME);
    layout.frameKind = NonClientLayout::Dialog;
  } else if (style & WS_BORDER) {
    frame = GetSystemMetrics(SM_CXBORDER);
    layout.frameKind = NonClientLayout::Thin;
  }
  layout.frameWidth = frame;
  r.left += frame;
  r.top += frame;
  r.right -= frame;
  r.bottom -= frame;
  // WS_CAPTION is two bits, so both must be compared; a simple non-zero test would give a caption
  // to a window with just a border.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int height = (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    // The last row of the caption height is left out for the line PaintNonClient draws below the
    // gradient. With a frame of 4 and a height of 19, the caption covers rows 4 to 21, the line is
    // row 22 and the inside starts at 23.
    layout.caption = RECT{r.left, r.top, r.right, r.top + height - 1};
    layout.hasCaption = true;
    int bw = (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CXSMSIZE) : GetSystemMetrics(SM_CXSIZE);
    int bh = height - 5;
    // Buttons are placed from right to left, `right` being the edge of the next free place. With a
    // button width metric of 18 and `right` at 200, close spans 184 to 200; after a gap of 2,
    // maximize spans 166 to 182 and minimize, touching it, 150 to 166.
    int right = layout.caption.right - 2;
    int top = layout.caption.top + 2;
    if (style & WS_SYSMENU) {
      layout.close = RECT{right - (bw - 2), top, right, top + bh};
      right = layout.close.left - 2;
      // Either style bit gives both buttons a place; the one whose bit is missing is painted
      // inactive through the enabled flags set below. The help button gets a place only when this
      // pair has none.
      if ((style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && !(exStyle & WS_EX_TOOLWINDOW)) {
        layout.maximize = RECT{right - (bw - 2), top, right, top + bh};
        layout.minimize = RECT{layout.maximize.left - (bw - 2), top, layout.maximize.left, top + bh};
      } else if (exStyle & WS_EX_CONTEXTHELP) {
        layout.help = RECT{right - (bw - 2), top, right, top + bh};
      }
      // Tool windows and windows with a modal dialog frame have no icon. Their sysMenu stays
      // empty, which also lets the caption text start further left and keeps HitTest from
      // reporting HTSYSMENU.
      if (!(exStyle & WS_EX_TOOLWINDOW) && !(exStyle & WS_EX_DLGMODALFRAME)) {
        int icon = GetSystemMetrics(SM_CXSMICON);
        layout.sysMenu = RECT{layout.caption.left + 2, layout.caption.top + 1, layout.caption.left + 2 + icon,
                              layout.caption.top + 1 + icon};
      }
    }
    // These flags are filled in for captioned windows only, so a minimized window without a
    // caption does not take the icon branch of HitTest.
    layout.minimizeEnabled = (style & WS_MINIMIZEBOX) != 0;
    layout.maximizeEnabled = (style & WS_MAXIMIZEBOX) != 0;
    layout.maximized = (style & WS_MAXIMIZE) != 0;
    layout.minimized = (style & WS_MINIMIZE) != 0;
    r.top += height;
  }
  // What lies between the frame (and caption) and the client area: the menu bar, the
  // client edges and the scroll bars.
  RECT inner = r;
  if (exStyle & WS_EX_CLIENTEDGE) {
    inner.left += 2;
    inner.top += 2;
    inner.right -= 2;
    inner.bottom -= 2;
  }
  if (exStyle & WS_EX_STATICEDGE) {
    inner.left += 1;
    inner.top += 1;
    inner.right -= 1;
    inner.bottom -= 1;
  }
  // The inside begins below the frame and caption and still includes client edges and scroll bars;
  // LayoutNonClient then cuts the menu bar from its top.
  layout.inside = r;
  if (style & WS_VSCROLL) {
    // The bars lie outside the client area, starting exactly where it ends, so the stored client
    // rectangle must already leave room for them.
    layout.vscroll = RECT{layout.client.right, layout.client.top, layout.client.right + GetSystemMetrics(SM_CXVSCROLL),
                          layout.client.bottom};
  }
  if (style & WS_HSCROLL) {
    layout.hscroll = RECT{layout.client.left, layout.client.bottom, layout.client.right,
                          layout.client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  }
  layout.active = w->captionActive;
  layout.clientEdge = (exStyle & WS_EX_CLIENTEDGE) != 0;
  layout.staticEdge = (exStyle & WS_EX_STATICEDGE) != 0;
  layout.windowEdge = (exStyle & WS_EX_WINDOWEDGE) != 0;
  (void)inner;
  return layout;
}

namespace {
// Holds the one painter for all windows. While it is null, PaintNonClient fills the bars with the
// plain scroll bar colour.
ScrollBarPainter& ScrollPainter() {
  static ScrollBarPainter painter = nullptr;
  return painter;
}
}  // namespace

void SetScrollBarPainter(ScrollBarPainter painter) { ScrollPainter() = painter; }

// The flag is stored even for a hidden window, where the paint below does nothing, so a later
// paint shows the right caption. It reaches the painting through the layout's `active`. The lock
// is dropped before painting starts.
LRESULT NonClientActivate(HWND handle, bool active) {
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record w = FindWindowRecord(handle);
    if (!w) return FALSE;
    w->captionActive = active;
  }
  PaintNonClient(handle);
  return TRUE;
}

void PaintNonClient(HWND handle) {
  if (!IsWindowVisible(handle)) return;
  NonClientLayout l = LayoutNonClient(handle);
  // A child that clips its siblings draws its frame only where no sibling above covers it.
  DWORD style = static_cast<DWORD>(GetWindowLongA(handle, GWL_STYLE));
  DWORD clip = ((style & WS_CHILD) && (style & WS_CLIPSIBLINGS)) ? DCX_CLIPSIBLINGS : 0;
  // DCX_WINDOW puts the origin at the window's top left corner, which is what lets the layout's
  // rectangles be drawn without any shift.
  HDC dc = GetDCEx(handle, nullptr, DCX_WINDOW | DCX_CACHE | clip);
  if (dc == nullptr) return;
  RECT r = l.window;
  switch (l.frameKind) {
    case NonClientLayout::Thick:
      // The raised edge takes two pixels and BF_ADJUST shrinks `r` past them, so the loop fills
      // the rest of the frame from 2 on: a frame of 4 gets two more rings, in the border colour of
      // the active or inactive state.
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
      for (int i = 2; i < l.frameWidth; ++i) {
        int colour = l.active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
        Edge(dc, r, colour, colour, -1, -1);
      }
      break;
    case NonClientLayout::Dialog:
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
      for (int i = 2; i < l.frameWidth; ++i) Edge(dc, r, COLOR_3DFACE, COLOR_3DFACE, -1, -1);
      break;
    case NonClientLayout::Thin: Edge(dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, -1, -1); break;
    case NonClientLayout::None: break;
  }
  if (l.hasCaption) {
    CaptionGradient(dc, l.caption, l.active);
    // The line under the caption.
    Fill(dc, l.caption.left, l.caption.bottom, l.caption.right, l.caption.bottom + 1, COLOR_3DFACE);
    if (l.sysMenu.right > l.sysMenu.left) {
      // The window's small icon; until resource icons are drawn here, the icon's place.
      DrawCaptionIcon(handle, dc, l.sysMenu);
    }
    DrawCaptionText(handle, dc, l);
    if (l.close.right > l.close.left) CaptionButton(dc, l.close, Glyph::Close, true);
    // Maximize and minimize are given their places together, so one test serves for both. Each
    // shows the restore glyph while the window is in the state that button leads to.
    if (l.maximize.right > l.maximize.left) {
      CaptionButton(dc, l.maximize, l.maximized ? Glyph::Restore : Glyph::Maximize, l.maximizeEnabled);
      CaptionButton(dc, l.minimize, l.minimized ? Glyph::Restore : Glyph::Minimize, l.minimizeEnabled);
    }
    if (l.help.right > l.help.left) CaptionButton(dc, l.help, Glyph::Help, true);
  }
  if (l.menu.bottom > l.menu.top) DrawMenuBarInto(handle, dc, l.menu);
  // The sunken edge runs round the client area and its scroll bars as one block, so the block is
  // first widened by the bars that exist.
  RECT edge{l.client.left, l.client.top, l.client.right, l.client.bottom};
  if (l.vscroll.right > l.vscroll.left) edge.right = l.vscroll.right;
  if (l.hscroll.bottom > l.hscroll.top) edge.bottom = l.hscroll.bottom;
  if (l.clientEdge) {
    // The edge is painted from the outside in, so it starts as far out as all its pixels need. For
    // a block from 10 to 126 with both edges, it starts at 7 to 129; the static edge leaves 8 to
    // 128 and the client edge leaves 10 to 126.
    RECT e{edge.left - 2 - (l.staticEdge ? 1 : 0), edge.top - 2 - (l.staticEdge ? 1 : 0),
           edge.right + 2 + (l.staticEdge ? 1 : 0), edge.bottom + 2 + (l.staticEdge ? 1 : 0)};
    if (l.staticEdge) DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else if (l.staticEdge) {
    RECT e{edge.left - 1, edge.top - 1, edge.right + 1, edge.bottom + 1};
    DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }
  bool both = l.vscroll.right > l.vscroll.left && l.hscroll.bottom > l.hscroll.top;
  ScrollBarPainter painter = ScrollPainter();
  if (l.vscroll.right > l.vscroll.left) {
    if (painter) {
      // The third argument names the bar: 1 for the vertical one, 0 for the horizontal one, the
      // values of SB_VERT and SB_HORZ.
      painter(handle, dc, 1, l.vscroll);
    } else {
      Fill(dc, l.vscroll.left, l.vscroll.top, l.vscroll.right, l.vscroll.bottom, COLOR_SCROLLBAR);
    }
  }
  if (l.hscroll.bottom > l.hscroll.top) {
    if (painter) {
      painter(handle, dc, 0, l.hscroll);
    } else {
      Fill(dc, l.hscroll.left, l.hscroll.top, l.hscroll.right, l.hscroll.bottom, COLOR_SCROLLBAR);
    }
  }
  // The square where the two bars meet belongs to neither, so it is filled separately.
  if (both) Fill(dc, l.vscroll.left, l.hscroll.top, l.vscroll.right, l.hscroll.bottom, COLOR_3DFACE);
  ReleaseDC(handle, dc);
}

}  // namespace vruser

// ---------------------------------------------------------------------------------------
// Hit testing, the cursor, activation by the mouse and the system commands.

namespace vruser {
namespace {

// The right and bottom edges are outside, so neighbouring parts never claim the same point, and an
// empty rectangle, the mark of an absent part, contains nothing.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Takes a screen point and tests the same layout that PaintNonClient draws. The order matters: the
// client area is tried first, then the frame, and what no part claims at the end, such as a client
// edge, is HTBORDER.
LRESULT HitTest(HWND handle, POINT screen) {
  RECT windowRect;
  if (!GetWindowRect(handle, &windowRect)) return HTNOWHERE;
  POINT p{screen.x - windowRect.left, screen.y - windowRect.top};
  NonClientLayout l = LayoutNonClient(handle);
  if (!Inside(l.window, p)) return HTNOWHERE;
  if (l.minimized) {
    // An icon is its caption with its buttons (restore in the minimise button's place).
    if (Inside(l.close, p)) return HTCLOSE;
    if (Inside(l.maximize, p)) return HTMAXBUTTON;
    if (Inside(l.minimize, p)) return HTMINBUTTON;
    return HTCAPTION;
  }
  if (Inside(l.client, p)) return HTCLIENT;
  int f = l.frameWidth;
  if (f > 0 && !Inside(RECT{f, f, l.window.right - f, l.window.bottom - f}, p)) {
    // Only a sizing frame on a window that is not maximized offers edges to drag.
    if (l.frameKind != NonClientLayout::Thick || l.maximized) return HTBORDER;
    // The corners reach along the edges as far as a caption button is wide.
    int corner = GetSystemMetrics(SM_CYCAPTION) + f;
    bool left = p.x < corner, right = p.x >= l.window.right - corner;
    bool top = p.y < corner, bottom = p.y >= l.window.bottom - corner;
    if (p.y < f) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (p.y >= l.window.bottom - f) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (p.x < f) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  // The comparison with the bottom includes equality, so the separator line under the gradient
  // also counts as caption.
  if (l.hasCaption && p.y >= l.caption.top && p.y <= l.caption.bottom) {
    if (Inside(l.sysMenu, p)) return HTSYSMENU;
    if (Inside(l.close, p)) return HTCLOSE;
    if (Inside(l.maximize, p)) return HTMAXBUTTON;
    if (Inside(l.minimize, p)) return HTMINBUTTON;
    if (Inside(l.help, p)) return HTHELP;
    return HTCAPTION;
  }
  if (Inside(l.menu, p)) return HTMENU;
  bool vertical = l.vscroll.right > l.vscroll.left, horizontal = l.hscroll.bottom > l.hscroll.top;
  if (vertical && Inside(l.vscroll, p)) return HTVSCROLL;
  if (horizontal && Inside(l.hscroll, p)) return HTHSCROLL;
  // The square between the two bars acts as a size grip if the window has a sizing frame.
  if (vertical && horizontal && Inside(RECT{l.vscroll.left, l.hscroll.top, l.vscroll.right, l.hscroll.bottom}, p)) {
    return l.frameKind == NonClientLayout::Thick ? HTSIZE : HTNOWHERE;
  }
  return HTBORDER;
}

// Null means the hit is no sizing place; WM_SETCURSOR then shows the arrow and reports FALSE.
HCURSOR SizeCursor(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return LoadCursorA(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM: return LoadCursorA(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
    case HTSIZE: return LoadCursorA(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return LoadCursorA(nullptr, IDC_SIZENESW);
    default: return nullptr;
  }
}

bool ButtonDown() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

// The next message of a mouse loop: queued input first; once the queue has nothing and
// the button is up, the loop is over (false).
bool NextLoopMessage(MSG& msg) {
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return msg.message != WM_QUIT;
    // Tested only after the queue is empty, so a queued release is delivered before the loop gives
    // up. Without the test, WaitMessage could sleep on for a release that never comes as a
    // message.
    if (!ButtonDown()) return false;
    WaitMessage();
  }
}

// A press on a caption button: it is a click when the button goes up over it again.
void TrackCaptionButton(HWND handle, LRESULT hit) {
  // The capture brings the release here even when the mouse has left the window.
  SetCapture(handle);
  // Stays true if the loop ends without a release message, so a press whose release was never seen
  // still counts as a click.
  bool over = true;
  MSG msg;
  while (NextLoopMessage(msg)) {
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      over = HitTest(handle, msg.pt) == hit;
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) continue;
    if (msg.message == WM_CANCELMODE || (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)) {
      over = false;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // A dispatched message may have given the capture to another window, which must keep it, or
  // destroyed this one, which must get no command.
  if (GetCapture() == handle) ReleaseCapture();
  if (!over || !IsWindow(handle)) return;
  // The state is read after the release, so the command fits the window as it is now: the minimize
  // button of an icon restores it, and the maximize button of a zoomed window does the same.
  WPARAM command = hit == HTCLOSE       ? SC_CLOSE
                   : hit == HTHELP      ? SC_CONTEXTHELP
                   : hit == HTMINBUTTON ? (IsIconic(handle) ? SC_RESTORE : SC_MINIMIZE)
                   : IsZoomed(handle)   ? SC_RESTORE
                                        : SC_MAXIMIZE;
  POINT p;
  GetCursorPos(&p);
  SendMessageA(handle, WM_SYSCOMMAND, command, MAKELPARAM(p.x, p.y));
}

// A press on one of the window's own bars (SC_HSCROLL, SC_VSCROLL): the arrows scroll by a
// line and the shaft by a page, each followed by the end of the scroll; the thumb follows the
// mouse (thumb tracking) until the button goes up at its final position.
void TrackWindowBar(HWND handle, int bar, LPARAM screenPoint) {
  vrctl::ScrollBarData data;
  if (!vrctl::GetBar(handle, bar, data) || !vrctl::WindowBarScrolls(handle, data)) return;
  NonClientLayout l = LayoutNonClient(handle);
  bool vertical = bar == SB_VERT;
  RECT place = vertical ? l.vscroll : l.hscroll;
  RECT windowRect;
  GetWindowRect(handle, &windowRect);
  // Turns a screen point into the distance from the start of the bar, the one coordinate the rest
  // of the function works in.
  auto along = [&](POINT screen) {
    return vertical ? screen.y - windowRect.top - place.top : screen.x - windowRect.left - place.left;
  };
  int length = vertical ? place.bottom - place.top : place.right - place.left;
  int breadth = vertical ? place.right - place.left : place.bottom - place.top;
  // Arrows are square until the bar is too short for two of them, then they share it: a breadth of
  // 16 and a length of 20 give 10 each.
  int arrow = std::min(breadth, length / 2);
  UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
  // The halves are sign-extended, since screen coordinates are negative on a monitor left of or
  // above the primary one.
  int at = along(POINT{static_cast<SHORT>(LOWORD(screenPoint)), static_cast<SHORT>(HIWORD(screenPoint))});
  vrctl::ScrollGeometry g = vrctl::GeometryOf(data, length, arrow);
  // Stays -1 for a press on the thumb or on a disabled arrow. SB_LINEUP is 0, so the test below
  // must be for not negative rather than for non-zero.
  int code = -1;
  if (at < arrow) {
    if (!(data.disabledArrows & ESB_DISABLE_LTUP)) code = SB_LINEUP;
  } else if (at >= length - arrow) {
    if (!(data.disabledArrows & ESB_DISABLE_RTDN)) code = SB_LINEDOWN;
  } else if (at < g.thumbStart) {
    code = SB_PAGEUP;
  } else if (at >= g.thumbStart + g.thumbLength) {
    code = SB_PAGEDOWN;
  }
  if (code >= 0) {
    SendMessageA(handle, message, MAKEWPARAM(code, 0), 0);
    // The handler of the scroll message may have destroyed the window.
    if (IsWindow(handle)) SendMessageA(handle, message, SB_ENDSCROLL, 0);
    return;
  }
  if (at < arrow || at >= length - arrow) return;  // a disabled arrow
  // Where in the thumb it was gripped, kept so that it does not jump to the mouse: a thumb at 40
  // pressed at 46 gives 6, and a mouse at 76 then puts its start at 70.
  int offset = at - g.thumbStart;
  int position = data.pos;
  vrctl::SetWindowBarTracking(handle, bar, true, position);
  SetCapture(handle);
  MSG msg;
  while (NextLoopMessage(msg)) {
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE || msg.message == WM_LBUTTONUP ||
        msg.message == WM_NCLBUTTONUP) {
      int now = vrctl::PositionAt(data, length, arrow, along(msg.pt) - offset);
      bool up = msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP;
      // Movement that leaves the position unchanged sends nothing, but the release sends
      // SB_THUMBPOSITION in any case, so the window always gets the final position of a completed
      // drag.
      if (now != position || up) {
        position = now;
        vrctl::SetWindowBarTracking(handle, bar, !up, position);
        SendMessageA(handle, message, MAKEWPARAM(up ? SB_THUMBPOSITION : SB_THUMBTRACK, position), 0);
      }
      if (up || !IsWindow(handle)) break;
      continue;
    }
    if (msg.message == WM_CANCELMODE || (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (!IsWindow(handle)) return;
  // Ends the tracking state also when the loop was left by Esc, WM_CANCELMODE or an empty queue;
  // after a normal release it was already cleared.
  vrctl::SetWindowBarTracking(handle, bar, false, position);
  if (GetCapture() == handle) ReleaseCapture();
  SendMessageA(handle, message, SB_ENDSCROLL, 0);
}

// The rectangle sized at `edge` by dx, dy, held to the window's tracking limits.
RECT SizedAt(const RECT& start, UINT edge, LONG dx, LONG dy, const MINMAXINFO& limits) {
  RECT r = start;
  bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  // The maximum is raised to at least the minimum because std::clamp needs its lower bound not to
  // exceed its upper one.
  LONG minX = limits.ptMinTrackSize.x, maxX = std::max(limits.ptMaxTrackSize.x, minX);
  LONG minY = limits.ptMinTrackSize.y, maxY = std::max(limits.ptMaxTrackSize.y, minY);
  // The opposite edge stays put and the limits are measured from it. With left 100, right 300 and
  // a minimum width of 120, a dx of 150 asks for 250 but is held at 180, leaving a width of 120.
  if (left) r.left = std::clamp<LONG>(r.left + dx, r.right - maxX, r.right - minX);
  if (right) r.right = std::clamp<LONG>(r.right + dx, r.left + minX, r.left + maxX);
  if (top) r.top = std::clamp<LONG>(r.top + dy, r.bottom - maxY, r.bottom - minY);
  if (bottom) r.bottom = std::clamp<LONG>(r.bottom + dy, r.top + minY, r.top + maxY);
  return r;
}

// The edge an arrow key gives keyboard sizing: the first arrow picks a side; an arrow
// across that side then makes it a corner.
UINT EdgeForArrow(UINT edge, UINT vk) {
  bool horizontal = vk == VK_LEFT || vk == VK_RIGHT;
  if (edge == 0) {
    switch (vk) {
      case VK_LEFT: return WMSZ_LEFT;
      case VK_RIGHT: return WMSZ_RIGHT;
      case VK_UP: return WMSZ_TOP;
      default: return WMSZ_BOTTOM;
    }
  }
  if ((edge == WMSZ_LEFT || edge == WMSZ_RIGHT) && !horizontal) {
    // The WMSZ values are laid out so that one offset serves both sides: left 1 and right 2 become
    // top left 4 and top right 5 by adding 3, or bottom left 7 and bottom right 8 by adding 6.
    return vk == VK_UP ? edge + (WMSZ_TOPLEFT - WMSZ_LEFT) : edge + (WMSZ_BOTTOMLEFT - WMSZ_LEFT);
  }
  if ((edge == WMSZ_TOP || edge == WMSZ_BOTTOM) && horizontal) {
    return edge + (vk == VK_LEFT ? 1 : 2);  // WMSZ_TOP + 1 is WMSZ_TOPLEFT, and so on
  }
  // An arrow along the chosen axis, or any arrow once a corner is chosen, keeps the edge and just
  // moves it.
  return edge;
}

// How far one arrow key press moves or sizes the window.
constexpr LONG kKeyboardStep = 8;

// SC_MOVE and SC_SIZE from the window menu (no edge and no mouse): the arrow keys move
// the window, or size it at the edge the first arrow picks; Enter or a click keeps the
// new place, Esc puts the window back. With nobody at the screen, an empty queue ends
// the loop as Esc does.
void KeyboardMoveSizeLoop(HWND handle, bool moving) {
  RECT start;
  GetWindowRect(handle, &start);
  HWND parent = GetAncestor(handle, GA_PARENT);
  POINT origin{0, 0};
  // GetWindowRect gives screen coordinates while SetWindowPos wants a child's place in its
  // parent's client area, so the parent's origin is subtracted later. For a top-level window it
  // stays 0, 0.
  if (parent != GetDesktopWindow()) ClientToScreen(parent, &origin);
  MINMAXINFO limits{};
  SendGetMinMaxInfo(handle, limits);
  SendMessageA(handle, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(handle);
  RECT current = start;
  UINT edge = 0;
  bool cancelled = false;
  MSG msg;
  while (IsWindow(handle)) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (vrplat::headless::IsHeadless()) {
        cancelled = true;
        break;
      }
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // PeekMessage has already removed the quit message, so it is posted again for the outer
      // message loop, which would otherwise keep running.
      PostQuitMessage(static_cast<int>(msg.wParam));
      cancelled = true;
      break;
    }
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      UINT vk = static_cast<UINT>(msg.wParam);
      if (vk == VK_RETURN) break;
      if (vk == VK_ESCAPE) {
        cancelled = true;
        break;
      }
      if (vk != VK_LEFT && vk != VK_RIGHT && vk != VK_UP && vk != VK_DOWN) continue;
      LONG dx = vk == VK_LEFT ? -kKeyboardStep : vk == VK_RIGHT ? kKeyboardStep : 0;
      LONG dy = vk == VK_UP ? -kKeyboardStep : vk == VK_DOWN ? kKeyboardStep : 0;
      RECT r = current;
      if (moving) {
        OffsetRect(&r, dx, dy);
        // The rectangle is passed by pointer and used as it comes back, so the window can correct
        // the proposed place, and likewise the size in WM_SIZING.
        SendMessageA(handle, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
      } else {
        bool first = edge == 0;
        edge = EdgeForArrow(edge, vk);
        // Pressing Right twice therefore selects the right edge and then widens the window by one
        // step of 8 pixels.
        if (first) continue;  // the first arrow only picks the edge
        r = SizedAt(current, edge, dx, dy, limits);
        SendMessageA(handle, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
      }
      if (!IsWindow(handle)) break;
      current = r;
      SetWindowPos(handle, nullptr, r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | (moving ? SWP_NOSIZE : 0));
      continue;
    }
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN) break;
    if (msg.message == WM_CANCELMODE || msg.message == WM_RBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN) {
      cancelled = true;
      break;
    }
    // Key releases, characters and other mouse messages are dropped so that nothing else reacts to
    // them during the loop.
    if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP || msg.message == WM_CHAR || msg.message == WM_SYSCHAR ||
        (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
        (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK)) {
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    // Losing the capture means a dispatched message started something else, so the move is
    // abandoned and the old place restored below.
    if (GetCapture() != handle) {
      cancelled = true;
      break;
    }
  }
  if (!IsWindow(handle)) return;
  if (cancelled) {
    SetWindowPos(handle, nullptr, start.left - origin.x, start.top - origin.y, start.right - start.left,
                 start.bottom - start.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (GetCapture() == handle) ReleaseCapture();
  SendMessageA(handle, WM_EXITSIZEMOVE, 0, 0);
}

// SC_MOVE and SC_SIZE by the mouse: a loop that follows the mouse until the button goes
// up (Esc puts the window back). The edge of SC_SIZE is in the command's low bits; without
// one (from the window menu) the keyboard moves or sizes the window.
void MoveSizeLoop(HWND handle, WPARAM command, LPARAM where) {
  // The low four bits carry the edge for SC_SIZE. A caption drag sends SC_MOVE + HTCAPTION, so its
  // 2 is no edge but still tells the mouse from the keyboard.
  UINT edge = command & 0x0F;
  bool moving = (command & 0xFFF0) == SC_MOVE;
  if (IsZoomed(handle) || IsIconic(handle)) return;
  if (edge == 0) {
    KeyboardMoveSizeLoop(handle, moving);
    return;
  }
  if (!moving && (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT)) return;
  RECT start;
  GetWindowRect(handle, &start);
  HWND parent = GetAncestor(handle, GA_PARENT);
  POINT origin{0, 0};
  if (parent != GetDesktopWindow()) ClientToScreen(parent, &origin);
  MINMAXINFO limits{};
  SendGetMinMaxInfo(handle, limits);
  // The mouse position the command was given at (the press), else where the mouse is.
  POINT anchor;
  GetCursorPos(&anchor);
  // A zero `where` means no point was given. The halves are sign-extended for negative screen
  // coordinates.
  if (where != 0) anchor = POINT{static_cast<SHORT>(LOWORD(where)), static_cast<SHORT>(HIWORD(where))};
  SendMessageA(handle, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(handle);
  bool cancelled = false;
  MSG msg;
  auto apply = [&](POINT p) {
    // Measured from the press and applied to the starting rectangle, not to the last step, so
    // bringing the mouse back restores the exact start even after a limit held the size. From 50,
    // 50 to 80, 60 is a move of 30, 10.
    LONG dx = p.x - anchor.x, dy = p.y - anchor.y;
    RECT r = start;
    if (moving) {
      OffsetRect(&r, dx, dy);
      SendMessageA(handle, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    } else {
      r = SizedAt(start, edge, dx, dy, limits);
      SendMessageA(handle, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
    }
    SetWindowPos(handle, nullptr, r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (moving ? SWP_NOSIZE : 0));
  };
  while (IsWindow(handle) && NextLoopMessage(msg)) {
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      apply(msg.pt);
    } else if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      apply(msg.pt);
      break;
    } else if (msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
      cancelled = msg.wParam == VK_ESCAPE;
      break;
    } else if (msg.message == WM_CANCELMODE) {
      cancelled = true;
      break;
    } else if (msg.message != WM_KEYUP && msg.message != WM_CHAR) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Here a lost capture ends the loop but keeps the place reached so far, unlike in the keyboard
    // loop.
    if (GetCapture() != handle) break;
  }
  if (!IsWindow(handle)) return;
  if (cancelled) {
    SetWindowPos(handle, nullptr, start.left - origin.x, start.top - origin.y, start.right - start.left,
                 start.bottom - start.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (GetCapture() == handle) ReleaseCapture();
  SendMessageA(handle, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace

// Returns true when the message was dealt with here and `result` is its answer; false leaves it to
// the caller. The answer starts as 0, so a case sets it only when it differs.
bool DefaultNonClientMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_NCHITTEST:
      result = HitTest(handle, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return true;
    case WM_SETCURSOR: {
      // A child's parent decides first.
      LONG style = GetWindowLongA(handle, GWL_STYLE);
      if (style & WS_CHILD) {
        HWND parent = GetParent(handle);
        if (parent && SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) {
          result = TRUE;
          return true;
        }
      }
      // Read as signed, because HTERROR is negative and would not match an unsigned word.
      short hit = static_cast<short>(LOWORD(lParam));
      if (hit == HTCLIENT) {
        HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(handle, GCLP_HCURSOR));
        if (cursor) {
          SetCursor(cursor);
          result = TRUE;
        }
        return true;
      }
      if (hit == HTERROR) {
        if (HIWORD(lParam) == WM_LBUTTONDOWN || HIWORD(lParam) == WM_RBUTTONDOWN) MessageBeep(0);
        return true;
      }
      HCURSOR sizing = SizeCursor(hit);
      SetCursor(sizing ? sizing : LoadCursorA(nullptr, IDC_ARROW));
      result = sizing ? TRUE : FALSE;
      return true;
    }
    case WM_MOUSEACTIVATE: {
      LONG style = GetWindowLongA(handle, GWL_STYLE);
      if (style & WS_CHILD) {
        HWND parent = GetParent(handle);
        if (parent) {
          // A non-zero answer from the parent is final, so an ancestor can refuse activation for a
          // click in its child; zero falls through to MA_ACTIVATE.
          result = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam);
          if (result) return true;
        }
      }
      result = MA_ACTIVATE;
      return true;
    }
    // Presses become system commands sent to the window itself, so its own procedure sees each
    // before the WM_SYSCOMMAND case below acts on it.
    case WM_NCLBUTTONDOWN: {
      LRESULT hit = static_cast<LRESULT>(wParam);
      if (hit == HTCAPTION) {
        SendMessageA(handle, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
      } else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
        // Hit codes and sizing edges run in the same order, so a shift converts them: HTTOPLEFT is
        // 13, and 13 - 10 + 1 = 4 is WMSZ_TOPLEFT.
        SendMessageA(handle, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), lParam);
      } else if (hit == HTMENU || hit == HTSYSMENU) {
        SendMessageA(handle, WM_SYSCOMMAND, SC_MOUSEMENU + static_cast<WPARAM>(hit), lParam);
      } else if (hit == HTSIZE) {
        SendMessageA(handle, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, lParam);
      } else if (hit == HTHSCROLL || hit == HTVSCROLL) {
        SendMessageA(handle, WM_SYSCOMMAND, (hit == HTHSCROLL ? SC_HSCROLL : SC_VSCROLL) + static_cast<WPARAM>(hit),
                     lParam);
      } else if (hit == HTCLOSE || hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTHELP) {
        NonClientLayout l = LayoutNonClient(handle);
        bool enabled = hit == HTCLOSE       ? !(GetClassLongA(handle, GCL_STYLE) & CS_NOCLOSE)
                       : hit == HTMINBUTTON ? l.minimizeEnabled
                       : hit == HTMAXBUTTON ? l.maximizeEnabled
                                            : true;
        if (enabled) TrackCaptionButton(handle, hit);
      }
      return true;
    }
    case WM_NCLBUTTONDBLCLK: {
      LRESULT hit = static_cast<LRESULT>(wParam);
      LONG style = GetWindowLongA(handle, GWL_STYLE);
      if (hit == HTCAPTION && (style & WS_MAXIMIZEBOX)) {
        SendMessageA(handle, WM_SYSCOMMAND, IsZoomed(handle) || IsIconic(handle) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      } else if (hit == HTSYSMENU && !(GetClassLongA(handle, GCL_STYLE) & CS_NOCLOSE)) {
        SendMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, lParam);
      }
      return true;
    }
    case WM_RBUTTONUP: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      ClientToScreen(handle, &p);
      SendMessageA(handle, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle), MAKELPARAM(p.x, p.y));
      return true;
    }
    case WM_CONTEXTMENU: {
      // Passed up to the parent of a child window.
      if (GetWindowLongA(handle, GWL_STYLE) & WS_CHILD) {
        // If the parent is itself a child and leaves the message to this default, it passes it on
        // in turn, so the request climbs towards the top-level window.
        if (HWND parent = GetParent(handle)) SendMessageA(parent, WM_CONTEXTMENU, wParam, lParam);
      }
      return true;
    }
    case WM_SYSKEYUP: {
      // Alt alone, or F10, goes to the menu bar of a window that has one.
      HWND top = GetAncestor(handle, GA_ROOT);
      if ((wParam == VK_MENU || wParam == VK_F10) && top && GetMenu(top)) {
        SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return true;
    }
    case WM_SYSCHAR: {
      // Alt+Space opens the system menu; Alt+letter the menu of the bar, when there is one.
      HWND top = GetAncestor(handle, GA_ROOT);
      // Alt+'-' opens the system menu of the document window that holds the focus.
      if (wParam == '-') {
        // Climbs from the focus window to the nearest MDI child and stops before the top-level
        // window; if there is none, '-' is treated below like any other character.
        for (HWND w = handle; w && w != top; w = GetParent(w))
          if (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_MDICHILD) {
            SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
            return true;
          }
      }
      // Space needs no menu bar because it opens the system menu. Of the keys that open nothing,
      // Esc stays silent and the rest beep.
      if (top && wParam != VK_ESCAPE && wParam != VK_RETURN && (wParam == ' ' || GetMenu(top))) {
        SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
      } else if (wParam != VK_ESCAPE) {
        MessageBeep(0);
      }
      return true;
    }
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the window.
      if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN)) {
        HWND top = GetAncestor(handle, GA_ROOT);
        // Posted rather than sent, so the handling of this key is finished before the window
        // starts to close.
        if (top && !(GetClassLongA(top, GCL_STYLE) & CS_NOCLOSE)) PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return true;
    case WM_SYSCOMMAND:
      // The low four bits are masked off because they carry extra data such as the edge or hit
      // code; the move, size and menu handlers get the full value.
      switch (wParam & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE: MoveSizeLoop(handle, wParam, lParam); break;
        // Closing goes through WM_CLOSE, which gives the window the chance to ask or refuse before
        // it is destroyed.
        case SC_CLOSE: SendMessageA(handle, WM_CLOSE, 0, 0); break;
        case SC_HSCROLL:
        case SC_VSCROLL: TrackWindowBar(handle, (wParam & 0xFFF0) == SC_HSCROLL ? SB_HORZ : SB_VERT, lParam); break;
        case SC_MINIMIZE: ShowWindow(handle, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(handle, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(handle, SW_RESTORE); break;
        case SC_KEYMENU:
        case SC_MOUSEMENU: MenuSysCommand(handle, wParam, lParam); break;
        default: break;
      }
      return true;
    default: return false;
  }
}

}  // namespace vruser
