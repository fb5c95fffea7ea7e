// The table frame's layout builder over a real table: the columns built from a table's fields
// (appending only those not shown yet), the empty frame of the design tool, and unbinding.
#include "datafixture.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "textobj/textobj.h"

namespace tablebuilder_test {
using data_test::DataTest;

class TableBuilder : public DataTest {
 protected:
  // The heading labels are Text objects.
  void SetUp() override {
    ASSERT_EQ(0, txtInit(0));
    ASSERT_NE(nullptr, FormTextRegister(nullptr));
    DataTest::SetUp();
  }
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
  static std::vector<FieldBinding> bindings(TableLink* link, std::initializer_list<std::uint16_t> fields) {
    std::vector<FieldBinding> out;
    for (std::uint16_t n : fields) {
      FieldBinding b{};
      b.kind = kFBTable;
      b.tableLink = link;
      b.fieldNumber = n;
      out.push_back(b);
    }
    return out;
  }
  static std::vector<std::string> texts(UIObject* part) {
    std::vector<std::string> out;
    for (UIObject* c = static_cast<UIContainer*>(part)->first; c; c = c->next) {
      char* text = nullptr;
      if (UIOgetProperty(c, 188, &text) == 0 && text) {
        out.push_back(text);
        std::free(text);
      } else {
        out.push_back("?");
      }
    }
    return out;
  }
  static std::vector<std::uint16_t> fieldNumbers(FormRecord* r) {
    std::vector<std::uint16_t> out;
    for (UIObject* c = r->first; c; c = c->next)
      if (FFisField(c)) out.push_back(FFfield(c)->binding.fieldNumber);
    return out;
  }
};

TEST_F(TableBuilder, FieldsBecomeColumnsAndAppendingAddsOnlyThoseNotShown) {
  UIManager* d = customers();
  TableLink* link = FMrecord(d)->dataModel;
  UIObject* page = FormPageAdd(d);
  auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {300, 300, 9300, 3300}, "Frame"));
  const std::vector<FieldBinding> three = bindings(link, {1, 2, 3});
  ASSERT_EQ(0, FormTableSetFields(t, link, three.data(), 3, 1));
  ASSERT_NE(nullptr, t->rowRecord);
  ASSERT_NE(nullptr, t->header);
  EXPECT_EQ(link, t->rowRecord->link);
  EXPECT_EQ(3u, t->columnCount);
  EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3}), fieldNumbers(t->rowRecord));
  EXPECT_EQ((std::vector<std::string>{"Id", "Name", "City"}), texts(t->header));
  // Each field and label stands in its column.
  for (UIObject* part : {static_cast<UIObject*>(t->header), static_cast<UIObject*>(t->rowRecord)}) {
    std::uint32_t k = 0;
    for (UIObject* c = static_cast<UIContainer*>(part)->first; c; c = c->next) {
      std::int32_t left = 0, right = 0;
      FormTableColumnExtent(t, ++k, &left, &right);
      EXPECT_EQ(left, c->left) << k;
      EXPECT_LE(c->left + c->width, right + 1) << k;
    }
  }
  EXPECT_EQ(9000 - kTFColumnBand, t->edges[2]) << "the last column takes the spare width";

  const std::vector<FieldBinding> five = bindings(link, {1, 2, 3, 4, 5});
  ASSERT_EQ(0, FormTableSetFields(t, link, five.data(), 5, 0));
  EXPECT_EQ(5u, t->columnCount) << "two columns added";
  EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3, 4, 5}), fieldNumbers(t->rowRecord));
  EXPECT_EQ((std::vector<std::string>{"Id", "Name", "City", "Phone", "Limit"}), texts(t->header));
  for (std::uint32_t k = 1; k < t->columnCount; ++k) EXPECT_LT(t->edges[k - 1], t->edges[k]);

  // Unbinding resets the labels the builder made, not one the user placed.
  placeAt(t->header, "Text", {t->edges[4] - 500, 75, t->edges[4] - 200, 175}, "Mine");
  char* mine = const_cast<char*>("Mine");
  ASSERT_EQ(0, UIOputProperty(UICfindName(t->header, "Mine", 0, 0), 188, &mine));
  FormTableUnbind(t);
  EXPECT_EQ(nullptr, t->rowRecord->link);
  EXPECT_EQ((std::vector<std::string>{"LABEL", "LABEL", "LABEL", "LABEL", "LABEL", "Mine"}), texts(t->header));

  // Replacing with none leaves the frame unbound; replacing with a list rebuilds its columns.
  const std::vector<FieldBinding> two = bindings(link, {4, 2});
  ASSERT_EQ(0, FormTableSetFields(t, link, two.data(), 2, 1));
  EXPECT_EQ(2u, t->columnCount);
  EXPECT_EQ((std::vector<std::uint16_t>{4, 2}), fieldNumbers(t->rowRecord));
  EXPECT_EQ((std::vector<std::string>{"Phone", "Name"}), texts(t->header));
}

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
  EXPECT_EQ((std::vector<std::string>{"LABEL", "LABEL", "LABEL"}), texts(t->header));
  EXPECT_EQ(3u, fieldNumbers(t->rowRecord).size());
  for (UIObject* l = t->header->first; l; l = l->next) EXPECT_TRUE(FMisGeneratedHeading(l));
}
}  // namespace tablebuilder_test
