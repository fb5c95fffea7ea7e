// The structure check after a restructure, over a real table made again with other fields: a
// field renamed in place stays bound without a word, a removed one is reported once for all the
// objects that show it, which become undefined; Cancel stops the check.
#include "datafixture.h"
#include "layoutrt/field.h"
#include "layoutrt/structcheck.h"
#include "win32/headless.h"

namespace data_test {
namespace structcheck_test {

class StructureCheck : public DataTest {
 protected:
  void People(bool restructured) {
    std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                        testsupport::ZqeField(restructured ? "FullName" : "Name", ZQE_FLD_ALPHA, 20)};
    if (!restructured) fields.push_back(testsupport::ZqeField("Age", ZQE_FLD_LONG));
    std::vector<std::vector<std::string>> rows = {{"1", "Ann"}, {"2", "Bo"}};
    if (!restructured)
      for (auto& r : rows) r.push_back("30");
    if (restructured) ASSERT_EQ(ZQE_OK, ZqeDeleteTable(db, Path("PEOPLE").c_str(), nullptr));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PEOPLE", fields, {{"", {1}}}, rows));
  }
  FormField* Bound(UIObject* page, const char* name, std::uint16_t number) {
    FormField* f = FFfield(add(page, "Field", name));
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = FMrecord(UIOmanager(page))->dataModel;
    b.fieldNumber = number;
    EXPECT_EQ(0, FFdefineField(f, &b));
    return f;
  }
};

TEST_F(StructureCheck, ARenamedFieldStaysBoundAndARemovedOneAsksOnceForAllItsObjects) {
  People(false);
  UIManager* d = Form("PEOPLE");
  UIObject* page = add(d, "Page", "Page1");
  ASSERT_EQ(0, FMopenAllTables(d));
  FormField* name = Bound(page, "Name", 2);
  FormField* age1 = Bound(page, "Age1", 3);
  FormField* age2 = Bound(page, "Age2", 3);
  ASSERT_EQ(0, FMbuildAllSRInfo(d));
  ASSERT_NE(nullptr, FMrecord(d)->dataModel->savedStructure);
  EXPECT_EQ(2u, FMrecord(d)->dataModel->savedStructure->count) << "the used fields only";
  FMcloseAllTables(d);
  People(true);
  ASSERT_EQ(0, FMopenAllTables(d));
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(0, FMsoftRestructure(d, nullptr));
  const auto log = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, log.size()) << "one question for the two objects of the removed field";
  EXPECT_NE(std::string::npos, log[0].text.find("Field Age in"));
  EXPECT_NE(std::string::npos, log[0].text.find("all dependent objects will be undefined"));
  EXPECT_EQ(kFBTable, name->binding.kind);
  EXPECT_EQ(2, name->binding.fieldNumber) << "renamed in place: still the second field";
  EXPECT_EQ(kFBUnbound, age1->binding.kind);
  EXPECT_EQ(kFBUnbound, age2->binding.kind);
  EXPECT_EQ(nullptr, FMrecord(d)->dataModel->savedStructure);
}

TEST_F(StructureCheck, CancelStopsTheCheckAndLeavesTheObjectsBound) {
  People(false);
  UIManager* d = Form("PEOPLE");
  UIObject* page = add(d, "Page", "Page1");
  ASSERT_EQ(0, FMopenAllTables(d));
  FormField* age = Bound(page, "Age", 3);
  ASSERT_EQ(0, FMbuildAllSRInfo(d));
  FMcloseAllTables(d);
  People(true);
  ASSERT_EQ(0, FMopenAllTables(d));
  vrplat::headless::AddMessageBoxRule("is missing", "", IDCANCEL);
  EXPECT_EQ(33091, FMsoftRestructure(d, nullptr));
  EXPECT_EQ(kFBTable, age->binding.kind);
}

}  // namespace structcheck_test
}  // namespace data_test
