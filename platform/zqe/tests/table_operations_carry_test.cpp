// A table's family follows it; passwords' rights hold for emptying and batch moves; field
// descriptors in the driver's own types when the cursor does not translate.
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "zqe_fixture.h"

using namespace zqetest;

namespace {

// Checks the engine's table operations from outside: a test acts through engine calls, then looks
// at the folder with stat and at the table files through a SQLite connection of its own. That
// second path needs no password, so the rows of a protected table can be counted whatever the
// engine would refuse. The rights tests start from the same protected table and enter one password
// at a time, so that each answer belongs to one rights level. The other tests cover family files,
// field descriptors with and without translation, and the problem table of a batch move.
class TableOperationsCarry : public ZqeDir {
 protected:
  void Touch(const std::string& name, const char* text = "x") {
    std::ofstream(dir + "/" + name) << text;
  }
  bool Exists(const std::string& name) {
    struct stat st;
    return stat((dir + "/" + name).c_str(), &st) == 0;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Returns the first column of the last row, or -1 when there is none, as after an INSERT or
  // DELETE. Only one statement may be passed, because sqlite3_prepare_v2 compiles just the first.
  sqlite3_int64 Sql(const char* file, const std::string& sql) {
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open((dir + "/" + file).c_str(), &h), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    sqlite3_int64 v = -1;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &q, nullptr) == SQLITE_OK) {
      int rc;
      while ((rc = sqlite3_step(q)) == SQLITE_ROW) v = sqlite3_column_int64(q, 0);
      EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(h);
    } else {
      ADD_FAILURE() << sqlite3_errmsg(h) << " in " << sql;
    }
    // The statement has to go before the connection, since sqlite3_close refuses while one is
    // still open. After a failed prepare q is null, which sqlite3_finalize accepts.
    sqlite3_finalize(q);
    sqlite3_close(h);
    return v;
  }
  // Takes the first row only and, unlike Sql, counts a missing row as a failure. A NULL value
  // comes back as "(null)", so it can be told from empty text.
  std::string SqlText(const char* file, const std::string& sql) {
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open((dir + "/" + file).c_str(), &h), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    std::string v = "(no row)";
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
      v = sqlite3_column_text(q, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(q, 0)) : "(null)";
    else
      ADD_FAILURE() << sqlite3_errmsg(h) << " in " << sql;
    // The column text belongs to the statement and ends with it; v already holds its own copy.
    sqlite3_finalize(q);
    sqlite3_close(h);
    return v;
  }
  void AddMember(const char* table, const std::string& file, DWORD kind) {
    ZqeFamilyRec m;
    std::memset(&m, 0, sizeof m);
    m.kind = kind;
    std::strncpy(m.fileName, file.c_str(), sizeof m.fileName - 1);
    ASSERT_EQ(ZqeAddFamilyMember(db, table, nullptr, &m), ZQE_OK) << file;
  }
  std::vector<std::string> Family(const char* table) {
    std::vector<std::string> out;
    hZqeCur list = 0;
    EXPECT_EQ(ZqeOpenFamilyList(db, table, nullptr, &list), ZQE_OK);
    ZqeFamilyRec r;
    while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&r), nullptr) == ZQE_OK) out.emplace_back(r.fileName);
    ZqeCloseCursor(&list);
    return out;
  }

  // PRIV.DB (Id, Note; keyed by Id), master password "Master1" and one auxiliary password
  // for each rights level below full: "R1", "R3", "R7", "R15".
  void MakeProtected() {
    std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG), Fld("Note", ZQE_FLD_ALPHA, 0, 20)};
    std::vector<ZqeIndexDesc> ix = {Idx(nullptr, {1})};
    std::vector<ZqeSecDesc> aux(4);
    // Each level keeps the bits of the one before and adds one: 1, 11, 111 and 1111 in binary. A
    // test can therefore show that an operation fails at one level and works at the next.
    const DWORD levels[] = {1, 3, 7, 15};
    for (size_t i = 0; i < aux.size(); i++) {
      std::memset(&aux[i], 0, sizeof aux[i]);
      aux[i].tableRights = levels[i];
      aux[i].familyRights = 0x0F;
      // The password is made from the level, so levels[2] = 7 gives "R7". The tests pass these
      // names to WithPassword, and the two must stay in step.
      std::snprintf(aux[i].password, sizeof aux[i].password, "R%u", unsigned(levels[i]));
    }
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "PRIV.DB");
    std::strcpy(b.tableType, "VANDREL");
    std::strcpy(b.password, "Master1");
    b.protect = 1;
    b.fieldCount = WORD(f.size());
    // The block only points into the local vectors f, ix and aux, so they must live until
    // ZqeCreateTable returns.
    b.fields = f.data();
    b.indexCount = 1;
    b.indexes = ix.data();
    b.secCount = WORD(aux.size());
    b.secs = aux.data();
    ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
    // Written straight into the file, so no password has to be entered in the engine for it.
    Sql("PRIV.DB", "INSERT INTO records VALUES (1, 'p1'), (2, 'p2')");
  }
  // Runs with only the given password entered.
  template <class F>
  void WithPassword(const char* pw, F f) {
    ASSERT_EQ(ZqeAddPassword(pw), ZQE_OK);
    // An ASSERT that fails inside f leaves just f, so the password is still dropped and does not
    // carry over into the next case.
    f();
    ASSERT_EQ(ZqeDropPassword(pw), ZQE_OK);
  }
};

TEST_F(TableOperationsCarry, RenameCopyAndDeleteCarryTheFamilyButNotTheLockFile) {
  ASSERT_EQ(Create("ORDERS", {Fld("No", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20)}, {Idx(nullptr, {1})}),
            ZQE_OK);
  Touch("ORDERS.TV", "view");
  Touch("ORDERS.TVF", "viewf");
  Touch("ORDERS.FRM", "form");
  Touch("NOTES.TXT", "notes");
  Touch("ORDERS.LCK", "");
  AddMember("ORDERS", "ORDERS.FRM", ZQE_FML_FORM);  // stored by its ending
  AddMember("ORDERS", "NOTES.TXT", ZQE_FML_REPORT);  // a name of its own

  ASSERT_EQ(ZqeRenameTable(db, "ORDERS", nullptr, "SALES"), ZQE_OK);
  for (const char* f : {"SALES.DB", "SALES.TV", "SALES.TVF", "SALES.FRM", "NOTES.TXT", "ORDERS.LCK"})
    EXPECT_TRUE(Exists(f)) << f;
  // The old names must be gone, which tells a rename from a copy; SALES.LCK would mean that the
  // lock file had been taken along.
  for (const char* f : {"ORDERS.DB", "ORDERS.TV", "ORDERS.TVF", "ORDERS.FRM", "SALES.LCK"}) EXPECT_FALSE(Exists(f)) << f;
  EXPECT_EQ(Read("SALES.FRM"), "form");
  auto fam = Family("SALES");
  EXPECT_NE(std::find(fam.begin(), fam.end(), "SALES.FRM"), fam.end()) << ::testing::PrintToString(fam);

  ASSERT_EQ(ZqeCopyTable(db, 0, "SALES", nullptr, "COPY1"), ZQE_OK);
  // The files of SALES are checked as well, since a copy must leave its source in place.
  for (const char* f : {"SALES.DB", "SALES.TV", "SALES.FRM", "COPY1.DB", "COPY1.TV", "COPY1.TVF", "COPY1.FRM"})
    EXPECT_TRUE(Exists(f)) << f;
  EXPECT_EQ(Read("COPY1.TVF"), "viewf");
  EXPECT_EQ(Read("COPY1.FRM"), "form");
  fam = Family("COPY1");
  // The copy's list must name its own form file, not the one of SALES.
  EXPECT_NE(std::find(fam.begin(), fam.end(), "COPY1.FRM"), fam.end()) << ::testing::PrintToString(fam);

  ASSERT_EQ(ZqeDeleteTable(db, "COPY1", nullptr), ZQE_OK);
  for (const char* f : {"COPY1.DB", "COPY1.TV", "COPY1.TVF", "COPY1.FRM"}) EXPECT_FALSE(Exists(f)) << f;
  for (const char* f : {"SALES.DB", "SALES.TV", "SALES.TVF", "SALES.FRM", "NOTES.TXT", "ORDERS.LCK"})
    EXPECT_TRUE(Exists(f)) << f;
}

TEST_F(TableOperationsCarry, AFamilyWithoutCompanionsMovesAsBefore) {
  ASSERT_EQ(Create("LONE", {Fld("No", ZQE_FLD_LONG)}, {}), ZQE_OK);
  AddMember("LONE", "LONE.FRM", ZQE_FML_FORM);  // entered but not on disk
  ASSERT_EQ(ZqeRenameTable(db, "LONE", nullptr, "ALONE"), ZQE_OK);
  ASSERT_EQ(ZqeCopyTable(db, 0, "ALONE", nullptr, "TWIN"), ZQE_OK);
  ASSERT_EQ(ZqeDeleteTable(db, "ALONE", nullptr), ZQE_OK);
  EXPECT_TRUE(Exists("TWIN.DB"));
  EXPECT_FALSE(Exists("ALONE.DB"));
  EXPECT_FALSE(Exists("TWIN.FRM"));
}

TEST_F(TableOperationsCarry, EmptyingNeedsTheRightToDelete) {
  MakeProtected();
  auto count = [&] { return Sql("PRIV.DB", "SELECT count(*) FROM records"); };
  EXPECT_EQ(ZqeEmptyTable(db, 0, "PRIV", nullptr), ZQE_NOTABLERIGHTS);  // no password at all
  WithPassword("R7", [&] {
    EXPECT_EQ(ZqeEmptyTable(db, 0, "PRIV", nullptr), ZQE_NOTABLERIGHTS);
    hZqeCur c = 0;
    ASSERT_EQ(ZqeOpenTable(db, "PRIV", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK);
    // The same refusal must come when the table is given by an open cursor and not by name: R7 is
    // enough to open the table, but not to empty it.
    EXPECT_EQ(ZqeEmptyTable(db, c, nullptr, nullptr), ZQE_NOTABLERIGHTS);
    ZqeCloseCursor(&c);
  });
  // Three calls have been refused by now, and both records must still be there.
  EXPECT_EQ(count(), 2);
  WithPassword("R15", [&] { EXPECT_EQ(ZqeEmptyTable(db, 0, "PRIV", nullptr), ZQE_OK); });
  EXPECT_EQ(count(), 0);
}

TEST_F(TableOperationsCarry, BatchMoveIntoAProtectedTableNeedsTheRightsOfItsMode) {
  MakeProtected();
  ASSERT_EQ(Create("SRC", {Fld("Id", ZQE_FLD_LONG), Fld("Note", ZQE_FLD_ALPHA, 0, 20)}, {Idx(nullptr, {1})}), ZQE_OK);
  // Id 2 is also in PRIV and Id 3 is not, so one source serves all modes: an update finds one
  // match, an append-update also adds a record, and a subtract finds what the earlier cases left.
  Sql("SRC.DB", "INSERT INTO records VALUES (2, 's2'), (3, 's3')");
  ZqeBatTblDesc src, dst;
  std::memset(&src, 0, sizeof src);
  std::memset(&dst, 0, sizeof dst);
  std::strcpy(src.tableName, "SRC");
  std::strcpy(dst.tableName, "PRIV");
  src.db = dst.db = db;
  // Everything but the mode is fixed, so the cases differ only in password and mode.
  auto move = [&](WORD mode) {
    return ZqeBatchMove(&src, 0, &dst, 0, mode, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, 0, 0, nullptr, 1);
  };
  // The order matters, because all cases work on the same table and each allowed move changes what
  // the next one meets. Update is refused with R1 and allowed with R3, append-update changes over
  // between R3 and R7, and subtract between R7 and R15.
  struct Case {
    const char* pw;
    WORD mode;
    ZqeResult want;
  } cases[] = {
      {"R1", ZQE_BAT_UPDATE, ZQE_NOTABLERIGHTS},        {"R3", ZQE_BAT_APPEND, ZQE_NOTABLERIGHTS},
      {"R3", ZQE_BAT_APPENDUPDATE, ZQE_NOTABLERIGHTS},  {"R3", ZQE_BAT_UPDATE, ZQE_OK},
      {"R7", ZQE_BAT_SUBTRACT, ZQE_NOTABLERIGHTS},      {"R7", ZQE_BAT_APPENDUPDATE, ZQE_OK},
      {"R15", ZQE_BAT_SUBTRACT, ZQE_OK},
  };
  EXPECT_EQ(move(ZQE_BAT_APPEND), ZQE_NOTABLERIGHTS);  // no password at all
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.pw) + " mode " + std::to_string(k.mode));
    // One number for the row count and the length of the notes together: two records with notes of
    // two letters give 4 + 2 = 6, and a third such record makes it 9.
    sqlite3_int64 before = Sql("PRIV.DB", "SELECT total(length(Note)) + count(*) FROM records");
    WithPassword(k.pw, [&] { EXPECT_EQ(move(k.mode), k.want); });
    // Only a refused move must leave this number as it was; the allowed ones are judged by the
    // records left at the end.
    if (k.want != ZQE_OK) {
      EXPECT_EQ(Sql("PRIV.DB", "SELECT total(length(Note)) + count(*) FROM records"), before);
    }
  }
  // Update made p2 into s2, append-update added 3, subtract took both away again.
  EXPECT_EQ(SqlText("PRIV.DB", "SELECT group_concat(Id) FROM (SELECT Id FROM records ORDER BY Id)"), "1");
}

TEST_F(TableOperationsCarry, FieldDescriptorsAreNativeTypesWithoutTranslation) {
  ASSERT_EQ(Create("KINDS",
                   {Fld("Id", ZQE_FLD_LONG, ZQE_SUB_AUTOINC), Fld("Price", ZQE_FLD_NUMBER, ZQE_SUB_MONEY),
                    Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld("Memo", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10),
                    Fld("Amount", ZQE_FLD_BCD, 0, 32, 4), Fld("Count", ZQE_FLD_LONG)},
                   {}),
            ZQE_OK);
  hZqeCur c = 0;
  // The ninth argument, the translate mode, is 0 here, while the other open in this class passes
  // 2.
  ASSERT_EQ(ZqeOpenTable(db, "KINDS", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_OK);
  // ZqeGetFieldDescs gets a pointer and no size, so the vector must have room for all six fields
  // of KINDS.
  std::vector<ZqeFieldDesc> fd(6);
  ASSERT_EQ(ZqeGetFieldDescs(c, fd.data()), ZQE_OK);
  struct Want {
    WORD type, sub;
    // One row for each field, in the order of Create. The native subtype is 0 throughout, so the
    // type alone tells the kinds apart: Id, the auto-increment field, is 15 and Count, a plain
    // long, is 11, though both were created as ZQE_FLD_LONG.
    SHORT units1, units2;
  } phys[] = {{15, 0, 0, 0}, {3, 0, 0, 0}, {1, 0, 20, 0}, {6, 0, 10, 0}, {16, 0, 32, 4}, {11, 0, 0, 0}};
  for (size_t i = 0; i < fd.size(); i++) {
    SCOPED_TRACE(fd[i].name);
    EXPECT_EQ(+fd[i].type, phys[i].type);
    EXPECT_EQ(+fd[i].subType, phys[i].sub);
    EXPECT_EQ(+fd[i].units1, phys[i].units1);
    EXPECT_EQ(+fd[i].units2, phys[i].units2);
  }
  // The places in the record buffer do not depend on the mode.
  std::vector<ZqeFieldDesc> logical(6);
  // Switches the cursor that is already open, so both sets of descriptors come from the same
  // cursor and can be compared field by field.
  ASSERT_EQ(ZqeSetProp(c, ZQE_PROP_CURXLTMODE, 2), ZQE_OK);
  ASSERT_EQ(ZqeGetFieldDescs(c, logical.data()), ZQE_OK);
  EXPECT_EQ(+logical[1].type, ZQE_FLD_NUMBER);
  EXPECT_EQ(+logical[1].subType, ZQE_SUB_MONEY);
  EXPECT_EQ(+logical[0].subType, ZQE_SUB_AUTOINC);
  for (size_t i = 0; i < fd.size(); i++) {
    // A caller may thus fill or read a record buffer by offsets fetched in either mode.
    EXPECT_EQ(fd[i].offset, logical[i].offset);
    EXPECT_EQ(fd[i].length, logical[i].length);
  }
  ZqeCloseCursor(&c);
}

TEST_F(TableOperationsCarry, BatchMoveKeepsRecordsThatLostValuesInTheProblemTable) {
  ASSERT_EQ(Create("SRC", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 12), Fld("NOTE", ZQE_FLD_ALPHA, 0, 12)},
                   {}),
            ZQE_OK);
  // 2 loses one value, 3 loses two: two problem records.
  Sql("SRC.DB", "INSERT INTO records VALUES (1, 'ab', 'x'), (2, 'abcdef', 'y'), (3, 'abcdefgh', 'longnote')");
  ASSERT_EQ(Create("DST", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 3), Fld("NOTE", ZQE_FLD_ALPHA, 0, 3)},
                   {}),
            ZQE_OK);
  ZqeBatTblDesc src, dst;
  std::memset(&src, 0, sizeof src);
  std::memset(&dst, 0, sizeof dst);
  std::strcpy(src.tableName, "SRC");
  std::strcpy(dst.tableName, "DST");
  src.db = dst.db = db;
  // Starts at 9 so that the 2 expected below can only have been written by the call.
  DWORD problems = 9, changed = 0;
  ASSERT_EQ(ZqeBatchMove(&src, 0, &dst, 0, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr, "PROBS", nullptr,
                         &problems, nullptr, &changed, 0, 0, nullptr, 1),
            ZQE_OK);
  // Records are counted, not values: record 1 fits, record 2 has a NAME of 6 letters for 3 places,
  // and record 3 is too long in both NAME and NOTE but counts once.
  EXPECT_EQ(problems, 2u);
  EXPECT_EQ(changed, 3u);  // the records still move, in the destination's forms
  EXPECT_EQ(Sql("DST.DB", "SELECT count(*) FROM records WHERE length(NAME) <= 3"), 3);
  // The problem table holds them whole, as they came.
  ASSERT_TRUE(Exists("PROBS.DB"));
  EXPECT_EQ(Sql("PROBS.DB", "SELECT count(*) FROM records"), 2);
  // Compares whole rows, so a NAME cut to three letters would not match. With the count of 2
  // above, these are the only records in the table.
  EXPECT_EQ(Sql("PROBS.DB", "SELECT count(*) FROM records WHERE (ID, NAME, NOTE) IN (VALUES (2, 'abcdef', 'y'), "
                            "(3, 'abcdefgh', 'longnote'))"),
            2);
  // Without losses no problem table is made; without a name none is either.
  ASSERT_EQ(ZqeDeleteTable(db, "PROBS", nullptr), ZQE_OK);
  // Leaves record 1, whose values fit. DST was created without an index, so the same ID can be
  // appended a second time.
  Sql("SRC.DB", "DELETE FROM records WHERE ID > 1");
  ASSERT_EQ(ZqeBatchMove(&src, 0, &dst, 0, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr, "PROBS", nullptr,
                         &problems, nullptr, nullptr, 0, 0, nullptr, 1),
            ZQE_OK);
  // The variable still held 2 from the first move, so the 0 shows that the count is also written
  // when nothing was lost.
  EXPECT_EQ(problems, 0u);
  // PROBS was deleted before this move, so a file found here could only have been made by it.
  EXPECT_FALSE(Exists("PROBS.DB"));
}

}  // namespace
