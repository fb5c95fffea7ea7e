// 3-D ribbons and row areas: each series' line given depth in its own row of the 3-D box, as
// flat ribbons (type 12) or as slabs standing on the floor (type 29). The line routine of the
// 2-D charts draws them through move and line primitives that project its segments.
#include <cstring>
#include <vector>

#include "chartctx.h"
#include "engine.h"

namespace gkribbon3d {

// The row being drawn, the previous point of its line and the face a hit found.
int yF = 0, yB = 0, x0 = 0, z0 = 0;
int faceCode = 0;
const SD_ATTRAREA* rowArea = nullptr;

int remember(int x, int z) {
  x0 = x;
  z0 = z;
  return 0;
}

int ribbonLine(int x, int z) {
  POINT q[4] = {P(x0, yF, z0), P(x, yF, z), P(x, yB, z), P(x0, yB, z0)};
  remember(x, z);
  return gkPrim().polygon(q, 4);
}

// The series area shaded, solid, for the faces of the slabs.
struct Shaded {
  SD_ATTRAREA area;
  Shaded(const SD_ATTRAREA& a, int k) : area(a) {
    area.color = gkShadeArea(&a, k);
    area.hsfx = 0;
    area.pattern = 1;
  }
};

int rowAreaLine(int x, int z) {
  Shaded top(*rowArea, 192);
  gkPrim().setArea(&top.area);
  POINT q[4] = {P(x0, yF, z0), P(x, yF, z), P(x, yB, z), P(x0, yB, z0)};
  bool hit = false;
  if (gkPrim().polygon(q, 4)) {
    faceCode = 4;
    hit = true;
  } else {
    gkPrim().setArea(rowArea);
    POINT f[4] = {P(x0, yF, z0), P(x, yF, z), P(x, yF, 0), P(x0, yF, 0)};
    if (gkPrim().polygon(f, 4)) {
      faceCode = 1;
      hit = true;
    }
  }
  remember(x, z);
  return hit;
}

int fontAscent() {
  const TEXTMETRICA* tm = gkDevice()->qcGetTextMetrics();
  return tm ? tm->tmAscent : 0;
}

// The labels of a series above its points in the middle of its row.
bool rowLabels(int s, int* outPoint) {
  GraphRec* g = G();
  int ns = std::max(g->numSeries(), 1), nd = std::max(g->numData(), 1);
  int per = world(124) / ns, slot = world(132) / nd, x = slot / 2, y = per / 2 + s * per;
  bool hit = false;
  for (int j = 0; j < g->numData(); j++, x += slot) {
    int z;
    if (!gkValueToPixel(j, s, &z)) continue;
    char text[40];
    if (!g->getLabel(j, s, text, 39, g->dataLabels.labelFormat)) continue;
    text[39] = 0;
    POINT p = P(x, y, z);
    if (gkPrim().text(p.x, p.y - fontAscent(), text, int(strlen(text)))) {
      hit = true;
      *outPoint = j;
    }
  }
  return hit;
}

// The world box stands in for the plot rectangle; the move and line primitives project.
struct RowPass {
  RECT kept;
  int (*move)(int, int), (*line)(int, int);
  UINT oldAlign = 0;
  bool labels;
  explicit RowPass(int (*l)(int, int)) : kept(G()->plotFrame.rect), move(gkPrim().moveTo), line(gkPrim().lineTo) {
    G()->plotFrame.rect = {0, world(128), world(132), 0};
    gkPrim().moveTo = remember;
    gkPrim().lineTo = l;
    labels = G()->dataLabels.showDataLabels != 0;
    if (labels) {
      gkPrim().setText(&G()->dataLabels.labelText);
      oldAlign = gkDevice()->qcSetTextAlign(TA_CENTER);
    }
  }
  ~RowPass() {
    if (labels) gkDevice()->qcSetTextAlign(oldAlign);
    gkPrim().moveTo = move;
    gkPrim().lineTo = line;
    G()->plotFrame.rect = kept;
  }
};

struct Hit {
  int series = -1, point = 0, code = 0;
};

// Every series in its row from the back to the front; the slabs also close their last point.
Hit rows(bool slabs) {
  GraphRec* g = G();
  int ns = g->numSeries(), nd = g->numData();
  Hit hit;
  if (ns <= 0 || nd <= 0) return hit;
  RowPass pass(slabs ? rowAreaLine : ribbonLine);
  std::vector<int> starts;
  EvenSpaces e(0, world(124), ns);
  for (int k = 0; k < ns; k++) starts.push_back(e.next());
  starts.push_back(world(124));
  EvenSpaces back(world(132), 0, nd);
  int a = back.next(), b = back.next();
  int xEnd = nd >= 2 ? b + (a - b) / 2 : world(132) / 2;
  for (int i = 0; i < ns; i++) {
    yB = starts[size_t(i)];
    yF = starts[size_t(i) + 1];
    int k = (g->reverseSeries ? ns - 1 - i : i) & 15;
    SD_ATTRAREA& area = g->seriesArea[k];
    rowArea = &area;
    gkPrim().setArea(&area);
    SD_ATTRLINE& line = g->seriesLine[i & 15];
    SD_ATTRLINE kept = line;
    line = {area.borderStyle, area.borderWidth, area.borderColor};
    gkSetSeriesScale(i, g->valueAxis);
    faceCode = 0;
    int point = 0;
    if (gkDrawSeriesLine(i, &point)) hit = {i, point, slabs ? faceCode : 0};
    int z;
    if (slabs && gkValueToPixel(nd - 1, i, &z)) {
      Shaded end(area, 128);
      gkPrim().setArea(&end.area);
      POINT q[4] = {P(xEnd, yB, 0), P(xEnd, yB, z), P(xEnd, yF, z), P(xEnd, yF, 0)};
      if (gkPrim().polygon(q, 4)) hit = {i, nd - 1, 3};
    }
    if (pass.labels && rowLabels(i, &point)) hit = {i, point, 7};
    line = kept;
  }
  return hit;
}

void computeRows() {
  if (G()->numData() < 2) setChartError(0xFF0C);
  gkCompute3d(true);
}

void drawRibbons() { rows(false); }
void drawRowAreas() {
  if (G()->numData() < 2) setChartError(0xFF0C);
  rows(true);
}

int answer(const Hit& h, int* series, int* point, int tag) {
  GraphRec* g = G();
  int s = h.series & 15;
  *series = g->reverseSeries ? g->numSeries() - 1 - s : s;
  *point = h.point;
  return h.code == 7 ? 45 : tag;
}

int hitRibbons(int x, int y, int* series, int* point) {
  Hit h = rows(false);
  if (h.series >= 0) return answer(h, series, point, 17);
  return gkHitParts3d(x, y, series, point);
}

int hitRowAreas(int x, int y, int* series, int* point) {
  Hit h = rows(true);
  if (h.series >= 0) return answer(h, series, point, 43);
  return gkHitParts3d(x, y, series, point);
}

// The handles of a series at its first and last points: the two edges of its row, or its label.
int rowNibs(POINT* p, int* count, int kind, int series, int point, int seriesKind) {
  GraphRec* g = G();
  if (kind != seriesKind && kind != 45 && kind != 48) return gkNibs3d(p, count, kind, series, point);
  *count = 0;
  int ns = g->numSeries(), nd = g->numData();
  if (ns <= 0 || nd <= 0 || series < 0 || series >= ns) return 0;
  int s = g->reverseSeries ? ns - 1 - series : series;
  RECT kept = g->plotFrame.rect;
  g->plotFrame.rect = {0, world(128), world(132), 0};
  gkSetSeriesScale(s, g->valueAxis);
  if (kind == 45) gkPrim().setText(&g->dataLabels.labelText);
  int per = world(124) / ns, slot = world(132) / nd, x = slot / 2, y0 = s * per;
  int ends[2] = {0, nd - 1};
  for (int k = 0; k < (nd >= 2 ? 2 : 1); k++) {
    int i = ends[k], z, px = x + i * slot;
    if (!gkValueToPixel(i, s, &z)) continue;
    if (kind == 45) {
      POINT q = P(px, y0 + per / 2, z);
      p[(*count)++] = {q.x, q.y - fontAscent() / 2};
    } else {
      p[(*count)++] = P(px, y0, z);
      p[(*count)++] = P(px, y0 + per, z);
    }
  }
  g->plotFrame.rect = kept;
  return *count ? 1 : 0;
}
int ribbonNibs(POINT* p, int* count, int kind, int series, int point) {
  return rowNibs(p, count, kind, series, point, 17);
}
int rowAreaNibs(POINT* p, int* count, int kind, int series, int point) {
  return rowNibs(p, count, kind, series, point, 43);
}

}  // namespace gkribbon3d

void gkBindRibbons3d(int type, ChartDescriptor& d) {
  using namespace gkribbon3d;
  d.compute = computeRows;
  d.draw1 = gkDrawWalls3d;
  d.draw2 = gkDrawWallAxes3d;
  d.begin = gkBegin3d;
  d.end = gkEnd3d;
  d.hit2 = undecided;
  if (type == 12) {
    d.draw3 = drawRibbons;
    d.nibs = ribbonNibs;
    d.hit1 = hitRibbons;
  } else {
    d.draw3 = drawRowAreas;
    d.nibs = rowAreaNibs;
    d.hit1 = hitRowAreas;
  }
}
