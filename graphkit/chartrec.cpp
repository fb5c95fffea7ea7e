// The chart record: construction, defaults, copies, the host call-backs with their defaults,
// and the current chart.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine.h"

// Fills the chart record with defaults, copies it, and stands between the drawing code and the
// host's call-backs. Construction sets only a few fields and stores the address of GraphRec_init,
// the routine that writes the full defaults. Data then flows through the get methods, which hand
// dataRef to a call-back in cb and answer 0 when the call-back is null. becomeCurrent publishes a
// record and its driver in the engine, and the setters mark a changed record through dirty.
int GraphRec::nInstances = 0;
// Static, so one code serves all records: it describes the latest getData or getXYData call,
// whichever chart made it, and must be read before the next fetch.
uint16_t GraphRec::wErrCode = 0;

namespace {

int defStringData(void*, unsigned, unsigned, char*) { return 0; }
// Answers the point's index as its value and ignores the series, so without host data each series
// climbs 0, 1, 2 and so on.
int defData(void*, unsigned point, unsigned, double* value) {
  *value = static_cast<double>(point);
  return 1;
}
// Writes only the first real of the pair, which is also the only one getXYData looks at.
int defXYData(void*, unsigned point, unsigned, double* pair) {
  pair[0] = static_cast<double>(point);
  return 1;
}
int defLabel(void*, int, int, char*, unsigned, long) { return 0; }
int defPage(void*, unsigned) { return 0; }
// The value is scaled only for formats 64 and 66: 0.25 gives "25.00%", while 12.5 under format 48
// gives "($12.50)".
int defRealToStr(void*, double v, char* buffer, long format) {
  switch (format) {
    case 0:
    case 2:
    case 3:
    case 16: sprintf(buffer, "%.2f", v); break;
    case 48:
    case 50: sprintf(buffer, "($%.2f)", v); break;
    case 64:
    case 66: sprintf(buffer, "%.2f%%", v * 100); break;
    default: break;
  }
  return 1;
}
// Copies at most size - 1 characters and always terminates the target.
int defExpand(void*, char* source, char* target, int size) {
  // A size of zero or less leaves no room even for the terminator, so nothing is written.
  if (size <= 0) return 0;
  int n = 0;
  if (source)
    while (n < size - 1 && source[n]) n++;
  memcpy(target, source, n);
  // Clears the whole rest of the target, terminator included. With size 4 and "Sales", n stops at
  // 3 and the target holds "Sal" and one zero.
  memset(target + n, 0, size - n);
  return 1;
}

// Series colours (red, green, blue) of the sixteen slots.
const uint8_t kSeriesColors[16][3] = {{0, 0, 255},     {0, 255, 0},     {255, 0, 0},     {255, 255, 0},
                                      {255, 128, 0},   {0, 0, 128},     {191, 191, 0},   {0, 191, 0},
                                      {0, 191, 191},   {191, 0, 0},     {255, 127, 127}, {255, 255, 127},
                                      {127, 255, 127}, {127, 255, 255}, {255, 255, 127}, {128, 0, 0}};
// Indexes without a range check, so i must lie in 0 to 15.
uint32_t seriesColor(int i) {
  const uint8_t* c = kSeriesColors[i];
  return RGB(c[0], c[1], c[2]);
}

}  // namespace

// The general resets come first and the single settings after them, because a later init or
// gkResetArea call on the same part could overwrite them. Running this on a record in use discards
// its call-backs and counts, but dataRef is left alone.
void GraphRec_init(GraphRec* g, int colorFlag, const char* face) {
  if (!face || !*face) face = "Helv";
  g->version = 21;
  g->installDriver(&g->ownDriver);
  // Does nothing on a freshly constructed record, which already has type 1 and its descriptor; on
  // a record of another type it switches back and sets bit 2 of dirty.
  g->setType(1);
  for (int i = 0; i < 4; i++) g->axis(i)->init(face);
  g->valueAxis.minorGrid = 0;
  g->valueAxis.gridLine.style = 2;
  g->value2Axis.shown = 0;
  g->value2Axis.axisFlags2 |= 1;
  g->value2Axis.gridLine.style = 5;
  g->value2Axis.minorGridLine.style = 5;
  g->categoryAxis.gridLine.style = 5;
  g->categoryAxis.majorGrid = 0;
  g->categoryAxis.minorGrid = 0;
  g->seriesAxis.shown = 0;
  g->seriesAxis.axisFlags2 |= 1;

  TITLEBOX& tb = g->titleBox;
  tb.shown = 1;
  tb.flags |= 1;
  tb.rect = {10, 10, 90, 100};
  tb.boxStyle = 0;
  gkResetArea(&tb.area, colorFlag, RGB(255, 255, 255));
  tb.area.pattern = 0;

  for (int i = 0; i < 6; i++) {
    TEXTOBJECT* t = g->textObject(i);
    t->init(nullptr, face);
    // Indexes 4 and 5 are the titles of the two value axes, so this test depends on the order in
    // textObject.
    t->textFlags = i >= 4 ? 1 : 0;
  }
  g->titleText.text.style |= 1;
  g->titleText.text.pointSize = 24;
  g->subtitleText.text.pointSize = 18;

  // These counts stand until bindRef or becomeCurrent asks the driver, which both do only while
  // dataRef is null.
  g->nSeries = 3;
  g->nData = 7;
  g->reversePoints = g->reverseSeries = g->transpose = 0;

  GRAPHFRAME& f = g->plotFrame;
  f.shown = 1;
  f.flags |= 1;
  f.rect = {100, 50, 600, 300};
  // Sets the five low bits and clears the sixth, keeping the higher ones: 0x60 becomes 0x5F.
  f.frameFlags = (f.frameFlags | 0x1F) & ~0x20u;
  gkResetArea(&f.area, colorFlag, RGB(255, 255, 255));
  f.area.bkColor = RGB(0, 0, 255);
  f.area.pattern = 0;

  LEGEND& l = g->legend;
  l.flags |= 1;
  l.rect = {};
  l.keyFlag = 1;
  gkResetText(&l.text, face);
  l.placement = 0;
  l.shown = 0;
  gkResetArea(&l.area, colorFlag, RGB(255, 255, 255));
  l.symbolWidth = 15;
  l.symbolHeight = 12;
  l.fixedCount = 0;
  l.boxStyle = 6;

  memset(&g->pie, 0, sizeof g->pie);
  g->pie.word124 = 2;
  g->pie.word128 = 1;
  g->bar = BARATTRIB();
  g->surface = {{1, 2, 0, 0}};
  gkResetArea(&g->background.area, colorFlag, RGB(255, 255, 255));
  g->background.area.borderStyle = 5;
  g->background.boxStyle = 1;

  WALLS3D& w = g->walls;
  w.w[0] = w.w[1] = w.w[2] = 1;
  for (auto& a : w.area) gkResetArea(&a, colorFlag, RGB(255, 255, 200));
  w.word90 = colorFlag ? 60 : 0;
  g->view.init();

  g->dataLabels.showDataLabels = 1;
  gkResetText(&g->dataLabels.labelText, face);
  g->dataLabels.labelFormat = 2;
  g->dataLabels.labelPosition = 2;

  for (int i = 0; i < GK_SLOTS; i++) {
    uint32_t c = seriesColor(i);
    g->markers[i] = {0, 10, 1};
    gkResetArea(&g->seriesArea[i], colorFlag, c);
    gkResetLine(&g->seriesLine[i], c);
    CUBEFACES& cf = g->seriesFaces[i];
    gkResetArea(&cf.face[3], colorFlag, c);
    for (int k = 0; k < 3; k++) gkResetArea(&cf.face[k], colorFlag, gkShade(c, 128));
    // The fifth face takes its base colour from the first eight slots: slot 9 has the base (191,
    // 0, 0) for its other faces, but this one is shaded from slot 1's (0, 255, 0).
    gkResetArea(&cf.face[4], colorFlag, gkShade(seriesColor(i % 8), 192));
    g->seriesInfo[i] = {};
    g->legendSymbol[i] = 3;
  }
  g->initCallBacks();
}

// Sets type and desc directly, so that desc is usable before setType has ever run. The remaining
// defaults are left to the routine kept in initSlot.
GraphRec::GraphRec() : initSlot(GraphRec_init) {
  version = 0;
  type = 1;
  desc = gkDescriptor(1);
  dirty = 1;
  nInstances++;
}

GraphRec::GraphRec(const GraphRec& o) = default;

GraphRec::~GraphRec() { nInstances--; }

// Being noexcept, it may return null, and a new expression then skips the constructor and yields
// null. Callers must therefore test the result of new GraphRec. The failure is reported through
// setChartError, as there is no record to hold it.
void* GraphRec::operator new(size_t size) noexcept {
  void* p = ::operator new(size, std::nothrow);
  if (!p) setChartError(GKERR_MEMORY);
  return p;
}

void GraphRec::operator delete(void* p) { ::operator delete(p); }

// Leaves this record's title strings and driver pointer as they were, but takes over the other's
// dataRef, counts and call-backs along with the looks.
void GraphRec::copyStyle(const GraphRec& o) {
  if (this == &o) return;
  // Everything but the text lines, which each record owns, and the device in use.
  TEXTOBJECT keep[6];
  // Parks this record's strings in keep for the duration of the copy; the same swaps at the end
  // bring them back, leaving keep with its empty ones to destroy.
  for (int i = 0; i < 6; i++) {
    std::swap(keep[i].line1, textObject(i)->line1);
    std::swap(keep[i].line2, textObject(i)->line2);
  }
  OVDriverForQC* d = driver;
  TEXTOBJECT* mine[6] = {&titleText, &subtitleText, &categoryTitle, &seriesTitle, &valueTitle, &value2Title};
  const TEXTOBJECT* theirs[6] = {&o.titleText,   &o.subtitleText, &o.categoryTitle,
                                 &o.seriesTitle, &o.valueTitle,   &o.value2Title};
  // Copy member by member, text objects without their lines.
  initSlot = o.initSlot;
  version = o.version;
  type = o.type;
  desc = o.desc;
  errorCode = o.errorCode;
  hitTesting = o.hitTesting;
  extentRect = o.extentRect;
  memcpy(work, o.work, sizeof work);
  computeMark = o.computeMark;
  workWord = o.workWord;
  reverseIndex = o.reverseIndex;
  exchangeIndex = o.exchangeIndex;
  valueAxis = o.valueAxis;
  value2Axis = o.value2Axis;
  categoryAxis = o.categoryAxis;
  seriesAxis = o.seriesAxis;
  titleBox = o.titleBox;
  for (int i = 0; i < 6; i++) {
    Chart_Object& base = *mine[i];
    // Assigning through the base reference copies only the Chart_Object part. A plain TEXTOBJECT
    // assignment would take line1 and line2 as well, so the other members follow one by one, and a
    // member added to TEXTOBJECT needs its own line here.
    base = *theirs[i];
    mine[i]->text = theirs[i]->text;
    mine[i]->textFlags = theirs[i]->textFlags;
    mine[i]->textWidth = theirs[i]->textWidth;
    mine[i]->textHeight = theirs[i]->textHeight;
  }
  plotFrame = o.plotFrame;
  legend = o.legend;
  pie = o.pie;
  bar = o.bar;
  background = o.background;
  walls = o.walls;
  view = o.view;
  surface = o.surface;
  dataLabels = o.dataLabels;
  memcpy(markers, o.markers, sizeof markers);
  memcpy(seriesArea, o.seriesArea, sizeof seriesArea);
  memcpy(seriesLine, o.seriesLine, sizeof seriesLine);
  memcpy(seriesFaces, o.seriesFaces, sizeof seriesFaces);
  memcpy(seriesInfo, o.seriesInfo, sizeof seriesInfo);
  memcpy(legendSymbol, o.legendSymbol, sizeof legendSymbol);
  dataRef = o.dataRef;
  nSeries = o.nSeries;
  nData = o.nData;
  skip = o.skip;
  reversePoints = o.reversePoints;
  reverseSeries = o.reverseSeries;
  transpose = o.transpose;
  // Travels together with dataRef, since the call-backs receive that reference and must be able to
  // interpret it.
  cb = o.cb;
  dirty = o.dirty;
  // Copied by value while driver stays put: a record whose driver points at its own ownDriver
  // still points there afterwards, not into the source record.
  ownDriver = o.ownDriver;
  for (int i = 0; i < 6; i++) {
    std::swap(keep[i].line1, textObject(i)->line1);
    std::swap(keep[i].line2, textObject(i)->line2);
  }
  driver = d;
}

// Adds to copyStyle the one thing it leaves out, the two lines of each title. The self test keeps
// a string from being set from itself.
GraphRec& GraphRec::operator=(const GraphRec& o) {
  if (this == &o) return *this;
  copyStyle(o);
  for (int i = 0; i < 6; i++) {
    textObject(i)->setLine1String(const_cast<GraphRec&>(o).textObject(i)->line1);
    textObject(i)->setLine2String(const_cast<GraphRec&>(o).textObject(i)->line2);
  }
  return *this;
}

// The order is relied on by GraphRec_init, copyStyle and getpHSFXs, so it can't be changed here
// alone. Any index outside 0 to 4 yields value2Title.
TEXTOBJECT* GraphRec::textObject(int i) {
  switch (i) {
    case 0: return &titleText;
    case 1: return &subtitleText;
    case 2: return &categoryTitle;
    case 3: return &seriesTitle;
    case 4: return &valueTitle;
    default: return &value2Title;
  }
}

void GraphRec::initCallBacks() {
  cb = {defStringData, defData, defXYData, defLabel, defPage, defRealToStr, defExpand, gkErrorBox};
}

// A bound dataRef keeps its counts; only a chart without one takes them from the driver. The
// counts are capped before setY2Show runs, so that call sees the final numbers.
void GraphRec::becomeCurrent(int fetchCounts) {
  GKEngine& e = gkEngine();
  e.chart = this;
  e.device = driver;
  if (fetchCounts && !dataRef && driver) {
    driver->qcGetNumPts(dataRef, &nSeries, &nData, &skip);
    if (nSeries > GK_MAX_SERIES) nSeries = GK_MAX_SERIES;
    if (nData > GK_MAX_POINTS) nData = GK_MAX_POINTS;
    setY2Show();
  }
}

// Rebinding the same reference leaves dirty alone. Binding null goes back to the driver's counts.
int GraphRec::bindRef(void* ref) {
  if (ref != dataRef) dirty = 1;
  dataRef = ref;
  if (!dataRef && driver) driver->qcGetNumPts(dataRef, &nSeries, &nData, &skip);
  return 1;
}

int GraphRec::getStringData(unsigned a, unsigned b, char* buffer) {
  return cb.stringData ? cb.stringData(dataRef, a, b, buffer) : 0;
}

// The order of the tests matters: value is read only after the call-back has reported success. A
// null call-back, a refusal and GK_MISSING all look the same to the caller, a return of 0 with
// wErrCode 1.
int GraphRec::getData(int point, int series, double* value) {
  if (!cb.data || !cb.data(dataRef, point, series, value) || *value == GK_MISSING) {
    wErrCode = 1;
    return 0;
  }
  wErrCode = 0;
  return 1;
}

int GraphRec::getXYData(int point, int series, double* pair) {
  // The call-back answers one real, the X value; nothing after it is read.
  if (!cb.xyData || !cb.xyData(dataRef, point, series, pair) || isMissingValue(pair[0])) {
    wErrCode = 1;
    return 0;
  }
  wErrCode = 0;
  return 1;
}

// Clearing the first byte gives an empty string if the call-back writes nothing, and clearing the
// last cuts text it left unterminated. Size 0 must be refused first, because size - 1 would wrap
// round in unsigned arithmetic.
int GraphRec::getLabel(int first, int second, char* buffer, unsigned size, long format) {
  if (!cb.label || size == 0) return 0;
  buffer[0] = 0;
  int r = cb.label(dataRef, first, second, buffer, size, format);
  buffer[size - 1] = 0;
  return r;
}

int GraphRec::setPage(unsigned page) { return cb.page ? cb.page(dataRef, page) : 0; }

int GraphRec::realToStr(double v, char* buffer, long format) {
  return cb.realToStr ? cb.realToStr(dataRef, v, buffer, format) : 0;
}

// Guards the buffer at both ends as getLabel does; here size is signed, so negative values are
// refused too.
int GraphRec::expandString(const char* text, char* buffer, int size) {
  if (!cb.expand || size <= 0) return 0;
  buffer[0] = 0;
  int r = cb.expand(dataRef, const_cast<char*>(text), buffer, size);
  buffer[size - 1] = 0;
  return r;
}

int GraphRec::qcError(int code, RECT* where) { return cb.error ? cb.error(dataRef, code, where) : 0; }

// With bit 0 of flags set, markers shrink as points are added: size 10 with 100 points gives 10 -
// 5 = 5, and with 300 points 10 - 15 is raised to 0. The mask wraps slot 16 to slot 0.
int GraphRec::getMarkerSize(int slot) const {
  const MARKER_TYPE& m = markers[slot & 15];
  int size = m.size;
  if (m.flags & 1) size -= nData / 20;
  return size < 0 ? 0 : size;
}

// Marks the chart dirty only when something really changes. Unlike getMarkerSize, it ignores a
// slot out of range instead of wrapping it. Relative is reduced to 0 or 1 first, so that any
// non-zero value compares equal to the stored bit.
void GraphRec::setMarker(int slot, unsigned shape, int size, int relative) {
  if (slot < 0 || slot >= GK_SLOTS) return;
  MARKER_TYPE& m = markers[slot];
  uint32_t bit = relative ? 1u : 0u;
  if (m.shape != int32_t(shape)) m.shape = int32_t(shape), dirty = 1;
  if (m.size != size) m.size = size, dirty = 1;
  if ((m.flags & 1u) != bit) m.flags = (m.flags & ~1u) | bit, dirty = 1;
}

// Collects addresses inside the record, so the table is valid only as long as g lives, and must
// have room for N_HSFXS entries. Axes come in the order 2, 3, 0, 1. A new area or text with an
// hsfx needs both a line here and a larger N_HSFXS.
uint16_t** getpHSFXs(GraphRec* g, uint16_t** table) {
  int n = 0;
  for (int k : {2, 3, 0, 1}) table[n++] = &g->axis(k)->axisText.hsfx;
  for (int k = 0; k < 6; k++) table[n++] = &g->textObject(k)->text.hsfx;
  table[n++] = &g->titleBox.area.hsfx;
  table[n++] = &g->plotFrame.area.hsfx;
  table[n++] = &g->legend.text.hsfx;
  table[n++] = &g->legend.area.hsfx;
  table[n++] = &g->background.area.hsfx;
  for (auto& a : g->walls.area) table[n++] = &a.hsfx;
  table[n++] = &g->dataLabels.labelText.hsfx;
  for (int s = 0; s < GK_SLOTS; s++) {
    table[n++] = &g->seriesArea[s].hsfx;
    for (auto& f : g->seriesFaces[s].face) table[n++] = &f.hsfx;
  }
  if (n != N_HSFXS) OutputDebugStringA("graphkit: n == N_HSFXS\n");
  return table;
}

// Scales the size by the frame's width over 256, multiplying before the integer division to keep
// precision: size 10 in a frame 500 wide gives 5000 / 256 = 19.
int GraphRec::getMarkerSizeRelative(int slot) const {
  return getMarkerSize(slot) * std::abs(plotFrame.rect.right - plotFrame.rect.left) / 256;
}
