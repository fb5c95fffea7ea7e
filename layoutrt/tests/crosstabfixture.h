// The crosstab tests' fixtures: crosstabs with their three cells on a form, and a running
// crosstab of customers by month over a table of sales.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "salesfixture.h"
#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/startup.h"
#include "coresvc/tablelink.h"
#include "crosstab.h"
#include "dataint.h"
#include "kelrun/ui/events.h"
#include "graphrecords.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/display.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/field.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/runmode.h"
#include "layoutrt/selection.h"
#include "datafixture.h"
#include "docfixture.h"
#include "objsvc/methods.h"
#include "objsvc/objsvc.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "uidriver/uidriver.h"
#include "win32/sysinfo.h"

namespace crosstab_test {

using namespace docfile_test;
using layoutrt::FormCell;
using layoutrt::FormCrosstab;

inline FormCrosstab* cross(UIObject* o) { return static_cast<FormCrosstab*>(o); }
inline FormCell* cell(UIObject* o) { return static_cast<FormCell*>(o); }

constexpr std::uint32_t kGrid = 12u << 16, kVarEvur = 8u << 16;
constexpr std::uint32_t kGridStyle = kGrid | 98, kGridColor = kGrid | 37, kGridDivider = kGrid | 162;

// A table binding given to a cell without an unbound field makes a field for it, stacked 75
// twips below the cell's fields; the cell grows to hold it.
class CrosstabFields : public data_test::DataTest {
 protected:
  // A crosstab on a page of the form with its column, categories and summaries cells.
  UIObject* crosstabIn(UIManager* d, std::vector<UIObject*>* cells, UIObject* page = nullptr) {
    if (!page) page = add(d, "Page", "Page1");
    UIObject* x = add(page, "Crosstab", "Sales");
    x->width = 6000;
    x->height = 3000;
    for (std::int32_t kind : {layoutrt::kCellColumn, layoutrt::kCellCategories, layoutrt::kCellSummaries}) {
      UIObject* c = add(x, "Cell");
      cell(c)->kind = kind;
      c->left = kind == layoutrt::kCellCategories ? 75 : 1740;
      c->top = kind == layoutrt::kCellColumn ? 75 : 540;
      c->width = 300;
      c->height = 200;
      cells->push_back(c);
    }
    cross(x)->columnCell = cell((*cells)[0]);
    cross(x)->categoriesCell = cell((*cells)[1]);
    cross(x)->summariesCell = cell((*cells)[2]);
    return x;
  }
  static std::vector<const FieldBinding*> bindings(UIObject* c) {
    std::vector<const FieldBinding*> out;
    for (UIObject* o : children(c))
      if (o->cls->key == kFMTypeField) out.push_back(&static_cast<FormField*>(o)->binding);
    return out;
  }
};

// A running crosstab of customers by month over a table of sales: the answer's copies, their
// headings and values, the moves between them, and the fields back in design.
class CrosstabRun : public CrosstabFields {
 protected:
  // Sales: Id (the key), Customer, Month, Amount; Ann and Bob in Feb and Mar, Cy in Mar only.
  void Sales() { ASSERT_EQ(ZQE_OK, sales_fixture::MakeSales(db, "SALES")); }
  static int define(UIObject* c, TableLink* link, std::uint16_t n, std::uint32_t op = 0) {
    return sales_fixture::DefineField(c, link, n, op);
  }
  // A form over sales whose crosstab has the month as column, the customer as category and the
  // sum of the amount as summary.
  // The cells stay as the fields made them, or (`place`) go back to 300 x 200 twips.
  UIObject* salesCrosstab(UIManager** d, std::vector<UIObject*>* cells, bool ownPage = false, bool place = true) {
    Sales();
    *d = Form("SALES");
    TableLink* link = FMrecord(*d)->dataModel;
    UIObject* x = crosstabIn(*d, cells, ownPage ? FormPageAdd(*d) : nullptr);
    EXPECT_EQ(0, define((*cells)[0], link, 3));
    EXPECT_EQ(0, define((*cells)[1], link, 2));
    EXPECT_EQ(0, define((*cells)[2], link, 4, kFBSum));
    if (place) sales_fixture::PlaceCells(*cells, 300, 300, 200);
    return x;
  }
  // A crosstab over customers C0001 .. Cnnnn, all in January, its rows 200 twips high with room
  // for ten of them, its vertical bar shown.
  UIObject* manyCustomers(int records, UIManager** d) {
    using testsupport::ZqeField;
    const std::string name = "MANY" + std::to_string(records);
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= records; ++i) {
      char customer[16];
      std::snprintf(customer, sizeof customer, "C%04d", i);
      rows.push_back({std::to_string(i), customer, "Jan", "1"});
    }
    EXPECT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name.c_str(),
                                                {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Customer", ZQE_FLD_ALPHA, 10),
                                                 ZqeField("Month", ZQE_FLD_ALPHA, 10), ZqeField("Amount", ZQE_FLD_LONG)},
                                                {{"", {1}}}, rows));
    *d = Form(name.c_str());
    std::vector<UIObject*> cells;
    UIObject* x = crosstabIn(*d, &cells);
    TableLink* link = FMrecord(*d)->dataModel;
    EXPECT_EQ(0, sales_fixture::DefineField(cells[0], link, 3, 0));
    EXPECT_EQ(0, sales_fixture::DefineField(cells[1], link, 2, 0));
    EXPECT_EQ(0, sales_fixture::DefineField(cells[2], link, 4, kFBSum));
    sales_fixture::PlaceCells(cells, 300, 300, 200);
    x->height = 540 + 10 * 201;
    cross(x)->scrollFlags |= 0x28;
    return x;
  }
  static std::vector<FormCell*> chain(FormCell* c) {
    std::vector<FormCell*> out;
    for (; c; c = c->nextCopy) out.push_back(c);
    return out;
  }
  static std::string valueOf(UIObject* copy) {
    EXPECT_EQ(0, layoutrt::FMcrosstabPositionCopy(copy));
    for (UIObject* o : children(copy))
      if (o->cls->key == kFMTypeField) {
        char text[300] = "";
        FFgetValueText(static_cast<FormField*>(o), text);
        return text;
      }
    return "?";
  }
  static std::string headingOf(FormCell* c) {
    char text[300] = "";
    if (c->headingField) FFgetValueText(static_cast<FormField*>(c->headingField), text);
    return text;
  }
  // The values of the summaries copies, row by row, columns joined by "|".
  static std::vector<std::string> grid(UIObject* x) {
    std::vector<std::string> out;
    for (FormCell* c : chain(cross(x)->summariesCell)) {
      if (std::size_t(c->row) >= out.size()) out.resize(std::size_t(c->row) + 1);
      std::string& row = out[std::size_t(c->row)];
      row += (c->column ? "|" : "") + valueOf(c);
    }
    return out;
  }
};

}  // namespace crosstab_test
