// The report bands' calls for the documents, registered when the library loads.
#include "bandcalls.h"

#include "layoutrt/band.h"

namespace lrbandregister {
using namespace layoutrt;
UIObject* recordBand(UIManager* report) { return FMrecordBand(report); }
void labelStrips(UIObject* band, std::int32_t* top, std::int32_t* bottom) {
  if (band && band->cls && band->cls->key == kFMTypeBand) BandLabelStrips(static_cast<ReportBand*>(band), top, bottom);
}

const FMbandCalls kBandCalls = {recordBand, labelStrips, RMdesignMode, ToggleBandLables};
[[gnu::constructor]] void announce() { FMsetBandCalls(&kBandCalls); }
}  // namespace lrbandregister
