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

namespace tablebuilder_test {
// Orders (Id, Name) over their lines (Order, Line, Text) and a detail holding only its linking
// field: an entry a link, the details without their linking fields, the last one empty.
TEST_F(TableBuilder, TheBindingsOfALinkTreeLeaveOutLinkingFieldsAndKeepEmptyLinks) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 1);
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "KEYS", {testsupport::ZqeField("Order", ZQE_FLD_LONG)}, {{"", {1}}},
                                               {{"1"}}));
  UIManager* d = Form("ORDERS");
  TableLink* orders = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, orders, "LINES");
  TableLink* keys = Detail(d, orders, "KEYS");
  Run(d);
  FMlinkBindingList list{};
  ASSERT_EQ(0, FMcollectLinkBindings(orders, &list));
  ASSERT_EQ(3u, list.count);
  std::vector<std::pair<TableLink*, std::vector<std::uint16_t>>> got;
  for (std::uint32_t i = 0; i < list.count; ++i) {
    std::vector<std::uint16_t> fields;
    for (std::uint32_t k = 0; k < list.entries[i].count; ++k) {
      EXPECT_EQ(kFBTable, list.entries[i].bindings[k].kind);
      EXPECT_EQ(list.entries[i].link, list.entries[i].bindings[k].tableLink);
      fields.push_back(list.entries[i].bindings[k].fieldNumber);
    }
    got.push_back({list.entries[i].link, fields});
  }
  FMfreeLinkBindings(&list);
  EXPECT_EQ(orders, got[0].first);
  EXPECT_EQ((std::vector<std::uint16_t>{1, 2}), got[0].second);
  // The details in their list's order, whichever it is.
  for (std::size_t i = 1; i < 3; ++i) {
    if (got[i].first == lines) EXPECT_EQ((std::vector<std::uint16_t>{2, 3}), got[i].second);
    else if (got[i].first == keys) EXPECT_TRUE(got[i].second.empty()) << "an empty entry, and the walk went on";
    else ADD_FAILURE() << "entry " << i;
  }
  EXPECT_EQ(0u, list.count);
  FMdesignMode(d);
}
}  // namespace tablebuilder_test

namespace tablebuilder_test {
// SizeToFit makes the frame as wide as its columns and its insets; its row record takes the
// columns' width. Switched off, the frame keeps the width it has.
TEST_F(TableBuilder, SizeToFitMakesTheFrameAsWideAsItsColumns) {
  UIManager* d = customers();
  UIObject* page = FormPageAdd(d);
  auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {300, 300, 8300, 1800}, "Frame"));
  ASSERT_EQ(0, FormTableInsertColumns(t, 1, 2, 2000));
  auto* row = static_cast<FormRecord*>(placeAt(t, "Record", {0, 0, 5000, 300}, "Row"));
  row->recordFlags |= kFRTableRow;
  t->rowRecord = row;
  std::int16_t off = 0, on = 1;
  ASSERT_EQ(0, UIOputProperty(t, 139, &off));
  EXPECT_EQ(8000, t->width) << "off: unchanged";
  EXPECT_FALSE(t->formFlags & kTFSizeToFit);
  LongRect inner{0, 0, 0, 0};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  const std::int32_t columns = t->edges[t->columnCount - 1];
  ASSERT_EQ(0, UIOputProperty(t, 139, &on));
  EXPECT_TRUE(t->formFlags & kTFSizeToFit);
  EXPECT_EQ(columns + inner.left - inner.right, t->width);
  EXPECT_EQ(300, t->left) << "grown or shrunk at its right";
  EXPECT_EQ(columns - 1, row->width);
  // Made narrower (SizeToFit off, so that its columns stay), fitted growing at the left: the
  // right edge stays.
  t->formFlags &= ~kTFSizeToFit;
  LongRect narrow{300, 300, 2300, 1800};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, t, &narrow);
  ASSERT_EQ(2000, t->width);
  t->formFlags |= kTFSizeToFit;
  ASSERT_EQ(0, FormTableFitWidth(t, 1));
  EXPECT_EQ(columns + inner.left - inner.right, t->width);
  EXPECT_EQ(2300, t->left + t->width) << "grown at its left";
}
}  // namespace tablebuilder_test

namespace tablebuilder_test {
// A frame's bounds changed in design: without SizeToFit it is fitted to its columns again; with
// it the outer column of the side that moved takes the change, keeping 240 twips of content.
TEST_F(TableBuilder, TheOuterColumnOfASizeToFitFrameFollowsItsEdges) {
  UIManager* d = customers();
  UIObject* page = FormPageAdd(d);
  auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {300, 300, 8300, 1800}, "Frame"));
  std::int16_t off = 0, on = 1;
  ASSERT_EQ(0, UIOputProperty(t, 139, &off));
  ASSERT_EQ(0, FormTableInsertColumns(t, 1, 2, 2000));  // edges 2210, 4315
  auto* row = static_cast<FormRecord*>(placeAt(t, "Record", {0, 0, 5000, 300}, "Row"));
  row->recordFlags |= kFRTableRow;
  t->rowRecord = row;
  UIObject* last = placeAt(row, "Box", {2210, 20, 4210, 280}, nullptr);
  LongRect inner{0, 0, 0, 0};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  const std::int32_t insets = inner.left - inner.right;
  const auto bounds = UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds);
  LongRect wider{300, 300, 9300, 1800};
  bounds(page, t, &wider);
  EXPECT_EQ(4315 + insets, t->width) << "without SizeToFit: back to its columns";

  ASSERT_EQ(0, UIOputProperty(t, 139, &on));
  wider = LongRect{t->left, t->top, t->left + t->width + 500, t->top + t->height};
  bounds(page, t, &wider);
  EXPECT_EQ((std::vector<std::int32_t>{2210, 4815}), std::vector<std::int32_t>(t->edges, t->edges + 2));
  EXPECT_EQ(2500, last->width) << "the last column's object grew with it";
  EXPECT_EQ(4815 + insets, t->width);
  LongRect narrower{t->left, t->top, t->left + 1000, t->top + t->height};
  bounds(page, t, &narrower);
  EXPECT_EQ(2210 + 240 + kTFColumnBand, t->edges[1]) << "the least content of the outer column";
  EXPECT_EQ(t->edges[1] + insets, t->width);
  EXPECT_EQ(240, last->width) << "narrowed with its column";
  const std::int32_t right = t->left + t->width;
  LongRect left{t->left - 300, t->top, right, t->top + t->height};
  bounds(page, t, &left);
  EXPECT_EQ(2210 + 300, t->edges[0]) << "the first column took the left edge's move";
  EXPECT_EQ(right, t->left + t->width) << "the right edge stayed";
}

// A multi-record's TableName binds its master to the table and lays out a field for each of the
// table's fields inside it (what it held before goes); its cells repeat them in run mode; an
// empty name empties and unbinds it.
TEST_F(TableBuilder, AMultirecordsTableNameLaysOutAFieldPerTableFieldInItsMaster) {
  UIManager* d = customers();
  UIObject* page = FormPageAdd(d);
  auto* m = static_cast<FormMultiRecord*>(placeAt(page, "Multirecord", {0, 0, 7200, 4320}, "M"));
  ASSERT_NE(nullptr, m->master);
  FormRecord* master = m->master;
  placeAt(master, "Box", {10, 10, 100, 100}, nullptr);
  const std::string name = Path("CUST");
  ASSERT_EQ(0, UIOputProperty(m, 134, const_cast<char*>(name.c_str())));
  EXPECT_EQ(FMrecord(d)->dataModel, master->link) << "the table the data model has";
  EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3, 4, 5}), fieldNumbers(master));
  EXPECT_EQ(5u, children(master).size()) << "only the table's fields";
  std::int32_t top = -1;
  for (UIObject* f : children(master)) {
    EXPECT_GE(f->left, 0);
    EXPECT_LE(f->left + f->width, master->width);
    EXPECT_LE(f->top + f->height, master->height);
    EXPECT_GE(f->top, top) << "across, then down";
    top = f->top;
    EXPECT_EQ(static_cast<UIObject*>(master), static_cast<FormObj*>(f)->dataOwner);
  }
  Run(d);
  ASSERT_NE(nullptr, master->nextCopy);
  EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3, 4, 5}), fieldNumbers(master->nextCopy));
  ASSERT_EQ(0, FMdesignMode(d));
  ASSERT_EQ(0, UIOputProperty(m, 134, const_cast<char*>("")));
  EXPECT_EQ(nullptr, master->link);
  EXPECT_TRUE(children(master).empty());
}

// Objects outside a record that take their data through it: the record's new table is told to
// what governs them (asked before the change), else to the record itself.
class RecordRebind : public TableBuilder {
 protected:
  struct Heard {
    UIObject* object;
    std::uint32_t code;
  };
  static inline std::vector<Heard> heard;
  static inline UIOpSlot recordNotify = nullptr;
  static std::uint32_t spy(UIObject* o, FOnotice* n) {
    if (n->code == 11 || n->code == 13) heard.push_back({o, n->code});
    return reinterpret_cast<std::uint32_t (*)(UIObject*, FOnotice*)>(recordNotify)(o, n);
  }
  void SetUp() override {
    TableBuilder::SetUp();
    heard.clear();
    recordNotify = FindUIClassInfo("Record")->ops[kFOSlotNotify];
    FindUIClassInfo("Record")->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(spy);
  }
  void TearDown() override {
    FindUIClassInfo("Record")->ops[kFOSlotNotify] = recordNotify;
    TableBuilder::TearDown();
  }
  static std::size_t at(UIObject* o, std::uint32_t code) {
    for (std::size_t i = 0; i < heard.size(); ++i)
      if (heard[i].object == o && heard[i].code == code) return i;
    return heard.size();
  }
};

TEST_F(RecordRebind, ObjectsBoundThroughARecordHearItsNewTableFromWhatGovernsThem) {
  UIManager* d = customers();
  UIObject* page = FormPageAdd(d);
  auto* outer = static_cast<FormRecord*>(placeAt(page, "Record", {0, 0, 9000, 5000}, "Outer"));
  outer->link = FMrecord(d)->dataModel;
  auto* inner = static_cast<FormRecord*>(placeAt(outer, "Record", {100, 100, 6000, 3000}, "Inner"));
  auto* through = static_cast<FormObj*>(placeAt(outer, "Box", {6500, 100, 7000, 600}, "Through"));
  EXPECT_EQ(0, FOBrebindMovedFields(inner)) << "nothing outside takes its data through it";
  EXPECT_EQ(0, FOBrebindMovedFields(through)) << "no record inside";
  through->dataOwner = inner;
  EXPECT_EQ(1, FOBrebindMovedFields(inner));

  const std::string name = Path("CUST");
  ASSERT_EQ(0, UIOputProperty(inner, 134, const_cast<char*>(name.c_str())));
  const std::size_t asked = at(outer, 13), told = at(outer, 11);
  ASSERT_LT(asked, heard.size()) << "the governing record is asked";
  ASSERT_LT(told, heard.size()) << "and told";
  EXPECT_LT(asked, told);
  EXPECT_LT(told, at(inner, 11)) << "the record hears it through what governs it";

  through->dataOwner = nullptr;
  heard.clear();
  ASSERT_EQ(0, UIOputProperty(inner, 134, const_cast<char*>(name.c_str())));
  EXPECT_EQ(heard.size(), at(outer, 11)) << "what governs the record is not told";
  EXPECT_LT(at(inner, 11), heard.size()) << "the record itself is told";
}
}  // namespace tablebuilder_test

namespace tablebuilder_test {
// The data model read again (notice 6): a record's link becomes its counterpart in the model, or
// none when its table left it; a table frame whose table left it is unbound.
TEST_F(TableBuilder, AfterTheDataModelIsReadAgainRecordsHoldOnlyItsLinks) {
  UIManager* d = customers();
  Orders("ORDERS", 1);
  UIObject* page = FormPageAdd(d);
  TableLink* again = FMcreateTableLink(session, Path("CUST").c_str());
  TableLink* gone = FMcreateTableLink(session, Path("ORDERS").c_str());
  auto* kept = static_cast<FormRecord*>(placeAt(page, "Record", {0, 0, 3000, 1000}, "Kept"));
  kept->link = again;
  kept->dataOwner = kept;
  auto* lost = static_cast<FormRecord*>(placeAt(page, "Record", {0, 1500, 3000, 2500}, "Lost"));
  lost->link = gone;
  auto* t = static_cast<FormTable*>(placeAt(page, "TableFrame", {0, 3000, 5000, 5000}, "Frame"));
  ASSERT_EQ(0, FormTableInsertColumns(t, 1, 1, 2000));
  auto* row = static_cast<FormRecord*>(placeAt(t, "Record", {0, 0, 2210, 300}, "Row"));
  row->recordFlags |= kFRTableRow;
  row->link = gone;
  t->rowRecord = row;
  FOnotice n{};
  n.code = 6;
  FMnotify(d, &n);
  EXPECT_EQ(FMrecord(d)->dataModel, kept->link) << "the model's link of the same table";
  EXPECT_EQ(nullptr, kept->dataOwner);
  EXPECT_EQ(nullptr, lost->link);
  EXPECT_EQ(nullptr, row->link) << "the frame was unbound";
  TLfreeTableLink(again);
  TLfreeTableLink(gone);
}
}  // namespace tablebuilder_test
