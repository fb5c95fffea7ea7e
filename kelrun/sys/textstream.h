// The TextStream value's image.
#pragma once
#include <cstdint>

#include "kelrun/RTL/datum.h"
#include "kelrun/sys/system.h"

#pragma pack(push, 1)
struct kelTextStreamValue : kelDatum {
  std::uint32_t object;  // handle of the stream's file record, 0 before first use
  std::uint32_t open;    // 1 while a file is open
  std::uint32_t state;   // 0x100 open, the mode's access bits, 0x1000 end reached by a line read
  std::uint32_t mode;    // the mode value of the last open
  std::uint32_t pair1;
  std::uint32_t pair2;
};
#pragma pack(pop)
static_assert(sizeof(kelTextStreamValue) == 30);
