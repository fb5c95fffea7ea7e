// The Graph tests' fixtures: charts of sample records, Graphs drawn through their form into a
// bitmap, and Graphs bound to the orders table.
#pragma once
#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <span>
#include <vector>
#include "datafixture.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "layoutrt/listbutton.h"
#include "objsvc/methods.h"
#include "graphrecords.h"
#include "layoutrt/records.h"
#include "picturefile.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/field.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/runmode.h"
#include "objsvc/aggregate.h"
#include "uidriver/uidriver.h"

namespace graphdraw_test {

using namespace docfile_test;
namespace gr = layoutrt::graphrec;

// The records of a new Graph of a type and column count, automatic scales and four points.
inline gr::Records chart(int type, int columns) {
  gr::Records r = gr::newRecords();
  r.main[9] = std::uint8_t(type);
  r.setColumnCount(std::uint16_t(columns));
  r.main[30] = 1;                      // Tabular
  r.main[94] = r.main[138] = 1;        // automatic scales
  r.main[218] = 4;                     // four points
  std::memset(r.main.data(), 0xFF, 4);  // no colour
  r.main[11] = 5;                      // no frame
  return r;
}

inline void manualScale(gr::Records& r, std::size_t axis, double low, double high) {
  r.main[axis] = 0;
  std::memcpy(r.main.data() + axis + 4, &low, 8);
  std::memcpy(r.main.data() + axis + 12, &high, 8);
}


// Graphs drawn through their form into a bitmap.
class GraphPicture : public data_test::DataTest {
 protected:
  // A Graph of 216 x 144 points on the page, holding the records.
  UIObject* graphOn(UIObject* page, const gr::Records* r) {
    UIObject* graph = add(page, "Graph", "Chart1");
    graph->left = graph->top = 0;
    graph->width = 4320;
    graph->height = 2880;
    if (r) {
      const Bytes bytes = intoMemory([&](BIOSTRUCT* s) {
        EXPECT_EQ(0, gr::writeRecords(s, *r, true));
        const std::uint8_t end[] = {0, 0, 4, 0};  // the end record
        EXPECT_EQ(0, bioWrite(s, end, sizeof end));
      });
      FMsetKeptBytes(graph, bytes.data(), bytes.size());
    }
    return graph;
  }
  // The pixels of the Graph drawn alone, row by row.
  static std::vector<COLORREF> pixels(UIManager* d, UIObject* graph) {
    HBITMAP picture = nullptr;
    EXPECT_EQ(0, FMobjectsToBitmap(d, &picture, 1, &graph));
    std::vector<COLORREF> out;
    if (!picture) return out;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 288; ++x) out.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    return out;
  }
  // The distinct colours inside a design Graph of the records (its design frame left out).
  std::set<COLORREF> colours(const gr::Records* r) {
    UIManager* d = newDocument();
    UIObject* graph = graphOn(add(d, "Page", "Page1"), r);
    const auto all = pixels(d, graph);
    std::set<COLORREF> seen;
    for (std::size_t y = 10; y < 182 && !all.empty(); ++y)
      for (std::size_t x = 10; x < 278; ++x) seen.insert(all[y * 288 + x]);
    return seen;
  }
};

// Graphs over the orders table: column 0 the order's name, column 1 its number.
class GraphData : public GraphPicture {
 protected:
  UIManager* formOver(const char* table) {
    UIManager* d = Form(table);
    FMrecord(d)->dataModel->linkId = 1;
    page = add(d, "Page", "Page1");
    return d;
  }
  UIObject* page = nullptr;
  static gr::Records boundChart(int type, int minX, int maxX, std::uint16_t labelField = 2, std::uint16_t valueField = 1) {
    gr::Records r = chart(type, 2);
    r.main[18] = std::uint8_t(minX);
    r.main[20] = std::uint8_t(maxX);
    r.bindings = {{0, 1, 8, labelField, 0, 0}, {1, 1, 4, valueField, 0, 0}};
    return r;
  }
  static std::vector<std::string> labels(const gr::Collected& c) { return c.labels; }
  // A long field of a table's first record changed through the engine, behind the form's back.
  bool changeFirstRecord(const char* table, WORD field, LONG value) {
    hZqeCur cur = 0;
    if (ZqeOpenTable(db, Path(table).c_str(), "", "", "", 0, 0, 0, 0, 0, nullptr, &cur) != ZQE_OK) return false;
    ZqeCursorProps props{};
    ZqeGetCursorProps(cur, &props);
    std::vector<BYTE> rec(props.recBufSize);
    const bool done = ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK &&
                      ZqePutField(cur, field, rec.data(), &value) == ZQE_OK &&
                      ZqeModifyRecord(cur, rec.data(), 1) == ZQE_OK;
    ZqeCloseCursor(&cur);
    return done;
  }
  static std::vector<double> values(const gr::Collected& c) { return c.values; }
};

}  // namespace graphdraw_test
