// The report bands' calls that the documents make: converting a form into a report finds the
// report's record band, measures a band's label strips, asks whether the report shows its
// design and turns its band labels, through this table, which the bands' family registers when
// the library loads. Until it is there a report has no record band (the conversion fails as
// out of memory), a band has no label strips, and a report shows no design.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

struct FMbandCalls {
  UIObject* (*recordBand)(UIManager* report);  // FMrecordBand
  // The label strips of a band above and below its objects (both 0 for an object that is no
  // band, and left as they are).
  void (*labelStrips)(UIObject* band, std::int32_t* top, std::int32_t* bottom);  // BandLabelStrips
  int (*designMode)(UIManager* report);                                          // RMdesignMode
  void (*toggleLabels)(UIManager* report);                                       // ToggleBandLables
};
void FMsetBandCalls(const FMbandCalls* calls);
// The registered calls, or the ones that do the least.
const FMbandCalls& FMbandCallsOf();
