// The list box's state, shared with its painting and with the combo box that owns a list.
#pragma once
#include <string>
#include <vector>
#include "win32/controls.h"
#include "win32/gdi.h"

namespace vrctl {

struct ListItem {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
  int height = 0;  // LBS_OWNERDRAWVARIABLE only
};

struct ListState {
  DWORD style = 0;
  DWORD bars = 0;  // the scroll bars it was made with (hiding a bar takes its style bit away)
  std::vector<ListItem> items;
  int selected = -1;  // single selection
  int caret = -1;     // the focus item
  int anchor = -1;    // where an extended selection range starts
  int top = 0;
  int itemHeight = 13;
  std::vector<int> tabStops;
  HFONT font = nullptr;
  bool focused = false;
  bool tracking = false;  // the left button is down on it
  HWND combo = nullptr;   // the combo box whose list this is
  std::string typed;      // type-ahead
  DWORD typedTime = 0;
  int horizontalExtent = 0;
  int columnWidth = 150;  // LBS_MULTICOLUMN: the width of each column (LB_SETCOLUMNWIDTH)
  LCID locale = 0;

  bool HasStrings() const {
    return !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
  }
  bool MultiSel() const { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  bool OwnerDraw() const { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  // Items of a multicolumn list all have one height: it lays them out in a grid.
  bool Variable() const { return (style & LBS_OWNERDRAWVARIABLE) != 0 && !MultiColumn(); }
  bool MultiColumn() const { return (style & LBS_MULTICOLUMN) != 0; }
  int Count() const { return static_cast<int>(items.size()); }
};

ListState* ListOf(HWND window);
// The item rectangle in client coordinates; false for an index out of range.
bool ItemRect(HWND window, const ListState& list, int index, RECT& rect);
int HeightOf(const ListState& list, int index);
// LBS_MULTICOLUMN: the items of one column (the rows the client holds, at least one) and
// the columns the client shows whole (at least one).
int RowsPerColumn(HWND window, const ListState& list);
int VisibleColumns(HWND window, const ListState& list);

// LB_DIR: adds the names the pattern and the DDL_* attributes choose; the index of the
// last name added, LB_ERR when none was (or the folder does not exist), LB_ERRSPACE.
LRESULT ListDirectory(HWND list, UINT attributes, const char* pattern);

}  // namespace vrctl
