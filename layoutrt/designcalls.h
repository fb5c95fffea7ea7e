// The designer's calls that the families below it make: the documents and the placed objects
// select objects, hit-test and size them, and measure new fields through this table, which the
// designer registers when the library loads. Until it is there the calls do the least that makes
// sense: nothing is selected, hit or moved, an object fits where it is, a new field has no size.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

struct FMdesignCalls {
  int (*select)(UIObject* o, int mode);                                    // FOBSelect
  void (*selectAll)(UIObject* container, int mode, int toggle);            // FOBselectAll
  int (*refreshTearOff)(UIObject* object, std::uint32_t value, int mode);  // FOBrefreshTearOff
  UIObject* (*childAtPoint)(UIObject* o, LongPoint point, int* part);      // FOBchildAtPoint
  int (*setCursor)(UIObject* o, int part);                                 // FOBsetCursor
  void (*drawNibs)(UIObject* o);                                           // FOBdrawNibs
  void (*snapToGrid)(UIObject* o, int kind, const LongPoint* offset, std::int32_t edges[4]);
  int (*newBounds)(UIObject* o, int kind, LongPoint* offset, LongRect* out);  // FOBnewBounds
  int (*boundsChange)(const LongRect& before, const LongRect& after, LongPoint* offset);
  int (*pageBreakFits)(UIObject* object, UIObject* container, std::int32_t offset);
  void (*computeExtent)(UIObject* o);                        // FOBcomputeExtent
  int (*objectIndex)(UIObject* container, UIObject* o);      // FOBobjectIndex
  UIObject* (*objectAt)(UIObject* container, int position);  // FOBobjectAt
  LongPoint (*estimateFieldSize)(UIManager* document, int fontId, int characters);
  void (*runToolbar)(UIManager* document);  // DSGNformRunToolBar
};
void FMsetDesignCalls(const FMdesignCalls* calls);
// The registered calls, or the ones that do the least.
const FMdesignCalls& FMdesignCallsOf();
