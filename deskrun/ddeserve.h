// The desktop as a server of conversations with other programs: its service, started with
// the desktop and stopped with it.
#pragma once
#include "win32/types.h"

namespace deskrun {

// The service name under which the desktop answers.
constexpr char kDdeService[] = "Vandrel";

// Starts the desktop's server (the "System" topic); false when another desktop of this user
// serves the name already.
bool StartDdeServer(HWND desktop);
// Ends the desktop's conversations, as client and as server.
void StopDdeServer();

}  // namespace deskrun
