// The bitmap push-button "RunBtnII32": a picture, a caption or both, pictures for the normal,
// disabled, pressed and focused states, a transparent colour, a bevel of 0 to 3 pixels, and
// the push button's protocol towards its parent, with two messages of its own that read and
// change its attributes.
#include <cstring>
#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/bitmapbtn.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "ctlsvc.h"
#include "vrplat/lebytes.h"

namespace {

constexpr WORD kPressed = 0x1, kFocus = 0x2, kDefault = 0x4, kDisabled = 0x8;
// A set bit means the picture was given through RBM_SETATTR and belongs to the giver. The control
// deletes only pictures whose bit is clear, the ones it loaded itself.
constexpr WORD kOwnNormal = 0x10, kOwnPressed = 0x20, kOwnFocus = 0x40, kOwnDisabled = 0x80;
constexpr WORD kShowPicture = 0x100, kShowCaption = 0x200, kTransparent = 0x400, kSizeToPicture = 0x800;
constexpr WORD kEmbossed = 0x1000, kNeverFocus = 0x2000, kNewShell = 0x4000, kIgnoreClicks = 0x8000;
// ReadCreateData reads 14 words, at offsets 0 to 26, hence 28 bytes.
constexpr size_t kCreateDataSize = 28;
const char kHigh[] = "CKalBtnCtlHF", kLow[] = "CKalBtnCtlLF";

// The state of one button, from WM_CREATE to WM_DESTROY. The width and height are those at
// creation, to return to when sizing to the picture is turned off. The font is borrowed from the
// sender of WM_SETFONT, while plainFont is made and deleted here.
struct RunBtnInfo {
  WORD flags;
  HBITMAP bmpNormal, bmpDisabled, bmpPressed, bmpFocus;
  COLORREF transparentColour;
  LONG border;
  LONG width, height;
  LONG textX, textY, bitmapX, bitmapY;
  HFONT font, plainFont;
  LONG centred;
};

// Joins the two halves stored by SetInfo. A window without the properties yields null, which
// BtnWndProc uses to recognise messages outside the button's life.
RunBtnInfo* InfoOf(HWND w) {
  auto high = reinterpret_cast<ULONG_PTR>(GetPropA(w, kHigh)), low = reinterpret_cast<ULONG_PTR>(GetPropA(w, kLow));
  return reinterpret_cast<RunBtnInfo*>((high << 16) | low);
}

// The address is kept as two window properties, split at bit 16: 0x12345678 becomes 0x1234 and
// 0x5678. In a 64-bit process the high part carries all the remaining upper bits.
void SetInfo(HWND w, RunBtnInfo* info) {
  auto address = reinterpret_cast<ULONG_PTR>(info);
  SetPropA(w, kHigh, reinterpret_cast<HANDLE>(address >> 16));
  SetPropA(w, kLow, reinterpret_cast<HANDLE>(address & 0xFFFF));
}

bool SettingIsTrue(const char* key) {
  LPSTR value = coresvc::ReadDesktopSetting(AppGetDesktop(), "Properties", key);
  if (!value) return false;
  bool yes = lstrcmpiA(value, "True") == 0;
  fastfree(value);
  return yes;
}

// The desktop's answer on bitmap buttons: 1 "True", 0 another value, -1 no answer.
int BitmapButtonsSetting() {
  LPSTR value = coresvc::ReadDesktopSetting(AppGetDesktop(), "Properties", "BitmapButtons");
  if (!value) return -1;
  int yes = lstrcmpiA(value, "True") == 0;
  fastfree(value);
  return yes;
}

// Keeps the top left corner and changes only the size: to that of the normal picture when on, or
// back to the size at creation when off. Without a readable normal picture, turning it on leaves
// the window as it is.
void SizeToPicture(HWND w, RunBtnInfo* info, bool on) {
  RECT r;
  GetWindowRect(w, &r);
  POINT corner = {r.left, r.top};
  // MoveWindow takes a child's position in its parent's client coordinates, while GetWindowRect
  // gives screen ones.
  if (HWND parent = GetParent(w)) ScreenToClient(parent, &corner);
  int cx = info->width, cy = info->height;
  if (on) {
    BITMAP b = {};
    if (!info->bmpNormal || !GetObjectA(info->bmpNormal, sizeof b, &b)) return;
    cx = static_cast<WORD>(b.bmWidth);
    cy = static_cast<WORD>(b.bmHeight);
  }
  MoveWindow(w, corner.x, corner.y, cx, cy, TRUE);
}

void Paint(HWND w, RunBtnInfo* info, HDC dc);

// Only marks the window for a later WM_PAINT. No erase is asked for, since Paint fills the face
// itself.
void Repaint(HWND w) { InvalidateRect(w, nullptr, FALSE); }

// Draws at once instead of waiting for WM_PAINT, so that a press shows even while other messages
// are queued.
void RepaintNow(HWND w, RunBtnInfo* info) {
  HDC dc = GetDC(w);
  if (!dc) return;
  Paint(w, info, dc);
  ReleaseDC(w, dc);
}

// Cancels a press without a click. Once the capture is gone, the WM_LBUTTONUP that follows finds
// another or no capture window and does nothing.
void Release(HWND w, RunBtnInfo* info) {
  if (GetCapture() == w) ReleaseCapture();
  info->flags &= ~kPressed;
  Repaint(w);
}

void SetState(HWND w, RunBtnInfo* info, bool pressed) {
  bool now = (info->flags & kPressed) != 0;
  // Repeated key-down messages and mouse moves ask for the same state again and again; this test
  // spares the redraw.
  if (pressed == now) return;
  if (pressed)
    info->flags |= kPressed;
  else
    info->flags &= ~kPressed;
  RepaintNow(w, info);
}

// The message is sent, so the parent acts on it before this returns and may even destroy the
// button. The callers therefore do not use the RunBtnInfo afterwards.
void Clicked(HWND w) {
  SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), BN_CLICKED), reinterpret_cast<LPARAM>(w));
}

// Id 0 means no picture. The module is tried first, then the fallback module if there is one. The
// bitmap belongs to the control, which deletes it when it is replaced or the window is destroyed.
HBITMAP LoadPicture(HINSTANCE module, WORD id) {
  if (!id) return nullptr;
  auto b = static_cast<HBITMAP>(APloadBitmap(module, MAKEINTRESOURCEA(id)));
  if (!b && coresvc::ButtonFallbackModule())
    b = static_cast<HBITMAP>(APloadBitmap(coresvc::ButtonFallbackModule(), MAKEINTRESOURCEA(id)));
  return b;
}

// Expects kCreateDataSize bytes, which the caller has checked. The first word replaces the
// defaults both ways: 0x23 turns on the caption, sizing to the picture and, if allowed, the
// picture, but clears the embossing that WM_CREATE had set.
void ReadCreateData(RunBtnInfo* info, const BYTE* data, HINSTANCE module) {
  auto word = [&](int offset) { return vrplat::le::Get16(data + offset); };
  WORD f = word(0);
  auto set = [&](bool on, WORD bit) { info->flags = on ? (info->flags | bit) : (info->flags & ~bit); };
  set(f & 0x2, kShowCaption);
  set(f & 0x8, kTransparent);
  set(f & 0x20, kSizeToPicture);
  set(f & 0x10, kEmbossed);
  set(f & 0x40, kNeverFocus);
  set(f & 0x4, kIgnoreClicks);
  WORD normal = word(2);
  // A normal picture with an id of 200 or more shows whenever bit 0x1 asks for it. A lower id also
  // needs the desktop setting to be "True"; no answer counts as no.
  bool show = (f & 0x1) && (normal >= 200 || BitmapButtonsSetting() == 1);
  set(show, kShowPicture);
  // Loaded even when pictures are not shown, so that attribute 0 can turn them on later.
  info->bmpNormal = LoadPicture(module, normal);
  info->bmpDisabled = LoadPicture(module, word(4));
  info->bmpPressed = LoadPicture(module, word(6));
  info->bmpFocus = LoadPicture(module, word(8));
  WORD bevel = word(10);
  info->border = bevel > 3 ? 3 : bevel;
  // Red, green and blue each take a word, of which the low byte counts.
  info->transparentColour = RGB(word(12) & 0xFF, word(14) & 0xFF, word(16) & 0xFF);
  // Offsets are signed: the word 0xFFFE means -2, which starts the text left of the client area.
  info->textX = static_cast<SHORT>(word(18));
  info->textY = static_cast<SHORT>(word(20));
  info->bitmapX = static_cast<SHORT>(word(22));
  info->bitmapY = static_cast<SHORT>(word(24));
  info->centred = word(26);
}

// Deletes the old picture only if the control loaded it; one given earlier is simply let go. From
// then on the slot counts as the giver's, so the new bitmap must stay alive while the button uses
// it.
void ReplacePicture(HBITMAP& slot, WORD ownBit, RunBtnInfo* info, HBITMAP given) {
  if (slot && !(info->flags & ownBit)) DeleteObject(slot);
  slot = given;
  info->flags |= ownBit;
}

// The numbers match those of SetAttribute. Flags come back as 0 or 1, number 2 as the stored word,
// pictures as handles that still belong to their owner, and an unknown number gives 0.
LRESULT GetAttribute(RunBtnInfo* info, WPARAM n) {
  auto bit = [&](WORD b) -> LRESULT { return (info->flags & b) ? 1 : 0; };
  switch (n) {
    case 0: return bit(kShowPicture);
    case 1: return bit(kShowCaption);
    case 2: return info->centred;
    case 3: return bit(kTransparent);
    case 4: return bit(kSizeToPicture);
    case 5: return bit(kEmbossed);
    case 6: return bit(kNeverFocus);
    case 7: return reinterpret_cast<LRESULT>(info->bmpNormal);
    case 8: return reinterpret_cast<LRESULT>(info->bmpDisabled);
    case 9: return reinterpret_cast<LRESULT>(info->bmpPressed);
    case 10: return reinterpret_cast<LRESULT>(info->bmpFocus);
    case 11: return info->textX;
    case 12: return info->textY;
    case 13: return info->bitmapX;
    case 14: return info->bitmapY;
    case 15: return static_cast<LRESULT>(info->transparentColour);
    case 16: return info->border;
  }
  return 0;
}

// Changes one attribute; the caller repaints afterwards. Unknown numbers are ignored.
void SetAttribute(HWND w, RunBtnInfo* info, WPARAM n, LPARAM v) {
  auto set = [&](WORD b, bool on) { info->flags = on ? (info->flags | b) : (info->flags & ~b); };
  switch (n) {
    case 0: {
      int setting = BitmapButtonsSetting();
      // Without an answer from the desktop the flag keeps its value. With any answer but "True"
      // the picture is turned off, whatever the caller asked for.
      if (setting < 0) break;
      set(kShowPicture, setting == 1 && v != 0);
      break;
    }
    case 1: set(kShowCaption, v != 0); break;
    case 2: info->centred = LOWORD(v); break;
    case 3: set(kTransparent, v != 0); break;
    case 4: {
      bool was = (info->flags & kSizeToPicture) != 0;
      set(kSizeToPicture, v != 0);
      // Resizes only on a real change, so setting the same value twice doesn't move the window
      // again.
      if (was != (v != 0)) SizeToPicture(w, info, v != 0);
      break;
    }
    case 5: set(kEmbossed, v != 0); break;
    case 6:
      set(kNeverFocus, v != 0);
      // A button being pressed at this moment is let go without a click.
      if (v && (info->flags & kPressed)) Release(w, info);
      break;
    case 7:
      ReplacePicture(info->bmpNormal, kOwnNormal, info, reinterpret_cast<HBITMAP>(v));
      // The new picture may have another size, so the window follows it.
      if (info->flags & kSizeToPicture) SizeToPicture(w, info, true);
      break;
    case 8: ReplacePicture(info->bmpDisabled, kOwnDisabled, info, reinterpret_cast<HBITMAP>(v)); break;
    case 9: ReplacePicture(info->bmpPressed, kOwnPressed, info, reinterpret_cast<HBITMAP>(v)); break;
    case 10: ReplacePicture(info->bmpFocus, kOwnFocus, info, reinterpret_cast<HBITMAP>(v)); break;
    case 11: info->textX = static_cast<SHORT>(LOWORD(v)); break;
    case 12: info->textY = static_cast<SHORT>(LOWORD(v)); break;
    case 13: info->bitmapX = static_cast<SHORT>(LOWORD(v)); break;
    case 14: info->bitmapY = static_cast<SHORT>(LOWORD(v)); break;
    case 15: info->transparentColour = static_cast<COLORREF>(v); break;
    // Limits the bevel to 0 to 3, the range Paint knows how to draw: -5 becomes 0 and 7 becomes 3.
    case 16: info->border = v < 0 ? 0 : v > 3 ? 3 : static_cast<LONG>(v); break;
  }
}

// LineTo leaves out the end point, so callers pass one pixel beyond the last they want: from x 0
// to x 10 draws pixels 0 to 9.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Draws the part (sx, sy, w, h) of the picture at (x, y): transparent pixels show the face,
// a disabled button's picture is embossed.
void DrawPicture(HDC dc, HBITMAP picture, int x, int y, int sx, int sy, int w, int h, RunBtnInfo* info, bool disabled,
                 HBRUSH face) {
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, picture);
  HDC work = CreateCompatibleDC(dc);
  HBITMAP copy = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldCopy = SelectObject(work, copy);
  // The work is done on a copy, because the picture itself is drawn from again at the next paint.
  BitBlt(work, 0, 0, w, h, source, sx, sy, SRCCOPY);
  COLORREF faceColour = GetSysColor(COLOR_BTNFACE);
  bool transparent = (info->flags & kTransparent) != 0;
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      COLORREF c = GetPixel(work, px, py);
      // Needs an exact match; a pixel one shade away from the transparent colour stays visible.
      if (transparent && c == info->transparentColour) SetPixel(work, px, py, faceColour);
    }
  if (disabled) {
    // Dark pixels become grey with a light edge to their right; light ones stay.
    const COLORREF light1 = transparent ? faceColour : RGB(192, 192, 192);
    // The dark pixels are recorded before any is changed. Testing the picture while recolouring it
    // would mistake the new greys and edges for picture content.
    std::vector<bool> dark(static_cast<size_t>(w) * h);
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        COLORREF c = GetPixel(work, px, py);
        dark[static_cast<size_t>(py) * w + px] = !(c == light1 || c == RGB(255, 255, 255));
      }
    COLORREF edge = transparent ? GetSysColor(COLOR_BTNHIGHLIGHT) : RGB(255, 255, 255);
    COLORREF ink = transparent ? GetSysColor(COLOR_BTNSHADOW) : RGB(128, 128, 128);
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        // A row of light, dark, dark, light becomes light, ink, ink, edge. The test for px > 0
        // keeps the last pixel of one row from giving an edge to the first of the next.
        if (px > 0 && dark[static_cast<size_t>(py) * w + px - 1] && !dark[static_cast<size_t>(py) * w + px])
          SetPixel(work, px, py, edge);
        if (dark[static_cast<size_t>(py) * w + px]) SetPixel(work, px, py, ink);
      }
  }
  BitBlt(dc, x, y, w, h, work, 0, 0, SRCCOPY);
  // A bitmap can't be deleted while a device context holds it, so the old ones are selected back
  // first.
  SelectObject(work, oldCopy);
  DeleteObject(copy);
  DeleteDC(work);
  SelectObject(source, old);
  DeleteDC(source);
}

// Draws the whole button from its current state, for WM_PAINT as well as RepaintNow. The area
// shrinks from the outside in: window frame, default frame, bevel, then the face, on which
// picture, caption and focus rectangle go. All but the window frame is composed in memory and
// copied over in one step, which avoids flicker.
void Paint(HWND w, RunBtnInfo* info, HDC target) {
  RECT c;
  GetClientRect(w, &c);
  int cw = c.right - c.left, ch = c.bottom - c.top;
  // Leaves before any drawing object has been made, so there is nothing to free.
  if (cw <= 0 || ch <= 0) return;
  RECT r = c;
  bool newShell = (info->flags & kNewShell) != 0, pressed = (info->flags & kPressed) != 0;
  bool disabled = (info->flags & kDisabled) != 0, focused = (info->flags & kFocus) != 0;
  HPEN frame = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  if (!newShell && info->border > 0 && cw >= 2 && ch >= 2) {
    HGDIOBJ old = SelectObject(target, frame);
    // The four lines leave out the corner pixels, which gives the frame its rounded look. They go
    // straight to the target, since the final copy covers only the area inside them.
    Line(target, c.left + 1, c.top, c.right - 1, c.top);
    Line(target, c.right - 1, c.top + 1, c.right - 1, c.bottom - 1);
    Line(target, c.right - 2, c.bottom - 1, c.left, c.bottom - 1);
    Line(target, c.left, c.bottom - 2, c.left, c.top);
    SelectObject(target, old);
    InflateRect(&r, -1, -1);
  }
  // Remembers the area to copy at the end, because r goes on shrinking.
  RECT outer = r;
  HDC dc = CreateCompatibleDC(target);
  // Made from the target, not from dc: a new memory context holds a one-pixel monochrome bitmap,
  // and a canvas compatible with that would have no colours.
  HBITMAP canvas = CreateCompatibleBitmap(target, cw, ch);
  HGDIOBJ oldCanvas = SelectObject(dc, canvas);
  if ((info->flags & kDefault) && !disabled && r.right - r.left >= 2 && r.bottom - r.top >= 2) {
    HGDIOBJ oldPen = SelectObject(dc, frame), oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    InflateRect(&r, -1, -1);
  }
  LONG b = info->border;
  // The bevel is left out when the area is too small: a border of 3 needs 4 pixels each way, a
  // border of 2 needs 2. Borders of 0 and 1 have no bevel.
  if (b >= 2 && r.right - r.left >= 2 * b - 2 && r.bottom - r.top >= 2 * b - 2) {
    if (newShell) {
      DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
      InflateRect(&r, pressed ? -1 : -2, pressed ? -1 : -2);
    } else {
      HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      HGDIOBJ old = SelectObject(dc, shadow);
      if (pressed) {
        Line(dc, r.left, r.top, r.right, r.top);
        Line(dc, r.left, r.bottom - 1, r.left, r.top);
        // A pressed button has a shadow at the top and left only, so the face takes up the rest.
        r.left++;
        r.top++;
      } else {
        SelectObject(dc, light);
        Line(dc, r.left, r.top, r.right - 1, r.top);
        if (b > 2) Line(dc, r.left, r.top + 1, r.right - 2, r.top + 1);
        Line(dc, r.left, r.top + 1, r.left, r.bottom - 1);
        if (b > 2) Line(dc, r.left + 1, r.top + 2, r.left + 1, r.bottom - 2);
        SelectObject(dc, shadow);
        if (b > 2) Line(dc, r.right - 2, r.top + 1, r.right - 2, r.bottom);
        Line(dc, r.right - 1, r.top, r.right - 1, r.bottom);
        if (b > 2) Line(dc, r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2);
        Line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
        // The unpressed bevel is one pixel thick for border 2 and two for border 3; the face must
        // start right inside it.
        int shrink = b < 3 ? 1 : 2;
        InflateRect(&r, -shrink, -shrink);
      }
      SelectObject(dc, old);
      DeleteObject(light);
      DeleteObject(shadow);
    }
  }
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &r, face);
  HGDIOBJ oldFont = info->font ? SelectObject(dc, info->font) : nullptr;
  HBITMAP picture = nullptr;
  int bw = 0, bh = 0;
  if (info->flags & kShowPicture) {
    // Disabled wins over pressed, and pressed over focused. A state without its own picture falls
    // back to the normal one.
    picture = disabled ? info->bmpDisabled : pressed ? info->bmpPressed : focused ? info->bmpFocus : info->bmpNormal;
    if (!picture) picture = info->bmpNormal;
    BITMAP bi = {};
    if (picture && GetObjectA(picture, sizeof bi, &bi)) {
      bw = bi.bmWidth;
      bh = bi.bmHeight;
    } else {
      // A handle that can't be queried counts as no picture, and its size stays 0 in the layout
      // below.
      picture = nullptr;
    }
  }
  char caption[256] = {};
  GetWindowTextA(w, caption, sizeof caption);
  bool showCaption = (info->flags & kShowCaption) && caption[0];
  // In the new shell style the caption uses the normal-weight font while the button lacks the
  // focus, so a bold font shows only when it has it.
  if (newShell && !focused && info->plainFont) SelectObject(dc, info->plainFont);
  int tw = 0, th = 0;
  if (showCaption) {
    // Only measures: DT_CALCRECT draws nothing and sets the height that the caption needs when
    // wrapped to the width the picture leaves.
    RECT calc = {0, 0, cw - bw, 32000};
    DrawTextA(dc, caption, -1, &calc, DT_CALCRECT | DT_WORDBREAK);
    tw = calc.right - calc.left;
    th = calc.bottom - calc.top;
  }
  RECT text = {info->textX, info->textY, info->textX + tw, info->textY + th};
  RECT pic = {info->bitmapX, info->bitmapY, info->bitmapX + bw, info->bitmapY + bh};
  // Centring overrides the stored offsets. Text and picture are first centred each on its own,
  // which is final when only one is shown; with both, the horizontal places are worked out anew.
  if (info->centred) {
    OffsetRect(&text, (cw - tw) / 2 - text.left, (ch - th) / 2 - text.top);
    OffsetRect(&pic, (cw - bw) / 2 - pic.left, (ch - bh) / 2 - pic.top);
    if (picture && showCaption) {
      // With border 2 the gap g is 4. A picture 16 wide and a caption 40 wide in a client width of
      // 100 leave 100 - (56 + 12) = 32 spare, so the picture goes to 4 and the text to 4 + 16 + 4
      // + 16 = 40.
      int g = b + 2, spare = cw - (bw + tw + 3 * g);
      int picLeft, textLeft;
      if (spare >= 0) {
        picLeft = g;
        textLeft = g + bw + g + spare / 2;
      } else {
        // Too narrow for all gaps: with a width of 60 the same button has spare -8, so m is 4 - 4
        // = 0, and the text follows the picture directly at 16.
        int m = g + spare / 2;
        if (m >= 0) {
          picLeft = m;
          textLeft = m + bw;
        } else {
          // When even that doesn't fit, the picture is moved wholly out of view to the left, and
          // the caption keeps the space.
          picLeft = -bw;
          textLeft = g;
        }
      }
      OffsetRect(&pic, picLeft - pic.left, 0);
      OffsetRect(&text, textLeft - text.left, 0);
    }
  }
  if (pressed) {
    OffsetRect(&text, 1, 1);
    // The content moves by one pixel to look pushed in. A picture made for the pressed state is
    // drawn where it is.
    if (picture != info->bmpPressed) OffsetRect(&pic, 1, 1);
  }
  if (picture) {
    RECT part;
    // Clipping to r keeps the picture off the bevel. If pic starts at -3 and r at 2, drawing
    // begins at 2 with the picture's column 5.
    if (IntersectRect(&part, &pic, &r))
      DrawPicture(dc, picture, part.left, part.top, part.left - pic.left, part.top - pic.top, part.right - part.left,
                  part.bottom - part.top, info, disabled, face);
  }
  if (showCaption) {
    SetBkMode(dc, TRANSPARENT);
    if (!disabled) {
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextA(dc, caption, -1, &text, DT_WORDBREAK);
    } else if (info->flags & kEmbossed) {
      RECT moved = text;
      // The highlight copy goes first, one pixel down and right, and the shadow text over it; the
      // other order would cover the letters.
      OffsetRect(&moved, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextA(dc, caption, -1, &moved, DT_WORDBREAK);
      SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
      DrawTextA(dc, caption, -1, &text, DT_WORDBREAK);
    } else {
      DrawStateA(dc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), nullptr, reinterpret_cast<LPARAM>(caption), 0,
                 text.left, text.top, tw, th, DST_PREFIXTEXT | DSS_DISABLED | DSS_MONO);
    }
  }
  if (focused && picture != info->bmpPressed && picture != info->bmpFocus) {
    RECT f;
    if (showCaption) {
      f = text;
      InflateRect(&f, 2, 2);
      // Keeps the focus rectangle around a tall caption from running over the bevel at the top and
      // bottom.
      if (f.top < b) f.top = b;
      if (f.bottom > c.bottom - (b + 1)) f.bottom = c.bottom - (b + 1);
    } else {
      f = c;
      InflateRect(&f, -5, -5);
      if (pressed) OffsetRect(&f, 1, 1);
    }
    DrawFocusRect(dc, &f);
  }
  // Copies only the area inside the window frame, which would otherwise be overwritten by the
  // empty canvas edge.
  BitBlt(target, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, dc, outer.left, outer.top,
         SRCCOPY);
  // Everything is selected out of dc before being deleted.
  if (oldFont) SelectObject(dc, oldFont);
  SelectObject(dc, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(dc);
  DeleteObject(face);
  DeleteObject(frame);
}

// The coordinates are read as signed, because with the capture held the cursor may be left of or
// above the window: 0xFFFF is -1, not 65535.
bool InClient(HWND w, LPARAM l) {
  RECT c;
  GetClientRect(w, &c);
  POINT p = {static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))};
  return PtInRect(&c, p) != 0;
}

}  // namespace

// Before WM_CREATE and after WM_DESTROY there is no RunBtnInfo, and messages go to the default
// procedure. In between, the cases below work on that record; flag changes are followed by a
// repaint. The press is tracked in kPressed, and a click is reported only on release, after the
// mouse or the space bar.
SRVAPI LRESULT CALLBACK BtnWndProc(HWND w, UINT message32, WPARAM wParam, LPARAM lParam) {
  WORD message = static_cast<WORD>(message32);
  RunBtnInfo* info = message == WM_CREATE ? nullptr : InfoOf(w);
  if (message != WM_CREATE && !info) return DefWindowProcA(w, message, wParam, lParam);
  LONG style = GetWindowLongA(w, GWL_STYLE);
  switch (message) {
    case WM_CREATE: {
      info = static_cast<RunBtnInfo*>(fastmalloc(sizeof(RunBtnInfo)));
      // Returning -1 from WM_CREATE makes the creation of the window fail.
      if (!info) return -1;
      std::memset(info, 0, sizeof *info);
      info->flags = kShowCaption | kEmbossed | (IsNewShell() ? kNewShell : 0);
      info->transparentColour = RGB(255, 255, 255);
      info->border = 2;
      info->centred = 1;
      // Must come before SizeToPicture, because MoveWindow sends messages back to this procedure,
      // which looks the record up.
      SetInfo(w, info);
      if ((style & 0xFF) == BS_DEFPUSHBUTTON) info->flags |= kDefault;
      if (style & WS_DISABLED) info->flags |= kDisabled;
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // The creation data follows its size word; it is read only when all of it is there.
      auto* data = static_cast<const BYTE*>(create->lpCreateParams);
      if ((style & 0x100) && data && vrplat::le::Get16(data - 2) >= kCreateDataSize)
        ReadCreateData(info, data, create->hInstance);
      RECT r;
      GetWindowRect(w, &r);
      // Taken before any sizing to the picture, as this is the size to return to.
      info->width = r.right - r.left;
      info->height = r.bottom - r.top;
      if (info->flags & kSizeToPicture) SizeToPicture(w, info, true);
      return 0;
    }
    case WM_DESTROY:
      // Pictures given from outside and the font set by WM_SETFONT are left to their owners.
      if (info->bmpNormal && !(info->flags & kOwnNormal)) DeleteObject(info->bmpNormal);
      if (info->bmpDisabled && !(info->flags & kOwnDisabled)) DeleteObject(info->bmpDisabled);
      if (info->bmpPressed && !(info->flags & kOwnPressed)) DeleteObject(info->bmpPressed);
      if (info->bmpFocus && !(info->flags & kOwnFocus)) DeleteObject(info->bmpFocus);
      if (info->plainFont) DeleteObject(info->plainFont);
      fastfree(info);
      // With the properties gone, InfoOf returns null for the messages still to come, such as
      // WM_NCDESTROY, so the freed record isn't touched.
      RemovePropA(w, kHigh);
      RemovePropA(w, kLow);
      return 0;
    case WM_SETFOCUS:
      info->flags |= kFocus;
      Repaint(w);
      // The parent hears of focus changes only if the button was given BS_NOTIFY.
      if (style & BS_NOTIFY)
        SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), BN_SETFOCUS), reinterpret_cast<LPARAM>(w));
      return 0;
    case WM_KILLFOCUS:
      info->flags &= ~kFocus;
      // Losing the focus during a press cancels it, so a later key-up of the space bar doesn't
      // click.
      if (info->flags & kPressed)
        Release(w, info);
      else
        Repaint(w);
      if (style & BS_NOTIFY)
        SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), BN_KILLFOCUS), reinterpret_cast<LPARAM>(w));
      return 0;
    case WM_ENABLE:
      if (wParam) {
        info->flags &= ~kDisabled;
      } else {
        // A button disabled while held down must not stay pressed or keep the mouse capture.
        if (info->flags & kPressed) Release(w, info);
        info->flags |= kDisabled;
      }
      Repaint(w);
      return 0;
    case WM_PAINT: {
      // A caller may pass its own device context in wParam. Then BeginPaint is not used, and the
      // update region stays as it was.
      if (wParam) {
        Paint(w, info, reinterpret_cast<HDC>(wParam));
        return 0;
      }
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      Paint(w, info, dc);
      EndPaint(w, &ps);
      return 0;
    }
    // Claims the erasing as done; a separate erase before Paint would show as flicker.
    case WM_ERASEBKGND: return 1;
    case WM_CANCELMODE: Release(w, info); return 0;
    case WM_SETFONT:
      if (info->flags & kNewShell) {
        // Makes a copy of the font with normal weight for the unfocused caption, replacing the
        // previous copy. If the font can't be read, the previous copy stays.
        LOGFONTA lf = {};
        if (wParam && GetObjectA(reinterpret_cast<HFONT>(wParam), sizeof lf, &lf)) {
          lf.lfWeight = FW_NORMAL;
          if (info->plainFont) DeleteObject(info->plainFont);
          info->plainFont = CreateFontIndirectA(&lf);
        }
      }
      // The handle is kept without copying, so the sender must keep the font alive while the
      // button uses it.
      info->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Repaint(w);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(info->font);
    case WM_GETDLGCODE:
      // Answers as a static control, so the dialog manager doesn't take the button for a push
      // button or make it the default.
      if (info->flags & kNeverFocus) return DLGC_STATIC;
      return (info->flags & kDefault) ? DLGC_BUTTON | DLGC_DEFPUSHBUTTON : DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BM_GETSTATE: return ((info->flags & kPressed) ? BST_PUSHED : 0) | ((info->flags & kFocus) ? BST_FOCUS : 0);
    case BM_SETSTATE: SetState(w, info, wParam != 0); return 0;
    case BM_SETSTYLE:
    case WM_USER + 4:
      // Only types 0 (plain) and 1 (default) are accepted. The type sits in the low byte of the
      // style; the other bits are kept, and kDefault follows so that Paint and WM_GETDLGCODE
      // agree.
      if (wParam == 0 && (style & 0xFF)) {
        SetWindowLongA(w, GWL_STYLE, style & ~0xFF);
        info->flags &= ~kDefault;
        Repaint(w);
      } else if (wParam == 1 && (style & 0xFFFF) != 1) {
        SetWindowLongA(w, GWL_STYLE, (style & ~0xFF) | 1);
        info->flags |= kDefault;
        Repaint(w);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) SetState(w, info, true);
      return 0;
    case WM_KEYUP:
      // Clicks only if the press is still on; one cancelled by a focus change or WM_CANCELMODE has
      // cleared the flag.
      if (wParam == VK_SPACE && (info->flags & kPressed)) {
        SetState(w, info, false);
        Clicked(w);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Applies to the mouse alone; the space bar still works the button.
      if (info->flags & kIgnoreClicks) return 0;
      // With the capture, the moves and the release arrive here even when the cursor has left the
      // button.
      SetCapture(w);
      SetState(w, info, true);
      // A button with kNeverFocus can be clicked while the focus stays where it was.
      if (!(info->flags & (kFocus | kNeverFocus))) SetFocus(w);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button shows it released, and dragging back shows it pressed again, as
      // long as the capture lasts.
      if ((wParam & MK_LBUTTON) && GetCapture() == w) SetState(w, info, InClient(w, lParam));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() != w) return 0;
      // The capture is given up before the click is sent, as the parent may open a dialog in
      // response and that needs the mouse.
      ReleaseCapture();
      SetState(w, info, false);
      // The place of the release decides: letting go outside the button gives no click.
      if (InClient(w, lParam)) Clicked(w);
      return 0;
    case RBM_GETATTR: {
      LRESULT value = GetAttribute(info, wParam);
      Repaint(w);
      return value;
    }
    case RBM_SETATTR:
      SetAttribute(w, info, wParam, lParam);
      // SetAttribute mostly changes just the record, so the new look is requested here for all
      // attributes alike.
      Repaint(w);
      return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

// Has the form of a GrayString output callback, with data pointing to a text pointer followed by
// its rectangle. Zero would report failure, so 1 is returned even for null data, when nothing is
// drawn.
SRVAPI BOOL BtnCCCGrayStringProc(HDC dc, LPARAM data, int count) {
  struct Data {
    LPCSTR text;
    RECT rect;
  };
  auto* d = reinterpret_cast<Data*>(data);
  if (!d) return 1;
  DrawTextA(dc, d->text, count, &d->rect, DT_WORDBREAK);
  return 1;
}
