// The report bands' calls for the documents, registered when the library loads.
#include "bandcalls.h"

#include "layoutrt/band.h"

namespace lrbandregister {
using namespace layoutrt;
UIObject* recordBand(UIManager* report) { return FMrecordBand(report); }
// Leaves both outputs as the caller set them when the object is null or not a band.
void labelStrips(UIObject* band, std::int32_t* top, std::int32_t* bottom) {
  if (band && band->cls && band->cls->key == kFMTypeBand) BandLabelStrips(static_cast<ReportBand*>(band), top, bottom);
}

// Answers -1 for an object that is no band, 1 for a group band with the header flag, 0 for any
// other band.
int groupHeader(UIObject* o) {
  const ReportBand* b = FMasBand(o);
  if (!b) return -1;
  return b->bandKind == kBandGroup && (b->bandFlags & kBandHeader) ? 1 : 0;
}

const FMbandCalls kBandCalls = {recordBand, labelStrips, RMdesignMode, ToggleBandLables, BandRelayout, groupHeader};
[[gnu::constructor]] void announce() { FMsetBandCalls(&kBandCalls); }
}  // namespace lrbandregister
