// The designer's binding of a form to its data: a table linked one-to-many under another on the
// field of the same name (and the links refused), and the Define dialog binding a field, a table
// frame and a graph to the tables of the data model; what is refused leaves the object as it was.
#include <string>
#include <vector>

#include "datafixture.h"
#include "graphrecords.h"
#include "layoutrt/datadefine.h"
#include "layoutrt/designwin.h"
#include "layoutrt/field.h"
#include "layoutrt/propmenu.h"
#include "objsvc/propids.h"
#include "uidriver/uidriver.h"

namespace data_test {
namespace datadefine_test {
namespace ui = vrplat::uidriver;

class DataDefine : public DataTest {
 protected:
  // Customers: CustNo (the key), Name; orders: OrderNo (the key), CustNo, Amount; notes: Text.
  void Tables() {
    using testsupport::ZqeField;
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST", {ZqeField("CustNo", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1}}}, {{"1", "Ann"}, {"2", "Bob"}}));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                          db, "ORD", {ZqeField("OrderNo", ZQE_FLD_LONG), ZqeField("CustNo", ZQE_FLD_LONG), ZqeField("Amount", ZQE_FLD_LONG)},
                          {{"", {1}}}, {{"10", "1", "5"}, {"11", "1", "7"}, {"12", "2", "9"}}));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NOTES", {ZqeField("Text", ZQE_FLD_ALPHA, 20)}, {}, {{"n"}}));
  }
  TableLink* Top(UIManager* d, const char* name) {
    TableLink* l = FMcreateTableLink(session, Path(name).c_str());
    EXPECT_EQ(0, KELaddTableLink(d, nullptr, l));
    return l;
  }
  static std::vector<TableLink*> TopLevel(UIManager* d) {
    std::vector<TableLink*> out;
    for (TableLink* l = FMrecord(d)->dataModel; l; l = l->next) out.push_back(l);
    return out;
  }
  static std::string TableOf(UIObject* o) {
    char name[300] = {};
    UIOgetProperty(o, kPRidTableName, name);
    return name;
  }
};

TEST_F(DataDefine, TheCommonFieldIsTheMastersFirstFieldThatTheDetailAlsoHas) {
  struct Case {
    std::vector<std::string> master, detail;
    int masterAt, detailAt;
  };
  const Case cases[] = {
      {{"CustNo", "Name"}, {"OrderNo", "CustNo", "Amount"}, 0, 1},
      {{"Name", "CustNo"}, {"custno", "NAME"}, 0, 1},  // without regard to case, the master's order first
      {{"Id", "Name"}, {"Text"}, -1, -1},
      {{"", "Id"}, {"", "Id"}, 1, 1},  // an empty name links nothing
      {{}, {"Id"}, -1, -1},
  };
  for (const Case& c : cases) {
    int detailAt = 99;
    EXPECT_EQ(c.masterAt, DMcommonField(c.master, c.detail, &detailAt)) << c.master.size();
    EXPECT_EQ(c.detailAt, detailAt);
  }
}

TEST_F(DataDefine, ATableIsLinkedUnderItsMasterOnTheCommonFieldAndLoopsAreRefused) {
  Tables();
  UIManager* d = Form("CUST");
  FormMgr* f = FMrecord(d);
  TableLink* cust = f->dataModel;
  TableLink* ord = Top(d, "ORD");
  TableLink* notes = Top(d, "NOTES");
  ASSERT_EQ((std::vector<TableLink*>{cust, ord, notes}), TopLevel(d));

  ASSERT_EQ(0, DMlinkOneToMany(d, cust, ord));
  EXPECT_EQ(ord, cust->firstOneToMany);
  EXPECT_EQ(cust, ord->master);
  ASSERT_EQ(1, ord->linkFieldCount);
  EXPECT_EQ(1, ord->masterFields[0]) << "CUST.CustNo";
  EXPECT_EQ(2, ord->detailFields[0]) << "ORD.CustNo";
  EXPECT_TRUE(ord->linkOptions & TLO_ONE_TO_MANY);
  EXPECT_EQ((std::vector<TableLink*>{cust, notes}), TopLevel(d));

  // The master under its own detail, a table under itself, a table without a common field: each
  // refused, the data model as it was.
  EXPECT_EQ(kDMInvalidLink, DMlinkOneToMany(d, ord, cust));
  EXPECT_EQ(kDMInvalidLink, DMlinkOneToMany(d, ord, ord));
  EXPECT_EQ(kDMNoCommonField, DMlinkOneToMany(d, cust, notes));
  EXPECT_EQ((std::vector<TableLink*>{cust, notes}), TopLevel(d));
  EXPECT_EQ(ord, cust->firstOneToMany);
  EXPECT_EQ(nullptr, notes->master);

  // Unlinked, the detail is a table of the top level again, its link fields gone.
  ASSERT_EQ(0, DMunlink(d, ord));
  EXPECT_EQ(nullptr, cust->firstOneToMany);
  EXPECT_EQ(nullptr, ord->master);
  EXPECT_EQ(0, ord->linkFieldCount);
  EXPECT_EQ((std::vector<TableLink*>{cust, notes, ord}), TopLevel(d));

  // A running form's data model stays as it is.
  f->runState |= kFMRunMode;
  EXPECT_NE(0, DMlinkOneToMany(d, cust, ord));
  EXPECT_EQ(nullptr, cust->firstOneToMany);
  f->runState &= ~kFMRunMode;
}

TEST_F(DataDefine, TheDefineDialogBindsAFieldATableFrameAndAGraphToTheDataModel) {
  Tables();
  UIManager* d = Form("CUST");
  TableLink* cust = FMrecord(d)->dataModel;
  TableLink* ord = Top(d, "ORD");
  ASSERT_EQ(0, DMlinkOneToMany(d, cust, ord));
  UIObject* page = add(d, "Page", "Page1");
  UIObject* field = add(page, "Field", "Shown");
  UIObject* frame = add(page, "TableFrame", "Orders");
  UIObject* graph = add(page, "Graph", "Amounts");
  for (UIObject* o : {field, frame, graph}) EXPECT_TRUE(FMcanDefineObject(o));
  EXPECT_FALSE(FMcanDefineObject(page));

  // A dialog step: the table and the entry of a list chosen as a user chooses them.
  auto choose = [](int table, int list, const char* entry) {
    return ui::Run([=](HWND dialog) {
      SendDlgItemMessageA(dialog, 101, CB_SETCURSEL, WPARAM(table), 0);
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, 101)));
      if (entry) {
        const LRESULT at = SendDlgItemMessageA(dialog, list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(entry));
        SendDlgItemMessageA(dialog, list, LB_SETCURSEL, WPARAM(at), 0);
      }
    });
  };
  ui::AddDialogRule({"", 7331}, {choose(0, 102, "Name"), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, FMdefineObjectDialog(d, field)) << lastMessage();
  const FormField* shown = FFfield(field);
  EXPECT_EQ(kFBTable, shown->binding.kind);
  EXPECT_EQ(cust, shown->binding.tableLink);
  EXPECT_EQ(2, shown->binding.fieldNumber);

  // Cancelled, nothing changes.
  ui::AddDialogRule({"", 7331}, {choose(1, 102, "Amount"), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(0, FMdefineObjectDialog(d, field));
  EXPECT_EQ(cust, shown->binding.tableLink);
  EXPECT_EQ(2, shown->binding.fieldNumber);

  // The table frame takes the orders.
  ui::AddDialogRule({"", 7331}, {choose(1, 0, nullptr), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, FMdefineObjectDialog(d, frame)) << lastMessage();
  EXPECT_NE(std::string::npos, TableOf(frame).find("ORD")) << TableOf(frame);

  // A multi-record and a crosstab take the orders the same way.
  for (const char* kind : {"Record", "Crosstab"}) {
    UIObject* o = add(page, kind, kind);
    ui::AddDialogRule({"", 7331}, {choose(1, 0, nullptr), ui::PressButton(IDOK)}, true);
    ASSERT_EQ(1, FMdefineObjectDialog(d, o)) << kind << lastMessage();
    EXPECT_NE(std::string::npos, TableOf(o).find("ORD")) << kind << ": " << TableOf(o);
  }

  // The graph: the orders, charted by customer, the amount as its value.
  ui::AddDialogRule({"", 7331},
                    {choose(1, 102, "CustNo"), choose(1, 102, "CustNo"), ui::Run([](HWND dialog) {
                       const LRESULT at = SendDlgItemMessageA(dialog, 103, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Amount"));
                       SendDlgItemMessageA(dialog, 103, LB_SETCURSEL, WPARAM(at), 0);
                     }),
                     ui::PressButton(IDOK)},
                    true);
  ASSERT_EQ(1, FMdefineObjectDialog(d, graph)) << lastMessage();
  EXPECT_NE(std::string::npos, TableOf(graph).find("ORD")) << TableOf(graph);
  graphrec::Records r;
  ASSERT_TRUE(FMgraphRecords(graph, &r));
  std::vector<std::uint16_t> bound;
  for (const graphrec::Binding& b : r.bindings)
    if (b.tableId) bound.push_back(b.field);
  EXPECT_EQ((std::vector<std::uint16_t>{2, 3}), bound) << "CustNo by category, Amount as the value";
}

// A field defined as a summary of a table field: the summary list offers "(None)" and the
// operators by name, shows the field's own summary when the dialog opens again, and "(None)"
// binds the plain field once more. A summary the field's type does not take (the Sum of a text)
// is refused where it is chosen: the dialog stays open and the field keeps its binding.
TEST_F(DataDefine, TheDefineDialogBindsAFieldToASummaryOfTheChosenField) {
  Tables();
  UIManager* d = Form("CUST");
  TableLink* cust = FMrecord(d)->dataModel;
  TableLink* ord = Top(d, "ORD");
  UIObject* field = add(add(d, "Page", "Page1"), "Field", "Total");
  const FormField* total = FFfield(field);
  // The table, the field and the summary (its place in the list) chosen; the summaries
  // offered and the one shown on opening noted.
  std::vector<std::string> offered;
  LRESULT shownOnOpening = -1;
  auto choose = [&](int table, const char* entry, int summary) {
    return ui::Run([=, &offered, &shownOnOpening](HWND dialog) {
      shownOnOpening = SendDlgItemMessageA(dialog, 106, CB_GETCURSEL, 0, 0);
      offered.clear();
      const LRESULT n = SendDlgItemMessageA(dialog, 106, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < n; ++i) {
        char text[64] = {};
        SendDlgItemMessageA(dialog, 106, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        offered.push_back(text);
      }
      SendDlgItemMessageA(dialog, 101, CB_SETCURSEL, WPARAM(table), 0);
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, 101)));
      const LRESULT at = SendDlgItemMessageA(dialog, 102, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(entry));
      SendDlgItemMessageA(dialog, 102, LB_SETCURSEL, WPARAM(at), 0);
      SendDlgItemMessageA(dialog, 106, CB_SETCURSEL, WPARAM(summary), 0);
    });
  };
  ui::AddDialogRule({"", 7331}, {choose(1, "Amount", 1), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, FMdefineObjectDialog(d, field)) << lastMessage();
  EXPECT_EQ((std::vector<std::string>{"(None)", "Sum", "Count", "Min", "Max", "Avg", "Std", "Var", "First", "Last",
                                      "Prev"}),
            offered);
  EXPECT_EQ(0, shownOnOpening) << "an unbound field shows no summary";
  EXPECT_EQ(kFBTable, total->binding.kind);
  EXPECT_EQ(ord, total->binding.tableLink);
  EXPECT_EQ(3, total->binding.fieldNumber);
  EXPECT_EQ(kFBSum, total->binding.summaryOp & kFBSummaryMask);
  EXPECT_EQ(FFsummaryType(kFBSum, ZQE_FLD_LONG, 0), total->binding.valueType);

  // Count of the customer's name; opened again, the dialog shows the Sum the field had.
  ui::AddDialogRule({"", 7331}, {choose(0, "Name", 2), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, FMdefineObjectDialog(d, field)) << lastMessage();
  EXPECT_EQ(LRESULT(kFBSum), shownOnOpening);
  EXPECT_EQ(cust, total->binding.tableLink);
  EXPECT_EQ(kFBCount, total->binding.summaryOp & kFBSummaryMask);

  // The Sum of a text is refused: OK leaves the dialog up (Cancel closes it), nothing changes.
  ui::AddDialogRule({"", 7331}, {choose(0, "Name", 1), ui::PressButton(IDOK), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(0, FMdefineObjectDialog(d, field));
  EXPECT_EQ(LRESULT(kFBCount), shownOnOpening);
  EXPECT_EQ(cust, total->binding.tableLink);
  EXPECT_EQ(2, total->binding.fieldNumber);
  EXPECT_EQ(kFBCount, total->binding.summaryOp & kFBSummaryMask);

  // "(None)": the plain field again.
  ui::AddDialogRule({"", 7331}, {choose(1, "Amount", 0), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, FMdefineObjectDialog(d, field)) << lastMessage();
  EXPECT_EQ(ord, total->binding.tableLink);
  EXPECT_EQ(0u, total->binding.summaryOp & kFBSummaryMask);
  EXPECT_EQ(ZQE_FLD_LONG, total->binding.valueType);
}

// The Data Model dialog works on a plan that OK carries out: tables of the working folder added,
// the orders linked under the customers; a table that a field shows cannot be removed, which is
// said at once, and OK then leaves the data model as it was.
TEST_F(DataDefine, TheDataModelDialogAddsAndLinksTablesAndKeepsOneThatIsShown) {
  Tables();
  UIManager* d = newDocument();
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
  auto pick = [](HWND dialog, int id, UINT find, UINT select, const char* text) {
    const LRESULT at = SendDlgItemMessageA(dialog, id, find, WPARAM(-1), LPARAM(text));
    EXPECT_GE(at, 0) << text;
    SendDlgItemMessageA(dialog, id, select, WPARAM(at), 0);
    return at;
  };
  auto press = [](HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id))); };
  ui::AddDialogRule({"Data Model", 7330},
                    {ui::Run([&](HWND dialog) {
                       pick(dialog, 101, CB_FINDSTRINGEXACT, CB_SETCURSEL, "CUST.DB");
                       press(dialog, 102);
                       pick(dialog, 101, CB_FINDSTRINGEXACT, CB_SETCURSEL, "ORD.DB");
                       press(dialog, 102);
                       // The orders (the second row) under the customers.
                       SendDlgItemMessageA(dialog, 103, LB_SETCURSEL, 1, 0);
                       SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(103, LBN_SELCHANGE), LPARAM(GetDlgItem(dialog, 103)));
                       EXPECT_EQ(1, SendDlgItemMessageA(dialog, 105, CB_GETCOUNT, 0, 0)) << "only the customers";
                       SendDlgItemMessageA(dialog, 105, CB_SETCURSEL, 0, 0);
                       press(dialog, 106);
                     }),
                     ui::PressButton(IDOK)},
                    true);
  ASSERT_EQ(1, FMdataModelDialog(d)) << lastMessage();
  TableLink* cust = FMrecord(d)->dataModel;
  ASSERT_NE(nullptr, cust);
  EXPECT_NE(std::string::npos, std::string(cust->tableName).find("CUST"));
  EXPECT_EQ(nullptr, cust->next);
  TableLink* ord = cust->firstOneToMany;
  ASSERT_NE(nullptr, ord);
  EXPECT_NE(std::string::npos, std::string(ord->tableName).find("ORD"));
  ASSERT_EQ(1, ord->linkFieldCount);
  EXPECT_EQ(1, ord->masterFields[0]);
  EXPECT_EQ(2, ord->detailFields[0]);

  // A field shows the orders: Remove says so and OK changes nothing.
  UIObject* field = add(add(d, "Page", "Page1"), "Field", "Shown");
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = ord;
  b.fieldNumber = 3;
  ASSERT_EQ(0, FFdefineField(FFfield(field), &b));
  vrplat::headless::TakeMessageBoxLog();
  ui::AddDialogRule({"Data Model", 7330},
                    {ui::Run([&](HWND dialog) {
                       SendDlgItemMessageA(dialog, 103, LB_SETCURSEL, 1, 0);
                       SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(103, LBN_SELCHANGE), LPARAM(GetDlgItem(dialog, 103)));
                       press(dialog, 104);
                       EXPECT_EQ(2, SendDlgItemMessageA(dialog, 103, LB_GETCOUNT, 0, 0)) << "both tables still listed";
                     }),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, FMdataModelDialog(d));
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].text.find("is shown by objects of the form and cannot be removed")) << boxes[0].text;
  EXPECT_EQ(cust, FMrecord(d)->dataModel);
  EXPECT_EQ(ord, cust->firstOneToMany);
  EXPECT_EQ(ord, FFfield(field)->binding.tableLink);
}

// A field name the table lacks is the graph's error and leaves the graph as it was; a data model
// without tables says so and opens no dialog.
TEST_F(DataDefine, ARefusedDefinitionChangesNothing) {
  Tables();
  UIManager* d = Form("ORD");
  UIObject* page = add(d, "Page", "Page1");
  UIObject* graph = add(page, "Graph", "Amounts");
  graphrec::Records before;
  ASSERT_TRUE(FMgraphRecords(graph, &before));
  const std::string table = Path("ORD.DB");
  EXPECT_NE(0, FGdefineChart(graph, table.c_str(), "CustNo", "NoSuchField"));
  EXPECT_NE(0, FGdefineChart(graph, table.c_str(), "NoSuchField", "Amount"));
  graphrec::Records after;
  ASSERT_TRUE(FMgraphRecords(graph, &after));
  EXPECT_EQ(before.main, after.main);
  EXPECT_EQ(before.bindings.size(), after.bindings.size());
  EXPECT_EQ("", TableOf(graph));

  UIManager* empty = newDocument();
  UIObject* field = add(add(empty, "Page", "Page1"), "Field", "Shown");
  vrplat::headless::TakeMessageBoxLog();
  ui::TakeDialogLog();
  EXPECT_EQ(0, FMdefineObjectDialog(empty, field));
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("The data model has no tables. Add them with the Data Model command first.", boxes[0].text);
  EXPECT_TRUE(ui::TakeDialogLog().empty());
  EXPECT_EQ(kFBUnbound, FFfield(field)->binding.kind);
}

// The design's menus reach the binding: a field's menu has Define Field, the form's own menu Data
// Model; each opens its dialog (here the field's says that the data model has no tables yet).
TEST_F(DataDefine, TheFieldsAndTheFormsMenusOpenDefineAndTheDataModel) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_NE(nullptr, d);
  docs.push_back(d);
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(nullptr, CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr));
  UIObject* field = add(FormPageNth(d, 1), "Field", "Shown");
  POINT at{40, 40};
  ui::TakeMenuLog();
  ui::TakeDialogLog();
  vrplat::headless::TakeMessageBoxLog();

  ui::AddPopupMenuRule(ui::ChooseText("Define Field..."));
  FMpropertyMenu(d, field, 0, 0, &at, 0);
  auto menus = ui::TakeMenuLog();
  ASSERT_EQ(1u, menus.size());
  EXPECT_TRUE(menus[0].answered);
  EXPECT_EQ(2505u, menus[0].command);
  auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Define Field", boxes[0].caption);

  ui::AddPopupMenuRule(ui::ChooseText("Data Model..."));
  FMpropertyMenu(d, d, 0, 0, &at, 0);
  menus = ui::TakeMenuLog();
  ASSERT_EQ(1u, menus.size());
  EXPECT_TRUE(menus[0].answered);
  EXPECT_EQ(7402u, menus[0].command);
  const auto dialogs = ui::TakeDialogLog();
  ASSERT_EQ(1u, dialogs.size());
  EXPECT_EQ(7330u, dialogs[0].templateId);
  EXPECT_EQ("Data Model", dialogs[0].title);

  ui::ClearPopupMenuRules();
  DestroyWindow(frame);
}

}  // namespace datadefine_test
}  // namespace data_test
