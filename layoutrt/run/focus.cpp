// The focus of a running form: the negotiated move from one object to another over the two
// container chains (canDepart, canArrive, depart, arrive, setFocus), the open and close of the
// whole form, and the form-level routing of the field-navigation actions with the learned tab
// order.
#include <vector>

#include "dataint.h"
#include "internal.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runmode.h"

namespace {
// Moves the focus of a running form by raising events along container chains. KELmoveTo finds the
// common container of the active object and the target, asks both sides for permission, then
// departs from the inside out and arrives from the outside in. Handlers may start moves of their
// own, so the steps compare the form's moveSerial with the value they began with and give up when
// it changed. Arrived and focused are separate states: an object can have arrived while the form's
// window lacks the focus. FDMfieldNavigate turns navigation actions into such moves.
FormMgr* recordOf(UIObject* o) { return o ? FMrecord(UIOmanager(o)) : nullptr; }
std::uint32_t serialOf(UIObject* o) {
  FormMgr* f = recordOf(o);
  return f ? f->run.moveSerial : 0;
}
bool isDocument(const UIObject* o) { return o && (o->objectFlags & kUIOManager); }
bool windowFocused(UIObject* o) {
  UIManager* m = UIOmanager(o);
  HWND focus = GetFocus();
  return m && m->window && focus && (focus == m->window || IsChild(m->window, focus));
}
bool arrived(UIObject* o) {
  if (isDocument(o)) {
    FormMgr* f = recordOf(o);
    return f && (f->run.windowBits & kFDMFormArrived);
  }
  return (o->modeBits & kUIMArrived) != 0;
}
// The document keeps its arrived and focused states in the form record's windowBits, other objects
// in their own modeBits, so both must be read and set through these helpers.
void setArrived(UIObject* o, bool on) {
  if (isDocument(o)) {
    if (FormMgr* f = recordOf(o)) f->run.windowBits = on ? f->run.windowBits | kFDMFormArrived : f->run.windowBits & ~kFDMFormArrived;
    return;
  }
  o->modeBits = on ? o->modeBits | kUIMArrived : o->modeBits & ~kUIMArrived;
}
bool focused(UIObject* o) {
  if (isDocument(o)) {
    FormMgr* f = recordOf(o);
    return f && (f->run.windowBits & kFDMFormFocused);
  }
  return (o->modeBits & kUIMFocus) != 0;
}
void setFocused(UIObject* o, bool on) {
  if (isDocument(o)) {
    if (FormMgr* f = recordOf(o)) f->run.windowBits = on ? f->run.windowBits | kFDMFormFocused : f->run.windowBits & ~kFDMFormFocused;
    return;
  }
  o->modeBits = on ? o->modeBits | kUIMFocus : o->modeBits & ~kUIMFocus;
}
bool acceptsFocus(UIObject* o) { return isDocument(o) || (o->modeBits & kFDMAcceptsFocus); }
bool recordScope(UIObject* o) {
  return o && (o->objectFlags & kUIOContainer) && (static_cast<UIContainer*>(o)->scrollFlags & kUICRecordScope);
}
// The chain from the object out to (not including) stop, innermost first.
std::vector<UIObject*> chain(UIObject* o, UIObject* stop) {
  std::vector<UIObject*> out;
  // The list is complete before any event is raised, so the walk does not follow container changes
  // made by handlers. An object that is its own container ends it.
  for (UIObject* c = o; c && c != stop; c = c->container == c ? nullptr : c->container) out.push_back(c);
  return out;
}
void setActive(UIObject* o) {
  // A null activeObject stands for the document, so readers must then check whether the document
  // has arrived to tell it from no active object.
  if (FormMgr* f = recordOf(o)) f->activeObject = isDocument(o) ? nullptr : o;
}
int raise(UIObject* o, std::uint32_t method, kelBasicEvent* e) {
  // Cleared first, so that the code returned is the one this call left in the event.
  e->errorCode = 0;
  FMcallMethod(o, method, e);
  const int rc = e->errorCode;
  return rc;
}
int raiseBasic(UIObject* o, std::uint32_t method) {
  kelBasicEvent e;
  NewBasicEvent(&e);
  e.eventFlags = kEvfEngine;
  const int rc = raise(o, method, &e);
  kelEventDestruct(&e);
  return rc;
}
int raiseMove(UIObject* o, std::uint32_t method, UIObject* destination, int mode) {
  kelMoveEvent e;
  NewMoveEvent(&e);
  e.eventFlags = kEvfEngine;
  e.reason = mode;
  e.destination = UIOhandle(destination ? destination : UIOmanager(o));
  const int rc = raise(o, method, &e);
  kelEventDestruct(&e);
  return rc;
}
}  // namespace

using namespace layoutrt;

// Strict: an object is not inside itself, which is why KELcommonContainer compares for equality
// separately.
int FOBisInside(UIObject* container, UIObject* object) {
  if (!container || !object) return 0;
  for (UIObject* c = object->container; c; c = c->container == c ? nullptr : c->container)
    if (c == container) return 1;
  return 0;
}

// Walks outwards from a and returns the first object that is b or holds it. For a field in a
// record and a button beside that record on a page this is the page; for the field and its own
// record it is the record. As the chains exclude this object, a move neither departs from it nor
// arrives at it.
UIObject* KELcommonContainer(UIObject* a, UIObject* b) {
  if (!a || !b) return nullptr;
  for (UIObject* x = a; x; x = x->container == x ? nullptr : x->container)
    if (x == b || FOBisInside(x, b)) return x;
  return nullptr;
}

// Asks from the innermost object outwards, and the first error refuses the move. If a handler
// started a newer move the answer is 0, not an error; KELmoveTo compares the serial itself
// afterwards and reports the move as overtaken.
int KELcanDepart(UIObject* from, UIObject* stop, UIObject* to, int mode) {
  const std::uint32_t serial = serialOf(from);
  for (UIObject* o : chain(from, stop)) {
    if (int rc = raiseMove(o, kEvCanDepart, to, mode)) return rc;
    if (serialOf(from) != serial) return 0;
  }
  return 0;
}

int KELcanArrive(UIObject* target, UIObject* stop, int mode) {
  const std::uint32_t serial = serialOf(target);
  std::vector<UIObject*> c = chain(target, stop);
  for (auto i = c.rbegin(); i != c.rend(); ++i) {
    // Tested before each object, so a change made by the last handler is not seen here; KELmoveTo
    // tests once more after the call.
    if (serialOf(target) != serial) return kFDMOvertaken;
    if (!acceptsFocus(*i)) return kFDMNoMove;
    if (int rc = raiseMove(*i, kEvCanArrive, target, mode)) return rc;
  }
  return 0;
}

// Gives the focus from the outermost object inwards, to arrived objects only. Those in the middle
// of departing or of a focus event are skipped, which keeps a handler that calls back in here from
// raising the event again for the same object.
int KELsetFocus(UIObject* object, UIObject* stop) {
  std::vector<UIObject*> c = chain(object, stop);
  for (auto i = c.rbegin(); i != c.rend(); ++i) {
    UIObject* o = *i;
    if (!arrived(o) || (o->eventState & (kFDMDeparting | kFDMInSetFocus | kFDMInRemoveFocus))) continue;
    // Only the document is skipped when already focused; another arrived object gets its event
    // again on each call.
    if (isDocument(o) && focused(o)) continue;
    setFocused(o, true);
    o->eventState |= kFDMInSetFocus;
    const int rc = raiseBasic(o, kEvSetFocus);
    o->eventState &= ~kFDMInSetFocus;
    if (rc) return rc;
  }
  return 0;
}

// Unlike KELdepart, this ignores what the handlers answer, so a handler cannot keep the focus, and
// the objects stay arrived.
void KELremoveFocus(UIObject* object, UIObject* stop) {
  for (UIObject* o : chain(object, stop)) {
    if (!focused(o) || (o->eventState & kFDMInRemoveFocus)) continue;
    o->eventState |= kFDMInRemoveFocus;
    raiseBasic(o, kEvRemoveFocus);
    o->eventState &= ~kFDMInRemoveFocus;
    setFocused(o, false);
  }
}

int KELdepart(UIObject* from, UIObject* stop, UIObject* to, int mode) {
  const std::uint32_t serial = serialOf(from);
  for (UIObject* o : chain(from, stop)) {
    // The focus is taken away before the depart event, and only if the form's window really has
    // it. An error here stops the departure with the object still arrived and focused.
    if (windowFocused(o) && focused(o) && !(o->eventState & kFDMInRemoveFocus)) {
      o->eventState |= kFDMInRemoveFocus;
      const int rc = raiseBasic(o, kEvRemoveFocus);
      o->eventState &= ~kFDMInRemoveFocus;
      if (rc) return rc;
      if (serialOf(from) != serial) return kFDMOvertaken;
      setFocused(o, false);
    }
    if (arrived(o) && !(o->eventState & kFDMDeparting)) {
      // The re-entered mark is cleared so that, if set after the event, it tells that the handler
      // moved back to this very object. KELmoveTo sets it when its target is already active.
      o->eventState = (o->eventState | kFDMDeparting) & ~kFDMReentered;
      const int rc = raiseMove(o, kEvDepart, to, mode);
      o->eventState &= ~kFDMDeparting;
      if (rc) {
        // A refused departure gives back the focus taken above, along the whole chain out to the
        // document.
        if (windowFocused(o)) KELsetFocus(o, nullptr);
        return rc;
      }
      if (serialOf(from) != serial) {
        // A newer move ran inside the depart handler. If it came back to this object, the object
        // stays arrived and gets its focus again; otherwise its arrived state is cleared unless it
        // holds the focus.
        if (o->eventState & kFDMReentered) {
          if (windowFocused(o)) KELsetFocus(o, nullptr);
        } else if (!focused(o)) {
          setArrived(o, false);
        }
        return kFDMOvertaken;
      }
      setArrived(o, false);
      UIObject* still = nullptr;
      for (UIObject* c = o->container; c && !still; c = c->container == c ? nullptr : c->container)
        if (arrived(c)) still = c;
      // The active object steps outwards with each departure: leaving a field in a record on a
      // page makes the record active, then the page. With no arrived container left it becomes the
      // document.
      setActive(still ? still : UIOmanager(o));
    }
  }
  return 0;
}

int KELarrive(UIObject* target, UIObject* stop, int mode) {
  const std::uint32_t serial = serialOf(target);
  std::vector<UIObject*> c = chain(target, stop);
  for (auto i = c.rbegin(); i != c.rend(); ++i) {
    UIObject* o = *i;
    if (serialOf(target) != serial) return kFDMOvertaken;
    // Both states are set before the event, so the handler already finds the object active and a
    // move it makes starts from there.
    setArrived(o, true);
    setActive(o);
    const int rc = raiseMove(o, kEvArrive, target, mode);
    FormMgr* f = recordOf(o);
    UIObject* active = f && f->activeObject ? f->activeObject : UIOmanager(o);
    // Checked before the handler's own error: once another object is active or a newer move has
    // begun, that error no longer concerns this move.
    if (active != o || serialOf(target) != serial) return kFDMOvertaken;
    if (rc) return rc;
    // Each level gets its focus as soon as it has arrived, before the next inner object is
    // entered.
    if (windowFocused(o)) KELsetFocus(o, nullptr);
  }
  return 0;
}

int KELmoveTo(UIManager* document, UIObject* target, int mode) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  // Only mode 2 raises the serial, and it does so before any check, so even a call that is then
  // refused overtakes the moves in progress.
  if (mode == 2) ++f->run.moveSerial;
  const std::uint32_t serial = f->run.moveSerial;
  if (!target) return kFDMNoMove;
  const bool design = (f->documentFlags & kFMDocDesign) != 0;
  if (!design && (target->modeBits & kUIMDisabled) && !isDocument(target)) return kFDMNoMove;
  // Paired with the release at the end; the code between must not return early.
  FMgetDC(document);
  int rc = 0;
  UIObject* active = f->activeObject ? f->activeObject : (arrived(document) ? static_cast<UIObject*>(document) : nullptr);
  if (design) {
    // Not built: selecting the target in design mode (the design services select it).
  } else if (target == active) {
    // Already there: no depart or arrive events are raised, and the mark tells a depart handler's
    // caller that the object was re-entered.
    target->eventState |= kFDMReentered;
    if (windowFocused(target)) KELsetFocus(target, nullptr);
  } else {
    // The target's whole chain must accept the focus, out to the document, and this is settled
    // before any handler is called.
    for (UIObject* c = target; c && !rc; c = c->container == c ? nullptr : c->container)
      if (!acceptsFocus(c)) rc = kFDMNoMove;
    UIObject* stop = active ? KELcommonContainer(target, active) : nullptr;
    if (!rc && active) rc = KELcanDepart(active, stop, target, mode);
    if (!rc && f->run.moveSerial != serial) rc = kFDMOvertaken;
    if (!rc) rc = KELcanArrive(target, stop, mode);
    if (!rc && f->run.moveSerial != serial) rc = kFDMOvertaken;
    if (!rc) {
      // Read again because the permission handlers may have moved the active object without
      // raising the serial.
      active = f->activeObject ? f->activeObject : (arrived(document) ? static_cast<UIObject*>(document) : nullptr);
      if (active) {
        rc = KELdepart(active, stop, target, mode);
        if (!rc && f->run.moveSerial != serial) rc = kFDMOvertaken;
      }
    }
    if (!rc) {
      rc = KELarrive(target, stop, mode);
      // KELarrive also reports overtaken when a handler only moved further in. If a record's
      // arrive handler moves with mode 1 to a field inside it, the record stays arrived and the
      // serial is unchanged, so the move counts as successful.
      if (f->run.moveSerial != serial && !arrived(target)) rc = kFDMOvertaken;
      else if (rc == kFDMOvertaken && arrived(target) && f->run.moveSerial == serial)
        rc = 0;
    }
  }
  FMreleaseDC(document);
  return rc;
}

int KELopenAll(UIManager* document) {
  FMopenErrors(document);
  kelBasicEvent e;
  NewBasicEvent(&e);
  e.eventFlags = kEvfEngine;
  const int rc = raise(document, kEvOpen, &e);
  kelEventDestruct(&e);
  FMcloseErrors(document);
  return rc;
}

int KELcloseAll(UIManager* document) {
  kelBasicEvent e;
  NewBasicEvent(&e);
  e.eventFlags = kEvfEngine;
  const int rc = raise(document, kEvClose, &e);
  kelEventDestruct(&e);
  return rc;
}

int FMsendStringListChange(UIManager* document, int value) {
  FMopenErrors(document);
  kelBasicEvent e;
  NewBasicEvent(&e);
  e.eventFlags = kEvfEngine;
  // The changed value reaches the handlers as the event's reason.
  e.reason = value;
  const int rc = raise(document, kEvStringListChange, &e);
  kelEventDestruct(&e);
  FMcloseErrors(document);
  return rc;
}

namespace {
// The nearest enclosing record (or cell) of an object, stopping at a record scope.
UIObject* recordOf(UIObject* o, UIManager* document) {
  // Begins at the container, so a record asked about itself gives the one around it, and null when
  // there is none before the document.
  for (UIObject* c = o ? o->container : nullptr; c && c != document; c = c->container) {
    if (c->cls->key == kFMTypeRecord) return c;
    if (recordScope(c)) return c;
  }
  return nullptr;
}
int documentAction(UIManager* document, int action) {
  return UIop<UICrecordActionOp>(document, kSlotRecordAction)(document, nullptr, action);
}
int learnedMove(UIManager* document, FormMgr* f, FormObj* o, int action) {
  const bool forward = action == kActFieldForward;
  UIObject* learned = forward ? o->nextTab : o->prevTab;
  const int mode = (f->run.modeFlags & kFDMEntering) ? 3 : 1;
  if (learned) {
    const int rc = KELmoveTo(document, learned, mode);
    // Only a plain refusal, for instance by a learned object that is now disabled, falls back to
    // the bubbled action; success and other errors are final.
    if (rc != kFDMNoMove) return rc;
  }
  const std::uint32_t layout = f->run.runWord & kFDMLayoutChanged;
  const int rc = FDMbubbleAction(o, nullptr, action);
  UIObject* now = f->activeObject;
  // The order is learned from a move that worked: if the bubbled action takes the focus from A to
  // B, B becomes A's next object and later goes there directly. An existing link is not
  // overwritten, and nothing is learned when the action itself switched the layout flag.
  if (rc == 0 && now && now != o && !(forward ? o->nextTab : o->prevTab) &&
      (f->run.runWord & kFDMLayoutChanged) == layout) {
    if (forward) {
      o->nextTab = now;
      f->run.runWord &= ~kFDMLayoutChanged;
    } else if (recordOf(now, document) == recordOf(o, document)) {
      o->prevTab = now;
      f->run.runWord &= ~kFDMLayoutChanged;
    }
  }
  return rc;
}
}  // namespace

int FDMfieldNavigate(UIManager* document, int action, UIObject* object) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  const bool group = action == kActFieldGroupForward || action == kActFieldGroupBackward;
  // Set for the length of the action only and cleared below, so the cases must not return on their
  // own.
  if (group) f->run.windowBits |= kFDMGroupMove;
  if (!object) object = f->activeObject;
  int rc = 0;
  switch (action) {
    case kActFieldForward:
    case kActFieldBackward:
      if (!object) rc = documentAction(document, action);
      else if (recordScope(object) || !DescendedFrom(object, kFMTypeFormObj))
        rc = FDMbubbleAction(object, nullptr, action);
      else
        rc = learnedMove(document, f, static_cast<FormObj*>(object), action);
      break;
    case kActMoveLeftWord: case kActMoveBeginLine: case kActMoveTop: case kActMoveBegin: case kActMoveTopLeft:
    case kActFieldFirst:
    case kActMoveRightWord: case kActMoveEndLine: case kActMoveBottom: case kActMoveEnd: case kActMoveBottomRight:
    case kActFieldLast: {
      const bool first = action == kActMoveLeftWord || action == kActMoveBeginLine || action == kActMoveTop ||
                         action == kActMoveBegin || action == kActMoveTopLeft || action == kActFieldFirst;
      UIObject* scope = object ? FOBfindRecordScope(object) : nullptr;
      if (!scope || !recordScope(scope)) scope = document;
      // Going to the first object is a forward move with no starting object, and to the last a
      // backward one. The nearest record scope handles it, or the document when there is none.
      rc = UIop<UICrecordActionOp>(scope, kSlotRecordAction)(scope, nullptr, first ? kActFieldForward : kActFieldBackward);
      break;
    }
    case kActMoveBottomLeft:
    case kActMoveTopRight: rc = kFDMNotSupported; break;
    default: rc = object ? FDMbubbleAction(object, nullptr, action) : documentAction(document, action); break;
  }
  if (group) f->run.windowBits &= ~kFDMGroupMove;
  return rc == kFDMNotHandled ? kFDMCannotMove : rc;
}

int FDMcanDepartAll(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  // A still-edited record is posted first, unless the document is closing.
  if (!(f->run.modeFlags & kFDMClosing) && f->dataModel && FMfindEditedLink(f->dataModel))
    if (int rc = FDMdoAction(document, document, kActDataUnlockRecord)) return rc;
  if (!f->activeObject) return 0;
  // Asks each object from the active one outwards, but not the document, which is given as the
  // destination. The first error refuses.
  for (UIObject* o : chain(f->activeObject, document))
    if (int rc = raiseMove(o, kEvCanDepart, document, 4)) return rc;
  return 0;
}

// The windows of native controls placed on a form: whether one stands directly in the form's
// window, and switching a window's whole subtree on or off.
int FMisChildWindow(HWND window, UIManager* document) {
  // Only a direct child counts; a window deeper inside a control gives 0.
  return window && document && document->window && GetParent(window) == document->window ? 1 : 0;
}

namespace {
BOOL CALLBACK enableOne(HWND child, LPARAM enable) {
  EnableWindow(child, enable ? TRUE : FALSE);
  // TRUE keeps the enumeration going to the next window.
  return TRUE;
}
}  // namespace

void FMenableChildWindows(HWND window, int enable) {
  // The enumeration also reaches nested children but not the window itself, whose own state stays
  // as it was.
  if (window) EnumChildWindows(window, enableOne, LPARAM(enable));
}
