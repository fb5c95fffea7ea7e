// Field descriptions of the small tables the engine's fuzz targets make.
#pragma once
#include <cstring>

#include "zqe/zqe.h"

inline ZqeFieldDesc Fld(const char* name, WORD type, WORD sub = 0, SHORT size = 0, SHORT places = 0) {
  ZqeFieldDesc d;
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, name, 31);
  d.type = type;
  d.subType = sub;
  d.units1 = size;
  d.units2 = places;
  return d;
}
