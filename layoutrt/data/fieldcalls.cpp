// The Field's calls for the families below it, as the Field's family registers them.
#include "fieldcalls.h"

namespace lrfieldcalls {
// Clears whichever outputs the caller passed and answers -1, which is how a caller such as
// usesLink tells an object without a field binding from one of the binding kinds, all of which are
// zero or above.
int noBinding(UIObject*, TableLink** link, std::uint16_t* fieldNumber) {
  if (link) *link = nullptr;
  if (fieldNumber) *fieldNumber = 0;
  return -1;
}
void noRenumber(UIObject*, std::uint16_t) {}
void noObject(UIObject*) {}
const ValueFormat* noFormats(UIObject*) { return nullptr; }
void noInvalidate(UIObject*, int) {}
int noRecord(UIObject*, int) { return 0; }
int noPut(UIObject*, ValueProp*) { return 0; }
void noNotice(UIManager*, TableLink*, int, std::uint16_t) {}
void noModified(UIManager*, int) {}
UIObject* noDropDown(UIManager*) { return nullptr; }
int notAField(UIObject*) { return -1; }
UIObject* noLinked(UIObject*) { return nullptr; }

// Filled by position, so the order here must follow the member order of FMfieldCalls.
const FMfieldCalls kLeast = {noBinding, noRenumber, noObject,   noFormats, noInvalidate, noRecord,
                             noPut,     noNotice,   noModified, noDropDown, notAField,   noLinked};
const FMfieldCalls* gCalls = nullptr;
}  // namespace lrfieldcalls

// Keeps only the pointer, so the table must outlive its registration; null brings the least calls
// back, and callers of FMfieldCallsOf need no null check.
void FMsetFieldCalls(const FMfieldCalls* calls) { lrfieldcalls::gCalls = calls; }
const FMfieldCalls& FMfieldCallsOf() { return lrfieldcalls::gCalls ? *lrfieldcalls::gCalls : lrfieldcalls::kLeast; }
