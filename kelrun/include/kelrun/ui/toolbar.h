// Toolbar values: a script's designation of one of the desktop's toolbars by the id the desktop
// gave it. The value owns nothing; the methods (the forms engine's) ask the desktop by name.
#pragma once
#include "kelrun/kelrunapi.h"

#include <cstdint>

#include "kelrun/RTL/datum.h"

#pragma pack(push, 1)
struct kelToolbar : kelDatum {
  std::uint32_t toolbarId;  // valid while kelToolbarAttached is set
  std::uint8_t bits;
  std::uint8_t unused[20];
};
#pragma pack(pop)
static_assert(sizeof(kelToolbar) == 31);

enum : std::uint8_t {
  kelToolbarAttached = 0x01,  // the value designates a toolbar
  kelToolbarCreated = 0x02,   // the toolbar was created through this value
};

// The Toolbar value a method received (its receiver resolved), raising the internal error for a
// value of another class.
KELCPPAPI kelToolbar* kelToolbarOf(kelDatum* value);
