// Calculated fields of a report's bands whose expressions use summaries: each is computed by
// the report's run for the instance of its band's level, its summaries kept by the run beside
// the bands' summary fields.
#pragma once
#include <cstdint>
#include <vector>

#include "layoutrt/reportcompose.h"

struct FormField;
namespace objsvc {
class ReportRun;
}

namespace layoutrt {
// Compiles the report's methods when a calculated field's expression has not been compiled (a
// report read from its file holds the sources alone) or the report has no module bound (its
// calculations could not run), so that its fields know what their expressions use. 0, the
// compiler's error, or 34060 when it found errors in a method (which is left as the compile
// leaves it: its field shows blank where a run goes on).
int RMcompileCalculations(UIManager* design);
// Whether a field is calculated and its expression uses a summary.
bool RMcalcUsesSummaries(FormField* f);
// Registers the fields with the run, level by level, every field after the calculated fields it
// uses; fields on a cycle of such uses are left out. The first failure's code, or 0.
int RMaddCalculatedFields(objsvc::ReportRun* run, UIManager* design, std::vector<RMcalcField>& fields);
}  // namespace layoutrt
