// UIObject methods that reach into the forms engine itself: an action broadcast to an object and
// everything inside it, the property menu of an object, an object copied to its class's
// prototype, the key flag of an OLE control, and an OleAuto value attached to a form's control.
#include <cstdint>
#include "displayint.h"
#include "kelexec/kelexec.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/oledispatch.h"
#include "win32/oleauto.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"
#include "layoutrt/shapes.h"
#include "oleobj.h"
#include "scriptargs.h"
#include "designcalls.h"

namespace layoutrt::display {
namespace lrobjectops {

using A = kelDatum* const*;
using D = kelDatum;

constexpr int kInternal = 33026;

int answer(D* r, bool b) {
  if (!r) return 1;
  kelRetype(r, kelClassLogical);
  kelAssignLong(r, b ? 1 : 0);
  return 1;
}

// The object a UIObject receiver designates; one that designates nothing raises.
UIObject* receiverOf(D* arg) {
  kelAttachReference(arg, 2);
  return UIOfromHandle(static_cast<kelReference*>(arg)->object);
}

// The action goes to the receiver first, then to every object inside it; the first action that
// fails ends the broadcast with its code.
struct Broadcast {
  unsigned action;
};
std::uint16_t actOn(UIObject* o, void* data) {
  const int rc = UI_ddt_action(UIOhandle(o), static_cast<Broadcast*>(data)->action);
  if (!rc) return 0;
  return std::uint16_t(rc & 0xFFFF) && (rc & 0xFFFF) != 0xFFFF ? std::uint16_t(rc) : std::uint16_t(kInternal);
}
int broadcastAction(int, A a, D* r) {
  kelClearErrorStack();
  answer(r, false);
  int code = kInternal;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  try {
    UIObject* o = receiverOf(a[0]);
    std::int16_t n = 0;
    if (o && lrscriptargs::convertedArg<kelInitSmallInt, kelSmallInt>(a[1], n)) {
      Broadcast b{unsigned(std::int32_t(std::int16_t(n)))};
      code = UIOenumerate(o, actOn, &b, 1, 1);
    }
  } catch (...) {
    kelexec::kelRestoreEnv(&saved);
    throw;
  }
  kelexec::kelRestoreEnv(&saved);
  return answer(r, code == 0);
}

// The property menu of the object, as the user's right click in design opens it.
int showProperties(int, A a, D*) {
  UIObject* o = receiverOf(a[0]);
  if (o) FMdesignCallsOf().propertyDialog(UIOmanager(o), o);
  return 1;
}

// The object's properties become the prototype of its class; an object that owns a window
// (a document or a control with a window of its own) is not copied.
int copyToToolbar(int, A a, D* r) {
  answer(r, false);
  UIObject* o = receiverOf(a[0]);
  if (!o || (o->objectFlags & kUIOManager) || o->childWindow) return 1;
  return answer(r, FMcopyObjectToProto(o) == 0);
}

// The previous key flag of an OLE control, set to the argument; any other object answers false
// and keeps what it has.
int setOCXWantKeys(int, A a, D* r) {
  answer(r, false);
  UIObject* o = receiverOf(a[0]);
  if (!isOle(o)) return 1;
  std::uint32_t want = 0;
  if (!lrscriptargs::convertedArg<kelInitLogical, kelLogical>(a[1], want)) return 1;
  FormOle* x = asOle(o);
  const bool previous = (x->oleState & kOleStWantKeys) != 0;
  if (want)
    x->oleState |= kOleStWantKeys;
  else
    x->oleState &= ~kOleStWantKeys;
  return answer(r, previous);
}

// An OleAuto value attached to the ActiveX control an OLE object of a form holds; the answer is
// whether the value is assigned afterwards (an object that holds no control leaves it as it was).
int attachControl(int, A a, D* r) {
  UIObject* o = receiverOf(a[1]);
  D* value = kelResolveOperand(a[0]);
  IDispatch* dispatch = nullptr;
  // The interface fetched comes with a reference of its own, which the value takes over.
  if (o && OLE2isOLEControl(o) && OLE2GetCtrlIDispatch(o, &dispatch) && dispatch) kelOleAutoAttach(value, dispatch);
  return answer(r, kelIsAssigned(value));
}

constexpr std::uint8_t U = kelClassUIObject;
const kelRoutineBinding kBindings[] = {
    {U, 117, "BroadcastAction", broadcastAction},
    {U, 135, "showProperties", showProperties},
    {U, 145, "copyToSpeedbar", copyToToolbar},
    {U, 146, "copyToToolbar", copyToToolbar},
    {U, 220, "setOCXWantKeys", setOCXWantKeys},
    {kelClassOleAuto, 14, "attach", attachControl},
};
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace lrobjectops
}  // namespace layoutrt::display
