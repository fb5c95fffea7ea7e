// The desktop's own control classes. "VandrelButton" does all of its work itself: it keeps a
// state word (check state, pushed, focus, hot, captured, space bar held), draws push buttons,
// check boxes and radio buttons flat into an off-screen bitmap and lights them up while the
// mouse is over them. "VandrelCombo" and "VandrelEdit" leave the work to the system's combo box
// and edit and draw a flat frame over theirs, raised or sunk by the mouse. A window with the
// system-look extended style bit is left to the system's class altogether.
//
// The extra bytes on this platform hold whole handles (8 bytes), so the button's class keeps
// eight handle words for its masks and each window a handle word for each of its values.
#include "winclasses.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "coresvc/resload.h"
#include "win32/commctrl.h"
#include "win32/controls.h"
#include "win32/string.h"
#include "win32/dialogs.h"
#include "win32/gdi.h"

namespace deskrun {
namespace {

constexpr char kButtonClass[] = "VandrelButton", kComboClass[] = "VandrelCombo", kEditClass[] = "VandrelEdit";
constexpr UINT kAddedStyle = CS_GLOBALCLASS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
constexpr UINT_PTR kButtonTimer = 2989, kFieldTimer = 2979;
constexpr UINT kHotTick = 100;
constexpr int kMasks = 8, kMaskSize = 13, kWord = int(sizeof(LONG_PTR));
constexpr UINT kMaskBitmap = 31004;
// Asked of a default or owner-drawn push button before its text is drawn; nonzero: drawn.
constexpr UINT kDrawContent = 1468;
// The button messages' older numbers, answered as the current ones.
constexpr UINT kOldSetCheck = 1025, kOldSetStyle = 1028, kOldClick = 1029;
constexpr COLORREF kArrowTransparent = RGB(0xC0, 0xC0, 0xC0);

// What a class took over from the system's class it is based on.
struct Based {
  WNDPROC proc = nullptr;
  int classExtra = 0, windowExtra = 0;
  bool registered = false;
};
Based gButton, gCombo, gEdit;
// One hot window of each kind at a time.
HWND gHotButton = nullptr, gHotCombo = nullptr, gHotEdit = nullptr;
// The edit child's procedure before the combo box's own (one for the process).
WNDPROC gEditChildPrevious = nullptr;
// The hidden combo box that keeps the class's arrow bitmap while the class is registered.
HWND gComboKeeper = nullptr;

// ---- extra bytes ----------------------------------------------------------------------------
constexpr int kButtonStateAt = 0, kButtonFontAt = kWord;
int comboStateAt() { return gCombo.windowExtra; }
int comboEditAt() { return gCombo.windowExtra + kWord; }
int comboArrowAt() { return gCombo.classExtra; }
int editStateAt() { return gEdit.windowExtra; }

LONG_PTR word(HWND w, int at) { return GetWindowLongPtrA(w, at); }
void setWord(HWND w, int at, LONG_PTR v) { SetWindowLongPtrA(w, at, v); }
bool systemLook(HWND w) { return (DWORD(GetWindowLongA(w, GWL_EXSTYLE)) & kSystemLook) != 0; }
DWORD styleOf(HWND w) { return DWORD(GetWindowLongA(w, GWL_STYLE)); }

void repaintNow(HWND w) {
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
}

bool cursorIn(HWND w, POINT* at) {
  GetCursorPos(at);
  ScreenToClient(w, at);
  RECT c;
  GetClientRect(w, &c);
  return PtInRect(&c, *at) != FALSE;
}
bool pointIn(HWND w, LPARAM lp) {
  RECT c;
  GetClientRect(w, &c);
  const POINT p{short(LOWORD(lp)), short(HIWORD(lp))};
  return PtInRect(&c, p) != FALSE;
}

// Registers `name` over the system's class `base` with this class's procedure and extra bytes
// added behind the system's.
BOOL registerOver(HINSTANCE instance, const char* base, const char* name, WNDPROC proc, int classExtra,
                  int windowExtra, Based& b) {
  WNDCLASSA wc{};
  if (b.registered) return GetClassInfoA(instance, name, &wc);
  if (!GetClassInfoA(nullptr, base, &wc)) return FALSE;
  b.proc = wc.lpfnWndProc;
  b.classExtra = wc.cbClsExtra;
  b.windowExtra = wc.cbWndExtra;
  wc.style |= kAddedStyle;
  wc.lpfnWndProc = proc;
  wc.cbClsExtra += classExtra;
  wc.cbWndExtra += windowExtra;
  wc.hInstance = instance;
  wc.hIcon = nullptr;
  wc.hCursor = APloadCursor(0, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = name;
  b.registered = RegisterClassA(&wc) != 0;
  WNDCLASSA there{};
  return b.registered || GetClassInfoA(instance, name, &there);
}

HWND hiddenOf(const char* name, HINSTANCE instance) {
  return CreateWindowExA(0, name, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
}

// ---- drawing --------------------------------------------------------------------------------
void fill(HDC dc, const RECT& r, int colour) { FillRect(dc, &r, GetSysColorBrush(colour)); }

// The black pixels of a 13 by 13 mask painted in a colour: the mask's black clears the target
// (AND), then the mask with its black mapped to the colour is laid over it (OR).
void paintMask(HDC dc, HBITMAP mask, int x, int y, COLORREF colour) {
  if (!mask) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, mask);
  const COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), back = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, x, y, kMaskSize, kMaskSize, memory, 0, 0, SRCAND);
  SetTextColor(dc, colour);
  SetBkColor(dc, RGB(0, 0, 0));
  BitBlt(dc, x, y, kMaskSize, kMaskSize, memory, 0, 0, SRCPAINT);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  SelectObject(memory, old);
  DeleteDC(memory);
}
HBITMAP maskOf(HWND w, int k) { return reinterpret_cast<HBITMAP>(GetClassLongPtrA(w, k * kWord)); }

UINT horizontalOf(DWORD style, UINT fallback) {
  switch (style & BS_CENTER) {
    case BS_LEFT: return DT_LEFT;
    case BS_RIGHT: return DT_RIGHT;
    case BS_CENTER: return DT_CENTER;
    default: return fallback;
  }
}
UINT verticalOf(DWORD style) {
  switch (style & BS_VCENTER) {
    case BS_TOP: return DT_TOP;
    case BS_BOTTOM: return DT_BOTTOM;
    default: return DT_VCENTER;
  }
}

// The button's text in its font, one line, on no background; a disabled button's is engraved.
void drawLabel(HWND w, HDC dc, RECT r, UINT format) {
  char text[256] = {};
  GetWindowTextA(w, text, sizeof text);
  HGDIOBJ oldFont = nullptr;
  if (HFONT f = reinterpret_cast<HFONT>(word(w, kButtonFontAt))) oldFont = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  format |= DT_SINGLELINE | DT_NOCLIP;
  if (styleOf(w) & WS_DISABLED) {
    RECT moved = r;
    OffsetRect(&moved, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextA(dc, text, -1, &moved, format);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  } else {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  }
  DrawTextA(dc, text, -1, &r, format);
  if (oldFont) SelectObject(dc, oldFont);
}

// What a default or owner-drawn button hands to whoever draws its content.
struct ContentRecord {
  HDC dc;
  RECT* area;
  DWORD style;
  RECT text;
};

void drawPushFace(HWND w, HDC dc, RECT r, LONG_PTR state) {
  const DWORD style = styleOf(w);
  const UINT kind = style & 0x0F;
  fill(dc, r, COLOR_BTNFACE);
  if (kind == BS_DEFPUSHBUTTON) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
  }
  const RECT first = r;
  int shift = 0;
  RECT inside = r;
  if (style & WS_DISABLED) {
    DrawEdge(dc, &inside, BDR_RAISEDINNER, BF_RECT);
    InflateRect(&inside, -1, -1);
  } else if (state & kButtonPushed) {
    DrawEdge(dc, &inside, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&inside, -1, -1);
    shift = 1;
  } else if (state & kButtonHot) {
    DrawEdge(dc, &inside, EDGE_RAISED, BF_RECT | BF_SOFT);
    InflateRect(&inside, -2, -2);
  } else {
    DrawEdge(dc, &inside, BDR_RAISEDINNER, BF_RECT);
    InflateRect(&inside, -1, -1);
  }
  fill(dc, inside, COLOR_BTNFACE);
  RECT focus = first;
  InflateRect(&focus, -3, -3);
  if (state & kButtonFocus) DrawFocusRect(dc, &focus);
  RECT text = focus;
  InflateRect(&text, -2, -2);
  OffsetRect(&text, shift, shift);
  if (kind == BS_DEFPUSHBUTTON || kind == BS_OWNERDRAW) {
    RECT area = first;
    ContentRecord c{dc, &area, style, text};
    InflateRect(&c.text, 1, 1);
    if (SendMessageA(w, kDrawContent, 0, reinterpret_cast<LPARAM>(&c))) return;
  }
  InflateRect(&text, -1, -1);
  OffsetRect(&text, 0, -1);
  drawLabel(w, dc, text, horizontalOf(style, DT_CENTER) | verticalOf(style));
}

// The place of the 13 by 13 box of a check box or radio button and the rectangle of its text.
void boxAndText(DWORD style, const RECT& client, POINT* box, RECT* text) {
  const int height = client.bottom - client.top;
  *text = client;
  if (style & BS_LEFTTEXT) {
    box->x = client.right - kMaskSize;
    text->right = client.right - 18;
  } else {
    box->x = client.left;
    text->left = client.left + 18;
  }
  switch (style & BS_VCENTER) {
    case BS_TOP: box->y = client.top; break;
    case BS_BOTTOM: box->y = client.bottom - kMaskSize; break;
    default: box->y = client.top + (height - kMaskSize) / 2; break;
  }
  box->y = std::max<LONG>(box->y, client.top);
}

// The text of a check box or radio button, one pixel to the left, and its focus rectangle.
void drawCheckLabel(HWND w, HDC dc, RECT text, LONG_PTR state) {
  const DWORD style = styleOf(w);
  OffsetRect(&text, -1, 0);
  const UINT format = horizontalOf(style, DT_LEFT) | DT_VCENTER;
  drawLabel(w, dc, text, format);
  if (!(state & kButtonFocus)) return;
  char label[256] = {};
  GetWindowTextA(w, label, sizeof label);
  HGDIOBJ oldFont = nullptr;
  if (HFONT f = reinterpret_cast<HFONT>(word(w, kButtonFontAt))) oldFont = SelectObject(dc, f);
  RECT measured = text;
  DrawTextA(dc, label, -1, &measured, DT_SINGLELINE | DT_CALCRECT);
  if (oldFont) SelectObject(dc, oldFont);
  const int width = measured.right - measured.left, height = measured.bottom - measured.top;
  RECT focus{0, 0, width + 2, height + 2};
  const UINT h = format & (DT_CENTER | DT_RIGHT);
  const int left = h == DT_RIGHT ? text.right - width : h == DT_CENTER ? (text.left + text.right - width) / 2 : text.left;
  OffsetRect(&focus, left - 2, (text.top + text.bottom - height) / 2 - 1);
  focus.left = std::max<LONG>(focus.left, 0);
  DrawFocusRect(dc, &focus);
}

void drawCheckBox(HWND w, HDC dc, const RECT& client, LONG_PTR state) {
  const DWORD style = styleOf(w);
  fill(dc, client, COLOR_BTNFACE);
  POINT at;
  RECT text;
  boxAndText(style, client, &at, &text);
  RECT box{at.x, at.y, at.x + kMaskSize, at.y + kMaskSize};
  if (style & WS_DISABLED) {
    DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&box, -1, -1);
    fill(dc, box, COLOR_BTNFACE);
  } else if (state & (kButtonPushed | kButtonHot)) {
    DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_SOFT);
    InflateRect(&box, -2, -2);
    fill(dc, box, state & kButtonPushed ? COLOR_BTNFACE : COLOR_WINDOW);
  } else {
    DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&box, -1, -1);
    fill(dc, box, COLOR_WINDOW);
  }
  const LONG_PTR check = state & kButtonCheckMask;
  if (check == 2) {
    paintMask(dc, maskOf(w, 7), at.x, at.y, GetSysColor(COLOR_BTNFACE));
    paintMask(dc, maskOf(w, 6), at.x, at.y, GetSysColor(COLOR_BTNSHADOW));
  } else if (check == 1) {
    paintMask(dc, maskOf(w, 6), at.x, at.y, GetSysColor(COLOR_BTNTEXT));
  }
  drawCheckLabel(w, dc, text, state);
}

// The radio button's six layers, in the order they are painted, and their colours by state.
void drawRadio(HWND w, HDC dc, const RECT& client, LONG_PTR state) {
  const DWORD style = styleOf(w);
  fill(dc, client, COLOR_BTNFACE);
  POINT at;
  RECT text;
  boxAndText(style, client, &at, &text);
  enum : int { W = COLOR_WINDOW, T = COLOR_BTNTEXT, S = COLOR_BTNSHADOW, H = COLOR_BTNHIGHLIGHT, F = COLOR_BTNFACE };
  // Colours of masks 0 to 5.
  int c[6] = {W, T, W, T, W, W};
  const auto set = [&](std::initializer_list<int> v) { std::copy(v.begin(), v.end(), c); };
  if (style & WS_DISABLED) {
    if (state == 9) set({F, S, F, H, F, T});
    else set({F, S, F, H, F, F});
  } else {
    switch (state) {
      case 1:
      case 9:
      case 17: set({W, T, W, T, W, T}); break;
      case 16: set({T, S, S, H, W, W}); break;
      case 25: set({T, S, S, H, W, T}); break;
      case 60: set({T, S, S, H, F, F}); break;
      case 61: set({T, S, S, H, F, T}); break;
      default: break;
    }
  }
  for (int k : {1, 3, 0, 2, 4, 5}) paintMask(dc, maskOf(w, k), at.x, at.y, GetSysColor(c[k]));
  drawCheckLabel(w, dc, text, state);
}

void paintButton(HWND w, HDC target) {
  RECT client;
  GetClientRect(w, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;
  HDC dc = CreateCompatibleDC(target);
  HBITMAP bits = CreateCompatibleBitmap(target, width, height);
  HGDIOBJ old = SelectObject(dc, bits);
  const LONG_PTR state = word(w, kButtonStateAt);
  bool drawn = true;
  switch (styleOf(w) & 0x0F) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
    case BS_OWNERDRAW: drawPushFace(w, dc, client, state); break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: drawCheckBox(w, dc, client, state); break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: drawRadio(w, dc, client, state); break;
    default: drawn = false; break;
  }
  if (drawn) BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  SelectObject(dc, old);
  DeleteObject(bits);
  DeleteDC(dc);
}

// ---- the button -----------------------------------------------------------------------------
LONG_PTR buttonState(HWND w) { return word(w, kButtonStateAt); }
void setButtonState(HWND w, LONG_PTR s) { setWord(w, kButtonStateAt, s); }

bool isRadio(UINT kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

void setCheck(HWND w, WPARAM value) {
  const UINT kind = styleOf(w) & 0x0F;
  LONG_PTR v = LONG_PTR(value);
  if ((kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX) && v > 1) v = 1;
  setButtonState(w, (buttonState(w) & ~kButtonCheckMask) | (v & kButtonCheckMask));
  if (isRadio(kind)) {
    const DWORD style = styleOf(w);
    SetWindowLongA(w, GWL_STYLE, LONG(v ? style | WS_TABSTOP : style & ~DWORD(WS_TABSTOP)));
  }
}

void click(HWND w) {
  const UINT kind = styleOf(w) & 0x0F;
  HWND parent = GetParent(w);
  const LONG_PTR check = buttonState(w) & kButtonCheckMask;
  if (kind == BS_AUTORADIOBUTTON) {
    SendMessageA(w, BM_SETCHECK, 1, 0);
    for (HWND o = parent ? GetNextDlgGroupItem(parent, w, FALSE) : nullptr; o && o != w;
         o = GetNextDlgGroupItem(parent, o, FALSE))
      if (SendMessageA(o, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageA(o, BM_SETCHECK, 0, 0);
  } else if (kind == BS_AUTOCHECKBOX) {
    SendMessageA(w, BM_SETCHECK, WPARAM(check ^ 1), 0);
  } else if (kind == BS_AUTO3STATE) {
    SendMessageA(w, BM_SETCHECK, WPARAM(check == 0 ? 1 : check == 1 ? 2 : 0), 0);
  }
  if (parent && IsWindow(w))
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), 0), reinterpret_cast<LPARAM>(w));
}

void stopHotButton() {
  HWND w = gHotButton;
  gHotButton = nullptr;
  if (!w || !IsWindow(w)) return;
  KillTimer(w, kButtonTimer);
  setButtonState(w, buttonState(w) & ~kButtonHot);
  repaintNow(w);
}

void trackButton(HWND w, bool inside) {
  LONG_PTR s = buttonState(w);
  if ((s & kButtonSpaceDown) || !GetActiveWindow()) return;
  if ((s & kButtonCaptured) || inside) {
    if (gHotButton != w) {
      stopHotButton();
      gHotButton = w;
      SetTimer(w, kButtonTimer, kHotTick, nullptr);
    }
    if (inside && (s & kButtonCaptured)) s |= kButtonHot | kButtonPushed;
    else s = (s | kButtonHot) & ~kButtonPushed;
    setButtonState(w, s);
  } else if (gHotButton == w) {
    stopHotButton();
  } else if (s & kButtonHot) {
    setButtonState(w, s & ~kButtonHot);
  }
}

LRESULT buttonMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  LONG_PTR s = buttonState(w);
  switch (m) {
    case WM_CREATE: setButtonState(w, 0); return DefWindowProcA(w, m, wp, lp);
    case WM_DESTROY:
      if (gHotButton == w) {
        KillTimer(w, kButtonTimer);
        gHotButton = nullptr;
      }
      return DefWindowProcA(w, m, wp, lp);
    case WM_SETFOCUS: setButtonState(w, s | kButtonFocus); return 0;
    case WM_KILLFOCUS:
      if (s & kButtonCaptured) {
        setButtonState(w, s & ~kButtonCaptured);
        ReleaseCapture();
      }
      s = buttonState(w);
      if (s & kButtonFocus) {
        s &= ~kButtonFocus;
        const bool held = (s & kButtonSpaceDown) != 0;
        if (held) s &= ~(kButtonSpaceDown | kButtonPushed);
        setButtonState(w, s);
        if (held) click(w);
      }
      return 0;
    case WM_ENABLE: InvalidateRect(w, nullptr, FALSE); return 0;
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProcA(w, m, wp, lp);
      repaintNow(w);
      return r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (dc && !IsRectEmpty(&ps.rcPaint)) paintButton(w, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_SETFONT: setWord(w, kButtonFontAt, LONG_PTR(wp)); return 0;
    case WM_GETFONT: return word(w, kButtonFontAt);
    case WM_GETDLGCODE: {
      const UINT kind = styleOf(w) & 0x0F;
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (isRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    }
    case BM_GETCHECK: return s & kButtonCheckMask;
    case BM_SETCHECK:
    case kOldSetCheck: setCheck(w, wp); return 0;
    case BM_GETSTATE: return s & 0x0F;
    case BM_SETSTATE: setButtonState(w, wp ? s | kButtonPushed : s & ~kButtonPushed); return 0;
    case BM_SETSTYLE:
    case kOldSetStyle:
      SetWindowLongA(w, GWL_STYLE, LONG((styleOf(w) & 0xFFFF0000u) | LOWORD(wp)));
      if (LOWORD(lp)) repaintNow(w);
      return 0;
    case BM_CLICK:
    case kOldClick: click(w); return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE && !(s & kButtonPushed)) setButtonState(w, s | kButtonSpaceDown | kButtonPushed);
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && (s & kButtonSpaceDown)) {
        setButtonState(w, s & ~(kButtonSpaceDown | kButtonPushed));
        click(w);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!(s & (kButtonCaptured | kButtonPushed))) {
        SetCapture(w);
        SetFocus(w);
        setButtonState(w, buttonState(w) | kButtonCaptured | kButtonPushed);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s & kButtonCaptured) {
        setButtonState(w, s & ~kButtonCaptured);
        ReleaseCapture();
        s = buttonState(w);
        if (s & kButtonPushed) {
          setButtonState(w, s & ~kButtonPushed);
          if (pointIn(w, lp)) click(w);
        }
      }
      return 0;
    case WM_MOUSEMOVE: trackButton(w, pointIn(w, lp)); return 0;
    case WM_TIMER:
      if (wp == kButtonTimer) {
        POINT p;
        trackButton(w, cursorIn(w, &p));
        return 0;
      }
      return DefWindowProcA(w, m, wp, lp);
    default: return DefWindowProcA(w, m, wp, lp);
  }
}

LRESULT CALLBACK buttonProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (systemLook(w)) return CallWindowProcA(gButton.proc, w, m, wp, lp);
  if (m == WM_NCCREATE || m == WM_NCDESTROY) return DefWindowProcA(w, m, wp, lp);
  const LONG_PTR before = buttonState(w);
  const LRESULT r = buttonMessage(w, m, wp, lp);
  if (m != WM_DESTROY && IsWindow(w) && buttonState(w) != before) repaintNow(w);
  return r;
}

// ---- the flat frames ------------------------------------------------------------------------
// The three edges of a frame at rest: raised, then sunk on the top and left; sunk on the bottom
// and right. Under the mouse a sunken edge all round.
void flatFrame(HDC dc, RECT r, bool hot) {
  if (hot) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    return;
  }
  DrawEdge(dc, &r, EDGE_RAISED, BF_TOPLEFT);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_TOPLEFT);
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_BOTTOMRIGHT);
}

// ---- the combo box --------------------------------------------------------------------------
LONG_PTR comboState(HWND w) { return word(w, comboStateAt()); }
void setComboState(HWND w, LONG_PTR s) { setWord(w, comboStateAt(), s); }
HBITMAP comboArrow(HWND w) { return reinterpret_cast<HBITMAP>(GetClassLongPtrA(w, comboArrowAt())); }
bool dropped(HWND w) { return SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0) != 0; }
void openList(HWND combo) {
  if (!dropped(combo)) SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
}

RECT arrowArea(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  BITMAP b{};
  if (HBITMAP arrow = comboArrow(w)) GetObjectA(arrow, sizeof b, &b);
  r.left = r.right - (b.bmWidth + 5);
  r.top += 2;
  r.bottom -= 2;
  OffsetRect(&r, -1, 0);
  r.right -= 1;
  return r;
}

// The arrow bitmap centred in a rectangle, its light grey left out.
void drawArrow(HDC dc, HBITMAP arrow, const RECT& in) {
  BITMAP b{};
  if (!arrow || !GetObjectA(arrow, sizeof b, &b) || b.bmWidth <= 0 || b.bmHeight <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = b.bmWidth;
  info.bmiHeader.biHeight = -b.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::vector<DWORD> px(std::size_t(b.bmWidth) * std::size_t(b.bmHeight));
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, arrow, 0, UINT(b.bmHeight), px.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows <= 0) return;
  const int x0 = (in.left + in.right - b.bmWidth) / 2, y0 = (in.top + in.bottom - b.bmHeight) / 2;
  for (int y = 0; y < b.bmHeight; ++y)
    for (int x = 0; x < b.bmWidth; ++x) {
      const DWORD p = px[std::size_t(y) * std::size_t(b.bmWidth) + std::size_t(x)];
      const COLORREF c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      if (c != kArrowTransparent) SetPixel(dc, x0 + x, y0 + y, c);
    }
}

void paintComboFrame(HWND w) {
  HDC dc = GetDC(w);
  if (!dc) return;
  const LONG_PTR s = comboState(w);
  RECT arrow = arrowArea(w);
  int shift = 0;
  if (s & kComboArrowPressed) {
    DrawEdge(dc, &arrow, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST | BF_MIDDLE);
    shift = 1;
  } else {
    DrawEdge(dc, &arrow, (s & kComboHot) ? EDGE_RAISED : BDR_RAISEDINNER, BF_RECT | BF_ADJUST | BF_MIDDLE);
  }
  OffsetRect(&arrow, shift, shift);
  drawArrow(dc, comboArrow(w), arrow);
  RECT all;
  GetClientRect(w, &all);
  flatFrame(dc, all, (s & kComboHot) != 0);
  ReleaseDC(w, dc);
}

void stopHotCombo() {
  HWND w = gHotCombo;
  gHotCombo = nullptr;
  if (!w || !IsWindow(w)) return;
  KillTimer(w, kFieldTimer);
  setComboState(w, comboState(w) & ~kComboHot);
  repaintNow(w);
}

void trackCombo(HWND w, POINT p, bool buttonDown) {
  if (!GetActiveWindow() || dropped(w)) return;
  LONG_PTR s = comboState(w);
  if (!buttonDown && (s & kComboArrowDown)) s &= ~(kComboArrowDown | kComboArrowPressed);
  if (s & kComboArrowDown) {
    const RECT arrow = arrowArea(w);
    s = PtInRect(&arrow, p) ? s | kComboArrowPressed : s & ~kComboArrowPressed;
  }
  setComboState(w, s);
  RECT client;
  GetClientRect(w, &client);
  if ((s & kComboArrowDown) || PtInRect(&client, p)) {
    if (gHotCombo != w) {
      stopHotCombo();
      gHotCombo = w;
      SetTimer(w, kFieldTimer, kHotTick, nullptr);
    }
    if (!(s & kComboHot)) {
      setComboState(w, s | kComboHot);
      repaintNow(w);
    }
  } else if (gHotCombo == w) {
    stopHotCombo();
  }
}

bool leavesCombo(WPARAM key) { return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE; }

LRESULT CALLBACK editChildProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const auto pass = [&] {
    return gEditChildPrevious ? CallWindowProcA(gEditChildPrevious, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
  };
  HWND combo = GetParent(w);
  const bool opens = combo && (styleOf(combo) & 0x1);
  if (m == WM_CHAR && !leavesCombo(wp)) {
    if (opens) openList(combo);
    return pass();
  }
  if (m == WM_LBUTTONDOWN) {
    if (opens) openList(combo);
    SetFocus(w);
    return 0;
  }
  return pass();
}

// The edit child of a drop-down combo box gets the combo's own procedure once the system's
// combo box has given it its own (it does so as it makes the child).
void takeEditChild(HWND combo) {
  HWND edit = reinterpret_cast<HWND>(word(combo, comboEditAt()));
  if (!edit) {
    for (HWND c = GetWindow(combo, GW_CHILD); c && !edit; c = GetWindow(c, GW_HWNDNEXT)) {
      char name[16] = {};
      GetClassNameA(c, name, sizeof name);
      if (lstrcmpiA(name, "edit") == 0) edit = c;
    }
    setWord(combo, comboEditAt(), reinterpret_cast<LONG_PTR>(edit));
  }
  if (!edit || reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC)) == editChildProc) return;
  auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editChildProc)));
  if (!gEditChildPrevious) gEditChildPrevious = previous;
}

LRESULT CALLBACK comboProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const auto system = [&] { return CallWindowProcA(gCombo.proc, w, m, wp, lp); };
  const UINT kind = styleOf(w) & 0x3;
  if ((kind != CBS_DROPDOWN && kind != CBS_DROPDOWNLIST) || systemLook(w) || !IsWindowEnabled(w)) return system();
  LONG_PTR s = comboState(w);
  switch (m) {
    case WM_CREATE: {
      setComboState(w, 0);
      const LRESULT r = system();
      if (r != -1) takeEditChild(w);
      return r;
    }
    case WM_DESTROY:
      if (gHotCombo == w) {
        KillTimer(w, kFieldTimer);
        gHotCombo = nullptr;
      }
      return system();
    case WM_PARENTNOTIFY: {
      HWND edit = reinterpret_cast<HWND>(word(w, comboEditAt()));
      if (LOWORD(wp) == WM_CREATE) {
        if (!edit) takeEditChild(w);
      } else if (LOWORD(wp) == WM_DESTROY && edit && reinterpret_cast<HWND>(lp) == edit) {
        if (gEditChildPrevious) SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gEditChildPrevious));
        setWord(w, comboEditAt(), 0);
      }
      return 0;
    }
    case kHighlightControl:
      setComboState(w, wp ? s | (kComboHighlighted | kComboHot) : s & ~(kComboHighlighted | kComboHot));
      repaintNow(w);
      return system();
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const RECT arrow = arrowArea(w);
      const POINT p{short(LOWORD(lp)), short(HIWORD(lp))};
      if (PtInRect(&arrow, p)) setComboState(w, s | kComboArrowDown | kComboArrowPressed);
      else if (s & kComboHighlighted) openList(w);
      return system();
    }
    case WM_CHAR:
      if (s & kComboHighlighted) {
        if (leavesCombo(wp)) return system();
        openList(w);
      }
      return system();
    case WM_LBUTTONUP: setComboState(w, s & ~(kComboArrowDown | kComboArrowPressed)); return system();
    case WM_MOUSEMOVE: {
      const POINT p{short(LOWORD(lp)), short(HIWORD(lp))};
      trackCombo(w, p, (wp & MK_LBUTTON) != 0);
      return system();
    }
    case WM_TIMER:
      if (wp == kFieldTimer) {
        POINT p;
        cursorIn(w, &p);
        trackCombo(w, p, (GetKeyState(VK_LBUTTON) & 0x8000) != 0);
        return 0;
      }
      return system();
    case WM_PAINT: {
      const LRESULT r = system();
      paintComboFrame(w);
      return r;
    }
    default: return system();
  }
}

// ---- the edit -------------------------------------------------------------------------------
LONG_PTR editState(HWND w) { return word(w, editStateAt()); }
void setEditState(HWND w, LONG_PTR s) { setWord(w, editStateAt(), s); }

void paintEditFrame(HWND w) {
  HDC dc = GetWindowDC(w);
  if (!dc) return;
  RECT r;
  GetWindowRect(w, &r);
  OffsetRect(&r, -r.left, -r.top);
  flatFrame(dc, r, (editState(w) & 0x01) != 0);
  ReleaseDC(w, dc);
}
void redrawEditFrame(HWND w) {
  SendMessageA(w, WM_NCPAINT, 1, 0);
  UpdateWindow(w);
}

void stopHotEdit() {
  HWND w = gHotEdit;
  gHotEdit = nullptr;
  if (!w || !IsWindow(w)) return;
  KillTimer(w, kFieldTimer);
  setEditState(w, editState(w) & ~LONG_PTR(0x01));
  redrawEditFrame(w);
}

void trackEdit(HWND w, bool inside) {
  if (!GetActiveWindow()) return;
  if (inside) {
    if (gHotEdit != w) {
      stopHotEdit();
      gHotEdit = w;
      SetTimer(w, kFieldTimer, kHotTick, nullptr);
    }
    if (!(editState(w) & 0x01)) {
      setEditState(w, editState(w) | 0x01);
      redrawEditFrame(w);
    }
  } else if (gHotEdit == w) {
    stopHotEdit();
  }
}

LRESULT CALLBACK editProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const auto system = [&] { return CallWindowProcA(gEdit.proc, w, m, wp, lp); };
  if (systemLook(w) || !IsWindowEnabled(w)) return system();
  switch (m) {
    case WM_CREATE: setEditState(w, 0); return system();
    case WM_DESTROY:
      if (gHotEdit == w) {
        KillTimer(w, kFieldTimer);
        gHotEdit = nullptr;
      }
      return system();
    case WM_MOUSEMOVE: trackEdit(w, pointIn(w, lp)); return system();
    case kHighlightControl:
      setEditState(w, wp ? editState(w) | 0x01 : editState(w) & ~LONG_PTR(0x01));
      redrawEditFrame(w);
      return system();
    case WM_TIMER:
      if (wp == kFieldTimer) {
        POINT p;
        trackEdit(w, cursorIn(w, &p));
        return 0;
      }
      return system();
    case WM_NCPAINT:
      system();
      paintEditFrame(w);
      return 0;
    default: return system();
  }
}

}  // namespace

// ---- registration ---------------------------------------------------------------------------
BOOL RegisterVandrelButton(HINSTANCE instance) {
  const bool first = !gButton.registered;
  if (!registerOver(instance, "button", kButtonClass, buttonProc, kMasks * kWord, 2 * kWord, gButton)) return FALSE;
  if (!first || !gButton.registered) return TRUE;
  // The eight masks cut from the strip of the resource library, kept in the class's bytes
  // through a window of the class made for it.
  HBITMAP strip = static_cast<HBITMAP>(APloadBitmap(instance, MAKEINTRESOURCEA(kMaskBitmap)));
  HWND keeper = strip ? hiddenOf(kButtonClass, instance) : nullptr;
  if (keeper) {
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HGDIOBJ oldFrom = SelectObject(from, strip);
    for (int k = 0; k < kMasks; ++k) {
      HBITMAP mask = CreateBitmap(kMaskSize, kMaskSize, 1, 1, nullptr);
      HGDIOBJ oldTo = SelectObject(to, mask);
      BitBlt(to, 0, 0, kMaskSize, kMaskSize, from, k * kMaskSize, 0, SRCCOPY);
      SelectObject(to, oldTo);
      SetClassLongPtrA(keeper, k * kWord, reinterpret_cast<LONG_PTR>(mask));
    }
    SelectObject(from, oldFrom);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    DestroyWindow(keeper);
  }
  if (strip) DeleteObject(strip);
  return TRUE;
}

BOOL RegisterVandrelCombo(HINSTANCE instance) {
  const bool first = !gCombo.registered;
  if (!registerOver(instance, "combobox", kComboClass, comboProc, kWord, 2 * kWord, gCombo)) return FALSE;
  if (!first || !gCombo.registered) return TRUE;
  gComboKeeper = hiddenOf(kComboClass, instance);
  if (gComboKeeper) {
    HBITMAP arrow = static_cast<HBITMAP>(APloadBitmap(nullptr, MAKEINTRESOURCEA(OBM_COMBO)));
    SetClassLongPtrA(gComboKeeper, comboArrowAt(), reinterpret_cast<LONG_PTR>(arrow));
  }
  return TRUE;
}

BOOL RegisterVandrelEdit(HINSTANCE instance) {
  return registerOver(instance, "edit", kEditClass, editProc, 0, kWord, gEdit);
}

void UnregisterVandrelEdit(HINSTANCE instance) {
  if (!gEdit.registered) return;
  if (gHotEdit) stopHotEdit();
  UnregisterClassA(kEditClass, instance);
  gEdit = Based{};
}

void UnregisterVandrelCombo(HINSTANCE instance) {
  if (!gCombo.registered) return;
  if (gHotCombo) stopHotCombo();
  if (gComboKeeper) {
    if (HBITMAP arrow = comboArrow(gComboKeeper)) DeleteObject(arrow);
    SetClassLongPtrA(gComboKeeper, comboArrowAt(), 0);
    DestroyWindow(gComboKeeper);
    gComboKeeper = nullptr;
  }
  UnregisterClassA(kComboClass, instance);
  gCombo = Based{};
  gEditChildPrevious = nullptr;
}

void UnregisterVandrelButton(HINSTANCE instance) {
  if (!gButton.registered) return;
  if (gHotButton) stopHotButton();
  if (HWND keeper = hiddenOf(kButtonClass, instance)) {
    for (int k = 0; k < kMasks; ++k) {
      if (HBITMAP mask = maskOf(keeper, k)) DeleteObject(mask);
      SetClassLongPtrA(keeper, k * kWord, 0);
    }
    DestroyWindow(keeper);
  }
  UnregisterClassA(kButtonClass, instance);
  gButton = Based{};
}

int CALLBACK ReplaceSheetButtons(HWND sheet, UINT message, LPARAM) {
  if (message != PSCB_INITIALIZED || !sheet) return 0;
  for (int id : {IDOK, IDCANCEL, IDHELP, 12321}) {
    HWND old = GetDlgItem(sheet, id);
    if (!old) continue;
    char text[30] = {};
    GetWindowTextA(old, text, sizeof text);
    RECT r;
    GetWindowRect(old, &r);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
    const LRESULT font = SendMessageA(old, WM_GETFONT, 0, 0);
    HWND made = CreateWindowExA(0, kButtonClass, text, DWORD(GetWindowLongA(old, GWL_STYLE)), r.left, r.top,
                                r.right - r.left, r.bottom - r.top, sheet, reinterpret_cast<HMENU>(INT_PTR(id)),
                                GetResourceInst(), nullptr);
    if (!made) continue;  // the sheet keeps its own button
    SendMessageA(made, WM_SETFONT, WPARAM(font), 0);
    DestroyWindow(old);
  }
  if (HWND first = GetWindow(sheet, GW_CHILD))
    SetWindowPos(first, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return 0;
}

LONG_PTR VandrelButtonState(HWND button) { return buttonState(button); }
LONG_PTR VandrelComboState(HWND combo) { return comboState(combo); }
LONG_PTR VandrelEditState(HWND edit) { return editState(edit); }

}  // namespace deskrun
