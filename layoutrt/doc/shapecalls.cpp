// The shapes' calls for the documents, as the shapes' family registers them.
#include "shapecalls.h"

namespace lrshapecalls {
void noRepeat(UIManager*, std::uint32_t) {}
void noExperts(APInfo*) {}
int noControl(UIObject*) { return 0; }

const FMshapeCalls kLeast = {noRepeat, noExperts, noControl};
const FMshapeCalls* gCalls = nullptr;
}  // namespace lrshapecalls

void FMsetShapeCalls(const FMshapeCalls* calls) { lrshapecalls::gCalls = calls; }
const FMshapeCalls& FMshapeCallsOf() { return lrshapecalls::gCalls ? *lrshapecalls::gCalls : lrshapecalls::kLeast; }
