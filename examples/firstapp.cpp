// The first application: CUSTOMER.DB and ORDERS.DB made through the engine, TOTALS.DB for the
// library's answers, the form CUSTOMERS (a customer with its orders, and a button that totals
// them through the library), the library ORDERLIB and the script TOTALS. Documents name their
// tables and the library without a folder, so the application works wherever it is the working
// directory.
#include "firstapp.h"
#include "firstparts.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/tablelink.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"
#include "objsvc/objsvc.h"
#include "objsvc/propids.h"
#include "testsupport/zqetables.h"
#include "textobj/textobj.h"

namespace examples {
namespace {

using testsupport::ZqeField;
// The designer's mark on the document while it places a new object.
constexpr std::uint32_t kPlacingNewObject = 0x2;

struct Customer {
  const char* number;
  const char* name;
  const char* city;
};
// The position in this array matters: OrderRows uses it as the customer index, and the rows of
// kTrade follow the same order. Adding or moving a customer means changing kTrade and the modulus
// 5 there.
const Customer kCustomers[] = {{"1001", "Harbour Supplies", "Portsmouth"},
                               {"1002", "Linden Bakery", "Leipzig"},
                               {"1003", "Northfield Tools", "Aberdeen"},
                               {"1004", "Quayside Books", "Bristol"},
                               {"1005", "Rowan & Daughters", "York"}};
// Orders: customer, order number, item, amount.
const char* const kOrders[][4] = {{"1001", "1", "Rope, 50 m", "84.50"},     {"1001", "2", "Deck paint", "129.90"},
                                  {"1001", "3", "Shackles", "22.40"},       {"1002", "4", "Flour, 25 kg", "31.00"},
                                  {"1002", "5", "Baking trays", "58.75"},   {"1003", "6", "Spanners", "46.20"},
                                  {"1003", "7", "Bench vice", "112.00"},    {"1003", "8", "Drill bits", "19.95"},
                                  {"1003", "9", "Safety glasses", "12.30"}, {"1004", "10", "Shelving", "240.00"},
                                  {"1005", "11", "Seed trays", "15.60"},    {"1005", "12", "Garden twine", "6.80"}};
// The orders after those: each customer's own goods, several a customer, enough that the report of
// the orders by customer runs over three pages.
constexpr int kMoreOrders = 118;
// Prices are whole cents, so multiplying by a quantity stays exact; OrderRows turns the result
// into text.
struct Goods {
  const char* item;
  int cents;
};
// Row k holds the goods of kCustomers[k]. The 4 columns match the % 4 in OrderRows.
const Goods kTrade[5][4] = {
    {{"Fenders", 3500}, {"Rope, 50 m", 8450}, {"Varnish", 4275}, {"Deck paint", 12990}},
    {{"Flour, 25 kg", 3100}, {"Yeast", 890}, {"Baking trays", 5875}, {"Proving baskets", 2460}},
    {{"Spanners", 4620}, {"Drill bits", 1995}, {"Workbench", 31900}, {"Safety glasses", 1230}},
    {{"Shelving", 24000}, {"Book ends", 1850}, {"Reading lamp", 6740}, {"Gift wrap", 525}},
    {{"Seed trays", 1560}, {"Garden twine", 680}, {"Compost, 40 l", 920}, {"Pruning saw", 2890}}};

// Answers the fixed orders followed by generated ones, 130 rows in all. The formulas use only n,
// so each run gives the same rows. For n = 13 the customer is 39 % 5 = 4, the goods index is 13 /
// 5 % 4 = 2 (Compost, 920 cents) and the quantity is 1 + 13 % 3 = 2, which gives the amount
// "18.40".
std::vector<std::vector<std::string>> OrderRows() {
  std::vector<std::vector<std::string>> rows;
  for (const auto& o : kOrders) rows.push_back({o[0], o[1], o[2], o[3]});
  // Starts at 13 because kOrders uses the numbers 1 to 12. ORDERS.DB is indexed on customer and
  // order number, so a number must not come twice for one customer.
  for (int n = 13; n < 13 + kMoreOrders; ++n) {
    // Since 3 and 5 share no factor, any five successive orders reach all five customers: 13 to 17
    // give 4, 2, 0, 3, 1.
    const int customer = n * 3 % 5;
    // n / 5 rises once for every five orders, so a customer's successive orders step through its
    // four goods in turn.
    const Goods& goods = kTrade[customer][n / 5 % 4];
    const int cents = goods.cents * (1 + n % 3);
    char amount[16];
    // The two-digit remainder keeps leading zeros, so 1205 cents would read "12.05" and not
    // "12.5".
    std::snprintf(amount, sizeof amount, "%d.%02d", cents / 100, cents % 100);
    rows.push_back({kCustomers[customer].number, std::to_string(n), goods.item, amount});
  }
  return rows;
}

// For each customer the script walks the whole order table again, so it does not depend on the
// orders being sorted. A customer without orders still gets a row, with zeros. TOTALS.DB is
// emptied first, because its rows are keyed by customer and a second run would insert the same
// numbers again. The values -1 and -2 are also read by kTotalsBody, so change both together.
const char kLibrarySource[] =
    "method fillTotals() LongInt\r\n"
    "  ; Counts and sums the orders of each customer into TOTALS.DB; answers the customers done,\r\n"
    "  ; -1 when a table cannot be opened, or -2 when TOTALS.DB cannot be emptied (the user is\r\n"
    "  ; told why: another window may be editing one of its records).\r\n"
    "  var cust, ord, tot TCursor count, done LongInt sum Number endVar\r\n"
    "  if not cust.open(\"CUSTOMER.DB\") then return -1 endIf\r\n"
    "  if not ord.open(\"ORDERS.DB\") then return -1 endIf\r\n"
    "  if not tot.open(\"TOTALS.DB\") then return -1 endIf\r\n"
    "  if not tot.empty() then\r\n"
    "    errorShow(\"TOTALS.DB cannot be emptied.\")\r\n"
    "    return -2\r\n"
    "  endIf\r\n"
    "  tot.edit()\r\n"
    "  done = 0\r\n"
    "  cust.home()\r\n"
    "  while not cust.eot()\r\n"
    "    count = 0\r\n"
    "    sum = 0\r\n"
    "    ord.home()\r\n"
    "    while not ord.eot()\r\n"
    "      if ord.CustNo = cust.CustNo then\r\n"
    "        count = count + 1\r\n"
    "        sum = sum + ord.Amount\r\n"
    "      endIf\r\n"
    "      ord.nextRecord()\r\n"
    "    endWhile\r\n"
    "    tot.insertRecord()\r\n"
    "    tot.CustNo = cust.CustNo\r\n"
    "    tot.Name = cust.Name\r\n"
    "    tot.Orders = count\r\n"
    "    tot.Amount = sum\r\n"
    "    tot.postRecord()\r\n"
    "    done = done + 1\r\n"
    "    cust.nextRecord()\r\n"
    "  endWhile\r\n"
    "  tot.endEdit()\r\n"
    "  tot.close()\r\n"
    "  ord.close()\r\n"
    "  cust.close()\r\n"
    "  return done\r\n"
    "endMethod\r\n";

// Given as the "uses" source to both the script and the form. The name must match the document
// that WriteLibrary saves.
const char kUses[] = "Uses KELSCRIPT \"ORDERLIB.lsl\" endUses\r\n";

// What the form's button and the script both do: the library totals, the user is told.
const char kTotalsBody[] =
    "  var lib Library done LongInt endVar\r\n"
    "  if not lib.open(\"ORDERLIB\", GlobalToDesktop) then\r\n"
    "    msgStop(\"Totals\", \"The library ORDERLIB cannot be opened.\")\r\n"
    "    return\r\n"
    "  endIf\r\n"
    "  done = lib.fillTotals()\r\n"
    "  if done = -1 then\r\n"
    "    msgStop(\"Totals\", \"The tables of the application cannot be opened.\")\r\n"
    "  endIf\r\n"
    "  if done >= 0 then\r\n"
    "    msgInfo(\"Totals\", String(done) + \" customers totalled into TOTALS.DB.\")\r\n"
    "  endIf\r\n";

}  // namespace

// Stores the message and always answers false, so a caller can write return Fail(...) or use it as
// the failing arm of a conditional.
bool Fail(std::string& error, const std::string& what) {
  error = what;
  return false;
}

namespace {

// Makes the three tables in the folder. The initializer of made runs every creation before any
// result is looked at, so one failure does not stop the others; the loop then reports the first
// code that is not ZQE_OK. TOTALS.DB gets its fields but no rows, as the library fills it.
bool MakeTables(const std::string& folder, std::string& error) {
  hZqeDb db = 0;
  if (ZqeOpenDatabase(folder.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK)
    return Fail(error, "the engine cannot open " + folder);
  std::vector<std::vector<std::string>> customers;
  for (const Customer& c : kCustomers) customers.push_back({c.number, c.name, c.city});
  const std::vector<std::vector<std::string>> orders = OrderRows();
  // Pairs each result with its table name, so the message can say which one failed.
  struct Made {
    const char* name;
    ZqeResult rc;
  } made[] = {
      {"CUSTOMER.DB",
       testsupport::MakeZqeTable(
           db, "CUSTOMER.DB",
           {ZqeField("CustNo", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 30), ZqeField("City", ZQE_FLD_ALPHA, 20)},
           {{"", {1}}}, customers)},
      {"ORDERS.DB",
       testsupport::MakeZqeTable(db, "ORDERS.DB",
                                 {ZqeField("CustNo", ZQE_FLD_LONG), ZqeField("OrderNo", ZQE_FLD_LONG),
                                  ZqeField("Item", ZQE_FLD_ALPHA, 30), ZqeField("Amount", ZQE_FLD_NUMBER)},
                                 {{"", {1, 2}}}, orders)},
      {"TOTALS.DB",
       testsupport::MakeZqeTable(db, "TOTALS.DB",
                                 {ZqeField("CustNo", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 30),
                                  ZqeField("Orders", ZQE_FLD_LONG), ZqeField("Amount", ZQE_FLD_NUMBER)},
                                 {{"", {1}}}, {})},
  };
  // Closed before the results are checked, so the database is released whether or not a table
  // failed. The codes are already held in made.
  ZqeCloseDatabase(&db);
  for (const Made& m : made)
    if (m.rc != ZQE_OK) return Fail(error, std::string(m.name) + " cannot be made: engine code " + std::to_string(m.rc));
  return true;
}

}  // namespace

// Creates an object of the named class, names it and puts it into parent. Null means that no
// object could be created, and parent is then unchanged.
UIObject* Add(UIObject* parent, const char* cls, const char* name) {
  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
  if (!o) return nullptr;
  UIOputName(o, name);
  UICinsertChild(parent, o, 1, nullptr, 0);
  return o;
}

// Places an edit field on the page and ties it to one column of a linked table. Columns count from
// 1 in the order MakeTables lists them, so OrderNo is number 2 of ORDERS.DB. After a null answer
// the half-made object may already be a child of the page; it is not taken out here, so the caller
// should give up the whole document.
FormField* Field(UIObject* page, const char* name, TableLink* link, std::uint16_t number, std::uint16_t type,
                 std::int32_t left, std::int32_t top, std::int32_t width, std::uint32_t summary) {
  UIObject* o = Add(page, "Field", name);
  FormField* f = o ? FFfield(o) : nullptr;
  if (!f) return nullptr;
  f->objectFlags |= kUIOVisible;
  f->left = left, f->top = top, f->width = width, f->height = 360;
  // Value-initialized, so members not set below are zero.
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = number;
  b.valueType = type;
  b.summaryOp = summary;
  if (FFdefineField(f, &b) != 0) return nullptr;
  UIOputName(f, name);  // the binding names the field after its table field; the scripts use these
  // The binding sized the field to its font.
  f->left = left, f->top = top, f->width = width, f->height = 360;
  // Without the size-to-fit flag the width and height just put back are not meant to follow the
  // contents again.
  f->formFlags &= ~kFOSizeToFit;
  if (FFsetDisplayType(f, kFDEdit) != 0) return nullptr;
  return f;
}

// Gives the document its path, compiles it and writes it out. The path is set first because
// neither the compile nor the save call here is handed one. A document that does not compile is
// never saved.
bool Save(UIManager* d, const std::string& path, std::string& error) {
  FMsetDocumentPath(d, path.c_str(), path.c_str());
  int errors = 0;
  kelexec::kelDLLComp* writer = nullptr;
  // Marks the document as needing a compile, so the call below does not depend on what state it
  // was left in.
  DsvtDocumentOf(d)->state |= kDocNeedsCompile;
  // Both the return code and the error count must be zero, as the count is reported separately
  // from the code.
  if (dsvtCompile(d, 0, &errors, 1, &writer) != 0 || errors != 0) {
    // The compile info may be null; the message then ends after the colon.
    const kelCompilerTimeInfo* info = getCompileTimes();
    return Fail(error, path + " does not compile: " + (info ? info->ErrorMessage : ""));
  }
  // Success is 1 here, while the compile call above answers 0 for success.
  if (SaveDesign(d, 1) != 1) return Fail(error, path + " cannot be saved");
  return true;
}

namespace {

bool WriteLibrary(HWND desktop, const std::string& folder, std::string& error) {
  UIManager* d = CreateDesignManager(desktop, nullptr, 0, 5, 5, nullptr, nullptr);
  if (!d) return Fail(error, "no library document");
  // The document is saved only if the method was accepted. Otherwise Fail sets the message and
  // supplies the false, so error is filled either way before the document is destroyed.
  const bool ok = dsvtSetMethodByName(d, "fillTotals", kLibrarySource) == 0
                      ? Save(d, folder + "\\ORDERLIB", error)
                      : Fail(error, "the library's method is refused");
  UIOdestroy(d);
  return ok;
}

bool WriteScript(HWND desktop, const std::string& folder, std::string& error) {
  UIManager* d = CreateDesignManager(desktop, nullptr, 0, 4, 4, nullptr, nullptr);
  if (!d) return Fail(error, "no script document");
  // kTotalsBody has no method header or endMethod, so that it can be wrapped as run here and as
  // pushButton in WriteForm. It shows nothing for the result -2, since the library has already
  // told the user.
  const std::string run = std::string("method run(var eventInfo Event)\r\n") + kTotalsBody + "endMethod\r\n";
  // The uses clause goes in first, then the method that calls the library. If either is refused,
  // nothing is saved.
  const bool ok = dsvtNewSource(d, 0x8001, "uses", kUses) == 0 && dsvtNewSource(d, kEvRun, "run", run.c_str()) == 0
                      ? Save(d, folder + "\\TOTALS", error)
                      : Fail(error, "the script's methods are refused");
  UIOdestroy(d);
  return ok;
}

// Builds the form in a fixed order: link the tables, create the document over that data model,
// open the tables, place fields and button, attach the methods, save, then close the tables. Each
// stage needs the one before it, and ok carries the first failure past the remaining stages to the
// clean-up at the end.
bool WriteForm(HWND desktop, const std::string& folder, std::string& error) {
  VNMSession* session = AppGetDefaultSession();
  // The data model: each customer, and its orders as a detail linked on the customer number.
  TableLink* customers = FMcreateTableLink(session, "CUSTOMER.DB");
  TableLink* orders = FMcreateTableLink(session, "ORDERS.DB");
  if (!customers || !orders) return Fail(error, "the form's tables cannot be linked");
  customers->linkOptions |= 0x0001;
  // The two arrays run in parallel, one entry for each linked field, and linkFieldCount must equal
  // their length. Here field 1 of CUSTOMER.DB is matched with field 1 of ORDERS.DB, and both are
  // CustNo. They come from the heap because the link keeps the pointers after this function's
  // locals are gone.
  orders->masterFields = static_cast<WORD*>(fastmalloc(sizeof(WORD)));
  orders->detailFields = static_cast<WORD*>(fastmalloc(sizeof(WORD)));
  orders->masterFields[0] = 1;
  orders->detailFields[0] = 1;
  orders->linkFieldCount = 1;
  orders->linkOptions |= TLO_ONE_TO_MANY;
  if (FMaddTableLinkMnk(orders, customers, customers, TLO_ONE_TO_MANY) != 0)
    return Fail(error, "the orders cannot be linked to the customers");
  FMnewDesignSpec spec{};
  // Only the master is named. The orders were attached to it as a detail just above, so that has
  // to happen before the document is created.
  spec.dataModel = customers;
  FMscreenDimensions(desktop, &spec.layout);
  UIManager* d = CreateDesignManager(desktop, nullptr, 0, 1, 1, &spec, nullptr);
  if (!d) return Fail(error, "no form document");
  // Uses the first child of the new document as the page; if there is none, the next line adds
  // one. Should that fail too, page stays null and the chain below stops at its first test.
  UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
  if (!page) page = Add(d, "Page", "Page1");
  // The tables are open while the fields are placed, as in the designer: a field's label names
  // its table field.
  bool ok = page && FMopenAllTables(d) == 0 && Field(page, "CustNo", customers, 1, kFTLong, 360, 360, 2400) &&
            Field(page, "Name", customers, 2, kFTAlpha, 360, 840, 4800) &&
            Field(page, "City", customers, 3, kFTAlpha, 360, 1320, 3600) &&
            Field(page, "OrderNo", orders, 2, kFTLong, 360, 2040, 2400) &&
            Field(page, "Item", orders, 3, kFTAlpha, 360, 2520, 4800) &&
            Field(page, "Amount", orders, 4, kFTNumber, 360, 3000, 3000);
  // Tried only when every field was placed, so a null button has two possible causes. The branches
  // further down tell them apart by ok.
  UIObject* button = ok ? Add(page, "Button", "Totals") : nullptr;
  if (button) {
    button->objectFlags |= kUIOVisible;
    // Placed as the designer places a new object, the button gets its label, which then reads
    // "Totals".
    const LongRect bounds{360, 3720, 360 + 1800, 3720 + 420};
    FormMgr* f = FMrecord(d);
    // The whole word is kept and put back, rather than the one bit cleared, so a mark that was
    // already set before this call survives.
    const std::uint32_t kept = f->interactionFlags;
    f->interactionFlags |= kPlacingNewObject;
    // Sends the operation through the page's own slot, so the page places its child with the
    // placing mark in force. Setting the button's coordinates directly would bypass that.
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, button, &bounds);
    f->interactionFlags = kept;
    // The cast only satisfies a parameter that is not const; the text is a literal and must not be
    // written to.
    if (UIOputProperty(button, kPRidLabelText, const_cast<char*>("Totals")) != 0)
      return Fail(error, "the button's label is refused");
    const std::string push = std::string("method pushButton(var eventInfo Event)\r\n") + kTotalsBody + "endMethod\r\n";
    // The uses clause belongs to the document, while the method belongs to the button.
    ok = dsvtNewSource(d, 0x8001, "uses", kUses) == 0 && dsvtNewSource(button, kEvPushButton, "pushButton", push.c_str()) == 0;
    if (!ok) error = "the form's methods are refused";
  } else if (ok) {
    // The fields were placed but the button could not be created. Fail also turns ok false, which
    // keeps the form from being saved.
    ok = Fail(error, "no button");
  } else {
    // ok is already false here, so only the message is missing.
    error = "the form's fields cannot be placed";
  }
  // Compiled and saved while the tables are still open; they are closed only afterwards.
  if (ok) ok = Save(d, folder + "\\CUSTOMERS", error);
  FMcloseAllTables(d);
  UIOdestroy(d);
  return ok;
}

}  // namespace

// Stops at the first step that fails, so the forms classes are not registered without the text
// engine. The success values differ: 0 for txtInit, nonzero for FormTextRegister and exactly 1 for
// RegisterFormObjects.
bool RegisterFormClasses(HWND desktop) {
  return txtInit(0) == 0 && FormTextRegister(desktop) && RegisterFormObjects(desktop) == 1;
}
void EndFormClasses() { txtExit(0); }

// The order matters. The tables come first because WriteForm opens CUSTOMER.DB and ORDERS.DB, and
// the library comes before the script and the form, whose sources name it. The chain ends at the
// first failure with that step's message in error, and what earlier steps wrote stays in the
// folder.
bool WriteFirstApplication(HWND desktop, const std::string& folder, std::string& error) {
  return MakeTables(folder, error) && WriteLibrary(desktop, folder, error) && WriteScript(desktop, folder, error) &&
         WriteForm(desktop, folder, error) && WriteOrdersReport(desktop, folder, error) &&
         WriteOrdersGraph(desktop, folder, error);
}

}  // namespace examples
