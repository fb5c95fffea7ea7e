// Passwords' rights hold for emptying a table and for batch moves into it.
#include "zqe_fixture.h"

using namespace zqetest;

namespace table_rights_test {

// Checks that emptying a protected table and moving batches into it succeed only under a password
// with enough rights. MakeProtected builds the table with a password for each level, and
// WithPassword enters one of them while a lambda runs. Contents are read with Sql, which needs no
// password, so a refused call can be checked for having changed nothing. The cases of a test share
// one table, so their order counts.
class TableRights : public ZqeDir {
 protected:
  // PRIV.DB (Id, Note; keyed by Id), master password "Master1" and one auxiliary password
  // for each rights level below full: "R1", "R3", "R7", "R15".
  void MakeProtected() {
    std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG), Fld("Note", ZQE_FLD_ALPHA, 0, 20)};
    std::vector<ZqeIndexDesc> ix = {Idx(nullptr, {1})};
    std::vector<ZqeSecDesc> aux(4);
    const DWORD levels[] = {1, 3, 7, 15};
    // Each level keeps the bits of the one before and adds one: 1, 3, 7, 15. The password is named
    // for its level, so 7 gives R7.
    for (size_t i = 0; i < aux.size(); i++) {
      std::memset(&aux[i], 0, sizeof aux[i]);
      aux[i].tableRights = levels[i];
      aux[i].familyRights = 0x0F;
      std::snprintf(aux[i].password, sizeof aux[i].password, "R%u", unsigned(levels[i]));
    }
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "PRIV.DB");
    std::strcpy(b.tableType, "VANDREL");
    std::strcpy(b.password, "Master1");
    b.protect = 1;
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    b.indexCount = 1;
    b.indexes = ix.data();
    b.secCount = WORD(aux.size());
    b.secs = aux.data();
    ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
    // The rows go in by SQL on the file, so no password has to be entered, and none is left
    // entered when a test begins.
    Sql("PRIV.DB", "INSERT INTO records VALUES (1, 'p1'), (2, 'p2')");
  }
  // Runs with only the given password entered.
  template <class F>
  void WithPassword(const char* pw, F f) {
    ASSERT_EQ(ZqeAddPassword(pw), ZQE_OK);
    // An ASSERT that fails inside f leaves only the lambda, so the password is still dropped and
    // does not reach the next case. If adding it fails, f does not run.
    f();
    ASSERT_EQ(ZqeDropPassword(pw), ZQE_OK);
  }
};

TEST_F(TableRights, EmptyingNeedsTheRightToDelete) {
  MakeProtected();
  auto count = [&] { return Sql("PRIV.DB", "SELECT count(*) FROM records"); };
  EXPECT_EQ(ZqeEmptyTable(db, 0, "PRIV", nullptr), ZQE_NOTABLERIGHTS);  // no password at all
  WithPassword("R7", [&] {
    EXPECT_EQ(ZqeEmptyTable(db, 0, "PRIV", nullptr), ZQE_NOTABLERIGHTS);
    hZqeCur c = 0;
    // R7 is enough to open the table, so the refusal that follows comes from the emptying itself.
    // It must hold by cursor as it does by name.
    ASSERT_EQ(ZqeOpenTable(db, "PRIV", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK);
    EXPECT_EQ(ZqeEmptyTable(db, c, nullptr, nullptr), ZQE_NOTABLERIGHTS);
    ZqeCloseCursor(&c);
  });
  EXPECT_EQ(count(), 2);
  WithPassword("R15", [&] { EXPECT_EQ(ZqeEmptyTable(db, 0, "PRIV", nullptr), ZQE_OK); });
  EXPECT_EQ(count(), 0);
}

TEST_F(TableRights, BatchMoveIntoAProtectedTableNeedsTheRightsOfItsMode) {
  MakeProtected();
  ASSERT_EQ(Create("SRC", {Fld("Id", ZQE_FLD_LONG), Fld("Note", ZQE_FLD_ALPHA, 0, 20)}, {Idx(nullptr, {1})}), ZQE_OK);
  Sql("SRC.DB", "INSERT INTO records VALUES (2, 's2'), (3, 's3')");
  ZqeBatTblDesc src, dst;
  std::memset(&src, 0, sizeof src);
  std::memset(&dst, 0, sizeof dst);
  std::strcpy(src.tableName, "SRC");
  std::strcpy(dst.tableName, "PRIV");
  src.db = dst.db = db;
  auto move = [&](WORD mode) {
    return ZqeBatchMove(&src, 0, &dst, 0, mode, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, 0, 0, nullptr, 1);
  };
  struct Case {
    const char* pw;
    WORD mode;
    ZqeResult want;
  } cases[] = {
      {"R1", ZQE_BAT_UPDATE, ZQE_NOTABLERIGHTS},
      {"R3", ZQE_BAT_APPEND, ZQE_NOTABLERIGHTS},
      {"R3", ZQE_BAT_APPENDUPDATE, ZQE_NOTABLERIGHTS},
      {"R3", ZQE_BAT_UPDATE, ZQE_OK},
      {"R7", ZQE_BAT_SUBTRACT, ZQE_NOTABLERIGHTS},
      {"R7", ZQE_BAT_APPENDUPDATE, ZQE_OK},
      {"R15", ZQE_BAT_SUBTRACT, ZQE_OK},
  };
  EXPECT_EQ(move(ZQE_BAT_APPEND), ZQE_NOTABLERIGHTS);  // no password at all
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.pw) + " mode " + std::to_string(k.mode));
    // A number that moves when records come or go: p1 and p2 give 4 + 2 = 6, and a third record
    // with a two-character note makes it 9. total answers 0 for an empty table, where sum would
    // answer null.
    sqlite3_int64 before = Sql("PRIV.DB", "SELECT total(length(Note)) + count(*) FROM records");
    WithPassword(k.pw, [&] { EXPECT_EQ(move(k.mode), k.want); });
    if (k.want != ZQE_OK) {
      EXPECT_EQ(Sql("PRIV.DB", "SELECT total(length(Note)) + count(*) FROM records"), before);
    }
  }
  // Update made p2 into s2, append-update added 3, subtract took both away again.
  EXPECT_EQ(SqlText("PRIV.DB", "SELECT group_concat(Id) FROM (SELECT Id FROM records ORDER BY Id)"), "1");
}

}  // namespace table_rights_test
