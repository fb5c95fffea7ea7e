// The chart engine: the chart record and its parts, the chart types, the passes that compute,
// draw and hit-test a chart, and the plain C entry points a host binds by name.
#pragma once
#include <cstdint>

#include "windows.h"

#define GKAPI __attribute__((visibility("default")))
#define GKTESTAPI __attribute__((visibility("default")))
#define GKENTRY extern "C" __attribute__((visibility("default")))

// Chart error codes recorded in the chart's error word.
enum : int {
  GKERR_LOG = 65281,       // logarithm of a value not above zero
  GKERR_RANGE = 65282,     // the range of a linear axis is not finite
  GKERR_SCALE = 65284,     // pixels per value unit not finite
  GKERR_CLIP = 65285,      // drawable limits of a manual axis not finite
  GKERR_LIMIT = 65286,     // a data range, limit or exponent not finite
  GKERR_REDUCED = 65287,   // reduced range of the step search not finite
  GKERR_STEP = 65288,      // step not finite or not above zero
  GKERR_STACK = 65289,     // a stack sum or share not finite
  GKERR_NOCHART = 65293,   // the chart is of type 1000
  GKERR_PIETOTAL = 65294,  // pie total
  GKERR_COLTOTAL = 65295,  // column total
  GKERR_TICKS = 65297,     // too many ticks, or a negative minor tick count
  GKERR_POP = 65299,       // number stack popped while empty
  GKERR_PUSH = 65300,      // number stack pushed while full
  GKERR_MEMORY = 65302,    // memory exhausted
  GKERR_AREASUM = 65303,   // an area running sum not finite
  GKERR_TOOMANY = 65308,   // more than 8192 series or points
};

constexpr int GK_MAX_SERIES = 8192;
constexpr int GK_MAX_POINTS = 8192;
constexpr int GK_SLOTS = 16;                            // per-series attribute slots
constexpr int GK_TYPES = 62;                            // descriptors of the chart-type table
constexpr int GK_NOCHART = 1000;                        // the "no chart" type
constexpr double GK_MISSING = 2.2250738585072014e-308;  // the host's no-value mark

#pragma pack(push, 1)
// Font and colour of a text part (stored form as well as live form).
struct SD_ATTRTEXT {
  int16_t pointSize;  // 0xFFFF (-1): a font of the host, named by `style`
  uint32_t style;     // bit 0 bold, 1 italic, 2 underline, 5 strike-out, 8 widen the extent
  char face[32];
  uint32_t color;
  uint32_t deviceValue;
  uint16_t hsfx;  // fill-effect handle
  int32_t angle;  // tenths of a degree
};
static_assert(sizeof(SD_ATTRTEXT) == 52);

// Fill and border of an area.
struct SD_ATTRAREA {
  int32_t pattern;
  uint32_t color;
  uint32_t bkColor;
  int32_t borderStyle;
  int32_t borderWidth;
  uint32_t borderColor;
  uint16_t hsfx;
};
static_assert(sizeof(SD_ATTRAREA) == 26);

// A pen.
struct SD_ATTRLINE {
  int32_t style;  // GDI pen style; 5 draws nothing
  int32_t width;
  uint32_t color;
};
static_assert(sizeof(SD_ATTRLINE) == 12);
#pragma pack(pop)

void gkResetText(SD_ATTRTEXT* t, const char* face);
void gkResetArea(SD_ATTRAREA* a, int colorFlag, uint32_t color);
void gkResetLine(SD_ATTRLINE* l, uint32_t color);

class GraphRec;
class OVDriverForQC;

// A positioned chart part.
class GKAPI Chart_Object {
 public:
  virtual ~Chart_Object() = default;
  virtual void moveTo(int x, int y);
  virtual void resize(int width, int height);
  int inside(POINT p) const;
  void orderCorners();
  RECT rect{};
  int shown = 0;
  uint32_t flags = 0;  // bit 0 automatic placement
};

class EvenSpaces;

// One axis of a chart: value, secondary value, category or series axis.
class GKAPI VALUEAXIS : public Chart_Object {
 public:
  void init(const char* face);
  int calcValueAxisScale(int length);
  void calcHiLoStep(int most);
  double calcStep(double range, int most);
  int calcMostLabels(int length);
  int calcLogs(double low, double high);
  void calcUnits();
  void getUnitString(char* buffer) const;
  void setupLogLabels(int* showMinor, int* count, double* multiplier, int* decadeStep) const;
  int computeMaxAndMin(int all);
  int computeAreaMaxAndMin();
  int computeStackedMaxAndMin();
  int computeStackedSpecialMaxAndMin();
  int computeXYMaxAndMin();
  void compute();
  void position(int at, int low, int far, int high);
  int computeTicks(int* minorFrom, int* minorTo, int* majorFrom, int* majorTo) const;
  void computeAxisLabels(int majorFrom, int majorTo, uint16_t* align, int* labelAt) const;
  void computeValueAxisLabelWidth();
  void draw();
  void drawValueAxisUnits();
  void computeCategoryAxis();
  void drawCategoryAxis(EvenSpaces& slots);
  bool horizontal() const { return (axisFlags2 & 4) != 0; }
  bool reversed() const { return (axisFlags & 32) != 0; }

  int axisRole = 5;
  double maxValue = 100, minValue = 0, step = 0, originValue = 0, unitDivisor = 1;
  int logScale = 0, labelMaxChars = 0, labelLayout = 0, labelSkip = 0, tickStyle = 5, minorTicks = 1;
  SD_ATTRLINE tickLine{}, gridLine{}, minorTickLine{}, minorGridLine{};
  int reserved90 = 0, reserved94 = 0, reserved98 = 0;
  SD_ATTRTEXT axisText{};
  int numberFormat = 2;
  int unitsPosition = 0;  // two bits
  int hiddenSteps = 0;
  double dataMax = 0, dataMin = 0;
  int logLow = 0, logHigh = 0, logStep = 1;
  int roomWidth = 0, roomHeight = 0;
  double clipLow = 0, clipHigh = 0;
  int originPixel = 0;
  double scale = 0;
  int labelWidth = 0, labelWidth2 = 0, labelWidth3 = 0, tickGap = 0, axisPos = 0, farEdge = 0;
  int pixelHigh = 0, pixelLow = 0;
  uint32_t axisFlags = 3;  // 0 labels, 1 origin line, 2 three levels, 3 units, 4 on ticks, 5 reversed
  int autoScale = 1, autoSkip = 1, majorGrid = 1, minorGrid = 1;
  uint32_t axisFlags2 = 0;  // 0 far side, 1 kept, 2 horizontal, 3 percentage
};

// Two lines of text with one set of text attributes.
class GKAPI TEXTOBJECT : public Chart_Object {
 public:
  TEXTOBJECT();
  TEXTOBJECT(const TEXTOBJECT& o);
  TEXTOBJECT& operator=(const TEXTOBJECT& o);
  ~TEXTOBJECT() override;
  void init(const char* line1, const char* face);
  void moveTo(int x, int y) override;
  void setLine1String(const char* p);
  void setLine2String(const char* p);
  const char* getLine1String() const { return line1; }
  const char* getLine2String() const { return line2; }
  void compute();
  void draw();
  int width() const { return textWidth; }
  int height() const { return textHeight; }

  char* line1 = nullptr;  // 39-byte buffers owned by the object
  char* line2 = nullptr;
  SD_ATTRTEXT text{};
  int textFlags = 0;
  int textWidth = 0, textHeight = 0;

 private:
  static void setLine(char*& buffer, const char* p);
};

// The box round the title and subtitle.
class GKAPI TITLEBOX : public Chart_Object {
 public:
  void compute();
  int hittest(int x, int y) const;
  int width = 0, height = 0;
  int boxStyle = 0;
  SD_ATTRAREA area{};
};

// The plot frame.
class GKAPI GRAPHFRAME : public Chart_Object {
 public:
  SD_ATTRAREA area{};
  uint32_t frameFlags = 0;  // bits 0-3 edges left, bottom, right, top; 4 origin lines; 5 data before axes
};

// The legend.
class GKAPI LEGEND : public Chart_Object {
 public:
  void compute();
  void autoPlace();
  void draw();
  int hittest(int x, int y, int* series);
  int keyFlag = 1;  // the word after the header
  SD_ATTRTEXT text{};
  int placement = 0;  // 0 below the plot, 1 at the right
  SD_ATTRAREA area{};
  int fixedCount = 0;
  int boxStyle = 6;
  int symbolWidth = 15, symbolHeight = 12;  // shares in 1/256 of the outer box
  // Layout, computed.
  int gap = 0, widestName = 0, marginY = 0, marginX = 0, textOffset = 0;
  int layoutCount = 0;  // entries per line; 0 without entries
  int colWidth = 0, rowHeight = 0;
  int symWidth = 0, symHeight = 0;
  int drawLegends(unsigned mode, int* index);

 private:
  void computeRight(int count, int& width, int& height);
  void computeBottom(int count, int& width, int& height);
  int textHeight();
};

#pragma pack(push, 1)
struct ExplodeInfo {
  uint8_t key;
  uint8_t key2;
  int32_t distance;
};
static_assert(sizeof(ExplodeInfo) == 6);
struct PIEATTRIB {
  int32_t count;
  ExplodeInfo list[20];
  int32_t word124, word128;
};
static_assert(sizeof(PIEATTRIB) == 132);
struct WALLS3D {
  int32_t w[3];
  SD_ATTRAREA area[3];
  int32_t word90;
};
static_assert(sizeof(WALLS3D) == 94);
struct GKAPI VIEW3D {
  float angle1, angle2;
  int32_t w8, w12, w16;
  double light[3];
  uint8_t more44[72];
  int32_t w116, w120;
  uint8_t more124[28];
  int32_t w152, w156;
  void init();
  void setLightSource(double x, double y, double z);
};
static_assert(sizeof(VIEW3D) == 160);
struct SURFACEATTRIB {
  int32_t w[4];
};
struct DATALABELS {
  int32_t showDataLabels;
  SD_ATTRTEXT labelText;  // font and text colour of the labels
  int32_t labelFormat;    // number format handed to the label call-back
  int32_t labelPosition;  // 0..7, where a label sits by its bar or point
};
static_assert(sizeof(DATALABELS) == 64);
struct CUBEFACES {
  SD_ATTRAREA face[5];
};
#pragma pack(pop)

struct BARATTRIB {
  uint8_t b0 = 141;
  int32_t w1 = 1, w5 = 0, hiloStyle = 0;
  uint8_t b13 = 5;
  int32_t w14 = 0, w18 = 1, w22 = 0;  // the connecting line of the stacks (style, width, colour), carried by the extended record
};
struct GRAPHBACKGROUND {
  SD_ATTRAREA area{};
  int32_t boxStyle = 1;
  int32_t drawBackground = 0;
};
struct MARKER_TYPE {
  int32_t shape = 0, size = 10;
  uint32_t flags = 1;  // bit 0 the size shrinks with the number of points
};
struct SeriesInfo {
  int32_t axis = 0;  // 1: plotted against the secondary value axis
  int32_t kind = 0;  // 0 the type's own; 1-4 bars, line, area, high-low
  int32_t third = 0;
};

// Divides a pixel range into equal integer slots, spreading the remainder.
class GKAPI EvenSpaces {
 public:
  EvenSpaces(int from, int to, int n);
  int next();
  int peek() const { return pos; }
  void reset() {
    pos = start;
    err = 0;
  }
  void offset(int d) {
    start += d;
    pos += d;
  }
  // The exact distance between slot starts (the slots themselves are whole pixels).
  double pitch() const { return quot + double(rem) / n; }

 private:
  int n, half, err = 0, rem, quot, start, pos;
};

// Chart types and their descriptor.
struct ChartDescriptor;
struct tagGRAPHOBJECT {
  int kind;
  int series;
  int point;
};

// Host call-backs; the data reference comes first.
typedef int (*GKStringDataProc)(void* ref, unsigned a, unsigned b, char* buffer);
typedef int (*GKDataProc)(void* ref, unsigned point, unsigned series, double* value);
typedef int (*GKXYDataProc)(void* ref, unsigned point, unsigned series, double* pair);
typedef int (*GKLabelProc)(void* ref, int first, int second, char* buffer, unsigned size, long format);
typedef int (*GKPageProc)(void* ref, unsigned page);
typedef int (*GKRealToStrProc)(void* ref, double value, char* buffer, long format);
typedef int (*GKExpandProc)(void* ref, char* source, char* target, int size);
typedef int (*GKErrorProc)(void* ref, int code, RECT* where);
typedef HFONT (*GKFontOpenProc)(void* ref, int font, int angle);
typedef uint16_t (*GKFontTypeProc)(void* ref, int font);

struct GKCallBacks {
  GKStringDataProc stringData;
  GKDataProc data;
  GKXYDataProc xyData;
  GKLabelProc label;
  GKPageProc page;
  GKRealToStrProc realToStr;
  GKExpandProc expand;
  GKErrorProc error;
};

// The engine's drawing device over GDI.
class GKAPI OVDriverForQC {
 public:
  void InitOVDriver(HDC draw, void* hostData, GKFontOpenProc open, GKFontTypeProc type, HDC measure, const RECT* r);
  void qcResetFilters();
  void qcResetHDCs(HDC draw, HDC measure);
  void qcDeleteObject(HGDIOBJ o);
  void qcSelectObject(HGDIOBJ o);
  void qcSetArea(const SD_ATTRAREA* a);
  void qcSetBrush(uint32_t color, int code);
  void qcSetBrushColor(uint32_t color) { qcSetBrush(color, areaCode); }
  uint32_t qcGetBrushColor() const { return areaFg; }
  void qcSetPen(uint32_t color, int style, int width);
  void qcSetLine(const SD_ATTRLINE* l);
  HFONT qcSetText(const SD_ATTRTEXT* t);
  void qcSetTextColor(uint32_t color);
  UINT qcSetTextAlign(UINT align);
  void qcSetBkColor(uint32_t color);
  int qcSetBkMode(int mode);
  int qcStrWd(const char* text, int length);
  POINT qcGetTextExtent(const char* text, int length);
  POINT qcGetTextExtent(const char* text);
  const TEXTMETRICA* qcGetTextMetrics();
  POINT qcGetPixelSize();
  POINT qcPointsToLogical(int x, int y);
  void qcDrawBox(const RECT* r, int style);
  void qcRoundRect(int l, int t, int r, int b, int cw, int ch);
  void qcMoveTo(int x, int y) { MoveToEx(drawDC, x, y, nullptr); }
  void qcLineTo(int x, int y) { LineTo(drawDC, x, y); }
  void qcRectangle(int l, int t, int r, int b) { Rectangle(drawDC, l, t, r, b); }
  void qcEllipse(int l, int t, int r, int b) { Ellipse(drawDC, l, t, r, b); }
  void qcPolyline(const POINT* p, int n) { Polyline(drawDC, p, n); }
  void qcPolygon(const POINT* p, int n) { Polygon(drawDC, p, n); }
  void qcPie(int a, int b, int c, int d, int e, int f, int g, int h) { Pie(drawDC, a, b, c, d, e, f, g, h); }
  void qcTextOut(int x, int y, const char* text, int length) { TextOutA(drawDC, x, y, text, length); }
  int qcSaveContext() { return SaveDC(drawDC); }
  void qcRestoreContext(int id) { RestoreDC(drawDC, id); }
  void qcIntersectClipRect(const RECT* r) { IntersectClipRect(drawDC, r->left, r->top, r->right, r->bottom); }
  void qcLPtoDP(POINT* p, int n) { LPtoDP(measureDC, p, n); }
  void qcDPtoLP(POINT* p, int n) { DPtoLP(measureDC, p, n); }
  int qcGetDeviceCaps(int index) { return GetDeviceCaps(measureDC, index); }
  int qcMonochrome();
  int qcGetNumPts(void* ref, int* series, int* points, int* skip);
  void qcExtentToFace(RECT* out, const RECT* in, int) { *out = *in; }
  void qcFaceToExtent(RECT* out, const RECT* in, int) { *out = *in; }
  void qcGetAspect(POINT* vp, POINT* win, POINT* dpi) const;
  void qcSetAspect(const POINT* vp, const POINT* win, const POINT* dpi);
  void qcSetDrawMode(int mode) { drawMode = mode; }
  int qcGetDrawMode() const { return drawMode; }
  int qcCreateSFX() { return 0; }
  int qcGetSFX() { return 0; }
  int qcGetSFXSize(uint16_t) { return 0; }
  void qcSetAreaSFX(int) {}
  int qcSetZoom(int) { return 0; }
  bool isMetafile() const { return (drawFlags & 8) != 0; }

  HDC drawDC = nullptr, measureDC = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  HFONT font = nullptr;
  uint16_t drawFlags = 0, measureFlags = 0;
  uint32_t zoom = 0x00010001, fontZoom = 0x00010001;
  int stockBrush = 0;
  POINT aspectViewport{640, 480}, aspectWindow{2000, 2000}, aspectDpi{96, 96};
  int areaCode = -1;
  uint32_t areaFg = 0, areaBg = 0;
  int lineStyle = -1, lineWidth = -1;
  uint32_t lineColor = 0;
  uint16_t textSize = 0xFFFF;
  uint32_t textStyle = 0;
  char textFace[32]{};
  int textAngle = 0;
  uint16_t fontFlags = 0;
  uint32_t textColor = 0;
  int drawMode = 0;
  UINT textAlign = 0;  // the alignment last asked for, in drawing and hit-testing alike
  GKFontOpenProc fontOpen = nullptr;
  GKFontTypeProc fontType = nullptr;
  void* hostData = nullptr;
  int widen = 0, rotation = 0;  // of the last text attributes, for the extent

 private:
  void selectFont(HFONT f);
  void resetCaches();
  uint16_t contextFlags(HDC dc, bool drawing);
};

// Colour helpers of the device.
GKAPI uint32_t gkResolveColor(uint32_t c);
GKAPI uint32_t gkShade(uint32_t c, int k);
GKAPI uint32_t gkShadeArea(const SD_ATTRAREA* a, int k);

// One chart.
class GKAPI GraphRec {
 public:
  GraphRec();
  GraphRec(const GraphRec& o);
  ~GraphRec();
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  GraphRec& operator=(const GraphRec& o);
  void copyStyle(const GraphRec& o);

  void init(int colorFlag, const char* face) { initSlot(this, colorFlag, face); }
  void initCallBacks();
  int setType(int type);
  int getType() const { return type; }
  bool hasDescriptor() const { return desc != nullptr; }
  const ChartDescriptor* descriptor() const { return desc; }
  int typeFlag(int bit) const;
  int inquire(int code, int arg) const;
  int isValidTag(int tag, unsigned a = 0, unsigned b = 0) const;
  int getLabelAlign(int series) const;
  int getDirectTag(int tag, int series) const;
  int defaultSeriesStyle() const;
  int seriesStyleOf(int series) const;

  void becomeCurrent(int fetchCounts);
  int bindRef(void* ref);
  int compute(HDC draw, HDC info, const RECT* r, const RECT* r2, GKFontOpenProc open, GKFontTypeProc type);
  int draw(HRGN clip);
  int hittest(POINT p, int* series, int* point, HDC dc);
  int getNibs(int tag, int series, int point, POINT* nibs, int* count);
  RECT getGraphExtent();
  char* getDataPtr(const tagGRAPHOBJECT* o, int* index);
  int setY2Show();
  void getTrueDataPt(int& series, int& point) const;
  int getIndirectTag(int tag) const;
  void computeFrame(int widthShare, int heightShare);
  void zeroAxisExtents();
  void drawBackground();
  int getMarkerSize(int slot) const;
  // Stores what differs of a slot's marker (shape, size, the relative-size bit) and marks the
  // chart changed when anything did.
  void setMarker(int slot, unsigned shape, int size, int relative);
  int getMarkerSizeRelative(int slot) const;

  // Host call-back wrappers.
  int getStringData(unsigned a, unsigned b, char* buffer);
  int getData(int point, int series, double* value);
  int getXYData(int point, int series, double* pair);
  int getLabel(int first, int second, char* buffer, unsigned size, long format);
  int setPage(unsigned page);
  int realToStr(double value, char* buffer, long format);
  int expandString(const char* text, char* buffer, int size);
  int qcError(int code, RECT* where);

  void* getDataRef() const { return dataRef; }
  int numSeries() const { return nSeries; }
  int numData() const { return nData; }
  int skipFactor() const { return skip; }
  void setNumSeries(int n) { nSeries = n; }
  void setNumData(int n) { nData = n; }
  void setSkipFactor(int n) { skip = n; }
  uint16_t getDirty() const { return dirty; }
  void setDirty(uint16_t d) { dirty = d; }
  void installDriver(OVDriverForQC* d) { driver = d; }
  OVDriverForQC* getDriver() const { return driver; }

  void (*initSlot)(GraphRec*, int, const char*);  // the record's init, replaceable by a host
  int version = 0;
  int type = 1;
  const ChartDescriptor* desc = nullptr;
  int errorCode = 0;
  int hitTesting = 0;
  RECT extentRect{};
  uint8_t work[64]{};  // work area of the chart types
  int computeMark = 0;
  int workWord = 0;
  int reverseIndex = 0;   // the series index of a part is reversed
  int exchangeIndex = 0;  // the series and point indexes of a part are exchanged
  int reserved120 = 0;
  // Words of the chart types between their begin and end call-backs.
  int categoryMargin = 0;
  int barSeriesCount = 1;
  double savedValueOrigin = 0, savedValue2Origin = 0;
  int savedFlagsA = 0, savedFlagsB = 0;
  VALUEAXIS valueAxis, value2Axis, categoryAxis, seriesAxis;
  TITLEBOX titleBox;
  TEXTOBJECT titleText, subtitleText, categoryTitle, seriesTitle, valueTitle, value2Title;
  GRAPHFRAME plotFrame;
  LEGEND legend;
  PIEATTRIB pie{};
  BARATTRIB bar;
  GRAPHBACKGROUND background;
  WALLS3D walls{};
  VIEW3D view{};
  SURFACEATTRIB surface{};
  DATALABELS dataLabels{};
  MARKER_TYPE markers[GK_SLOTS];
  SD_ATTRAREA seriesArea[GK_SLOTS]{};
  SD_ATTRLINE seriesLine[GK_SLOTS]{};
  CUBEFACES seriesFaces[GK_SLOTS]{};
  SeriesInfo seriesInfo[GK_SLOTS];
  int legendSymbol[GK_SLOTS]{};
  void* dataRef = nullptr;
  int nSeries = 0, nData = 0, skip = 0;
  int reversePoints = 0, reverseSeries = 0, transpose = 0;
  GKCallBacks cb{};
  uint16_t dirty = 1;
  OVDriverForQC ownDriver;
  OVDriverForQC* driver = nullptr;

  // The axes by index 0-3 (value, secondary value, category, series).
  VALUEAXIS* axis(int i) { return i == 0 ? &valueAxis : i == 1 ? &value2Axis : i == 2 ? &categoryAxis : &seriesAxis; }
  TEXTOBJECT* textObject(int i);

  GKAPI static int nInstances;
  GKAPI static uint16_t wErrCode;
};

GKAPI void GraphRec_init(GraphRec* g, int colorFlag, const char* face);

// The chart's fill-effect handle words, in the order the chart stream keeps their records.
constexpr int N_HSFXS = 115;
GKAPI uint16_t** getpHSFXs(GraphRec* g, uint16_t** table);

// The engine's error recording, catch levels and number stack.
GKAPI void setChartError(int code);
GKAPI int checkFinite(double v, int code);
GKAPI double log10OfValue(double v);
GKAPI void increment_catch_level();
GKAPI void decrement_catch_level();
GKAPI void pushSaved(int v);
GKAPI int popSaved();
GKAPI bool savedEmpty();
GKAPI void resetSaved();
GKAPI int setCatchState(int v);

// Arithmetic.
GKAPI int isin(int tenths);
GKAPI int icos(int tenths);
GKAPI int mulDiv(int a, int b, int c);
GKAPI int mulDivRem(int a, int b, int c, int* rem);
GKAPI int mul256(int a, int b);
GKAPI int polarX(double angle, int r);
GKAPI int polarY(double angle, int r);
GKAPI int roundHalfAway(double v);
GKAPI int isMissingValue(double v);
GKAPI int checkValue(double v, int code);
GKAPI void markMissingPair(double* pair);
GKAPI int isMissingPair(const double* pair);
GKAPI int clipCode(double x, double y);
GKAPI void setXYClipWindow(double xMax, double xMin, double yMax, double yMin);

// Plain C entry points.
GKENTRY int OpenGraphDLL(int);
GKENTRY int CloseGraphDLL();
GKENTRY char* GetMossgroveVersion(char* buffer);
GKENTRY GraphRec* newGRAPHREC(int);
GKENTRY void deleteGRAPHREC(GraphRec* g);
GKENTRY int SizeofGraphRec();
GKENTRY GraphRec* CopyGraphRec(GraphRec* to, GraphRec* from);
GKENTRY GraphRec* ChangeGraphType(GraphRec* g, int type);
GKENTRY void GetGraphExtent(GraphRec* g, RECT* out);
GKENTRY int chartCompute(HDC dc, void* hostDriver, const RECT* r, GraphRec* g, const RECT* r2);
GKENTRY int chartDraw(void* hostDriver, GraphRec* g, HRGN clip);
GKENTRY int chartHittest(POINT p, int* series, int* point, GraphRec* g, void* hostDriver, HDC dc);
GKENTRY char* GetGraphPtr(GraphRec* g, const tagGRAPHOBJECT* o, int* index);
GKENTRY int GetGraphNibs(GraphRec* g, int tag, int series, int point, POINT* nibs, int* count);
GKENTRY GraphRec* GetGRAPHREC();
GKENTRY void SetGRAPHREC(GraphRec* g);
GKENTRY void InitializeGraphRec(GraphRec* g, int colorFlag, const char* face);
// The exploded slices of a pie: the distance (percent of the radius) of a slice, and its change
// (0 or less removes it; at most 20 slices, numbered 0 to 255, are exploded).
GKENTRY int get_explode_distance(PIEATTRIB* p, int slice);
GKENTRY int set_explode_distance(PIEATTRIB* p, int slice, int distance);

// The chart stream.
typedef int (*GKStreamWriter)(uint16_t tag, uint16_t length, const void* bytes);
typedef const void* (*GKStreamReader)(uint16_t* tag, uint16_t* length, void* unused);
GKENTRY int chartSave(GKStreamWriter w, GraphRec* g);
GKENTRY int chartLoad(GKStreamReader r, GraphRec* g);
GKENTRY int chartExtSave(GKStreamWriter w, GraphRec* g);
GKENTRY int chartExtLoad(GKStreamReader r, GraphRec* g);
