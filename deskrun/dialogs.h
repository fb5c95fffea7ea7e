// The desktop's own small dialogs.
#pragma once
#include <string>

#include "win32/types.h"
#include "deskproto/commands.h"

namespace deskrun {

// The run-with-parameters dialog (its template is not in the resource library of this
// edition). False when the user cancels.
bool AskRunParameters(HWND owner, const std::string& fileName, std::string& parameters);

struct DesktopRecord;
// The private-directory dialog (command DESKCMD_FILE_PRIVATE_DIR): OK only for a text that names a directory; OK
// with a text that validates changes the private directory when it differs. A close of the
// desktop while it is up waits for its end. True for OK.
bool RunPrivateDirectoryDialog(DesktopRecord& desk);
// File|Working Directory: the directory browser; a new choice changes the working directory
// once the documents agree to close. True when it changed.
bool RunWorkingDirectoryBrowser(DesktopRecord& desk);

}  // namespace deskrun
