// The class set-ups of the kinds of placed objects above the Field, registered when the library
// loads.
#include "kindsetups.h"

#include "crosstab.h"
#include "graphrecords.h"
#include "layoutrt/band.h"
#include "layoutrt/records.h"
#include "layoutrt/reportmode.h"
#include "oleobj.h"

namespace lrkindregister {
using namespace layoutrt;
const FMkindSetups kKindSetups = {FMsetupRecordContainerClass, FMsetupBandClass,  FMsetupGraphClass, FMsetupOleClass,
                                  FMsetupCrosstabClass,        RMsetupReportClass};
[[gnu::constructor]] void announce() { FMsetKindSetups(&kKindSetups); }
}  // namespace lrkindregister
