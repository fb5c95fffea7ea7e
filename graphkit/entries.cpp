// The plain C entry points of the chart engine: thin wrappers round the chart record with a
// fixed argument order and the handling of null charts.
#include <cstring>
#include <new>

#include "engine.h"

int OpenGraphDLL(int) { return 1; }
int CloseGraphDLL() { return 1; }

char* GetMossgroveVersion(char* buffer) {
  memcpy(buffer, "Mossgrove 20", 13);
  return buffer;
}

GraphRec* newGRAPHREC(int) {
  return new GraphRec();  // null when memory is short (the record's allocator does not throw)
}

void deleteGRAPHREC(GraphRec* g) {
  if (!g) return;
  // A deleted current chart leaves no current chart or device behind.
  if (gkEngine().chart == g) {
    gkEngine().chart = nullptr;
    gkEngine().device = nullptr;
  }
  delete g;
}

int SizeofGraphRec() { return int(sizeof(GraphRec)); }

GraphRec* CopyGraphRec(GraphRec* to, GraphRec* from) {
  if (to && from) *to = *from;
  return from;
}

GraphRec* ChangeGraphType(GraphRec* g, int type) {
  if (g) g->setType(type);
  return g;
}

void GetGraphExtent(GraphRec* g, RECT* out) {
  (void)g;  // the extent routines read the current chart
  if (!out) return;
  GraphRec* c = gkChart();
  *out = c ? c->getGraphExtent() : RECT{};
}

int chartCompute(HDC dc, void*, const RECT* r, GraphRec* g, const RECT* r2) {
  return g ? g->compute(dc, nullptr, r, r2, nullptr, nullptr) : 0;
}

int chartDraw(void*, GraphRec* g, HRGN clip) { return g ? g->draw(clip) : 0; }

int chartHittest(POINT p, int* series, int* point, GraphRec* g, void*, HDC dc) {
  return g ? g->hittest(p, series, point, dc) : 0;
}

char* GetGraphPtr(GraphRec* g, const tagGRAPHOBJECT* o, int* index) { return g ? g->getDataPtr(o, index) : nullptr; }

int GetGraphNibs(GraphRec* g, int tag, int series, int point, POINT* nibs, int* count) {
  if (!g) {
    if (count) *count = 0;
    return 0;
  }
  return g->getNibs(tag, series, point, nibs, count);
}

GraphRec* GetGRAPHREC() { return gkChart(); }

void SetGRAPHREC(GraphRec* g) {
  if (g) {
    g->becomeCurrent(0);
  } else {
    gkEngine().chart = nullptr;
    gkEngine().device = nullptr;
  }
}

void InitializeGraphRec(GraphRec* g, int colorFlag, const char* face) {
  if (g) g->init(colorFlag, face);
}
