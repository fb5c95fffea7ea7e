// Statements over the server's tables: a query or SQL text whose tables are all on one server
// runs there and answers as over native copies; one that mixes servers and other tables is
// refused.
#include "pgsql_fixture.h"
#include "testsupport/hostfiles.h"

namespace pgsql_test {

// Two tables on the server and the same two as native tables of a folder.
class PgStatements : public PgDriver {
 protected:
  std::string dir;
  hZqeDb native = 0;

  void SetUp() override {
    PgDriver::SetUp();
    char tmpl[] = "/tmp/zqepgXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    ASSERT_EQ(ZqeSetPrivateDir(vrplat::DosPathOf(dir).c_str()), ZQE_OK);  // the answers
    ASSERT_EQ(ZqeOpenDatabase(vrplat::DosPathOf(dir).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &native),
              ZQE_OK);
    const char* names[] = {"Adams", "Baker", "Clark", "Dunn"};
    for (hZqeDb in : {db, native}) {
      ZqeCreateBlock b;
      for (int t = 0; t < 2; t++) {
        std::vector<ZqeFieldDesc> f = t ? std::vector<ZqeFieldDesc>{Fld("CUST", ZQE_FLD_LONG), Fld("AMOUNT", ZQE_FLD_NUMBER)}
                                        : std::vector<ZqeFieldDesc>{Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 10)};
        std::memset(&b, 0, sizeof b);
        std::strcpy(b.tableName, t ? "ords" : "cust");
        std::strcpy(b.tableType, in == db ? "PGSQL" : "VANDREL");
        b.fieldCount = WORD(f.size());
        b.fields = f.data();
        ASSERT_EQ(ZqeCreateTable(in, 1, &b), ZQE_OK) << Context();
      }
      hZqeCur c = 0;
      const char* type = in == db ? "PGSQL" : "VANDREL";
      ASSERT_EQ(ZqeOpenTable(in, "cust", type, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK);
      Rec r(c);
      for (LONG i = 1; i <= 4; i++) {
        r.Put<LONG>(1, i);
        r.PutText(2, names[i - 1]);
        ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
      }
      ZqeCloseCursor(&c);
      ASSERT_EQ(ZqeOpenTable(in, "ords", type, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK);
      Rec o(c);
      for (LONG i = 0; i < 300; i++) {
        o.Put<LONG>(1, i % 3 + 1);  // Dunn orders nothing
        o.Put<double>(2, i < 290 ? 10.0 + i % 7 : 100.0 + i);
        ASSERT_EQ(ZqeInsertRecord(c, 0, o.data()), ZQE_OK);
      }
      ZqeCloseCursor(&c);
    }
  }
  void TearDown() override {
    PgDriver::TearDown();
    vrtest::RemoveScratchFolder(dir);
  }
};

TEST_F(PgStatements, AQueryJoiningTwoServerTablesAnswersAsOverNativeCopies) {
  const std::string join =
      "Query\r\n\r\ncust | Id | Name      |\r\n     | _c | CheckPlus |\r\n\r\n"
      "ords | CUST | AMOUNT          |\r\n     | _c   | CheckPlus > 60  |\r\n\r\nEndQuery\r\n";
  std::vector<std::string> there = Answer(native, ZQE_LANG_QBE, join);
  ASSERT_EQ(there.size(), 10u);
  unsigned long long before = zqe::ServerRowsRead();
  EXPECT_EQ(Answer(db, ZQE_LANG_QBE, join), there);
  // The condition went to the server: far fewer rows came back than the tables hold.
  EXPECT_LT(zqe::ServerRowsRead() - before, 100u);
  // The same join in SQL, and a blank found with IS NULL.
  const std::string sql =
      "SELECT c.Name, o.AMOUNT FROM cust c, ords o WHERE c.Id = o.CUST AND o.AMOUNT > 60 ORDER BY o.AMOUNT";
  EXPECT_EQ(Answer(db, ZQE_LANG_SQL, sql), Answer(native, ZQE_LANG_SQL, sql));
  const std::string nobody =
      "SELECT c.Name FROM cust c LEFT JOIN ords o ON o.CUST = c.Id WHERE o.CUST IS NULL";
  EXPECT_EQ(Answer(db, ZQE_LANG_SQL, nobody), std::vector<std::string>{"Dunn|"});
  // SQLQRYMODE "LOCAL": the same answer from the tables read whole; a mode the driver does
  // not know opens nothing and is named.
  for (const char* mode : {"LOCAL", "ANYWHERE"}) {
    hZqeDb local = 0;
    ZqeResult r = OpenWith("SQLQRYMODE", mode, &local);
    if (std::strcmp(mode, "ANYWHERE") == 0) {
      EXPECT_EQ(r, ZQE_INVALIDPARAM);
      EXPECT_EQ(Context(), "SQLQRYMODE: ANYWHERE");
      continue;
    }
    ASSERT_EQ(r, ZQE_OK) << Context();
    before = zqe::ServerRowsRead();
    std::vector<std::string> here = Answer(local, ZQE_LANG_QBE, join), want = there;
    std::sort(here.begin(), here.end());  // CheckPlus keeps the order the join reads in
    std::sort(want.begin(), want.end());
    EXPECT_EQ(here, want);
    EXPECT_GE(zqe::ServerRowsRead() - before, 304u);
    ZqeCloseDatabase(&local);
  }
}

// A statement whose tables are all on one server runs there as one statement: the walks of
// its tables read nothing, and the answer is the one the native copies give, blanks ordered
// as the engine orders them. A statement with a construct that has no sure translation (LIKE
// ignores case here, a division by nothing is blank here and refused there) runs here, also
// inside a transaction, which goes on.
TEST_F(PgStatements, AStatementOverOneServersTablesRunsOnThatServer) {
  for (hZqeDb in : {db, native}) {  // a customer without a name
    hZqeCur c = 0;
    ASSERT_EQ(ZqeOpenTable(in, "cust", in == db ? "PGSQL" : "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
              ZQE_OK);
    Rec r(c);
    r.Put<LONG>(1, 5);
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    ZqeCloseCursor(&c);
  }
  struct Case {
    WORD lang;
    const char* text;
    size_t rows;
  };
  const Case onServer[] = {
      {ZQE_LANG_SQL, "SELECT c.Name, o.AMOUNT FROM cust c, ords o WHERE c.Id = o.CUST AND o.AMOUNT > 60 ORDER BY o.AMOUNT",
       10},
      {ZQE_LANG_SQL,
       "SELECT c.Name, COUNT(*), SUM(o.AMOUNT), AVG(o.CUST), MAX(o.AMOUNT) FROM cust c JOIN ords o ON o.CUST = c.Id "
       "WHERE o.AMOUNT BETWEEN 11 AND 300 GROUP BY c.Name HAVING COUNT(*) > 2 ORDER BY c.Name DESC",
       3},
      {ZQE_LANG_SQL, "SELECT c.Name FROM cust c LEFT JOIN ords o ON o.CUST = c.Id WHERE o.CUST IS NULL ORDER BY c.Id", 2},
      {ZQE_LANG_SQL,
       "SELECT o.AMOUNT * 2, c.Id FROM cust c, ords o WHERE c.Id = o.CUST AND c.Name = 'Baker' AND o.AMOUNT > 100.5 "
       "ORDER BY 1 DESC",
       3},
      {ZQE_LANG_SQL, "SELECT Name, Id FROM cust ORDER BY Name", 5},  // the blank first
      {ZQE_LANG_SQL, "SELECT Name, Id FROM cust ORDER BY Name DESC", 5},  // the blank last
      {ZQE_LANG_SQL, "SELECT DISTINCT o.CUST FROM ords o WHERE o.CUST IN (SELECT Id FROM cust WHERE Name > 'B') ORDER BY 1",
       2},
      // A value is a bound parameter, never text of the statement.
      {ZQE_LANG_SQL, "SELECT Id FROM cust WHERE Name = 'Dunn'' OR ''a'' = ''a' OR Name = 'O''Hara' ORDER BY Id", 0},
      {ZQE_LANG_QBE, "Query\r\n\r\ncust | Id    | Name        |\r\n     | Check | Check Baker |\r\n\r\nEndQuery\r\n", 1},
      {ZQE_LANG_QBE,
       "Query\r\n\r\ncust | Id | Name  |\r\n     | _c | Check |\r\n\r\n"
       "ords | CUST | AMOUNT      |\r\n     | _c   | Check > 60  |\r\n\r\nEndQuery\r\n",
       10},
  };
  for (const Case& k : onServer) {
    SCOPED_TRACE(k.text);
    const std::vector<std::string> want = Answer(native, k.lang, k.text);
    EXPECT_EQ(want.size(), k.rows);
    const unsigned long long read = zqe::ServerRowsRead(), run = zqe::ServerStatementsRun();
    EXPECT_EQ(Answer(db, k.lang, k.text), want);
    EXPECT_EQ(zqe::ServerStatementsRun() - run, 1u);
    EXPECT_EQ(zqe::ServerRowsRead() - read, 0u);  // no table was walked here
  }
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM cust"), "5");
  const std::vector<std::string> blanks = Answer(db, ZQE_LANG_SQL, "SELECT Name, Id FROM cust ORDER BY Name");
  ASSERT_FALSE(blanks.empty());
  EXPECT_EQ(blanks.front(), "-|5|");
  const char* here[] = {
      "SELECT c.Name, o.AMOUNT FROM cust c, ords o WHERE c.Id = o.CUST AND c.Name LIKE 'a%' AND o.AMOUNT > 12 ORDER BY "
      "o.AMOUNT",
      "SELECT c.Name, o.AMOUNT / 0 FROM cust c, ords o WHERE c.Id = o.CUST AND o.AMOUNT > 300 ORDER BY c.Name",
      "SELECT UPPER(Name) FROM cust ORDER BY Id",
  };
  for (const char* text : here) {
    SCOPED_TRACE(text);
    const std::vector<std::string> want = Answer(native, ZQE_LANG_SQL, text);
    EXPECT_FALSE(want.empty());
    const unsigned long long read = zqe::ServerRowsRead(), run = zqe::ServerStatementsRun();
    EXPECT_EQ(Answer(db, ZQE_LANG_SQL, text), want);
    EXPECT_EQ(zqe::ServerStatementsRun(), run);
    EXPECT_GT(zqe::ServerRowsRead() - read, 0u);
  }
  // Refused by the server inside a transaction: the statement runs here, and what the
  // transaction wrote before it is committed.
  hZqeXact x = 0;
  ASSERT_EQ(ZqeBeginTran(db, 0, &x), ZQE_OK);
  Answer(db, ZQE_LANG_SQL, "UPDATE cust SET Name = 'Abel' WHERE Id = 1");
  const unsigned long long run = zqe::ServerStatementsRun();
  EXPECT_EQ(Answer(db, ZQE_LANG_SQL, here[1]).size(), 10u);
  EXPECT_EQ(zqe::ServerStatementsRun(), run);
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_COMMIT), ZQE_OK) << Context();
  EXPECT_EQ(gServer->Query("SELECT \"Name\" FROM cust WHERE \"Id\" = 1"), "Abel");
}

// A query's answer named on the server is a table of the server: made (or made again) with
// the answer's fields, holding its rows as psql sees them; one that a cursor has open is
// not replaced.
TEST_F(PgStatements, AnAnswerNamedOnTheServerIsAServerTable) {
  const std::string q =
      "Query\r\nANSWER: :SRV:big_orders\r\n\r\ncust | Id | Name      |\r\n     | _c | CheckPlus |\r\n\r\n"
      "ords | CUST | AMOUNT          |\r\n     | _c   | CheckPlus > 60  |\r\n\r\nEndQuery\r\n";
  const std::vector<std::string> rows = Answer(db, ZQE_LANG_QBE, q);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(gServer->Query("SELECT count(*), sum(\"AMOUNT\"), count(DISTINCT \"Name\") FROM big_orders"),
            "10|3945|3");
  EXPECT_EQ(gServer->Query("SELECT string_agg(format_type(atttypid, atttypmod), ',' ORDER BY attnum) FROM "
                           "pg_attribute WHERE attrelid = 'big_orders'::regclass AND attnum > 0 AND "
                           "attname <> 'zqe_row'"),
            "character varying(10),double precision");
  // Made again by the next run; a cursor open on it keeps it.
  EXPECT_EQ(Answer(db, ZQE_LANG_QBE, q), rows);
  hZqeCur held = OpenTable("big_orders");
  Answer(db, ZQE_LANG_QBE, q, ZQE_TABLEINUSE);
  ZqeCloseCursor(&held);
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM big_orders"), "10");
}

TEST_F(PgStatements, ChangingStatementsWriteTheServerThroughTheEngine) {
  Answer(db, ZQE_LANG_SQL, "UPDATE ords SET AMOUNT = AMOUNT * 2 WHERE CUST = 1 AND AMOUNT > 60");
  EXPECT_EQ(gServer->Query("SELECT count(*), sum(\"AMOUNT\") FROM ords WHERE \"AMOUNT\" > 500"), "3|2364");
  Answer(db, ZQE_LANG_SQL, "DELETE FROM ords WHERE AMOUNT < 60");
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM ords"), "10");
  Answer(db, ZQE_LANG_SQL, "INSERT INTO cust (Id, Name) VALUES (5, 'Evans')");
  EXPECT_EQ(gServer->Query("SELECT \"Name\" FROM cust WHERE \"Id\" = 5"), "Evans");
  // A changing query by example: the server's rows are changed, and nothing twice.
  Answer(db, ZQE_LANG_QBE,
         "Query\r\n\r\ncust | Id | Name                   |\r\n     | 5  | changeto Ellis  |\r\n\r\nEndQuery\r\n");
  EXPECT_EQ(gServer->Query("SELECT string_agg(\"Name\", ',' ORDER BY \"Id\") FROM cust"), "Adams,Baker,Clark,Dunn,Ellis");
  // Inside a transaction that is rolled back, a statement leaves nothing.
  hZqeXact x = 0;
  ASSERT_EQ(ZqeBeginTran(db, 0, &x), ZQE_OK);
  Answer(db, ZQE_LANG_SQL, "DELETE FROM cust");
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM cust"), "5");  // not committed
  ASSERT_EQ(ZqeEndTran(db, x, ZQE_XEND_ROLLBACK), ZQE_OK);
  EXPECT_EQ(gServer->Query("SELECT count(*) FROM cust"), "5");
}

// Statements over 64-bit integers compare and answer them exactly, and one that changes
// another field leaves them as the server has them.
TEST_F(PgStatements, StatementsOverBigintsCompareAndKeepThemExactly) {
  ASSERT_EQ(gServer->Query("CREATE TABLE big_st (id integer PRIMARY KEY, big bigint, note varchar(10)); INSERT INTO "
                           "big_st VALUES (1, 9223372036854775807, 'a'), (2, 9007199254740993, 'b'), "
                           "(3, 9007199254740992, 'c'), (4, -9223372036854775808, 'd'); SELECT 'ok'"),
            "ok");
  EXPECT_EQ(Answer(db, ZQE_LANG_SQL, "SELECT big, note FROM big_st WHERE big > 9007199254740992 ORDER BY big"),
            (std::vector<std::string>{"9007199254740993|b|", "9223372036854775807|a|"}));
  Answer(db, ZQE_LANG_SQL, "UPDATE big_st SET note = 'stmt' WHERE big > 9007199254740992 OR big < 0");
  EXPECT_EQ(gServer->Query("SELECT string_agg(concat_ws(':', id, big, note), ',' ORDER BY id) FROM big_st"),
            "1:9223372036854775807:stmt,2:9007199254740993:stmt,3:9007199254740992:c,4:-9223372036854775808:stmt");
}

TEST_F(PgStatements, AStatementMixingServerAndOtherTablesIsRefused) {
  // From the native database: its own table and one of the server alias.
  hZqeStmt s = 0;
  EXPECT_EQ(ZqeQryPrepare(native, ZQE_LANG_QBE,
                          "Query\r\n\r\ncust | Id | Name  |\r\n     | _c | Check |\r\n\r\n"
                          ":SRV:ords | CUST | AMOUNT |\r\n          | _c   | Check  |\r\n\r\nEndQuery\r\n",
                          0, &s),
            ZQE_NOTSUPPORTED);
  EXPECT_EQ(s, 0u);
  char ctx[256] = {};
  ZqeGetErrorContext(3, ctx);
  EXPECT_STREQ(ctx, ":SRV:ords");
  // A server table named by its alias from a native database, alone, is read on the server.
  EXPECT_EQ(Answer(native, ZQE_LANG_SQL, "SELECT Name FROM \":SRV:cust\" WHERE Id = 2"),
            std::vector<std::string>{"Baker|"});
  // A server alias whose database is not open is asked for first.
  hZqeDb other = db;
  ZqeCloseDatabase(&other);
  db = 0;
  Answer(native, ZQE_LANG_SQL, "SELECT Name FROM \":SRV:cust\"", ZQE_OPENDBFIRST);
}

}  // namespace pgsql_test
