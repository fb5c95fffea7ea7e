// The desktop program under a virtual X server, given a form with a bar chart over orders on its
// command line: the chart shows the orders' numbers as bars of its series colour, each taller
// than the one before, and the X server's picture of the desktop equals the program's own.
#include <map>
#include <string>
#include <vector>

#include "crosstab.h"
#include "objsvc/methods.h"
#include "salesfixture.h"
#include "xdeskfixture.h"

namespace graphrun_x11_test {
using namespace data_test;

using xdesk_fixture::barHeights;
using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

class GraphFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  int text(UIObject* o, std::uint32_t code, const char* value) {
    char buffer[256]{};
    std::snprintf(buffer, sizeof buffer, "%s", value);
    return UIOputProperty(o, code, buffer);
  }
  // A crosstab of the link's records: the column field across, the row field down, the sum of
  // the value field in each copy; its cells hold fields of 1200 by 300 twips.
  void crosstab(UIObject* page, TableLink* link, std::int32_t left, std::int32_t top, std::uint16_t column,
                std::uint16_t row, std::uint16_t value) {
    using layoutrt::FormCell;
    UIObject* x = add(page, "Crosstab", "Sales");
    x->left = left, x->top = top, x->width = 6000, x->height = 2400;
    auto* cross = static_cast<layoutrt::FormCrosstab*>(x);
    cross->colour = RGB(255, 255, 255);
    std::vector<FormCell*> cells;
    for (std::int32_t kind : {layoutrt::kCellColumn, layoutrt::kCellCategories, layoutrt::kCellSummaries}) {
      auto* c = static_cast<FormCell*>(add(x, "Cell"));
      c->kind = kind;
      cells.push_back(c);
    }
    cross->columnCell = cells[0], cross->categoriesCell = cells[1], cross->summariesCell = cells[2];
    EXPECT_EQ(0, sales_fixture::DefineField(cells[0], link, column));
    EXPECT_EQ(0, sales_fixture::DefineField(cells[1], link, row));
    EXPECT_EQ(0, sales_fixture::DefineField(cells[2], link, value, kFBSum));
    for (FormCell* c : cells) {
      const bool rows = c->kind == layoutrt::kCellCategories;
      c->left = rows ? 75 : 1500;
      c->top = c->kind == layoutrt::kCellColumn ? 75 : 600;
      c->width = 1350, c->height = 450;
      UIObject* field = static_cast<UIContainer*>(static_cast<UIObject*>(c))->first;
      EXPECT_TRUE(field);
      if (!field) continue;
      field->left = field->top = 75;
      field->width = 1200, field->height = 300;
      field->objectFlags |= kUIOVisible;
      static_cast<FormField*>(field)->frame = FormFrame{0, 0, 15};
    }
  }
};

TEST_F(GraphFromTheDesktop, ABarChartOverOrdersShowsItsRecordsAsBarsOfItsColour) {
  Orders("ORDERS.DB", 3);
  Lines("LINES.DB", 3, 1);
  const OrdersForm form = ordersForm();
  ASSERT_TRUE(form.document);
  UIManager* d = form.document;
  UIObject* graph = add(form.page, "Graph", "Chart1");
  graph->left = 200, graph->top = 200, graph->width = 5400, graph->height = 3600;
  graph->objectFlags |= kUIOVisible;
  const auto text = [&](std::uint32_t code, const char* value) {
    char buffer[256]{};
    std::snprintf(buffer, sizeof buffer, "%s", value);
    return UIOputProperty(graph, code, buffer);
  };
  // The orders' names along the X axis and their numbers as the one series, in green.
  ASSERT_EQ(0, text(kPRidTableName, "ORDERS.DB"));
  ASSERT_EQ(0, text(kPRidXAxisName, "Name"));
  ASSERT_EQ(0, text(kPRidYAxisName, "Id"));
  std::int16_t first = 1, points = 3;
  ASSERT_EQ(0, UIOputProperty(graph, kPRidCurrentSeries, &first));
  std::uint32_t green = RGB(3, 251, 7);
  ASSERT_EQ(0, UIOputProperty(graph, kPRidColor | kPRidSeries << 16, &green));
  ASSERT_EQ(0, UIOputProperty(graph, kPRidMaxXValues, &points));
  ASSERT_EQ(0, UIOputProperty(graph, kPRidMinXValues, &points));
  const std::string name = saveAndClose(d, "CHARTFORM");
  ASSERT_FALSE(name.empty());
  ASSERT_TRUE(readsBackAndRuns(name + ".fsl"));

  xdesk_fixture::Started started;
  startOnDisplay(265, 354, name + ".fsl", started);
  if (HasFatalFailure()) return;
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png));
  // Three green bars, each taller than the one before (the orders 1, 2 and 3).
  const std::vector<int> bars = barHeights(png, 3, 251, 7);
  ASSERT_EQ(3u, bars.size()) << readText(started.errors);
  EXPECT_LT(bars[0], bars[1]);
  EXPECT_LT(bars[1], bars[2]);
  EXPECT_NEAR(double(bars[2]) / bars[0], 3.0, 0.35) << bars[0] << " " << bars[2];
  EXPECT_EQ(0, differingFromTheDisplay(started.xid, png)) << "pixels differ between the X display and the program's picture";
}

// A form over the orders with a bar chart of their sums by month and a crosstab of the
// customers' sums by month, named on the desktop's command line, shows both (the X server's
// picture equals the program's); the chart has the focus first, and once Tab has taken it to the
// crosstab, a click on a bar runs the chart's mouseClick method and gives it the focus back, which
// shows as its title box inverted, and the right button then opens the menu of the chart's pieces.
TEST_F(GraphFromTheDesktop, AChartAndACrosstabOfTheOrdersShowAndAClickOnABarReachesTheChart) {
  using testsupport::ZqeField;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS.DB",
                                               {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Customer", ZQE_FLD_ALPHA, 20),
                                                ZqeField("Month", ZQE_FLD_LONG), ZqeField("Amount", ZQE_FLD_LONG)},
                                               {{"", {1}}},
                                               {{"1", "Ann", "1", "2"},
                                                {"2", "Bob", "2", "3"},
                                                {"3", "Ann", "2", "3"},
                                                {"4", "Cy", "3", "9"},
                                                {"5", "Bob", "3", "3"}}));
  Lines("LINES.DB", 1, 1);
  const OrdersForm form = ordersForm();
  ASSERT_TRUE(form.document);
  UIManager* d = form.document;
  UIObject* graph = add(form.page, "Graph", "Chart1");
  graph->left = 200, graph->top = 200, graph->width = 5400, graph->height = 3600;
  graph->objectFlags |= kUIOVisible;
  // The sums of the amounts by month, in green: 2, 6 and 12.
  std::int16_t summary = 2, first = 1, months = 3;
  ASSERT_EQ(0, UIOputProperty(graph, kPRidBindType, &summary));
  ASSERT_EQ(0, text(graph, kPRidTableName, "ORDERS.DB"));
  ASSERT_EQ(0, text(graph, kPRidXAxisName, "Month"));
  ASSERT_EQ(0, UIOputProperty(graph, kPRidCurrentSeries, &first));
  ASSERT_EQ(0, UIOputProperty(graph, kPRidRemoveField, std::vector<std::int32_t>{1}.data()));  // Sum(Month)
  ASSERT_EQ(0, text(graph, kPRidFieldName | kPRidSeries << 16, "Sum(Amount)"));
  std::uint32_t green = RGB(3, 251, 7);
  ASSERT_EQ(0, UIOputProperty(graph, kPRidColor | kPRidSeries << 16, &green));
  ASSERT_EQ(0, UIOputProperty(graph, kPRidMaxXValues, &months));
  ASSERT_EQ(0, UIOputProperty(graph, kPRidMinXValues, &months));
  const std::string source = appendLineMethod("method mouseClick(var eventInfo MouseEvent)", 7, 1, "Clicked");
  ASSERT_EQ(0, dsvtNewSource(graph, kEvMouseClick, "mouseClick", source.c_str()));
  // Customers down, months across, below the chart.
  crosstab(form.page, form.orders, 300, 4200, 3, 2, 4);
  if (HasFailure()) return;
  const std::string name = saveAndClose(d, "CHARTXTAB");
  ASSERT_FALSE(name.empty());
  std::size_t copies = 0;
  {
    UIManager* again = readBackAndRun(name + ".fsl");
    ASSERT_TRUE(again);
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(again))->first;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next)
      if (o->cls->key == 33)
        for (layoutrt::FormCell* c = static_cast<layoutrt::FormCrosstab*>(o)->summariesCell; c; c = c->nextCopy) ++copies;
    FMcloseAllTables(again);
    UIOdestroy(again);
  }
  EXPECT_EQ(9u, copies) << "three customers by three months";

  xdesk_fixture::Started started;
  startOnDisplay(265, 354, name + ".fsl", started);
  if (HasFatalFailure()) return;
  Picture png;
  ASSERT_TRUE(readPng(started.folder + "/frame.png", png));
  // Three green bars, of the sums 2, 6 and 12.
  const std::vector<int> bars = barHeights(png, 3, 251, 7);
  ASSERT_EQ(3u, bars.size()) << readText(started.errors);
  EXPECT_NEAR(double(bars[1]) / bars[0], 3.0, 0.35) << bars[0] << " " << bars[1];
  EXPECT_NEAR(double(bars[2]) / bars[0], 6.0, 0.6) << bars[0] << " " << bars[2];
  // The crosstab's copies show their sums: ink in the summaries' area below the chart.
  const RECT grid{9 + 300 / 15, 93 + 4200 / 15, 9 + 6300 / 15, 93 + 6600 / 15};
  EXPECT_GT(ink(png, grid), 200) << "the crosstab's headings and sums";
  EXPECT_EQ(0, differingFromTheDisplay(started.xid, png)) << "pixels differ between the X display and the program's picture";
  EXPECT_TRUE(savePng(png, "form_chart_crosstab_desktop"));

  // A click in the middle of the tallest bar.
  int x = -1, top = png.height, bottom = -1;
  for (int col = png.width - 1; col >= 0 && x < 0; --col)
    for (int row = 0; row < png.height; ++row) {
      const std::uint8_t* q = &png.rgb[(std::size_t(row) * png.width + col) * 3];
      if (q[0] == 3 && q[1] == 251 && q[2] == 7) x = col - 2, top = std::min(top, row), bottom = std::max(bottom, row);
    }
  ASSERT_GE(x, 0);
  const RECT chart{9 + 200 / 15, 93 + 200 / 15, 9 + 5600 / 15, 93 + 3800 / 15};
  // The chart, first in the tab order, has the focus when the form opens; Tab takes it on to
  // the crosstab, and the chart's title box is no longer inverted.
  const Picture opened = settledShot(started.xid, png.width, png.height);
  key(started.xid, XK_Tab);
  const Picture before = changedShot(started.xid, png.width, png.height, opened, chart);
  EXPECT_GT(differing(opened, before, chart), 100) << "the focus leaves the chart";
  click(started.xid, x, (top + bottom) / 2);
  const std::vector<std::string> lineRows = rowsOnceThere("LINES.DB", "LLA", 2);
  ASSERT_EQ(2u, lineRows.size()) << readText(started.errors);
  EXPECT_EQ("7|1|Clicked", lineRows.back()) << "the chart's mouseClick method ran";
  const Picture after = changedShot(started.xid, png.width, png.height, before, chart);
  EXPECT_GT(differing(after, before, chart), 100) << "the chart's title box shows its focus";
  // The right button on the chart that has the focus opens the menu of the chart's pieces;
  // Escape closes it.
  click(started.xid, x, (top + bottom) / 2, Button3);
  ::Window menu = 0;
  for (int tries = 0; tries < 100 && !menu; ++tries) {
    menu = findWindow("Chart Properties Menus");
    if (!menu) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(0u, menu) << readText(started.errors);
  key(menu, XK_Escape);
  for (int tries = 0; tries < 100 && findWindow("Chart Properties Menus"); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0u, findWindow("Chart Properties Menus")) << "Escape closes the menu";
  endDesktop();
}

}  // namespace graphrun_x11_test
