// Sessions and their table locks: creation, options, placing, changing and releasing
// locks in the engine, second table names and the answer-field lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "dbfixture.h"

using coresvc::db::Engine;

namespace dbsession_test {

// Each recorder adds its entry before it refuses or forwards the call, so refused calls show here
// too. The tests compare the whole vector, order included, and clear it before a step they want to
// see alone.
std::vector<std::string> calls;
// Zero refuses nothing as long as no caller asks for kind 0.
WORD failAcquireKind = 0;  // a lock kind the played engine refuses
// Affects only opens with a nonzero share; shared opens still reach the engine.
bool failExclusiveOpen = false;

ZqeResult WINAPI RecordedAcquire(hZqeCur cur, WORD kind) {
  calls.push_back("acquire " + std::to_string(kind));
  if (kind == failAcquireKind) return ZQE_LOCKED;
  return ZqeAcquireTableLock(cur, kind);
}
ZqeResult WINAPI RecordedRelease(hZqeCur cur, WORD all, WORD kind) {
  calls.push_back("release " + std::to_string(kind) + (all ? " all" : ""));
  return ZqeReleaseTableLock(cur, all, kind);
}
ZqeResult WINAPI RecordedOpen(hZqeDb db, const char* name, const char* type, const char* index, const char* tag,
                              WORD id, WORD mode, WORD share, WORD xlt, WORD uni, const void* params, hZqeCur* cur) {
  calls.push_back(std::string("open ") + (share ? "exclusive" : "shared"));
  if (share && failExclusiveOpen) return ZQE_TABLEINUSE;
  return ZqeOpenTable(db, name, type, index, tag, id, mode, share, xlt, uni, params, cur);
}

class TableLocks : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    calls.clear();
    failAcquireKind = 0;
    failExclusiveOpen = false;
    StartOrFail();
    CreateTable("ORDERS");
    // From here on, locks and opens made through the engine's function table are recorded and then
    // passed to the real functions. CreateTable calls the Zqe functions directly and so leaves no
    // entries.
    Engine().acquireTableLock = RecordedAcquire;
    Engine().releaseTableLock = RecordedRelease;
    Engine().openTable = RecordedOpen;
    OpenErrorStack(app);  // failures stay on the stack for the test to read
  }
  void TearDown() override {
    // Undoes the OpenErrorStack of SetUp before the base class takes the rest down.
    CloseErrorStackNoShow(app, nullptr);
    ClearErrorStack(app);
    DbTest::TearDown();
  }
  // Returns void because the ASSERT macros need that. The one field descriptor lives on this stack
  // frame, which is enough since the block is used only during the create call.
  void CreateTable(const char* name) {
    hZqeDb db = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    ZqeFieldDesc field;
    std::memset(&field, 0, sizeof field);
    std::strcpy(field.name, "Id");
    field.type = ZQE_FLD_LONG;
    ZqeCreateBlock block;
    std::memset(&block, 0, sizeof block);
    std::strcpy(block.tableName, name);
    std::strcpy(block.tableType, "VANDREL");
    block.fieldCount = 1;
    block.fields = &field;
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &block));
    ZqeCloseDatabase(&db);
  }
  // Drops the return code. A result of 0 may therefore mean a record that holds nothing or no
  // record at all, and a test that must tell them apart also looks at session->locks.
  LONG TypeOf(const char* table) {
    LONG type = -1;
    VNMtableLockType(session, table, &type);
    return type;
  }
};

TEST_F(TableLocks, NothingToReleaseCreatesNothing) {
  EXPECT_EQ(0, VNMlockTable(session, "orders.db", nullptr, 0, 0));
  EXPECT_EQ(nullptr, session->locks);
  // The 7 shows that the failing call still writes the type, as 0.
  LONG type = 7;
  EXPECT_EQ(VNM_INVALID_TABLE, VNMtableLockType(session, "orders.db", &type));
  EXPECT_EQ(0, type);
  EXPECT_TRUE(calls.empty());
}

TEST_F(TableLocks, ANewLockIsTakenBeforeTheOldOneIsGivenUp) {
  ASSERT_EQ(0, VNMlockTable(session, "orders.db", "mine", 1, 0));
  // A null tag leaves the tag of the first call in place, and the other letter case still finds
  // the same record.
  ASSERT_EQ(0, VNMlockTable(session, "ORDERS.DB", nullptr, 2, 0));  // the same table
  // One open serves both types: going from 1 to 2 keeps the cursor, and the table is never without
  // a lock in between.
  EXPECT_EQ((std::vector<std::string>{"open shared", "acquire 1", "acquire 2", "release 1"}), calls);
  EXPECT_EQ(2, TypeOf(":work:orders.db"));
  ASSERT_NE(nullptr, session->locks);
  EXPECT_STREQ("mine", session->locks->tag);
  EXPECT_EQ(nullptr, session->locks->next);

  // A refused lock of type 1 keeps the lock of type 2.
  calls.clear();
  failAcquireKind = 1;
  EXPECT_EQ(ZQE_LOCKED, VNMlockTable(session, "orders.db", nullptr, 1, 0));
  // No release follows the refused acquire, which is why type 2 is still held.
  EXPECT_EQ((std::vector<std::string>{"acquire 1"}), calls);
  EXPECT_EQ(2, TypeOf("orders.db"));
  EXPECT_EQ(1, app->errorStack.count);

  calls.clear();
  EXPECT_EQ(0, VNMlockTable(session, "orders.db", nullptr, 0, 0));
  // Type 0 gives the lock up with the all flag set, and the record goes with it.
  EXPECT_EQ((std::vector<std::string>{"release 2 all"}), calls);
  EXPECT_EQ(nullptr, session->locks);
}

TEST_F(TableLocks, ExclusiveReopensAndTypeFiveIsFour) {
  ASSERT_EQ(0, VNMlockTable(session, "orders.db", nullptr, 2, 0));
  calls.clear();
  ASSERT_EQ(0, VNMlockTable(session, "orders.db", nullptr, 5, 0));
  // The exclusive open is itself the lock, so no acquire is recorded for type 4.
  EXPECT_EQ((std::vector<std::string>{"open exclusive"}), calls);
  EXPECT_EQ(4, TypeOf("orders.db"));
  // Back to shared with an open that holds no engine lock.
  calls.clear();
  ASSERT_EQ(0, VNMlockTable(session, "orders.db", nullptr, 3, 0));
  EXPECT_EQ((std::vector<std::string>{"open shared"}), calls);
  EXPECT_EQ(3, TypeOf("orders.db"));
  // An exclusive open that fails leaves the old record with nothing held.
  failExclusiveOpen = true;
  EXPECT_EQ(ZQE_TABLEINUSE, VNMlockTable(session, "orders.db", nullptr, 4, 0));
  // Unlike a refused acquire, which keeps the old type, a failed exclusive open drops type 3 to 0.
  EXPECT_EQ(0, TypeOf("orders.db"));
  ASSERT_NE(nullptr, session->locks);
}

// The record is removed here because this same call made it; a record that was there before a
// failed open stays.
TEST_F(TableLocks, ANewRecordWhoseOpenFailsIsRemoved) {
  EXPECT_EQ(ZQE_NOSUCHTABLE, VNMlockTable(session, "missing.db", nullptr, 1, 0));
  EXPECT_EQ(nullptr, VNMfindTbl(session, "missing.db"));
  EXPECT_EQ(nullptr, session->locks);
  DWORD code = 0;
  LONG isError = 0;
  LPSTR text = nullptr;
  LONG native = 0;
  ASSERT_EQ(1, app->errorStack.count);
  GetErrorStack(app, 0, &code, &isError, &text, &native);
  EXPECT_EQ(DWORD(ZQE_NOSUCHTABLE), code);
  // The database the record opened is closed again.
  VNMAlias* project = VNMfindDB(session, "WORK");
  ASSERT_NE(nullptr, project);
  EXPECT_EQ(0, project->openCount);
}

// The user value carries a pointer to the visit counter. A nonzero return ends the walk and
// becomes the result of VNMenumVNMtbls.
LONG CountLocks(LONG_PTR user, VNMtbl* lock) {
  (*reinterpret_cast<int*>(user))++;
  return std::strcmp(lock->tag, "stop") == 0 ? 5 : 0;
}

TEST_F(TableLocks, FreeingAllAndWalking) {
  CreateTable("ITEMS");
  ASSERT_EQ(0, VNMlockTable(session, "orders.db", "stop", 3, 0));
  ASSERT_EQ(0, VNMlockTable(session, "items.db", nullptr, 1, 0));
  int visited = 0;
  EXPECT_EQ(5, VNMenumVNMtbls(session, CountLocks, reinterpret_cast<LONG_PTR>(&visited)));
  // Two records exist, but the walk meets orders.db first, its tag "stop" returns 5, and items.db
  // is not visited.
  EXPECT_EQ(1, visited);
  VNMfreeAllTables(session);
  EXPECT_EQ(nullptr, session->locks);
  EXPECT_EQ(0, VNMfindDB(session, "WORK")->openCount);
}

TEST_F(DbTest, SessionsOptionsAndSecondNames) {
  StartOrFail();
  VNMSession* script = VNMnewSession("script", 0, desk->window());
  ASSERT_NE(nullptr, script);
  EXPECT_EQ(0, VNMgetRetryPeriod(script));  // the engine's period was set to 10
  EXPECT_EQ(0u, script->flags & VNMS_ADOPTED);
  ASSERT_NE(nullptr, VNMfindDB(script, "WORK"));
  EXPECT_STREQ(work.c_str(), VNMfindDB(script, "WORK")->desc.phyName);
  EXPECT_EQ(0, VNMsetRetryPeriod(script, 3));
  EXPECT_EQ(3, VNMgetRetryPeriod(script));
  VNMfreeSession(script);
  // Makes the fixture's session the current one again after the script session is freed.
  EXPECT_EQ(0, VNMsetCurrSession(session));

  VNMsetBlankAsZero(session, 1);
  EXPECT_EQ(1, VNMgetBlankAsZero(session));
  EXPECT_EQ("TRUE", desk->setting("Properties", "BlankIsZero"));
  VNMsetBlankAsZero(session, 0);
  EXPECT_EQ("FALSE", desk->setting("Properties", "BlankIsZero"));
  EXPECT_EQ(session, VNMgetSession(desk->window()));

  char out[VNM_PATH_MAX + 8];
  std::string longName = "C:\\" + std::string(256, 'a');  // 259 characters
  EXPECT_EQ(0, VNMfullNameOf2nd(session, "orders.db", longName.c_str(), out));
  EXPECT_EQ(longName, out);
  // One more makes 260 characters, the first length that is refused.
  longName += 'a';
  EXPECT_EQ(VNM_NAME_TOO_LONG, VNMfullNameOf2nd(session, "orders.db", longName.c_str(), out));
  EXPECT_EQ(0, VNMfullNameOf2nd(session, "orders.db", "", out));
  EXPECT_STREQ("", out);
  // A second name without a folder takes the first table's folder, or the working folder when the
  // first has none, as in the next case.
  EXPECT_EQ(0, VNMfullNameOf2nd(session, "C:\\DATA\\orders.db", "lookup.db", out));
  EXPECT_STREQ("C:\\DATA\\lookup.db", out);
  EXPECT_EQ(0, VNMfullNameOf2nd(session, "orders.db", "lookup.db", out));
  EXPECT_EQ(work + "\\lookup.db", out);

  // The logical form keeps the alias as written instead of turning it into a path.
  EXPECT_STREQ(":WORK:lookup.db", VNMlogicalNameOf2nd(session, ":WORK:orders.db", "lookup.db", out));
  EXPECT_STREQ("lookup.db", VNMlogicalNameOf2nd(session, "orders.db", "lookup.db", out));
  EXPECT_STREQ("C:\\DATA\\lookup.db", VNMlogicalNameOf2nd(session, "C:\\DATA\\orders.db", "lookup.db", out));
  EXPECT_EQ(0, VNMstrip2ndName(session, "C:\\DATA\\orders.db", "C:\\DATA\\lookup.db", out));
  EXPECT_STREQ("lookup.db", out);
}

// An answer-field list of two entries, played.
struct AnswerField {
  BYTE bytes[80];
};
std::vector<AnswerField> answerFields;
size_t answerAt = 0;
// Marks the played list, so that PlayedNext and PlayedClose can pass every other cursor on to the
// engine.
const hZqeCur kAnswerList = 0x7777;

ZqeResult WINAPI PlayedAnswerFields(hZqeCur, hZqeCur* list) {
  *list = kAnswerList;
  // Each opening starts again at the first entry, so one lookup does not depend on where the last
  // one stopped.
  answerAt = 0;
  return ZQE_OK;
}
ZqeResult WINAPI PlayedNext(hZqeCur cur, WORD lock, BYTE* rec, void* props) {
  if (cur != kAnswerList) return ZqeGetNextRecord(cur, lock, rec, props);
  if (answerAt >= answerFields.size()) return ZQE_EOF;
  // Copies 80 bytes, so the caller's record buffer must hold at least that many.
  std::memcpy(rec, answerFields[answerAt++].bytes, sizeof(AnswerField));
  return ZQE_OK;
}
ZqeResult WINAPI PlayedClose(hZqeCur* cur) {
  // The played handle is not an engine cursor and must not reach ZqeCloseCursor.
  if (*cur == kAnswerList) {
    *cur = 0;
    return ZQE_OK;
  }
  return ZqeCloseCursor(cur);
}

TEST_F(DbTest, FieldInfoFindsTheEntryOrSaysNotFound) {
  answerFields.clear();
  for (WORD i = 1; i <= 2; i++) {
    AnswerField f;
    std::memset(&f, 0, sizeof f);
    f.bytes[0] = BYTE(i);
    WORD table = 1;
    // The lookup matches on two words: the field number at offset 68 and the table number at
    // offset 70. Byte 0 only tells the test which entry came back.
    std::memcpy(f.bytes + 68, &i, 2);
    std::memcpy(f.bytes + 70, &table, 2);
    answerFields.push_back(f);
  }
  Engine().openAnswerFields = PlayedAnswerFields;
  Engine().nextRecord = PlayedNext;
  Engine().closeCursor = PlayedClose;
  BYTE out[80];
  EXPECT_EQ(0, VNMfieldInfo(1, 1, 1, out));
  EXPECT_EQ(1, out[0]);
  // Entry 1 has field 1 and is passed over; entry 2 has field 2 and table 1, so its byte 0 gives
  // 2.
  EXPECT_EQ(0, VNMfieldInfo(1, 2, 1, out));
  EXPECT_EQ(2, out[0]);
  EXPECT_EQ(ZQE_NOTFOUND, VNMfieldInfo(1, 3, 1, out));
  // Field 1 exists, but only in table 1, so both entries are read and the end of the list becomes
  // ZQE_NOTFOUND.
  EXPECT_EQ(ZQE_NOTFOUND, VNMfieldInfo(1, 1, 2, out));
}

}  // namespace dbsession_test
