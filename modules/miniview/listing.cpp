// The viewer's listing order: a vector sorted once. Each name's sort key (the order lstrcmpiA
// gives) is made once, so the sort compares bytes.
#include <algorithm>

#include "miniview/miniview.h"

namespace miniviewlisting {

std::string SortKey(const std::string& name) {
  const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
  // Most keys fit a buffer of the stack and take one call; a longer one asks its size first.
  char room[512];
  const int once = LCMapStringA(LOCALE_USER_DEFAULT, flags, name.c_str(), -1, room, int(sizeof room));
  if (once > 0) {
    std::size_t n = std::size_t(once);
    while (n > 0 && room[n - 1] == '\0') --n;
    return std::string(room, n);
  }
  int size = LCMapStringA(LOCALE_USER_DEFAULT, flags, name.c_str(), -1, nullptr, 0);
  if (size <= 0) return name;
  std::string key(size_t(size), '\0');
  size = LCMapStringA(LOCALE_USER_DEFAULT, flags, name.c_str(), -1, key.data(), size);
  key.resize(size > 0 ? size_t(size) : 0);
  while (!key.empty() && key.back() == '\0') key.pop_back();
  return key;
}

}  // namespace miniviewlisting

MINIVIEWAPI std::vector<std::string> ViewerSortListing(std::vector<std::string> names) {
  struct Entry {
    std::string key;
    size_t index;
  };
  std::vector<Entry> entries;
  entries.reserve(names.size());
  for (size_t i = 0; i < names.size(); i++) entries.push_back({miniviewlisting::SortKey(names[i]), i});
  // Stable: of names equal without case the one reported first stays.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  entries.erase(std::unique(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                entries.end());
  std::vector<std::string> sorted;
  sorted.reserve(entries.size());
  for (const Entry& e : entries) sorted.push_back(std::move(names[e.index]));
  // The names with an alias sort before letters; they go to the end.
  std::stable_partition(sorted.begin(), sorted.end(), [](const std::string& n) { return n.empty() || n[0] != ':'; });
  return sorted;
}

MINIVIEWAPI int ViewerScrollFactor(size_t n) { return n < 32768 ? 1 : int(n / 32768 + 1); }
