// 48-bit linear congruential generator of the drand48 family behind script random numbers.
#include "kelrun/RTL/datum.h"
#include "windows.h"

namespace {
std::uint16_t gX[3];  // X, low word first
std::uint16_t gA[3];  // multiplier a
std::uint16_t gC;     // addend c
bool gSeeded = false;

std::uint64_t words(const std::uint16_t w[3]) {
  return std::uint64_t(w[0]) | (std::uint64_t(w[1]) << 16) | (std::uint64_t(w[2]) << 32);
}
}  // namespace

void kelSeedRandom(std::uint32_t seed) {
  gX[0] = 0x330E;
  gX[1] = std::uint16_t(seed & 0xFFFF);
  gX[2] = std::uint16_t(seed >> 16);
  gA[0] = 0xE66D;
  gA[1] = 0xDEEC;
  gA[2] = 0x0005;
  gC = 11;
  gSeeded = true;
}

double kelRandom() {
  if (!gSeeded) kelSeedRandom(GetTickCount());
  const std::uint64_t mask = (std::uint64_t(1) << 48) - 1;
  std::uint64_t x = (words(gA) * words(gX) + gC) & mask;
  gX[0] = std::uint16_t(x);
  gX[1] = std::uint16_t(x >> 16);
  gX[2] = std::uint16_t(x >> 32);
  return double(x) / double(std::uint64_t(1) << 48);
}
