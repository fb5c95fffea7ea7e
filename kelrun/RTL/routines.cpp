// The routine registry: the built routines of the procedures, bound by class id and procedure
// number. Entries without a routine here belong to parts not built yet and say so when called.
#include "kelrun/RTL/routines.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include "kelrun/RTL/common.h"
#include "RTL/numprocs.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/slots.h"
#include "RTL/strprocs.h"

namespace {

int toHex(int, kelDatum* const* a, kelDatum* r) { return kelProcToHex(a[0], r); }
int fromHex(int, kelDatum* const* a, kelDatum* r) { return kelProcFromHex(a[0], r); }
int isAssigned(int, kelDatum* const* a, kelDatum* r) { return kelProcIsAssigned(a[0], r); }
int unAssign(int, kelDatum* const* a, kelDatum*) { return kelProcUnAssign(a[0]); }
int isBlank(int, kelDatum* const* a, kelDatum* r) { return kelProcIsBlank(a[0], r); }
int isFixedType(int, kelDatum* const* a, kelDatum* r) { return kelProcIsFixedType(a[0], r); }
int dataType(int, kelDatum* const* a, kelDatum* r) { return kelProcDataType(a[0], r); }
int blank(int, kelDatum* const* a, kelDatum*) { return kelProcBlank(a[0]); }

constexpr std::uint8_t Any = kelClassAnyType;

// AnyType's procedures whose routines the value layer has; the numbers are the table's.
const kelRoutineBinding kBindings[] = {
    {Any, 5, "ToHex", toHex},
    {Any, 6, "ToHex", toHex},
    {Any, 7, "ToHex", toHex},
    {Any, 8, "FromHex", fromHex},
    {Any, 9, "FromHex", fromHex},
    {Any, 14, "isAssigned", isAssigned},
    {Any, 16, "unAssign", unAssign},
    {Any, 18, "isBlank", isBlank},
    {Any, 19, "isFixedType", isFixedType},
    {Any, 20, "DataType", dataType},
    {Any, 21, "blank", blank},
};

// Every binding: AnyType's, then those of the numeric classes.
const std::vector<kelRoutineBinding>& allBindings() {
  static const std::vector<kelRoutineBinding> all = [] {
    std::vector<kelRoutineBinding> v(std::begin(kBindings), std::end(kBindings));
    int n = 0;
    const kelRoutineBinding* numeric = kelNumericBindings(&n);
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
    return v;
  }();
  return all;
}

}  // namespace

const kelRoutineBinding* kelRoutineBindings(int* count) {
  if (count) *count = int(allBindings().size());
  return allBindings().data();
}

kelRoutine kelProcedureRoutine(std::uint16_t dispatchId) {
  for (const kelRoutineBinding& b : allBindings())
    if (b.classId == dispatchId >> 8 && b.number == (dispatchId & 0xFF)) return b.routine;
  return nullptr;
}

const kelMethodEntry* kelProcedureEntry(std::uint16_t dispatchId) {
  if ((dispatchId >> 8) >= kelClassIdSlots) return nullptr;
  const kelExternalClassDefinition* c = GetRtlClassInfo()[dispatchId >> 8];
  const int number = dispatchId & 0xFF;
  if (!c || c->classId != dispatchId >> 8 || number >= c->cProcVector) return nullptr;
  for (int i = 0; i < c->cMethods; ++i) {
    const kelMethodEntry& e = c->classMethods[i];
    if (!(e.methodFlags & kelMethodVirtual) && e.methodNumber == number) return &e;
  }
  return nullptr;
}

int kelCallProcedure(std::uint16_t dispatchId, int cArgs, kelDatum* const* args, kelDatum* result) {
  const kelMethodEntry* e = kelProcedureEntry(dispatchId);
  if (!e) kelTFError1(34818, __FILE__, __LINE__);
  kelRoutine r = kelProcedureRoutine(dispatchId);
  if (!r) {
    kelScriptError err{136, kelErrNotAvailableYet};
    err.text = e->methodName;
    err.number = dispatchId;
    kelRaise(err);
  }
  return r(cArgs, args, result);
}

const char* kelNotAvailableText(const kelScriptError& e, char* buffer, std::size_t size) {
  if (!buffer || !size) return "";
  std::snprintf(buffer, size, "%s is not available in this edition yet", e.text ? e.text : "This method");
  return buffer;
}
