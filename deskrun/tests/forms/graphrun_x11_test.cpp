// The desktop program under a virtual X server, given a form with a bar chart over orders on its
// command line: the chart shows the orders' numbers as bars of its series colour, each taller
// than the one before, and the X server's picture of the desktop equals the program's own.
#include <map>
#include <string>
#include <vector>

#include "xdeskfixture.h"

namespace graphrun_x11_test {
using namespace data_test;

using xdesk_fixture::Picture;
using xdesk_fixture::readPng;
using xdesk_fixture::readText;

class GraphFromTheDesktop : public xdesk_fixture::DesktopOnXTest {};

// The heights of the runs of columns holding the colour, left to right (a bar each).
std::vector<int> barHeights(const Picture& p, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const auto is = [&](int x, int y) {
    const std::size_t at = (std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 3;
    return p.rgb[at] == r && p.rgb[at + 1] == g && p.rgb[at + 2] == b;
  };
  std::vector<int> heights;
  bool inBar = false;
  for (int x = 0; x < p.width; ++x) {
    int n = 0;
    for (int y = 0; y < p.height; ++y) n += is(x, y) ? 1 : 0;
    if (n > 0 && !inBar) heights.push_back(n);
    if (n > 0 && inBar) heights.back() = std::max(heights.back(), n);
    inBar = n > 0;
  }
  return heights;
}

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
  const std::string name = work + "\\CHARTFORM";
  FMsetDocumentPath(d, name.c_str(), name.c_str());
  ASSERT_EQ(1, SaveDesign(d, 1)) << lastMessage();
  for (UIManager* doc : docs) FMcloseAllTables(doc);
  for (UIManager* doc : docs) UIOdestroy(doc);
  docs.clear();
  {
    UIManager* again = readBackAndRun(name + ".fsl");
    ASSERT_TRUE(again);
    FMcloseAllTables(again);
    UIOdestroy(again);
  }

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
  const RECT whole{0, 0, png.width, png.height};
  long differ = -1;
  for (int tries = 0; tries < 300 && differ != 0; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    differ = differing(shot(started.xid, png.width, png.height), png, whole);
  }
  EXPECT_EQ(0, differ) << "pixels differ between the X display and the program's picture";
}

}  // namespace graphrun_x11_test
