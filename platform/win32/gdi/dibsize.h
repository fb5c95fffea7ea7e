// The sizes of device-independent bitmaps that the drawing layer takes, shared by its blits and
// its reader of packed DIBs from outside.
#pragma once

namespace vrgdi {

// Larger sections are refused as out of memory instead of being attempted.
constexpr unsigned long long kMaxDibBytes = 256ull << 20;

inline bool ValidDepth(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}
// Bytes of one row, padded to 32 bits.
inline long long DibRowBytes(long long width, int bits) { return ((width * bits + 31) / 32) * 4; }

}  // namespace vrgdi
