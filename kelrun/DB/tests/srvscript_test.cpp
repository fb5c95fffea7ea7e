// A compiled script over a table of a server alias, against a private PostgreSQL server
// started for the run: what the script makes, writes, changes and deletes is what psql sees.
#include <unistd.h>

#include "coresvc/dbconfig.h"
#include "coresvc/dberrtext.h"
#include "dbscript.h"
#include "testsupport/pgserver.h"
#include "uidriver/uidriver.h"

namespace keldbtest {
namespace srvscript_test {

pgtest::Server* gServer = nullptr;
bool gStarted = false;

class ServerScriptTest : public DbObjectTest {
 protected:
  static void SetUpTestSuite() {
    gServer = new pgtest::Server;
    gStarted = gServer->Start();
  }
  static void TearDownTestSuite() {
    delete gServer;  // stops the server, also after failed tests
    gServer = nullptr;
  }
  void SetUp() override {
    DbObjectTest::SetUp();
    ASSERT_TRUE(gStarted) << "the server script tests need a PostgreSQL server: " << gServer->error;
    ASSERT_NE(nullptr, VNMaddAlias(session, "SRV", "PGSQL", ""));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "SERVER NAME", gServer->socketDir.c_str()));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "PORT", std::to_string(gServer->port).c_str()));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "DATABASE NAME", "vrtest"));
    ASSERT_EQ(0, VNMsetDBparam(session, "SRV", "USER NAME", gServer->user));
    // The user has logged in: the alias's database stays open for the script's tables.
    ASSERT_EQ(0, VNMopenDBextended(session, "SRV", "PGSQL", 0, 0, gServer->password, 0, nullptr, nullptr, &server));
  }
  void TearDown() override {
    if (server) VNMcloseDatabase(session, server);
    DbObjectTest::TearDown();
  }
  hZqeDb server = 0;
};

// The lines of a script that log in to the server through a Session "other" of its own, as the
// Database d of its alias OTHER, from the procedure's argument `args` (OtherSessionArgs); the
// script declares se, d, p (a DynArray of Strings) and a (an Array of Strings).
#define SRVSCRIPT_OTHER_LOGIN                                              \
  "  args.breakApart(a, \"|\")\r\n"                                        \
  "  if not se.open(\"other\") then return -1 endIf\r\n"                   \
  "  p[\"SERVER NAME\"] = a[1]\r\n"                                        \
  "  p[\"PORT\"] = a[2]\r\n"                                               \
  "  p[\"DATABASE NAME\"] = \"vrtest\"\r\n"                                \
  "  p[\"USER NAME\"] = a[3]\r\n"                                          \
  "  if not se.addAlias(\"OTHER\", \"PGSQL\", p) then return -2 endIf\r\n" \
  "  p.empty()\r\n"                                                        \
  "  p[\"Password\"] = a[4]\r\n"                                           \
  "  if not d.open(\"OTHER\", se, p) then return -3 endIf\r\n"
std::string OtherSessionArgs() {
  return gServer->socketDir + "|" + std::to_string(gServer->port) + "|" + gServer->user + "|" + gServer->password;
}

TEST_F(ServerScriptTest, AScriptMakesFillsScansEditsAndDeletesAServerTable) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS stock; SELECT 'ok'"));
  DbScript s(
      "proc stock(name String) LongInt\r\n"
      "  var t Table tc TCursor i LongInt n LongInt sum LongInt endVar\r\n"
      "  t = create name with \"Item\" : \"A20\", \"Qty\" : \"I\", \"Price\" : \"$\" endCreate\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  for i from 1 to 1000\r\n"
      "    tc.insertRecord()\r\n"
      "    tc.Item = \"item \" + String(i)\r\n"
      "    tc.Qty = i\r\n"
      "    tc.Price = i * 0.5\r\n"
      "    if not tc.postRecord() then return -2 endIf\r\n"
      "  endFor\r\n"
      "  n = 0 sum = 0\r\n"
      "  scan tc :\r\n"
      "    n = n + 1\r\n"
      "    sum = sum + tc.Qty\r\n"
      "  endScan\r\n"
      "  if n <> 1000 or sum <> 500500 then return -3 endIf\r\n"
      "  if not tc.locate(\"Qty\", 500) then return -4 endIf\r\n"
      "  tc.Item = \"changed\"\r\n"
      "  tc.Qty = 5000\r\n"
      "  if not tc.postRecord() then return -5 endIf\r\n"
      "  if not tc.locate(\"Qty\", 1) then return -6 endIf\r\n"
      "  if not tc.deleteRecord() then return -7 endIf\r\n"
      "  tc.endEdit()\r\n"
      "  n = tc.nRecords()\r\n"
      "  tc.close()\r\n"
      "  return n\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(999, s.run("STOCK", ":SRV:stock"));
  EXPECT_EQ(gServer->Query("SELECT count(*), sum(\"Qty\"), sum(\"Price\"::numeric) FROM stock"), "999|504999|250249.50");
  EXPECT_EQ(gServer->Query("SELECT \"Item\", \"Price\"::numeric FROM stock WHERE \"Qty\" = 5000"), "changed|250.00");
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM stock WHERE \"Qty\" = 1 OR \"Item\" = 'item 500'"), "0");
  EXPECT_EQ(gServer->Query("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                           "'stock'::regclass AND attname = 'Item'"),
            "character varying(20)");
}

// A Database opened on the server alias with a "Password" parameter is a server database;
// a wrong password opens nothing; its transaction is the server's, and a rollback leaves
// the table as psql saw it.
TEST_F(ServerScriptTest, ADatabaseObjectOpensTheAliasWithItsPassword) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS kept; CREATE TABLE kept (id integer PRIMARY KEY, n integer); "
                                 "INSERT INTO kept SELECT g, g FROM generate_series(1, 5) g; SELECT 'ok'"));
  VNMcloseDatabase(session, server);  // the script logs in itself
  server = 0;
  DbScript s(
      "proc viaDatabase(pw String) LongInt\r\n"
      "  var d Database p DynArray[] String tc TCursor n LongInt endVar\r\n"
      "  p[\"Password\"] = pw\r\n"
      "  if not d.open(\"SRV\", p) then return -1 endIf\r\n"
      "  if not d.isSQLServer() then return -2 endIf\r\n"
      "  if not tc.open(\"kept\", d) then return -3 endIf\r\n"
      "  if not d.beginTransaction() then return -4 endIf\r\n"
      "  tc.edit()\r\n"
      "  if not tc.deleteRecord() then return -5 endIf\r\n"
      "  n = tc.nRecords()\r\n"
      "  if not d.rollbackTransaction() then return -6 endIf\r\n"
      "  n = n * 10 + tc.nRecords()\r\n"
      "  tc.close()\r\n"
      "  d.close()\r\n"
      "  return n\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  DWORD failure = 0;
  EXPECT_EQ(-1, s.run("VIADATABASE", "not the password", &failure));
  EXPECT_EQ(45, s.run("VIADATABASE", gServer->password));
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM kept"), "5");
}

// A Session started under a name is a session of its own: it defines the server alias with
// its parameters, a Database opened through it with the password is a connection of its own,
// and closing the Session closes the Database, its cursors and the connection. A table of
// the server locked by name is locked on the server (a write lock, then an exclusive one,
// which is the table held open alone) until it is unlocked.
TEST_F(ServerScriptTest, ASessionOfItsOwnOpensTheServerAndItsLocksAreTheServers) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS kept; CREATE TABLE kept (id integer PRIMARY KEY, n integer); "
                                 "INSERT INTO kept SELECT g, g FROM generate_series(1, 3) g; SELECT 'ok'"));
  auto connections = [] {
    std::string n;
    for (int i = 0; i < 100; i++) {  // a closed connection's server process may take a moment to end
      n = gServer->Query("SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'Vandrel (%'");
      if (n == "1") break;
      usleep(20000);
    }
    return n;
  };
  auto locks = [] {
    return gServer->Query("SELECT coalesce(string_agg(mode, ',' ORDER BY mode), '-') FROM pg_locks "
                          "WHERE relation = 'kept'::regclass AND granted");
  };
  DbScript s(
      "proc own(args String) LongInt\r\n"
      "  var se Session d Database p DynArray[] String a Array[] String tc TCursor n LongInt endVar\r\n"
      "  args.breakApart(a, \"|\")\r\n"
      "  if not se.open(\"own\") then return -1 endIf\r\n"
      "  p[\"SERVER NAME\"] = a[1]\r\n"
      "  p[\"PORT\"] = a[2]\r\n"
      "  p[\"DATABASE NAME\"] = \"vrtest\"\r\n"
      "  p[\"USER NAME\"] = a[3]\r\n"
      "  if not se.addAlias(\"MINE\", \"PGSQL\", p) then return -2 endIf\r\n"
      "  if se.getAliasProperty(\"MINE\", \"PORT\") <> a[2] then return -3 endIf\r\n"
      "  if not se.setRetryPeriod(3) or se.retryPeriod() <> 3 then return -4 endIf\r\n"
      "  p.empty()\r\n"
      "  p[\"Password\"] = a[4]\r\n"
      "  if not d.open(\"MINE\", se, p) then return -5 endIf\r\n"
      "  if not tc.open(\"kept\", d) then return -6 endIf\r\n"
      "  n = tc.nRecords()\r\n"
      "  se.close()\r\n"
      "  if d.isAssigned() or tc.isAssigned() then return -7 endIf\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc lockIt(word String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if not se.lock(\":SRV:kept\", word) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc unlockIt(word String) LongInt\r\n"
      "  var se Session endVar\r\n"
      "  se.open()\r\n"
      "  if not se.unlock(\":SRV:kept\", word) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ("1", connections());  // the fixture's own
  const std::string args = OtherSessionArgs();
  EXPECT_EQ(3, s.run("OWN", args.c_str()));
  EXPECT_EQ("1", connections());
  EXPECT_EQ(nullptr, VNMfindDB(session, "MINE"));  // the alias was the other session's

  EXPECT_EQ(1, s.run("LOCKIT", "Write"));
  EXPECT_EQ("ExclusiveLock", locks());
  EXPECT_EQ(1, s.run("UNLOCKIT", "Write"));
  EXPECT_EQ("-", locks());
  EXPECT_EQ(1, s.run("LOCKIT", "Exclusive"));
  EXPECT_NE(std::string::npos, locks().find("AccessExclusiveLock")) << locks();
  EXPECT_EQ(1, s.run("UNLOCKIT", "Exclusive"));
  EXPECT_EQ("-", locks());
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM kept"), "3");
}

// A record changed by another user after this cursor read it: the first change of another
// field locks the row on the server but keeps the record as read, so the post is refused and
// writes nothing; read again, the change goes in beside the other user's.
TEST_F(ServerScriptTest, APostOfARecordAnotherUserChangedSinceItWasReadIsRefused) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS kept; CREATE TABLE kept (id integer PRIMARY KEY, n integer, "
                                 "m integer); INSERT INTO kept VALUES (1, 1, 0), (2, 2, 0); SELECT 'ok'"));
  DbScript s(
      "proc changed(args String) LongInt\r\n"
      "  var se Session d Database p DynArray[] String a Array[] String tc TCursor other TCursor "
      "endVar\r\n" SRVSCRIPT_OTHER_LOGIN
      "  if not tc.open(\":SRV:kept\") or not other.open(\"kept\", d) then return -4 endIf\r\n"
      "  tc.edit()\r\n"
      "  if not tc.locate(\"id\", 1) then return -5 endIf\r\n"
      "  other.edit()\r\n"
      "  if not other.locate(\"id\", 1) then return -6 endIf\r\n"
      "  other.n = 10\r\n"
      "  if not other.postRecord() then return -7 endIf\r\n"
      "  other.endEdit()\r\n"
      "  tc.m = 5\r\n"
      "  if tc.postRecord() then return -8 endIf\r\n"
      "  tc.cancelEdit()\r\n"
      "  if tc.n <> 10 then return -9 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.m = 5\r\n"
      "  if not tc.postRecord() then return -10 endIf\r\n"
      "  tc.endEdit()\r\n"
      "  tc.close()\r\n"
      "  se.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string args = OtherSessionArgs();
  EXPECT_EQ(1, s.run("CHANGED", args.c_str()));
  EXPECT_EQ(gServer->Query("SELECT string_agg(n || '|' || m, ',' ORDER BY id) FROM kept"), "10|5,2|0");
}

// A script that edits another field of rows holding 64-bit integers leaves them as the
// server has them, the ends of the range and numbers past a double's exact range among them;
// a number a double holds reaches the script as that number.
TEST_F(ServerScriptTest, AnEditOfAnotherFieldLeavesBigintsWhole) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS bigs; CREATE TABLE bigs (id integer PRIMARY KEY, big bigint, "
                                 "note varchar(10)); INSERT INTO bigs VALUES (1, 9223372036854775807, 'a'), "
                                 "(2, -9223372036854775808, 'b'), (3, 9007199254740993, 'c'), (4, 123456789012, 'd'); "
                                 "SELECT 'ok'"));
  DbScript s(
      "proc edit(name String) LongInt\r\n"
      "  var tc TCursor i LongInt endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  for i from 1 to 4\r\n"
      "    if not tc.locate(\"id\", i) then return -2 endIf\r\n"
      "    tc.note = \"edited\"\r\n"
      "    if not tc.postRecord() then return -3 endIf\r\n"
      "  endFor\r\n"
      "  if tc.big <> 123456789012 then return -4 endIf\r\n"
      "  tc.endEdit()\r\n"
      "  tc.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1, s.run("EDIT", ":SRV:bigs"));
  EXPECT_EQ(gServer->Query("SELECT string_agg(concat_ws(':', id, big, note), ',' ORDER BY id) FROM bigs"),
            "1:9223372036854775807:edited,2:-9223372036854775808:edited,3:9007199254740993:edited,"
            "4:123456789012:edited");
}

// The create statement of a script names a server table and its fields with a double quote,
// a semicolon, spaces and mixed case in them: the server holds exactly those names, and the
// script's records, change and delete under them are what psql sees; nothing else changes.
TEST_F(ServerScriptTest, AScriptsNamesWithQuotesAndSemicolonsAreTheServersNames) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS victim; CREATE TABLE victim (id integer); INSERT INTO victim "
                                 "VALUES (1); SELECT 'ok'"));
  DbScript s(
      "proc odd(name String) LongInt\r\n"
      "  var t Table tc TCursor i LongInt n LongInt fKey String fQty String fNote String endVar\r\n"
      "  fKey = \"Part \" + chr(34) + \"No\" + chr(34) + \"; Id\"\r\n"
      "  fQty = \"Qty Left\"\r\n"
      "  fNote = \"N\" + chr(34) + \";DROP TABLE victim--\"\r\n"
      "  t = create name with fKey : \"I\", fQty : \"I\", fNote : \"A20\" endCreate\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  for i from 1 to 20\r\n"
      "    tc.insertRecord()\r\n"
      "    tc.(1) = i\r\n"
      "    tc.(2) = i * 10\r\n"
      "    tc.(3) = \"row \" + String(i)\r\n"
      "    if not tc.postRecord() then return -2 endIf\r\n"
      "  endFor\r\n"
      "  if not tc.locate(fKey, 7) then return -3 endIf\r\n"
      "  tc.(3) = \"changed; \" + chr(34) + \"x\" + chr(34)\r\n"
      "  if not tc.postRecord() then return -4 endIf\r\n"
      "  if not tc.locate(fQty, 80) then return -5 endIf\r\n"
      "  if not tc.deleteRecord() then return -6 endIf\r\n"
      "  tc.endEdit()\r\n"
      "  n = 0\r\n"
      "  scan tc :\r\n"
      "    n = n + tc.(2)\r\n"
      "  endScan\r\n"
      "  tc.close()\r\n"
      "  return n\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string table = "Odd \"Stock\"; DROP TABLE victim; --";
  EXPECT_EQ(2020, s.run("ODD", (":SRV:" + table).c_str()));
  const std::string from = " FROM public.\"Odd \"\"Stock\"\"; DROP TABLE victim; --\"";
  EXPECT_EQ(gServer->Query("SELECT string_agg(attname, '|' ORDER BY attnum) FROM pg_attribute WHERE attrelid = "
                           "'public.\"Odd \"\"Stock\"\"; DROP TABLE victim; --\"'::regclass AND attnum > 0 AND "
                           "attname <> 'zqe_row'"),
            "Part \"No\"; Id|Qty Left|N\";DROP TABLE victim--");
  EXPECT_EQ(gServer->Query("SELECT count(*), sum(\"Qty Left\")" + from), "19|2020");
  EXPECT_EQ(gServer->Query("SELECT \"N\"\";DROP TABLE victim--\"" + from + " WHERE \"Part \"\"No\"\"; Id\" = 7"),
            "changed; \"x\"");
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM victim"), "1");
}

// The records of a local table as the server's rows are read back below: "Id|Name|Amount",
// by Id, joined by ",".
std::string LocalRows(hZqeDb db, const char* name) {
  std::string out;
  for (const std::string& row : testsupport::ZqeTableRows(db, name)) out += (out.empty() ? "" : ",") + row;
  return out;
}
// The rows of ITEMS as Create makes it with five records.
const char* const kFiveItems = "1|N1|1.5,2|N2|3,3|N3|4.5,4|N4|6,5|N5|7.5";
std::string ServerRows(const char* table) {
  return gServer->Query(std::string("SELECT string_agg(concat_ws('|', \"Id\", \"Name\", \"Amount\"), ',' ORDER BY "
                                    "\"Id\") FROM ") +
                        table);
}
// Whether the server refuses two rows of one Id: the table's key is the server's.
bool ServerKeyed(const char* table) {
  return gServer->Query(std::string("INSERT INTO ") + table + " (\"Id\") VALUES (99), (99)").find("(failed)") == 0;
}

// Tables move between the machine and the server as they move between folders: a copy onto a
// server alias makes the server table with the fields, the key and every record; a copy back,
// and one on the server, do the same; an add merges by the key in both directions, and a table
// created like another with its key takes records added to it. psql sees every row.
TEST_F(ServerScriptTest, CopyAddAndCreateLikeMoveTablesBetweenTheMachineAndTheServer) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS items; DROP TABLE IF EXISTS items2; DROP TABLE IF EXISTS "
                                 "liked; SELECT 'ok'"));
  Create("ITEMS", 5);
  // MORE: Ids 4 to 7, two the server will have and two it will not.
  using testsupport::ZqeField;
  ASSERT_EQ(ZQE_OK,
            testsupport::MakeZqeTable(
                db, "MORE",
                {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20), ZqeField("Amount", ZQE_FLD_NUMBER)},
                {{"", {1}}}, {{"4", "M4", "40"}, {"5", "M5", "50"}, {"6", "M6", "60"}, {"7", "M7", "70"}}));
  DbScript s(
      "proc copyTo(names String) LongInt\r\n"
      "  var t Table dest Table a Array[] String endVar\r\n"
      "  names.breakApart(a, \">\")\r\n"
      "  t.attach(a[1])\r\n"
      "  dest.attach(a[2])\r\n"
      "  if not t.copy(dest) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc addTo(names String) LongInt\r\n"
      "  var t Table dest Table a Array[] String endVar\r\n"
      "  names.breakApart(a, \">\")\r\n"
      "  t.attach(a[1])\r\n"
      "  dest.attach(a[2])\r\n"
      "  if not t.add(dest) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc subtractFrom(names String) LongInt\r\n"
      "  var t Table dest Table a Array[] String endVar\r\n"
      "  names.breakApart(a, \">\")\r\n"
      "  t.attach(a[1])\r\n"
      "  dest.attach(a[2])\r\n"
      "  if not t.subtract(dest) then return -1 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc keys(name String) LongInt\r\n"
      "  var tc TCursor n LongInt endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  n = tc.nKeyFields() * 100 + tc.nRecords()\r\n"
      "  tc.close()\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc liked(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name like \"ITEMS\" key \"Id\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // The machine's table onto the server, and back.
  EXPECT_EQ(1, s.run("COPYTO", "ITEMS>:SRV:items"));
  EXPECT_EQ(ServerRows("items"), kFiveItems);
  EXPECT_TRUE(ServerKeyed("items"));
  EXPECT_EQ(105, s.run("KEYS", ":SRV:items"));
  EXPECT_EQ(1, s.run("COPYTO", ":SRV:items>BACK"));
  EXPECT_EQ(LocalRows(db, "BACK"), kFiveItems);
  EXPECT_EQ(105, s.run("KEYS", "BACK"));
  // From one server table to another.
  EXPECT_EQ(1, s.run("COPYTO", ":SRV:items>:SRV:items2"));
  EXPECT_EQ(ServerRows("items2"), kFiveItems);
  EXPECT_TRUE(ServerKeyed("items2"));
  // Adds merge by the key: 4 and 5 change, 6 and 7 come in, 1 to 3 stay.
  const std::string merged = "1|N1|1.5,2|N2|3,3|N3|4.5,4|M4|40,5|M5|50,6|M6|60,7|M7|70";
  EXPECT_EQ(1, s.run("ADDTO", "MORE>:SRV:items"));
  EXPECT_EQ(ServerRows("items"), merged);
  EXPECT_EQ(1, s.run("ADDTO", ":SRV:items>BACK"));
  EXPECT_EQ(LocalRows(db, "BACK"), merged);
  // A table created like another, with its key, on the server.
  EXPECT_EQ(1, s.run("LIKED", ":SRV:liked"));
  EXPECT_TRUE(ServerKeyed("liked"));
  gServer->Query("DELETE FROM liked");
  EXPECT_EQ(1, s.run("ADDTO", "ITEMS>:SRV:liked"));
  EXPECT_EQ(1, s.run("ADDTO", "MORE>:SRV:liked"));
  EXPECT_EQ(ServerRows("liked"), merged);
  // A dBASE table of the machine takes the server's records too.
  EXPECT_EQ(1, s.run("COPYTO", ":SRV:items>BACKD.DBF"));
  EXPECT_EQ(LocalRows(db, "BACKD.DBF"), merged);
  // Subtracts take away the records of the other's keys, in both directions.
  EXPECT_EQ(1, s.run("SUBTRACTFROM", "ITEMS>:SRV:items"));
  EXPECT_EQ(ServerRows("items"), "6|M6|60,7|M7|70");
  EXPECT_EQ(1, s.run("SUBTRACTFROM", ":SRV:items2>BACK"));
  EXPECT_EQ(LocalRows(db, "BACK"), "6|M6|60,7|M7|70");
  EXPECT_EQ(Codes(), std::vector<DWORD>());
}

// What a move cannot do it refuses, and the server keeps what it had: a copy onto a server
// table a cursor has open, an append whose records the key refuses (they go to the key
// violations table, the server's rows stay). A copied table's auto-increment numbers go on
// after the highest it brought.
TEST_F(ServerScriptTest, AMoveThatCannotBeDoneLosesNothingAndNumbersGoOn) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS items; DROP TABLE IF EXISTS numbered; SELECT 'ok'"));
  Create("ITEMS", 5);
  DbScript s(
      "proc held(x String) LongInt\r\n"
      "  var t Table dest Table tc TCursor endVar\r\n"
      "  t.attach(\"ITEMS\")\r\n"
      "  dest.attach(\":SRV:items\")\r\n"
      "  if not t.copy(dest) then return -1 endIf\r\n"
      "  if not tc.open(\":SRV:items\") then return -2 endIf\r\n"
      "  if t.copy(dest) then return -3 endIf\r\n"
      "  tc.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc appendOnly(x String) LongInt\r\n"
      "  var t Table dest Table tc TCursor endVar\r\n"
      "  t.attach(\"ITEMS\")\r\n"
      "  dest.attach(\":SRV:items\")\r\n"
      "  if not t.add(dest, true, false) then return -1 endIf\r\n"
      "  if not tc.open(\":PRIV:KEYVIOL\") then return -2 endIf\r\n"
      "  return tc.nRecords()\r\n"
      "endProc\r\n"
      "proc numbered(x String) LongInt\r\n"
      "  var t Table dest Table tc TCursor endVar\r\n"
      "  t = create \"NUMBERED\" with \"Id\" : \"+\", \"Name\" : \"A10\" endCreate\r\n"
      "  tc.open(t)\r\n"
      "  tc.edit()\r\n"
      "  tc.insertRecord() tc.Name = \"a\" tc.postRecord()\r\n"
      "  tc.insertRecord() tc.Name = \"b\" tc.postRecord()\r\n"
      "  tc.close()\r\n"
      "  dest.attach(\":SRV:numbered\")\r\n"
      "  if not t.copy(dest) then return -1 endIf\r\n"
      "  if not tc.open(dest) then return -2 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.insertRecord() tc.Name = \"c\"\r\n"
      "  if not tc.postRecord() then return -3 endIf\r\n"
      "  tc.close()\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1, s.run("HELD", ""));
  EXPECT_EQ(ServerRows("items"), kFiveItems);
  ASSERT_EQ("ok", gServer->Query("UPDATE items SET \"Name\" = 'server' WHERE \"Id\" IN (2, 4); SELECT 'ok'"));
  clearStack();
  EXPECT_EQ(5, s.run("APPENDONLY", ""));
  EXPECT_EQ(ServerRows("items"), "1|N1|1.5,2|server|3,3|N3|4.5,4|server|6,5|N5|7.5");
  EXPECT_EQ(1, s.run("NUMBERED", ""));
  EXPECT_EQ(gServer->Query("SELECT string_agg(\"Id\" || ':' || \"Name\", ',' ORDER BY \"Id\") FROM numbered"),
            "1:a,2:b,3:c");
}

// With no Database opened, the script's tables of the server alias ask for the login once, at
// the first of them: the later ones, in this procedure and the next runs, and the Table and
// TCursor methods alike, use the connection that login made for the session.
TEST_F(ServerScriptTest, AScriptsManyServerTablesAskForTheLoginOnce) {
  namespace ui = vrplat::uidriver;
  const int kLoginDialog = 24600, kPasswordEdit = 2021;  // the session's login prompt
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS kept; CREATE TABLE kept (id integer PRIMARY KEY, n integer); "
                                 "INSERT INTO kept SELECT g, g FROM generate_series(1, 4) g; SELECT 'ok'"));
  VNMcloseDatabase(session, server);  // nobody holds the server's connection
  server = 0;
  int prompts = 0;
  ui::AddDialogRule({"", UINT(kLoginDialog)}, {ui::Run([&](HWND) { prompts++; }),
                                               ui::TypeInto(kPasswordEdit, gServer->password), ui::PressButton(IDOK)});
  DbScript s(
      "proc many(name String) LongInt\r\n"
      "  var t Table tc TCursor other TCursor n LongInt endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  n = tc.nRecords()\r\n"
      "  tc.close()\r\n"
      "  t.attach(name)\r\n"
      "  if not t.isTable() then return -2 endIf\r\n"
      "  if not other.open(t) then return -3 endIf\r\n"
      "  n = n + other.nRecords()\r\n"
      "  other.close()\r\n"
      "  return n\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  for (int run = 0; run < 3; run++) EXPECT_EQ(8, s.run("MANY", ":SRV:kept"));
  EXPECT_EQ(1, prompts);
  ui::ClearDialogRules();
}

// Another session of the program, logged in as the same role, holds a record: the refusal of
// this session's lock names the user of that session, not the role they share.
TEST_F(ServerScriptTest, TheLockMessageNamesTheUserOfTheHolderNotTheSharedRole) {
  ASSERT_EQ("ok", gServer->Query("DROP TABLE IF EXISTS kept; CREATE TABLE kept (id integer PRIMARY KEY, n integer); "
                                 "INSERT INTO kept SELECT g, g FROM generate_series(1, 3) g; SELECT 'ok'"));
  struct UserGuard {  // the engine's user of the sessions connected from here on
    const char* was = std::getenv("USER");
    std::string saved = was ? was : "";
    UserGuard() { setenv("USER", "Vr Tester", 1); }
    ~UserGuard() {
      if (was)
        setenv("USER", saved.c_str(), 1);
      else
        unsetenv("USER");
    }
  } user;
  VNMregisterEngineErr(desk->window());  // the engine's messages, as the desktop has them
  DbScript s(
      "proc locked(args String) LongInt\r\n"
      "  var se Session d Database p DynArray[] String a Array[] String tc TCursor other TCursor m String "
      "endVar\r\n" SRVSCRIPT_OTHER_LOGIN
      "  if not other.open(\"kept\", d) or not tc.open(\":SRV:kept\") then return -4 endIf\r\n"
      "  other.edit()\r\n"
      "  tc.edit()\r\n"
      "  if not other.locate(\"id\", 2) or not other.lockRecord() then return -5 endIf\r\n"
      "  if not tc.locate(\"id\", 2) then return -6 endIf\r\n"
      "  if tc.lockRecord() then return -7 endIf\r\n"
      "  m = errorMessage()\r\n"
      "  while errorPop()\r\n"
      "    m = m + \"|\" + errorMessage()\r\n"
      "  endWhile\r\n"
      "  tc.close()\r\n"
      "  se.close()\r\n"
      "  fail(1, m)\r\n"  // the refusal's message to the caller
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string args = OtherSessionArgs();
  clearStack();
  DWORD failure = 0;
  EXPECT_EQ(-1000, s.run("LOCKED", args.c_str(), &failure));
  std::string messages;
  for (LONG i = stackCount() - 1; i >= 0; --i) {
    LPSTR message = nullptr;
    GetErrorStack(app(), i, nullptr, nullptr, &message, nullptr);
    messages += std::string(message ? message : "") + "\n";
  }
  EXPECT_NE(std::string::npos, messages.find("is already locked by Vr Tester.")) << messages;
  EXPECT_EQ(std::string::npos, messages.find(gServer->user)) << messages;
}

}  // namespace srvscript_test
}  // namespace keldbtest
