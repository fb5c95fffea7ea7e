// The Graph's chart: the sample values and their scaling, the labels the chart engine asks for,
// and a Graph drawn into a bitmap through its form, with its chart or without one.
#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <span>
#include <vector>

#include "datafixture.h"
#include "graphfixture.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "layoutrt/listbutton.h"
#include "objsvc/methods.h"
#include "graphrecords.h"
#include "layoutrt/records.h"
#include "picturefile.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/field.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/runmode.h"
#include "objsvc/aggregate.h"
#include "uidriver/uidriver.h"

extern "C" void kelFiniKelDatabase(HWND window);

namespace graphdraw_test {
namespace {

TEST(GraphChart, SampleValuesAndTheirScale) {
  gr::Records bar = chart(1, 3);
  EXPECT_EQ(3.0, gr::sampleValue(bar, 0, 0));
  EXPECT_EQ(1 + 3.0 * 2 + 3, gr::sampleValue(bar, 2, 1));
  // A manual scale of 0 to 30 shows s + 3p + 3 as twice that; the low and high swap when reversed.
  manualScale(bar, 138, 30, 0);
  for (unsigned p = 0; p < 4; ++p)
    for (unsigned s = 0; s < 2; ++s) EXPECT_DOUBLE_EQ(2.0 * (s + 3 * p + 3), gr::sampleValue(bar, p, s)) << p << "," << s;

  // Ribbon, surface and XY charts take the zigzag of a = p mod 8 (mirrored from 4) and
  // c = s mod 7 (mirrored above 3): base 0, 3, 5, 6 by a, + 1 when c > 1, + c + 1.
  struct Zig {
    unsigned p, s;
    double v;
  };
  for (int type : {12, 17, 19}) {
    const gr::Records r = chart(type, 3);
    for (const Zig& z : {Zig{0, 0, 1}, Zig{1, 0, 4}, Zig{3, 0, 7}, Zig{4, 0, 7}, Zig{7, 0, 1}, Zig{8, 0, 1},
                         Zig{0, 2, 4}, Zig{0, 3, 5}, Zig{0, 4, 4}, Zig{0, 6, 1}, Zig{2, 3, 10}})
      EXPECT_EQ(z.v, gr::sampleValue(r, z.p, z.s)) << "type " << type << ", point " << z.p << ", series " << z.s;
  }

  // A type whose samples spread over the columns divides by (columns - 1) x 15 from 3 columns on.
  gr::Records area = chart(3, 4);
  ASSERT_TRUE(gr::chartCapabilities(3) & 0x2000);
  manualScale(area, 138, 0, 30);
  EXPECT_DOUBLE_EQ(30.0 * 9 / 45, gr::sampleValue(area, 2, 0));
  area.setColumnCount(2);
  EXPECT_DOUBLE_EQ(30.0 * 9 / 15, gr::sampleValue(area, 2, 0));
  // The X axis: (v - 1) / 7 of its range.
  gr::Records xy = chart(19, 3);
  manualScale(xy, 94, 10, 80);
  EXPECT_DOUBLE_EQ(10 + 70.0 * 3 / 7, gr::scaledToAxis(xy, 4, true));
  EXPECT_EQ(4.0, gr::scaledToAxis(chart(19, 3), 4, true)) << "an automatic scale keeps the value";

  EXPECT_EQ(0, gr::chartCapabilities(2));
  EXPECT_EQ(0, gr::chartCapabilities(62));
  EXPECT_EQ(0, gr::chartCapabilities(-1));
}

TEST(GraphChart, LabelsTheChartAsksFor) {
  gr::Records r = chart(1, 4);
  char text[40];
  ASSERT_EQ(1, gr::labelText(r, nullptr, -2, 0, text, sizeof text));
  EXPECT_STREQ("x1", text);
  ASSERT_EQ(1, gr::labelText(r, nullptr, -2, 11, text, sizeof text));
  EXPECT_STREQ("x12", text);
  ASSERT_EQ(1, gr::labelText(r, nullptr, -1, 1, text, sizeof text));
  EXPECT_STREQ("&Y-Value 2", text);
  // A series text the user gave (text item 4 + n, its user-text bit set) is the series' name.
  const char pool[] = "\0Sales\0";
  r.textPool.assign(pool, pool + sizeof pool - 1);
  r.textOffsets = {0, 0, 0, 0, 0, 1, 0};
  ASSERT_EQ(1, gr::labelText(r, nullptr, -1, 1, text, sizeof text));
  EXPECT_STREQ("&Y-Value 2", text) << "a text without its user-text bit is a default";
  r.main[26] = 1 << 5;
  ASSERT_EQ(1, gr::labelText(r, nullptr, -1, 1, text, sizeof text));
  EXPECT_STREQ("Sales", text);
  ASSERT_EQ(1, gr::labelText(r, nullptr, -1, 1, text, 4));
  EXPECT_STREQ("Sal", text) << "cut to the buffer";
  r.main[30] = gr::kBind2DSummary;
  ASSERT_EQ(1, gr::labelText(r, nullptr, -1, 0, text, sizeof text));
  EXPECT_STREQ("Group1", text);
  // Value labels are the sample values; rows -4, -5 and other negative rows have no text.
  ASSERT_EQ(1, gr::labelText(r, nullptr, 2, 1, text, sizeof text));
  EXPECT_STREQ("10", text);
  for (int row : {-3, -4, -5, -9}) {
    std::strcpy(text, "kept");
    EXPECT_EQ(0, gr::labelText(r, nullptr, row, 0, text, sizeof text)) << row;
    EXPECT_STREQ("", text) << row;
  }
}


TEST_F(GraphPicture, ADesignGraphDrawsItsChartOfSampleValues) {
  const gr::Records bar = chart(1, 3);
  const auto drawn = colours(&bar);
  EXPECT_GE(drawn.size(), 4u) << "the background, the text and axes, and two series of bars";
  // Without a chart to draw (a type the Graph does not take, one column) only the box shows.
  const gr::Records refused = chart(2, 3), single = chart(1, 1);
  for (const gr::Records* r : {&refused, &single})
    EXPECT_EQ(1u, colours(r).size()) << (r == &refused ? "type 2" : "one column");
  // A Graph as made holds the records of a new chart and draws it.
  EXPECT_GE(colours(nullptr).size(), 4u) << "a new Graph";
  // The same records draw the same chart.
  EXPECT_EQ(drawn, colours(&bar));
}

// A property set through the Graph changes what its chart draws: a series coloured a green
// shows green bars.
TEST_F(GraphPicture, APropertySetOnTheGraphChangesItsChart) {
  UIManager* d = newDocument();
  UIObject* graph = graphOn(add(d, "Page", "Page1"), nullptr);
  const COLORREF green = RGB(3, 251, 7);
  const auto seen = [&] {
    const auto all = pixels(d, graph);
    return std::set<COLORREF>(all.begin(), all.end());
  };
  ASSERT_EQ(0u, seen().count(green)) << "the new chart has none of this green";
  std::int16_t second = 2;
  ASSERT_EQ(0, UIOputProperty(graph, kPRidCurrentSeries, &second));
  std::uint32_t colour = green;
  ASSERT_EQ(0, UIOputProperty(graph, kPRidColor | kPRidSeries << 16, &colour));
  EXPECT_EQ(1u, seen().count(green));
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {


// A bound Graph's generated texts: the table's name as the title, the fields' names as the
// axis titles; the user's text wins over them.
TEST_F(GraphData, ABoundGraphTitlesItsChartWithItsTableAndFields) {
  Orders("ORDERS", 3);
  UIManager* d = formOver("ORDERS");
  const gr::Records r = boundChart(1, 8, 8);
  UIObject* graph = graphOn(page, &r);
  Run(d);
  const auto text = [&](std::uint32_t code) {
    char buffer[256]{};
    EXPECT_EQ(0, UIOgetProperty(graph, code, buffer));
    return std::string(buffer);
  };
  const std::uint32_t title = kPRidGraph_TitleText | kPRidGraph_Title << 16 | kPRidTitleBox << 21,
                      xTitle = kPRidGraph_TitleText | kPRidGraph_Title << 16 | kPRidXAxis << 21,
                      yTitle = kPRidGraph_TitleText | kPRidGraph_Title << 16 | kPRidYAxis << 21;
  EXPECT_EQ("Orders", text(title));
  EXPECT_EQ("Name", text(xTitle));
  EXPECT_EQ("Id", text(yTitle)) << "one value field names the Y axis";
  char mine[256] = "Order numbers";
  ASSERT_EQ(0, UIOputProperty(graph, yTitle, mine));
  EXPECT_EQ("Order numbers", text(yTitle));
}

TEST_F(GraphData, TheRecordWindowIsCollectedAndFilledUpToTheFewestPoints) {
  Orders("ORDERS", 3);
  UIManager* d = formOver("ORDERS");
  Run(d);
  const double m = gr::kMissingValue;
  gr::Collected c;
  ASSERT_EQ(0, gr::collectRecords(d, boundChart(1, 8, 8), c));
  EXPECT_EQ(8u, c.points) << "three records and five missing points";
  EXPECT_EQ(1u, c.perRow);
  EXPECT_EQ((std::vector<double>{1, 2, 3, m, m, m, m, m}), values(c));
  EXPECT_EQ((std::vector<std::string>{"O1", "O2", "O3", "", "", "", "", ""}), labels(c));
  // The chart's texts: the collected labels, the value field's name, the collected values.
  char text[40];
  ASSERT_EQ(1, gr::labelText(boundChart(1, 8, 8), &c, -2, 1, text, sizeof text));
  EXPECT_STREQ("O2", text);
  ASSERT_EQ(1, gr::labelText(boundChart(1, 8, 8), &c, -1, 0, text, sizeof text));
  EXPECT_STREQ("Id", text);
  ASSERT_EQ(1, gr::labelText(boundChart(1, 8, 8), &c, 2, 0, text, sizeof text));
  EXPECT_STREQ("3", text);
  EXPECT_EQ(0, gr::labelText(boundChart(1, 8, 8), &c, 3, 0, text, sizeof text)) << "a missing point has no label";
  // A pie shows the records it has, without filling.
  ASSERT_EQ(0, gr::collectRecords(d, boundChart(20, 8, 8), c));
  EXPECT_EQ(3u, c.points);
  // XY rows end with the X value of column 0 and carry no labels.
  ASSERT_EQ(0, gr::collectRecords(d, boundChart(gr::kChartXY, 2, 8, 1, 1), c));
  EXPECT_EQ(2u, c.perRow);
  EXPECT_EQ((std::vector<double>{1, 1, 2, 2, 3, 3}), values(c));
  EXPECT_TRUE(c.labels.empty());
  // A text column charted as a value, and a binding of no table of the form.
  ASSERT_EQ(0, gr::collectRecords(d, boundChart(1, 1, 2, 2, 2), c));
  EXPECT_EQ((std::vector<double>{m, m}), values(c));
  gr::Records elsewhere = boundChart(1, 8, 8);
  for (gr::Binding& b : elsewhere.bindings) b.tableId = 9;
  EXPECT_EQ(gr::kNotBuilt, gr::collectRecords(d, elsewhere, c));
}

TEST_F(GraphData, TheWindowStaysOnTheLastRecordsAtTheTablesEnd) {
  Orders("ORDERS", 10);
  UIManager* d = formOver("ORDERS");
  Run(d);
  TableLink* link = FMrecord(d)->dataModel;
  gr::Collected c;
  struct Case {
    LONG current;
    const char* first;
  };
  for (const Case& k : {Case{1, "O1"}, Case{3, "O3"}, Case{6, "O3"}, Case{10, "O3"}}) {
    ASSERT_EQ(0, FMmoveSeqNo(link, k.current));
    ASSERT_EQ(0, gr::collectRecords(d, boundChart(1, 1, 8), c)) << k.current;
    ASSERT_EQ(8u, c.points) << k.current;
    EXPECT_EQ(k.first, c.labels[0]) << "from record " << k.current;
    EXPECT_EQ(k.current, FMseqNo(link)) << "the user's record stays";
  }
}

TEST_F(GraphData, LongCategoryTextsAreCutAndTheRecordLimitsHold) {
  const std::string forty(40, 'k');
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "LONGS",
                                              {testsupport::ZqeField("N", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 40)},
                                              {{"", {1}}}, {{"1", forty}}));
  UIManager* d = formOver("LONGS");
  Run(d);
  gr::Collected c;
  ASSERT_EQ(0, gr::collectRecords(d, boundChart(1, 1, 8), c));
  ASSERT_EQ(1u, c.points);
  EXPECT_EQ(std::string(28, 'k'), c.labels[0]);

  struct Limit {
    int type;
    std::size_t perRow, most;
  };
  for (const Limit& l : {Limit{1, 4, 1918}, Limit{1, 3, 2046}, Limit{1, 1, 2046}, Limit{gr::kChartXY, 2, 3838},
                         Limit{gr::kChartXY, 1, 7678}})
    EXPECT_EQ(l.most, gr::recordLimit(l.type, l.perRow)) << l.type << ", " << l.perRow;
}

TEST_F(GraphData, ARunningGraphChartsItsRecords) {
  Orders("ORDERS", 3);
  UIManager* d = formOver("ORDERS");
  const gr::Records r = boundChart(1, 3, 3);
  UIObject* graph = graphOn(page, &r);
  const auto design = pixels(d, graph);
  Run(d);
  const auto running = pixels(d, graph);
  ASSERT_EQ(design.size(), running.size());
  EXPECT_GE(std::set<COLORREF>(running.begin(), running.end()).size(), 3u) << "a chart is drawn";
  EXPECT_NE(design, running) << "the records' values, not the samples";
}

// A chart with a record window (a bar chart) shows MaxXValues records from the current one; a
// pie and an XY chart show every record of the table from its first, whatever MaxXValues says.
TEST_F(GraphData, PiesColumnsAndXYChartsShowAllTheirRecords) {
  Orders("ORDERS", 12);
  UIManager* d = formOver("ORDERS");
  Run(d);
  TableLink* link = FMrecord(d)->dataModel;
  ASSERT_EQ(0, FMmoveSeqNo(link, 5));
  struct Case {
    int type;
    std::size_t points;
    const char* first;
  };
  for (const Case& k : {Case{1, 8, "O5"}, Case{20, 12, "O1"}, Case{gr::kChartXY, 12, nullptr}}) {
    gr::Collected c;
    std::int32_t start = 0;
    ASSERT_EQ(0, gr::collectRecords(d, boundChart(k.type, 8, 8, k.first ? 2 : 1, 1), c, &start)) << k.type;
    EXPECT_EQ(k.points, c.points) << "type " << k.type;
    if (k.first) {
      ASSERT_FALSE(c.labels.empty());
      EXPECT_EQ(k.first, c.labels[0]) << "type " << k.type;
    } else {
      ASSERT_EQ(24u, c.values.size());
      EXPECT_EQ(1, c.values[0]) << "XY from the first record";
      EXPECT_EQ(12, c.values[22]);
    }
    EXPECT_EQ(5, FMseqNo(link)) << "the user's record stays";
  }
}

TEST_F(GraphData, TheFocusArrivesOnlyWhereTheChartHasARecordWindow) {
  Orders("ORDERS", 1);
  struct Case {
    int type;
    bool tabStop;
    int answer;
  };
  for (const Case& c : {Case{1, true, 0}, Case{5, true, 0}, Case{20, true, 33907}, Case{gr::kChartXY, true, 33907},
                        Case{1, false, 33907}}) {
    UIManager* d = formOver("ORDERS");
    const gr::Records r = chart(c.type, 3);
    UIObject* graph = graphOn(page, &r);
    graph->objectFlags |= kUIOVisible;
    graph->modeBits |= kFDMAcceptsFocus;
    if (c.tabStop) static_cast<FormObj*>(graph)->formFlags |= kFOTabStop;
    else static_cast<FormObj*>(graph)->formFlags &= ~kFOTabStop;
    Run(d);
    EXPECT_EQ(c.answer, KELcanArrive(graph, nullptr, 0)) << "type " << c.type << (c.tabStop ? "" : ", no tab stop");
  }
}

TEST_F(GraphData, ActionsScrollTheRecordWindowOfABoundGraph) {
  Orders("ORDERS", 10);
  UIManager* d = formOver("ORDERS");
  const gr::Records r = boundChart(1, 1, 3);
  UIObject* graph = graphOn(page, &r);
  graph->objectFlags |= kUIOVisible;
  graph->modeBits |= kFDMAcceptsFocus;
  static_cast<FormObj*>(graph)->formFlags |= kFOTabStop;
  Run(d);
  TableLink* link = FMrecord(d)->dataModel;
  std::int32_t start = 0;
  gr::Collected c;
  auto firstShown = [&] {
    // The window start the Graph keeps, clamped by a collection as its draw clamps it.
    EXPECT_EQ(0, gr::collectRecords(d, r, c, &start));
    return c.labels.empty() ? std::string() : c.labels[0];
  };
  struct Step {
    int action;
    const char* first;
  };
  // One record forward, MaxXValues forward, to the last records, one back, to the first.
  for (const Step& s : {Step{3072, "O2"}, Step{3074, "O5"}, Step{3077, "O8"}, Step{3073, "O7"}, Step{3076, "O1"},
                        Step{3100, "O4"}, Step{3101, "O1"}}) {
    std::int64_t shift = 0;
    ASSERT_TRUE(gr::windowShift(s.action, r, start, &shift)) << s.action;
    start = std::int32_t(std::clamp<std::int64_t>(start + shift, INT32_MIN, INT32_MAX));
    EXPECT_EQ(s.first, firstShown()) << "after " << s.action;
  }
  EXPECT_EQ(1, FMseqNo(link)) << "scrolling leaves the user's record";
  std::int64_t shift = 0;
  EXPECT_FALSE(gr::windowShift(2570, r, 0, &shift)) << "copying does not scroll";

  // Through the form the Graph takes the focus to scroll.
  EXPECT_EQ(0, FDMdoAction(d, graph, 3072));
  EXPECT_EQ(graph, FMrecord(d)->activeObject);
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

// A script of the running form lists a bound Graph's data points: the values it charts from the
// record window, appended to the Array it is given; a field answers False.
TEST_F(GraphData, AScriptListsTheDataPointsOfARunningGraph) {
  Orders("ORDERS", 3);
  vrplat::headless::TakeMessageBoxLog();
  UIManager* d = formOver("ORDERS");
  const gr::Records r = boundChart(1, 8, 8);
  UIObject* graph = graphOn(page, &r);
  graph->objectFlags |= kUIOVisible;
  UIObject* button = add(page, "Button", "Go");
  button->top = 4000;
  button->width = 1000;
  button->height = 400;
  button->objectFlags |= kUIOVisible;
  const std::string source =
      "method pushButton(var eventInfo Event)\r\n"
      "  var points Array[] Number s String i SmallInt endVar\r\n"
      "  points.addLast(9)\r\n"
      "  s = String(Chart1.EnumDataPoints(points))\r\n"
      "  for i from 1 to points.size() s = s + \" \" + String(points[i]) endFor\r\n"
      "  msgInfo(\"points\", s)\r\n"
      "endMethod\r\n";
  ASSERT_EQ(0, dsvtNewSource(button, kEvPushButton, "pushButton", source.c_str()));
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
  int errors = 0;
  kelexec::kelDLLComp* writer = nullptr;
  DsvtDocumentOf(d)->state |= kDocNeedsCompile;
  ASSERT_EQ(0, dsvtCompile(d, 0, &errors, 0, &writer));
  ASSERT_EQ(0, errors) << getCompileTimes()->ErrorMessage;
  Run(d);
  ButtonPush(button);
  std::vector<std::string> shown;
  for (const auto& m : vrplat::headless::TakeMessageBoxLog()) shown.push_back(m.caption + "=" + m.text);
  // The three records' values after the Array's own element; the filled-in points are missing.
  EXPECT_EQ((std::vector<std::string>{"points=True 9.00 1.00 2.00 3.00"}), shown);
  kelFiniKelDatabase(desk->window());
  if (writer) writer->release();
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

// Sales by region and month: a blank region, repeated regions and months.
class GraphSummaries : public GraphData {
 protected:
  void Sales() {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "SALES",
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Region", ZQE_FLD_ALPHA, 10),
                                                 testsupport::ZqeField("Month", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Amount", ZQE_FLD_LONG)},
                                                {{"", {1}}},
                                                {{"1", "North", "1", "10"},
                                                 {"2", "South", "1", "5"},
                                                 {"3", "North", "2", "7"},
                                                 {"4", "", "2", "1"},
                                                 {"5", "North", "1", "3"}}));
  }
  // A Graph of the kind over SALES: column 0 the region, then the bindings given (column, field,
  // operator).
  static gr::Records summaryChart(int kind, std::vector<gr::Binding> values, int minX = 1, int maxX = 8) {
    gr::Records r = chart(1, kind == gr::kBind2DSummary ? 3 : int(values.size()) + 1);
    r.main[30] = std::uint8_t(kind);
    r.main[18] = std::uint8_t(minX);
    r.main[20] = std::uint8_t(maxX);
    r.main[24] = 8;  // MaxGroups
    r.bindings = {{0, 1, 8, 2, 0, 0}};
    for (gr::Binding& b : values) {
      b.tableId = 1;
      r.bindings.push_back(b);
    }
    return r;
  }
};

TEST_F(GraphSummaries, SummaryKindsChartTheirCategoriesInOrder) {
  Sales();
  UIManager* d = formOver("SALES");
  Run(d);
  const double m = gr::kMissingValue;
  gr::Collected c;
  // 1-D Summary: one series a value column, the blank region first.
  const gr::Records oneD = summaryChart(2, {{1, 0, 4, 4, kRPSum, 0}, {2, 0, 4, 3, kRPCount, 0}});
  ASSERT_EQ(0, gr::collectRecords(d, oneD, c));
  EXPECT_EQ((std::vector<std::string>{"", "North", "South"}), labels(c));
  EXPECT_EQ((std::vector<std::string>{"Amount", "Month"}), c.seriesNames);
  EXPECT_EQ((std::vector<double>{1, 1, 20, 3, 5, 1}), values(c));
  // 2-D Summary: one series a month, a region without sales in a month missing there.
  gr::Records twoD = summaryChart(gr::kBind2DSummary, {{1, 0, 4, 3, 0, 0}, {2, 0, 4, 4, kRPSum, 0}});
  ASSERT_EQ(0, gr::collectRecords(d, twoD, c));
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), c.seriesNames);
  EXPECT_EQ((std::vector<double>{m, 1, 13, 7, 5, m}), values(c));
  twoD.main[24] = 1;  // MaxGroups 1: the first month alone
  ASSERT_EQ(0, gr::collectRecords(d, twoD, c));
  EXPECT_EQ((std::vector<double>{m, 13, 5}), values(c));
  // The record window is a window over the categories, kept inside them; filled to MinXValues.
  std::int32_t start = 5;
  ASSERT_EQ(0, gr::collectRecords(d, summaryChart(2, {{1, 0, 4, 4, kRPSum, 0}}, 4, 2), c, &start));
  EXPECT_EQ(1, start);
  EXPECT_EQ((std::vector<double>{20, 5, m, m}), values(c));
  EXPECT_EQ((std::vector<std::string>{"North", "South", "", ""}), labels(c));
  // A pie has no window over the categories: all three, whatever MaxXValues says.
  gr::Records pie = summaryChart(2, {{1, 0, 4, 4, kRPSum, 0}}, 1, 2);
  pie.main[9] = 20;
  start = 1;
  ASSERT_EQ(0, gr::collectRecords(d, pie, c, &start));
  EXPECT_EQ(0, start);
  EXPECT_EQ((std::vector<std::string>{"", "North", "South"}), labels(c));
  // Without a category or a value there is nothing to summarise.
  gr::Records noValue = summaryChart(2, {{1, 0, 4, 4, kRPSum, 0}});
  noValue.bindings.pop_back();
  EXPECT_EQ(gr::kNotBuilt, gr::collectRecords(d, noValue, c));
}

// A 1-D Summary Graph charts a place a distinct category value, in the values' order (numbers
// by value), whatever the number of records; only the fewest places asked for (MinXValues) add
// empty ones after the last category.
TEST_F(GraphSummaries, ASummaryChartsAPlaceADistinctCategory) {
  const double m = gr::kMissingValue;
  struct Case {
    const char* table;
    std::vector<std::vector<std::string>> orders;  // Id, CustNo, Amount
    int minX;
    std::vector<std::string> labels;
    std::vector<double> sums;
  } cases[] = {
      {"NONE", {}, 1, {""}, {m}},
      {"NONE8", {}, 8, std::vector<std::string>(8), std::vector<double>(8, m)},
      {"ONE", {{"1", "10", "5"}}, 1, {"10"}, {5}},
      {"FIVE",
       {{"1", "10", "1"}, {"2", "9", "2"}, {"3", "10", "4"}, {"4", "200", "8"}, {"5", "30", "16"}, {"6", "9", "32"},
        {"7", "1005", "64"}, {"8", "30", "128"}},
       1, {"9", "10", "30", "200", "1005"}, {34, 5, 144, 8, 64}},
      {"FIVE8",
       {{"1", "10", "1"}, {"2", "9", "2"}, {"3", "200", "8"}, {"4", "30", "16"}, {"5", "1005", "64"}},
       8, {"9", "10", "30", "200", "1005", "", "", ""}, {2, 1, 16, 8, 64, m, m, m}},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, k.table,
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("CustNo", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Amount", ZQE_FLD_LONG)},
                                                {{"", {1}}}, k.orders));
    UIManager* d = formOver(k.table);
    Run(d);
    gr::Collected c;
    ASSERT_EQ(0, gr::collectRecords(d, summaryChart(2, {{1, 0, 4, 3, kRPSum, 0}}, k.minX), c)) << k.table;
    EXPECT_EQ(k.labels, labels(c)) << k.table;
    EXPECT_EQ(k.sums, values(c)) << k.table;
    EXPECT_EQ(k.labels.size(), c.points) << k.table;
  }
}

// The data a running Graph charts are kept between draws and collected again when the data
// layer tells of a change to its records: an edit posted, a record added.
TEST_F(GraphSummaries, ChangesThroughTheFormReachTheChartedData) {
  Orders("ORDERS", 3);
  UIManager* d = formOver("ORDERS");
  const gr::Records r = boundChart(1, 1, 8);
  UIObject* graph = graphOn(page, &r);
  // The focus stays on the form, not on a Graph, which would scroll its own window.
  static_cast<FormObj*>(graph)->formFlags &= ~kFOTabStop;
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  const auto points = [&] {
    std::vector<double> p;
    EXPECT_TRUE(layoutrt::FMgraphDataPoints(graph, &p));
    return p;
  };
  EXPECT_EQ((std::vector<double>{1, 2, 3}), points());
  // A window of one record follows the current record as the form moves it.
  const gr::Records one = boundChart(1, 1, 1);
  UIObject* current = graphOn(page, &one);
  static_cast<FormObj*>(current)->formFlags &= ~kFOTabStop;
  std::vector<double> shown;
  ASSERT_TRUE(layoutrt::FMgraphDataPoints(current, &shown));
  EXPECT_EQ((std::vector<double>{1}), shown);
  ASSERT_EQ(0, FDMdoAction(d, nullptr, 3072));
  ASSERT_EQ(2, FMseqNo(l));
  shown.clear();
  ASSERT_TRUE(layoutrt::FMgraphDataPoints(current, &shown));
  EXPECT_EQ((std::vector<double>{2}), shown);
  ASSERT_EQ(0, FMmoveSeqNo(l, 1));
  ASSERT_EQ(0, FDMbeginEdit(d));
  const LONG id = 12;
  ASSERT_EQ(0, FMfieldPut(l, 1, &id));
  ASSERT_EQ(0, FDMpostRecord(d, l, 0));
  ASSERT_EQ(0, FMmoveSeqNo(l, 1));
  EXPECT_EQ((std::vector<double>{2, 3, 12}), points());
  ASSERT_EQ(0, FMinsertRecord(d, l));
  const LONG added = 7;
  ASSERT_EQ(0, FMfieldPut(l, 1, &added));
  ASSERT_EQ(0, FDMpostRecord(d, l, 0));
  ASSERT_EQ(0, FMmoveSeqNo(l, 1));
  EXPECT_EQ((std::vector<double>{2, 3, 7, 12}), points());
}

// A summary Graph is Touched by a change of its table's records and untouched by its refresh.
TEST_F(GraphSummaries, ASummaryGraphIsTouchedByChangesAndRefreshed) {
  Sales();
  UIManager* d = formOver("SALES");
  const gr::Records r = summaryChart(2, {{1, 0, 4, 4, kRPSum, 0}});
  UIObject* graph = graphOn(page, &r);
  Run(d);
  std::vector<double> p;
  ASSERT_TRUE(layoutrt::FMgraphDataPoints(graph, &p));
  EXPECT_EQ((std::vector<double>{1, 20, 5}), p);
  const auto touched = [&] {
    std::int32_t t = -1;
    EXPECT_EQ(0, UIOgetProperty(graph, kPRidTouched, &t));
    return t;
  };
  EXPECT_EQ(0, touched());
  FOnotice n{};
  n.link = FMrecord(d)->dataModel;
  n.code = 31;
  FMnotify(d, &n);
  EXPECT_EQ(1, touched());
  n.code = 32;
  FMnotify(d, &n);
  EXPECT_EQ(0, touched());
  // Notice 10 reports each bound field.
  static std::vector<std::pair<TableLink*, int>> reported;
  reported.clear();
  n = FOnotice{};
  n.code = 10;
  n.report = [](UIObject*, FOnotice* r) { reported.push_back({r->link, r->field}); };
  FOMnotify(graph, &n);
  EXPECT_EQ((std::vector<std::pair<TableLink*, int>>{{FMrecord(d)->dataModel, 2}, {FMrecord(d)->dataModel, 4}}),
            reported);
  // Notice 3 names the link the Graph's data come from.
  n = FOnotice{};
  n.code = 3;
  EXPECT_EQ(0u, FOMnotify(graph, &n));
  EXPECT_EQ(FMrecord(d)->dataModel, n.link);
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

namespace ui = vrplat::uidriver;

// The part menu offers the parts of the chart's kind; a pie one slice an entry.
TEST(GraphMenu, TheChoicesFollowTheKindOfChart) {
  const auto texts = [](int type, int series, int points) {
    std::vector<std::string> out;
    for (const gr::PartChoice& c : gr::partChoices(type, series, points)) out.push_back(c.text);
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"Common Properties", "Title", "X Axis", "Y Axis", "1st Series", "2nd Series",
                                      "Legend", "Background"}),
            texts(1, 2, 4));
  EXPECT_EQ((std::vector<std::string>{"Common Properties", "Title", "Left Wall", "Back Wall", "Base Floor",
                                      "1st Series", "X Axis", "Y Axis", "Z Axis"}),
            texts(12, 1, 4));
  EXPECT_EQ("Legend", texts(14, 1, 4).back()) << "3-D area, stacked and rotated bars end with the legend";
  const std::vector<gr::PartChoice> pie = gr::partChoices(20, 1, 21);
  ASSERT_EQ(23u, pie.size());
  EXPECT_EQ("10th Slice", pie[11].text) << "the twelfth entry";
  EXPECT_EQ("21th Slice", pie[22].text);
  EXPECT_EQ(40, pie[11].kind);
  EXPECT_EQ(9, pie[11].point);
  const std::vector<gr::PartChoice> bars = gr::partChoices(1, 3, 4);
  EXPECT_EQ(22, bars[6].kind);
  EXPECT_EQ(2, bars[6].series) << "the third series";
  const std::vector<gr::PartChoice> walls = gr::partChoices(12, 1, 4);
  EXPECT_EQ(16, walls[4].kind);
  EXPECT_EQ(2, walls[4].point) << "the base floor is wall 2";
  // Up on the first entry goes to the last, Down on the last to the first.
  EXPECT_EQ(22, gr::menuStep(0, 23, -1));
  EXPECT_EQ(0, gr::menuStep(22, 23, 1));
  EXPECT_EQ(4, gr::menuStep(5, 23, -1));
}

// The menu picks the Graph's part: Up on the first entry picks the last (a pie's last slice),
// which becomes the slice the Slice properties address; the point moves into the plot frame.
// Cancel picks nothing.
TEST_F(GraphPicture, TheMenuOfTheChartsPiecesPicksOne) {
  UIManager* d = newDocument();
  gr::Records pie = chart(20, 2);
  UIObject* graph = graphOn(add(d, "Page", "Page1"), &pie);
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
  EXPECT_EQ(-1, layoutrt::FGselectedPart(graph).kind);
  std::vector<std::string> listed;
  ui::AddDialogRule({"", 28967},
                    {ui::Run([&](HWND dialog) {
                       HWND list = GetDlgItem(dialog, 1080);
                       const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
                       for (int i = 0; i < n; ++i) {
                         char text[64] = {};
                         SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
                         listed.push_back(text);
                       }
                     }),
                     ui::Key(VK_UP), ui::PressButton(IDOK)},
                    true);
  LongPoint at{-1, -1};
  std::uint32_t flags = 0;
  EXPECT_EQ(33928, layoutrt::FGinspectPart(graph, &at, &flags));
  EXPECT_EQ((std::vector<std::string>{"Common Properties", "Title", "1st Slice", "2nd Slice", "3rd Slice", "4th Slice"}),
            listed);
  EXPECT_EQ(0x10u, flags);
  const gr::PartChoice part = layoutrt::FGselectedPart(graph);
  EXPECT_EQ(40, part.kind);
  EXPECT_EQ(3, part.point);
  std::int16_t slice = 0;
  ASSERT_EQ(0, UIOgetProperty(graph, kPRidCurrentSlice, &slice));
  EXPECT_EQ(4, slice) << "the fourth slice";
  EXPECT_GT(at.x, graph->left);
  EXPECT_LT(at.x, graph->left + graph->width);
  EXPECT_GT(at.y, graph->top);
  EXPECT_LT(at.y, graph->top + graph->height);

  ui::AddDialogRule({"", 28967}, {ui::PressButton(IDCANCEL)}, true);
  flags = 0;
  EXPECT_EQ(33929, layoutrt::FGinspectPart(graph, &at, &flags));
  EXPECT_EQ(0u, flags);
  EXPECT_EQ(40, layoutrt::FGselectedPart(graph).kind) << "the part picked before stays";
  // An object that is no Graph has no part menu.
  UIObject* box = add(d, "Box", "Box1");
  EXPECT_EQ(33928, layoutrt::FGinspectPart(box, &at, &flags));
}

// The texts of a menu's items, and the sub-menu under a text.
std::vector<std::string> itemTexts(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = {};
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    out.push_back(text);
  }
  return out;
}
HMENU subMenu(HMENU menu, const std::string& text) {
  const std::vector<std::string> texts = itemTexts(menu);
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == text) return GetSubMenu(menu, int(i));
  return nullptr;
}
UINT commandOf(HMENU menu, const std::string& text) {
  const std::vector<std::string> texts = itemTexts(menu);
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == text) return GetMenuItemID(menu, int(i));
  return 0;
}

// After the part menu the property menu is that part's: a picked series offers the Series
// properties, and a choice of it changes that series only; the common properties offer the
// chart's own. A value without a table of choices is left out of the menu.
TEST_F(GraphPicture, ThePickedPartsPropertiesMakeTheMenu) {
  UIManager* d = newDocument();
  gr::Records bar = chart(1, 3);
  UIObject* graph = graphOn(add(d, "Page", "Page1"), &bar);
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
  // The part menu answered with an entry, then the property menu begun (the caller ends it).
  const auto menuAfter = [&](int entry) {
    ui::AddDialogRule({"", 28967},
                      {ui::Run([entry](HWND dialog) { SendDlgItemMessageA(dialog, 1080, LB_SETCURSEL, WPARAM(entry), 0); }),
                       ui::PressButton(IDOK)},
                      true);
    LongPoint at{};
    std::uint32_t flags = 0;
    EXPECT_EQ(33928, layoutrt::FGinspectPart(graph, &at, &flags));
    FMmenuRequest r{};
    r.window = d->window;
    EXPECT_EQ(0, FMbaseMenuStep(graph, 0, &r));
    EXPECT_EQ(0, FMbaseMenuStep(graph, 1, &r));
    return r;
  };
  const auto lists = [](HMENU menu, const char* text) {
    const std::vector<std::string> texts = itemTexts(menu);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  const auto typeOf = [&](std::int16_t series) {
    EXPECT_EQ(0, UIOputProperty(graph, kPRidCurrentSeries, &series));
    std::int16_t type = -1;
    EXPECT_EQ(0, UIOgetProperty(graph, kPRidTypeOverride | kPRidSeries << 16, &type));
    return type;
  };

  FMmenuRequest r = menuAfter(5);  // Common, Title, X Axis, Y Axis, 1st Series, 2nd Series
  ASSERT_EQ(22, layoutrt::FGselectedPart(graph).kind);
  for (const char* wanted : {"Define Field", "Graph Title", "Color", "Pattern", "Remove Field", "Type Override", "Marker", "Line"})
    EXPECT_TRUE(lists(r.menu, wanted)) << wanted;
  EXPECT_FALSE(lists(r.menu, "Graph Type")) << "the chart's own properties are not the series'";
  HMENU types = subMenu(r.menu, "Type Override");
  ASSERT_NE(nullptr, types);
  EXPECT_EQ((std::vector<std::string>{"None", "2D Bar", "2D Line", "2D Area"}), itemTexts(types));
  ASSERT_NE(nullptr, subMenu(subMenu(r.menu, "Marker"), "Style"));
  ASSERT_NE(nullptr, subMenu(subMenu(r.menu, "Line"), "Color"));
  ASSERT_EQ(0, FMapplyMenuProperty(d, graph, commandOf(types, "2D Line")));
  ASSERT_EQ(0, FMbaseMenuStep(graph, 5, &r));
  EXPECT_EQ(2, typeOf(2)) << "the picked series draws as a line";
  EXPECT_EQ(0, typeOf(1)) << "the other series keeps its type";

  FMmenuRequest common = menuAfter(0);  // Common Properties
  for (const char* wanted : {"Color", "Pattern", "Frame", "Bind Type", "Graph Type", "Label", "Options", "P&roperties"})
    EXPECT_TRUE(lists(common.menu, wanted)) << wanted;
  EXPECT_FALSE(lists(common.menu, "Series")) << "the series are reached through the part menu";
  HMENU graphTypes = subMenu(common.menu, "Graph Type");
  ASSERT_NE(nullptr, graphTypes);
  EXPECT_EQ(17, GetMenuItemCount(graphTypes));
  ASSERT_EQ(0, FMapplyMenuProperty(d, graph, commandOf(graphTypes, "2D Line")));
  ASSERT_EQ(0, FMbaseMenuStep(graph, 5, &common));
  std::int16_t type = 0;
  ASSERT_EQ(0, UIOgetProperty(graph, kPRidGraphType, &type));
  EXPECT_EQ(5, type);
}

// The property table keeps the values it stores in the chart records out of the object's bytes:
// a property that the Graph does not carry out is refused, and the object is unchanged.
TEST_F(GraphPicture, ATablePropertyKeptByTheRecordsNeverWritesTheObject) {
  UIManager* d = newDocument();
  gr::Records bar = chart(1, 3);
  UIObject* graph = graphOn(add(d, "Page", "Page1"), &bar);
  std::vector<std::uint8_t> before(reinterpret_cast<std::uint8_t*>(graph),
                                   reinterpret_cast<std::uint8_t*>(graph) + sizeof(FormObj));
  std::int32_t on = 1;
  EXPECT_EQ(33859, UIOputProperty(graph, kPRidTranslucent, &on));
  EXPECT_EQ(before, std::vector<std::uint8_t>(reinterpret_cast<std::uint8_t*>(graph),
                                              reinterpret_cast<std::uint8_t*>(graph) + sizeof(FormObj)));
  const PRpropEntry* series = PRpropInfo(graph, kPRidSeries);
  ASSERT_NE(nullptr, series);
  EXPECT_EQ(0x303u, series->flags);
  const PRpropEntry* type = PRpropInfo(graph, kPRidGraphType);
  ASSERT_NE(nullptr, type);
  EXPECT_EQ(PRchoiceTable("PRgraphValue"), type->choices);
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

// The table a Graph charts and the fields of its slots, set and read as its properties.
TEST_F(GraphSummaries, TheTableAndTheFieldsOfTheSlots) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "READINGS",
                                              {testsupport::ZqeField("Day", ZQE_FLD_DATE),
                                               testsupport::ZqeField("Low", ZQE_FLD_LONG),
                                               testsupport::ZqeField("High", ZQE_FLD_NUMBER),
                                               testsupport::ZqeField("Note", ZQE_FLD_ALPHA, 10)},
                                              {}, {{"1/2/2026", "3", "9.5", "a"}, {"1/3/2026", "4", "8", "b"}}));
  UIManager* d = formOver("READINGS");
  UIObject* graph = graphOn(page, nullptr);
  const auto text = [&](std::uint32_t code) {
    char buffer[256] = "?";
    EXPECT_EQ(0, UIOgetProperty(graph, code, buffer)) << code;
    return std::string(buffer);
  };
  const auto set = [&](std::uint32_t code, const char* value) {
    char buffer[256]{};
    std::snprintf(buffer, sizeof buffer, "%s", value);
    return UIOputProperty(graph, code, buffer);
  };
  // The field names of the value columns, series by series.
  const auto columns = [&] {
    const std::uint8_t* bytes = nullptr;
    const std::size_t n = FMgetKeptBytes(graph, &bytes);
    gr::Records r;
    EXPECT_EQ(0, gr::readRecords(r, std::span<const std::uint8_t>(bytes, n)));
    std::vector<std::string> out;
    for (std::int16_t s = 1; s < r.columnCount(); ++s) {
      EXPECT_EQ(0, UIOputProperty(graph, kPRidCurrentSeries, &s));
      out.push_back(text(kPRidFieldName | kPRidSeries << 16));
    }
    return out;
  };
  EXPECT_EQ("", text(kPRidTableName)) << "a new Graph is unbound";
  // A date and two numbers: the date the category, the numbers two series; the text is left.
  ASSERT_EQ(0, set(kPRidTableName, "READINGS"));
  EXPECT_NE(std::string::npos, text(kPRidTableName).find("READINGS")) << text(kPRidTableName);
  EXPECT_EQ("Day", text(kPRidFieldName | kPRidXAxis << 16));
  EXPECT_EQ("Day", text(kPRidXAxisName));
  EXPECT_EQ((std::vector<std::string>{"Low", "High"}), columns());
  Run(d);
  std::vector<double> points;
  ASSERT_TRUE(layoutrt::FMgraphDataPoints(graph, &points));
  EXPECT_EQ((std::vector<double>{3, 9.5, 4, 8}), points);
  FMdesignMode(d);

  // Removing the last series leaves two columns; a Y-axis field adds a column.
  std::int16_t second = 2;
  ASSERT_EQ(0, UIOputProperty(graph, kPRidCurrentSeries, &second));
  ASSERT_EQ(0, UIOputProperty(graph, kPRidRemoveField, std::vector<std::int32_t>{1}.data()));
  EXPECT_EQ((std::vector<std::string>{"Low"}), columns());
  ASSERT_EQ(0, set(kPRidYAxisName, "READINGS.High"));
  EXPECT_EQ((std::vector<std::string>{"Low", "High"}), columns());
  // Refused: an operator on a Tabular Graph, a field that is not there or that the slot cannot
  // chart, a table that is not the Graph's.
  EXPECT_EQ(33858, set(kPRidYAxisName, "Sum(High)"));
  EXPECT_EQ(33089, set(kPRidYAxisName, "Nothing"));
  EXPECT_EQ(33089, set(kPRidYAxisName, "Note"));
  EXPECT_EQ(33090, set(kPRidYAxisName, "ELSEWHERE.High"));
  EXPECT_EQ((std::vector<std::string>{"Low", "High"}), columns()) << "nothing changed";
  // DefineField reads and sets a slot's binding.
  FieldBinding* held = nullptr;
  ASSERT_EQ(0, UIOgetProperty(graph, kPRidDefineField | kPRidXAxis << 16, &held));
  ASSERT_TRUE(held);
  EXPECT_EQ(1, held->fieldNumber) << "Day";
  FieldBinding high = *held;
  high.fieldNumber = 3;
  FieldBinding* given = &high;
  ASSERT_EQ(0, UIOputProperty(graph, kPRidDefineField | kPRidSeries << 16, &given));
  EXPECT_EQ((std::vector<std::string>{"Low", "High"}), columns()) << "the current series, the second";
  std::int16_t one = 1;
  ASSERT_EQ(0, UIOputProperty(graph, kPRidCurrentSeries, &one));
  high.fieldNumber = 4;  // Note: a text is no series
  EXPECT_EQ(33089, UIOputProperty(graph, kPRidDefineField | kPRidSeries << 16, &given));
  FieldBinding none{};
  FieldBinding* cleared = &none;
  ASSERT_EQ(0, UIOputProperty(graph, kPRidDefineField | kPRidSeries << 16, &cleared));
  EXPECT_EQ((std::vector<std::string>{"", "High"}), columns());
  ASSERT_EQ(0, UIOputProperty(graph, kPRidCurrentSeries, &one));
  ASSERT_EQ(0, UIOgetProperty(graph, kPRidDefineField | kPRidSeries << 16, &held));
  EXPECT_EQ(nullptr, held) << "an empty slot";
  // An empty name clears the bindings.
  ASSERT_EQ(0, set(kPRidTableName, ""));
  EXPECT_EQ("", text(kPRidTableName));
  EXPECT_EQ("", text(kPRidXAxisName));
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

// A published Graph's picture: a JPEG in the publication's folder under the Graph's own name,
// the BMP made on the way removed; each Graph its own file.
TEST_F(GraphSummaries, AGraphsPictureIsAJpegFileOfItsOwnName) {
  Orders("ORDERS", 3);
  UIManager* d = formOver("ORDERS");
  const gr::Records r = boundChart(1, 3, 3);
  UIObject* first = graphOn(page, &r);
  UIObject* second = add(page, "Graph", "Chart2");
  second->left = 5000;
  second->width = 2000;
  second->height = 1500;
  Run(d);
  std::string file;
  ASSERT_EQ(0, layoutrt::FMwriteObjectPicture(first, work.c_str(), &file));
  EXPECT_EQ("Chart1.jpg", file);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Path("Chart1.bmp").c_str())) << "the BMP is removed";
  std::FILE* jpeg = std::fopen((hostRoot + "/work/Chart1.jpg").c_str(), "rb");
  ASSERT_TRUE(jpeg);
  unsigned char head[3] = {};
  EXPECT_EQ(3u, std::fread(head, 1, 3, jpeg));
  std::fclose(jpeg);
  EXPECT_EQ(0xFF, head[0]);
  EXPECT_EQ(0xD8, head[1]) << "a JPEG file";
  ASSERT_EQ(0, layoutrt::FMwriteObjectPicture(second, (work + "\\").c_str(), &file));
  EXPECT_EQ("Chart2.jpg", file);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Path("Chart2.jpg").c_str()));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Path("Chart1.jpg").c_str())) << "each Graph its own";
  // A folder that cannot take the file writes nothing.
  EXPECT_EQ(33042, layoutrt::FMwriteObjectPicture(first, Path("missing\\deeper").c_str(), &file));
  // The picture is the Graph's own size at 100 % (2000 by 1500 twips), not its page's.
  std::FILE* second_jpeg = std::fopen((hostRoot + "/work/Chart2.jpg").c_str(), "rb");
  ASSERT_TRUE(second_jpeg);
  std::vector<unsigned char> bytes(1 << 16);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), second_jpeg));
  std::fclose(second_jpeg);
  int width = 0, height = 0;
  for (std::size_t i = 2; i + 8 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      height = bytes[i + 5] << 8 | bytes[i + 6];
      width = bytes[i + 7] << 8 | bytes[i + 8];
      break;
    }
  EXPECT_EQ(2000 * 96 / 1440, width);
  EXPECT_EQ(1500 * 96 / 1440, height);
}

TEST(GraphPictureName, PathCharactersLeaveTheName) {
  struct Case {
    const char* name;
    const char* base;
  };
  for (const Case& c : {Case{"Chart1", "Chart1"}, Case{"d:\\x/y", "dxy"}, Case{"a*b?c\"<>|", "abc"}, Case{"::", "picture"},
                        Case{"", "picture"}})
    EXPECT_EQ(c.base, layoutrt::FMpictureBaseName(c.name)) << c.name;
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

// The binding kind changed converts the bindings: a text series of a Tabular Graph becomes a
// Count, a number a Sum; back to Tabular the text goes; to 2-D Summary the first value is the
// summarised one and the group is empty. The summary kinds chart their summaries.
TEST_F(GraphSummaries, ChangingTheBindingKindConvertsTheBindings) {
  Sales();
  UIManager* d = formOver("SALES");
  gr::Records tabular = chart(1, 3);
  tabular.bindings = {{0, 1, 1, 2, 0, 0}, {1, 1, 6, 4, 0, 0}, {2, 1, 1, 2, 0, 0}};  // Region; Amount, Region
  UIObject* graph = graphOn(page, &tabular);
  const auto held = [&] {
    const std::uint8_t* bytes = nullptr;
    const std::size_t n = FMgetKeptBytes(graph, &bytes);
    gr::Records r;
    EXPECT_EQ(0, gr::readRecords(r, std::span<const std::uint8_t>(bytes, n)));
    return r;
  };
  const auto operators = [&] {
    std::vector<std::pair<int, int>> out;  // column, operator
    for (const gr::Binding& b : held().bindings) out.push_back({b.column, b.summary});
    return out;
  };
  const auto kind = [&](std::int16_t k) { return UIOputProperty(graph, kPRidBindType, &k); };
  ASSERT_EQ(0, kind(2));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {1, kRPSum}, {2, kRPCount}}), operators());
  EXPECT_TRUE(static_cast<FormObj*>(graph)->formFlags & 0x800) << "bound to summaries";
  Run(d);
  std::vector<double> points;
  ASSERT_TRUE(layoutrt::FMgraphDataPoints(graph, &points));
  // The blank region's Amount, North's and South's Amounts and Regions (the blank region counts
  // no Region: no value).
  EXPECT_EQ((std::vector<double>{1, 20, 3, 5, 1}), points);
  FMdesignMode(d);
  ASSERT_EQ(0, kind(1));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}), operators()) << "the text series goes";
  EXPECT_EQ(2, held().columnCount());
  EXPECT_FALSE(static_cast<FormObj*>(graph)->formFlags & 0x800);
  ASSERT_EQ(0, kind(3));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {2, kRPSum}}), operators()) << "no group yet";
  ASSERT_EQ(0, kind(2));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {1, kRPSum}}), operators());
  EXPECT_EQ(33858, kind(5));
}

// Changed on a running Graph, the kind takes effect at once: its data follow the new bindings,
// from the records to their summaries and back.
TEST_F(GraphSummaries, TheBindingKindChangedWhileRunningChartsTheNewData) {
  Sales();
  UIManager* d = formOver("SALES");
  gr::Records tabular = chart(1, 2);
  tabular.bindings = {{0, 1, 1, 2, 0, 0}, {1, 1, 6, 4, 0, 0}};  // Region; Amount
  UIObject* graph = graphOn(page, &tabular);
  Run(d);
  std::vector<double> records, summaries, again;
  ASSERT_TRUE(layoutrt::FMgraphDataPoints(graph, &records));
  const auto kind = [&](std::int16_t k) { return UIOputProperty(graph, kPRidBindType, &k); };
  ASSERT_EQ(0, kind(2));
  ASSERT_TRUE(layoutrt::FMgraphDataPoints(graph, &summaries));
  EXPECT_EQ((std::vector<double>{1, 20, 5}), summaries) << "each region's summed Amount";
  ASSERT_EQ(0, kind(1));
  ASSERT_TRUE(layoutrt::FMgraphDataPoints(graph, &again));
  EXPECT_EQ(records, again) << "the records' own amounts again";
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

// The Inspect action of a running Graph opens its part menu first; Cancel there ends it.
TEST_F(GraphSummaries, InspectingARunningGraphOpensItsPartMenu) {
  Orders("ORDERS", 3);
  UIManager* d = formOver("ORDERS");
  const gr::Records r = boundChart(1, 3, 3);
  UIObject* graph = graphOn(page, &r);
  graph->objectFlags |= kUIOVisible;
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
  Run(d);
  int shown = 0;
  ui::AddDialogRule({"", 28967}, {ui::Run([&](HWND) { ++shown; }), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(0, FDMdoAction(d, graph, 2577));
  EXPECT_EQ(1, shown) << "the part menu, cancelled";
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

namespace ui = vrplat::uidriver;

// The Graph in the life of a running form: the mouse, the focus it shows, its own actions.
class GraphEvents : public GraphData {
 protected:
  // Two bound Graphs over the orders, as made (tab stops): the one the tests click, and another
  // to hold the focus meanwhile; the form runs in a window with the focus on the other.
  void SetUp() override {
    GraphData::SetUp();
    Orders("ORDERS", 3);
    d = formOver("ORDERS");
    gr::Records r = boundChart(1, 3, 3);
    r.main[70] = 1;  // the title shows
    graph = graphOn(page, &r);
    other = graphOn(page, &r);
    other->top = 3000;
    for (UIObject* g : {graph, other}) g->objectFlags |= kUIOVisible;
    ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
    Run(d);
    ASSERT_EQ(0, KELmoveTo(d, other, 1));
  }
  // A mouse event at the Graph, inside it or not; its error. The right button's release goes
  // to the object it went down on: it goes down on the Graph first.
  int mouse(int method, bool inside) {
    if (method == 15) mouse(14, true);
    kelMouseEvent e;
    NewMouseEvent(&e);
    e.methodId = method;
    e.target = UIOhandle(graph);
    e.x = e.y = inside ? 100 : -100;
    e.inside = inside ? 1 : 0;
    FMcallMethod(graph, std::uint32_t(method), &e);
    const int rc = e.errorCode;
    kelEventDestruct(&e);
    return rc;
  }
  UIObject* focus() const { return FMrecord(d)->activeObject; }
  UIManager* d = nullptr;
  UIObject* graph = nullptr;
  UIObject* other = nullptr;
};

// A click inside gives the Graph the focus, which shows as its title box inverted; the focus
// leaving takes the mark away. A click outside, or on a disabled Graph, moves nothing.
TEST_F(GraphEvents, AClickGivesTheFocusAndTheTitleBoxShowsIt) {
  const auto before = pixels(d, graph);
  EXPECT_EQ(0, mouse(kEvMouseClick, false));
  EXPECT_EQ(other, focus()) << "outside the Graph";
  graph->modeBits |= kUIMDisabled;
  EXPECT_EQ(0, mouse(kEvMouseClick, true));
  EXPECT_EQ(other, focus()) << "a disabled Graph";
  graph->modeBits &= ~kUIMDisabled;
  EXPECT_EQ(0, mouse(kEvMouseClick, true));
  ASSERT_EQ(graph, focus());
  const auto focused = pixels(d, graph);
  ASSERT_EQ(before.size(), focused.size());
  long changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != focused[i];
  EXPECT_GT(changed, 100) << "the title box inverted";
  ASSERT_EQ(0, KELmoveTo(d, other, 1));
  EXPECT_EQ(before, pixels(d, graph)) << "the focus gone, the mark too";
  // Without its title the Graph shows no mark.
  std::int32_t off = 0;
  ASSERT_EQ(0, UIOputProperty(graph, kPRidShowTitle | kPRidOptions << 16, &off));
  const auto untitled = pixels(d, graph);
  ASSERT_EQ(0, KELmoveTo(d, graph, 1));
  EXPECT_EQ(untitled, pixels(d, graph));
}

// The right button: refused on a disabled Graph; the first release moves the focus to it, the
// next opens the part menu of the run-mode property menu.
TEST_F(GraphEvents, TheRightButtonGivesTheFocusThenOpensTheMenuOfTheChartsPieces) {
  int shown = 0;
  ui::AddDialogRule({"", 28967}, {ui::Run([&](HWND) { ++shown; }), ui::PressButton(IDCANCEL)}, true);
  graph->modeBits |= kUIMDisabled;
  EXPECT_EQ(33898, mouse(15, true));
  graph->modeBits &= ~kUIMDisabled;
  EXPECT_EQ(0, mouse(15, false));
  EXPECT_EQ(other, focus()) << "released outside";
  EXPECT_EQ(0, mouse(15, true));
  EXPECT_EQ(graph, focus());
  EXPECT_EQ(0, shown);
  EXPECT_EQ(0, mouse(15, true));
  EXPECT_EQ(1, shown) << "the part menu, cancelled";
}

// Edit|Copy copies the Graph to the clipboard; a new selection collects its data again.
TEST_F(GraphEvents, CopyAndReselectAreTheGraphsOwnActions) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(0, FDMdoAction(d, graph, 2570));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_GT(CountClipboardFormats(), 0);
  CloseClipboard();
  std::vector<double> p;
  ASSERT_TRUE(layoutrt::FMgraphDataPoints(graph, &p));
  EXPECT_EQ((std::vector<double>{1, 2, 3}), p);
  // An order's number changed behind the form's back (the first becomes the last) shows after
  // the reselect.
  ASSERT_TRUE(changeFirstRecord("ORDERS", 1, 7));
  EXPECT_EQ(0, FDMdoAction(d, graph, 3110));
  p.clear();
  ASSERT_TRUE(layoutrt::FMgraphDataPoints(graph, &p));
  EXPECT_EQ((std::vector<double>{2, 3, 7}), p);
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

// The search for the object bound to data (notice 5): a Graph claims with its top link and the
// kind of its binding, and gives the claim up when it is asked again.
TEST_F(GraphSummaries, AGraphClaimsTheSearchForItsDataOnceAndGivesItUp) {
  Sales();
  UIManager* d = formOver("SALES");
  TableLink* top = FMrecord(d)->dataModel;
  struct Case {
    gr::Records r;
    std::uint32_t answer;
    TableLink* link;
  };
  gr::Records unbound = chart(1, 3);
  const Case cases[] = {{boundChart(1, 3, 3), 16, top},
                        {unbound, 2064, nullptr},
                        {summaryChart(2, {{1, 0, 4, 4, kRPSum, 0}}), 4112, top},
                        {summaryChart(gr::kBind2DSummary, {{1, 0, 4, 3, 0, 0}, {2, 0, 4, 4, kRPSum, 0}}), 4112, top}};
  for (const Case& c : cases) {
    UIObject* graph = graphOn(page, &c.r);
    FOnotice n{};
    n.code = 5;
    EXPECT_EQ(c.answer, FOMnotify(graph, &n));
    EXPECT_EQ(graph, n.object);
    EXPECT_EQ(c.link, n.link);
    EXPECT_EQ(0u, FOMnotify(graph, &n)) << "asked again";
    EXPECT_EQ(nullptr, n.object) << "the claim given up";
    // Another object's claim stands.
    n.object = page;
    EXPECT_EQ(0u, FOMnotify(graph, &n));
    EXPECT_EQ(page, n.object);
    UIOdestroy(graph);
  }
}

// While the Graph reports its bindings (notice 10), the notices the report sends back to it as
// the requester change the binding reported: its field number (22), its type from its field
// again (20: Sum refuses a text and the binding goes), its link and field (29); notice
// 12 clears them all. Sent to another object they change nothing.
TEST_F(GraphSummaries, TheDataModelsNoticesChangeTheBindingTheGraphReports) {
  Sales();
  UIManager* d = formOver("SALES");
  TableLink* top = FMrecord(d)->dataModel;
  const gr::Records r = summaryChart(2, {{1, 0, 4, 4, kRPSum, 0}, {2, 0, 4, 3, kRPSum, 0}});
  UIObject* graph = graphOn(page, &r);
  struct Step {
    std::uint16_t reported;  // the field whose report answers
    std::uint32_t code;
    std::uint16_t field;
  };
  static std::vector<Step> steps;
  static UIObject* requester = nullptr;
  const auto walk = [&](UIObject* to) {
    requester = to;
    FOnotice n{};
    n.code = 10;
    n.data = top;
    n.report = [](UIObject* o, FOnotice* at) {
      for (const Step& s : steps)
        if (at->field == s.reported) {
          FOnotice back{static_cast<TableLink*>(at->data), s.field, 0, requester, s.code, nullptr, nullptr};
          FOMnotify(o, &back);
        }
    };
    FOMnotify(graph, &n);
  };
  const auto bound = [&] {
    gr::Records now;
    EXPECT_TRUE(layoutrt::FMgraphRecords(graph, &now));
    std::vector<std::pair<int, int>> out;  // column, field
    for (const gr::Binding& b : now.bindings) out.push_back({b.column, b.field});
    return out;
  };
  using Bound = std::vector<std::pair<int, int>>;
  ASSERT_EQ((Bound{{0, 2}, {1, 4}, {2, 3}}), bound());
  steps = {{4, 22, 1}};
  walk(page);
  EXPECT_EQ((Bound{{0, 2}, {1, 4}, {2, 3}}), bound()) << "another object is the requester";
  walk(graph);
  EXPECT_EQ((Bound{{0, 2}, {1, 1}, {2, 3}}), bound()) << "the Amount's binding renumbered to the Id";
  // The Id's binding given the Region's number, then its type taken again: Sum refuses a text
  // and the binding goes; the report goes on with the next binding, the Month's.
  steps = {{1, 22, 2}, {1, 20, 0}, {3, 22, 4}};
  walk(graph);
  EXPECT_EQ((Bound{{0, 2}, {2, 4}}), bound());
  steps = {{4, 29, 3}};
  walk(graph);
  EXPECT_EQ((Bound{{0, 2}, {2, 3}}), bound()) << "moved to the Month of the same link";
  FOnotice clear{nullptr, 0, 0, page, 12, nullptr, nullptr};
  EXPECT_EQ(0u, FOMnotify(graph, &clear));
  EXPECT_EQ(2u, bound().size());
  clear.object = graph;
  EXPECT_EQ(1u, FOMnotify(graph, &clear));
  EXPECT_TRUE(bound().empty());
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

// A box holding a bound Graph comes into the page: the Graph takes its data there.
TEST_F(GraphData, ABoxHoldingABoundGraphComesIntoThePage) {
  Orders("ORDERS", 2);
  UIManager* d = formOver("ORDERS");
  UIObject* box = add(page, "Box", "B");
  box->width = 5000, box->height = 4000;
  const gr::Records r = boundChart(1, 3, 3);
  UIObject* graph = graphOn(box, &r);
  UICremoveObject(page, box);
  EXPECT_EQ(0, UICinsertChild(page, box, 1, nullptr, 0));
  EXPECT_EQ(page, box->container);
  EXPECT_EQ(box, graph->container);
  (void)d;
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

// A field changed (notice 21) makes a Graph collect again only when it charts that field of that
// link: the same field number of its master's table leaves its data as they were.
TEST_F(GraphData, AChangedFieldCollectsAgainOnlyTheGraphsThatChartIt) {
  Orders("ORDERS", 1);
  Lines("LINES", 1, 2);
  UIManager* d = formOver("ORDERS");
  TableLink* orders = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, orders, "LINES");
  lines->linkId = 2;
  gr::Records r = boundChart(1, 2, 2, 3, 2);  // the lines' texts and their numbers
  for (gr::Binding& b : r.bindings) b.tableId = 2;
  UIObject* graph = graphOn(page, &r);
  Run(d);
  const auto points = [&] {
    std::vector<double> p;
    EXPECT_TRUE(layoutrt::FMgraphDataPoints(graph, &p));
    return p;
  };
  ASSERT_EQ((std::vector<double>{1, 2}), points());
  // The first line renumbered behind the form's back.
  ASSERT_TRUE(changeFirstRecord("LINES", 2, 9));
  FOnotice n{orders, 2, 0, nullptr, 21, nullptr, nullptr};
  FMnotify(d, &n);
  EXPECT_EQ((std::vector<double>{1, 2}), points()) << "the orders' Name is not charted";
  n.link = lines;
  FMnotify(d, &n);
  EXPECT_EQ((std::vector<double>{2, 9}), points());
}

}  // namespace
}  // namespace graphdraw_test
