// Painting of the standard controls in the look of Windows 2000, and the measures,
// caret and clipboard services they use.
#include "ctl_paint.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include "ctl_combo.h"
#include "ctl_common.h"
#include "ctl_edit.h"
#include "ctl_listbox.h"
#include "ctl_scrollbar.h"
#include "win32/gditext.h"
#include "win32/memory.h"
#include "heldlock.h"

namespace vrctl {
namespace {

// Negative amounts shrink the rectangle: {0, 0, 75, 23} with -4, -4 becomes {4, 4, 71, 19}.
// Nothing stops the edges from crossing when the rectangle is smaller than twice the amount.
void Inflate(RECT* rect, int dx, int dy) {
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
}

// GetSysColorBrush hands out a brush the system owns, so it is not deleted after the fill.
void Fill(HDC dc, const RECT& rect, int colour) { FillRect(dc, &rect, GetSysColorBrush(colour)); }

// The client rectangle starts at 0, 0, so right and bottom are also the width and height.
RECT ClientOf(HWND window) {
  RECT rect;
  GetClientRect(window, &rect);
  return rect;
}

}  // namespace

// Has to be paired with EndControlPaint on the same structure, since BeginPaint validates the
// update region and hides the caret until EndPaint.
HDC BeginControlPaint(HWND window, PAINTSTRUCT* paint) { return BeginPaint(window, paint); }
void EndControlPaint(HWND window, const PAINTSTRUCT* paint) { EndPaint(window, paint); }

namespace {

// One memory context for measuring, shared by the controls.
std::mutex& MeasureLock() {
  // Allocated once and not freed, so the mutex stays usable for code that still runs during static
  // destruction.
  static auto* lock = new std::mutex;
  return *lock;
}
// Call it only with MeasureLock held. The font selected into this one context is shared state, and
// another thread's selection would change the result between SelectObject and the measuring call.
HDC MeasureDC() {
  static HDC dc = CreateCompatibleDC(nullptr);
  return dc;
}

// A control that was given no font holds a null handle. The system font is a stock object, so
// nobody has to delete what this returns.
HFONT FontOrSystem(HFONT font) { return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

}  // namespace

// The width of one run of text in pixels, with tabs expanded to the default stops. It takes
// MeasureLock, which is not recursive, so a caller that already holds the lock would deadlock.
int TextWidth(HFONT font, const char* text, int count) {
  if (count <= 0) return 0;
  vruser::HeldLock<std::mutex> guard(MeasureLock());
  HDC dc = MeasureDC();
  HGDIOBJ old = SelectObject(dc, FontOrSystem(font));
  DWORD extent = GetTabbedTextExtentA(dc, text, count, 0, nullptr);
  // The old font goes back before the lock is released, so the shared context does not keep hold
  // of a font its control may want to delete.
  SelectObject(dc, old);
  // The low word is the width and the high word the height; a width above 65535 does not fit and
  // wraps.
  return LOWORD(extent);
}

// The height is ascent plus descent, without external leading. When the metrics cannot be read it
// falls back to 13, so callers that multiply rows by it get a positive step.
int LineHeight(HFONT font) {
  vruser::HeldLock<std::mutex> guard(MeasureLock());
  HDC dc = MeasureDC();
  HGDIOBJ old = SelectObject(dc, FontOrSystem(font));
  TEXTMETRICA metrics{};
  BOOL ok = GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  return ok && metrics.tmHeight > 0 ? metrics.tmHeight : 13;
}

// EC_USEFONTINFO: a third of the average character width, at least one pixel.
int DefaultMargin(HFONT font) {
  vruser::HeldLock<std::mutex> guard(MeasureLock());
  HDC dc = MeasureDC();
  HGDIOBJ old = SelectObject(dc, FontOrSystem(font));
  TEXTMETRICA metrics{};
  BOOL ok = GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  // Integer division: an average width of 7 gives 2, and an average of 2 gives 0, which the next
  // line raises to 1.
  int margin = ok ? metrics.tmAveCharWidth / 3 : 1;
  return margin > 0 ? margin : 1;
}

// The caret of a focused edit: a line as tall as the text, before the caret character.
void CreateEditCaret(HWND window, EditState& e) {
  CreateCaret(window, nullptr, 1, LineHeight(e.font));
  // The flag must be set before the update, which returns at once while it is false. ShowCaret
  // comes last because a new caret is hidden, so it first appears at its proper place.
  e.caretShown = true;
  UpdateEditCaret(window, e);
  ShowCaret(window);
}

void DestroyEditCaret(HWND window, EditState& e) {
  // A message queue has a single caret, so an edit that did not create one must not destroy it.
  // Clearing the flag makes a second call do nothing.
  if (!e.caretShown) return;
  e.caretShown = false;
  DestroyCaret();
}

// Moves the caret to the pixel position of e.caret by measuring the displayed text between the
// start of its line and the caret. Does nothing while the edit has no caret or no lines have been
// laid out.
void UpdateEditCaret(HWND window, EditState& e) {
  if (!e.caretShown || e.lines.empty()) return;
  size_t line = LineOfChar(e, e.caret);
  const EditLine& l = e.lines[line];
  // The caret may stand past the characters of its line, and the minimum keeps the count inside
  // it: with a line starting at 10 of length 5 and the caret at 16, five characters are measured.
  std::string before = DisplayText(e, l.start, std::min(e.caret, l.start + l.length) - l.start);
  RECT format = FormatRectOf(window, e);
  int x = format.left - e.scrollX + EditTextWidth(e, before.data(), static_cast<int>(before.size()));
  int y = format.top;
  if (e.Multi()) y += static_cast<int>((static_cast<long>(line) - e.firstLine) * LineHeight(e.font));
  SetCaretPos(x, y);
}

// Takes MeasureLock itself. The fallback of 6 keeps the result positive, which the tab stop
// arithmetic counts on.
int AverageCharWidth(HFONT font) {
  vruser::HeldLock<std::mutex> guard(MeasureLock());
  HDC dc = MeasureDC();
  HGDIOBJ old = SelectObject(dc, FontOrSystem(font));
  TEXTMETRICA metrics{};
  BOOL ok = GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  return ok && metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 6;
}

// Tab stops are in dialog units of the control's font: a quarter of its average width.
std::vector<int> EditTabPixels(const EditState& e) {
  std::vector<int> stops;
  if (e.tabStops.empty()) return stops;
  int average = AverageCharWidth(e.font);
  // Multiplying before dividing keeps the fraction: a stop at 32 with an average width of 6 lands
  // at 192 / 4 = 48 pixels. A stop of 1 with an average of 3 would round to 0 and is raised to one
  // pixel.
  for (int stop : e.tabStops) stops.push_back(std::max(1, stop * average / 4));
  return stops;
}

// Measures as PaintEdit draws, with the edit's own tab stops, so that the caret and the selection
// band line up with the text. Without custom stops TextWidth gives the same default tabs.
int EditTextWidth(const EditState& e, const char* text, int count) {
  if (count <= 0) return 0;
  if (e.tabStops.empty()) return TextWidth(e.font, text, count);
  // The stops are worked out before the lock is taken, because EditTabPixels reaches
  // AverageCharWidth, which takes the same lock.
  std::vector<int> stops = EditTabPixels(e);
  vruser::HeldLock<std::mutex> guard(MeasureLock());
  HDC dc = MeasureDC();
  HGDIOBJ old = SelectObject(dc, FontOrSystem(e.font));
  DWORD extent = GetTabbedTextExtentA(dc, text, count, static_cast<int>(stops.size()), stops.data());
  SelectObject(dc, old);
  return LOWORD(extent);
}

// CF_TEXT: the text with its final zero. A clipboard held open by another window is not
// reached, and then nothing is copied (so nothing is cut).
bool PutClipboardText(HWND window, const std::string& text) {
  if (!OpenClipboard(window)) return false;
  bool done = false;
  // EmptyClipboard frees the old contents and makes this window the owner, so the earlier
  // clipboard data is gone even if a later step fails.
  if (EmptyClipboard()) {
    // The clipboard needs a movable block. The extra byte is for the final zero, so an empty
    // string still makes a block of one byte.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (void* bytes = memory != nullptr ? GlobalLock(memory) : nullptr) {
      std::memcpy(bytes, text.c_str(), text.size() + 1);
      GlobalUnlock(memory);
      // Once SetClipboardData succeeds the system owns the block and it must not be freed here; it
      // stays ours only when the call fails. It has to be unlocked before it is handed over.
      done = SetClipboardData(CF_TEXT, memory) != nullptr;
      if (!done) GlobalFree(memory);
    }
  }
  CloseClipboard();
  return done;
}

// Leaves the caller's text as it was when it returns false: the clipboard could not be opened, it
// holds no CF_TEXT, or the block could not be locked.
bool GetClipboardText(HWND window, std::string& text) {
  if (!OpenClipboard(window)) return false;
  bool done = false;
  HANDLE data = GetClipboardData(CF_TEXT);
  if (data != nullptr) {
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    if (bytes != nullptr) {
      size_t size = GlobalSize(data);
      // The block can be larger than its text or lack a final zero, so the search for the zero
      // stops at the block's size. The text is copied out here because the handle belongs to the
      // clipboard and may not be used after it is closed.
      text.assign(bytes, strnlen(bytes, size));
      GlobalUnlock(data);
      done = true;
    }
  }
  CloseClipboard();
  return done;
}

namespace {

// Text in the control's font and colours; disabled text is embossed as Windows draws it.
void DrawControlText(HDC dc, HFONT font, const std::string& text, RECT rect, UINT format, bool enabled) {
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, FontOrSystem(font));
  // Transparent mode keeps the background the caller has filled. With opaque mode the second pass
  // of disabled text would also wipe out the highlight copy under it.
  int mode = SetBkMode(dc, TRANSPARENT);
  if (enabled) {
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  } else {
    // The highlight copy goes first, one pixel right and down, and the shadow copy is drawn over
    // it. In the reverse order the light copy would cover the dark letters.
    COLORREF colour = SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    RECT shifted{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    SetTextColor(dc, colour);
  }
  SetBkMode(dc, mode);
  SelectObject(dc, old);
}

// The rectangle the text takes inside `area` with the format.
RECT TextRect(HDC dc, HFONT font, const std::string& text, RECT area, UINT format) {
  RECT out = area;
  HGDIOBJ old = SelectObject(dc, FontOrSystem(font));
  // DT_CALCRECT only measures and draws nothing. Empty text is measured as one space, so the
  // result still has the height of a line.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()), &out,
            format | DT_CALCRECT);
  SelectObject(dc, old);
  // Only the measured size is kept and the placing is done by hand below: text 40 wide centred in
  // an area from 0 to 100 starts at 30. DT_LEFT and DT_TOP are zero and cannot be tested as bits,
  // so they are the final else cases.
  int width = out.right - out.left, height = out.bottom - out.top;
  if (format & DT_CENTER) {
    out.left = area.left + (area.right - area.left - width) / 2;
  } else if (format & DT_RIGHT) {
    out.left = area.right - width;
  } else {
    out.left = area.left;
  }
  if (format & DT_VCENTER) {
    out.top = area.top + (area.bottom - area.top - height) / 2;
  } else if (format & DT_BOTTOM) {
    out.top = area.bottom - height;
  } else {
    out.top = area.top;
  }
  out.right = out.left + width;
  out.bottom = out.top + height;
  return out;
}

// Turns the button's alignment bits into DrawText flags. The same result has to go to
// DrawControlText and TextRect, or the focus rectangle would not surround the text.
UINT ButtonTextFormat(DWORD style, bool pushLike) {
  UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask and the field is compared
  // as a whole; a test of single bits would take a centred button for a left one. BS_VCENTER
  // relates to BS_TOP and BS_BOTTOM in the same way.
  DWORD horizontal = style & BS_CENTER;
  if (horizontal == BS_LEFT) {
    format |= DT_LEFT;
  } else if (horizontal == BS_RIGHT) {
    // With no horizontal bits a push button's text is centred, while that of a check box or radio
    // button stays at the left.
    format |= DT_RIGHT;
  } else if (horizontal == BS_CENTER || (horizontal == 0 && pushLike)) {
    format |= DT_CENTER;
  }
  DWORD vertical = style & BS_VCENTER;
  if (vertical == BS_TOP) {
    format |= DT_TOP;
  } else if (vertical == BS_BOTTOM) {
    // A single-line text without vertical bits is centred; a multiline one without them starts at
    // the top.
    format |= DT_BOTTOM;
  } else if (!(style & BS_MULTILINE) || vertical == BS_VCENTER) {
    format |= DT_VCENTER;
  }
  return format;
}

}  // namespace

namespace {

// The size of a button's picture; false when the handle is not one of its type.
bool ImageSize(HANDLE image, UINT type, SIZE& size) {
  if (type == IMAGE_BITMAP) {
    BITMAP info{};
    if (GetObjectA(image, sizeof info, &info) == 0) return false;
    size = SIZE{info.bmWidth, info.bmHeight};
    return true;
  }
  ICONINFO info{};
  if (!GetIconInfo(static_cast<HICON>(image), &info)) return false;
  BITMAP bits{};
  // An icon without a colour bitmap keeps both of its masks stacked in hbmMask, so the bitmap is
  // twice as tall as the icon: 32 by 64 stands for 32 by 32.
  HBITMAP measured = info.hbmColor != nullptr ? info.hbmColor : info.hbmMask;
  GetObjectA(measured, sizeof bits, &bits);
  size = SIZE{bits.bmWidth, info.hbmColor != nullptr ? bits.bmHeight : bits.bmHeight / 2};
  // GetIconInfo creates new bitmaps for the caller, and each paint of an icon button would leak
  // them if they were not deleted here.
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return size.cx > 0 && size.cy > 0;
}

// BS_ICON and BS_BITMAP: the picture in place of the text, placed in the area by the
// BS_LEFT/RIGHT/TOP/BOTTOM bits (centred by default on push buttons, at the left
// beside a check box). False when the button shows text.
bool DrawButtonImage(HDC dc, DWORD style, HANDLE image, UINT type, const RECT& area, bool pushLike) {
  // The result answers whether the text is to be left out, not whether a picture was drawn: a
  // missing handle or one of the wrong type gives true with nothing painted. If both style bits
  // are set, BS_ICON decides which type is expected.
  bool wantsIcon = (style & BS_ICON) != 0, wantsBitmap = (style & BS_BITMAP) != 0;
  if (!wantsIcon && !wantsBitmap) return false;
  if (image == nullptr || (wantsIcon ? type != IMAGE_ICON : type != IMAGE_BITMAP)) return true;  // an empty face
  SIZE size{};
  if (!ImageSize(image, type, size)) return true;
  DWORD horizontal = style & BS_CENTER, vertical = style & BS_VCENTER;
  if (horizontal == 0) horizontal = pushLike ? BS_CENTER : BS_LEFT;
  if (vertical == 0) vertical = BS_VCENTER;
  // Centring works on the sum of the edges: an area from 4 to 71 and a picture 32 wide give (75 -
  // 32) / 2 = 21. A picture wider than the area starts left of it and is cut by the clip below.
  int x = horizontal == BS_LEFT    ? area.left
          : horizontal == BS_RIGHT ? area.right - size.cx
                                   : (area.left + area.right - size.cx) / 2;
  int y = vertical == BS_TOP      ? area.top
          : vertical == BS_BOTTOM ? area.bottom - size.cy
                                  : (area.top + area.bottom - size.cy) / 2;
  // The clip is undone by RestoreDC; left in place it would also cut what the caller draws next,
  // such as the focus rectangle.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  if (type == IMAGE_ICON) {
    DrawIconEx(dc, x, y, static_cast<HICON>(image), size.cx, size.cy, 0, nullptr, DI_NORMAL);
  } else {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, image);
    BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
    // The bitmap has to leave the context before that is deleted, since a bitmap can be selected
    // into only one context at a time and the next paint needs it again.
    SelectObject(source, old);
    DeleteDC(source);
  }
  RestoreDC(dc, saved);
  return true;
}

}  // namespace

// Asks for the colours and selects the font first, as every kind needs them, then handles one kind
// and returns: owner-drawn, push-like, group box, and last check boxes and radio buttons.
void PaintButton(HWND window, HDC dc, UINT check, bool pushed, bool focused, HFONT font, HANDLE image, UINT imageType,
                 UINT action) {
  DWORD style = StyleOf(window);
  DWORD kind = style & BS_TYPEMASK;
  RECT rect = ClientOf(window);
  bool enabled = IsWindowEnabled(window) != FALSE;
  // A check box or radio button with BS_PUSHLIKE is painted as a push button. Group boxes are left
  // out so that the bit cannot turn their frame into a button face.
  bool pushLike = kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_PUSHBOX ||
                  ((style & BS_PUSHLIKE) && kind != BS_GROUPBOX);
  // Check boxes, radio buttons and group boxes take the colours of static text from their
  // parent; push buttons and owner-drawn buttons those of a button.
  bool staticLook = !pushLike && kind != BS_OWNERDRAW;
  HBRUSH background = ControlColor(window, dc, staticLook ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN);
  // The button's font is selected into the context and stays there when the paint is over;
  // an owner-drawn button's owner draws with it and gets the context back with its own font.
  HGDIOBJ previousFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  if (kind == BS_OWNERDRAW) {
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_BUTTON;
    draw.CtlID = static_cast<UINT>(IdOf(window));
    draw.itemAction = action;
    // The state bits add up: a pressed button with the focus reports ODS_SELECTED and ODS_FOCUS
    // together.
    draw.itemState = (pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    draw.hwndItem = window;
    draw.hDC = dc;
    draw.rcItem = rect;
    HWND parent = NotifyWindow(window);
    if (parent != nullptr) SendMessageA(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
    if (previousFont != nullptr) SelectObject(dc, previousFont);
    return;
  }
  std::string text = TextOf(window);
  if (pushLike) {
    // A push-like check box stays down for as long as it is checked or indeterminate; an ordinary
    // push button is down only while pressed.
    bool down = pushed || ((style & BS_PUSHLIKE) && check != BST_UNCHECKED);
    FillRect(dc, &rect, GetSysColorBrush(COLOR_3DFACE));
    RECT face = rect;
    // The default button (and a focused push button) has a black frame around its edges.
    if (kind == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
      // The face moves in by one pixel so that the edges drawn next do not cover the black frame.
      Inflate(&face, -1, -1);
    }
    if (down && !(style & BS_FLAT)) {
      FrameRect(dc, &face, GetSysColorBrush(COLOR_3DSHADOW));
    } else {
      RECT edges = face;
      DrawFrameControl(dc, &edges, DFC_BUTTON, DFCS_BUTTONPUSH | ((style & BS_FLAT) ? DFCS_FLAT : 0));
    }
    RECT content = rect;
    Inflate(&content, -4, -4);
    // The text or picture moves one pixel right and down while the button is down: in a 75 by 23
    // button the content goes from {4, 4, 71, 19} to {5, 5, 72, 20}.
    if (down) OffsetRect(&content, 1, 1);
    // DrawControlText uses the context's current colour for enabled text, so it has to be set
    // before the call.
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (!DrawButtonImage(dc, style, image, imageType, content, true))
      DrawControlText(dc, font, text, content, ButtonTextFormat(style, true), enabled);
    if (focused) {
      // Starts from the client rectangle again and not from the content, so the focus rectangle
      // stays in place while the text shifts.
      RECT focus = rect;
      Inflate(&focus, -4, -4);
      DrawFocusRect(dc, &focus);
    }
    return;
  }
  // A group box draws its frame and its text alone: the controls inside it (which may come
  // before it in the z-order) stay seen.
  if (kind != BS_GROUPBOX) FillRect(dc, &rect, background);
  if (kind == BS_GROUPBOX) {
    HGDIOBJ old = SelectObject(dc, FontOrSystem(font));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    RECT frame = rect;
    // The top edge of the frame runs through the middle of the caption: with a text height of 13
    // it lies at 6.
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      RECT label = TextRect(dc, font, text, RECT{rect.left + 8, rect.top, rect.right - 8, rect.top + metrics.tmHeight},
                            DT_SINGLELINE | DT_LEFT | DT_TOP);
      // The label is widened by two pixels on each side for the fill, which breaks the etched line
      // around the caption. The left edge is then set back so the text starts where it was
      // measured.
      label.left -= 2;
      label.right += 2;
      FillRect(dc, &label, background);
      label.left += 2;
      DrawControlText(dc, font, text, label, DT_SINGLELINE | DT_LEFT | DT_TOP, enabled);
    }
    return;
  }
  // Check boxes and radio buttons: a 13-pixel glyph beside the text.
  const int size = 13;
  RECT box;
  // Centres the glyph on the height: in a client 20 pixels tall it runs from 3 to 16.
  box.top = rect.top + (rect.bottom - rect.top - size) / 2;
  box.bottom = box.top + size;
  bool leftText = (style & BS_LEFTTEXT) != 0;
  box.left = leftText ? rect.right - size : rect.left;
  box.right = box.left + size;
  bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
  // Only check boxes have a third state picture. An indeterminate one also gets DFCS_CHECKED from
  // the next line, because that tests for anything but unchecked.
  UINT state = radio ? DFCS_BUTTONRADIO : (check == BST_INDETERMINATE ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK);
  if (check != BST_UNCHECKED) state |= DFCS_CHECKED;
  if (pushed) state |= DFCS_PUSHED;
  if (!enabled) state |= DFCS_INACTIVE;
  if (style & BS_FLAT) state |= DFCS_FLAT;
  DrawFrameControl(dc, &box, DFC_BUTTON, state);
  RECT area = rect;
  // Four pixels separate glyph and text. In a client 100 wide the text area starts at 17, or ends
  // at 83 when BS_LEFTTEXT puts the glyph at 87.
  if (leftText) {
    area.right = box.left - 4;
  } else {
    area.left = box.right + 4;
  }
  UINT format = ButtonTextFormat(style, false);
  if (DrawButtonImage(dc, style, image, imageType, area, false)) {
    // With a picture there is no text to measure, so the focus rectangle goes around the whole
    // area beside the glyph.
    if (focused) {
      RECT focus = area;
      DrawFocusRect(dc, &focus);
    }
    return;
  }
  DrawControlText(dc, font, text, area, format, enabled);
  if (focused && !text.empty()) {
    RECT focus = TextRect(dc, font, text, area, format);
    // The focus rectangle lies one pixel outside the text and is then cut to the client, since
    // text that fills the area would push it past the edge.
    Inflate(&focus, 1, 1);
    IntersectRect(&focus, &focus, &rect);
    DrawFocusRect(dc, &focus);
  }
}

void PaintStatic(HWND window, HDC dc, HFONT font, HANDLE image) {
  DWORD style = StyleOf(window);
  DWORD kind = style & SS_TYPEMASK;
  RECT rect = ClientOf(window);
  // Plain rectangles, frames and etched lines use system colours alone and return before the
  // parent is asked for a brush.
  switch (kind) {
    case SS_BLACKRECT: Fill(dc, rect, COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: Fill(dc, rect, COLOR_3DSHADOW); return;
    case SS_WHITERECT: Fill(dc, rect, COLOR_3DHILIGHT); return;
    case SS_BLACKFRAME: FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DHILIGHT)); return;
    case SS_ETCHEDHORZ: DrawEdge(dc, &rect, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &rect, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &rect, EDGE_ETCHED, BF_RECT); return;
    default: break;
  }
  // Comes before any text is drawn, because the parent can set the text colour in the context
  // while it answers.
  HBRUSH background = ControlColor(window, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &rect, background);
  // BF_ADJUST shrinks rect by the border, so the picture or text that follows stays inside it.
  if (style & SS_SUNKEN) DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (kind == SS_BITMAP && image != nullptr) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, image);
    BITMAP info{};
    GetObjectA(image, sizeof info, &info);
    int x = rect.left, y = rect.top;
    if (style & SS_CENTERIMAGE) {
      x = (rect.left + rect.right - info.bmWidth) / 2;
      y = (rect.top + rect.bottom - info.bmHeight) / 2;
    }
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    return;
  }
  if (kind == SS_ICON) {
    if (image == nullptr) return;
    int x = rect.left, y = rect.top;
    // DrawIcon draws at the system icon size whatever the icon's own size, so the centring uses
    // the same metrics.
    if (style & SS_CENTERIMAGE) {
      x = (rect.left + rect.right - GetSystemMetrics(SM_CXICON)) / 2;
      y = (rect.top + rect.bottom - GetSystemMetrics(SM_CYICON)) / 2;
    }
    DrawIcon(dc, x, y, static_cast<HICON>(image));
    return;
  }
  // These kinds show no text. A bitmap control without a bitmap also ends here, with its
  // background filled.
  if (kind == SS_BITMAP || kind == SS_OWNERDRAW || kind == SS_ENHMETAFILE || kind == SS_USERITEM) return;
  UINT format = DT_EXPANDTABS;
  switch (kind) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    // Replaces the flags instead of adding to them, so a simple text neither wraps nor expands
    // tabs.
    case SS_SIMPLE: format = DT_SINGLELINE | DT_NOCLIP; break;
    case SS_LEFTNOWORDWRAP: break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DrawText centres vertically only with DT_SINGLELINE, so word wrapping has to be taken out. The
  // ellipsis below needs a single line for the same reason.
  if (style & SS_CENTERIMAGE) format = (format & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
  // SS_WORDELLIPSIS has both ellipsis bits set and serves as the mask; comparing the whole field
  // picks out SS_ENDELLIPSIS alone.
  if ((style & SS_WORDELLIPSIS) == SS_ENDELLIPSIS)
    format = (format & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE | DT_END_ELLIPSIS;
  DrawControlText(dc, font, TextOf(window), rect, format, IsWindowEnabled(window) != FALSE);
}

void PaintEdit(HWND window, HDC dc) {
  EditState* e = EditOf(window);
  if (e == nullptr) return;
  RECT rect = ClientOf(window);
  bool enabled = IsWindowEnabled(window) != FALSE;
  bool readOnly = (e->style & ES_READONLY) || !enabled;
  HBRUSH background = ControlColor(window, dc, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  // Read after ControlColor, so a colour the parent has set is kept. It is saved here because the
  // parts of a line switch between it and the highlight colour.
  COLORREF textColour = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  FillRect(dc, &rect, background);
  if (e->ownBorder) FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
  HGDIOBJ oldFont = SelectObject(dc, FontOrSystem(e->font));
  int mode = SetBkMode(dc, TRANSPARENT);
  // The text stays inside the formatting rectangle.
  RECT format = FormatRectOf(window, *e);
  // RestoreDC at the end undoes both the clip and the text colours set in the loop.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, format.left, format.top, format.right, format.bottom);
  std::vector<int> stops = EditTabPixels(*e);
  // Equal anchor and caret mean an empty selection. The anchor may lie on either side of the
  // caret, so the next line puts the two in order.
  bool showSelection = (e->focused || (e->style & ES_NOHIDESEL)) && e->anchor != e->caret;
  size_t from = std::min(e->anchor, e->caret), to = std::max(e->anchor, e->caret);
  int height = LineHeight(e->font);
  int width = format.right - format.left;
  // Painting starts at the first visible line of a multiline edit, with a negative firstLine taken
  // as 0, and stops at the first line that begins below the formatting rectangle.
  for (size_t i = static_cast<size_t>(std::max(0L, e->Multi() ? e->firstLine : 0L)); i < e->lines.size(); ++i) {
    long row = static_cast<long>(i) - (e->Multi() ? e->firstLine : 0);
    int y = format.top + static_cast<int>(row * height);
    if (y >= format.bottom) break;
    const EditLine& line = e->lines[i];
    std::string shown = DisplayText(*e, line.start, line.length);
    int lineWidth = EditTextWidth(*e, shown.data(), static_cast<int>(shown.size()));
    int x = format.left - e->scrollX;
    if (e->style & ES_CENTER) x = format.left + (width - lineWidth) / 2;
    if (e->style & ES_RIGHT) x = format.left + width - lineWidth;
    // The line in three parts: before, in and after the selection; tabs count from the
    // start of the line.
    size_t s = showSelection ? std::clamp(from, line.start, line.start + line.length) : line.start + line.length;
    size_t f = showSelection ? std::clamp(to, line.start, line.start + line.length) : line.start + line.length;
    auto part = [&](size_t a, size_t b, bool selected) {
      if (b <= a) return;
      std::string piece = DisplayText(*e, a, b - a);
      std::string before = DisplayText(*e, line.start, a - line.start);
      std::string through = before + piece;
      // Both edges are measured from the start of the line, because the width of a tab depends on
      // where it stands; a piece measured alone could come out too wide or too narrow.
      int px = x + EditTextWidth(*e, before.data(), static_cast<int>(before.size()));
      int pw = x + EditTextWidth(*e, through.data(), static_cast<int>(through.size())) - px;
      if (selected) {
        RECT band{px, y, px + pw, y + height};
        Fill(dc, band, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else {
        SetTextColor(dc, textColour);
      }
      // The last argument is the origin of the tab stops. It is the line's x and not the piece's,
      // so a tab reaches the same stop however the selection splits the line.
      TabbedTextOutA(dc, px, y, piece.data(), static_cast<int>(piece.size()), static_cast<int>(stops.size()),
                     stops.empty() ? nullptr : stops.data(), x);
    };
    part(line.start, s, false);
    part(s, f, true);
    part(f, line.start + line.length, false);
    if (!e->Multi()) break;
  }
  RestoreDC(dc, saved);
  SetBkMode(dc, mode);
  SelectObject(dc, oldFont);
}

void PaintListBox(HWND window, HDC dc) {
  ListState* list = ListOf(window);
  if (list == nullptr) return;
  RECT rect = ClientOf(window);
  HBRUSH background = ControlColor(window, dc, WM_CTLCOLORLISTBOX);
  COLORREF textColour = GetTextColor(dc);
  FillRect(dc, &rect, background);
  HGDIOBJ oldFont = SelectObject(dc, FontOrSystem(list->font));
  int mode = SetBkMode(dc, TRANSPARENT);
  // Tab stops are in dialog units: a quarter of the font's average width each.
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  std::vector<int> stops;
  for (int stop : list->tabStops) stops.push_back(stop * metrics.tmAveCharWidth / 4);
  // Without stops of its own the list uses a single one of 32 units, which repeats at equal
  // distances: 48 pixels at an average width of 6. It also ensures that the tabbed drawing below
  // has at least one stop.
  if ((list->style & LBS_USETABSTOPS) && stops.empty()) stops.push_back(32 * metrics.tmAveCharWidth / 4);
  for (int i = list->top; i < list->Count(); ++i) {
    RECT item;
    // The loop ends at the first item that starts below or right of the client, which relies on
    // ItemRect placing later items further down or to the right.
    if (!ItemRect(window, *list, i, item) || item.top >= rect.bottom || item.left >= rect.right) break;
    // A multiple selection is kept as a flag in each item, a single one as an index in the list.
    bool selected = list->MultiSel() ? list->items[static_cast<size_t>(i)].selected : i == list->selected;
    bool focusItem = list->focused && i == list->caret;
    if (list->OwnerDraw()) {
      DRAWITEMSTRUCT draw{};
      // The list of a combo box speaks for the combo: type and id are the combo's, and the message
      // goes to the combo instead of the list's own parent. Only hwndItem still names the list.
      draw.CtlType = list->combo != nullptr ? ODT_COMBOBOX : ODT_LISTBOX;
      draw.CtlID = static_cast<UINT>(IdOf(list->combo != nullptr ? list->combo : window));
      draw.itemID = static_cast<UINT>(i);
      draw.itemAction = ODA_DRAWENTIRE;
      draw.itemState =
          (selected ? ODS_SELECTED : 0) | (focusItem ? ODS_FOCUS : 0) | (IsWindowEnabled(window) ? 0 : ODS_DISABLED);
      draw.hwndItem = window;
      draw.hDC = dc;
      draw.rcItem = item;
      draw.itemData = list->items[static_cast<size_t>(i)].data;
      HWND receiver = list->combo != nullptr ? list->combo : NotifyWindow(window);
      if (receiver != nullptr) SendMessageA(receiver, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
      // The owner draws the selection and focus of its items itself, so the drawing below is
      // skipped.
      continue;
    }
    if (selected) {
      Fill(dc, item, COLOR_HIGHLIGHT);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      // Set again for each unselected item, because a selected one before it leaves the highlight
      // colour in the context.
      SetTextColor(dc, IsWindowEnabled(window) ? textColour : GetSysColor(COLOR_GRAYTEXT));
    }
    const std::string& text = list->items[static_cast<size_t>(i)].text;
    if (list->style & LBS_USETABSTOPS) {
      // The tab stops count from where the text starts, two pixels inside the item, and not from
      // the client's edge.
      TabbedTextOutA(dc, item.left + 2, item.top, text.c_str(), static_cast<int>(text.size()),
                     static_cast<int>(stops.size()), stops.data(), item.left + 2);
    } else {
      TextOutA(dc, item.left + 2, item.top, text.c_str(), static_cast<int>(text.size()));
    }
    if (focusItem) DrawFocusRect(dc, &item);
  }
  SetBkMode(dc, mode);
  SelectObject(dc, oldFont);
}

void PaintComboBox(HWND window, HDC dc) {
  ComboState* c = ComboOf(window);
  if (c == nullptr) return;
  RECT rect = ClientOf(window);
  bool enabled = IsWindowEnabled(window) != FALSE;
  HBRUSH face = ControlColor(window, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &rect, face);
  RECT field = rect;
  // The field takes the item height plus 6, and what lies below it keeps the face colour.
  field.bottom = c->itemHeight + 6;
  DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  HBRUSH background =
      ControlColor(window, dc, (c->style & 3) == CBS_DROPDOWNLIST && !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  // Read after the second ControlColor call, since the text colour wanted is the one that belongs
  // to the field, not to the face.
  COLORREF textColour = GetTextColor(dc);
  FillRect(dc, &field, background);
  if ((c->style & 3) != CBS_SIMPLE) {
    RECT button = c->buttonRect;
    DrawFrameControl(dc, &button, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (c->dropped ? DFCS_PUSHED | DFCS_FLAT : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
  // Only a drop-down list paints its selected item here; for the other two kinds the painting ends
  // with the field and the button.
  if ((c->style & 3) != CBS_DROPDOWNLIST || c->list == nullptr) return;
  // With an item height of 13 the field runs from 0 to 19, the sunken edge leaves 2 to 17, and one
  // more pixel on each side gives 3 to 16: exactly the 13 an item needs.
  RECT sel{field.left + 1, field.top + 1, c->buttonRect.left - 1, field.bottom - 1};
  // LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected, so each use below checks for
  // a negative index.
  int selected = static_cast<int>(SendMessageA(c->list, LB_GETCURSEL, 0, 0));
  // While the list is dropped the highlight belongs to the list, so the field shows its item
  // plainly.
  bool highlight = c->focused && !c->dropped;
  if (c->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_COMBOBOX;
    draw.CtlID = static_cast<UINT>(IdOf(window));
    draw.itemID = static_cast<UINT>(selected);
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    draw.hwndItem = window;
    draw.hDC = dc;
    draw.rcItem = sel;
    // Without a selection the data is 0 and the list is not asked, as its LB_ERR would reach the
    // owner as item data. The itemID is then all ones, the usual sign for no item.
    draw.itemData =
        selected >= 0 ? static_cast<ULONG_PTR>(SendMessageA(c->list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0))
                      : 0;
    HWND parent = NotifyWindow(window);
    if (parent != nullptr) SendMessageA(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
    return;
  }
  if (highlight) {
    Fill(dc, sel, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    SetTextColor(dc, enabled ? textColour : GetSysColor(COLOR_GRAYTEXT));
  }
  if (selected >= 0) {
    LRESULT length = SendMessageA(c->list, LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0);
    // LB_GETTEXT also writes a final zero, so the buffer is one longer than the text: a length of
    // 3 needs 4 bytes, and the resize below cuts it back to 3. An error from LB_GETTEXTLEN counts
    // as length 0.
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    SendMessageA(c->list, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    RECT textRect{sel.left + 1, sel.top, sel.right, sel.bottom};
    HGDIOBJ old = SelectObject(dc, FontOrSystem(c->font));
    int mode = SetBkMode(dc, TRANSPARENT);
    // DT_NOPREFIX shows an ampersand in an item as it is instead of underlining the next letter.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
  }
  if (highlight) DrawFocusRect(dc, &sel);
}

namespace {

// A bar's face in `rect`: the checked shaft, the arrow buttons at its ends and the thumb.
void PaintBar(HDC dc, const RECT& rect, bool vertical, const ScrollBarData& data, bool enabled) {
  // Length runs along the bar and breadth across it, so both directions share the same arithmetic.
  int length = vertical ? rect.bottom - rect.top : rect.right - rect.left;
  int breadth = vertical ? rect.right - rect.left : rect.bottom - rect.top;
  if (length <= 0 || breadth <= 0) return;
  // Arrow buttons are square until the bar is too short for two of them: with a breadth of 16 and
  // a length of 20 each gets 10 and no shaft is left between.
  int arrow = std::min(breadth, length / 2);
  // The shaft: a checker of the face and highlight colours (the highlight where x + y is even).
  static const WORD checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, checker);
  HBRUSH shaft = pattern ? CreatePatternBrush(pattern) : nullptr;
  if (shaft) {
    // A monochrome pattern takes the text colour for its clear bits and the background colour for
    // its set bits at the time of the fill, so both are set before FillRect and put back after it.
    COLORREF text = SetTextColor(dc, GetSysColor(COLOR_3DFACE));
    COLORREF back = SetBkColor(dc, GetSysColor(COLOR_3DHILIGHT));
    FillRect(dc, &rect, shaft);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    DeleteObject(shaft);
  } else {
    FillRect(dc, &rect, GetSysColorBrush(COLOR_SCROLLBAR));
  }
  // The brush keeps its own copy of the pattern, so the bitmap is deleted separately, including
  // when the brush could not be made.
  if (pattern) DeleteObject(pattern);
  RECT first = vertical ? RECT{rect.left, rect.top, rect.right, rect.top + arrow}
                        : RECT{rect.left, rect.top, rect.left + arrow, rect.bottom};
  RECT last = vertical ? RECT{rect.left, rect.bottom - arrow, rect.right, rect.bottom}
                       : RECT{rect.right - arrow, rect.top, rect.right, rect.bottom};
  // Each arrow can be disabled on its own through disabledArrows; a disabled bar greys both.
  UINT inactive = enabled ? 0 : DFCS_INACTIVE;
  DrawFrameControl(dc, &first, DFC_SCROLL,
                   (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) |
                       ((data.disabledArrows & ESB_DISABLE_LTUP) ? DFCS_INACTIVE : inactive));
  DrawFrameControl(dc, &last, DFC_SCROLL,
                   (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) |
                       ((data.disabledArrows & ESB_DISABLE_RTDN) ? DFCS_INACTIVE : inactive));
  ScrollGeometry g = GeometryOf(data, length, arrow);
  // thumbStart counts from the start of the bar, arrow included, and so is added to the bar's
  // edge. A disabled bar, or a thumb length of 0, leaves the bare shaft.
  if (g.thumbLength > 0 && enabled) {
    RECT thumb = vertical
                     ? RECT{rect.left, rect.top + g.thumbStart, rect.right, rect.top + g.thumbStart + g.thumbLength}
                     : RECT{rect.left + g.thumbStart, rect.top, rect.left + g.thumbStart + g.thumbLength, rect.bottom};
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

}  // namespace

void PaintScrollBar(HWND window, HDC dc) {
  ScrollBarData data;
  if (!GetBar(window, SB_CTL, data)) return;
  RECT rect = ClientOf(window);
  bool vertical = (StyleOf(window) & SBS_VERT) != 0;
  // A range with no room to move, such as 0 to 0, paints the bar as disabled even when the window
  // is enabled.
  bool enabled = IsWindowEnabled(window) && data.max > data.min;
  ControlColor(window, dc, WM_CTLCOLORSCROLLBAR);
  PaintBar(dc, rect, vertical, data, enabled);
}

// Paints a scroll bar that belongs to a window's frame, in the rectangle the caller gives in the
// context's coordinates. Unlike the control, it is painted even when no data is found, from a
// default ScrollBarData, and WindowBarScrolls decides whether it looks enabled.
void PaintWindowScrollBar(HWND window, HDC dc, int bar, const RECT& place) {
  ScrollBarData data;
  if (!GetBar(window, bar, data)) data = ScrollBarData{};
  PaintBar(dc, place, bar == SB_VERT, data, WindowBarScrolls(window, data));
}

}  // namespace vrctl
