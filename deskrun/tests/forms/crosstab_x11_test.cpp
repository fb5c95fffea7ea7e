// The desktop program under a virtual X server, given a saved form whose crosstab sums sales by
// customer and month: the form named on the command line shows the crosstab's answer, the X
// server's picture equals the program's own, and the summaries copies that hold a sum show ink
// where the one without a sale shows none. A report grouped by customer with a crosstab of each
// customer's months in the group header prints, through File|Print to the "PDF File" printer,
// every group's own sums.

#include <sstream>
#include <string>
#include <vector>

#include "crosstab.h"
#include "layoutrt/band.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/field.h"
#include "layoutrt/reportmode.h"
#include "xdeskfixture.h"

namespace crosstab_x11_test {
using layoutrt::FormCell;
using layoutrt::FormCrosstab;
using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

class CrosstabOnTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // The crosstab's place on the page.
  static constexpr std::int32_t kLeft = 300, kTop = 300;
  static int define(UIObject* c, TableLink* link, std::uint16_t n, std::uint32_t op = 0) {
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link;
    b.fieldNumber = n;
    b.summaryOp = op;
    b.valueType = op ? FFsummaryType(op, FMfieldType(link, n), FMfieldSubType(link, n)) : FMfieldType(link, n);
    FieldBinding* given = &b;
    return UIOputProperty(c, 135, &given);
  }
  // Sales of Ann, Bob and Cy in February and March (Cy in March only), and a saved form with a
  // crosstab of customers by month summing the amounts; its path without the extension.
  std::string saveCrosstabForm() {
    using testsupport::ZqeField;
    EXPECT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "SALES.DB",
                                                 {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Customer", ZQE_FLD_ALPHA, 20),
                                                  ZqeField("Month", ZQE_FLD_ALPHA, 10), ZqeField("Amount", ZQE_FLD_LONG)},
                                                 {{"", {1}}},
                                                 {{"1", "Ann", "Mar", "5"},
                                                  {"2", "Ann", "Feb", "7"},
                                                  {"3", "Bob", "Mar", "9"},
                                                  {"4", "Ann", "Mar", "1"},
                                                  {"5", "Bob", "Feb", "4"},
                                                  {"6", "Cy", "Mar", "2"}}));
    UIManager* d = newDocumentOver(1, "SALES.DB");
    EXPECT_TRUE(d);
    if (!d) return {};
    FormMgr* f = FMrecord(d);
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    if (!page) page = add(d, "Page", "Page1");
    UIObject* x = add(page, "Crosstab", "Sales");
    x->left = kLeft, x->top = kTop, x->width = 6000, x->height = 2400;
    std::vector<UIObject*> cells;
    for (std::int32_t kind : {layoutrt::kCellColumn, layoutrt::kCellCategories, layoutrt::kCellSummaries}) {
      UIObject* c = add(x, "Cell");
      static_cast<FormCell*>(c)->kind = kind;
      c->left = kind == layoutrt::kCellCategories ? 75 : 1740;
      c->top = kind == layoutrt::kCellColumn ? 75 : 540;
      c->width = 300;
      c->height = 200;
      cells.push_back(c);
    }
    auto* cross = static_cast<FormCrosstab*>(x);
    cross->columnCell = static_cast<FormCell*>(cells[0]);
    cross->categoriesCell = static_cast<FormCell*>(cells[1]);
    cross->summariesCell = static_cast<FormCell*>(cells[2]);
    cross->colour = RGB(255, 255, 255);
    EXPECT_EQ(0, define(cells[0], f->dataModel, 3));
    EXPECT_EQ(0, define(cells[1], f->dataModel, 2));
    EXPECT_EQ(0, define(cells[2], f->dataModel, 4, kFBSum));
    // Each cell holds its field of 1200 x 300 twips, 75 in from its edges: the column headings
    // above the summaries, the row headings left of them.
    for (UIObject* c : cells) {
      const bool rows = static_cast<FormCell*>(c)->kind == layoutrt::kCellCategories;
      c->left = rows ? 75 : 1500;
      c->top = static_cast<FormCell*>(c)->kind == layoutrt::kCellColumn ? 75 : 600;
      c->width = 1350;
      c->height = 450;
      UIObject* field = static_cast<UIContainer*>(c)->first;
      EXPECT_TRUE(field);
      if (!field) continue;
      field->left = field->top = 75;
      field->width = 1200;
      field->height = 300;
      field->objectFlags |= kUIOVisible;
      static_cast<FormField*>(field)->frame = FormFrame{0, 0, 15};
    }
    return saveAndClose(d, "XTABFORM");
  }
  // The pixels of the window at twips of the form (its client area begins at 9, 93 of the frame).
  static RECT twips(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return RECT{9 + left / 15, 93 + top / 15, 9 + right / 15, 93 + bottom / 15};
  }
  // Where each summaries copy of the running crosstab stands on the form, by row and column.
  struct Copy {
    std::int32_t row, column;
    RECT at;
  };
};

TEST_F(CrosstabOnTheDesktop, AFormNamedOnTheCommandLineShowsItsCrosstabsSums) {
  const std::string name = saveCrosstabForm();
  if (HasFailure()) return;
  // Read back and run here first: the copies the answer gives, and where they stand.
  std::vector<Copy> copies;
  {
    UIManager* again = readBackAndRun(name + ".fsl");
    ASSERT_TRUE(again);
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(again))->first;
    UIObject* x = page ? static_cast<UIContainer*>(page)->first : nullptr;
    ASSERT_TRUE(x && x->cls->key == 33);
    auto* cross = static_cast<FormCrosstab*>(x);
    ASSERT_TRUE(cross->state & layoutrt::kCrossRunning);
    for (FormCell* c = cross->summariesCell; c; c = c->nextCopy)
      copies.push_back({c->row, c->column,
                        twips(x->left + c->left + 75 + 45, x->top + c->top + 75 + 45, x->left + c->left + 1275 - 45,
                              x->top + c->top + 375 - 45)});  // inside the copy's field and its frame
    FMcloseAllTables(again);
    UIOdestroy(again);
  }
  ASSERT_EQ(6u, copies.size()) << "three customers by two months";
  xdesk_fixture::Started started;
  startOnDisplay(181, 270, name + ".fsl", started);
  if (HasFatalFailure()) return;
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png)) << readText(started.errors);
  EXPECT_EQ(0, differingFromTheDisplay(started.xid, png)) << "pixels differ between the X display and the program's picture";
  EXPECT_TRUE(savePng(png, "form_crosstab_desktop"));
  // Every copy with a sum shows its text; Cy bought nothing in February.
  for (const Copy& c : copies) {
    const long dark = ink(png, c.at);
    if (c.row == 2 && c.column == 0)
      EXPECT_EQ(0, dark) << "Cy in February";
    else
      EXPECT_GT(dark, 10) << "row " << c.row << " column " << c.column << "\n" << readText(started.errors);
  }
  endDesktop();
}

// Orders of three customers over three months, and a report grouped by customer whose group
// header holds a crosstab of the customer's months summing the amounts: printed through
// File|Print to the "PDF File" printer, each group's table shows its own months' sums alone
// (January's 111 for A, not the 9116 of every customer).
TEST_F(CrosstabOnTheDesktop, AReportsGroupHeaderPrintsEachGroupsOwnCrosstab) {
  using testsupport::ZqeField;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS.DB",
                                               {ZqeField("Customer", ZQE_FLD_ALPHA, 10), ZqeField("Id", ZQE_FLD_LONG),
                                                ZqeField("Amount", ZQE_FLD_LONG), ZqeField("Month", ZQE_FLD_ALPHA, 10)},
                                               {{"", {1, 2}}},
                                               {{"A", "1", "111", "Jan"}, {"A", "2", "222", "Feb"}, {"B", "3", "4000", "Jan"},
                                                {"C", "4", "5005", "Jan"}, {"C", "5", "6006", "Feb"}, {"C", "6", "7007", "Mar"}}));
  UIManager* d = newDocumentOver(2, "ORDERS.DB");
  ASSERT_TRUE(d);
  FormMgr* f = FMrecord(d);
  ASSERT_EQ(0, FMopenAllTables(d));
  if (!layoutrt::FMrecordBand(d)) {
    ASSERT_EQ(0, layoutrt::RMdesignMode(d));
  }
  layoutrt::ReportBand* group = layoutrt::RMcreateBand(d);
  ASSERT_TRUE(group);
  ASSERT_EQ(0, layoutrt::BandSetGroupField(group, f->dataModel, 1));
  group->height = 1900;
  layoutrt::FMasBand(group->partnerBand)->height = 200;
  layoutrt::FMrecordBand(d)->height = 100;
  layoutrt::BandRelayout(d);
  UIObject* x = add(group, "Crosstab", "Months");
  x->left = 200, x->top = 50, x->width = 4000, x->height = 1800;
  x->objectFlags |= kUIOVisible;
  ASSERT_EQ(0, layoutrt::FMcrosstabDefaultLayout(x));
  std::vector<UIObject*> cells;
  for (UIObject* c = static_cast<UIContainer*>(x)->first; c; c = c->next) cells.push_back(c);
  ASSERT_EQ(3u, cells.size());
  ASSERT_EQ(0, define(cells[1], f->dataModel, 4));
  ASSERT_EQ(0, define(cells[2], f->dataModel, 3, kFBSum));
  for (UIObject* c : cells) {
    UIObject* field = static_cast<UIContainer*>(c)->first;
    ASSERT_TRUE(field);
    field->left = field->top = 75;
    field->width = 1200;
    field->height = 240;
    field->objectFlags |= kUIOVisible;
  }
  const std::string file = saveAndClose(d, "XTABREP");
  ASSERT_FALSE(file.empty());

  xdesk_fixture::Started started;
  const std::string home = startPrintingOnDisplay(181, 270, file + ".rsl", started);
  if (HasFatalFailure()) return;
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png)) << readText(started.errors);
  settledShot(started.xid, png.width, png.height);
  // File|Print: the toolbar's printer button prints the report to a PDF file through its
  // dialogs.
  click(started.xid, 70, 55);
  std::string text;
  const std::string pdf = printedThroughTheDialogs(started, home);
  ASSERT_FALSE(pdf.empty()) << readText(started.errors);
  for (int tries = 0; tries < 50 && text.find("7,007") == std::string::npos && text.find("7007") == std::string::npos;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    text = run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  }
  // The rows in print order, without their spaces (the printed letters stand apart) and
  // thousands unmarked.
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string row;
    for (char c : line)
      if (c != ',' && c != '\f' && c != ' ') row += c;
    if (!row.empty()) rows.push_back(row);
  }
  EXPECT_EQ((std::vector<std::string>{"Feb222.00", "Jan111.00", "Jan4000.00", "Feb6006.00", "Jan5005.00",
                                      "Mar7007.00"}),
            rows)
      << text;
  endDesktop();
}

}  // namespace crosstab_x11_test
