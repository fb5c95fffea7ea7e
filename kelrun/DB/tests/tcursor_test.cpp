// TCursor over the real engine, through its procedures as the interpreter calls them: opening
// and closing, moves and status, field values, editing and posting, and record locks.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "dbfixture.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/slots.h"

namespace keldbtest {
namespace tcursor_test {

using namespace keldb;
constexpr unsigned T = kelClassTCursor;

class TCursorTest : public DbObjectTest {
 protected:
  bool Open(Val& tc, const char* name) {
    Val n(kelClassString);
    SetText(n, name);
    return Call(T, tcOpen, {tc, n}) == 1;
  }
  bool Do(Val& tc, int number) { return Call(T, number, {tc}) == 1; }
  long Id(Val& tc) {
    Val field(kelClassString), value(kelClassAnyType);
    SetText(field, "Id");
    EXPECT_EQ(1, Call(T, tcFieldValue, {tc, field, value}));
    return value.v()->classId == kelClassLongInt ? kelLongIntValue(value) : -1;
  }
  bool Store(Val& tc, const char* field, double amount) {
    Val f(kelClassString), v(kelClassNumber);
    SetText(f, field);
    kelAssignDouble(v, amount);
    return Call(T, tcSetFieldValue, {tc, f, v}) == 1;
  }
  double Amount(Val& tc) {
    Val f(kelClassSmallInt), v(kelClassAnyType);
    SetLong(f, 3);
    Call(T, tcFieldValue, {tc, f, v});
    return v.v()->classId == kelClassNumber ? static_cast<kelNumber*>(v.v())->value : -1;
  }
};

TEST_F(TCursorTest, OpensWalksToASilentEndAndCloses) {
  Create("ORDERS", 5);
  Val tc(T);
  EXPECT_EQ(0, Call(T, tcIsAssigned, {tc}));
  ASSERT_TRUE(Open(tc, "ORDERS"));
  EXPECT_EQ(1, Call(T, tcIsAssigned, {tc}));
  EXPECT_EQ(5, Call(T, tcNRecords, {tc}));
  EXPECT_EQ(3, Call(T, tcNFields, {tc}));
  EXPECT_EQ(1, Id(tc));
  int seen = 1;
  while (Do(tc, tcNext)) {
    ++seen;
    EXPECT_EQ(seen, Id(tc));
  }
  EXPECT_EQ(5, seen);
  // Moving past the end is a quiet false.
  EXPECT_EQ(0, stackCount());
  EXPECT_TRUE(Do(tc, tcEot));
  EXPECT_FALSE(Do(tc, tcBot));
  EXPECT_TRUE(Do(tc, tcHome));
  EXPECT_FALSE(Do(tc, tcPrior));
  EXPECT_TRUE(Do(tc, tcBot));
  EXPECT_TRUE(Do(tc, tcAtFirst));
  EXPECT_FALSE(Do(tc, tcAtLast));
  EXPECT_EQ(1, Id(tc));
  Val n(kelClassLongInt);
  SetLong(n, 10);
  EXPECT_FALSE(Call(T, tcSkip, {tc, n}) == 1);
  EXPECT_EQ((std::vector<DWORD>{ZQE_EOF, kCtxTCursor}), Codes());
  EXPECT_TRUE(Do(tc, tcEot));
  EXPECT_TRUE(Do(tc, tcClose));
  EXPECT_EQ(0, Call(T, tcIsAssigned, {tc}));
  // A closed cursor fails in the open check with an error.
  EXPECT_TRUE(Fails(T, tcNext, {tc}));
  EXPECT_EQ((std::vector<DWORD>{kCursorNotOpen, kCtxTCursor}), Codes());
  // An undefined alias fails the open with 35143.
  EXPECT_FALSE(Open(tc, ":NOSUCH:ORDERS"));
  std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(kAliasUndefined)));
}

TEST_F(TCursorTest, HomeAndEndOnAnEmptyTableSetBothEnds) {
  Create("EMPTY", 0);
  Val tc(T);
  ASSERT_TRUE(Open(tc, "EMPTY"));
  for (int move : {tcHome, tcEnd}) {
    SCOPED_TRACE(move);
    EXPECT_TRUE(Do(tc, move));
    EXPECT_TRUE(Do(tc, tcBot));
    EXPECT_TRUE(Do(tc, tcEot));
    EXPECT_TRUE(Do(tc, tcIsEmpty));
    EXPECT_FALSE(Do(tc, tcNext));
  }
  EXPECT_EQ(0, stackCount());
}

TEST_F(TCursorTest, FieldValuesByNameAndNumberAndTheirTypes) {
  Create("ORDERS", 2);
  Val tc(T);
  ASSERT_TRUE(Open(tc, "ORDERS"));
  EXPECT_DOUBLE_EQ(1.5, Amount(tc));
  Val name(kelClassString), value(kelClassAnyType), two(kelClassSmallInt);
  SetText(name, "name");
  ASSERT_EQ(1, Call(T, tcFieldValue, {tc, name, value}));
  EXPECT_STREQ("N1", kelTextOf(value));
  SetLong(two, 2);
  Val text(kelClassString);
  Call(T, tcFieldName, {tc, two}, text);
  EXPECT_STREQ("Name", kelTextOf(text));
  Call(T, tcFieldType, {tc, two}, text);
  EXPECT_STREQ("Alpha", kelTextOf(text));
  EXPECT_EQ(3, Call(T, tcFieldNo, {tc, [&] {
                                     SetText(name, "AMOUNT");
                                     return name.v();
                                   }()}));
  // An unknown field: the read is an error, the number question a warning; the lookup names
  // the field and the table first.
  SetText(name, "Nothing");
  EXPECT_TRUE(Fails(T, tcFieldValue, {tc, name, value}));
  EXPECT_EQ((std::vector<DWORD>{35090, kCtxTCursor}), Codes());
  EXPECT_EQ(0, Call(T, tcFieldNo, {tc, name}));
  EXPECT_EQ((std::vector<DWORD>{35090, 35156, kCtxTCursor}), Codes());
}

TEST_F(TCursorTest, EditPostAndDelete) {
  Create("ORDERS", 3);
  Val tc(T);
  ASSERT_TRUE(Open(tc, "ORDERS"));
  // Stores need edit mode.
  EXPECT_TRUE(Fails(T, tcSetFieldValue,
                    {tc,
                     [] {
                       static Val f(kelClassSmallInt);
                       SetLong(f, 3);
                       return f.v();
                     }(),
                     tc}));
  ASSERT_TRUE(Do(tc, tcEdit));
  // Posting an unchanged record writes nothing; posting without the lock is refused.
  EXPECT_FALSE(Do(tc, tcPost));
  EXPECT_EQ((std::vector<DWORD>{kNotLocked, kCtxTCursor}), Codes());
  ASSERT_TRUE(Store(tc, "Amount", 99));
  Val word(kelClassString);
  SetText(word, "mOdIfIeD");
  EXPECT_EQ(1, Call(T, tcRecordStatus, {tc, word}));
  ASSERT_TRUE(Do(tc, tcPost));
  SetText(word, "Locked");
  EXPECT_EQ(1, Call(T, tcRecordStatus, {tc, word}));
  SetText(word, "Modified");
  EXPECT_EQ(0, Call(T, tcRecordStatus, {tc, word}));
  SetText(word, "Whatever");
  EXPECT_EQ(0, Call(T, tcRecordStatus, {tc, word}));
  EXPECT_TRUE(Do(tc, tcPost));  // unchanged now: true, nothing written
  EXPECT_TRUE(Do(tc, tcNext));
  EXPECT_TRUE(Do(tc, tcPrior));
  EXPECT_DOUBLE_EQ(99, Amount(tc));
  // Deleting the second record leaves the cursor on the third.
  EXPECT_TRUE(Do(tc, tcNext));
  EXPECT_TRUE(Do(tc, tcDelete));
  EXPECT_EQ(2u, Count("ORDERS"));
  EXPECT_EQ(3, Id(tc));
  EXPECT_TRUE(Do(tc, tcEndEdit));
  EXPECT_FALSE(Do(tc, tcDelete));
  EXPECT_EQ((std::vector<DWORD>{kNotInEdit, kCtxTCursor}), Codes());
}

TEST_F(TCursorTest, AppendedRecordsAndTheirRecordNumbers) {
  Create("LINES", 0);
  Val tc(T);
  ASSERT_TRUE(Open(tc, "LINES"));
  ASSERT_TRUE(Do(tc, tcEdit));
  for (long i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Do(tc, tcInsertAfter));
    EXPECT_EQ(i, Call(T, tcRecNo, {tc}));  // the count plus one
    Val id(kelClassLongInt), f(kelClassString);
    SetLong(id, i);
    SetText(f, "Id");
    ASSERT_EQ(1, Call(T, tcSetFieldValue, {tc, f, id}));
  }
  // A new record that was never written disappears on delete.
  ASSERT_TRUE(Do(tc, tcInsertAfter));
  EXPECT_TRUE(Do(tc, tcDelete));
  EXPECT_TRUE(Do(tc, tcEndEdit));
  EXPECT_EQ(3u, Count("LINES"));
  EXPECT_TRUE(Do(tc, tcHome));
  long expect = 1;
  do EXPECT_EQ(expect++, Id(tc));
  while (Do(tc, tcNext));
  EXPECT_EQ(4, expect);
}

TEST_F(TCursorTest, ArraysToAndFromTheRecord) {
  Create("ORDERS", 1);
  Val tc(T);
  ASSERT_TRUE(Open(tc, "ORDERS"));
  Val arr(kelClassArray);
  ASSERT_EQ(1, Call(T, tcCopyToArray, {tc, arr}));
  ASSERT_EQ(3u, kelArrayCount(arr));
  EXPECT_EQ(1, kelLongIntValue(kelArrayElementAt(arr, 0, 0)));
  EXPECT_STREQ("N1", kelTextOf(kelArrayElementAt(arr, 1, 0)));
  // Outside edit mode the copy into the record is an error; an empty Array fails the method.
  EXPECT_TRUE(Fails(T, tcCopyFromArray, {tc, arr}));
  ASSERT_TRUE(Do(tc, tcEdit));
  kelAssignString(kelArrayElementAt(arr, 1, 0), "Changed");
  kelAssignDouble(kelArrayElementAt(arr, 2, 0), 7.25);
  ASSERT_EQ(1, Call(T, tcCopyFromArray, {tc, arr}));
  ASSERT_TRUE(Do(tc, tcEndEdit));
  EXPECT_DOUBLE_EQ(7.25, Amount(tc));
  Val empty(kelClassArray);
  EXPECT_TRUE(Fails(T, tcCopyFromArray, {tc, empty}));
  EXPECT_EQ(kMethodFailed, int(Codes().back()));
}

// A fixed Array takes as many fields as it has elements; an Array with an unassigned element
// stores nothing (35146). A DynArray takes the fields under their names and gives the record
// the value under each field's name, or else under its number.
TEST_F(TCursorTest, FixedArraysAndDynArraysToAndFromTheRecord) {
  Create("ORDERS", 1);
  Val tc(T);
  ASSERT_TRUE(Open(tc, "ORDERS"));
  Val fixed(kelClassArray);
  kelDestroy(fixed);
  kelInitArrayOf(fixed, kelClassAnyType, 2);
  ASSERT_EQ(1, Call(T, tcCopyToArray, {tc, fixed}));
  ASSERT_EQ(2u, kelArrayCount(fixed));
  EXPECT_STREQ("N1", kelTextOf(kelArrayElementAt(fixed, 1, 0)));
  ASSERT_TRUE(Do(tc, tcEdit));
  Val gap(kelClassArray);
  kelDestroy(gap);
  kelInitArrayOf(gap, kelClassAnyType, 3);
  kelAssignLong(kelArrayElementAt(gap, 0, 0), 1);
  kelAssignDouble(kelArrayElementAt(gap, 2, 0), 9);
  EXPECT_EQ(0, Call(T, tcCopyFromArray, {tc, gap}));
  EXPECT_EQ((std::vector<DWORD>{kArrayMismatch, kCtxTCursor}), Codes());
  EXPECT_DOUBLE_EQ(1.5, Amount(tc));

  Val dyn(kelClassDynArray);
  ASSERT_EQ(1, Call(T, tcCopyToDynArray, {tc, dyn}));
  EXPECT_EQ(3u, kelDynCount(dyn));
  ASSERT_NE(nullptr, kelDynFind(dyn, "name"));
  EXPECT_STREQ("N1", kelTextOf(kelDynFind(dyn, "name")));
  // Field 3 by its number, field 2 by its name (in any case); Id is not given and stays.
  Val in(kelClassDynArray), v(kelClassAnyType), t(kelClassString);
  kelAssignDouble(v, 8.5);
  kelDynSetItem(in, "3", v);
  kelAssignString(t, "ByName");
  kelDynSetItem(in, "NAME", t);
  ASSERT_EQ(1, Call(T, tcCopyFromDynArray, {tc, in}));
  ASSERT_TRUE(Do(tc, tcEndEdit));
  EXPECT_DOUBLE_EQ(8.5, Amount(tc));
  EXPECT_EQ(1, Id(tc));
  Val f(kelClassSmallInt), name(kelClassAnyType);
  SetLong(f, 2);
  Call(T, tcFieldValue, {tc, f, name});
  EXPECT_STREQ("ByName", kelTextOf(name));
  // A DynArray that names no field stores nothing and fails with 35146; outside edit mode the
  // copy into the record is an error.
  ASSERT_TRUE(Do(tc, tcEdit));
  Val none(kelClassDynArray);
  kelDynSetItem(none, "Nothing", v);
  EXPECT_EQ(0, Call(T, tcCopyFromDynArray, {tc, none}));
  EXPECT_EQ((std::vector<DWORD>{kArrayMismatch, kCtxTCursor}), Codes());
  ASSERT_TRUE(Do(tc, tcEndEdit));
  EXPECT_TRUE(Fails(T, tcCopyFromDynArray, {tc, in}));
  EXPECT_EQ((std::vector<DWORD>{kNotInEdit, kCtxTCursor}), Codes());
}

// insertRecord with another cursor copies its record into the new one; a cursor with no record
// to copy leaves nothing to write: the warning stays and the method answers false.
TEST_F(TCursorTest, InsertRecordFromACursorWithoutARecordAnswersFalse) {
  Create("ORDERS", 2);
  Create("EMPTY", 0);
  Create("COPY", 0);
  Val tc(T), full(T), empty(T);
  ASSERT_TRUE(Open(tc, "COPY"));
  ASSERT_TRUE(Open(full, "ORDERS"));
  ASSERT_TRUE(Open(empty, "EMPTY"));
  ASSERT_TRUE(Do(tc, tcEdit));
  EXPECT_EQ(0, Call(T, tcInsertFrom, {tc, empty}));
  EXPECT_EQ((std::vector<DWORD>{kReadNonexistent, kCtxTCursor}), Codes());
  ASSERT_TRUE(Do(tc, tcEndEdit));
  EXPECT_EQ(0u, Count("COPY"));
  ASSERT_TRUE(Do(tc, tcEdit));
  EXPECT_EQ(1, Call(T, tcInsertFrom, {tc, full}));
  ASSERT_TRUE(Do(tc, tcEndEdit));
  EXPECT_EQ(1u, Count("COPY"));
  EXPECT_EQ(1, Id(tc));
  EXPECT_DOUBLE_EQ(1.5, Amount(tc));
}

// The field-reference hooks of TCursor turn a UIObject value into a binding of one field: a
// blank name binds nothing; number 0 logs 35091 and stops with 35156; the binding reads the
// current record each time, and of the properties it has only Value.
TEST_F(TCursorTest, FieldBindingsByNameAndNumber) {
  Create("ORDERS", 2);
  Val tc(T), name(kelClassString), number(kelClassSmallInt), target(kelClassUIObject), out(kelClassAnyType);
  ASSERT_TRUE(Open(tc, "ORDERS"));
  using Bind = int (*)(kelDatum*, kelDatum*, kelDatum*);
  auto bind = [&](int slot, kelDatum* selector) { return kelSlotOf<Bind>(tc, slot)(tc, selector, target); };
  auto stops = [&](auto f) {
    try {
      f();
    } catch (const kelexec::kelScriptFailure&) {
      return true;
    } catch (const kelScriptError&) {
      return true;
    }
    return false;
  };
  SetText(name, "");
  EXPECT_EQ(0, bind(341, name));
  EXPECT_EQ(int(kelClassUIObject), kelGetClassId(target));  // no binding made
  SetLong(number, 0);
  EXPECT_TRUE(stops([&] { bind(342, number); }));
  EXPECT_EQ((std::vector<DWORD>{35091, 35156}), Codes());
  SetText(name, "amount");
  EXPECT_EQ(1, bind(kelSlotBindAny, name));
  EXPECT_EQ(67, kelGetClassId(target));
  kelCallProperty(kelSlotGetPropertyAny, target, 88, out);
  ASSERT_EQ(kelClassNumber, out.v()->classId);
  EXPECT_DOUBLE_EQ(1.5, static_cast<kelNumber*>(out.v())->value);
  ASSERT_TRUE(Do(tc, tcNext));
  kelConvertInto(target, out);
  EXPECT_DOUBLE_EQ(3, static_cast<kelNumber*>(out.v())->value);
  EXPECT_EQ(34887, [&] {
    try {
      kelCallProperty(kelSlotGetPropertyAny, target, 77, out);
    } catch (const kelScriptError& e) {
      return e.messageId;
    }
    return 0;
  }());
  // The Value property writes in edit mode and refuses outside it, leaving the cursor open.
  Val v(kelClassNumber);
  kelAssignDouble(v, 6.5);
  EXPECT_TRUE(stops([&] { kelCallProperty(kelSlotPutPropertyAny, target, 88, v); }));
  EXPECT_EQ(kNotInEdit, int(Codes().back()));
  ASSERT_TRUE(Do(tc, tcEdit));
  kelCallProperty(kelSlotPutPropertyAny, target, 88, v);
  ASSERT_TRUE(Do(tc, tcEndEdit));
  EXPECT_DOUBLE_EQ(6.5, Amount(tc));
}

TEST_F(TCursorTest, AttachToAHandleTakesOnlyLiveCursors) {
  Create("ORDERS", 2);
  Val tc(T), other(T), handle(kelClassLongInt);
  ASSERT_TRUE(Open(tc, "ORDERS"));
  ASSERT_TRUE(Do(tc, tcNext));
  Call(T, tcHandle, {tc}, handle);
  ASSERT_NE(0, kelLongIntValue(handle));
  ASSERT_EQ(1, Call(T, tcAttachHandle, {other, handle}));
  EXPECT_EQ(2, Id(other));
  // A number that is no live cursor of the engine is refused, not followed.
  for (long bad : {0L, 12345L, 0x7FFFFFFFL, long(kelLongIntValue(handle)) + 977}) {
    SCOPED_TRACE(bad);
    Val n(kelClassLongInt), fresh(T);
    SetLong(n, bad);
    EXPECT_TRUE(Fails(T, tcAttachHandle, {fresh, n}));
    EXPECT_EQ(0, Call(T, tcIsAssigned, {fresh}));
  }
  // attach(TCursor) shares the record position.
  Val third(T);
  ASSERT_EQ(1, Call(T, tcAttachCursor, {third, tc}));
  EXPECT_EQ(2, Id(third));
}

TEST_F(TCursorTest, UpdateRecordDeletesTheStartingRecordOnlyWithDeleteRights) {
  Create("ORDERS", 3);
  Val tc(T);
  ASSERT_TRUE(Open(tc, "ORDERS"));
  ASSERT_TRUE(Do(tc, tcEdit));
  // Record 1 takes the key of record 2: the record of key 2 is overwritten and record 1 goes.
  Val f(kelClassString), key(kelClassLongInt);
  SetText(f, "Id");
  SetLong(key, 2);
  CursorObj* c = cursorOf(tc);
  const DWORD rights = c->link->cursorProps.rights;
  ASSERT_EQ(1, Call(T, tcSetFieldValue, {tc, f, key}));
  c->link->cursorProps.rights = rights & ~DWORD(0x8);  // no delete rights
  EXPECT_FALSE(Do(tc, tcUpdate));
  EXPECT_EQ(3u, Count("ORDERS"));
  std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(kNoRights)));
  c->link->cursorProps.rights = rights;
  EXPECT_TRUE(Do(tc, tcUpdate));
  EXPECT_EQ(2u, Count("ORDERS"));
  EXPECT_TRUE(Do(tc, tcEndEdit));
}

// canLockRecord on a probe that fails (the record was deleted through another cursor): the
// probe's code is warned and the answer is false, so no change starts on the record.
TEST_F(TCursorTest, CanLockRecordAnswersFalseWhenTheProbeFails) {
  Create("ORDERS", 3);
  Val a(T), b(T);
  ASSERT_TRUE(Open(a, "ORDERS"));
  ASSERT_TRUE(Open(b, "ORDERS"));
  ASSERT_EQ(1, Id(a));
  ASSERT_TRUE(Do(b, tcEdit));
  ASSERT_TRUE(Do(b, tcDelete));
  ASSERT_TRUE(Do(b, tcEndEdit));
  ASSERT_EQ(2u, Count("ORDERS"));
  clearStack();
  CursorObj* c = cursorOf(a);
  EXPECT_FALSE(c->canLockRecord());
  const std::vector<DWORD> codes = Codes();
  ASSERT_EQ(1u, codes.size());
  EXPECT_EQ(DWORD(ZQE_DELETED), codes[0]);
}

// The holder of a record lock in a second process: started as this test program with a filter
// that runs only it.
TEST(TCursorLockHolder, HoldsTheFirstRecord) {
  const char* dir = getenv("KELDB_LOCK_DIR");
  if (!dir) GTEST_SKIP() << "runs only as the second process of the lock test";
  // The engine keeps its users' file in the folder it starts in: the test's own.
  ASSERT_EQ(0, chdir(getenv("KELDB_LOCK_HOST")));
  ASSERT_EQ(ZQE_OK, ZqeInit(nullptr));
  hZqeDb d = 0;
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(dir, "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &d));
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(d, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
  ASSERT_EQ(ZQE_OK, ZqeGetRecord(c, 1, rec.data(), nullptr));
  std::string ready = std::string(getenv("KELDB_LOCK_HOST")) + "/ready";
  std::ofstream(ready) << "1";
  std::string done = std::string(getenv("KELDB_LOCK_HOST")) + "/done";
  for (int i = 0; i < 600 && access(done.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ZqeCloseCursor(&c);
  ZqeCloseDatabase(&d);
  ZqeExit();
}

TEST_F(TCursorTest, ARecordAnotherProcessHoldsIsRefusedAfterTheRetryPeriod) {
  Create("ORDERS", 2);
  const pid_t pid = StartLockHolder();
  ASSERT_NE(0, pid);

  Val period(kelClassSmallInt);
  SetLong(period, 1);
  ASSERT_EQ(1, Call(kelClassSession, seSetRetry, {period}));
  Val tc(T);
  ASSERT_TRUE(Open(tc, "ORDERS"));
  ASSERT_TRUE(Do(tc, tcEdit));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Do(tc, tcLockRecord));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, 0.9);
  EXPECT_EQ((std::vector<DWORD>{ZQE_LOCKED, kCtxTCursor}), Codes());
  // The record the other process does not hold locks at once.
  EXPECT_TRUE(Do(tc, tcNext));
  EXPECT_TRUE(Do(tc, tcLockRecord));
  EXPECT_TRUE(Do(tc, tcUnlockRecord));
  EXPECT_FALSE(Do(tc, tcUnlockRecord));
  EXPECT_EQ((std::vector<DWORD>{kNotLocked, kCtxTCursor}), Codes());
  EXPECT_TRUE(StopLockHolder(pid));
}

TEST_F(TCursorTest, SecondCursorOfTheSessionCannotStoreIntoALockedRecord) {
  Create("ORDERS", 1);
  Val a(T), b(T);
  ASSERT_TRUE(Open(a, "ORDERS"));
  ASSERT_TRUE(Open(b, "ORDERS"));
  ASSERT_TRUE(Do(a, tcEdit));
  ASSERT_TRUE(Do(b, tcEdit));
  ASSERT_TRUE(Store(a, "Amount", 5));
  EXPECT_FALSE(Store(b, "Amount", 6));
  std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(kLockedInSession)));
  EXPECT_TRUE(Do(a, tcEndEdit));
  EXPECT_TRUE(Store(b, "Amount", 6));
  EXPECT_TRUE(Do(b, tcEndEdit));
  EXPECT_TRUE(Do(a, tcHome));
  EXPECT_DOUBLE_EQ(6, Amount(a));
}

}  // namespace tcursor_test
}  // namespace keldbtest
