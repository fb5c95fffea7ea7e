// What every placed object shares beyond its records: its property list and the set and get
// rules of the properties it handles itself, its menu command and property-menu step, the
// tooltip text from the form's string list, hit test, drawing of the design frame, mode
// change, the notifications it answers and sends, detaching from the form, and destroy with
// its deferral while a method runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "internal.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "bandcalls.h"
#include "layoutrt/embed.h"
#include "designcalls.h"
#include "objsvc/scroll_forms.h"
#include "objsvc/props.h"
#include "maker/txtlist.h"
#include "designwindowcalls.h"

SRVAPI void APNnotifyEx(APInfo* app, int kind, LONG source, LONG detail, LONG object, LONG extra);

namespace layoutrt {
namespace lrplacedops {
constexpr std::uint32_t kHasNextTab = 0x8000, kCondAlternate = 0x100, kCondNotAlternate = 0x200;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The twelve entries of the placed objects' property list, in their order.
PRpropEntry gPlacedProperties[] = {
    {kPRidDesign, 0, nullptr, 0x307},
    {kPRidConditional, std::uint32_t(offsetof(FormObj, formFlags)), nullptr, 0x324},
    {kPRidVarEvur, 0, nullptr, 0x304},
    {kPRidOwner, std::uint32_t(offsetof(FormObj, owner)), nullptr, 0x101},
    {kPRidDataOwner, std::uint32_t(offsetof(FormObj, dataOwner)), nullptr, 0x100},
    {kPRidSelect, std::uint32_t(offsetof(FormObj, selectState)), nullptr, 0x303},
    {kPRidNextTabStop, 0, nullptr, 0x703},
    {kPRidLeftBorder, 0, nullptr, 0x101},
    {kPRidRightBorder, 0, nullptr, 0x101},
    {kPRidTopBorder, 0, nullptr, 0x101},
    {kPRidBottomBorder, 0, nullptr, 0x101},
    {kPRidToolTipStringID, std::uint32_t(offsetof(FormObj, toolTipStringId)), nullptr, 0x703},
};
#pragma GCC diagnostic pop

UIClassInfo* placedClass() { return formObjClass(); }
template <typename Op>
Op parentOf(int slot) {
  return reinterpret_cast<Op>(placedClass()->parent->ops[slot]);
}

FormObj* asPlaced(UIObject* o) { return static_cast<FormObj*>(o); }
// A component of VarEvur (one level, VarEvur outermost): the run-time settings keep no compound
// value of their own, each lives where the object keeps the property of its name.
bool runTimeComponent(std::uint32_t code) { return (code >> 16) == kPRidVarEvur && (code & 0xFFFF) != 0; }
UIManager* formOf(UIObject* o) {
  UIManager* m = static_cast<UIContainer*>(o)->manager;
  return FMrecord(m) ? m : nullptr;
}
// The form an object lives in and its record, found once.
FormMgr* recordOf(UIObject* o, UIManager** form) {
  UIManager* m = static_cast<UIContainer*>(o)->manager;
  FormMgr* f = FMrecord(m);
  *form = f ? m : nullptr;
  return f;
}
// The notice of an object's change to the application's listeners, for a form whose record is
// known.
void notifyListeners(const FormMgr* f, FormObj* o, int kind, std::uint32_t detail, std::uint32_t property) {
  APInfo* app = AppGetInfo();
  if (!f || !app || (f->state & kFMStNotifyHeld)) return;
  // A kind nobody has registered for has no listener to tell.
  if (kind >= 0 && kind < AP_NOTIFY_KINDS && !app->notifyRegistries[kind]) return;
  APNnotifyEx(app, kind, LONG(o->cls->key), LONG(detail), LONG(UIOhandle(o)), LONG(property));
}
bool isTabStop(const UIObject* o) {
  return o && DescendedFrom(o, kFMTypeFormObj) && (static_cast<const FormObj*>(o)->formFlags & kFOTabStop);
}
// Every placed object of an object's tree, the object first.
template <typename F>
void eachInTree(UIObject* o, F&& f) {
  if (DescendedFrom(o, kFMTypeFormObj)) f(asPlaced(o));
  if (!(o->objectFlags & kUIOContainer)) return;
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) eachInTree(c, f);
}

void invalidate(UIObject* o) {
  if (UIManager* m = UIOmanager(o); m && m->window) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}
// ContainObjects: on, the siblings that may be embedded and are not pinned move into the object;
// off, its children leave it, and one that cannot says so in the status line.
void containObjects(FormObj* o, bool on) {
  o->formFlags = on ? o->formFlags | kFOContainObjects : o->formFlags & ~kFOContainObjects;
  if (o->objectFlags & kUIOPrototype) return;
  std::vector<UIObject*> moving;
  if (on) {
    for (UIObject* c = o->container ? static_cast<UIContainer*>(o->container)->first : nullptr; c; c = c->next)
      if (c != o && DescendedFrom(c, kFMTypeFormObj) && (asPlaced(c)->formFlags & kFOAutoEmbed) &&
          !(c->objectFlags & (kUIOPinH | kUIOPinV)))
        moving.push_back(c);
    for (UIObject* c : moving) {
      UIObject* before = c->container;
      FMautoEmbedSelf(c, 2, o);
      if (c->container != before) invalidate(c);
    }
    return;
  }
  for (UIObject* c = o->first; c; c = c->next)
    if (!(c->objectFlags & (kUIOPinH | kUIOPinV))) moving.push_back(c);
  for (UIObject* c : moving) {
    FMautoEmbedSelf(c, 3, nullptr);
    if (c->container != o) {
      invalidate(c);
      continue;
    }
    char format[128] = {}, name[256] = {}, text[128];
    loadText(28323, format, sizeof format);
    UIOgetName(c, name);
    std::snprintf(text, sizeof text, format, name);
    MessageBeep(MB_OK);
    // Not built: FMshowStatus (the run-mode scripts' hold on the status line); the text goes
    // to the desktop's status line.
    if (APInfo* app = AppGetInfo(); app && IsWindow(app->hwndDesktop))
      SendMessageA(app->hwndDesktop, WM_SETSTATUS, 1, LPARAM(text));
  }
}

// The old target of the object's tab link loses its back links and its target mark; the
// object's tree forgets its own links.
void unlinkTab(FormObj* o) {
  if (UIObject* old = o->nextTab) {
    eachInTree(old, [](FormObj* p) { p->prevTab = nullptr; });
    if (DescendedFrom(old, kFMTypeFormObj)) asPlaced(old)->formFlags &= ~kFOTabTarget;
  }
  eachInTree(o, [](FormObj* p) { p->nextTab = nullptr; });
}
void linkTab(FormObj* o, UIObject* target) {
  o->nextTab = target;
  if (target) {
    o->formFlags |= kHasNextTab;
    asPlaced(target)->prevTab = o;
    asPlaced(target)->formFlags |= kFOTabTarget;
  } else {
    o->formFlags &= ~kHasNextTab;
  }
}

void selectObject(FormObj* o, int mode) { selectPlaced(o, mode); }
}  // namespace lrplacedops
// Selecting and deselecting go through the object's select operation (the form's current
// selection, its count and the marks of the containers).
void selectPlaced(FormObj* o, int mode) { UIop<FOselectOp>(o, kFOSlotSelect)(o, mode); }
namespace lrplacedops {

// The rectangle a move (kind 1) or a resize from the bottom-right nib (kind 6) gives.
void movedRect(UIObject* o, int kind, LongPoint offset, LongRect* r) {
  ObjectBounds(o, r);
  if (kind == 1) OffsetLongRect(r, offset.x, offset.y);
  if (kind == 6) {
    r->right += offset.x;
    r->bottom += offset.y;
  }
}

int putPlace(FormObj* o, std::uint32_t id, const LongPoint& value) {
  if (id == kPRidSize && (value.x < 0 || value.y < 0)) return kPRIllegalValue;
  UIManager* m = formOf(o);
  FormMgr* f = FMrecord(m);
  const std::uint32_t interaction = f ? f->interactionFlags : 0;
  UIObject* mouse = f ? f->mouseObject : nullptr;
  if (f) {
    if (id == kPRidSize) f->interactionFlags |= 0x8;
    f->mouseObject = o;
  }
  const LongPoint offset = id == kPRidPosition ? LongPoint{value.x - o->left, value.y - o->top}
                                               : LongPoint{value.x - o->width, value.y - o->height};
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  LongRect r;
  movedRect(o, id == kPRidPosition ? 1 : 6, offset, &r);
  if (UIObject* c = o->container) {
    LongPoint delta = offset;
    UIop<UICchildMoveRequestOp>(c, kSlotChildMoveRequest)(c, o, &delta, &r, 1);
    UIop<UICsetChildBoundsOp>(c, kSlotSetChildBounds)(c, o, &r);
  } else {
    o->left = r.left;
    o->top = r.top;
    o->width = r.right - r.left;
    o->height = r.bottom - r.top;
  }
  if (f) {
    f->mouseObject = mouse;
    if (!(interaction & 0x8)) f->interactionFlags &= ~std::uint32_t(0x8);
  }
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  FOBnotify(o, 11, 0, id);
  return 0;
}

int putNextTabStop(FormObj* o, const char* name) {
  if (!(o->formFlags & kFOTabStop)) return kPRCannotAccess;
  unlinkTab(o);
  if (!name || !*name) {
    o->formFlags &= ~kHasNextTab;
    FOBnotify(o, 11, 0, kPRidNextTabStop);
    return 0;
  }
  UIObject* found = nullptr;
  // Each container's own scope, from the nearest outwards (the container itself is not a
  // candidate: asked to include itself, the search would not look inside it).
  for (UIObject* c = o->container; c && !found; c = c->container) found = UICfindName(c, name, 1, 0);
  if (!found) {
    UIManager* m = formOf(o);
    if (m) found = UICfindNameAbsolute(m, name);
  }
  int rc = 0;
  if (!isTabStop(found)) {
    o->formFlags &= ~kHasNextTab;
    rc = kPRIllegalValue;
  } else {
    linkTab(o, found);
  }
  FOBnotify(o, 11, 0, kPRidNextTabStop);
  return rc;
}

// The frame insets of the object: its inner rectangle of a zeroed rectangle.
std::int32_t borderOf(UIObject* o, std::uint32_t id) {
  LongRect r{0, 0, 0, 0};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &r);
  switch (id) {
    case kPRidTopBorder: return r.top;
    case kPRidLeftBorder: return r.left;
    case kPRidRightBorder: return -r.right;
    default: return -r.bottom;
  }
}
}  // namespace lrplacedops
}  // namespace layoutrt

using namespace layoutrt;

const PRpropEntry* layoutrt::placedPropertyList(int* count) {
  *count = int(sizeof lrplacedops::gPlacedProperties / sizeof lrplacedops::gPlacedProperties[0]);
  return lrplacedops::gPlacedProperties;
}

void FOBnotify(FormObj* o, int kind, std::uint32_t detail, std::uint32_t property) {
  UIManager* m = nullptr;
  lrplacedops::notifyListeners(lrplacedops::recordOf(o, &m), o, kind, detail, property);
}

void FMnotifyObjectChange(UIObject* object, std::uint32_t property) {
  if (object && object->cls) FOBnotify(static_cast<FormObj*>(object), 11, 0, property);
}

int layoutrt::foPutProperty(UIObject* object, std::uint32_t code, void* value) {
  FormObj* o = lrplacedops::asPlaced(object);
  const std::uint32_t id = code & 0xFFFF;
  auto parent = lrplacedops::parentOf<UIOpropertyOp>(kSlotPutProperty);
  UIManager* m = lrplacedops::formOf(o);
  FormMgr* f = FMrecord(m);
  // A run-time setting addressed in VarEvur is the object's own property of that name.
  if (lrplacedops::runTimeComponent(code)) return UIop<UIOpropertyOp>(object, kSlotPutProperty)(object, id, value);
  if (code > 0xFFFF) return parent(object, code, value);
  int rc = 0;
  switch (id) {
    case kPRidSelect:
      if (logicalIn(value, id)) {
        // Another object edited in place in design stops; not built: deactivating the run-mode
        // active object (the run-mode layer).
        if (f && f->activeObject && f->activeObject != object) {
          if (f->documentFlags & kFMDocDesign)
            FMdesignWindowCallsOf().activate(m, nullptr, LongPoint{});
          else
            f->activeObject = nullptr;
        }
        lrplacedops::selectObject(o, 3);
      } else {
        lrplacedops::selectObject(o, 0);
      }
      FOBnotify(o, 11, 0, id);
      break;
    case kPRidNextTab: {
      if (!(o->formFlags & kFOTabStop)) return kPRCannotAccess;
      UIObject* target = UIOfromHandle(*static_cast<const std::uint32_t*>(value));
      if (target && !lrplacedops::isTabStop(target)) return kPRIllegalValue;
      lrplacedops::unlinkTab(o);
      lrplacedops::linkTab(o, target);
      FOBnotify(o, 11, 0, id);
      break;
    }
    case kPRidNextTabStop: rc = lrplacedops::putNextTabStop(o, static_cast<const char*>(value)); break;
    case kPRidEnabled:
    case kPRidVisible:
    case 51:
    case 52:
    case 53:
    case kPRidFitHeight:
    case kPRidTabStop:
      if (m) FMdiscardObjectCaches(m, nullptr);
      rc = parent(object, code, value);
      break;
    case kPRidToolTipText:
      if (o->toolTipStringId == 0) rc = parent(object, code, value);
      break;
    case kPRidToolTipStringID: {
      const std::int32_t given = *static_cast<const std::int32_t*>(value);
      if (given < 0) return kPRIllegalValue;
      o->toolTipStringId = given;
      rc = FOBloadToolTip(o);
      FOBnotify(o, 11, 0, id);
      break;
    }
    case kPRidSelectable:
      if (logicalIn(value, id)) {
        o->formFlags |= kFOSelectable;
      } else {
        lrplacedops::selectObject(o, 0);
        o->formFlags &= ~kFOSelectable;
      }
      FOBnotify(o, 11, 0, id);
      break;
    case kPRidPosition:
    case kPRidSize: {
      LongPoint p;
      std::memcpy(&p, value, sizeof p);
      rc = lrplacedops::putPlace(o, id, p);
      break;
    }
    case kPRidName:
      rc = parent(object, code, value);
      if (m) {
        FMsetNeedsCompile(m, 1);
        if (!(m->managerFlags & kFMMgrClosing)) FOBnotify(o, 7, 0, 0);
      }
      break;
    case kPRidConditional: {
      const std::uint32_t bits = *static_cast<const std::uint16_t*>(value);
      for (std::uint32_t bit : {lrplacedops::kCondAlternate, lrplacedops::kCondNotAlternate})
        o->formFlags = (bits & bit) ? o->formFlags | bit : o->formFlags & ~bit;
      FOBnotify(o, 11, 0, id);
      break;
    }
    case kPRidContainObjects:
      lrplacedops::containObjects(o, logicalIn(value, id));
      FOBnotify(o, 11, 0, id);
      break;
    default: rc = parent(object, code, value); break;
  }
  // The shared tooltip shows the old text: it goes, and the next entry builds it again.
  if ((id == kPRidToolTip || id == kPRidToolTipText) && !rc) FMrunCalls().destroyToolTips();
  return rc;
}

int layoutrt::foGetProperty(UIObject* object, std::uint32_t code, void* value) {
  FormObj* o = lrplacedops::asPlaced(object);
  const std::uint32_t id = code & 0xFFFF;
  auto parent = lrplacedops::parentOf<UIOpropertyOp>(kSlotGetProperty);
  if (lrplacedops::runTimeComponent(code)) return UIop<UIOpropertyOp>(object, kSlotGetProperty)(object, id, value);
  if (code > 0xFFFF) return parent(object, code, value);
  switch (id) {
    case kPRidConditional: {
      const FormMgr* f = FMrecord(lrplacedops::formOf(o));
      if (!f || !(f->documentFlags & kFMDocReport)) return kPRCannotAccess;
      // Only what lies in a group header is printed on condition.
      for (UIObject* c = object->container; c && !(c->objectFlags & kUIOManager); c = c->container)
        if (const int header = FMbandCallsOf().groupHeader(c); header >= 0)
          return header ? parent(object, code, value) : kPRCannotAccess;
      return kPRCannotAccess;
    }
    case kPRidSelectable: logicalOut(value, id, (o->formFlags & kFOSelectable) != 0); return 0;
    case kPRidNextTab:
      if (!(o->formFlags & kFOTabStop)) return kPRCannotAccess;
      *static_cast<std::uint32_t*>(value) = o->nextTab ? UIOhandle(o->nextTab) : 0;
      return 0;
    case kPRidNextTabStop: {
      if (!(o->formFlags & kFOTabStop)) return kPRCannotAccess;
      char* out = static_cast<char*>(value);
      out[0] = 0;
      if (o->nextTab) UIOpathName(o->nextTab, nullptr, out);
      return 0;
    }
    case kPRidTopBorder:
    case kPRidLeftBorder:
    case kPRidRightBorder:
    case kPRidBottomBorder: *static_cast<std::int32_t*>(value) = lrplacedops::borderOf(o, id); return 0;
    case kPRidToolTipStringID: *static_cast<std::int32_t*>(value) = o->toolTipStringId; return 0;
    default: return parent(object, code, value);
  }
}

int layoutrt::foMenuCommand(UIObject* object, std::uint32_t command, std::uint32_t extra) {
  if (command == 2501 && extra) {
    // The paste position: the last mouse position when it lies inside the object, else a
    // quarter of the way into it (at most an inch), kept inside the form.
    auto* out = reinterpret_cast<LongPoint*>(std::uintptr_t(extra));
    UIManager* m = lrplacedops::formOf(object);
    const FormMgr* f = FMrecord(m);
    LongPoint p = f ? f->lastMouse : LongPoint{0, 0};
    LongRect bounds;
    GlobalObjectBounds(object, &bounds);
    if (!LongPtInRect(&p, &bounds)) {
      const std::int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
      p.x = bounds.left + (w > 5759 ? 1440 : w / 4);
      p.y = bounds.top + (h > 5759 ? 1440 : h / 4);
    }
    if (m) {
      LongRect form{0, 0, m->width, m->height};
      if (!LongPtInRect(&p, &form)) {
        LongRect meet;
        if (IntersectLongRect(&meet, &bounds, &form)) {
          if (p.x < meet.left) p.x = meet.left;
          if (p.y < meet.top) p.y = meet.top;
        }
      }
    }
    *out = p;
    return 1;
  }
  if (command >= 10240 && command <= 10539 && (object->objectFlags & kUIOPrototype)) {
    FMdesignCallsOf().applyMenuProperty(lrplacedops::formOf(object), object, command);
    return 1;
  }
  return lrplacedops::parentOf<UIOmenuCommandOp>(kSlotMenuCommand)(object, command, extra);
}

int FOBloadToolTip(FormObj* o) {
  UIManager* m = lrplacedops::formOf(o);
  FormMgr* f = FMrecord(m);
  if (!f || o->toolTipStringId == 0) return 0;
  if (!f->stringList) return 0;
  const HTXTLIST list = HTXTLIST(std::uintptr_t(f->stringList));
  int fatal = 0;
  auto failed = [&](int error) {
    const int code = FMcategorizeSLErr(error, &fatal);
    if (fatal) return code;
    FMerror(m, o, code, 1);
    return 0;
  };
  DWORD length = 0;
  if (int rc = SLgetStrLen(list, DWORD(o->toolTipStringId), &length)) return failed(rc);
  char* text = static_cast<char*>(std::malloc(length + 1));
  if (!text) return kFMOutOfMemory;
  int answer = 0;
  if (int rc = SLgetStr(list, DWORD(o->toolTipStringId), text, length + 1)) {
    answer = failed(rc);
  } else {
    const std::int32_t id = o->toolTipStringId;
    o->toolTipStringId = 0;
    answer = UIOputProperty(o, kPRidToolTipText, text);
    o->toolTipStringId = id;
  }
  std::free(text);
  return answer;
}

void FOBmakeVisible(UIObject* o) {
  if (!o || UICinView(o, nullptr)) return;
  auto into = UIop<int (*)(UIObject*, UIScrollPoint*, UIScrollRect*)>(o, kSlotScrollIntoView);
  if (!into) return;
  UIScrollPoint point{};
  UIScrollRect whole{LongRect{0, 0, o->width, o->height}, nullptr};
  into(o, &point, &whole);
}

// The hot-key activation: the focus moves to the object.
int layoutrt::foHotKey(UIObject* object) {
  UIManager* m = lrplacedops::formOf(lrplacedops::asPlaced(object));
  return m ? FMrunCalls().moveTo(m, object, 0) : kFDMNoMove;
}

UIObject* layoutrt::foPrototype(UIObject* object) { return FMgetProto(UIOmanager(object), object->cls); }

UIObject* FOBprototype(UIObject* o) {
  if (!o || !o->cls || !DescendedFrom(o, kFMTypeFormObj)) return nullptr;
  auto op = UIop<UIObject* (*)(UIObject*)>(o, kFOSlotPrototype);
  return op ? op(o) : foPrototype(o);
}

int layoutrt::foReloadToolTips(UIObject* object) {
  FormObj* o = lrplacedops::asPlaced(object);
  if (o->toolTipStringId)
    if (int rc = FOBloadToolTip(o)) return rc;
  if (!(object->objectFlags & kUIOContainer)) return 0;
  for (UIObject* c = o->first; c; c = c->next)
    if (DescendedFrom(c, kFMTypeFormObj))
      if (int rc = UIop<int (*)(UIObject*)>(c, kFOSlotReloadToolTips)(c)) return rc;
  return 0;
}

// Not built: the selection state (step 6), the title (8) and the property query (9) of a
// property menu ask for the menu request of the property menus, which the designer builds.

UIObject* layoutrt::foHitTest(UIObject* object, LongPoint point) {
  FormObj* o = lrplacedops::asPlaced(object);
  if (object->objectFlags & kUIODeferred) return nullptr;
  LongRect r;
  ObjectBounds(object, &r);
  if (!LongPtInRect(&point, &r)) return nullptr;
  if (!(o->formFlags & kFOTabTarget)) {
    if (o->selectState & kFOSelSelected) return object;
    const FormMgr* f = FMrecord(lrplacedops::formOf(o));
    if (!(o->selectState & kFOSelInside) && f && (f->displayFlags & 0x8000)) return object;
  }
  return lrplacedops::parentOf<UIOhitTestOp>(kSlotHitTest)(object, point);
}

void layoutrt::foDraw(UIObject* object, const LongRect* area) {
  lrplacedops::parentOf<UIOdrawOp>(kSlotDraw)(object, area);
  if (lrplacedops::asPlaced(object)->formFlags & kFODesignFrame) FOBframeObject(object, area);
  // A selected object shows its nibs on the screen in design mode.
  UIManager* m = lrplacedops::formOf(object);
  const FormMgr* f = FMrecord(m);
  if (f && (f->documentFlags & kFMDocDesign) && !(m->managerFlags & kUIMgrPrinter) && m->dc &&
      (lrplacedops::asPlaced(object)->selectState & kFOSelSelected))
    FMdesignCallsOf().drawNibs(object);
}

int layoutrt::foModeChange(UIObject* object, int phase) {
  if (phase) {
    FormObj* o = lrplacedops::asPlaced(object);
    o->selectState &= ~kFOSelModeBits;
    object->modeBits &= ~(kUIMArrived | kUIMFocus);
    object->objectFlags |= kUIORepaintAsked;
    // Not built: the record-region mark of run mode (FOBsetLink2Current).
  }
  return lrplacedops::parentOf<UIOmodeChangeOp>(kSlotModeChange)(object, phase);
}

std::uint32_t layoutrt::foNotice(UIObject* object, FOnotice* n) {
  if (object->objectFlags & kUIODeferred) return 0;
  FormObj* o = lrplacedops::asPlaced(object);
  switch (n->code) {
    case 3:
      n->link = nullptr;
      n->field = 0;
      n->value = 0;
      return 0;
    case 9:
      if (n->object && n->object != object && n->object->cls->key == kFMTypeRecord && o->dataOwner &&
          o->dataOwner->cls->key == kFMTypeRecord) {
        // Not built: whether both records stand for the same table link (record containers);
        // the data owner is kept.
      }
      break;
    case 13:
    case 17:
    case 19:
    case 23: {
      UIObject* c = object->container;
      if (c && !FMrecord(c) && DescendedFrom(c, kFMTypeFormObj))
        return UIop<std::uint32_t (*)(UIObject*, FOnotice*)>(c, kFOSlotNotify)(c, n);
      if (n->code == 13) {
        if (c && FMrecord(c)) {
          n->object = c;
          n->link = FMrecord(c)->dataModel;
        } else {
          n->object = object;
          n->link = nullptr;
        }
        return n->link ? 1024 : 3072;
      }
      return 0;
    }
    default: break;
  }
  std::uint32_t answer = 0;
  if (!(object->objectFlags & kUIOContainer)) return 0;
  for (UIObject* c = o->first; c; c = c->next) {
    if ((c->objectFlags & kUIODeferred) || !DescendedFrom(c, kFMTypeFormObj)) continue;
    const std::uint32_t a = UIop<std::uint32_t (*)(UIObject*, FOnotice*)>(c, kFOSlotNotify)(c, n);
    if ((n->code == 5 && n->link) || (a && (n->code == 4 || n->code == 12 || n->code == 16))) return a;
    answer |= a;
  }
  return answer;
}

namespace layoutrt {
CopiesTeardown::CopiesTeardown(UIObject* root) : outer_(current_) {
  current_ = this;
  form = root ? static_cast<UIContainer*>(root)->manager : nullptr;
  record = FMrecord(form);
  if (!record) return;
  app = AppGetInfo();
  toolbar = FMdesignWindowCallsOf().textToolbarShown() != 0;
  governing = anyGoverningObject(record->dataModel);
  usable = true;
}
CopiesTeardown::~CopiesTeardown() { current_ = outer_; }

namespace {
// The form an object lives in and its record, from the teardown under way when it covers them.
inline FormMgr* goingRecordOf(UIObject* o, const CopiesTeardown* going, UIManager** form) {
  if (!going) return lrplacedops::recordOf(o, form);
  *form = going->form;
  return going->record;
}
}  // namespace
}  // namespace layoutrt

namespace layoutrt {
namespace {
// Whether `o` is `outer` or lies inside it.
inline bool liesWithin(const UIObject* o, const UIObject* outer) {
  for (const UIObject* c = o; c; c = (c->objectFlags & kUIOManager) ? nullptr : c->container)
    if (c == outer) return true;
  return false;
}
// The mouse's objects of a running form that are the object going or lie inside it: the mouse,
// still over the place where it stood, is within its container now (the in-place editor of a
// field closes under a pointer left over the field); a press on it is no click any more.
inline void forgetMouseObjects(FDMrunFields& run, UIObject* object) {
  if (liesWithin(run.mouseWithinObject, object)) run.mouseWithinObject = object->container;
  if (liesWithin(run.mouseDownObject, object)) run.mouseDownObject = nullptr;
  if (liesWithin(run.rightDownObject, object)) run.rightDownObject = nullptr;
  if (liesWithin(run.scrollBarObject, object)) run.scrollBarObject = nullptr;
}
// What a placed object that goes leaves behind in its document's record: the record's pointers
// to it, its caches, its part in the data model's governing objects.
inline void detachFrom(UIObject* object, FormMgr* f, UIManager* m, const CopiesTeardown* going) {
  forgetMouseObjects(f->run, object);
  if (f->activeObject == object) f->activeObject = nullptr;
  if (f->mouseObject == object) f->mouseObject = nullptr;
  if (f->menuObject == object) f->menuObject = nullptr;
  if (f->pressObject == object) f->pressObject = nullptr;
  if (f->currentSelection == object) {
    f->currentSelection = nullptr;
    f->selectionCount = 0;
  }
  if (!(m->managerFlags & kUIMgrDestroyed) && !(object->modeBits & 0x60)) {
    const bool reportDesign = (f->documentFlags & (kFMDocReport | kFMDocDesign)) == (kFMDocReport | kFMDocDesign);
    // A report whose caches are already stale has none to discard for the object.
    const bool stale = (f->state & (0x8 | kFMStCachesStale)) && (f->documentFlags & kFMDocReport);
    if (!stale && (reportDesign || (static_cast<UIContainer*>(object)->scrollFlags & kUICExtentIsInner)))
      FMdiscardObjectCaches(m, object);
  }
  if (!going || going->governing) forgetGoverningObject(f->dataModel, object);
}
}  // namespace
}  // namespace layoutrt

void layoutrt::foDetach(UIObject* object) {
  UIManager* m = nullptr;
  const CopiesTeardown* going = CopiesTeardown::of(object);
  if (FormMgr* f = goingRecordOf(object, going, &m)) detachFrom(object, f, m, going);
}

int layoutrt::placedDestroy(UIObject* object, int (*parentDestroy)(UIObject*), CopiesTeardown* going) {
  FormObj* o = lrplacedops::asPlaced(object);
  UIManager* m = nullptr;
  FormMgr* f = goingRecordOf(object, going, &m);
  if (f) {
    if (!(f->state & kFMStNotifyHeld)) {
      object->modeBits |= 0x4;
      if (!going) {
        lrplacedops::notifyListeners(f, o, 4, 0, 0);
      } else if (going->app && going->app->notifyRegistries[4]) {
        // A listener may change anything: the objects after this one look theirs up again.
        going->usable = false;
        lrplacedops::notifyListeners(f, o, 4, 0, 0);
      }
    }
    if (!(m->managerFlags & kUIMgrDestroyed)) {
      object->objectFlags |= kUIODestroyed;
      if (!(object->modeBits & (0x2 | 0x20 | 0x40)) && !(o->selectState & kFOSelInternal)) FMsetNeedsCompile(m, 1);
    }
    const bool run = (f->runState & kFMRunMode) != 0;
    if (!run && (o->selectState & kFOSelSelected) && !(object->modeBits & 0x60) && object->container)
      lrplacedops::selectObject(o, 0);
    // A report in design holds no page cache: a run's cache goes with its run. Not built: the
    // data-bound objects outside the object that follow a record object inside it (data
    // binding); focus leaving the object in run mode.
    // The placed objects' own detach, with what the teardown under way has looked up already
    // (unless a listener was told of the object).
    const auto detach = UIop<void (*)(UIObject*)>(object, kFOSlotDetach);
    if (detach == foDetach && going && going->usable)
      detachFrom(object, f, m, going);
    else
      detach(object);
  }
  if (o->twin) dropTwin(o);
  if (o->orderList) {
    std::free(o->orderList);
    o->orderList = nullptr;
  }
  if (f && (f->runState & kFMRunMode) && UICinUse(object)) {
    OutputDebugStringA("FO_destroy: deferring delete\r\n");
    object->objectFlags |= kUIODestroyed | kUIODeferred;
    m->deferral |= kUIDefDestroyedWait;
    return 0;
  }
  return parentDestroy(object);
}

int FOBgetDevice(UIObject* o) {
  const FormMgr* f = o ? FMrecord(lrplacedops::formOf(o)) : nullptr;
  if (!f) return 0;
  return (f->displayFlags & kFMDispScreen) ? 1 : 2;
}
