// Record navigation of a form's bound objects that goes through the form's own actions (home,
// end, next and prior record, skip, insert, delete, edit, post, lock ...), so that the form
// raises its events, posts or cancels edits and repaints as for the user, and the counts and
// states of the table link that governs the object.
#include <cmath>
#include <strings.h>
#include <vector>

#include "DB/keldb.h"
#include "coresvc/errstack.h"
#include "coresvc/fltstruct.h"
#include "coresvc/tablelink.h"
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
  if (!kelAttachReference(receiver, 2)) kelValueInternalError(34818, "recmoves", __LINE__);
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

// ---- Moves made on a temporary TCursor --------------------------------------------------------

constexpr int kTableNotOpen = 34999, kWrongArgCount = 35136, kLocateError = 35078, kUIMethodError = 35085,
              kCursorNotOpened = 35095, kAtBeginning = 8705, kAtEnd = 8706;
// How the form takes over a cursor's record: with its filter, range and index (reSync, index
// switches); keeping a bookmark to return to (record moves, locates); keeping the record (a
// pattern locate); the index with the record kept (undeletes).
constexpr std::uint32_t kResyncAll = 55, kResyncMove = 36, kResyncPattern = 4, kResyncKeepIndex = 7;
constexpr std::uint32_t kResyncKeepWayBack = 0x20;
// The TCursor's procedures these methods run on their temporary cursor.
constexpr int kTcEdit = 28, kTcCopyToArray = 83, kTcCopyFromArray = 84, kTcMoveToRecord = 18, kTcMoveToRecNo = 19, kTcEmpty = 20, kTcCancelEdit = 30, kTcAtFirst = 32,
              kTcAtLast = 33, kTcIsEmpty = 36, kTcLocate = 45, kTcLocateNext = 46, kTcLocatePattern = 47,
              kTcLocateNextPattern = 48, kTcLocatePrior = 49, kTcLocatePriorPattern = 50, kTcUnDelete = 109,
              kTcIsDeleted = 110, kTcLockStatus = 121, kTcEnumLocks = 124;
// The TCursor's switchIndex forms: (), (index), (index, stay), (index, tag), (index, tag, stay).
constexpr int kTcSwitchPrimary = 102, kTcSwitchIndex = 100, kTcSwitchIndexStay = 98, kTcSwitchIndexTag = 101,
              kTcSwitchIndexTagStay = 99;

// Runs a procedure of the TCursor class; false when it is not there or answered False.
bool tcursor(int number, std::vector<D*> args, D* result = nullptr) {
  const kelRoutine routine = kelProcedureRoutine(std::uint16_t((kelClassTCursor << 8) | number));
  if (!routine) return false;
  kelLogical answer;
  kelInitLogical(&answer);
  D* r = result ? result : &answer;
  routine(int(args.size()), args.data(), r);
  return !result && answer.value != 0;
}

// A TCursor on a clone of the table link that governs an object, on the record the form shows;
// closed and destroyed with its holder.
class TempCursor {
 public:
  explicit TempCursor(std::uint32_t object) {
    const kelDisplayServices* s = kelGetDisplayServices();
    TableLink* link = s && s->objectTable ? s->objectTable(object) : nullptr;
    if (link && link->cursor) value_ = BuildTableReference(storage_, link);
  }
  ~TempCursor() { DeleteTableReference(value_); }
  TempCursor(const TempCursor&) = delete;
  TempCursor& operator=(const TempCursor&) = delete;
  D* value() const { return value_; }
  TableLink* link() const { return value_ ? keldb::cursorOf(value_)->link : nullptr; }

 private:
  alignas(8) unsigned char storage_[80] = {};
  D* value_ = nullptr;
};

// The object's table is open (34999, naming the object, when it is not).
bool tableOpen(std::uint32_t object) {
  const kelDisplayServices* s = kelGetDisplayServices();
  TableLink* link = s && s->objectTable ? s->objectTable(object) : nullptr;
  if (link && link->cursor) return true;
  char name[261] = {};
  if (s && s->fullNameOf) s->fullNameOf(object, name, int(sizeof name));
  keldb::kelWarnCode(keldb::kMsgClass, kTableNotOpen, name);
  return false;
}
// The form follows a cursor's record; the beginning and end of the table count as success
// where the caller says so, every other code is warned.
// `sourceEnd` is the end (kAtBeginning or kAtEnd) at which the cursor says it stands, 0 for a
// record: a move that keeps its way back reports it like one that found its engine cursor there.
bool follow(std::uint32_t object, TableLink* source, std::uint32_t mode, bool endsAreSuccess, int sourceEnd = 0) {
  const kelDisplayServices* s = kelGetDisplayServices();
  int code = s && s->resyncTo ? s->resyncTo(object, source, mode) : kTableNotOpen;
  if (code == 0 && (mode & kResyncKeepWayBack)) code = sourceEnd;
  if (code == 0 || (endsAreSuccess && (code == kAtBeginning || code == kAtEnd))) return true;
  keldb::kelWarnResult(code);
  return false;
}
// The table link of a TCursor argument (35095 raised when it has none).
TableLink* cursorLink(D* arg) {
  keldb::CursorObj* c = keldb::cursorOf(kelResolveOperand(arg));
  if (!c->link) keldb::kelRaiseCode(keldb::kMsgClass, kCursorNotOpened);
  return c->link;
}

// The end at which a TCursor stands after a move ran into it (its eot or bot), 0 on a record or
// in an empty table.
int cursorEnd(D* arg) {
  const std::uint32_t nav = keldb::cursorOf(kelResolveOperand(arg))->navStatus & keldb::kNavBothEdges;
  return nav == keldb::kNavEnd ? kAtEnd : nav == keldb::kNavBegin ? kAtBeginning : 0;
}

// reSync(tc) and moveToRecord(tc): the form moves to the TCursor's record.
template <bool Receiver, std::uint32_t Mode>
int toCursor(int, A a, D* r) {
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  D* cursor = a[Receiver ? 1 : 0];
  TableLink* source = cursorLink(cursor);
  if (!tableOpen(object)) return logical(r, false);
  return logical(r, follow(object, source, Mode, Mode == kResyncAll, cursorEnd(cursor)));
}
// moveToRecord(n) and moveToRecNo(n): the temporary cursor moves, then the form follows it.
template <bool Receiver, int Procedure>
int toNumber(int, A a, D* r) {
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  TempCursor tc(object);
  if (!tc.value() || !tcursor(Procedure, {tc.value(), a[Receiver ? 1 : 0]})) return logical(r, false);
  return logical(r, follow(object, tc.link(), kResyncMove, false));
}
// atFirst, atLast, isEmpty: the temporary cursor's answer (False without one).
template <bool Receiver, int Procedure>
int cursorFact(int, A a, D* r) {
  TempCursor tc(objectOf(Receiver ? a[0] : nullptr));
  return logical(r, tc.value() && tcursor(Procedure, {tc.value()}));
}
// lockStatus(type) and enumLocks(table): the temporary cursor's count.
template <bool Receiver, int Procedure>
int cursorCount(int, A a, D* r) {
  TempCursor tc(objectOf(Receiver ? a[0] : nullptr));
  if (!tc.value()) {
    if (r) {
      kelRetype(r, Procedure == kTcLockStatus ? kelClassSmallInt : kelClassLongInt);
      kelAssignLong(r, 0);
    }
    return 1;
  }
  kelAnyType answer;
  kelInitAnyType(&answer);
  tcursor(Procedure, {tc.value(), a[Receiver ? 1 : 0]}, r ? r : &answer);
  return 1;
}
// unDeleteRecord and isRecordDeleted: the temporary cursor's answer; the form takes its record
// back whatever it answered.
template <bool Receiver, int Procedure>
int deleted(int, A a, D* r) {
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  TempCursor tc(object);
  if (!tc.value()) return logical(r, false);
  const bool ok = tcursor(Procedure, {tc.value()});
  if (Procedure == kTcUnDelete && !ok) keldb::kelWarnCode(keldb::kMsgClass, kUIMethodError, "unDeleteRecord");
  follow(object, tc.link(), kResyncKeepIndex, true);
  return logical(r, ok);
}
// empty(): an edit in progress is cancelled, the table emptied, and the form starts again on
// its first (blank) record; the end of the table that the move reports is no error there.
template <bool Receiver>
int empty(int, A a, D* r) {
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  TempCursor tc(object);
  if (!tc.value()) return logical(r, false);
  kelLinkFacts f;
  if (facts(object, &f) && f.editMode) {
    act(object, kDataCancelRecord);
    tcursor(kTcCancelEdit, {tc.value()});
  }
  const bool ok = tcursor(kTcEmpty, {tc.value()});
  if (ok) {
    try {
      act(object, kDataBegin);
    } catch (...) {
      // The move fails the method with the end of the table it met; only that one is dropped.
      APInfo* app = kelHostApp();
      DWORD code = 0;
      if (app && app->errorStack.count) GetErrorStack(app, 0, &code, nullptr, nullptr, nullptr);
      if (code != kAtEnd) throw;
      ClearErrorStack(app);
    }
  }
  return logical(r, ok);
}

// switchIndex([index [, tag]] [, stay on record]): the temporary cursor switches its index, and
// the form takes the cursor's index, filter and record.
template <bool Receiver, int Procedure>
int switchIndex(int n, A a, D* r) {
  if (Receiver && (!a[0] || kelIsDisplay(a[0]))) return logical(r, false);
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  TempCursor tc(object);
  if (!tc.value()) return logical(r, false);
  std::vector<D*> args{tc.value()};
  args.insert(args.end(), a + (Receiver ? 1 : 0), a + n);
  if (!tcursor(Procedure, args)) {
    keldb::kelWarnCode(keldb::kMsgClass, kUIMethodError, "switchIndex");
    return logical(r, false);
  }
  if (!tableOpen(object)) return logical(r, false);
  return logical(r, follow(object, tc.link(), kResyncAll, true));
}

// The temporary cursor works, for one of its procedures, through the object's own link, so that
// it reads and writes the form's record buffer, unposted changes included. With `holdsRecord`
// the cursor stands in edit mode on a record the form has readied (no lock of its own, no
// reading it again) for the call.
bool throughFormLink(std::uint32_t object, int procedure, D* array, bool holdsRecord) {
  const kelDisplayServices* s = kelGetDisplayServices();
  TableLink* shown = s && s->objectTable ? s->objectTable(object) : nullptr;
  TempCursor tc(object);
  if (!tc.value() || !shown) return false;
  keldb::CursorObj* c = keldb::cursorOf(tc.value());
  struct Restore {
    keldb::CursorObj* c;
    TableLink* link;
    bool editMode, changed;
    ~Restore() {
      c->link = link;
      c->editMode = editMode;
      c->changed = changed;
    }
  } restore{c, c->link, c->editMode, c->changed};
  c->link = shown;
  if (holdsRecord) c->editMode = c->changed = true;
  return tcursor(procedure, {tc.value(), array});
}

// copyToArray(var Array): the values of the record the form shows.
template <bool Receiver>
int copyToArray(int, A a, D* r) {
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  return logical(r, throughFormLink(object, kTcCopyToArray, a[Receiver ? 1 : 0], false));
}

// copyFromArray(Array): the values go into the record the form shows, in edit mode only; the
// objects showing it are redrawn.
template <bool Receiver>
int copyFromArray(int, A a, D* r) {
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  kelLinkFacts f;
  if (!facts(object, &f) || !f.editMode) {
    keldb::kelWarnCode(keldb::kMsgClass, keldb::kNotInEdit);
    return logical(r, false);
  }
  const kelDisplayServices* s = kelGetDisplayServices();
  if (!s || !s->beginRecordChange || !s->endRecordChange) return logical(r, false);
  if (const int code = s->beginRecordChange(object)) {
    keldb::kelWarnResult(code);
    return logical(r, false);
  }
  const bool copied = throughFormLink(object, kTcCopyFromArray, a[Receiver ? 1 : 0], true);
  s->endRecordChange(object);
  return logical(r, copied);
}

// Ranges, filters and the generic filters: the temporary cursor's own operation on its arguments;
// one that changes which records the cursor sees hands its range and filter to the form with its
// record (the ends of the table count as success).
enum Then { kAnswer, kTakeRange, kTakeFilter };
constexpr std::uint32_t kResyncRange = 23;
constexpr int kGenFilterError = 35184, kMethodFailedCode = 35133;
template <bool Receiver, int Procedure, Then T, bool PlainOnly = false>
int onCursor(int n, A a, D* r) {
  const char* name = Procedure >= 161 && Procedure <= 164 ? "getGenFilter" : "setGenFilter";
  if (PlainOnly && Receiver && (!a[0] || kelIsDisplay(a[0]))) return logical(r, false);
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  const bool generic = Procedure >= 158 && Procedure <= 171;
  TempCursor tc(object);
  if (!tc.value()) {
    if (generic) keldb::kelWarnCode(keldb::kMsgClass, kMethodFailedCode, name);
    return logical(r, false);
  }
  std::vector<D*> args{tc.value()};
  args.insert(args.end(), a + (Receiver ? 1 : 0), a + n);
  const bool ok = tcursor(Procedure, args);
  if (!ok && generic) keldb::kelWarnCode(keldb::kMsgClass, kGenFilterError, name);
  if (T == kAnswer || !ok) return logical(r, ok);
  const bool followed = follow(object, tc.link(), T == kTakeRange ? kResyncRange : kResyncAll, true);
  // The generic filters given with an index answer whether the filter was set.
  const bool withIndex = Procedure >= 166 && Procedure <= 171;
  return logical(r, withIndex ? ok : followed);
}

// dropGenFilter: the object's own link drops its generic filter, and the form takes its records
// again from a temporary cursor over the link as it now is.
template <bool Receiver>
int dropGenFilter(int, A a, D* r) {
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  const kelDisplayServices* s = kelGetDisplayServices();
  TableLink* shown = s && s->objectTable ? s->objectTable(object) : nullptr;
  if (!shown || !shown->cursor) {
    keldb::kelWarnCode(keldb::kMsgClass, kMethodFailedCode, "dropGenFilter");
    return logical(r, false);
  }
  if (const int code = shown->filter ? FLdropFilterStruct(shown) : 0) {
    keldb::kelWarnResult(code);
    keldb::kelWarnCode(keldb::kMsgClass, kGenFilterError, "dropGenFilter");
    return logical(r, false);
  }
  shown->recordCount = -1;
  TempCursor tc(object);
  if (!tc.value()) return logical(r, false);
  return logical(r, follow(object, tc.link(), kResyncAll, true));
}

// The locates: field and value pairs searched on a TCursor that starts on the record the form
// shows (from the table's start for locate itself); the form then moves to the match.
enum Locate { kFirst, kNext, kPrior };
template <bool Receiver, Locate L, bool Pattern>
int locate(int n, A a, D* r) {
  const int first = Receiver ? 1 : 0, count = n - first;
  // A Form or another display value in the object's place finds nothing.
  if (Receiver && (!a[0] || kelIsDisplay(a[0]))) return logical(r, false);
  const std::uint32_t object = objectOf(Receiver ? a[0] : nullptr);
  keldb::MethodBracket bracket;
  if (count <= 0 || count % 2) {
    keldb::kelWarnCode(keldb::kMsgClass, kWrongArgCount, "Locate");
    keldb::kelWarnCode(keldb::kMsgClass, kLocateError);
    return logical(r, false);
  }
  if (!tableOpen(object)) return logical(r, false);
  TempCursor tc(object);
  if (!tc.value()) return logical(r, false);
  static constexpr int kProcedures[2][3] = {{kTcLocate, kTcLocateNext, kTcLocatePrior},
                                            {kTcLocatePattern, kTcLocateNextPattern, kTcLocatePriorPattern}};
  std::vector<D*> args{tc.value()};
  args.insert(args.end(), a + first, a + n);
  if (!tcursor(kProcedures[Pattern][L], args)) return logical(r, false);
  return logical(r, follow(object, tc.link(), Pattern ? kResyncPattern : kResyncMove, false));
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
    {U, 18, "reSync", toCursor<false, kResyncAll>},
    {U, 19, "reSync", toCursor<true, kResyncAll>},
    {U, 20, "moveToRecord", toCursor<false, kResyncMove>},
    {U, 21, "moveToRecord", toCursor<true, kResyncMove>},
    {U, 22, "moveToRecord", toNumber<false, kTcMoveToRecord>},
    {U, 23, "moveToRecord", toNumber<true, kTcMoveToRecord>},
    {U, 24, "moveToRecNo", toNumber<false, kTcMoveToRecNo>},
    {U, 25, "moveToRecNo", toNumber<true, kTcMoveToRecNo>},
    {U, 26, "empty", empty<false>},
    {U, 27, "empty", empty<true>},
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
    {U, 44, "atFirst", cursorFact<false, kTcAtFirst>},
    {U, 45, "atFirst", cursorFact<true, kTcAtFirst>},
    {U, 46, "atLast", cursorFact<false, kTcAtLast>},
    {U, 47, "atLast", cursorFact<true, kTcAtLast>},
    {U, 48, "isEmpty", cursorFact<false, kTcIsEmpty>},
    {U, 49, "isEmpty", cursorFact<true, kTcIsEmpty>},
    {U, 54, "switchIndex", switchIndex<true, kTcSwitchPrimary>},
    {U, 55, "switchIndex", switchIndex<true, kTcSwitchIndex>},
    {U, 56, "switchIndex", switchIndex<true, kTcSwitchIndexStay>},
    {U, 57, "switchIndex", switchIndex<true, kTcSwitchIndexTag>},
    {U, 58, "switchIndex", switchIndex<true, kTcSwitchIndexTagStay>},
    {U, 59, "switchIndex", switchIndex<false, kTcSwitchPrimary>},
    {U, 60, "switchIndex", switchIndex<false, kTcSwitchIndex>},
    {U, 61, "switchIndex", switchIndex<false, kTcSwitchIndexStay>},
    {U, 62, "switchIndex", switchIndex<false, kTcSwitchIndexTag>},
    {U, 63, "switchIndex", switchIndex<false, kTcSwitchIndexTagStay>},
    {U, 50, "copyToArray", copyToArray<false>},
    {U, 51, "copyToArray", copyToArray<true>},
    {U, 52, "copyFromArray", copyFromArray<false>},
    {U, 53, "copyFromArray", copyFromArray<true>},
    {U, 64, "locate", locate<true, kFirst, false>},
    {U, 65, "locate", locate<false, kFirst, false>},
    {U, 66, "locateNext", locate<true, kNext, false>},
    {U, 67, "locateNext", locate<false, kNext, false>},
    {U, 68, "locatePrior", locate<true, kPrior, false>},
    {U, 69, "locatePrior", locate<false, kPrior, false>},
    {U, 70, "locatePattern", locate<true, kFirst, true>},
    {U, 71, "locatePattern", locate<false, kFirst, true>},
    {U, 72, "locateNextPattern", locate<true, kNext, true>},
    {U, 73, "locateNextPattern", locate<false, kNext, true>},
    {U, 74, "locatePriorPattern", locate<true, kPrior, true>},
    {U, 75, "locatePriorPattern", locate<false, kPrior, true>},
    {U, 76, "lockRecord", action<kDataLockRecord, false>},
    {U, 77, "lockRecord", action<kDataLockRecord, true>},
    {U, 78, "unlockRecord", action<kDataUnlockRecord, false>},
    {U, 79, "unlockRecord", action<kDataUnlockRecord, true>},
    {U, 80, "postRecord", action<kDataPostRecord, true>},
    {U, 81, "postRecord", action<kDataPostRecord, false>},
    {U, 82, "lockStatus", cursorCount<true, kTcLockStatus>},
    {U, 83, "lockStatus", cursorCount<false, kTcLockStatus>},
    {U, 84, "recordStatus", recordStatus<true>},
    {U, 85, "recordStatus", recordStatus<false>},
    {U, 86, "unDeleteRecord", deleted<true, kTcUnDelete>},
    {U, 87, "unDeleteRecord", deleted<false, kTcUnDelete>},
    {U, 88, "isRecordDeleted", deleted<true, kTcIsDeleted>},
    {U, 89, "isRecordDeleted", deleted<false, kTcIsDeleted>},
    {U, 90, "enumLocks", cursorCount<true, kTcEnumLocks>},
    {U, 91, "enumLocks", cursorCount<false, kTcEnumLocks>},
    {U, 92, "forceRefresh", action<kDataRecalc, true>},
    {U, 93, "forceRefresh", action<kDataRecalc, false>},
    {U, 198, "setGenFilter", onCursor<true, 158, kTakeFilter>},
    {U, 199, "setGenFilter", onCursor<true, 159, kTakeFilter>},
    {U, 200, "setGenFilter", onCursor<true, 160, kTakeFilter>},
    {U, 201, "getGenFilter", onCursor<true, 161, kAnswer>},
    {U, 202, "getGenFilter", onCursor<true, 162, kAnswer>},
    {U, 203, "getGenFilter", onCursor<true, 163, kAnswer>},
    {U, 204, "getGenFilter", onCursor<true, 164, kAnswer>},
    {U, 205, "dropGenFilter", dropGenFilter<true>},
    {U, 206, "setGenFilter", onCursor<true, 166, kTakeFilter>},
    {U, 207, "setGenFilter", onCursor<true, 167, kTakeFilter>},
    {U, 208, "setGenFilter", onCursor<true, 168, kTakeFilter>},
    {U, 209, "setGenFilter", onCursor<true, 169, kTakeFilter>},
    {U, 210, "setGenFilter", onCursor<true, 170, kTakeFilter>},
    {U, 211, "setGenFilter", onCursor<true, 171, kTakeFilter>},
    {U, 212, "setRange", onCursor<true, 154, kTakeRange, true>},
    {U, 213, "setRange", onCursor<false, 154, kTakeRange>},
    {U, 214, "getRange", onCursor<true, 157, kAnswer>},
    {U, 215, "getRange", onCursor<false, 157, kAnswer>},
    {U, 216, "setFilter", onCursor<true, 156, kTakeRange, true>},
    {U, 217, "setFilter", onCursor<false, 156, kTakeRange>},
    {U, 218, "setRange", onCursor<true, 155, kTakeRange, true>},
    {U, 219, "setRange", onCursor<false, 155, kTakeRange>},
};

}  // namespace krrecmoves

const kelRoutineBinding* kelRecordMoveBindings(int* count) {
  *count = int(sizeof krrecmoves::kBindings / sizeof krrecmoves::kBindings[0]);
  return krrecmoves::kBindings;
}

bool kelAttachCursorToLink(kelDatum* cursor, TableLink* link) {
  kelDatum* v = kelResolveOperand(cursor);
  keldb::CursorObj* c = keldb::cursorOf(v);
  if (!link || !c->attachLink(link)) return false;
  c->link->recordCount = -1;
  if (link->recordState & TLR_LOCKED) krrecmoves::tcursor(krrecmoves::kTcEdit, {v});
  return true;
}
TableLink* kelCursorLinkOf(kelDatum* cursor) {
  keldb::CursorObj* c = keldb::cursorOf(kelResolveOperand(cursor));
  return c->isOpen() ? c->link : nullptr;
}
