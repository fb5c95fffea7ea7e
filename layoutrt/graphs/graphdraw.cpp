// The Graph on the screen and the printer: its box and frame, then its chart, made from its
// records and drawn by the chart engine over the form's device context, then its children.
// The chart takes its type, its series and point counts from the main settings; the values and
// category labels are those collected in a running form, else (in design, and for a Graph that
// has no data of its own) the sample values and their default labels; the series names are the
// user's texts, the value fields' names or their defaults.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "coresvc/fmttyped.h"
#include "graphkit/graphkit.h"
#include "coresvc/fonts.h"
#include "graphrecords.h"
#include "layoutrt/layoutrt.h"
#include "shapeops.h"

namespace layoutrt::graphrec {
namespace {

// Which chart types a Graph takes (bit 0x0001) and how it treats them, by chart type.
constexpr std::uint16_t kChartCapabilities[62] = {
    0,      0x4459, 0,      0x6041, 0,      0x4259, 0x6051, 0,      0,      0x0459, 0,      0x8913, 0x8913,
    0x8913, 0x2943, 0,      0,      0x9903, 0,      0x0255, 0x08A5, 0x0825, 0x08A7, 0x0827, 0x2943, 0,
    0x0953, 0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
};
constexpr std::uint16_t kCapAllowed = 0x0001, kCapSpreadSamples = 0x2000;
constexpr std::size_t kXAxis = 94, kYAxis = 138;

std::uint32_t u32(const Records& r, std::size_t at) { return std::uint32_t(r.word(at)) | std::uint32_t(r.word(at + 2)) << 16; }
double real(const Records& r, std::size_t at) {
  double v = 0;
  std::memcpy(&v, r.main.data() + at, sizeof v);
  return v;
}

// A text resource of the forms engine; empty when the resources lack it.
void resourceText(unsigned id, char* buffer, std::size_t size) {
  if (loadText(id, buffer, int(size)) <= 0) buffer[0] = 0;
}

}  // namespace

std::uint16_t chartCapabilities(int type) { return type >= 0 && type < 62 ? kChartCapabilities[type] : 0; }

double sampleValue(const Records& r, unsigned point, unsigned series) {
  const int type = r.chartType();
  double v;
  if (type == 12 || type == 17 || type == kChartXY) {
    unsigned a = point % 8;
    if (a >= 4) a = 7 - a;
    unsigned c = series % 7;
    if (c > 3) c = 6 - c;
    static constexpr int kBase[] = {0, 3, 5, 6};
    v = kBase[a] + (c > 1 ? 1 : 0) + c + 1;
  } else {
    v = series + 3.0 * point + 3;
  }
  return scaledToAxis(r, v, false);
}

double scaledToAxis(const Records& r, double v, bool xAxis) {
  const std::size_t axis = xAxis ? kXAxis : kYAxis;
  if (r.word(axis) & 1) return v;  // automatic scale
  double low = real(r, axis + 4), high = real(r, axis + 12);
  if (low > high) std::swap(low, high);
  double share;
  if (xAxis) {
    share = (v - 1) / 7;
  } else {
    const int columns = r.columnCount();
    const bool spread = (chartCapabilities(r.chartType()) & kCapSpreadSamples) && columns >= 3;
    share = v / (spread ? (columns - 1) * 15.0 : 15.0);
  }
  return low + (high - low) * share;
}

namespace {
// The value of a point and series: collected, or the sample value; false when it has none.
bool valueOf(const Records& r, const Collected* data, unsigned point, unsigned series, double* v) {
  if (!data) {
    *v = sampleValue(r, point, series);
    return true;
  }
  if (point >= data->points || series >= data->perRow) return false;
  *v = data->values[point * data->perRow + series];
  return *v != kMissingValue;
}
}  // namespace

int labelText(const Records& r, const Collected* data, int row, int column, char* buffer, unsigned size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  char word[64];
  if (row == -2 && data) {
    if (column >= 0 && std::size_t(column) < data->labels.size())
      std::snprintf(buffer, size, "%s", data->labels[std::size_t(column)].c_str());
    return 1;
  }
  if (row == -2) {
    // Category labels of a Graph without collected labels: x1, x2 and so on.
    resourceText(28459, word, sizeof word);
    std::snprintf(buffer, size, "%s%d", word, column + 1);
    return 1;
  }
  if (row == -1) {
    // The series' own text when the user gave one, else "&Y-Value n" ("Group n" for 2-D Summary).
    const std::size_t item = 4 + std::size_t(column);
    const std::uint32_t userTexts = u32(r, 26);
    if (column >= 0 && item < r.textOffsets.size() && item < 32 && (userTexts >> item & 1) && r.textOffsets[item] &&
        r.textOffsets[item] < r.textPool.size()) {
      const char* text = reinterpret_cast<const char*>(r.textPool.data() + r.textOffsets[item]);
      std::snprintf(buffer, size, "%.*s", int(strnlen(text, r.textPool.size() - r.textOffsets[item])), text);
      return 1;
    }
    if (data && column >= 0 && std::size_t(column) < data->seriesNames.size() &&
        !data->seriesNames[std::size_t(column)].empty()) {
      std::snprintf(buffer, size, "%s", data->seriesNames[std::size_t(column)].c_str());
      return 1;
    }
    if (r.bindKind() == kBind2DSummary) resourceText(28461, word, sizeof word);
    else resourceText(28460, word, sizeof word);
    std::snprintf(buffer, size, "%s%d", word, column + 1);
    return 1;
  }
  if (row == -5 || row == -4 || row < 0 || column < 0) return 0;  // a negative row names no point of the data
  double v = 0;
  if (!valueOf(r, data, unsigned(row), unsigned(column), &v)) return 0;
  std::snprintf(buffer, size, "%g", v);
  return 1;
}

namespace {

// The chart engine's call-backs; the data reference is the Graph's records and data.
struct ChartData {
  const Records* records;
  const Collected* data;
  int device;  // 1 the screen, 2 the printer
  long zoom;
};
const ChartData& chartOf(void* ref) { return *static_cast<const ChartData*>(ref); }
int dataValue(void* ref, unsigned point, unsigned series, double* value) {
  const ChartData& c = chartOf(ref);
  return valueOf(*c.records, c.data, point, series, value) ? 1 : 0;
}
// The X value of a point (one real): the last place of its collected row, else the point's
// number, scaled to the X axis for XY charts.
int xValue(void* ref, unsigned point, unsigned, double* x) {
  const ChartData& c = chartOf(ref);
  if (c.data) {
    if (point >= c.data->points || c.data->perRow == 0) return 0;
    *x = c.data->values[point * c.data->perRow + c.data->perRow - 1];
    return *x != kMissingValue ? 1 : 0;
  }
  *x = c.records->chartType() == kChartXY ? scaledToAxis(*c.records, point + 1.0, true) : point + 1.0;
  return 1;
}
int label(void* ref, int row, int column, char* buffer, unsigned size, long) {
  const ChartData& c = chartOf(ref);
  return labelText(*c.records, c.data, row, column, buffer, size);
}
int noRole(void*, unsigned) { return 0; }
int numberText(void*, double value, char* buffer, long format) {
  DWORD flag = 0;
  if (FormatDouble(buffer, &flag, value, WORD(format)) == 0 && std::isfinite(value)) return 1;
  resourceText(28700, buffer, 16);
  return 0;
}
int textCopy(void*, char* source, char* target, int size) {
  if (size <= 0) return 1;
  std::snprintf(target, std::size_t(size), "%s", source ? source : "");
  return 1;
}
// The parts' fonts are the form's fonts, opened on its device at its zoom.
HFONT openFont(void* ref, int font, int angle) {
  const ChartData& c = chartOf(ref);
  return fonOpenRotFont(FontId(font), c.device, c.zoom, angle);
}
std::uint16_t fontType(void* ref, int font) {
  DWORD type = 0;
  fonGetFonttype(FontId(font), chartOf(ref).device, &type);
  return std::uint16_t(type);
}
int chartError(void*, int, RECT*) {
  OutputDebugStringA("Error from Graph Chart\r\n");
  return 1;
}

}  // namespace

namespace {
// Computes the chart of the records into the pixel rectangle and hands the computed chart to
// the step: false when the Graph has no chart (a type it does not take, fewer than two
// columns) or the chart engine refused it.
template <typename Step>
bool withChart(const Records& r, const Collected* data, HDC dc, const RECT& px, const Names* names, int device,
               long zoom, Step step) {
  const int type = r.chartType();
  const int columns = r.columnCount();
  if (!dc || !(chartCapabilities(type) & kCapAllowed) || columns < 2) return false;
  GraphRec* g = makeChart();
  if (!g) return false;
  g->setType(type);
  applyToChart(r, names, g);
  ChartData ref{&r, data, device, zoom};
  g->dataRef = &ref;
  g->cb.data = dataValue;
  g->cb.xyData = xValue;
  g->cb.label = label;
  g->cb.page = noRole;
  g->cb.realToStr = numberText;
  g->cb.expand = textCopy;
  g->cb.error = chartError;
  // Collected data bring their own series (a 2-D Summary one a group value).
  const int collectedSeries = data && data->perRow ? int(data->perRow) - (type == kChartXY ? 1 : 0) : 0;
  g->setNumSeries(collectedSeries > 0 ? collectedSeries : columns - 1);
  const int points = data ? int(data->points) : r.word(218);
  g->setNumData(data || points > 0 ? points : 10);
  // The device's text alignment is the form's: the chart's own is put back after it.
  const UINT align = GetTextAlign(dc);
  bool done = false;
  if (g->compute(dc, nullptr, &px, nullptr, openFont, fontType)) done = step(g);
  SetTextAlign(dc, align);
  deleteGRAPHREC(g);
  return done;
}
}  // namespace

bool drawChart(const Records& r, const Collected* data, HDC dc, const RECT& px, const Names* names, int device,
               long zoom, RECT* titleBox) {
  return withChart(r, data, dc, px, names, device, zoom, [titleBox](GraphRec* g) {
    if (titleBox) *titleBox = g->titleBox.rect;
    return g->draw(nullptr) != 0;
  });
}

bool plotFrameRect(const Records& r, const Collected* data, HDC dc, const RECT& px, RECT* out) {
  return withChart(r, data, dc, px, nullptr, 1, 1024, [out](GraphRec* g) {
    *out = g->plotFrame.rect;
    return true;
  });
}

}  // namespace layoutrt::graphrec
