// Graphs in form documents: their records written, read back through the record codec and
// written again unchanged; a damaged Graph refused without losing the rest of the form; an
// older Graph written back in the current layout.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "docfixture.h"
#include "graphrecords.h"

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
  UIManager* form(const Bytes& records) {
    UIManager* d = newDocument();
    UIObject* page = add(d, "Page", "Page1");
    UIObject* graph = add(page, "Graph", "Chart1");
    FMsetKeptBytes(graph, records.data(), records.size());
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
  // What the same form writes when its Graph holds no records.
  const Bytes empty = write(form({}));
  for (const Case& c : cases) {
    ClearErrorStack(app);
    UIManager* d = read(write(form(c.records)));
    ASSERT_TRUE(d) << c.what << ": " << FMlastReadError();
    const auto objects = onPage(d);
    ASSERT_EQ(2u, objects.size()) << c.what;
    EXPECT_STREQ("Graph", objects[0]->cls->className) << c.what;
    EXPECT_EQ("After", nameOf(objects[1])) << c.what;
    const Bytes again = write(d);
    EXPECT_EQ(empty, again) << c.what << ": the refused Graph keeps none of its records, " << difference(empty, again);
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

  // An older record shorter than its version's layout loses the Graph, not the form.
  graph->version = 10;
  const Bytes cut = write(form(olderRecords(10, 257, 16 * 24)));
  graph->version = 11;
  const Bytes empty = write(form({}));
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
