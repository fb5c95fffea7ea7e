// A line chart of 16 series of 6 250 points on a 1600 x 1200 surface: compute, draw and a
// hit-test of the chart engine, and cairo stroking the same polylines without antialiasing.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "graphkit/graphkit.h"

namespace {

constexpr int kSeries = 16, kPoints = 6250, kWidth = 1600, kHeight = 1200;

int wave(void*, unsigned point, unsigned series, double* v) {
  *v = 50 + 40 * std::sin(point * 0.01 + series) + series;
  return 1;
}

struct Chart {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  GraphRec* g;
  RECT r{0, 0, kWidth, kHeight};
  Chart() {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    g = newGRAPHREC(0);
    InitializeGraphRec(g, 1, "");
    ChangeGraphType(g, 5);
    g->cb.data = wave;
    g->dataRef = g;
    g->setNumSeries(kSeries);
    g->setNumData(kPoints);
    for (int i = 0; i < 16; i++) g->legendSymbol[i] = 1;  // lines without markers
  }
  ~Chart() {
    SetGRAPHREC(nullptr);
    deleteGRAPHREC(g);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void ChartCompute(benchmark::State& state) {
  Chart c;
  for (auto _ : state) benchmark::DoNotOptimize(chartCompute(c.dc, nullptr, &c.r, c.g, nullptr));
}
BENCHMARK(ChartCompute)->Unit(benchmark::kMillisecond);

void ChartDraw(benchmark::State& state) {
  Chart c;
  chartCompute(c.dc, nullptr, &c.r, c.g, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(chartDraw(nullptr, c.g, nullptr));
}
BENCHMARK(ChartDraw)->Unit(benchmark::kMillisecond);

void ChartHittest(benchmark::State& state) {
  Chart c;
  chartCompute(c.dc, nullptr, &c.r, c.g, nullptr);
  int series = 0, point = 0;
  // A point in the plot that no line passes: the whole series loop runs.
  POINT p{(c.g->plotFrame.rect.left + c.g->plotFrame.rect.right) / 2, c.g->plotFrame.rect.top + 2};
  for (auto _ : state) benchmark::DoNotOptimize(chartHittest(p, &series, &point, c.g, nullptr, c.dc));
}
BENCHMARK(ChartHittest)->Unit(benchmark::kMillisecond);

// The peer: the same polylines, in the chart's own pixel coordinates, stroked by cairo.
void CairoStroke(benchmark::State& state) {
  Chart c;
  chartCompute(c.dc, nullptr, &c.r, c.g, nullptr);
  const RECT& f = c.g->plotFrame.rect;
  std::vector<std::vector<std::pair<double, double>>> lines(kSeries);
  const VALUEAXIS& a = c.g->valueAxis;
  for (int s = 0; s < kSeries; s++) {
    EvenSpaces slots(f.left, f.right, kPoints);
    int x0 = slots.next(), half = (slots.peek() - x0) / 2;
    slots.reset();
    for (int p = 0; p < kPoints; p++) {
      double v;
      wave(nullptr, p, s, &v);
      lines[s].push_back({double(slots.next() + half), std::round((v - a.minValue) * a.scale) + a.pixelLow});
    }
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  for (auto _ : state) {
    for (const auto& line : lines) {
      cairo_move_to(cr, line[0].first, line[0].second);
      for (size_t i = 1; i < line.size(); i++) cairo_line_to(cr, line[i].first, line[i].second);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(CairoStroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
