// Data-model changes from scripts: links added to and closed in a document's data model, the
// refusals of a running report and of a link that an object still shows.
#include "datafixture.h"
#include "layoutrt/field.h"

namespace data_test {
namespace dmchange_test {

class DataModelChanges : public DataTest {
 protected:
  UIObject* FieldOn(UIManager* d, TableLink* link, std::uint16_t number) {
    UIObject* page = add(d, "Page", "Page1");
    UIObject* o = add(page, "Field", "Shown");
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link;
    b.fieldNumber = number;
    EXPECT_EQ(0, FFdefineField(FFfield(o), &b));
    return o;
  }
};

TEST_F(DataModelChanges, TheFirstLinkBecomesThePrimaryRootAndLinksTakeTheFormsRecordMode) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 2);
  UIManager* d = newDocument();
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
  TableLink* orders = FMcreateTableLink(session, Path("ORDERS").c_str());
  ASSERT_EQ(0, KELaddTableLink(d, nullptr, orders));
  EXPECT_EQ(orders, FMrecord(d)->dataModel);
  EXPECT_TRUE(orders->linkOptions & 0x0001) << "primary";
  EXPECT_TRUE(orders->notifyState & TLN_READ_ONLY) << "view mode";
  TableLink* lines = FMcreateTableLink(session, Path("LINES").c_str());
  ASSERT_EQ(0, KELaddTableLink(d, nullptr, lines));
  EXPECT_EQ(lines, orders->next) << "beside the root";
  EXPECT_EQ(orders->owner, lines->owner);
  EXPECT_EQ(0, KELcloseTable(d, lines));
  EXPECT_EQ(nullptr, orders->next);
  // Without a document a link is just closed and freed.
  EXPECT_EQ(0, KELcloseTable(nullptr, FMcreateTableLink(session, Path("LINES").c_str())));
}

TEST_F(DataModelChanges, ARunningReportRefusesAndALinkInUseStays) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 2);
  UIManager* d = Form("ORDERS");
  FormMgr* f = FMrecord(d);
  TableLink* lines = Detail(d, f->dataModel, "LINES");
  UIObject* shown = FieldOn(d, lines, 3);
  // Closing the detail, or its master, while a field shows the detail.
  EXPECT_EQ(33864, KELcloseTable(d, lines));
  EXPECT_EQ(33864, KELcloseTable(d, f->dataModel));
  EXPECT_EQ(lines, f->dataModel->firstOneToMany) << "still in the tree";
  // A report being previewed refuses both operations; in design it accepts them.
  f->documentFlags = (f->documentFlags | kFMDocReport) & ~kFMDocDesign;
  TableLink* extra = FMcreateTableLink(session, Path("LINES").c_str());
  EXPECT_EQ(34079, KELaddTableLink(d, nullptr, extra));
  EXPECT_EQ(34079, KELcloseTable(d, lines));
  f->documentFlags |= kFMDocDesign;
  EXPECT_EQ(0, KELaddTableLink(d, nullptr, extra));
  EXPECT_EQ(0, KELcloseTable(d, extra));
  // Once the field shows nothing, the detail closes.
  FieldBinding none{};
  ASSERT_EQ(0, FFdefineField(FFfield(shown), &none));
  EXPECT_EQ(0, KELcloseTable(d, lines));
  EXPECT_EQ(nullptr, f->dataModel->firstOneToMany);
}

}  // namespace dmchange_test
}  // namespace data_test
