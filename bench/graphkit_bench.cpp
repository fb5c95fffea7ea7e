// Charts on a 1600 x 1200 surface: a line chart of 16 series of 6 250 points, and a 3-D bar
// chart of 16 series of 500 points, each computed, drawn and hit-tested by the chart engine.
// The draws are set against cairo: stroking the same polylines without antialiasing, and
// filling the same projected faces of the bars. Each draw and its peer run in processes of
// their own, alternating (the alternating-process method of peer_run.h): a process sets its
// chart or shapes up, draws once to warm up, then a fixed number of times, and prints the
// processor time of one draw (the mean). The compute and hit-test figures, which have no peer,
// run in this process (Google Benchmark).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphkit/graphkit.h"
#include "gbench_rounds.h"
#include "peer_run.h"

// The engine's projection, for the peer to fill the faces the chart draws.
POINT projectPoint3d(const VIEW3D& v, int x, int y, int z, bool front);
int view3dWord(const VIEW3D& v, int offset);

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
  explicit Chart(int type = 5, int points = kPoints) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    g = newGRAPHREC(0);
    InitializeGraphRec(g, 1, "");
    ChangeGraphType(g, type);
    g->cb.data = wave;
    g->dataRef = g;
    g->setNumSeries(kSeries);
    g->setNumData(points);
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

void ChartHittest(benchmark::State& state) {
  Chart c;
  chartCompute(c.dc, nullptr, &c.r, c.g, nullptr);
  int series = 0, point = 0;
  // A point in the plot that no line passes: the whole series loop runs.
  POINT p{(c.g->plotFrame.rect.left + c.g->plotFrame.rect.right) / 2, c.g->plotFrame.rect.top + 2};
  for (auto _ : state) benchmark::DoNotOptimize(chartHittest(p, &series, &point, c.g, nullptr, c.dc));
}
BENCHMARK(ChartHittest)->Unit(benchmark::kMillisecond);

// The peer's polylines: the chart's own, in its pixel coordinates.
std::vector<std::vector<std::pair<double, double>>> ChartLines(Chart& c) {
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
  return lines;
}

// The 3-D bar chart: 16 rows of 500 boxes, each computed, drawn and hit-tested 100 times.
constexpr int kBoxes = 500;

void Chart3dCompute(benchmark::State& state) {
  Chart c(11, kBoxes);
  for (auto _ : state) benchmark::DoNotOptimize(chartCompute(c.dc, nullptr, &c.r, c.g, nullptr));
}
BENCHMARK(Chart3dCompute)->Unit(benchmark::kMillisecond)->Iterations(100);

void Chart3dHittest(benchmark::State& state) {
  Chart c(11, kBoxes);
  chartCompute(c.dc, nullptr, &c.r, c.g, nullptr);
  int series = 0, point = 0;
  // A corner of the plot that no box covers: every face is tested.
  POINT p{c.g->plotFrame.rect.left + 1, c.g->plotFrame.rect.top + 1};
  for (auto _ : state) benchmark::DoNotOptimize(chartHittest(p, &series, &point, c.g, nullptr, c.dc));
}
BENCHMARK(Chart3dHittest)->Unit(benchmark::kMillisecond)->Iterations(100);

// The peer's shapes: the front, right and top faces of the same boxes, projected as the chart
// projects them.
std::vector<std::vector<POINT>> ChartFaces(Chart& c) {
  chartCompute(c.dc, nullptr, &c.r, c.g, nullptr);
  const VIEW3D& v = c.g->view;
  int w = view3dWord(v, 132), d = view3dWord(v, 124), bw = c.g->bar.b0;
  const VALUEAXIS& a = c.g->valueAxis;
  std::vector<std::vector<POINT>> faces;
  EvenSpaces rows(0, d, kSeries);
  int r0 = rows.next(), r1 = rows.next();
  int rowOffset = (r1 - r0) * (256 - bw) / 512, rowBand = (r1 - r0) * bw / 256;
  rows.reset();
  for (int s = 0; s < kSeries; s++) {
    int yB = rows.next() + rowOffset, yF = yB + rowBand;
    EvenSpaces cols(0, w, kBoxes);
    int c0 = cols.next(), c1 = cols.next();
    int offset = (c1 - c0) * (256 - bw) / 512, band = (c1 - c0) * bw / 256;
    cols.reset();
    for (int p = 0; p < kBoxes; p++) {
      double value;
      wave(nullptr, p, s, &value);
      int x1 = cols.next() + offset, x2 = x1 + band;
      int zB = 0, zT = int(std::lround((value - a.minValue) * a.scale));
      auto P = [&](int x, int y, int z) { return projectPoint3d(v, x, y, z, false); };
      faces.push_back({P(x1, yF, zB), P(x2, yF, zB), P(x2, yF, zT), P(x1, yF, zT)});
      faces.push_back({P(x2, yF, zB), P(x2, yB, zB), P(x2, yB, zT), P(x2, yF, zT)});
      faces.push_back({P(x2, yF, zT), P(x2, yB, zT), P(x1, yB, zT), P(x1, yF, zT)});
    }
  }
  return faces;
}

// A cairo image surface the size of the chart's, drawn on without antialiasing.
struct CairoSurface {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  CairoSurface() {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
  }
  ~CairoSurface() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// The draws of one process: `draw` once to warm up, then `times` times; answers the processor
// seconds of one draw, the mean of those.
template <typename Draw>
double TimeDraws(int times, Draw draw) {
  draw();
  const double t0 = benchpeer::cpuSeconds();
  for (int i = 0; i < times; i++) draw();
  return (benchpeer::cpuSeconds() - t0) / times;
}

// The draws set against a peer: the chart engine's, and cairo's of the same shapes. Each is a
// --run part; `times` is the draws a process times (the 3-D chart's 100, as computed and
// hit-tested 100 times).
constexpr int kLineDraws = 50, kBarDraws = 100;

int RunPart(const char* part) {
  double seconds = -1;
  if (std::strcmp(part, "line-draw") == 0) {
    Chart c;
    chartCompute(c.dc, nullptr, &c.r, c.g, nullptr);
    seconds = TimeDraws(kLineDraws, [&] { benchmark::DoNotOptimize(chartDraw(nullptr, c.g, nullptr)); });
  } else if (std::strcmp(part, "line-cairo") == 0) {
    Chart c;
    const auto lines = ChartLines(c);
    CairoSurface k;
    seconds = TimeDraws(kLineDraws, [&] {
      for (const auto& line : lines) {
        cairo_move_to(k.cr, line[0].first, line[0].second);
        for (size_t i = 1; i < line.size(); i++) cairo_line_to(k.cr, line[i].first, line[i].second);
        cairo_stroke(k.cr);
      }
      cairo_surface_flush(k.surface);
    });
  } else if (std::strcmp(part, "bars-draw") == 0) {
    Chart c(11, kBoxes);
    chartCompute(c.dc, nullptr, &c.r, c.g, nullptr);
    seconds = TimeDraws(kBarDraws, [&] { benchmark::DoNotOptimize(chartDraw(nullptr, c.g, nullptr)); });
  } else if (std::strcmp(part, "bars-cairo") == 0) {
    Chart c(11, kBoxes);
    const auto faces = ChartFaces(c);
    CairoSurface k;
    seconds = TimeDraws(kBarDraws, [&] {
      for (const auto& f : faces) {
        cairo_move_to(k.cr, f[0].x, f[0].y);
        for (size_t i = 1; i < f.size(); i++) cairo_line_to(k.cr, f[i].x, f[i].y);
        cairo_close_path(k.cr);
        cairo_set_source_rgb(k.cr, 0, 0, 0.8);
        cairo_fill_preserve(k.cr);
        cairo_set_source_rgb(k.cr, 0, 0, 0);
        cairo_stroke(k.cr);
      }
      cairo_surface_flush(k.surface);
    });
  } else {
    std::fprintf(stderr, "graphkit_bench: no part %s (line-draw, line-cairo, bars-draw, bars-cairo)\n", part);
    return 2;
  }
  std::printf("%.6f\n", seconds);
  return 0;
}

}  // namespace

// graphkit_bench [rounds] [--benchmark_... options]: the compute and hit-test figures in this
// process, then each draw against cairo by the alternating-process method.
// graphkit_bench --run <part>: one process of a draw (line-draw, line-cairo, bars-draw,
// bars-cairo).
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc != 3) {
      std::fprintf(stderr, "usage: graphkit_bench --run line-draw|line-cairo|bars-draw|bars-cairo\n");
      return 2;
    }
    return RunPart(argv[2]);
  }
  int rounds = 0;
  if (!benchpeer::runInProcessFigures(argc, argv, "graphkit_bench", &rounds)) return 2;

  const std::string self = benchpeer::selfPath();
  struct Comparison {
    const char *title, *part, *peer, *peerName;
  };
  const Comparison comparisons[] = {
      {"line chart of 16 x 6 250 points drawn, against cairo stroking the same polylines", "line-draw", "line-cairo",
       "cairo stroke"},
      {"3-D bar chart of 16 x 500 bars drawn, against cairo filling the same projected faces (aim: at most 3)",
       "bars-draw", "bars-cairo", "cairo faces"},
  };
  std::printf("\ndraws against cairo: processor time of one draw (the mean of %d for the line chart, of %d "
              "for the bars, after one to warm up), %d alternating rounds\n",
              kLineDraws, kBarDraws, rounds);
  bool all = true;
  for (const Comparison& c : comparisons) {
    const benchpeer::Alternation a = benchpeer::alternate({{self, "--run", c.part}, {self, "--run", c.peer}}, rounds);
    std::printf("%s\n", c.title);
    benchpeer::printAlternation(a, {"chart engine", c.peerName});
    std::fflush(stdout);
    all = all && a.times[0].runs == rounds && a.times[1].runs == rounds;
  }
  return all ? 0 : 1;
}
