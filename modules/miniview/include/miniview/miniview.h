// The Project Viewer: an MDI child of the desktop that lists the working folder's documents (or
// the project catalogue's) by kind and hands the chosen ones back to the desktop.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#define MINIVIEWAPI __attribute__((visibility("default")))

// The listing: names in the order the rows report them, sorted once without case; a name equal
// without case to one already taken is dropped, and the names that begin with ':' go last.
MINIVIEWAPI std::vector<std::string> ViewerSortListing(std::vector<std::string> reported);
// The vertical scroll factor of a listing of n names (the range is 0 to n / factor).
MINIVIEWAPI int ViewerScrollFactor(size_t n);

// The rows of the object-type list.
enum : int { VIEWER_CUSTOM = 0, VIEWER_FORMS = 1, VIEWER_REPORTS = 2, VIEWER_SCRIPTS = 3, VIEWER_ROWS = 4 };

// What a test reads of an open viewer.
struct ViewerState {
  bool rows[VIEWER_ROWS];
  int anchorRow, currentRow;
  bool filterShown;
  bool referencesOnly;
  std::vector<std::string> names;
  std::vector<bool> selected;
  std::vector<int> icons;  // each name's cell of the kinds' picture
  int focus;  // -1: none
  std::string typeAhead;
  std::string workDir;  // the directory box's entry 0
};
MINIVIEWAPI bool ViewerGetState(HWND viewer, ViewerState* state);
// The object list window of a viewer.
MINIVIEWAPI HWND ViewerObjectList(HWND viewer);
MINIVIEWAPI HWND ViewerDirectoryBox(HWND viewer);

// The document reference of module code 10 (the desktop's saved-document record).
struct ViewerReference {
  const char* name;  // "ProjectViewer"
  const char* modulePath;
  int x, y, width, height;
  int referencesOnly;  // the references-only word
  int row;             // the selected object-type row, 1-based
  int openMode;
};

extern "C" MINIVIEWAPI LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM wParam, LPARAM lParam);
