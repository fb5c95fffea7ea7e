// Named values as the engine's configuration and database-open calls take them: one alpha
// descriptor a value and a block of 128-byte slots.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zqe/zqe.h"

namespace zqetest {

// A value keeps at most 'kept' characters of its text (127: the slot ends with its NUL; 128
// fills the slot, to show what the engine does with a value without one).
struct ParamSlots {
  explicit ParamSlots(size_t kept = 127) : kept(kept) {}
  size_t kept;
  std::vector<ZqeFieldDesc> descs;
  std::vector<BYTE> block;
  void Add(const char* name, const std::string& value) {
    ZqeFieldDesc d;
    std::memset(&d, 0, sizeof d);
    d.fieldNum = WORD(descs.size() + 1);
    std::strncpy(d.name, name, 31);
    d.type = ZQE_FLD_ALPHA;
    d.units1 = 127;
    d.offset = WORD(block.size());
    d.length = 128;
    descs.push_back(d);
    block.resize(block.size() + 128, 0);
    std::memcpy(block.data() + d.offset, value.data(), std::min(value.size(), kept));
  }
  WORD Count() const { return WORD(descs.size()); }
};

}  // namespace zqetest
