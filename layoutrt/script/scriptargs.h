// The argument checks that the script classes of this family share: an unassigned argument raises
// 34832, a blank one ends the method with False, another class is converted (its failure raises).
#pragma once

#include "kelrun/RTL/datum.h"

namespace lrscriptargs {

[[noreturn]] inline void raiseConversion(unsigned from, unsigned to) {
  kelScriptError e{kelMsgClass, 34837};
  e.classA = from;
  e.classB = to;
  kelRaise(e);
}

// The argument's value; unassigned raises 34832.
inline kelDatum* assignedArg(kelDatum* arg) {
  kelDatum* v = arg ? kelResolveOperand(arg) : nullptr;
  if (!v || (!kelIsAssigned(v) && !kelIsError(v))) {
    kelScriptError e{kelMsgClass, 34832};
    kelRaise(e);
  }
  return v;
}

// The argument converted into a scratch value of the class Init makes; false for a blank
// argument or a conversion that leaves no plain value.
template <void (*Init)(kelDatum*), typename Storage, typename Out>
bool convertedArg(kelDatum* arg, Out& out) {
  kelDatum* v = assignedArg(arg);
  if (kelIsBlank(v)) return false;
  Storage t;
  Init(&t);
  try {
    kelAssign(&t, v, 0);
  } catch (...) {
    kelDestroy(&t);
    throw;
  }
  const bool ok = kelIsPlainAssigned(&t);
  out = t.value;
  kelDestroy(&t);
  return ok;
}

}  // namespace lrscriptargs
