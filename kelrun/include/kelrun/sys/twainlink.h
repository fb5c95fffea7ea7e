// The scanner link's TWAIN block that the desktop binds at start (the desktop stands above the
// class library): scripts' Twain values go through it. Without one (a run without the desktop)
// the Twain class binds scanlink.dll of the program folder itself at its first use.
#pragma once
#include "kelrun/kelrunapi.h"
#include "win32/twain.h"

// Registers the block (borrowed; null withdraws it); the link is taken afresh at its next use.
KELCPPAPI void kelSetTwainLink(const TwainLinkTable* link);
