// Trackbar: a thumb that slides along a channel between a minimum and a maximum, with
// tick marks and an optional selection range. Keys and the mouse move it and report to
// the parent with WM_HSCROLL (WM_VSCROLL when vertical) and the TB_* codes.
#include <algorithm>
#include <vector>
#include "comctl_internal.h"

namespace vrcomctl {
namespace {

// State of one trackbar window, and the flow around it. Messages arrive in TrackbarProc, which
// changes these fields, and Paint draws from them. PixelOf and ValueAt convert between values and
// pixels along the channel that ChannelRect lays out, so drawing, hit testing and dragging agree.
// Moves by key or mouse go through SetPosition first and Notify second, so a parent that asks for
// TBM_GETPOS in its handler gets the new value.
struct Trackbar {
  int min = 0;
  int max = 100;
  // Kept within min and max by SetPosition, which the range messages call again after changing
  // either end.
  int pos = 0;
  int line = 1;
  int page = 20;
  int ticFreq = 1;
  std::vector<int> tics;        // explicit tick marks besides the two ends
  std::vector<DWORD> ticArray;  // what TBM_GETPTICS answered; kept while the ticks stay the same
  int selStart = 0;
  int selEnd = 0;
  int thumbLength = 21;
  bool dragging = false;
  // Pixels between the thumb's centre and the point where it was grabbed.
  int dragOffset = 0;
  bool focused = false;
};

// Short side of the thumb and room at each end of the channel.
constexpr int kThumbWidth = 11;
// Half the thumb is 5 pixels, so the inset of 8 keeps the whole thumb inside the client area at
// both ends.
constexpr int kChannelInset = 8;

bool Vertical(HWND window) { return (Style(window) & TBS_VERT) != 0; }

// With the default thumb length of 21 and no ticks above, middle is 4 + 10 = 14 and the channel
// covers 12 to 16 across. A client 200 wide gives 8 to 192 along.
void ChannelRect(HWND window, const Trackbar& t, RECT& channel) {
  RECT client;
  GetClientRect(window, &client);
  DWORD style = Style(window);
  int across = (style & (TBS_TOP | TBS_BOTH)) ? 8 : 4;  // room for ticks on the top or left
  int middle = across + t.thumbLength / 2;
  if (Vertical(window)) {
    channel = {middle - 2, client.top + kChannelInset, middle + 2, client.bottom - kChannelInset};
  } else {
    channel = {client.left + kChannelInset, middle - 2, client.right - kChannelInset, middle + 2};
  }
}

// Pixel along the channel of a value.
int PixelOf(HWND window, const Trackbar& t, int value) {
  RECT channel;
  ChannelRect(window, t, channel);
  int start = Vertical(window) ? channel.top : channel.left;
  // One less than the channel's extent, so that max falls on its last pixel and not one past it.
  // In a channel from 8 to 192 the length is 183, and 50 of 0..100 lies at 8 + 50 * 183 / 100 =
  // 99.
  int length = (Vertical(window) ? channel.bottom - channel.top : channel.right - channel.left) - 1;
  if (t.max <= t.min) return start;
  return start + static_cast<int>(static_cast<long long>(value - t.min) * length / (t.max - t.min));
}

// The inverse of PixelOf, rounded to the nearest value by adding half the length before dividing.
// With a channel from 8 to 192 and a range of 0..100, pixel 99 gives (91 * 100 + 91) / 183 = 50.
int ValueAt(HWND window, const Trackbar& t, int pixel) {
  RECT channel;
  ChannelRect(window, t, channel);
  int start = Vertical(window) ? channel.top : channel.left;
  int length = (Vertical(window) ? channel.bottom - channel.top : channel.right - channel.left) - 1;
  // A channel with no room or an empty range has nothing to divide by.
  if (length <= 0 || t.max <= t.min) return t.min;
  long long v = t.min + (static_cast<long long>(pixel - start) * (t.max - t.min) + length / 2) / length;
  // The mouse can be dragged past either end of the channel, so the result is held to the range.
  return static_cast<int>(std::clamp<long long>(v, t.min, t.max));
}

// Centred on the pixel of the position: at 99 the thumb covers 94 to 105, which is 11 pixels.
void ThumbRect(HWND window, const Trackbar& t, RECT& thumb) {
  RECT channel;
  ChannelRect(window, t, channel);
  int at = PixelOf(window, t, t.pos);
  // Must match the value in ChannelRect, or the channel no longer runs through the middle of the
  // thumb.
  int across = (Style(window) & (TBS_TOP | TBS_BOTH)) ? 8 : 4;
  if (Vertical(window)) {
    thumb = {across, at - kThumbWidth / 2, across + t.thumbLength, at - kThumbWidth / 2 + kThumbWidth};
  } else {
    thumb = {at - kThumbWidth / 2, across, at - kThumbWidth / 2 + kThumbWidth, across + t.thumbLength};
  }
}

// The tick positions, ends excluded, in increasing order.
std::vector<int> AllTics(HWND window, const Trackbar& t) {
  std::vector<int> all = t.tics;
  // A frequency of zero or less would never reach max, so it adds no ticks. The counter is 64 bits
  // wide so that stepping past a max near the int limit cannot wrap. Range 0..10 with frequency 3
  // gives 3, 6 and 9.
  if ((Style(window) & TBS_AUTOTICKS) && t.ticFreq > 0)
    for (long long v = static_cast<long long>(t.min) + t.ticFreq; v < t.max; v += t.ticFreq)
      all.push_back(static_cast<int>(v));
  std::sort(all.begin(), all.end());
  // An explicit tick may coincide with an automatic one. unique drops neighbours only, so the sort
  // has to come first.
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

// The position travels in the high word and so keeps 16 bits; TBM_GETPOS gives the full value. The
// window in lParam tells the parent that a control sent the message and not its own scroll bar.
void Notify(HWND window, int code, int pos) {
  HWND parent = vrctl::NotifyWindow(window);
  if (!parent) return;
  SendMessageA(parent, Vertical(window) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
               reinterpret_cast<LPARAM>(window));
}

// Sends nothing to the parent, so TBM_SETPOS and the range messages stay silent. Callers may pass
// a target outside the range: 115 in 0..100 becomes 100.
void SetPosition(HWND window, Trackbar& t, int value) {
  // clamp requires its lower bound not to exceed the upper one. If max was set below min, the
  // position is pinned to min.
  value = std::clamp(value, t.min, std::max(t.min, t.max));
  if (value != t.pos) {
    t.pos = value;
    InvalidateRect(window, nullptr, FALSE);
  }
}

// LineTo leaves out its end point, so exactly length pixels are drawn.
void DrawTick(HDC dc, bool vertical, int at, int from, int length) {
  if (vertical) {
    MoveToEx(dc, from, at, nullptr);
    LineTo(dc, from + length, at);
  } else {
    MoveToEx(dc, at, from, nullptr);
    LineTo(dc, at, from + length);
  }
}

// Draws from back to front: background, channel, selection, ticks, thumb, focus.
void Paint(HWND window, Trackbar& t, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  DWORD style = Style(window);
  bool vertical = Vertical(window);
  RECT channel;
  ChannelRect(window, t, channel);
  // BF_ADJUST shrinks this copy to the inside of the sunken edge, which is then filled and also
  // bounds the selection across the channel.
  RECT edge = channel;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, &edge, GetSysColorBrush(COLOR_WINDOW));
  if ((style & TBS_ENABLESELRANGE) && t.selEnd > t.selStart) {
    RECT sel = edge;
    if (vertical) {
      sel.top = PixelOf(window, t, t.selStart);
      // The bottom and right of a RECT are exclusive; the extra pixel includes the end of the
      // selection.
      sel.bottom = PixelOf(window, t, t.selEnd) + 1;
    } else {
      sel.left = PixelOf(window, t, t.selStart);
      sel.right = PixelOf(window, t, t.selEnd) + 1;
    }
    FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  if (!(style & TBS_NOTICKS)) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    std::vector<int> tics = AllTics(window, t);
    // The ends go in as first and last entry, which is how the loop below knows to draw them 4
    // pixels long and the others 3.
    tics.insert(tics.begin(), t.min);
    tics.push_back(t.max);
    int across = (style & (TBS_TOP | TBS_BOTH)) ? 8 : 4;
    bool before = (style & (TBS_TOP | TBS_BOTH)) != 0;
    // Ticks go below or to the right unless TBS_TOP moves them to the other side; TBS_BOTH draws
    // both rows.
    bool after = (style & TBS_BOTH) || !(style & TBS_TOP);
    for (size_t n = 0; n < tics.size(); ++n) {
      // Explicit ticks outlive a change of range, so some may now lie outside it.
      if (tics[n] < t.min || tics[n] > t.max) continue;
      int at = PixelOf(window, t, tics[n]);
      int length = (n == 0 || n + 1 == tics.size()) ? 4 : 3;
      // With the default sizes the thumb ends at 25 across and these ticks start at 26.
      if (after) DrawTick(dc, vertical, at, across + t.thumbLength + 1, length);
      if (before) DrawTick(dc, vertical, at, across - 1 - length, length);
    }
    // A pen must be out of the device context before it can be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  if (!(style & TBS_NOTHUMB)) {
    RECT thumb;
    ThumbRect(window, t, thumb);
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  if (t.focused) {
    RECT focus = client;
    DrawFocusRect(dc, &focus);
  }
}

}  // namespace

// KeepState sees each message first, and when it returns true its answer is final. Until the
// window has state, the default procedure handles everything else.
LRESULT CALLBACK TrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT kept = 0;
  if (KeepState<Trackbar>(window, message, wParam, lParam, kept)) return kept;
  Trackbar* t = StateOf<Trackbar>(window);
  if (!t) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    // Paint fills the whole client area itself; erasing beforehand would just flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(window, wParam, [&](HDC dc) { Paint(window, *t, dc); });
    // Inside a dialog this brings the arrow keys here instead of letting them move the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      t->focused = message == WM_SETFOCUS;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_GETPOS: return t->pos;
    case TBM_GETRANGEMIN: return t->min;
    case TBM_GETRANGEMAX: return t->max;
    case TBM_SETPOS: SetPosition(window, *t, static_cast<int>(lParam)); return 0;
    case TBM_SETRANGE:
      // Both ends are packed as signed 16-bit halves, so a low word of 0xFFF6 means -10.
      // TBM_SETRANGEMIN and TBM_SETRANGEMAX take a full int.
      t->min = static_cast<SHORT>(LOWORD(lParam));
      t->max = static_cast<SHORT>(HIWORD(lParam));
      SetPosition(window, *t, t->pos);
      // The thumb and ticks move with the range even when the position itself does not change.
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (message == TBM_SETRANGEMIN ? t->min : t->max) = static_cast<int>(lParam);
      SetPosition(window, *t, t->pos);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_SETTIC: {
      int at = static_cast<int>(lParam);
      // The ends themselves are accepted.
      if (at < t->min || at > t->max) return FALSE;
      t->tics.push_back(at);
      InvalidateRect(window, nullptr, FALSE);
      return TRUE;
    }
    case TBM_CLEARTICS:
      t->tics.clear();
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_SETTICFREQ:
      t->ticFreq = static_cast<int>(wParam);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_GETNUMTICS:
      if (Style(window) & TBS_NOTICKS) return 0;
      // The two ends are counted here but are not part of AllTics.
      return static_cast<LRESULT>(AllTics(window, *t).size() + 2);
    case TBM_GETPTICS: {
      // The caller reads TBM_GETNUMTICS - 2 positions through the pointer, so the array is
      // the control's own and stays where it is until the ticks change.
      std::vector<int> tics = AllTics(window, *t);
      // Compares lengths as well as values. Assigning only on a difference keeps a pointer handed
      // out earlier valid.
      if (!std::equal(tics.begin(), tics.end(), t->ticArray.begin(), t->ticArray.end(),
                      [](int a, DWORD b) { return static_cast<DWORD>(a) == b; }))
        t->ticArray.assign(tics.begin(), tics.end());
      return t->ticArray.empty() ? 0 : reinterpret_cast<LRESULT>(t->ticArray.data());
    }
    case TBM_GETTIC: {
      std::vector<int> tics = AllTics(window, *t);
      // Index 0 is the first entry of AllTics, not the minimum.
      return wParam < tics.size() ? tics[wParam] : -1;
    }
    case TBM_GETTICPOS: {
      std::vector<int> tics = AllTics(window, *t);
      return wParam < tics.size() ? PixelOf(window, *t, tics[wParam]) : -1;
    }
    case TBM_SETSEL:
      t->selStart = static_cast<SHORT>(LOWORD(lParam));
      t->selEnd = static_cast<SHORT>(HIWORD(lParam));
      // wParam says whether to redraw at once, here and in the other selection messages.
      if (wParam) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
      (message == TBM_SETSELSTART ? t->selStart : t->selEnd) = static_cast<int>(lParam);
      if (wParam) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_GETSELSTART: return t->selStart;
    case TBM_GETSELEND: return t->selEnd;
    case TBM_CLEARSEL:
      t->selStart = t->selEnd = 0;
      if (wParam) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_SETPAGESIZE:
    case TBM_SETLINESIZE: {
      int& slot = message == TBM_SETPAGESIZE ? t->page : t->line;
      int old = slot;
      slot = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return t->page;
    case TBM_GETLINESIZE: return t->line;
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return 0;
      if (message == TBM_GETTHUMBRECT)
        ThumbRect(window, *t, *rect);
      else
        ChannelRect(window, *t, *rect);
      return 0;
    }
    case TBM_SETTHUMBLENGTH:
      // Without TBS_FIXEDLENGTH the length stays as it is.
      if (Style(window) & TBS_FIXEDLENGTH) t->thumbLength = std::max(4, static_cast<int>(wParam));
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case TBM_GETTHUMBLENGTH: return t->thumbLength;
    case WM_KEYDOWN: {
      // TB_LINEUP is 0, so -1 marks a key the control does not handle.
      int code = -1, target = t->pos;
      switch (wParam) {
        case VK_LEFT:
        case VK_UP:
          code = TB_LINEUP;
          target = t->pos - t->line;
          break;
        case VK_RIGHT:
        case VK_DOWN:
          code = TB_LINEDOWN;
          target = t->pos + t->line;
          break;
        case VK_PRIOR:
          code = TB_PAGEUP;
          target = t->pos - t->page;
          break;
        case VK_NEXT:
          code = TB_PAGEDOWN;
          target = t->pos + t->page;
          break;
        case VK_HOME:
          code = TB_TOP;
          target = t->min;
          break;
        case VK_END:
          code = TB_BOTTOM;
          target = t->max;
          break;
      }
      if (code < 0) return DefWindowProcA(window, message, wParam, lParam);
      // The target may lie beyond the range and is clamped here. The parent is told even if the
      // thumb was already at the end.
      SetPosition(window, *t, target);
      Notify(window, code, 0);
      return 0;
    }
    // Closes the run of messages that a held key produced.
    case WM_KEYUP:
      switch (wParam) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: Notify(window, TB_ENDTRACK, 0); return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_LBUTTONDOWN: {
      SetFocus(window);
      // The coordinates are signed; they go negative when the mouse is left of or above the client
      // area.
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      RECT thumb;
      ThumbRect(window, *t, thumb);
      int along = Vertical(window) ? pt.y : pt.x;
      if (PtInRect(&thumb, pt)) {
        t->dragging = true;
        // Keeps the thumb from jumping to the pointer. Grabbed at 102 with its centre at 99, the
        // offset is 3, and a move to 110 places the centre at 107.
        t->dragOffset = along - PixelOf(window, *t, t->pos);
        SetCapture(window);
        return 0;
      }
      // A click beside the thumb moves it a page toward the click.
      bool before = along < PixelOf(window, *t, t->pos);
      SetPosition(window, *t, t->pos + (before ? -t->page : t->page));
      Notify(window, before ? TB_PAGEUP : TB_PAGEDOWN, 0);
      // Capture brings the button release here even from outside the window, so TB_ENDTRACK still
      // follows.
      SetCapture(window);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (t->dragging) {
        int along = Vertical(window) ? static_cast<SHORT>(HIWORD(lParam)) : static_cast<SHORT>(LOWORD(lParam));
        int value = ValueAt(window, *t, along - t->dragOffset);
        // Several pixels can map to one value; the parent hears about changes only.
        if (value != t->pos) {
          SetPosition(window, *t, value);
          Notify(window, TB_THUMBTRACK, t->pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      // Without capture the press did not start here, or the tracking was already broken off.
      if (GetCapture() != window) return 0;
      // Has to come before ReleaseCapture, whose WM_CAPTURECHANGED clears the flag and would lose
      // the final TB_THUMBPOSITION.
      if (t->dragging) {
        t->dragging = false;
        Notify(window, TB_THUMBPOSITION, t->pos);
      }
      ReleaseCapture();
      Notify(window, TB_ENDTRACK, 0);
      return 0;
    // Losing the capture ends the drag and leaves the thumb where it last was.
    case WM_CAPTURECHANGED: t->dragging = false; return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace vrcomctl
