// Crosstabs: the layout a new crosstab starts from.
#pragma once
#include "layoutrt/layoutrtapi.h"

struct UIObject;

namespace layoutrt {
// The three cells of a crosstab placed by the user: the column cell at (1740, 75), the
// categories cell 75 twips below it at the left, the summaries cell under the column cell, each
// 1590 by 390 twips and holding an unbound Field at (75, 75). 0, or 33025 when an object cannot
// be made (nothing is left behind); 33883 when the crosstab holds cells already.
LRTAPI int FMcrosstabDefaultLayout(UIObject* crosstab);
}  // namespace layoutrt
