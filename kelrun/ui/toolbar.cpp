// Toolbar values: the image, the class operations and the constructors. Clearing drops the
// value's state bits and keeps its designation; duplicating into another Toolbar value changes
// nothing, so a value never takes over another's toolbar.
#include "kelrun/ui/toolbar.h"

#include <cstdlib>

#include "kelrun/RTL/classhooks.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"

namespace krtoolbar {

using D = kelDatum;

void clear(D* v) { kelSetUnassigned(v); }
void destructor(D* v, int flags) {
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
D* refuseCopy(D*, void*) { kelValueInternalError(34818, "keltoolbar", __LINE__); }
int refuseProperty(D*, std::int32_t, D*) { kelValueInternalError(34818, "keltoolbar", __LINE__); }
int classIdOf(D*) { return kelClassToolbar; }
int sizeOf(D*) { return int(sizeof(kelToolbar)); }
const kelClassDescription kDesc{kelClassToolbar, "Toolbar"};
const kelClassDescription* descOf(D*) { return &kDesc; }
int dupNothing(D*, D*) { return 1; }

const kelSlotTable kTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clear), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty)});
  t.slot[360] = kelAsSlot(&dupNothing);
  return t;
}();

void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<D*>(storage), &kTable, kelClassToolbar,
                kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage, sizeof(kelToolbar));
  return storage;
}
const kelConstructorHooks<kelClassToolbar, sizeof(kelToolbar), &construct> gInstaller;

}  // namespace krtoolbar

kelToolbar* kelToolbarOf(kelDatum* value) {
  kelDatum* v = value ? kelResolveOperand(value) : nullptr;
  if (!v || v->classId != kelClassToolbar) kelValueInternalError(34818, "keltoolbar", __LINE__);
  return static_cast<kelToolbar*>(v);
}
