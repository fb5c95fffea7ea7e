// The names of the desktop's application modes, by the object type of the active window.
#pragma once
#include <string>

#include "win32/types.h"

namespace deskrun {

// The resource text that names a mode: 39212 ("Main") for the desktop's own mode and any type
// the table does not list.
UINT ApplicationModeTextId(UINT objectType);
// That text from the resource library (empty when the library lacks it).
std::string ApplicationModeName(UINT objectType);

}  // namespace deskrun
