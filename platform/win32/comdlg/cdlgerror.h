// The extended error of the common dialogs, one for the thread: what CommDlgExtendedError
// answers after the last dialog call.
#pragma once
#include "win32/types.h"

namespace vrplat::dialogs {
void SetCommonDialogError(DWORD code);
DWORD CommonDialogError();
}  // namespace vrplat::dialogs
