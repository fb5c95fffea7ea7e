// Selection in design mode: the select operation and the form's current selection and count,
// selecting or deselecting everything inside a container, the selected-descendant marks, the
// object and hit part under the mouse with its cursor, and the nibs.
#include "internal.h"
#include "objsvc/props.h"
#include "layoutrt/selection.h"
#include "layoutrt/textfmt.h"

namespace layoutrt {
namespace lrselection {
constexpr std::uint32_t kSelecting = 0x800;  // manager deferral: a selection is in progress

UIManager* formOf(UIObject* o) {
  if (!o || !DescendedFrom(o, kFMTypeFormObj)) return nullptr;
  UIManager* m = static_cast<UIContainer*>(o)->manager;
  return FMrecord(m) ? m : nullptr;
}
FormObj* placed(UIObject* o) { return o && DescendedFrom(o, kFMTypeFormObj) ? static_cast<FormObj*>(o) : nullptr; }
bool isSelected(UIObject* o) {
  const FormObj* p = placed(o);
  return p && (p->selectState & kFOSelSelected);
}
int selectOp(UIObject* o, int mode) { return UIop<FOselectOp>(o, kFOSlotSelect)(o, mode); }
bool design(const FormMgr* f) { return f && (f->documentFlags & kFMDocDesign); }

// Every object below the container, each before its children, children from the last.
template <typename F>
void eachBelow(UIObject* c, F&& f) {
  if (!(c->objectFlags & kUIOContainer)) return;
  UIObject* first = static_cast<UIContainer*>(c)->first;
  if (!first) return;
  for (UIObject* o = first->prev;; o = o->prev) {
    UIObject* previous = o == first ? nullptr : o->prev;
    f(o);
    eachBelow(o, f);
    if (!previous) break;
  }
}
UIObject* firstSelected(UIObject* c, UIObject* except) {
  if (!(c->objectFlags & kUIOContainer)) return nullptr;
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) {
    if (o->objectFlags & kUIOManager) continue;
    if (o != except && isSelected(o)) return o;
    if (UIObject* inside = firstSelected(o, except)) return inside;
  }
  return nullptr;
}
void repaint(UIManager* m) {
  if (m && m->window) InvalidateRect(m->window, nullptr, FALSE);
}
}  // namespace lrselection

// The select operation of placed objects.
int foSelect(UIObject* o, int mode) { return FOBSelect(o, mode); }
UIObject* foChildAt(UIObject* o, LongPoint point, int* part) { return FOBchildAtPoint(o, point, part); }
int foSetCursor(UIObject* o, int part) { return FOBsetCursor(o, part); }
// In-place editing on or off: an object that edits text in place is selected while it edits,
// with its nibs left off, and deselected when it stops; other objects cannot edit (0).
int foInPlace(UIObject* o, int on, LongPoint) {
  FormObj* p = lrselection::placed(o);
  if (!p) return 0;
  if (on) {
    p->selectState &= ~kFOSelEditing;
    FOBSelect(o, (p->selectState & kFOSelSelected) ? 0 : 1);
    p->selectState |= kFOSelEditing;
    FOBSelect(o, 3);
  } else {
    FOBSelect(o, 0);
    p->selectState &= ~(kFOSelEditing | kFOSelNoNibs);
  }
  return (p->formFlags & kFOEditsText) ? 1 : 0;
}
int foCanContain(UIObject* o, UIObject* child, int inserting);
int foChildMoveRequest(UIObject* o, UIObject* child, LongPoint* delta, LongRect* r, int keep);
void foBoundsChanged(UIObject* o, const LongRect* previous);
int foNewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out);

void setupPlacedDesignOps(UIClassInfo* c) {
  c->ops[kFOSlotChildAt] = reinterpret_cast<UIOpSlot>(foChildAt);
  c->ops[kFOSlotSetCursor] = reinterpret_cast<UIOpSlot>(foSetCursor);
  c->ops[kFOSlotInPlace] = reinterpret_cast<UIOpSlot>(foInPlace);
  c->ops[kFOSlotNewBounds] = reinterpret_cast<UIOpSlot>(foNewBounds);
  c->ops[kFOSlotSelect] = reinterpret_cast<UIOpSlot>(foSelect);
  c->ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(foCanContain);
  c->ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(foChildMoveRequest);
  c->ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(foBoundsChanged);
}
}  // namespace layoutrt

using namespace layoutrt;

int FOBSelect(UIObject* o, int mode) {
  FormObj* p = lrselection::placed(o);
  if (!p) return 0;
  const std::uint32_t changed = std::uint32_t(mode) ^ p->selectState;
  p->selectState =
      (p->selectState & ~(kFOSelSelected | kFOSelSecond)) | (std::uint32_t(mode) & (kFOSelSelected | kFOSelSecond));
  UIManager* m = lrselection::formOf(o);
  FormMgr* f = FMrecord(m);
  if ((changed & 0x1) && f) {
    const bool held = (f->state & kFMStNotifyHeld) != 0;
    f->state |= kFMStNotifyHeld;
    o->modeBits &= ~0x10u;
    if (mode & 0x1) {
      const bool wasSelecting = (m->deferral & lrselection::kSelecting) != 0;
      m->deferral |= lrselection::kSelecting;
      FOBselectAll(o, 0, 0);
      // Inside a container: the nearest selected container around it, and the objects that
      // lie on the pages, are deselected.
      UIObject* c = o->container;
      if (c && !(c->objectFlags & kUIOManager) && c->cls->key != kFMTypePage) {
        for (UIObject* up = c; up && !(up->objectFlags & kUIOManager); up = up->container)
          if (lrselection::isSelected(up)) {
            lrselection::selectOp(up, 0);
            break;
          }
        for (UIObject* page = m->first; page; page = page->next)
          if (page->objectFlags & kUIOContainer)
            for (UIObject* top = static_cast<UIContainer*>(page)->first; top; top = top->next)
              if (top != o && lrselection::isSelected(top)) lrselection::selectOp(top, 0);
      }
      if (!wasSelecting) m->deferral &= ~lrselection::kSelecting;
      f->currentSelection = o;
      ++f->selectionCount;
    } else {
      if (f->selectionCount > 0) --f->selectionCount;
      if (f->currentSelection == o) {
        f->currentSelection = nullptr;
        if (f->selectionCount > 0) {
          f->currentSelection = lrselection::firstSelected(m, o);
          if (!f->currentSelection) f->selectionCount = 0;
        }
      }
    }
    if (!held) {
      f->state &= ~kFMStNotifyHeld;
      FOBnotify(p, 5, std::uint32_t(mode) & 0x1, 0);
    }
    FOBrefreshTearOff(o, 0, mode);
    lrselection::repaint(m);
  } else if ((p->selectState & kFOSelSelected) && f) {
    f->currentSelection = o;
  }
  FOBmarkSelectedAncestors(o, mode & 0x1);
  return 0;
}

namespace layoutrt {
namespace lrselection {
constexpr std::uint32_t kCompoundList = 4;
// The entry flag of the properties that run mode shows.
constexpr std::uint32_t kPRInRunMode = 0x40;

// The palette's routine: the toolbar's show-and-bind entry, while the toolbar exists.
std::intptr_t palette(void* record, std::uint32_t code, UIObject* o, int action) {
  return TRO_FONT(nullptr, record, nullptr, code, o, action);
}

// The properties of one level that a palette shows: a font handle is read by the font palette;
// the colour, line, frame and pattern palettes of this edition take nothing. Compound
// properties (but lists) are walked a level further.
std::intptr_t walkPalettes(void* record, UIObject* o, const PRpropEntry* entries, int count, std::uint32_t level,
                           std::uint32_t wanted, bool report, int depth) {
  static const PRchoiceRow* const fontHandle = PRchoiceTable("font_handle");
  for (int i = 0; entries && i < count; ++i) {
    const PRpropEntry& e = entries[i];
    if ((e.flags & wanted) != wanted || (!report && (e.flags & kPRNotInForms))) continue;
    const std::uint32_t code = level | e.id;
    if (const std::uint32_t parts = PRgetPropCompNumber(e.id); parts && e.id != kCompoundList) {
      if (depth >= 3) continue;
      if (std::intptr_t rc = walkPalettes(record, o, PRgetPropCompProperty(e.id), int(parts), PRfullPropIncLevel(code),
                                          wanted, report, depth + 1))
        return rc;
      continue;
    }
    const PRchoiceRow* head = e.choices;
    if (!head || head->textId < 0 || (head->flags & (kPRRowPalette | kPRRowHidden)) != (kPRRowPalette | kPRRowHidden))
      continue;
    // The palette that takes a property ends the walk: the toolbar shows one font.
    if (head == fontHandle)
      if (std::intptr_t rc = palette(record, code, o, 2)) return rc;
  }
  return 0;
}
}  // namespace lrselection
}  // namespace layoutrt

int FOBrefreshTearOff(UIObject* object, std::uint32_t, int mode) {
  using namespace lrselection;
  FontToolbarContext* record = TextToolbarContext();
  if (!record || !object) return 0;
  if (!(mode & 0x1)) {
    palette(record, 0, object, 4);
    return 0;
  }
  // A field being edited on a formatted memo shows its rich text, and so does a running
  // document whose active object it is.
  object = TextToolbarTarget(object);
  palette(record, 0, object, 1);
  UIManager* m = object->objectFlags & kUIOManager ? static_cast<UIManager*>(object)
                                                    : static_cast<UIContainer*>(object)->manager;
  const FormMgr* f = m ? FMrecord(m) : nullptr;
  const bool runProperties = !design(f) || (m && (m->managerFlags & kFMMgrMemoWindow));
  const std::uint32_t wanted = runProperties ? kPRInMenus | kPRInRunMode : kPRInMenus;
  const bool report = f && (f->documentFlags & kFMDocReport);
  const std::intptr_t rc =
      object->cls ? walkPalettes(record, object, object->cls->properties, object->cls->propertyCount, 0, wanted, report, 0)
                  : 0;
  palette(record, 0, object, 3);
  return int(rc);
}

void FOBselectAll(UIObject* container, int mode, int toggle) {
  if (!container) return;
  lrselection::eachBelow(container, [&](UIObject* o) {
    FormObj* p = lrselection::placed(o);
    if (!p || !(p->selectState & kFOSelSelected)) return;
    if (toggle && (p->selectState & kFOSelSecond) == (std::uint32_t(mode) & kFOSelSecond))
      p->selectState ^= kFOSelSecond;
    lrselection::selectOp(o, mode);
  });
}

void FOBmarkSelectedAncestors(UIObject* o, int on) {
  for (UIObject* x = o; x && !(x->objectFlags & kUIOManager); x = x->container) {
    FormObj* p = lrselection::placed(x);
    if (!p || (x->objectFlags & 0x40)) return;
    if (on) {
      p->selectState |= kFOSelInside;
      continue;
    }
    if (p->selectState & kFOSelSelected) return;
    if (x->objectFlags & kUIOContainer)
      for (UIObject* c = p->first; c; c = c->next)
        if (lrselection::placed(c) && (lrselection::placed(c)->selectState & kFOSelInside)) return;
    p->selectState &= ~kFOSelInside;
  }
}

UIObject* FOBchildAtPoint(UIObject* o, LongPoint point, int* part) {
  int local = 0;
  int& hit = part ? *part : local;
  hit = 0;
  FormObj* p = lrselection::placed(o);
  UIManager* m = lrselection::formOf(o);
  const FormMgr* f = FMrecord(m);
  if (!p || (o->objectFlags & kUIODestroyed) || (!(o->objectFlags & kUIOVisible) && !lrselection::design(f)))
    return nullptr;
  LongRect r;
  GlobalObjectBounds(o, &r);
  const bool inside = LongPtInRect(&point, &r) != 0;
  // The nibs of a selected object lie half outside it.
  if (lrselection::design(f) && (p->selectState & kFOSelSelected) && m) {
    const std::int32_t n = f->minInvalidW > 0 ? f->minInvalidW : 60, half = n / 2;
    const std::int32_t xs[3] = {r.left, (r.left + r.right) / 2, r.right};
    const std::int32_t ys[3] = {r.top, (r.top + r.bottom) / 2, r.bottom};
    const int codes[3][3] = {{2, 3, 4}, {9, 0, 5}, {8, 7, 6}};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        if (!codes[row][col]) continue;
        LongRect nib{xs[col] - half, ys[row] - half, xs[col] - half + n, ys[row] - half + n};
        if (LongPtInRect(&point, &nib)) {
          hit = codes[row][col];
          return o;
        }
      }
  }
  // Not built: the parts of the object's scroll bars (its scroll-bar operation's hit test).
  const bool outerFirst = f && (f->displayFlags & 0x8000) && !(p->selectState & kFOSelInside) &&
                          (p->formFlags & kFOSelectable) && lrselection::design(f) && !(o->objectFlags & 0x40);
  if (!outerFirst && (o->objectFlags & kUIOContainer) && p->first) {
    UIObject* remembered = nullptr;
    int rememberedPart = 0;
    for (UIObject* c = p->first->prev;; c = c->prev) {
      if (!(c->modeBits & (0x1000 | 0x10000)) && lrselection::placed(c)) {
        int childPart = 0;
        if (UIObject* found = UIop<FOchildAtOp>(c, kFOSlotChildAt)(c, point, &childPart)) {
          if ((childPart != 1 && childPart < 11) || (f && (f->runState & kFMRunMode))) {
            hit = childPart;
            return found;
          }
          if (!remembered) remembered = found, rememberedPart = childPart;
        }
      }
      if (c == p->first) break;
    }
    if (remembered) {
      hit = rememberedPart;
      return remembered;
    }
  }
  if (!inside && !(p->selectState & kFOSelHitOutside)) return nullptr;
  hit = 1;
  return o;
}

int FOBsetCursor(UIObject* o, int part) {
  FormObj* p = lrselection::placed(o);
  if (!p) return 0;
  LPCSTR id = nullptr;
  switch (part) {
    case 1:
      if ((p->formFlags & kFOEditsText) && (p->selectState & (kFOSelSelected | kFOSelEditing))) id = IDC_IBEAM;
      break;
    case 2:
    case 6: id = IDC_SIZENWSE; break;
    case 3:
    case 7: id = IDC_SIZENS; break;
    case 4:
    case 8: id = IDC_SIZENESW; break;
    case 5:
    case 9: id = IDC_SIZEWE; break;
    case 10: id = IDC_UPARROW; break;
    default:
      if (part & 0xC000) id = IDC_ARROW;
      break;
  }
  if (!id) return 0;
  SetCursor(LoadCursorA(nullptr, id));
  return 1;
}

void FOBdrawNibs(UIObject* o) {
  FormObj* p = lrselection::placed(o);
  UIManager* m = lrselection::formOf(o);
  const FormMgr* f = FMrecord(m);
  if (!p || !m || !m->dc || (p->selectState & (kFOSelEditing | kFOSelNoNibs))) return;
  LongRect r;
  GlobalObjectBounds(o, &r);
  LongPoint pts[3] = {{r.left, r.top}, {r.right, r.bottom}, {f->minInvalidW > 0 ? f->minInvalidW : 60, 0}};
  pts[2].y = pts[2].x;
  UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, pts, pts, 3);
  const int w = pts[1].x - pts[0].x, h = pts[1].y - pts[0].y;
  const int nw = pts[2].x > 0 ? pts[2].x : 1, nh = pts[2].y > 0 ? pts[2].y : 1;
  HBRUSH brush = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
  HGDIOBJ old = SelectObject(m->dc, brush);
  int x = pts[0].x - nw / 2, y = pts[0].y - nh / 2;
  auto invert = [&] { PatBlt(m->dc, x, y, nw, nh, PATINVERT); };
  invert();
  const int steps[7][2] = {{w >> 1, 0}, {w >> 1, 0}, {0, h >> 1}, {0, h >> 1}, {-(w >> 1), 0}, {-(w >> 1), 0}, {0, -(h >> 1)}};
  for (const auto& s : steps) {
    x += s[0];
    y += s[1];
    invert();
  }
  SelectObject(m->dc, old);
  DeleteObject(brush);
  p->selectState &= ~kFOSelNoNibs;
}
