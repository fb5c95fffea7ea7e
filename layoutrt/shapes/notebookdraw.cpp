// Notebooks and their pages painted: the tabs in their rows or their scrolling row with its
// arrows, the page bodies, and the arrows repeating while held.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/drawprim.h"
#include "coresvc/startup.h"
#include "layoutrt/notebook.h"
#include "designcalls.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"
#include "shapeops.h"
#include "layoutrt/menurequest.h"
#include "notebookint.h"

namespace layoutrt {
namespace lrnotebook {
void drawOutline(UIManager* m, const POINT* pts, int n, std::uint32_t fill) {
  FrameRec edge{0, fill, 1};
  DrawPolygon(m->dc, fill, fill, 0, edge, pts, n, ALTERNATE);
  // The lit and shaded edges: highlight on the left and top, shadow on the right and bottom.
  HPEN lit = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN shade = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  for (int i = 0; i < n; ++i) {
    const POINT a = pts[i], b = pts[(i + 1) % n];
    const bool shaded = b.x > a.x ? false : (b.y > a.y || b.x < a.x) ? (b.y >= a.y && b.x >= a.x) || b.y > a.y : false;
    HGDIOBJ old = SelectObject(m->dc, shaded ? shade : lit);
    MoveToEx(m->dc, a.x, a.y, nullptr);
    LineTo(m->dc, b.x, b.y);
    SelectObject(m->dc, old);
  }
  DeleteObject(lit);
  DeleteObject(shade);
}
void npgDrawOp(UIObject* o, const LongRect* area) {
  FormNotePage* p = asPage(o);
  FormNotebook* nb = notebookOf(o);
  UIManager* m = shapeForm(o);
  if (!(o->objectFlags & kUIOVisible) || !nb) return;
  const bool current = (p->pageFlags & kNPCurrent) != 0;
  // In the scrolling row a tab shows only whole, left of the two arrows.
  const bool tabs = NotebookTabsShown(nb) &&
                    !(single(nb) && (p->column < nb->firstVisible || p->tabOffset + nb->tabWidth > nb->width - 2 * nb->tabHeight));
  if (!current && !tabs) return;
  const bool top = (nb->notebookFlags & kNBTabsOnTop) != 0;
  if (m && m->dc) {
    const LongRect tab = NotePageTabRect(o, 1);
    const std::uint32_t fill = resolvedColour(current ? p->colour : p->inactiveColour) & 0xFFFFFF;
    auto px = [&](std::int32_t x, std::int32_t y) {
      LongPoint q{area->left + x, area->top + y};
      toPixels(m, &q, 1);
      return POINT{q.x, q.y};
    };
    if (tabs) {
      const POINT a = px(tab.left, tab.top), b = px(tab.right, tab.bottom);
      const int k = (nb->notebookFlags & kNBSquareTabs) ? 3 : 10;
      POINT pts[6];
      if (top)
        pts[0] = {a.x, b.y}, pts[1] = {a.x, a.y + k}, pts[2] = {a.x + k, a.y}, pts[3] = {b.x - 1 - k, a.y},
        pts[4] = {b.x - 1, a.y + k}, pts[5] = {b.x - 1, b.y};
      else
        pts[0] = {b.x - 1, a.y}, pts[1] = {b.x - 1, b.y - 1 - k}, pts[2] = {b.x - 1 - k, b.y - 1},
        pts[3] = {a.x + k, b.y - 1}, pts[4] = {a.x, b.y - 1 - k}, pts[5] = {a.x, a.y};
      drawOutline(m, pts, 6, fill);
    }
    if (current) {
      LongRect body{0, 0, o->width, o->height};
      if (tabs) (top ? body.top : body.bottom) = top ? nb->tabHeight : o->height - nb->tabHeight;
      const POINT a = px(body.left, body.top), b = px(body.right, body.bottom);
      const POINT pts[4] = {{a.x, a.y}, {b.x - 1, a.y}, {b.x - 1, b.y - 1}, {a.x, b.y - 1}};
      drawOutline(m, pts, 4, fill);
    }
  }
  if (current) {
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
  } else if (p->label && tabs) {
    LongRect la{area->left + p->label->left, area->top + p->label->top, 0, 0};
    la.right = la.left + p->label->width;
    la.bottom = la.top + p->label->height;
    UIop<UIOdrawOp>(p->label, kSlotDraw)(p->label, &la);
  }
  o->modeBits &= ~0x10u;
}
// The two arrows at the right end of the tab band: squares 45 twips in from the strip's outer
// edge, drawn pressed while held.
LongRect arrowRect(const FormNotebook* nb, std::uint32_t arrow) {
  const std::int32_t h = nb->tabHeight, side = std::max(1, h - kSlant);
  LongRect r{};
  r.left = nb->width - (arrow == kNBRightArrow ? h : 2 * h);
  r.right = r.left + side;
  r.top = (nb->notebookFlags & kNBTabsOnTop) ? kSlant : nb->height - h;
  r.bottom = r.top + side;
  return r;
}
void drawArrows(UIObject* o, UIManager* m, const LongRect* area) {
  FormNotebook* nb = asNotebook(o);
  ScrollBarDraw bar{};
  bar.style = 0xA000;
  SCRLdrawInit(nullptr, &bar);
  for (std::uint32_t arrow : {kNBLeftArrow, kNBRightArrow}) {
    LongRect r = arrowRect(nb, arrow);
    r.left += area->left, r.right += area->left, r.top += area->top, r.bottom += area->top;
    RECT px = pixelRectOf(m, r);
    const bool held = (nb->notebookFlags & kNBArrowHeld) && (nb->notebookFlags & arrow);
    SCRLdrawArrow(m->dc, &bar, &px, (arrow == kNBRightArrow ? 1 : 0) | (held ? 0x20 : 0));
  }
  SCRLdrawDestroy(nullptr, &bar);
}
// The repeat command comes again after a wait, never at once: while the pointer is off the
// arrow (or the time has not come) the command would otherwise chase itself through the queue.
void CALLBACK repeatTimer(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  PostMessageA(window, WM_COMMAND, kNotebookRepeatCommand, LPARAM(std::uint32_t(id)));
}
constexpr UINT_PTR kRepeatTimerBase = UINT_PTR(0x7523) << 32;
static_assert(sizeof(UINT_PTR) == 8, "the timer's id holds the notebook's handle");
void postRepeat(UIObject* o, std::uint32_t wait) {
  UIManager* m = shapeForm(o);
  if (!m || !m->window) return;
  const std::uint32_t handle = UIOhandle(o);
  if (wait == 0)
    PostMessageA(m->window, WM_COMMAND, kNotebookRepeatCommand, LPARAM(handle));
  else
    SetTimer(m->window, kRepeatTimerBase | handle, wait, repeatTimer);
}
// The arrows are drawn with the notebook: it is painted again (its strip with them).
void repaintArrows(UIObject* o) {
  o->modeBits &= ~kUIMRepaintPending;
  repaint(o);
}
void notebookDraw(UIObject* o, const LongRect* area) {
  FormNotebook* nb = asNotebook(o);
  if (nb->notebookFlags & kNBLayoutPending) NotebookLayout(o, 0);
  std::vector<UIObject*> pages = pagesOf(o);
  if (!pages.empty() && pages.front()->width != o->width) {
    NotebookLayout(o, 0);
    pages = pagesOf(o);
  }
  UIObject* current = NotebookCurrentPage(o);
  auto drawOne = [&](UIObject* p) {
    LongRect r{area->left + p->left, area->top + p->top, area->left + p->left + p->width, area->top + p->top + p->height};
    UIop<UIOdrawOp>(p, kSlotDraw)(p, &r);
  };
  for (int row = nb->rows - 1; row >= 0; --row)
    for (UIObject* p : pages)
      if (p != current && asPage(p)->row == row) drawOne(p);
  if (current) drawOne(current);
  o->modeBits &= ~kUIMRepaintPending;
  UIManager* m = shapeForm(o);
  if (single(nb) && m && m->dc) drawArrows(o, m, area);
  // A scroll made by a held arrow repeats once it has been painted.
  if (nb->notebookFlags & kNBRepeatAfterPaint) {
    nb->notebookFlags &= ~kNBRepeatAfterPaint;
    if (nb->notebookFlags & kNBArrowHeld) {
      nb->pressTick = GetTickCount();
      postRepeat(o, 0);
    }
  }
}
}  // namespace lrnotebook
}  // namespace layoutrt
