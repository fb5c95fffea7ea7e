// The script methods of TCursor, Table, Database and Session: each runs in the method bracket,
// converts its arguments, calls the object's operation and reports its result.
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "DB/locate.h"
#include "DB/query.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"

namespace keldb {

namespace krprocs {

using A = kelDatum* const*;
using D = kelDatum;

// The rights a change needs: every bit of the mask.
int checkRights(CursorObj* c, const char* method, DWORD mask) {
  // The test wants every bit of the mask and not just one of them: with mask 7, rights of 15 pass
  // (15 & 7 is 7) while rights of 5 fail (5 & 7 is 5). Testing for non-zero instead would let the
  // second cursor through.
  if ((c->link->cursorProps.rights & mask) == mask) return 0;
  // The warning is given here because the method and the table are known here. The caller gets the
  // bare code and must test it before it changes the record.
  kelWarnCode2(kMsgClass, kNoRights, method, c->link->tableName);
  return kNoRights;
}

// ---- TCursor ------------------------------------------------------------------------------------

int tcOpenName(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  std::string name = textArg(a[1], "open");
  int res = c->openByName(name.c_str(), nullptr);
  if (res) {
    // Closing on failure leaves the TCursor closed, not on whatever part of the open had
    // succeeded. The other open methods for TCursor end their failure path the same way.
    c->close(false);
    kelWarnContext(kCtxTCursor, "open");
  }
  return setLogical(r, res == 0);
}
// A closed Database is caught before openByName, but it shares the failure path with an open that
// went wrong. So the cursor is closed in that case too, even when it stood on another table before
// the call.
int tcOpenNameDb(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  std::string name = textArg(a[1], "open");
  DatabaseObj* d = databaseOf(kelResolveOperand(a[2]));
  int res;
  if (!d->isOpen()) {
    kelWarnCode(kMsgClass, kDbNotOpen);
    res = kDbNotOpen;
  } else {
    res = c->openByName(name.c_str(), d);
  }
  if (res) {
    c->close(false);
    kelWarnContext(kCtxTCursor, "open");
  }
  return setLogical(r, res == 0);
}
// The Table brings its own Database, so no other is looked up. The result of tableAttached is used
// at once without a null test: it has to hand back a real object or leave the method.
int tcOpenTable(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  TableObj* t = tableAttached(a[1], "open");
  int res = c->openTable(t, t->database, true, true);
  if (res) {
    c->close(false);
    kelWarnContext(kCtxTCursor, "open");
  }
  return setLogical(r, res == 0);
}
// The binding table uses this routine for both close and unAssign, so a change here alters both
// script methods.
int tcClose(int, A a, D* r) {
  return cursorLogical(a, r, "close", [](CursorObj* c) { return c->close(false); });
}
// The pending record is posted first, and a post that fails keeps the cursor where it is. The two
// edge codes are turned into 0, so home answers True even when there is no record to stand on. The
// script tells that case apart with isEmpty or eot.
int tcHome(int, A a, D* r) {
  return cursorLogical(a, r, "home", [](CursorObj* c) {
    int res = c->post(true);
    if (res == 0) res = c->firstRecord();
    return res == ZQE_BOF || res == ZQE_EOF ? 0 : res;
  });
}
// Unlike home, the code of lastRecord goes back unchanged, so an edge code here counts as a
// failure.
int tcEnd(int, A a, D* r) {
  return cursorLogical(a, r, "end", [](CursorObj* c) {
    int res = c->post(true);
    return res ? res : c->lastRecord();
  });
}
// One body for nextRecord and priorRecord. Running off either end is an answer and not an error:
// with ZQE_EOF no warning is given, yet res is not 0, so the script gets False and a loop over the
// records ends quietly. Other failures also answer False, but with a warning.
template <bool Next>
int tcStep(int, A a, D* r) {
  const char* method = Next ? "nextRecord" : "priorRecord";
  MethodBracket bracket;
  CursorObj* c = ready(a[0], method);
  int res = c->post(true);
  if (res == 0) res = Next ? c->nextRecord() : c->priorRecord();
  if (res != ZQE_BOF && res != ZQE_EOF) kelWarnMethodResult(res, kCtxTCursor, method);
  bracket.leave();
  return setLogical(r, res == 0);
}
int tcCurrRecord(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "currRecord");
  // A new record is not in the table yet, so there is nothing to read again. The preset -1 then
  // makes the method answer False without a warning.
  int res = -1;
  if (!c->isNew) {
    res = c->reread();
    kelWarnMethodResult(res, kCtxTCursor, "currRecord");
  }
  return setLogical(r, res == 0);
}
int tcNRecords(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "nRecords");
  LONG n = FMnumberRecords(c->link);
  if (c->isNew && n >= 0 && !(c->link->linkState & TLL_COUNT_SEQNO)) {}
  // A negative count is not passed on to the script: -1 becomes 0, so 0 can also mean that no
  // count was to be had.
  return setLong(r, n < 0 ? 0 : n);
}
int tcNFields(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "nFields");
  bracket.leave();
  return setLong(r, c->fieldCount());
}
int tcNKeyFields(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "nKeyFields");
  bracket.leave();
  return setLong(r, LONG(c->link->keyFieldCount));
}
// Serves both forms of skip. n counts the cursor itself, so skip() arrives with n of 1 and moves
// by 1, while skip(-3) arrives with n of 2 and moves by -3. The edge codes are not filtered out
// here as they are in tcStep.
int tcSkip(int n, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "skip");
  LONG k = n > 1 ? longArg(a[1], "skip") : 1;
  int res = c->post(true);
  if (res == 0) res = c->skip(k);
  kelWarnMethodResult(res, kCtxTCursor, "skip");
  return setLogical(r, res == 0);
}
// Seq picks the kind of number: moveToRecord counts positions through moveToSeqNo, moveToRecNo
// takes the record number. The argument is converted before the post, so an argument that cannot
// be converted does not write the pending record first.
template <bool Seq>
int tcMoveTo(int, A a, D* r) {
  const char* method = Seq ? "moveToRecord" : "moveToRecNo";
  MethodBracket bracket;
  CursorObj* c = ready(a[0], method);
  LONG k = longArg(a[1], method);
  int res = c->post(true);
  if (res == 0) res = Seq ? c->moveToSeqNo(k) : c->moveToRecNo(k);
  kelWarnMethodResult(res, kCtxTCursor, method);
  bracket.leave();
  return setLogical(r, res == 0);
}
// Edit mode is needed for every delete, but the rights are checked just for a record that is
// already in the table; a new one is merely given up. Mask 15 asks for one bit more than the 7 the
// insert methods ask for.
int tcDeleteRecord(int, A a, D* r) {
  return cursorLogical(a, r, "deleteRecord", [](CursorObj* c) {
    if (!c->editMode) {
      kelWarnCode(kMsgClass, kNotInEdit);
      // The casts to int keep the return types of the lambda equal. It declares none, so the
      // compiler accepts it only when all its return statements yield the same type.
      return int(kNotInEdit);
    }
    if (!c->isNew) {
      int res = checkRights(c, "deleteRecord", 15);
      if (res) return res;
    }
    return c->deleteRecord();
  });
}
// insertBeforeRecord is bound to the form with After false, so its reports name insertRecord. The
// rights come first: without them blankInsert is not called and the cursor stays as it was.
template <bool After>
int tcInsertBlank(int, A a, D* r) {
  const char* method = After ? "insertAfterRecord" : "insertRecord";
  return cursorLogical(a, r, method, [method](CursorObj* c) {
    int res = checkRights(c, method, 7);
    return res ? res : c->blankInsert(After, false);
  });
}
// The rights are checked on the receiving cursor and not on the one copied from. Both cursors go
// through ready, so the source has to be usable as well before anything is inserted.
template <bool After>
int tcInsertCopy(int, A a, D* r) {
  const char* method = After ? "insertAfterRecord" : "insertRecord";
  MethodBracket bracket;
  CursorObj* c = ready(a[0], method);
  CursorObj* other = ready(a[1], method);
  int res = checkRights(c, method, 7);
  if (res == 0) res = c->insertCopy(other, After);
  kelWarnMethodResult(res, kCtxTCursor, method);
  bracket.leave();
  // A copy from a cursor without a record leaves nothing to write: the script is told so.
  return setLogical(r, res == 0);
}
int tcEdit(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "edit");
  // The edit check reports its own failure; the method adds nothing.
  int res = c->beginEdit("edit");
  return setLogical(r, res == 0);
}
int tcEndEdit(int, A a, D* r) {
  return cursorLogical(a, r, "endEdit", [](CursorObj* c) { return c->endEdit(); });
}
int tcCancelEdit(int, A a, D* r) {
  return cursorLogical(a, r, "cancelEdit", [](CursorObj* c) { return c->cancelEdit(); });
}
int tcIsEdit(int, A a, D* r) {
  return cursorTruth(a, r, "isEdit", [](CursorObj* c) { return c->editMode; });
}
// atEdge answers with a number, and 1 alone counts as yes; atFirst and atLast give False for every
// other value.
int tcAtFirst(int, A a, D* r) {
  return cursorTruth(a, r, "atFirst", [](CursorObj* c) { return c->atEdge(true) == 1; });
}
int tcAtLast(int, A a, D* r) {
  return cursorTruth(a, r, "atLast", [](CursorObj* c) { return c->atEdge(false) == 1; });
}
// eot and bot ask the engine nothing: they read the bits that earlier operations left in
// navStatus. An operation that changes the position or the set of records must therefore keep
// those bits right, as applyRange does when it clears the move bits.
int tcEot(int, A a, D* r) {
  return cursorTruth(a, r, "eot", [](CursorObj* c) { return (c->navStatus & kNavEnd) != 0; });
}
int tcBot(int, A a, D* r) {
  return cursorTruth(a, r, "bot", [](CursorObj* c) { return (c->navStatus & kNavBegin) != 0; });
}
// When the count fails, the script gets a warning and False. So False does not prove that the
// table holds records, while True comes only from a count of 0 that succeeded.
int tcIsEmpty(int, A a, D* r) {
  return cursorTruth(a, r, "isEmpty", [](CursorObj* c) {
    DWORD n = 0;
    int res = Engine().recordCount(c->cursor(), &n);
    if (res) {
      kelWarnResult(res);
      return false;
    }
    return n == 0;
  });
}
int tcTableName(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "TableName");
  // The name is copied while the link is in use, and a link without a name gives an empty text,
  // since a std::string must not be built from a null pointer.
  std::string name = c->link->tableName ? c->link->tableName : "";
  bracket.leave();
  return setText(r, name);
}
int tcType(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "TYPE");
  std::string t = c->link->tableType;
  bracket.leave();
  return setText(r, t);
}
int tcFieldValue(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "fieldValue");
  WORD n = c->fieldNumber(a[1], true);
  // This is the code for a field that was not found. It is preset, so the branch for field number
  // 0 needs no assignment of its own and still answers False.
  int res = 35156;
  if (!n) {
    kelErrorCode(kMsgClass, kCtxTCursor, "fieldValue");
  } else {
    res = c->readField(n, kelResolve(a[2]));
    kelWarnMethodResult(res, kCtxTCursor, "fieldValue");
  }
  return setLogical(r, res == 0);
}
// Edit mode is tested before the field is looked up, so outside edit mode an unknown field is not
// reported. res starts as kNotInEdit and keeps that value in both error branches; it is there only
// to make the answer False.
int tcSetFieldValue(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "setFieldValue");
  int res = kNotInEdit;
  if (!c->editMode) {
    kelWarnCode(kMsgClass, kNotInEdit);
    kelErrorCode(kMsgClass, kCtxTCursor, "setFieldValue");
  } else {
    WORD n = c->fieldNumber(a[1], true);
    if (!n) {
      kelErrorCode(kMsgClass, kCtxTCursor, "setFieldValue");
    } else {
      res = c->storeField(n, a[2]);
      kelWarnMethodResult(res, kCtxTCursor, "setFieldValue");
    }
  }
  return setLogical(r, res == 0);
}
int tcCopyRecord(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "copyRecord");
  CursorObj* source = ready(a[1], "copyRecord");
  if (!c->editMode) {
    // Outside edit mode the copy is an error: the method unwinds.
    kelWarnCode(kMsgClass, kNotInEdit);
    kelErrorCode(kMsgClass, kCtxTCursor, "copyRecord");
    bracket.leave();
    return setLogical(r, false);
  }
  // The copy runs from the argument into the receiver: a.copyRecord(b) calls copyRecord on b's
  // cursor with a's as the target. That is why edit mode is asked of c and not of source.
  int res = source->copyRecord(c);
  // The record flew away under the copy: the lock's change mark goes and the copy stored
  // into a record that is not there.
  if (res == ZQE_BOF || res == ZQE_EOF || res == 8708 || res == 8709 || res == 8710) {
    c->lockForChange(false);
    res = kStoreNonexistent;
  }
  kelWarnMethodResult(res, kCtxTCursor, "copyRecord");
  bracket.leave();
  return setLogical(r, res == 0);
}
int tcInitRecord(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "initRecord");
  int res = c->initRecordChecked();
  // kCtxTCursor as a result means that the failure has been reported already, so no second warning
  // follows. It is not 0, so the script still gets False. copyFieldsOut and the setRange methods
  // use the code in the same way.
  if (res != kCtxTCursor) kelWarnMethodResult(res, kCtxTCursor, "initRecord");
  return setLogical(r, res == 0);
}
// The cast is not checked, so the caller must know that the datum is an Array; tcCopyToArray tests
// classId first in the same condition. The limit is inclusive: element class 19 is taken, 20 is
// refused.
bool plainElements(D* array) {
  auto* arr = static_cast<kelArray*>(array);
  return arr->elementClass <= 19;
}
// The same limit for a DynArray, and the same duty on the caller to test the class before this
// cast.
bool plainDynElements(D* d) { return static_cast<kelDynArray*>(d)->elementClass <= 19; }

// What copyToArray and copyFromArray do for an Array and a DynArray alike. A copy stops at the
// first field that fails when stopAtFailure is set, else it goes through every field and keeps
// the last failure.
enum CopyPolicy : bool { kCopyAll = false, kStopAtFailure = true };

// copyToArray: a container that does not fit (fits false) is refused; without a record there
// is nothing to copy; else prepare() readies the container (0, or its failure) and gives the
// number of fields to copy, and each field i from 1 goes through toElement(i); the failures
// are reported.
template <typename Prepare, typename ToElement>
int copyFieldsOut(CursorObj* c, bool fits, Prepare prepare, ToElement toElement, CopyPolicy policy) {
  // The order matters: prepare empties or resizes the script's container, so it runs only after
  // the fit and the record have been checked. A call refused by either check leaves the container
  // as it was.
  int res = 0;
  if (!fits) {
    kelWarnCode(kMsgClass, kArrayMismatch);
    kelErrorCode(kMsgClass, kCtxTCursor, "copyToArray");
    return 35157;
  }
  if (!c->hasRecordForRead() && !c->isNew) {
    kelWarnCode(kMsgClass, kReadNonexistent);
    kelWarnContext(kCtxTCursor, "copyToArray");
    return kCtxTCursor;
  }
  // With kCopyAll the loop runs even when prepare has failed, so this count alone decides whether
  // fields are copied. A prepare that fails must leave it at 0 or set it to 0.
  std::uint32_t n = 0;
  res = prepare(&n);
  // The counter is wider than a WORD on purpose. With n at 65535 a 16-bit counter would wrap from
  // 65535 to 0 and the loop would not end.
  for (std::uint32_t i = 1; i <= n && !(policy == kStopAtFailure && res); ++i) {
    const int f = toElement(WORD(i));
    if (f) {
      kelWarnResult(f);
      // A later success does not wipe out a failure: when fields 2 and 5 of 6 fail, both are
      // reported, res ends as the code of field 5, and the script gets False although four fields
      // were copied.
      res = f;
    }
  }
  if (res) kelWarnContext(kCtxTCursor, "copyToArray");
  return res;
}

// copyFromArray, once the container fits: the cursor must be in edit mode on a record;
// refuse() may turn the values down before anything is stored (0, or its code); then, under
// the record's lock, each field i from 1 to n takes the value valueOf(i) gives (none: the
// field keeps its value); with needOne, no value at all is 35146. The failures are reported.
template <typename Refuse, typename ValueOf>
int copyFieldsIn(CursorObj* c, std::uint32_t n, Refuse refuse, ValueOf valueOf, bool needOne, CopyPolicy policy) {
  // The checks go from edit mode to the record and then to refuse(), and the lock comes last.
  // Values that are turned down therefore leave the record neither locked nor changed.
  int res = 0;
  if (!c->editMode) {
    kelWarnCode(kMsgClass, kNotInEdit);
    kelErrorCode(kMsgClass, kCtxTCursor, "copyFromArray");
    return kNotInEdit;
  }
  if (!c->hasRecordForRead() && !c->isNew) {
    kelWarnCode(kMsgClass, kStoreNonexistent);
    kelErrorCode(kMsgClass, kCtxTCursor, "copyFromArray");
    return kStoreNonexistent;
  }
  res = refuse();
  if (res == 0) {
    res = c->lockForChange(true);
    bool found = false;
    for (std::uint32_t i = 1; i <= n && !(policy == kStopAtFailure && res); ++i) {
      D* v = valueOf(WORD(i));
      // No value means that the field is left alone, and it does not count as found. A value that
      // is there but cannot be stored does count, so needOne asks what the container offers, not
      // what was stored.
      if (!v) continue;
      found = true;
      const int f = c->storeField(WORD(i), v);
      if (f) {
        kelWarnResult(f);
        res = f;
      }
    }
    // Reached with needOne when no key matched a field, as with a DynArray made for another table:
    // without this test the call would answer True after storing nothing. The test for 0 keeps an
    // earlier failure from being replaced.
    if (res == 0 && needOne && !found) {
      kelWarnCode(kMsgClass, kArrayMismatch);
      res = kArrayMismatch;
    }
  }
  if (res) kelWarnContext(kCtxTCursor, "copyFromArray");
  return res;
}

int tcCopyToArray(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "copyToArray");
  D* arr = kelResolveOperand(a[1]);
  // The class is tested first because plainElements casts the datum without looking; the short
  // circuit keeps another kind of argument away from that cast.
  const bool fits = arr->classId == kelClassArray && plainElements(arr);
  const int res = copyFieldsOut(
      c, fits,
      [&](std::uint32_t* n) {
        int failed = 0;
        std::uint32_t count = kelArrayCount(arr);
        // A resizable Array is made exactly as long as the record. A fixed one keeps its size and
        // the smaller count wins: with 5 fields, an Array of 3 gets fields 1 to 3, and an Array of
        // 8 gets all 5 while its last 3 elements stay untouched. Field 1 goes into element 0.
        if (kelArrayIsResizable(arr)) {
          if (!kelArrayReSize(arr, c->fieldCount())) {
            // An Array that cannot take the fields takes none of them.
            kelWarnCode(kMsgClass, 35157);
            *n = 0;
            return 35157;
          }
          count = c->fieldCount();
        }
        *n = count < c->fieldCount() ? count : c->fieldCount();
        return failed;
      },
      [&](WORD i) {
        // A field that cannot be read leaves its element cleared; the copy goes on.
        D* element = kelArrayElementAt(arr, i - 1u, 0);
        const int f = c->readField(i, element);
        if (f) kelClear(element);
        return f;
      },
      kCopyAll);
  bracket.leave();
  return setLogical(r, res == 0);
}
int tcCopyFromArray(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "copyFromArray");
  D* arr = kelResolveOperand(a[1]);
  // The code below relies on kelMethodFailed not coming back: plainElements casts arr with no
  // class test of its own, and an empty Array has no element to store.
  if (arr->classId != kelClassArray || kelArrayCount(arr) == 0) {
    kelWarnCode(kMsgClass, kArrayMismatch);
    kelMethodFailed("copyFromArray");
  }
  int res = 0;
  if (!plainElements(arr)) {
    kelWarnCode(kMsgClass, kArrayMismatch);
    res = 35157;
  } else {
    // The smaller count decides: an Array of 3 on a table of 5 fields fills fields 1 to 3, and 4
    // and 5 keep their values. Only those n elements need a value; in an Array of 8 on the same
    // table the last 3 may be blank.
    const std::uint32_t count = kelArrayCount(arr);
    const std::uint32_t n = count < c->fieldCount() ? count : c->fieldCount();
    res = copyFieldsIn(
        c, n,
        [&] {
          // Every element to copy must hold a value before anything is stored.
          for (std::uint32_t i = 0; i < n; ++i)
            if (!kelIsAssigned(kelArrayElementAt(arr, i, 0))) {
              kelWarnCode(kMsgClass, kArrayMismatch);
              return int(kArrayMismatch);
            }
          return 0;
        },
        [&](WORD i) { return kelArrayElementAt(arr, i - 1u, 0); }, false, kCopyAll);
  }
  bracket.leave();
  return setLogical(r, res == 0);
}
// The DynArray forms: the record's fields go in under their names; into the record goes, for
// every field, the value stored under its name or else under its number written in decimal.
int tcCopyToDynArray(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "copyToArray");
  D* d = kelResolveOperand(a[1]);
  const bool fits = d->classId == kelClassDynArray && plainDynElements(d);
  const int res = copyFieldsOut(
      c, fits,
      [&](std::uint32_t* n) {
        // Entries from an earlier copy would otherwise stay beside the new ones, for instance
        // under field names this table does not have.
        kelDynEmpty(d);
        *n = c->fieldCount();
        return 0;
      },
      [&](WORD i) {
        const char* name = FMnameOfField(c->link, i);
        // Each field gets a fresh value, so nothing is carried over from the field before. It is
        // stored only after a good read: a field that fails has no entry in the DynArray, where
        // the Array form leaves a cleared element.
        Temp value(kelInitAnyType);
        int f = name ? c->readField(i, value.v()) : int(kInternal);
        if (f == 0 && !kelDynSetItem(d, name, value.v())) f = kNoMemory;
        return f;
      },
      kCopyAll);
  bracket.leave();
  return setLogical(r, res == 0);
}
int tcCopyFromDynArray(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "copyFromArray");
  D* d = kelResolveOperand(a[1]);
  int res = 0;
  if (d->classId != kelClassDynArray || !plainDynElements(d)) {
    kelWarnCode(kMsgClass, kArrayMismatch);
    kelErrorCode(kMsgClass, kCtxTCursor, "copyFromArray");
    res = 35157;
  } else {
    res = copyFieldsIn(
        c, c->fieldCount(), [] { return 0; },
        [&](WORD i) {
          const char* name = FMnameOfField(c->link, i);
          D* v = name ? kelDynFind(d, name) : nullptr;
          // The name wins over the number: for field 2, called Total, the entry Total is used even
          // when there is an entry 2 as well. With neither, the null result makes copyFieldsIn
          // leave the field alone.
          return v ? v : kelDynFind(d, std::to_string(i).c_str());
        },
        true, kCopyAll);
  }
  bracket.leave();
  return setLogical(r, res == 0);
}
int tcFieldNo(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "fieldNo");
  // Fields are numbered from 1, so the 0 that a script gets for an unknown field cannot be
  // mistaken for a real one.
  WORD n = c->fieldNumber(a[1], true, true);
  if (!n) {
    kelWarnCode(kMsgClass, 35156);
    kelWarnContext(kCtxTCursor, "fieldNo");
  }
  return setSmall(r, n);
}
int tcFieldName(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "fieldName");
  WORD n = c->fieldNumber(a[1], true);
  std::string name;
  if (!n) {
    kelWarnCode(kMsgClass, 35156);
    kelWarnContext(kCtxTCursor, "fieldName");
  } else if (const char* f = FMnameOfField(c->link, n)) {
    name = f;
  }
  bracket.leave();
  return setText(r, name);
}
int tcFieldType(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "fieldType");
  WORD n = c->fieldNumber(a[1], true);
  // The preset text stays in two cases: the field is unknown, which also warns, or its type has no
  // name, which does not.
  std::string name = "unknown";
  if (!n) {
    kelWarnCode(kMsgClass, 35156);
    kelWarnContext(kCtxTCursor, "fieldType");
  } else if (const char* t = kelFieldTypeName(FMfieldType(c->link, n), FMfieldSubType(c->link, n))) {
    name = t;
  }
  bracket.leave();
  return setText(r, name);
}
// Field n's descriptor in the types of its table's driver, from the engine's list of the table's
// fields (a dBASE field's width and decimals); false when the engine gives none.
bool physicalFieldDesc(CursorObj* c, WORD n, ZqeFieldDesc* out) {
  EngineOps& e = Engine();
  hZqeCur list = 0;
  // The null test must come first, since the name goes straight to the engine. When the list
  // cannot be opened there is no cursor to close, so the function may leave at once.
  if (!c->link->tableName || e.fieldList(c->link->database, c->link->tableName, c->link->tableType, 1, &list) != 0)
    return false;
  bool found = false;
  // The caller's descriptor serves as the record buffer, so each read overwrites the one before.
  // For n of 3 three records are read and the third stays in out. When the list ends first, the
  // answer is false and out may hold another field's data, so it must not be used then.
  for (WORD i = 1; !found && e.nextRecord(list, 0, reinterpret_cast<BYTE*>(out), nullptr) == 0; ++i) found = i == n;
  e.closeCursor(&list);
  return found;
}

// Size (units1) or decimals (units2) of a field: from its physical descriptor, else from the
// logical descriptor of the link: fixed-size types have no size of their own in a native table
// (Number, SmallInt, LongInt, Date, Time, ...), texts, bytes, memos and BCD fields keep theirs;
// decimals are a dBASE table's only.
template <bool Decimals>
int tcFieldUnits(int, A a, D* r) {
  MethodBracket bracket;
  const char* what = Decimals ? "fieldUnits2" : "fieldSize";
  CursorObj* c = ready(a[0], what);
  WORD n = c->fieldNumber(a[1], true);
  std::int32_t units = 0;
  if (!n) {
    kelWarnCode(kMsgClass, 35156);
    kelWarnContext(kCtxTCursor, what);
  } else if (ZqeFieldDesc p{}; physicalFieldDesc(c, n, &p)) {
    // The physical descriptor is preferred and used as it stands; the rules by type below apply
    // only when the engine gave none.
    units = Decimals ? p.units2 : p.units1;
  } else if (const ZqeFieldDesc* d = FMfldDesc(c->link, n)) {
    const bool native = strcasecmp(c->link->tableType, "VANDREL") == 0;
    if (Decimals) {
      units = strcasecmp(c->link->tableType, "DBASE") == 0 ? d->units2 : 0;
    } else {
      switch (d->type) {
        case ZQE_FLD_DATE:
        case ZQE_FLD_LOGICAL:
        case ZQE_FLD_TIME:
        case ZQE_FLD_TIMESTAMP: units = 0; break;
        case ZQE_FLD_BLOB:
        case ZQE_FLD_BCD:
        case ZQE_FLD_BYTES: units = d->units1; break;
        // The whole chain of conditions stands before the question mark. A type from ZQE_FLD_SHORT
        // to ZQE_FLD_ULONG gives 0 in a VANDREL table, while the same type in a DBASE table gives
        // units1, as do the types outside that span.
        default: units = d->type >= ZQE_FLD_SHORT && d->type <= ZQE_FLD_ULONG && native ? 0 : d->units1;
      }
    }
  }
  return setSmall(r, units);
}
int tcAttachCursor(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  CursorObj* other = ready(a[1], "attach");
  int res = c->attachCursor(other);
  if (res) kelMethodFailedWarning("attach");
  return setLogical(r, res == 0);
}
int tcAttachHandle(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  D* v = kelResolveOperand(a[1]);
  // Two tests guard the handle: the argument must hold a value, and the LongInt made from it must
  // hold one too, since a conversion can leave it blank. If either fails, attachCursorHandle is
  // not called and the preset code makes the answer False.
  int res = kMethodFailed;
  if (kelIsPlainAssigned(v)) {
    Temp n(kelInitLongInt);
    kelAssign(n.v(), v, 0);
    if (kelIsPlainAssigned(n.v())) res = c->attachCursorHandle(hZqeCur(kelLongIntValue(n.v())));
  }
  bracket.leave();
  return setLogical(r, res == 0);
}
int tcLockRecord(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "lockRecord");
  int res = c->lockRecord();
  if (res) {
    kelWarnCode(kMsgClass, res);
    kelWarnContext(kCtxTCursor, "lockRecord");
  }
  return setLogical(r, res == 0);
}
int tcUnlockRecord(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "unlockRecord");
  int res;
  if (!c->editMode) {
    kelWarnCode(kMsgClass, kNotInEdit);
    kelWarnContext(kCtxTCursor, "unlockRecord");
    res = kNotInEdit;
  } else {
    res = c->unlockRecord();
    if (res) {
      kelWarnCode(kMsgClass, res);
      kelWarnContext(kCtxTCursor, "unlockRecord");
    }
  }
  return setLogical(r, res == 0);
}
// The record must be in edit mode and locked before it is posted, and each lack has its own
// warning. The post is made with false, where the methods that move the cursor pass true.
int tcPostRecord(int, A a, D* r) {
  return cursorLogical(a, r, "postRecord", [](CursorObj* c) {
    if (!c->editMode) {
      kelWarnCode(kMsgClass, kNotInEdit);
      return int(kNotInEdit);
    }
    if (!c->holdsRecordLock()) {
      kelWarnCode(kMsgClass, kNotLocked);
      return int(kNotLocked);
    }
    return c->post(false);
  });
}
int tcRecordStatus(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "recordStatus");
  std::string w = textArg(a[1], "recordStatus");
  // The words are compared without regard to case. A word that is none of the three leaves this
  // value, so the script gets False without a warning.
  bool b = false;
  if (!strcasecmp(w.c_str(), "New")) {
    b = c->isNew;
  } else if (!strcasecmp(w.c_str(), "Modified")) {
    b = c->changed;
  } else if (!strcasecmp(w.c_str(), "Locked")) {
    bool locked = false;
    // Three signs count as locked: the probe says so, the cursor's own lock mark is 1, or the
    // record is new. The probe is skipped for a new record, which has no place in the table to ask
    // about. A probe that fails is not reported; the other two signs then decide.
    b = (!c->isNew && c->probeRecordLock(&locked) == 0 && locked) || c->lockMark == 1 || c->isNew;
  }
  return setLogical(r, b);
}
template <bool Seq>
int tcRecNo(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], Seq ? "seqNo" : "recNo");
  LONG n = c->recNo(Seq);
  return setLong(r, n);
}
int tcIsAssigned(int, A a, D* r) {
  MethodBracket bracket;
  // cursorOf is used here without ready, because a cursor that is not open is a proper answer to
  // this question and not an error.
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  bool b = c->isOpen();
  return setLogical(r, b);
}
int tcHandle(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  // Without a link the result is not written at all, so r keeps what it held when the call came
  // in.
  if (c->link) setLong(r, LONG(c->cursor()));
  bracket.leave();
  return 1;
}
template <bool Return>
int tcUpdateRecord(int n, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "updateRecord");
  // The argument is read only in the form that declares it and only when it was passed; otherwise
  // the cursor is updated with back set to false.
  bool back = Return && n > 1 ? logicalArg(a[1], "updateRecord") : false;
  int res = c->updateRecord(back);
  kelWarnMethodResult(res, kCtxTCursor, "updateRecord");
  return setLogical(r, res == 0);
}
template <bool On>
int tcBatch(int, A a, D* r) {
  return cursorLogical(a, r, On ? "setBatchOn" : "setBatchOff", [](CursorObj* c) { return c->batch(On); });
}
int tcForceRefresh(int, A a, D* r) {
  return cursorLogical(a, r, "forceRefresh", [](CursorObj* c) {
    // The engine's data is refreshed first and the current record is then read again, but not
    // while this cursor holds the record's lock. The second read does not change the answer: the
    // script gets True when forceReread succeeded.
    int res = Engine().forceReread(c->cursor());
    // The re-read's failure is reported as a warning of its own.
    if (res == 0 && !c->holdsRecordLock()) kelWarnResult(c->reread());
    return res;
  });
}

// ---- Indexes, ranges, filters, locate ------------------------------------------------------------

// open(name, index) and open(name, Database, index): the open, then the switch to the index;
// a switch that fails closes the cursor again.
int openOnIndex(A a, D* r, D* nameArg, D* dbArg, D* indexArg) {
  MethodBracket bracket;
  CursorObj* c = cursorOf(kelResolveOperand(a[0]));
  std::string name = textArg(nameArg, "open");
  std::string index = textArg(indexArg, "open");
  DatabaseObj* d = nullptr;
  int res = 0;
  if (dbArg) {
    d = databaseOf(kelResolveOperand(dbArg));
    if (!d->isOpen()) {
      kelWarnCode(kMsgClass, kDbNotOpen);
      res = kDbNotOpen;
    }
  }
  if (res == 0) res = c->openByName(name.c_str(), d);
  if (res == 0) {
    res = c->switchIndex(index.c_str(), "", false);
    // The code kInternal gets no warning of its own here. It is still a failure: the cursor is
    // closed below and the script gets False with the context warning.
    if (res && res != kInternal) kelWarnResult(res);
  }
  if (res) {
    c->close(false);
    kelWarnContext(kCtxTCursor, "open");
  }
  return setLogical(r, res == 0);
}
// The second argument is the index in this form and the Database in the next, so each wrapper
// names the places itself and openOnIndex need not guess from the argument classes.
int tcOpenNameIndex(int, A a, D* r) { return openOnIndex(a, r, a[1], nullptr, a[2]); }
int tcOpenNameDbIndex(int, A a, D* r) { return openOnIndex(a, r, a[1], a[2], a[3]); }

// switchIndex: Primary (none given), Name, Tag (name and tag), each with or without the
// stay-on-record flag (the last argument when given).
template <int Names, bool Stay>
int tcSwitchIndex(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "switchIndex");
  std::string name = Names >= 1 ? textArg(a[1], "switchIndex") : "";
  std::string tag = Names >= 2 ? textArg(a[2], "switchIndex") : "";
  // The flag stands right after the names: a[1] when there are none, a[2] after a name, a[3] after
  // a name and a tag. A new form must keep that order.
  const bool stay = Stay ? logicalArg(a[Names + 1], "switchIndex") : false;
  int res = c->switchIndex(name.c_str(), tag.c_str(), stay);
  kelWarnMethodResult(res, kCtxTCursor, "switchIndex");
  return setLogical(r, res == 0);
}

// getIndexName(var name [, var tag]): the current index's name (and tag); false on the
// primary order, the arguments untouched.
template <bool Tag>
int tcGetIndexName(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "getIndexName");
  const ZqeIndexDesc& ix = c->link->indexDesc;
  // Either text is enough, since an index may be known by its tag alone. The script's variables
  // are retyped to String only inside the branch, so on the primary order they keep both type and
  // value.
  const bool has = ix.name[0] || ix.tagName[0];
  if (has) {
    D* name = kelResolve(a[1]);
    kelRetype(name, kelClassString);
    kelAssignString(name, ix.name);
    if (Tag) {
      D* tag = kelResolve(a[2]);
      kelRetype(tag, kelClassString);
      kelAssignString(tag, ix.tagName);
    }
  }
  return setLogical(r, has);
}

// The checks every setRange form makes before its values are applied.
bool rangeReady(CursorObj* c, int n) {
  // A range needs some order to work in. The call is refused only when all three are missing: key
  // fields of the index, key fields of the table, and an index name.
  if (c->link->indexDesc.keyFieldCount == 0 && c->link->keyFieldCount == 0 && !c->link->indexDesc.name[0]) {
    kelWarnCode2(kMsgClass, 35140, "setRange", c->link->tableName);
    kelWarnContext(kCtxTCursor, "setRange");
    return false;
  }
  // The current index decides how many values fit, and the table's own key stands in when the
  // index gives no count. One value more than there are key fields is allowed: with 2 key fields,
  // 3 values pass and 4 are refused.
  const int keys = c->link->indexDesc.keyFieldCount ? c->link->indexDesc.keyFieldCount : int(c->link->keyFieldCount);
  if (n > keys + 1) {
    kelWarnCode(kMsgClass, 35136, "setRange");
    kelWarnContext(kCtxTCursor, "setRange");
    return false;
  }
  return true;
}
bool scalar(D* v) {
  D* x = kelResolveOperand(v);
  return x->classId <= kelClassLogical || x->classId == kelClassValueProp || x->classId == 67;
}
int applyRange(CursorObj* c, std::vector<D*>& values) {
  int res = c->post(true);
  if (res == 0) {
    // The marks of earlier moves belong to the old set of records and must not carry over into the
    // new range. They are cleared only once the post has succeeded, so a failed post leaves the
    // position marks true.
    c->navStatus &= ~kNavMoveBits;
    res = c->setRangeValues(values.data(), int(values.size()));
  }
  kelWarnMethodResult(res, kCtxTCursor, "setRange");
  return res;
}
// setRange(values ...): the values in argument order.
int tcSetRangeValues(int n, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "setRange");
  // a[0] is the cursor, so the values start at a[1]. The lower limit on n keeps the end from lying
  // before the start: with n of 0 or 1 the list is simply empty.
  std::vector<D*> values(a + 1, a + (n > 1 ? n : 1));
  bool ok = rangeReady(c, int(values.size()));
  for (D* v : values)
    if (ok && !scalar(v)) {
      kelWarnCode(kMsgClass, 35186);
      kelErrorCode(kMsgClass, kCtxTCursor, "setRange");
      // Clearing ok also ends the checking, so just the first unsuitable value is reported.
      ok = false;
    }
  int res = ok ? applyRange(c, values) : kCtxTCursor;
  return setLogical(r, res == 0);
}
// setRange(Array): the Array's elements in order.
int tcSetRangeArray(int, A a, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(a[0], "setRange");
  D* arr = kelResolveOperand(a[1]);
  // An argument that is not an Array leaves the list empty, and the call goes on like setRange
  // without values.
  std::vector<D*> values;
  if (arr->classId == kelClassArray)
    for (std::uint32_t i = 0; i < kelArrayCount(arr); ++i) values.push_back(kelArrayElementAt(arr, i, 0));
  int res = rangeReady(c, int(values.size())) ? applyRange(c, values) : kCtxTCursor;
  return setLogical(r, res == 0);
}

// setGenFilter: criteria by field name or number in a DynArray, by position in an Array, or
// fields and criteria in two Arrays. An empty criterion leaves its field unfiltered.
int applyFilter(CursorObj* c, const std::vector<std::pair<D*, D*>>& pairs) {
  // The criteria are collected in full before setFilter is called, so an unknown field in the last
  // pair leaves the current filter as it was. The blank test comes before the field lookup: a pair
  // with a blank value is passed over even when its field does not exist.
  std::vector<std::pair<WORD, std::string>> criteria;
  for (const auto& [field, value] : pairs) {
    D* v = kelResolveOperand(value);
    if (!kelIsAssigned(v)) continue;
    WORD n = c->fieldNumber(field, true);
    if (!n) return 35156;
    criteria.push_back({n, textArg(v, "setGenFilter")});
  }
  return c->setFilter(criteria);
}
// The forms with an index (its name, or its name and tag, before the criteria) switch to it
// first when the table has it; a switch that fails leaves its warnings and the filter is set
// all the same. Answers the arguments moved past the index's, so that the criteria stand at 1.
template <int Index>
A indexFirst(CursorObj* c, A a) {
  // Index is the number of arguments the index takes up: 0, 1 or 2. A blank name or tag is turned
  // into an empty text, so it does not reach textArg.
  if (Index) {
    auto text = [](D* v) {
      D* x = kelResolveOperand(v);
      return kelIsAssigned(x) ? textArg(x, "setGenFilter") : std::string();
    };
    const std::string name = text(a[1]);
    const std::string tag = Index >= 2 ? text(a[2]) : "";
    if (c->findIndex(name.c_str(), tag.c_str(), nullptr)) c->switchIndex(name.c_str(), tag.c_str(), false);
  }
  // With Index 2 the criteria at a[3] are found at a[1] afterwards. The receiver is then no longer
  // at a[0], which is why the callers fetch the cursor from args before this call.
  return a + Index;
}
template <int Index>
int tcSetGenFilterDyn(int, A args, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(args[0], "setGenFilter");
  A a = indexFirst<Index>(c, args);
  D* dyn = kelResolveOperand(a[1]);
  std::vector<std::pair<D*, D*>> pairs;
  // The pairs hold bare pointers to the keys, so the keys must live until applyFilter has
  // returned. Each Temp sits in its own allocation: as the vector grows, only the owning pointers
  // move and the addresses in pairs stay good.
  std::vector<std::unique_ptr<Temp>> keys;
  if (dyn->classId == kelClassDynArray) {
    Temp it(kelInitDynIterator);
    kelDynIteratorAttach(it.v(), dyn);
    const char* key = nullptr;
    D* value = nullptr;
    while (kelDynIteratorNext(it.v(), &key, &value)) {
      keys.push_back(std::make_unique<Temp>(kelInitString));
      kelAssignString(keys.back()->v(), key);
      pairs.push_back({keys.back()->v(), value});
    }
  }
  int res = applyFilter(c, pairs);
  kelWarnMethodResult(res, kCtxTCursor, "setGenFilter");
  bracket.leave();
  return setLogical(r, res == 0);
}
template <int Index>
int tcSetGenFilterArray(int, A args, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(args[0], "setGenFilter");
  A a = indexFirst<Index>(c, args);
  D* arr = kelResolveOperand(a[1]);
  std::vector<std::pair<D*, D*>> pairs;
  std::vector<std::unique_ptr<Temp>> numbers;
  if (arr->classId == kelClassArray)
    for (std::uint32_t i = 0; i < kelArrayCount(arr) && i < c->fieldCount(); ++i) {
      // The position becomes a field number, so element 0 filters field 1. Elements past the last
      // field are not looked at. The numbers are kept alive in the same way as the keys of the
      // DynArray form.
      numbers.push_back(std::make_unique<Temp>(kelInitSmallInt));
      kelAssignLong(numbers.back()->v(), std::int32_t(i + 1));
      pairs.push_back({numbers.back()->v(), kelArrayElementAt(arr, i, 0)});
    }
  int res = applyFilter(c, pairs);
  kelWarnMethodResult(res, kCtxTCursor, "setGenFilter");
  bracket.leave();
  return setLogical(r, res == 0);
}
template <int Index>
int tcSetGenFilterArrays(int, A args, D* r) {
  MethodBracket bracket;
  CursorObj* c = ready(args[0], "setGenFilter");
  A a = indexFirst<Index>(c, args);
  D* names = kelResolveOperand(a[1]);
  D* values = kelResolveOperand(a[2]);
  std::vector<std::pair<D*, D*>> pairs;
  int res = 0;
  // Both must be Arrays of equal length, since element i of the first names the field for element
  // i of the second. The elements belong to the script's Arrays, so no temporary values are needed
  // here.
  if (names->classId != kelClassArray || values->classId != kelClassArray ||
      kelArrayCount(names) != kelArrayCount(values)) {
    kelWarnCode(kMsgClass, kArrayMismatch);
    res = kArrayMismatch;
  } else {
    for (std::uint32_t i = 0; i < kelArrayCount(names); ++i)
      pairs.push_back({kelArrayElementAt(names, i, 0), kelArrayElementAt(values, i, 0)});
    res = applyFilter(c, pairs);
  }
  kelWarnMethodResult(res, kCtxTCursor, "setGenFilter");
  return setLogical(r, res == 0);
}
int tcDropGenFilter(int, A a, D* r) {
  return cursorLogical(a, r, "dropGenFilter", [](CursorObj* c) { return c->dropFilter(); });
}

// ---- lock and unlock of (target, word) pairs -------------------------------------------------

struct Pair {
  // The argument as it was passed; lockOne resolves it each time, both when it locks and when it
  // takes a lock back.
  D* target;
  // 0 stands for a word that names no lock. Only unlock lets such a pair through, and it then
  // reports the pair without calling lockOne.
  WORD kind;
  std::string word;
  std::string name;  // the table's name, for the reports
};
// The class of the target decides where the lock is held. The pair is taken by reference because
// the table's name is filled in here for reportPair; for a TCursor it stays empty.
int lockOne(Pair& p, bool lock) {
  D* t = kelResolveOperand(p.target);
  if (t->classId == kelClassTCursor) {
    CursorObj* c = cursorOf(t);
    if (!c->isOpen()) return kCursorNotOpen;
    return lock ? c->tableLock(p.kind) : c->tableUnlock(p.kind);
  }
  if (t->classId == kelClassTable) {
    // A Table holds its own locks on its own table, in its own Database.
    TableObj* tb = tableOf(t);
    if (!tb->attached()) return kTableNotAttached;
    p.name = tb->fullGiven;
    return lock ? tb->lock(p.kind) : tb->unlock(p.kind);
  }
  // Whatever is neither a TCursor nor a Table is read as a table name and locked in the default
  // session, even when the script called the method on another Session.
  p.name = textArg(t, lock ? "lock" : "unlock");
  SessionObj* s = kelGetDefaultSession();
  return lock ? kelLockTableByName(s, p.name.c_str(), p.kind) : kelUnlockTableByName(s, p.name.c_str(), p.kind);
}
// The report of a pair that failed: the name-lock and lock-word messages with their words, a
// code of the context range not by itself.
void reportPair(const Pair& p, int res) {
  if (res == kNameLockMissing)
    kelWarnCode2(kMsgClass, res, p.word.c_str(), p.name.c_str());
  else if (res == kTableNotLocked || res == kBadLockWord)
    kelWarnCode(kMsgClass, res, p.word.c_str());
  else if (res < kCtxTCursor || res > 35085)
    kelWarnResult(res);
}
// lock: either every pair is locked or none stays locked. unlock: every pair is unlocked that
// can be, going on past a failing pair; the answer is true only when all of them were.
int lockPairs(int n, A a, D* r, bool lock) {
  const char* method = lock ? "lock" : "unlock";
  MethodBracket bracket;
  // Targets and words come in twos, so 3 arguments are refused just as 0 are, each with its own
  // code. From here on a[i + 1] is there for every even i below n.
  if (n <= 0 || n % 2) {
    kelWarnCode(kMsgClass, n <= 0 ? 35135 : 35136, method);
    kelErrorCode(kMsgClass, kCtxSession, method);
    bracket.leave();
    return setLogical(r, false);
  }
  std::vector<Pair> pairs;
  for (int i = 0; i + 1 < n; i += 2) {
    D* w = kelResolveOperand(a[i + 1]);
    if (w->classId > 20 && w->classId != 67) {
      // The reported position counts from 1 and means the word, not its target: the first pair has
      // i of 0 and reports 2, the second reports 4. When the call came through a Session, that
      // Session is not counted.
      kelWarnCodeTextNumber(kMsgClass, kBadLockArgument, method, i + 2);
      kelWarnContext(kCtxSession, method);
      bracket.leave();
      return setLogical(r, false);
    }
    std::string word = textArg(a[i + 1], method);
    WORD kind = kelLockKindOfWord(word.c_str());
    // All words are checked before the first lock is taken, so a bad word in the last pair locks
    // nothing. For unlock the pair is kept with kind 0, because the other pairs are still to be
    // released.
    if (!kind && lock) {
      kelWarnCode(kMsgClass, kBadLockWord, word.c_str());
      kelWarnContext(kCtxSession, method);
      bracket.leave();
      return setLogical(r, false);
    }
    pairs.push_back({a[i], kind, word, {}});
  }
  int res = 0;
  if (lock) {
    // done counts the pairs that are locked and, after a failure, is also the index of the pair
    // that failed. When the third of 3 pairs fails, done is 2: pair 2 is reported, and pairs 0 and
    // 1 are released again. The results of those releases are not looked at.
    std::size_t done = 0;
    for (; done < pairs.size(); ++done) {
      res = lockOne(pairs[done], true);
      if (res) break;
    }
    if (res) {
      reportPair(pairs[done], res);
      kelWarnContext(kCtxSession, method);
      for (std::size_t i = 0; i < done; ++i) lockOne(pairs[i], false);
    }
  } else {
    for (Pair& p : pairs) {
      int one = p.kind ? lockOne(p, false) : int(kBadLockWord);
      if (one) {
        reportPair(p, one);
        kelWarnContext(kCtxSession, method);
        // The last failure is kept and a later success does not clear it, so one pair that failed
        // makes the whole answer False.
        res = one;
      }
    }
  }
  bracket.leave();
  return setLogical(r, res == 0);
}
int lockProc(int n, A a, D* r) { return lockPairs(n, a, r, true); }
int unlockProc(int n, A a, D* r) { return lockPairs(n, a, r, false); }
// A script's se.lock(...) passes the Session first; a Session is no lock target, so the pairs
// start after it. (On a TCursor or a Table the receiver is the first pair's target.)
int seLockProc(int n, A a, D* r) {
  // Dropping the receiver also keeps the count even: a Session, one target and one word are 3
  // arguments, which lockPairs would refuse, and 2 after the shift. The test of n comes first so
  // that a[0] is not read when there are no arguments.
  const bool receiver = n > 0 && kelResolveOperand(a[0])->classId == kelClassSession;
  return receiver ? lockPairs(n - 1, a + 1, r, true) : lockPairs(n, a, r, true);
}
int seUnlockProc(int n, A a, D* r) {
  const bool receiver = n > 0 && kelResolveOperand(a[0])->classId == kelClassSession;
  return receiver ? lockPairs(n - 1, a + 1, r, false) : lockPairs(n, a, r, false);
}

// ---- Table --------------------------------------------------------------------------------------

int tbAttach(int, A a, D* r, D* nameArg, D* typeArg, D* dbArg) {
  MethodBracket bracket;
  TableObj* t = tableOf(kelResolveOperand(a[0]));
  std::string name = textArg(nameArg, "attach");
  std::string type = typeArg ? textArg(typeArg, "attach") : "";
  DatabaseObj* d = nullptr;
  if (dbArg) {
    d = databaseOf(kelResolveOperand(dbArg));
    if (!d->isOpen()) {
      kelWarnCode(kMsgClass, kDbNotOpen);
      kelErrorCode(kMsgClass, kCtxTable, "attach");
      // The attach below must not be reached with a closed Database, so this relies on
      // kelMethodFailed leaving the method. A missing Database argument is a different case: d
      // stays null and is passed on as such.
      kelMethodFailed("attach");
    }
  }
  int res = t->attach(d, name.c_str(), type.c_str());
  kelWarnMethodResult(res, kCtxTable, "attach");
  return setLogical(r, res == 0);
}
int tbAttach0(int n, A a, D* r) { return tbAttach(n, a, r, a[1], a[2], a[3]); }
// The third argument is a type here and a Database in the next form. The four wrappers sort this
// out, and tbAttach sees null for whatever was not given.
int tbAttach1(int n, A a, D* r) { return tbAttach(n, a, r, a[1], a[2], nullptr); }
int tbAttach2(int n, A a, D* r) { return tbAttach(n, a, r, a[1], nullptr, a[2]); }
int tbAttach3(int n, A a, D* r) { return tbAttach(n, a, r, a[1], nullptr, nullptr); }
int tbUnAttach(int, A a, D* r) {
  MethodBracket bracket;
  tableOf(kelResolveOperand(a[0]))->unAttach(false);
  return setLogical(r, true);
}
int tbIsAssigned(int, A a, D* r) {
  MethodBracket bracket;
  bool b = tableOf(kelResolveOperand(a[0]))->attached();
  return setLogical(r, b);
}
int tbType(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "type");
  // The type given by the script comes first, and the driver's name fills in when none was given.
  std::string type = !t->type.empty() ? t->type : t->driverName;
  bracket.leave();
  return setText(r, type);
}
// The counts open a cursor on the table for the time of the question.
template <int What>
int tbCount(int, A a, D* r) {
  const char* method = What == 0 ? "nrecords" : What == 1 ? "nfields" : "nkeyfields";
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], method);
  // A cursor of its own is used, so no cursor of the script is moved. It is closed below whether
  // or not the open succeeded, and after a failed open n is still 0, which is what the script
  // gets.
  CursorObj c;
  LONG n = 0;
  int res = c.openTable(t, t->database, true);
  if (res == 0) {
    n = What == 0 ? FMnumberRecords(c.link) : What == 1 ? LONG(c.fieldCount()) : LONG(c.link->keyFieldCount);
    if (n < 0) n = 0;
  }
  c.close(false);
  // The open has reported its own code.
  if (res) kelWarnContext(kCtxTable, method);
  bracket.leave();
  return setLong(r, n);
}
// The callers judge by the code and not by the flag. 0, 10498 (needs a password) and 10503 (locked
// by another user) are the three with which kelProbeTable finds that the table exists; both
// callers repeat that list, so it has to change in all three places together.
int tableExists(TableObj* t) {
  bool exists = false;
  return kelProbeTable(t, &exists);
}
int tbIsTable(int, A a, D* r) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], "isTable");
  // The probe reports the codes that are not an answer.
  int res = tableExists(t);
  return setLogical(r, res == 0 || res == 10498 || res == 10503);
}
template <bool ReadOnly>
int tbSetOption(int n, A a, D*) {
  MethodBracket bracket;
  TableObj* t = tableReady(a[0], ReadOnly ? "setReadOnly" : "setExclusive");
  // Without an argument the option is switched on, so setReadOnly() means the same as
  // setReadOnly(True). Only the flag in the Table object is set; no engine call is made here.
  bool on = n > 1 ? logicalArg(a[1], ReadOnly ? "setReadOnly" : "setExclusive") : true;
  (ReadOnly ? t->readOnly : t->exclusive) = on;
  bracket.leave();
  return 1;
}

// ---- Database -----------------------------------------------------------------------------------

int dbOpen(A a, D* r, D* aliasArg, D* sessionArg) {
  MethodBracket bracket;
  DatabaseObj* d = databaseOf(kelResolveOperand(a[0]));
  std::string alias = aliasArg ? textArg(aliasArg, "open") : "";
  // A blank alias fails before any engine call (the working directory is open() without one).
  if (aliasArg && alias.find_first_not_of(" \t") == std::string::npos) kelMethodFailed("open");
  // The default session is used unless the script names one. A Session that was passed but is not
  // open is refused rather than replaced by the default.
  SessionObj* s = kelGetDefaultSession();
  if (sessionArg) {
    s = sessionOf(kelResolveOperand(sessionArg));
    if (!s->session) {
      kelWarnCode(kMsgClass, kNotASession);
      kelErrorCode(kMsgClass, kCtxSession, "open");
      kelMethodFailed("open");
    }
  }
  int res = d->openInSession(alias.c_str(), s);
  // A plain open() that fails adds no context warning here; it just answers False.
  if (res && (aliasArg || sessionArg)) kelWarnContext(kCtxDatabase, "open");
  return setLogical(r, res == 0);
}
int dbOpen0(int, A a, D* r) { return dbOpen(a, r, nullptr, nullptr); }
int dbOpen1(int, A a, D* r) { return dbOpen(a, r, a[1], nullptr); }
// The single argument is a Session here and an alias in the form above, so the two need separate
// wrappers.
int dbOpen2(int, A a, D* r) { return dbOpen(a, r, nullptr, a[1]); }
int dbOpen3(int, A a, D* r) { return dbOpen(a, r, a[1], a[2]); }
int dbClose(int, A a, D* r) {
  MethodBracket bracket;
  DatabaseObj* d = dbReady(a[0], "close");
  int res = d->close(false);
  kelWarnMethodResult(res, kCtxDatabase, "close");
  return setLogical(r, res == 0);
}
int dbIsAssigned(int, A a, D* r) {
  MethodBracket bracket;
  bool b = databaseOf(kelResolveOperand(a[0]))->isOpen();
  return setLogical(r, b);
}
int dbIsTable(int n, A a, D* r) {
  MethodBracket bracket;
  DatabaseObj* d = dbReady(a[0], "isTable");
  // The question is put through a Table object of this call alone. A Table passed in lends its
  // name and type but stays attached to its own Database.
  TableObj t;
  int res;
  D* arg = kelResolveOperand(a[1]);
  if (arg->classId == kelClassTable) {
    // The Table's name and type, in this Database.
    TableObj* given = tableAttached(arg, "isTable");
    res = t.attach(d, given->fullGiven.c_str(), given->type.c_str());
  } else {
    std::string name = textArg(a[1], "isTable");
    std::string type = n > 2 ? textArg(a[2], "isTable") : "";
    res = t.attach(d, name.c_str(), type.c_str());
  }
  // This stays false when the attach fails, so the script gets False without a probe. The local
  // Table is detached below on both paths.
  bool exists = false;
  if (res == 0) {
    res = tableExists(&t);
    exists = res == 0 || res == 10498 || res == 10503;
  }
  t.unAttach(false);
  bracket.leave();
  return setLogical(r, exists);
}
int dbActive(int, A a, D* r) {
  MethodBracket bracket;
  DatabaseObj* d = dbReady(a[0], "TransactionActive");
  bool b = d->transactionActive();
  return setLogical(r, b);
}
int dbIsServer(int, A a, D* r) {
  MethodBracket bracket;
  DatabaseObj* d = dbReady(a[0], "isSQLServer");
  bool b = d->isServer();
  return setLogical(r, b);
}

// ---- Session ------------------------------------------------------------------------------------

int seOpen(int n, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOf(kelResolveOperand(a[0]));
  std::string name = n > 1 ? textArg(a[1], "open") : "";
  int res = kelOpenSessionObj(s, name.c_str());
  // A failed open with no name is not reported and just answers False; a named session gets the
  // warning.
  if (res && !name.empty()) kelWarnCode(kMsgClass, res, "open");
  return setLogical(r, res == 0);
}
int seClose(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionReady(a[0], "close");
  kelCloseSessionObj(s);
  return setLogical(r, true);
}
int seIsAssigned(int, A a, D* r) {
  MethodBracket bracket;
  bool b = sessionOf(kelResolveOperand(a[0]))->session != nullptr;
  return setLogical(r, b);
}
template <int WithSelf>
int seRetryPeriod(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, "RetryPeriod");
  SHORT p = VNMgetRetryPeriod(s->session);
  return setSmall(r, p);
}
template <int WithSelf>
int seSetRetryPeriod(int, A a, D* r) {
  MethodBracket bracket;
  SessionObj* s = sessionOfCall(a, WithSelf, "SetRetryPeriod");
  // WithSelf is 1 when the Session stands at a[0] and 0 when the routine is called without one, so
  // the same number is also the index of the period argument: a[1] or a[0].
  int p = longArg(a[WithSelf], "SetRetryPeriod");
  int res = kelSetRetryPeriod(s, p);
  // Only positive codes are reported, but every code other than 0 makes the answer False: a result
  // of -1 fails without a warning.
  if (res > 0) kelWarnResult(res);
  return setLogical(r, res == 0);
}
constexpr std::uint8_t T = kelClassTCursor, B = kelClassDatabase, S = kelClassSession, Tb = kelClassTable;

// The number tells apart rows of one class that share a name: open of TCursor has 0 to 4, each
// with a routine that expects its own arguments. Several rows may lead to one routine, which then
// has to cope with each form, as tcSkip does by looking at n.
const kelRoutineBinding kBindings[] = {
    {T, 0, "open", tcOpenTable},
    {T, 1, "open", tcOpenName},
    {T, 2, "open", tcOpenNameDb},
    {T, 3, "open", tcOpenNameIndex},
    {T, 4, "open", tcOpenNameDbIndex},
    {T, 7, "close", tcClose},
    {T, 8, "home", tcHome},
    {T, 9, "end", tcEnd},
    {T, 10, "nextRecord", tcStep<true>},
    {T, 11, "priorRecord", tcStep<false>},
    {T, 12, "currRecord", tcCurrRecord},
    {T, 13, "nRecords", tcNRecords},
    {T, 14, "nFields", tcNFields},
    {T, 15, "nKeyFields", tcNKeyFields},
    {T, 16, "skip", tcSkip},
    {T, 17, "skip", tcSkip},
    {T, 18, "moveToRecord", tcMoveTo<true>},
    {T, 19, "moveToRecNo", tcMoveTo<false>},
    {T, 21, "deleteRecord", tcDeleteRecord},
    {T, 22, "insertRecord", tcInsertBlank<false>},
    {T, 23, "insertRecord", tcInsertCopy<false>},
    {T, 24, "insertBeforeRecord", tcInsertBlank<false>},
    {T, 25, "insertBeforeRecord", tcInsertCopy<false>},
    {T, 26, "insertAfterRecord", tcInsertBlank<true>},
    {T, 27, "insertAfterRecord", tcInsertCopy<true>},
    {T, 28, "edit", tcEdit},
    {T, 29, "endEdit", tcEndEdit},
    {T, 30, "cancelEdit", tcCancelEdit},
    {T, 31, "isEdit", tcIsEdit},
    {T, 32, "atFirst", tcAtFirst},
    {T, 33, "atLast", tcAtLast},
    {T, 34, "eot", tcEot},
    {T, 35, "bot", tcBot},
    {T, 36, "isEmpty", tcIsEmpty},
    {T, 45, "locate", tcLocateFirst},
    {T, 46, "locateNext", tcLocateNextRecord},
    {T, 47, "locatePattern", tcLocatePatternFirst},
    {T, 48, "locateNextPattern", tcLocatePatternNext},
    {T, 49, "locatePrior", tcLocatePriorRecord},
    {T, 50, "locatePriorPattern", tcLocatePatternPrior},
    {T, 56, "TableName", tcTableName},
    {T, 78, "fieldValue", tcFieldValue},
    {T, 79, "setFieldValue", tcSetFieldValue},
    {T, 80, "copyRecord", tcCopyRecord},
    {T, 81, "initRecord", tcInitRecord},
    {T, 83, "copyToArray", tcCopyToArray},
    {T, 84, "copyFromArray", tcCopyFromArray},
    {T, 85, "copyToArray", tcCopyToDynArray},
    {T, 86, "copyFromArray", tcCopyFromDynArray},
    {T, 87, "fieldNo", tcFieldNo},
    {T, 88, "fieldType", tcFieldType},
    {T, 89, "fieldName", tcFieldName},
    {T, 92, "attach", tcAttachCursor},
    {T, 93, "attach", tcAttachHandle},
    {T, 94, "lockRecord", tcLockRecord},
    {T, 95, "unlockRecord", tcUnlockRecord},
    {T, 97, "switchIndex", tcSwitchIndex<0, true>},
    {T, 98, "switchIndex", tcSwitchIndex<1, true>},
    {T, 99, "switchIndex", tcSwitchIndex<2, true>},
    {T, 100, "switchIndex", tcSwitchIndex<1, false>},
    {T, 101, "switchIndex", tcSwitchIndex<2, false>},
    {T, 102, "switchIndex", tcSwitchIndex<0, false>},
    {T, 114, "postRecord", tcPostRecord},
    {T, 115, "fieldSize", tcFieldUnits<false>},
    {T, 116, "fieldUnits2", tcFieldUnits<true>},
    {T, 117, "type", tcType},
    {T, 118, "recordStatus", tcRecordStatus},
    {T, 119, "recNo", tcRecNo<false>},
    {T, 120, "seqNo", tcRecNo<true>},
    {T, 122, "getIndexName", tcGetIndexName<false>},
    {T, 123, "getIndexName", tcGetIndexName<true>},
    {T, 126, "isAssigned", tcIsAssigned},
    {T, 127, "unAssign", tcClose},
    {T, 134, "lock", lockProc},
    {T, 135, "unlock", unlockProc},
    {T, 136, "kel$home", tcHome},
    {T, 137, "kel$eot", tcEot},
    {T, 138, "kel$nextrecord", tcStep<true>},
    {T, 141, "updateRecord", tcUpdateRecord<true>},
    {T, 142, "updateRecord", tcUpdateRecord<false>},
    {T, 144, "qLocate", tcQLocate},
    {T, 148, "update", tcUpdatePairs},
    {T, 151, "setBatchOn", tcBatch<true>},
    {T, 152, "setBatchOff", tcBatch<false>},
    {T, 153, "forceRefresh", tcForceRefresh},
    {T, 154, "setRange", tcSetRangeArray},
    {T, 155, "setRange", tcSetRangeValues},
    {T, 156, "setFilter", tcSetRangeValues},
    {T, 157, "getRange", tcGetRange},
    {T, 158, "setGenFilter", tcSetGenFilterDyn<0>},
    {T, 159, "setGenFilter", tcSetGenFilterArrays<0>},
    {T, 160, "setGenFilter", tcSetGenFilterArray<0>},
    {T, 166, "setGenFilter", tcSetGenFilterDyn<2>},
    {T, 167, "setGenFilter", tcSetGenFilterArrays<2>},
    {T, 168, "setGenFilter", tcSetGenFilterArray<2>},
    {T, 169, "setGenFilter", tcSetGenFilterDyn<1>},
    {T, 170, "setGenFilter", tcSetGenFilterArrays<1>},
    {T, 171, "setGenFilter", tcSetGenFilterArray<1>},
    {T, 165, "dropGenFilter", tcDropGenFilter},
    {T, 187, "handle", tcHandle},
    {Tb, 0, "attach", tbAttach0},
    {Tb, 1, "attach", tbAttach1},
    {Tb, 2, "attach", tbAttach2},
    {Tb, 3, "attach", tbAttach3},
    {Tb, 4, "unAttach", tbUnAttach},
    {Tb, 10, "nKeyFields", tbCount<2>},
    {Tb, 11, "nFields", tbCount<1>},
    {Tb, 12, "nRecords", tbCount<0>},
    {Tb, 43, "isTable", tbIsTable},
    {Tb, 55, "type", tbType},
    {Tb, 60, "setReadOnly", tbSetOption<true>},
    {Tb, 61, "setExclusive", tbSetOption<false>},
    {Tb, 62, "setReadOnly", tbSetOption<true>},
    {Tb, 63, "setExclusive", tbSetOption<false>},
    {Tb, 64, "isAssigned", tbIsAssigned},
    {Tb, 65, "unAssign", tbUnAttach},
    {Tb, 68, "lock", lockProc},
    {Tb, 69, "unlock", unlockProc},
    {B, 0, "open", dbOpen0},
    {B, 1, "open", dbOpen1},
    {B, 2, "open", dbOpen2},
    {B, 3, "open", dbOpen3},
    {B, 6, "close", dbClose},
    {B, 10, "isTable", dbIsTable},
    {B, 11, "isTable", dbIsTable},
    {B, 12, "isTable", dbIsTable},
    {B, 13, "isAssigned", dbIsAssigned},
    {B, 14, "unAssign", dbClose},
    {B, 21, "transactionActive", dbActive},
    {B, 22, "isSQLServer", dbIsServer},
    {S, 0, "open", seOpen},
    {S, 1, "open", seOpen},
    {S, 2, "close", seClose},
    {S, 9, "RetryPeriod", seRetryPeriod<1>},
    {S, 10, "SetRetryPeriod", seSetRetryPeriod<1>},
    {S, 11, "RetryPeriod", seRetryPeriod<0>},
    {S, 12, "SetRetryPeriod", seSetRetryPeriod<0>},
    {S, 13, "lock", seLockProc},
    {S, 14, "unlock", seUnlockProc},
    {S, 55, "isAssigned", seIsAssigned},
    {S, 56, "unAssign", seClose},
};

}  // namespace krprocs

// The list is built on the first call and not changed afterwards. It is static, so the pointer
// handed out stays good after the return.
const kelRoutineBinding* kelDatabaseObjectBindings(int* count) {
  // These methods' and the table-query methods' bindings, in one list.
  static const std::vector<kelRoutineBinding> all = [] {
    std::vector<kelRoutineBinding> v(std::begin(krprocs::kBindings), std::end(krprocs::kBindings));
    int n = 0;
    const kelRoutineBinding* query = kelCursorQueryBindings(&n);
    // n is reused for every group, so each insert must follow the call that set it; otherwise the
    // end of the range would be counted with another group's length.
    v.insert(v.end(), query, query + n);
    const kelRoutineBinding* session = kelSessionObjectBindings(&n);
    v.insert(v.end(), session, session + n);
    const kelRoutineBinding* queries = kelQueryBindings(&n);
    v.insert(v.end(), queries, queries + n);
    const kelRoutineBinding* filters = kelFilterSortBindings(&n);
    v.insert(v.end(), filters, filters + n);
    const kelRoutineBinding* aggregates = kelAggregateBindings(&n);
    v.insert(v.end(), aggregates, aggregates + n);
    const kelRoutineBinding* statements = kelStatementBindings(&n);
    v.insert(v.end(), statements, statements + n);
    const kelRoutineBinding* maintenance = kelMaintenanceBindings(&n);
    v.insert(v.end(), maintenance, maintenance + n);
    const kelRoutineBinding* structures = kelStructEnumBindings(&n);
    v.insert(v.end(), structures, structures + n);
    return v;
  }();
  *count = int(all.size());
  return all.data();
}

// Field access by name for the compiler's field references.
int kelCursorFieldValue(kelDatum* cursor, const char* fieldName, kelDatum* target) {
  // There is no method bracket here and nothing is reported: the caller gets the code and has to
  // act on it. A closed cursor is caught first because the field lookup needs the link.
  CursorObj* c = cursorOf(kelResolveOperand(cursor));
  if (!c->isOpen()) return kCursorNotOpen;
  WORD n = FMfieldNumber(c->link, fieldName, 1);
  if (!n) return 35156;
  return c->readField(n, kelResolve(target));
}
int kelCursorSetFieldValue(kelDatum* cursor, const char* fieldName, kelDatum* value) {
  CursorObj* c = cursorOf(kelResolveOperand(cursor));
  if (!c->isOpen()) return kCursorNotOpen;
  // Edit mode is tested before the name, as in tcSetFieldValue, so outside edit mode an unknown
  // field still gives kNotInEdit. The lookup answers 0 for a name the table does not have, and
  // that must not reach storeField.
  if (!c->editMode) return kNotInEdit;
  WORD n = FMfieldNumber(c->link, fieldName, 1);
  if (!n) return 35156;
  return c->storeField(n, value);
}

}  // namespace keldb
