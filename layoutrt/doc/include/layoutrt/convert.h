// Converting between forms and reports: each returns the new document, or null; the source is
// destroyed on success.
#pragma once
#include "layoutrt/layoutrt.h"

LRTAPI UIManager* ConvertFormToReport(UIManager* form);
LRTAPI UIManager* ConvertReportToForm(UIManager* report);
// The band's height becomes the lowest bottom edge of its objects plus 100 twips.
LRTAPI void SetBandHeightToContents(UIObject* band);
