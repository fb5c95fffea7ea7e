// Scroll bars: the scroll bar control (SB_CTL) and the horizontal and vertical bars of
// windows (WS_HSCROLL, WS_VSCROLL), their ranges, page and position, and the WM_HSCROLL /
// WM_VSCROLL codes that the mouse and the keys give.
#include <algorithm>
#include <map>
#include <mutex>
#include "ctl_common.h"
#include "ctl_paint.h"
#include "ctl_scrollbar.h"
#include "userinternal.h"
#include "heldlock.h"

namespace vrctl {
namespace {

// Keeps the numbers of scroll bars and turns mouse and key input into scroll messages for the
// parent. A control's record is the state of its window, while the bars of ordinary windows live
// in one map that BarOf searches. Code that sets a range, page or position writes it into the
// record, runs Normalize and then redraws if asked. GeometryOf turns the numbers into thumb pixels
// and PositionAt turns pixels back, so hit testing and dragging agree. A drag starts in
// WM_LBUTTONDOWN, and the tracking fields carry it to WM_LBUTTONUP.
std::mutex& BarLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
// The bars of windows, by window and bar; a window's entry goes with its last message.
std::map<std::pair<HWND, int>, ScrollBarData>& WindowBars() {
  // Never deleted, so the map can still be used while static objects are destroyed at exit. A
  // std::map keeps its entries in place when others are added, which the pointers handed out by
  // BarOf rely on.
  static auto* bars = new std::map<std::pair<HWND, int>, ScrollBarData>;
  return *bars;
}

// Goes by the class name, ignoring case. A longer name is cut to 15 characters and so can't match
// by accident.
bool IsControl(HWND window) {
  char name[16];
  return GetClassNameA(window, name, sizeof name) > 0 && lstrcmpiA(name, "ScrollBar") == 0;
}

// The record of a bar; null (with the last error set) when there is none.
ScrollBarData* BarOf(HWND window, int bar, bool create) {
  if (!IsWindow(window)) return nullptr;
  if (bar == SB_CTL) {
    if (!IsControl(window)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return StateOf<ScrollBarData>(window);
  }
  if (bar != SB_HORZ && bar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A window handle can come back for a new window: the marker property, which goes with
  // the window, tells whether an entry belongs to this one.
  static const char kMarker[] = "VrScrollBars";
  bool fresh = GetPropA(window, kMarker) == nullptr;
  if (fresh) SetPropA(window, kMarker, reinterpret_cast<HANDLE>(1));
  vruser::HeldLock<std::mutex> guard(BarLock());
  // Both entries go at once, because the marker is set by the first call for either bar: dropping
  // just the requested one would leave the other with the numbers of an earlier window.
  if (fresh) {
    WindowBars().erase(std::make_pair(window, SB_HORZ));
    WindowBars().erase(std::make_pair(window, SB_VERT));
  }
  auto key = std::make_pair(window, bar);
  auto it = WindowBars().find(key);
  // An existing entry is returned even if the style bit is now off, so a bar that FollowRange hid
  // keeps its numbers.
  if (it != WindowBars().end()) return &it->second;
  DWORD style = StyleOf(window);
  bool shown = (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
  // Readers pass create as false and fail for a bar the window doesn't show; setters pass true, so
  // a range can be given before the bar appears.
  if (!create && !shown) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return nullptr;
  }
  return &WindowBars()[key];
}

// The page is at most the range's size; the position stays within min .. max - page + 1.
void Normalize(ScrollBarData& data) {
  // With 0..99, page 10 and position 95, span is 100, maxPos is 99 - 9 = 90 and the position
  // becomes 90. The page is limited first because maxPos depends on it. The lower bound comes
  // last, so an inverted range leaves the position at min.
  int span = data.max - data.min + 1;
  if (span < 0) span = 0;
  if (data.page > static_cast<UINT>(span)) data.page = static_cast<UINT>(span);
  int maxPos = data.max - std::max(static_cast<int>(data.page) - 1, 0);
  if (data.pos > maxPos) data.pos = maxPos;
  if (data.pos < data.min) data.pos = data.min;
}

void Redraw(HWND window, int bar) {
  if (bar == SB_CTL) {
    InvalidateRect(window, nullptr, TRUE);
  } else {
    // A window's own bars lie in its non-client area, which InvalidateRect doesn't reach;
    // RDW_FRAME has that area repainted.
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }
}

// A window's bar that could scroll (or had SIF_DISABLENOSCROLL) comes and goes with its
// range: it is shown when the range exceeds the page.
void FollowRange(HWND window, int bar, const ScrollBarData& data, bool disableNoScroll) {
  if (bar == SB_CTL) return;
  // For 0..99 a page of 99 still needs the bar, but a page of 100 shows everything. The first test
  // also keeps a negative difference from being cast to a huge unsigned number.
  bool needed = data.max > data.min && data.page <= static_cast<UINT>(data.max - data.min);
  if (disableNoScroll) {
    ShowScrollBar(window, bar, TRUE);
    EnableScrollBar(window, static_cast<UINT>(bar), needed ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    return;
  }
  ShowScrollBar(window, bar, needed ? TRUE : FALSE);
}

int SendScroll(HWND control, int code, int pos) {
  HWND parent = GetParent(control);
  if (parent == nullptr) return 0;
  UINT message = (StyleOf(control) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  // The position travels in the 16-bit high word, so 70000 arrives as 4464; during a drag the
  // parent can read the full value through GetScrollInfo with SIF_TRACKPOS. The control's handle
  // in lParam tells it apart from a window's own bar.
  SendMessageA(parent, message, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(control));
  return 0;
}

}  // namespace

void ForgetWindowBars(HWND window) {
  vruser::HeldLock<std::mutex> guard(BarLock());
  // Erasing a missing entry does nothing, so windows that never had a bar can be passed too.
  // Pointers from BarOf to these entries are invalid afterwards.
  WindowBars().erase(std::make_pair(window, SB_HORZ));
  WindowBars().erase(std::make_pair(window, SB_VERT));
}

LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT kept = 0;
  if (KeepState<ScrollBarData>(window, message, wParam, lParam, kept)) return kept;
  auto* data = StateOf<ScrollBarData>(window);
  if (data == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  bool vertical = (StyleOf(window) & SBS_VERT) != 0;
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // Answers the old position and sends the parent nothing, so a parent may set the position
    // while it handles a scroll message without starting a loop.
    case SBM_SETPOS: {
      int old = data->pos;
      data->pos = static_cast<int>(wParam);
      Normalize(*data);
      if (lParam) Redraw(window, SB_CTL);
      return old;
    }
    case SBM_GETPOS: return data->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = data->pos;
      data->min = static_cast<int>(wParam);
      data->max = static_cast<int>(lParam);
      // A smaller range can move the position: at 80 with no page, a new range of 0..50 leaves it
      // at 50, and the answer is still 80.
      Normalize(*data);
      if (message == SBM_SETRANGEREDRAW) Redraw(window, SB_CTL);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam != 0) *reinterpret_cast<int*>(wParam) = data->min;
      if (lParam != 0) *reinterpret_cast<int*>(lParam) = data->max;
      return 0;
    case SBM_ENABLE_ARROWS:
      data->disabledArrows = static_cast<UINT>(wParam);
      Redraw(window, SB_CTL);
      return TRUE;
    case SBM_SETSCROLLINFO:
      // Shares the mask handling and limits of the public function; wParam is the redraw flag.
      return SetScrollInfo(window, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: return GetScrollInfo(window, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
    case WM_KEYDOWN: {
      int code = -1;
      switch (wParam) {
        case VK_UP: code = vertical ? SB_LINEUP : -1; break;
        case VK_LEFT: code = vertical ? -1 : SB_LINELEFT; break;
        case VK_DOWN: code = vertical ? SB_LINEDOWN : -1; break;
        case VK_RIGHT: code = vertical ? -1 : SB_LINERIGHT; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
      }
      // Arrow keys across the bar's axis work as well: VK_LEFT in a vertical bar is -1 after the
      // switch and becomes SB_LINEUP here.
      if (vertical && (wParam == VK_LEFT || wParam == VK_RIGHT)) code = wParam == VK_LEFT ? SB_LINEUP : SB_LINEDOWN;
      if (!vertical && (wParam == VK_UP || wParam == VK_DOWN)) code = wParam == VK_UP ? SB_LINEUP : SB_LINEDOWN;
      // SB_LINEUP is 0, so only a negative code can mean that the key does nothing.
      if (code >= 0) {
        // The record's position isn't changed here; the parent must set the new one in answer to
        // the message.
        SendScroll(window, code, 0);
        SendScroll(window, SB_ENDSCROLL, 0);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      // The arrows at the ends scroll by a line, the shaft by a page, the thumb tracks.
      RECT client;
      GetClientRect(window, &client);
      int length = vertical ? client.bottom : client.right;
      int breadth = vertical ? client.right : client.bottom;
      int at = vertical ? static_cast<short>(HIWORD(lParam)) : static_cast<short>(LOWORD(lParam));
      // Arrow buttons are square unless the bar is too short: with breadth 16 and length 20 each
      // gets 10 pixels and no shaft is left.
      int arrow = std::min(breadth, length / 2);
      ScrollGeometry geometry = GeometryOf(*data, length, arrow);
      if (at < arrow) {
        // SB_LINEUP and SB_PAGEUP have the same values as SB_LINELEFT and SB_PAGELEFT, so these
        // codes serve both directions.
        SendScroll(window, SB_LINEUP, 0);
      } else if (at >= length - arrow) {
        SendScroll(window, SB_LINEDOWN, 0);
      } else if (at < geometry.thumbStart) {
        SendScroll(window, SB_PAGEUP, 0);
      } else if (at >= geometry.thumbStart + geometry.thumbLength) {
        SendScroll(window, SB_PAGEDOWN, 0);
      } else {
        data->tracking = true;
        // Remembers where the thumb was gripped, so it doesn't jump to the pointer. Gripped at 46
        // with the thumb at 40, the offset is 6, and a move to 56 asks for a thumb start of 50.
        data->trackOffset = at - geometry.thumbStart;
        data->trackPos = data->pos;
        SetCapture(window);
        // Leaves without SB_ENDSCROLL, which the release of the button sends.
        return 0;
      }
      SendScroll(window, SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      if (!data->tracking) return 0;
      RECT client;
      GetClientRect(window, &client);
      int length = vertical ? client.bottom : client.right;
      int breadth = vertical ? client.right : client.bottom;
      // The cast to short keeps the sign: under capture the pointer may be left of or above the
      // control, where -5 would otherwise read as 65531.
      int at = vertical ? static_cast<short>(HIWORD(lParam)) : static_cast<short>(LOWORD(lParam));
      int arrow = std::min(breadth, length / 2);
      data->trackPos = PositionAt(*data, length, arrow, at - data->trackOffset);
      if (message == WM_MOUSEMOVE) {
        SendScroll(window, SB_THUMBTRACK, data->trackPos);
      } else {
        data->tracking = false;
        // Another window may have taken the capture since, and it must keep it.
        if (GetCapture() == window) ReleaseCapture();
        SendScroll(window, SB_THUMBPOSITION, data->trackPos);
        SendScroll(window, SB_ENDSCROLL, 0);
      }
      return 0;
    }
    case WM_ENABLE: Redraw(window, SB_CTL); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintControlMessage(window, message, wParam, [&](HDC dc) { PaintScrollBar(window, dc); });
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

ScrollGeometry GeometryOf(const ScrollBarData& data, int length, int arrow) {
  ScrollGeometry g{};
  int shaft = std::max(0, length - 2 * arrow);
  int span = data.max - data.min + 1;
  // An empty range or a bar without a shaft gets a thumb of no length just after the first arrow.
  if (span <= 0 || shaft <= 0) {
    g.thumbStart = arrow;
    g.thumbLength = 0;
    return g;
  }
  int minThumb = std::min(8, shaft);
  // The thumb takes the page's share of the shaft. With length 132, arrow 16, range 0..99, page 20
  // and position 40, the shaft is 100, the thumb 20, free and range both 80, and the thumb starts
  // at 16 + 40 = 56. A page of 0 gives a thumb as long as an arrow. The product is 64-bit because
  // shaft times page can exceed an int.
  int thumb = data.page > 0 ? static_cast<int>(static_cast<long long>(shaft) * data.page / span) : arrow;
  thumb = std::max(minThumb, std::min(thumb, shaft));
  // Counts the steps between the first and last position Normalize allows; a page of 0 counts as 1
  // there too.
  int range = span - std::max(static_cast<int>(data.page), 1);
  int free = shaft - thumb;
  int offset = range > 0 ? static_cast<int>(static_cast<long long>(free) * (data.pos - data.min) / range) : 0;
  g.thumbStart = arrow + offset;
  g.thumbLength = thumb;
  return g;
}

int PositionAt(const ScrollBarData& data, int length, int arrow, int thumbStart) {
  ScrollGeometry g = GeometryOf(data, length, arrow);
  int shaft = std::max(0, length - 2 * arrow);
  int free = shaft - g.thumbLength;
  int range = (data.max - data.min + 1) - std::max(static_cast<int>(data.page), 1);
  if (free <= 0 || range <= 0) return data.min;
  // Dragging beyond either end stops at the first or last position.
  int offset = std::max(0, std::min(thumbStart - arrow, free));
  // Adding free / 2 rounds to the nearest position. With a shaft of 100, range 0..149 and page 50,
  // free is 67 and range 100, so an offset of 2 gives 233 / 67 = 3 instead of 2.
  return data.min + static_cast<int>((static_cast<long long>(offset) * range + free / 2) / free);
}

bool WindowBarScrolls(HWND window, const ScrollBarData& data) {
  if (!IsWindowEnabled(window) || data.max <= data.min) return false;
  // A bar with just one arrow disabled still scrolls.
  if (data.disabledArrows == ESB_DISABLE_BOTH) return false;
  return data.page == 0 || data.page <= static_cast<UINT>(data.max - data.min);
}

void SetWindowBarTracking(HWND window, int bar, bool tracking, int trackPos) {
  ScrollBarData* data = BarOf(window, bar, false);
  if (data == nullptr) return;
  data->tracking = tracking;
  data->trackPos = trackPos;
}

bool GetBar(HWND window, int bar, ScrollBarData& out) {
  ScrollBarData* data = BarOf(window, bar, false);
  if (data == nullptr) return false;
  // The caller gets its own copy; on failure `out` is left untouched.
  out = *data;
  return true;
}

// The non-client painting draws the windows' own bars in the look of the control.
[[maybe_unused]] const bool windowBarsPainted = [] {
  // Runs during static initialisation; the constant exists just to make that happen.
  vruser::SetScrollBarPainter(&PaintWindowScrollBar);
  return true;
}();

}  // namespace vrctl

using namespace vrctl;

WINBASEAPI int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  // The structure may lack its last 4 bytes, nTrackPos, which this function never reads.
  if (info == nullptr || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - 4)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ScrollBarData* data = BarOf(window, bar, true);
  if (data == nullptr) return 0;
  if (info->fMask & SIF_RANGE) {
    data->min = info->nMin;
    data->max = info->nMax;
  }
  if (info->fMask & SIF_PAGE) data->page = info->nPage;
  if (info->fMask & SIF_POS) data->pos = info->nPos;
  // Runs after all fields are stored, so a position is checked against the range that came with
  // it, not the old one.
  Normalize(*data);
  // FollowRange can send the window messages whose handlers change the record; the copy keeps this
  // call's numbers for the answer.
  ScrollBarData copy = *data;
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) FollowRange(window, bar, copy, (info->fMask & SIF_DISABLENOSCROLL) != 0);
  if (redraw) Redraw(window, bar);
  return copy.pos;
}

WINBASEAPI BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  if (info == nullptr || (info->fMask & SIF_ALL) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScrollBarData data;
  if (!GetBar(window, bar, data)) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = data.min;
    info->nMax = data.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = data.page;
  if (info->fMask & SIF_POS) info->nPos = data.pos;
  // A drag doesn't move pos itself, so the two differ until the parent sets the position.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = data.tracking ? data.trackPos : data.pos;
  return TRUE;
}

WINBASEAPI int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  ScrollBarData* data = BarOf(window, bar, true);
  if (data == nullptr) return 0;
  int old = data->pos;
  data->pos = pos;
  Normalize(*data);
  if (redraw) Redraw(window, bar);
  // Answers the previous position, unlike SetScrollInfo, which answers the new one.
  return old;
}

WINBASEAPI int WINAPI GetScrollPos(HWND window, int bar) {
  ScrollBarData data;
  if (!GetBar(window, bar, data)) return 0;
  return data.pos;
}

WINBASEAPI BOOL WINAPI SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
  // Computed in 64 bits, since -2000000000..2000000000 spans more than an int holds. A refused
  // range leaves the record unchanged.
  if (static_cast<long long>(maxPos) - minPos > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_SCROLLBAR_RANGE);
    return FALSE;
  }
  ScrollBarData* data = BarOf(window, bar, true);
  if (data == nullptr) return FALSE;
  data->min = minPos;
  data->max = maxPos;
  Normalize(*data);
  ScrollBarData copy = *data;
  FollowRange(window, bar, copy, false);
  if (redraw) Redraw(window, bar);
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos) {
  ScrollBarData data;
  if (!GetBar(window, bar, data)) {
    if (minPos != nullptr) *minPos = 0;
    if (maxPos != nullptr) *maxPos = 0;
    return FALSE;
  }
  if (minPos != nullptr) *minPos = data.min;
  if (maxPos != nullptr) *maxPos = data.max;
  return TRUE;
}

// A window's bars are its WS_HSCROLL and WS_VSCROLL styles; the frame is recomputed.
WINBASEAPI BOOL WINAPI ShowScrollBar(HWND window, int bar, BOOL show) {
  if (!IsWindow(window)) return FALSE;
  if (bar == SB_CTL) {
    ShowWindow(window, show ? SW_SHOWNA : SW_HIDE);
    return TRUE;
  }
  DWORD bits = bar == SB_HORZ   ? WS_HSCROLL
               : bar == SB_VERT ? WS_VSCROLL
               : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL)
                                : 0;
  if (bits == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD style = StyleOf(window);
  DWORD wanted = show ? (style | bits) : (style & ~bits);
  // The style is set before SetWindowPos, so a handler that asks for the same bar again finds
  // nothing to do and the calls don't nest endlessly.
  if (wanted != style) {
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(wanted));
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows) {
  if (bar == SB_BOTH) {
    // Both calls are made before the results are combined; a direct || would skip the vertical bar
    // once the horizontal one succeeded.
    BOOL a = EnableScrollBar(window, SB_HORZ, arrows);
    BOOL b = EnableScrollBar(window, SB_VERT, arrows);
    return a || b;
  }
  ScrollBarData* data = BarOf(window, static_cast<int>(bar), true);
  if (data == nullptr) return FALSE;
  // A scroll bar control disabled at both ends is a disabled window; enabled at both ends
  // it is enabled again.
  bool windowChanged = false;
  if (bar == SB_CTL && (arrows == ESB_DISABLE_BOTH || arrows == ESB_ENABLE_BOTH)) {
    bool enable = arrows == ESB_ENABLE_BOTH;
    if ((IsWindowEnabled(window) != FALSE) != enable) {
      EnableWindow(window, enable ? TRUE : FALSE);
      windowChanged = true;
      // EnableWindow sends messages, and a handler may destroy the window, so the record is looked
      // up again. If it is gone, the answer is still TRUE because the window did change.
      data = BarOf(window, SB_CTL, true);
      if (data == nullptr) return TRUE;
    }
  }
  if (data->disabledArrows == arrows) return windowChanged ? TRUE : FALSE;  // nothing else changed
  data->disabledArrows = arrows;
  Redraw(window, static_cast<int>(bar));
  return TRUE;
}
