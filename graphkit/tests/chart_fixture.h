// The fixture of the drawing tests: a chart over a table of values drawn on a memory bitmap,
// and the comparison of the bitmap with a reference picture.
#pragma once
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine.h"
#include "testsupport/canvas.h"
#include "win32/testhooks.h"

namespace chart_fixture {

// A 32-bit top-down bitmap selected into a memory context, magenta where nothing is drawn.
constexpr uint32_t kNotDrawn = 0x00FF00FFu;
struct Surface : vrtest::Canvas {
  Surface(int width, int height) : Canvas(width, height, kNotDrawn) {}
};

inline std::vector<std::vector<double>> values;
inline int tableData(void*, unsigned p, unsigned s, double* v) {
  if (s >= values.size() || p >= values[s].size() || std::isnan(values[s][p])) return 0;
  *v = values[s][p];
  return 1;
}
inline int names(void*, int first, int second, char* buffer, unsigned size, long) {
  if (first == -1) return snprintf(buffer, size, "Series %d", second) > 0;
  if (first == -2) return snprintf(buffer, size, "C%d", second) > 0;
  return 0;
}
inline std::vector<int> reported;
inline int recordError(void* ref, int code, RECT* where) {
  reported.push_back(code);
  return gkErrorBox(ref, code, where);
}

struct Draw : ::testing::Test {
  GraphRec g;
  Surface s{400, 300};
  RECT r{0, 0, 400, 300};
  void SetUp() override {
    gkResetEngine();
    reported.clear();
    g.init(1, "");
    g.cb.data = tableData;
    g.cb.label = names;
    g.cb.error = recordError;
    values = {{10, 40, 20}, {30, 5, 25}};
    g.setNumSeries(2);
    g.setNumData(3);
    g.dataRef = &values;  // counts come from the host
  }
  void TearDown() override { gkResetEngine(); }
};

// The share of pixels that may differ from a reference picture, so that a font library's hinting
// of a glyph edge does not fail the comparison; a part drawn in the wrong place or colour does.
constexpr double kPictureTolerance = 0.003;

// A picture's pixels as RGB bytes; false (with a failure) when it is missing, unreadable or of
// another size.
inline bool readPicture(const std::string& path, int w, int h, std::vector<uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "no picture " << path;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (int(image.width) != w || int(image.height) != h ||
      !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    ADD_FAILURE() << "unreadable or resized picture " << path;
    return false;
  }
  return true;
}

// The number of pixels in which two RGB pictures of one size differ.
inline int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int diff = 0;
  for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
    diff += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return diff;
}

// Pictures of whole charts against the references kept beside the tests (GK_UPDATE_PICTURES=1
// writes them anew).
struct Pictures : Draw {
  // The share of pixels that differ from the reference, 1 when there is none to compare with.
  double differs(const char* name) {
    std::string path = std::string(GK_PICTURES_DIR) + "/" + name + ".png";
    if (getenv("GK_UPDATE_PICTURES")) {
      mkdir(GK_PICTURES_DIR, 0755);
      EXPECT_TRUE(vrplat::SaveBitmapPng(s.bitmap, path.c_str())) << path;
    }
    std::vector<uint8_t> ref;
    if (!readPicture(path, s.w, s.h, ref)) return 1;
    std::vector<uint8_t> drawn(ref.size());
    for (int y = 0; y < s.h; y++)
      for (int x = 0; x < s.w; x++) {
        uint32_t c = s.At(x, y);
        uint8_t* q = &drawn[size_t(y * s.w + x) * 3];
        q[0] = GetRValue(c), q[1] = GetGValue(c), q[2] = GetBValue(c);
      }
    int diff = differingPixels(drawn, ref);
    double share = double(diff) / (s.w * s.h);
    if (share > kPictureTolerance) {
      std::string out = testing::TempDir() + name + ".png";
      vrplat::SaveBitmapPng(s.bitmap, out.c_str());
      ADD_FAILURE() << name << ": " << diff << " pixels differ from the reference; this drawing is " << out;
    }
    return share;
  }
  void draw() {
    ASSERT_EQ(chartCompute(s.dc, nullptr, &r, &g, nullptr), 1);
    ASSERT_EQ(chartDraw(nullptr, &g, nullptr), 1);
  }
  void clear() { s.Clear(); }
};

// A recording primitive set: every call of a pass through the primitives is kept (with the area
// and line attributes last selected) and passed on to the set it replaced.
struct Call {
  char kind;  // b box, m move, l line, t text, p polygon, i pie, e ellipse, k marker, y polyline
  RECT rect;
  std::vector<POINT> points;
  std::string text;
  const SD_ATTRAREA* area;
  SD_ATTRLINE line;
};
inline std::vector<Call> calls;
inline GKPrimitives passedOn;
inline const SD_ATTRAREA* lastArea = nullptr;
inline SD_ATTRLINE lastLine{5, 0, 0};
inline void keep(char kind, RECT r, std::vector<POINT> p = {}, std::string t = {}) {
  calls.push_back({kind, r, std::move(p), std::move(t), lastArea, lastLine});
}
inline void recordPrimitives(GKPrimitives& p) {
  passedOn = p;
  p.box = +[](const RECT* r) {
    keep('b', *r);
    return passedOn.box(r);
  };
  p.moveTo = +[](int x, int y) {
    keep('m', {}, {{x, y}});
    return passedOn.moveTo(x, y);
  };
  p.lineTo = +[](int x, int y) {
    keep('l', {}, {{x, y}});
    return passedOn.lineTo(x, y);
  };
  p.text = +[](int x, int y, const char* s, int n) {
    keep('t', {}, {{x, y}}, std::string(s, size_t(n)));
    return passedOn.text(x, y, s, n);
  };
  p.marker = +[](int shape, int x, int y, int size) {
    keep('k', {shape, size, 0, 0}, {{x, y}});
    return passedOn.marker(shape, x, y, size);
  };
  p.polygon = +[](const POINT* q, int n) {
    keep('p', {}, std::vector<POINT>(q, q + n));
    return passedOn.polygon(q, n);
  };
  p.pie = +[](int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    keep('i', {l, t, r, b}, {{x1, y1}, {x2, y2}});
    return passedOn.pie(l, t, r, b, x1, y1, x2, y2);
  };
  p.ellipse = +[](int l, int t, int r, int b) {
    keep('e', {l, t, r, b});
    return passedOn.ellipse(l, t, r, b);
  };
  p.polyline = +[](const POINT* q, int n, int* index) {
    keep('y', {}, std::vector<POINT>(q, q + n));
    return passedOn.polyline(q, n, index);
  };
  p.setArea = +[](const SD_ATTRAREA* a) {
    lastArea = a;
    return passedOn.setArea(a);
  };
  p.setLine = +[](const SD_ATTRLINE* l) {
    lastLine = *l;
    return passedOn.setLine(l);
  };
}
// Records the calls of the passes while it lives.
struct Recording {
  Recording() {
    calls.clear();
    lastArea = nullptr;
    lastLine = {5, 0, 0};
    gkEngine().primitivesInstalled = recordPrimitives;
  }
  ~Recording() { gkEngine().primitivesInstalled = nullptr; }
  // The boxes filled with one of the chart's series areas, with the slot of that area.
  std::vector<std::pair<RECT, int>> seriesBoxes(const GraphRec& g) const {
    std::vector<std::pair<RECT, int>> out;
    for (const Call& c : calls)
      if (c.kind == 'b' && c.area >= g.seriesArea && c.area < g.seriesArea + GK_SLOTS)
        out.push_back({c.rect, int(c.area - g.seriesArea)});
    return out;
  }
};

}  // namespace chart_fixture
