// What the engine's benchmarks share: a clock in seconds, the report of a call that failed and a
// field descriptor for a table they make.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>

#include "zqe/zqe.h"

namespace benchzqe {

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline bool Check(ZqeResult r, const char* what) {
  if (r != ZQE_OK) std::fprintf(stderr, "%s: engine code %u\n", what, unsigned(r));
  return r == ZQE_OK;
}

inline ZqeFieldDesc Fld(const char* name, WORD type, SHORT size = 0, SHORT dec = 0) {
  ZqeFieldDesc d;
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, name, 31);
  d.type = type;
  d.units1 = size;
  d.units2 = dec;
  return d;
}

}  // namespace benchzqe
