// The report bands' calls that the documents and the record containers make: converting a form
// into a report finds the report's record band, measures a band's label strips, asks whether the
// report shows its design, turns its band labels and lays its bands out again, and the placed
// objects ask whether a band heads a group, through this table, which the bands' family
// registers when the library loads. Until it is there a report has no record band (the
// conversion fails as out of memory), a band has no label strips, a report shows no design, its
// bands stay as they are and no object is a band.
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
  void (*relayout)(UIManager* report);                                           // BandRelayout
  // Whether an object is a group's header band: 1, 0 for another band, -1 for no band.
  int (*groupHeader)(UIObject* o);
};
void FMsetBandCalls(const FMbandCalls* calls);
// The registered calls, or the ones that do the least.
const FMbandCalls& FMbandCallsOf();
