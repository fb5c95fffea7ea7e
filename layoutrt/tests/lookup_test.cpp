// DataLookup and DataLookupMove on a running form's fields: the lookup list of the table view
// (its Lookup Help dialog) over the field's lookup table or the master its table depends on,
// and the fill from the record chosen there.
#include "datafixture.h"
#include "layoutrt/field.h"
#include "tablegrid/tablegrid.h"

extern "C" void kelFiniKelDatabase(HWND window);

namespace data_test {
namespace {
namespace ui = vrplat::uidriver;

class Lookups : public DataTest {
 protected:
  void TearDown() override {
    for (auto& [l, kept] : checks) l->validityChecks = kept.first, l->validityCheckCount = kept.second;
    ui::ClearDialogRules();
    kelFiniKelDatabase(desk->window());  // the searches of the lookup lists opened it
    DataTest::TearDown();
  }
  // A field of the page bound to a field of the link.
  UIObject* field(UIManager* d, const char* name, TableLink* link, std::uint16_t number, std::uint16_t type) {
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    if (!page) page = add(d, "Page", "Page1");
    UIObject* o = add(page, "Field", name);
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link;
    b.fieldNumber = number;
    b.valueType = type;
    EXPECT_EQ(0, FFdefineField(FFfield(o), &b));
    return o;
  }
  // Gives the link's field a validity check naming the lookup table.
  void check(TableLink* l, std::uint16_t number, DWORD type, const char* table) {
    auto& c = owned.emplace_back(std::make_unique<ZqeValCheckDesc>());
    c->fieldNum = number;
    c->lookupType = type;
    std::snprintf(c->lookupTable, sizeof c->lookupTable, "%s", table ? Path(table).c_str() : "");
    auto& list = lists.emplace_back(std::make_unique<ZqeValCheckDesc*[]>(number));
    for (std::uint16_t i = 0; i + 1 < number; ++i) list[i] = nullptr;
    list[number - 1] = c.get();
    checks.emplace(l, std::make_pair(l->validityChecks, l->validityCheckCount));
    l->validityChecks = list.get();
    l->validityCheckCount = number;
  }
  void Customers() {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS",
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Cust", ZQE_FLD_ALPHA, 15),
                                                 testsupport::ZqeField("City", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1}}}, {{"1", "Brix", ""}}));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST",
                                                {testsupport::ZqeField("Cust", ZQE_FLD_ALPHA, 15),
                                                 testsupport::ZqeField("City", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1}}}, {{"Acme", "Oslo"}, {"Brix", "Rome"}, {"Cato", "Bonn"}}));
  }
  // The dialog's answer: what it showed (its caption and the list's field), then the row the
  // user moves to (a table-view message) and OK, or Cancel when the move is 0.
  void Choose(UINT move, std::string* caption, std::string* shown) {
    ui::AddDialogRule({"", 10218},
                      {ui::Run([=](HWND dialog) {
                         char text[64] = "";
                         GetWindowTextA(dialog, text, sizeof text);
                         *caption = text;
                         HWND grid = GetDlgItem(dialog, 10401);
                         SendMessageA(grid, TVM_GET_FIELD_TEXT, sizeof text, LPARAM(text));
                         *shown = text;
                         if (move) SendMessageA(grid, move, 0, 0);
                       }),
                       ui::PressButton(move ? IDOK : IDCANCEL),
                       // A fill that fails keeps the dialog open: the user gives up.
                       ui::PressButton(IDCANCEL)},
                      true);
  }
  std::map<TableLink*, std::pair<ZqeValCheckDesc**, DWORD>> checks;
  std::vector<std::unique_ptr<ZqeValCheckDesc>> owned;
  std::vector<std::unique_ptr<ZqeValCheckDesc*[]>> lists;
};

TEST_F(Lookups, DataLookupShowsTheLookupTableOnTheFieldsValueAndFillsTheFieldsFromTheChosenRecord) {
  Customers();
  UIManager* d = Form("ORDERS");
  TableLink* l = FMrecord(d)->dataModel;
  UIObject* cust = field(d, "Cust", l, 2, kFTAlpha);
  UIObject* id = field(d, "Id", l, 1, kFTLong);
  Run(d);
  check(l, 2, 4, "CUST");  // help and all corresponding
  ASSERT_EQ(0, Action(d, 3078));  // DataBeginEdit
  std::string caption, shown;
  Choose(TVM_LAST_RECORD, &caption, &shown);
  EXPECT_EQ(0, Action(d, 3086, cust));  // DataLookup
  EXPECT_EQ("Lookup Help", caption);
  EXPECT_EQ("Brix", shown) << "the list starts on the field's value";
  EXPECT_EQ("Cato", TextOf(l, 2));
  EXPECT_EQ("Bonn", TextOf(l, 3)) << "the lookup table's field of the same name and type";
  char text[256] = {};
  FFgetValueText(FFfield(cust), text);
  EXPECT_STREQ("Cato", text) << "the field shows what the lookup wrote";
  // Cancel fills nothing and answers the table view's code.
  Choose(0, &caption, &shown);
  EXPECT_EQ(33091, Action(d, 3086, cust));
  EXPECT_EQ("Cato", TextOf(l, 2));
  // Help and fill (type 3) fills the field alone.
  lists.back()[1]->lookupType = 3;
  Choose(TVM_FIRST_RECORD, &caption, &shown);
  EXPECT_EQ(0, Action(d, 3086, cust));
  EXPECT_EQ("Acme", TextOf(l, 2));
  EXPECT_EQ("Bonn", TextOf(l, 3));
  ASSERT_EQ(0, Action(d, 3079));  // DataEndEdit posts the record
  ui::TakeDialogLog();
  ASSERT_EQ(0, Action(d, 3078));
  // A disabled field takes nothing from a list, though its check names the table.
  cust->modeBits |= kUIMDisabled;
  EXPECT_EQ(33803, FDMlookup(d, cust, 1));
  cust->modeBits &= ~kUIMDisabled;
  // No lookup table, no list; a field without a check has none either.
  lists.back()[1]->lookupTable[0] = '\0';
  EXPECT_EQ(33803, Action(d, 3086, cust));
  EXPECT_EQ(33803, Action(d, 3086, id));
  for (const auto& shownDialog : ui::TakeDialogLog()) EXPECT_NE(10218u, shownDialog.templateId) << "no list was shown";
}

TEST_F(Lookups, DataLookupMoveFillsTheLinkFieldsFromTheMasterChosen) {
  Orders("ORDERS", 3);
  Lines("LINES", 2, 1);  // order 3 has no line yet
  // The rule names the orders as the master of LINES by its Order field.
  ZqeRefIntDesc rule{};
  std::strcpy(rule.name, "ToOrders");
  rule.kind = 1;
  std::snprintf(rule.otherTable, sizeof rule.otherTable, "%s", "ORDERS");
  rule.fieldCount = 1;
  rule.thisFields[0] = 2;
  rule.otherFields[0] = 1;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ITEMS",
                                              {testsupport::ZqeField("No", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Order", ZQE_FLD_LONG)},
                                              {{"", {1}}}, {{"1", "1"}}, {rule}));
  {
    // A form over the items alone: the rule gives the master.
    UIManager* d = Form("ITEMS");
    TableLink* l = FMrecord(d)->dataModel;
    UIObject* order = field(d, "Order", l, 2, kFTLong);
    UIObject* no = field(d, "No", l, 1, kFTLong);
    Run(d);
    EXPECT_EQ(1, FDMfieldHasLookup(order));
    EXPECT_EQ(0, FDMfieldHasLookup(no));
    ASSERT_EQ(0, Action(d, 3078));
    std::string caption, shown;
    Choose(TVM_LAST_RECORD, &caption, &shown);
    EXPECT_EQ(0, Action(d, 3099, order));  // DataLookupMove
    EXPECT_EQ("Move Help", caption);
    EXPECT_EQ(3, LongOf(l, 2));
    EXPECT_EQ(33803, Action(d, 3099, no)) << "the rule does not hold the field";
    ASSERT_EQ(0, Action(d, 3079));
    EXPECT_EQ((std::vector<LONG>{3}), Ids("ITEMS", 2)) << "posted";
  }
  {
    // A form over the orders and their lines: the link gives the master.
    UIManager* d = Form("ORDERS");
    TableLink* lines = Detail(d, FMrecord(d)->dataModel, "LINES");
    UIObject* text = field(d, "Text", lines, 3, kFTAlpha);
    Run(d);
    EXPECT_EQ(1, FDMfieldHasLookup(text));
    ASSERT_EQ(0, Action(d, 3078));
    std::string caption, shown;
    Choose(TVM_LAST_RECORD, &caption, &shown);
    EXPECT_EQ(0, Action(d, 3099, text)) << lastMessage();
    EXPECT_EQ("Move Help", caption);
    EXPECT_EQ(3, LongOf(lines, 1)) << "the line's link field from the order chosen";
    ASSERT_EQ(0, Action(d, 3082));  // DataCancelRecord
    // A read-only link has no lookup.
    const auto mode = lines->cursorProps.openMode;
    lines->cursorProps.openMode = 1;
    EXPECT_EQ(33097, Action(d, 3099, text));
    lines->cursorProps.openMode = mode;
    // A saved data model may give a link more fields than a fill map holds (a file's count is a
    // byte): the map stops at 16 entries.
    std::vector<WORD> masters(40, 1), details(40, 1);
    WORD* const keptMasters = lines->masterFields;
    WORD* const keptDetails = lines->detailFields;
    const DWORD keptCount = lines->linkFieldCount;
    lines->masterFields = masters.data();
    lines->detailFields = details.data();
    lines->linkFieldCount = 40;
    EXPECT_EQ(1, FDMfieldHasLookup(text));
    lines->masterFields = keptMasters;
    lines->detailFields = keptDetails;
    lines->linkFieldCount = keptCount;
  }
}

}  // namespace
}  // namespace data_test
