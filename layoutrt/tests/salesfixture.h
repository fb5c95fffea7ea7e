// What the crosstab tests share: a table of sales of three customers in two months (Ann 7 in
// Feb and 6 in Mar, Bob 4 and 9, Cy 2 in Mar only), and a crosstab cell's field bound to a field
// of a link, plain or as a summary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "coresvc/tablelink.h"
#include "layoutrt/field.h"
#include "objsvc/props.h"
#include "testsupport/zqetables.h"

namespace sales_fixture {

inline ZqeResult MakeSales(hZqeDb db, const char* name) {
  using testsupport::ZqeField;
  return testsupport::MakeZqeTable(db, name,
                                   {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Customer", ZQE_FLD_ALPHA, 20),
                                    ZqeField("Month", ZQE_FLD_ALPHA, 10), ZqeField("Amount", ZQE_FLD_LONG)},
                                   {{"", {1}}},
                                   {{"1", "Ann", "Mar", "5"},
                                    {"2", "Ann", "Feb", "7"},
                                    {"3", "Bob", "Mar", "9"},
                                    {"4", "Ann", "Mar", "1"},
                                    {"5", "Bob", "Feb", "4"},
                                    {"6", "Cy", "Mar", "2"}});
}

// The cell's field (or any field) defined over field `n` of the link; `op` a summary, 0 none.
inline int DefineField(UIObject* c, TableLink* link, std::uint16_t n, std::uint32_t op = 0) {
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = n;
  b.summaryOp = op;
  b.valueType = op ? FFsummaryType(op, FMfieldType(link, n), FMfieldSubType(link, n)) : FMfieldType(link, n);
  FieldBinding* given = &b;
  return UIOputProperty(c, 135, &given);
}

// Puts a crosstab's cells (column, categories, summaries, in that order) back where the tests
// lay them out once the fields made for their bindings have grown them: the categories cell 75
// twips in, the others at 1740; the column cell 75 down, the others at 540; each field filling
// its cell.
inline void PlaceCells(const std::vector<UIObject*>& cells, std::int32_t categoriesWidth, std::int32_t width,
                       std::int32_t height) {
  for (std::size_t k = 0; k < cells.size(); ++k) {
    UIObject* c = cells[k];
    c->left = k == 1 ? 75 : 1740;
    c->top = k == 0 ? 75 : 540;
    c->width = k == 1 ? categoriesWidth : width;
    c->height = height;
    UIObject* first = static_cast<UIContainer*>(c)->first;
    for (UIObject* f = first; f; f = f->next == first ? nullptr : f->next)
      f->left = 0, f->top = 0, f->width = c->width, f->height = c->height;
  }
}

}  // namespace sales_fixture
