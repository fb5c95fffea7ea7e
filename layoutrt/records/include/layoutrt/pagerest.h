// What is left of a band, or of an object holding others, when a report page ends: the record
// containers keep it for their rows and records split at a page's end, and the report run for
// the bands it places.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "layoutrt/layoutrt.h"

namespace layoutrt {
// What is left of a band, or of an object holding others, for the next page: its objects still
// to be placed there, each at its place on that page (relative to the band's top there) with
// the state its compose operation left (the rest of a broken text), or none. The states are
// the entries' own: released with the rest, duplicated with it.
struct LRTAPI RMbandRest {
  struct Entry {
    UIObject* object;  // the design's object; null: the band's own bottom edge
    std::int32_t x, y;
    void* state;
  };
  std::vector<Entry> entries;
  RMbandRest() = default;
  ~RMbandRest();
  RMbandRest(const RMbandRest&) = delete;
  RMbandRest& operator=(const RMbandRest&) = delete;
  // A copy whose states are duplicated by their objects (null without memory).
  std::unique_ptr<RMbandRest> duplicate() const;
};
// The placed-object base's release and duplication of the continuation it answers (an
// RMbandRest).
LRTAPI void RMplacedFreeState(UIObject* o, void* state);
LRTAPI void* RMplacedCopyState(UIObject* o, void* state);
}  // namespace layoutrt
