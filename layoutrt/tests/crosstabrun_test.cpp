// Running crosstabs: their answer in copies of their cells, the focus and scrolling among the
// copies, refreshes, saving the answer, and the dependents of a moved master.
#include "crosstabfixture.h"
#include "salesfixture.h"

namespace crosstab_test {
namespace {

// A crosstab over a detail table summarises the current master's records only.
TEST_F(CrosstabRun, ACrosstabOverADetailSumsTheMastersRecords) {
  using testsupport::ZqeField;
  Orders("ORDERS", 2);
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ITEMS",
                                              {ZqeField("Order", ZQE_FLD_LONG), ZqeField("Line", ZQE_FLD_LONG),
                                               ZqeField("Customer", ZQE_FLD_ALPHA, 20), ZqeField("Month", ZQE_FLD_ALPHA, 10),
                                               ZqeField("Amount", ZQE_FLD_LONG)},
                                              {{"", {1, 2}}},
                                              {{"1", "1", "Ann", "Mar", "5"},
                                               {"1", "2", "Bob", "Feb", "7"},
                                               {"2", "1", "Ann", "Mar", "100"},
                                               {"2", "2", "Ann", "Feb", "20"},
                                               {"2", "3", "Cy", "Mar", "3"}}));
  UIManager* d = Form("ORDERS");
  TableLink* items = Detail(d, FMrecord(d)->dataModel, "ITEMS");
  std::vector<UIObject*> cells;
  UIObject* x = crosstabIn(d, &cells);
  ASSERT_EQ(0, define(cells[0], items, 4));
  ASSERT_EQ(0, define(cells[1], items, 3));
  ASSERT_EQ(0, define(cells[2], items, 5, kFBSum));
  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  // The first order's two lines: Ann in March, Bob in February.
  ASSERT_EQ(2u, chain(cross(x)->categoriesCell).size());
  EXPECT_EQ((std::vector<std::string>{"|5.00", "7.00|"}), grid(x));
  ASSERT_EQ(0, FMdesignMode(d));
}

// The fields a binding makes in cells of 200 twips are edit fields sized to their values (the
// table is not open in design, so ten characters each): as tall as the font's line, as wide
// as the characters (the crosstab, 6000 twips wide, leaves them half of that), never of a
// negative size; each cell grows to hold its field 75 twips in from its edges.
TEST_F(CrosstabRun, AFieldMadeForABindingInASmallCellIsSizedToItsValue) {
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  salesCrosstab(&d, &cells, false, false);
  for (size_t k = 0; k < cells.size(); ++k) {
    const auto fields = children(cells[k]);
    ASSERT_EQ(1u, fields.size()) << k;
    auto* f = static_cast<FormField*>(fields[0]);
    const LongPoint estimate = FMestimateFieldSize(d, int(f->font), 10);
    ASSERT_GT(estimate.y, 0);
    ASSERT_LT(estimate.x, 3000);
    EXPECT_EQ(kFDEdit, f->displayType) << k;
    EXPECT_GE(f->height, estimate.y) << k;
    EXPECT_LT(f->height, estimate.y + 150) << k;
    EXPECT_GE(f->width, estimate.x) << k;
    EXPECT_LT(f->width, estimate.x + 150) << k;
    EXPECT_GE(cells[k]->width, f->left + f->width + 75) << k;
    EXPECT_GE(cells[k]->height, f->top + f->height + 75) << k;
  }
}

TEST_F(CrosstabRun, ARunningCrosstabShowsItsAnswerInCopiesOfItsCells) {
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  UIObject* x = salesCrosstab(&d, &cells);
  TableLink* sales = FMrecord(d)->dataModel;
  FormField* sum = nullptr;
  for (UIObject* o : children(cells[2]))
    if (o->cls->key == kFMTypeField) sum = static_cast<FormField*>(o);
  ASSERT_TRUE(sum);
  const std::uint32_t marks = sum->marks;
  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  // One column heading a month, in ascending order.
  const auto columns = chain(cross(x)->columnCell);
  ASSERT_EQ(2u, columns.size());
  EXPECT_EQ("Feb", headingOf(columns[0]));
  EXPECT_EQ("Mar", headingOf(columns[1]));
  EXPECT_EQ(columns[0]->left + columns[0]->width + 1, columns[1]->left);
  // One row a customer, one copy a month in each.
  const auto headings = chain(cross(x)->categoriesCell);
  ASSERT_EQ(3u, headings.size());
  for (std::size_t i = 0; i < headings.size(); ++i) {
    EXPECT_EQ(std::int32_t(i), headings[i]->row);
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob", "Cy"})[i], valueOf(headings[i]));
  }
  EXPECT_EQ((std::vector<std::string>{"7.00|6.00", "4.00|9.00", "|2.00"}), grid(x));
  // The table the crosstab summarises is still the form's.
  EXPECT_EQ(sales, layoutrt::FMcrosstabSource(x));

  // Back in design: the copies are gone and the fields show the design table again.
  ASSERT_EQ(0, FMdesignMode(d));
  EXPECT_FALSE(cross(x)->state & layoutrt::kCrossRunning);
  EXPECT_EQ(1u, chain(cross(x)->summariesCell).size());
  EXPECT_EQ(1u, chain(cross(x)->columnCell).size());
  const auto column = bindings(cells[0]);
  ASSERT_EQ(1u, column.size()) << "the column field is back";
  EXPECT_EQ(sales, column[0]->tableLink);
  EXPECT_EQ(3, column[0]->fieldNumber);
  const auto sums = bindings(cells[2]);
  ASSERT_EQ(1u, sums.size());
  EXPECT_EQ(4, sums[0]->fieldNumber);
  EXPECT_EQ(kFBSum, sums[0]->summaryOp & kFBSummaryMask);
  EXPECT_EQ(marks, sum->marks) << "a summary is computed again";
  EXPECT_EQ(sales, cross(x)->table);
}


// The focus moves between the summaries copies: CurrentRow and CurrentColumn set it (0 and a
// row past the copies answer 33858), MoveRight runs along the row and on to the next, and on
// the last copy the answer moves one record under the copies, the focus staying in its row.
TEST_F(CrosstabRun, TheFocusMovesBetweenCopiesAndTheAnswerScrollsUnderThem) {
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  UIObject* x = salesCrosstab(&d, &cells);
  x->height = 540 + 2 * 201 + 100;  // room for two rows of the three customers
  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  ASSERT_EQ(2u, chain(cross(x)->categoriesCell).size());
  const auto current = [&](std::uint32_t id) {
    std::int16_t v = 0;
    const int rc = UIOgetProperty(x, id, &v);
    return rc ? -rc : v;
  };
  const auto set = [&](std::uint32_t id, std::int16_t v) { return UIOputProperty(x, id, &v); };
  EXPECT_EQ(33858, set(251, 0));
  EXPECT_EQ(33858, set(251, 3)) << "a row past the copies";
  ASSERT_EQ(0, set(251, 2));
  EXPECT_EQ(2, current(251));
  EXPECT_EQ(1, current(250));
  ASSERT_EQ(0, set(250, 2));
  EXPECT_EQ(2, current(251));
  EXPECT_EQ(2, current(250));
  EXPECT_EQ(33858, set(250, 3));
  // Back to the first copy and along the first row.
  ASSERT_EQ(0, set(251, 1));
  ASSERT_EQ(0, set(250, 1));
  EXPECT_EQ(0, layoutrt::FMcrosstabMove(x, kActMoveRight));
  EXPECT_EQ(2, current(250));
  EXPECT_EQ(0, layoutrt::FMcrosstabMove(x, kActMoveRight));
  EXPECT_EQ(2, current(251)) << "the row's end goes on to the next row";
  EXPECT_EQ(1, current(250));
  EXPECT_EQ(0, layoutrt::FMcrosstabMove(x, kActMoveEndLine));
  EXPECT_EQ((std::vector<std::string>{"7.00|6.00", "4.00|9.00"}), grid(x));
  // The last copy: the answer moves one record, the rows show Bob and Cy.
  EXPECT_EQ(0, layoutrt::FMcrosstabMove(x, kActMoveRight));
  EXPECT_EQ(2, current(251));
  EXPECT_EQ(1, current(250));
  EXPECT_EQ((std::vector<std::string>{"4.00|9.00", "|2.00"}), grid(x));
  const auto headings = chain(cross(x)->categoriesCell);
  EXPECT_EQ("Bob", valueOf(headings[0]));
  EXPECT_EQ("Cy", valueOf(headings[1]));
  EXPECT_EQ(0, layoutrt::FMcrosstabMove(x, kActMoveUp));
  EXPECT_EQ(1, current(251));
  EXPECT_EQ(kFDMNotHandled, layoutrt::FMcrosstabMove(x, kActFieldGroupForward));
  EXPECT_EQ(-1, layoutrt::FMcrosstabMove(x, kActDataNextSet)) << "left to others";
  ASSERT_EQ(0, FMdesignMode(d));
  EXPECT_EQ(-33859, current(251)) << "no current row in design";
}

// What a definition needs: a summary (33807), at most 255 fields (33808).
TEST_F(CrosstabRun, ADefinitionNeedsASummaryAndAtMost255Fields) {
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  UIObject* x = salesCrosstab(&d, &cells);
  TableLink* link = FMrecord(d)->dataModel;
  layoutrt::CrosstabDefinition def;
  ASSERT_EQ(0, layoutrt::FMcrosstabDefinition(x, &def));
  EXPECT_EQ(1u, def.categories.size());
  EXPECT_EQ(1u, def.summaries.size());
  ASSERT_TRUE(def.column);
  EXPECT_EQ(3, def.column->binding.fieldNumber);
  // 252 summaries more: 255 fields in all, then one more.
  for (int i = 0; i < 252; ++i) {
    UIObject* f = add(cells[2], "Field");
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link;
    b.fieldNumber = 4;
    b.summaryOp = kFBCount;
    ASSERT_EQ(0, FFdefineField(static_cast<FormField*>(f), &b));
  }
  EXPECT_EQ(0, layoutrt::FMcrosstabDefinition(x, &def));
  UIObject* last = add(cells[1], "Field");
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = 1;
  ASSERT_EQ(0, FFdefineField(static_cast<FormField*>(last), &b));
  EXPECT_EQ(33808, layoutrt::FMcrosstabDefinition(x, &def));
  UICemptyContainer(cells[2]);
  EXPECT_EQ(33807, layoutrt::FMcrosstabDefinition(x, &def)) << "no summary";
}

// A change of the data it summarises asks for a refresh; the refresh notice runs the crosstab
// again over the table as it is now. Its private cross-tab table lives only as long as the run.
TEST_F(CrosstabRun, ARefreshRunsItAgainOverTheChangedTable) {
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  UIObject* x = salesCrosstab(&d, &cells);
  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  const auto privateTables = [&] {
    return std::system(("ls '" + hostRoot + "/priv' | grep -q '^__X.*[.]DB$'").c_str()) == 0;
  };
  EXPECT_TRUE(privateTables());
  // Dan buys in April; the crosstab hears that its table changed.
  FOnotice none{};
  none.code = 32;
  EXPECT_EQ(0u, UIop<std::uint32_t (*)(UIObject*, FOnotice*)>(x, kFOSlotNotify)(x, &none)) << "no refresh asked for";
  EXPECT_EQ(3u, chain(cross(x)->categoriesCell).size());
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path("SALES").c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p{};
  ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
  std::vector<BYTE> rec(p.recBufSize);
  ASSERT_EQ(ZQE_OK, ZqeInitRecord(c, rec.data()));
  LONG id = 7, amount = 3;
  ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), &id));
  ASSERT_EQ(ZQE_OK, ZqePutField(c, 2, rec.data(), "Dan"));
  ASSERT_EQ(ZQE_OK, ZqePutField(c, 3, rec.data(), "Apr"));
  ASSERT_EQ(ZQE_OK, ZqePutField(c, 4, rec.data(), &amount));
  ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  ZqeCloseCursor(&c);
  FOnotice n{};
  n.code = 26;
  n.link = FMrecord(d)->dataModel;
  UIop<std::uint32_t (*)(UIObject*, FOnotice*)>(x, kFOSlotNotify)(x, &n);
  EXPECT_TRUE(cross(x)->state & layoutrt::kCrossRefreshWanted);
  n = FOnotice{};
  n.code = 32;
  EXPECT_EQ(0u, UIop<std::uint32_t (*)(UIObject*, FOnotice*)>(x, kFOSlotNotify)(x, &n));
  EXPECT_FALSE(cross(x)->state & layoutrt::kCrossRefreshWanted);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  const auto columns = chain(cross(x)->columnCell);
  ASSERT_EQ(3u, columns.size());
  EXPECT_EQ("Apr", headingOf(columns[0]));
  EXPECT_EQ(4u, chain(cross(x)->categoriesCell).size());
  EXPECT_EQ((std::vector<std::string>{"|7.00|6.00", "|4.00|9.00", "||2.00", "3.00||"}), grid(x));
  ASSERT_EQ(0, FMdesignMode(d));
  EXPECT_FALSE(privateTables()) << "the cross-tab table goes with the run";
}

// A running form paints its crosstab's copies: each copy's field draws its text.
TEST_F(CrosstabRun, ARunningFormPaintsTheCopies) {
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  UIObject* x = salesCrosstab(&d, &cells, true);
  for (UIObject* c : cells) {
    const bool rows = cell(c)->kind == layoutrt::kCellCategories;
    c->left = rows ? 75 : 1500;
    c->top = cell(c)->kind == layoutrt::kCellColumn ? 75 : 600;
    c->width = 1350;
    c->height = 450;
    for (UIObject* f : children(c)) {
      f->left = f->top = 75;
      f->width = 1200;
      f->height = 300;
      f->objectFlags |= kUIOVisible;
      static_cast<FormField*>(f)->frame = FormFrame{0, 0, 15};
    }
  }
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 700, 400, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  HWND w = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  ASSERT_NE(nullptr, w);
  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  InvalidateRect(w, nullptr, TRUE);
  MSG m;
  for (int i = 0; i < 50 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&m);
  UpdateWindow(w);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(vrplat::uidriver::SavePng(w, std::string(out ? out : ".") + "/form_crosstab_copies.png"));
  UIObject* page = x->container;
  for (FormCell* c : chain(cross(x)->summariesCell)) {
    UIObject* f = children(c)[0];
    LongPoint p[2] = {{page->left + x->left + c->left + f->left, page->top + x->top + c->top + f->top},
                      {page->left + x->left + c->left + f->left + f->width, page->top + x->top + c->top + f->top + f->height}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
    int dark = 0;
    for (int y = p[0].y; y < p[1].y; ++y)
      for (int xx = p[0].x; xx < p[1].x; ++xx) dark += vrplat::uidriver::PixelAt(w, xx, y) == RGB(0, 0, 0) ? 1 : 0;
    EXPECT_GT(dark, 5) << "row " << c->row << " column " << c->column;
  }
  FMdesignMode(d);
  DestroyWindow(frame);
}

// A crosstab placed by the user starts with its three cells, each holding an unbound field that
// its first definition binds; a second layout is refused and a crosstab of them runs.
TEST_F(CrosstabRun, ThePlacedLayoutHasThreeCellsEachWithAFieldToDefine) {
  Sales();
  UIManager* d = Form("SALES");
  UIObject* page = add(d, "Page", "Page1");
  UIObject* x = add(page, "Crosstab", "Sales");
  x->width = 6000;
  x->height = 3000;
  ASSERT_EQ(0, layoutrt::FMcrosstabDefaultLayout(x));
  struct Want {
    std::int32_t kind, left, top;
    const char* name;
  };
  const std::vector<UIObject*> cells = children(x);
  ASSERT_EQ(3u, cells.size());
  const Want wants[] = {{layoutrt::kCellColumn, 1740, 75, "Column"},
                        {layoutrt::kCellCategories, 75, 540, "Categories"},
                        {layoutrt::kCellSummaries, 1740, 540, "Summaries"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(wants[i].kind, cell(cells[i])->kind) << i;
    EXPECT_EQ(wants[i].left, cells[i]->left) << i;
    EXPECT_EQ(wants[i].top, cells[i]->top) << i;
    EXPECT_EQ(1590, cells[i]->width) << i;
    EXPECT_EQ(390, cells[i]->height) << i;
    char name[64] = "";
    UIOgetName(cells[i], name);
    EXPECT_STREQ(wants[i].name, name);
    const std::vector<UIObject*> fields = children(cells[i]);
    ASSERT_EQ(1u, fields.size()) << i;
    EXPECT_EQ(75, fields[0]->left);
    EXPECT_EQ(75, fields[0]->top);
  }
  EXPECT_EQ(cell(cells[0]), cross(x)->columnCell);
  EXPECT_EQ(cell(cells[1]), cross(x)->categoriesCell);
  EXPECT_EQ(cell(cells[2]), cross(x)->summariesCell);
  EXPECT_EQ(33883, layoutrt::FMcrosstabDefaultLayout(x));
  EXPECT_EQ(3u, children(x).size());
  TableLink* link = FMrecord(d)->dataModel;
  ASSERT_EQ(0, define(cells[0], link, 3));
  ASSERT_EQ(0, define(cells[1], link, 2));
  ASSERT_EQ(0, define(cells[2], link, 4, kFBSum));
  for (UIObject* c : cells) EXPECT_EQ(1u, children(c).size()) << "the cell's own field is bound";
  layoutrt::CrosstabDefinition def;
  ASSERT_EQ(0, layoutrt::FMcrosstabDefinition(x, &def));
  EXPECT_EQ(1u, def.categories.size());
  EXPECT_EQ(1u, def.summaries.size());
}

// What the save dialog was shown with and what the user answers (empty: cancel).
struct SaveDialog {
  std::string title, answer;
  LONG kind = 0;
  DWORD flags = 0;
  int shown = 0;
} gSaveDialog;
int answerSave(HWND, FSINFO* r) {
  ++gSaveDialog.shown;
  gSaveDialog.title = r->title ? r->title : "";
  gSaveDialog.kind = r->types ? r->types[0] : 0;
  gSaveDialog.flags = r->ofnFlags;
  lstrcpynA(r->fileName, gSaveDialog.answer.c_str(), FS_NAME_MAX);
  return gSaveDialog.answer.empty() ? 0 : 1;
}

// EditSaveCrossTab asks for a table and copies the running crosstab's answer there, a row per
// customer; a cancel writes nothing. DataSaveCrosstab keeps it in the private folder.
TEST_F(CrosstabRun, SavingTheAnswerAsksForTheTablesName) {
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  UIObject* x = salesCrosstab(&d, &cells);
  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  const auto act = [&](int code) { return crosstabAction(x, code); };
  FSsetSelectSeam(answerSave);
  gSaveDialog = SaveDialog{};
  EXPECT_EQ(0, act(2594)) << "cancelled";
  EXPECT_EQ(1, gSaveDialog.shown);
  EXPECT_EQ("Save Crosstab Table As:", gSaveDialog.title);
  EXPECT_EQ(1, gSaveDialog.kind) << "tables";
  EXPECT_EQ(1166u, gSaveDialog.flags);
  EXPECT_TRUE(testsupport::ZqeTableRows(db, Path("BYMONTH")).empty());
  gSaveDialog.answer = Path("BYMONTH");
  EXPECT_EQ(0, act(2594));
  FSsetSelectSeam(nullptr);
  const std::vector<std::string> rows = testsupport::ZqeTableRows(db, Path("BYMONTH"));
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("Ann|7|6", rows[0]);
  EXPECT_EQ("Bob|4|9", rows[1]);
  EXPECT_EQ(0u, rows[2].find("Cy|"));
  EXPECT_EQ(0, act(3107));
  EXPECT_EQ(0, std::system(("ls '" + hostRoot + "/priv' | grep -qi '^crosstab[.]db$'").c_str()));
  EXPECT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  FMdesignMode(d);
}

// A running crosstab given another table stops and runs again over it: its headings are the new
// table's months, its rows its customers.
TEST_F(CrosstabRun, ANewTableForARunningCrosstabRunsItAgainOverThatTable) {
  using testsupport::ZqeField;
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  UIObject* x = salesCrosstab(&d, &cells);
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "LATER",
                                              {ZqeField("Month", ZQE_FLD_ALPHA, 10), ZqeField("Customer", ZQE_FLD_ALPHA, 20),
                                               ZqeField("Region", ZQE_FLD_ALPHA, 10), ZqeField("Amount", ZQE_FLD_LONG)},
                                              {}, {{"Jun", "Eve", "N", "1"}, {"May", "Fay", "S", "2"}}));
  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  ASSERT_EQ(2u, chain(cross(x)->columnCell).size());
  const std::string later = Path("LATER");
  ASSERT_EQ(0, UIOputProperty(x, 134, const_cast<char*>(later.c_str())));
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  const auto columns = chain(cross(x)->columnCell);
  ASSERT_EQ(2u, columns.size());
  EXPECT_EQ("Jun", headingOf(columns[0]));
  EXPECT_EQ("May", headingOf(columns[1]));
  EXPECT_EQ(2u, chain(cross(x)->categoriesCell).size());
  TableLink* source = layoutrt::FMcrosstabSource(x);
  ASSERT_TRUE(source && source->tableName);
  EXPECT_NE(std::string::npos, std::string(source->tableName).find("LATER"));
  FMdesignMode(d);
}

// The vertical bar of a running crosstab stands for its answer: the thumb is the share of the
// records its ten rows show (never below 10 pixels), at the top on the first record, over a
// range of a row's height a record. In design it is 10 pixels, centred.
TEST_F(CrosstabRun, TheVerticalThumbIsTheShareOfTheAnswerTheRowsShow) {
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  for (int records : {50, 1000}) {
    UIManager* d = nullptr;
    UIObject* x = manyCustomers(records, &d);
    const auto bar = [&] {
      UIScrollBarRecord r{};
      UIop<ScrollOp>(x, kSlotScrollBar)(x, kSBVertical | 15, 0, 0, &r);
      return r;
    };
    UIScrollBarRecord r = bar();
    std::int32_t track = (r.bottom - r.top) - 2 * r.arrow;
    EXPECT_EQ(10, r.thumbLength) << "design";
    EXPECT_EQ(track / 2 - 5, r.thumbPosition) << "design";
    Run(d);
    ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
    ASSERT_EQ(10u, chain(cross(x)->categoriesCell).size()) << records;
    r = bar();
    track = (r.bottom - r.top) - 2 * r.arrow;
    ASSERT_GT(track, 100) << "a bar long enough to tell the thumbs apart";
    EXPECT_EQ(std::max(10, track * 10 / records), r.thumbLength) << records;
    EXPECT_EQ(0, r.thumbPosition) << records;
    EXPECT_EQ(records * 201, r.range) << records;
    FMdesignMode(d);
  }
}

// The vertical bar steps through the answer: its arrows a record, its page areas a window of
// rows, its thumb let go to the share of the records it stands at; a line is a row's height.
TEST_F(CrosstabRun, TheVerticalBarStepsThroughTheAnswer) {
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  UIManager* d = nullptr;
  UIObject* x = manyCustomers(50, &d);
  const auto op = [&](std::uint32_t code, std::int32_t a, std::int32_t b = 0) {
    return UIop<ScrollOp>(x, kSlotScrollBar)(x, kSBVertical | code, a, b, nullptr);
  };
  // In design a line scrolls the cells by a row (to whole pixels), as far as they reach.
  cross(x)->extentH = x->height + 1000;
  const std::uint32_t flags = cross(x)->scrollFlags;
  cross(x)->scrollFlags |= 0x2;
  EXPECT_EQ(0, op(1, 0));
  const std::int32_t row = cross(x)->summariesCell->height + 1;
  EXPECT_LE(cross(x)->scrollY, row);
  EXPECT_GT(cross(x)->scrollY, row - 15);
  EXPECT_EQ(0, op(0, 0));
  EXPECT_EQ(0, cross(x)->scrollY);
  EXPECT_EQ(0, op(14, 1)) << "no records to step through in design";
  cross(x)->extentH = 0;
  cross(x)->scrollFlags = flags;

  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  const auto firstRow = [&] { return valueOf(cross(x)->categoriesCell); };
  ASSERT_EQ("C0001", firstRow());
  vrplat::TakeDebugOutput();
  struct Step {
    std::int32_t part;
    const char* first;
  };
  const Step steps[] = {{1, "C0002"}, {3, "C0012"}, {0, "C0011"}, {2, "C0001"}, {0, "C0001"}};
  for (const Step& s : steps) {
    EXPECT_EQ(0, op(14, s.part)) << s.part;
    EXPECT_EQ(s.first, firstRow()) << s.part;
  }
  EXPECT_EQ(0, op(14, 7));
  EXPECT_EQ(std::vector<std::string>{"unknown scroll\r\n"}, vrplat::TakeDebugOutput());
  EXPECT_EQ("C0001", firstRow());

  // The thumb let go half way down the free track: the answer stands on the 25th record.
  const std::int32_t free = 400;
  EXPECT_EQ(0, op(4, free / 2, free));
  std::vector<std::string> shown;
  for (FormCell* c : chain(cross(x)->categoriesCell)) shown.push_back(valueOf(c));
  EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "C0025")) << shown.front();
  EXPECT_NE("C0001", shown.front());
  EXPECT_EQ(0, op(11, 5)) << "no scroll to a position";
  FMdesignMode(d);
}

// When the columns stop scrolling, a focus in a copy no longer wholly in view goes to the
// nearest copy of its row that is; a click finds the row headings where they stand and the
// columns where they are scrolled to, never a column hidden under the row headings.
TEST_F(CrosstabRun, AfterScrollingTheFocusAndTheClicksFindTheCopiesInView) {
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  UIObject* x = salesCrosstab(&d, &cells);
  for (UIObject* c : cells) c->width = 1000;
  x->width = 3300;  // the first column in view, the second reaching past the right edge
  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  const auto scroll = [&](std::uint32_t op, std::int32_t by) {
    UIScrollBarRecord r{};
    return UIop<ScrollOp>(x, kSlotScrollBar)(x, kSBHorizontal | op, by, 0, &r);
  };
  const auto focusColumn = [&] {
    const FormCell* at = layoutrt::FMcrosstabFocusedCopy(x);
    return at ? at->column : -1;
  };
  ASSERT_EQ(0, layoutrt::FMcrosstabMoveTo(x, 1, 0));
  scroll(8, 0);
  EXPECT_EQ(0, focusColumn()) << "in view: the focus stays";
  ASSERT_EQ(1, scroll(7, 0));
  EXPECT_EQ(0, focusColumn()) << "not before the scroll ends";
  scroll(8, 0);
  EXPECT_EQ(1, focusColumn());
  EXPECT_EQ(1, layoutrt::FMcrosstabFocusedCopy(x)->row);
  ASSERT_EQ(1, scroll(11, 0));
  scroll(8, 0);
  EXPECT_EQ(0, focusColumn()) << "back at the start the second column reaches past the edge";

  // Clicks with the columns scrolled 100 twips, in a running form that picks outer objects first
  // in design.
  ASSERT_EQ(1, scroll(10, 100));
  ASSERT_TRUE(FMrecord(d)->displayFlags & 0x8000u);
  const FormCell* heading = cross(x)->categoriesCell;
  const FormCell* sums = cross(x)->summariesCell;
  const auto hit = [&](std::int32_t px, std::int32_t py) {
    return UIop<UIOhitTestOp>(x, kSlotHitTest)(x, LongPoint{x->left + px, x->top + py});
  };
  const auto within = [](UIObject* o, const FormCell* c) {
    for (; o; o = o->container)
      if (o == c) return true;
    return false;
  };
  const std::int32_t y = heading->top + 10;
  EXPECT_TRUE(within(hit(heading->left + heading->width - 10, y), heading)) << "the row heading stands";
  EXPECT_EQ(x, hit(sums->left - 10, y)) << "the first column lies hidden under the row headings' side";
  EXPECT_TRUE(within(hit(sums->left + sums->width - 150, y), sums));
  EXPECT_TRUE(within(hit(sums->left + sums->width - 50, y), layoutrt::FMcrosstabCopyAt(x, 0, 1)))
      << "the second column scrolled under the point";
  FMdesignMode(d);
}

// A move between copies of the same row leaves the answer's dependents where they are; one to
// another row, or one that scrolls the answer under the rows, has them arrive on its record.
TEST_F(CrosstabRun, AMoveToAnotherRowHasTheAnswersDependentsArrive) {
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  UIObject* x = salesCrosstab(&d, &cells);
  x->height = 540 + 2 * 201 + 100;  // two rows of the three customers
  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  TableLink* answer = cross(x)->table;
  const auto set = [&](std::uint32_t id, std::int16_t v) { return UIOputProperty(x, id, &v); };
  const auto arrivedAfter = [&](int action) {
    layoutrt::linkRun(answer).runState &= ~layoutrt::kRunArrived;
    EXPECT_EQ(0, layoutrt::FMcrosstabMove(x, action)) << action;
    return (layoutrt::linkRun(answer).runState & layoutrt::kRunArrived) != 0;
  };
  ASSERT_EQ(0, set(251, 1));
  ASSERT_EQ(0, set(250, 1));
  EXPECT_FALSE(arrivedAfter(kActMoveRight)) << "along the row";
  EXPECT_TRUE(arrivedAfter(kActMoveDown)) << "to the second row";
  EXPECT_TRUE(arrivedAfter(kActMoveDown)) << "the answer scrolls under the rows";
  EXPECT_FALSE(arrivedAfter(kActMoveLeft)) << "along the row";
  FMdesignMode(d);
}

// Columns wider than the crosstab scroll horizontally: a delta moves the column headings and the
// summaries under them while the row headings stay; the position keeps between 0 and what the
// columns reach past the visible width (a page is that width).
TEST_F(CrosstabRun, ColumnsScrollHorizontallyUnderFixedRowHeadings) {
  using ScrollOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  UIObject* x = salesCrosstab(&d, &cells);
  for (UIObject* c : cells) c->width = 1000;
  x->width = 3300;  // room for one column of 1000 twips from 1740 (the second one reaches past)
  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  const auto columns = chain(cross(x)->columnCell);
  ASSERT_EQ(2u, columns.size());
  const auto scroll = [&](std::uint32_t op, std::int32_t by) {
    return UIop<ScrollOp>(x, kSlotScrollBar)(x, kSBHorizontal | op, by, 0, nullptr);
  };
  const auto globalLeft = [](UIObject* o) {
    LongRect r{};
    GlobalObjectBounds(o, &r);
    return r.left;
  };
  LongRect inner{0, 0, x->width, x->height};
  UIop<UICinnerRectOp>(x, kSlotInnerRect)(x, &inner);
  const std::int32_t reach = columns[1]->left + columns[1]->width - inner.right;
  ASSERT_GT(reach, 0);
  const std::int32_t headingAt = globalLeft(columns[1]), rowAt = globalLeft(cross(x)->categoriesCell);
  const std::int32_t sumAt = globalLeft(cross(x)->summariesCell);
  EXPECT_EQ(1, scroll(10, 100));
  EXPECT_EQ(100, cross(x)->scrollX);
  EXPECT_EQ(headingAt - 100, globalLeft(columns[1]));
  EXPECT_EQ(sumAt - 100, globalLeft(cross(x)->summariesCell));
  EXPECT_EQ(rowAt, globalLeft(cross(x)->categoriesCell)) << "the row headings stay";
  EXPECT_EQ(1, scroll(10, 100000));
  EXPECT_EQ(reach, cross(x)->scrollX) << "no further than the columns reach";
  EXPECT_EQ(0, scroll(10, 1)) << "already at the end";
  EXPECT_EQ(1, scroll(2, 0));
  EXPECT_EQ(std::max(0, reach - (inner.right - cross(x)->summariesCell->left)), cross(x)->scrollX) << "a page back";
  scroll(11, 0);
  EXPECT_EQ(0, cross(x)->scrollX) << "to the start";
  EXPECT_EQ(1, scroll(7, 0));
  EXPECT_EQ(reach, cross(x)->scrollX);
  EXPECT_EQ(1, scroll(10, -1)) << "back by one twip";
  EXPECT_EQ(reach - 1, cross(x)->scrollX);
  // Scrolled into view: the second column's summaries, past the right edge, by the smallest
  // shift; the first column's, left of the summaries area, back to the start.
  using IntoViewOp = int (*)(UIObject*, UIScrollPoint*, UIScrollRect*);
  const auto intoView = [&](const FormCell* c) {
    const std::int32_t at = c->left - cross(x)->scrollX;
    UIScrollRect r{LongRect{at, c->top, at + c->width, c->top + c->height}, nullptr};
    UIScrollPoint p{at, c->top, 0, 0};
    return UIop<IntoViewOp>(x, kSlotScrollIntoView)(x, &p, &r);
  };
  ASSERT_EQ(1, scroll(11, 0));
  const FormCell* second = layoutrt::FMcrosstabCopyAt(x, 0, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(1, intoView(second));
  EXPECT_EQ(second->left + second->width - inner.right, cross(x)->scrollX);
  EXPECT_EQ(0, intoView(second)) << "in view already";
  EXPECT_EQ(1, intoView(cross(x)->summariesCell));
  EXPECT_EQ(0, cross(x)->scrollX);
  FMdesignMode(d);
}

// The scroll actions: MoveScrollDown shows the next record in the first row and MoveScrollUp
// the first again (33878 before it); MoveScrollRight moves the columns by a line of the bar and
// MoveScrollPageLeft back by a page.
TEST_F(CrosstabRun, TheScrollActionsMoveTheRowsAndTheColumns) {
  UIManager* d = nullptr;
  std::vector<UIObject*> cells;
  UIObject* x = salesCrosstab(&d, &cells);
  for (UIObject* c : cells) c->width = 1000;
  x->width = 3300;
  x->height = 540 + 2 * 201 + 100;  // two rows of the three customers
  Run(d);
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRunning);
  const auto firstRow = [&] { return valueOf(cross(x)->categoriesCell); };
  EXPECT_EQ("Ann", firstRow());
  EXPECT_EQ(0, crosstabAction(x, kActMoveScrollDown));
  EXPECT_EQ("Bob", firstRow());
  EXPECT_EQ(0, crosstabAction(x, kActMoveScrollUp));
  EXPECT_EQ("Ann", firstRow());
  EXPECT_EQ(33878, crosstabAction(x, kActMoveScrollUp)) << "before the first record";
  EXPECT_EQ(33878, layoutrt::FMcrosstabMove(x, kActMoveUp)) << "up from the first row on the first record";
  EXPECT_EQ(0, crosstabAction(x, kActMoveScrollRight));
  const std::int32_t line = cross(x)->scrollX;
  EXPECT_GT(line, 0);
  EXPECT_EQ(0, crosstabAction(x, kActMoveScrollRight));
  EXPECT_EQ(2 * line, cross(x)->scrollX);
  EXPECT_EQ(0, crosstabAction(x, kActMoveScrollPageLeft));
  EXPECT_EQ(0, cross(x)->scrollX);
  FMdesignMode(d);
}
}  // namespace
}  // namespace crosstab_test

namespace crosstab_test {
namespace {

// What the crosstab and a summary Graph hear of the form's deferred updates: each notice 32 (and
// whether the crosstab was asked to refresh then), and each round's notice 34 to the page.
std::vector<std::string> gHeard;
using Notify = std::uint32_t (*)(UIObject*, FOnotice*);
Notify gCrossNotify = nullptr, gGraphNotify = nullptr, gPageNotify = nullptr;
std::uint32_t crossHeard(UIObject* o, FOnotice* n) {
  if (n->code == 32) gHeard.push_back(static_cast<layoutrt::FormCrosstab*>(o)->state & layoutrt::kCrossRefreshWanted ? "crosstab refreshes" : "crosstab");
  return gCrossNotify(o, n);
}
std::uint32_t graphHeard(UIObject* o, FOnotice* n) {
  if (n->code == 32) gHeard.push_back("graph");
  return gGraphNotify(o, n);
}
std::uint32_t pageHeard(UIObject* o, FOnotice* n) {
  if (n->code == 34) gHeard.push_back("round");
  return gPageNotify(o, n);
}

class CrosstabDependents : public CrosstabRun {
 protected:
  void TearDown() override {
    for (auto [name, kept] : {std::pair{"Crosstab", gCrossNotify}, {"Graph", gGraphNotify}, {"Page", gPageNotify}})
      if (kept) FindUIClassInfo(name)->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(kept);
    gCrossNotify = gGraphNotify = gPageNotify = nullptr;
    CrosstabRun::TearDown();
  }
  static void listen() {
    const auto spy = [](const char* name, Notify* kept, Notify spy) {
      UIClassInfo* c = FindUIClassInfo(name);
      *kept = reinterpret_cast<Notify>(c->ops[kFOSlotNotify]);
      c->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(spy);
    };
    spy("Crosstab", &gCrossNotify, crossHeard);
    spy("Graph", &gGraphNotify, graphHeard);
    spy("Page", &gPageNotify, pageHeard);
    gHeard.clear();
  }
  // Orders 1 and 2 with their lines: order 1 Ann in March and Bob in February, order 2 Ann in
  // March and February and Cy in March.
  TableLink* ordersWithItems(UIManager** d) {
    using testsupport::ZqeField;
    Orders("ORDERS", 2);
    EXPECT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ITEMS",
                                                {ZqeField("Order", ZQE_FLD_LONG), ZqeField("Line", ZQE_FLD_LONG),
                                                 ZqeField("Customer", ZQE_FLD_ALPHA, 20),
                                                 ZqeField("Month", ZQE_FLD_ALPHA, 10), ZqeField("Amount", ZQE_FLD_LONG)},
                                                {{"", {1, 2}}},
                                                {{"1", "1", "Ann", "Mar", "5"},
                                                 {"1", "2", "Bob", "Feb", "7"},
                                                 {"2", "1", "Ann", "Mar", "100"},
                                                 {"2", "2", "Ann", "Feb", "20"},
                                                 {"2", "3", "Cy", "Mar", "3"}}));
    *d = Form("ORDERS");
    FMrecord(*d)->dataModel->linkId = 1;
    TableLink* items = Detail(*d, FMrecord(*d)->dataModel, "ITEMS");
    if (items) items->linkId = 2;
    return items;
  }
  // A 1-D summary Graph on the page: the sum of the lines' amounts by customer.
  static UIObject* summaryGraph(UIObject* page, TableLink* items) {
    UIObject* g = add(page, "Graph", "Chart1");
    g->width = 4320;
    g->height = 2880;
    static_cast<FormObj*>(g)->formFlags &= ~kFOTabStop;
    layoutrt::graphrec::Records r = layoutrt::graphrec::newRecords();
    r.main[9] = 1;
    r.setColumnCount(2);
    r.main[94] = r.main[138] = 1;  // automatic scales
    r.main[218] = 4;
    std::memset(r.main.data(), 0xFF, 4);
    r.main[11] = 5;
    r.main[30] = 2;  // 1-D summary
    r.main[18] = 1;
    r.main[20] = 8;
    r.main[24] = 8;
    const auto id = std::uint8_t(items->linkId);
    r.bindings = {{0, id, 8, 3, 0, 0}, {1, id, 4, 5, kFBSum, 0}};
    BIOMEMSOURCE src{nullptr};
    BIOSTRUCT* s = nullptr;
    EXPECT_EQ(0, bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY));
    EXPECT_EQ(0, layoutrt::graphrec::writeRecords(s, r, true));
    const std::uint8_t end[] = {0, 0, 4, 0};
    EXPECT_EQ(0, bioWrite(s, end, sizeof end));
    const LONG size = bioGetPosition(s);
    HGLOBAL memory = nullptr;
    bioClose(s, &memory);
    std::vector<std::uint8_t> bytes(std::size_t(size > 0 ? size : 0));
    if (memory && size > 0) std::memcpy(bytes.data(), GlobalLock(memory), bytes.size()), GlobalUnlock(memory);
    if (memory) GlobalFree(memory);
    FMsetKeptBytes(g, bytes.data(), bytes.size());
    return g;
  }
};

// The master moves: the crosstab over its detail and the summary Graph hear once, in the round
// of the form's update that follows (after its summaries), that the data changed; the crosstab
// refreshes then, shows the new master's lines and keeps the focus on the same row and column. A refresh asked while a script
// of the form waits is left to the first round after the wait.
TEST_F(CrosstabDependents, AMovedMasterRefreshesItsCrosstabOnceInTheRoundAfterIt) {
  UIManager* d = nullptr;
  TableLink* items = ordersWithItems(&d);
  std::vector<UIObject*> cells;
  UIObject* page = add(d, "Page", "Page1");
  UIObject* x = crosstabIn(d, &cells, page);
  ASSERT_EQ(0, define(cells[0], items, 4));
  ASSERT_EQ(0, define(cells[1], items, 3));
  ASSERT_EQ(0, define(cells[2], items, 5, kFBSum));
  summaryGraph(page, items);
  listen();
  Run(d);
  TableLink* orders = FMrecord(d)->dataModel;
  EXPECT_EQ(1, layoutrt::FLdependentCount(items)) << "the crosstab on the table it summarises";
  EXPECT_EQ(1, layoutrt::FLdependentCount(orders)) << "the Graph on its table's master";
  ASSERT_EQ((std::vector<std::string>{"|5.00", "7.00|"}), grid(x));
  const auto update = [&] {
    gHeard.clear();
    FDMdeferPaint(d);
    FDMdeferredUpdate(d, 0);
    return gHeard;
  };
  EXPECT_EQ((std::vector<std::string>{"graph", "crosstab", "round"}), update()) << "nothing asked of the crosstab";
  // A repaint asked for is no refresh.
  UIop<UIOinvalidateOp>(x, kSlotInvalidate)(x, nullptr, 1);
  EXPECT_EQ((std::vector<std::string>{"graph", "crosstab", "round"}), update()) << "the crosstab repainted";
  // The focus on the second row's copy comes back to it.
  ASSERT_EQ(0, layoutrt::FMcrosstabMoveTo(x, 1, 0));
  ASSERT_EQ(0, FDMmoveRecord(d, nullptr, orders, -1, 1, 0));
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRefreshWanted);
  EXPECT_EQ((std::vector<std::string>{"graph", "crosstab refreshes", "round"}), update());
  EXPECT_EQ((std::vector<std::string>{"20.00|100.00", "|3.00"}), grid(x));
  const FormCell* focused = layoutrt::FMcrosstabFocusedCopy(x);
  ASSERT_TRUE(focused);
  EXPECT_EQ(1, focused->row);
  EXPECT_EQ(0, focused->column);
  EXPECT_TRUE(cross(x)->table->openState & TLS_REFRESH) << "the answer is read in a refresh bracket";

  // While a script of the form waits, the refresh waits too.
  ASSERT_EQ(0, FDMmoveRecord(d, nullptr, orders, -1, -1, 0));
  const int blocked = kelBlockFormClose(d);
  EXPECT_EQ(33026, layoutrt::FMcrosstabRefresh(x));
  update();
  EXPECT_TRUE(cross(x)->state & layoutrt::kCrossRefreshWanted);
  EXPECT_EQ((std::vector<std::string>{"20.00|100.00", "|3.00"}), grid(x)) << "the copies as they were";
  kelUnblockFormClose(d, blocked);
  EXPECT_EQ((std::vector<std::string>{"graph", "crosstab refreshes", "round"}), update());
  EXPECT_EQ((std::vector<std::string>{"|5.00", "7.00|"}), grid(x));

  // So does it while the form takes a script's run-time failure as its error event (here
  // while its error report shows).
  ASSERT_EQ(0, FDMmoveRecord(d, nullptr, orders, -1, 1, 0));
  ASSERT_TRUE(cross(x)->state & layoutrt::kCrossRefreshWanted);
  int refreshed = -1;
  namespace ui = vrplat::uidriver;
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND) { refreshed = layoutrt::FMcrosstabRefresh(x); }),
                                  ui::PressButton(IDOK)});
  const ObjFormsEngine* engine = ObjFormsEngineInUse();
  ASSERT_TRUE(engine && engine->deliverEvent);
  // The failure stands on the error stack, inside the bracket the failing script holds.
  OpenErrorStack(AppGetInfo());
  LogErrorStack(AppGetInfo(), 33025, 1);
  kelErrorEvent failure;
  NewErrorEvent(&failure);
  failure.target = UIOhandle(d);
  failure.reason = 1;
  failure.errorCode = 33025;
  engine->deliverEvent(d, kEvError, &failure);
  kelEventDestruct(&failure);
  ui::ClearDialogRules();
  ClearErrorStack(AppGetInfo());
  CloseErrorStackNoShow(AppGetInfo(), nullptr);
  EXPECT_EQ(33026, refreshed);
  EXPECT_FALSE(FMrecord(d)->run.modeFlags & kFDMBusy) << "the form's busy mark goes with the event";
  EXPECT_EQ((std::vector<std::string>{"graph", "crosstab refreshes", "round"}), update());
  EXPECT_EQ((std::vector<std::string>{"20.00|100.00", "|3.00"}), grid(x));

  // Out of run mode nothing depends on the tables any more.
  ASSERT_EQ(0, FMdesignMode(d));
  EXPECT_EQ(0, layoutrt::FLdependentCount(items));
  EXPECT_EQ(0, layoutrt::FLdependentCount(orders));
}

}  // namespace
}  // namespace crosstab_test
