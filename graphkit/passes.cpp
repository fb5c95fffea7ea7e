// The passes of a chart: compute for a rectangle, draw, hit-test, selection nibs and the
// extent, each wrapped in the same preparation (presentation wrappers of the data call-backs,
// reversed manual axes, the type's begin slot) and clean-up.
#include <cstring>

#include "engine.h"

namespace {

// The host's data call-backs while the presentation wrappers stand in for them.
struct Presentation {
  GKCallBacks host{};
  int series = 0, points = 0;
  bool reverseSeries = false, reversePoints = false, transpose = false;
  // Set when prepare has switched off reverseSeries and transpose together, so that cleanUp knows
  // to switch both on again.
  bool clearedPair = false;
  int reversedAxes = 0;  // bit k: axis k was exchanged for the pass
  bool wrapped = false;
};
// One state for all charts, so a pass must reach cleanUp before another pass calls prepare.
Presentation pres;

// Turns the indices of the presented chart into the host's. The exchange comes first because
// points and series hold the host's own counts, so each mirror must act on a host index. With 5
// points reversed, a = 0 asks the host for 4.
int mapData(void* ref, unsigned a, unsigned b, double* v) {
  if (pres.transpose) std::swap(a, b);
  if (pres.reversePoints) a = pres.points - 1 - a;
  if (pres.reverseSeries) b = pres.series - 1 - b;
  return pres.host.data(ref, a, b, v);
}

int mapXYData(void* ref, unsigned a, unsigned b, double* v) {
  // An index b of 0 is exempt from the exchange; other values trade places with a as in mapData.
  if (pres.transpose && b != 0) std::swap(a, b);
  if (pres.reversePoints) a = pres.points - 1 - a;
  if (pres.reverseSeries) b = pres.series - 1 - b;
  return pres.host.xyData(ref, a, b, v);
}

int mapLabel(void* ref, int a, int b, char* buffer, unsigned size, long format) {
  // Negative values of a select special labels instead of a data cell. Under an exchange -1 and -2
  // stand for each other, -4 and -5 get no label at all, and for a cell the two indices trade
  // places.
  if (pres.transpose) {
    if (a == -1)
      a = -2;
    else if (a == -2)
      a = -1;
    else if (a == -4 || a == -5)
      return 0;
    else if (a >= 0)
      std::swap(a, b);
  }
  // By now a is in the host's terms. A cell mirrors a, while a code below -1 carries its index in
  // b: with 4 points, a = -2 and b = 0 asks for b = 3. Code -1 is left alone.
  if (pres.reversePoints) {
    if (a >= 0)
      a = pres.points - 1 - a;
    else if (a < -1)
      b = pres.points - 1 - b;
  }
  if (pres.reverseSeries && a >= 0) b = pres.series - 1 - b;
  return pres.host.label(ref, a, b, buffer, size, format);
}

// Saves the host's call-backs and counts, then puts the mapping functions in their place. The
// counts are read before the swap at the end because the mirrors need the host's numbers. A
// call-back the host left null stays null, so tests for its presence still work.
void wrapDataCallbacks(GraphRec* g) {
  pres.host = g->cb;
  pres.series = g->nSeries;
  pres.points = g->nData;
  pres.reverseSeries = g->reverseSeries != 0;
  pres.reversePoints = g->reversePoints != 0;
  pres.transpose = g->transpose != 0;
  pres.wrapped = pres.reverseSeries || pres.reversePoints || pres.transpose;
  if (!pres.wrapped) return;
  if (g->cb.data) g->cb.data = mapData;
  if (g->cb.xyData) g->cb.xyData = mapXYData;
  if (g->cb.label) g->cb.label = mapLabel;
  if (pres.transpose) std::swap(g->nSeries, g->nData);
}

// Decides by the state recorded in pres, not by the chart's present flags, and clears wrapped, so
// a second call does nothing.
void unwrapDataCallbacks(GraphRec* g) {
  if (!pres.wrapped) return;
  g->cb.data = pres.host.data;
  g->cb.xyData = pres.host.xyData;
  g->cb.label = pres.host.label;
  if (pres.transpose) std::swap(g->nSeries, g->nData);
  pres.wrapped = false;
}

void prepare(GraphRec* g, bool resetFilters) {
  pres.reversedAxes = 0;
  for (int k = 0; k < 4; k++) {
    VALUEAXIS* a = g->axis(k);
    // A manual axis with its maximum below its minimum is turned round for the pass: maximum 0 and
    // minimum 100 become 100 and 0, and bit 5 of axisFlags is toggled unless logScale is 1. The
    // bit kept in reversedAxes lets cleanUp undo exactly these axes.
    if (!a->autoScale && !(a->axisFlags2 & 8) && a->maxValue < a->minValue) {
      if (a->logScale != 1) a->axisFlags ^= 32;
      std::swap(a->maxValue, a->minValue);
      pres.reversedAxes |= 1 << k;
    }
  }
  // Popped again in cleanUp, so whatever is pushed during the pass must be popped before then.
  pushSaved(g->legend.placement);
  // Must precede wrapDataCallbacks, which reads these flags: with both set, the pass runs with
  // neither the exchange nor the series mirror.
  pres.clearedPair = g->reverseSeries && g->transpose;
  if (pres.clearedPair) {
    g->reverseSeries = g->transpose = 0;
    g->reverseIndex = g->exchangeIndex = 0;
  }
  if (resetFilters && g->driver) g->driver->qcResetFilters();
  setCatchState(0);
  // The begin slot runs before the wrapping and so sees the host's own call-backs and counts;
  // cleanUp unwraps before the end slot to match.
  if (g->desc) g->desc->begin();
  setCatchState(1);
  wrapDataCallbacks(g);
}

void cleanUp(GraphRec* g) {
  unwrapDataCallbacks(g);
  if (g->desc) g->desc->end();
  for (int k = 0; k < 4; k++) {
    if (!(pres.reversedAxes & (1 << k))) continue;
    VALUEAXIS* a = g->axis(k);
    if (a->logScale != 1) a->axisFlags ^= 32;
    std::swap(a->maxValue, a->minValue);
  }
  g->legend.placement = popSaved();
  if (pres.clearedPair) {
    g->reverseSeries = g->transpose = 1;
    g->reverseIndex = g->exchangeIndex = 0;
  }
}

void restoreScale(GraphRec* g) {
  GKEngine& e = gkEngine();
  // Acts only if the last compute found a manual value axis and saved its scale.
  if (!e.restoreScale) return;
  g->valueAxis.maxValue = e.savedScale[0];
  g->valueAxis.minValue = e.savedScale[1];
  g->valueAxis.step = e.savedScale[2];
  g->valueAxis.originValue = e.savedScale[3];
}

}  // namespace

void gkSwapSeriesAndPoints() {
  GraphRec* g = gkChart();
  if (!g) return;
  // Unwrapping has to come first: wrapDataCallbacks saves whatever is in g->cb as the host's, and
  // a mapping function saved there would call itself without end. The toggled flag is also what
  // the second wrap reads.
  unwrapDataCallbacks(g);
  g->transpose = g->transpose ? 0 : 1;
  wrapDataCallbacks(g);
}

int GraphRec::compute(HDC draw, HDC info, const RECT* r, const RECT*, GKFontOpenProc open, GKFontTypeProc typeProc) {
  GKEngine& e = gkEngine();
  resetSaved();
  becomeCurrent(1);
  if (driver) {
    driver->InitOVDriver(draw, dataRef, open, typeProc, info, r);
    e.pixelSize = driver->qcGetPixelSize();
  }
  // A null rectangle keeps the extent of the previous compute.
  if (r) extentRect = *r;
  if (type == GK_NOCHART) {
    if (driver) driver->qcResetFilters();
    // The stored code makes later draws show the error box again and makes hit-tests return 0.
    errorCode = GKERR_NOCHART;
    gkErrorBox(dataRef, errorCode, &extentRect);
    return 0;
  }
  errorCode = 0;
  computeMark = 1;
  if (!desc) return 0;
  prepare(this, true);
  gkInstallDrawPrimitives();
  // For an exchanged chart prepare has already swapped the counts, so each limit applies to the
  // presented role.
  if (nSeries > GK_MAX_SERIES || nData > GK_MAX_POINTS) setChartError(GKERR_TOOMANY);
  // Spacings are shares of 256 in whole units, multiplied before dividing to lose less. A 640 by
  // 480 extent gives spacingX 5, smallSpacingX 2, spacingY 5, smallSpacingY 3 and tolerance 15.
  // The absolute values allow an extent that runs either way.
  int w = std::abs(extentRect.right - extentRect.left), h = std::abs(extentRect.bottom - extentRect.top);
  e.spacingX = w * 2 / 256;
  e.smallSpacingX = w / 256;
  e.spacingY = h * 3 / 256;
  e.smallSpacingY = h * 2 / 256;
  e.tolerance = 3 * e.spacingY;
  // Saved after prepare, so the values are in the turned-round order of a reversed axis.
  e.restoreScale = !valueAxis.autoScale;
  if (e.restoreScale) {
    e.savedScale[0] = valueAxis.maxValue;
    e.savedScale[1] = valueAxis.minValue;
    e.savedScale[2] = valueAxis.step;
    e.savedScale[3] = valueAxis.originValue;
  }
  // Cleared here because the return value reports what it holds after the type's compute slot.
  e.computeRefused = false;
  desc->compute();
  cleanUp(this);
  if (!savedEmpty()) resetSaved();
  return e.computeRefused ? 0 : 1;
}

// Relies on an earlier compute for the error code, the extent and the driver's device context.
// Returns 1 when the chart was drawn and 0 otherwise.
int GraphRec::draw(HRGN clip) {
  GKEngine& e = gkEngine();
  resetSaved();
  becomeCurrent(0);
  if (errorCode) {
    if (driver) driver->qcResetFilters();
    gkErrorBox(dataRef, errorCode, &extentRect);
    return 0;
  }
  hitTesting = 0;
  if (!desc || !driver) return 0;
  prepare(this, false);
  driver->qcResetFilters();
  driver->qcSetDrawMode(0);
  gkInstallDrawPrimitives();
  HRGN own = nullptr;
  HRGN region = clip;
  // Without a region from the caller, one is built from the extent. Regions use device units,
  // hence the conversion, and the minimum and maximum order corners that the mapping may have
  // flipped.
  if (!region) {
    POINT c[2] = {{extentRect.left, extentRect.top}, {extentRect.right, extentRect.bottom}};
    driver->qcLPtoDP(c, 2);
    own = CreateRectRgn(std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                        std::max(c[0].y, c[1].y));
    region = own;
  }
  int savedClip = SaveDC(driver->drawDC);
  // RGN_AND narrows the clipping already in the device context instead of replacing it; RestoreDC
  // below brings the old clipping back.
  ExtSelectClipRgn(driver->drawDC, region, RGN_AND);
  e.passRegion = region;
  if (background.drawBackground) drawBackground();
  desc->draw1();
  // Bit 5 of frameFlags, unless typeFlag(4) holds, reverses the two slots so that the output of
  // draw2 lands on top of draw3's.
  if ((plotFrame.frameFlags & 32) && !typeFlag(4)) {
    desc->draw3();
    desc->draw2();
  } else {
    desc->draw2();
    desc->draw3();
  }
  // Installed again so that drawLast and the legend draw with these primitives whatever the slots
  // before them installed.
  gkInstallDrawPrimitives();
  desc->drawLast();
  desc->drawLegend(&legend);
  // Kept for getNibs, which sets this aspect before it asks for nib positions.
  driver->qcGetAspect(&e.aspect[0], &e.aspect[1], &e.aspect[2]);
  // Must come before cleanUp, which exchanges the maximum and minimum of a reversed axis back to
  // the user's order.
  restoreScale(this);
  cleanUp(this);
  gkUnclip();
  RestoreDC(driver->drawDC, savedClip);
  e.passRegion = nullptr;
  // Deletes just the region made here; one passed in still belongs to the caller.
  if (own) DeleteObject(own);
  driver->qcResetFilters();
  if (!savedEmpty()) resetSaved();
  return 1;
}

int GraphRec::hittest(POINT p, int* series, int* point, HDC dc) {
  resetSaved();
  if (errorCode) return 0;
  hitTesting = 1;
  // This is the answer when there is no type descriptor or driver; a chart in error has already
  // returned 0.
  int result = 6;
  if (desc && driver) {
    becomeCurrent(0);
    driver->qcResetHDCs(dc ? dc : driver->drawDC, nullptr);
    prepare(this, false);
    gkEngine().hitPoint = p;
    gkInstallHitPrimitives();
    int dummySeries = 0, dummyPoint = 0;
    if (!series) series = &dummySeries;
    if (!point) point = &dummyPoint;
    *series = 0;
    driver->qcSetDrawMode(1);
    result = desc->hit1(p.x, p.y, series, point);
    // A result of 11 from hit1 passes the question on to hit2, whose answer then stands.
    if (result == 11) result = desc->hit2(p.x, p.y, series, point);
    driver->qcSetDrawMode(0);
    cleanUp(this);
  }
  restoreScale(this);
  hitTesting = 0;
  return result;
}

int GraphRec::getNibs(int tag, int series, int point, POINT* nibs, int* count) {
  resetSaved();
  if (errorCode || !desc || !driver) {
    if (count) *count = 0;
    return 0;
  }
  GKEngine& e = gkEngine();
  driver->qcSetAspect(&e.aspect[0], &e.aspect[1], &e.aspect[2]);
  becomeCurrent(0);
  prepare(this, false);
  int r = desc->nibs(nibs, count, tag, series, point);
  cleanUp(this);
  return r;
}

RECT GraphRec::getGraphExtent() {
  RECT r{};
  if (desc) desc->extent(&r);
  return r;
}

void GraphRec::computeFrame(int widthShare, int heightShare) {
  GKEngine& e = gkEngine();
  if (driver)
    driver->qcExtentToFace(&e.outerBox, &extentRect, background.boxStyle);
  else
    e.outerBox = extentRect;
  // With bit 0 clear the frame keeps its own rectangle, and just the outer box is refreshed.
  if (!(plotFrame.flags & 1)) return;
  const RECT& o = e.outerBox;
  // Vertical values grow upwards here, so top exceeds bottom. An outer box 400 wide and 300 high
  // from (0, 0), with shares 192 and 128, gives a 300 by 150 frame centred at left 50, bottom 75.
  int ow = o.right - o.left, oh = o.top - o.bottom;
  int w = widthShare * ow / 256, h = heightShare * oh / 256;
  RECT& f = plotFrame.rect;
  f.left = o.left + ((ow - w) >> 1);
  f.right = f.left + w;
  f.bottom = o.bottom + ((oh - h) >> 1);
  f.top = f.bottom + h;
}

void GraphRec::zeroAxisExtents() {
  for (int k = 0; k < 4; k++) axis(k)->rect = {};
}

void GraphRec::drawBackground() {
  OVDriverForQC* d = driver;
  if (!d) return;
  // The pattern is replaced by 0 on a monochrome device for this drawing alone; the pop at the end
  // restores the user's choice.
  pushSaved(background.area.pattern);
  if (d->qcMonochrome()) background.area.pattern = 0;
  d->qcSetArea(&background.area);
  d->qcDrawBox(&extentRect, background.boxStyle);
  if (background.boxStyle == 0) {
    int mode = d->qcSetBkMode(TRANSPARENT);
    const RECT& o = gkEngine().outerBox;
    d->qcRectangle(o.left, o.top, o.right, o.bottom);
    d->qcSetBkMode(mode);
  }
  background.area.pattern = popSaved();
}

char* GraphRec::getDataPtr(const tagGRAPHOBJECT* o, int* index) {
  if (!o) return nullptr;
  int first = (desc && type == 36) ? 0 : o->series;
  int second = o->point;
  // Wraps the series onto the 16 attribute slots: series 17 shares slot 1.
  int s = first & 15;
  auto ptr = [](auto* p) { return reinterpret_cast<char*>(p); };
  // For a text object, point 1 or 2 selects the string of that line and other values select the
  // object itself.
  auto text = [&](TEXTOBJECT* t) -> char* { return second == 1 ? t->line1 : second == 2 ? t->line2 : ptr(t); };
  switch (o->kind) {
    case 1: return ptr(&value2Axis);
    case 2: return ptr(&categoryAxis);
    case 3: return ptr(&seriesAxis);
    case 12: return ptr(&valueAxis);
    case 4: return ptr(&titleBox);
    case 5:
    case 46: return ptr(&legend);
    case 6: return ptr(&background);
    case 7:
    case 10:
    case 13:
    case 15:
    case 17:
    case 18:
    case 43:
    case 44:
    case 49: return ptr(&seriesArea[s]);
    case 8:
    case 19: return ptr(&seriesLine[s]);
    case 9: return ptr(&markers[s]);
    case 11: return ptr(&plotFrame);
    case 14:
    case 21:
      // Not built: the value-mapped slots of the types that map parts by data value come with those types.
      return ptr(&seriesArea[second & 15]);
    case 20: return ptr(&seriesArea[second & 15]);
    case 16: return second >= 0 && second <= 2 ? ptr(&walls.area[second]) : nullptr;
    case 22:
    case 45: return ptr(&dataLabels);
    case 24: return text(&categoryTitle);
    case 25: return text(&seriesTitle);
    case 26: return text(&valueTitle);
    case 27: return text(&value2Title);
    case 36: return text(&titleText);
    case 37: return text(&subtitleText);
    case 28: return ptr(&categoryAxis.axisText);
    case 29: return ptr(&seriesAxis.axisText);
    case 30: return ptr(&valueAxis.axisText);
    case 31: return ptr(&value2Axis.axisText);
    case 32: return ptr(&dataLabels.labelText);
    case 33: return ptr(&dataLabels.labelPosition);
    case 38: return ptr(&dataLabels.labelFormat);
    case 34: return ptr(&type);
    case 35: return ptr(&seriesArea[bar.hiloStyle == 3 ? s : 0]);
    case 39: return ptr(&nSeries);
    case 42: return ptr(&nData);
    // Looks for the slice's own entry first, then for a free one (key2 of 255 or distance 0), and
    // falls back to the last, 19. The keys are compared as bytes, so 258 matches 2. The slot goes
    // out through index, while the return value is the whole pie part.
    case 40: {
      int found = -1;
      for (int i = 0; i < 20 && found < 0; i++)
        if (pie.list[i].key == uint8_t(second) && pie.list[i].key2 == uint8_t(first)) found = i;
      for (int i = 0; i < 20 && found < 0; i++)
        if (pie.list[i].key2 == 255 || pie.list[i].distance == 0) found = i;
      if (index) *index = found < 0 ? 19 : found;
      return ptr(&pie);
    }
    case 41: return ptr(&view);
    case 47: return ptr(&seriesInfo[s]);
    default: return nullptr;
  }
}

int GraphRec::setY2Show() {
  // For types 8 and 32 the first four series are not examined: with 6 series, just 4 and 5 can
  // turn the second value axis on.
  int first = (type == 8 || type == 32) ? 4 : 0;
  int n = std::min(transpose ? nData : nSeries, 16);
  for (int i = first; i < n; i++) {
    if (seriesInfo[i].axis == 1) {
      value2Axis.shown = 1;
      return 1;
    }
  }
  value2Axis.shown = 0;
  return 0;
}

void GraphRec::getTrueDataPt(int& series, int& point) const {
  // The exchange must come before the mirror, which works on the series index. With 4 series, a
  // mirrored 0 becomes 3. Results are then limited to 0 up to and including the count.
  if (exchangeIndex) std::swap(series, point);
  if (reverseIndex) series = nSeries - series - 1;
  series = series < 0 ? 0 : series >= nSeries ? nSeries : series;
  point = point < 0 ? 0 : point >= nData ? nData : point;
}
