// Progress bar: a range, a position and a step, drawn as a row of blocks (or one smooth
// bar) in the highlight colour inside a thin sunken frame.
#include <algorithm>
#include "comctl_internal.h"

namespace vrcomctl {
namespace {

// Position state for one bar. Both the range change and Move pass pos through Clamp, so it stays
// within low..high, or equals low when the range is empty.
struct Progress {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT;
  COLORREF background = CLR_DEFAULT;
};

int Clamp(const Progress& p, int value) {
  // std::clamp needs its lower bound not to exceed the upper, so an empty or reversed range yields
  // low instead.
  if (p.high <= p.low) return p.low;
  return std::clamp(value, p.low, p.high);
}

void Paint(HWND window, Progress& p, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  HBRUSH back = p.background == CLR_DEFAULT ? GetSysColorBrush(COLOR_3DFACE) : CreateSolidBrush(p.background);
  FillRect(dc, &client, back);
  // System colour brushes belong to Windows; only a brush created here is deleted.
  if (p.background != CLR_DEFAULT) DeleteObject(back);
  RECT frame = client;
  DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  RECT inner = frame;
  InflateRect(&inner, -1, -1);
  // An empty range leaves just the background and frame, and never reaches the division by high -
  // low below.
  if (inner.right <= inner.left || inner.bottom <= inner.top || p.high <= p.low) return;
  bool vertical = (GetWindowLongA(window, GWL_STYLE) & PBS_VERTICAL) != 0;
  bool smooth = (GetWindowLongA(window, GWL_STYLE) & PBS_SMOOTH) != 0;
  int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
  int thickness = vertical ? inner.right - inner.left : inner.bottom - inner.top;
  // The product is taken in 64 bits: position 500000 of 0..1000000 over 5000 pixels passes through
  // 2.5 billion, too big for an int, and gives 2500.
  int filled = static_cast<int>(static_cast<long long>(p.pos - p.low) * length / (p.high - p.low));
  HBRUSH brush = p.bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(p.bar);
  if (smooth) {
    RECT bar = inner;
    // A vertical bar grows upwards from the bottom edge.
    if (vertical)
      bar.top = inner.bottom - filled;
    else
      bar.right = inner.left + filled;
    FillRect(dc, &bar, brush);
  } else {
    // Blocks two thirds as wide as the bar is high, two pixels apart.
    int block = std::max(1, thickness * 2 / 3);
    const int gap = 2;
    // Each block that starts before `filled` is drawn whole, cut only at the bar's end. With a
    // thickness of 12, blocks are 8 wide and start at 0, 10, 20; a fill of 21 therefore paints up
    // to 28.
    for (int at = 0; at < filled; at += block + gap) {
      int end = std::min(at + block, length);
      RECT chunk = inner;
      if (vertical) {
        chunk.bottom = inner.bottom - at;
        chunk.top = inner.bottom - end;
      } else {
        chunk.left = inner.left + at;
        chunk.right = inner.left + end;
      }
      FillRect(dc, &chunk, brush);
    }
  }
  if (p.bar != CLR_DEFAULT) DeleteObject(brush);
}

// Sets the position and paints it at once (a caller busy in a loop pumps no messages);
// the previous one.
int Move(HWND window, Progress& p, int value) {
  int old = p.pos;
  p.pos = Clamp(p, value);
  // A value that clamps to the current position causes no repaint.
  if (p.pos != old) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
  return old;
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT kept = 0;
  if (KeepState<Progress>(window, message, wParam, lParam, kept)) return kept;
  Progress* p = StateOf<Progress>(window);
  if (!p) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(window, wParam, [&](HDC dc) { Paint(window, *p, dc); });
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // The old limits are packed as 16-bit halves, so larger ones lose their upper bits here;
      // PBM_GETRANGE reports them in full.
      LRESULT old = MAKELONG(p->low, p->high);
      if (message == PBM_SETRANGE) {
        p->low = LOWORD(lParam);
        p->high = HIWORD(lParam);
      } else {
        p->low = static_cast<int>(wParam);
        p->high = static_cast<int>(lParam);
      }
      // A narrower range pulls the position in: 80 becomes 50 when the range shrinks to 0..50.
      p->pos = Clamp(*p, p->pos);
      InvalidateRect(window, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE: {
      auto* range = reinterpret_cast<PBRANGE*>(lParam);
      if (range) {
        range->iLow = p->low;
        range->iHigh = p->high;
      }
      return wParam ? p->low : p->high;
    }
    case PBM_SETPOS: return Move(window, *p, static_cast<int>(wParam));
    case PBM_DELTAPOS: return Move(window, *p, p->pos + static_cast<int>(wParam));
    case PBM_GETPOS: return p->pos;
    case PBM_SETSTEP: {
      int old = p->step;
      p->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      // Past the end the bar starts over from the beginning.
      long long next = static_cast<long long>(p->pos) + p->step;
      int span = p->high - p->low;
      // In 0..100, 95 plus a step of 10 wraps to 5, while landing exactly on 100 stays there.
      if (span > 0 && next > p->high) next = p->low + (next - p->high) % span;
      // Negative steps wrap the other way: 5 with a step of -10 becomes 95.
      if (span > 0 && next < p->low) next = p->high - (p->low - next) % span;
      int old = p->pos;
      Move(window, *p, static_cast<int>(next));
      return old;
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
      // Storing CLR_DEFAULT in either slot brings the system colour back at the next paint.
      COLORREF& slot = message == PBM_SETBARCOLOR ? p->bar : p->background;
      COLORREF old = slot;
      slot = static_cast<COLORREF>(lParam);
      InvalidateRect(window, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    case WM_GETDLGCODE: return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace vrcomctl
