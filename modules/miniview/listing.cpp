// The viewer's listing order: a vector sorted once.
#include <algorithm>

#include "miniview/miniview.h"

MINIVIEWAPI std::vector<std::string> ViewerSortListing(std::vector<std::string> names) {
  const auto less = [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; };
  // Stable: of names equal without case the one reported first stays.
  std::stable_sort(names.begin(), names.end(), less);
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }),
              names.end());
  // The names with an alias sort before letters; they go to the end.
  std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return n.empty() || n[0] != ':'; });
  return names;
}

MINIVIEWAPI int ViewerScrollFactor(size_t n) { return n < 32768 ? 1 : int(n / 32768 + 1); }
