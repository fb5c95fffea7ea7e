// The scale of an axis: limits and step from the data or the user's settings (a search over
// steps of 1, 2 and 5 times a power of ten), the decade plan of a logarithmic axis, the unit
// divisor and its caption, pixels per unit, the origin pixel and the clip limits of lines.
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "engine.h"

namespace {
bool isFinite(double v) { return std::isfinite(v); }

// The width of the widest label a horizontal axis must leave room for.
int wideLabelWidth(const VALUEAXIS& a) {
  OVDriverForQC* d = gkDevice();
  if (!d || !d->drawDC) return 0;
  d->qcSetText(&a.axisText);
  return d->qcGetTextExtent("1000000000").x;
}
}  // namespace

int VALUEAXIS::calcValueAxisScale(int length) {
  if (!shown) {
    labelWidth = tickGap = roomHeight = roomWidth = 0;
    unitDivisor = 1;
    dataMax = 4;
    dataMin = 1;
    maxValue = 5;
    minValue = 0;
    originValue = 0;
    originPixel = 0;
    step = 1;
    hiddenSteps = 5;
    scale = double((pixelHigh - pixelLow) / 5);
    clipLow = -DBL_MAX;
    clipHigh = DBL_MAX;
    return 0;
  }
  bool linear = true;
  if (!autoScale && !logScale) {
    double r = maxValue - minValue;
    if (r == 0) {
      autoScale = 1;  // equal limits turn the axis automatic for good
    } else {
      if (!isFinite(r)) setChartError(GKERR_LIMIT);
      double k = r / step;
      if (!isFinite(k) || std::fabs(k) > 100) {
        if (horizontal()) labelWidth = wideLabelWidth(*this);
        step = calcStep(r, calcMostLabels(length));
      }
    }
  }
  double span = 0;
  if (logScale) {
    linear = false;
    unitDivisor = 1;
    if (autoScale) {
      calcLogs(dataMin, dataMax);
      minValue = std::pow(10.0, logLow);
      maxValue = std::pow(10.0, logHigh);
      if (!isFinite(minValue) || !isFinite(maxValue)) setChartError(GKERR_LIMIT);
    } else {
      calcLogs(minValue, maxValue);
    }
    logStep = 1;
    if (logHigh - logLow > 9) {
      // Thin the decades with the linear search over the exponents.
      double keepMax = maxValue, keepMin = minValue, keepStep = step, keepDMax = dataMax, keepDMin = dataMin;
      dataMin = logLow;
      dataMax = logHigh;
      calcHiLoStep(9);
      logLow = int(minValue);
      logHigh = int(maxValue);
      logStep = int(step);
      if (logStep < 1) logStep = 1;
      maxValue = keepMax;
      minValue = keepMin;
      step = keepStep;
      dataMax = keepDMax;
      dataMin = keepDMin;
    }
    originValue = minValue;
    span = logHigh - logLow;
  }
  if (linear && autoScale) {
    GraphRec* g = gkChart();
    if (g && g->typeFlag(8)) {
      if (dataMax < 0) dataMax = 0;
      if (dataMin > 0) dataMin = 0;
    }
    if (horizontal()) labelWidth = wideLabelWidth(*this);
    calcHiLoStep(calcMostLabels(length));
    originValue = minValue > 0 ? minValue : 0;
  }
  if (linear) {
    if (axisFlags & 8) calcUnits();
    span = maxValue - minValue;
    if (!isFinite(span)) setChartError(GKERR_RANGE);
  }
  scale = double(pixelHigh - pixelLow) / span;
  if (reversed()) scale = -scale;
  if (!isFinite(scale)) setChartError(GKERR_SCALE);
  if (autoScale || std::fabs(scale) < 1e-302) {
    clipLow = -DBL_MAX;
    clipHigh = DBL_MAX;
  } else {
    clipLow = minValue - 10000 / scale;
    clipHigh = minValue + 10000 / scale;
    if (!isFinite(clipLow) || !isFinite(clipHigh)) setChartError(GKERR_CLIP);
    if (clipLow > clipHigh) std::swap(clipLow, clipHigh);
  }
  if (originValue < minValue)
    originValue = minValue;
  else if (originValue > maxValue)
    originValue = maxValue;
  double o = logScale ? 0 : (originValue - minValue) * scale;
  originPixel = roundHalfAway(o) + (reversed() ? pixelHigh : pixelLow);
  return 1;
}

void VALUEAXIS::calcHiLoStep(int most) {
  double hi = dataMax >= dataMin ? dataMax : dataMin;
  double lo = dataMax >= dataMin ? dataMin : dataMax;
  double d = hi - lo;
  if (!isFinite(d)) setChartError(GKERR_LIMIT);
  if (d == 0) {
    step = std::fabs(lo / 2);
    minValue = lo - step;
    maxValue = lo + step;
    if (minValue == maxValue) {
      step = 2;
      maxValue = minValue + 10;
    }
    return;
  }
  step = calcStep(d, most);
  if (!isFinite(step) || step == 0) {
    setChartError(GKERR_STEP);
    return;
  }
  maxValue = std::ceil(hi / step) * step;
  minValue = std::floor(lo / step) * step;
  if (!isFinite(maxValue) || !isFinite(minValue)) setChartError(GKERR_LIMIT);
}

double VALUEAXIS::calcStep(double range, int most) {
  double L = 0;
  if (range > 0)
    L = std::log10(range);
  else
    setChartError(GKERR_LOG);
  if (!(std::fabs(L) <= 2147483647.0)) {
    setChartError(GKERR_STEP);
    return 1;
  }
  int e = int(L);
  if (L < 0) e -= 1;
  double p = std::pow(10.0, e);
  double q = range / p;
  if (!isFinite(q)) setChartError(GKERR_REDUCED);
  double step5q = 5 * q;
  if (isFinite(step5q) && most >= int64_t(step5q)) return p / 5;
  if (most >= 2 * q) return p / 2;
  if (most >= q) return p;
  if (most >= q / 2) return 2 * p;
  return 5 * p;
}

int VALUEAXIS::calcMostLabels(int length) {
  if (!autoScale) return 7;
  if (length == 0) length = std::abs(pixelHigh - pixelLow);
  int unit = 0;
  if (horizontal()) {
    unit = labelWidth;
  } else if (OVDriverForQC* d = gkDevice(); d && d->drawDC) {
    d->qcSetText(&axisText);
    unit = d->qcGetTextMetrics()->tmHeight;
  }
  if (unit <= 0) return 7;
  int most = std::abs(length) / unit;
  return most > 7 ? 7 : most;
}

int VALUEAXIS::calcLogs(double low, double high) {
  if (!(low > 0) || !(high > 0)) setChartError(GKERR_LOG);
  double l = low > 0 ? std::floor(std::log10(low)) : 0, h = high > 0 ? std::ceil(std::log10(high)) : 0;
  logLow = l < -2147483647.0 ? INT32_MIN + 1 : l > 2147483647.0 ? INT32_MAX : int(l);
  logHigh = h < -2147483647.0 ? INT32_MIN + 1 : h > 2147483647.0 ? INT32_MAX : int(h);
  if (logLow == logHigh) logLow--;
  return 1;
}

void VALUEAXIS::calcUnits() {
  if (!(step > 0)) {
    setChartError(GKERR_LOG);
    unitDivisor = 1;
    return;
  }
  int e = int(std::log10(step));
  unitDivisor = e < 3 ? 1 : std::pow(10.0, e - e % 3);
}

void VALUEAXIS::getUnitString(char* buffer) const {
  buffer[0] = 0;
  if (!(axisFlags & 8)) return;
  if (unitDivisor == 1000)
    snprintf(buffer, 12, "(Thousands)");
  else if (unitDivisor == 1e6)
    snprintf(buffer, 12, "(Millions)");
  else if (unitDivisor == 1e9)
    snprintf(buffer, 12, "(Billions)");
  else if (unitDivisor == 1e12)
    snprintf(buffer, 12, "(Trillions)");
  else if (unitDivisor > 1e12 && unitDivisor < 1e300)
    snprintf(buffer, 12, "1E%d", int(std::log10(unitDivisor)));
}

void VALUEAXIS::setupLogLabels(int* showMinor, int* count, double* multiplier, int* decadeStep) const {
  int d = logHigh - logLow;
  if (d < 10) {
    *count = d + 1;
    *multiplier = 10;
    *decadeStep = 1;
    *showMinor = 1;
  } else {
    int s = logStep > 0 ? logStep : 1;
    *count = d / s + 1;
    *multiplier = std::pow(10.0, s);
    *decadeStep = s;
    *showMinor = 0;
  }
}
