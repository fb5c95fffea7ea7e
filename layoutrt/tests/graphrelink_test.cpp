// Bound Graphs when their data model changes or they are copied into records: bound again, the
// links that left the model, record copies reaching their template's containers.
#include "graphfixture.h"

namespace graphdraw_test {
namespace {

class GraphRelink : public GraphData {
 protected:
  void SetUp() override {
    GraphData::SetUp();
    Orders("ORDERS", 1);
    Lines("LINES", 1, 2);
    d = formOver("ORDERS");
    orders = FMrecord(d)->dataModel;
    lines = Detail(d, orders, "LINES");
    lines->linkId = 2;
  }
  // The orders' names charted with the lines' numbers: bindings on two links of two tuples.
  static gr::Records apart() {
    gr::Records r = boundChart(1, 2, 2, 2, 2);
    r.bindings[1].tableId = 2;
    return r;
  }
  // The Graph's bindings as (column, table id).
  static std::vector<std::pair<int, int>> bound(UIObject* graph) {
    gr::Records now;
    EXPECT_TRUE(layoutrt::FMgraphRecords(graph, &now));
    std::vector<std::pair<int, int>> out;
    for (const gr::Binding& b : now.bindings) out.push_back({b.column, b.tableId});
    return out;
  }
  UIManager* d = nullptr;
  TableLink* orders = nullptr;
  TableLink* lines = nullptr;
};
using Bound = std::vector<std::pair<int, int>>;

// Bound again into the data model (notice 4), a Graph whose bound links lie in more than one
// tuple says so; bound again where it stands (11) it does not, nor does an unbound Graph. Its
// bindings stay as they were.
TEST_F(GraphRelink, BoundAgainTheGraphSaysWhenItsLinksLieApart) {
  const gr::Records together = boundChart(1, 2, 2);
  const gr::Records twoTuples = apart();
  const gr::Records unbound = chart(1, 2);
  struct Case {
    const char* what;
    const gr::Records* r;
    std::uint16_t code;
    std::uint32_t apartBit;
  };
  const Case cases[] = {{"one tuple", &together, 4, 0},
                        {"two tuples", &twoTuples, 4, 0x20},
                        {"two tuples, bound where it stands", &twoTuples, 11, 0},
                        {"unbound", &unbound, 4, 0}};
  for (const Case& c : cases) {
    UIObject* graph = graphOn(page, c.r);
    const Bound before = bound(graph);
    FOnotice n{};
    n.code = c.code;
    EXPECT_EQ(c.apartBit, FOMnotify(graph, &n) & 0x20) << c.what;
    EXPECT_EQ(before, bound(graph)) << c.what;
    UIOdestroy(graph);
  }
}

// The data model read again (notice 6): a binding whose link left it is cleared, the others stay
// on their links, and the Graph collects again.
TEST_F(GraphRelink, TheDataModelReadAgainClearsTheBindingsOfLinksThatLeftIt) {
  const gr::Records r = apart();
  UIObject* graph = graphOn(page, &r);
  FOnotice n{};
  n.code = 6;
  FOMnotify(graph, &n);
  EXPECT_EQ((Bound{{0, 1}, {1, 2}}), bound(graph)) << "both links are in the data model";
  lines->linkId = 3;  // the lines' link the Graph names is gone
  FOMnotify(graph, &n);
  EXPECT_EQ((Bound{{0, 1}}), bound(graph));
}

}  // namespace
}  // namespace graphdraw_test

namespace graphdraw_test {
namespace {

// The chain of an object's containers, seen through the repeated records: an object in a record
// copy reaches what the copy's template reaches (crossing into it), never an object inside the
// copy, nor one only a sibling reaches.
TEST_F(GraphRelink, AnObjectInARecordCopyReachesTheContainersOfItsTemplate) {
  auto* master = static_cast<FormRecord*>(add(page, "Record", "R"));
  auto* copy = static_cast<FormRecord*>(add(page, "Record", "R1"));
  copy->recordFlags |= kFRCopy;
  copy->master = master;
  copy->row = 1;
  UIObject* inMaster = add(master, "Box", "M");
  UIObject* inCopy = add(copy, "Box", "C");
  UIObject* besideInCopy = add(copy, "Box", "D");
  struct Case {
    const char* what;
    UIObject* object;
    UIObject* container;
    int reached, crossed;
  };
  const Case cases[] = {{"its own record", inMaster, master, 1, 0},
                        {"the page", inMaster, page, 1, 0},
                        {"its copy", inCopy, copy, 1, 0},
                        {"the copy's template", inCopy, master, 1, 1},
                        {"the page through the template", inCopy, page, 1, 1},
                        {"inside the copy", inCopy, besideInCopy, 0, 1},
                        {"another record", inMaster, copy, 0, 0},
                        {"an object inside it", page, inMaster, 0, 0}};
  for (const Case& c : cases) {
    int crossed = -1;
    EXPECT_EQ(c.reached, FOBreachesContainer(c.object, c.container, &crossed)) << c.what;
    if (c.reached) EXPECT_EQ(c.crossed, crossed) << c.what;
  }
  EXPECT_EQ(0, FOBreachesContainer(inMaster, nullptr, nullptr));
}

// A record that gives its objects links of their own (notice 8 to a Tabular Graph inside it) takes
// a copy of the Graph's source into the data model, numbered after the form's links; the form is
// told (7), and the Graphs inside the record, not those beside it, chart the copy. A summary
// Graph, or a record that shares its link, takes none.
TEST_F(GraphRelink, ARecordOfItsOwnLinksGivesTheGraphsInsideItTheirOwnCopy) {
  const gr::Records tabular = boundChart(1, 2, 2);
  gr::Records summary = tabular;
  summary.main[30] = 2;
  struct Case {
    const char* what;
    bool ownLinks;
    const gr::Records* r;
    bool copied;
  };
  const Case cases[] = {{"own links, Tabular", true, &tabular, true},
                        {"own links, summary", true, &summary, false},
                        {"shared link, Tabular", false, &tabular, false}};
  for (const Case& c : cases) {
    auto* record = static_cast<FormRecord*>(add(page, "Record", "R"));
    record->link = orders;
    if (c.ownLinks) record->recordFlags |= kFRAllOwnLink;
    UIObject* inside = graphOn(record, c.r);
    UIObject* beside = graphOn(page, c.r);
    FOnotice n{};
    n.code = 8;
    FOMnotify(inside, &n);
    TableLink* copied = nullptr;
    for (TableLink* l = orders->next; l; l = l->next)
      if (l->tableName && orders->tableName && !strcasecmp(l->tableName, orders->tableName)) copied = l;
    EXPECT_EQ(c.copied, copied != nullptr) << c.what;
    if (copied) {
      EXPECT_EQ(3u, copied->linkId) << "after the orders' and the lines' links";
      ASSERT_TRUE(copied->firstOneToMany) << "the copy takes the orders' lines with it";
      EXPECT_EQ(4u, copied->firstOneToMany->linkId);
      EXPECT_EQ((Bound{{0, 3}, {1, 3}}), bound(inside)) << c.what;
      EXPECT_EQ((Bound{{0, 1}, {1, 1}}), bound(beside)) << c.what;
      FMremoveTableLink(orders, copied);
      TLfreeTableLink(copied);
    } else {
      EXPECT_EQ((Bound{{0, 1}, {1, 1}}), bound(inside)) << c.what;
    }
    UIOdestroy(beside);
    UIOdestroy(inside);
    UICremoveObject(page, record);
    UIOdestroy(record);
  }
}

}  // namespace
}  // namespace graphdraw_test
