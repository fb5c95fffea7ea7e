// The Button in a running form: the press followed with the mouse (pressed while the pointer is
// inside, a click only when released inside), the space bar, FieldEnter, the arrow keys of a
// radio group, and the pushButton built-in that toggles the button or lets it up.
#include <cstring>

#include "kelrun/ui/events.h"
#include "buttonint.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "objsvc/methods.h"

namespace lrbuttonrun {
constexpr int kDisabled = 33898;

using layoutrt::asButton;
using layoutrt::inRadioDisplay;
using layoutrt::isButton;
UIObject* fieldOf(UIObject* button) { return layoutrt::buttonField(button); }
void redraw(UIObject* o) { layoutrt::repaint(o); }
bool disabled(const UIObject* o) { return (o->modeBits & kUIMDisabled) != 0; }
// Zero means the edit may go on. Any other result is an error code that callers store in the
// event. A button without a field, or a missing hook, counts as editable.
int canEdit(UIObject* field, int report) {
  const FMfieldPartHooks* h = FMfieldPartHooksOf();
  return field && h && h->canEdit ? h->canEdit(field, report) : 0;
}
// The result points into the form manager's own record, so it is not the caller's to free. It is
// null when there is no record, and each caller tests for that.
FDMrunFields* runOf(UIObject* o) {
  FormMgr* f = FMrecord(UIOmanager(o));
  return f ? &f->run : nullptr;
}
// An event that failed already lets the button up; a disabled button refuses it. True when the
// event goes no further.
bool refused(UIObject* o, kelBasicEvent* e) {
  if (e->errorCode) {
    ButtonRelease(o);
    return true;
  }
  if (disabled(o)) {
    if (e->methodId == kEvPushButton) ButtonRelease(o);
    e->errorCode = kDisabled;
    return true;
  }
  return false;
}
// A zero target counts as this button. An event aimed at another object is dropped by ButtonEvent.
bool forThis(UIObject* o, kelBasicEvent* e) { return UIOfromHandle(e->target) == o || e->target == 0; }

// The on state a button takes from a push, radio buttons of a field never switching off.
void toggleUnderRadioRule(UIObject* o) {
  FormButton* b = asButton(o);
  if (inRadioDisplay(o) && (b->buttonState & kBtnOn)) return;
  ButtonToggle(o);
}

// The order matters: refusal, the field's consent, the field's new value, and only then the
// button's own state. An error from the field thus returns before the on state has changed.
void pushBuiltIn(UIObject* o, kelBasicEvent* e) {
  FormButton* b = asButton(o);
  if (refused(o, e)) return;
  UIObject* field = fieldOf(o);
  if (field) {
    if (int rc = canEdit(field, 1)) {
      e->errorCode = rc;
      if (b->buttonState & kBtnPressed) ButtonRelease(o);
      return;
    }
    const FMfieldPartHooks* h = FMfieldPartHooksOf();
    // A radio button that is already on stays on, so its unchecked value must not reach the field.
    const bool keepsRadio = inRadioDisplay(o) && (b->buttonState & kBtnOn);
    // The value is picked from the on bit before the toggle below: a check box that is off sends
    // checkedValue, one that is on sends uncheckedValue.
    if (!(field->modeBits & kUIMArrived) && !keepsRadio && h && h->setValue) {
      ValueProp next = (b->buttonState & kBtnOn) ? b->uncheckedValue : b->checkedValue;
      // The local copy must not claim the value's storage, which still belongs to the button.
      next.flags &= ~kVPOwns;
      if (int rc = h->setValue(field, &next)) {
        e->errorCode = rc;
        return;
      }
    }
  }
  // mouseDown and mouseEnter turn a push button on just to show the press. Left set, that bit
  // would make toggleUnderRadioRule take the button for one already chosen and return without
  // toggling.
  if (b->buttonType == kBtnPush && inRadioDisplay(o) && (b->buttonState & kBtnOn) && (b->buttonState & kBtnPressed))
    b->buttonState &= ~kBtnOn;
  // A push button without a field keeps no on state: it shows the press and comes up again.
  const bool freePush = b->buttonType == kBtnPush && !field;
  if (b->buttonState & kBtnTracking) {
    // A press of the mouse counts only while the pointer is still inside.
    if (b->buttonState & kBtnPressed) {
      if (freePush)
        b->buttonState &= ~kBtnOn;
      else
        toggleUnderRadioRule(o);
    }
  } else if (freePush) {
    b->buttonState |= kBtnPressed;
    redraw(o);
    // Paints the pressed look at once. Otherwise the flag would be cleared below before any paint,
    // and a push from the keyboard would show nothing.
    if (UIManager* m = UIOmanager(o); m && m->window) UpdateWindow(m->window);
  } else {
    toggleUnderRadioRule(o);
  }
  // Clearing kBtnPressed here also tells mouseUp, which checks it after the click, that no release
  // is left to do.
  b->buttonState &= ~(kBtnPressed | kBtnTracking);
  b->partState |= kFPModified;
  redraw(o);
  if (field) {
    const FMfieldPartHooks* h = FMfieldPartHooksOf();
    if (h && h->setModified) h->setModified(field, 1);
    if (h && h->newValue) h->newValue(field);
  }
}

void mouseDown(UIObject* o, kelBasicEvent* e) {
  FormButton* b = asButton(o);
  if (e->errorCode) return;
  if (disabled(o)) {
    e->errorCode = kDisabled;
    return;
  }
  UIManager* m = UIOmanager(o);
  FDMrunFields* run = runOf(o);
  if (run && !run->mouseDownObject) run->mouseDownObject = UIOfromHandle(e->target);
  if (UIObject* field = fieldOf(o)) {
    int rc = FMrunCalls().moveTo(m, o, 1);
    if (!rc) rc = canEdit(field, 1);
    // Without kBtnTracking the later mouseUp makes no click, so a refused move or edit ends the
    // press here.
    if (rc) {
      e->errorCode = rc;
      b->buttonState &= ~kBtnTracking;
      return;
    }
  } else if (b->formFlags & kFOTabStop) {
    FMrunCalls().moveTo(m, o, 1);
  }
  if (inRadioDisplay(o) && (b->buttonState & kBtnOn)) {
    b->pressMemory = 0x3;
  } else {
    // Remembers the on bit from before the press, so it must be read before the next line sets it.
    // The 0x2 bit follows kBtnPressed: mouseEnter sets both and mouseExit clears both.
    b->pressMemory = (b->buttonState & kBtnOn) | 0x2;
    if (b->buttonType == kBtnPush) b->buttonState |= kBtnOn;
  }
  b->buttonState |= kBtnPressed | kBtnTracking;
  redraw(o);
}
void mouseEnter(UIObject* o, kelBasicEvent*) {
  FormButton* b = asButton(o);
  FDMrunFields* run = runOf(o);
  const FormMgr* f = FMrecord(UIOmanager(o));
  if (run && run->arrowCursor && f && !(f->run.runFlags & 0x10000)) SetCursor(run->arrowCursor);
  // The press resumes only on the object where it began, and only while it is still tracked.
  if (run && run->mouseDownObject == o && (b->buttonState & kBtnTracking)) {
    b->pressMemory |= 0x2;
    b->buttonState |= kBtnPressed;
    if (b->buttonType == kBtnPush) b->buttonState |= kBtnOn;
    redraw(o);
  }
  b->windowState |= kBtnMouseOver;
  if (b->windowState & kBtnHoverLook) redraw(o);
}
void mouseExit(UIObject* o, kelBasicEvent*) {
  FormButton* b = asButton(o);
  FDMrunFields* run = runOf(o);
  // kBtnTracking stays set, so coming back in resumes the press. Down inside, out, then up
  // outside: kBtnPressed is clear, and mouseUp makes no click.
  if ((b->buttonState & kBtnTracking) && run && run->mouseDownObject == o) {
    b->pressMemory &= ~0x2u;
    b->buttonState &= ~kBtnPressed;
    if (b->buttonType == kBtnPush) b->buttonState &= ~kBtnOn;
    redraw(o);
  }
  b->windowState &= ~kBtnMouseOver;
  redraw(o);
  if (run && run->arrowCursor) SetCursor(run->arrowCursor);
}
void mouseUp(UIObject* o, kelBasicEvent* e) {
  FormButton* b = asButton(o);
  if (refused(o, e)) return;
  if (b->buttonState & kBtnTracking) {
    kelMouseEvent copy;
    // Retargeting and the click work on a copy, leaving the caller's event as it was except for
    // the error code. The event must really be a kelMouseEvent, since that many bytes are read.
    std::memcpy(&copy, e, sizeof copy);
    const bool inside = FDMretargetMouseEvent(o, &copy) != 0;
    if (inside && KELmouseClicked(o) && (b->buttonState & kBtnPressed)) {
      copy.errorCode = 0;
      FMrunCalls().callMethod(o, kEvMouseClick, &copy);
      e->errorCode = copy.errorCode;
    }
    // Still pressed here means no push completed, for instance because the click was refused, so
    // the button is let up.
    if (b->buttonState & kBtnPressed) ButtonRelease(o);
    b->partState &= ~kFPEditing;
    b->buttonState &= ~kBtnTracking;
  }
}
void mouseClick(UIObject* o, kelBasicEvent* e) {
  if (refused(o, e)) return;
  e->errorCode = ButtonPush(o);
}
// The next Button of the field after this one (or before it), wrapping round.
UIObject* neighbour(UIObject* o, bool forward) {
  UIObject* field = fieldOf(o);
  if (!field) return nullptr;
  UIObject* first = static_cast<UIContainer*>(field)->first;
  if (!first) return nullptr;
  UIObject* c = o;
  do {
    // Wrapping back relies on the first child's prev being the last child, while the last one's
    // next is null. With children A, label, B: forward from B gives A, back from A gives B. A lone
    // button comes round to itself and yields null.
    c = forward ? (c->next ? c->next : first) : (c == first ? first->prev : c->prev);
    if (c && isButton(c) && c != o) return c;
  } while (c && c != o);
  return nullptr;
}
void action(UIObject* o, kelBasicEvent* e) {
  if (e->errorCode) return;
  const int code = reinterpret_cast<kelActionEvent*>(e)->actionId;
  switch (code) {
    case kActMoveLeft:
    case kActMoveRight:
    case kActMoveUp:
    case kActMoveDown:
      if (inRadioDisplay(o)) {
        if (UIObject* to = neighbour(o, code == kActMoveRight || code == kActMoveDown))
          e->errorCode = FMrunCalls().moveTo(UIOmanager(o), to, 1);
        // In a radio display the arrow key stops here even when there is no other button to move
        // to.
        return;
      }
      break;
    case kActFieldEnter: {
      const int rc = ButtonPush(o);
      e->errorCode = rc;
      // FieldEnter is passed on only after a push that succeeded and while the button still has
      // kUIMArrived.
      if (rc || !(o->modeBits & kUIMArrived)) return;
      break;
    }
    default: break;
  }
  dsvtPass(o, e);
}
}  // namespace lrbuttonrun

// Null arguments and objects that are not Buttons are ignored. Only the mouse events are checked
// for their target.
void ButtonEvent(UIObject* o, kelBasicEvent* e) {
  if (!o || !e || !layoutrt::isButton(o)) return;
  switch (std::uint32_t(e->methodId)) {
    case kEvPushButton: lrbuttonrun::pushBuiltIn(o, e); return;
    case kEvAction: lrbuttonrun::action(o, e); return;
    case kEvSetFocus:
    case kEvRemoveFocus: lrbuttonrun::redraw(o); return;
    case kEvMouseEnter:
      if (lrbuttonrun::forThis(o, e)) lrbuttonrun::mouseEnter(o, e);
      return;
    case kEvMouseExit:
      if (lrbuttonrun::forThis(o, e)) lrbuttonrun::mouseExit(o, e);
      return;
    case 11:
      if (lrbuttonrun::forThis(o, e)) lrbuttonrun::mouseDown(o, e);
      return;
    case 12:
      if (lrbuttonrun::forThis(o, e)) lrbuttonrun::mouseUp(o, e);
      return;
    case kEvMouseClick:
      if (lrbuttonrun::forThis(o, e)) lrbuttonrun::mouseClick(o, e);
      return;
    case kEvKeyChar:
      // A space is used up by the push, whose result becomes the event's error; other characters
      // are passed on.
      if (reinterpret_cast<kelKeyEvent*>(e)->charCode == ' ')
        e->errorCode = ButtonPush(o);
      else
        dsvtPass(o, e);
      return;
    default: return;
  }
}
