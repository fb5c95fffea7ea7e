// Field descriptions of the tables that the engine's tests and fuzz targets make (no test
// framework here, so a fuzz target can use it too).
#pragma once
#include <cstring>

#include "zqe/zqe.h"

namespace zqetest {

inline ZqeFieldDesc Fld(const char* name, WORD type, WORD sub = 0, SHORT size = 0, SHORT units2 = 0) {
  ZqeFieldDesc d;
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, name, 31);
  d.type = type;
  d.subType = sub;
  d.units1 = size;
  d.units2 = units2;
  return d;
}

}  // namespace zqetest
