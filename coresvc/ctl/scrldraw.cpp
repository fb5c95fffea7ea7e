// Scroll-bar parts that the forms engine and the designers draw inside their own windows:
// the record's brushes, the arrow buttons, the thumb with its track, and a pressed page. The
// new look draws with the system's frame controls and edges, the old one with pattern blits
// in the cached system colours.
#include <cstring>
#include "coresvc/appstate.h"
#include "coresvc/drawprim.h"
#include "coresvc/startup.h"

namespace {

bool Vertical(const ScrollBarDraw* bar) { return (bar->style & SCRL_VERTICAL) != 0; }
bool NewLook() { return coresvc::NewShellFlag() != 0; }

void Blit(HDC dc, int x, int y, int w, int h) {
  if (w > 0 && h > 0) PatBlt(dc, x, y, w, h, PATCOPY);
}

}  // namespace

SRVAPI int SCRLdrawInit(HWND, ScrollBarDraw* bar) {
  if (!bar) return 1;
  if (NewLook()) {
    bar->trackBrush = hBmpOutline ? CreatePatternBrush(hBmpOutline) : nullptr;
  } else {
    bar->trackBrush = CreateSolidBrush(coresvc::SystemColour(COLOR_SCROLLBAR));
    bar->faceBrush = CreateSolidBrush(coresvc::SystemColour(COLOR_BTNFACE));
    bar->shadowBrush = CreateSolidBrush(coresvc::SystemColour(COLOR_BTNSHADOW));
    bar->highlightBrush = CreateSolidBrush(coresvc::SystemColour(COLOR_BTNHIGHLIGHT));
  }
  bar->firstArrow = Vertical(bar) ? DFCS_SCROLLUP : DFCS_SCROLLLEFT;
  bar->secondArrow = Vertical(bar) ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT;
  return 1;
}

SRVAPI int SCRLdrawDestroy(HWND, ScrollBarDraw* bar) {
  if (!bar) return 1;
  if (bar->trackBrush) DeleteObject(bar->trackBrush);
  if (!NewLook()) {
    for (HBRUSH b : {bar->faceBrush, bar->shadowBrush, bar->highlightBrush})
      if (b) DeleteObject(b);
  }
  bar->trackBrush = bar->faceBrush = bar->shadowBrush = bar->highlightBrush = nullptr;
  std::memset(bar->spare1, 0, sizeof(bar->spare1));
  bar->firstArrow = bar->secondArrow = 0;
  std::memset(bar->spare2, 0, sizeof(bar->spare2));
  return 1;
}

SRVAPI BOOL SCRLdrawArrow(HDC dc, ScrollBarDraw* bar, RECT* rect, UINT flags) {
  if (!bar) return FALSE;
  UINT state = (flags & 0xF) ? bar->secondArrow : bar->firstArrow;
  if (flags & 0x10)
    state |= DFCS_INACTIVE;
  else if (flags & 0x20)
    state |= DFCS_PUSHED | DFCS_FLAT;
  return DrawFrameControl(dc, rect, DFC_SCROLL, state);
}

SRVAPI void SCRLdrawThumb(HDC dc, ScrollBarDraw* bar, const RECT* track, const RECT* thumb) {
  if (!dc || !bar || !track || !thumb) return;
  bool vertical = Vertical(bar);
  if (NewLook()) {
    RECT t = *thumb;
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    COLORREF text = SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
    COLORREF bk = SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    int mode = SetBkMode(dc, OPAQUE);
    if (vertical) {
      RECT above{track->left, track->top + 1, track->right, thumb->top};
      RECT below{track->left, thumb->bottom, track->right, track->bottom};
      if (!IsRectEmpty(&above)) FillRect(dc, &above, bar->trackBrush);
      if (!IsRectEmpty(&below)) FillRect(dc, &below, bar->trackBrush);
    } else {
      RECT before{track->left + 1, track->top, thumb->left, track->bottom};
      RECT after{thumb->right, track->top, track->right, track->bottom};
      if (!IsRectEmpty(&before)) FillRect(dc, &before, bar->trackBrush);
      if (!IsRectEmpty(&after)) FillRect(dc, &after, bar->trackBrush);
    }
    SetTextColor(dc, text);
    SetBkColor(dc, bk);
    SetBkMode(dc, mode);
    if (vertical && bar->hasBox) {
      RECT box{track->left, bar->boxStart, track->right, bar->boxStart + bar->boxLength};
      if (bar->options & 0x8)
        DrawFrameControl(dc, &box, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
      else
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    }
    return;
  }
  // The old look: an outline in the window-frame colour, the track, and a bevelled thumb.
  HBRUSH outline = CreateSolidBrush(coresvc::SystemColour(COLOR_WINDOWFRAME));
  HGDIOBJ previous = SelectObject(dc, outline);
  const RECT& k = *track;
  const RECT& m = *thumb;
  if (vertical) {
    Blit(dc, k.left, k.top, 1, k.bottom - k.top);
    Blit(dc, k.right - 1, k.top, 1, k.bottom - k.top);
    Blit(dc, k.left + 1, m.top, k.right - k.left - 2, 1);
    Blit(dc, k.left + 1, m.bottom - 1, k.right - k.left - 2, 1);
    if (bar->hasBox) {
      Blit(dc, k.right - 1, bar->boxStart, 1, bar->boxLength);
      Blit(dc, k.left, bar->boxStart + bar->boxLength - 1, k.right - k.left, 1);
    }
  } else {
    Blit(dc, k.left, k.top, k.right - k.left, 1);
    Blit(dc, k.left, k.bottom - 1, k.right - k.left, 1);
    Blit(dc, m.left, k.top + 1, 1, k.bottom - k.top - 2);
    Blit(dc, m.right - 1, k.top + 1, 1, k.bottom - k.top - 2);
  }
  SelectObject(dc, bar->trackBrush);
  DeleteObject(outline);
  if (vertical) {
    Blit(dc, k.left + 1, k.top, k.right - k.left - 2, m.top - k.top);
    Blit(dc, k.left + 1, m.bottom, k.right - k.left - 2, k.bottom - m.bottom);
    if (bar->hasBox) Blit(dc, k.left, bar->boxStart, k.right - k.left - 1, bar->boxLength - 1);
  } else {
    Blit(dc, k.left, k.top + 1, m.left - k.left, k.bottom - k.top - 2);
    Blit(dc, m.right, k.top + 1, k.right - m.right, k.bottom - k.top - 2);
  }
  RECT t = m;
  InflateRect(&t, -1, -1);
  if (vertical) {
    t.left = k.left + 1;
    t.right = k.right - 1;
  } else {
    t.top = k.top + 1;
    t.bottom = k.bottom - 1;
  }
  SelectObject(dc, bar->faceBrush);
  Blit(dc, t.left + 1, t.top + 1, t.right - t.left - 3, t.bottom - t.top - 3);
  SelectObject(dc, bar->shadowBrush);
  Blit(dc, t.left, t.bottom - 2, t.right - t.left, 2);
  Blit(dc, t.right - 2, t.top, 2, t.bottom - t.top);
  SelectObject(dc, bar->highlightBrush);
  Blit(dc, t.left, t.top, 1, t.bottom - t.top - 2);
  Blit(dc, t.left, t.top, t.right - t.left - 2, 1);
  SelectObject(dc, previous);
}

SRVAPI void SCRLdrawPage(HDC dc, const RECT* track, const RECT* thumb, int vertical, int part) {
  if (NewLook() || !dc || !track || !thumb) return;
  RECT r = *track;
  if (vertical) {
    if (part == 2)
      r.bottom = thumb->top + 1;
    else
      r.top = thumb->bottom - 1;
  } else {
    if (part == 2)
      r.right = thumb->left + 1;
    else
      r.left = thumb->right - 1;
  }
  InflateRect(&r, -1, -1);
  InvertRect(dc, &r);
}
