// Families of tables: the table, the members entered for it and the companions beside it.
#include <cstdio>

#include "zqe_fixture.h"

using namespace zqetest;

namespace family_test {

// Every test starts with a keyed table ORDERS in a folder of its own, and the helpers read the
// family back through the engine, so a test compares whole lists. The base SetUp has to run first,
// because creating the table needs the open database.
class FamilyTest : public ZqeDir {
 protected:
  void SetUp() override {
    ZqeDir::SetUp();
    ASSERT_EQ(Create("ORDERS", {Fld("No", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20)}, {Idx(nullptr, {1})}),
              ZQE_OK);
  }
  void Touch(const std::string& name) {
    FILE* f = fopen((dir + "/" + name).c_str(), "w");
    ASSERT_TRUE(f);
    fputs("x", f);
    fclose(f);
  }
  // The family as file name and kind, in list order; ids must count up from 1.
  std::vector<std::pair<std::string, DWORD>> Family(const char* table = "ORDERS") {
    // The list is an ordinary cursor whose records are ZqeFamilyRec, so the record functions read
    // it. The count reported before the walk must equal the number of records met. Failures are
    // recorded without stopping, as this function returns a value.
    std::vector<std::pair<std::string, DWORD>> out;
    hZqeCur list = 0;
    EXPECT_EQ(ZqeOpenFamilyList(db, table, nullptr, &list), ZQE_OK);
    DWORD n = 0;
    EXPECT_EQ(ZqeGetRecordCount(list, &n), ZQE_OK);
    ZqeFamilyRec r;
    WORD id = 0;
    while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&r), nullptr) == ZQE_OK) {
      // The record is packed, with kind at offset 34, which is no multiple of 4. The members are
      // copied to locals because emplace_back takes references, which cannot bind to a packed
      // member.
      WORD rid = r.id;
      DWORD kind = r.kind;
      EXPECT_EQ(rid, ++id);
      out.emplace_back(std::string(r.fileName), kind);
    }
    EXPECT_EQ(n, out.size());
    EXPECT_EQ(ZqeCloseCursor(&list), ZQE_OK);
    return out;
  }
  // The record starts zeroed and the copy stops one short of the array, so the name always ends.
  // The id stays 0 until the engine fills it in.
  static ZqeFamilyRec Member(const std::string& file, DWORD kind) {
    ZqeFamilyRec m;
    std::memset(&m, 0, sizeof m);
    m.kind = kind;
    std::strncpy(m.fileName, file.c_str(), sizeof m.fileName - 1);
    return m;
  }
  // The name is compared exactly, case included, so the tests also see which spelling the list
  // gives. 99 means the file is not in the family.
  static DWORD KindOf(const std::vector<std::pair<std::string, DWORD>>& fam, const char* file) {
    for (auto& m : fam)
      if (m.first == file) return m.second;
    return 99;
  }
};

TEST_F(FamilyTest, TableComesFirstThenCompanionsThatArePresent) {
  auto fam = Family();
  ASSERT_FALSE(fam.empty());
  EXPECT_EQ(fam[0], std::make_pair(std::string("ORDERS.DB"), DWORD(ZQE_FML_TABLE)));
  // A companion is listed only once its file exists; the same name is found after Touch below.
  EXPECT_EQ(KindOf(fam, "ORDERS.TV"), 99u);

  Touch("orders.tv");  // found whatever its case
  Touch("OTHER.TV");
  hZqeCur c = Open("ORDERS");  // makes the lock file
  fam = Family();
  EXPECT_EQ(KindOf(fam, "orders.tv"), DWORD(ZQE_FML_UNKNOWN)) << ::testing::PrintToString(fam);
  EXPECT_EQ(KindOf(fam, "ORDERS.LCK"), DWORD(ZQE_FML_UNKNOWN));
  // OTHER.TV has the right extension but another table's name, so it does not belong.
  EXPECT_EQ(KindOf(fam, "OTHER.TV"), 99u);
  for (auto& m : fam) EXPECT_EQ(m.first.find_first_of("\\/"), std::string::npos) << m.first;
  EXPECT_EQ(ZqeCloseCursor(&c), ZQE_OK);
}

TEST_F(FamilyTest, MembersAreEnteredOnceAndTakenOut) {
  Touch("ORDERS.FRM");
  Touch("NOTES.TXT");
  ZqeFamilyRec byName = Member("ORDERS.FRM", ZQE_FML_FORM);
  ASSERT_EQ(ZqeAddFamilyMember(db, "ORDERS", "VANDREL", &byName), ZQE_OK);
  // Ids are places in the list. The table itself is 1, so the first member entered gets 2.
  EXPECT_EQ(+byName.id, 2);
  // A full DOS path is accepted when it leads to the table's own folder, and the list then shows
  // only the bare file name.
  ZqeFamilyRec byPath = Member(dosDir + "\\NOTES.TXT", ZQE_FML_REPORT);
  ASSERT_EQ(ZqeAddFamilyMember(db, "ORDERS", nullptr, &byPath), ZQE_OK);
  // Files are matched without regard to case, so this makes no second entry. The first one keeps
  // its place and its spelling and only takes the new kind, as fam[1] shows.
  ZqeFamilyRec again = Member("orders.frm", ZQE_FML_REPORT);  // the same file: its kind changes
  ASSERT_EQ(ZqeAddFamilyMember(db, "ORDERS", nullptr, &again), ZQE_OK);

  auto fam = Family();
  ASSERT_EQ(fam.size(), 3u);
  EXPECT_EQ(fam[1], std::make_pair(std::string("ORDERS.FRM"), DWORD(ZQE_FML_REPORT)));
  EXPECT_EQ(fam[2], std::make_pair(std::string("NOTES.TXT"), DWORD(ZQE_FML_REPORT)));

  // byName still says FORM while the entry is now REPORT, so the kind plays no part in finding the
  // member to drop.
  ASSERT_EQ(ZqeDropFamilyMember(db, "ORDERS", nullptr, &byName), ZQE_OK);
  EXPECT_EQ(Family().size(), 2u);
  EXPECT_EQ(ZqeDropFamilyMember(db, "ORDERS", nullptr, &byName), ZQE_FMLMEMBERNOTFOUND);
}

TEST_F(FamilyTest, MembersNamedAfterTheTableFollowItsRename) {
  Touch("ORDERS.FRM");
  ZqeFamilyRec m = Member("ORDERS.FRM", ZQE_FML_FORM);
  ASSERT_EQ(ZqeAddFamilyMember(db, "ORDERS", nullptr, &m), ZQE_OK);
  // Renaming the table also renames the entry that carries its name: ORDERS.FRM becomes SALES.FRM
  // and keeps its kind.
  ASSERT_EQ(ZqeRenameTable(db, "ORDERS", nullptr, "SALES"), ZQE_OK);
  auto fam = Family("SALES");
  ASSERT_EQ(fam.size(), 2u);
  EXPECT_EQ(fam[0].first, "SALES.DB");
  EXPECT_EQ(fam[1], std::make_pair(std::string("SALES.FRM"), DWORD(ZQE_FML_FORM)));
}

TEST_F(FamilyTest, ViewSettingsNameHoldsTheViewFile) {
  // Named by its view-settings file, the fourth argument is only an output word.
  std::string tv = dosDir + "\\ORDERS.TV";
  // Only two bytes lie behind this pointer, far fewer than a ZqeFamilyRec has, so for a
  // view-settings name the engine must not read or write a whole record. The start value shows
  // that the word is written.
  WORD out = 0xBEEF;
  ASSERT_EQ(ZqeAddFamilyMember(db, tv.c_str(), "VANDREL", reinterpret_cast<ZqeFamilyRec*>(&out)), ZQE_OK);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(KindOf(Family(), "ORDERS.TV"), DWORD(ZQE_FML_UNKNOWN));  // entered, though not written yet
  ASSERT_EQ(ZqeDropFamilyMember(db, tv.c_str(), "VANDREL", reinterpret_cast<ZqeFamilyRec*>(&out)), ZQE_OK);
  EXPECT_EQ(Family().size(), 1u);
  // Taking out a view file that was never entered is no fault.
  EXPECT_EQ(ZqeDropFamilyMember(db, tv.c_str(), "VANDREL", reinterpret_cast<ZqeFamilyRec*>(&out)), ZQE_OK);
  // The null is refused here because a call that names the table itself needs the member's record.
  EXPECT_EQ(ZqeDropFamilyMember(db, "ORDERS", nullptr, nullptr), ZQE_INVALIDPARAM);
}

// A dBASE table's family is the files of its own name beside it: entering one of them answers
// its place, another file cannot be entered; the view settings may be taken out, the other
// companions stay.
TEST_F(FamilyTest, ADbaseTablesMembersAreTheFilesOfItsName) {
  // The block is filled by hand to choose the DBASE type and the .DBF name. Zeroing it leaves the
  // index count at 0, so the table has no index.
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "PEOPLE.DBF");
  std::strcpy(b.tableType, "DBASE");
  ZqeFieldDesc name = Fld("NAME", ZQE_FLD_ALPHA, 0, 10);
  b.fieldCount = 1;
  b.fields = &name;
  ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  Touch("PEOPLE.TVF");
  Touch("NOTES.TXT");
  const std::vector<std::pair<std::string, DWORD>> family = {{"PEOPLE.DBF", ZQE_FML_TABLE},
                                                             {"PEOPLE.TVF", ZQE_FML_UNKNOWN}};
  struct Case {
    const char* table;
    const char* type;
    const char* member;
    ZqeResult add, drop;
    WORD id;
  };
  // Each row is first added and then dropped. NOTES.TXT exists but lacks the table's name, so it
  // cannot be entered and is not found for dropping. PEOPLE.MDX has the right name but no file, so
  // adding does not find it, and dropping is refused because it is not the view settings.
  const Case cases[] = {
      {"PEOPLE.DBF", "DBASE", "PEOPLE.TVF", ZQE_OK, ZQE_OK, 2},
      {"PEOPLE", "DBASE", "people.tvf", ZQE_OK, ZQE_OK, 2},
      {"PEOPLE.DBF", nullptr, "PEOPLE.TVF", ZQE_OK, ZQE_OK, 2},  // known by its file
      {"PEOPLE.DBF", "DBASE", "NOTES.TXT", ZQE_NOTSUPPORTED, ZQE_FMLMEMBERNOTFOUND, 0},
      {"PEOPLE.DBF", "DBASE", "PEOPLE.MDX", ZQE_FMLMEMBERNOTFOUND, ZQE_NOTSUPPORTED, 0},
      {"NOSUCH.DBF", "DBASE", "NOSUCH.TVF", ZQE_NOSUCHTABLE, ZQE_NOSUCHTABLE, 0},
  };
  for (const Case& k : cases) {
    ZqeFamilyRec m = Member(k.member, ZQE_FML_UNKNOWN);
    // A start value that is no valid place here, so the id compared below must come from the add.
    m.id = 77;
    EXPECT_EQ(ZqeAddFamilyMember(db, k.table, k.type, &m), k.add) << k.table << " " << k.member;
    if (k.add == ZQE_OK) EXPECT_EQ(+m.id, k.id) << k.member;
    EXPECT_EQ(ZqeDropFamilyMember(db, k.table, k.type, &m), k.drop) << k.table << " " << k.member;
    // Compared after every row: even a drop that answers ZQE_OK leaves PEOPLE.TVF in the list,
    // because its file is still there.
    EXPECT_EQ(Family("PEOPLE.DBF"), family) << k.member;  // nothing entered or taken out
  }
  // Named by its view-settings file, the fourth argument is only an output word.
  std::string tvf = dosDir + "\\PEOPLE.TVF";
  WORD out = 0xBEEF;
  ASSERT_EQ(ZqeAddFamilyMember(db, tvf.c_str(), nullptr, reinterpret_cast<ZqeFamilyRec*>(&out)), ZQE_OK);
  EXPECT_EQ(out, 2);
  ASSERT_EQ(ZqeDropFamilyMember(db, tvf.c_str(), nullptr, reinterpret_cast<ZqeFamilyRec*>(&out)), ZQE_OK);
  // The drop clears the word, where the add had put the place 2.
  EXPECT_EQ(out, 0);
}

TEST_F(FamilyTest, BadArgumentsAnswerTheirCodes) {
  // The start value is nonzero so that the check after the next failed call can see the handle set
  // to 0.
  hZqeCur list = 7;
  EXPECT_EQ(ZqeOpenFamilyList(db, "ORDERS", nullptr, nullptr), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeOpenFamilyList(0x7777, "ORDERS", nullptr, &list), ZQE_OPENDBFIRST);
  EXPECT_EQ(list, 0u);
  EXPECT_EQ(ZqeOpenFamilyList(db, "NOSUCH", nullptr, &list), ZQE_NOSUCHTABLE);
  EXPECT_EQ(ZqeOpenFamilyList(db, "", nullptr, &list), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeOpenFamilyList(db, "ORDERS", "NOSUCHDRIVER", &list), ZQE_UNKNOWNDRIVER);
  EXPECT_EQ(ZqeOpenFamilyList(db, "ORDERS", "DBASE", &list), ZQE_NOSUCHTABLE);  // no ORDERS.DBF

  Touch("ORDERS.FRM");
  // The file exists, so the unknown kind is the only reason left for the refusal. The following
  // cases likewise change one thing at a time, reusing m.
  ZqeFamilyRec m = Member("ORDERS.FRM", 9);  // no such kind
  EXPECT_EQ(ZqeAddFamilyMember(db, "ORDERS", nullptr, &m), ZQE_INVALIDPARAM);
  m = Member("ORDERS.DB", ZQE_FML_FORM);  // the table is no member of itself
  EXPECT_EQ(ZqeAddFamilyMember(db, "ORDERS", nullptr, &m), ZQE_INVALIDPARAM);
  m = Member("", ZQE_FML_FORM);
  EXPECT_EQ(ZqeAddFamilyMember(db, "ORDERS", nullptr, &m), ZQE_INVALIDPARAM);
  m = Member("Z:\\tmp\\ORDERS.FRM", ZQE_FML_FORM);  // another folder
  EXPECT_EQ(ZqeAddFamilyMember(db, "ORDERS", nullptr, &m), ZQE_INVALIDPARAM);
  m = Member("ORDERS.FRM", ZQE_FML_FORM);
  EXPECT_EQ(ZqeAddFamilyMember(db, "NOSUCH", nullptr, &m), ZQE_NOSUCHTABLE);
  EXPECT_EQ(ZqeAddFamilyMember(0x7777, "ORDERS", nullptr, &m), ZQE_OPENDBFIRST);
  EXPECT_EQ(ZqeAddFamilyMember(db, "ORDERS", nullptr, nullptr), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeAddFamilyMember(db, "ORDERS", "DBASE", &m), ZQE_NOSUCHTABLE);  // no ORDERS.DBF
  EXPECT_EQ(ZqeAddFamilyMember(db, nullptr, nullptr, &m), ZQE_INVALIDPARAM);
  // ORDERS.FRM is on disk by now but is still not listed: a form belongs to the family only once
  // it is entered, unlike the .TV and .LCK companions.
  EXPECT_EQ(Family().size(), 1u);  // nothing was entered
}

TEST(ZqeFamilyRecord, LayoutIsTheOneCallersRead) {
  // kind at 34 and fileName at 38 leave no padding between them, which callers that read the
  // record by offset depend on.
  static_assert(offsetof(ZqeFamilyRec, kind) == 34 && offsetof(ZqeFamilyRec, fileName) == 38);
  EXPECT_EQ(ZqeOperationStatus(40), ZQE_OK);
  EXPECT_EQ(ZqeOperationStatus(41), ZQE_OK);
  EXPECT_EQ(ZqeOperationStatus(42), ZQE_OK);
}

}  // namespace family_test
