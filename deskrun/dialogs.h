// The desktop's own small dialogs.
#pragma once
#include <string>

#include "win32/types.h"

namespace deskrun {

// The run-with-parameters dialog (its template is not in the resource library of this
// edition). False when the user cancels.
bool AskRunParameters(HWND owner, const std::string& fileName, std::string& parameters);

}  // namespace deskrun
