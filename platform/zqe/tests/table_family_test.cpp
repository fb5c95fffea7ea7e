// A table's family follows it: rename, copy and delete take its companion files and family
// members along, but not its lock file.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "zqe_fixture.h"

using namespace zqetest;

namespace table_family_test {

// Builds tables in the fixture's folder, puts plain files beside them, and checks by name which
// files the engine takes along. The family list is read back through the engine and the files are
// looked up on disk, so an entry and its file are checked apart. In each test the calls form a
// chain in which each needs the table left by the one before, so ASSERT_EQ ends the test when a
// call fails.
class TableFamily : public ZqeDir {
 protected:
  void Touch(const std::string& name, const char* text = "x") { std::ofstream(dir + "/" + name) << text; }
  std::string Read(const std::string& name) {
    std::ifstream in(dir + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void AddMember(const char* table, const std::string& file, DWORD kind) {
    ZqeFamilyRec m;
    std::memset(&m, 0, sizeof m);
    m.kind = kind;
    // The copy stops one byte short of the field; as the record was zeroed first, a long name is
    // cut but still ends in a null.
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
};

TEST_F(TableFamily, RenameCopyAndDeleteCarryTheFamilyButNotTheLockFile) {
  ASSERT_EQ(Create("ORDERS", {Fld("No", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20)}, {Idx(nullptr, {1})}),
            ZQE_OK);
  Touch("ORDERS.TV", "view");
  Touch("ORDERS.TVF", "viewf");
  Touch("ORDERS.FRM", "form");
  Touch("NOTES.TXT", "notes");
  // Empty, and there just to be left behind: ORDERS.LCK must outlast the rename, and no SALES.LCK
  // may appear.
  Touch("ORDERS.LCK", "");
  AddMember("ORDERS", "ORDERS.FRM", ZQE_FML_FORM);   // stored by its ending
  AddMember("ORDERS", "NOTES.TXT", ZQE_FML_REPORT);  // a name of its own

  ASSERT_EQ(ZqeRenameTable(db, "ORDERS", nullptr, "SALES"), ZQE_OK);
  for (const char* f : {"SALES.DB", "SALES.TV", "SALES.TVF", "SALES.FRM", "NOTES.TXT", "ORDERS.LCK"})
    EXPECT_TRUE(Exists(f)) << f;
  for (const char* f : {"ORDERS.DB", "ORDERS.TV", "ORDERS.TVF", "ORDERS.FRM", "SALES.LCK"})
    EXPECT_FALSE(Exists(f)) << f;
  EXPECT_EQ(Read("SALES.FRM"), "form");
  auto fam = Family("SALES");
  // The list entry must be renamed with the file; otherwise the family of SALES would still name
  // ORDERS.FRM, which is gone.
  EXPECT_NE(std::find(fam.begin(), fam.end(), "SALES.FRM"), fam.end()) << ::testing::PrintToString(fam);

  ASSERT_EQ(ZqeCopyTable(db, 0, "SALES", nullptr, "COPY1"), ZQE_OK);
  for (const char* f : {"SALES.DB", "SALES.TV", "SALES.FRM", "COPY1.DB", "COPY1.TV", "COPY1.TVF", "COPY1.FRM"})
    EXPECT_TRUE(Exists(f)) << f;
  // Comparing the text shows that the contents were copied, not just the name created.
  EXPECT_EQ(Read("COPY1.TVF"), "viewf");
  EXPECT_EQ(Read("COPY1.FRM"), "form");
  fam = Family("COPY1");
  EXPECT_NE(std::find(fam.begin(), fam.end(), "COPY1.FRM"), fam.end()) << ::testing::PrintToString(fam);

  ASSERT_EQ(ZqeDeleteTable(db, "COPY1", nullptr), ZQE_OK);
  for (const char* f : {"COPY1.DB", "COPY1.TV", "COPY1.TVF", "COPY1.FRM"}) EXPECT_FALSE(Exists(f)) << f;
  // Deleting the copy must not reach back to its source, nor to NOTES.TXT, which does not bear the
  // table's name.
  for (const char* f : {"SALES.DB", "SALES.TV", "SALES.TVF", "SALES.FRM", "NOTES.TXT", "ORDERS.LCK"})
    EXPECT_TRUE(Exists(f)) << f;
}

TEST_F(TableFamily, AFamilyWithoutCompanionsMovesAsBefore) {
  ASSERT_EQ(Create("LONE", {Fld("No", ZQE_FLD_LONG)}, {}), ZQE_OK);
  AddMember("LONE", "LONE.FRM", ZQE_FML_FORM);  // entered but not on disk
  ASSERT_EQ(ZqeRenameTable(db, "LONE", nullptr, "ALONE"), ZQE_OK);
  ASSERT_EQ(ZqeCopyTable(db, 0, "ALONE", nullptr, "TWIN"), ZQE_OK);
  ASSERT_EQ(ZqeDeleteTable(db, "ALONE", nullptr), ZQE_OK);
  EXPECT_TRUE(Exists("TWIN.DB"));
  EXPECT_FALSE(Exists("ALONE.DB"));
  // A member that is missing on disk neither stops the three calls nor leads the copy to make a
  // file for it.
  EXPECT_FALSE(Exists("TWIN.FRM"));
}

}  // namespace table_family_test
