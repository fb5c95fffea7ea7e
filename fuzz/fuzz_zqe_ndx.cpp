// Fuzz target: single index files of dBASE tables; every page lies inside the file, and keys
// put in and taken out again page by page stay inside its pages whatever the file holds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dbf.h"
#include "fuzz_index_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzindex::EditPages(data, size, false, {""});
  zqe::dbf::Tag tag;
  std::vector<zqe::dbf::IndexEntry> entries;
  if (zqe::dbf::ReadNdx(data, size, tag, &entries) != ZQE_OK) return 0;
  if (entries.size() > size || tag.expr.empty()) std::abort();
  return 0;
}
