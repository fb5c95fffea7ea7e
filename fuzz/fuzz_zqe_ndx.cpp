// Fuzz target: single index files of dBASE tables; every page lies inside the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dbf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  zqe::dbf::Tag tag;
  std::vector<zqe::dbf::IndexEntry> entries;
  if (zqe::dbf::ReadNdx(data, size, tag, &entries) != ZQE_OK) return 0;
  if (entries.size() > size || tag.expr.empty()) std::abort();
  return 0;
}
