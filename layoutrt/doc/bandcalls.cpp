// The report bands' calls for the documents, as the bands' family registers them.
#include "bandcalls.h"

namespace lrbandcalls {
UIObject* noBand(UIManager*) { return nullptr; }
void noStrips(UIObject*, std::int32_t*, std::int32_t*) {}
int noDesign(UIManager*) { return 0; }
void noLabels(UIManager*) {}
void noRelayout(UIManager*) {}
int notABand(UIObject*) { return -1; }

const FMbandCalls kLeast = {noBand, noStrips, noDesign, noLabels, noRelayout, notABand};
const FMbandCalls* gCalls = nullptr;
}  // namespace lrbandcalls

void FMsetBandCalls(const FMbandCalls* calls) { lrbandcalls::gCalls = calls; }
const FMbandCalls& FMbandCallsOf() { return lrbandcalls::gCalls ? *lrbandcalls::gCalls : lrbandcalls::kLeast; }
