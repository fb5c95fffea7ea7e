// Inside view of a cursor's filters, for checks of what the engine runs.
#pragma once
#include <string>
#include "zqe/zqe.h"

namespace zqe {

// The SQL condition a filter of the cursor was compiled into and its number of bound
// values; false when the cursor has no such filter.
bool FilterCondition(hZqeCur cur, hZqeFilter filter, std::string& sql, size_t* values);

}  // namespace zqe
