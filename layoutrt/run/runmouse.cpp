// Mouse events of a running form: one window message becomes one event aimed at the object under
// the pointer; the chains of the objects under the pointer, pressed and right-pressed; mouseEnter
// and mouseExit as the pointer crosses object boundaries; releases sent to the pressed object
// (a release during its press deferred and replayed once after it); a click on a web address;
// a press on an object's scroll bar, which the document's scroll tracking follows to the release.
#include <cstring>
#include <iterator>
#include <strings.h>
#include <vector>

#include "coresvc/hyperlink.h"
#include "kelrun/ui/events.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"
#include "objsvc/scroll_forms.h"
#include "recordsint.h"

namespace {
// Re-entry bits of the document's mouse word, one per message kind, the deferred releases and
// the capture the form window holds.
constexpr std::uint32_t kInLeftDown = 0x1, kInLeftUp = 0x2, kInMove = 0x4, kInRightDown = 0x8, kInRightUp = 0x10,
                        kDeferredLeftUp = 0x20, kDeferredRightUp = 0x40, kInLeftDouble = 0x80,
                        kInRightDouble = 0x100, kCaptured = 0x10000;
constexpr std::uint32_t kEvMouseMove = 10, kEvMouseDown = 11, kEvMouseUp = 12, kEvMouseDouble = 13,
                        kEvMouseRightDown = 14, kEvMouseRightUp = 15, kEvMouseRightDouble = 16;

int (*gOpener)(const char*) = nullptr;

std::uint32_t reentryBit(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE: return kInMove;
    case WM_LBUTTONDOWN: return kInLeftDown;
    case WM_LBUTTONUP: return kInLeftUp;
    case WM_LBUTTONDBLCLK: return kInLeftDouble;
    case WM_RBUTTONDOWN: return kInRightDown;
    case WM_RBUTTONUP: return kInRightUp;
    case WM_RBUTTONDBLCLK: return kInRightDouble;
    default: return 0;
  }
}
UIManager* documentOf(UIObject* o) {
  if (!o) return nullptr;
  if (o->objectFlags & kUIOManager) return static_cast<UIManager*>(o);
  return UIOmanager(o);
}
LongPoint originOf(UIObject* o) {
  if (!o || (o->objectFlags & kUIOManager)) return LongPoint{0, 0};
  LongRect r{};
  GlobalObjectBounds(o, &r);
  return LongPoint{r.left, r.top};
}
// The object whose coordinates a mouse event's point is in. The engine retargets an event to
// the object it aims it at, converting the point; when a handler passes the event on, each
// container up the chain is recorded as its target but the point stays the first object's.
// So the last retargeting of each event record is remembered, and holds while the record still
// carries that point and its target is the object or one of its containers.
struct PointOwner {
  const kelMouseEvent* event;
  std::uint32_t object;
  std::int32_t x, y;
};
PointOwner gOwners[16];
unsigned gNextOwner = 0;
void notePointOwner(const kelMouseEvent* e, UIObject* o) {
  for (PointOwner& p : gOwners)
    if (p.event == e) p.event = nullptr;
  gOwners[gNextOwner++ % std::size(gOwners)] = PointOwner{e, UIOhandle(o), e->x, e->y};
}
bool contains(UIObject* container, UIObject* o) {
  for (UIObject* c = o; c; c = (c->objectFlags & kUIOManager) ? nullptr : c->container)
    if (c == container) return true;
  return false;
}
UIObject* pointOwner(const kelMouseEvent* e) {
  UIObject* target = UIOfromHandle(e->target);
  for (const PointOwner& p : gOwners) {
    if (p.event != e || p.x != e->x || p.y != e->y) continue;
    UIObject* o = UIOfromHandle(p.object);
    return o && target && o != target && contains(target, o) ? o : target;
  }
  return target;
}

// The object under a point of the document's area: the innermost one of its shown pages.
UIObject* hitDocument(UIManager* m, LongPoint p) {
  UIObject* first = m->first;
  if (!first) return nullptr;
  for (UIObject* page = first->prev;; page = page->prev) {
    LongRect r{};
    ObjectBounds(page, &r);
    if ((page->objectFlags & kUIOVisible) && !(page->modeBits & kUIMNotDrawn) && LongPtInRect(&p, &r)) {
      auto* c = static_cast<UIContainer*>(page);
      const LongPoint inner{p.x - page->left + c->scrollX, p.y - page->top + c->scrollY};
      UIObject* hit = layoutrt::rcObjectUnder(page, inner);
      return hit ? hit : page;
    }
    if (page == first) break;
  }
  return nullptr;
}
using ScrollBarOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
// The part of an object's own scroll bars under a point of the document, with its axis bits; 0
// off them.
std::uint32_t barPartAt(UIObject* o, LongPoint p, std::uint32_t axes) {
  if (!o || (o->objectFlags & kUIOManager) || !(o->objectFlags & kUIOContainer)) return 0;
  LongRect r{};
  GlobalObjectBounds(o, &r);
  if (!LongPtInRect(&p, &r)) return 0;
  auto bar = UIop<ScrollBarOp>(o, kSlotScrollBar);
  return bar ? std::uint32_t(bar(o, axes | 12, p.x, p.y, nullptr)) & (kSBHorizontal | kSBVertical | 0xF) : 0;
}
bool dragRuns(const FormMgr* f) { return f->mouseObject && (f->deferredFlags & kFMDefScrollUpdate); }
// The hit test of a mouse message: while the mouse tracks a scroll bar, the object holding it;
// then the drop-down list a field has open; then the object under the point. The part of a
// scroll bar under the point goes into the hit record: the outermost object on the chain whose
// bar it is answers (its bars lie over its children's area). A dragged thumb stays hit wherever
// the pointer goes, as the thumb follows it.
UIObject* hitMessage(UIManager* m, LongPoint p, std::uint32_t* bar) {
  FormMgr* f = FMrecord(m);
  *bar = 0;
  if (dragRuns(f)) {
    const std::uint32_t axis = f->scrollHit & (kSBHorizontal | kSBVertical);
    *bar = (f->scrollHit & 0xF) == kSBThumb ? f->scrollHit : barPartAt(f->mouseObject, p, axis);
    return f->mouseObject;
  }
  if (UIObject* open = FMopenDropDown(m)) {
    LongRect r{};
    GlobalObjectBounds(open, &r);
    if ((open->objectFlags & kUIOVisible) && LongPtInRect(&p, &r)) {
      *bar = barPartAt(open, p, kSBHorizontal | kSBVertical);
      return open;
    }
  }
  UIObject* hit = hitDocument(m, p);
  std::vector<UIObject*> chain;
  for (UIObject* c = hit; c && !(c->objectFlags & kUIOManager); c = c->container) chain.push_back(c);
  for (auto c = chain.rbegin(); c != chain.rend(); ++c)
    if (const std::uint32_t part = barPartAt(*c, p, kSBHorizontal | kSBVertical)) {
      *bar = part;
      return *c;
    }
  return hit;
}
bool isField(const UIObject* o) { return o && o->cls && o->cls->key == kFMTypeField; }
// A copy of the event aimed at another object.
kelMouseEvent retargeted(UIObject* to, const kelMouseEvent* e) {
  kelMouseEvent copy;
  std::memcpy(&copy, e, sizeof copy);
  FDMretargetMouseEvent(to, &copy);
  return copy;
}
void raise(UIObject* o, std::uint32_t method, kelMouseEvent* e) {
  kelMouseEvent copy = retargeted(o, e);
  copy.errorCode = 0;
  FMcallMethod(o, method, &copy);
  if (copy.errorCode) e->errorCode = copy.errorCode;
}
// The object receives the event itself (its own method, the form's already ran).
void direct(UIObject* o, std::uint32_t method, kelMouseEvent* e) {
  kelMouseEvent copy = retargeted(o, e);
  copy.methodId = std::int32_t(method);
  dsvtCallMethod(o, method, &copy);
  e->errorCode = copy.errorCode;
}
void enter(FormMgr* f, UIObject* o, UIObject* stop, kelMouseEvent* e) {
  if (!o || o == stop) return;
  FDMshowObjectToolTip(o);
  if (o->container && !(o->objectFlags & kUIOManager)) enter(f, o->container, stop, e);
  f->run.mouseWithinObject = o;
  raise(o, kEvMouseEnter, e);
}
bool schemeIs(const char* text, const char* scheme) { return strncasecmp(text, scheme, std::strlen(scheme)) == 0; }
// The text of a field or Text object when it is a web address.
bool addressOf(UIObject* o, char* text) {
  text[0] = 0;
  if (!o) return false;
  if (o->cls->key == kFMTypeEditRegion && isField(o->container)) o = o->container;
  if (isField(o)) {
    const FMfieldPartHooks* h = FMfieldPartHooksOf();
    if (!h || !h->getValueAsText || h->getValueAsText(o, text, 256) != 0) return false;
  } else if (o->cls->key == kFMTypeText) {
    char* t = nullptr;
    if (UIOgetProperty(o, 188, &t) != 0 || !t) return false;
    std::snprintf(text, 257, "%.256s", t);
    std::free(t);
  } else {
    return false;
  }
  return IsHyperlink(text) != 0 || schemeIs(text, "https://");
}
bool onFocusPath(const FormMgr* f, UIObject* o) {
  for (UIObject* c = f->activeObject; c; c = (c->objectFlags & kUIOManager) ? nullptr : c->container)
    if (c == o) return true;
  return false;
}
// A press on a scroll bar of a field (or of its edit region) that is not on the focus path
// moves the focus to the field first; its bars are then its open editor's, which the press
// scrolls. A field that does not take the focus scrolls nothing: the press is an ordinary one.
// Answers the bar part under the point of the object that takes the press, or 0.
std::uint32_t focusForBar(UIManager* m, UIObject** object, LongPoint global, std::uint32_t bar) {
  UIObject* field = *object;
  if (field->cls->key == kFMTypeEditRegion && isField(field->container)) field = field->container;
  if (!isField(field) || onFocusPath(FMrecord(m), field)) return bar;
  if (KELmoveTo(m, field, 1) != 0) return 0;
  for (UIObject* o : {FFfield(field)->editor, *object, field})
    if (const std::uint32_t part = barPartAt(o, global, kSBHorizontal | kSBVertical)) {
      *object = o;
      return part;
    }
  return 0;
}
}  // namespace

void FDMsetAddressOpener(int (*opener)(const char*)) { gOpener = opener; }

int FDMopenAddress(const char* text) {
  if (!text || !*text) return 0;
  // Only web and mail addresses open from a click; a bare mail address is a mailto one.
  const bool web = schemeIs(text, "http://") || schemeIs(text, "https://") || schemeIs(text, "mailto:");
  if (!web && !(isValidEmailAddress(text) && !std::strchr(text, ':'))) return 0;
  for (const char* p = text; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20) return 0;
  if (gOpener) return gOpener(text);
  // The desktop's opener: the address goes as one argument, never through a shell.
  return StartBrowser(text, nullptr, IsHyperlink(text) ? 0 : 1) ? 1 : 0;
}

int FDMretargetMouseEvent(UIObject* o, kelMouseEvent* e) {
  if (!o || !e) return 0;
  UIObject* old = pointOwner(e);
  const LongPoint from = originOf(old), to = originOf(o);
  e->x += from.x - to.x;
  e->y += from.y - to.y;
  e->target = UIOhandle(o);
  notePointOwner(e, o);
  const bool inside = e->x >= 0 && e->y >= 0 && e->x < o->width && e->y < o->height;
  e->inside = inside ? 1 : 0;
  return inside ? 1 : 0;
}

namespace layoutrt {
UIObject* mousePointOwner(const kelMouseEvent* e) { return e ? pointOwner(e) : nullptr; }
}  // namespace layoutrt

UIObject* FDMhitTestEvent(kelMouseEvent* e) {
  UIObject* target = e ? UIOfromHandle(e->target) : nullptr;
  UIManager* m = documentOf(target);
  if (!m) return nullptr;
  const LongPoint at = originOf(pointOwner(e));
  const LongPoint global{e->x + at.x, e->y + at.y};
  UIObject* hit = hitDocument(m, global);
  if (hit) FDMretargetMouseEvent(hit, e);
  return hit;
}

int KELmouseWithin(UIObject* o) {
  const FormMgr* f = FMrecord(documentOf(o));
  if (!f) return 0;
  for (UIObject* c = f->run.mouseWithinObject; c; c = (c->objectFlags & kUIOManager) ? nullptr : c->container)
    if (c == o) return 1;
  return 0;
}
int KELmouseClicked(UIObject* o) {
  const FormMgr* f = FMrecord(documentOf(o));
  if (!f) return 0;
  for (UIObject* c = f->run.mouseDownObject; c; c = (c->objectFlags & kUIOManager) ? nullptr : c->container)
    if (c == o) return 1;
  return 0;
}
int KELmouseRightClicked(UIObject* o) {
  const FormMgr* f = FMrecord(documentOf(o));
  return f && o && f->run.rightDownObject == o ? 1 : 0;
}

void FDMmouseMessage(UIManager* m, std::uint32_t event, UINT message, WPARAM wParam, LPARAM lParam) {
  FormMgr* f = FMrecord(m);
  if (!f || !(f->run.modeFlags & kFDMEventsOn)) return;
  FDMrunFields& run = f->run;
  if (message == WM_LBUTTONUP && (run.mouseFlags & kInLeftDown)) {
    run.mouseFlags |= kDeferredLeftUp;
    return;
  }
  if (message == WM_RBUTTONUP && (run.mouseFlags & kInRightDown)) {
    run.mouseFlags |= kDeferredRightUp;
    return;
  }
  const std::uint32_t bit = reentryBit(message);
  if (run.mouseFlags & bit) {
    OutputDebugStringA("Discarding recursive mouse event\r\n");
    return;
  }
  run.mouseFlags |= bit;
  if (m->window) {
    const bool held = (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0;
    if (!(run.runWord & kFDMModalWait) && held && !(run.modeFlags & kFDMBusy) && !(run.mouseFlags & kCaptured)) {
      SetCapture(m->window);
      run.mouseFlags |= kCaptured;
    } else if (!held && (run.mouseFlags & kCaptured)) {
      run.mouseFlags &= ~kCaptured;
      ReleaseCapture();
    }
  }
  LongPoint point{std::int16_t(LOWORD(lParam)), std::int16_t(HIWORD(lParam))};
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &point, &point, 1);
  kelMouseEvent e;
  NewMouseEvent(&e);
  e.errorCode = 0;
  e.methodId = std::int32_t(event);
  e.eventFlags = kEvfEngine;
  e.x = point.x;
  e.y = point.y;
  e.target = UIOhandle(m);
  e.mouseState = ((wParam & MK_LBUTTON) ? kelStateLeft : 0) | ((wParam & MK_RBUTTON) ? kelStateRight : 0) |
                 ((wParam & MK_SHIFT) ? kelStateShift : 0) | ((wParam & MK_CONTROL) ? kelStateControl : 0) |
                 ((wParam & MK_MBUTTON) ? kelStateMiddle : 0);
  std::uint32_t bar = 0;
  UIObject* hit = hitMessage(m, point, &bar);
  run.hitBar = bar;
  UIObject* target = hit ? hit : static_cast<UIObject*>(m);
  FDMretargetMouseEvent(target, &e);
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
      message == WM_RBUTTONDBLCLK)
    if (UIObject* open = FMopenDropDown(m); open && open != target) FormListCloseDropDown(open, target);
  FMgetDC(m);
  FMcallMethod(target, event, &e);
  FMreleaseDC(m);
  kelEventDestruct(&e);
  run.mouseFlags &= ~bit;
  if (run.mouseFlags & kDeferredLeftUp) {
    run.mouseFlags &= ~kDeferredLeftUp;
    FDMmouseMessage(m, kEvMouseUp, WM_LBUTTONUP, wParam & ~WPARAM(MK_LBUTTON), lParam);
  }
  if (run.mouseFlags & kDeferredRightUp) {
    run.mouseFlags &= ~kDeferredRightUp;
    FDMmouseMessage(m, kEvMouseRightUp, WM_RBUTTONUP, wParam & ~WPARAM(MK_RBUTTON), lParam);
  }
  if (message == WM_LBUTTONUP) run.mouseDownObject = nullptr;
  if (message == WM_RBUTTONUP) run.rightDownObject = nullptr;
  if (run.deferFlags & kFDMStatusPending) FDMserveRecordStatus(m);
}

void FDMmouseRoute(UIManager* m, kelBasicEvent* event) {
  FormMgr* f = FMrecord(m);
  auto* e = reinterpret_cast<kelMouseEvent*>(event);
  if (!f || !e) return;
  e->eventFlags |= kEvfPassed;
  const std::uint32_t method = std::uint32_t(e->methodId);
  const bool dragging = dragRuns(f);
  UIObject* object = UIOfromHandle(e->target);
  if (!object) object = m;
  // A scroll bar under the pointer (only for the engine's own mouse messages): the press
  // goes to the bar, the form stands for the object meanwhile.
  std::uint32_t bar = (e->eventFlags & kEvfEngine) == kEvfEngine ? f->run.hitBar : 0;
  const LongPoint origin = originOf(object);
  const LongPoint global{e->x + origin.x, e->y + origin.y};
  UIObject* barObject = nullptr;
  if (bar && object != m) {
    if (!dragging && method == kEvMouseDown) bar = focusForBar(m, &object, global, bar);
    if (bar) {
      barObject = object;
      f->run.scrollBarObject = object;
      object = m;
      if (!dragging) SetCursor(f->run.arrowCursor ? f->run.arrowCursor : LoadCursorA(nullptr, IDC_ARROW));
    }
  }
  UIObject* old = f->run.mouseWithinObject;
  if (object != old) {
    UIObject* stop = old ? KELcommonContainer(object, old) : nullptr;
    if (old && !FOBisInside(old, object)) {
      for (UIObject* c = old; c && c != stop; c = (c->objectFlags & kUIOManager) ? nullptr : c->container)
        raise(c, kEvMouseExit, e);
    }
    if (!old || !FOBisInside(object, old)) enter(f, object, stop, e);
    f->run.mouseWithinObject = object;
  }
  FDMretargetMouseEvent(object, e);
  UIObject* form = m;
  switch (method) {
    case kEvMouseMove: {
      if (dragging) {
        // A move without the left button ends the drag, as a release lost elsewhere would.
        if (!(e->mouseState & kelStateLeft))
          FMscrolling(m, global, 2);
        else if (bar)
          FMscrolling(m, global, 1);
        return;
      }
      UIObject* to = f->run.mouseDownObject   ? f->run.mouseDownObject
                     : f->run.rightDownObject ? f->run.rightDownObject
                                              : object;
      if (to != form) direct(to, kEvMouseMove, e);
      return;
    }
    case kEvMouseDown:
    case kEvMouseDouble:
      if (barObject) {
        // The press is the bar's: no object is pressed, so the release is no click.
        f->run.mouseDownObject = nullptr;
        if (dragging) return;
        f->mouseObject = barObject;
        f->scrollHit = bar;
        FMscrolling(m, global, 0);
        return;
      }
      f->run.mouseDownObject = object;
      if (object != form) direct(object, method, e);
      return;
    case kEvMouseUp: {
      if (dragging) {
        FMscrolling(m, global, 2);
        return;
      }
      UIObject* to = f->run.mouseDownObject;
      if (!to || to == form) return;
      char text[260];
      if (!FDMinEditMode(m) && addressOf(to, text)) FDMopenAddress(text);
      direct(to, kEvMouseUp, e);
      return;
    }
    case kEvMouseRightDown:
    case kEvMouseRightDouble:
      f->run.rightDownObject = object;
      if (object != form) direct(object, method, e);
      return;
    case kEvMouseRightUp:
      if (f->run.rightDownObject && f->run.rightDownObject != form) direct(f->run.rightDownObject, kEvMouseRightUp, e);
      return;
    default: return;
  }
}

void FDMmouseLeave(UIManager* m) {
  FormMgr* f = FMrecord(m);
  if (!f || !f->run.mouseWithinObject) return;
  POINT p{-1, -1};
  WPARAM keys = 0;
  if (f->run.mouseDownObject && m->window && (GetKeyState(VK_LBUTTON) & 0x8000)) {
    GetCursorPos(&p);
    ScreenToClient(m->window, &p);
    keys = MK_LBUTTON;
  }
  FDMmouseMessage(m, kEvMouseMove, WM_MOUSEMOVE, keys, MAKELPARAM(p.x, p.y));
  f->run.mouseWithinObject = nullptr;
}
