// The designer's property sheets: a modal sheet for one object, and the modeless sheet of an
// application, which shows the object it is given and is rebuilt for another.
#pragma once

#include "layoutrt/layoutrt.h"

// Set by the desktop around its font commands: a sheet of more than three pages opens on its
// fourth (the font page), one of three on its last.
extern "C" LRTAPI int b_gotofontpage;

// The document an object belongs to (a document is its own); null outside a document.
LRTAPI UIManager* PRSHTfindDocument(UIObject* object);
// A modal sheet for the object: 0 without an application or an object, or for a prototype or an
// object that hangs in neither a document nor a container; 1 when the sheet ran, and at once
// (nothing shown) while the application has a modeless sheet. The sheets take objects outside
// documents (those of a table view, say) too, and show the one they are given.
LRTAPI int PRSHTcreate(APInfo* app, UIObject* object);
// Opens the application's modeless sheet on the object, or gives the open one the object
// (rebuilt only for another object or document): 1, or 0 when no sheet could be shown.
LRTAPI int PRSHTcreateModeless(APInfo* app, UIObject* object);
// The open modeless sheet rebuilt for the object, the same one too; 0 without a sheet.
LRTAPI int PRSHTupdateModeless(APInfo* app, UIObject* object);
// Closes the modeless sheet and destroys its window: 1, or 0 when there was none.
LRTAPI int PRSHTdestroyModeless(APInfo* app);
// The window of the modeless sheet, null when none is open.
LRTAPI HWND PRSHTmodelessWindow(APInfo* app);
// The window that the sheet's values are sent to as property-menu commands: the desktop's
// active document window when it is shown, else the form window of the desktop's record.
LRTAPI HWND PRSHTgetTargetWindow(APInfo* app);
