// Record navigation of a form's bound objects that goes through the form's own actions (home,
// end, next and prior record, skip, insert, delete, edit, post, lock ...), so that the form
// raises its events, posts or cancels edits and repaints as for the user, and the counts and
// states of the table link that governs the object.
#include <cmath>
#include <strings.h>

#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"

namespace krrecmoves {

using D = kelDatum;
using A = D* const*;
constexpr unsigned kDataNextRecord = 3072, kDataPriorRecord = 3073, kDataBegin = 3076, kDataEnd = 3077,
                   kDataBeginEdit = 3078, kDataEndEdit = 3079, kDataLockRecord = 3080, kDataUnlockRecord = 3081,
                   kDataCancelRecord = 3082, kDataInsertRecord = 3084, kDataDeleteRecord = 3085, kDataPostRecord = 3094,
                   kDataRecalc = 3110;
constexpr std::uint32_t kOnRecordLocked = 0x08, kNewRecord = 0x200, kAfterLast = 0x04, kModified = 0x800;

int logical(D* r, bool b) {
  if (!r) return 1;
  kelRetype(r, kelClassLogical);
  kelAssignLong(r, b ? 1 : 0);
  return 1;
}
int longInt(D* r, std::int32_t n) {
  if (!r) return 1;
  kelRetype(r, kelClassLongInt);
  kelAssignLong(r, n);
  return 1;
}
// The object of the receiver (attached, raising), or the running self for the procedure form.
std::uint32_t objectOf(D* receiver) {
  if (!receiver) return kelHostCurrentSelf();
  if (!kelAttachReference(receiver, 2)) kelTFError1(34818, "recmoves", __LINE__);
  return static_cast<kelReference*>(receiver)->object;
}
bool act(std::uint32_t object, unsigned action) { return UI_ddt_action(object, action) == 0; }
bool facts(std::uint32_t object, kelLinkFacts* f) {
  const kelDisplayServices* s = kelGetDisplayServices();
  *f = kelLinkFacts{};
  return s && s->linkFacts && s->linkFacts(object, f);
}

// One action; Receiver: whether the first argument is the object's value.
template <unsigned Action, bool Receiver>
int action(int, A a, D* r) {
  return logical(r, act(objectOf(Receiver ? a[0] : nullptr), Action));
}
// skip(n): n truncated; one move per record, stopping at the first that fails.
template <bool Receiver>
int skip(int, A a, D* r) {
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  D* v = kelResolveOperand(a[Receiver ? 1 : 0]);
  if (!kelCheckAssigned(v)) return logical(r, false);
  kelNumber n;
  kelInitNumber(&n);
  kelAssign(&n, v, 0);
  const double steps = std::trunc(n.value);
  const unsigned move = steps > 0 ? kDataNextRecord : kDataPriorRecord;
  for (double i = 0; i < std::fabs(steps); ++i)
    if (!act(object, move)) return logical(r, false);
  return logical(r, true);
}
// currRecord: a locked record is read again (its lock cancelled and taken again).
template <bool Receiver>
int currRecord(int, A a, D* r) {
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  kelLinkFacts f;
  if (!facts(object, &f) || !(f.recordState & kOnRecordLocked)) return logical(r, true);
  const bool ok = act(object, kDataCancelRecord);
  act(object, kDataLockRecord);
  return logical(r, ok);
}
// insertAfterRecord: the next record, then an insert there.
template <bool Receiver>
int insertAfter(int, A a, D* r) {
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  act(object, kDataNextRecord);
  return logical(r, act(object, kDataInsertRecord));
}
enum Count { kRecords, kFields, kKeyFields };
template <Count C, bool Receiver>
int count(int, A a, D* r) {
  kelLinkFacts f;
  if (!facts(objectOf(Receiver ? a[0] : nullptr), &f)) return longInt(r, 0);
  return longInt(r, C == kRecords ? f.records : C == kFields ? f.fields : f.keyFields);
}
template <bool Receiver>
int isEdit(int, A a, D* r) {
  kelLinkFacts f;
  facts(objectOf(Receiver ? a[0] : nullptr), &f);
  return logical(r, f.editMode);
}
// recordStatus("New" | "Locked" | "Modified"), compared without case.
template <bool Receiver>
int recordStatus(int, A a, D* r) {
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  char name[261] = {};
  D* v = kelResolveOperand(a[Receiver ? 1 : 0]);
  if (!kelCheckAssigned(v) || !kelArgToString(v, name, int(sizeof name))) return logical(r, false);
  kelLinkFacts f;
  if (!facts(object, &f)) return logical(r, false);
  if (strcasecmp(name, "NEW") == 0)
    return logical(r, (f.recordState & kNewRecord) || (f.editMode && (f.recordState & kAfterLast)));
  if (strcasecmp(name, "Locked") == 0) return logical(r, (f.recordState & kOnRecordLocked) != 0);
  if (strcasecmp(name, "Modified") == 0) return logical(r, (f.recordState & kModified) != 0);
  return logical(r, false);
}

constexpr std::uint8_t U = kelClassUIObject;
const kelRoutineBinding kBindings[] = {
    {U, 0, "home", action<kDataBegin, false>},
    {U, 1, "home", action<kDataBegin, true>},
    {U, 2, "end", action<kDataEnd, false>},
    {U, 3, "end", action<kDataEnd, true>},
    {U, 4, "nextRecord", action<kDataNextRecord, false>},
    {U, 5, "nextRecord", action<kDataNextRecord, true>},
    {U, 6, "priorRecord", action<kDataPriorRecord, false>},
    {U, 7, "priorRecord", action<kDataPriorRecord, true>},
    {U, 8, "currRecord", currRecord<false>},
    {U, 9, "currRecord", currRecord<true>},
    {U, 10, "nRecords", count<kRecords, false>},
    {U, 11, "nRecords", count<kRecords, true>},
    {U, 12, "nFields", count<kFields, false>},
    {U, 13, "nFields", count<kFields, true>},
    {U, 14, "nKeyFields", count<kKeyFields, false>},
    {U, 15, "nKeyFields", count<kKeyFields, true>},
    {U, 16, "skip", skip<false>},
    {U, 17, "skip", skip<true>},
    {U, 28, "deleteRecord", action<kDataDeleteRecord, false>},
    {U, 29, "deleteRecord", action<kDataDeleteRecord, true>},
    {U, 30, "insertRecord", action<kDataInsertRecord, false>},
    {U, 31, "insertRecord", action<kDataInsertRecord, true>},
    {U, 32, "insertBeforeRecord", action<kDataInsertRecord, false>},
    {U, 33, "insertBeforeRecord", action<kDataInsertRecord, true>},
    {U, 34, "insertAfterRecord", insertAfter<false>},
    {U, 35, "insertAfterRecord", insertAfter<true>},
    {U, 36, "edit", action<kDataBeginEdit, false>},
    {U, 37, "edit", action<kDataBeginEdit, true>},
    {U, 38, "endEdit", action<kDataEndEdit, false>},
    {U, 39, "endEdit", action<kDataEndEdit, true>},
    {U, 40, "cancelEdit", action<kDataCancelRecord, false>},
    {U, 41, "cancelEdit", action<kDataCancelRecord, true>},
    {U, 42, "isEdit", isEdit<false>},
    {U, 43, "isEdit", isEdit<true>},
    {U, 76, "lockRecord", action<kDataLockRecord, false>},
    {U, 77, "lockRecord", action<kDataLockRecord, true>},
    {U, 78, "unlockRecord", action<kDataUnlockRecord, false>},
    {U, 79, "unlockRecord", action<kDataUnlockRecord, true>},
    {U, 80, "postRecord", action<kDataPostRecord, true>},
    {U, 81, "postRecord", action<kDataPostRecord, false>},
    {U, 84, "recordStatus", recordStatus<true>},
    {U, 85, "recordStatus", recordStatus<false>},
    {U, 92, "forceRefresh", action<kDataRecalc, true>},
    {U, 93, "forceRefresh", action<kDataRecalc, false>},
};

}  // namespace krrecmoves

const kelRoutineBinding* kelRecordMoveBindings(int* count) {
  *count = int(sizeof krrecmoves::kBindings / sizeof krrecmoves::kBindings[0]);
  return krrecmoves::kBindings;
}
