// The bars of a design window around the document view: their creation, the layout of bars and
// view for a client size, the corner boxes the bars leave free and the window's least width; and
// the button-list toolkit of the format bar (buttons drawn, hit and tracked by hand).
#include <cstring>

#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/apputil.h"
#include "internal.h"
#include "layoutrt/designbars.h"

namespace layoutrt {
namespace lrdesignbars {
constexpr int kViewId = 1;
constexpr std::uint32_t kStripStyle = 0x0001;  // tells the ruler window to build a vertical bar
constexpr UINT kRulerPartsMessage = 1038;
constexpr WORD kPaletteImages = 24630;
constexpr int kPaletteCell = 11;

// Tenths of a millimetre as screen pixels, truncated.
int acrossX(int tenths) { return ScreenLogPixelsX * tenths / 254; }
int acrossY(int tenths) { return ScreenLogPixelsY * tenths / 254; }

// What the layout reads of the document: the ruler-flags byte of its mode, the bars bit, the
// design bit and the view's scroll bars.
struct BarState {
  std::uint32_t flags;
  bool enabled, design;
  int vbar, hbar;  // the view's scroll-bar width and height, 0 without the bar
};
BarState stateOf(UIManager* document) {
  const FormMgr* f = FMrecord(document);
  BarState s{};
  s.design = (f->documentFlags & kFMDocDesign) != 0;
  s.flags = s.design ? (f->rulerFlags & 0xFF) : ((f->rulerFlags >> 8) & 0xFF);
  s.enabled = (f->displayFlags & kFMDispRulers) != 0;
  s.vbar = (document->scrollFlags & (kUICBarV | kUICBarShownV)) == (kUICBarV | kUICBarShownV)
               ? GetSystemMetrics(SM_CXVSCROLL)
               : 0;
  s.hbar = (document->scrollFlags & (kUICBarH | kUICBarShownH)) == (kUICBarH | kUICBarShownH)
               ? GetSystemMetrics(SM_CYHSCROLL)
               : 0;
  return s;
}
// The width of a ruler for its two parts: scale 1, marker strip 2, both 3.
int rulerDepth(int parts, int (*across)(int)) {
  switch (parts & 3) {
    case 3: return across(70);
    case 2: return across(30);
    case 1: return across(70) - across(30) - 1;
    default: return 0;
  }
}
int verticalWidth(const BarState& s) {
  return s.enabled && s.design && (s.flags & 0x04) ? rulerDepth(int(s.flags & 3), acrossX) : 0;
}

void place(HWND bar, int x, int y, int w, int h) {
  SetWindowPos(bar, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}
void hide(HWND bar) { ShowWindow(bar, SW_HIDE); }

// The palette's images with the system's colours: light grey becomes the face, black the text,
// and white the shadow on a white face.
void mapSystemColours(HDC dc, HDC from, int x, int y, int width, int height, int sourceX, int sourceY) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE), text = GetSysColor(COLOR_BTNTEXT), shadow = GetSysColor(COLOR_BTNSHADOW);
  if (face == RGB(192, 192, 192) && text == RGB(0, 0, 0)) return;  // nothing changes
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      const COLORREF c = GetPixel(from, sourceX + i, sourceY + j) & 0xFFFFFF;
      if (c == RGB(192, 192, 192))
        SetPixel(dc, x + i, y + j, face);
      else if (c == RGB(0, 0, 0))
        SetPixel(dc, x + i, y + j, text);
      else if (c == RGB(255, 255, 255) && face == RGB(255, 255, 255))
        SetPixel(dc, x + i, y + j, shadow);
    }
}
bool inside(const PaletteButton& b, POINT p) {
  return p.x >= b.x && p.y >= b.y && p.x < b.x + b.width && p.y < b.y + b.height;
}
}  // namespace lrdesignbars
}  // namespace layoutrt

using namespace layoutrt;
using namespace layoutrt::lrdesignbars;

void DesignCreateBars(HWND window, UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || !window) return;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
  auto make = [&](int cls, int id, std::uint32_t style) {
    const LPCSTR name = QueryClassName(cls);
    return name ? CreateWindowExA(0, name, nullptr, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr)
                : nullptr;
  };
  f->rulers[0] = make(kRulerClass, kDesignHorzRulerId, 0);
  f->formatBar = make(kFormatBarClass, kDesignFormatBarId, 0);
  f->rulers[1] = make(kRulerClass, kDesignVertRulerId, kStripStyle);
}

void DesignLayoutBars(HWND window, UIManager* document, int cx, int cy) {
  FormMgr* f = FMrecord(document);
  if (!f || !window) return;
  const BarState s = stateOf(document);
  const int wv = verticalWidth(s);
  const int hh = s.enabled && (s.flags & 0x20) ? rulerDepth(int(s.flags >> 3), acrossY) : 0;
  const int hs = s.enabled && (s.flags & 0x40) ? acrossY(50) : 0;
  // With the scale alone the vertical ruler keeps its full width; its strip lies left of the
  // client edge and is clipped away.
  const int xs = s.enabled && (s.flags & 0x01) && !(s.flags & 0x02) ? acrossX(30) + 1 : 0;
  HWND horizontal = f->rulers[0], vertical = f->rulers[1], format = f->formatBar;
  if (horizontal && vertical && format) {
    if (s.enabled && (s.flags & 0x40))
      place(format, wv, 0, cx - wv - s.vbar, hs);
    else
      hide(format);
    if (s.enabled && (s.flags & 0x20)) {
      SendMessageA(horizontal, kRulerPartsMessage, (s.flags >> 3) & 3, 0);
      place(horizontal, wv, hs, cx - wv - s.vbar + 1, hh);
    } else {
      hide(horizontal);
    }
    if (s.design && s.enabled && (s.flags & 0x04)) {
      SendMessageA(vertical, kRulerPartsMessage, s.flags & 3, 0);
      place(vertical, -xs, hh + hs, wv + xs, cy - hh - hs - s.hbar);
    } else {
      hide(vertical);
    }
  }
  const int x0 = wv, y0 = hh + hs;
  RECT client{};
  GetClientRect(window, &client);
  if (x0 == 0 && y0 == 0) FMzoom(document, f->zoom);
  if (HWND view = GetDlgItem(window, kViewId)) MoveWindow(view, x0, y0, client.right - x0, client.bottom - y0, TRUE);
}

void DesignPaintBarCorners(HWND window, UIManager* document, HDC dc) {
  if (!FMrecord(document) || !dc) return;
  const BarState s = stateOf(document);
  int wc = 0;
  if (s.enabled && (s.flags & 0x04)) wc = (s.flags & 3) == 3 ? acrossX(70) : acrossX(70) - acrossX(30);
  const int hc = (s.enabled && (s.flags & 0x20) ? acrossY(70) : 0) + (s.enabled && (s.flags & 0x40) ? acrossY(50) : 0);
  RECT client{};
  GetClientRect(window, &client);
  if (wc && s.hbar) {
    RECT r{0, client.bottom - s.hbar, wc, client.bottom};
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RIGHT | BF_MIDDLE);
  }
  if (hc && s.vbar) {
    RECT r{client.right - s.vbar, 0, client.right, hc};
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_BOTTOM | BF_MIDDLE);
  }
  if (wc && hc) {
    RECT r{0, 0, wc, hc};
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  }
}

int DesignMinTrackWidth(UIManager* document) {
  if (!FMrecord(document)) return GetSystemMetrics(SM_CXMINTRACK);
  BarState s = stateOf(document);
  const FormMgr* f = FMrecord(document);
  s.flags = f->rulerFlags & 0xFF;  // the design byte, in either mode
  s.design = true;
  int width = verticalWidth(s) + FormatBarMinWidth();
  if (s.enabled && s.vbar) width += s.vbar - 1;
  const int least = GetSystemMetrics(SM_CXMINTRACK);
  return width < least ? least : width;
}

int PaletteAddButton(PaletteButton** list, const PaletteButton* from) {
  if (!list || !from) return 0;
  auto* b = static_cast<PaletteButton*>(fastmalloc(sizeof(PaletteButton)));
  if (!b) return 0;
  *b = *from;
  b->next = *list;
  *list = b;
  return 1;
}

RECT PaletteButtonRect(const PaletteButton* b) { return RECT{b->x, b->y, b->x + b->width, b->y + b->height}; }

PaletteButton* PaletteFindButton(PaletteButton* list, int id) {
  for (PaletteButton* b = list; b; b = b->next)
    if (b->id == id) return b;
  return nullptr;
}

void PaletteSetButton(PaletteButton* list, int id, const PaletteButton* from, int what) {
  PaletteButton* b = PaletteFindButton(list, id);
  if (!b || !from) return;
  if (what & kPaletteSetPlace) b->x = from->x, b->y = from->y;
  if (what & kPaletteSetSize) b->width = from->width, b->height = from->height;
  if (what & kPaletteSetState) b->state = from->state;
}

PaletteButton* PaletteHitTest(PaletteButton* list, POINT point) {
  for (PaletteButton* b = list; b; b = b->next)
    if (inside(*b, point)) return b;
  return nullptr;
}

int PalettePaintButtons(PaletteButton* list, HDC dc, const RECT* update) {
  for (PaletteButton* b = list; b; b = b->next) {
    RECT r = PaletteButtonRect(b), meet{};
    if (update && !IntersectRect(&meet, &r, update)) continue;
    PaletteDrawButton(dc, &r, b);
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
  return 1;
}

void PaletteDrawButton(HDC dc, const RECT* rect, const PaletteButton* b) {
  RECT r = *rect;
  int inset = 2;
  if (b->state & kPaletteDown) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    inset = 3;
  } else if (b->state & kPaletteChecked) {
    if (HBRUSH brush = hBmpOutline ? CreatePatternBrush(hBmpOutline) : nullptr) {
      const COLORREF text = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      const COLORREF back = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      const int mode = SetBkMode(dc, OPAQUE);
      FillRect(dc, &r, brush);
      SetBkMode(dc, mode);
      SetBkColor(dc, back);
      SetTextColor(dc, text);
      DeleteObject(brush);
    } else {
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    }
    DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT);
    inset = 3;
  } else {
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
  }
  auto* images = static_cast<HBITMAP>(APloadBitmap(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(kPaletteImages)));
  if (!images) return;
  PaletteBlitImage(dc, images, r.left + inset, r.top + inset, kPaletteCell, kPaletteCell, b->image * kPaletteCell, 0,
                   SRCAND);
  DeleteObject(images);
}

BOOL PaletteBlitImage(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, int sourceX, int sourceY, DWORD rop) {
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return 0;
  HGDIOBJ old = SelectObject(memory, bitmap);
  const BOOL done = BitBlt(dc, x, y, width, height, memory, sourceX, sourceY, rop);
  mapSystemColours(dc, memory, x, y, width, height, sourceX, sourceY);
  SelectObject(memory, old);
  DeleteDC(memory);
  return done;
}

int PaletteTrackButton(HWND window, const PaletteButton* button) {
  if (!window || !button) return -1;
  PaletteButton copy = *button;
  copy.next = nullptr;
  const RECT r = PaletteButtonRect(&copy);
  HDC dc = GetDC(window);
  SetCapture(window);
  copy.state |= kPaletteDown;
  if (dc) PaletteDrawButton(dc, &r, &copy);
  for (bool released = false; !released;) {
    MSG m;
    if (!PeekMessageA(&m, window, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
      // Other messages go on as usual meanwhile; a lost capture ends the press.
      if (GetCapture() != window) break;
      if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          PostQuitMessage(int(m.wParam));
          break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
      } else {
        WaitMessage();
      }
      continue;
    }
    POINT at{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
    if (m.hwnd != window) {
      ClientToScreen(m.hwnd, &at);
      ScreenToClient(window, &at);
    }
    const bool in = inside(copy, at);
    if (in != ((copy.state & kPaletteDown) != 0)) {
      copy.state = in ? (copy.state | kPaletteDown) : (copy.state & ~kPaletteDown);
      if (dc) PaletteDrawButton(dc, &r, &copy);
    }
    released = m.message == WM_LBUTTONUP;
  }
  int result = -1;
  if (copy.state & kPaletteDown) {
    copy.state &= ~kPaletteDown;
    if (dc) PaletteDrawButton(dc, &r, &copy);
    result = copy.id;
  }
  if (dc) ReleaseDC(window, dc);
  if (GetCapture() == window) ReleaseCapture();
  return result;
}

void PaletteFreeButtons(PaletteButton** list) {
  if (!list) return;
  for (PaletteButton* b = *list; b;) {
    PaletteButton* next = b->next;
    fastfree(b);
    b = next;
  }
  *list = nullptr;
}
