// Case-blind text helpers of the desktop: names of files, modules and menu entries compare and
// match without case, in the system's single-byte character set.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace deskrun {

inline std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Negative, zero or positive as a sorts before, with or after b without regard to case; a text
// that is the start of another sorts first.
inline int compareNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; i++) {
    int x = std::toupper(static_cast<unsigned char>(a[i])), y = std::toupper(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace deskrun
