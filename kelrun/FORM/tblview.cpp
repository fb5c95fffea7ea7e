// TableView values, the binding value a dotted path through one turns into, and the refusing
// TableView methods and System table dialogs.
#include "kelrun/FORM/tblview.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/slots.h"
#include "RTL/classhooks.h"
#include "kelrun/ui/display.h"

namespace krtblview {

constexpr char kSource[] = ".\\FORM\\tblview";
// Both sizes come from the structs themselves, so the headers and the size slots follow any change
// of layout.
constexpr int kTableViewSize = int(sizeof(kelDisplay));
constexpr int kBindingSize = int(sizeof(kelReference));

// Does not return, which is why the functions that end in it have no return statement.
[[noreturn]] void refuse() { kelNotInVarevurError(); }

// The binding value: a UIObject value that owns a name and never designates anything.
void bindingClear(kelDatum* v) {
  auto* r = static_cast<kelReference*>(v);
  // The object word is just zeroed, with nothing released through it, because a binding does not
  // own an object; reset deals with the rest of the reference.
  r->object = 0;
  kelReference::reset(r);
}
// The name is given up before the table is replaced by the plain datum one. Bit 0 of flags also
// frees the storage, which then must have come from malloc.
void bindingDestructor(kelDatum* v, int flags) {
  bindingClear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
int bindingSize(kelDatum*) { return kBindingSize; }
int bindingClassId(kelDatum*) { return kelClassUIObject; }
int bindingAttach(kelDatum* v) { return static_cast<kelReference*>(v)->object != 0; }
// The result points into the binding itself, so it is valid no longer than the binding is.
kelDatum* bindingValueRef(kelDatum* v, void*) { return &static_cast<kelReference*>(v)->valueCache; }
int bindingRefuses(kelDatum*, kelDatum*, kelDatum*) { refuse(); }
kelDatum* refuseCopy(kelDatum*, void*) { refuse(); }
int refuseProperty(kelDatum*, std::int32_t, kelDatum*) { refuse(); }
const kelClassDescription kBindingDesc{kelClassUIObject, "UIObject"};
const kelClassDescription* bindingDescOf(kelDatum*) { return &kBindingDesc; }

// A binding reports itself as a UIObject but has its own table. The common slots are filled first;
// attach and resolve then get working functions, while the five bind slots refuse, so a path
// cannot go on through a binding.
const kelSlotTable kBindingTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&bindingDescOf), kelAsSlot(&bindingDestructor), kelAsSlot(&bindingClear),
                              kelAsSlot(&bindingSize), kelAsSlot(&refuseCopy), kelAsSlot(&bindingClassId),
                              kelAsSlot(&refuseProperty)});
  t.slot[kelSlotAttach] = kelAsSlot(&bindingAttach);
  t.slot[kelSlotResolve] = kelAsSlot(&bindingValueRef);
  for (int s = kelSlotBindAny; s <= kelSlotBindAny + 4; ++s) t.slot[s] = kelAsSlot(&bindingRefuses);
  return t;
}();

// Turns the result of a dotted path in place into a binding that owns a copy of the name, then
// binds it by name, which this edition refuses.
int bindByName(kelDatum*, kelDatum* name, kelDatum* target) {
  kelDatum* n = kelResolveOperand(name);
  // The characters are copied before target is touched: target is rebuilt in place below, and the
  // name might belong to it. Only an assigned String supplies its text.
  const std::string text = n && kelIsAssigned(n) && n->classId == kelClassString ? kelTextOf(n) : "";
  // A nonzero table handle marks a target that already holds a value. It has to be destroyed
  // before kelInitHeader writes over it, or whatever it owns would be lost.
  if (target->table.handle) kelDestroy(target);
  // kelFlagAssigned is left out on purpose of the rule above: the binding designates nothing, so
  // it does not count as assigned.
  kelInitHeader(target, &kBindingTable, kelClassUIObject, kelFlagFixedClass | kelFlagOwnsStorage, kBindingSize);
  kelReference::setName(static_cast<kelReference*>(target), text.c_str());
  // Control does not come back from here. By now target is a complete binding with its name, so it
  // can still be destroyed in the ordinary way.
  return bindingRefuses(nullptr, nullptr, target);
}
// The type of the name decides. An assigned String goes the way of bindByName and is refused;
// anything else, including an unresolved or unassigned name, marks target as unassigned and
// returns 0 without an error.
int bindAny(kelDatum* receiver, kelDatum* name, kelDatum* target) {
  kelDatum* n = kelResolveOperand(name);
  if (n && kelIsAssigned(n) && n->classId == kelClassString) return bindByName(receiver, n, target);
  // Clears one bit and keeps the other flags; the cast is needed because ~ yields an int.
  target->flags &= std::uint8_t(~kelFlagAssigned);
  return 0;
}
// Binding by number raises an internal error, not the refusal that names get. The two versions
// differ just in the number they report.
int bindByNumber(kelDatum*, kelDatum*, kelDatum*) { kelValueInternalError(34818, kSource, 158); }
int bindConstByNumber(kelDatum*, kelDatum*, kelDatum*) { kelValueInternalError(34818, kSource, 163); }

// The TableView value.
void clear(kelDatum* v) { kelDisplay::clear(static_cast<kelDisplay*>(v)); }
void destructor(kelDatum* v, int flags) {
  clear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
int sizeOf(kelDatum*) { return kTableViewSize; }
int classIdOf(kelDatum*) { return kelClassTableView; }
const kelClassDescription kDesc{kelClassTableView, "TableView"};
const kelClassDescription* descOf(kelDatum*) { return &kDesc; }

const kelSlotTable kTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clear), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty)});
  // The order of these five slots matters: any, name, number, then name and number again. Both
  // name slots share bindByName.
  t.slot[kelSlotBindAny] = kelAsSlot(&bindAny);
  t.slot[kelSlotBindAny + 1] = kelAsSlot(&bindByName);
  t.slot[kelSlotBindAny + 2] = kelAsSlot(&bindByNumber);
  t.slot[kelSlotBindAny + 3] = kelAsSlot(&bindByName);
  t.slot[kelSlotBindAny + 4] = kelAsSlot(&bindConstByNumber);
  return t;
}();

// The value counts as assigned from the start. The second argument is there to fit the constructor
// signature and is not read.
void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<kelDatum*>(storage), &kTable, kelClassTableView,
                kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage, kTableViewSize);
  return storage;
}
using Constructors = kelClassConstructors<&construct, kTableViewSize>;
// Registers the TableView constructors during static initialisation.
struct Installer {
  Installer() { kelInstallTableViewClass(); }
} gInstaller;

// Every TableView method and every table dialog: none of the arguments is read.
int refused(int, kelDatum* const*, kelDatum*) { refuse(); }

constexpr std::uint8_t TV = kelClassTableView, Sys = kelClassSystem;
// Overloads have a row each, such as open under 0, 1 and 2, so the number and not the name tells
// rows apart. There are 26 TableView rows (0 to 25) and 18 System rows (134 to 151).
const kelRoutineBinding kBindings[] = {
    {TV, 0, "open", refused},          {TV, 1, "open", refused},         {TV, 2, "open", refused},
    {TV, 3, "close", refused},         {TV, 4, "getPosition", refused},  {TV, 5, "setPosition", refused},
    {TV, 6, "setPosition", refused},   {TV, 7, "setTitle", refused},     {TV, 8, "getTitle", refused},
    {TV, 9, "isIconic", refused},      {TV, 10, "isMaximized", refused}, {TV, 11, "isMinimized", refused},
    {TV, 12, "isVisible", refused},    {TV, 13, "minimize", refused},    {TV, 14, "maximize", refused},
    {TV, 15, "show", refused},         {TV, 16, "hide", refused},        {TV, 17, "bringToTop", refused},
    {TV, 18, "wait", refused},         {TV, 19, "action", refused},      {TV, 20, "moveToRecord", refused},
    {TV, 21, "unAssign", refused},     {TV, 22, "isFixedType", refused}, {TV, 23, "DataType", refused},
    {TV, 24, "isAssigned", refused},   {TV, 25, "windowHandle", refused},
    {Sys, 134, "dlgCopy", refused},    {Sys, 135, "dlgAdd", refused},    {Sys, 136, "dlgSubtract", refused},
    {Sys, 137, "dlgRename", refused},  {Sys, 138, "dlgSort", refused},   {Sys, 139, "dlgDelete", refused},
    {Sys, 140, "dlgEmpty", refused},   {Sys, 141, "dlgCreate", refused}, {Sys, 142, "dlgRestructure", refused},
    {Sys, 143, "dlgTableInfo", refused}, {Sys, 144, "dlgNetRefresh", refused},
    {Sys, 145, "dlgNetSetLocks", refused}, {Sys, 146, "dlgNetRetry", refused},
    {Sys, 147, "dlgNetUserName", refused}, {Sys, 148, "dlgNetDrivers", refused},
    {Sys, 149, "dlgNetLocks", refused},  {Sys, 150, "dlgNetSystem", refused}, {Sys, 151, "dlgNetWho", refused},
};

}  // namespace krtblview

void kelInitTableView(kelDatum* storage) { krtblview::construct(storage, 0); }

void kelInitTableViewFrom(kelDatum* storage, std::uint32_t) {
  // The storage is made a valid TableView before the refusal, so whoever handles the error finds a
  // value that can be destroyed.
  krtblview::construct(storage, 0);
  krtblview::refuse();
}

// count must not be null. It is computed from the array, 26 + 18 = 44 now, and follows when rows
// are added.
const kelRoutineBinding* kelTableViewBindings(int* count) {
  *count = int(sizeof krtblview::kBindings / sizeof krtblview::kBindings[0]);
  return krtblview::kBindings;
}

void kelInstallTableViewClass() { krtblview::Constructors::install(kelClassTableView); }
