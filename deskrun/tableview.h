// Table windows of the desktop: an MDI child of the workspace holding a table view.
#pragma once
#include <windows.h>

#include <string>

namespace deskrun {

struct DesktopRecord;

// The desktop's table windows are class 7 of the shared window-class table: the grid and the
// other libraries know a desktop table window by that class.
constexpr int kTableWindowClass = 7;

// The table view of a table window; null for any other window.
HWND TableViewOf(HWND tableWindow);
// Whether a document name names a native table (its extension is .DB).
bool IsTableName(const std::string& name);
// Opens a table window over the table in the desktop's workspace; null when the view could not
// bind the table (the view has reported why).
HWND OpenTableWindow(DesktopRecord& desk, const std::string& table);
// The desktop's File|Open|Table: the table-open dialog, then a table window over the chosen
// table; 1 when a window opened, 0 when the user cancelled or the table could not be bound.
LRESULT OpenTableFromDialog(HWND desktop);

}  // namespace deskrun
