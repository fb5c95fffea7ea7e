// The routine registry: the built routines of the procedures, bound by class id and procedure
// number.
// Not built: the parts to which the entries without a routine here belong; those entries say so
// when called.
#include "kelrun/RTL/routines.h"
#include "kelrun/ui/view.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include "kelrun/RTL/common.h"
#include "RTL/numprocs.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/fastops.h"
#include "kelrun/RTL/library.h"
#include "kelrun/FORM/tblview.h"
#include "kelrun/ui/display.h"
#include "kelrun/RTL/slots.h"
#include "RTL/strprocs.h"
#include "DB/keldb.h"
#include "kelrun/ui/events.h"
#include "kelrun/ui/menus.h"
#include "sys/sysvalues.h"

namespace krroutines {

// These wrappers give the value layer's functions the one signature that the table holds: argument
// count, arguments, result. They read a[0] without looking at the count, so the caller has to pass
// at least one argument. The int that comes back is the value layer's own.
int toHex(int, kelDatum* const* a, kelDatum* r) { return kelProcToHex(a[0], r); }
int fromHex(int, kelDatum* const* a, kelDatum* r) { return kelProcFromHex(a[0], r); }
int isAssigned(int, kelDatum* const* a, kelDatum* r) { return kelProcIsAssigned(a[0], r); }
// Shares the script name isAssigned with the routine above; the two are told apart by procedure
// number, 14 and 15, not by name.
int isObjectAssigned(int, kelDatum* const* a, kelDatum* r) { return kelProcIsObjectAssigned(a[0], r); }
int unAssign(int, kelDatum* const* a, kelDatum*) { return kelProcUnAssign(a[0]); }
int isBlank(int, kelDatum* const* a, kelDatum* r) { return kelProcIsBlank(a[0], r); }
int isFixedType(int, kelDatum* const* a, kelDatum* r) { return kelProcIsFixedType(a[0], r); }
int dataType(int, kelDatum* const* a, kelDatum* r) { return kelProcDataType(a[0], r); }
// Blanks the argument in place and leaves the result alone. It serves numbers 21 and 22, while
// number 23 takes the form below, which blanks the result instead.
int blank(int, kelDatum* const* a, kelDatum*) { return kelProcBlank(a[0]); }
// blank() as a procedure: its result is a blank value.
int blankValue(int, kelDatum* const*, kelDatum* r) { return r ? kelProcBlank(r) : 1; }
// Trace: the value's debug dump (every container writes its own).
int trace(int, kelDatum* const* a, kelDatum*) {
  // A null value, one without a table handle and one whose dump slot is empty are passed over
  // quietly; the answer is 1 in each case.
  kelDatum* v = a[0];
  using Dump = void (*)(kelDatum*);
  if (v && v->table.handle)
    if (const Dump dump = kelSlotOf<Dump>(v, kelSlotDump)) dump(v);
  return 1;
}
// The developer breakpoints: this run time has no debugger to stop in, so they go on at once,
// the I and S forms with their results set.
int debugBreak(int, kelDatum* const*, kelDatum*) { return 1; }
int debugBreakSmall(int, kelDatum* const*, kelDatum* r) {
  // The result has to take on its class before the assignment. With no result, or when the retype
  // fails, nothing is assigned and the answer is still 1.
  return r && kelRetype(r, kelClassSmallInt) ? kelAssignLong(r, 0) : 1;
}
int debugBreakString(int, kelDatum* const*, kelDatum* r) {
  return r && kelRetype(r, kelClassString) ? kelAssignString(r, " ") : 1;
}
// The counted loop's test (counter, end[, step]): nonzero while the loop runs on. Its result
// class is the C word that the loop instruction tests, so it has no result value.
int forCompare(int n, kelDatum* const* a, kelDatum*) { return kelForCompare(a[0], a[1], n > 2 ? a[2] : nullptr); }

constexpr std::uint8_t Any = kelClassAnyType;

// AnyType's procedures whose routines the value layer has; the numbers are the table's.
const kelRoutineBinding kBindings[] = {
    {Any, 2, "DebugInt3", debugBreak},
    {Any, 3, "DebugInt3I", debugBreakSmall},
    {Any, 4, "DebugInt3S", debugBreakString},
    {Any, 5, "ToHex", toHex},
    {Any, 6, "ToHex", toHex},
    {Any, 7, "ToHex", toHex},
    {Any, 8, "FromHex", fromHex},
    {Any, 9, "FromHex", fromHex},
    {Any, 10, "Trace", trace},
    {Any, 11, "Trace", trace},
    {Any, 12, "Trace", trace},
    {Any, 13, "Trace", trace},
    {Any, 14, "isAssigned", isAssigned},
    {Any, 15, "isAssigned", isObjectAssigned},
    {Any, 16, "unAssign", unAssign},
    {Any, 17, "unAssign", unAssign},
    {Any, 18, "isBlank", isBlank},
    {Any, 19, "isFixedType", isFixedType},
    {Any, 20, "DataType", dataType},
    {Any, 21, "blank", blank},
    {Any, 22, "blank", blank},
    {Any, 23, "blank", blankValue},
#define KEL_FOR_COMPARE(n) \
  { Any, n, "kel$ForCompare", forCompare }
    KEL_FOR_COMPARE(52),
    KEL_FOR_COMPARE(53),
    KEL_FOR_COMPARE(54),
    KEL_FOR_COMPARE(55),
    KEL_FOR_COMPARE(56),
    KEL_FOR_COMPARE(57),
    KEL_FOR_COMPARE(58),
    KEL_FOR_COMPARE(59),
    KEL_FOR_COMPARE(60),
    KEL_FOR_COMPARE(61),
    KEL_FOR_COMPARE(62),
    KEL_FOR_COMPARE(63),
    KEL_FOR_COMPARE(64),
    KEL_FOR_COMPARE(65),
    KEL_FOR_COMPARE(66),
    KEL_FOR_COMPARE(67),
    KEL_FOR_COMPARE(68),
    KEL_FOR_COMPARE(69),
    KEL_FOR_COMPARE(70),
    KEL_FOR_COMPARE(71),
    KEL_FOR_COMPARE(72),
    KEL_FOR_COMPARE(73),
    KEL_FOR_COMPARE(74),
    KEL_FOR_COMPARE(75),
    KEL_FOR_COMPARE(76),
    KEL_FOR_COMPARE(77),
    KEL_FOR_COMPARE(78),
    KEL_FOR_COMPARE(79),
#undef KEL_FOR_COMPARE
};

// Every binding: AnyType's, then those of the numeric classes, then those that the libraries
// above the class library add when they load.
std::vector<kelRoutineBinding>& allBindings() {
  // Built on the first call, whichever function makes it, so a library may add its rows during
  // start-up without waiting for this table. The functions called in here must not call back into
  // allBindings, because the static is still being initialised.
  static std::vector<kelRoutineBinding> all = [] {
    std::vector<kelRoutineBinding> v(std::begin(kBindings), std::end(kBindings));
    // One count serves all the calls below: each sets n to the length of the table it returns. An
    // insert must therefore stand before the next call, which overwrites n.
    int n = 0;
    const kelRoutineBinding* numeric = kelNumericBindings(&n);
    // Rows are appended without a test for duplicates. As kelProcedureRoutine takes the first
    // match, an earlier table wins over a later one with the same class id and number, and moving
    // a block can change which routine runs.
    v.insert(v.end(), numeric, numeric + n);
    const kelRoutineBinding* strings = kelStringBindings(&n);
    v.insert(v.end(), strings, strings + n);
    const kelRoutineBinding* matching = kelStringMatchBindings(&n);
    v.insert(v.end(), matching, matching + n);
    const kelRoutineBinding* arrays = kelArrayBindings(&n);
    v.insert(v.end(), arrays, arrays + n);
    const kelRoutineBinding* dictionaries = kelDynArrayBindings(&n);
    v.insert(v.end(), dictionaries, dictionaries + n);
    const kelRoutineBinding* memos = kelMemoBindings(&n);
    v.insert(v.end(), memos, memos + n);
    const kelRoutineBinding* binaries = kelBinaryBindings(&n);
    v.insert(v.end(), binaries, binaries + n);
    const kelRoutineBinding* graphics = kelGraphicBindings(&n);
    v.insert(v.end(), graphics, graphics + n);
    const kelRoutineBinding* databases = keldb::kelDatabaseObjectBindings(&n);
    v.insert(v.end(), databases, databases + n);
    const kelRoutineBinding* libraries = kelLibraryBindings(&n);
    v.insert(v.end(), libraries, libraries + n);
    const kelRoutineBinding* events = kelEventBindings(&n);
    v.insert(v.end(), events, events + n);
    const kelRoutineBinding* views = kelViewBindings(&n);
    v.insert(v.end(), views, views + n);
    const kelRoutineBinding* displays = kelDisplayBindings(&n);
    v.insert(v.end(), displays, displays + n);
    const kelRoutineBinding* simulated = kelSimulateBindings(&n);
    v.insert(v.end(), simulated, simulated + n);
    const kelRoutineBinding* objectMethods = kelObjectMethodBindings(&n);
    v.insert(v.end(), objectMethods, objectMethods + n);
    const kelRoutineBinding* recordMoves = kelRecordMoveBindings(&n);
    v.insert(v.end(), recordMoves, recordMoves + n);
    const kelRoutineBinding* listings = kelModelListingBindings(&n);
    v.insert(v.end(), listings, listings + n);
    const kelRoutineBinding* tableViews = kelTableViewBindings(&n);
    v.insert(v.end(), tableViews, tableViews + n);
    const kelRoutineBinding* streams = kelsys::kelTextStreamBindings(&n);
    v.insert(v.end(), streams, streams + n);
    const kelRoutineBinding* files = kelsys::kelFileSystemBindings(&n);
    v.insert(v.end(), files, files + n);
    const kelRoutineBinding* facts = kelsys::kelSystemInfoBindings(&n);
    v.insert(v.end(), facts, facts + n);
    const kelRoutineBinding* settings = kelsys::kelDesktopSettingBindings(&n);
    v.insert(v.end(), settings, settings + n);
    const kelRoutineBinding* lists = kelsys::kelStringListBindings(&n);
    v.insert(v.end(), lists, lists + n);
    const kelRoutineBinding* transfers = kelsys::kelDataTransferBindings(&n);
    v.insert(v.end(), transfers, transfers + n);
    const kelRoutineBinding* information = kelsys::kelInformationTableBindings(&n);
    v.insert(v.end(), information, information + n);
    const kelRoutineBinding* registry = kelsys::kelRegistryBindings(&n);
    v.insert(v.end(), registry, registry + n);
    const kelRoutineBinding* engine = kelsys::kelEngineInfoBindings(&n);
    v.insert(v.end(), engine, engine + n);
    const kelRoutineBinding* mouse = kelsys::kelMouseAndWindowBindings(&n);
    v.insert(v.end(), mouse, mouse + n);
    const kelRoutineBinding* printers = kelsys::kelPrinterBindings(&n);
    v.insert(v.end(), printers, printers + n);
    const kelRoutineBinding* keys = kelsys::kelKeyBindings(&n);
    v.insert(v.end(), keys, keys + n);
    const kelRoutineBinding* viewer = kelsys::kelProjectViewerBindings(&n);
    v.insert(v.end(), viewer, viewer + n);
    const kelRoutineBinding* windows = kelsys::kelWindowBindings(&n);
    v.insert(v.end(), windows, windows + n);
    const kelRoutineBinding* sources = kelsys::kelSourceListingBindings(&n);
    v.insert(v.end(), sources, sources + n);
    const kelRoutineBinding* help = kelsys::kelHelpBindings(&n);
    v.insert(v.end(), help, help + n);
    const kelRoutineBinding* formats = kelFormatBindings(&n);
    v.insert(v.end(), formats, formats + n);
    const kelRoutineBinding* menus = kelMenuBindings(&n);
    v.insert(v.end(), menus, menus + n);
    // The braced list needs functions of one identical type. A table whose function has another
    // signature needs a block of its own, like those above.
    for (auto more : {kelsys::kelDDEBindings, kelsys::kelMailBindings, kelsys::kelScannerAndTracerBindings,
                      kelsys::kelFileBrowserBindings}) {
      const kelRoutineBinding* b = more(&n);
      v.insert(v.end(), b, b + n);
    }
    return v;
  }();
  // Handed out by reference, so rows added later are seen by every lookup.
  return all;
}

}  // namespace krroutines

// Appends the rows whose pair of class id and number is still free. Adding the same table twice
// changes nothing, and a built-in row cannot be replaced: a new row for AnyType's number 5 is
// dropped because toHex holds it. Rows appended earlier in the same call count as taken too.
void kelAddRoutineBindings(const kelRoutineBinding* bindings, int count) {
  std::vector<kelRoutineBinding>& all = krroutines::allBindings();
  for (int i = 0; i < count; ++i) {
    bool known = false;
    for (const kelRoutineBinding& b : all)
      known = known || (b.classId == bindings[i].classId && b.number == bindings[i].number);
    if (!known) all.push_back(bindings[i]);
  }
}

// The pointer leads into the vector's own storage, so a later kelAddRoutineBindings that appends a
// row can make it invalid. Fetch pointer and count again after such a call. The count may be left
// out by passing null.
const kelRoutineBinding* kelRoutineBindings(int* count) {
  if (count) *count = int(krroutines::allBindings().size());
  return krroutines::allBindings().data();
}

kelFastProc kelFastProcedureOf(kelRoutine routine) {
  if (!routine) return {};
  // Recognised by address. All the rows from 52 to 79 share this one function, so a single test
  // covers them; other routines are looked up by the numeric layer.
  if (routine == krroutines::forCompare) return {kelFastProcForCompare, 0};
  return kelNumericFastProcedure(routine);
}

// The high byte of the id is the class and the low byte the procedure number: 0x0234 means class
// 2, number 52. The scan runs through the rows in order, and null means that no routine is bound,
// which does not say whether the class declares the procedure; kelProcedureEntry answers that.
kelRoutine kelProcedureRoutine(std::uint16_t dispatchId) {
  for (const kelRoutineBinding& b : krroutines::allBindings())
    if (b.classId == dispatchId >> 8 && b.number == (dispatchId & 0xFF)) return b.routine;
  return nullptr;
}

// Finds the declaration of a procedure in its class definition, whether or not a routine is bound
// to it. The entry returned belongs to the class definition, so the caller does not free it.
const kelMethodEntry* kelProcedureEntry(std::uint16_t dispatchId) {
  // Has to come before the class table is indexed, since the high byte can be as large as 255.
  if ((dispatchId >> 8) >= kelClassIdSlots) return nullptr;
  const kelExternalClassDefinition* c = GetRtlClassInfo()[dispatchId >> 8];
  const int number = dispatchId & 0xFF;
  // A slot may be empty or hold a definition with another class id; both count as not found, as
  // does a number beyond the class's procedure vector.
  if (!c || c->classId != dispatchId >> 8 || number >= c->cProcVector) return nullptr;
  for (int i = 0; i < c->cMethods; ++i) {
    const kelMethodEntry& e = c->classMethods[i];
    // Virtual methods stand in the same list, so one with an equal number must be passed over
    // rather than taken for the procedure.
    if (!(e.methodFlags & kelMethodVirtual) && e.methodNumber == number) return &e;
  }
  return nullptr;
}

// Looks up the declaration first and the routine second, which keeps two failures apart: an id
// that no class declares is an internal error, while a declared procedure without a routine raises
// a script error that carries its name.
int kelCallProcedure(std::uint16_t dispatchId, int cArgs, kelDatum* const* args, kelDatum* result) {
  const kelMethodEntry* e = kelProcedureEntry(dispatchId);
  if (!e) kelValueInternalError(34818, __FILE__, __LINE__);
  kelRoutine r = kelProcedureRoutine(dispatchId);
  if (!r) {
    kelScriptError err{kelMsgClass, kelErrNotAvailableYet};
    err.text = e->methodName;
    // The whole id is kept, class byte included, as the procedure number alone would not tell
    // which class was meant.
    err.number = dispatchId;
    // The call below uses r without another test, so this relies on kelRaise not returning.
    kelRaise(err);
  }
  // The argument count goes through unchecked; forCompare needs it to know whether a step was
  // passed. The routine's own int is the answer.
  return r(cArgs, args, result);
}

// Writes into the caller's buffer and returns it, or returns an empty literal when there is no
// room at all. A longer message is cut to fit and still terminated: with a size of 8, the name
// Trace gives "Trace i".
const char* kelNotAvailableText(const kelScriptError& e, char* buffer, std::size_t size) {
  if (!buffer || !size) return "";
  std::snprintf(buffer, size, "%s is not available in this edition yet", e.text ? e.text : "This method");
  return buffer;
}
