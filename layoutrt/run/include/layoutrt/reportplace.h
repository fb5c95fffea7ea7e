// Placing design objects on report pages.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

// Whether an object may be placed in a container of a report page with the room left there: 0,
// kFONeverPlaced (bit 31 of its object flags, or its Conditional setting on this page) or
// kFOTooLarge (no room, or less room than it needs in a FitHeight container when it can
// neither grow, shrink nor break).
LRTAPI int Can_Instantiate(UIObject* object, UIObject* target, std::int32_t height);
