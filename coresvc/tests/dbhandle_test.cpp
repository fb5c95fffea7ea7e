// Alias records and their databases: the list from the engine, opening and sharing a
// database, the read-only retry, client opens per window, and opening a table with its
// database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "dbfixture.h"

using coresvc::db::Engine;

namespace dbhandle_test {

// Global, so it outlives a test; SetUp empties it. It holds the mode of the opens that went
// through RefusingOpen, in call order, and nothing opened before a test installs that function.
std::vector<WORD> openModes;
int refusals = 0;  // opens the played engine refuses with 10500

// Played in place of the engine's open. The mode is noted before the decision, so a refused
// attempt is listed too. With refusals at 1, an open in mode 0 returns 10500 and leaves db
// unwritten; a following open in mode 1 goes to the real engine, which makes the list 0, 1.
ZqeResult WINAPI RefusingOpen(const char* name, const char* type, WORD mode, WORD share, const char* password,
                              WORD count, const ZqeFieldDesc* descs, const void* values, hZqeDb* db) {
  openModes.push_back(mode);
  // Mode 1 never uses up a refusal, so a read-only retry gets through whatever the counter holds.
  if (mode == 0 && refusals > 0) {
    refusals--;
    return 10500;
  }
  return ZqeOpenDatabase(name, type, mode, share, password, count, descs, values, db);
}

// The properties are the real ones of the cursor except for the table type, which is overwritten
// whatever the engine answered.
ZqeResult WINAPI TextTableProps(hZqeCur cur, ZqeCursorProps* props) {
  ZqeResult r = ZqeGetCursorProps(cur, props);
  std::strcpy(props->tableType, "ASCIIDRV");
  return r;
}

class Databases : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    openModes.clear();
    refusals = 0;
    StartOrFail();
    OpenErrorStack(app);
  }
  // The error stack hangs on app, so it is closed and emptied before the base fixture takes its
  // own things down.
  void TearDown() override {
    CloseErrorStackNoShow(app, nullptr);
    ClearErrorStack(app);
    DbTest::TearDown();
  }
  // Goes straight to the engine rather than through the alias services, so the open counts the
  // tests check are untouched. A failed ASSERT here leaves just this helper; the calling test goes
  // on.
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
};

TEST_F(Databases, TheListStartsWithTheHiddenEntryAndIsSorted) {
  ASSERT_NE(nullptr, session->aliases);
  EXPECT_STREQ("", session->aliases->desc.name);
  EXPECT_EQ(DWORD(VNMA_HIDDEN | VNMA_BUILTIN), session->aliases->flags & (VNMA_HIDDEN | VNMA_BUILTIN));
  EXPECT_STREQ("STANDARD", session->aliases->desc.dbType);
  ASSERT_NE(nullptr, VNMaddAlias(session, "beta", "", other.c_str()));
  ASSERT_NE(nullptr, VNMaddAlias(session, "Alpha", "", other.c_str()));
  // Starts after the head, whose empty name is checked above. "beta" was added before "Alpha", so
  // plain appending would fail here.
  for (VNMAlias* a = session->aliases->next; a && a->next; a = a->next)
    EXPECT_LE(lstrcmpA(a->desc.name, a->next->desc.name), 0) << a->desc.name << " " << a->next->desc.name;
  EXPECT_EQ(session->aliases, VNMfindDB(session, ""));
  EXPECT_EQ(nullptr, VNMfindDB(nullptr, "WORK"));
  // Lookup accepts the name between colons and ignores case.
  EXPECT_NE(nullptr, VNMfindDB(session, ":work:"));
  EXPECT_NE(nullptr, VNMfindDB(session, "ALPHA"));
}

// One handle with a count: the opens bring it to 2, the closes return what is left, 1 and then 0,
// and the record's handle becomes zero with the last one.
TEST_F(Databases, OpenTwiceSharesTheHandle) {
  hZqeDb first = 0, second = 0;
  ASSERT_EQ(0, VNMopenDatabase(session, "WORK", nullptr, 0, 0, 0, nullptr, &first));
  ASSERT_EQ(0, VNMopenDatabase(session, ":WORK:", nullptr, 1, 1, 0, nullptr, &second));
  EXPECT_EQ(first, second);
  VNMAlias* a = VNMfindDBbyHandle(session, first);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(2, a->openCount);
  EXPECT_EQ(0, a->openMode);  // the second open kept the first one's mode
  char dir[262] = "";
  ASSERT_EQ(ZQE_OK, ZqeGetDirectory(first, 0, dir));
  EXPECT_EQ(0, lstrcmpiA(work.c_str(), dir));
  EXPECT_EQ(1, VNMcloseDatabase(session, first));
  EXPECT_EQ(first, a->db);
  EXPECT_EQ(0, VNMcloseDatabase(session, first));
  EXPECT_EQ(0u, a->db);
  // The answer 0 is also that of a last close, so it does not tell a caller that the handle was
  // known.
  EXPECT_EQ(0, VNMcloseDatabase(session, 0x1234));  // unknown: nothing changes
  EXPECT_EQ(VNM_CANNOT_OPEN_DB, VNMreOpenDatabase(session, 0x1234));
  // A failed open writes zero to the caller's handle.
  EXPECT_EQ(VNM_INVALID_ALIAS, VNMopenDatabase(session, "nowhere", nullptr, 0, 0, 0, nullptr, &first));
  EXPECT_EQ(0u, first);
  EXPECT_EQ(VNM_INVALID_DRIVER, VNMopenDB(session, "nowhere", 0));
}

TEST_F(Databases, ARefusedReadWriteOpenIsRepeatedReadOnly) {
  Engine().openDatabase = RefusingOpen;
  refusals = 1;
  hZqeDb db = 0;
  ASSERT_EQ(0, VNMopenDatabase(session, "WORK", nullptr, 0, 0, 0, nullptr, &db));
  EXPECT_EQ((std::vector<WORD>{0, 1}), openModes);
  // The record keeps the mode that succeeded, not the one asked for.
  EXPECT_EQ(1, VNMfindDBbyHandle(session, db)->openMode);
  EXPECT_EQ(0, app->errorStack.count);  // the refusal was cleared with the retry
  VNMcloseDatabase(session, db);
}

TEST_F(Databases, APasswordIsHeldOnlyUntilTheOpen) {
  ASSERT_EQ(0, VNMsetDBPassword(session, "WORK", "secret"));
  VNMAlias* a = VNMfindDB(session, "WORK");
  ASSERT_NE(nullptr, a->password);
  hZqeDb db = 0;
  ASSERT_EQ(0, VNMopenDatabase(session, "WORK", nullptr, 0, 0, 0, nullptr, &db));
  EXPECT_EQ(nullptr, a->password);
  VNMcloseDatabase(session, db);
  // A null password gets the same code as an unknown alias, even though WORK exists.
  EXPECT_EQ(VNM_INVALID_ALIAS, VNMsetDBPassword(session, "WORK", nullptr));
  EXPECT_EQ(VNM_INVALID_ALIAS, VNMsetDBPassword(session, "nowhere", "x"));
}

// Each open belongs to a window. WORK goes from 1 to 2 with the clone, back to 1 when the first
// window closes, stays 1 through the reassignment, and reaches 0 with the last close.
TEST_F(Databases, ClientOpensFollowTheirWindow) {
  HWND one = desk->addChild("one"), two = desk->addChild("two");
  hZqeDb db = 0;
  ASSERT_EQ(0, VNMopenClientDB(session, one, "WORK", &db));
  // The handle may be left out; the open is still counted for the window.
  ASSERT_EQ(0, VNMopenClientDB(session, one, "PRIV", nullptr));
  VNMAlias* work = VNMfindDB(session, "WORK");
  VNMAlias* privAlias = VNMfindDB(session, "PRIV");
  VNMcloneClientDBs(session, one, two);
  EXPECT_EQ(2, work->openCount);
  EXPECT_EQ(2, privAlias->openCount);
  VNMcloseClientDBs(session, one);
  EXPECT_EQ(1, work->openCount);
  VNMreassignClientDBs(session, two, one);
  VNMcloseClientDBs(session, two);  // nothing left under the old window
  EXPECT_EQ(1, work->openCount);
  VNMcloseClientDBs(session, one);
  EXPECT_EQ(0, work->openCount);
  EXPECT_EQ(0, privAlias->openCount);
  EXPECT_EQ(0, session->clientCount);
  EXPECT_EQ(nullptr, session->clients);
}

TEST_F(Databases, TableWithItsDatabase) {
  CreateTable("ORDERS");
  hZqeDb db = 0;
  hZqeCur cursor = 0;
  ASSERT_EQ(0, VNMopenDBandTable(session, "orders.db", nullptr, &db, &cursor, 0));
  EXPECT_NE(0u, cursor);
  EXPECT_EQ(1, VNMfindDBbyHandle(session, db)->openCount);
  // The cursor and the database are separate holds, so both have to be given back.
  ZqeCloseCursor(&cursor);
  VNMcloseDatabase(session, db);

  // A plain text table is refused and leaves no open database.
  Engine().cursorProps = TextTableProps;
  // The type is read from a cursor, so the refusal has to undo the opens made on the way: both
  // outputs are zero and WORK is back at no opens.
  EXPECT_EQ(VNM_UNRECOGNIZED_TABLE, VNMopenDBandTableEx(session, "orders.db", nullptr, &db, &cursor, 0, 0, 0));
  EXPECT_EQ(0u, db);
  EXPECT_EQ(0u, cursor);
  EXPECT_EQ(0, VNMfindDB(session, "WORK")->openCount);

  EXPECT_NE(0, VNMopenDBandTableEx(session, "missing.db", nullptr, &db, &cursor, 0, 0, 0));
  EXPECT_EQ(0u, db);
  EXPECT_EQ(0, VNMfindDB(session, "WORK")->openCount);
}

}  // namespace dbhandle_test
