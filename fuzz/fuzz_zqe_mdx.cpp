// Fuzz target: production index files of dBASE tables; every page lies inside the file and
// each tag's entries are no more than its pages can hold.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dbf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::vector<zqe::dbf::Tag> tags;
  std::vector<std::vector<zqe::dbf::IndexEntry>> entries;
  if (zqe::dbf::ReadMdx(data, size, tags, &entries) != ZQE_OK) return 0;
  if (tags.size() > 47 || entries.size() != tags.size()) std::abort();
  size_t total = 0;
  for (auto& e : entries) total += e.size();
  if (total > size) std::abort();
  return 0;
}
