// A form bound to its data as a designer binds it, on the desktop program under a virtual X
// server: from a working folder that holds only the example's tables and an empty form, the
// form opened in design gets its data model from its own menu's Data Model (CUSTOMER with ORDERS
// linked one-to-many), a field of each customer column placed by dragging its rectangle and
// defined through its menu's Define Field, a table frame of the orders and a graph of the order
// amounts (its menu reached through the chart's part menu, by OK and by a double click); saved,
// the file holds that design; viewed, the fields, the frame's rows and the graph follow the
// customer when the next one is shown.
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "designdesk.h"

namespace bindwalk_x11_test {
using namespace data_test;
using designdesk_fixture::DesignOnTheDesktop;
using xdesk_fixture::Picture;
using xdesk_fixture::readText;

class BindingOnTheDesktop : public DesignOnTheDesktop {
 protected:
  void SetUp() override {
    DesignOnTheDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Only the example's tables: the rest of the application stays behind.
    copyExample({"CUSTOMER.DB", "ORDERS.DB"});
  }
  // An empty form of one page, as a new form starts: its path.
  std::string saveEmptyForm() {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(d);
    if (!d) return {};
    docs.push_back(d);
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    if (!static_cast<UIContainer*>(static_cast<UIObject*>(d))->first) add(d, "Page", "Page1");
    const std::string name = saveAndClose(d, "NEWFORM");
    return name.empty() ? name : name + ".fsl";
  }
  // What the saved form holds: its data model's links (name and master's name, the field numbers
  // a detail is linked on), and its objects' kinds with the table and field each is bound to.
  struct Saved {
    std::vector<std::string> links;
    std::vector<std::string> objects;
  };
  Saved saved(const std::string& file) {
    Saved out;
    UIManager* d = readSaved(file, 1);
    EXPECT_TRUE(d) << lastMessage();
    if (!d) return out;
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    EXPECT_EQ(0, FMopenAllTables(d));
    auto base = [](const char* name) {
      std::string s = name ? name : "";
      const std::size_t slash = s.find_last_of("\\/");
      s = slash == std::string::npos ? s : s.substr(slash + 1);
      // A table is named with or without its extension, as each object says it.
      if (s.size() > 3 && (s.compare(s.size() - 3, 3, ".DB") == 0 || s.compare(s.size() - 3, 3, ".db") == 0))
        s.resize(s.size() - 3);
      return s;
    };
    auto walk = [&](auto&& self, TableLink* l) -> void {
      for (; l; l = l->next) {
        std::string line = base(l->tableName);
        if (l->master)
          line += " <- " + base(l->master->tableName) + " on " + std::to_string(l->masterFields[0]) + "=" +
                  std::to_string(l->detailFields[0]) + ((l->linkOptions & TLO_ONE_TO_MANY) ? " many" : " one");
        out.links.push_back(line);
        self(self, l->firstOneToOne);
        self(self, l->firstOneToMany);
      }
    };
    walk(walk, FMrecord(d)->dataModel);
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next) {
      char table[300] = {};
      UIOgetProperty(o, kPRidTableName, table);
      std::string line = std::string(o->cls->className) + " " + base(table);
      if (FormField* f = FFfield(o)) {
        char field[300] = {};
        UIOgetProperty(f, kPRidFieldName, field);
        line += std::string(".") + field;
      }
      out.objects.push_back(line);
    }
    FMcloseAllTables(d);
    UIOdestroy(d);
    return out;
  }
};

// The page of the design window starts here in the frame's picture (right of the vertical ruler,
// below the horizontal one); 15 twips make a pixel.
constexpr int kPageX = 24, kPageY = 119;
RECT onPage(int left, int top, int right, int bottom) {
  return RECT{kPageX + left, kPageY + top, kPageX + right, kPageY + bottom};
}
// The second entry of the graph's part menu in its window ("Title").
constexpr int kPartRowY = 40;
POINT middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST_F(BindingOnTheDesktop, ANewFormBoundThroughItsDataModelAndDefineShowsEachCustomersOrders) {
  const std::string file = saveEmptyForm();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(1601, 1650, "", started);
  if (HasFatalFailure()) return;
  const ::Window frame = started.xid;
  const int width = started.width, height = started.height;
  const std::string designing = "Vandrel Varevur - Form Design : NEWFORM.FSL";
  openDesigning(frame, "newform.fsl", designing, started.errors);
  if (HasFatalFailure()) return;
  const ::Window tools = waitFor("Design Object", 30);
  ASSERT_NE(0u, tools) << shown();

  // The form's own menu (the right button on the empty page): Data Model.
  menuItem(frame, POINT{kPageX + 500, kPageY + 380}, XK_d, "bind_form_menu", width, height);
  ::Window model = dialogTitled("Data Model");
  ASSERT_NE(0u, model) << shown() << readText(started.errors);
  XWindowAttributes at{};
  ASSERT_TRUE(XGetWindowAttributes(display, model, &at));
  keptShot(model, at.width, at.height, "bind_model_empty");
  // CUSTOMER.DB is the folder's first table; ORDERS.DB the next.
  alt(model, XK_a);
  alt(model, XK_t);
  key(model, XK_Down);
  alt(model, XK_a);
  // The orders chosen in the data model's list, linked under the customers.
  alt(model, XK_d);
  key(model, XK_End);
  alt(model, XK_m);
  alt(model, XK_l);
  keptShot(model, at.width, at.height, "bind_model_linked");
  alt(model, XK_d);
  key(model, XK_Return);
  waitGone("Data Model");
  ASSERT_EQ(0u, findWindow("Data Model")) << "OK closes the dialog";
  EXPECT_EQ(designing + " *", titleSaying(frame, designing + " *")) << "the data model changed the design";

  // A field of each customer column, placed by dragging and defined through its menu: the
  // Define Field dialog lists the customer's fields, CustNo first.
  const RECT fields[] = {onPage(20, 20, 140, 42), onPage(160, 20, 400, 42), onPage(420, 20, 600, 42)};
  for (int column = 0; column < 3; ++column) {
    placeByDragging(frame, tools, 8, fields[column], width);
    menuItem(frame, middle(fields[column]), XK_d, ("bind_field_menu_" + std::to_string(column)).c_str(), width, height);
    const ::Window define = dialogTitled("Define Field");
    ASSERT_NE(0u, define) << shown() << readText(started.errors);
    for (int i = 0; i < column; ++i) key(define, XK_Down);
    key(define, XK_Return);
    waitGone("Define Field");
    ASSERT_EQ(0u, findWindow("Define Field"));
  }
  // A table frame of the orders, its table chosen after the customers.
  const RECT table = onPage(20, 70, 520, 230);
  placeByDragging(frame, tools, 9, table, width);
  menuItem(frame, POINT{table.left + 40, table.top + 40}, XK_d, "bind_table_menu", width, height);
  ::Window define = dialogTitled("Define Table");
  ASSERT_NE(0u, define) << shown();
  key(define, XK_Down);
  key(define, XK_Return);
  waitGone("Define Table");
  // A graph of the orders: each order (its number) by its amount.
  const RECT graph = onPage(530, 70, 750, 290);
  placeByDragging(frame, tools, 11, graph, width);
  // The right button on a graph asks for the part of the chart first; OK takes the first entry,
  // the common properties, and the graph's menu follows.
  click(frame, middle(graph).x, middle(graph).y, Button3);
  const ::Window parts = dialogTitled("Chart Properties Menus");
  ASSERT_NE(0u, parts) << shown();
  key(parts, XK_Return);
  waitGone("Chart Properties Menus");
  ASSERT_EQ(0u, findWindow("Chart Properties Menus"));
  settle(frame);
  keptShot(frame, width, height, "bind_graph_menu");
  key(frame, XK_d);
  define = dialogTitled("Define Graph");
  ASSERT_NE(0u, define) << shown();
  alt(define, XK_t);
  key(define, XK_Down);
  alt(define, XK_f);
  key(define, XK_Down);
  alt(define, XK_v);
  key(define, XK_Down);
  key(define, XK_Down);
  XWindowAttributes dg{};
  ASSERT_TRUE(XGetWindowAttributes(display, define, &dg));
  keptShot(define, dg.width, dg.height, "bind_graph_define");
  key(define, XK_Return);
  waitGone("Define Graph");
  const Picture designed = keptShot(frame, width, height, "bind_designed");
  // A double click on an entry of the part menu takes it as OK does: the chart's title, whose
  // menu opens over the middle of the plot frame.
  click(frame, middle(graph).x, middle(graph).y, Button3);
  const ::Window again = dialogTitled("Chart Properties Menus");
  ASSERT_NE(0u, again) << shown();
  XWindowAttributes pm{};
  ASSERT_TRUE(XGetWindowAttributes(display, again, &pm));
  keptShot(again, pm.width, pm.height, "bind_graph_parts");
  doubleClick(again, 40, kPartRowY);
  waitGone("Chart Properties Menus");
  EXPECT_EQ(0u, findWindow("Chart Properties Menus")) << "the double click closes the part menu";
  const RECT underMenu{middle(graph).x + 4, middle(graph).y + 4, middle(graph).x + 80, middle(graph).y + 60};
  const Picture titleMenu = keptChangedShot(frame, width, height, designed, underMenu, "bind_graph_title_menu");
  EXPECT_GT(differing(designed, titleMenu, underMenu), 500) << "the title's menu shows";
  key(frame, XK_Escape);
  settle(frame);

  closeSaving(frame);
  if (HasFatalFailure()) return;

  // Viewed: the fields show the first customer, the frame and the graph that customer's orders;
  // the next customer changes all three.
  openForm(frame, "newform.fsl", XK_v);
  // Viewed, the page starts higher and further left: no rulers.
  auto viewed = [](const RECT& r) { return RECT{r.left - 15, r.top - 26, r.right - 15, r.bottom - 26}; };
  const Picture first = keptShot(frame, width, height, "bind_run_first");
  const RECT name = viewed(fields[1]), orders = viewed(table), chart = viewed(graph);
  EXPECT_GT(ink(first, name), 20) << "the first customer's name";
  EXPECT_GT(ink(first, RECT{orders.left, orders.top + 24, orders.right, orders.bottom}), 200) << "their orders";
  click(frame, middle(name).x, middle(name).y);
  key(frame, XK_F12);
  const Picture second = keptChangedShot(frame, width, height, first, viewed(onPage(0, 0, 760, 300)), "bind_run_second");
  EXPECT_GT(differing(first, second, name), 20) << "the next customer's name";
  EXPECT_GT(differing(first, second, RECT{orders.left, orders.top + 24, orders.right, orders.bottom}), 50) << "their orders";
  EXPECT_GT(differing(first, second, chart), 50) << "their chart";
  endDesktop();

  // The file holds the design: the orders linked under the customers on CustNo, each field
  // bound to its column, the frame to the orders, the graph to the orders.
  const Saved s = saved(file);
  EXPECT_EQ((std::vector<std::string>{"CUSTOMER", "ORDERS <- CUSTOMER on 1=1 many"}), s.links);
  EXPECT_EQ((std::vector<std::string>{"Field CUSTOMER.CustNo", "Field CUSTOMER.Name", "Field CUSTOMER.City",
                                      "TableFrame ORDERS", "Graph ORDERS"}),
            s.objects);
}
}  // namespace bindwalk_x11_test
