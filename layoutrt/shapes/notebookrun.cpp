// Running notebooks: the arrows held down, the pages reached by the focus, the actions, events,
// commands, keys and menus, and the bounds a notebook or page takes when it moves.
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
// ---------------------------------------------------------------------------------------------
// Running notebooks: the arrows held down, the pages reached by the focus, and the actions.
bool running(UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && (f->runState & kFMRunMode);
}
bool designing(UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && !(f->runState & kFMRunMode);
}
bool enabled(UIObject* page) { return designing(page) || !(page->modeBits & kUIMDisabled); }
bool leftButtonDown() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

// The arrow under the pointer now, in the notebook's coordinates.
std::uint32_t arrowUnderPointer(UIObject* o) {
  UIManager* m = shapeForm(o);
  if (!m || !m->window) return 0;
  POINT at{};
  if (!GetCursorPos(&at) || !ScreenToClient(m->window, &at)) return 0;
  LongPoint p{at.x, at.y};
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &p, &p, 1);
  LongRect r{};
  GlobalObjectBounds(o, &r);
  return NotebookArrowAt(o, LongPoint{p.x - r.left, p.y - r.top});
}
void releaseArrow(UIObject* o) {
  FormNotebook* nb = asNotebook(o);
  if (UIManager* m = shapeForm(o); m && m->window) KillTimer(m->window, kRepeatTimerBase | UIOhandle(o));
  nb->notebookFlags &= ~(kArrows | kNBArrowHeld | kNBRepeatAfterPaint);
  repaintArrows(o);
}
// A press on an arrow scrolls once; the arrow is then held and repeats after the paint.
int pressArrow(UIObject* o, std::uint32_t arrow) {
  FormNotebook* nb = asNotebook(o);
  nb->notebookFlags = (nb->notebookFlags & ~kArrows) | arrow;
  const int rc = NotebookScrollTabs(o, arrow == kNBRightArrow);
  if (rc) {
    nb->notebookFlags &= ~kArrows;
    return rc;
  }
  nb->notebookFlags |= kNBArrowHeld | kNBRepeatAfterPaint;
  repaintArrows(o);
  return 0;
}
// The repeat command: the arrow released when the button is found up; another step when the
// pointer is on the held arrow and 300 ms have passed since the last one was painted; else the
// command comes again once the rest of the 300 ms (or, when they are past, another 300 ms) has
// gone by.
void repeatArrow(UIObject* o) {
  FormNotebook* nb = asNotebook(o);
  if (!(nb->notebookFlags & kNBArrowHeld) || (nb->notebookFlags & kNBRepeatAfterPaint)) return;
  if (!leftButtonDown()) {
    releaseArrow(o);
    return;
  }
  const std::uint32_t held = nb->notebookFlags & kArrows;
  const std::uint32_t elapsed = GetTickCount() - nb->pressTick;
  if (elapsed >= kRepeatDelay && held && arrowUnderPointer(o) == held) {
    if (NotebookScrollTabs(o, held == kNBRightArrow) == 0) {
      nb->notebookFlags |= kNBRepeatAfterPaint;
      return;
    }
  }
  postRepeat(o, elapsed < kRepeatDelay ? kRepeatDelay - elapsed : kRepeatDelay);
}

// The page at a place of the tab order, or none.
UIObject* pageAt(UIObject* o, int row, int column) {
  for (UIObject* p : pagesOf(o))
    if (asPage(p)->row == row && asPage(p)->column == column) return p;
  return nullptr;
}
int goTo(UIObject* o, UIObject* page) { return page ? NotebookGoToPage(o, NotePageIndex(page), 1) : kCannotMove; }

void notebookOpen(UIObject* o, kelBasicEvent* e) {
  FOchildrenEvent(o, e);
  UIObject* current = NotebookCurrentPage(o);
  if (current && enabled(current)) return;
  std::vector<UIObject*> pages = pagesOf(o);
  UIObject* show = nullptr;
  for (UIObject* p : pages)
    if (!show && enabled(p)) show = p;
  if (!show && !pages.empty()) show = pages.front();
  if (show) NotebookShowPage(o, NotePageIndex(show));
}
bool arrivedAsTarget(UIObject* o, kelBasicEvent* e) {
  const auto* move = reinterpret_cast<kelMoveEvent*>(e);
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && UIOfromHandle(move->destination) == o && f->activeObject == o && e->reason >= 1 && e->reason <= 3;
}
void notebookAction(UIObject* o, kelBasicEvent* e) {
  if (e->errorCode) return;
  switch (reinterpret_cast<kelActionEvent*>(e)->actionId) {
    case 2064: e->errorCode = NotebookScrollTabs(o, 0); return;
    case 2065: e->errorCode = NotebookScrollTabs(o, 1); return;
    case kActFieldGroupForward:
      if (NotebookNextPage(o) == kCannotMove) e->errorCode = NotebookFirstPage(o);
      return;
    case kActFieldGroupBackward:
      if (NotebookPriorPage(o) == kCannotMove) e->errorCode = NotebookLastPage(o);
      return;
    case kActFieldNextPage: e->errorCode = NotebookNextPage(o); return;
    case kActFieldPriorPage: e->errorCode = NotebookPriorPage(o); return;
    case kActFieldRotate: e->errorCode = NotebookRotatePages(o); return;
    default: dsvtPass(o, e); return;
  }
}
void notebookEvent(UIObject* o, kelBasicEvent* e) {
  auto* mouse = reinterpret_cast<kelMouseEvent*>(e);
  const bool mine = UIOfromHandle(e->target) == o;
  FormNotebook* nb = asNotebook(o);
  switch (e->methodId) {
    case kEvOpen: notebookOpen(o, e); return;
    case kEvArrive:
      if (arrivedAsTarget(o, e)) NotebookShowPage(o, std::max(1, NotePageIndex(NotebookCurrentPage(o))));
      return;
    case kEvAction: notebookAction(o, e); return;
    case kMouseDown:
    case kMouseDouble:
      if (mine && !e->errorCode)
        if (const std::uint32_t arrow = NotebookArrowAt(o, LongPoint{mouse->x, mouse->y})) {
          e->errorCode = pressArrow(o, arrow);
          return;
        }
      dsvtPass(o, e);
      return;
    case kMouseUp:
      if (nb->notebookFlags & kNBArrowHeld) {
        releaseArrow(o);
        return;
      }
      dsvtPass(o, e);
      return;
    default: dsvtPass(o, e); return;
  }
}
void pageEvent(UIObject* o, kelBasicEvent* e) {
  FormNotebook* nb = notebookOf(o);
  UIManager* m = shapeForm(o);
  switch (e->methodId) {
    case kEvArrive:
      if (!nb) return;
      NotebookShowPage(nb, NotePageIndex(o));
      if (arrivedAsTarget(o, e) && m) {
        // The focus goes on into the page's first field.
        FormMgr* f = FMrecord(m);
        const std::uint32_t before = f->run.windowBits;
        f->run.windowBits |= kFDMGroupMove;
        UIop<UICrecordActionOp>(o, kSlotRecordAction)(o, nullptr, kActFieldForward);
        f->run.windowBits = (f->run.windowBits & ~kFDMGroupMove) | (before & kFDMGroupMove);
      }
      return;
    case kEvMouseClick: {
      UIObject* hit = UIOfromHandle(e->target);
      if (!e->errorCode && m && !(o->modeBits & kUIMArrived) && (hit == o || (hit && hit == asPage(o)->label)))
        FMrunCalls().moveTo(m, o, 1);
      dsvtPass(o, e);
      return;
    }
    default: dsvtPass(o, e); return;
  }
}

// The design tools' page commands and the held arrow's repeat.
int notebookCommand(UIObject* o, std::uint32_t command, std::uint32_t extra) {
  UIManager* m = shapeForm(o);
  switch (command) {
    case 2514: NotebookNextPage(o); return 1;
    case 2515: NotebookPriorPage(o); return 1;
    case 2516: NotebookFirstPage(o); return 1;
    case 2517: NotebookLastPage(o); return 1;
    case 2519:
      if (m) FMclearUndoStack(m);
      NotebookAddPage(o);
      NotebookLayout(o, 1);
      return 1;
    case 2520:
      if (m) FMclearUndoStack(m);
      NotebookRotatePages(o);
      return 1;
    case kNotebookRepeatCommand: repeatArrow(o); return 1;
    default: return baseOp<UIOmenuCommandOp>(kSlotMenuCommand)(o, command, extra);
  }
}

// The design tools: Insert adds a page, Delete removes the current one.
int notebookKey(UIObject* o, int key, int flags, void* data) {
  UIManager* m = shapeForm(o);
  if (key == VK_INSERT || key == VK_DELETE) {
    if (m) FMclearUndoStack(m);
    if (key == VK_INSERT) {
      NotebookAddPage(o);
      NotebookLayout(o, 1);
    } else {
      NotebookRemovePage(o, nullptr);
    }
    return 1;
  }
  return baseOp<UIOkeyboardOp>(kSlotKeyboard)(o, key, flags, data);
}
// The property menu: a Page submenu of the page commands, and Rotate Pages.
int notebookMenu(UIObject* o, int n, void* request) {
  const int rc = baseOp<UIOpropertyMenuOp>(kSlotPropertyMenu)(o, n, request);
  auto* r = static_cast<FMmenuRequest*>(request);
  if (n != 1 || rc || !r->menu) return rc;
  auto text = [](unsigned id, const char* fallback) {
    static char buffer[64];
    return loadText(id, buffer, sizeof buffer) > 0 ? buffer : fallback;
  };
  HMENU pages = CreatePopupMenu();
  if (!pages) return kFMInternal;
  const struct {
    unsigned id;
    UINT command;
    const char* fallback;
  } items[] = {{28388, 2514, "&Next"}, {28389, 2515, "&Previous"}, {28390, 2516, "&First"},
               {28391, 2517, "&Last"}, {28393, 2519, "&Add Page"}};
  for (const auto& item : items) AppendMenuA(pages, MF_STRING, item.command, text(item.id, item.fallback));
  if (!AppendMenuA(r->menu, MF_POPUP, UINT_PTR(pages), text(28387, "Pa&ge"))) {
    DestroyMenu(pages);
    return kFMInternal;
  }
  return AppendMenuA(r->menu, MF_STRING, 2520, text(28394, "&Rotate Pages")) ? 0 : kFMInternal;
}
// Resizing by a nib: the nib on the tab side changes the tab height, not the notebook's height
// (the body objects move with the tabs' lower edge); in rows of tabs the notebook keeps holding
// the objects of its pages and stays as large as the largest label.
int notebookNewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out) {
  FormNotebook* nb = asNotebook(o);
  const bool top = (nb->notebookFlags & kNBTabsOnTop) != 0;
  const LongRect before{o->left, o->top, o->left + o->width, o->top + o->height};
  if (kind < 2 || kind > 9) return FMdesignCallsOf().newBounds(o, kind, offset, out);
  // The pages fill the notebook: they follow its size, so they hold back no edge.
  std::int32_t edges[4] = {};
  FMdesignCallsOf().snapToGrid(o, kind, offset, edges);
  *out = LongRect{before.left + edges[0], before.top + edges[1], before.right + edges[2], before.bottom + edges[3]};
  if ((top && kind == 3) || (!top && kind == 7)) {
    const std::int32_t grow = o->height - (out->bottom - out->top);
    if (grow != 0 && !(grow < 0 && nb->tabHeight <= 0)) {
      const std::int32_t height = std::max(0, nb->tabHeight + grow);
      if (top) shiftBodies(o, height - nb->tabHeight);
      nb->tabHeight = height;
      NotebookLayout(o, 0);
      *out = before;
      *offset = LongPoint{0, 0};
      return 0;
    }
  }
  std::int32_t needW = 1, needH = 1;
  for (UIObject* p : single(nb) ? std::vector<UIObject*>{} : pagesOf(o))
    for (UIObject* c = static_cast<UIContainer*>(p)->first; c; c = c->next) {
      if (c == asPage(p)->label) {
        needW = std::max(needW, c->width), needH = std::max(needH, c->height);
        continue;
      }
      needW = std::max(needW, p->left + c->left + c->width);
      needH = std::max(needH, p->top + c->top + c->height);
    }
  const bool leftSide = kind == 2 || kind == 8 || kind == 9, topSide = kind == 2 || kind == 3 || kind == 4;
  if (out->right - out->left < needW) (leftSide ? out->left = out->right - needW : out->right = out->left + needW);
  if (out->bottom - out->top < needH) (topSide ? out->top = out->bottom - needH : out->bottom = out->top + needH);
  int mask = 0;
  if (out->left != before.left) mask |= 0x1;
  if (out->right != before.right) mask |= 0x2;
  if (out->top != before.top) mask |= 0x4;
  if (out->bottom != before.bottom) mask |= 0x8;
  offset->x = (mask & 0x1) ? out->left - before.left : (mask & 0x2) ? out->right - before.right : 0;
  offset->y = (mask & 0x4) ? out->top - before.top : (mask & 0x8) ? out->bottom - before.bottom : 0;
  return mask;
}
// Pages are not resized by their nibs.
int pageNewBounds(UIObject* o, int, LongPoint* offset, LongRect* out) {
  *out = LongRect{o->left, o->top, o->left + o->width, o->top + o->height};
  *offset = LongPoint{0, 0};
  return 0;
}
// The record and field actions of pages and notebooks: the arrow-key fields become moves, the
// group moves are the notebook's, and what finds no target cannot move that way.
int tabAction(UIObject* o, UIObject* current, int action, bool page) {
  action = FMrunCalls().mapMoveAction(action);
  if (action == kActFieldGroupForward || action == kActFieldGroupBackward) return kFDMNotHandled;
  auto failed = [](int rc) { return rc == kFDMNotHandled || rc == kFDMNoMove; };
  int rc = FMrunCalls().moveAction(o, current, action);
  if (!failed(rc)) return rc;
  const bool field = action == kActFieldForward || action == kActFieldBackward;
  if (field && current) {
    // A page tries once more from its own start; a notebook leaves the move to its container.
    if (!page) return rc;
    rc = FMrunCalls().moveAction(o, nullptr, action);
    if (!failed(rc)) return rc;
  }
  if (field || (action >= kActMoveLeft && action <= kActMoveDown)) return kCannotMove;
  return rc;
}
int pageAction(UIObject* o, UIObject* current, int action) { return tabAction(o, current, action, true); }
int notebookRecordAction(UIObject* o, UIObject* current, int action) { return tabAction(o, current, action, false); }
}  // namespace lrnotebook
}  // namespace layoutrt
