// Inside view of a cursor's filters, for checks of what the engine runs.
#pragma once
#include <sqlite3.h>

#include <string>
#include <vector>
#include "zqe/zqe.h"

namespace zqe {

// The SQL condition a filter of the cursor was compiled into and its number of bound
// values; false when the cursor has no such filter.
ZQETESTAPI bool FilterCondition(hZqeCur cur, hZqeFilter filter, std::string& sql, size_t* values);

// A filter of an SQL condition over the record's columns ("?" for each value, in order;
// the values become the filter's), active at once: the records of a live query answer.
ZqeResult AddConditionFilter(struct Cursor& c, const std::string& sql, std::vector<sqlite3_value*> values);

}  // namespace zqe
