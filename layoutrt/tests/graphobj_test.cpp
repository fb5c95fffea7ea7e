// Graphs in form documents: their records written, read back through the record codec and
// written again unchanged; a damaged Graph refused without losing the rest of the form; an
// older Graph written back in the current layout. The Graph's properties over its records.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "docfixture.h"
#include "graphkit/graphkit.h"
#include "graphrecords.h"
#include "layoutrt/field.h"
#include "objsvc/props.h"

namespace graphobj_test {
namespace {

using namespace docfile_test;
namespace gr = layoutrt::graphrec;

// One short record: tag, length with the head, body.
void record(Bytes& out, std::uint16_t tag, const Bytes& body) {
  const std::size_t n = body.size() + 4;
  out.insert(out.end(), {std::uint8_t(tag), std::uint8_t(tag >> 8), std::uint8_t(n), std::uint8_t(n >> 8)});
  out.insert(out.end(), body.begin(), body.end());
}

// A bound three-column Graph with texts and a string-list id, as the codec writes it, with the
// end record.
Bytes graphRecords() {
  Bytes out;
  Bytes main(gr::kMainSize);
  for (std::size_t i = 0; i < main.size(); ++i) main[i] = std::uint8_t(i * 7 + 1);
  main[22] = 3, main[23] = 0, main[30] = 1;
  // Font and format ids are the document catalogs' (mapped when read): none here.
  for (std::size_t at : {41, 47, 64, 88, 94 + 30, 94 + 32, 94 + 38, 138 + 30, 138 + 32, 138 + 38, 86})
    main[at] = main[at + 1] = 0;
  record(out, gr::kTagMain, main);
  record(out, gr::kTagLabelFormat, {2, 1});
  Bytes series(gr::kSeriesCount * gr::kSeriesEntry);
  for (std::size_t i = 0; i < series.size(); ++i) series[i] = std::uint8_t(i * 13 + 5);
  record(out, gr::kTagSeries, series);
  Bytes sizes;
  for (std::uint8_t n = 0; n < gr::kSeriesCount; ++n) sizes.insert(sizes.end(), {std::uint8_t(100 + n), 0});
  record(out, gr::kTagMarkerSizes, sizes);
  const char pool[] = "\0Sales\0Month\0";
  record(out, gr::kTagTextPool, Bytes(pool, pool + sizeof pool - 1));
  Bytes ids(gr::kStringIds * 4);
  ids[16] = 0xC3, ids[17] = 0xB2, ids[18] = 0xA1;
  record(out, gr::kTagStringIds, ids);
  record(out, gr::kTagTextOffsets, {1, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  record(out, gr::kTagBinding, {0, 0, 2, 2, 0, 1, 0, 0, 0});
  record(out, gr::kTagBinding, {1, 0, 2, 6, 0, 3, 0, 1, 0});
  record(out, 0, {});
  return out;
}

class GraphDocument : public DocFileBase {
 protected:
  // A form whose page holds a Graph with the given records and a box after it.
  UIManager* form(const Bytes& records, bool asCreated = false) {
    UIManager* d = newDocument();
    UIObject* page = add(d, "Page", "Page1");
    UIObject* graph = add(page, "Graph", "Chart1");
    if (!asCreated) FMsetKeptBytes(graph, records.data(), records.size());
    add(page, "Box", "After");
    return d;
  }
  static std::vector<UIObject*> onPage(UIManager* d) { return d ? children(static_cast<UIContainer*>(d)->first) : std::vector<UIObject*>{}; }
};

TEST_F(GraphDocument, AGraphIsWrittenAndReadBackByteForByte) {
  EXPECT_EQ(11, FMgetLoadVersion(kFMTypeGraph));
  const Bytes first = write(form(graphRecords()));
  UIManager* back = read(first);
  ASSERT_TRUE(back) << FMlastReadError();
  const auto objects = onPage(back);
  ASSERT_EQ(2u, objects.size());
  EXPECT_STREQ("Graph", objects[0]->cls->className);
  EXPECT_EQ("After", nameOf(objects[1]));
  const Bytes second = write(back);
  EXPECT_EQ(first, second) << difference(first, second);

  // A Graph of a later version skips a record it does not know and writes itself without it.
  Bytes withUnknown = graphRecords();
  Bytes extra;
  record(extra, 60, {1, 2, 3});
  withUnknown.insert(withUnknown.end() - 4, extra.begin(), extra.end());
  UIClassInfo* graph = FindUIClassInfo("Graph");
  graph->version = 12;
  const Bytes later = write(form(withUnknown));
  graph->version = 11;
  UIManager* skipped = read(later);
  ASSERT_TRUE(skipped) << FMlastReadError();
  const Bytes rewritten = write(skipped);
  EXPECT_EQ(first, rewritten) << difference(first, rewritten);
}

TEST_F(GraphDocument, ADamagedGraphIsRefusedAndTheRestOfTheFormLoads) {
  const Bytes good = graphRecords();
  struct Case {
    const char* what;
    Bytes records;
  };
  std::vector<Case> cases;
  {
    Bytes b(good.begin(), good.end() - 4);
    record(b, gr::kTagMarkerSizes, Bytes(30));
    record(b, 0, {});
    cases.push_back({"marker sizes of the wrong size", b});
  }
  {
    Bytes b(good.begin(), good.end() - 4);
    record(b, gr::kTagBinding, {7, 0, 2, 2, 0, 1, 0, 0, 0});
    record(b, 0, {});
    cases.push_back({"a binding beyond the columns", b});
  }
  {
    Bytes b(good.begin(), good.end() - 4);
    record(b, 60, {1});
    record(b, 0, {});
    cases.push_back({"an unknown tag at version 11", b});
  }
  {
    Bytes b = good;
    b.resize(b.size() - 4);
    b.insert(b.end(), {23, 0, 0x40, 0});  // a record claiming more than the object holds
    cases.push_back({"a record cut short", b});
  }
  // What the same form writes when its Graph is a new one: a refused Graph is read as made.
  const Bytes empty = write(form({}, true));
  for (const Case& c : cases) {
    ClearErrorStack(app);
    UIManager* d = read(write(form(c.records)));
    ASSERT_TRUE(d) << c.what << ": " << FMlastReadError();
    const auto objects = onPage(d);
    ASSERT_EQ(2u, objects.size()) << c.what;
    EXPECT_STREQ("Graph", objects[0]->cls->className) << c.what;
    EXPECT_EQ("After", nameOf(objects[1])) << c.what;
    const Bytes again = write(d);
    EXPECT_EQ(empty, again) << c.what << ": the refused Graph keeps none of its records, it is a new Graph: " << difference(empty, again);
  }
}

// The records of an older Graph: main settings and series entries of the version's size with
// distinct bytes, a point count at the main record's end, and the records of the current
// layout that the older versions share.
Bytes olderRecords(int version, std::size_t mainSize, std::size_t seriesSize) {
  Bytes out;
  Bytes main(mainSize);
  for (std::size_t i = 0; i < main.size(); ++i) main[i] = std::uint8_t(i * 11 + 3);
  main[22] = 2, main[23] = 0, main[30] = 1;
  main[mainSize - 2] = 0x21, main[mainSize - 1] = 0x43;
  record(out, gr::kTagMain, main);
  Bytes series(seriesSize);
  for (std::size_t i = 0; i < series.size(); ++i) series[i] = std::uint8_t(i * 5 + version);
  record(out, gr::kTagSeries, series);
  const char pool[] = "\0Old\0";
  record(out, gr::kTagTextPool, Bytes(pool, pool + sizeof pool - 1));
  record(out, gr::kTagTextOffsets, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  record(out, 0, {});
  return out;
}

TEST_F(GraphDocument, AnOlderGraphIsWrittenBackInTheCurrentLayout) {
  struct Case {
    int version;
    std::size_t mainSize, seriesSize;
  };
  UIClassInfo* graph = FindUIClassInfo("Graph");
  for (const Case& c : {Case{3, 175, 13 * 28}, Case{4, 213, 13 * 34}, Case{8, 220, 16 * 26}, Case{10, 258, 16 * 24}}) {
    graph->version = std::uint16_t(c.version);
    const Bytes older = write(form(olderRecords(c.version, c.mainSize, c.seriesSize)));
    graph->version = 11;
    UIManager* back = read(older);
    ASSERT_TRUE(back) << "version " << c.version << ": " << FMlastReadError();
    const Bytes first = write(back);
    // Read again under the current version, the Graph writes the same bytes: nothing of it is
    // read with another version's layout.
    UIManager* again = read(first);
    ASSERT_TRUE(again) << "version " << c.version << ": " << FMlastReadError();
    EXPECT_EQ(11, FMgetLoadVersion(kFMTypeGraph));
    const Bytes second = write(again);
    EXPECT_EQ(first, second) << "version " << c.version << ": " << difference(first, second);
    // The current main record, its point count from the older record's end, and the texts kept.
    const Bytes pointCount{gr::kTagMain, 0, gr::kMainSize + 4, 0};
    auto at = std::search(first.begin(), first.end(), pointCount.begin(), pointCount.end());
    ASSERT_NE(first.end(), at) << "version " << c.version;
    EXPECT_EQ(0x21, at[4 + 218]) << "version " << c.version;
    EXPECT_EQ(0x43, at[4 + 219]) << "version " << c.version;
    const Bytes texts{'O', 'l', 'd', 0};
    EXPECT_NE(first.end(), std::search(first.begin(), first.end(), texts.begin(), texts.end())) << "version " << c.version;
  }

  // An older record shorter than its version's layout loses the Graph's records, not the form:
  // the Graph is read as a new one.
  graph->version = 10;
  const Bytes cut = write(form(olderRecords(10, 257, 16 * 24)));
  graph->version = 11;
  const Bytes empty = write(form({}, true));
  UIManager* d = read(cut);
  ASSERT_TRUE(d) << FMlastReadError();
  ASSERT_EQ(2u, onPage(d).size());
  const Bytes written = write(d);
  EXPECT_EQ(empty, written) << difference(empty, written);
}

// The record stream passes over records tagged above 77 for every reader: such a record in a
// Graph never reaches its reader at any version, the Graph loads and is written without it.
TEST_F(GraphDocument, ARecordTaggedAboveTheStreamsTagsIsPassedOver) {
  const Bytes first = write(form(graphRecords()));
  for (std::uint16_t tag : {78, 0x1234, 0xFE0A}) {
    Bytes withRecord = graphRecords();
    Bytes extra;
    record(extra, tag, {1, 2, 3});
    withRecord.insert(withRecord.begin() + 4 + gr::kMainSize, extra.begin(), extra.end());
    UIManager* d = read(write(form(withRecord)));
    ASSERT_TRUE(d) << tag << ": " << FMlastReadError();
    const Bytes again = write(d);
    EXPECT_EQ(first, again) << tag << ": " << difference(first, again);
  }
}

}  // namespace
}  // namespace graphobj_test

// The Graph's properties: a new Graph's settings and texts, each property path reaching its
// setting and the chart record that is drawn from it, the values refused, and the text items'
// pool kept whole as texts change.
namespace graphprops_test {
namespace {

using namespace docfile_test;
namespace gr = layoutrt::graphrec;

// A property path from its compounds, outermost first, and its leaf.
std::uint32_t path(std::initializer_list<std::uint32_t> compounds, std::uint32_t leaf) {
  std::uint32_t code = leaf, shift = 16;
  std::vector<std::uint32_t> c(compounds);
  for (auto it = c.rbegin(); it != c.rend(); ++it, shift += 5) code |= *it << shift;
  return code;
}

class GraphProperties : public DocFileBase {
 protected:
  UIObject* newGraph() {
    doc = newDocument();
    return add(add(doc, "Page", "Page1"), "Graph", "Chart1");
  }
  UIManager* doc = nullptr;
  static int put(UIObject* g, std::uint32_t code, auto value) { return UIOputProperty(g, code, &value); }
  static int putText(UIObject* g, std::uint32_t code, const std::string& text) {
    char buffer[256]{};
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    return UIOputProperty(g, code, buffer);
  }
  template <typename T>
  static T get(UIObject* g, std::uint32_t code, int* rc = nullptr) {
    T v{};
    const int r = UIOgetProperty(g, code, &v);
    if (rc) *rc = r;
    return v;
  }
  static std::string getText(UIObject* g, std::uint32_t code) {
    char buffer[256]{};
    EXPECT_EQ(0, UIOgetProperty(g, code, buffer)) << code;
    return buffer;
  }
  // The Graph's records as it holds them.
  static gr::Records recordsOf(UIObject* g) {
    gr::Records r;
    const std::uint8_t* bytes = nullptr;
    const std::size_t n = FMgetKeptBytes(g, &bytes);
    EXPECT_TRUE(n && gr::readRecords(r, std::span<const std::uint8_t>(bytes, n)) == 0);
    return r;
  }
  // The chart record the Graph's chart is drawn from.
  struct Chart {
    GraphRec* g;
    explicit Chart(const gr::Records& r) : g(gr::makeChart()) {
      g->setType(r.chartType());
      gr::applyToChart(r, nullptr, g);
    }
    ~Chart() { deleteGRAPHREC(g); }
  };
};

TEST_F(GraphProperties, ANewGraphHasItsSettingsAndGeneratedTexts) {
  UIObject* g = newGraph();
  const gr::Records r = recordsOf(g);
  EXPECT_EQ(3, r.columnCount());
  EXPECT_EQ(1, r.bindKind());
  for (std::uint32_t id : {kPRidMinXValues, kPRidMaxXValues, kPRidMaxGroups}) EXPECT_EQ(8, get<std::int16_t>(g, id)) << id;
  EXPECT_EQ(0xFFFFFFFFu, get<std::uint32_t>(g, kPRidColor));
  EXPECT_EQ(0xFFFFFFFFu, get<std::uint32_t>(g, path({kPRidLegendBox}, kPRidColor)));
  EXPECT_NE(0, gr::chartCapabilities(get<std::int16_t>(g, kPRidGraphType)) & 1) << "a type the Graph takes";
  EXPECT_EQ("Undefined Chart", getText(g, path({kPRidTitleBox, kPRidGraph_Title}, kPRidGraph_TitleText)));
  EXPECT_EQ("X-Undefined", getText(g, path({kPRidXAxis, kPRidGraph_Title}, kPRidGraph_TitleText)));
  EXPECT_EQ("Y-Undefined", getText(g, path({kPRidYAxis, kPRidGraph_Title}, kPRidGraph_TitleText)));
  EXPECT_EQ("", getText(g, path({kPRidTitleBox, kPRidSubtitle}, kPRidGraph_TitleText)));
  // The same texts head the chart.
  Chart c(r);
  EXPECT_STREQ("Undefined Chart", c.g->titleText.getLine1String());
  EXPECT_STREQ("X-Undefined", c.g->categoryTitle.getLine1String());
  EXPECT_STREQ("Y-Undefined", c.g->valueTitle.getLine1String());
  // A copy shares nothing: a text of the copy leaves the source's as it was.
  UIObject* copy = UIop<UIOcloneOp>(g, kSlotClone)(g, 0, nullptr);
  ASSERT_TRUE(copy);
  const std::uint32_t title = path({kPRidTitleBox, kPRidGraph_Title}, kPRidGraph_TitleText);
  EXPECT_EQ(0, putText(copy, title, "Sales"));
  EXPECT_EQ("Sales", getText(copy, title));
  EXPECT_EQ("Undefined Chart", getText(g, title));
}

// Each path reaches its setting: the value reads back, and the chart record drawn from the
// records shows it.
TEST_F(GraphProperties, EachPropertyReachesTheChartItDraws) {
  struct Case {
    const char* what;
    std::function<int(UIObject*)> set;
    std::function<bool(UIObject*)> readBack;
    std::function<bool(const GraphRec&)> drawn;
  };
  const std::uint32_t red = 0x0000FF, blue = 0xFF0000;
  const auto logical = [](std::uint32_t code) {
    return Case{nullptr, [=](UIObject* g) { return put(g, code, std::int32_t(0)); },
                [=](UIObject* g) { return get<std::int32_t>(g, code) == 0; }, nullptr};
  };
  std::vector<Case> cases = {
      {"GraphType", [](UIObject* g) { return put(g, kPRidGraphType, std::int16_t(20)); },
       [](UIObject* g) { return get<std::int16_t>(g, kPRidGraphType) == 20; },
       [](const GraphRec& c) { return c.getType() == 20; }},
      {"Series.Color of the current series",
       [=](UIObject* g) {
         return put(g, kPRidCurrentSeries, std::int16_t(2)) | put(g, path({kPRidSeries}, kPRidColor), red);
       },
       [=](UIObject* g) {
         return put(g, kPRidCurrentSeries, std::int16_t(2)) == 0 && get<std::uint32_t>(g, path({kPRidSeries}, kPRidColor)) == red;
       },
       [=](const GraphRec& c) { return c.seriesArea[1].color == red && c.seriesArea[1].pattern == 1; }},
      {"Series.Color without colour",
       [](UIObject* g) { return put(g, path({kPRidSeries}, kPRidColor), 0xFFFFFFFFu); },
       [](UIObject* g) { return get<std::uint32_t>(g, path({kPRidSeries}, kPRidColor)) == 0xFFFFFFFFu; },
       [](const GraphRec& c) { return c.seriesArea[0].pattern == 0; }},
      {"Series.Pattern.Color is the colour itself",
       [](UIObject* g) { return put(g, path({kPRidSeries, kPRidPattern}, kPRidColor), 0xFFFFFFFFu); },
       [](UIObject* g) { return get<std::uint32_t>(g, path({kPRidSeries, kPRidPattern}, kPRidColor)) == 0xFFFFFFFFu; },
       [](const GraphRec& c) { return c.seriesArea[0].bkColor == 0xFFFFFFFFu; }},
      {"Series.Line.Color", [=](UIObject* g) { return put(g, path({kPRidSeries, kPRidLine}, kPRidColor), blue); },
       [=](UIObject* g) { return get<std::uint32_t>(g, path({kPRidSeries, kPRidLine}, kPRidColor)) == blue; },
       [=](const GraphRec& c) { return c.seriesLine[0].color == blue; }},
      {"Series.Marker.Size",
       [](UIObject* g) { return put(g, path({kPRidSeries, kPRidMarker}, kPRidMarkerSize), std::int16_t(17)); },
       [](UIObject* g) { return get<std::int16_t>(g, path({kPRidSeries, kPRidMarker}, kPRidMarkerSize)) == 17; },
       [](const GraphRec& c) { return c.markers[0].size == 17; }},
      {"TitleBox.Color", [=](UIObject* g) { return put(g, path({kPRidTitleBox}, kPRidColor), blue); },
       [=](UIObject* g) { return get<std::uint32_t>(g, path({kPRidTitleBox}, kPRidColor)) == blue; },
       [=](const GraphRec& c) { return c.titleBox.area.color == blue && c.titleBox.area.pattern == 1; }},
      {"BackWall.Color", [=](UIObject* g) { return put(g, path({kPRidBackWall}, kPRidColor), red); },
       [=](UIObject* g) { return get<std::uint32_t>(g, path({kPRidBackWall}, kPRidColor)) == red; },
       [=](const GraphRec& c) { return c.walls.area[1].color == red; }},
      {"LegendBox.LegendPos", [](UIObject* g) { return put(g, path({kPRidLegendBox}, kPRidLegendPos), std::int16_t(1)); },
       [](UIObject* g) { return get<std::int16_t>(g, path({kPRidLegendBox}, kPRidLegendPos)) == 1; },
       [](const GraphRec& c) { return c.legend.placement == 1; }},
      {"Options.Rotation in degrees", [](UIObject* g) { return put(g, path({kPRidOptions}, kPRidRotation), std::int16_t(30)); },
       [](UIObject* g) { return get<std::int16_t>(g, path({kPRidOptions}, kPRidRotation)) == 30; },
       [](const GraphRec& c) { return std::abs(c.view.angle1 - 0.5235988f) < 1e-6f; }},
      {"YAxis.Scale, manual from 10 to 50",
       [](UIObject* g) {
         return put(g, path({kPRidYAxis, kPRidScale}, kPRidAutoScale), std::int32_t(0)) |
                put(g, path({kPRidYAxis, kPRidScale}, kPRidLowValue), 10.0) |
                put(g, path({kPRidYAxis, kPRidScale}, kPRidHighValue), 50.0) |
                put(g, path({kPRidYAxis, kPRidScale}, kPRidIncrement), 5.0);
       },
       [](UIObject* g) { return get<double>(g, path({kPRidYAxis, kPRidScale}, kPRidHighValue)) == 50.0; },
       [](const GraphRec& c) {
         return !c.valueAxis.autoScale && c.valueAxis.minValue == 10 && c.valueAxis.maxValue == 50 && c.valueAxis.step == 5;
       }},
      {"Label.LabelFormat", [](UIObject* g) { return put(g, path({kPRidLabel}, kPRidLabelFormat), std::int16_t(3)); },
       [](UIObject* g) { return get<std::int16_t>(g, path({kPRidLabel}, kPRidLabelFormat)) == 3; }, nullptr},
      {"Slice.Explode of the current slice",
       [](UIObject* g) { return put(g, kPRidCurrentSlice, std::int16_t(3)) | put(g, path({kPRidSlice}, kPRidExplode), std::int32_t(1)); },
       [](UIObject* g) {
         return put(g, kPRidCurrentSlice, std::int16_t(3)) == 0 && get<std::int32_t>(g, path({kPRidSlice}, kPRidExplode)) == 40;
       },
       [](const GraphRec& c) { return get_explode_distance(const_cast<PIEATTRIB*>(&c.pie), 2) == 40 &&
                                      get_explode_distance(const_cast<PIEATTRIB*>(&c.pie), 0) == 0; }},
      {"XAxis.Title.Text", [](UIObject* g) { return putText(g, path({kPRidXAxis, kPRidGraph_Title}, kPRidGraph_TitleText), "Month"); },
       [](UIObject* g) { return getText(g, path({kPRidXAxis, kPRidGraph_Title}, kPRidGraph_TitleText)) == "Month"; },
       [](const GraphRec& c) { return std::string(c.categoryTitle.getLine1String()) == "Month"; }},
  };
  Case showTitle = logical(path({kPRidOptions}, kPRidShowTitle));
  showTitle.what = "Options.ShowTitle off";
  showTitle.drawn = [](const GraphRec& c) { return c.titleBox.shown == 0; };
  Case showLegend = logical(path({kPRidOptions}, kPRidShowLegend));
  showLegend.what = "Options.ShowLegend off";
  showLegend.drawn = [](const GraphRec& c) { return c.legend.shown == 0; };
  cases.push_back(showTitle);
  cases.push_back(showLegend);
  for (const Case& c : cases) {
    UIObject* g = newGraph();
    ASSERT_EQ(0, c.set(g)) << c.what;
    EXPECT_TRUE(c.readBack(g)) << c.what;
    if (!c.drawn) continue;
    Chart chart(recordsOf(g));
    EXPECT_TRUE(c.drawn(*chart.g)) << c.what;
    // A document written and read again holds the same setting (the current series and slice
    // are chosen again: they are not stored).
    UIManager* back = read(write(doc));
    ASSERT_TRUE(back) << c.what;
    UIObject* again = children(static_cast<UIContainer*>(back)->first)[0];
    EXPECT_TRUE(c.readBack(again)) << c.what << " after reading the document";
  }
}

// The run-time settings a Graph has (Visible, TabStop, the pins) are its own, the same whether
// addressed alone or as components of VarEvur, as the Run Time page addresses them; those it has
// not (Readonly, NoEcho, CompleteDisplay) are refused either way.
TEST_F(GraphProperties, TheRunTimeSettingsAreTheGraphsOwnAloneOrInVarEvur) {
  UIObject* g = newGraph();
  for (std::uint32_t id : {kPRidVisible, kPRidTabStop}) {
    const std::uint32_t inVarEvur = path({kPRidVarEvur}, id);
    int rc = -1;
    EXPECT_EQ(1, get<std::int32_t>(g, id, &rc)) << id;
    EXPECT_EQ(0, rc) << id;
    EXPECT_EQ(1, get<std::int32_t>(g, inVarEvur, &rc)) << id;
    EXPECT_EQ(0, rc) << id;
    EXPECT_EQ(0, put(g, inVarEvur, std::int32_t(0))) << id;
    EXPECT_EQ(0, get<std::int32_t>(g, id)) << id << ": the same setting";
    EXPECT_EQ(0, put(g, id, std::int32_t(1))) << id;
    EXPECT_EQ(1, get<std::int32_t>(g, inVarEvur)) << id;
  }
  for (std::uint32_t id : {kPRidPinHorizontal, kPRidPinVertical}) {
    EXPECT_EQ(0, put(g, path({kPRidVarEvur}, id), std::int32_t(1))) << id;
    EXPECT_EQ(1, get<std::int32_t>(g, id)) << id;
  }
  for (std::uint32_t id : {kPRidReadonly, kPRidNoEcho, kPRidCompleteDisplay}) {
    int rc = 0;
    get<std::int32_t>(g, path({kPRidVarEvur}, id), &rc);
    EXPECT_EQ(kPRNotValid, rc) << id;
    EXPECT_EQ(kPRNotValid, put(g, path({kPRidVarEvur}, id), std::int32_t(1))) << id;
  }
}

TEST_F(GraphProperties, RefusedValuesAndTheBoundsThatFollow) {
  UIObject* g = newGraph();
  const std::uint32_t low = path({kPRidYAxis, kPRidScale}, kPRidLowValue),
                      increment = path({kPRidYAxis, kPRidScale}, kPRidIncrement),
                      logarithmic = path({kPRidYAxis, kPRidScale}, kPRidLogarithmic),
                      autoScale = path({kPRidYAxis, kPRidScale}, kPRidAutoScale),
                      title = path({kPRidTitleBox, kPRidGraph_Title}, kPRidGraph_TitleText);
  struct Refusal {
    const char* what;
    int rc;
    int expected;
  };
  const Refusal refusals[] = {
      {"a type the Graph does not take", put(g, kPRidGraphType, std::int16_t(2)), kPRIllegalValue},
      {"a type beyond the table", put(g, kPRidGraphType, std::int16_t(62)), kPRIllegalValue},
      {"Increment 0", put(g, increment, 0.0), kPRIllegalValue},
      {"LowValue 0 on a linear axis", put(g, low, 0.0), 0},
      {"a text of 39 characters", putText(g, title, std::string(39, 'a')), kPRIllegalValue},
      {"a text of 38 characters", putText(g, title, std::string(38, 'a')), 0},
      {"FitWidth is not the Graph's", put(g, path({kPRidOptions}, 53), std::int32_t(1)), kPRNotValid},
      {"BindType 0", put(g, kPRidBindType, std::int16_t(0)), kPRIllegalValue},
      {"BindType 4", put(g, kPRidBindType, std::int16_t(4)), kPRIllegalValue},
      {"BindType as it is", put(g, kPRidBindType, std::int16_t(1)), 0},
      {"Series.Title.Font", UIOgetProperty(g, path({kPRidSeries, kPRidGraph_Title}, kPRidFont), std::vector<char>(8).data()),
       kPRCannotAccess},
  };
  for (const Refusal& r : refusals) EXPECT_EQ(r.expected, r.rc) << r.what;
  EXPECT_NE(2, get<std::int16_t>(g, kPRidGraphType)) << "a refused type leaves the type";

  // Logarithmic on a manual scale whose low value is 0 scales itself; then 0 is refused.
  ASSERT_EQ(0, put(g, autoScale, std::int32_t(0)));
  ASSERT_EQ(0, put(g, logarithmic, std::int32_t(1)));
  EXPECT_EQ(1, get<std::int32_t>(g, autoScale));
  EXPECT_EQ(kPRIllegalValue, put(g, low, 0.0));
  EXPECT_EQ(0, put(g, low, 0.5));

  // The fewest points never exceed the most.
  ASSERT_EQ(0, put(g, kPRidMinXValues, std::int16_t(12)));
  EXPECT_EQ(12, get<std::int16_t>(g, kPRidMinXValues));
  EXPECT_EQ(12, get<std::int16_t>(g, kPRidMaxXValues));
  ASSERT_EQ(0, put(g, kPRidMaxXValues, std::int16_t(4)));
  EXPECT_EQ(4, get<std::int16_t>(g, kPRidMinXValues));
  EXPECT_EQ(4, get<std::int16_t>(g, kPRidMaxXValues));

  // CurrentSeries 0, and one above the column count, choose the first series.
  for (std::int16_t v : {0, 4}) {
    ASSERT_EQ(0, put(g, kPRidCurrentSeries, std::int16_t(3)));
    ASSERT_EQ(0, put(g, kPRidCurrentSeries, v));
    EXPECT_EQ(1, get<std::int16_t>(g, kPRidCurrentSeries)) << v;
  }

  // An empty title falls back to the generated one; UseDefault withdraws a text.
  ASSERT_EQ(0, putText(g, title, ""));
  EXPECT_EQ("Undefined Chart", getText(g, title));
  const std::uint32_t yTitle = path({kPRidYAxis, kPRidGraph_Title}, kPRidGraph_TitleText),
                      yDefault = path({kPRidYAxis, kPRidGraph_Title}, kPRidUseDefault);
  ASSERT_EQ(0, putText(g, yTitle, "Amount"));
  EXPECT_EQ(0, get<std::int32_t>(g, yDefault));
  ASSERT_EQ(0, put(g, yDefault, std::int32_t(1)));
  EXPECT_EQ("Y-Undefined", getText(g, yTitle));
  ASSERT_EQ(0, put(g, yDefault, std::int32_t(0)));
  EXPECT_EQ("Amount", getText(g, yTitle));
}

// A text item with a string-list id takes its text from the form's string list and keeps it.
TEST_F(GraphProperties, ATextItemTakesItsTextFromTheFormsStringList) {
  UIObject* g = newGraph();
  const std::string list = writeScratch("graphtexts", ".vnr", "VNR1\n7=Orders by region\n");
  FormMgr* f = FMrecord(doc);
  std::free(f->stringListFile);
  f->stringListFile = static_cast<char*>(std::malloc(list.size() + 1));
  std::strcpy(f->stringListFile, list.c_str());
  ASSERT_EQ(0, FMLoadStringList(doc));
  const std::uint32_t title = path({kPRidTitleBox, kPRidGraph_Title}, kPRidGraph_TitleText),
                      id = path({kPRidTitleBox, kPRidGraph_Title}, kPRidStringID);
  EXPECT_EQ(kPRIllegalValue, put(g, id, std::int32_t(-1)));
  ASSERT_EQ(0, put(g, id, std::int32_t(7)));
  EXPECT_EQ(7, get<std::int32_t>(g, id));
  EXPECT_EQ("Orders by region", getText(g, title));
  EXPECT_EQ(0, putText(g, title, "Mine"));
  EXPECT_EQ("Orders by region", getText(g, title)) << "the listed text stays";
  // An id the list does not hold is logged on the form, not fatal; the text stays.
  EXPECT_EQ(0, put(g, id, std::int32_t(8)));
  EXPECT_EQ("Orders by region", getText(g, title));
  ClearErrorStack(app);
  // Ids set before the list is read take their texts when the form applies its list.
  UIObject* later = newGraph();
  const std::uint32_t xTitle = path({kPRidXAxis, kPRidGraph_Title}, kPRidGraph_TitleText),
                      xId = path({kPRidXAxis, kPRidGraph_Title}, kPRidStringID),
                      seriesTitle = path({kPRidSeries, kPRidGraph_Title}, kPRidGraph_TitleText),
                      seriesId = path({kPRidSeries, kPRidGraph_Title}, kPRidStringID);
  ASSERT_EQ(0, put(later, xId, std::int32_t(7)));
  ASSERT_EQ(0, put(later, kPRidCurrentSeries, std::int16_t(2)));
  ASSERT_EQ(0, put(later, seriesId, std::int32_t(7)));
  EXPECT_EQ("X-Undefined", getText(later, xTitle)) << "no list yet";
  f = FMrecord(doc);
  std::free(f->stringListFile);
  f->stringListFile = static_cast<char*>(std::malloc(list.size() + 1));
  std::strcpy(f->stringListFile, list.c_str());
  ASSERT_EQ(0, FMLoadStringList(doc));
  ASSERT_EQ(0, FMSetSLIDTextAll(doc));
  EXPECT_EQ("Orders by region", getText(later, xTitle));
  EXPECT_EQ("Orders by region", getText(later, seriesTitle));
  EXPECT_EQ(2, get<std::int16_t>(later, kPRidCurrentSeries)) << "the current series is kept";
}

// Texts set, changed longer and shorter and emptied keep the other items' texts and a pool the
// records can be written and read with.
// The parts' fonts are the form's fonts with their colours, and the ticks' and labels' formats
// the form's formats: they reach the chart, and a saved document reads them back through its
// catalogs.
TEST_F(GraphProperties, FontsAndFormatsOfTheChartPartsReachTheChartAndTheDocument) {
  UIObject* g = newGraph();
  const FontId big = fonPutSize(fonGetDefaultFont(1), 20);
  ASSERT_NE(0, big);
  struct FontValue {
    std::uint32_t id, colour;
  };
  const std::uint32_t titleFont = path({kPRidTitleBox, kPRidGraph_Title}, kPRidFont);
  ASSERT_EQ(0, put(g, titleFont, FontValue{big, 0x0000C8}));
  FontValue back = get<FontValue>(g, titleFont);
  EXPECT_EQ(big, back.id);
  EXPECT_EQ(0x0000C8u, back.colour);
  // A component of a font: its size makes a new font of the part, its colour is the part's.
  const std::uint32_t tickFont = path({kPRidXAxis, kPRidTicks}, kPRidFont);
  ASSERT_EQ(0, put(g, path({kPRidXAxis, kPRidTicks, kPRidFont}, kPRidFontSize), std::int32_t(14)));
  EXPECT_EQ(14, get<std::int32_t>(g, path({kPRidXAxis, kPRidTicks, kPRidFont}, kPRidFontSize)));
  ASSERT_EQ(0, put(g, path({kPRidXAxis, kPRidTicks, kPRidFont}, kPRidColor), std::uint32_t(0x00FF00)));
  EXPECT_EQ(0x00FF00u, get<FontValue>(g, tickFont).colour);
  // The Z axis's ticks show the legend's font.
  ASSERT_EQ(0, put(g, path({kPRidLegendBox}, kPRidFont), FontValue{big, 7}));
  EXPECT_EQ(big, get<FontValue>(g, path({kPRidZAxis, kPRidTicks}, kPRidFont)).id);
  // The Y axis's number format is the value labels' too; the labels' date format is the X axis's.
  WORD number = 0, date = 0;
  ASSERT_EQ(0u, FmtGetDefFormat(4, &number));
  ASSERT_EQ(0u, FmtGetDefFormat(2, &date));
  ASSERT_EQ(0, put(g, path({kPRidYAxis, kPRidTicks}, kPRidNumberFormat), std::int16_t(number)));
  EXPECT_EQ(std::int16_t(number), get<std::int16_t>(g, path({kPRidLabel}, kPRidNumberFormat)));
  ASSERT_EQ(0, put(g, path({kPRidXAxis, kPRidTicks}, kPRidDateFormat), std::int16_t(date)));
  EXPECT_EQ(std::int16_t(date), get<std::int16_t>(g, path({kPRidLabel}, kPRidDateFormat)));

  {
    Chart c(recordsOf(g));
    EXPECT_EQ(-1, int(c.g->titleText.text.pointSize)) << "the form opens the title's font";
    EXPECT_EQ(big, FontId(c.g->titleText.text.style));
    EXPECT_EQ(0x0000C8u, std::uint32_t(c.g->titleText.text.color));
    EXPECT_EQ(20, fonGetPointSize(FontId(c.g->titleText.text.style)));
    EXPECT_EQ(14, fonGetPointSize(FontId(c.g->axis(2)->axisText.style)));
    EXPECT_EQ(int(number), int(c.g->axis(0)->numberFormat));
    EXPECT_EQ(int(number), int(c.g->dataLabels.labelFormat));
    EXPECT_NE(-1, int(c.g->subtitleText.text.pointSize)) << "a part without a font keeps the chart's";
  }

  UIManager* read = this->read(write(doc));
  ASSERT_TRUE(read) << FMlastReadError();
  UIObject* again = children(children(static_cast<UIObject*>(read))[0])[0];
  const FontValue saved = get<FontValue>(again, titleFont);
  EXPECT_EQ(20, fonGetPointSize(FontId(saved.id)));
  EXPECT_EQ(0x0000C8u, saved.colour);
  EXPECT_EQ(14, fonGetPointSize(FontId(get<FontValue>(again, tickFont).id)));
  const WORD readNumber = WORD(get<std::int16_t>(again, path({kPRidYAxis, kPRidTicks}, kPRidNumberFormat)));
  EXPECT_NE(0, readNumber);
  EXPECT_TRUE(FmtFormatMatch(kFTNumber, readNumber)) << "a number format again";
}

TEST_F(GraphProperties, TheTextPoolKeepsEveryItemWhole) {
  UIObject* g = newGraph();
  const std::uint32_t items[] = {
      path({kPRidTitleBox, kPRidGraph_Title}, kPRidGraph_TitleText),
      path({kPRidTitleBox, kPRidSubtitle}, kPRidGraph_TitleText),
      path({kPRidYAxis, kPRidGraph_Title}, kPRidGraph_TitleText),
      path({kPRidXAxis, kPRidGraph_Title}, kPRidGraph_TitleText),
      path({kPRidSeries, kPRidGraph_Title}, kPRidGraph_TitleText),
  };
  std::vector<std::string> want = {"Orders", "By month", "Amount", "Month", "North"};
  for (std::size_t i = 0; i < 5; ++i) ASSERT_EQ(0, putText(g, items[i], want[i])) << i;
  const auto check = [&](const char* step) {
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(want[i], getText(g, items[i])) << step << ", item " << i;
    gr::Records r = recordsOf(g);
    EXPECT_TRUE(r.textPool.empty() || (r.textPool.front() == 0 && r.textPool.back() == 0)) << step;
  };
  check("set");
  want[2] = "Amount in thousands";
  ASSERT_EQ(0, putText(g, items[2], want[2]));
  check("longer");
  want[0] = "O";
  ASSERT_EQ(0, putText(g, items[0], want[0]));
  check("shorter");
  want[3] = "X-Undefined";
  ASSERT_EQ(0, putText(g, items[3], ""));
  check("emptied");
  // The third series is beyond the column count: it has no text item.
  ASSERT_EQ(0, put(g, kPRidCurrentSeries, std::int16_t(3)));
  EXPECT_EQ(0, putText(g, items[4], "Third"));
  EXPECT_EQ("", getText(g, items[4]));
  ASSERT_EQ(0, put(g, kPRidCurrentSeries, std::int16_t(1)));
  EXPECT_EQ("North", getText(g, items[4]));
}

}  // namespace
}  // namespace graphprops_test
