// What the crosstab tests share: a table of sales of three customers in two months (Ann 7 in
// Feb and 6 in Mar, Bob 4 and 9, Cy 2 in Mar only), and a crosstab cell's field bound to a field
// of a link, plain or as a summary.
#pragma once
#include <cstdint>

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

}  // namespace sales_fixture
