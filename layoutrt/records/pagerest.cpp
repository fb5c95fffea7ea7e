// What is left of a band or a container for the next page: its entries' states released and
// duplicated by their objects through the report run.
#include "layoutrt/pagerest.h"

#include "reportcalls.h"

namespace layoutrt {
RMbandRest::~RMbandRest() {
  const FMreportCalls& report = FMreportCallsOf();
  // The entries' states go with the discard flag of the release that takes the rest.
  const bool discard = report.releaseDiscards();
  for (Entry& e : entries) report.releaseState(e.object, e.state, discard);
}

std::unique_ptr<RMbandRest> RMbandRest::duplicate() const {
  auto copy = std::make_unique<RMbandRest>();
  for (const Entry& e : entries) {
    void* state = FMreportCallsOf().duplicateState(e.object, e.state);
    if (e.state && !state) return nullptr;
    copy->entries.push_back({e.object, e.x, e.y, state});
  }
  return copy;
}

void RMplacedFreeState(UIObject*, void* state) { delete static_cast<RMbandRest*>(state); }

void* RMplacedCopyState(UIObject*, void* state) {
  if (!state) return nullptr;
  return static_cast<const RMbandRest*>(state)->duplicate().release();
}
}  // namespace layoutrt
