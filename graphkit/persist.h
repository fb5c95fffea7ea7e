// The stored forms of a chart: the persisted chart record and the twins of its parts, packed
// with their fixed byte layouts, and the default record the chart stream is a delta against.
#pragma once
#include "graphkit/graphkit.h"

#pragma pack(push, 1)
struct VALUEAXIS_1 {
  int32_t kind, shown, autoScale;
  double maxValue, minValue, step, originValue, unitDivisor;
  int32_t logScale, labelMaxChars;
  int32_t autoSkip;
  int32_t labelLayout, labelSkip, tickStyle, minorTicks;
  int32_t majorGrid, minorGrid;
  SD_ATTRLINE lines[4];
  int32_t reserved[3];
  int32_t flagBits[4];  // bits 0-3 of the axis flags
  SD_ATTRTEXT text;
  int32_t numberFormat;
  uint8_t reserved220[44];
  RECT rect;
  double extremes[2];
  int32_t reversed;  // bit 5 of the axis flags
  uint8_t reserved300[44];
  int32_t flag2Bits[3];  // bits 0-2 of the second flag word
};
static_assert(sizeof(VALUEAXIS_1) == 356);

struct TITLEBOX_1 {
  int32_t shown, automatic;
  RECT rect;
  uint8_t reserved[8];
  int32_t boxStyle;
  SD_ATTRAREA area;
};
static_assert(sizeof(TITLEBOX_1) == 62);

struct TEXTOBJECT_1 {
  int32_t shown, automatic, width, height;
  RECT rect;
  char line1[39];
  char line2[39];
  SD_ATTRTEXT text;
};
static_assert(sizeof(TEXTOBJECT_1) == 162);

struct GRAPHFRAME_1 {
  int32_t shown, automatic;
  RECT rect;
  int32_t edges[5];  // bits 0-4 of the frame flags
  SD_ATTRAREA area;
};
static_assert(sizeof(GRAPHFRAME_1) == 70);

struct LEGEND_1 {
  int32_t shown, automatic;
  RECT rect;
  int32_t keyFlag;
  SD_ATTRTEXT text;
  int32_t placement;
  SD_ATTRAREA area;
  int32_t symbolWidth, symbolHeight, fixedCount, boxStyle;
  uint8_t reserved[48];
};
static_assert(sizeof(LEGEND_1) == 174);

struct BARATTRIB_1 {
  uint8_t b0;
  int32_t w1, w5, hiloStyle;
  uint8_t b13;
};
static_assert(sizeof(BARATTRIB_1) == 14);

struct GRAPHBACKGROUND_1 {
  SD_ATTRAREA area;
  int32_t boxStyle;
  uint8_t reserved;
};
static_assert(sizeof(GRAPHBACKGROUND_1) == 31);

struct MARKER_TYPE_1 {
  int32_t shape, size;
};
static_assert(sizeof(MARKER_TYPE_1) == 8);

struct SeriesInfo_1 {
  int32_t axis, kind, third;
};
static_assert(sizeof(SeriesInfo_1) == 12);

typedef PIEATTRIB PIEATTRIB_1;
typedef WALLS3D WALLS3D_1;
typedef VIEW3D VIEW3D_1;
typedef SURFACEATTRIB SURFACEATTRIB_1;
typedef DATALABELS DATALABELS_1;
typedef CUBEFACES CUBEFACES_1;
typedef ExplodeInfo ExplodeInfo_1;

struct GraphRec_1 {
  uint32_t version;
  int32_t type;
  int32_t reserved8;
  VALUEAXIS_1 axes[4];
  TITLEBOX_1 titleBox;
  TEXTOBJECT_1 texts[6];
  uint32_t dataRef;
  int32_t numSeries, numData, reversePoints, reverseSeries, transpose;
  int32_t reserved2494[8];
  GRAPHFRAME_1 frame;
  LEGEND_1 legend;
  PIEATTRIB_1 pie;
  BARATTRIB_1 bar;
  GRAPHBACKGROUND_1 background;
  WALLS3D_1 walls;
  VIEW3D_1 view;
  SURFACEATTRIB_1 surface;
  DATALABELS_1 dataLabels;
  MARKER_TYPE_1 markers[16];
  SD_ATTRAREA fills[16];
  SD_ATTRLINE lines[16];
  CUBEFACES_1 faces[16];
  SeriesInfo_1 info[16];
  int32_t legendSymbol[16];
};
static_assert(sizeof(GraphRec_1) == 6353);
static_assert(offsetof(GraphRec_1, titleBox) == 1436 && offsetof(GraphRec_1, dataRef) == 2470 &&
              offsetof(GraphRec_1, frame) == 2526 && offsetof(GraphRec_1, bar) == 2902 &&
              offsetof(GraphRec_1, view) == 3041 && offsetof(GraphRec_1, markers) == 3281 &&
              offsetof(GraphRec_1, faces) == 4017 && offsetof(GraphRec_1, legendSymbol) == 6289);
#pragma pack(pop)

GKTESTAPI void gkExportChart(GraphRec* g, GraphRec_1* p);
GKTESTAPI void gkImportChart(GraphRec* g, const GraphRec_1* p);
GKTESTAPI void gkDefaultRecord(GraphRec_1* d);
// The coder of the stream's first record. Encode writes at most 12 bits per byte plus three;
// decode never writes more than `capacity` bytes.
GKTESTAPI size_t gkLzwEncode(const uint8_t* in, size_t n, uint8_t* out);
GKTESTAPI size_t gkLzwDecode(const uint8_t* in, size_t n, uint8_t* out, size_t capacity);
