// A Graph in a running report: the links it names are those of the report's design, while the
// run reads its own links for them.
#include <vector>

#include "graphrecords.h"
#include "reportfixture.h"

namespace graphreport_test {
namespace {

using namespace layoutrt;
using namespace report_test;
namespace gr = layoutrt::graphrec;

class GraphInAReport : public ReportModes {
 protected:
  // A Graph of the customers' amounts in a band, bound to the report's master.
  UIObject* chartIn(UIObject* band, TableLink* master) {
    gr::Records r = gr::newRecords();
    gr::setColumns(r, 2);
    const auto id = std::uint8_t(master->linkId);
    r.bindings = {{0, id, kFTAlpha, 1, 0, 0}, {1, id, kFTLong, 3, 0, 0}};
    UIObject* graph = CreateObjectOfClass(0, FindUIClassInfo("Graph"));
    UICinsertChild(band, graph, 1, nullptr, 0);
    LongRect at{0, 0, 3000, 400};
    UIop<UICsetChildBoundsOp>(band, kSlotSetChildBounds)(band, graph, &at);
    const docfile_test::Bytes bytes = intoMemory([&](BIOSTRUCT* s) {
      EXPECT_EQ(0, gr::writeRecords(s, r, true));
      const std::uint8_t end[] = {0, 0, 4, 0};
      EXPECT_EQ(0, bioWrite(s, end, sizeof end));
    });
    FMsetKeptBytes(graph, bytes.data(), bytes.size());
    return graph;
  }
  static TableLink* governing(UIObject* graph) {
    FOnotice n{};
    n.code = 3;
    EXPECT_EQ(0u, FOMnotify(graph, &n));
    return n.link;
  }
};

// A grouped report runs from its answer table: asked for the link that governs it, a Graph
// answers the design's master in design and the run's master while the report runs; the run's
// table map leads back from that to the design's link.
TEST_F(GraphInAReport, TheGraphOfARunningReportAnswersTheLinkTheRunReads) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  TableLink* master = FMrecord(d)->dataModel;
  if (!master->linkId) master->linkId = 1;
  ReportBand* header = nullptr;
  for (UIObject* o = d->first; o; o = o->next)
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandGroup && (b->bandFlags & kBandHeader)) header = b;
  ASSERT_TRUE(header);
  UIObject* graph = chartIn(header, master);
  EXPECT_EQ(master, governing(graph));
  EXPECT_EQ(master, RPremapTable(d, master, 0)) << "the report does not run";

  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  const objsvc::ReportRun* run = RMrunDataOf(RMpageDocument(d))->data;
  ASSERT_NE(master, run->runMaster()) << "the run reads its answer";
  EXPECT_EQ(run->runMaster(), governing(graph));
  struct Case {
    TableLink* link;
    int direction;
    TableLink* answer;
  };
  for (const Case& c : {Case{master, 0, run->runMaster()}, Case{run->runMaster(), 1, master},
                        Case{master, 1, master}, Case{nullptr, 0, nullptr}})
    EXPECT_EQ(c.answer, RPremapTable(d, c.link, c.direction)) << c.direction;

  ASSERT_EQ(0, RMmodeChange(RMpageDocument(d), 0, 0, nullptr));
  EXPECT_EQ(master, governing(graph)) << "back in design";
}

}  // namespace
}  // namespace graphreport_test
