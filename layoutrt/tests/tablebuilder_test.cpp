// The table frame's layout builder: the empty frame of the design tool. (The columns built from
// a table's fields, whose headings are Text objects, are tested with the Text library.)
#include "datafixture.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"

namespace tablebuilder_test {
using data_test::DataTest;

class TableBuilder : public DataTest {
 protected:
  // Customers: five fields; the form's root.
  UIManager* customers() {
    EXPECT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST",
                                                 {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                  testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                                  testsupport::ZqeField("City", ZQE_FLD_ALPHA, 12),
                                                  testsupport::ZqeField("Phone", ZQE_FLD_ALPHA, 14),
                                                  testsupport::ZqeField("Limit", ZQE_FLD_LONG)},
                                                 {{"", {1}}}, {{"1", "A", "B", "C", "5"}}));
    UIManager* d = Form("CUST");
    // The field descriptions the builder names its headings from.
    EXPECT_EQ(0, FMopenTable(FMrecord(d)->dataModel, 0));
    return d;
  }
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name) {
    UIObject* o = add(parent, cls, name);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  static std::vector<std::uint16_t> fieldNumbers(FormRecord* r) {
    std::vector<std::uint16_t> out;
    for (UIObject* c = r->first; c; c = c->next)
      if (FFisField(c)) out.push_back(FFfield(c)->binding.fieldNumber);
    return out;
  }
};

// An empty frame of 5000 twips with "LABEL" headings narrower than an inch: columns of an inch
// (edges 1545, 2985) and a last one taking the rest of the inner width.
TEST_F(TableBuilder, AnEmptyFrameGetsColumnsOfAnInchAndALastOneTakingTheRest) {
  UIManager* d = customers();
  UIObject* page = FormPageAdd(d);
  auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {300, 300, 5300, 2300}, "Frame"));
  ASSERT_EQ(0, FormTableBuildEmpty(t));
  LongRect inner{0, 0, t->width, t->height};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  ASSERT_EQ(3u, t->columnCount);
  EXPECT_EQ(1545, t->edges[0]);
  EXPECT_EQ(2985, t->edges[1]);
  EXPECT_EQ(inner.right - inner.left, t->edges[2]);
  ASSERT_NE(nullptr, t->header);
  ASSERT_NE(nullptr, t->rowRecord);
  EXPECT_TRUE(t->rowRecord->recordFlags & kFRTableRow);
  EXPECT_EQ(3u, fieldNumbers(t->rowRecord).size());
  std::uint32_t k = 0;
  for (UIObject* l = t->header->first; l; l = l->next) {
    std::int32_t left = 0, right = 0;
    FormTableColumnExtent(t, ++k, &left, &right);
    EXPECT_EQ(left, l->left) << "a heading label over each column";
    EXPECT_EQ(right - left, l->width);
  }
  EXPECT_EQ(3u, k);
}
}  // namespace tablebuilder_test
