// The value axis's scale, units and log plan, and the data extremes of the chart families.
#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <vector>

#include "engine.h"

namespace axis_test {

struct Axis : ::testing::Test {
  GraphRec g;
  void SetUp() override {
    gkResetEngine();
    g.init(1, "");
    g.installDriver(nullptr);  // no device: the label room uses the defaults
    g.becomeCurrent(0);
  }
  void TearDown() override { gkResetEngine(); }
  VALUEAXIS& a() { return g.valueAxis; }
  void data(double lo, double hi) {
    a().dataMin = lo;
    a().dataMax = hi;
  }
};

TEST_F(Axis, AutomaticScaleSearchesNiceSteps) {
  struct {
    double lo, hi, step, min, max;
  } cases[] = {{0, 87, 20, 0, 100}, {0.5, 3, 0.5, 0.5, 3}, {50, 50, 25, 25, 75}, {0, 0, 2, 0, 10}};
  g.setType(5);  // a line chart: the scale need not include zero
  for (auto& c : cases) {
    a().autoScale = 1;
    a().pixelHigh = 0;
    a().pixelLow = 300;
    data(c.lo, c.hi);
    EXPECT_EQ(a().calcValueAxisScale(0), 1);
    EXPECT_DOUBLE_EQ(a().step, c.step) << c.lo << ".." << c.hi;
    EXPECT_DOUBLE_EQ(a().minValue, c.min);
    EXPECT_DOUBLE_EQ(a().maxValue, c.max);
  }
  // A bar chart's scale includes zero.
  g.setType(1);
  data(0.5, 3);
  a().calcValueAxisScale(0);
  EXPECT_DOUBLE_EQ(a().minValue, 0);
  EXPECT_EQ(g.errorCode, 0);
}

TEST_F(Axis, ManualLimitsKeepTheirValues) {
  a().autoScale = 0;
  a().minValue = 0;
  a().maxValue = 1000;
  a().step = 1;
  a().pixelHigh = 0;
  a().pixelLow = 500;
  a().calcValueAxisScale(0);
  EXPECT_DOUBLE_EQ(a().step, 200);
  EXPECT_DOUBLE_EQ(a().maxValue, 1000);
  EXPECT_DOUBLE_EQ(a().scale, -0.5);
  EXPECT_EQ(a().originPixel, 500);
  EXPECT_DOUBLE_EQ(a().clipLow, 0 - 10000 / 0.5 * 1);  // lines may run 10000 pixels past the limits
  // Equal limits turn the axis automatic for good.
  a().minValue = a().maxValue = 7;
  data(1, 9);
  a().calcValueAxisScale(0);
  EXPECT_EQ(a().autoScale, 1);
  // A reversed axis counts its origin from the high pixel.
  a().axisFlags |= 32;
  data(0, 87);
  a().calcValueAxisScale(0);
  EXPECT_GT(a().scale, 0);
  EXPECT_EQ(a().originPixel, a().pixelHigh);
}

TEST_F(Axis, LogarithmicPlans) {
  a().logScale = 1;
  a().pixelHigh = 0;
  a().pixelLow = 300;
  data(3, 70);
  a().calcValueAxisScale(0);
  int minor, count, step;
  double mult;
  a().setupLogLabels(&minor, &count, &mult, &step);
  EXPECT_EQ(a().logLow, 0);
  EXPECT_EQ(a().logHigh, 2);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(minor, 1);
  data(1, 1);
  a().calcValueAxisScale(0);
  EXPECT_EQ(a().logLow, -1);
  EXPECT_EQ(a().logHigh, 0);
  data(1e-3, 1e12);
  a().calcValueAxisScale(0);
  EXPECT_EQ(a().logStep, 2);
  EXPECT_EQ(a().logLow, -4);
  EXPECT_EQ(a().logHigh, 12);
  a().setupLogLabels(&minor, &count, &mult, &step);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(step, 2);
  EXPECT_EQ(g.errorCode, 0);
  data(0, 10);
  a().calcValueAxisScale(0);
  EXPECT_EQ(g.errorCode, GKERR_LOG);
}

TEST_F(Axis, UnitsFollowTheStep) {
  struct {
    double step;
    const char* caption;
  } cases[] = {{5000, "(Thousands)"}, {500, ""}, {2e6, "(Millions)"}, {2e13, "(Trillions)"}, {2e15, "1E15"}};
  a().axisFlags |= 8;
  char buffer[16];
  for (auto& c : cases) {
    a().step = c.step;
    a().calcUnits();
    a().getUnitString(buffer);
    EXPECT_STREQ(buffer, c.caption) << c.step;
  }
  a().axisFlags &= ~8u;
  a().getUnitString(buffer);
  EXPECT_STREQ(buffer, "");
  g.errorCode = 0;
  a().step = 0;
  a().calcUnits();
  EXPECT_EQ(g.errorCode, GKERR_LOG);
}

TEST_F(Axis, HiddenAxisGetsItsFixedScale) {
  a().shown = 0;
  a().pixelHigh = 0;
  a().pixelLow = 500;
  EXPECT_EQ(a().calcValueAxisScale(0), 0);
  EXPECT_DOUBLE_EQ(a().maxValue, 5);
  EXPECT_DOUBLE_EQ(a().scale, -100);
}

// Data of the extremes tests: values[point][series]; NAN for missing.
std::vector<std::vector<double>> table;
int tableData(void*, unsigned p, unsigned s, double* v) {
  if (p >= table.size() || s >= table[p].size() || std::isnan(table[p][s])) return 0;
  *v = table[p][s];
  return 1;
}

TEST_F(Axis, ExtremesPerFamily) {
  g.cb.data = tableData;
  table = {{5, -3, 2}, {1, 1, -4}};
  g.setNumData(2);
  g.setNumSeries(3);
  EXPECT_EQ(a().computeStackedMaxAndMin(), 1);
  EXPECT_DOUBLE_EQ(a().dataMin, -4);
  EXPECT_DOUBLE_EQ(a().dataMax, 7);
  EXPECT_EQ(a().computeStackedSpecialMaxAndMin(), 1);
  EXPECT_NEAR(a().dataMin, -0.6667, 1e-3);
  EXPECT_NEAR(a().dataMax, 0.7, 1e-9);
  table = {{2, -5}};
  g.setNumData(1);
  g.setNumSeries(2);
  a().computeAreaMaxAndMin();
  EXPECT_DOUBLE_EQ(a().dataMin, -3);
  EXPECT_DOUBLE_EQ(a().dataMax, 2);
  // Series on the two value axes; a missing value is skipped.
  table = {{3, -2, 100}, {9, 4, 200}, {NAN, NAN, NAN}};
  g.setNumData(3);
  g.setNumSeries(3);
  g.seriesInfo[2].axis = 1;
  g.valueAxis.axisRole = 0;
  g.value2Axis.axisRole = 1;
  EXPECT_EQ(g.valueAxis.computeMaxAndMin(0), 1);
  EXPECT_DOUBLE_EQ(g.valueAxis.dataMin, -2);
  EXPECT_DOUBLE_EQ(g.valueAxis.dataMax, 9);
  g.value2Axis.computeMaxAndMin(0);
  EXPECT_DOUBLE_EQ(g.value2Axis.dataMin, 100);
  EXPECT_DOUBLE_EQ(g.value2Axis.dataMax, 200);
  // No data at all.
  table.clear();
  EXPECT_EQ(a().computeMaxAndMin(1), 0);
  EXPECT_DOUBLE_EQ(a().dataMin, 1);
  EXPECT_DOUBLE_EQ(a().dataMax, 100);
  g.setNumData(0);  // no point at all
  a().computeStackedMaxAndMin();
  EXPECT_DOUBLE_EQ(a().dataMin, 1);
  EXPECT_DOUBLE_EQ(a().dataMax, 100);
  // A manual axis keeps its extremes.
  a().autoScale = 0;
  a().dataMin = 42;
  EXPECT_EQ(a().computeMaxAndMin(1), 0);
  EXPECT_DOUBLE_EQ(a().dataMin, 42);
}

}  // namespace axis_test
