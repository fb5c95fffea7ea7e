// The view's design objects: the grid's TableView object, the TVHeading and TVData objects of
// all columns and of each column, and the DataDependent object of a font sample; their property
// menus and the modeless property sheet pointed at them.
#pragma once
#include "objsvc/objsvc.h"
#include "tgview.h"

namespace tablegrid {

// Class keys.
constexpr std::uint32_t kTVTableViewKey = 29, kTVHeadingKey = 30, kTVDataKey = 31, kTVDataDependentKey = 45;

// Registers the four classes once for the process: 0, or the first registration's code (33025
// without the forms engine's object class).
TGTESTAPI int RegisterTableViewClasses(HWND desktop);
// The window's container with the grid's objects and those of the columns; 0 or 33025.
int MakeDesignObjects(TVWindow* v);
// The objects of the columns as they are now (the old ones go first).
void MakeColumnObjects(TVWindow* v);
void DropColumnObjects(TVWindow* v);
void DestroyDesignObjects(TVWindow* v);

// The object of a kind (29 the grid, 30 a heading, 31 the data) for a column (-1: all columns).
TGTESTAPI UIObject* TVDesignObject(TVWindow* v, int kind, LONG column);
// The column an object of the view stands for: -1 for the objects of all columns and the grid.
TGTESTAPI LONG DesignObjectColumn(const UIObject* o);

// The modeless property sheet opened or refreshed for an object of the view: 1 when shown.
TGTESTAPI int TVOpenPropertySheet(TVWindow* v, int kind, LONG column);
// The property menu of an object at a point (x low, y high 16 bits of the window's client
// pixels; -1: the right edge of the current row's cell in that column).
TGTESTAPI int TVPropertyMenu(TVWindow* v, LPARAM point, int kind, LONG column);
// Applies a chosen property-menu item to the object: 0 or the property's code.
TGTESTAPI int TVApplyMenuProperty(HWND window, UIObject* o, std::uint32_t command);
// Points the open property sheet at the object of another column after a move.
TGTESTAPI void TVPointPropertySheet(TVWindow* v, int kind, LONG column);
// WM_MEASUREITEM and WM_DRAWITEM of the view's window: the owner-drawn items of its property
// menus (colour swatches, the column bar) measured and drawn from the desktop's menu-info
// tables; 1 when the item was one of them, else 0.
TGTESTAPI LRESULT TVMenuItemMessage(UINT message, LPARAM lParam);
// The point where the property menu opens for a request (see TVPropertyMenu).
TGTESTAPI POINT PropertyMenuPoint(TVWindow* v, LPARAM point, LONG column);

}  // namespace tablegrid
