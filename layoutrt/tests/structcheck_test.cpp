// The structure check after a restructure, over a real table made again with other fields: a
// field renamed in place stays bound without a word, a removed one is reported once for all the
// objects that show it, which become undefined; Cancel stops the check.
#include "coresvc/fltstruct.h"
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

// The link fields of a detail after its table changed: a link field gone, or of another type,
// asks once; OK breaks the link (the detail stands at the root level, its fields still bound to
// its table), Cancel stops the check with the link kept.
TEST_F(StructureCheck, ADetailWhoseLinkFieldChangedIsAskedForAndBreaksToTheRootLevel) {
  struct Case {
    const char* what;
    std::vector<ZqeFieldDesc> fields;  // LINES.DB after the restructure: Line stays, at some place
    const char* asked;
    int button;
    bool breaks;
  } cases[] = {
      {"the link field gone",
       {testsupport::ZqeField("Line", ZQE_FLD_LONG), testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 20)},
       "You have a link that depends on field Order. Cannot find field Order in ", IDOK, true},
      {"the link field of another type",
       {testsupport::ZqeField("Order", ZQE_FLD_ALPHA, 8), testsupport::ZqeField("Line", ZQE_FLD_LONG),
        testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 20)},
       "no longer have the same types.  If you do not cancel, the link will break.", IDOK, true},
      {"the same, cancelled",
       {testsupport::ZqeField("Order", ZQE_FLD_ALPHA, 8), testsupport::ZqeField("Line", ZQE_FLD_LONG),
        testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 20)},
       "no longer have the same types.", IDCANCEL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Orders("ORDERS", 2);
    Lines("LINES", 2, 1);
    UIManager* d = Form("ORDERS");
    TableLink* root = FMrecord(d)->dataModel;
    TableLink* lines = Detail(d, root, "LINES");
    UIObject* page = add(d, "Page", "Page1");
    ASSERT_EQ(0, FMopenAllTables(d));
    FormField* line = FFfield(add(page, "Field", "Line"));
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = lines;
    b.fieldNumber = 2;
    ASSERT_EQ(0, FFdefineField(line, &b));
    ASSERT_EQ(0, FMbuildAllSRInfo(d));
    FMcloseAllTables(d);
    ASSERT_EQ(ZQE_OK, ZqeDeleteTable(db, Path("LINES").c_str(), nullptr));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "LINES", c.fields, {}, {}));
    ASSERT_EQ(0, FMopenAllTables(d));
    vrplat::headless::TakeMessageBoxLog();
    vrplat::headless::AddMessageBoxRule("", "", c.button);
    EXPECT_EQ(c.button == IDCANCEL ? 33091 : 0, FMsoftRestructure(d, nullptr));
    vrplat::headless::ClearMessageBoxRules();
    const auto log = vrplat::headless::TakeMessageBoxLog();
    ASSERT_EQ(1u, log.size()) << "asked once";
    EXPECT_NE(std::string::npos, log[0].text.find(c.asked)) << log[0].text;
    EXPECT_EQ(c.breaks ? nullptr : root, lines->master);
    EXPECT_EQ(c.breaks ? lines : nullptr, root->next) << "at the root level";
    EXPECT_EQ(c.breaks ? nullptr : lines, root->firstOneToMany);
    EXPECT_EQ(c.breaks ? 0u : 1u, lines->linkFieldCount);
    EXPECT_EQ(kFBTable, line->binding.kind);
    EXPECT_EQ(lines, line->binding.tableLink);
    EXPECT_EQ(c.breaks && c.fields.size() == 2 ? 1 : 2, line->binding.fieldNumber) << "Line found again";
    FMcloseAllTables(d);
    for (UIManager* doc : docs) UIOdestroy(doc);
    docs.clear();
    ASSERT_EQ(ZQE_OK, ZqeDeleteTable(db, Path("LINES").c_str(), nullptr));
    ASSERT_EQ(ZQE_OK, ZqeDeleteTable(db, Path("ORDERS").c_str(), nullptr));
  }
}

// The field filters of a restructured table follow their fields: a moved field keeps its
// filter at its new number, a removed field's filter is dropped, and the form's records obey
// the rewritten filters.
TEST_F(StructureCheck, FieldFiltersMoveWithTheirFieldsAndARemovedFieldsFilterIsDropped) {
  using testsupport::ZqeField;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                        db, "PEOPLE",
                        {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20), ZqeField("City", ZQE_FLD_ALPHA, 20)},
                        {{"", {1}}}, {{"1", "Ann", "Oslo"}, {"2", "Bo", "Rome"}, {"3", "Cy", "Oslo"}}));
  UIManager* d = Form("PEOPLE");
  TableLink* root = FMrecord(d)->dataModel;
  UIObject* page = add(d, "Page", "Page1");
  Run(d);
  Bound(page, "Id", 1);
  auto shown = [&] {
    std::vector<LONG> ids;
    EXPECT_EQ(0, FMmoveBOF(root));
    LONG moved = 0;
    while (FMmoveRelative(root, 1, &moved) == 0 && moved == 1) ids.push_back(LongOf(root, 1));
    return ids;
  };
  FilterStruct* fs = FLgetFilterStruct(root, -1);
  ASSERT_NE(nullptr, fs);
  int position = 0;
  ASSERT_EQ(0, FLsetFldFilterExpr(fs, nullptr, 2, "Cy", &position));
  ASSERT_EQ(0, FLsetFldFilterExpr(fs, nullptr, 3, "Oslo", &position));
  ASSERT_EQ(0, FLapplyFilterStruct(root, nullptr, 0, fs, &position));
  ASSERT_EQ(std::vector<LONG>{3}, shown());
  ASSERT_EQ(0, FMbuildAllSRInfo(d));
  EXPECT_EQ(3u, root->savedStructure->count) << "the bound field and the two filtered ones";
  FMcloseAllTables(d);
  // Name is removed, City moves to the second place.
  ASSERT_EQ(ZQE_OK, ZqeDeleteTable(db, Path("PEOPLE").c_str(), nullptr));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                        db, "PEOPLE",
                        {ZqeField("Id", ZQE_FLD_LONG), ZqeField("City", ZQE_FLD_ALPHA, 20), ZqeField("Zip", ZQE_FLD_LONG)},
                        {{"", {1}}}, {{"1", "Oslo", "10"}, {"2", "Rome", "20"}, {"3", "Oslo", "30"}}));
  ASSERT_EQ(0, FMopenAllTables(d));
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(0, FMsoftRestructure(d, nullptr));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty()) << "no object showed Name";
  ASSERT_NE(nullptr, root->filter);
  ASSERT_EQ(3u, root->filter->fieldCount);
  ASSERT_NE(nullptr, FLgetFldFilterExpr(root->filter, 2));
  EXPECT_EQ(0u, std::string(FLgetFldFilterExpr(root->filter, 2)).find("Oslo")) << "City's filter at its new place";
  EXPECT_EQ(nullptr, FLgetFldFilterExpr(root->filter, 3)) << "the filter of Name is not carried to Zip";
  EXPECT_EQ((std::vector<LONG>{1, 3}), shown());
}

// A link whose link field the stored structure does not know cannot be trusted: it leaves the
// data model without a question, the objects that showed it become undefined, and its own
// detail stands at the root level with its objects still bound.
TEST_F(StructureCheck, AnUndefinedDetailLeavesTheDataModelAndItsDetailStandsAtTheRootLevel) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 1);
  Orders("NOTES", 2);
  UIManager* d = Form("ORDERS");
  TableLink* root = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, root, "LINES");
  TableLink* notes = Detail(d, lines, "NOTES");
  UIObject* page = add(d, "Page", "Page1");
  ASSERT_EQ(0, FMopenAllTables(d));
  auto bind = [&](const char* name, TableLink* link, std::uint16_t number) {
    FormField* f = FFfield(add(page, "Field", name));
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link;
    b.fieldNumber = number;
    EXPECT_EQ(0, FFdefineField(f, &b));
    return f;
  };
  FormField* line = bind("Line", lines, 2);
  FormField* note = bind("Note", notes, 2);
  ASSERT_EQ(0, FMbuildAllSRInfo(d));
  // The stored structure of the orders lacks their link field (a form saved without it).
  TLSavedStructure* s = root->savedStructure;
  ASSERT_NE(nullptr, s);
  for (DWORD i = 0; i < s->count; ++i)
    if (s->entries[i].offset == 1) s->entries[i].offset = 99;
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(0, FMsoftRestructure(d, nullptr));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  EXPECT_EQ(root, FMrecord(d)->dataModel);
  EXPECT_EQ(nullptr, root->firstOneToMany) << "the lines are gone";
  EXPECT_EQ(notes, root->next) << "the notes stand at the root level";
  EXPECT_EQ(nullptr, notes->master);
  EXPECT_EQ(0u, notes->linkFieldCount);
  EXPECT_EQ(0u, notes->linkOptions & TLO_DETAIL_KINDS);
  EXPECT_EQ(kFBUnbound, line->binding.kind);
  EXPECT_EQ(kFBTable, note->binding.kind);
  EXPECT_EQ(notes, note->binding.tableLink);
  EXPECT_EQ(2, note->binding.fieldNumber);
}

// The reload of a form's data model without a window: the removed field is asked about nowhere,
// its objects become undefined, the renamed one stays bound and the table is open again on its
// present structure.
TEST_F(StructureCheck, AReloadAsksNothingUndefinesTheRemovedFieldsObjectsAndReopensTheTables) {
  People(false);
  UIManager* d = Form("PEOPLE");
  UIObject* page = add(d, "Page", "Page1");
  ASSERT_EQ(0, FMopenAllTables(d));
  FormField* name = Bound(page, "Name", 2);
  FormField* age = Bound(page, "Age", 3);
  ASSERT_EQ(0, FMbuildAllSRInfo(d));
  FMcloseAllTables(d);
  People(true);
  ASSERT_EQ(0, FMopenAllTables(d));
  HWND window = d->window;
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(0, FMreloadDataModel(d, nullptr));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  EXPECT_EQ(window, d->window) << "the window comes back after the check";
  EXPECT_EQ(kFBTable, name->binding.kind);
  EXPECT_EQ(2, name->binding.fieldNumber);
  EXPECT_EQ(kFBUnbound, age->binding.kind);
  TableLink* root = FMrecord(d)->dataModel;
  EXPECT_TRUE(root->cursor) << "open again";
  const unsigned fields = root->cursorProps.fields;
  EXPECT_EQ(2u, fields) << "on the table's present fields";
  EXPECT_EQ(nullptr, root->savedStructure);
  // Nothing changed: the tables are only opened again.
  EXPECT_EQ(0, FMreloadDataModel(d, nullptr));
  EXPECT_TRUE(FMrecord(d)->dataModel->cursor);
  EXPECT_EQ(kFBTable, name->binding.kind);
}

}  // namespace structcheck_test
}  // namespace data_test
