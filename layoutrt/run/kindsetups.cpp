// The class set-ups of the kinds of placed objects above the Field, registered when the library
// loads.
#include "kindsetups.h"

#include "crosstab.h"
#include "graphrecords.h"
#include "layoutrt/band.h"
#include "layoutrt/records.h"
#include "oleobj.h"

namespace {
using namespace layoutrt;
const FMkindSetups kKindSetups = {FMsetupRecordContainerClass, FMsetupBandClass, FMsetupGraphClass, FMsetupOleClass,
                                  FMsetupCrosstabClass};
[[gnu::constructor]] void announce() { FMsetKindSetups(&kKindSetups); }
}  // namespace
