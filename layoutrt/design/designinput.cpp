// The document window's mouse and keys in design mode: the hit test over the pages (a sizing nib
// of a selected object wins over the body of another), selecting with a click (Shift adds or
// takes away), moving and sizing with a drag that shows its outline and lands on release, the
// arrow keys moving the selection, the right button's property menu, and the cursor.
#include <algorithm>
#include <vector>

#include "coresvc/appinfo.h"
#include "designundo.h"
#include "internal.h"
#include "layoutrt/band.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/designtools.h"
#include "layoutrt/commands.h"
#include "layoutrt/designwin.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/records.h"
#include "layoutrt/selection.h"
#include "deskproto/commands.h"
#include "objsvc/props.h"

namespace layoutrt {
namespace lrdesigninput {
constexpr std::uint32_t kCaptured = 0x1, kCursorHidden = 0x100, kMoving = 0x4, kSizing = 0x8, kMenuRunning = 0x80,
                        kRightBusy = 0x10;
constexpr int kBody = 1, kFirstOtherPart = 11;
constexpr UINT kRulerTrackPointer = 7000;
constexpr int kKindLeftDown = 0x8002, kKindLeftUp = 2, kKindLeftDouble = 0xC002, kKindLeftUpAfterDouble = 0x4002,
              kKindRightDown = 0x8001, kKindRightUp = 1, kKindRightDouble = 0xC001;
constexpr UINT kCopy = DESKCMD_EDIT_COPY, kCut = DESKCMD_EDIT_CUT, kPaste = DESKCMD_EDIT_PASTE,
               kUndo = DESKCMD_EDIT_UNDO, kRedo = DESKCMD_EDIT_REDO, kSelectAll = DESKCMD_EDIT_SELECT_ALL;

// The drag under way: the object and part pressed, where the press was, where the mouse is,
// and whether it has moved far enough to count as a drag.
struct Drag {
  UIManager* document = nullptr;
  UIObject* object = nullptr;
  int part = 0;
  LongPoint from{}, to{};
  POINT pressPixel{};
  bool started = false, outlined = false;
  // A table frame's own part (a line, an edge, a column): the frame tracks the drag itself.
  bool own = false;
  // A design tool's press: the rectangle dragged is the new object's.
  bool placing = false;
  LongRect outline{};
};
Drag gDrag;
// The text placed with the Text tool whose first editing is under way.
struct PlacedText {
  UIManager* document = nullptr;
  UIObject* text = nullptr;
};
PlacedText gPlacedText;

typedef int (*FOsetCursorOp)(UIObject* o, int part);
typedef int (*FOinPlaceOp)(UIObject* o, int on, LongPoint point);

FormMgr* recordOf(UIManager* m) { return FMrecord(m); }
int xOf(LPARAM l) { return short(LOWORD(l)); }
int yOf(LPARAM l) { return short(HIWORD(l)); }
// An object's start or end of editing in place; an object without the operation cannot edit.
int inPlace(UIObject* o, int on, LongPoint point) {
  auto op = reinterpret_cast<FOinPlaceOp>(o->cls->ops[kFOSlotInPlace]);
  return op ? op(o, on, point) : 0;
}
bool designing(const FormMgr* f) { return f && (f->documentFlags & kFMDocDesign); }
// A text object whose value is blank: it holds no character.
bool emptyText(UIObject* o) {
  if (!o || !DescendedFrom(o, kFMTypeText)) return false;
  ValueProp v;
  if (UIOgetProperty(o, 88, &v)) return false;
  const bool blank = (v.flags & kVPBlank) != 0;
  FreeValueProp(&v);
  return blank;
}
FormObj* placed(UIObject* o) { return o && DescendedFrom(o, kFMTypeFormObj) ? static_cast<FormObj*>(o) : nullptr; }
bool isPage(const UIObject* o) { return o && o->cls && o->cls->key == kFMTypePage; }
bool selectable(UIObject* o) {
  FormObj* p = placed(o);
  return p && !isPage(o) && (p->formFlags & kFOSelectable);
}
bool selected(UIObject* o) {
  FormObj* p = placed(o);
  return p && (p->selectState & kFOSelSelected);
}

// A window point (pixels) in the document's own coordinates.
LongPoint twipsOf(UIManager* m, LPARAM lParam) {
  LongPoint in{xOf(lParam), yOf(lParam)}, out{};
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &out, &in, 1);
  return LongPoint{out.x + m->scrollX, out.y + m->scrollY};
}
RECT pixelsOf(UIManager* m, const LongRect& r) {
  LongPoint in[2] = {{r.left - m->scrollX, r.top - m->scrollY}, {r.right - m->scrollX, r.bottom - m->scrollY}}, out[2];
  UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, out, in, 2);
  return RECT{out[0].x, out[0].y, out[1].x, out[1].y};
}

// Every selected object, outermost first: an object inside a selected container moves with it.
std::vector<UIObject*> selection(UIManager* m) {
  std::vector<UIObject*> out;
  struct Walk {
    static std::uint16_t visit(UIObject* o, void* data) {
      if (!selected(o) || isPage(o)) return 0;
      static_cast<std::vector<UIObject*>*>(data)->push_back(o);
      return 0xFFFF;  // what it holds moves with it
    }
  };
  UIOenumerate(m, Walk::visit, &out, 0, 1);
  return out;
}

// What a drag or the arrow keys move of the selection: a selected band stays where the stacking
// of the bands puts it.
std::vector<UIObject*> movable(UIManager* m) {
  std::vector<UIObject*> out = selection(m);
  out.erase(std::remove_if(out.begin(), out.end(), [](UIObject* o) { return FMasBand(o) != nullptr; }), out.end());
  return out;
}

void deselectAll(UIManager* m) {
  for (UIObject* page = m->first; page; page = page->next) FOBselectAll(page, 0, 0);
}

// The frame of the document is the desktop's active child (or the document stands alone).
bool frameActive(UIManager* m, const FormMgr* f) {
  HWND frame = f->frame ? f->frame : m->window;
  HWND client = frame ? GetParent(frame) : nullptr;
  char cls[32] = {};
  if (!client || !GetClassNameA(client, cls, int(sizeof cls)) || lstrcmpiA(cls, "MDIClient") != 0) return true;
  HWND active = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
  return active == frame;
}

// The outline of the drag, drawn and taken away by inverting.
void toggleOutline(UIManager* m) {
  if (!gDrag.outlined || !m->window) return;
  HDC dc = GetDC(m->window);
  if (!dc) return;
  RECT r = pixelsOf(m, gDrag.outline);
  DrawFocusRect(dc, &r);
  ReleaseDC(m->window, dc);
}

void showOutline(UIManager* m) {
  if (gDrag.outlined) toggleOutline(m);
  if (gDrag.placing) {
    gDrag.outline = LongRect{std::min(gDrag.from.x, gDrag.to.x), std::min(gDrag.from.y, gDrag.to.y),
                             std::max(gDrag.from.x, gDrag.to.x), std::max(gDrag.from.y, gDrag.to.y)};
    gDrag.outlined = true;
    toggleOutline(m);
    return;
  }
  LongPoint offset{gDrag.to.x - gDrag.from.x, gDrag.to.y - gDrag.from.y};
  LongRect r{};
  UIop<FOnewBoundsOp>(gDrag.object, kFOSlotNewBounds)(gDrag.object, gDrag.part, &offset, &r);
  LongRect global{};
  GlobalObjectBounds(gDrag.object, &global);
  LongRect local{};
  ObjectBounds(gDrag.object, &local);
  // The new bounds are in the container's coordinates: shown where the object lies.
  const std::int32_t dx = global.left - local.left, dy = global.top - local.top;
  gDrag.outline = LongRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  gDrag.outlined = true;
  toggleOutline(m);
}

// After a move the design has changed; the nibs, which reach outside the objects, are drawn
// again where they were and where they are.
void movedSelection(UIManager* m) {
  FMsetModified(m, 1);
  if (m->window) InvalidateRect(m->window, nullptr, FALSE);
}

// A point of the document relative to the object's top left.
LongPoint localTo(UIObject* o, LongPoint at) {
  LongRect r{};
  GlobalObjectBounds(o, &r);
  return LongPoint{at.x - r.left, at.y - r.top};
}
bool framePart(UIObject* o, int part) {
  return o && o->cls && o->cls->key == kFMTypeTableFrame && part >= kTFDragHeading && part <= kTFDragSelect;
}

void endDrag(UIManager* m, bool apply) {
  if (gDrag.document != m) return;
  if (gDrag.outlined) toggleOutline(m);
  const Drag d = gDrag;
  gDrag = Drag{};
  if (d.placing) {
    // A click places the tool's object at its default size, a drag over the rectangle.
    if (apply) FMplaceWithToolIn(m, d.started ? LongRect{d.from.x, d.from.y, d.to.x, d.to.y}
                                              : LongRect{d.from.x, d.from.y, d.from.x, d.from.y});
    return;
  }
  if (d.own) {
    // The frame's drag ends where the mouse was last (a lost capture ends it there too).
    UIop<UIOmouseOp>(d.object, kSlotMouse)(d.object, kKindLeftUp, localTo(d.object, d.to), 0);
    if (FormMgr* f = recordOf(m)) f->designCursorState = 0;
    movedSelection(m);
    return;
  }
  if (!apply || !d.started || !d.object) return;
  const LongPoint offset{d.to.x - d.from.x, d.to.y - d.from.y};
  if (!offset.x && !offset.y) return;
  const std::vector<UIObject*> moving = d.part == kBody ? movable(m) : std::vector<UIObject*>{d.object};
  if (moving.empty()) return;
  FMbeforeUndoableChange(m);
  lrdesignundo::BoundsRecord record(m, moving);
  for (UIObject* o : moving) FOBdragBy(o, d.part, offset);
  record.commit();
  movedSelection(m);
}

// A left press in design mode: the object under it is selected (Shift adds it or takes it away;
// a click on the page's free area takes the selection away) and a move or a resize may start.
void leftPress(UIManager* m, FormMgr* f, LongPoint at, POINT pixel, UINT keys) {
  if (FMtoolPlaces(m)) {
    gDrag = Drag{};
    gDrag.document = m;
    gDrag.placing = true;
    gDrag.from = gDrag.to = at;
    gDrag.pressPixel = pixel;
    return;
  }
  int part = 0;
  UIObject* hit = FMhitTest(m, at, &part);
  f->pressObject = hit;
  f->lastMouse = at;
  if (framePart(hit, part)) {
    f->designCursorState = std::uint32_t(part);
    gDrag = Drag{};
    gDrag.document = m;
    gDrag.object = hit;
    gDrag.part = part;
    gDrag.from = gDrag.to = at;
    gDrag.started = gDrag.own = true;
    UIop<UIOmouseOp>(hit, kSlotMouse)(hit, kKindLeftDown, localTo(hit, at), int(keys));
    if (!static_cast<FormTable*>(hit)->dragKind) {
      // A column selected with Shift: nothing to drag.
      f->designCursorState = 0;
      gDrag = Drag{};
      movedSelection(m);
    }
    return;
  }
  if (!selectable(hit)) {
    if (!(keys & MK_SHIFT)) deselectAll(m);
    return;
  }
  // Through the object's own selection operation, so that a class that shows something of the
  // selected object (a text's paragraph on the rulers) sees it.
  auto select = [](UIObject* o, int mode) { UIop<FOselectOp>(o, kFOSlotSelect)(o, mode); };
  if (keys & MK_SHIFT) {
    select(hit, selected(hit) ? 0 : 1);
    return;
  }
  if (!selected(hit)) {
    deselectAll(m);
    select(hit, 1);
    part = kBody;
  }
  // A press inside a band selects it; the band stays where the stacking puts it (only its top
  // and bottom edges are dragged).
  if (FMasBand(hit) && !(part >= 2 && part <= 10)) return;
  gDrag = Drag{};
  gDrag.document = m;
  gDrag.object = hit;
  gDrag.part = part >= 2 && part <= 10 ? part : kBody;
  gDrag.from = gDrag.to = at;
  gDrag.pressPixel = pixel;
}
}  // namespace lrdesigninput
}  // namespace layoutrt

using namespace layoutrt;
using namespace layoutrt::lrdesigninput;

UIObject* FMhitTest(UIManager* document, LongPoint point, int* part) {
  int local = 0;
  int& hit = part ? *part : local;
  hit = 0;
  if (!FMrecord(document)) return nullptr;
  // A sizing nib wins at once; the first body (or other part) is kept while later pages are
  // asked, since a selected object's nibs may lie over another page's objects. A page is always
  // searched for its objects (the outer object first goes for the objects on it, not for the
  // page itself); a point on none of them is the page's.
  UIObject* kept = nullptr;
  int keptPart = 0;
  auto consider = [&](UIObject* found, int p) {
    if (!found) return false;
    if (p != kBody && p != 0 && p < kFirstOtherPart) {
      hit = p;
      return true;
    }
    if (!kept) kept = found, keptPart = p;
    return false;
  };
  for (UIObject* page = document->first; page; page = page->next) {
    if (!placed(page) || (page->modeBits & kUIMNotDrawn)) continue;
    auto* c = static_cast<UIContainer*>(page);
    for (UIObject* child = c->first ? c->first->prev : nullptr; child; child = child == c->first ? nullptr : child->prev) {
      if ((child->modeBits & (kUIMNotDrawn | kUIMNotDrawn2)) || !placed(child)) continue;
      int p = 0;
      UIObject* found = UIop<FOchildAtOp>(child, kFOSlotChildAt)(child, point, &p);
      if (consider(found, p)) return found;
    }
  }
  if (!kept)
    for (UIObject* page = document->first; page; page = page->next) {
      if (!placed(page) || (page->modeBits & kUIMNotDrawn)) continue;
      int p = 0;
      if (UIObject* found = UIop<FOchildAtOp>(page, kFOSlotChildAt)(page, point, &p); found == page) {
        kept = page, keptPart = p;
        break;
      }
    }
  hit = keptPart;
  return kept;
}

int FMmouseEvent(UIManager* document, int kind, UINT keys, LPARAM lParam) {
  FormMgr* f = recordOf(document);
  if (!f || !document->window) return 0;
  const bool right = kind == kKindRightDown || kind == kKindRightUp || kind == kKindRightDouble;
  if (right && !frameActive(document, f)) return 0;
  const bool press = kind == kKindLeftDown || kind == kKindRightDown;
  if (press) {
    SetFocus(document->window);
    SetCapture(document->window);
    f->interactionFlags |= kCaptured;
  }
  const LongPoint at = twipsOf(document, lParam);
  const POINT pixel{xOf(lParam), yOf(lParam)};
  // An object that edits in place keeps the mouse while it is active.
  if (f->activeObject && !(f->interactionFlags & (kMoving | kSizing | 0x2))) {
    int part = 0;
    UIObject* hit = FMhitTest(document, at, &part);
    const bool onActive = hit == f->activeObject && (part == kBody || (part >= kFirstOtherPart && !(part & 0xC000)));
    if (kind == kKindLeftUp || ((kind == kKindLeftDown || kind == kKindLeftDouble || kind == kKindLeftUpAfterDouble) && onActive)) {
      LongRect r{};
      GlobalObjectBounds(f->activeObject, &r);
      UIop<UIOmouseOp>(f->activeObject, kSlotMouse)(f->activeObject, kind, LongPoint{at.x - r.left, at.y - r.top},
                                                    int(keys));
      if (kind == kKindLeftUp && (f->interactionFlags & kCaptured) && !(keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
        ReleaseCapture();
        f->interactionFlags &= ~kCaptured;
      }
      return 1;
    }
    if (kind == kKindLeftDown) FMactivate(document, nullptr, at);
  }
  if (designing(f)) {
    switch (kind) {
      case kKindLeftDown: leftPress(document, f, at, pixel, keys); break;
      case kKindLeftDouble:
        // A double click on an object that edits text starts editing it in place.
        if (UIObject* hit = FMhitTest(document, at, nullptr); hit && placed(hit) && (placed(hit)->formFlags & kFOEditsText))
          FMactivate(document, hit, at);
        break;
      case kKindLeftUp:
      case kKindLeftUpAfterDouble: endDrag(document, true); break;
      case kKindRightDown:
        // The object under a right press is kept for its menu; the place a paste lands stays
        // where the left button last pressed.
        if (!(f->interactionFlags & (kRightBusy | kMenuRunning))) {
          int part = 0;
          f->pressObject = FMhitTest(document, at, &part);
        }
        break;
      case kKindRightUp: {
        if (f->interactionFlags & kMenuRunning) break;
        UIObject* o = f->pressObject ? f->pressObject : static_cast<UIObject*>(document);
        if (isPage(o) || !placed(o)) o = document;
        if ((f->interactionFlags & kCaptured)) {
          ReleaseCapture();
          f->interactionFlags &= ~kCaptured;
        }
        FMpropertyMenu(document, o, 0, 0, &pixel, 0);
        break;
      }
      default: break;
    }
  }
  if ((kind == kKindLeftUp || kind == kKindRightUp || kind == kKindLeftUpAfterDouble) &&
      !(keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) && (f->interactionFlags & kCaptured)) {
    ReleaseCapture();
    f->interactionFlags &= ~kCaptured;
  }
  FMframeMessage(document, 7001, (f->interactionFlags & 0x10) ? 1 : 0, MAKELPARAM(pixel.x, pixel.y));
  return 1;
}

int FMmouseMove(UIManager* document, UINT keys, LPARAM lParam) {
  FormMgr* f = recordOf(document);
  if (!f) return 0;
  if (f->interactionFlags & kCursorHidden) FMshowCursor(document, 1);
  if ((f->interactionFlags & kCaptured) && !(keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
    return FMmouseEvent(document, kKindLeftUp, keys, lParam);
  // The rulers' indicators follow the pointer: the view and the rulers share their origin along
  // each ruler, so the pointer's window position is the indicators' place.
  FMframeMessage(document, kRulerTrackPointer, 0, lParam);
  const LongPoint at = twipsOf(document, lParam);
  // A press on the object that edits in place goes on as its drag (a text's selection).
  if (f->activeObject && (f->interactionFlags & kCaptured) && (keys & MK_LBUTTON) && gDrag.document != document) {
    LongRect r{};
    GlobalObjectBounds(f->activeObject, &r);
    UIop<UIOmouseMovedOp>(f->activeObject, kSlotMouseMoved)(f->activeObject, LongPoint{at.x - r.left, at.y - r.top},
                                                            int(keys));
    return 1;
  }
  if (gDrag.document == document && gDrag.own && (keys & MK_LBUTTON)) {
    gDrag.to = at;
    UIop<UIOmouseMovedOp>(gDrag.object, kSlotMouseMoved)(gDrag.object, localTo(gDrag.object, at), int(keys));
    return 1;
  }
  if (gDrag.document == document && (keys & MK_LBUTTON)) {
    const POINT p{xOf(lParam), yOf(lParam)};
    if (!gDrag.started && (std::abs(p.x - gDrag.pressPixel.x) > GetSystemMetrics(SM_CXDRAG) ||
                           std::abs(p.y - gDrag.pressPixel.y) > GetSystemMetrics(SM_CYDRAG)))
      gDrag.started = true;
    if (gDrag.started) {
      gDrag.to = at;
      showOutline(document);
    }
    return 1;
  }
  if (designing(f)) {
    int part = 0;
    UIObject* hit = FMhitTest(document, at, &part);
    if (!hit || !placed(hit) || !UIop<FOsetCursorOp>(hit, kFOSlotSetCursor)(hit, part)) FMsetArrowCursor(document);
  }
  return 1;
}

int FMclipboardKey(UIManager* document, int key, LPARAM lParam) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool alt = (lParam & (1 << 29)) != 0;
  UINT command = 0;
  bool atOnce = false;
  if (key == VK_BACK && alt && !shift && !control) {
    // Undo goes at once, and the key still goes on to the object.
    SendMessageA(document->window, WM_COMMAND, kUndo, 0);
    return 0;
  }
  if (shift && !control && !alt) {
    if (key == VK_DELETE) command = kCut;
    if (key == VK_INSERT) command = kPaste;
  } else if (control && !shift && !alt) {
    switch (key) {
      case VK_INSERT:
      case 'C': command = kCopy; break;
      case 'V': command = kPaste; break;
      case 'X': command = kCut; break;
      case 'A': command = kSelectAll, atOnce = true; break;
      // The keys the design window's Edit menu names for undo and redo.
      case 'Z': command = kUndo, atOnce = true; break;
      case 'Y': command = kRedo, atOnce = true; break;
      default: break;
    }
  }
  if (!command) return 0;
  // Cut, copy and paste are tried first: what cannot be done is said at once and not sent.
  if (!atOnce)
    if (const int refused = FMcutCopyPaste(document, command == kCut ? 0 : command == kCopy ? 1 : 2)) {
      FMerror(document, nullptr, refused, 1);
      return 1;
    }
  FMrouteCommand(document, command, 0);
  return 1;
}

int layoutrt::FMrouteCommand(UIManager* document, std::uint32_t command, std::uint32_t data) {
  const FormMgr* f = recordOf(document);
  if (f && (f->runState & kFMRunMode)) f = nullptr;  // a running form's commands are its own
  UIObject* target = document;
  if (f && (f->interactionFlags & kMenuRunning) && f->pressObject) {
    target = f->pressObject;
  } else if (f && f->activeObject) {
    target = f->activeObject;
  } else if (f) {
    std::vector<UIObject*> chosen = selection(document);
    if (chosen.size() == 1 && placed(chosen[0]) && (placed(chosen[0])->formFlags & kFOOwnCommands)) target = chosen[0];
  }
  return UIop<UIOmenuCommandOp>(target, kSlotMenuCommand)(target, command, data);
}

int FMkeyEvent(UIManager* document, int key, int character, LPARAM lParam) {
  FormMgr* f = recordOf(document);
  if (!f) return 0;
  if (key && FMclipboardKey(document, key, lParam)) return 1;
  if (key == VK_SHIFT || key == VK_CONTROL || (f->interactionFlags & kCaptured)) return 0;
  if (f->activeObject) {
    // The object's key flags: Shift 0x1 and Control 0x2 held, with the message's Alt bit (29).
    const int flags = int((std::uint32_t(lParam) & (1u << 29)) | ((GetKeyState(VK_SHIFT) & 0x8000) ? 0x1 : 0) |
                          ((GetKeyState(VK_CONTROL) & 0x8000) ? 0x2 : 0));
    UIop<UIOkeyboardOp>(f->activeObject, kSlotKeyboard)(f->activeObject, key, flags, &character);
    FMshowCursor(document, 0);
    return 1;
  }
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (designing(f) && !control && key == VK_INSERT) {
    // Insert adds a column to a table frame selected alone.
    std::vector<UIObject*> chosen = selection(document);
    if (chosen.size() == 1 && chosen[0]->cls && chosen[0]->cls->key == kFMTypeTableFrame) {
      UIop<UIOkeyboardOp>(chosen[0], kSlotKeyboard)(chosen[0], key, int(lParam), &character);
      movedSelection(document);
      return 1;
    }
  }
  if (designing(f) && !control && key >= VK_LEFT && key <= VK_DOWN) {
    // The arrow keys move the selection by one pixel of the view.
    const std::vector<UIObject*> moved = movable(document);
    if (moved.empty()) return 0;
    LongPoint unit[2] = {{0, 0}, {1, 1}}, step[2];
    UIop<UIMpointsOp>(document, kSlotPix2Pos)(document, step, unit, 2);
    const std::int32_t sx = std::max<std::int32_t>(1, step[1].x - step[0].x),
                       sy = std::max<std::int32_t>(1, step[1].y - step[0].y);
    const LongPoint offset{key == VK_LEFT ? -sx : key == VK_RIGHT ? sx : 0, key == VK_UP ? -sy : key == VK_DOWN ? sy : 0};
    FMbeforeUndoableChange(document);
    lrdesignundo::BoundsRecord record(document, moved);
    for (UIObject* o : moved) FOBdragBy(o, kBody, offset);
    record.commit();
    movedSelection(document);
    return 1;
  }
  if (key == VK_DELETE && designing(f) && !selection(document).empty()) {
    FMrouteCommand(document, DESKCMD_EDIT_DELETE, 0);
    return 1;
  }
  return UIop<UIOkeyboardOp>(document, kSlotKeyboard)(document, key, int(lParam), &character);
}

int FMactivate(UIManager* document, UIObject* object, LongPoint point) {
  FormMgr* f = recordOf(document);
  if (!f) return 0;
  FMshowCursor(document, 1);
  // The placed text is known as such only while its first editing lasts.
  if (gPlacedText.document == document && gPlacedText.text != f->activeObject) gPlacedText = PlacedText{};
  int result = 0;
  if (UIObject* active = f->activeObject) {
    if (!inPlace(active, 0, point)) return 2;
    if (f->activeObject) {
      if (FormObj* p = placed(active)) p->selectState &= ~kFOSelEditing;
    } else {
      result = 1;
    }
    f->activeObject = nullptr;
    // A text just placed and left without a character when its editing ends is not kept.
    const bool placedText = gPlacedText.document == document && gPlacedText.text == active;
    if (placedText) gPlacedText = PlacedText{};
    if (placedText && active != object && designing(f) && emptyText(active)) {
      UIop<UIOinvalidateOp>(active, kSlotInvalidate)(active, nullptr, 0);
      UIOdestroy(active);
    }
  }
  if (!object) return result;
  FormObj* p = placed(object);
  if (!p || !(p->formFlags & kFOEditsText)) return 3;
  if (designing(f) && !(p->formFlags & kFOSelectable) && !(document->managerFlags & kFMMgrMemoWindow)) return 3;
  if (!inPlace(object, 1, point)) {
    p->selectState &= ~kFOSelEditing;
    return 3;
  }
  f->activeObject = object;
  if (p->formFlags & kFOSelectable) UIop<FOselectOp>(object, kFOSlotSelect)(object, 3);
  FMsetArrowCursor(document);
  return result;
}

int FMeditPlacedText(UIManager* document, UIObject* text, LongPoint point) {
  const int rc = FMactivate(document, text, point);
  const FormMgr* f = recordOf(document);
  if (f && f->activeObject == text) gPlacedText = PlacedText{document, text};
  return rc;
}

void FMshowCursor(UIManager* document, int show) {
  FormMgr* f = recordOf(document);
  if (!f) return;
  if (show) {
    if (f->interactionFlags & kCursorHidden) {
      f->interactionFlags &= ~kCursorHidden;
      ShowCursor(TRUE);
    }
    return;
  }
  if (f->interactionFlags & kCursorHidden) return;
  POINT at{};
  GetCursorPos(&at);
  if (document->window && WindowFromPoint(at) == document->window) {
    f->interactionFlags |= kCursorHidden;
    ShowCursor(FALSE);
  }
}

void FMsetArrowCursor(UIManager*) { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }

void FMsetBusyCursor(UIManager*, int busy) { SetCursor(LoadCursorA(nullptr, busy ? IDC_WAIT : IDC_ARROW)); }

void FMdirtyDesign(UIManager*) {}

LRESULT layoutrt::FMdesignInput(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case WM_LBUTTONDOWN: return FMmouseEvent(m, kKindLeftDown, UINT(wParam), lParam), 0;
    case WM_LBUTTONUP: return FMmouseEvent(m, kKindLeftUp, UINT(wParam), lParam), 0;
    case WM_LBUTTONDBLCLK: return FMmouseEvent(m, kKindLeftDouble, UINT(wParam), lParam), 0;
    case WM_RBUTTONDOWN: return FMmouseEvent(m, kKindRightDown, UINT(wParam), lParam), 0;
    case WM_RBUTTONUP: return FMmouseEvent(m, kKindRightUp, UINT(wParam), lParam), 0;
    case WM_RBUTTONDBLCLK: return FMmouseEvent(m, kKindRightDouble, UINT(wParam), lParam), 0;
    case WM_MOUSEMOVE: return FMmouseMove(m, UINT(wParam), lParam), 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      if (gDrag.document == m && (message == WM_CANCELMODE || reinterpret_cast<HWND>(lParam) != window)) endDrag(m, false);
      *handled = false;
      return 0;
    case WM_KEYDOWN: {
      if (wParam == VK_SHIFT || wParam == VK_CONTROL || wParam == VK_MENU) return 0;
      // The character the key makes goes with it.
      MSG next{};
      int character = 0;
      if (PeekMessageA(&next, window, WM_CHAR, WM_CHAR, PM_REMOVE)) character = int(next.wParam);
      FMkeyEvent(m, int(wParam), character, lParam);
      return 0;
    }
    case WM_CHAR: FMkeyEvent(m, 0, int(wParam), lParam); return 0;
    default: *handled = false; return 0;
  }
}

void layoutrt::FMdesignDocumentGone(UIManager* m) {
  if (gDrag.document == m) gDrag = Drag{};
  if (gPlacedText.document == m) gPlacedText = PlacedText{};
}
