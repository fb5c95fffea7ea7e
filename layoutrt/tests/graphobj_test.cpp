// Graphs in form documents: their records written, read back through the record codec and
// written again unchanged; a damaged Graph refused without losing the rest of the form; an
// older Graph kept as it was read.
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

TEST_F(GraphDocument, AnOlderGraphIsKeptAsRead) {
  // Version 10 records have other layouts: a shorter main settings record is kept, not refused.
  Bytes old;
  record(old, gr::kTagMain, Bytes(120, 5));
  record(old, 60, {4, 4});
  record(old, 0, {});
  UIClassInfo* graph = FindUIClassInfo("Graph");
  graph->version = 10;
  const Bytes first = write(form(old));
  UIManager* back = read(first);
  ASSERT_TRUE(back) << FMlastReadError();
  const Bytes second = write(back);
  graph->version = 11;
  EXPECT_EQ(first, second) << difference(first, second);
}

}  // namespace
}  // namespace graphobj_test
