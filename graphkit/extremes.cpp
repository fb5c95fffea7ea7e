// The data extremes an axis scales to, per chart family: plain series, paired XY series,
// running sums of stacked areas, positive and negative stacks, and shares of a 100 % stack.
#include <cfloat>
#include <cmath>

#include "engine.h"

namespace {
// Scans the current chart's values and leaves the range found in dataMin and dataMax of the axis.
// Plain and XY charts pass a series filter to gather(), which merges the extremes of single
// series, while the stacked kinds add up the series point by point through stackSums(). Values
// that getData() refuses are skipped. Apart from the XY method, the methods leave the axis alone
// when autoScale is off.
bool seriesExtremes(GraphRec* g, int s, double* lo, double* hi) {
  bool any = false;
  for (int p = 0; p < g->numData(); p++) {
    double v;
    if (!g->getData(p, s, &v)) continue;
    if (!any || v < *lo) *lo = v;
    if (!any || v > *hi) *hi = v;
    any = true;
  }
  return any;
}

// Gathers the extremes of the series that `take` accepts.
template <class Take>
int gather(VALUEAXIS* a, Take take) {
  GraphRec* g = gkChart();
  bool any = false;
  double lo = 0, hi = 0;
  for (int s = 0; g && s < g->numSeries(); s++) {
    if (!take(g, s)) continue;
    double l, h;
    if (!seriesExtremes(g, s, &l, &h)) continue;
    if (!any || l < lo) lo = l;
    if (!any || h > hi) hi = h;
    any = true;
  }
  // With no usable value the axis still gets a range, and one above zero, so a logarithm of its
  // ends stays defined.
  if (!any) {
    a->dataMin = 1;
    a->dataMax = 100;
    return 0;
  }
  a->dataMin = lo;
  a->dataMax = hi;
  return 1;
}
}  // namespace

int VALUEAXIS::computeMaxAndMin(int all) {
  if (!autoScale) return 0;
  int role = axisRole;
  // The settings repeat every 16 series, so series 16 shares slot 0. A nonzero `all` ignores which
  // axis a series belongs to.
  return gather(this, [&](GraphRec* g, int s) { return all || g->seriesInfo[s & 15].axis == role; });
}

int VALUEAXIS::computeXYMaxAndMin() {
  int role = axisRole;
  // Even series hold the X values and odd ones the Y values: of four series, 0 and 2 scale the
  // axis of role 2, and 1 and 3 the value axis they are assigned to.
  if (role == 2) return gather(this, [](GraphRec*, int s) { return s % 2 == 0; });
  return gather(this, [&](GraphRec* g, int s) { return s % 2 == 1 && g->seriesInfo[s & 15].axis == role; });
}

int VALUEAXIS::computeAreaMaxAndMin() {
  if (!autoScale) return 0;
  GraphRec* g = gkChart();
  dataMin = DBL_MAX;
  dataMax = -DBL_MAX;
  for (int p = 0; g && p < g->numData(); p++) {
    double sum = 0;
    for (int s = 0; s < g->numSeries(); s++) {
      double v;
      if (g->getData(p, s, &v)) {
        sum += v;
        if (!std::isfinite(sum)) setChartError(GKERR_AREASUM);
      }
      // Each running sum counts, not just the last: values 3, -5 and 4 give sums 3, -2 and 2, so
      // the point spans -2 to 3. A gap repeats the sum so far.
      if (sum < dataMin) dataMin = sum;
      if (sum > dataMax) dataMax = sum;
    }
  }
  if (dataMin == DBL_MAX && dataMax == -DBL_MAX) {
    dataMin = 1;
    dataMax = 100;
  }
  return 1;
}

namespace {
// Positive and negative sums of one point and its first positive value.
void stackSums(GraphRec* g, int p, double* pos, double* neg, double* firstPositive, double* total) {
  *pos = *neg = 0;
  if (total) *total = 0;
  bool first = true;
  for (int s = 0; s < g->numSeries(); s++) {
    double v;
    if (!g->getData(p, s, &v)) continue;
    if (total) *total += std::fabs(v);
    if (v > 0) {
      *pos += v;
      // Only the first positive value of each point competes, the lowest piece of its stack. For
      // -2, 5 and 1 that is 5, with sums 6 and -2. The caller must start firstPositive at DBL_MAX.
      if (first && v < *firstPositive) *firstPositive = v;
      first = false;
    } else {
      *neg += v;
    }
    if (!std::isfinite(*pos) || !std::isfinite(*neg)) setChartError(GKERR_STACK);
  }
}
}  // namespace

int VALUEAXIS::computeStackedMaxAndMin() {
  if (!autoScale) return 0;
  GraphRec* g = gkChart();
  dataMax = -DBL_MAX;
  dataMin = DBL_MAX;
  double firstPositive = DBL_MAX;
  for (int p = 0; g && p < g->numData(); p++) {
    double pos, neg;
    stackSums(g, p, &pos, &neg, &firstPositive, nullptr);
    if (pos > dataMax) dataMax = pos;
    if (neg < dataMin) dataMin = neg;
  }
  // A scanned point brings dataMin to 0 or below, so DBL_MAX here means there were no points.
  if (dataMin == DBL_MAX) {
    dataMax = 100;
    dataMin = 1;
    firstPositive = 1;
  }
  // A log axis cannot start at the zero or negative sum, so it starts at the smallest first
  // positive value.
  if (logScale) dataMin = firstPositive;
  return 1;
}

int VALUEAXIS::computeStackedSpecialMaxAndMin() {
  if (!autoScale) return 0;
  GraphRec* g = gkChart();
  dataMax = dataMin = 0;
  double firstPositive = DBL_MAX;
  for (int p = 0; g && p < g->numData(); p++) {
    double pos, neg, total;
    stackSums(g, p, &pos, &neg, &firstPositive, &total);
    double ps = 0, ns = 0;
    // Shares are taken of the sum of absolute values: 3 and -1 give 4, hence 0.75 and -0.25. A
    // point summing to zero keeps shares of 0 and avoids the division.
    if (total != 0) {
      ps = pos / total;
      ns = neg / total;
      if (!std::isfinite(ps) || !std::isfinite(ns)) setChartError(GKERR_STACK);
    }
    if (ps > dataMax) dataMax = ps;
    if (ns < dataMin) dataMin = ns;
  }
  // Equal ends mean both are still 0, and the axis needs a span, so it becomes 0 to 100.
  if (dataMin == dataMax) dataMax = dataMin + 100;
  if (logScale) dataMin = firstPositive;
  return 1;
}
