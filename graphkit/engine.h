// The engine's process-wide state (current chart and device, primitive table, spacing units,
// number stack, catch level) in one record, and the chart-type descriptor.
#pragma once
#include <vector>

#include "graphkit/graphkit.h"

// The thirteen drawing primitives; the drawing set paints, the hit-test set answers non-zero
// when the hit point lies on the shape.
struct GKPrimitives {
  int (*box)(const RECT* r);
  int (*moveTo)(int x, int y);
  int (*lineTo)(int x, int y);
  int (*text)(int x, int y, const char* s, int n);
  POINT (*textExtent)(const char* s);
  int (*marker)(int shape, int x, int y, int size);
  int (*polygon)(const POINT* p, int n);
  int (*pie)(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
  int (*ellipse)(int l, int t, int r, int b);
  int (*polyline)(const POINT* p, int n, int* index);
  int (*setArea)(const SD_ATTRAREA* a);
  int (*setLine)(const SD_ATTRLINE* l);
  int (*setText)(const SD_ATTRTEXT* t);
};

struct GKEngine {
  GraphRec* chart = nullptr;
  OVDriverForQC* device = nullptr;
  GKPrimitives prim{};
  POINT penPos{};
  POINT hitPoint{};
  // Spacing units derived from the chart rectangle by compute.
  int spacingX = 2, smallSpacingX = 1, spacingY = 3, smallSpacingY = 2, tolerance = 5;
  POINT pixelSize{1, 1};
  RECT outerBox{};
  // Number stack and catch state.
  int stack[24]{};
  int top = -1;
  int catchLevel = 0;
  int catchState = 1;
  // Clipping of a pass.
  bool clipping = false;
  int savedContext = 0;
  HRGN passRegion = nullptr;
  // Saved manual scale of the value axis.
  bool restoreScale = false;
  double savedScale[4]{};
  POINT aspect[3]{{640, 480}, {2000, 2000}, {96, 96}};
  // The font selected before the device selected one of its own.
  HFONT initialFont = nullptr;
  bool haveInitialFont = false;
  TEXTMETRICA metrics{};
  double xyClip[4]{1.7976931348623157e308, -1.7976931348623157e308, 1.7976931348623157e308, -1.7976931348623157e308};
  // Called with the primitive table after every installation of the drawing or hit-test set
  // (tests record the calls a pass makes through it).
  void (*primitivesInstalled)(GKPrimitives& p) = nullptr;
  // Set by a compute call-back that finds nothing to lay out; the compute answers 0.
  bool computeRefused = false;
  // The legend's shown flag, kept while a chart of the pie family hides it.
  int savedLegendShown = 0;
  // The 3-D front (oblique) view is in force, decided by the begin of a 3-D pass; the reversed
  // bits of the two value axes kept while it lasts.
  bool frontView = false;
  int savedReversed3d[2]{};
};

GKTESTAPI GKEngine& gkEngine();
GKTESTAPI void gkResetEngine();

inline GraphRec* gkChart() { return gkEngine().chart; }

// The integer sine table behind isin: round(32768 sin k degrees) for k = 0..90, the last 32767.
const int16_t* gkSineTable();
inline OVDriverForQC* gkDevice() { return gkEngine().device; }
inline GKPrimitives& gkPrim() { return gkEngine().prim; }

// One descriptor of the chart-type table: twelve slots and four words.
struct ChartDescriptor {
  void (*compute)();
  void (*draw1)();
  void (*draw2)();
  void (*draw3)();
  void (*begin)();
  void (*end)();
  void (*drawLegend)(LEGEND* l);
  void (*drawLast)();
  int (*nibs)(POINT* p, int* count, int tag, int series, int point);
  int (*hit1)(int x, int y, int* series, int* point);
  int (*hit2)(int x, int y, int* series, int* point);
  void (*extent)(RECT* r);
  int elementTag;
  int legendKey;
  int seriesStyle;
  uint32_t flags;
};

GKTESTAPI const ChartDescriptor* gkDescriptor(int type);
GKTESTAPI extern const char* const gkTypeKind[GK_TYPES];

GKTESTAPI void gkInstallDrawPrimitives();
GKTESTAPI void gkInstallHitPrimitives();
// Whether the line primitives in force are the plain drawing ones (runs may go out as polylines).
bool gkPlainLines();
void gkClipToPlotFrame(const RECT* r);
void gkUnclip();
GKTESTAPI int ptInPolygon(const POINT* p, int n, POINT pt);
GKTESTAPI int ptNearSegment(POINT pt, POINT a, POINT b, int tolerance);
void gkRectNibs(POINT* p, const RECT* r);
POINT gkOnePixelOut(POINT p);
GKTESTAPI int gkErrorBox(void* ref, int code, RECT* where);
GKTESTAPI void gkDrawMarker(int shape, int x, int y, int size);
void gkDrawTitles();

// Routines of the category chart family shared by the descriptors.
void gkCategoryCompute();
void gkCategoryDrawFrame();
void gkCategoryDrawAxes();
GKTESTAPI void gkCategoryDrawData();
void gkCategoryBegin();
void gkCategoryEnd();
int gkCategoryNibs(POINT* p, int* count, int tag, int series, int point);
int gkCategoryHit(int x, int y, int* series, int* point);
int gkCategoryHit2(int x, int y, int* series, int* point);
void gkAreaCompute();
GKTESTAPI void gkAreaDrawData();
int gkAreaHit(int x, int y, int* series, int* point);
void Get2dExtent(RECT* r);

// The value-to-pixel context of the series being drawn.
struct GKSeriesScale {
  int series = 0, baseline = 0, pixelOrigin = 0, logarithmic = 0, offsetUsed = 0;
  double origin = 0, offset = 0, scale = 0, upperClip = 0, lowerClip = 0;
};
GKTESTAPI extern GKSeriesScale gkSeriesScale;

// Helpers of the category family shared by the other 2-D families.
GKTESTAPI void gkSetSeriesScale(int series, const VALUEAXIS& a);
GKTESTAPI int gkScaleData(double v);
// The value on the current scale (its logarithm on a logarithmic axis), clamped to the limits.
double gkClampedValue(double v);
bool gkValueToPixel(int point, int series, int* y);
EvenSpaces gkCategorySlots();
void gkTransposeFrame();
void gkInstallRotated();
void gkInstallRotatedHits();
bool gkIsRotatedText();
void gkCategoryLayout(bool extremes);
void gkCategoryLayoutRotated(bool extremes);
int gkSeriesLoop(int* series, int* point, int first);
bool gkDrawLineLabels(int series, int* point);
// The line of a series through the move and line primitives in force, without markers.
bool gkDrawSeriesLine(int series, int* point);
bool gkDrawSeriesMarkers(int series, int* point);
int gkAreaBaseline(const VALUEAXIS& a);
// The series area's border drawn in the line's colour for the markers, and put back.
void gkPushMarkerPen(int slot);
void gkPopMarkerPen(int slot);
bool gkDrawAreaBands(int* series, const VALUEAXIS& a, int baseline, bool stacked);

// The families of the later chart types: each fills the descriptor slots of its types.
void gkBindStacked(int type, ChartDescriptor& d);
void gkBindHighLow(int type, ChartDescriptor& d);
void gkBindXY(int type, ChartDescriptor& d);
void gkBindPie(int type, ChartDescriptor& d, bool pieLegend);
// The points of an elliptical arc in the rectangle from p1 anticlockwise to p2 in steps of m
// degrees (p1 = p2: the whole ellipse); `closed` adds the centre and p1 again.
// `frontHalf` clips an open arc to the front (lower) half of the ellipse.
std::vector<POINT> gkArcPoints(const RECT& r, POINT p1, POINT p2, bool closed, int m, bool frontHalf = false);
// The area of a slice coloured by the value of series 1 at its point.
const SD_ATTRAREA* gkSliceAreaByValue(int point);
// While the legend of a pie draws, the series are the data points: exchanges them (twice undoes).
void gkSwapSeriesAndPoints();
// The largest rectangle inside r that is square on the device, centred in it.
RECT gkSquareOnDevice(const RECT& r);
void gkBindRadar(ChartDescriptor& d);
void gkBindComposite(int type, ChartDescriptor& d);

// The 3-D view and projection.
GKTESTAPI void sinCosTenths(int angle, int* cosine, int* sine);
GKTESTAPI int sinTenths(int angle);
GKTESTAPI int fixMul(int a, int b);
GKTESTAPI void sizeBox3d(VIEW3D& v, int numSeries, int numData, bool oneRow, bool front);
GKTESTAPI void setupView3d(VIEW3D& v, const RECT& plot, bool front);
GKTESTAPI POINT projectPoint3d(const VIEW3D& v, int x, int y, int z, bool front);
// A word of the view record by its offset (matrix at 68, depth 124, height 128, width 132).
GKTESTAPI int view3dWord(const VIEW3D& v, int offset);
void Get3dExtent(RECT* r);
void gkBindBar3d(int type, ChartDescriptor& d);
void gkBindRibbons3d(int type, ChartDescriptor& d);
void gkBindArea3d(ChartDescriptor& d);
void gkBindSurface3d(int type, ChartDescriptor& d);

// The 3-D frame: begin and end of a pass, the layouts, walls and floor, the frame's hit-test and
// nibs, the wall and floor axes.
bool gkHasLegendKey();
POINT gkProject3d(int x, int y, int z);
void gkPushAreaForEdges(SD_ATTRAREA* a);
void gkPopArea(SD_ATTRAREA* a);
void gkBegin3d();
void gkEnd3d();
void gkCompute3d(bool extremes);
void gkCompute3dRotated(bool extremes);
void gkSetLeftWallExtent(VALUEAXIS& a);
void gkSetFrontFloorExtent(VALUEAXIS& a);
void gkSetRightFloorExtent(VALUEAXIS& a);
void gkDrawWalls3d();
int gkHitParts3d(int x, int y, int* series, int* point);
// The nibs of the frame's parts (kinds 2, 5, 12, 16, 46); 0 for any other kind.
int gkNibs3d(POINT* p, int* count, int kind, int series, int point);
void gkDrawWallAxes3d();
void gkDrawWallAxes3dRotated();
// The grid of the composite types for n series.
GKTESTAPI int gkGridRows(int n);
GKTESTAPI int gkGridColumns(int n);
// The extremes of the XY chart: X from the XY data of series 0, Y of every series on its axis.
void gkXYExtremes();
void gkPlaceAxisTitles();
// Where a line series' label sits beside its point: alignment and offsets.
struct GKLabelPlacement {
  UINT align;
  int dx, dy;
};
GKLabelPlacement gkLineLabelPlacement(int series, int position);

// One high-low figure: presence flags and pixels of low, high, open and close, the centre, the
// half width of the ticks, the two body colours and the part a hit found (0 high .. 3 close).
struct GKHighLowFigure {
  int lowOn, highOn, openOn, closeOn;
  int c, low, high, open, close;
  int half;
  uint32_t first, second;
  int part;
};
// The half width of bodies, boxes and circles of the figures being drawn.
extern int gkHighLowTick;
// Draws (or hit-tests) a figure of a style; `count` is the chart's number of series.
int gkHighLowFigureOf(int style, GKHighLowFigure& f, int count);
