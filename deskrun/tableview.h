// Table windows of the desktop: an MDI child of the workspace holding a table view.
#pragma once
#include <windows.h>

#include <string>

namespace deskrun {

struct DesktopRecord;

// Whether a document name names a native table (its extension is .DB).
bool IsTableName(const std::string& name);
// Opens a table window over the table in the desktop's workspace; null when the view could not
// bind the table (the view has reported why).
HWND OpenTableWindow(DesktopRecord& desk, const std::string& table);

}  // namespace deskrun
