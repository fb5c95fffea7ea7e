// The designer's calls for the families below it, as the designer registers them.
#include "designcalls.h"

namespace lrdesigncalls {
int noSelect(UIObject*, int) { return 0; }
void noSelectAll(UIObject*, int, int) {}
int noTearOff(UIObject*, std::uint32_t, int) { return 0; }
UIObject* noChild(UIObject*, LongPoint, int* part) {
  if (part) *part = 0;
  return nullptr;
}
int noCursor(UIObject*, int) { return 0; }
void noNibs(UIObject*) {}
void noSnap(UIObject*, int, const LongPoint*, std::int32_t edges[4]) { edges[0] = edges[1] = edges[2] = edges[3] = 0; }
int noBounds(UIObject*, int, LongPoint*, LongRect*) { return 0; }
int noChange(const LongRect&, const LongRect&, LongPoint* offset) {
  *offset = {};
  return 0;
}
int fits(UIObject*, UIObject*, std::int32_t) { return 1; }
void noExtent(UIObject*) {}
int noIndex(UIObject*, UIObject*) { return 0; }
UIObject* noObject(UIObject*, int) { return nullptr; }
LongPoint noSize(UIManager*, int, int) { return {}; }
void noToolbar(UIManager*) {}
int noCut(UIManager*, UIObject*) { return kFMInternal; }
int noPaste(UIManager*) { return kFMInternal; }
int keepReferences(UIObject*, int) { return 0; }
int noRead(UIManager*, BIOSTRUCT*, UIObject*, UIObject** out) {
  if (out) *out = nullptr;
  return kFMInternal;
}
int noPicture(UIManager*, HBITMAP* picture, int, UIObject* const*, bool) {
  if (picture) *picture = nullptr;
  return kFMInternal;
}
int noTable(HWND, const FMmenuInfo*) { return kFMInternal; }
int noEntry(HWND, std::uint32_t, FMmenuInfo*) { return kFMInternal; }
int noStep(UIObject*, int, FMmenuRequest*) { return kFMInternal; }
int noApply(UIManager*, UIObject*, std::uint32_t) { return 0; }
int noInspect(UIManager*, UIObject*, const LongPoint*, int) { return 0; }
void noDialog(UIManager*, UIObject*) {}

const FMdesignCalls kLeast = {noSelect, noSelectAll, noTearOff, noChild,        noCursor,  noNibs,     noSnap,
                              noBounds, noChange,    fits,      noExtent,       noIndex,   noObject,   noSize,
                              noCut,    noCut,       noPaste,   keepReferences, noRead,    noPicture,  noTable,
                              noEntry,  noStep,      noApply,   noInspect,      noDialog,  noToolbar};
const FMdesignCalls* gCalls = nullptr;
}  // namespace lrdesigncalls

void FMsetDesignCalls(const FMdesignCalls* calls) { lrdesigncalls::gCalls = calls; }
const FMdesignCalls& FMdesignCallsOf() {
  return lrdesigncalls::gCalls ? *lrdesigncalls::gCalls : lrdesigncalls::kLeast;
}
