// Default layouts from the data model: fields placed in a container from its margins, wide
// fields wrapped, tables already shown left alone, a master as a table frame, details that move
// on to a new page, and a new form made with a data model of orders and their lines.
#include <algorithm>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/tablelink.h"
#include "datafixture.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"

namespace defaultlayout_test {
using data_test::DataTest;

class DefaultLayout : public DataTest {
 protected:
  // Orders over their lines, the form's page of the size given (printable to its edges).
  UIManager* ordersForm(std::int32_t pageWidth, std::int32_t pageHeight) {
    Orders("ORDERS", 2);
    Lines("LINES", 2, 2);
    UIManager* d = Form("ORDERS");
    FormMgr* f = FMrecord(d);
    f->pageWidth = pageWidth;
    f->pageHeight = pageHeight;
    f->printable = LongRect{0, 0, pageWidth, pageHeight};
    orders = f->dataModel;
    lines = Detail(d, orders, "LINES");
    EXPECT_EQ(0, FMopenTable(orders, TLOPEN_DETAILS));
    EXPECT_EQ(0, FMcollectLinkBindings(orders, &list));
    return d;
  }
  void TearDown() override {
    FMfreeLinkBindings(&list);
    DataTest::TearDown();
  }
  static std::vector<FormField*> fieldsIn(UIObject* c) {
    std::vector<FormField*> out;
    for (UIObject* o : children(c))
      if (FormField* f = FFfield(o)) out.push_back(f);
    return out;
  }
  static std::vector<UIObject*> ofClass(UIObject* c, const char* cls) {
    std::vector<UIObject*> out;
    for (UIObject* o : children(c))
      if (o->cls == FindUIClassInfo(cls)) out.push_back(o);
    return out;
  }
  static std::vector<std::uint16_t> numbers(const std::vector<FormField*>& fields) {
    std::vector<std::uint16_t> out;
    for (FormField* f : fields) out.push_back(f->binding.fieldNumber);
    return out;
  }
  static int pages(UIManager* d) {
    int n = 0;
    for (UIObject* o : children(d))
      if (o->cls->key == kFMTypePage) ++n;
    return n;
  }
  TableLink* orders = nullptr;
  TableLink* lines = nullptr;
  FMlinkBindingList list{};
};

TEST_F(DefaultLayout, WrappingAnExtentGivesAtMostSixLinesOfTheLimit) {
  struct Case {
    LongPoint size;
    std::int32_t limit;
    int lines;
    LongPoint wrapped;
  };
  for (const Case& c : {Case{{6000, 200}, 2500, 3, {2001, 600}}, Case{{20000, 200}, 1000, 6, {1000, 1200}},
                        Case{{2500, 200}, 2500, 1, {2500, 200}}, Case{{7, 200}, 0, 6, {1, 1200}},
                        Case{{5000, 240}, 1000, 5, {1000, 1200}}}) {
    LongPoint size = c.size;
    EXPECT_EQ(c.lines, FMwrapExtent(&size, c.limit)) << c.size.x << " in " << c.limit;
    EXPECT_EQ(c.wrapped.x, size.x) << c.size.x << " in " << c.limit;
    EXPECT_EQ(c.wrapped.y, size.y) << c.size.x << " in " << c.limit;
  }
}

// A Record 12240 twips wide (not page-like): the first field at x 144 (12240 / 64 capped), y
// 9600 / 64 = 150 capped at 144, the next 47 twips (12240 / 256) after it, across.
TEST_F(DefaultLayout, AContainerThatIsNotAPageStartsAtItsCappedMarginsWithGapsOfItsSize) {
  UIManager* d = ordersForm(14400, 12000);
  UIObject* page = FormPageAdd(d);
  UIObject* record = add(page, "Record", "R");
  LongRect r{0, 0, 12240, 9600};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, record, &r);
  static_cast<FormRecord*>(record)->link = orders;
  ASSERT_EQ(0, FMlayoutRecord(orders, record, kFMLayoutIgnoreHeld, &list));
  const std::vector<FormField*> placed = fieldsIn(record);
  ASSERT_EQ(2u, placed.size());
  EXPECT_EQ((std::vector<std::uint16_t>{1, 2}), numbers(placed));
  LongRect inner{0, 0, 0, 0};
  UIop<UICinnerRectOp>(record, kSlotInnerRect)(record, &inner);
  EXPECT_EQ(std::max<std::int32_t>(144, inner.left), placed[0]->left);
  EXPECT_EQ(std::max<std::int32_t>(144, inner.top), placed[0]->top);
  EXPECT_EQ(placed[0]->left + placed[0]->width + 47, placed[1]->left) << "gaps of 12240 / 256";
  EXPECT_EQ(placed[0]->top, placed[1]->top);
  EXPECT_EQ(record, static_cast<FormObj*>(placed[0])->dataOwner);
  // A second layout without kFMLayoutIgnoreHeld finds both fields shown already.
  ASSERT_EQ(0, FMlayoutRecord(orders, record, 0, &list));
  EXPECT_EQ(2u, fieldsIn(record).size());
}

// A Record's TableName lays its table out as the style sheet's record shows its fields: labeled
// when the record prototype's first field is, plain otherwise.
TEST_F(DefaultLayout, ARecordsTableNameLabelsItsFieldsAsTheStyleSheetsRecordDoes) {
  UIManager* d = ordersForm(12240, 15840);
  UIObject* page = FormPageAdd(d);
  StyleSheet* sheet = StyleSheetFetch(desk->window(), app, -1);
  ASSERT_TRUE(sheet);
  UIObject* model = add(page, "Record", "Model");
  LongRect r{0, 0, 4000, 2000};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, model, &r);
  FormField* labeled = FFfield(add(model, "Field", "Labeled"));
  ASSERT_EQ(0, FFsetDisplayType(labeled, kFDLabeled));
  ASSERT_EQ(0, StyleSheetStore(sheet, FMmakePrototype(model, 0)));
  const std::string table = Path("ORDERS");
  for (bool withLabels : {true, false}) {
    if (!withLabels) ASSERT_EQ(0, StyleSheetStore(sheet, FMfreshPrototype(FindUIClassInfo("Record"))));
    UIObject* record = add(page, "Record", withLabels ? "Shown" : "Plain");
    LongRect at{0, 3000, 9000, 6000};
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, record, &at);
    ASSERT_EQ(0, UIOputProperty(record, kPRidTableName, const_cast<char*>(table.c_str())));
    const std::vector<FormField*> placed = fieldsIn(record);
    ASSERT_EQ(2u, placed.size());
    for (FormField* f : placed) EXPECT_EQ(withLabels ? kFDLabeled : kFDEdit, f->displayType);
  }
}

// A Record that shows the lines already keeps the layout from adding them again; with
// kFMLayoutIgnoreHeld they come again.
TEST_F(DefaultLayout, ATableAlreadyShownByARecordIsNotLaidOutAgain) {
  UIManager* d = ordersForm(12240, 15840);
  UIObject* page = FormPageAdd(d);
  auto* shown = static_cast<FormRecord*>(add(page, "Record", "Shown"));
  LongRect r{9000, 9000, 11000, 11000};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, shown, &r);
  shown->link = lines;
  const std::uint32_t style = kFMLayoutRecordStyle | kFMLayoutDetails | kFMLayoutFieldsFirst;
  FMbuildDefaultLayout(orders, page, style, &list);
  const std::vector<FormField*> placed = fieldsIn(page);
  ASSERT_EQ(2u, placed.size()) << "the orders' fields";
  EXPECT_EQ(static_cast<UIObject*>(placed[0]), placed[1]->nextTab) << "the tab order closes into a ring";
  EXPECT_EQ(static_cast<UIObject*>(placed[1]), static_cast<FormObj*>(placed[0])->prevTab);
  EXPECT_TRUE(ofClass(page, "Multirecord").empty()) << "no multi-record for the lines";
  FMbuildDefaultLayout(orders, page, style | kFMLayoutIgnoreHeld, &list);
  const std::vector<UIObject*> multi = ofClass(page, "Multirecord");
  ASSERT_EQ(1u, multi.size());
  FormRecord* master = static_cast<FormMultiRecord*>(multi[0])->master;
  EXPECT_EQ(lines, master->link);
  EXPECT_EQ((std::vector<std::uint16_t>{2, 3}), numbers(fieldsIn(master))) << "the lines without their link field";
}

// The master as a table frame: rows of at most 357 twips give 4320 / (row + 75) of 11 or more,
// held to 10; the frame fits its height to them.
TEST_F(DefaultLayout, ATableFrameMasterShowsAtMostTenRows) {
  UIManager* d = ordersForm(12240, 15840);
  UIObject* page = FormPageAdd(d);
  FMbuildDefaultLayout(orders, page, kFMLayoutMasterFrame, &list);
  const std::vector<UIObject*> frames = ofClass(page, "TableFrame");
  ASSERT_EQ(1u, frames.size());
  auto* t = static_cast<FormTable*>(frames[0]);
  ASSERT_NE(nullptr, t->rowRecord);
  ASSERT_LE(t->rowRecord->height, 357) << "the case needs rows of 11 or more";
  EXPECT_EQ(10, t->height / (t->rowRecord->height + kTFGap));
  EXPECT_TRUE(t->layoutFlags & kFOFitHeight);
  EXPECT_EQ(2u, t->columnCount);
  EXPECT_LE(t->left + t->width, 12240);
}

// The lines as a table frame beside or below the orders' fields: the last detail shows at most
// 10 rows; the orders' tab order leads into the frame's row.
TEST_F(DefaultLayout, ADetailTableFrameHoldsAtMostTenRowsAndTakesTheTabOrderOn) {
  UIManager* d = ordersForm(12240, 15840);
  UIObject* page = FormPageAdd(d);
  FMbuildDefaultLayout(orders, page,
                       kFMLayoutRecordStyle | kFMLayoutDetails | kFMLayoutFieldsFirst | kFMLayoutDetailFrames, &list);
  const std::vector<FormField*> placed = fieldsIn(page);
  ASSERT_EQ(2u, placed.size());
  const std::vector<UIObject*> frames = ofClass(page, "TableFrame");
  ASSERT_EQ(1u, frames.size());
  auto* t = static_cast<FormTable*>(frames[0]);
  ASSERT_NE(nullptr, t->rowRecord);
  EXPECT_EQ(lines, t->rowRecord->link);
  EXPECT_EQ(2u, t->columnCount) << "Line and Text";
  ASSERT_LE(t->rowRecord->height, 357);
  EXPECT_EQ(10 * t->rowRecord->height + kTFGap + t->rowRecord->top, t->height);
  EXPECT_EQ(t->rowRecord->first, placed[1]->nextTab);
}

// A page of 4000 by 1600 twips: the lines go below the orders' fields (too little room beside
// them), where less than an inch is left, so on a new page; a detail that makes nothing leaves its new page empty, and that page goes.
TEST_F(DefaultLayout, ADetailThatDoesNotFitGoesOnANewPageAndAnEmptyLastPageGoes) {
  UIManager* d = ordersForm(4000, 1600);
  UIObject* first = FormPageAdd(d);
  const std::uint32_t style = kFMLayoutRecordStyle | kFMLayoutDetails | kFMLayoutFieldsFirst;
  FMbuildDefaultLayout(orders, first, style, &list);
  ASSERT_EQ(2, pages(d));
  EXPECT_EQ(2u, fieldsIn(first).size());
  EXPECT_TRUE(ofClass(first, "Multirecord").empty());
  const std::vector<UIObject*> moved = ofClass(FormPageNth(d, 2), "Multirecord");
  ASSERT_EQ(1u, moved.size());
  EXPECT_EQ(lines, static_cast<FormMultiRecord*>(moved[0])->master->link);

  // Keys: a detail holding only its linking field has no fields for a table frame.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "KEYS", {testsupport::ZqeField("Order", ZQE_FLD_LONG)}, {{"", {1}}},
                                               {{"1"}}));
  UIManager* other = Form("ORDERS");
  FormMgr* f = FMrecord(other);
  f->pageWidth = 4000;
  f->pageHeight = 1600;
  f->printable = LongRect{0, 0, 4000, 1600};
  Detail(other, f->dataModel, "KEYS");
  ASSERT_EQ(0, FMopenTable(f->dataModel, TLOPEN_DETAILS));
  FMlinkBindingList keys{};
  ASSERT_EQ(0, FMcollectLinkBindings(f->dataModel, &keys));
  UIObject* only = FormPageAdd(other);
  FMbuildDefaultLayout(f->dataModel, only, style | kFMLayoutDetailFrames, &keys);
  FMfreeLinkBindings(&keys);
  EXPECT_EQ(1, pages(other)) << "the page added for the keys stayed empty and went";
  EXPECT_EQ(2u, fieldsIn(only).size());
}

// A page 200 twips high holds no field of the orders: each is its page's first object and is
// left out with 33810 naming it, as a warning of a form; the layout goes on with the next one.
TEST_F(DefaultLayout, AFieldThatFitsNowhereIsLeftOutWithItsNameLogged) {
  UIManager* d = ordersForm(12240, 200);
  UIObject* page = FormPageAdd(d);
  APInfo* app = AppGetInfo();
  ASSERT_TRUE(app);
  ClearErrorStack(app);
  app->errorStack.flags |= ERRSTACK_SILENT;
  FMopenErrors(d);  // the layout's errors stay on the stack to be read
  FMbuildDefaultLayout(orders, page, kFMLayoutRecordStyle, &list);
  std::vector<std::string> logged;
  for (LONG i = 0; i < app->errorStack.count; ++i) {
    DWORD code = 0;
    LONG isError = -1;
    LPSTR text = nullptr;
    GetErrorStack(app, i, &code, &isError, &text, nullptr);
    EXPECT_EQ(0, isError);
    logged.push_back(std::to_string(code) + " " + (text ? text : ""));
  }
  FMcloseErrors(d);
  app->errorStack.flags &= ~ERRSTACK_SILENT;
  ClearErrorStack(app);
  EXPECT_TRUE(fieldsIn(page).empty());
  std::sort(logged.begin(), logged.end());
  EXPECT_EQ((std::vector<std::string>{"33810 Could not fit field ORDERS_Id in layout.",
                                      "33810 Could not fit field ORDERS_Name in layout."}),
            logged);
}

// From the user's side: a new form made with a data model of orders over their lines and the
// field list of both comes out with the labeled order fields on its page and a multi-record of
// line fields clear of them; the tab order runs from the orders' fields into the lines'.
TEST_F(DefaultLayout, ANewFormWithADataModelOfOrdersAndLinesComesOutWithItsFieldsPlaced) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 2);
  TableLink* root = FMcreateTableLink(session, Path("ORDERS").c_str());
  root->linkOptions |= 0x0001;
  TableLink* detail = FMcreateTableLink(session, Path("LINES").c_str());
  detail->masterFields = static_cast<WORD*>(fastmalloc(sizeof(WORD)));
  detail->detailFields = static_cast<WORD*>(fastmalloc(sizeof(WORD)));
  detail->masterFields[0] = detail->detailFields[0] = 1;
  detail->linkFieldCount = 1;
  detail->linkOptions |= TLO_ONE_TO_MANY;
  ASSERT_EQ(0, FMaddTableLinkMnk(detail, root, root, TLO_ONE_TO_MANY));
  ASSERT_EQ(0, FMopenTable(root, TLOPEN_DETAILS));
  ASSERT_EQ(0, FMcollectLinkBindings(root, &list));
  FMnewDesignSpec spec{};
  spec.dataModel = root;
  spec.fieldCount = std::int32_t(list.count);
  spec.fieldList = list.entries;
  spec.layoutFlags = kFMLayoutRecordStyle | kFMLayoutDetails | kFMLayoutFieldsFirst | kFMLayoutLabeled;
  spec.layout.pageWidth = 12240;
  spec.layout.pageHeight = 15840;
  spec.layout.printable = LongRect{720, 720, 12240 - 720, 15840 - 720};
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, &spec, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  EXPECT_EQ(1, pages(d));
  UIObject* page = FormPageNth(d, 1);
  const std::vector<FormField*> orderFields = fieldsIn(page);
  ASSERT_EQ((std::vector<std::uint16_t>{1, 2}), numbers(orderFields));
  EXPECT_EQ(720, orderFields[0]->left) << "from the printable left";
  EXPECT_LT(orderFields[0]->left + orderFields[0]->width, orderFields[1]->left) << "across";
  for (FormField* f : orderFields) {
    EXPECT_EQ(kFDLabeled, f->displayType);
    ASSERT_NE(nullptr, f->linked) << "a label";
    UIObject* edit = FFgetEditRegion(f);
    ASSERT_NE(nullptr, edit);
    EXPECT_GT(edit->top, f->linked->top) << "across: the label above its edit region";
    EXPECT_GE(edit->width, f->linked->width);
  }
  const std::vector<UIObject*> multi = ofClass(page, "Multirecord");
  ASSERT_EQ(1u, multi.size());
  auto* m = static_cast<FormMultiRecord*>(multi[0]);
  EXPECT_EQ(detail, m->master->link);
  const std::vector<FormField*> lineFields = fieldsIn(m->master);
  ASSERT_EQ((std::vector<std::uint16_t>{2, 3}), numbers(lineFields));
  const FormField* name = orderFields[1];
  EXPECT_TRUE(m->left >= name->left + name->width || m->top >= name->top + name->height) << "clear of the orders";
  EXPECT_LE(m->left + m->width, 12240 - 720);
  // The master record shrank to its fields and the multi-record to its record.
  const FormField* text = lineFields[1];
  EXPECT_LE(m->master->width, text->left + text->width + 100);
  EXPECT_EQ(m->columns * (m->master->width + m->xSeparation) + m->xSeparation, m->width);
  EXPECT_EQ(static_cast<UIObject*>(orderFields[1]), orderFields[0]->nextTab);
  EXPECT_EQ(static_cast<UIObject*>(lineFields[0]), orderFields[1]->nextTab);
  EXPECT_EQ(static_cast<UIObject*>(lineFields[1]), lineFields[0]->nextTab);
}
// A report made over a table in the quick report's style (labeled fields flowing down, labels
// left of them) while its bands show their labels: the fields stand in a column below the
// record band's label strip, one under the other, each edit region as wide as its value's
// estimate; the band ends below the last one and still holds them all when the labels go.
TEST_F(DefaultLayout, AReportsLabeledColumnStartsBelowTheBandsLabelStripAndTheBandFitsIt) {
  Orders("ORDERS", 2);
  TableLink* root = FMcreateTableLink(session, Path("ORDERS").c_str());
  root->linkOptions |= 0x0001;
  ASSERT_EQ(0, FMopenTable(root, TLOPEN_DETAILS));
  ASSERT_EQ(0, FMcollectLinkBindings(root, &list));
  FMnewDesignSpec spec{};
  spec.dataModel = root;
  spec.fieldCount = std::int32_t(list.count);
  spec.fieldList = list.entries;
  spec.layoutFlags = 0x53EA;
  spec.layout.kind = 2;
  spec.layout.pageWidth = 12240;
  spec.layout.pageHeight = 15840;
  spec.layout.printable = LongRect{720, 720, 12240 - 720, 15840 - 720};
  RMsetDesignPreference(0);
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 2, 2, &spec, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  ASSERT_TRUE(FMrecord(d)->documentFlags & kFMDocBandLabels);
  ReportBand* band = FMrecordBand(d);
  ASSERT_TRUE(band);
  const std::vector<FormField*> fields = fieldsIn(band);
  ASSERT_GE(fields.size(), 2u);
  std::int32_t lowest = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FormField* f = fields[i];
    EXPECT_GE(f->top, kBandLabelHeight) << "field " << i << " in the label strip";
    if (i > 0) {
      EXPECT_EQ(fields[0]->left, f->left) << "one column";
      EXPECT_GE(f->top, fields[i - 1]->top + fields[i - 1]->height) << "field " << i << " over the one before";
    }
    UIObject* edit = FFgetEditRegion(const_cast<FormField*>(f));
    ASSERT_NE(nullptr, edit);
    ASSERT_NE(nullptr, f->linked);
    EXPECT_GT(edit->left, f->linked->left + f->linked->width - 1) << "right of the label";
    EXPECT_LT(edit->width, (12240 - 1440) / 2) << "as wide as its value, not the prototype's";
    lowest = std::max(lowest, f->top + f->height);
  }
  EXPECT_EQ(lowest + kBandLabelHeight + 100, band->height);
  ToggleBandLables(d);
  for (const FormField* f : fields) EXPECT_LE(f->top + f->height, band->height);
}
}  // namespace defaultlayout_test
