// The operators a value class takes no part in: each refuses with 34838, naming the operator and
// the classes of its operands.
#pragma once

#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/slots.h"

namespace krrefusals {

template <int Kind>
int refused(kelDatum* l, kelDatum* r, kelDatum*) {
  kelScriptError e{kelMsgClass, 34838};
  e.text = kelOperatorName(Kind);
  e.classA = kelMessageClassOf(l);
  e.classB = kelMessageClassOf(r);
  kelRaise(e);
}
template <int Kind>
int refusedUnary(kelDatum* x, kelDatum*) {
  kelScriptError e{kelMsgClass, 34838};
  e.text = kelOperatorName(Kind);
  e.classA = x->classId;
  e.classB = x->classId;
  kelRaise(e);
}

// Every comparison and logical operator of the table, and NOT and negation, refuse.
inline void refuseOperators(kelSlotTable& t) {
  t.slot[kelSlotOpAnd] = kelAsSlot(&refused<kelOpAnd>);
  t.slot[kelSlotOpOr] = kelAsSlot(&refused<kelOpOr>);
  t.slot[kelSlotOpGreater] = kelAsSlot(&refused<kelOpGreater>);
  t.slot[kelSlotOpLess] = kelAsSlot(&refused<kelOpLess>);
  t.slot[kelSlotOpGreaterEqual] = kelAsSlot(&refused<kelOpGreaterEqual>);
  t.slot[kelSlotOpLessEqual] = kelAsSlot(&refused<kelOpLessEqual>);
  t.slot[kelSlotOpEqual] = kelAsSlot(&refused<kelOpEqual>);
  t.slot[kelSlotOpNotEqual] = kelAsSlot(&refused<kelOpNotEqual>);
  t.slot[kelSlotOpNot] = kelAsSlot(&refusedUnary<kelOpNot>);
  t.slot[kelSlotOpNegate] = kelAsSlot(&refusedUnary<kelOpNegate>);
}

}  // namespace krrefusals
