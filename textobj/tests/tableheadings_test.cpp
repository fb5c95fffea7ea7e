// The table frame's layout builder over a real table: a column per field with a heading label
// (a Text object) naming it, appending only the fields not shown yet, replacing the columns, and
// unbinding, which gives the labels the builder made their "LABEL" back.
#include <cstdlib>

#include "layoutrt/records.h"
#include "runningform.h"

namespace tableheadings_test {

class TableHeadings : public runningform::RunningForm {
 protected:
  void makeTable() override {
    tableFile = "CUST.DB";
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST.DB",
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                                 testsupport::ZqeField("City", ZQE_FLD_ALPHA, 12),
                                                 testsupport::ZqeField("Phone", ZQE_FLD_ALPHA, 14),
                                                 testsupport::ZqeField("Limit", ZQE_FLD_LONG)},
                                                {{"", {1}}}, {{"1", "A", "B", "C", "5"}}));
  }
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
    if (name) UIOputName(o, name);
    UICinsertChild(parent, o, 1, nullptr, 0);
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

TEST_F(TableHeadings, FieldsBecomeColumnsAndAppendingAddsOnlyThoseNotShown) {
  TableLink* link = this->link();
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
  UIObject* user = UICfindName(t->header, "Mine", 0, 0);
  ASSERT_EQ(0, UIOputProperty(user, 188, &mine));
  for (UIObject* l = t->header->first; l; l = l->next) EXPECT_EQ(l != user, FMisGeneratedHeading(l) != 0);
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


// TableName builds the frame from every field of the table, its headings naming them; an
// empty name unbinds it.
TEST_F(TableHeadings, TableNameBuildsTheFrameFromTheTablesFields) {
  auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {300, 300, 12300, 3300}, "Frame"));
  const std::string name = work + "\\CUST.DB";
  ASSERT_EQ(0, UIOputProperty(t, 134, const_cast<char*>(name.c_str())));
  ASSERT_NE(nullptr, t->rowRecord);
  EXPECT_EQ(link(), t->rowRecord->link);
  EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3, 4, 5}), fieldNumbers(t->rowRecord));
  EXPECT_EQ((std::vector<std::string>{"Id", "Name", "City", "Phone", "Limit"}), texts(t->header));
  // Read back as the text of its table's name.
  char shown[256] = {};
  ASSERT_EQ(0, UIOgetProperty(t, 134, shown));
  EXPECT_STREQ(name.c_str(), shown);
  // The row record names its frame's table; the name given to the row binds the frame.
  ASSERT_EQ(0, UIOgetProperty(t->rowRecord, 134, shown));
  EXPECT_STREQ(name.c_str(), shown);
  ASSERT_EQ(0, UIOputProperty(t->rowRecord, 134, const_cast<char*>("")));
  ASSERT_EQ(0, UIOgetProperty(t, 134, shown));
  EXPECT_STREQ("", shown);
  EXPECT_EQ(nullptr, t->rowRecord->link);
  EXPECT_EQ(std::vector<std::string>(5, "LABEL"), texts(t->header));
}
}  // namespace tableheadings_test

namespace tableheadings_test {
// A column added reads "LABEL" over its unbound field; a header attached anew names
// each column's bound field and labels the others "LABEL".
TEST_F(TableHeadings, AnAttachedHeaderNamesTheBoundColumnsAndLabelsTheOthers) {
  TableLink* link = this->link();
  auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {300, 300, 9300, 3300}, "Frame"));
  const std::vector<FieldBinding> two = bindings(link, {1, 2});
  ASSERT_EQ(0, FormTableSetFields(t, link, two.data(), 2, 1));
  ASSERT_EQ(0, FormTableChangeColumn(t, 2, kTFNewColumnWidth));
  ASSERT_EQ(3u, t->columnCount);
  EXPECT_EQ((std::vector<std::string>{"Id", "Name", "LABEL"}), texts(t->header));
  EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 0}), fieldNumbers(t->rowRecord));

  UIObject* old = t->header;
  t->header = nullptr;
  UICinsertChild(t, old, 0, nullptr, 0);
  UIOdestroy(old);
  std::int16_t on = 1;
  ASSERT_EQ(0, UIOputProperty(t, 178, &on));
  ASSERT_NE(nullptr, t->header);
  EXPECT_EQ((std::vector<std::string>{"Id", "Name", "LABEL"}), texts(t->header));
}
}  // namespace tableheadings_test
